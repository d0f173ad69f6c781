// The receiving end of a channel as partners speak to it frame by frame: two partners on one
// receiver channel, each with a unit of work of its own; runs that leave no connection behind;
// partners that must introduce themselves, and with credentials asked for, carry them.
#include <atomic>
#include <thread>

#include "jxsxchannel.h"
#include "jxtqm.h"
#include "jxwproto.h"
#include "jxwsock.h"

namespace {

// A partner queue manager's end of one network connection, speaking channel frames.
class JxtPeer {
  public:
    explicit JxtPeer(int port) { EXPECT_EQ(JXWConnect("127.0.0.1", port, 5000, &sock_), 0); }
    ~JxtPeer() { JXWClose(sock_); }

    // The completion code and reason of one request (PROTOCOL_ERROR when the link broke).
    std::pair<JXLONG, JXLONG> Ask(JXWBuilder& b) {
        const std::vector<uint8_t>& frame = b.Finish();
        if (JXWSendAll(sock_, frame.data(), frame.size())) return {JXCC_FAILED, -1};
        JXWAssembler assembler;
        std::vector<uint8_t> reply;
        if (JXWReadFrame(sock_, &assembler, &reply, 30000, 30000)) return {JXCC_FAILED, -1};
        JXWReader r(reply.data(), reply.size());
        int32_t cc = -1, reason = -1;
        r.GetI32(JXWT_CC, &cc);
        r.GetI32(JXWT_REASON, &reason);
        return {cc, reason};
    }
    JXLONG Hello() {
        JXWBuilder b(JXWOP_HELLO, 1);
        b.AddI32(JXWT_VERSION, int32_t(JXW_VERSION));
        b.AddI32(JXWT_BINDING, JXWB_TOOL);
        return Ask(b).second;
    }
    JXLONG Handshake(const std::string& channel, const std::string& user = "",
                     const std::string& password = "") {
        JXWBuilder b(JXWOP_CHANNEL, 2);
        b.AddI32(JXWT_ACTION, 1);
        b.AddString(JXWT_CHANNEL, channel);
        b.AddString(JXWT_QM_NAME, "PEER");
        if (!user.empty()) {
            b.AddString(JXWT_USER_ID, user);
            b.AddString(JXWT_PASSWORD, password);
        }
        return Ask(b).second;
    }
    // A batch of messages for queue on qm; the last one (when bad is set) for a queue that
    // does not exist, which backs the batch out where there is no dead-letter queue.
    JXLONG Batch(const std::string& channel, const std::string& qm, const std::string& queue,
                 int count, JXLONG seq, bool bad = false) {
        JXWBuilder b(JXWOP_CHANNEL, 3);
        b.AddI32(JXWT_ACTION, 2);
        b.AddString(JXWT_CHANNEL, channel);
        b.AddI32(JXWT_CHL_SEQ, seq);
        for (int i = 0; i < count; ++i) {
            JXXQH xqh;
            std::memset(&xqh, 0, sizeof xqh);
            std::memcpy(xqh.StrucId, JXXQH_STRUC_ID, 4);
            xqh.Version = JXXQH_VERSION_1;
            JXWPad(xqh.RemoteQName, 48, bad && i == count - 1 ? "NO.SUCH.QUEUE" : queue);
            JXWPad(xqh.RemoteQMgrName, 48, qm);
            JXMD md = JXMD_DEFAULT_V2;
            std::memcpy(&xqh.MsgDesc, &md, JXMD_LENGTH_1);
            std::vector<uint8_t> data(sizeof xqh + 8, 'x');
            std::memcpy(data.data(), &xqh, sizeof xqh);
            std::memcpy(md.Format, JXFMT_XMIT_Q_HEADER, 8);
            b.AddBytes(JXWT_MD, &md, sizeof md);
            b.AddBytes(JXWT_DATA, data.data(), data.size());
        }
        return Ask(b).second;
    }
    JXLONG End(const std::string& channel) {
        JXWBuilder b(JXWOP_CHANNEL, 4);
        b.AddI32(JXWT_ACTION, 3);
        b.AddString(JXWT_CHANNEL, channel);
        return Ask(b).second;
    }

  private:
    JXWSock sock_ = JXW_NO_SOCK;
};

// The queue manager's own connections that serve channels.
int ChannelConnections(JxtQm& qm) {
    int n = 0;
    for (const std::string& line : JXWSplit(qm.engine->Dump(), '\n'))
        n += line.find("appl 'jxqmd channel") != std::string::npos;
    return n;
}

// The receiving end TO.QMR of a queue manager, its queue APP.IN, and no dead-letter queue, so
// that a message for a queue it does not have backs its batch out.
void ReceiverWithoutDeadLetterQueue(JxtQm& qm) {
    JxtCmd(qm, 23, [](JXWPcfWriter& w) {
        w.AddString(3501, "TO.QMR");
        w.AddInt(1511, JXCHT_RECEIVER);
    });
    qm.EnsureQueue("APP.IN");
    JXSAttrValue none;
    none.id = JXCA_DEAD_LETTER_Q_NAME;
    none.isInt = false;
    ASSERT_EQ(qm.engine->SetQmgrAttribute(none).reason, 0);
}

TEST(JxChannelPeers, TwoPartnersOnOneReceiverLoseNoAcknowledgedMessage) {
    JxtQm qm("QMR");
    ReceiverWithoutDeadLetterQueue(qm);
    std::atomic<bool> done{false};
    std::atomic<long> acknowledged{0};
    // The first partner's batches all arrive; each that is confirmed is counted.
    std::thread good([&] {
        JxtPeer peer(qm.port);
        ASSERT_EQ(peer.Hello(), 0);
        ASSERT_EQ(peer.Handshake("TO.QMR"), 0);
        for (int b = 0; b < 20; ++b) {
            JXLONG rc = peer.Batch("TO.QMR", "QMR", "APP.IN", 200, 200 * (b + 1));
            if (rc == 0)
                acknowledged += 200;
            else
                ADD_FAILURE() << "batch " << b << " reason " << rc;
            if (rc == JXRCCF_CHANNEL_NOT_ACTIVE) peer.Handshake("TO.QMR");
        }
        done = true;
    });
    // The second partner's batches all back out, over and over, meanwhile.
    std::thread bad([&] {
        int backouts = 0;
        while (!done || backouts == 0) {
            JxtPeer peer(qm.port);
            ASSERT_EQ(peer.Hello(), 0);
            if (peer.Handshake("TO.QMR") != 0) continue;
            if (peer.Batch("TO.QMR", "QMR", "APP.IN", 50, 1, true) != 0) ++backouts;
        }
    });
    good.join();
    bad.join();
    EXPECT_EQ(acknowledged, 4000);
    EXPECT_EQ(qm.Depth("APP.IN"), acknowledged.load());
}

TEST(JxChannelPeers, EveryRunEndsWithItsConnection) {
    JxtQm qm("QMR");
    ReceiverWithoutDeadLetterQueue(qm);
    for (int i = 0; i < 100; ++i) {
        JxtPeer peer(qm.port);
        ASSERT_EQ(peer.Hello(), 0);
        ASSERT_EQ(peer.Handshake("TO.QMR"), 0);
        switch (i % 4) {
        case 0: // ended by the partner
            EXPECT_EQ(peer.Batch("TO.QMR", "QMR", "APP.IN", 1, i), 0);
            EXPECT_EQ(peer.End("TO.QMR"), 0);
            break;
        case 1: // a batch that cannot be delivered stops the channel
            EXPECT_NE(peer.Batch("TO.QMR", "QMR", "APP.IN", 2, i, true), 0);
            break;
        case 2: // started again on the same connection
            EXPECT_EQ(peer.Handshake("TO.QMR"), 0);
            break;
        default: // the partner goes without a word
            break;
        }
    }
    EXPECT_TRUE(JxtEventually([&] { return ChannelConnections(qm) == 0; }))
        << ChannelConnections(qm) << " channel connections left";
    EXPECT_EQ(qm.Depth("APP.IN"), 25);
}

TEST(JxChannelPeers, PartnersIntroduceThemselvesAndCarryCredentialsWhenAskedFor) {
    JxtQm qm("QMR");
    qm.engine->SetAuth(true, JXRC_NOT_AUTHORIZED);
    std::string error;
    ASSERT_EQ(qm.engine->AddUser("partner", "s3cret", {}, &error), 0) << error;
    JxtCmd(qm, 23, [](JXWPcfWriter& w) {
        w.AddString(3501, "TO.QMR");
        w.AddInt(1511, JXCHT_RECEIVER);
    });
    qm.EnsureQueue("APP.IN");
    {
        // Without an introduction no channel frame is taken.
        JxtPeer peer(qm.port);
        EXPECT_EQ(peer.Handshake("TO.QMR"), JXRC_PROTOCOL_ERROR);
        EXPECT_EQ(peer.Batch("TO.QMR", "QMR", "APP.IN", 1, 1), JXRC_PROTOCOL_ERROR);
    }
    {
        // Introduced, but without or with wrong credentials: refused as a connect would be.
        JxtPeer peer(qm.port);
        ASSERT_EQ(peer.Hello(), 0);
        EXPECT_EQ(peer.Handshake("TO.QMR"), JXRC_NOT_AUTHORIZED);
        EXPECT_EQ(peer.Handshake("TO.QMR", "partner", "wrong"), JXRC_NOT_AUTHORIZED);
        EXPECT_EQ(peer.Batch("TO.QMR", "QMR", "APP.IN", 1, 1), JXRCCF_CHANNEL_NOT_ACTIVE);
        // A run belongs to the connection that started it.
        JxtPeer other(qm.port);
        ASSERT_EQ(other.Hello(), 0);
        ASSERT_EQ(other.Handshake("TO.QMR", "partner", "s3cret"), 0);
        EXPECT_EQ(peer.Batch("TO.QMR", "QMR", "APP.IN", 1, 1), JXRCCF_CHANNEL_NOT_ACTIVE);
        EXPECT_EQ(other.Batch("TO.QMR", "QMR", "APP.IN", 1, 1), 0);
        // Never accepted, the peer is held to small frames: a batch over 64 KiB is not read.
        EXPECT_EQ(peer.Batch("TO.QMR", "QMR", "APP.IN", 200, 2), JXRC_PROTOCOL_ERROR);
    }
    EXPECT_EQ(qm.Depth("APP.IN"), 1);
    // A sender channel presents the user and password of its definition.
    JxtQm from("QMS");
    JxtXmitQueue(from, "QMR");
    JxtCmd(from, 23, [&](JXWPcfWriter& w) {
        w.AddString(3501, "TO.QMR");
        w.AddInt(1511, JXCHT_SENDER);
        w.AddString(3506, "127.0.0.1(" + std::to_string(qm.port) + ")");
        w.AddString(3505, "QMR");
        w.AddString(3517, "partner");
        w.AddString(3518, "s3cret");
    });
    ASSERT_EQ(from.PutText("APP.IN", "with credentials", "QMR").reason, 0);
    JxtCmd(from, 28, [](JXWPcfWriter& w) { w.AddString(3501, "TO.QMR"); });
    EXPECT_TRUE(JxtEventually([&] { return qm.Depth("APP.IN") == 2; }));
}

// channels.seq holds one line a channel, split at blanks: a name of any bytes (an older data
// directory may hold one with a blank) comes back as it was, and a line that is not one of the
// file's is skipped.
TEST(JxChannelPeers, TheSequenceFileKeepsAnyNameApart) {
    JXSXChannels ch;
    ch.sequence["TO QM2"] = 12;
    ch.sequence["QM1.TO.QM2"] = 7;
    ch.committed["A\nB"] = 3;
    ch.doubts["50%"].seq = 9;
    ch.doubts["50%"].msgIds = {std::string(24, 'i')};
    std::string text = JXSXFormatSequences(ch);
    EXPECT_NE(text.find("S TO%20QM2 12\n"), std::string::npos) << text;
    JXSXChannels back;
    JXSXParseSequences(text + "S\nS ONLY.TWO\nS X 1 2\nS Y -4\nQ Z 1\nS W 99999999999\n", &back);
    EXPECT_EQ(back.sequence,
              (std::map<std::string, JXLONG>{{"TO QM2", 12}, {"QM1.TO.QM2", 7}, {"X", 1}}));
    EXPECT_EQ(back.committed, ch.committed);
    ASSERT_EQ(back.doubts.size(), 1u);
    EXPECT_EQ(back.doubts["50%"].seq, 9);
    EXPECT_EQ(back.doubts["50%"].msgIds, ch.doubts["50%"].msgIds);
}

} // namespace
