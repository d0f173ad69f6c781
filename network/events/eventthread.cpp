// The reader of one event queue: on a connection of its own it takes the events off the queue
// under syncpoint, has each processed and commits it, and after a failure retries at the
// configured interval until it is stopped. A stop reaches a reader waiting for an event
// through the queue's get inhibit, set on a connection of the stop's own.
#include "eventint.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "cs.h"
#include "csprofile.h"
#include "jxbind.h"
#include "jxthread.h"
#include "location.h"
#include "accesshooks.h"
#include "dlgtitle.h"
#include "lookup.h"
#include "ownids.h"
#include "qaccess.h"

namespace {

// Browse and inquire beside input: to read past a message left on the queue, and to learn the
// queue's backout threshold and backout queue.
constexpr JXLONG EVT_OPEN_OPTIONS =
    JXOO_INPUT_EXCLUSIVE | JXOO_BROWSE | JXOO_INQUIRE | JXOO_SET | JXOO_FAIL_IF_QUIESCING;
constexpr JXLONG EVT_GET_OPTIONS =
    JXGMO_WAIT | JXGMO_SYNCPOINT | JXGMO_FAIL_IF_QUIESCING | JXGMO_CONVERT;
// A browse for a message's descriptor alone.
constexpr JXLONG EVT_BROWSE_OPTIONS =
    JXGMO_WAIT | JXGMO_ACCEPT_TRUNCATED_MSG | JXGMO_FAIL_IF_QUIESCING;
constexpr JXLONG EVT_EMPTY_WAIT_MS = 1800000; // 30 minutes
// The longest wait of a browse past left messages: a message put meanwhile before the browse
// cursor (one of a higher priority) is met by the next sweep from the first message.
constexpr JXLONG EVT_PAST_LEFT_WAIT_MS = 1000;
constexpr JXLONG EVT_ENCODING = 546;
constexpr int32_t EVT_BUFFER_STEP = 4096;
constexpr int32_t EVT_RETRY_STEP_S = 300;
constexpr DWORD EVT_INHIBITED_PAUSE_MS = 1000;
constexpr DWORD EVT_STOP_WAIT_MS = 20 * 250;
constexpr JXLONG EVT_BACKOUT_THRESHOLD = 3; // when the queue names none
constexpr DWORD EVT_STACK = 20000;

// stopInhibit values.
constexpr LONG EVT_INHIBIT_NONE = 0;
constexpr LONG EVT_INHIBIT_SETTING = 1;
constexpr LONG EVT_INHIBIT_SET = 2;

DWORD EvtDefaultWait(HANDLE wake, DWORD ms) {
    return WaitForSingleObject(wake, ms);
}

HANDLE EvtDefaultCreate(LPTHREAD_START_ROUTINE start, void* parameter, DWORD* id) {
    return CreateThread(nullptr, EVT_STACK, start, parameter, 0, id);
}

bool EvtMove(EventQueue* queue, LONG from, LONG to) {
    return InterlockedCompareExchange(&queue->state, to, from) == from;
}

LONG EvtState(EventQueue* queue) {
    return InterlockedCompareExchange(&queue->state, 0, 0);
}

bool EvtStopAsked(EventQueue* queue) {
    return EvtState(queue) == EVQ_STOPPING;
}

// Sets the queue's get inhibit on an open handle: 0 or the reason.
JXLONG EvtSetInhibit(JXApiTable* api, JXHCONN hconn, JXHOBJ hobj, JXLONG value) {
    JXLONG selector = JXIA_INHIBIT_GET, cc, reason;
    api->JXSET(hconn, hobj, 1, &selector, 1, &value, 0, nullptr, &cc, &reason);
    return cc == JXCC_FAILED ? reason : 0;
}

// Allows gets again when the inhibit there is this copy's stop's, once.
void EvtTakeBackInhibit(EventQueue* queue, JXApiTable* api, JXHCONN hconn, JXHOBJ hobj) {
    if (InterlockedCompareExchange(&queue->stopInhibit, EVT_INHIBIT_NONE, EVT_INHIBIT_SET) !=
        EVT_INHIBIT_SET)
        return;
    if (EvtSetInhibit(api, hconn, hobj, 0) != 0)
        InterlockedExchange(&queue->stopInhibit, EVT_INHIBIT_SET); // the next connect tries
}

// The guard of every queue's holds, wake event and reader thread handle, and of the state
// changes that go with them: a leaf, held only for those few words (never while waiting),
// so that a stop or start does not wait for a reader busy with an event under EventDefLock.
CRITICAL_SECTION& EvtGuard() {
    static CRITICAL_SECTION* guard = CSCreateCriticalSection();
    return *guard;
}

// Lets go of the queue: the last holder leaves it in state 0.
void EvtRelease(EventQueue* queue) {
    Location* location = queue->location;
    EnterCriticalSection(&EvtGuard());
    bool last = InterlockedDecrement(&queue->holds) <= 0;
    if (last) {
        InterlockedExchange(&queue->holds, 0);
        InterlockedExchange(&queue->state, EVQ_STOPPED);
    }
    LeaveCriticalSection(&EvtGuard());
    if (last) EventMarkStale(MYCMD_INQUIRE_EVENT, location);
}

} // namespace

int32_t EventReadBufferSize(int32_t length) {
    if (length < 0) return 0;
    int64_t size = (static_cast<int64_t>(length) + EVT_BUFFER_STEP) / EVT_BUFFER_STEP *
                   EVT_BUFFER_STEP;
    return size > INT32_MAX ? 0 : static_cast<int32_t>(size);
}

namespace {

struct EvtBuffer {
    char* data = nullptr;
    int32_t size = 0; // 0 whenever there is no buffer
};

bool EvtGrow(EvtBuffer* buffer, int32_t length) {
    if (buffer->data) CSFreeMem(buffer->data);
    buffer->data = nullptr;
    buffer->size = 0;
    int32_t size = EventReadBufferSize(length);
    if (!size) return false;
    buffer->data = static_cast<char*>(CSGetMem(static_cast<size_t>(size)));
    if (!buffer->data) return false;
    buffer->size = size;
    return true;
}

// The messages a reader left on its queue (it could neither act on them nor put them on the
// dead-letter queue or the backout queue), passed over while they are there. The reader's
// alone, for its life.
class EvtLeft {
  public:
    bool Empty() const { return ids_.empty(); }
    void Add(const JXMD& md) {
        ids_.push_back(Id(md));
        met_.push_back(1);
    }
    // A sweep of the queue from its first message starts.
    void StartSweep() { met_.assign(met_.size(), 0); }
    // Whether the message is one left; it is marked met by the sweep.
    bool Meet(const JXMD& md) {
        for (size_t i = 0; i < ids_.size(); i++)
            if (ids_[i] == Id(md)) {
                met_[i] = 1;
                return true;
            }
        return false;
    }
    // After a whole sweep: forgets those it did not meet (they went); true when none is left.
    bool ForgetUnmet() {
        size_t kept = 0;
        for (size_t i = 0; i < ids_.size(); i++)
            if (met_[i]) ids_[kept++] = ids_[i];
        ids_.resize(kept);
        met_.assign(kept, 1);
        return ids_.empty();
    }

  private:
    using MsgId = std::array<uint8_t, sizeof(JXMD::MsgId)>;
    static MsgId Id(const JXMD& md) {
        MsgId id;
        memcpy(id.data(), md.MsgId, id.size());
        return id;
    }
    std::vector<MsgId> ids_;
    std::vector<char> met_;
};

// Where a sweep past the left messages stands: started from the first message with none taken
// yet (so a queue end it reaches has shown every message), or one taken since.
enum EvtSweep : uint8_t { EVT_SWEEP_NONE, EVT_SWEEP_WHOLE, EVT_SWEEP_TOOK };

// The connection of one reading pass.
struct EvtPassState {
    EventQueue* queue;
    Location* location;
    HANDLE wake;
    EvtLeft* left;
    JXApiTable* api = nullptr;
    JXHCONN hconn = -1;
    JXHOBJ hobj = -1;
    OpenHandleCache* cache = nullptr;
    bool browseFirst = true; // the next browse starts at the first message
    bool retake = false;     // take the message under the cursor again (its buffer grew)
    EvtSweep sweep = EVT_SWEEP_NONE;
};

JXLONG EvtCommit(EvtPassState* s) {
    JXLONG cc, reason;
    s->api->JXCMIT(s->hconn, &cc, &reason);
    return cc == JXCC_FAILED ? reason : 0;
}

bool EvtIsTriedEvent(const EventQueue* queue, const JXMD* md) {
    const auto& tried = queue->triedEvent;
    return tried.done && memcmp(tried.msgId, md->MsgId, sizeof(tried.msgId)) == 0 &&
           memcmp(tried.putDate, md->PutDate, sizeof(tried.putDate)) == 0 &&
           memcmp(tried.putTime, md->PutTime, sizeof(tried.putTime)) == 0;
}

// What an earlier try of this event did that its backout did not undo: none unless it is the
// event remembered, got again.
uint32_t EvtDoneBefore(const EventQueue* queue, const JXMD* md) {
    return md->BackoutCount > 0 && EvtIsTriedEvent(queue, md) ? queue->triedEvent.done : 0;
}

// Remembers what a failed try of the event did, for its next try. An event without a message
// id cannot be told apart from another: it is not remembered, and its next try does all again.
void EvtRememberTry(EventQueue* queue, const JXMD* md, uint32_t done) {
    static const uint8_t noId[sizeof(md->MsgId)] = {};
    if (!done || memcmp(md->MsgId, noId, sizeof(noId)) == 0) return;
    auto& tried = queue->triedEvent;
    memcpy(tried.msgId, md->MsgId, sizeof(tried.msgId));
    memcpy(tried.putDate, md->PutDate, sizeof(tried.putDate));
    memcpy(tried.putTime, md->PutTime, sizeof(tried.putTime));
    tried.done = done;
}

void EvtForgetTry(EventQueue* queue, const JXMD* md) {
    if (EvtIsTriedEvent(queue, md)) queue->triedEvent.done = 0;
}

// The queue's backout threshold (EVT_BACKOUT_THRESHOLD when it names none) and backout queue.
struct EvtBackout {
    JXLONG threshold = EVT_BACKOUT_THRESHOLD;
    char queue[49] = "";
};

EvtBackout EvtBackoutOf(EvtPassState* s) {
    EvtBackout backout;
    JXLONG selectors[2] = {JXIA_BACKOUT_THRESHOLD, JXCA_BACKOUT_REQ_Q_NAME};
    JXLONG threshold = 0, cc, reason;
    char name[48];
    s->api->JXINQ(s->hconn, s->hobj, 2, selectors, 1, &threshold, sizeof(name), name, &cc, &reason);
    if (cc == JXCC_FAILED) return backout;
    if (threshold > 0) backout.threshold = threshold;
    size_t n = sizeof(name);
    while (n > 0 && (name[n - 1] == ' ' || name[n - 1] == '\0'))
        n--;
    memcpy(backout.queue, name, n);
    backout.queue[n] = '\0';
    // A queue that names itself would have the message read again at once, for ever.
    if (strcmp(backout.queue, s->queue->name) == 0) backout.queue[0] = '\0';
    return backout;
}

// Tells the operator, once, of a message set aside: an operational error of the location (its
// windows' status lines), the status line of the event lists (which a refresh of theirs
// replaces; their status history keeps it), and the queue's status reason.
void EvtTell(EvtPassState* s, const JXMD* md, int32_t processRc, int32_t deadRc,
             const EvtBackout& backout, int32_t backoutRc) {
    char id[2 * sizeof(md->MsgId) + 1];
    for (size_t i = 0; i < sizeof(md->MsgId); i++)
        snprintf(id + 2 * i, 3, "%02X", static_cast<unsigned>(static_cast<uint8_t>(md->MsgId[i])));
    bool moved = backout.queue[0] && !backoutRc;
    char where[120];
    if (moved)
        snprintf(where, sizeof(where), "moved to the backout queue %s", backout.queue);
    else if (backout.queue[0])
        snprintf(where, sizeof(where),
                 "left on the queue (the backout queue %s did not take it: RC %d)", backout.queue,
                 static_cast<int>(backoutRc));
    else
        snprintf(where, sizeof(where), "left on the queue");
    char action[40] = "";
    if (processRc) snprintf(action, sizeof(action), " (RC %d)", static_cast<int>(processRc));
    char text[400];
    snprintf(text, sizeof(text),
             "Event message %s on %s %s: it could not be processed%s nor put to the dead-letter "
             "queue (RC %d %s); the events behind it are read",
             id, s->queue->name, where, action, static_cast<int>(deadRc), GetReasonText(deadRc));
    AccessShell.operationalError(text, s->location, OPERR_LOCATION);
    PCFSetListsStatus(MYCMD_INQUIRE_EVENT, s->location, text, PCF_SL_HISTORY);
    EventDefLock();
    if (moved)
        snprintf(s->queue->setAsideNote, sizeof(s->queue->setAsideNote), "Message %s moved to %s",
                 id, backout.queue);
    else
        snprintf(s->queue->setAsideNote, sizeof(s->queue->setAsideNote),
                 "Message %s left on the queue (RC %d)", id, static_cast<int>(deadRc));
    EventDefUnlock();
}

// A message that could be neither processed nor put to the dead-letter queue (deadRc) is not
// read again and again while the events behind it wait: it goes to the queue's backout queue
// when one is named and takes it, else it is backed out, left where it is and passed over from
// then on. 0 (the reader goes on), or the reason of a failed commit or backout, which ends the
// pass.
int32_t EvtSetAside(EvtPassState* s, JXMD* md, const void* data, JXLONG length, int32_t processRc,
                    int32_t deadRc, uint32_t done, const EvtBackout& backout) {
    int32_t backoutRc = 0;
    if (backout.queue[0]) {
        JXMD copy = *md;
        backoutRc =
            PutMessage(s->hconn, s->api, &s->cache, 0, backout.queue, &copy, data, length, 1);
        if (!backoutRc) {
            int32_t rc = EvtCommit(s);
            if (rc) return rc;
            EvtForgetTry(s->queue, md);
            EvtTell(s, md, processRc, deadRc, backout, 0);
            return 0;
        }
    }
    JXLONG cc, reason;
    s->api->JXBACK(s->hconn, &cc, &reason);
    if (cc == JXCC_FAILED) return reason;
    if (CSTraceOn)
        CSTrace(1, "Event on %s left on the queue (RC %d)\n", s->queue->name,
                static_cast<int>(deadRc));
    s->left->Add(*md);
    s->browseFirst = true;
    EvtRememberTry(s->queue, md, done);
    EvtTell(s, md, processRc, deadRc, backout, backoutRc);
    return 0;
}

// One event got: processed and committed. A message that is no event any definition takes, or
// one whose processing fails again once the queue's backout threshold is reached, goes to the
// dead-letter queue, with the reason, and the reader goes on; one the dead-letter queue does
// not take is set aside (EvtSetAside). What a try did that is not undone with the unit of work
// is remembered until the event is committed (done, dead-lettered or moved), so that no later
// try repeats it. 0, or the reason that ends the pass.
int32_t EvtEvent(EvtPassState* s, JXMD* md, EvtBuffer* buffer, JXLONG length) {
    EventConnection connection{s->hconn, s->api, &s->cache};
    uint32_t done = EvtDoneBefore(s->queue, md);
    if (done && CSTraceOn)
        CSTrace(1, "Event on %s tried again: steps 0x%x already done\n", s->queue->name,
                static_cast<unsigned>(done));
    bool deadLetterRoad = false;
    int32_t rc =
        EventProcess(md, s->queue, connection, buffer->data, length, &done, &deadLetterRoad);
    if (rc != 0) {
        EvtBackout backout = EvtBackoutOf(s);
        if (deadLetterRoad) return EvtSetAside(s, md, buffer->data, length, 0, rc, done, backout);
        if (md->BackoutCount >= backout.threshold) {
            if (CSTraceOn)
                CSTrace(1, "Event on %s failed %d times (RC %d): to the dead-letter queue\n",
                        s->queue->name, static_cast<int>(md->BackoutCount) + 1,
                        static_cast<int>(rc));
            int32_t dead = PutToDeadLetterQueue(s->hconn, s->api, &s->cache, s->location->qmName,
                                                s->queue->name, md, buffer->data, length, rc, 1);
            if (dead) return EvtSetAside(s, md, buffer->data, length, rc, dead, done, backout);
            rc = 0;
        }
    }
    if (!rc) rc = EvtCommit(s);
    if (rc)
        EvtRememberTry(s->queue, md, done);
    else
        EvtForgetTry(s->queue, md);
    return rc;
}

// One get: 0 when it took a message whole, else the reason (a warning's too).
JXLONG EvtGetOne(EvtPassState* s, JXLONG options, JXLONG wait, JXLONG bufferLength, char* buffer,
                 JXMD* md, JXLONG* length) {
    *md = JXMD_DEFAULT;
    memset(md->MsgId, 0, sizeof(md->MsgId));
    memset(md->CorrelId, 0, sizeof(md->CorrelId));
    md->Encoding = EVT_ENCODING;
    md->CodedCharSetId = 0;
    JXGMO gmo = JXGMO_DEFAULT;
    gmo.Options = options;
    gmo.WaitInterval = wait;
    JXLONG cc, reason;
    *length = 0;
    s->api->JXGET(s->hconn, s->hobj, md, &gmo, bufferLength, buffer, length, &cc, &reason);
    return cc == JXCC_OK ? JXRC_NONE : reason;
}

// Gets the next message to act on under syncpoint, as one get would: 0 (or a conversion's
// warning) with it taken, else the reason. While messages are left on the queue it browses to
// the next other one and takes that under the cursor; since one of a higher priority may come
// before the cursor, a sweep that took one looks again from the first message before it
// waits, and a wait is at most EVT_PAST_LEFT_WAIT_MS, after which a new sweep starts. A sweep
// that reached the end having met every message forgets the left messages that went.
JXLONG EvtGet(EvtPassState* s, EvtBuffer* buffer, JXLONG wait, JXMD* md, JXLONG* length) {
    for (;;) {
        if (s->left->Empty())
            return EvtGetOne(s, EVT_GET_OPTIONS, wait, buffer->size, buffer->data, md, length);
        if (!s->retake) {
            bool first = s->browseFirst;
            s->browseFirst = false;
            if (first) {
                s->left->StartSweep();
                s->sweep = EVT_SWEEP_WHOLE;
            }
            JXLONG ignored = 0;
            JXLONG browseWait = wait < EVT_PAST_LEFT_WAIT_MS ? wait : EVT_PAST_LEFT_WAIT_MS;
            JXLONG reason =
                EvtGetOne(s, EVT_BROWSE_OPTIONS | (first ? JXGMO_BROWSE_FIRST : JXGMO_BROWSE_NEXT),
                          browseWait, 0, buffer->data, md, &ignored);
            if (reason == JXRC_NO_MSG_AVAILABLE) {
                if (s->sweep == EVT_SWEEP_TOOK) {
                    s->browseFirst = true;
                    continue;
                }
                if (s->sweep == EVT_SWEEP_WHOLE) {
                    s->sweep = EVT_SWEEP_NONE;
                    if (s->left->ForgetUnmet()) {
                        // None is left: the queue's status reason no longer speaks of one.
                        EventDefLock();
                        s->queue->setAsideNote[0] = '\0';
                        EventDefUnlock();
                        continue;
                    }
                }
                if (browseWait) s->browseFirst = true;
                return reason;
            }
            if (reason != JXRC_NONE && reason != JXRC_TRUNCATED_MSG_ACCEPTED) return reason;
            if (s->left->Meet(*md)) continue;
        }
        s->retake = false;
        JXLONG reason = EvtGetOne(s, EVT_GET_OPTIONS | JXGMO_MSG_UNDER_CURSOR, 0, buffer->size,
                                  buffer->data, md, length);
        if (reason == JXRC_NO_MSG_AVAILABLE) continue; // it went meanwhile
        if (reason == JXRC_TRUNCATED_MSG_FAILED)
            s->retake = true;
        else if (reason == JXRC_NONE || reason == JXRC_FORMAT_ERROR || reason == JXRC_NOT_CONVERTED)
            s->sweep = EVT_SWEEP_TOOK;
        else
            s->browseFirst = true; // not taken (gets inhibited, say): it is met again
        return reason;
    }
}

// The reading loop of a pass, on the open queue: 0 or the reason that ended it.
int32_t EvtRead(EvtPassState* s, EvtBuffer* buffer) {
    bool empty = false;
    for (;;) {
        // While events keep coming a stop takes effect through the get inhibit.
        if (empty && ((ProgramState & PROGRAM_ENDING) || EvtStopAsked(s->queue))) return 0;
        JXMD md;
        JXLONG length = 0;
        JXLONG reason = EvtGet(s, buffer, empty ? EVT_EMPTY_WAIT_MS : 0, &md, &length);
        switch (reason) {
        case JXRC_NONE: {
            int32_t rc = EvtEvent(s, &md, buffer, length);
            if (rc) return rc;
            empty = false;
            break;
        }
        case JXRC_NO_MSG_AVAILABLE:
            empty = true;
            break;
        case JXRC_TRUNCATED_MSG_FAILED:
            if (!EvtGrow(buffer, length)) return JXRC_STORAGE_NOT_AVAILABLE;
            break;
        case JXRC_FORMAT_ERROR:
        case JXRC_NOT_CONVERTED: {
            // Taken unconverted: it goes to the dead-letter queue in the same unit of work.
            int32_t rc = PutToDeadLetterQueue(s->hconn, s->api, &s->cache, s->location->qmName,
                                              s->queue->name, &md, buffer->data, length, reason, 1);
            rc = rc ? EvtSetAside(s, &md, buffer->data, length, 0, rc, 0, EvtBackoutOf(s))
                    : EvtCommit(s);
            if (rc) return rc;
            empty = false;
            break;
        }
        case JXRC_GET_INHIBITED:
            if (EvtStopAsked(s->queue)) return 0;
            // Inhibited by someone else: tried again after a pause a stop cuts short.
            EventRetryWait(s->wake, EVT_INHIBITED_PAUSE_MS);
            break;
        case JXRC_Q_MGR_QUIESCING:
        case JXRC_Q_MGR_STOPPING:
            SetLocationStatus(s->location, LS_CONN_FAILED, 0, 0);
            return reason;
        default:
            return reason;
        }
    }
}

// One pass: connect, open, read until a failure or a stop; everything not committed goes
// back to the queue. Returns the reason the pass ended with.
int32_t EvtPass(EventQueue* queue, EvtBuffer* buffer, EvtLeft* left, HANDLE wake) {
    EvtPassState s{queue, queue->location, wake, left};
    int32_t rc = InitialiseJX(&s.api, nullptr, s.location, &s.hconn, CONNECT_PRIVATE);
    if (rc) return rc;
    JXLONG cc = JXCC_OK, reason = 0;
    OpenObjectCached(s.hconn, s.api, &s.cache, OHC_EXACT_OPTIONS, nullptr, nullptr,
                     EVT_OPEN_OPTIONS, 0, nullptr, 0, queue->name, &s.hobj, nullptr, nullptr, &cc,
                     &reason);
    if (cc == JXCC_FAILED) {
        rc = reason;
        s.hobj = -1;
    }
    // Gets this copy's earlier stop left inhibited are allowed again; no other inhibit is
    // undone.
    if (!rc && InterlockedCompareExchange(&queue->stopInhibit, EVT_INHIBIT_NONE,
                                          EVT_INHIBIT_SET) == EVT_INHIBIT_SET) {
        rc = EvtSetInhibit(s.api, s.hconn, s.hobj, 0);
        if (rc) InterlockedExchange(&queue->stopInhibit, EVT_INHIBIT_SET);
    }
    if (!rc && !buffer->data && !EvtGrow(buffer, 0)) rc = JXRC_STORAGE_NOT_AVAILABLE;
    if (!rc) {
        queue->lastReason = 0;
        if (EvtMove(queue, EVQ_STARTING, EVQ_RUNNING) || EvtMove(queue, EVQ_RETRYING, EVQ_RUNNING))
            EventMarkStale(MYCMD_INQUIRE_EVENT, s.location);
        rc = EvtRead(&s, buffer);
    }
    if (s.hobj != -1) EvtTakeBackInhibit(queue, s.api, s.hconn, s.hobj);
    s.api->JXBACK(s.hconn, &cc, &reason);
    StopLocationConnection(&s.hconn, s.location, s.api == &ClientApi, CONNECT_PRIVATE);
    FreeOpenHandleCache(&s.cache);
    return rc;
}

// Waits the retry interval in steps of at most 300 seconds; false when a stop came.
bool EvtRetryWait(EventQueue* queue, HANDLE wake, int32_t seconds) {
    for (int32_t left = seconds; left > 0;) {
        int32_t step = left < EVT_RETRY_STEP_S ? left : EVT_RETRY_STEP_S;
        DWORD woken = EventRetryWait(wake, static_cast<DWORD>(step) * 1000);
        if (EvtStopAsked(queue)) return false;
        if (woken == WAIT_OBJECT_0) return true; // started again: retry now
        left -= step;
    }
    return true;
}

// A stop in progress: the queue (which its hold keeps out of state 0) and the state it took
// the queue from.
struct EvtStopJob {
    EventQueue* queue;
    Location* location;
    LONG previous;
};

// The stop's connection: inhibits gets (unless someone else has), waits for the reader to
// end, and allows gets again. 0, EVENT_STOP_PENDING, or the reason of a failed connect or open.
int EvtStopWork(const EvtStopJob& job) {
    EventQueue* queue = job.queue;
    JXApiTable* api = nullptr;
    JXHCONN hconn = -1;
    JXHOBJ hobj = -1;
    int rc = InitialiseJX(&api, nullptr, job.location, &hconn, CONNECT_PRIVATE);
    if (!rc)
        rc = OpenObjectDirect(hconn, api, JXOT_Q, nullptr, queue->name, JXOO_SET | JXOO_INQUIRE,
                              &hobj);
    if (rc) {
        // No stop was made: the reader runs on as it was.
        EvtMove(queue, EVQ_STOPPING, job.previous);
        EventMarkStale(MYCMD_INQUIRE_EVENT, job.location);
        if (hconn != -1) StopLocationConnection(&hconn, job.location, api == &ClientApi, CONNECT_PRIVATE);
        EvtRelease(queue);
        return rc;
    }
    JXLONG selector = JXIA_INHIBIT_GET, inhibited = 0, cc, reason;
    api->JXINQ(hconn, hobj, 1, &selector, 1, &inhibited, 0, nullptr, &cc, &reason);
    if (cc != JXCC_FAILED && inhibited == 0 &&
        InterlockedCompareExchange(&queue->stopInhibit, EVT_INHIBIT_SETTING, EVT_INHIBIT_NONE) ==
            EVT_INHIBIT_NONE) {
        bool set = EvtSetInhibit(api, hconn, hobj, 1) == 0;
        InterlockedExchange(&queue->stopInhibit, set ? EVT_INHIBIT_SET : EVT_INHIBIT_NONE);
    }
    bool ended = WaitForSingleObject(queue->readerThread, EVT_STOP_WAIT_MS) == WAIT_OBJECT_0;
    EvtTakeBackInhibit(queue, api, hconn, hobj);
    CloseObjectDirect(hconn, api, hobj);
    StopLocationConnection(&hconn, job.location, api == &ClientApi, CONNECT_PRIVATE);
    EvtRelease(queue);
    return ended ? 0 : EVENT_STOP_PENDING;
}

DWORD WINAPI EvtStopThread(LPVOID parameter) {
    auto* job = static_cast<EvtStopJob*>(parameter);
    EvtStopWork(*job);
    CSFreeMem(job);
    return 0;
}

bool EvtOnGuiThread() {
    return GuiThreadId != 0 && GetCurrentThreadId() == GuiThreadId;
}

} // namespace

DWORD (*EventRetryWait)(HANDLE wake, DWORD ms) = EvtDefaultWait;
HANDLE (*EventCreateThread)(LPTHREAD_START_ROUTINE start, void* parameter,
                            DWORD* id) = EvtDefaultCreate;

DWORD WINAPI EventThread(LPVOID parameter) {
    auto* queue = static_cast<EventQueue*>(parameter);
    HANDLE wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    EvtBuffer buffer;
    EvtLeft left;
    EventDefLock();
    queue->setAsideNote[0] = '\0'; // the messages an earlier reader left are met again
    EventDefUnlock();
    if (wake) {
        EnterCriticalSection(&EvtGuard());
        queue->wakeEvent = wake;
        LeaveCriticalSection(&EvtGuard());
        for (;;) {
            int32_t reason = EvtPass(queue, &buffer, &left, wake);
            queue->lastReason = reason;
            if (!EvtMove(queue, EVQ_RUNNING, EVQ_RETRYING) &&
                !EvtMove(queue, EVQ_STARTING, EVQ_RETRYING) && EvtState(queue) != EVQ_RETRYING)
                break; // stopping
            EventMarkStale(MYCMD_INQUIRE_EVENT, queue->location);
            int32_t interval = Profile.eventRetryInterval;
            if (interval <= 0 || !EvtRetryWait(queue, wake, interval)) break;
        }
        EnterCriticalSection(&EvtGuard());
        queue->wakeEvent = nullptr;
        LeaveCriticalSection(&EvtGuard());
        CloseHandle(wake);
    }
    if (buffer.data) CSFreeMem(buffer.data);
    FileCacheReduce(static_cast<int64_t>(time(nullptr)), 1);
    EvtRelease(queue);
    return 0;
}

int StartEventThread(EventQueue* queue, Location* location) {
    if (CSTraceOn) CSTraceEntry("StartEventThread");
    int rc = 0;
    bool started = false;
    HANDLE ended = nullptr;
    EnterCriticalSection(&EvtGuard());
    LONG state = EvtState(queue);
    if (state == EVQ_RETRYING) {
        if (queue->wakeEvent) SetEvent(queue->wakeEvent); // retry now
    } else if (state == EVQ_STARTING) {
        rc = 0;
    } else if (state != EVQ_STOPPED) {
        rc = 1;
    } else {
        queue->location = location;
        ended = queue->readerThread; // the last reader's, which has let go of the queue
        queue->readerThread = nullptr;
        InterlockedExchange(&queue->holds, 1);
        InterlockedExchange(&queue->state, EVQ_STARTING);
        DWORD id = 0;
        HANDLE thread = EventCreateThread(EventThread, queue, &id);
        if (thread) {
            queue->readerThread = thread;
            queue->readerThreadId = id;
            started = true;
        } else {
            DWORD error = GetLastError();
            InterlockedExchange(&queue->holds, 0);
            InterlockedExchange(&queue->state, EVQ_STOPPED);
            rc = -static_cast<int>(error ? error : ERROR_NOT_ENOUGH_MEMORY);
        }
    }
    LeaveCriticalSection(&EvtGuard());
    if (ended) {
        WaitForSingleObject(ended, EVT_STOP_WAIT_MS);
        CloseHandle(ended);
    }
    if (started || rc < 0) EventMarkStale(MYCMD_INQUIRE_EVENT, location);
    if (CSTraceOn) CSTraceExit("StartEventThread", static_cast<uint32_t>(rc));
    return rc;
}

int StopEventThread(Location* location, EventQueue* queue) {
    if (CSTraceOn) CSTraceEntry("StopEventThread");
    EnterCriticalSection(&EvtGuard());
    LONG state;
    do {
        state = EvtState(queue);
    } while (state != EVQ_STOPPED && state != EVQ_STOPPING &&
             !EvtMove(queue, state, EVQ_STOPPING));
    if (state == EVQ_RETRYING && queue->wakeEvent) SetEvent(queue->wakeEvent);
    bool connect = state == EVQ_RUNNING || state == EVQ_STARTING;
    if (connect) InterlockedIncrement(&queue->holds);
    LeaveCriticalSection(&EvtGuard());
    if (state == EVQ_STOPPED || state == EVQ_STOPPING) {
        if (CSTraceOn) CSTraceExit("StopEventThread", state == EVQ_STOPPED ? 1 : 0);
        return state == EVQ_STOPPED ? 1 : 0;
    }
    EventMarkStale(MYCMD_INQUIRE_EVENT, location);
    int rc = 0;
    if (connect) {
        EvtStopJob job{queue, location, state};
        if (EvtOnGuiThread()) {
            // The GUI thread does not wait for a connect: the stop goes on on a thread of its own.
            auto* copy = static_cast<EvtStopJob*>(CSGetMem(sizeof(EvtStopJob)));
            DWORD id;
            if (copy) *copy = job;
            if (!copy || !CSCreateThread(EvtStopThread, copy, &id)) {
                if (copy) CSFreeMem(copy);
                EvtRelease(queue); // it stops at its next empty queue
            }
        } else {
            rc = EvtStopWork(job);
        }
    }
    if (CSTraceOn) CSTraceExit("StopEventThread", static_cast<uint32_t>(rc));
    return rc;
}

bool EventQueueHold(EventQueue* queue) {
    EnterCriticalSection(&EvtGuard());
    bool held = EvtState(queue) != EVQ_STOPPED;
    if (held) InterlockedIncrement(&queue->holds);
    LeaveCriticalSection(&EvtGuard());
    return held;
}

void EventQueueRelease(EventQueue* queue) {
    EvtRelease(queue);
}

void StartAutoEvents() {
    if (CSTraceOn) CSTraceEntry("StartAutoEvents");
    EventDefLock();
    for (CSTreeNode* l = CSTreeFirst(LocationTree); l; l = l->next) {
        auto* location = reinterpret_cast<Location*>(l);
        for (CSTreeNode* q = CSTreeFirst(location->eventQueues); q; q = q->next) {
            auto* queue = reinterpret_cast<EventQueue*>(q);
            if (queue->autoStart == 1) StartEventThread(queue, location);
        }
    }
    EventDefUnlock();
    if (CSTraceOn) CSTraceExit("StartAutoEvents", 0);
}

// The location code asks these of a location it frees or shuts down. The walks read the
// queues' state words without the event definitions' lock, as the location check always has:
// a reader that is starting or stopping changes only its own word.
bool EventReadersRunning(Location* location) {
    for (CSTreeNode* n = CSTreeFirst(location->eventQueues); n; n = n->next)
        if (reinterpret_cast<EventQueue*>(n)->state != 0) return true;
    return false;
}

bool EventStopReaders(Location* location) {
    bool anyReader = false;
    for (CSTreeNode* n = CSTreeFirst(location->eventQueues); n; n = n->next) {
        auto* queue = reinterpret_cast<EventQueue*>(n);
        if (queue->state != 0) {
            StopEventThread(location, queue);
            anyReader = true;
        }
    }
    return anyReader;
}
