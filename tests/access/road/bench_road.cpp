// Benchmark of the road of a request: inquire-queue-manager round trips through one location
// (dispatch, put thread, command server, reply reader, reply matching, callback) against the
// same number of plain put-and-get round trips to the same command server through the
// stand-in's library without the program's layers. ROAD_BENCH_ROUNDS changes the count
// (10,000 by default).
#include "locfakes.h"
#include "roadfakes.h"
#include "roadstandin.h"

#include "cs.h"
#include "jxbind.h"
#include "jxthread.h"
#include "jxtwin.h"
#include "accesshooks.h"
#include "pcfcmd.h"
#include "pcfmsg.h"
#include "qaccess.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;
const char* const kQm = "QMBENCH";
HANDLE Answered = nullptr;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

void SignalDone(PendingRequest* request, int32_t, const void*, int32_t, int, const char*) {
    if (request->done) SetEvent(Answered);
}

// Round trips through the location; seconds in all, or a negative value on failure.
double RoadRoundTrips(Location* location, int rounds) {
    Clock::time_point start = Clock::now();
    for (int i = 0; i < rounds; i++) {
        if (PCFDoCommand(nullptr, 1, 1, &TestQmgrTemplate, nullptr, nullptr, location, 1, 0,
                         SignalDone))
            return -1;
        if (WaitForSingleObject(Answered, 10000) != WAIT_OBJECT_0) return -1;
    }
    return Seconds(start);
}

// The same command put and its reply got by hand on a connection of its own.
double PlainRoundTrips(int rounds) {
    RoadPlainConnection c;
    if (!RoadPlainOpen(&c, kQm, "SYSTEM.DEFAULT.MODEL.QUEUE")) return -1;
    PCFHeader h = MakeCommandHeader(JXCFT_COMMAND, JXCMD_INQUIRE_Q_MGR, JXCFC_LAST);
    char buffer[4096];
    JXLONG cc, rc;
    Clock::time_point start = Clock::now();
    for (int i = 0; i < rounds; i++) {
        if (!RoadPlainPut(&c, &h, sizeof(h))) return -1;
        for (;;) {
            JXMD got = JXMD_DEFAULT;
            JXGMO gmo = JXGMO_DEFAULT;
            gmo.Options = JXGMO_WAIT | JXGMO_NO_SYNCPOINT;
            gmo.WaitInterval = 10000;
            JXLONG length = 0;
            ServerApi.JXGET(c.hconn, c.in, &got, &gmo, sizeof(buffer), buffer, &length, &cc, &rc);
            if (cc == JXCC_FAILED) return -1;
            PCFHeader r;
            memcpy(&r, buffer, sizeof(r));
            if (r.Control == JXCFC_LAST) break;
        }
    }
    double seconds = Seconds(start);
    RoadPlainClose(&c);
    return seconds;
}

} // namespace

int main() {
    int rounds = 10000;
    if (const char* env = getenv("ROAD_BENCH_ROUNDS")) rounds = atoi(env) > 0 ? atoi(env) : rounds;
    FakeReset();
    JxtWinQmgr qm;
    if (!RoadBenchStartQmgr(&qm, kQm)) return 1;
    MainWindow = RoadMessageWindow("RoadBenchMain", RoadBenchMainProc);
    GuiThreadId = GetCurrentThreadId();
    Answered = CreateEventA(nullptr, FALSE, FALSE, nullptr);

    Location l = MakeLocation(kQm);
    strcpy(l.replyQueue, "SYSTEM.DEFAULT.MODEL.QUEUE");
    Location* location = RoadBenchConnect(&l);
    if (!location) return 1;
    RoadRoundTrips(location, rounds / 20 + 1); // warm up both paths
    PlainRoundTrips(rounds / 20 + 1);
    double road = RoadRoundTrips(location, rounds);
    double plain = PlainRoundTrips(rounds);
    EndPutThread(location);
    RoadBenchPump(10000, location,
                  [](const Location* x) { return x->putState == 0 && x->getState == 0; });
    if (road < 0 || plain < 0) {
        printf("a round trip failed (road %.3f s, plain %.3f s)\n", road, plain);
        return 1;
    }
    printf("%d inquire-queue-manager round trips through one location: %.3f s (%.1f us each)\n",
           rounds, road, road * 1e6 / rounds);
    printf("%d plain put-and-get round trips to the same command server: %.3f s (%.1f us each)\n",
           rounds, plain, plain * 1e6 / rounds);
    printf("ratio road / plain: %.2f (goal 1.3)\n", road / plain);
    FakeReset();
    qm.Stop();
    return 0;
}
