// The queue manager's administrative side: its command servers, its events, its channels and
// listeners, and the statistics they report. The state lives beside the engine's and is
// guarded by the engine lock; the functions marked "lock held" expect it taken.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "jxadm.h"
#include "jxadmevent.h"
#include "jxsstate.h"
#include "jxwsock.h"

// Values between the engine's attribute sets and the command server's objects.
JXSAttr JXSXAttrOf(const JXAdmValue& v);
JXAdmValue JXSXValueOf(const JXSAttr& a);
// The engine kind of a command-set kind, or -1 for status kinds.
int JXSXEngineKind(int adminKind);
// An engine object as the command server sees it; keep (sorted; null: all) names the only
// attributes copied.
void JXSXObjectOf(const JXSObject& obj, int adminKind, JXAdmObject* out,
                  const std::vector<JXLONG>* keep = nullptr);

// What the statistics and the performance events of one queue remember.
struct JXSXQueueStats {
    int64_t resetMs = 0;  // when the statistics were last reset
    JXLONG highDepth = 0; // the highest depth since
    JXLONG msgsIn = 0;
    JXLONG msgsOut = 0;
    bool highArmed = true;    // a depth-high event may be raised
    bool lowArmed = false;    // a depth-low event may be raised
    bool fullArmed = true;    // a queue-full event may be raised
    bool serviceHigh = false; // a service-interval-high event was raised
    int64_t lastGetMs = 0;
    int64_t lastPutMs = 0;
    std::string lastPutDate, lastPutTime, lastGetDate, lastGetTime;
};

// A service started by command: only its status is kept.
struct JXSXService {
    std::string date, time;
};

// A listener started by command: its own listening socket, served like the main port.
struct JXSXListener {
    std::string name;
    JXWSock sock = JXW_NO_SOCK;
    int port = 0;
    std::string date, time;
    std::thread thread;
    std::atomic<bool> stop{false};
    std::atomic<long> accepted{0}; // connections it has taken
};

struct JXSXChannels; // jxsxchannel.cpp
struct JXSXCluster;  // jxsxcluster.cpp

struct JXSXState {
    JXSXState();
    ~JXSXState();
    JXSEngine* engine = nullptr;
    std::map<std::string, JXSXQueueStats> qstats;
    std::map<std::string, JXSXService> services;
    std::map<std::string, std::unique_ptr<JXSXListener>> listeners;
    std::unique_ptr<JXSXChannels> channels;
    std::unique_ptr<JXSXCluster> cluster;
    int eventsPut[4] = {0, 0, 0, 0};
    int eventsDropped[4] = {0, 0, 0, 0};
    // Command server replies that could not be put to their reply-to queue: those put to the
    // dead-letter queue instead, and those lost (no dead-letter queue, or it refused them too).
    long repliesDeadLettered = 0;
    long repliesLost = 0;
    // One line for each registration the queued broker holds, in the order it took them (the
    // broker thread rewrites them after each change; read for the dump).
    std::vector<std::string> brokerRegistrations;
    int raising = 0; // events being raised: none is raised about the event queues themselves
    std::thread sweeper;
    std::thread scriptServer;
    std::thread broker;
    bool stopping = false;
    std::condition_variable wake;
    // Accepts the connections of a started listener (set by the network layer).
    std::function<void(JXWSock sock, const std::string& peer)> accept;
    // The command server, shared by the command queue, the script server and jxqmctl.
    std::shared_ptr<JXAdmStore> admStore;
    std::shared_ptr<JXAdmServer> admServer;
};

// Starts the command server's handler, the mainframe script server, the broker and the
// channels of a started queue manager; stops them again.
void JXSXStart(JXSEngine& engine, JXSEngineState& s);
void JXSXStop(JXSEngineState& s);

// Events (lock held). queue: the queue object whose own switch applies, or null. An event
// asked for by an administrator (onDemand) needs no switch.
void JXSXRaise(JXSEngineState& s, const JXAdmEvent& event, const JXSObject* queue,
               bool onDemand = false, const std::string& toQueue = std::string());
// Puts a message to a local queue as the queue manager itself (lock held); 0 or a reason.
JXLONG JXSXPutLocal(JXSEngineState& s, const std::string& queue, JXMD md,
                    const std::vector<uint8_t>& data);
// A descriptor for a message the queue manager makes: its name, type 7, UTC date and time.
JXMD JXSXOwnMd(JXSEngineState& s, const char* format);
// Sets the put date and time of a descriptor to now, in universal time.
void JXSXUtcStamp(JXMD& md);
// The origin of what a connection does, for its events.
JXAdmOrigin JXSXOriginOf(const JXSConn* c);
// The statistics of a queue (lock held).
JXSXQueueStats& JXSXStatsOf(JXSEngineState& s, const std::string& queue);

// Hooks of the engine (lock held).
void JXSXOnVisible(JXSEngineState& s, JXSQueue& q);
void JXSXOnTaken(JXSEngineState& s, JXSQueue& q);
void JXSXOnRefused(JXSEngineState& s, const JXSConn* c, const JXSObject& obj, JXLONG reason);
void JXSXOnOpenFailed(JXSEngineState& s, const JXSConn& c, const JXSOpenArgs& a, JXLONG reason);
void JXSXOnSet(JXSEngineState& s, const JXSConn& c, const JXSObject& obj);
void JXSXOnConnectRefused(JXSEngineState& s, const JXSConnectArgs& a, JXLONG reason);
void JXSXOnStarted(JXSEngineState& s);
// The service-interval events of every queue (lock held; the sweeper calls it).
void JXSXServiceIntervals(JXSEngineState& s);
// Starts the script server, the broker, the sweeper and the channels (jxsxserve.cpp).
void JXSXStartServers(JXSEngine& engine, JXSEngineState& s);
// The lines the administrative side adds to a dump (lock held).
std::string JXSXDump(JXSEngineState& s);
// The queued publish/subscribe broker's thread (jxsxbroker.cpp).
void JXSXBrokerMain(JXSEngine* engine, JXSEngineState* s);
void JXSXOnStopping(JXSEngineState& s, bool quiesce);

// The command server's store over the engine (jxsxstore.cpp).
std::unique_ptr<JXAdmStore> JXSXMakeStore(JXSEngine& engine, JXSEngineState& s);
// Puts one message of a reply set to the request's reply-to queue, with the ids the request
// asked for; a reply that cannot be put goes to the dead-letter queue.
void JXSXPutReply(JXSEngine& engine, JXSConn* conn, const JXMD& request, const char* format,
                  const std::vector<uint8_t>& data, JXSReplyQueue* held = nullptr);
// Sends a message to the dead-letter queue behind a dead-letter header; 0 or the reason
// it could not be put.
JXLONG JXSXToDeadLetter(JXSEngine& engine, JXSConn* conn, const JXMD& md,
                        const std::vector<uint8_t>& data, JXLONG reason, const std::string& destQ,
                        const std::string& destQm, bool syncpoint = false);

// Listeners (jxsxlistener.cpp). Lock held.
JXLONG JXSXStartListener(JXSEngineState& s, const JXSObject& obj);
JXLONG JXSXStopListener(JXSEngineState& s, const std::string& name);
