// Text search, wildcards, trimming, hexadecimal text and hex dump lines.
#include "textutil.h"

#include "text_test_helpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

namespace {

// The matchers take counted texts. These wrappers count with strlen, so table rows can hold only
// texts and patterns without a zero byte.
int Wild(const char* text, const char* pattern) {
    return UtilMatchWild(text, static_cast<int>(strlen(text)), pattern,
                         static_cast<int>(strlen(pattern)));
}
int WildNoCase(const char* text, const char* pattern) {
    return UtilMatchWildNoCase(text, static_cast<int>(strlen(text)), pattern,
                               static_cast<int>(strlen(pattern)));
}

// The count bounds the first text only; the second runs to its terminator. A difference in length
// gives 1 whichever text is longer, so the result shows an order only when a byte differs, as in
// QUEUA against QUEUE.
TEST(Text, CompareCounted) {
    EXPECT_EQ(UtilCompareCounted("QUEUE.A", 5, "QUEUE"), 0);
    EXPECT_EQ(UtilCompareCounted("QUEUE", 5, "QUEUES"), 1);
    EXPECT_EQ(UtilCompareCounted("QUEUE", 5, "QUE"), 1);
    EXPECT_EQ(UtilCompareCounted("QUEUA", 5, "QUEUE"), -1);
    EXPECT_EQ(UtilCompareCounted("QUEUF", 5, "QUEUE"), 1);
    // Zero bytes inside the count belong to the text, which makes it four bytes long against two.
    EXPECT_EQ(UtilCompareCounted("AB\0\0", 4, "AB"), 1);
    EXPECT_EQ(UtilCompareCounted("", 0, ""), 0);
    EXPECT_EQ(UtilCompareCounted("\xE9", 1, "e"), 1); // bytes compare unsigned
}

TEST(Text, FindNoCase) {
    const char* text = "System.Admin.Command.Queue";
    EXPECT_EQ(UtilFindNoCase(text, "admin"), text + 7);
    EXPECT_EQ(UtilFindNoCase(text, "QUEUE"), text + 21);
    EXPECT_EQ(UtilFindNoCase(text, ""), text);
    EXPECT_EQ(UtilFindNoCase(text, "queues"), nullptr);
    // An empty search text is found at the start of a text that has characters, but an empty text
    // gives null whatever is sought.
    EXPECT_EQ(UtilFindNoCase("", ""), nullptr);
    EXPECT_EQ(UtilFindNoCase("", "a"), nullptr);
    // The try at offset 0 matches two letters and fails on the third, so the search has to start
    // again one byte on, not after the letters already matched.
    EXPECT_EQ(UtilFindNoCase("aaab", "AAB"), static_cast<const char*>("aaab") + 1);
}

TEST(Text, MemFind) {
    const char buffer[] = {'a', 0, 'b', 'c', 0, 'b', 'c', 'd'};
    // The bytes b, c at offset 2 are followed by a zero, not d, so the search goes on to offset 5.
    // Zero bytes are ordinary data here.
    EXPECT_EQ(UtilMemFind(3, buffer, 8, "bcd"), buffer + 5);
    EXPECT_EQ(UtilMemFind(2, buffer, 8, "bc"), buffer + 2);
    EXPECT_EQ(UtilMemFind(1, buffer, 8, "d"), buffer + 7);
    EXPECT_EQ(UtilMemFind(2, buffer, 8, "d\0"), nullptr); // would reach past the end
    EXPECT_EQ(UtilMemFind(3, buffer, 2, "a\0b"), nullptr);
    // A count of zero finds nothing, unlike the empty search text of UtilFindNoCase.
    EXPECT_EQ(UtilMemFind(0, buffer, 8, "a"), nullptr);
}

TEST(Wildcard, BothFormsTable) {
    struct Case {
        const char* text;
        // A question mark takes exactly one character and a star none or more: ?*? matches abc
        // with the star taking b, but not a, which has too few characters.
        const char* pattern;
        int exact;
        // The forms differ once the text is used up: this one accepts one star left over but not
        // two. So abc matches abc* and not abc**, while abcd matches abc** because a character is
        // still there when the stars are reached.
        int noCase;
    } cases[] = {
        {"ab", "*b*", 1, 1},
        {"ab", "a?", 1, 1},
        {"ab", "a*", 1, 1},
        {"ab", "*", 1, 1},
        {"ab", "a", 0, 0},
        {"ab", "?", 0, 0},
        {"", "", 1, 1},
        {"", "*", 1, 1},
        {"", "**", 1, 0},
        {"", "?", 0, 0},
        {"ABC", "a*c", 0, 1},
        {"abc", "abc**", 1, 0},
        {"abcd", "abc**", 1, 1},
        {"abc", "abc*", 1, 1},
        {"abc", "ABC", 0, 1},
        {"abc", "a*b*c", 1, 1},
        {"abc", "a**c", 1, 1},
        {"abc", "*c", 1, 1},
        {"abc", "*b", 0, 0},
        {"abc", "?*?", 1, 1},
        {"a", "?*?", 0, 0},
        {"x", "**", 1, 1},
        {"", "a", 0, 0},
        {"a", "", 0, 0},
        {"a*xb", "a*b", 1, 1},
        {"Q.A.B", "Q.*.B", 1, 1},
        {"Q.A.C", "Q.*.B", 0, 0},
        {"mississippi", "*sip*", 1, 1},
        {"mississippi", "m*iss*p?i", 1, 1},
        {"mississippi", "m*x*", 0, 0},
        {"SYSTEM.DEF", "system.*", 0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Wild(c.text, c.pattern), c.exact) << c.text << " ~ " << c.pattern;
        EXPECT_EQ(WildNoCase(c.text, c.pattern), c.noCase) << c.text << " ~i " << c.pattern;
    }
}

TEST(Wildcard, CountedTextsNeedNoTerminator) {
    const char text[] = {'A', 'B', 'C', 'D'};
    EXPECT_EQ(UtilMatchWild(text, 2, "AB", 2), 1);
    // Only three pattern characters count, so the X is outside the pattern and the star takes the
    // C.
    EXPECT_EQ(UtilMatchWild(text, 3, "AB*X", 3), 1);
    EXPECT_EQ(UtilMatchWildNoCase(text, 2, "a?zz", 2), 1);
}

TEST(Wildcard, HostilePatternsStayFast) {
    // A backtracking matcher needs exponential time for these; a remote copy may send them.
    std::string text(4000, 'a');
    std::string pattern;
    // The text has no b, so the match must fail, yet each of the forty stars could split the run
    // of a's in thousands of ways.
    for (int i = 0; i < 40; i++)
        pattern += "*a";
    pattern += "*b";
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(UtilMatchWild(text.data(), static_cast<int>(text.size()), pattern.data(),
                            static_cast<int>(pattern.size())),
              0);
    EXPECT_EQ(UtilMatchWildNoCase(text.data(), static_cast<int>(text.size()), pattern.data(),
                                  static_cast<int>(pattern.size())),
              0);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - start)
                  .count();
    // The limit covers both calls together. Work in proportion to text times pattern is about 4000
    // x 82 steps for each call.
    EXPECT_LT(ms, 2000);
}

TEST(Text, PrintableCopyAndTrims) {
    const char source[] = {'A', 0, '\x07', 'z', '\x80', ' '};
    char target[8];
    memset(target, '#', sizeof(target));
    // The result counts the bytes replaced by a dot: 0, 7 and 0x80. No terminator is written, so
    // the seventh byte keeps its filler.
    EXPECT_EQ(UtilPrintableCopy(6, source, target), 3);
    EXPECT_EQ(std::string(target, 7), "A..z. #");

    const char field[] = {'A', 'B', 0, 'C', 0, 0};
    // Only zeros at the end are left out; the one between B and C counts, which gives 4.
    EXPECT_EQ(UtilSignificantLength(6, field), 4);
    EXPECT_EQ(UtilSignificantLength(0, field), 0);

    char trailing[] = {'A', 'B', ' ', '\t', 0, '#'};
    // The trimmed bytes are overwritten with zeros, and the byte after the counted five stays as
    // it was.
    EXPECT_EQ(UtilTrimTrailing(5, trailing), 2);
    EXPECT_EQ(std::string(trailing, 6), std::string("AB\0\0\0#", 6));
    char inner[] = {'A', ' ', 'B', '\n', ' '};
    EXPECT_EQ(UtilTrimTrailing(5, inner), 3);
    char blanks[] = "   ";
    EXPECT_EQ(UtilTrimTrailing(3, blanks), 0);

    char path[] = "C:\\TEMP\\ \\\\";
    // Blanks and backslashes are removed in whatever order they are mixed, until the P stops the
    // trimming at length 7.
    EXPECT_EQ(UtilTrimBlanksBackslash(path, static_cast<int>(strlen(path))), 7);
    EXPECT_STREQ(path, "C:\\TEMP");

    char search[] = "   find me   ";
    char* start = UtilTrimBlanks(search);
    EXPECT_STREQ(start, "find me");
    char empty[] = "    ";
    EXPECT_STREQ(UtilTrimBlanks(empty), "");
}

TEST(Hex, Encode) {
    const unsigned char bytes[] = {0x01, 0xAB};
    char target[8];
    memset(target, '#', sizeof(target));
    // The result is the number of bytes encoded. The text is padded with blanks to the width and
    // then terminated, so the target needs width + 1 bytes.
    EXPECT_EQ(UtilHexEncode(6, bytes, target, 2), 2);
    EXPECT_EQ(std::string(target, 7), std::string("01AB  \0", 7));
    EXPECT_EQ(target[7], '#');
    EXPECT_EQ(UtilHexEncode(0, bytes, target, 2), 2);
    EXPECT_STREQ(target, "01AB");
    // A width too small for the bytes takes the pairs that fit and stays inside it.
    memset(target, '#', sizeof(target));
    EXPECT_EQ(UtilHexEncode(3, bytes, target, 2), 1);
    EXPECT_EQ(std::string(target, 5), std::string("01 \0#", 5));
}

TEST(Hex, DecodeTable) {
    struct Case {
        const char* text;
        // Room counts hexadecimal digits, two to a byte: 8 fills four bytes, with zeros after a
        // short text, while 4 or 5 fills two and ignores further digits.
        int room;
        int result;
        int bytes; // bytes compared with want
        unsigned char want[6];
    } cases[] = {
        {"0aFF", 8, 0, 4, {0x0A, 0xFF, 0x00, 0x00}},
        {"0G", 8, 1, 1, {0xEE}},
        {"abc", 8, 1, 2, {0xAB, 0xEE}},
        {"", 4, 0, 3, {0x00, 0x00, 0xEE}},
        {"112233", 4, 0, 3, {0x11, 0x22, 0xEE}},
        {"1122", 5, 0, 3, {0x11, 0x22, 0xEE}},
        {"g1", 4, 1, 1, {0xEE}},
    };
    for (const Case& c : cases) {
        unsigned char target[6];
        // The filler shows where decoding stopped: abc fails on its unpaired digit but leaves 0xAB
        // written before it.
        memset(target, 0xEE, sizeof(target));
        EXPECT_EQ(UtilHexDecode(target, c.text, c.room), c.result) << c.text;
        EXPECT_EQ(memcmp(target, c.want, c.bytes), 0) << c.text;
    }
}

TEST(Hex, WriteHexAndRoundTrip) {
    std::string path = TempFilePath("tarvo_hex.txt");
    FILE* f = fopen(path.c_str(), "w+b");
    ASSERT_NE(f, nullptr);
    const unsigned char bytes[] = {0x00, 0x7F, 0x80, 0xFE};
    UtilWriteHex(4, bytes, f);
    // A stream opened for update must be repositioned between writing and reading.
    rewind(f);
    char text[16] = {};
    ASSERT_EQ(fread(text, 1, sizeof(text) - 1, f), 8u);
    fclose(f);
    remove(path.c_str());
    EXPECT_STREQ(text, "007F80FE");
    unsigned char back[4];
    EXPECT_EQ(UtilHexDecode(back, text, 8), 0);
    EXPECT_EQ(memcmp(back, bytes, 4), 0);
}

std::string HexLine(const void* data, int count, int perLine, int gap, int group, int ebcdic) {
    char line[512];
    // ASSERT macros need a function that returns void, so this helper uses EXPECT.
    EXPECT_EQ(UtilFormatHexLine(line, sizeof(line), data, count, perLine, gap, group, ebcdic), 0);
    EXPECT_EQ(strlen(line), UtilHexLineLength(perLine ? perLine : count, gap, group));
    return line;
}

TEST(Hex, FormatLineLayouts) {
    const char data[] = "ABCDEFGHIJKLMNOP";
    EXPECT_EQ(HexLine(data, 4, 4, 0, 0, 0), "41424344");
    EXPECT_EQ(HexLine(data, 8, 8, 0, 1, 0), "41424344 45464748");
    EXPECT_EQ(HexLine(data, 8, 8, 2, 1, 0), "41424344 45464748  ABCDEFGH");
    // The hex column keeps its full width of 17 for a short line: 6 digits, 11 blanks, then the
    // gap of 2.
    EXPECT_EQ(HexLine(data, 3, 8, 2, 1, 0), "414243             ABC     ");
    EXPECT_EQ(HexLine(data, 16, 16, 1, 1, 0),
              "41424344 45464748 494A4B4C 4D4E4F50 ABCDEFGHIJKLMNOP");
    EXPECT_EQ(HexLine(data, 2, 0, 0, 0, 0), "4142");
    const unsigned char odd[] = {0x00, 0x41, 0x7F, 0xFF};
    EXPECT_EQ(HexLine(odd, 4, 4, 1, 0, 0), "00417FFF .A..");
    const unsigned char ebcdic[] = {0xC1, 0x4B, 0xC2, 0x40, 0xF1};
    // The flag changes only the text column; the hex digits still show the bytes as they are.
    EXPECT_EQ(HexLine(ebcdic, 5, 5, 2, 0, 1), "C14BC240F1  A.B 1");
}

TEST(Hex, FormatLineGroupsFitForAnyWidth) {
    // Widths that are not multiples of four write a group blank the line must hold.
    const char data[] = "ABCDEFGHIJKLMN";
    EXPECT_EQ(HexLine(data, 6, 6, 2, 1, 0), "41424344 4546  ABCDEF");
    EXPECT_EQ(HexLine(data, 10, 10, 1, 1, 0), "41424344 45464748 494A ABCDEFGHIJ");
    // Ten bytes take 20 digits and 2 group blanks. Five bytes fill 11 of those 22 places, so 11
    // blanks and the gap of 1 follow.
    EXPECT_EQ(HexLine(data, 5, 10, 1, 1, 0), "41424344 45" + std::string(12, ' ') + "ABCDE     ");
    EXPECT_EQ(HexLine(data, 14, 14, 0, 1, 0), "41424344 45464748 494A4B4C 4D4E");
}

TEST(Hex, FormatLineNeverPassesTheBuffer) {
    const char data[] = "ABCDEFGH";
    char line[40];
    memset(line, '#', sizeof(line));
    EXPECT_EQ(UtilFormatHexLine(line, 20, data, 8, 8, 2, 1, 0), 1);
    EXPECT_STREQ(line, "");
    EXPECT_EQ(line[1], '#');
    // The line needs 17 for hex, 2 for the gap and 8 for text, 27 in all, so 28 with the
    // terminator is the smallest size accepted.
    EXPECT_EQ(UtilFormatHexLine(line, 28, data, 8, 8, 2, 1, 0), 0);
    EXPECT_EQ(strlen(line), 27u);
    // More bytes than a line holds: only one line's worth is formatted.
    EXPECT_EQ(UtilFormatHexLine(line, sizeof(line), data, 8, 4, 0, 0, 0), 0);
    EXPECT_STREQ(line, "41424344");
}

} // namespace
