// The lookups over the dialog tables: templates, field entries, value rows, the applicability
// of rows and fields, script keyword matching and command authorities.
#include "pcftab.h"

#include "listarea.h"

#include <cctype>
#include <cstring>

#include "accesshooks.h"
#include "csprofile.h"
#include "location.h"
#include "pcfrec.h"
#include "pcftabx.h"

namespace {

struct PCFxAuthority {
    int32_t command;
    uint32_t first, second;
};
constexpr PCFxAuthority PCFxAuthorities[] = {
#define PCF_AUTH(command, first, second) {command, first, second},
#include "authority.def"
#undef PCF_AUTH
};

// The one test of a mask not known yet, as the menus, the location tree and the export kinds
// take it.
bool PCFxMaskUnknown(uint32_t low, uint32_t high) {
    return LocationLevelUnknown(low, high);
}

int PCFxUpper(char c) {
    return std::toupper(static_cast<unsigned char>(c));
}

bool PCFxEqualNoCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (PCFxUpper(*a) != PCFxUpper(*b)) return false;
    return *a == *b;
}

// True when text begins with prefix, ignoring case.
bool PCFxStartsNoCase(const char* text, size_t textLength, const char* prefix) {
    size_t n = std::strlen(prefix);
    if (n > textLength) return false;
    for (size_t i = 0; i < n; ++i)
        if (PCFxUpper(text[i]) != PCFxUpper(prefix[i])) return false;
    return true;
}

bool PCFxNoValueRow(const ValueEntry* v) {
    return v->keyword && v->keyword[0] == '!';
}

// The value of a field for a condition row; false when the field is not set.
bool PCFxConditionHolds(const ConditionRow& r, const FieldEntry* field, ObjectRecord* record,
                        bool* holds, bool* stop, bool* result) {
    uint16_t state = PCFFieldState(record, field);
    if (!(state & PCF_ST_SET)) return false;
    if (r.flags & PCF_CF_VALUE_PRESENT) {
        *stop = true;
        *result = (state & PCF_ST_VALUE) != 0;
        return true;
    }
    *holds = false;
    if (field->attribute->fieldType == PCF_FT_BIT_SET) {
        const PCFIntList* list = static_cast<const PCFIntList*>(PCFFieldBlock(record, field));
        if (!list) {
            *stop = true; // the current result stands
            return true;
        }
        uint32_t bits = static_cast<uint32_t>(r.value);
        for (int i = 0; i < list->count; ++i)
            if ((static_cast<uint32_t>(list->elements[i]) & bits) == bits) *holds = true;
    } else {
        *holds = PCFFieldInt(record, field) == r.value;
    }
    return true;
}

// The grouping of a condition list: rows on one parameter hold when any holds; groups are
// ANDed, but a group marked OR makes the list hold as soon as it holds. open(row) starts a
// group and answers 0 when the list fails at once, 1 when it holds at once, -1 to go on;
// test(row, &result) answers whether the row holds, or ends the list with its own result.
template <typename Open, typename Test>
int PCFxEvaluate(const ConditionRow* rows, uint32_t* flags, Open open, Test test) {
    bool result = true, orGroup = false, started = false;
    int32_t current = 0;
    for (const ConditionRow* r = rows; r->parameterId; ++r) {
        if (!started || r->parameterId != current) {
            if (started && !orGroup && !result) return 0;
            if (started && orGroup && result) return 1;
            started = true;
            result = false;
            current = r->parameterId;
            int at = open(*r);
            if (at >= 0) return at;
            orGroup = (r->flags & PCF_CF_OR_GROUP) != 0;
        }
        bool stop = false;
        bool holds = test(*r, &result, &stop);
        if (stop) return result ? 1 : 0;
        if (holds) {
            result = true;
            if (flags) *flags |= r->flags & ~(PCF_CF_OR_GROUP | PCF_CF_VALUE_PRESENT);
        }
    }
    return result ? 1 : 0;
}

// Condition evaluation against an object record.
int PCFxRecordConditions(uint32_t maskLow, uint32_t maskHigh, DialogTemplate* templ,
                         ObjectRecord* record, const ConditionRow* rows, uint32_t* flags) {
    const FieldEntry* field = nullptr;
    return PCFxEvaluate(
        rows, flags,
        [&](const ConditionRow& r) {
            field =
                templ ? PCFFindFieldDef(maskLow, maskHigh, templ->fields, r.parameterId) : nullptr;
            return field && record ? -1 : 0;
        },
        [&](const ConditionRow& r, bool* result, bool* stop) {
            bool holds = false;
            if (!PCFxConditionHolds(r, field, record, &holds, stop, result)) {
                *result = false; // a field that is not set fails the list
                *stop = true;
            }
            return holds;
        });
}

// Condition evaluation against a list entry: fields are found among the area's columns; a
// parameter that is not a column makes the list hold.
int PCFxEntryConditions(ListArea* area, ListEntry* entry, const ConditionRow* rows,
                        uint32_t* flags) {
    ListFieldView view;
    bool integer = false;
    return PCFxEvaluate(
        rows, flags,
        [&](const ConditionRow& r) {
            if (!PCFEntryFieldById(area, entry, r.parameterId, &view, nullptr)) return 1;
            // Only an integer field holds a value to compare.
            integer = view.size == 14;
            return -1;
        },
        [&](const ConditionRow& r, bool*, bool*) { return integer && view.value == r.value; });
}

DialogTemplate* PCFxFirstTemplate(bool (*fits)(const DialogTemplate*, const void*), const void* key,
                                  bool arrayAOnly = false) {
    DialogTemplate** arrays[] = {TemplateTableA, TemplateTableB};
    for (int a = 0; a < (arrayAOnly ? 1 : 2); ++a)
        for (DialogTemplate** t = arrays[a]; *t; ++t)
            if (fits(*t, key)) return *t;
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Masks

bool PCFRowApplies(const PCFMask valid, const PCFMask excluded, uint32_t maskLow,
                   uint32_t maskHigh) {
    if (PCFxMaskUnknown(maskLow, maskHigh)) return true;
    if (!valid[0] && !valid[1] && !excluded[0] && !excluded[1]) return true;
    if (!valid[0] && !valid[1] && !maskLow && !maskHigh) return true;
    return (valid[0] & maskLow) == valid[0] && (valid[1] & maskHigh) == valid[1] &&
           !(excluded[0] & maskLow) && !(excluded[1] & maskHigh);
}

bool PCFFieldRowApplies(const PCFMask valid, const PCFMask excluded, uint32_t maskLow,
                        uint32_t maskHigh) {
    return (!maskLow && !maskHigh) || PCFRowApplies(valid, excluded, maskLow, maskHigh);
}

void PCFLocationMask(const Location* location, uint32_t mask[2]) {
    const uint32_t* from = location ? location->levelMask : AllLevelMask;
    mask[0] = from[0];
    mask[1] = from[1];
}

// ---------------------------------------------------------------------------------------------
// Templates

DialogTemplate* PCFFindDefByTitle(const char* title) {
    if (!title) return nullptr;
    return PCFxFirstTemplate(
        [](const DialogTemplate* t, const void* key) {
            return std::strcmp(t->title, static_cast<const char*>(key)) == 0;
        },
        title);
}

DialogTemplate* PCFFindDefByName(Location* location, DialogTemplate** templates, const char* name) {
    if (!templates || !name) return nullptr;
    uint32_t mask[2];
    PCFLocationMask(location, mask);
    for (DialogTemplate** t = templates; *t; ++t)
        if ((*t)->webName && PCFxEqualNoCase((*t)->webName, name) &&
            PCFRowApplies((*t)->validMask, (*t)->excludedMask, mask[0], mask[1]))
            return *t;
    return nullptr;
}

DialogTemplate* PCFFindDefByKey(int32_t listKey) {
    if (!listKey) return nullptr;
    return PCFxFirstTemplate(
        [](const DialogTemplate* t, const void* key) {
            return t->listKey == *static_cast<const int32_t*>(key);
        },
        &listKey);
}

DialogTemplate* PCFFindDefByType(int32_t command) {
    return PCFxFirstTemplate(
        [](const DialogTemplate* t, const void* key) {
            return t->listKey == 0 && t->actions[0].command == *static_cast<const int32_t*>(key);
        },
        &command, true);
}

DialogTemplate* PCFFindDefByCommand(int32_t command, int listsOnly) {
    struct Key {
        int32_t command;
        int listsOnly;
    } key = {command, listsOnly};
    return PCFxFirstTemplate(
        [](const DialogTemplate* t, const void* k) {
            const Key* key = static_cast<const Key*>(k);
            return t->actions[0].actionId != 0 && t->actions[0].command == key->command &&
                   !(t->flags & PCF_TF_NOT_BY_COMMAND) && (!key->listsOnly || t->listLayout);
        },
        &key);
}

// ---------------------------------------------------------------------------------------------
// Field entries

FieldEntry* PCFFindFieldDef(uint32_t maskLow, uint32_t maskHigh, FieldEntry* fieldTable,
                            int32_t parameterId) {
    PCFxEnsureTables();
    for (FieldEntry* e = fieldTable; e && e->attribute; ++e)
        if (e->attribute->parameterId == parameterId &&
            PCFFieldRowApplies(e->validMask, e->excludedMask, maskLow, maskHigh) &&
            PCFFieldRowApplies(e->attribute->validMask, e->attribute->excludedMask, maskLow,
                               maskHigh))
            return e;
    return nullptr;
}

FieldEntry* PCFFindFieldDefByAttr(AttributeDef* attribute, uint32_t maskLow, uint32_t maskHigh,
                                  FieldEntry* fieldTable) {
    return attribute ? PCFFindFieldDef(maskLow, maskHigh, fieldTable, attribute->parameterId)
                     : nullptr;
}

FieldEntry* PCFFindNameField(FieldEntry* fieldTable) {
    PCFxEnsureTables();
    for (FieldEntry* e = fieldTable; e && e->attribute; ++e)
        if (e->attribute->fieldType == PCF_FT_NAME || (e->flags & PCF_FE_NAMES_OBJECT)) return e;
    return nullptr;
}

int PCFMatchFieldName(DialogTemplate* templ, uint32_t maskLow, uint32_t maskHigh, int useDetail,
                      int includeNotApplicable, const char* name, const char* value,
                      int abbreviations, FieldEntry** fieldOut, AttributeDef** attributeOut,
                      ValueEntry** valueOut) {
    PCFxEnsureTables();
    if (fieldOut) *fieldOut = nullptr;
    if (attributeOut) *attributeOut = nullptr;
    if (valueOut) *valueOut = nullptr;
    if (!templ || !name) return 1;
    FieldEntry* table = useDetail && templ->detailFields ? templ->detailFields : templ->fields;
    bool unknown = PCFxMaskUnknown(maskLow, maskHigh);
    FieldEntry* best = nullptr;
    ValueEntry* bestValue = nullptr;
    bool bestApplies = false;
    bool ambiguous = false;
    for (FieldEntry* e = table; e && e->attribute; ++e) {
        AttributeDef* a = e->attribute;
        if (a->fieldType == PCF_FT_NAME_LIST) continue;
        bool applies =
            unknown || (PCFRowApplies(e->validMask, e->excludedMask, maskLow, maskHigh) &&
                        PCFRowApplies(a->validMask, a->excludedMask, maskLow, maskHigh));
        if (!applies && !includeNotApplicable) continue;
        // The alternative of the keyword the name matches, and whether it is the last one.
        bool matched = !name[0], last = false;
        for (const char* p = a->keyword; !matched && p && *p;) {
            const char* end = std::strchr(p, '/');
            size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
            matched = abbreviations ? PCFxStartsNoCase(p, n, name)
                                    : (std::strlen(name) == n && std::strncmp(p, name, n) == 0);
            last = !end;
            p = end ? end + 1 : nullptr;
        }
        if (!matched) continue;
        ValueEntry* row = nullptr;
        if (value && a->values) {
            for (ValueEntry* v = a->values; v->label[0] && !row; ++v) {
                if (PCFxNoValueRow(v)) continue;
                size_t kn = std::strlen(v->keyword), ln = std::strlen(v->label);
                if (abbreviations ? PCFxStartsNoCase(v->keyword, kn, value) ||
                                        PCFxStartsNoCase(v->label, ln, value)
                                  : PCFxEqualNoCase(v->keyword, value))
                    row = v;
            }
            if (!row) continue; // the value names no row of this entry
        }
        if (!abbreviations || !name[0]) {
            if (applies || !includeNotApplicable) {
                best = e;
                bestValue = row;
                bestApplies = true;
                break;
            }
            if (!best) {
                best = e;
                bestValue = row;
            }
            continue;
        }
        if (!best || (!bestApplies && applies)) {
            best = e;
            bestValue = row;
            bestApplies = applies;
            continue;
        }
        if (bestApplies && !applies) continue;
        if (last && a->parameterId == best->attribute->parameterId) continue;
        ambiguous = true;
    }
    if (ambiguous) return 2;
    if (!best) return 1;
    if (fieldOut) *fieldOut = best;
    if (attributeOut) *attributeOut = best->attribute;
    if (valueOut) *valueOut = bestValue;
    return 0;
}

int PCFFindFieldByName(DialogTemplate* templ, const char* name, FieldEntry** fieldOut) {
    FieldEntry* field = nullptr;
    int rc = PCFMatchFieldName(templ, 0, 0, 0, 1, name, nullptr, 1, &field, nullptr, nullptr);
    if (rc != 0 && templ && name) {
        for (FieldEntry* e = templ->fields; e && e->attribute; ++e) {
            if (PCFxEqualNoCase(e->attribute->label, name) ||
                (e->attribute->columnTitle && PCFxEqualNoCase(e->attribute->columnTitle, name))) {
                field = e;
                rc = 0;
                break;
            }
        }
    }
    if (fieldOut) *fieldOut = rc == 0 ? field : nullptr;
    return rc;
}

// ---------------------------------------------------------------------------------------------
// Value rows

ValueEntry* PCFFindValueEntry(ValueEntry* valueTable, int32_t value) {
    for (ValueEntry* v = valueTable; v && v->label[0]; ++v)
        if (v->value == value) return v;
    return nullptr;
}

ValueEntry* PCFFindValueByText(ValueEntry* valueTable, uint32_t maskLow, uint32_t maskHigh,
                               const char* text) {
    if (!valueTable || !text) return nullptr;
    if (text[0] == '<') return valueTable->label[0] ? valueTable : nullptr;
    for (ValueEntry* v = valueTable; v->label[0]; ++v) {
        if (PCFxNoValueRow(v) || !PCFRowApplies(v->validMask, v->excludedMask, maskLow, maskHigh))
            continue;
        bool keyword =
            v->keyword[0] && std::strcmp(v->keyword, "-") != 0 && PCFxEqualNoCase(v->keyword, text);
        if (keyword || PCFxEqualNoCase(v->label, text)) return v;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Applicability of a field now

int PCFFieldApplies(uint32_t state, uint32_t maskLow, uint32_t maskHigh, DialogTemplate* templ,
                    ListArea* area, ListEntry* entry, ObjectRecord* record, FieldEntry* row,
                    ConditionRow* conditions, uint32_t* flags) {
    PCFxEnsureTables();
    const ConditionRow* rows = row ? row->conditions : conditions;
    bool unknown = PCFxMaskUnknown(maskLow, maskHigh);
    if (row) {
        AttributeDef* a = row->attribute;
        // Queue managers that take script commands hold these two by channel type.
        if (!unknown && (maskLow & 0x20000)) {
            if (a->parameterId == 1508) rows = PCFxCond_SCRIPT_PUT_AUTHORITY;
            if (a->parameterId == 1503) rows = PCFxCond_SCRIPT_DISCONNECT;
        }
        bool extended = (state & 0x10000) != 0;
        if ((row->flags & PCF_FE_EXTENDED_ONLY) && !extended) return 0;
        if ((row->flags & PCF_FE_SINGLE_ONLY) && extended) return 0;
        if (!unknown && !PCFRowApplies(a->validMask, a->excludedMask, maskLow, maskHigh)) return 0;
    }
    if (!rows) return 1;
    if (area) return PCFxEntryConditions(area, entry, rows, flags);
    return PCFxRecordConditions(maskLow, maskHigh, templ, record, rows, flags);
}

// ---------------------------------------------------------------------------------------------
// Authorities

bool PCFCommandAuthority(int32_t command, uint32_t* first, uint32_t* second) {
    for (const PCFxAuthority& a : PCFxAuthorities)
        if (a.command == command) {
            *first = a.first;
            *second = a.second;
            return true;
        }
    return false;
}

int PCFCommandAuthorised(Location* location, DialogAction* action) {
    if (!action) return 0;
    int32_t command = action->command;
    if (command == 0 || command == 1018 || command == 1019 || (command >= 1020 && command <= 1025))
        return 1;
    const AuthorityMask& mask = location ? location->authority : Profile.defaultAuthority;
    if (mask.first == 0xFFFFFFFF && mask.second == 0xFFFFFFFF) return 1;
    uint32_t first = 0, second = 0;
    if (!PCFCommandAuthority(command, &first, &second)) return 0;
    if (first) return (mask.first & first) == first;
    return (mask.second & second) == second;
}

// ---------------------------------------------------------------------------------------------
// The tables as a whole

int PCFValueTables() {
    return PCFValueTableCount;
}
ValueEntry* PCFValueTableRows(int table) {
    return PCFxValueTable(table);
}

int PCFActionTableOf(const DialogTemplate* templ) {
    for (int t = 1; templ && t <= PCFActionTableCount; ++t)
        if (PCFxActionTable(t) == templ->actions) return t;
    return 0;
}
int PCFActionTables() {
    return PCFActionTableCount;
}

int PCFFieldTables() {
    return PCFFieldTableCount;
}
FieldEntry* PCFFieldTableRows(int table) {
    PCFxEnsureTables();
    return PCFxFieldTable(table);
}

const char* PCFTemplateNumber(const DialogTemplate* templ) {
    return PCFxTemplateNumber(templ);
}

AttributeDef* PCFAttributes(size_t* count, size_t* combinations) {
    PCFxEnsureTables();
    if (count) *count = PCFAttributeCount + PCFVariantCount;
    if (combinations) *combinations = PCFAttributeCount;
    return PCFAttributeStore;
}

// The command engine's calls of the tables' lookups and the records' texts (PCFInstallAccessHooks
// calls it; tests of the tables without the program call it alone).
void PCFInstallAccessTables() {
    AccessDialogTables = {
        .findDefByTitle = PCFFindDefByTitle,
        .findDefByCommand = PCFFindDefByCommand,
        .findFieldDef = PCFFindFieldDef,
        .findValueEntry = PCFFindValueEntry,
        .matchFieldName = PCFMatchFieldName,
        .rowApplies = PCFRowApplies,
        .valueListKeywords = PCFValueListKeywords,
        .fieldText = PCFFieldText,
        .getFieldText = PCFGetFieldText,
        .freeData = PCFFreeData,
        .initAllDataSizes = PCFInitAllDataSizes,
    };
}
