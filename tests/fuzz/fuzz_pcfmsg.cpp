// A command message as a queue manager or another copy may send it: every parameter is read
// (twice: reading must not change the message), each one found again by its id, and the
// message built anew from what was read must read back the same.
#include "pcfmsg.h"

#include "cs.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Parm {
    int32_t type;
    int32_t id;
    int32_t count;
    std::string value; // the value bytes the reader answered
};

// Every parameter the reader gives; the reason that ended the reading in *ended.
std::vector<Parm> ReadAll(const void* message, int32_t length, int32_t* ended) {
    std::vector<Parm> parms;
    PCFMsgCursor cursor;
    int32_t cc, reason;
    PCFMsgOpen(&cursor, message, length, &cc, &reason);
    *ended = reason;
    if (cc == JXCC_FAILED) return parms;
    const char* begin = static_cast<const char*>(message);
    for (;;) {
        int32_t count = 0, valueLength = 0, type = 0, id = 0;
        void* value = nullptr;
        PCFMsgNext(&cursor, &count, &valueLength, &type, &id, &value, &cc, &reason);
        if (cc == JXCC_FAILED) {
            *ended = reason;
            break;
        }
        Parm p = {type, 0, 0, {}};
        if (type != PCF_MARKER) {
            const char* v = static_cast<const char*>(value);
            if (valueLength < 0 || v < begin || v + valueLength > begin + length) abort();
            p.id = id;
            p.count = count;
            // An integer list answers its room; its values are the count's words.
            int32_t shown = type == PCF_INTEGER_LIST ? count * 4 : valueLength;
            if (shown > valueLength) abort();
            p.value.assign(v, static_cast<size_t>(shown));
        }
        parms.push_back(p);
    }
    return parms;
}

bool SameParms(const std::vector<Parm>& a, const std::vector<Parm>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++) {
        int32_t ta = a[i].type == PCF_STRING_LIST_ALT ? PCF_STRING_LIST : a[i].type;
        int32_t tb = b[i].type == PCF_STRING_LIST_ALT ? PCF_STRING_LIST : b[i].type;
        if (ta != tb || a[i].id != b[i].id || a[i].count != b[i].count || a[i].value != b[i].value)
            return false;
    }
    return true;
}

// Builds a message of the parameters; false when one of them cannot be written (a string
// list of empty strings has no length of each to write).
bool Build(int32_t command, const std::vector<Parm>& parms, void** block, int32_t* length) {
    PCFMsgCursor cursor;
    int32_t cc, reason;
    *block = nullptr;
    PCFMsgCreate(&cursor, block, 0, 1, command, &cc, &reason);
    if (cc == JXCC_FAILED) return false;
    for (const Parm& p : parms) {
        int32_t size = static_cast<int32_t>(p.value.size());
        int32_t each = 0;
        if (p.type == PCF_STRING_LIST || p.type == PCF_STRING_LIST_ALT) {
            if (p.count == 0 || size == 0) return false;
            each = size / p.count;
        }
        PCFMsgAdd(&cursor, p.type, p.id, p.value.data(), size, each, &cc, &reason);
        if (cc == JXCC_FAILED) return false;
    }
    *length = cursor.position;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    // A block of exactly the message's length, so that any read past it is seen.
    char* message = static_cast<char*>(malloc(size ? size : 1));
    if (size) memcpy(message, data, size);
    int32_t length = static_cast<int32_t>(size);
    int32_t ended = 0, endedAgain = 0;
    std::vector<Parm> first = ReadAll(message, length, &ended);
    std::vector<Parm> again = ReadAll(message, length, &endedAgain);
    if (!SameParms(first, again) || ended != endedAgain) abort();

    // Each parameter is found again by its id: the first with that id, within the message.
    for (const Parm& p : first) {
        if (p.type == PCF_MARKER) continue;
        int32_t* lengthField = nullptr;
        int32_t valueLength = -1;
        void* found = PCFMsgFind(message, &lengthField, p.id, length, &valueLength);
        if (!found) abort();
        const char* v = static_cast<const char*>(found);
        if (valueLength < 0 || v < message || v + valueLength > message + length) abort();
        if (lengthField && (reinterpret_cast<char*>(lengthField) < message ||
                            reinterpret_cast<char*>(lengthField) + 4 > message + length))
            abort();
    }
    int32_t* lengthField = nullptr;
    int32_t valueLength = 0;
    PCFMsgFind(message, &lengthField, 0x7FFFFFFF, length, &valueLength);

    // What was read, written anew, reads back the same.
    if (length >= PCF_HEADER_LENGTH && ended == PCF_RC_NO_MORE_PARMS) {
        PCFHeader header;
        memcpy(&header, message, sizeof(header));
        void* built = nullptr;
        int32_t builtLength = 0;
        if (Build(header.Command, first, &built, &builtLength)) {
            int32_t builtEnded = 0;
            std::vector<Parm> rebuilt = ReadAll(built, builtLength, &builtEnded);
            if (!SameParms(first, rebuilt) || builtEnded != PCF_RC_NO_MORE_PARMS) abort();
        }
        if (built) CSFreeMem(built);
    }
    free(message);
    return 0;
}
