// The records of the object dialogs' static tables: templates, actions, field entries,
// attributes, value rows and list columns, with the list layout of a list template.
// Declarations only; the object dialogs define the tables and their lookups (pcfdlg.h).
#pragma once

#include <cstdint>

struct DialogAction;
struct AttributeUsage;
struct ConditionRow;
struct ValueEntry;

// A valid or excluded platform/level mask: low word, high word.
typedef uint32_t PCFMask[2];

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

// Field entry flags that the configuration files test.
constexpr uint32_t FE_PASSWORD = 0x40000; // the field holds a password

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

// Column word bits that the configuration files test.
constexpr uint16_t COL_MANDATORY = 0x10;
constexpr uint16_t COL_SORT_MARKS = 0x4C;

// The column layout of a list template. The default column list is the built-in reference
// list until a "GDG:" profile section replaces it (replaced then set; the new list is in its
// own storage).
struct ListLayout {
    int32_t replaced;
    int32_t spare;
    ListColumn* defaultColumns;
    ListColumn* referenceColumns;
};

// Template flags that the configuration files test.
constexpr uint32_t TPL_NO_REFRESH = 0x20;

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

// The two template arrays, searched in this order; each ends with a null.
extern DialogTemplate* TemplateTableA[];
extern DialogTemplate* TemplateTableB[];
