// The event queues of a location and their event definitions ("EVQ:" and "EV:" sections).
#include "cfgfile.h"

#include <cstdlib>
#include <cstring>

#include "event.h"
#include "jxconst.h"

namespace {

constexpr uint32_t CFGX_ALL_VALUES = 0xFFFFFFFF; // the change mask that copies every value
constexpr int CFGX_EVENT_ERROR = 300;            // bytes of EventAdd's error text

enum CfgxEventKey {
    EK_FILTER,
    EK_COMMAND,
    EK_LOGFILE,
    EK_LOGLINE,
    EK_REQUEUE,
    EK_PRIORITY,
    EK_CONSOLE,
    EK_COUNT
};
constexpr const char* CfgxEventKeys[] = {"flt", "cmd", "lf", "ll", "rq", "pri", "csl", nullptr};
static_assert(sizeof(CfgxEventKeys) / sizeof(CfgxEventKeys[0]) == EK_COUNT + 1, "one word a key");

int CfgxReadEventKey(int key, EventDefRequest* r, FILE* in, ConfigToken* t) {
    switch (key) {
    case EK_FILTER: {
        // A filter of one blank is no filter: it is not written back, so two definitions that
        // differ only by it are one definition already when they are read.
        int rc = ReadStringValue(r->filter, sizeof(r->filter), in, t);
        if (strcmp(r->filter, " ") == 0) r->filter[0] = 0;
        return rc;
    }
    case EK_COMMAND:
        return ReadStringValue(r->command, sizeof(r->command), in, t);
    case EK_LOGFILE:
        return ReadStringValue(r->logFile, sizeof(r->logFile), in, t);
    case EK_LOGLINE:
        return ReadStringValue(r->logLine, sizeof(r->logLine), in, t);
    case EK_REQUEUE:
        return ReadStringValue(r->requeue, sizeof(r->requeue), in, t);
    case EK_PRIORITY:
        return ReadIntValue(t, in, &r->consolePriority);
    case EK_CONSOLE:
        return ReadIntValue(t, in, &r->consoleType);
    }
    return 0;
}

// Reads an integer of the "EV:" header; false when it is missing (the token then holds what
// came instead).
bool CfgxHeaderNumber(ConfigToken* t, FILE* in, int32_t* target) {
    ReadToken(t, in, 0);
    long v = 0;
    if (!CfgTokenNumber(t, &v)) return false;
    *target = static_cast<int32_t>(v);
    return true;
}

// Reads one "EV:" section after its tag and adds the definition.
void CfgxReadEvent(FILE* in, ConfigToken* t, EventQueue* queue, Location* location, int32_t now) {
    EventDefRequest r;
    memset(&r, 0, sizeof(r));
    bool pending = false;
    if (!CfgxHeaderNumber(t, in, &r.eventType) || !CfgxHeaderNumber(t, in, &r.priority)) {
        CfgProblem("the event type or priority is missing");
        pending = true;
    }
    while (CfgNextInSection(t, in, &pending)) {
        if (t->quoted) continue;
        if (strcmp(t->text, "log") == 0) {
            r.logEvent = 1;
            continue;
        }
        if (strcmp(t->text, "discard") == 0) {
            r.discard = 1;
            continue;
        }
        int key = 0;
        while (CfgxEventKeys[key] && strcmp(CfgxEventKeys[key], t->text) != 0)
            key++;
        if (!CfgxEventKeys[key]) continue;
        CfgSetKey(CfgxEventKeys[key]);
        pending = CfgxReadEventKey(key, &r, in, t) == CFG_PENDING;
        CfgSetKey(nullptr);
    }
    char error[CFGX_EVENT_ERROR] = "";
    int rc = EventAdd(error, queue, location, &r, 0, 1, CFGX_ALL_VALUES, now);
    if (rc == 1)
        CfgNotice("event %d: its filter does not compile, so it never applies: %.120s",
                   r.eventType, error);
    else if (rc == JXRCCF_ATTR_VALUE_ERROR)
        CfgProblem("event %d of queue '%s' was not added: its priority %d is not 0 to 99999999",
                   r.eventType, queue->name, r.priority);
    else if (rc)
        CfgProblem("event %d of queue '%s' was not added (%d)", r.eventType, queue->name, rc);
}

} // namespace

int ReadEventQueueSection(FILE* in, ConfigToken* token, Location* location, int32_t now) {
    EventQueue queue;
    memset(&queue, 0, sizeof(queue));
    ReadToken(token, in, 0);
    if (!(token->quoted & CFG_QUOTED)) {
        CfgProblem("the event queue name is missing; its events were passed over");
        while (token->length > 0 && !CfgIsTag(token))
            ReadToken(token, in, 0);
        while (CfgIsTagOf(token, "EV:")) {
            ReadToken(token, in, 0);
            while (token->length > 0 && !CfgIsTag(token))
                ReadToken(token, in, 0);
        }
        return 0;
    }
    // The name ends at a NUL byte, if one stands in the text: the queue is found by its whole
    // 49-byte field, which must hold nothing behind the name.
    int length = static_cast<int>(strnlen(token->text, static_cast<size_t>(token->length)));
    int n = length < static_cast<int>(sizeof(queue.name)) - 1
                ? length
                : static_cast<int>(sizeof(queue.name)) - 1;
    if (length > n) CfgProblem("the event queue name of %d characters was cut to %d", length, n);
    memcpy(queue.name, token->text, n);
    bool pending = false;
    while (CfgNextInSection(token, in, &pending))
        if (CfgIsWord(token, "auto")) queue.autoStart = 1;
    while (CfgIsTagOf(token, "EV:"))
        CfgxReadEvent(in, token, &queue, location, now);
    return 0;
}

void WriteEventQueue(EventQueue* queue, FILE* out) {
    EventDefLock(); // the request commands change definitions on other threads
    // The name is written with the escapes of every quoted value: a valid queue name has no
    // '~' or '"', and is written as it stands; any other reads back as it was.
    fputs("\nEVQ:", out);
    WriteQuotedString(static_cast<int>(strnlen(queue->name, sizeof(queue->name))), queue->name,
                      out);
    fprintf(out, " %s\n", queue->autoStart == 1 ? "auto" : "");
    // The reader adds each definition before those of the same priority, so definitions of
    // equal priority are written last first: read back, they stand in the order they had.
    auto key = [](CSListNode* node) { return static_cast<EventDef*>(CSListData(node))->key; };
    for (CSListNode* run = queue->definitions.first; run;) {
        CSListNode* last = run;
        while (last->next && memcmp(key(last->next), key(run), sizeof(EventDef::key)) == 0)
            last = last->next;
        CSListNode* after = last->next;
        for (CSListNode* node = last;; node = node->prev) {
            WriteEvent(out, static_cast<EventDef*>(CSListData(node)));
            if (node == run) break;
        }
        run = after;
    }
    EventDefUnlock();
}

void WriteEvent(FILE* out, EventDef* d) {
    fprintf(out, "\nEV: %d %d%s%s\n", static_cast<int>(d->eventType), static_cast<int>(d->priority),
            d->logEvent == 1 ? " log" : "", d->discard == 1 ? " discard" : "");
    WriteStringKey(-1, d->filter, out, "flt=");
    WriteStringKey(-1, d->logFile, out, "lf=");
    WriteStringKey(-1, d->logLine, out, "ll=");
    WriteStringKey(-1, d->requeue, out, "rq=");
    WriteStringKey(-1, d->command, out, "cmd=");
    if (d->consolePriority) fprintf(out, "pri=%d\n", static_cast<int>(d->consolePriority));
    if (d->consoleType) fprintf(out, "csl=%d\n", static_cast<int>(d->consoleType));
}
