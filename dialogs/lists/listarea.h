// The list area: one growable block per list reply of a dialog side, holding its column part
// (sizes, measured widths, heading widths and a copy of the column list) and one entry per
// object, each with one field per column. Every position inside is relative to the block,
// which moves when it grows. Whoever shows, compares, exports or acts on list entries reads
// them through these layouts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "pcfdlg.h"
#include "pcftables.h"

static_assert(sizeof(void*) == 4, "list areas hold 32-bit pointers");

#pragma pack(push, 1)
struct ListArea {
    uint32_t allocated;
    uint32_t used;   // the end of the last complete entry
    uint16_t key;    // the request sequence the area was built for
    uint16_t count;  // entries
    int16_t columns; // n
    uint16_t flags;  // LA_ bits
};
// Per column: the drawn width (characters, screen pixels, print pixels).
struct ListColumnSize {
    uint16_t chars;
    uint16_t screen;
    uint16_t print;
};
// Per column: the widest value (characters, print pixels, screen pixels).
struct ListColumnWidth {
    uint16_t chars;
    uint16_t print;
    uint16_t screen;
};
// Per column: the three heading texts (label, column title, script keyword).
struct ListHeadingWidth {
    uint16_t length[3];
    uint16_t print[3];
    uint16_t screen[3];
};
struct ListColumnCopy {
    AttributeDef* attribute; // null ends the copy
    uint16_t columnWord;
};
struct ListEntry {
    uint16_t flags;        // LE_ bits
    uint16_t length;       // of the whole entry
    uint32_t textColour;   // with LE_TEXT_COLOUR
    uint32_t backColour;   // with LE_BACK_COLOUR
    uint32_t namePosition; // of the name field from the entry start, 0 when none
    uint32_t index;        // in its area, from 0
    ListEntry* link;       // the chain of selected entries
    DialogSide* side;
    uint32_t key1; // own first sort key: integer or text address
    uint16_t key1Length;
    uint16_t key2Length;
    uint32_t key2;
};
#pragma pack(pop)
static_assert(sizeof(ListArea) == 16 && sizeof(ListColumnSize) == 6 &&
                  sizeof(ListColumnWidth) == 6 && sizeof(ListHeadingWidth) == 18 &&
                  sizeof(ListColumnCopy) == 6 && sizeof(ListEntry) == 40,
              "the list area layout");

// Area flags.
constexpr uint16_t LA_OWN_KEYS = 0x1;  // the entries carry sort keys of their own
constexpr uint16_t LA_TRUNCATED = 0x2; // objects beyond the largest entry count were dropped

// Entry flags.
enum : uint16_t {
    LE_TEXT_COLOUR = 0x1,
    LE_BACK_COLOUR = 0x2,
    LE_OWN_KEY1 = 0x4,
    LE_KEY1_TEXT = 0x8,
    LE_DESCENDING = 0x10,
    LE_OWN_KEY2 = 0x20,
    LE_KEY2_TEXT = 0x40,
    LE_ONLY_A = 0x80,
    LE_ONLY_B = 0x100,
    LE_DIFFERS = 0x200,
    LE_FLASH = 0x400,
    LE_CELL_FLASH = 0x800,
};

// Field (cell) state bits.
enum : uint16_t {
    LF_PRESENT = 0x1,
    LF_SEPARATED = 0x2, // a list value holding item separators
    LF_DIFFERS_DEFAULT = 0x8,
    LF_TEXT_COLOUR = 0x10,
    LF_BACK_COLOUR = 0x20,
    LF_FLASH = 0x40,
    LF_FROM_SCRIPT = 0x80,
    LF_NOT_RECEIVED = 0x100,
};
// The byte between the items of a list value.
constexpr char LIST_ITEM_SEPARATOR = '\x05';
// Characters of a list value after which the rest is left out (marked '+').
constexpr int32_t LIST_VALUE_LIMIT = 500;
// The longest text one field holds; values beyond it are cut.
constexpr int32_t LIST_TEXT_LIMIT = 8000;
// The most entries one area holds.
constexpr int32_t LIST_ENTRY_LIMIT = 0xFFFF;

// The fixed part of an area with n columns; the first entry begins there.
constexpr uint32_t PCFAreaHeadSize(int n) {
    return 36u * static_cast<uint32_t>(n) + 22u;
}
inline uint8_t* PCFAreaBase(ListArea* area) {
    return reinterpret_cast<uint8_t*>(area);
}
inline ListColumnSize* PCFAreaSizes(ListArea* area) {
    return reinterpret_cast<ListColumnSize*>(PCFAreaBase(area) + 16);
}
inline ListColumnWidth* PCFAreaWidths(ListArea* area) {
    return reinterpret_cast<ListColumnWidth*>(PCFAreaBase(area) + 16 + 6 * area->columns);
}
inline ListHeadingWidth* PCFAreaHeadings(ListArea* area) {
    return reinterpret_cast<ListHeadingWidth*>(PCFAreaBase(area) + 16 + 12 * area->columns);
}
inline ListColumnCopy* PCFAreaColumns(ListArea* area) {
    return reinterpret_cast<ListColumnCopy*>(PCFAreaBase(area) + 16 + 30 * area->columns);
}
inline ListEntry* PCFAreaFirstEntry(ListArea* area) {
    if (!area || !area->count) return nullptr;
    return reinterpret_cast<ListEntry*>(PCFAreaBase(area) + PCFAreaHeadSize(area->columns));
}
inline ListEntry* PCFAreaNextEntry(ListArea* area, ListEntry* entry) {
    uint8_t* next = reinterpret_cast<uint8_t*>(entry) + entry->length;
    if (entry->length == 0 || next >= PCFAreaBase(area) + area->used) return nullptr;
    return reinterpret_cast<ListEntry*>(next);
}
inline uint8_t* PCFEntryFields(ListEntry* entry) {
    return reinterpret_cast<uint8_t*>(entry) + sizeof(ListEntry);
}

// The layout classes of fields, by the column's field type, and the size of an empty one.
enum PCFListClass { LFC_NONE, LFC_INTEGER, LFC_REAL, LFC_TEXT, LFC_INT_LIST, LFC_STRUCT17 };
// The class of each field type from 0 to 25 (types without fields, and any other, none).
inline constexpr PCFListClass PCFListClassOfType[26] = {
    LFC_NONE,    LFC_INTEGER,  LFC_INTEGER, LFC_INTEGER, LFC_TEXT,     LFC_TEXT,     //  0- 5
    LFC_TEXT,    LFC_TEXT,     LFC_TEXT,    LFC_TEXT,    LFC_NONE,     LFC_NONE,     //  6-11
    LFC_NONE,    LFC_INTEGER,  LFC_INTEGER, LFC_INTEGER, LFC_INTEGER,  LFC_STRUCT17, // 12-17
    LFC_REAL,    LFC_INT_LIST, LFC_INTEGER, LFC_INTEGER, LFC_INT_LIST, LFC_TEXT,     // 18-23
    LFC_INTEGER, LFC_TEXT,                                                           // 24-25
};
static_assert(PCFListClassOfType[17] == LFC_STRUCT17 && PCFListClassOfType[18] == LFC_REAL &&
                  PCFListClassOfType[22] == LFC_INT_LIST && PCFListClassOfType[25] == LFC_TEXT,
              "the field classes by type");
// In line: it is asked for every field of every entry.
inline PCFListClass PCFListFieldClass(int16_t type) {
    return type >= 0 && type < 26 ? PCFListClassOfType[type] : LFC_NONE;
}

// The bytes an empty field of the class takes in an entry; in line, as PCFReadListField below.
constexpr int32_t PCFListFieldEmptySize(PCFListClass c) {
    switch (c) {
    case LFC_INTEGER:
        return 14;
    case LFC_REAL:
        return 18;
    case LFC_TEXT:
    case LFC_INT_LIST:
        return 12;
    case LFC_STRUCT17:
        return 62;
    default:
        return 0;
    }
}

// The value of one field as the readers of an area see it.
struct ListFieldView {
    uint16_t state;
    int16_t fieldType;
    int32_t size;     // bytes the field takes in the entry
    int32_t value;    // integer class
    double real;      // type 18
    const char* text; // text class and type 17 (not terminated)
    int32_t textLength;
    const int32_t* list; // integer lists (may be unaligned: read with memcpy)
    int32_t listCount;
    uint8_t* field; // the field itself
};
// Reads the field at p for the attribute; false when it does not fit before end. In line: the
// list update, the exports and the list painters read every field of every entry.
inline bool PCFReadListField(const AttributeDef* attribute, uint8_t* p, const uint8_t* end,
                             ListFieldView* view) {
    auto get16 = [](const uint8_t* at) {
        uint16_t v;
        std::memcpy(&v, at, 2);
        return v;
    };
    // Member by member: the compiler clears a whole record with a string instruction, which
    // is slow to start, and every field of every entry is read.
    view->state = 0;
    view->fieldType = attribute->fieldType;
    view->size = 0;
    view->value = 0;
    view->real = 0;
    view->text = nullptr;
    view->textLength = 0;
    view->list = nullptr;
    view->listCount = 0;
    view->field = p;
    PCFListClass c = PCFListFieldClass(attribute->fieldType);
    int32_t size = PCFListFieldEmptySize(c);
    if (c == LFC_NONE) return true;
    if (end - p < size) return false;
    view->state = get16(p);
    switch (c) {
    case LFC_INTEGER:
        std::memcpy(&view->value, p + 10, 4);
        break;
    case LFC_REAL:
        std::memcpy(&view->real, p + 10, 8);
        break;
    case LFC_TEXT:
        view->textLength = get16(p + 2);
        size += view->textLength;
        view->text = reinterpret_cast<const char*>(p + 12);
        break;
    case LFC_INT_LIST:
        view->listCount = get16(p + 2);
        size += 4 * view->listCount;
        view->list = reinterpret_cast<const int32_t*>(p + 12);
        break;
    case LFC_STRUCT17:
        view->textLength = get16(p + 2) > 50 ? 50 : get16(p + 2);
        view->text = reinterpret_cast<const char*>(p + 12);
        break;
    default:
        break;
    }
    if (end - p < size) return false;
    view->size = size;
    return true;
}
// The field of column index of an entry, or false.
bool PCFEntryField(ListArea* area, ListEntry* entry, int column, ListFieldView* view);

// The field of the column with the parameter id (and that column's index), or false.
bool PCFEntryFieldById(ListArea* area, ListEntry* entry, int32_t parameterId, ListFieldView* view,
                       int* column);

// Writes an empty field of the attribute's type at *position and advances it.
void SkipRecordField(const AttributeDef* attribute, uint8_t** position);

// Lets go of an area the side showed: kept as the side's spare for the replies of its next
// request (the spare it held before is freed). GUI thread.
void PCFReleaseSideArea(DialogSide* side, ListArea* area);

// Frees the areas of one side, and of every side of a dialog.
void PCFFreeSideAreas(DialogSide* side);

// Shifts a put date ("YYYYMMDD") and put time ("HHMMSSTH") of 8 characters each together by
// the configured local time offset; false when they cannot be shifted (both stay).
bool PCFLocalPutTime(char* date, char* time);

// Writes the area's shape to the trace file when tracing is on.
void PCFTraceListArea(ListArea* area, const char* label);
