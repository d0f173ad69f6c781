// Event queues, event definitions and the event console as the command engine and the
// shell see them. Declarations only; the event monitoring defines everything here.
#pragma once

#include <windows.h>
#include <cstdint>

#include "cslist.h"
#include "cstree.h"

struct Location;
struct PCFMsgCursor;
struct ReplyRouting; // where the replies of one of the system's own requests go
struct FilterProgram;

// One monitored event queue of a location: a node of the location's eventQueues tree keyed
// by the queue name.
struct EventQueue {
    CSTreeNode header;
    char name[49];
    Location* location;
    DWORD readerThreadId;
    volatile LONG state; // 0 stopped, 1 running, 2 stopping, 3 starting, 4 retrying
    int32_t autoStart;   // 1: the reader starts with the program
    HANDLE wakeEvent;
    int32_t lastReason;
    int32_t eventCount;
    char lastTime[8];
    char lastDate[10];
    CSList definitions; // EventDef entries, ascending by key
};

// One event definition: the data of a 192-byte entry of its queue's definitions list (the
// fields the configuration writer reads; the event monitoring's entry holds more behind them).
struct EventDef {
    char key[8]; // the priority as "%8.8d"
    int32_t priority;
    int32_t eventType; // 100005 is a queue's default definition
    CSString filter;
    FilterProgram* filterProgram;
    CSString command;
    CSString logFile;
    CSString logLine;
    CSString requeue;
    int32_t logEvent;
    int32_t consolePriority;
    int32_t consoleType;
    int32_t discard;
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

// Adds a definition to a location's event queue (found by the template's name, or created).
// Returns 0, 4018 when storage runs out, 2100 when an equal definition exists and that is an
// error, or 1 when the filter text does not compile (its message in errorText).
int EventAdd(char* errorText, EventQueue* queueTemplate, Location* location,
             EventDefRequest* request, int existsIsError, int noDefault, uint32_t mask,
             int32_t now);
void EventSetRateInterval(int32_t seconds);
void StartAutoEvents();
// Frees a location's event queues with their definitions (their readers have ended); the
// location's tree becomes empty. Called when the location is deleted.
void EventFreeQueues(Location* location);
// Stops one event queue's reader: 1 when it was not running or the stop connection failed.
int StopEventThread(Location* location, EventQueue* queue);
DWORD WINAPI EventThread(LPVOID queue);
int EventCommand(ReplyRouting* routing, PCFMsgCursor* request, int32_t command, int32_t now);

// Event console modes of ConsoleAdd.
enum ConsoleMode : int {
    CONSOLE_CUMULATIVE = 0,
    CONSOLE_HISTORY = 1,
    CONSOLE_REPLACE = 2,
    CONSOLE_REMOVE = 3,
};

// Adds an event console entry. nameLength -1 counts the name; dateTime is the 16 characters
// of a put date and put time in UTC, or null for now. Returns 0, or 2071.
int ConsoleAdd(int nameLength, const char* name, int mode, Location* group, int32_t reason,
               int32_t severityClass, const char* dateTime, int textLength, const char* text);
int ConsoleCommand(ReplyRouting* routing, PCFMsgCursor* request, int32_t command);
