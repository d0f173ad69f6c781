// One network analysis as a whole: the locations as they stand when it begins, the channel and
// location links made again from the caches (the receiving channels found through one index by
// name), the clusters of each location and of the network, the result tree and the picture
// laid out for the window, handed over through a slot the window takes it from.
#include <cstdio>
#include <cstring>

#include "accesshooks.h"
#include "csmem.h"
#include "csmessages.h"
#include "csprofile.h"
#include "cstrace.h"
#include "netrun.h"
#include "networker.h"

// Turns the cached channels, queues and cluster names of the locations into links between records,
// a network-wide cluster tree, a tree of result lines and a picture. NetRunAnalysis does it all in
// a fixed order: snapshot, channel index, links and clusters of each location, and then the lines,
// which read what came before. NetRelinkLocation repeats the channel part for one location and
// yields a picture without positions. Both work through a NetRun holding bare Location pointers,
// so the locations must be held throughout. Finished blocks change owner through two atomic slots,
// while NetClusterTree stays here as shared state between runs.
CSTreeNode* NetClusterTree = nullptr;
// Supplies the result header and the template line; other blocks come from CSGetMem directly. A
// replacement must return memory that CSFreeMem accepts, because the template line is released
// with it.
void* (*NetResultAllocate)(size_t size) = CSGetMem;

namespace {

// The results not yet taken by the window; exchanged whole, so that the worker and the window
// never hold the same block (a result the window did not take yet is replaced and freed).
NetResult* volatile NetaPostedResult = nullptr;
// Pictures from a re-link have a slot of their own, so posting one does not discard a full result
// still waiting.
NetPicture* volatile NetaPostedLinks = nullptr;

// Held by the worker while it walks the caches of every location: the GUI thread frees a
// location only when it can take it at once.
CRITICAL_SECTION* NetaLocationsGuard() {
    // The guard is created on the first call, and C++ makes that initialisation safe when two
    // threads arrive together.
    static CRITICAL_SECTION* guard = CSCreateCriticalSection();
    return guard;
}

// A location counts as complete when every one of these bits is set in infoState; a partly filled
// mask is not enough.
constexpr uint32_t NETA_DONE_BITS = 0xEF0000;

// Orders channel statuses so that the larger number wins when several channels share one location
// link: 0 gives 0, 6 gives 1, 3 and 8 give 3, and the rest give 2.
int32_t NetaRank(int32_t status) {
    if (status == 0) return 0;
    if (status == 3 || status == 8) return 3;
    if (status == 6) return 1;
    return 2;
}

// The user field holds the rank itself as an integer, not an address, so it must not be
// dereferenced or freed.
int32_t NetaLinkRank(const CSLinkNode* link) {
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(link->user));
}

// A link has a half on each of its two nodes; the value is written to both, so that it reads the
// same from either end.
void NetaSetUser(CSLinkNode* link, uintptr_t value) {
    link->user = reinterpret_cast<void*>(value);
    if (link->partner) link->partner->user = link->user;
}

// Each cluster record owns one reference to its pooled name, given back here as the tree is freed.
void NetaReleaseCluster(CSTreeNode* node, void*) {
    CSStrRelease(reinterpret_cast<ClusterRecord*>(node)->name);
}

// Deletes the links of a kind whose first object is the node.
void NetaDropLinks(CSTreeNode* node, int kind) {
    // Links in which the node is the second object (side 1) stay, as they belong to the other
    // node's own rebuild.
    for (CSLinkNode* n = node->links; n;) {
        CSLinkNode* next = n->next;
        if (n->kind == kind && n->side == 0) {
            // The partner node may be the next one on this chain (a link of a node to itself).
            if (next == n->partner) next = next->next;
            CSLinkDelete(n);
        }
        n = next;
    }
}

// The locations as they stand, in key order; the tree is only read under its lock.
void NetaSnapshot(NetRun* run) {
    // The problem checks need both the setting and a complete location, so a half-filled cache is
    // not checked.
    bool checks = run->Option(SET_CHECK_PROBLEMS);
    LocationTreeLock();
    for (CSTreeNode* n = CSTreeFirst(LocationTree); n; n = n->next) {
        auto* l = reinterpret_cast<Location*>(n);
        NetLoc loc = {};
        loc.location = l;
        uint32_t status = static_cast<uint32_t>(l->status);
        // Both flags are required: a location with LO_NETWORK but without LS_PRIMARY is still
        // recorded in the run, yet it gets no links, lines or picture node.
        loc.takesPart = (l->options & LO_NETWORK) && (status & LS_PRIMARY);
        loc.complete = (l->infoState & NETA_DONE_BITS) == NETA_DONE_BITS;
        loc.checks = checks && loc.complete;
        run->locs.push_back(loc);
    }
    // The run keeps pointers to the locations after this unlock. The tree lock no longer protects
    // them, so the caller must keep the locations from being freed until the run ends.
    LocationTreeUnlock();
    // The index stores positions in the vector, which stay valid when the vector moves its
    // elements.
    for (size_t i = 0; i < run->locs.size(); ++i)
        run->index[run->locs[i].location] = static_cast<int>(i);
}

// The partner count of a location: the taking-part locations its location links reach.
int32_t NetaPartners(NetRun* run, Location* l) {
    int32_t count = 0;
    // Channels between the same two locations share one location link, so three channels to one
    // partner add one here, not three.
    NetEachLink(&l->header, CS_LINK_PARTNER, true, [&](CSLinkNode*, CSTreeNode* other) {
        if (run->TakesPart(reinterpret_cast<Location*>(other))) ++count;
    });
    return count;
}

// AnalyseChl: the links of a sender S of L to the receiver P of M.
void AnalyseChl(NetRun* run, Location* l, NetChannel* s, Location* m, NetChannel* p) {
    // A channel pair within one location makes no link, and both ends must take part. The channel
    // index covers every location, so this is where the others are filtered out.
    if (m == l || !run->TakesPart(m) || !run->TakesPart(l)) return;
    if (CSTraceOn) CSTrace(0, "AnalyseChl:%s/%s\n", m->qmName, s->name);
    int32_t rank = NetaRank(s->data.status);
    CSLinkNode* link = CSLinkFind(&l->header, CS_LINK_PARTNER, &m->header);
    if (!link) {
        if (!CSLinkCreate(&l->header, &m->header, CS_LINK_PARTNER,
                          reinterpret_cast<void*>(static_cast<intptr_t>(rank))))
            run->failure = "CSLinkCreate";
    } else if (rank > NetaLinkRank(link)) {
        NetaSetUser(link, static_cast<uintptr_t>(rank));
    }
    // The channels get their own link beside the location link. The search first avoids a second
    // link for the same pair.
    if (!CSLinkFind(&s->header, CS_LINK_PARTNER, &p->header) &&
        !CSLinkCreate(&s->header, &p->header, CS_LINK_PARTNER, nullptr))
        run->failure = "CSLinkCreate";
}

// The picture of the run: its taking-part locations with their positions as they stand, and
// their location links.
bool NetaBuildPicture(NetRun* run, NetPicture* picture, bool positions) {
    // Maps a position in the run to a node number in the picture, with -1 for a location left out.
    // Taking part yes, no, yes gives 0, -1, 1.
    std::vector<int> node(run->locs.size(), -1);
    int32_t count = 0;
    for (size_t i = 0; i < run->locs.size(); ++i)
        if (run->locs[i].takesPart) node[i] = count++;
    // The links are counted first because their array is allocated once at its full size.
    int32_t links = 0;
    for (NetLoc& loc : run->locs) {
        if (!loc.takesPart) continue;
        NetEachLink(&loc.location->header, CS_LINK_PARTNER, true,
                    [&](CSLinkNode*, CSTreeNode* other) {
                        if (run->TakesPart(reinterpret_cast<Location*>(other))) ++links;
                    });
    }
    picture->nodeCount = count;
    picture->linkCount = links;
    // At least one element is requested, so an empty network still gets a block and a null pointer
    // can only mean failure.
    picture->nodes = static_cast<NetPicNode*>(CSGetMem(sizeof(NetPicNode) * (count ? count : 1)));
    picture->links = static_cast<NetPicLink*>(CSGetMem(sizeof(NetPicLink) * (links ? links : 1)));
    // One of the two allocations may have succeeded; it is released here, so the caller has only
    // the picture record itself left to free.
    if (!picture->nodes || !picture->links) {
        NetPictureFree(picture);
        return false;
    }
    memset(picture->nodes, 0, sizeof(NetPicNode) * (count ? count : 1));
    int32_t at = 0;
    for (size_t i = 0; i < run->locs.size(); ++i) {
        if (node[i] < 0) continue;
        Location* l = run->locs[i].location;
        NetPicNode& n = picture->nodes[node[i]];
        memcpy(n.qmName, l->qmName, LOC_NAME);
        memcpy(n.monitorQueue, l->monitorQueue, LOC_NAME);
        // Without positions, x, y and placed keep the zeros of the memset.
        if (positions) {
            n.x = l->pictureLayout[0];
            n.y = l->pictureLayout[1];
            n.placed = (static_cast<uint32_t>(l->status) & LS_PIC_PLACED) ? 1 : 0;
        }
        n.partners = l->partnerCount;
        n.included = 1;
        // This walk must accept no more links than the counting walk above, or it would write past
        // the end of the array.
        NetEachLink(&l->header, CS_LINK_PARTNER, true, [&](CSLinkNode* link, CSTreeNode* other) {
            auto found = run->index.find(reinterpret_cast<Location*>(other));
            if (found == run->index.end() || node[static_cast<size_t>(found->second)] < 0) return;
            picture->links[at++] = {node[i], node[static_cast<size_t>(found->second)],
                                    NetaLinkRank(link)};
        });
    }
    picture->linkCount = at;
    return true;
}

// The pointers are cleared after freeing, so a second call does nothing. A header handed over to a
// result must be set to null first, or its lines would be freed twice.
void NetaFreeRun(NetRun* run) {
    if (run->t) CSFreeMem(run->t);
    run->t = nullptr;
    if (run->header) CntFreeRecordList(run->header);
    run->header = nullptr;
}

// Hands a block to the window's slot: one the window has not taken yet is freed.
template <typename T, typename F> void NetaPost(T* volatile* slot, T* block, F freeBlock) {
    // The exchange gives the old block to exactly one side: either the window took it earlier and
    // null comes back, or it is ours to free.
    T* old = __atomic_exchange_n(slot, block, __ATOMIC_SEQ_CST);
    if (old) freeBlock(old);
}

void NetaFreeLinks(NetPicture* links) {
    // NetPictureFree releases what the picture holds but not the record, which is a block of its
    // own here and needs the second call.
    NetPictureFree(links);
    CSFreeMem(links);
}

} // namespace

// ---------------------------------------------------------------------------------------------

namespace {
std::string NetaChannelKey(const NetChannel* c) {
    // The length is bounded by the field, so a name that fills it without a terminator is still
    // read correctly.
    return std::string(c->name, strnlen(c->name, NET_CHANNEL_NAME));
}
} // namespace

// The index holds pointers into the channel caches and must be built again once those change.
// Channels that are neither sender nor receiver are left out.
void NetChannelIndex::Build(const std::vector<NetLoc>& locations) {
    receivers.clear();
    senders.clear();
    for (const NetLoc& loc : locations)
        NetEachEntry<NetChannel>(loc.location->channelCache, [&](NetChannel* c) {
            if (NetIsReceiver(c->data.channelType))
                receivers[NetaChannelKey(c)].push_back(c);
            else if (NetIsSender(c->data.channelType))
                senders[NetaChannelKey(c)].push_back(c);
        });
}

// Gives null when no receiver has the sender's name. The list belongs to the index and is valid
// until the next Build.
const std::vector<NetChannel*>* NetChannelIndex::Receivers(const NetChannel* sender) const {
    auto found = receivers.find(NetaChannelKey(sender));
    return found == receivers.end() ? nullptr : &found->second;
}

// Looks among the opposite kind for the same name, and a match in the channel's own location does
// not count. A sender whose one namesake receiver sits beside it therefore has no counterpart.
bool NetChannelIndex::HasCounterpart(const NetChannel* channel) const {
    const auto& other = NetIsSender(channel->data.channelType) ? receivers : senders;
    auto found = other.find(NetaChannelKey(channel));
    if (found == other.end()) return false;
    for (const NetChannel* c : found->second)
        if (c->location != channel->location) return true;
    return false;
}

const NetNamelist* NetFindNamelist(Location* location, CSString name) {
    if (!name) return nullptr;
    char text[NET_NAME + 1];
    // The pooled string is copied by its length into a terminated buffer, and a name longer than
    // NET_NAME is cut.
    snprintf(text, sizeof(text), "%.*s", CSStrLength(name), name);
    return NetNamelistFind(location, text);
}

// Rebuilds the links that start at this location and its channels, and enters the clusters its
// channels name. The index in run->channels must already cover all locations, since a receiver can
// be in any of them.
void AnalyseQMChs(NetRun* run, NetLoc* loc) {
    Location* l = loc->location;
    if (CSTraceOn) CSTrace(0, "AnalyseQMChs:%s\n", l->qmName);
    // The links are made again from what the caches hold now: none survives from a channel
    // that went or changed.
    NetaDropLinks(&l->header, CS_LINK_PARTNER);
    NetEachEntry<NetChannel>(l->channelCache, [&](NetChannel* s) {
        NetaDropLinks(&s->header, CS_LINK_PARTNER);
    });
    NetEachEntry<NetChannel>(l->channelCache, [&](NetChannel* s) {
        int32_t type = s->data.channelType;
        if (NetIsSender(type)) {
            if (const std::vector<NetChannel*>* partners = run->channels.Receivers(s))
                for (NetChannel* p : *partners)
                    AnalyseChl(run, l, s, p->location, p);
        }
        // Type 9 enters the location as cluster sender and type 8 as cluster receiver. The flag
        // tells whether the text is one cluster name or the name of a namelist; a namelist that is
        // not found adds nothing.
        if (s->data.cluster && (type == 9 || type == 8))
            ClusAdd(run, loc, s->data.cluster, (s->flags & NETC_CLUSTER_NAMELIST) != 0,
                    type == 9 ? NCR_SENDER : NCR_RECEIVER);
    });
}

void AnalyseQM(NetRun* run, NetLoc* loc) {
    if (!loc->takesPart) return;
    Location* l = loc->location;
    if (CSTraceOn) CSTrace(0, "AnalyseQM:%s\n", l->qmName);
    run->analysed++;
    // Emptied before the channels are read, because ClusAdd only adds role bits to existing
    // records and roles from the last run would otherwise remain.
    NetFreeClusterTree(&l->clusterTree);
    AnalyseQMChs(run, loc);
    // Counted last, as it reads the links that AnalyseQMChs has just made.
    l->partnerCount = NetaPartners(run, l);
}

// Enters a role for one cluster, or for each name of a namelist, in the location's tree and in the
// network's tree, and links the two through a membership link. Returns 1 when the namelist is not
// found, otherwise 0; running out of storage is reported through run->failure and not by the
// return value.
int ClusAdd(NetRun* run, NetLoc* loc, CSString slot, bool isNamelist, uint32_t role) {
    Location* l = loc->location;
    CSString single[1] = {slot};
    const CSString* names = single;
    int count = slot ? 1 : 0;
    if (isNamelist) {
        const NetNamelist* nl = NetFindNamelist(l, slot);
        if (!nl) return 1;
        names = nl->names;
        // The count is capped so that the loop stays within the names a namelist record can hold.
        count = nl->nameCount < NET_NAMELIST_MAX ? nl->nameCount : NET_NAMELIST_MAX;
    }
    if (CSTraceOn && slot)
        CSTrace(0, "  Qm:%s Cluster%s:%.*s\n", l->qmName, isNamelist ? "list" : "",
                CSStrLength(slot), slot);
    for (int i = 0; i < count; ++i) {
        CSString n = names[i];
        if (CSTraceOn && n) CSTrace(0, "  Name:%.*s\n", CSStrLength(n), n);
        // The key is the pooled string's pointer, not its characters; the lookup relies on equal
        // names sharing one pooled string.
        auto* r = reinterpret_cast<ClusterRecord*>(CSTreeFind(l->clusterTree, &n, sizeof(n)));
        if (!r) {
            ClusterRecord image = {};
            image.name = n ? CSStrIntern(CSStrLength(n), n) : nullptr;
            image.roles = role;
            r = reinterpret_cast<ClusterRecord*>(
                CSTreeInsert(&l->clusterTree, sizeof(CSString), 0, &image, sizeof(image)));
            if (!r) {
                CSStrRelease(image.name);
                run->failure = "CSTreeInsert(cluster)";
                break;
            }
        } else if (role == NCR_REPOSITORY) {
            // A repository role entered twice for the same location and cluster sets the second
            // bit: the first call leaves NCR_REPOSITORY, the next adds NCR_SECOND_REPOSITORY.
            // Other roles are simply merged.
            r->roles |= (r->roles & NCR_REPOSITORY) ? NCR_SECOND_REPOSITORY : NCR_REPOSITORY;
        } else {
            r->roles |= role;
        }
        auto* g = reinterpret_cast<ClusterRecord*>(CSTreeFind(NetClusterTree, &n, sizeof(n)));
        uint32_t before = 0;
        if (!g) {
            ClusterRecord image = *r;
            // The copy still carries the node fields of the location's tree; they are cleared
            // before the record enters another tree.
            image.header = {};
            // The network record takes its own reference to the name, since both trees release
            // theirs separately.
            image.name = n ? CSStrIntern(CSStrLength(n), n) : nullptr;
            g = reinterpret_cast<ClusterRecord*>(
                CSTreeInsert(&NetClusterTree, sizeof(CSString), 0, &image, sizeof(image)));
            if (!g) {
                CSStrRelease(image.name);
                run->failure = "CSTreeInsert(cluster)";
                break;
            }
        } else {
            // Remembers whether the cluster had a repository before this entry, which the merge on
            // the next line would hide.
            before = g->roles & (NCR_REPOSITORY | NCR_SECOND_REPOSITORY);
            g->roles |= r->roles;
        }
        const uint32_t repository = NCR_REPOSITORY | NCR_SECOND_REPOSITORY;
        bool newly;
        CSLinkNode* member = CSLinkFind(&g->header, CS_LINK_CLUSTER, &l->header);
        if (member) {
            auto roles = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(member->user));
            // True when this location becomes a repository of the cluster for the first time, so
            // repeated entries for it are not taken for a further repository.
            newly = !(roles & repository) && (r->roles & repository);
            NetaSetUser(member, roles | r->roles);
        } else {
            newly = (r->roles & repository) != 0;
            if (!CSLinkCreate(&g->header, &l->header, CS_LINK_CLUSTER,
                              reinterpret_cast<void*>(static_cast<uintptr_t>(r->roles))))
                run->failure = "CSLinkCreate";
        }
        // A second location has become a repository. With A and then B, A finds before at 0 and
        // leaves one bit, while B finds it set and both bits go on.
        if (newly && before) g->roles |= repository;
    }
    return 0;
}

void ClusterRoleText(uint32_t roles, char* out, size_t size) {
    // The text starts with a blank, so a size above 1 means that a word is already there and a
    // comma is due. Repository, sender and receiver together give " Repository,Member"; no roles
    // give just the blank.
    std::string text = " ";
    auto word = [&](const char* w) {
        if (text.size() > 1) text += ",";
        text += w;
    };
    if (roles & (NCR_REPOSITORY | NCR_SECOND_REPOSITORY)) word("Repository");
    if ((roles & NCR_SENDER) && (roles & NCR_RECEIVER))
        word("Member");
    else if (roles & NCR_SENDER)
        word("ClusSdr");
    else if (roles & NCR_RECEIVER)
        word("ClusRcvr");
    if (roles & NCR_QUEUE) word("Publish");
    if (roles & NCR_INSTANCE) word("Subscribe");
    snprintf(out, size, "%s", text.c_str());
}

// Copies the settings so that one run works with the same values throughout. The exception is
// abandon, which points at the window's live closing flag so that a run can notice the window
// going away.
NetAnalysisSettings NetCurrentSettings() {
    NetAnalysisSettings s = {};
    s.settings = AppOptions.settings;
    s.po2 = AppOptions.po2;
    s.search = ActiveSearch;
    s.matcher = SearchMatcher;
    VerifyRecord* w = VerifyCurrent();
    s.layout = w ? w->layout : NET_LAYOUT_CIRCLE;
    s.generation = w ? w->pic.generation : 0;
    s.abandon = w ? &w->closing : nullptr;
    return s;
}

// Returns a result that the caller frees with NetResultFree, or null. On null, an empty failure
// text means the run was abandoned, and any other text names the step that failed.
NetResult* NetRunAnalysis(const NetAnalysisSettings& settings, const char** failure) {
    if (failure) *failure = "";
    NetRun run;
    run.s = settings;
    NetaSnapshot(&run);
    NetFreeClusterTree(&NetClusterTree);
    // Must come before the first AnalyseQM, which looks up receivers in locations that the loop
    // has not reached yet.
    run.channels.Build(run.locs);
    // The resolution links are made again by this analysis's resolutions.
    for (NetLoc& loc : run.locs)
        NetEachEntry<NetQueue>(loc.location->queueCache,
                               [](NetQueue* q) { NetaDropLinks(&q->header, CS_LINK_RESOLUTION); });
    // Links and clusters are finished for all locations before the first result line, so a line
    // for the first location can draw on the last one.
    for (NetLoc& loc : run.locs)
        AnalyseQM(&run, &loc);
    run.header = static_cast<CntHeader*>(NetResultAllocate(sizeof(CntHeader)));
    if (!run.header) {
        if (failure) *failure = "CSGetMem(cntHEADER)";
        return nullptr;
    }
    memset(run.header, 0, sizeof(CntHeader));
    run.t = static_cast<CntLine*>(NetResultAllocate(CNT_TEMPLATE_SIZE));
    if (!run.t) {
        NetaFreeRun(&run);
        if (failure) *failure = "CSGetMem(cntLINE)";
        return nullptr;
    }
    NetLineStart(&run, NL_NET_CLUSTERS, NET_LINE_HEADING);
    NetLineExpand(&run);
    NetLineText(&run, " Clusters");
    run.topClusters = NetLineAdd(&run, nullptr, nullptr);
    NetLineStart(&run, NL_PROBLEMS, NET_LINE_HEADING);
    NetLineExpand(&run);
    NetLineText(&run, " Problems");
    run.topProblems = NetLineAdd(&run, nullptr, run.topClusters);
    run.lastTop = run.topProblems;
    for (NetLoc& loc : run.locs) {
        // The closing flag is tested between locations, so the one being shown is completed before
        // the run stops.
        if (settings.abandon && *settings.abandon) break;
        if (loc.takesPart) ShowQMNetwork(&run, &loc);
        if (run.Failed()) break;
    }
    // Every resolution ran: the queues show where they are resolved from.
    for (auto& q : run.queueLines) {
        if (run.Failed() || (settings.abandon && *settings.abandon)) break;
        ShowResolvedFrom(&run, q.first, q.second);
    }
    if (!run.Failed()) AddNetworkClusters(&run);
    // Read once, so that the decision to drop the result and the failure text below agree even if
    // the window starts closing in between.
    bool abandoned = settings.abandon && *settings.abandon;
    auto* result = static_cast<NetResult*>(CSGetMem(sizeof(NetResult)));
    if (result) memset(result, 0, sizeof(NetResult));
    // The order matters: the picture is built last, so when any condition fails there are no
    // picture arrays left to free below.
    if (!run.Failed() && !abandoned && result && NetaBuildPicture(&run, &result->picture, true)) {
        result->layout = settings.layout;
        result->layoutGeneration = settings.generation;
        result->analysed = run.analysed;
        NetLayoutPicture(&result->picture, settings.layout, settings.layout != NET_LAYOUT_USER,
                         NET_NODE_RADIUS, &result->bounds);
        CSFreeMem(run.t);
        run.t = nullptr;
        // The lines now belong to the result, and the run's pointer is cleared so that they have
        // one owner.
        result->tree = run.header;
        run.header = nullptr;
        return result;
    }
    // Abandoning takes precedence over a storage failure. The last text covers both the result
    // block and the picture arrays.
    if (failure) *failure = abandoned ? "" : run.failure ? run.failure : "CSGetMem(result)";
    if (result) CSFreeMem(result);
    NetaFreeRun(&run);
    return nullptr;
}

void DoAnalyseNetwork() {
    VerifyRecord* w = VerifyCurrent();
    if (!w) return;
    if (CSTraceOn) CSTraceEntry("DoAnalyseNetwork");
    PostMessageA(w->mainWindow, UM_NETWORK_ANALYSING, 1, 0);
    // The state bits are changed with interlocked operations, so a change to another bit from
    // another thread is not lost.
    if (ActiveSearch)
        InterlockedOr(&w->state, VS_SEARCH_ON);
    else
        InterlockedAnd(&w->state, ~static_cast<LONG>(VS_SEARCH_ON));
    const char* failure = "";
    NetAnalysisSettings settings = NetCurrentSettings();
    NetResult* result = NetRunAnalysis(settings, &failure);
    if (result) {
        // Posted to the slot before the message goes out, so the window finds the block when it
        // reacts. The message's pointer carries no ownership: a later run may replace and free the
        // block first, so it has to be taken with NetTakePostedResult.
        NetaPost(&NetaPostedResult, result, NetResultFree);
        PostMessageA(w->mainWindow, UM_NETWORK_RESULTS, 0, reinterpret_cast<LPARAM>(result));
    } else if (failure && *failure) {
        char text[200];
        snprintf(text, sizeof(text),
                 "The network analysis ran out of storage (%s); the network window keeps its "
                 "last results.",
                 failure);
        AccessShell.operationalError(text, nullptr, OPERR_BOX);
    }
    // Matches the message with 1 at the start and is sent on success, failure and abandonment
    // alike.
    PostMessageA(w->mainWindow, UM_NETWORK_ANALYSING, 0, 0);
    PostMessageA(w->mainWindow, UM_REPAINT, 0, 0);
    if (CSTraceOn) CSTraceExit("DoAnalyseNetwork", result ? 0 : 1);
}

void NetRelinkLocation(const char* qmName, const char* monitorQueue) {
    // The locations guard is taken before the network lock and released after it; code needing
    // both must keep this order to avoid a deadlock.
    EnterCriticalSection(NetaLocationsGuard());
    CSLock(CS_LOCK_NETWORK);
    VerifyRecord* w = VerifyCurrent();
    if (w) {
        NetRun run;
        run.s = NetCurrentSettings();
        // The whole network is read even though one location is linked again, because its partners
        // and the picture can involve any of the others.
        NetaSnapshot(&run);
        run.channels.Build(run.locs);
        for (NetLoc& loc : run.locs) {
            // Both the name and the monitor queue must match, since locations may share one of
            // them.
            if (strncmp(loc.location->qmName, qmName, LOC_NAME - 1) != 0 ||
                strncmp(loc.location->monitorQueue, monitorQueue, LOC_NAME - 1) != 0)
                continue;
            AnalyseQMChs(&run, &loc);
            loc.location->partnerCount = NetaPartners(&run, loc.location);
        }
        auto* links = static_cast<NetPicture*>(CSGetMem(sizeof(NetPicture)));
        if (links) {
            memset(links, 0, sizeof(*links));
            if (NetaBuildPicture(&run, links, false)) {
                NetaPost(&NetaPostedLinks, links, NetaFreeLinks);
            } else {
                // A failed build has already released its arrays, so just the record remains.
                CSFreeMem(links);
            }
        }
        PostMessageA(w->mainWindow, UM_REPAINT, 0, 0);
    }
    CSUnlock(CS_LOCK_NETWORK);
    LeaveCriticalSection(NetaLocationsGuard());
}

void NetHoldLocations() {
    // The critical section may be entered again by the thread that owns it, and every hold needs
    // its own NetReleaseLocations on that same thread.
    EnterCriticalSection(NetaLocationsGuard());
}

bool NetTryHoldLocations() {
    // Returns at once; after false nothing is held and NetReleaseLocations must not be called.
    return TryEnterCriticalSection(NetaLocationsGuard()) != 0;
}

void NetReleaseLocations() {
    LeaveCriticalSection(NetaLocationsGuard());
}

NetResult* NetTakePostedResult() {
    // Empties the slot and makes the caller the owner, or gives null when nothing is waiting.
    return __atomic_exchange_n(&NetaPostedResult, nullptr, __ATOMIC_SEQ_CST);
}

NetPicture* NetTakePostedLinks() {
    // The caller must free both the picture's contents and its block, as NetaFreeLinks does.
    return __atomic_exchange_n(&NetaPostedLinks, nullptr, __ATOMIC_SEQ_CST);
}

void NetFreeAnalysisState() {
    NetFreeClusterTree(&NetClusterTree);
    LocationTreeLock();
    // Each location's cluster tree is freed but the location stays in place, so the walk can go on
    // through n->next.
    for (CSTreeNode* n = CSTreeFirst(LocationTree); n; n = n->next)
        NetFreeClusterTree(&reinterpret_cast<Location*>(n)->clusterTree);
    LocationTreeUnlock();
}

void NetDropPosted() {
    // Taking the blocks through the same exchange as the window means that neither can be freed
    // twice.
    if (NetResult* r = NetTakePostedResult()) NetResultFree(r);
    if (NetPicture* p = NetTakePostedLinks()) NetaFreeLinks(p);
}

void NetFreeClusterTree(CSTreeNode** tree) {
    // The callback gives back each record's name reference; freeing the nodes alone would leave
    // the pooled names counted as in use.
    CSTreeFree(tree, NetaReleaseCluster, nullptr);
}

void NetResultFree(NetResult* result) {
    if (!result) return;
    if (result->tree) CntFreeRecordList(result->tree);
    // The picture is embedded in the result, so its contents go first and the record goes with the
    // result's own block.
    NetPictureFree(&result->picture);
    CSFreeMem(result);
}
