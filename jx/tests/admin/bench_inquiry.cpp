// The inquiry benchmark of the queue manager alone: all of 10,000 queues asked for through the
// command queue over TCP by the native client library (jxm_inquiry_bench asks the same through
// jxm.dll under Wine, as TARVO does, and takes its in-process time from here), against what
// building those replies takes in the process; the target is three times the latter plus half
// a second. Each is timed five times and the best time counts (the machine may be busy with
// other work).
// JX_BENCH_QUEUES changes the queue count. It prints its timings; it fails only when the
// replies do not all come back.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>

#include <unistd.h>

#include "benchratio.h"
#include "jxlapi.h"
#include "jxsxstate.h"
#include "jxtqm.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 5;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

TEST(JxBench, InquiryOverManyQueues) {
    long queues = 10000;
    if (const char* env = std::getenv("JX_BENCH_QUEUES")) queues = std::atol(env);
    char tmpl[] = "/tmp/jxbenchXXXXXX";
    std::string dir = mkdtemp(tmpl);
    setenv("JX_DATA_DIR", dir.c_str(), 1);
    JxtQm qm("QMB");
    for (long i = 0; i < queues; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "BENCH.Q.%05ld", i);
        ASSERT_EQ(qm.engine->DefineQueue(name, JXQT_LOCAL, {}).reason, 0);
    }
    ASSERT_EQ(
        qm.engine->DefineQueue("BENCH.REPLY", JXQT_LOCAL, {{JXIA_MAX_Q_DEPTH, true, 999999999, ""}})
            .reason,
        0);
    std::ofstream(dir + "/jxqm.dir")
        << "QMB\t127.0.0.1\t" << qm.port << "\t" << getpid() << "\t11\t710\tDX\n";
    std::vector<uint8_t> request =
        JxtPcf(JXCMD_INQUIRE_Q, [](JXWPcfWriter& w) { w.AddString(JXCA_Q_NAME, "*"); });

    // In the process: the command server builds every reply.
    std::shared_ptr<JXAdmServer> server;
    qm.engine->WithState([&](JXSEngineState& s) { server = s.x->admServer; });
    ASSERT_TRUE(server);
    JXAdmOrigin origin;
    JXAdmReplies replies;
    double inProcess = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        replies = JXAdmReplies();
        Clock::time_point start = Clock::now();
        server->Handle(request.data(), request.size(), origin, &replies);
        inProcess = std::min(inProcess, Seconds(start));
    }
    ASSERT_GE(replies.messages.size(), size_t(queues));

    // Through the command queue over TCP: put the request, get every reply.
    JXHCONN h = JXHC_UNUSABLE_HCONN;
    JXLONG cc, rc;
    char qmName[48] = "QMB";
    JXLConn(JXL_SERVER, qmName, &h, &cc, &rc);
    ASSERT_EQ(rc, 0);
    JXOD od = JXOD_DEFAULT;
    JXWPad(od.ObjectName, 48, "BENCH.REPLY");
    JXHOBJ reply = JXHO_UNUSABLE_HOBJ;
    JXLOpen(JXL_SERVER, h, &od, JXOO_INPUT_EXCLUSIVE, &reply, &cc, &rc);
    ASSERT_EQ(rc, 0);
    std::vector<uint8_t> buffer(1 << 20);
    double answered = 1e9;
    size_t got = 0;
    for (int round = 0; round < kRounds; ++round) {
        Clock::time_point start = Clock::now();
        JXMD md = JXMD_DEFAULT_V2;
        md.MsgType = JXMT_REQUEST;
        std::memcpy(md.Format, JXFMT_ADMIN, 8);
        JXWPad(md.ReplyToQ, 48, "BENCH.REPLY");
        JXOD cmd = JXOD_DEFAULT;
        JXWPad(cmd.ObjectName, 48, JXSN_ADMIN_COMMAND_QUEUE);
        JXPMO pmo = JXPMO_DEFAULT;
        pmo.Options = JXPMO_NO_SYNCPOINT;
        JXLPut1(JXL_SERVER, h, &cmd, &md, &pmo, JXLONG(request.size()), request.data(), &cc, &rc);
        ASSERT_EQ(rc, 0);
        got = 0;
        for (bool last = false; !last;) {
            // As TARVO reads them: by the correlation id, which is the request's message id.
            JXMD rmd = JXMD_DEFAULT_V2;
            std::memcpy(rmd.CorrelId, md.MsgId, 24);
            JXGMO gmo = JXGMO_DEFAULT;
            gmo.Options = JXGMO_WAIT | JXGMO_NO_SYNCPOINT;
            gmo.WaitInterval = 30000;
            JXLONG length = 0;
            JXLGet(JXL_SERVER, h, reply, &rmd, &gmo, JXLONG(buffer.size()), buffer.data(), &length,
                   &cc, &rc);
            ASSERT_EQ(rc, 0) << "after " << got << " replies";
            JXCFH header;
            std::memcpy(&header, buffer.data(), sizeof header);
            last = header.Control == JXCFC_LAST;
            ++got;
        }
        answered = std::min(answered, Seconds(start));
    }
    JXLClose(JXL_SERVER, h, &reply, JXCO_NONE, &cc, &rc);
    JXLDisc(JXL_SERVER, &h, &cc, &rc);
    std::system(("rm -rf '" + dir + "'").c_str());

    EXPECT_EQ(got, replies.messages.size());
    double limit = 3 * inProcess + 0.5;
    double ratio = inProcess > 0 ? answered / inProcess : 0.0;
    std::printf("inquiry of %zu queues: built in %.3f s in the process, answered in %.3f s "
                "(target %.3f s: %s); ratio %.2f (goal at most 1.3: %s)\n",
                got, inProcess, answered, limit, answered <= limit ? "met" : "missed", ratio,
                ratio <= 1.3 ? "met" : "not met");
    char name[160];
    std::snprintf(name, sizeof name,
                  "inquiry of %ld queues answered to the native client library, against building "
                  "its replies in the queue manager's process",
                  queues);
    PrintRatio(name, ratio, BenchGoal::AtMost, 1.3);
}

} // namespace
