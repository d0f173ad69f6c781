// The formatter's output routines: hex layout and dumps, text lines, string values, value
// names and flag lines.
#include "fapcollect.h"
#include "csmem.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Runs the formatting routines over small byte patterns and compares the results with lines worked
// out by hand. The routines that emit lines get an FAPLineInfo with options and width plus a
// FapCollector, whose callback records each line's text, offset, length and flags and can answer
// with stop, fold or unfold. The line info also carries results back, such as the bytes per line,
// the fold state and the line buffer pointer, so a test that passes the same one twice sees what
// the first call left in it.
std::vector<uint8_t> Counting(int n, int from = 0) {
    std::vector<uint8_t> data(n);
    for (int i = 0; i < n; i++)
        data[i] = (uint8_t)(from + i);
    return data;
}

// The width, options and gap go in; the other fields are what CSHexDumpLayout must return or leave
// in the line info. A gap of 0 asks for the default, which comes back as 2, or stays 0 when there
// is no character column.
struct LayoutCase {
    int width;
    uint32_t options;
    int gap;
    int bytesPerLine;
    int spare;
    int gapAfter;
    int widthAfter;
};

TEST(FapHexLayout, BytesPerLineAndSpareColumnsForWidthsInAndOutOfStepWithFour) {
    // An offset takes 10 columns, so width 80 leaves 70: 20 bytes need 40 hex digits, a gap of 2
    // and 20 characters, 62 in all, and 8 are spare. Width 83 leaves 73, one short of the 74 that
    // 24 bytes need, so the extra columns only add to the spare ones. Width 0 becomes 80, width 5
    // is raised to 20 and a huge width is cut to FAP_MAX_LINE_WIDTH.
    const LayoutCase cases[] = {
        {80, FAPO_OFFSETS, 0, 20, 8, 2, 80},
        {80, FAPO_NO_CHARS, 0, 40, 0, 0, 80},
        {80, FAPO_GROUP, 0, 24, 2, 2, 80},
        {80, FAPO_GROUP | FAPO_NO_CHARS, 0, 32, 0, 0, 80},
        {81, FAPO_OFFSETS, 0, 20, 9, 2, 81},
        {83, FAPO_OFFSETS, 0, 20, 11, 2, 83},
        {82, 0, 3, 24, 7, 3, 82},
        {0, FAPO_OFFSETS, 0, 20, 8, 2, 80},
        {5, 0, 0, 4, 6, 2, 20},
        {21, FAPO_OFFSETS | FAPO_GROUP, 0, 4, 2, 2, 21},
        {100000, FAPO_NO_CHARS, 0, FAP_MAX_LINE_WIDTH / 8 * 4, 0, 0, FAP_MAX_LINE_WIDTH},
    };
    for (const LayoutCase& c : cases) {
        FAPLineInfo li = FapLineInfo(c.options, c.width);
        // The one row with a gap of its own has 3 at width 82: 48 digits, the gap and 24
        // characters take 75 columns and leave 7.
        li.charGap = c.gap;
        EXPECT_EQ(CSHexDumpLayout(&li), c.bytesPerLine) << "width " << c.width;
        EXPECT_EQ(li.spareColumns, c.spare) << "width " << c.width;
        EXPECT_EQ(li.charGap, c.gapAfter) << "width " << c.width;
        EXPECT_EQ(li.lineWidth, c.widthAfter) << "width " << c.width;
    }
}

// The layout picks multiples of four by itself, but a count already set, even 6, must come back
// unchanged. The width of 0 is still replaced by 80.
TEST(FapHexLayout, AGivenBytesPerLineIsKept) {
    FAPLineInfo li = FapLineInfo(0, 0);
    li.bytesPerLine = 6;
    EXPECT_EQ(CSHexDumpLayout(&li), 6);
    EXPECT_EQ(li.lineWidth, 80);
}

TEST(FapHexDump, TwentyBytesAtSixteenALineMakeTwoLinesTheSecondPadded) {
    FAPLineInfo li = FapLineInfo(0);
    // With layoutGiven set, the dump takes bytesPerLine and charGap from here instead of working
    // them out from the width.
    li.layoutGiven = 1;
    li.bytesPerLine = 16;
    li.charGap = 2;
    std::vector<uint8_t> data = Counting(20, 0x30);
    FapCollector c;
    EXPECT_EQ(CSHexDump(&c, data.data(), &li, FapCollector::Callback, 20), 0);
    ASSERT_EQ(c.lines.size(), 2u);
    EXPECT_EQ(c.lines[0].text, "303132333435363738393A3B3C3D3E3F  0123456789:;<=>?");
    // Only 4 of 16 bytes are left, so the 12 missing ones become 24 blanks in the hex part and 12
    // in the character part. Both columns then line up with the line above.
    EXPECT_EQ(c.lines[1].text, "40414243" + std::string(24, ' ') + "  @ABC" + std::string(12, ' '));
    EXPECT_EQ(c.lines[1].lineOffset, 16);
    EXPECT_EQ(c.lines[1].dataLength, 4);
    EXPECT_EQ(c.lines[1].valueColumn, 0);
    ASSERT_NE(c.lines[0].field, nullptr);
    EXPECT_STREQ(c.lines[0].field->label, "HEX");
}

TEST(FapHexDump, OffsetsGroupingAndNoCharacterColumn) {
    FAPLineInfo li = FapLineInfo(FAPO_OFFSETS | FAPO_GROUP | FAPO_NO_CHARS, 40);
    std::vector<uint8_t> data = Counting(18);
    FapCollector c;
    CSHexDump(&c, data.data(), &li, FapCollector::Callback, 18);
    // 30 columns after the offset hold 3 groups of 9: 12 bytes a line.
    ASSERT_EQ(c.lines.size(), 2u);
    EXPECT_EQ(c.lines[0].text, "+00000000 00010203 04050607 08090A0B");
    // The 6 remaining bytes are padded to the full 26 columns of three groups. The offset is that
    // of the line's first byte, 12, and the value starts at column 10, after the plus sign, eight
    // digits and a blank.
    EXPECT_EQ(c.lines[1].text, "+0000000C 0C0D0E0F 1011             ");
    EXPECT_EQ(c.lines[1].valueColumn, 10);
}

// Seventy-six widths in a row cover every remainder by four for each set of options. The range
// starts at 26 because the layout never goes below 4 bytes: with offsets and characters these need
// 10 + 8 + 2 + 4 = 24 columns, more than a width such as 21 offers.
TEST(FapHexDump, EveryLineFitsItsWidthWhetherOrNotTheWidthIsAMultipleOfFour) {
    std::vector<uint8_t> data = Counting(300);
    const uint32_t layouts[] = {0,
                                FAPO_OFFSETS,
                                FAPO_GROUP,
                                FAPO_OFFSETS | FAPO_GROUP,
                                FAPO_NO_CHARS,
                                FAPO_OFFSETS | FAPO_GROUP | FAPO_NO_CHARS};
    for (uint32_t options : layouts) {
        for (int width = 26; width <= 101; width++) {
            FAPLineInfo li = FapLineInfo(options, width);
            FapCollector c;
            CSHexDump(&c, data.data(), &li, FapCollector::Callback, (int32_t)data.size());
            ASSERT_FALSE(c.lines.empty());
            int shown = 0;
            for (const FapLine& line : c.lines) {
                EXPECT_LE((int)line.text.size(), width)
                    << "options " << options << " width " << width;
                shown += line.dataLength;
            }
            // The line lengths must add up to the whole input, so a layout cannot fit its width by
            // dropping bytes.
            EXPECT_EQ(shown, 300);
            EXPECT_EQ(li.bytesPerLine % 4, 0);
        }
    }
}

TEST(FapHexDump, GivenBytesPerLineNotAMultipleOfFourKeepsTheCharacterColumnInPlace) {
    FAPLineInfo li = FapLineInfo(FAPO_GROUP);
    li.layoutGiven = 1;
    li.bytesPerLine = 6;
    li.charGap = 2;
    std::vector<uint8_t> data = Counting(8, 0x41);
    FapCollector c;
    CSHexDump(&c, data.data(), &li, FapCollector::Callback, 8);
    ASSERT_EQ(c.lines.size(), 2u);
    EXPECT_EQ(c.lines[0].text, "41424344 4546  ABCDEF");
    // Two bytes fill 4 of the 13 hex columns that six grouped bytes take. Nine blanks of padding
    // and the gap of 2 put GH under AB.
    EXPECT_EQ(c.lines[1].text, "4748           GH    ");
}

// A negative length means that the length is to be taken from lastBuffer. The two vectors have
// equal contents but different addresses, so the refusal of the second shows that the pointer is
// compared and not the bytes.
TEST(FapHexDump, NegativeLengthTakesTheLastBufferOnlyWhenItHoldsTheSameData) {
    std::vector<uint8_t> data = Counting(8);
    std::vector<uint8_t> other = Counting(8);
    FAPBuffer last = {8, data.data()};
    FAPLineInfo li = FapLineInfo(0);
    li.lastBuffer = &last;
    FapCollector c;
    EXPECT_EQ(CSHexDump(&c, other.data(), &li, FapCollector::Callback, -1), 99);
    EXPECT_TRUE(c.lines.empty());
    EXPECT_EQ(CSHexDump(&c, data.data(), &li, FapCollector::Callback, -1), 0);
    EXPECT_EQ(c.lines.size(), 1u);
    li.lastBuffer = nullptr;
    EXPECT_EQ(CSHexDump(&c, data.data(), &li, FapCollector::Callback, -1), 99);
    // A length of 0 is valid and succeeds without a line, unlike a negative length that cannot be
    // resolved, which gives 99.
    EXPECT_EQ(CSHexDump(&c, data.data(), &li, FapCollector::Callback, 0), 0);
    EXPECT_EQ(c.lines.size(), 1u);
}

TEST(FapHexDump, StopEndsTheDumpAndTheLineBufferIsReturned) {
    std::vector<uint8_t> data = Counting(100);
    FAPLineInfo li = FapLineInfo(0);
    FapCollector c;
    // The callback's answer to the second line ends the dump, so two lines are collected and the
    // stop code becomes the return value.
    c.answer = [](size_t index, const std::string&) { return index == 1 ? FAP_STOP : FAP_GO_ON; };
    CSMemStatsRec before = CSGetMemStats();
    EXPECT_EQ(CSHexDump(&c, data.data(), &li, FapCollector::Callback, 100), FAP_STOP);
    EXPECT_EQ(c.lines.size(), 2u);
    // The line info came without a buffer, so the dump has to get one and give it back on the
    // early exit too. The pointer is cleared and the count of live blocks is as before.
    EXPECT_EQ(li.state.lineBuffer, nullptr);
    EXPECT_EQ(CSGetMemStats().liveBlocks, before.liveBlocks);
}

TEST(FapHexDump, FoldedLinesReachTheCallbackWithoutTextUntilUnfolded) {
    std::vector<uint8_t> data = Counting(80);
    FAPLineInfo li = FapLineInfo(FAPO_FOLDED | FAPO_NO_CHARS);
    FapCollector c;
    // The answer comes after a line has been delivered, so unfolding at the second and last line
    // leaves both texts empty. It shows only in the line info: the folded option is cleared and
    // FAPL_OPEN is set.
    c.answer = [](size_t index, const std::string&) { return index == 1 ? FAP_UNFOLD : FAP_GO_ON; };
    CSHexDump(&c, data.data(), &li, FapCollector::Callback, 80);
    ASSERT_EQ(c.lines.size(), 2u);
    EXPECT_EQ(c.lines[0].text, "");
    EXPECT_EQ(c.lines[1].text, "");
    EXPECT_EQ(li.options & FAPO_FOLDED, 0u);
    EXPECT_NE(li.lineFlags & FAPL_OPEN, 0u);
    c.lines.clear();
    // The same line info is used again and now starts unfolded. Folding at the first line lets
    // that line keep its text and empties the next one.
    c.answer = [](size_t, const std::string&) { return FAP_FOLD; };
    CSHexDump(&c, data.data(), &li, FapCollector::Callback, 80);
    EXPECT_NE(c.lines[0].text, "");
    EXPECT_EQ(c.lines[1].text, "");
    EXPECT_EQ(li.lineFlags & FAPL_OPEN, 0u);
}

// The width of 24 less the indent of 2 leaves 22 columns, and the text is cut at 20 characters
// without regard to words, so a chunk may begin or end with a blank. The empty line between the
// two line feeds gives no output line.
TEST(FapTextLines, LinesBreakAtLineEndsAndAtTheChunkWidth) {
    std::string text = "first line\r\nsecond\n\nthird is longer than the chunk width of this";
    std::vector<uint8_t> data = FapBytes(text);
    FAPLineInfo li = FapLineInfo(0, 24);
    FapCollector c;
    FAPTextLines(10, &li, FapCollector::Callback, &c, data.data(), 2, (int32_t)data.size(),
                 data.data());
    EXPECT_EQ(c.Text(), "  first line\n"
                        "  second\n"
                        "  third is longer than\n"
                        "   the chunk width of \n"
                        "  this\n");
    // Offsets count the line ends as well: 10 characters, a carriage return and a line feed.
    EXPECT_EQ(c.lines[1].lineOffset, 12);
}

TEST(FapTextLines, OffsetsMinimumWidthNonPrintablesAndNoBreakOption) {
    // The literal is split because a hex escape takes in all hex digits that follow, and the e and
    // f of the alphabet would become part of it.
    std::vector<uint8_t> data = FapBytes("ab\ncd\x01"
                                         "efghijklmnopqrstuvwxyz");
    // Width 20 less 10 columns of offset leaves room for 10 characters, but the minimum of 12
    // passed below wins. The offsets therefore step by 12, from 4 to 0x10 to 0x1C. Without breaks
    // the line feed shows as a dot, just like the byte 1.
    FAPLineInfo li = FapLineInfo(FAPO_OFFSETS, 20);
    li.extraOptions = FAPX_TEXT_NO_BREAK;
    FapCollector c;
    FAPTextLines(12, &li, FapCollector::Callback, &c, data.data() - 4, 0, (int32_t)data.size(),
                 data.data());
    EXPECT_EQ(c.Text(), "+00000004 ab.cd.efghij\n"
                        "+00000010 klmnopqrstuv\n"
                        "+0000001C wxyz\n");
}

// The bits 0x01 and 0x04 are left out so that a value can hold an unknown flag, and the row for
// 0x10 has an empty description to test the fallback. The row with null names ends the table.
const FAPValueRow flagRows[] = {
    {0x02, "JXTEST_TWO", "Two"},
    {0x08, "JXTEST_EIGHT", "Eight"},
    {0x10, "JXTEST_SIXTEEN", ""},
    {0, nullptr, nullptr},
};
const FAPField flagField = {"Flags        :", FAPT_FLAGS, 4, flagRows, {}};
// Shares the rows with flagField but is one byte wide, so its flags print with two hex digits
// instead of eight.
const FAPField flag8Field = {"Flags        :", FAPT_FLAGS8, 1, flagRows, {}};

std::vector<std::string> FlagLines(const FAPField& field, uint32_t value, uint32_t options = 0) {
    FAPLineInfo li = FapLineInfo(options);
    FapCollector c;
    // The 14 is the column where the values start, which is why the expected lines begin with 14
    // blanks.
    FAPFlagLines(&c, &field, &li, FapCollector::Callback, value, 14);
    std::vector<std::string> texts;
    for (const FapLine& line : c.lines)
        texts.push_back(line.text);
    return texts;
}

TEST(FapFlagLines, OneLinePerKnownFlagAndTheRestUnrecognised) {
    std::string pad(14, ' ');
    EXPECT_EQ(FlagLines(flagField, 0x0A),
              (std::vector<std::string>{pad + "00000002 Two", pad + "00000008 Eight"}));
    EXPECT_EQ(FlagLines(flagField, 0x0B),
              (std::vector<std::string>{pad + "00000002 Two", pad + "00000008 Eight",
                                        pad + "00000001 ** Unrecognised **"}));
    // 0x13 is 0x10 + 0x02 + 0x01. Known flags come in table order and the unknown remainder last,
    // and an empty description is replaced by the constant's name.
    EXPECT_EQ(FlagLines(flag8Field, 0x13, FAPO_CONST_NAMES),
              (std::vector<std::string>{pad + "02 JXTEST_TWO (Two)",
                                        pad + "10 JXTEST_SIXTEEN (JXTEST_SIXTEEN)",
                                        pad + "01 ** Unrecognised **"}));
    EXPECT_TRUE(FlagLines(flagField, 0).empty());
}

TEST(FapValueName, DescriptionConstantNameOrUnrecognised) {
    FAPLineInfo li = FapLineInfo(0);
    char line[64] = "Flags        :8";
    // The name is appended to what the line already holds, so the line must be a terminated string
    // beforehand.
    FAPValueName(&flagField, 8, line, sizeof line, &li);
    EXPECT_STREQ(line, "Flags        :8 (Eight)");
    li.options = FAPO_CONST_NAMES;
    strcpy(line, "x");
    FAPValueName(&flagField, 2, line, sizeof line, &li);
    EXPECT_STREQ(line, "x JXTEST_TWO (Two)");
    strcpy(line, "x");
    // Here an empty description counts as unrecognised even with constant names on, whereas
    // FAPFlagLines shows the constant's name for the same row.
    FAPValueName(&flagField, 0x10, line, sizeof line, &li); // a row without a description
    EXPECT_STREQ(line, "x (Unrecognised)");
    char tiny[8] = "abc";
    // Constant names are still on, so the full text would be "abc JXTEST_EIGHT (Eight)". It is cut
    // to 7 characters and the terminator to fit the 8 bytes.
    FAPValueName(&flagField, 8, tiny, sizeof tiny, &li);
    EXPECT_STREQ(tiny, "abc JXT");
}

TEST(FapStringValue, QuotedChunksWithTheLabelOnlyOnTheFirstLine) {
    FAPLineInfo li = FapLineInfo(0, 30);
    FapCollector c;
    char buffer[FAP_LINE_SIZE];
    // The label is placed in the buffer first and the value goes in behind it at column 14. Width
    // 30 less the label and two quotes leaves 14 characters a line, so 27 characters split into 14
    // and 13. The value column of 15 lies just after the opening quote.
    li.state.lineBuffer = buffer;
    strcpy(buffer, "Name         :");
    std::vector<uint8_t> text = FapBytes("ABCDEFGHIJKLMNOPQRSTUVWXYZ\x01");
    FAPStringValue((int32_t)text.size(), &li, nullptr, FapCollector::Callback, &c, 14, nullptr,
                   text.data());
    EXPECT_EQ(c.Text(), "Name         :'ABCDEFGHIJKLMN'\n"
                        "              'OPQRSTUVWXYZ.'\n");
    EXPECT_EQ(c.lines[1].valueColumn, 15);
    EXPECT_EQ(c.lines[1].dataLength, 13);
    EXPECT_EQ(li.state.lineBuffer, buffer); // a caller's buffer stays the caller's
}

// The lines of one short string value after the label, as the descriptor shows it.
std::string StringValueLines(const char* label, const FAPField* descriptor, const char* text) {
    FAPLineInfo li = FapLineInfo(0);
    char buffer[FAP_LINE_SIZE];
    li.state.lineBuffer = buffer;
    FapCollector c;
    // Labels passed here must be exactly 14 characters long, to match the value column given in
    // the call.
    strcpy(buffer, label);
    FAPStringValue((int32_t)strlen(text), &li, nullptr, FapCollector::Callback, &c, 14, descriptor,
                   (const uint8_t*)text);
    return c.Text();
}

TEST(FapStringValue, EmptyAndOneCharacterCodeWithItsName) {
    static const FAPValueRow codes[] = {{'G', "JXGS_MSG_IN_GROUP", "Msg In Group"},
                                        {0, nullptr, nullptr}};
    // The character is looked up by its code in the rows behind the field's pointer, and the
    // description found is added after the closing quote.
    static const FAPField codeField = {"Group Status :", FAPT_STRING, 1, codes, {}};
    EXPECT_EQ(StringValueLines("Group Status :", &codeField, "G"),
              "Group Status :'G' (Msg In Group)\n");
    EXPECT_EQ(StringValueLines("Empty        :", nullptr, ""), "Empty        :''\n");
}

TEST(FapStringValue, AOneCharacterTextOfCountedLengthHasNoValueName) {
    // The pointer of a counted string names its length field, not a value table.
    static const FAPField lengthField = {"StringLength :", FAPT_INT, 4, nullptr, {}};
    // Differs from codeField above in its type: for FAPT_VSTRING the pointer leads to another
    // field, so it must not be read as value rows even when the text is one character long.
    static const FAPField textField = {"String       :", FAPT_VSTRING, 0, &lengthField, {}};
    EXPECT_EQ(StringValueLines("String       :", &textField, "A"), "String       :'A'\n");
}

} // namespace
