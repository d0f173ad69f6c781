// Benchmark of the event reader: 100,000 events injected on an event queue and read by the
// program's own reader, whose definition writes a log line and makes a console entry for each,
// against plain syncpoint gets of the same messages, each committed as the reader commits
// each event (run before and after the reader, the better time kept). EVENTS_BENCH_EVENTS
// changes the count. Prints both times and their ratio against its goal of 3.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "benchratio.h"
#include "cs.h"
#include "eventtest.h"
#include "jxtwin.h"
#include "prf.h"
#include "scratchdir.h"

namespace {

using Clock = std::chrono::steady_clock;
const char* const kQm = "QMEVBENCH";
const char* const kQueue = "BENCH.EVENTS";
constexpr double kGoal = 3.0;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

JXHOBJ OpenQueue(const JxtLibrary& lib, JXHCONN hconn, const char* name, JXLONG options) {
    JXOD od = JXOD_DEFAULT;
    memset(od.ObjectName, ' ', sizeof(od.ObjectName));
    memcpy(od.ObjectName, name, strlen(name));
    JXHOBJ h = -1;
    JXLONG cc, rc;
    lib.api.JXOPEN(hconn, &od, options, &h, &cc, &rc);
    return cc == JXCC_FAILED ? -1 : h;
}

// Fills the queue with the events: Queue High events about queues of their own names.
bool Fill(const JxtLibrary& lib, JXHCONN hconn, int events) {
    JXHOBJ put = OpenQueue(lib, hconn, kQueue, JXOO_OUTPUT);
    if (put == -1) return false;
    for (int i = 0; i < events; i++) {
        std::vector<uint8_t> data = EventMessage(2224)
                                        .Text(2015, "QMEVBENCH")
                                        .Text(2002, "APP.Q" + std::to_string(i % 100))
                                        .Int(35, i)
                                        .Int(36, 8)
                                        .Data();
        JXMD md = JXMD_DEFAULT;
        memcpy(md.Format, JXFMT_EVENT, 8);
        memset(md.ReplyToQMgr, ' ', sizeof(md.ReplyToQMgr));
        memcpy(md.ReplyToQMgr, kQm, strlen(kQm));
        JXPMO pmo = JXPMO_DEFAULT;
        pmo.Options = JXPMO_NO_SYNCPOINT;
        JXLONG cc, rc;
        lib.api.JXPUT(hconn, put, &md, &pmo, static_cast<JXLONG>(data.size()), data.data(), &cc,
                      &rc);
        if (cc == JXCC_FAILED) return false;
    }
    JXLONG cc, rc;
    lib.api.JXCLOSE(hconn, &put, 0, &cc, &rc);
    return true;
}

// The same messages got one by one under syncpoint, each committed.
double PlainGets(const JxtLibrary& lib, JXHCONN hconn, int events, int* got) {
    JXHOBJ in = OpenQueue(lib, hconn, kQueue, JXOO_INPUT_EXCLUSIVE);
    if (in == -1) return -1;
    std::vector<char> buffer(4096);
    *got = 0;
    Clock::time_point start = Clock::now();
    for (;;) {
        JXMD md = JXMD_DEFAULT;
        JXGMO gmo = JXGMO_DEFAULT;
        gmo.Options = JXGMO_SYNCPOINT | JXGMO_CONVERT | JXGMO_FAIL_IF_QUIESCING;
        JXLONG length = 0, cc, rc;
        lib.api.JXGET(hconn, in, &md, &gmo, static_cast<JXLONG>(buffer.size()), buffer.data(),
                      &length, &cc, &rc);
        if (cc == JXCC_FAILED) break;
        lib.api.JXCMIT(hconn, &cc, &rc);
        ++*got;
    }
    double seconds = Seconds(start);
    JXLONG cc, rc;
    lib.api.JXCLOSE(hconn, &in, 0, &cc, &rc);
    return *got == events ? seconds : -1;
}

} // namespace

int main() {
    int events = 100000;
    if (const char* env = getenv("EVENTS_BENCH_EVENTS")) events = atoi(env) > 0 ? atoi(env) : events;
    JxtWinQmgr qm;
    if (!qm.Start(kQm)) {
        printf("the stand-in queue manager did not start: %s\n", qm.Error().c_str());
        return 1;
    }
    SetEnvironmentVariableA("JX_DATA_DIR", qm.WinDir().c_str());
    std::string dlls = JxtWinPath(JXT_DLL_DIR);
    SetEnvironmentVariableA("JXM_DLL_PATH", dlls.c_str());
    std::string answer;
    if (!qm.Admin("script", {std::string("DEFINE QLOCAL(") + kQueue + ") MAXDEPTH(999999)"},
                  &answer)) {
        printf("the event queue was not defined: %s\n", answer.c_str());
        return 1;
    }
    JxtLibrary lib;
    JXHCONN hconn = -1;
    JXLONG cc, rc;
    if (!lib.Load("jxm.dll")) return 1;
    lib.api.JXCONN(kQm, &hconn, &cc, &rc);
    if (cc == JXCC_FAILED) return 1;

    if (!Fill(lib, hconn, events)) {
        printf("the event queue could not be filled\n");
        return 1;
    }
    int got = 0;
    double plain = PlainGets(lib, hconn, events, &got);

    // The reader: its definition logs a line and puts the event on the console.
    Location* location = TestLocation(kQm, "Benchmark");
    std::string log = TestScratchDir("events_bench") + "events.log";
    DeleteFileA(log.c_str());
    EventDefRequest d = Definition(EVENT_TYPE_DEFAULT, 0);
    d.consolePriority = 40;
    d.consoleType = 1;
    snprintf(d.logFile, sizeof(d.logFile), "%s", log.c_str());
    snprintf(d.logLine, sizeof(d.logLine), "%%d %%t %%r %%o %%(\\m 2002) %%(36)");
    if (!location || CreateDefinition(location, kQueue, d) != 0 || !Fill(lib, hconn, events)) {
        printf("the reader's queue was not made ready\n");
        return 1;
    }
    EventQueue* queue = FindEventQueue(location, kQueue);
    Clock::time_point start = Clock::now();
    if (StartEventThread(queue, location) != 0) return 1;
    while (queue->eventCount < events && queue->state != EVQ_STOPPED)
        Sleep(5);
    double reader = Seconds(start);
    int performed = queue->eventCount;
    StopEventThread(location, queue);
    while (queue->state != EVQ_STOPPED)
        Sleep(5);
    FileCacheReduce(0, 1);
    FreeTestLocations();
    // The plain gets once more, after the reader: the better of the two counts.
    int again = 0;
    double second = Fill(lib, hconn, events) ? PlainGets(lib, hconn, events, &again) : -1;
    if (second > 0 && (plain < 0 || second < plain)) {
        plain = second;
        got = again;
    }
    lib.api.JXDISC(&hconn, &cc, &rc);
    qm.Stop();
    if (plain < 0 || performed != events) {
        printf("a run failed (plain gets %d of %d, reader %d)\n", got, events, performed);
        return 1;
    }
    double ratio = reader / plain;
    printf("events_bench: %d events through the reader (a log line and a console entry each) "
           "%.3f s, plain syncpoint gets and commits %.3f s: ratio %.2f (goal at most %.0f: %s)\n",
           events, reader, plain, ratio, kGoal, ratio <= kGoal ? "met" : "not met");
    PrintRatio("events through the event reader to a log file and the console, against plain "
               "syncpoint gets and commits",
               ratio, BenchGoal::AtMost, kGoal);
    return 0;
}
