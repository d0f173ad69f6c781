// The engine's private state: objects and their attribute sets, queues and their messages,
// connections with their handles and units of work. Every field is guarded by the engine lock.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "jxsavl.h"
#include "jxsengine.h"
#include "jxsstore.h"
#include "jxwahead.h"
#include "jxwtext.h"
#include "jxwtopic.h"

// ---------------------------------------------------------------------------------------------
// Attributes: every object is a set {parameter id -> typed value}.
enum JXSAttrKind : int {
    JXS_ATTR_INT,
    JXS_ATTR_STR,
    JXS_ATTR_INTLIST,
    JXS_ATTR_STRLIST,
    JXS_ATTR_BYTES
};

struct JXSAttr {
    int kind = JXS_ATTR_INT;
    JXLONG i = 0;
    std::string s; // strings and byte strings
    std::vector<JXLONG> il;
    std::vector<std::string> sl;
};
using JXSAttrs = std::map<JXLONG, JXSAttr>;

// Object kinds, one name space each.
enum JXSKind : int {
    JXSK_QMGR,
    JXSK_QUEUE,
    JXSK_CHANNEL,
    JXSK_PROCESS,
    JXSK_NAMELIST,
    JXSK_TOPIC,
    JXSK_SUB,
    JXSK_LISTENER,
    JXSK_SERVICE,
    JXSK_AUTHINFO,
    JXSK_COMMINFO,
    JXSK_STGCLASS,
    JXSK_CFSTRUCT,
    JXSK_CHLAUTH, // channel authentication records, named by their record key
    JXSK_AUTHREC, // authority records, named by their record key
    JXSK_COUNT
};

struct JXSQueue;

struct JXSObject {
    JXSKind kind = JXSK_QUEUE;
    std::string name;
    JXSAttrs attrs;
    std::shared_ptr<JXSQueue> queue; // local queues only
    bool temporary = false;          // never written to disk (temporary dynamic queues)

    JXLONG Int(JXLONG id, JXLONG fallback = 0) const;
    std::string Str(JXLONG id) const; // trailing blanks removed
    void SetInt(JXLONG id, JXLONG value);
    void SetStr(JXLONG id, const std::string& value);
    bool Has(JXLONG id) const { return attrs.count(id) != 0; }
};
using JXSObjectPtr = std::shared_ptr<JXSObject>;

// ---------------------------------------------------------------------------------------------
// Messages. The order key: (inverted priority, visibility sequence), so that the delivery order
// walks priority 9 first and FIFO within a priority.
struct JXSKey {
    uint8_t inv = 0;
    uint64_t seq = 0;
    bool operator<(const JXSKey& o) const { return inv != o.inv ? inv < o.inv : seq < o.seq; }
    bool operator==(const JXSKey& o) const { return inv == o.inv && seq == o.seq; }
};

struct JXSMessage;

// The key of the correlation id index: the hash of the id, then the order key, so that the
// messages with one id lie side by side in delivery order.
struct JXSIdKey {
    uint64_t hash = 0;
    JXSKey key;
    bool operator<(const JXSIdKey& o) const { return hash != o.hash ? hash < o.hash : key < o.key; }
};
using JXSIdIndex = std::map<JXSIdKey, JXSMessage*>;

struct JXSHandle;

// One message in one heap block: the links of its queue's delivery order and message id index,
// what it is, its descriptor, and its payload right after the record. Made by JXSNewMessage and
// freed by JXSFreeMessage.
struct JXSMessage {
    JXSAvlHook<JXSMessage> orderLinks;
    JXSAvlHook<JXSMessage> msgIdLinks;
    uint64_t seq = 0;      // the order key's visibility sequence
    int64_t expiresAt = 0; // on the expiry clock, ms; 0 = never
    int64_t putMs = 0;     // wall clock, when it was put, for the age of the oldest message
    uint32_t length = 0;   // of the payload
    uint8_t inv = 0;       // the order key's inverted priority
    uint8_t flags = 0;     // JXSMF_*
    JXMD md;               // stored descriptor (v2 image)

    JXSMessage() = default;
    JXSMessage(const JXSMessage&) = delete;
    JXSMessage& operator=(const JXSMessage&) = delete;

    JXSKey Key() const { return JXSKey{inv, seq}; }
    void SetKey(JXSKey k) {
        inv = k.inv;
        seq = k.seq;
    }
    uint8_t* Data() { return reinterpret_cast<uint8_t*>(this + 1); }
    const uint8_t* Data() const { return reinterpret_cast<const uint8_t*>(this + 1); }
    bool Persistent() const { return flags & JXSMF_PERSISTENT; }
    bool Locked() const { return flags & JXSMF_LOCKED; }

    enum : uint8_t {
        JXSMF_PERSISTENT = 1,
        JXSMF_LOCKED = 2, // locked by a browse of one handle (JXSQueue::lockers says whose)
    };
};

// A message with room for length bytes of payload (not yet copied in).
JXSMessage* JXSNewMessage(size_t length);
void JXSFreeMessage(JXSMessage* m);

uint64_t JXSIdHash(const uint8_t* id24);
bool JXSIdIsZero(const void* id, size_t n);

// The delivery order and the message id index, threaded through the messages. The id index
// orders by the id's bytes, then delivery order, so that the messages with one id (all the
// replies to one request share theirs) lie side by side in delivery order.
struct JXSOrderTraits {
    static JXSAvlHook<JXSMessage>& Hook(JXSMessage& m) { return m.orderLinks; }
    static int Compare(const JXSMessage& a, const JXSMessage& b) {
        return a.Key() < b.Key() ? -1 : b.Key() < a.Key() ? 1 : 0;
    }
};
struct JXSMsgIdTraits {
    static JXSAvlHook<JXSMessage>& Hook(JXSMessage& m) { return m.msgIdLinks; }
    static int Compare(const JXSMessage& a, const JXSMessage& b) {
        int c = std::memcmp(a.md.MsgId, b.md.MsgId, sizeof a.md.MsgId);
        return c ? c : JXSOrderTraits::Compare(a, b);
    }
};
using JXSOrderTree = JXSAvlTree<JXSMessage, JXSOrderTraits>;
using JXSMsgIdTree = JXSAvlTree<JXSMessage, JXSMsgIdTraits>;

struct JXSQueue {
    std::string name;
    std::weak_ptr<JXSObject> object;
    JXSOrderTree msgs;
    JXSMsgIdTree byMsgId;
    // The messages that have a correlation id, by its hash, each id's run in delivery order.
    JXSIdIndex byCorrelId;
    // Who holds each locked message (few are, and only for a while).
    std::map<const JXSMessage*, JXSHandle*> lockers;
    int pendingPuts = 0; // syncpoint puts not yet committed
    int pendingGets = 0; // messages taken under syncpoint, not yet committed
    int openInput = 0;
    int openOutput = 0;
    int openExclusive = 0;
    int waitingGets = 0;  // gets in their wait for a message, not yet returned
    int aheadWaiting = 0; // of them, gets waiting for messages to send ahead of later ones
    long sentAhead = 0;   // messages sent ahead of the gets of its handles, not yet taken
    std::condition_variable waitingChanged; // told when waitingGets or sentAhead changes
    bool deleted = false;
    bool temporary = false;
    bool permanentDynamic = false;
    JXSHandle* creator = nullptr;
    std::condition_variable cv;

    ~JXSQueue();
    long Depth() const { return long(msgs.Size()) + pendingGets + pendingPuts; }

    // The attributes whose values the queue holds while it runs, not its definition: the
    // depth and the open input and output counts.
    static constexpr JXLONG liveIds[] = {JXIA_CURRENT_Q_DEPTH, JXIA_OPEN_INPUT_COUNT,
                                         JXIA_OPEN_OUTPUT_COUNT};
    // The value of one of them now; false for any other attribute.
    bool Live(JXLONG id, JXLONG* value) const {
        switch (id) {
        case JXIA_CURRENT_Q_DEPTH:
            *value = JXLONG(Depth());
            return true;
        case JXIA_OPEN_INPUT_COUNT:
            *value = openInput;
            return true;
        case JXIA_OPEN_OUTPUT_COUNT:
            *value = openOutput;
            return true;
        default:
            return false;
        }
    }
};
using JXSQueuePtr = std::shared_ptr<JXSQueue>;

// ---------------------------------------------------------------------------------------------
// The context saved by a SAVE_ALL_CONTEXT input handle from its last destructive get.
struct JXSContext {
    char userIdentifier[12];
    uint8_t accountingToken[32];
    char applIdentityData[32];
    JXLONG putApplType = 0;
    char putApplName[28];
    char putDate[8];
    char putTime[8];
    char applOriginData[4];
};

class JXSConn;

// The messages sent ahead of the gets on a handle (read ahead): a stream that one get started,
// serving the later gets that ask what it asked. They have left the queue, and go back to their
// places unless the client says it took them, or its connection ends without a close (then
// they are dropped: see JXSEngine::AheadAbandon).
struct JXSAhead {
    JXSAhead() = default;
    JXSAhead(const JXSAhead&) = delete;
    JXSAhead& operator=(const JXSAhead&) = delete;
    ~JXSAhead(); // frees what is still sent (a connection the engine drops at its end)

    uint32_t epoch = 0;     // the stream running, 0 when none
    uint32_t lastEpoch = 0; // the number the last stream had
    JXSGetArgs args;        // the get that started it
    JXWAheadKey key;        // what its gets ask
    // What the handle's last get that granted a window asked, stream or not (see GetAhead).
    JXWAheadKey lastAsked;
    bool asked = false;
    JXLONG window = 0;      // the most messages sent and not taken
    int64_t bytes = 0;      // the most bytes of them (one message always goes)
    std::deque<JXSMessage*> sent; // sent and not yet let go of, in the order sent
    int64_t sentBytes = 0;
    uint64_t taken = 0; // the number of the last message let go of
    // The number of the last message the client handed out. The connection's own thread alone
    // changes its handles and streams, and it notes a take here without the lock; whoever
    // holds the lock next lets the messages go (JXSAheadSettle).
    std::atomic<uint64_t> takenUpTo{0};
    std::atomic<uint64_t> lastSent{0}; // the number of the last message sent (bounds a take)
    // The window was full when the sender looked: a take wakes it (under the lock, so that the
    // wake-up is not lost between its look and its wait).
    std::atomic<bool> wantsRoom{false};
    bool serving = false;     // a get of the stream is being answered: the sender holds off,
    bool senderWaits = false; // waiting on served, not on the queue's wake-ups
    std::condition_variable served;
};

struct JXSHandle {
    JXLONG hobj = 0;
    JXSConn* conn = nullptr;
    JXLONG objectType = JXOT_Q;
    JXLONG options = 0;
    JXSObjectPtr object; // the definition opened (alias, local, remote, model result ...)
    JXSObjectPtr alias;  // the alias that led here, whose inhibits also apply
    JXSQueuePtr queue;   // the local queue messages go to or come from
    std::string resolvedQName;
    std::string resolvedQMgrName;
    // Remote resolution: messages are wrapped for this queue and queue manager.
    bool remote = false;
    std::string remoteQName;
    std::string remoteQMgrName;
    // Browse cursor and lock.
    bool cursorValid = false;
    JXSKey cursor;
    JXSMessage* locked = nullptr;
    bool hasContext = false;
    JXSContext context;
    bool creator = false;    // created the temporary dynamic queue it is open on
    std::string topicString; // topic handles
    JXLONG subId = 0;        // subscription handles
    std::unique_ptr<JXSAhead> ahead; // made by the first get that starts a stream
};

struct JXSUowEntry {
    JXSQueuePtr queue;
    JXSMessage* msg;
};

struct JXSSubscription;

class JXSConn {
  public:
    uint64_t serial = 0;
    uint8_t connId[24] = {0};
    JXSConnectArgs args;
    char userIdentifier[12];
    char applName[28];
    std::map<JXLONG, std::unique_ptr<JXSHandle>> handles;
    std::vector<JXSUowEntry> uowPuts;
    std::vector<JXSUowEntry> uowGets;
    bool broken = false;       // dropped by the administrator
    bool aheadStopped = false; // the senders of its streams end (the connection is closing)
    std::function<bool()> peerGone;
    std::function<void()> dropper; // closes the connection's socket
    size_t UowCount() const { return uowPuts.size() + uowGets.size(); }
    // The handle numbered hobj, or null.
    JXSHandle* Handle(JXLONG hobj) const {
        auto it = handles.find(hobj);
        return it == handles.end() ? nullptr : it->second.get();
    }
};

// ---------------------------------------------------------------------------------------------
struct JXSUser {
    std::string name;
    std::string salt; // hex
    std::string hash; // hex SHA-256 of salt + password
    std::vector<std::string> groups;
};

struct JXSSubscription {
    JXLONG id = 0;
    std::string name; // empty for an unnamed non-durable subscription
    std::string topicString;
    JXLONG options = 0;
    bool durable = false;
    bool managed = false;
    std::string destQueue;
    std::string destQMgr;
    uint8_t correlId[24] = {0};
    bool hasCorrelId = false;
    std::string userData;
    std::string selection;
    JXLONG pubPriority = -1;
    JXLONG subLevel = 1;
    JXSConn* owner = nullptr; // the connection of a non-durable subscription
    JXLONG hsub = 0;          // its handle on that connection
    bool inUse = false;
    // The topic string compiled for matching, shared with matches running outside the lock.
    std::shared_ptr<const JXWTopicPattern> Pattern();

  private:
    std::shared_ptr<const JXWTopicPattern> pattern_;
    std::string patternTopic_;
    JXWTopicSyntax patternSyntax_ = JXWTS_LEVELS;
};

struct JXSRetained {
    JXMD md;
    std::vector<uint8_t> data;
};

// Message journal record types.
enum JXSMsgRecord : uint32_t {
    JXSR_MSG_PUT = 1,     // a persistent put outside syncpoint, or a message in a snapshot
    JXSR_MSG_GET = 2,     // a persistent message removed outside syncpoint (get or expiry)
    JXSR_MSG_UOW = 3,     // a committed unit of work: its persistent puts and gets
    JXSR_MSG_BACKOUT = 4, // backout counts raised by a backout
    JXSR_MSG_CLEAR = 5,   // a queue emptied or deleted
    JXSR_MSG_META = 6,    // counters (snapshot)
};
// Object journal record types.
enum JXSObjRecord : uint32_t {
    JXSR_OBJ_PUT = 1, // the full attribute set after a define or change
    JXSR_OBJ_DELETE = 2,
    JXSR_OBJ_USERS = 3, // reserved: users live in their own file
    JXSR_OBJ_SUB = 4,   // a durable subscription
    JXSR_OBJ_SUB_DELETE = 5,
};

struct JXSXState; // the command servers, events and channels (jxsx*.cpp)

struct JXSEngineState {
    explicit JXSEngineState(const JXSConfig& c);
    ~JXSEngineState();

    JXSConfig config;
    mutable std::mutex mu;
    std::map<std::string, JXSObjectPtr> objects[JXSK_COUNT];
    std::set<JXSConn*> conns;
    std::atomic<bool> stopping{false};
    std::atomic<bool> quiescing{false};
    // The resource managers that take part in the queue manager's units of work, by name, and
    // whether each is available: while one is not, every application's connect is answered
    // with a warning (the connection stands; their work cannot be coordinated).
    std::map<std::string, bool> participants;
    bool started = false;
    std::string qmDir;    // <datadir>/<QM>
    uint64_t nextSeq = 1; // visibility sequence
    uint64_t nextId = 1;  // generated message and correlation ids
    uint64_t nextConn = 1;
    uint64_t nextDynamic = 0;
    JXLONG nextHobj = 1;
    uint32_t startSeconds = 0;
    JXSStore objStore;
    JXSStore msgStore;
    bool journaling = false;      // false while recovering
    bool deferObjectSync = false; // many object records at once: one flush at the end
    std::map<std::string, JXSUser> users;
    std::map<JXLONG, std::unique_ptr<JXSSubscription>> subs;
    JXLONG nextSub = 1;
    std::map<std::string, JXSRetained> retained;
    JXSCommandHandler commandHandler;
    // The command server: its mode, its thread and its connection.
    std::string cmdMode = "normal";
    int cmdModeNumber = 0; // slow: the delay in milliseconds; refuse: the reason
    bool cmdRunning = false;
    bool cmdStopRequested = false;
    long cmdTaken = 0; // requests the command server has read from its queue
    // Script commands the script server has read, each counted as it learns the mode it
    // serves them in.
    long scriptTaken = 0;
    JXSConn* cmdConn = nullptr;
    JXLONG cmdHobj = 0;
    std::thread cmdThread;
    std::condition_variable cmdCv;
    std::thread sweeper;
    std::condition_variable sweepCv;
    std::vector<std::string> log; // lines written to jxqmd.log
    std::function<void(const std::string&)> logSink;
    std::unique_ptr<JXSXState> x;
};

// ---------------------------------------------------------------------------------------------
// Helpers shared by the engine's source files (all called with the engine lock held unless
// said otherwise).
using JXSLock = std::unique_lock<std::mutex>;

// A get of a get-inhibited queue is refused at once, however long it would wait. A reader of
// the queue manager's own that goes on serving its queue waits out the get's interval before
// it tries again, as it would have waited for a message, instead of spinning on the refusals
// or giving the queue up. True when `r` is such a refusal and the wait is over. Called
// without the engine lock.
bool JXSWaitOutInhibitedGet(const JXSResult& r, const JXSGetArgs& a);
// The get with which a server of the queue manager's own waits for its next request: the whole
// message, outside any unit of work, half a second at a time (so that it sees a stop soon).
JXSGetArgs JXSServerRequestGet();

int64_t JXSWallMs();
// Now on the clock messages expire by: the configured one, else the wall clock.
int64_t JXSExpiryClockMs(const JXSEngineState& s);
// Now on the clock a get's wait interval runs by: the configured one, else the steady clock.
int64_t JXSWaitClockMs(const JXSEngineState& s);
void JXSLog(JXSEngineState& s, const std::string& line);

// Objects (jxsobjects.cpp).
JXSObjectPtr JXSFindObject(JXSEngineState& s, JXSKind kind, const std::string& name);
JXSObjectPtr JXSQmgrObject(JXSEngineState& s);
JXSObjectPtr JXSCreateFromTemplate(JXSEngineState& s, JXSKind kind, const std::string& name,
                                   const JXSObject& model);
void JXSInsertObject(JXSEngineState& s, const JXSObjectPtr& obj);
void JXSRemoveObject(JXSEngineState& s, const JXSObjectPtr& obj);
void JXSCreateSystemObjects(JXSEngineState& s);
void JXSStampAltered(JXSObject& obj);
bool JXSIsLocalQueue(const JXSObject& obj);
void JXSDeleteQueue(JXSEngineState& s, const JXSObjectPtr& obj);
JXLONG JXSQmInt(JXSEngineState& s, JXLONG id, JXLONG fallback);
// The character length an attribute is answered with on inquiry.
size_t JXSCharAttrLength(JXLONG id);
bool JXSKnownSelector(JXLONG id);

// Message store (jxsqueue.cpp).
void JXSQueueInsert(JXSQueue& q, JXSMessage* m);
void JXSQueueRemove(JXSQueue& q, JXSMessage* m);
void JXSQueueClear(JXSEngineState& s, JXSQueue& q);
// The message of q at key, or null.
JXSMessage* JXSQueueFind(const JXSQueue& q, JXSKey key);
// A browse lock: h holds m (a message of q) until it unlocks, locks another or closes.
void JXSLockMessage(JXSQueue& q, JXSHandle& h, JXSMessage* m);
// Lets go of what h holds locked, if anything; true when it held a message.
bool JXSUnlockMessage(JXSQueue& q, JXSHandle& h);
// Whether h may see m: nobody else holds it locked.
bool JXSVisibleTo(const JXSQueue& q, const JXSMessage& m, const JXSHandle& h);
uint64_t JXSNextSeq(JXSEngineState& s);
// PutDate "YYYYMMDD" and PutTime "HHMMSSTH" of now, in universal time.
void JXSPutDateTime(char* date, char* time);
void JXSMakeId(JXSEngineState& s, uint8_t* id24);

// Persistence (jxspersist.cpp).
int JXSRecover(JXSEngineState& s, std::string* error);
void JXSJournalObject(JXSEngineState& s, const JXSObject& obj);
void JXSJournalObjectDelete(JXSEngineState& s, const JXSObject& obj);
// Returns true when the caller must sync the message journal after unlocking.
bool JXSJournalMessagePut(JXSEngineState& s, const JXSQueue& q, const JXSMessage& m);
bool JXSJournalMessageGet(JXSEngineState& s, const JXSQueue& q, const JXSMessage& m);
bool JXSJournalUow(JXSEngineState& s, const std::vector<JXSUowEntry>& puts,
                   const std::vector<JXSUowEntry>& gets);
void JXSJournalBackout(JXSEngineState& s, const std::vector<JXSUowEntry>& gets);
void JXSJournalClear(JXSEngineState& s, const std::string& queue);
void JXSJournalSubscription(JXSEngineState& s, const JXSSubscription& sub, bool remove);
void JXSCheckpointIfDue(JXSEngineState& s);
void JXSCheckpoint(JXSEngineState& s);
bool JXSQueueIsDurable(const JXSQueue& q);

// Credentials (jxsadmin.cpp).
bool JXSCheckPassword(const JXSUser& user, const std::string& password);
int JXSLoadUsers(JXSEngineState& s, std::string* error);
// normal, silent, slow:MS or off (jxscmdsrv.cpp).
bool JXSParseCommandServerMode(const std::string& text, int* mode, int* slowMs);

// Publish/subscribe (jxspubsub.cpp).
void JXSDropSubscriptionsOf(JXSEngineState& s, JXSConn& c);
void JXSCloseSubscription(JXSEngineState& s, JXSConn& c, JXSHandle& h, JXLONG options);
// Publishes a put to an open topic; the lock is let go while the subscriptions are matched.
JXSResult JXSPublish(JXSEngineState& s, JXSLock& lock, JXSConn& c, JXSHandle& h,
                     const JXSPutArgs& args, JXSPutOut* out, bool* needSync);

// Wakes the gets (and senders of read ahead) waiting on a queue where a message became visible:
// at once, or, during a call run by JXSLockedThenSync on this thread, once it has let the lock
// go, so that a waiter woken does not find the lock still held and sleep again on it.
void JXSWakeWaiters(JXSQueue& q);

// The queues a call of this thread is to wake once it has let the engine lock go.
class JXSDeferredWakes {
  public:
    JXSDeferredWakes();
    ~JXSDeferredWakes();
    void WakeNow();

  private:
    JXSDeferredWakes* outer_;
};

// Runs a call under the engine lock; the message journal is flushed after the lock is let go,
// so that one flush serves every call that wrote meanwhile, and so are the waiters woken.
template <class F> JXSResult JXSLockedThenSync(JXSEngineState& s, F call) {
    bool needSync = false;
    JXSResult r;
    JXSDeferredWakes wakes;
    {
        JXSLock lock(s.mu);
        r = call(lock, &needSync);
        JXSCheckpointIfDue(s);
    }
    wakes.WakeNow();
    if (needSync) s.msgStore.Sync();
    return r;
}

// Opens an object for a connection (jxsapi.cpp).
JXSResult JXSOpenLocked(JXSEngineState& s, JXSConn& c, const JXSOpenArgs& a, JXSOpenOut* out);

// Gets (jxsmsgapi.cpp).
bool JXSUnderSyncpoint(JXSEngineState& s, JXLONG options, JXLONG syncBit, JXLONG noSyncBit);
void JXSSaveContext(JXSHandle& h, const JXMD& md);
// The handle, once the get's handle, options, wait interval and buffer pass.
JXSResult JXSCheckGet(JXSEngineState& s, JXSConn& c, JXLONG hobj, const JXSGetArgs& a,
                      JXSHandle** h);
// What stops a get now: the queue manager, the connection, the queue deleted or inhibited.
JXSResult JXSGetChecks(JXSEngineState& s, JXSConn& c, JXSHandle& h, JXLONG options);
bool JXSGetInhibited(const JXSHandle& h);
// Finds the message a get or browse is about, removing expired ones met on the way.
JXSMessage* JXSFindMessage(JXSEngineState& s, JXSHandle& h, const JXSGetArgs& a, bool* needSync);
// The descriptor and the other fields a get returns of m (not the data).
void JXSFillGetOut(JXSEngineState& s, const JXSHandle& h, const JXSMessage& m, const JXSGetArgs& a,
                   JXSGetOut* out);
// The whole data of m into out, converted when the get converts; the conversion's result.
JXSResult JXSCopyData(JXSEngineState& s, const JXSMessage& m, const JXSGetArgs& a,
                      JXSGetOut* out);
// Returns m, found for a get, and takes, browses or locks it as the get says.
JXSResult JXSDeliver(JXSEngineState& s, JXSConn& c, JXSHandle& h, JXSMessage* m,
                     const JXSGetArgs& a, JXSGetOut* out, bool* needSync);
JXSResult JXSGetLocked(JXSEngineState& s, JXSConn& c, JXSLock& lock, JXLONG hobj,
                       const JXSGetArgs& a, JXSGetOut* out, bool* needSync);

// Counts a get among its queue's waiting gets from its first wait until it stops waiting, so
// that an operator (or a test) can see who waits on a queue. Changed under the engine lock.
class JXSWaitingGet {
  public:
    JXSWaitingGet() = default;
    JXSWaitingGet(const JXSWaitingGet&) = delete;
    JXSWaitingGet& operator=(const JXSWaitingGet&) = delete;
    ~JXSWaitingGet() { End(); }
    // ahead: the get waits for messages to send ahead (it takes none away from other gets).
    void Begin(JXSQueue& q, bool ahead);
    void End();

  private:
    JXSQueue* queue_ = nullptr;
    bool ahead_ = false;
};

// The wait of one get, turn by turn: each turn waits for a wake-up or a slice of the interval.
class JXSGetWait {
  public:
    JXSGetWait(JXSEngineState& s, const JXSGetArgs& a);
    // False, with the result, when the get ends instead: its interval ran out (or it does not
    // wait), its peer has gone or its handle was closed.
    bool Turn(JXSEngineState& s, JXSConn& c, JXSLock& lock, const JXSQueuePtr& queue, JXLONG hobj,
              bool ahead, JXSResult* r);
    void End() { waiting_.End(); }
    bool Waits() const { return wait_; }

  private:
    bool wait_;
    bool forever_;
    int64_t deadline_;
    JXSWaitingGet waiting_;
};

// Read ahead (jxsahead.cpp).
// Gives back to its queue what was sent ahead on h and not taken, and ends its stream.
void JXSAheadGiveBack(JXSEngineState& s, JXSHandle& h);
// Lets go, on every stream, of the messages the clients have handed out (before they are
// counted).
void JXSAheadSettleAll(JXSEngineState& s);

// Units of work (jxsmsgapi.cpp).
bool JXSCommitLocked(JXSEngineState& s, JXSConn& c);
void JXSBackoutLocked(JXSEngineState& s, JXSConn& c);
void JXSCloseHandleLocked(JXSEngineState& s, JXSConn& c, JXSHandle& h, JXLONG options);
// Puts one message on a local queue. contextDone: the descriptor's context is already filled.
JXSResult JXSPutToQueue(JXSEngineState& s, JXSConn* c, JXSHandle* h, const JXSQueuePtr& q,
                        const JXSPutArgs& args, JXSPutOut* out, bool* needSync, bool contextDone);
