// The distributed command server: checks a parsed command against the command set, carries
// it out on the store and builds the replies (one per object, the last marked, errors as one
// reply carrying the reason and the error parameters).
#include <algorithm>
#include <cstring>
#include <ctime>
#include <set>

#include "jxadm.h"
#include "jxwdir.h"

namespace {

// An error reply: the reason and, for 3008, the error parameters.
struct JXAdmFault {
    // Zero means no failure. Run, and the callers of ApplyAttributes, test this field alone to
    // tell a fault from success.
    JXLONG reason = 0;
    JXLONG errorId = 0; // 1013
    JXLONG parm = 0;    // 1012
    // Starts at -1, not 0, because 0 is an offset that can be reported; JXAdmFaultReply writes it
    // when it is not negative.
    JXLONG offset = -1; // 1018
};

JXAdmFault JXAdmFail(JXLONG reason) {
    JXAdmFault f;
    f.reason = reason;
    return f;
}

// The reply's reason is the general JXRCCF_COMMAND_FAILED here. What went wrong travels in
// errorId, and parm names the parameter at fault.
JXAdmFault JXAdmParmFault(JXLONG errorId, JXLONG parm) {
    JXAdmFault f;
    f.reason = JXRCCF_COMMAND_FAILED;
    f.errorId = errorId;
    f.parm = parm;
    return f;
}

// Appends one failed reply to the messages. Each error parameter is written only when it was set,
// so a fault made by JXAdmFail yields a bare header, and a parse fault with parm 0 carries no
// parameter id.
void JXAdmFaultReply(JXLONG command, const JXAdmFault& f, JXAdmReplies* out) {
    JXCFH h = JXAdmReplyHeader(command);
    h.CompCode = JXCC_FAILED;
    h.Reason = f.reason;
    JXWPcfWriter w(h);
    if (f.errorId) w.AddInt(JXIACF_ERROR_ID, f.errorId);
    if (f.parm) w.AddInt(JXIACF_PARAMETER_ID, f.parm);
    if (f.offset >= 0) w.AddInt(JXIACF_ERROR_OFFSET, f.offset);
    out->messages.push_back(w.Bytes());
}

// The command-format type a parameter of a command is given as.
JXLONG JXAdmParmType(const JXTabParm& row) {
    // The order of these tests matters: how the command uses a parameter decides before the type
    // of the attribute with the same id. A list of attribute ids is an integer list, and a key is
    // a string unless its attribute is a byte string.
    if (row.usage & JXTAB_U_ATTRLIST) return JXCFT_INTEGER_LIST;
    if (row.usage & (JXTAB_U_KEY | JXTAB_U_ALTKEY | JXTAB_U_FROM))
        return JXTabAttrPcfType(row.id) == JXCFT_BYTE_STRING ? JXCFT_BYTE_STRING : JXCFT_STRING;
    switch (row.id) {
    case JXCACF_ESCAPE_TEXT:
        return JXCFT_STRING;
    case JXIACF_ESCAPE_TYPE:
    case 1526: // the channel table of a delete
        return JXCFT_INTEGER;
    default:
        break;
    }
    // An id whose attribute type comes back as 0 is expected as an integer.
    JXLONG t = JXTabAttrPcfType(row.id);
    return t ? t : JXCFT_INTEGER;
}

// Checks one value of an attribute against its limits; 0 or the error id.
JXLONG JXAdmCheckValue(JXLONG id, const JXWPcfParm& p) {
    JXLONG length = JXTabAttrLength(id);
    switch (p.type) {
    case JXCFT_INTEGER:
        return JXTabIntAllowed(id, p.value) ? 0 : JXRCCF_ATTR_VALUE_ERROR;
    case JXCFT_STRING:
        // The length is taken after JXWText, the same form JXAdmValueOf stores. A text exactly at
        // the limit passes: with a limit of 48, 48 characters are accepted and 49 are refused.
        return JXWText(p.text).size() <= size_t(length) ? 0 : JXRCCF_ATTR_VALUE_ERROR;
    case JXCFT_INTEGER_LIST:
        for (JXLONG v : p.values)
            if (!JXTabIntAllowed(id, v)) return JXRCCF_ATTR_VALUE_ERROR;
        return 0;
    case JXCFT_STRING_LIST:
        for (const std::string& e : p.strings)
            if (JXWText(e).size() > size_t(length)) return JXRCCF_ATTR_VALUE_ERROR;
        return 0;
    default:
        return 0;
    }
}

// Turns a parsed parameter into the value an object holds. Texts go through JXWText, while a byte
// string is taken as it came, since each of its bytes counts. A type not handled here gives a
// value with only its type set.
JXAdmValue JXAdmValueOf(const JXWPcfParm& p) {
    JXAdmValue v;
    v.type = p.type;
    switch (p.type) {
    case JXCFT_INTEGER:
        v.i = p.value;
        break;
    case JXCFT_STRING:
        v.s = JXWText(p.text);
        break;
    case JXCFT_BYTE_STRING:
        v.s = p.text;
        break;
    case JXCFT_INTEGER_LIST:
        v.il = p.values;
        break;
    case JXCFT_STRING_LIST:
        for (const std::string& e : p.strings)
            v.sl.push_back(JXWText(e));
        break;
    default:
        break;
    }
    return v;
}

// The value of an "all" selector, which narrows nothing.
bool JXAdmSelectsAll(JXLONG id, JXLONG value) {
    // Wanted asks this before it compares. For example, 208 given as 2 returns true and the
    // selector is skipped, while 208 given as 1 returns false and must equal the object's own
    // value.
    switch (id) {
    case 1511:
        return value == JXCHT_ALL;
    case 208:
        return value == 2;
    case 1289:
    case 1274:
        return value == -1;
    case 1352:
        return value == 0;
    case 1110:
        return value == 1113;
    case 1103:
        return value == 1105; // the queue form answers per queue
    default:
        return false;
    }
}

// Carries out one command. Run finds the command, Check fills call_, and Dispatch picks the
// handler, which either answers, records a failure or does neither. That state is never reset, so
// each message needs an object of its own. The store, options, origin and replies are held by
// reference or pointer and must outlive it.
class JXAdmCommand {
  public:
    JXAdmCommand(JXAdmStore& store, const JXAdmOptions& options, const JXAdmOrigin& origin,
                 JXAdmReplies* out)
        : store_(store), options_(options), origin_(origin), out_(out) {}

    void Run(const JXWPcfMessage& msg, bool viaScript);

  private:
    bool Check(const JXWPcfMessage& msg, JXAdmFault* fault);
    void Dispatch();
    void Inquire();
    void InquireNames();
    void Create(bool copy);
    void Change();
    void Delete();
    void SetChannelAuth();
    void SetAuthority(bool remove);
    void Refresh();
    void Act();
    void Escape();

    bool Wanted(const JXAdmObject& obj) const;
    void Collect(std::vector<JXAdmObject>* objects);
    bool NothingFound(const std::vector<JXAdmObject>& objects);
    void ApplyAttributes(JXAdmObject* obj, bool creating, JXAdmFault* fault);
    bool FindNamed(JXAdmObject* obj);
    void StampDates(JXAdmObject* obj, bool creating);
    void Answer(const std::vector<JXAdmObject>& rows);
    void StartAnswer();
    void AskedAttributes();
    bool KeptForRows(std::vector<JXLONG>* keep);
    void AnswerRow(const JXAdmObject* row, size_t seq, bool last);
    // An answer without rows is a single header marked last, which is the plain success reply.
    void Done() { Answer({}); }
    // Only records the fault; it neither replies nor stops the handler. A handler must return
    // after calling it, and Run builds the reply once Dispatch is back.
    void Fail(const JXAdmFault& f) { failed_ = f; }
    const JXTabKindDef* Kind() const { return JXTabFindKind(call_.cmd->kind); }

    JXAdmStore& store_;
    const JXAdmOptions& options_;
    const JXAdmOrigin& origin_;
    JXAdmReplies* out_;
    // Filled by Check. FindNamed may later replace its name with that of the object an alternative
    // id picked.
    JXAdmCall call_;
    // A nonzero reason here outweighs answered_ when Run decides what to reply.
    JXAdmFault failed_;
    // Set by a handler that built its own replies; while it is false and nothing failed, Run adds
    // the header alone.
    bool answered_ = false;
    std::vector<JXLONG> wanted_; // the attributes the answer's rows carry (StartAnswer)
    const std::vector<JXLONG>* list_ = nullptr; // &wanted_, or null for all
};

// Refusals made before Dispatch are written out directly. Failures inside a handler come back
// through failed_, so there is one place that turns them into a reply.
void JXAdmCommand::Run(const JXWPcfMessage& msg, bool viaScript) {
    JXLONG code = msg.header.Command;
    const JXTabCommand* cmd = JXTabFindCommand(code);
    // A command reserved for scripts is answered exactly like an unknown one when it arrives any
    // other way.
    if (!cmd || ((cmd->flags & JXTAB_CF_SCRIPT) && !viaScript)) {
        JXAdmFaultReply(code, JXAdmFail(JXRCCF_CFH_COMMAND_ERROR), out_);
        return;
    }
    // Must be set before Check and Dispatch, which both read the command and its kind through
    // call_.
    call_.cmd = cmd;
    // Tested before the parameters, so a command of the wrong platform gets this reason even when
    // its parameters are bad too.
    if ((cmd->flags & JXTAB_CF_XRS) && store_.Platform() != JXPL_XRS) {
        JXAdmFaultReply(code, JXAdmFail(JXRCCF_NOT_SUPPORTED_ON_PLATFORM), out_);
        return;
    }
    JXAdmFault fault;
    if (!Check(msg, &fault)) {
        JXAdmFaultReply(code, fault, out_);
        return;
    }
    Dispatch();
    if (failed_.reason) {
        // A failure is the sole reply, so whatever is queued in the messages is dropped first.
        out_->messages.clear();
        JXAdmFaultReply(code, failed_, out_);
    } else if (!answered_) {
        // Reached by handlers such as Change or Delete, which return nothing on success.
        Done();
    }
}

// Takes the parameters into the call: every one is known to the command or the kind, of the
// right type and within its limits, and the required ones are there.
bool JXAdmCommand::Check(const JXWPcfMessage& msg, JXAdmFault* fault) {
    const JXTabCommand& cmd = *call_.cmd;
    const JXTabKindDef* kind = Kind();
    for (const JXWPcfParm& p : msg.parms) {
        // The command's own parameter table is asked first; only an id it does not list is looked
        // up as an attribute of the kind.
        const JXTabParm* row = JXTabFindParm(cmd.code, p.parameter);
        JXLONG expected = 0;
        bool attribute = false;
        if (row) {
            // Skipped before the type check and not stored, so later code sees the parameter as
            // not given.
            if (row->usage & JXTAB_U_IGNORED) continue;
            expected = JXAdmParmType(*row);
        } else if (JXTabKindHasAttr(cmd.kind, p.parameter) && (cmd.flags & JXTAB_CF_ATTRS) &&
                   !(JXTabAttrFlags(p.parameter) & JXTAB_AF_RO) && p.parameter != kind->keyParm) {
            // Only commands that take attributes get here, and neither a read-only attribute nor
            // the key can be set this way.
            expected = JXTabAttrPcfType(p.parameter);
            attribute = true;
        } else if (!options_.strictParams &&
                   (JXTabKindHasAttr(cmd.kind, p.parameter) || p.parameter >= 10000 ||
                    (JXTabAttrFlags(p.parameter) & JXTAB_AF_IGNORED))) {
            // Without strict parameters an id such as 10000 is dropped silently, while 9999 is
            // refused below if the tables do not know it. With strict parameters both are refused
            // unless the tables accept them.
            continue; // an attribute the command does not use, or an id of no effect here
        } else {
            *fault = JXAdmParmFault(JXRCCF_CFIN_PARM_ID_ERROR, p.parameter);
            return false;
        }
        // Must come before the value checks and the storing: later code reads the member of the
        // parameter that belongs to the expected type without looking again.
        if (p.type != expected) {
            *fault = JXAdmParmFault(JXRCCF_PARM_TYPE_MISMATCH, p.parameter);
            return false;
        }
        JXLONG bad = 0;
        // An option is checked against limits only when the attribute table knows its id; other
        // options go through to the handler.
        if (attribute || (row && (row->usage & JXTAB_U_OPTION) && JXTabFindAttr(p.parameter)))
            bad = JXAdmCheckValue(p.parameter, p);
        if (row && (row->usage & (JXTAB_U_KEY | JXTAB_U_ALTKEY | JXTAB_U_FROM)) &&
            expected == JXCFT_STRING) {
            // A '*' may stand only at the end. "ABC*" has its star at 3, and 3 + 1 equals the size
            // 4, so it passes. "A*B" has it at 1, and 2 is not 3, so it is a pattern error. The
            // source name of a copy may hold no '*', because it must name one object.
            std::string name = JXWText(p.text);
            size_t star = name.find('*');
            // Profiles of authority and channel authentication records hold patterns of
            // their own: a '*' in them is part of the name.
            bool profile = cmd.kind == JXTAB_K_AUTHREC || cmd.kind == JXTAB_K_CHLAUTH;
            bool generic = star != std::string::npos;
            if (profile && !(cmd.flags & JXTAB_CF_GENERIC)) generic = false;
            if (generic &&
                (star + 1 != name.size() || !(cmd.flags & JXTAB_CF_GENERIC) ||
                 (row->usage & JXTAB_U_FROM)) &&
                !profile)
                bad = JXRCCF_NAME_PATTERN_ERROR;
            else if (name.size() > size_t(JXTabAttrLength(kind->keyParm)) &&
                     cmd.kind != JXTAB_K_CHLAUTH)
                bad = JXRCCF_ATTR_VALUE_ERROR;
        }
        if (bad) {
            *fault = JXAdmParmFault(bad, p.parameter);
            return false;
        }
        // Stored by id, so a second parameter with the same id would replace the first.
        call_.parms[p.parameter] = p;
    }
    // Required parameters, and the key under either of its names.
    size_t n = 0;
    const JXTabParm* rows = JXTabCommandParms(cmd.code, &n);
    bool hasAlt = false, keyOptional = false;
    for (size_t i = 0; i < n; ++i) {
        // Run only after all parameters are in, since they may come in any order.
        if ((rows[i].usage & JXTAB_U_REQ) && !call_.parms.count(rows[i].id)) {
            *fault = JXAdmParmFault(JXRCCF_CFST_PARM_ID_ERROR, rows[i].id);
            return false;
        }
        // The two flags together mean that the key may be left out because an alternative id can
        // stand in for it.
        if (rows[i].usage & JXTAB_U_ALTKEY) hasAlt = true;
        if ((rows[i].usage & JXTAB_U_KEY) && (rows[i].usage & JXTAB_U_OPT)) keyOptional = true;
    }
    // For a copy, 3302 names the new object; the source, 3301, is read later by Create.
    JXLONG keyId = cmd.action == JXTAB_A_COPY ? JXLONG(3302) : kind->keyParm;
    // The alternative id is looked at only when the key is absent, so the key wins when both are
    // given.
    const JXWPcfParm* key = call_.Parm(keyId);
    const JXWPcfParm* alt = nullptr;
    for (size_t i = 0; i < n && !key; ++i)
        if (rows[i].usage & JXTAB_U_ALTKEY) alt = call_.Parm(rows[i].id);
    bool inquiry = cmd.action == JXTAB_A_INQUIRE || cmd.action == JXTAB_A_NAMES;
    // An inquiry may leave out both and then covers every object. Any other command with this
    // choice must name its object one way or the other.
    if (!key && !alt && hasAlt && keyOptional && !inquiry) {
        *fault = JXAdmParmFault(JXRCCF_CFST_PARM_ID_ERROR, keyId);
        return false;
    }
    if (key) {
        call_.name = key->type == JXCFT_BYTE_STRING ? key->text : JXWText(key->text);
        if (key->type != JXCFT_BYTE_STRING) {
            // An empty name on a command that takes generic names means every object, the same as
            // "*".
            if (call_.name.empty() && (cmd.flags & JXTAB_CF_GENERIC)) call_.name = "*";
            // Generic needs both the command's consent and a trailing '*'. On a command without
            // that consent, a profile ending in '*' therefore stays a plain name and addresses
            // just the record so named.
            call_.generic =
                (cmd.flags & JXTAB_CF_GENERIC) && !call_.name.empty() && call_.name.back() == '*';
        } else if (call_.name.empty() && (cmd.flags & JXTAB_CF_GENERIC)) {
            // An id of no bytes (a script's CONN(*)) is every object of the kind.
            call_.generic = true;
        }
    } else if (alt) {
        // Named by its id: every object is a candidate, the id picks it.
        call_.altId = alt->parameter;
        // Kept as the bytes that came in, without JXWText, because Wanted compares it with an id.
        call_.altValue = alt->text;
        call_.name = "*";
        call_.generic = true;
    } else if (inquiry || (cmd.flags & JXTAB_CF_GENERIC)) {
        // No key was given: the command covers every object of its kind.
        call_.name = "*";
        call_.generic = true;
    }
    // Stops an empty name from reaching the store as if it were one. The queue manager is exempt
    // because it is found by the store's own name, and commands that have no key parameter have
    // nothing to check.
    if (!call_.generic && call_.name.empty() && keyId && JXTabFindParm(cmd.code, keyId) &&
        cmd.kind != JXTAB_K_QMGR) {
        *fault = JXAdmParmFault(JXRCCF_ATTR_VALUE_ERROR, keyId);
        return false;
    }
    return true;
}

// Some actions mean different work for different kinds, so delete, set and refresh look at the
// kind as well. An action without a case of its own goes to Act, which hands it to the store.
void JXAdmCommand::Dispatch() {
    switch (call_.cmd->action) {
    case JXTAB_A_INQUIRE:
        return Inquire();
    case JXTAB_A_NAMES:
        return InquireNames();
    case JXTAB_A_CREATE:
        return Create(false);
    case JXTAB_A_COPY:
        return Create(true);
    case JXTAB_A_CHANGE:
        return Change();
    case JXTAB_A_DELETE:
        if (call_.cmd->kind == JXTAB_K_AUTHREC) return SetAuthority(true);
        return Delete();
    case JXTAB_A_SET:
        if (call_.cmd->kind == JXTAB_K_CHLAUTH) return SetChannelAuth();
        return SetAuthority(false);
    case JXTAB_A_REFRESH:
        if (call_.cmd->kind == JXTAB_K_QMGR) return Refresh();
        return Act();
    case JXTAB_A_ESCAPE:
        return Escape();
    default:
        return Act();
    }
}

// True when an object passes the call's key and selectors.
bool JXAdmCommand::Wanted(const JXAdmObject& obj) const {
    const JXTabKindDef* kind = Kind();
    if (call_.altId) {
        // A generic connection id (7007) is a prefix of the connection's id (7006).
        bool prefix = call_.altId == 7007;
        // With 7007 and the value "AB", the id "ABCD" passes, while "A" and "BAB" do not. Any
        // other alternative id must be equal in full. An object without the attribute counts as
        // having an empty id.
        auto it = obj.attrs.find(prefix ? JXLONG(7006) : call_.altId);
        std::string have = it == obj.attrs.end() ? std::string() : it->second.s;
        if (prefix ? have.compare(0, call_.altValue.size(), call_.altValue) != 0 ||
                         call_.altValue.size() > have.size()
                   : have != call_.altValue)
            return false;
    } else if (call_.cmd->kind != JXTAB_K_QMGR) {
        // Connection ids are bytes, so no '*' is looked for in them: the name is compared with the
        // leading bytes of the id. The empty name Check leaves for a generic call matches each id.
        if (kind->keyParm == 7006) {
            if (call_.name.size() > obj.name.size() ||
                obj.name.compare(0, call_.name.size(), call_.name) != 0)
                return false;
            // A leading match is not enough for a call that is not generic; the whole id must
            // agree.
            if (!call_.generic && call_.name != obj.name) return false;
        } else if (!call_.Matches(obj.name)) {
            return false;
        }
    }
    size_t n = 0;
    const JXTabParm* rows = JXTabCommandParms(call_.cmd->code, &n);
    bool clusterWanted = false;
    for (size_t i = 0; i < n; ++i) {
        if (!(rows[i].usage & JXTAB_U_SELECT)) continue;
        const JXWPcfParm* p = call_.Parm(rows[i].id);
        // 1083 is not compared with the object. Its mere presence lets cluster queues through at
        // the end of this method.
        if (rows[i].id == 1083) {
            clusterWanted = p != nullptr;
            continue;
        }
        // A selector narrows only objects that hold its attribute. An object read without that
        // attribute would pass, which is why KeptForRows adds the selectors to what the store
        // copies.
        if (!p || !obj.Has(p->parameter)) continue;
        if (p->type == JXCFT_INTEGER) {
            if (JXAdmSelectsAll(p->parameter, p->value)) continue;
            if (obj.Int(p->parameter) != p->value) return false;
        } else if (p->type == JXCFT_STRING) {
            // A call made up for the selector reuses Matches, so its text follows the same
            // trailing '*' rule as a key. An empty text or "*" selects everything.
            JXAdmCall sub;
            sub.name = JXWText(p->text);
            if (sub.name.empty() || sub.name == "*") continue;
            sub.generic = sub.name.back() == '*';
            if (!sub.Matches(obj.Str(p->parameter))) return false;
        }
    }
    // Cluster queues are answered only when asked for, by type or by cluster information.
    if (call_.cmd->kind == JXTAB_K_QUEUE && obj.Int(20) == JXQT_CLUSTER && !clusterWanted) {
        const JXWPcfParm* t = call_.Parm(20);
        if (!t || t->value != JXQT_CLUSTER) return false;
    }
    return true;
}

// Gathers the objects from one of three sources: the queue manager itself, the stored definitions,
// or the status the store reports. Wanted then decides on each of them.
void JXAdmCommand::Collect(std::vector<JXAdmObject>* objects) {
    std::vector<JXAdmObject> all;
    int kind = call_.cmd->kind;
    if (kind == JXTAB_K_QMGR) {
        JXAdmObject qm;
        if (store_.Find(kind, store_.QmName(), &qm)) all.push_back(std::move(qm));
    } else if (JXAdmDefinable(kind)) {
        // "PAY*" becomes the prefix "PAY", and "*" becomes the empty prefix. A full name is passed
        // as a prefix too, so the list can hold longer names, which Wanted has to drop.
        std::string prefix =
            call_.generic ? call_.name.substr(0, call_.name.size() - 1) : call_.name;
        store_.List(kind, prefix, &all);
    } else {
        JXLONG rc = store_.Status(kind, call_, &all);
        if (rc) {
            // The objects stay empty here; callers learn of the failure from NothingFound.
            Fail(JXAdmFail(rc));
            return;
        }
    }
    for (JXAdmObject& o : all)
        if (Wanted(o)) objects->push_back(std::move(o));
}

// Answers "nothing found": 2085 for a name, 3200 for a generic name.
bool JXAdmCommand::NothingFound(const std::vector<JXAdmObject>& objects) {
    // Keeps the reason recorded by Collect instead of covering it with "nothing found".
    if (failed_.reason) return true;
    if (!objects.empty()) return false;
    Fail(JXAdmFail(call_.generic ? JXLONG(JXRCCF_NONE_FOUND) : JXLONG(JXRC_UNKNOWN_OBJECT_NAME)));
    return true;
}

// Status rows and the queue manager are gathered whole and answered together. Definitions are read
// in parts, so that a long list need not be held in full.
void JXAdmCommand::Inquire() {
    int kind = call_.cmd->kind;
    if (kind == JXTAB_K_QMGR || !JXAdmDefinable(kind)) {
        std::vector<JXAdmObject> objects;
        Collect(&objects);
        if (NothingFound(objects)) return;
        return Answer(objects);
    }
    // Each row is answered as soon as the next shows it is not the last, while the store
    // copies the rest.
    std::string prefix = call_.generic ? call_.name.substr(0, call_.name.size() - 1) : call_.name;
    // The latest wanted object, not yet answered because it may be the last. With three rows, the
    // second one sends row 1, the third sends row 2, and row 3 is sent after the listing with the
    // last mark.
    JXAdmObject held;
    size_t rows = 0;
    std::vector<JXLONG> keep;
    // When the call names attributes, the store is told which ones to copy; otherwise it gets null
    // and copies them all.
    bool some = KeptForRows(&keep);
    store_.ListInParts(kind, prefix, some ? &keep : nullptr, [&](std::vector<JXAdmObject>& part) {
        for (JXAdmObject& o : part) {
            if (!Wanted(o)) continue;
            // Started at the first wanted row, not before the listing, because an inquiry that
            // finds nothing must still be able to fail.
            if (rows == 0)
                StartAnswer();
            else
                AnswerRow(&held, rows, false);
            held = std::move(o);
            ++rows;
        }
    });
    if (rows == 0) {
        NothingFound({});
        return;
    }
    AnswerRow(&held, rows, true);
}

// Puts all names into one reply instead of one reply per object. Where types are added, the two
// lists run in parallel: the type at a position belongs to the name at that position.
void JXAdmCommand::InquireNames() {
    std::vector<JXAdmObject> objects;
    Collect(&objects);
    if (NothingFound(objects)) return;
    const JXTabKindDef* kind = Kind();
    std::vector<std::string> names;
    std::vector<JXLONG> types;
    for (const JXAdmObject& o : objects) {
        names.push_back(JXWText(o.name));
        if (kind->typeParm) types.push_back(o.Int(kind->typeParm));
    }
    JXWPcfWriter w(JXAdmReplyHeader(call_.cmd->code));
    w.AddStringList(kind->keyParm, names, size_t(JXTabAttrLength(kind->keyParm)));
    if (call_.cmd->kind == JXTAB_K_QUEUE || call_.cmd->kind == JXTAB_K_CHANNEL)
        w.AddIntList(kind->typeParm, types);
    out_->messages.push_back(w.Bytes());
    // Keeps Run from adding a bare header after this reply.
    answered_ = true;
}

// Finds the single object a command works on, by alternative id or by name. On failure the fault
// is already recorded, so callers just return.
bool JXAdmCommand::FindNamed(JXAdmObject* obj) {
    if (call_.altId) {
        std::vector<JXAdmObject> all;
        // The name is not known yet, so every object of the kind is listed and Wanted picks the
        // one with the id.
        store_.List(call_.cmd->kind, "", &all);
        for (JXAdmObject& o : all)
            if (Wanted(o)) {
                *obj = std::move(o);
                // From here on the call reads as if it had named the object itself, so that later
                // steps which take the call see one object and not "*".
                call_.name = JXWText(obj->name);
                call_.generic = false;
                return true;
            }
    } else if (store_.Find(call_.cmd->kind, call_.name, obj)) {
        return true;
    }
    Fail(JXAdmFail(JXRC_UNKNOWN_OBJECT_NAME));
    return false;
}

// Stamps only dates the object already holds; the base object decides which those are. The
// presence of a date stands for its time as well.
void JXAdmCommand::StampDates(JXAdmObject* obj, bool creating) {
    std::string date, time;
    // Read once, so a new object gets equal creation and alteration times.
    store_.Now(&date, &time);
    if (creating && obj->Has(JXCA_CREATION_DATE)) {
        obj->attrs[JXCA_CREATION_DATE] = JXAdmValue::Str(date);
        obj->attrs[JXCA_CREATION_TIME] = JXAdmValue::Str(time);
    }
    if (obj->Has(JXCA_ALTERATION_DATE)) {
        obj->attrs[JXCA_ALTERATION_DATE] = JXAdmValue::Str(date);
        obj->attrs[JXCA_ALTERATION_TIME] = JXAdmValue::Str(time);
    }
}

// Sets the attributes the call gives. An object holds the attributes of its kind and type, as
// its default did; one it does not hold is ignored (refused when parameters are strict).
void JXAdmCommand::ApplyAttributes(JXAdmObject* obj, bool creating, JXAdmFault* fault) {
    const JXTabKindDef* kind = Kind();
    for (const auto& [id, p] : call_.parms) {
        const JXTabParm* row = JXTabFindParm(call_.cmd->code, id);
        // Parameters the command lists itself, such as its key and options, are not applied here.
        // A handler that wants one of them in the object must set it, as SetChannelAuth does with
        // 1352.
        if (row || id == kind->keyParm || !JXTabKindHasAttr(call_.cmd->kind, id)) continue;
        if (!obj->Has(id)) {
            // Attributes set before this point remain in the object, so the caller must not store
            // it after a fault. The handlers work on a copy and return before Put.
            if (options_.strictParams) {
                *fault = JXAdmParmFault(JXRCCF_CFIN_PARM_ID_ERROR, id);
                return;
            }
            continue;
        }
        obj->attrs[id] = JXAdmValueOf(p);
    }
    (void)creating;
}

namespace {

// True when the objects of a kind are named with the middleware's name characters; the names
// of subscriptions and the profiles of authentication and authority records are free text.
bool JXAdmNamedByNameChars(int kind) {
    return kind != JXTAB_K_SUB && kind != JXTAB_K_CHLAUTH && kind != JXTAB_K_AUTHREC;
}

} // namespace

// Builds the whole new object in memory, from the copy's source or from the defaults of its kind
// and type, and then lays the call's attributes over it. Every check comes before Put, so a
// refusal leaves the store as it was.
void JXAdmCommand::Create(bool copy) {
    int kind = call_.cmd->kind;
    const JXTabKindDef* k = Kind();
    bool replace = call_.IntOr(JXIACF_REPLACE, 0) == 1;
    if (JXAdmNamedByNameChars(kind) &&
        !JXWValidName(call_.name, size_t(JXTabAttrLength(k->keyParm))))
        return Fail(JXAdmParmFault(JXRCCF_ATTR_VALUE_ERROR, copy ? JXLONG(3302) : k->keyParm));
    JXAdmObject base;
    JXAdmObject existing;
    // Only looked up here. It is judged after the base is built, since the type check needs the
    // base; a copy whose source is missing is therefore reported as such even if the target
    // exists.
    bool exists = store_.Find(kind, call_.name, &existing);
    const JXWPcfParm* typeParm = k->typeParm ? call_.Parm(k->typeParm) : nullptr;
    if (copy) {
        JXAdmObject from;
        std::string fromName = call_.StrOr(3301, "");
        if (!store_.Find(kind, fromName, &from)) return Fail(JXAdmFail(JXRC_UNKNOWN_OBJECT_NAME));
        // A type given with a copy does not convert anything; it must be the source's own.
        if (typeParm && from.Int(k->typeParm) != typeParm->value)
            return Fail(JXAdmFail(JXRCCF_OBJECT_WRONG_TYPE));
        base = from;
    } else {
        JXLONG type = typeParm ? typeParm->value : 0;
        // A cluster queue cannot be created by command.
        if (kind == JXTAB_K_QUEUE && type == JXQT_CLUSTER)
            return Fail(JXAdmParmFault(JXRCCF_ATTR_VALUE_ERROR, 20));
        if (!JXAdmBaseObject(store_, kind, type, &base))
            return Fail(JXAdmParmFault(JXRCCF_ATTR_VALUE_ERROR, k->typeParm));
        if (kind == JXTAB_K_LISTENER && call_.Parm(1501))
            base.attrs[1501] = JXAdmValue::Int(call_.IntOr(1501, JXXPT_TCP));
    }
    if (exists) {
        if (!replace) return Fail(JXAdmFail(JXRCCF_OBJECT_EXISTS));
        // Replacing keeps the type: an object of one type is not turned into another under the
        // same name.
        if (k->typeParm && existing.Int(k->typeParm) != base.Int(k->typeParm))
            return Fail(JXAdmFail(JXRCCF_OBJECT_WRONG_TYPE));
        // The creation date is all that is carried over from the old object. Attributes the call
        // leaves out come from the base, not from the object being replaced.
        if (existing.Has(JXCA_CREATION_DATE)) {
            base.attrs[JXCA_CREATION_DATE] = existing.attrs[JXCA_CREATION_DATE];
            base.attrs[JXCA_CREATION_TIME] = existing.attrs[JXCA_CREATION_TIME];
        }
    }
    // After a copy the base still bears the source's name, so both the name and the key attribute
    // must be set before it is stored.
    base.name = call_.name;
    base.attrs[k->keyParm] = JXAdmValue::Str(call_.name);
    JXAdmFault fault;
    ApplyAttributes(&base, true, &fault);
    if (fault.reason) return Fail(fault);
    // For a replaced object only the alteration date is stamped; the creation date carried over
    // above stays.
    StampDates(&base, !exists);
    if (JXLONG rc = store_.Put(kind, base, !exists)) return Fail(JXAdmFail(rc));
    // Sent only after the store took the object: 2367 for a new one, 2368 for one that existed.
    store_.ConfigEvent(exists ? 2368 : 2367, kind, base, origin_);
}

// Reads the object, lays the given attributes over it and stores the result, so attributes the
// call leaves out keep their values.
void JXAdmCommand::Change() {
    int kind = call_.cmd->kind;
    const JXTabKindDef* k = Kind();
    JXAdmObject obj;
    if (kind == JXTAB_K_QMGR) {
        if (!store_.Find(kind, store_.QmName(), &obj))
            return Fail(JXAdmFail(JXRC_UNKNOWN_OBJECT_NAME));
    } else if (!FindNamed(&obj)) {
        return;
    }
    const JXWPcfParm* typeParm = k->typeParm ? call_.Parm(k->typeParm) : nullptr;
    // A type given with a change is a check on the object found and not a new value for it.
    if (typeParm && obj.Int(k->typeParm) != typeParm->value)
        return Fail(JXAdmFail(JXRCCF_OBJECT_WRONG_TYPE));
    if (kind == JXTAB_K_QUEUE && obj.Int(20) == JXQT_CLUSTER)
        return Fail(JXAdmFail(JXRCCF_OBJECT_WRONG_TYPE));
    JXAdmFault fault;
    ApplyAttributes(&obj, false, &fault);
    if (fault.reason) return Fail(fault);
    StampDates(&obj, false);
    if (JXLONG rc = store_.Put(kind, obj, false)) return Fail(JXAdmFail(rc));
    store_.ConfigEvent(2368, kind, obj, origin_);
}

void JXAdmCommand::Delete() {
    int kind = call_.cmd->kind;
    const JXTabKindDef* k = Kind();
    JXAdmObject obj;
    if (!FindNamed(&obj)) return;
    const JXWPcfParm* typeParm = k->typeParm ? call_.Parm(k->typeParm) : nullptr;
    if (typeParm && obj.Int(k->typeParm) != typeParm->value)
        return Fail(JXAdmFail(JXRCCF_OBJECT_WRONG_TYPE));
    if (kind == JXTAB_K_QUEUE && obj.Int(20) == JXQT_CLUSTER)
        return Fail(JXAdmFail(JXRCCF_OBJECT_WRONG_TYPE));
    if (kind == JXTAB_K_CHANNEL && call_.Parm(1526)) {
        // 1: the queue manager's own channels, 2: the client definitions.
        bool client = obj.Int(1511) == JXCHT_CLNTCONN;
        // A client definition (client true) asked for with 1 gives true against false, so it is
        // reported as unknown, as if the table named did not hold it. With 2 both sides are true
        // and the delete goes on.
        if (client != (call_.IntOr(1526, 1) == 2)) return Fail(JXAdmFail(JXRC_UNKNOWN_OBJECT_NAME));
    }
    if (JXLONG rc = store_.Delete(kind, obj, call_)) return Fail(JXAdmFail(rc));
    // The event carries the object as it was read before the delete.
    store_.ConfigEvent(2369, kind, obj, origin_);
}

// 203: adds (5), replaces (6) or removes (7) one channel authentication record.
void JXAdmCommand::SetChannelAuth() {
    JXLONG action = call_.IntOr(1086, 6);
    if (action < 5) return Fail(JXAdmParmFault(JXRCCF_ATTR_VALUE_ERROR, 1086));
    JXAdmObject record;
    // Built for a removal too, because the key that finds the stored record is made from a
    // complete record.
    if (!JXAdmBaseObject(store_, JXTAB_K_CHLAUTH, 0, &record))
        return Fail(JXAdmFail(JXRCCF_COMMAND_FAILED));
    record.name = call_.name;
    record.attrs[3501] = JXAdmValue::Str(call_.name);
    record.attrs[1352] = JXAdmValue::Int(call_.IntOr(1352, 0));
    JXAdmFault fault;
    ApplyAttributes(&record, true, &fault);
    if (fault.reason) return Fail(fault);
    // Must follow ApplyAttributes. Records can share a profile name, so the name alone does not
    // tell which one is meant, and the key takes the given attributes into account.
    std::string key = JXAdmRecordKey(JXTAB_K_CHLAUTH, record);
    std::vector<JXAdmObject> same;
    store_.List(JXTAB_K_CHLAUTH, call_.name, &same);
    // Points into the list above, which must stay unchanged while this is in use.
    const JXAdmObject* existing = nullptr;
    for (const JXAdmObject& o : same)
        if (JXAdmRecordKey(JXTAB_K_CHLAUTH, o) == key) existing = &o;
    if (action == 7) {
        if (!existing) return Fail(JXAdmFail(JXRC_UNKNOWN_OBJECT_NAME));
        JXAdmObject gone = *existing;
        if (JXLONG rc = store_.Delete(JXTAB_K_CHLAUTH, gone, call_)) return Fail(JXAdmFail(rc));
        store_.ConfigEvent(2369, JXTAB_K_CHLAUTH, gone, origin_);
        return;
    }
    // Adding refuses a record that is there. Replacing one that is not there creates it, with the
    // event of a new record.
    if (existing && action == 5) return Fail(JXAdmFail(JXRCCF_OBJECT_EXISTS));
    StampDates(&record, !existing);
    if (JXLONG rc = store_.Put(JXTAB_K_CHLAUTH, record, !existing)) return Fail(JXAdmFail(rc));
    store_.ConfigEvent(existing ? 2368 : 2367, JXTAB_K_CHLAUTH, record, origin_);
}

// 90 sets and 89 deletes the authority records of a profile and object type, one per entity
// named in the principal (3065) and group (3066) lists.
void JXAdmCommand::SetAuthority(bool remove) {
    JXLONG objType = call_.IntOr(1016, 0);
    std::vector<std::pair<std::string, JXLONG>> entities;
    // The list a name comes from gives its entity type: 3065 makes it 1, 3066 makes it 2. Empty
    // names are passed over.
    for (auto [id, entType] : {std::pair<JXLONG, JXLONG>{3065, 1}, {3066, 2}})
        if (const JXWPcfParm* p = call_.Parm(id))
            for (const std::string& e : p->strings)
                if (!JXWText(e).empty()) entities.push_back({JXWText(e), entType});
    std::vector<JXAdmObject> records;
    store_.List(JXTAB_K_AUTHREC, call_.name, &records);
    // Listing by name takes a prefix, so it can return other profiles. This keeps the exact
    // profile and object type.
    auto same = [&](const JXAdmObject& o) {
        return JXWText(o.name) == call_.name && o.Int(1016) == objType;
    };
    if (remove) {
        int removed = 0;
        for (const JXAdmObject& o : records) {
            if (!same(o)) continue;
            // With no entity named, the delete takes every record of the profile and object type.
            bool listed = entities.empty();
            for (const auto& [name, type] : entities)
                listed = listed || (o.Str(3068) == name && o.Int(1118) == type);
            if (!listed) continue;
            // A failure ends the loop; records deleted before it stay deleted, and their events
            // have been sent.
            if (JXLONG rc = store_.Delete(JXTAB_K_AUTHREC, o, call_)) return Fail(JXAdmFail(rc));
            store_.ConfigEvent(2369, JXTAB_K_AUTHREC, o, origin_);
            ++removed;
        }
        if (!removed) Fail(JXAdmFail(JXRC_UNKNOWN_OBJECT_NAME));
        return;
    }
    // Setting needs at least one entity. The fault names 3065, though a group in 3066 would do as
    // well.
    if (entities.empty()) return Fail(JXAdmParmFault(JXRCCF_CFST_PARM_ID_ERROR, 3065));
    const JXWPcfParm* add = call_.Parm(1116);
    const JXWPcfParm* drop = call_.Parm(1117);
    for (const auto& [name, type] : entities) {
        JXAdmObject record;
        bool exists = false;
        for (const JXAdmObject& o : records)
            if (same(o) && o.Str(3068) == name && o.Int(1118) == type) {
                // Starting from the stored record makes the lists below add to and take from the
                // authorities the entity already has.
                record = o;
                exists = true;
            }
        if (!exists && !JXAdmBaseObject(store_, JXTAB_K_AUTHREC, 0, &record))
            return Fail(JXAdmFail(JXRCCF_COMMAND_FAILED));
        record.name = call_.name;
        record.attrs[3067] = JXAdmValue::Str(call_.name);
        record.attrs[1016] = JXAdmValue::Int(objType);
        record.attrs[3068] = JXAdmValue::Str(name);
        record.attrs[1118] = JXAdmValue::Int(type);
        // A set drops duplicates and keeps the values in order. From 1 and 3, adding 3 and 5 and
        // dropping 1 leaves 3 and 5. Dropping comes last, so a value in both lists ends up absent.
        std::set<JXLONG> auths;
        for (JXLONG v : record.attrs[1115].il)
            auths.insert(v);
        if (add)
            for (JXLONG v : add->values)
                auths.insert(v);
        if (drop)
            for (JXLONG v : drop->values)
                auths.erase(v);
        record.attrs[1115] = JXAdmValue::IntList(std::vector<JXLONG>(auths.begin(), auths.end()));
        if (JXLONG rc = store_.Put(JXTAB_K_AUTHREC, record, !exists)) return Fail(JXAdmFail(rc));
        store_.ConfigEvent(exists ? 2368 : 2367, JXTAB_K_AUTHREC, record, origin_);
    }
}

// 16: a refresh event for every object (of one object type when 1016 is given).
void JXAdmCommand::Refresh() {
    // Zero, the value when 1016 is not given, means every object type.
    JXLONG only = call_.IntOr(1016, 0);
    for (int kind = 0; kind < JXTAB_K_COUNT; ++kind) {
        if (!JXAdmDefinable(kind)) continue;
        JXLONG objType = JXAdmObjectType(kind);
        if (only && objType != only) continue;
        std::vector<JXAdmObject> objects;
        // Found by the store's own name, as in Collect, and not through a listing.
        if (kind == JXTAB_K_QMGR) {
            JXAdmObject qm;
            if (store_.Find(kind, store_.QmName(), &qm)) objects.push_back(qm);
        } else {
            store_.List(kind, "", &objects);
        }
        for (const JXAdmObject& o : objects)
            store_.ConfigEvent(2370, kind, o, origin_);
    }
}

// Hands the action to the store, with the object looked up first where the call names exactly one.
// Rows the store gives back become the answer; without them Run sends the header alone.
void JXAdmCommand::Act() {
    int kind = call_.cmd->kind;
    JXAdmObject obj;
    const JXAdmObject* named = nullptr;
    bool keyed = JXTabFindParm(call_.cmd->code, Kind()->keyParm) != nullptr;
    // For a generic call, a status kind or a command without a key, named stays null and the store
    // has only the call to go by.
    if (keyed && JXAdmDefinable(kind) && !call_.generic) {
        if (!FindNamed(&obj)) return;
        // A type, where it is given, must be the object's own (a queue named alone is found).
        const JXTabKindDef* k = Kind();
        const JXWPcfParm* typeParm = k->typeParm ? call_.Parm(k->typeParm) : nullptr;
        if (typeParm && obj.Int(k->typeParm) != typeParm->value)
            return Fail(JXAdmFail(JXRCCF_OBJECT_WRONG_TYPE));
        named = &obj;
    }
    std::vector<JXAdmObject> rows;
    if (JXLONG rc = store_.Act(call_, named, &rows)) return Fail(JXAdmFail(rc));
    // The rows of a queue statistics reset are narrowed by the call's selectors only after the
    // store has acted, and none left counts as nothing found.
    if (call_.cmd->action == JXTAB_A_RESET && kind == JXTAB_K_QSTATS) {
        std::vector<JXAdmObject> wanted;
        for (JXAdmObject& r : rows)
            if (Wanted(r)) wanted.push_back(std::move(r));
        if (NothingFound(wanted)) return;
        rows = std::move(wanted);
    }
    if (!rows.empty()) Answer(rows);
}

void JXAdmCommand::Escape() {
    // A missing type counts as 0 and is refused like any other value but 1.
    if (call_.IntOr(JXIACF_ESCAPE_TYPE, 0) != 1)
        return Fail(JXAdmParmFault(JXRCCF_ATTR_VALUE_ERROR, JXIACF_ESCAPE_TYPE));
    std::vector<std::string> lines;
    store_.Escape(JXWText(call_.StrOr(JXCACF_ESCAPE_TEXT, "")), &lines);
    // A script with no output still needs one reply to carry the last mark.
    if (lines.empty()) lines.push_back("");
    for (size_t i = 0; i < lines.size(); ++i) {
        JXCFH h = JXAdmReplyHeader(JXCMD_ESCAPE);
        h.MsgSeqNumber = JXLONG(i + 1);
        h.Control = i + 1 == lines.size() ? JXCFC_LAST : JXCFC_NOT_LAST;
        JXWPcfWriter w(h);
        w.AddInt(JXIACF_ESCAPE_TYPE, 1);
        w.AddString(JXCACF_ESCAPE_TEXT, lines[i]);
        out_->messages.push_back(w.Bytes());
    }
    answered_ = true;
}

// One reply per row (a header alone when there is none), numbered, the last marked.
void JXAdmCommand::Answer(const std::vector<JXAdmObject>& rows) {
    StartAnswer();
    size_t n = rows.empty() ? 1 : rows.size();
    // Space is set aside only when the replies are kept; with a deliver function they leave one by
    // one.
    if (!out_->deliver) out_->messages.reserve(out_->messages.size() + n);
    for (size_t i = 0; i < n; ++i)
        AnswerRow(rows.empty() ? nullptr : &rows[i], i + 1, i + 1 == n);
}

// The attributes the rows carry: list_ names them, or is null for all.
void JXAdmCommand::AskedAttributes() {
    // An inquiry comes through here twice, from KeptForRows and again from StartAnswer, so the
    // result must not depend on an earlier call.
    list_ = nullptr;
    const JXTabKindDef* kind = Kind();
    if (kind->attrListParm) {
        if (const JXWPcfParm* p = call_.Parm(kind->attrListParm)) {
            wanted_ = p->values;
            // JXIACF_ALL anywhere in the list outweighs the ids beside it, and list_ stays null.
            if (std::find(wanted_.begin(), wanted_.end(), JXIACF_ALL) == wanted_.end())
                list_ = &wanted_;
        }
    }
}

// The attributes of an object that Wanted and the rows read when the call names the
// attributes its rows carry (sorted): those, the key and type, the queue type and connection
// id, the alternative id, and those the call selects by. False when the rows carry all.
bool JXAdmCommand::KeptForRows(std::vector<JXLONG>* keep) {
    AskedAttributes();
    if (!list_) return false;
    const JXTabKindDef* kind = Kind();
    *keep = *list_;
    // The type or the alternative id may be 0 here, when the kind has no type or the call names no
    // such id.
    keep->insert(keep->end(), {kind->keyParm, kind->typeParm, 20, 7006, call_.altId});
    size_t n = 0;
    const JXTabParm* rows = JXTabCommandParms(call_.cmd->code, &n);
    // Without these, Wanted would find the attribute missing, skip the selector and let through
    // rows that do not match.
    for (size_t i = 0; i < n; ++i)
        if ((rows[i].usage & JXTAB_U_SELECT) && call_.Parm(rows[i].id)) keep->push_back(rows[i].id);
    // Sorting comes first because std::unique drops only equal neighbours.
    std::sort(keep->begin(), keep->end());
    keep->erase(std::unique(keep->begin(), keep->end()), keep->end());
    return true;
}

// Nothing fails after an answer starts, so its replies may leave as they are built: those
// built before go first.
void JXAdmCommand::StartAnswer() {
    answered_ = true;
    AskedAttributes();
    if (out_->deliver) {
        for (const std::vector<uint8_t>& before : out_->messages)
            out_->deliver(before);
        // Emptied so that replies already delivered are not left to be sent again.
        out_->messages.clear();
    }
}

// The reply of one row (null: the header alone), numbered seq from 1.
void JXAdmCommand::AnswerRow(const JXAdmObject* row, size_t seq, bool last) {
    JXCFH h = JXAdmReplyHeader(call_.cmd->code);
    h.MsgSeqNumber = JXLONG(seq);
    h.Control = last ? JXCFC_LAST : JXCFC_NOT_LAST;
    JXWPcfWriter w(h);
    // The list set by StartAnswer limits what is written, so StartAnswer must run before the first
    // row.
    if (row) JXAdmWriteObject(&w, call_.cmd->kind, *row, list_);
    if (out_->deliver)
        out_->deliver(w.Bytes());
    else
        out_->messages.push_back(w.Bytes());
}

} // namespace

JXAdmServer::JXAdmServer(JXAdmStore& store, JXAdmOptions options)
    : store_(store), options_(options) {}

// Parses one message and runs it. A message that cannot be parsed, or is not a command, is still
// answered with an error reply.
void JXAdmServer::Handle(const void* data, size_t length, const JXAdmOrigin& origin,
                         JXAdmReplies* out) {
    JXWPcfMessage msg;
    size_t offset = 0;
    JXLONG command = 0;
    // Taken straight from bytes 12 to 15 before parsing, so that an error reply can name its
    // command even when the parse fails. Fewer than 16 bytes leave it 0.
    if (data && length >= 16) std::memcpy(&command, static_cast<const uint8_t*>(data) + 12, 4);
    JXLONG rc = JXWPcfParse(data, length, &msg, &offset);
    if (rc == JXRCCF_CFH_TYPE_ERROR || (rc == 0 && msg.header.Type != JXCFT_COMMAND)) {
        JXAdmFaultReply(command, JXAdmFail(JXRCCF_CFH_TYPE_ERROR), out);
        return;
    }
    if (rc) {
        // The parser's code becomes the error id, and the offset it stopped at is sent along; no
        // parameter is named.
        JXAdmFault f = JXAdmParmFault(rc, 0);
        f.offset = JXLONG(offset);
        JXAdmFaultReply(command, f, out);
        return;
    }
    // A message that comes in this way is not from a script, so commands reserved for scripts are
    // refused.
    HandleParsed(msg, origin, out, false);
}

void JXAdmServer::HandleParsed(const JXWPcfMessage& msg, const JXAdmOrigin& origin,
                               JXAdmReplies* out, bool viaScript) {
    // A new command object for each message keeps the parameters and failures of one from reaching
    // the next.
    JXAdmCommand command(store_, options_, origin, out);
    command.Run(msg, viaScript);
}
