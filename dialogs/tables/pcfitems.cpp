// The items of a list entry, the packed form in which a list reply holds one object: one item
// per column, each a 16-bit state word and the value laid out by the column's field type.
#include "pcfrec.h"

#include <cstring>

namespace {

// The fixed head of an item: state word, then the 16-bit length or count of texts and lists.
constexpr int32_t PCFX_ITEM_HEAD = 4;

} // namespace

int32_t PCFFieldSize(const AttributeDef* attribute, const void* item) {
    if (!attribute) return 0;
    uint16_t n = 0;
    if (item) std::memcpy(&n, static_cast<const uint8_t*>(item) + 2, sizeof(n));
    if (PCFIsIntegerType(attribute->fieldType)) return 14;
    if (PCFIsTextType(attribute->fieldType)) return 12 + n;
    switch (attribute->fieldType) {
    case PCF_FT_STRUCT_16:
    case 20:
    case 21:
    case PCF_FT_BIT_SET:
        return 14;
    case PCF_FT_ENUM_LIST:
    case PCF_FT_INTEGER_LIST:
        return 12 + 4 * n;
    case PCF_FT_STRUCT_17:
        return 62;
    case PCF_FT_STRUCT_18:
        return 18;
    default:
        return 0; // messages and constants are never list items
    }
}

const uint8_t* PCFFindFieldItem(const ListColumn* columns, const void* items, int32_t length,
                                int32_t parameterId, int* columnIndex,
                                const AttributeDef** attribute) {
    if (columnIndex) *columnIndex = -1;
    if (attribute) *attribute = nullptr;
    if (!columns || !items || length < 0) return nullptr;
    const uint8_t* p = static_cast<const uint8_t*>(items);
    int32_t offset = 0;
    for (int i = 0; columns[i].attribute; ++i) {
        if (length - offset < PCFX_ITEM_HEAD) return nullptr;
        int32_t size = PCFFieldSize(columns[i].attribute, p + offset);
        if (size <= 0 || size > length - offset) return nullptr;
        if (columns[i].attribute->parameterId == parameterId) {
            if (columnIndex) *columnIndex = i;
            if (attribute) *attribute = columns[i].attribute;
            return p + offset;
        }
        offset += size;
    }
    return nullptr;
}
