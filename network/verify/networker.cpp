// The background worker: one thread, fed through AnalyserQueue, that analyses the network on
// request (bursts of requests give one analysis once the queue has been quiet), re-links one
// location's channels after its channel status changed, and serves the program's own commands
// that name no location. The quiet wait of the search runs before lock 1 is taken; lock 1 is
// held around the analysis and the re-link only.
#include "networker.h"

#include <cstdio>
#include <cstring>

#include "cslist.h"
#include "csmem.h"
#include "csprofile.h"
#include "cstrace.h"
#include "jxstruct.h"
#include "accesshooks.h"
#include "netanalysis.h"
#include "nethooks.h"
#include "ownreq.h"
#include "textutil.h"

// The worker's queue: made by StartAnalyserThread on the GUI thread, used by the producers and
// the worker under its own guard, ended by the worker.
SemQueue AnalyserQueue = {};
// The open network window: set and cleared by the GUI thread; the worker reads it under lock 1,
// which the window's close holds while the record goes.
VerifyWindowRecord* CurrentVerifyWindow = nullptr;

NetSearch* PendingSearch = nullptr;
NetSearch* ActiveSearch = nullptr;
volatile LONG SearchChangeCount = 0;
volatile LONG SearchTakenCount = 0;
volatile LONG SearchChangeTick = 0;
NetMatcher SearchMatcher = UtilMatchWildNoCase;

namespace {

HANDLE NetwStartThread(LPTHREAD_START_ROUTINE routine, void* parameter) {
    // The resolution of a queue recurses through the network (at most 64 deep), so the worker
    // has a stack of its own size rather than the 20000 bytes of the other threads.
    return CreateThread(nullptr, 1024 * 1024, routine, parameter, 0, nullptr);
}

char NetwStartFailure[200] = ""; // GUI thread

// Requests reach the worker only while it runs; a request put after it ended would find the
// queue's semaphore closed.
bool NetwRunning() {
    return (ProgramState & PROGRAM_WORKER_RUNNING) != 0;
}

// The real world of the loop: the semaphore queue, the system's clock, and the work itself.
class NetwHost : public AnalyserHost {
  public:
    int Take(DWORD timeoutMs, LocationRequest* request, void** block) override {
        size_t length = 0;
        *block = nullptr;
        int got = CSSemQueueTake(&AnalyserQueue, timeoutMs, request, sizeof(*request), block,
                                 &length);
        if (got == CS_SEMQUEUE_TAKEN && length < sizeof(*request)) {
            memset(reinterpret_cast<char*>(request) + length, 0, sizeof(*request) - length);
            request->type = 0; // a short entry is no request of ours
        }
        return got;
    }
    DWORD Ticks() override { return GetTickCount(); }
    void Pause(DWORD ms) override { Sleep(ms); }
    void Command(const LocationRequest& r, void* block) override {
        if (!block) return;
        // A local request: its replies go straight to reply processing under its id.
        JXMD md;
        memset(&md, 0, sizeof(md));
        md.MsgType = JXMT_REQUEST;
        memcpy(md.MsgId, r.messageId, sizeof(md.MsgId));
        ReplyRouting routing = {nullptr, -1, nullptr, nullptr, &md};
        int stop = 0;
        ProcessCommand(&routing, &stop, block, r.dataLength);
    }
    void Analyse() override {
        NetHoldLocations();
        CSLock(CS_LOCK_NETWORK);
        DoAnalyseNetwork();
        CSUnlock(CS_LOCK_NETWORK);
        NetReleaseLocations();
    }
    void Relink(const LocationRequest& r) override { NetRelinkLocation(r.qmName, r.queueName); }
};

DWORD WINAPI AnalyserThread(LPVOID) {
    if (CSTraceOn) CSTraceEntry("AnalyserThread");
    if (AppOptions.po2 & PO2_AUTO_HTTP) NetShell.startHttpListener(nullptr);
    NetwHost host;
    AnalyserLoop(&host);
    CSSemQueueTerm(&AnalyserQueue);
    __atomic_and_fetch(&ProgramState, static_cast<uint16_t>(~PROGRAM_WORKER_RUNNING),
                       __ATOMIC_SEQ_CST);
    if (CSTraceOn) CSTraceExit("AnalyserThread", 0);
    return 0;
}

// Said once on the status line: without the worker nothing is analysed and the commands that
// name no location are refused.
void NetwSayNotStarted(DWORD error) {
    char reason[120];
    CSSystemErrorText(error, reason, sizeof(reason));
    snprintf(NetwStartFailure, sizeof(NetwStartFailure),
             "The background worker could not be started (%lu %s): no network analysis.",
             static_cast<unsigned long>(error), reason);
    if (StatusLine) SetWindowTextA(StatusLine, NetwStartFailure);
}

} // namespace

AnalyserStarters AnalyserStart = {CSSemQueueInit, NetwStartThread};

const char* AnalyserStartFailure() {
    return NetwStartFailure;
}

void AnalyserWaitQuiet(AnalyserHost* host) {
    for (;;) {
        // The search must have been quiet for "sdelay" before it is taken.
        for (;;) {
            DWORD delay = Profile.sdelay > 0 ? static_cast<DWORD>(Profile.sdelay) : 0;
            LONG d = static_cast<LONG>(host->Ticks() - delay -
                                       static_cast<DWORD>(SearchChangeTick));
            if (d >= 0) break;
            host->Pause(-d < 2000 ? static_cast<DWORD>(-d) : 2000);
        }
        LONG change = SearchChangeCount;
        if (SearchTakenCount != change) {
            CSLock(CS_LOCK_MEMORY);
            NetSearch* taken = PendingSearch;
            PendingSearch = nullptr;
            CSUnlock(CS_LOCK_MEMORY);
            if (ActiveSearch) CSFreeMem(ActiveSearch);
            ActiveSearch = taken;
            InterlockedExchange(&SearchTakenCount, change);
        }
        SearchMatcher = (AppOptions.po2 & PO2_CASE_SENSITIVE_SEARCH) ? UtilMatchWild
                                                                      : UtilMatchWildNoCase;
        host->Analyse();
        if (SearchTakenCount == SearchChangeCount) return;
    }
}

void AnalyserLoop(AnalyserHost* host) {
    DWORD wait = AR_IDLE_WAIT_MS;
    bool armed = false;
    for (;;) {
        LocationRequest r;
        void* block = nullptr;
        int got = host->Take(wait, &r, &block);
        if (got == CS_SEMQUEUE_FAILED) break;
        if (got == CS_SEMQUEUE_TIMEOUT) {
            if (armed) {
                AnalyserWaitQuiet(host);
                armed = false;
            }
            wait = AR_IDLE_WAIT_MS;
            continue;
        }
        bool end = false;
        switch (r.type) {
        case AR_COMMAND:
            host->Command(r, block);
            break;
        case AR_END:
            end = true;
            break;
        case AR_ANALYSE:
            wait = AR_QUIET_MS;
            armed = true;
            break;
        case AR_ANALYSE_SOON:
            // The search change it was queued for was taken by an analysis since.
            if ((r.flags & AR_SEARCH_REQUEST) && r.count - SearchTakenCount <= 0) break;
            wait = AR_QUIET_SOON_MS;
            armed = true;
            break;
        case AR_RELINK:
            host->Relink(r);
            break;
        default:
            break;
        }
        // The attached block lives as long as its request is served.
        if (block) CSFreeMem(block);
        if (end) break;
    }
}

uint32_t StartAnalyserThread() {
    if (CSTraceOn) CSTraceEntry("StartAnalyserThread");
    if (NetwRunning()) {
        if (CSTraceOn) CSTraceExit("StartAnalyserThread", 0);
        return 0;
    }
    memset(&AnalyserQueue, 0, sizeof(AnalyserQueue));
    DWORD error = 0;
    if (AnalyserStart.initQueue(&AnalyserQueue) != 0) {
        error = GetLastError() ? GetLastError() : ERROR_NOT_ENOUGH_MEMORY;
        AnalyserQueue.semaphore = nullptr;
    } else {
        // Set before the thread runs, so that requests of the GUI thread meanwhile are kept.
        __atomic_or_fetch(&ProgramState, PROGRAM_WORKER_RUNNING, __ATOMIC_SEQ_CST);
        HANDLE thread = AnalyserStart.startThread(AnalyserThread, nullptr);
        if (thread) {
            CloseHandle(thread);
        } else {
            error = GetLastError() ? GetLastError() : ERROR_NOT_ENOUGH_MEMORY;
            __atomic_and_fetch(&ProgramState, static_cast<uint16_t>(~PROGRAM_WORKER_RUNNING),
                               __ATOMIC_SEQ_CST);
            CSSemQueueTerm(&AnalyserQueue);
        }
    }
    if (error) NetwSayNotStarted(error);
    if (CSTraceOn) CSTraceExit("StartAnalyserThread", error);
    return error;
}

int StopAnalyserThread() {
    if (CSTraceOn) CSTraceEntry("StopAnalyserThread");
    int rc = NetwRunning() ? AnalyserQueueRequest(AR_END, nullptr) : 0;
    if (CSTraceOn) CSTraceExit("StopAnalyserThread", static_cast<uint32_t>(rc));
    return rc;
}

int AnalyserQueueRequest(int32_t type, Location* location, uint32_t flags, int32_t count) {
    if (!NetwRunning()) return -1;
    LocationRequest r;
    memset(&r, 0, sizeof(r));
    r.type = type;
    r.flags = flags;
    r.count = count;
    if (location) {
        // The location is named by its key: it may be gone by the time the worker looks.
        memcpy(r.qmName, location->qmName, sizeof(r.qmName) < LOC_NAME ? sizeof(r.qmName) : LOC_NAME);
        memcpy(r.queueName, location->monitorQueue,
               sizeof(r.queueName) < LOC_NAME ? sizeof(r.queueName) : LOC_NAME);
        r.location = location;
    }
    return CSSemQueuePut(&AnalyserQueue, sizeof(r), &r, nullptr);
}

int RequestNetworkAnalysis(int immediate, int force) {
    if (!force && !(AppOptions.po & PO_AUTO_ANALYSE)) return 0;
    if (!NetwRunning()) return 0;
    return AnalyserQueueRequest(immediate ? AR_ANALYSE_SOON : AR_ANALYSE, nullptr);
}

int RequestChannelAnalysis(Location* location) {
    if (!location || !NetwRunning()) return 0;
    return AnalyserQueueRequest(AR_RELINK, location);
}

void VerifyHandOverSearch(NetSearch* search, DWORD now) {
    CSLock(CS_LOCK_MEMORY);
    NetSearch* replaced = PendingSearch;
    PendingSearch = search;
    CSUnlock(CS_LOCK_MEMORY);
    if (replaced) CSFreeMem(replaced);
    InterlockedExchange(&SearchChangeTick, static_cast<LONG>(now));
    if (SearchChangeCount - SearchTakenCount > 0) return; // one request is on its way already
    LONG count = InterlockedIncrement(&SearchChangeCount);
    if (AnalyserQueueRequest(AR_ANALYSE_SOON, nullptr, AR_SEARCH_REQUEST, count) != 0)
        InterlockedDecrement(&SearchChangeCount); // lost: the next change asks again
}

void StartBackgroundWorker() {
    StartAnalyserThread();
}

void StopBackgroundWorker() {
    StopAnalyserThread();
}

// The command engine's requests for locations without a put thread of their own come here.
int32_t AnalyserQueuePut(int32_t size, const void* record, void* data) {
    if (!AnalyserQueue.semaphore) return JXRC_Q_MGR_NOT_AVAILABLE;
    return CSSemQueuePut(&AnalyserQueue, size, record, data) ? JXRC_STORAGE_NOT_AVAILABLE : 0;
}

bool NetworkWindowOpen() {
    return CurrentVerifyWindow != nullptr;
}

HWND NetworkMainWindow() {
    VerifyWindowRecord* verify = CurrentVerifyWindow;
    return verify ? verify->mainWindow : nullptr;
}
