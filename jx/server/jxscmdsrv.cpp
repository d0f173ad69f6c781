// The command server's reader: an internal connection that holds the command queue open for
// shared input (so its open-input count shows it running) and hands each request to the
// command handler. The handler that interprets commands plugs in through SetCommandHandler;
// until one does, every request is answered "command not recognised".
#include <chrono>
#include <cstdlib>

#include "jxpcf.h"
#include "jxsstate.h"

namespace {

enum JXSCmdMode { JXSCM_NORMAL, JXSCM_SILENT, JXSCM_SLOW, JXSCM_OFF, JXSCM_REFUSE };

// Answers a request with one error reply of that reason, as a command server that refuses it.
void JXSRefuseCommand(JXSEngine& engine, JXSConn* conn, const JXMD& md,
                      const std::vector<uint8_t>& data, JXLONG reason) {
    if (md.MsgType != JXMT_REQUEST) return;
    if (JXWText(md.ReplyToQ, sizeof md.ReplyToQ).empty()) return;
    JXCFH reply = JXCFH_DEFAULT;
    reply.Type = JXCFT_RESPONSE;
    if (data.size() >= sizeof(JXCFH)) {
        JXCFH request;
        std::memcpy(&request, data.data(), sizeof request);
        reply.Command = request.Command;
    }
    reply.CompCode = JXCC_FAILED;
    reply.Reason = reason;
    JXSCommandReply(engine, conn, md, &reply, sizeof reply);
}

void JXSCommandReader(JXSEngine* engine, JXSEngineState* s) {
    JXSConnectArgs args;
    args.internal = true;
    args.applName = "jxqmd command server";
    args.applType = JXAT_QMGR;
    JXSConn* conn = nullptr;
    if (engine->Connect(args, &conn, nullptr).Failed()) {
        JXSLock lock(s->mu);
        s->cmdRunning = false;
        return;
    }
    JXSOpenArgs od;
    od.objectName = JXSN_ADMIN_COMMAND_QUEUE;
    od.options = JXOO_INPUT_SHARED | JXOO_INQUIRE;
    JXSOpenOut opened;
    JXSResult r = engine->Open(conn, od, &opened);
    {
        JXSLock lock(s->mu);
        s->cmdConn = conn;
        s->cmdHobj = opened.hobj;
        s->cmdCv.notify_all();
        if (r.Failed()) {
            s->cmdRunning = false;
            JXSLog(*s, "command server: cannot open the command queue (" +
                           std::to_string(r.reason) + ")");
        }
    }
    while (!r.Failed()) {
        const JXSGetArgs get = JXSServerRequestGet();
        JXSGetOut got;
        JXSResult g = engine->Get(conn, opened.hobj, get, &got);
        std::string mode;
        int slowMs = 0;
        JXSCommandHandler handler;
        {
            JXSLock lock(s->mu);
            if (s->cmdStopRequested || s->stopping) break;
            if (!g.Failed()) ++s->cmdTaken;
            mode = s->cmdMode;
            slowMs = s->cmdModeNumber;
            handler = s->commandHandler;
        }
        if (g.reason == JXRC_NO_MSG_AVAILABLE || JXSWaitOutInhibitedGet(g, get)) continue;
        if (g.Failed()) break;
        if (mode == "silent") continue;
        if (mode.rfind("refuse", 0) == 0) {
            JXSRefuseCommand(*engine, conn, got.md, got.data, slowMs);
            continue;
        }
        if (mode.rfind("slow", 0) == 0 && slowMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(slowMs));
        if (!handler) handler = JXSDefaultCommandHandler;
        handler(*engine, conn, got.md, got.data);
    }
    JXLONG hobj = opened.hobj;
    if (hobj != JXHO_UNUSABLE_HOBJ) engine->Close(conn, &hobj, JXCO_NONE);
    engine->Disconnect(conn);
    JXSLock lock(s->mu);
    s->cmdConn = nullptr;
    s->cmdRunning = false;
    s->cmdCv.notify_all();
}

} // namespace

bool JXSParseCommandServerMode(const std::string& text, int* mode, int* slowMs) {
    *slowMs = 0;
    if (text == "normal" || text == "start") {
        *mode = JXSCM_NORMAL;
    } else if (text == "silent") {
        *mode = JXSCM_SILENT;
    } else if (text == "off") {
        *mode = JXSCM_OFF;
    } else if (text.rfind("slow:", 0) == 0 || text.rfind("slow ", 0) == 0) {
        char* end = nullptr;
        long ms = std::strtol(text.c_str() + 5, &end, 10);
        if (*end != '\0' || ms < 0 || ms > 600000 || text.size() == 5) return false;
        *mode = JXSCM_SLOW;
        *slowMs = int(ms);
    } else if (text.rfind("refuse:", 0) == 0 || text.rfind("refuse ", 0) == 0) {
        // Every request answered with one error reply of that reason (2035, say).
        char* end = nullptr;
        long reason = std::strtol(text.c_str() + 7, &end, 10);
        if (*end != '\0' || reason <= 0 || reason > 999999 || text.size() == 7) return false;
        *mode = JXSCM_REFUSE;
        *slowMs = int(reason);
    } else {
        return false;
    }
    return true;
}

void JXSDefaultCommandHandler(JXSEngine& engine, JXSConn* conn, const JXMD& md,
                              const std::vector<uint8_t>& data) {
    JXSRefuseCommand(engine, conn, md, data, JXRCCF_CFH_COMMAND_ERROR);
}

JXSResult JXSCommandReply(JXSEngine& engine, JXSConn* conn, const JXMD& request, const void* data,
                          size_t length, const char* format, JXMD* sent, JXSReplyQueue* held) {
    JXSOpenArgs od;
    od.objectName = JXWText(request.ReplyToQ, sizeof request.ReplyToQ);
    od.objectQMgrName = JXWText(request.ReplyToQMgr, sizeof request.ReplyToQMgr);
    JXSPutArgs put;
    put.md = JXMD_DEFAULT_V2;
    put.mdVersion = 2;
    put.md.MsgType = JXMT_REPLY;
    std::memcpy(put.md.Format, format, 8);
    put.md.Priority = request.Priority;
    put.md.Persistence = request.Persistence;
    put.md.Encoding = JXENC_NATIVE;
    put.md.CodedCharSetId = JXQMDEF_CCSID;
    put.md.Expiry = JXEI_UNLIMITED;
    put.md.Report = JXRO_NONE;
    // The reply carries the request's message id; its correlation id is the request's own
    // when the request asked for that, else again the request's message id.
    std::memcpy(put.md.MsgId, request.MsgId, 24);
    if (request.Report & JXRO_PASS_CORREL_ID)
        std::memcpy(put.md.CorrelId, request.CorrelId, 24);
    else
        std::memcpy(put.md.CorrelId, request.MsgId, 24);
    put.options = JXPMO_NO_SYNCPOINT;
    put.data = static_cast<const uint8_t*>(data);
    put.length = length;
    if (sent) *sent = put.md;
    JXSPutOut out;
    if (held && !held->tried) {
        held->tried = true;
        JXSOpenOut opened;
        od.options = JXOO_OUTPUT;
        JXSResult r = engine.Open(conn, od, &opened);
        if (r.Failed()) return r; // as the put of one message fails
        if (opened.objectName == od.objectName)
            held->hobj = opened.hobj;
        else // a model queue: each put of one message makes a queue of its own
            engine.Close(conn, &opened.hobj, JXCO_NONE);
    }
    if (held && held->hobj != JXHO_UNUSABLE_HOBJ) {
        JXSResult r = engine.Put(conn, held->hobj, put, &out);
        if (r.reason != JXRC_Q_DELETED) return r;
        // Deleted meanwhile: the rest find it gone, as a put of one message does.
        engine.Close(conn, &held->hobj, JXCO_NONE);
        held->hobj = JXHO_UNUSABLE_HOBJ;
    }
    return engine.Put1(conn, od, put, &out, nullptr);
}

void JXSEngine::SetCommandHandler(JXSCommandHandler handler) {
    JXSLock lock(s_->mu);
    s_->commandHandler = std::move(handler);
}

bool JXSEngine::CommandServerRunning() const {
    JXSLock lock(s_->mu);
    return s_->cmdRunning;
}

int JXSEngine::SetCommandServerMode(const std::string& text, std::string* error) {
    JXSEngineState& s = *s_;
    int mode = 0, slowMs = 0;
    if (!JXSParseCommandServerMode(text, &mode, &slowMs)) {
        *error = "unknown command server mode '" + text + "'";
        return EINVAL;
    }
    std::thread old;
    {
        JXSLock lock(s.mu);
        if (s.stopping) {
            *error = "the queue manager is stopping";
            return EINVAL;
        }
        if (text != "start") {
            s.cmdMode = mode == JXSCM_SLOW ? "slow" : mode == JXSCM_REFUSE ? "refuse" : text;
            s.cmdModeNumber = slowMs;
        }
        bool wantRunning = mode != JXSCM_OFF;
        if (wantRunning == s.cmdRunning) return 0;
        if (!wantRunning) {
            s.cmdStopRequested = true;
            old = std::move(s.cmdThread);
        }
    }
    if (old.joinable()) {
        old.join();
        return 0;
    }
    JXSLock lock(s.mu);
    if (s.cmdThread.joinable()) {
        // A reader that ended by itself: collect it before starting the next.
        std::thread done = std::move(s.cmdThread);
        lock.unlock();
        done.join();
        lock.lock();
    }
    if (s.cmdMode == "off") s.cmdMode = "normal";
    s.cmdStopRequested = false;
    s.cmdRunning = true;
    s.cmdThread = std::thread(JXSCommandReader, this, &s);
    // Answer once the reader holds the queue, so that its open-input count already shows it.
    s.cmdCv.wait_for(lock, std::chrono::seconds(5), [&s] { return s.cmdConn || !s.cmdRunning; });
    return 0;
}
