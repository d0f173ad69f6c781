// Connections of the client core: the handle tables of the two bindings, one socket per
// connection handle, the request/reply exchange and how a queue manager is found.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "jxapi.h"
#include "jxwahead.h"
#include "jxwire.h"
#include "jxwsock.h"

// A message a queue manager sent ahead of the gets on a handle, whole, as its get returns it.
struct JXLAheadMsg {
    int32_t cc = 0;
    int32_t reason = 0;
    JXMD md = JXMD_DEFAULT_V2;
    bool recoded = false; // conversion changed md's encoding and CCSID; before it:
    int32_t encoding = 0;
    int32_t ccsid = 0;
    std::vector<uint8_t> data;
    std::string resolvedQName;
    uint8_t msgToken[16] = {0};
    char groupStatus[3] = {' ', ' ', ' '};
};

// What the client knows of one handle: its open options and its stream of read ahead (see
// jxwahead.h): the messages of the stream that arrived and are not yet handed out.
struct JXLHandle {
    JXLONG openOptions = 0;
    uint32_t epoch = 0;     // the stream the queue manager runs for the handle, 0 when none
    uint32_t givenBack = 0; // streams numbered up to this one are over: their frames are dropped
    uint64_t taken = 0;     // the number of the last message of the stream handed out
    // Handed out since the queue manager was last to be told at once (see JXLQueueTaken).
    int32_t untold = 0;
    int64_t untoldBytes = 0;
    JXWAheadKey key;        // what the gets the stream serves ask
    JXWAheadKey asked;      // what the last get that granted a window asked
    std::map<uint64_t, JXLAheadMsg> arrived;
};

struct JXLConnection : std::enable_shared_from_this<JXLConnection> {
    JXHCONN handle = 0;
    int binding = 0;
    JXWSock sock = JXW_NO_SOCK;
    std::mutex io;
    std::atomic<bool> busy{false};
    std::atomic<bool> broken{false}; // every later call answers CONNECTION_BROKEN until JXDISC
    // The socket's sending side: taken with io held or alone (the taken writer), never io
    // while it is held. Every frame written first writes the TAKEN frames still waiting.
    std::mutex writing;
    // The TAKEN frames of messages handed out, waiting for the connection's taken writer (a
    // thread of its own from the first one on), so that a get does not wait for the socket;
    // the latest mark of each handle's stream stands for the earlier ones. The writer rests a
    // moment after each frame it writes, so that the takes of a run of gets go in one frame,
    // unless one of them is urgent. Owner: takenLock.
    std::mutex takenLock;
    std::condition_variable takenQueued;
    std::vector<std::pair<JXHOBJ, JXWAheadMark>> takenWaiting;
    bool writerRuns = false, writerWaits = false, writerRests = false, writerEnds = false;
    bool takenUrgent = false;
    uint32_t nextRequest = 1;
    JXWAssembler assembler;
    std::string qmName;
    JXLONG platform = 0;
    // The handles opened through this connection; changed only by the call that holds the
    // connection (busy), as every frame is read by such a call.
    std::map<JXHOBJ, JXLHandle> handles;
    ~JXLConnection();
};
using JXLConnPtr = std::shared_ptr<JXLConnection>;

// Where to connect and as whom.
struct JXLTarget {
    std::vector<std::pair<std::string, int>> addresses; // tried in order
    std::string qmName;      // sent with CONN: blank for "whichever answers"
    std::string channelName; // client binding
    bool fromDirectory = false;
};

struct JXLCredentials {
    bool present = false;
    std::string userId;
    std::string password;
};

JXLConnPtr JXLFindConnection(int binding, JXHCONN handle);
void JXLRemoveConnection(int binding, JXHCONN handle);

// Connects: HELLO and CONN on a new socket. Returns 0 or a reason; a connect the queue manager
// answered with a warning is made, and *warning (when given) takes its reason (else 0).
JXLONG JXLConnectTo(int binding, const JXLTarget& target, const JXLCredentials& credentials,
                    JXLONG cnoOptions, JXHCONN* handle, uint8_t connectionId[24],
                    JXLONG* warning = nullptr);
// Resolves the target of a server-binding connect by name (directory file).
JXLONG JXLServerTarget(const std::string& name, JXLTarget* target);
// Resolves the target of a client-binding connect without a channel definition.
JXLONG JXLClientDefaultTarget(const std::string& name, JXLTarget* target);
// Parses "host(port)[,host(port)...]".
bool JXLParseConnectionNames(const std::string& text, JXLTarget* target);

// Sends a request and waits for its reply; timeoutMs -1 waits as long as the server takes.
// Returns 0, or CONNECTION_BROKEN (after which the connection stays broken). Messages sent
// ahead that arrive meanwhile are kept for their handles; when enough (given) says that one of
// them serves the call, the wait ends early with JXL_ENOUGH and the reply, when it comes, is
// passed over like that of any request given up.
constexpr JXLONG JXL_ENOUGH = -1;
JXLONG JXLExchange(JXLConnection& c, JXWBuilder& request, std::vector<uint8_t>* reply,
                   int timeoutMs, const std::function<bool()>& enough = nullptr);
// Sends a frame that nobody answers; 0 or CONNECTION_BROKEN.
JXLONG JXLSendOnly(JXLConnection& c, JXWBuilder& frame);
// Has the connection's taken writer tell the queue manager that the messages of hobj's stream
// up to mark.seq are handed out: by that thread, at once when it is urgent or the writer has
// written nothing for a moment, else within that moment (JXL_TAKEN_REST_MS); and always before
// any frame sent after this call. 0, or CONNECTION_BROKEN when the connection is known to be
// gone.
constexpr int JXL_TAKEN_REST_MS = 1;
JXLONG JXLQueueTaken(JXLConnection& c, JXHOBJ hobj, const JXWAheadMark& mark, bool urgent);
// Reads the frames that have come without waiting for more (or, with waitMs, until enough says
// so, waitMs at most); 0 (nothing more came), JXL_ENOUGH, or CONNECTION_BROKEN.
JXLONG JXLReadArrived(JXLConnection& c, const std::function<bool()>& enough = nullptr,
                      int waitMs = 0);

// The data directory: JX_DATA_DIR, else the platform default; a Unix path ('/' first) is
// reached through Wine's drive Z: on Windows.
std::string JXLDataDirectory();
