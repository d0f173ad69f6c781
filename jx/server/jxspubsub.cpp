// Publish/subscribe through the API: subscriptions on topic strings, publications copied to
// every matching subscription's queue, retained publications.
#include <cstdio>

#include "jxsstate.h"
#include "jxwoptions.h"

namespace {

// The topics of retained publications that a subscription's pattern matches. The patterns are
// matched with the lock let go, so that no match holds up another connection.
std::vector<std::string> JXSMatchRetained(JXSEngineState& s, JXSLock& lock,
                                          const std::shared_ptr<const JXWTopicPattern>& pattern) {
    // The topic names are copied first because s.retained may change as soon as the lock is let
    // go.
    std::vector<std::string> topics;
    for (const auto& [t, kept] : s.retained)
        topics.push_back(t);
    lock.unlock();
    std::vector<std::string> matched;
    for (const std::string& t : topics)
        if (pattern->Matches(t)) matched.push_back(t);
    // The caller gets the lock back held, but a topic listed here may have lost its retained
    // publication meanwhile, so callers look each one up again.
    lock.lock();
    return matched;
}

// The effective value of a topic attribute: the nearest topic object along the topic string
// that does not say "as parent", else the root topic's.
JXLONG JXSTopicAttr(JXSEngineState& s, const std::string& topic, JXLONG id) {
    // Scans the topic objects and keeps the value from the longest matching topic string. With "a"
    // holding 0 and "a/b" holding -1, topic "a/b/c" gets 0, because an object holding -1 does not
    // raise best.
    size_t best = 0;
    JXLONG value = -1;
    for (const auto& [name, obj] : s.objects[JXSK_TOPIC]) {
        if (name == JXSN_DEFAULT_TOPIC) continue;
        std::string str = obj->Str(JXCA_TOPIC_STRING);
        if (str.empty()) continue;
        // A longer topic must go on with a slash right after the object's string, so "price/a"
        // covers "price/a/b" but not "price/ab".
        bool prefix =
            topic == str || (topic.size() > str.size() && topic.compare(0, str.size(), str) == 0 &&
                             topic[str.size()] == '/');
        JXLONG v = obj->Int(id, -1);
        if (prefix && v != -1 && str.size() >= best) {
            best = str.size();
            value = v;
        }
    }
    // No object on the path gave a value. Without a root topic object the answer is 0, while a
    // root that itself holds -1 passes that -1 on to the caller.
    if (value == -1) {
        JXSObjectPtr root = JXSFindObject(s, JXSK_TOPIC, JXSN_ROOT_TOPIC);
        value = root ? root->Int(id, 0) : 0;
    }
    return value;
}

// Puts one copy of a publication to a subscription's destination.
JXSResult JXSDeliver(JXSEngineState& s, JXSConn* c, const JXSSubscription& sub, const JXMD& md,
                     const uint8_t* data, size_t length, JXLONG options, bool* needSync) {
    // The destination is kept by name and looked up for each copy, so a queue deleted since the
    // subscription was made gives a failure here, not a stale pointer.
    JXSObjectPtr dest = JXSFindObject(s, JXSK_QUEUE, sub.destQueue);
    if (!dest || !dest->queue) return JXSFail(JXRC_UNKNOWN_OBJECT_NAME);
    JXSPutArgs copy;
    copy.md = md;
    copy.mdVersion = 2;
    // The copy does not carry the publisher's message id; JXSPublish returns that one in its own
    // output. Retained publications pass through here too and lose theirs in the same way.
    std::memset(copy.md.MsgId, 0, 24);
    // The subscription's correlation id replaces the publisher's, so an application can tell which
    // subscription a message came through.
    if (sub.hasCorrelId) std::memcpy(copy.md.CorrelId, sub.correlId, 24);
    // A negative pubPriority, the default, leaves the priority the publication came with.
    if (sub.pubPriority >= 0) copy.md.Priority = sub.pubPriority;
    // Only the two syncpoint choices are passed on; the options about new ids and retaining were
    // dealt with in JXSPublish.
    copy.options = options & (JXPMO_SYNCPOINT | JXPMO_NO_SYNCPOINT);
    copy.data = data;
    copy.length = length;
    // No handle is passed, and the last argument says the context is already filled, since
    // JXSPublish has set the application name and user in md.
    return JXSPutToQueue(s, c, nullptr, dest->queue, copy, nullptr, needSync, true);
}

} // namespace

std::shared_ptr<const JXWTopicPattern> JXSSubscription::Pattern() {
    JXWTopicSyntax syntax = (options & JXSO_WILDCARD_CHAR) ? JXWTS_CHARS : JXWTS_LEVELS;
    // Compiles again only when the topic string or the wildcard syntax has changed, as when a
    // later Sub call brings other options. The old pattern is replaced, not altered, so a match
    // still running on it outside the lock is undisturbed. Call this with the lock held, because
    // it writes the cached fields.
    if (!pattern_ || patternTopic_ != topicString || patternSyntax_ != syntax) {
        pattern_ = std::make_shared<const JXWTopicPattern>(topicString, syntax);
        patternTopic_ = topicString;
        patternSyntax_ = syntax;
    }
    return pattern_;
}

JXSResult JXSPublish(JXSEngineState& s, JXSLock& lock, JXSConn& c, JXSHandle& h,
                     const JXSPutArgs& a, JXSPutOut* out, bool* needSync) {
    const std::string topic = h.topicString;
    // Refused before an id is generated or a copy is put, so an inhibited topic leaves no trace of
    // the attempt.
    if (JXSTopicAttr(s, topic, 181) == 1) return JXSFail(JXRC_PUBLICATIONS_INHIBITED);
    // Fill the publisher's descriptor once, as a put would.
    JXMD md = a.md;
    if ((a.options & JXPMO_NEW_MSG_ID) || JXSIdIsZero(md.MsgId, 24))
        JXSMakeId(s, reinterpret_cast<uint8_t*>(md.MsgId));
    if (a.options & JXPMO_NEW_CORREL_ID) JXSMakeId(s, reinterpret_cast<uint8_t*>(md.CorrelId));
    md.PutApplType = c.args.applType;
    std::memcpy(md.PutApplName, c.applName, sizeof md.PutApplName);
    std::memcpy(md.UserIdentifier, c.userIdentifier, sizeof md.UserIdentifier);
    // Settled once here, so that every subscriber's copy and the retained one agree. Only the
    // value 1 makes the publication persistent.
    if (md.Persistence == JXPER_PERSISTENCE_AS_Q_DEF)
        md.Persistence = JXSTopicAttr(s, topic, 185) == 1 ? JXPER_PERSISTENT : JXPER_NOT_PERSISTENT;
    if (md.Priority == JXPRI_PRIORITY_AS_Q_DEF) md.Priority = JXSTopicAttr(s, topic, 6);
    // The topic lookup can itself end in -1 when the root topic holds it, and that becomes
    // priority 0.
    if (md.Priority < 0) md.Priority = 0;
    // The subscriptions are matched with the lock let go; one that ended meanwhile is skipped.
    std::vector<std::pair<JXLONG, std::shared_ptr<const JXWTopicPattern>>> patterns;
    // Ids are kept instead of pointers because a subscription can be erased while the lock is let
    // go; the shared patterns outlive it.
    for (auto& [id, sub] : s.subs)
        patterns.emplace_back(id, sub->Pattern());
    lock.unlock();
    std::vector<JXLONG> matched;
    for (const auto& [id, pattern] : patterns)
        if (pattern->Matches(topic)) matched.push_back(id);
    lock.lock();
    for (JXLONG id : matched) {
        auto found = s.subs.find(id);
        if (found == s.subs.end()) continue;
        JXSSubscription* sub = found->second.get();
        JXSResult r = JXSDeliver(s, &c, *sub, md, a.data, a.length, a.options, needSync);
        // A failed copy is logged and the loop goes on, so one full or missing queue does not keep
        // the publication from the other subscribers, and the publisher still gets success.
        if (r.Failed())
            JXSLog(s, "publication to " + sub->destQueue + " failed: " + std::to_string(r.reason));
    }
    if (a.options & JXPMO_RETAIN) {
        // One publication is kept per topic string, and a new one replaces it, whether or not a
        // subscription matched.
        JXSRetained& keep = s.retained[topic];
        keep.md = md;
        keep.data.assign(a.data, a.data + a.length);
    }
    if (out) out->md = md;
    return JXSResult{};
}

// Creates, resumes or alters a subscription in stages: check the options, settle the topic, find a
// subscription of that name, settle the destination queue, fill in the subscription, make its
// handle, journal it, and last deliver retained publications to a new one.
JXSResult JXSEngine::Sub(JXSConn* c, const JXSSubArgs& a, JXSSubOut* out) {
    JXSEngineState& s = *s_;
    JXSLock lock(s.mu);
    if (s.stopping) return JXSFail(JXRC_Q_MGR_STOPPING);
    if (c->broken) return JXSFail(JXRC_CONNECTION_BROKEN);
    JXLONG o = a.options;
    if (s.quiescing && (o & JXSO_FAIL_IF_QUIESCING)) return JXSFail(JXRC_Q_MGR_QUIESCING);
    if (!JXWSubOptionsValid(o)) return JXSFail(JXRC_OPTIONS_ERROR);
    bool durable = o & JXSO_DURABLE;
    // A subscription that outlives its connection, or is to be found again, can only be found by
    // name.
    if ((durable || (o & (JXSO_RESUME | JXSO_ALTER))) && a.subName.empty())
        return JXSFail(JXRC_SD_ERROR);
    std::string base;
    if (!JXWText(a.objectName).empty()) {
        JXSObjectPtr topicObj = JXSFindObject(s, JXSK_TOPIC, JXWText(a.objectName));
        if (!topicObj) return JXSFail(JXRC_UNKNOWN_OBJECT_NAME);
        base = topicObj->Str(JXCA_TOPIC_STRING);
    }
    // With base "price" and object string "fruit/apples" the topic is "price/fruit/apples"; when
    // one part is empty the other stands alone without a slash.
    std::string topic = base.empty()             ? a.objectString
                        : a.objectString.empty() ? base
                                                 : base + "/" + a.objectString;

    JXSSubscription* existing = nullptr;
    // Unnamed subscriptions are never matched against each other, so each such call needs
    // JXSO_CREATE and makes a new one.
    if (!a.subName.empty())
        for (auto& [id, sub] : s.subs)
            if (sub->name == a.subName) existing = sub.get();
    // Create alone insists on a new name. Create together with resume or alter takes the existing
    // subscription if there is one and makes it otherwise.
    if (existing && (o & JXSO_CREATE) && !(o & (JXSO_RESUME | JXSO_ALTER)))
        return JXSFail(JXRC_SUBSCRIPTION_IN_USE);
    if (!existing && !(o & JXSO_CREATE)) return JXSFail(JXRC_NO_SUBSCRIPTION);
    if (existing && existing->inUse) return JXSFail(JXRC_SUBSCRIPTION_IN_USE);
    // An existing subscription keeps its topic; the one built from the arguments is dropped.
    if (existing) topic = existing->topicString;
    if (topic.empty() || topic.size() > JXW_MAX_TOPIC) return JXSFail(JXRC_TOPIC_STRING_ERROR);
    if (!existing) {
        // These two topic attributes are checked only on creation, so changing them later does not
        // stop a resume.
        if (JXSTopicAttr(s, topic, 182) == 1) return JXSFail(JXRC_SUBSCRIPTIONS_INHIBITED);
        if (durable && JXSTopicAttr(s, topic, 175) == 0)
            return JXSFail(JXRC_DURABILITY_NOT_ALLOWED);
    }

    std::string destQueue, destQMgr;
    JXLONG managedHobj = JXHO_UNUSABLE_HOBJ;
    bool managed = existing ? existing->managed : (o & JXSO_MANAGED) != 0;
    if (managed && !existing) {
        // A queue of its own, from the managed model of the topic.
        std::string model = durable ? JXSN_MANAGED_DURABLE_MODEL : JXSN_MANAGED_NDURABLE_MODEL;
        char name[64];
        std::snprintf(name, sizeof name, "SYSTEM.JX.MANAGED.%s.*", durable ? "D" : "N");
        lock.unlock();
        JXSOpenArgs od;
        od.objectName = model;
        od.dynamicQName = name;
        od.options = JXOO_INPUT_AS_Q_DEF | JXOO_BROWSE | JXOO_INQUIRE;
        JXSOpenOut opened;
        JXSResult r = Open(c, od, &opened);
        lock.lock();
        if (r.Failed()) return r;
        managedHobj = opened.hobj;
        // The name comes from the opened queue, because what was asked for is only a pattern
        // ending in an asterisk.
        destQueue = opened.objectName;
        destQMgr = s.config.qmName;
    } else if (managed) {
        destQueue = existing->destQueue;
        destQMgr = existing->destQMgr;
        // The managed queue already exists, but object handles belong to a connection, so resuming
        // opens it again for this one.
        JXSOpenArgs od;
        od.objectName = destQueue;
        od.options = JXOO_INPUT_AS_Q_DEF | JXOO_BROWSE | JXOO_INQUIRE;
        JXSOpenOut opened;
        lock.unlock();
        JXSResult r = Open(c, od, &opened);
        lock.lock();
        if (r.Failed()) return r;
        managedHobj = opened.hobj;
    } else if (existing && !(o & JXSO_ALTER)) {
        // A plain resume keeps the stored destination, and a.hobj is not checked.
        destQueue = existing->destQueue;
        destQMgr = existing->destQMgr;
    } else {
        JXSHandle* dest = c->Handle(a.hobj);
        if (!dest) return JXSFail(JXRC_HOBJ_ERROR);
        // The destination must be a handle open for output that leads to a local queue, since
        // JXSDeliver puts to that queue by name.
        if (!(dest->options & JXOO_OUTPUT) || !dest->queue)
            return JXSFail(JXRC_NOT_OPEN_FOR_OUTPUT);
        destQueue = dest->queue->name;
        destQMgr = s.config.qmName;
    }

    JXSSubscription* sub = existing;
    if (!sub) {
        auto made = std::make_unique<JXSSubscription>();
        made->id = s.nextSub++;
        made->name = a.subName;
        made->topicString = topic;
        made->durable = durable;
        made->managed = managed;
        // The raw pointer is taken before the move and stays good after it, because moving a
        // unique_ptr leaves the object where it is.
        sub = made.get();
        s.subs[sub->id] = std::move(made);
    }
    sub->options = o;
    sub->destQueue = destQueue;
    sub->destQMgr = destQMgr;
    if (o & JXSO_SET_CORREL_ID) {
        std::memcpy(sub->correlId, a.subCorrelId, 24);
        sub->hasCorrelId = true;
    } else if (!existing) {
        // A new subscription that brings no correlation id gets a generated one; an existing one
        // keeps what it had.
        JXSMakeId(s, sub->correlId);
        sub->hasCorrelId = true;
    }
    sub->userData = a.subUserData;
    sub->selection = a.selectionString;
    sub->pubPriority = a.pubPriority;
    sub->subLevel = a.subLevel;
    // A durable subscription has no owner, so JXSDropSubscriptionsOf passes over it when the
    // connection goes.
    sub->owner = sub->durable ? nullptr : c;
    sub->inUse = true;

    auto hsub = std::make_unique<JXSHandle>();
    hsub->hobj = s.nextHobj++;
    hsub->conn = c;
    hsub->objectType = JXOT_TOPIC;
    // The handle refers to its subscription by id, which SubRq and JXSCloseSubscription look up,
    // so it may outlast the subscription.
    hsub->subId = sub->id;
    hsub->topicString = topic;
    sub->hsub = hsub->hobj;
    out->hsub = hsub->hobj;
    out->hobj = managed ? managedHobj : a.hobj;
    out->resolvedObjectString = topic;
    std::memcpy(out->subCorrelId, sub->correlId, 24);
    c->handles[hsub->hobj] = std::move(hsub);
    // Journaled once the fields above are final, so that the record holds the state the caller was
    // told of.
    JXSJournalSubscription(s, *sub, false);

    if (!existing && !(o & (JXSO_NEW_PUBLICATIONS_ONLY | JXSO_PUBLICATIONS_ON_REQUEST)) &&
        !s.retained.empty()) {
        // The id is kept because the subscription may be gone when JXSMatchRetained has the lock
        // again.
        JXLONG id = sub->id;
        std::vector<std::string> topics = JXSMatchRetained(s, lock, sub->Pattern());
        auto found = s.subs.find(id);
        bool needSync = false;
        for (const std::string& t : topics) {
            auto kept = s.retained.find(t);
            if (found == s.subs.end() || kept == s.retained.end()) continue;
            // Put outside the caller's unit of work, and the result is not passed on: the
            // subscription stands even if a retained copy cannot be put.
            JXSDeliver(s, c, *found->second, kept->second.md, kept->second.data.data(),
                       kept->second.data.size(), JXPMO_NO_SYNCPOINT, &needSync);
        }
    }
    return JXSResult{};
}

JXSResult JXSEngine::SubRq(JXSConn* c, JXLONG hsub, JXLONG action, JXLONG options,
                           JXLONG* numPubs) {
    JXSEngineState& s = *s_;
    JXSLock lock(s.mu);
    if (s.stopping) return JXSFail(JXRC_Q_MGR_STOPPING);
    if (c->broken) return JXSFail(JXRC_CONNECTION_BROKEN);
    JXSHandle* h = c->Handle(hsub);
    // Subscription ids start at 1, so a subId of 0 marks a handle that is not a subscription's.
    if (!h || !h->subId) return JXSFail(JXRC_HOBJ_ERROR);
    if (action != JXSR_ACTION_PUBLICATION) return JXSFail(JXRC_OPTIONS_ERROR);
    if (options & ~JXSRO_FAIL_IF_QUIESCING) return JXSFail(JXRC_OPTIONS_ERROR);
    JXLONG id = h->subId;
    auto it = s.subs.find(id);
    if (it == s.subs.end()) return JXSFail(JXRC_NO_SUBSCRIPTION);
    std::vector<std::string> topics = JXSMatchRetained(s, lock, it->second->Pattern());
    JXLONG n = 0;
    bool needSync = false;
    for (const std::string& t : topics) {
        auto sub = s.subs.find(id);
        auto kept = s.retained.find(t);
        if (sub == s.subs.end() || kept == s.retained.end()) continue;
        JXSDeliver(s, c, *sub->second, kept->second.md, kept->second.data.data(),
                   kept->second.data.size(), JXPMO_NO_SYNCPOINT, &needSync);
        ++n;
    }
    *numPubs = n;
    // When nothing was retained for the topic, the caller gets a count of 0 and this reason code.
    return n ? JXSResult{} : JXSFail(JXRC_NO_RETAINED_MSG);
}

void JXSCloseSubscription(JXSEngineState& s, JXSConn&, JXSHandle& h, JXLONG options) {
    auto it = s.subs.find(h.subId);
    if (it == s.subs.end()) return;
    JXSSubscription& sub = *it->second;
    // A durable subscription stays in the map with inUse cleared, which lets a later Sub resume
    // it.
    sub.inUse = false;
    if (!sub.durable || (options & JXCO_REMOVE_SUB)) {
        // The removal is journaled before the erase, because sub refers into the entry that the
        // erase destroys.
        if (sub.durable) JXSJournalSubscription(s, sub, true);
        s.subs.erase(it);
    }
}

void JXSDropSubscriptionsOf(JXSEngineState& s, JXSConn& c) {
    for (auto it = s.subs.begin(); it != s.subs.end();) {
        // Erasing returns the next entry, so the iterator is not advanced again.
        if (it->second->owner == &c)
            it = s.subs.erase(it);
        else
            ++it;
    }
}
