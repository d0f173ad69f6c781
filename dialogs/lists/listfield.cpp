// Reading the fields of list entries (listarea.h): the layout of a field by its column's field
// type, walked in column order.
#include "listarea.h"

#include <cstring>

// Finds one field of a list entry, by column index or by parameter id. An entry stores no field
// offsets, and text and list fields vary in size, so both lookups walk from the first field and
// add the size PCFReadListField reports. A field running past the entry's length ends the walk
// with false.
bool PCFEntryField(ListArea* area, ListEntry* entry, int column, ListFieldView* view) {
    if (!area || !entry || column < 0 || column >= area->columns) return false;
    ListColumnCopy* columns = PCFAreaColumns(area);
    uint8_t* p = PCFEntryFields(entry);
    const uint8_t* end = reinterpret_cast<uint8_t*>(entry) + entry->length;
    for (int i = 0; i <= column; ++i) {
        if (!PCFReadListField(columns[i].attribute, p, end, view)) return false;
        if (i == column) return true;
        p += view->size;
    }
    return false;
}

// The first column with the id wins; column may be null. After false, the view may hold another
// field's values.
bool PCFEntryFieldById(ListArea* area, ListEntry* entry, int32_t parameterId, ListFieldView* view,
                       int* column) {
    if (!area || !entry) return false;
    ListColumnCopy* columns = PCFAreaColumns(area);
    uint8_t* p = PCFEntryFields(entry);
    const uint8_t* end = reinterpret_cast<uint8_t*>(entry) + entry->length;
    for (int i = 0; i < area->columns && columns[i].attribute; ++i) {
        if (!PCFReadListField(columns[i].attribute, p, end, view)) return false;
        if (columns[i].attribute->parameterId == parameterId) {
            if (column) *column = i;
            return true;
        }
        p += view->size;
    }
    return false;
}

// The zeroed state lacks LF_PRESENT, so readers see no value. Types without fields write nothing.
void SkipRecordField(const AttributeDef* attribute, uint8_t** position) {
    int32_t size = PCFListFieldEmptySize(PCFListFieldClass(attribute->fieldType));
    std::memset(*position, 0, static_cast<size_t>(size));
    *position += size;
}
