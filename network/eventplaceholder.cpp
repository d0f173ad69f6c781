// Placeholder of the event monitoring until that part is built: the event queues of the
// configuration are kept with their definitions (so that a save writes them back), no reader
// runs and the console keeps no entries (its requests are answered in eventreqplaceholder.cpp).
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "csmem.h"
#include "cstree.h"
#include "event.h"
#include "location.h"

namespace {

// A pooled copy of a text, or null for an empty one (as the configuration reader expects).
CSString EvpPooled(const char* text) {
    size_t n = strlen(text);
    return n ? CSStrIntern(static_cast<int>(n), text) : nullptr;
}

void EvpRelease(EventDef* d) {
    CSStrRelease(d->filter);
    CSStrRelease(d->command);
    CSStrRelease(d->logFile);
    CSStrRelease(d->logLine);
    CSStrRelease(d->requeue);
}

void EvpFreeQueue(CSTreeNode* node, void*) {
    auto* q = reinterpret_cast<EventQueue*>(node);
    for (CSListNode* n = q->definitions.first; n; n = n->next)
        EvpRelease(static_cast<EventDef*>(CSListData(n)));
    CSListFree(&q->definitions);
}

} // namespace

int EventAdd(char*, EventQueue* tmpl, Location* location, EventDefRequest* r, int existsIsError,
             int, uint32_t, int32_t) {
    auto* queue = reinterpret_cast<EventQueue*>(
        CSTreeFind(location->eventQueues, tmpl->name, sizeof(tmpl->name)));
    if (!queue)
        queue = reinterpret_cast<EventQueue*>(
            CSTreeInsert(&location->eventQueues, sizeof(tmpl->name), 0, tmpl, sizeof(*tmpl)));
    if (!queue) return 4018;
    for (CSListNode* n = queue->definitions.first; n; n = n->next) {
        auto* d = static_cast<EventDef*>(CSListData(n));
        if (d->eventType != r->eventType || strcmp(d->filter ? d->filter : "", r->filter) != 0)
            continue;
        if (existsIsError) return 2100;
        EvpRelease(d); // the new definition takes the place of the equal one
        CSListRemove(n);
        break;
    }
    char entry[CS_LIST_SORTED_ENTRY] = {};
    auto* d = reinterpret_cast<EventDef*>(entry + sizeof(CSListNode));
    d->priority = r->priority;
    d->eventType = r->eventType;
    d->filter = EvpPooled(r->filter);
    d->command = EvpPooled(r->command);
    d->logFile = EvpPooled(r->logFile);
    d->logLine = EvpPooled(r->logLine);
    d->requeue = EvpPooled(r->requeue);
    d->logEvent = r->logEvent;
    d->consolePriority = r->consolePriority;
    d->consoleType = r->consoleType;
    d->discard = r->discard;
    char key[9];
    snprintf(key, sizeof(key), "%8.8d", static_cast<int>(r->priority));
    memcpy(d->key, key, 8);
    return CSListInsertSorted(&queue->definitions, entry) ? 0 : 4018;
}

void EventFreeQueues(Location* location) {
    CSTreeFree(&location->eventQueues, EvpFreeQueue, nullptr);
}

void EventSetRateInterval(int32_t) {}
void StartAutoEvents() {}
int StopEventThread(Location*, EventQueue*) {
    return 1;
}
DWORD WINAPI EventThread(LPVOID) {
    return 0;
}
int ConsoleAdd(int, const char*, int, Location*, int32_t, int32_t, const char*, int, const char*) {
    return 0;
}
