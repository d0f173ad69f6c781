// A text stored into a record's field as the operator's input is: parsed by field type,
// checked against the attribute's limits and value table, with the field's state bits. The
// fields pane's editor, the default values and the callers that fill a record from text use
// it; what concerns the dialog window (its editor, extended-list mode, recent values, the
// status line) stays with the dialog.
#include "pcfrec.h"

#include <cerrno>
#include <cstdint>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cs.h"
#include "pcftab.h"
#include "textutil.h"

namespace {

// The size PCFStoreFieldText demands of its callers' errorText. Every message is cut to it, so a
// long label cannot run past the buffer.
constexpr size_t PCFX_ERROR_ROOM = 200;
// A new list block has room for this many elements, and a full one grows by as many: 5 names, then
// 10, then 15.
constexpr int16_t PCFX_NAME_LIST_STEP = 5;
constexpr int16_t PCFX_INT_LIST_STEP = 10;

void PCFxError(char* errorText, const char* format, const AttributeDef* a) {
    // format must hold exactly one %s, which takes the attribute's label.
    snprintf(errorText, PCFX_ERROR_ROOM, format, a->label);
}

void PCFxRangeError(char* errorText, const AttributeDef* a) {
    snprintf(errorText, PCFX_ERROR_ROOM, "The value of '%s' should be between %ld and %ld.",
             a->label, static_cast<long>(a->minimum), static_cast<long>(a->maximum));
}

void PCFxSetBits(ObjectRecord* record, const FieldEntry* field, uint16_t set, uint16_t clear) {
    uint16_t s = PCFFieldState(record, field);
    // Clearing comes after setting, so a bit named in both ends up off. Bits named in neither keep
    // their state.
    PCFSetFieldState(record, field, static_cast<uint16_t>((s | set) & ~clear));
}

// A decimal number filling the whole text.
bool PCFxNumber(const char* text, int32_t* value) {
    // strtol sets errno on overflow but never resets it, so an earlier error would otherwise make
    // a good number fail.
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    // Refuses a text without digits, one with anything after the number such as "12a", and one
    // beyond 32 bits such as "2147483648". The limits are tested as well as ERANGE because long
    // has 64 bits on some platforms.
    if (end == text || *end || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
    *value = static_cast<int32_t>(v);
    return true;
}

// The value-table row named by a text (label or keyword, ignoring case, any mask); the row
// standing for no value is never chosen.
const ValueEntry* PCFxNamedValue(const AttributeDef* a, const char* text) {
    return PCFFindValueByText(a->values, PCF_MASK_UNKNOWN_LOW, PCF_MASK_UNKNOWN_HIGH, text);
}

int PCFxStoreInt(FieldEntry* field, ObjectRecord* record, const char* v, char* errorText) {
    const AttributeDef* a = field->attribute;
    // An empty text clears the field: the value becomes -1 and the state bits drop, so the field
    // counts neither as changed nor as holding a value.
    if (!v[0]) {
        PCFSetFieldInt(record, field, -1);
        PCFxSetBits(record, field, 0,
                    PCF_ST_CHANGED | PCF_ST_RECEIVED | PCF_ST_VALUE | PCF_ST_REFUSED);
        return 0;
    }
    int32_t value = 0;
    // Plain integers are read as digits only. The other types look in the value table first, and
    // of these only PCF_FT_NAMED_INTEGER may fall back to digits.
    bool number = a->fieldType == PCF_FT_INTEGER || a->fieldType == PCF_FT_LARGE_INTEGER;
    if (!number) {
        if (const ValueEntry* row = PCFxNamedValue(a, v)) {
            value = row->value;
        } else if (a->fieldType == PCF_FT_NAMED_INTEGER) {
            number = true;
        } else {
            PCFxError(errorText, "Invalid value for field '%s'.", a);
            PCFxSetBits(record, field, PCF_ST_REFUSED, 0);
            return 1;
        }
    }
    if (number && !PCFxNumber(v, &value)) {
        PCFxError(errorText, "Invalid value for field '%s'.", a);
        PCFxSetBits(record, field, PCF_ST_REFUSED, 0);
        return 1;
    }
    // The value the field holds already changes nothing, even one outside the attribute's
    // range as a queue manager may report it.
    if (PCFFieldIsSet(record, field) && PCFFieldInt(record, field) == value) {
        PCFxSetBits(record, field, 0, PCF_ST_REFUSED);
        return 0;
    }
    // Only typed digits are held to the range, as a value from the table is valid by being there.
    // With limits 0 and 100, "150" is refused and the field keeps its old value.
    if (number && (value < a->minimum || value > a->maximum)) {
        PCFxRangeError(errorText, a);
        PCFxSetBits(record, field, PCF_ST_REFUSED, 0);
        return 1;
    }
    PCFSetFieldInt(record, field, value);
    PCFxSetBits(record, field, PCF_ST_CHANGED | PCF_ST_VALUE, PCF_ST_REFUSED);
    return 0;
}

// A text longer than the field holds: refused whole, never cut (a cut name would name another
// object), whatever the text came from.
int PCFxTooLong(FieldEntry* field, ObjectRecord* record, char* errorText) {
    PCFxError(errorText, "Invalid value for field '%s'.", field->attribute);
    PCFxSetBits(record, field, PCF_ST_REFUSED, 0);
    return 1;
}

int PCFxStoreText(FieldEntry* field, ObjectRecord* record, const char* v, char* errorText) {
    const AttributeDef* a = field->attribute;
    size_t room = a->maximum > 0 ? static_cast<size_t>(a->maximum) : 0;
    char* stored = reinterpret_cast<char*>(PCFFieldBytes(record, field));
    size_t n = std::strlen(v);
    if (n > room) return PCFxTooLong(field, record, errorText);
    bool empty = n == 0;
    // Compared before anything is written, since the old text is overwritten below. strnlen keeps
    // the comparison within the field.
    bool same = strnlen(stored, room) == n && std::memcmp(stored, v, n) == 0;
    if (empty) {
        PCFxSetBits(record, field, 0, PCF_ST_VALUE);
    } else {
        PCFxSetBits(record, field, PCF_ST_VALUE, 0);
    }
    // Storing the same text again does not mark the field as changed.
    if (same && PCFFieldIsSet(record, field)) return 0;
    // A changed name is recorded in a bit of its own besides PCF_ST_CHANGED. It must be set while
    // same still tells about the old text.
    if (!same && a->fieldType == PCF_FT_NAME) PCFxSetBits(record, field, PCF_ST_NAME_CHANGED, 0);
    // The record keeps one byte more than the field's length, so a text that fills the field still
    // ends in a NUL. Clearing it all also removes the tail of a longer old text.
    std::memset(stored, 0, room + 1);
    if (empty && room) {
        // An empty text is kept as one blank, which the password display reads as no password.
        stored[0] = ' ';
    } else {
        std::memcpy(stored, v, n);
    }
    PCFxSetBits(record, field, PCF_ST_CHANGED, PCF_ST_REFUSED);
    return 0;
}

// One element more at the end of a list block, the block replaced by one with step more
// elements when it is full; false (with the message) when storage runs out.
template <typename List, typename Grow>
bool PCFxAppend(ObjectRecord* record, const FieldEntry* field, List** list, int32_t step,
                char* errorText, Grow grow) {
    // On failure the old block, its count and the field's pointer stay as they were, so the list
    // remains usable.
    if ((*list)->count >= (*list)->capacity) {
        List* bigger = grow(*list, (*list)->capacity + step);
        if (!bigger) {
            snprintf(errorText, PCFX_ERROR_ROOM, "Out of memory");
            return false;
        }
        // The old block is freed only after grow has copied its elements. The caller's pointer and
        // the field's must then both move to the new block, or one of them would be left pointing
        // at freed storage.
        CSFreeMem(*list);
        *list = bigger;
        PCFSetFieldBlock(record, field, bigger);
    }
    // Only the count grows here. The caller must fill the new last element at once.
    ++(*list)->count;
    return true;
}

// A name-list block with room for capacity elements of l bytes, the old elements kept.
PCFNameList* PCFxGrowNames(PCFNameList* old, int32_t l, int32_t capacity) {
    // Calculated in 64 bits so that many wide elements cannot overflow. The limit on capacity is
    // there because the block keeps it in 16 bits.
    int64_t size = static_cast<int64_t>(capacity) * l + PCF_NAME_LIST_HEAD;
    if (capacity > 32766 || size > 0x7FFFFFFF) return nullptr;
    auto* list = static_cast<PCFNameList*>(CSGetMem(static_cast<size_t>(size)));
    if (!list) return nullptr;
    list->size = static_cast<int32_t>(size);
    list->capacity = static_cast<int16_t>(capacity);
    list->count = 0;
    // Elements are padded with blanks and not ended by a NUL, so unused ones start out blank.
    std::memset(list->elements, ' ', static_cast<size_t>(capacity) * static_cast<size_t>(l));
    if (old) {
        list->count = old->count;
        // Only the elements in use are copied. The old block still belongs to the caller, and
        // PCFxAppend frees it.
        std::memcpy(list->elements, old->elements,
                    static_cast<size_t>(old->count) * static_cast<size_t>(l));
    }
    return list;
}

int PCFxStoreName(FieldEntry* field, ObjectRecord* record, char* v, int element, int add,
                  char* errorText) {
    const AttributeDef* a = field->attribute;
    int32_t l = a->maximum > 0 ? a->maximum : 1;
    size_t n = std::strlen(v);
    // On a field with PCF_FE_EXTENDED_ONLY a final '+' is not part of the name and is cut off in v
    // itself, which is why v is not const. A lone "+" thus counts as an empty text.
    if (n && v[n - 1] == '+' && (field->flags & PCF_FE_EXTENDED_ONLY)) v[--n] = '\0';
    auto* list = static_cast<PCFNameList*>(PCFFieldBlock(record, field));
    // The block is made on first use, so the code below can rely on having one.
    if (!list) {
        list = PCFxGrowNames(nullptr, l, PCFX_NAME_LIST_STEP);
        if (!list) {
            snprintf(errorText, PCFX_ERROR_ROOM, "Out of memory");
            return 1;
        }
        PCFSetFieldBlock(record, field, list);
    }
    // Captures list by reference, so it finds the elements of the new block after PCFxAppend has
    // replaced the old one.
    auto at = [&](int i) {
        return list->elements + static_cast<size_t>(i) * static_cast<size_t>(l);
    };
    if (!n) {
        // An empty text removes the element and closes the gap: with A, B, C and element 1, C
        // moves down, the count becomes 2 and the third place is blanked. An element out of range
        // removes nothing.
        if (element >= 0 && element < list->count) {
            std::memmove(at(element), at(element + 1),
                         static_cast<size_t>(list->count - element - 1) * static_cast<size_t>(l));
            --list->count;
            std::memset(at(list->count), ' ', static_cast<size_t>(l));
        }
        // The value bit stays on even when the last name is gone, so an emptied list still counts
        // as a value.
        PCFxSetBits(record, field, PCF_ST_CHANGED | PCF_ST_VALUE, 0);
        return 0;
    }
    if (n > static_cast<size_t>(l)) return PCFxTooLong(field, record, errorText);
    if (add) {
        for (int i = 0; i < list->count; ++i) {
            const char* e = at(i);
            // The character after the match must be a blank, or "AB" would be taken for "ABC". A
            // name of full width has no such character within its element, so the length is tested
            // first.
            if (std::memcmp(e, v, n) == 0 && (n == static_cast<size_t>(l) || e[n] == ' '))
                return 0; // already in the list
        }
        element = list->count;
    }
    // A negative element means the first one, and one past the end becomes an append, so the list
    // never has gaps.
    if (element < 0) element = 0;
    if (element >= list->count) element = list->count;
    if (element == list->count && !PCFxAppend(record, field, &list, PCFX_NAME_LIST_STEP, errorText,
                                              [l](PCFNameList* old, int32_t capacity) {
                                                  return PCFxGrowNames(old, l, capacity);
                                              }))
        return 1;
    // Blanked first, so that a shorter name does not keep the end of the one it replaces.
    std::memset(at(element), ' ', static_cast<size_t>(l));
    std::memcpy(at(element), v, n);
    PCFxSetBits(record, field, PCF_ST_CHANGED | PCF_ST_VALUE, 0);
    return 0;
}

int PCFxStoreHex(FieldEntry* field, ObjectRecord* record, const char* v, char* errorText) {
    const AttributeDef* a = field->attribute;
    int32_t room = PCFFieldByteRoom(field);
    size_t digits = std::strlen(v);
    // Compared in whole bytes: with a room of 24, 50 digits are too long, while 49 pass here and
    // are refused below as an odd number.
    if (digits / 2 > static_cast<size_t>(room)) return PCFxTooLong(field, record, errorText);
    // Decoding goes into a local buffer, so a text with a bad digit leaves the stored bytes as
    // they were.
    uint8_t bytes[2 * 1024];
    if (room > static_cast<int32_t>(sizeof(bytes)) ||
        UtilHexDecode(bytes, v, static_cast<int>(2 * digits / 2)) != 0 || digits % 2) {
        PCFxError(errorText, "The value of '%s' should be hexidecimal.", a);
        PCFxSetBits(record, field, PCF_ST_REFUSED, 0);
        return 1;
    }
    int32_t n = static_cast<int32_t>(digits / 2);
    uint8_t* data = PCFFieldByteData(record, field);
    // The same length and bytes only lift an earlier refusal and do not mark the field as changed.
    if (PCFFieldByteLength(record, field) == n &&
        std::memcmp(data, bytes, static_cast<size_t>(n)) == 0) {
        PCFxSetBits(record, field, 0, PCF_ST_REFUSED);
        return 0;
    }
    // The whole room is cleared, so no bytes of a longer old value remain behind the new ones.
    std::memset(data, 0, static_cast<size_t>(room));
    std::memcpy(data, bytes, static_cast<size_t>(n));
    // The stored length sits 4 bytes into the field's value and must be written with the data, as
    // PCFFieldByteLength is what readers go by. "0A1F" stores the length 2.
    std::memcpy(PCFFieldBytes(record, field) + 4, &n, sizeof(n));
    // No bytes means no value: unlike an emptied list, the field then loses its value and changed
    // bits.
    if (n)
        PCFxSetBits(record, field, PCF_ST_CHANGED | PCF_ST_VALUE, PCF_ST_REFUSED);
    else
        PCFxSetBits(record, field, 0, PCF_ST_CHANGED | PCF_ST_VALUE | PCF_ST_REFUSED);
    return 0;
}

PCFIntList* PCFxGrowInts(PCFIntList* old, int32_t capacity) {
    // The block keeps its capacity in 16 bits, so a larger one is refused like a lack of storage.
    if (capacity > 32766) return nullptr;
    auto* list =
        static_cast<PCFIntList*>(CSGetMem(static_cast<size_t>(4 * capacity + PCF_INT_LIST_HEAD)));
    if (!list) return nullptr;
    list->capacity = static_cast<int16_t>(capacity);
    list->count = 0;
    // With no old block the list starts empty. Otherwise the elements in use are copied, and the
    // old block is left for the caller to free.
    if (old) {
        list->count = old->count;
        std::memcpy(list->elements, old->elements, 4 * static_cast<size_t>(old->count));
    }
    return list;
}

int PCFxStoreValueList(FieldEntry* field, ObjectRecord* record, const char* v, int element, int add,
                       char* errorText) {
    const AttributeDef* a = field->attribute;
    bool bits = a->fieldType == PCF_FT_BIT_SET;
    auto* list = static_cast<PCFIntList*>(PCFFieldBlock(record, field));
    if (!list) {
        list = PCFxGrowInts(nullptr, PCFX_INT_LIST_STEP);
        if (!list) {
            snprintf(errorText, PCFX_ERROR_ROOM, "Out of memory");
            return 1;
        }
        PCFSetFieldBlock(record, field, list);
    }
    // Closes the gap by moving the later values down one place. The index must be below count.
    auto remove = [&](int i) {
        std::memmove(&list->elements[i], &list->elements[i + 1],
                     4 * static_cast<size_t>(list->count - i - 1));
        --list->count;
    };
    if (!v[0]) {
        if (element >= 0 && element < list->count) {
            remove(element);
            // Removing the last value also drops the received and refused bits. The field is then
            // marked as changed and holding a value, which is how an empty list is told from an
            // unset one.
            if (list->count == 0) PCFxSetBits(record, field, 0, PCF_ST_RECEIVED | PCF_ST_REFUSED);
        }
        PCFxSetBits(record, field, PCF_ST_CHANGED | PCF_ST_VALUE, 0);
        return 0;
    }
    // Values are accepted by label or keyword only; digits are not read as a number here.
    const ValueEntry* row = PCFxNamedValue(a, v);
    if (!row) {
        PCFxError(errorText, "Invalid value for field '%s'.", a);
        PCFxSetBits(record, field, PCF_ST_REFUSED, 0);
        return 1;
    }
    // The row for -1 can be found by its text but is no member of a bit set, so it gets a message
    // of its own.
    if (bits && row->value == -1) {
        PCFxError(errorText, "Please choose a valid value for field '%s'.", a);
        PCFxSetBits(record, field, PCF_ST_REFUSED, 0);
        return 1;
    }
    // In a bit set 0 means none, so choosing it empties the list and adds no element. The display
    // turns an empty list back into that row's label.
    if (bits && row->value == 0) {
        list->count = 0;
        PCFxSetBits(record, field, PCF_ST_CHANGED | PCF_ST_VALUE, PCF_ST_REFUSED);
        return 0;
    }
    if (add) {
        for (int i = 0; i < list->count; ++i)
            if (list->elements[i] == row->value) return 0;
        // Adding a value already in the list changes nothing. A new one goes to the end, whatever
        // element the caller passed.
        element = list->count;
    }
    if (element < 0) element = 0;
    if (element >= list->count) {
        element = list->count;
        // PCFxAppend may replace the block, and list then points to the new one, so the value is
        // written only afterwards.
        if (!PCFxAppend(record, field, &list, PCFX_INT_LIST_STEP, errorText, PCFxGrowInts))
            return 1;
    } else if (PCFFieldIsSet(record, field) && list->elements[element] == row->value) {
        return 0;
    }
    list->elements[element] = row->value;
    PCFxSetBits(record, field, PCF_ST_CHANGED | PCF_ST_VALUE, PCF_ST_REFUSED);
    return 0;
}

// The text replaces the whole list, so there is no element or add here as there is for the other
// lists.
int PCFxStoreIntegers(FieldEntry* field, ObjectRecord* record, const char* v, char* errorText) {
    const AttributeDef* a = field->attribute;
    auto* list = static_cast<PCFIntList*>(PCFFieldBlock(record, field));
    if (!v[0]) {
        // The block is kept for later use and only its count goes to 0.
        if (list) list->count = 0;
        PCFxSetBits(record, field, 0,
                    PCF_ST_CHANGED | PCF_ST_RECEIVED | PCF_ST_VALUE | PCF_ST_REFUSED);
        return 0;
    }
    // All numbers are read into this array before the list is touched, so one bad part leaves the
    // old list whole.
    int32_t values[256];
    int n = 0;
    char part[32];
    for (const char* p = v;;) {
        const char* comma = std::strchr(p, ',');
        size_t len = comma ? static_cast<size_t>(comma - p) : std::strlen(p);
        // A part must fit its buffer with the terminator, so 31 characters at most, blanks
        // included. A 257th number is refused, not dropped.
        if (len >= sizeof(part) || n >= static_cast<int>(std::size(values))) {
            PCFxError(errorText, "Invalid value for field '%s'.", a);
            PCFxSetBits(record, field, PCF_ST_REFUSED, 0);
            return 1;
        }
        std::memcpy(part, p, len);
        part[len] = '\0';
        char* t = UtilTrimBlanks(part);
        // "10, 20" gives 10 and 20, while "10,,20" and a comma at the end are refused, because an
        // empty part has no digits.
        if (!PCFxNumber(t, &values[n])) {
            PCFxError(errorText, "Invalid value for field '%s'.", a);
            PCFxSetBits(record, field, PCF_ST_REFUSED, 0);
            return 1;
        }
        ++n;
        if (!comma) break;
        p = comma + 1;
    }
    // Never less than the usual first size: 3 numbers ask for 10 places, 14 ask for 14.
    int32_t capacity = n > PCFX_INT_LIST_STEP ? n : PCFX_INT_LIST_STEP;
    // Has to be worked out before the block is replaced or overwritten below.
    bool same = list && list->count == n &&
                std::memcmp(list->elements, values, 4 * static_cast<size_t>(n)) == 0;
    if (!list || list->capacity < capacity) {
        // Nothing is copied from the old block, as all its values are about to be replaced. It is
        // freed only once the new one exists, so a failure keeps the old list.
        PCFIntList* fresh = PCFxGrowInts(nullptr, capacity);
        if (!fresh) {
            snprintf(errorText, PCFX_ERROR_ROOM, "Out of memory");
            return 1;
        }
        if (list) CSFreeMem(list);
        list = fresh;
        PCFSetFieldBlock(record, field, list);
    }
    std::memcpy(list->elements, values, 4 * static_cast<size_t>(n));
    list->count = static_cast<int16_t>(n);
    // The same numbers in the same order do not mark the field as changed.
    if (!same) PCFxSetBits(record, field, PCF_ST_CHANGED | PCF_ST_VALUE, PCF_ST_REFUSED);
    return 0;
}

} // namespace

int PCFStoreFieldText(FieldEntry* field, ObjectRecord* record, const char* text, int element,
                      int add, char* errorText) {
    // Cleared first, so errorText is empty after success. The caller must always pass a buffer.
    errorText[0] = '\0';
    if (!field || !field->attribute || !record || !PCFFieldHasStorage(field)) return 0;
    // Leading blanks go unless the field keeps them, trailing blanks always.
    size_t length = text ? std::strlen(text) : 0;
    // Texts up to 1023 characters use the stack and longer ones are allocated. The length is that
    // of the untrimmed text, so the copy below always fits.
    char small[1024];
    char* v = length < sizeof(small) ? small : static_cast<char*>(CSGetMem(length + 1));
    if (!v) {
        snprintf(errorText, PCFX_ERROR_ROOM, "Out of memory");
        return 1;
    }
    const char* from = text ? text : "";
    if (!(field->flags & PCF_FE_KEEP_BLANKS))
        while (*from == ' ')
            ++from;
    std::strcpy(v, from);
    size_t n = std::strlen(v);
    // A text of blanks only ends up empty, which the store functions take as a request to clear
    // the field or remove the list element.
    while (n && (v[n - 1] == ' ' || v[n - 1] == '\t' || v[n - 1] == '\n' || v[n - 1] == '\r'))
        v[--n] = '\0';

    int rc = 0;
    // All integer types share one case, and PCFxStoreInt tells them apart again by the attribute's
    // own type.
    switch (PCFIsIntegerType(field->attribute->fieldType) ? int{PCF_FT_INTEGER}
                                                          : int{field->attribute->fieldType}) {
    case PCF_FT_INTEGER:
        rc = PCFxStoreInt(field, record, v, errorText);
        break;
    case PCF_FT_STRING:
    case PCF_FT_NAME:
    case PCF_FT_DATE_TIME:
        rc = PCFxStoreText(field, record, v, errorText);
        break;
    case PCF_FT_NAME_LIST:
    case PCF_FT_STRING_LIST:
        rc = PCFxStoreName(field, record, v, element, add, errorText);
        break;
    case PCF_FT_HEX_BYTES:
    case PCF_FT_BYTES:
        rc = PCFxStoreHex(field, record, v, errorText);
        break;
    case PCF_FT_ENUM_LIST:
    case PCF_FT_BIT_SET:
        rc = PCFxStoreValueList(field, record, v, element, add, errorText);
        break;
    case PCF_FT_INTEGER_LIST:
        rc = PCFxStoreIntegers(field, record, v, errorText);
        break;
    default:
        break;
    }
    // Each case ends in break and not in return, so that an allocated copy is freed on the error
    // paths too.
    if (v != small) CSFreeMem(v);
    return rc;
}
