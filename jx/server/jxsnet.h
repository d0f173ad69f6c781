// The queue manager's network side: the listener, one thread per connection, and the
// translation of each request frame into an engine call.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "jxsengine.h"
#include "jxwire.h"
#include "jxwsock.h"

struct JXSSession;

class JXSServer {
  public:
    JXSServer(JXSEngine& engine, std::vector<uint8_t> adminToken);
    ~JXSServer();
    JXSServer(const JXSServer&) = delete;
    JXSServer& operator=(const JXSServer&) = delete;

    // Listens on host:port (0: any free port); returns 0 and the port bound.
    int Listen(const std::string& host, int port, int* boundPort);
    // Starts the accept thread.
    void Start();
    // Serves a connection accepted elsewhere (a started listener) like one of the main port.
    void Adopt(JXWSock sock, const std::string& peer);
    // Closes the listener and every connection, and waits for their threads.
    void Stop();
    // Called (on a connection thread) when an administrator asks the queue manager to stop
    // or quiesce, or when the lifeline connection ends.
    void OnStopRequest(std::function<void(bool quiesce)> fn) { stopRequest_ = std::move(fn); }
    // The lifeline: when set, the queue manager stops as soon as the connection that claimed
    // it closes, or when none claims it within the given time.
    void SetLifeline(int seconds);
    // At most this many connections are served at once (default 1000); one more is told
    // RESOURCE_PROBLEM and closed.
    void SetMaxConnections(int count) { maxConnections_ = count; }
    // At most this many of them from one peer address (default 250).
    void SetMaxPerAddress(int count) { maxPerAddress_ = count; }
    // Beyond both limits, this many more (default 4) for the administration tool: a peer of
    // this host (LocalPeer) whose first frame, within a few seconds, is a HELLO with the admin
    // token.
    void SetAdminSlots(int count) { adminSlots_ = count; }
    // A connection whose first byte has not come within this time is closed (default 30 s).
    void SetFirstFrameTimeout(int ms) { firstFrameMs_ = ms; }
    int FirstFrameTimeout() const { return firstFrameMs_; }
    // A connection that has not been admitted (no connect, admin token or channel accepted)
    // is closed this long after its first byte, whatever it sends meanwhile (default 10 s).
    void SetAdmitTimeout(int ms) { admitMs_ = ms; }
    int AdmitTimeout() const { return admitMs_; }
    // Connections not admitted yet have a share of their own, of one peer address (default 64)
    // and of all (default 250): a newcomer beyond it, or beyond the limits above while any of
    // them waits, closes the oldest of them, so that a flood of peers that never connect takes
    // no room from those that do.
    void SetMaxUnadmittedPerAddress(int count) { maxUnadmittedPerAddress_ = count; }
    void SetMaxUnadmitted(int count) { maxUnadmitted_ = count; }
    // The session has been admitted (a connection thread's call).
    void Admit(JXSSession& session);
    // The bytes held at once, over all connections, for frames longer than JXW_SMALL_FRAME
    // being read (default 256 MiB); a frame waits for room, and is refused when none comes.
    void SetFrameRoom(uint64_t bytes);
    // Waits up to ms for room for a frame of length bytes; false (and why) when there is none.
    bool TakeFrameRoom(uint32_t length, int ms, std::string* why);
    void GiveFrameRoom(uint32_t length);
    // Lines for the administrator's dump: connections and frame room.
    std::string Dump();

    // --trace: one line per request (operation, completion code, reason) appended to path.
    void SetTrace(const std::string& path);
    void Trace(const JXSSession& session, const JXWHeader& request,
               const std::vector<uint8_t>& reply);

    // Used by the connection threads.
    void RequestStop(bool quiesce);
    void LifelineClaimed();
    void LifelineLost();
    JXSEngine& Engine() { return engine_; }
    const std::vector<uint8_t>& AdminToken() const { return adminToken_; }

  private:
    void AcceptLoop();
    void Reap(bool all);
    // Takes the session out of the counts (lock_ held), once.
    void Forget(JXSSession& ses);
    void Uncount(JXSSession& ses); // of those not admitted yet; lock_ held
    // Closes the oldest connection not admitted yet, of the address or (null) of all, when
    // there is one (lock_ held).
    void CloseOldestUnadmitted(const std::string* peer);
    bool LocalPeer(const std::string& peer) const;

    JXSEngine& engine_;
    std::vector<uint8_t> adminToken_;
    JXWSock listener_ = JXW_NO_SOCK;
    std::string host_; // the address listened on
    std::thread acceptThread_;
    std::mutex lock_;
    std::condition_variable lifelineCv_;
    std::list<std::shared_ptr<JXSSession>> sessions_;
    uint64_t nextSession_ = 1;
    std::atomic<int> maxConnections_{1000};
    std::atomic<int> maxPerAddress_{250};
    std::atomic<int> adminSlots_{4};
    std::atomic<int> firstFrameMs_{30000};
    std::atomic<int> admitMs_{10000};
    std::atomic<int> maxUnadmittedPerAddress_{64};
    std::atomic<int> maxUnadmitted_{250};
    // Owned by lock_: the connections of each peer address, those in the administration
    // slots, those turned away; those not admitted yet, of each address and of all; those
    // closed to make room for a newcomer, and how many of them have not ended yet.
    std::map<std::string, int> perAddress_;
    int reserved_ = 0;
    uint64_t refused_ = 0;
    std::map<std::string, int> unadmittedOf_;
    int unadmitted_ = 0;
    uint64_t displaced_ = 0;
    int closing_ = 0;
    // Owned by roomLock_: the frame room granted, its bound, and who waits for it.
    std::mutex roomLock_;
    std::condition_variable roomFreed_;
    uint64_t roomHeld_ = 0;
    uint64_t roomLimit_ = uint64_t(256) << 20;
    int roomWaiting_ = 0;
    uint64_t roomRefused_ = 0;
    std::atomic<bool> stopping_{false};
    std::function<void(bool)> stopRequest_;
    bool stopRequested_ = false;
    int lifelineSeconds_ = 0;
    bool lifelineClaimed_ = false;
    std::thread lifelineThread_;
    std::mutex traceLock_;
    FILE* trace_ = nullptr;
};

// One accepted connection. Its thread reads and answers its frames; a thread of each stream
// of read ahead sends that stream's messages.
struct JXSSession {
    JXSServer* server = nullptr;
    uint64_t id = 0; // numbers the connections of this server, from 1
    JXWSock sock = JXW_NO_SOCK;
    std::string peer;
    std::thread thread;
    std::atomic<bool> done{false};
    bool reserved = false; // holds one of the administration slots
    // Owned by the server's lock: counted among those not admitted yet; out of the counts;
    // closed to make room for a newcomer.
    bool unadmittedCounted = false;
    bool forgotten = false;
    bool displaced = false;
    // What HELLO said.
    bool introduced = false;
    bool admin = false; // presented the admin token
    // Authenticated (or, without credentials asked for, admitted): by a connect, the admin
    // token or an accepted channel. Until then frames are small and an idle peer is closed.
    std::atomic<bool> admitted{false};
    bool lifeline = false;
    bool stopAfterReply = false; // an administrator asked for a stop
    bool stopQuiesce = false;
    JXSConnectArgs hello;
    JXSConn* conn = nullptr;
    // A frame that nobody answers (TAKEN) was served.
    bool noReply = false;
    // Run once the reply to the frame being served has gone out.
    std::function<void()> afterReply;
    // One frame at a time on the socket: the replies and the messages sent ahead.
    std::mutex sendLock;
    // The senders of the connection's streams; started and joined by the session's thread.
    struct Sender {
        std::thread thread;
        std::atomic<bool> done{false};
    };
    std::list<std::unique_ptr<Sender>> senders;

    bool Send(const void* data, size_t length);
};

// Sends messages sent ahead on a stream of handle hobj as AHEAD frames; false when the socket
// failed.
bool JXSSendAhead(JXSSession& session, JXLONG hobj, uint32_t epoch,
                  const std::vector<JXSAheadMsg>& messages);
// Starts the sender of a stream the engine has started.
void JXSStartSender(JXSSession& session, JXLONG hobj, uint32_t epoch);
// Ends the senders of the session's connection and waits for them (before it is disconnected).
void JXSStopSenders(JXSSession& session);

// Answers one request frame; returns false when the connection must close.
bool JXSServeFrame(JXSSession& session, const JXWReader& request, JXWBuilder* reply);
