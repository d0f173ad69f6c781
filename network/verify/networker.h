// The background worker's loop and the search hand-over, with the clock, the queue and the work
// behind an interface so that the timing rules can be run on a clock of the caller's.
#pragma once

#include <windows.h>
#include <cstdint>

#include "netint.h"
#include "putreq.h"

// Request types of AnalyserQueue.
enum AnalyserRequestType : int32_t {
    AR_COMMAND = 1, // a command that names no location, its message attached
    AR_END = 2,
    AR_ANALYSE = 3,       // analyse once the queue has been quiet for 1000 ms
    AR_ANALYSE_SOON = 4,  // ... for 20 ms
    AR_RELINK = 5,        // re-link the channels of one location (named by its key)
};
// A request of the search hand-over carries this flag and the change count it asks for
// (LocationRequest::count): one the quiet wait has served already is passed over.
constexpr uint32_t AR_SEARCH_REQUEST = 0x80000000;
constexpr DWORD AR_IDLE_WAIT_MS = 300000;
constexpr DWORD AR_QUIET_MS = 1000;
constexpr DWORD AR_QUIET_SOON_MS = 20;

// What the loop needs of the world.
class AnalyserHost {
  public:
    virtual ~AnalyserHost() = default;
    // Waits up to timeoutMs for the oldest request: CS_SEMQUEUE_TAKEN (request and its block
    // filled), CS_SEMQUEUE_TIMEOUT, or CS_SEMQUEUE_FAILED.
    virtual int Take(DWORD timeoutMs, LocationRequest* request, void** block) = 0;
    virtual DWORD Ticks() = 0;
    virtual void Pause(DWORD ms) = 0;
    virtual void Command(const LocationRequest& request, void* block) = 0;
    // One analysis (the host takes lock 1 around it).
    virtual void Analyse() = 0;
    virtual void Relink(const LocationRequest& request) = 0;
};

// The background worker of the program: started at the end of start-up, stopped at shutdown.
void StartBackgroundWorker();
void StopBackgroundWorker();

// Serves requests until an end request or a failed wait; frees every attached block.
void AnalyserLoop(AnalyserHost* host);
// Waits until the search has been quiet for "sdelay", takes the newest search over and
// analyses; again while the search changed during the analysis.
void AnalyserWaitQuiet(AnalyserHost* host);

// The search hand-over (PendingSearch under lock 0; the counters and the tick by atomic steps;
// ActiveSearch and SearchMatcher belong to the worker).
extern NetSearch* PendingSearch;
extern NetSearch* ActiveSearch;
extern volatile LONG SearchChangeCount;
extern volatile LONG SearchTakenCount;
extern volatile LONG SearchChangeTick;
extern NetMatcher SearchMatcher;
// The GUI side: keeps the new search (null: none) for the worker, moves the change time and,
// with no hand-over outstanding, asks for an analysis; a request that cannot be queued leaves
// the count as it was, so that the next change asks again.
void VerifyHandOverSearch(NetSearch* search, DWORD now);

// How the worker starts (tests put failing ones in place).
struct AnalyserStarters {
    int (*initQueue)(SemQueue* queue);
    HANDLE (*startThread)(LPTHREAD_START_ROUTINE routine, void* parameter);
};
extern AnalyserStarters AnalyserStart;
// What the status line was told when the worker could not start ("" when it started).
const char* AnalyserStartFailure();
// Puts a request without attached data on the worker's queue: 0, or -1 (not running, or the
// queue refused it).
int AnalyserQueueRequest(int32_t type, Location* location, uint32_t flags = 0, int32_t count = 0);
// Puts a request record of size bytes (data its message) on the worker's queue: 0,
// JXRC_Q_MGR_NOT_AVAILABLE while the worker has no queue, or JXRC_STORAGE_NOT_AVAILABLE.
int32_t AnalyserQueuePut(int32_t size, const void* record, void* data);
// Whether the network window is open, and its main window (null while it is not open or not
// made yet). Any thread; an unlocked read of the GUI thread's record.
bool NetworkWindowOpen();
HWND NetworkMainWindow();
