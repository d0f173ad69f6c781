// The comparison of a synchronised object with its source, attribute by attribute.
#include "syncdefs.h"

#include <cstring>
#include <vector>

#include "dlgdata.h"
#include "jxconst.h"
#include "pcfrec.h"
#include "pcftab.h"

namespace {

// Turns two records of one template into a text of their differences, and tells from a record
// whether a queue is temporary. The comparison filters the template's fields first, then renders
// both values as command text and compares the strings. The synchronise window fails a row on a
// non-empty result, so a field wrongly let through turns a completed command into a failure.
constexpr int SYNCD_SHOWN = 3; // the differences a text names

// The field's value as a command gives it, every element of a list joined by ','.
std::string SyncdValue(FieldEntry* f, ObjectRecord* record) {
    int type = f->attribute->fieldType;
    // A field without a block still gets one pass, while a list whose count is 0 gets none and
    // yields "".
    int count = 1;
    if (void* block = PCFFieldBlock(record, f)) {
        if (type == PCF_FT_NAME_LIST || type == PCF_FT_STRING_LIST)
            count = static_cast<PCFNameList*>(block)->count;
        else if (type == PCF_FT_ENUM_LIST || type == PCF_FT_INTEGER_LIST || type == PCF_FT_BIT_SET)
            count = static_cast<PCFIntList*>(block)->count;
    }
    std::vector<char> buffer(PCFFieldTextRoom(f) + 1);
    std::string all;
    for (int e = 0; e < count; ++e) {
        const char* t = PCFFieldCmdText(buffer.data(), f, e, record, 0, 0);
        std::string one = t ? t : "";
        // Trailing blanks are cut from each element before joining, so padding alone is not a
        // difference.
        while (!one.empty() && one.back() == ' ')
            one.pop_back();
        all += (e ? "," : "") + one;
    }
    return all;
}

bool SyncdSetByCreate(const FieldEntry* f, int32_t createCommand) {
    // The usage array ends at a zero command; an attribute without one is never compared.
    for (const AttributeUsage* u = f->attribute->usage; u && u->command; ++u)
        if (u->command == createCommand) return true;
    return false;
}

std::string SyncdKeyword(const AttributeDef* a) {
    const char* k = a->keyword && a->keyword[0] ? a->keyword : a->label ? a->label : "";
    // Only the part after the last slash is kept: "A/B" gives "B".
    const char* slash = strrchr(k, '/');
    return slash ? slash + 1 : k;
}

} // namespace

std::string SyncDefinitionDifferences(DialogTemplate* templ, int32_t createCommand,
                                      const uint32_t targetMask[2], ObjectRecord* source,
                                      ObjectRecord* target, const char* sourceQm,
                                      const char* targetQm) {
    std::string text;
    int found = 0;
    for (FieldEntry* f = templ && templ->fields ? templ->fields : nullptr; f && f->attribute; ++f) {
        if (!PCFFieldHasStorage(f) || PCFFieldIsSecret(f) || !SyncdSetByCreate(f, createCommand))
            continue;
        // A text is held blank when it is not set; a number is not known then.
        bool inSource = PCFFieldIsSet(source, f), inTarget = PCFFieldIsSet(target, f);
        // A text is skipped only when both records lack it, any other type as soon as one does.
        if (PCFIsTextType(f->attribute->fieldType) ? !inSource && !inTarget
                                                    : !inSource || !inTarget)
            continue;
        if (!PCFFieldApplies(0, targetMask[0], targetMask[1], templ, nullptr, nullptr, target, f,
                             nullptr, nullptr))
            continue;
        std::string there = SyncdValue(f, target), here = SyncdValue(f, source);
        if (there == here) continue;
        // Counting goes on past the limit for the closing text: five differences name three, then
        // "; and 2 more".
        if (++found > SYNCD_SHOWN) continue;
        if (!text.empty()) text += "; ";
        text += SyncdKeyword(f->attribute) + " is '" + there + "' on " + targetQm + ", '" + here +
                "' on " + sourceQm;
    }
    if (found > SYNCD_SHOWN) text += "; and " + std::to_string(found - SYNCD_SHOWN) + " more";
    return text;
}

bool SyncIsTemporaryQueue(DialogTemplate* templ, ObjectRecord* record) {
    if (!templ || !templ->title || strcmp(templ->title, "Queue") != 0) return false;
    FieldEntry* type = PCFFindFieldDef(0, 0, templ->fields, JXIA_Q_TYPE);
    FieldEntry* definition = PCFFindFieldDef(0, 0, templ->fields, JXIA_DEFINITION_TYPE);
    // Both fields must be set before their integers are read; a record lacking either counts as
    // not temporary.
    return type && definition && PCFFieldIsSet(record, type) && PCFFieldIsSet(record, definition) &&
           PCFFieldInt(record, type) == JXQT_LOCAL &&
           PCFFieldInt(record, definition) == JXQDT_TEMPORARY_DYNAMIC;
}
