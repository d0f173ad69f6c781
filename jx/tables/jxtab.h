// The middleware's facts as tables: the attribute catalogue, the value tables, the dialog
// templates with their field tables, and the binding of keywords that several attributes share.
// The rows live in the .def files beside this header; TARVO's dialogs and the stand-in's command
// servers read the same rows, so the two cannot disagree. No lookup allocates memory.
#ifndef JXTAB_H
#define JXTAB_H

#include <cstddef>
#include <cstdint>

#include "jxconst.h"

// Field types of the catalogue: how a value is held, shown and sent.
enum JXTabFieldType : int {
    JXTAB_FT_INTEGER = 1,
    JXTAB_FT_ENUM = 2,
    JXTAB_FT_NAMED_INTEGER = 3,
    JXTAB_FT_STRING = 4,
    JXTAB_FT_NAME = 5,
    JXTAB_FT_NAME_LIST = 6,
    JXTAB_FT_STRING_LIST = 7,
    JXTAB_FT_HEX_BYTES = 8,
    JXTAB_FT_TEXT_BYTES = 9,
    JXTAB_FT_MESSAGE = 10,
    JXTAB_FT_CONSTANT = 11,
    JXTAB_FT_CONSTANT_LIST = 12,
    JXTAB_FT_ENUM_13 = 13,
    JXTAB_FT_ENUM_14 = 14,
    JXTAB_FT_LARGE_INTEGER = 15,
    JXTAB_FT_STRUCT_16 = 16,
    JXTAB_FT_STRUCT_17 = 17,
    JXTAB_FT_STRUCT_18 = 18,
    JXTAB_FT_ENUM_LIST = 19,
    JXTAB_FT_INTEGER_LIST = 22,
    JXTAB_FT_BYTES = 23,
    JXTAB_FT_BIT_SET = 24,
    JXTAB_FT_DATE_TIME = 25,
};

// One definition of the catalogue: a parameter id with one keyword, label and field type.
struct JXTabAttr {
    JXLONG id;
    const char* keyword; // "-" for none; alternatives separated by '/'
    const char* label;   // "" for none
    int type;            // JXTabFieldType
};

// One row of a value table.
struct JXTabValue {
    int table;
    JXLONG value;
    const char* label;
    const char* keyword; // "-" none; "!" the row that stands for no value
};

// An attribute that uses a value table.
struct JXTabValueUse {
    int table;
    JXLONG id;
    const char* keyword;
};

// One event type (the reason of an event message).
struct JXTabEventType {
    JXLONG value;
    const char* label;
    const char* keyword;
    int kind; // 1 queue, 3 channel, 7 queue manager, 0 other
};

// One dialog template of the catalogue (A0 to A66, B0 to B14).
struct JXTabTemplate {
    const char* number;
    const char* title;
    const char* keyword;
    const char* webName; // "" when the web pages do not offer it
    int list;            // 1 list template, 0 detail template
    JXLONG mainCommand;
    JXLONG attrListParm; // 0: none
    JXLONG listKey;
    uint32_t flags;
    JXLONG releaseCommand;
    uint32_t validHigh, validLow, excludedHigh, excludedLow;
};

// A template that uses a field table; detail 1 when it reads its list entries with it.
struct JXTabFieldUse {
    int table;
    const char* templ;
    int detail;
};

// A field row as the tables name it.
struct JXTabFieldRow {
    int table;
    const char* keyword; // "" none
    const char* label;   // "" not given
    JXLONG id;           // 0: named by keyword and label
};

// A field row with its parameter and its catalogue definition.
struct JXTabField {
    const JXTabFieldRow* row;
    JXLONG id;             // 0 when the row names no single attribute (a table fault)
    const JXTabAttr* attr; // the first catalogue definition of the row's id, keyword and label
};

// The keyword binding of a field whose keyword and label fit several attributes.
struct JXTabBinding {
    const char* templ;
    int detail;
    const char* keyword;
    const char* label;
    int occurrence; // 0: every row of that keyword and label
    JXLONG id;
};

// The rows of each table, each ending in a sentinel row (null text or id 0).
extern const JXTabAttr JXTabAttrs[];
extern const JXTabValue JXTabValues[];
extern const JXTabValueUse JXTabValueUses[];
extern const JXTabEventType JXTabEventTypes[];
extern const JXTabTemplate JXTabTemplates[];
extern const JXTabFieldUse JXTabFieldUses[];
extern const JXTabFieldRow JXTabFieldRows[];
extern const JXTabBinding JXTabBindings[];
// The number of rows before each sentinel.
extern const size_t JXTabAttrCount, JXTabValueCount, JXTabValueUseCount, JXTabEventTypeCount,
    JXTabTemplateCount, JXTabFieldUseCount, JXTabFieldRowCount, JXTabBindingCount;
// The number of value tables and field tables (numbered from 1).
extern const int JXTabValueTableCount, JXTabFieldTableCount;

// The command-format structure type an attribute of this field type is sent and answered as
// (JXCFT_INTEGER, _STRING, _INTEGER_LIST, _STRING_LIST or _BYTE_STRING), or 0 when it is never
// sent (messages, structures).
JXLONG JXTabPcfType(int fieldType);

// The first catalogue definition of a parameter id, or null. *count (when given) receives the
// number of definitions of that id, which follow the first one.
const JXTabAttr* JXTabFindAttr(JXLONG id, size_t* count = nullptr);
// The first definition of an id whose label is the given one, or null.
const JXTabAttr* JXTabFindAttrByLabel(JXLONG id, const char* label);
// True when the two texts are equal, ignoring case.
bool JXTabSameText(const char* a, const char* b);
// True when the keyword (or one of its '/' alternatives, ignoring case) equals word.
bool JXTabKeywordMatches(const char* keyword, const char* word);
// The keyword an attribute is written with: its last '/' alternative, copied into out.
void JXTabWrittenKeyword(const char* keyword, char* out, size_t size);

// The template numbered "A0" .. "B14", or null.
const JXTabTemplate* JXTabFindTemplate(const char* number);
// The field table a template uses as its own (detail 0) or its list entries' (detail 1), or 0.
int JXTabFieldTable(const char* templ, int detail);
// The resolved rows of a field table; *count receives their number (0 for an unknown table).
const JXTabField* JXTabFields(int table, size_t* count);
// The first field of a table with that parameter id, or null.
const JXTabField* JXTabFindField(int table, JXLONG id);

// The value tables an attribute uses: up to max table numbers into tables; returns how many
// there are (which may exceed max).
int JXTabValueTables(JXLONG id, int* tables, int max);
// The rows of a value table; *count receives their number.
const JXTabValue* JXTabValueRows(int table, size_t* count);
// The first row of a table holding the value, or null.
const JXTabValue* JXTabFindValue(int table, JXLONG value);
// The first row whose keyword or label equals text ignoring case ("-" and "!" rows never
// match by keyword), or null.
const JXTabValue* JXTabFindValueByText(int table, const char* text);
// True when value stands in some value table of the attribute, or it has none.
bool JXTabValueAllowed(JXLONG id, JXLONG value);

// The event type of a reason, or null.
const JXTabEventType* JXTabFindEventType(JXLONG value);

#endif
