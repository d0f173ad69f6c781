// Waiting gets, wake-ups and concurrency through the client core over TCP against a queue
// manager served in this process.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include <unistd.h>

#include "jxlconn.h"
#include "jxtnetqm.h"
#include "jxtpeer.h"
#include "jxwproto.h"
#include "jxwsock.h"

namespace {

// Frames that come in pieces of any size, small ones cut anywhere and large ones among them,
// are read whole, in order and once each; a large frame's buffer is no larger than the frame.
TEST(JxWireSocket, FramesSentInPiecesAreReadWholeAndInOrder) {
    JXWSockStartup();
    JXWSock listener = JXW_NO_SOCK, client = JXW_NO_SOCK, server = JXW_NO_SOCK;
    int port = 0;
    ASSERT_EQ(JXWListen("127.0.0.1", 0, &listener, &port), 0);
    ASSERT_EQ(JXWConnect("127.0.0.1", port, 5000, &client), JXWS_OK);
    std::string peer;
    ASSERT_EQ(JXWAccept(listener, 5000, &server, &peer), JXWS_OK);
    std::vector<std::vector<uint8_t>> frames;
    std::mt19937 rng(11);
    for (int i = 0; i < 60; ++i) {
        size_t size = i % 20 == 7 ? 200000 + rng() % 5000 : 20 + rng() % 3000;
        JXWBuilder b(uint16_t(i + 1), uint32_t(i));
        std::string text(size, char('a' + i % 26));
        b.AddString(1, text);
        frames.push_back(b.Finish());
    }
    std::vector<uint8_t> stream;
    for (const std::vector<uint8_t>& f : frames)
        stream.insert(stream.end(), f.begin(), f.end());
    std::thread writer([&] {
        std::mt19937 cut(5);
        for (size_t at = 0; at < stream.size();) {
            size_t n = std::min<size_t>(stream.size() - at, 1 + cut() % 9000);
            if (JXWSendAll(client, stream.data() + at, n) != JXWS_OK) return;
            at += n;
        }
    });
    JXWAssembler assembler;
    for (size_t i = 0; i < frames.size(); ++i) {
        std::vector<uint8_t> frame;
        ASSERT_EQ(JXWReadFrame(server, &assembler, &frame, 10000, 10000), JXWS_OK) << i;
        ASSERT_EQ(frame, frames[i]) << i;
        if (frame.size() > JXW_SMALL_FRAME) {
            EXPECT_EQ(frame.capacity(), frame.size()) << i;
        }
    }
    EXPECT_FALSE(assembler.Partial());
    writer.join();
    JXWClose(client);
    JXWClose(server);
    JXWClose(listener);
}

using Clock = std::chrono::steady_clock;

class Net : public JxtNetQm {
  protected:
    struct Got {
        JXLONG cc = -1;
        JXLONG reason = -1;
        std::string text;
        JXLONG backout = 0;
    };

    Got Get(JXHCONN h, JXHOBJ o, JXLONG options, JXLONG wait) {
        JXMD md = JXMD_DEFAULT_V2;
        JXGMO gmo = JXGMO_DEFAULT;
        gmo.Options = options | (wait ? JXGMO_WAIT : 0);
        gmo.WaitInterval = wait;
        char buffer[256];
        JXLONG length = 0;
        Got g;
        JXLGet(JXL_SERVER, h, o, &md, &gmo, sizeof buffer, buffer, &length, &g.cc, &g.reason);
        if (g.cc != JXCC_FAILED) g.text.assign(buffer, size_t(length));
        g.backout = md.BackoutCount;
        return g;
    }

    // Runs a get that waits, and reports when it returned.
    struct Waiter {
        std::thread thread;
        Got got;
        std::atomic<bool> finished{false};
        std::mutex mutex;
        std::condition_variable returned; // notified once finished is set
    };

    // Starts a get on queue q and returns once the queue manager counts it among the gets
    // waiting on q.
    void StartWaiter(Waiter& w, JXHCONN h, JXHOBJ o, const char* q, JXLONG options, JXLONG wait) {
        long before = engine_->WaitingGets(q);
        w.thread = std::thread([&w, this, h, o, options, wait] {
            w.got = Get(h, o, options, wait);
            std::lock_guard<std::mutex> hold(w.mutex);
            w.finished = true;
            w.returned.notify_all();
        });
        // Bounded: a get that returns at once, or never starts waiting, fails here.
        ASSERT_TRUE(engine_->AwaitWaitingGets(q, before, 30000))
            << "the get on " << q << " is not waiting";
        ASSERT_FALSE(w.finished) << "the get on " << q << " returned instead of waiting";
    }

    // With the wait clock held, a get can end only by being woken. Waits for the get to return
    // (the bound only guards against a hang) and tells whether it did while the clock stood
    // still; if not, the clock is moved past every wait so that the get ends and is joined.
    bool WokenWhileItsWaitStoodStill(Waiter& w) {
        bool woken;
        {
            std::unique_lock<std::mutex> hold(w.mutex);
            woken = w.returned.wait_for(hold, std::chrono::seconds(60),
                                        [&] { return w.finished.load(); });
        }
        if (!woken) MoveWaitClock(int64_t(1) << 40);
        w.thread.join();
        return woken;
    }
};

TEST_F(Net, WaitingGetIsWokenByAPutOnAnotherConnection) {
    JXHCONN reader = Connect(), writer = Connect();
    JXHOBJ in = Open(reader, "Q.A", JXOO_INPUT_SHARED);
    JXHOBJ out = Open(writer, "Q.A", JXOO_OUTPUT);
    HoldWaitClock();
    Waiter w;
    StartWaiter(w, reader, in, "Q.A", JXGMO_NO_SYNCPOINT, 60000);
    ASSERT_EQ(Put(writer, out, "wake"), 0);
    EXPECT_TRUE(WokenWhileItsWaitStoodStill(w)) << "the put did not wake the get";
    EXPECT_EQ(w.got.text, "wake");
}

TEST_F(Net, WaitingGetIsWokenByACommitAndNotBeforeIt) {
    JXHCONN reader = Connect(), writer = Connect();
    JXHOBJ in = Open(reader, "Q.A", JXOO_INPUT_SHARED);
    JXHOBJ out = Open(writer, "Q.A", JXOO_OUTPUT);
    HoldWaitClock();
    Waiter w;
    StartWaiter(w, reader, in, "Q.A", JXGMO_NO_SYNCPOINT, 10000);
    ASSERT_EQ(Put(writer, out, "committed", JXPMO_SYNCPOINT), 0);
    // The uncommitted message is seen by no one: another reader finds nothing, and the get
    // still waits on the queue without having returned.
    JXHCONN looker = Connect();
    JXHOBJ look = Open(looker, "Q.A", JXOO_BROWSE);
    EXPECT_EQ(Get(looker, look, JXGMO_BROWSE_FIRST, 0).reason, JXRC_NO_MSG_AVAILABLE);
    EXPECT_EQ(engine_->WaitingGets("Q.A"), 1);
    EXPECT_FALSE(w.finished);
    JXLONG cc, rc;
    JXLCmit(JXL_SERVER, writer, &cc, &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_TRUE(WokenWhileItsWaitStoodStill(w)) << "the commit did not wake the get";
    EXPECT_EQ(w.got.text, "committed");
}

TEST_F(Net, GetInhibitSetByAnotherConnectionWakesTheWaiterWith2016) {
    JXHCONN reader = Connect(), stopper = Connect();
    // The event reader's way: exclusive input with set, then the stop path opens for set only.
    JXHOBJ in = Open(reader, "Q.B", JXOO_INPUT_EXCLUSIVE | JXOO_SET | JXOO_FAIL_IF_QUIESCING);
    HoldWaitClock();
    Waiter w;
    StartWaiter(w, reader, in, "Q.B", JXGMO_SYNCPOINT | JXGMO_FAIL_IF_QUIESCING | JXGMO_CONVERT,
                1800000);
    JXHOBJ set = Open(stopper, "Q.B", JXOO_SET);
    JXLONG selector = JXIA_INHIBIT_GET, value = JXQA_GET_INHIBITED, cc, rc;
    JXLSet(JXL_SERVER, stopper, set, 1, &selector, 1, &value, 0, nullptr, &cc, &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_TRUE(WokenWhileItsWaitStoodStill(w)) << "the inhibit did not wake the get";
    EXPECT_EQ(w.got.reason, JXRC_GET_INHIBITED);
    value = JXQA_GET_ALLOWED;
    JXLSet(JXL_SERVER, stopper, set, 1, &selector, 1, &value, 0, nullptr, &cc, &rc);
    EXPECT_EQ(Get(reader, in, JXGMO_NO_SYNCPOINT, 0).reason, JXRC_NO_MSG_AVAILABLE);
}

TEST_F(Net, ASecondCallOnABusyConnectionAnswers2219) {
    JXHCONN h = Connect();
    JXHOBJ in = Open(h, "Q.A", JXOO_INPUT_SHARED | JXOO_OUTPUT);
    HoldWaitClock();
    Waiter w;
    StartWaiter(w, h, in, "Q.A", JXGMO_NO_SYNCPOINT, 2000);
    JXLONG cc, rc;
    JXLCmit(JXL_SERVER, h, &cc, &rc);
    EXPECT_EQ(rc, JXRC_CALL_IN_PROGRESS);
    // The clock the get waits by stands still: it is still waiting, so the answer came at once
    // and not after the get.
    EXPECT_FALSE(w.finished) << "answered only after the get";
    EXPECT_EQ(engine_->WaitingGets("Q.A"), 1);
    MoveWaitClock(2000);
    w.thread.join();
    EXPECT_EQ(w.got.reason, JXRC_NO_MSG_AVAILABLE);
    EXPECT_EQ(Put(h, in, "now"), 0);
}

TEST_F(Net, QuiesceAndStopWakeWaiters) {
    JXHCONN a = Connect(), b = Connect();
    JXHOBJ ia = Open(a, "Q.A", JXOO_INPUT_SHARED);
    JXHOBJ ib = Open(b, "Q.B", JXOO_INPUT_SHARED);
    Waiter quiet, plain;
    StartWaiter(quiet, a, ia, "Q.A", JXGMO_NO_SYNCPOINT | JXGMO_FAIL_IF_QUIESCING, JXWI_UNLIMITED);
    StartWaiter(plain, b, ib, "Q.B", JXGMO_NO_SYNCPOINT, JXWI_UNLIMITED);
    engine_->Quiesce();
    quiet.thread.join();
    EXPECT_EQ(quiet.got.reason, JXRC_Q_MGR_QUIESCING);
    EXPECT_EQ(engine_->WaitingGets("Q.A"), 0);
    EXPECT_EQ(engine_->WaitingGets("Q.B"), 1);
    EXPECT_FALSE(plain.finished);
    JXHCONN late = JXHC_UNUSABLE_HCONN;
    JXLONG cc, rc;
    char name[48] = "QMN";
    JXLConn(JXL_SERVER, name, &late, &cc, &rc);
    EXPECT_EQ(rc, JXRC_Q_MGR_QUIESCING);
    engine_->Stop();
    plain.thread.join();
    EXPECT_EQ(plain.got.reason, JXRC_Q_MGR_STOPPING);
}

TEST_F(Net, DroppedConnectionsAreBrokenUntilDisconnected) {
    JXHCONN h = Connect();
    JXHOBJ in = Open(h, "Q.A", JXOO_INPUT_SHARED | JXOO_OUTPUT);
    Put(h, in, "taken");
    EXPECT_EQ(Get(h, in, JXGMO_SYNCPOINT, 0).text, "taken");
    Waiter w;
    StartWaiter(w, h, in, "Q.A", JXGMO_SYNCPOINT, JXWI_UNLIMITED);
    EXPECT_EQ(engine_->DropConnections(""), 1);
    w.thread.join();
    EXPECT_EQ(w.got.reason, JXRC_CONNECTION_BROKEN);
    EXPECT_EQ(Put(h, in, "after"), JXRC_CONNECTION_BROKEN);
    // Its unit of work was backed out.
    JXHCONN other = Connect();
    JXHOBJ o = Open(other, "Q.A", JXOO_INPUT_SHARED);
    Got g = Get(other, o, JXGMO_NO_SYNCPOINT, 1000);
    EXPECT_EQ(g.text, "taken");
    EXPECT_EQ(g.backout, 1);
    JXLONG cc, rc;
    JXLDisc(JXL_SERVER, &h, &cc, &rc);
    EXPECT_EQ(h, JXHC_UNUSABLE_HCONN);
    open_.erase(open_.begin());
}

TEST_F(Net, AClientThatVanishesWhileWaitingIsBackedOut) {
    JXHCONN h = Connect(), other = Connect();
    JXHOBJ in = Open(h, "Q.A", JXOO_INPUT_SHARED | JXOO_OUTPUT);
    Put(h, in, "held");
    EXPECT_EQ(Get(h, in, JXGMO_SYNCPOINT, 0).text, "held");
    JXHOBJ o = Open(other, "Q.A", JXOO_INPUT_SHARED);
    // Cut the first connection's socket under it, as a killed process would.
    JXLConnPtr c = JXLFindConnection(JXL_SERVER, h);
    ASSERT_TRUE(c);
    JXWShutdown(c->sock);
    Got g = Get(other, o, JXGMO_NO_SYNCPOINT, 2000);
    EXPECT_EQ(g.text, "held");
    EXPECT_EQ(g.backout, 1);
}

// Producers and consumers under syncpoint with random backouts, among many idle
// connections: every message is delivered exactly once and no waiter sleeps past a message.
TEST_F(Net, StressExactlyOnceUnderSyncpointWithRandomBackouts) {
    const int kIdle = 200 - 16, kProducers = 8, kConsumers = 8, kPerProducer = 2500;
    for (int i = 0; i < kIdle; ++i)
        Open(Connect(), "Q.STRESS", JXOO_INQUIRE);
    std::mutex lock;
    std::set<std::string> delivered;
    std::atomic<int> duplicates{0}, failures{0}, remaining{kProducers * kPerProducer};
    std::vector<std::thread> threads;
    std::vector<JXHCONN> prod, cons;
    for (int p = 0; p < kProducers; ++p)
        prod.push_back(Connect());
    for (int c = 0; c < kConsumers; ++c)
        cons.push_back(Connect());
    for (int p = 0; p < kProducers; ++p) {
        threads.emplace_back([&, p] {
            JXHOBJ out = Open(prod[size_t(p)], "Q.STRESS", JXOO_OUTPUT);
            for (int i = 0; i < kPerProducer; ++i) {
                std::string text = std::to_string(p) + ":" + std::to_string(i);
                if (Put(prod[size_t(p)], out, text, JXPMO_SYNCPOINT)) ++failures;
                if (i % 10 == 9) {
                    JXLONG cc, rc;
                    JXLCmit(JXL_SERVER, prod[size_t(p)], &cc, &rc);
                    if (rc) ++failures;
                }
            }
            JXLONG cc, rc;
            JXLCmit(JXL_SERVER, prod[size_t(p)], &cc, &rc);
        });
    }
    for (int c = 0; c < kConsumers; ++c) {
        threads.emplace_back([&, c] {
            std::mt19937 rng{unsigned(c)};
            JXHCONN h = cons[size_t(c)];
            JXHOBJ in = Open(h, "Q.STRESS", JXOO_INPUT_SHARED);
            std::vector<std::string> batch;
            while (remaining > 0) {
                Got g = Get(h, in, JXGMO_SYNCPOINT, 200);
                if (g.cc == JXCC_FAILED && g.reason != JXRC_NO_MSG_AVAILABLE) {
                    ++failures;
                    break;
                }
                if (g.cc != JXCC_FAILED) batch.push_back(g.text);
                bool idle = g.cc == JXCC_FAILED;
                if (batch.empty() || (!idle && batch.size() < 5)) continue;
                JXLONG cc, rc;
                if (!idle && rng() % 4 == 0) {
                    JXLBack(JXL_SERVER, h, &cc, &rc);
                } else {
                    JXLCmit(JXL_SERVER, h, &cc, &rc);
                    std::lock_guard<std::mutex> hold(lock);
                    for (const std::string& t : batch) {
                        if (!delivered.insert(t).second) ++duplicates;
                        --remaining;
                    }
                }
                batch.clear();
            }
            JXLONG cc, rc;
            JXLCmit(JXL_SERVER, h, &cc, &rc);
            std::lock_guard<std::mutex> hold(lock);
            for (const std::string& t : batch) {
                if (!delivered.insert(t).second) ++duplicates;
                --remaining;
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(duplicates, 0);
    EXPECT_EQ(delivered.size(), size_t(kProducers * kPerProducer));
    EXPECT_EQ(engine_->Depth("Q.STRESS"), 0);
}

// What a peer may cost before it has introduced itself: a frame header announcing 128 MiB is
// refused at once, a connection that sends nothing is closed after the first-frame time, and
// connections beyond the limit are turned away.
TEST_F(Net, PeersThatHaveNotIntroducedThemselvesAreBounded) {
    JXWSock big = JxtConnectFrom(Port());
    uint8_t header[16] = {'J', 'X', 'W', '1'};
    JXWPutU32(header + 4, JXW_MAX_FRAME);
    JXWPutU16(header + 12, JXWOP_HELLO);
    ASSERT_EQ(JXWSendAll(big, header, sizeof header), 0);
    EXPECT_EQ(JxtAnswerOf(big).reason, JXRC_PROTOCOL_ERROR);
    EXPECT_TRUE(JxtClosedBy(big));
    JXWClose(big);

    server_->SetFirstFrameTimeout(200);
    JXWSock idle = JxtConnectFrom(Port());
    EXPECT_EQ(JxtAnswerOf(idle).reason, JXRC_PROTOCOL_ERROR);
    EXPECT_TRUE(JxtClosedBy(idle));
    JXWClose(idle);
    server_->SetFirstFrameTimeout(30000);

    server_->SetMaxConnections(3);
    std::vector<JXHCONN> held = {Connect(), Connect(), Connect()};
    JXWSock extra = JxtConnectFrom(Port());
    EXPECT_EQ(JxtAnswerOf(extra).reason, JXRC_RESOURCE_PROBLEM);
    EXPECT_TRUE(JxtClosedBy(extra));
    JXWClose(extra);
    JXLONG cc, rc;
    JXLDisc(JXL_SERVER, &held[0], &cc, &rc);
    open_.erase(open_.begin());
    // Room again once the server has seen that connection end.
    auto until = Clock::now() + std::chrono::seconds(10);
    do {
        JXHCONN h = JXHC_UNUSABLE_HCONN;
        char name[48] = "QMN";
        JXLConn(JXL_SERVER, name, &h, &cc, &rc);
        if (rc == 0) open_.push_back(h);
    } while (rc != 0 && Clock::now() < until);
    EXPECT_EQ(rc, 0);
}

// A frame longer than 64 KiB is read only from a peer that has been admitted: one that
// connected (credentials checked when they are asked for) or showed the admin token. From any
// other it is refused as soon as its header is in, before anything is held for it.
TEST_F(Net, FramesOver64KiBAreReadOnlyFromAdmittedPeers) {
    const std::vector<uint8_t> token(32, 7);
    std::string error;
    ASSERT_EQ(engine_->AddUser("app", "s3cret", {}, &error), 0) << error;
    auto connectAs = [](JXWSock s, const std::string& user, const std::string& password) {
        if (JxtHello(s) != 0) return -1;
        JXWBuilder b(JXWOP_CONN, 2);
        b.AddString(JXWT_USER_ID, user);
        b.AddString(JXWT_PASSWORD, password);
        JxtAnswer a = JxtSend(s, b) ? JxtAnswerOf(s) : JxtAnswer{};
        return a.op == (JXWOP_CONN | JXW_REPLY) ? a.reason : -1;
    };
    struct {
        const char* peer;
        bool auth;
        std::function<int(JXWSock)> introduce; // the reason it is answered
        int introduced;
        bool read;
    } rows[] = {
        {"introduced, never connected", false, [](JXWSock s) { return JxtHello(s); }, 0, false},
        {"its connect refused", true, [&](JXWSock s) { return connectAs(s, "app", "wrong"); },
         JXRC_NOT_AUTHORIZED, false},
        {"connected without credentials asked for", false, JxtConnect, 0, true},
        {"connected with its credentials", true,
         [&](JXWSock s) { return connectAs(s, "app", "s3cret"); }, 0, true},
        {"the admin token", false, [&](JXWSock s) { return JxtHello(s, &token); }, 0, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.peer);
        engine_->SetAuth(row.auth, JXRC_NOT_AUTHORIZED);
        JXWSock s = JxtConnectFrom(Port());
        ASSERT_EQ(row.introduce(s), row.introduced);
        const uint32_t length = 1u << 20;
        std::vector<uint8_t> head = JxtBigFrameHead(length);
        ASSERT_EQ(JXWSendAll(s, head.data(), head.size()), 0);
        if (row.read) {
            ASSERT_TRUE(JxtSendBody(s, length - head.size()));
            EXPECT_EQ(JxtAnswerOf(s).op, JXWOP_STAT | JXW_REPLY) << "the frame was not read";
        } else {
            JxtAnswer a = JxtAnswerOf(s);
            EXPECT_EQ(a.op, JXWOP_ERROR | JXW_REPLY);
            EXPECT_EQ(a.reason, JXRC_PROTOCOL_ERROR);
            EXPECT_TRUE(JxtClosedBy(s));
        }
        JXWClose(s);
    }
    engine_->SetAuth(false, JXRC_NOT_AUTHORIZED);
}

// The frames longer than 64 KiB being read on all connections together hold no more than the
// room the queue manager has for them: a frame that does not fit beside the others waits for
// them, and one that could never fit is refused with the reason.
TEST_F(Net, FramesBeingReadShareABoundedRoom) {
    server_->SetFrameRoom(3u << 20);
    JXWSock a = JxtConnectFrom(Port()), b = JxtConnectFrom(Port()), c = JxtConnectFrom(Port());
    for (JXWSock s : {a, b, c})
        ASSERT_EQ(JxtConnect(s), 0);
    auto dumpShows = [this](const std::string& text) {
        auto until = Clock::now() + std::chrono::seconds(30);
        while (server_->Dump().find(text) == std::string::npos) {
            if (Clock::now() > until) return false;
            std::this_thread::yield();
        }
        return true;
    };
    // a's frame of 2 MiB holds its room from its header on, while its body comes.
    const uint32_t two = 2u << 20;
    std::vector<uint8_t> head = JxtBigFrameHead(two);
    ASSERT_EQ(JXWSendAll(a, head.data(), head.size()), 0);
    ASSERT_TRUE(JxtSendBody(a, 1u << 20));
    EXPECT_TRUE(dumpShows("frame room held 2097152 of 3145728 waiting 0")) << server_->Dump();
    // b's does not fit beside it: b waits.
    ASSERT_EQ(JXWSendAll(b, head.data(), head.size()), 0);
    EXPECT_TRUE(dumpShows("frame room held 2097152 of 3145728 waiting 1")) << server_->Dump();
    // c's frame of 4 MiB could never fit: refused at once, and its connection closed.
    std::vector<uint8_t> four = JxtBigFrameHead(4u << 20);
    ASSERT_EQ(JXWSendAll(c, four.data(), four.size()), 0);
    JxtAnswer refused = JxtAnswerOf(c);
    EXPECT_EQ(refused.reason, JXRC_STORAGE_NOT_AVAILABLE);
    EXPECT_NE(refused.text.find("a frame of 4194304 bytes is more than the 3145728 bytes"),
              std::string::npos)
        << refused.text;
    EXPECT_TRUE(JxtClosedBy(c));
    // a's frame is read whole and answered; its room then goes to b's, which is read too.
    ASSERT_TRUE(JxtSendBody(a, two - head.size() - (1u << 20)));
    EXPECT_EQ(JxtAnswerOf(a).op, JXWOP_STAT | JXW_REPLY);
    ASSERT_TRUE(JxtSendBody(b, two - head.size()));
    EXPECT_EQ(JxtAnswerOf(b).op, JXWOP_STAT | JXW_REPLY);
    EXPECT_TRUE(dumpShows("frame room held 0 of 3145728 waiting 0 refused 1")) << server_->Dump();
    for (JXWSock s : {a, b, c})
        JXWClose(s);
}

// A peer that has introduced itself and not connected is closed once the time to be admitted
// has passed since its first byte, whether it then stays silent or introduces itself again and
// again (a HELLO moves nothing); a connected client as silent for as long is not.
TEST_F(Net, APeerThatHasNotConnectedIsClosedAtItsDeadlineWhateverItSends) {
    const int admitMs = 300;
    server_->SetAdmitTimeout(admitMs);
    struct {
        const char* peer;
        bool again; // introduces itself again each time it is answered
    } rows[] = {{"silent after its introduction", false}, {"introducing itself again", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.peer);
        JXWSock quiet = JxtConnectFrom(Port()), client = JxtConnectFrom(Port());
        ASSERT_EQ(JxtConnect(client), 0);
        auto firstByte = Clock::now();
        ASSERT_EQ(JxtHello(quiet), 0);
        // Until something other than the answer to an introduction comes; the bound only ends a
        // peer that is never closed: a hundred times the deadline.
        const auto bound = std::chrono::milliseconds(100 * admitMs);
        JxtAnswer closing;
        int hellos = 1;
        do {
            if (row.again) JxtSendHello(quiet); // may find the connection closed
            closing = JxtAnswerOf(quiet, int(bound.count()));
        } while (closing.op == (JXWOP_HELLO | JXW_REPLY) && ++hellos &&
                 Clock::now() - firstByte < bound);
        auto closedAfter =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - firstByte);
        EXPECT_NE(closing.op, JXWOP_HELLO | JXW_REPLY) << hellos << " introductions answered";
        // The reason comes first, unless an introduction on its way then made the closed
        // connection's end a reset, which takes what had not been read with it.
        if (closing.op != -1 || !row.again) {
            EXPECT_EQ(closing.reason, JXRC_PROTOCOL_ERROR);
            EXPECT_NE(closing.text.find("not admitted within 300 ms of its first byte"),
                      std::string::npos)
                << closing.text;
            EXPECT_TRUE(JxtClosedBy(quiet));
        }
        EXPECT_GE(closedAfter.count(), admitMs);
        JXWBuilder stat(JXWOP_STAT, 5);
        ASSERT_TRUE(JxtSend(client, stat));
        JxtAnswer served = JxtAnswerOf(client);
        EXPECT_EQ(served.op, JXWOP_STAT | JXW_REPLY);
        EXPECT_EQ(served.reason, 0);
        JXWClose(quiet);
        JXWClose(client);
    }
}

// Peers not admitted yet have a share of their own, of one address and of all: a newcomer beyond
// it, or one that finds its address full while such peers wait, closes the oldest of them; a
// peer that has connected is never closed for a newcomer, and those not closed are served.
TEST_F(Net, ANewcomerClosesTheOldestPeerNotAdmittedBeyondTheirShare) {
    struct Step {
        const char* from;
        bool connect; // as a client; otherwise it only introduces itself
    };
    struct {
        const char* share;
        int ofAddress, ofAll, perAddress;
        std::vector<Step> steps;
        std::set<size_t> closed; // the steps whose peers are closed
    } rows[] = {
        {"of its address",
         2,
         100,
         100,
         {{"127.0.0.2", false}, {"127.0.0.2", false}, {"127.0.0.3", false}, {"127.0.0.2", false}},
         {0}},
        {"of all",
         100,
         3,
         100,
         {{"127.0.0.2", false},
          {"127.0.0.3", false},
          {"127.0.0.4", false},
          {"127.0.0.5", false},
          {"127.0.0.3", false}},
         {0, 1}},
        {"its address full",
         100,
         100,
         3,
         {{"127.0.0.2", true}, {"127.0.0.2", false}, {"127.0.0.2", true}, {"127.0.0.2", false}},
         {1}},
        {"never one that connected",
         1,
         100,
         100,
         {{"127.0.0.2", true}, {"127.0.0.2", false}, {"127.0.0.2", true}, {"127.0.0.2", false}},
         {1}},
    };
    auto displaced = [this] {
        std::string dump = server_->Dump();
        size_t at = dump.find(" displaced ");
        return at == std::string::npos ? -1 : std::atoi(dump.c_str() + at + 11);
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.share);
        const int before = displaced();
        server_->SetMaxUnadmittedPerAddress(row.ofAddress);
        server_->SetMaxUnadmitted(row.ofAll);
        server_->SetMaxPerAddress(row.perAddress);
        std::vector<JXWSock> peers;
        for (const Step& step : row.steps) {
            peers.push_back(JxtConnectFrom(Port(), step.from));
            ASSERT_EQ(step.connect ? JxtConnect(peers.back()) : JxtHello(peers.back()), 0)
                << "step " << peers.size() - 1;
        }
        for (size_t i = 0; i < peers.size(); ++i) {
            if (row.closed.count(i)) {
                EXPECT_TRUE(JxtClosedBy(peers[i])) << "step " << i;
                continue;
            }
            JXWBuilder stat(JXWOP_STAT, 5);
            ASSERT_TRUE(JxtSend(peers[i], stat));
            EXPECT_EQ(JxtAnswerOf(peers[i]).op, JXWOP_STAT | JXW_REPLY) << "step " << i;
        }
        EXPECT_EQ(displaced() - before, int(row.closed.size())) << server_->Dump();
        for (JXWSock s : peers)
            JXWClose(s);
        // The next row's limits apply to a server that has seen these go.
        auto until = Clock::now() + std::chrono::seconds(30);
        while (server_->Dump().find("connections 0 ") == std::string::npos && Clock::now() < until)
            std::this_thread::yield();
    }
}

// One peer address holds no more than its share of the connections, so that others are still
// served; and when every connection is taken (by clients: a peer not admitted would make way),
// the administration tool of this host still gets one of its slots (a slot is no one else's).
TEST_F(Net, NoPeerAddressTakesEveryConnectionAndTheToolKeepsItsSlot) {
    const std::vector<uint8_t> token(32, 7);
    server_->SetMaxConnections(4);
    server_->SetMaxPerAddress(2);
    server_->SetAdminSlots(1);
    std::vector<JXWSock> flood;
    for (int i = 0; i < 2; ++i) {
        flood.push_back(JxtConnectFrom(Port(), "127.0.0.2"));
        ASSERT_EQ(JxtConnect(flood.back()), 0);
    }
    JXWSock third = JxtConnectFrom(Port(), "127.0.0.2");
    JxtAnswer a = JxtAnswerOf(third);
    EXPECT_EQ(a.reason, JXRC_RESOURCE_PROBLEM) << "a third from one address";
    EXPECT_TRUE(JxtClosedBy(third));
    JXWClose(third);
    // Another address is served meanwhile.
    JXHCONN h = Connect();
    JXHOBJ q = Open(h, "Q.A", JXOO_OUTPUT);
    EXPECT_EQ(Put(h, q, "served"), 0);
    flood.push_back(JxtConnectFrom(Port(), "127.0.0.3"));
    ASSERT_EQ(JxtConnect(flood.back()), 0);
    // Every connection is taken: the tool gets its slot and is served in it.
    JXWSock tool = JxtConnectFrom(Port());
    ASSERT_EQ(JxtHello(tool, &token), 0);
    JXWBuilder ping(JXWOP_ADMIN, 3);
    ping.AddString(JXWT_ADMIN_CMD, "ping");
    ASSERT_TRUE(JxtSend(tool, ping));
    EXPECT_EQ(JxtAnswerOf(tool).text, "QMN");
    EXPECT_NE(server_->Dump().find("connections 5 anonymous 0 in administration slots 1"),
              std::string::npos)
        << server_->Dump();
    // A client now is turned away, and so is a second tool: the one slot is taken.
    JXHCONN late = JXHC_UNUSABLE_HCONN;
    JXLONG cc, rc;
    char name[48] = "QMN";
    JXLConn(JXL_SERVER, name, &late, &cc, &rc);
    EXPECT_NE(rc, 0);
    JXWSock second = JxtConnectFrom(Port());
    EXPECT_EQ(JxtAnswerOf(second).reason, JXRC_RESOURCE_PROBLEM);
    JXWClose(second);
    JXWClose(tool);
    for (JXWSock s : flood)
        JXWClose(s);
}

} // namespace
