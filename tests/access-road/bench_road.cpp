// Benchmark of the road of a request: inquire-queue-manager round trips through one location
// (dispatch, put thread, command server, reply reader, reply matching, callback) against the
// same number of plain put-and-get round trips to the same command server through the
// stand-in's library without the program's layers. ROAD_BENCH_ROUNDS changes the count
// (10,000 by default).
#include "locfakes.h"
#include "roadfakes.h"

#include "cs.h"
#include "jxbind.h"
#include "jxthread.h"
#include "jxtwin.h"
#include "locdeps.h"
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
// Auto-reset event made in main: the wait that sees it clears it, so a signal cannot carry over
// into the next round.
HANDLE Answered = nullptr;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Dispatches this thread's messages until done answers true or the time is up; the caller must
// look at the location again to learn which. The unsigned difference stays right when the tick
// count wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
void Pump(DWORD ms, const Location* location, bool (*done)(const Location*)) {
    DWORD start = GetTickCount();
    while (!done(location) && GetTickCount() - start < ms) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        // Wakes on input, or after 10 ms at the latest, so that done is asked again even when no
        // message comes.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

// As the shell answers the location threads' messages.
LRESULT CALLBACK MainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The location's own messages carry the Location in lParam; for other messages the value is
    // only passed on.
    auto* location = reinterpret_cast<Location*>(lParam);
    switch (message) {
    case UM_LOCATION_CONNECTED:
        // The reader starts only when this message is dispatched, so main has to pump after
        // StartPutThread before requests can be answered.
        StartGetThread(location);
        return 0;
    case UM_START_PUT_THREAD:
        StartPutThread(location);
        return 0;
    case UM_GET_THREAD_ENDED:
        // When the reader ends first, the put thread is told to end as well; main waits for both
        // states to become 0.
        if (location->putState & LT_RUNNING) EndPutThread(location);
        LocationEndMessageTaken(location);
        return 0;
    case UM_PUT_THREAD_ENDED:
        LocationEndMessageTaken(location);
        return 0;
    case UM_LOCATION_CHANGED:
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

void SignalDone(PendingRequest* request, int32_t, const void*, int32_t, int, const char*) {
    // A call that leaves the request unfinished sets nothing, so a round ends with the completed
    // request and not with its first reply.
    if (request->done) SetEvent(Answered);
}

// Round trips through the location; seconds in all, or a negative value on failure.
double RoadRoundTrips(Location* location, int rounds) {
    Clock::time_point start = Clock::now();
    for (int i = 0; i < rounds; i++) {
        // One request is outstanding at a time, so the total is a sum of round trips and not a
        // measure of throughput.
        if (PCFDoCommand(nullptr, 1, 1, &TestQmgrTemplate, nullptr, nullptr, location, 1, 0,
                         SignalDone))
            return -1;
        // This wait dispatches no messages, so the reply must reach SignalDone without the help of
        // this thread's message loop.
        if (WaitForSingleObject(Answered, 10000) != WAIT_OBJECT_0) return -1;
    }
    return Seconds(start);
}

// The same command put and its reply got by hand on a connection of its own.
double PlainRoundTrips(int rounds) {
    // The program-wide table is filled when the location connects, so this function runs after
    // that.
    JXApiTable* api = &ServerApi;
    JXHCONN hconn = -1;
    JXLONG cc, rc;
    api->JXCONN(kQm, &hconn, &cc, &rc);
    if (cc == JXCC_FAILED) return -1;
    JXOD command = JXOD_DEFAULT;
    PadObjectField(command.ObjectName, "SYSTEM.ADMIN.COMMAND.QUEUE");
    JXOD reply = JXOD_DEFAULT;
    PadObjectField(reply.ObjectName, "SYSTEM.DEFAULT.MODEL.QUEUE");
    // The replies come to a queue created from the model under this name pattern; after the open,
    // ObjectName is what goes into ReplyToQ.
    PadObjectField(reply.DynamicQName, "BENCH.*");
    JXHOBJ out = -1, in = -1;
    api->JXOPEN(hconn, &command, JXOO_OUTPUT, &out, &cc, &rc);
    api->JXOPEN(hconn, &reply, JXOO_INPUT_EXCLUSIVE, &in, &cc, &rc);
    if (cc == JXCC_FAILED) return -1;
    PCFHeader h = MakeCommandHeader(JXCFT_COMMAND, JXCMD_INQUIRE_Q_MGR, JXCFC_LAST);
    char buffer[4096];
    // Connecting and opening stay outside the measured time, as the location is already connected
    // when its rounds are timed.
    Clock::time_point start = Clock::now();
    for (int i = 0; i < rounds; i++) {
        JXMD md = JXMD_DEFAULT;
        md.MsgType = JXMT_REQUEST;
        md.Report = JXRO_PASS_MSG_ID;
        memcpy(md.Format, JXFMT_ADMIN, 8);
        memcpy(md.ReplyToQ, reply.ObjectName, 48);
        JXPMO pmo = JXPMO_DEFAULT;
        // Outside a unit of work the command reaches the command server at once; nothing here
        // commits.
        pmo.Options = JXPMO_NO_SYNCPOINT;
        api->JXPUT(hconn, out, &md, &pmo, sizeof(h), &h, &cc, &rc);
        if (cc == JXCC_FAILED) return -1;
        // An answer can span several messages. Reading on to the last one keeps leftovers from
        // being taken for the next round's reply.
        for (;;) {
            JXMD got = JXMD_DEFAULT;
            JXGMO gmo = JXGMO_DEFAULT;
            gmo.Options = JXGMO_WAIT | JXGMO_NO_SYNCPOINT;
            gmo.WaitInterval = 10000;
            JXLONG length = 0;
            api->JXGET(hconn, in, &got, &gmo, sizeof(buffer), buffer, &length, &cc, &rc);
            if (cc == JXCC_FAILED) return -1;
            PCFHeader r;
            // Copied out because a char buffer need not be aligned for the header.
            memcpy(&r, buffer, sizeof(r));
            if (r.Control == JXCFC_LAST) break;
        }
    }
    double seconds = Seconds(start);
    api->JXCLOSE(hconn, &in, 0, &cc, &rc);
    api->JXCLOSE(hconn, &out, 0, &cc, &rc);
    api->JXDISC(&hconn, &cc, &rc);
    return seconds;
}

} // namespace

int main() {
    int rounds = 10000;
    // Text that is no number, zero or a negative count keeps the 10,000.
    if (const char* env = getenv("ROAD_BENCH_ROUNDS")) rounds = atoi(env) > 0 ? atoi(env) : rounds;
    FakeReset();
    JxtWinQmgr qm;
    if (!qm.Start(kQm, "--default")) {
        printf("the stand-in queue manager did not start: %s\n", qm.Error().c_str());
        return 1;
    }
    std::string dir = JxtWinPath(JXT_DLL_DIR);
    // Set before the location connects, because the binding looks up the library's directory when
    // it loads.
    SetEnvironmentVariableA("JXM_DLL_PATH", dir.c_str());
    SetEnvironmentVariableA("JX_DATA_DIR", qm.UnixDir().c_str());
    // Window, thread id and event must exist before the put thread starts, since the location's
    // threads report to them.
    MainWindow = RoadMessageWindow("RoadBenchMain", MainProc);
    GuiThreadId = GetCurrentThreadId();
    Answered = CreateEventA(nullptr, FALSE, FALSE, nullptr);

    Location l = MakeLocation(kQm);
    strcpy(l.replyQueue, "SYSTEM.DEFAULT.MODEL.QUEUE");
    Location* location = AddLocation(&l);
    StartPutThread(location);
    Pump(10000, location, [](const Location* x) {
        return (x->putState & LT_CONNECTED) && (x->getState & LT_CONNECTED);
    });
    if (!(location->getState & LT_CONNECTED)) {
        printf("the location did not connect\n");
        return 1;
    }
    // A twentieth of the rounds, 501 for 10,000; the added one gives at least one round when fewer
    // than 20 are asked for.
    RoadRoundTrips(location, rounds / 20 + 1); // warm up both paths
    PlainRoundTrips(rounds / 20 + 1);
    double road = RoadRoundTrips(location, rounds);
    double plain = PlainRoundTrips(rounds);
    // Both threads have to be gone before the fakes are reset and the queue manager stops, so this
    // comes before the results are judged.
    EndPutThread(location);
    Pump(10000, location, [](const Location* x) { return x->putState == 0 && x->getState == 0; });
    if (road < 0 || plain < 0) {
        printf("a round trip failed (road %.3f s, plain %.3f s)\n", road, plain);
        return 1;
    }
    // Seconds to microseconds per round: 2.5 s over 10,000 rounds prints 250.0 us.
    printf("%d inquire-queue-manager round trips through one location: %.3f s (%.1f us each)\n",
           rounds, road, road * 1e6 / rounds);
    printf("%d plain put-and-get round trips to the same command server: %.3f s (%.1f us each)\n",
           rounds, plain, plain * 1e6 / rounds);
    printf("ratio road / plain: %.2f (goal 1.3)\n", road / plain);
    FakeReset();
    qm.Stop();
    return 0;
}
