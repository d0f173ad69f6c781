// Channels between two queue managers in the test process: messages waiting on a
// transmission queue delivered once the channel starts, a command and its reply through both
// directions, a partner that comes up late (and a retrying sender started again), what cannot
// be delivered, and triggering.
#include <random>

#include "jxtqm.h"
#include "jxwsock.h"

namespace {

std::string Conname(int port) {
    return "127.0.0.1(" + std::to_string(port) + ")";
}

// The receiving end of a channel.
void Receiver(JxtQm& qm, const std::string& channel) {
    JxtCmd(qm, 23, [&](JXWPcfWriter& w) {
        w.AddString(3501, channel);
        w.AddInt(1511, JXCHT_RECEIVER);
    });
}

// The sending side of from -> to: a transmission queue named after the partner, a sender on
// it, and the partner's receiver.
void Link(JxtQm& from, JxtQm& to, const std::string& channel, int port = 0) {
    std::string partner = to.engine->Config().qmName;
    JxtXmitQueue(from, partner);
    JxtCmd(from, 23, [&](JXWPcfWriter& w) {
        w.AddString(3501, channel);
        w.AddInt(1511, JXCHT_SENDER);
        w.AddString(3506, Conname(port ? port : to.port));
        w.AddString(3505, partner);
        w.AddInt(1504, 1); // retry every second
        w.AddInt(1505, 30);
        w.AddInt(1503, 0);
    });
    Receiver(to, channel);
}

void Start(JxtQm& qm, const std::string& channel) {
    JxtCmd(qm, 28, [&](JXWPcfWriter& w) { w.AddString(3501, channel); });
}

// The channel's current status, or -1 when it has no record.
JXLONG Status(JxtQm& qm, const std::string& channel) {
    auto r = qm.Command(JxtPcf(42, [&](JXWPcfWriter& w) { w.AddString(3501, channel); }));
    if (r.empty() || r[0].pcf.header.CompCode != JXCC_OK) return -1;
    const JXWPcfParm* p = r[0].pcf.Find(1527);
    return p ? p->value : -1;
}

// A port where nothing listens yet.
// A port for a partner that starts listening later. It is taken below the system's range of
// ports handed to listeners on port 0, so that no other test's listener can take it meanwhile
// (tests run side by side), and at random, so that two such tests rarely pick the same one.
int FreePort() {
    std::mt19937 pick(std::random_device{}());
    std::uniform_int_distribution<int> ports(20000, 32000);
    for (int attempt = 0; attempt < 100; ++attempt) {
        JXWSock probe = JXW_NO_SOCK;
        int port = ports(pick), bound = 0;
        if (JXWListen("127.0.0.1", port, &probe, &bound) != 0) continue;
        JXWClose(probe);
        return port;
    }
    ADD_FAILURE() << "no free port below the ephemeral range";
    return 0;
}

// QM1.TO.QM2 from qm1 to a partner that is to listen on port: the transmission queue QM2 and
// the sender, retried every shortTimer seconds, shortRetry times.
void SenderToLatePartner(JxtQm& qm1, int port, JXLONG shortTimer, JXLONG shortRetry) {
    JxtXmitQueue(qm1, "QM2");
    JxtCmd(qm1, 23, [&](JXWPcfWriter& w) {
        w.AddString(3501, "QM1.TO.QM2");
        w.AddInt(1511, JXCHT_SENDER);
        w.AddString(3506, Conname(port));
        w.AddString(3505, "QM2");
        w.AddInt(1504, shortTimer);
        w.AddInt(1505, shortRetry);
    });
}

TEST(JxChannels, MessagesWaitingOnTheTransmissionQueueGoOnceTheChannelStarts) {
    JxtQm qm1("QM1"), qm2("QM2");
    Link(qm1, qm2, "QM1.TO.QM2");
    qm2.EnsureQueue("APP.IN");
    JxtCmd(qm1, 11, [](JXWPcfWriter& w) {
        w.AddString(2016, "APP.REMOTE");
        w.AddInt(20, JXQT_REMOTE);
        w.AddString(2018, "APP.IN");
        w.AddString(2017, "QM2");
        w.AddString(2024, "QM2");
    });
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(qm1.PutText("APP.REMOTE", "msg" + std::to_string(i)).reason, 0);
    EXPECT_EQ(qm1.Depth("QM2"), 5);
    EXPECT_EQ(qm2.Depth("APP.IN"), 0);
    Start(qm1, "QM1.TO.QM2");
    ASSERT_TRUE(JxtEventually([&] { return qm2.Depth("APP.IN") == 5; }));
    EXPECT_TRUE(JxtEventually([&] { return qm1.Depth("QM2") == 0; }));
    JxtQm::Msg first = qm2.Get("APP.IN", 0);
    EXPECT_EQ(first.Text(), "msg0");
    EXPECT_EQ(JXWText(std::string(first.md.PutApplName, 28)), "admintest"); // context kept
    EXPECT_EQ(Status(qm1, "QM1.TO.QM2"), JXCHS_RUNNING);
    EXPECT_EQ(Status(qm2, "QM1.TO.QM2"), JXCHS_RUNNING);
    // Both ends raised their started event.
    for (JxtQm* qm : {&qm1, &qm2}) {
        JxtQm::Msg e = qm->Get(JXSN_CHANNEL_EVENT_QUEUE, 0);
        ASSERT_EQ(e.r.reason, 0);
        EXPECT_EQ(e.pcf.header.Reason, 2282);
        EXPECT_EQ(JXWText(e.pcf.Find(3501)->text), "QM1.TO.QM2");
    }
    // Stopped by command: status STOPPED and the stopped-by-user event.
    JxtCmd(qm1, 29, [](JXWPcfWriter& w) { w.AddString(3501, "QM1.TO.QM2"); });
    EXPECT_TRUE(JxtEventually([&] { return Status(qm1, "QM1.TO.QM2") == -1; }));
    auto saved = qm1.Command(JxtPcf(42, [](JXWPcfWriter& w) {
        w.AddString(3501, "QM1.TO.QM2");
        w.AddInt(1523, 1012);
    }));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].pcf.Find(1527)->value, JXCHS_STOPPED);
    EXPECT_EQ(saved[0].pcf.Find(1534)->value, 5);
    JxtQm::Msg stopped = qm1.Get(JXSN_CHANNEL_EVENT_QUEUE, 0);
    EXPECT_EQ(stopped.pcf.header.Reason, 2279);
}

TEST(JxChannels, ACommandAndItsReplyTravelViaTheChannels) {
    JxtQm qm1("QM1"), qm2("QM2");
    Link(qm1, qm2, "QM1.TO.QM2");
    Link(qm2, qm1, "QM2.TO.QM1");
    Start(qm1, "QM1.TO.QM2");
    Start(qm2, "QM2.TO.QM1");
    // An inquiry of QM2's queue manager object, put on QM1, answered back on QM1.
    auto replies = qm1.Command(JxtPcf(2), "QM2", "REPLY.Q", JXRO_PASS_MSG_ID, 10000);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(std::memcmp(replies[0].md.MsgId, qm1.lastMsgId.data(), 24), 0);
    const JXWPcfParm* name = replies[0].pcf.Find(2015);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(JXWText(name->text), "QM2");
}

TEST(JxChannels, APartnerDownIsRetriedUntilItComesUp) {
    int port = FreePort();
    JxtQm qm1("QM1");
    SenderToLatePartner(qm1, port, 1, 60);
    qm1.PutText("ANY.Q", "waits", "QM2");
    Start(qm1, "QM1.TO.QM2");
    ASSERT_TRUE(JxtEventually([&] { return Status(qm1, "QM1.TO.QM2") == JXCHS_RETRYING; }));
    JxtQm qm2("QM2", JXPL_UNIX, "normal", port);
    Receiver(qm2, "QM1.TO.QM2");
    qm2.EnsureQueue("ANY.Q");
    ASSERT_TRUE(JxtEventually([&] { return Status(qm1, "QM1.TO.QM2") == JXCHS_RUNNING; }, 15000));
    EXPECT_TRUE(JxtEventually([&] { return qm2.Depth("ANY.Q") == 1; }));
}

TEST(JxChannels, StartingARetryingSenderTriesAtOnceAndARunningOneIsActive) {
    int port = FreePort();
    JxtQm qm1("QM1");
    SenderToLatePartner(qm1, port, 600, 10); // the next retry would be ten minutes away
    Start(qm1, "QM1.TO.QM2");
    ASSERT_TRUE(JxtEventually([&] { return Status(qm1, "QM1.TO.QM2") == JXCHS_RETRYING; }));
    JxtQm qm2("QM2", JXPL_UNIX, "normal", port);
    Receiver(qm2, "QM1.TO.QM2");
    Start(qm1, "QM1.TO.QM2");
    ASSERT_TRUE(JxtEventually([&] { return Status(qm1, "QM1.TO.QM2") == JXCHS_RUNNING; }));
    auto r = qm1.Command(JxtPcf(28, [](JXWPcfWriter& w) { w.AddString(3501, "QM1.TO.QM2"); }));
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r.back().pcf.header.CompCode, JXCC_FAILED);
    EXPECT_EQ(r.back().pcf.header.Reason, JXRCCF_CHANNEL_ACTIVE);
}

TEST(JxChannels, WhatCannotBeDeliveredGoesToTheDeadLetterQueue) {
    JxtQm qm1("QM1"), qm2("QM2");
    Link(qm1, qm2, "QM1.TO.QM2");
    ASSERT_EQ(qm1.PutText("NOT.ON.QM2", "lost?", "QM2").reason, 0);
    Start(qm1, "QM1.TO.QM2");
    ASSERT_TRUE(JxtEventually([&] { return qm2.Depth(JXSN_DEAD_LETTER_QUEUE) == 1; }));
    JxtQm::Msg dead = qm2.Get(JXSN_DEAD_LETTER_QUEUE, 0);
    JXDLH dlh;
    std::memcpy(&dlh, dead.data.data(), sizeof dlh);
    EXPECT_EQ(dlh.Reason, JXRC_UNKNOWN_OBJECT_NAME);
    EXPECT_EQ(JXWText(std::string(dlh.DestQName, 48)), "NOT.ON.QM2");
    EXPECT_EQ(std::string(dead.data.begin() + sizeof dlh, dead.data.end()), "lost?");
}

TEST(JxChannels, ATriggeredTransmissionQueueStartsItsChannel) {
    JxtQm qm1("QM1"), qm2("QM2");
    Link(qm1, qm2, "QM1.TO.QM2");
    qm2.EnsureQueue("APP.IN");
    JxtCmd(qm1, 8, [](JXWPcfWriter& w) {
        w.AddString(2016, "QM2");
        w.AddInt(20, JXQT_LOCAL);
        w.AddInt(24, 1);
        w.AddString(2008, JXSN_CHANNEL_INITQ);
        w.AddString(2023, "QM1.TO.QM2");
    });
    ASSERT_EQ(qm1.PutText("APP.IN", "triggered", "QM2").reason, 0);
    ASSERT_TRUE(JxtEventually([&] { return qm2.Depth("APP.IN") == 1; }));
    EXPECT_EQ(Status(qm1, "QM1.TO.QM2"), JXCHS_RUNNING);
    // A ping needs only the partner's end.
    auto ping = qm1.Command(JxtPcf(26, [](JXWPcfWriter& w) { w.AddString(3501, "QM1.TO.QM2"); }));
    EXPECT_EQ(ping[0].pcf.header.CompCode, JXCC_OK);
}

// A sender whose transmission queue is get-inhibited waits between its tries instead of
// spinning on the refusals (each raises one inhibit event, so their count shows the tries), and
// sends again once the queue is allowed.
TEST(JxChannels, AGetInhibitedTransmissionQueueIsWaitedOn) {
    JxtQm qm1("QM1"), qm2("QM2");
    Link(qm1, qm2, "QM1.TO.QM2");
    qm2.EnsureQueue("APP.IN");
    Start(qm1, "QM1.TO.QM2");
    ASSERT_TRUE(JxtEventually([&] { return Status(qm1, "QM1.TO.QM2") == JXCHS_RUNNING; }));
    JxtCmd(qm1, 1, [](JXWPcfWriter& w) { w.AddInt(48, 1); }); // inhibit events on
    ASSERT_EQ(qm1.InhibitGet("QM2", 1).reason, 0);
    ASSERT_TRUE(JxtEventually([&] { return qm1.Depth(JXSN_QMGR_EVENT_QUEUE) >= 3; }))
        << qm1.Depth(JXSN_QMGR_EVENT_QUEUE);
    // Three tries seen; a sender that waits between them has made no more by now.
    EXPECT_LE(qm1.Depth(JXSN_QMGR_EVENT_QUEUE), 4);
    JxtQm::Msg event = qm1.Get(JXSN_QMGR_EVENT_QUEUE, 0);
    EXPECT_EQ(event.pcf.header.Reason, JXRC_GET_INHIBITED);
    EXPECT_EQ(JXWText(event.pcf.Find(2016)->text), "QM2");

    ASSERT_EQ(qm1.InhibitGet("QM2", 0).reason, 0);
    ASSERT_EQ(qm1.PutText("APP.IN", "after", "QM2").reason, 0);
    EXPECT_TRUE(JxtEventually([&] { return qm2.Depth("APP.IN") == 1; }));
}

} // namespace
