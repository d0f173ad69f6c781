// Field input by field type, the recent values, the walk of the visible field lines, and the
// default objects of a location: the cycle of inquiries against replies handed to its reply
// handler, and the marks of the fields that differ from the default object.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cs.h"
#include "defobj.h"
#include "fields.h"
#include "listarea.h"
#include "listtest.h"
#include "location.h"
#include "pcfcmd.h"
#include "pcfmsg.h"
#include "pcfrec.h"
#include "pcftab.h"
#include "prf.h"

namespace {

DialogTemplate* Templ(const char* title) {
    PCFInitAllDataSizes();
    DialogTemplate* t = PCFFindDefByTitle(title);
    EXPECT_NE(t, nullptr) << title;
    return t;
}

FieldEntry* Field(DialogTemplate* t, int32_t parameter) {
    FieldEntry* f = t ? PCFFindFieldDef(0, 0, t->fields, parameter) : nullptr;
    EXPECT_NE(f, nullptr) << parameter;
    return f;
}

const ValueEntry* FirstValue(const AttributeDef* a, bool nonZero) {
    for (const ValueEntry* v = a->values; v && v->label && v->label[0]; ++v)
        if ((!v->keyword || v->keyword[0] != '!') && (!nonZero || v->value > 0)) return v;
    return nullptr;
}

// Whether a field suits the table: numbers with room above 100000, texts and bytes of at least
// 8, enumerations with a value table.
bool Suits(const FieldEntry* f, int type) {
    const AttributeDef* a = f->attribute;
    if (a->fieldType != type || !PCFFieldHasStorage(f) || PCFFieldIsSecret(f)) return false;
    switch (type) {
    case PCF_FT_INTEGER:
    case PCF_FT_LARGE_INTEGER:
        return a->maximum >= 100000;
    case PCF_FT_ENUM:
    case PCF_FT_NAMED_INTEGER:
    case PCF_FT_ENUM_LIST:
    case PCF_FT_BIT_SET:
        return FirstValue(a, type == PCF_FT_BIT_SET) != nullptr;
    case PCF_FT_INTEGER_LIST:
        return true;
    default:
        return a->maximum >= 8;
    }
}

// The first field of a type among every template's fields that suits the table.
FieldEntry* FirstOfType(int type, DialogTemplate** owner) {
    PCFInitAllDataSizes();
    for (DialogTemplate** table : {TemplateTableA, TemplateTableB})
        for (DialogTemplate** t = table; *t; ++t)
            for (FieldEntry* f = (*t)->fields; f && f->attribute; ++f)
                if (Suits(f, type)) {
                    *owner = *t;
                    return f;
                }
    return nullptr;
}

struct Record {
    DialogTemplate* templ;
    ObjectRecord* record;
    explicit Record(DialogTemplate* t) : templ(t), record(PCFNewRecord(t, nullptr, 0)) {}
    ~Record() { PCFFreeData(templ, record, 1); }
    std::string Text(FieldEntry* f, int element = 0) const {
        char buffer[PCF_FIELD_TEXT_ROOM];
        const char* t = PCFFieldTextEx(f, record, element, buffer, sizeof(buffer));
        return t ? t : "";
    }
};

// The tokens of a row's text: {L} the field's length in 'x', {L+1} one more, {max+1} the
// maximum plus one, {label} and {keyword} the first value row's, {hex+1} one byte too many.
std::string Expand(const std::string& s, FieldEntry* f) {
    const AttributeDef* a = f->attribute;
    const ValueEntry* v = FirstValue(a, a->fieldType == PCF_FT_BIT_SET);
    size_t l = static_cast<size_t>(a->maximum);
    if (s == "{L}") return std::string(l, 'x');
    if (s == "{L+1}") return std::string(l + 1, 'x');
    if (s == "{max+1}") return std::to_string(static_cast<long long>(a->maximum) + 1);
    if (s == "{label}") return v ? v->label : "";
    if (s == "{keyword}") return v && v->keyword ? v->keyword : "";
    if (s == "{hex+1}") {
        std::string h;
        for (int32_t i = 0; i <= PCFFieldByteRoom(f); ++i)
            h += "AB";
        return h;
    }
    return s;
}

std::string Message(const char* format, FieldEntry* f) {
    if (!format) return "";
    char text[300];
    const AttributeDef* a = f->attribute;
    snprintf(text, sizeof(text), format, a->label, static_cast<long>(a->minimum),
             static_cast<long>(a->maximum));
    return text;
}

constexpr const char* INVALID = "Invalid value for field '%s'.";
constexpr const char* RANGE = "The value of '%s' should be between %ld and %ld.";
constexpr const char* HEX = "The value of '%s' should be hexidecimal.";

// One text typed into a field of each type: the text the field then shows, or the message.
TEST(FieldInput, EachTypeStoresOrRefusesItsText) {
    struct Row {
        int type;
        const char* text;
        const char* shown;   // the display text afterwards (null: as before)
        const char* message; // the refusal, or null
    } rows[] = {
        {PCF_FT_INTEGER, "640", "640", nullptr},
        {PCF_FT_INTEGER, "  12  ", "12", nullptr},
        {PCF_FT_INTEGER, "abc", nullptr, INVALID},
        {PCF_FT_INTEGER, "12x", nullptr, INVALID},
        {PCF_FT_INTEGER, "{max+1}", nullptr, RANGE},
        {PCF_FT_INTEGER, "99999999999999", nullptr, INVALID},
        {PCF_FT_LARGE_INTEGER, "123456", "123456", nullptr},
        {PCF_FT_LARGE_INTEGER, "x1", nullptr, INVALID},
        {PCF_FT_ENUM, "{label}", "{label}", nullptr},
        {PCF_FT_ENUM, "{keyword}", "{label}", nullptr},
        {PCF_FT_ENUM, "no such value", nullptr, INVALID},
        {PCF_FT_NAMED_INTEGER, "{label}", "{label}", nullptr},
        {PCF_FT_NAMED_INTEGER, "no such value", nullptr, INVALID},
        {PCF_FT_STRING, "  abc  ", "abc", nullptr},
        {PCF_FT_STRING, "{L}", "{L}", nullptr},
        {PCF_FT_STRING, "{L+1}", nullptr, INVALID},
        {PCF_FT_NAME, "Q.NAME", "Q.NAME", nullptr},
        {PCF_FT_NAME, "{L+1}", nullptr, INVALID},
        {PCF_FT_STRING_LIST, "A.B", "A.B", nullptr},
        {PCF_FT_STRING_LIST, "{L+1}", nullptr, INVALID},
        {PCF_FT_NAME_LIST, "N.ONE", "N.ONE", nullptr},
        {PCF_FT_NAME_LIST, "{L+1}", nullptr, INVALID},
        {PCF_FT_HEX_BYTES, "0A1B", "0A1B", nullptr},
        {PCF_FT_HEX_BYTES, "0G", nullptr, HEX},
        {PCF_FT_HEX_BYTES, "ABC", nullptr, HEX},
        {PCF_FT_HEX_BYTES, "{hex+1}", nullptr, INVALID},
        {PCF_FT_BYTES, "00FF", "00FF", nullptr},
        {PCF_FT_BYTES, "zz", nullptr, HEX},
        {PCF_FT_ENUM_LIST, "{label}", "{label}", nullptr},
        {PCF_FT_ENUM_LIST, "no such value", nullptr, INVALID},
        {PCF_FT_INTEGER_LIST, "1, 2,3", "1,2,3", nullptr},
        {PCF_FT_INTEGER_LIST, "1,x", nullptr, INVALID},
        {PCF_FT_BIT_SET, "{label}", "{label}", nullptr},
        {PCF_FT_BIT_SET, "no such value", nullptr, INVALID},
        {PCF_FT_DATE_TIME, "12:00:00", "12:00:00", nullptr},
        {PCF_FT_DATE_TIME, "{L+1}", nullptr, INVALID},
        {PCF_FT_TEXT_BYTES, "text", "", nullptr}, // nothing is stored
    };
    for (const Row& r : rows) {
        DialogTemplate* owner = nullptr;
        FieldEntry* f = FirstOfType(r.type, &owner);
        EXPECT_NE(f, nullptr) << "no field of type " << r.type;
        if (!f) continue;
        std::string text = Expand(r.text, f);
        SCOPED_TRACE(std::to_string(r.type) + " " + f->attribute->label + " '" + text + "'");
        Record rec(owner);
        std::string before = rec.Text(f);
        // Through the one way text enters a record, and the message from its core.
        int rc = FieldHWNDData(f, -1, nullptr, 0, rec.record, 0, text.c_str(), 0);
        EXPECT_EQ(rc, r.message ? 1 : 0);
        EXPECT_EQ(rec.Text(f), r.shown ? Expand(r.shown, f) : before);
        uint16_t state = PCFFieldState(rec.record, f);
        EXPECT_EQ((state & PCF_ST_REFUSED) != 0, r.message != nullptr);
        Record again(owner);
        char error[PCF_FIELD_TEXT_ROOM] = "";
        PCFStoreFieldText(f, again.record, text.c_str(), 0, 0, error);
        EXPECT_EQ(std::string(error), Message(r.message, f));
    }
}

// A text given with a length takes that many characters; the same number again changes no
// state bit; an empty number clears the field.
TEST(FieldInput, LengthsAndRepeatedValues) {
    DialogTemplate* q = Templ("Queue");
    FieldEntry* depth = Field(q, 15);
    Record r(q);
    EXPECT_EQ(FieldHWNDData(depth, 3, nullptr, 0, r.record, 0, "64099", 0), 0);
    EXPECT_EQ(r.Text(depth), "640");
    PCFSetFieldState(r.record, depth, PCF_ST_RECEIVED | PCF_ST_VALUE);
    EXPECT_EQ(FieldHWNDData(depth, -1, nullptr, 0, r.record, 0, "640", 0), 0);
    EXPECT_EQ(PCFFieldState(r.record, depth), PCF_ST_RECEIVED | PCF_ST_VALUE);
    // A value the queue manager reported outside the attribute's range, given again, is the
    // value the field holds: nothing changes and nothing is refused.
    PCFSetFieldInt(r.record, depth, 0);
    EXPECT_EQ(FieldHWNDData(depth, -1, nullptr, 0, r.record, 0, "0", 0), 0);
    EXPECT_EQ(PCFFieldState(r.record, depth), PCF_ST_RECEIVED | PCF_ST_VALUE);
    EXPECT_EQ(FieldHWNDData(depth, -1, nullptr, 0, r.record, 0, "", 0), 0);
    EXPECT_EQ(PCFFieldState(r.record, depth), 0);
    // A name list grows past its first block, and an element already in it is not added again.
    DialogTemplate* nl = Templ("Namelist");
    FieldEntry* names = Field(nl, 2020);
    Record n(nl);
    for (int i = 0; i < 12; ++i)
        ASSERT_EQ(FieldHWNDData(names, -1, nullptr, 0, n.record, 0,
                                ("Q." + std::to_string(i)).c_str(), 1),
                  0);
    EXPECT_EQ(FieldHWNDData(names, -1, nullptr, 0, n.record, 0, "Q.3", 1), 0);
    auto* block = static_cast<PCFNameList*>(PCFFieldBlock(n.record, names));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->count, 12);
    EXPECT_GE(block->capacity, 12);
    EXPECT_EQ(n.Text(names, 11), "Q.11");
}

std::vector<std::string> Recent(int list) {
    std::vector<std::string> out;
    for (CSListNode* n = Profile.recentValues[list - 1].first; n; n = n->next)
        out.push_back(static_cast<const char*>(CSListData(n)));
    return out;
}

TEST(FieldInput, RecentValuesKeepTheNewestOnes) {
    for (CSList& l : Profile.recentValues)
        CSListFree(&l);
    int32_t hso = Profile.hso;
    Profile.hso = 10;
    for (int i = 0; i < 12; ++i)
        AddRecentValue(("Q." + std::to_string(i)).c_str(), 1);
    std::vector<std::string> expected;
    for (int i = 2; i < 12; ++i)
        expected.push_back("Q." + std::to_string(i));
    EXPECT_EQ(Recent(1), expected);
    AddRecentValue("Q.4", 1); // an older one moves to the end
    expected.erase(expected.begin() + 2);
    expected.push_back("Q.4");
    EXPECT_EQ(Recent(1), expected);
    // Transmission queues are queue names too.
    AddRecentValue("XMIT.Q", 19);
    EXPECT_EQ(Recent(19), std::vector<std::string>{"XMIT.Q"});
    EXPECT_EQ(Recent(1).back(), "XMIT.Q");
    EXPECT_EQ(Recent(1).size(), 10u);
    // Typed values are remembered unless they are generic or the prompt.
    DialogTemplate* q = Templ("Queue");
    FieldEntry* name = Field(q, 2016);
    ASSERT_GT(name->attribute->recentList, 0);
    int list = name->attribute->recentList;
    Record r(q);
    CSListFree(&Profile.recentValues[list - 1]);
    for (const char* t : {"  TYPED.ONE ", "*", "<Prompt>", ""})
        FieldHWNDData(name, -1, nullptr, 1, r.record, 0, t, 0);
    EXPECT_EQ(Recent(list), std::vector<std::string>{"TYPED.ONE"});
    Profile.hso = 0;
    AddRecentValue("KEPT.NOT", 2);
    EXPECT_TRUE(Recent(2).empty());
    Profile.hso = hso;
    for (CSList& l : Profile.recentValues)
        CSListFree(&l);
}

// ---------------------------------------------------------------------------------------------
// The walk of field lines over a small template of its own.

AttributeDef WalkName = {{0, 0},  {0, 0}, "Name",      nullptr, 0, "NAME",
                         nullptr, 9001,   PCF_FT_NAME, 0,       8, nullptr};
AttributeDef WalkList = {{0, 0},  {0, 0}, "Names",          nullptr, 0, "NAMES",
                         nullptr, 9002,   PCF_FT_NAME_LIST, 0,       8, nullptr};
AttributeDef WalkInt = {{0, 0},  {0, 0}, "Depth",        nullptr, 0,   "DEPTH",
                        nullptr, 9003,   PCF_FT_INTEGER, 0,       100, nullptr};
AttributeDef WalkFixed = {{0, 0},  {0, 0}, "Fixed",        nullptr, 0,   "FIXED",
                          nullptr, 9004,   PCF_FT_INTEGER, 0,       100, nullptr};
AttributeDef WalkHidden = {{0, 0},  {0, 0}, "Hidden",       nullptr, 0,   "HIDDEN",
                           nullptr, 9005,   PCF_FT_INTEGER, 0,       100, nullptr};
FieldEntry WalkFields[] = {
    {{0, 0}, {0, 0}, nullptr, &WalkName, 0, 0, nullptr, 0},
    {{0, 0}, {0, 0}, nullptr, &WalkList, 0, 0, nullptr, 0},
    {{0, 0}, {0, 0}, nullptr, &WalkFixed, 0, PCF_FE_READ_ONLY, nullptr, 0},
    {{0, 0}, {0, 0}, nullptr, &WalkHidden, 0, PCF_FE_HIDDEN, nullptr, 0},
    {{0, 0}, {0, 0}, nullptr, &WalkInt, 0, 0, nullptr, 0},
    {{0, 0}, {0, 0}, nullptr, nullptr, 0, 0, nullptr, 0},
};
DialogTemplate WalkTemplate = {{0, 0},  {0, 0}, "Walk", nullptr, WalkFields, 0,      0,     nullptr,
                               nullptr, 0,      0,      0,       0,          "WALK", "walk"};

TEST(FieldLines, ListFieldsTakeALinePerElementAndOneForANewElement) {
    DialogTemplate* table[] = {&WalkTemplate, nullptr};
    PCFInitDataSizes(table);
    Record r(&WalkTemplate);
    for (const char* n : {"A", "B", "C"})
        ASSERT_EQ(FieldHWNDData(&WalkFields[1], -1, nullptr, 0, r.record, 0, n, 1), 0);
    PCFFieldWalk walk{
        &WalkTemplate, {PCF_MASK_UNKNOWN_LOW, PCF_MASK_UNKNOWN_HIGH}, 0, r.record, false};
    // name, three names and the empty one, the read-only field, the depth (not the hidden one).
    EXPECT_EQ(PCFFieldLineCount(walk), 7);
    struct Row {
        int start, target;
        uint32_t mode;
        int rc, line, element, kind;
        int32_t parameter;
    } rows[] = {
        {-1, 0, 0, 0, 0, 0, 0, 9001},
        {-1, 3, 0, 0, 3, 2, 1, 9002},
        {-1, 4, 0, 0, 4, 3, 3, 9002}, // the empty line after the last name: the list's last step
        {-1, 5, 0, 0, 5, 0, 0, 9004},
        {4, 5, FLW_SKIP_READ_ONLY, 0, 6, 0, 0, 9003}, // forwards past the read-only line
        {6, 5, FLW_SKIP_READ_ONLY, 0, 4, 3, 3, 9002}, // backwards into the list's last line
        {4, 5, FLW_SKIP_READ_ONLY | FLW_STOP_READ_ONLY, 1, 0, 0, 0, 0}, // a click on it: nothing
        {-1, 40, 0, 0, 6, 0, 0, 9003},           // below the last line: the last line
        {-1, 0, FLW_MARKED_ONLY, 1, 0, 0, 0, 0}, // no field is marked
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.start) + " -> " + std::to_string(row.target));
        int target = row.target;
        PCFFieldLine line{};
        int rc = AccessField(walk, row.start, &target, &line, row.mode, 0);
        EXPECT_EQ(rc != 0, row.rc != 0);
        if (rc) continue;
        EXPECT_EQ(target, row.line);
        EXPECT_EQ(line.entry->attribute->parameterId, row.parameter);
        EXPECT_EQ(line.element, row.element);
        EXPECT_EQ(line.listKind, row.kind);
    }
    // Read-only, the list has no empty line; showing only differences, only the marked fields.
    WalkFields[1].flags = PCF_FE_READ_ONLY;
    EXPECT_EQ(PCFFieldLineCount(walk), 6);
    WalkFields[1].flags = 0;
    PCFSetFieldState(r.record, &WalkFields[4], PCF_ST_CHANGED | PCF_ST_DIFFERS);
    walk.diffsOnly = true;
    EXPECT_EQ(PCFFieldLineCount(walk), 1);
}

// A bit set of its own: the row asking for a choice is refused, a value already in the set is
// not added again, and the row for no bits empties it.
ValueEntry BitRows[] = {
    {{0, 0}, {0, 0}, -1, "Choose one", "CHOOSE", 0},
    {{0, 0}, {0, 0}, 0, "None", "NONE", 0},
    {{0, 0}, {0, 0}, 1, "Alpha", "ALPHA", 0},
    {{0, 0}, {0, 0}, 2, "Beta", "BETA", 0},
    {{0, 0}, {0, 0}, 0, "", nullptr, 0},
};
AttributeDef BitsAttribute = {{0, 0},  {0, 0}, "Bits",         nullptr, 0, "BITS",
                              nullptr, 9006,   PCF_FT_BIT_SET, 0,       0, BitRows};
FieldEntry BitsFields[] = {
    {{0, 0}, {0, 0}, nullptr, &WalkName, 0, 0, nullptr, 0},
    {{0, 0}, {0, 0}, nullptr, &BitsAttribute, 0, 0, nullptr, 0},
    {{0, 0}, {0, 0}, nullptr, nullptr, 0, 0, nullptr, 0},
};
DialogTemplate BitsTemplate = {{0, 0},  {0, 0}, "Bits", nullptr, BitsFields, 0,      0,     nullptr,
                               nullptr, 0,      0,      0,       0,          "BITS", "bits"};

TEST(FieldInput, ABitSetRefusesTheRowAskingForAChoiceAndItsRowForNoBitsEmptiesIt) {
    DialogTemplate* table[] = {&BitsTemplate, nullptr};
    PCFInitDataSizes(table);
    Record r(&BitsTemplate);
    FieldEntry* f = &BitsFields[1];
    struct Row {
        const char* text;
        const char* message;
        std::vector<int32_t> values;
    } rows[] = {
        {"Alpha", nullptr, {1}},
        {"beta", nullptr, {1, 2}},
        {"ALPHA", nullptr, {1, 2}}, // already in the set
        {"Choose one", "Please choose a valid value for field '%s'.", {1, 2}},
        {"Gamma", INVALID, {1, 2}},
        {"None", nullptr, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(FieldHWNDData(f, -1, nullptr, 0, r.record, 0, row.text, 1), row.message ? 1 : 0);
        char error[PCF_FIELD_TEXT_ROOM] = "";
        Record again(&BitsTemplate);
        PCFStoreFieldText(f, again.record, row.text, 0, 1, error);
        EXPECT_EQ(std::string(error), Message(row.message, f));
        auto* block = static_cast<PCFIntList*>(PCFFieldBlock(r.record, f));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(std::vector<int32_t>(block->elements, block->elements + block->count),
                  row.values);
        EXPECT_EQ((PCFFieldState(r.record, f) & PCF_ST_REFUSED) != 0, row.message != nullptr);
    }
    EXPECT_TRUE(PCFFieldState(r.record, f) & PCF_ST_CHANGED) << "emptied, it is still changed";
    EXPECT_EQ(r.Text(f), "None");
}

// ---------------------------------------------------------------------------------------------
// The default objects of a location.

struct Issued {
    std::string title;
    uint32_t generation;
    std::string name;
};
std::vector<Issued> IssuedInquiries;
int IssueResult = 0;
int RecordIssue(DialogTemplate* templ, ObjectRecord* record, Location*, uint32_t generation) {
    FieldEntry* name = PCFFindNameField(templ->fields);
    char buffer[PCF_FIELD_TEXT_ROOM];
    const char* t = PCFFieldTextEx(name, record, 0, buffer, sizeof(buffer));
    IssuedInquiries.push_back({templ->title, generation, t ? t : ""});
    return IssueResult;
}
int32_t DefaultsNow() {
    return 1000;
}

// A reply of one object: its name and type (and a depth), last or not.
std::vector<char> Reply(const char* name, int32_t typeParameter, int32_t type, int32_t command,
                        bool last, int32_t depth = -1, int32_t nameParameter = 2016) {
    void* buffer = nullptr;
    PCFMsgCursor c;
    int32_t cc = 0, reason = 0;
    PCFMsgCreate(&c, &buffer, 0, 1, command, &cc, &reason);
    PCFMsgAdd(&c, PCF_STRING, nameParameter, name, static_cast<int32_t>(strlen(name)), 0, &cc,
              &reason);
    if (typeParameter) PCFMsgAdd(&c, PCF_INTEGER, typeParameter, &type, 4, 0, &cc, &reason);
    if (depth >= 0) PCFMsgAdd(&c, PCF_INTEGER, 15, &depth, 4, 0, &cc, &reason);
    PCFHeader h;
    memcpy(&h, c.message, sizeof(h));
    h.Type = JXCFT_RESPONSE;
    h.Control = last ? JXCFC_LAST : JXCFC_NOT_LAST;
    memcpy(c.message, &h, sizeof(h));
    std::vector<char> out(c.message, c.message + c.position);
    CSFreeMem(c.message);
    return out;
}

class DefaultObjects : public ::testing::Test {
  protected:
    void SetUp() override {
        PCFInitAllDataSizes();
        memset(&location_, 0, sizeof(location_));
        snprintf(location_.qmName, sizeof(location_.qmName), "QMD");
        SetMask(0x40 | 0x80000 | 0x8000000, 0); // every kind
        IssuedInquiries.clear();
        IssueResult = 0;
        issue_ = PCFDefaultsIssue;
        clock_ = PCFDefaultsClock;
        PCFDefaultsIssue = RecordIssue;
        PCFDefaultsClock = DefaultsNow;
    }
    void TearDown() override {
        for (CSList& l : location_.defaultObjects) {
            for (CSListNode* n = l.first; n; n = n->next) {
                auto* node = static_cast<DefaultObjectNode*>(CSListData(n));
                PCFFreeData(node->templ, PCFDefaultNodeRecord(node), 0);
            }
            CSListFree(&l);
        }
        if (location_.defaultsRecord) CSFreeMem(location_.defaultsRecord);
        PCFDefaultsIssue = issue_;
        PCFDefaultsClock = clock_;
    }
    void SetMask(uint32_t low, uint32_t high) {
        location_.levelMask[0] = low;
        location_.levelMask[1] = high;
    }
    // Hands the reply to the handler as the reply processing would.
    void Answer(const Issued& inquiry, const std::vector<char>& reply, bool last, int error = 0) {
        PendingRequest request;
        memset(&request, 0, sizeof(request));
        request.location = &location_;
        request.templ = PCFFindDefByTitle(inquiry.title.c_str());
        request.context = inquiry.generation;
        request.done = last ? 1 : 0;
        PCFDefaultsReply(&request, 0, reply.empty() ? nullptr : reply.data(),
                         static_cast<int32_t>(reply.size()), error, "");
    }
    // Answers every inquiry with one object of each default name of its kind (the type value
    // of each its place in the list), until the cycle ends.
    void AnswerAll(const char* failingTitle = nullptr) {
        for (size_t i = 0; i < IssuedInquiries.size() && i < 20; ++i) {
            Issued inquiry = IssuedInquiries[i];
            const DefaultObjectsEntry* row =
                FindDefaultObjectsEntry(PCFFindDefByTitle(inquiry.title.c_str()));
            ASSERT_NE(row, nullptr);
            if (failingTitle && inquiry.title == failingTitle) {
                Answer(inquiry, Reply("", 0, 0, 0, true), true, 1);
                continue;
            }
            std::vector<std::string> names;
            std::string list = row->defaultNames;
            for (size_t at = 1; at < list.size();) {
                size_t end = list.find(',', at);
                names.push_back(list.substr(at, end - at));
                at = end + 1;
            }
            for (size_t n = 0; n < names.size(); ++n) {
                bool last = n + 1 == names.size();
                Answer(inquiry,
                       Reply(names[n].c_str(), row->typeParameter, static_cast<int32_t>(n + 1), 0,
                             last, 5000, row->nameParameter),
                       last);
            }
        }
    }
    std::vector<std::string> Titles() {
        std::vector<std::string> t;
        for (const Issued& i : IssuedInquiries)
            t.push_back(i.title);
        return t;
    }
    Location location_;
    int (*issue_)(DialogTemplate*, ObjectRecord*, Location*, uint32_t);
    int32_t (*clock_)();
};

TEST_F(DefaultObjects, OneInquiryPerKindOfTheLocationOneAfterTheOther) {
    struct Row {
        uint32_t low;
        std::vector<std::string> kinds;
    } rows[] = {
        {0x40 | 0x80000 | 0x8000000,
         {"Queue", "Channel", "Process", "Namelist", "Auth Info", "Listener", "Service", "Topic",
          "Subscription"}},
        {0x20000, {"Queue", "Channel", "Process"}}, // no listeners and services, no namelists
        {0x40, {"Queue", "Channel", "Process", "Namelist", "Listener", "Service"}},
    };
    for (const Row& r : rows) {
        SetUp();
        SetMask(r.low, 0);
        EXPECT_EQ(PCFInquireDefaults(&location_, 0), 0);
        ASSERT_EQ(IssuedInquiries.size(), 1u) << "one kind at a time";
        EXPECT_EQ(IssuedInquiries[0].name, "SYSTEM.DEFAULT.*");
        AnswerAll();
        EXPECT_EQ(Titles(), r.kinds);
        EXPECT_EQ(location_.defaultsState, DEFAULTS_COMPLETE);
        EXPECT_EQ(PCFInquireDefaults(&location_, 0), 1) << "complete: nothing asked again";
        TearDown();
    }
}

TEST_F(DefaultObjects, OnlyTheExactDefaultNamesAreKept) {
    PCFInquireDefaults(&location_, 0);
    Issued queues = IssuedInquiries[0];
    // A name that is only the first part of a default name, and another SYSTEM.DEFAULT. name.
    Answer(queues, Reply("SYSTEM.DEFAULT.LOCAL", 20, 1, 0, false), false);
    Answer(queues, Reply("SYSTEM.DEFAULT.OTHER.QUEUE", 20, 1, 0, false), false);
    Answer(queues, Reply("SYSTEM.DEFAULT.LOCAL.QUEUE", 20, 1, 0, false, 5000), false);
    Answer(queues, Reply("SYSTEM.DEFAULT.MODEL.QUEUE", 20, 2, 0, true), true);
    EXPECT_EQ(location_.defaultObjects[0].count, 2);
    AnswerAll();
    ASSERT_EQ(location_.defaultsState, DEFAULTS_COMPLETE);
    DialogTemplate* templ = nullptr;
    ObjectRecord* local = FindLocationObject(2016, &location_, 1, &templ);
    ASSERT_NE(local, nullptr);
    char buffer[PCF_FIELD_TEXT_ROOM];
    EXPECT_STREQ(PCFFieldTextEx(Field(templ, 2016), local, 0, buffer, sizeof(buffer)),
                 "SYSTEM.DEFAULT.LOCAL.QUEUE");
    EXPECT_EQ(FindLocationObject(2016, &location_, 3, nullptr), nullptr) << "no alias kept";
    // The names list is matched whole, never a part of it.
    const DefaultObjectsEntry* row = &DefaultObjectsTable[0];
    for (const char* n : {"SYSTEM.DEFAULT.LOCAL", "DEFAULT.LOCAL.QUEUE", "", ","})
        EXPECT_EQ(InDefaultNameList(row, static_cast<int>(strlen(n)), n), 0) << n;
    EXPECT_EQ(InDefaultNameList(row, 26, "SYSTEM.DEFAULT.LOCAL.QUEUE"), 1);
}

TEST_F(DefaultObjects, ARestartDropsTheRepliesOfTheCycleBefore) {
    PCFInquireDefaults(&location_, 0);
    Issued first = IssuedInquiries[0];
    PCFInquireDefaults(&location_, 1); // "Refresh Default Objects" while the first one runs
    ASSERT_EQ(IssuedInquiries.size(), 2u);
    EXPECT_NE(IssuedInquiries[1].generation, first.generation);
    // The old cycle's replies, its last one included, neither store nor move the new one on.
    Answer(first, Reply("SYSTEM.DEFAULT.LOCAL.QUEUE", 20, 1, 0, true), true);
    Answer(first, {}, true);
    EXPECT_EQ(IssuedInquiries.size(), 2u);
    EXPECT_EQ(location_.defaultObjects[0].count, 0);
    IssuedInquiries.erase(IssuedInquiries.begin());
    AnswerAll();
    EXPECT_EQ(location_.defaultsState, DEFAULTS_COMPLETE);
    EXPECT_EQ(location_.defaultObjects[0].count, 4);
}

TEST_F(DefaultObjects, AKindThatFailsIsLeftEmptyAndTheCycleGoesOn) {
    PCFInquireDefaults(&location_, 0);
    AnswerAll("Namelist");
    EXPECT_EQ(Titles().size(), 9u) << "every kind asked";
    EXPECT_EQ(location_.defaultsState, DEFAULTS_COMPLETE);
    EXPECT_EQ(FindLocationObject(2010, &location_, 0, nullptr), nullptr);
    EXPECT_NE(FindLocationObject(2012, &location_, 0, nullptr), nullptr);
    EXPECT_NE(location_.defaultsFailed & (1u << 3), 0u);
    // An inquiry the command engine does not take stops the cycle: nothing is found.
    SetUp();
    IssueResult = 1;
    PCFInquireDefaults(&location_, 0);
    EXPECT_EQ(location_.defaultsState, DEFAULTS_FAILED);
    EXPECT_EQ(FindLocationObject(2016, &location_, 1, nullptr), nullptr);
}

// The kept default objects go with everything they hold when their location goes.
TEST_F(DefaultObjects, TheKeptObjectsAreFreedWithTheirLocation) {
    CSMemStatsRec before = CSGetMemStats();
    PCFInquireDefaults(&location_, 0);
    AnswerAll();
    ASSERT_EQ(location_.defaultsState, DEFAULTS_COMPLETE);
    ASSERT_NE(LocationFreeDefaults, nullptr);
    LocationFreeDefaults(&location_);
    CSFreeMem(location_.defaultsRecord);
    location_.defaultsRecord = nullptr;
    CSMemStatsRec after = CSGetMemStats();
    EXPECT_EQ(after.liveBlocks, before.liveBlocks);
    EXPECT_EQ(after.currentBytes, before.currentBytes);
}

TEST_F(DefaultObjects, FieldsThatDifferFromTheDefaultObjectAreMarked) {
    DialogTemplate* q = Templ("Queue");
    Record rec(q);
    FieldEntry* depth = Field(q, 15);
    FieldEntry* name = Field(q, 2016);
    FieldEntry* type = Field(q, 20);
    FieldEntry* description = Field(q, 2013);
    // Without a default object nothing is marked (a mark left from before goes).
    PCFSetFieldState(rec.record, depth, PCF_ST_RECEIVED | PCF_ST_DIFFERS);
    EXPECT_EQ(PCFCompareWithDefault(q, &location_, rec.record, nullptr, nullptr), 0);
    EXPECT_FALSE(PCFFieldState(rec.record, depth) & PCF_ST_DIFFERS);

    PCFInquireDefaults(&location_, 0);
    AnswerAll();
    ASSERT_EQ(location_.defaultsState, DEFAULTS_COMPLETE);
    std::vector<char> reply = Reply("SYSTEM.DEFAULT.LOCAL.QUEUE", 20, 1, 0, true, 5000);
    ASSERT_EQ(PCFDialogReply(nullptr, rec.record, &location_, q, reply.data(),
                             static_cast<int32_t>(reply.size())),
              0);
    int isDefault = 0, isSystem = 0;
    EXPECT_EQ(PCFCompareWithDefault(q, &location_, rec.record, &isDefault, &isSystem), 1);
    EXPECT_EQ(isDefault, 1);
    EXPECT_EQ(isSystem, 1);
    EXPECT_FALSE(PCFFieldState(rec.record, depth) & PCF_ST_DIFFERS);
    EXPECT_TRUE(PCFFieldState(rec.record, name) & PCF_ST_DIFFERS) << "the name always";
    EXPECT_TRUE(PCFFieldState(rec.record, type) & PCF_ST_DIFFERS) << "the type always";
    ASSERT_EQ(FieldHWNDData(depth, -1, nullptr, 0, rec.record, 0, "640", 0), 0);
    ASSERT_EQ(FieldHWNDData(description, -1, nullptr, 0, rec.record, 0, "other", 0), 0);
    ASSERT_EQ(FieldHWNDData(name, -1, nullptr, 0, rec.record, 0, "APP.QUEUE", 0), 0);
    EXPECT_EQ(PCFCompareWithDefault(q, &location_, rec.record, &isDefault, &isSystem), 1);
    EXPECT_EQ(isDefault, 0);
    EXPECT_EQ(isSystem, 0);
    EXPECT_TRUE(PCFFieldState(rec.record, depth) & PCF_ST_DIFFERS);
    EXPECT_TRUE(PCFFieldState(rec.record, description) & PCF_ST_DIFFERS);
}

// The cells of a list that differ from the default object of their entry's type are marked;
// the name and type columns always.
TEST_F(DefaultObjects, ListCellsThatDifferFromTheDefaultObjectAreMarked) {
    PCFInquireDefaults(&location_, 0);
    AnswerAll();
    ASSERT_EQ(location_.defaultsState, DEFAULTS_COMPLETE);
    TestColumns tc;
    AttributeDef maxDepth = tc.depth;
    maxDepth.parameterId = 15;
    std::vector<ListColumn> columns = {{&tc.name, 1}, {&tc.type, 1}, {&maxDepth, 1}, {nullptr, 0}};
    TestListDialog list(columns);
    ListArea* area = list.Refresh({
        ReplyBuilder(13)
            .String(2016, "SYSTEM.DEFAULT.LOCAL.QUEUE")
            .Int(20, 1)
            .Int(15, 5000)
            .Message(false),
        ReplyBuilder(13).String(2016, "APP.QUEUE").Int(20, 1).Int(15, 640).Message(true),
    });
    ASSERT_NE(area, nullptr);
    list.dialog.sideA.currentArea = area;
    list.dialog.sideA.location = &location_;
    PCFMarkDefaultDiffs(&list.dialog.sideA, &list.dialog);
    std::vector<std::vector<bool>> marks;
    for (ListEntry* e = PCFAreaFirstEntry(area); e; e = PCFAreaNextEntry(area, e)) {
        std::vector<bool> row;
        for (int c = 0; c < 3; ++c) {
            ListFieldView v;
            ASSERT_TRUE(PCFEntryField(area, e, c, &v));
            row.push_back((v.state & LF_DIFFERS_DEFAULT) != 0);
        }
        marks.push_back(row);
    }
    EXPECT_EQ(marks, (std::vector<std::vector<bool>>{{true, true, false}, {true, true, true}}));
    list.dialog.sideA.currentArea = nullptr;
    CSFreeMem(area);
}

} // namespace
