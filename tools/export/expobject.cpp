// One object record written in any export form: script commands that define it again, a text
// of label and value lines, CSV lines of label and value, or an XML element. The fields are
// visited in the order the fields pane shows them, list fields element by element with a last
// step after the last element; integer lists are laid out as string lists are. What does not
// depend on the object (which fields can be visited, their keywords, their usage by the create
// command) is resolved once per export in an ExportPlan; an object's text is built in the
// plan's buffer and handed to the writer in one piece.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cs.h"
#include "cssettings.h"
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
const ExpoCreateRow ExpoCreateCodes[] = {
    {"Queue", 11},       {"Channel", 23},        {"Process", 5},         {"Namelist", 34},
    {"Auth Info", 81},   {"Queue Manager", 1},   {"Listener", 95},       {"Service", 151},
    {"Storage Class", 1103}, {"CF Structure", 108}, {"Topic", 172},     {"Subscription", 177},
    {nullptr, 0},
};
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
constexpr uint32_t EXPO_NEVER_WRITTEN = PCF_FE_HIDDEN | PCF_FE_NOT_PRINTED |
                                        PCF_FE_NO_STORAGE_HIDDEN | PCF_FE_QMGR_COLUMN;
const char EXPO_INDENT[] = "       "; // seven blanks start every continuation line
constexpr size_t EXPO_INDENT_LENGTH = sizeof(EXPO_INDENT) - 1;

bool ExpoIsList(int type) {
    return type == PCF_FT_NAME_LIST || type == PCF_FT_STRING_LIST || type == PCF_FT_ENUM_LIST ||
           type == PCF_FT_INTEGER_LIST || type == PCF_FT_BIT_SET;
}

bool ExpoTitleIs(const DialogTemplate* templ, const char* title) {
    return templ && templ->title && strcmp(templ->title, title) == 0;
}

std::string ExpoKeywordAfterLast(const char* keyword) {
    if (!keyword) return "";
    const char* slash = strrchr(keyword, '/');
    return slash ? slash + 1 : keyword;
}

std::string ExpoKeywordBeforeFirst(const char* keyword) {
    if (!keyword) return "";
    const char* slash = strchr(keyword, '/');
    return slash ? std::string(keyword, static_cast<size_t>(slash - keyword)) : keyword;
}

// Whether the topic type is left out of script commands (read once per process).
bool ExpoNoTopicType() {
    static int state = -1;
    if (state < 0) state = getenv("RT58_NO_TOPIC_TYPE") ? 1 : 0;
    return state == 1;
}

} // namespace

// One field of the template as an export visits it, resolved once per export: what the field
// is whatever the object, and what the forms need of it.
struct ExpoPlanField {
    FieldEntry* entry;
    int type;
    bool list;
    bool name;        // of type 5 or 6: may name the object
    bool text;        // a text in the script form: quoted, and "' '" when empty
    bool displayText; // the script and XML forms give its display text (texts, not hex bytes)
    bool usage;       // the attribute has usage rows
    bool required;    // one of its usage rows for the create command makes it required
    const AttributeUsage* firstUsage; // its first usage row for the create command, or null
    bool usageFixed;  // that row holds whatever the object (it has no conditions)
    size_t room;      // of its texts, the terminator included
    std::string keyword; // after the last '/'
    std::string element; // of the XML form; empty: it has none
    std::string objectKeyword; // of a name field: the keyword the script's first line gives
};

// A field of one object: its plan row, its flags as the walk gives them, its elements, and
// its usage row for the create command that holds for the object.
struct ExpoVisit {
    const ExpoPlanField* field;
    uint32_t flags;
    int count;
    const AttributeUsage* usage;
};

// What the conditions of the fields and their usage rows make of the objects of one shape: the
// fields a list row set (and whether they are set), whether the fields visited anyway are set,
// and the state and value of every field a condition looks at. Objects of one shape have the
// same name field and visit the same fields with the same flags and usage rows.
struct ExpoShape {
    std::vector<uintptr_t> key;
    int nameRow = -2;   // the plan row of the name field, -1 none, -2 not found yet
    bool known[2] = {}; // by whether the object is a default object
    std::vector<ExpoVisit> visits[2];
};
constexpr size_t EXPO_SHAPES = 64; // the shapes a plan keeps; further ones are not kept

// What an export resolves once for a template, location mask, dialog state and form, and the
// work areas every object of the export reuses.
struct ExportPlan {
    DialogTemplate* templ = nullptr;
    uint32_t mask[2] = {0, 0};
    uint32_t state = 0;
    int32_t type = -1;

    int32_t createCode = 0;
    bool queue = false, qmgr = false;
    int labelWidth = 0; // the longest label of the template's fields
    std::vector<ExpoPlanField> fields;
    FieldEntry* queueType = nullptr;
    FieldEntry* definitionType = nullptr;
    FieldEntry* qmName = nullptr;
    FieldEntry* elementType = nullptr; // the queue's or channel's type, naming its XML element
    bool elementKnown = false;         // the element name of the last such type met
    int32_t elementFor = 0;
    std::string element;
    std::string kindElement; // the element name of the template's kind

    bool hadDefault = false; // the last object had a default object to be compared with
    std::vector<ExpoVisit> visits;
    std::vector<ExpoVisit>* current = &visits; // the object's visits: its own, or its shape's
    std::vector<int> planIndex; // by the template's field index: its row in fields, or -1
    std::vector<int> forced;    // the rows visited whether set or not: names (and for script
                                // commands the required fields)
    bool freshRecords = false;  // the records hold no marks of an earlier comparison
    const std::vector<std::string>* only = nullptr; // the names of the objects written, or all
    bool batch = false;         // objects' texts collected across objects, written in batches
    FieldEntry* const* hint = nullptr; // the only fields set in the next object, when hinted
    size_t hintCount = 0;              // (the caller's, for the one call)
    bool hinted = false;
    std::vector<int> rows;
    bool shapes = false;                 // whether list rows' shapes are kept
    std::vector<FieldEntry*> condFields; // the fields the conditions look at
    std::vector<int32_t> forcedStates;   // the record offsets of the state words of the forced
                                         // rows' fields (-1: the field has no storage)
    std::vector<ExpoShape> known;        // the shapes met so far
    std::vector<uintptr_t> key;          // the current object's shape
    ExpoShape* shape = nullptr;          // its kept shape, or null
    std::vector<char> scratch;
    ExportBuffer value, quoted; // a field's value, and a second one (the queue's type)
    ExportBuffer line, text;
    ExportBuffer head; // a script definition's object as it names it (for its comment)
    // The XML forms of the coded character set of the last object's location.
    const ExportXmlCharset* charset = nullptr;
    int32_t charsetCcsid = 0;
};

namespace {

int ExpoCount(ObjectRecord* record, FieldEntry* f) {
    void* block = PCFFieldBlock(record, f);
    if (!block) return 0;
    int type = f->attribute->fieldType;
    if (type == PCF_FT_NAME_LIST || type == PCF_FT_STRING_LIST)
        return static_cast<PCFNameList*>(block)->count;
    return static_cast<PCFIntList*>(block)->count;
}

template <typename Text>
void ExpoTrimRight(Text* s) {
    size_t n = s->size();
    while (n && ((*s)[n - 1] == ' ' || (*s)[n - 1] == '\0'))
        --n;
    s->resize(n);
}

template <typename Text>
size_t ExpoLeadingBlanks(const Text& s) {
    size_t n = 0;
    while (n < s.size() && s.data()[n] == ' ')
        ++n;
    return n;
}

// A field's text from the record into *out, trailing blanks dropped: the display form, or
// with command the form script commands give without quotes (integers in decimal,
// enumerations by keyword, texts as stored, bytes in hexadecimal).
template <typename Text>
void ExpoValue(ExportPlan& p, const ExpoPlanField& f, ObjectRecord* record, int element,
               bool command, Text* out) {
    // A text that is not a secret is its stored characters in every form: read in place.
    if ((f.type == PCF_FT_STRING || f.type == PCF_FT_NAME) && !PCFFieldIsSecret(f.entry)) {
        if (!PCFFieldIsSet(record, f.entry)) {
            out->clear();
            return;
        }
        const char* t = reinterpret_cast<const char*>(PCFFieldBytes(record, f.entry));
        int32_t maximum = f.entry->attribute->maximum;
        out->assign(t, exportmem::Length(t, maximum > 0 ? static_cast<size_t>(maximum) : 0));
        ExpoTrimRight(out);
        return;
    }
    char* buffer = p.scratch.data();
    const char* t = !command || f.displayText
                        ? PCFFieldTextEx(f.entry, record, element, buffer, f.room + 1)
                        : PCFFieldCmdText(buffer, f.entry, element, record, 0, 0);
    out->assign(t ? t : "");
    ExpoTrimRight(out);
}

// A text between single quotes with every quote inside doubled, appended.
// The first quote from at on, or end (a loop of its own, which keeps to two registers).
inline const char* ExpoQuoteAt(const char* at, const char* end) {
    while (at != end && *at != '\'')
        ++at;
    return at;
}

template <typename Out, typename Text>
void ExpoAppendQuoted(Out* out, const Text& text) {
    *out += '\'';
    const char* from = text.data();
    const char* end = from + text.size();
    for (const char* at; (at = ExpoQuoteAt(from, end)) != end; from = at + 1) {
        out->append(from, static_cast<size_t>(at + 1 - from));
        *out += '\'';
    }
    out->append(from, static_cast<size_t>(end - from));
    *out += '\'';
}

// A field the object is looked at by (its type, its name), as a plan row of its own.
ExpoPlanField ExpoLooseField(FieldEntry* f) {
    ExpoPlanField t{};
    t.entry = f;
    t.type = f->attribute->fieldType;
    t.text = PCFIsTextType(t.type);
    t.displayText = t.text && t.type != PCF_FT_HEX_BYTES && t.type != PCF_FT_BYTES;
    t.room = PCFFieldTextRoom(f);
    return t;
}

int32_t ExpoCreateCodeOf(const DialogTemplate* templ) {
    for (const ExpoCreateRow* r = ExpoCreateCodes; r->title; ++r)
        if (ExpoTitleIs(templ, r->title)) return r->command;
    return 0;
}

// The fields the conditions of the plan's fields and of their usage rows look at, which with
// the fields set make an object's shape. Shapes are not kept where a condition looks at a
// list, or where the walk puts rows of its own in place of a field's (the queue managers that
// take script commands).
void ExpoPlanShapes(ExportPlan& p) {
    p.known.clear();
    p.condFields.clear();
    p.shape = nullptr;
    bool unknown = p.mask[0] == PCF_MASK_UNKNOWN_LOW && p.mask[1] == PCF_MASK_UNKNOWN_HIGH;
    p.shapes = unknown || !(p.mask[0] & 0x20000);
    auto add = [&](const ConditionRow* rows) {
        for (const ConditionRow* r = rows; r && r->parameterId; ++r) {
            FieldEntry* f = PCFFindFieldDef(p.mask[0], p.mask[1], p.templ->fields, r->parameterId);
            if (!f) continue;
            if (ExpoIsList(f->attribute->fieldType) || !PCFFieldHasStorage(f)) p.shapes = false;
            if (std::find(p.condFields.begin(), p.condFields.end(), f) == p.condFields.end())
                p.condFields.push_back(f);
        }
    };
    for (const ExpoPlanField& f : p.fields) {
        add(f.entry->conditions);
        for (const AttributeUsage* u = f.entry->attribute->usage; u && u->command; ++u)
            if (u->command == p.createCode) add(u->conditions);
    }
    p.forcedStates.clear();
    for (int r : p.forced) {
        FieldEntry* f = p.fields[static_cast<size_t>(r)].entry;
        p.forcedStates.push_back(PCFFieldHasStorage(f) ? f->recordOffset : -1);
    }
}

// The state word at a record offset, and the integer after it.
uint16_t ExpoStateAt(const ObjectRecord* record, int32_t offset) {
    uint16_t state;
    memcpy(&state, reinterpret_cast<const uint8_t*>(record) + offset, 2);
    return state;
}
int32_t ExpoIntAt(const ObjectRecord* record, int32_t offset) {
    int32_t value;
    memcpy(&value, reinterpret_cast<const uint8_t*>(record) + offset + 2, 4);
    return value;
}

// The kept shape of the object (a list row's, with its fields hinted), found or added; null
// when shapes are not kept.
ExpoShape* ExpoShapeOf(ExportPlan& p, ObjectRecord* record) {
    if (!p.shapes || !p.hinted) return nullptr;
    std::vector<uintptr_t>& key = p.key;
    // Written in place: the hinted fields (each has storage), the forced rows' and the
    // conditions' fields (which have storage where shapes are kept).
    key.resize(2 * p.hintCount + 1 + p.forcedStates.size() + 2 * p.condFields.size());
    uintptr_t* k = key.data();
    for (size_t i = 0; i < p.hintCount; ++i) {
        FieldEntry* e = p.hint[i];
        *k++ = reinterpret_cast<uintptr_t>(e);
        *k++ = (ExpoStateAt(record, e->recordOffset) & PCF_ST_SET) != 0;
    }
    *k++ = 0;
    for (int32_t at : p.forcedStates)
        *k++ = at >= 0 && (ExpoStateAt(record, at) & PCF_ST_SET) != 0;
    for (FieldEntry* c : p.condFields) {
        uint16_t s = ExpoStateAt(record, c->recordOffset);
        *k++ = s & (PCF_ST_SET | PCF_ST_VALUE);
        *k++ = s & PCF_ST_SET ? static_cast<uint32_t>(ExpoIntAt(record, c->recordOffset)) : 0;
    }
    // Compared word by word in line (vector equality is a call into the runtime).
    auto same = [&](const std::vector<uintptr_t>& other) {
        if (other.size() != key.size()) return false;
        for (size_t i = 0; i < key.size(); ++i)
            if (other[i] != key[i]) return false;
        return true;
    };
    for (ExpoShape& s : p.known)
        if (same(s.key)) return &s;
    if (p.known.size() >= EXPO_SHAPES) return nullptr;
    if (p.known.capacity() < EXPO_SHAPES) p.known.reserve(EXPO_SHAPES); // kept where they are
    p.known.emplace_back();
    p.known.back().key = key;
    return &p.known.back();
}

void ExpoPlanFor(ExportPlan& p, DialogTemplate* templ, const uint32_t mask[2], uint32_t state,
                 int32_t type) {
    p.templ = templ;
    p.mask[0] = mask[0];
    p.mask[1] = mask[1];
    p.state = state;
    p.type = type;
    p.createCode = ExpoCreateCodeOf(templ);
    p.queue = ExpoTitleIs(templ, "Queue");
    p.qmgr = p.createCode == EXPO_ALTER_QMGR;
    p.fields.clear();
    p.planIndex.clear();
    p.forced.clear();
    p.labelWidth = ExportLabelWidth(templ);
    size_t room = 0;
    PCFFieldWalk walk{};
    walk.templ = templ;
    walk.mask[0] = mask[0];
    walk.mask[1] = mask[1];
    walk.state = state;
    for (FieldEntry* f = templ->fields; f && f->attribute; ++f) {
        const AttributeDef* a = f->attribute;
        p.planIndex.push_back(-1);
        if (!PCFFieldWalkCandidate(walk, f) || (f->flags & EXPO_NEVER_WRITTEN)) continue;
        ExpoPlanField pf = ExpoLooseField(f);
        pf.list = ExpoIsList(pf.type);
        pf.name = pf.type == PCF_FT_NAME || pf.type == PCF_FT_NAME_LIST;
        pf.usage = a->usage != nullptr;
        for (const AttributeUsage* u = a->usage; u && u->command; ++u) {
            if (u->command != p.createCode) continue;
            if (!pf.firstUsage) pf.firstUsage = u;
            if (u->usage & PCF_US_REQUIRED) pf.required = true;
        }
        pf.usageFixed = pf.firstUsage && !pf.firstUsage->conditions;
        pf.keyword = ExpoKeywordAfterLast(a->keyword);
        pf.element = pf.keyword.empty() && a->parameterId == EXPO_INSTANCE ? "INSTANCE" : pf.keyword;
        if (pf.name && p.qmgr)
            pf.objectKeyword = "QMGR";
        else if (pf.name && a->parameterId == EXPO_SUBSCRIPTION_NAME)
            pf.objectKeyword = "SUB";
        else if (pf.name)
            pf.objectKeyword = ExpoKeywordBeforeFirst(a->keyword);
        if (pf.room > room) room = pf.room;
        p.planIndex.back() = static_cast<int>(p.fields.size());
        if (pf.name || (type == EXPORT_SCRIPT && pf.required))
            p.forced.push_back(static_cast<int>(p.fields.size()));
        p.fields.push_back(std::move(pf));
    }
    p.queueType = PCFFindFieldDef(mask[0], mask[1], templ->fields, EXPO_QUEUE_TYPE);
    p.definitionType = PCFFindFieldDef(mask[0], mask[1], templ->fields, EXPO_DEFINITION_TYPE);
    p.qmName = PCFFindFieldDef(mask[0], mask[1], templ->fields, EXPO_QMGR_NAME);
    p.elementType = p.queue ? p.queueType
                    : ExpoTitleIs(templ, "Channel")
                        ? PCFFindFieldDef(mask[0], mask[1], templ->fields, EXPO_CHANNEL_TYPE)
                        : nullptr;
    for (FieldEntry* f : {p.queueType, p.qmName, p.elementType})
        if (f && PCFFieldTextRoom(f) > room) room = PCFFieldTextRoom(f);
    p.scratch.assign(room + 1, '\0');
    p.elementKnown = false;
    p.kindElement = templ->keyword && templ->keyword[0] ? templ->keyword : "OBJECT";
    ExpoPlanShapes(p);
}

// The first usage row of the attribute for the command whose conditions hold for the record.
const AttributeUsage* ExpoUsage(FieldEntry* f, int32_t command, const uint32_t mask[2],
                                DialogTemplate* templ, ObjectRecord* record) {
    for (const AttributeUsage* u = f->attribute->usage; u && u->command; ++u) {
        if (u->command != command) continue;
        if (u->conditions && !PCFFieldApplies(0, mask[0], mask[1], templ, nullptr, nullptr, record,
                                              nullptr, u->conditions, nullptr))
            continue;
        return u;
    }
    return nullptr;
}

// The usage row of the field for the create command that holds for the object.
const AttributeUsage* ExpoFieldUsage(const ExportPlan& p, const ExpoPlanField& f,
                                     ObjectRecord* record) {
    if (!f.firstUsage) return nullptr;
    if (f.usageFixed) return f.firstUsage;
    return ExpoUsage(f.entry, p.createCode, p.mask, p.templ, record);
}

// What the forms share about one object.
struct ExpoObject {
    ExportPlan* plan;
    ObjectRecord* record;
    int cut;
    bool isDefault;
    bool diffsOnly; // only fields that differ from the default object or are required
    FieldEntry* nameField;
    const std::string* objectKeyword; // the plan's
    const std::string* elementName;
    int labelWidth;
    char separator;

    // The current line ends: into the object's text, cut when the location wants it so.
    void EndLine() {
        ExportAppendLineTo(&plan->text, plan->line.data(), plan->line.size(), cut != 0);
        plan->line.clear();
    }
    bool Restricted(const ExpoVisit& v) const {
        if (!diffsOnly || v.field->entry == nameField) return false;
        if (PCFFieldState(record, v.field->entry) & PCF_ST_DIFFERS) return false;
        return !(v.usage && (v.usage->usage & PCF_US_REQUIRED));
    }
    // Step e of a visit as a command takes it, into value: a list's element e, or the empty
    // value after its last one that ends the list (true then); a single value's one step.
    bool StepValue(const ExpoVisit& v, int e, ExportBuffer* value) const {
        bool last = v.field->list && e == v.count;
        if (last)
            value->clear();
        else
            ExpoValue(*plan, *v.field, record, e, true, value);
        return last;
    }
};

// The fields of the object the form visits, as the fields pane shows them: a field the form
// would skip as empty whatever else holds (empty, for script commands not required, and the
// object not a default object) is passed over without asking more of it.
void ExpoVisits(ExportPlan& p, ObjectRecord* record, bool skipEmpty, bool isDefault) {
    p.visits.clear();
    p.current = &p.visits;
    PCFFieldWalk walk{};
    walk.templ = p.templ;
    walk.mask[0] = p.mask[0];
    walk.mask[1] = p.mask[1];
    walk.state = p.state;
    walk.record = record;
    // With a hint only the fields set and those visited anyway need looking at; an object of
    // a shape met before visits what that shape's objects visit.
    bool hinted = skipEmpty && p.hinted && !(p.type == EXPORT_SCRIPT && isDefault);
    ExpoShape* shape = hinted ? p.shape : nullptr;
    if (shape && shape->known[isDefault]) {
        // The shape's own visits, with this object's list counts.
        p.current = &shape->visits[isDefault];
        for (ExpoVisit& v : *p.current)
            if (v.field->list) v.count = ExpoCount(record, v.field->entry);
        return;
    }
    p.rows.clear();
    if (hinted) {
        p.rows = p.forced;
        for (size_t h = 0; h < p.hintCount; ++h) {
            size_t at = static_cast<size_t>(p.hint[h] - p.templ->fields);
            if (at < p.planIndex.size() && p.planIndex[at] >= 0) p.rows.push_back(p.planIndex[at]);
        }
        std::sort(p.rows.begin(), p.rows.end());
        p.rows.erase(std::unique(p.rows.begin(), p.rows.end()), p.rows.end());
    }
    size_t n = hinted ? p.rows.size() : p.fields.size();
    for (size_t i = 0; i < n; ++i) {
        const ExpoPlanField& f = p.fields[hinted ? static_cast<size_t>(p.rows[i]) : i];
        if (skipEmpty && !f.name && !PCFFieldIsSet(record, f.entry) &&
            (p.type == EXPORT_XML || (!isDefault && !f.required)))
            continue;
        bool readOnly = false;
        if (!PCFFieldWalkShows(walk, f.entry, &readOnly)) continue;
        p.visits.push_back({&f, f.entry->flags | (readOnly ? PCF_FE_READ_ONLY : 0u),
                            f.list ? ExpoCount(record, f.entry) : 0,
                            ExpoFieldUsage(p, f, record)});
    }
    if (shape) {
        shape->visits[isDefault] = p.visits;
        shape->known[isDefault] = true;
    }
}

// Whether a text holds a line end: a script command ends at one, so no script form holds it.
template <typename Text>
bool ExpoHoldsLineEnd(const Text& text) {
    // In one pass in line: most values are a few bytes, and the runtime's search is a call
    // through the import table.
    for (const char *at = text.data(), *end = at + text.size(); at != end; ++at)
        if (*at == '\n' || *at == '\r') return true;
    return false;
}

// A comment line in place of a definition that no script command can hold: what was left out
// and why, its control characters shown as '?'. Cut for the queue managers that take script
// commands into pieces that each begin "* ", since a comment's continuation would be read as a
// command.
void ExpoComment(ExpoObject& o, const std::string& what) {
    ExportPlan& p = *o.plan;
    std::string text = what;
    for (char& c : text)
        if (static_cast<unsigned char>(c) < ' ') c = '?';
    constexpr size_t piece = 68; // "* " and the piece: the 70 characters of a cut line
    size_t at = 0;
    do {
        size_t n = o.cut ? std::min(piece, text.size() - at) : text.size();
        p.text += "* ";
        p.text.append(text.data() + at, n);
        p.text.append("\r\n", 2);
        at += n;
    } while (at < text.size());
}

// The script form of one definition (one name). False when it holds a value that no script
// command can hold (a line end): a comment saying which then stands in its place.
bool ExpoScript(ExpoObject& o, const std::string& name) {
    ExportPlan& p = *o.plan;
    // What the definition writes is taken back when it cannot be a command.
    size_t start = p.text.size();
    ExportBuffer& head = p.head; // the object as the definition names it
    head.clear();
    std::vector<std::string> broken; // the keywords whose values hold a line end
    if (ExpoHoldsLineEnd(name)) broken.push_back("name");
    // Lines that are not cut are built straight into the object's text; every line starts
    // empty.
    ExportBuffer& line = o.cut ? p.line : p.text;
    auto endLine = [&] {
        if (o.cut)
            o.EndLine();
        else
            line.append("\r\n", 2);
    };
    bool opened = false;
    ExportBuffer& value = p.value;
    for (const ExpoVisit& v : *p.current) {
        const ExpoPlanField& f = *v.field;
        const AttributeDef* a = f.entry->attribute;
        if (v.flags & PCF_FE_READ_ONLY) continue;
        if (a->parameterId == EXPO_TOPIC_TYPE && ExpoNoTopicType()) continue;
        if (!f.usage) continue;
        const AttributeUsage* usage = v.usage;
        if (!usage) continue;
        // A queue's names are its definition's, never attributes.
        if (p.queue && (f.entry == o.nameField || f.type == PCF_FT_NAME_LIST)) continue;
        // No command takes a value without its keyword, but those that stand alone.
        if (f.keyword.empty() && !(v.flags & PCF_FE_NO_KEYWORD)) continue;
        if (o.Restricted(v)) continue;
        int steps = f.list ? v.count + 1 : 1;
        for (int e = 0; e < steps; ++e) {
            bool last = o.StepValue(v, e, &value);
            if (f.text && ExpoHoldsLineEnd(value) &&
                std::find(broken.begin(), broken.end(), f.keyword) == broken.end())
                broken.push_back(f.keyword);
            bool empty = ExpoLeadingBlanks(value) == value.size() || value == "''";
            // How the value goes into the line: as it is, between quotes with the quotes inside
            // doubled (texts), or between quotes (byte strings).
            enum { AS_IS, QUOTES_DOUBLED, QUOTED } form = AS_IS;
            if (e == 0 && empty) {
                if (!o.isDefault && !(usage->usage & PCF_US_REQUIRED)) break;
                value = a->parameterId == EXPO_TOPIC_STRING ? "''" : f.text ? "' '" : "0";
            } else if (!last && f.displayText) {
                form = QUOTES_DOUBLED;
            } else if (!last && f.text) {
                form = QUOTED;
            }
            auto putValue = [&] {
                if (form == QUOTES_DOUBLED) {
                    ExpoAppendQuoted(&line, value);
                } else if (form == QUOTED) {
                    line += '\'';
                    line += value;
                    line += '\'';
                } else {
                    line += value;
                }
            };
            if (!opened) {
                // The first field opens the definition; the queue's type and the object's name
                // are written by it, any other first field as an attribute after it.
                opened = true;
                bool consumed = false;
                if (p.queue) {
                    ExportBuffer& queueType = p.quoted;
                    queueType.clear();
                    if (p.queueType)
                        ExpoValue(p, ExpoLooseField(p.queueType), o.record, 0, true, &queueType);
                    if (queueType == "QCLUSTER") return true; // defined where the queue is
                    line += "DEFINE ";
                    line += queueType;
                    head.assign(queueType.data(), queueType.size());
                    consumed = a->parameterId == EXPO_QUEUE_TYPE;
                } else if (p.qmgr) {
                    line += "ALTER  QMGR"; // the keyword in the column DEFINE's keywords take
                    head = "QMGR";
                } else {
                    line += "DEFINE ";
                    line += *o.objectKeyword;
                    head.assign(o.objectKeyword->data(), o.objectKeyword->size());
                    consumed = f.entry == o.nameField;
                }
                if (!p.qmgr) {
                    size_t at = line.size();
                    line += '(';
                    ExpoAppendQuoted(&line, name);
                    line += ')';
                    head.append(line.data() + at, line.size() - at);
                }
                if (consumed) break;
            }
            if (f.list && last && e > 0) {
                line += ")";
                continue;
            }
            line += "  +";
            endLine();
            line += EXPO_INDENT;
            if (v.flags & PCF_FE_NO_KEYWORD) {
                putValue();
            } else if (e == 0) {
                line += f.keyword;
                line += '(';
                putValue();
            } else {
                line.append(f.keyword.size(), ' ');
                line += ',';
                putValue();
            }
            if (!f.list || (e == 0 && last)) line += ")";
        }
    }
    if (!opened) return true;
    if (p.qmgr) {
        endLine();
    } else {
        line += "  +";
        endLine();
        line += EXPO_INDENT;
        line += "REPLACE";
        endLine();
    }
    if (broken.empty()) return true;
    p.text.resize(start);
    p.line.clear();
    std::string why = broken[0];
    for (size_t i = 1; i < broken.size(); ++i)
        why += (i + 1 == broken.size() ? " and " : ", ") + broken[i];
    ExpoComment(o, std::string(head.data(), head.size()) + " not written: its " + why + (broken.size() > 1 ? " hold" : " holds") +
                       " a line end, which no script command can hold");
    return false;
}

// The XML form: the object's element, one element per attribute, list elements joined by ';'.
void ExpoXml(ExpoObject& o, const std::string& name) {
    ExportPlan& p = *o.plan;
    // Its lines are never cut: they are built straight into the object's text.
    ExportBuffer& line = p.text;
    auto endLine = [&] { line.append("\r\n", 2); };
    // The start tag, with the name in its attribute.
    auto start = [&] {
        line += "<";
        line += *o.elementName;
        if (!name.empty()) {
            line += p.qmgr ? " QMname='" : " Name='";
            ExportXmlAppendTo(&line, name.data(), name.size(), p.charset, true);
            line += '\'';
        }
        line += '>';
    };
    bool started = false;
    ExportBuffer& value = p.value;
    for (const ExpoVisit& v : *p.current) {
        const ExpoPlanField& f = *v.field;
        if (o.Restricted(v)) continue;
        if (f.element.empty()) continue; // nothing to name its element by
        int steps = f.list ? v.count + 1 : 1;
        for (int e = 0; e < steps; ++e) {
            bool last = o.StepValue(v, e, &value);
            if (!(v.flags & PCF_FE_KEEP_BLANKS)) value.erase_front(ExpoLeadingBlanks(value));
            if (e == 0 && value.empty()) break;
            if (!started) {
                start();
                started = true;
            }
            if (e == 0) {
                endLine();
                line += '<';
                line += f.element;
                line += '>';
            } else if (!value.empty()) {
                line += ';';
            }
            ExportXmlAppendTo(&line, value.data(), value.size(), p.charset);
            if (!f.list || last) {
                line += "</";
                line += f.element;
                line += '>';
            }
        }
    }
    if (!started) start();
    endLine();
    line += "</";
    line += *o.elementName;
    line += '>';
    endLine();
}

// The text form: a line per attribute (and per further list element), the value after the
// label width.
void ExpoText(ExpoObject& o) {
    ExportPlan& p = *o.plan;
    bool pending = false;
    for (const ExpoVisit& v : *p.current) {
        if (o.Restricted(v)) continue;
        const ExpoPlanField& f = *v.field;
        const AttributeDef* a = f.entry->attribute;
        int steps = f.list ? v.count + 1 : 1;
        for (int e = 0; e < steps; ++e) {
            bool last = f.list && e == v.count;
            if (last && e > 0) continue;
            if (pending) o.EndLine();
            pending = true;
            p.line = e == 0 ? (a->label ? a->label : "") : "     +";
            if (static_cast<int>(p.line.size()) <= o.labelWidth)
                p.line.resize(static_cast<size_t>(o.labelWidth) + 1, ' ');
            if (!last) {
                ExpoValue(p, f, o.record, e, false, &p.value);
                p.line += p.value;
            }
        }
    }
    if (pending) o.EndLine();
}

// The CSV form: a line of label and value per attribute; a list's elements one per line
// inside one quoted value.
void ExpoCsv(ExpoObject& o) {
    ExportPlan& p = *o.plan;
    bool open = false, pending = false;
    ExportBuffer& value = p.value;
    for (const ExpoVisit& v : *p.current) {
        if (o.Restricted(v)) continue;
        const ExpoPlanField& f = *v.field;
        const AttributeDef* a = f.entry->attribute;
        int steps = f.list ? v.count + 1 : 1;
        bool number = f.type == PCF_FT_INTEGER || f.type == PCF_FT_LARGE_INTEGER;
        for (int e = 0; e < steps; ++e) {
            bool last = f.list && e == v.count;
            if (last && e > 0) continue;
            if (e == 0) {
                if (open) p.line += '"';
                open = false;
                if (pending) o.EndLine();
                pending = true;
                const char* label = a->label ? a->label : "";
                p.line.clear();
                ExportCsvAppendTo(&p.line, label, strlen(label), o.separator, false);
                p.line += o.separator;
            }
            if (last)
                value.clear();
            else
                ExpoValue(p, f, o.record, e, false, &value);
            if (!(v.flags & PCF_FE_KEEP_BLANKS)) value.erase_front(ExpoLeadingBlanks(value));
            if (!f.list) {
                ExportCsvAppendTo(&p.line, value.data(), value.size(), o.separator, number);
                continue;
            }
            if (!open) {
                p.line += '"';
                open = true;
                if (!value.empty() && strchr("=+-@", value[0])) value.push_front('\'');
            } else {
                o.EndLine();
            }
            for (char c : value) {
                if (c == '"') p.line += '"';
                p.line += c;
            }
        }
    }
    if (open) p.line += '"';
    if (pending) o.EndLine();
}

// The element name of the object: the keyword of its queue or channel type where it has one.
// It follows from the type's value alone, so the last one is kept with the value it is for.
const std::string& ExpoElementName(ExportPlan& p, ObjectRecord* record) {
    FieldEntry* f = p.elementType;
    if (f && PCFFieldIsSet(record, f)) {
        int32_t type = PCFFieldInt(record, f);
        if (p.elementKnown && p.elementFor == type) return p.element;
        p.element.clear();
        if (PCFFindValueEntry(f->attribute->values, type))
            ExpoValue(p, ExpoLooseField(f), record, 0, true, &p.element);
        if (p.element.empty() || (p.element[0] >= '0' && p.element[0] <= '9'))
            p.element = p.kindElement;
        p.elementKnown = true;
        p.elementFor = type;
        return p.element;
    }
    return p.kindElement;
}

constexpr size_t EXPO_BATCH = 65536; // what a batching plan collects before it writes

// The text collected to the writer, in one piece: always, or for a batching plan once it has
// collected enough.
void ExpoFlush(ExportPlan& p, const ExportTarget& out, bool always) {
    if (!always && p.batch && p.text.size() < EXPO_BATCH) return;
    if (!p.text.empty()) out.Put(p.text.data(), static_cast<int32_t>(p.text.size()), 0, 0);
    p.text.clear();
}

} // namespace

int32_t ExportCreateCode(const DialogTemplate* templ) {
    return ExpoCreateCodeOf(templ);
}

int ExportLabelWidth(const DialogTemplate* templ) {
    int width = 0;
    for (const FieldEntry* f = templ && templ->fields ? templ->fields : nullptr; f && f->attribute;
         ++f)
        if (f->attribute->label && static_cast<int>(strlen(f->attribute->label)) > width)
            width = static_cast<int>(strlen(f->attribute->label));
    return width;
}

ExportPlan* ExportPlanNew() {
    return new ExportPlan();
}

void ExportPlanFree(ExportPlan* plan) {
    delete plan;
}

bool ExportPlanHadDefault(const ExportPlan* plan) {
    return plan && plan->hadDefault;
}

void ExportPlanFreshRecords(ExportPlan* plan) {
    if (plan) plan->freshRecords = true;
}

void ExportPlanOnlyNames(ExportPlan* plan, const std::vector<std::string>* names) {
    if (plan) plan->only = names;
}

void ExportPlanBatch(ExportPlan* plan) {
    if (plan) plan->batch = true;
}

void ExportPlanFlush(ExportPlan* plan, const ExportTarget& out) {
    if (plan) ExpoFlush(*plan, out, true);
}

void ExportPlanSetFields(ExportPlan* plan, FieldEntry* const* fields, size_t count) {
    if (!plan) return;
    plan->hint = fields;
    plan->hintCount = count;
    plan->hinted = true;
}

bool ExportIsOwnReplyQueue(Location* location, const char* name) {
    if (!location || !name || !name[0]) return false;
    auto same = [name](const Location* l) {
        return l->openReplyQueue[0] && strncmp(l->openReplyQueue, name, LOC_NAME) == 0;
    };
    if (same(location)) return true;
    // The locations of one queue manager are ringed, and the ring changes on the GUI thread.
    if (GetCurrentThreadId() != GuiThreadId) return false;
    for (const Location* l = location->sameQmNext; l && l != location; l = l->sameQmNext)
        if (same(l)) return true;
    return false;
}

bool ExportObjectFilter(const char* name, const DialogTemplate* templ, uint32_t options) {
    if (!name || strncmp(name, "SYSTEM.", 7) != 0) return true;
    const DefaultObjectsEntry* row = FindDefaultObjectsEntry(templ);
    if ((options & EXPORT_DEFAULT_OBJECTS) && row &&
        InDefaultNameList(row, static_cast<int>(strlen(name)), name))
        return true;
    return (options & EXPORT_SYSTEM_OBJECTS) != 0;
}

int ExportObjectPlanned(ExportPlan* plan, Location* location, const ExportTarget& out,
                        DialogTemplate* templ, const uint32_t mask[2], DialogWords* dialog,
                        ObjectRecord* record, int labelWidth, int32_t type, uint32_t options,
                        char* errorText) {
    if (!plan || !templ || !record || !templ->fields) return 0;
    ExportPlan& p = *plan;
    uint32_t state = dialog ? dialog->state : 0;
    if (p.templ != templ || p.mask[0] != mask[0] || p.mask[1] != mask[1] || p.state != state ||
        p.type != type)
        ExpoPlanFor(p, templ, mask, state, type);
    p.hadDefault = false;
    // A hint is for the one object it came with.
    struct HintEnd {
        ExportPlan& p;
        ~HintEnd() {
            p.hinted = false;
            p.hint = nullptr;
            p.hintCount = 0;
            p.shape = nullptr;
        }
    } hintEnd{p};
    if (!p.batch) p.text.clear();
    p.line.clear();
    if (type == EXPORT_SCRIPT && !p.createCode) {
        if (errorText) snprintf(errorText, 100, "Sorry, this object type is not supported.");
        return -1;
    }
    ExpoObject o{};
    o.plan = &p;
    o.record = record;
    o.labelWidth = type == EXPORT_TEXT && labelWidth == 0 ? p.labelWidth : labelWidth;
    o.cut = type == EXPORT_SCRIPT && location && (location->options & LO_XRS) ? 1 : 0;
    o.separator = ExportCsvSeparator();
    if (type == EXPORT_SCRIPT && p.queue &&
        (p.queueType ? PCFFieldInt(record, p.queueType) : 0) == EXPO_LOCAL_QUEUE &&
        (p.definitionType ? PCFFieldInt(record, p.definitionType) : 0) == EXPO_TEMPORARY_DYNAMIC)
        return 0;
    // The differs-from-default marks; whether the object is a "SYSTEM." or a default object
    // is its name's to say, cached default objects or not.
    // Without the location's default objects the comparison only clears the marks, which a
    // fresh record does not hold.
    bool defaults = PCFDefaultsKnown(location);
    int hasDefault = !p.freshRecords || defaults
                         ? PCFCompareWithDefault(templ, location, record, nullptr, nullptr)
                         : 0;
    p.hadDefault = hasDefault != 0;
    // The name field: the first field of type 5 or 6 the walk shows.
    PCFFieldWalk walk{};
    walk.templ = templ;
    walk.mask[0] = mask[0];
    walk.mask[1] = mask[1];
    walk.state = state;
    walk.record = record;
    const ExpoPlanField* nameField = nullptr;
    p.shape = ExpoShapeOf(p, record);
    if (p.shape && p.shape->nameRow != -2) {
        if (p.shape->nameRow >= 0) nameField = &p.fields[static_cast<size_t>(p.shape->nameRow)];
    } else {
        for (const ExpoPlanField& f : p.fields) {
            bool readOnly = false;
            if (f.name && PCFFieldWalkShows(walk, f.entry, &readOnly)) {
                nameField = &f;
                break;
            }
        }
        if (p.shape)
            p.shape->nameRow = nameField ? static_cast<int>(nameField - p.fields.data()) : -1;
    }
    std::string firstName;
    if (nameField) ExpoValue(p, *nameField, record, 0, true, &firstName);
    // The program's own reply queues come and go with its connections: they are not
    // definitions of the queue manager's.
    if (p.queue && ExportIsOwnReplyQueue(location, firstName.c_str())) return EXPORT_PASSED_OVER;
    if (p.only && !std::binary_search(p.only->begin(), p.only->end(), firstName))
        return EXPORT_PASSED_OVER;
    if (strncmp(firstName.c_str(), "SYSTEM.", 7) == 0) {
        if (!(options & EXPORT_SYSTEM_OBJECTS)) return 0;
        const DefaultObjectsEntry* row = FindDefaultObjectsEntry(templ);
        o.isDefault =
            row && InDefaultNameList(row, static_cast<int>(firstName.size()), firstName.c_str());
        if (o.isDefault && !(options & EXPORT_DEFAULT_OBJECTS)) return 0;
    }
    o.diffsOnly = hasDefault && !o.isDefault && (options & EXPORT_DIFFERENCES_ONLY);
    ExpoVisits(p, record, type == EXPORT_SCRIPT || type == EXPORT_XML, o.isDefault);
    p.text.append("\r\n", 2);
    static const std::string none;
    o.objectKeyword = &none;
    o.elementName = &none;
    if (nameField) {
        o.nameField = nameField->entry;
        o.objectKeyword = &nameField->objectKeyword;
    }
    if (type == EXPORT_XML) {
        o.elementName = &ExpoElementName(p, record);
        int32_t ccsid = ExportLocationCcsid(location);
        if (!p.charset || p.charsetCcsid != ccsid) {
            p.charset = ExportXmlCharsetFor(ccsid);
            p.charsetCcsid = ccsid;
        }
    }
    // One definition per name of the name field.
    int names = nameField && nameField->type == PCF_FT_NAME_LIST ? ExpoCount(record, nameField->entry)
                                                                 : 1;
    if (names < 1) names = 1;
    std::string name;
    int result = EXPORT_WRITTEN;
    for (int n = 0; n < names; ++n) {
        if (n == 0)
            name.swap(firstName); // the first name is the one looked at already
        else
            ExpoValue(p, *nameField, record, n, true, &name);
        if (p.qmgr) {
            name.clear();
            if (type == EXPORT_XML && p.qmName)
                ExpoValue(p, ExpoLooseField(p.qmName), record, 0, true, &name);
        }
        bool ended = false;
        switch (type) {
        case EXPORT_SCRIPT:
            if (!p.qmgr && (name.empty() || name == "''")) {
                ended = true;
                break;
            }
            if (!ExpoScript(o, name)) result = EXPORT_COMMENTED;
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
        if (ended || type == EXPORT_TEXT || type == EXPORT_CSV) break;
    }
    ExpoFlush(p, out, false);
    return result;
}

int ExportObject(Location* location, const ExportTarget& out, DialogTemplate* templ,
                 const uint32_t mask[2], DialogWords* dialog, ObjectRecord* record, int labelWidth,
                 int32_t type, uint32_t options, char* errorText) {
    ExportPlan plan;
    return ExportObjectPlanned(&plan, location, out, templ, mask, dialog, record, labelWidth, type,
                               options, errorText);
}

int ExportDefaultObjects(DialogTemplate* templ, Location* location, const uint32_t mask[2],
                         DialogWords* dialog, int32_t type, uint32_t options, int labelWidth,
                         const ExportTarget& out, char* errorText, int* commented) {
    const DefaultObjectsEntry* row = FindDefaultObjectsEntry(templ);
    if (!row || !location) return 0;
    int index = static_cast<int>(row - DefaultObjectsTable);
    int written = 0;
    ExportPlan plan;
    plan.batch = true;
    // The kept objects change only under lock 5.
    CSLock(CS_LOCK_REPLIES);
    for (CSListNode* n = location->defaultObjects[index].first; n; n = n->next) {
        auto* node = static_cast<DefaultObjectNode*>(CSListData(n));
        int rc = ExportObjectPlanned(&plan, location, out, node->templ, mask, dialog,
                                     PCFDefaultNodeRecord(node), labelWidth, type,
                                     options | EXPORT_SYSTEM_OBJECTS, errorText);
        if (rc == EXPORT_WRITTEN) written++;
        if (rc == EXPORT_COMMENTED && commented) ++*commented;
    }
    ExpoFlush(plan, out, true);
    CSUnlock(CS_LOCK_REPLIES);
    return written;
}
