// The network definition file: the object caches of every location written as sections of
// the configuration token syntax, and read back into the caches at start-up.
#include "netdef.h"

#include <windows.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "cfgfile.h"
#include "cfglex.h"
#include "cmdline.h"
#include "csfile.h"
#include "csmem.h"
#include "cssettings.h"
#include "cstrace.h"
#include "locinfo.h"
#include "location.h"
#include "netcache.h"
#include "prf.h"
#include "shell.h"
#include "winutil.h"

namespace {

constexpr int32_t NDF_DEFAULT_MAXMSGL = 4194304;

// The file read at start-up could not be read whole (GUI thread).
bool NdfDamaged = false;

struct NdfChannelTag {
    const char* tag;
    int32_t type;
};
constexpr NdfChannelTag NdfChannelTags[] = {
    {"CSN:", 1}, {"CSV:", 2}, {"CRC:", 3}, {"CRQ:", 4},  {"CCL:", 6},
    {"CSC:", 7}, {"CCR:", 8}, {"CCS:", 9}, {nullptr, 0},
};
struct NdfQueueTag {
    const char* tag;
    int32_t type;
};
constexpr NdfQueueTag NdfQueueTags[] = {
    {"QL:", NETQT_LOCAL},  {"QM:", NETQT_MODEL}, {"QA:", NETQT_ALIAS},
    {"QR:", NETQT_REMOTE}, {nullptr, 0},
};

std::string NdfPath(const char* name) {
    return std::string(CSConfigDir) + name;
}

// The sections of the file read at start-up whose location this run did not hold: their key
// and their lines as read, written back after a configuration not read whole (GUI thread).
struct NdfCarried {
    std::string qm, queue;
    int firstLine = 0, endLine = 0; // the lines [first, end) of the file
    std::string text;
};
std::vector<NdfCarried> NdfCarriedSections;

// A name reads back as itself, written as a word or quoted; one that holds a line end could
// come back as lines of their own, and is refused (traced).
bool NdfNameWritable(const char* what, const char* name, int length) {
    if (!memchr(name, '\n', static_cast<size_t>(length)) &&
        !memchr(name, '\r', static_cast<size_t>(length)))
        return true;
    if (CSTraceOn)
        CSTrace(0, "%s: a %s name holding a line end is not saved: '%.*s'\n", NETDEF_FILE, what,
                length, name);
    return false;
}

// The first line of an object section: the tag and the name; false (nothing written) when
// the name is refused.
bool NdfWriteHeader(FILE* out, const char* tag, const char* name, int length) {
    if (!NdfNameWritable(tag, name, length)) return false;
    fputs(tag, out);
    WriteWordOrQuoted(length, name, out);
    fputs(" \n", out);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Writing

void NdfText(FILE* out, const char* prefix, const char* text, int length, int room) {
    if (length > room) length = room;
    if (length <= 0 || !text[0]) return;
    WriteStringKey(length, text, out, prefix);
}

void NdfWriteCluster(FILE* out, CSString cluster, bool namelist) {
    if (!cluster || !cluster[0]) return;
    NdfText(out, namelist ? "  cln =" : "  cl  =", cluster, CSStrLength(cluster), 48);
}

void NdfWriteQueue(CSTreeNode* node, void* user) {
    auto* out = static_cast<FILE*>(user);
    auto* q = reinterpret_cast<const NetQueue*>(node);
    const char* tag = nullptr;
    for (const NdfQueueTag* t = NdfQueueTags; t->tag; ++t)
        if (t->type == q->queueType) tag = t->tag;
    if (!tag || !q->nameLength || !NdfWriteHeader(out, tag, q->name, q->nameLength)) return;
    NdfText(out, "  desc=", q->desc, q->descLength, 65);
    switch (q->queueType) {
    case NETQT_LOCAL:
    case NETQT_MODEL:
        NdfText(out, "  iq  =", q->part.local.initQ, q->part.local.initQLength, 49);
        if (q->queueType == NETQT_LOCAL)
            NdfText(out, "  prc =", q->part.local.process, q->part.local.processLength, 49);
        if (q->part.local.maxDepth)
            fprintf(out, "  maxd=%d\n", static_cast<int>(q->part.local.maxDepth));
        if (q->queueType == NETQT_LOCAL && q->part.local.maxMsgLength &&
            q->part.local.maxMsgLength != NDF_DEFAULT_MAXMSGL)
            fprintf(out, "  maxm=%d\n", static_cast<int>(q->part.local.maxMsgLength));
        if (q->queueType == NETQT_LOCAL && q->part.local.usage == 1) fputs("  xmit\n", out);
        break;
    case NETQT_ALIAS:
        NdfText(out, "  bq  =", q->part.alias.baseQ, q->part.alias.baseQLength, 49);
        break;
    case NETQT_REMOTE:
        NdfText(out, "  rqm =", q->part.remote.remoteQm, q->part.remote.remoteQmLength, 49);
        NdfText(out, "  rq  =", q->part.remote.remoteQ, q->part.remote.remoteQLength, 49);
        NdfText(out, "  tq  =", q->part.remote.xmitQ, q->part.remote.xmitQLength, 49);
        break;
    }
    NdfWriteCluster(out, q->cluster, (q->flags & NETQ_CLUSTER_NAMELIST) != 0);
    if (q->flags & NETQ_CLUSTER_QUEUE) fputs("  clus\n", out);
    if (q->flags & NETQ_QMGR_ALIAS) fputs("  qmgr\n", out);
}

void NdfWriteChannel(CSTreeNode* node, void* user) {
    auto* out = static_cast<FILE*>(user);
    auto* c = reinterpret_cast<const NetChannel*>(node);
    const char* tag = nullptr;
    for (const NdfChannelTag* t = NdfChannelTags; t->tag; ++t)
        if (t->type == c->data.channelType) tag = t->tag;
    if (!tag || !c->nameLength || !NdfWriteHeader(out, tag, c->name, c->nameLength)) return;
    const NetChannelData& d = c->data;
    NdfText(out, "  desc=", d.desc, d.descLength, 65);
    if (d.maxMsgLength && d.maxMsgLength != NDF_DEFAULT_MAXMSGL)
        fprintf(out, "  maxm=%d\n", static_cast<int>(d.maxMsgLength));
    const struct {
        const char* key;
        int32_t value;
    } numbers[] = {{"bs", d.batchSize}, {"hb", d.heartbeat}, {"npms", d.npmSpeed}};
    for (const auto& n : numbers)
        if (n.value != -1 && n.value != 0)
            fprintf(out, "  %s=%d\n", n.key, static_cast<int>(n.value));
    NdfText(out, "  tq  =", d.xmitQ, d.xmitQLength, 49);
    NdfWriteCluster(out, d.cluster, (c->flags & NETC_CLUSTER_NAMELIST) != 0);
    if (c->flags & NETC_FROM_CLUSQMGR) fputs("clus\n", out);
}

void NdfWriteProcess(CSTreeNode* node, void* user) {
    auto* out = static_cast<FILE*>(user);
    auto* p = reinterpret_cast<const NetProcess*>(node);
    if (!p->nameLength || !NdfWriteHeader(out, "PRC:", p->name, p->nameLength)) return;
    NdfText(out, "  desc=", p->desc, p->descLength, 65);
    NdfText(out, "  app=", p->applId, p->applIdLength, NET_APPL_ID);
}

void NdfWriteNamelist(CSTreeNode* node, void* user) {
    auto* out = static_cast<FILE*>(user);
    auto* n = reinterpret_cast<const NetNamelist*>(node);
    if (!n->nameLength || !NdfWriteHeader(out, "NL:", n->name, n->nameLength)) return;
    NdfText(out, "  desc=", n->desc, n->descLength, 65);
    int count = n->nameCount < NET_NAMELIST_MAX ? n->nameCount : NET_NAMELIST_MAX;
    int written = 0;
    for (int i = 0; i < count; i++) {
        CSString name = n->names[i] ? n->names[i] : "";
        if (!NdfNameWritable("NL: item", name, static_cast<int>(strlen(name)))) continue;
        fputs(written++ == 0 ? "  names = " : ",\n          ", out);
        WriteQuotedString(-1, name, out);
    }
    if (written) putc('\n', out);
}

void NdfWriteTopic(CSTreeNode* node, void* user) {
    auto* out = static_cast<FILE*>(user);
    auto* t = reinterpret_cast<const NetTopic*>(node);
    if (!t->nameLength || !NdfWriteHeader(out, "TP:", t->name, t->nameLength)) return;
    NdfText(out, "  desc=", t->desc, t->descLength, 65);
    if (t->topicString && t->topicStringLength > 0) {
        fputs("  str=", out);
        WriteQuotedString(t->topicStringLength, t->topicString, out);
        putc('\n', out);
    }
}

void NdfWriteLocation(CSTreeNode* node, void* user) {
    auto* out = static_cast<FILE*>(user);
    auto* l = reinterpret_cast<Location*>(node);
    if (!l->queueCache && !l->channelCache && !l->processCache) return;
    // A location without a monitor queue is named by an empty quoted word, so that its key
    // still reads back as two words.
    int qmLength = static_cast<int>(strnlen(l->qmName, LOC_NAME));
    int queueLength = static_cast<int>(strnlen(l->monitorQueue, LOC_NAME));
    if (!NdfNameWritable("QMG:", l->qmName, qmLength) ||
        !NdfNameWritable("QMG:", l->monitorQueue, queueLength))
        return;
    fputs("QMG:", out);
    WriteWordOrQuoted(qmLength, l->qmName, out);
    putc(' ', out);
    WriteWordOrQuoted(queueLength, l->monitorQueue, out);
    putc('\n', out);
    if (l->infoTime) fprintf(out, "  ot  =%d\n", static_cast<int>(l->infoTime));
    NdfText(out, "  dlq =", l->dlqName, static_cast<int>(strlen(l->dlqName)), 49);
    NdfText(out, "  dxmt=", l->defXmitQueue, static_cast<int>(strlen(l->defXmitQueue)), 49);
    CSTreeWalkBreadth(l->queueCache, NdfWriteQueue, out);
    CSTreeWalkBreadth(l->channelCache, NdfWriteChannel, out);
    CSTreeWalkBreadth(l->clientChannelCache, NdfWriteChannel, out);
    CSTreeWalkBreadth(l->processCache, NdfWriteProcess, out);
    CSTreeWalkBreadth(l->namelistCache, NdfWriteNamelist, out);
    CSTreeWalkBreadth(l->topicCache, NdfWriteTopic, out);
}

// ---------------------------------------------------------------------------------------------
// Reading

// Copies a value of at most room characters into a name field with its length.
void NdfTake(char* target, uint8_t* length, int room, const ConfigToken* t) {
    int n = t->length < room ? t->length : room;
    memcpy(target, t->text, static_cast<size_t>(n));
    target[n] = '\0';
    *length = static_cast<uint8_t>(n);
}

// Reads a string value into the field (CFG_PENDING when a tag stood in its place).
int NdfString(ConfigToken* t, FILE* in, char* target, uint8_t* length, int room) {
    if (int pending = CfgReadValueToken(t, in)) return pending;
    NdfTake(target, length, room, t);
    return 0;
}

int NdfCluster(ConfigToken* t, FILE* in, CSString* cluster) {
    return ReadPooledString(t, in, cluster);
}

// Reads the name after an object tag (an "=" before it is passed over) into the entry's name;
// returns whether the token in hand is still to be read as the section's next (a tag that
// stood where the name belonged).
bool NdfObjectName(ConfigToken* t, FILE* in, char* name, uint8_t* length, int room) {
    bool named = CfgReadValueToken(t, in) == 0 && t->length > 0;
    if (named) NdfTake(name, length, room, t);
    return !named && CfgIsTag(t);
}

void NdfMarkComplete(Location* l, uint32_t bits) {
    if (l) __atomic_fetch_or(&l->infoState, bits << INFO_COMPLETE_SHIFT, __ATOMIC_SEQ_CST);
}

void NdfReadQueue(ConfigToken* t, FILE* in, Location* l, int32_t type) {
    NetQueue q;
    memset(&q, 0, sizeof(q));
    q.queueType = type;
    if (type == NETQT_LOCAL) q.part.local.maxMsgLength = NDF_DEFAULT_MAXMSGL;
    bool pending = NdfObjectName(t, in, q.name, &q.nameLength, NET_NAME);
    while (CfgNextInSection(t, in, &pending)) {
        if (t->quoted) continue;
        char k[8];
        snprintf(k, sizeof(k), "%s", t->text); // the token is reused for the value
        bool local = type == NETQT_LOCAL || type == NETQT_MODEL;
        int rc = 0;
        if (strcmp(k, "desc") == 0) {
            rc = NdfString(t, in, q.desc, &q.descLength, NET_DESC);
        } else if (strcmp(k, "iq") == 0 || strcmp(k, "bq") == 0 || strcmp(k, "rq") == 0) {
            // The one target name of the queue's type.
            if (local)
                rc = NdfString(t, in, q.part.local.initQ, &q.part.local.initQLength, NET_NAME);
            else if (type == NETQT_ALIAS)
                rc = NdfString(t, in, q.part.alias.baseQ, &q.part.alias.baseQLength, NET_NAME);
            else
                rc =
                    NdfString(t, in, q.part.remote.remoteQ, &q.part.remote.remoteQLength, NET_NAME);
        } else if (strcmp(k, "prc") == 0 || strcmp(k, "rqm") == 0) {
            uint8_t ignored = 0;
            char scratch[NET_NAME + 1];
            if (local)
                rc = NdfString(t, in, q.part.local.process, &q.part.local.processLength, NET_NAME);
            else if (type == NETQT_REMOTE)
                rc = NdfString(t, in, q.part.remote.remoteQm, &q.part.remote.remoteQmLength,
                               NET_NAME);
            else
                rc = NdfString(t, in, scratch, &ignored, NET_NAME);
        } else if (strcmp(k, "tq") == 0) {
            uint8_t ignored = 0;
            char scratch[NET_NAME + 1];
            if (type == NETQT_REMOTE)
                rc = NdfString(t, in, q.part.remote.xmitQ, &q.part.remote.xmitQLength, NET_NAME);
            else
                rc = NdfString(t, in, scratch, &ignored, NET_NAME);
        } else if (strcmp(k, "maxd") == 0 || strcmp(k, "maxm") == 0 || strcmp(k, "curr") == 0) {
            int32_t v = 0;
            rc = ReadIntValue(t, in, &v);
            if (local && k[3] == 'd') q.part.local.maxDepth = v;
            if (local && k[3] == 'm') q.part.local.maxMsgLength = v;
        } else if (strcmp(k, "xmit") == 0) {
            if (local) q.part.local.usage = 1;
        } else if (strcmp(k, "cl") == 0 || strcmp(k, "cln") == 0) {
            rc = NdfCluster(t, in, &q.cluster);
            if (k[2] == 'n') q.flags |= NETQ_CLUSTER_NAMELIST;
        } else if (strcmp(k, "clus") == 0) {
            q.flags |= NETQ_CLUSTER_QUEUE;
        } else if (strcmp(k, "qmgr") == 0) {
            q.flags |= NETQ_QMGR_ALIAS;
        }
        pending = rc == CFG_PENDING;
    }
    if (!l || !q.nameLength) {
        CSStrRelease(q.cluster);
        return;
    }
    NdfMarkComplete(l, INFO_REQ_QUEUES);
    NetQueueUpdate(&q, l);
}

void NdfReadChannel(ConfigToken* t, FILE* in, Location* l, int32_t type) {
    NetChannel c;
    memset(&c, 0, sizeof(c));
    NetChannelData& d = c.data;
    d.channelType = type;
    d.maxMsgLength = NDF_DEFAULT_MAXMSGL;
    d.batchSize = d.heartbeat = d.npmSpeed = -1;
    bool pending = NdfObjectName(t, in, c.name, &c.nameLength, NET_CHANNEL_NAME);
    while (CfgNextInSection(t, in, &pending)) {
        if (t->quoted) continue;
        char k[8];
        snprintf(k, sizeof(k), "%s", t->text); // the token is reused for the value
        int rc = 0;
        if (strcmp(k, "desc") == 0)
            rc = NdfString(t, in, d.desc, &d.descLength, NET_DESC);
        else if (strcmp(k, "tq") == 0)
            rc = NdfString(t, in, d.xmitQ, &d.xmitQLength, NET_NAME);
        else if (strcmp(k, "maxm") == 0)
            rc = ReadIntValue(t, in, &d.maxMsgLength);
        else if (strcmp(k, "bs") == 0)
            rc = ReadIntValue(t, in, &d.batchSize);
        else if (strcmp(k, "hb") == 0)
            rc = ReadIntValue(t, in, &d.heartbeat);
        else if (strcmp(k, "npms") == 0)
            rc = ReadIntValue(t, in, &d.npmSpeed);
        else if (strcmp(k, "cl") == 0 || strcmp(k, "cln") == 0) {
            rc = NdfCluster(t, in, &d.cluster);
            if (k[2] == 'n') c.flags |= NETC_CLUSTER_NAMELIST;
        } else if (strcmp(k, "clus") == 0)
            c.flags |= NETC_FROM_CLUSQMGR;
        pending = rc == CFG_PENDING;
    }
    if (!l || !c.nameLength) {
        CSStrRelease(d.cluster);
        return;
    }
    NdfMarkComplete(l, INFO_REQ_CHANNELS | INFO_REQ_CLUSQMGRS);
    NetChannelUpdate(&c, l);
}

void NdfReadProcess(ConfigToken* t, FILE* in, Location* l) {
    NetProcess p;
    memset(&p, 0, sizeof(p));
    bool pending = NdfObjectName(t, in, p.name, &p.nameLength, NET_NAME);
    while (CfgNextInSection(t, in, &pending)) {
        if (t->quoted) continue;
        int rc = 0;
        if (strcmp(t->text, "desc") == 0) {
            rc = NdfString(t, in, p.desc, &p.descLength, NET_DESC);
        } else if (strcmp(t->text, "app") == 0) {
            rc = CfgReadValueToken(t, in);
            if (rc == 0) {
                int n = t->length < NET_APPL_ID ? t->length : NET_APPL_ID;
                memcpy(p.applId, t->text, static_cast<size_t>(n));
                p.applId[n] = '\0';
                p.applIdLength = static_cast<uint16_t>(n);
            }
        }
        pending = rc == CFG_PENDING;
    }
    if (!l || !p.nameLength) return;
    NdfMarkComplete(l, INFO_REQ_PROCESSES);
    NetProcessUpdate(&p, l);
}

void NdfReadTopic(ConfigToken* t, FILE* in, Location* l) {
    NetTopic topic;
    memset(&topic, 0, sizeof(topic));
    bool pending = NdfObjectName(t, in, topic.name, &topic.nameLength, NET_NAME);
    while (CfgNextInSection(t, in, &pending)) {
        if (t->quoted) continue;
        int rc = 0;
        if (strcmp(t->text, "desc") == 0) {
            rc = NdfString(t, in, topic.desc, &topic.descLength, NET_DESC);
        } else if (strcmp(t->text, "str") == 0) {
            // A topic string of any length: read whole, not cut to a token.
            int c;
            while ((c = getc(in)) == ' ' || c == '\t' || c == '=')
                ;
            if (c != EOF) ungetc(c, in);
            char* text = nullptr;
            int capacity = 0;
            int length = ReadLongString(in, &text, &capacity, 1);
            if (length >= 0 && text) {
                CSStrRelease(topic.topicString);
                topic.topicString = CSStrIntern(length, text);
                topic.topicStringLength = length;
            }
            if (text) CSFreeMem(text);
        }
        pending = rc == CFG_PENDING;
    }
    if (!l || !topic.nameLength) {
        CSStrRelease(topic.topicString);
        return;
    }
    NdfMarkComplete(l, INFO_REQ_TOPICS);
    NetTopicUpdate(&topic, l);
}

void NdfReadNamelist(ConfigToken* t, FILE* in, Location* l) {
    static NetNamelist n; // GUI thread; too large for the stack of every caller
    memset(&n, 0, sizeof(n));
    bool pending = NdfObjectName(t, in, n.name, &n.nameLength, NET_NAME);
    while (CfgNextInSection(t, in, &pending)) {
        if (t->quoted) continue;
        int rc = 0;
        if (strcmp(t->text, "desc") == 0) {
            rc = NdfString(t, in, n.desc, &n.descLength, NET_DESC);
        } else if (strcmp(t->text, "names") == 0) {
            rc = CfgReadValueToken(t, in);
            while (rc == 0) {
                if (n.nameCount < NET_NAMELIST_MAX) {
                    int len = t->length < NET_NAME ? t->length : NET_NAME;
                    while (len > 0 && t->text[len - 1] == ' ')
                        len--;
                    n.names[n.nameCount++] = CSStrIntern(len, t->text);
                } else {
                    n.flags |= NETN_TRUNCATED; // a namelist keeps at most so many names
                }
                ReadToken(t, in, 0);
                if (!CfgIsPunct(t, ',')) {
                    rc = CFG_PENDING; // the token after the names is the next one to read
                    break;
                }
                ReadToken(t, in, 0);
                if (CfgIsTag(t) || (t->length == 0 && !(t->quoted & CFG_QUOTED))) {
                    rc = CFG_PENDING;
                    break;
                }
            }
        }
        pending = rc == CFG_PENDING;
    }
    if (!l || !n.nameLength) {
        NetNamelistFreeNames(&n);
        return;
    }
    NdfMarkComplete(l, INFO_REQ_NAMELISTS);
    NetNamelistUpdate(&n, l);
}

// A "QMG:" section: the location it names (null when there is none) with its keys read.
// A section whose location this run does not hold is noted, from the line of its tag, to be
// carried over.
Location* NdfReadLocation(ConfigToken* t, FILE* in) {
    int line = CfgLineNumber; // the tag's
    char qm[LOC_NAME] = "", queue[LOC_NAME] = "";
    std::string names[2];
    bool fits = true;
    for (int i = 0; i < 2; i++) {
        ReadToken(t, in, 0);
        if (CfgIsTag(t) || (t->length == 0 && !(t->quoted & CFG_QUOTED))) return nullptr;
        names[i].assign(t->text, static_cast<size_t>(t->length));
        if (static_cast<size_t>(t->length) >= LOC_NAME)
            fits = false; // no location has such a key
        else
            memcpy(i == 0 ? qm : queue, t->text, static_cast<size_t>(t->length) + 1);
    }
    Location* l = fits ? FindLocation(qm, queue) : nullptr;
    if (!l) {
        NdfCarried carried;
        carried.qm = names[0];
        carried.queue = names[1];
        carried.firstLine = line;
        NdfCarriedSections.push_back(carried);
    }
    bool pending = false;
    while (CfgNextInSection(t, in, &pending)) {
        if (t->quoted || !l) continue;
        int rc = 0;
        if (strcmp(t->text, "ot") == 0)
            rc = ReadIntValue(t, in, &l->infoTime);
        else if (strcmp(t->text, "dlq") == 0)
            rc = ReadStringValue(l->dlqName, LOC_NAME, in, t);
        else if (strcmp(t->text, "dxmt") == 0)
            rc = ReadStringValue(l->defXmitQueue, LOC_NAME, in, t);
        pending = rc == CFG_PENDING;
    }
    if (!l) return nullptr;
    NdfMarkComplete(l, INFO_REQ_QMGR);
    if (l->sameQmNext) PickPrimaryLocation(l);
    return l;
}

// The caches are written on a thread of its own under lock 1, which the reply readers hold
// while they change them; the GUI thread may not take that lock, and meanwhile it answers
// only the messages sent to it (a reader holding lock 1 may send it one), never posted ones.
DWORD WINAPI NdfWriteThread(LPVOID out) {
    CSLock(CS_LOCK_NETWORK);
    LocationTreeLock();
    WriteNetworkDefinitionsTo(static_cast<FILE*>(out));
    LocationTreeUnlock();
    CSUnlock(CS_LOCK_NETWORK);
    return 0;
}

bool NdfWriteLocked(FILE* out) {
    HANDLE thread = CreateThread(nullptr, 0, NdfWriteThread, out, 0, nullptr);
    if (!thread) return false;
    while (MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_SENDMESSAGE) !=
           WAIT_OBJECT_0) {
        MSG msg;
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    CloseHandle(thread);
    return true;
}

} // namespace

namespace {

// The section carried last ends at this line, where the next location's begins.
void NdfEndCarried(int line) {
    if (!NdfCarriedSections.empty() && !NdfCarriedSections.back().endLine)
        NdfCarriedSections.back().endLine = line;
}

// The carried sections' lines, taken from the file's text.
void NdfTakeCarriedText(FILE* in) {
    if (NdfCarriedSections.empty() || fseek(in, 0, SEEK_SET) != 0) return;
    size_t length = 0;
    char* text = CSReadFile(in, &length);
    if (!text) {
        NdfCarriedSections.clear();
        return;
    }
    int number = 1;
    for (size_t at = 0; at < length; ++number) {
        const char* lf = static_cast<const char*>(memchr(text + at, '\n', length - at));
        size_t next = lf ? static_cast<size_t>(lf - text) + 1 : length;
        for (NdfCarried& c : NdfCarriedSections)
            if (number >= c.firstLine && number < c.endLine) c.text.append(text + at, next - at);
        at = next;
    }
    CSFreeMem(text);
    for (NdfCarried& c : NdfCarriedSections)
        if (!c.text.empty() && c.text.back() != '\n') c.text += '\n';
}

// The file to read: TARVO.DFN, or, without it, the files a save cut short leaves: the new
// file when it reads whole, else the backup.
std::string NdfFileToRead() {
    std::string file = NdfPath(NETDEF_FILE);
    if (GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES) return file;
    std::string fresh = NdfPath(NETDEF_TEMPORARY), backup = NdfPath(NETDEF_BACKUP);
    if (CfgFileReadsWhole(fresh.c_str(), false)) return fresh;
    return backup;
}

} // namespace

void ReadNetworkDefinitionsFrom(FILE* in) {
    NdfCarriedSections.clear();
    auto* t = static_cast<ConfigToken*>(CSGetMem(sizeof(ConfigToken)));
    if (!t) return;
    Location* current = nullptr;
    ReadToken(t, in, 0);
    while (t->length > 0 || (t->quoted & CFG_QUOTED)) {
        if (!CfgIsTag(t)) {
            ReadToken(t, in, 0);
            continue;
        }
        if (CfgIsTagOf(t, "QMG:")) {
            NdfEndCarried(CfgLineNumber);
            current = NdfReadLocation(t, in);
            continue;
        }
        bool known = false;
        for (const NdfQueueTag* q = NdfQueueTags; q->tag && !known; ++q)
            if (CfgIsTagOf(t, q->tag)) {
                NdfReadQueue(t, in, current, q->type);
                known = true;
            }
        for (const NdfChannelTag* c = NdfChannelTags; c->tag && !known; ++c)
            if (CfgIsTagOf(t, c->tag)) {
                NdfReadChannel(t, in, current, c->type);
                known = true;
            }
        if (known) continue;
        if (CfgIsTagOf(t, "PRC:"))
            NdfReadProcess(t, in, current);
        else if (CfgIsTagOf(t, "TP:"))
            NdfReadTopic(t, in, current);
        else if (CfgIsTagOf(t, "NL:"))
            NdfReadNamelist(t, in, current);
        else
            ReadToken(t, in, 0); // a tag of no section here is passed over
    }
    NdfEndCarried(INT_MAX);
    CSFreeMem(t);
}

int ReadNetworkDefinitions() {
    std::string path = NdfFileToRead();
    FILE* in = fopen(path.c_str(), "rb");
    NdfDamaged = false;
    NdfCarriedSections.clear();
    if (!in) return 0;
    if (CSTraceOn && path != NdfPath(NETDEF_FILE))
        CSTrace(0, "%s is missing: '%s' is read\n", NETDEF_FILE, path.c_str());
    // A cache file: what had to be cut or passed over is traced, not put to the operator, who
    // is asked only before a file that was not read whole would be replaced.
    CfgProblemsBegin(path.c_str());
    ReadNetworkDefinitionsFrom(in);
    NdfTakeCarriedText(in);
    CfgCheckSections(in, 1);
    fclose(in);
    NdfDamaged = CfgProblemsFound();
    if (CSTraceOn) {
        for (int i = 0; i < CfgProblemCount() && CfgProblemText(i); i++)
            CSTrace(0, "%s: %s\n", NETDEF_FILE, CfgProblemText(i));
        char lost[120];
        CfgLostSectionsText(lost, sizeof(lost));
        if (lost[0]) CSTrace(0, "%s: %s\n", NETDEF_FILE, lost);
    }
    CfgProblemsBegin("");
    return 0;
}

void WriteNetworkDefinitionsTo(FILE* out) {
    CSTreeWalkBreadth(LocationTree, NdfWriteLocation, out);
    // After a configuration not read whole, the sections of the locations it did not give
    // stay as they were read.
    if (!ConfigNotReadWhole) return;
    for (const NdfCarried& c : NdfCarriedSections) {
        bool held = c.qm.size() < LOC_NAME && c.queue.size() < LOC_NAME &&
                    FindLocation(c.qm.c_str(), c.queue.c_str());
        if (!held) fputs(c.text.c_str(), out);
    }
}

int WriteNetworkDefinitions() {
    if (!(AppOptions.settings & SET_SAVE_OBJECTS) || SwitchReadOnly) return 0;
    std::string file = NdfPath(NETDEF_FILE), backup = NdfPath(NETDEF_BACKUP),
                temporary = NdfPath(NETDEF_TEMPORARY);
    const char* failed = nullptr;
    DWORD error = 0;
    // A file that was not read whole is replaced only with the operator's consent; it is then
    // kept as read, and the backup stays as it was.
    char kept[MAX_PATH] = "";
    bool damaged = NdfDamaged && GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (damaged) {
        int consent = CfgAskToReplaceDamaged(file.c_str(), kept, sizeof(kept));
        if (consent == 0) return 0; // the file stays as it is
        if (consent < 0) {
            error = ERROR_FILE_EXISTS;
            failed = kept;
        }
    }
    FILE* out = failed ? nullptr : fopen(temporary.c_str(), "wb");
    if (!failed && !out) {
        error = GetLastError();
        failed = temporary.c_str();
    } else if (out) {
        bool written = NdfWriteLocked(out);
        error = CSCloseDurable(out);
        if (!written && !error) error = ERROR_NOT_ENOUGH_MEMORY;
        if (error) failed = temporary.c_str();
    }
    // The previous file is kept (as the backup, or as read), then the new one takes its place
    // in one step.
    if (!failed)
        error = CSReplaceFile(temporary.c_str(), file.c_str(), damaged ? kept : backup.c_str(),
                              !damaged, &failed);
    if (!failed) NdfDamaged = false;
    if (!failed) {
        if (CSTraceOn) CSTrace(0, "WriteNetworkDefinitions: '%s' written\n", file.c_str());
        return 0;
    }
    DeleteFileA(temporary.c_str());
    char reason[160] = "";
    FormatLastErrorText(error, reason, sizeof(reason));
    char text[MAX_PATH + 220];
    snprintf(text, sizeof(text), "Object definitions not saved: can not write '%s' %s", failed,
             reason);
    for (size_t n = strlen(text); n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r');)
        text[--n] = '\0';
    if (StatusLine) SetWindowTextA(StatusLine, text);
    if (CSTraceOn) CSTrace(0, "%s\n", text);
    return 1;
}
