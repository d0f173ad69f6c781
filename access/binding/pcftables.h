// The records of the object dialogs' static tables: templates, actions, field entries,
// attributes with their command usage, condition rows, value rows and list columns, with the
// list layout of a list template, and the names of their flag bits.
// The object dialogs define the tables and their lookups (pcfdlg.h, pcftab.h).
#pragma once

#include <cstdint>

struct DialogAction;
struct AttributeUsage;
struct ConditionRow;
struct ValueEntry;

// A valid or excluded platform/level mask: low word, high word.
typedef uint32_t PCFMask[2];

// The mask of a location whose platform and level are not known yet.
constexpr uint32_t PCF_MASK_UNKNOWN_LOW = 0xFFFFFFFF;
constexpr uint32_t PCF_MASK_UNKNOWN_HIGH = 0;

// Field types: how a value is held in a record, shown and sent.
enum PCFFieldType : int16_t {
    PCF_FT_INTEGER = 1,
    PCF_FT_ENUM = 2,
    PCF_FT_NAMED_INTEGER = 3, // an integer some of whose values have names
    PCF_FT_STRING = 4,
    PCF_FT_NAME = 5,      // the object name; empty or blank is sent as "*"
    PCF_FT_NAME_LIST = 6, // one command per element
    PCF_FT_STRING_LIST = 7,
    PCF_FT_HEX_BYTES = 8,  // a byte string shown in hexadecimal
    PCF_FT_TEXT_BYTES = 9, // a byte string shown as text
    PCF_FT_MESSAGE = 10,   // a whole message, shown in the data pane, never sent
    PCF_FT_CONSTANT = 11,  // not shown; sent as an integer holding the minimum
    PCF_FT_CONSTANT_LIST = 12,
    PCF_FT_ENUM_13 = 13,
    PCF_FT_ENUM_14 = 14,
    PCF_FT_LARGE_INTEGER = 15,
    PCF_FT_STRUCT_16 = 16, // structure kinds: no storage, never sent
    PCF_FT_STRUCT_17 = 17,
    PCF_FT_STRUCT_18 = 18,
    PCF_FT_ENUM_LIST = 19,
    PCF_FT_INTEGER_LIST = 22,
    PCF_FT_BYTES = 23, // a byte string sent as one
    PCF_FT_BIT_SET = 24,
    PCF_FT_DATE_TIME = 25,
};

// True for the field types whose value is one 32-bit integer, held, shown by number or by
// value-table label, and sent as an integer parameter.
constexpr bool PCFIsIntegerType(int type) {
    return type == PCF_FT_INTEGER || type == PCF_FT_ENUM || type == PCF_FT_NAMED_INTEGER ||
           type == PCF_FT_ENUM_13 || type == PCF_FT_ENUM_14 || type == PCF_FT_LARGE_INTEGER;
}

// True for the field types whose value is text or bytes held with their length (a list: its
// elements).
constexpr bool PCFIsTextType(int type) {
    switch (type) {
    case PCF_FT_STRING:
    case PCF_FT_NAME:
    case PCF_FT_NAME_LIST:
    case PCF_FT_STRING_LIST:
    case PCF_FT_HEX_BYTES:
    case PCF_FT_TEXT_BYTES:
    case PCF_FT_BYTES:
    case PCF_FT_DATE_TIME:
        return true;
    default:
        return false;
    }
}

// Command usage of an attribute: one row per command that takes it; a row whose command is 0
// ends the list.
struct AttributeUsage {
    int32_t command;
    ConditionRow* conditions; // null: always
    uint16_t usage;           // PCF_US_ bits
};
enum : uint16_t {
    PCF_US_REQUIRED = 0x1,
    PCF_US_OPTIONAL = 0x2,
    PCF_US_EMPTY_ENDS = 0x4,  // an empty value ends the build without a message
    PCF_US_LIST_ONLY = 0x8,   // only when the template is a list template
    PCF_US_DETAIL_ONLY = 0x10 // only when the template is a detail template
};

// One condition {parameter, value, flags}; a row whose parameter is 0 ends the list. Rows on
// one parameter form a group that holds when any row holds; groups are ANDed.
struct ConditionRow {
    int32_t parameterId;
    int32_t value;
    uint32_t flags; // the other bits of a row that holds are added to the field's entry flags
};
constexpr uint32_t PCF_CF_VALUE_PRESENT = 0x1000; // the list's result is the field's 0x4 bit
constexpr uint32_t PCF_CF_OR_GROUP = 0x200000;    // the list holds as soon as this group holds

struct AttributeDef {
    PCFMask validMask;
    PCFMask excludedMask;
    const char* label;
    AttributeUsage* usage;
    int16_t recentList; // recent-values list number, 0 = none
    const char* keyword;
    const char* columnTitle;
    int32_t parameterId;
    int16_t fieldType;
    int32_t minimum;
    int32_t maximum; // for texts and byte strings their length
    ValueEntry* values;
};

// One row of a value table; a row with an empty label ends the table.
struct ValueEntry {
    PCFMask validMask;
    PCFMask excludedMask;
    int32_t value;
    const char* label;
    const char* keyword; // "!" (or any keyword beginning '!'): the row standing for no value
    int32_t objectKind;  // event types only: 1 queue, 3 channel, 7 queue manager, 0 other
};

// Field entry flags.
enum : uint32_t {
    PCF_FE_DEPENDED_ON = 0x1, // other fields depend on this one
    PCF_FE_READ_ONLY = 0x2,
    PCF_FE_HIDDEN = 0x4,      // not shown in the fields pane
    PCF_FE_SEND_IF_SET = 0x8, // sent whenever it holds a value, as for create actions
    PCF_FE_NOT_PRINTED = 0x10,
    PCF_FE_EXTENDED_ONLY = 0x20, // shown only in extended-list mode
    PCF_FE_SINGLE_ONLY = 0x40,   // shown only outside extended-list mode
    PCF_FE_NEVER_SENT = 0x80,
    PCF_FE_KEEP_ON_RESET = 0x100,
    PCF_FE_NO_KEYWORD = 0x200,
    PCF_FE_NO_STORAGE_HIDDEN = 0x400,
    PCF_FE_KEY = 0x800,
    PCF_FE_WIDE_ENUM = 0x2000,
    PCF_FE_ALWAYS_SENT = 0x4000,
    PCF_FE_REQUEST_OPTION = 0x10000,
    PCF_FE_KEEP_BLANKS = 0x20000,
    PCF_FE_PASSWORD = 0x40000,
    PCF_FE_NOT_ON_WEB = 0x80000,
    PCF_FE_ALWAYS_TO_SCRIPT = 0x100000,
    PCF_FE_QMGR_COLUMN = 0x400000,
    PCF_FE_NO_STORAGE = 0x1000000,
    PCF_FE_NAMES_OBJECT = 0x2000000,
};
// The configuration files' name of the password marker.
constexpr uint32_t FE_PASSWORD = PCF_FE_PASSWORD;

struct FieldEntry {
    PCFMask validMask;
    PCFMask excludedMask;
    ConditionRow* conditions;
    AttributeDef* attribute; // null ends a table
    int32_t recordOffset;    // computed at start
    uint32_t flags;
    const char* defaultValue;
    int32_t structureOffset;
};

struct ListColumn {
    AttributeDef* attribute; // null ends a list
    uint16_t columnWord;
};

// Column word bits that the configuration files and the default lists use.
constexpr uint16_t COL_CHOSEN = 0x1;
constexpr uint16_t COL_SORT_UP = 0x4;
constexpr uint16_t COL_MANDATORY = 0x10;
constexpr uint16_t COL_SORT_MARKS = 0x4C;
constexpr uint16_t COL_KEY = 0x400;

// The column layout of a list template. The default column list is the built-in reference
// list until a "GDG:" profile section replaces it (replaced then set; the new list is in its
// own storage).
struct ListLayout {
    int32_t replaced;
    int32_t spare;
    ListColumn* defaultColumns;
    ListColumn* referenceColumns;
};

// Template flags.
enum : uint32_t {
    PCF_TF_INITIAL_REFRESH = 0x1,
    PCF_TF_MESSAGES = 0x2, // the system's own request commands
    PCF_TF_DATA_PANE = 0x4,
    PCF_TF_NO_LEVEL_NEEDED = 0x8,
    PCF_TF_NO_ATTRIBUTE_LIST = 0x10,
    PCF_TF_NO_REFRESH = 0x20,
    PCF_TF_MENU_40 = 0x40,
    PCF_TF_SCRIPT_EXPORT = 0x80,
    PCF_TF_MENU_100 = 0x100,
    PCF_TF_SYSTEM = 0x200,
    PCF_TF_PRIVATE_FIELDS = 0x400,
    PCF_TF_NOT_BY_COMMAND = 0x800,
    PCF_TF_HAS_KEYS = 0x1000, // computed at start
    PCF_TF_COMPARE = 0x2000,
    PCF_TF_NO_OPENER_VALUES = 0x4000,
    PCF_TF_SEVERAL_QMGRS = 0x8000,
};
// The names the configuration files and the command dispatch use.
constexpr uint32_t TPL_OWN_COMMANDS = PCF_TF_MESSAGES;
constexpr uint32_t TPL_NO_REFRESH = PCF_TF_NO_REFRESH;
constexpr uint32_t TPL_NOT_BY_COMMAND = PCF_TF_NOT_BY_COMMAND;
constexpr uint32_t TPL_COMPARE = PCF_TF_COMPARE; // a two-queue-manager compare list

// Action flags (the command dispatch names the bits it interprets itself).
enum : uint32_t {
    PCF_AF_BUTTON = 0x1,
    PCF_AF_SELECTION = 0x2,
    PCF_AF_LIST_DIALOG = 0x4,
    PCF_AF_REFRESH_NEW = 0x8,
    PCF_AF_DETAIL_DIALOG = 0x10,
    PCF_AF_BUTTON_ONLY = 0x20,
    PCF_AF_CONFIRM = 0x40,
    PCF_AF_SEPARATOR = 0x80,
    PCF_AF_LOCAL = 0x800,
    PCF_AF_CHANGES_OBJECTS = 0x2000,
    PCF_AF_SCRIPT_WINDOW = 0x8000,
    PCF_AF_DEFAULT = 0x10000,
    PCF_AF_ALWAYS_ENABLED = 0x20000,
    PCF_AF_SELECTION_LIST = 0x40000,
    PCF_AF_SUBMENU = 0x80000,
    PCF_AF_SUBMENU_END = 0x100000,
    PCF_AF_CREATE = 0x200000,
    PCF_AF_QUALIFIER = 0x400000,
    PCF_AF_NO_ATTRIBUTE_LIST = 0x800000,
    PCF_AF_SIDE_B = 0x1000000,
    PCF_AF_ALL_ATTRIBUTES = 0x2000000,
    PCF_AF_LIST_OF_COMMAND = 0x4000000,
    PCF_AF_TOOL = 0x8000000,
    PCF_AF_CONFIRM_MESSAGES = 0x10000000,
    PCF_AF_STAMP_TIMES = 0x20000000,
    PCF_AF_BROKER = 0x80000000,
};

// One row of a template's action table; a row whose command and action id are both 0 ends
// the table.
struct DialogAction {
    PCFMask validMask;
    PCFMask excludedMask;
    int32_t command;   // 0: nothing is sent
    uint16_t actionId; // the WM_COMMAND id of its button or menu item; 1 is Refresh
    const char* verb;  // the script verb
    const char* label;
    uint32_t flags;
    uint32_t mode; // 0x1 new, 0x2 update, 0x4 create, 0x8 start and stop actions
    ConditionRow* conditions;
    const char* confirmText;
    const char* successText; // a format with one %s for the quoted object description
};
constexpr uint16_t PCF_ACTION_SEPARATOR_ID = 0xFFFF;

struct DialogTemplate {
    PCFMask validMask;
    PCFMask excludedMask;
    const char* title;
    DialogAction* actions;
    FieldEntry* fields;
    int32_t attributeListParameter;
    int32_t listKey;
    ListLayout* listLayout; // non-null exactly for list templates
    FieldEntry* detailFields;
    int32_t recordSize; // computed at start
    int32_t commandSize;
    uint32_t flags;
    int32_t releaseCommand;
    const char* keyword;
    const char* webName;
};

// The two template arrays themselves (TemplateTableA, TemplateTableB) are the object dialogs'
// (pcfdlg.h).
