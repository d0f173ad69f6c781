// The engine's connection and object calls: connect, disconnect, open with name resolution and
// dynamic queues, close, inquire and set.
#include <cstdio>

#include "jxsstate.h"
#include "jxwdir.h"
#include "jxsxstate.h"
#include "jxwoptions.h"

namespace {

constexpr JXLONG JXS_OO_INPUT = JXW_OO_INPUT;
constexpr JXLONG JXS_OO_CONTEXT = JXW_OO_CONTEXT;
// Options that every object type accepts besides its access options.
constexpr JXLONG JXS_OO_GENERAL = JXOO_FAIL_IF_QUIESCING | JXOO_ALTERNATE_USER_AUTHORITY;

// Works out the dynamic queue name from a DynamicQName pattern.
JXSResult JXSDynamicName(JXSEngineState& s, const std::string& given, std::string* name) {
    // The pattern takes one of three forms. Without an asterisk it is the whole name and must
    // still be free. With an asterisk as its last character, the part before it becomes a prefix
    // for a generated name. An asterisk anywhere else is refused.
    std::string pattern = given.empty() ? "JX.*" : given;
    size_t star = pattern.find('*');
    if (star == std::string::npos) {
        if (!JXWValidName(pattern, 48)) return JXSFail(JXRC_DYNAMIC_Q_NAME_ERROR);
        if (JXSFindObject(s, JXSK_QUEUE, pattern)) return JXSFail(JXRC_OBJECT_ALREADY_EXISTS);
        *name = pattern;
        return JXSResult{};
    }
    if (star != pattern.size() - 1) return JXSFail(JXRC_DYNAMIC_Q_NAME_ERROR);
    std::string prefix = pattern.substr(0, star);
    // A prefix of 32 characters and 16 hex digits make 48, the same limit a name without an
    // asterisk is checked against. A longer prefix is cut, not refused.
    if (prefix.size() > 32) prefix.resize(32);
    for (char c : prefix)
        if (!JXWNameChar(c)) return JXSFail(JXRC_DYNAMIC_Q_NAME_ERROR);
    // The counter moves on with each try, so a name already in use is passed over and the loop
    // goes on to the next. With nextDynamic at 0, the pattern "APP.*" gives
    // "APP.0000000000000001".
    for (;;) {
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llX", static_cast<unsigned long long>(++s.nextDynamic));
        std::string candidate = prefix + hex;
        if (!JXSFindObject(s, JXSK_QUEUE, candidate)) {
            *name = candidate;
            return JXSResult{};
        }
    }
}

// The stopping state outranks a broken connection, because the first match is the answer.
// Quiescing is not looked at here: an open tests it by its own option, while close, inquire and
// set go on working during a quiesce.
JXSResult JXSConnState(JXSEngineState& s, JXSConn& c) {
    if (s.stopping) return JXSFail(JXRC_Q_MGR_STOPPING);
    if (c.broken) return JXSFail(JXRC_CONNECTION_BROKEN);
    return JXSResult{};
}

// A named transmission queue: local, of usage transmission. The reasons differ for the queue
// manager's default one.
JXSResult JXSXmitQueue(JXSEngineState& s, const std::string& name, bool isDefault,
                       JXSQueuePtr* xmitq) {
    // Existence, type and usage are checked in that order, each with its own pair of reasons, and
    // *xmitq is written only when all three hold. A caller can therefore pass a handle's own queue
    // field and rely on it being unchanged after a failure.
    JXSObjectPtr x = JXSFindObject(s, JXSK_QUEUE, name);
    if (!x) return JXSFail(isDefault ? JXRC_UNKNOWN_DEF_XMIT_Q : JXRC_UNKNOWN_XMIT_Q);
    if (!JXSIsLocalQueue(*x))
        return JXSFail(isDefault ? JXRC_DEF_XMIT_Q_TYPE_ERROR : JXRC_XMIT_Q_TYPE_ERROR);
    if (x->Int(JXIA_USAGE) != 1)
        return JXSFail(isDefault ? JXRC_DEF_XMIT_Q_USAGE_ERROR : JXRC_XMIT_Q_USAGE_ERROR);
    *xmitq = x->queue;
    return JXSResult{};
}

// Finds the transmission queue that reaches another queue manager.
JXSResult JXSRouteToQmgr(JXSEngineState& s, const std::string& qmgr, JXSQueuePtr* xmitq,
                         std::string* remoteQmgr, int depth) {
    // Queue-manager aliases may name each other in a circle. Depth starts at 0 and grows by one
    // with each alias followed, so the tenth step ends the search as an unknown queue manager
    // instead of recursing forever.
    if (depth > 8) return JXSFail(JXRC_UNKNOWN_REMOTE_Q_MGR);
    JXSObjectPtr q = JXSFindObject(s, JXSK_QUEUE, qmgr);
    // A transmission queue named after the queue manager is the direct route and wins over the
    // default transmission queue.
    if (q && JXSIsLocalQueue(*q) && q->Int(JXIA_USAGE) == 1) {
        *xmitq = q->queue;
        *remoteQmgr = qmgr;
        return JXSResult{};
    }
    if (q && q->Int(JXIA_Q_TYPE) == JXQT_REMOTE && q->Str(JXCA_REMOTE_Q_NAME).empty()) {
        // A queue-manager alias: its transmission queue, else the queue manager it names.
        std::string target = q->Str(JXCA_REMOTE_Q_MGR_NAME);
        std::string xmit = q->Str(JXCA_XMIT_Q_NAME);
        // An alias that names a transmission queue must use it: if that queue is unusable the open
        // fails, with no fall back to the default. For an alias QMB with target QMC and
        // transmission queue TO.C, messages go on TO.C and are addressed to QMC.
        if (!xmit.empty()) {
            JXSResult r = JXSXmitQueue(s, xmit, false, xmitq);
            if (!r.Failed()) *remoteQmgr = target.empty() ? qmgr : target;
            return r;
        }
        // Without a transmission queue the search starts again for the target. An alias that names
        // itself is not followed and drops through to the default transmission queue below.
        if (!target.empty() && target != qmgr)
            return JXSRouteToQmgr(s, target, xmitq, remoteQmgr, depth + 1);
    }
    // The last resort is the queue manager's default transmission queue. The destination stays the
    // name looked for at this step, which is the target when an alias led here.
    std::string def = JXSQmgrObject(s)->Str(JXCA_DEF_XMIT_Q_NAME);
    if (def.empty()) return JXSFail(JXRC_UNKNOWN_REMOTE_Q_MGR);
    JXSResult r = JXSXmitQueue(s, def, true, xmitq);
    if (!r.Failed()) *remoteQmgr = qmgr;
    return r;
}

// A blank name counts as this queue manager, so an open that names none resolves locally.
bool JXSIsOwnQmgr(JXSEngineState& s, const std::string& name) {
    return name.empty() || name == s.config.qmName;
}

// Resolves a queue name on this queue manager into the handle's target.
JXSResult JXSResolveQueue(JXSEngineState& s, JXSConn& c, const JXSOpenArgs& a, JXSHandle& h,
                          JXSOpenOut* out) {
    // The handle is filled in as resolution goes on, so after a failure it may hold an object or
    // an alias already. The caller must discard it and not enter it among the connection's
    // handles.
    JXLONG o = a.options;
    bool input = (o & (JXS_OO_INPUT | JXOO_BROWSE)) != 0;
    std::string qmgr = JXWText(a.objectQMgrName);
    // One leading asterisk is dropped, so "*QM1" resolves as "QM1", and "*" alone becomes blank
    // and means this queue manager.
    if (!qmgr.empty() && qmgr[0] == '*') qmgr.erase(0, 1);
    std::string name = JXWText(a.objectName);
    if (name.empty()) return JXSFail(JXRC_UNKNOWN_OBJECT_NAME);

    if (!JXSIsOwnQmgr(s, qmgr)) {
        JXSObjectPtr alias = JXSFindObject(s, JXSK_QUEUE, qmgr);
        // A queue-manager alias whose target is this queue manager brings the open home: the
        // object name is then resolved below as if no queue manager had been given.
        bool resolvesHome = alias && alias->Int(JXIA_Q_TYPE) == JXQT_REMOTE &&
                            alias->Str(JXCA_REMOTE_Q_NAME).empty() &&
                            alias->Str(JXCA_REMOTE_Q_MGR_NAME) == s.config.qmName;
        if (!resolvesHome) {
            // Only the transmission queue is at hand for a queue elsewhere, so such a queue can be
            // opened to put but not to get or browse.
            if (input) return JXSFail(JXRC_Q_TYPE_ERROR);
            JXSResult r = JXSRouteToQmgr(s, qmgr, &h.queue, &h.remoteQMgrName, 0);
            if (r.Failed()) return r;
            h.remote = true;
            h.remoteQName = name;
            // The handle works on the transmission queue from here on, and its object is that
            // queue's, while remoteQName and resolvedQName keep the name the application asked
            // for.
            h.object = h.queue->object.lock();
            h.resolvedQName = name;
            h.resolvedQMgrName = h.remoteQMgrName;
            return JXSResult{};
        }
    }

    JXSObjectPtr obj = JXSFindObject(s, JXSK_QUEUE, name);
    if (!obj) return JXSFail(JXRC_UNKNOWN_OBJECT_NAME);
    h.object = obj;
    JXLONG type = obj->Int(JXIA_Q_TYPE);
    if (type == JXQT_ALIAS) {
        // The alias is kept beside the resolved queue, and h.object stays the alias as well.
        // Inquire and set therefore work on the alias's own attributes, while messages go to the
        // base queue.
        h.alias = obj;
        // Base type 8 leads to a topic; a missing attribute counts as 1, a queue. The handle turns
        // into a topic handle and has no queue, so the open counts kept on queues pass it by.
        if (obj->Int(JXIA_BASE_TYPE, 1) == 8) {
            if (input) return JXSFail(JXRC_OPTION_NOT_VALID_FOR_TYPE);
            JXSObjectPtr topic = JXSFindObject(s, JXSK_TOPIC, obj->Str(JXCA_BASE_Q_NAME));
            if (!topic) return JXSFail(JXRC_UNKNOWN_ALIAS_BASE_Q);
            h.objectType = JXOT_TOPIC;
            h.topicString = topic->Str(JXCA_TOPIC_STRING);
            return JXSResult{};
        }
        JXSObjectPtr base = JXSFindObject(s, JXSK_QUEUE, obj->Str(JXCA_BASE_Q_NAME));
        if (!base) return JXSFail(JXRC_UNKNOWN_ALIAS_BASE_Q);
        JXLONG baseType = base->Int(JXIA_Q_TYPE);
        // Aliases are followed one level only: a base that is itself an alias or a model queue is
        // refused.
        if (baseType != JXQT_LOCAL && baseType != JXQT_REMOTE)
            return JXSFail(JXRC_ALIAS_BASE_Q_TYPE_ERROR);
        obj = base;
        type = baseType;
    }
    if (type == JXQT_REMOTE) {
        if (input) return JXSFail(JXRC_Q_TYPE_ERROR);
        std::string rname = obj->Str(JXCA_REMOTE_Q_NAME);
        std::string rqm = obj->Str(JXCA_REMOTE_Q_MGR_NAME);
        if (rname.empty()) return JXSFail(JXRC_REMOTE_Q_NAME_ERROR);
        std::string xmit = obj->Str(JXCA_XMIT_Q_NAME);
        // The order decides the route: a transmission queue named in the definition wins even when
        // the definition points at this queue manager, then comes a local target, and only then
        // the search for a route.
        if (!xmit.empty()) {
            JXSResult r = JXSXmitQueue(s, xmit, false, &h.queue);
            if (r.Failed()) return r;
        } else if (JXSIsOwnQmgr(s, rqm)) {
            // A definition that points home ends at a local queue, and h.remote stays false. The
            // handle is then counted and closed like a direct open of that queue. The target must
            // itself be local; an alias or another remote definition is not followed.
            JXSObjectPtr local = JXSFindObject(s, JXSK_QUEUE, rname);
            if (!local || !JXSIsLocalQueue(*local)) return JXSFail(JXRC_UNKNOWN_OBJECT_NAME);
            h.queue = local->queue;
            h.resolvedQName = rname;
            h.resolvedQMgrName = s.config.qmName;
            return JXSResult{};
        } else {
            std::string via;
            JXSResult r = JXSRouteToQmgr(s, rqm, &h.queue, &via, 0);
            if (r.Failed()) return r;
        }
        h.remote = true;
        h.remoteQName = rname;
        h.remoteQMgrName = rqm;
        h.resolvedQName = rname;
        h.resolvedQMgrName = rqm;
        return JXSResult{};
    }
    if (type == JXQT_MODEL) {
        std::string dynName;
        JXSResult r = JXSDynamicName(s, JXWText(a.dynamicQName), &dynName);
        if (r.Failed()) return r;
        // The new queue takes its attributes from the model and is then made local. A definition
        // type other than 2 becomes 3, which makes it temporary. A queue of type 2 is journaled, a
        // temporary one is not.
        JXSObjectPtr dyn = JXSCreateFromTemplate(s, JXSK_QUEUE, dynName, *obj);
        dyn->SetInt(JXIA_Q_TYPE, JXQT_LOCAL);
        JXLONG defType = obj->Int(JXIA_DEFINITION_TYPE, 3);
        if (defType != 2) defType = 3;
        dyn->SetInt(JXIA_DEFINITION_TYPE, defType);
        dyn->temporary = defType == 3;
        JXSInsertObject(s, dyn);
        if (!dyn->temporary) JXSJournalObject(s, *dyn);
        if (dyn->temporary) {
            // A temporary queue is tied to the handle that created it: closing that handle deletes
            // the queue, whatever close options are given.
            dyn->queue->creator = &h;
            h.creator = true;
        }
        h.object = dyn;
        obj = dyn;
        // The application gave the model's name, so the generated name has to be handed back for
        // others to open the queue.
        out->objectName = dynName;
    } else if (type != JXQT_LOCAL) {
        return JXSFail(JXRC_UNKNOWN_OBJECT_NAME);
    }
    h.queue = obj->queue;
    h.resolvedQName = obj->name;
    h.resolvedQMgrName = s.config.qmName;

    // Exclusive input.
    if (o & JXS_OO_INPUT) {
        // Input is exclusive when asked for, when the queue's default says so and the application
        // left the choice to it, or when the queue is not shareable, whatever was asked. For an
        // alias, obj is the base queue by now, so the base queue's settings count.
        bool exclusive = (o & JXOO_INPUT_EXCLUSIVE) ||
                         ((o & JXOO_INPUT_AS_Q_DEF) &&
                          obj->Int(JXIA_DEF_INPUT_OPEN_OPTION) == JXOO_INPUT_EXCLUSIVE) ||
                         obj->Int(JXIA_SHAREABILITY, 1) == 0;
        JXSQueue& q = *h.queue;
        // Exclusive input needs no other input handle at all, while shared input only needs no
        // exclusive one. With two shared handles openInput is 2 and an exclusive open fails; with
        // one exclusive handle openExclusive is 1 and a shared open fails.
        if (exclusive && q.openInput > 0) return JXSFail(JXRC_OBJECT_IN_USE);
        if (!exclusive && q.openExclusive > 0) return JXSFail(JXRC_OBJECT_IN_USE);
        // The outcome is written back into the options, even when it came from the queue's
        // definition. Close relies on it to lower openExclusive, and read ahead to know that no
        // other get could want the messages.
        if (exclusive) h.options |= JXOO_INPUT_EXCLUSIVE;
    }
    (void)c;
    return JXSResult{};
}

// Undoes a dynamic queue made by a failed open.
void JXSDiscardFailedOpen(JXSEngineState& s, JXSHandle& h) {
    if (h.creator && h.object) JXSDeleteQueue(s, h.object);
}

} // namespace

// The caller holds the engine's lock from the checks to the counting, so no other open can come
// between testing the input counts and raising them. The handle joins the connection only at the
// end; until then a failure simply drops it.
JXSResult JXSOpenLocked(JXSEngineState& s, JXSConn& c, const JXSOpenArgs& a, JXSOpenOut* out) {
    JXSResult r = JXSConnState(s, c);
    if (r.Failed()) return r;
    JXLONG o = a.options;
    if (s.quiescing && (o & JXOO_FAIL_IF_QUIESCING)) return JXSFail(JXRC_Q_MGR_QUIESCING);
    if (!JXWOpenOptionsValid(o)) return JXSFail(JXRC_OPTIONS_ERROR);
    if (s.config.rejectReadAhead && (o & (JXOO_READ_AHEAD | JXOO_NO_READ_AHEAD)))
        return JXSFail(JXRC_OPTIONS_ERROR);
    // The limit is the number of handles allowed: with a limit of 10, the tenth open works and the
    // eleventh is refused.
    if (JXLONG(c.handles.size()) >= JXSQmInt(s, JXIA_MAX_HANDLES, JXQMDEF_MAX_HANDLES))
        return JXSFail(JXRC_HANDLE_NOT_AVAILABLE);

    auto h = std::make_unique<JXSHandle>();
    h->conn = &c;
    h->objectType = a.objectType;
    h->options = o;
    std::string name = JXWText(a.objectName);
    // Queue managers, namelists and processes can only be inquired on: the inquire option must be
    // present, and besides it only the general options are accepted.
    const JXLONG inquireOnly = JXOO_INQUIRE | JXS_OO_GENERAL;
    switch (a.objectType) {
    case JXOT_Q:
        r = JXSResolveQueue(s, c, a, *h, out);
        break;
    case JXOT_Q_MGR:
        if ((o & ~inquireOnly) || !(o & JXOO_INQUIRE)) {
            r = JXSFail(JXRC_OPTION_NOT_VALID_FOR_TYPE);
        } else if (!name.empty() && name != s.config.qmName) {
            r = JXSFail(JXRC_UNKNOWN_OBJECT_NAME);
        } else {
            h->object = JXSQmgrObject(s);
            out->objectName = s.config.qmName;
        }
        break;
    case JXOT_NAMELIST:
    case JXOT_PROCESS:
        if ((o & ~inquireOnly) || !(o & JXOO_INQUIRE)) {
            r = JXSFail(JXRC_OPTION_NOT_VALID_FOR_TYPE);
        } else {
            h->object = JXSFindObject(
                s, a.objectType == JXOT_NAMELIST ? JXSK_NAMELIST : JXSK_PROCESS, name);
            if (!h->object) r = JXSFail(JXRC_UNKNOWN_OBJECT_NAME);
        }
        break;
    case JXOT_TOPIC: {
        const JXLONG allowed = JXOO_OUTPUT | JXOO_INQUIRE | JXS_OO_CONTEXT | JXS_OO_GENERAL;
        if (o & ~allowed) {
            r = JXSFail(JXRC_OPTION_NOT_VALID_FOR_TYPE);
            break;
        }
        std::string base;
        if (!name.empty()) {
            h->object = JXSFindObject(s, JXSK_TOPIC, name);
            if (!h->object) {
                r = JXSFail(JXRC_UNKNOWN_OBJECT_NAME);
                break;
            }
            base = h->object->Str(JXCA_TOPIC_STRING);
        } else {
            h->object = JXSFindObject(s, JXSK_TOPIC, JXSN_ROOT_TOPIC);
        }
        std::string extra = a.objectString;
        // The topic object's string and the given string are joined by a slash, as "PRICE" and
        // "FRUIT" make "PRICE/FRUIT". When one is empty the other stands alone, with no stray
        // slash; when both are empty the open fails.
        h->topicString = base.empty() ? extra : extra.empty() ? base : base + "/" + extra;
        if (h->topicString.empty() || h->topicString.size() > JXW_MAX_TOPIC)
            r = JXSFail(JXRC_TOPIC_STRING_ERROR);
        out->resolvedObjectString = h->topicString;
        break;
    }
    default:
        r = JXSFail(JXRC_OBJECT_TYPE_ERROR);
    }
    if (r.Failed()) {
        JXSDiscardFailedOpen(s, *h);
        return r;
    }
    h->hobj = s.nextHobj++;
    if (s.nextHobj <= 0) s.nextHobj = 1;
    // Counts go up only after everything has passed, so a refused open leaves none behind. They
    // must mirror the way JXSCloseHandleLocked lowers them, or a queue would stay in use after its
    // last close.
    if (h->queue && !h->remote) {
        if (o & JXS_OO_INPUT) {
            h->queue->openInput++;
            if (h->options & JXOO_INPUT_EXCLUSIVE) h->queue->openExclusive++;
        }
        if (o & JXOO_OUTPUT) h->queue->openOutput++;
    }
    // A remote handle counts as output on the transmission queue it puts to. It never has input,
    // which resolution refused.
    if (h->queue && h->remote && (o & JXOO_OUTPUT)) h->queue->openOutput++;
    out->hobj = h->hobj;
    if (out->objectName.empty()) out->objectName = name;
    out->objectQMgrName = JXWText(a.objectQMgrName);
    out->resolvedQName = h->resolvedQName;
    out->resolvedQMgrName = h->resolvedQMgrName;
    out->resolvedType = h->objectType;
    if (h->creator) h->queue->creator = h.get();
    c.handles[h->hobj] = std::move(h);
    return r;
}

namespace {


// Selectors up to 2000 are integers and fill *value, those from 2001 to 4000 are characters and
// fill *text; *isInt tells the caller which to read.
JXSResult JXSInqValue(JXSEngineState& s, const JXSHandle& h, JXLONG sel, bool* isInt, JXLONG* value,
                      std::string* text) {
    const JXSObject* obj = h.object.get();
    if (sel < 1 || sel > 4000) return JXSFail(JXRC_SELECTOR_ERROR);
    *isInt = sel <= 2000;
    if (!obj) return JXSFail(JXRC_SELECTOR_NOT_FOR_TYPE);
    bool localQueue = obj->kind == JXSK_QUEUE && obj->queue;
    // The queue itself is asked first, so a value it keeps current wins over a stored attribute of
    // the same selector.
    if (localQueue && *isInt && obj->queue->Live(sel, value)) return JXSResult{};
    auto it = obj->attrs.find(sel);
    // A selector the engine knows but this object lacks gets a different reason from one that it
    // does not know at all.
    if (it == obj->attrs.end())
        return JXSFail(JXSKnownSelector(sel) ? JXRC_SELECTOR_NOT_FOR_TYPE : JXRC_SELECTOR_ERROR);
    const JXSAttr& attr = it->second;
    if (*isInt) {
        if (attr.kind != JXS_ATTR_INT) return JXSFail(JXRC_SELECTOR_NOT_FOR_TYPE);
        *value = attr.i;
        if (sel == JXIA_MAX_UNCOMMITTED_MSGS && *value <= 0) *value = JXQMDEF_MAX_UNCOMMITTED_MSGS;
        return JXSResult{};
    }
    if (attr.kind == JXS_ATTR_STR) {
        // Secrets are stored but never answered.
        *text = (sel == JXCA_LDAP_PASSWORD || sel == 3518) ? std::string() : attr.s;
    } else if (attr.kind == JXS_ATTR_STRLIST) {
        text->clear();
        // Each list entry is padded to 48 characters, so three names make 144 and the reader can
        // split them without separators.
        for (const std::string& e : attr.sl) {
            char padded[48];
            JXWPad(padded, 48, e);
            text->append(padded, 48);
        }
    } else {
        return JXSFail(JXRC_SELECTOR_NOT_FOR_TYPE);
    }
    (void)s;
    return JXSResult{};
}

} // namespace

// ---------------------------------------------------------------------------------------------
JXSResult JXSEngine::Connect(const JXSConnectArgs& a, JXSConn** conn, JXSConnectOut* out) {
    JXSEngineState& s = *s_;
    JXSLock lock(s.mu);
    if (s.stopping) return JXSFail(JXRC_Q_MGR_STOPPING);
    // A quiescing queue manager turns applications away but still accepts internal connections; a
    // stopping one accepts neither.
    if (s.quiescing && !a.internal) return JXSFail(JXRC_Q_MGR_QUIESCING);
    std::string name = JXWText(a.qmName);
    if (!name.empty() && name[0] == '*') name.erase(0, 1);
    if (!name.empty() && name != s.config.qmName) return JXSFail(JXRC_Q_MGR_NAME_ERROR);
    if (a.clientBinding) {
        std::string channel = JXWText(a.channelName);
        if (channel.empty()) channel = JXSN_DEF_SVRCONN;
        JXSObjectPtr ch = JXSFindObject(s, JXSK_CHANNEL, channel);
        if (!ch || ch->Int(JXIACH_CHANNEL_TYPE) != JXCHT_SVRCONN)
            return JXSFail(JXRC_CHANNEL_NOT_AVAILABLE);
    }
    // Credentials count only while the queue manager asks for them: a user id that nobody
    // checked never becomes a message's identity.
    std::string user;
    if (!a.internal && s.config.authRequired) {
        auto it = s.users.find(a.userId);
        bool ok =
            a.hasCredentials && it != s.users.end() && JXSCheckPassword(it->second, a.password);
        // Missing credentials, an unknown user and a wrong password all get the same answer, so
        // the caller cannot tell which it was.
        if (!ok) {
            JXSLog(s, "connect refused for user '" + a.userId + "' from " + a.peerAddress);
            JXSXOnConnectRefused(s, a, s.config.authReason);
            return JXSFail(s.config.authReason);
        }
        user = a.userId;
    }
    auto* c = new JXSConn();
    c->serial = s.nextConn++;
    c->args = a;
    c->args.password.clear(); // kept nowhere after the check
    // Without a check the identity is the operating system user, or a fixed name for internal
    // connections. The user id the client claimed is not used.
    if (user.empty()) user = a.internal ? "jxqmd" : a.osUser;
    JXWPad(c->userIdentifier, sizeof c->userIdentifier, user);
    // The end of a long application name is kept, since in a path the program's name comes last. A
    // name of 40 characters loses its first 12.
    std::string appl =
        a.applName.size() > 28 ? a.applName.substr(a.applName.size() - 28) : a.applName;
    JXWPad(c->applName, sizeof c->applName, appl);
    std::memcpy(c->connId, "JXCN", 4);
    JXWPad(reinterpret_cast<char*>(c->connId + 4), 12, s.config.qmName.substr(0, 12));
    // The id has 24 bytes: 4 of tag, 12 of queue manager name and 8 of serial number, highest byte
    // first. A serial of 258 ends in the bytes 1 and 2.
    for (int i = 0; i < 8; ++i)
        c->connId[16 + i] = uint8_t(c->serial >> (56 - 8 * i));
    s.conns.insert(c);
    *conn = c;
    if (out) {
        out->qmName = s.config.qmName;
        out->platform = JXSQmInt(s, JXIA_PLATFORM, s.config.platform);
        out->cmdLevel = JXSQmInt(s, JXIA_COMMAND_LEVEL, s.config.cmdLevel);
        std::memcpy(out->connectionId, c->connId, 24);
    }
    if (!a.internal)
        for (const auto& [name, available] : s.participants)
            if (!available) return JXSWarn(JXRC_PARTICIPANT_NOT_AVAILABLE);
    return JXSResult{};
}

void JXSEngine::Disconnect(JXSConn* c) {
    JXSEngineState& s = *s_;
    {
        JXSLock lock(s.mu);
        // The pointer is only looked up here, not followed, so a connection that has already left
        // the set is ignored.
        if (!s.conns.count(c)) return;
        JXSBackoutLocked(s, *c);
        // Each close erases its entry from the map, so the loop takes the first handle anew every
        // time; an iterator kept across the close would be invalid.
        while (!c->handles.empty()) {
            JXSHandle& h = *c->handles.begin()->second;
            JXSCloseHandleLocked(s, *c, h, JXCO_NONE);
        }
        JXSDropSubscriptionsOf(s, *c);
        s.conns.erase(c);
    }
    // The connection has left the set by now, so it is freed, along with its callbacks, after the
    // lock is released.
    delete c;
}

// Both callbacks are replaced under the lock, so code that holds it sees either the old pair or
// the new one.
void JXSEngine::SetConnHooks(JXSConn* c, std::function<bool()> gone, std::function<void()> drop) {
    JXSLock lock(s_->mu);
    c->peerGone = std::move(gone);
    c->dropper = std::move(drop);
}

JXSResult JXSEngine::Open(JXSConn* c, const JXSOpenArgs& a, JXSOpenOut* out) {
    JXSLock lock(s_->mu);
    JXSResult r = JXSOpenLocked(*s_, *c, a, out);
    if (r.Failed()) JXSXOnOpenFailed(*s_, *c, a, r.reason);
    return r;
}

// Messages sent ahead go back first, while the queue is still there to receive them; a deletion
// further down would come too late for that. The caller holds the lock and must not touch h
// afterwards, because the last step destroys it.
void JXSCloseHandleLocked(JXSEngineState& s, JXSConn& c, JXSHandle& h, JXLONG options) {
    JXSAheadGiveBack(s, h);
    if (h.locked && h.queue && JXSUnlockMessage(*h.queue, h)) h.queue->cv.notify_all();
    if (h.subId) JXSCloseSubscription(s, c, h, options);
    // This copy keeps the queue alive until the end, even when it is deleted below.
    JXSQueuePtr q = h.queue;
    if (q && !q->deleted) {
        if (h.options & JXS_OO_INPUT) {
            q->openInput--;
            if (h.options & JXOO_INPUT_EXCLUSIVE) q->openExclusive--;
        }
        if (h.options & JXOO_OUTPUT) q->openOutput--;
        if (q->creator == &h) q->creator = nullptr;
        JXSObjectPtr obj = q->object.lock();
        // A temporary queue goes with its creating handle. A permanent dynamic one goes only when
        // the close options ask for it, and Close has checked by then that nobody else uses it.
        bool deleteIt =
            h.creator || (q->permanentDynamic && (options & (JXCO_DELETE | JXCO_DELETE_PURGE)));
        if (deleteIt && obj) JXSDeleteQueue(s, obj);
    }
    c.handles.erase(h.hobj);
}

JXSResult JXSEngine::Close(JXSConn* c, JXLONG* hobj, JXLONG options) {
    JXSEngineState& s = *s_;
    JXSLock lock(s.mu);
    JXSResult r = JXSConnState(s, *c);
    if (r.Failed()) return r;
    JXSHandle* h = c->Handle(*hobj);
    if (!h) return JXSFail(JXRC_HOBJ_ERROR);
    if (!JXWCloseOptionsValid(options)) return JXSFail(JXRC_OPTIONS_ERROR);
    bool subOptions = options & (JXCO_KEEP_SUB | JXCO_REMOVE_SUB);
    bool deleteOptions = options & (JXCO_DELETE | JXCO_DELETE_PURGE);
    if (subOptions && !h->subId) return JXSFail(JXRC_OPTION_NOT_VALID_FOR_TYPE);
    if (deleteOptions) {
        JXSQueue* q = h->queue.get();
        bool dynamic = q && !h->remote && (q->temporary || q->permanentDynamic);
        if (!dynamic) return JXSFail(JXRC_OPTION_NOT_VALID_FOR_TYPE);
        if (!q->deleted && q->permanentDynamic) {
            // A handle open for both input and output counts twice, so mine is 2. If the queue's
            // two counts then add up to 3, another handle is open and the queue cannot be deleted.
            int mine = ((h->options & JXS_OO_INPUT) ? 1 : 0) + ((h->options & JXOO_OUTPUT) ? 1 : 0);
            if (q->openInput + q->openOutput > mine) return JXSFail(JXRC_OBJECT_IN_USE);
            // Plain delete needs an empty queue, while purge accepts messages on it. Uncommitted
            // gets or puts rule out both.
            if ((options & JXCO_DELETE) && q->Depth() > 0) return JXSFail(JXRC_Q_NOT_EMPTY);
            if (q->pendingGets + q->pendingPuts > 0) return JXSFail(JXRC_OBJECT_IN_USE);
        }
    }
    JXSCloseHandleLocked(s, *c, *h, options);
    *hobj = JXHO_UNUSABLE_HOBJ;
    return JXSResult{};
}

namespace {

// The checks JXINQ and JXSET share: the connection, the handle, its access and the count.
JXSResult JXSAttrHandle(JXSEngineState& s, JXSConn& c, JXLONG hobj, JXLONG access, JXLONG notOpen,
                        size_t selectors, JXSHandle** h) {
    JXSResult r = JXSConnState(s, c);
    if (r.Failed()) return r;
    *h = c.Handle(hobj);
    if (!*h) return JXSFail(JXRC_HOBJ_ERROR);
    if (!((*h)->options & access)) return JXSFail(notOpen);
    if (selectors > 256) return JXSFail(JXRC_SELECTOR_COUNT_ERROR);
    return r;
}

} // namespace

// Values are gathered in local buffers and moved out only at the end, so a bad selector or too
// little room leaves the caller's results as they were.
JXSResult JXSEngine::Inq(JXSConn* c, JXLONG hobj, const std::vector<JXLONG>& selectors,
                         JXLONG intCount, JXLONG charLength, std::vector<JXLONG>* ints,
                         std::string* chars) {
    JXSEngineState& s = *s_;
    JXSLock lock(s.mu);
    JXSHandle* h = nullptr;
    JXSResult r =
        JXSAttrHandle(s, *c, hobj, JXOO_INQUIRE, JXRC_NOT_OPEN_FOR_INQUIRE, selectors.size(), &h);
    if (r.Failed()) return r;
    if (intCount < 0) return JXSFail(JXRC_INT_ATTR_COUNT_ERROR);
    if (charLength < 0) return JXSFail(JXRC_CHAR_ATTR_LENGTH_ERROR);
    std::vector<JXLONG> iv;
    std::string cv;
    for (JXLONG sel : selectors) {
        bool isInt = false;
        JXLONG value = 0;
        std::string text;
        r = JXSInqValue(s, *h, sel, &isInt, &value, &text);
        if (r.Failed()) return r;
        if (isInt) {
            iv.push_back(value);
        } else {
            size_t n = JXSCharAttrLength(sel);
            // Values are blank padded to the attribute's fixed length. Longer text is rounded up
            // to a multiple of 48: 100 characters would take 144, and a list of three names takes
            // exactly its 144.
            if (text.size() > n) n = ((text.size() + 47) / 48) * 48; // lists
            std::string padded(n, ' ');
            padded.replace(0, text.size() < n ? text.size() : n, text, 0, n);
            cv += padded;
        }
    }
    if (JXLONG(iv.size()) > intCount) return JXSFail(JXRC_INT_ATTR_COUNT_ERROR);
    if (cv.size() > size_t(charLength)) return JXSFail(JXRC_CHAR_ATTR_LENGTH_ERROR);
    *ints = std::move(iv);
    *chars = std::move(cv);
    return JXSResult{};
}

// The selectors are walked twice in the same order: the first pass checks them all against the
// values, the second stores them. An error therefore changes nothing.
JXSResult JXSEngine::Set(JXSConn* c, JXLONG hobj, const std::vector<JXLONG>& selectors,
                         const std::vector<JXLONG>& ints, const std::string& chars) {
    JXSEngineState& s = *s_;
    JXSLock lock(s.mu);
    JXSHandle* h = nullptr;
    JXSResult r = JXSAttrHandle(s, *c, hobj, JXOO_SET, JXRC_NOT_OPEN_FOR_SET, selectors.size(), &h);
    if (r.Failed()) return r;
    JXSObject* obj = h->object.get();
    // A set through an alias changes the alias and leaves the base queue's attributes alone.
    if (h->alias) obj = h->alias.get();
    if (!obj || obj->kind != JXSK_QUEUE) return JXSFail(JXRC_SELECTOR_NOT_FOR_TYPE);
    // Check everything before changing anything.
    size_t intAt = 0, charAt = 0;
    for (JXLONG sel : selectors) {
        bool isInt = sel >= 1 && sel <= 2000;
        switch (sel) {
        case JXIA_INHIBIT_GET:
        case JXIA_INHIBIT_PUT:
        case JXIA_TRIGGER_CONTROL:
        case JXIA_TRIGGER_MSG_PRIORITY:
        case JXIA_TRIGGER_TYPE:
        case JXIA_TRIGGER_DEPTH:
        case JXCA_TRIGGER_DATA:
            break;
        default:
            return JXSFail(JXRC_SELECTOR_ERROR);
        }
        if (!obj->Has(sel)) return JXSFail(JXRC_SELECTOR_NOT_FOR_TYPE);
        if (isInt) {
            if (intAt >= ints.size()) return JXSFail(JXRC_INT_ATTR_COUNT_ERROR);
            // Integer and character values are consumed separately, each in selector order. With
            // the selectors inhibit get, trigger data and inhibit put and the integers 1 and 0,
            // get is inhibited, put is allowed, and the trigger data comes from the characters.
            JXLONG v = ints[intAt++];
            bool ok = true;
            if (sel == JXIA_INHIBIT_GET || sel == JXIA_INHIBIT_PUT || sel == JXIA_TRIGGER_CONTROL)
                ok = v == 0 || v == 1;
            else if (sel == JXIA_TRIGGER_MSG_PRIORITY)
                ok = v >= 0 && v <= JXPRI_MAX;
            else if (sel == JXIA_TRIGGER_TYPE)
                ok = v >= 0 && v <= 3;
            else if (sel == JXIA_TRIGGER_DEPTH)
                ok = v >= 1;
            if (!ok) return JXSFail(JXRC_SELECTOR_ERROR);
        } else {
            size_t n = JXSCharAttrLength(sel);
            if (charAt + n > chars.size()) return JXSFail(JXRC_CHAR_ATTR_LENGTH_ERROR);
            charAt += n;
        }
    }
    // The second pass reads values without testing bounds, because the first has shown that there
    // are enough. Both must advance the two positions alike.
    intAt = charAt = 0;
    bool inhibitedGets = false;
    for (JXLONG sel : selectors) {
        if (sel <= 2000) {
            JXLONG v = ints[intAt++];
            obj->SetInt(sel, v);
            if (sel == JXIA_INHIBIT_GET && v == JXQA_GET_INHIBITED) inhibitedGets = true;
        } else {
            size_t n = JXSCharAttrLength(sel);
            obj->SetStr(sel, JXWText(chars.substr(charAt, n)));
            charAt += n;
        }
    }
    JXSStampAltered(*obj);
    if (!obj->temporary) JXSJournalObject(s, *obj);
    JXSXOnSet(s, *c, *obj);
    // Only switching the inhibit on wakes anyone. Lifting it sends no signal, which is why the
    // read ahead sender waits in short slices.
    if (inhibitedGets) {
        // Every waiting get on the queue (or behind the alias) answers 2016 at once.
        if (h->queue) h->queue->cv.notify_all();
        if (obj->queue) obj->queue->cv.notify_all();
    }
    return JXSResult{};
}
