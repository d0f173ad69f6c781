// The queue manager's network side: the listener, one thread per connection, and the
// translation of each request frame into an engine call.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <list>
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
    // A connection whose first frame has not come within this time is closed (default 30 s).
    void SetFirstFrameTimeout(int ms) { firstFrameMs_ = ms; }
    int FirstFrameTimeout() const { return firstFrameMs_; }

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

    JXSEngine& engine_;
    std::vector<uint8_t> adminToken_;
    JXWSock listener_ = JXW_NO_SOCK;
    std::thread acceptThread_;
    std::mutex lock_;
    std::condition_variable lifelineCv_;
    std::list<std::shared_ptr<JXSSession>> sessions_;
    uint64_t nextSession_ = 1;
    std::atomic<int> maxConnections_{1000};
    std::atomic<int> firstFrameMs_{30000};
    std::atomic<bool> stopping_{false};
    std::function<void(bool)> stopRequest_;
    bool stopRequested_ = false;
    int lifelineSeconds_ = 0;
    bool lifelineClaimed_ = false;
    std::thread lifelineThread_;
    std::mutex traceLock_;
    FILE* trace_ = nullptr;
};

// One accepted connection.
struct JXSSession {
    JXSServer* server = nullptr;
    uint64_t id = 0; // numbers the connections of this server, from 1
    JXWSock sock = JXW_NO_SOCK;
    std::string peer;
    std::thread thread;
    std::atomic<bool> done{false};
    // What HELLO said.
    bool introduced = false;
    bool admin = false; // presented the admin token
    bool lifeline = false;
    bool stopAfterReply = false; // an administrator asked for a stop
    bool stopQuiesce = false;
    JXSConnectArgs hello;
    JXSConn* conn = nullptr;
};

// Answers one request frame; returns false when the connection must close.
bool JXSServeFrame(JXSSession& session, const JXWReader& request, JXWBuilder* reply);
