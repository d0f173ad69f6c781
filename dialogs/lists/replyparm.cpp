// The checked walk over a reply's parameters (replyparm.h).
#include "replyparm.h"

#include <cstring>

#include "pcfmsg.h"

namespace {

// Copying the bytes lets p stand at any alignment. The caller must have checked that four bytes
// are there.
int32_t RPxGet(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

// A string list of a queue manager whose platform sends wrong structure lengths: the length
// follows from its count and string length instead.
int RPxPlatformFourList(const uint8_t* p, int64_t room, PCFParmInfo* info) {
    // The fixed part is 24 bytes, with the count at 16 and the string length at 20, so neither is
    // read before it is known to lie in the message.
    if (room < 24) return JXRCCF_STRUC_LENGTH_ERROR;
    int32_t n = RPxGet(p + 16), each = RPxGet(p + 20);
    if (n < 0 || each < 0) return JXRCCF_LIST_COUNT_ERROR;
    // The product is taken in 64 bits so that large counts cannot wrap. Three strings of 5 give
    // (15 + 27) & ~3 = 40: the 24 fixed bytes and 15 rounded up to 16.
    int64_t length = (int64_t(n) * each + 27) & ~int64_t(3);
    // Passing this also keeps the 32-bit n * each below in range, since room is at most the
    // message length.
    if (length > room) return JXRCCF_STRUC_LENGTH_ERROR;
    *info = {RPxGet(p), static_cast<int32_t>(length), RPxGet(p + 8), n, n * each, 24, -1};
    return 0;
}

} // namespace

int32_t PCFReplyInt(const PCFReplyParm& parm) {
    return parm.value && parm.valueLength >= 4 ? RPxGet(parm.value) : 0;
}

// Trims from the end only, so padding inside the text stays; text that is all padding gives 0.
int32_t PCFReplyTrimmedLength(const uint8_t* text, int32_t length) {
    while (length > 0) {
        uint8_t c = text[length - 1];
        if (c != ' ' && c != '\0' && c != '\t' && c != '\n') break;
        --length;
    }
    return length;
}

int PCFReplyOpen(PCFReplyWalk* walk, const void* message, int32_t length, bool platformFour) {
    *walk = {static_cast<const uint8_t*>(message), length, PCF_HEADER_LENGTH, 0, 0, platformFour};
    if (!message || length < PCF_HEADER_LENGTH) {
        walk->error = PCF_REPLY_MALFORMED;
        return PCF_REPLY_MALFORMED;
    }
    walk->remaining = RPxGet(walk->message + offsetof(PCFHeader, ParameterCount));
    if (walk->remaining < 0) {
        walk->remaining = 0;
        walk->error = PCF_REPLY_MALFORMED;
        return PCF_REPLY_MALFORMED;
    }
    return 0;
}

int PCFReplyNext(PCFReplyWalk* walk, PCFReplyParm* parm) {
    // Tested before the count, so a failed walk keeps answering -1 and is not taken for a finished
    // one.
    if (walk->error) return -1;
    if (walk->remaining <= 0) return 0;
    const uint8_t* p = walk->message + walk->position;
    int64_t room = int64_t(walk->length) - walk->position;
    PCFParmInfo info;
    int32_t rc;
    // With fewer than four bytes left the type reads as 0, and the general check below gets the
    // short room.
    int32_t type = room >= 4 ? RPxGet(p) : 0;
    if (walk->platformFour && (type == PCF_STRING_LIST || type == PCF_STRING_LIST_ALT))
        rc = RPxPlatformFourList(p, room, &info);
    else
        rc = PCFMsgCheckParm(p, room, &info);
    if (rc) {
        walk->error = rc == JXRCCF_CFH_TYPE_ERROR ? 1000 + info.type : PCF_REPLY_MALFORMED;
        return -1;
    }
    // Both string list types are reported as one, so readers test for a single type.
    parm->type = info.type == PCF_STRING_LIST_ALT ? PCF_STRING_LIST : info.type;
    parm->id = info.type == PCF_MARKER ? 0 : info.parameterId;
    parm->count = info.count;
    parm->valueLength = info.valueLength;
    parm->each = parm->type == PCF_STRING_LIST ? RPxGet(p + 20) : 0;
    parm->value = p + info.valueOffset;
    parm->structure = p;
    // The walk moves only after a structure has passed, which is why a failure leaves it at the
    // bad one.
    walk->position += info.strucLength;
    walk->remaining--;
    return 1;
}

int PCFReplyCheck(const void* message, int32_t length, bool platformFour) {
    PCFReplyWalk walk;
    if (PCFReplyOpen(&walk, message, length, platformFour)) return walk.error;
    PCFReplyParm parm;
    int rc;
    while ((rc = PCFReplyNext(&walk, &parm)) > 0) {
    }
    return rc < 0 ? walk.error : 0;
}
