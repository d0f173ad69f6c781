// The exerciser's value tables: the middleware's published constants by family, numbered 1 to
// 91, each row with the filter mask that decides for which objects it is offered, and the
// attribute selector table of the inquiry page. The names, values, labels and character
// attribute lengths come from the middleware's one list of constants; the rest is data beside
// this file. Read-only data: safe on every thread.
#pragma once

#include <cstdint>
#include <vector>

// One row of a value table. The last row of a table is never offered, looked up or matched.
struct ApiValRow {
    int32_t value;
    const char* name;  // the constant's name; null or "" in the last row of most tables
    const char* extra; // the format table's 8-character format value; "" elsewhere
    uint32_t mask;     // the filter mask (0: offered only when every row is)
};

// One row of the attribute selector table.
struct ApiValSelectorRow {
    int32_t selector;
    const char* name;   // "JXIA_PLATFORM"
    const char* label;  // "Platform"; "" when the middleware gives no short title
    int32_t length;     // characters a character attribute takes; 0 for integers
    int32_t objectMask; // 1 queue, 2 queue manager, 4 namelist, 8 process; 0 only in Advanced Mode
    int32_t valueTable; // the value table naming the attribute's values, or 0
};

// The tables the exerciser's fields and selectors use.
enum ApiValTableNumber : int {
    APIVAL_FEEDBACK = 5,
    APIVAL_MSG_TYPE = 9,
    APIVAL_PERSISTENCE = 10,
    APIVAL_MSG_FLAGS = 21,
    APIVAL_OBJECT_TYPE = 23,
    APIVAL_OPEN_OPTIONS = 26,
    APIVAL_GET_OPTIONS = 27,
    APIVAL_PUT_OPTIONS = 30,
    APIVAL_CLOSE_OPTIONS = 31,
    APIVAL_REPORT_OPTIONS = 34,
    APIVAL_MATCH_OPTIONS = 35,
    APIVAL_GROUP_STATUS = 36,
    APIVAL_SEGMENT_STATUS = 37,
    APIVAL_SEGMENTATION = 38,
    APIVAL_CALLBACK_OPTIONS = 44,
    APIVAL_SUB_OPTIONS = 46,
    APIVAL_SUBRQ_OPTIONS = 47,
    APIVAL_SUBRQ_ACTION = 48,
    APIVAL_FORMAT = 49,
    APIVAL_APPL_TYPE = 50,
    APIVAL_TABLE_COUNT = 92 // numbers 1 to 91; any other number is an empty table
};

// A table by number (any number outside 1 to 91 gives an empty table) and its number of
// rows, the last row included.
const ApiValRow* ApiValTable(int table);
int ApiValTableSize(int table);
// Whether a row is offered under the filter word: its mask shares a bit with it, or every row
// is offered.
inline bool ApiValOffered(const ApiValRow& row, uint32_t filter, bool offerAll) {
    return offerAll || (row.mask & filter) != 0;
}
// The name of the first row with the value and a name; "" when none has it.
const char* ApiValName(int table, int32_t value);
// The value of the first row whose name equals the text, case ignored: 1 and *value set, or 0
// with *value unchanged.
int ApiValFromName(int table, const char* text, int32_t* value);
// The row of a format value (8 characters), or null.
const ApiValRow* ApiValFormatRow(const char* format8);

// What a list or combo box of a table offers under a filter: the names of the rows offered, in
// table order (with their values); when none is, the name of the first row of value 0 (the
// empty entry when no row has it).
struct ApiValOffer {
    std::vector<const char*> names;
    std::vector<int32_t> values;
};
ApiValOffer ApiValOffered(int table, uint32_t filter, bool offerAll);
// The entry a combo box of the table selects for a value: the last offered row with the value,
// else the first entry.
int ApiValComboIndex(const ApiValOffer& offer, int32_t value);
// The same entry, found without building the offer.
int ApiValOfferedIndex(int table, uint32_t filter, bool offerAll, int32_t value);

// The selector table, and the row of a selector (null when the table lacks it).
int ApiValSelectorCount();
const ApiValSelectorRow* ApiValSelectorAt(int index);
const ApiValSelectorRow* ApiValSelector(int32_t selector);
const ApiValSelectorRow* ApiValSelectorByName(const char* name);
// Whether a selector row is ever offered (1 to 246 and 2001 to 2122), and whether it is for
// the object type's mask (queue 1, namelist 4, process 8, queue manager 2, topic or no object
// 255); -1 for an object type the table knows nothing of.
bool ApiValSelectorOfferable(const ApiValSelectorRow& row);
int32_t ApiValSelectorTypeMask(int32_t objectType);
// The names of the selectors offered for an object type (every offerable one with offerAll);
// an object type the table knows nothing of offers none (and *unknown is set).
std::vector<const char*> ApiValOfferedSelectors(int32_t objectType, bool offerAll, bool* unknown);
