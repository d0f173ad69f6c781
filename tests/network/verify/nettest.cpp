/*
 * Builds queue manager definitions for the network tests, runs the analysis over them and turns
 * the result tree into text lines to compare. A test calls Reset first, since the builders look up
 * their location by queue manager name. Each builder fills a record on the stack and hands it to
 * the matching cache update. Analyse then runs on what was cached, and the line helpers search its
 * output, where two blanks of indent stand for one level.
 */
#include "nettest.h"

#include <cstring>

#include "cs.h"
#include "accesshooks.h"
#include "networker.h"
#include "prf.h"
#include "shelltest.h"
#include "textutil.h"

namespace {

// Zeroes the whole field and copies at most room - 1 characters, so the text always ends in a
// null: "QUEUE" into 4 bytes gives "QUE". A null source gives an empty field, which lets the
// builders pass optional names straight through.
void Copy(char* to, size_t room, const char* from) {
    memset(to, 0, room);
    strncpy(to, from ? from : "", room - 1);
}

// Walks siblings in the loop and children by recursion, so a parent comes directly before its
// subtree. NetSubtree relies on that order.
void LinesOf(const CntLine* line, int depth, std::vector<std::string>* out) {
    for (; line; line = line->next) {
        char text[1024];
        NetLineReadText(line, depth, text, sizeof(text));
        out->push_back(text);
        LinesOf(line->child, depth + 1, out);
    }
}

// A line of blanks alone counts as all indent; passing npos on to substr in NetTrim would throw.
size_t Indent(const std::string& line) {
    size_t n = line.find_first_not_of(' ');
    return n == std::string::npos ? line.size() : n;
}

} // namespace

std::string NetTrim(const std::string& line) {
    return line.substr(Indent(line));
}

void NetFixture::Reset(const std::vector<std::string>& qmNames) {
    GuiThreadId = GetCurrentThreadId();
    ShellResetLocations(qmNames);
    for (const std::string& qm : qmNames) {
        Location* l = ShellLocation(qm.c_str());
        l->options |= LO_NETWORK;
        l->infoState |= 0xEF0000;
        l->authority = {0xFFFFFFFF, 0xFFFFFFFF};
    }
}

Location* NetFixture::At(const char* qm) {
    return ShellLocation(qm);
}

// The returned pointer is the one NetQueueUpdate gives back, never the local record, which ends
// with the call.
NetQueue* NetFixture::Local(const char* qm, const char* name, int32_t usage, int32_t maxMsgLength,
                            const char* initQ, const char* process) {
    NetQueue q;
    memset(&q, 0, sizeof(q));
    Copy(q.name, sizeof(q.name), name);
    q.queueType = NETQT_LOCAL;
    q.flags = NETQ_SEEN;
    q.part.local.usage = usage;
    q.part.local.maxMsgLength = maxMsgLength;
    Copy(q.part.local.initQ, sizeof(q.part.local.initQ), initQ);
    Copy(q.part.local.process, sizeof(q.part.local.process), process);
    return NetQueueUpdate(&q, At(qm));
}

NetQueue* NetFixture::Model(const char* qm, const char* name) {
    NetQueue q;
    memset(&q, 0, sizeof(q));
    Copy(q.name, sizeof(q.name), name);
    q.queueType = NETQT_MODEL;
    q.flags = NETQ_SEEN;
    return NetQueueUpdate(&q, At(qm));
}

NetQueue* NetFixture::Alias(const char* qm, const char* name, const char* base) {
    NetQueue q;
    memset(&q, 0, sizeof(q));
    Copy(q.name, sizeof(q.name), name);
    q.queueType = NETQT_ALIAS;
    q.flags = NETQ_SEEN;
    Copy(q.part.alias.baseQ, sizeof(q.part.alias.baseQ), base);
    return NetQueueUpdate(&q, At(qm));
}

NetQueue* NetFixture::Remote(const char* qm, const char* name, const char* remoteQ,
                             const char* remoteQm, const char* xmitQ) {
    NetQueue q;
    memset(&q, 0, sizeof(q));
    Copy(q.name, sizeof(q.name), name);
    q.queueType = NETQT_REMOTE;
    q.flags = NETQ_SEEN;
    Copy(q.part.remote.remoteQ, sizeof(q.part.remote.remoteQ), remoteQ);
    Copy(q.part.remote.remoteQm, sizeof(q.part.remote.remoteQm), remoteQm);
    Copy(q.part.remote.xmitQ, sizeof(q.part.remote.xmitQ), xmitQ);
    return NetQueueUpdate(&q, At(qm));
}

// Unlike Local, this leaves the local part zeroed and marks the queue with NETQ_CLUSTER_QUEUE. The
// cluster name must not be null, as strlen reads it.
NetQueue* NetFixture::Instance(const char* qm, const char* name, const char* cluster) {
    NetQueue q;
    memset(&q, 0, sizeof(q));
    Copy(q.name, sizeof(q.name), name);
    q.queueType = NETQT_LOCAL;
    q.flags = NETQ_SEEN | NETQ_CLUSTER_QUEUE;
    q.cluster = CSStrIntern(static_cast<int>(strlen(cluster)), cluster);
    return NetQueueUpdate(&q, At(qm));
}

// Updates from a copy of the given queue, so its other attributes are kept. Passing false for
// namelist does not clear a flag set earlier.
void NetFixture::Cluster(NetQueue* queue, const char* cluster, bool namelist) {
    NetQueue q = *queue;
    // The copy goes in with an empty header, like the zeroed records of the other builders.
    q.header = {};
    q.cluster = CSStrIntern(static_cast<int>(strlen(cluster)), cluster);
    if (namelist) q.flags |= NETQ_CLUSTER_NAMELIST;
    NetQueueUpdate(&q, queue->location);
}

NetChannel* NetFixture::Channel(const char* qm, const char* name, int32_t type, const char* xmitQ,
                                int32_t status, int32_t maxMsgLength, const char* cluster) {
    NetChannel c;
    memset(&c, 0, sizeof(c));
    Copy(c.name, sizeof(c.name), name);
    c.flags = NETC_SEEN;
    c.data.channelType = type;
    c.data.status = status;
    Copy(c.data.xmitQ, sizeof(c.data.xmitQ), xmitQ);
    c.data.maxMsgLength = maxMsgLength;
    // These three hold -1 rather than the zero left by memset.
    c.data.batchSize = c.data.heartbeat = c.data.npmSpeed = -1;
    if (cluster) c.data.cluster = CSStrIntern(static_cast<int>(strlen(cluster)), cluster);
    return NetChannelUpdate(&c, At(qm));
}

// The names must fit the record's fixed array, as the loop fills one slot for each.
void NetFixture::Namelist(const char* qm, const char* name, const std::vector<std::string>& names) {
    NetNamelist n;
    memset(&n, 0, sizeof(n));
    Copy(n.name, sizeof(n.name), name);
    n.nameCount = static_cast<int32_t>(names.size());
    for (size_t i = 0; i < names.size(); ++i)
        n.names[i] = CSStrIntern(static_cast<int>(names[i].size()), names[i].c_str());
    NetNamelistUpdate(&n, At(qm));
}

void NetFixture::Process(const char* qm, const char* name) {
    NetProcess p;
    memset(&p, 0, sizeof(p));
    Copy(p.name, sizeof(p.name), name);
    p.flags = NETP_SEEN;
    NetProcessUpdate(&p, At(qm));
}

void NetFixture::QueueManager(const char* qm, const char* dlq, const char* defXmitq,
                              const char* repository, bool repositoryNamelist) {
    Location* l = At(qm);
    Copy(l->dlqName, sizeof(l->dlqName), dlq);
    Copy(l->defXmitQueue, sizeof(l->defXmitQueue), defXmitq);
    // The old name's reference is given up before the pointer is overwritten; a null repository
    // then leaves the field null.
    CSStrRelease(l->repository);
    l->repository = repository ? CSStrIntern(static_cast<int>(strlen(repository)), repository) : nullptr;
    // Both cases write the bit, so a second call can take it back, and the other status bits stay
    // as they are.
    if (repositoryNamelist)
        InterlockedOr(&l->status, static_cast<LONG>(LS_REPOS_NAMELIST));
    else
        InterlockedAnd(&l->status, ~static_cast<LONG>(LS_REPOS_NAMELIST));
}

// Starts from the current application options but forces problem checking and path resolving on,
// whatever a test has set there.
NetAnalysisSettings NetFixture::Settings() {
    NetAnalysisSettings s = {};
    s.settings = AppOptions.settings | SET_CHECK_PROBLEMS | SET_RESOLVE_PATHS;
    s.po2 = AppOptions.po2;
    s.matcher = UtilMatchWildNoCase;
    s.layout = NET_LAYOUT_CIRCLE;
    return s;
}

// With a result pointer the caller takes over the NetResult and has to free it; without one it is
// freed here, after its lines were copied out. A failed analysis gives no lines and a null result.
std::vector<std::string> NetFixture::Analyse(const NetAnalysisSettings* settings,
                                             NetResult** result) {
    NetAnalysisSettings s = settings ? *settings : Settings();
    // The locations are held before the network lock is taken, and both are undone in reverse
    // order.
    NetHoldLocations();
    CSLock(CS_LOCK_NETWORK);
    const char* failure = nullptr;
    NetResult* r = NetRunAnalysis(s, &failure);
    CSUnlock(CS_LOCK_NETWORK);
    NetReleaseLocations();
    std::vector<std::string> lines = r ? NetTreeLines(r->tree) : std::vector<std::string>{};
    if (result)
        *result = r;
    else
        NetResultFree(r);
    return lines;
}

std::vector<std::string> NetTreeLines(const CntHeader* tree) {
    std::vector<std::string> lines;
    // Top lines start at depth 1, not 0; a null tree gives no lines.
    if (tree) LinesOf(tree->first, 1, &lines);
    return lines;
}

std::vector<std::string> NetSubtree(const std::vector<std::string>& lines, const std::string& line) {
    // A line's depth is its indent / 2 (a text may begin with one blank of its own).
    size_t best = lines.size();
    // The shallowest match wins, and the first among equals: a hit at indent 4 gives way to a
    // later one at indent 2.
    for (size_t i = 0; i < lines.size(); ++i)
        if (NetTrim(lines[i]) == line && (best == lines.size() || Indent(lines[i]) / 2 < Indent(lines[best]) / 2))
            best = i;
    std::vector<std::string> out;
    // A missing line and a line without children both give an empty list.
    if (best == lines.size()) return out;
    size_t depth = Indent(lines[best]) / 2;
    // Stops at the first line no deeper than the match. Depths are made relative to its children:
    // under a match at indent 2, a line at indent 5 has depth 2 and comes out unindented, and one
    // at indent 6 gets two blanks.
    for (size_t k = best + 1; k < lines.size() && Indent(lines[k]) / 2 > depth; ++k)
        out.push_back(std::string(2 * (Indent(lines[k]) / 2 - depth - 1), ' ') + NetTrim(lines[k]));
    return out;
}

// Compares the whole text after trimming, so a text with leading blanks never matches.
bool NetHasLine(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& l : lines)
        if (NetTrim(l) == text) return true;
    return false;
}

// Keeps the order of the lines and returns them trimmed; an empty text matches every line.
std::vector<std::string> NetLinesStarting(const std::vector<std::string>& lines,
                                          const std::string& text) {
    std::vector<std::string> out;
    for (const std::string& l : lines)
        if (NetTrim(l).compare(0, text.size(), text) == 0) out.push_back(NetTrim(l));
    return out;
}
