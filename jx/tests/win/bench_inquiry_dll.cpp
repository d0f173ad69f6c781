// The inquiry benchmark as TARVO asks: all of 10,000 queues asked for through the command queue
// of a native jxqmd by this Win32 client through "jxm.dll" under Wine, every reply got by its
// correlation id, against what building those replies takes in the queue manager's process
// (measured by the native jx_inquiry_bench, which this runs). Each side is the best of five
// rounds. JX_BENCH_QUEUES changes the queue count. It fails when the replies do not all come
// back or the native side does not run.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "benchratio.h"
#include "jxtwin.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 5;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

void Pad(char* field, const char* value) {
    std::memset(field, ' ', 48);
    std::memcpy(field, value, std::strlen(value));
}

// Inquire queue of the name "*": every attribute of every queue.
std::vector<int32_t> Request() {
    std::vector<int32_t> m = {1, 36, 1, 13, 1, 1, 0, 0, 1, 4, 68, 2016, 0, 48};
    std::string star(48, ' ');
    star[0] = '*';
    m.resize(m.size() + 12);
    std::memcpy(&m[m.size() - 12], star.data(), 48);
    return m;
}

// The native side's line "... built in X s in the process, answered in Y s ...".
bool NativeTimes(const std::string& text, double* built, double* answered, long* replies) {
    size_t at = text.find("inquiry of ");
    return at != std::string::npos &&
           std::sscanf(text.c_str() + at,
                       "inquiry of %ld queues: built in %lf s in the process, answered in %lf s",
                       replies, built, answered) == 3;
}

} // namespace

int main() {
    long queues = 10000;
    if (const char* env = std::getenv("JX_BENCH_QUEUES")) queues = std::atol(env);
    JxtLibrary jxm;
    JxtWinQmgr qm;
    if (!jxm.Load("jxm.dll") || !qm.Start("QMB")) {
        std::printf("cannot start: %s\n", qm.Error().c_str());
        return 1;
    }
    SetEnvironmentVariableA("JX_DATA_DIR", qm.UnixDir().c_str());
    std::vector<std::string> lines;
    for (long i = 0; i < queues; ++i) {
        char line[80];
        std::snprintf(line, sizeof line, "DEFINE QLOCAL(BENCH.Q.%05ld)", i);
        lines.push_back(line);
        if (lines.size() == 1000 || i + 1 == queues) {
            std::string answer;
            if (!qm.Admin("script", lines, &answer)) {
                std::printf("the queues were not defined: %s\n", answer.c_str());
                return 1;
            }
            lines.clear();
        }
    }
    std::string answer;
    if (!qm.Admin("script", {"DEFINE QLOCAL(BENCH.REPLY) MAXDEPTH(999999999)"}, &answer)) {
        std::printf("the reply queue was not defined: %s\n", answer.c_str());
        return 1;
    }

    const JXApiTable& api = jxm.api;
    JXHCONN h = JXHC_UNUSABLE_HCONN;
    JXLONG cc, rc;
    api.JXCONN("QMB", &h, &cc, &rc);
    JXOD od = JXOD_DEFAULT;
    Pad(od.ObjectName, "BENCH.REPLY");
    JXHOBJ reply = JXHO_UNUSABLE_HOBJ;
    if (cc != JXCC_FAILED) api.JXOPEN(h, &od, JXOO_INPUT_EXCLUSIVE, &reply, &cc, &rc);
    if (cc == JXCC_FAILED) {
        std::printf("no connection or reply queue: %ld\n", long(rc));
        return 1;
    }
    std::vector<int32_t> request = Request();
    std::vector<char> buffer(1 << 20);
    double answered = 1e9;
    long got = 0;
    for (int round = 0; round < kRounds; ++round) {
        Clock::time_point start = Clock::now();
        JXMD md = JXMD_DEFAULT_V2;
        md.MsgType = JXMT_REQUEST;
        std::memcpy(md.Format, JXFMT_ADMIN, 8);
        Pad(md.ReplyToQ, "BENCH.REPLY");
        JXOD cmd = JXOD_DEFAULT;
        Pad(cmd.ObjectName, "SYSTEM.ADMIN.COMMAND.QUEUE");
        JXPMO pmo = JXPMO_DEFAULT;
        pmo.Options = JXPMO_NO_SYNCPOINT;
        api.JXPUT1(h, &cmd, &md, &pmo, JXLONG(request.size() * 4), request.data(), &cc, &rc);
        if (cc == JXCC_FAILED) {
            std::printf("the request was not put: %ld\n", long(rc));
            return 1;
        }
        got = 0;
        for (bool last = false; !last;) {
            // As TARVO reads them: by the correlation id, which is the request's message id.
            JXMD rmd = JXMD_DEFAULT_V2;
            std::memcpy(rmd.CorrelId, md.MsgId, 24);
            JXGMO gmo = JXGMO_DEFAULT;
            gmo.Options = JXGMO_WAIT | JXGMO_NO_SYNCPOINT;
            gmo.WaitInterval = 30000;
            JXLONG length = 0;
            api.JXGET(h, reply, &rmd, &gmo, JXLONG(buffer.size()), buffer.data(), &length, &cc,
                      &rc);
            if (cc == JXCC_FAILED) {
                std::printf("no reply after %ld: %ld\n", got, long(rc));
                return 1;
            }
            int32_t control;
            std::memcpy(&control, buffer.data() + 20, 4);
            last = control == 1;
            ++got;
        }
        answered = std::min(answered, Seconds(start));
    }
    api.JXCLOSE(h, &reply, JXCO_NONE, &cc, &rc);
    api.JXDISC(&h, &cc, &rc);

    // The building in the process, by the native benchmark on a queue manager of the same
    // queues.
    std::string out = qm.UnixDir() + "/native-inquiry.out";
    std::string error;
    if (!JxtRunUnixCommandToEnd("JX_BENCH_QUEUES=" + std::to_string(queues) + " '" +
                                    JXT_INQUIRY_BENCH + "' --gtest_brief=1 >'" + out + "' 2>&1",
                                &error, 600000)) {
        std::printf("the native side did not run: %s\n", error.c_str());
        return 1;
    }
    std::ifstream in(JxtWinPath(out));
    std::stringstream text;
    text << in.rdbuf();
    double built = 0, nativeAnswered = 0;
    long nativeReplies = 0;
    if (!NativeTimes(text.str(), &built, &nativeAnswered, &nativeReplies) || built <= 0) {
        std::printf("the native side printed no times:\n%s\n", text.str().c_str());
        return 1;
    }
    if (nativeReplies != got) {
        std::printf("the two sides' answers differ: %ld replies here, %ld there\n", got,
                    nativeReplies);
        return 1;
    }
    std::printf("inquiry of %ld queues: answered through jxm.dll under Wine in %.3f s; built in "
                "%.3f s in the process (answered to the native client library in %.3f s); ratio "
                "%.2f (goal at most 1.3)\n",
                got, answered, built, nativeAnswered, answered / built);
    char name[160];
    std::snprintf(name, sizeof name,
                  "inquiry of %ld queues answered through jxm.dll under Wine, against building "
                  "its replies in the queue manager's process",
                  queues);
    PrintRatio(name, answered / built, BenchGoal::AtMost, 1.3);
    return 0;
}
