// Benchmark of the stand-in through "jxm.dll": put+get round trip against a plain TCP echo of
// the same size, 1,000,000 messages of 100 bytes put and then got, and resident memory.
// JX_BENCH_MESSAGES changes the message count.
#include <winsock2.h>
#include <windows.h>
#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "jxtadmin.h"
#include "jxtwin.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Microseconds per round trip of size bytes through a loopback TCP echo in this process.
double EchoMicros(size_t size, int rounds) {
    JXWSock listener = JXW_NO_SOCK;
    int port = 0;
    if (JXWListen("127.0.0.1", 0, &listener, &port) != JXWS_OK) return -1;
    std::thread echo([&] {
        JXWSock s = JXW_NO_SOCK;
        if (JXWAccept(listener, 10000, &s, nullptr) != JXWS_OK) return;
        std::vector<char> buffer(size);
        for (int i = 0; i < rounds; ++i) {
            size_t got = 0;
            while (got < size) {
                int n = recv(SOCKET(s), buffer.data() + got, int(size - got), 0);
                if (n <= 0) return;
                got += size_t(n);
            }
            JXWSendAll(s, buffer.data(), size);
        }
        JXWClose(s);
    });
    JXWSock c = JXW_NO_SOCK;
    JXWConnect("127.0.0.1", port, 5000, &c);
    std::vector<char> buffer(size, 'e');
    Clock::time_point start = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        JXWSendAll(c, buffer.data(), size);
        size_t got = 0;
        while (got < size) {
            int n = recv(SOCKET(c), buffer.data() + got, int(size - got), 0);
            if (n <= 0) break;
            got += size_t(n);
        }
    }
    double us = Seconds(start) * 1e6 / rounds;
    JXWClose(c);
    echo.join();
    JXWClose(listener);
    return us;
}

long ResidentKb(int pid, const char* field) {
    std::ifstream in(JxtWinPath("/proc/" + std::to_string(pid) + "/status"));
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
    return -1;
}

} // namespace

int main() {
    JXWSockStartup();
    long count = 1000000;
    if (const char* env = std::getenv("JX_BENCH_MESSAGES")) count = std::atol(env);
    JxtLibrary jxm;
    JxtWinQmgr qm;
    if (!jxm.Load("jxm.dll") || !qm.Start("QMBENCH", "--default --cmdserver off")) {
        std::printf("cannot start: %s\n", qm.Error().c_str());
        return 1;
    }
    SetEnvironmentVariableA("JX_DATA_DIR", qm.UnixDir().c_str());
    JXWDirEntry entry;
    JXTFindQm(qm.WinDir(), "QMBENCH", &entry);
    // A queue deep enough for the bulk run.
    if (!qm.Admin("define-queue", {"local", "BENCH.DEEP", "15=999999999"})) {
        std::printf("cannot define the queue\n");
        return 1;
    }
    const JXApiTable& api = jxm.api;
    JXHCONN h;
    JXLONG cc, rc;
    api.JXCONN("QMBENCH", &h, &cc, &rc);
    JXOD od = JXOD_DEFAULT;
    std::memcpy(od.ObjectName, "BENCH.DEEP", 10);
    JXHOBJ q;
    api.JXOPEN(h, &od, JXOO_INPUT_SHARED | JXOO_OUTPUT, &q, &cc, &rc);
    if (rc) {
        std::printf("cannot open the queue: %d\n", int(rc));
        return 1;
    }
    char payload[100];
    std::memset(payload, 'p', sizeof payload);
    char buffer[256];
    JXLONG length = 0;
    auto put = [&] {
        JXMD md = JXMD_DEFAULT;
        JXPMO pmo = JXPMO_DEFAULT;
        pmo.Options = JXPMO_NO_SYNCPOINT;
        api.JXPUT(h, q, &md, &pmo, sizeof payload, payload, &cc, &rc);
        return rc;
    };
    auto get = [&] {
        JXMD md = JXMD_DEFAULT;
        JXGMO gmo = JXGMO_DEFAULT;
        gmo.Options = JXGMO_NO_SYNCPOINT;
        api.JXGET(h, q, &md, &gmo, sizeof buffer, buffer, &length, &cc, &rc);
        return rc;
    };

    const int rounds = 5000;
    Clock::time_point start = Clock::now();
    for (int i = 0; i < rounds; ++i)
        if (put() || get()) {
            std::printf("round trip failed: %d\n", int(rc));
            return 1;
        }
    double jxUs = Seconds(start) * 1e6 / rounds;
    double echoUs = EchoMicros(sizeof payload, rounds);
    std::printf("put+get round trip of %u bytes through jxm.dll: %.1f us; TCP echo of the same "
                "size: %.1f us; ratio %.2f (goal 1.2)\n",
                unsigned(sizeof payload), jxUs, echoUs, echoUs > 0 ? jxUs / echoUs : 0.0);

    // The bulk run goes through the native client (jxqmctl): Wine's sockets cost a few hundred
    // microseconds a call, which would measure Wine rather than the queue manager.
    std::string text(100, 'p');
    std::string ctl = "'" + std::string(JXT_JXQMCTL) + "' --datadir '" + qm.UnixDir() + "' ";
    long putSeconds10 = 0, getSeconds10 = 0;
    for (int pass = 0; pass < 2; ++pass) {
        std::string cmd =
            ctl + (pass == 0 ? "put QMBENCH BENCH.DEEP --text " + text : "get QMBENCH BENCH.DEEP") +
            " --count " + std::to_string(count) + " >/dev/null 2>&1";
        start = Clock::now();
        std::string error;
        if (!JxtRunUnixCommandToEnd(cmd, &error, 3600000)) {
            std::printf("%s\n", error.c_str());
            return 1;
        }
        long tenths = long(Seconds(start) * 10);
        (pass == 0 ? putSeconds10 : getSeconds10) = tenths;
        if (pass == 0) {
            long depth = -1;
            JXLONG selector = JXIA_CURRENT_Q_DEPTH;
            JXOD iod = JXOD_DEFAULT;
            std::memcpy(iod.ObjectName, "BENCH.DEEP", 10);
            JXHOBJ iq;
            api.JXOPEN(h, &iod, JXOO_INQUIRE, &iq, &cc, &rc);
            JXLONG value = 0;
            api.JXINQ(h, iq, 1, &selector, 1, &value, 0, nullptr, &cc, &rc);
            depth = value;
            long resident = ResidentKb(entry.pid, "VmRSS:");
            std::printf("%ld messages of 100 bytes put in %.1f s (%.0f/s); depth %ld; jxqmd "
                        "resident %ld kB\n",
                        count, tenths / 10.0, count / (tenths / 10.0 + 1e-9), depth, resident);
            // What the messages themselves are: each one's bytes and its descriptor.
            double own = double(count) * double(sizeof payload + sizeof(JXMD)) / 1024.0;
            double ratio = own > 0 ? resident / own : 0.0;
            std::printf("resident memory of the queued messages against payload plus descriptor "
                        "(%.0f kB): ratio %.2f (goal at most 1.25: %s)\n",
                        own, ratio, ratio <= 1.25 ? "met" : "not met");
        }
    }
    std::printf("%ld messages got in %.1f s (%.0f/s)\n", count, getSeconds10 / 10.0,
                count / (getSeconds10 / 10.0 + 1e-9));
    (void)putSeconds10;
    PROCESS_MEMORY_COUNTERS pmc{};
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
    std::printf("resident memory: jxqmd now %ld kB, peak %ld kB; this process %lu kB\n",
                ResidentKb(entry.pid, "VmRSS:"), ResidentKb(entry.pid, "VmHWM:"),
                static_cast<unsigned long>(pmc.WorkingSetSize / 1024));
    api.JXDISC(&h, &cc, &rc);
    return 0;
}
