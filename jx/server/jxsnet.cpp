// Listener and connection threads of the queue manager server.
#include "jxsnet.h"

#include <algorithm>
#include <chrono>

#include "jxwproto.h"

namespace {

constexpr int JXS_FRAME_REST_MS = 30000; // a frame that has begun must be complete by then
// Until a peer has introduced itself (HELLO), its frames are small: no more than a HELLO needs,
// so that nobody unknown makes the queue manager buffer and index a frame of 128 MiB.
constexpr uint32_t JXS_MAX_FRAME_BEFORE_HELLO = 64 * 1024;

void JXSSendError(JXWSock sock, uint32_t requestId, JXLONG reason) {
    JXWBuilder b(JXWOP_ERROR | JXW_REPLY, requestId);
    b.AddI32(JXWT_CC, JXCC_FAILED);
    b.AddI32(JXWT_REASON, reason);
    const std::vector<uint8_t>& frame = b.Finish();
    JXWSendAll(sock, frame.data(), frame.size());
}

void JXSSessionLoop(std::shared_ptr<JXSSession> ses) {
    JXSServer& server = *ses->server;
    JXWAssembler assembler;
    assembler.SetMaxFrame(JXS_MAX_FRAME_BEFORE_HELLO);
    std::vector<uint8_t> frame;
    bool stopAfter = false;
    bool quiesceStop = false;
    bool first = true;
    for (;;) {
        // The first frame must come in time; after it, a connection may stay quiet for ever.
        int firstByteMs = first ? server.FirstFrameTimeout() : -1;
        int rc = JXWReadFrame(ses->sock, &assembler, &frame, firstByteMs, JXS_FRAME_REST_MS);
        first = false;
        if (rc == JXWS_PROTOCOL || rc == JXWS_TIMEOUT) {
            JXSSendError(ses->sock, 0, JXRC_PROTOCOL_ERROR);
            break;
        }
        if (rc != JXWS_OK) break;
        JXWReader request(frame.data(), frame.size());
        JXWBuilder reply(uint16_t(request.Header().op | JXW_REPLY), request.Header().requestId);
        bool keep = true;
        if (request.Status() != JXW_OK) {
            reply.AddI32(JXWT_CC, JXCC_FAILED);
            reply.AddI32(JXWT_REASON, JXRC_PROTOCOL_ERROR);
        } else {
            try {
                keep = JXSServeFrame(*ses, request, &reply);
            } catch (const std::exception&) {
                reply.Reset(uint16_t(request.Header().op | JXW_REPLY), request.Header().requestId);
                reply.AddI32(JXWT_CC, JXCC_FAILED);
                reply.AddI32(JXWT_REASON, JXRC_RESOURCE_PROBLEM);
            }
        }
        if (ses->introduced) assembler.SetMaxFrame(JXW_MAX_FRAME);
        const std::vector<uint8_t>& out = reply.Finish();
        server.Trace(*ses, request.Header(), out);
        if (JXWSendAll(ses->sock, out.data(), out.size()) != JXWS_OK) break;
        if (ses->stopAfterReply) {
            stopAfter = true;
            quiesceStop = ses->stopQuiesce;
            ses->stopAfterReply = false;
        }
        if (stopAfter) {
            server.RequestStop(quiesceStop);
            stopAfter = false;
        }
        if (!keep) break;
    }
    if (ses->conn) {
        server.Engine().Disconnect(ses->conn);
        ses->conn = nullptr;
    }
    server.Engine().ChannelSessionEnded(ses->id);
    if (ses->lifeline) server.LifelineLost();
    JXWShutdown(ses->sock);
    ses->done = true;
}

} // namespace

JXSServer::JXSServer(JXSEngine& engine, std::vector<uint8_t> adminToken)
    : engine_(engine), adminToken_(std::move(adminToken)) {}

JXSServer::~JXSServer() {
    Stop();
    if (trace_) std::fclose(trace_);
}

void JXSServer::SetTrace(const std::string& path) {
    std::lock_guard<std::mutex> hold(traceLock_);
    if (trace_) std::fclose(trace_);
    trace_ = path.empty() ? nullptr : std::fopen(path.c_str(), "a");
}

void JXSServer::Trace(const JXSSession& session, const JXWHeader& request,
                      const std::vector<uint8_t>& reply) {
    std::lock_guard<std::mutex> hold(traceLock_);
    if (!trace_) return;
    JXWReader r(reply.data(), reply.size());
    int32_t cc = -1, reason = -1;
    r.GetI32(JXWT_CC, &cc);
    r.GetI32(JXWT_REASON, &reason);
    // Never the fields themselves: a connect carries a password.
    std::fprintf(trace_, "%s op=%u request=%u cc=%d reason=%d\n", session.peer.c_str(),
                 unsigned(request.op), unsigned(request.requestId), int(cc), int(reason));
    std::fflush(trace_);
}

int JXSServer::Listen(const std::string& host, int port, int* boundPort) {
    return JXWListen(host, port, &listener_, boundPort);
}

void JXSServer::Start() {
    acceptThread_ = std::thread(&JXSServer::AcceptLoop, this);
}

void JXSServer::AcceptLoop() {
    while (!stopping_) {
        JXWSock sock = JXW_NO_SOCK;
        std::string peer;
        int rc = JXWAccept(listener_, 250, &sock, &peer);
        Reap(false);
        if (rc == JXWS_TIMEOUT) continue;
        if (rc != JXWS_OK) {
            if (stopping_) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        Adopt(sock, peer);
        if (stopping_) break;
    }
}

void JXSServer::Adopt(JXWSock sock, const std::string& peer) {
    auto ses = std::make_shared<JXSSession>();
    ses->server = this;
    ses->sock = sock;
    ses->peer = peer;
    Reap(false);
    std::lock_guard<std::mutex> hold(lock_);
    if (stopping_) {
        JXWClose(sock);
        return;
    }
    if (sessions_.size() >= size_t(std::max(0, maxConnections_.load()))) {
        JXSSendError(sock, 0, JXRC_RESOURCE_PROBLEM);
        JXWClose(sock);
        return;
    }
    ses->id = nextSession_++;
    sessions_.push_back(ses);
    ses->thread = std::thread(JXSSessionLoop, ses);
}

void JXSServer::Reap(bool all) {
    std::list<std::shared_ptr<JXSSession>> finished;
    {
        std::lock_guard<std::mutex> hold(lock_);
        for (auto it = sessions_.begin(); it != sessions_.end();) {
            if (all || (*it)->done) {
                finished.push_back(*it);
                it = sessions_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& ses : finished) {
        if (ses->thread.joinable()) ses->thread.join();
        JXWClose(ses->sock);
    }
}

void JXSServer::Stop() {
    if (stopping_.exchange(true)) return;
    lifelineCv_.notify_all();
    if (acceptThread_.joinable()) acceptThread_.join();
    JXWClose(listener_);
    listener_ = JXW_NO_SOCK;
    {
        std::lock_guard<std::mutex> hold(lock_);
        for (auto& ses : sessions_)
            JXWShutdown(ses->sock);
    }
    Reap(true);
    if (lifelineThread_.joinable()) lifelineThread_.join();
}

void JXSServer::RequestStop(bool quiesce) {
    std::function<void(bool)> fn;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (stopRequested_) return;
        stopRequested_ = true;
        fn = stopRequest_;
    }
    if (fn) fn(quiesce);
}

void JXSServer::SetLifeline(int seconds) {
    lifelineSeconds_ = seconds;
    if (seconds <= 0) return;
    lifelineThread_ = std::thread([this] {
        std::unique_lock<std::mutex> hold(lock_);
        bool claimed = lifelineCv_.wait_for(hold, std::chrono::seconds(lifelineSeconds_),
                                            [this] { return lifelineClaimed_ || stopping_; });
        hold.unlock();
        if (!claimed) RequestStop(false);
    });
}

void JXSServer::LifelineClaimed() {
    std::lock_guard<std::mutex> hold(lock_);
    lifelineClaimed_ = true;
    lifelineCv_.notify_all();
}

void JXSServer::LifelineLost() {
    RequestStop(false);
}
