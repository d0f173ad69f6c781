// The dialog tables laid out at compile time: the templates, their action tables, the value
// tables and the condition lists are constant data made from the middleware's tables
// (jx/tables) and the dialogs' own (dialogs/tables); the field entries and attribute
// definitions have their places here and are filled once at start (pcftabinit.cpp).
#include "pcftabx.h"

#include <array>
#include <cstring>

namespace {

constexpr bool PCFxSame(const char* a, const char* b) {
    for (; *a && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}

constexpr const char* PCFxNullIfEmpty(const char* text) {
    return text[0] ? text : nullptr;
}

// ---------------------------------------------------------------------------------------------
// The middleware's tables as this file reads them

struct PCFxTemplateRow {
    const char* number;
    int list;
    int32_t mainCommand;
};
constexpr PCFxTemplateRow PCFxTemplateRows[] = {
#define JXTAB_TEMPLATE(no, title, keyword, web, list, main, attrs, key, flags, release, vh, vl,    \
                       xh, xl)                                                                     \
    {#no, list, main},
#include "templates.def"
#undef JXTAB_TEMPLATE
};
constexpr size_t PCFxTemplateRowCount = std::size(PCFxTemplateRows);

struct PCFxFieldTableUse {
    int table;
    const char* templ;
    int detail;
};
constexpr PCFxFieldTableUse PCFxFieldTableUses[] = {
#define JXTAB_FTAB(table, templ, detail) {table, #templ, detail},
#include "fields.def"
};
constexpr int PCFxFieldRowTables[] = {
#define JXTAB_FIELD(table, keyword, label, id) table,
#include "fields.def"
};
constexpr size_t PCFxFieldRowCount = std::size(PCFxFieldRowTables);

constexpr int PCFxLastFieldTable() {
    int last = 0;
    for (const PCFxFieldTableUse& u : PCFxFieldTableUses)
        if (u.table > last) last = u.table;
    return last;
}
constexpr bool PCFxFieldRowsAscend() {
    for (size_t i = 1; i < PCFxFieldRowCount; ++i)
        if (PCFxFieldRowTables[i] < PCFxFieldRowTables[i - 1]) return false;
    return true;
}
static_assert(PCFxFieldRowsAscend(), "the rows of a field table stand together, in table order");

// The rows of the tables before table t, each table followed by its null row.
constexpr size_t PCFxFieldTableStart(int table) {
    size_t n = 0;
    for (int t : PCFxFieldRowTables)
        if (t < table) ++n;
    return n + static_cast<size_t>(table - 1);
}

constexpr int PCFxFieldTableOf(const char* templ, int detail) {
    for (const PCFxFieldTableUse& u : PCFxFieldTableUses)
        if (u.detail == detail && PCFxSame(u.templ, templ)) return u.table;
    return 0;
}

// Value tables: each JXTAB_VUSE line of values.def stands before the rows of its table, so a
// null row laid in its place ends the table before it.
struct PCFxValueRow {
    int table; // 0 for the null rows
    int32_t value;
    const char* label;
    const char* keyword;
};
constexpr PCFxValueRow PCFxValueRows[] = {
#define JXTAB_VUSE(table, id, keyword)          {0, 0, "", ""},
#define JXTAB_VAL(table, value, label, keyword) {table, value, label, keyword},
#include "values.def"
};
constexpr size_t PCFxValueRowCount = std::size(PCFxValueRows);
struct PCFxValueUse {
    int table;
    int32_t id;
};
constexpr PCFxValueUse PCFxValueUses[] = {
#define JXTAB_VUSE(table, id, keyword) {table, id},
#include "values.def"
};
struct PCFxEventRow {
    int32_t value;
    const char* label;
    const char* keyword;
    int kind;
};
constexpr PCFxEventRow PCFxEventRows[] = {
#define JXTAB_EVTYPE(value, label, keyword, kind) {value, label, keyword, kind},
#include "eventtypes.def"
#undef JXTAB_EVTYPE
};
constexpr size_t PCFxEventRowCount = std::size(PCFxEventRows);

constexpr int PCFxLastValueTable() {
    int last = 0;
    for (const PCFxValueUse& u : PCFxValueUses)
        if (u.table > last) last = u.table;
    return last;
}
// The value table whose rows are the event types (the one attribute 10064 uses).
constexpr int PCFxEventTable() {
    for (const PCFxValueUse& u : PCFxValueUses)
        if (u.id == 10064) return u.table;
    return 0;
}
static_assert(PCFxEventTable() != 0, "the event types have a value table");

// The script verbs of the command set: the verb a command is written with. The queue
// manager's commands name their object in the verb ("DISPLAY QMGR"): no parameter of theirs
// carries the object keyword, as the key of every other kind does.
struct PCFxScriptRow {
    const char* verb;
    const char* withObject; // the verb and its object keyword
    const char* keyword;
    int32_t code;
};
constexpr PCFxScriptRow PCFxScriptRows[] = {
#define JXTAB_SCRIPT(verb, keyword, code, id, value) {verb, verb " " keyword, keyword, code},
#include "commandset.def"
};
constexpr bool PCFxSameText(const char* a, const char* b) {
    for (; *a && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}
constexpr const char* PCFxVerbOf(int32_t code) {
    for (const PCFxScriptRow& s : PCFxScriptRows)
        if (s.code == code) return PCFxSameText(s.keyword, "QMGR") ? s.withObject : s.verb;
    return nullptr;
}
static_assert(PCFxSameText(PCFxVerbOf(2), "DISPLAY QMGR"), "the queue manager names its object");
static_assert(PCFxSameText(PCFxVerbOf(13), "DISPLAY"), "a queue's key names its object");

constexpr int PCFxAttributeRows() {
    int n = 0;
#define JXTAB_ATTR(id, keyword, label, type) ++n;
#include "attributes.def"
#undef JXTAB_ATTR
    return n;
}

// ---------------------------------------------------------------------------------------------
// The dialogs' own tables

#define PCF_MASKDEF(name, vl, vh, xl, xh) constexpr PCFxMaskDef PCFxMask_##name = {vl, vh, xl, xh};
#define PCF_CONDLIST(name, ...)
#include "conditions.def"
#undef PCF_CONDLIST
#undef PCF_MASKDEF

struct PCFxActionUse {
    int table;
    const char* templ;
};
constexpr PCFxActionUse PCFxActionUses[] = {
#define PCF_ACTTAB(table, templ) {table, #templ},
#define PCF_ACTION(table, label, command, id, flags, mode, conditions, mask, confirm, success)
#include "actions.def"
#undef PCF_ACTION
#undef PCF_ACTTAB
};
// The table of each row of PCFActionStore; 0 for the null rows that end tables.
constexpr int PCFxActionRowTables[] = {
#define PCF_ACTTAB(table, templ) 0,
#define PCF_ACTION(table, label, command, id, flags, mode, conditions, mask, confirm, success)     \
    table,
#include "actions.def"
#undef PCF_ACTION
#undef PCF_ACTTAB
    0,
};
constexpr int PCFxActionTableOf(const char* templ) {
    for (const PCFxActionUse& u : PCFxActionUses)
        if (PCFxSame(u.templ, templ)) return u.table;
    return 0;
}
constexpr size_t PCFxActionTableStart(int table) {
    for (size_t i = 0; i < std::size(PCFxActionRowTables); ++i)
        if (PCFxActionRowTables[i] == table) return i;
    return std::size(PCFxActionRowTables) - 1; // the last null row: an empty table
}
constexpr int PCFxLastActionTable() {
    int last = 0;
    for (const PCFxActionUse& u : PCFxActionUses)
        if (u.table > last) last = u.table;
    return last;
}
constexpr size_t PCFxActionRows() {
    size_t n = 0;
    for (int t : PCFxActionRowTables)
        if (t) ++n;
    return n;
}

constexpr int PCFxVariantRows() {
    int n = 0;
#define PCF_VARIANT(number, id, label, type, table, mask, minimum, maximum) ++n;
#include "pcfxattrdetail.inc"
    return n;
}

struct PCFxValueMask {
    int32_t id;
    int32_t value;
    PCFxMaskDef mask;
};
constexpr PCFxValueMask PCFxValueMasks[] = {
#define PCF_VALUEMASK(id, value, mask) {id, value, PCFxMask_##mask},
#include "pcfxattrdetail.inc"
    {0, 0, {0, 0, 0, 0}}};

// The mask of a value row: from the row of attrdetail.def naming its value and an attribute
// that uses its table.
constexpr PCFxMaskDef PCFxValueRowMask(int table, int32_t value) {
    for (const PCFxValueMask& m : PCFxValueMasks) {
        if (m.value != value) continue;
        for (const PCFxValueUse& u : PCFxValueUses)
            if (u.table == table && u.id == m.id) return m.mask;
    }
    return PCFxMask_NONE;
}

constexpr ValueEntry PCFxValueEntry(const PCFxValueRow& r) {
    PCFxMaskDef m = PCFxValueRowMask(r.table, r.value);
    return {
        {m.validLow, m.validHigh}, {m.excludedLow, m.excludedHigh}, r.value, r.label, r.keyword, 0};
}

constexpr size_t PCFxValueStoreSize = PCFxValueRowCount + PCFxEventRowCount + 2;
constexpr std::array<ValueEntry, PCFxValueStoreSize> PCFxMakeValueStore() {
    std::array<ValueEntry, PCFxValueStoreSize> store{};
    size_t n = 0;
    for (const PCFxValueRow& r : PCFxValueRows)
        store[n++] = r.table ? PCFxValueEntry(r) : ValueEntry{{0, 0}, {0, 0}, 0, "", "", 0};
    store[n++] = ValueEntry{{0, 0}, {0, 0}, 0, "", "", 0};
    for (const PCFxEventRow& e : PCFxEventRows)
        store[n++] = ValueEntry{{0, 0}, {0, 0}, e.value, e.label, e.keyword, e.kind};
    store[n++] = ValueEntry{{0, 0}, {0, 0}, 0, "", "", 0};
    return store;
}

constexpr size_t PCFxValueTableStart(int table) {
    if (table == PCFxEventTable()) return PCFxValueRowCount + 1;
    for (size_t i = 0; i < PCFxValueRowCount; ++i)
        if (PCFxValueRows[i].table == table) return i;
    return PCFxValueRowCount; // a null row: an empty table
}

// ---------------------------------------------------------------------------------------------
// Templates

constexpr bool PCFxIsListTemplate(const char* number) {
    for (const PCFxTemplateRow& t : PCFxTemplateRows)
        if (PCFxSame(t.number, number)) return t.list != 0;
    return false;
}
constexpr int PCFxListLayoutIndex(const char* number) {
    int n = 0;
    for (const PCFxTemplateRow& t : PCFxTemplateRows) {
        if (PCFxSame(t.number, number)) return n;
        if (t.list) ++n;
    }
    return -1;
}
constexpr int PCFxListTemplates() {
    int n = 0;
    for (const PCFxTemplateRow& t : PCFxTemplateRows)
        if (t.list) ++n;
    return n;
}
// The table a list template reads its entries with: its own detail table, or for the reduced
// lists that have none, the one of the first list of templates A with the same command.
constexpr int PCFxDetailTableOf(const char* number) {
    if (int t = PCFxFieldTableOf(number, 1)) return t;
    int32_t command = 0;
    for (const PCFxTemplateRow& t : PCFxTemplateRows)
        if (PCFxSame(t.number, number) && t.list) command = t.mainCommand;
    if (!command) return 0;
    for (const PCFxTemplateRow& t : PCFxTemplateRows)
        if (t.number[0] == 'A' && t.list && t.mainCommand == command)
            if (int d = PCFxFieldTableOf(t.number, 1)) return d;
    return 0;
}

constexpr bool PCFxEveryTemplateHasActions() {
    for (const PCFxTemplateRow& t : PCFxTemplateRows)
        if (!PCFxActionTableOf(t.number)) return false;
    return true;
}
static_assert(PCFxEveryTemplateHasActions(), "every template uses an action table");

constexpr size_t PCFxTemplatesOf(char array) {
    size_t n = 0;
    for (const PCFxTemplateRow& t : PCFxTemplateRows)
        if (t.number[0] == array) ++n;
    return n;
}
constexpr bool PCFxArraysInOrder() {
    for (size_t i = 0; i < PCFxTemplateRowCount; ++i)
        if (PCFxTemplateRows[i].number[0] != (i < PCFxTemplatesOf('A') ? 'A' : 'B')) return false;
    return true;
}
static_assert(PCFxArraysInOrder(), "templates.def lists the templates of A, then those of B");
static_assert(PCFxTemplatesOf('A') == 67 && PCFxTemplatesOf('B') == 15,
              "TemplateTableA holds 67 templates, TemplateTableB 15");

} // namespace

// ---------------------------------------------------------------------------------------------
// The stores

constexpr size_t PCFAttributeCount = static_cast<size_t>(PCFxAttributeRows());
constexpr size_t PCFVariantCount = static_cast<size_t>(PCFxVariantRows());
AttributeDef PCFAttributeStore[PCFAttributeCount + PCFVariantCount + 1];

constexpr int PCFFieldTableCount = PCFxLastFieldTable();
constexpr size_t PCFFieldStoreSize =
    PCFxFieldRowCount + static_cast<size_t>(PCFFieldTableCount) + 1;
FieldEntry PCFFieldStore[PCFFieldStoreSize];

FieldEntry* PCFxFieldTable(int table) {
    if (table < 1 || table > PCFFieldTableCount) return &PCFFieldStore[PCFFieldStoreSize - 1];
    return &PCFFieldStore[PCFxFieldTableStart(table)];
}

constexpr int PCFValueTableCount = PCFxLastValueTable();
constinit std::array<ValueEntry, PCFxValueStoreSize> PCFxValueArray = PCFxMakeValueStore();

ValueEntry* PCFxValueTable(int table) {
    if (table < 1 || table > PCFValueTableCount) return nullptr;
    return &PCFxValueArray[PCFxValueTableStart(table)];
}

#define PCF_MASKDEF(name, vl, vh, xl, xh)
#define PCF_CONDLIST(name, ...) ConditionRow PCFxCond_##name[] = {__VA_ARGS__, {0, 0, 0}};
#include "conditions.def"
#undef PCF_CONDLIST
#undef PCF_MASKDEF
constexpr ConditionRow* PCFxCond_NONE = nullptr;

constexpr int PCFActionTableCount = PCFxLastActionTable();
constexpr size_t PCFActionRowCount = PCFxActionRows();
DialogAction PCFActionStore[] = {
#define PCF_ACTTAB(table, templ)                                                                   \
    {{0, 0}, {0, 0}, 0, 0, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr},
#define PCF_ACTION(table, label, command, id, flags, mode, conditions, mask, confirm, success)     \
    {{PCFxMask_##mask.validLow, PCFxMask_##mask.validHigh},                                        \
     {PCFxMask_##mask.excludedLow, PCFxMask_##mask.excludedHigh},                                  \
     command,                                                                                      \
     id,                                                                                           \
     PCFxVerbOf(command),                                                                          \
     label,                                                                                        \
     flags,                                                                                        \
     mode,                                                                                         \
     PCFxCond_##conditions,                                                                        \
     PCFxNullIfEmpty(confirm),                                                                     \
     PCFxNullIfEmpty(success)},
#include "actions.def"
#undef PCF_ACTION
#undef PCF_ACTTAB
    {{0, 0}, {0, 0}, 0, 0, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr},
};
static_assert(std::size(PCFActionStore) == std::size(PCFxActionRowTables),
              "one row of the store per row of actions.def");

DialogAction* PCFxActionTable(int table) {
    if (table < 1 || table > PCFActionTableCount) return nullptr;
    return &PCFActionStore[PCFxActionTableStart(table)];
}

constexpr int PCFListLayoutCount = PCFxListTemplates();
ListLayout PCFListLayoutStore[PCFListLayoutCount];

#define JXTAB_TEMPLATE(no, title, keyword, web, list, main, attrs, key, flags, release, vh, vl,    \
                       xh, xl)                                                                     \
    DialogTemplate PCFxTemplate_##no = {                                                           \
        {vl, vh},                                                                                  \
        {xl, xh},                                                                                  \
        title,                                                                                     \
        &PCFActionStore[PCFxActionTableStart(PCFxActionTableOf(#no))],                             \
        &PCFFieldStore[PCFxFieldTableOf(#no, 0) ? PCFxFieldTableStart(PCFxFieldTableOf(#no, 0))    \
                                                : PCFFieldStoreSize - 1],                          \
        attrs,                                                                                     \
        key,                                                                                       \
        list ? &PCFListLayoutStore[PCFxListLayoutIndex(#no)] : nullptr,                            \
        PCFxDetailTableOf(#no) ? &PCFFieldStore[PCFxFieldTableStart(PCFxDetailTableOf(#no))]       \
                               : nullptr,                                                          \
        0,                                                                                         \
        0,                                                                                         \
        flags,                                                                                     \
        release,                                                                                   \
        keyword,                                                                                   \
        PCFxNullIfEmpty(web)};
#include "templates.def"
#undef JXTAB_TEMPLATE

DialogTemplate* const PCFAllTemplates[] = {
#define JXTAB_TEMPLATE(no, title, keyword, web, list, main, attrs, key, flags, release, vh, vl,    \
                       xh, xl)                                                                     \
    &PCFxTemplate_##no,
#include "templates.def"
#undef JXTAB_TEMPLATE
};
constexpr size_t PCFAllTemplateCount = std::size(PCFAllTemplates);

// The two arrays, each ending in a null: the first 67 templates, then the other 15.
#define PCFX_T4(i)                                                                                 \
    PCFAllTemplates[i], PCFAllTemplates[i + 1], PCFAllTemplates[i + 2], PCFAllTemplates[i + 3]
#define PCFX_T16(i) PCFX_T4(i), PCFX_T4(i + 4), PCFX_T4(i + 8), PCFX_T4(i + 12)
DialogTemplate* TemplateTableA[] = {
    PCFX_T16(0),         PCFX_T16(16),        PCFX_T16(32),        PCFX_T16(48),
    PCFAllTemplates[64], PCFAllTemplates[65], PCFAllTemplates[66], nullptr};
DialogTemplate* TemplateTableB[] = {
    PCFX_T4(67),         PCFX_T4(71),         PCFX_T4(75), PCFAllTemplates[79],
    PCFAllTemplates[80], PCFAllTemplates[81], nullptr};
#undef PCFX_T16
#undef PCFX_T4
static_assert(std::size(TemplateTableA) == 68 && std::size(TemplateTableB) == 16 &&
                  PCFAllTemplateCount == 82,
              "the arrays take every template once");

const char* PCFxTemplateNumber(const DialogTemplate* templ) {
    for (size_t i = 0; i < PCFAllTemplateCount; ++i)
        if (PCFAllTemplates[i] == templ) return PCFxTemplateRows[i].number;
    return "";
}

int PCFxTemplateFieldTable(const char* number, int detail) {
    if (detail) return PCFxDetailTableOf(number);
    return PCFxFieldTableOf(number, 0);
}

// ---------------------------------------------------------------------------------------------
// The rows of attrdetail.def, fielddetail.def and usage.def; each array is one reading of its file
// with only its own macro making rows.

const PCFxRecent PCFxRecents[] = {
#define PCF_RECENT(id, list) {id, list},
#include "pcfxattrdetail.inc"
    {0, 0}};

const PCFxTitle PCFxTitles[] = {
#define PCF_TITLE(id, label, title) {id, label, title},
#include "pcfxattrdetail.inc"
    {0, nullptr, nullptr}};

const PCFxValueChoice PCFxValueChoices[] = {
#define PCF_VALUES(id, label, type, table) {id, label, type, table},
#include "pcfxattrdetail.inc"
    {0, nullptr, 0, 0}};

const PCFxAttrMask PCFxAttrMasks[] = {
#define PCF_ATTRMASK(id, label, type, mask) {id, label, type, PCFxMask_##mask},
#include "pcfxattrdetail.inc"
    {0, nullptr, 0, {0, 0, 0, 0}}};

const PCFxLimits PCFxLimitRows[] = {
#define PCF_LIMITS(id, label, type, minimum, maximum) {id, label, type, minimum, maximum},
#include "pcfxattrdetail.inc"
    {0, nullptr, 0, 0, 0}};

const PCFxVariant PCFxVariants[] = {
#define PCF_VARIANT(number, id, label, type, table, mask, minimum, maximum)                        \
    {number, id, label, type, table, PCFxMask_##mask, minimum, maximum},
#include "pcfxattrdetail.inc"
    {0, 0, nullptr, 0, 0, {0, 0, 0, 0}, 0, 0}};

#define PCFX_FIELDNAME(templ, detail, keyword, label, occurrence)                                  \
    { #templ, detail, keyword, label, occurrence }
const PCFxFieldUse PCFxFieldUses[] = {
#define PCF_FIELDUSE(templ, detail, keyword, label, occurrence, attrLabel, type)                   \
    {PCFX_FIELDNAME(templ, detail, keyword, label, occurrence), attrLabel, type},
#include "pcfxfielddetail.inc"
    {{nullptr, 0, nullptr, nullptr, 0}, nullptr, 0}};

const PCFxFieldVariant PCFxFieldVariants[] = {
#define PCF_FIELDVARIANT(templ, detail, keyword, label, occurrence, number)                        \
    {PCFX_FIELDNAME(templ, detail, keyword, label, occurrence), number},
#include "pcfxfielddetail.inc"
    {{nullptr, 0, nullptr, nullptr, 0}, 0}};

const PCFxFieldSet PCFxFieldSets[] = {
#define PCF_FIELDSET(templ, detail, keyword, label, occurrence, flags, dflt, conditions, mask)     \
    {PCFX_FIELDNAME(templ, detail, keyword, label, occurrence), flags, dflt,                       \
     PCFxCond_##conditions, PCFxMask_##mask},
#include "pcfxfielddetail.inc"
    {{nullptr, 0, nullptr, nullptr, 0}, 0, nullptr, nullptr, {0, 0, 0, 0}}};
#undef PCFX_FIELDNAME

const PCFxUsage PCFxUsages[] = {
#define PCF_USAGE(id, command, usage) {id, command, usage},
#include "usage.def"
#undef PCF_USAGE
    {0, 0, 0}};

const size_t PCFxRecentCount = std::size(PCFxRecents) - 1;
const size_t PCFxTitleCount = std::size(PCFxTitles) - 1;
const size_t PCFxValueChoiceCount = std::size(PCFxValueChoices) - 1;
const size_t PCFxAttrMaskCount = std::size(PCFxAttrMasks) - 1;
const size_t PCFxLimitCount = std::size(PCFxLimitRows) - 1;
const size_t PCFxVariantCount = std::size(PCFxVariants) - 1;
const size_t PCFxFieldUseCount = std::size(PCFxFieldUses) - 1;
const size_t PCFxFieldVariantCount = std::size(PCFxFieldVariants) - 1;
const size_t PCFxFieldSetCount = std::size(PCFxFieldSets) - 1;
const size_t PCFxUsageCount = std::size(PCFxUsages) - 1;
