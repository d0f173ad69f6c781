// The filter language bound to the dialog tables: a name is a field of the template (label or
// script keyword, abbreviations allowed), a value name one of its value table's rows; and the
// profile's directory for the filters' output files.
#include <windows.h>

#include "csprofile.h"
#include "filter.h"
#include "pcftab.h"

void FilterSetFileDirectory(FilterContext* context) {
    context->fileDirectory = Profile.filtdir;
}

int FilterTemplateFields::Match(const char* name, FilterField* field) const {
    FieldEntry* entry = nullptr;
    AttributeDef* attribute = nullptr;
    int rc = PCFMatchFieldName(templ_, maskLow_, maskHigh_, 1, 0, name, nullptr, 1, &entry,
                               &attribute, nullptr);
    if (rc != 0) return rc == 2 ? 2 : 1;
    if (!attribute && entry) attribute = entry->attribute;
    if (!attribute) return 1;
    field->paramId = attribute->parameterId;
    field->fieldType = attribute->fieldType;
    field->attribute = attribute;
    return 0;
}

bool FilterTemplateFields::ValueOf(const FilterField& field, const char* name,
                                   int32_t* value) const {
    const AttributeDef* attribute = static_cast<const AttributeDef*>(field.attribute);
    if (!attribute || !attribute->values || name[0] == '<') return false;
    ValueEntry* row = PCFFindValueByText(attribute->values, maskLow_, maskHigh_, name);
    if (!row) return false;
    *value = row->value;
    return true;
}

const char* FilterTemplateFields::LabelOf(const FilterField& field, int32_t value) const {
    const AttributeDef* attribute = static_cast<const AttributeDef*>(field.attribute);
    if (!attribute || !attribute->values) return nullptr;
    ValueEntry* row = PCFFindValueEntry(attribute->values, value);
    return row ? row->label : nullptr;
}
