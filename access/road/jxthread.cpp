// The location threads: the put thread with its request queue, connection retries, polling
// of single-thread locations and end; the reply reader; and the start-up load of the
// locations file.
#include "jxthread.h"

#include "accesshooks.h"
#include "broker.h"
#include "csmessages.h"
#include "ownreq.h"
#include "cs.h"
#include "jxbind.h"
#include "location.h"
#include "locpriv.h"
#include "lookup.h"
#include "ownids.h"
#include "pcfcmd.h"
#include "pcfmsg.h"
#include "putreq.h"
#include "qaccess.h"
#include "qload.h"
#include "replydrain.h"
#include "roadpriv.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <vector>

namespace {

// Makes the test of a put thread's state, its start, the queueing of a request and the
// closing of its queue at the thread's end one step each, so that no request is queued on a
// queue that is being closed and no two threads are started for one location.
std::recursive_mutex JXTQueueGuard;

// The reason a request gets when its put thread cannot take it.
constexpr int32_t JXT_NOT_RUNNING = JXRC_Q_MGR_NOT_AVAILABLE;

// A request taken out of a closing queue, answered after the queue is gone.
struct JXTLeftOver {
    LocationRequest request;
    void* data;
};

// Closes the put thread's queue and hands back what still waited in it. A location that starts
// its put thread again once this one has gone (a request came after its end was asked) keeps
// the queue and what waits in it for the next thread.
std::vector<JXTLeftOver> JXTCloseQueue(Location* location) {
    std::vector<JXTLeftOver> left;
    std::lock_guard<std::recursive_mutex> hold(JXTQueueGuard);
    if (!location->putRequests.semaphore) return left;
    if ((location->status & LS_RESTART) && !(ProgramState & PROGRAM_ENDING) &&
        !location->deletePending)
        return left;
    for (;;) {
        JXTLeftOver entry;
        memset(&entry.request, 0, sizeof(entry.request));
        entry.data = nullptr;
        if (CSSemQueueTake(&location->putRequests, 0, &entry.request, sizeof(entry.request),
                           &entry.data, nullptr) != CS_SEMQUEUE_TAKEN)
            break;
        left.push_back(entry);
    }
    CSSemQueueTerm(&location->putRequests);
    return left;
}

// The wait of a polling pass by the polling counter before it is lowered.
DWORD JXTPollWait(int32_t counter) {
    if (counter == 5) return 500;
    if (counter == 4 || counter == 3) return 1000;
    return 2000;
}

int32_t JXTFailReason(const Location* location) {
    return location->connectReason ? location->connectReason : JXRC_HCONN_ERROR;
}

// Gives the location's reply buffer up for another (or none).
void JXTSetReplyBuffer(Location* location, char* buffer, int32_t size) {
    if (location->replyBuffer) CSFreeMem(location->replyBuffer);
    location->replyBuffer = buffer;
    location->replyBufferSize = size;
}

// Connects the put side again after a failure; its own connection is given up first.
int JXTReconnect(Location* location) {
    if (location->putHconn != -1)
        StopLocationConnection(&location->putHconn, location, location->putState & LT_CLIENT,
                               CONNECT_PUT);
    return InitialiseJX(nullptr, location->targetQmName, location, &location->putHconn,
                        CONNECT_PUT);
}

// A request for a location reached through this one keeps that location until it is done
// (RoadxQueueToThread counted it); the thread touches the request's location no more.
void JXTRequestDone(Location* thread, const LocationRequest& request) {
    if (request.location && request.location != thread)
        InterlockedDecrement(&request.location->requestsElsewhere);
}

// Requests still queued are answered, not dropped: no thread takes them.
void JXTFailEach(Location* location, std::vector<JXTLeftOver>& left) {
    for (JXTLeftOver& entry : left) {
        FailPutRequest(location, &entry.request, entry.data, JXTFailReason(location));
        JXTRequestDone(location, entry.request);
    }
}

void JXTFailLeftOvers(Location* location) {
    std::vector<JXTLeftOver> left = JXTCloseQueue(location);
    JXTFailEach(location, left);
}

// A thread's last act: its state word becomes 0 and its end message goes to MainWindow. The
// location must outlive the message, which names it: the message is counted before the word
// is cleared, so no check finds the thread gone while its message is still to come, and the
// location stays (LocxBusy) until the GUI thread has taken the message. The thread touches the
// location no more afterwards. Its trace exit line is written first: once the word is 0 the
// program may free everything and close the trace, and a line written after would be lost.
void JXTPostEnd(Location* location, UINT message, volatile uint16_t* state,
                const char* threadName) {
    if (CSTraceOn) CSTraceExit(threadName, 0);
    HWND main = MainWindow;
    if (main) InterlockedIncrement(&location->endMessages);
    {
        std::lock_guard<std::recursive_mutex> hold(JXTQueueGuard);
        RoadxStateStore(state, 0);
    }
    if (main && !PostMessageA(main, message, 0, reinterpret_cast<LPARAM>(location)))
        InterlockedDecrement(&location->endMessages);
}

// Runs one request taken from the queue; false when the thread must end.
bool JXTRunRequest(Location* location, LocationRequest* request, void* data) {
    switch (request->type) {
    case LRQ_PUT:
    case LRQ_LOAD:
        if (location->status & LS_CONN_FAILED) {
            int rc = JXTReconnect(location);
            if (location->status & LS_CONN_FAILED) {
                FailPutRequest(location, request, data, rc ? rc : JXTFailReason(location));
                return true;
            }
        }
        if (request->type == LRQ_PUT) return ProcessPutRequest(location, request, data) == 0;
        {
            auto* job = static_cast<TrunoParms*>(data);
            job->api = LocationApi(location->putState);
            job->hconn = location->putHconn;
            LoadQueueMessages(job, request);
            CSFreeMem(data);
        }
        return true;
    case LRQ_END:
        if (data) CSFreeMem(data);
        return false;
    default:
        if (data) CSFreeMem(data);
        return true;
    }
}

void JXTPutThreadEnd(Location* location) {
    // A single-thread location's put thread is its reader too.
    if (location->options & LO_SINGLE_THREAD) BrokerReaderEnding(location);
    StopLocationConnection(&location->putHconn, location, location->putState & LT_CLIENT,
                           CONNECT_PUT);
    if (location->options & LO_SINGLE_THREAD) {
        JXTSetReplyBuffer(location, nullptr, 0);
        RoadxStateStore(&location->getState, 0);
    }
    JXTFailLeftOvers(location);
    JXTPostEnd(location, UM_PUT_THREAD_ENDED, &location->putState, "PutThread");
}

} // namespace

int (*LocationRequestWait)(SemQueue*, DWORD, void*, size_t, void**, size_t*) = CSSemQueueTake;

// ---------------------------------------------------------------------------------------------
// Shared helpers

bool RoadxPostMain(UINT message, Location* location) {
    return MainWindow &&
           PostMessageA(MainWindow, message, 0, reinterpret_cast<LPARAM>(location)) != FALSE;
}

void RoadxReplyText(HWND window, const char* text) {
    if (!window) return;
    size_t n = strlen(text) + 1;
    auto* copy = static_cast<char*>(CSGetMem(n));
    if (!copy) return;
    memcpy(copy, text, n);
    if (!PostMessageA(window, UM_STATUS_TEXT, 0, reinterpret_cast<LPARAM>(copy))) CSFreeMem(copy);
}

void RoadxQueueError(char* text, size_t size, const char* what, const char* qmName,
                     const char* queue, int32_t reason) {
    snprintf(text, size, "%s '%s/%s' RC(%ld) %s", what, qmName, queue, static_cast<long>(reason),
             GetReasonText(reason));
}

int RoadxQueueToThread(Location* target, const LocationRequest* request, void* data) {
    std::lock_guard<std::recursive_mutex> hold(JXTQueueGuard);
    if (!(target->putState & (LT_RUNNING | LT_START_ASKED))) {
        int rc = StartPutThread(target);
        if (rc) return rc;
    }
    // A thread asked to end takes nothing queued behind its end: the request waits in the
    // queue for the thread that is started again once this one has gone (the GUI thread starts
    // it on the end message; until then the kept queue takes the requests).
    bool restarting = (target->status & LS_RESTART) && target->putRequests.semaphore;
    if (target->putState & LT_ENDING) {
        if (!restarting && target->putRequests.semaphore) {
            LocxStatusOr(target, LS_RESTART);
            RoadxPostMain(UM_LOCATION_CHANGED, target);
        }
    } else if (!(target->putState & (LT_RUNNING | LT_START_ASKED)) && !restarting) {
        return JXT_NOT_RUNNING;
    }
    if (!target->putRequests.semaphore) return JXT_NOT_RUNNING;
    // A request for another location (one reached through the target) keeps that location
    // alive while it waits and runs (JXTRequestDone).
    Location* other =
        request->location && request->location != target ? request->location : nullptr;
    if (other) InterlockedIncrement(&other->requestsElsewhere);
    if (CSSemQueuePut(&target->putRequests, sizeof(*request), request, data)) {
        if (other) InterlockedDecrement(&other->requestsElsewhere);
        return JXRC_STORAGE_NOT_AVAILABLE;
    }
    return 0;
}

// Under lock 5 or the location tree the view is told by a posted message: a sent one would
// wait for the GUI thread, which may be waiting for that lock.
void RoadxSetStatus(Location* location, uint32_t set, uint32_t clear) {
    if (CSLockDepth(CS_LOCK_REPLIES) == 0 && !LocationTreeHeld()) {
        SetLocationStatus(location, set, clear, 0);
        return;
    }
    // Every message posted goes before the operator's input: none for a word that stays.
    LONG before, after;
    do {
        before = location->status;
        after = static_cast<LONG>((static_cast<uint32_t>(before) | set) & ~clear);
    } while (InterlockedCompareExchange(&location->status, after, before) != before);
    if (after != before) RoadxPostMain(UM_LOCATION_CHANGED, location);
}

bool RoadxConnectionLost(int32_t reason) {
    return reason == JXRC_HCONN_ERROR || reason == JXRC_HOBJ_ERROR ||
           reason == JXRC_CONNECTION_BROKEN || reason == JXRC_Q_MGR_QUIESCING ||
           reason == JXRC_Q_MGR_STOPPING;
}

JXApiTable* LocationApi(uint16_t state) {
    return (state & LT_CLIENT) ? &ClientApi : &ServerApi;
}

// ---------------------------------------------------------------------------------------------
// Starting and ending

int StartPutThread(Location* location) {
    std::lock_guard<std::recursive_mutex> hold(JXTQueueGuard);
    if ((location->putState & LT_RUNNING) || (location->status & LS_RESTART) ||
        (ProgramState & PROGRAM_ENDING) || location->deletePending)
        return 0;
    if (location->putState & LT_START_ASKED) return 0; // a start is already on its way
    // The queue is still there when the thread before this one kept it for this one.
    bool kept = location->putRequests.semaphore != nullptr;
    int rc = kept ? 0 : CSSemQueueInit(&location->putRequests);
    if (rc) return rc;
    RoadxStateStore(&location->putState, LT_START_ASKED);
    if (!CSCreateThread(PutThread, location, &location->putThreadId)) {
        rc = static_cast<int>(GetLastError());
        // What a kept queue holds is answered by the caller's TakeThreadEnd, not here: that
        // takes lock 5, and a reader holding lock 5 may be waiting for JXTQueueGuard.
        if (!kept) CSSemQueueTerm(&location->putRequests);
        RoadxStateStore(&location->putState, 0);
        return rc ? rc : -1;
    }
    return 0;
}

int StartGetThread(Location* location) {
    if ((location->getState & LT_RUNNING) || (location->status & LS_RESTART) ||
        location->deletePending)
        return 0;
    RoadxStateStore(&location->getState, LT_START_ASKED);
    if (!CSCreateThread(GetThread, location, &location->getThreadId)) {
        RoadxStateStore(&location->getState, 0);
        return static_cast<int>(GetLastError());
    }
    return 0;
}

void LocationEndMessageTaken(Location* location) {
    if (location && location->endMessages > 0) InterlockedDecrement(&location->endMessages);
}

int EndPutThread(Location* location) {
    if (location->getState & LT_RUNNING) return EndGetThread(location);
    std::lock_guard<std::recursive_mutex> hold(JXTQueueGuard);
    if (!(location->putState & (LT_RUNNING | LT_START_ASKED)) || (location->putState & LT_ENDING))
        return 0;
    LocationRequest end;
    memset(&end, 0, sizeof(end));
    end.type = LRQ_END;
    end.location = location;
    if (!location->putRequests.semaphore ||
        CSSemQueuePut(&location->putRequests, sizeof(end), &end, nullptr))
        return JXRC_STORAGE_NOT_AVAILABLE;
    RoadxStateSet(&location->putState, LT_ENDING);
    RoadxPostMain(UM_LOCATION_CHANGED, location);
    return 0;
}

int EndGetThread(Location* location) {
    if (!(location->getState & LT_RUNNING) || !(location->putState & LT_RUNNING)) return 0;
    RoadxPostMain(UM_LOCATION_CHANGED, location);
    auto* stop = static_cast<PCFHeader*>(CSGetMem(sizeof(PCFHeader)));
    if (!stop) return JXRC_STORAGE_NOT_AVAILABLE;
    *stop = MakeCommandHeader(JXCFT_COMMAND, MYCMD_STOP_READER, JXCFC_LAST);
    int rc = QueuePutRequest(nullptr, nullptr, location, PRQ_OWN_QUEUES | PRQ_EXPIRY_15S, nullptr,
                             stop, PCF_HEADER_LENGTH);
    if (rc) CSFreeMem(stop);
    return rc;
}

void TakeThreadEnd(Location* location, bool putThread) {
    bool otherRuns =
        putThread ? (location->getState & LT_RUNNING) : (location->putState & LT_RUNNING);
    if (otherRuns) {
        if (putThread)
            EndGetThread(location);
        else
            EndPutThread(location);
    } else if ((location->status & LS_RESTART) && !(ProgramState & PROGRAM_ENDING)) {
        SetLocationStatus(location, 0, LS_RESTART, 0);
        StartPutThread(location);
    }
    // Answered outside JXTQueueGuard: failing a request takes lock 5.
    std::vector<JXTLeftOver> left;
    {
        std::lock_guard<std::recursive_mutex> hold(JXTQueueGuard);
        // The queue stays while a restart is still due (JXTCloseQueue keeps it then).
        if (!(location->putState & (LT_RUNNING | LT_START_ASKED))) left = JXTCloseQueue(location);
    }
    JXTFailEach(location, left);
}

// ---------------------------------------------------------------------------------------------
// The put thread

DWORD WINAPI PutThread(LPVOID parameter) {
    auto* location = static_cast<Location*>(parameter);
    if (CSTraceOn) CSTraceEntry("PutThread");
    {
        // An end asked for before the thread ran still holds: its connect must not wait for
        // the operator.
        std::lock_guard<std::recursive_mutex> hold(JXTQueueGuard);
        uint16_t state =
            (location->options & LO_SINGLE_THREAD) ? LT_RUNNING | LT_POLLING : LT_RUNNING;
        RoadxStateReplace(&location->putState, state, LT_ENDING);
    }
    InitialiseJX(nullptr, location->targetQmName, location, &location->putHconn, CONNECT_PUT);
    bool running = location->putHconn != -1;
    while (running) {
        DWORD wait;
        bool timeoutEnds = false;
        bool failed = (location->status & LS_CONN_FAILED) != 0;
        if (failed) {
            if (location->retryInterval == 0) break;
            wait = static_cast<DWORD>(location->retryInterval) * 1000;
            RoadxStateSet(&location->putState, LT_RETRYING);
        } else if ((location->putState & LT_POLLING) && location->pollCounter > 0) {
            ReadReplyQueue(location, 0);
            location->pollRounds++;
            wait = JXTPollWait(location->pollCounter);
            location->pollCounter--;
            if (SwitchDebug) RoadxPostMain(UM_LOCATION_CHANGED, location);
        } else if ((location->options & LO_AUTO_CONNECT) || location->discInterval == 0) {
            wait = 900000;
        } else {
            wait = static_cast<DWORD>(location->discInterval) * 1000;
            timeoutEnds = true;
        }

        LocationRequest request;
        void* data = nullptr;
        int taken = LocationRequestWait(&location->putRequests, wait, &request, sizeof(request),
                                        &data, nullptr);
        if (taken == CS_SEMQUEUE_FAILED) break;
        if (taken == CS_SEMQUEUE_TIMEOUT) {
            if (failed)
                JXTReconnect(location);
            else if (timeoutEnds)
                break;
            continue;
        }
        running = JXTRunRequest(location, &request, data);
        JXTRequestDone(location, request);
    }
    JXTPutThreadEnd(location); // writes the exit line before the end is seen
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The reply reader

DWORD WINAPI GetThread(LPVOID parameter) {
    auto* location = static_cast<Location*>(parameter);
    if (CSTraceOn) CSTraceEntry("GetThread");
    RoadxStateStore(&location->getState, LT_RUNNING);
    if (InitialiseJX(nullptr, nullptr, location, &location->getHconn, CONNECT_READER) == 0)
        ReadReplyQueue(location, 1);
    // Nothing more arrives for the broker inquiries this reader runs.
    BrokerReaderEnding(location);
    StopLocationConnection(&location->getHconn, location, location->getState & LT_CLIENT,
                           CONNECT_READER);
    JXTSetReplyBuffer(location, nullptr, 0);
    JXTPostEnd(location, UM_GET_THREAD_ENDED, &location->getState, "GetThread");
    return 0;
}

namespace {

bool JXTGrowReplyBuffer(Location* location, int32_t size, char* text, size_t textSize) {
    auto* buffer = static_cast<char*>(CSGetMem(static_cast<size_t>(size)));
    if (!buffer) {
        snprintf(text, textSize, "Error allocating %ld bytes", static_cast<long>(size));
        return false;
    }
    JXTSetReplyBuffer(location, buffer, size);
    return true;
}

bool JXTBlankFormat(const JXMD& md) {
    return memcmp(md.Format, JXFMT_NONE, 8) == 0;
}

// The reader takes its reply queue back from a program that inhibited gets on it, once.
bool JXTReopenReplyQueue(Location* location, JXApiTable* api) {
    JXLONG cc, reason;
    CloseCachedHandle(&location->getHandles, location->replyHobj, location->getHconn, api, &cc,
                      &reason);
    location->replyHobj = -1;
    const char* queue =
        location->openReplyQueue[0] ? location->openReplyQueue : location->replyQueue;
    char name[LOC_NAME];
    snprintf(name, sizeof(name), "%s", queue);
    JXHOBJ hobj = -1;
    int rc = OpenQueueRetry(&hobj, location->getHconn, api, &location->getHandles,
                            location->targetQmName, name, location->replyPrefix,
                            location->openReplyQueue,
                            JXOO_READ_AHEAD | JXOO_INPUT_EXCLUSIVE | JXOO_OUTPUT | JXOO_SET);
    if (rc) return false;
    location->replyHobj = hobj;
    PinCachedHandle(location->getHandles, hobj);
    return true;
}

} // namespace

int ReadReplyQueue(Location* location, int wait) {
    JXApiTable* api = LocationApi(location->getState);
    char text[400] = "";
    if (!location->replyBuffer && !JXTGrowReplyBuffer(location, 4096, text, sizeof(text))) {
        AccessShell.operationalError(text, location, OPERR_LOCATION);
        return 0;
    }
    // A reader that waits hands its replies to the location's reply worker.
    ReplyDrain* drain = wait ? ReplyDrainStart(location) : nullptr;
    bool limited = location->discInterval > 0 && !(location->options & LO_AUTO_CONNECT);
    int32_t waited = 0; // seconds counted as waited since the start or the last message
    bool readAny = false, reopened = false;
    while (!(ProgramState & PROGRAM_ENDING)) {
        JXMD md = JXMD_DEFAULT;
        md.Encoding = JXENC_NATIVE;
        md.CodedCharSetId = JXCCSI_Q_MGR;
        JXGMO gmo = JXGMO_DEFAULT;
        gmo.Options = JXGMO_WAIT | JXGMO_NO_SYNCPOINT | JXGMO_FAIL_IF_QUIESCING | JXGMO_CONVERT;
        int32_t seconds = 600;
        if (limited && location->discInterval - waited < seconds)
            seconds = location->discInterval - waited;
        gmo.WaitInterval = wait ? (seconds > 0 ? seconds : 0) * 1000 : 0;
        JXLONG length = 0, cc, reason;
        api->JXGET(location->getHconn, location->replyHobj, &md, &gmo,
                   location->replyBufferSize - 10, location->replyBuffer, &length, &cc, &reason);
        bool handle = reason == JXRC_NONE || (reason == JXRC_FORMAT_ERROR && !JXTBlankFormat(md));
        if (handle) {
            waited = 0;
            readAny = true;
            if (location->putState & LT_POLLING) location->pollCounter = 2;
            if (drain && ReplyDrainTakes(md) &&
                ReplyDrainHand(drain, md, location->replyBuffer, length))
                continue;
            if (drain) ReplyDrainSettle(drain); // after the replies read before it
            int stop = 0;
            AnalyseCommand(location, &stop, location->getHconn, &md, location->replyBuffer, length);
            if (stop) break;
            continue;
        }
        if (reason == JXRC_FORMAT_ERROR) continue; // a blank-format message that cannot be read
        if (reason == JXRC_TRUNCATED_MSG_FAILED) {
            waited = 0;
            if (length < 0 || length > INT32_MAX - 10 ||
                !JXTGrowReplyBuffer(location, length + 10, text, sizeof(text))) {
                if (!text[0])
                    snprintf(text, sizeof(text), "Error allocating %ld bytes",
                             static_cast<long>(length));
                break;
            }
            continue;
        }
        if (reason == JXRC_NO_MSG_AVAILABLE) {
            if (!wait) break;
            waited += 600;
            if (limited && waited >= location->discInterval) break;
            continue;
        }
        if (reason == JXRC_GET_INHIBITED) {
            bool mayReopen = !(AppOptions.po & PO_NO_JXSET_REPLY_QUEUE) && !readAny && !reopened;
            if (mayReopen && JXTReopenReplyQueue(location, api)) {
                reopened = true;
                continue;
            }
            break;
        }
        if (reason == JXRC_Q_DELETED || reason == JXRC_CALL_IN_PROGRESS) break;
        if (RoadxConnectionLost(reason)) SetLocationStatus(location, LS_CONN_FAILED, 0, 0);
        snprintf(text, sizeof(text), "Error on JXGET from queue '%s' RC(%ld) %s",
                 location->openReplyQueue, static_cast<long>(reason), GetReasonText(reason));
        break;
    }
    ReplyDrainEnd(drain);
    if (text[0]) AccessShell.operationalError(text, location, OPERR_LOCATION);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The locations file

bool LoadLocationsFile(char* textBuffer) {
    (void)textBuffer; // the caller's work buffer; the texts here are built in their own
    char path[MAX_PATH + 16];
    if (ConfigPath && ConfigPath[0])
        snprintf(path, sizeof(path), "%s", ConfigPath);
    else
        snprintf(path, sizeof(path), "%sTARVO.CFG", CSConfigDir);
    bool exists = GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
    bool failed = AccessShell.readConfigFile(exists ? 1 : 0) != 0;
    if (failed) {
        DWORD error = GetLastError();
        char text[MAX_PATH + 80];
        snprintf(text, sizeof(text), "Load of file '%s' failed (Last Error = %d (X'%lX)", path,
                 static_cast<int>(error), static_cast<unsigned long>(error));
        AccessShell.operationalError(text, nullptr, OPERR_BOX);
    }
    // The saved network-picture positions move so that the smallest saved x and y become 0;
    // locations without a saved position keep theirs.
    int32_t minX = 999999999, minY = 999999999;
    bool any = false;
    for (CSTreeNode* n = CSTreeFirst(LocationTree); n; n = n->next) {
        auto* l = reinterpret_cast<Location*>(n);
        if (!(l->status & LS_PIC_SAVED)) continue;
        any = true;
        if (l->pictureLayout[2] < minX) minX = l->pictureLayout[2];
        if (l->pictureLayout[3] < minY) minY = l->pictureLayout[3];
    }
    for (CSTreeNode* n = any ? CSTreeFirst(LocationTree) : nullptr; n; n = n->next) {
        auto* l = reinterpret_cast<Location*>(n);
        if (!(l->status & LS_PIC_SAVED)) continue;
        l->pictureLayout[2] -= minX;
        l->pictureLayout[3] -= minY;
    }
    if (MainWindow) PostMessageA(MainWindow, UM_CONFIG_LOADED, 0, 0);
    return failed;
}
