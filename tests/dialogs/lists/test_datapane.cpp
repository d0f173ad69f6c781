// The data pane's content without its window: the display options by keyword and by menu id,
// the message producer with its consumers (only the wanted lines are built, the walk stops
// after them, the copy never leaves its block), the output lines; and the list areas rebuilt
// for a changed column list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cs.h"
#include "datapane.h"
#include "jxapi.h"
#include "listcont.h"
#include "listtest.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Display options

struct WordsCase {
    // One run of keywords: the two option words at the start, the keywords applied in order, and
    // the words expected afterwards. The dialog word always starts at 0.
    const char* name;
    uint32_t first, second;
    std::vector<std::string> keywords;
    uint32_t wantFirst, wantSecond, wantDialog;
};

TEST(DisplayOptions, KeywordsSetTheirBitsOnceAndChooseOneViewAndOneLevel) {
    // The bit stands in the start values and in the expected ones, so the view cases also show
    // that changing the view keeps it. In the first case hex replaces the formatted bit, while
    // this bit and the level 2 stay.
    const uint32_t V = DPO_VIEW_CHOSEN;
    const WordsCase cases[] = {
        {"hex after formatted", DPO_FORMATTED | V | 2, 0, {"hex"}, DPO_HEX | V | 2, 0, 0},
        {"formatted after hex", DPO_HEX | V, 0, {"formatted"}, DPO_FORMATTED | V, 0, 0},
        {"low after high", 3, 0, {"high", "low"}, 1, 0, 0},
        {"a keyword never clears", DPO_OFFSETS, 0, {"offset"}, DPO_OFFSETS, 0, 0},
        {"toggles set",
         0,
         0,
         {"jxmd", "hexch", "xmlauto", "xmlshort", "noascii"},
         DPO_DESCRIPTOR | DPO_HEX_CHARS | DPO_XML_AUTO | DPO_XML_SHORT | DPO_NO_ASCII,
         0,
         0},
        {"the second word", 0, 0, {"igncrlf"}, 0, DPO2_IGNORE_CRLF, 0},
        {"dialog options",
         0,
         0,
         {"noconvert", "noprop"},
         0,
         0,
         DPO_DIALOG_NO_CONVERT | DPO_DIALOG_NO_PROPERTIES},
    };
    for (const WordsCase& c : cases) {
        // The three words are carried from one keyword to the next within a case, so later
        // keywords work on what earlier ones left behind.
        uint32_t first = c.first, second = c.second, dialog = 0;
        for (const std::string& k : c.keywords)
            EXPECT_EQ(GetDisplayOption(k.c_str(), int(k.size()), &first, &second, &dialog), 1)
                << c.name << ": " << k;
        EXPECT_EQ(first, c.wantFirst) << c.name;
        EXPECT_EQ(second, c.wantSecond) << c.name;
        EXPECT_EQ(dialog, c.wantDialog) << c.name;
    }
    // Only a whole keyword is one.
    for (const char* unknown : {"he", "hexx", "HEX", "", "noconv"}) {
        // Starts at 7 rather than 0, so that a keyword wrongly taken would show as a changed word.
        // The names tried are a part of a keyword, a longer one, one in capitals, an empty one and
        // the start of another.
        uint32_t first = 7, second = 0, dialog = 0;
        EXPECT_EQ(GetDisplayOption(unknown, int(strlen(unknown)), &first, &second, &dialog), 0)
            << unknown;
        EXPECT_EQ(first, 7u);
    }
}

TEST(DisplayOptions, MenuIdsToggleAndTheCheckMarksFollow) {
    uint32_t first = DPO_FORMATTED | DPO_VIEW_CHOSEN | 2, second = 0;
    EXPECT_EQ(PCFApplyDisplayMenu(&first, &second, 568), 1);
    // Masking both view bits checks two things at once: hex is set and formatted has been cleared,
    // so exactly one view is chosen.
    EXPECT_EQ(first & (DPO_HEX | DPO_FORMATTED), DPO_HEX);
    EXPECT_TRUE(PCFDisplayOptionChecked(first, second, 568));
    EXPECT_FALSE(PCFDisplayOptionChecked(first, second, 569));
    EXPECT_EQ(PCFApplyDisplayMenu(&first, &second, 572), 1);
    // The level is a small number inside the first word, not a single bit, so it is compared as a
    // value under its mask.
    EXPECT_EQ(first & DPO_LEVEL, 3u);
    EXPECT_TRUE(PCFDisplayOptionChecked(first, second, 572));
    EXPECT_FALSE(PCFDisplayOptionChecked(first, second, 571));
    // A toggle twice is where it began; the character column is checked while its bit is clear.
    EXPECT_TRUE(PCFDisplayOptionChecked(first, second, 737));
    PCFApplyDisplayMenu(&first, &second, 737);
    EXPECT_FALSE(PCFDisplayOptionChecked(first, second, 737));
    PCFApplyDisplayMenu(&first, &second, 737);
    EXPECT_TRUE(PCFDisplayOptionChecked(first, second, 737));
    // This id changes the second option word. Both words go into every call, and the id decides
    // which one is touched.
    PCFApplyDisplayMenu(&first, &second, 775);
    EXPECT_EQ(second, DPO2_IGNORE_CRLF);
    // Menu id 0 and ids that are no display option change nothing.
    uint32_t before = first;
    // The return value tells the caller whether the id was a display option: 1 when it was
    // applied, 0 when it is none.
    EXPECT_EQ(PCFApplyDisplayMenu(&first, &second, 0), 0);
    EXPECT_EQ(PCFApplyDisplayMenu(&first, &second, 617), 0);
    EXPECT_EQ(first, before);
}

// ---------------------------------------------------------------------------------------------
// Producers and consumers

struct Message {
    // A message with its descriptor and data, described by content. The content only points into
    // md and data of this same object, so a Message must not be copied or moved: the copy's
    // content would still point at the first one.
    JXMD md = JXMD_DEFAULT;
    std::vector<uint8_t> data;
    PCFMessageContent content{};
    explicit Message(size_t size, uint32_t options) {
        // The format name is a fixed field of eight characters filled up with blanks, so exactly
        // eight bytes are copied and no terminator.
        memcpy(md.Format, "JXSTR   ", 8);
        md.CodedCharSetId = 850;
        // The data runs through the letters A to Z again and again, which makes each byte
        // predictable from its index.
        for (size_t i = 0; i < size; ++i)
            data.push_back(uint8_t('A' + i % 26));
        // The pointers are taken only after the data is complete, since adding bytes may move the
        // vector's storage.
        content.descriptor = reinterpret_cast<const uint8_t*>(&md);
        content.descriptorLength = sizeof(md);
        content.data = data.data();
        content.dataLength = int32_t(data.size());
        content.options[0] = options;
        content.charsPerLine = 80;
    }
};

// Collects what a paint pass draws. The callback is a plain function, so the collector travels
// through the user pointer. The text is copied by its length and does not rely on a terminator.
struct Drawn {
    std::vector<std::pair<int, std::string>> rows;
    static void Draw(void* user, int row, const char* text, int length, uint32_t) {
        static_cast<Drawn*>(user)->rows.push_back({row, std::string(text, size_t(length))});
    }
};

// Runs the producer with the counting consumer. The end is the largest possible number, so the
// walk is not cut short, and the line reached is the number of lines.
int32_t CountLines(const PCFMessageContent& content) {
    PCFDataPass pass = {};
    pass.consumer = DPC_COUNT;
    pass.end = INT32_MAX;
    PCFProduceMessage(&content, &pass);
    return pass.line;
}

TEST(DataProducer, AHundredThousandBytesInHexPaintOnlyTheVisibleRows) {
    Message m(100000, DPO_HEX | DPO_VIEW_CHOSEN);
    int32_t count = CountLines(m.content);
    // Makes sure that the starting lines tried below exist and lie well apart.
    ASSERT_GT(count, 3000);
    for (int32_t top : {0, 1, 500, count - 10}) {
        Drawn drawn;
        PCFDataPass pass = {};
        pass.consumer = DPC_PAINT;
        pass.first = top;
        pass.firstVisible = top;
        pass.end = top + 10;
        pass.draw = Drawn::Draw;
        pass.user = &drawn;
        EXPECT_EQ(PCFProduceMessage(&m.content, &pass), DPL_STOP) << top;
        ASSERT_EQ(drawn.rows.size(), 10u) << top;
        EXPECT_EQ(pass.built, 10) << "lines before the visible ones pass quietly";
        EXPECT_EQ(pass.line, top + 10) << "the walk stops after the last one";
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(drawn.rows[size_t(i)].first, i);
            EXPECT_FALSE(drawn.rows[size_t(i)].second.empty()) << top + i;
        }
    }
    // The last line holds the end of the data.
    Drawn last;
    PCFDataPass pass = {};
    pass.consumer = DPC_PAINT;
    pass.first = pass.firstVisible = count - 1;
    pass.end = count;
    pass.draw = Drawn::Draw;
    pass.user = &last;
    PCFProduceMessage(&m.content, &pass);
    ASSERT_EQ(last.rows.size(), 1u);
    char tail[3];
    // Two hex digits and the terminator fill the buffer. The last byte has index 99999, and 99999
    // % 26 is 3, so it is 'D' and the text looked for is 44.
    snprintf(tail, sizeof(tail), "%02X", m.data.back());
    EXPECT_NE(last.rows[0].second.find(tail), std::string::npos) << last.rows[0].second;
}

TEST(DataProducer, TheDescriptorComesFirstWithItsOption) {
    Message plain(40, DPO_FORMATTED | DPO_VIEW_CHOSEN | 2);
    Message withMd(40, DPO_FORMATTED | DPO_VIEW_CHOSEN | 2 | DPO_DESCRIPTOR);
    EXPECT_GT(CountLines(withMd.content), CountLines(plain.content) + 5);
    std::vector<char> text(4096);
    PCFDataPass pass = {};
    pass.consumer = DPC_COPY;
    // Only the first three lines are copied, so the heading is found only if the descriptor comes
    // before the data.
    pass.end = 3;
    pass.out = text.data();
    pass.room = text.size();
    PCFProduceMessage(&withMd.content, &pass);
    EXPECT_NE(std::string(text.data()).find("Message Descriptor"), std::string::npos)
        << text.data();
}

TEST(DataConsumers, TheCopyHoldsWhatTheSizeMeasuredAndNeverMoreThanItsBlock) {
    Message m(5000, DPO_HEX | DPO_VIEW_CHOSEN | DPO_OFFSETS);
    // Measuring comes first and copying second, over the same content and the same range;
    // otherwise the measured size would say nothing about the copy.
    PCFDataPass size = {};
    size.consumer = DPC_SIZE;
    size.end = 9999999;
    PCFProduceMessage(&m.content, &size);
    ASSERT_GT(size.size, 0u);
    // The block has 50 bytes to spare and is filled with a non-zero byte, so the zero found after
    // the text must have been written by the copy.
    std::vector<char> block(size.size + 50, '\x7F');
    PCFDataPass copy = {};
    copy.consumer = DPC_COPY;
    copy.end = 9999999;
    copy.out = block.data();
    copy.room = block.size();
    PCFProduceMessage(&m.content, &copy);
    // The written length does not count the terminator, which stands right behind it.
    EXPECT_EQ(copy.written, size.size);
    EXPECT_FALSE(copy.cut);
    EXPECT_EQ(block[copy.written], 0);
    // The content grew after it was measured: the copy stops at its block, ended.
    Message grown(9000, DPO_HEX | DPO_VIEW_CHOSEN | DPO_OFFSETS);
    // The vector is 16 bytes longer than the room given to the pass. These bytes keep their fill
    // value unless something is written past the end.
    std::vector<char> guarded(size.size + 50 + 16, '\x7F');
    PCFDataPass again = {};
    again.consumer = DPC_COPY;
    again.end = 9999999;
    again.out = guarded.data();
    again.room = size.size + 50;
    // The 9000 bytes need more lines than a block measured for 5000 can take, so the copy has to
    // stop early and say so through cut.
    EXPECT_EQ(PCFProduceMessage(&grown.content, &again), DPL_STOP);
    EXPECT_TRUE(again.cut);
    // Strictly less than the room, because the terminator needs a place inside the block too.
    EXPECT_LT(again.written, again.room);
    EXPECT_EQ(guarded[again.written], 0);
    for (size_t i = size.size + 50; i < guarded.size(); ++i)
        EXPECT_EQ(guarded[i], '\x7F') << "written beyond the block at " << i;
}

TEST(DataConsumers, VisibleLinesAreMeasuredApartFromTheWhole) {
    Message m(100000, DPO_HEX | DPO_VIEW_CHOSEN);
    PCFDataPass all = {}, visible = {};
    all.consumer = visible.consumer = DPC_SIZE;
    all.end = 9999999;
    visible.first = 200;
    visible.end = 230;
    PCFProduceMessage(&m.content, &all);
    PCFProduceMessage(&m.content, &visible);
    EXPECT_GT(all.size, 51199u) << "copying all asks first";
    EXPECT_LT(visible.size, 51199u) << "copying the visible lines does not";
    EXPECT_EQ(visible.built, 30);
}

TEST(DataProducer, OutputLinesCarryTheirFlagsAndPassQuietlyBeforeTheFirst) {
    // Each line is a text with its flags; the two heading lines have the flag 1.
    std::vector<PCFOutputLine> lines = {{"AMQ8409: Display Queue details.", 1},
                                        {"   QUEUE(Q1)", 0},
                                        {"   TYPE(QLOCAL)", 0},
                                        {"AMQ8409: Display Queue details.", 1},
                                        {"   QUEUE(Q2)", 0}};
    struct Seen {
        std::vector<std::pair<std::string, uint32_t>> rows;
        static void Draw(void* user, int, const char* text, int length, uint32_t flags) {
            static_cast<Seen*>(user)->rows.push_back({std::string(text, size_t(length)), flags});
        }
    } seen;
    PCFDataPass pass = {};
    pass.consumer = DPC_PAINT;
    pass.first = pass.firstVisible = 3;
    pass.end = 5;
    pass.draw = Seen::Draw;
    pass.user = &seen;
    PCFProduceOutputLines(lines, &pass);
    ASSERT_EQ(seen.rows.size(), 2u);
    EXPECT_EQ(seen.rows[0].first, lines[3].text);
    // Only the lowest bit is compared, so other flags that the producer may add do not matter
    // here.
    EXPECT_EQ(seen.rows[0].second & 0x1, 0x1u) << "a title line";
    EXPECT_EQ(seen.rows[1].second & 0x1, 0u);
    PCFDataPass count = {};
    count.consumer = DPC_COUNT;
    count.end = INT32_MAX;
    PCFProduceOutputLines(lines, &count);
    EXPECT_EQ(count.line, 5);
}

TEST(DataSearch, EveryOccurrenceOfTheSearchTextIsFound) {
    // The first object and the blank after it take ten characters, which puts the second match at
    // 10.
    EXPECT_EQ(PCFSearchRuns("QUEUE(Q1) QUEUE(Q2)", "QUEUE"), (std::vector<size_t>{0, 10}));
    // The search goes on behind a match and not one character further: after the match at 0 it
    // continues at 2, so the overlapping one at 1 is not reported.
    EXPECT_EQ(PCFSearchRuns("aaaa", "aa"), (std::vector<size_t>{0, 2}));
    EXPECT_TRUE(PCFSearchRuns("nothing here", "QUEUE").empty());
    // An empty search text could match at every position; it has to give no match at all.
    EXPECT_TRUE(PCFSearchRuns("anything", "").empty());
}

// ---------------------------------------------------------------------------------------------
// List areas for a changed column list

class RebuiltAreas : public ::testing::Test {
  protected:
    TestColumns columns;
    TestListDialog list{columns.columns};
    // Fills an area with two objects sent in a single reply message, where EndObject separates one
    // from the next. No TYPE value is sent. The test that calls this frees the area itself.
    ListArea* Filled() {
        ReplyBuilder r;
        for (auto [name, depth] : {std::pair{"Q.A", 1}, {"Q.B", 22}}) {
            r.String(TestColumns::NAME, name, 48).Int(TestColumns::DEPTH, depth);
            r.String(TestColumns::DESC, std::string("about ") + name, 64).EndObject();
        }
        return list.Refresh({r.Message(true)});
    }
    // Picks columns by parameter id in the order given. The closing entry without an attribute is
    // required, since PCFRebuildArea gets only a pointer and no count.
    std::vector<ListColumn> Of(std::initializer_list<int32_t> ids) {
        std::vector<ListColumn> out;
        for (int32_t id : ids)
            out.push_back(columns.columns[size_t(columns.Index(id))]);
        out.push_back({nullptr, 0});
        return out;
    }
};

TEST_F(RebuiltAreas, ValuesFollowTheirColumnsAndANewColumnWaitsForItsValue) {
    ListArea* area = Filled();
    ASSERT_NE(area, nullptr);
    // Starts as true, so the check below shows that the flag is written even when no new area is
    // made. A null result here means that the columns already fit, not that something failed.
    bool missing = true;
    std::vector<ListColumn> same(columns.columns);
    EXPECT_EQ(PCFRebuildArea(area, same.data(), &missing), nullptr) << "nothing to change";
    EXPECT_FALSE(missing);

    // Reordered and one left out: every value kept, the name still found.
    std::vector<ListColumn> reordered =
        Of({TestColumns::DESC, TestColumns::NAME, TestColumns::DEPTH});
    ListArea* fresh = PCFRebuildArea(area, reordered.data(), &missing);
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(missing);
    EXPECT_EQ(fresh->columns, 3);
    std::vector<ListEntry*> entries = Entries(fresh);
    ASSERT_EQ(entries.size(), 2u);
    // The columns are now description, name and depth at 0, 1 and 2, and the second entry is Q.B
    // with depth 22. Each value has to move together with its column.
    EXPECT_EQ(FieldText(fresh, entries[1], 0), "about Q.B");
    EXPECT_EQ(FieldText(fresh, entries[1], 1), "Q.B");
    EXPECT_EQ(FieldInt(fresh, entries[1], 2), 22);
    EXPECT_NE(entries[0]->namePosition, 0u);
    // The name field has another place in the rebuilt entry, so its position must have been worked
    // out anew. The text starts 12 bytes into the field.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(entries[0]) + entries[0]->namePosition + 12, 3),
              "Q.A");

    // A column the area never had: an empty value, marked as not received.
    std::vector<ListColumn> more = Of({TestColumns::NAME, TestColumns::TYPE});
    // Built from the rebuilt area, which has no TYPE column, so there is no value to carry over
    // and missing becomes true.
    ListArea* wider = PCFRebuildArea(fresh, more.data(), &missing);
    ASSERT_NE(wider, nullptr);
    EXPECT_TRUE(missing);
    for (ListEntry* e : Entries(wider)) {
        // The whole state is compared, so no other bit may be set for the empty value. The name
        // column is only tested for the one bit it must have.
        EXPECT_EQ(FieldState(wider, e, 1), LF_NOT_RECEIVED);
        EXPECT_NE(FieldState(wider, e, 0) & LF_PRESENT, 0);
    }
    // A rebuild leaves the area it was given in place, so all three exist at this point and each
    // has to be freed.
    CSFreeMem(wider);
    CSFreeMem(fresh);
    CSFreeMem(area);
}

} // namespace

namespace {

TEST(DataTextPosition, EachFormOfTheActiveField) {
    // The list kind decides how much is printed after the label. Kind 2 gives the element, the
    // number of items and the maximum: I1, 2 and 8. Kind 1 gives only the element, and kind 0
    // nothing but the label. Without a label the text ends after the two scroll parts, with their
    // trailing blank and no field number.
    struct Row {
        const char* label;
        int listKind, element, count, capacity, line;
        const char* expected;
    } rows[] = {
        {nullptr, 0, 0, 0, 0, 0, "Scr(3,40,10) Scr(7,120,25) "},
        {"Names", 2, 1, 2, 8, 14, "Scr(3,40,10) Scr(7,120,25) Names(I1,Items(2),Max(8)) F14"},
        {"Names", 1, 0, 0, 0, 14, "Scr(3,40,10) Scr(7,120,25) Names(I0) F14"},
        {"Max Q Depth", 0, 0, 0, 0, 5, "Scr(3,40,10) Scr(7,120,25) Max Q Depth F5"},
    };
    for (const Row& r : rows) {
        // The members are filled by position, so this order has to match the declaration of
        // PCFTextPosition. The two scroll triples are the same for every row, which leaves the
        // label and list values as the only cause of a different text.
        PCFTextPosition p = {{3, 40, 10}, {7, 120, 25}, r.label,    r.listKind,
                             r.element,   r.count,      r.capacity, r.line};
        EXPECT_EQ(PCFTextPositionText(p), r.expected);
    }
}

} // namespace
