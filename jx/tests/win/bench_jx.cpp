// Benchmark of the stand-in through "jxm.dll": put+get round trip against a TCP echo of the same
// size between this Win32 client and a native echo server (what the sockets alone cost TARVO),
// 1,000,000 messages of 100 bytes put and then got, and resident memory.
// JX_BENCH_MESSAGES changes the message count.
#include <winsock2.h>
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "benchratio.h"
#include "jxtadmin.h"
#include "jxtwin.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Round trips of size bytes to an echo server on a connected socket: microseconds each, or -1.
double EchoRounds(JXWSock c, size_t size, int rounds) {
    // The contents do not matter, because only the count of bytes that come back is checked. The
    // buffer serves for both sending and receiving.
    std::vector<char> buffer(size, 'e');
    Clock::time_point start = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        if (JXWSendAll(c, buffer.data(), size) != JXWS_OK) return -1;
        // TCP keeps no message boundaries, so one echo may come back in pieces: 100 bytes arriving
        // as 60 and then 40 take two turns of this loop. The next message is sent only when the
        // whole of the last one is back.
        for (size_t got = 0; got < size;) {
            int n = recv(SOCKET(c), buffer.data() + got, int(size - got), 0);
            // Zero means the peer closed the connection and a negative value is an error; both end
            // the measurement as -1, which no elapsed time can be.
            if (n <= 0) return -1;
            got += size_t(n);
        }
    }
    // Mean over the rounds: 0.5 s for 2000 rounds gives 250 microseconds.
    return Seconds(start) * 1e6 / rounds;
}

// An echo server inside this process, on a thread of its own: both ends of the socket under
// Wine.
class WineEcho {
  public:
    bool Start(size_t size) {
        // Port 0 lets the system choose a free port, which comes back in port_ for the connect
        // below.
        if (JXWListen("127.0.0.1", 0, &listener_, &port_) != JXWS_OK) return false;
        // The thread reads listener_ through this, so the object must stay in place until the
        // destructor has joined the thread.
        thread_ = std::thread([this, size] {
            JXWSock s = JXW_NO_SOCK;
            if (JXWAccept(listener_, 10000, &s, nullptr) != JXWS_OK) return;
            std::vector<char> buffer(size);
            for (;;) {
                // Each piece is sent back as it arrives, without waiting for size bytes;
                // EchoRounds does the counting. The loop ends when the client closes its side and
                // recv returns 0.
                int n = recv(SOCKET(s), buffer.data(), int(size), 0);
                if (n <= 0 || JXWSendAll(s, buffer.data(), size_t(n)) != JXWS_OK) break;
            }
            JXWClose(s);
        });
        return JXWConnect("127.0.0.1", port_, 5000, &client_) == JXWS_OK;
    }
    JXWSock Client() const { return client_; }
    // The order matters: closing the client makes the thread's recv return 0, so that the join can
    // finish, and the listener is closed only once the thread no longer uses it.
    ~WineEcho() {
        if (client_ != JXW_NO_SOCK) JXWClose(client_);
        if (thread_.joinable()) thread_.join();
        if (listener_ != JXW_NO_SOCK) JXWClose(listener_);
    }

  private:
    JXWSock listener_ = JXW_NO_SOCK;
    JXWSock client_ = JXW_NO_SOCK;
    int port_ = 0;
    std::thread thread_;
};

// The native echo server (jxecho), started outside Wine as jxqmd is: what a round trip of
// TARVO's, a Win32 client under Wine, to a native server pays for the sockets alone. It ends
// when the connection closes.
class NativeEcho {
  public:
    bool Start(std::string* error) {
        char name[96];
        std::snprintf(name, sizeof name, "/tmp/jxecho-%lu-%lu", GetCurrentProcessId(),
                      GetTickCount());
        ready_ = name;
        // Success here means only that the shell was launched. Whether jxecho runs, and on which
        // port, is learned from the file its output goes to.
        if (!JxtRunUnixCommand("exec '" JXT_JXECHO "' >'" + ready_ + "' 2>&1", error))
            return false;
        std::string line;
        // Up to 300 looks 20 ms apart, about six seconds. The newline shows that the line is
        // complete, so a half-written port number is not taken.
        for (int i = 0; i < 300 && line.find('\n') == std::string::npos; ++i) {
            std::ifstream in(JxtWinPath(ready_));
            // With a zero byte as the delimiter, getline takes the whole text and keeps its
            // newline, which the loop's test needs.
            std::getline(in, line, '\0');
            if (line.find('\n') == std::string::npos) Sleep(20);
        }
        const char prefix[] = "JXECHO READY ";
        if (line.rfind(prefix, 0) != 0) {
            *error = "jxecho did not start (" JXT_JXECHO "): " + line;
            return false;
        }
        // sizeof prefix counts the terminating zero, so one less is the 13 characters of the
        // prefix, and atoi starts at the first digit of the port.
        if (JXWConnect("127.0.0.1", std::atoi(line.c_str() + sizeof prefix - 1), 5000,
                       &client_) != JXWS_OK) {
            *error = "jxecho cannot be reached";
            return false;
        }
        return true;
    }
    JXWSock Client() const { return client_; }
    ~NativeEcho() {
        if (client_ != JXW_NO_SOCK) JXWClose(client_);
        if (!ready_.empty()) DeleteFileA(JxtWinPath(ready_).c_str());
    }

  private:
    std::string ready_;
    JXWSock client_ = JXW_NO_SOCK;
};

// Reads one figure from Linux's status file of a process. The field is given with its colon: for
// "VmRSS:" a line "VmRSS:  5120 kB" gives 5120, as atol skips the blanks and stops before the
// unit. The result is -1 when the file cannot be read or lacks the field.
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
    // Locals are destroyed in reverse order, so on every return qm stops jxqmd before jxm unloads
    // the library.
    JxtLibrary jxm;
    JxtWinQmgr qm;
    if (!jxm.Load("jxm.dll") || !qm.Start("QMBENCH", "--default --cmdserver off")) {
        std::printf("cannot start: %s\n", qm.Error().c_str());
        return 1;
    }
    SetEnvironmentVariableA("JX_DATA_DIR", qm.UnixDir().c_str());
    JXWDirEntry entry;
    // The entry supplies jxqmd's Linux process id, by which ResidentKb reads its memory later.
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
    // One handle serves both put and get. Input is shared because this handle stays open while
    // jxqmctl gets from the same queue in the bulk run.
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
        // Nothing in this program commits, so each message is put, and below got, outside a unit
        // of work.
        pmo.Options = JXPMO_NO_SYNCPOINT;
        api.JXPUT(h, q, &md, &pmo, sizeof payload, payload, &cc, &rc);
        return rc;
    };
    auto get = [&] {
        // A new descriptor for each get, so that no ids from the previous message select the next
        // one.
        JXMD md = JXMD_DEFAULT;
        JXGMO gmo = JXGMO_DEFAULT;
        // No wait is asked for: the put before it has already returned, so the message is there.
        gmo.Options = JXGMO_NO_SYNCPOINT;
        api.JXGET(h, q, &md, &gmo, sizeof buffer, buffer, &length, &cc, &rc);
        return rc;
    };

    // The three sides in turns, each the best of its passes, so that a busy moment of the
    // machine falls on each alike.
    std::string error;
    NativeEcho native;
    WineEcho wine;
    if (!native.Start(&error) || !wine.Start(sizeof payload)) {
        std::printf("cannot start the echo servers: %s\n", error.c_str());
        return 1;
    }
    const int rounds = 2000, passes = 3;
    double jxUs = 1e9, nativeUs = 1e9, wineUs = 1e9;
    for (int pass = 0; pass < passes; ++pass) {
        Clock::time_point start = Clock::now();
        // A get follows only a put that succeeded, so the queue is empty again after each round.
        // The depth check after the bulk put relies on that.
        for (int i = 0; i < rounds; ++i)
            if (put() || get()) {
                std::printf("round trip failed: %d\n", int(rc));
                return 1;
            }
        jxUs = std::min(jxUs, Seconds(start) * 1e6 / rounds);
        double n = EchoRounds(native.Client(), sizeof payload, rounds);
        double w = EchoRounds(wine.Client(), sizeof payload, rounds);
        if (n < 0 || w < 0) {
            std::printf("an echo round trip failed\n");
            return 1;
        }
        nativeUs = std::min(nativeUs, n);
        wineUs = std::min(wineUs, w);
    }
    std::printf("put+get round trip of %u bytes through jxm.dll to jxqmd: %.1f us; TCP echo of "
                "the same size from this Win32 client to a native echo server: %.1f us; ratio "
                "%.2f (goal at most 1.2); to an echo server in this process under Wine: %.1f us, "
                "ratio %.2f\n",
                unsigned(sizeof payload), jxUs, nativeUs, jxUs / nativeUs, wineUs, jxUs / wineUs);
    PrintRatio("put and get round trip of 100 bytes through jxm.dll to jxqmd, against a Win32 "
               "client's TCP echo of the same size by a native echo server",
               jxUs / nativeUs, BenchGoal::AtMost, 1.2);
    // No goal is passed here; this ratio is for information only.
    PrintRatio("the same round trip, against a TCP echo whose both ends run under Wine in this "
               "process",
               jxUs / wineUs);

    // The bulk run goes through the native client (jxqmctl): Wine's sockets cost a few hundred
    // microseconds a call, which would measure Wine rather than the queue manager.
    std::string text(100, 'p');
    // The paths are in single quotes because JxtRunUnixCommand encloses the whole command in
    // double quotes.
    std::string ctl = "'" + std::string(JXT_JXQMCTL) + "' --datadir '" + qm.UnixDir() + "' ";
    long putSeconds10 = 0, getSeconds10 = 0;
    // The first pass puts all the messages and the second gets them; depth and memory are taken in
    // between, while the queue is full.
    for (int pass = 0; pass < 2; ++pass) {
        std::string cmd =
            ctl + (pass == 0 ? "put QMBENCH BENCH.DEEP --text " + text : "get QMBENCH BENCH.DEEP") +
            " --count " + std::to_string(count) + " >/dev/null 2>&1";
        // The time includes starting jxqmctl and up to about 20 ms until its end is noticed, which
        // is little against a long run.
        Clock::time_point start = Clock::now();
        if (!JxtRunUnixCommandToEnd(cmd, &error, 3600000)) {
            std::printf("%s\n", error.c_str());
            return 1;
        }
        // Cut to whole tenths: 12.37 s becomes 123 and is printed as 12.3.
        long tenths = long(Seconds(start) * 10);
        (pass == 0 ? putSeconds10 : getSeconds10) = tenths;
        if (pass == 0) {
            long depth = -1;
            JXLONG selector = JXIA_CURRENT_Q_DEPTH;
            JXOD iod = JXOD_DEFAULT;
            std::memcpy(iod.ObjectName, "BENCH.DEEP", 10);
            JXHOBJ iq;
            // A handle of its own, since q was not opened for inquiring.
            api.JXOPEN(h, &iod, JXOO_INQUIRE, &iq, &cc, &rc);
            JXLONG value = 0;
            api.JXINQ(h, iq, 1, &selector, 1, &value, 0, nullptr, &cc, &rc);
            depth = value;
            if (depth != count) {
                std::printf("the queue holds %ld messages of the %ld put\n", depth, count);
                return 1;
            }
            long resident = ResidentKb(entry.pid, "VmRSS:");
            // The tiny addend keeps the rate from dividing by zero when a small count ends within
            // a tenth of a second.
            std::printf("%ld messages of 100 bytes put in %.1f s (%.0f/s); depth %ld; jxqmd "
                        "resident %ld kB\n",
                        count, tenths / 10.0, count / (tenths / 10.0 + 1e-9), depth, resident);
            // What the messages themselves are: each one's bytes and its descriptor.
            double own = double(count) * double(sizeof payload + sizeof(JXMD)) / 1024.0;
            // The resident figure is that of the whole jxqmd process, so with few messages its
            // fixed share dominates the ratio. A count of 0 gives 0 rather than a division by
            // zero.
            double ratio = own > 0 ? resident / own : 0.0;
            std::printf("resident memory of the queued messages against payload plus descriptor "
                        "(%.0f kB): ratio %.2f (goal at most 1.25: %s)\n",
                        own, ratio, ratio <= 1.25 ? "met" : "not met");
            PrintRatio("jxqmd's resident memory for queued 100-byte messages, against their "
                       "payload and descriptors",
                       ratio, BenchGoal::AtMost, 1.25);
        }
    }
    std::printf("%ld messages got in %.1f s (%.0f/s)\n", count, getSeconds10 / 10.0,
                count / (getSeconds10 / 10.0 + 1e-9));
    (void)putSeconds10;
    PROCESS_MEMORY_COUNTERS pmc{};
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
    // By now the queue has been drained, so the first figure is what jxqmd still holds and VmHWM
    // is its highest resident size so far.
    std::printf("resident memory: jxqmd now %ld kB, peak %ld kB; this process %lu kB\n",
                ResidentKb(entry.pid, "VmRSS:"), ResidentKb(entry.pid, "VmHWM:"),
                static_cast<unsigned long>(pmc.WorkingSetSize / 1024));
    // Disconnects while jxqmd still runs; qm's destructor stops it after the return.
    api.JXDISC(&h, &cc, &rc);
    return 0;
}
