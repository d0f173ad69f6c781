// The system's own requests between copies: the request processor that serves them, the
// replies and error replies it sends back, the trusted senders, and the peer messages with
// which copies monitor one another (monitor, answer, stop, save, talk).
#pragma once

#include <windows.h>
#include <cstddef>
#include <cstdint>

#include "jxapi.h"

struct Location;
struct OpenHandleCache;
struct PCFMsgCursor;

// Where the replies of one request go: the location that read it (null for the background
// worker), the connection it was read on with its binding and handle cache, and the request's
// descriptor (its message id, reply-to queue and queue manager, message type).
struct ReplyRouting {
    Location* location;
    JXHCONN hconn;
    JXApiTable* api;
    OpenHandleCache** cache;
    const JXMD* request;
};

// Serves one of the system's own requests (length bytes at data). Sets *stop when the reader
// that read it must end. Every request is checked for its length and header before any field
// is read, and a request from a user who is not trusted is refused. Returns 0.
int ProcessCommand(ReplyRouting* routing, int* stop, const void* data, int32_t length);

// Sends the reply built in the cursor (the header's command and outcome set by the caller):
// to the requester's reply-to queue, or straight to reply processing when the request came
// from this copy through the same location (or from the background worker). A request that
// is not of message type 1 is not answered. Failures go to the location as operational
// errors. Returns 0.
int SendReply(ReplyRouting* routing, PCFMsgCursor* reply, int last);

// An error reply: completion code 2 and the reason; id1 adds an integer parameter when not 0;
// id2 1012, 1013 or 1014 adds the integer value2, 10050 or 10084 the text (cut so that it
// fits the reply). Marked last. Returns 0.
int SendErrorReply(ReplyRouting* routing, int32_t command, int32_t reason, int32_t id1,
                   int32_t value1, int32_t id2, int32_t value2, const char* text);
// The same reply built into the caller's buffer of size bytes (for a caller that sends it its
// own way). 0, or 1 when the buffer cannot hold a header.
int FormatErrorReply(PCFMsgCursor* reply, char* buffer, int32_t size, int32_t command,
                     int32_t reason, int32_t id1, int32_t value1, int32_t id2, int32_t value2,
                     const char* text);

// Whether the descriptor's user id is one of the trusted users: the user this copy runs as,
// and those of the profile value "trust" (names separated by blanks or commas, compared
// without regard to case).
bool SenderTrusted(const JXMD* md);
// The user this copy runs as, as the queue manager names it in a descriptor (at most 12
// characters); tests may set it.
void SetOwnUserId(const char* userId);
const char* OwnUserId();

// A 48-character name of a descriptor or header as a text (out holds 49 bytes): trailing
// blanks, NULs, tabs and line feeds cut.
void DescriptorName(char* out, const char* field);

// The refusal of an untrusted sender: its text (for the reply and the console).
void FormatRefusal(char* text, size_t size, const JXMD* md, const char* what);

// The 11-byte monitor message: kind, send time, the sender's interval and last response time
// (integers in native byte order, packed).
constexpr int32_t MONITOR_MESSAGE_LENGTH = 11;
struct MonitorMessage {
    char kind;
    uint32_t sendTime;
    int32_t interval;
    uint16_t lastResponse;
};
void PackMonitorMessage(const MonitorMessage& message, unsigned char out[MONITOR_MESSAGE_LENGTH]);
MonitorMessage UnpackMonitorMessage(const unsigned char in[MONITOR_MESSAGE_LENGTH]);

// Handles one blank-format message read by the routing's location: finds its sender by the
// reply-to names and acts on the kind byte. Messages too short for their kind are dropped.
void HandlePeerMessage(ReplyRouting* routing, const JXMD* md, const void* data, int32_t length);

// Answers a received monitor message to the sender (named by its queue manager and monitor
// queue) on the reading location's connection. Returns 0 or the reason of the open or put.
int PutPeerMessage(ReplyRouting* routing, const char* senderQm, const char* senderQueue,
                   const unsigned char message[MONITOR_MESSAGE_LENGTH]);

// Window message to MainWindow from a reader: a peer's location to add, or the configuration to
// save (wParam PEER_NOTICE_*, lParam a CSGetMem block or 0); the GUI thread's
// PeerNoticeTaken (the shell's) acts on it and frees the block.
constexpr UINT UM_PEER_NOTICE = 11370;
enum PeerNoticeKind : WPARAM {
    PEER_NOTICE_ADD_LOCATION = 1,
    PEER_NOTICE_SAVE = 2,
};

// Every message a reply reader reads: peer messages, the system's own requests and replies.
// Sets *stop when the reader must end. Returns 0.
int AnalyseCommand(Location* location, int* stop, JXHCONN hconn, JXMD* md, void* data,
                   int32_t length);
// Queues the location's monitor message; clears LS_CHECK_NOW and sets lastSend.
int SendLoopMessage(Location* location);
