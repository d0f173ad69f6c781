// What anonymous peers can take of a real jxqmd: its memory, with frames of 128 MiB after an
// introduction and nothing more; its connections, with a thousand introductions that then say
// nothing; and the administration tool's way in when every connection is taken.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "jxlapi.h"
#include "jxlcheck.h"
#include "jxtpeer.h"
#include "jxtproc.h"

namespace {

using Clock = std::chrono::steady_clock;

// A line of /proc/PID/status in kB ("VmRSS:", "VmHWM:"), or -1.
long StatusKb(pid_t pid, const char* field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
    return -1;
}

class Peers : public ::testing::Test {
  protected:
    void SetUp() override { setenv("JX_DATA_DIR", dir_.path.c_str(), 1); }

    // A client of the queue manager QMP through the client core: connect, put and get one
    // message, disconnect; the reason of the first call that failed, or 0.
    static JXLONG ServeOneClient() {
        JXHCONN h = JXHC_UNUSABLE_HCONN;
        JXLONG cc, rc;
        char name[48] = "QMP";
        JXLConn(JXL_SERVER, name, &h, &cc, &rc);
        if (rc) return rc;
        JXOD od = JXOD_DEFAULT;
        JXWPad(od.ObjectName, 48, "TARVO");
        JXHOBJ o = JXHO_UNUSABLE_HOBJ;
        JXLOpen(JXL_SERVER, h, &od, JXOO_OUTPUT | JXOO_INPUT_SHARED, &o, &cc, &rc);
        JXMD md = JXMD_DEFAULT;
        JXPMO pmo = JXPMO_DEFAULT;
        if (!rc) JXLPut(JXL_SERVER, h, o, &md, &pmo, 6, "served", &cc, &rc);
        char buffer[16];
        JXLONG length = 0;
        JXMD got = JXMD_DEFAULT;
        JXGMO gmo = JXGMO_DEFAULT;
        if (!rc) JXLGet(JXL_SERVER, h, o, &got, &gmo, sizeof buffer, buffer, &length, &cc, &rc);
        JXLONG failed = rc;
        JXLDisc(JXL_SERVER, &h, &cc, &rc);
        return failed;
    }

    JxtDir dir_;
    JxtQmgr qm_;
};

// Eight peers at once, each introduced and never connected, send a frame of 128 MiB: each is
// refused at its header, and the queue manager's memory (its peak included) grows by less
// than 64 MiB. Eight connected clients that do the same are each served, and together hold no
// more than the room for frames being read.
TEST_F(Peers, FramesOf128MiBFromPeersThatNeverConnectedCostNoMemory) {
    ASSERT_TRUE(qm_.Start("QMP", dir_.path, {"--fsync", "never", "--frame-memory", "128"}))
        << qm_.Error();
    long before = StatusKb(qm_.Pid(), "VmRSS:");
    ASSERT_GT(before, 0);
    std::vector<std::thread> peers;
    std::vector<JxtAnswer> answers(8);
    for (size_t i = 0; i < answers.size(); ++i) {
        peers.emplace_back([this, i, &answers] {
            JXWSock s = JxtConnectFrom(qm_.Port());
            if (JxtHello(s) != 0) return;
            // The whole frame at once, as far as the queue manager takes it.
            std::vector<uint8_t> head = JxtBigFrameHead(JXW_MAX_FRAME);
            if (JXWSendAll(s, head.data(), head.size()) == JXWS_OK)
                JxtSendBody(s, JXW_MAX_FRAME - head.size());
            answers[i] = JxtAnswerOf(s, 60000);
            JXWClose(s);
        });
    }
    for (std::thread& t : peers)
        t.join();
    // Closed at the header (its error frame may be lost with the bytes the peer still sent).
    for (const JxtAnswer& a : answers)
        EXPECT_NE(a.op, JXWOP_STAT | JXW_REPLY) << "the frame was read";
    long rss = StatusKb(qm_.Pid(), "VmRSS:"), peak = StatusKb(qm_.Pid(), "VmHWM:");
    std::printf("resident %ld kB before, %ld kB after, peak %ld kB\n", before, rss, peak);
    EXPECT_LT(rss - before, 64 * 1024) << "kB more";
    EXPECT_LT(peak - before, 64 * 1024) << "kB more at the peak";
    EXPECT_EQ(ServeOneClient(), 0);

    peers.clear();
    std::vector<int> served(8, -1);
    for (size_t i = 0; i < served.size(); ++i) {
        peers.emplace_back([this, i, &served] {
            JXWSock s = JxtConnectFrom(qm_.Port());
            std::vector<uint8_t> head = JxtBigFrameHead(JXW_MAX_FRAME);
            if (JxtConnect(s) == 0 && JXWSendAll(s, head.data(), head.size()) == JXWS_OK &&
                JxtSendBody(s, JXW_MAX_FRAME - head.size()))
                served[i] = JxtAnswerOf(s, 120000).op;
            JXWClose(s);
        });
    }
    for (std::thread& t : peers)
        t.join();
    for (int op : served)
        EXPECT_EQ(op, JXWOP_STAT | JXW_REPLY);
    peak = StatusKb(qm_.Pid(), "VmHWM:");
    std::printf("peak %ld kB after eight connected clients' frames\n", peak);
    EXPECT_LT(peak - before, (128 + 64) * 1024) << "kB more at the peak";
}

// A thousand connections from one address introduce themselves and then say nothing: the
// address holds its share of the peers not admitted yet (64 by default), each newcomer beyond
// it closing the oldest, and a client from elsewhere is served within a second while they stay.
TEST_F(Peers, AThousandSilentPeersLockNoClientOut) {
    ASSERT_TRUE(qm_.Start("QMP", dir_.path, {"--fsync", "never"})) << qm_.Error();
    std::vector<JXWSock> flood;
    int held = 0, refused = 0;
    for (int i = 0; i < 1000; ++i) {
        JXWSock s = JxtConnectFrom(qm_.Port(), "127.0.0.2");
        ASSERT_NE(s, JXW_NO_SOCK) << i;
        JXWBuilder hello(JXWOP_HELLO, 1);
        hello.AddI32(JXWT_VERSION, int32_t(JXW_VERSION));
        JxtSend(s, hello);
        JxtAnswer a = JxtAnswerOf(s);
        if (a.op == (JXWOP_HELLO | JXW_REPLY) && a.reason == 0) ++held;
        if (a.reason == JXRC_RESOURCE_PROBLEM) ++refused;
        flood.push_back(s);
    }
    EXPECT_EQ(held, 1000);
    EXPECT_EQ(refused, 0);
    // Those closed for a newcomer were closed before it was answered: the last of them is seen
    // closed at once.
    auto stillOpen = [&flood] {
        int n = 0;
        for (JXWSock s : flood)
            n += JXWPeerGone(s) ? 0 : 1;
        return n;
    };
    auto until = Clock::now() + std::chrono::seconds(10);
    while (stillOpen() != 64 && Clock::now() < until)
        std::this_thread::yield();
    EXPECT_EQ(stillOpen(), 64);
    held = stillOpen();
    auto start = Clock::now();
    EXPECT_EQ(ServeOneClient(), 0);
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    std::printf("a client served in %lld ms beside %d silent peers\n",
                static_cast<long long>(took.count()), held);
    EXPECT_LT(took.count(), 1000);
    for (JXWSock s : flood)
        JXWClose(s);
}

// A flood of peers that never connect: threads open count connections one after another from
// the addresses given, in turn, and either say nothing or introduce each and go on introducing
// every one still open again until the flood is stopped (a connection the queue manager closes
// or refuses is then given up).
class PeerFlood {
  public:
    PeerFlood(int port, std::vector<const char*> from, bool introduce, int count, int threads = 8)
        : port_(port), from_(std::move(from)), introduce_(introduce) {
        for (int t = 0; t < threads; ++t)
            threads_.emplace_back([this, t, threads, count] { Run(t, threads, count); });
    }
    ~PeerFlood() { Stop(); }
    int Opened() const { return opened_; }
    int Open() const { return open_; }
    void Stop() {
        {
            std::lock_guard<std::mutex> hold(lock_);
            stop_ = true;
        }
        stopped_.notify_all();
        for (std::thread& t : threads_)
            if (t.joinable()) t.join();
    }

  private:
    void Run(int t, int threads, int count) {
        std::vector<JXWSock> mine;
        size_t next = 0;
        auto giveUp = [&](size_t i) {
            JXWClose(mine[i]);
            mine.erase(mine.begin() + long(i));
            --open_;
        };
        for (int i = t; !stop_; i += threads) {
            if (i < count) {
                JXWSock s = JxtConnectFrom(port_, from_[size_t(i) % from_.size()]);
                ++opened_;
                if (s == JXW_NO_SOCK) continue;
                mine.push_back(s);
                ++open_;
                if (introduce_ && JxtHello(s) != 0) giveUp(mine.size() - 1);
            } else if (mine.empty() || !introduce_) {
                break;
            }
            // One more introduction on an earlier one, in turn; all of them once the count is open.
            for (size_t n = !introduce_ ? 0
                            : i < count ? 1
                                        : mine.size();
                 n > 0 && !mine.empty(); --n) {
                next %= mine.size();
                if (JxtHello(mine[next]) != 0)
                    giveUp(next);
                else
                    ++next;
            }
        }
        if (!introduce_) { // silent ones are held until the end
            std::unique_lock<std::mutex> hold(lock_);
            stopped_.wait(hold, [this] { return stop_.load(); });
        }
        for (JXWSock s : mine)
            JXWClose(s);
        open_ -= int(mine.size());
    }

    int port_;
    std::vector<const char*> from_;
    bool introduce_;
    std::vector<std::thread> threads_;
    std::mutex lock_;
    std::condition_variable stopped_; // notified once stop_ is set
    std::atomic<bool> stop_{false};
    std::atomic<int> opened_{0}, open_{0};
};

// A thousand peers that introduce themselves again and again from the clients' own address, or
// from four others, or that say nothing, lock no client out: while they go on, a client of this
// host is served in every round. (Each address has a share of the peers not admitted yet, and so
// have all; every newcomer beyond a share closes the oldest, so the client's connect is long done
// before it would be its turn.)
TEST_F(Peers, AClientIsServedDuringAThousandPeersRepeatingTheirIntroduction) {
    // The flood stays for the whole test: its peers would be closed a while after their first
    // byte (the net tests show that deadline).
    ASSERT_TRUE(qm_.Start("QMP", dir_.path, {"--fsync", "never", "--admit-within", "600"}))
        << qm_.Error();
    struct {
        const char* flood;
        std::vector<const char*> from;
        bool introduce;
    } rows[] = {
        {"from the client's own address", {"127.0.0.1"}, true},
        {"over four other addresses", {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"}, true},
        {"silent, from the client's own address", {"127.0.0.1"}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.flood);
        PeerFlood flood(qm_.Port(), row.from, row.introduce, 1000);
        auto until = Clock::now() + std::chrono::seconds(120);
        while (flood.Opened() < 1000 && Clock::now() < until)
            std::this_thread::yield();
        ASSERT_EQ(flood.Opened(), 1000);
        for (int round = 0; round < 20; ++round) {
            auto start = Clock::now();
            EXPECT_EQ(ServeOneClient(), 0) << "round " << round;
            auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
            if (round == 0)
                std::printf("a client served in %lld ms beside %d connections of the flood\n",
                            static_cast<long long>(took.count()), flood.Open());
        }
        EXPECT_GT(flood.Open(), 0) << "the flood had ended before the client's rounds";
        flood.Stop();
    }
}

// When every connection is taken by clients, jxqmctl of this host still gets in to one of its
// slots (and can see who holds them), where a client is turned away; once one of them has gone
// a peer that never connects is let in, and closed the time the switch gives after its first
// byte; once all have gone the client is served.
TEST_F(Peers, TheToolKeepsItsSlotWhenEveryConnectionIsTaken) {
    ASSERT_TRUE(qm_.Start("QMP", dir_.path,
                          {"--fsync", "never", "--max-connections", "20", "--max-per-address", "20",
                           "--admit-within", "2"}))
        << qm_.Error();
    std::vector<JXWSock> flood;
    for (int i = 0; i < 20; ++i) {
        flood.push_back(JxtConnectFrom(qm_.Port(), "127.0.0.2"));
        ASSERT_EQ(JxtConnect(flood.back()), 0) << i;
    }
    EXPECT_NE(ServeOneClient(), 0) << "a client got a connection beyond the limit";
    // The refused client's session may still be ending on the server when the client has its
    // answer: the counts are read until it has gone.
    const std::string counts = "connections 21 anonymous 0 in administration slots 1";
    JxtRun dump;
    auto seen = Clock::now() + std::chrono::seconds(30);
    do {
        dump = JxtRunProgram({JXT_JXQMCTL, "--datadir", dir_.path, "dump", "QMP"});
    } while (dump.status == 0 && dump.out.find(counts) == std::string::npos && Clock::now() < seen);
    EXPECT_EQ(dump.status, 0) << dump.err;
    EXPECT_NE(dump.out.find(counts), std::string::npos) << dump.out;
    // A place freed goes to a peer that only introduces itself, until its time is up.
    JXWClose(flood.back());
    flood.pop_back();
    JXWSock quiet = JXW_NO_SOCK;
    auto until = Clock::now() + std::chrono::seconds(30);
    do {
        if (quiet != JXW_NO_SOCK) JXWClose(quiet);
        quiet = JxtConnectFrom(qm_.Port(), "127.0.0.3");
    } while (JxtHello(quiet) != 0 && Clock::now() < until);
    JxtAnswer closing = JxtAnswerOf(quiet, 120000);
    EXPECT_EQ(closing.reason, JXRC_PROTOCOL_ERROR);
    EXPECT_NE(closing.text.find("not admitted within 2 s of its first byte"), std::string::npos)
        << closing.text;
    EXPECT_TRUE(JxtClosedBy(quiet));
    JXWClose(quiet);
    for (JXWSock s : flood)
        JXWClose(s);
    // Room again once the server has seen them end.
    JXLONG rc = -1;
    until = Clock::now() + std::chrono::seconds(30);
    while ((rc = ServeOneClient()) != 0 && Clock::now() < until)
        std::this_thread::yield();
    EXPECT_EQ(rc, 0);
}

} // namespace
