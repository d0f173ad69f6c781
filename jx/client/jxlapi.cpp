// The 24 calls of the client core. Each one checks its arguments in a fixed order (pointers,
// structure identifiers and versions, handles, lengths and counts, options), touches nothing
// of the caller's on a failure except the handle it resets, and never lets an exception out.
#include "jxlapi.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>

#ifdef _WIN32
#include <windows.h>
#endif

#include "jxlahead.h"
#include "jxlcheck.h"
#include "jxlconn.h"
#include "jxlprobe.h"
#include "jxwoptions.h"
#include "jxwproto.h"

namespace {

// What a call's body hands back to JXLRun, which alone copies it to the caller's CompCode and
// Reason. A default one means success, so a body that has nothing to report returns JXLOut{}.
struct JXLOut {
    JXLONG cc = JXCC_OK;
    JXLONG reason = JXRC_NONE;
};

JXLOut JXLFail(JXLONG reason) {
    return JXLOut{JXCC_FAILED, reason};
}

// Copies a reply field into the caller's buffer, never more than its length, and nothing at all
// into a buffer of length 0 (which may be a null pointer).
void JXLCopyOut(void* buffer, JXLONG length, const JXWField* field) {
    // The smaller of the two lengths wins. A 10 byte field copied into a 48 byte buffer leaves the
    // other 38 bytes as they were, since nothing is padded here.
    size_t n = field->length < size_t(length) ? field->length : size_t(length);
    if (n > 0) std::memcpy(buffer, field->data, n);
}

// JX_TRACE=<file>: one line per call (never a password). Asked for in each call, in its wide
// form, which is the quicker to look up.
void JXLTrace(const char* name, JXHCONN h, const JXLOut& r) {
    // One lock for the threads of the process, held from the open to the close, so that the lines
    // of two calls ending together do not mix.
    static std::mutex lock;
#ifdef _WIN32
    wchar_t path[512];
    DWORD n = GetEnvironmentVariableW(L"JX_TRACE", path, 512);
    // The function returns 0 when the variable is not set or is empty, and the size it would need
    // when the path does not fit. The longest path traced is therefore 511 characters, and a
    // longer one turns tracing off instead of being cut.
    if (n == 0 || n >= 512) return;
    std::lock_guard<std::mutex> hold(lock);
    FILE* f = _wfopen(path, L"a");
#else
    const char* path = std::getenv("JX_TRACE");
    if (!path || !*path) return;
    std::lock_guard<std::mutex> hold(lock);
    FILE* f = std::fopen(path, "a");
#endif
    // A trace file that cannot be opened is passed over in silence, so tracing cannot change the
    // outcome of a call.
    if (!f) return;
    std::fprintf(f, "%s hconn=%08X cc=%d reason=%d\n", name, unsigned(h), int(r.cc), int(r.reason));
    std::fclose(f);
}

// Runs a call's body: the results are written only when both result pointers can take them.
template <class F> void JXLRun(const char* name, JXHCONN h, JXLONG* cc, JXLONG* rc, F body) {
    JXLProbeScope probes;
    // This comes before the body runs: a call whose outcome could not be told must not put, get or
    // commit anything. Such a call returns with no result and no trace line.
    if (!JXLCanWrite(cc, sizeof *cc) || !JXLCanWrite(rc, sizeof *rc)) return;
    JXLOut r;
    // An exception, such as a failed allocation in a string or vector, becomes
    // JXRC_UNEXPECTED_ERROR here. A JXLUse inside the body is destroyed on the way out, so the
    // connection does not stay busy.
    try {
        r = body();
    } catch (...) {
        r = JXLFail(JXRC_UNEXPECTED_ERROR);
    }
    *cc = r.cc;
    *rc = r.reason;
    // Traced after the body has ended, when its JXLUse has already let go of the connection, so
    // writing the line does not hold up another thread's call on it.
    JXLTrace(name, h, r);
}

// Holds a connection for one call: a call on a connection another thread is using answers
// CALL_IN_PROGRESS at once.
class JXLUse {
  public:
    // Looks the handle up and then takes the connection's busy flag in one atomic step, so that of
    // two threads arriving together exactly one gets it. The other does not wait.
    JXLUse(int binding, JXHCONN h) : conn_(JXLFindConnection(binding, h)) {
        if (!conn_) {
            reason_ = JXRC_HCONN_ERROR;
            return;
        }
        bool expected = false;
        if (!conn_->busy.compare_exchange_strong(expected, true)) {
            reason_ = JXRC_CALL_IN_PROGRESS;
            // Dropping the pointer matters: the destructor clears the flag of whatever connection
            // it still has, and here that flag belongs to the other thread's call.
            conn_.reset();
        }
    }
    // Gives the connection back on each way out of a call, early returns and exceptions included.
    ~JXLUse() {
        if (conn_) conn_->busy = false;
    }
    JXLONG Reason() const { return reason_; }
    // Reason() must have been checked first. When it is not 0 there is no connection behind this
    // object, and both operators would go through a null pointer.
    JXLConnection& operator*() { return *conn_; }
    JXLConnection* operator->() { return conn_.get(); }

  private:
    JXLConnPtr conn_;
    JXLONG reason_ = 0;
};

// Sends a request and reads the reply's completion code and reason.
JXLOut JXLRequest(JXLConnection& c, JXWBuilder& request, std::vector<uint8_t>* frame,
                  int timeoutMs = 30000) {
    // A failed exchange leaves no reply to read, so its reason is returned as the call's own. The
    // default limit is 30000 milliseconds.
    JXLONG broken = JXLExchange(c, request, frame, timeoutMs);
    if (broken) return JXLFail(broken);
    JXWReader r(frame->data(), frame->size());
    int32_t cc = 0, reason = 0;
    // A reply must be well formed and carry both codes. One that lacks either is reported as a
    // protocol error and not as a success with code 0.
    if (r.Status() != JXW_OK || r.GetI32(JXWT_CC, &cc) || r.GetI32(JXWT_REASON, &reason))
        return JXLFail(JXRC_PROTOCOL_ERROR);
    return JXLOut{cc, reason};
}

// Shared by JXOPEN and JXPUT1, so both describe an object in the same way. The two strings go out
// only from version 4 on, the same limit JXLOdStrings uses when it reads them. Below that they are
// empty and are left out.
void JXLAddOd(JXWBuilder& b, const JXOD& od, JXLONG version, const std::string& objectString,
              const std::string& selection) {
    b.AddI32(JXWT_OD_VERSION, version);
    b.AddI32(JXWT_OBJ_TYPE, od.ObjectType);
    b.AddString(JXWT_OBJ_NAME, JXWText(od.ObjectName, sizeof od.ObjectName));
    b.AddString(JXWT_OBJ_QM, JXWText(od.ObjectQMgrName, sizeof od.ObjectQMgrName));
    b.AddString(JXWT_DYN_Q, JXWText(od.DynamicQName, sizeof od.DynamicQName));
    b.AddString(JXWT_ALT_USER, JXWText(od.AlternateUserId, sizeof od.AlternateUserId));
    if (version >= 4) {
        b.AddString(JXWT_OBJ_STRING, objectString);
        b.AddString(JXWT_SEL_STRING, selection);
    }
}

// The strings an OD v4 carries, and the room for the resolved string.
JXLONG JXLOdStrings(JXOD* od, JXLONG version, std::string* objectString, std::string* selection) {
    // The version is tested first because an older descriptor does not have these fields to read.
    // The room for the resolved string is checked before any request is sent, so that an object is
    // not opened first and its name then found impossible to return.
    if (version < 4) return 0;
    JXLONG rc = JXLReadCharv(od->ObjectString, od, objectString);
    if (!rc) rc = JXLReadCharv(od->SelectionString, od, selection);
    if (!rc) rc = JXLCheckCharvOut(od->ResObjectString, od);
    return rc;
}

// Writes the results into the caller's descriptor after a JXOPEN or JXPUT1 that did not fail. The
// version decides how far it may write: resolved names from 3, the resolved string and type from
// 4. Writing more would go past the end of an older, shorter structure.
void JXLWriteOdOut(JXOD* od, JXLONG version, const JXWReader& r) {
    std::string name, qm, resQ, resQm, resString;
    int32_t resType = 0;
    r.GetStringOr(JXWT_OBJ_NAME, "", &name, 48);
    r.GetStringOr(JXWT_RES_Q, "", &resQ, 48);
    r.GetStringOr(JXWT_RES_QM, "", &resQm, 48);
    r.GetStringOr(JXWT_RES_OBJ_STRING, "", &resString, JXCHARV_MAX_VSLENGTH);
    r.GetI32Or(JXWT_RES_TYPE, 0, &resType);
    // A reply without an object name leaves the one the caller gave. The resolved names below are
    // written even when empty, so a value from an earlier call does not remain in them.
    if (!name.empty()) JXWPad(od->ObjectName, sizeof od->ObjectName, name);
    if (version >= 3) {
        JXWPad(od->ResolvedQName, sizeof od->ResolvedQName, resQ);
        JXWPad(od->ResolvedQMgrName, sizeof od->ResolvedQMgrName, resQm);
    }
    if (version >= 4) {
        JXLWriteCharv(&od->ResObjectString, od, resString);
        od->ResolvedType = resType;
    }
}

// The structures of JXPUT and JXPUT1: descriptor and options.
JXLONG JXLCheckPutStructs(JXMD* md, JXPMO* pmo, JXLONG* mdVersion, size_t* mdLength,
                          JXLONG* pmoVersion) {
    size_t pmoLength = 0;
    // The descriptor is checked before the options, so when both are wrong the caller gets the
    // descriptor's reason. mdLength is the number of bytes the caller's version has, and later
    // copies in both directions depend on it.
    JXLONG rc = JXLCheckMd(md, true, mdVersion, mdLength);
    if (!rc) rc = JXLCheckPmo(pmo, pmoVersion, &pmoLength);
    return rc;
}

// The buffer and options of JXPUT and JXPUT1, checked once the handle is known.
JXLONG JXLCheckPutData(const JXPMO* pmo, JXLONG pmoVersion, JXLONG length, const void* buffer) {
    // The negative test must come first, because the length is turned into a size_t below, where
    // -1 would be a huge number. A length of 0 is valid with any buffer pointer, a null one too.
    if (length < 0) return JXRC_BUFFER_LENGTH_ERROR;
    if (length > 0 && (!buffer || !JXLCanRead(buffer, size_t(length)))) return JXRC_BUFFER_ERROR;
    // Fields of a later version are read only when the caller's structure has them. Put records
    // and message handles are refused with a reason here, as the request built by JXLAddPut has no
    // field for them.
    if (pmoVersion >= 2 && pmo->RecsPresent != 0) return JXRC_PMO_ERROR;
    if (pmoVersion >= 3 && pmo->OriginalMsgHandle != JXHM_NONE) return JXRC_HMSG_ERROR;
    if (!JXWPutOptionsValid(pmo->Options)) return JXRC_OPTIONS_ERROR;
    return 0;
}

void JXLAddPut(JXWBuilder& b, const JXMD* md, JXLONG mdVersion, size_t mdLength, const JXPMO* pmo,
               JXLONG pmoVersion, JXLONG length, const void* buffer) {
    // Starts from a full version 2 descriptor with default values and lays the caller's bytes over
    // its beginning. A shorter version 1 descriptor thus keeps the defaults in the later fields,
    // and the request carries the same size for both versions, with the caller's version beside
    // it.
    JXMD image = JXMD_DEFAULT_V2;
    std::memcpy(&image, md, mdLength);
    b.AddBytes(JXWT_MD, &image, sizeof image);
    b.AddI32(JXWT_MD_VERSION, mdVersion);
    b.AddI32(JXWT_PMO_VERSION, pmoVersion);
    b.AddI32(JXWT_PMO_OPTIONS, pmo->Options);
    b.AddI32(JXWT_PMO_CONTEXT, pmo->Context);
    b.AddBytes(JXWT_DATA, buffer, size_t(length));
}

// Returns the results of a put that did not fail. Only mdLength bytes of the descriptor are the
// caller's, so a version 1 caller gets the first part of the full image and nothing is written
// behind it.
void JXLWritePutOut(const JXWReader& r, JXMD* md, size_t mdLength, JXPMO* pmo) {
    JXMD image;
    if (r.GetFixed(JXWT_MD, &image, sizeof image) == JXW_OK) {
        // Identifier and version stay the caller's.
        std::memcpy(reinterpret_cast<char*>(md) + 8, reinterpret_cast<char*>(&image) + 8,
                    mdLength - 8);
    }
    std::string q, qm;
    r.GetStringOr(JXWT_RES_Q, "", &q, 48);
    r.GetStringOr(JXWT_RES_QM, "", &qm, 48);
    JXWPad(pmo->ResolvedQName, sizeof pmo->ResolvedQName, q);
    JXWPad(pmo->ResolvedQMgrName, sizeof pmo->ResolvedQMgrName, qm);
    // The counts are fixed, since a put here has a single destination: JXLCheckPutData has refused
    // options with put records.
    pmo->KnownDestCount = 1;
    pmo->UnknownDestCount = 0;
    pmo->InvalidDestCount = 0;
}

// What a get's reply says it returns.
JXLGetOut JXLGetOutOf(const JXWReader& rr, int32_t cc, int32_t reason, JXMD* md) {
    // Puts a reply into the same form JXLAheadHandOut fills, so JXLWriteGetOut serves both ways a
    // message can come. The data pointer leads into the reply's frame and the descriptor into md,
    // so both must stay alive until the results are written.
    JXLGetOut g;
    g.cc = cc;
    g.reason = reason;
    int32_t dataLength = 0;
    if (rr.GetI32(JXWT_DATALEN, &dataLength) == JXW_OK) {
        g.hasLength = true;
        g.dataLength = dataLength;
    }
    // The pointer is set only when the reply carries a descriptor of the right size. Otherwise it
    // stays null and JXLWriteGetOut leaves the caller's descriptor as it was.
    if (rr.GetFixed(JXWT_MD, md, sizeof *md) == JXW_OK) g.md = md;
    if (const JXWField* data = rr.Find(JXWT_DATA)) {
        g.data = data->data;
        g.size = data->length;
    }
    rr.GetStringOr(JXWT_RES_Q, "", &g.resolvedQName, 48);
    rr.GetFixed(JXWT_GROUP_STATUS, g.groupStatus, sizeof g.groupStatus);
    g.hasToken = rr.GetFixed(JXWT_MSG_TOKEN, g.msgToken, sizeof g.msgToken) == JXW_OK;
    int32_t returned = -1;
    rr.GetI32Or(JXWT_RET_LEN, -1, &returned);
    g.returnedLength = returned;
    return g;
}

// Gives the caller what a get returns: the length and descriptor (identifier and version stay
// the caller's) whatever the outcome, the rest only when it did not fail.
void JXLWriteGetOut(const JXLGetOut& g, JXMD* md, size_t mdLength, JXGMO* gmo, JXLONG gmoVersion,
                    JXLONG bufferLength, void* buffer, JXLONG* dataLength) {
    // Written on a failure too, so that the caller learns how large a buffer it needs. With a 5000
    // byte message sent ahead, a 1000 byte buffer and no leave to truncate, DataLength becomes
    // 5000 and the buffer stays untouched.
    if (g.hasLength) *dataLength = g.dataLength;
    if (g.md)
        std::memcpy(reinterpret_cast<char*>(md) + 8, reinterpret_cast<const char*>(g.md) + 8,
                    mdLength - 8);
    if (g.cc == JXCC_FAILED) return;
    // Limits the copy once more to the caller's buffer, whatever size the source gives: 5000 bytes
    // of data and a buffer of 1000 copy 1000. With nothing to copy the buffer may be null and is
    // not touched.
    size_t n = g.size < size_t(bufferLength) ? g.size : size_t(bufferLength);
    if (n > 0) std::memcpy(buffer, g.data, n);
    JXWPad(gmo->ResolvedQName, sizeof gmo->ResolvedQName, g.resolvedQName);
    if (gmoVersion >= 2) {
        gmo->GroupStatus = g.groupStatus[0];
        gmo->SegmentStatus = g.groupStatus[1];
        gmo->Segmentation = g.groupStatus[2];
    }
    if (gmoVersion >= 3) {
        // Without a token in the reply the caller's own stays in place. ReturnedLength is written
        // in either case and is -1 when the reply did not give one.
        if (g.hasToken) std::memcpy(gmo->MsgToken, g.msgToken, sizeof gmo->MsgToken);
        gmo->ReturnedLength = g.returnedLength;
    }
}

// The whole of JXCMIT and JXBACK, whose requests carry nothing but the operation: the unit of work
// belongs to the connection.
JXLOut JXLSimple(int b, JXHCONN h, uint16_t op) {
    JXLUse c(b, h);
    if (c.Reason()) return JXLFail(c.Reason());
    JXWBuilder req(op, 0);
    std::vector<uint8_t> reply;
    return JXLRequest(*c, req, &reply);
}

// Connects for JXCONN, which passes no options, and for JXCONNX. It first checks the options and
// gathers target and credentials, then picks a default target if none was given, then connects.
// The caller's handle and connection id are written only at the end, so a failed connect leaves
// them alone.
JXLOut JXLConnect(int b, const char* name, JXCNO* cno, JXHCONN* hconn) {
    if (!JXLCanWrite(hconn, sizeof *hconn)) return JXLFail(JXRC_HCONN_ERROR);
    // Room for a 48 character name and its closing null, since the name is used as a C string
    // below.
    char qm[49];
    if (!JXLReadName(name, 48, qm)) return JXLFail(JXRC_Q_MGR_NAME_ERROR);
    JXLTarget target;
    JXLCredentials cred;
    JXLONG cnoOptions = 0;
    bool hasCd = false;
    if (cno) {
        JXLONG version = 0;
        JXLONG rc = JXLCheckCno(cno, &version);
        if (rc) return JXLFail(rc);
        cnoOptions = cno->Options;
        // Each optional structure is looked at only from the version of the connect options that
        // has its pointer: the channel definition from 2, the SSL settings from 4, the security
        // parameters from 5.
        if (version >= 2) {
            const JXCD* cd = static_cast<const JXCD*>(
                JXLPointer(cno->ClientConnPtr, cno->ClientConnOffset, cno));
            if (cd) {
                JXLONG cdVersion = 0;
                if ((rc = JXLCheckCd(cd, &cdVersion)) != 0) return JXLFail(rc);
                // Noted for both bindings. The server binding is refused further down because of
                // it, after the structures themselves were checked, so a bad definition is
                // reported with its own reason first.
                hasCd = true;
                if (b == JXL_CLIENT) {
                    // The version is tested before the connection name is read. A name that cannot
                    // be parsed gives the same reason, as in both cases there is no host to go to.
                    if (cdVersion < 2 ||
                        !JXLParseConnectionNames(
                            JXWText(cd->ConnectionName, sizeof cd->ConnectionName), &target))
                        return JXLFail(JXRC_HOST_NOT_AVAILABLE);
                    target.channelName = JXWText(cd->ChannelName, sizeof cd->ChannelName);
                    // A name that begins with '*' is sent as an empty one: "*ABC" becomes "",
                    // while "ABC" stays "ABC".
                    target.qmName = qm[0] == '*' ? "" : qm;
                    // The definition's user id and password stand for the connect's own
                    // until security parameters give others.
                    std::string user = JXWText(cd->UserIdentifier, sizeof cd->UserIdentifier);
                    if (!user.empty()) {
                        cred.present = true;
                        cred.userId = user;
                        cred.password = JXWText(cd->Password, sizeof cd->Password);
                    }
                }
            }
        }
        if (version >= 4) {
            const JXSCO* sco =
                static_cast<const JXSCO*>(JXLPointer(cno->SSLConfigPtr, cno->SSLConfigOffset, cno));
            // SSL settings are checked and then not used: the link stays in clear text.
            if (sco && (rc = JXLCheckSco(sco)) != 0) return JXLFail(rc);
            // Adds a line to the trace ahead of the call's own. It does not change what the caller
            // gets: the connect goes on and its completion code does not show the warning.
            if (sco)
                JXLTrace("JXCONNX: SSL configuration ignored, the link is not encrypted", 0,
                         JXLOut{JXCC_WARNING, JXRC_NONE});
        }
        if (version >= 5) {
            const JXCSP* csp = static_cast<const JXCSP*>(
                JXLPointer(cno->SecurityParmsPtr, cno->SecurityParmsOffset, cno));
            if (csp) {
                if ((rc = JXLCheckCsp(csp)) != 0) return JXLFail(rc);
                if (csp->AuthenticationType == JXCSP_AUTH_USER_ID_AND_PWD) {
                    // The lengths come from the caller and are turned into size_t below, so
                    // negative ones must be stopped here. 0 to 1024 is taken for each, both ends
                    // included.
                    if (csp->UserIdLength < 0 || csp->UserIdLength > 1024 ||
                        csp->PasswordLength < 0 || csp->PasswordLength > 1024)
                        return JXLFail(JXRC_CSP_ERROR);
                    const char* user = static_cast<const char*>(
                        JXLPointer(csp->UserIdPtr, csp->UserIdOffset, csp));
                    const char* pass = static_cast<const char*>(
                        JXLPointer(csp->PasswordPtr, csp->PasswordOffset, csp));
                    // A pointer is tested only when its length is above 0, so an empty user id or
                    // password may come with a null pointer.
                    if ((csp->UserIdLength > 0 && !JXLCanRead(user, size_t(csp->UserIdLength))) ||
                        (csp->PasswordLength > 0 && !JXLCanRead(pass, size_t(csp->PasswordLength))))
                        return JXLFail(JXRC_CSP_ERROR);
                    cred.present = true;
                    if (csp->UserIdLength > 0) cred.userId.assign(user, size_t(csp->UserIdLength));
                    if (csp->PasswordLength > 0)
                        cred.password.assign(pass, size_t(csp->PasswordLength));
                }
            }
        }
    }
    if (b == JXL_SERVER && hasCd) return JXLFail(JXRC_CNO_ERROR);
    JXLONG rc = 0;
    if (b == JXL_SERVER) {
        rc = JXLServerTarget(qm, &target);
    } else if (!hasCd) {
        // The client binding looks for a default target only when no channel definition was given.
        // With one, the target was already filled in from it above.
        rc = JXLClientDefaultTarget(qm, &target);
    }
    if (rc) return JXLFail(rc);
    // Fills in the default channel name for a target that came without one, whether from a
    // definition with a blank name or from the default.
    if (b == JXL_CLIENT && target.channelName.empty()) target.channelName = JXSN_DEF_SVRCONN;
    uint8_t connId[24] = {0};
    JXHCONN handle = 0;
    JXLONG warning = 0;
    rc = JXLConnectTo(b, target, cred, cnoOptions, &handle, connId, &warning);
    // Only a target that was read from the directory is worth a second look, as an address the
    // caller gave would be the same again. It is tried once more and not in a loop.
    if (rc == JXRC_Q_MGR_NOT_AVAILABLE && target.fromDirectory) {
        // The queue manager may have restarted on another port: read the directory once more.
        JXLTarget again;
        // The second target starts out empty, so the channel name settled above has to be carried
        // over to it.
        again.channelName = target.channelName;
        // When this lookup fails, rc still has the reason of the first attempt, and that is what
        // the caller gets.
        if (JXLServerTarget(qm, &again) == 0)
            rc = JXLConnectTo(b, again, cred, cnoOptions, &handle, connId, &warning);
    }
    // Overwrites the characters of the password with zeros. It has to come after the second
    // attempt, which still sends the password.
    cred.password.assign(cred.password.size(), '\0');
    if (rc) return JXLFail(rc);
    *hconn = handle;
    // The connection id exists only from version 5 of the connect options. Older ones are too
    // short for it.
    if (cno && cno->Version >= 5) std::memcpy(cno->ConnectionId, connId, sizeof connId);
    // The connection stands; the queue manager's warning is the caller's to see.
    return warning ? JXLOut{JXCC_WARNING, warning} : JXLOut{};
}

} // namespace

// ---------------------------------------------------------------------------------------------
void JXLConn(int b, const char* QMgrName, JXHCONN* Hconn, JXLONG* CompCode, JXLONG* Reason) {
    // Traced with handle 0, as there is none before the call and the new one is known only inside
    // the body.
    JXLRun("JXCONN", 0, CompCode, Reason, [&] { return JXLConnect(b, QMgrName, nullptr, Hconn); });
}

void JXLConnx(int b, const char* QMgrName, JXCNO* ConnectOpts, JXHCONN* Hconn, JXLONG* CompCode,
              JXLONG* Reason) {
    JXLRun("JXCONNX", 0, CompCode, Reason, [&] {
        // JXLConnect takes null options to mean a plain JXCONN, so a JXCONNX without options has
        // to be refused before it gets there.
        if (!ConnectOpts) return JXLFail(JXRC_CNO_ERROR);
        return JXLConnect(b, QMgrName, ConnectOpts, Hconn);
    });
}

void JXLDisc(int b, JXHCONN* Hconn, JXLONG* CompCode, JXLONG* Reason) {
    // Read before the body so that the trace shows the handle being closed, as the body overwrites
    // it. A pointer that cannot be read gives 0 here, and the body then reports the handle error.
    JXHCONN h = JXLCanRead(Hconn, sizeof *Hconn) ? *Hconn : 0;
    JXLRun("JXDISC", h, CompCode, Reason, [&] {
        if (!JXLCanWrite(Hconn, sizeof *Hconn)) return JXLFail(JXRC_HCONN_ERROR);
        JXLOut r;
        {
            JXLUse c(b, h);
            // Another thread's call is running on the connection, so both connection and handle
            // are left as they are and the caller can disconnect later. A handle that is not known
            // is instead reset on the way out.
            if (c.Reason() == JXRC_CALL_IN_PROGRESS) return JXLFail(JXRC_CALL_IN_PROGRESS);
            if (c.Reason()) {
                *Hconn = JXHC_UNUSABLE_HCONN;
                return JXLFail(c.Reason());
            }
            JXWBuilder req(JXWOP_DISC, 0);
            std::vector<uint8_t> reply;
            r = JXLRequest(*c, req, &reply);
            // The socket goes with the handle, whatever the queue manager answered.
            if (r.reason == JXRC_CONNECTION_BROKEN) r = JXLOut{};
        }
        // Done after the block above has ended, so the JXLUse has already cleared the busy flag
        // and let go of its pointer. The connection is removed even if the disconnect request
        // failed.
        JXLRemoveConnection(b, h);
        *Hconn = JXHC_UNUSABLE_HCONN;
        return r;
    });
}

void JXLBack(int b, JXHCONN Hconn, JXLONG* CompCode, JXLONG* Reason) {
    JXLRun("JXBACK", Hconn, CompCode, Reason, [&] { return JXLSimple(b, Hconn, JXWOP_BACK); });
}

void JXLCmit(int b, JXHCONN Hconn, JXLONG* CompCode, JXLONG* Reason) {
    JXLRun("JXCMIT", Hconn, CompCode, Reason, [&] { return JXLSimple(b, Hconn, JXWOP_CMIT); });
}

void JXLOpen(int b, JXHCONN Hconn, JXOD* ObjDesc, JXLONG Options, JXHOBJ* Hobj, JXLONG* CompCode,
             JXLONG* Reason) {
    JXLRun("JXOPEN", Hconn, CompCode, Reason, [&] {
        JXLONG version = 0;
        size_t length = 0;
        if (JXLONG rc = JXLCheckOd(ObjDesc, &version, &length)) return JXLFail(rc);
        if (!JXLCanWrite(Hobj, sizeof *Hobj)) return JXLFail(JXRC_HOBJ_ERROR);
        std::string objectString, selection;
        // The strings are read and copied before the connection is taken, so a bad pointer in the
        // descriptor is reported ahead of a bad connection handle.
        if (JXLONG rc = JXLOdStrings(ObjDesc, version, &objectString, &selection))
            return JXLFail(rc);
        JXLUse c(b, Hconn);
        if (c.Reason()) return JXLFail(c.Reason());
        if (!JXWOpenOptionsValid(Options)) return JXLFail(JXRC_OPTIONS_ERROR);
        JXWBuilder req(JXWOP_OPEN, 0);
        JXLAddOd(req, *ObjDesc, version, objectString, selection);
        req.AddI32(JXWT_OPTIONS, Options);
        std::vector<uint8_t> reply;
        JXLOut r = JXLRequest(*c, req, &reply);
        // On a failure neither the descriptor nor Hobj has been written yet, and no handle entry
        // is made.
        if (r.cc == JXCC_FAILED) return r;
        JXWReader rr(reply.data(), reply.size());
        int32_t hobj = JXHO_UNUSABLE_HOBJ;
        rr.GetI32(JXWT_HOBJ, &hobj);
        *Hobj = hobj;
        // Finds or makes the entry for this handle and resets it, so that a number used before
        // does not bring along the stream, arrived messages or open options of the earlier object.
        // JXLAheadGrant later reads openOptions from it to see whether read ahead was refused.
        JXLHandle& handle = c->handles[hobj];
        handle = JXLHandle();
        handle.openOptions = Options;
        JXLWriteOdOut(ObjDesc, version, rr);
        return r;
    });
}

void JXLClose(int b, JXHCONN Hconn, JXHOBJ* Hobj, JXLONG Options, JXLONG* CompCode,
              JXLONG* Reason) {
    JXLRun("JXCLOSE", Hconn, CompCode, Reason, [&] {
        if (!JXLCanWrite(Hobj, sizeof *Hobj)) return JXLFail(JXRC_HOBJ_ERROR);
        JXLUse c(b, Hconn);
        if (c.Reason()) return JXLFail(c.Reason());
        if (!JXWCloseOptionsValid(Options)) return JXLFail(JXRC_OPTIONS_ERROR);
        JXWBuilder req(JXWOP_CLOSE, 0);
        JXHOBJ closing = *Hobj;
        req.AddI32(JXWT_HOBJ, closing);
        req.AddI32(JXWT_OPTIONS, Options);
        std::vector<uint8_t> reply;
        JXLOut r = JXLRequest(*c, req, &reply);
        // A handle the queue manager does not know is as good as closed, so it is dropped too.
        // After any other failure the entry and the caller's handle stay, and the close can be
        // tried again.
        if (r.cc != JXCC_FAILED || r.reason == JXRC_HOBJ_ERROR) {
            // What was sent ahead on it and not handed out is the queue's again.
            c->handles.erase(closing);
            *Hobj = JXHO_UNUSABLE_HOBJ;
        }
        return r;
    });
}

namespace {

// The shared part of JXPUT and JXPUT1 once the object is described: the connection, the data
// and options, the request and the results. addTarget adds the handle or the descriptor;
// readBack reads what else the reply carries.
template <class AddTarget, class ReadBack>
JXLOut JXLPutCall(int b, JXHCONN hconn, uint16_t op, JXMD* md, JXPMO* pmo, JXLONG length,
                  const void* buffer, AddTarget addTarget, ReadBack readBack) {
    // The order decides which reason a caller with several mistakes sees: descriptor and options
    // structures first, then the connection, then length, buffer and option bits. JXPUT1 has
    // checked its object descriptor before it comes here.
    JXLONG mdVersion = 0, pmoVersion = 0;
    size_t mdLength = 0;
    if (JXLONG rc = JXLCheckPutStructs(md, pmo, &mdVersion, &mdLength, &pmoVersion))
        return JXLFail(rc);
    JXLUse c(b, hconn);
    if (c.Reason()) return JXLFail(c.Reason());
    if (JXLONG rc = JXLCheckPutData(pmo, pmoVersion, length, buffer)) return JXLFail(rc);
    JXWBuilder req(op, 0);
    addTarget(req);
    JXLAddPut(req, md, mdVersion, mdLength, pmo, pmoVersion, length, buffer);
    std::vector<uint8_t> reply;
    JXLOut r = JXLRequest(*c, req, &reply);
    // A failed put returns before anything is written back, so the caller can use the same
    // descriptor and options again unchanged.
    if (r.cc == JXCC_FAILED) return r;
    JXWReader rr(reply.data(), reply.size());
    JXLWritePutOut(rr, md, mdLength, pmo);
    readBack(rr);
    return r;
}

} // namespace

void JXLPut(int b, JXHCONN Hconn, JXHOBJ Hobj, JXMD* MsgDesc, JXPMO* PutMsgOpts,
            JXLONG BufferLength, const void* Buffer, JXLONG* CompCode, JXLONG* Reason) {
    JXLRun("JXPUT", Hconn, CompCode, Reason, [&] {
        return JXLPutCall(
            b, Hconn, JXWOP_PUT, MsgDesc, PutMsgOpts, BufferLength, Buffer,
            [&](JXWBuilder& req) { req.AddI32(JXWT_HOBJ, Hobj); }, [](const JXWReader&) {});
    });
}

void JXLPut1(int b, JXHCONN Hconn, JXOD* ObjDesc, JXMD* MsgDesc, JXPMO* PutMsgOpts,
             JXLONG BufferLength, const void* Buffer, JXLONG* CompCode, JXLONG* Reason) {
    JXLRun("JXPUT1", Hconn, CompCode, Reason, [&] {
        JXLONG odVersion = 0;
        size_t odLength = 0;
        if (JXLONG rc = JXLCheckOd(ObjDesc, &odVersion, &odLength)) return JXLFail(rc);
        std::string objectString, selection;
        if (JXLONG rc = JXLOdStrings(ObjDesc, odVersion, &objectString, &selection))
            return JXLFail(rc);
        // The object descriptor takes the place of a handle, and its resolved names are read back
        // from the same reply. The connection is held while both happen, because JXLPutCall calls
        // the two functions inside its own JXLUse.
        return JXLPutCall(
            b, Hconn, JXWOP_PUT1, MsgDesc, PutMsgOpts, BufferLength, Buffer,
            [&](JXWBuilder& req) { JXLAddOd(req, *ObjDesc, odVersion, objectString, selection); },
            [&](const JXWReader& rr) { JXLWriteOdOut(ObjDesc, odVersion, rr); });
    });
}

void JXLGet(int b, JXHCONN Hconn, JXHOBJ Hobj, JXMD* MsgDesc, JXGMO* GetMsgOpts,
            JXLONG BufferLength, void* Buffer, JXLONG* DataLength, JXLONG* CompCode,
            JXLONG* Reason) {
    JXLRun("JXGET", Hconn, CompCode, Reason, [&] {
        JXLONG mdVersion = 0, gmoVersion = 0;
        size_t mdLength = 0, gmoLength = 0;
        if (JXLONG rc = JXLCheckMd(MsgDesc, true, &mdVersion, &mdLength)) return JXLFail(rc);
        if (JXLONG rc = JXLCheckGmo(GetMsgOpts, &gmoVersion, &gmoLength)) return JXLFail(rc);
        if (!JXLCanWrite(DataLength, sizeof *DataLength)) return JXLFail(JXRC_DATA_LENGTH_ERROR);
        JXLUse c(b, Hconn);
        if (c.Reason()) return JXLFail(c.Reason());
        if (BufferLength < 0) return JXLFail(JXRC_BUFFER_LENGTH_ERROR);
        if (BufferLength > 0 && (!Buffer || !JXLCanWrite(Buffer, size_t(BufferLength))))
            return JXLFail(JXRC_BUFFER_ERROR);
        if (gmoVersion >= 4 && GetMsgOpts->MsgHandle != JXHM_NONE) return JXLFail(JXRC_HMSG_ERROR);
        JXLONG options = GetMsgOpts->Options;
        if (!JXWGetOptionsValid(options)) return JXLFail(JXRC_OPTIONS_ERROR);
        // A wait with an interval of 0 is treated as no wait, so it gets the ordinary time limit
        // of the exchange and no moment for the stream.
        bool wait = (options & JXGMO_WAIT) && GetMsgOpts->WaitInterval != 0;
        // The one negative interval that is valid is JXWI_UNLIMITED. Any other is refused, but
        // only when the wait option is set, as the interval is not looked at otherwise.
        if (wait && GetMsgOpts->WaitInterval < 0 && GetMsgOpts->WaitInterval != JXWI_UNLIMITED)
            return JXLFail(JXRC_WAIT_INTERVAL_ERROR);
        JXMD image = JXMD_DEFAULT_V2;
        std::memcpy(&image, MsgDesc, mdLength);
        JXLConnection& conn = *c;
        // The key is what decides whether a running stream can serve this get. It is built with
        // values from the caller's options only as far as their version has them: match options
        // from 2, the message token from 3.
        JXWAheadKey key =
            JXWAheadKeyOf(gmoVersion, options, gmoVersion >= 2 ? GetMsgOpts->MatchOptions : 0,
                          gmoVersion >= 3 ? GetMsgOpts->MsgToken : nullptr, image, mdVersion);
        // Asked again and again while frames arrive, to see whether the next message of the stream
        // is there. It refers to locals of this call, so it must not be kept after the call ends.
        std::function<bool()> ready = [&] { return JXLAheadReady(conn, Hobj, key); };
        // A message sent ahead that serves the get is handed out without asking. A get that
        // waits first gives the stream's next message a moment to arrive: asking for it would
        // hold up the queue manager, which sends it anyway.
        bool ahead = false;
        JXLONG waitLeft = GetMsgOpts->WaitInterval;
        if (JXLAheadServes(conn, Hobj, key)) {
            // The moment must leave some of the interval over. A wait of 500 spends 2 on it and
            // sends 498 to the queue manager, while a wait of 2 skips it, as 0 would be left. A
            // get that does not wait passes 0 and takes only what has come.
            bool moment = wait && (waitLeft == JXWI_UNLIMITED || waitLeft > JXL_AHEAD_MOMENT_MS);
            JXLONG rc = JXLReadArrived(conn, ready, moment ? JXL_AHEAD_MOMENT_MS : 0);
            if (rc == JXRC_CONNECTION_BROKEN) return JXLFail(rc);
            // Asks for the message itself and does not go by the result of the read, which was
            // only tested for a broken connection.
            ahead = ready();
            if (moment && waitLeft != JXWI_UNLIMITED) waitLeft -= JXL_AHEAD_MOMENT_MS;
        }
        std::vector<uint8_t> reply;
        JXLGetOut got;
        JXMD replied;
        if (!ahead) {
            // Has to come before the request. It ends a stream that does not fit this get, and it
            // notes the key that JXLAheadAfterReply gives to a new stream when the reply starts
            // one.
            JXWAheadGrant grant = JXLAheadGrant(conn, Hobj, options, key);
            JXWBuilder req(JXWOP_GET, 0);
            req.AddI32(JXWT_HOBJ, Hobj);
            req.AddBytes(JXWT_MD, &image, sizeof image);
            req.AddI32(JXWT_MD_VERSION, mdVersion);
            req.AddI32(JXWT_GMO_VERSION, gmoVersion);
            req.AddI32(JXWT_GMO_OPTIONS, options);
            req.AddI32(JXWT_WAIT, waitLeft);
            if (gmoVersion >= 2) req.AddI32(JXWT_MATCH, GetMsgOpts->MatchOptions);
            if (gmoVersion >= 3) req.AddBytes(JXWT_MSG_TOKEN, GetMsgOpts->MsgToken, 16);
            req.AddI32(JXWT_BUFLEN, BufferLength);
            if (grant.window) JXWAddAheadGrant(req, grant);
            // A waiting get blocks until the queue manager answers at the end of the wait, or
            // until the message it waits for arrives ahead.
            int timeout = wait ? -1 : 30000;
            // The test for an early end is passed only when this get grants a window. Without one,
            // just the reply ends the exchange.
            JXLONG rc = JXLExchange(conn, req, &reply, timeout,
                                    grant.window ? ready : std::function<bool()>());
            if (rc == JXRC_CONNECTION_BROKEN) return JXLFail(rc);
            // The message arrived ahead and ended the exchange, so the reply vector is not read.
            // The message is handed out from the stream below.
            ahead = rc == JXL_ENOUGH;
            if (!ahead) {
                JXWReader rr(reply.data(), reply.size());
                int32_t cc = 0, reason = 0;
                if (rr.Status() != JXW_OK || rr.GetI32(JXWT_CC, &cc) ||
                    rr.GetI32(JXWT_REASON, &reason))
                    return JXLFail(JXRC_PROTOCOL_ERROR);
                // Returned as it stands, before the reply is read for a stream or for results, so
                // the caller's descriptor and DataLength are not touched.
                if (reason == JXRC_PROTOCOL_ERROR) return JXLOut{cc, reason};
                // A true result means the reply has no data and points to a message of the stream
                // that is still to be handed out. Otherwise the reply itself is the answer,
                // message or failure, and is read in the other branch.
                if (grant.window && JXLAheadAfterReply(conn, Hobj, rr)) {
                    // Named by the reply, it is on its way.
                    if (JXLReadArrived(conn, ready, 30000) != JXL_ENOUGH)
                        return JXLFail(JXRC_CONNECTION_BROKEN);
                    ahead = true;
                } else {
                    got = JXLGetOutOf(rr, cc, reason, &replied);
                }
            }
        }
        // Holds the message that got points into, so it must live until JXLWriteGetOut has copied
        // from it. The same goes for reply and replied when the message came in the reply.
        JXLAheadMsg kept;
        if (ahead) JXLAheadHandOut(conn, Hobj, options, BufferLength, &kept, &got);
        // Handing out can find the connection broken after it has already set the length in got.
        // Leaving here keeps that length away from the caller's DataLength.
        if (got.reason == JXRC_CONNECTION_BROKEN) return JXLFail(got.reason);
        JXLWriteGetOut(got, MsgDesc, mdLength, GetMsgOpts, gmoVersion, BufferLength, Buffer,
                       DataLength);
        return JXLOut{got.cc, got.reason};
    });
}

namespace {

// The checks shared by JXINQ and JXSET.
JXLONG JXLCheckAttrs(JXLONG selCount, const JXLONG* selectors, JXLONG intCount, const void* ints,
                     bool writeInts, JXLONG charLength, const void* chars, bool writeChars) {
    // At most 256 selectors, and 0 is valid. The counts are checked before the memory they
    // describe, because they are multiplied by 4 to give its size.
    if (selCount < 0 || selCount > 256) return JXRC_SELECTOR_COUNT_ERROR;
    if (selCount > 0 && !JXLCanRead(selectors, size_t(selCount) * 4)) return JXRC_SELECTOR_ERROR;
    if (intCount < 0) return JXRC_INT_ATTR_COUNT_ERROR;
    // JXINQ fills the arrays and needs them writable, while JXSET only reads them, so its caller
    // may pass constant memory. An array that is too short for its count gets the same reason as a
    // bad count.
    if (intCount > 0 && !(writeInts ? JXLCanWrite(const_cast<void*>(ints), size_t(intCount) * 4)
                                    : JXLCanRead(ints, size_t(intCount) * 4)))
        return JXRC_INT_ATTR_COUNT_ERROR;
    if (charLength < 0) return JXRC_CHAR_ATTR_LENGTH_ERROR;
    if (charLength > 0 && !(writeChars ? JXLCanWrite(const_cast<void*>(chars), size_t(charLength))
                                       : JXLCanRead(chars, size_t(charLength))))
        return JXRC_CHAR_ATTR_LENGTH_ERROR;
    // The values come last, once the selector array is known to be readable. 1 and 4000 are the
    // first and last taken.
    for (JXLONG i = 0; i < selCount; ++i)
        if (selectors[i] < 1 || selectors[i] > 4000) return JXRC_SELECTOR_ERROR;
    return 0;
}

// Writes the values one after another, 4 bytes each, through JXWPutU32. The count must have been
// checked not to be negative, which JXLCheckAttrs does for both callers. A count of 0 adds an
// empty field.
void JXLAddList(JXWBuilder& b, uint16_t tag, const JXLONG* values, JXLONG count) {
    uint8_t* p = b.AddSpace(tag, size_t(count) * 4);
    for (JXLONG i = 0; i < count; ++i)
        JXWPutU32(p + 4 * i, uint32_t(values[i]));
}

} // namespace

namespace {

// The shared part of JXINQ and JXSET: the connection, the counts, the request with the object
// and its selectors; addFields adds the call's own fields.
template <class AddFields>
JXLOut JXLAttrCall(int b, JXHCONN hconn, uint16_t op, JXHOBJ hobj, JXLONG selCount,
                   const JXLONG* selectors, JXLONG intCount, const void* ints, JXLONG charLength,
                   const void* chars, bool write, AddFields addFields,
                   std::vector<uint8_t>* reply) {
    // The connection is held only until this function returns. JXLInq reads the reply afterwards,
    // which works because the reply is in the caller's own vector.
    JXLUse c(b, hconn);
    if (c.Reason()) return JXLFail(c.Reason());
    if (JXLONG rc =
            JXLCheckAttrs(selCount, selectors, intCount, ints, write, charLength, chars, write))
        return JXLFail(rc);
    JXWBuilder req(op, 0);
    req.AddI32(JXWT_HOBJ, hobj);
    JXLAddList(req, JXWT_SELECTORS, selectors, selCount);
    addFields(req);
    return JXLRequest(*c, req, reply);
}

} // namespace

void JXLInq(int b, JXHCONN Hconn, JXHOBJ Hobj, JXLONG SelectorCount, const JXLONG* Selectors,
            JXLONG IntAttrCount, JXLONG* IntAttrs, JXLONG CharAttrLength, char* CharAttrs,
            JXLONG* CompCode, JXLONG* Reason) {
    JXLRun("JXINQ", Hconn, CompCode, Reason, [&] {
        std::vector<uint8_t> reply;
        JXLOut r = JXLAttrCall(
            b, Hconn, JXWOP_INQ, Hobj, SelectorCount, Selectors, IntAttrCount, IntAttrs,
            CharAttrLength, CharAttrs, true,
            [&](JXWBuilder& req) {
                req.AddI32(JXWT_INT_COUNT, IntAttrCount);
                req.AddI32(JXWT_CHAR_LEN, CharAttrLength);
            },
            &reply);
        if (r.cc == JXCC_FAILED) return r;
        JXWReader rr(reply.data(), reply.size());
        // Never more than the caller's counts, whatever the reply holds.
        if (const JXWField* ints = rr.Find(JXWT_INTS)) {
            // Each value takes 4 bytes: a field of 12 holds 3. If the caller gave room for 2, only
            // 2 are copied, and if it gave room for 5, the last 2 of its array stay as they were.
            size_t n = ints->length / 4;
            if (n > size_t(IntAttrCount)) n = size_t(IntAttrCount);
            for (size_t i = 0; i < n; ++i)
                IntAttrs[i] = JXLONG(JXWGetU32(ints->data + 4 * i));
        }
        if (const JXWField* chars = rr.Find(JXWT_CHARS))
            JXLCopyOut(CharAttrs, CharAttrLength, chars);
        return r;
    });
}

void JXLSet(int b, JXHCONN Hconn, JXHOBJ Hobj, JXLONG SelectorCount, const JXLONG* Selectors,
            JXLONG IntAttrCount, const JXLONG* IntAttrs, JXLONG CharAttrLength,
            const char* CharAttrs, JXLONG* CompCode, JXLONG* Reason) {
    JXLRun("JXSET", Hconn, CompCode, Reason, [&] {
        std::vector<uint8_t> reply;
        return JXLAttrCall(
            b, Hconn, JXWOP_SET, Hobj, SelectorCount, Selectors, IntAttrCount, IntAttrs,
            CharAttrLength, CharAttrs, false,
            [&](JXWBuilder& req) {
                // The values to set travel in the same two fields that JXINQ gets its answer in.
                // Both are added even when their count is 0.
                JXLAddList(req, JXWT_INTS, IntAttrs, IntAttrCount);
                req.AddBytes(JXWT_CHARS, CharAttrs, size_t(CharAttrLength));
            },
            &reply);
    });
}

void JXLSub(int b, JXHCONN Hconn, JXSD* SubDesc, JXHOBJ* Hobj, JXHOBJ* Hsub, JXLONG* CompCode,
            JXLONG* Reason) {
    JXLRun("JXSUB", Hconn, CompCode, Reason, [&] {
        if (JXLONG rc = JXLCheckSd(SubDesc)) return JXLFail(rc);
        if (!JXLCanWrite(Hobj, sizeof *Hobj) || !JXLCanWrite(Hsub, sizeof *Hsub))
            return JXLFail(JXRC_HOBJ_ERROR);
        std::string objectString, subName, userData, selection;
        // The strings are read in turn and the first failure skips the rest, so its reason is the
        // one returned. The room for the resolved string is checked here too, before a
        // subscription exists that could not be reported in full.
        JXLONG rc = JXLReadCharv(SubDesc->ObjectString, SubDesc, &objectString);
        if (!rc) rc = JXLReadCharv(SubDesc->SubName, SubDesc, &subName);
        if (!rc) rc = JXLReadCharv(SubDesc->SubUserData, SubDesc, &userData);
        if (!rc) rc = JXLReadCharv(SubDesc->SelectionString, SubDesc, &selection);
        if (!rc) rc = JXLCheckCharvOut(SubDesc->ResObjectString, SubDesc);
        if (rc) return JXLFail(rc);
        JXLUse c(b, Hconn);
        if (c.Reason()) return JXLFail(c.Reason());
        if (!JXWSubOptionsValid(SubDesc->Options)) return JXLFail(JXRC_OPTIONS_ERROR);
        JXWBuilder req(JXWOP_SUB, 0);
        req.AddI32(JXWT_SUB_OPTIONS, SubDesc->Options);
        req.AddString(JXWT_OBJ_NAME, JXWText(SubDesc->ObjectName, sizeof SubDesc->ObjectName));
        req.AddString(JXWT_OBJ_STRING, objectString);
        req.AddString(JXWT_SUB_NAME, subName);
        req.AddString(JXWT_SUB_USERDATA, userData);
        req.AddString(JXWT_SEL_STRING, selection);
        req.AddBytes(JXWT_SUB_CORREL, SubDesc->SubCorrelId, 24);
        req.AddI32(JXWT_SUB_EXPIRY, SubDesc->SubExpiry);
        req.AddI32(JXWT_PUB_PRIORITY, SubDesc->PubPriority);
        req.AddI32(JXWT_SUB_LEVEL, SubDesc->SubLevel);
        // The caller's object handle goes along as it is. The reply may name another one, and if
        // it names none, the caller's stays.
        req.AddI32(JXWT_HOBJ, *Hobj);
        std::vector<uint8_t> reply;
        JXLOut r = JXLRequest(*c, req, &reply);
        if (r.cc == JXCC_FAILED) return r;
        JXWReader rr(reply.data(), reply.size());
        // No entry is made in the connection's handles here. JXLAheadGrant grants nothing for a
        // handle without an entry, so a get on such a handle asks for each message.
        int32_t hobj = *Hobj, hsub = JXHO_UNUSABLE_HOBJ;
        rr.GetI32Or(JXWT_HOBJ, hobj, &hobj);
        rr.GetI32Or(JXWT_HSUB, hsub, &hsub);
        *Hobj = hobj;
        *Hsub = hsub;
        std::string resolved;
        rr.GetStringOr(JXWT_RES_OBJ_STRING, "", &resolved, JXCHARV_MAX_VSLENGTH);
        JXLWriteCharv(&SubDesc->ResObjectString, SubDesc, resolved);
        rr.GetFixed(JXWT_SUB_CORREL, SubDesc->SubCorrelId, 24);
        return r;
    });
}

void JXLSubrq(int b, JXHCONN Hconn, JXHOBJ Hsub, JXLONG Action, JXSRO* SubRqOpts, JXLONG* CompCode,
              JXLONG* Reason) {
    JXLRun("JXSUBRQ", Hconn, CompCode, Reason, [&] {
        if (JXLONG rc = JXLCheckSro(SubRqOpts)) return JXLFail(rc);
        JXLUse c(b, Hconn);
        if (c.Reason()) return JXLFail(c.Reason());
        JXWBuilder req(JXWOP_SUBRQ, 0);
        req.AddI32(JXWT_HSUB, Hsub);
        req.AddI32(JXWT_ACTION, Action);
        req.AddI32(JXWT_OPTIONS, SubRqOpts->Options);
        std::vector<uint8_t> reply;
        JXLOut r = JXLRequest(*c, req, &reply);
        JXWReader rr(reply.data(), reply.size());
        int32_t n = 0;
        // Set whatever the completion code is, as long as the reply can be read and has the count.
        // Otherwise the caller's NumPubs is left alone.
        if (rr.Status() == JXW_OK && rr.GetI32(JXWT_NUM_PUBS, &n) == JXW_OK) SubRqOpts->NumPubs = n;
        return r;
    });
}

void JXLStat(int b, JXHCONN Hconn, JXLONG Type, JXSTS* Status, JXLONG* CompCode, JXLONG* Reason) {
    JXLRun("JXSTAT", Hconn, CompCode, Reason, [&] {
        if (JXLONG rc = JXLCheckSts(Status)) return JXLFail(rc);
        // No request is sent, but the connection is still taken, so a bad handle or a call in
        // progress is reported as in the other calls.
        JXLUse c(b, Hconn);
        if (c.Reason()) return JXLFail(c.Reason());
        // The other types of status are refused before anything is written to the caller's
        // structure.
        if (Type != JXSTAT_TYPE_ASYNC_ERROR) return JXLFail(JXRC_OPTIONS_ERROR);
        // Puts are synchronous here: there is never an asynchronous failure to report.
        Status->CompCode = JXCC_OK;
        Status->Reason = JXRC_NONE;
        Status->PutSuccessCount = 0;
        Status->PutWarningCount = 0;
        Status->PutFailureCount = 0;
        return JXLOut{};
    });
}

void JXLNotSupported(int b, const char* name, JXHCONN Hconn, JXLONG* CompCode, JXLONG* Reason) {
    JXLRun(name, Hconn, CompCode, Reason, [&] {
        // The handle is checked first, so a caller with a bad one hears of that and not that the
        // call is not supported. The name is passed in because several calls can end here and the
        // trace tells them apart by it.
        JXLUse c(b, Hconn);
        if (c.Reason()) return JXLFail(c.Reason());
        return JXLFail(JXRC_FUNCTION_NOT_SUPPORTED);
    });
}
