// One event taken off an event queue: matched to the definition that applies (from the
// highest priority down, filters evaluated against the message, the queue's default last) and
// performed: counted, requeued, put on the console, run as a command and logged.
#include "eventint.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "cs.h"
#include "csprofile.h"
#include "filter.h"
#include "filtsink.h"
#include "location.h"
#include "lookup.h"
#include "ownids.h"
#include "pcfdlg.h"
#include "pcfreply.h"
#include "pcftab.h"
#include "qaccess.h"
#include "ratewindow.h"
#include "accesshooks.h"
#include "textutil.h"

namespace {

// The mask the event parameter attributes are looked up with: not yet known, every row.
constexpr uint32_t EVP_MASK_LOW = 0xFFFFFFFF;
constexpr uint32_t EVP_MASK_HIGH = 0;
// These two bits of AppOptions.po let EventAction mark the channel status and queue lists stale
// after an event.
constexpr uint32_t PO_EVENTS_REFRESH_CHANNELS = 0x40000;
constexpr uint32_t PO_EVENTS_REFRESH_QUEUES = 0x80000;
constexpr int32_t EVP_QUEUE_INQUIRY = 13;
constexpr int32_t EVP_CHANNEL_STATUS_INQUIRY = 42;
constexpr int32_t EVP_LOG_FAILED_CLASS = 40;

DialogTemplate* EvpConsoleTemplate() {
    // The lookup runs once, on the first call, and its result is kept, a null included: a first
    // call made before the template can be found would leave every later call without it.
    static DialogTemplate* templ = PCFFindDefByTitle("Console Entry");
    return templ;
}

// The event parameter attributes: the detail fields of the "Console Entry" template, then the
// catalogue by id.
class EvpTemplateNames : public EventParmNames {
  public:
    const char* Keyword(int32_t id) const override {
        const AttributeDef* a = Attribute(id);
        return a ? a->keyword : nullptr;
    }
    const char* Label(int32_t id) const override {
        const AttributeDef* a = Attribute(id);
        return a ? a->label : nullptr;
    }
    const char* ValueName(int32_t id, int32_t value) const override {
        const AttributeDef* a = Attribute(id);
        ValueEntry* row = a && a->values ? PCFFindValueEntry(a->values, value) : nullptr;
        // A null sends EvfAppendValue to its other branch, so a value whose keyword is absent,
        // starts with '!' or is just "-" is written as a number.
        if (!row || !row->keyword || row->keyword[0] == '!' || strcmp(row->keyword, "-") == 0)
            return nullptr;
        return row->keyword;
    }
    // The 0 for a name not found matters to EvfParameterList, which then writes nothing for the
    // item; passed on to EventFormatParms as an id, 0 would mean every parameter.
    int32_t IdOf(const char* name) const override {
        DialogTemplate* templ = EvpConsoleTemplate();
        if (!templ) return 0;
        FieldEntry* field = nullptr;
        AttributeDef* attribute = nullptr;
        if (PCFMatchFieldName(templ, EVP_MASK_LOW, EVP_MASK_HIGH, 1, 1, name, nullptr, 1, &field,
                              &attribute, nullptr) != 0)
            return 0;
        // A match may come back as a field alone; the id is then taken from that field's
        // attribute.
        if (!attribute && field) attribute = field->attribute;
        return attribute ? attribute->parameterId : 0;
    }

  private:
    // A detail field of the template wins over the catalogue, where the first row with the id is
    // taken. The result points into those tables and is not the caller's to free.
    static const AttributeDef* Attribute(int32_t id) {
        DialogTemplate* templ = EvpConsoleTemplate();
        FieldEntry* field =
            templ ? PCFFindFieldDef(EVP_MASK_LOW, EVP_MASK_HIGH, templ->detailFields, id) : nullptr;
        if (field && field->attribute) return field->attribute;
        size_t count = 0;
        AttributeDef* attributes = PCFAttributes(&count, nullptr);
        for (size_t i = 0; attributes && i < count; ++i)
            if (attributes[i].parameterId == id) return &attributes[i];
        return nullptr;
    }
};

// The names the compiler binds an event filter to; it lives as long as the programs do.
const FilterTemplateFields& EvpFilterFields() {
    // Built once from the template, so the template must exist by then: EventCompileFilter, the
    // only caller, tests for it first.
    static FilterTemplateFields fields(EvpConsoleTemplate(), EVP_MASK_LOW, EVP_MASK_HIGH);
    return fields;
}

bool EvpOnGuiThread() {
    // While GuiThreadId is still 0, every thread counts as the GUI thread.
    return GuiThreadId == 0 || GetCurrentThreadId() == GuiThreadId;
}

// A 48-character descriptor name up to its first blank.
void EvpDescriptorWord(char* out, const char* field) {
    // The field may fill all 48 characters without a NUL, hence the bound. The target needs 49
    // bytes, as sourceQmText has.
    size_t n = 0;
    while (n < 48 && field[n] != ' ' && field[n] != '\0')
        n++;
    memcpy(out, field, n);
    out[n] = '\0';
}

int64_t EvpNow() {
    return static_cast<int64_t>(time(nullptr));
}

// Counts one event in the definition's statistics window. With startTime 1000, slotLength 60 and
// now 1130 the slot is 130 / 60 = 2; if currentSlot is 1, the window is first shifted to slot 2. A
// window without a start or slot length is left alone, which also keeps the division from a zero
// divisor.
void EvpCount(RateWindow* rate, int64_t now) {
    if (!rate || !rate->startTime || !rate->slotLength) return;
    int64_t slot = (now - rate->startTime) / rate->slotLength;
    // A slot below 0 or too large for the 32-bit argument causes no shift; the event still counts
    // in counts[0].
    if (slot != rate->currentSlot && slot <= INT32_MAX && slot >= 0)
        RateShift(rate, static_cast<int32_t>(slot));
    rate->counts[0]++;
}

// Has no result on purpose of its callers' flow: a command refused or not started does not fail
// the action, so it alone never brings another try of the event.
void EvpRunCommand(EventDef* d, const EventValues& values, Location* location) {
    char command[EVENT_COMMAND_MAX + 1];
    std::string refusal;
    if (EventExpandCommand(command, sizeof(command), d->command, values, &refusal) != 0) {
        // A command the event's values would change is not started.
        AccessShell.operationalError(refusal.c_str(), location, OPERR_LOCATION);
        return;
    }
    char* message = nullptr;
    if (!EventStartCommand(command, &message) && CSTraceOn)
        CSTrace(1, "Event command not started: %s\n", message ? message : "");
    // The message is this function's to free, whether or not the start failed and whether or not
    // it was traced.
    if (message) CSFreeMem(message);
}

} // namespace

int (*EventStartCommand)(const char* commandLine, char** message) = CSRunCommand;

const EventParmNames& EventTemplateNames() {
    static EvpTemplateNames names;
    return names;
}

int EventCompileFilter(const char* text, FilterProgram** program, char* errorText,
                       size_t errorSize) {
    *program = nullptr;
    // Must come before EvpFilterFields, whose static object would otherwise be built from a null
    // template and kept.
    if (!EvpConsoleTemplate()) {
        snprintf(errorText, errorSize, "The event fields are not available");
        return 1;
    }
    FilterTokenizer tokenizer;
    std::unique_ptr<FilterProgram> compiled;
    // The named filters belong to the GUI thread: a filter compiled elsewhere (a request of
    // another copy) cannot include them.
    FilterTreeLibrary library;
    const FilterLibrary* includes = EvpOnGuiThread() ? &library : nullptr;
    if (FilterCompile(text, includes, &EvpFilterFields(), false, &compiled, &tokenizer) != 0) {
        snprintf(errorText, errorSize, "%s", tokenizer.error.c_str());
        return 1;
    }
    *program = compiled.release();
    // The caller owns the program now; EventFreeFilter is what releases it.
    return 0;
}

// The texts are borrowed: the location's names and objectName must outlive the values. sourceQm
// and sourceLocation point into the structure itself, so a plain copy of it would still point into
// the original.
void EventFillValues(EventValues* v, EventQueue* queue, const JXMD* md, int32_t reason,
                     const char* objectName) {
    Location* location = queue->location;
    v->locationName = location->locationName;
    v->qmName = location->qmName;
    v->reason = reason;
    v->reasonText = GetReasonText(reason);
    v->objectName = objectName;
    EvpDescriptorWord(v->sourceQmText, md->ReplyToQMgr);
    v->sourceQm = v->sourceQmText;
    // The location of the queue manager that produced the event, or that name itself.
    snprintf(v->sourceLocationText, sizeof(v->sourceLocationText), "%s", v->sourceQmText);
    // The lock spans both the search and the copying of the name, so the text kept in
    // sourceLocationText no longer depends on the tree once the lock is released.
    LocationTreeLock();
    Location* source = v->sourceQmText[0] ? FindQueueManager(v->sourceQmText) : nullptr;
    if (source && source->locationName[0])
        snprintf(v->sourceLocationText, sizeof(v->sourceLocationText), "%s", source->locationName);
    LocationTreeUnlock();
    v->sourceLocation = v->sourceLocationText;
    // Emptied first, so that a put date or time that cannot be converted gives empty %d and %t.
    v->date[0] = v->time[0] = '\0';
    if (UtilUtcToLocalDateTime(md->PutDate, md->PutTime, v->date, v->time) == 0) {
        v->date[10] = '\0';
        v->time[8] = '\0';
    }
}

// Template characters go to the builder one by one through Text, event values whole through Value.
// For "notify %o %r" with object APP.Q1 and reason 2053, "notify " and the blank between are text,
// and "APP.Q1" and "2053" are two values. Unlike a log line, a command has no widths, dates or
// parameter lists.
int EventExpandCommand(char* command, size_t size, const char* commandTemplate,
                       const EventValues& values, std::string* refusal) {
    // The smaller of the caller's buffer and 512 bytes: 511 characters and the NUL.
    size_t room = size < EVENT_COMMAND_MAX + 1 ? size : EVENT_COMMAND_MAX + 1;
    CommandLineBuilder line(command, room);
    char number[16];
    for (const char* p = commandTemplate; *p; p++) {
        if (*p != '%') {
            line.Text(*p);
            continue;
        }
        if (!*++p) break; // a percent sign at the end gives nothing
        const char* value = nullptr;
        switch (*p) {
        case '%':
            line.Text('%');
            // Goes on with the next template character, past the Value call below: this percent
            // sign is template text, not an event value.
            continue;
        case 'L':
            value = values.locationName;
            break;
        case 'M':
            value = values.qmName;
            break;
        case 'R':
            value = values.reasonText;
            break;
        case 'l':
            value = values.sourceLocation;
            break;
        case 'm':
            value = values.sourceQm;
            break;
        case 'o':
            value = values.objectName;
            break;
        case 'r':
            snprintf(number, sizeof(number), "%d", static_cast<int>(values.reason));
            value = number;
            break;
        default:
            continue; // any other letter gives nothing
        }
        // One refused value gives up the whole command; the refusal quotes at most its first 60
        // characters.
        if (line.Value(value) == COMMAND_VALUE_REFUSED) {
            *refusal = "Event command not run: the value '" + std::string(value).substr(0, 60) +
                       "' is not usable in a command";
            return 1;
        }
    }
    // The loop tests only for refused values; a line that did not fit is reported here, so the
    // command may be used only after this check.
    if (line.Finish() != COMMAND_VALUE_OK) {
        *refusal = "Event command not run: longer than 511 characters: " +
                   std::string(commandTemplate).substr(0, 60);
        return 1;
    }
    return 0;
}

// The definition must have both a log file and a log line, as EventAction checks. The line is
// expanded before the lock is taken and handed over with its line end in a single append, which is
// what lets it be written whole or not at all.
int EventLogWrite(const EventValues& values, const void* data, Location* location,
                  EventDef* d, int32_t length) {
    std::string line;
    EventExpandLogLine(&line, d->logLine, values, data, length, EventTemplateNames());
    line += '\n';
    // Held over open, append and close, as the file cache requires, and let go on both roads
    // before the console is told of a failure.
    CSLock(CS_LOCK_FILES);
    FileCacheEntry* entry = FileCacheOpen(d->logFile);
    if (!entry) {
        CSUnlock(CS_LOCK_FILES);
        ConsoleAdd(-1, d->logFile, CONSOLE_REPLACE, location, JXRC_FILE_SYSTEM_ERROR,
                   EVP_LOG_FAILED_CLASS, nullptr, 0, nullptr);
        return JXRC_FILE_SYSTEM_ERROR;
    }
    int error = FileCacheAppend(entry, line.data(), line.size());
    FileCacheClose(entry);
    CSUnlock(CS_LOCK_FILES);
    if (!error) return 0;
    // A line not written is an action that failed: the event is tried again, and then goes
    // the way of an event that keeps failing.
    ConsoleAdd(-1, d->logFile, CONSOLE_REPLACE, location, JXRC_FILE_SYSTEM_ERROR,
               EVP_LOG_FAILED_CLASS, nullptr, 0, nullptr);
    char text[400];
    // The file name is cut at 260 characters: with the 38 of fixed text that leaves 101 of the
    // buffer's 399 for the system's error text.
    snprintf(text, sizeof(text), "Event log file %.260s could not be written: %s", d->logFile,
             strerror(error));
    AccessShell.operationalError(text, location, OPERR_LOCATION);
    return JXRC_FILE_SYSTEM_ERROR;
}

// The order matters: a failed requeue returns before the console and command are touched, and a
// failed log write before anything is counted. If a definition with all the actions fails at its
// log, *done is 0x1 + 0x2 + 0x4 = 0x7, and the next try makes only the requeue and the log line
// again, then counts.
int EventAction(JXMD* md, const void* data, EventQueue* queue, EventDef* d,
                const EventConnection& connection, int32_t length, uint32_t* done) {
    // A try after a failed one passes over what that one did and a backout did not undo; the
    // requeue, made in the unit of work, is made on every try.
    uint32_t none = 0;
    if (!done) done = &none;
    // Sets the bit before the work is done, so a step taken through it is attempted once however
    // it turns out.
    auto step = [done](uint32_t bit) {
        if (*done & bit) return false;
        *done |= bit;
        return true;
    };
    Location* location = queue->location;
    int64_t now = EvpNow();
    if (step(EVD_RATE)) EvpCount(d->rate, now);
    int32_t reason = 0;
    if (length >= PCF_HEADER_LENGTH)
        memcpy(&reason, static_cast<const char*>(data) + offsetof(PCFHeader, Reason), 4);
    if (d->requeue) {
        // The put gets its own descriptor, because md is still read below for the put date, time
        // and queue manager.
        JXMD copy = *md;
        JXLONG cc = JXCC_OK;
        int rc = PutMessage(connection.hconn, connection.api, connection.cache, 1, d->requeue,
                            &copy, data, length, 1, &cc);
        // Only a failed completion code stops the action; a put that ends with a warning goes on.
        if (cc == JXCC_FAILED) return rc;
    }
    char name[EVENT_NAME_ROOM] = "";
    // Tests the log bit without setting it: it is set further down, once the line is written, so a
    // failed write is tried again.
    bool logs = d->logFile && d->logLine && !(*done & EVD_LOG);
    // The step is asked for last, so its bit is set only when the definition has that action.
    bool console = d->consolePriority && step(EVD_CONSOLE);
    bool command = d->command && step(EVD_COMMAND);
    if (console || logs || command) EventObjectName(data, length, reason, name);
    if (console) {
        char dateTime[16];
        // Date and time side by side fill all 16 bytes, with no NUL after them.
        memcpy(dateTime, md->PutDate, 8);
        memcpy(dateTime + 8, md->PutTime, 8);
        ConsoleAdd(-1, name, d->consoleType, location, reason, d->consolePriority, dateTime,
                   length, static_cast<const char*>(data));
    }
    EventValues values;
    // The values keep a pointer to name, which lives to the end of this function.
    if (logs || command) EventFillValues(&values, queue, md, reason, name);
    if (command) EvpRunCommand(d, values, location);
    if (logs) {
        int rc = EventLogWrite(values, data, location, d, length);
        // Leaves EVD_LOG and EVD_COUNTED unset, so the event is counted only by the try that
        // succeeds.
        if (rc) return rc;
    }
    *done |= EVD_LOG;
    if (EventRefreshesQueues(reason) && (AppOptions.po & PO_EVENTS_REFRESH_QUEUES))
        EventMarkStale(EVP_QUEUE_INQUIRY, location);
    if (EventRefreshesChannels(reason) && (AppOptions.po & PO_EVENTS_REFRESH_CHANNELS))
        EventMarkStale(EVP_CHANNEL_STATUS_INQUIRY, location);
    if (step(EVD_COUNTED)) {
        d->count++;
        queue->eventCount++;
        char date[11], time[9];
        // When the conversion fails, the counts have still gone up and the earlier last date and
        // time stay.
        if (UtilUtcToLocalDateTime(md->PutDate, md->PutTime, date, time) == 0) {
            memcpy(d->lastDate, date, sizeof(d->lastDate));
            memcpy(d->lastTime, time, sizeof(d->lastTime));
            memcpy(queue->lastDate, date, sizeof(queue->lastDate));
            memcpy(queue->lastTime, time, sizeof(queue->lastTime));
        }
    }
    EventMarkStale(MYCMD_INQUIRE_EVENT, location);
    return 0;
}

int EventProcess(JXMD* md, EventQueue* queue, const EventConnection& connection, const void* data,
                 int32_t length, uint32_t* done, bool* deadLetterRoad) {
    Location* location = queue->location;
    bool ignored;
    if (!deadLetterRoad) deadLetterRoad = &ignored;
    *deadLetterRoad = false;
    // Settled before EventDefLock is taken, since no definition is needed. The length test also
    // makes reading the reason from the header possible below.
    if (memcmp(md->Format, JXFMT_EVENT, sizeof(md->Format)) != 0 || length < PCF_HEADER_LENGTH) {
        *deadLetterRoad = true;
        return PutToDeadLetterQueue(connection.hconn, connection.api, connection.cache,
                                    location->qmName, queue->name, md, data, length,
                                    MYRC_UNRECOGNISED_FORMAT, 1);
    }
    int32_t reason;
    memcpy(&reason, static_cast<const char*>(data) + offsetof(PCFHeader, Reason), 4);
    // Held through the walk and the action itself, so the definition in use cannot be changed or
    // freed meanwhile; EventAction relies on it.
    EventDefLock();
    if (CSTraceOn) EventQueueTrace(queue, "Process Events");
    EventDef* fallback = nullptr;
    int rc = 0;
    bool acted = false;
    for (CSListNode* n = queue->definitions.last; n && !acted; n = n->prev) {
        auto* d = static_cast<EventDef*>(CSListData(n));
        // Only remembered here, as a definition for the event's own reason may still follow.
        // Should several defaults without a filter be met, the last one met is kept.
        if (d->eventType == EVENT_TYPE_DEFAULT && !d->filter) fallback = d;
        if (d->eventType != reason || d->filterRefused) continue;
        if (d->filterProgram) {
            FilterDialogSink sink(nullptr, location);
            int32_t result = 0;
            FilterEvaluateEvent(d->filterProgram, data, length, &sink, Profile.filtdir, &result);
            if (!result) continue;
        }
        // A definition marked "Discard" is passed over: the event falls to the next one.
        if (d->discard) continue;
        rc = EventAction(md, data, queue, d, connection, length, done);
        // Set whatever rc is: a failed action is returned to the caller and does not pass the
        // event on to a lower definition or the default.
        acted = true;
    }
    if (!acted) {
        *deadLetterRoad = !fallback;
        if (fallback)
            rc = EventAction(md, data, queue, fallback, connection, length, done);
        else
            rc = PutToDeadLetterQueue(connection.hconn, connection.api, connection.cache,
                                      location->qmName, queue->name, md, data, length,
                                      JXRC_EVENT_NOT_DEFINED, 1);
        // Needed for the dead-letter road and for a default action that returned early, neither of
        // which reaches the same call at the end of EventAction.
        EventMarkStale(MYCMD_INQUIRE_EVENT, location);
    }
    EventDefUnlock();
    return rc;
}
