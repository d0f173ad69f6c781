// The command server inside the queue manager: its object store over the engine's objects and
// run-time state, the handler that answers the requests on the command queue, and the start
// and stop of the administrative side.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>

#include "jxadmscript.h"
#include "jxsos.h"
#include "jxsxchannel.h"
#include "jxsxcluster.h"
#include "jxsxstate.h"

// Strings and byte strings share the member s and differ only in kind, so the kind must be set for
// JXSXValueOf to give back the same type. A type outside the four named cases is taken as a string
// list.
JXSAttr JXSXAttrOf(const JXAdmValue& v) {
    JXSAttr a;
    switch (v.type) {
    case JXCFT_INTEGER:
        a.kind = JXS_ATTR_INT;
        a.i = v.i;
        break;
    case JXCFT_STRING:
        a.kind = JXS_ATTR_STR;
        a.s = v.s;
        break;
    case JXCFT_BYTE_STRING:
        a.kind = JXS_ATTR_BYTES;
        a.s = v.s;
        break;
    case JXCFT_INTEGER_LIST:
        a.kind = JXS_ATTR_INTLIST;
        a.il = v.il;
        break;
    default:
        a.kind = JXS_ATTR_STRLIST;
        a.sl = v.sl;
        break;
    }
    return a;
}

// The inverse of JXSXAttrOf: an integer, a string, a byte string and both lists come back with the
// type they went in with.
JXAdmValue JXSXValueOf(const JXSAttr& a) {
    switch (a.kind) {
    case JXS_ATTR_INT:
        return JXAdmValue::Int(a.i);
    case JXS_ATTR_STR:
        return JXAdmValue::Str(a.s);
    case JXS_ATTR_BYTES:
        return JXAdmValue::Bytes(a.s);
    case JXS_ATTR_INTLIST:
        return JXAdmValue::IntList(a.il);
    default:
        return JXAdmValue::StrList(a.sl);
    }
}

// The result indexes the engine's object tables, so callers test it for a negative value first:
// List then adds nothing, Find answers false, and Put and Delete answer a command error.
int JXSXEngineKind(int adminKind) {
    switch (adminKind) {
    case JXTAB_K_QMGR:
        return JXSK_QMGR;
    case JXTAB_K_QUEUE:
        return JXSK_QUEUE;
    case JXTAB_K_CHANNEL:
        return JXSK_CHANNEL;
    case JXTAB_K_PROCESS:
        return JXSK_PROCESS;
    case JXTAB_K_NAMELIST:
        return JXSK_NAMELIST;
    case JXTAB_K_TOPIC:
        return JXSK_TOPIC;
    case JXTAB_K_SUB:
        return JXSK_SUB;
    case JXTAB_K_LISTENER:
        return JXSK_LISTENER;
    case JXTAB_K_SERVICE:
        return JXSK_SERVICE;
    case JXTAB_K_AUTHINFO:
        return JXSK_AUTHINFO;
    case JXTAB_K_COMMINFO:
        return JXSK_COMMINFO;
    case JXTAB_K_STGCLASS:
        return JXSK_STGCLASS;
    case JXTAB_K_CFSTRUCT:
        return JXSK_CFSTRUCT;
    case JXTAB_K_CHLAUTH:
        return JXSK_CHLAUTH;
    case JXTAB_K_AUTHREC:
        return JXSK_AUTHREC;
    default:
        return -1;
    }
}

// Replaces the attributes of out with copies, so the result stays valid once the engine lock is
// let go. The insertion hint is the end of the map, which is cheap as long as ids arrive in
// ascending order; that is why keep has to be sorted. An id in keep that the object lacks is
// passed over.
void JXSXObjectOf(const JXSObject& obj, int adminKind, JXAdmObject* out,
                  const std::vector<JXLONG>* keep) {
    out->attrs.clear();
    if (keep) {
        for (JXLONG id : *keep) {
            auto it = obj.attrs.find(id);
            if (it != obj.attrs.end())
                out->attrs.emplace_hint(out->attrs.end(), id, JXSXValueOf(it->second));
        }
    } else {
        for (const auto& [id, a] : obj.attrs)
            out->attrs.emplace_hint(out->attrs.end(), id, JXSXValueOf(a));
    }
    // A local queue answers its depth and open counts as they are now.
    JXLONG live = 0;
    // Only ids already copied are overwritten, so a live value never brings in an attribute that
    // keep left out or that the object does not carry.
    if (obj.queue)
        for (JXLONG id : JXSQueue::liveIds)
            if (out->Has(id) && obj.queue->Live(id, &live)) out->attrs[id] = JXAdmValue::Int(live);
    // The name of these two record kinds is read from the attributes just copied, not from the
    // object, so a keep list for them has to include the kind's key parameter.
    const JXTabKindDef* k = JXTabFindKind(adminKind);
    // Records of channel authentication and authority answer by their profile.
    out->name = k && (adminKind == JXTAB_K_CHLAUTH || adminKind == JXTAB_K_AUTHREC)
                    ? out->Str(k->keyParm)
                    : obj.name;
}

namespace {

// True when a change to an object can change the queue manager's cluster record: the queue
// manager itself, namelists, cluster channels and the queues of a cluster.
template <typename Object> bool JXSXClusterRelevant(int kind, const Object& o) {
    // A template because Put asks the same question of two types, the command server's new object
    // and the engine's existing one; both answer Int and Str by attribute id.
    switch (kind) {
    case JXTAB_K_QMGR:
    case JXTAB_K_NAMELIST:
        return true;
    case JXTAB_K_CHANNEL:
        return o.Int(1511) == JXCHT_CLUSRCVR || o.Int(1511) == JXCHT_CLUSSDR;
    case JXTAB_K_QUEUE:
        return !o.Str(2029).empty() || !o.Str(2030).empty();
    default:
        return false;
    }
}

// The bytes are copied as they are, not turned into digits: a 24-byte connection id gives a string
// of 24 characters that may include zero bytes. Act compares connection ids in this same raw form.
std::string JXSXHex(const uint8_t* p, size_t n) {
    return std::string(reinterpret_cast<const char*>(p), n);
}

// The public methods that touch objects or run-time state take the engine lock themselves, while
// the private helpers expect it taken. A method that needs another public one has to let the lock
// go first, as Status does before it calls List.
class JXSXStore : public JXAdmStore {
  public:
    JXSXStore(JXSEngine&, JXSEngineState& s) : s_(s) {}

    std::string QmName() override { return s_.config.qmName; }
    JXLONG Platform() override {
        JXSLock lock(s_.mu);
        return JXSQmInt(s_, JXIA_PLATFORM, s_.config.platform);
    }
    void List(int kind, const std::string& prefix, std::vector<JXAdmObject>* out) override;
    void ListInParts(int kind, const std::string& prefix, const std::vector<JXLONG>* keep,
                     const std::function<void(std::vector<JXAdmObject>&)>& part) override;
    bool Find(int kind, const std::string& name, JXAdmObject* out) override;
    JXLONG Put(int kind, const JXAdmObject& obj, bool created) override;
    JXLONG Delete(int kind, const JXAdmObject& obj, const JXAdmCall& call) override;
    JXLONG Status(int kind, const JXAdmCall& call, std::vector<JXAdmObject>* out) override;
    JXLONG Act(const JXAdmCall& call, const JXAdmObject* obj,
               std::vector<JXAdmObject>* out) override;
    void ConfigEvent(JXLONG reason, int kind, const JXAdmObject& obj,
                     const JXAdmOrigin& origin) override;
    JXLONG Escape(const std::string& text, std::vector<std::string>* out) override;

    // Not owned. The server is built over this store, so JXSXStart can set this only after both
    // exist; while it is null, Escape falls back to the base class.
    JXAdmServer* server = nullptr;

  private:
    void QueueStatus(const JXAdmCall& call, std::vector<JXAdmObject>* out);
    void Connections(const JXAdmCall& call, std::vector<JXAdmObject>* out);
    void Subscriptions(std::vector<JXAdmObject>* out);
    JXLONG ResetStatistics(const JXAdmCall& call, std::vector<JXAdmObject>* out);

    JXSEngineState& s_;
};

// Appends to out the objects whose name starts with prefix. The table is ordered by name, so the
// matches lie together: the scan starts at the first key not below the prefix and stops at the
// first that does not begin with it. An empty prefix takes the whole table.
void JXSXStore::List(int kind, const std::string& prefix, std::vector<JXAdmObject>* out) {
    int ek = JXSXEngineKind(kind);
    if (ek < 0) return;
    JXSLock lock(s_.mu);
    const auto& objects = s_.objects[ek];
    for (auto it = objects.lower_bound(prefix); it != objects.end(); ++it) {
        if (it->first.compare(0, prefix.size(), prefix) != 0) break;
        out->emplace_back();
        JXSXObjectOf(*it->second, kind, &out->back());
    }
    if (kind == JXTAB_K_QUEUE && s_.x) {
        // The cluster queues of the other members, each beside the queues of its name.
        size_t own = out->size();
        JXSXClusterQueues(s_, prefix, out);
        // The sort is needed only when cluster queues were appended behind the local ones. It is
        // stable, so a local queue stays ahead of cluster queues of the same name.
        if (out->size() > own)
            std::stable_sort(
                out->begin(), out->end(),
                [](const JXAdmObject& a, const JXAdmObject& b) { return a.name < b.name; });
    }
    // Subscriptions made by applications live in the engine's subs, not in its object table.
    // Subscriptions gathers them without regard to the prefix, so the prefix is tested here, and
    // the merged list is sorted by name again.
    if (kind == JXTAB_K_SUB) {
        std::vector<JXAdmObject> api;
        Subscriptions(&api);
        for (JXAdmObject& o : api)
            if (o.name.compare(0, prefix.size(), prefix) == 0) out->push_back(std::move(o));
        std::sort(out->begin(), out->end(),
                  [](const JXAdmObject& a, const JXAdmObject& b) { return a.name < b.name; });
    }
}

// The engine's lock is let go between parts, so that the replies of one part are put (which
// takes it) while the next waits; the first part is small, for the first reply to leave at
// once. Lists merged with others (the cluster queues of other members, subscriptions made
// through the API) are one part.
void JXSXStore::ListInParts(int kind, const std::string& prefix, const std::vector<JXLONG>* keep,
                            const std::function<void(std::vector<JXAdmObject>&)>& part) {
    int ek = JXSXEngineKind(kind);
    if (ek < 0 || kind == JXTAB_K_SUB) return JXAdmStore::ListInParts(kind, prefix, keep, part);
    // The place is remembered as a key, not as an iterator, because objects may come and go while
    // the lock is free. Going on from the first key above it works even if that object has been
    // deleted; an object added behind it is missed, one added ahead is listed.
    std::string after; // the key of the last object copied
    bool begun = false, more = true;
    std::vector<JXAdmObject> some;
    while (more) {
        some.clear();
        {
            JXSLock lock(s_.mu);
            // Asked once, before anything has been delivered. If other members have matching
            // queues, the whole list has to be merged and sorted, so the work goes to the base
            // class instead.
            if (!begun && kind == JXTAB_K_QUEUE && s_.x) {
                JXSXClusterQueues(s_, prefix, &some);
                if (!some.empty()) {
                    // The lock is let go by hand because the return would otherwise keep it during
                    // the base class call, and List takes it itself.
                    lock.unlock();
                    some.clear();
                    return JXAdmStore::ListInParts(kind, prefix, keep, part);
                }
            }
            const auto& objects = s_.objects[ek];
            auto it = begun ? objects.upper_bound(after) : objects.lower_bound(prefix);
            // A list of 100 matching objects is delivered as parts of 4, 64 and 32.
            size_t room = begun ? 64 : 4;
            for (; it != objects.end() && some.size() < room; ++it) {
                if (it->first.compare(0, prefix.size(), prefix) != 0) break;
                some.emplace_back();
                JXSXObjectOf(*it->second, kind, &some.back(), keep);
                after = it->first;
            }
            // Looks at the next key while the lock is still held. With exactly 4 matches the first
            // part takes them all, this turns false, and no second round is made for nothing.
            more = it != objects.end() && it->first.compare(0, prefix.size(), prefix) == 0;
            begun = true;
        }
        // Runs after the block above has let the lock go, since the callback may put replies. It
        // is not called for an empty part, so a list without matches makes no call at all.
        if (!some.empty()) part(some);
    }
}

bool JXSXStore::Find(int kind, const std::string& name, JXAdmObject* out) {
    int ek = JXSXEngineKind(kind);
    if (ek < 0) return false;
    JXSLock lock(s_.mu);
    // These records are stored under the composite key of JXAdmRecordKey but asked for by their
    // profile, so a direct lookup would not do. The scan begins at name and goes on while keys
    // begin with it: a search for A passes over a record whose profile is AB. The first record
    // with exactly this profile is the answer.
    if (kind == JXTAB_K_CHLAUTH || kind == JXTAB_K_AUTHREC) {
        for (auto it = s_.objects[ek].lower_bound(name); it != s_.objects[ek].end(); ++it) {
            JXAdmObject o;
            JXSXObjectOf(*it->second, kind, &o);
            if (o.name == name) {
                *out = o;
                return true;
            }
            if (it->first.compare(0, name.size(), name) != 0) break;
        }
        return false;
    }
    JXSObjectPtr obj = JXSFindObject(s_, JXSKind(ek), name);
    if (!obj) return false;
    JXSXObjectOf(*obj, kind, out);
    return true;
}

// Creates or replaces, going by whether the key exists under the lock and not by the created
// argument. A replacement is complete: an attribute missing from obj is gone from the engine's
// object afterwards. Either way the object is journalled in its new form.
JXLONG JXSXStore::Put(int kind, const JXAdmObject& obj, bool created) {
    int ek = JXSXEngineKind(kind);
    if (ek < 0) return JXRCCF_CFH_COMMAND_ERROR;
    std::string key =
        kind == JXTAB_K_CHLAUTH || kind == JXTAB_K_AUTHREC ? JXAdmRecordKey(kind, obj) : obj.name;
    JXSLock lock(s_.mu);
    JXSObjectPtr existing = JXSFindObject(s_, JXSKind(ek), key);
    // Both the new and the existing form are tested, before the attributes are replaced, because
    // leaving a cluster matters as much as joining one. A queue whose 2029 goes from a name to
    // empty is relevant only by its old form.
    if (JXSXClusterRelevant(kind, obj) || (existing && JXSXClusterRelevant(kind, *existing)))
        JXSXClusterChanged(s_);
    JXSAttrs attrs;
    for (const auto& [id, v] : obj.attrs)
        attrs[id] = JXSXAttrOf(v);
    if (existing) {
        // Read before the attributes are overwritten, to tell below whether this change flipped
        // the inhibit state. The queue's waiters are woken on a flip in either direction, to look
        // at the state again; other changes leave them asleep.
        bool wasGetInhibited = existing->Int(JXIA_INHIBIT_GET) == JXQA_GET_INHIBITED;
        // The object is changed in place, so whoever holds a pointer to it, such as an open
        // handle, sees the new attributes.
        existing->attrs = attrs;
        JXSJournalObject(s_, *existing);
        if (existing->queue &&
            (existing->Int(JXIA_INHIBIT_GET) == JXQA_GET_INHIBITED) != wasGetInhibited)
            existing->queue->cv.notify_all();
    } else {
        auto made = std::make_shared<JXSObject>();
        made->kind = JXSKind(ek);
        made->name = key;
        made->attrs = attrs;
        JXSInsertObject(s_, made);
        JXSJournalObject(s_, *made);
    }
    (void)created;
    return 0;
}

// Refusals leave the object in place: a queue in use or still holding messages, an active channel
// and a running listener are not deleted. The lock is held from the lookup to the removal, so none
// of these states can change in between.
JXLONG JXSXStore::Delete(int kind, const JXAdmObject& obj, const JXAdmCall& call) {
    int ek = JXSXEngineKind(kind);
    if (ek < 0) return JXRCCF_CFH_COMMAND_ERROR;
    std::string key =
        kind == JXTAB_K_CHLAUTH || kind == JXTAB_K_AUTHREC ? JXAdmRecordKey(kind, obj) : obj.name;
    JXSLock lock(s_.mu);
    JXSObjectPtr o = JXSFindObject(s_, JXSKind(ek), key);
    if (!o) return JXRC_UNKNOWN_OBJECT_NAME;
    if (JXSXClusterRelevant(kind, *o)) JXSXClusterChanged(s_);
    if (o->queue) {
        const JXSQueue& q = *o->queue;
        // Open handles and uncommitted gets or puts refuse the deletion even when force is given;
        // force only overrides the test for messages below.
        if (q.openInput + q.openOutput > 0 || q.pendingGets + q.pendingPuts > 0)
            return JXRCCF_OBJECT_OPEN;
        // A closed queue with 3 messages is refused unless the command carries a force value of
        // exactly 1; then the queue goes together with its messages.
        if (q.Depth() > 0 && call.IntOr(JXIACF_FORCE, 0) != 1) return JXRCCF_Q_NOT_EMPTY;
        JXSDeleteQueue(s_, o);
        // Without this a later queue of the same name would take over the old counters and put and
        // get times.
        s_.x->qstats.erase(key);
        return 0;
    }
    if (kind == JXTAB_K_CHANNEL && JXSXChannelActive(s_, key)) return JXRCCF_CHANNEL_ACTIVE;
    if (kind == JXTAB_K_LISTENER && s_.x->listeners.count(key)) return JXRCCF_OBJECT_OPEN;
    JXSJournalObjectDelete(s_, *o);
    JXSRemoveObject(s_, o);
    // Drops the started state too, or a new service of the same name would show as running without
    // having been started.
    if (kind == JXTAB_K_SERVICE) s_.x->services.erase(key);
    return 0;
}

// One record per local queue (1103 = 1105), or per handle open on it (1104).
void JXSXStore::QueueStatus(const JXAdmCall& call, std::vector<JXAdmObject>* out) {
    // Any value other than 1104 gives queue records, as does leaving the parameter out.
    bool handles = call.IntOr(1103, 1105) == 1104;
    // Narrows handle records only: 2 keeps handles open for input, 3 those open for output, and
    // other values keep them all.
    JXLONG openType = call.IntOr(1023, 1);
    int64_t now = JXSWallMs();
    for (const auto& [name, obj] : s_.objects[JXSK_QUEUE]) {
        // Queue objects without a message queue behind them have no run-time state to report.
        if (!obj->queue || !call.Matches(name)) continue;
        const JXSQueue& q = *obj->queue;
        if (!handles) {
            JXAdmObject r;
            r.name = name;
            r.attrs[2016] = JXAdmValue::Str(name);
            r.attrs[1103] = JXAdmValue::Int(1105);
            JXLONG live = 0;
            for (JXLONG id : JXSQueue::liveIds)
                if (q.Live(id, &live)) r.attrs[id] = JXAdmValue::Int(live);
            r.attrs[1027] = JXAdmValue::Int(q.pendingGets + q.pendingPuts > 0 ? 1 : 0);
            JXLONG age = -1;
            if (!q.msgs.Empty()) {
                // The age comes from the smallest put time, found by walking every message, so it
                // costs time in proportion to the depth while the lock is held. Starting at now
                // keeps a put time in the future from giving a negative age. With the oldest
                // message 2500 ms old the answer is 2 seconds; an empty queue answers 0.
                int64_t oldest = now;
                q.msgs.ForEach([&](const JXSMessage* m) { oldest = std::min(oldest, m->putMs); });
                age = JXLONG((now - oldest) / 1000);
            } else {
                age = 0;
            }
            r.attrs[1227] = JXAdmValue::Int(age);
            r.attrs[1226] = JXAdmValue::IntList({0, 0});
            r.attrs[123] = JXAdmValue::Int(obj->Int(123, -3));
            const JXSXQueueStats& st = JXSXStatsOf(s_, name);
            r.attrs[3128] = JXAdmValue::Str(st.lastPutDate);
            r.attrs[3129] = JXAdmValue::Str(st.lastPutTime);
            r.attrs[3130] = JXAdmValue::Str(st.lastGetDate);
            r.attrs[3131] = JXAdmValue::Str(st.lastGetTime);
            out->push_back(std::move(r));
            continue;
        }
        for (JXSConn* c : s_.conns) {
            for (const auto& [hobj, h] : c->handles) {
                // Handles are matched by the queue they lead to, not by the name they were opened
                // with. A handle without a queue matches none.
                if (h->queue.get() != &q) continue;
                bool input =
                    h->options & (JXOO_INPUT_AS_Q_DEF | JXOO_INPUT_SHARED | JXOO_INPUT_EXCLUSIVE);
                bool output = h->options & JXOO_OUTPUT;
                // A handle open for both input and output passes either filter. One open only to
                // browse, inquire or set passes neither, and shows only when all handles are asked
                // for.
                if ((openType == 2 && !input) || (openType == 3 && !output)) continue;
                JXAdmObject r;
                r.name = name;
                r.attrs[2016] = JXAdmValue::Str(name);
                r.attrs[1103] = JXAdmValue::Int(1104);
                r.attrs[3058] = JXAdmValue::Str(JXWText(c->applName, sizeof c->applName));
                r.attrs[1] = JXAdmValue::Int(c->args.applType);
                r.attrs[1024] = JXAdmValue::Int(c->args.pid);
                r.attrs[1025] = JXAdmValue::Int(c->args.tid);
                r.attrs[3025] = JXAdmValue::Str(JXWText(c->userIdentifier, 12));
                r.attrs[3501] = JXAdmValue::Str(c->args.clientBinding ? c->args.channelName : "");
                r.attrs[3506] = JXAdmValue::Str(c->args.clientBinding ? c->args.peerAddress : "");
                // 0 means not open for input, 2 open for exclusive input, and 1 open for input in
                // one of the other two ways.
                r.attrs[1098] = JXAdmValue::Int(!input                                ? 0
                                                : (h->options & JXOO_INPUT_EXCLUSIVE) ? 2
                                                                                      : 1);
                r.attrs[1099] = JXAdmValue::Int(output ? 1 : 0);
                r.attrs[1102] = JXAdmValue::Int(h->options & JXOO_BROWSE ? 1 : 0);
                r.attrs[1101] = JXAdmValue::Int(h->options & JXOO_INQUIRE ? 1 : 0);
                r.attrs[1100] = JXAdmValue::Int(h->options & JXOO_SET ? 1 : 0);
                r.attrs[1022] = JXAdmValue::Int(h->options);
                r.attrs[1028] = JXAdmValue::Int(1);
                r.attrs[1027] = JXAdmValue::Int(c->UowCount() ? 1 : 0);
                r.attrs[1132] = JXAdmValue::Int(0);
                r.attrs[7009] = JXAdmValue::Bytes(JXSXHex(c->connId, 24));
                out->push_back(std::move(r));
            }
        }
    }
}

// One record per application connection (1110 = 1111), per handle (1112) or both (1113).
void JXSXStore::Connections(const JXAdmCall& call, std::vector<JXAdmObject>* out) {
    // The connection record is built first and then serves as the base of each handle record, so
    // those carry the connection's attributes too. A connection with two handles gives one record
    // for 1111, two for 1112 and three for 1113.
    JXLONG type = call.IntOr(1110, 1111);
    for (JXSConn* c : s_.conns) {
        // The queue manager's own connections are not shown, and Act does not let them be stopped
        // either.
        if (c->args.internal) continue;
        JXAdmObject base;
        // The raw id doubles as the record's name, the form in which the stop command compares it.
        base.name = JXSXHex(c->connId, 24);
        base.attrs[7006] = JXAdmValue::Bytes(base.name);
        base.attrs[1110] = JXAdmValue::Int(1111);
        base.attrs[3058] = JXAdmValue::Str(JXWText(c->applName, sizeof c->applName));
        base.attrs[3174] = JXAdmValue::Str("");
        base.attrs[1] = JXAdmValue::Int(c->args.applType);
        base.attrs[1024] = JXAdmValue::Int(c->args.pid);
        base.attrs[1025] = JXAdmValue::Int(c->args.tid);
        base.attrs[3025] = JXAdmValue::Str(JXWText(c->userIdentifier, 12));
        base.attrs[3501] = JXAdmValue::Str(c->args.clientBinding ? c->args.channelName : "");
        base.attrs[3506] = JXAdmValue::Str(c->args.peerAddress);
        base.attrs[1108] = JXAdmValue::Int(c->args.cnoOptions);
        base.attrs[1128] = JXAdmValue::Int(c->UowCount() ? 1 : 0);
        base.attrs[1132] = JXAdmValue::Int(0);
        if (type != 1112) out->push_back(base);
        if (type == 1111) continue;
        for (const auto& [hobj, h] : c->handles) {
            JXAdmObject r = base;
            r.attrs[1110] = JXAdmValue::Int(1112);
            // A handle may have no object behind it; it is still listed, with an empty name.
            r.attrs[3046] = JXAdmValue::Str(h->object ? h->object->name : "");
            r.attrs[1016] = JXAdmValue::Int(h->objectType);
            r.attrs[1022] = JXAdmValue::Int(h->options);
            r.attrs[1028] = JXAdmValue::Int(1);
            r.attrs[189] = JXAdmValue::Int(0);
            out->push_back(std::move(r));
        }
    }
}

// The subscriptions applications made, as subscription objects of type API (lock held).
void JXSXStore::Subscriptions(std::vector<JXAdmObject>* out) {
    for (const auto& [id, sub] : s_.subs) {
        // Subscription objects are listed and searched by name, so one without a name is left out.
        if (sub->name.empty()) continue;
        JXAdmObject o;
        // The default template is laid down first, so that an attribute not set below still has a
        // value; the lines after it overwrite what the engine knows.
        JXAdmTemplateObject(JXTabFindDefTemplate("SUB"), &o);
        o.name = sub->name;
        o.attrs[3152] = JXAdmValue::Str(sub->name);
        // Makes a 24-byte id from the engine's number: 16 zero bytes, then the number in 8 bytes
        // with the highest first. For 258 the last two bytes are 1 and 2 and the rest are zero.
        uint8_t sid[24] = {0};
        for (int i = 0; i < 8; ++i)
            sid[16 + i] = uint8_t(uint64_t(id) >> (56 - 8 * i));
        o.attrs[7016] = JXAdmValue::Bytes(JXSXHex(sid, 24));
        o.attrs[1289] = JXAdmValue::Int(1);
        o.attrs[2094] = JXAdmValue::Str(sub->topicString);
        o.attrs[3154] = JXAdmValue::Str(sub->destQueue);
        o.attrs[3153] = JXAdmValue::Str(sub->destQMgr);
        o.attrs[1274] = JXAdmValue::Int(sub->durable ? 1 : 2);
        o.attrs[1273] = JXAdmValue::Int(sub->managed ? 1 : 2);
        o.attrs[3159] = JXAdmValue::Str(sub->userData);
        o.attrs[3160] = JXAdmValue::Str(sub->selection);
        out->push_back(std::move(o));
    }
}

// Reports and resets each matching queue in one step. The caller holds the lock throughout, so no
// message falls between the report and the new count or is counted in both.
JXLONG JXSXStore::ResetStatistics(const JXAdmCall& call, std::vector<JXAdmObject>* out) {
    int64_t now = JXSWallMs();
    for (const auto& [name, obj] : s_.objects[JXSK_QUEUE]) {
        if (!obj->queue || !call.Matches(name)) continue;
        JXSXQueueStats& st = JXSXStatsOf(s_, name);
        JXAdmObject r;
        r.name = name;
        r.attrs[2016] = JXAdmValue::Str(name);
        // Whole seconds since the last reset: 5999 ms answers 5.
        r.attrs[35] = JXAdmValue::Int(JXLONG((now - st.resetMs) / 1000));
        // The current depth is taken into account as well, so the answer is never below what the
        // queue holds now: a remembered 5 with 7 messages present answers 7.
        r.attrs[36] = JXAdmValue::Int(std::max(st.highDepth, JXLONG(obj->queue->Depth())));
        r.attrs[37] = JXAdmValue::Int(st.msgsIn);
        r.attrs[38] = JXAdmValue::Int(st.msgsOut);
        out->push_back(std::move(r));
        st.resetMs = now;
        // The new period begins at the present depth, not at zero, because the messages already
        // there belong to it.
        st.highDepth = JXLONG(obj->queue->Depth());
        st.msgsIn = st.msgsOut = 0;
    }
    return 0;
}

JXLONG JXSXStore::Status(int kind, const JXAdmCall& call, std::vector<JXAdmObject>* out) {
    JXSLock lock(s_.mu);
    switch (kind) {
    case JXTAB_K_QSTATUS:
        QueueStatus(call, out);
        return 0;
    case JXTAB_K_CONN:
        Connections(call, out);
        return 0;
    case JXTAB_K_CHSTATUS:
        JXSXChannelStatus(s_, call, out);
        return 0;
    case JXTAB_K_CLUSQMGR:
        JXSXClusterQmgrs(s_, call, out);
        return 0;
    case JXTAB_K_SVSTATUS:
        // An entry in the map is itself the sign that the service runs, so a stopped service gives
        // no record. Entries without a service object are passed over, as its attributes make up
        // most of the answer.
        for (const auto& [name, svc] : s_.x->services) {
            JXSObjectPtr obj = JXSFindObject(s_, JXSK_SERVICE, name);
            if (!obj) continue;
            JXAdmObject r;
            JXSXObjectOf(*obj, JXTAB_K_SERVICE, &r);
            r.attrs[1260] = JXAdmValue::Int(JXSVC_STATUS_RUNNING);
            r.attrs[1024] = JXAdmValue::Int(0);
            r.attrs[3144] = JXAdmValue::Str(svc.date);
            r.attrs[3145] = JXAdmValue::Str(svc.time);
            out->push_back(std::move(r));
        }
        return 0;
    case JXTAB_K_LSSTATUS:
        // Works as for services: only started listeners have an entry here.
        for (const auto& [name, l] : s_.x->listeners) {
            JXSObjectPtr obj = JXSFindObject(s_, JXSK_LISTENER, name);
            if (!obj) continue;
            JXAdmObject r;
            JXSXObjectOf(*obj, JXTAB_K_LISTENER, &r);
            r.attrs[1599] = JXAdmValue::Int(JXSVC_STATUS_RUNNING);
            r.attrs[1522] = JXAdmValue::Int(l->port);
            // The listener is a thread of this process, so the process id is the queue manager's
            // own.
            r.attrs[1024] = JXAdmValue::Int(JXLONG(JXSCurrentPid()));
            r.attrs[3556] = JXAdmValue::Str(l->date);
            r.attrs[3557] = JXAdmValue::Str(l->time);
            out->push_back(std::move(r));
        }
        return 0;
    case JXTAB_K_SBSTATUS: {
        // List takes the lock itself, so it has to be let go here. From here on the code works
        // only on the copies List returned.
        lock.unlock();
        std::vector<JXAdmObject> subs;
        List(JXTAB_K_SUB, "", &subs);
        for (JXAdmObject& o : subs) {
            JXAdmObject r;
            r.name = o.name;
            // The test comes first because indexing the map would add an empty attribute where
            // there is none.
            for (JXLONG id : {3152, 7016, 1289, 1274, 3156})
                if (o.Has(id)) r.attrs[id] = o.attrs[id];
            r.attrs[7006] = JXAdmValue::Bytes(std::string(24, '\0'));
            r.attrs[1290] = JXAdmValue::Int(0);
            for (JXLONG id : {2098, 3168})
                r.attrs[id] = JXAdmValue::Str("");
            for (JXLONG id : {2099, 3167})
                r.attrs[id] = JXAdmValue::Str("");
            out->push_back(std::move(r));
        }
        return 0;
    }
    case JXTAB_K_TPSTATUS: {
        // Only 1295, also the default, gives the details; with another type a record holds just
        // the topic string and the type asked for.
        JXLONG type = call.IntOr(1302, 1295);
        for (const auto& [name, obj] : s_.objects[JXSK_TOPIC]) {
            std::string topic = obj->Str(JXCA_TOPIC_STRING);
            if (name == JXSN_DEFAULT_TOPIC) continue;
            JXAdmObject r;
            r.name = topic;
            r.attrs[2094] = JXAdmValue::Str(topic);
            r.attrs[1302] = JXAdmValue::Int(type);
            if (type == 1295) {
                JXAdmObject def;
                JXSXObjectOf(*obj, JXTAB_K_TOPIC, &def);
                for (JXLONG id :
                     {208, 2029, 181, 182, 175, 185, 6, 184, 195, 196, 219, 218, 2096, 2097, 234})
                    if (def.Has(id)) r.attrs[id] = def.attrs[id];
                r.attrs[2105] = JXAdmValue::Str(name);
                r.attrs[1300] = JXAdmValue::Int(s_.retained.count(topic) ? 1 : 0);
                JXLONG subs = 0;
                // Counts the subscriptions whose topic string equals this one exactly; one made
                // higher or lower in the topic tree does not count.
                for (const auto& [id, sub] : s_.subs)
                    if (sub->topicString == topic) ++subs;
                r.attrs[204] = JXAdmValue::Int(subs);
                r.attrs[215] = JXAdmValue::Int(0);
            }
            out->push_back(std::move(r));
        }
        return 0;
    }
    default:
        return JXRCCF_CFH_COMMAND_ERROR;
    }
}

JXLONG JXSXStore::Act(const JXAdmCall& call, const JXAdmObject* obj,
                      std::vector<JXAdmObject>* out) {
    JXSLock lock(s_.mu);
    // The object's name is preferred; the name in the call serves commands that come without an
    // object.
    std::string name = obj ? obj->name : call.name;
    switch (call.cmd->code) {
    case JXCMD_CLEAR_Q: {
        JXSObjectPtr o = JXSFindObject(s_, JXSK_QUEUE, name);
        if (!o || !o->queue) return JXRCCF_OBJECT_WRONG_TYPE;
        JXSQueue& q = *o->queue;
        // Clearing has no force option: an open handle or an uncommitted message refuses it.
        if (q.openInput + q.openOutput > 0 || q.pendingGets + q.pendingPuts > 0)
            return JXRCCF_OBJECT_OPEN;
        JXSJournalClear(s_, q.name);
        JXSQueueClear(s_, q);
        return 0;
    }
    case JXCMD_RESET_Q_STATS:
        return ResetStatistics(call, out);
    case JXCMD_START_SERVICE: {
        std::string date, time;
        JXAdmFormatNow(&date, &time);
        // Starting a service again is no error; it replaces the date and time.
        s_.x->services[name] = JXSXService{date, time};
        return 0;
    }
    case JXCMD_STOP_SERVICE:
        // Erase answers how many entries went, so 0 means that the service was not started.
        if (!s_.x->services.erase(name)) return JXRCCF_OBJECT_WRONG_TYPE;
        return 0;
    case JXCMD_START_CHANNEL_LISTENER: {
        JXSObjectPtr o = JXSFindObject(s_, JXSK_LISTENER, name);
        return o ? JXSXStartListener(s_, *o) : JXRC_UNKNOWN_OBJECT_NAME;
    }
    case JXCMD_STOP_CHANNEL_LISTENER:
        return JXSXStopListener(s_, name);
    case JXCMD_STOP_CONNECTION:
        // The name has to be a full 24-byte connection id. The comparison is cut to the length of
        // the name so that a short one is not read past its end, and the length test then keeps a
        // matching beginning from counting as a match.
        for (JXSConn* c : s_.conns)
            if (!c->args.internal &&
                std::memcmp(c->connId, call.name.data(), std::min<size_t>(24, call.name.size())) ==
                    0 &&
                call.name.size() == 24) {
                // The connection is only marked and, where it has a dropper, told to drop; it
                // stays in the engine's list here. The dropper runs with the engine lock held.
                c->broken = true;
                if (c->dropper) c->dropper();
                return 0;
            }
        return JXRC_UNKNOWN_OBJECT_NAME;
    default:
        // The lock itself is handed on with the call, so the channel code has the means to let it
        // go while it works.
        return JXSXChannelAct(s_, lock, call, name, out);
    }
}

void JXSXStore::ConfigEvent(JXLONG reason, int kind, const JXAdmObject& obj,
                            const JXAdmOrigin& origin) {
    // Kinds without an administrative object type have no configuration event, which is settled
    // before the lock is taken.
    if (!JXAdmObjectType(kind)) return;
    JXSLock lock(s_.mu);
    JXSXRaise(s_, JXAdmConfigEvent(reason, s_.config.qmName, kind, obj, origin), nullptr);
}

JXLONG JXSXStore::Escape(const std::string& text, std::vector<std::string>* out) {
    if (!server) return JXAdmStore::Escape(text, out);
    JXAdmScriptStyle style;
    style.qmName = s_.config.qmName;
    style.scopeCount = s_.config.scriptScope;
    // The script's commands come back into this store through the server, and its methods take the
    // engine lock, so the lock must not be held here.
    return JXAdmRunScript(*server, text, JXAdmOrigin{}, style, out);
}

// How many replies of one answer, or how long, their waiters' wakes are held back at most.
constexpr int JXSX_REPLY_BATCH = 32;
constexpr auto JXSX_REPLY_BATCH_TIME = std::chrono::milliseconds(2);

// The handler of the command queue: every request runs through the command server.
void JXSXHandleCommand(JXAdmServer& server, JXSEngine& engine, JXSConn* conn, const JXMD& md,
                       const std::vector<uint8_t>& data) {
    std::string replyQ = JXWText(md.ReplyToQ, sizeof md.ReplyToQ);
    // Both checks come before the server sees the message, so a refused message has had no effect
    // when it goes to the dead-letter queue. A request without a reply queue is stopped as well,
    // since its answer would have nowhere to go.
    if (std::memcmp(md.Format, JXFMT_ADMIN, 8) != 0) {
        JXSXToDeadLetter(engine, conn, md, data, JXRC_FORMAT_ERROR, JXSN_ADMIN_COMMAND_QUEUE,
                         engine.Config().qmName);
        return;
    }
    if (md.MsgType == JXMT_REQUEST && replyQ.empty()) {
        JXSXToDeadLetter(engine, conn, md, data, JXRC_MISSING_REPLY_TO_Q, JXSN_ADMIN_COMMAND_QUEUE,
                         engine.Config().qmName);
        return;
    }
    JXAdmOrigin origin;
    origin.user = JXWText(md.UserIdentifier, sizeof md.UserIdentifier);
    origin.applName = JXWText(md.PutApplName, sizeof md.PutApplName);
    origin.applType = md.PutApplType;
    origin.origin = 3;
    JXAdmReplies replies;
    // Keeps the reply queue open from one reply to the next, so that a long answer does not open
    // it each time; it is closed at the end of the function.
    JXSReplyQueue held;
    // The replies of a long answer wake their queue's waiters (a get, a sender of read ahead)
    // a few at a time: woken for each, a sender would take the lock, send one message and
    // sleep again for every reply. A batch is let go after a few replies or a moment, and
    // with the answer's last reply.
    std::optional<JXSDeferredWakes> batch;
    int batched = 0;
    std::chrono::steady_clock::time_point batchStart;
    // The callback refers to local variables, so it may run only while this call does. It is set
    // for requests alone.
    if (md.MsgType == JXMT_REQUEST)
        replies.deliver = [&](const std::vector<uint8_t>& reply) {
            if (!batch) {
                batch.emplace();
                batchStart = std::chrono::steady_clock::now();
            }
            JXSXPutReply(engine, conn, md, JXFMT_ADMIN, reply, &held);
            JXCFH header = JXCFH_DEFAULT;
            // Copied out because the bytes of a reply need not be aligned for the structure. A
            // reply shorter than the header leaves the default values in place.
            if (reply.size() >= sizeof header) std::memcpy(&header, reply.data(), sizeof header);
            // An answer of 70 quick replies wakes its waiters after 32, 64 and 70. The time is
            // looked at only when a reply is delivered, so a pause between two replies can hold
            // the wakes for longer than the limit.
            if (++batched >= JXSX_REPLY_BATCH || header.Control == JXCFC_LAST ||
                std::chrono::steady_clock::now() - batchStart >= JXSX_REPLY_BATCH_TIME) {
                batch.reset();
                batched = 0;
            }
        };
    server.Handle(data.data(), data.size(), origin, &replies);
    // Lets go of a batch still open when the answer ended without a reply marked as the last;
    // otherwise those waiters would wait for the end of the function.
    batch.reset();
    if (md.MsgType == JXMT_REQUEST) { // a datagram is carried out, not answered
        // Puts what is left in messages after the call, as opposed to what went out through the
        // callback.
        for (const std::vector<uint8_t>& reply : replies.messages)
            JXSXPutReply(engine, conn, md, JXFMT_ADMIN, reply, &held);
    }
    // The handle is still unusable when no reply opened the queue, and then there is nothing to
    // close.
    if (held.hobj != JXHO_UNUSABLE_HOBJ) engine.Close(conn, &held.hobj, JXCO_NONE);
}

} // namespace

std::unique_ptr<JXAdmStore> JXSXMakeStore(JXSEngine& engine, JXSEngineState& s) {
    return std::make_unique<JXSXStore>(engine, s);
}

void JXSXPutReply(JXSEngine& engine, JXSConn* conn, const JXMD& request, const char* format,
                  const std::vector<uint8_t>& data, JXSReplyQueue* held) {
    JXMD sent;
    JXSResult r =
        JXSCommandReply(engine, conn, request, data.data(), data.size(), format, &sent, held);
    // On failure the dead-letter copy uses the reply's own descriptor in sent, not the request's,
    // while the destination in its header is the reply queue the request named.
    if (!r.Failed()) return;
    // A reply that cannot be put (a full reply queue, say) goes to the dead-letter queue with
    // the reason; without one it is lost, and counted.
    JXLONG dead = JXSXToDeadLetter(engine, conn, sent, data, r.reason,
                                   JXWText(request.ReplyToQ, sizeof request.ReplyToQ),
                                   JXWText(request.ReplyToQMgr, sizeof request.ReplyToQMgr));
    // The counters belong to the engine's state, so they are changed through it. Any reason other
    // than 0 counts as lost, including that no dead-letter queue is named.
    engine.WithState([dead](JXSEngineState& s) {
        if (!s.x) return;
        if (dead == 0)
            ++s.x->repliesDeadLettered;
        else
            ++s.x->repliesLost;
    });
}

JXLONG JXSXToDeadLetter(JXSEngine& engine, JXSConn* conn, const JXMD& md,
                        const std::vector<uint8_t>& data, JXLONG reason, const std::string& destQ,
                        const std::string& destQm, bool syncpoint) {
    std::string dlq;
    // Only the name is fetched under the lock; the put comes later, outside this call, because
    // putting takes the lock itself.
    engine.WithState([&](JXSEngineState& s) {
        JXSObjectPtr qm = JXSQmgrObject(s);
        dlq = qm ? qm->Str(JXCA_DEAD_LETTER_Q_NAME) : std::string();
    });
    if (dlq.empty()) return JXRC_UNKNOWN_OBJECT_NAME;
    JXDLH dlh;
    // Fields not set below go out as zero bytes instead of whatever was in memory.
    std::memset(&dlh, 0, sizeof dlh);
    std::memcpy(dlh.StrucId, JXDLH_STRUC_ID, 4);
    dlh.Version = JXDLH_VERSION_1;
    dlh.Reason = reason;
    JXWPad(dlh.DestQName, sizeof dlh.DestQName, destQ);
    JXWPad(dlh.DestQMgrName, sizeof dlh.DestQMgrName, destQm);
    // The header takes over the encoding, character set and format of the data, since the
    // descriptor's format is replaced below by that of the header. A reader who strips the header
    // finds in it how to read the rest.
    dlh.Encoding = md.Encoding;
    dlh.CodedCharSetId = md.CodedCharSetId;
    std::memcpy(dlh.Format, md.Format, 8);
    dlh.PutApplType = JXAT_QMGR;
    JXWPad(dlh.PutApplName, sizeof dlh.PutApplName, engine.Config().qmName);
    JXMD own = md;
    std::vector<uint8_t> wrapped(sizeof dlh + data.size());
    std::memcpy(wrapped.data(), &dlh, sizeof dlh);
    // An empty vector may give a null pointer, which memcpy must not be handed even for a length
    // of 0.
    if (!data.empty()) std::memcpy(wrapped.data() + sizeof dlh, data.data(), data.size());
    std::memcpy(own.Format, JXFMT_DEAD_LETTER_HEADER, 8);
    JXSOpenArgs od;
    od.objectName = dlq;
    JXSPutArgs put;
    put.md = own;
    put.mdVersion = 2;
    // Setting all context makes the put take the user, application, date and time from the
    // descriptor given, so the message still shows where it came from.
    put.options = (syncpoint ? JXPMO_SYNCPOINT : JXPMO_NO_SYNCPOINT) | JXPMO_SET_ALL_CONTEXT;
    // The put arguments only point at the wrapped message, so it has to live until Put1 returns.
    put.data = wrapped.data();
    put.length = wrapped.size();
    JXSPutOut out;
    JXSResult r = engine.Put1(conn, od, put, &out, nullptr);
    return r.Failed() ? r.reason : 0;
}

// The order matters: the server is built over the store, the store then learns of the server, both
// are published under the lock, and only then are the command handler and the servers let loose on
// them. The state's x must already exist.
void JXSXStart(JXSEngine& engine, JXSEngineState& s) {
    s.x->engine = &engine;
    std::shared_ptr<JXAdmStore> store = JXSXMakeStore(engine, s);
    JXAdmOptions options;
    options.strictParams = s.config.strictParams;
    auto server = std::make_shared<JXAdmServer>(*store, options);
    // The cast holds because JXSXMakeStore makes a JXSXStore and nothing else.
    static_cast<JXSXStore&>(*store).server = server.get();
    {
        JXSLock lock(s.mu);
        s.x->admStore = store;
        s.x->admServer = server;
    }
    // The handler holds both shared pointers. The server works on the store by reference, so the
    // store has to live at least as long as the server does.
    engine.SetCommandHandler([server, store](JXSEngine& e, JXSConn* conn, const JXMD& md,
                                             const std::vector<uint8_t>& data) {
        JXSXHandleCommand(*server, e, conn, md, data);
    });
    JXSXStartServers(engine, s);
}
