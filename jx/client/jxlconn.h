// Connections of the client core: the handle tables of the two bindings, one socket per
// connection handle, the request/reply exchange and how a queue manager is found.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "jxapi.h"
#include "jxwire.h"
#include "jxwsock.h"

struct JXLConnection {
    JXHCONN handle = 0;
    int binding = 0;
    JXWSock sock = JXW_NO_SOCK;
    std::mutex io;
    std::atomic<bool> busy{false};
    bool broken = false; // every later call answers CONNECTION_BROKEN until JXDISC
    uint32_t nextRequest = 1;
    JXWAssembler assembler;
    std::string qmName;
    JXLONG platform = 0;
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
// Returns 0, or CONNECTION_BROKEN (after which the connection stays broken).
JXLONG JXLExchange(JXLConnection& c, JXWBuilder& request, std::vector<uint8_t>* reply,
                   int timeoutMs);

// The data directory: JX_DATA_DIR, else the platform default; a Unix path ('/' first) is
// reached through Wine's drive Z: on Windows.
std::string JXLDataDirectory();
