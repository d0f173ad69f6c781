// A checked walk over the parameters of a received reply: every structure is checked against
// the end of the message before anything in it is read, and the header's parameter count must
// be covered by the message. List areas and detail records both read replies through it.
#pragma once

#include <cstdint>

#include "pcfdlg.h" // PCF_REPLY_MALFORMED

// The integer parameter that ends one object of a reply holding several.
constexpr int32_t PCF_OBJECT_SEPARATOR = 301162;

// One parameter of a reply.
struct PCFReplyParm {
    int32_t type;
    int32_t id;          // 0 for the marker (type 1000)
    int32_t count;       // values of a list, else 1
    int32_t valueLength; // bytes of the value
    int32_t each;        // string lists: the length of each string
    const uint8_t* value;
    const uint8_t* structure; // the whole parameter structure
};

struct PCFReplyWalk {
    const uint8_t* message;
    int32_t length;
    int32_t position;
    int32_t remaining; // parameters the header still promises
    int32_t error;     // after a failed step: PCF_REPLY_MALFORMED or 1000 + type
    bool platformFour; // string-list lengths are recomputed from their counts
};

// Starts a walk after the header: 0, or PCF_REPLY_MALFORMED for a message shorter than its
// header or with a negative parameter count.
int PCFReplyOpen(PCFReplyWalk* walk, const void* message, int32_t length, bool platformFour);
// The next parameter: 1 with *parm filled, 0 when the count is used up, -1 when the structure
// is malformed or of a type without a layout (walk->error says which; the walk stays there).
int PCFReplyNext(PCFReplyWalk* walk, PCFReplyParm* parm);
// Checks a whole reply as PCFReplyNext walks it: 0, PCF_REPLY_MALFORMED, or 1000 + the type of
// a parameter of a type no reader knows.
int PCFReplyCheck(const void* message, int32_t length, bool platformFour);
// True when the parameter ends an object (the separator integer or the marker).
inline bool PCFReplyEndsObject(const PCFReplyParm& parm) {
    return parm.type == 1000 || (parm.type == 3 && parm.id == PCF_OBJECT_SEPARATOR);
}
// The integer value of a type 3 parameter.
int32_t PCFReplyInt(const PCFReplyParm& parm);
// The length of a string value without its trailing blanks, NULs, tabs and line feeds.
int32_t PCFReplyTrimmedLength(const uint8_t* text, int32_t length);
