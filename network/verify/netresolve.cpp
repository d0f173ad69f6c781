// The resolution of a queue: an alias to its base queue, a remote queue through its queue
// manager alias or transmission queue and the channels that serve it to the partner queue
// manager and on, a cluster queue instance to the queues of the cluster's other members; each
// step a result line under the queue, each failure an error line and a problem stored in the
// queue it concerns. A queue met again on the way, or a path deeper than 64 steps, ends as a
// circular definition.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "csprofile.h"
#include "netrun.h"

namespace {

// Resolve compares the depth with "greater than": the first queue runs at 0, a step at depth 64 is
// still taken and one at 65 is reported as circular.
constexpr int32_t NETR_MAX_DEPTH = 64;

// One entry per running Resolve call, kept on that call's stack and linked to the caller's entry,
// so the chain is valid only while those calls are active.
struct ResolveFrame {
    ResolveFrame* previous;
    const NetQueue* queue;
};

// State of one branch of the resolution. Wherever the path forks or moves on to another queue, a
// copy is passed down, so a branch can change its parent line, targets and flags without
// disturbing its siblings. The frames pointer is copied too, so the check for circles still sees
// the whole way back to the start.
struct ResolveContext {
    NetQueue* start;      // where the problems of the resolution go
    ResolveFrame* frames; // the queues on the way
    int32_t depth;
    CntLine* parent;
    bool firstLine;
    bool channelFound;
    bool partnerFound;
    Location* partner;
    // True until the partner's own line and its channels heading exist; later channels to the same
    // partner only add a line under that heading.
    bool firstForPartner;
    CntLine* channelsLine; // the partner's " Channels" line
    NetQueue* queue;       // to resolve, or null: the target queue on the queue manager reached
    std::string targetQ, targetQm, xmitQ;
    bool defaultXmitq;
};

// Reads a fixed-size field that may fill its room without a terminating null, and drops the blank
// padding: "QM1   " gives "QM1", and a blank field gives an empty string, which the callers take
// as "not given".
std::string NetrName(const char* name, size_t room = NET_NAME) {
    std::string s(name, strnlen(name, room));
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// An empty name counts as not found without a lookup, so callers need only one null test for both
// cases.
NetQueue* NetrFind(Location* l, const std::string& name) {
    return name.empty() ? nullptr : NetQueueFind(l, name.c_str());
}

// A line of the resolution under the context's parent; returns it.
CntLine* NetrAdd(NetRun* run, ResolveContext* ctx) {
    return NetLineAdd(run, ctx->parent, nullptr);
}

// The line "key L/name + text" of a failed step.
void NetrError(NetRun* run, ResolveContext* ctx, Location* l, const std::string& name,
               const char* text, const NetQueue* icon = nullptr) {
    NetLineStart(run, NL_RESOLVES);
    if (icon) NetLineQueueIcon(run, icon);
    NetLineKey(run, l->qmName, name.c_str(), static_cast<int>(name.size()));
    NetLineText(run, text);
    NetrAdd(run, ctx);
}

void NetrTextLine(NetRun* run, ResolveContext* ctx, const char* text) {
    NetLineStart(run, NL_RESOLVES);
    NetLineText(run, text);
    NetrAdd(run, ctx);
}

// Ties the starting queue directly to the queue where its path ends, leaving out the steps
// between. ShowResolvedFrom later reads these links from the target's side, so the start must stay
// the link's first end.
void NetrLink(NetRun* run, NetQueue* start, NetQueue* target) {
    if (!start || !target || start == target) return;
    // Several paths may end at the same target, so an existing link is kept and no second one is
    // made.
    if (!CSLinkFind(&start->header, CS_LINK_RESOLUTION, &target->header) &&
        !CSLinkCreate(&start->header, &target->header, CS_LINK_RESOLUTION, nullptr))
        run->failure = "CSLinkCreate";
}

// A step line of the queue itself (an alias or remote queue reached on the way).
void NetrStepLine(NetRun* run, ResolveContext* ctx, Location* l, const NetQueue* q) {
    // At depth 0 the queue already has the "resolves to" line that Resolve made, so a step line
    // would show it twice.
    if (ctx->depth <= 0) return;
    NetLineStart(run, NL_RESOLVES | NL_REMOTE);
    NetLineExpand(run);
    NetLineQueueIcon(run, q);
    NetLineKey(run, l->qmName, q->name);
    // What follows is nested below this step.
    if (CntLine* line = NetrAdd(run, ctx)) ctx->parent = line;
}

// Declared ahead because the functions below call Resolve for the next step while Resolve calls
// them for the current one.
void Resolve(NetRun* run, NetLoc* loc, ResolveContext* ctx);

// Handles one sending channel towards ctx->partner. The first matching pair creates the partner's
// line, its channels heading and the step onward; further pairs only list their channel.
void ResolveChannelRoute(NetRun* run, NetLoc* loc, NetChannel* s, ResolveContext* ctx) {
    Location* l = loc->location;
    NetEachLink(&s->header, CS_LINK_PARTNER, true, [&](CSLinkNode*, CSTreeNode* other) {
        auto* r = reinterpret_cast<NetChannel*>(other);
        // A channel can be linked to channels of several queue managers; only those of the partner
        // being listed count here.
        if (run->Failed() || r->location != ctx->partner) return;
        CntLine* partnerLine = nullptr;
        if (ctx->firstForPartner) {
            NetLineStart(run, NL_RESOLVES | NL_ROUTE);
            NetLineExpand(run);
            NetLineLocationIcon(run, ctx->partner);
            NetLineKeyText(run, (std::string(" ") + ctx->partner->qmName).c_str());
            partnerLine = NetrAdd(run, ctx);
            if (!partnerLine) return;
            NetLineStart(run, NL_RESOLVES | NL_ROUTE);
            NetLineExpand(run);
            NetLineText(run, " Channels");
            ctx->channelsLine = NetLineAdd(run, partnerLine, nullptr);
            if (!ctx->channelsLine) return;
        }
        NetLineStart(run, NL_RESOLVES | NL_ROUTE);
        NetLineExpand(run);
        NetLineChannelIcon(run, s);
        NetLineKey(run, l->qmName, s->name);
        NetLineAdd(run, ctx->channelsLine, nullptr);
        // However many channels lead to the partner, the path goes on there once, since each of
        // them reaches the same target queue.
        if (ctx->firstForPartner) {
            ctx->partnerFound = true;
            ctx->firstForPartner = false;
            // On the partner the target queue is looked up by name when it is the target
            // queue manager; each hop is a step of the path.
            ResolveContext copy = *ctx;
            // The onward steps hang from the partner's line, beside its channels heading and not
            // below it.
            copy.parent = partnerLine;
            copy.queue = nullptr;
            copy.depth = ctx->depth + 1;
            if (NetLoc* p = run->Loc(ctx->partner)) Resolve(run, p, &copy);
        }
    });
}

// Finds the ways out of a transmission queue: first the location's channels that serve it, then,
// for each partner location taking part in the run, the routes over those channels. The results
// come back in channelFound and partnerFound, which ResolveRemote turns into error lines.
void ResolveXmitChannels(NetRun* run, NetLoc* loc, ResolveContext* ctx) {
    Location* l = loc->location;
    std::vector<NetChannel*> senders;
    NetEachEntry<NetChannel>(l->channelCache, [&](NetChannel* c) {
        int32_t type = c->data.channelType;
        // Both sides are compared without padding, as xmitQ was already trimmed by NetrName.
        if ((type == 1 || type == 2) && NetrName(c->data.xmitQ) == ctx->xmitQ) senders.push_back(c);
    });
    // A channel is found when the location has one on the transmission queue, partner or not.
    ctx->channelFound = !senders.empty();
    // Set by ResolveChannelRoute on this same context. Deeper steps work on copies, so a route
    // found further along cannot set it here.
    ctx->partnerFound = false;
    NetEachLink(&l->header, CS_LINK_PARTNER, true, [&](CSLinkNode*, CSTreeNode* other) {
        auto* b = reinterpret_cast<Location*>(other);
        if (run->Failed() || !run->TakesPart(b)) return;
        ctx->partner = b;
        ctx->firstForPartner = true;
        // Cleared for each partner so that no channel is listed under the previous partner's
        // heading.
        ctx->channelsLine = nullptr;
        for (NetChannel* s : senders)
            ResolveChannelRoute(run, loc, s, ctx);
    });
}

// Follows an instance to the queues of the same name that the other members of its clusters hold
// themselves. Each such queue is a branch of its own, one step deeper; members without one are
// passed over silently.
void ResolveCluster(NetRun* run, NetLoc* loc, NetQueue* q, ResolveContext* ctx) {
    Location* l = loc->location;
    if (!q->cluster) {
        NetrTextLine(run, ctx, " No cluster defined");
        return;
    }
    // A single cluster is treated as a list of one, so both cases share the loop below.
    CSString single[1] = {q->cluster};
    const CSString* names = single;
    int count = 1;
    if (q->flags & NETQ_CLUSTER_NAMELIST) {
        const NetNamelist* nl = NetFindNamelist(l, q->cluster);
        if (!nl) {
            NetrTextLine(run, ctx, " Invalid CLUSNL value");
            return;
        }
        // The count is capped at the size of the names array, so a larger value cannot lead the
        // loop past its end.
        count = nl->nameCount < NET_NAMELIST_MAX ? nl->nameCount : NET_NAMELIST_MAX;
        if (count == 0) {
            NetrTextLine(run, ctx, " Empty cluster list");
            return;
        }
        names = nl->names;
    }
    CntLine* parent = ctx->parent;
    for (int i = 0; i < count && !run->Failed(); ++i) {
        CSString n = names[i];
        // The key is the CSString value itself and not its characters. A name without a record in
        // the network's cluster tree gets no line.
        auto* g = reinterpret_cast<ClusterRecord*>(CSTreeFind(NetClusterTree, &n, sizeof(n)));
        if (!g) continue;
        CntLine* clusterLine = nullptr;
        NetEachLink(&g->header, CS_LINK_CLUSTER, true, [&](CSLinkNode*, CSTreeNode* other) {
            auto* m = reinterpret_cast<Location*>(other);
            if (run->Failed() || m == l) return;
            NetQueue* z = NetQueueFind(m, NetrName(q->name).c_str());
            // Another instance is skipped because it would only lead back into the cluster; the
            // search is for the queue behind it.
            if (!z || (z->flags & NETQ_CLUSTER_QUEUE)) return;
            NetLoc* mloc = run->Loc(m);
            if (!mloc) return;
            // The cluster's line is made at the first member that holds the queue, so a cluster
            // without one leaves no empty line.
            if (!clusterLine) {
                NetLineStart(run, NL_RESOLVES);
                NetLineExpand(run);
                NetLineText(run, n, CSStrLength(n));
                ctx->parent = parent;
                clusterLine = NetrAdd(run, ctx);
                if (!clusterLine) return;
            }
            ResolveContext copy = *ctx;
            copy.parent = clusterLine;
            copy.queue = z;
            copy.depth = ctx->depth + 1;
            Resolve(run, mloc, &copy);
        });
    }
    ctx->parent = parent;
}

// Looks the base queue up on the same queue manager only. A local base ends the path and is linked
// to the start, a remote one is followed, and an alias or model queue is an error, so an alias of
// an alias is not followed. Problems are stored in the alias, not in the start.
void ResolveAlias(NetRun* run, NetLoc* loc, NetQueue* q, ResolveContext* ctx) {
    Location* l = loc->location;
    NetrStepLine(run, ctx, l, q);
    std::string base = NetrName(q->part.alias.baseQ);
    NetQueue* t = NetrFind(l, base);
    const char* error = nullptr;
    if (base.empty()) {
        error = " Error: No queue name ";
        StoreProblem(run, q, 1000);
    } else if (!t) {
        error = " Error: No definition of ";
        StoreProblem(run, q, 1000);
    } else if (t->queueType == NETQT_LOCAL) {
        NetrLink(run, ctx->start, t);
    } else if (t->queueType == NETQT_MODEL) {
        error = " Error: Model Queue ";
        StoreProblem(run, q, 1002);
    } else if (t->queueType == NETQT_ALIAS) {
        error = " Error: Alias Queue ";
        StoreProblem(run, q, 1001);
    }
    if (t && t->queueType == NETQT_REMOTE) {
        // The base is a remote queue: its own steps follow, without a line for the base.
        ResolveContext next = *ctx;
        next.queue = t;
        next.depth = ctx->depth + 1;
        Resolve(run, loc, &next);
        return;
    }
    // The base gets a line even when it is in error: the error text comes before its key, and the
    // icon is left out when no such queue exists.
    NetLineStart(run, NL_RESOLVES);
    NetLineExpand(run);
    if (t) NetLineQueueIcon(run, t);
    if (error) NetLineText(run, error);
    NetLineKey(run, l->qmName, base.c_str(), static_cast<int>(base.size()));
    if (CntLine* line = NetrAdd(run, ctx)) ctx->parent = line;
}

// Works in three stages: settle the target and the transmission queue, check that this queue
// exists, then follow its channels. With remote queue ORDERS, remote queue manager QM2 and no
// transmission queue given, a local queue QM2 of usage 1 becomes the transmission queue and the
// target is QM2/ORDERS. An error at any stage ends the path.
void ResolveRemote(NetRun* run, NetLoc* loc, NetQueue* q, ResolveContext* ctx) {
    Location* l = loc->location;
    // The target queue manager starts as the local one, is replaced by the definition's remote
    // queue manager if given, and may be replaced once more by an alias.
    ctx->targetQm = NetrName(l->qmName, LOC_NAME - 1);
    ctx->targetQ = NetrName(q->part.remote.remoteQ);
    ctx->xmitQ.clear();
    ctx->defaultXmitq = false;
    NetrStepLine(run, ctx, l, q);
    std::string remoteQm = NetrName(q->part.remote.remoteQm);
    std::string defXmitq = NetrName(l->defXmitQueue, LOC_NAME - 1);
    if (!remoteQm.empty()) ctx->targetQm = remoteQm;
    // A transmission queue named in the definition wins; the remote queue manager's name is then
    // not looked up as an alias.
    if (!NetrName(q->part.remote.xmitQ).empty()) {
        ctx->xmitQ = NetrName(q->part.remote.xmitQ);
    } else {
        // The remote queue manager's name is looked up as a queue name: it may be a transmission
        // queue of that name or a queue manager alias. A blank name finds nothing and goes to the
        // default.
        NetQueue* a = NetrFind(l, remoteQm);
        if (!a) {
            if (defXmitq.empty()) {
                NetrError(run, ctx, l, remoteQm, " Error: No Queue Manager Alias ");
                StoreProblem(run, q, 1003);
                return;
            }
            ctx->xmitQ = defXmitq;
            ctx->defaultXmitq = true;
        } else if (a->queueType == NETQT_LOCAL) {
            if (a->part.local.usage != 1) {
                NetrError(run, ctx, l, remoteQm, " Error: Not transmission queue ", a);
                StoreProblem(run, q, 1004);
                return;
            }
            ctx->xmitQ = NetrName(a->name);
        } else if (a->queueType == NETQT_REMOTE && NetrName(a->part.remote.remoteQ).empty()) {
            // An alias can redirect the target: if alias QM2 names QM3, the path is sought to QM3.
            // The new name is not looked up as an alias in turn.
            std::string aliasQm = NetrName(a->part.remote.remoteQm);
            if (!aliasQm.empty()) ctx->targetQm = aliasQm;
            if (!NetrName(a->part.remote.xmitQ).empty()) {
                ctx->xmitQ = NetrName(a->part.remote.xmitQ);
            } else if (!defXmitq.empty()) {
                ctx->xmitQ = defXmitq;
                ctx->defaultXmitq = true;
            } else {
                NetrTextLine(run, ctx, "Error: Transmission Queue ");
                StoreProblem(run, q, 1003);
                return;
            }
        } else {
            NetrError(run, ctx, l, remoteQm, " Error: Not Queue Manager Alias ", a);
            StoreProblem(run, q, 1005);
            return;
        }
    }
    NetQueue* x = NetrFind(l, ctx->xmitQ);
    if (!x) {
        NetLineStart(run, NL_RESOLVES);
        NetLineText(run, "Transmission Queue ");
        NetLineKey(run, l->qmName, ctx->xmitQ.c_str(), static_cast<int>(ctx->xmitQ.size()));
        NetLineText(run, " missing");
        if (CntLine* line = NetrAdd(run, ctx)) ctx->parent = line;
        StoreProblem(run, q, 1020);
        return;
    }
    // Holds text such as " (QM2/ORDERS) "; snprintf cuts it if the names do not fit.
    char target[2 * LOC_NAME + 8];
    snprintf(target, sizeof(target), " (%s%c%s) ", ctx->targetQm.c_str(), '/',
             ctx->targetQ.c_str());
    NetLineStart(run, NL_RESOLVES | NL_XMITQ);
    NetLineExpand(run);
    NetLineQueueIcon(run, x);
    NetLineText(run, ctx->defaultXmitq ? " Default Transmission Queue " : " Transmission Queue ");
    NetLineKey(run, l->qmName, x->name);
    NetLineText(run, target);
    CntLine* line = NetrAdd(run, ctx);
    if (!line) return;
    ctx->parent = line;
    ResolveXmitChannels(run, loc, ctx);
    // channelFound selects the message: without a serving channel there can be no partner either,
    // so the missing channel is named first.
    if (!ctx->channelFound || !ctx->partnerFound) {
        NetrTextLine(run, ctx, ctx->channelFound ? "Error: No partner channels found"
                                                 : "Error: No channel definition found");
        StoreProblem(run, q, 1020);
    }
}

// Takes one step of the path: settles which queue is meant, refuses circles, writes the opening
// line if it is still due, and hands over by kind of queue. The context carries either the queue
// itself or, after a hop over a channel, null and the target's names.
void Resolve(NetRun* run, NetLoc* loc, ResolveContext* ctx) {
    if (run->Failed()) return;
    Location* l = loc->location;
    ResolveFrame frame = {ctx->frames, nullptr};
    ctx->frames = &frame;
    // Takes this call's frame off the chain on every return. Without it the caller's context would
    // point to a frame that no longer exists.
    struct Pop {
        ResolveContext* ctx;
        ResolveFrame* previous;
        ~Pop() { ctx->frames = previous; }
    } pop = {ctx, frame.previous};
    NetQueue* q = ctx->queue;
    // On a queue manager that is not the target the branch ends here, with only the partner and
    // its channels listed.
    if (!q) {
        // Arrived from another queue manager: the target queue, when this is the target.
        if (NetrName(l->qmName, LOC_NAME - 1) != ctx->targetQm) return;
        q = NetrFind(l, ctx->targetQ);
        if (!q) {
            NetrError(run, ctx, l, ctx->targetQ, " Error: Queue not found");
            // There is no queue here to hold the problem, so it goes to the one the resolution
            // started from.
            StoreProblem(run, ctx->start, 1020);
            return;
        }
    } else if (NetIsSystemName(q->name) && !run->Option(SET_RESOLVE_SYSTEM)) {
        return;
    }
    bool circular = ctx->depth > NETR_MAX_DEPTH;
    // Name and queue manager must both match, since the same queue name may exist on several queue
    // managers. If X on QM1 leads to X on QM2 and that back to X on QM1, the third step matches
    // the first.
    for (ResolveFrame* f = frame.previous; f && !circular; f = f->previous)
        circular = f->queue && strncmp(f->queue->name, q->name, NET_NAME) == 0 &&
                   strncmp(f->queue->location->qmName, l->qmName, LOC_NAME) == 0;
    if (circular) {
        NetrError(run, ctx, l, NetrName(q->name), " Error: Circular definition", q);
        StoreProblem(run, ctx->start, 1020);
        return;
    }
    // Entered only after the check, so the steps below find this queue on their way back.
    frame.queue = q;
    bool instance = (q->flags & NETQ_CLUSTER_QUEUE) != 0;
    // An instance is never plain, whatever its type, because it still has to be followed through
    // the cluster. A plain start queue is its own end and gets no lines.
    bool plain = !instance && (q->queueType == NETQT_LOCAL || q->queueType == NETQT_MODEL);
    if (ctx->firstLine && !plain) {
        // A remote queue without a remote queue name is a queue manager alias and names no queue
        // to resolve to, so it is left without lines. An instance without the NETQ_QMGR_ALIAS flag
        // is still followed.
        bool qmAlias = q->queueType == NETQT_REMOTE && NetrName(q->part.remote.remoteQ).empty();
        if (qmAlias && !(instance && !(q->flags & NETQ_QMGR_ALIAS))) return;
        NetLineStart(run, NL_RESOLVES);
        NetLineExpand(run);
        NetLineQueueIcon(run, q);
        NetLineKey(run, l->qmName, q->name);
        NetLineText(run, " resolves to");
        CntLine* line = NetrAdd(run, ctx);
        if (!line) return;
        ctx->parent = line;
        // Copies made from here on inherit this, so the opening line appears once per resolution.
        ctx->firstLine = false;
    }
    // Tested before the type, since an instance's own type would otherwise send it down the wrong
    // branch.
    if (instance) {
        ResolveCluster(run, loc, q, ctx);
    } else if (q->queueType == NETQT_ALIAS) {
        ResolveAlias(run, loc, q, ctx);
    } else if (q->queueType == NETQT_REMOTE) {
        ResolveRemote(run, loc, q, ctx);
    } else if (ctx->depth > 0) {
        // The end of a path that has taken at least one step: the queue is listed and linked to
        // the start.
        NetLineStart(run, NL_RESOLVES);
        NetLineQueueIcon(run, q);
        NetLineKey(run, l->qmName, q->name);
        NetrAdd(run, ctx);
        NetrLink(run, ctx->start, q);
    }
}

} // namespace

// Starts at depth 0 with an empty chain, below the queue's own line in the result tree. The same
// queue serves as the start, which receives links and problems, and as the first queue to resolve.
void ResolveQueue(NetRun* run, NetLoc* loc, NetQueue* queue, CntLine* line) {
    ResolveContext ctx = {};
    ctx.start = queue;
    ctx.queue = queue;
    ctx.parent = line;
    ctx.firstLine = true;
    Resolve(run, loc, &ctx);
}
