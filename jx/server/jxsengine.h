// The queue manager engine: objects, queues, messages, connections, handles and units of work.
// The network layer and the in-process tests call it; every call answers a completion code and
// a reason as the API does.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "jxconst.h"
#include "jxstruct.h"

struct JXSResult {
    JXLONG cc = JXCC_OK;
    JXLONG reason = JXRC_NONE;
    bool Failed() const { return cc == JXCC_FAILED; }
};
inline JXSResult JXSFail(JXLONG reason) {
    return JXSResult{JXCC_FAILED, reason};
}
inline JXSResult JXSWarn(JXLONG reason) {
    return JXSResult{JXCC_WARNING, reason};
}

// How the queue manager was started (command line switches).
struct JXSConfig {
    std::string qmName;
    std::string dataDir; // the data directory holding <QM>/ and the directory file
    std::string host = "127.0.0.1";
    int port = 0;
    JXLONG platform = JXQMDEF_PLATFORM;
    JXLONG cmdLevel = JXQMDEF_COMMAND_LEVEL;
    bool isDefault = false;
    bool bare = false;         // no "TARVO" queue
    bool authRequired = false; // connects must carry a valid user id and password
    JXLONG authReason = JXRC_NOT_AUTHORIZED;
    bool enforceAuthority = false;
    JXLONG maxUncommitted = 0; // 0: keep the queue manager attribute
    bool rejectReadAhead = false;
    std::string convertFailFormat; // a CONVERT get of this format answers 2110
    int fsyncMode = 1;             // JXSFsyncMode
    bool recoverTruncate = false;  // a damaged record and what follows it are left out
    bool recoverSkip = false;      // an intact record that cannot be read is left out
    bool persistent = true;        // false: nothing is read or written (in-process tests)
    std::string cmdServerMode = "normal";
    bool strictParams = false;  // the command server refuses ids it would ignore
    bool noEvents = false;      // no automatic events
    bool scriptPack = false;    // the mainframe server packs its reply pieces in one message
    int scriptScope = 0;        // >0: CMDSCOPE(*) answers for that many queue managers
    bool killAtConfirm = false; // a test: a sender channel ends the process before it commits
    int lifelineSeconds = 0;    // >0: end when the owner's lifeline connection closes
    int maxConnections = 1000;  // network connections served at once
    int maxPerAddress = 250;    // of them from one peer address
    int adminSlots = 4;         // more, for the administration tool alone
    int admitSeconds = 10;      // a peer not admitted is closed this long after its first byte
    int frameMemoryMb = 256;    // held at once for large frames being read
    // Peers not admitted yet at once, from one address and from all: a newcomer beyond either
    // closes the oldest of them.
    int unadmittedPerAddress = 64;
    int unadmitted = 250;
    std::string traceFile;
    // How often (milliseconds) a cluster member pushes its record when nothing has changed.
    int clusterIntervalMs = 5000;
    // Milliseconds since 1970 by which messages expire; empty means the wall clock. Tests set
    // it to move time on without waiting for it.
    std::function<int64_t()> expiryClock;
    // Milliseconds on the clock a waiting get's interval runs by; empty means the steady clock.
    // Tests hold it still, so that only a wake-up can end such a get.
    std::function<int64_t()> waitClock;
};

// Who connects, from the HELLO and connect frames.
struct JXSConnectArgs {
    std::string qmName; // as given; blank means this queue manager
    bool clientBinding = false;
    std::string channelName; // client binding: a SVRCONN channel
    std::string applName;
    JXLONG applType = JXAT_DEFAULT;
    std::string osUser;
    JXLONG pid = 0;
    JXLONG tid = 0;
    bool hasCredentials = false;
    std::string userId;
    std::string password;
    std::string peerAddress;
    JXLONG cnoOptions = 0;
    bool internal = false; // the queue manager's own servers
};

struct JXSConnectOut {
    std::string qmName;
    JXLONG platform = 0;
    JXLONG cmdLevel = 0;
    uint8_t connectionId[24] = {0};
};

struct JXSOpenArgs {
    JXLONG odVersion = 1;
    JXLONG objectType = JXOT_Q;
    std::string objectName;
    std::string objectQMgrName;
    std::string dynamicQName;
    std::string alternateUserId;
    std::string objectString;    // OD v4
    std::string selectionString; // OD v4, accepted and stored
    JXLONG options = 0;
};

struct JXSOpenOut {
    JXLONG hobj = JXHO_UNUSABLE_HOBJ;
    std::string objectName; // the dynamic queue's name for a model queue
    std::string objectQMgrName;
    std::string resolvedQName;
    std::string resolvedQMgrName;
    std::string resolvedObjectString;
    JXLONG resolvedType = 0;
};

struct JXSPutArgs {
    JXLONG pmoVersion = 1;
    JXLONG options = 0;
    JXLONG context = 0;        // object handle whose saved context is passed
    JXMD md = JXMD_DEFAULT_V2; // as the caller gave it (v1 callers' v2 part is default)
    JXLONG mdVersion = 1;
    const uint8_t* data = nullptr;
    size_t length = 0;
};

// A put of data (which must outlive the put) with a version-2 descriptor.
inline JXSPutArgs JXSPutOf(const JXMD& md, const std::vector<uint8_t>& data,
                           JXLONG options = JXPMO_NO_SYNCPOINT) {
    JXSPutArgs put;
    put.md = md;
    put.mdVersion = 2;
    put.options = options;
    put.data = data.data();
    put.length = data.size();
    return put;
}

struct JXSPutOut {
    JXMD md = JXMD_DEFAULT_V2;
    std::string resolvedQName;
    std::string resolvedQMgrName;
};

struct JXSGetArgs {
    JXLONG gmoVersion = 1;
    JXLONG options = 0;
    JXLONG waitInterval = 0;
    JXLONG matchOptions = JXMO_MSG_ID | JXMO_CORREL_ID;
    uint8_t msgToken[16] = {0};
    JXMD md = JXMD_DEFAULT_V2;
    JXLONG mdVersion = 1;
    JXLONG bufferLength = 0;
};

struct JXSGetOut {
    JXMD md = JXMD_DEFAULT_V2;
    std::vector<uint8_t> data; // at most bufferLength bytes
    JXLONG dataLength = 0;     // the whole message's length
    std::string resolvedQName;
    JXLONG returnedLength = -1;
    uint8_t msgToken[16] = {0};
    char groupStatus = ' ';
    char segmentStatus = ' ';
    char segmentation = ' ';
};

// Read ahead: what a get grants, and what it learns of the stream of messages sent ahead.
struct JXSAheadGrant {
    JXLONG window = 0; // the most messages sent ahead and not yet taken
    JXLONG bytes = 0;  // the most bytes of them (one message always goes)
};

// A message sent ahead, as the get it stands for returns it but whole, with its number in the
// stream and the encoding and CCSID it had when a conversion changed them.
struct JXSAheadMsg {
    uint64_t seq = 0;
    JXSResult result;
    JXSGetOut out;
    bool recoded = false;
    JXLONG encoding = 0;
    JXLONG ccsid = 0;
};

struct JXSAheadOut {
    uint32_t epoch = 0;    // the handle's stream, 0 when the get was served without one
    uint64_t lastSent = 0; // the number of the last message sent in it
    bool started = false;  // this get started it: its sender is to be started
    bool direct = false;   // the get took its message as any get does (the reply carries it)
    std::vector<JXSAheadMsg> sent; // sent ahead by this get, to go out before its reply
};

struct JXSSubArgs {
    JXLONG options = 0;
    std::string objectName;
    std::string objectString;
    std::string subName;
    std::string subUserData;
    std::string selectionString;
    uint8_t subCorrelId[24] = {0};
    JXLONG subExpiry = -1;
    JXLONG pubPriority = -1;
    JXLONG subLevel = 1;
    JXLONG hobj = JXHO_UNUSABLE_HOBJ; // the destination when not managed
};

struct JXSSubOut {
    JXLONG hobj = JXHO_UNUSABLE_HOBJ;
    JXLONG hsub = JXHO_UNUSABLE_HOBJ;
    std::string resolvedObjectString;
    uint8_t subCorrelId[24] = {0};
};

// One attribute of a definition: an integer or a string.
struct JXSAttrValue {
    JXLONG id = 0;
    bool isInt = true;
    JXLONG i = 0;
    std::string s;
};

class JXSEngine;
class JXSConn;
struct JXSEngineState;

// Hands a message arriving on the command queue to the command server. The server answers by
// putting replies through the engine; the default handler refuses every command (3007).
using JXSCommandHandler = std::function<void(JXSEngine& engine, JXSConn* conn, const JXMD& md,
                                             const std::vector<uint8_t>& data)>;

// The handler used while no other is installed: answers every request with
// "command not recognised" (3007).
void JXSDefaultCommandHandler(JXSEngine& engine, JXSConn* conn, const JXMD& md,
                              const std::vector<uint8_t>& data);
// The reply-to queue of an answer of several replies: opened by the first reply that it takes
// and held open for the rest (a queue that does not open is opened again by each reply, as a
// put of one message does). Its holder closes it.
struct JXSReplyQueue {
    JXLONG hobj = JXHO_UNUSABLE_HOBJ;
    bool tried = false;
};
// Puts one reply of a format to a request's reply-to queue, with the request's ids as replies
// carry them. sent (if given) receives the reply's descriptor; held (if given) is the reply-to
// queue of the answer the reply belongs to.
JXSResult JXSCommandReply(JXSEngine& engine, JXSConn* conn, const JXMD& request, const void* data,
                          size_t length, const char* format = JXFMT_ADMIN, JXMD* sent = nullptr,
                          JXSReplyQueue* held = nullptr);

class JXSEngine {
  public:
    explicit JXSEngine(const JXSConfig& config);
    ~JXSEngine();
    JXSEngine(const JXSEngine&) = delete;
    JXSEngine& operator=(const JXSEngine&) = delete;

    // Creates the queue manager on first start, then recovers its objects and messages.
    // error receives a one-line reason when the start must be refused.
    int Start(std::string* error);
    // Stops: waiters and later calls answer 2162, units of work are backed out, a snapshot is
    // written. Safe to call more than once.
    void Stop();
    void Quiesce();
    bool Stopping() const;
    bool Quiescing() const;
    const JXSConfig& Config() const;

    JXSResult Connect(const JXSConnectArgs& args, JXSConn** conn, JXSConnectOut* out);
    // Backs out, closes every handle and deletes the connection's temporary queues.
    void Disconnect(JXSConn* conn);
    // Tells the engine how to notice that the peer of a connection has gone, and how to cut
    // the connection when the administrator drops it.
    void SetConnHooks(JXSConn* conn, std::function<bool()> gone, std::function<void()> drop);
    // Where the log lines go (jxqmd.log).
    void SetLogSink(std::function<void(const std::string&)> sink);
    void Log(const std::string& line);

    JXSResult Open(JXSConn* conn, const JXSOpenArgs& args, JXSOpenOut* out);
    JXSResult Close(JXSConn* conn, JXLONG* hobj, JXLONG options);
    JXSResult Put(JXSConn* conn, JXLONG hobj, const JXSPutArgs& args, JXSPutOut* out);
    JXSResult Put1(JXSConn* conn, const JXSOpenArgs& od, const JXSPutArgs& args, JXSPutOut* out,
                   JXSOpenOut* odOut);
    JXSResult Get(JXSConn* conn, JXLONG hobj, const JXSGetArgs& args, JXSGetOut* out);
    // A get of a network client that grants a window for read ahead (jxsahead.cpp). Where the
    // handle and the get allow it, messages go ahead in a stream: out->sent, and later the
    // stream's sender (AheadNext), with the handle's sender holding off until AheadServed says
    // the reply has gone out. Otherwise it is served as Get serves it.
    JXSResult GetAhead(JXSConn* conn, JXLONG hobj, const JXSGetArgs& args,
                       const JXSAheadGrant& grant, JXSGetOut* out, JXSAheadOut* ahead);
    void AheadServed(JXSConn* conn, JXLONG hobj);
    // The sender of a stream: waits until messages may go ahead and takes them out of the queue;
    // false once the stream, its handle or its connection has ended.
    bool AheadNext(JXSConn* conn, JXLONG hobj, uint32_t epoch, std::vector<JXSAheadMsg>* out);
    // The client has handed out the messages of a stream up to seq: they are gone.
    void AheadTaken(JXSConn* conn, JXLONG hobj, uint32_t epoch, uint64_t seq);
    // Ends the senders of a connection's streams (before it is disconnected, which gives back
    // what they sent and was not taken).
    void AheadStop(JXSConn* conn);
    // A connection ended without a disconnect (the client killed, the network gone): whatever
    // was sent ahead on it counts as taken and is dropped, never given back (see jxsahead.cpp).
    void AheadAbandon(JXSConn* conn);
    JXSResult Inq(JXSConn* conn, JXLONG hobj, const std::vector<JXLONG>& selectors, JXLONG intCount,
                  JXLONG charLength, std::vector<JXLONG>* ints, std::string* chars);
    JXSResult Set(JXSConn* conn, JXLONG hobj, const std::vector<JXLONG>& selectors,
                  const std::vector<JXLONG>& ints, const std::string& chars);
    JXSResult Commit(JXSConn* conn);
    JXSResult Backout(JXSConn* conn);
    JXSResult Sub(JXSConn* conn, const JXSSubArgs& args, JXSSubOut* out);
    JXSResult SubRq(JXSConn* conn, JXLONG hsub, JXLONG action, JXLONG options, JXLONG* numPubs);

    // Defines a queue of the given type from its system default object (SYSTEM.DEFAULT.*),
    // then applies attrs; replace changes an existing queue of the same type.
    JXSResult DefineQueue(const std::string& name, JXLONG qtype,
                          const std::vector<JXSAttrValue>& attrs, bool replace = false);
    // Changes one attribute of the queue manager object.
    JXSResult SetQmgrAttribute(const JXSAttrValue& value);
    // Deletes a queue; a local queue with messages needs purge.
    JXSResult DeleteQueue(const std::string& name, bool purge);

    // Administration (jxqmctl, strjxcsv).
    int DropConnections(const std::string& user);
    void DropConnection(JXSConn* conn);
    void SetAuth(bool on, JXLONG reason);
    // A resource manager taking part in units of work: available, unavailable, or removed.
    void SetParticipant(const std::string& name, bool present, bool available);
    int AddUser(const std::string& user, const std::string& password,
                const std::vector<std::string>& groups, std::string* error);
    int DeleteUser(const std::string& user);
    // normal, silent, slow:MS, off; start starts a stopped command server.
    int SetCommandServerMode(const std::string& mode, std::string* error);
    bool CommandServerRunning() const;
    void SetCommandHandler(JXSCommandHandler handler);
    std::string Dump() const;
    // Runs fn with the engine's state, under its lock (the administrative side uses this).
    void WithState(const std::function<void(JXSEngineState&)>& fn);
    // Serves one channel frame from another queue manager on the network connection session
    // (jxsxchannel.cpp); each connection's receiving end has a unit of work of its own. True
    // when the frame was a handshake (or ping) the partner was accepted with.
    bool ServeChannel(const class JXWReader& request, class JXWBuilder* reply,
                      const std::string& peer, uint64_t session);
    // The network connection session has closed: its receiving end, if any, ends and what it
    // had not committed is backed out.
    void ChannelSessionEnded(uint64_t session);
    // Serves one cluster push from another queue manager (jxsxcluster.cpp).
    void ServeClusterPush(const class JXWReader& request, class JXWBuilder* reply,
                          const std::string& peer);
    // Administration commands of the administrative side (events, channels, scripts);
    // false when cmd is not one of them.
    bool AdminCommand(const std::string& cmd, const std::vector<std::string>& args,
                      const class JXWReader& request, std::string* text, JXLONG* reason);
    // How a started listener hands over the connections it accepts (set by the network side).
    void SetAcceptor(std::function<void(intptr_t sock, const std::string& peer)> accept);
    // Connections of applications (the queue manager's own excluded).
    int UserConnections() const;
    // The current depth of a local queue, or -1 when it does not exist.
    long Depth(const std::string& queue) const;
    // The gets waiting for a message on a local queue, or -1 when it does not exist.
    long WaitingGets(const std::string& queue) const;
    // Waits until more than `than` gets wait on a local queue; false when it does not exist or
    // none more came within `withinMs`.
    bool AwaitWaitingGets(const std::string& queue, long than, long withinMs) const;
    // The messages of a local queue sent ahead and not yet taken, or -1 when it does not exist.
    long SentAhead(const std::string& queue) const;
    // Waits until `count` messages of a local queue are sent ahead and not taken; false when it
    // does not exist or that did not happen within `withinMs`.
    bool AwaitSentAhead(const std::string& queue, long count, long withinMs) const;
    // Waits until no handle of a local queue has messages streaming ahead (every stream on it
    // given back or its connection gone); false when it does not exist or some stream still
    // runs after `withinMs`.
    bool AwaitNoStreams(const std::string& queue, long withinMs) const;

  private:
    std::unique_ptr<JXSEngineState> s_;
};
