// The object caches of a location: its queue manager's queues, channels, client-connection
// channels, processes, namelists and topics, each a tree keyed by name, refreshed by mark and
// sweep from the information inquiries, with every change told to the location view.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cstree.h"

struct Location;

// The itemKind of a cache entry, in its tree node's tag word.
enum NetItemKind : uint16_t {
    NET_QUEUE = 2,
    NET_CHANNEL = 3,
    NET_PROCESS = 4,
    NET_NAMELIST = 5,
    NET_TOPIC = 6,
};

constexpr int NET_NAME = 48;         // queue, process, namelist and topic names
constexpr int NET_CHANNEL_NAME = 20; // channel names
constexpr int NET_DESC = 64;
constexpr int NET_APPL_ID = 256;
constexpr int NET_NAMELIST_MAX = 270; // names a namelist entry keeps

// Flags of every entry: the refresh mark, and above 0xF the entry's origin and nature (a change
// in those counts as a change of the entry).
constexpr uint16_t NET_MARK = 0x1;
constexpr uint16_t NET_ORIGIN_MASK = 0xFFF0;
// Queue flags.
constexpr uint16_t NETQ_SEEN = 0x10;             // seen in a reply (not only read from a file)
constexpr uint16_t NETQ_CLUSTER_NAMELIST = 0x20; // cluster names a namelist of clusters
constexpr uint16_t NETQ_CLUSTER_QUEUE = 0x40;    // an instance advertised in a cluster
constexpr uint16_t NETQ_QMGR_ALIAS = 0x80;
// Channel flags.
constexpr uint16_t NETC_STATUS_MARK = 0x2;
constexpr uint16_t NETC_SEEN = 0x100; // seen in a channel list reply
constexpr uint16_t NETC_CLUSTER_NAMELIST = 0x200;
constexpr uint16_t NETC_FROM_CLUSQMGR = 0x400; // learned from the cluster queue manager list
// Namelist flags.
constexpr uint16_t NETN_TRUNCATED = 0x2; // the namelist held more names than an entry keeps
// Process flags.
constexpr uint16_t NETP_SEEN = 0x1000;

// Queue types as the caches keep them.
enum NetQueueType : int32_t {
    NETQT_LOCAL = 1,
    NETQT_MODEL = 2,
    NETQT_ALIAS = 3,
    NETQT_REMOTE = 6,
};
constexpr int32_t NET_CHANNEL_CLNTCONN = 6; // client connections live in their own cache

// Every entry begins so; the key is the name, zero-padded, right after the tree header.
struct NetEntryHead {
    CSTreeNode header; // its tag word (useCount) is the itemKind
    char name[NET_NAME + 1];
    uint8_t nameLength;
};

struct NetQueue {
    CSTreeNode header;
    char name[NET_NAME + 1];
    uint8_t nameLength;
    int32_t queueType;
    uint8_t descLength;
    char desc[NET_DESC + 1];
    uint16_t flags;
    CSString cluster; // the cluster or cluster namelist name, or null
    Location* location;
    void* viewItem; // the view's item of the entry
    // The part of the queue's type; only that part is compared and kept.
    union {
        struct {
            uint8_t initQLength;
            char initQ[NET_NAME + 1];
            uint8_t processLength;
            char process[NET_NAME + 1];
            int32_t depthLevel; // 0 to 4, the fifths of the maximum depth in use
            int32_t maxDepth;
            int32_t maxMsgLength;
            int32_t usage;
        } local; // local and model queues
        struct {
            uint8_t baseQLength;
            char baseQ[NET_NAME + 1];
        } alias;
        struct {
            uint8_t remoteQLength;
            char remoteQ[NET_NAME + 1];
            uint8_t remoteQmLength;
            char remoteQm[NET_NAME + 1];
            uint8_t xmitQLength;
            char xmitQ[NET_NAME + 1];
        } remote;
    } part;
};

// The compared block of a channel.
struct NetChannelData {
    int32_t status; // 0: no status
    int32_t channelType;
    uint8_t descLength;
    char desc[NET_DESC + 1];
    uint8_t xmitQLength;
    char xmitQ[NET_NAME + 1];
    int32_t maxMsgLength;
    int32_t batchSize; // -1: not reported, as the next two
    int32_t heartbeat;
    int32_t npmSpeed;
    CSString cluster;
};

struct NetChannel {
    CSTreeNode header;
    char name[NET_CHANNEL_NAME + 1];
    uint8_t nameLength;
    Location* location;
    uint16_t flags;
    void* viewItem;
    NetChannelData data;
};

struct NetTopic {
    CSTreeNode header;
    char name[NET_NAME + 1];
    uint8_t nameLength;
    Location* location;
    uint16_t flags;
    int32_t topicType;
    uint8_t descLength;
    char desc[NET_DESC + 1];
    CSString topicString;
    int32_t topicStringLength;
    void* viewItem;
};

struct NetNamelist {
    CSTreeNode header;
    char name[NET_NAME + 1];
    uint8_t nameLength;
    Location* location;
    uint16_t flags;
    uint8_t descLength;
    char desc[NET_DESC + 1];
    int32_t nameCount;
    CSString names[NET_NAMELIST_MAX];
    void* viewItem;
};

struct NetProcess {
    CSTreeNode header;
    char name[NET_NAME + 1];
    uint8_t nameLength;
    Location* location;
    uint16_t flags;
    uint8_t descLength;
    char desc[NET_DESC + 1];
    uint16_t applIdLength;
    char applId[NET_APPL_ID + 1];
    void* viewItem;
};

// ---------------------------------------------------------------------------------------------
// What the caches tell the location view

enum NetViewChange : int32_t {
    NET_VIEW_ADD = 1,
    NET_VIEW_UPDATE = 2,
    NET_VIEW_DELETE = 3,
};

// One change of one entry, as a copy: the entry may be changed or freed as soon as the call
// returns.
struct NetViewNotice {
    Location* location;
    int32_t change;        // NetViewChange
    uint16_t itemKind;     // NetItemKind
    uint16_t flags;        // the entry's flags
    int32_t clientChannel; // 1 for an entry of the client channel cache
    char name[NET_NAME + 1];
    int32_t type;       // queue, channel or topic type; a namelist's count of names
    int32_t status;     // channel status
    int32_t depthLevel; // local and model queues
    char desc[NET_DESC + 1];
};

// The location view as the caches and the information refresh see it. Its calls come from the
// thread that changes a cache: a reply reader holding locks 5 and 1, or the GUI thread. Lock 5
// and lock 1 are locks the GUI thread may wait for or whose holders wait for it, so no call may
// wait for the GUI thread: an implementation hands a copy of what it is told to the GUI thread
// (posts it) and returns. Posted notices keep their order.
class NetViewSink {
  public:
    virtual ~NetViewSink() = default;
    virtual void ObjectChanged(const NetViewNotice& notice) = 0;
    // A batch of changes of one inquiry begins or ends (the view repaints once at the end).
    virtual void BeginUpdate(Location* location) = 0;
    virtual void EndUpdate(Location* location) = 0;
    // The location's own description (queue manager, platform, level, state) changed.
    virtual void LocationChanged(Location* location) = 0;
};

// The view the caches tell. Set by the program before any location thread runs (the GUI
// thread, read-only afterwards); by default a placeholder that shows nothing.
extern NetViewSink* NetView;
// The placeholder the program starts with.
NetViewSink* NetViewPlaceholder();

// ---------------------------------------------------------------------------------------------
// Operations. The caller serialises them per location (lock 1 on a reply reader; the GUI thread
// only while no location thread runs, as when the network definition file is read or a
// location is freed).

// Stores the template (the caller fills it, location set). Returns the entry now in the
// cache, or null when nothing was stored; the template's pooled references pass to the cache
// or are released.
NetQueue* NetQueueUpdate(NetQueue* tmpl, Location* location);
NetChannel* NetChannelUpdate(NetChannel* tmpl, Location* location);
NetTopic* NetTopicUpdate(NetTopic* tmpl, Location* location);
NetNamelist* NetNamelistUpdate(NetNamelist* tmpl, Location* location);
NetProcess* NetProcessUpdate(NetProcess* tmpl, Location* location);

// Takes the entry out of the view, releases its pooled texts and, unless treeFree, removes it
// from its tree and frees it (a nonzero treeFree: the tree walk that frees the tree frees it).
void NetQueueDelete(NetQueue* entry, int treeFree);
void NetChannelDelete(NetChannel* entry, int treeFree);
void NetNamelistDelete(NetNamelist* entry, int treeFree);
void NetProcessDelete(NetProcess* entry, int treeFree);
void NetTopicDelete(NetTopic* entry); // always removes the entry from its tree

// Set the refresh mark on every entry; the channel forms cover both channel trees.
void NetQueueMarkAll(Location* location);
void NetChannelMarkAll(Location* location);
void NetTopicMarkAll(Location* location);
void NetNamelistMarkAll(Location* location);
void NetProcessMarkAll(Location* location);
// Clear the refresh mark on every entry (an inquiry that failed keeps what it had).
void NetQueueUnmarkAll(Location* location);
void NetChannelUnmarkAll(Location* location);
void NetTopicUnmarkAll(Location* location);
void NetNamelistUnmarkAll(Location* location);
void NetProcessUnmarkAll(Location* location);

// Delete every entry still marked. NetChannelSweepExcept leaves the marked channels that carry
// any of the flags (those whose inquiry did not answer).
void NetQueueSweep(Location* location);
void NetChannelSweep(Location* location);
void NetChannelSweepExcept(Location* location, uint16_t keepFlags);
void NetTopicSweep(Location* location);
void NetNamelistSweep(Location* location);
void NetProcessSweep(Location* location);

// The status marks of channelCache, around a channel status inquiry: mark every entry; store a
// status named in a reply (clearing the mark, telling the view when it changed); and give
// status 0 to the entries still marked that had a status.
void NetChannelMarkStatus(Location* location);
void NetChannelSetStatus(Location* location, const char* name, int32_t status);
void NetChannelClearStatus(Location* location);
void NetChannelUnmarkStatus(Location* location);

void NetNamelistFreeNames(NetNamelist* entry);

// Finds an entry by name (cut to the key's length); null when none.
NetQueue* NetQueueFind(Location* location, const char* name);
NetChannel* NetChannelFind(Location* location, const char* name, int clientChannel);
NetTopic* NetTopicFind(Location* location, const char* name);
NetNamelist* NetNamelistFind(Location* location, const char* name);
NetProcess* NetProcessFind(Location* location, const char* name);
