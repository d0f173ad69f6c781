// Object records: initialisation, reset, copy and release against the tracked memory; the
// display and command texts of every field type; value labels and keywords both ways; typed
// input and its refusals; list blocks filled from reply parameters, whose counts and lengths
// are checked; list-entry items; passwords never given in the clear.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "cs.h"
#include "dlgfakes.h"
#include "dlgtest.h"
#include "pcfmsg.h"

namespace {

// Each test of this file runs on this fixture, so PCFInitAllDataSizes has run before the first
// DlgRecord is built and before templ->recordSize is used to size a raw allocation.
class ObjectRecords : public ::testing::Test {
  protected:
    void SetUp() override { PCFInitAllDataSizes(); }
};

// A string-list parameter {6, length, id, 0, count, width, strings}, length as given.
constexpr int32_t kReal = INT32_MIN; // the structure's true length or count
// Builds the parameter as a reply would carry it. A length or count passed in changes only that
// header word; the buffer keeps its real size, so a header that claims too much or too little can
// be tested without the test itself going out of bounds. For example, two strings of width 8 with
// length 28 give a 40-byte buffer whose header says 28.
std::vector<uint8_t> StringList(const std::vector<std::string>& strings, int32_t width,
                                int32_t length = kReal, int32_t count = kReal) {
    int32_t n = static_cast<int32_t>(strings.size());
    // 24 header bytes plus the strings, rounded up to a multiple of 4: three strings of width 8
    // give 48, one of width 1 would give 25 and so 28.
    int32_t real = (24 + n * width + 3) & ~3;
    std::vector<uint8_t> p(static_cast<size_t>(real), 0);
    // The sentinel is INT32_MIN rather than -1 so that a caller can still put -1 into the header
    // as a count.
    int32_t head[6] = {6, length == kReal ? real : length, 2020,
                       0, count == kReal ? n : count,      width};
    std::memcpy(p.data(), head, sizeof(head));
    for (int32_t i = 0; i < n; ++i) {
        std::string s = strings[static_cast<size_t>(i)];
        // resize both pads with blanks and cuts, so each string fills its slot exactly. There is
        // no terminator between slots; the reader has only the width to go by.
        s.resize(static_cast<size_t>(width), ' ');
        std::memcpy(p.data() + 24 + i * width, s.data(), static_cast<size_t>(width));
    }
    return p;
}

// Elements lie back to back, l bytes each, without terminators. The result keeps the padding
// blanks, so an expected text must be padded to l as well. The index is not checked against the
// list's count.
std::string Element(const PCFNameList* list, int i, int32_t l) {
    return std::string(list->elements + i * l, static_cast<size_t>(l));
}

// ---------------------------------------------------------------------------------------------
// Initialisation, reset, copy, release

TEST_F(ObjectRecords, ResetCopyAndFreeLeaveTheTrackedMemoryAsItWas) {
    // The records live in an inner scope so that their destructors run before the second snapshot.
    // What the records still own at that moment, and the copies made in the loop, must have been
    // returned for blocks and bytes to match.
    CSMemStatsRec before = CSGetMemStats();
    {
        // Every kind of block: name lists, integer lists, a bit set and a message.
        DlgRecord queue(DlgTemplate("A0"));
        // Parameter 2016 occurs twice in this template: the first occurrence is the queue's own
        // name, the second a name list. Asking for occurrence 2 is what makes the following stores
        // append to a list.
        FieldEntry* names = DlgField(queue.templ, 2016, 2);
        char error[256];
        // Six names, because the list grows in steps of five: the sixth forces another growth,
        // which the capacity of 10 below confirms. The 1 before the error buffer asks for
        // appending rather than replacing an element.
        for (const char* n : {"Q.ONE", "Q.TWO", "Q.THREE", "Q.FOUR", "Q.FIVE", "Q.SIX"})
            ASSERT_EQ(PCFStoreFieldText(names, queue.record, n, 0, 1, error), 0) << error;
        DlgRecord channel(DlgTemplate("A2"));
        channel.Set(1575, "System");
        DlgRecord sub(DlgTemplate("A57"));
        sub.Set(1081, "Local");
        DlgRecord message(DlgTemplate("A42"));
        FieldEntry* full = DlgField(message.templ, 10037);
        // The block's size counts its head and its data, here the head plus 16, while length
        // counts the data alone. Once PCFSetFieldBlock has run the block belongs to the record:
        // the test never frees it, and the final comparison would show it if the record did not.
        auto* block = static_cast<PCFMessageBlock*>(CSGetMem(PCF_MESSAGE_HEAD + 16));
        block->size = PCF_MESSAGE_HEAD + 16;
        block->length = 16;
        std::memset(block->data, 'M', 16);
        PCFSetFieldBlock(message.record, full, block);
        // A block put in directly does not pass through PCFStoreFieldText, so the state that marks
        // the field as holding a value has to be set by hand.
        PCFSetFieldState(message.record, full, PCF_ST_RECEIVED | PCF_ST_VALUE);

        for (DlgRecord* r : {&queue, &channel, &sub, &message}) {
            ObjectRecord* copy =
                static_cast<ObjectRecord*>(CSGetMem(static_cast<size_t>(r->templ->recordSize)));
            // The memory from CSGetMem is raw, and PCFCopyData frees the blocks its target already
            // holds. Without this initialisation the first copy would act on whatever pointers
            // happen to stand there.
            PCFInitData(r->templ, copy, nullptr, 0, 0, 0);
            PCFCopyData(r->templ, copy, r->record);
            PCFCopyData(r->templ, copy, r->record); // a second copy frees the first's blocks
            // The copy has blocks of its own.
            for (FieldEntry* e = r->templ->fields; e->attribute; ++e) {
                // Fields that hold no block give null and are passed over. For the others a shared
                // pointer would mean that releasing the copy also takes the block away from the
                // source, which is still read after the loop.
                void* a = PCFFieldBlock(r->record, e);
                if (a) {
                    EXPECT_NE(PCFFieldBlock(copy, e), a) << e->attribute->label;
                }
            }
            PCFInitData(r->templ, copy, nullptr, 0, 1, 0); // reset for a reply
            // The last argument asks for the record's own memory to be released along with its
            // blocks. Nothing else here frees copy, so with 0 it would stay behind and break the
            // comparison of the counts.
            PCFFreeData(r->templ, copy, 1);
        }
        // This is the list of the source record, not of a copy. Reading it after the loop shows
        // that two copies, a reset and a release of the copy left the source as it was.
        auto* copied = static_cast<PCFNameList*>(PCFFieldBlock(queue.record, names));
        EXPECT_EQ(copied->count, 6);
        EXPECT_EQ(copied->capacity, 10) << "grown by five";
    }
    CSMemStatsRec after = CSGetMemStats();
    EXPECT_EQ(after.liveBlocks, before.liveBlocks);
    EXPECT_EQ(after.currentBytes, before.currentBytes);
}

// The 1 given to DlgRecord asks for the generic record a list dialog starts with. Its names count
// as changed although nobody typed them, and every other field must be unset, so that the generic
// name is the only value it starts with.
TEST_F(ObjectRecords, AGenericListRecordHoldsOnlyTheGenericNames) {
    DialogTemplate* list = DlgTemplate("A1");
    DlgRecord r(list, 1);
    for (FieldEntry* e = list->fields; e->attribute; ++e) {
        if (e->attribute->fieldType == PCF_FT_NAME) {
            EXPECT_EQ(PCFFieldState(r.record, e), PCF_ST_CHANGED | PCF_ST_VALUE);
            EXPECT_STREQ(reinterpret_cast<char*>(PCFFieldBytes(r.record, e)), "*");
        } else {
            EXPECT_FALSE(PCFFieldIsSet(r.record, e)) << e->attribute->label;
        }
    }
}

TEST_F(ObjectRecords, AResetForAReplyKeepsKeysListsAndMessages) {
    DialogTemplate* status = DlgTemplate("A7");
    DlgRecord r(status);
    r.Set(3501, "TO.QM2");
    r.Set(3506, "host(1414)");
    r.Set(1609, "Sending");
    // The fifth argument selects the reset for a reply, the sixth whether keys are kept as they
    // are. Keys have to survive because they say which object the reply belongs to; 3501 is one
    // here, 1609 is not.
    PCFInitData(status, r.record, nullptr, 0, 1, 0);
    EXPECT_STREQ(reinterpret_cast<char*>(PCFFieldBytes(r.record, DlgField(status, 3501))),
                 "TO.QM2");
    EXPECT_EQ(r.State(3501) & (PCF_ST_CHANGED | PCF_ST_VALUE), PCF_ST_VALUE)
        << "the key loses only its changed bit";
    EXPECT_EQ(r.State(1609), 0) << "the others are cleared";
    // The reset leaves 0 in this field. That differs from emptying the number 15 by typing in
    // TypedInputIsCheckedAndMarked, which leaves -1; in both cases it is the state 0 that says the
    // field holds no value.
    EXPECT_EQ(PCFFieldInt(r.record, DlgField(status, 1609)), 0);
    // The key lost its changed bit in the reset before, so what this second reset shows is that
    // the value bit survives with keep-keys too.
    PCFInitData(status, r.record, nullptr, 0, 1, 1);
    EXPECT_EQ(r.State(3501) & (PCF_ST_CHANGED | PCF_ST_VALUE), PCF_ST_VALUE)
        << "keep-keys leaves the key alone";

    DialogTemplate* queue = DlgTemplate("A0");
    DlgRecord q(queue);
    FieldEntry* names = DlgField(queue, 2016, 2);
    char error[256];
    ASSERT_EQ(PCFStoreFieldText(names, q.record, "A.B", 0, 0, error), 0);
    PCFInitData(queue, q.record, nullptr, 0, 1, 0);
    // The block is fetched again after the reset, so the null check also covers a reset that would
    // have dropped the list from the record.
    auto* list = static_cast<PCFNameList*>(PCFFieldBlock(q.record, names));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count, 1) << "a name list is left untouched";

    DialogTemplate* message = DlgTemplate("A42");
    DlgRecord m(message);
    FieldEntry* full = DlgField(message, 10037);
    auto* block = static_cast<PCFMessageBlock*>(CSGetMem(PCF_MESSAGE_HEAD + 4));
    block->size = PCF_MESSAGE_HEAD + 4;
    block->length = 4;
    PCFSetFieldBlock(m.record, full, block);
    PCFSetFieldState(m.record, full, PCF_ST_RECEIVED | PCF_ST_VALUE);
    PCFInitData(message, m.record, nullptr, 0, 1, 0);
    // The block is read through the pointer taken before the reset. That holds only because the
    // reset sets the length to 0 in place and neither frees nor replaces the block, which keeps
    // its room for the next message.
    EXPECT_EQ(block->length, 0) << "the message is emptied";
    EXPECT_EQ(PCFFieldState(m.record, full), PCF_ST_RECEIVED | PCF_ST_VALUE) << "its state stays";
}

TEST_F(ObjectRecords, DefaultsAreStoredForADialog) {
    // Profile is global and holds the user's settings, so it has to be filled before PCFNewRecord
    // builds a record from it.
    Profile.maxm = 2500;
    std::strcpy(Profile.disr, "10,20");
    DialogTemplate* list = DlgTemplate("A41");
    DialogTemplate* message = DlgTemplate("A42");
    DialogWords dialog;
    // A dialog of zeros is enough. What separates these records from the last one below is only
    // that the dialog pointer is not null.
    std::memset(&dialog, 0, sizeof(dialog));
    ObjectRecord* r = PCFNewRecord(message, &dialog, 0);
    ASSERT_NE(r, nullptr);
    char text[PCF_FIELD_TEXT_ROOM];
    EXPECT_STREQ(PCFFieldText(DlgField(message, 10052), r, 0, text), "2500");
    PCFFreeData(message, r, 1);
    r = PCFNewRecord(list, &dialog, 0);
    EXPECT_STREQ(PCFFieldText(DlgField(list, 10047), r, 0, text), "10,20");
    PCFFreeData(list, r, 1);
    // Same template and same profile as before, but no dialog: the field stays empty although
    // Profile.disr still holds "10,20".
    r = PCFNewRecord(list, nullptr, 0);
    EXPECT_STREQ(PCFFieldText(DlgField(list, 10047), r, 0, text), "") << "only for a dialog";
    PCFFreeData(list, r, 1);
}

// ---------------------------------------------------------------------------------------------
// Texts

struct TextCase {
    const char* templ;
    int32_t id;
    // Counted from 1. A template may list one parameter more than once, as A0 does with 2016:
    // first the name, then a list of names.
    int occurrence;
    std::vector<const char*> typed; // stored one after another (list elements appended)
    // Counted from 0, and allowed to lie beyond the stored elements; a list of names or of
    // enumerated values then gives an empty text in every form.
    int element;
    const char* shown;
    const char* command;       // without quotes
    const char* quotedCommand; // with quotes
};

// Each row is read in three forms. The rows to know: "It's mine" doubles its quote only when
// quoted; an empty description becomes one blank, so that the command can clear it; a list name is
// written only up to its first blank, "NAME WITH BLANKS" as NAME; the integer list 1226 shows
// "3,7" whatever the element, while the command text picks one, so element 0 writes "3" and
// element 5 nothing.
TEST_F(ObjectRecords, FieldsShowAndWriteTheirValuesByType) {
    const TextCase cases[] = {
        {"A0", 15, 1, {"5000"}, 0, "5000", "5000", "5000"},
        {"A0", 20, 1, {"qalias"}, 0, "Alias", "QALIAS", "QALIAS"},
        {"A0", 1006, 1, {"No"}, 0, "No", "0", "0"}, // a row without keyword writes its value
        {"A11", 192, 1, {"Unlimited"}, 0, "Unlimited", "NOLIMIT", "NOLIMIT"},
        {"A11", 192, 1, {"4096"}, 0, "4096", "4096", "4096"},
        {"A0", 2013, 1, {"It's mine"}, 0, "It's mine", "It's mine", "'It''s mine'"},
        {"A0", 2013, 1, {""}, 0, " ", " ", "' '"},
        {"A19", 2020, 1, {"FIRST", "SECOND"}, 1, "SECOND", "SECOND", "'SECOND'"},
        {"A19", 2020, 1, {"FIRST"}, 3, "", "", ""},
        {"A19", 2020, 1, {"NAME WITH BLANKS"}, 0, "NAME WITH BLANKS", "NAME", "'NAME'"},
        {"A0",
         2016,
         2,
         {"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUV"},
         0,
         "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUV",
         "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUV",
         "'ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUV'"},
        {"A40", 10019, 1, {"00ff10"}, 0, "00FF10", "00FF10", "'00FF10'"},
        {"A21", 7006, 1, {"0A0B"}, 0, "0A0B", "0A0B", "'0A0B'"},
        {"A2", 1575, 1, {"System", "None"}, 1, "None", "NONE", "NONE"},
        {"A2", 1575, 1, {"System"}, 4, "", "", ""},
        {"A49", 1226, 1, {"3,7"}, 5, "3,7", "", ""},
        {"A49", 1226, 1, {"3,7"}, 0, "3,7", "3", "3"},
        {"A57", 1081, 1, {"Local", "Anonymous"}, 1, "Anonymous", "Anon", "Anon"},
        {"A2", 3518, 1, {"secret"}, 0, "********", "********", "'********'"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.templ << " " << c.id << " " << c.typed[0]);
        DlgRecord r(DlgTemplate(c.templ));
        FieldEntry* field = DlgField(r.templ, c.id, c.occurrence);
        ASSERT_NE(field, nullptr);
        char error[256];
        // Stored with the append flag for every type. It matters for the rows with two typed
        // texts, where the second must become element 1 instead of overwriting element 0.
        for (const char* t : c.typed)
            ASSERT_EQ(PCFStoreFieldText(field, r.record, t, 0, 1, error), 0) << error;
        char text[PCF_FIELD_TEXT_ROOM];
        EXPECT_STREQ(PCFFieldText(field, r.record, c.element, text), c.shown);
        // PCFFieldCmdText is given no buffer size, so the caller has to provide what
        // PCFFieldTextRoom asks for. A fixed buffer could be too small for a long value with its
        // quotes doubled.
        std::vector<char> command(PCFFieldTextRoom(field));
        EXPECT_STREQ(PCFFieldCmdText(command.data(), field, c.element, r.record, 0, 0), c.command);
        EXPECT_STREQ(PCFFieldCmdText(command.data(), field, c.element, r.record, 1, 0),
                     c.quotedCommand);
    }
    // Texts longer than the buffer are cut there; a buffer of the field's room takes them whole.
    DlgRecord topic(DlgTemplate("A63"));
    std::string longTopic(3000, 't');
    topic.Set(2094, longTopic.c_str());
    FieldEntry* topicString = DlgField(topic.templ, 2094);
    char cut[PCF_FIELD_TEXT_ROOM];
    // PCFFieldText takes no size either and counts on a buffer of PCF_FIELD_TEXT_ROOM. The 3000
    // characters do not fit, so the text ends at that room less one for the terminator.
    const char* shown = PCFFieldText(topicString, topic.record, 0, cut);
    EXPECT_EQ(shown, cut);
    EXPECT_EQ(std::strlen(cut), static_cast<size_t>(PCF_FIELD_TEXT_ROOM - 1));
    std::vector<char> whole(PCFFieldTextRoom(topicString));
    EXPECT_EQ(std::string(PCFFieldTextEx(topicString, topic.record, 0, whole.data(), whole.size())),
              longTopic);
    // A field that is not set is empty in every form; an integer list writes its later
    // elements on request; a password only for the command that is sent.
    DlgRecord r(DlgTemplate("A49"));
    FieldEntry* qtime = DlgField(r.templ, 1226);
    char text[PCF_FIELD_TEXT_ROOM];
    std::vector<char> command(PCFFieldTextRoom(qtime));
    EXPECT_STREQ(PCFFieldText(qtime, r.record, 0, text), "");
    EXPECT_STREQ(PCFFieldCmdText(command.data(), qtime, 0, r.record, 1, 1), "");
    r.Set(1226, "3, 7, 11");
    // The last argument asks for the element and those after it: from "3, 7, 11", starting at
    // element 1, comes "7,11". The blanks typed after the commas are gone because the numbers are
    // written anew.
    EXPECT_STREQ(PCFFieldCmdText(command.data(), qtime, 1, r.record, 0, 1), "7,11");
    DlgRecord ch(DlgTemplate("A2"));
    ch.Set(3518, "pw'1");
    FieldEntry* password = DlgField(ch.templ, 3518);
    std::vector<char> secret(PCFFieldTextRoom(password));
    // The reveal bit is combined with the quoting bit, and the quote inside pw'1 is doubled as in
    // any other string. Without the bit the text is eight asterisks whatever was typed: the six
    // letters of "secret" in the table above give eight too, so the mask does not tell the length.
    EXPECT_STREQ(PCFFieldCmdText(secret.data(), password, 0, ch.record, 1 | PCF_TEXT_REVEAL, 0),
                 "'pw''1'");
    // Without a value the password shows nothing.
    DlgRecord empty(DlgTemplate("A2"));
    empty.Set(3518, "");
    // The field entry belongs to the template and not to a record, so the one found for ch also
    // serves this second record of A2.
    EXPECT_STREQ(PCFFieldText(password, empty.record, 0, text), "");
}

// Typed text may be a label or a keyword in any case; the value is what is stored, and label and
// keyword are derived from it again. "TRIGGER" for 24 stores 1, which shows as "On" and is written
// as TRIGGER. The template matters as well as the id, since the value table hangs on the
// template's own attribute.
TEST_F(ObjectRecords, ValueLabelsAndKeywordsRoundTrip) {
    // Chosen cases first: labels and keywords either way, ignoring case.
    const struct {
        const char* templ;
        int32_t id;
        const char* typed;
        int32_t value;
        const char* label;
        const char* keyword;
    } cases[] = {
        {"A0", 20, "Local", 1, "Local", "QLOCAL"},
        {"A0", 20, "qremote", 6, "Remote", "QREMOTE"},
        {"A2", 1511, "CLNTCONN", 6, "Client Connection", "CLNTCONN"},
        {"A2", 1511, "cluster sender", 9, "Cluster Sender", "CLUSSDR"},
        {"A0", 24, "TRIGGER", 1, "On", "TRIGGER"},
        {"A11", 32, "VR/500", 4, "VR/500", "VR/500"},
        {"A11", 30, "NOT AVAILABLE", 0, "Not Available", "NOT AVAILABLE"},
        {"A7", 1527, "running", 3, "Running", "RUNNING"},
        {"A4", 1527, "STOPPED", 6, "Stopped", "STOPPED"},
        {"A11", 122, "none", -1, "None", "NONE"},
        {"A2", 122, "qmgr", -3, "Qmgr", "QMGR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.templ << " " << c.id << " " << c.typed);
        DlgRecord r(DlgTemplate(c.templ));
        r.Set(c.id, c.typed);
        FieldEntry* field = DlgField(r.templ, c.id);
        EXPECT_EQ(PCFFieldInt(r.record, field), c.value);
        char text[PCF_FIELD_TEXT_ROOM];
        EXPECT_STREQ(PCFFieldText(field, r.record, 0, text), c.label);
        std::vector<char> command(PCFFieldTextRoom(field));
        EXPECT_STREQ(PCFFieldCmdText(command.data(), field, 0, r.record, 0, 0), c.keyword);
    }
    // Then every enumerated field of every template: the value a row's label names shows as
    // the label of the value's first row and writes its keyword, which names it again.
    int checked = 0;
    DialogTemplate** arrays[] = {TemplateTableA, TemplateTableB};
    for (DialogTemplate** array : arrays) {
        for (DialogTemplate** t = array; *t; ++t) {
            for (FieldEntry* e = (*t)->fields; e->attribute; ++e) {
                const AttributeDef* a = e->attribute;
                if (a->fieldType != PCF_FT_ENUM || !a->values) continue;
                // A value table ends at the row with an empty label, just as the field list ends
                // at an entry without attribute.
                for (const ValueEntry* v = a->values; v->label[0]; ++v) {
                    // Rows whose keyword begins with an exclamation mark are passed over; the
                    // round trip is not expected of them.
                    if (v->keyword[0] == '!') continue;
                    // A row has no usable keyword if the text is empty, begins with a blank or is
                    // a lone dash. The command then carries the number, as 1006 "No" writes 0 in
                    // the table of FieldsShowAndWriteTheirValuesByType.
                    bool keyword =
                        v->keyword[0] && v->keyword[0] != ' ' && std::strcmp(v->keyword, "-") != 0;
                    DlgRecord r(*t);
                    char error[256], text[PCF_FIELD_TEXT_ROOM];
                    ASSERT_EQ(PCFStoreFieldText(e, r.record, v->label, 0, 0, error), 0)
                        << (*t)->title << " " << a->label << " " << v->label << ": " << error;
                    // Several rows may share one value. Only the value is stored, so the label
                    // typed may not be the one shown: the first row with that value decides, and
                    // the expectation has to be taken from it and not from v.
                    const ValueEntry* first = PCFFindValueEntry(a->values, v->value);
                    EXPECT_STREQ(PCFFieldText(e, r.record, 0, text), first->label);
                    ++checked;
                    if (!keyword) continue; // written as its number, which only names it here
                    std::vector<char> written(PCFFieldTextRoom(e));
                    PCFFieldCmdText(written.data(), e, 0, r.record, 0, 0);
                    DlgRecord back(*t);
                    ASSERT_EQ(PCFStoreFieldText(e, back.record, written.data(), 0, 0, error), 0)
                        << a->label << " " << written.data();
                    // The keyword is typed into a fresh record, so the value can only come from
                    // what was just written.
                    EXPECT_EQ(PCFFieldInt(back.record, e), first->value)
                        << a->label << " " << v->label;
                }
            }
        }
    }
    // Without this floor the loops would pass silently if a table were empty or the type filter
    // matched nothing. Rows without a keyword count too, since they are counted before the loop
    // goes on.
    EXPECT_GT(checked, 1000);
}

// ---------------------------------------------------------------------------------------------
// Typed input

TEST_F(ObjectRecords, TypedInputIsCheckedAndMarked) {
    DialogTemplate* queue = DlgTemplate("A0");
    DlgRecord r(queue);
    char error[256];
    FieldEntry* depth = DlgField(queue, 15);
    // 0 lies just below the lower limit of 1. A refusal returns 1, fills the error text and sets
    // the refused bit on the field.
    EXPECT_EQ(PCFStoreFieldText(depth, r.record, "0", 0, 0, error), 1);
    EXPECT_STREQ(error, "The value of 'Max Q Depth' should be between 1 and 999999999.");
    EXPECT_TRUE(r.State(15) & PCF_ST_REFUSED);
    EXPECT_EQ(PCFStoreFieldText(depth, r.record, "12x", 0, 0, error), 1);
    EXPECT_STREQ(error, "Invalid value for field 'Max Q Depth'.");
    ASSERT_EQ(PCFStoreFieldText(depth, r.record, "640", 0, 0, error), 0);
    // Compared as a whole and not bit by bit: the refused bit left by the two failures must be
    // gone after a value that is accepted.
    EXPECT_EQ(r.State(15), PCF_ST_CHANGED | PCF_ST_VALUE);
    // Puts the field in the state it has after a reply, so that the next store can show that
    // typing the same 640 does not mark it as changed and thus does not send it back.
    PCFSetFieldState(r.record, depth, PCF_ST_RECEIVED | PCF_ST_VALUE);
    ASSERT_EQ(PCFStoreFieldText(depth, r.record, "640", 0, 0, error), 0);
    EXPECT_EQ(r.State(15), PCF_ST_RECEIVED | PCF_ST_VALUE) << "the same number changes nothing";
    ASSERT_EQ(PCFStoreFieldText(depth, r.record, "", 0, 0, error), 0);
    // An emptied number holds -1, which lies outside the range 1 to 999999999, and its state is
    // cleared completely.
    EXPECT_EQ(PCFFieldInt(r.record, depth), -1);
    EXPECT_EQ(r.State(15), 0);

    FieldEntry* type = DlgField(queue, 20);
    EXPECT_EQ(PCFStoreFieldText(type, r.record, "Sideways", 0, 0, error), 1);
    EXPECT_STREQ(error, "Invalid value for field 'Queue Type'.");

    FieldEntry* description = DlgField(queue, 2013);
    ASSERT_EQ(PCFStoreFieldText(description, r.record, "  abc  ", 0, 0, error), 0);
    // Blanks are trimmed from both ends before the text is stored.
    EXPECT_STREQ(reinterpret_cast<char*>(PCFFieldBytes(r.record, description)), "abc");
    // A text longer than the field holds is refused whole, from whatever source it comes,
    // and the value stays as it was.
    std::string longText(65, 'x');
    EXPECT_EQ(PCFStoreFieldText(description, r.record, longText.c_str(), 0, 0, error), 1);
    EXPECT_STREQ(error, "Invalid value for field 'Description'.");
    EXPECT_STREQ(reinterpret_cast<char*>(PCFFieldBytes(r.record, description)), "abc");
    EXPECT_TRUE(r.State(2013) & PCF_ST_REFUSED);
    // 64 characters are the longest the description takes; 65 were refused above. The two together
    // pin the limit from both sides.
    ASSERT_EQ(PCFStoreFieldText(description, r.record, std::string(64, 'y').c_str(), 0, 0, error),
              0);
    EXPECT_EQ(std::strlen(reinterpret_cast<char*>(PCFFieldBytes(r.record, description))), 64u);

    // The first field of the template is the object's name. It carries a bit of its own for a
    // changed name, next to the usual ones.
    FieldEntry* name = &queue->fields[0];
    ASSERT_EQ(PCFStoreFieldText(name, r.record, "Q1", 0, 0, error), 0);
    EXPECT_TRUE(r.State(2016) & PCF_ST_NAME_CHANGED);
    ASSERT_EQ(PCFStoreFieldText(name, r.record, "", 0, 0, error), 0);
    // An emptied name is stored as one blank rather than as an empty string, and the value bit
    // says that it does not count as a name.
    EXPECT_STREQ(reinterpret_cast<char*>(PCFFieldBytes(r.record, name)), " ");
    EXPECT_FALSE(r.State(2016) & PCF_ST_VALUE);

    DlgRecord m(DlgTemplate("A40"));
    FieldEntry* id = DlgField(m.templ, 10019);
    EXPECT_EQ(PCFStoreFieldText(id, m.record, "0G", 0, 0, error), 1);
    EXPECT_STREQ(error, "The value of 'Message Id' should be hexidecimal.");
    EXPECT_EQ(PCFStoreFieldText(id, m.record, "ABC", 0, 0, error), 1) << "an odd number of digits";
    // Fifty digits stand for 25 bytes, one pair for each byte, and that is more than the field
    // takes. The digits themselves are valid, so only the length can cause the refusal.
    std::string tooLong(2 * 25, 'A');
    EXPECT_EQ(PCFStoreFieldText(id, m.record, tooLong.c_str(), 0, 0, error), 1);

    DlgRecord s(DlgTemplate("A57"));
    FieldEntry* options = DlgField(s.templ, 1081);
    // A line of dashes is refused with a text that asks for a choice, not with the "Invalid value"
    // of the queue type above.
    EXPECT_EQ(PCFStoreFieldText(options, s.record, std::string(61, '-').c_str(), 0, 1, error), 1);
    EXPECT_STREQ(error, "Please choose a valid value for field 'Registration Options'.");
    ASSERT_EQ(PCFStoreFieldText(options, s.record, "Local", 0, 1, error), 0);
    ASSERT_EQ(PCFStoreFieldText(options, s.record, "Local", 0, 1, error), 0);
    // In this set "None" is no element but the command to empty it. For the list 1575 it is an
    // element like the others: the table of texts stores "System" and "None" and reads the second
    // back.
    ASSERT_EQ(PCFStoreFieldText(options, s.record, "None", 0, 1, error), 0);
    EXPECT_EQ(static_cast<PCFIntList*>(PCFFieldBlock(s.record, options))->count, 0)
        << "none empties the set";

    // The last element of an enumeration list deleted: empty, and still changed.
    DlgRecord c(DlgTemplate("A2"));
    FieldEntry* header = DlgField(c.templ, 1575);
    ASSERT_EQ(PCFStoreFieldText(header, c.record, "System", 0, 0, error), 0);
    // Storing an empty text at element 0 without appending removes that element. The block stays
    // with a count of 0, and the field must stay changed, or the deletion would never reach the
    // queue manager. A plain number behaves differently: emptied, its state goes to 0.
    ASSERT_EQ(PCFStoreFieldText(header, c.record, "", 0, 0, error), 0);
    EXPECT_EQ(static_cast<PCFIntList*>(PCFFieldBlock(c.record, header))->count, 0);
    EXPECT_TRUE(c.State(1575) & PCF_ST_CHANGED);

    // A name already in a name list is not added again.
    DlgRecord nl(DlgTemplate("A19"));
    FieldEntry* names = DlgField(nl.templ, 2020);
    ASSERT_EQ(PCFStoreFieldText(names, nl.record, "Q.ONE", 0, 1, error), 0);
    ASSERT_EQ(PCFStoreFieldText(names, nl.record, "Q.ONE", 0, 1, error), 0);
    // "Q.ON" is the beginning of "Q.ONE" but a name of its own. It must be added, so the search
    // for duplicates has to compare the whole padded element; the count of 2 is "Q.ONE" once and
    // "Q.ON".
    ASSERT_EQ(PCFStoreFieldText(names, nl.record, "Q.ON", 0, 1, error), 0);
    EXPECT_EQ(static_cast<PCFNameList*>(PCFFieldBlock(nl.record, names))->count, 2);
    EXPECT_EQ(PCFStoreFieldText(names, nl.record, std::string(49, 'N').c_str(), 0, 1, error), 1)
        << "an element longer than the list's width";
    EXPECT_EQ(static_cast<PCFNameList*>(PCFFieldBlock(nl.record, names))->count, 2);
}

// ---------------------------------------------------------------------------------------------
// Lists from reply parameters

TEST_F(ObjectRecords, StringListsFromRepliesAreCheckedAgainstTheirLength) {
    DialogTemplate* namelist = DlgTemplate("A19");
    FieldEntry* names = DlgField(namelist, 2020);
    const AttributeDef* a = names->attribute;
    // The attribute's maximum is the width of one element in the block, whatever width the reply
    // uses for its strings.
    int32_t l = a->maximum;
    CSMemStatsRec before = CSGetMemStats();
    PCFNameList* block = nullptr;
    // Blank strings are passed over; narrower strings are padded; wider ones cut.
    std::vector<uint8_t> p = StringList({"Q.A", "", "Q.B"}, 8);
    // The first call starts from a null block and has to allocate it. The blank string in the
    // middle takes no slot, so "Q.B" ends up as element 1 of two.
    ASSERT_EQ(PCFGrowList(a, &block, p.data()), 0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->count, 2);
    EXPECT_EQ(block->capacity, 4);
    EXPECT_EQ(Element(block, 1, l), "Q.B" + std::string(static_cast<size_t>(l) - 3, ' '));
    PCFNameList* first = block;
    std::vector<uint8_t> smaller = StringList({"Q.C"}, 8);
    // The list is replaced and not extended: the count falls from 2 to 1, while the block and its
    // room are kept.
    ASSERT_EQ(PCFGrowList(a, &block, smaller.data()), 0);
    EXPECT_EQ(block, first) << "a block with room is reused";
    EXPECT_EQ(block->count, 1);
    std::vector<uint8_t> wide = StringList({std::string(60, 'W')}, 60);
    ASSERT_EQ(PCFGrowList(a, &block, wide.data()), 0);
    EXPECT_EQ(Element(block, 0, l), std::string(static_cast<size_t>(l), 'W'));
    // Counts and lengths that do not fit the structure are refused.
    const struct {
        const char* what;
        std::vector<uint8_t> parm;
    } bad[] = {
        {"count beyond the length", StringList({"Q.A"}, 8, kReal, 5)},
        {"length beyond the count", StringList({"Q.A", "Q.B"}, 8, 28)},
        {"negative count", StringList({"Q.A"}, 8, kReal, -1)},
        {"negative width", StringList({"Q.A"}, 8)},
        {"huge count", StringList({"Q.A"}, 8, kReal, 0x7FFFFFFF)},
        {"short structure", StringList({}, 8, 20)},
    };
    for (const auto& b : bad) {
        // A copy, because the rows are const and one of them still has to be altered. By numbers:
        // five strings of 8 need 64 bytes where the header says 32; two need 40 where it says 28;
        // and 0x7FFFFFFF times 8 wraps to -8 in 32 bits, so a check that multiplies in that width
        // would let the huge count through.
        std::vector<uint8_t> parm = b.parm;
        if (std::strcmp(b.what, "negative width") == 0) {
            int32_t w = -4;
            // The width is the sixth header word, at byte 20. It is patched in afterwards because
            // StringList uses the width to size its strings and could not build one of -4.
            std::memcpy(parm.data() + 20, &w, 4);
        }
        EXPECT_NE(PCFGrowList(a, &block, parm.data()), 0) << b.what;
    }
    // The test does not settle whether a refusal keeps the old block or gives it up with a null
    // pointer; it frees whatever is left.
    if (block) CSFreeMem(block);
    block = nullptr;
    // A single string becomes the only element, cut to the element.
    std::vector<uint8_t> single(20 + 60, 0);
    // A single string has a header of five words, 20 bytes, and no count: type 4, length 80, the
    // id, one word of 0 and the string's length 60, which just fills the 80.
    int32_t head[5] = {4, 80, 2016, 0, 60};
    std::memcpy(single.data(), head, sizeof(head));
    std::memset(single.data() + 20, 'S', 60);
    ASSERT_EQ(PCFStoreSingleString(&block, single.data(), a), 0);
    EXPECT_EQ(block->count, 1);
    EXPECT_EQ(block->capacity, 5);
    EXPECT_EQ(Element(block, 0, l), std::string(static_cast<size_t>(l), 'S'));
    // Now 20 + 90 goes past the 80 bytes the structure claims. Only the string's length changes;
    // the structure's own length stays true.
    head[4] = 90; // beyond its structure
    std::memcpy(single.data(), head, sizeof(head));
    EXPECT_NE(PCFStoreSingleString(&block, single.data(), a), 0);
    CSFreeMem(block);
    EXPECT_EQ(CSGetMemStats().liveBlocks, before.liveBlocks);
}

TEST_F(ObjectRecords, StringListParametersAndNoValueEntries) {
    const AttributeDef* names = DlgField(DlgTemplate("A19"), 2020)->attribute;
    uint8_t out[256];
    // Filled with a byte that is not 0, so that the check of out[25] proves that the padding is
    // written and not left over.
    std::memset(out, 0xEE, sizeof(out));
    // 24 header bytes and one string of width 1 make 25, padded to 28. An empty list is sent as
    // one blank and not as a count of 0.
    EXPECT_EQ(PCFStringListParm(names, nullptr, out, 2020, sizeof(out)), 28)
        << "no list: one blank string";
    int32_t w[6];
    std::memcpy(w, out, sizeof(w));
    EXPECT_EQ(w[4], 1);
    EXPECT_EQ(w[5], 1);
    EXPECT_EQ(out[24], ' ');
    EXPECT_EQ(out[25], 0) << "pad bytes are zero";
    // A list block laid out by hand: 8 bytes of head, then three elements of 48. Its parameter
    // needs 24 + 144 = 168 bytes, so it fits into the 256 of out but not into the limit of 100,
    // where the result is 0.
    char buffer[8 + 3 * 48];
    auto* list = reinterpret_cast<PCFNameList*>(buffer);
    list->size = sizeof(buffer);
    list->capacity = 3;
    list->count = 3;
    std::memset(list->elements, 'N', 3 * 48);
    EXPECT_EQ(PCFStringListParm(names, list, out, 2020, sizeof(out)), 24 + 144);
    EXPECT_EQ(PCFStringListParm(names, list, out, 2020, 100), 0) << "does not fit";

    const AttributeDef* header = DlgField(DlgTemplate("A2"), 1575)->attribute;
    // An integer list has four header words, then the values: 16 + 3 * 4 = 28. Both entries of -1
    // are dropped, so the 8 between them has to move to the front and the count falls to 1.
    int32_t parm[7] = {5, 28, 1575, 3, -1, 8, -1};
    PCFDropNoneValue(header, parm);
    EXPECT_EQ(parm[3], 1);
    EXPECT_EQ(parm[4], 8);
    char keywords[64];
    int32_t list2[6] = {5, 24, 1575, 2, 8, 0};
    EXPECT_STREQ(
        PCFValueListKeywords(list2, const_cast<AttributeDef*>(header), keywords, sizeof(keywords)),
        "SYSTEM,NONE");
    // Nine values would need 52 bytes, but the structure still says 24. The result is an empty
    // text, not the two values that are there.
    list2[3] = 9; // more values than the structure holds
    EXPECT_STREQ(
        PCFValueListKeywords(list2, const_cast<AttributeDef*>(header), keywords, sizeof(keywords)),
        "");
}

TEST_F(ObjectRecords, ListEntryItemsAreWalkedWithinTheEntry) {
    DialogTemplate* queues = DlgTemplate("A1");
    // The items of an entry carry no parameter id. Which column an item belongs to follows from
    // its place alone, so it is found by stepping over the items before it, each by its own size.
    ListColumn* columns = queues->listLayout->defaultColumns;
    // Items: the name (a text of 8), the type (an integer), then the others.
    std::vector<uint8_t> items;
    // A text item is 12 bytes and the text, with its length in the second 16-bit word. Addresses
    // are taken only after resize, which may move the buffer.
    auto text = [&](const char* t) {
        uint16_t state = 0x2, n = static_cast<uint16_t>(std::strlen(t));
        size_t at = items.size();
        items.resize(at + 12 + n, 0);
        std::memcpy(&items[at], &state, 2);
        std::memcpy(&items[at + 2], &n, 2);
        std::memcpy(&items[at + 12], t, n);
    };
    auto integer = [&](int32_t v) {
        size_t at = items.size();
        items.resize(at + 14, 0);
        std::memcpy(&items[at + 10], &v, 4);
    };
    // The items are built by hand in this order, so a change of the default columns must stop the
    // test here rather than give confusing values below.
    ASSERT_EQ(columns[0].attribute->parameterId, 2016);
    ASSERT_EQ(columns[1].attribute->parameterId, 20);
    text("SYSTEM.X");
    integer(3);
    int index = -1;
    const AttributeDef* a = nullptr;
    const uint8_t* item =
        PCFFindFieldItem(columns, items.data(), static_cast<int32_t>(items.size()), 20, &index, &a);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(index, 1);
    int32_t v;
    // Copied out rather than read through a pointer: the item starts at byte 20 and its value at
    // byte 30, which is not aligned for a 32-bit integer.
    std::memcpy(&v, item + 10, 4);
    EXPECT_EQ(v, 3);
    // 12 bytes of head and the 8 characters of SYSTEM.X.
    EXPECT_EQ(PCFFieldSize(columns[0].attribute, items.data()), 20);
    // A column beyond the entry's items, and an item that claims more than the entry holds.
    EXPECT_EQ(PCFFindFieldItem(columns, items.data(), static_cast<int32_t>(items.size()),
                               columns[2].attribute->parameterId, &index, &a),
              nullptr);
    // The name item now claims 65520 characters in an entry of 34 bytes. The type behind it can
    // only be reached by stepping over the name, so the search has to end with null.
    uint16_t huge = 0xFFF0;
    std::memcpy(&items[2], &huge, 2);
    EXPECT_EQ(
        PCFFindFieldItem(columns, items.data(), static_cast<int32_t>(items.size()), 20, &index, &a),
        nullptr);
}

// ---------------------------------------------------------------------------------------------
// Reading fields of a dialog

TEST_F(ObjectRecords, FieldsAreReadByParameter) {
    DialogTemplate* queue = DlgTemplate("A0");
    DlgRecord r(queue);
    r.Set(15, "777");
    EXPECT_EQ(PCFGetFieldInt(15, queue, 0, 0, r.record), 777);
    // The 0 for an unknown parameter looks the same as a stored 0. Where the difference matters,
    // PCFFieldValuePtr tells it by giving null.
    EXPECT_EQ(PCFGetFieldInt(3501, queue, 0, 0, r.record), 0) << "no such field";
    EXPECT_EQ(PCFFieldValuePtr(3501, queue, 0, 0, r.record), nullptr);
    EXPECT_NE(PCFFieldValuePtr(15, queue, 0, 0, r.record), nullptr);
    DialogWords dialog;
    std::memset(&dialog, 0, sizeof(dialog));
    dialog.templ = queue;
    dialog.record = r.record;
    // The name comes back as null and not as an empty text until it is set, so a caller has to
    // check the pointer before using it.
    EXPECT_EQ(PCFObjectName(&dialog), nullptr) << "the name is not set";
    r.Set(2016, "APP.IN");
    EXPECT_STREQ(PCFObjectName(&dialog), "APP.IN");
    char text[PCF_FIELD_TEXT_ROOM];
    EXPECT_STREQ(PCFGetFieldText(15, &dialog, text), "777");
    // The dialog id of the system's own dialog commands.
    DialogTemplate* predefined = DlgTemplate("B13");
    DlgRecord p(predefined);
    dialog.templ = predefined;
    dialog.record = p.record;
    // No parameter is passed: the function picks the field itself. For this template the number
    // lands in 10095 and is marked as changed, so it goes out with the next command.
    PCFStoreReplyInt(&dialog, 42);
    EXPECT_EQ(PCFGetFieldInt(10095, predefined, 0, 0, p.record), 42);
    EXPECT_TRUE(p.State(10095) & PCF_ST_CHANGED);
}

} // namespace
