// The exerciser's value tables and attribute selectors, built at compile time from the
// middleware's constant list and the two data files beside this one.
#include "jxapivals.h"

#include "jxconst.h"

#include <array>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <utility>

namespace {

// The order of this array is the order of rows in every family table and in the selector table, so
// reordering the constant list reorders what users of the tables see.
constexpr JXConstRow AvxConstants[] = {
#define JXC JXC_AS_ROW
#include "jxconst.def"
#undef JXC
};

// strcmp is not usable in constant expressions, hence this loop. "AB" against "ABC" stops with a
// at its end and compares the zero byte with 'C', giving false.
constexpr bool AvxSame(const char* a, const char* b) {
    // A null name equals only another null, so a family without an end row excludes no named
    // constant in AvxTakes.
    if (!a || !b) return a == b;
    while (*a && *a == *b)
        ++a, ++b;
    return *a == *b;
}

// The rows of the table data file.
enum AvxKind { AVX_FAMILY, AVX_MASK, AVX_SKIP, AVX_ROW };
// One type serves all four kinds: for AVX_FAMILY mask is the default of the whole table, for
// AVX_MASK it replaces that default for one row, for AVX_ROW it is the row's own.
struct AvxFamily {
    int table;
    AvxKind kind;
    JXConstFamily family; // AVX_FAMILY only
    const char* name;     // the row named; for AVX_FAMILY the end row, or null
    uint32_t mask;
};

// The data file writes APIVAL_NO_END where a family has no end row; the null returned makes
// AvxBuild close the table with a blank row.
constexpr const char* AvxEndName(const char* name) {
    return AvxSame(name, "APIVAL_NO_END") ? nullptr : name;
}

constexpr AvxFamily AvxFamilies[] = {
// The value of a named row is taken once, so that a name the constant list lacks fails here.
#define APIVAL_FAMILY(t, fam, mask, end)                                                           \
    {t, AVX_FAMILY, JXFAM_##fam, AvxEndName(#end), static_cast<uint32_t>(mask)},
#define APIVAL_MASK(t, row, mask)                                                                  \
    {t, (static_cast<void>(row), AVX_MASK), JXFAM_COUNT, #row, static_cast<uint32_t>(mask)},
#define APIVAL_SKIP(t, row) {t, (static_cast<void>(row), AVX_SKIP), JXFAM_COUNT, #row, 0},
#define APIVAL_ROW(t, row, mask)                                                                   \
    {t, (static_cast<void>(row), AVX_ROW), JXFAM_COUNT, #row, static_cast<uint32_t>(mask)},
#include "apivaltables.def"
#undef APIVAL_FAMILY
#undef APIVAL_MASK
#undef APIVAL_SKIP
#undef APIVAL_ROW
};

// Null means the table is listed row by row or is empty; AvxUsable and AvxBuild both branch on
// this.
constexpr const AvxFamily* AvxFamilyOf(int table) {
    for (const AvxFamily& s : AvxFamilies)
        if (s.table == table && s.kind == AVX_FAMILY) return &s;
    return nullptr;
}

constexpr const AvxFamily* AvxNamed(int table, AvxKind kind, const char* name) {
    for (const AvxFamily& s : AvxFamilies)
        if (s.table == table && s.kind == kind && AvxSame(s.name, name)) return &s;
    return nullptr;
}

constexpr const JXConstRow* AvxConstant(const char* name) {
    for (const JXConstRow& row : AvxConstants)
        if (AvxSame(row.name, name)) return &row;
    return nullptr;
}

// Whether a constant is one of the usable rows of a family table.
constexpr bool AvxTakes(const AvxFamily& family, const JXConstRow& row) {
    // The end row is left out here because AvxBuild appends it separately, after the usable rows.
    return row.family == family.family && !AvxSame(row.name, family.name) &&
           !AvxNamed(family.table, AVX_SKIP, row.name);
}

// Counts the rows before the last one. AvxBuild sizes its array from this, so both must apply the
// same tests: a family of 10 constants with an end row and 2 skips counts 7 and gets an array of
// 8.
constexpr size_t AvxUsable(int table) {
    size_t n = 0;
    if (const AvxFamily* family = AvxFamilyOf(table)) {
        for (const JXConstRow& row : AvxConstants)
            if (AvxTakes(*family, row)) n++;
    } else {
        for (const AvxFamily& s : AvxFamilies)
            if (s.table == table && s.kind == AVX_ROW) n++;
    }
    return n;
}

constexpr ApiValRow AvxRow(const JXConstRow& row, uint32_t mask) {
    // Format names carry their 8-character value; the row's value is its position.
    bool format = row.family == JXFAM_FMT;
    return {static_cast<int32_t>(row.value), row.name, format ? row.text : "", mask};
}

// The table number is a template parameter because the array's size depends on it. Family tables
// follow the constant list's order, the others the data file's order.
template <int T> constexpr std::array<ApiValRow, AvxUsable(T) + 1> AvxBuild() {
    std::array<ApiValRow, AvxUsable(T) + 1> rows{};
    size_t n = 0;
    if (const AvxFamily* family = AvxFamilyOf(T)) {
        for (const JXConstRow& row : AvxConstants) {
            if (!AvxTakes(*family, row)) continue;
            // A row's own mask replaces the family's and is not combined with it: family mask 1
            // and own mask 4 give 4.
            const AvxFamily* own = AvxNamed(T, AVX_MASK, row.name);
            rows[n++] = AvxRow(row, own ? own->mask : family->mask);
        }
        // The end row keeps its real name and value but takes mask 0. Lookups stop before it; only
        // the fallback in ApiValOffered reads it.
        const JXConstRow* end = family->name ? AvxConstant(family->name) : nullptr;
        rows[n] = end ? AvxRow(*end, 0) : ApiValRow{0, "", "", 0};
    } else {
        // AvxSpecsSound does not look up the names of AVX_ROW entries. A name without a constant
        // gives a null pointer here, and dereferencing it in a constant expression stops the
        // build.
        for (const AvxFamily& s : AvxFamilies)
            if (s.table == T && s.kind == AVX_ROW) rows[n++] = AvxRow(*AvxConstant(s.name), s.mask);
        rows[n] = ApiValRow{0, "", "", 0};
    }
    return rows;
}

// Holding each array as a static member gives it storage for the whole run, so AvxIndex can keep a
// pointer to its first row.
template <int T> struct AvxTable {
    static constexpr auto rows = AvxBuild<T>();
};

struct AvxIndexEntry {
    const ApiValRow* rows;
    int size;
};

template <size_t... I> constexpr std::array<AvxIndexEntry, sizeof...(I)>
AvxMakeIndex(std::index_sequence<I...>) {
    return {{{AvxTable<static_cast<int>(I)>::rows.data(),
              static_cast<int>(AvxTable<static_cast<int>(I)>::rows.size())}...}};
}
constexpr auto AvxIndex = AvxMakeIndex(std::make_index_sequence<APIVAL_TABLE_COUNT>());

// Every mask and skip names a row of its table's family; every listed table has a family or
// rows, never both.
constexpr bool AvxSpecsSound() {
    for (const AvxFamily& s : AvxFamilies) {
        const AvxFamily* family = AvxFamilyOf(s.table);
        // AvxBuild ignores single rows once a table has a family, so a mixture would lose them
        // without notice.
        if (s.kind == AVX_ROW && family) return false;
        if (s.kind == AVX_MASK || s.kind == AVX_SKIP) {
            const JXConstRow* row = AvxConstant(s.name);
            if (!family || !row || row->family != family->family) return false;
        }
        if (s.kind == AVX_FAMILY && s.name) {
            const JXConstRow* end = AvxConstant(s.name);
            if (!end || end->family != s.family) return false;
        }
    }
    return true;
}
static_assert(AvxSpecsSound(), "a mask, skip or end row names no row of its table's family");

// The row counts the tables are known by (the last row excluded).
static_assert(AvxUsable(APIVAL_MSG_TYPE) == 4 && AvxUsable(APIVAL_PERSISTENCE) == 3);
// These counts pin the contents: a constant added to or removed from one of these families stops
// the build until the number here is changed too.
static_assert(AvxUsable(APIVAL_MSG_FLAGS) == 7 && AvxUsable(APIVAL_OBJECT_TYPE) == 5);
static_assert(AvxUsable(APIVAL_OPEN_OPTIONS) == 22 && AvxUsable(APIVAL_GET_OPTIONS) == 20);
static_assert(AvxUsable(APIVAL_CLOSE_OPTIONS) == 7 && AvxUsable(APIVAL_REPORT_OPTIONS) == 21);
static_assert(AvxUsable(APIVAL_MATCH_OPTIONS) == 7 && AvxUsable(APIVAL_GROUP_STATUS) == 3);
static_assert(AvxUsable(APIVAL_SEGMENT_STATUS) == 3 && AvxUsable(APIVAL_SEGMENTATION) == 2);
static_assert(AvxUsable(APIVAL_SUB_OPTIONS) == 22 && AvxUsable(APIVAL_SUBRQ_OPTIONS) == 2);
static_assert(AvxUsable(APIVAL_SUBRQ_ACTION) == 1 && AvxUsable(APIVAL_FORMAT) == 22);
// These two numbers hold nothing but a last row, so lookups in them find nothing and ApiValOffered
// gives its single fallback entry.
static_assert(AvxUsable(8) == 0 && AvxUsable(28) == 0);

// The selectors: one row of the data file for each integer and character selector of the
// constant list, in the list's order.
struct AvxSelectorSpec {
    const char* name;
    int32_t selector;
    int32_t length;
    int32_t objectMask;
    int32_t valueTable;
};
// The macro takes each row both as text and as a constant, so the name and the selector value
// cannot disagree.
constexpr AvxSelectorSpec AvxSelectorSpecs[] = {
#define APISEL(row, length, mask, table) {#row, row, length, mask, table},
#include "apiselectors.def"
#undef APISEL
};
constexpr size_t AvxSelectorCount = sizeof(AvxSelectorSpecs) / sizeof(AvxSelectorSpecs[0]);

constexpr bool AvxIsSelector(const JXConstRow& row) {
    return row.family == JXFAM_IA || row.family == JXFAM_CA;
}

// Walks both lists in step, with i advancing only on selectors. A missing, extra or misplaced row
// fails at the first name that differs, or at the final count.
constexpr bool AvxSelectorsMatchList() {
    size_t i = 0;
    for (const JXConstRow& row : AvxConstants) {
        if (!AvxIsSelector(row)) continue;
        if (i >= AvxSelectorCount || !AvxSame(AvxSelectorSpecs[i].name, row.name)) return false;
        bool character = row.family == JXFAM_CA;
        // Integer selectors must state length 0; the length of a character selector is not
        // checked.
        if (!character && AvxSelectorSpecs[i].length != 0) return false;
        i++;
    }
    return i == AvxSelectorCount;
}
static_assert(AvxSelectorsMatchList(),
              "one selector row per integer and character selector, in the list's order");

// The data file's rows follow the list (asserted above): one walk pairs them.
constexpr std::array<ApiValSelectorRow, AvxSelectorCount> AvxBuildSelectors() {
    std::array<ApiValSelectorRow, AvxSelectorCount> rows{};
    size_t i = 0;
    for (const JXConstRow& row : AvxConstants) {
        // The bound keeps i inside the arrays if the lists differ, leaving the assertion above to
        // report it.
        if (!AvxIsSelector(row) || i >= AvxSelectorCount) continue;
        const AvxSelectorSpec& s = AvxSelectorSpecs[i];
        rows[i++] = {s.selector, s.name, row.text, s.length, s.objectMask, s.valueTable};
    }
    return rows;
}
constexpr auto AvxSelectors = AvxBuildSelectors();

constexpr bool AvxSelectorTablesExist() {
    // Value table 0 means the selector has no named values and is passed over.
    for (const ApiValSelectorRow& row : AvxSelectors)
        if (row.valueTable && AvxUsable(row.valueTable) == 0) return false;
    return true;
}
static_assert(AvxSelectorTablesExist(), "a selector names a value table without rows");

// Used at run time only, since tolower is not constexpr. Neither argument may be null; callers
// test first.
bool AvxEqualNoCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (tolower(static_cast<unsigned char>(*a)) != tolower(static_cast<unsigned char>(*b)))
            return false;
    // Both strings must end together, so a mere prefix does not match.
    return *a == *b;
}

// Gives a usable entry for any number. The stand-alone empty table has one row, so loops that run
// while i + 1 < size do nothing on it and callers need no range test.
const AvxIndexEntry& AvxEntry(int table) {
    static const ApiValRow empty[] = {{0, "", "", 0}};
    static const AvxIndexEntry none = {empty, 1};
    if (table < 1 || table >= APIVAL_TABLE_COUNT) return none;
    const AvxIndexEntry& e = AvxIndex[static_cast<size_t>(table)];
    return e.rows ? e : none;
}

} // namespace

const ApiValRow* ApiValTable(int table) {
    return AvxEntry(table).rows;
}

int ApiValTableSize(int table) {
    return AvxEntry(table).size;
}

// The last row is not searched, so the value of an end row gives "" unless an earlier row shares
// it.
const char* ApiValName(int table, int32_t value) {
    const AvxIndexEntry& e = AvxEntry(table);
    for (int i = 0; i + 1 < e.size; i++)
        if (e.rows[i].value == value && e.rows[i].name && e.rows[i].name[0]) return e.rows[i].name;
    return "";
}

int ApiValFromName(int table, const char* text, int32_t* value) {
    const AvxIndexEntry& e = AvxEntry(table);
    if (!text) return 0;
    for (int i = 0; i + 1 < e.size; i++) {
        const char* name = e.rows[i].name;
        if (name && name[0] && AvxEqualNoCase(name, text)) {
            *value = e.rows[i].value;
            return 1;
        }
    }
    return 0;
}

// Compares exactly 8 bytes, case and padding included; format8 needs no terminator but must have 8
// readable bytes. Each row's extra must be as long, which AvxRow provides only for JXFAM_FMT
// constants.
const ApiValRow* ApiValFormatRow(const char* format8) {
    const AvxIndexEntry& e = AvxEntry(APIVAL_FORMAT);
    for (int i = 0; i + 1 < e.size; i++)
        if (!memcmp(e.rows[i].extra, format8, 8)) return &e.rows[i];
    return nullptr;
}

int ApiValSelectorCount() {
    return static_cast<int>(AvxSelectors.size());
}

// The pointer leads into the static table: it stays valid for the whole run and must not be freed.
const ApiValSelectorRow* ApiValSelectorAt(int index) {
    return index >= 0 && index < ApiValSelectorCount() ? &AvxSelectors[static_cast<size_t>(index)]
                                                      : nullptr;
}

const ApiValSelectorRow* ApiValSelector(int32_t selector) {
    for (const ApiValSelectorRow& row : AvxSelectors)
        if (row.selector == selector) return &row;
    return nullptr;
}

const ApiValSelectorRow* ApiValSelectorByName(const char* name) {
    if (!name) return nullptr;
    for (const ApiValSelectorRow& row : AvxSelectors)
        if (AvxEqualNoCase(row.name, name)) return &row;
    return nullptr;
}

bool ApiValSelectorOfferable(const ApiValSelectorRow& row) {
    // Rows outside these ranges stay in the table and can still be found by value, name or index;
    // they are only kept out of the offered list.
    return (row.selector >= 1 && row.selector <= 246) ||
           (row.selector >= 2001 && row.selector <= 2122);
}

int32_t ApiValSelectorTypeMask(int32_t objectType) {
    switch (objectType) {
    case JXOT_Q:
        return 1;
    case JXOT_NAMELIST:
        return 4;
    case JXOT_PROCESS:
        return 8;
    case JXOT_Q_MGR:
        return 2;
    case JXOT_TOPIC:
    case 0:
        // 255 covers every object bit, yet a row with objectMask 0 still fails the test and
        // appears only with offerAll.
        return 255;
    default:
        return -1;
    }
}

// names and values grow together, so an index into one fits the other, and neither is ever
// returned empty.
ApiValOffer ApiValOffered(int table, uint32_t filter, bool offerAll) {
    const AvxIndexEntry& e = AvxEntry(table);
    ApiValOffer offer;
    for (int i = 0; i + 1 < e.size; i++)
        if (ApiValOffered(e.rows[i], filter, offerAll)) {
            offer.names.push_back(e.rows[i].name ? e.rows[i].name : "");
            offer.values.push_back(e.rows[i].value);
        }
    if (offer.names.empty()) {
        const char* zero = "";
        // Unlike the other loops this one includes the last row, so an end row of value 0 can
        // supply the name. A blank last row also has value 0 and gives "".
        for (int i = 0; i < e.size; i++)
            if (e.rows[i].value == 0) {
                zero = e.rows[i].name ? e.rows[i].name : "";
                break;
            }
        offer.names.push_back(zero);
        offer.values.push_back(0);
    }
    return offer;
}

// Must choose as ApiValComboIndex does on the built offer. at counts offered rows only: with
// offered values 3, 7, 3 the value 3 selects 2, and 9 selects 0.
int ApiValOfferedIndex(int table, uint32_t filter, bool offerAll, int32_t value) {
    const ApiValRow* rows = ApiValTable(table);
    int size = ApiValTableSize(table), at = 0, select = 0;
    for (int i = 0; rows && i + 1 < size; i++) {
        if (!ApiValOffered(rows[i], filter, offerAll)) continue;
        if (rows[i].value == value) select = at;
        at++;
    }
    return select; // an offer of no row holds one entry
}

int ApiValComboIndex(const ApiValOffer& offer, int32_t value) {
    int select = 0;
    for (size_t i = 0; i < offer.values.size(); i++)
        if (offer.values[i] == value) select = static_cast<int>(i);
    return select;
}

std::vector<const char*> ApiValOfferedSelectors(int32_t objectType, bool offerAll, bool* unknown) {
    int32_t mask = ApiValSelectorTypeMask(objectType);
    *unknown = mask == -1;
    // -1 has all bits set and would match every row with a nonzero mask, so it becomes 0. offerAll
    // bypasses the mask, so even an unknown type then lists all offerable selectors.
    if (*unknown) mask = 0;
    std::vector<const char*> names;
    for (const ApiValSelectorRow& row : AvxSelectors)
        if (ApiValSelectorOfferable(row) && (offerAll || (row.objectMask & mask)))
            names.push_back(row.name);
    return names;
}
