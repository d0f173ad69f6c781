// jxqmd: one queue manager. jxqmd <qmname> <port> <datadir> <platform> <cmdlevel> [switches]
// It prints "JXQMD READY <qm> <port>" once it listens, and stops on SIGTERM, SIGINT or an
// administrator's stop.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <pthread.h>
#endif

#include "jxsdir.h"
#include "jxsengine.h"
#include "jxsnet.h"
#include "jxsos.h"
#include "jxwdir.h"

namespace {

// The defaults quoted in this text are words only. A switch left out leaves its JXSConfig field
// untouched, so a changed default has to be changed both there and here.
const char* const JXQMD_USAGE =
    "usage: jxqmd <qmname> <port> <datadir> <platform> <cmdlevel> [--default] [--host A]\n"
    "             [--cmdserver normal|silent|slow:MS|off] [--auth[=2035|2217]] [--enforce-auth]\n"
    "             [--max-uncommitted N] [--reject-read-ahead] [--convert-fail FMT]\n"
    "             [--fsync always|commit|never] [--bare] [--recover-truncate] [--recover-skip]\n"
    "             [--strict-params] [--no-events] [--trace FILE] [--script-pack]\n"
    "             [--script-scope N] [--lifeline S] [--test-kill-at-confirm]\n"
    "             [--max-connections N] [--max-per-address N] [--admin-slots N]\n"
    "             [--admit-within S] [--unadmitted-per-address N] [--unadmitted N]\n"
    "             [--frame-memory MB] [--cluster-interval MS]\n"
    "  --max-connections N   connections served at once (default 1000)\n"
    "  --max-per-address N   of them from one peer address (default 250)\n"
    "  --admin-slots N       more for jxqmctl on this host, beyond both limits (default 4)\n"
    "  --admit-within S      a peer not admitted (by a connect, the admin token or a\n"
    "                        channel) is closed S seconds after its first byte, whatever\n"
    "                        it sends meanwhile (default 10)\n"
    "  --unadmitted-per-address N   peers not admitted yet at once from one address\n"
    "                        (default 64) ...\n"
    "  --unadmitted N        ... and from all (default 250): a newcomer beyond these, or\n"
    "                        beyond the limits above, closes the oldest of them\n"
    "  --frame-memory MB     memory for frames over 64 KiB being read, over all\n"
    "                        connections (default 256); a frame waits for room\n";

// A one-way latch between whoever asks for a stop (the signal thread or console handler, and the
// server's stop callback) and main, which sleeps on cv until requested is set. Nothing resets it.
struct JXQStop {
    std::mutex lock;
    std::condition_variable cv;
    bool requested = false;
    bool quiesce = false;

    void Request(bool q) {
        std::lock_guard<std::mutex> hold(lock);
        // Only the first request chooses the mode. A SIGTERM that follows an administrator's
        // quiescing stop doesn't turn it into an immediate one, and a later quiesce can't soften a
        // stop already asked for.
        if (!requested) quiesce = q;
        requested = true;
        cv.notify_all();
    }
};

JXQStop gStop;

// Accepts text only if all of it is one decimal number within low to high: "12" passes, "12x"
// fails because end stops at the x. Null or empty text also fails, which lets callers pass the
// result of next() straight in. On failure *value keeps its old content.
bool JXQInt(const char* text, long low, long high, long* value) {
    if (!text || !*text) return false;
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    // strtol returns LONG_MAX or LONG_MIN on overflow. Both lie outside every range used in this
    // program, the widest ending at 999999999, so the range test also catches overflow and errno
    // needn't be read.
    if (*end != '\0' || v < low || v > high) return false;
    *value = v;
    return true;
}

// Returns 2 so that a caller can report and leave in one statement. Main passes it on as the exit
// status, which keeps bad arguments apart from the 1 of a failed start.
int JXQUsage(const std::string& why) {
    std::fprintf(stderr, "jxqmd: %s\n%s", why.c_str(), JXQMD_USAGE);
    return 2;
}

// Parses the switches after the five positional arguments.
int JXQParseSwitches(int argc, char** argv, JXSConfig* c) {
    // argv[0] is the program and argv[1] to argv[5] are the positional arguments, so the switches
    // begin at 6. They are applied in order, and when one is repeated the last value stands.
    for (int i = 6; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the following argument as the switch's value and moves i past it, so the loop
        // doesn't read it as a switch. At the end of the list it returns null and leaves i alone;
        // each caller turns that null into a usage error.
        auto next = [&](const char* what) -> const char* {
            if (i + 1 >= argc) return nullptr;
            (void)what;
            return argv[++i];
        };
        long v = 0;
        if (a == "--default") {
            c->isDefault = true;
        } else if (a == "--host") {
            const char* h = next("address");
            if (!h) return JXQUsage("--host needs an address");
            c->host = h;
        } else if (a == "--cmdserver") {
            const char* m = next("mode");
            if (!m) return JXQUsage("--cmdserver needs a mode");
            c->cmdServerMode = m;
        } else if (a == "--auth") {
            // Without a number only the requirement is switched on, and authReason keeps the value
            // it had.
            c->authRequired = true;
        } else if (a.rfind("--auth=", 0) == 0) {
            // The 7 skips the length of "--auth=". The range only bounds the number; the second
            // test then admits just the two reason codes.
            if (!JXQInt(a.c_str() + 7, 0, 99999, &v) ||
                (v != JXRC_NOT_AUTHORIZED && v != JXRC_CONNECTION_NOT_AUTHORIZED))
                return JXQUsage("--auth takes 2035 or 2217");
            c->authRequired = true;
            c->authReason = JXLONG(v);
        } else if (a == "--enforce-auth") {
            c->enforceAuthority = true;
        } else if (a == "--max-uncommitted") {
            if (!JXQInt(next("count"), 1, 999999999, &v))
                return JXQUsage("--max-uncommitted needs a count of at least 1");
            c->maxUncommitted = JXLONG(v);
        } else if (a == "--reject-read-ahead") {
            c->rejectReadAhead = true;
        } else if (a == "--convert-fail") {
            const char* f = next("format");
            if (!f || std::strlen(f) > 8) return JXQUsage("--convert-fail needs a format name");
            c->convertFailFormat = f;
        } else if (a == "--fsync") {
            const char* m = next("mode");
            // A missing value becomes an empty string, which matches none of the three modes and
            // so ends in the same usage error as a misspelt one.
            std::string mode = m ? m : "";
            if (mode == "always")
                c->fsyncMode = 0;
            else if (mode == "commit")
                c->fsyncMode = 1;
            else if (mode == "never")
                c->fsyncMode = 2;
            else
                return JXQUsage("--fsync takes always, commit or never");
        } else if (a == "--bare") {
            c->bare = true;
        } else if (a == "--recover-truncate") {
            c->recoverTruncate = true;
        } else if (a == "--recover-skip") {
            c->recoverSkip = true;
        } else if (a == "--trace") {
            const char* f = next("file");
            if (!f) return JXQUsage("--trace needs a file");
            c->traceFile = f;
        } else if (a == "--lifeline") {
            if (!JXQInt(next("seconds"), 1, 86400, &v))
                return JXQUsage("--lifeline needs a number of seconds");
            c->lifelineSeconds = int(v);
        } else if (a == "--max-connections") {
            if (!JXQInt(next("count"), 1, 100000, &v))
                return JXQUsage("--max-connections needs a count from 1 to 100000");
            c->maxConnections = int(v);
        } else if (a == "--max-per-address") {
            if (!JXQInt(next("count"), 1, 100000, &v))
                return JXQUsage("--max-per-address needs a count from 1 to 100000");
            c->maxPerAddress = int(v);
        } else if (a == "--admin-slots") {
            // Zero is allowed here, unlike for the other connection limits: it means no extra
            // places for administration.
            if (!JXQInt(next("count"), 0, 100, &v))
                return JXQUsage("--admin-slots needs a count from 0 to 100");
            c->adminSlots = int(v);
        } else if (a == "--admit-within") {
            if (!JXQInt(next("seconds"), 1, 86400, &v))
                return JXQUsage("--admit-within needs a number of seconds from 1 to 86400");
            c->admitSeconds = int(v);
        } else if (a == "--unadmitted-per-address") {
            if (!JXQInt(next("count"), 1, 100000, &v))
                return JXQUsage("--unadmitted-per-address needs a count from 1 to 100000");
            c->unadmittedPerAddress = int(v);
        } else if (a == "--unadmitted") {
            if (!JXQInt(next("count"), 1, 100000, &v))
                return JXQUsage("--unadmitted needs a count from 1 to 100000");
            c->unadmitted = int(v);
        } else if (a == "--frame-memory") {
            if (!JXQInt(next("megabytes"), 1, 65536, &v))
                return JXQUsage("--frame-memory needs a number of megabytes from 1 to 65536");
            c->frameMemoryMb = int(v);
        } else if (a == "--script-scope") {
            if (!JXQInt(next("scope"), 0, 999999, &v)) return JXQUsage("--script-scope needs N");
            c->scriptScope = int(v);
        } else if (a == "--strict-params") {
            c->strictParams = true;
        } else if (a == "--no-events") {
            c->noEvents = true;
        } else if (a == "--script-pack") {
            c->scriptPack = true;
        } else if (a == "--cluster-interval") {
            if (!JXQInt(next("milliseconds"), 10, 3600000, &v))
                return JXQUsage("--cluster-interval needs milliseconds from 10 to 3600000");
            c->clusterIntervalMs = int(v);
        } else if (a == "--test-kill-at-confirm") {
            c->killAtConfirm = true;
        } else {
            return JXQUsage("unknown switch " + a);
        }
    }
    // Zero tells main to go on. Any other value is an exit status that it returns at once, before
    // a directory or file has been touched.
    return 0;
}

#ifdef _WIN32
// Windows calls this on a thread of its own, not in the middle of interrupted code, so it may take
// the latch's mutex. TRUE marks the event as handled; on Ctrl+C the default handler would
// otherwise end the process without the orderly stop in main.
BOOL WINAPI JXQConsoleEvent(DWORD) {
    gStop.Request(false);
    return TRUE;
}
#endif

// Turns termination signals into an ordinary call of gStop.Request. On POSIX they are blocked and
// collected by a thread in sigwait, because a real signal handler may not lock a mutex or notify a
// condition variable.
void JXQWaitForSignals() {
#ifdef _WIN32
    SetConsoleCtrlHandler(JXQConsoleEvent, TRUE);
#else
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    // New threads inherit this mask. A thread started earlier would still have the signals
    // unblocked, and one delivered there would kill the process.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // Writing to a socket whose peer has gone would otherwise raise SIGPIPE and end the whole
    // queue manager; now the write fails with EPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    // The set is captured by copy, since this function returns while the thread still waits. The
    // thread takes one signal and ends; further ones stay blocked and pending, so a second SIGTERM
    // doesn't cut the shutdown short.
    std::thread([set] {
        int sig = 0;
        sigwait(&set, &sig);
        gStop.Request(false);
    }).detach();
#endif
}

class JXQLog {
  public:
    // Append mode keeps the lines of earlier runs. If the file can't be opened, file_ stays null
    // and Write drops its lines without an error, so a missing log doesn't stop the start.
    void Open(const std::string& path) { file_ = std::fopen(path.c_str(), "a"); }
    void Write(const std::string& line) {
        // Besides keeping lines whole, the lock covers localtime, whose result is a buffer shared
        // between calls.
        std::lock_guard<std::mutex> hold(lock_);
        if (!file_) return;
        std::time_t now = std::time(nullptr);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
        std::fprintf(file_, "%s %s\n", stamp, line.c_str());
        // Flushed line by line, so that what was logged last has left the process even if it is
        // killed.
        std::fflush(file_);
    }
    ~JXQLog() {
        if (file_) std::fclose(file_);
    }

  private:
    std::mutex lock_;
    FILE* file_ = nullptr;
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 6) return JXQUsage("missing arguments");
    JXQWaitForSignals(); // before any thread starts, so that all of them block the signals
    JXSConfig config;
    config.qmName = argv[1];
    long port = 0, platform = 0, level = 0;
    // Checked before the name becomes part of a directory path below.
    if (!JXWValidQmName(config.qmName))
        return JXQUsage("invalid queue manager name (1 to 48 of A-Z a-z 0-9 . _ / %)");
    // Port 0 passes. The number registered and printed later is the one Listen puts in bound, not
    // this one.
    if (!JXQInt(argv[2], 0, 65535, &port)) return JXQUsage("invalid port");
    config.dataDir = argv[3];
    if (config.dataDir.empty()) return JXQUsage("empty data directory");
    if (!JXQInt(argv[4], 1, 99, &platform)) return JXQUsage("invalid platform");
    if (!JXQInt(argv[5], 1, 99999, &level)) return JXQUsage("invalid command level");
    config.port = int(port);
    config.platform = JXLONG(platform);
    config.cmdLevel = JXLONG(level);
    if (int rc = JXQParseSwitches(argc, argv, &config)) return rc;

    std::string qmDir = config.dataDir + "/" + JXWDiskName(config.qmName);
    if (JXSMakeDirs(qmDir)) {
        std::fprintf(stderr, "jxqmd: cannot create %s\n", qmDir.c_str());
        return 1;
    }
    // The order of these locals matters. They are destroyed in reverse: the server before the
    // engine it refers to, the engine before the log its sink writes to, and this lock last. It
    // has to stay in main's scope, so that it covers the whole run.
    JXSFileLock running;
    // Taken before the log and the engine use the directory, so a second process for the same
    // queue manager leaves before it touches them.
    if (running.Lock(qmDir + "/jxqmd.lock", false)) {
        std::fprintf(stderr, "jxqmd: queue manager %s is already running\n", config.qmName.c_str());
        return 1;
    }
    JXQLog log;
    log.Open(qmDir + "/jxqmd.log");
    JXSEngine engine(config);
    // Set before Start, so that lines logged during the start reach the file too.
    engine.SetLogSink([&log](const std::string& line) { log.Write(line); });
    std::string error;
    if (engine.Start(&error)) {
        log.Write("start refused: " + error);
        std::fprintf(stderr, "jxqmd: %s: %s\n", config.qmName.c_str(), error.c_str());
        return 1;
    }
    std::vector<uint8_t> token;
    JXSReadFile(qmDir + "/admin.key", &token);
    JXSServer server(engine, token);
    int bound = 0;
    // The engine is already running at this point, so each failure from here on has to stop it
    // before returning.
    if (server.Listen(config.host, config.port, &bound)) {
        std::fprintf(stderr, "jxqmd: cannot listen on %s port %d\n", config.host.c_str(),
                     config.port);
        engine.Stop();
        return 1;
    }
    // The callback only sets the latch. The shutdown itself runs on the main thread, so a server
    // thread never has to stop the server it belongs to.
    server.OnStopRequest([](bool quiesce) { gStop.Request(quiesce); });
    server.SetMaxConnections(config.maxConnections);
    server.SetMaxPerAddress(config.maxPerAddress);
    server.SetAdminSlots(config.adminSlots);
    // Seconds to milliseconds: 10 becomes 10000, and the largest accepted value, 86400, gives
    // 86400000, which still fits an int.
    server.SetAdmitTimeout(config.admitSeconds * 1000);
    server.SetMaxUnadmittedPerAddress(config.unadmittedPerAddress);
    server.SetMaxUnadmitted(config.unadmitted);
    // Megabytes to bytes: 256 becomes 268435456. The cast comes before the shift because the
    // largest setting, 65536, gives 2 to the power 36, too big for a 32-bit int.
    server.SetFrameRoom(uint64_t(config.frameMemoryMb) << 20);
    if (!config.traceFile.empty()) server.SetTrace(config.traceFile);
    JXWDirEntry entry;
    entry.qmName = config.qmName;
    entry.host = config.host == "0.0.0.0" ? "127.0.0.1" : config.host;
    entry.port = bound;
    entry.pid = JXSCurrentPid();
    entry.platform = config.platform;
    entry.cmdLevel = config.cmdLevel;
    entry.flags = std::string(config.isDefault ? "D" : "") +
                  (entry.host.rfind("127.", 0) == 0 || entry.host == "localhost" ? "X" : "");
    if (JXSRegisterDirectory(config.dataDir, entry, &error)) {
        std::fprintf(stderr, "jxqmd: %s\n", error.c_str());
        engine.Stop();
        return 1;
    }
    server.Start();
    engine.SetAcceptor(
        [&server](intptr_t sock, const std::string& peer) { server.Adopt(sock, peer); });
    server.SetLifeline(config.lifelineSeconds);
    log.Write("started on " + entry.host + " port " + std::to_string(bound));
    // Printed only after the listener, the directory entry and the server are in place, so a
    // script that waits for this line can go on at once. The flush is needed because stdout is
    // fully buffered when it is a pipe.
    std::printf("JXQMD READY %s %d\n", config.qmName.c_str(), bound);
    std::fflush(stdout);

    bool quiesce = false;
    {
        std::unique_lock<std::mutex> hold(gStop.lock);
        // The predicate covers both spurious wake-ups and a stop requested before main got here.
        // The enclosing block then releases the lock, so later requests don't block during the
        // shutdown.
        gStop.cv.wait(hold, [] { return gStop.requested; });
        quiesce = gStop.quiesce;
    }
    if (quiesce) {
        engine.Quiesce();
        // Gives user connections up to 100 waits of 100 ms, about 10 seconds, to leave. After that
        // the stop goes ahead with whatever is still connected.
        for (int i = 0; i < 100 && engine.UserConnections() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    log.Write("stopping");
    engine.Stop();
    server.Stop();
    JXSUnregisterDirectory(config.dataDir, config.qmName, entry.pid);
    log.Write("stopped");
    return 0;
}
