// Code pages, byte order, put date shifting, units and the whole-file read.
#include "cs.h"

#include "text_test_helpers.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <ctime>
#include <string>

namespace {

// The return value counts output characters other than '.', not characters written. 0xC1, 0x4B,
// 0xC2 become "A.B" and the count is 2, so a genuine period lowers it just as an undisplayable
// byte does. A length of zero or below gives 0.
TEST(CodePage, EbcdicToAsciiCountsWhatIsNotADot) {
    const char source[] = {'\xC1', '\x4B', '\xC2'};
    char out[3];
    EXPECT_EQ(CSEbcdicToAscii(out, 3, source), 2);
    EXPECT_EQ(std::string(out, 3), "A.B");
    EXPECT_EQ(CSEbcdicToAscii(out, 0, source), 0);
    EXPECT_EQ(CSEbcdicToAscii(out, -4, source), 0);
}

// Several EBCDIC codes share one display character: 0x8B and 0xC0 both give '{', 0xBF and 0x60
// both give '-'. Codes without a character of their own, such as 0x00 and 0xFF, come out as '.'.
// The table therefore has no exact inverse, and the opposite direction needs its own cases.
TEST(CodePage, DisplayTableSpecials) {
    struct Case {
        unsigned char ebcdic;
        unsigned char ascii;
    } cases[] = {
        {0x40, ' '}, {0x4A, '$'}, {0x5B, 0x9C}, {0x6A, 0xDD}, {0x7D, ':'}, {0x7A, '.'},
        {0xE0, '.'}, {0x8B, '{'}, {0xC0, '{'},  {0xBF, '-'},  {0x60, '-'}, {0xBA, '['},
        {0xBB, ']'}, {0xA1, '~'}, {0x00, '.'},  {0xFF, '.'},  {0x7F, '"'}, {0x4F, '|'},
    };
    for (const Case& c : cases) {
        char in = static_cast<char>(c.ebcdic);
        char out;
        CSEbcdicToAscii(&out, 1, &in);
        // Both sides must be unsigned: where char is signed, 0x9C and 0xDD would come back
        // negative and never equal the table's value. The code goes through int because a stream
        // prints an unsigned char as a character, not as a number.
        EXPECT_EQ(static_cast<unsigned char>(out), c.ascii) << std::hex << int(c.ebcdic);
    }
}

// Where two codes display alike, the higher one is taken: '{' gives 0xC0 rather than 0x8B, '-'
// gives 0xBF rather than 0x60. Other cases are not the display table reversed: ':' gives 0x7A,
// which displays as '.', and '[' gives 0x4B although 0xBA displays as '['.
TEST(CodePage, AsciiToEbcdicUsesTheHigherCodeAndTheListedOnes) {
    struct Case {
        unsigned char ascii;
        unsigned char ebcdic;
    } cases[] = {
        {'(', 0x8D},  {')', 0x9D},  {'+', 0x8E}, {'-', 0xBF}, {'{', 0xC0}, {'}', 0xD0},
        {':', 0x7A},  {'\\', 0xE0}, {' ', 0x40}, {'.', 0x4B}, {'[', 0x4B}, {'_', 0x4B},
        {0x9C, 0x5B}, {0xDD, 0x6A}, {'a', 0x81}, {'z', 0xA9}, {'J', 0xD1}, {'0', 0xF0},
    };
    for (const Case& c : cases) {
        char in = static_cast<char>(c.ascii);
        char out;
        CSAsciiToEbcdic(&out, 1, &in);
        EXPECT_EQ(static_cast<unsigned char>(out), c.ebcdic) << c.ascii;
    }
    // The count leaves out the period here too: four characters are converted and 3 is returned.
    const char text[] = "Ab.9";
    char out[4];
    EXPECT_EQ(CSAsciiToEbcdic(out, 4, text), 3);
}

// The text holds only characters that survive both directions. ':' is absent because its code 0x7A
// displays as '.', and '.' is absent because it would make both counts smaller than n.
TEST(CodePage, LettersAndDigitsRoundTrip) {
    const char text[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 !\"#$%&*,/;<=>?@|~";
    int n = static_cast<int>(strlen(text));
    char ebcdic[128];
    char back[128];
    EXPECT_EQ(CSAsciiToEbcdic(ebcdic, n, text), n);
    EXPECT_EQ(CSEbcdicToAscii(back, n, ebcdic), n);
    EXPECT_EQ(std::string(back, n), text);
    // In place works as well.
    char buffer[] = "HELLO";
    // Source and destination are the same array, so each byte has to be read before it is
    // overwritten. Only five bytes are converted, which leaves the terminator intact for the
    // string comparison.
    CSAsciiToEbcdic(buffer, 5, buffer);
    CSEbcdicToAscii(buffer, 5, buffer);
    EXPECT_STREQ(buffer, "HELLO");
}

TEST(CodePage, EbcdicCcsids) {
    for (int ccsid : {37, 500, 1047, 284, 285, 286, 1140, 1149, 4369, 4374, 61696, 61712})
        EXPECT_TRUE(CSIsEbcdicCcsid(ccsid)) << ccsid;
    // Neighbours of accepted values mark the edges: 283 and 287 lie around 284 to 286, 1139 and
    // 1150 around 1140 and 1149, and 61713 follows 61712. The sign counts as well, since 37 is
    // accepted and -37 is not.
    for (int ccsid : {0, 819, 1208, 850, 437, 1200, 283, 287, 1139, 1150, 61713, -37})
        EXPECT_FALSE(CSIsEbcdicCcsid(ccsid)) << ccsid;
}

TEST(CodePage, SwapLongs) {
    uint32_t values[3] = {0x01020304u, 0xA0B0C0D0u, 0x11223344u};
    // The count is in 32-bit values, not bytes: 2 reverses the first two and must leave the third
    // as it was.
    CSSwapLongs(values, 2);
    EXPECT_EQ(values[0], 0x04030201u);
    EXPECT_EQ(values[1], 0xD0C0B0A0u);
    EXPECT_EQ(values[2], 0x11223344u);
    CSSwapLongs(values, 0);
    EXPECT_EQ(values[0], 0x04030201u);
}

// The clock's seconds are time()'s, universal in every zone (the zone runs take this too).
TEST(TimeZone, TheClockCountsTheSecondsTimeCounts) {
    // Reading time() on both sides brackets the clock, so a second that ticks over during the test
    // cannot fail it, while an offset of a whole zone would.
    for (int i = 0; i < 3; i++) {
        int64_t before = static_cast<int64_t>(time(nullptr));
        int64_t now = CSTimeNow();
        int64_t after = static_cast<int64_t>(time(nullptr));
        EXPECT_LE(before, now);
        EXPECT_LE(now, after);
    }
}

// Century years are leap years only when 400 divides them, hence 28 days for 1900 and 29 for 2000.
// A month outside 1 to 12 has 0 days, which a caller can use to recognise a bad month.
TEST(Date, FebruaryAndMonthLengths) {
    EXPECT_EQ(CSDaysInFeb(2024), 29);
    EXPECT_EQ(CSDaysInFeb(2023), 28);
    EXPECT_EQ(CSDaysInFeb(1900), 28);
    EXPECT_EQ(CSDaysInFeb(2000), 29);
    EXPECT_EQ(CSDaysInMonth(2023, 4), 30);
    EXPECT_EQ(CSDaysInMonth(2023, 0), 0);
    EXPECT_EQ(CSDaysInMonth(2023, 13), 0);
}

// Times are eight digits starting with hours and minutes, dates are year, month and day. A shift
// leaves the last four digits of the time alone: 00104512 moved by -20 minutes becomes 23504512.
struct ShiftCase {
    const char* time;
    const char* date;
    int minutes;
    const char* wantTime;
    const char* wantDate;
    // 0 means the shift was carried out, 1 that it was refused; a refused case expects both fields
    // back as they went in.
    int result;
};

// A shift works on minutes of the day and carries whole days into the date. For 12:00 and -725
// minutes, 720 - 725 is -5, so the time becomes 23:55 on the day before.
TEST(Date, AdjustDateTimeTable) {
    const ShiftCase cases[] = {
        // Across the year end, and back over 1 March in a leap and a common year.
        {"23300000", "20231231", 60, "00300000", "20240101", 0},
        {"00104512", "20240301", -20, "23504512", "20240229", 0},
        {"00104512", "20230301", -20, "23504512", "20230228", 0},
        {"00000000", "20240315", -1440, "00000000", "20240314", 0},
        {"00000000", "20240101", -1, "23590000", "20231231", 0},
        {"12000000", "20240131", 1440 * 30, "12000000", "20240301", 0},
        {"12000000", "20240615", 0, "12000000", "20240615", 0},
        {"12000000", "20240615", 75, "13150000", "20240615", 0},
        {"12000000", "20240615", -725, "23550000", "20240614", 0},
        {"12000000", "20240615", 525600, "12000000", "20250615", 0},
        // Not digits, not a real day, or a year beyond 4 digits: nothing changes.
        {"12x00000", "20240615", 60, "12x00000", "20240615", 1},
        {"23300000", "20241301", 60, "23300000", "20241301", 1},
        {"23300000", "20240001", 60, "23300000", "20240001", 1},
        {"23300000", "20240230", 60, "23300000", "20240230", 1},
        {"23300000", "20240900", 60, "23300000", "20240900", 1},
        {"23300000", "99991231", 60, "23300000", "99991231", 1},
        {"00100000", "00000101", -20, "00100000", "00000101", 1},
        // A date that is not digits stays; the time is still shifted.
        {"23300000", "2024-1-1", 60, "00300000", "2024-1-1", 0},
    };
    for (const ShiftCase& c : cases) {
        // The fields sit side by side as in a message descriptor: nothing may spill over.
        char field[18];
        // Date and time touch without a terminator between them, so the function has to read and
        // write exactly eight characters of each. A date written too long would damage the time,
        // and a time written too long would damage the '#'.
        memcpy(field, c.date, 8);
        memcpy(field + 8, c.time, 8);
        field[16] = '#';
        field[17] = '\0';
        EXPECT_EQ(CSAdjustDateTime(field + 8, field, c.minutes), c.result)
            << c.time << " " << c.date << " " << c.minutes;
        EXPECT_EQ(std::string(field + 8, 8), c.wantTime) << c.time << " " << c.minutes;
        EXPECT_EQ(std::string(field, 8), c.wantDate) << c.date << " " << c.minutes;
        EXPECT_EQ(field[16], '#');
    }
}

// Without a date the time simply wraps at midnight and the day carry is dropped. Without a time
// there is nothing to shift, and that still counts as success.
TEST(Date, AdjustWithoutDateOrTime) {
    char time[] = "23300000";
    EXPECT_EQ(CSAdjustDateTime(time, nullptr, 60), 0);
    EXPECT_STREQ(time, "00300000");
    EXPECT_EQ(CSAdjustDateTime(nullptr, nullptr, 60), 0);
}

// Amounts are split from the largest unit down and units with a count of zero are left out. 10080
// + 61 minutes is one week with 61 left, giving one hour and one minute. Zero still prints the
// smallest unit, and every entry ends with a space.
TEST(Units, FormatTable) {
    struct Case {
        const CSUnitRow* table;
        int32_t amount;
        const char* want;
    } cases[] = {
        {CSUnitsSeconds, 86400 + 3600 + 60 + 1, "1 Day 1 Hr 1 Min 1 Sec "},
        {CSUnitsSeconds, 7200, "2 Hrs "},
        {CSUnitsSeconds, 0, "0 Sec "},
        {CSUnitsSeconds, 60, "1 Min "},
        {CSUnitsSeconds, 2 * 604800 + 5, "2 Weeks 5 Secs "},
        {CSUnitsMinutes, 2880, "2 Days "},
        {CSUnitsMinutes, 10080 + 61, "1 Week 1 Hour 1 Minute "},
        {CSUnitsMilliseconds, 2500, "2 Secs 500 ms "},
        {CSUnitsMilliseconds, 2, "2 ms "},
    };
    for (const Case& c : cases) {
        char text[64];
        EXPECT_EQ(CSFormatUnits(c.table, text, sizeof(text), c.amount), 0);
        EXPECT_STREQ(text, c.want) << c.amount;
    }
}

TEST(Units, FormatNeverPassesTheBuffer) {
    char text[12];
    memset(text, '#', sizeof(text));
    // "1 Day 1 Hr " needs 11 characters and a terminator, so size 8 fails. The result is then an
    // empty string rather than the part that fitted, and the byte just past the stated size stays
    // untouched.
    EXPECT_EQ(CSFormatUnits(CSUnitsSeconds, text, 8, 86400 + 3600), 1);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(text[8], '#');
    // Seven bytes are exactly enough for the six characters of "1 Day " and the terminator.
    EXPECT_EQ(CSFormatUnits(CSUnitsSeconds, text, 7, 86400), 0);
    EXPECT_STREQ(text, "1 Day ");
}

// A number without a unit counts in the table's smallest one, so "3m 10" is 3 * 60 + 10 = 190.
// Units may be shortened or follow the number directly, an unknown unit adds nothing, and a sum
// too large for 32 bits stops at INT32_MAX.
TEST(Units, ParseTable) {
    struct Case {
        const CSUnitRow* table;
        const char* text;
        int32_t want;
    } cases[] = {
        {CSUnitsSeconds, "2 days 3 hours", 2 * 86400 + 3 * 3600},
        {CSUnitsSeconds, "90", 90},
        {CSUnitsSeconds, "5 xylophones", 0},
        {CSUnitsSeconds, "1 w", 604800},
        {CSUnitsSeconds, "1 Day 1 Hr 1 Min 1 Sec ", 86400 + 3600 + 60 + 1},
        {CSUnitsSeconds, "", 0},
        {CSUnitsSeconds, "3m 10", 190},
        {CSUnitsMinutes, "2 Days ", 2880},
        {CSUnitsMilliseconds, "1 sec 250 ms", 1250},
        {CSUnitsSeconds, "99999999999 weeks", INT32_MAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CSParseUnits(c.text, c.table), c.want) << c.text;
}

// Formatted text must parse back without loss, including its trailing space and plural forms.
// 90061 uses day, hour, minute and second at once, and 0 checks that "0 Sec " is readable.
TEST(Units, FormatThenParseGivesTheAmount) {
    for (int32_t amount : {0, 1, 59, 61, 3599, 86399, 90061, 1209600, 1234567}) {
        char text[80];
        ASSERT_EQ(CSFormatUnits(CSUnitsSeconds, text, sizeof(text), amount), 0);
        EXPECT_EQ(CSParseUnits(text, CSUnitsSeconds), amount) << text;
    }
}

// A test file is the process's own: a file of the same name that another test process writes in
// the temporary directory they share is not the one this process reads.
TEST(File, ATestFileIsNotSharedWithAnotherProcess) {
    char base[MAX_PATH];
    GetTempPathA(sizeof(base), base);
    // GetTempPathA returns a path that ends in a backslash, so the name is appended directly.
    std::string shared = std::string(base) + "tarvo_text_own.bin";
    FILE* f = fopen(shared.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("another process's", f);
    fclose(f);

    std::string path = TempFilePath("tarvo_text_own.bin");
    EXPECT_NE(path, shared);
    // No file may exist at the returned path yet. TempFilePath only makes up the name, which is
    // why just the shared file is removed below.
    EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
    remove(shared.c_str());
}

TEST(File, ReadWholeFile) {
    std::string path = TempFilePath("tarvo_text_readfile.bin");
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // The zero byte in the middle shows that the length comes from the file and not from a string
    // scan. Binary mode keeps "\r\n" as two bytes, so 18 bytes are written, without the literal's
    // own terminator.
    const char content[] = "line one\r\nline\0two";
    fwrite(content, 1, sizeof(content) - 1, f);
    fclose(f);

    CSMemStatsRec before = CSGetMemStats();
    f = fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    fgetc(f); // the read starts at the beginning wherever the file stands
    // A value the file cannot have shows that the call really sets the length.
    size_t length = 12345;
    char* block = CSReadFile(f, &length);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(length, sizeof(content) - 1);
    EXPECT_EQ(memcmp(block, content, length), 0);
    // The block is one byte longer than the reported length and ends in a zero, so text can be
    // used as a string directly.
    EXPECT_EQ(block[length], '\0');
    // The caller owns the block and gives it back with CSFreeMem; the live block count then
    // returns to its earlier value. The FILE also stays the caller's to close.
    CSFreeMem(block);
    fclose(f);
    EXPECT_EQ(CSGetMemStats().liveBlocks, before.liveBlocks);

    f = fopen(path.c_str(), "wb");
    fclose(f);
    f = fopen(path.c_str(), "rb");
    block = CSReadFile(f, &length);
    // An empty file gives a real block with length 0, which keeps it distinct from a failure,
    // where the result is null.
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(length, 0u);
    CSFreeMem(block);
    fclose(f);
    remove(path.c_str());

    // With no file the length is not written, so the 7 has to survive.
    length = 7;
    EXPECT_EQ(CSReadFile(nullptr, &length), nullptr);
    EXPECT_EQ(length, 7u);
}

} // namespace
