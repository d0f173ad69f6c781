// The engine's message calls: put and put1 with context, get and browse with matching,
// truncation, locks and waits, and units of work (commit, backout).
#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>

#include "jxsstate.h"
#include "jxsxchannel.h"
#include "jxsxstate.h"
#include "jxwoptions.h"
#include "jxwpcf.h"

namespace {

constexpr JXLONG JXS_PMO_CONTEXT = JXW_PMO_CONTEXT;
constexpr JXLONG JXS_GMO_BROWSE = JXW_GMO_BROWSE;
constexpr JXLONG JXS_OO_INPUT = JXW_OO_INPUT;

} // namespace

// An explicit option decides, and syncBit wins if both bits are set. With neither, the platform
// attribute does: on JXPL_XRS the call joins the unit of work, elsewhere it takes effect at once.
bool JXSUnderSyncpoint(JXSEngineState& s, JXLONG options, JXLONG syncBit, JXLONG noSyncBit) {
    if (options & syncBit) return true;
    if (options & noSyncBit) return false;
    return JXSQmInt(s, JXIA_PLATFORM, s.config.platform) == JXPL_XRS;
}

namespace {

// Fills the identity and origin context of a message being put.
JXSResult JXSFillContext(JXSEngineState& s, JXSConn& c, const JXSHandle* h, const JXSPutArgs& a,
                         JXMD& md) {
    JXLONG o = a.options;
    JXLONG open = h ? h->options : (JXOO_SET_ALL_CONTEXT);
    const JXSContext* saved = nullptr;
    if (o & (JXPMO_PASS_IDENTITY_CONTEXT | JXPMO_PASS_ALL_CONTEXT)) {
        // Passing all context needs a handle opened to pass or set all of it. Passing only the
        // identity is satisfied by any of the four context options, since each covers at least
        // that part.
        bool allowed = (o & JXPMO_PASS_ALL_CONTEXT)
                           ? (open & (JXOO_PASS_ALL_CONTEXT | JXOO_SET_ALL_CONTEXT)) != 0
                           : (open & (JXOO_PASS_IDENTITY_CONTEXT | JXOO_PASS_ALL_CONTEXT |
                                      JXOO_SET_IDENTITY_CONTEXT | JXOO_SET_ALL_CONTEXT)) != 0;
        if (!allowed) return JXSFail(JXRC_CONTEXT_OPEN_ERROR);
        // a.context names a second handle, the one a message was read from. It must have been
        // opened with JXOO_SAVE_ALL_CONTEXT, and its context must already have been filled by
        // JXSSaveContext, or there is nothing to pass.
        auto it = c.handles.find(a.context);
        if (it == c.handles.end() || !(it->second->options & JXOO_SAVE_ALL_CONTEXT))
            return JXSFail(JXRC_CONTEXT_HANDLE_ERROR);
        if (!it->second->hasContext) return JXSFail(JXRC_CONTEXT_NOT_AVAILABLE);
        saved = &it->second->context;
    }
    if ((o & JXPMO_SET_IDENTITY_CONTEXT) &&
        !(open & (JXOO_SET_IDENTITY_CONTEXT | JXOO_SET_ALL_CONTEXT)))
        return JXSFail(JXRC_CONTEXT_OPEN_ERROR);
    if ((o & JXPMO_SET_ALL_CONTEXT) && !(open & JXOO_SET_ALL_CONTEXT))
        return JXSFail(JXRC_CONTEXT_OPEN_ERROR);

    // These two say which fields stay as the caller put them in md: set-identity keeps only the
    // identity part, set-all also the origin part with its date and time.
    bool identityFromCaller = o & (JXPMO_SET_IDENTITY_CONTEXT | JXPMO_SET_ALL_CONTEXT);
    bool originFromCaller = o & JXPMO_SET_ALL_CONTEXT;
    // A message without context still gets the current date and time; the other context fields are
    // blanked or zeroed, so nothing of the caller's gets through.
    if (o & JXPMO_NO_CONTEXT) {
        std::memset(md.UserIdentifier, ' ', sizeof md.UserIdentifier);
        std::memset(md.AccountingToken, 0, sizeof md.AccountingToken);
        std::memset(md.ApplIdentityData, ' ', sizeof md.ApplIdentityData);
        md.PutApplType = JXAT_NO_CONTEXT;
        std::memset(md.PutApplName, ' ', sizeof md.PutApplName);
        std::memset(md.ApplOriginData, ' ', sizeof md.ApplOriginData);
        JXSPutDateTime(md.PutDate, md.PutTime);
        return JXSResult{};
    }
    if (saved) {
        std::memcpy(md.UserIdentifier, saved->userIdentifier, sizeof md.UserIdentifier);
        std::memcpy(md.AccountingToken, saved->accountingToken, sizeof md.AccountingToken);
        std::memcpy(md.ApplIdentityData, saved->applIdentityData, sizeof md.ApplIdentityData);
    } else if (!identityFromCaller) {
        std::memcpy(md.UserIdentifier, c.userIdentifier, sizeof md.UserIdentifier);
        std::memset(md.AccountingToken, 0, sizeof md.AccountingToken);
        std::memset(md.ApplIdentityData, ' ', sizeof md.ApplIdentityData);
    }
    // With pass-identity alone, saved is set but this branch is not taken: the identity is the
    // original sender's, while the origin names this connection and the present time.
    if (saved && (o & JXPMO_PASS_ALL_CONTEXT)) {
        md.PutApplType = saved->putApplType;
        std::memcpy(md.PutApplName, saved->putApplName, sizeof md.PutApplName);
        std::memcpy(md.PutDate, saved->putDate, sizeof md.PutDate);
        std::memcpy(md.PutTime, saved->putTime, sizeof md.PutTime);
        std::memcpy(md.ApplOriginData, saved->applOriginData, sizeof md.ApplOriginData);
    } else if (!originFromCaller) {
        md.PutApplType = c.args.applType;
        std::memcpy(md.PutApplName, c.applName, sizeof md.PutApplName);
        std::memset(md.ApplOriginData, ' ', sizeof md.ApplOriginData);
        JXSPutDateTime(md.PutDate, md.PutTime);
    }
    (void)s;
    return JXSResult{};
}

} // namespace

// Keeps the context of a message that was read, so that a later put can pass it on. The fields are
// copied and so outlive the message; the next call overwrites them.
void JXSSaveContext(JXSHandle& h, const JXMD& md) {
    JXSContext& x = h.context;
    std::memcpy(x.userIdentifier, md.UserIdentifier, sizeof x.userIdentifier);
    std::memcpy(x.accountingToken, md.AccountingToken, sizeof x.accountingToken);
    std::memcpy(x.applIdentityData, md.ApplIdentityData, sizeof x.applIdentityData);
    x.putApplType = md.PutApplType;
    std::memcpy(x.putApplName, md.PutApplName, sizeof x.putApplName);
    std::memcpy(x.putDate, md.PutDate, sizeof x.putDate);
    std::memcpy(x.putTime, md.PutTime, sizeof x.putTime);
    std::memcpy(x.applOriginData, md.ApplOriginData, sizeof x.applOriginData);
    h.hasContext = true;
}

namespace {

// First part of the delivery key, where lower values come first. With delivery sequence 1 every
// message gets 0, which leaves seq, the order of arrival, to decide. Otherwise JXPRI_MAX gives 0
// and each lower priority one more, so higher priorities are delivered earlier.
uint8_t JXSOrderOf(const JXSQueue& q, JXLONG priority) {
    JXSObjectPtr obj = q.object.lock();
    if (obj && obj->Int(JXIA_MSG_DELIVERY_SEQUENCE) == 1) return 0;
    return uint8_t(JXPRI_MAX - priority);
}

// Puts a trigger message for q to its initiation queue when the queue's trigger conditions
// hold for the message m that has just become visible.
void JXSCheckTrigger(JXSEngineState& s, JXSQueue& q, const JXSMessage& m) {
    JXSObjectPtr obj = q.object.lock();
    if (!obj || obj->Int(JXIA_TRIGGER_CONTROL) != 1 || obj->Int(JXIA_INHIBIT_GET) != 0) return;
    if (m.md.Priority < obj->Int(JXIA_TRIGGER_MSG_PRIORITY)) return;
    JXLONG type = obj->Int(JXIA_TRIGGER_TYPE);
    // Type 1 fires when m is the only message and nobody has the queue open for input, type 2 for
    // every message, type 3 when m brings the queue to exactly the trigger depth: with a depth of
    // 5 the fifth message fires and a sixth would not. Size already counts m, because the insert
    // came first.
    bool fire = (type == 1 && q.msgs.Size() == 1 && q.openInput == 0) || type == 2 ||
                (type == 3 && JXLONG(q.msgs.Size()) == obj->Int(JXIA_TRIGGER_DEPTH));
    if (!fire) return;
    std::string initqName = obj->Str(JXCA_INITIATION_Q_NAME);
    if (initqName == JXSN_CHANNEL_INITQ) { // the channel initiator starts the channel named
        if (type == 3) obj->SetInt(JXIA_TRIGGER_CONTROL, 0);
        JXSXChannelTriggered(s, obj->Str(JXCA_TRIGGER_DATA));
        return;
    }
    JXSObjectPtr initq = JXSFindObject(s, JXSK_QUEUE, initqName);
    // A queue that is its own initiation queue is passed over; otherwise its trigger message would
    // become visible on q and could trigger again. The return comes before the control is switched
    // off, so a missing initiation queue leaves a depth trigger armed.
    if (!initq || !initq->queue || initq->queue.get() == &q) return;
    if (type == 3) obj->SetInt(JXIA_TRIGGER_CONTROL, 0); // a depth trigger fires once
    JXTM tm = JXTM_DEFAULT;
    JXWPad(tm.QName, sizeof tm.QName, q.name);
    std::string process = obj->Str(JXCA_PROCESS_NAME);
    JXWPad(tm.ProcessName, sizeof tm.ProcessName, process);
    JXWPad(tm.TriggerData, sizeof tm.TriggerData, obj->Str(JXCA_TRIGGER_DATA));
    if (JXSObjectPtr p = JXSFindObject(s, JXSK_PROCESS, process)) {
        tm.ApplType = p->Int(JXIA_APPL_TYPE);
        JXWPad(tm.ApplId, sizeof tm.ApplId, p->Str(JXCA_APPL_ID));
        JXWPad(tm.EnvData, sizeof tm.EnvData, p->Str(JXCA_ENV_DATA));
        JXWPad(tm.UserData, sizeof tm.UserData, p->Str(JXCA_USER_DATA));
    }
    JXSPutArgs put;
    std::memcpy(put.md.Format, JXFMT_TRIGGER, 8);
    put.md.Persistence = JXPER_NOT_PERSISTENT;
    put.md.PutApplType = JXAT_QMGR;
    JXWPad(put.md.PutApplName, sizeof put.md.PutApplName, s.config.qmName);
    JXWPad(put.md.UserIdentifier, sizeof put.md.UserIdentifier, "jxqmd");
    JXSPutDateTime(put.md.PutDate, put.md.PutTime);
    put.options = JXPMO_NO_SYNCPOINT;
    put.data = reinterpret_cast<const uint8_t*>(&tm);
    put.length = sizeof tm;
    bool needSync = false;
    // No connection and contextDone true: the context set above stands, and the put cannot join a
    // unit of work. needSync is dropped because the message is not persistent. The put calls
    // JXSMakeVisible in turn, so the initiation queue's own trigger is checked too.
    JXSResult r = JXSPutToQueue(s, nullptr, nullptr, initq->queue, put, nullptr, &needSync, true);
    if (r.Failed())
        JXSLog(s, "trigger message for " + q.name + " not put: " + std::to_string(r.reason));
}

// Makes a message visible on its queue, wakes its waiters and fires its trigger.
void JXSMakeVisible(JXSEngineState& s, JXSQueue& q, JXSMessage* m) {
    // inv and seq form the key the queue is ordered by, so both must be set before the insert. A
    // message put under syncpoint gets its seq here, at commit, so it lines up by commit time and
    // not by when it was put.
    m->inv = JXSOrderOf(q, m->md.Priority);
    m->seq = JXSNextSeq(s);
    JXSQueueInsert(q, m);
    JXSWakeWaiters(q);
    JXSXOnVisible(s, q);
    JXSCheckTrigger(s, q, *m);
}

bool JXSExpired(const JXSMessage& m, int64_t now) {
    return m.expiresAt && m.expiresAt <= now;
}

// Drops a message that was met after its expiry.
void JXSDropExpired(JXSEngineState& s, JXSQueue& q, JXSMessage* m, bool* needSync) {
    // The message is freed on return, so the caller's pointer is dead. *needSync is only set here,
    // not cleared, so an earlier request for a sync survives.
    JXSQueueRemove(q, m);
    if (m->Persistent() && JXSJournalMessageGet(s, q, *m)) *needSync = true;
    JXSFreeMessage(m);
}

} // namespace

void JXSPutDateTime(char* date, char* time) {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    // The remainder is cut from milliseconds to hundredths: 987 ms gives 98, written as '9' and
    // '8' after the six digits of HHMMSS.
    int hundredths = int(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000) / 10;
    // Every put stamps its message: the calendar is worked out once a second.
    thread_local std::time_t madeAt = -1;
    thread_local char day[8], second[6];
    if (t != madeAt) {
        std::tm utc{};
#ifdef _WIN32
        gmtime_s(&utc, &t);
#else
        gmtime_r(&t, &utc);
#endif
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%04d%02d%02d", utc.tm_year + 1900, utc.tm_mon + 1,
                      utc.tm_mday);
        std::memcpy(day, buffer, 8);
        std::snprintf(buffer, sizeof buffer, "%02d%02d%02d", utc.tm_hour, utc.tm_min, utc.tm_sec);
        std::memcpy(second, buffer, 6);
        madeAt = t;
    }
    std::memcpy(date, day, 8);
    std::memcpy(time, second, 6);
    time[6] = char('0' + hundredths / 10);
    time[7] = char('0' + hundredths % 10);
}

// ---------------------------------------------------------------------------------------------
JXSResult JXSPutToQueue(JXSEngineState& s, JXSConn* c, JXSHandle* h, const JXSQueuePtr& qp,
                        const JXSPutArgs& a, JXSPutOut* out, bool* needSync, bool contextDone) {
    // The refusals below all come before JXSNewMessage, so a failed put has no message to free and
    // leaves the queue as it was.
    JXSQueue& q = *qp;
    JXLONG o = a.options;
    if (q.deleted) return JXSFail(JXRC_Q_DELETED);
    if (!JXWPutOptionsValid(o)) return JXSFail(JXRC_OPTIONS_ERROR);
    JXSObjectPtr obj = q.object.lock();
    if (!obj) return JXSFail(JXRC_Q_DELETED);
    JXMD md = a.md;
    // Priority, persistence and expiry.
    JXSResult warn;
    JXLONG priority = md.Priority;
    if (priority == JXPRI_PRIORITY_AS_Q_DEF) {
        // A queue opened through an alias takes its defaults from the alias object, not from the
        // queue behind it.
        JXSObject* def = h && h->alias ? h->alias.get() : obj.get();
        priority = def->Int(JXIA_DEF_PRIORITY, 0);
    } else if (priority < -1) {
        return JXSFail(JXRC_PRIORITY_ERROR);
    } else if (priority > JXPRI_MAX) {
        // Too high a priority is not refused but lowered to JXPRI_MAX; warn is carried to the end
        // and returned with an otherwise successful put.
        priority = JXPRI_MAX;
        warn = JXSWarn(JXRC_PRIORITY_EXCEEDS_MAXIMUM);
    }
    JXLONG persistence = md.Persistence;
    if (persistence == JXPER_PERSISTENCE_AS_Q_DEF) {
        JXSObject* def = h && h->alias ? h->alias.get() : obj.get();
        persistence = def->Int(JXIA_DEF_PERSISTENCE, 0) ? JXPER_PERSISTENT : JXPER_NOT_PERSISTENT;
    } else if (persistence != JXPER_PERSISTENT && persistence != JXPER_NOT_PERSISTENT) {
        return JXSFail(JXRC_PERSISTENCE_ERROR);
    }
    if (md.Expiry != JXEI_UNLIMITED && md.Expiry <= 0) return JXSFail(JXRC_EXPIRY_ERROR);
    size_t length = a.length;
    if (JXLONG(length) > JXSQmInt(s, JXIA_MAX_MSG_LENGTH, JXQMDEF_MAX_MSG_LENGTH))
        return JXSFail(JXRC_MSG_TOO_BIG_FOR_Q_MGR);
    if (JXLONG(length) > obj->Int(JXIA_MAX_MSG_LENGTH, JXQMDEF_MAX_MSG_LENGTH))
        return JXSFail(JXRC_MSG_TOO_BIG_FOR_Q);
    if (obj->Int(JXIA_INHIBIT_PUT) == JXQA_PUT_INHIBITED ||
        (h && h->alias && h->alias->Int(JXIA_INHIBIT_PUT) == JXQA_PUT_INHIBITED)) {
        JXSXOnRefused(s, c, h && h->alias ? *h->alias : *obj, JXRC_PUT_INHIBITED);
        return JXSFail(JXRC_PUT_INHIBITED);
    }
    if (q.Depth() >= obj->Int(JXIA_MAX_Q_DEPTH, JXQMDEF_MAX_Q_DEPTH)) {
        JXSXOnRefused(s, c, *obj, JXRC_Q_FULL);
        return JXSFail(JXRC_Q_FULL);
    }
    bool sync = JXSUnderSyncpoint(s, o, JXPMO_SYNCPOINT, JXPMO_NO_SYNCPOINT);
    // Checked before the message is added: with a limit of 100, a put that finds a count of 100
    // fails.
    if (sync && c &&
        JXLONG(c->UowCount()) >=
            JXSQmInt(s, JXIA_MAX_UNCOMMITTED_MSGS, JXQMDEF_MAX_UNCOMMITTED_MSGS))
        return JXSFail(JXRC_SYNCPOINT_LIMIT_REACHED);
    JXSResult r = c && !contextDone ? JXSFillContext(s, *c, h, a, md) : JXSResult{};
    if (r.Failed()) return r;

    // A caller's own non-zero id is kept unless a new one is asked for; an all-zero id counts as
    // none and is replaced. CorrelId differs: it is replaced only on request, so zeros stay zeros.
    if ((o & JXPMO_NEW_MSG_ID) || JXSIdIsZero(md.MsgId, sizeof md.MsgId))
        JXSMakeId(s, reinterpret_cast<uint8_t*>(md.MsgId));
    if (o & JXPMO_NEW_CORREL_ID) JXSMakeId(s, reinterpret_cast<uint8_t*>(md.CorrelId));
    if (md.CodedCharSetId == JXCCSI_Q_MGR)
        md.CodedCharSetId = JXSQmInt(s, JXIA_CODED_CHAR_SET_ID, JXQMDEF_CCSID);
    if (out) out->md = md;

    JXSMessage* m = JXSNewMessage(length);
    m->putMs = JXSWallMs();
    m->md = md;
    std::memcpy(m->md.StrucId, JXMD_STRUC_ID, 4);
    m->md.Version = JXMD_VERSION_2;
    m->md.Priority = priority;
    m->md.Persistence = persistence;
    m->md.BackoutCount = 0;
    if (a.mdVersion < 2) {
        // A version 1 caller has no group fields: the message gets the defaults.
        std::memset(m->md.GroupId, 0, sizeof m->md.GroupId);
        m->md.MsgSeqNumber = 1;
        m->md.Offset = 0;
        m->md.MsgFlags = JXMF_NONE;
        m->md.OriginalLength = -1;
    }
    if (length) std::memcpy(m->Data(), a.data, length);
    if (persistence == JXPER_PERSISTENT) m->flags |= JXSMessage::JXSMF_PERSISTENT;
    // Expiry counts tenths of a second: 300 means 300 * 100 = 30000 ms from now. An expiresAt of 0
    // stands for no expiry.
    m->expiresAt = md.Expiry == JXEI_UNLIMITED ? 0 : JXSExpiryClockMs(s) + int64_t(md.Expiry) * 100;
    // Under syncpoint the message belongs to the unit of work and is not on the queue, so no get
    // can find it. JXSCommitLocked makes it visible and journals it; JXSBackoutLocked frees it.
    if (sync && c) {
        q.pendingPuts++;
        c->uowPuts.push_back({qp, m});
    } else {
        JXSMakeVisible(s, q, m);
        if (m->Persistent() && JXSJournalMessagePut(s, q, *m)) *needSync = true;
    }
    return warn;
}

// Wraps a message for another queue manager: a transmission queue header before the data.
JXSResult JXSPutRemote(JXSEngineState& s, JXSConn* c, JXSHandle& h, const JXSPutArgs& a,
                       JXSPutOut* out, bool* needSync) {
    // Fill the message's own descriptor first, as the receiving side will see it.
    JXSPutArgs inner = a;
    JXMD md = a.md;
    if ((a.options & JXPMO_NEW_MSG_ID) || JXSIdIsZero(md.MsgId, sizeof md.MsgId))
        JXSMakeId(s, reinterpret_cast<uint8_t*>(md.MsgId));
    if (a.options & JXPMO_NEW_CORREL_ID) JXSMakeId(s, reinterpret_cast<uint8_t*>(md.CorrelId));
    if (c) {
        JXSResult r = JXSFillContext(s, *c, &h, a, md);
        if (r.Failed()) return r;
    }
    JXXQH xqh;
    std::memset(&xqh, 0, sizeof xqh);
    std::memcpy(xqh.StrucId, JXXQH_STRUC_ID, 4);
    xqh.Version = JXXQH_VERSION_1;
    JXWPad(xqh.RemoteQName, sizeof xqh.RemoteQName, h.remoteQName);
    JXWPad(xqh.RemoteQMgrName, sizeof xqh.RemoteQMgrName, h.remoteQMgrName);
    // The header holds a version 1 descriptor, so only the first JXMD_LENGTH_1 bytes are copied;
    // the fields beyond them are not carried in the header.
    std::memcpy(&xqh.MsgDesc, &md, JXMD_LENGTH_1);
    std::memcpy(xqh.MsgDesc.StrucId, JXMD_STRUC_ID, 4);
    xqh.MsgDesc.Version = JXMD_VERSION_1;
    std::vector<uint8_t> wrapped(sizeof xqh + a.length);
    std::memcpy(wrapped.data(), &xqh, sizeof xqh);
    if (a.length) std::memcpy(wrapped.data() + sizeof xqh, a.data, a.length);
    inner.md = md;
    std::memcpy(inner.md.Format, JXFMT_XMIT_Q_HEADER, 8);
    inner.data = wrapped.data();
    // The length now includes the header, so the size limits in JXSPutToQueue apply to the wrapped
    // size: a message of n bytes is checked as n + sizeof xqh.
    inner.length = wrapped.size();
    // The wrapper carries the same ids and context as the message inside it.
    inner.options = a.options & ~(JXPMO_NEW_MSG_ID | JXPMO_NEW_CORREL_ID | JXS_PMO_CONTEXT);
    JXSResult r = JXSPutToQueue(s, c, &h, h.queue, inner, out, needSync, true);
    if (r.Failed()) return r;
    if (out) {
        // JXSPutToQueue filled out->md from the wrapper. The caller must see the message's own
        // descriptor, with its own Format and not JXFMT_XMIT_Q_HEADER.
        out->md = md;
        out->md.Version = a.md.Version;
    }
    return r;
}

namespace {

JXSResult JXSPutLocked(JXSEngineState& s, JXSLock& lock, JXSConn& c, JXSHandle& h,
                       const JXSPutArgs& a, JXSPutOut* out, bool* needSync) {
    if (s.stopping) return JXSFail(JXRC_Q_MGR_STOPPING);
    if (c.broken) return JXSFail(JXRC_CONNECTION_BROKEN);
    if (!(h.options & JXOO_OUTPUT)) return JXSFail(JXRC_NOT_OPEN_FOR_OUTPUT);
    if (s.quiescing && (a.options & JXPMO_FAIL_IF_QUIESCING)) return JXSFail(JXRC_Q_MGR_QUIESCING);
    if (!JXWPutOptionsValid(a.options)) return JXSFail(JXRC_OPTIONS_ERROR);
    JXSResult r;
    if (h.objectType == JXOT_TOPIC) {
        r = JXSPublish(s, lock, c, h, a, out, needSync);
    } else if (!h.queue) {
        return JXSFail(JXRC_NOT_OPEN_FOR_OUTPUT);
    } else if (h.remote) {
        r = JXSPutRemote(s, &c, h, a, out, needSync);
    } else {
        r = JXSPutToQueue(s, &c, &h, h.queue, a, out, needSync, false);
    }
    if (r.Failed()) return r;
    if (out) {
        out->resolvedQName = h.resolvedQName;
        out->resolvedQMgrName = h.resolvedQMgrName;
        out->md.Version = a.md.Version;
        std::memcpy(out->md.StrucId, a.md.StrucId, 4);
    }
    return r;
}

} // namespace

JXSResult JXSEngine::Put(JXSConn* c, JXLONG hobj, const JXSPutArgs& a, JXSPutOut* out) {
    JXSEngineState& s = *s_;
    return JXSLockedThenSync(s, [&](JXSLock& lock, bool* needSync) {
        JXSHandle* h = c->Handle(hobj);
        return h ? JXSPutLocked(s, lock, *c, *h, a, out, needSync) : JXSFail(JXRC_HOBJ_ERROR);
    });
}

JXSResult JXSEngine::Put1(JXSConn* c, const JXSOpenArgs& od, const JXSPutArgs& a, JXSPutOut* out,
                          JXSOpenOut* odOut) {
    JXSOpenArgs open = od;
    // The put's context options are turned into the matching open options, because JXSFillContext
    // checks what the handle was opened for and this caller makes no separent open in which to say
    // so.
    open.options |= JXOO_OUTPUT;
    if (a.options & JXPMO_PASS_IDENTITY_CONTEXT) open.options |= JXOO_PASS_IDENTITY_CONTEXT;
    if (a.options & JXPMO_PASS_ALL_CONTEXT) open.options |= JXOO_PASS_ALL_CONTEXT;
    if (a.options & JXPMO_SET_IDENTITY_CONTEXT) open.options |= JXOO_SET_IDENTITY_CONTEXT;
    if (a.options & JXPMO_SET_ALL_CONTEXT) open.options |= JXOO_SET_ALL_CONTEXT;
    if (a.options & JXPMO_FAIL_IF_QUIESCING) open.options |= JXOO_FAIL_IF_QUIESCING;
    JXSOpenOut tmp;
    JXSOpenOut* o = odOut ? odOut : &tmp;
    JXSEngineState& s = *s_;
    // Opened, put and closed under one hold of the lock: nobody sees the handle in between.
    return JXSLockedThenSync(s, [&](JXSLock& lock, bool* needSync) {
        JXSResult r = JXSOpenLocked(s, *c, open, o);
        if (r.Failed()) {
            JXSXOnOpenFailed(s, *c, open, r.reason);
            return r;
        }
        // The number is kept here for the close and blanked in the output, because the handle is
        // gone before the call returns.
        JXLONG hobj = o->hobj;
        o->hobj = JXHO_UNUSABLE_HOBJ;
        JXSResult p = JXSPutLocked(s, lock, *c, *c->Handle(hobj), a, out, needSync);
        if (JXSHandle* h = c->Handle(hobj)) JXSCloseHandleLocked(s, *c, *h, JXCO_NONE);
        // A warning from the open is reported when the put itself went through without one; a put
        // that failed or warned keeps its own result.
        if (!p.Failed() && r.cc > p.cc) return r;
        return p;
    });
}

// ---------------------------------------------------------------------------------------------
namespace {

bool JXSIdMatches(const void* wanted, const void* have, size_t n) {
    return JXSIdIsZero(wanted, n) || std::memcmp(wanted, have, n) == 0;
}

// Bytes 0 to 7 hold seq, most significant first, bytes 8 to 14 the text JXTOKEN, and byte 15 stays
// 0. A seq of 258 gives byte 6 = 1 and byte 7 = 2. A message put back by a backout keeps its seq
// and so its token.
void JXSMakeToken(const JXSMessage& m, uint8_t* token) {
    std::memset(token, 0, 16);
    for (int i = 0; i < 8; ++i)
        token[i] = uint8_t(m.seq >> (56 - 8 * i));
    std::memcpy(token + 8, "JXTOKEN", 7);
}

bool JXSMatches(const JXSMessage& m, const JXSGetArgs& a) {
    JXLONG mo = a.gmoVersion >= 2 ? a.matchOptions : (JXMO_MSG_ID | JXMO_CORREL_ID);
    if ((mo & JXMO_MSG_ID) && !JXSIdMatches(a.md.MsgId, m.md.MsgId, 24)) return false;
    if ((mo & JXMO_CORREL_ID) && !JXSIdMatches(a.md.CorrelId, m.md.CorrelId, 24)) return false;
    if (a.gmoVersion >= 2 && a.mdVersion >= 2) {
        // The group id follows the rule that zeros match anything. Sequence number and offset do
        // not: when asked for they must be equal, zero included.
        if ((mo & JXMO_GROUP_ID) && !JXSIdMatches(a.md.GroupId, m.md.GroupId, 24)) return false;
        if ((mo & JXMO_MSG_SEQ_NUMBER) && a.md.MsgSeqNumber != m.md.MsgSeqNumber) return false;
        if ((mo & JXMO_OFFSET) && a.md.Offset != m.md.Offset) return false;
    }
    if (a.gmoVersion >= 3 && (mo & JXMO_MSG_TOKEN) && !JXSIdIsZero(a.msgToken, 16)) {
        uint8_t token[16];
        JXSMakeToken(m, token);
        if (std::memcmp(token, a.msgToken, 16) != 0) return false;
    }
    return true;
}

} // namespace

// Finds the message but leaves it on the queue; JXSDeliver removes it. The search goes by the
// cursor, by an id index, or by a walk in delivery order. Each candidate must be unexpired and
// visible to the handle and, except at the cursor, pass JXSMatches. Returns null when nothing
// fits.
JXSMessage* JXSFindMessage(JXSEngineState& s, JXSHandle& h, const JXSGetArgs& a, bool* needSync) {
    JXSQueue& q = *h.queue;
    JXLONG o = a.options;
    int64_t now = JXSExpiryClockMs(s);
    if (o & (JXGMO_MSG_UNDER_CURSOR | JXGMO_BROWSE_MSG_UNDER_CURSOR)) {
        if (!h.cursorValid) return nullptr;
        // The cursor is a key and not a pointer, so it may name a message that has since been
        // taken; the lookup then finds nothing.
        JXSMessage* m = JXSQueueFind(q, h.cursor);
        if (!m) return nullptr;
        if (JXSExpired(*m, now)) {
            JXSDropExpired(s, q, m, needSync);
            return nullptr;
        }
        return JXSVisibleTo(q, *m, h) ? m : nullptr;
    }
    JXLONG mo = a.gmoVersion >= 2 ? a.matchOptions : (JXMO_MSG_ID | JXMO_CORREL_ID);
    bool byMsgId = (mo & JXMO_MSG_ID) && !JXSIdIsZero(a.md.MsgId, 24);
    bool byCorrelId = (mo & JXMO_CORREL_ID) && !JXSIdIsZero(a.md.CorrelId, 24);
    // Browse-next wants the first match past the cursor, so it skips both indexes and walks the
    // queue, applying the ids through JXSMatches. Without a valid cursor it searches from the
    // start.
    bool fromCursor = (o & JXGMO_BROWSE_NEXT) && h.cursorValid;
    // Dropped only after the search, because removing a message changes the very containers being
    // walked.
    std::vector<JXSMessage*> expired;
    JXSMessage* found = nullptr;
    // Whether a message is the one: expired ones met on the way are noted for removal.
    auto consider = [&](JXSMessage* m) {
        if (JXSExpired(*m, now))
            expired.push_back(m);
        else if (JXSVisibleTo(q, *m, h) && JXSMatches(*m, a))
            found = m;
        return found != nullptr;
    };
    if (byMsgId && !fromCursor) {
        // Candidates from the index, which holds each id's messages in delivery order.
        auto probe = [&](const JXSMessage& m) {
            // Never returns 0: an equal id answers -1, so LowerBound stops in front of the first
            // message of that id, and the loop runs until the id changes or a message fits.
            int c = std::memcmp(a.md.MsgId, m.md.MsgId, sizeof a.md.MsgId);
            return c ? c : -1; // before every message of the id
        };
        for (auto it = q.byMsgId.LowerBound(probe); !it.Done(); it.Next()) {
            JXSMessage* m = *it;
            if (std::memcmp(a.md.MsgId, m->md.MsgId, sizeof a.md.MsgId) != 0 || consider(m)) break;
        }
    } else if (byCorrelId && !fromCursor) {
        // The index is keyed by hash, which two ids can share; JXSMatches then compares the full
        // CorrelId. The bounds span every key with this hash, from {0, 0} to the largest.
        uint64_t hash = JXSIdHash(reinterpret_cast<const uint8_t*>(a.md.CorrelId));
        auto to = q.byCorrelId.upper_bound(JXSIdKey{hash, JXSKey{UINT8_MAX, UINT64_MAX}});
        for (auto it = q.byCorrelId.lower_bound(JXSIdKey{hash, JXSKey{0, 0}}); it != to; ++it)
            if (consider(it->second)) break;
    } else {
        JXSKey cursor = h.cursor;
        // Three-way compare against the cursor: the message at the cursor gives 0 and UpperBound
        // moves past it, so browse-next does not return the same message twice.
        auto after = [cursor](const JXSMessage& m) {
            JXSKey k = m.Key();
            return cursor < k ? -1 : k < cursor ? 1 : 0;
        };
        for (auto it = fromCursor ? q.msgs.UpperBound(after) : q.msgs.Begin(); !it.Done();
             it.Next())
            if (consider(*it)) break;
    }
    for (JXSMessage* m : expired)
        JXSDropExpired(s, q, m, needSync);
    return found;
}

void JXSFillGetOut(JXSEngineState& s, const JXSHandle& h, const JXSMessage& m, const JXSGetArgs& a,
                   JXSGetOut* out) {
    out->md = m.md;
    std::memcpy(out->md.StrucId, a.md.StrucId, 4);
    out->md.Version = a.md.Version;
    if (m.expiresAt) {
        // The time left is given in tenths of a second, rounded up: 250 ms left gives (250 + 99) /
        // 100 = 3. It does not go below 1, so a message being delivered does not show as expired.
        int64_t left = (m.expiresAt - JXSExpiryClockMs(s) + 99) / 100;
        out->md.Expiry = JXLONG(left < 1 ? 1 : left);
    }
    out->dataLength = JXLONG(m.length);
    out->resolvedQName = h.queue->name;
    JXSMakeToken(m, out->msgToken);
    out->groupStatus = char(JXGS_NOT_IN_GROUP);
    out->segmentStatus = char(JXSS_NOT_A_SEGMENT);
    out->segmentation = char(JXSEG_INHIBITED);
}

namespace {

bool JXSAsciiOnly(const std::vector<uint8_t>& data) {
    for (uint8_t b : data)
        if (b >= 0x80) return false;
    return true;
}

// These character sets share the codes below 0x80, so text that passes JXSAsciiOnly needs only a
// new CCSID and no change to its bytes.
bool JXSAsciiFamily(JXLONG ccsid) {
    return ccsid == 437 || ccsid == 819 || ccsid == 850 || ccsid == 1252 || ccsid == 1208;
}

// The integer order an encoding names: 1 normal, 2 reversed (this machine's); 0 counts as
// this machine's.
JXLONG JXSIntegerOrder(JXLONG encoding) {
    JXLONG order = encoding & JXENC_INTEGER_MASK;
    return order == 0 ? JXENC_INTEGER_REVERSED : order;
}

// Conversion on a CONVERT get, done on the copy of the data being returned. Same encoding and
// character set need nothing; text is converted between character sets that agree on it;
// command-format messages get their integers reversed; anything else comes back unchanged with
// the warning its format calls for.
JXSResult JXSConvert(JXSEngineState& s, const JXSMessage& m, const JXSGetArgs& a,
                     std::vector<uint8_t>* data, JXMD* outMd) {
    JXLONG qmCcsid = JXSQmInt(s, JXIA_CODED_CHAR_SET_ID, JXQMDEF_CCSID);
    JXLONG want = a.md.CodedCharSetId == JXCCSI_Q_MGR ? qmCcsid : a.md.CodedCharSetId;
    JXLONG have = m.md.CodedCharSetId == JXCCSI_Q_MGR ? qmCcsid : m.md.CodedCharSetId;
    std::string format(m.md.Format, 8);
    if (!s.config.convertFailFormat.empty()) {
        std::string failing = s.config.convertFailFormat;
        // Padded to the 8 characters of the descriptor's field, or a shorter name could not match.
        // Tested before the equality check below, so it warns even where no conversion would be
        // needed.
        failing.resize(8, ' ');
        if (format == failing) return JXSWarn(JXRC_FORMAT_ERROR);
    }
    JXLONG wantOrder = JXSIntegerOrder(a.md.Encoding), haveOrder = JXSIntegerOrder(m.md.Encoding);
    if (wantOrder == haveOrder && want == have) return JXSResult{};
    bool text = format == JXFMT_STRING;
    bool pcf = format == JXFMT_ADMIN || format == JXFMT_EVENT || format == JXFMT_PCF;
    if (!text && !pcf) return JXSWarn(JXRC_FORMAT_ERROR);
    // Text going from 819 to 1208 passes when all its bytes are below 0x80 and is only relabelled;
    // a single byte of 0xE9 makes it answer JXRC_NOT_CONVERTED with the data untouched.
    bool charsetOk = want == have ||
                     (JXSAsciiFamily(want) && JXSAsciiFamily(have) && (pcf || JXSAsciiOnly(*data)));
    if (!charsetOk) return JXSWarn(JXRC_NOT_CONVERTED);
    if (pcf && wantOrder != haveOrder &&
        JXWPcfSwap(data->data(), data->size(), haveOrder == JXENC_INTEGER_REVERSED) != 0)
        return JXSWarn(JXRC_FORMAT_ERROR);
    outMd->CodedCharSetId = want;
    outMd->Encoding = a.md.Encoding;
    return JXSResult{};
}

} // namespace

// Tests of what can change while a get waits, run again on every turn of the loop in JXSGetLocked.
// JXSCheckGet holds those made once per call.
JXSResult JXSGetChecks(JXSEngineState& s, JXSConn& c, JXSHandle& h, JXLONG o) {
    if (s.stopping) return JXSFail(JXRC_Q_MGR_STOPPING);
    if (c.broken) return JXSFail(JXRC_CONNECTION_BROKEN);
    if (h.queue->deleted) return JXSFail(JXRC_Q_DELETED);
    if (s.quiescing && (o & JXGMO_FAIL_IF_QUIESCING)) return JXSFail(JXRC_Q_MGR_QUIESCING);
    if (JXSGetInhibited(h)) {
        JXSObjectPtr obj = h.queue->object.lock();
        JXSXOnRefused(s, &c, h.alias ? *h.alias : *obj, JXRC_GET_INHIBITED);
        return JXSFail(JXRC_GET_INHIBITED);
    }
    return JXSResult{};
}

bool JXSGetInhibited(const JXSHandle& h) {
    JXSObjectPtr obj = h.queue->object.lock();
    return (obj && obj->Int(JXIA_INHIBIT_GET) == JXQA_GET_INHIBITED) ||
           (h.alias && h.alias->Int(JXIA_INHIBIT_GET) == JXQA_GET_INHIBITED);
}

void JXSWaitingGet::Begin(JXSQueue& q, bool ahead) {
    // Counts a waiter once however many turns its loop takes. queue_ doubles as the mark that it
    // has been counted, and End relies on it to undo exactly what Begin did.
    if (queue_) return;
    queue_ = &q;
    ahead_ = ahead;
    ++q.waitingGets;
    if (ahead) ++q.aheadWaiting;
    q.waitingChanged.notify_all();
}

void JXSWaitingGet::End() {
    if (!queue_) return;
    --queue_->waitingGets;
    if (ahead_) --queue_->aheadWaiting;
    queue_->waitingChanged.notify_all();
    queue_ = nullptr;
}

// The deadline is fixed once, when the get begins, so repeated wake-ups do not lengthen the wait.
// An interval of 0 counts as no wait even with JXGMO_WAIT.
JXSGetWait::JXSGetWait(JXSEngineState& s, const JXSGetArgs& a)
    : wait_((a.options & JXGMO_WAIT) && a.waitInterval != 0),
      forever_(a.waitInterval == JXWI_UNLIMITED),
      deadline_(JXSWaitClockMs(s) + (forever_ ? 0 : int64_t(a.waitInterval))) {}

// One turn of waiting: true means look at the queue again, false means give up with the reason in
// *r. The lock is released during the sleep, so what the caller knew of the queue and the handle
// may have changed.
bool JXSGetWait::Turn(JXSEngineState& s, JXSConn& c, JXSLock& lock, const JXSQueuePtr& queue,
                      JXLONG hobj, bool ahead, JXSResult* r) {
    int64_t now = JXSWaitClockMs(s);
    if (!wait_ || (!forever_ && now >= deadline_)) {
        *r = JXSFail(JXRC_NO_MSG_AVAILABLE);
        return false;
    }
    // The sleep is cut into slices of at most 200 ms, because peerGone is polled only between
    // them. Near the end the slice shrinks: with 50 ms left it is 51, so the next turn finds the
    // deadline passed.
    auto slice = std::chrono::milliseconds(200);
    if (!forever_ && deadline_ - now < slice.count())
        slice = std::chrono::milliseconds(deadline_ - now + 1);
    waiting_.Begin(*queue, ahead);
    queue->cv.wait_for(lock, slice);
    if (c.peerGone && c.peerGone()) {
        *r = JXSFail(JXRC_CONNECTION_BROKEN);
        return false;
    }
    // The handle may have been closed during the sleep. The caller's reference to it would then be
    // dangling, so it has to leave without touching it.
    if (!c.Handle(hobj)) {
        *r = JXSFail(JXRC_HOBJ_ERROR);
        return false;
    }
    return true;
}

JXSResult JXSCheckGet(JXSEngineState& s, JXSConn& c, JXLONG hobj, const JXSGetArgs& a,
                      JXSHandle** handle) {
    if (s.stopping) return JXSFail(JXRC_Q_MGR_STOPPING);
    if (c.broken) return JXSFail(JXRC_CONNECTION_BROKEN);
    JXSHandle* hp = c.Handle(hobj);
    if (!hp) return JXSFail(JXRC_HOBJ_ERROR);
    JXSHandle& h = *hp;
    JXLONG o = a.options;
    if (!JXWGetOptionsValid(o)) return JXSFail(JXRC_OPTIONS_ERROR);
    bool browse = o & JXS_GMO_BROWSE;
    if (!h.queue || h.remote || h.objectType != JXOT_Q)
        return JXSFail(browse ? JXRC_NOT_OPEN_FOR_BROWSE : JXRC_NOT_OPEN_FOR_INPUT);
    if (browse && !(h.options & JXOO_BROWSE)) return JXSFail(JXRC_NOT_OPEN_FOR_BROWSE);
    if (!browse && !(o & JXGMO_UNLOCK) && !(h.options & JXS_OO_INPUT))
        return JXSFail(JXRC_NOT_OPEN_FOR_INPUT);
    if ((o & JXGMO_WAIT) && a.waitInterval < 0 && a.waitInterval != JXWI_UNLIMITED)
        return JXSFail(JXRC_WAIT_INTERVAL_ERROR);
    if (a.bufferLength < 0) return JXSFail(JXRC_BUFFER_LENGTH_ERROR);
    *handle = hp;
    return JXSResult{};
}

JXSResult JXSCopyData(JXSEngineState& s, const JXSMessage& m, const JXSGetArgs& a,
                      JXSGetOut* out) {
    out->data.assign(m.Data(), m.Data() + m.length);
    if (a.options & JXGMO_CONVERT) return JXSConvert(s, m, a, &out->data, &out->md);
    return JXSResult{};
}

JXSResult JXSDeliver(JXSEngineState& s, JXSConn& c, JXSHandle& h, JXSMessage* m,
                     const JXSGetArgs& a, JXSGetOut* out, bool* needSync) {
    JXLONG o = a.options;
    bool browse = o & JXS_GMO_BROWSE;
    // With JXGMO_SYNCPOINT_IF_PERSISTENT the message decides, a persistent one joining the unit of
    // work; otherwise JXSUnderSyncpoint does. A browse never joins, because it takes nothing.
    bool sync = !browse && (o & JXGMO_SYNCPOINT_IF_PERSISTENT
                                ? m->Persistent()
                                : JXSUnderSyncpoint(s, o, JXGMO_SYNCPOINT, JXGMO_NO_SYNCPOINT));
    if (sync && JXLONG(c.UowCount()) >=
                    JXSQmInt(s, JXIA_MAX_UNCOMMITTED_MSGS, JXQMDEF_MAX_UNCOMMITTED_MSGS))
        return JXSFail(JXRC_SYNCPOINT_LIMIT_REACHED);
    // Filled before the truncation test, so a caller refused for a short buffer still learns the
    // full length from dataLength and can try again: the message is still on its queue and the
    // cursor has not moved.
    JXSFillGetOut(s, h, *m, a, out);
    size_t length = m->length;
    bool truncated = length > size_t(a.bufferLength);
    if (truncated && !(o & JXGMO_ACCEPT_TRUNCATED_MSG)) return JXSFail(JXRC_TRUNCATED_MSG_FAILED);
    JXSResult result = JXSCopyData(s, *m, a, out);
    // The cut comes after conversion, which needs the whole message. 100 bytes into a buffer of 40
    // give returnedLength 40 and dataLength 100. A conversion warning takes precedence over the
    // truncation warning.
    size_t give = truncated ? size_t(a.bufferLength) : length;
    out->data.resize(give);
    out->returnedLength = JXLONG(give);
    if (truncated && result.cc == JXCC_OK) result = JXSWarn(JXRC_TRUNCATED_MSG_ACCEPTED);

    if (browse) {
        h.cursor = m->Key();
        h.cursorValid = true;
        if (o & JXGMO_LOCK) {
            // Moving the lock to m may free the message locked before, which waiting gets had to
            // pass over, so they are woken to look again.
            if (h.locked && h.locked != m) h.queue->cv.notify_all();
            JXSLockMessage(*h.queue, h, m);
        }
        return result;
    }
    // A destructive get.
    JXSQueue& q = *h.queue;
    if (h.options & JXOO_SAVE_ALL_CONTEXT) JXSSaveContext(h, m->md);
    JXSQueueRemove(q, m);
    // Under syncpoint the message is off the queue but kept in uowGets and not yet journaled as
    // taken: commit frees it, backout puts it back. Otherwise the get is final at once.
    if (sync) {
        q.pendingGets++;
        c.uowGets.push_back({h.queue, m});
    } else {
        if (m->Persistent() && JXSJournalMessageGet(s, q, *m)) *needSync = true;
        JXSFreeMessage(m);
        JXSXOnTaken(s, q);
    }
    return result;
}

JXSResult JXSGetLocked(JXSEngineState& s, JXSConn& c, JXSLock& lock, JXLONG hobj,
                       const JXSGetArgs& a, JXSGetOut* out, bool* needSync) {
    JXSHandle* hp = nullptr;
    JXSResult r = JXSCheckGet(s, c, hobj, a, &hp);
    if (r.Failed()) return r;
    JXSHandle& h = *hp;
    // Any other get on a handle whose messages are sent ahead sees the queue whole again.
    JXSAheadGiveBack(s, h);
    JXLONG o = a.options;
    if (o & JXGMO_UNLOCK) {
        if (!JXSUnlockMessage(*h.queue, h)) return JXSWarn(JXRC_NO_MSG_LOCKED);
        h.queue->cv.notify_all();
        return JXSResult{};
    }
    JXSQueuePtr queue = h.queue; // stays valid while waiting, even if the queue is deleted
    JXSGetWait wait(s, a);
    for (;;) {
        r = JXSGetChecks(s, c, h, o);
        if (r.Failed()) return r;
        if (JXSMessage* m = JXSFindMessage(s, h, a, needSync)) {
            wait.End();
            return JXSDeliver(s, c, h, m, a, out, needSync);
        }
        // The cursor names one particular message, so waiting for arrivals would not help and the
        // get fails at once.
        if (o & (JXGMO_MSG_UNDER_CURSOR | JXGMO_BROWSE_MSG_UNDER_CURSOR))
            return JXSFail(JXRC_NO_MSG_AVAILABLE);
        if (!wait.Turn(s, c, lock, queue, hobj, false, &r)) return r;
    }
}

JXSResult JXSEngine::Get(JXSConn* c, JXLONG hobj, const JXSGetArgs& a, JXSGetOut* out) {
    JXSEngineState& s = *s_;
    return JXSLockedThenSync(s, [&](JXSLock& lock, bool* needSync) {
        return JXSGetLocked(s, *c, lock, hobj, a, out, needSync);
    });
}

// A get with these arguments gives up after about half a second without a message, and a message
// it does take is gone at once, with no commit needed.
JXSGetArgs JXSServerRequestGet() {
    JXSGetArgs get;
    get.md = JXMD_DEFAULT_V2;
    get.mdVersion = 2;
    get.options = JXGMO_WAIT | JXGMO_NO_SYNCPOINT;
    get.waitInterval = 500;
    get.bufferLength = JXQMDEF_MAX_MSG_LENGTH;
    return get;
}

bool JXSWaitOutInhibitedGet(const JXSResult& r, const JXSGetArgs& a) {
    if (r.reason != JXRC_GET_INHIBITED) return false;
    // An inhibited get fails at once instead of waiting, so a loop that retried it straight away
    // would spin. Sleeping for the interval keeps the pace of a get that waits; a negative
    // interval counts as 0. The thread really sleeps, so the engine lock should not be held here.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::max<JXLONG>(a.waitInterval, 0)));
    return true;
}

// ---------------------------------------------------------------------------------------------
bool JXSCommitLocked(JXSEngineState& s, JXSConn& c) {
    std::vector<JXSUowEntry> puts = std::move(c.uowPuts), gets = std::move(c.uowGets);
    c.uowPuts.clear();
    c.uowGets.clear();
    std::vector<JXSUowEntry> keptPuts;
    for (JXSUowEntry& e : puts) {
        e.queue->pendingPuts--;
        if (e.queue->deleted) {
            JXSFreeMessage(e.msg);
            continue;
        }
        JXSMakeVisible(s, *e.queue, e.msg);
        keptPuts.push_back(e);
    }
    // Puts and gets go to the journal in a single call. The taken messages are freed only after
    // it, because the entries it is handed point to them.
    bool needSync = JXSJournalUow(s, keptPuts, gets);
    for (JXSUowEntry& e : gets) {
        e.queue->pendingGets--;
        JXSFreeMessage(e.msg);
        JXSXOnTaken(s, *e.queue);
    }
    return needSync;
}

// Undoes the unit of work: messages put under it were not yet on a queue and are just freed,
// messages taken go back. Both lists end up empty, so a second call finds nothing to undo.
void JXSBackoutLocked(JXSEngineState& s, JXSConn& c) {
    std::vector<JXSUowEntry> puts = std::move(c.uowPuts), gets = std::move(c.uowGets);
    c.uowPuts.clear();
    c.uowGets.clear();
    for (JXSUowEntry& e : puts) {
        e.queue->pendingPuts--;
        JXSFreeMessage(e.msg);
    }
    std::vector<JXSUowEntry> restored;
    for (JXSUowEntry& e : gets) {
        e.queue->pendingGets--;
        if (e.queue->deleted) {
            JXSFreeMessage(e.msg);
            continue;
        }
        // Back to its old place, one more backout on its count.
        e.msg->md.BackoutCount++;
        // inv and seq are untouched, so the insert lands where the message stood. JXSMakeVisible
        // is not used, as it would assign a new seq and check the trigger again.
        JXSQueueInsert(*e.queue, e.msg);
        e.queue->cv.notify_all();
        restored.push_back(e);
    }
    JXSJournalBackout(s, restored);
}

JXSResult JXSEngine::Commit(JXSConn* c) {
    JXSEngineState& s = *s_;
    return JXSLockedThenSync(s, [&](JXSLock&, bool* needSync) {
        if (s.stopping) return JXSFail(JXRC_Q_MGR_STOPPING);
        if (c->broken) return JXSFail(JXRC_CONNECTION_BROKEN);
        *needSync = JXSCommitLocked(s, *c);
        return JXSResult{};
    });
}

JXSResult JXSEngine::Backout(JXSConn* c) {
    JXSEngineState& s = *s_;
    JXSLock lock(s.mu);
    if (s.stopping) return JXSFail(JXRC_Q_MGR_STOPPING);
    if (c->broken) return JXSFail(JXRC_CONNECTION_BROKEN);
    JXSBackoutLocked(s, *c);
    return JXSResult{};
}
