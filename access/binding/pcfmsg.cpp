// Builder and reader of command messages. Received messages are outside input: every
// structure is checked against its fixed part, its own lengths and the end of the message
// before anything behind it is read.
#include "pcfmsg.h"

#include "cs.h"

#include <cstring>

namespace {

constexpr char PCFxEye[4] = {'J', 'X', 'P', 'P'};

inline int32_t PCFxGet(const char* p) {
    int32_t v;
    memcpy(&v, p, 4);
    return v;
}
inline void PCFxPut(char* p, int32_t v) {
    memcpy(p, &v, 4);
}

inline int64_t PCFxRound4(int64_t n) {
    return (n + 3) & ~int64_t(3);
}

// The length of a text up to its NUL, without a call for the short texts parameters carry.
inline size_t PCFxTextLength(const char* text) {
    const char* p = text;
    while (*p)
        p++;
    return static_cast<size_t>(p - text);
}

void PCFxFail(int32_t* compCode, int32_t* reason, int32_t code) {
    *compCode = JXCC_FAILED;
    *reason = code;
}

// The fixed part of a structure type that carries a length, or 0 for a type this module does
// not lay out (the marker has no length word at all).
int32_t PCFxFixedPart(int32_t type) {
    switch (type) {
    case PCF_INTEGER:
    case PCF_INTEGER_LIST:
    case PCF_BYTE_STRING:
        return 16;
    case PCF_STRING:
    case PCF_BYTE_FIELD:
        return 20;
    case PCF_STRING_LIST:
    case PCF_STRING_LIST_ALT:
        return 24;
    default:
        return 0;
    }
}

using PCFxParm = PCFParmInfo;

// Checks the structure at p with room bytes up to the end of the message. Returns 0 with the
// structure described, JXRCCF_CFH_TYPE_ERROR for a type without a layout here (type filled
// in), or a reason naming what is malformed.
inline __attribute__((always_inline)) int32_t PCFxCheckParm(const char* p, int64_t room,
                                                            PCFxParm* parm) {
    if (room < 4) return JXRCCF_CFH_PARM_COUNT_ERROR;
    parm->type = PCFxGet(p);
    if (parm->type == PCF_MARKER) {
        *parm = {PCF_MARKER, 4, 0, 0, 0, 4, -1};
        return 0;
    }
    int32_t fixed = PCFxFixedPart(parm->type);
    if (!fixed) return JXRCCF_CFH_TYPE_ERROR;
    if (room < fixed) return JXRCCF_STRUC_LENGTH_ERROR;
    int32_t length = PCFxGet(p + 4);
    if (length < fixed || length % 4 != 0 || length > room) return JXRCCF_STRUC_LENGTH_ERROR;
    parm->strucLength = length;
    parm->parameterId = PCFxGet(p + 8);
    parm->lengthOffset = -1;
    switch (parm->type) {
    case PCF_INTEGER:
        parm->count = 1;
        parm->valueLength = 4;
        parm->valueOffset = 12;
        break;
    case PCF_STRING:
    case PCF_BYTE_FIELD:
    case PCF_BYTE_STRING: {
        int32_t at = parm->type == PCF_BYTE_STRING ? 12 : 16;
        int32_t n = PCFxGet(p + at);
        if (n < 0 || n > length - fixed) return JXRCCF_STRING_LENGTH_ERROR;
        parm->count = 1;
        parm->valueLength = n;
        parm->valueOffset = at + 4;
        parm->lengthOffset = at;
        break;
    }
    case PCF_INTEGER_LIST: {
        int32_t n = PCFxGet(p + 12);
        if (n < 0 || n > (length - fixed) / 4) return JXRCCF_LIST_COUNT_ERROR;
        parm->count = n;
        parm->valueLength = length - fixed;
        parm->valueOffset = 16;
        break;
    }
    default: { // the two string-list codes
        int32_t n = PCFxGet(p + 16);
        int32_t each = PCFxGet(p + 20);
        if (each < 0 || n < 0) return JXRCCF_LIST_COUNT_ERROR;
        if (int64_t(n) * each > length - fixed) return JXRCCF_LIST_COUNT_ERROR;
        parm->count = n;
        parm->valueLength = n * each;
        parm->valueOffset = 24;
        break;
    }
    }
    return 0;
}

PCFHeader* PCFxHeader(PCFMsgCursor* cursor) {
    return reinterpret_cast<PCFHeader*>(cursor->message);
}

} // namespace

void PCFMsgCreate(PCFMsgCursor* cursor, void** ownerSlot, int32_t currentSize, int32_t growable,
                  int32_t command, int32_t* compCode, int32_t* reason) {
    *compCode = JXCC_OK;
    *reason = JXRC_NONE;
    if (!ownerSlot) {
        CSTRAP(0);
        PCFxFail(compCode, reason, JXRC_STORAGE_NOT_AVAILABLE);
        return;
    }
    int32_t size = currentSize;
    if (!*ownerSlot || currentSize < PCF_HEADER_LENGTH) {
        if (!growable) {
            PCFxFail(compCode, reason, JXRC_STORAGE_NOT_AVAILABLE);
            return;
        }
        if (*ownerSlot) CSFreeMem(*ownerSlot);
        *ownerSlot = CSGetMem(PCF_INITIAL_SIZE);
        if (!*ownerSlot) {
            PCFxFail(compCode, reason, JXRC_STORAGE_NOT_AVAILABLE);
            return;
        }
        size = PCF_INITIAL_SIZE;
    }
    memcpy(cursor->eyeCatcher, PCFxEye, 4);
    cursor->message = static_cast<char*>(*ownerSlot);
    cursor->ownerSlot = ownerSlot;
    cursor->growable = growable;
    cursor->position = PCF_HEADER_LENGTH;
    cursor->size = size;
    cursor->reserve = 0;
    cursor->remaining = 0;
    cursor->countTaken = 1;
    PCFHeader header = JXCFH_DEFAULT;
    header.Command = command;
    memcpy(cursor->message, &header, sizeof(header));
}

void PCFMsgGrow(PCFMsgCursor* cursor, int32_t needed, int32_t* compCode, int32_t* reason) {
    *compCode = JXCC_OK;
    *reason = JXRC_NONE;
    int64_t growth = needed > cursor->size ? needed : cursor->size;
    int64_t total = cursor->size + growth + cursor->reserve;
    if (!cursor->growable || needed < 0 || total > INT32_MAX) {
        PCFxFail(compCode, reason, JXRC_STORAGE_NOT_AVAILABLE);
        return;
    }
    char* block = static_cast<char*>(CSGetMem(static_cast<size_t>(total)));
    if (!block) {
        PCFxFail(compCode, reason, JXRC_STORAGE_NOT_AVAILABLE);
        return;
    }
    memcpy(block, cursor->message, static_cast<size_t>(cursor->position));
    CSFreeMem(cursor->message);
    cursor->message = block;
    if (cursor->ownerSlot) *cursor->ownerSlot = block;
    cursor->size = static_cast<int32_t>(cursor->size + growth);
}

void* PCFMsgAdd(PCFMsgCursor* cursor, int32_t type, int32_t parameterId, const void* value,
                int32_t length, int32_t stringLength, int32_t* compCode, int32_t* reason) {
    *compCode = JXCC_OK;
    *reason = JXRC_NONE;
    int64_t room = 0; // the structure length
    int64_t copy = 0; // value bytes copied (or cleared)
    int32_t count = 0;
    int32_t writtenType = type;
    switch (type) {
    case PCF_INTEGER:
        room = 16;
        copy = 4;
        break;
    case PCF_STRING:
    case PCF_BYTE_FIELD:
        if (length == PCF_LEN_TO_NUL || length == PCF_LEN_WITH_NUL) {
            // The length is taken from the text itself, so there must be one.
            if (!value) {
                PCFxFail(compCode, reason, JXRCCF_STRING_LENGTH_ERROR);
                return nullptr;
            }
            copy = static_cast<int64_t>(PCFxTextLength(static_cast<const char*>(value))) +
                   (length == PCF_LEN_WITH_NUL ? 1 : 0);
        } else {
            copy = length;
        }
        if (copy < 0) {
            PCFxFail(compCode, reason, JXRCCF_STRING_LENGTH_ERROR);
            return nullptr;
        }
        room = 20 + PCFxRound4(copy);
        break;
    case PCF_INTEGER_LIST:
        if (length < 0) {
            PCFxFail(compCode, reason, JXRCCF_LIST_COUNT_ERROR);
            return nullptr;
        }
        count = length / 4;
        copy = int64_t(count) * 4;
        room = 16 + copy;
        break;
    case PCF_STRING_LIST:
    case PCF_STRING_LIST_ALT:
        if (length < 0 || stringLength < 1) {
            PCFxFail(compCode, reason, JXRCCF_LIST_COUNT_ERROR);
            return nullptr;
        }
        count = length / stringLength;
        copy = int64_t(count) * stringLength;
        room = 24 + PCFxRound4(copy);
        writtenType = PCF_STRING_LIST;
        break;
    case PCF_MARKER:
        room = 4;
        break;
    default:
        PCFxFail(compCode, reason, JXRCCF_CFH_TYPE_ERROR);
        return nullptr;
    }
    if (room > INT32_MAX - cursor->position) {
        PCFxFail(compCode, reason, JXRC_STORAGE_NOT_AVAILABLE);
        return nullptr;
    }
    if (room > cursor->size - cursor->position) {
        if (!cursor->growable) {
            PCFxFail(compCode, reason, JXRC_STORAGE_NOT_AVAILABLE);
            return nullptr;
        }
        PCFMsgGrow(cursor, static_cast<int32_t>(room), compCode, reason);
        if (*compCode != JXCC_OK) return nullptr;
    }
    char* p = cursor->message + cursor->position;
    char* valueAt = p;
    PCFxPut(p, writtenType);
    if (type != PCF_MARKER) {
        PCFxPut(p + 4, static_cast<int32_t>(room));
        PCFxPut(p + 8, parameterId);
        switch (type) {
        case PCF_INTEGER: {
            // The commonest parameter: its one word is copied without a library call.
            int32_t v = 0;
            if (value) memcpy(&v, value, 4);
            PCFxPut(p + 12, v);
            cursor->position += 16;
            PCFxHeader(cursor)->ParameterCount++;
            return p + 12;
        }
        case PCF_STRING:
        case PCF_BYTE_FIELD:
            PCFxPut(p + 12, 0); // coded character set id
            PCFxPut(p + 16, static_cast<int32_t>(copy));
            valueAt = p + 20;
            break;
        case PCF_INTEGER_LIST:
            PCFxPut(p + 12, count);
            valueAt = p + 16;
            break;
        default:
            PCFxPut(p + 12, 0);
            PCFxPut(p + 16, count);
            PCFxPut(p + 20, stringLength);
            valueAt = p + 24;
            break;
        }
        // Values not given are left zero for the caller to fill; pad bytes are written as zeros.
        char* end = p + room;
        if (value) {
            // The structure ends on a word, so its last word holds every pad byte.
            if (end > valueAt) PCFxPut(end - 4, 0);
            CSCopyBytes(valueAt, value, static_cast<size_t>(copy));
        } else {
            memset(valueAt, 0, static_cast<size_t>(end - valueAt));
        }
    }
    cursor->position += static_cast<int32_t>(room);
    PCFxHeader(cursor)->ParameterCount++;
    return valueAt;
}

void PCFMsgOpen(PCFMsgCursor* cursor, const void* message, int32_t length, int32_t* compCode,
                int32_t* reason) {
    *compCode = JXCC_OK;
    *reason = JXRC_NONE;
    memcpy(cursor->eyeCatcher, PCFxEye, 4);
    cursor->message = static_cast<char*>(const_cast<void*>(message));
    cursor->ownerSlot = nullptr;
    cursor->growable = 0;
    cursor->position = PCF_HEADER_LENGTH;
    cursor->size = length;
    cursor->reserve = 0;
    cursor->remaining = 0;
    cursor->countTaken = 0;
    if (!message || length < PCF_HEADER_LENGTH) {
        cursor->size = 0;
        cursor->countTaken = 1; // nothing can be read from this cursor
        PCFxFail(compCode, reason, JXRCCF_CFH_LENGTH_ERROR);
    }
}

void PCFMsgNext(PCFMsgCursor* cursor, int32_t* count, int32_t* length, int32_t* type,
                int32_t* parameterId, void** value, int32_t* compCode, int32_t* reason) {
    *compCode = JXCC_OK;
    *reason = JXRC_NONE;
    if (!cursor->countTaken) {
        if (!cursor->message || cursor->size < PCF_HEADER_LENGTH) {
            PCFxFail(compCode, reason, JXRCCF_CFH_LENGTH_ERROR);
            return;
        }
        int32_t n = PCFxGet(cursor->message + offsetof(PCFHeader, ParameterCount));
        if (n < 0) {
            PCFxFail(compCode, reason, JXRCCF_CFH_PARM_COUNT_ERROR);
            return;
        }
        cursor->remaining = n;
        cursor->countTaken = 1;
    }
    if (cursor->remaining <= 0) {
        PCFxFail(compCode, reason, PCF_RC_NO_MORE_PARMS);
        return;
    }
    if (cursor->position < PCF_HEADER_LENGTH || cursor->position > cursor->size) {
        PCFxFail(compCode, reason, JXRCCF_CFH_PARM_COUNT_ERROR);
        return;
    }
    const char* p = cursor->message + cursor->position;
    PCFxParm parm;
    int32_t rc = PCFxCheckParm(p, int64_t(cursor->size) - cursor->position, &parm);
    // Byte strings are located by PCFMsgFind only; the reader stops at them.
    if (!rc && parm.type == PCF_BYTE_STRING) rc = JXRCCF_CFH_TYPE_ERROR;
    if (rc) {
        PCFxFail(compCode, reason, rc);
        return;
    }
    *type = parm.type;
    if (parm.type != PCF_MARKER) {
        *parameterId = parm.parameterId;
        *count = parm.count;
        *length = parm.valueLength;
        *value = const_cast<char*>(p + parm.valueOffset);
    }
    cursor->position += parm.strucLength;
    cursor->remaining--;
}

bool PCFMsgNextParm(PCFMsgCursor* cursor, PCFMsgParm* parm, int32_t* reason) {
    int32_t compCode;
    PCFMsgNext(cursor, &parm->count, &parm->length, &parm->type, &parm->id, &parm->value, &compCode,
               reason);
    return *reason != PCF_RC_NO_MORE_PARMS && compCode != JXCC_FAILED;
}

int32_t PCFMsgCheckParm(const void* parameter, int64_t room, PCFParmInfo* info) {
    return PCFxCheckParm(static_cast<const char*>(parameter), room, info);
}

void* PCFMsgFind(const void* message, int32_t** lengthField, int32_t parameterId,
                 int32_t searchLength, int32_t* valueLength) {
    if (!message || searchLength < PCF_HEADER_LENGTH) return nullptr;
    const char* base = static_cast<const char*>(message);
    int64_t position = PCF_HEADER_LENGTH;
    while (position < searchLength) {
        const char* p = base + position;
        PCFxParm parm;
        // A structure of a type without a layout here, or a malformed one, ends the search:
        // nothing behind it can be located safely.
        if (PCFxCheckParm(p, searchLength - position, &parm)) return nullptr;
        if (parm.type != PCF_MARKER && parm.parameterId == parameterId) {
            // An integer list answers the bytes its count covers, not the structure's room.
            *valueLength = parm.type == PCF_INTEGER_LIST ? parm.count * 4 : parm.valueLength;
            if (lengthField && parm.lengthOffset >= 0)
                *lengthField = reinterpret_cast<int32_t*>(const_cast<char*>(p + parm.lengthOffset));
            return const_cast<char*>(p + parm.valueOffset);
        }
        position += parm.strucLength;
    }
    return nullptr;
}
