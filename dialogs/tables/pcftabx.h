// Inside the dialog tables: the stores that pcftabdata.cpp lays out at compile time from the
// middleware's tables and the dialogs' own, and that pcftabinit.cpp fills once at start.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pcftables.h"

// A mask pair of conditions.def.
struct PCFxMaskDef {
    uint32_t validLow, validHigh, excludedLow, excludedHigh;
};

// A row of attrdetail.def, fielddetail.def and usage.def as the assembly reads them.
struct PCFxRecent {
    int32_t id;
    int16_t list;
};
struct PCFxTitle {
    int32_t id;
    const char* label;
    const char* title;
};
struct PCFxValueChoice {
    int32_t id;
    const char* label;
    int16_t type;
    int table;
};
struct PCFxAttrMask {
    int32_t id;
    const char* label;
    int16_t type;
    PCFxMaskDef mask;
};
struct PCFxLimits {
    int32_t id;
    const char* label;
    int16_t type;
    int32_t minimum, maximum;
};
struct PCFxVariant {
    int number;
    int32_t id;
    const char* label;
    int16_t type;
    int table;
    PCFxMaskDef mask;
    int32_t minimum, maximum;
};
// A field row named by a template of its table, the keyword, label and occurrence.
struct PCFxFieldName {
    const char* templ;
    int detail;
    const char* keyword;
    const char* label;
    int occurrence; // 0: every one
};
struct PCFxFieldUse {
    PCFxFieldName name;
    const char* attrLabel;
    int16_t type;
};
struct PCFxFieldVariant {
    PCFxFieldName name;
    int number;
};
struct PCFxFieldSet {
    PCFxFieldName name;
    uint32_t flags;
    const char* defaultValue; // "" none
    ConditionRow* conditions;
    PCFxMaskDef mask;
};
struct PCFxUsage {
    int32_t id;
    int32_t command;
    uint16_t usage;
};

extern const PCFxRecent PCFxRecents[];
extern const PCFxTitle PCFxTitles[];
extern const PCFxValueChoice PCFxValueChoices[];
extern const PCFxAttrMask PCFxAttrMasks[];
extern const PCFxLimits PCFxLimitRows[];
extern const PCFxVariant PCFxVariants[];
extern const PCFxFieldUse PCFxFieldUses[];
extern const PCFxFieldVariant PCFxFieldVariants[];
extern const PCFxFieldSet PCFxFieldSets[];
extern const PCFxUsage PCFxUsages[];
extern const size_t PCFxRecentCount, PCFxTitleCount, PCFxValueChoiceCount, PCFxAttrMaskCount,
    PCFxLimitCount, PCFxVariantCount, PCFxFieldUseCount, PCFxFieldVariantCount, PCFxFieldSetCount,
    PCFxUsageCount;

// The stores. Attribute definitions: the catalogue's combinations in its order, then the
// variants of attrdetail.def. Field entries: every field table in the order of fields.def,
// each ending in a null row, then one empty table for templates without fields.
extern AttributeDef PCFAttributeStore[];
extern const size_t PCFAttributeCount; // catalogue combinations
extern const size_t PCFVariantCount;
extern FieldEntry PCFFieldStore[];
extern const size_t PCFFieldStoreSize;
extern const int PCFFieldTableCount;
// The first entry of field table t (1 .. PCFFieldTableCount), or of the empty table for 0.
FieldEntry* PCFxFieldTable(int table);
// The value tables, numbered from 1; the last one holds the event types.
extern const int PCFValueTableCount;
ValueEntry* PCFxValueTable(int table);
// The action tables, numbered from 1, and their rows.
extern DialogAction PCFActionStore[];
extern const int PCFActionTableCount;
extern const size_t PCFActionRowCount;
DialogAction* PCFxActionTable(int table);
// The list layouts of the list templates (their columns are made at start).
extern ListLayout PCFListLayoutStore[];
extern const int PCFListLayoutCount;

// Every template in catalogue order (TemplateTableA, then TemplateTableB).
extern DialogTemplate* const PCFAllTemplates[];
extern const size_t PCFAllTemplateCount;
// The catalogue number of a template ("A0" .. "B14"), or "".
const char* PCFxTemplateNumber(const DialogTemplate* templ);
// The field table number a template uses (detail 0: its own, 1: its list entries'), or 0.
int PCFxTemplateFieldTable(const char* number, int detail);

// Condition lists of conditions.def that the lookups use by name.
extern ConditionRow PCFxCond_SCRIPT_PUT_AUTHORITY[];
extern ConditionRow PCFxCond_SCRIPT_DISCONNECT[];

// Fills the stores once (any thread; later callers wait for the first). Every lookup that reads
// field entries or attributes calls it first.
void PCFxEnsureTables();
