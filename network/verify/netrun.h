// The state of one analysis run, shared by the files that build it: the locations as they stood
// when it began, the index of receiving channels, the problems stored in queues, the result
// lines being built, and the listing context of the location being listed. Worker only.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "netanalysis.h"
#include "netint.h"

// A cluster of a location, or of the whole network: keyed by its name's pooled pointer.
struct ClusterRecord {
    CSTreeNode header;
    CSString name; // the key (its 4 bytes); may be null
    uint32_t roles;
};
// The clusters of the whole network, rebuilt by every analysis (worker, under lock 1).
extern CSTreeNode* NetClusterTree;

// One location of the run.
struct NetLoc {
    Location* location;
    bool takesPart;
    bool complete;      // all of its information has arrived
    bool checks;        // its checks run: "Check for Problems" on and complete
    NetQueue* dlq;      // the current dead-letter queue, when the checks found one
    NetQueue* defXmitq; // the current default transmission queue, when valid
};

// The receiving and the sending channels of every location by name: the partners of the
// senders, and whether a channel has a counterpart anywhere.
struct NetChannelIndex {
    std::unordered_map<std::string, std::vector<NetChannel*>> receivers;
    std::unordered_map<std::string, std::vector<NetChannel*>> senders;
    void Build(const std::vector<NetLoc>& locations);
    const std::vector<NetChannel*>* Receivers(const NetChannel* sender) const;
    // A same-named channel of the other direction on another location.
    bool HasCounterpart(const NetChannel* channel) const;
};

// The heading lines of the location being listed.
struct ResultContext {
    NetLoc* loc;
    CntLine* locationLine;
    CntLine* heading;  // where the object lines of the current listing go
    CntLine* problems; // the location's " Problems"
    CntLine* lastProblem;
};

struct NetRun {
    NetAnalysisSettings s;
    std::vector<NetLoc> locs;
    std::unordered_map<const Location*, int> index;
    NetChannelIndex channels;
    std::unordered_map<const NetQueue*, int32_t> stored; // problems the resolution stored
    std::vector<std::pair<NetQueue*, CntLine*>> queueLines;
    CntHeader* header = nullptr;
    CntLine* t = nullptr; // the line template being filled
    CntLine* topClusters = nullptr;
    CntLine* topProblems = nullptr;
    CntLine* lastTopProblem = nullptr;
    CntLine* lastTop = nullptr;
    ResultContext ctx = {};
    const char* failure = nullptr; // storage ran out
    int32_t analysed = 0;

    NetLoc* Loc(const Location* l) {
        auto found = index.find(l);
        return found == index.end() ? nullptr : &locs[static_cast<size_t>(found->second)];
    }
    bool TakesPart(const Location* l) {
        NetLoc* n = Loc(l);
        return n && n->takesPart;
    }
    bool Failed() const { return failure != nullptr; }
    bool Option(uint32_t settingsBit) const { return (s.settings & settingsBit) != 0; }
};

// Lines (netlines.cpp). A line is started, filled field by field and added under a parent (null:
// the top level) as the parent's last child; keyed lines stay in key order. A failed step
// records the failure in the run and the steps after it do nothing.
void NetLineStart(NetRun* run, uint32_t level, uint16_t flags = 0);
void NetLineExpand(NetRun* run);
void NetLineIcon(NetRun* run, CntCellCallback proc, int32_t image, uint32_t info);
void NetLineKey(NetRun* run, const char* qmName, const char* name, int nameLength = -1);
void NetLineKeyText(NetRun* run, const char* text, int length = -1);
void NetLineText(NetRun* run, const char* text, int length = -1, uint32_t value = 0,
                 CntCellCallback proc = nullptr, bool keyColour = false);
void NetLineData(NetRun* run, uint32_t value);
// Adds the line under the parent after last (the parent's last child, or null to find it);
// returns the line, or null when storage ran out.
CntLine* NetLineAdd(NetRun* run, CntLine* parent, CntLine* last = nullptr);
// The icon fields of the objects (an icon and its reference text, bound to the same routine).
void NetLineQueueIcon(NetRun* run, const NetQueue* queue);
void NetLineChannelIcon(NetRun* run, const NetChannel* channel);
void NetLineLocationIcon(NetRun* run, const Location* location);

// Problems (netproblems.cpp).
struct NetProblemObjects {
    NetLoc* loc;
    const NetQueue* queue;
    const NetQueue* second;
    const NetChannel* channel;
    const NetChannel* partner;
    const char* name; // %l
};
void AddProblem(NetRun* run, int32_t id, const NetProblemObjects& objects);
void CheckQmgrQueues(NetRun* run, NetLoc* loc);
void CheckQueue(NetRun* run, NetLoc* loc, const NetQueue* queue);
void CheckChannel(NetRun* run, NetLoc* loc, const NetChannel* channel);
void CheckDefaultXmitLoop(NetRun* run, NetLoc* loc);
void StoreProblem(NetRun* run, const NetQueue* queue, int32_t id);
// A location's valid default transmission queue (an existing local queue of usage transmission
// queue), or null.
NetQueue* NetValidDefaultXmitq(Location* location);

// Search selection of the objects (netresult.cpp).
bool NetSelectsQueue(NetRun* run, const NetQueue* queue);
bool NetSelectsChannel(NetRun* run, const NetChannel* channel);
bool NetSelectsLocation(NetRun* run, const Location* location);
bool NetSelectsCluster(NetRun* run, CSString name);

// Listing (netresult.cpp).
void ShowQMNetwork(NetRun* run, NetLoc* loc);
void ShowResolvedFrom(NetRun* run, NetQueue* queue, CntLine* line);
void AddNetworkClusters(NetRun* run);

// Linking and clusters (netanalysis.cpp).
void AnalyseQM(NetRun* run, NetLoc* loc);
void AnalyseQMChs(NetRun* run, NetLoc* loc);
// 0, or nonzero when the slot names a namelist the location does not hold.
int ClusAdd(NetRun* run, NetLoc* loc, CSString slot, bool isNamelist, uint32_t role);
// The names a namelist of the location holds, or null when it holds no such namelist.
const NetNamelist* NetFindNamelist(Location* location, CSString name);
// The kind 1 links of a node in either direction (the other node of each), or those with the
// node as their first object only.
template <typename F> void NetEachLink(CSTreeNode* node, int kind, bool firstOnly, F f) {
    for (CSLinkNode* n = node->links; n; n = n->next) {
        if (n->kind != kind) continue;
        if (firstOnly && n->side != 0) continue;
        f(n, n->side == 0 ? n->second : n->first);
    }
}

// Resolution (netresolve.cpp): resolves one listed queue under its line.
void ResolveQueue(NetRun* run, NetLoc* loc, NetQueue* queue, CntLine* line);

// Queue and channel types.
inline bool NetIsSender(int32_t type) {
    return type == 1 || type == 2 || type == 9;
}
inline bool NetIsReceiver(int32_t type) {
    return type == 3 || type == 4 || type == 8;
}
inline bool NetIsSystemName(const char* name) {
    return strncmp(name, "SYSTEM.", 7) == 0;
}
// The cache trees walked in key order.
template <typename T, typename F> void NetEachEntry(CSTreeNode* tree, F f) {
    for (CSTreeNode* n = CSTreeFirst(tree); n; n = n->next)
        f(reinterpret_cast<T*>(n));
}
