// Put requests: every message the system sends on a location's connection travels as a
// LocationRequest queued to the put thread of the location (or of the location it is reached
// through), which chooses the target queue and the descriptor from the request's flags.
#pragma once

#include <windows.h>
#include <cstddef>
#include <cstdint>

struct Location;

// Request types of a put thread's queue (the background worker has types of its own).
enum LocationRequestType : int32_t {
    LRQ_PUT = 1,
    LRQ_END = 2,
    LRQ_LOAD = 6, // a load/unload job
};

// Request flags.
enum PutRequestFlags : uint32_t {
    PRQ_SCRIPT = 0x1,     // format "JXSTR   "
    PRQ_OWN_QUEUES = 0x2, // to the system's own queues
    PRQ_MONITOR = 0x4,    // monitor message: blank format, monitoring expiry
    PRQ_BLANK_FORMAT = 0x8,
    PRQ_EXPIRY_15S = 0x10,      // expiry 150 tenths of a second
    PRQ_USER_MESSAGES = 0x20,   // the parameter block names the target, count and options
    PRQ_TYPE_FROM_PARMS = 0x40, // the request type comes from the parameter block
    PRQ_BROKER = 0x80,          // to the broker queue, format "JXPCF   ", no expiry
    PRQ_CORREL_ID = 0x100,      // correlation id from the options block
    PRQ_SET_IDENTITY = 0x200,   // user identifier from the options block
    PRQ_RF_HEADER = 0x400,      // format "JXHRF   "
    PRQ_COMMAND_EXPIRY = 0x800, // expiry from the profile value "cmdexp"
};

constexpr size_t LRQ_NAME = 50;

// The request record, copied whole into the put thread's queue; the message data travels
// beside it as the entry's block.
struct LocationRequest {
    int32_t type;
    uint32_t flags;
    uint8_t messageId[24];
    char queueName[LRQ_NAME];
    char qmName[LRQ_NAME];
    HWND replyWindow; // receives the result texts of user messages and jobs
    int32_t dataLength;
    int32_t count;
    uint8_t persistent;
    uint8_t syncpoint;
    uint8_t asyncPut;
    uint8_t correlId[24];
    char userId[12];
    Location* location; // the location the request is for
};

// The caller's options block.
struct PutRequestOptions {
    uint32_t flags; // PRQ_CORREL_ID, PRQ_SET_IDENTITY
    uint8_t correlId[24];
    char userId[12];
};

// The caller's parameter block (user messages and jobs).
struct PutRequestParms {
    int32_t type;
    char queueName[LRQ_NAME];
    char qmName[LRQ_NAME];
    HWND replyWindow;
    int32_t count;
    uint8_t persistent;
    uint8_t syncpoint;
    uint8_t asyncPut;
};

// Queues a request to the location's put thread (started when it is not running), or to the
// background worker when no location is named. data (a CSGetMem block) belongs to the
// receiving thread once queued; on a non-zero result it stays the caller's. Returns 0, 1
// when a via location's connection is not defined, the error of starting the thread, or a
// reason when the request could not be queued (2071 when storage ran out or the queue is
// full, JXRC_Q_MGR_NOT_AVAILABLE when the thread cannot take requests now).
int QueuePutRequest(const PutRequestOptions* options, const PutRequestParms* parms,
                    Location* location, uint32_t flags, const void* messageId, void* data,
                    int32_t length);

// Runs one put request on the thread location's put thread. Returns 0, or the reason of a
// failed open or put of the thread location's own reply queue (which ends the put thread).
// Always frees data.
int ProcessPutRequest(Location* threadLocation, LocationRequest* request, void* data);

// Answers a request the put thread cannot run (its location is not connected, or the thread
// ends) as failed: a command's pending request gets an error reply with the reason, user
// messages and jobs a text in their reply window. Frees data.
void FailPutRequest(Location* threadLocation, LocationRequest* request, void* data, int32_t reason);

// The result text of user messages: "%d message%sput in %.2f%s (%.0f msg/sec)".
void FormatPutResult(char* text, size_t size, int32_t count, double milliseconds);
