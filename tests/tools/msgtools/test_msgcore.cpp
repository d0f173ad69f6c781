// The rules of the message tool windows without a window: the length and count of a put or a
// publication, the publication's bytes, the load/unload fields (range, hex search, CCSID, age,
// browse first and the purge question), the talk transcript's bound, the file chooser's start,
// and the talk line built and read back.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "jxstruct.h"
#include "msgcore.h"
#include "talkline.h"

namespace {

// Each row's text goes through MsgFieldNumber before the rule sees it, as the rules take numbers.
// Zero, a negative number and text without a number all end as length -1, which stands for the
// whole text. A length equal to the limit is accepted and one above it returns 1. A count has no
// refusal: anything below 1 becomes 1.
TEST(MsgRules, LengthAndCount) {
    struct Case {
        const char* typed;
        int32_t limit;
        int rc;
        int32_t length;
    } lengths[] = {
        {"-1", MSG_DEFAULT_MAX_LENGTH, 0, -1},
        {"0", MSG_DEFAULT_MAX_LENGTH, 0, -1},
        {"5", MSG_DEFAULT_MAX_LENGTH, 0, 5},
        {" 100", MSG_DEFAULT_MAX_LENGTH, 0, 100},
        {"abc", MSG_DEFAULT_MAX_LENGTH, 0, -1}, // no number: the whole text
        {"4194304", MSG_DEFAULT_MAX_LENGTH, 0, 4194304},
        {"4194305", MSG_DEFAULT_MAX_LENGTH, 1, 0},
        {"2147483647", MSG_DEFAULT_MAX_LENGTH, 1, 0},
        {"99999999999999999999999", MSG_DEFAULT_MAX_LENGTH, 1, 0},
        {"1000", 100, 1, 0},
        {"100", 100, 0, 100},
    };
    for (const Case& c : lengths) {
        int32_t length = 0;
        EXPECT_EQ(MsgLengthRule(MsgFieldNumber(c.typed), c.limit, &length), c.rc) << c.typed;
        // On a refusal the length is not compared, so the 0 in those rows is a filler and not a
        // promise about what MsgLengthRule stores.
        if (!c.rc) {
            EXPECT_EQ(length, c.length) << c.typed;
        }
    }
    // A maximum of zero or less gives the default limit instead of refusing every length.
    EXPECT_EQ(MsgMaxLength(0), MSG_DEFAULT_MAX_LENGTH);
    EXPECT_EQ(MsgMaxLength(-1), MSG_DEFAULT_MAX_LENGTH);
    EXPECT_EQ(MsgMaxLength(1000), 1000);

    struct Count {
        const char* typed;
        int32_t count;
    } counts[] = {{"0", 1}, {"-5", 1}, {"", 1}, {"1", 1}, {"250", 250}, {"99999999999", INT_MAX}};
    // The last row needs MsgFieldNumber to stop at INT_MAX. If 99999999999 wrapped to 32 bits it
    // would be 1215752191, which looks like a proper count.
    for (const Count& c : counts)
        EXPECT_EQ(MsgCountRule(MsgFieldNumber(c.typed)), c.count) << c.typed;

    // The body of a ten-character text at each length: the text, its first five bytes, the
    // text and 90 zero bytes.
    EXPECT_EQ(MsgBodyLength(10, -1), 10u);
    EXPECT_EQ(MsgBodyLength(10, 5), 5u);
    EXPECT_EQ(MsgBodyLength(10, 100), 100u);
}

// Builds a publication and returns exactly the bytes written. The string is made from the returned
// count, so zero bytes inside the body survive, and a refused build (0) comes back empty. What a
// caller passes has to fit the 400 bytes here.
std::string Publication(const char* topic, bool anonymous, bool local, const std::string& body) {
    char out[400];
    size_t n = MsgBuildPublication(out, sizeof(out), topic, anonymous, local, body.data(),
                                   body.size());
    return std::string(out, n);
}

TEST(MsgRules, ThePublicationByteForByte) {
    std::string data = Publication("t", false, false, "abc");
    // Must stop the test on a wrong size, because the header copy and the substr offsets below
    // need these bytes to be there.
    ASSERT_EQ(data.size(), 70u) << "32 header bytes, 34 of the string, abc and a zero byte";
    JXRFH header;
    memcpy(&header, data.data(), sizeof(header));
    EXPECT_EQ(std::string(header.StrucId, 4), "RFH ");
    EXPECT_EQ(header.Version, 1);
    // The header's length covers the header and the name/value string but not the body: 32 + 34 =
    // 66. The body therefore starts at offset 66, where it is read below.
    EXPECT_EQ(header.StrucLength, 66);
    EXPECT_EQ(header.Encoding, 546);
    EXPECT_EQ(header.CodedCharSetId, 437);
    EXPECT_EQ(std::string(header.Format, 8), "JXSTR   ");
    EXPECT_EQ(header.Flags, 0);
    EXPECT_EQ(data.substr(32, 34), "JXPSCommand  Publish  JXPSTopic t ");
    // The explicit 4 keeps the zero byte in the expected string; built from the literal alone it
    // would end after "abc".
    EXPECT_EQ(data.substr(66), std::string("abc\0", 4));

    struct Case {
        bool anonymous, local;
        const char* nameValue;
    } cases[] = {
        {true, false, "JXPSCommand  Publish  JXPSTopic t  JXPSRegOpts Anon "},
        {false, true, "JXPSCommand  Publish  JXPSTopic t  JXPSRegOpts Local "},
        {true, true, "JXPSCommand  Publish  JXPSTopic t  JXPSRegOpts Anon  JXPSRegOpts Local "},
    };
    // Every option lengthens the name/value string, and StrucLength has to follow. With Anon alone
    // the string is 52 bytes, so StrucLength is 84 and the whole publication 88, the last 4 being
    // "abc" and its zero byte.
    for (const Case& c : cases) {
        std::string p = Publication("t", c.anonymous, c.local, "abc");
        size_t n = strlen(c.nameValue);
        ASSERT_EQ(p.size(), 32 + n + 4);
        EXPECT_EQ(p.substr(32, n), c.nameValue);
        memcpy(&header, p.data(), sizeof(header));
        EXPECT_EQ(header.StrucLength, static_cast<JXLONG>(32 + n));
    }
    // A body longer than the text carries its zero bytes; too little room writes nothing.
    EXPECT_EQ(Publication("t", false, false, std::string("ab\0\0\0", 5)).size(), 72u);
    // One byte short of the 70 this publication takes, so the closing zero byte must be counted in
    // the room needed.
    char small[69];
    EXPECT_EQ(MsgBuildPublication(small, sizeof(small), "t", false, false, "abc", 3), 0u);
}

// A first and last of 0 mean all messages, and a last of 0 after a real first means no upper end.
// "4#3" is a start and a count: 4 + 3 - 1 = 6 is the last index. "2147483647#2" is refused because
// its last index would be 2147483648, beyond an int32_t. Bounds given backwards are swapped, not
// refused.
TEST(TrunoFields, MessageRanges) {
    struct Case {
        const char* text;
        bool valid;
        int32_t first, last;
        const char* status;
    } cases[] = {
        {"", true, 0, 0, "Processing all messages."},
        {"5", true, 5, 5, "Processing message index 5 only."},
        {"2..3", true, 2, 3, "Processing message indexes 2 to 3."},
        {"  2..3  ", true, 2, 3, "Processing message indexes 2 to 3."},
        {"3..2", true, 2, 3, "Processing message indexes 2 to 3."},
        {"5..", true, 5, 0, "Processing message indexes 5 onwards."},
        {"..7", true, 1, 7, "Processing up to message index 7."},
        {"#3", true, 1, 3, "Processing up to message index 3."},
        {"4#3", true, 4, 6, "Processing message indexes 4 to 6."},
        {"2147483647", true, INT_MAX, INT_MAX, "Processing message index 2147483647 only."},
        {"3#0", false, 0, 0, nullptr},
        {"3a", false, 0, 0, nullptr},
        {"3..x", false, 0, 0, nullptr},
        {"3#2x", false, 0, 0, nullptr},
        {"3.4", false, 0, 0, nullptr},
        {"#", false, 0, 0, nullptr},
        {"2147483648", false, 0, 0, nullptr},
        {"1..2147483648", false, 0, 0, nullptr},
        {"2147483647#2", false, 0, 0, nullptr},
        {"-1", false, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        int32_t first = -1, last = -1;
        ASSERT_EQ(TrunoParseRange(c.text, &first, &last), c.valid) << "'" << c.text << "'";
        if (!c.valid) continue;
        char text[100];
        // TrunoRangeText gets first by address and may change it, so the values are compared after
        // this call and cover the parse and the text together.
        TrunoRangeText(&first, last, text, sizeof(text));
        EXPECT_EQ(first, c.first) << c.text;
        EXPECT_EQ(last, c.last) << c.text;
        EXPECT_STREQ(text, c.status) << c.text;
    }
}

TEST(TrunoFields, HexCcsidAndAges) {
    struct Hex {
        const char* text;
        int rc;
        std::string bytes;
    } hexes[] = {
        {"414243", 0, "ABC"},    {"00fF", 0, std::string("\0\xff", 2)}, {"414", 1, ""},
        {"41 42", 1, ""},        {"4G", 1, ""},                         {"", 0, ""},
    };
    for (const Hex& h : hexes) {
        char bytes[99];
        // Starts at -1 so that the empty search, which succeeds, has to set the length to 0
        // itself.
        int32_t length = -1;
        ASSERT_EQ(TrunoHexSearch(h.text, bytes, sizeof(bytes), &length), h.rc) << h.text;
        if (!h.rc) {
            // Compared by length, not as a C string, since "00fF" gives the bytes 00 and FF and
            // would look empty otherwise.
            EXPECT_EQ(std::string(bytes, static_cast<size_t>(length)), h.bytes);
        }
    }
    char big[4];
    int32_t length = 0;
    // Ten digits make five bytes for a buffer of four; the search is refused rather than
    // shortened.
    EXPECT_EQ(TrunoHexSearch("4142434445", big, sizeof(big), &length), 1) << "beyond the room";

    struct Ccsid {
        const char* text;
        bool valid;
        int32_t value;
    } ccsids[] = {{"437", true, 437},  {" 1208 ", true, 1208}, {"abc", false, 0},
                  {"43x", false, 0},   {"-1", false, 0},       {"99999999999", false, 0}};
    for (const Ccsid& c : ccsids) {
        int32_t value = -1;
        EXPECT_EQ(TrunoParseCcsid(c.text, &value), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(value, c.value);
        }
    }

    // The result has three meanings: 0 for a blank field (no age asked for), -1 for a refused
    // text, and otherwise the age in seconds. "0 days" is refused, so it can't be mistaken for a
    // blank field. "1w 3h" gives 604800 + 10800 = 615600.
    struct Age {
        const char* text;
        int32_t seconds;
        const char* normalised;
    } ages[] = {
        {"", 0, ""},
        {"   ", 0, ""},
        {"2 days", 2 * 86400, "2 days"},
        {"1w 3h", 7 * 86400 + 3 * 3600, "1 week 3 hours"},
        {"90 seconds", 90, "1 minute 30 seconds"},
        {"0 days", -1, nullptr},
        {"3", -1, nullptr},
        {"2 fortnights", -1, nullptr},
    };
    for (const Age& a : ages) {
        char normalised[100] = "";
        EXPECT_EQ(TrunoAgeField(a.text, normalised, sizeof(normalised)), a.seconds) << a.text;
        if (a.seconds > 0) {
            EXPECT_STREQ(normalised, a.normalised) << a.text;
        }
    }
}

// Both answers need a move together with a filter: a search, a first index or an age. Without
// purge the move browses first; with purge the question is asked instead, so no row expects both.
// The two differ at first index 1, which counts as a filter for browsing first but not for the
// question.
TEST(TrunoFields, BrowseFirstAndThePurgeQuestion) {
    struct Case {
        bool move, purge, search;
        int32_t first;
        bool age;
        bool browseFirst, asked;
    } cases[] = {
        {false, false, true, 2, true, false, false}, // a browse never takes a message
        {true, false, false, 0, false, false, false},
        {true, false, true, 0, false, true, false},
        {true, false, false, 2, false, true, false},
        {true, false, false, 1, false, true, false},
        {true, false, false, 0, true, true, false},
        {true, true, false, 0, false, false, false},
        {true, true, false, 1, false, false, false}, // from the first: nothing left out before
        {true, true, false, 2, false, false, true},
        {true, true, true, 0, false, false, true},
        {true, true, false, 0, true, false, true},
        {false, true, true, 2, true, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TrunoBrowseFirst(c.move, c.purge, c.search, c.first, c.age), c.browseFirst)
            << c.move << c.purge << c.search << c.first << c.age;
        EXPECT_EQ(TrunoPurgeDropsFiltered(c.move, c.purge, c.search, c.first, c.age), c.asked)
            << c.move << c.purge << c.search << c.first << c.age;
    }
}

// The cut is the number of bytes to drop from the front, rounded up to whole lines. The text is 5
// + 5 + 7 = 17 bytes, so the limit of text.size() + 5 is 22. Adding 12 makes 29, which is 7 too
// many; the first line frees 5, so the second goes too and the cut is 10.
TEST(MsgRules, TheTranscriptKeepsItsLastLines) {
    std::string text = "one\r\ntwo\r\nthree\r\n";
    struct Case {
        size_t adding, limit, cut;
    } cases[] = {
        {5, 100, 0},                   // it fits
        {5, text.size() + 5, 0},       // exactly
        {6, text.size() + 5, 5},       // the first line goes
        {12, text.size() + 5, 10},     // the first two
        {16, text.size() + 5, text.size()},
        {200, 100, text.size()},       // the new line alone is longer: all goes
    };
    for (const Case& c : cases)
        EXPECT_EQ(MsgTranscriptCut(text.data(), text.size(), c.adding, c.limit), c.cut)
            << c.adding << " " << c.limit;
    // With no line end to cut at, a text over the limit goes whole instead of being split in the
    // middle.
    std::string oneLine(70000, 'x');
    EXPECT_EQ(MsgTranscriptCut(oneLine.data(), oneLine.size(), 10, TALK_TRANSCRIPT_LIMIT),
              oneLine.size());
}

// The backslash of a root stays with the directory: "C:\\in.txt" must give "C:\\", as "C:" alone
// means the drive's current directory on Windows. Other directories lose their closing backslash.
TEST(MsgRules, WhereTheFileChooserStarts) {
    struct Case {
        const char* text;
        const char* directory;
        const char* file;
    } cases[] = {
        {"", "", ""},
        {"C:\\temp", "C:\\temp", ""},
        {"C:\\temp\\in.txt", "C:\\temp", "in.txt"},
        {"C:\\in.txt", "C:\\", "in.txt"},
        {"\\in.txt", "\\", "in.txt"},
        {"D:in.txt", "D:", "in.txt"},
        {"in.txt", "", "in.txt"},
    };
    for (const Case& c : cases) {
        char directory[128], file[128];
        MsgSplitFileName(c.text, directory, sizeof(directory), file, sizeof(file));
        EXPECT_STREQ(directory, c.directory) << c.text;
        EXPECT_STREQ(file, c.file) << c.text;
    }
}

TEST(TalkLine, BuiltAndReadBack) {
    char line[TALK_LINE_SIZE];
    // The length counts the opening quote and the closing zero byte: 1 + 5 + 1 = 7.
    ASSERT_EQ(TalkLineBuild("hello", line), 7);
    EXPECT_EQ(std::string(line, 7), std::string("\"hello\0", 7));
    std::string long400(400, 'y');
    ASSERT_EQ(TalkLineBuild(long400.c_str(), line), static_cast<int32_t>(TALK_TEXT_LIMIT + 2));
    // The quote is at index 0 and the shortened text at 1 to TALK_TEXT_LIMIT, which leaves this
    // index for the zero byte.
    EXPECT_EQ(line[TALK_TEXT_LIMIT + 1], '\0');

    struct Case {
        std::string data;
        int32_t length;
        std::string text;
    } cases[] = {
        {std::string("\"hello\0", 7), 5, "hello"},
        {"\"no zero byte", 12, "no zero byte"},
        {std::string("\"cut\0after", 10), 3, "cut"},
        {"\"", 0, ""},
        {"\"" + std::string(5000, 'z'), static_cast<int32_t>(TALK_TEXT_LIMIT),
         std::string(TALK_TEXT_LIMIT, 'z')},
        {"no quote", -1, ""},
        {"", -1, ""},
    };
    for (const Case& c : cases) {
        // Left unset on purpose of the check below: data without an opening quote returns -1 but
        // must still leave an empty string here. The extra byte is for the terminator of a text at
        // the limit.
        char out[TALK_TEXT_LIMIT + 1];
        EXPECT_EQ(TalkLineRead(c.data.data(), static_cast<int32_t>(c.data.size()), out), c.length)
            << c.data.substr(0, 20);
        EXPECT_EQ(std::string(out), c.text);
    }
    // Bounded by the data's length, whatever follows it in memory.
    const char unbounded[] = "\"abcdef";
    char out[TALK_TEXT_LIMIT + 1];
    // Three bytes of data are the quote, "a" and "b", so the text read has length 2.
    EXPECT_EQ(TalkLineRead(unbounded, 3, out), 2);
    EXPECT_STREQ(out, "ab");
    // The text built reads back as it was.
    int32_t n = TalkLineBuild("round trip", line);
    // n is 12, with the quote and the zero byte; reading takes both off again and returns 10.
    EXPECT_EQ(TalkLineRead(line, n, out), 10);
    EXPECT_STREQ(out, "round trip");
}

} // namespace
