// Read ahead through the client core over TCP against a queue manager served in this process:
// which opens and gets have their messages sent ahead, that every other kind of get returns
// what it returns without read ahead, that the window a get grants is kept, and that a close
// gives back what was sent ahead and not handed out, while a client killed drops it: no message
// is delivered twice, and no persistent one is lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "jxlahead.h"
#include "jxtnetqm.h"
#include "jxtpeer.h"
#include "jxwahead.h"

namespace {

// What a get returned, in the fields the tests compare.
struct Got {
    JXLONG cc = -1;
    JXLONG reason = -1;
    std::string text;
    JXLONG length = -1;
    JXLONG backout = -1;
    JXLONG priority = -1;
    bool operator==(const Got& o) const {
        return cc == o.cc && reason == o.reason && text == o.text && length == o.length &&
               backout == o.backout && priority == o.priority;
    }
};

std::ostream& operator<<(std::ostream& out, const Got& g) {
    return out << "cc " << g.cc << " reason " << g.reason << " '" << g.text << "' length "
               << g.length << " backout " << g.backout << " priority " << g.priority;
}

// One get as a test asks it: options, wait, the ids it matches and its buffer.
struct Ask {
    JXLONG options = JXGMO_NO_SYNCPOINT;
    JXLONG wait = 0;
    std::string msgId;    // 24 bytes when matched on
    std::string correlId; // 24 bytes when matched on
    JXLONG buffer = 256;
    JXLONG ccsid = 0; // with JXGMO_CONVERT
};

class ReadAhead : public JxtNetQm {
  protected:
    void SetUp() override {
        JxtNetQm::SetUp();
        // A queue that hands out input exclusively to opens that leave it to the queue.
        ASSERT_EQ(engine_
                      ->DefineQueue("Q.X", JXQT_LOCAL,
                                    {{JXIA_DEF_INPUT_OPEN_OPTION, true, JXOO_INPUT_EXCLUSIVE, ""}})
                      .reason,
                  0);
    }

    // Puts a message with the given priority, persistence and correlation id; its message id
    // is returned.
    std::string PutOne(JXHCONN h, JXHOBJ o, const std::string& text, JXLONG priority = 5,
                       bool persistent = false, const std::string& correlId = "") {
        JXMD md = JXMD_DEFAULT;
        md.Priority = priority;
        md.Persistence = persistent ? JXPER_PERSISTENT : JXPER_NOT_PERSISTENT;
        std::memcpy(md.Format, JXFMT_STRING, 8);
        if (!correlId.empty()) std::memcpy(md.CorrelId, correlId.data(), 24);
        JXPMO pmo = JXPMO_DEFAULT;
        pmo.Options = JXPMO_NO_SYNCPOINT;
        JXLONG cc, rc;
        JXLPut(JXL_SERVER, h, o, &md, &pmo, JXLONG(text.size()), text.data(), &cc, &rc);
        EXPECT_EQ(rc, 0) << text;
        return std::string(reinterpret_cast<const char*>(md.MsgId), 24);
    }

    // Puts count messages "name 1", "name 2", ... on a queue through a connection of its own.
    void Fill(const char* queue, const std::string& name, int count, size_t size = 0) {
        JXHCONN h = Connect();
        JXHOBJ o = Open(h, queue, JXOO_OUTPUT);
        for (int i = 1; i <= count; ++i) {
            std::string text = name + " " + std::to_string(i);
            if (size) text.resize(size, '.');
            PutOne(h, o, text);
        }
    }

    Got Get(JXHCONN h, JXHOBJ o, const Ask& ask) {
        JXMD md = JXMD_DEFAULT_V2;
        JXGMO gmo = JXGMO_DEFAULT;
        gmo.Options = ask.options | (ask.wait ? JXGMO_WAIT : 0);
        gmo.WaitInterval = ask.wait;
        if (!ask.msgId.empty()) std::memcpy(md.MsgId, ask.msgId.data(), 24);
        if (!ask.correlId.empty()) std::memcpy(md.CorrelId, ask.correlId.data(), 24);
        if (ask.ccsid) md.CodedCharSetId = ask.ccsid;
        std::vector<char> buffer(size_t(ask.buffer) + 1);
        Got g;
        JXLGet(JXL_SERVER, h, o, &md, &gmo, ask.buffer, buffer.data(), &g.length, &g.cc,
               &g.reason);
        if (g.cc != JXCC_FAILED)
            g.text.assign(buffer.data(), size_t(std::min(g.length, ask.buffer)));
        if (g.cc != JXCC_FAILED || g.reason == JXRC_TRUNCATED_MSG_FAILED) {
            g.backout = md.BackoutCount;
            g.priority = md.Priority;
        }
        return g;
    }

    Got Take(JXHCONN h, JXHOBJ o, JXLONG wait = 0) {
        Ask ask;
        ask.wait = wait;
        return Get(h, o, ask);
    }

    // Every message left on a queue, got by a connection of its own without read ahead.
    std::vector<std::string> Drain(const char* queue) {
        JXHCONN h = Connect();
        JXHOBJ o = Open(h, queue, JXOO_INPUT_SHARED | JXOO_NO_READ_AHEAD);
        std::vector<std::string> texts;
        for (Got g; (g = Take(h, o)).cc != JXCC_FAILED;)
            texts.push_back(g.text);
        EXPECT_EQ(Close(h, &o), 0);
        return texts;
    }

    JXLONG Close(JXHCONN h, JXHOBJ* o) {
        JXLONG cc, rc;
        JXLClose(JXL_SERVER, h, o, JXCO_NONE, &cc, &rc);
        return rc;
    }
};

std::vector<std::string> Numbered(const std::string& name, int from, int to) {
    std::vector<std::string> texts;
    for (int i = from; i <= to; ++i)
        texts.push_back(name + " " + std::to_string(i));
    return texts;
}

// The messages a get would take next go ahead of it and the gets hand them out in order; a
// close gives back what was sent and not handed out, to its places, as if never taken.
TEST_F(ReadAhead, ACloseGivesBackWhatWasSentAndNotHandedOut) {
    Fill("Q.A", "m", 10);
    JXHCONN h = Connect();
    JXHOBJ in = Open(h, "Q.A", JXOO_INPUT_SHARED | JXOO_READ_AHEAD);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(Take(h, in).text, "m " + std::to_string(i));
    // The other seven left the queue for the client.
    EXPECT_TRUE(engine_->AwaitSentAhead("Q.A", 7, 30000)) << engine_->SentAhead("Q.A");
    EXPECT_EQ(engine_->Depth("Q.A"), 0);
    EXPECT_NE(engine_->Dump().find("read ahead connection"), std::string::npos);
    EXPECT_EQ(Close(h, &in), 0);
    EXPECT_EQ(engine_->SentAhead("Q.A"), 0);
    EXPECT_EQ(engine_->Depth("Q.A"), 7);
    EXPECT_EQ(Drain("Q.A"), Numbered("m", 4, 10));
    EXPECT_EQ(engine_->Dump().find("read ahead connection"), std::string::npos);
}

// The queue manager learns what was handed out before anything the client sends after the
// gets: a close or a disconnect right after a run of gets, with no pause between, gives back
// exactly what was not handed out, in its order (nothing handed out comes back twice).
TEST_F(ReadAhead, AnEndRightAfterTheGetsGivesBackOnlyWhatWasNotHandedOut) {
    struct EndRow {
        const char* name;
        int put;
        int taken;
        bool disconnect; // else the handle is closed
    };
    const EndRow rows[] = {
        {"close after one", 40, 1, false},
        {"close after a long run", 300, 250, false},
        {"disconnect after a long run", 300, 250, true},
        {"close after all but one", 65, 64, false},
    };
    for (const EndRow& row : rows) {
        SCOPED_TRACE(row.name);
        Fill("Q.A", "e", row.put);
        JXHCONN h = Connect();
        JXHOBJ in = Open(h, "Q.A", JXOO_INPUT_SHARED | JXOO_READ_AHEAD);
        for (int i = 1; i <= row.taken; ++i)
            ASSERT_EQ(Take(h, in).text, "e " + std::to_string(i));
        if (row.disconnect) {
            JXLONG cc, rc;
            JXLDisc(JXL_SERVER, &h, &cc, &rc);
            EXPECT_EQ(rc, 0);
        } else {
            EXPECT_EQ(Close(h, &in), 0);
        }
        EXPECT_TRUE(engine_->AwaitSentAhead("Q.A", 0, 30000)) << engine_->SentAhead("Q.A");
        EXPECT_EQ(Drain("Q.A"), Numbered("e", row.taken + 1, row.put));
    }
}

// Which opens and gets have messages sent ahead, as a queue manager for remote clients decides:
// an open that asks for it, or a get that waits on a queue held for exclusive input, where no
// other get could want the messages; never an open that refuses it, a shared queue's waiting
// get that did not ask, a get under syncpoint, or a queue manager that does not know read ahead.
TEST_F(ReadAhead, OpensAndGetsThatHaveMessagesSentAhead) {
    struct Row {
        const char* name;
        const char* queue;
        JXLONG open;
        JXLONG get;
        JXLONG wait;
        bool ahead;
    };
    const JXLONG plain = JXGMO_NO_SYNCPOINT;
    const Row rows[] = {
        {"read ahead asked for", "Q.A", JXOO_INPUT_SHARED | JXOO_READ_AHEAD, plain, 0, true},
        {"exclusive input, a get that waits", "Q.A", JXOO_INPUT_EXCLUSIVE, plain, 1000, true},
        {"exclusive by the queue's default, a get that waits", "Q.X", JXOO_INPUT_AS_Q_DEF, plain,
         1000, true},
        {"exclusive input, a get that does not wait", "Q.A", JXOO_INPUT_EXCLUSIVE, plain, 0,
         false},
        {"shared input, a get that waits", "Q.A", JXOO_INPUT_SHARED, plain, 1000, false},
        {"read ahead refused", "Q.A", JXOO_INPUT_EXCLUSIVE | JXOO_NO_READ_AHEAD, plain, 1000,
         false},
        {"a get under syncpoint", "Q.A", JXOO_INPUT_SHARED | JXOO_READ_AHEAD, JXGMO_SYNCPOINT, 0,
         false},
        {"a browse", "Q.A", JXOO_BROWSE | JXOO_INPUT_SHARED | JXOO_READ_AHEAD, JXGMO_BROWSE_NEXT, 0,
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Fill(row.queue, "r", 5);
        JXHCONN h = Connect();
        JXHOBJ in = Open(h, row.queue, row.open);
        Ask ask;
        ask.options = row.get;
        ask.wait = row.wait;
        EXPECT_EQ(Get(h, in, ask).text, "r 1");
        long expected = row.ahead ? 4 : 0;
        EXPECT_TRUE(engine_->AwaitSentAhead(row.queue, expected, 30000))
            << engine_->SentAhead(row.queue);
        bool browse = row.get & JXGMO_BROWSE_NEXT;
        bool sync = row.get & JXGMO_SYNCPOINT;
        // Under syncpoint the message taken still counts in the depth until the commit.
        EXPECT_EQ(engine_->Depth(row.queue), browse ? 5 : sync ? 5 : row.ahead ? 0 : 4);
        EXPECT_EQ(Close(h, &in), 0);
        JXLONG cc, rc;
        JXLBack(JXL_SERVER, h, &cc, &rc);
        Drain(row.queue);
    }
}

// A get for one message id or correlation id mostly waits for a single reply: the first such
// get is answered as without read ahead (no stream, nothing sent ahead of it), and only a
// second get of the same kind has the rest of its messages sent ahead. A get by position
// streams from the first, as before.
TEST_F(ReadAhead, AGetByIdStreamsOnlyWhenASecondOfItsKindFollows) {
    JXHCONN writer = Connect();
    JXHOBJ out = Open(writer, "Q.A", JXOO_OUTPUT);
    auto correl = [](char c) { return std::string(24, c); };
    for (char c : {'a', 'b', 'c'})
        PutOne(writer, out, std::string(1, c) + " 1", 5, false, correl(c));
    for (int i = 2; i <= 3; ++i)
        PutOne(writer, out, "a " + std::to_string(i), 5, false, correl('a'));
    PutOne(writer, out, "plain");
    JXHCONN h = Connect();
    JXHOBJ in = Open(h, "Q.A", JXOO_INPUT_SHARED | JXOO_READ_AHEAD);
    // One reply each, by its own correlation id: each get is answered directly.
    for (char c : {'b', 'c', 'a'}) {
        Ask ask;
        ask.correlId = correl(c);
        ask.wait = 1000;
        EXPECT_EQ(Get(h, in, ask).text, std::string(1, c) + " 1");
        EXPECT_EQ(engine_->SentAhead("Q.A"), 0) << c;
        EXPECT_EQ(engine_->Dump().find("read ahead connection"), std::string::npos) << c;
    }
    // A second get for 'a': the one after it goes ahead.
    Ask again;
    again.correlId = correl('a');
    EXPECT_EQ(Get(h, in, again).text, "a 2");
    EXPECT_TRUE(engine_->AwaitSentAhead("Q.A", 1, 30000)) << engine_->SentAhead("Q.A");
    EXPECT_EQ(Get(h, in, again).text, "a 3");
    // By position from the first get: what is left goes ahead at once.
    EXPECT_EQ(Take(h, in).text, "plain");
    EXPECT_EQ(Take(h, in).cc, JXCC_FAILED);
    EXPECT_EQ(Close(h, &in), 0);
    EXPECT_EQ(engine_->SentAhead("Q.A"), 0);
    EXPECT_TRUE(Drain("Q.A").empty());
}

// A queue manager that refuses the read-ahead options knows no read ahead: nothing goes ahead
// even of a get that waits on a queue held for exclusive input.
class ReadAheadRefused : public ReadAhead {
  protected:
    void Configure(JXSConfig* config) override { config->rejectReadAhead = true; }
};

TEST_F(ReadAheadRefused, NothingIsSentAhead) {
    Fill("Q.A", "z", 3);
    JXHCONN h = Connect();
    JXHOBJ in = Open(h, "Q.A", JXOO_INPUT_EXCLUSIVE);
    EXPECT_EQ(Take(h, in, 1000).text, "z 1");
    EXPECT_EQ(engine_->SentAhead("Q.A"), 0);
    EXPECT_EQ(engine_->Depth("Q.A"), 2);
}

// On a queue shared for input, a stream that asked for read ahead does not take the messages
// that another handle's waiting get is waiting for: the waiting get is served first.
TEST_F(ReadAhead, OnASharedQueueAWaitingGetIsServedBeforeTheStream) {
    JXHCONN reader = Connect(), other = Connect(), writer = Connect();
    JXHOBJ ahead = Open(reader, "Q.A", JXOO_INPUT_SHARED | JXOO_READ_AHEAD);
    JXHOBJ in = Open(other, "Q.A", JXOO_INPUT_SHARED);
    JXHOBJ out = Open(writer, "Q.A", JXOO_OUTPUT);
    PutOne(writer, out, "first");
    EXPECT_EQ(Take(reader, ahead).text, "first"); // the stream runs from here
    Got waited;
    std::thread waiter([&] { waited = Take(other, in, 30000); });
    ASSERT_TRUE(engine_->AwaitWaitingGets("Q.A", 0, 30000));
    PutOne(writer, out, "for the waiting get");
    waiter.join();
    EXPECT_EQ(waited.text, "for the waiting get");
    // With nobody else waiting the stream takes the next one.
    PutOne(writer, out, "for the stream");
    EXPECT_TRUE(engine_->AwaitSentAhead("Q.A", 1, 30000));
    EXPECT_EQ(Take(reader, ahead).text, "for the stream");
}

// Every other kind of get on a handle whose messages go ahead returns what it returns on a
// handle without read ahead: the same sequence of gets on two queues holding the same
// messages, one read with read ahead and one without, answers the same.
TEST_F(ReadAhead, OtherGetsAnswerAsWithoutReadAhead) {
    struct Step {
        const char* name;
        Ask ask;
        int byId = 0;     // match the message id of the message put that many-th
        int byCorrel = 0; // match the correlation id of the message put that many-th
        bool backout = false;
        bool commit = false;
    };
    Ask plain;
    Ask waits;
    waits.wait = 1000;
    Ask sync;
    sync.options = JXGMO_SYNCPOINT;
    Ask browseFirst;
    browseFirst.options = JXGMO_BROWSE_FIRST;
    Ask browseNext;
    browseNext.options = JXGMO_BROWSE_NEXT;
    Ask small;
    small.buffer = 3;
    Ask cut = small;
    cut.options |= JXGMO_ACCEPT_TRUNCATED_MSG;
    Ask convert;
    convert.options |= JXGMO_CONVERT;
    convert.ccsid = 819;
    const Step steps[] = {
        {"a get", plain},
        {"a get that waits", waits},
        {"under syncpoint", sync},
        {"backed out", plain, 0, 0, true},
        {"under syncpoint again", sync},
        {"committed", plain, 0, 0, false, true},
        {"by message id", plain, 9},
        {"by correlation id", plain, 0, 7},
        {"a get after those", plain},
        {"browse first", browseFirst},
        {"browse next", browseNext},
        {"a buffer too small", small},
        {"a buffer too small, cut", cut},
        {"converted", convert},
        {"a get", plain},
        {"a get that waits", waits},
        {"a get", plain},
        {"a get", plain},
        {"a get", plain},
        {"none left", plain},
    };
    // The same messages on both: priorities that reorder them, a persistent one in the middle
    // (never sent ahead), and a correlation id each.
    std::vector<std::string> ids[2];
    std::vector<std::string> correls;
    const char* queues[2] = {"Q.A", "Q.B"};
    JXHCONN writer = Connect();
    for (int q = 0; q < 2; ++q) {
        JXHOBJ out = Open(writer, queues[q], JXOO_OUTPUT);
        for (int i = 1; i <= 12; ++i) {
            std::string correl = "correl-" + std::to_string(1000 + i) + std::string(13, '-');
            if (q == 0) correls.push_back(correl);
            ids[q].push_back(PutOne(writer, out, "message " + std::to_string(i), i % 3 ? 5 : 7,
                                    i == 5, correl));
        }
    }
    JXHCONN h[2] = {Connect(), Connect()};
    JXHOBJ in[2] = {
        Open(h[0], "Q.A", JXOO_INPUT_SHARED | JXOO_BROWSE | JXOO_READ_AHEAD),
        Open(h[1], "Q.B", JXOO_INPUT_SHARED | JXOO_BROWSE | JXOO_NO_READ_AHEAD),
    };
    bool streamed = false;
    for (const Step& step : steps) {
        Got got[2];
        for (int q = 0; q < 2; ++q) {
            JXLONG cc, rc;
            if (step.backout) JXLBack(JXL_SERVER, h[q], &cc, &rc);
            if (step.commit) JXLCmit(JXL_SERVER, h[q], &cc, &rc);
            Ask ask = step.ask;
            if (step.byId) ask.msgId = ids[q][size_t(step.byId - 1)];
            if (step.byCorrel) ask.correlId = correls[size_t(step.byCorrel - 1)];
            got[q] = Get(h[q], in[q], ask);
        }
        EXPECT_EQ(got[0], got[1]) << step.name;
        streamed = streamed || engine_->SentAhead("Q.A") > 0;
        EXPECT_EQ(engine_->SentAhead("Q.B"), 0) << step.name;
    }
    EXPECT_TRUE(streamed) << "the read-ahead handle never had messages sent ahead";
    EXPECT_EQ(engine_->Depth("Q.A"), 0);
    EXPECT_EQ(engine_->Depth("Q.B"), 0);
}

// A peer that speaks the frames itself: the queue manager keeps to the window its get grants,
// in messages and in bytes (one message goes whatever its size), and sends one more for each
// the client says it handed out.
TEST_F(ReadAhead, TheWindowAGetGrantsIsKept) {
    struct Row {
        const char* name;
        JXWAheadGrant grant;
        size_t size;
        long sentFirst;
    };
    const Row rows[] = {
        {"three messages", {3, 1 << 20}, 100, 3},
        {"250 bytes of 100-byte messages", {10, 250}, 100, 2},
        {"fewer bytes than one message", {10, 50}, 100, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Fill("Q.A", "w", 10, row.size);
        JXWSock sock = JxtConnectFrom(Port());
        ASSERT_EQ(JxtConnect(sock), 0);
        JXWBuilder open(JXWOP_OPEN, 3);
        open.AddI32(JXWT_OBJ_TYPE, JXOT_Q);
        open.AddString(JXWT_OBJ_NAME, "Q.A");
        open.AddI32(JXWT_OPTIONS, JXOO_INPUT_SHARED | JXOO_READ_AHEAD);
        ASSERT_TRUE(JxtSend(sock, open));
        JXWAssembler assembler;
        std::vector<uint8_t> frame;
        ASSERT_EQ(JXWReadFrame(sock, &assembler, &frame, 10000, 10000), JXWS_OK);
        int32_t hobj = 0;
        ASSERT_EQ(JXWReader(frame.data(), frame.size()).GetI32(JXWT_HOBJ, &hobj), JXW_OK);

        JXWBuilder get(JXWOP_GET, 4);
        JXMD md = JXMD_DEFAULT_V2;
        get.AddI32(JXWT_HOBJ, hobj);
        get.AddBytes(JXWT_MD, &md, sizeof md);
        get.AddI32(JXWT_MD_VERSION, 2);
        get.AddI32(JXWT_GMO_OPTIONS, JXGMO_NO_SYNCPOINT);
        get.AddI32(JXWT_BUFLEN, 1000);
        JXWAddAheadGrant(get, row.grant);
        ASSERT_TRUE(JxtSend(sock, get));
        // The messages sent ahead, then the reply that names the last of them.
        std::vector<uint64_t> seqs;
        JXWAheadMark mark;
        for (;;) {
            ASSERT_EQ(JXWReadFrame(sock, &assembler, &frame, 10000, 10000), JXWS_OK);
            JXWReader r(frame.data(), frame.size());
            JXWAheadMessage m;
            if (JXWReadAhead(r, &m) == JXW_OK) {
                seqs.push_back(m.mark.seq);
                mark.epoch = m.mark.epoch;
                continue;
            }
            ASSERT_EQ(r.Header().op, JXWOP_GET | JXW_REPLY);
            ASSERT_EQ(JXWReadAheadMark(r, &mark), JXW_OK);
            break;
        }
        std::vector<uint64_t> expected;
        for (long i = 1; i <= row.sentFirst; ++i)
            expected.push_back(uint64_t(i));
        EXPECT_EQ(seqs, expected);
        EXPECT_EQ(mark.seq, uint64_t(row.sentFirst));
        EXPECT_EQ(engine_->SentAhead("Q.A"), row.sentFirst);
        EXPECT_EQ(engine_->Depth("Q.A"), 10 - row.sentFirst);
        // One handed out: room for one more, and no more than that.
        JXWBuilder taken;
        JXWBuildTaken(taken, hobj, JXWAheadMark{mark.epoch, 1});
        ASSERT_TRUE(JxtSend(sock, taken));
        ASSERT_EQ(JXWReadFrame(sock, &assembler, &frame, 10000, 10000), JXWS_OK);
        JXWAheadMessage next;
        ASSERT_EQ(JXWReadAhead(JXWReader(frame.data(), frame.size()), &next), JXW_OK);
        EXPECT_EQ(next.mark.seq, uint64_t(row.sentFirst + 1));
        EXPECT_EQ(engine_->SentAhead("Q.A"), row.sentFirst);
        EXPECT_EQ(engine_->Depth("Q.A"), 9 - row.sentFirst);
        // Closed, then the connection: what was not handed out goes back.
        JXWBuilder closing(JXWOP_CLOSE, 5);
        closing.AddI32(JXWT_HOBJ, hobj);
        closing.AddI32(JXWT_OPTIONS, JXCO_NONE);
        ASSERT_TRUE(JxtSend(sock, closing));
        do
            ASSERT_EQ(JXWReadFrame(sock, &assembler, &frame, 10000, 10000), JXWS_OK);
        while (JXWReader(frame.data(), frame.size()).Header().op != (JXWOP_CLOSE | JXW_REPLY));
        EXPECT_EQ(engine_->SentAhead("Q.A"), 0);
        JXWClose(sock);
        EXPECT_TRUE(engine_->AwaitSentAhead("Q.A", 0, 30000));
        EXPECT_EQ(Drain("Q.A").size(), 9u);
    }
}

// How a client's end settles the messages sent ahead of its gets. A close or a disconnect
// says exactly what the client handed out: the rest is back on the queue, in order. A client
// killed may have handed out any message sent ahead (what it said of its last gets can be lost
// with its connection), so those are dropped, never given back: no message comes to a second
// application, and only non-persistent ones may be lost, as on any broken connection. A
// persistent message never goes ahead, so it is never lost. What had not gone ahead stays.
TEST_F(ReadAhead, AClosedClientGivesBackAndAKilledOneDropsWhatWentAheadNoneTwice) {
    enum End {
        KILLED_WAITING, // killed while it waits, with the rest sent ahead
        KILLED_AT_ONCE, // killed by itself the moment a get returned
        CLOSED,         // closed the handle, then killed by itself at once
        DISCONNECTED,   // disconnected without closing, then killed by itself at once
    };
    struct Row {
        const char* name;
        int handedOut;
        End end;
        int persistentEvery = 0; // every n-th message persistent, 0 for none
    };
    // More messages than the window the client library's gets grant, so that some never go
    // ahead of the first gets.
    constexpr int window = JXL_AHEAD_GRANT.window, total = window + 36;
    const Row rows[] = {
        {"1 handed out, killed waiting", 1, KILLED_WAITING},
        {"50 handed out, killed waiting", 50, KILLED_WAITING},
        {"all but one handed out, killed waiting", total - 1, KILLED_WAITING},
        {"all handed out, killed waiting", total, KILLED_WAITING},
        {"1 handed out, killed at once", 1, KILLED_AT_ONCE},
        {"37 handed out, killed at once", 37, KILLED_AT_ONCE},
        {"20 handed out, closed", 20, CLOSED},
        {"1 handed out, closed", 1, CLOSED},
        {"20 handed out, disconnected", 20, DISCONNECTED},
        {"10 handed out of some persistent, killed waiting", 10, KILLED_WAITING, 4},
        {"37 handed out of some persistent, killed at once", 37, KILLED_AT_ONCE, 4},
        {"20 handed out of some persistent, closed", 20, CLOSED, 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const int handedOut = row.handedOut;
        auto persistent = [&](int i) { return row.persistentEvery && i % row.persistentEvery == 0; };
        {
            JXHCONN writer = Connect();
            JXHOBJ out = Open(writer, "Q.A", JXOO_OUTPUT);
            for (int i = 1; i <= total; ++i)
                PutOne(writer, out, "k " + std::to_string(i), 5, persistent(i));
        }
        int pipeFd[2];
        ASSERT_EQ(pipe(pipeFd), 0);
        pid_t child = fork();
        if (child == 0) {
            // The client: gets what it is to hand out, says so after each get, then ends as
            // the row says, with the rest sent ahead of gets it will never make.
            close(pipeFd[0]);
            auto say = [&](const std::string& line) {
                if (write(pipeFd[1], line.data(), line.size()) < 0) _exit(2);
            };
            JXHCONN h = JXHC_UNUSABLE_HCONN;
            JXLONG cc, rc;
            char name[48] = "QMN";
            JXLConn(JXL_SERVER, name, &h, &cc, &rc);
            JXOD od = JXOD_DEFAULT;
            JXWPad(od.ObjectName, 48, "Q.A");
            JXHOBJ o = JXHO_UNUSABLE_HOBJ;
            JXLOpen(JXL_SERVER, h, &od, JXOO_INPUT_SHARED | JXOO_READ_AHEAD, &o, &cc, &rc);
            for (int i = 0; i < handedOut && rc == 0; ++i) {
                JXMD md = JXMD_DEFAULT;
                JXGMO gmo = JXGMO_DEFAULT;
                gmo.Options = JXGMO_NO_SYNCPOINT | JXGMO_WAIT;
                gmo.WaitInterval = 10000;
                char buffer[64];
                JXLONG length = 0;
                JXLGet(JXL_SERVER, h, o, &md, &gmo, sizeof buffer, buffer, &length, &cc, &rc);
                say((rc ? "failed " + std::to_string(rc) : std::string(buffer, size_t(length))) +
                    "\n");
                if (row.end == KILLED_AT_ONCE && i + 1 == handedOut) kill(getpid(), SIGKILL);
            }
            if (row.end == CLOSED || row.end == DISCONNECTED) {
                if (row.end == CLOSED)
                    JXLClose(JXL_SERVER, h, &o, JXCO_NONE, &cc, &rc);
                else
                    JXLDisc(JXL_SERVER, &h, &cc, &rc);
                say("ended " + std::to_string(rc) + "\n");
                kill(getpid(), SIGKILL);
            }
            // A request answered after the last take: what it said of its gets has arrived.
            JXOD other = JXOD_DEFAULT;
            JXWPad(other.ObjectName, 48, "Q.B");
            JXHOBJ b = JXHO_UNUSABLE_HOBJ;
            JXLOpen(JXL_SERVER, h, &other, JXOO_OUTPUT, &b, &cc, &rc);
            say("held " + std::to_string(rc) + "\n");
            for (;;)
                pause();
        }
        close(pipeFd[1]);
        std::string said;
        char buffer[4096];
        ssize_t n;
        // Until it says it waits, or (killed by itself) its end of the pipe closes.
        while (said.find("held") == std::string::npos &&
               (n = read(pipeFd[0], buffer, sizeof buffer)) > 0)
            said.append(buffer, size_t(n));
        close(pipeFd[0]);
        // The messages that could go ahead after those handed out: up to the window, and up
        // to the next persistent message, which only a get takes.
        int run = 0;
        while (handedOut + run < total && run < window && !persistent(handedOut + run + 1))
            ++run;
        if (row.end == KILLED_WAITING) {
            ASSERT_NE(said.find("held 0\n"), std::string::npos) << said;
            EXPECT_TRUE(engine_->AwaitSentAhead("Q.A", run, 30000)) << engine_->SentAhead("Q.A");
            kill(child, SIGKILL);
        }
        waitpid(child, nullptr, 0);
        // Until the queue manager has seen the client's connection end.
        EXPECT_TRUE(engine_->AwaitNoStreams("Q.A", 30000)) << engine_->Dump();
        EXPECT_EQ(engine_->Dump().find("read ahead connection"), std::string::npos);
        EXPECT_EQ(engine_->SentAhead("Q.A"), 0);
        std::vector<std::string> got;
        for (size_t at = 0, end; (end = said.find('\n', at)) != std::string::npos; at = end + 1)
            got.push_back(said.substr(at, end - at));
        if (row.end != KILLED_AT_ONCE) {
            ASSERT_FALSE(got.empty());
            EXPECT_EQ(got.back(), row.end == KILLED_WAITING ? "held 0" : "ended 0");
            got.pop_back();
        }
        EXPECT_EQ(got, Numbered("k", 1, handedOut));
        // What is left is the queue's tail from its first message on: none handed out is
        // there again, none not sent ahead is gone.
        std::vector<std::string> left = Drain("Q.A");
        int from = total - int(left.size()) + 1;
        EXPECT_EQ(left, Numbered("k", from, total));
        if (row.end == KILLED_WAITING) {
            EXPECT_EQ(from, handedOut + run + 1); // exactly those sent ahead are dropped
        } else if (row.end == KILLED_AT_ONCE) {
            EXPECT_GT(from, handedOut);
            EXPECT_LE(from, handedOut + run + 1);
        } else {
            EXPECT_EQ(from, handedOut + 1); // every one not handed out is back
        }
    }
}

} // namespace
