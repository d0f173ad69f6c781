// Events: the messages the queue manager puts to its event queues, raised from the engine's
// hooks (start and stop, refused opens, puts and gets, queue depths, service intervals,
// changes through JXSET) and on demand.
#include <cstring>
#include <ctime>

#include "jxsxchannel.h"
#include "jxsxstate.h"

namespace {

// The statistics of a queue for its performance events: 35 to 38, which then reset.
void JXSXStatParms(JXSEngineState& s, const std::string& queue, JXAdmEvent* e) {
    JXSXQueueStats& st = JXSXStatsOf(s, queue);
    int64_t now = JXSWallMs();
    // Whole seconds since the last reset, so 2500 ms is reported as 2.
    e->Int(35, JXLONG((now - st.resetMs) / 1000));
    e->Int(36, st.highDepth);
    e->Int(37, st.msgsIn);
    e->Int(38, st.msgsOut);
    // Reporting the figures ends the period they cover. The high mark restarts at the present
    // depth, not at 0, because the messages still waiting count towards the new period; it is 0
    // when the queue cannot be found.
    st.resetMs = now;
    st.msgsIn = st.msgsOut = 0;
    JXSObjectPtr obj = JXSFindObject(s, JXSK_QUEUE, queue);
    st.highDepth = obj && obj->queue ? JXLONG(obj->queue->Depth()) : 0;
}

// The caller adds the parameters its reason needs and hands the result to JXSXRaise, which decides
// whether the event is put.
JXAdmEvent JXSXEventOf(JXSEngineState& s, JXLONG reason) {
    JXAdmEvent e;
    e.reason = reason;
    e.qmName = s.config.qmName;
    return e;
}

// Used to keep the event queues from raising depth and queue-full events about themselves.
bool JXSXIsEventQueue(const std::string& name) {
    return name == JXSN_QMGR_EVENT_QUEUE || name == JXSN_PERFM_EVENT_QUEUE ||
           name == JXSN_CHANNEL_EVENT_QUEUE || name == JXSN_CONFIG_EVENT_QUEUE;
}

// True when an automatic event would be put: its switches are on.
bool JXSXWanted(JXSEngineState& s, JXLONG reason, const JXSObject* queue) {
    const JXAdmEventType* type = JXAdmFindEventType(reason);
    // The raising flag is tested here as well as in JXSXRaise, so that callers which change state
    // after a true answer do not do so for an event that would then be discarded.
    if (!s.x || s.x->raising || s.config.noEvents || !type || !type->automatic) return false;
    if (JXSQmInt(s, type->qmSwitch, 0) == 0) return false;
    // A type without a queue switch needs only the queue manager's switch. One that has a queue
    // switch is refused when no queue is passed.
    return !type->queueSwitch || (queue && queue->Int(type->queueSwitch, 0) != 0);
}

} // namespace

void JXSXUtcStamp(JXMD& md) {
    JXSPutDateTime(md.PutDate, md.PutTime);
}

// The format must point to at least 8 bytes, since exactly 8 are copied with no search for an end.
JXMD JXSXOwnMd(JXSEngineState& s, const char* format) {
    JXMD md = JXMD_DEFAULT_V2;
    std::memcpy(md.Format, format, 8);
    md.MsgType = JXMT_DATAGRAM;
    md.Persistence = JXPER_NOT_PERSISTENT;
    md.Priority = 0;
    md.Expiry = JXEI_UNLIMITED;
    md.Encoding = JXENC_NATIVE;
    md.CodedCharSetId = JXQMDEF_CCSID;
    JXWPad(md.ReplyToQMgr, sizeof md.ReplyToQMgr, s.config.qmName);
    JXWPad(md.ReplyToQ, sizeof md.ReplyToQ, "");
    JXWPad(md.UserIdentifier, sizeof md.UserIdentifier, "jxqmd");
    md.PutApplType = JXAT_QMGR;
    JXWPad(md.PutApplName, sizeof md.PutApplName, s.config.qmName);
    JXSXUtcStamp(md);
    return md;
}

JXLONG JXSXPutLocal(JXSEngineState& s, const std::string& queue, JXMD md,
                    const std::vector<uint8_t>& data) {
    JXSObjectPtr obj = JXSFindObject(s, JXSK_QUEUE, queue);
    // Only a name that resolves to an object with message storage of its own can be put to;
    // anything else is reported as unknown.
    if (!obj || !obj->queue) return JXRC_UNKNOWN_OBJECT_NAME;
    // The descriptor is passed by value, so the new message id goes into this copy and the
    // caller's descriptor is untouched.
    JXSMakeId(s, reinterpret_cast<uint8_t*>(md.MsgId));
    JXSPutArgs put = JXSPutOf(md, data, JXPMO_NO_SYNCPOINT);
    bool needSync = false;
    JXSResult r = JXSPutToQueue(s, nullptr, nullptr, obj->queue, put, nullptr, &needSync, true);
    return r.Failed() ? r.reason : 0;
}

// A null connection gives an origin with its defaults. JXSXOnRefused depends on this, as it may be
// called without one.
JXAdmOrigin JXSXOriginOf(const JXSConn* c) {
    JXAdmOrigin o;
    if (!c) return o;
    o.user = JXWText(c->userIdentifier, sizeof c->userIdentifier);
    o.applName = JXWText(c->applName, sizeof c->applName);
    o.applType = c->args.applType;
    return o;
}

JXSXQueueStats& JXSXStatsOf(JXSEngineState& s, const std::string& queue) {
    auto it = s.x->qstats.find(queue);
    // The first use of a queue creates its entry and stamps the reset time, so that the first
    // event reports the seconds since then and not since the clock's zero.
    if (it == s.x->qstats.end()) {
        it = s.x->qstats.emplace(queue, JXSXQueueStats{}).first;
        it->second.resetMs = JXSWallMs();
    }
    return it->second;
}

// Puts one event and counts the outcome; nothing is returned, so a caller that must know compares
// the counters before and after. On demand skips the switches, but not the test for an event
// already being raised.
void JXSXRaise(JXSEngineState& s, const JXAdmEvent& event, const JXSObject* queue, bool onDemand,
               const std::string& toQueue) {
    if (!s.x || s.x->raising) return;
    const JXAdmEventType* type = JXAdmFindEventType(event.reason);
    // A reason with no known type is counted with the queue manager events, and goes to their
    // queue unless the caller names one.
    int which = type ? type->queue : JXADM_EQ_QMGR;
    if (!onDemand && !JXSXWanted(s, event.reason, queue)) return;
    // The put below can come back into the hooks of this file. While the flag is up they return at
    // once or raise nothing, which stops an event from causing further events without end.
    ++s.x->raising;
    JXMD md = JXSXOwnMd(s, JXFMT_EVENT);
    // An explicit target changes only where the message goes; the counters below still follow the
    // event's type.
    std::string target = toQueue.empty() ? JXAdmEventQueueName(which) : toQueue;
    JXLONG rc = JXSXPutLocal(s, target, md, JXAdmEventMessage(event));
    --s.x->raising;
    // A missing or full event queue loses the event; the count shows it.
    if (rc)
        ++s.x->eventsDropped[which];
    else
        ++s.x->eventsPut[which];
}

// Depth, statistics and trigger of a queue whose depth grew.
void JXSXOnVisible(JXSEngineState& s, JXSQueue& q) {
    // Event messages are put with the flag up, so they are left out of the statistics and
    // crossings of the queue they land on.
    if (!s.x || s.x->raising) return;
    JXSObjectPtr obj = q.object.lock();
    if (!obj) return;
    JXSXQueueStats& st = JXSXStatsOf(s, q.name);
    JXLONG depth = JXLONG(q.Depth());
    ++st.msgsIn;
    if (depth > st.highDepth) st.highDepth = depth;
    st.lastPutMs = JXSWallMs();
    JXAdmFormatNow(&st.lastPutDate, &st.lastPutTime);
    JXLONG maxDepth = obj->Int(JXIA_MAX_Q_DEPTH, JXQMDEF_MAX_Q_DEPTH);
    // Room in the queue arms the queue-full event again. With a maximum of 5, a put that brings
    // the depth to 5 leaves it as it was, while one that reaches 4 arms it.
    if (depth < maxDepth) st.fullArmed = true;
    if (depth == 1) st.lastGetMs = st.lastPutMs; // the service interval runs from here
    // A crossing arms the opposite event whether or not this one is wanted.
    if (!JXSXIsEventQueue(q.name) && maxDepth > 0 && st.highArmed &&
        int64_t(depth) * 100 >= int64_t(obj->Int(40, 80)) * maxDepth) {
        // Multiplying in 64 bits avoids both rounding and overflow. With a maximum of 5000 and the
        // default limit of 80, depth 4000 is the first to cross: 400000 >= 400000. Further puts
        // above it do nothing until JXSXOnTaken sees the low limit and arms this side again.
        st.highArmed = false;
        st.lowArmed = true;
    } else {
        // From here on -1 means that no crossing took place; a real depth is never negative.
        depth = -1;
    }
    if (depth >= 0 && JXSXWanted(s, 2224, obj.get())) {
        JXAdmEvent e = JXSXEventOf(s, 2224);
        e.Str(2002, q.name);
        JXSXStatParms(s, q.name, &e);
        JXSXRaise(s, e, obj.get());
    }
}

void JXSXOnTaken(JXSEngineState& s, JXSQueue& q) {
    if (!s.x || s.x->raising) return;
    JXSObjectPtr obj = q.object.lock();
    if (!obj) return;
    JXSXQueueStats& st = JXSXStatsOf(s, q.name);
    // Counted before the low event is built below, so that its statistics include the message just
    // taken.
    ++st.msgsOut;
    int64_t now = JXSWallMs();
    JXLONG interval = obj->Int(54, 999999999);
    // Must be worked out before lastGetMs is overwritten on the next line, or the gap would be 0
    // and each get would seem to be in time. The interval is in milliseconds.
    bool withinInterval = now - st.lastGetMs <= interval;
    st.lastGetMs = now;
    JXAdmFormatNow(&st.lastGetDate, &st.lastGetTime);
    JXLONG depth = JXLONG(q.Depth());
    JXLONG maxDepth = obj->Int(JXIA_MAX_Q_DEPTH, JXQMDEF_MAX_Q_DEPTH);
    if (depth < maxDepth) st.fullArmed = true;
    // Event queues keep their statistics up to this point but take no part in depth or service
    // events.
    if (JXSXIsEventQueue(q.name)) return;
    // The mirror of the high test. With a maximum of 5000 and the default limit of 20, it holds
    // from depth 1000 downwards, but only after a high crossing or some other step has armed it.
    bool low = st.lowArmed && int64_t(depth) * 100 <= int64_t(obj->Int(41, 20)) * maxDepth;
    if (low) {
        // The two flags swap even if the event is switched off, so the pair stays in step with the
        // depth when it is switched on later.
        st.lowArmed = false;
        st.highArmed = true;
    }
    if (low && JXSXWanted(s, 2225, obj.get())) {
        JXAdmEvent e = JXSXEventOf(s, 2225);
        e.Str(2002, q.name);
        JXSXStatParms(s, q.name, &e);
        JXSXRaise(s, e, obj.get());
    }
    // A get within the service interval after a high one: the interval is OK again.
    if (st.serviceHigh && withinInterval && obj->Int(46, 0) == 2 &&
        JXSXWanted(s, 2227, obj.get())) {
        // Attribute 46 goes round in a cycle: 1 watches for a late get, 2 for one in time.
        // JXSXServiceIntervals moves it from 1 to 2, and this block moves it back to 1, so high
        // and OK events alternate.
        st.serviceHigh = false;
        JXAdmEvent e = JXSXEventOf(s, 2227);
        e.Str(2002, q.name);
        JXSXStatParms(s, q.name, &e);
        e.Int(54, interval);
        JXSXRaise(s, e, obj.get());
        obj->SetInt(46, 1);
    }
}

// The service-interval-high events: no get within the interval while messages wait. Run by
// the administrative sweeper once a second.
void JXSXServiceIntervals(JXSEngineState& s) {
    // Runs with the engine lock held by the sweeper, which keeps the object table and the
    // statistics steady during the walk.
    int64_t now = JXSWallMs();
    for (const auto& [name, obj] : s.objects[JXSK_QUEUE]) {
        // An empty queue is passed over: with nothing waiting, no get can be late.
        if (!obj->queue || obj->Int(46, 0) != 1 || obj->queue->Depth() == 0) continue;
        JXSXQueueStats& st = JXSXStatsOf(s, name);
        JXLONG interval = obj->Int(54, 999999999);
        if (st.serviceHigh || now - st.lastGetMs <= interval) continue;
        // Skipped before serviceHigh is set, so a queue whose event is switched off now can still
        // raise it on a later pass.
        if (!JXSXWanted(s, 2226, obj.get())) continue;
        st.serviceHigh = true;
        JXAdmEvent e = JXSXEventOf(s, 2226);
        e.Str(2002, name);
        JXSXStatParms(s, name, &e);
        e.Int(54, interval);
        JXSXRaise(s, e, obj.get());
        obj->SetInt(46, 2); // now watching for the interval to be met again
    }
}

void JXSXOnRefused(JXSEngineState& s, const JXSConn* c, const JXSObject& obj, JXLONG reason) {
    if (!s.x || s.x->raising) return;
    if (reason == JXRC_Q_FULL) {
        JXSXQueueStats& st = JXSXStatsOf(s, obj.name);
        // A full queue can refuse put after put, but only the first refusal raises an event. The
        // flag comes back when a put or a get leaves the depth below the maximum.
        if (!st.fullArmed || JXSXIsEventQueue(obj.name) || !JXSXWanted(s, JXRC_Q_FULL, &obj))
            return;
        st.fullArmed = false;
        JXAdmEvent e = JXSXEventOf(s, JXRC_Q_FULL);
        e.Str(2002, obj.name);
        JXSXStatParms(s, obj.name, &e);
        JXSXRaise(s, e, &obj);
        return;
    }
    // The other reasons have no arming, so each refusal is offered to JXSXRaise, and the event
    // names the object and the application.
    JXAdmEvent e = JXSXEventOf(s, reason);
    e.Str(2016, obj.name);
    e.Appl(JXSXOriginOf(c));
    JXSXRaise(s, e, &obj);
}

void JXSXOnOpenFailed(JXSEngineState& s, const JXSConn& c, const JXSOpenArgs& a, JXLONG reason) {
    // Only failed opens of queues are events here.
    if (!s.x || a.objectType != JXOT_Q) return;
    std::string name = JXWText(a.objectName);
    std::string qmgr = JXWText(a.objectQMgrName);
    JXAdmEvent e = JXSXEventOf(s, reason);
    switch (reason) {
    case JXRC_ALIAS_BASE_Q_TYPE_ERROR:
    case JXRC_UNKNOWN_ALIAS_BASE_Q: {
        e.Str(2016, name);
        // The alias is looked up again because the open failed and left only its name. If it
        // cannot be found, the base queue name is sent empty.
        JXSObjectPtr alias = JXSFindObject(s, JXSK_QUEUE, name);
        e.Str(2002, alias ? alias->Str(JXCA_BASE_Q_NAME) : std::string());
        break;
    }
    case JXRC_Q_TYPE_ERROR:
    case JXRC_UNKNOWN_OBJECT_NAME:
        if (c.args.internal) return; // the queue manager's own lookups are no events
        e.Str(2016, name);
        break;
    case JXRC_UNKNOWN_REMOTE_Q_MGR:
    case JXRC_XMIT_Q_TYPE_ERROR:
    case JXRC_XMIT_Q_USAGE_ERROR:
    case JXRC_REMOTE_Q_NAME_ERROR:
    case JXRC_UNKNOWN_XMIT_Q:
    case JXRC_UNKNOWN_DEF_XMIT_Q:
    case JXRC_DEF_XMIT_Q_TYPE_ERROR:
    case JXRC_DEF_XMIT_Q_USAGE_ERROR: {
        e.Str(2016, name);
        JXSObjectPtr remote = JXSFindObject(s, JXSK_QUEUE, name);
        // The queue manager named in the open wins. Only when that is blank does the remote
        // definition supply it.
        e.Str(3023, qmgr.empty() && remote ? remote->Str(JXCA_REMOTE_Q_MGR_NAME) : qmgr);
        // These three reasons concern the queue manager's default transmission queue, so that name
        // is reported under 2025; the others report the definition's own under 2024.
        bool viaDefault = reason == JXRC_UNKNOWN_DEF_XMIT_Q ||
                          reason == JXRC_DEF_XMIT_Q_TYPE_ERROR ||
                          reason == JXRC_DEF_XMIT_Q_USAGE_ERROR;
        if (viaDefault)
            e.Str(2025, JXSQmgrObject(s)->Str(JXCA_DEF_XMIT_Q_NAME));
        else
            e.Str(2024, remote ? remote->Str(JXCA_XMIT_Q_NAME) : std::string());
        break;
    }
    default:
        // Reasons not listed leave without an event, although one has been started above.
        return;
    }
    e.Appl(JXSXOriginOf(&c));
    JXSXRaise(s, e, nullptr);
}

void JXSXOnSet(JXSEngineState& s, const JXSConn& c, const JXSObject& obj) {
    // Temporary queues and objects of other kinds raise no configuration event.
    if (!s.x || obj.kind != JXSK_QUEUE || obj.temporary) return;
    JXAdmObject o;
    // The event carries the attributes of the object as they are at the time of this call.
    JXSXObjectOf(obj, JXTAB_K_QUEUE, &o);
    JXAdmOrigin origin = JXSXOriginOf(&c);
    origin.origin = 4;
    JXSXRaise(s, JXAdmConfigEvent(2368, s.config.qmName, JXTAB_K_QUEUE, o, origin), nullptr);
}

void JXSXOnConnectRefused(JXSEngineState& s, const JXSConnectArgs& a, JXLONG reason) {
    if (!s.x || reason != JXRC_NOT_AUTHORIZED) return;
    JXAdmEvent e = JXSXEventOf(s, JXRC_NOT_AUTHORIZED);
    e.Int(JXIACF_REASON_QUALIFIER, 1);
    // Reports the identity that was checked: the one given with credentials, or else that of the
    // operating system.
    e.Str(3025, a.hasCredentials ? a.userId : a.osUser);
    // There is no connection to describe yet, so the origin is filled from the connect arguments
    // and not through JXSXOriginOf.
    JXAdmOrigin origin;
    origin.applName = a.applName;
    origin.applType = a.applType;
    e.Appl(origin);
    JXSXRaise(s, e, nullptr);
}

void JXSXOnStarted(JXSEngineState& s) {
    JXSXRaise(s, JXSXEventOf(s, 2222), nullptr);
}

void JXSXOnStopping(JXSEngineState& s, bool quiesce) {
    JXAdmEvent e = JXSXEventOf(s, 2223);
    // The qualifier is the only thing that tells the two ways of stopping apart: 6 for quiesce, 5
    // otherwise.
    e.Int(JXIACF_REASON_QUALIFIER, quiesce ? 6 : 5);
    JXSXRaise(s, e, nullptr);
}
