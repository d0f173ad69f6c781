// Event monitoring as the rest of the program sees it: the event queues of a location with
// their ordered event definitions, the readers that take the events off the queues, the event
// console, and the request commands 1011 to 1019 that manage them from any copy.
#pragma once

#include <windows.h>
#include <cstdint>

#include "accesshooks.h"
#include "cslist.h"
#include "cstree.h"

struct Location;
struct PCFMsgCursor;
struct ReplyRouting; // where the replies of one of the system's own requests go
struct FilterProgram;
struct RateWindow;

// States of an event queue's reader.
enum EventQueueState : LONG {
    EVQ_STOPPED = 0,
    EVQ_RUNNING = 1,
    EVQ_STOPPING = 2,
    EVQ_STARTING = 3,
    EVQ_RETRYING = 4,
};

// One monitored event queue of a location: a node of the location's eventQueues tree keyed
// by the queue name. Guarded by EventDefLock (lock 6); the state word also changes by
// compare-exchange only, so that a stop is never written over by the reader.
struct EventQueue {
    CSTreeNode header;
    char name[49];
    Location* location;
    DWORD readerThreadId;
    volatile LONG state; // EventQueueState
    int32_t autoStart;   // 1: the reader starts with the program
    HANDLE wakeEvent;    // the reader's (auto-reset); null while no reader runs
    int32_t lastReason;
    int32_t eventCount;
    char lastTime[8];
    char lastDate[10];
    CSList definitions; // EventDef entries, ascending by key
    // Who keeps the queue out of state 0: the reader for its life, and each stop that is
    // still working with the queue's connection. The last to let go sets state 0.
    volatile LONG holds;
    // The get inhibit this copy's stop set: 0 none, 1 being set, 2 set (and not yet taken
    // back). Whoever changes 2 to 0 sets gets allowed again; an inhibit set by anyone else is
    // never undone.
    volatile LONG stopInhibit;
    HANDLE readerThread; // the last reader's thread, closed when another starts or the queue goes
    // What the queue's status reason tells while no failure does: the last message the reader
    // set aside (left on the queue or moved to its backout queue). Written by the reader under
    // EventDefLock; empty once no message it left is there.
    char setAsideNote[100];
    // The event whose try failed after it had done some of what is not undone with its unit of
    // work (its message id, put date and time), and what (EventDoneStep bits, 0: none
    // remembered): when it is got again those steps are passed over. The reader's alone.
    struct {
        uint8_t msgId[24];
        char putDate[8];
        char putTime[8];
        uint32_t done;
    } triedEvent;
};

// One event definition: the data of a 192-byte entry of its queue's definitions list.
struct EventDef {
    char key[8]; // the priority as "%8.8d"
    int32_t priority;
    int32_t eventType; // 100005 is a queue's default definition
    CSString filter;
    FilterProgram* filterProgram; // owned; null without a filter or when it did not compile
    CSString command;
    CSString logFile;
    CSString logLine;
    CSString requeue;
    int32_t logEvent;
    int32_t consolePriority; // 0 none, 10 information, 20 low, 30 medium, 40 high
    int32_t consoleType;     // 0 cumulative, 1 history
    int32_t discard;
    int32_t count;
    char lastTime[8];
    char lastDate[10];
    char resetTime[8];
    char resetDate[10];
    int32_t resetSeconds;
    // 1: the filter text (kept as read from the configuration) did not compile; the
    // definition never applies.
    int32_t filterRefused;
    RateWindow* rate; // owned; the events in slots of the statistics slot length
};

// The request record that EventAdd takes and that the event request commands fill.
struct EventDefRequest {
    int32_t priority;        // MYIA_EVENT_PRIORITY 10075, the sort key
    int32_t eventType;       // MYIA_EVENT_TYPE 10064
    char filter[200];        // MYCA_EVENT_FILTER 10065
    char command[200];       // MYCA_EVENT_COMMAND 10067
    char logFile[260];       // MYCA_EVENT_LOGFILE 10068
    char logLine[200];       // MYCA_EVENT_LOGLINE 10069
    char requeue[50];        // MYCA_EVENT_REQUEUE 10070
    int32_t logEvent;        // MYIA_EVENT_LOGEVENT 10071
    int32_t consolePriority; // MYIA_CSL_PRIORITY 10085
    int32_t consoleType;     // MYIA_EV_CSL_TYPE 10091
    int32_t reserved;        // left 0 by the configuration reader
    int32_t discard;         // MYIA_EVENT_DISCARD 10082
};

// The values of a request that EventAdd and EventDefUpdate copy, and those the requests give.
enum EventMask : uint32_t {
    EVM_QUEUE = 0x1,
    EVM_AUTO = 0x4,
    EVM_PRIORITY = 0x20,
    EVM_FILTER = 0x40,
    EVM_COMMAND = 0x80,
    EVM_LOGFILE = 0x100,
    EVM_LOGLINE = 0x200,
    EVM_REQUEUE = 0x400,
    EVM_LOGEVENT = 0x800,
    EVM_DISCARD = 0x40000,
    EVM_QMNAME = 0x80000,
    EVM_TYPE = 0x100000,
    EVM_LOCATION = 0x200000,
    EVM_CSLPRI = 0x400000,
    EVM_CSLTYPE = 0x800000,
    // A definition read from the configuration file: when its filter does not compile it is
    // kept with its text, never applies, and is written back as it was read. (The file's
    // all-values mask holds it.)
    EVM_KEEP_REFUSED = 0x80000000,
};

constexpr int32_t EVENT_TYPE_DEFAULT = 100005;
constexpr int32_t EVENT_PRIORITY_MAX = 99999999; // the largest priority its 8-digit key holds

// Adds a definition to a location's event queue (found by the template's name, or created).
// Returns 0; 4018 when storage runs out; 2100 when an equal definition exists and that is an
// error; 4005 for a priority outside 0 to 99999999; 1 when the filter text does not compile
// (its message in errorText): nothing is created then, unless the mask holds
// EVM_KEEP_REFUSED. Takes EventDefLock.
int EventAdd(char* errorText, EventQueue* queueTemplate, Location* location,
             EventDefRequest* request, int existsIsError, int noDefault, uint32_t mask,
             int32_t now);
// Copies the values the mask selects (a type of 0, "All", is none: the type stays); every value
// is checked first, and on a failure nothing changes: 4005 for a priority out of range, 1 when the
// new filter does not compile (its message in errorText). Returns 0 when all were copied. Caller
// holds EventDefLock.
int EventDefUpdate(char* errorText, EventDef* definition, EventDefRequest* request,
                   uint32_t mask);
void EventDefReset(EventQueue* queue, EventDef* definition, int32_t now);
void EventDefSetKey(EventDef* definition);
void EventQueueTrace(EventQueue* queue, const char* title);
void EventSetRateInterval(int32_t seconds);

// EventDefLock (lock 6), with the dialogs marked stale by its holder marked once it is let go
// of at the outermost level.
void EventDefLock();
void EventDefUnlock();

// Starts every reader marked for automatic start (once, when the program has started).
void StartAutoEvents();
// Frees a location's event queues with their definitions (their readers have ended) and
// removes the location's console entries. Called when the location is deleted.
void EventFreeQueues(Location* location);
// Starts a queue's reader: 0 (also when it was retrying, which is woken, or starting), 1 when
// it runs or is stopping, or the negated system error when its thread could not be created
// (the queue is back in state 0).
int StartEventThread(EventQueue* queue, Location* location);
// Stops a queue's reader. 0 when it stopped (or, retrying or already stopping, was told to),
// 1 when it was not running, EVENT_STOP_PENDING when it had not ended after the wait, or the
// reason the stop's connection or open failed (the reader then runs on). On the GUI thread
// the stop goes on on a thread of its own and 0 is returned at once.
int StopEventThread(Location* location, EventQueue* queue);
constexpr int EVENT_STOP_PENDING = 2;
// Whether any of the location's readers runs; and stopping each one that does (as
// StopEventThread), true when any did.
bool EventReadersRunning(Location* location);
bool EventStopReaders(Location* location);
DWORD WINAPI EventThread(LPVOID queue);
int EventCommand(ReplyRouting* routing, PCFMsgCursor* request, int32_t command, int32_t now);

// The event console modes of ConsoleAdd (ConsoleMode) are accesshooks.h's, with the table
// the command engine adds console entries through.

// Adds an event console entry. nameLength -1 counts the name; dateTime is the 16 characters
// of a put date and put time in UTC, or null for now; textLength -1 counts the text.
// Returns 0, or 2071.
int ConsoleAdd(int nameLength, const char* name, int mode, Location* group, int32_t reason,
               int32_t severityClass, const char* dateTime, int textLength, const char* text);
int ConsoleCommand(ReplyRouting* routing, PCFMsgCursor* request, int32_t command);
