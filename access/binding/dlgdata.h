// The object record's layout, as the object dialogs read and write it and the command engine
// reads the client channel definition's, and the data pane's record, which the script-command
// window writes its output lines into. The records hold 32-bit block pointers, so only the
// program's own (32-bit) build includes this.
#pragma once

#include <windows.h>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "dlgrecord.h"
#include "pcftables.h"
#include "winutil.h"

// ---------------------------------------------------------------------------------------------
// Object records: per field a 16-bit state word and its value laid out by field type at the
// field's record offset (the object dialogs read and write them; the command engine reads the
// client channel definition's).

static_assert(sizeof(void*) == 4, "records hold 32-bit block pointers");

// State word bits of a field.
enum : uint16_t {
    PCF_ST_CHANGED = 0x1,      // changed by the operator (or a default or generic value)
    PCF_ST_RECEIVED = 0x2,     // received from the queue manager
    PCF_ST_VALUE = 0x4,        // holds a value
    PCF_ST_NAME_CHANGED = 0x8, // the object name was changed by the operator
    PCF_ST_REFUSED = 0x10,     // the last typed value was refused
    PCF_ST_DIFFERS = 0x20,     // differs from the location's default object
    PCF_ST_SET = PCF_ST_CHANGED | PCF_ST_RECEIVED,
};

// Name-list block (types 6 and 7): size in bytes, capacity, count, then capacity elements of
// the attribute's length, blank-padded and not terminated.
struct PCFNameList {
    int32_t size;
    int16_t capacity;
    int16_t count;
    char elements[1];
};
constexpr int32_t PCF_NAME_LIST_HEAD = 8;
// Integer-list block (types 19, 22, 24).
struct PCFIntList {
    int16_t capacity;
    int16_t count;
    int32_t elements[1];
};
constexpr int32_t PCF_INT_LIST_HEAD = 4;
// Message block (type 10).
struct PCFMessageBlock {
    int32_t size;
    int32_t length;
    char data[1];
};
constexpr int32_t PCF_MESSAGE_HEAD = 8;

// The texts of fields whose value is a password, where they are shown or written.
constexpr const char* PCF_SECRET_TEXT = "********";

// Field access. A record is a block of its template's record size; the state word is at the
// field's record offset and the value follows it. Commands read every field of a record, so
// these are inline.
// True for field types that take no room in a record (and entries flagged so).
inline bool PCFFieldHasStorage(const FieldEntry* field) {
    if (!field || !field->attribute) return false;
    if (field->flags & (PCF_FE_NO_STORAGE_HIDDEN | PCF_FE_NO_STORAGE)) return false;
    switch (field->attribute->fieldType) {
    case PCF_FT_CONSTANT_LIST:
    case PCF_FT_STRUCT_16:
    case PCF_FT_STRUCT_17:
    case PCF_FT_STRUCT_18:
    case 20:
    case 21:
        return false;
    default:
        return true;
    }
}
inline uint16_t PCFFieldState(const ObjectRecord* record, const FieldEntry* field) {
    uint16_t state = 0;
    if (record && PCFFieldHasStorage(field))
        std::memcpy(&state, reinterpret_cast<const uint8_t*>(record) + field->recordOffset,
                    sizeof(state));
    return state;
}
inline void PCFSetFieldState(ObjectRecord* record, const FieldEntry* field, uint16_t state) {
    if (record && PCFFieldHasStorage(field))
        std::memcpy(reinterpret_cast<uint8_t*>(record) + field->recordOffset, &state,
                    sizeof(state));
}
// The value after the state word.
inline uint8_t* PCFFieldBytes(ObjectRecord* record, const FieldEntry* field) {
    return reinterpret_cast<uint8_t*>(record) + field->recordOffset + 2;
}
inline int32_t PCFFieldInt(const ObjectRecord* record, const FieldEntry* field) {
    int32_t v = 0;
    if (record && PCFFieldHasStorage(field))
        std::memcpy(&v, reinterpret_cast<const uint8_t*>(record) + field->recordOffset + 2,
                    sizeof(v));
    return v;
}
// True when a field is set (bit 0x1 or 0x2) and when its attribute holds a password.
inline bool PCFFieldIsSet(const ObjectRecord* record, const FieldEntry* field) {
    return (PCFFieldState(record, field) & PCF_ST_SET) != 0;
}
inline bool PCFFieldIsSecret(const FieldEntry* field) {
    return (field->flags & PCF_FE_PASSWORD) != 0;
}

// ---------------------------------------------------------------------------------------------
// The data pane of a dialog (the script-command window writes its output lines)

// One line of output with its flag word (0x1: a title line).
struct PCFOutputLine {
    std::string text;
    uint32_t flags;
};

// The data pane's record (the dialog's dataBlock): GUI thread.
struct PCFDataBlock {
    DialogWords* dialog;
    int width, height;
    ScrollState scroll; // first visible line, line count, visible lines
    int lineHeight;
    int charWidth;
    uint32_t repaint; // 0x1 width changed, 0x2 height changed
    bool outputLines; // the output-lines producer (else the message producer)
    std::vector<PCFOutputLine> output;
    char search[100]; // highlighted where it occurs
    int found = -1;   // the line the last search found (the script-command window's)
    HDC dc;           // of the paint pass
    int paintTop;
};
