// The texts of a record's fields: as the fields pane and lists show them, and as script
// commands and the script export write them. Passwords are never given in the clear, except
// to the translation of a command that is sent.
#include "pcfrec.h"

#include <cstdio>
#include <cstring>

#include "pcfmsg.h"

namespace {

// A bounded text being written into a caller's buffer.
struct PCFxText {
    // The caller owns the buffer, and length counts the characters written so far without the
    // terminator. While size is not 0, length stays at or below size - 1 and buffer[length] is the
    // terminator.
    char* buffer;
    size_t size;
    size_t length = 0;

    PCFxText(char* b, size_t n) : buffer(b), size(n) {
        // The text is empty and terminated from the start, so a function can return the buffer
        // early without writing anything. A size of 0 leaves the buffer untouched.
        if (size) buffer[0] = '\0';
    }
    void Add(const char* text, size_t n) {
        if (!size) return;
        // One byte is kept for the terminator, and what does not fit is dropped without notice.
        // With size 8 and length 5 the room is 2, so adding "abcd" appends "ab" and length ends at
        // 7.
        size_t room = size - 1 - length;
        if (n > room) n = room;
        std::memcpy(buffer + length, text, n);
        length += n;
        buffer[length] = '\0';
    }
    void Add(const char* text) { Add(text, std::strlen(text)); }
    void Add(char c) { Add(&c, 1); }
    void Number(int32_t v) {
        // The longest value, -2147483648, takes 11 characters and a terminator, so 16 bytes are
        // enough.
        char n[16];
        snprintf(n, sizeof(n), "%ld", static_cast<long>(v));
        Add(n);
    }
    void Hex(const uint8_t* bytes, int32_t n) {
        // Two upper-case digits per byte, the high half first: the byte 0x3A becomes "3A". A count
        // of 0 or less writes nothing.
        static const char digits[] = "0123456789ABCDEF";
        for (int32_t i = 0; i < n; ++i) {
            Add(digits[bytes[i] >> 4]);
            Add(digits[bytes[i] & 0xF]);
        }
    }
    // A text between single quotes, every quote inside doubled, so that the value cannot end
    // the quoted string and be read as further words of the command.
    void Quoted(const char* text, size_t n) {
        Add('\'');
        for (size_t i = 0; i < n; ++i) {
            // The extra quote goes in front of the one in the text, so O'Neil comes out as
            // 'O''Neil'. This is why PCFFieldTextRoom counts two characters for each one stored.
            if (text[i] == '\'') Add('\'');
            Add(text[i]);
        }
        Add('\'');
    }
};

// A keyword beginning with '!' marks the table row that stands for no value. A null row, meaning
// the value is not in the table, does not count as one.
bool PCFxNoValue(const ValueEntry* v) {
    return v && v->keyword && v->keyword[0] == '!';
}

// A keyword that names the row: "-" and a blank keyword name none.
bool PCFxHasKeyword(const ValueEntry* v) {
    if (!v->keyword || std::strcmp(v->keyword, "-") == 0) return false;
    for (const char* k = v->keyword; *k; ++k)
        if (*k != ' ') return true;
    return false;
}

// The label (display) or keyword (commands) of a value; false for the row standing for no
// value, which contributes nothing.
bool PCFxValueName(const AttributeDef* a, int32_t value, bool keyword, PCFxText* out) {
    // A value missing from the table is written as its number, and so is one whose row has no
    // usable keyword when a keyword is asked for. Only the row for no value returns false, which
    // tells list writers to leave out its comma too.
    const ValueEntry* v = PCFFindValueEntry(a->values, value);
    if (PCFxNoValue(v)) return false;
    if (v && !keyword) {
        out->Add(v->label);
    } else if (v && PCFxHasKeyword(v)) {
        out->Add(v->keyword);
    } else {
        out->Number(value);
    }
    return true;
}

// An element of a name list: its characters without trailing blanks, tabs, line ends and NULs.
size_t PCFxElementLength(const char* element, size_t length) {
    // Elements have a fixed width and need not end in a NUL, so the scan runs backwards from the
    // full width. An element of blanks only gives 0.
    while (length > 0 && (element[length - 1] == ' ' || element[length - 1] == '\t' ||
                          element[length - 1] == '\n' || element[length - 1] == '\r' ||
                          element[length - 1] == '\0'))
        --length;
    return length;
}

// Null when the field has no block yet, which callers must check before they read the count.
const PCFIntList* PCFxIntList(ObjectRecord* record, const FieldEntry* field) {
    return static_cast<const PCFIntList*>(PCFFieldBlock(record, field));
}

// The result points into the record's own block and has no terminator, so it must be used together
// with length. It is null, with length left as it was, when there is no block or the element is
// out of range.
const char* PCFxElement(ObjectRecord* record, const FieldEntry* field, int element,
                        size_t* length) {
    const PCFNameList* list = static_cast<const PCFNameList*>(PCFFieldBlock(record, field));
    if (!list || element < 0 || element >= list->count) return nullptr;
    // The width of one element, at least 1. It has to follow the same rule as PCFxStoreName, which
    // lays the elements out; with another width every element after the first would be read from
    // the wrong place.
    size_t l = field->attribute->maximum > 0 ? static_cast<size_t>(field->attribute->maximum) : 1;
    *length = l;
    return list->elements + static_cast<size_t>(element) * l;
}

} // namespace

const char* PCFFieldTextEx(FieldEntry* field, ObjectRecord* record, int element, char* buffer,
                           size_t size) {
    PCFxText out(buffer, size);
    // A field that is not set shows as an empty text, so nothing below has to deal with a missing
    // value.
    if (!field || !field->attribute || !record || !PCFFieldIsSet(record, field)) return buffer;
    const AttributeDef* a = field->attribute;
    uint8_t* value = PCFFieldBytes(record, field);
    switch (a->fieldType) {
    case PCF_FT_INTEGER:
    case PCF_FT_LARGE_INTEGER:
        out.Number(PCFFieldInt(record, field));
        return buffer;
    case PCF_FT_ENUM:
    case PCF_FT_NAMED_INTEGER:
    case PCF_FT_ENUM_13:
    case PCF_FT_ENUM_14:
        PCFxValueName(a, PCFFieldInt(record, field), false, &out);
        return buffer;
    case PCF_FT_STRING:
    case PCF_FT_NAME:
    case PCF_FT_DATE_TIME:
        if (PCFFieldIsSecret(field)) {
            // The fixed placeholder tells nothing about the password's length. A leading blank
            // counts as no password, because storing an empty text leaves a single blank in the
            // field.
            if (value[0] && value[0] != ' ') out.Add(PCF_SECRET_TEXT);
            return buffer;
        }
        // Copied, so that a caller may treat the text as its buffer's whatever its length.
        out.Add(reinterpret_cast<const char*>(value),
                strnlen(reinterpret_cast<const char*>(value),
                        static_cast<size_t>(a->maximum > 0 ? a->maximum : 0)));
        return buffer;
    case PCF_FT_NAME_LIST:
    case PCF_FT_STRING_LIST: {
        size_t length = 0;
        const char* e = PCFxElement(record, field, element, &length);
        // An element out of range shows as empty, and the padding that fills the element to its
        // width is not shown.
        if (e) out.Add(e, PCFxElementLength(e, length));
        return buffer;
    }
    case PCF_FT_HEX_BYTES:
    case PCF_FT_BYTES:
        out.Hex(PCFFieldByteData(record, field), PCFFieldByteLength(record, field));
        return buffer;
    case PCF_FT_TEXT_BYTES: {
        const uint8_t* bytes = PCFFieldByteData(record, field);
        int32_t n = PCFFieldByteLength(record, field);
        // Bytes outside printable ASCII show as dots, one per byte, so that positions stay
        // aligned: 41 00 42 gives "A.B".
        for (int32_t i = 0; i < n; ++i)
            out.Add(bytes[i] >= 0x20 && bytes[i] < 0x7F ? static_cast<char>(bytes[i]) : '.');
        return buffer;
    }
    case PCF_FT_ENUM_LIST:
    case PCF_FT_BIT_SET: {
        const PCFIntList* list = PCFxIntList(record, field);
        if (!list) return buffer;
        // An empty list is shown by the label of the table's row for 0, whichever element was
        // asked for. This matches PCFxStoreValueList, where choosing the row for 0 empties a bit
        // set.
        if (list->count == 0) {
            if (const ValueEntry* v = PCFFindValueEntry(a->values, 0))
                if (!PCFxNoValue(v)) out.Add(v->label);
        } else if (element >= 0 && element < list->count) {
            PCFxValueName(a, list->elements[element], false, &out);
        }
        return buffer;
    }
    // The display shows the whole list at once and ignores element, unlike the command text, which
    // starts at the given element.
    case PCF_FT_INTEGER_LIST: {
        const PCFIntList* list = PCFxIntList(record, field);
        for (int i = 0; list && i < list->count; ++i) {
            if (i) out.Add(',');
            out.Number(list->elements[i]);
        }
        return buffer;
    }
    default:
        return buffer;
    }
}

const char* PCFFieldText(FieldEntry* field, ObjectRecord* record, int element, char* buffer) {
    return PCFFieldTextEx(field, record, element, buffer, PCF_FIELD_TEXT_ROOM);
}

size_t PCFFieldTextRoom(const FieldEntry* field) {
    size_t room = PCF_FIELD_TEXT_ROOM;
    if (!field || !field->attribute) return room;
    size_t length =
        field->attribute->maximum > 0 ? static_cast<size_t>(field->attribute->maximum) : 0;
    size_t need = 0;
    switch (field->attribute->fieldType) {
    case PCF_FT_STRING:
    case PCF_FT_NAME:
    case PCF_FT_DATE_TIME:
    case PCF_FT_NAME_LIST:
    case PCF_FT_STRING_LIST:
        need = 2 * length + 3; // every character a doubled quote, the quotes, the terminator
        break;
    case PCF_FT_HEX_BYTES:
    case PCF_FT_TEXT_BYTES:
    case PCF_FT_BYTES:
        // Two hex digits per byte, two quotes and the terminator: a room of 24 bytes needs 51.
        need = 2 * static_cast<size_t>(PCFFieldByteRoom(field)) + 3;
        break;
    default:
        break;
    }
    // PCF_FIELD_TEXT_ROOM is the least ever returned, so short fields and the types without a size
    // of their own still get the common room.
    return need > room ? need : room;
}

const char* PCFFieldCmdText(char* buffer, FieldEntry* field, int element, ObjectRecord* record,
                            int quote, int allElements) {
    // No size is passed in, so the caller's buffer must have at least the bytes PCFFieldTextRoom
    // gives for this same field.
    size_t size = PCFFieldTextRoom(field);
    PCFxText out(buffer, size);
    if (!field || !field->attribute || !record || !PCFFieldIsSet(record, field)) return buffer;
    const AttributeDef* a = field->attribute;
    bool quoted = (quote & 0x1) != 0;
    // Masking is the default, and a secret field is written as it is only when PCF_TEXT_REVEAL is
    // in quote.
    bool masked = PCFFieldIsSecret(field) && !(quote & PCF_TEXT_REVEAL);
    // Text-like values go through here so that masking comes before quoting and cannot be missed
    // by one type. Numbers and keywords bypass it and are never quoted.
    auto text = [&](const char* t, size_t n) {
        if (masked && n) {
            t = PCF_SECRET_TEXT;
            n = std::strlen(t);
        }
        if (quoted)
            out.Quoted(t, n);
        else
            out.Add(t, n);
    };
    switch (a->fieldType) {
    case PCF_FT_INTEGER:
    case PCF_FT_LARGE_INTEGER:
        out.Number(PCFFieldInt(record, field));
        break;
    case PCF_FT_ENUM:
    case PCF_FT_NAMED_INTEGER:
    case PCF_FT_ENUM_13:
    case PCF_FT_ENUM_14:
        PCFxValueName(a, PCFFieldInt(record, field), true, &out);
        break;
    case PCF_FT_STRING:
    case PCF_FT_NAME:
    case PCF_FT_DATE_TIME: {
        const char* t = reinterpret_cast<const char*>(PCFFieldBytes(record, field));
        size_t n = strnlen(t, static_cast<size_t>(a->maximum > 0 ? a->maximum : 0));
        // An empty string is written as one blank, so that the command still carries a value for
        // the parameter.
        if (n == 0) {
            t = " ";
            n = 1;
        }
        text(t, n);
        break;
    }
    case PCF_FT_NAME_LIST:
    case PCF_FT_STRING_LIST: {
        size_t length = 0;
        const char* e = PCFxElement(record, field, element, &length);
        if (!e) break;
        const char* blank = static_cast<const char*>(std::memchr(e, ' ', length));
        text(e, blank ? static_cast<size_t>(blank - e) : length);
        break;
    }
    case PCF_FT_HEX_BYTES:
    case PCF_FT_TEXT_BYTES:
    case PCF_FT_BYTES: {
        int32_t n = PCFFieldByteLength(record, field);
        // Without bytes nothing is written, not even a pair of quotes.
        if (n == 0) break;
        // The digits are built apart from the output so that they can pass through the same
        // masking and quoting as other texts.
        char hex[2 * 1024 + 1];
        PCFxText h(hex, sizeof(hex));
        h.Hex(PCFFieldByteData(record, field), n);
        text(hex, h.length);
        break;
    }
    case PCF_FT_ENUM_LIST:
    case PCF_FT_BIT_SET: {
        const PCFIntList* list = PCFxIntList(record, field);
        if (list && element >= 0 && element < list->count)
            PCFxValueName(a, list->elements[element], true, &out);
        break;
    }
    case PCF_FT_INTEGER_LIST: {
        const PCFIntList* list = PCFxIntList(record, field);
        if (!list || element < 0 || element >= list->count) break;
        out.Number(list->elements[element]);
        // With the elements 10, 20 and 30 and element 1, this gives "20", or "20,30" when
        // allElements is set.
        for (int i = element + 1; allElements && i < list->count; ++i) {
            out.Add(',');
            out.Number(list->elements[i]);
        }
        break;
    }
    default:
        break;
    }
    return buffer;
}

char* PCFValueListText(const int32_t* values, int count, const AttributeDef* attribute,
                       char* buffer, size_t size) {
    PCFxText out(buffer, size);
    bool first = true;
    for (int i = 0; attribute && values && i < count; ++i) {
        char part[128];
        PCFxText p(part, sizeof(part));
        // The comma depends on first and not on i, so a skipped value at the start or in the
        // middle leaves no stray comma.
        if (!PCFxValueName(attribute, values[i], false, &p)) continue;
        if (!first) out.Add(',');
        out.Add(part);
        first = false;
    }
    return buffer;
}

char* PCFValueListKeywords(const void* integerListParm, AttributeDef* attribute, char* buffer,
                           size_t size) {
    PCFxText out(buffer, size);
    if (!integerListParm || !attribute) return buffer;
    // The head is copied out because the structure may not be aligned. Its words are read as type,
    // structure length, parameter and count.
    int32_t head[4];
    std::memcpy(head, integerListParm, sizeof(head));
    // The count is checked against the structure's own length before any value is read: 3 values
    // need a length of at least 28. The sum is made in 64 bits, so that a huge count cannot wrap
    // round and pass.
    if (head[0] != PCF_INTEGER_LIST || head[3] < 0 ||
        16 + 4 * static_cast<int64_t>(head[3]) > head[1])
        return buffer;
    const uint8_t* values = static_cast<const uint8_t*>(integerListParm) + 16;
    bool first = true;
    for (int32_t i = 0; i < head[3]; ++i) {
        int32_t v;
        std::memcpy(&v, values + 4 * i, sizeof(v));
        char part[128];
        PCFxText p(part, sizeof(part));
        // Keywords are wanted here, where PCFValueListText takes labels; the joining is the same.
        if (!PCFxValueName(attribute, v, true, &p)) continue;
        if (!first) out.Add(',');
        out.Add(part);
        first = false;
    }
    return buffer;
}
