// Listener and connection threads of the queue manager server.
#include "jxsnet.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "jxwahead.h"
#include "jxwproto.h"

namespace {

constexpr int JXS_FRAME_REST_MS = 30000; // a frame that has begun must be complete by then
// A peer in an administration slot must show the admin token soon: a silent one holds the
// slot no longer than this.
constexpr int JXS_RESERVED_FIRST_MS = 5000;

const std::vector<uint8_t>& JXSErrorFrame(JXWBuilder& b, uint32_t requestId, JXLONG reason,
                                          const std::string& why) {
    b.Reset(JXWOP_ERROR | JXW_REPLY, requestId);
    b.AddI32(JXWT_CC, JXCC_FAILED);
    b.AddI32(JXWT_REASON, reason);
    if (!why.empty()) b.AddString(JXWT_TEXT, why);
    return b.Finish();
}

std::string JXSDuration(int ms) {
    return ms % 1000 ? std::to_string(ms) + " ms" : std::to_string(ms / 1000) + " s";
}

void JXSSendError(JXWSock sock, uint32_t requestId, JXLONG reason, const std::string& why = "") {
    JXWBuilder b;
    const std::vector<uint8_t>& frame = JXSErrorFrame(b, requestId, reason, why);
    JXWSendAll(sock, frame.data(), frame.size());
}

void JXSSendError(JXSSession& ses, uint32_t requestId, JXLONG reason,
                  const std::string& why = "") {
    JXWBuilder b;
    const std::vector<uint8_t>& frame = JXSErrorFrame(b, requestId, reason, why);
    ses.Send(frame.data(), frame.size());
}

void JXSSenderLoop(JXSSession* ses, JXSConn* c, JXLONG hobj, uint32_t epoch,
                   JXSSession::Sender* me) {
    JXSEngine& e = ses->server->Engine();
    std::vector<JXSAheadMsg> batch;
    while (e.AheadNext(c, hobj, epoch, &batch)) {
        if (!JXSSendAhead(*ses, hobj, epoch, batch)) break; // the session's thread sees it too
        batch.clear();
    }
    me->done = true;
}

void JXSSessionLoop(std::shared_ptr<JXSSession> ses) {
    JXSServer& server = *ses->server;
    JXWAssembler assembler;
    std::vector<uint8_t> frame;
    // The frame room granted to the frame being read, given back once its memory has gone.
    uint32_t held = 0;
    std::string refusal;
    JXWFrameRoom room = [&](uint32_t length) {
        if (!server.TakeFrameRoom(length, JXS_FRAME_REST_MS, &refusal)) return false;
        held = length;
        return true;
    };
    auto giveBack = [&] {
        if (!held) return;
        // A large frame's memory goes before its room is given to another.
        if (frame.capacity() > JXW_SMALL_FRAME) std::vector<uint8_t>().swap(frame);
        server.GiveFrameRoom(held);
        held = 0;
    };
    bool stopAfter = false;
    bool quiesceStop = false;
    // The first byte must come in time; from it on, a peer has a bounded time to be admitted,
    // which nothing it sends moves. An admitted one may stay quiet for ever.
    const int firstMs = ses->reserved ? std::min(server.FirstFrameTimeout(), JXS_RESERVED_FIRST_MS)
                                      : server.FirstFrameTimeout();
    const int admitMs = ses->reserved ? std::min(server.AdmitTimeout(), JXS_RESERVED_FIRST_MS)
                                      : server.AdmitTimeout();
    int rc = JXWAwaitData(ses->sock, firstMs);
    if (rc == JXWS_TIMEOUT)
        JXSSendError(*ses, 0, ses->reserved ? JXRC_RESOURCE_PROBLEM : JXRC_PROTOCOL_ERROR,
                     ses->reserved ? "too many connections" : "");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(admitMs);
    while (rc == JXWS_OK) {
        // Until a peer has been admitted its frames are small, so that nobody unknown makes
        // the queue manager buffer and index a frame of 128 MiB.
        assembler.SetMaxFrame(ses->admitted ? JXW_MAX_FRAME : JXW_SMALL_FRAME);
        int waitMs = -1, restMs = JXS_FRAME_REST_MS;
        if (!ses->admitted) {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
            waitMs = left > 0 ? int(left) : 0;
            restMs = std::min(waitMs, restMs);
        }
        rc = waitMs == 0 ? JXWS_TIMEOUT
                         : JXWReadFrame(ses->sock, &assembler, &frame, waitMs, restMs, &room);
        if (rc == JXWS_TIMEOUT && !ses->admitted) {
            // Let in beyond the limits only to show the admin token, which never came.
            if (ses->reserved)
                JXSSendError(*ses, 0, JXRC_RESOURCE_PROBLEM, "too many connections");
            else
                JXSSendError(*ses, 0, JXRC_PROTOCOL_ERROR,
                             "not admitted within " + JXSDuration(admitMs) + " of its first byte");
            break;
        }
        if (rc == JXWS_NO_ROOM) {
            JXSSendError(*ses, 0, JXRC_STORAGE_NOT_AVAILABLE, refusal);
            server.Engine().Log("a frame from " + ses->peer + " refused: " + refusal);
            break;
        }
        if (rc == JXWS_PROTOCOL || rc == JXWS_TIMEOUT) {
            JXSSendError(*ses, 0, JXRC_PROTOCOL_ERROR);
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
        if (ses->reserved && !ses->admin) {
            // An administration slot is the administrator's alone.
            JXSSendError(*ses, request.Header().requestId, JXRC_RESOURCE_PROBLEM,
                         "too many connections");
            break;
        }
        if (ses->noReply) {
            ses->noReply = false;
            giveBack();
            continue;
        }
        const std::vector<uint8_t>& out = reply.Finish();
        server.Trace(*ses, request.Header(), out);
        bool sent = ses->Send(out.data(), out.size());
        if (ses->afterReply) {
            std::function<void()> after = std::move(ses->afterReply);
            ses->afterReply = nullptr;
            after();
        }
        giveBack();
        if (!sent) break;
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
    // The senders stop first: what they would send now reaches nobody.
    JXSStopSenders(*ses);
    assembler = JXWAssembler();
    giveBack();
    if (ses->conn) {
        // Ended without a disconnect: what was sent ahead is not given back.
        server.Engine().AheadAbandon(ses->conn);
        server.Engine().Disconnect(ses->conn);
        ses->conn = nullptr;
    }
    server.Engine().ChannelSessionEnded(ses->id);
    if (ses->lifeline) server.LifelineLost();
    JXWShutdown(ses->sock);
    ses->done = true;
}

} // namespace

bool JXSSession::Send(const void* data, size_t length) {
    std::lock_guard<std::mutex> hold(sendLock);
    return JXWSendAll(sock, data, length) == JXWS_OK;
}

bool JXSSendAhead(JXSSession& ses, JXLONG hobj, uint32_t epoch,
                  const std::vector<JXSAheadMsg>& messages) {
    // Frames go out in sends of at least this much, or all at once when they are fewer.
    constexpr size_t flushAt = 64 * 1024;
    std::vector<uint8_t> bytes;
    JXWBuilder b;
    for (size_t i = 0; i < messages.size(); ++i) {
        const JXSAheadMsg& m = messages[i];
        JXWAheadMessage w;
        w.hobj = hobj;
        w.mark = JXWAheadMark{epoch, m.seq};
        w.cc = m.result.cc;
        w.reason = m.result.reason;
        w.md = m.out.md;
        w.recoded = m.recoded;
        w.encoding = m.encoding;
        w.ccsid = m.ccsid;
        w.data = m.out.data.data();
        w.length = uint32_t(m.out.data.size());
        w.resolvedQName = m.out.resolvedQName;
        std::memcpy(w.msgToken, m.out.msgToken, sizeof w.msgToken);
        w.groupStatus[0] = m.out.groupStatus;
        w.groupStatus[1] = m.out.segmentStatus;
        w.groupStatus[2] = m.out.segmentation;
        JXWBuildAhead(b, w);
        const std::vector<uint8_t>& frame = b.Finish();
        bytes.insert(bytes.end(), frame.begin(), frame.end());
        if (bytes.size() >= flushAt || i + 1 == messages.size()) {
            if (!ses.Send(bytes.data(), bytes.size())) return false;
            bytes.clear();
        }
    }
    return true;
}

void JXSStartSender(JXSSession& ses, JXLONG hobj, uint32_t epoch) {
    for (auto it = ses.senders.begin(); it != ses.senders.end();) {
        if ((*it)->done) {
            (*it)->thread.join();
            it = ses.senders.erase(it);
        } else {
            ++it;
        }
    }
    auto sender = std::make_unique<JXSSession::Sender>();
    JXSSession::Sender* me = sender.get();
    sender->thread = std::thread(JXSSenderLoop, &ses, ses.conn, hobj, epoch, me);
    ses.senders.push_back(std::move(sender));
}

void JXSStopSenders(JXSSession& ses) {
    if (ses.senders.empty()) return;
    if (ses.conn) ses.server->Engine().AheadStop(ses.conn);
    for (auto& sender : ses.senders)
        sender->thread.join();
    ses.senders.clear();
}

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
    host_ = host;
    return JXWListen(host, port, &listener_, boundPort);
}

bool JXSServer::LocalPeer(const std::string& peer) const {
    // The tool reaches the queue manager at the address it listens on, or at 127.0.0.1 when
    // it listens on every address; a peer that chose another source address is not it.
    return peer == "127.0.0.1" || peer == host_;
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
    // Those not admitted yet make way for a newcomer, the oldest first: of its address when
    // its share of them is taken or the address has no room left, and of all when theirs is
    // taken or there is no room left.
    auto served = [this] { return sessions_.size() - size_t(reserved_) - size_t(closing_); };
    const size_t maxConnections = size_t(std::max(0, maxConnections_.load()));
    int& ofPeer = unadmittedOf_[peer];
    if (ofPeer >= maxUnadmittedPerAddress_.load() ||
        (ofPeer > 0 && perAddress_[peer] >= maxPerAddress_.load()))
        CloseOldestUnadmitted(&peer);
    if (unadmitted_ >= maxUnadmitted_.load() || (unadmitted_ > 0 && served() >= maxConnections))
        CloseOldestUnadmitted(nullptr);
    if (unadmittedOf_[peer] == 0) unadmittedOf_.erase(peer);
    // No peer address takes every connection: beyond its share, and beyond the limit, only
    // the administration tool on this host is let in, to a few slots of its own.
    bool room = served() < maxConnections && perAddress_[peer] < maxPerAddress_.load();
    if (!room && !(LocalPeer(peer) && reserved_ < adminSlots_.load())) {
        ++refused_;
        if (perAddress_[peer] == 0) perAddress_.erase(peer);
        JXSSendError(sock, 0, JXRC_RESOURCE_PROBLEM, "too many connections");
        JXWClose(sock);
        return;
    }
    ses->reserved = !room;
    if (ses->reserved) {
        ++reserved_;
    } else {
        ses->unadmittedCounted = true;
        ++unadmitted_;
        ++unadmittedOf_[peer];
    }
    ++perAddress_[peer];
    ses->id = nextSession_++;
    sessions_.push_back(ses);
    ses->thread = std::thread(JXSSessionLoop, ses);
}

void JXSServer::Forget(JXSSession& ses) {
    if (ses.forgotten) return;
    ses.forgotten = true;
    if (ses.reserved) --reserved_;
    auto it = perAddress_.find(ses.peer);
    if (it != perAddress_.end() && --it->second <= 0) perAddress_.erase(it);
    Uncount(ses);
}

void JXSServer::Uncount(JXSSession& ses) {
    if (!ses.unadmittedCounted) return;
    ses.unadmittedCounted = false;
    --unadmitted_;
    auto it = unadmittedOf_.find(ses.peer);
    if (it != unadmittedOf_.end() && --it->second <= 0) unadmittedOf_.erase(it);
}

void JXSServer::Admit(JXSSession& ses) {
    std::lock_guard<std::mutex> hold(lock_);
    ses.admitted = true;
    Uncount(ses);
}

void JXSServer::CloseOldestUnadmitted(const std::string* peer) {
    // The sessions are in the order they came.
    for (auto& ses : sessions_) {
        if (!ses->unadmittedCounted || (peer && ses->peer != *peer)) continue;
        Forget(*ses);
        ses->displaced = true;
        ++closing_;
        ++displaced_;
        // Its thread sees the connection end; nothing is sent to it from here, where a send
        // to a peer that reads nothing could hold every newcomer up.
        JXWShutdown(ses->sock);
        return;
    }
}

void JXSServer::Reap(bool all) {
    std::list<std::shared_ptr<JXSSession>> finished;
    {
        std::lock_guard<std::mutex> hold(lock_);
        for (auto it = sessions_.begin(); it != sessions_.end();) {
            if (all || (*it)->done) {
                if ((*it)->displaced) --closing_;
                Forget(**it);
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

void JXSServer::SetFrameRoom(uint64_t bytes) {
    std::lock_guard<std::mutex> hold(roomLock_);
    roomLimit_ = bytes;
    roomFreed_.notify_all();
}

bool JXSServer::TakeFrameRoom(uint32_t length, int ms, std::string* why) {
    std::unique_lock<std::mutex> hold(roomLock_);
    auto fits = [&] { return roomHeld_ + length <= roomLimit_; };
    if (length > roomLimit_) {
        ++roomRefused_;
        *why = "a frame of " + std::to_string(length) + " bytes is more than the " +
               std::to_string(roomLimit_) + " bytes held for frames being read";
        return false;
    }
    ++roomWaiting_;
    bool granted = roomFreed_.wait_for(hold, std::chrono::milliseconds(ms),
                                       [&] { return stopping_ || fits(); }) &&
                   !stopping_ && fits();
    --roomWaiting_;
    if (!granted) {
        ++roomRefused_;
        *why = "no room for a frame of " + std::to_string(length) + " bytes within " +
               std::to_string(ms / 1000) + " s (" + std::to_string(roomHeld_) + " of " +
               std::to_string(roomLimit_) + " bytes held for frames being read)";
        return false;
    }
    roomHeld_ += length;
    return true;
}

void JXSServer::GiveFrameRoom(uint32_t length) {
    std::lock_guard<std::mutex> hold(roomLock_);
    roomHeld_ -= std::min<uint64_t>(roomHeld_, length);
    roomFreed_.notify_all();
}

std::string JXSServer::Dump() {
    size_t total = 0, anonymous = 0;
    int reserved = 0;
    uint64_t refused = 0, displaced = 0;
    {
        std::lock_guard<std::mutex> hold(lock_);
        for (const auto& ses : sessions_) {
            if (ses->done || ses->displaced) continue;
            ++total;
            if (!ses->admitted) ++anonymous;
        }
        reserved = reserved_;
        refused = refused_;
        displaced = displaced_;
    }
    std::lock_guard<std::mutex> hold(roomLock_);
    return "connections " + std::to_string(total) + " anonymous " + std::to_string(anonymous) +
           " in administration slots " + std::to_string(reserved) + " refused " +
           std::to_string(refused) + " displaced " + std::to_string(displaced) +
           "\nframe room held " + std::to_string(roomHeld_) + " of " + std::to_string(roomLimit_) +
           " waiting " + std::to_string(roomWaiting_) + " refused " + std::to_string(roomRefused_) +
           "\n";
}

void JXSServer::Stop() {
    if (stopping_.exchange(true)) return;
    lifelineCv_.notify_all();
    {
        std::lock_guard<std::mutex> hold(roomLock_);
        roomFreed_.notify_all();
    }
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
