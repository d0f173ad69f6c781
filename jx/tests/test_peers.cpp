// What anonymous peers can take of a real jxqmd: its memory, with frames of 128 MiB after an
// introduction and nothing more; its connections, with a thousand introductions that then say
// nothing; and the administration tool's way in when every connection is taken.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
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
// address holds its share of the connections (250 by default), the rest are turned away at
// once, and a client from elsewhere is served within a second while they stay.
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
    EXPECT_EQ(held, 250);
    EXPECT_EQ(refused, 750);
    auto start = Clock::now();
    EXPECT_EQ(ServeOneClient(), 0);
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    std::printf("a client served in %lld ms beside %d silent peers\n",
                static_cast<long long>(took.count()), held);
    EXPECT_LT(took.count(), 1000);
    for (JXWSock s : flood)
        JXWClose(s);
}

// When every connection is taken, jxqmctl of this host still gets in to one of its slots (and
// can see who holds them), where a client is turned away; peers that never connect are closed
// after the idle time the switch gives, and the client is then served.
TEST_F(Peers, TheToolKeepsItsSlotWhenEveryConnectionIsTaken) {
    ASSERT_TRUE(qm_.Start("QMP", dir_.path,
                          {"--fsync", "never", "--max-connections", "20", "--max-per-address", "20",
                           "--idle-close", "10"}))
        << qm_.Error();
    std::vector<JXWSock> flood;
    for (int i = 0; i < 20; ++i) {
        flood.push_back(JxtConnectFrom(qm_.Port(), "127.0.0.2"));
        ASSERT_EQ(JxtHello(flood.back()), 0) << i;
    }
    EXPECT_NE(ServeOneClient(), 0) << "a client got a connection beyond the limit";
    // The refused client's session may still be ending on the server when the client has its
    // answer: the counts are read until it has gone.
    const std::string counts = "connections 21 anonymous 20 in administration slots 1";
    JxtRun dump;
    auto seen = Clock::now() + std::chrono::seconds(30);
    do {
        dump = JxtRunProgram({JXT_JXQMCTL, "--datadir", dir_.path, "dump", "QMP"});
    } while (dump.status == 0 && dump.out.find(counts) == std::string::npos && Clock::now() < seen);
    EXPECT_EQ(dump.status, 0) << dump.err;
    EXPECT_NE(dump.out.find(counts), std::string::npos) << dump.out;
    // Silent since their introduction, they are closed once the idle time has passed.
    for (JXWSock s : flood) {
        JxtAnswer closing = JxtAnswerOf(s, 120000);
        EXPECT_EQ(closing.reason, JXRC_PROTOCOL_ERROR);
        EXPECT_TRUE(JxtClosedBy(s));
        JXWClose(s);
    }
    // Room again once the server has seen them end.
    JXLONG rc = -1;
    auto until = Clock::now() + std::chrono::seconds(30);
    while ((rc = ServeOneClient()) != 0 && Clock::now() < until)
        std::this_thread::yield();
    EXPECT_EQ(rc, 0);
}

} // namespace
