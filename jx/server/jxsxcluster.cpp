// Clusters: the record a queue manager keeps of itself, the rounds that push it through every
// cluster sender (and merge what a full repository answers), the pushes it serves, REFRESH and
// RESET CLUSTER, and what it answers about the other members.
#include "jxsxcluster.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "jxsxchannel.h"
#include "jxwdir.h"
#include "jxwproto.h"

namespace {

constexpr int JXSXCL_CONNECT_MS = 2000;
constexpr int JXSXCL_REPLY_MS = 5000;

JXSXCluster& JXSXCl(JXSEngineState& s) {
    if (!s.x->cluster) s.x->cluster = std::make_unique<JXSXCluster>();
    return *s.x->cluster;
}

bool JXSXIsDefault(const std::string& name) {
    return name.rfind("SYSTEM.DEF.", 0) == 0;
}

// The names of a namelist the queue manager holds, blanks dropped; none when it holds none.
std::vector<std::string> JXSXNamelistNames(JXSEngineState& s, const std::string& name) {
    std::vector<std::string> names;
    JXSObjectPtr nl = JXSFindObject(s, JXSK_NAMELIST, name);
    if (!nl) return names;
    auto it = nl->attrs.find(2020);
    if (it == nl->attrs.end()) return names;
    for (const std::string& n : it->second.sl)
        if (!JXWText(n).empty()) names.push_back(JXWText(n));
    return names;
}

// The clusters a queue or channel is in: its cluster, or the names of its cluster namelist.
std::vector<std::string> JXSXClustersOf(JXSEngineState& s, const JXSObject& obj) {
    std::string cluster = obj.Str(2029);
    if (!cluster.empty()) return {cluster};
    std::string nl = obj.Str(2030);
    return nl.empty() ? std::vector<std::string>() : JXSXNamelistNames(s, nl);
}

// The clusters the queue manager holds the full repository of.
std::vector<std::string> JXSXReposOf(JXSEngineState& s) {
    JXSObjectPtr qm = JXSQmgrObject(s);
    if (!qm) return {};
    std::string repos = qm->Str(2035);
    std::vector<std::string> out =
        !repos.empty() ? std::vector<std::string>{repos}
                       : (qm->Str(2036).empty() ? std::vector<std::string>()
                                                : JXSXNamelistNames(s, qm->Str(2036)));
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// The record of the queue manager as its definitions say now.
JXSXClusterRecord JXSXOwnRecord(JXSEngineState& s) {
    JXSXClusterRecord r;
    r.qm = s.config.qmName;
    if (JXSObjectPtr qm = JXSQmgrObject(s)) r.qmid = qm->Str(2032);
    r.repos = JXSXReposOf(s);
    for (const auto& [name, obj] : s.objects[JXSK_CHANNEL]) {
        if (obj->Int(1511) != JXCHT_CLUSRCVR || JXSXIsDefault(name)) continue;
        JXSXClusterReceiver rc;
        rc.name = name;
        rc.conname = obj->Str(3506);
        rc.descr = obj->Str(3502);
        rc.maxMsgLength = obj->Int(1510, 4194304);
        rc.clusters = JXSXClustersOf(s, *obj);
        r.receivers.push_back(std::move(rc));
    }
    for (const auto& [name, obj] : s.objects[JXSK_QUEUE]) {
        JXLONG type = obj->Int(20);
        if (type != JXQT_LOCAL && type != JXQT_ALIAS && type != JXQT_REMOTE) continue;
        std::vector<std::string> clusters = JXSXClustersOf(s, *obj);
        if (clusters.empty()) continue;
        JXSXClusterQueue q;
        q.name = name;
        q.clusterType = type == JXQT_LOCAL       ? 1
                        : type == JXQT_ALIAS     ? 2
                        : obj->Str(2018).empty() ? 4 // a queue manager alias
                                                 : 3;
        q.clusters = std::move(clusters);
        q.descr = obj->Str(2013);
        q.put = obj->Int(JXIA_INHIBIT_PUT, 0);
        q.defPersistence = obj->Int(5, 0);
        q.defPriority = obj->Int(6, 0);
        r.queues.push_back(std::move(q));
    }
    return r;
}

// Works the queue manager's record out again; a change gives it a later version (lock held).
// True when it changed.
bool JXSXRefreshSelf(JXSEngineState& s) {
    JXSXCluster& cl = JXSXCl(s);
    JXSXClusterRecord now = JXSXOwnRecord(s);
    if (cl.self.version != 0 && now.SameContent(cl.self)) return false;
    now.version = std::max<int64_t>(cl.self.version + 1, JXSWallMs());
    cl.self = std::move(now);
    return true;
}

bool JXSXMeets(const std::set<std::string>& a, const std::vector<std::string>& b) {
    for (const std::string& x : b)
        if (a.count(x)) return true;
    return false;
}

// The clusters whose other members the queue manager shows: those it has a cluster receiver
// in, and those it holds the repository of.
std::set<std::string> JXSXInterest(const JXSXCluster& cl) {
    std::set<std::string> in(cl.self.repos.begin(), cl.self.repos.end());
    for (const JXSXClusterReceiver& rc : cl.self.receivers)
        in.insert(rc.clusters.begin(), rc.clusters.end());
    return in;
}

// Takes a record another queue manager sent (lock held); true when it changed what is known.
bool JXSXMerge(JXSEngineState& s, const JXSXClusterRecord& r) {
    JXSXCluster& cl = JXSXCl(s);
    if (r.qm == s.config.qmName) return false; // what others say of this queue manager
    auto it = cl.known.find(r.qm);
    if (it != cl.known.end() && !r.Newer(it->second)) return false;
    if (it == cl.known.end() && cl.known.size() + 1 >= JXSXCL_MAX_RECORDS) {
        ++cl.dropped;
        JXSLog(s, "cluster record of " + r.qm + " dropped: the cache is full");
        return false;
    }
    cl.known[r.qm] = r;
    std::string date, time;
    JXAdmFormatNow(&date, &time);
    cl.learned[r.qm] = {date, time};
    return true;
}

// What the queue manager pushes and answers: its own record, and as a full repository all it
// knows (lock held).
std::vector<JXSXClusterRecord> JXSXContent(JXSXCluster& cl, bool withCache) {
    std::vector<JXSXClusterRecord> out{cl.self};
    if (withCache)
        for (const auto& [name, r] : cl.known)
            out.push_back(r);
    return out;
}

void JXSXWake(JXSXCluster& cl) {
    cl.due = true;
    cl.wake.notify_all();
}

void JXSXClusterMain(JXSEngineState* s) {
    for (;;) {
        {
            JXSLock lock(s->mu);
            JXSXCluster& cl = JXSXCl(*s);
            auto until = std::chrono::steady_clock::now() +
                         std::chrono::milliseconds(std::max(1, s->config.clusterIntervalMs));
            while (!s->x->stopping && !cl.due)
                if (cl.wake.wait_until(lock, until) == std::cv_status::timeout) break;
            if (s->x->stopping) return;
            cl.due = false;
        }
        JXSXClusterRound(*s);
    }
}

// A reason as the dump names it: the API's or the command format's name, else its number.
std::string JXSXReasonName(JXLONG reason) {
    std::string name = JXWConstName(JXFAM_RC, reason);
    return name == std::to_string(reason) ? JXWConstName(JXFAM_RCCF, reason) : name;
}

std::string JXSXHex64(uint64_t v) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

std::string JXSXJoin(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names)
        out += (out.empty() ? "" : ",") + n;
    return out.empty() ? "-" : out;
}

// One line of the dump for a record.
std::string JXSXDumpRecord(const char* what, const JXSXClusterRecord& r) {
    std::string line = std::string("cluster ") + what + " " + r.qm + " version " +
                       std::to_string(r.version) + " resets " + std::to_string(r.resets) +
                       " repos " + JXSXJoin(r.repos) + " receivers";
    if (r.receivers.empty()) line += " -";
    for (const JXSXClusterReceiver& rc : r.receivers)
        line += " " + rc.name + ":" + JXSXJoin(rc.clusters) + "@" + rc.conname;
    line += " queues";
    if (r.queues.empty()) line += " -";
    for (const JXSXClusterQueue& q : r.queues)
        line += " " + q.name + ":" + JXSXJoin(q.clusters);
    return line + "\n";
}

} // namespace

void JXSXStartCluster(JXSEngineState& s) {
    JXSXCluster& cl = JXSXCl(s);
    JXSXRefreshSelf(s);
    cl.due = true;
    cl.thread = std::thread(JXSXClusterMain, &s);
}

void JXSXStopCluster(JXSEngineState& s) {
    std::thread thread;
    {
        JXSLock lock(s.mu);
        if (!s.x->cluster) return;
        s.x->cluster->wake.notify_all();
        thread = std::move(s.x->cluster->thread);
    }
    if (thread.joinable()) thread.join();
}

void JXSXClusterChanged(JXSEngineState& s) {
    if (s.x && s.x->cluster) JXSXWake(*s.x->cluster);
}

std::string JXSXClusterDigest(JXSEngineState& s) {
    JXSXCluster& cl = JXSXCl(s);
    uint64_t h = 1469598103934665603ull;
    auto add = [&h](const JXSXClusterRecord& r) {
        for (uint8_t byte : JXSXEncodeClusterRecord(r)) {
            h ^= byte;
            h *= 1099511628211ull;
        }
    };
    add(cl.self);
    for (const auto& [name, r] : cl.known)
        add(r);
    return JXSXHex64(h);
}

std::string JXSXClusterRound(JXSEngineState& s) {
    JXSXCluster* cl = nullptr;
    {
        JXSLock lock(s.mu);
        if (!s.x) return std::string();
        cl = &JXSXCl(s);
    }
    std::lock_guard<std::mutex> one(cl->roundMu);
    struct Target {
        std::string channel, conname, user, password;
    };
    std::vector<Target> targets;
    std::vector<JXSXClusterRecord> content;
    {
        JXSLock lock(s.mu);
        if (s.x->stopping) return JXSXClusterDigest(s);
        JXSXRefreshSelf(s);
        for (const auto& [name, obj] : s.objects[JXSK_CHANNEL])
            if (obj->Int(1511) == JXCHT_CLUSSDR && !JXSXIsDefault(name) && !obj->Str(3506).empty())
                targets.push_back({name, obj->Str(3506), obj->Str(3517), obj->Str(3518)});
        content = JXSXContent(*cl, !cl->self.repos.empty());
    }
    bool changed = false;
    for (Target& t : targets) {
        {
            JXSLock lock(s.mu);
            if (s.x->stopping) break;
        }
        JXWBuilder push(JXWOP_CLUSTER_PUSH, 1);
        push.AddString(JXWT_QM_NAME, s.config.qmName);
        push.AddString(JXWT_CHANNEL, t.channel);
        if (!t.user.empty()) {
            push.AddString(JXWT_USER_ID, t.user);
            push.AddString(JXWT_PASSWORD, t.password);
        }
        t.password.assign(t.password.size(), '\0');
        JXSXAddClusterRecords(&push, content);
        JXWSock sock = JXW_NO_SOCK;
        std::vector<uint8_t> reply;
        JXLONG rc = JXSXConnectPeer(t.conname, "jxqmd cluster " + t.channel, s.config.qmName,
                                    JXSXCL_CONNECT_MS, &sock);
        if (!rc) rc = JXSXAsk(sock, push, &reply, JXSXCL_REPLY_MS);
        if (sock != JXW_NO_SOCK) JXWClose(sock);
        std::vector<JXSXClusterRecord> records;
        std::vector<std::string> dropped;
        std::string from;
        if (!rc) {
            JXWReader r(reply.data(), reply.size());
            r.GetStringOr(JXWT_QM_NAME, "", &from, JXW_MAX_NAME);
            JXSXReadClusterRecords(r, &records, &dropped);
        }
        JXSLock lock(s.mu);
        for (const std::string& why : dropped) {
            ++cl->dropped;
            JXSLog(s, "cluster record from " + t.conname + " dropped: " + why);
        }
        for (const JXSXClusterRecord& r : records)
            changed |= JXSXMerge(s, r);
        cl->pushes[t.channel] =
            t.conname + " " +
            (rc ? JXSXReasonName(rc) : "answered by " + (from.empty() ? "-" : from)) + " records " +
            std::to_string(records.size());
    }
    JXSLock lock(s.mu);
    for (auto it = cl->pushes.begin(); it != cl->pushes.end();) // senders since deleted
        it = std::any_of(targets.begin(), targets.end(),
                         [&](const Target& t) { return t.channel == it->first; })
                 ? std::next(it)
                 : cl->pushes.erase(it);
    ++cl->rounds;
    // A repository passes on at once what it learnt; a member takes it at its next push.
    if (changed && !cl->self.repos.empty()) cl->due = true;
    return JXSXClusterDigest(s);
}

void JXSXServeClusterPush(JXSEngineState& s, const JXWReader& request, JXWBuilder* reply,
                          const std::string& peer) {
    auto answer = [reply](JXLONG cc, JXLONG reason) {
        reply->AddI32(JXWT_CC, cc);
        reply->AddI32(JXWT_REASON, reason);
    };
    std::string from, channel;
    if (request.GetString(JXWT_QM_NAME, &from, JXW_MAX_NAME) ||
        request.GetString(JXWT_CHANNEL, &channel, 20) || !JXWValidName(from, JXW_MAX_NAME) ||
        !JXWValidName(channel, 20))
        return answer(JXCC_FAILED, JXRC_PROTOCOL_ERROR);
    std::vector<JXSXClusterRecord> records;
    std::vector<std::string> dropped;
    JXSXReadClusterRecords(request, &records, &dropped);
    JXSLock lock(s.mu);
    if (!s.x || s.x->stopping) return answer(JXCC_FAILED, JXRC_Q_MGR_STOPPING);
    // The cluster sender pushes to the cluster receiver of its name.
    JXSObjectPtr def = JXSFindObject(s, JXSK_CHANNEL, channel);
    if (!def || def->Int(1511) != JXCHT_CLUSRCVR)
        return answer(JXCC_FAILED, JXRCCF_CHANNEL_NO_PARTNER);
    if (!JXSXPartnerAllowed(s, request, channel, peer))
        return answer(JXCC_FAILED, s.config.authReason);
    JXSXCluster& cl = JXSXCl(s);
    for (const std::string& why : dropped) {
        ++cl.dropped;
        JXSLog(s, "cluster record from " + from + " (" + peer + ") dropped: " + why);
    }
    if (JXSXRefreshSelf(s)) cl.due = true;
    std::set<std::string> repos(cl.self.repos.begin(), cl.self.repos.end());
    // The push is for the clusters of this receiver and of the pusher's own record.
    std::vector<std::string> pushedFor = JXSXClustersOf(s, *def);
    for (const JXSXClusterRecord& r : records)
        if (r.qm == from) {
            std::set<std::string> theirs = r.Clusters();
            pushedFor.insert(pushedFor.end(), theirs.begin(), theirs.end());
        }
    bool repository = JXSXMeets(repos, pushedFor);
    bool changed = false;
    if (repository)
        for (const JXSXClusterRecord& r : records) {
            std::set<std::string> clusters = r.Clusters();
            bool wanted =
                r.qm == from || cl.known.count(r.qm) ||
                JXSXMeets(repos, std::vector<std::string>(clusters.begin(), clusters.end()));
            if (wanted) changed |= JXSXMerge(s, r);
        }
    if (changed) JXSXWake(cl);
    answer(JXCC_OK, 0);
    reply->AddString(JXWT_QM_NAME, s.config.qmName);
    // A full repository answers with all it knows; anyone else has nothing to give.
    if (repository) JXSXAddClusterRecords(reply, JXSXContent(cl, true));
}

JXLONG JXSXClusterAct(JXSEngineState& s, const JXAdmCall& call) {
    JXSXCluster& cl = JXSXCl(s);
    if (JXSXRefreshSelf(s)) cl.due = true;
    std::string cluster = call.StrOr(2029, "");
    if (call.cmd->code == JXCMD_REFRESH_CLUSTER) {
        // The records learnt are dropped and pulled again; REPOS(NO) keeps those of the full
        // repositories. The queue manager's own record gets a later version, so that a
        // repository that took it out of the cluster takes it back.
        bool all = cluster == "*";
        std::set<std::string> in = JXSXInterest(cl);
        for (const auto& [name, obj] : s.objects[JXSK_CHANNEL])
            if (obj->Int(1511) == JXCHT_CLUSSDR && !JXSXIsDefault(name))
                for (const std::string& c : JXSXClustersOf(s, *obj))
                    in.insert(c);
        if (!all && !in.count(cluster)) return JXRCCF_CLUSTER_UNKNOWN;
        bool keepRepositories = call.IntOr(1095, 0) != 1;
        for (auto it = cl.known.begin(); it != cl.known.end();) {
            const JXSXClusterRecord& r = it->second;
            bool inCluster = all || r.Clusters().count(cluster);
            bool repository =
                all ? !r.repos.empty() : std::count(r.repos.begin(), r.repos.end(), cluster) > 0;
            if (inCluster && !(keepRepositories && repository)) {
                cl.learned.erase(it->first);
                it = cl.known.erase(it);
            } else {
                ++it;
            }
        }
        cl.self.version = std::max<int64_t>(cl.self.version + 1, JXSWallMs());
        JXSXWake(cl);
        return 0;
    }
    // RESET CLUSTER: a full repository takes a queue manager out of the cluster, with its
    // cluster queues when QUEUES(YES).
    if (std::find(cl.self.repos.begin(), cl.self.repos.end(), cluster) == cl.self.repos.end())
        return JXRCCF_CLUSTER_UNKNOWN;
    if (call.IntOr(1086, 1) != 1) return JXRCCF_ATTR_VALUE_ERROR;
    std::string qm = call.StrOr(2015, ""), qmid = call.StrOr(2032, "");
    if (qm.empty() && qmid.empty()) return JXRCCF_CFST_PARM_ID_ERROR;
    auto it = cl.known.begin();
    for (; it != cl.known.end(); ++it)
        if ((qm.empty() || it->first == qm) && (qmid.empty() || it->second.qmid == qmid)) break;
    if (it == cl.known.end()) return JXRC_UNKNOWN_REMOTE_Q_MGR; // no member of that name or id
    JXSXClusterRecord& r = it->second;
    auto without = [&cluster](std::vector<std::string>& clusters) {
        clusters.erase(std::remove(clusters.begin(), clusters.end(), cluster), clusters.end());
        return clusters.empty();
    };
    r.receivers.erase(std::remove_if(r.receivers.begin(), r.receivers.end(),
                                     [&](JXSXClusterReceiver& rc) { return without(rc.clusters); }),
                      r.receivers.end());
    if (call.IntOr(1096, 0) == 1)
        r.queues.erase(std::remove_if(r.queues.begin(), r.queues.end(),
                                      [&](JXSXClusterQueue& q) { return without(q.clusters); }),
                       r.queues.end());
    without(r.repos);
    ++r.resets;
    JXSXWake(cl);
    return 0;
}

void JXSXClusterQueues(JXSEngineState& s, const std::string& prefix,
                       std::vector<JXAdmObject>* out) {
    // The record as the last round (soon after any change) worked it out: an inquiry of one
    // queue must not cost a walk of every definition.
    JXSXCluster& cl = JXSXCl(s);
    if (cl.known.empty()) return;
    std::set<std::string> in = JXSXInterest(cl);
    for (const auto& [owner, r] : cl.known) {
        const auto& when = cl.learned[owner];
        for (const JXSXClusterQueue& q : r.queues) {
            if (q.name.compare(0, prefix.size(), prefix) != 0) continue;
            for (const std::string& cluster : q.clusters) {
                if (!in.count(cluster)) continue;
                JXAdmObject e;
                e.name = q.name;
                e.attrs[2016] = JXAdmValue::Str(q.name);
                e.attrs[20] = JXAdmValue::Int(JXQT_CLUSTER);
                e.attrs[59] = JXAdmValue::Int(q.clusterType);
                e.attrs[2029] = JXAdmValue::Str(cluster);
                e.attrs[2030] = JXAdmValue::Str("");
                e.attrs[2031] = JXAdmValue::Str(owner);
                e.attrs[2032] = JXAdmValue::Str(r.qmid);
                e.attrs[2013] = JXAdmValue::Str(q.descr);
                e.attrs[JXIA_INHIBIT_PUT] = JXAdmValue::Int(q.put);
                e.attrs[5] = JXAdmValue::Int(q.defPersistence);
                e.attrs[6] = JXAdmValue::Int(q.defPriority);
                e.attrs[2037] = JXAdmValue::Str(when.first);
                e.attrs[2038] = JXAdmValue::Str(when.second);
                out->push_back(std::move(e));
            }
        }
    }
}

void JXSXClusterQmgrs(JXSEngineState& s, const JXAdmCall& call, std::vector<JXAdmObject>* out) {
    (void)call; // the key and the selectors are matched by the command server
    JXSXCluster& cl = JXSXCl(s);
    JXSObjectPtr qm = JXSQmgrObject(s);
    JXLONG suspended = qm ? qm->Int(1087, 0) : 0;
    std::set<std::string> in = JXSXInterest(cl);
    auto isRepository = [](const JXSXClusterRecord& r, const std::string& cluster) {
        return std::count(r.repos.begin(), r.repos.end(), cluster) > 0;
    };
    // One row per channel and cluster; a channel whose clusters cannot be named (a namelist
    // the queue manager does not hold) has one row as it is defined.
    auto rows = [&](JXAdmObject row, const std::vector<std::string>& clusters,
                    const std::function<void(JXAdmObject&, const std::string&)>& fill) {
        if (clusters.empty()) {
            fill(row, row.Str(2029));
            out->push_back(std::move(row));
            return;
        }
        for (const std::string& c : clusters) {
            JXAdmObject r = row;
            r.attrs[2029] = JXAdmValue::Str(c);
            r.attrs[2030] = JXAdmValue::Str("");
            fill(r, c);
            out->push_back(std::move(r));
        }
    };
    auto common = [](JXAdmObject& r, const std::string& name, const std::string& qmid,
                     JXLONG repository, JXLONG defType, JXLONG status) {
        r.name = name;
        r.attrs[2031] = JXAdmValue::Str(name);
        r.attrs[2032] = JXAdmValue::Str(qmid);
        r.attrs[1085] = JXAdmValue::Int(repository);
        r.attrs[1084] = JXAdmValue::Int(defType);
        r.attrs[1527] = JXAdmValue::Int(status);
    };
    std::set<std::string> explicitSenders;
    for (const auto& entry : s.objects[JXSK_CHANNEL]) {
        const std::string& name = entry.first; // named, for the lambdas below to take
        const JXSObjectPtr& obj = entry.second;
        JXLONG type = obj->Int(1511);
        if ((type != JXCHT_CLUSRCVR && type != JXCHT_CLUSSDR) || JXSXIsDefault(name)) continue;
        JXAdmObject def;
        JXSXObjectOf(*obj, JXTAB_K_CHANNEL, &def);
        def.attrs[1087] = JXAdmValue::Int(suspended);
        if (type == JXCHT_CLUSRCVR) {
            rows(def, JXSXClustersOf(s, *obj), [&](JXAdmObject& r, const std::string& c) {
                common(r, s.config.qmName, cl.self.qmid, isRepository(cl.self, c) ? 1 : 0, 3,
                       JXCHS_RUNNING);
            });
            continue;
        }
        explicitSenders.insert(name);
        // The partner: the member whose cluster receiver has this name. Until it is known the
        // row names its channel.
        const JXSXClusterRecord* partner = nullptr;
        for (const auto& [owner, r] : cl.known)
            for (const JXSXClusterReceiver& rc : r.receivers)
                if (rc.name == name) partner = &r;
        JXLONG status = JXSXChannelActive(s, name) ? JXCHS_RUNNING : JXCHS_INACTIVE;
        rows(def, JXSXClustersOf(s, *obj), [&](JXAdmObject& r, const std::string& c) {
            common(r, partner ? partner->qm : name, partner ? partner->qmid : "",
                   partner && isRepository(*partner, c) ? 1 : 0, 1, status);
        });
    }
    // The cluster receivers of the other members, as the cluster senders defined for them.
    JXAdmObject base;
    if (JXSObjectPtr d = JXSFindObject(s, JXSK_CHANNEL, JXSN_DEF_CLUSSDR))
        JXSXObjectOf(*d, JXTAB_K_CHANNEL, &base);
    for (const auto& [owner, r] : cl.known)
        for (const JXSXClusterReceiver& rc : r.receivers) {
            if (explicitSenders.count(rc.name)) continue;
            for (const std::string& c : rc.clusters) {
                if (!in.count(c)) continue;
                JXAdmObject row = base;
                row.attrs[3501] = JXAdmValue::Str(rc.name);
                row.attrs[1511] = JXAdmValue::Int(JXCHT_CLUSSDR);
                row.attrs[3506] = JXAdmValue::Str(rc.conname);
                row.attrs[3502] = JXAdmValue::Str(rc.descr);
                row.attrs[1510] = JXAdmValue::Int(rc.maxMsgLength);
                row.attrs[2029] = JXAdmValue::Str(c);
                row.attrs[2030] = JXAdmValue::Str("");
                row.attrs[1087] = JXAdmValue::Int(0);
                common(row, owner, r.qmid, isRepository(r, c) ? 1 : 0, 2, JXCHS_INACTIVE);
                out->push_back(std::move(row));
            }
        }
    std::stable_sort(out->begin(), out->end(),
                     [](const JXAdmObject& a, const JXAdmObject& b) { return a.name < b.name; });
}

std::string JXSXClusterDump(JXSEngineState& s) {
    JXSXCluster& cl = JXSXCl(s);
    std::string out = "cluster digest " + JXSXClusterDigest(s) + " rounds " +
                      std::to_string(cl.rounds) + " dropped " + std::to_string(cl.dropped) + "\n";
    out += JXSXDumpRecord("self", cl.self);
    for (const auto& [name, r] : cl.known)
        out += JXSXDumpRecord("known", r);
    for (const auto& [channel, how] : cl.pushes)
        out += "cluster push " + channel + " to " + how + "\n";
    return out;
}

void JXSEngine::ServeClusterPush(const JXWReader& request, JXWBuilder* reply,
                                 const std::string& peer) {
    JXSXServeClusterPush(*s_, request, reply, peer);
}
