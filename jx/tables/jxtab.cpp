// The catalogue tables compiled from their .def files, and the lookups over them. Field rows are
// resolved to parameter ids once, into static storage, on first use.
#include "jxtab.h"

#include <cctype>
#include <cstring>
#include <mutex>

#include "jxconst.h"

// Turns the .def rows into constant arrays at compile time and answers lookups over them by scan
// or binary search. Scans stop at a sentinel row or at a count that leaves the sentinel out. Field
// rows need more work: the first JXTabFields call for a known table resolves the rows of all
// tables into shared static storage, taking each id from the row, a binding or the attribute
// catalogue. Later calls return slices of that storage. Value checks go from an attribute id
// through its value tables to their rows. Returned pointers refer to static data, so callers never
// free them.
constexpr JXTabAttr JXTabAttrs[] = {
#define JXTAB_ATTR(id, keyword, label, type) {id, keyword, label, type},
#include "attributes.def"
#undef JXTAB_ATTR
    {0, nullptr, nullptr, 0},
};
constexpr size_t JXTabAttrCount = sizeof JXTabAttrs / sizeof JXTabAttrs[0] - 1;

// values.def is included twice, here for its JXTAB_VAL rows and below for its JXTAB_VUSE rows. The
// null label of the last row is what ends the scan in JXTabValueRows, so a real row needs a label.
constexpr JXTabValue JXTabValues[] = {
#define JXTAB_VAL(table, value, label, keyword) {table, value, label, keyword},
#include "values.def"
    {0, 0, nullptr, nullptr},
};
constexpr size_t JXTabValueCount = sizeof JXTabValues / sizeof JXTabValues[0] - 1;

constexpr JXTabValueUse JXTabValueUses[] = {
#define JXTAB_VUSE(table, id, keyword) {table, id, keyword},
#include "values.def"
    {0, 0, nullptr},
};
constexpr size_t JXTabValueUseCount = sizeof JXTabValueUses / sizeof JXTabValueUses[0] - 1;

constexpr JXTabEventType JXTabEventTypes[] = {
#define JXTAB_EVTYPE(value, label, keyword, kind) {value, label, keyword, kind},
#include "eventtypes.def"
#undef JXTAB_EVTYPE
    {0, nullptr, nullptr, 0},
};
constexpr size_t JXTabEventTypeCount = sizeof JXTabEventTypes / sizeof JXTabEventTypes[0] - 1;

// The # operator turns the bare template number into text, so A0 becomes "A0". Field uses and
// bindings do the same, which lets strcmp join the three tables.
constexpr JXTabTemplate JXTabTemplates[] = {
#define JXTAB_TEMPLATE(no, title, keyword, web, list, main, attrs, key, flags, release, vh, vl,    \
                       xh, xl)                                                                     \
    {#no, title, keyword, web, list, main, attrs, key, flags, release, vh, vl, xh, xl},
#include "templates.def"
#undef JXTAB_TEMPLATE
    {nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};
constexpr size_t JXTabTemplateCount = sizeof JXTabTemplates / sizeof JXTabTemplates[0] - 1;

constexpr JXTabFieldUse JXTabFieldUses[] = {
#define JXTAB_FTAB(table, templ, detail) {table, #templ, detail},
#include "fields.def"
    {0, nullptr, 0},
};
constexpr size_t JXTabFieldUseCount = sizeof JXTabFieldUses / sizeof JXTabFieldUses[0] - 1;

constexpr JXTabFieldRow JXTabFieldRows[] = {
#define JXTAB_FIELD(table, keyword, label, id) {table, keyword, label, id},
#include "fields.def"
    {0, nullptr, nullptr, 0},
};
constexpr size_t JXTabFieldRowCount = sizeof JXTabFieldRows / sizeof JXTabFieldRows[0] - 1;

constexpr JXTabBinding JXTabBindings[] = {
#define JXTAB_BIND(templ, detail, keyword, label, occurrence, id)                                  \
    {#templ, detail, keyword, label, occurrence, id},
#include "keyword-bindings.def"
#undef JXTAB_BIND
    {nullptr, 0, nullptr, nullptr, 0, 0},
};
constexpr size_t JXTabBindingCount = sizeof JXTabBindings / sizeof JXTabBindings[0] - 1;

namespace {

// Sizes the index arrays of JXTabResolved. The static_assert below stops the build when a field
// use names a higher table number.
constexpr int JXTAB_MAX_FIELD_TABLES = 128;

// The highest table number among rows that carry one.
template <typename Row> constexpr int JXTabLastTable(const Row* rows, size_t n) {
    // Starting from 0 makes an empty table yield 0. The result is the highest number, not a count
    // of distinct tables, so gaps in the numbering are included.
    int last = 0;
    for (size_t i = 0; i < n; ++i)
        if (rows[i].table > last) last = rows[i].table;
    return last;
}

// The first template that names the table, for the binding lookup.
const JXTabFieldUse* JXTabTableName(int table) {
    for (const JXTabFieldUse* u = JXTabFieldUses; u->templ; ++u)
        if (u->table == table) return u;
    return nullptr;
}

// The binding of a row, or 0. occurrence counts rows of the same keyword and label.
JXLONG JXTabBoundId(int table, const JXTabFieldRow& row, int occurrence) {
    for (const JXTabBinding* b = JXTabBindings; b->templ; ++b) {
        if (std::strcmp(b->keyword, row.keyword) != 0 || std::strcmp(b->label, row.label) != 0)
            continue;
        // Occurrences count from 1: a binding with occurrence 2 skips the first row of that
        // keyword and label and takes the second.
        if (b->occurrence != 0 && b->occurrence != occurrence) continue;
        if (JXTabFieldTable(b->templ, b->detail) == table) return b->id;
    }
    return 0;
}

// A row without a keyword but with its own id accepts any catalogue keyword. Without an id it
// accepts only attributes whose keyword is "-", since otherwise a label alone could pick up a
// keyworded attribute. Keywords are compared whole, including any '/' alternatives, and case
// counts.
bool JXTabAttrFitsRow(const JXTabAttr& a, const JXTabFieldRow& row) {
    if (row.keyword[0]) {
        if (std::strcmp(a.keyword, row.keyword) != 0) return false;
    } else if (row.id == 0 && std::strcmp(a.keyword, "-") != 0) {
        return false;
    }
    return row.label[0] == '\0' || std::strcmp(a.label, row.label) == 0;
}

// Resolves one row: by its id, by its binding, or by the one id its keyword and label fit.
void JXTabResolve(const JXTabFieldRow& row, int occurrence, JXTabField* out) {
    out->row = &row;
    // The order sets the precedence: an id in the row wins over a binding, and a binding wins over
    // the catalogue search.
    out->id = row.id;
    out->attr = nullptr;
    if (out->id == 0) out->id = JXTabBoundId(row.table, row, occurrence);
    if (out->id == 0) {
        for (const JXTabAttr* a = JXTabAttrs; a->keyword; ++a) {
            if (!JXTabAttrFitsRow(*a, row)) continue;
            // Repeated definitions of one id are no conflict: fits with ids 5 and 5 resolve to 5,
            // while 5 and 7 leave the id 0 and attr null.
            if (out->id != 0 && out->id != a->id) {
                out->id = 0; // several attributes fit and nothing binds the row
                return;
            }
            out->id = a->id;
        }
    }
    // An id may have several definitions, so the one agreeing with the row's keyword and label is
    // chosen, not simply the first.
    size_t n = 0;
    const JXTabAttr* first = JXTabFindAttr(out->id, &n);
    for (size_t i = 0; first && i < n; ++i) {
        if (JXTabAttrFitsRow(first[i], row) || (row.id == 0 && row.keyword[0] && !row.label[0] &&
                                                std::strcmp(first[i].keyword, row.keyword) == 0)) {
            out->attr = &first[i];
            return;
        }
    }
    if (first && row.keyword[0] == '\0' && row.label[0] == '\0') out->attr = first;
    // An id without an agreeing definition is dropped, even one written in the row itself, so a
    // nonzero id in a resolved field implies a non-null attr.
    if (!out->attr) out->id = 0;
}

struct JXTabResolved {
    // Runs parallel to JXTabFieldRows, so fields[i] resolves row i. The slot matching the sentinel
    // is never filled.
    JXTabField fields[sizeof JXTabFieldRows / sizeof JXTabFieldRows[0]];
    // Indexed directly by table number, hence the extra slot. A table whose rows stand at 10 to 14
    // has start 10 and count 5.
    size_t start[JXTAB_MAX_FIELD_TABLES + 1];
    size_t count[JXTAB_MAX_FIELD_TABLES + 1];
};

// call_once makes concurrent first callers wait until the index is complete. Static storage begins
// zeroed, and the fill relies on this: a count of 0 marks the first row of a table.
const JXTabResolved& JXTabResolvedFields() {
    static JXTabResolved resolved;
    static std::once_flag once;
    std::call_once(once, [] {
        for (size_t i = 0; i < JXTabFieldRowCount; ++i) {
            const JXTabFieldRow& row = JXTabFieldRows[i];
            // The rows of a table stand together; count the earlier rows like this one.
            if (resolved.count[row.table] == 0) resolved.start[row.table] = i;
            ++resolved.count[row.table];
            // Occurrence numbers follow row order within one table, so reordering equal rows in
            // fields.def changes which binding each one gets.
            int occurrence = 1;
            for (size_t j = resolved.start[row.table]; j < i; ++j)
                if (std::strcmp(JXTabFieldRows[j].keyword, row.keyword) == 0 &&
                    std::strcmp(JXTabFieldRows[j].label, row.label) == 0)
                    ++occurrence;
            JXTabResolve(row, occurrence, &resolved.fields[i]);
        }
    });
    return resolved;
}

} // namespace

// The loop stops at the end of the shorter text, and the final comparison is true only if both
// ended: "abc" against "ab" compares 'c' with the terminator and fails. The unsigned char casts
// matter because toupper is undefined for negative values other than EOF.
bool JXTabSameText(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) !=
            std::toupper(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

// A table number may occur among the values, the uses or both, so the larger of the two maxima is
// taken.
constexpr int JXTabValueTableCount = JXTabLastTable(JXTabValues, JXTabValueCount) >
                                             JXTabLastTable(JXTabValueUses, JXTabValueUseCount)
                                         ? JXTabLastTable(JXTabValues, JXTabValueCount)
                                         : JXTabLastTable(JXTabValueUses, JXTabValueUseCount);
constexpr int JXTabFieldTableCount = JXTabLastTable(JXTabFieldUses, JXTabFieldUseCount);

static_assert(JXTabLastTable(JXTabFieldUses, JXTabFieldUseCount) <= JXTAB_MAX_FIELD_TABLES,
              "field table numbers must fit the resolved index");

// A name list maps to a single string because each name travels in its own command. Unknown type
// numbers give 0, just like messages and structures.
JXLONG JXTabPcfType(int fieldType) {
    switch (fieldType) {
    case JXTAB_FT_INTEGER:
    case JXTAB_FT_ENUM:
    case JXTAB_FT_NAMED_INTEGER:
    case JXTAB_FT_CONSTANT:
    case JXTAB_FT_ENUM_13:
    case JXTAB_FT_ENUM_14:
    case JXTAB_FT_LARGE_INTEGER:
    case JXTAB_FT_BIT_SET: // the OR of its flags
        return JXCFT_INTEGER;
    case JXTAB_FT_STRING:
    case JXTAB_FT_NAME:
    case JXTAB_FT_NAME_LIST: // one command per name
    case JXTAB_FT_DATE_TIME:
    case JXTAB_FT_HEX_BYTES:
    case JXTAB_FT_TEXT_BYTES:
        return JXCFT_STRING;
    case JXTAB_FT_STRING_LIST:
        return JXCFT_STRING_LIST;
    case JXTAB_FT_CONSTANT_LIST:
    case JXTAB_FT_ENUM_LIST:
    case JXTAB_FT_INTEGER_LIST:
        return JXCFT_INTEGER_LIST;
    case JXTAB_FT_BYTES:
        return JXCFT_BYTE_STRING;
    default:
        return 0;
    }
}

// Binary search for the first row whose id is not below the wanted one, so attributes.def must
// stay sorted by ascending id, with equal ids adjacent. With ids 3, 5, 5, 9 and a search for 5, hi
// drops to 2 and then 1, lo rises to 1, and the run counted from there is 2.
const JXTabAttr* JXTabFindAttr(JXLONG id, size_t* count) {
    size_t lo = 0, hi = JXTabAttrCount;
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (JXTabAttrs[mid].id < id)
            lo = mid + 1;
        else
            hi = mid;
    }
    size_t n = 0;
    // The bound is tested first because lo equals JXTabAttrCount when the id is above all rows.
    while (lo + n < JXTabAttrCount && JXTabAttrs[lo + n].id == id)
        ++n;
    if (count) *count = n;
    return n ? &JXTabAttrs[lo] : nullptr;
}

const JXTabAttr* JXTabFindAttrByLabel(JXLONG id, const char* label) {
    size_t n = 0;
    const JXTabAttr* first = JXTabFindAttr(id, &n);
    for (size_t i = 0; i < n; ++i)
        if (std::strcmp(first[i].label, label) == 0) return &first[i];
    return nullptr;
}

// Each '/' segment must match in full, so a prefix is not enough. For "AB/CD" and "cd" the first
// segment fails and the second matches. A word that itself contains '/' never matches.
bool JXTabKeywordMatches(const char* keyword, const char* word) {
    if (!keyword || !word || !*word) return false;
    size_t wlen = std::strlen(word);
    for (const char* p = keyword; *p;) {
        const char* end = std::strchr(p, '/');
        size_t len = end ? size_t(end - p) : std::strlen(p);
        if (len == wlen) {
            size_t i = 0;
            while (i < len && std::toupper(static_cast<unsigned char>(p[i])) ==
                                  std::toupper(static_cast<unsigned char>(word[i])))
                ++i;
            if (i == len) return true;
        }
        if (!end) break;
        p = end + 1;
    }
    return false;
}

// "AB/CD" is written as "CD". A short buffer truncates but still terminates: size 2 yields "C".
// Size 0 leaves out untouched.
void JXTabWrittenKeyword(const char* keyword, char* out, size_t size) {
    if (size == 0) return;
    const char* last = std::strrchr(keyword, '/');
    const char* from = last ? last + 1 : keyword;
    size_t n = std::strlen(from);
    if (n >= size) n = size - 1;
    std::memcpy(out, from, n);
    out[n] = '\0';
}

const JXTabTemplate* JXTabFindTemplate(const char* number) {
    for (const JXTabTemplate* t = JXTabTemplates; t->number; ++t)
        if (std::strcmp(t->number, number) == 0) return t;
    return nullptr;
}

int JXTabFieldTable(const char* templ, int detail) {
    for (const JXTabFieldUse* u = JXTabFieldUses; u->templ; ++u)
        if (u->detail == detail && std::strcmp(u->templ, templ) == 0) return u->table;
    return 0;
}

const JXTabField* JXTabFields(int table, size_t* count) {
    *count = 0;
    // The range test must come before the index arrays are read, as table is used as a subscript.
    // On failure the count is already 0, so callers can loop without checking for null.
    if (table < 1 || table > JXTabFieldTableCount || !JXTabTableName(table)) return nullptr;
    const JXTabResolved& r = JXTabResolvedFields();
    *count = r.count[table];
    return *count ? &r.fields[r.start[table]] : nullptr;
}

// Unresolved rows carry id 0, so the search is meaningful only for a nonzero id.
const JXTabField* JXTabFindField(int table, JXLONG id) {
    size_t n = 0;
    const JXTabField* f = JXTabFields(table, &n);
    for (size_t i = 0; i < n; ++i)
        if (f[i].id == id) return &f[i];
    return nullptr;
}

int JXTabValueTables(JXLONG id, int* tables, int max) {
    int n = 0;
    for (const JXTabValueUse* u = JXTabValueUses; u->keyword; ++u) {
        if (u->id != id) continue;
        // Counting goes on after the array is full: ten uses with max 8 store eight numbers and
        // return 10. Callers must limit their loop to max.
        if (n < max) tables[n] = u->table;
        ++n;
    }
    return n;
}

const JXTabValue* JXTabValueRows(int table, size_t* count) {
    *count = 0;
    const JXTabValue* first = nullptr;
    for (const JXTabValue* v = JXTabValues; v->label; ++v) {
        if (v->table != table) {
            // Stopping here depends on values.def keeping each table's rows adjacent; rows placed
            // after another table's would not be found.
            if (first) break; // the rows of a table stand together
            continue;
        }
        if (!first) first = v;
        ++*count;
    }
    return first;
}

const JXTabValue* JXTabFindValue(int table, JXLONG value) {
    size_t n = 0;
    const JXTabValue* rows = JXTabValueRows(table, &n);
    for (size_t i = 0; i < n; ++i)
        if (rows[i].value == value) return &rows[i];
    return nullptr;
}

// Rows are tried in order with keyword and label together, so an earlier row's label wins over a
// later row's keyword. A "!" row can still be found by its label.
const JXTabValue* JXTabFindValueByText(int table, const char* text) {
    if (!text || !*text) return nullptr;
    size_t n = 0;
    const JXTabValue* rows = JXTabValueRows(table, &n);
    for (size_t i = 0; i < n; ++i) {
        bool keyed = std::strcmp(rows[i].keyword, "-") != 0 && std::strcmp(rows[i].keyword, "!");
        if ((keyed && JXTabSameText(rows[i].keyword, text)) || JXTabSameText(rows[i].label, text))
            return &rows[i];
    }
    return nullptr;
}

// One accepting table is enough. An attribute without value tables accepts any value.
bool JXTabValueAllowed(JXLONG id, JXLONG value) {
    int tables[8];
    int n = JXTabValueTables(id, tables, 8);
    if (n == 0) return true;
    const JXTabAttr* attr = JXTabFindAttr(id);
    bool bitSet = attr && attr->type == JXTAB_FT_BIT_SET;
    for (int t = 0; t < n && t < 8; ++t) {
        size_t count = 0;
        const JXTabValue* rows = JXTabValueRows(tables[t], &count);
        if (bitSet) {
            // Clears every flag the table knows and accepts if nothing is left. With flags 1, 2
            // and 8, the value 10 reduces to 8 and then 0, while 4 stays and fails. All bits must
            // come from the same table, and 0 passes.
            uint32_t left = uint32_t(value);
            for (size_t i = 0; i < count; ++i)
                if (rows[i].value > 0) left &= ~uint32_t(rows[i].value);
            if (left == 0) return true;
            continue;
        }
        // A "!" row does not make its value acceptable, though another row with the same value
        // still can.
        for (size_t i = 0; i < count; ++i)
            if (rows[i].value == value && std::strcmp(rows[i].keyword, "!") != 0) return true;
    }
    return false;
}

const JXTabEventType* JXTabFindEventType(JXLONG value) {
    for (const JXTabEventType* e = JXTabEventTypes; e->label; ++e)
        if (e->value == value) return e;
    return nullptr;
}
