// The information refresh: the inquiries issued as list commands of the object dialogs'
// templates without a dialog, and their replies turned into cache entries by mark and sweep.
// The caches are marked by the first reply of an inquiry, on the reply reader under lock 1, so
// the thread that issues (often the GUI thread) never takes lock 1 and never touches a cache.
#include "locinfo.h"

#include "accesshooks.h"
#include "cs.h"
#include "location.h"
#include "netcache.h"
#include "pcfcmd.h"
#include "dlgrecord.h"
#include "pcfmsg.h"
#include "locpriv.h"
#include "roadpriv.h"

#include <cstdio>
#include <cstring>

int (*LocationInfoPermitted)(Location* location, int32_t command) = nullptr;

namespace {

// The eight inquiries, in the order of their requested bits.
enum InfxIndex : int {
    INFX_QMGR,
    INFX_QUEUES,
    INFX_CHANNELS,
    INFX_PROCESSES,
    INFX_CHSTATUS,
    INFX_CLUSQMGRS,
    INFX_NAMELISTS,
    INFX_TOPICS,
};

struct InfxInquiry {
    const char* title; // the template
    int32_t command;   // its command and its replies'
};
const InfxInquiry InfxInquiries[] = {
    {"Queue Manager", 2},  {"Queue List", 13},     {"Channel List", 25},
    {"Process List", 7},   {"Channel Statii", 42}, {"Cluster Queue Manager List", 70},
    {"Namelist List", 36}, {"Topic List", 174},
};
static_assert(sizeof(InfxInquiries) / sizeof(InfxInquiries[0]) == INFO_INQUIRIES,
              "one row per inquiry");

constexpr int32_t INFX_REFRESH_ACTION = 1;
constexpr uint32_t INFX_GENERATION_MASK = 0xFFFFFF;

uint32_t InfxBit(int index) {
    return 1u << index;
}

void InfxStateOr(Location* l, uint32_t bits) {
    __atomic_fetch_or(&l->infoState, bits, __ATOMIC_SEQ_CST);
}
void InfxStateAnd(Location* l, uint32_t bits) {
    __atomic_fetch_and(&l->infoState, bits, __ATOMIC_SEQ_CST);
}
uint32_t InfxState(Location* l) {
    return __atomic_load_n(&l->infoState, __ATOMIC_SEQ_CST);
}

// The cluster queue manager list fills the channel cache with the channel list, so the two
// share their marks: the channel list's number stands for both.
int InfxMarkGroup(int index) {
    return index == INFX_CLUSQMGRS ? INFX_CHANNELS : index;
}

void InfxMarkCaches(Location* l, int index) {
    switch (index) {
    case INFX_QUEUES:
        NetQueueMarkAll(l);
        break;
    case INFX_CHANNELS:
    case INFX_CLUSQMGRS:
        NetChannelMarkAll(l);
        break;
    case INFX_PROCESSES:
        NetProcessMarkAll(l);
        break;
    case INFX_CHSTATUS:
        NetChannelMarkStatus(l);
        break;
    case INFX_NAMELISTS:
        NetNamelistMarkAll(l);
        break;
    case INFX_TOPICS:
        NetTopicMarkAll(l);
        break;
    default:
        break;
    }
}

void InfxUnmarkCaches(Location* l, int index) {
    switch (index) {
    case INFX_QUEUES:
        NetQueueUnmarkAll(l);
        break;
    case INFX_CHANNELS:
    case INFX_CLUSQMGRS:
        NetChannelUnmarkAll(l);
        break;
    case INFX_PROCESSES:
        NetProcessUnmarkAll(l);
        break;
    case INFX_CHSTATUS:
        NetChannelUnmarkStatus(l);
        break;
    case INFX_NAMELISTS:
        NetNamelistUnmarkAll(l);
        break;
    case INFX_TOPICS:
        NetTopicUnmarkAll(l);
        break;
    default:
        break;
    }
}

// Whether the authorities let the inquiry be issued. A refused one is left out (its cache
// stays as it is), and the status line says so once, until it is let through again.
bool InfxPermitted(Location* l, int index) {
    LONG bit = static_cast<LONG>(InfxBit(index));
    if (!LocationInfoPermitted || LocationInfoPermitted(l, InfxInquiries[index].command)) {
        if (l->infoRefused & bit) InterlockedAnd(&l->infoRefused, ~bit);
        return true;
    }
    if (!(InterlockedOr(&l->infoRefused, bit) & bit)) {
        char text[160];
        snprintf(text, sizeof(text), "%s of %.48s not refreshed: not authorised by TARVO.AUT.",
                 InfxInquiries[index].title, l->qmName);
        RoadxReplyText(MainWindow, text);
    }
    return false;
}

// Queues one inquiry under a new number. True when it was queued.
bool InfxIssue(Location* l, int index, LONG generation) {
    DialogTemplate* templ = AccessDialogTables.findDefByTitle(InfxInquiries[index].title);
    if (!templ) return false;
    uint32_t context = (static_cast<uint32_t>(index) << 24) |
                       (static_cast<uint32_t>(generation) & INFX_GENERATION_MASK);
    int group = InfxMarkGroup(index);
    LONG before = InterlockedExchange(&l->infoIssued[group], generation);
    InterlockedAnd(&l->infoFailed, static_cast<LONG>(~InfxBit(index)));
    InfxStateOr(l, InfxBit(index));
    if (PCFDoCommand(nullptr, 1, INFX_REFRESH_ACTION, templ, nullptr, nullptr, l, 1, context,
                     LocationInfoReply) == 0)
        return true;
    // Not queued: the earlier inquiry (if any) stays the one that counts.
    InterlockedCompareExchange(&l->infoIssued[group], before, generation);
    InfxStateAnd(l, ~InfxBit(index));
    InterlockedOr(&l->infoFailed, static_cast<LONG>(InfxBit(index)));
    return false;
}

LONG InfxNextGeneration(Location* l, int index) {
    LONG g = (l->infoIssued[InfxMarkGroup(index)] + 1) & static_cast<LONG>(INFX_GENERATION_MASK);
    return g ? g : 1;
}

// Whether the inquiry is to be issued now.
bool InfxWanted(Location* l, int index, int force) {
    if (force) return true;
    uint32_t state = InfxState(l);
    return !(state & InfxBit(index)) && !(state & (InfxBit(index) << INFO_COMPLETE_SHIFT));
}

// ---------------------------------------------------------------------------------------------
// Reading replies

// A reply's text value: copied to at most room - 1 bytes, then cut at the first blank (or NUL)
// or with its trailing blanks dropped.
enum InfxCut { INFX_FIRST_BLANK, INFX_TRAILING };
void InfxText(char* to, size_t room, const void* value, int32_t length, InfxCut cut) {
    size_t n = length > 0 ? static_cast<size_t>(length) : 0;
    if (n > room - 1) n = room - 1;
    memcpy(to, value, n);
    to[n] = '\0';
    if (cut == INFX_FIRST_BLANK) {
        for (size_t i = 0; i < n; i++)
            if (to[i] == ' ' || to[i] == '\0') {
                to[i] = '\0';
                break;
            }
    } else {
        size_t end = strnlen(to, n);
        while (end > 0 && to[end - 1] == ' ')
            end--;
        to[end] = '\0';
    }
}

// The whole value up to its first blank, pooled (null when empty).
CSString InfxPooled(const void* value, int32_t length) {
    const char* text = static_cast<const char*>(value);
    int32_t n = 0;
    while (n < length && text[n] != ' ' && text[n] != '\0')
        n++;
    return n > 0 ? CSStrIntern(n, text) : nullptr;
}

// The whole value without the blanks that pad it, pooled (null when empty).
CSString InfxTrimmedPooled(const void* value, int32_t length) {
    const char* text = static_cast<const char*>(value);
    while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\0'))
        length--;
    return length > 0 ? CSStrIntern(length, text) : nullptr;
}

int32_t InfxInt(const void* value) {
    int32_t v = 0;
    memcpy(&v, value, sizeof(v));
    return v;
}

// One parameter of a reply.
struct InfxParm {
    int32_t id;
    int32_t type;
    int32_t count;
    int32_t length;
    const void* value;
};

// Walks a reply's parameters, calling object(parm) for each and flush() at every object
// separator and at the end. False when the message is malformed (what was read stays).
template <typename Object, typename Flush>
bool InfxWalk(const void* reply, int32_t length, Object&& object, Flush&& flush) {
    PCFMsgCursor cursor;
    int32_t cc = 0, rc = 0;
    PCFMsgOpen(&cursor, reply, length, &cc, &rc);
    if (cc) return false;
    bool ok = true;
    for (;;) {
        InfxParm p = {};
        void* value = nullptr;
        PCFMsgNext(&cursor, &p.count, &p.length, &p.type, &p.id, &value, &cc, &rc);
        if (rc == PCF_RC_NO_MORE_PARMS) break;
        if (cc) {
            ok = false;
            break;
        }
        if (p.type == PCF_MARKER) continue;
        p.value = value;
        if (p.type == PCF_INTEGER && p.id == JXIACF_OBJECT_SEPARATOR) {
            flush();
            continue;
        }
        if ((p.type == PCF_INTEGER || p.type == PCF_INTEGER_LIST) && p.length < 4) continue;
        object(p);
    }
    flush();
    return ok;
}

void InfxParseQmgr(Location* l, const void* reply, int32_t length) {
    l->reportedQmName[0] = l->dlqName[0] = l->defXmitQueue[0] = '\0';
    LocxStatusAnd(l, ~static_cast<uint32_t>(LS_REPOS_NAMELIST));
    int32_t level = l->cmdLevel, platform = l->platform;
    int qsg = 0;
    bool repository = false;
    CSStrRelease(l->repository);
    l->repository = nullptr;
    InfxWalk(
        reply, length,
        [&](const InfxParm& p) {
            switch (p.id) {
            case JXIA_COMMAND_LEVEL:
                if (p.type == PCF_INTEGER) level = InfxInt(p.value);
                break;
            case JXIA_PLATFORM:
                if (p.type == PCF_INTEGER) platform = InfxInt(p.value);
                break;
            case JXCA_Q_MGR_NAME:
                InfxText(l->reportedQmName, LOC_NAME, p.value, p.length, INFX_FIRST_BLANK);
                break;
            case JXCA_DEAD_LETTER_Q_NAME:
                InfxText(l->dlqName, LOC_NAME, p.value, p.length, INFX_FIRST_BLANK);
                break;
            case JXIA_MAX_MSG_LENGTH:
                if (p.type == PCF_INTEGER) l->qmMaxMsgLength = InfxInt(p.value);
                break;
            case JXIA_CODED_CHAR_SET_ID:
                if (p.type == PCF_INTEGER) l->qmCcsid = InfxInt(p.value);
                break;
            case JXCA_DEF_XMIT_Q_NAME:
                InfxText(l->defXmitQueue, LOC_NAME, p.value, p.length, INFX_FIRST_BLANK);
                break;
            case JXCA_REPOSITORY_NAME:
            case JXCA_REPOSITORY_NAMELIST:
            {
                // The first of the two that names something counts: a queue manager with a
                // repository namelist answers a blank repository name as well.
                CSString named = repository ? nullptr : InfxPooled(p.value, p.length);
                if (!named) break;
                repository = true;
                CSStrRelease(l->repository);
                l->repository = named;
                if (p.id == JXCA_REPOSITORY_NAMELIST)
                    LocxStatusOr(l, LS_REPOS_NAMELIST);
                else
                    LocxStatusAnd(l, ~static_cast<uint32_t>(LS_REPOS_NAMELIST));
                break;
            }
            case 10042: // the queue-sharing group name
                qsg = p.length > 0 && static_cast<const char*>(p.value)[0] != ' ' &&
                      static_cast<const char*>(p.value)[0] != '\0';
                break;
            default:
                break;
            }
        },
        [] {});
    if (!repository) {
        CSStrRelease(l->repository);
        l->repository = nullptr;
    }
    SetLocationLevel(level, l, platform, qsg);
    NetView->LocationChanged(l);
}

// A queue being read: its names and numbers as they come, in any order, before its type says
// which of them the entry keeps.
struct InfxQueueReading {
    NetQueue q;
    char names[6]
              [NET_NAME + 1]; // base, remote queue, initiation queue, remote qmgr, process, xmitq
    int32_t maxDepth, currentDepth, maxMsgLength, usage;
};
enum { INFX_BASEQ, INFX_REMOTEQ, INFX_INITQ, INFX_REMOTEQM, INFX_PROCESS, INFX_XMITQ };

void InfxQueueStart(InfxQueueReading* r, Location* l) {
    memset(r, 0, sizeof(*r));
    r->q.location = l;
    r->q.flags = NETQ_SEEN;
}

void InfxQueueParm(InfxQueueReading* r, const InfxParm& p) {
    NetQueue& q = r->q;
    bool integer = p.type == PCF_INTEGER;
    int name = -1;
    switch (p.id) {
    case JXCA_Q_NAME:
        InfxText(q.name, sizeof(q.name), p.value, p.length, INFX_FIRST_BLANK);
        break;
    case JXCA_Q_DESC:
        InfxText(q.desc, sizeof(q.desc), p.value, p.length, INFX_TRAILING);
        break;
    case JXIA_Q_TYPE:
        if (!integer) break;
        if (InfxInt(p.value) == 7)
            q.flags |= NETQ_CLUSTER_QUEUE; // the type comes with the cluster queue type
        else
            q.queueType = InfxInt(p.value);
        break;
    case JXIA_CLUSTER_Q_TYPE: {
        if (!integer) break;
        int32_t t = InfxInt(p.value);
        q.flags &= static_cast<uint16_t>(~NETQ_QMGR_ALIAS);
        q.queueType = t == 1 ? NETQT_LOCAL : t == 2 ? NETQT_ALIAS : NETQT_REMOTE;
        if (t == 4) q.flags |= NETQ_QMGR_ALIAS;
        break;
    }
    case JXCA_BASE_Q_NAME:
        name = INFX_BASEQ;
        break;
    case JXCA_REMOTE_Q_NAME:
        name = INFX_REMOTEQ;
        break;
    case JXCA_INITIATION_Q_NAME:
        name = INFX_INITQ;
        break;
    case JXCA_REMOTE_Q_MGR_NAME:
        name = INFX_REMOTEQM;
        break;
    case JXCA_PROCESS_NAME:
        name = INFX_PROCESS;
        break;
    case JXCA_XMIT_Q_NAME:
        name = INFX_XMITQ;
        break;
    case JXIA_MAX_Q_DEPTH:
        if (integer) r->maxDepth = InfxInt(p.value);
        break;
    case JXIA_CURRENT_Q_DEPTH:
        if (integer) r->currentDepth = InfxInt(p.value);
        break;
    case JXIA_MAX_MSG_LENGTH:
        if (integer) r->maxMsgLength = InfxInt(p.value);
        break;
    case JXIA_USAGE:
        if (integer) r->usage = InfxInt(p.value);
        break;
    case JXCA_CLUSTER_NAME:
    case JXCA_CLUSTER_NAMELIST:
        if (q.cluster) break;
        q.cluster = InfxPooled(p.value, p.length);
        if (q.cluster && p.id == JXCA_CLUSTER_NAMELIST) q.flags |= NETQ_CLUSTER_NAMELIST;
        break;
    default:
        break;
    }
    if (name >= 0) InfxText(r->names[name], NET_NAME + 1, p.value, p.length, INFX_FIRST_BLANK);
}

// Fills the part of the queue's type from what was read.
void InfxQueuePart(InfxQueueReading* r) {
    NetQueue& q = r->q;
    auto take = [r](char* to, int name) { memcpy(to, r->names[name], NET_NAME + 1); };
    switch (q.queueType) {
    case NETQT_LOCAL:
    case NETQT_MODEL:
        take(q.part.local.initQ, INFX_INITQ);
        take(q.part.local.process, INFX_PROCESS);
        q.part.local.maxDepth = r->maxDepth;
        q.part.local.depthLevel = LocationDepthLevel(r->currentDepth, r->maxDepth);
        q.part.local.maxMsgLength = r->maxMsgLength;
        q.part.local.usage = r->usage;
        break;
    case NETQT_ALIAS:
        take(q.part.alias.baseQ, INFX_BASEQ);
        break;
    case NETQT_REMOTE:
        take(q.part.remote.remoteQ, INFX_REMOTEQ);
        take(q.part.remote.remoteQm, INFX_REMOTEQM);
        take(q.part.remote.xmitQ, INFX_XMITQ);
        break;
    default:
        break;
    }
}

void InfxParseQueues(Location* l, const void* reply, int32_t length) {
    InfxQueueReading r;
    InfxQueueStart(&r, l);
    InfxWalk(
        reply, length, [&](const InfxParm& p) { InfxQueueParm(&r, p); },
        [&] {
            if (r.q.name[0]) {
                InfxQueuePart(&r);
                NetQueueUpdate(&r.q, l);
            }
            CSStrRelease(r.q.cluster);
            InfxQueueStart(&r, l);
        });
}

void InfxChannelStart(NetChannel* c, Location* l, uint16_t flags) {
    memset(c, 0, sizeof(*c));
    c->location = l;
    c->flags = flags;
    c->data.batchSize = c->data.heartbeat = c->data.npmSpeed = -1;
}

void InfxParseChannels(Location* l, const void* reply, int32_t length, bool clusqmgr) {
    uint16_t startFlags = clusqmgr ? NETC_SEEN | NETC_FROM_CLUSQMGR : NETC_SEEN;
    NetChannel c;
    InfxChannelStart(&c, l, startFlags);
    InfxWalk(
        reply, length,
        [&](const InfxParm& p) {
            bool integer = p.type == PCF_INTEGER;
            switch (p.id) {
            case JXCACH_CHANNEL_NAME:
                InfxText(c.name, sizeof(c.name), p.value, p.length, INFX_FIRST_BLANK);
                break;
            case JXCACH_DESC:
                if (!clusqmgr)
                    InfxText(c.data.desc, sizeof(c.data.desc), p.value, p.length, INFX_TRAILING);
                break;
            case JXCACH_XMIT_Q_NAME:
                InfxText(c.data.xmitQ, sizeof(c.data.xmitQ), p.value, p.length, INFX_FIRST_BLANK);
                break;
            case JXIACH_CHANNEL_TYPE:
                if (integer && !clusqmgr) c.data.channelType = InfxInt(p.value);
                break;
            case JXIACH_MAX_MSG_LENGTH:
                if (integer) c.data.maxMsgLength = InfxInt(p.value);
                break;
            case JXIACH_BATCH_SIZE:
                if (integer && !clusqmgr) c.data.batchSize = InfxInt(p.value);
                break;
            case JXIACH_HB_INTERVAL:
                if (integer && !clusqmgr) c.data.heartbeat = InfxInt(p.value);
                break;
            case JXIACH_NPM_SPEED:
                if (integer && !clusqmgr) c.data.npmSpeed = InfxInt(p.value);
                break;
            case JXIACF_Q_MGR_DEFINITION_TYPE:
                if (integer && clusqmgr) c.data.channelType = InfxInt(p.value) == 3 ? 8 : 9;
                break;
            case JXCA_CLUSTER_NAME:
            case JXCA_CLUSTER_NAMELIST:
                if (c.data.cluster || (clusqmgr && p.id != JXCA_CLUSTER_NAME)) break;
                c.data.cluster = InfxPooled(p.value, p.length);
                if (c.data.cluster && p.id == JXCA_CLUSTER_NAMELIST)
                    c.flags |= NETC_CLUSTER_NAMELIST;
                break;
            default:
                break;
            }
        },
        [&] {
            if (c.name[0]) {
                if (clusqmgr && c.data.channelType == 0) c.data.channelType = 9;
                NetChannelUpdate(&c, l);
            }
            CSStrRelease(c.data.cluster);
            InfxChannelStart(&c, l, startFlags);
        });
}

void InfxParseChannelStatus(Location* l, const void* reply, int32_t length) {
    char name[NET_CHANNEL_NAME + 1] = "";
    int32_t status = 0;
    InfxWalk(
        reply, length,
        [&](const InfxParm& p) {
            if (p.id == JXCACH_CHANNEL_NAME)
                InfxText(name, sizeof(name), p.value, p.length, INFX_FIRST_BLANK);
            else if (p.id == JXIACH_CHANNEL_STATUS && p.type == PCF_INTEGER)
                status = InfxInt(p.value);
        },
        [&] {
            if (name[0]) NetChannelSetStatus(l, name, status);
            name[0] = '\0';
            status = 0;
        });
}

// The names of a namelist: the list's equal elements, each cut at its first blank; blank
// elements are skipped, names beyond what an entry keeps are counted as truncated.
void InfxNamelistNames(NetNamelist* n, const InfxParm& p) {
    if (p.count <= 0 || p.length <= 0) return;
    int32_t each = p.length / p.count;
    if (each <= 0) return;
    const char* base = static_cast<const char*>(p.value);
    for (int32_t i = 0; i < p.count; i++) {
        CSString name = InfxPooled(base + i * each, each);
        if (!name) continue;
        if (n->nameCount >= NET_NAMELIST_MAX) {
            CSStrRelease(name);
            n->flags |= NETN_TRUNCATED;
            continue;
        }
        n->names[n->nameCount++] = name;
    }
}

void InfxParseNamelists(Location* l, const void* reply, int32_t length) {
    // The template is large (270 names); one per reply is enough.
    auto* n = static_cast<NetNamelist*>(CSGetMem(sizeof(NetNamelist)));
    if (!n) return;
    memset(n, 0, sizeof(*n));
    n->location = l;
    InfxWalk(
        reply, length,
        [&](const InfxParm& p) {
            if (p.id == JXCA_NAMELIST_NAME)
                InfxText(n->name, sizeof(n->name), p.value, p.length, INFX_FIRST_BLANK);
            else if (p.id == JXCA_NAMELIST_DESC)
                InfxText(n->desc, sizeof(n->desc), p.value, p.length, INFX_FIRST_BLANK);
            else if (p.id == JXCA_NAMES &&
                     (p.type == PCF_STRING_LIST || p.type == PCF_STRING_LIST_ALT))
                InfxNamelistNames(n, p);
        },
        [&] {
            if (n->name[0]) NetNamelistUpdate(n, l);
            NetNamelistFreeNames(n);
            memset(n, 0, sizeof(*n));
            n->location = l;
        });
    CSFreeMem(n);
}

void InfxParseProcesses(Location* l, const void* reply, int32_t length) {
    NetProcess p;
    auto start = [&] {
        memset(&p, 0, sizeof(p));
        p.location = l;
        p.flags = NETP_SEEN;
    };
    start();
    InfxWalk(
        reply, length,
        [&](const InfxParm& r) {
            if (r.id == JXCA_PROCESS_NAME)
                InfxText(p.name, sizeof(p.name), r.value, r.length, INFX_FIRST_BLANK);
            else if (r.id == JXCA_PROCESS_DESC)
                InfxText(p.desc, sizeof(p.desc), r.value, r.length, INFX_TRAILING);
            else if (r.id == JXCA_APPL_ID)
                InfxText(p.applId, sizeof(p.applId), r.value, r.length, INFX_TRAILING);
        },
        [&] {
            if (p.name[0]) NetProcessUpdate(&p, l);
            start();
        });
}

void InfxParseTopics(Location* l, const void* reply, int32_t length) {
    NetTopic t;
    auto start = [&] {
        memset(&t, 0, sizeof(t));
        t.location = l;
    };
    start();
    InfxWalk(
        reply, length,
        [&](const InfxParm& r) {
            if (r.id == JXCA_TOPIC_NAME)
                InfxText(t.name, sizeof(t.name), r.value, r.length, INFX_FIRST_BLANK);
            else if (r.id == JXIA_TOPIC_TYPE && r.type == PCF_INTEGER)
                t.topicType = InfxInt(r.value);
            else if (r.id == JXCA_TOPIC_DESC)
                InfxText(t.desc, sizeof(t.desc), r.value, r.length, INFX_TRAILING);
            else if (r.id == JXCA_TOPIC_STRING && !t.topicString)
                t.topicString = InfxTrimmedPooled(r.value, r.length);
        },
        [&] {
            if (t.name[0]) NetTopicUpdate(&t, l);
            CSStrRelease(t.topicString);
            start();
        });
}

void InfxParse(Location* l, int index, const void* reply, int32_t length) {
    switch (index) {
    case INFX_QMGR:
        InfxParseQmgr(l, reply, length);
        break;
    case INFX_QUEUES:
        InfxParseQueues(l, reply, length);
        break;
    case INFX_CHANNELS:
        InfxParseChannels(l, reply, length, false);
        break;
    case INFX_CLUSQMGRS:
        InfxParseChannels(l, reply, length, true);
        break;
    case INFX_CHSTATUS:
        InfxParseChannelStatus(l, reply, length);
        break;
    case INFX_PROCESSES:
        InfxParseProcesses(l, reply, length);
        break;
    case INFX_NAMELISTS:
        InfxParseNamelists(l, reply, length);
        break;
    case INFX_TOPICS:
        InfxParseTopics(l, reply, length);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// The end of an inquiry

void InfxSweep(Location* l, int index) {
    switch (index) {
    case INFX_QUEUES:
        NetQueueSweep(l);
        break;
    case INFX_PROCESSES:
        NetProcessSweep(l);
        break;
    case INFX_NAMELISTS:
        NetNamelistSweep(l);
        break;
    case INFX_TOPICS:
        NetTopicSweep(l);
        break;
    case INFX_CHSTATUS:
        NetChannelClearStatus(l);
        break;
    default:
        break;
    }
}

// The channel list and the cluster queue manager list sweep together, after the later of the
// two: what neither named goes, unless an inquiry failed; then only the channels of the one
// that answered may go (a failed channel list keeps everything).
void InfxSweepChannels(Location* l, int index) {
    uint32_t other = InfxBit(index == INFX_CHANNELS ? INFX_CLUSQMGRS : INFX_CHANNELS);
    if (InfxState(l) & other) return; // the other one ends the pair
    LONG failed = l->infoFailed;
    bool channelsOk = !(failed & InfxBit(INFX_CHANNELS));
    bool clusterOk = !(failed & InfxBit(INFX_CLUSQMGRS));
    if (channelsOk && clusterOk)
        NetChannelSweep(l);
    else if (channelsOk)
        NetChannelSweepExcept(l, NETC_FROM_CLUSQMGR);
    NetChannelUnmarkAll(l);
}

void InfxEnd(Location* l, int index, bool ok) {
    uint32_t bit = InfxBit(index);
    bool batch = (InfxState(l) & (bit << INFO_BATCH_SHIFT)) != 0;
    if (!ok) InterlockedOr(&l->infoFailed, static_cast<LONG>(bit));
    InfxStateAnd(l, ~(bit | (bit << INFO_BATCH_SHIFT)));
    if (index == INFX_CHANNELS || index == INFX_CLUSQMGRS) {
        InfxSweepChannels(l, index);
    } else if (ok) {
        InfxSweep(l, index);
    } else {
        InfxUnmarkCaches(l, index);
    }
    if (ok)
        InfxStateAnd(l, ~(bit << INFO_STALE_SHIFT));
    else
        InfxStateOr(l, bit << INFO_STALE_SHIFT);
    if (ok) InfxStateOr(l, bit << INFO_COMPLETE_SHIFT);
    if (batch) NetView->EndUpdate(l);

    if (index == INFX_CHSTATUS) {
        if (ok && AccessNetwork.networkWindowOpen()) AccessNetwork.requestChannelAnalysis(l);
        return;
    }
    uint32_t state = InfxState(l);
    if (index == INFX_QMGR) NetView->LocationChanged(l);
    // The whole round is current once no list is outstanding and none of them failed.
    uint32_t lists = 0xFF & ~InfxBit(INFX_CHSTATUS);
    if ((state & lists) == 0 && ((state >> INFO_STALE_SHIFT) & lists) == 0) {
        l->infoTime = LocationClock();
        // The GUI thread's check sets the outdated bit in the same word.
        __atomic_fetch_and(&l->displayFlags, ~0x1u, __ATOMIC_SEQ_CST);
        if (l->sameQmNext) PickPrimaryLocation(l);
        NetView->LocationChanged(l);
        if (AccessNetwork.networkWindowOpen()) AccessNetwork.requestNetworkAnalysis(0, 0);
    }
}

} // namespace

int32_t LocationDepthLevel(int32_t currentDepth, int32_t maxDepth) {
    if (currentDepth <= 0 || maxDepth <= 0) return 0;
    double r = static_cast<double>(currentDepth) / maxDepth;
    if (r <= 0.2) return 0;
    if (r <= 0.4) return 1;
    if (r <= 0.6) return 2;
    if (r <= 0.8) return 3;
    return 4;
}

int RefreshLocationInfo(Location* location, int flags, int force) {
    if (!location) return 0;
    bool ok = true;
    if ((flags & INFO_QMGR) && InfxWanted(location, INFX_QMGR, force)) {
        ok = InfxIssue(location, INFX_QMGR, InfxNextGeneration(location, INFX_QMGR));
        if (ok) RoadxSetStatus(location, LS_INFO_ASKED, 0);
    }
    if (ok && (flags & INFO_OBJECTS)) {
        static const int order[] = {INFX_QUEUES, INFX_CHANNELS, INFX_TOPICS, INFX_NAMELISTS,
                                    INFX_PROCESSES};
        for (int index : order) {
            if (!InfxPermitted(location, index) || !InfxWanted(location, index, force)) continue;
            LONG generation = InfxNextGeneration(location, index);
            ok = InfxIssue(location, index, generation);
            if (ok && index == INFX_CHANNELS) {
                // The cluster queue manager list fills the same cache under the same number.
                ok = InfxIssue(location, INFX_CLUSQMGRS, generation);
            }
            if (!ok) break;
        }
    }
    if (ok && (flags & INFO_CHSTATUS) && InfxPermitted(location, INFX_CHANNELS) &&
        InfxWanted(location, INFX_CHSTATUS, force))
        ok = InfxIssue(location, INFX_CHSTATUS, InfxNextGeneration(location, INFX_CHSTATUS));
    // The network picture shows what is asked for; invalidating never waits for its thread.
    if (HWND network = AccessNetwork.networkWindow()) InvalidateRect(network, nullptr, FALSE);
    return ok ? 1 : 0;
}

void LocationInfoReply(PendingRequest* request, int32_t command, const void* reply, int32_t length,
                       int error, const char*) {
    Location* l = request ? request->location : nullptr;
    if (!l) return;
    int index = static_cast<int>(request->context >> 24);
    LONG generation = static_cast<LONG>(request->context & INFX_GENERATION_MASK);
    if (index < 0 || index >= INFO_INQUIRIES) return;
    CSLock(CS_LOCK_NETWORK);
    bool last = request->done || !reply;
    int32_t reason = 0, sequence = 0;
    bool readable = true;
    if (reply) {
        if (length < PCF_HEADER_LENGTH) {
            readable = false;
        } else {
            PCFHeader header;
            memcpy(&header, reply, sizeof(header));
            command = header.Command;
            reason = header.Reason;
            sequence = header.MsgSeqNumber;
            last = last || (header.Control & JXCFC_LAST);
        }
    }
    int group = InfxMarkGroup(index);
    // A superseded inquiry's replies are ignored: the latest one marks and sweeps.
    bool current = l->infoIssued[group] == generation;
    if (readable && current && command == InfxInquiries[index].command) {
        // A converted script command ends after its records with a call that carries no
        // reply, only the reason its script reply gave (none: the answer was complete).
        if (!reply) reason = error;
        // "None found" is a complete answer: the cache is swept empty.
        bool none = error && reason == JXRCCF_NONE_FOUND;
        bool ok = !error || none;
        uint32_t bit = InfxBit(index);
        // The replies of a list are numbered from 1: a last one numbered beyond those read
        // means some never came (a reply queue that was full), so the list is incomplete.
        if (reply) {
            if (l->infoCounted[index] != generation) {
                l->infoCounted[index] = generation;
                l->infoReplies[index] = 0;
            }
            l->infoReplies[index]++;
        }
        bool shortList = ok && last && sequence > l->infoReplies[index];
        if (ok || index != INFX_QMGR) {
            if (l->infoMarked[group] != generation && ok) {
                l->infoMarked[group] = generation;
                InfxMarkCaches(l, index);
            }
            if (ok && index != INFX_QMGR && !(InfxState(l) & (bit << INFO_BATCH_SHIFT))) {
                InfxStateOr(l, bit << INFO_BATCH_SHIFT);
                NetView->BeginUpdate(l);
            }
        }
        if (ok && !none && reply) InfxParse(l, index, reply, length);
        if (!ok || shortList) InterlockedOr(&l->infoFailed, static_cast<LONG>(bit));
        if (last) InfxEnd(l, index, !(l->infoFailed & static_cast<LONG>(bit)));
    }
    CSUnlock(CS_LOCK_NETWORK);
}
