// Cell texts, sort keys and collation of the list update (listupd.h): pure functions over list
// entries and the dialog tables.
#include <array>
#include <cstdio>
#include <cstring>
#include <utility>

#include "csprofile.h"
#include "cssettings.h"
#include "dlgcore.h"
#include "jxtabcmd.h"
#include "listupd.h"
#include "pcfrec.h"

namespace {

// Turns the fields of list entries into cell texts and sort keys, and decides which entries are
// shown and which two stand for the same object. PCFCellText gives what a cell shows, while
// PCFCellKey gives a text whose order suits the value. That key still has to pass through
// PCFCollateKey or PCFAppendCollatedKey, which apply letter order and direction and join a second
// key. Secret attributes are masked in both the text and the key.
constexpr uint32_t DLG_HIDE_SYSTEM = DX_HIDE_SYSTEM; // of the second flags word
constexpr uint32_t DLG_SEVERAL_QMGRS = 0x800;
constexpr uint32_t OPT_ONLY_A = 0x10000, OPT_ONLY_B = 0x20000, OPT_DIFFERING = 0x40000,
                   OPT_MATCHING = 0x80000;

// Gives letters neighbouring places whatever their case: a = 71, A = 72, b = 73, B = 74. The six
// characters between Z and a move down to 65 to 70 to make room. No two bytes share a place, so
// different texts keep different keys.
constexpr uint8_t LKxCollate(int c) {
    if (c >= 'A' && c <= 'Z') return static_cast<uint8_t>(72 + 2 * (c - 'A'));
    if (c >= 91 && c <= 96) return static_cast<uint8_t>(65 + (c - 91));
    if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(71 + 2 * (c - 'a'));
    return static_cast<uint8_t>(c);
}

template <size_t... I> constexpr std::array<uint8_t, 256> LKxTable(std::index_sequence<I...>) {
    return {LKxCollate(static_cast<int>(I))...};
}

// Integers keyed so that their texts sort as the numbers do: the value with its sign bit
// flipped, as ten digits.
void LKxIntKey(int32_t value, std::string* key) {
    char text[16];
    // The padding to ten digits is what makes text order equal number order. Example: -1 becomes
    // 2147483647, 0 becomes 2147483648 and 5 becomes 2147483653.
    snprintf(text, sizeof(text), "%010lu",
             static_cast<unsigned long>(static_cast<uint32_t>(value) ^ 0x80000000u));
    *key = text;
}

// Reals keyed by the order-preserving form of their bits.
void LKxRealKey(double value, std::string* key) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    // Inverting a negative value makes larger magnitudes sort lower; setting the sign bit of the
    // others puts them above. Example: -2.0 gives 3FFF..., -1.0 gives 400F... and 1.0 gives
    // BFF0..., in rising order.
    bits = (bits & 0x8000000000000000ull) ? ~bits : bits | 0x8000000000000000ull;
    char text[20];
    snprintf(text, sizeof(text), "%016llX", static_cast<unsigned long long>(bits));
    *key = text;
}

void LKxText(const ListFieldView& field, std::string* out) {
    out->assign(field.text, static_cast<size_t>(field.textLength));
}

// List items may lie unaligned inside the packed entry, so each is copied out rather than read
// through the pointer.
int32_t LKxListValue(const ListFieldView& field, int i) {
    int32_t v;
    std::memcpy(&v, field.list + i, sizeof(v));
    return v;
}

void LKxValueList(const AttributeDef* attribute, const ListFieldView& field, std::string* out) {
    std::vector<int32_t> values(static_cast<size_t>(field.listCount));
    for (int i = 0; i < field.listCount; ++i)
        values[static_cast<size_t>(i)] = LKxListValue(field, i);
    char text[1024];
    PCFValueListText(values.data(), field.listCount, attribute, text, sizeof(text));
    *out = text;
}

} // namespace

constexpr std::array<uint8_t, 256> SortCollation = LKxTable(std::make_index_sequence<256>());
static_assert(SortCollation['A'] == 72 && SortCollation['Z'] == 122 && SortCollation['a'] == 71 &&
                  SortCollation['z'] == 121 && SortCollation['['] == 65 &&
                  SortCollation['`'] == 70 && SortCollation['9'] == '9' &&
                  SortCollation[200] == 200,
              "the collation of sort keys");

// Lists the names of the set bits with commas and adds unnamed bits in hex: with rows 1 "A" and 4
// "B", 13 gives "A,B,0x8". Zero gives an empty text. The result is the length written; size must
// be at least 1.
int FormatFlagNames(int32_t value, const AttributeDef* attribute, char* out, size_t size) {
    size_t at = 0;
    out[0] = '\0';
    uint32_t left = static_cast<uint32_t>(value);
    auto add = [&](const char* text) {
        int n = snprintf(out + at, size - at, "%s%s", at ? "," : "", text);
        // After a cut, at stays on the terminator, so later names have room for nothing but a new
        // terminator and cannot run past the buffer.
        if (n > 0) at = at + static_cast<size_t>(n) < size ? at + static_cast<size_t>(n) : size - 1;
    };
    for (const ValueEntry* v = attribute ? attribute->values : nullptr; v && v->label[0] && left;
         ++v) {
        // One common bit is enough for a row of several bits to be named. The row's bits are then
        // removed, so a later row for the same bits is not named again.
        if (!(static_cast<uint32_t>(v->value) & left)) continue;
        add(v->label);
        left &= ~static_cast<uint32_t>(v->value);
    }
    if (left) {
        char hex[16];
        snprintf(hex, sizeof(hex), "0x%X", static_cast<unsigned>(left));
        add(hex);
    }
    return static_cast<int>(at);
}

namespace {

// The decimal text of an integer, as a list shows a number.
void LKxDecimal(int32_t value, std::string* text) {
    char digits[12];
    char* at = digits + sizeof(digits);
    // Negating as unsigned also works for the lowest value, -2147483648, whose positive
    // counterpart does not fit an int32_t. Its eleven characters fit the buffer, which needs no
    // terminator.
    uint32_t left = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    do {
        *--at = static_cast<char>('0' + left % 10);
        left /= 10;
    } while (left);
    if (value < 0) *--at = '-';
    text->assign(at, static_cast<size_t>(digits + sizeof(digits) - at));
}

// False means that the type has no text. *measured is only ever cleared here, so the caller must
// set it to true beforehand.
bool LKxCellText(const DialogWords* dialog, const AttributeDef* attribute,
                 const ListFieldView& field, std::string* text, bool* measured) {
    char buffer[1024];
    switch (attribute->fieldType) {
    case 1:
    case 15:
    case 16:
        LKxDecimal(field.value, text);
        return true;
    case 2:
    case 3:
    case 13:
    case 14: {
        // A value without a row in the attribute's table is shown as its number.
        ValueEntry* row = PCFFindValueEntry(attribute->values, field.value);
        if (row)
            *text = row->label;
        else
            LKxDecimal(field.value, text);
        return true;
    }
    case 4:
    case 5:
    case 6:
    case 8:
    case 9:
    case 23:
    case 25:
        LKxText(field, text);
        if (attribute->parameterId == 10044 && !(field.state & LF_FROM_SCRIPT) &&
            !(dialog->flags & DLG_SEVERAL_QMGRS))
            *measured = false;
        return true;
    case 7: {
        LKxText(field, text);
        // Without SET_MULTI_FIELDS only the first item stays, together with its separator, which
        // still tells that more items follow.
        if (!(AppOptions.settings & SET_MULTI_FIELDS) && (field.state & LF_SEPARATED)) {
            size_t at = text->find(LIST_ITEM_SEPARATOR);
            if (at != std::string::npos) text->resize(at + 1);
        }
        return true;
    }
    case 17:
        LKxText(field, text);
        return true;
    case 18:
        snprintf(buffer, sizeof(buffer), "%.2f", field.real);
        *text = buffer;
        return true;
    case 19:
    case 22:
        LKxValueList(attribute, field, text);
        return true;
    case 24:
        FormatFlagNames(field.value, attribute, buffer, sizeof(buffer));
        *text = buffer;
        return true;
    default:
        return false; // types 20 and 21 are drawn as symbols; 10 to 12 have no cells
    }
}

// A negative secret looks the attribute up; 0 or 1 is an answer the caller already has and saves
// the lookup for each cell.
bool LKxSecret(const AttributeDef* attribute, int secret) {
    return secret < 0 ? PCFAttributeSecret(attribute) : secret != 0;
}

} // namespace

bool PCFAttributeSecret(const AttributeDef* attribute) {
    return (JXTabAttrFlags(attribute->parameterId) & JXTAB_AF_SECRET) != 0;
}

// The outputs are reset before the first return, so a false result leaves an empty text and
// *measured true. A secret value of blanks alone becomes empty and any other becomes the same
// fixed text, which shows neither its content nor its length.
bool PCFCellText(const DialogWords* dialog, const AttributeDef* attribute,
                 const ListFieldView& field, std::string* text, bool* measured, int secret) {
    *measured = true;
    text->clear();
    if (!(field.state & LF_PRESENT)) return false;
    if (!LKxCellText(dialog, attribute, field, text, measured)) return false;
    if (LKxSecret(attribute, secret))
        *text = text->find_first_not_of(' ') == std::string::npos ? "" : PCF_SECRET_TEXT;
    return true;
}

// The key follows the value rather than the drawn cell: reals that both show as 1.00 still sort
// apart, and a type 7 value counts with all its items even when the cell shows the first. The
// second key is left empty.
void PCFCellKey(const AttributeDef* attribute, const ListFieldView& field, std::string* key,
                std::string* second, int secret) {
    second->clear();
    key->clear();
    int16_t type = attribute->fieldType;
    if (type == 10 || type == 11 || type == 12) return;
    // An absent value gets a byte below the printable characters, so in ascending order it comes
    // before values that begin with one.
    if (!(field.state & LF_PRESENT)) {
        key->assign(1, '\x01');
        return;
    }
    if (LKxSecret(attribute, secret)) { // passwords sort by whether they are set, not by their text
        std::string text;
        LKxText(field, &text);
        key->assign(text.find_first_not_of(' ') == std::string::npos ? "" : PCF_SECRET_TEXT);
        return;
    }
    char buffer[1024];
    switch (type) {
    // These types sort by the label the user sees. Values without a label get a key of digits,
    // which stands before labels that begin with a letter.
    case 2:
    case 3: {
        ValueEntry* row = PCFFindValueEntry(attribute->values, field.value);
        if (row) {
            *key = row->label;
            break;
        }
        LKxIntKey(field.value, key);
        break;
    }
    // Types 13 and 14 show labels in their cells but sort by number, so their order is that of the
    // values, not alphabetical.
    case 1:
    case 13:
    case 14:
    case 15:
    case 16:
    case 20:
    case 21:
        LKxIntKey(field.value, key);
        break;
    case 18:
        LKxRealKey(field.real, key);
        break;
    case 19:
    case 22:
        LKxValueList(attribute, field, key);
        break;
    case 24:
        FormatFlagNames(field.value, attribute, buffer, sizeof(buffer));
        *key = buffer;
        break;
    default:
        LKxText(field, key);
        break;
    }
    // Keys that differ only beyond the limit compare as equal.
    if (key->size() > PCF_KEY_LIMIT) key->resize(PCF_KEY_LIMIT);
}

void PCFCollateKey(const std::string& first, const std::string* second, bool descending,
                   std::string* out) {
    out->clear();
    PCFAppendCollatedKey(first, second, descending, out);
}

// Appends without clearing, so a caller can put text in front; PCFCollateKey clears first.
// Example: "ab" becomes 71, 73, 1 ascending and 184, 182, 254 descending. The closing byte lets
// "ab" come before "a" in descending order; without it the shorter key would come first both ways.
void PCFAppendCollatedKey(const std::string& first, const std::string* second, bool descending,
                          std::string* out) {
    auto put = [&](uint8_t c) {
        uint8_t m = SortCollation[c];
        // Mirroring the places turns the order round, so one ascending comparison of unsigned
        // bytes serves both directions.
        if (descending) m = static_cast<uint8_t>(255 - m);
        // The list box holds texts: a byte that became 0 stands just above it.
        out->push_back(static_cast<char>(m ? m : 1));
    };
    for (char c : first)
        put(static_cast<uint8_t>(c));
    if (second && !second->empty()) {
        // The blank is mirrored like the rest and keeps the end of the first key apart from the
        // start of the second.
        put(' ');
        for (char c : *second)
            put(static_cast<uint8_t>(c));
    }
    // The end of the key sorts below every character, so that a key sorts next to its
    // prefix in either order.
    put(1);
}

// For a compare template the tests run in the order only A, only B, differing, and matching for
// what is left, so an entry is judged by the first state it has and needs just that option.
bool PCFEntryShownByOptions(const DialogWords* dialog, ListArea* area, ListEntry* entry) {
    if (dialog->templ && (dialog->templ->flags & PCF_TF_COMPARE)) {
        uint32_t o = dialog->options;
        if (entry->flags & LE_ONLY_A) {
            if (!(o & OPT_ONLY_A)) return false;
        } else if (entry->flags & LE_ONLY_B) {
            if (!(o & OPT_ONLY_B)) return false;
        } else if (entry->flags & LE_DIFFERS) {
            if (!(o & OPT_DIFFERING)) return false;
        } else if (!(o & OPT_MATCHING)) {
            return false;
        }
    }
    // The name field holds its length at byte 2 and its text at byte 12. Testing the length first
    // keeps the comparison inside the name, and the dot in the prefix lets a name such as SYSTEMS
    // stay. Entries without a name are not hidden here.
    if ((dialog->exportFlags & DLG_HIDE_SYSTEM) && entry->namePosition) {
        const uint8_t* name = reinterpret_cast<uint8_t*>(entry) + entry->namePosition;
        uint16_t n;
        std::memcpy(&n, name + 2, 2);
        if (n >= 7 && std::memcmp(name + 12, "SYSTEM.", 7) == 0) return false;
    }
    (void)area;
    return true;
}

// Two entries without names are not the same by this test. Names must agree in length and in every
// byte, case included.
bool PCFSameEntryName(ListEntry* a, ListEntry* b) {
    if (!a->namePosition || !b->namePosition) return false;
    const uint8_t* x = reinterpret_cast<uint8_t*>(a) + a->namePosition;
    const uint8_t* y = reinterpret_cast<uint8_t*>(b) + b->namePosition;
    uint16_t n, m;
    std::memcpy(&n, x + 2, 2);
    std::memcpy(&m, y + 2, 2);
    return n == m && std::memcmp(x + 12, y + 12, n) == 0;
}

bool PCFSameEntry(ListEntry* a, ListEntry* b) {
    // If just one of the two has a name, the name test fails and they count as different.
    if (a->namePosition || b->namePosition) return PCFSameEntryName(a, b);
    // Nothing names a message: it is known again by its fields (its id among them), which
    // stay as they are while it is on the queue.
    size_t head = sizeof(ListEntry);
    // The fixed head is left out because it holds the index, links, colours and keys, which depend
    // on the area and not on the object. Entries with no fields at all do not match.
    return a->length == b->length && a->length > head &&
           std::memcmp(reinterpret_cast<uint8_t*>(a) + head, reinterpret_cast<uint8_t*>(b) + head,
                       a->length - head) == 0;
}

// Adds the width of each byte, without kerning. The unsigned cast keeps characters from 128 up
// from giving a negative index, and the text needs no terminator.
int PCFTextMeasure::Width(const char* text, size_t n) const {
    int w = 0;
    for (size_t i = 0; i < n; ++i)
        w += widths[static_cast<uint8_t>(text[i])];
    return w;
}
