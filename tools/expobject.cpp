// One object record written in any export form: script commands that define it again, a text
// of label and value lines, CSV lines of label and value, or an XML element. The fields are
// visited in the order the fields pane shows them, list fields element by element with a last
// step after the last element; integer lists are laid out as string lists are.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cs.h"
#include "defobj.h"
#include "export.h"
#include "expint.h"
#include "fields.h"
#include "location.h"
#include "pcfrec.h"
#include "pcftab.h"

namespace {

// The command whose attribute usage decides what the script form writes, by template.
struct ExpoCreateRow {
    const char* title;
    int32_t command;
};
// ExportCreateCode searches the rows by exact title and stops at the null title, so the end row
// has to stay last.
const ExpoCreateRow ExpoCreateCodes[] = {
    {"Queue", 11},       {"Channel", 23},        {"Process", 5},         {"Namelist", 34},
    {"Auth Info", 81},   {"Queue Manager", 1},   {"Listener", 95},       {"Service", 151},
    {"Storage Class", 1103}, {"CF Structure", 108}, {"Topic", 172},     {"Subscription", 177},
    {nullptr, 0},
};
// Counts the rows without the end row; a new kind needs a new row and a higher count, or the
// assertion below stops the build.
constexpr int EXPO_CREATE_KINDS = 12;
static_assert(sizeof(ExpoCreateCodes) / sizeof(ExpoCreateCodes[0]) == EXPO_CREATE_KINDS + 1,
              "one row per kind that a script command defines, and the end row");
constexpr int32_t EXPO_ALTER_QMGR = 1;

// The parameters the forms name.
enum : int32_t {
    EXPO_QUEUE_TYPE = 20,
    EXPO_DEFINITION_TYPE = 7,
    EXPO_CHANNEL_TYPE = 1511,
    EXPO_TOPIC_STRING = 2094,
    EXPO_TOPIC_TYPE = 208,
    EXPO_SUBSCRIPTION_NAME = 3152,
    EXPO_INSTANCE = 1523,
    EXPO_QMGR_NAME = 2015,
};
constexpr int32_t EXPO_LOCAL_QUEUE = 1;
constexpr int32_t EXPO_TEMPORARY_DYNAMIC = 3;
// A field with even one of these flags is dropped in ExpoFields, so no form gets to see it.
constexpr uint32_t EXPO_NEVER_WRITTEN = PCF_FE_HIDDEN | PCF_FE_NOT_PRINTED |
                                        PCF_FE_NO_STORAGE_HIDDEN | PCF_FE_QMGR_COLUMN;
const char EXPO_INDENT[] = "       "; // seven blanks start every continuation line

// One field as the forms visit it: its entry, its flags and its elements (lists).
struct ExpoField {
    FieldEntry* entry;
    // The entry's own flags, with PCF_FE_READ_ONLY added where the pane shows the line read-only;
    // the shared entry itself is not changed.
    uint32_t flags;
    bool list;
    // Zero for a field that is no list. The forms take count + 1 steps over a list, so an empty
    // list still gets one step, which is its first and its last at once.
    int count; // elements of a list
};

// These types have a block with a count, which ExpoCount relies on; a new list type has to be
// added here and, if it holds names or strings, there too.
bool ExpoIsList(int type) {
    return type == PCF_FT_NAME_LIST || type == PCF_FT_STRING_LIST || type == PCF_FT_ENUM_LIST ||
           type == PCF_FT_INTEGER_LIST || type == PCF_FT_BIT_SET;
}

// The script form puts values of these types in quotes. Hex and plain byte fields count as text
// here, but their values come from PCFFieldCmdText and get quotes without any doubling.
bool ExpoIsText(int type) {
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

// Call it for list types only, since every type but the two name and string lists is read as a
// PCFIntList. A record without a block for the field counts as an empty list.
int ExpoCount(ObjectRecord* record, FieldEntry* f) {
    void* block = PCFFieldBlock(record, f);
    if (!block) return 0;
    int type = f->attribute->fieldType;
    if (type == PCF_FT_NAME_LIST || type == PCF_FT_STRING_LIST)
        return static_cast<PCFNameList*>(block)->count;
    return static_cast<PCFIntList*>(block)->count;
}

// The visible fields of the record in the fields pane's order.
std::vector<ExpoField> ExpoFields(DialogTemplate* templ, const uint32_t mask[2], uint32_t state,
                                  ObjectRecord* record) {
    PCFFieldWalk walk{};
    walk.templ = templ;
    walk.mask[0] = mask[0];
    walk.mask[1] = mask[1];
    walk.state = state;
    walk.record = record;
    std::vector<PCFFieldLine> lines;
    PCFFieldLines(walk, &lines);
    std::vector<ExpoField> fields;
    for (const PCFFieldLine& l : lines) {
        // The pane gives a list several lines in a row with the same entry. They become one field
        // here, and the forms walk its elements again by count.
        if (!fields.empty() && fields.back().entry == l.entry) continue;
        if (l.entry->flags & EXPO_NEVER_WRITTEN) continue;
        bool list = ExpoIsList(l.entry->attribute->fieldType);
        fields.push_back({l.entry, l.entry->flags | (l.readOnly ? PCF_FE_READ_ONLY : 0u), list,
                          list ? ExpoCount(record, l.entry) : 0});
    }
    return fields;
}

// Drops blanks and null bytes from the end, so a value padded to a fixed length compares as empty
// when nothing else is in it.
std::string ExpoTrimRight(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

std::string ExpoTrimLeft(const std::string& s) {
    size_t at = s.find_first_not_of(' ');
    return at == std::string::npos ? std::string() : s.substr(at);
}

// The value as script commands give it, without quotes: integers in decimal, enumerations by
// keyword, texts as stored, bytes in hexadecimal, one list element.
std::string ExpoCommandValue(FieldEntry* f, ObjectRecord* record, int element) {
    std::vector<char> buffer(PCFFieldTextRoom(f) + 1);
    // The text may lie in the local buffer, so it is copied into a string before the function
    // returns.
    const char* t;
    // The display text serves for the character types because it is the stored text; the others
    // need the command form, which gives keywords in place of labels.
    if (ExpoIsText(f->attribute->fieldType) && f->attribute->fieldType != PCF_FT_HEX_BYTES &&
        f->attribute->fieldType != PCF_FT_BYTES)
        t = PCFFieldTextEx(f, record, element, buffer.data(), buffer.size());
    else
        t = PCFFieldCmdText(buffer.data(), f, element, record, 0, 0);
    return ExpoTrimRight(t ? t : "");
}

// The value in its display form (enumerations by label).
std::string ExpoDisplayValue(FieldEntry* f, ObjectRecord* record, int element) {
    std::vector<char> buffer(PCFFieldTextRoom(f) + 1);
    const char* t = PCFFieldTextEx(f, record, element, buffer.data(), buffer.size());
    return ExpoTrimRight(t ? t : "");
}

// A text between single quotes with every quote inside doubled.
std::string ExpoQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

// A keyword may hold several names with slashes between them. For A/B/C this gives C, the name
// used for attributes, and a keyword without a slash is returned whole.
std::string ExpoKeywordAfterLast(const char* keyword) {
    if (!keyword) return "";
    const char* slash = strrchr(keyword, '/');
    return slash ? slash + 1 : keyword;
}

// The counterpart for the object's own keyword: A/B/C gives A.
std::string ExpoKeywordBeforeFirst(const char* keyword) {
    if (!keyword) return "";
    const char* slash = strchr(keyword, '/');
    return slash ? std::string(keyword, static_cast<size_t>(slash - keyword)) : keyword;
}

bool ExpoTitleIs(const DialogTemplate* templ, const char* title) {
    return templ && templ->title && strcmp(templ->title, title) == 0;
}

// Whether the topic type is left out of script commands (read once per process).
bool ExpoNoTopicType() {
    // -1 means not read yet. The variable counts as set whatever its value, and a change to the
    // environment after the first call has no effect.
    static int state = -1;
    if (state < 0) state = getenv("RT58_NO_TOPIC_TYPE") ? 1 : 0;
    return state == 1;
}

// The first usage row of the attribute for the command whose conditions hold for the record.
const AttributeUsage* ExpoUsage(FieldEntry* f, int32_t command, const uint32_t mask[2],
                                DialogTemplate* templ, ObjectRecord* record) {
    // The rows end at one whose command is 0, so a lookup for command 0 finds nothing. Rows for
    // one command are tried in order, and a more special row must stand before a general one.
    for (const AttributeUsage* u = f->attribute->usage; u && u->command; ++u) {
        if (u->command != command) continue;
        // A row without conditions fits any record; a row whose conditions fail leaves the choice
        // to later rows of the same command.
        if (u->conditions && !PCFFieldApplies(0, mask[0], mask[1], templ, nullptr, nullptr, record,
                                              nullptr, u->conditions, nullptr))
            continue;
        return u;
    }
    return nullptr;
}

// What the forms share about one object.
struct ExpoObject {
    const ExportTarget* out;
    DialogTemplate* templ;
    ObjectRecord* record;
    // Points at the caller's two mask words, so they must outlive this object.
    const uint32_t* mask;
    int32_t createCode;
    // Handed to the target with each line; ExportObject sets it to 1 only for scripts of a
    // location with LO_XRS.
    int cut;
    bool isDefault;
    bool diffsOnly; // only fields that differ from the default object or are required
    // Null when no visible field is a name or a name list.
    FieldEntry* nameField;
    std::string objectKeyword;
    std::string elementName;
    std::vector<ExpoField> fields;
    int labelWidth;
    char separator;
    // The line being built. The forms hold it back until they know what follows, because a
    // continuation sign or a closing tag may still have to be added.
    std::string line;

    // Leaves the text in place, so a form has to assign or clear the line before it builds the
    // next one.
    void Write() { out->Line(line, cut); }
    // True when the field is to be left out. The name field stays in even if it equals the
    // default. For a kind without a script command no usage row is found, so there only the marked
    // differences and the name remain.
    bool Restricted(const ExpoField& f) const {
        if (!diffsOnly || f.entry == nameField) return false;
        // Reads the marks that PCFCompareWithDefault sets, so ExportObject has to make that
        // comparison before it runs a form.
        if (PCFFieldState(record, f.entry) & PCF_ST_DIFFERS) return false;
        const AttributeUsage* u = ExpoUsage(f.entry, createCode, mask, templ, record);
        return !(u && (u->usage & PCF_US_REQUIRED));
    }
};

// The script form of one definition (one name).
void ExpoScript(ExpoObject& o, const std::string& name) {
    bool queue = ExpoTitleIs(o.templ, "Queue");
    bool qmgr = o.createCode == EXPO_ALTER_QMGR;
    bool opened = false;
    std::string quotedName = ExpoQuoted(name);
    for (const ExpoField& f : o.fields) {
        const AttributeDef* a = f.entry->attribute;
        if (f.flags & PCF_FE_READ_ONLY) continue;
        if (a->parameterId == EXPO_TOPIC_TYPE && ExpoNoTopicType()) continue;
        if (!a->usage) continue;
        const AttributeUsage* usage = ExpoUsage(f.entry, o.createCode, o.mask, o.templ, o.record);
        if (!usage) continue;
        // A queue's names are its definition's, never attributes.
        if (queue && (f.entry == o.nameField || a->fieldType == PCF_FT_NAME_LIST)) continue;
        if (o.Restricted(f)) continue;
        std::string keyword = ExpoKeywordAfterLast(a->keyword);
        // A list takes one step more than it has elements; the extra step only closes the
        // parenthesis.
        int steps = f.list ? f.count + 1 : 1;
        for (int e = 0; e < steps; ++e) {
            bool last = f.list && e == f.count;
            std::string value = last ? "" : ExpoCommandValue(f.entry, o.record, e);
            // A value of two quotes stands for an empty text as well.
            bool empty = ExpoTrimLeft(value).empty() || value == "''";
            if (e == 0 && empty) {
                // An empty attribute is left out of an ordinary definition, and a list goes as a
                // whole when its first element is empty. Default objects and required attributes
                // state the empty value.
                if (!o.isDefault && !(usage->usage & PCF_US_REQUIRED)) break;
                value = a->parameterId == EXPO_TOPIC_STRING ? "''"
                        : ExpoIsText(a->fieldType)          ? "' '"
                                                            : "0";
            } else if (!last && ExpoIsText(a->fieldType) && a->fieldType != PCF_FT_HEX_BYTES &&
                       a->fieldType != PCF_FT_BYTES) {
                value = ExpoQuoted(value);
            } else if (!last && ExpoIsText(a->fieldType)) {
                value = "'" + value + "'";
            }
            if (!opened) {
                // The first field opens the definition; the queue's type and the object's name
                // are written by it, any other first field as an attribute after it.
                opened = true;
                bool consumed = false;
                if (queue) {
                    FieldEntry* t =
                        PCFFindFieldDef(o.mask[0], o.mask[1], o.templ->fields, EXPO_QUEUE_TYPE);
                    std::string queueType = t ? ExpoCommandValue(t, o.record, 0) : "";
                    // Nothing of this definition has been written yet, as the first line is only
                    // now being built, so leaving here produces no half command.
                    if (queueType == "QCLUSTER") return; // defined where the queue is
                    o.line = "DEFINE " + queueType + "(" + quotedName + ")";
                    // The queue type is already the keyword after DEFINE, so as first field it
                    // must not be repeated as an attribute.
                    consumed = a->parameterId == EXPO_QUEUE_TYPE;
                } else if (qmgr) {
                    o.line = "ALTER  QMGR"; // the keyword in the column DEFINE's keywords take
                } else {
                    o.line = "DEFINE " + o.objectKeyword + "(" + quotedName + ")";
                    consumed = f.entry == o.nameField;
                }
                // Ends the steps of this field only; the opening line stays in o.line for the next
                // field to continue.
                if (consumed) break;
            }
            if (f.list && last && e > 0) {
                o.line += ")";
                continue;
            }
            // The waiting line gets its continuation sign and goes out before the new one is
            // begun. With a keyword NAMES and elements A and B, NAMES('A' is sent with the sign,
            // and the next line holds five blanks and ,'B' so that the comma stands under the
            // parenthesis.
            o.line += "  +";
            o.Write();
            o.line = EXPO_INDENT;
            if (f.flags & PCF_FE_NO_KEYWORD)
                o.line += value;
            else if (e == 0)
                o.line += keyword + "(" + value;
            else
                o.line += std::string(keyword.size(), ' ') + "," + value;
            // A single value is closed at once, an empty list in its only step; longer lists are
            // closed at their last step above.
            if (!f.list || (e == 0 && last)) o.line += ")";
        }
    }
    if (!opened) return;
    // ALTER changes a queue manager that exists, so it takes no REPLACE and its last line goes out
    // without a sign.
    if (qmgr) {
        o.Write();
        return;
    }
    o.line += "  +";
    o.Write();
    // With REPLACE the command also works where the object is already defined.
    o.line = std::string(EXPO_INDENT) + "REPLACE";
    o.Write();
}

// The XML form: the object's element, one element per attribute, list elements joined by ';'.
void ExpoXml(ExpoObject& o, const std::string& name) {
    bool qmgr = o.createCode == EXPO_ALTER_QMGR;
    std::string start = "<" + o.elementName;
    if (!name.empty()) start += (qmgr ? " QMname='" : " Name='") + ExportXmlEscape(name) + "'";
    start += ">";
    bool started = false;
    for (const ExpoField& f : o.fields) {
        const AttributeDef* a = f.entry->attribute;
        if (o.Restricted(f)) continue;
        std::string keyword = ExpoKeywordAfterLast(a->keyword);
        // The instance field may come without a keyword, so it is given an element name here.
        if (keyword.empty() && a->parameterId == EXPO_INSTANCE) keyword = "INSTANCE";
        if (keyword.empty()) continue; // nothing to name its element by
        int steps = f.list ? f.count + 1 : 1;
        for (int e = 0; e < steps; ++e) {
            bool last = f.list && e == f.count;
            std::string value = last ? "" : ExpoCommandValue(f.entry, o.record, e);
            // Trailing blanks are gone already; leading ones survive only where the field asks for
            // it.
            if (!(f.flags & PCF_FE_KEEP_BLANKS)) value = ExpoTrimLeft(value);
            // Skips the field before any tag is begun, which also covers empty lists and lists
            // whose first element is blank.
            if (e == 0 && value.empty()) break;
            if (!started) {
                o.line = start;
                started = true;
            }
            if (e == 0) {
                // Sends the start tag or the previous attribute's finished element.
                o.Write();
                o.line = "<" + keyword + ">";
            } else if (!value.empty()) {
                // Blank later elements add no separator: the elements A, blank and C give A;C, so
                // positions are not kept.
                o.line += ";";
            }
            o.line += ExportXmlEscape(value);
            if (!f.list || last) o.line += "</" + keyword + ">";
        }
    }
    // An object without any value still gets its start and end tags.
    if (!started) o.line = start;
    o.Write();
    o.line = "</" + o.elementName + ">";
    o.Write();
}

// The text form: a line per attribute (and per further list element), the value after the
// label width.
void ExpoText(ExpoObject& o) {
    bool pending = false;
    for (const ExpoField& f : o.fields) {
        if (o.Restricted(f)) continue;
        const AttributeDef* a = f.entry->attribute;
        int steps = f.list ? f.count + 1 : 1;
        for (int e = 0; e < steps; ++e) {
            bool last = f.list && e == f.count;
            // The closing step has nothing to write here, except for an empty list, where it is
            // the only step and gives the label line.
            if (last && e > 0) continue;
            if (pending) o.Write();
            pending = true;
            o.line = e == 0 ? (a->label ? a->label : "") : "     +";
            // Pads to one more than the width, so that at least one blank follows the label: with
            // width 10 the value starts in column 12. A label longer than the width is kept whole.
            if (static_cast<int>(o.line.size()) <= o.labelWidth)
                o.line.resize(static_cast<size_t>(o.labelWidth) + 1, ' ');
            if (!last) o.line += ExpoDisplayValue(f.entry, o.record, e);
        }
    }
    if (pending) o.Write();
}

// The CSV form: a line of label and value per attribute; a list's elements one per line
// inside one quoted value.
void ExpoCsv(ExpoObject& o) {
    // open says that o.line is inside a list's quoted value; pending says that it holds text not
    // yet written.
    bool open = false, pending = false;
    std::string sep(1, o.separator);
    for (const ExpoField& f : o.fields) {
        if (o.Restricted(f)) continue;
        const AttributeDef* a = f.entry->attribute;
        int steps = f.list ? f.count + 1 : 1;
        bool number = a->fieldType == PCF_FT_INTEGER || a->fieldType == PCF_FT_LARGE_INTEGER;
        for (int e = 0; e < steps; ++e) {
            bool last = f.list && e == f.count;
            if (last && e > 0) continue;
            if (e == 0) {
                // The closing quote of a list can only be set when the next field begins, and it
                // has to be there before that line is written.
                if (open) o.line += '"';
                open = false;
                if (pending) o.Write();
                pending = true;
                o.line = ExportCsvCell(a->label ? a->label : "", o.separator, false) + sep;
            }
            std::string value = last ? "" : ExpoDisplayValue(f.entry, o.record, e);
            if (!(f.flags & PCF_FE_KEEP_BLANKS)) value = ExpoTrimLeft(value);
            if (!f.list) {
                o.line += ExportCsvCell(value, o.separator, number);
                continue;
            }
            // A list's quotes are set by hand because its value runs over several lines. Elements
            // A and B give the label cell, the separator and "A on one line and B" on the next; an
            // empty list gives just a pair of quotes.
            if (!open) {
                o.line += '"';
                open = true;
                // A spreadsheet would take a cell beginning with one of these signs as a formula.
                // Only the first element begins the cell, so later ones need no apostrophe.
                if (!value.empty() && strchr("=+-@", value[0])) value.insert(value.begin(), '\'');
            } else {
                o.Write();
                o.line.clear();
            }
            // These elements do not pass through ExportCsvCell, so quotes inside them are doubled
            // here.
            for (char c : value) {
                if (c == '"') o.line += '"';
                o.line += c;
            }
        }
    }
    if (open) o.line += '"';
    if (pending) o.Write();
}

// Takes the longest label of the whole template, whether its field is shown or not, so all objects
// of a kind line up alike. The field table ends at an entry without an attribute.
int ExpoLabelWidth(DialogTemplate* templ) {
    int width = 0;
    for (FieldEntry* f = templ->fields; f && f->attribute; ++f)
        if (f->attribute->label && static_cast<int>(strlen(f->attribute->label)) > width)
            width = static_cast<int>(strlen(f->attribute->label));
    return width;
}

// The element name of the object: the keyword of its queue or channel type where it has one.
std::string ExpoElementName(DialogTemplate* templ, ObjectRecord* record, const uint32_t mask[2]) {
    int32_t typeParameter = ExpoTitleIs(templ, "Queue")     ? EXPO_QUEUE_TYPE
                            : ExpoTitleIs(templ, "Channel") ? EXPO_CHANNEL_TYPE
                                                            : 0;
    if (typeParameter) {
        FieldEntry* f = PCFFindFieldDef(mask[0], mask[1], templ->fields, typeParameter);
        // The type is used only if the record has it and its value is in the attribute's value
        // table; otherwise the template's keyword serves.
        if (f && PCFFieldIsSet(record, f) &&
            PCFFindValueEntry(f->attribute->values, PCFFieldInt(record, f))) {
            std::string k = ExpoCommandValue(f, record, 0);
            // A value starting with a digit is a number without a keyword, and an XML element name
            // cannot begin with a digit.
            if (!k.empty() && (k[0] < '0' || k[0] > '9')) return k;
        }
    }
    std::string k = templ->keyword && templ->keyword[0] ? templ->keyword : "OBJECT";
    return k;
}

} // namespace

// Gives 0 for a kind that no script command defines, which ExportObject refuses for scripts but
// accepts for the other forms.
int32_t ExportCreateCode(const DialogTemplate* templ) {
    for (const ExpoCreateRow* r = ExpoCreateCodes; r->title; ++r)
        if (ExpoTitleIs(templ, r->title)) return r->command;
    return 0;
}

namespace {

// Looks only at visible fields; of a name list it takes the first element, so that one name
// decides how the whole record is treated.
std::string ExpoFirstName(const std::vector<ExpoField>& fields, ObjectRecord* record) {
    for (const ExpoField& f : fields) {
        int type = f.entry->attribute->fieldType;
        if (type == PCF_FT_NAME || type == PCF_FT_NAME_LIST)
            return ExpoCommandValue(f.entry, record, 0);
    }
    return "";
}

} // namespace

// Tells by name alone whether an object is wanted. Names without the "SYSTEM." prefix pass,
// default objects need only their own option and the other system objects theirs; ExportObject is
// stricter and asks for both options for a default object.
bool ExportObjectFilter(const char* name, const DialogTemplate* templ, uint32_t options) {
    if (!name || strncmp(name, "SYSTEM.", 7) != 0) return true;
    const DefaultObjectsEntry* row = FindDefaultObjectsEntry(templ);
    if (row && InDefaultNameList(row, static_cast<int>(strlen(name)), name))
        return (options & EXPORT_DEFAULT_OBJECTS) != 0;
    return (options & EXPORT_SYSTEM_OBJECTS) != 0;
}

// Returns 1 when the record was taken, 0 when it was skipped and -1 when a script cannot define
// its kind. If errorText is given it must have room for 100 characters.
int ExportObject(Location* location, const ExportTarget& out, DialogTemplate* templ,
                 const uint32_t mask[2], DialogWords* dialog, ObjectRecord* record, int labelWidth,
                 int32_t type, uint32_t options, char* errorText) {
    if (!templ || !record || !templ->fields) return 0;
    ExpoObject o{};
    o.out = &out;
    o.templ = templ;
    o.record = record;
    o.mask = mask;
    o.createCode = ExportCreateCode(templ);
    if (type == EXPORT_SCRIPT && !o.createCode) {
        if (errorText) snprintf(errorText, 100, "Sorry, this object type is not supported.");
        return -1;
    }
    o.labelWidth = type == EXPORT_TEXT && labelWidth == 0 ? ExpoLabelWidth(templ) : labelWidth;
    o.cut = type == EXPORT_SCRIPT && location && (location->options & LO_XRS) ? 1 : 0;
    o.separator = ExportCsvSeparator();
    // A temporary dynamic queue comes into being when a program opens a model queue, so no script
    // command can define it again; the other forms still show it.
    if (type == EXPORT_SCRIPT && ExpoTitleIs(templ, "Queue") &&
        PCFGetFieldInt(EXPO_QUEUE_TYPE, templ, mask[0], mask[1], record) == EXPO_LOCAL_QUEUE &&
        PCFGetFieldInt(EXPO_DEFINITION_TYPE, templ, mask[0], mask[1], record) ==
            EXPO_TEMPORARY_DYNAMIC)
        return 0;
    // The differs-from-default marks; whether the object is a "SYSTEM." or a default object
    // is its name's to say, cached default objects or not.
    int hasDefault = PCFCompareWithDefault(templ, location, record, nullptr, nullptr);
    o.fields = ExpoFields(templ, mask, dialog ? dialog->state : 0, record);
    std::string firstName = ExpoFirstName(o.fields, record);
    if (strncmp(firstName.c_str(), "SYSTEM.", 7) == 0) {
        if (!(options & EXPORT_SYSTEM_OBJECTS)) return 0;
        const DefaultObjectsEntry* row = FindDefaultObjectsEntry(templ);
        o.isDefault =
            row && InDefaultNameList(row, static_cast<int>(firstName.size()), firstName.c_str());
        if (o.isDefault && !(options & EXPORT_DEFAULT_OBJECTS)) return 0;
    }
    // Without a default object to compare with, missing marks say nothing, so all fields are
    // written; default objects are written in full too.
    o.diffsOnly = hasDefault && !o.isDefault && (options & EXPORT_DIFFERENCES_ONLY);
    // A blank line sets objects apart. It comes after the checks above so that skipped objects
    // leave no gap.
    out.Line("");
    for (const ExpoField& f : o.fields) {
        int t = f.entry->attribute->fieldType;
        if (t != PCF_FT_NAME && t != PCF_FT_NAME_LIST) continue;
        o.nameField = f.entry;
        int32_t id = f.entry->attribute->parameterId;
        // The object's keyword is the first name in the name field's keyword, while attributes use
        // the last one.
        o.objectKeyword = o.createCode == EXPO_ALTER_QMGR ? "QMGR"
                          : id == EXPO_SUBSCRIPTION_NAME
                              ? "SUB"
                              : ExpoKeywordBeforeFirst(f.entry->attribute->keyword);
        break;
    }
    // The queue manager is named by its own attribute.
    FieldEntry* qmName = o.createCode == EXPO_ALTER_QMGR
                             ? PCFFindFieldDef(mask[0], mask[1], templ->fields, EXPO_QMGR_NAME)
                             : nullptr;
    if (type == EXPORT_XML) o.elementName = ExpoElementName(templ, record, mask);
    // One definition per name of the name field.
    int names = o.nameField && o.nameField->attribute->fieldType == PCF_FT_NAME_LIST
                    ? ExpoCount(record, o.nameField)
                    : 1;
    // One pass is needed even without names, since the text, CSV and XML forms can write a
    // nameless object.
    if (names < 1) names = 1;
    for (int n = 0; n < names; ++n) {
        std::string name = o.nameField ? ExpoCommandValue(o.nameField, record, n) : "";
        // ALTER QMGR takes no name, so only the XML form gets one for a queue manager.
        if (o.createCode == EXPO_ALTER_QMGR)
            name = type == EXPORT_XML && qmName ? ExpoCommandValue(qmName, record, 0) : "";
        switch (type) {
        case EXPORT_SCRIPT:
            // A DEFINE needs a name, so the first empty one ends the export of this record.
            if (o.createCode != EXPO_ALTER_QMGR && (name.empty() || name == "''")) return 1;
            ExpoScript(o, name);
            break;
        case EXPORT_XML:
            ExpoXml(o, name);
            break;
        case EXPORT_CSV:
            ExpoCsv(o);
            break;
        default:
            ExpoText(o);
            break;
        }
        // Text and CSV list all names as elements of the name field, so a second pass would only
        // repeat the listing.
        if (type == EXPORT_TEXT || type == EXPORT_CSV) break;
    }
    return 1;
}

// Returns how many of the location's kept default objects of this kind were taken; a kind without
// a table row, or no location, gives 0.
int ExportDefaultObjects(DialogTemplate* templ, Location* location, const uint32_t mask[2],
                         DialogWords* dialog, int32_t type, uint32_t options, int labelWidth,
                         const ExportTarget& out, char* errorText) {
    const DefaultObjectsEntry* row = FindDefaultObjectsEntry(templ);
    if (!row || !location) return 0;
    // A kind's position in DefaultObjectsTable is also its index in the location's lists, so the
    // two must keep the same order.
    int index = static_cast<int>(row - DefaultObjectsTable);
    int written = 0;
    // The kept objects change only under lock 5.
    CSLock(CS_LOCK_REPLIES);
    for (CSListNode* n = location->defaultObjects[index].first; n; n = n->next) {
        auto* node = static_cast<DefaultObjectNode*>(CSListData(n));
        // ExportObject turns away "SYSTEM." names without this option, so it is added here;
        // EXPORT_DEFAULT_OBJECTS still has to come from the caller. Each node brings its own
        // template.
        if (ExportObject(location, out, node->templ, mask, dialog, PCFDefaultNodeRecord(node),
                         labelWidth, type, options | EXPORT_SYSTEM_OBJECTS, errorText) > 0)
            written++;
    }
    // The lock is held while the lines are written, because the loop still uses the nodes; a
    // return added inside the loop would have to release it first.
    CSUnlock(CS_LOCK_REPLIES);
    return written;
}
