// Reading the fields of list entries (listarea.h): the layout of a field by its column's field
// type, walked in column order.
#include "listarea.h"

#include <cstring>

namespace {

// Copied byte by byte because fields are packed without padding: after a text of odd length the
// next field starts at an odd address.
uint16_t LFxGet16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

} // namespace

// Integer 14 is a 10-byte head and a 4-byte value, real 18 the same head and 8 bytes; text and
// lists have a 12-byte head before their data, and LFC_STRUCT17 is 12 plus a fixed 50.
int32_t PCFListFieldEmptySize(PCFListClass c) {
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

bool PCFReadListField(const AttributeDef* attribute, uint8_t* p, const uint8_t* end,
                      ListFieldView* view) {
    *view = {};
    view->fieldType = attribute->fieldType;
    view->field = p;
    PCFListClass c = PCFListFieldClass(attribute->fieldType);
    int32_t size = PCFListFieldEmptySize(c);
    if (c == LFC_NONE) return true;
    // The fixed part must fit before its state and length words are read; the variable part is
    // checked again below, once its length is known.
    if (end - p < size) return false;
    view->state = LFxGet16(p);
    switch (c) {
    case LFC_INTEGER:
        std::memcpy(&view->value, p + 10, 4);
        break;
    case LFC_REAL:
        std::memcpy(&view->real, p + 10, 8);
        break;
    case LFC_TEXT:
        view->textLength = LFxGet16(p + 2);
        size += view->textLength;
        view->text = reinterpret_cast<const char*>(p + 12);
        break;
    case LFC_INT_LIST:
        view->listCount = LFxGet16(p + 2);
        size += 4 * view->listCount;
        view->list = reinterpret_cast<const int32_t*>(p + 12);
        break;
    case LFC_STRUCT17:
        view->textLength = LFxGet16(p + 2) > 50 ? 50 : LFxGet16(p + 2);
        view->text = reinterpret_cast<const char*>(p + 12);
        break;
    default:
        break;
    }
    // On false the view is already partly filled, so callers must not use it. A text of 5
    // characters needs 12 + 5 = 17 bytes.
    if (end - p < size) return false;
    view->size = size;
    return true;
}

bool PCFEntryField(ListArea* area, ListEntry* entry, int column, ListFieldView* view) {
    if (!area || !entry || column < 0 || column >= area->columns) return false;
    ListColumnCopy* columns = PCFAreaColumns(area);
    uint8_t* p = PCFEntryFields(entry);
    const uint8_t* end = reinterpret_cast<uint8_t*>(entry) + entry->length;
    // No offsets are stored: a field's place is the sum of the sizes before it, so one unreadable
    // field hides those after it.
    for (int i = 0; i <= column; ++i) {
        if (!PCFReadListField(columns[i].attribute, p, end, view)) return false;
        if (i == column) return true;
        p += view->size;
    }
    return false;
}

bool PCFEntryFieldById(ListArea* area, ListEntry* entry, int32_t parameterId, ListFieldView* view,
                       int* column) {
    if (!area || !entry) return false;
    ListColumnCopy* columns = PCFAreaColumns(area);
    uint8_t* p = PCFEntryFields(entry);
    const uint8_t* end = reinterpret_cast<uint8_t*>(entry) + entry->length;
    for (int i = 0; i < area->columns && columns[i].attribute; ++i) {
        if (!PCFReadListField(columns[i].attribute, p, end, view)) return false;
        // The first column with the id wins when several have it.
        if (columns[i].attribute->parameterId == parameterId) {
            if (column) *column = i;
            return true;
        }
        p += view->size;
    }
    return false;
}

// Zeros give a cleared state and length 0. The caller must guarantee the room, as no end is
// passed.
void SkipRecordField(const AttributeDef* attribute, uint8_t** position) {
    int32_t size = PCFListFieldEmptySize(PCFListFieldClass(attribute->fieldType));
    std::memset(*position, 0, static_cast<size_t>(size));
    *position += size;
}
