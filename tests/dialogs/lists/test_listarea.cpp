// List areas filled from list replies: one object per message and several per message, every
// parameter type, values cut to their columns, and replies that do not hold what their
// structures claim, which are refused whole.
#include <gtest/gtest.h>

#include <cstring>

#include "cs.h"
#include "csprofile.h"
#include "listtest.h"
#include "replyparm.h"

namespace {

// Shared ground for the list area tests: a test replies through the dialog, takes the finished
// area back and reads its entries by column. The area is the test's to free with CSFreeMem.
class ListAreas : public ::testing::Test {
  protected:
    // Declared before the dialog because members are built in declaration order and the dialog is
    // given these columns.
    TestColumns columns;
    TestListDialog list{columns.columns};
    // Replies name a column by parameter id, while the area's fields are read by column index;
    // this turns the one into the other.
    int Col(int32_t id) { return columns.Index(id); }
};

// One object with its name first, so the name's structure starts right behind the 36-byte header,
// which the malformed replies below rely on. The builder is returned unfinished so that each test
// picks its own Message arguments.
ReplyBuilder Queue(const std::string& name, int32_t depth) {
    ReplyBuilder r;
    r.String(TestColumns::NAME, name, 48).Int(TestColumns::DEPTH, depth).Int(TestColumns::TYPE, 1);
    return r;
}

TEST_F(ListAreas, OneObjectPerMessageAndSeveralPerMessageGiveTheSameEntries) {
    // Only the last message is marked as the final one; the earlier two leave the list open for
    // more objects.
    ListArea* single = list.Refresh({Queue("Q.A", 1).Message(false), Queue("Q.B", 2).Message(false),
                                     Queue("Q.C", 3).Message(true)});
    ReplyBuilder several;
    // Only the first element spells out its type; the other braces are converted to that same
    // pair.
    for (auto [name, depth] : {std::pair{"Q.A", 1}, {"Q.B", 2}, {"Q.C", 3}}) {
        several.String(TestColumns::NAME, name, 48).Int(TestColumns::DEPTH, depth);
        // Here the last object is closed as well, and the expected size of 3 shows that a closing
        // end adds no empty fourth entry.
        several.Int(TestColumns::TYPE, 1).EndObject();
    }
    ListArea* packed = list.Refresh({several.Message(true)});
    for (ListArea* area : {single, packed}) {
        ASSERT_NE(area, nullptr);
        EXPECT_EQ(area->columns, 9);
        std::vector<ListEntry*> entries = Entries(area);
        ASSERT_EQ(entries.size(), 3u);
        for (uint32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(entries[i]->index, i);
            EXPECT_EQ(entries[i]->side, &list.dialog.sideA);
            EXPECT_EQ(FieldText(area, entries[i], Col(TestColumns::NAME)),
                      std::string("Q.") + char('A' + i))
                << "blanks are cut";
            EXPECT_EQ(FieldInt(area, entries[i], Col(TestColumns::DEPTH)), int32_t(i + 1));
            EXPECT_NE(entries[i]->namePosition, 0u);
            // No reply sent a description, so the column shows its text for a missing value.
            EXPECT_EQ(FieldText(area, entries[i], Col(TestColumns::DESC)), "<none>");
        }
        // Entries start after 22 fixed bytes and one 36-byte column copy for each of the 9
        // columns, at 36 * 9 + 22 = 346 bytes from the base.
        EXPECT_EQ(PCFAreaFirstEntry(area),
                  reinterpret_cast<ListEntry*>(PCFAreaBase(area) + 36 * 9 + 22));
        CSFreeMem(area);
    }
}

TEST_F(ListAreas, EachParameterTypeFillsItsColumn) {
    // Each name has 19 characters, 20 with its separator, so sixty come to about 1200 and run well
    // past the 500 at which a list value stops.
    std::vector<std::string> sixty;
    for (int i = 0; i < 60; ++i)
        sixty.push_back("CLUSTER.NAME." + std::to_string(100000 + i));
    std::vector<uint8_t> id(24, 0xAB);
    // Trailing NULs are not shown: 16 of the 24 bytes remain, at two digits each.
    std::fill(id.begin() + 16, id.end(), 0);
    ReplyBuilder r;
    // The own bytes carry an explicit length of 10, which takes in the control character, shown as
    // a dot, and the two trailing blanks, which are cut.
    r.String(TestColumns::NAME, "Q.TYPES", 48)
        .String(TestColumns::DESC, "text with a tail \t\n", 64)
        .StringList(TestColumns::NAMES, sixty, 20)
        .Bytes(TestColumns::ID, id)
        .OwnBytes(TestColumns::TEXT, std::string("hi\x01there  ", 10))
        .IntList(TestColumns::LIST, {7, 0, 7})
        .Int(TestColumns::MISSING, 5) // a column the platform does not have
        .Int(TestColumns::TYPE, 2);
    ListArea* area = list.Refresh({r.Message()});
    ASSERT_NE(area, nullptr);
    std::vector<ListEntry*> e = Entries(area);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(FieldText(area, e[0], Col(TestColumns::DESC)), "text with a tail");
    std::string names = FieldText(area, e[0], Col(TestColumns::NAMES));
    EXPECT_EQ(names.back(), '+') << "a list value stops after 500 characters";
    EXPECT_GT(names.size(), 500u);
    EXPECT_LT(names.size(), 530u);
    // The literal is split because a C directly after \x05 would be read as one more hexadecimal
    // digit of the escape.
    EXPECT_EQ(names.substr(0, 21), "CLUSTER.NAME.100000\x05"
                                   "C");
    EXPECT_EQ(FieldState(area, e[0], Col(TestColumns::NAMES)), LF_PRESENT | LF_SEPARATED);
    std::string hex;
    for (int i = 0; i < 16; ++i)
        hex += "AB";
    EXPECT_EQ(FieldText(area, e[0], Col(TestColumns::ID)), hex)
        << "24 bytes whose last 8 are NUL give 32 hexadecimal digits";
    EXPECT_EQ(FieldText(area, e[0], Col(TestColumns::TEXT)), "hi.there");
    ListFieldView v;
    ASSERT_TRUE(PCFEntryField(area, e[0], Col(TestColumns::LIST), &v));
    // Of 7, 0, 7 only the 0 goes; the repeated 7 is kept, so values are not merged.
    EXPECT_EQ(v.listCount, 2) << "the value standing for none is dropped";
    EXPECT_EQ(FieldState(area, e[0], Col(TestColumns::MISSING)), 0);
    // The type was sent after the parameter without a column, so its value shows that reading went
    // on past the skipped one.
    EXPECT_EQ(FieldInt(area, e[0], Col(TestColumns::TYPE)), 2);
    CSFreeMem(area);
}

// "Predict Hexadecimal characters": bytes shown as text are read as EBCDIC when that gives
// more readable characters, for short values only.
TEST_F(ListAreas, BytesShownAsTextArePredictedAsEbcdicWhenThatReadsBetter) {
    // In the first two rows only 0x40 is printable as ASCII, while all five bytes read as EBCDIC
    // give "ABC 1". The last two rows sit on either side of the length limit: 150 bytes are still
    // predicted, 151 are not.
    struct Row {
        std::string bytes;
        bool predict;
        std::string shown;
    } rows[] = {
        {"\xC1\xC2\xC3\x40\xF1", false, "...@."},                // plain: what is printable
        {"\xC1\xC2\xC3\x40\xF1", true, "ABC 1"},                 // EBCDIC reads better
        {"plain text", true, "plain text"},                      // ASCII stays
        {std::string(151, '\xC1'), true, std::string(151, '.')}, // too long to predict
        {std::string(150, '\xC1'), true, std::string(150, 'A')},
    };
    // The options are shared with the other tests in the program, so the settings are put back
    // after the loop.
    uint32_t saved = AppOptions.settings;
    for (const Row& row : rows) {
        // The bit is set or cleared for each row, so no row depends on the one before it; the
        // other settings stay as they were.
        if (row.predict)
            AppOptions.settings |= SET_PREDICT_HEX;
        else
            AppOptions.settings &= ~SET_PREDICT_HEX;
        ReplyBuilder r;
        r.String(TestColumns::NAME, "Q.BYTES", 48).OwnBytes(TestColumns::TEXT, row.bytes);
        ListArea* area = list.Refresh({r.Message()});
        ASSERT_NE(area, nullptr);
        std::vector<ListEntry*> e = Entries(area);
        ASSERT_EQ(e.size(), 1u);
        EXPECT_EQ(FieldText(area, e[0], Col(TestColumns::TEXT)), row.shown)
            << row.bytes.size() << " bytes, predict " << row.predict;
        CSFreeMem(area);
    }
    AppOptions.settings = saved;
}

TEST_F(ListAreas, OversizedValuesAreCutToTheirColumnsAndTheAreaStaysWhole) {
    ReplyBuilder r;
    r.String(TestColumns::NAME, "Q.BIG", 48)
        .String(TestColumns::DESC, std::string(60000, 'd'))        // 64 characters at most
        .Bytes(TestColumns::ID, std::vector<uint8_t>(30000, 0x5A)) // 24 bytes at most
        .OwnBytes(TestColumns::TEXT, std::string(40000, 'x'));     // no length: the limit
    // The small objects behind the big one show that the reader steps over the full length of a
    // cut value and still finds the next structure.
    for (int i = 0; i < 3; ++i)
        r.EndObject().String(TestColumns::NAME, "Q.NEXT" + std::to_string(i), 48);
    ListArea* area = list.Refresh({r.Message()});
    ASSERT_NE(area, nullptr);
    std::vector<ListEntry*> e = Entries(area);
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(FieldText(area, e[0], Col(TestColumns::DESC)), std::string(64, 'd'));
    // None of the 24 bytes kept is NUL, so all of them show, as 48 digits.
    EXPECT_EQ(FieldText(area, e[0], Col(TestColumns::ID)).size(), 48u);
    EXPECT_EQ(FieldText(area, e[0], Col(TestColumns::TEXT)).size(), size_t(LIST_TEXT_LIMIT));
    EXPECT_EQ(FieldText(area, e[3], Col(TestColumns::NAME)), "Q.NEXT2");
    // About 130000 bytes were sent, so this checks that the area's own account of its size still
    // holds after the cutting.
    EXPECT_LE(area->used, area->allocated);
    CSFreeMem(area);
}

// Replies whose structures claim more than the message holds are refused before anything of
// them is stored; the request's earlier objects stay.
TEST_F(ListAreas, MalformedRepliesAreRefusedWhole) {
    // The message is taken by value, so the cut is made on a copy. The header keeps its parameter
    // count while the last structure loses its end.
    auto withTail = [](std::vector<uint8_t> m, size_t cut) {
        m.resize(m.size() - cut);
        return m;
    };
    std::vector<uint8_t> lengthBeyond = Queue("Q.X", 1).Message(false);
    int32_t huge = 4096;
    std::memcpy(lengthBeyond.data() + 36 + 4, &huge, 4); // the string's structure length
    // The count sits 12 bytes into a list structure. A claim of 1000 integers would need 4000
    // bytes where only two integers follow.
    std::vector<uint8_t> countBeyond = ReplyBuilder().IntList(TestColumns::LIST, {1, 2}).Message();
    int32_t many = 1000;
    std::memcpy(countBeyond.data() + 36 + 12, &many, 4);
    // Length and size agree here, so the type alone is at fault, and the result is 1007 instead of
    // the malformed one.
    std::vector<uint8_t> unknownType =
        ReplyBuilder().Raw({7, 0, 0, 0, 16, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}).Message();
    std::vector<uint8_t> textBeyond = Queue("Q.X", 1).Message(false);
    int32_t structure;
    std::memcpy(&structure, textBeyond.data() + 36 + 4, 4);
    // A string structure has 20 bytes before its text, so one of 68 bytes has room for 48 and the
    // claim becomes 49, the smallest length that must be refused.
    int32_t text = structure - 20 + 1; // one byte more than the structure holds
    std::memcpy(textBeyond.data() + 36 + 16, &text, 4);
    std::vector<uint8_t> negativeText = Queue("Q.X", 1).Message(false);
    // A check for too large a length alone would let a negative one through.
    text = -1;
    std::memcpy(negativeText.data() + 36 + 16, &text, 4);
    // All 16 bytes are present and only the stated length of 12 is wrong, so the refusal cannot
    // come from the message ending early.
    std::vector<uint8_t> shortInteger =
        ReplyBuilder().Raw({3, 0, 0, 0, 12, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}).Message();
    // The stated 18 bytes fit in the 24 supplied and exceed an integer's 16, which leaves the
    // alignment as the only thing wrong.
    std::vector<uint8_t> unalignedInteger =
        ReplyBuilder()
            .Raw({3, 0, 0, 0, 18, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})
            .Message();
    struct Case {
        const char* what;
        std::vector<uint8_t> message;
        int result;
    } cases[] = {
        {"truncated: the count promises more parameters", Queue("Q.X", 1).Message(false, 0, 5),
         PCF_REPLY_MALFORMED},
        {"truncated in the middle of a structure", withTail(Queue("Q.X", 1).Message(false), 6),
         PCF_REPLY_MALFORMED},
        {"a structure length beyond the message", lengthBeyond, PCF_REPLY_MALFORMED},
        {"a list count beyond its structure", countBeyond, PCF_REPLY_MALFORMED},
        {"shorter than its header", std::vector<uint8_t>(20, 0), PCF_REPLY_MALFORMED},
        {"a type no reader knows", unknownType, 1007},
        {"a string length beyond its structure", textBeyond, PCF_REPLY_MALFORMED},
        {"a negative string length", negativeText, PCF_REPLY_MALFORMED},
        {"an integer structure shorter than an integer's", shortInteger, PCF_REPLY_MALFORMED},
        {"an integer structure length not a multiple of four", unalignedInteger,
         PCF_REPLY_MALFORMED},
    };
    for (const Case& c : cases) {
        // Each case runs as a request of its own, since an area is keyed by the sequence of the
        // request it was started for.
        list.dialog.sideA.requestSequence++;
        std::vector<uint8_t> first = Queue("Q.FIRST", 1).Message(false);
        // A good reply goes first, so there is a stored object that the refused reply could
        // damage.
        ASSERT_EQ(PCFAddToListArea(&list.dialog, &list.dialog.sideA, nullptr, first.data(),
                                   static_cast<int32_t>(first.size())),
                  0);
        EXPECT_EQ(PCFAddToListArea(&list.dialog, &list.dialog.sideA, nullptr, c.message.data(),
                                   static_cast<int32_t>(c.message.size())),
                  c.result)
            << c.what;
        ASSERT_NE(list.dialog.sideA.pendingArea, nullptr);
        EXPECT_EQ(list.dialog.sideA.pendingArea->count, 1) << c.what;
        EXPECT_EQ(list.TakePostedArea(), nullptr) << c.what << ": the list was not completed";
        // No final reply arrived, so the list is completed by hand; only then is the area posted,
        // holding just the good object.
        PCFListComplete(&list.dialog, &list.dialog.sideA);
        ListArea* area = list.TakePostedArea();
        ASSERT_NE(area, nullptr);
        EXPECT_EQ(Entries(area).size(), 1u);
        CSFreeMem(area);
    }
}

TEST_F(ListAreas, AnErrorReplyCompletesTheListWithWhatWasStored) {
    // The reply is final and carries a reason but no object, so the area must still arrive, with
    // its columns and no entries.
    ListArea* area = list.Refresh({ReplyBuilder().Message(true, 2085)});
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->count, 0);
    EXPECT_EQ(area->columns, 9);
    EXPECT_EQ(area->used, 36u * 9 + 22);
    CSFreeMem(area);
}

TEST_F(ListAreas, TheNextAreaIsSizedByTheLastAndKeepsTheSortColumn) {
    ListArea* first = list.Refresh({Queue("Q.A", 1).Message()});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->allocated, 4096u) << "a first small list";
    int depth = Col(TestColumns::DEPTH);
    // Two columns are marked as sorted on purpose, to see which one the next area takes over.
    PCFAreaColumns(first)[depth].columnWord |= COL_SORT_UP;
    PCFAreaColumns(first)[Col(TestColumns::NAME)].columnWord |= 0x8;
    // The area becomes the list on show, which is where the next area looks for its sort order.
    list.dialog.sideA.currentArea = first;
    EXPECT_EQ(list.dialog.sideA.nextAreaSize, int32_t(first->used + 1024));
    ListArea* second = list.Refresh({Queue("Q.A", 1).Message()});
    ASSERT_NE(second, nullptr);
    // The wanted size is rounded up to whole 1024s: with 500 bytes used, 1524 becomes 2048.
    EXPECT_EQ(second->allocated, (first->used + 1024 + 1023) / 1024 * 1024);
    ListColumnCopy* columns = PCFAreaColumns(second);
    EXPECT_EQ(columns[Col(TestColumns::NAME)].columnWord & 0xC, 0x8)
        << "the first sorted column of the list on show gives the order";
    EXPECT_EQ(columns[depth].columnWord & 0xC, 0);
    CSFreeMem(second);
}

TEST_F(ListAreas, AStaleAreaOfAnEarlierRequestIsStartedAgain) {
    // This reply is not final, so its area stays pending when the refresh below starts. Had it
    // been continued, Q.OLD would appear as a second entry.
    std::vector<uint8_t> part = Queue("Q.OLD", 1).Message(false);
    ASSERT_EQ(PCFAddToListArea(&list.dialog, &list.dialog.sideA, nullptr, part.data(),
                               static_cast<int32_t>(part.size())),
              0);
    ListArea* area = list.Refresh({Queue("Q.NEW", 2).Message()});
    ASSERT_NE(area, nullptr);
    std::vector<ListEntry*> e = Entries(area);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(FieldText(area, e[0], Col(TestColumns::NAME)), "Q.NEW");
    // The key ties the area to the newest request, not to the one that left the pending area
    // behind.
    EXPECT_EQ(area->key, list.dialog.sideA.requestSequence);
    CSFreeMem(area);
}

} // namespace
