// The 32 problem rules: their texts and severities as a table, the problem line a rule gives
// (its severity icon and its sentence, the objects named in it as references the window can
// open), and the checks of the locations, queues and channels that raise them.
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>

#include "csprofile.h"
#include "netrun.h"

// The row of id n sits at index n - 1000, which is how AddProblem picks it. The codes in a text
// stand for the members of NetProblemObjects: %m the location, %q the queue, %r the second queue,
// %c the channel, %d the partner channel, %l the name. A rule that names an object must be raised
// with that member filled, otherwise the line has a gap there.
constexpr ProblemRow ProblemTable[NET_PROBLEM_COUNT] = {
    {1000, 2, "Queue %q target queue does not exist"},
    {1001, 2, "Queue %q is an alias to an alias queue"},
    {1002, 2, "Queue %q is an alias to a model queue"},
    {1003, 2, "Queue %q no transmission queue"},
    {1004, 2, "Queue %q invalid transmission queue"},
    {1005, 2, "Queue %q invalid Queue Manager name"},
    {1006, 2, "Channel %c no partner channels found"},
    {1007, 0, "%m No Dead Letter Queue defined"},
    {1008, 2, "Channel %c message size greater than DLQ %q"},
    {1009, 2, "Queue %q invalid initiation queue %r"},
    {1010, 2, "Queue %q uses an invalid process"},
    {1011, 1, "Transmission Queue %q has no channel definition"},
    {1012, 1, "Transmission Queue %q messsage size greater than channel %c"},
    {1013, 2, "%m Default transmission queue %q circular definition"},
    {1014, 2, "Channel %c has invalid transmission queue"},
    {1015, 2, "Channel %c has queue which is not a transmission queue"},
    {1016, 1, "Channel %c has message size greater than partner channel %d"},
    {1017, 2, "Queue %q initiation queue not found"},
    {1018, 2, "%m Invalid Dead Letter Queue defined"},
    {1019, 2, "%m Default transmission queue invalid"},
    {1020, 2, "Queue %q could not resolve to target queue"},
    {1021, 0, "Only one repository for cluster %l"},
    {1022, 2, "No repository found for cluster %l"},
    {1023, 2, "CLUSSDR missing for cluster %l"},
    {1024, 2, "CLUSRCVR missing for cluster %l"},
    {1025, 2, "Queue %q has an invalid clusnl %l"},
    {1026, 2, "Queue %q has an invalid cluster %l"},
    {1027, 2, "Channel %c has an invalid clusnl %l"},
    {1028, 2, "Queue Manager has invalid reposnl %l"},
    {1029, 0, "Channel %c has a different Heartbeat interval than partner channel %d"},
    {1030, 0, "Channel %c has a different NPM Speed than partner channel %d"},
    {1031, 0, "Channel %c has a different BatchSize than partner channel %d"},
};

namespace {

// Evaluated at compile time. A row left out would be zero-filled, so its id of 0 fails the test as
// surely as two rows swapped.
constexpr bool NetpTableInOrder() {
    for (int i = 0; i < NET_PROBLEM_COUNT; ++i)
        if (ProblemTable[i].id != NET_PROBLEM_FIRST + i || ProblemTable[i].severity < 0 ||
            ProblemTable[i].severity > 2)
            return false;
    return true;
}
static_assert(NetpTableInOrder(), "one problem row per id from 1000 on, in id order");

// Copies a fixed-size name field without its trailing blanks, so "ORDERS   " and "ORDERS" compare
// equal. It reads at most room characters, so the field need not be terminated. A field of blanks
// gives an empty string, which the checks take as not set.
std::string NetpName(const char* name, size_t room) {
    std::string s(name, strnlen(name, room));
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// Null means either a blank name or a name the location has no queue for. Callers that must tell
// the two apart test the name with NetpName first.
NetQueue* NetpFind(Location* l, const char* name) {
    std::string n = NetpName(name, NET_NAME);
    return n.empty() ? nullptr : NetQueueFind(l, n.c_str());
}

// Accepts null, so the result of NetpFind can be passed straight in. The type is tested before
// usage because part.local is only read for local queues.
bool NetpIsXmitq(const NetQueue* q) {
    return q && q->queueType == NETQT_LOCAL && q->part.local.usage == 1;
}

// The fields of one object reference: its icon and its text, bound to the icon's routine.
void NetpQueueReference(NetRun* run, const NetQueue* q) {
    NetLineQueueIcon(run, q);
    // The name's length is also the offset of the '/' in the text built below: for "QM1/ORDERS" it
    // is 3.
    uint32_t info = NetIconInfo(NOK_QUEUE, (q->flags & NETQ_CLUSTER_QUEUE) ? NOF_CLUSTER_QUEUE : 0,
                                strnlen(q->location->qmName, LOC_NAME - 1));
    char text[2 * LOC_NAME + 2];
    snprintf(text, sizeof(text), "%s%c%s", q->location->qmName, '/', q->name);
    NetLineText(run, text, -1, info, VerifyKindIconProc, true);
}

void NetpChannelReference(NetRun* run, const NetChannel* c) {
    NetLineChannelIcon(run, c);
    // Only the client connection type gets a kind of its own; every other channel type shares
    // NOK_CHANNEL.
    NetObjectKind kind =
        c->data.channelType == NET_CHANNEL_CLNTCONN ? NOK_CLIENT_CHANNEL : NOK_CHANNEL;
    uint32_t info = NetIconInfo(kind, (c->flags & NETC_FROM_CLUSQMGR) ? NOF_CLUSTER_CHANNEL : 0,
                                strnlen(c->location->qmName, LOC_NAME - 1));
    char text[LOC_NAME + NET_CHANNEL_NAME + 2];
    snprintf(text, sizeof(text), "%s%c%s", c->location->qmName, '/', c->name);
    NetLineText(run, text, -1, info, VerifyTypeIconProc, true);
}

void NetpLocationReference(NetRun* run, const Location* l) {
    NetLineLocationIcon(run, l);
    uint32_t info = NetIconInfo(NOK_LOCATION, 0, strnlen(l->qmName, LOC_NAME - 1));
    NetLineText(run, l->qmName, -1, info, NetObjectIconProc, true);
}

// Whether the search selects one of the objects a problem names.
bool NetpSelected(NetRun* run, const NetProblemObjects& o, const char* codes) {
    if (!run->s.search) return true;
    for (const char* c = codes; *c; ++c) {
        switch (*c) {
        case 'm':
            if (o.loc && NetSelectsLocation(run, o.loc->location)) return true;
            break;
        case 'q':
            if (o.queue && NetSelectsQueue(run, o.queue)) return true;
            break;
        case 'r':
            if (o.second && NetSelectsQueue(run, o.second)) return true;
            break;
        case 'c':
            if (o.channel && NetSelectsChannel(run, o.channel)) return true;
            break;
        case 'd':
            if (o.partner && NetSelectsChannel(run, o.partner)) return true;
            break;
        case 'l':
            if (o.name) {
                NetSearchName name = {NSK_NAME, o.name, -1};
                if (VerifySearchSelects(run->s.search, run->s.matcher, NSC_CLUSTER, &name, 1))
                    return true;
            }
            break;
        default:
            break;
        }
    }
    return false;
}

} // namespace

bool NetProblemEnabled(int32_t id) {
    // An id below 1000 gives a negative index and one above 1031 an index past the table; both
    // count as not enabled, so AddProblem can index the table once this has passed.
    int index = id - NET_PROBLEM_FIRST;
    if (index < 0 || index >= NET_PROBLEM_COUNT) return false;
    // The profile keeps one bit per rule, set when the rule is off, so a value of 0 enables them
    // all. Rule 1007 is bit 7, and rule 1031 takes bit 31, the last one of a 32-bit mask.
    return !(Profile.disabledProblems & (1u << index));
}

void NetProblemToggle(int32_t id) {
    int index = id - NET_PROBLEM_FIRST;
    if (index >= 0 && index < NET_PROBLEM_COUNT) Profile.disabledProblems ^= 1u << index;
}

void InitProblemTable() {
    // The texts and severities are constant data; the enabled flags live in the profile.
}

// Raises one problem: it drops the problem if the run has failed, the option or rule is off, or
// the search selects none of its objects, and otherwise builds the line and appends it. Callers
// therefore raise problems without testing any of this themselves.
void AddProblem(NetRun* run, int32_t id, const NetProblemObjects& o) {
    if (run->Failed() || !run->Option(SET_CHECK_PROBLEMS) || !NetProblemEnabled(id)) return;
    const ProblemRow& row = ProblemTable[id - NET_PROBLEM_FIRST];
    // The codes the text names, for the search.
    std::string codes;
    // Steps over each code by two characters, so the text of 1016 gives "cd". A '%' at the very
    // end has no code and stops the loop.
    for (const char* p = strchr(row.text, '%'); p && p[1]; p = strchr(p + 2, '%'))
        codes += p[1];
    if (!NetpSelected(run, o, codes.c_str())) return;
    // Nothing is started before the tests above have passed, so a dropped problem leaves no partly
    // built line behind.
    NetLineStart(run, NL_PROBLEMS);
    if (!(run->s.po2 & PO2_NO_PROBLEM_ICON))
        NetLineIcon(run, ProblemIconProc, row.id, 0);
    // The line's fields: the text around the codes, each code's object as a reference.
    const char* text = row.text;
    for (const char* p = text; *p;) {
        const char* percent = strchr(p, '%');
        if (!percent) {
            NetLineText(run, p);
            break;
        }
        // Skipped when a code comes first, as in "%m No Dead Letter Queue defined", so that no
        // empty field is added.
        if (percent > p) NetLineText(run, p, static_cast<int>(percent - p));
        char code = percent[1];
        switch (code) {
        case 'm':
            if (o.loc) NetpLocationReference(run, o.loc->location);
            break;
        case 'q':
            if (o.queue) NetpQueueReference(run, o.queue);
            break;
        case 'r':
            if (o.second) NetpQueueReference(run, o.second);
            break;
        case 'c':
            if (o.channel) NetpChannelReference(run, o.channel);
            break;
        case 'd':
            if (o.partner) NetpChannelReference(run, o.partner);
            break;
        case 'l':
            if (o.name) NetLineText(run, o.name, -1, 0, nullptr, true);
            break;
        default:
            break; // any other letter goes with its '%'
        }
        // After a '%' at the end of the text, p moves by one only, onto the terminator; moving by
        // two would run past it.
        p = code ? percent + 2 : percent + 1;
    }
    // Problems with a location go under that location's list in the run's context, the rest under
    // the top list. Each list has its own last line, which is what the next problem is added
    // after.
    bool local = o.loc != nullptr;
    CntLine* parent = local ? run->ctx.problems : run->topProblems;
    CntLine** last = local ? &run->ctx.lastProblem : &run->lastTopProblem;
    CntLine* added = NetLineAdd(run, parent, *last);
    // When no line was added, the old last line stays the place to append to.
    if (added) *last = added;
}

// Keeps a problem for a queue until CheckQueue reaches that queue and raises it. There is one id
// per queue, so a later call replaces the earlier id.
void StoreProblem(NetRun* run, const NetQueue* queue, int32_t id) {
    if (queue) run->stored[queue] = id;
}

// Gives null for a blank name, an unknown queue and a queue that is not a local transmission queue
// alike.
NetQueue* NetValidDefaultXmitq(Location* l) {
    NetQueue* q = NetpFind(l, l->defXmitQueue);
    return NetpIsXmitq(q) ? q : nullptr;
}

// Besides raising problems, this fills loc->dlq and loc->defXmitq, which CheckChannel and
// CheckDefaultXmitLoop read, so it has to run before them for the same location.
void CheckQmgrQueues(NetRun* run, NetLoc* loc) {
    Location* l = loc->location;
    NetProblemObjects me = {loc, nullptr, nullptr, nullptr, nullptr, nullptr};
    if (NetpName(l->dlqName, LOC_NAME - 1).empty()) {
        AddProblem(run, 1007, me);
    } else {
        NetQueue* dlq = NetpFind(l, l->dlqName);
        if (!dlq)
            AddProblem(run, 1018, me);
        else if (dlq->queueType == NETQT_LOCAL)
            loc->dlq = dlq;
    }
    if (!NetpName(l->defXmitQueue, LOC_NAME - 1).empty()) {
        loc->defXmitq = NetValidDefaultXmitq(l);
        if (!loc->defXmitq) AddProblem(run, 1019, me);
    }
}

void CheckQueue(NetRun* run, NetLoc* loc, const NetQueue* q) {
    // Leaving here also holds back a problem stored for the queue, not just the checks below.
    if (NetIsSystemName(q->name) && !run->Option(SET_RESOLVE_SYSTEM)) return;
    Location* l = loc->location;
    auto stored = run->stored.find(q);
    if (stored != run->stored.end())
        AddProblem(run, stored->second, {loc, q, nullptr, nullptr, nullptr, nullptr});
    // Everything from here on reads part.local, which belongs to local queues.
    if (q->queueType != NETQT_LOCAL) return;
    if (!NetpName(q->part.local.initQ, NET_NAME).empty()) {
        NetQueue* init = NetpFind(l, q->part.local.initQ);
        if (!init)
            AddProblem(run, 1017, {loc, q, nullptr, nullptr, nullptr, nullptr});
        else if (init->queueType != NETQT_LOCAL)
            AddProblem(run, 1009, {loc, q, init, nullptr, nullptr, nullptr});
    }
    std::string process = NetpName(q->part.local.process, NET_NAME);
    if (!process.empty() && !NetProcessFind(l, process.c_str()))
        AddProblem(run, 1010, {loc, q, nullptr, nullptr, nullptr, nullptr});
    if (q->part.local.usage == 1) {
        std::string name = NetpName(q->name, NET_NAME);
        bool served = false;
        // The name is compared only for sending channels and only until one is found. Both sides
        // are trimmed, so differing padding does not make a queue look unserved.
        NetEachEntry<NetChannel>(l->channelCache, [&](NetChannel* c) {
            served = served || (NetIsSender(c->data.channelType) &&
                                NetpName(c->data.xmitQ, NET_NAME) == name);
        });
        if (!served) AddProblem(run, 1011, {loc, q, nullptr, nullptr, nullptr, nullptr});
    }
}

void CheckChannel(NetRun* run, NetLoc* loc, const NetChannel* s) {
    if (NetIsSystemName(s->name) && !run->Option(SET_RESOLVE_SYSTEM)) return;
    Location* l = loc->location;
    int32_t type = s->data.channelType;
    NetProblemObjects o = {loc, nullptr, nullptr, s, nullptr, nullptr};
    if (type == 1 || type == 2) {
        // A blank name and an unknown queue both come back as null and both raise 1014.
        NetQueue* x = NetpFind(l, s->data.xmitQ);
        if (!x) {
            AddProblem(run, 1014, o);
        } else if (!NetpIsXmitq(x)) {
            o.queue = x;
            AddProblem(run, 1015, o);
        } else if (s->data.maxMsgLength < x->part.local.maxMsgLength) {
            o.queue = x;
            AddProblem(run, 1012, o);
        }
        // The same object set is used for the partner checks below, so the queue is cleared once
        // its own problem is raised.
        o.queue = nullptr;
    } else if (NetIsReceiver(type) && loc->dlq &&
               loc->dlq->part.local.maxMsgLength < s->data.maxMsgLength) {
        o.queue = loc->dlq;
        AddProblem(run, 1008, o);
        o.queue = nullptr;
    }
    // The cast only satisfies the signature of NetEachLink; the callback changes neither channel.
    // Each linked node is read as a NetChannel, so partner links must join channels only.
    NetEachLink(const_cast<CSTreeNode*>(&s->header), CS_LINK_PARTNER, false,
                [&](CSLinkNode*, CSTreeNode* other) {
                    auto* p = reinterpret_cast<const NetChannel*>(other);
                    if (!run->TakesPart(p->location)) return;
                    o.partner = p;
                    // Sizes are compared from the sending end only, while the three settings below
                    // are compared from whichever end is being checked, so a differing pair can be
                    // reported under both channels.
                    if (NetIsSender(type) && p->data.maxMsgLength < s->data.maxMsgLength)
                        AddProblem(run, 1016, o);
                    // A value of -1 on either side leaves the pair uncompared: 300 against 60
                    // differs, 300 against -1 does not.
                    auto differ = [](int32_t a, int32_t b) { return a != -1 && b != -1 && a != b; };
                    if (differ(s->data.heartbeat, p->data.heartbeat)) AddProblem(run, 1029, o);
                    if (differ(s->data.npmSpeed, p->data.npmSpeed)) AddProblem(run, 1030, o);
                    if (differ(s->data.batchSize, p->data.batchSize)) AddProblem(run, 1031, o);
                });
    // Whether a partner exists anywhere is the caches' to say, whoever takes part.
    o.partner = nullptr;
    // A partner outside the run is skipped by the comparisons above but still prevents 1006. Types
    // 6 and 7 are exempt from the rule.
    if (type != 6 && type != 7 && !run->channels.HasCounterpart(s)) AddProblem(run, 1006, o);
}

// Follows default transmission queues from location to location, depth first, and raises 1013 if
// the path returns to the start. With A's default leading to B and B's back to A, A is reported;
// with A to B, B to C and C to B, the search from A ends at B and reports nothing.
void CheckDefaultXmitLoop(NetRun* run, NetLoc* loc) {
    if (!loc->checks || !loc->defXmitq) return;
    Location* start = loc->location;
    // Each location is visited once per search, so that a loop that does not come back to the
    // start ends too.
    std::unordered_set<const Location*> visited = {start};
    bool loop = false;
    // A lambda cannot name itself, so it receives itself as the first argument in order to
    // recurse.
    auto follow = [&](auto& self, Location* at, const std::string& xmitq) -> void {
        NetEachEntry<NetChannel>(at->channelCache, [&](NetChannel* s) {
            int32_t type = s->data.channelType;
            // Only channels that serve the queue being followed lead onward. The walk itself is
            // not broken off once a loop is found; the flag just makes the remaining callbacks
            // return at once.
            if (loop || (type != 1 && type != 2) || NetpName(s->data.xmitQ, NET_NAME) != xmitq)
                return;
            NetEachLink(&s->header, CS_LINK_PARTNER, true, [&](CSLinkNode*, CSTreeNode* other) {
                if (loop) return;
                Location* m = reinterpret_cast<NetChannel*>(other)->location;
                if (!run->TakesPart(m)) return;
                // Tested before the visited set, which already holds the start; the other way
                // round the return to the start would be dropped as a repeat.
                if (m == start) {
                    loop = true;
                    return;
                }
                if (!visited.insert(m).second) return;
                // A location without a valid default transmission queue ends this path, while
                // other channels and partners are still followed. The queue is looked up afresh
                // because only the Location is at hand here, not its NetLoc.
                if (NetQueue* next = NetValidDefaultXmitq(m))
                    self(self, m, NetpName(next->name, NET_NAME));
            });
        });
    };
    follow(follow, start, NetpName(loc->defXmitq->name, NET_NAME));
    // Raised once after the search, however many routes lead back.
    if (loop) AddProblem(run, 1013, {loc, loc->defXmitq, nullptr, nullptr, nullptr, nullptr});
}
