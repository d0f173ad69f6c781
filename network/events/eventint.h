// What the parts of the event monitoring share among themselves: the tables, the pure
// formatting of an event's values and parameters, the processing of one event, the open-file
// cache of the log files, the console's inner services and the hooks tests replace.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "event.h"
#include "jxapi.h"
#include "pcfmsg.h"

struct OpenHandleCache;

// ---------------------------------------------------------------------------------------------
// Reasons and texts of the request commands' replies.
constexpr int32_t EVENT_RC_NO_MATCH = 100001; // nothing matched the request
constexpr int32_t EVENT_RC_INFO = 100004;     // an answer or a refusal, as a text

// The system's own event types beside the middleware's.
constexpr int32_t EVENT_TYPE_STARTED = 100006;
constexpr int32_t EVENT_TYPE_MONITOR_FAILED = 100007;
constexpr int32_t EVENT_TYPE_MONITOR_OK = 100008;

// ---------------------------------------------------------------------------------------------
// Tables (eventtab.cpp)

// Where an event's object name stands: the parameter the reason code chooses.
enum EventNameRule : uint8_t {
    EVN_NONE,
    EVN_PARAMETER,    // the row's parameter
    EVN_UNKNOWN_NAME, // 2016, else 2002, else 2012
    EVN_BY_OBJECT,    // by the object type parameter 1016 (EventObjectTypeParameter)
};
struct EventNameRow {
    int32_t reason; // 0 ends the table
    EventNameRule rule;
    int32_t parameter;
};
extern const EventNameRow EventNameRows[];
// The parameter naming the object of a configuration event of that object type, or 0.
int32_t EventObjectTypeParameter(int32_t objectType);

// A clearing reason and one reason whose entries it clears.
struct ConsoleClearRow {
    int32_t clearing; // 0 ends the table
    int32_t cleared;
};
extern const ConsoleClearRow ConsoleClearRows[];
bool ConsoleClears(int32_t clearing, int32_t cleared);
bool ConsoleIsClearing(int32_t reason);

// The reasons whose events refresh the open lists of queues (13) and of channel statuses (42).
bool EventRefreshesQueues(int32_t reason);
bool EventRefreshesChannels(int32_t reason);

// ---------------------------------------------------------------------------------------------
// An event's values and parameters as text (eventfmt.cpp; pure: no system calls, no locks)

// The names the parameters of an event message have: the event parameter attributes.
class EventParmNames {
  public:
    virtual ~EventParmNames() = default;
    // The keyword and label of a parameter id, or null when no attribute has the id.
    virtual const char* Keyword(int32_t id) const = 0;
    virtual const char* Label(int32_t id) const = 0;
    // The keyword of an integer value in the attribute's value table, or null.
    virtual const char* ValueName(int32_t id, int32_t value) const = 0;
    // The parameter id of a label or keyword (abbreviations allowed), or 0 when none has it.
    virtual int32_t IdOf(const char* name) const = 0;
};

// Style bits of EventFormatParms.
enum EventParmStyle : uint32_t {
    EVP_KEYWORD = 0x1,      // KEYWORD(value)
    EVP_LABEL = 0x2,        // Label:value
    EVP_LINE_BEFORE = 0x4,  // a line end before each parameter
    EVP_LINE_AFTER = 0x8,   // a line end after each parameter
};

// The values of one event a command or log line template refers to.
struct EventValues {
    const char* locationName = "";  // %L: the queue's location
    const char* qmName = "";        // %M: its queue manager
    const char* reasonText = "";    // %R
    const char* sourceLocation = ""; // %l: the location of the queue manager that produced it
    const char* sourceQm = "";      // %m: that queue manager
    const char* objectName = "";    // %o
    int32_t reason = 0;             // %r
    char date[11] = "";             // %d: the put date in local time, YYYY-MM-DD
    char time[9] = "";              // %t: the put time in local time, HH.MM.SS
    char sourceQmText[49] = "";     // where EventFillValues keeps what it finds
    char sourceLocationText[50] = "";
};

constexpr int EVENT_WIDTH_MAX = 1000;       // the widest item of a log line
constexpr size_t EVENT_NAME_ROOM = 49;      // an object name: 48 characters
constexpr int EVENT_NAME_LETTERS = 19;      // the letters of a parameter name read

// The object name of an event (the parameter the reason chooses, cut at its first blank, at
// most 48 characters) into name (EVENT_NAME_ROOM bytes); empty when the message has none.
// A malformed message gives no name. Returns the name's length.
size_t EventObjectName(const void* message, int32_t length, int32_t reason, char* name);
// Appends the message's parameters (every one for id 0) in the style; a malformed structure,
// or one of a type without a text form, ends the walk. Returns what is left of the parameter
// bytes (0 when the walk reached the end).
int32_t EventFormatParms(std::string* out, const void* message, int32_t length, uint32_t style,
                         int32_t id, const EventParmNames& names);
// Appends the log line a template makes of the event, without its line end.
void EventExpandLogLine(std::string* out, const char* logTemplate, const EventValues& values,
                        const void* message, int32_t length, const EventParmNames& names);

// ---------------------------------------------------------------------------------------------
// The definitions (eventdefs.cpp)

// Removes a queue with its definitions from its location (its reader has ended). Caller holds
// EventDefLock.
void EventRemoveQueue(Location* location, EventQueue* queue);

// Gives a definition whose priority changed the key of it and moves it to its place (after
// the equal keys' walk is over: a copy takes the members over, nothing is freed). 0, or 4018
// when storage ran out (the definition is lost). Caller holds EventDefLock.
int EventDefRekey(EventQueue* queue, CSListNode* node);
// Frees what a definition holds (its texts, program and window), not its list entry.
void EventFreeDefinition(EventDef* definition);
void EventFreeFilter(FilterProgram* program);

// Keeps a queue that is not stopped out of state 0 (and so in its location) while a request
// works with it without EventDefLock; false when it is stopped. (eventthread.cpp)
bool EventQueueHold(EventQueue* queue);
void EventQueueRelease(EventQueue* queue);
// The buffer a reader reads a message of that length into once its buffer was too small: the
// length and 4096 bytes more, down to a multiple of 4096; 0 when that is past what a get takes.
int32_t EventReadBufferSize(int32_t length);

// ---------------------------------------------------------------------------------------------
// Processing one event (eventproc.cpp)

// Compiles an event definition's filter against the event parameter attributes, without user
// variables: 0 with the program (null for a text without a statement), else 1 with the
// message in errorText.
int EventCompileFilter(const char* text, FilterProgram** program, char* errorText,
                       size_t errorSize);

// The reader's connection, on which the event is taken and its puts are made.
struct EventConnection {
    JXHCONN hconn;
    JXApiTable* api;
    OpenHandleCache** cache;
};

// The event parameter attributes of the "Console Entry" template.
const EventParmNames& EventTemplateNames();
// Fills the values of an event of the queue (its location, the reason's text, the producing
// queue manager and its location, the put date and time in local time).
void EventFillValues(EventValues* values, EventQueue* queue, const JXMD* md, int32_t reason,
                     const char* objectName);
// Expands a command template, each value one argument as the started program splits its line
// (CommandLineBuilder); 0 with the command, else 1 with the reason in refusal (a value the
// builder refuses, or more than EVENT_COMMAND_MAX characters).
constexpr size_t EVENT_COMMAND_MAX = 511;
int EventExpandCommand(char* command, size_t size, const char* commandTemplate,
                       const EventValues& values, std::string* refusal);
// The steps of an event's action whose effects a backout does not undo: a try of the event
// after a failed one passes over those the failed one had done.
enum EventDoneStep : uint32_t {
    EVD_RATE = 0x1,    // counted in the definition's statistics window
    EVD_CONSOLE = 0x2, // put on the console
    EVD_COMMAND = 0x4, // its command started (or refused)
    EVD_LOG = 0x8,     // its log line written
    EVD_COUNTED = 0x10, // the definition's and queue's counts and last date and time
};
// Matches a message to a definition of the queue and performs it. Returns 0 or the reason of
// a failed action or dead-letter put. With done, the steps in *done are passed over and those
// done are added to it. *deadLetterRoad (when given) is set when the message's own road was the
// dead-letter queue (no event, or no definition takes it): a failure is then that put's, which
// no later try would change. Takes EventDefLock.
int EventProcess(JXMD* md, EventQueue* queue, const EventConnection& connection, const void* data,
                 int32_t length, uint32_t* done = nullptr, bool* deadLetterRoad = nullptr);
// Performs one definition, passing over the steps in *done (when given) and adding those it
// does. Caller holds EventDefLock.
int EventAction(JXMD* md, const void* data, EventQueue* queue, EventDef* definition,
                const EventConnection& connection, int32_t length, uint32_t* done = nullptr);
// Appends the definition's log line, whole or not at all; 0, or 2208 when its file cannot be
// opened or written (the console says so, and a failed write is an operational error too).
int EventLogWrite(const EventValues& values, const void* data, Location* location,
                  EventDef* definition, int32_t length);

// Marks the open lists of a command and location stale (and those without a location); the
// marks of a thread holding EventDefLock wait until it lets go.
void EventMarkStale(int32_t command, Location* location);

// ---------------------------------------------------------------------------------------------
// The open-file cache of the log files (filecache.cpp); every call under lock 2

struct FileCacheEntry;
constexpr int FILE_CACHE_KEEP = 20;      // open files kept
constexpr int64_t FILE_CACHE_IDLE = 120; // seconds a file not in use stays open

FileCacheEntry* FileCacheOpen(const char* name);
FILE* FileCacheFile(FileCacheEntry* entry);
// Appends the bytes (a log line) whole or not at all: 0, or the error of a write that failed,
// after which the file is cut back to its length before it.
int FileCacheAppend(FileCacheEntry* entry, const char* data, size_t length);
void FileCacheClose(FileCacheEntry* entry);
void FileCacheReduce(int64_t now, int all);
int FileCacheOpenCount();
// The clock of the cache (seconds since 1970); tests put their own in its place.
extern int64_t (*FileCacheClock)();

// ---------------------------------------------------------------------------------------------
// The console's inner services (console.cpp)

// Removes every entry of the location (its record is about to go).
void ConsoleForgetGroup(Location* location);
// Empties the console and starts its ids from 1 again (tests).
void ConsoleClearAll();
int ConsoleEntryCount();

// ---------------------------------------------------------------------------------------------
// Hooks (each set once; tests put their own in place before anything runs)

// Sends one reply of a request command (SendReply).
extern int (*EventSendReply)(ReplyRouting* routing, PCFMsgCursor* reply, int last);
// Waits on a reader's wake event between retries (WaitForSingleObject).
extern DWORD (*EventRetryWait)(HANDLE wake, DWORD ms);
// Creates a reader's thread (CreateThread): the handle, or null with the system error set.
extern HANDLE (*EventCreateThread)(LPTHREAD_START_ROUTINE start, void* parameter, DWORD* id);
// Starts an event's command without waiting for it (CSRunCommand).
extern int (*EventStartCommand)(const char* commandLine, char** message);

// ---------------------------------------------------------------------------------------------
// Replies of the request commands (eventreply.cpp)

// One reply being built in a buffer that grows as parameters are added (completion code 0,
// reason 0 until set).
class EventReply {
  public:
    explicit EventReply(int32_t command);
    ~EventReply();
    EventReply(const EventReply&) = delete;
    EventReply& operator=(const EventReply&) = delete;
    // False once storage ran out: the reply is then not sent.
    bool Ok() const { return ok_; }
    void Int(int32_t id, int32_t value);
    void Text(int32_t id, const char* text); // the text with its NUL
    void Bytes(int32_t id, const void* bytes, int32_t length); // as a string of exactly those
    void Outcome(int32_t compCode, int32_t reason);
    // Sends it (EventSendReply); 0, or 2071 when it could not be built.
    int Send(ReplyRouting* routing, bool last);

  private:
    void* buffer_ = nullptr;
    PCFMsgCursor cursor_{};
    bool ok_ = true;
};

// A reply of completion code 2, marked last: the reason, and the text as parameter textId
// (10050 or 10084), or with textId 1012, 1013 or 1014 the integer value.
int EventAnswer(ReplyRouting* routing, int32_t command, int32_t reason, int32_t textId,
                const char* text, int32_t value = 0);
// "%d event%s <verb>" style texts: the ending is empty for 1, "s" otherwise.
const char* EventPlural(int32_t count);
// Copies a received text parameter without its trailing blanks and NULs, cut to size - 1.
void EventCopyText(char* target, size_t size, const void* value, int32_t length);
// Whether a text matches a wildcard pattern ('*' and '?'); an absent or "*" pattern matches
// every text.
bool EventPatternMatches(const char* pattern, const char* text);
