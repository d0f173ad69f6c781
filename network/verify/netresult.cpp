// The result tree's lines of one location: its line and eight headings, then its queues,
// topics, channels, client channels, namelists, processes and clusters in key order, each
// object line with its icon and its key (queue manager name, '/', name); the queues a search
// does not select are left out. Then the network's clusters with their members.
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "csprofile.h"
#include "cstrace.h"
#include "nethooks.h"
#include "netrun.h"

namespace {

// The location line's heading lines, in the order they are listed.
struct NetrHeading {
    const char* text;
    uint32_t level;
};
// These values index NetrHeadings and the headings array of ShowQMNetwork, so a new heading needs
// its entry at the same position in both the enum and the table.
enum NetrHeadingIndex { NRH_QUEUES, NRH_TOPICS, NRH_CHANNELS, NRH_CLIENTS, NRH_NAMELISTS,
                        NRH_PROCESSES, NRH_CLUSTERS, NRH_PROBLEMS, NRH_COUNT };
constexpr NetrHeading NetrHeadings[] = {
    {" Queues", NL_TYPES},     {" Topics", NL_TYPES},        {" Channels", NL_TYPES},
    {" Client Channels", NL_TYPES}, {" Namelists", NL_TYPES}, {" Processes", NL_TYPES},
    {" Clusters", NL_QM_CLUSTERS}, {" Problems", NL_PROBLEMS},
};
// Checks the number of rows only; two rows in the wrong order would still compile and put objects
// under the wrong heading.
static_assert(sizeof(NetrHeadings) / sizeof(NetrHeadings[0]) == NRH_COUNT,
              "one row per heading of a location");

// Reads at most room characters, so a field that is full and has no terminating null is measured
// correctly.
int NetrLength(const char* text, int room) {
    return static_cast<int>(strnlen(text, static_cast<size_t>(room)));
}

// A description after two blanks, when "Descriptions" is on and there is one.
void NetrDescription(NetRun* run, const char* desc, int room) {
    // Trailing blanks are padding: "Orders  " counts as 6 characters, and a description of blanks
    // only counts as none.
    int n = NetrLength(desc, room);
    while (n > 0 && desc[n - 1] == ' ')
        --n;
    if (!run->Option(SET_DESCRIPTIONS) || n == 0) return;
    NetLineText(run, "  ", 2);
    NetLineText(run, desc, n);
}

// The names a search selects an object by.
bool NetrSelects(NetRun* run, int category, std::initializer_list<NetSearchName> names) {
    return VerifySearchSelects(run->s.search, run->s.matcher, category, names.begin(),
                               static_cast<int>(names.size()));
}

// One object line: the icon (drawn by the routine from the image kept with it), the key and
// the description; added as the heading's last line.
CntLine* NetrObjectLine(NetRun* run, uint32_t level, bool expand, CntCellCallback proc,
                        int32_t image, uint32_t info, const Location* l, const char* name,
                        const char* desc, int descRoom, CntLine** last) {
    // A line is built up in the run between NetLineStart and NetLineAdd, so the calls must stay in
    // this order and no other line may be started in between.
    NetLineStart(run, level);
    if (expand) NetLineExpand(run);
    NetLineIcon(run, proc, image, info);
    NetLineKey(run, l->qmName, name);
    if (desc) NetrDescription(run, desc, descRoom);
    // The parent comes from run->ctx.heading, which the calling list function must have set first.
    CntLine* line = NetLineAdd(run, run->ctx.heading, *last);
    // Moves on only when the line was added, so the next object still follows a line that exists.
    if (line) *last = line;
    return line;
}

// Packs the kind and flags of an object with the length of its queue manager's name, measured
// within the field's room, for the icon routines.
uint32_t NetrInfo(NetObjectKind kind, const Location* l, uint32_t flags = 0) {
    return NetIconInfo(kind, flags, strnlen(l->qmName, LOC_NAME - 1));
}

// Does all the work on a location's queues in one pass: the line, the cluster it belongs to, its
// resolution and its checks. A queue the search leaves out gets none of these.
void ListQueues(NetRun* run, NetLoc* loc, CntLine* heading) {
    Location* l = loc->location;
    run->ctx.heading = heading;
    CntLine* last = nullptr;
    NetEachEntry<NetQueue>(l->queueCache, [&](NetQueue* q) {
        if (run->Failed()) return;
        // Comes before the selection, so the entry is dropped for queues that are not listed too,
        // and before ResolveQueue, which may store problems in this queue anew.
        run->stored.erase(q);
        if (!NetSelectsQueue(run, q)) return;
        NetLineStart(run, NL_QUEUES);
        NetLineExpand(run);
        NetLineQueueIcon(run, q);
        NetLineKey(run, l->qmName, q->name);
        NetrDescription(run, q->desc, NET_DESC);
        CntLine* line = NetLineAdd(run, heading, last);
        if (!line) return;
        last = line;
        // Keeps the queue together with its line, the pair ShowResolvedFrom needs. That function
        // depends on links which the resolution of other queues creates, so it cannot be called
        // from within this pass.
        run->queueLines.push_back({q, line});
        if (q->cluster) {
            bool namelist = (q->flags & NETQ_CLUSTER_NAMELIST) != 0;
            uint32_t role = (q->flags & NETQ_CLUSTER_QUEUE) ? NCR_INSTANCE : NCR_QUEUE;
            // ClusAdd must stay the first operand: it has to run for a plain cluster name as well,
            // while the problem is raised only for a namelist.
            if (ClusAdd(run, loc, q->cluster, namelist, role) && namelist) {
                // The CSString is copied by its own length and cut at NET_NAME characters. The
                // buffer ends with this block, as does the pointer handed to AddProblem.
                char name[NET_NAME + 1];
                snprintf(name, sizeof(name), "%.*s", CSStrLength(q->cluster), q->cluster);
                AddProblem(run, 1025, {loc, q, nullptr, nullptr, nullptr, name});
            }
        }
        if (run->Option(SET_RESOLVE_PATHS)) ResolveQueue(run, loc, q, line);
        if (loc->checks) CheckQueue(run, loc, q);
    });
}

void ListTopics(NetRun* run, NetLoc* loc, CntLine* heading) {
    Location* l = loc->location;
    run->ctx.heading = heading;
    CntLine* last = nullptr;
    NetEachEntry<NetTopic>(l->topicCache, [&](NetTopic* t) {
        if (run->Failed()) return;
        // A topic without a topic string is searched with an empty text of length 0, so no null
        // pointer reaches the search.
        const char* ts = t->topicString ? t->topicString : "";
        int tsLength = t->topicString ? CSStrLength(t->topicString) : 0;
        if (!NetrSelects(run, NSC_TOPIC,
                         {{NSK_NAME, t->name, -1}, {NSK_DESCRIPTION, t->desc, -1},
                          {NSK_TOPICSTR, ts, tsLength}}))
            return;
        NetrObjectLine(run, NL_TOPICS, true, VerifyFixedIconProc, NET_TOPIC_IMAGE,
                       NetrInfo(NOK_TOPIC, l), l, t->name, t->desc, NET_DESC, &last);
    });
}

// The partners of a channel: every channel it is linked to, either way, on a taking-part
// location.
void ListPartners(NetRun* run, NetChannel* s, CntLine* line) {
    // Stays null until the first partner is found, so a channel without partners gets no heading.
    CntLine* partners = nullptr;
    CntLine* last = nullptr;
    NetEachLink(&s->header, CS_LINK_PARTNER, false, [&](CSLinkNode*, CSTreeNode* other) {
        auto* p = reinterpret_cast<NetChannel*>(other);
        if (run->Failed() || !run->TakesPart(p->location)) return;
        if (!partners) {
            NetLineStart(run, NL_PARTNERS);
            NetLineExpand(run);
            // The heading carries the icon and key of the channel itself; the lines below it carry
            // those of the partners.
            NetLineChannelIcon(run, s);
            NetLineKey(run, s->location->qmName, s->name);
            NetLineText(run, " Partners");
            partners = NetLineAdd(run, line, nullptr);
            if (!partners) return;
        }
        NetLineStart(run, NL_PARTNERS);
        NetLineChannelIcon(run, p);
        NetLineKey(run, p->location->qmName, p->name);
        CntLine* added = NetLineAdd(run, partners, last);
        if (added) last = added;
    });
}

// Lists each selected channel with its partners, enters channels of types 8 and 9 into their
// cluster and runs the checks if the location has them on.
void ListChannels(NetRun* run, NetLoc* loc, CntLine* heading) {
    Location* l = loc->location;
    run->ctx.heading = heading;
    CntLine* last = nullptr;
    NetEachEntry<NetChannel>(l->channelCache, [&](NetChannel* s) {
        if (run->Failed() || !NetSelectsChannel(run, s)) return;
        NetLineStart(run, NL_CHANNELS);
        NetLineExpand(run);
        NetLineChannelIcon(run, s);
        NetLineKey(run, l->qmName, s->name);
        NetrDescription(run, s->data.desc, NET_DESC);
        CntLine* line = NetLineAdd(run, heading, last);
        // Without a line there is nothing to hang the partners on, so the cluster entry and the
        // checks are skipped as well.
        if (!line) return;
        last = line;
        ListPartners(run, s, line);
        int32_t type = s->data.channelType;
        if (s->data.cluster && (type == 8 || type == 9)) {
            bool namelist = (s->flags & NETC_CLUSTER_NAMELIST) != 0;
            // Type 9 enters the location as the cluster's sender and type 8 as its receiver.
            // AddClusters compares these two roles later. As with queues, the call must come
            // before the namelist test.
            if (ClusAdd(run, loc, s->data.cluster, namelist, type == 9 ? NCR_SENDER : NCR_RECEIVER) &&
                namelist) {
                char name[NET_NAME + 1];
                snprintf(name, sizeof(name), "%.*s", CSStrLength(s->data.cluster), s->data.cluster);
                AddProblem(run, 1027, {loc, nullptr, nullptr, s, nullptr, name});
            }
        }
        if (loc->checks) CheckChannel(run, loc, s);
    });
}

// Client channels get a plain line without description, partners or cluster entry, though the
// search still looks at their description.
void ListClientChannels(NetRun* run, NetLoc* loc, CntLine* heading) {
    Location* l = loc->location;
    run->ctx.heading = heading;
    CntLine* last = nullptr;
    NetEachEntry<NetChannel>(l->clientChannelCache, [&](NetChannel* c) {
        if (run->Failed() || !NetSelectsChannel(run, c)) return;
        NetLineStart(run, NL_CLIENT_CHANNELS);
        NetLineExpand(run);
        NetLineChannelIcon(run, c);
        NetLineKey(run, l->qmName, c->name);
        CntLine* line = NetLineAdd(run, heading, last);
        if (line) last = line;
        // Runs even when the line could not be added, unlike in ListChannels.
        if (loc->checks) CheckChannel(run, loc, c);
    });
}

// A namelist is selected by its own name or description or by one of the names it holds; once
// selected, its names are all listed below it, not just the matching one.
void ListNamelists(NetRun* run, NetLoc* loc, CntLine* heading) {
    Location* l = loc->location;
    run->ctx.heading = heading;
    CntLine* last = nullptr;
    NetEachEntry<NetNamelist>(l->namelistCache, [&](NetNamelist* nl) {
        if (run->Failed()) return;
        // Capped at the size of the names array, because both loops below index it with this
        // count.
        int count = nl->nameCount < NET_NAMELIST_MAX ? nl->nameCount : NET_NAMELIST_MAX;
        bool selected = NetrSelects(run, NSC_NAMELIST,
                                    {{NSK_NAME, nl->name, -1}, {NSK_DESCRIPTION, nl->desc, -1}});
        // Stops at the first name that matches and does not run at all when the namelist itself
        // already matched.
        for (int i = 0; !selected && i < count; ++i)
            selected = nl->names[i] && NetrSelects(run, NSC_NAMELIST,
                                                   {{NSK_REFERENCE, nl->names[i],
                                                     CSStrLength(nl->names[i])}});
        if (!selected) return; // the next namelist is listed all the same
        CntLine* line = NetrObjectLine(run, NL_NAMELISTS, true, VerifyStateIconProc,
                                       NetNamelistImage(nl), NetrInfo(NOK_NAMELIST, l), l,
                                       nl->name, nl->desc, NET_DESC, &last);
        CntLine* lastName = nullptr;
        // The test of line ends the loop at once when the namelist's own line could not be added.
        for (int i = 0; line && i < count; ++i) {
            // An empty slot is passed over without ending the list, as later slots may be filled.
            if (!nl->names[i]) continue;
            NetLineStart(run, NL_NAMELISTS);
            NetLineKeyText(run, nl->names[i], CSStrLength(nl->names[i]));
            CntLine* added = NetLineAdd(run, line, lastName);
            if (added) lastName = added;
        }
    });
}

// Processes have no lines below them, so theirs is made without an expand box. The search also
// looks at the application id.
void ListProcesses(NetRun* run, NetLoc* loc, CntLine* heading) {
    Location* l = loc->location;
    run->ctx.heading = heading;
    CntLine* last = nullptr;
    NetEachEntry<NetProcess>(l->processCache, [&](NetProcess* p) {
        if (run->Failed()) return;
        if (!NetrSelects(run, NSC_PROCESS,
                         {{NSK_NAME, p->name, -1}, {NSK_DESCRIPTION, p->desc, -1},
                          {NSK_APPLICATION, p->applId, -1}}))
            return;
        NetrObjectLine(run, NL_PROCESSES, false, VerifyAltIconProc, NET_PROCESS_IMAGE,
                       NetrInfo(NOK_PROCESS, l), l, p->name, p->desc, NET_DESC, &last);
    });
}

// A record without a name is shown as "UNKNOWN". With a search active it is not shown at all,
// since NetSelectsCluster refuses a null name.
std::string NetrClusterName(CSString name) {
    return name ? std::string(name, static_cast<size_t>(CSStrLength(name))) : "UNKNOWN";
}

// Lists the location's clusters with their roles and judges the roles together. ShowQMNetwork
// calls it after the repository, queues and channels have passed through ClusAdd; any earlier, a
// role still to come would be taken for a missing one.
void AddClusters(NetRun* run, NetLoc* loc, CntLine* heading) {
    Location* l = loc->location;
    if (CSTraceOn) CSTrace(0, "AddClusters:%s\n", l->qmName);
    CntLine* last = nullptr;
    NetEachEntry<ClusterRecord>(l->clusterTree, [&](ClusterRecord* r) {
        if (run->Failed() || !NetSelectsCluster(run, r->name)) return;
        std::string name = NetrClusterName(r->name);
        if (CSTraceOn) CSTrace(0, "  Cluster:%s\n", name.c_str());
        char roles[80];
        ClusterRoleText(r->roles, roles, sizeof(roles));
        NetLineStart(run, NL_QM_CLUSTERS);
        NetLineKeyText(run, name.c_str(), static_cast<int>(name.size()));
        NetLineText(run, roles);
        CntLine* line = NetLineAdd(run, heading, last);
        if (line) last = line;
        bool sender = (r->roles & NCR_SENDER) != 0, receiver = (r->roles & NCR_RECEIVER) != 0;
        bool repository = (r->roles & (NCR_REPOSITORY | NCR_SECOND_REPOSITORY)) != 0;
        // A sender without a receiver is a problem even on a repository: the sender and repository
        // roles together still give 1024.
        if (sender && !receiver) AddProblem(run, 1024, {loc, nullptr, nullptr, nullptr, nullptr, name.c_str()});
        // A receiver without a sender is a problem only on a location that is not a repository:
        // receiver alone gives 1023, receiver and repository together give none.
        if (receiver && !sender && !repository)
            AddProblem(run, 1023, {loc, nullptr, nullptr, nullptr, nullptr, name.c_str()});
    });
}

} // namespace

// Decides by the queue's name, its description and the other objects its type refers to, so a
// search for a transmission queue also finds the remote queues that name it. Without a search
// every queue is selected.
bool NetSelectsQueue(NetRun* run, const NetQueue* q) {
    if (!run->s.search) return true;
    // Room for name and description plus at most three references, which a remote queue uses up
    // fully (2 + 3 = 5). A further reference needs a larger array.
    NetSearchName names[5] = {{NSK_NAME, q->name, -1}, {NSK_DESCRIPTION, q->desc, -1}};
    int n = 2;
    switch (q->queueType) {
    case NETQT_LOCAL:
    case NETQT_MODEL:
        names[n++] = {NSK_REFERENCE, q->part.local.initQ, -1};
        names[n++] = {NSK_REFERENCE, q->part.local.process, -1};
        break;
    case NETQT_ALIAS:
        names[n++] = {NSK_REFERENCE, q->part.alias.baseQ, -1};
        break;
    case NETQT_REMOTE:
        names[n++] = {NSK_REFERENCE, q->part.remote.remoteQ, -1};
        names[n++] = {NSK_REFERENCE, q->part.remote.remoteQm, -1};
        names[n++] = {NSK_REFERENCE, q->part.remote.xmitQ, -1};
        break;
    // Other types are searched by name and description only.
    default:
        break;
    }
    return VerifySearchSelects(run->s.search, run->s.matcher, NSC_QUEUE, names, n);
}

bool NetSelectsChannel(NetRun* run, const NetChannel* c) {
    return NetrSelects(run, NSC_CHANNEL,
                       {{NSK_NAME, c->name, -1}, {NSK_DESCRIPTION, c->data.desc, -1}});
}

// A location has no description of its own here, so its locationName is searched in that place.
bool NetSelectsLocation(NetRun* run, const Location* l) {
    return NetrSelects(run, NSC_QMGR,
                       {{NSK_NAME, l->qmName, -1}, {NSK_DESCRIPTION, l->locationName, -1}});
}

// The test for no search comes first, so a cluster without a name is selected then and refused
// otherwise.
bool NetSelectsCluster(NetRun* run, CSString name) {
    if (!run->s.search) return true;
    return name && NetrSelects(run, NSC_CLUSTER, {{NSK_NAME, name, CSStrLength(name)}});
}

// Builds the whole part of the tree that belongs to one location. The headings come first, because
// problems may be reported while any of the lists is being filled; the clusters come after the
// lists that supply their roles. If the location line or a heading cannot be added, the location
// ends there.
void ShowQMNetwork(NetRun* run, NetLoc* loc) {
    Location* l = loc->location;
    // Clears the lines kept from the previous location, so nothing of this one can be added under
    // them.
    run->ctx = {};
    run->ctx.loc = loc;
    // The location line: sorted by queue manager name among the locations.
    NetLineStart(run, NL_QMGR);
    NetLineExpand(run);
    NetLineIcon(run, QMStatusIconProc, 0, NetrInfo(NOK_STATUS, l));
    NetLineLocationIcon(run, l);
    NetLineKeyText(run, (std::string(" ") + l->qmName).c_str());
    if (run->Option(SET_NET_JX_VERSION)) {
        char level[40];
        NetShell.formatCmdLevel(l, level, sizeof(level), 1);
        NetLineText(run, level);
    }
    // Added at the top level behind the last location's line, which lastTop carries from one call
    // to the next.
    CntLine* line = NetLineAdd(run, nullptr, run->lastTop);
    if (!line) return;
    run->lastTop = line;
    run->ctx.locationLine = line;
    CntLine* headings[NRH_COUNT] = {};
    CntLine* last = nullptr;
    std::string qm = std::string(" ") + l->qmName;
    for (int i = 0; i < NRH_COUNT; ++i) {
        // Shown whether or not anything is listed under them.
        NetLineStart(run, NetrHeadings[i].level);
        NetLineExpand(run);
        NetLineText(run, qm.c_str(), -1, NetrInfo(NOK_LOCATION, l), NetObjectIconProc);
        NetLineText(run, NetrHeadings[i].text);
        headings[i] = NetLineAdd(run, line, last);
        if (!headings[i]) return;
        last = headings[i];
    }
    // Must be set before the first AddProblem call, which can come from the repository just below.
    run->ctx.problems = headings[NRH_PROBLEMS];
    if (l->repository) {
        bool namelist = (static_cast<uint32_t>(l->status) & LS_REPOS_NAMELIST) != 0;
        // The repository role is entered before the queues and channels, so it is there when
        // AddClusters looks for it.
        if (ClusAdd(run, loc, l->repository, namelist, NCR_REPOSITORY) && namelist) {
            char name[NET_NAME + 1];
            snprintf(name, sizeof(name), "%.*s", CSStrLength(l->repository), l->repository);
            AddProblem(run, 1028, {loc, nullptr, nullptr, nullptr, nullptr, name});
        }
    }
    if (loc->checks) CheckQmgrQueues(run, loc);
    ListQueues(run, loc, headings[NRH_QUEUES]);
    ListTopics(run, loc, headings[NRH_TOPICS]);
    ListChannels(run, loc, headings[NRH_CHANNELS]);
    ListClientChannels(run, loc, headings[NRH_CLIENTS]);
    ListNamelists(run, loc, headings[NRH_NAMELISTS]);
    ListProcesses(run, loc, headings[NRH_PROCESSES]);
    // A location without a cluster tree keeps its empty clusters heading.
    if (l->clusterTree) AddClusters(run, loc, headings[NRH_CLUSTERS]);
    CheckDefaultXmitLoop(run, loc);
}

// Lists the queues whose resolution ends at q, the reverse of what ResolveQueue shows. It reads
// the links NetrLink made, so the list is complete only once the queues of the locations taking
// part have been resolved.
void ShowResolvedFrom(NetRun* run, NetQueue* q, CntLine* line) {
    CntLine* from = nullptr;
    CntLine* last = nullptr;
    for (CSLinkNode* n = q->header.links; n && !run->Failed(); n = n->next) {
        // Side 1 means q is the link's second end, the target. Links on which q is itself the
        // start are passed over.
        if (n->kind != CS_LINK_RESOLUTION || n->side != 1) continue;
        auto* start = reinterpret_cast<NetQueue*>(n->first);
        if (!run->TakesPart(start->location)) continue;
        // The heading is made at the first queue found, so a queue nothing resolves to gets none.
        if (!from) {
            NetLineStart(run, NL_RESOLVED_FROM);
            NetLineExpand(run);
            NetLineQueueIcon(run, q);
            NetLineKey(run, q->location->qmName, q->name);
            NetLineText(run, " resolved from");
            from = NetLineAdd(run, line, nullptr);
            if (!from) return;
        }
        NetLineStart(run, NL_RESOLVED_FROM);
        NetLineQueueIcon(run, start);
        NetLineKey(run, start->location->qmName, start->name);
        CntLine* added = NetLineAdd(run, from, last);
        if (added) last = added;
    }
}

// Lists the clusters of the whole network under run->topClusters, each with its members and their
// roles. Unlike AddClusters, it judges the repositories over all members together.
void AddNetworkClusters(NetRun* run) {
    CntLine* last = nullptr;
    NetEachEntry<ClusterRecord>(NetClusterTree, [&](ClusterRecord* g) {
        if (run->Failed() || !NetSelectsCluster(run, g->name)) return;
        std::string name = NetrClusterName(g->name);
        // Leaves just the two repository bits: none set gives problem 1022, one of the two gives
        // 1021, and both give no problem.
        uint32_t repository = g->roles & (NCR_REPOSITORY | NCR_SECOND_REPOSITORY);
        // No location or object is given, as the problem belongs to the cluster as a whole. The
        // name pointer is valid only as long as the local string.
        NetProblemObjects objects = {nullptr, nullptr, nullptr, nullptr, nullptr, name.c_str()};
        if (!repository)
            AddProblem(run, 1022, objects);
        else if (repository != (NCR_REPOSITORY | NCR_SECOND_REPOSITORY))
            AddProblem(run, 1021, objects);
        NetLineStart(run, NL_NET_CLUSTERS);
        NetLineExpand(run);
        NetLineKeyText(run, name.c_str(), static_cast<int>(name.size()));
        CntLine* line = NetLineAdd(run, run->topClusters, last);
        if (!line) return;
        last = line;
        CntLine* lastMember = nullptr;
        NetEachLink(&g->header, CS_LINK_CLUSTER, true, [&](CSLinkNode* link, CSTreeNode* other) {
            auto* m = reinterpret_cast<Location*>(other);
            char roles[80];
            // The link's user field holds the member's role bits as a number and not an address,
            // so it is converted back and must not be dereferenced.
            ClusterRoleText(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(link->user)), roles,
                            sizeof(roles));
            NetLineStart(run, NL_NET_CLUSTERS);
            NetLineLocationIcon(run, m);
            NetLineKeyText(run, (std::string(" ") + m->qmName).c_str());
            NetLineText(run, roles);
            CntLine* added = NetLineAdd(run, line, lastMember);
            if (added) lastMember = added;
        });
    });
}
