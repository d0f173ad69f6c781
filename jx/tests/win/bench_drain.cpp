// The command server's answer to an inquiry of many queues against a reader's gets through
// jxm.dll: the rate of each alone (the answer put whole onto a deep reply queue, then read), and
// the race on the default reply model (5,000 deep), where what the reader does not keep up with
// goes to the dead-letter queue. Arguments: queues (20000), rounds (3), 0 to skip the race.
#include <winsock2.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "jxtadmin.h"
#include "jxtwin.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

void Pad(char* field, const char* value) {
    std::memset(field, ' ', 48);
    std::memcpy(field, value, std::strlen(value));
}

std::vector<int32_t> Inquiry() {
    std::vector<int32_t> ids = {2016, 20, 3, 15, 2013, 9, 10, 17, 18, 12};
    std::vector<int32_t> m = {1, 36, 1, 13, 1, 1, 0, 0, 2};
    int32_t name[5] = {4, 68, 2016, 0, 48};
    m.insert(m.end(), name, name + 5);
    std::string star(48, ' ');
    star[0] = '*';
    m.resize(m.size() + 12);
    std::memcpy(&m[m.size() - 12], star.data(), 48);
    m.insert(m.end(), {5, int32_t(16 + 4 * ids.size()), 1002, int32_t(ids.size())});
    m.insert(m.end(), ids.begin(), ids.end());
    return m;
}

struct Reader {
    const JXApiTable* api;
    JXHCONN h = -1;
    JXHOBJ out = -1, in = -1;
    char replyQ[48] = {};
    bool Open(const char* model) {
        JXLONG cc, rc;
        api->JXCONN("QMDRAIN", &h, &cc, &rc);
        if (cc == 2) return false;
        JXOD command = JXOD_DEFAULT, reply = JXOD_DEFAULT;
        Pad(command.ObjectName, "SYSTEM.ADMIN.COMMAND.QUEUE");
        Pad(reply.ObjectName, model);
        Pad(reply.DynamicQName, "DRAIN.*");
        api->JXOPEN(h, &command, JXOO_OUTPUT, &out, &cc, &rc);
        api->JXOPEN(h, &reply, JXOO_INPUT_EXCLUSIVE | JXOO_READ_AHEAD | JXOO_OUTPUT, &in, &cc, &rc);
        std::memcpy(replyQ, reply.ObjectName, 48);
        return cc != 2;
    }
    void Ask() {
        std::vector<int32_t> m = Inquiry();
        JXMD md = JXMD_DEFAULT;
        md.MsgType = JXMT_REQUEST;
        md.Report = JXRO_PASS_MSG_ID;
        std::memcpy(md.Format, JXFMT_ADMIN, 8);
        std::memcpy(md.ReplyToQ, replyQ, 48);
        JXPMO pmo = JXPMO_DEFAULT;
        pmo.Options = JXPMO_NO_SYNCPOINT;
        JXLONG cc, rc;
        api->JXPUT(h, out, &md, &pmo, JXLONG(m.size() * 4), m.data(), &cc, &rc);
    }
    // Reads until the last reply or a wait of waitMs without one; replies read.
    int Drain(int waitMs, bool* last) {
        std::vector<char> buffer(4096);
        int n = 0;
        *last = false;
        for (;;) {
            JXMD got = JXMD_DEFAULT;
            JXGMO gmo = JXGMO_DEFAULT;
            gmo.Options = JXGMO_WAIT | JXGMO_NO_SYNCPOINT | JXGMO_CONVERT | JXGMO_FAIL_IF_QUIESCING;
            gmo.WaitInterval = waitMs;
            JXLONG length = 0, cc, rc;
            api->JXGET(h, in, &got, &gmo, JXLONG(buffer.size()), buffer.data(), &length, &cc, &rc);
            if (cc == 2) return n;
            ++n;
            int32_t control;
            std::memcpy(&control, buffer.data() + 20, 4);
            if (control == 1) {
                *last = true;
                return n;
            }
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    JXWSockStartup();
    int queues = argc > 1 ? std::atoi(argv[1]) : 20000;
    int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    bool race = argc > 3 ? std::atoi(argv[3]) != 0 : true;
    JxtLibrary jxm;
    JxtWinQmgr qm;
    if (!jxm.Load("jxm.dll") || !qm.Start("QMDRAIN", "--default")) {
        std::printf("cannot start: %s\n", qm.Error().c_str());
        return 1;
    }
    SetEnvironmentVariableA("JX_DATA_DIR", qm.UnixDir().c_str());
    std::vector<std::string> lines;
    for (int i = 0; i < queues; ++i) {
        char line[80];
        std::snprintf(line, sizeof line, "DEFINE QLOCAL(BIG.Q%05d)", i);
        lines.push_back(line);
        if (lines.size() == 1000 || i + 1 == queues) {
            std::string answer;
            if (!qm.Admin("script", lines, &answer)) {
                std::printf("script: %s\n", answer.c_str());
                return 1;
            }
            lines.clear();
        }
    }
    std::string answer;
    qm.Admin("script", {"DEFINE QMODEL(DRAIN.DEEP) MAXDEPTH(999999)"}, &answer);

    // The reader's rate from a full queue, the server's alone onto a deep one.
    {
        Reader r{&jxm.api};
        if (!r.Open("DRAIN.DEEP")) return 1;
        for (int i = 0; i < rounds; ++i) {
            Clock::time_point t = Clock::now();
            r.Ask();
            // Wait until the answer is all put: the depth stays the same for 0.3 s (what went
            // ahead of the reader's gets, from the second round on, has left the queue).
            JXHCONN h2;
            JXLONG cc, rc;
            jxm.api.JXCONN("QMDRAIN", &h2, &cc, &rc);
            JXOD od = JXOD_DEFAULT;
            std::memcpy(od.ObjectName, r.replyQ, 48);
            JXHOBJ iq;
            jxm.api.JXOPEN(h2, &od, JXOO_INQUIRE, &iq, &cc, &rc);
            JXLONG sel = JXIA_CURRENT_Q_DEPTH, depth = 0, lastDepth = -1;
            Clock::time_point still = Clock::now();
            for (;;) {
                jxm.api.JXINQ(h2, iq, 1, &sel, 1, &depth, 0, nullptr, &cc, &rc);
                if (depth != lastDepth) {
                    lastDepth = depth;
                    still = Clock::now();
                } else if (depth > 0 && Seconds(still) > 0.3) {
                    break;
                }
                Sleep(20);
            }
            double put = Seconds(t) - Seconds(still);
            jxm.api.JXCLOSE(h2, &iq, 0, &cc, &rc);
            jxm.api.JXDISC(&h2, &cc, &rc);
            t = Clock::now();
            bool last;
            int n = r.Drain(2000, &last);
            double got = Seconds(t) - (last ? 0 : 2.0);
            std::printf("deep reply queue, round %d: %d replies put in %.3f s (%.1f us each), "
                        "got in %.3f s (%.1f us each)%s\n",
                        i + 1, n, put, put * 1e6 / n, got, got * 1e6 / n,
                        last ? "" : ", the last missing");
        }
    }
    // The race on the default model.
    if (race) {
        Reader r{&jxm.api};
        if (!r.Open("SYSTEM.DEFAULT.MODEL.QUEUE")) return 1;
        for (int i = 0; i < rounds; ++i) {
            Clock::time_point t = Clock::now();
            r.Ask();
            bool last;
            int n = r.Drain(3000, &last);
            double got = Seconds(t) - (last ? 0 : 3.0);
            std::string dump;
            qm.Admin("dump", {}, &dump);
            size_t at = dump.find("replies dead-lettered ");
            std::printf("default reply model, round %d: %d replies got in %.3f s%s; the queue "
                        "manager's %s\n",
                        i + 1, n, got, last ? "" : ", the last missing",
                        at == std::string::npos ? "" : dump.substr(at, dump.find('\n', at) - at).c_str());
        }
    }
    return 0;
}
