// A small event-driven TCP server that knows nothing of HTTP: one listener thread accepts
// connections on one address and port, client threads wait on the socket events of up to n
// clients each, and everything that happens reaches the owner through one callback.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>

struct CcxServer;
struct CcxClient;
struct CcxThreadBlock;

// Events reported to the owner.
enum CcxEvent {
    CCX_ACCEPTED = 1,      // a new client, before it is placed on a thread; non-zero refuses it
    CCX_CLOSING = 2,       // a client is being closed
    CCX_DATA = 3,          // data was appended to the client's receive queue
    CCX_LISTENING = 4,     // listening started
    CCX_STOPPED = 5,       // listening stopped
    CCX_ENDED = 6,         // the listener thread ended
    CCX_THREAD_START = 7,  // a client thread started
    CCX_THREAD_END = 8,    // a client thread ended
    CCX_ERROR = 9,         // an error; the code is the server's last return code
};

// Return codes.
constexpr int CCX_ALREADY_DEFINED = 101;
constexpr int CCX_ALREADY_RUNNING = 102;
constexpr int CCX_RESOURCE = 103;
constexpr int CCX_NO_STORAGE = 104;
constexpr int CCX_TCP_FAILED = 105;
constexpr int CCX_SYSTEM_FAILED = 106;
constexpr int CCX_PEER_CLOSED = 107;
constexpr int CCX_IN_USE = 109;

// Server flags.
constexpr uint32_t CCX_THREAD_RUNS = 0x1;
constexpr uint32_t CCX_STARTED = 0x2;
constexpr uint32_t CCX_LISTENS = 0x4;
constexpr uint32_t CCX_STOP_ASKED = 0x8;
constexpr uint32_t CCX_LISTEN_ASKED = 0x10;
constexpr uint32_t CCX_END_ASKED = 0x20;
constexpr uint32_t CCX_RELISTEN_ASKED = 0x40;
constexpr uint32_t CCX_ERROR_SEEN = 0x80;

// Client flags: 0x1 belongs to the owner.
constexpr uint32_t CCX_CLOSE_AFTER = 0x2; // close once this event is handled (set by the owner)
constexpr uint32_t CCX_KICKED = 0x8;      // the owner asked for a data event on its thread
constexpr uint32_t CCX_WANTS_ROOM = 0x10; // the owner waits for the client's output to drain

// The most clients one thread waits on: the system waits on at most 64 events, one is the
// thread's own.
constexpr int CCX_MAX_PER_THREAD = 63;

using CcxCallback = int (*)(void* work, CcxServer* server, CcxClient* client, int event);
// Milliseconds of a monotonic clock; tests put their own in place.
using CcxClock = uint64_t (*)();

struct CcxSendBuffer {
    std::string data;
    size_t sent = 0;
};

struct CcxClient {
    void* owner = nullptr;         // the owner's record of this connection
    std::atomic<uint32_t> flags{0};
    CcxThreadBlock* block = nullptr;
    int slot = 0;
    SOCKET socket = INVALID_SOCKET;
    WSAEVENT event = WSA_INVALID_EVENT;
    std::string received;          // bytes received and not yet taken by the owner
    std::deque<CcxSendBuffer> sendQueue; // guarded by the block's mutex
    size_t queued = 0;                   // the bytes of sendQueue not sent yet; the same mutex
    CcxServer* server = nullptr;
    char address[16] = "Unknown";        // the peer's
    char localAddress[16] = "Unknown";   // the address of this computer it came in on
    uint32_t id = 0;
    uint64_t lastActivity = 0;     // client thread: its start, then the last bytes received
    uint64_t incompleteSince = 0;  // client thread: when unread input began waiting (0: none)
    uint64_t resumeAt = 0;         // client thread: a data event is owed from then on (0: none)
    bool spoke = false;            // client thread: a byte has come
    std::atomic<bool> inputHeld{false}; // client thread: not read while unread input fills its room
    bool closed = false;           // client thread
};

struct CcxThreadBlock {
    CcxThreadBlock* next = nullptr;
    CcxServer* server = nullptr;
    WSAEVENT own = WSA_INVALID_EVENT;
    int capacity = 0;
    int count = 0; // server mutex
    HANDLE thread = nullptr;
    std::atomic<bool> ending{false};
    std::mutex sendMutex;
    CcxClient* clients[CCX_MAX_PER_THREAD + 1] = {};
    WSAEVENT events[CCX_MAX_PER_THREAD + 1] = {};
};

struct CcxServer {
    std::atomic<uint32_t> flags{0};
    uint16_t port = 0;       // 0 means 8080
    int perThread = 0;       // 0 means 60
    int maxClients = 256;    // further connections are refused
    int maxPerAddress = 64;  // of them from one peer address: a quarter, so others still come in
    std::string address = "127.0.0.1"; // the interface listened on
    uint32_t idleMs = 120000;      // a connection with nothing to do is closed after this
    uint32_t incompleteMs = 30000; // and one whose request stays incomplete after this
    uint32_t firstByteMs = 10000;  // and one that has sent nothing at all after this
    // A client's unread input is read no further beyond this, until its owner has taken some:
    // room for the largest request the owner takes whole.
    size_t inputLimit = 96 * 1024;
    std::map<std::string, int> perAddress; // the clients of each peer address; server mutex
    std::atomic<int> currentClients{0};
    std::atomic<int> peakClients{0};
    int threads = 0;
    int lastRc = 0;
    int systemRc = 0;
    char failedCall[24] = "";
    uint16_t portInUse = 0;
    CcxThreadBlock* blocks = nullptr; // newest first; server mutex
    std::recursive_mutex mutex;
    SOCKET listenSocket = INVALID_SOCKET;
    WSAEVENT acceptEvent = WSA_INVALID_EVENT;
    WSAEVENT controlEvent = WSA_INVALID_EVENT;
    CcxCallback callback = nullptr;
    unsigned char ownerData[48] = {};
    DWORD listenerThreadId = 0;
    HANDLE listenerThread = nullptr;
    uint32_t nextClientId = 1; // server mutex
};

int ccxStart(CcxServer* server);
int ccxActivate(CcxServer* server);
// Asks the listener to stop listening (clients stay) or to end (clients are closed).
void ccxStopListening(CcxServer* server);
void ccxEnd(CcxServer* server);
// Waits up to ms for the listener thread to end after ccxEnd; true when it did.
bool ccxWaitEnded(CcxServer* server, DWORD ms);
// Sends the bytes, queueing what the socket does not take now behind what waits already: 0, or
// CCX_NO_STORAGE when that part cannot be kept (the client is then best closed).
int ccxSend(CcxClient* client, const char* bytes, size_t length);
int ccxFlush(CcxClient* client);
// The bytes waiting to be sent to the client.
size_t ccxQueued(CcxClient* client);
// On the client's own thread, within a data event: the owner stops taking the client's input
// until its output has drained (it then gets a data event), or until a time of ccxNow (it then
// gets one at that time, within a second).
void ccxWaitForRoom(CcxClient* client);
void ccxResumeAt(CcxClient* client, uint64_t when);
// Asks the client's own thread for a data event (CCX_DATA), so that the owner goes on with
// what the client sent while it waited; from any thread, under the owner's own guard of the
// client's life.
void ccxKick(CcxClient* client);
int ccxCloseClient(CcxClient* client, void* work);
// Formats the message text of a code; text holds at least 128 characters.
void ccxErrorText(int code, const CcxServer* server, char* text, size_t size);
// The socket calls with which the server accepts and receives (null: the system's); tests put
// failing ones in place.
using CcxAcceptCall = SOCKET(WSAAPI*)(SOCKET s, sockaddr* address, int* length);
using CcxRecvCall = int(WSAAPI*)(SOCKET s, char* buffer, int length, int flags);
void ccxSetSocketCalls(CcxAcceptCall accept, CcxRecvCall recv);
// The clock of the idle checks (null: the system's).
void ccxSetClock(CcxClock clock);
uint64_t ccxNow();
