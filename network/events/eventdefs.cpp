// The event queues of the locations and their event definitions: adding, changing and
// resetting definitions, their order by priority, the statistics windows, and EventDefLock
// with the stale marks its holders make.
#include "eventint.h"

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "cs.h"
#include "filtlang.h"
#include "location.h"
#include "ownids.h"
#include "pcfdlg.h"
#include "ratewindow.h"
#include "textutil.h"

namespace {

constexpr int EVX_FILTER_MAX = 200;
constexpr int EVX_COMMAND_MAX = 200;
constexpr int EVX_LOGFILE_MAX = 260;
constexpr int EVX_LOGLINE_MAX = 200;
constexpr int EVX_REQUEUE_MAX = 48;
constexpr size_t EVX_ERROR_TEXT = 300; // the callers' error text buffers
constexpr DWORD EVX_READER_END_MS = 5000;
static_assert(sizeof(CSListNode) + sizeof(EventDef) <= CS_LIST_SORTED_ENTRY,
              "a definition fits a sorted list entry");

// The statistics slot length new windows get (EventSetRateInterval; GUI thread, read by the
// request commands under EventDefLock).
uint16_t EvxSlotLength = 180;

// Stale marks made while the thread holds EventDefLock: made once it lets go, so that no
// holder of EventDefLock waits for lock 5.
thread_local std::vector<std::pair<int32_t, Location*>> EvxPendingMarks;

void EvxMarkNow(int32_t command, Location* location) {
    PCFMarkDialogsStale(command, location);
    if (location) PCFMarkDialogsStale(command, nullptr);
}

// A definition's text as the definition keeps it: up to its field's length, no text when it
// is all blanks.
std::string EvxText(const char* field, size_t size) {
    std::string text(field, strnlen(field, size));
    if (text.find_first_not_of(' ') == std::string::npos) text.clear();
    return text;
}

void EvxSetText(CSString* slot, const char* field, size_t size, int maximum) {
    std::string text = EvxText(field, size);
    CSStrSetTrimmed(maximum, text.c_str(), slot);
}

void EvxFreeDef(EventDef* d) {
    CSStrRelease(d->filter);
    CSStrRelease(d->command);
    CSStrRelease(d->logFile);
    CSStrRelease(d->logLine);
    CSStrRelease(d->requeue);
    delete d->filterProgram;
    if (d->rate) CSFreeMem(d->rate);
    d->filter = d->command = d->logFile = d->logLine = d->requeue = nullptr;
    d->filterProgram = nullptr;
    d->rate = nullptr;
}

void EvxStartWindow(EventDef* d, int32_t now) {
    if (!d->rate) return;
    uint16_t slot = d->rate->slotLength ? d->rate->slotLength : EvxSlotLength;
    memset(d->rate, 0, sizeof(RateWindow));
    d->rate->slotLength = slot;
    d->rate->validSlots = 1;
    d->rate->startTime = now;
}

// Inserts a definition made from the entry image in key order (before equal keys); its
// members move with it. Null when storage ran out (the image keeps them).
EventDef* EvxInsert(EventQueue* queue, char* entry) {
    CSListNode* node = CSListInsertSorted(&queue->definitions, entry);
    return node ? static_cast<EventDef*>(CSListData(node)) : nullptr;
}

// A new definition of the request's values, inserted: 0, 4018, or 1 when its filter did not
// compile (kept only with EVM_KEEP_REFUSED).
int EvxAddDef(char* errorText, EventQueue* queue, EventDefRequest* r, uint32_t mask,
              int32_t now) {
    char entry[CS_LIST_SORTED_ENTRY] = {};
    auto* d = reinterpret_cast<EventDef*>(entry + sizeof(CSListNode));
    int rc = EventDefUpdate(errorText, d, r, mask);
    if (rc != 0 && !(rc == 1 && d->filterRefused)) {
        EvxFreeDef(d);
        return rc;
    }
    EventDefSetKey(d);
    d->rate = static_cast<RateWindow*>(CSGetMem(sizeof(RateWindow)));
    if (d->rate) {
        d->rate->slotLength = 0;
        EvxStartWindow(d, now);
    }
    if (!d->rate || !EvxInsert(queue, entry)) {
        EvxFreeDef(d);
        return JXRCCF_STORAGE_EXHAUSTED;
    }
    EventQueueTrace(queue, "Event added to");
    return rc;
}

bool EvxIsDefaultRequest(const EventDefRequest* r) {
    return r->eventType == EVENT_TYPE_DEFAULT && EvxText(r->filter, sizeof(r->filter)).empty();
}

void EvxWaitReader(EventQueue* queue) {
    if (!queue->readerThread) return;
    // The reader set state 0 as its last step; it has only to return.
    WaitForSingleObject(queue->readerThread, EVX_READER_END_MS);
    CloseHandle(queue->readerThread);
    queue->readerThread = nullptr;
}

void EvxFreeQueue(CSTreeNode* node, void*) {
    auto* queue = reinterpret_cast<EventQueue*>(node);
    EvxWaitReader(queue);
    for (CSListNode* n = queue->definitions.first; n; n = n->next)
        EvxFreeDef(static_cast<EventDef*>(CSListData(n)));
    CSListFree(&queue->definitions);
}

} // namespace

void EventDefLock() {
    CSLock(CS_LOCK_EVENT_DEFS);
}

void EventDefUnlock() {
    std::vector<std::pair<int32_t, Location*>> marks;
    if (CSLockDepth(CS_LOCK_EVENT_DEFS) == 1) marks.swap(EvxPendingMarks);
    CSUnlock(CS_LOCK_EVENT_DEFS);
    for (const auto& m : marks)
        EvxMarkNow(m.first, m.second);
}

void EventMarkStale(int32_t command, Location* location) {
    if (CSLockDepth(CS_LOCK_EVENT_DEFS) > 0) {
        for (const auto& m : EvxPendingMarks)
            if (m.first == command && m.second == location) return;
        EvxPendingMarks.emplace_back(command, location);
        return;
    }
    EvxMarkNow(command, location);
}

void EventDefSetKey(EventDef* d) {
    char key[9]; // eight digits and the terminator, of which the key takes the digits
    snprintf(key, sizeof(key), "%8.8d", static_cast<int>(d->priority));
    memcpy(d->key, key, sizeof(d->key));
}

int EventDefUpdate(char* errorText, EventDef* d, EventDefRequest* r, uint32_t mask) {
    if (errorText) errorText[0] = '\0';
    if ((mask & EVM_PRIORITY) && (r->priority < 0 || r->priority > EVENT_PRIORITY_MAX))
        return JXRCCF_ATTR_VALUE_ERROR;
    // The filter is checked before anything changes.
    bool filterChange = false;
    bool refused = false;
    FilterProgram* program = nullptr;
    std::string filter;
    if (mask & EVM_FILTER) {
        filter = EvxText(r->filter, sizeof(r->filter)).substr(0, EVX_FILTER_MAX);
        std::string stored = d->filter ? d->filter : "";
        if (filter != stored || d->filterRefused) {
            filterChange = true;
            if (!filter.empty()) {
                char error[EVX_ERROR_TEXT] = "";
                if (EventCompileFilter(filter.c_str(), &program, error, sizeof(error)) != 0) {
                    if (errorText) snprintf(errorText, EVX_ERROR_TEXT, "%s", error);
                    if (!(mask & EVM_KEEP_REFUSED)) return 1;
                    refused = true;
                }
            }
        }
    }
    if (filterChange) {
        CSStrSetTrimmed(EVX_FILTER_MAX, filter.c_str(), &d->filter);
        delete d->filterProgram;
        d->filterProgram = program;
        d->filterRefused = refused ? 1 : 0;
    }
    if (mask & EVM_COMMAND) EvxSetText(&d->command, r->command, sizeof(r->command), EVX_COMMAND_MAX);
    if (mask & EVM_LOGFILE) EvxSetText(&d->logFile, r->logFile, sizeof(r->logFile), EVX_LOGFILE_MAX);
    if (mask & EVM_LOGLINE) EvxSetText(&d->logLine, r->logLine, sizeof(r->logLine), EVX_LOGLINE_MAX);
    if (mask & EVM_REQUEUE) EvxSetText(&d->requeue, r->requeue, sizeof(r->requeue), EVX_REQUEUE_MAX);
    // Type 0 ("All") selects definitions; it is the type of none.
    if ((mask & EVM_TYPE) && r->eventType != 0) d->eventType = r->eventType;
    if (mask & EVM_PRIORITY) d->priority = r->priority;
    if (mask & EVM_LOGEVENT) d->logEvent = r->logEvent;
    if (mask & EVM_CSLPRI) d->consolePriority = r->consolePriority;
    if (mask & EVM_CSLTYPE) d->consoleType = r->consoleType;
    if (mask & EVM_DISCARD) d->discard = r->discard;
    return refused ? 1 : 0;
}

int EventAdd(char* errorText, EventQueue* tmpl, Location* location, EventDefRequest* r,
             int existsIsError, int noDefault, uint32_t mask, int32_t now) {
    if (errorText) errorText[0] = '\0';
    if ((mask & EVM_PRIORITY) && (r->priority < 0 || r->priority > EVENT_PRIORITY_MAX))
        return JXRCCF_ATTR_VALUE_ERROR;
    // A filter that does not compile creates nothing: no queue, no default, no definition.
    if ((mask & EVM_FILTER) && !(mask & EVM_KEEP_REFUSED)) {
        std::string filter = EvxText(r->filter, sizeof(r->filter)).substr(0, EVX_FILTER_MAX);
        FilterProgram* program = nullptr;
        char error[EVX_ERROR_TEXT] = "";
        if (!filter.empty() &&
            EventCompileFilter(filter.c_str(), &program, error, sizeof(error)) != 0) {
            if (errorText) snprintf(errorText, EVX_ERROR_TEXT, "%s", error);
            return 1;
        }
        delete program;
    }
    EventDefLock();
    auto* queue = reinterpret_cast<EventQueue*>(
        CSTreeFind(location->eventQueues, tmpl->name, sizeof(tmpl->name)));
    bool created = false;
    if (!queue) {
        EventQueue image;
        memset(&image, 0, sizeof(image));
        memcpy(image.name, tmpl->name, sizeof(image.name));
        image.autoStart = tmpl->autoStart;
        image.location = location;
        queue = reinterpret_cast<EventQueue*>(
            CSTreeInsert(&location->eventQueues, sizeof(image.name), 0, &image, sizeof(image)));
        created = queue != nullptr;
    }
    if (!queue) {
        EventDefUnlock();
        return JXRCCF_STORAGE_EXHAUSTED;
    }
    int rc = 0;
    if (created && !noDefault && !EvxIsDefaultRequest(r)) {
        EventDefRequest none;
        memset(&none, 0, sizeof(none));
        none.eventType = EVENT_TYPE_DEFAULT;
        rc = EvxAddDef(nullptr, queue, &none, EVM_TYPE | EVM_PRIORITY, now);
    }
    std::string filter = EvxText(r->filter, sizeof(r->filter)).substr(0, EVX_FILTER_MAX);
    std::vector<CSListNode*> moved;
    for (CSListNode* n = queue->definitions.first; n && !rc; n = n->next) {
        auto* d = static_cast<EventDef*>(CSListData(n));
        if (d->eventType != r->eventType || filter != (d->filter ? d->filter : "")) continue;
        if (existsIsError) {
            rc = JXRC_DEFINITION_EXISTS;
            break;
        }
        int32_t priority = d->priority;
        EventDefUpdate(nullptr, d, r, mask);
        // An updated priority takes its key with it, once the walk is over.
        if (d->priority != priority) moved.push_back(n);
    }
    for (CSListNode* n : moved)
        if (!rc) rc = EventDefRekey(queue, n);
    if (!rc) rc = EvxAddDef(errorText, queue, r, mask, now);
    EventMarkStale(MYCMD_INQUIRE_EVENT, location);
    EventDefUnlock();
    return rc;
}

void EventDefReset(EventQueue* queue, EventDef* d, int32_t now) {
    EvxStartWindow(d, now);
    queue->eventCount -= d->count;
    d->count = 0;
    char date[11], time[9];
    int64_t current = UtilCurrentDateTime(date, time);
    memcpy(d->resetTime, time, sizeof(d->resetTime));
    memcpy(d->resetDate, date, sizeof(d->resetDate));
    d->resetSeconds = static_cast<int32_t>(current);
}

void EventQueueTrace(EventQueue* queue, const char* title) {
    if (!CSTraceOn) return;
    CSTrace(1, "%s %s\n", title, queue->name);
    for (CSListNode* n = queue->definitions.first; n; n = n->next) {
        auto* d = static_cast<EventDef*>(CSListData(n));
        CSTrace(1, "  Type(%6d) Pri(%4d) %s\n", static_cast<int>(d->eventType),
                static_cast<int>(d->priority), d->filter ? d->filter : "");
    }
}

void EventSetRateInterval(int32_t seconds) {
    EventDefLock();
    EvxSlotLength = static_cast<uint16_t>(seconds);
    for (CSTreeNode* l = CSTreeFirst(LocationTree); l; l = l->next)
        for (CSTreeNode* q = CSTreeFirst(reinterpret_cast<Location*>(l)->eventQueues); q;
             q = q->next)
            for (CSListNode* n = reinterpret_cast<EventQueue*>(q)->definitions.first; n;
                 n = n->next) {
                auto* d = static_cast<EventDef*>(CSListData(n));
                if (d->rate) d->rate->slotLength = EvxSlotLength;
            }
    EventDefUnlock();
}

void EventFreeQueues(Location* location) {
    EventDefLock();
    CSTreeFree(&location->eventQueues, EvxFreeQueue, nullptr);
    EventDefUnlock();
    ConsoleForgetGroup(location);
}

int EventDefRekey(EventQueue* queue, CSListNode* node) {
    char entry[CS_LIST_SORTED_ENTRY] = {};
    memcpy(entry + sizeof(CSListNode), CSListData(node), sizeof(EventDef));
    auto* d = reinterpret_cast<EventDef*>(entry + sizeof(CSListNode));
    EventDefSetKey(d);
    CSListRemove(node); // the node only: its members are the copy's now
    if (!CSListInsertSorted(&queue->definitions, entry)) {
        EvxFreeDef(d); // no storage for it: the definition is lost, and said so
        return JXRCCF_STORAGE_EXHAUSTED;
    }
    EventQueueTrace(queue, "Priority change on");
    return 0;
}

void EventFreeDefinition(EventDef* definition) {
    EvxFreeDef(definition);
}

void EventFreeFilter(FilterProgram* program) {
    delete program;
}

void EventRemoveQueue(Location* location, EventQueue* queue) {
    EvxFreeQueue(&queue->header, nullptr);
    CSTreeDelete(queue, &location->eventQueues, nullptr, sizeof(queue->name));
}
