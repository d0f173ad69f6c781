// The event request commands 1011 to 1017 of any copy: a request is read and checked whole,
// applied under EventDefLock to the definitions of the queues its patterns select, and
// answered once the lock is let go (replies may go straight to this copy's reply processing,
// which takes lock 5); readers are stopped after the walk, without the lock.
#include "eventint.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "cs.h"
#include "location.h"
#include "lookup.h"
#include "ownids.h"
#include "ownreq.h"
#include "ratewindow.h"

namespace {

enum EvcKind : uint8_t { EVC_TEXT, EVC_INT, EVC_LIST };

// One parameter of the requests: its id, its structure type, the mask bit it sets.
struct EvcParm {
    int32_t id;
    EvcKind kind;
    uint32_t bit;
};
constexpr int32_t EVC_ATTRIBUTES = 10081;
constexpr int32_t EVC_QUEUE_INQUIRY = 10088;
constexpr EvcParm EvcParms[] = {
    {2015, EVC_TEXT, EVM_QMNAME},     {10083, EVC_TEXT, EVM_LOCATION},
    {2016, EVC_TEXT, EVM_QUEUE},      {10064, EVC_INT, EVM_TYPE},
    {10065, EVC_TEXT, EVM_FILTER},    {10075, EVC_INT, EVM_PRIORITY},
    {10067, EVC_TEXT, EVM_COMMAND},   {10068, EVC_TEXT, EVM_LOGFILE},
    {10069, EVC_TEXT, EVM_LOGLINE},   {10070, EVC_TEXT, EVM_REQUEUE},
    {10071, EVC_INT, EVM_LOGEVENT},   {10076, EVC_INT, EVM_AUTO},
    {10082, EVC_INT, EVM_DISCARD},    {10085, EVC_INT, EVM_CSLPRI},
    {10091, EVC_INT, EVM_CSLTYPE},    {EVC_ATTRIBUTES, EVC_LIST, 0},
    {EVC_QUEUE_INQUIRY, EVC_INT, 0},  {0, EVC_INT, 0},
};
static_assert(sizeof(EvcParms) / sizeof(EvcParms[0]) == 18, "17 parameters, and the end row");

// The attributes an inquiry may ask for, each a bit of the request's wanted word.
constexpr int32_t EvcAttributes[] = {2015,  2016,  10064, 10065, 10066, 10067, 10068, 10069,
                                     10070, 10071, 10072, 10073, 10074, 10075, 10076, 10077,
                                     10078, 10079, 10080, 10082, 10083, 10085, 10091, 10092};
constexpr size_t EVC_ATTRIBUTE_COUNT = sizeof(EvcAttributes) / sizeof(EvcAttributes[0]);
static_assert(EVC_ATTRIBUTE_COUNT == 24, "the attributes of an event and its queue");

uint32_t EvcAttributeBit(int32_t id) {
    for (size_t i = 0; i < EVC_ATTRIBUTE_COUNT; i++)
        if (EvcAttributes[i] == id) return 1u << i;
    return 0;
}
constexpr uint32_t EVC_ALL_ATTRIBUTES = (1u << EVC_ATTRIBUTE_COUNT) - 1;

struct EvcRequest {
    int32_t command = 0;
    uint32_t mask = 0;
    char qmPattern[LOC_NAME] = "";
    char locationPattern[50] = "";
    char queuePattern[LOC_NAME] = "";
    EventDefRequest def{};
    int32_t autoStart = 0;
    bool queueInquiry = false;
    bool listGiven = false;
    uint32_t wanted = 0;
};

const EvcParm* EvcFind(int32_t id) {
    for (const EvcParm* p = EvcParms; p->id; ++p)
        if (p->id == id) return p;
    return nullptr;
}

bool EvcWild(const char* text) {
    return strchr(text, '*') || strchr(text, '?');
}

void EvcStore(EvcRequest* r, int32_t id, int32_t v, const void* value, int32_t length) {
    EventDefRequest* d = &r->def;
    switch (id) {
    case 2015:
        EventCopyText(r->qmPattern, sizeof(r->qmPattern), value, length);
        break;
    case 10083:
        EventCopyText(r->locationPattern, sizeof(r->locationPattern), value, length);
        break;
    case 2016:
        EventCopyText(r->queuePattern, sizeof(r->queuePattern), value, length);
        break;
    case 10064:
        d->eventType = v;
        break;
    case 10065:
        EventCopyText(d->filter, sizeof(d->filter), value, length);
        break;
    case 10075:
        d->priority = v;
        break;
    case 10067:
        EventCopyText(d->command, sizeof(d->command), value, length);
        break;
    case 10068:
        EventCopyText(d->logFile, sizeof(d->logFile), value, length);
        break;
    case 10069:
        EventCopyText(d->logLine, sizeof(d->logLine), value, length);
        break;
    case 10070:
        EventCopyText(d->requeue, sizeof(d->requeue), value, length);
        break;
    case 10071:
        d->logEvent = v;
        break;
    case 10076:
        r->autoStart = v;
        break;
    case 10082:
        d->discard = v;
        break;
    case 10085:
        d->consolePriority = v;
        break;
    case 10091:
        d->consoleType = v;
        break;
    case EVC_QUEUE_INQUIRY:
        r->queueInquiry = v == 1;
        break;
    }
}

// Reads the whole request; false after an error reply.
bool EvcRead(ReplyRouting* routing, PCFMsgCursor* cursor, EvcRequest* r) {
    PCFMsgParm parm;
    int32_t rc;
    while (PCFMsgNextParm(cursor, &parm, &rc)) {
        auto& [count, length, type, id, value] = parm;
        const EvcParm* p = EvcFind(id);
        if (!p) {
            EventAnswer(routing, r->command, JXRCCF_CFIN_PARM_ID_ERROR, JXIACF_SELECTOR, nullptr,
                        id);
            return false;
        }
        int32_t want = p->kind == EVC_TEXT  ? PCF_STRING
                       : p->kind == EVC_INT ? PCF_INTEGER
                                            : PCF_INTEGER_LIST;
        if (type != want) {
            EventAnswer(routing, r->command, JXRCCF_PARM_TYPE_MISMATCH, JXIACF_ERROR_ID, nullptr,
                        id);
            return false;
        }
        if (p->kind == EVC_LIST) {
            r->listGiven = true;
            for (int32_t i = 0; i < count; i++) {
                int32_t wanted;
                memcpy(&wanted, static_cast<const char*>(value) + 4 * i, 4);
                uint32_t bit = EvcAttributeBit(wanted);
                if (!bit) {
                    EventAnswer(routing, r->command, JXRCCF_ATTR_VALUE_ERROR, JXIACF_ERROR_ID,
                                nullptr, wanted);
                    return false;
                }
                r->wanted |= bit;
            }
            continue;
        }
        int32_t v = 0;
        if (p->kind == EVC_INT) memcpy(&v, value, 4);
        EvcStore(r, id, v, value, length);
        r->mask |= p->bit;
    }
    if (rc != PCF_RC_NO_MORE_PARMS) {
        EventAnswer(routing, r->command, rc, 0, nullptr);
        return false;
    }
    // A location name of one blank names none.
    if (!r->locationPattern[0]) r->mask &= ~static_cast<uint32_t>(EVM_LOCATION);
    return true;
}

// The checks of a request before anything is changed; false after an error reply.
bool EvcCheck(ReplyRouting* routing, EvcRequest* r) {
    int32_t c = r->command;
    if (!(r->mask & EVM_QMNAME)) {
        EventAnswer(routing, c, JXRCCF_CFST_PARM_ID_ERROR, JXIACF_PARAMETER_ID, nullptr, 2015);
        return false;
    }
    // A blank name names no queue to create.
    if (!(r->mask & EVM_QUEUE) || (c == MYCMD_CREATE_EVENT && !r->queuePattern[0])) {
        EventAnswer(routing, c, JXRCCF_CFST_PARM_ID_ERROR, JXIACF_PARAMETER_ID, nullptr, 2016);
        return false;
    }
    if (c == MYCMD_INQUIRE_EVENT && !r->listGiven) {
        // One definition is asked for by its names, and gets every attribute.
        if (EvcWild(r->qmPattern)) {
            EventAnswer(routing, c, EVENT_RC_INFO, MYPCFA_ERROR_MESSAGE,
                        "Queue Manager can not contain wildcard.");
            return false;
        }
        if (EvcWild(r->queuePattern)) {
            EventAnswer(routing, c, EVENT_RC_INFO, MYPCFA_ERROR_MESSAGE,
                        "Queue can not contain wildcard.");
            return false;
        }
        r->wanted = EVC_ALL_ATTRIBUTES;
    }
    if (c < MYCMD_CREATE_EVENT || c > MYCMD_INQUIRE_EVENT) {
        EventAnswer(routing, c, JXRCCF_CFH_COMMAND_ERROR, 0, nullptr);
        return false;
    }
    bool typed = c == MYCMD_CREATE_EVENT || c == MYCMD_CHANGE_EVENT || c == MYCMD_DELETE_EVENT ||
                 c == MYCMD_RESET_EVENT;
    if (typed && !(r->mask & EVM_TYPE)) {
        EventAnswer(routing, c, JXRCCF_CFST_PARM_ID_ERROR, JXIACF_PARAMETER_ID, nullptr,
                    MYIA_EVENT_TYPE);
        return false;
    }
    if (c == MYCMD_CREATE_EVENT && r->def.eventType == 0) {
        EventAnswer(routing, c, EVENT_RC_INFO, MYPCFA_ERROR_MESSAGE,
                    "Events can not be created with event type 'All'.");
        return false;
    }
    if ((r->mask & EVM_PRIORITY) && (r->def.priority < 0 || r->def.priority > EVENT_PRIORITY_MAX)) {
        EventAnswer(routing, c, JXRCCF_ATTR_VALUE_ERROR, JXIACF_ERROR_ID, nullptr,
                    MYIA_EVENT_PRIORITY);
        return false;
    }
    // A filter that does not compile changes nothing anywhere.
    if ((c == MYCMD_CREATE_EVENT || c == MYCMD_CHANGE_EVENT) && (r->mask & EVM_FILTER) &&
        r->def.filter[strspn(r->def.filter, " ")]) {
        FilterProgram* program = nullptr;
        char error[300] = "";
        if (EventCompileFilter(r->def.filter, &program, error, sizeof(error)) != 0) {
            EventAnswer(routing, c, EVENT_RC_INFO, MYPCFA_ERROR_MESSAGE, error);
            return false;
        }
        EventFreeFilter(program);
    }
    return true;
}

// What a request's walk found and did, and the answers it owes.
struct EvcWalk {
    bool qmMatched = false;
    bool locationMatched = false;
    bool queueMatched = false;
    int32_t count = 0;
    bool finished = false; // an answer has been given (an error, or the last inquiry reply)
    std::string error;     // an error to answer with, once the lock is let go
    int32_t errorReason = EVENT_RC_INFO;
    std::vector<std::unique_ptr<EventReply>> replies;
    bool lastReplyFinal = false;
    std::vector<EventQueue*> stops; // held (EventQueueHold) until stopped
};

bool EvcSameFilter(const EventDef* d, const char* filter) {
    return strcmp(d->filter ? d->filter : "", filter) == 0;
}

bool EvcTypeSelects(const EvcRequest& r, const EventDef* d) {
    return !(r.mask & EVM_TYPE) || r.def.eventType == 0 || r.def.eventType == d->eventType;
}

bool EvcIsDefault(const EventDef* d) {
    return d->eventType == EVENT_TYPE_DEFAULT && !d->filter;
}

void EvcFail(EvcWalk* w, const char* text) {
    w->error = text;
    w->finished = true;
}

void EvcAddTime(EventReply* reply, uint32_t wanted, int32_t timeId, int32_t dateId,
                const char* time, const char* date) {
    if (!time[0] && !date[0]) return; // not set
    char t[9], d[11];
    memcpy(t, time, 8);
    t[8] = '\0';
    memcpy(d, date, 10);
    d[10] = '\0';
    if (wanted & EvcAttributeBit(timeId)) reply->Text(timeId, t);
    if (wanted & EvcAttributeBit(dateId)) reply->Text(dateId, d);
}

// The reply for one definition (or, without one, for its queue).
std::unique_ptr<EventReply> EvcInquiryReply(const EvcRequest& r, Location* location,
                                            EventQueue* queue, EventDef* d, int64_t now) {
    auto reply = std::make_unique<EventReply>(MYCMD_INQUIRE_EVENT);
    uint32_t w = r.wanted;
    auto wants = [w](int32_t id) { return (w & EvcAttributeBit(id)) != 0; };
    reply->Text(2015, location->qmName);
    reply->Text(2016, queue->name);
    if (wants(10083)) reply->Text(10083, location->locationName);
    if (wants(10078) && queue->lastReason) {
        char text[160];
        const char* reason = GetReasonText(queue->lastReason);
        snprintf(text, sizeof(text), "%s", reason && reason[0] ? reason : "");
        if (!text[0]) snprintf(text, sizeof(text), "%d", static_cast<int>(queue->lastReason));
        reply->Text(10078, text);
    } else if (wants(10078) && queue->setAsideNote[0]) {
        reply->Text(10078, queue->setAsideNote);
    }
    if (wants(10066)) reply->Int(10066, queue->state);
    if (wants(10076)) reply->Int(10076, queue->autoStart);
    if (!d) {
        if (wants(10072)) reply->Int(10072, queue->eventCount);
        EvcAddTime(reply.get(), w, 10073, 10074, queue->lastTime, queue->lastDate);
        return reply;
    }
    if (wants(10064)) reply->Int(10064, d->eventType);
    if (wants(10065)) reply->Text(10065, d->filter);
    if (wants(10067)) reply->Text(10067, d->command);
    if (wants(10068)) reply->Text(10068, d->logFile);
    if (wants(10069)) reply->Text(10069, d->logLine);
    if (wants(10070)) reply->Text(10070, d->requeue);
    if (wants(10071)) reply->Int(10071, d->logEvent);
    if (wants(10072)) reply->Int(10072, d->count);
    EvcAddTime(reply.get(), w, 10073, 10074, d->lastTime, d->lastDate);
    EvcAddTime(reply.get(), w, 10079, 10080, d->resetTime, d->resetDate);
    if (wants(10077)) reply->Int(10077, RateAverage(d->rate, now));
    if (wants(10092)) reply->Int(10092, RatePeak(d->rate, now));
    if (wants(10075)) reply->Int(10075, d->priority);
    if (wants(10085)) reply->Int(10085, d->consolePriority);
    if (wants(10091)) reply->Int(10091, d->consoleType);
    if (wants(10082)) reply->Int(10082, d->discard);
    return reply;
}

void EvcInquire(const EvcRequest& r, Location* location, EventQueue* queue, EvcWalk* w,
                int64_t now) {
    if (r.queueInquiry) {
        w->replies.push_back(EvcInquiryReply(r, location, queue, nullptr, now));
        w->count++;
        if (!r.listGiven) w->finished = w->lastReplyFinal = true;
        return;
    }
    for (CSListNode* n = queue->definitions.first; n && !w->finished; n = n->next) {
        auto* d = static_cast<EventDef*>(CSListData(n));
        if (!EvcTypeSelects(r, d)) continue;
        if ((r.mask & EVM_FILTER) && !EvcSameFilter(d, r.def.filter)) continue;
        w->replies.push_back(EvcInquiryReply(r, location, queue, d, now));
        w->count++;
        // Without an attribute list one definition is answered.
        if (!r.listGiven) w->finished = w->lastReplyFinal = true;
    }
}

void EvcChange(EvcRequest& r, EventQueue* queue, EvcWalk* w) {
    std::vector<CSListNode*> moved;
    for (CSListNode* n = queue->definitions.first; n; n = n->next) {
        auto* d = static_cast<EventDef*>(CSListData(n));
        if (!EvcTypeSelects(r, d) || !EvcSameFilter(d, r.def.filter)) continue;
        int32_t priority = d->priority;
        char error[300] = "";
        if (EventDefUpdate(error, d, &r.def, r.mask) != 0) {
            EvcFail(w, error);
            return;
        }
        if (d->priority != priority) moved.push_back(n);
        w->count++;
    }
    // Re-keyed definitions take their places once the walk is over, so that none is met
    // twice; the copy takes the members over, nothing is freed.
    for (CSListNode* n : moved)
        if (EventDefRekey(queue, n) != 0) {
            EvcFail(w, "Storage exhausted: a changed event was lost");
            return;
        }
}

void EvcDelete(const EvcRequest& r, Location* location, EventQueue* queue, EvcWalk* w) {
    std::vector<CSListNode*> selected;
    int defaultsLeft = 0, othersLeft = 0;
    bool defaultSelected = false;
    for (CSListNode* n = queue->definitions.first; n; n = n->next) {
        auto* d = static_cast<EventDef*>(CSListData(n));
        if (EvcTypeSelects(r, d) && EvcSameFilter(d, r.def.filter)) {
            selected.push_back(n);
            defaultSelected |= EvcIsDefault(d);
        } else if (EvcIsDefault(d)) {
            defaultsLeft++;
        } else {
            othersLeft++;
        }
    }
    if (selected.empty()) return;
    // A queue keeps a default while it has other definitions, whatever the request's type.
    if (defaultSelected && othersLeft > 0 && defaultsLeft == 0) {
        EvcFail(w, "Sorry, each queue must have a default event");
        return;
    }
    if (defaultSelected && queue->state != EVQ_STOPPED) {
        EvcFail(w, "You can not delete the default event unless stopped");
        return;
    }
    for (CSListNode* n : selected) {
        EventFreeDefinition(static_cast<EventDef*>(CSListData(n)));
        CSListRemove(n);
        w->count++;
    }
    EventQueueTrace(queue, "Event deleted from");
    // A queue is removed only when no reader works with it.
    if (!queue->definitions.count && queue->state == EVQ_STOPPED && queue->holds == 0)
        EventRemoveQueue(location, queue);
}

void EvcReset(const EvcRequest& r, EventQueue* queue, EvcWalk* w, int32_t now) {
    bool patterned = (r.mask & EVM_FILTER) && r.def.filter[0];
    for (CSListNode* n = queue->definitions.first; n; n = n->next) {
        auto* d = static_cast<EventDef*>(CSListData(n));
        if (!EvcTypeSelects(r, d)) continue;
        if (patterned ? !d->filter || !EventPatternMatches(r.def.filter, d->filter) : d->filter != nullptr)
            continue;
        EventDefReset(queue, d, now);
        w->count++;
    }
}

void EvcQueueCommand(EvcRequest& r, Location* location, EventQueue* queue, EvcWalk* w,
                     int32_t now) {
    switch (r.command) {
    case MYCMD_CHANGE_EVENT:
        EvcChange(r, queue, w);
        break;
    case MYCMD_DELETE_EVENT:
        EvcDelete(r, location, queue, w);
        break;
    case MYCMD_START_EVENT: {
        int rc = StartEventThread(queue, location);
        if (rc == 1) {
            EvcFail(w, "Event process not currently stopped.");
        } else if (rc < 0) {
            char text[80];
            snprintf(text, sizeof(text), "Event process not started: RC(%d)", -rc);
            EvcFail(w, text);
        } else {
            w->count++;
        }
        break;
    }
    case MYCMD_STOP_EVENT:
        if (!EventQueueHold(queue)) {
            EvcFail(w, "Event process not currently running.");
            break;
        }
        w->stops.push_back(queue);
        break;
    case MYCMD_RESET_EVENT:
        EvcReset(r, queue, w, now);
        break;
    case MYCMD_INQUIRE_EVENT:
        EvcInquire(r, location, queue, w, static_cast<int64_t>(time(nullptr)));
        break;
    }
}

// The walk over the locations and their queues, under EventDefLock and the location tree lock.
void EvcWalkLocations(EvcRequest& r, EvcWalk* w, int32_t now) {
    bool locationGiven = (r.mask & EVM_LOCATION) != 0;
    EventDefLock();
    LocationTreeLock();
    for (CSTreeNode* l = CSTreeFirst(LocationTree); l && !w->finished; l = l->next) {
        auto* location = reinterpret_cast<Location*>(l);
        if (location->viaName[0] || location->deletePending) continue;
        if (!EventPatternMatches(r.qmPattern, location->qmName)) continue;
        w->qmMatched = true;
        if (locationGiven && !EventPatternMatches(r.locationPattern, location->locationName))
            continue;
        w->locationMatched = true;
        if (r.command == MYCMD_CREATE_EVENT) {
            if (EvcWild(r.queuePattern)) {
                EvcFail(w, "Events can not be created with wildcard queue names.");
                break;
            }
            w->queueMatched = true;
            EventQueue queueTemplate;
            memset(&queueTemplate, 0, sizeof(queueTemplate));
            snprintf(queueTemplate.name, sizeof(queueTemplate.name), "%s", r.queuePattern);
            queueTemplate.autoStart = r.autoStart;
            char error[300] = "";
            int rc = EventAdd(error, &queueTemplate, location, &r.def, 1, 0, r.mask, now);
            if (rc == JXRC_DEFINITION_EXISTS) {
                char text[120];
                snprintf(text, sizeof(text), "%s/%s event already exists", location->qmName,
                         r.queuePattern);
                EvcFail(w, text);
            } else if (rc == 1) {
                EvcFail(w, error);
            } else if (rc) {
                w->finished = true; // answered with the reason alone
                w->errorReason = rc;
            } else {
                w->count++;
            }
            continue;
        }
        for (CSTreeNode* q = CSTreeFirst(location->eventQueues); q && !w->finished;) {
            auto* queue = reinterpret_cast<EventQueue*>(q);
            q = q->next; // read first: a delete may remove the queue
            if (!EventPatternMatches(r.queuePattern, queue->name)) continue;
            w->queueMatched = true;
            if (r.command == MYCMD_CHANGE_EVENT && (r.mask & EVM_AUTO))
                queue->autoStart = r.autoStart;
            EvcQueueCommand(r, location, queue, w, now);
        }
    }
    LocationTreeUnlock();
    EventDefUnlock();
}

const char* EvcVerb(int32_t command) {
    switch (command) {
    case MYCMD_CREATE_EVENT:
        return "created";
    case MYCMD_CHANGE_EVENT:
        return "changed";
    case MYCMD_DELETE_EVENT:
        return "deleted";
    case MYCMD_START_EVENT:
        return "started";
    case MYCMD_STOP_EVENT:
        return "stopped";
    default:
        return "reset";
    }
}

// The stops of the walk, made with the lock let go (each waits up to 5 seconds); after an
// error of the walk none is made.
void EvcStop(EvcWalk* w, Location* fallback) {
    int32_t pending = 0;
    bool refused = w->finished;
    for (EventQueue* queue : w->stops) {
        if (refused) {
            EventQueueRelease(queue);
            continue;
        }
        int rc = StopEventThread(queue->location ? queue->location : fallback, queue);
        if (rc == 0) {
            w->count++;
        } else if (rc == EVENT_STOP_PENDING) {
            w->count++;
            pending++;
        } else if (w->error.empty()) {
            char text[80];
            if (rc == 1)
                snprintf(text, sizeof(text), "Event process not currently running.");
            else
                snprintf(text, sizeof(text), "Stop failed: RC(%d)", rc);
            w->error = text;
        }
        EventQueueRelease(queue);
    }
    if (pending && w->error.empty()) {
        char text[80];
        snprintf(text, sizeof(text), "%d event%s stopped, %d stop pending",
                 static_cast<int>(w->count - pending), EventPlural(w->count - pending),
                 static_cast<int>(pending));
        w->error = text;
        w->errorReason = 0; // an information
    }
}

// The request's last answer: its error, or what it did.
void EvcAnswer(ReplyRouting* routing, const EvcRequest& r, const EvcWalk& w) {
    int32_t command = r.command;
    if (w.lastReplyFinal) return; // the inquiry's only reply was its last
    if (!w.error.empty()) {
        bool information = w.errorReason == 0;
        EventAnswer(routing, command, information ? EVENT_RC_INFO : w.errorReason,
                    information ? MYPCFA_INFO_MESSAGE : MYPCFA_ERROR_MESSAGE, w.error.c_str());
        return;
    }
    if (w.finished) {
        EventAnswer(routing, command, w.errorReason, 0, nullptr);
        return;
    }
    const char* missing = !w.qmMatched         ? "No matching Queue Manager found."
                          : !w.locationMatched ? "No matching location found."
                          : !w.queueMatched    ? "No matching Event Queue found."
                                               : nullptr;
    if (missing) {
        EventAnswer(routing, command, EVENT_RC_INFO, MYPCFA_ERROR_MESSAGE, missing);
    } else if (!w.count) {
        EventAnswer(routing, command, EVENT_RC_NO_MATCH, MYPCFA_ERROR_MESSAGE,
                    "No matching event found");
    } else if (command == MYCMD_INQUIRE_EVENT) {
        EventAnswer(routing, command, 0, 0, nullptr); // the end of the list
    } else {
        char text[120];
        snprintf(text, sizeof(text), "%d event%s %s", static_cast<int>(w.count),
                 EventPlural(w.count), EvcVerb(command));
        EventAnswer(routing, command, EVENT_RC_INFO, MYPCFA_INFO_MESSAGE, text);
        EventMarkStale(MYCMD_INQUIRE_EVENT, routing->location);
    }
}

} // namespace

int EventCommand(ReplyRouting* routing, PCFMsgCursor* request, int32_t command, int32_t now) {
    if (CSTraceOn) CSTraceEntry("EventCommand");
    EvcRequest r;
    r.command = command;
    if (!EvcRead(routing, request, &r) || !EvcCheck(routing, &r)) {
        if (CSTraceOn) CSTraceExit("EventCommand", 1);
        return 0;
    }
    EvcWalk w;
    EvcWalkLocations(r, &w, now);
    if (command == MYCMD_STOP_EVENT) EvcStop(&w, routing->location);
    for (size_t i = 0; i < w.replies.size(); i++)
        if (w.replies[i]->Send(routing, w.lastReplyFinal && i + 1 == w.replies.size()) != 0)
            EventAnswer(routing, command, JXRC_STORAGE_NOT_AVAILABLE, 0, nullptr);
    EvcAnswer(routing, r, w);
    if (CSTraceOn) CSTraceExit("EventCommand", 0);
    return 0;
}
