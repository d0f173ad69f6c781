// Request frames into engine calls and results into reply frames. Every field is read with its
// size checked; a missing or malformed field answers PROTOCOL_ERROR and the connection stays.
#include <cstdlib>
#include <cstring>

#include "jxsnet.h"
#include "jxwahead.h"
#include "jxwproto.h"

namespace {

// Reads the fields of one request, remembering the first problem.
class JXSFields {
  public:
    // Keeps a reference to the reader, not a copy, so the reader must outlive this object.
    // JXSServeFrame builds one per request on its stack.
    explicit JXSFields(const JXWReader& r) : r_(r) {}
    // True once any read so far has failed; nothing resets it. Handlers read their fields in a row
    // and test this once, before handing the values to the engine.
    bool Bad() const { return bad_; }

    // A required field: the reader's nonzero return for a missing or malformed one sets bad_. The
    // value returned then means nothing until Bad() has been checked.
    int32_t I32(uint16_t tag) {
        int32_t v = 0;
        if (r_.GetI32(tag, &v)) bad_ = true;
        return v;
    }
    // Absence is not an error here and gives the fallback; a field that is present but malformed
    // still sets bad_.
    int32_t I32Or(uint16_t tag, int32_t fallback) {
        int32_t v = fallback;
        if (r_.GetI32Or(tag, fallback, &v)) bad_ = true;
        return v;
    }
    std::string Str(uint16_t tag, size_t max) {
        std::string v;
        if (r_.GetString(tag, &v, max)) bad_ = true;
        return v;
    }
    // An absent field reads as the empty string, so callers can't tell it from one sent empty. The
    // max limit still applies to a field that is present.
    std::string StrOr(uint16_t tag, size_t max) {
        std::string v;
        if (r_.GetStringOr(tag, "", &v, max)) bad_ = true;
        return v;
    }
    void Fixed(uint16_t tag, void* out, size_t n) {
        if (r_.GetFixed(tag, out, n)) bad_ = true;
    }
    // An optional field of exactly n bytes.
    void FixedOr(uint16_t tag, void* out, size_t n) {
        // When the field is absent, out is left untouched, so the caller's initial value stands.
        // When present, it must pass the same size check as a required one.
        if (r_.Find(tag)) Fixed(tag, out, n);
    }
    // Unlike Raw, this gives null for an absent field without setting bad_, for callers to whom
    // absence is acceptable.
    const JXWField* Find(uint16_t tag) { return r_.Find(tag); }
    const JXWField* Raw(uint16_t tag) {
        const JXWField* f = r_.Find(tag);
        // The caller gets null as well as the bad mark, and has to test the pointer before using
        // it, because Bad() is usually looked at only later.
        if (!f) bad_ = true;
        return f;
    }
    // An absent list is empty and not an error. The length must be a multiple of 4: 12 bytes give
    // three integers, while 10 bytes set bad_ and give an empty list.
    std::vector<int32_t> I32List(uint16_t tag) {
        std::vector<int32_t> v;
        const JXWField* f = r_.Find(tag);
        if (!f) return v;
        if (f->length % 4) {
            bad_ = true;
            return v;
        }
        for (uint32_t i = 0; i < f->length; i += 4)
            v.push_back(int32_t(JXWGetU32(f->data + i)));
        return v;
    }

  private:
    const JXWReader& r_;
    bool bad_ = false;
};

void JXSResultFields(JXWBuilder* b, JXSResult r) {
    b->AddI32(JXWT_CC, r.cc);
    b->AddI32(JXWT_REASON, r.reason);
}

void JXSProtocolError(JXWBuilder* b) {
    JXSResultFields(b, JXSFail(JXRC_PROTOCOL_ERROR));
}

// Fills the object descriptor shared by OPEN and PUT1. It does not report problems itself: the
// caller must check f.Bad() before using a. Only the object type is required; the version defaults
// to 1 and absent names become empty.
void JXSReadOd(JXSFields& f, JXSOpenArgs* a) {
    a->odVersion = f.I32Or(JXWT_OD_VERSION, 1);
    a->objectType = f.I32(JXWT_OBJ_TYPE);
    a->objectName = f.StrOr(JXWT_OBJ_NAME, JXW_MAX_NAME);
    a->objectQMgrName = f.StrOr(JXWT_OBJ_QM, JXW_MAX_NAME);
    a->dynamicQName = f.StrOr(JXWT_DYN_Q, JXW_MAX_NAME);
    a->alternateUserId = f.StrOr(JXWT_ALT_USER, 12);
    a->objectString = f.StrOr(JXWT_OBJ_STRING, JXW_MAX_TEXT);
    a->selectionString = f.StrOr(JXWT_SEL_STRING, JXW_MAX_TEXT);
}

void JXSWriteOdOut(JXWBuilder* b, const JXSOpenOut& o) {
    b->AddI32(JXWT_HOBJ, o.hobj);
    b->AddString(JXWT_OBJ_NAME, o.objectName);
    b->AddString(JXWT_OBJ_QM, o.objectQMgrName);
    b->AddString(JXWT_RES_Q, o.resolvedQName);
    b->AddString(JXWT_RES_QM, o.resolvedQMgrName);
    b->AddString(JXWT_RES_OBJ_STRING, o.resolvedObjectString);
    b->AddI32(JXWT_RES_TYPE, o.resolvedType);
}

// The put fields; data points into the request frame, which outlives the call.
void JXSReadPut(JXSFields& f, JXSPutArgs* a) {
    // The descriptor is copied as raw bytes and must be exactly the size of the struct here, so a
    // change to its layout changes the wire format too.
    f.Fixed(JXWT_MD, &a->md, sizeof a->md);
    a->mdVersion = f.I32Or(JXWT_MD_VERSION, 1);
    a->pmoVersion = f.I32Or(JXWT_PMO_VERSION, 1);
    a->options = f.I32Or(JXWT_PMO_OPTIONS, 0);
    a->context = f.I32Or(JXWT_PMO_CONTEXT, 0);
    const JXWField* data = f.Raw(JXWT_DATA);
    // Missing data has already set the bad mark in Raw, so the null case only needs skipping here.
    // A data field of zero length is valid and gives an empty message.
    if (data) {
        a->data = data->data;
        a->length = data->length;
    }
}

void JXSWritePutOut(JXWBuilder* b, const JXSPutOut& o) {
    b->AddBytes(JXWT_MD, &o.md, sizeof o.md);
    b->AddString(JXWT_RES_Q, o.resolvedQName);
    b->AddString(JXWT_RES_QM, o.resolvedQMgrName);
}

void JXSServeHello(JXSSession& ses, JXSFields& f, JXWBuilder* b) {
    int32_t version = f.I32(JXWT_VERSION);
    JXSConnectArgs& h = ses.hello;
    h.clientBinding = f.I32Or(JXWT_BINDING, 0) == JXWB_CLIENT;
    h.applName = f.StrOr(JXWT_APPL_NAME, 256);
    h.applType = f.I32Or(JXWT_APPL_TYPE, JXAT_DEFAULT);
    h.pid = f.I32Or(JXWT_PID, 0);
    h.tid = f.I32Or(JXWT_TID, 0);
    h.osUser = f.StrOr(JXWT_OS_USER, 256);
    h.peerAddress = ses.peer;
    uint8_t token[JXW_ADMIN_TOKEN_SIZE] = {0};
    bool hasToken = false;
    // The token is optional, and one of a different length is treated as not sent instead of as a
    // malformed field, so the handshake goes on without administration rights.
    if (const JXWField* t = f.Find(JXWT_ADMIN_TOKEN); t && t->length == sizeof token) {
        std::memcpy(token, t->data, sizeof token);
        hasToken = true;
    }
    if (f.Bad()) {
        JXSProtocolError(b);
        return;
    }
    if (version != JXW_VERSION) {
        JXSResultFields(b, JXSFail(JXRC_PROTOCOL_ERROR));
        return;
    }
    const std::vector<uint8_t>& key = ses.server->AdminToken();
    // No comparison takes place unless the server's own token has the full size; ses.admin then
    // keeps the value it had.
    if (hasToken && key.size() == sizeof token) {
        // Differences are gathered with OR over the whole token, without stopping at the first
        // mismatch. Bytes 0x41 and 0x43 give 0x02, which stays in diff whatever follows, so diff
        // is 0 only when all bytes agree.
        unsigned diff = 0;
        for (size_t i = 0; i < sizeof token; ++i)
            diff |= unsigned(token[i] ^ key[i]);
        ses.admin = diff == 0;
    }
    // CONN, CHANNEL and CLUSTER_PUSH are refused until this is set, which happens only after the
    // fields and the protocol version have passed.
    ses.introduced = true;
    // An administrator is admitted at once, as the token has already been checked. Other peers are
    // admitted when their CONN or CHANNEL request succeeds.
    if (ses.admin) ses.server->Admit(ses);
    JXSResultFields(b, JXSResult{});
    const JXSConfig& c = ses.server->Engine().Config();
    b->AddString(JXWT_QM_NAME, c.qmName);
    b->AddI32(JXWT_VERSION, int32_t(JXW_VERSION));
}

void JXSServeConn(JXSSession& ses, JXSFields& f, JXWBuilder* b) {
    if (!ses.introduced) {
        JXSProtocolError(b);
        return;
    }
    // A session holds at most one engine connection. A second CONN is refused until DISC has
    // cleared ses.conn.
    if (ses.conn) {
        JXSResultFields(b, JXSFail(JXRC_HCONN_ERROR));
        return;
    }
    // Works on a copy, so names and credentials of this request don't stick to ses.hello. After a
    // DISC, a new CONN starts again from the same handshake data.
    JXSConnectArgs a = ses.hello;
    a.qmName = f.StrOr(JXWT_QM_NAME, JXW_MAX_NAME);
    a.channelName = f.StrOr(JXWT_CHANNEL, 20);
    a.cnoOptions = f.I32Or(JXWT_CNO_OPTIONS, 0);
    std::string user = f.StrOr(JXWT_USER_ID, 1024);
    std::string password = f.StrOr(JXWT_PASSWORD, 1024);
    if (f.Bad()) {
        JXSProtocolError(b);
        return;
    }
    // The user ID alone decides whether credentials count as given; a password sent without one
    // does not.
    a.hasCredentials = !user.empty();
    a.userId = user;
    a.password = password;
    JXSConn* conn = nullptr;
    JXSConnectOut out;
    JXSEngine& engine = ses.server->Engine();
    JXSResult r = engine.Connect(a, &conn, &out);
    password.assign(password.size(), '\0');
    JXSResultFields(b, r);
    // On failure the reply holds only the completion and reason codes, and ses.conn stays null, so
    // the client may try CONN again on the same session.
    if (r.Failed()) return;
    ses.conn = conn;
    ses.server->Admit(ses); // with credentials asked for, they were checked
    // Copied into a local so that the two hooks capture the socket by value and hold no reference
    // to the session. One tells the engine whether the peer has gone, the other lets it shut the
    // socket down.
    JXWSock sock = ses.sock;
    engine.SetConnHooks(
        conn, [sock] { return JXWPeerGone(sock); }, [sock] { JXWShutdown(sock); });
    b->AddString(JXWT_QM_NAME, out.qmName);
    b->AddI32(JXWT_PLATFORM, out.platform);
    b->AddI32(JXWT_CMD_LEVEL, out.cmdLevel);
    b->AddBytes(JXWT_CONN_ID, out.connectionId, sizeof out.connectionId);
}

void JXSServeGet(JXSSession& ses, const JXWReader& request, JXSFields& f, JXWBuilder* b) {
    JXSEngine& e = ses.server->Engine();
    JXSConn* c = ses.conn;
    JXSGetArgs a;
    JXLONG hobj = f.I32(JXWT_HOBJ);
    // The request's descriptor is required, since it is an input to the get as well as part of its
    // result.
    f.Fixed(JXWT_MD, &a.md, sizeof a.md);
    a.mdVersion = f.I32Or(JXWT_MD_VERSION, 1);
    a.gmoVersion = f.I32Or(JXWT_GMO_VERSION, 1);
    a.options = f.I32Or(JXWT_GMO_OPTIONS, 0);
    a.waitInterval = f.I32Or(JXWT_WAIT, 0);
    // Without a match field, both the message ID and the correlation ID are matched.
    a.matchOptions = f.I32Or(JXWT_MATCH, JXMO_MSG_ID | JXMO_CORREL_ID);
    f.FixedOr(JXWT_MSG_TOKEN, a.msgToken, sizeof a.msgToken);
    a.bufferLength = f.I32(JXWT_BUFLEN);
    JXWAheadGrant grant;
    // The grant is read from the request itself, not through f, so its own error code has to be
    // tested beside Bad().
    if (f.Bad() || JXWReadAheadGrant(request, &grant) != JXW_OK) return JXSProtocolError(b);
    JXSGetOut o;
    JXSResult r;
    // A window above zero means the client accepts messages ahead of its requests; otherwise this
    // is a plain get with one message in its reply.
    if (grant.window > 0) {
        JXSAheadOut ahead;
        r = e.GetAhead(c, hobj, a, JXSAheadGrant{grant.window, grant.bytes}, &o, &ahead);
        // A nonzero epoch says that a stream exists for this handle. With zero, nothing was sent
        // ahead and the reply is built as for a plain get.
        if (ahead.epoch) {
            // The messages this get sent go out before its reply, which names the last one;
            // the stream's sender holds off until the reply has gone too.
            if (!ahead.sent.empty()) JXSSendAhead(ses, hobj, ahead.epoch, ahead.sent);
            JXWAddAheadMark(*b, JXWAheadMark{ahead.epoch, ahead.lastSent});
            // Copied out of ahead, which is gone by the time the callback runs.
            uint32_t epoch = ahead.epoch;
            bool started = ahead.started;
            // Left in the session to run after the reply. The engine is told first that this get
            // has been served, and only then is a sender started, if this get began the stream.
            ses.afterReply = [&ses, &e, c, hobj, epoch, started] {
                e.AheadServed(c, hobj);
                if (started) JXSStartSender(ses, hobj, epoch);
            };
            // A successful get that is not direct ends here: its reply carries the mark and the
            // result codes but no descriptor or data. A direct or failed one goes on to the common
            // reply below.
            if (!ahead.direct && !r.Failed()) return JXSResultFields(b, r);
        }
    } else {
        r = e.Get(c, hobj, a, &o);
    }
    JXSResultFields(b, r);
    // A get that failed because the buffer was too small still returns the descriptor and the data
    // length, so the caller can learn how much room is needed. Other failures return only the
    // codes.
    if (r.Failed() && r.reason != JXRC_TRUNCATED_MSG_FAILED) return;
    b->AddBytes(JXWT_MD, &o.md, sizeof o.md);
    b->AddI32(JXWT_DATALEN, o.dataLength);
    // Only the truncated failure gets this far with Failed() set; it leaves before any message
    // data is added.
    if (r.Failed()) return;
    b->AddBytes(JXWT_DATA, o.data.data(), o.data.size());
    b->AddString(JXWT_RES_Q, o.resolvedQName);
    b->AddI32(JXWT_RET_LEN, o.returnedLength);
    b->AddBytes(JXWT_MSG_TOKEN, o.msgToken, sizeof o.msgToken);
    // The three one-byte flags travel as a single field, in this order: group status, segment
    // status, segmentation.
    char status[3] = {o.groupStatus, o.segmentStatus, o.segmentation};
    b->AddBytes(JXWT_GROUP_STATUS, status, sizeof status);
}

// Serves both INQ and SET, which start with the same handle and selector list. SET then takes
// values from the request, INQ takes the counts of what to return.
void JXSServeInq(JXSEngine& e, JXSConn* c, JXSFields& f, JXWBuilder* b, bool set) {
    JXLONG hobj = f.I32(JXWT_HOBJ);
    std::vector<int32_t> selectors = f.I32List(JXWT_SELECTORS);
    if (set) {
        std::vector<int32_t> ints = f.I32List(JXWT_INTS);
        // The character attributes arrive as one string for all selectors, limited to 1,048,576
        // bytes.
        std::string chars = f.StrOr(JXWT_CHARS, 1u << 20);
        if (f.Bad()) return JXSProtocolError(b);
        JXSResultFields(b, e.Set(c, hobj, selectors, ints, chars));
        return;
    }
    JXLONG intCount = f.I32(JXWT_INT_COUNT);
    JXLONG charLength = f.I32(JXWT_CHAR_LEN);
    if (f.Bad()) return JXSProtocolError(b);
    std::vector<JXLONG> ints;
    std::string chars;
    JXSResult r = e.Inq(c, hobj, selectors, intCount, charLength, &ints, &chars);
    JXSResultFields(b, r);
    if (r.Failed()) return;
    // Reserves the whole field and fills it in place, 4 bytes per integer: three integers take 12
    // bytes, written at offsets 0, 4 and 8. This is the layout I32List reads back.
    uint8_t* p = b->AddSpace(JXWT_INTS, ints.size() * 4);
    for (size_t i = 0; i < ints.size(); ++i)
        JXWPutU32(p + 4 * i, uint32_t(ints[i]));
    b->AddString(JXWT_CHARS, chars);
}

void JXSServeSub(JXSEngine& e, JXSConn* c, JXSFields& f, JXWBuilder* b) {
    JXSSubArgs a;
    a.options = f.I32(JXWT_SUB_OPTIONS);
    a.objectName = f.StrOr(JXWT_OBJ_NAME, JXW_MAX_NAME);
    a.objectString = f.StrOr(JXWT_OBJ_STRING, JXW_MAX_TEXT);
    a.subName = f.StrOr(JXWT_SUB_NAME, JXW_MAX_TEXT);
    a.subUserData = f.StrOr(JXWT_SUB_USERDATA, JXW_MAX_TEXT);
    a.selectionString = f.StrOr(JXWT_SEL_STRING, JXW_MAX_TEXT);
    // If no correlation ID is sent, the one JXSSubArgs starts with is kept.
    f.FixedOr(JXWT_SUB_CORREL, a.subCorrelId, sizeof a.subCorrelId);
    a.subExpiry = f.I32Or(JXWT_SUB_EXPIRY, -1);
    a.pubPriority = f.I32Or(JXWT_PUB_PRIORITY, -1);
    a.subLevel = f.I32Or(JXWT_SUB_LEVEL, 1);
    // Without a handle in the request, the engine receives the unusable-handle constant instead of
    // 0, so it can tell that none was supplied.
    a.hobj = f.I32Or(JXWT_HOBJ, JXHO_UNUSABLE_HOBJ);
    if (f.Bad()) return JXSProtocolError(b);
    JXSSubOut o;
    JXSResult r = e.Sub(c, a, &o);
    JXSResultFields(b, r);
    if (r.Failed()) return;
    b->AddI32(JXWT_HOBJ, o.hobj);
    b->AddI32(JXWT_HSUB, o.hsub);
    b->AddString(JXWT_RES_OBJ_STRING, o.resolvedObjectString);
    b->AddBytes(JXWT_SUB_CORREL, o.subCorrelId, sizeof o.subCorrelId);
}

// Collects the repeated ARG fields in frame order, which makes their position meaningful to the
// commands. The length is passed explicitly because field data need not end in a zero byte.
std::vector<std::string> JXSArgs(const JXWReader& r) {
    std::vector<std::string> args;
    for (const JXWField& f : r.Fields())
        if (f.tag == JXWT_ARG && f.length <= JXW_MAX_TEXT)
            args.emplace_back(reinterpret_cast<const char*>(f.data), f.length);
    return args;
}

void JXSServeAdmin(JXSSession& ses, const JXWReader& r, JXSFields& f, JXWBuilder* b) {
    // Checked before any field is read, so a session without the right gets the same answer
    // whatever command it sends. Only HELLO sets the flag.
    if (!ses.admin) return JXSResultFields(b, JXSFail(JXRC_NOT_AUTHORIZED));
    std::string cmd = f.Str(JXWT_ADMIN_CMD, 64);
    if (f.Bad()) return JXSProtocolError(b);
    std::vector<std::string> args = JXSArgs(r);
    JXSEngine& e = ses.server->Engine();
    std::string text, error;
    JXSResult result;
    // An index past the end gives an empty string, so the commands can test for a missing argument
    // just as for an empty one.
    auto arg = [&args](size_t i) { return i < args.size() ? args[i] : std::string(); };
    if (cmd == "ping") {
        text = e.Config().qmName;
    } else if (cmd == "stop") {
        // Only flags are set here, which lets this reply still be built and sent before the server
        // stops.
        ses.stopAfterReply = true;
        ses.stopQuiesce = arg(0) == "quiesce";
        text = "stopping";
    } else if (cmd == "quiesce") {
        e.Quiesce();
        text = "quiescing";
    } else if (cmd == "cmdserver") {
        if (e.SetCommandServerMode(arg(0), &error)) result = JXSFail(JXRC_OPTIONS_ERROR);
        // An error text from the engine wins. Otherwise the text gives the state read after the
        // change, not the one before it.
        text = error.empty() ? (e.CommandServerRunning() ? "command server running"
                                                         : "command server stopped")
                             : error;
    } else if (cmd == "auth") {
        std::string on = arg(0);
        if (on != "on" && on != "off") {
            result = JXSFail(JXRC_OPTIONS_ERROR);
            text = "auth on|off";
        } else {
            // A missing reason becomes 0, which passes the check below and reaches the engine as
            // no particular reason.
            JXLONG reason = arg(1).empty() ? 0 : JXLONG(std::atol(arg(1).c_str()));
            if (reason != 0 && reason != JXRC_NOT_AUTHORIZED &&
                reason != JXRC_CONNECTION_NOT_AUTHORIZED) {
                result = JXSFail(JXRC_OPTIONS_ERROR);
                text = "the reason is 2035 or 2217";
            } else {
                e.SetAuth(on == "on", reason);
                text = "auth " + on;
            }
        }
    } else if (cmd == "participant") {
        // participant NAME available|unavailable|remove
        std::string state = arg(1);
        if (arg(0).empty() ||
            (state != "available" && state != "unavailable" && state != "remove")) {
            result = JXSFail(JXRC_OPTIONS_ERROR);
            text = "participant NAME available|unavailable|remove";
        } else {
            // The two flags are presence and availability: available gives true and true,
            // unavailable true and false, remove false and false.
            e.SetParticipant(arg(0), state != "remove", state == "available");
            text = "participant " + arg(0) + (state == "remove" ? " removed" : " " + state);
        }
    } else if (cmd == "adduser") {
        std::vector<std::string> groups;
        // The first two arguments go to AddUser on their own; everything from the third on is a
        // group name, and there may be none.
        for (size_t i = 2; i < args.size(); ++i)
            groups.push_back(args[i]);
        if (e.AddUser(arg(0), arg(1), groups, &error)) result = JXSFail(JXRC_OPTIONS_ERROR);
        text = error.empty() ? "user " + arg(0) + " added" : error;
    } else if (cmd == "deluser") {
        if (e.DeleteUser(arg(0))) {
            result = JXSFail(JXRC_UNKNOWN_OBJECT_NAME);
            text = "no user " + arg(0);
        } else {
            text = "user " + arg(0) + " deleted";
        }
    } else if (cmd == "drop") {
        text = std::to_string(e.DropConnections(arg(0))) + " connections dropped";
    } else if (cmd == "dump") {
        text = e.Dump() + ses.server->Dump();
    } else if (cmd == "depth") {
        long depth = e.Depth(arg(0));
        // A negative depth is the engine's sign that the queue is unknown; the number still goes
        // into the text.
        if (depth < 0) result = JXSFail(JXRC_UNKNOWN_OBJECT_NAME);
        text = std::to_string(depth);
    } else if (cmd == "waiting") {
        long waiting = e.WaitingGets(arg(0));
        if (waiting < 0) result = JXSFail(JXRC_UNKNOWN_OBJECT_NAME);
        text = waiting < 0 ? "no local queue " + arg(0) : std::to_string(waiting);
    } else if (cmd == "define-queue") {
        // define-queue local|model|alias|remote NAME [ID=VALUE ...]: a numeric VALUE sets an
        // integer attribute, anything else a string one.
        static const std::pair<const char*, JXLONG> types[] = {{"local", JXQT_LOCAL},
                                                               {"model", JXQT_MODEL},
                                                               {"alias", JXQT_ALIAS},
                                                               {"remote", JXQT_REMOTE}};
        JXLONG qtype = 0;
        for (const auto& t : types)
            if (arg(0) == t.first) qtype = t.second;
        std::vector<JXSAttrValue> attrs;
        // An unknown queue type leaves qtype at 0, which skips the attribute loop and leads to the
        // usage text.
        bool ok = qtype != 0;
        for (size_t i = 2; ok && i < args.size(); ++i) {
            // Splits at the first equals sign only, so a string value may contain more of them.
            size_t eq = args[i].find('=');
            char* end = nullptr;
            long id = eq == std::string::npos ? 0 : std::strtol(args[i].c_str(), &end, 10);
            // The ID must be a positive number reaching right up to the equals sign. "5=100" has
            // the sign at offset 1 and parsing stops there, so it passes; "5x=1" stops too early,
            // and "=1" yields ID 0, so both are refused.
            if (eq == std::string::npos || end != args[i].c_str() + eq || id <= 0) {
                ok = false;
                break;
            }
            JXSAttrValue v;
            v.id = JXLONG(id);
            std::string value = args[i].substr(eq + 1);
            long number = std::strtol(value.c_str(), &end, 10);
            // The value is an integer only if it is not empty and was parsed to its end: "100" is
            // one, "10x" and an empty value are strings. The text is kept in v.s in either case,
            // so isInt decides which member counts.
            v.isInt = !value.empty() && *end == '\0';
            v.i = JXLONG(number);
            v.s = value;
            attrs.push_back(v);
        }
        if (!ok) {
            result = JXSFail(JXRC_OPTIONS_ERROR);
            text = "define-queue local|model|alias|remote NAME [ID=VALUE ...]";
        } else {
            result = e.DefineQueue(arg(1), qtype, attrs, true);
            text = result.Failed() ? "queue " + arg(1) + " not defined"
                                   : "queue " + arg(1) + " defined";
        }
    } else if (cmd == "lifeline") {
        ses.lifeline = true;
        ses.server->LifelineClaimed();
        text = "lifeline";
    } else if (JXLONG reason = 0; e.AdminCommand(cmd, args, r, &text, &reason)) {
        if (reason) result = JXSFail(reason);
    } else {
        result = JXSFail(JXRC_FUNCTION_NOT_SUPPORTED);
        text = "unknown administration command '" + cmd + "'";
    }
    // All commands end here, so a failed one also returns its text, such as the usage line, beside
    // the codes.
    JXSResultFields(b, result);
    b->AddString(JXWT_TEXT, text);
}

} // namespace

// Answers one request by adding reply fields to b. Requests that need no engine connection are
// handled first, then TAKEN, then the calls that do need one. It returns true on every path, also
// when the reply reports an error.
bool JXSServeFrame(JXSSession& ses, const JXWReader& request, JXWBuilder* b) {
    JXSFields f(request);
    JXSEngine& e = ses.server->Engine();
    uint16_t op = request.Header().op;
    switch (op) {
    case JXWOP_HELLO:
        JXSServeHello(ses, f, b);
        return true;
    case JXWOP_CONN:
        JXSServeConn(ses, f, b);
        return true;
    case JXWOP_ADMIN:
        JXSServeAdmin(ses, request, f, b);
        return true;
    case JXWOP_CHANNEL:
        // A partner queue manager introduces itself as every other peer does; with
        // credentials asked for, its handshake carries them (jxsxchannel.cpp).
        if (!ses.introduced) {
            JXSProtocolError(b);
            return true;
        }
        // The session is admitted only if the engine accepts the channel request; the engine
        // writes the reply either way.
        if (e.ServeChannel(request, b, ses.peer, ses.id)) ses.server->Admit(ses);
        return true;
    case JXWOP_CLUSTER_PUSH:
        if (!ses.introduced) {
            JXSProtocolError(b);
            return true;
        }
        e.ServeClusterPush(request, b, ses.peer);
        return true;
    default:
        break;
    }
    if (op == JXWOP_TAKEN) {
        // Nobody answers it: the client says which messages sent ahead it handed out.
        int32_t hobj = 0;
        JXWAheadMark mark;
        // A TAKEN frame without a connection, or one that can't be read, is dropped silently,
        // since the client waits for no answer in which an error could be told.
        if (ses.conn && JXWReadTaken(request, &hobj, &mark) == JXW_OK)
            e.AheadTaken(ses.conn, hobj, mark.epoch, mark.seq);
        ses.noReply = true;
        return true;
    }
    // Relies on the API opcodes being consecutive from DISC to STAT. A new call needing a
    // connection must lie inside this range, or its case below would run with a null c. Opcodes
    // outside it end in the default case.
    bool api = op >= JXWOP_DISC && op <= JXWOP_STAT;
    if (api && !ses.conn) {
        JXSResultFields(b, JXSFail(JXRC_HCONN_ERROR));
        return true;
    }
    JXSConn* c = ses.conn;
    switch (op) {
    case JXWOP_DISC:
        // The senders must stop before Disconnect, because they serve streams that belong to this
        // connection. Clearing ses.conn afterwards keeps the old pointer from being used and
        // allows a new CONN.
        JXSStopSenders(ses);
        e.Disconnect(c);
        ses.conn = nullptr;
        JXSResultFields(b, JXSResult{});
        return true;
    case JXWOP_OPEN: {
        JXSOpenArgs a;
        JXSReadOd(f, &a);
        a.options = f.I32(JXWT_OPTIONS);
        // Leaving the switch this way leads to the protocol error at the end of the function. It
        // must happen before anything is added to b, as in the other cases here.
        if (f.Bad()) break;
        JXSOpenOut o;
        JXSResult r = e.Open(c, a, &o);
        JXSResultFields(b, r);
        if (!r.Failed()) JXSWriteOdOut(b, o);
        return true;
    }
    case JXWOP_CLOSE: {
        JXLONG hobj = f.I32(JXWT_HOBJ);
        JXLONG options = f.I32Or(JXWT_OPTIONS, 0);
        if (f.Bad()) break;
        JXSResult r = e.Close(c, &hobj, options);
        JXSResultFields(b, r);
        // Close takes the handle by address and may change it, so the resulting value goes back to
        // the client, on failure as well.
        b->AddI32(JXWT_HOBJ, hobj);
        return true;
    }
    case JXWOP_PUT: {
        JXSPutArgs a;
        JXLONG hobj = f.I32(JXWT_HOBJ);
        JXSReadPut(f, &a);
        if (f.Bad()) break;
        JXSPutOut o;
        JXSResult r = e.Put(c, hobj, a, &o);
        JXSResultFields(b, r);
        if (!r.Failed()) JXSWritePutOut(b, o);
        return true;
    }
    case JXWOP_PUT1: {
        JXSOpenArgs od;
        JXSReadOd(f, &od);
        // PUT1 has no open options of its own in the request; those for the put itself are read by
        // JXSReadPut.
        od.options = 0;
        JXSPutArgs a;
        JXSReadPut(f, &a);
        if (f.Bad()) break;
        JXSPutOut o;
        JXSOpenOut oo;
        JXSResult r = e.Put1(c, od, a, &o, &oo);
        JXSResultFields(b, r);
        if (!r.Failed()) {
            JXSWritePutOut(b, o);
            // The names come from the open half of the call, so the client can update its object
            // descriptor as it would after an OPEN.
            b->AddString(JXWT_OBJ_NAME, oo.objectName);
            b->AddString(JXWT_OBJ_QM, oo.objectQMgrName);
        }
        return true;
    }
    case JXWOP_GET:
        JXSServeGet(ses, request, f, b);
        return true;
    case JXWOP_INQ:
    case JXWOP_SET:
        JXSServeInq(e, c, f, b, op == JXWOP_SET);
        return true;
    case JXWOP_CMIT:
        JXSResultFields(b, e.Commit(c));
        return true;
    case JXWOP_BACK:
        JXSResultFields(b, e.Backout(c));
        return true;
    case JXWOP_SUB:
        JXSServeSub(e, c, f, b);
        return true;
    case JXWOP_SUBRQ: {
        JXLONG hsub = f.I32(JXWT_HSUB);
        JXLONG action = f.I32(JXWT_ACTION);
        JXLONG options = f.I32Or(JXWT_OPTIONS, 0);
        if (f.Bad()) break;
        JXLONG numPubs = 0;
        JXSResult r = e.SubRq(c, hsub, action, options, &numPubs);
        JXSResultFields(b, r);
        // Sent on failure too; the count is then 0 unless the engine has set it.
        b->AddI32(JXWT_NUM_PUBS, numPubs);
        return true;
    }
    case JXWOP_STAT:
        // Every put is synchronous here, so there is never an asynchronous error to report.
        JXSResultFields(b, JXSResult{});
        return true;
    default:
        JXSResultFields(b, JXSFail(JXRC_FUNCTION_NOT_SUPPORTED));
        return true;
    }
    // Reached only by a break in the switch above, when a required field was missing or a field
    // malformed. No engine call has been made by then and the reply is still empty.
    JXSProtocolError(b);
    return true;
}
