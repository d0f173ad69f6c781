// Command messages in the middleware's programmable command format: a 36-byte header followed
// by typed parameter structures, built and read through a PCFMsgCursor.
#pragma once

#include <cstddef>
#include <cstdint>

#include "jxpcf.h"

// The fixed header of every command message (all fields 32-bit, native byte order): the
// middleware's command-format header.
using PCFHeader = JXCFH;
static_assert(sizeof(PCFHeader) == 36, "the command header is 36 bytes");

constexpr int32_t PCF_HEADER_LENGTH = 36;
constexpr int32_t PCF_INITIAL_SIZE = 4096; // buffer taken by PCFMsgCreate

// Parameter structure types as this module writes and reads them.
enum PCFParmType : int32_t {
    PCF_INTEGER = JXCFT_INTEGER,
    PCF_STRING = JXCFT_STRING,
    PCF_INTEGER_LIST = JXCFT_INTEGER_LIST,
    PCF_STRING_LIST = JXCFT_STRING_LIST,
    PCF_BYTE_STRING = JXCFT_BYTE_STRING, // read only
    PCF_MARKER = 1000,                   // one word, separates objects in the system's own replies
    PCF_BYTE_FIELD = 1001,     // laid out as a string; raw bytes in the system's own requests
    PCF_STRING_LIST_ALT = 1002 // read as a string list; written as type 6
};

// Length arguments of PCFMsgAdd for strings and byte fields.
constexpr int32_t PCF_LEN_TO_NUL = -1;   // up to the terminating NUL
constexpr int32_t PCF_LEN_WITH_NUL = -2; // the terminating NUL included

// The system's own reason beside the middleware's: the reader has no parameter left.
constexpr int32_t PCF_RC_NO_MORE_PARMS = 10000;

// One cursor per message being built or read. The buffer belongs to the owner (freed with
// CSFreeMem); the cursor only refers to it.
struct PCFMsgCursor {
    char eyeCatcher[4]; // "JXPP"
    char* message;      // the buffer, header first
    void** ownerSlot;   // the caller's variable holding the buffer, updated when it moves
    int32_t growable;   // non-zero when the buffer may be reallocated
    int32_t position;   // offset of the next structure
    int32_t size;       // bytes available; for a reader the message length
    int32_t reserve;    // extra bytes taken beyond the size whenever the buffer grows
    // Reader state: the parameters still to be read. It lives here, not in the message, so
    // that a message can be read any number of times. countTaken is 0 until the first
    // PCFMsgNext takes the header's count (a cursor set up by hand, zero-filled, works).
    int32_t remaining;
    int32_t countTaken;
};

// Starts a command message: reuses the owner's buffer when it holds one of at least 36 bytes
// (currentSize), otherwise a growable cursor takes a new 4096-byte block. Writes the header.
void PCFMsgCreate(PCFMsgCursor* cursor, void** ownerSlot, int32_t currentSize, int32_t growable,
                  int32_t command, int32_t* compCode, int32_t* reason);

// Enlarges the buffer by the larger of needed and the current size (so it at least doubles).
void PCFMsgGrow(PCFMsgCursor* cursor, int32_t needed, int32_t* compCode, int32_t* reason);

// Appends one parameter and returns the address of its value in the message (the value word,
// the first list value or the first string byte), or null on failure. length: strings and
// byte fields their byte length (or PCF_LEN_TO_NUL / PCF_LEN_WITH_NUL); integer lists the
// byte length of the values; string lists the total length of all strings, stringLength the
// length of each. A null value leaves the value bytes for the caller to fill.
void* PCFMsgAdd(PCFMsgCursor* cursor, int32_t type, int32_t parameterId, const void* value,
                int32_t length, int32_t stringLength, int32_t* compCode, int32_t* reason);

// Sets up a reader cursor over a received message of length bytes (at least 36).
void PCFMsgOpen(PCFMsgCursor* cursor, const void* message, int32_t length, int32_t* compCode,
                int32_t* reason);

// The next parameter of a message being read: its value count, value length in bytes, type,
// parameter id and value address. Reason 10000 when none is left; any other reason means the
// message is malformed at this point (the position does not move then).
void PCFMsgNext(PCFMsgCursor* cursor, int32_t* count, int32_t* length, int32_t* type,
                int32_t* parameterId, void** value, int32_t* compCode, int32_t* reason);

// One parameter as PCFMsgNext reads it.
struct PCFMsgParm {
    int32_t count;  // values of a list, else 1
    int32_t length; // value length in bytes
    int32_t type;
    int32_t id;
    void* value;
};
// The next parameter of a request being read: true while there is one. False at the end, with
// reason PCF_RC_NO_MORE_PARMS, or where the message is malformed, with the reason of that.
bool PCFMsgNextParm(PCFMsgCursor* cursor, PCFMsgParm* parm, int32_t* reason);

// What one checked parameter structure holds: where its value lies and how long it is.
struct PCFParmInfo {
    int32_t type;
    int32_t strucLength;
    int32_t parameterId;
    int32_t count;        // values of a list, else 1
    int32_t valueLength;  // bytes of the value (a string list: count x each string's length)
    int32_t valueOffset;  // from the start of the structure
    int32_t lengthOffset; // the string-length field, or -1
};
// Checks the structure at parameter, with room bytes up to the end of its message, of any type
// laid out here (byte strings too): 0 with info filled, JXRCCF_CFH_TYPE_ERROR for a type
// without a layout (info->type set), or another reason naming what is malformed. Nothing
// beyond room bytes is read.
int32_t PCFMsgCheckParm(const void* parameter, int64_t room, PCFParmInfo* info);

// The address of the value of the first parameter with the given id in the first
// searchLength bytes of the message, or null. For strings, byte fields and byte strings
// *lengthField (when given) receives the address of the structure's string-length field.
void* PCFMsgFind(const void* message, int32_t** lengthField, int32_t parameterId,
                 int32_t searchLength, int32_t* valueLength);
