// The TRUNO file format: the attribute table against the descriptor's layout, round trips of
// every data form and line width, the exact lines the writer makes, the reader's special
// lines and malformed files (each with its text, nothing read past it), and the listing form.
#include "trunotest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <regex>
#include <sstream>

namespace {

// Only the first %s is replaced, and a text without one comes back unchanged. That lets a case
// give an empty error, or a text that names no file, through the same call.
std::string Replace(std::string text, const std::string& path) {
    size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, path);
    return text;
}

// Splits at line feeds only, so a carriage return stays in its line. The last line feed starts no
// further entry, but an empty line before it counts: "a\n\n" gives "a" and "".
std::vector<std::string> Lines(const std::string& content) {
    std::vector<std::string> lines;
    std::stringstream in(content);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

const char kHeader[] = "* TRUNO Version:1.9 Created:Wed Jan 31 12:00:00 2024\n\n";

// The rows are compared by position, so their order is part of what is fixed here, not only their
// contents. Two fields have two rows at the same offset: AID and ELQ for the identity data, AOD
// and AOX for the origin data, a text and a hex form of each. VER has a minimum version of 2,
// which is why a version 1 message is written without that line.
TEST(TrunoTable, RowsMatchTheDescriptorLayout) {
    struct Expected {
        const char* code;
        const char* name;
        int offset, length, minVersion;
    } expected[] = {
        {"VER", "Version", 4, 4, 2},
        {"RPT", "Report", 8, 4, 0},
        {"MST", "MsgType", 12, 4, 0},
        {"EXP", "Expiry", 16, 4, 0},
        {"FDB", "Feedback", 20, 4, 0},
        {"ENC", "Encoding", 24, 4, 0},
        {"CCS", "CodedCharSetId", 28, 4, 0},
        {"FMT", "Format", 32, 8, 0},
        {"PRI", "Priority", 40, 4, 0},
        {"PER", "Persistence", 44, 4, 0},
        {"MSI", "MsgId", 48, 24, 0},
        {"COI", "CorrelId", 72, 24, 0},
        {"BOC", "BackoutCount", 96, 4, 0},
        {"RTQ", "ReplyToQ", 100, 48, 0},
        {"RTM", "ReplyToQMgr", 148, 48, 0},
        {"USR", "UserIdentifier", 196, 12, 0},
        {"ACC", "AccountingToken", 208, 32, 0},
        {"AID", "ApplIdentityData", 240, 32, 0},
        {"ELQ", "ApplIdentityData", 240, 32, 0},
        {"PAT", "PutApplType", 272, 4, 0},
        {"PAN", "PutApplName", 276, 28, 0},
        {"PTD", "PutDate", 304, 8, 0},
        {"PTT", "PutTime", 312, 8, 0},
        {"AOD", "ApplOriginData", 320, 4, 0},
        {"AOX", "ApplOriginData", 320, 4, 0},
        {"", "StrucId", 0, 4, 0},
        {"GRP", "GroupId", 324, 24, 2},
        {"MSQ", "MsgSeqNumber", 348, 4, 2},
        {"OFF", "Offset", 352, 4, 2},
        {"MSF", "MsgFlags", 356, 4, 2},
        {"ORL", "OriginalLength", 360, 4, 2},
    };
    // A row added to or taken from the table stops the build until this list follows, so the loop
    // below cannot run past either array.
    static_assert(sizeof(expected) / sizeof(expected[0]) == TRUNO_ATTR_ROWS);
    for (int i = 0; i < TRUNO_ATTR_ROWS; ++i) {
        const TrunoAttrRow& row = TrunoAttrTable[i];
        EXPECT_STREQ(row.code, expected[i].code) << i;
        EXPECT_STREQ(row.name, expected[i].name) << i;
        EXPECT_EQ(row.offset, expected[i].offset) << row.name;
        EXPECT_EQ(row.length, expected[i].length) << row.name;
        EXPECT_EQ(row.minVersion, expected[i].minVersion) << row.name;
    }
    // The terminating row is one beyond the TRUNO_ATTR_ROWS counted ones, so the table holds one
    // element more than that constant says.
    EXPECT_EQ(TrunoAttrTable[TRUNO_ATTR_ROWS].kind, 0) << "an all-zero row ends the table";
}

// These defaults are part of the format's meaning: a message read from a file starts from them,
// and each attribute that has no line, or a line without a value, keeps the value given here.
TEST(TrunoTable, DefaultDescriptor) {
    const JXMD& md = TrunoDefaultMd;
    EXPECT_EQ(std::string(md.StrucId, 4), "MD  ");
    EXPECT_EQ(md.Version, 2);
    EXPECT_EQ(md.MsgType, 8);
    EXPECT_EQ(md.Expiry, -1);
    EXPECT_EQ(md.Encoding, 546);
    EXPECT_EQ(md.CodedCharSetId, 0);
    EXPECT_EQ(std::string(md.Format, 8), "        ");
    EXPECT_EQ(md.Priority, -1);
    EXPECT_EQ(md.Persistence, 2);
    EXPECT_EQ(md.MsgSeqNumber, 1);
    EXPECT_EQ(md.OriginalLength, -1);
    // The default name is zero bytes while the default Format is blanks. The writer depends on the
    // difference: a name of all zero bytes can go out as an empty value and come back as this
    // default, but a Format of zero bytes would come back as blanks and is refused.
    for (size_t i = 0; i < sizeof(md.ReplyToQ); ++i)
        ASSERT_EQ(md.ReplyToQ[i], 0);
}

// ---------------------------------------------------------------------------------------------
// Round trips

std::string Repeat(const std::string& piece, size_t n) {
    std::string s;
    // Whole pieces are added until there is enough and the surplus is cut off below: ten letters
    // asked for 24 grow to 30 and return 24. The piece must not be empty when n is above zero, or
    // the loop would not end.
    while (s.size() < n)
        s += piece;
    return s.substr(0, n);
}

// Every data value goes into one file for each pair of options and width, 24 files in all, and
// must come back byte for byte with its descriptor. Having all the messages in one file also
// checks that each one ends where the next begins.
TEST(TrunoRoundTrip, EveryFormLineWidthAndDescriptorVersion) {
    std::string allBytes;
    for (int i = 0; i < 256; ++i)
        allBytes += static_cast<char>(i);
    struct Data {
        const char* what;
        std::string bytes;
    };
    // The values that hold a zero byte are built with an explicit length, because a plain literal
    // would end at that byte. Each of the others is there for one choice of the writer: text
    // against hex, the two characters that are special in quoted text, blanks at the end, and line
    // ends in the data.
    std::vector<Data> data = {
        {"empty", ""},
        {"all text", "Hello, World. (test) 'quoted' +-/:=? 0123456789"},
        {"leading binary", std::string("\x00\x01\x02", 3) + "abc"},
        {"tilde and quote", "a~b\"c~~\"\"end"},
        {"every byte value", allBytes},
        {"binary then text then binary", std::string("\xFF\xFE", 2) + "text run" + "\n\r\t"},
        {"text ending in blanks", "trailing blanks   "},
        {"line feeds", "one\ntwo\n"},
    };
    // Lengths just below, at and just above one and two full lines of n bytes. 2n - 2 is there for
    // quoted text: a hex line of n bytes has 2n digits, and the two quotes take two of those
    // places, so at width 10 a quoted run breaks after 18 characters.
    for (JXLONG n : {10, 11, 25, 26}) {
        for (size_t length : {size_t(n - 1), size_t(n), size_t(n + 1), size_t(2 * n - 2),
                              size_t(2 * n - 1), size_t(2 * n), size_t(2 * n + 1), size_t(5 * n)}) {
            data.push_back({"text at a boundary", Repeat("abcdefghij", length)});
            data.push_back({"hex at a boundary", Repeat(std::string("\x01\x80", 2), length)});
        }
    }
    std::string path = TrunoTestPath("roundtrip.trn");
    for (JXLONG options : {JXLONG(0), JXLONG(TRUNO_ASCII), JXLONG(TRUNO_ASCII_COLUMN),
                           JXLONG(TRUNO_ASCII | TRUNO_INDEX_OUTPUT)}) {
        // Widths 0 and 5 are not used as given: the writer takes 25 for 0 and raises 5 to 10. They
        // must still give files that read back.
        for (JXLONG n : {0, 5, 10, 11, 25, 26}) {
            std::vector<TestMessage> messages;
            int seed = 0;
            for (const Data& d : data) {
                JXMD md = SampleMd(++seed);
                // Every fifth message is version 1, so both versions stand side by side in a file
                // and the fields left out of one must not pick up values from the message before
                // it.
                if (seed % 5 == 0) md.Version = 1;
                messages.push_back({md, d.bytes});
            }
            std::string content = WriteMessages(path, messages, options, n, "APP.IN");
            ASSERT_FALSE(content.empty());
            ReadResult r = ReadMessages(path);
            ASSERT_EQ(r.rc, 0) << r.error;
            ASSERT_EQ(r.messages.size(), messages.size());
            for (size_t i = 0; i < messages.size(); ++i) {
                SCOPED_TRACE(std::string(data[i].what) + " options " + std::to_string(options) +
                             " width " + std::to_string(n) + " length " +
                             std::to_string(data[i].bytes.size()));
                EXPECT_EQ(r.messages[i].data, messages[i].data);
                JXMD want = messages[i].md;
                // A version 1 block has no VER line and no group lines, so the reader cannot tell
                // it from a version 2 message with default group fields. The expected descriptor
                // is changed to match; the other fields must still be equal.
                if (want.Version == 1) {
                    // Written without the version 2 fields: read back as version 2 with the
                    // default group fields.
                    want.Version = 2;
                    memcpy(want.GroupId, TrunoDefaultMd.GroupId, sizeof(want.GroupId));
                    want.MsgSeqNumber = 1;
                    want.Offset = 0;
                    want.MsgFlags = 0;
                    want.OriginalLength = -1;
                }
                EXPECT_EQ(MdDifference(r.messages[i].md, want), "");
            }
        }
    }
    DeleteFileA(path.c_str());
}

// One message written as the first of a file: the writer's answer and what the file holds.
struct Written {
    // The header's code if the header failed, in which case no message is tried; otherwise the
    // code of the message.
    JXLONG rc;
    std::string error;
    std::string content;
};
// Drives the writer directly, without WriteMessages, so that a refusal can be looked at: its code,
// its text and what reached the file. The caller's path is overwritten and left in place for the
// caller to read and delete.
Written WriteOne(const std::string& path, const JXMD& md, const std::string& data) {
    TrunoParms p;
    TrunoInitParms(&p);
    // The writer works on the open stream below, but its error texts quote this name, so both have
    // to be the same path.
    snprintf(p.outputFile, sizeof(p.outputFile), "%s", path.c_str());
    p.output = fopen(path.c_str(), "wb");
    Written w = {TrunoWriteHeader(&p), "", ""};
    p.md = md;
    // Points into the caller's string without a copy here; the string has to live until the
    // message is written. The cast is needed only because the field is not const.
    p.dataStart = const_cast<char*>(data.data());
    p.dataLength = static_cast<JXLONG>(data.size());
    // This is the number that the refusal texts give, as in "Can not write message 1".
    p.writtenIndex = 1;
    if (!w.rc) w.rc = TrunoWriteMessage(&p);
    w.error = p.errorText;
    // The order matters: the writer's output is flushed while the stream is open, the stream is
    // closed so that nothing stays in its buffer, and only then is the file read back.
    TrunoFlushOutput(&p, false);
    fclose(p.output);
    TrunoFreeBuffers(&p);
    w.content = ReadWholeFile(path);
    return w;
}

// Every descriptor the writer writes reads back the same, field for field; one that the file
// could not give back is refused, naming the message and the field, and nothing of it is
// written. Fields that have a hex row carry any bytes that way.
TEST(TrunoRoundTrip, DescriptorsReadBackTheSameOrAreRefused) {
    // The start of the line decides what a case expects: "Can not" means a refusal with that text,
    // anything else a line that must stand in the file. The change starts from a filled sample
    // descriptor, so one field at a time is put out of the ordinary.
    struct Case {
        const char* what;
        void (*change)(JXMD& md);
        std::string line; // a line the file holds, or the writer's refusal (%s: the file)
    } cases[] = {
        {"a blank-padded name keeps its blanks", [](JXMD& md) { SetField(md.ReplyToQ, 48, ""); },
         "A RTQ " + std::string(48, ' ')},
        {"a name of zero bytes is written as nothing and read as the default",
         [](JXMD& md) { memset(md.ReplyToQMgr, 0, 48); }, "A RTM "},
        {"a carriage return inside a name", [](JXMD& md) { memcpy(md.Format, "AB\rCDEFG", 8); },
         "A FMT AB\rCDEFG"},
        {"zero bytes after a name",
         [](JXMD& md) {
             // Leaves "AB" and 26 zero bytes. A short name is filled with blanks when it is read,
             // so these bytes would come back different, and the message is refused.
             memset(md.PutApplName, 0, 28);
             memcpy(md.PutApplName, "AB", 2);
         },
         "Can not write message 1 to file '%s': its PutApplName holds zero bytes"},
        {"a first byte of zero",
         [](JXMD& md) {
             // Only the first byte is zero and the rest of the name remains, so this is not the
             // field of all zero bytes that can be written as an empty value. Taking the first
             // byte alone as a sign of an empty name would lose the rest.
             SetField(md.ReplyToQ, 48, "QUEUE");
             md.ReplyToQ[0] = '\0';
         },
         "Can not write message 1 to file '%s': its ReplyToQ holds zero bytes"},
        {"a format of zero bytes, whose default is blanks",
         [](JXMD& md) { memset(md.Format, 0, 8); },
         "Can not write message 1 to file '%s': its Format holds zero bytes"},
        {"a carriage return ending a field", [](JXMD& md) { memcpy(md.PutTime, "1234567\r", 8); },
         "Can not write message 1 to file '%s': its PutTime holds a line end"},
        {"identity data with zero bytes goes as hex",
         [](JXMD& md) {
             // "ID" is 4944 in hex, and the 30 zero bytes after it make the 60 zeros of the
             // expected line.
             memset(md.ApplIdentityData, 0, 32);
             memcpy(md.ApplIdentityData, "ID", 2);
         },
         "A ELQ 4944" + std::string(60, '0')},
        {"origin data with zero bytes goes as hex",
         [](JXMD& md) { memcpy(md.ApplOriginData, "\0a\0b", 4); }, "A AOX 00610062"},
        {"a negative version", [](JXMD& md) { md.Version = -1; },
         "Can not write message 1 to file '%s': its Version -1 is not 1 or 2"},
        {"version 0", [](JXMD& md) { md.Version = 0; },
         "Can not write message 1 to file '%s': its Version 0 is not 1 or 2"},
        {"a version above the highest", [](JXMD& md) { md.Version = 3; },
         "Can not write message 1 to file '%s': its Version 3 is not 1 or 2"},
    };
    std::string path = TrunoTestPath("descriptors.trn");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JXMD md = SampleMd(1);
        c.change(md);
        Written w = WriteOne(path, md, "x");
        if (c.line.rfind("Can not", 0) == 0) {
            EXPECT_EQ(w.rc, TRUNO_WRITE_ERROR);
            EXPECT_EQ(w.error, Replace(c.line, path));
            // The fields ahead of the refused one must be missing too. Attribute lines left
            // without data would look to the reader like a message that the file ends inside.
            EXPECT_EQ(w.content.find("\nA "), std::string::npos) << "nothing of it is written";
            continue;
        }
        ASSERT_EQ(w.rc, 0) << w.error;
        // The line feeds on both sides make this a match of the whole line. Without the second, "A
        // RTM " would also be found in front of a name that should not be there.
        EXPECT_NE(w.content.find("\n" + c.line + "\n"), std::string::npos) << w.content;
        ReadResult r = ReadMessages(path);
        ASSERT_EQ(r.rc, 0) << r.error;
        ASSERT_EQ(r.messages.size(), 1u);
        EXPECT_EQ(MdDifference(r.messages[0].md, md), "");
    }
    DeleteFileA(path.c_str());
}

// The writer is called here without a header before it, so the refusal must come from the message
// alone. A line feed in a name would end the attribute line early and make its rest a line of its
// own.
TEST(TrunoRoundTrip, AFieldHoldingALineEndIsNotWritten) {
    JXMD md = TrunoDefaultMd;
    SetField(md.PutApplName, 28, "two\nlines");
    TrunoParms p;
    TrunoInitParms(&p);
    std::string path = TrunoTestPath("lineend.trn");
    strcpy(p.outputFile, path.c_str());
    p.output = fopen(path.c_str(), "wb");
    p.md = md;
    p.dataStart = const_cast<char*>("x");
    p.dataLength = 1;
    // A number other than 1 shows that the text takes it from this field and does not count the
    // calls.
    p.writtenIndex = 4;
    EXPECT_EQ(TrunoWriteMessage(&p), TRUNO_WRITE_ERROR);
    EXPECT_EQ(std::string(p.errorText),
              "Can not write message 4 to file '" + path + "': its PutApplName holds a line end");
    fclose(p.output);
    TrunoFreeBuffers(&p);
    DeleteFileA(path.c_str());
}

// ---------------------------------------------------------------------------------------------
// What the writer writes

TEST(TrunoWriter, HeaderAndOneMessageLineByLine) {
    std::string path = TrunoTestPath("lines.trn");
    // Starts from the default descriptor so that each expected line shows a default: names of zero
    // bytes give a code with nothing after it, while Format gives its eight blanks. The index
    // option adds the "* Index 1" line.
    std::string content =
        WriteMessages(path, {{TrunoDefaultMd, "AB"}}, TRUNO_INDEX_OUTPUT, 25, "APP.IN");
    std::vector<std::string> lines = Lines(content);
    ASSERT_GE(lines.size(), 4u);
    // The time differs from run to run, so the first line is checked by its pattern. The day is
    // padded with a blank below 10, hence the blank in the class for its first digit.
    EXPECT_TRUE(std::regex_match(
        lines[0],
        std::regex(
            R"(\* TRUNO Version:1\.9 Created:(Sun|Mon|Tue|Wed|Thu|Fri|Sat) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 123][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9] [0-9]{4})")))
        << lines[0];
    // The order is that of the attribute table. The identity and origin data appear once, as the
    // hex rows ELQ and AOX, and never as AID or AOD. The empty string at the end is the line that
    // closes the message.
    std::vector<std::string> expected = {
        "* Queue = APP.IN",
        "",
        "* Index 1",
        "A VER 2",
        "A RPT 0",
        "A MST 8",
        "A EXP -1",
        "A FDB 0",
        "A ENC 546",
        "A CCS 0",
        "A FMT " + std::string(8, ' '),
        "A PRI -1",
        "A PER 2",
        "A MSI " + std::string(48, '0'),
        "A COI " + std::string(48, '0'),
        "A BOC 0",
        "A RTQ ",
        "A RTM ",
        "A USR ",
        "A ACC " + std::string(64, '0'),
        "A ELQ " + std::string(64, '0'),
        "A PAT 0",
        "A PAN ",
        "A PTD ",
        "A PTT ",
        "A AOX 00000000",
        "A GRP " + std::string(48, '0'),
        "A MSQ 1",
        "A OFF 0",
        "A MSF 0",
        "A ORL -1",
        "X 4142",
        "",
    };
    // The title has been matched above, and its time could not be compared with a fixed text.
    lines.erase(lines.begin());
    EXPECT_EQ(lines, expected);
    DeleteFileA(path.c_str());
}

// The data lines of one message (the lines after the attributes, the empty line dropped).
std::vector<std::string> DataLines(const std::string& data, JXLONG options, JXLONG width,
                                   JXLONG version = 2) {
    std::string path = TrunoTestPath("data.trn");
    JXMD md = TrunoDefaultMd;
    md.Version = version;
    std::vector<std::string> lines = Lines(WriteMessages(path, {{md, data}}, options, width));
    DeleteFileA(path.c_str());
    std::vector<std::string> out;
    // Starts behind the header's first two lines and drops attributes by their letter; data lines
    // begin with X or S, so none is lost. A comment line would be kept, so the options given here
    // must not ask for index lines.
    for (size_t i = 2; i < lines.size(); ++i)
        if (!lines[i].empty() && lines[i][0] != 'A') out.push_back(lines[i]);
    return out;
}

// In the column form the hex is padded to two digits per byte of the width, then come two blanks
// and the characters. At width 10 that is 22 places, so two bytes leave 4 digits and 18 blanks
// before the "<", and a byte that is not printable shows as a dot. In the text form, data that
// starts with binary still opens with an empty S line, and quotes and tildes go out as hex
// although the reader also knows them as escapes.
TEST(TrunoWriter, DataLinesOfEachForm) {
    struct Case {
        const char* what;
        std::string data;
        JXLONG options, width;
        std::vector<std::string> lines;
    } cases[] = {
        {"empty, default", "", 0, 25, {"X "}},
        {"empty, ascii", "", TRUNO_ASCII, 25, {"S "}},
        {"empty, ascii column", "", TRUNO_ASCII_COLUMN, 10, {"X " + std::string(22, ' ') + "<>"}},
        {"two bytes, ascii column",
         "A\x01",
         TRUNO_ASCII_COLUMN,
         10,
         {"X 4101" + std::string(18, ' ') + "<A.>"}},
        {"a full line, ascii column",
         "0123456789",
         TRUNO_ASCII_COLUMN,
         10,
         {"X 30313233343536373839  <0123456789>"}},
        {"width 5 is 10", "0123456789AB", 0, 5, {"X 30313233343536373839", "X 4142"}},
        {"width 0 is 25", std::string(26, 'z'), 0, 0, {"X " + Repeat("7A", 50), "X 7A"}},
        {"text, ascii", "Hello world", TRUNO_ASCII, 25, {"S \"Hello world\""}},
        {"leading binary, ascii", "\x01Hi", TRUNO_ASCII, 25, {"S ", "X 01", "S \"Hi\""}},
        {"quote and tilde are hex, ascii",
         "a\"~b",
         TRUNO_ASCII,
         25,
         {"S \"a\"", "X 227E", "S \"b\""}},
        {"a long text run continues, ascii",
         std::string(19, 'q'),
         TRUNO_ASCII,
         10,
         {"S \"" + std::string(18, 'q') + "\"", "S \"q\""}},
    };
    // Compares the whole list, so an extra line fails as well as a wrong one.
    for (const Case& c : cases)
        EXPECT_EQ(DataLines(c.data, c.options, c.width), c.lines) << c.what;
}

TEST(TrunoWriter, VersionOneLeavesOutTheVersionTwoFields) {
    std::string path = TrunoTestPath("v1.trn");
    JXMD md = SampleMd(1);
    md.Version = 1;
    std::string content = WriteMessages(path, {{md, "x"}}, 0);
    // The search is tied to the start of a line, because the same letters could occur inside a
    // value. AID and AOD are missing for another reason than the rest: their fields are written
    // through the hex rows in either version.
    for (const char* code : {"VER", "GRP", "MSQ", "OFF", "MSF", "ORL", "AID", "AOD"})
        EXPECT_EQ(content.find(std::string("\nA ") + code), std::string::npos) << code;
    // Shows that attributes were written at all; an empty file would pass the loop above.
    EXPECT_NE(content.find("\nA ELQ "), std::string::npos);
    DeleteFileA(path.c_str());
}

// ---------------------------------------------------------------------------------------------
// What the reader reads

struct ReadCase {
    const char* what;
    std::string body;              // after the header
    std::vector<std::string> data; // the data of each message read
    std::string error;             // "" when the file reads whole; %s is the file's name
    // Stays 0 when the file ends between messages. A message cut off is no error: the code is 0,
    // the error is empty, and only this number tells of it.
    JXLONG cutLine = 0;            // the line of a last message the file ends inside
};

// Runs each case through a file that starts with the good header. The messages are compared in
// failing cases too, since those completed before the bad line must still be handed out.
void CheckReads(const std::vector<ReadCase>& cases) {
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        ReadResult r = ReadContent(kHeader + c.body);
        EXPECT_EQ(r.error, Replace(c.error, r.path));
        // The code follows from the expected text: every error in these tables is a damaged file.
        EXPECT_EQ(r.rc, c.error.empty() ? 0 : TRUNO_BAD_FILE);
        std::vector<std::string> data;
        for (const TestMessage& m : r.messages)
            data.push_back(m.data);
        EXPECT_EQ(data, c.data);
        EXPECT_EQ(r.cutLine, c.cutLine);
    }
}

const std::string kAttr = "A VER 2\n";

// Every message block ends with an empty line, as the writer writes it.
TEST(TrunoReader, DataLines) {
    // Hex ends quietly at the first character of a pair that is no hex digit, which is how the
    // character column gets ignored; only a bad second character is an error. A T line adds its
    // text and a line feed, so a bare T adds just the line feed. An empty line does not stop later
    // data lines from joining the same message: "X 41" and "X 42" with one between them still give
    // "AB". The next attribute line starts a new message.
    CheckReads({
        {"a blank ends the hex", kAttr + "X 48 65\n\n", {"\x48"}, ""},
        {"G4 makes no bytes", kAttr + "X G4\n\n", {""}, ""},
        {"hex in either case", kAttr + "X 4a4B\n\n", {"JK"}, ""},
        {"a character column is ignored", kAttr + "X 4142    <AB>\n\n", {"AB"}, ""},
        {"quoted with escapes", kAttr + "S \"a~\"b~~c\"\n\n", {"a\"b~c"}, ""},
        {"unquoted up to its last non-blank", kAttr + "S   some text  \n\n", {"some text"}, ""},
        {"S alone", kAttr + "S \n\n", {""}, ""},
        {"T lines", kAttr + "T hello\nT\n\n", {"hello\n\n"}, ""},
        {"index, empty and comment lines between data lines",
         kAttr + "X 41\n* Index 7\n\n* a comment\nX 42\n\n",
         {"AB"},
         ""},
        {"two messages", kAttr + "X 41\n\n" + kAttr + "S \"b\"\n\n", {"A", "b"}, ""},
        {"a last line without a line feed", kAttr + "X 4142\n\n* a comment", {"AB"}, ""},
        {"carriage returns before the line feeds",
         "A VER 2\r\nS  ab \r\nX 43\r\n\r\n",
         {"abC"},
         ""},
    });
}

// A last message that the file ends inside (a run stopped while writing it) is not taken, and
// named by its first line: cut inside a line, or at the end of one before the message's empty
// line. A line that is whole and wrong is a damaged file, also in the last message.
TEST(TrunoReader, AMessageTheFileEndsInside) {
    const std::string first = kAttr + "X 41\n\n";
    CheckReads({
        {"cut inside a data line", first + kAttr + "X 4243", {"A"}, "", 6},
        {"cut inside a pair", first + kAttr + "X 424", {"A"}, "", 6},
        {"cut between data lines", first + kAttr + "X 42\n", {"A"}, "", 6},
        {"cut inside a quoted value", first + kAttr + "S \"bc", {"A"}, "", 6},
        {"cut after an escape", first + kAttr + "S \"b~", {"A"}, "", 6},
        {"cut inside an attribute line", first + kAttr + "A FMT JX", {"A"}, "", 6},
        {"cut inside a code", first + "A VE", {"A"}, "", 6},
        {"attributes then the end", kAttr, {}, "", 3},
        {"cut inside the line after the empty line", first + "*", {"A"}, ""},
        {"a whole bad line in the last message",
         first + kAttr + "X 4G\n",
         {"A"},
         "Badly formed HEX string on line 7 of file '%s'"},
    });
}

TEST(TrunoReader, MalformedFiles) {
    // Reading stops at the first bad line: in the case of the negative version the good message
    // behind it is not read, and only the one before it is kept. 2147483648 is one more than a
    // signed 32-bit integer holds. In the case with two carriage returns one belongs to the line
    // end and is dropped, and the other fills the eighth byte of the Format, where the writer
    // would refuse it. The bodies with zero bytes give their length because a literal would stop
    // at the first.
    CheckReads({
        {"a pair with a second character not hex",
         kAttr + "X 4G\n",
         {},
         "Badly formed HEX string on line 4 of file '%s'"},
        {"an unknown escape",
         kAttr + "S \"a~xb\"\n",
         {},
         "Unexpected escape sequence on line 4 of file '%s'"},
        {"no closing quote",
         kAttr + "S \"abc\n",
         {},
         "Invalid string line - no terminating \" symbol on line 4 of file '%s'"},
        {"a tilde at the end",
         kAttr + "S \"abc~\n",
         {},
         "Invalid string line - no terminating \" symbol on line 4 of file '%s'"},
        {"attributes then another letter",
         kAttr + "Q 41\n",
         {},
         "Expected message at line 4 of file '%s'"},
        {"data first", "X 41\n", {}, "Expected message attribute at line 3 of file '%s'"},
        {"a short attribute line",
         "A VE\nX 41\n",
         {},
         "Invalid attribute line on line 3 of file '%s'"},
        {"an unknown code", "A ver 2\nX 41\n", {}, "Unrecognised attribute on line 3 of file '%s'"},
        {"an integer beyond 32 bits",
         "A PRI 2147483648\nX 41\n",
         {},
         "Integer value out of range on line 3 of file '%s'"},
        {"a long integer",
         "A PRI -99999999999999999999\nX 41\n",
         {},
         "Integer value out of range on line 3 of file '%s'"},
        {"a bad second message leaves the first",
         kAttr + "X 41\n\nA VER 2\nX 4Z\nX 42\n",
         {"A"},
         "Badly formed HEX string on line 7 of file '%s'"},
        // What the writer could not write back is not read either.
        {"a negative version between two messages",
         kAttr + "X 41\n\nA VER -1\nX 42\n\n" + kAttr + "X 43\n",
         {"A"},
         "Version -1 is not 1 or 2 on line 6 of file '%s'"},
        {"version 0", "A VER 0\nX 41\n", {}, "Version 0 is not 1 or 2 on line 3 of file '%s'"},
        {"a version above the highest",
         "A VER 3\nX 41\n",
         {},
         "Version 3 is not 1 or 2 on line 3 of file '%s'"},
        {"a carriage return ending a field that it fills",
         "A FMT ABCDEFG\r\r\nX 41\n",
         {},
         "Line end in attribute value on line 3 of file '%s'"},
        {"a zero byte in a name",
         std::string("A RTQ AB\0CD\nX 41\n", 17),
         {},
         "Zero byte in attribute value on line 3 of file '%s'"},
        {"a format of zero bytes",
         std::string("A FMT \0\0\0\0\0\0\0\0\nX 41\n", 20),
         {},
         "Zero byte in attribute value on line 3 of file '%s'"},
    });
}

TEST(TrunoReader, AttributeValues) {
    // The lines are chosen for what the reader has to fill in: values shorter than their field, a
    // code without a value, the same field set twice, and a carriage return before the line feed.
    ReadResult r = ReadContent(std::string(kHeader) +
                               "A PRI -2147483648\nA EXP\nA MSI 4142\nA AID text\nA AOX 31323334\n"
                               "A AOD ab\nA FMT JXSTR\nA RTQ Q1\r\nX \n\n");
    ASSERT_EQ(r.rc, 0) << r.error;
    ASSERT_EQ(r.messages.size(), 1u);
    const JXMD& md = r.messages[0].md;
    // The lowest 32-bit value is still in range.
    EXPECT_EQ(md.Priority, INT32_MIN);
    EXPECT_EQ(md.Expiry, -1) << "a line without a value leaves the default";
    // Short hex is filled up with zero bytes, while the short text values below are filled with
    // blanks.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(md.MsgId), 24),
              "AB" + std::string(22, '\0'));
    EXPECT_EQ(std::string(md.ApplIdentityData, 32), "text" + std::string(28, ' '));
    // The later line replaces the whole field, padding included: if it wrote only its two
    // characters, "34" from the AOX line would remain behind them.
    EXPECT_EQ(std::string(md.ApplOriginData, 4), "ab  ") << "the later line wins";
    EXPECT_EQ(std::string(md.Format, 8), "JXSTR   ");
    EXPECT_EQ(std::string(md.ReplyToQ, 48), "Q1" + std::string(46, ' '));
    EXPECT_EQ(r.messages[0].data, "");
}

// The text rows of the fields that have a hex row take any bytes: the writer writes them as
// hex. A carriage return inside a name, or at its end before the blanks that fill the field,
// reads back as it was.
TEST(TrunoReader, ValuesTheWriterWritesBackAreRead) {
    // The length counts the zero byte inside the AID value, at which a plain literal would end. Of
    // the two carriage returns after Q only the last belongs to the line end.
    ReadResult r = ReadContent(std::string(kHeader) +
                               std::string("A AID ab\0c\nA FMT AB\rC\r\nA RTQ Q\r\r\nX \n\n", 37));
    ASSERT_EQ(r.rc, 0) << r.error;
    ASSERT_EQ(r.messages.size(), 1u);
    const JXMD& md = r.messages[0].md;
    EXPECT_EQ(std::string(md.ApplIdentityData, 32), std::string("ab\0c", 4) + std::string(28, ' '));
    EXPECT_EQ(std::string(md.Format, 8), "AB\rC    ");
    // The carriage return is kept because 46 blanks follow it in the field. Written back, the line
    // ends in a blank and not in the carriage return, so the next read does not drop it.
    EXPECT_EQ(std::string(md.ReplyToQ, 48), "Q\r" + std::string(46, ' '));
    std::string path = TrunoTestPath("again.trn");
    // Writes exactly what was read, with no data, to show that the reader accepts nothing here
    // that the writer would refuse.
    Written w = WriteOne(path, md, "");
    ASSERT_EQ(w.rc, 0) << w.error;
    ReadResult again = ReadMessages(path);
    ASSERT_EQ(again.rc, 0) << again.error;
    ASSERT_EQ(again.messages.size(), 1u);
    EXPECT_EQ(MdDifference(again.messages[0].md, md), "");
    DeleteFileA(path.c_str());
}

TEST(TrunoReader, LinesOfAnyLength) {
    // Since 31 is odd, the low byte of i * 31 runs through all 256 values before it repeats, so a
    // lost or shifted piece of a line shows up.
    std::string big(300000, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 31);
    std::string path = TrunoTestPath("long.trn");
    // At a width of 200000 the first line carries 400000 hex digits and the second the remaining
    // 100000 bytes, far more than a fixed line buffer of ordinary size would take.
    std::string content = WriteMessages(path, {{TrunoDefaultMd, big}}, 0, 200000);
    ReadResult r = ReadMessages(path);
    ASSERT_EQ(r.rc, 0) << r.error;
    ASSERT_EQ(r.messages.size(), 1u);
    // Compared as a truth value so that a failure does not print both strings of 300000 bytes.
    EXPECT_TRUE(r.messages[0].data == big);
    DeleteFileA(path.c_str());
}

// The first line that is not blank decides. The title must start in its first column, so " *
// TRUNO" is refused, but it needs no creation time. A file that is empty or holds only blank lines
// is a good one without messages, and is not taken as a listing.
TEST(TrunoReader, TheFirstLineNamesTheForm) {
    struct Case {
        std::string content;
        JXLONG rc;
        bool listing;
        size_t messages;
    } cases[] = {
        {"\n  \t\r\n* TRUNO Version:1.9\n" + kAttr + "X 41\n\n", 0, false, 1},
        {"VKBRWS00 browse\n", 0, true, 0},
        {"  \n\t\n\r\n", 0, false, 0},
        {"", 0, false, 0},
        {"hello\n" + kAttr + "X 41\n", TRUNO_BAD_FILE, false, 0},
        {" * TRUNO\n", TRUNO_BAD_FILE, false, 0},
    };
    for (const Case& c : cases) {
        ReadResult r = ReadContent(c.content);
        EXPECT_EQ(r.rc, c.rc) << c.content;
        EXPECT_EQ(r.listing, c.listing) << c.content;
        EXPECT_EQ(r.messages.size(), c.messages) << c.content;
        if (c.rc) {
            // This text names no line, because the file is turned down as a whole.
            EXPECT_EQ(r.error, "File '" + r.path + "' does not appear to be a TRUNO file");
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The listing form

const char kListing[] = "VKBRWS00 - browse of queue APP.IN\n"
                        "\n"
                        " JX message 1\n"
                        "****Message descriptor****\n"
                        "\n"
                        "  StrucId  : 'MD  '  Version : 2\n"
                        "  Report   : 0  MsgType : 1\n"
                        "  Expiry   : -1  Feedback : 0  * a comment: Priority : 9\n"
                        "  Encoding : 273  CodedCharSetId : 500\n"
                        "  Format : 'JXSTR   '\n"
                        "  Priority : 4  Persistence : 1\n"
                        "  MsgId : X'414243'\n"
                        "  ReplyToQ       : ''\n"
                        "  PutApplName : 'my app'\n"
                        "  ApplIdentityData : 'id'  ApplOriginData : 'orig'\n"
                        "  PutDate  :\n"
                        "  '20240131'  PutTime : '12345678'\n"
                        "****   Message      ****\n"
                        "\n"
                        " length - 12 of 12 bytes\n"
                        "\n"
                        "00000000:  4865 6C6C 6F2C 2077 6F72 6C64            'Hello, world    '\n"
                        "\n"
                        " JX message 2\n"
                        "****Message descriptor****\n"
                        "  GroupId : X'0102'  MsgSeqNumber : 2\n"
                        "****\n"
                        "00000000:  0102 03                                  '...             '\n";

TEST(TrunoListing, MessagesOfASample) {
    // The sample mixes what a listing may hold: several values on a line, a comment behind them, a
    // value moved to the next line, and a second message that gives few fields.
    ReadResult r = ReadContent(kListing);
    ASSERT_EQ(r.rc, 0) << r.error;
    EXPECT_TRUE(r.listing);
    ASSERT_EQ(r.messages.size(), 2u);
    const JXMD& a = r.messages[0].md;
    // The bytes come from the hex groups; the quoted column on the right, with its padding blanks,
    // is not part of the data.
    EXPECT_EQ(r.messages[0].data, "Hello, world");
    // The listing says version 2, but the result follows from the fields. In the second message it
    // is the other way round: no version is given, and its group id and sequence number make it 2.
    EXPECT_EQ(a.Version, 1) << "group fields all default";
    EXPECT_EQ(a.MsgType, 1);
    EXPECT_EQ(a.Encoding, 273);
    EXPECT_EQ(a.CodedCharSetId, 500);
    EXPECT_EQ(a.Priority, 4) << "the comment's value is not read";
    EXPECT_EQ(a.Persistence, 1);
    EXPECT_EQ(std::string(a.Format, 8), "JXSTR   ");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.MsgId), 4), std::string("ABC\0", 4));
    // An empty quoted value is a value and fills the field with blanks. In the file format an
    // empty value leaves the default, which for this field is zero bytes.
    EXPECT_EQ(std::string(a.ReplyToQ, 48), std::string(48, ' '));
    EXPECT_EQ(std::string(a.PutApplName, 28), "my app" + std::string(22, ' '));
    EXPECT_EQ(std::string(a.ApplIdentityData, 32), "id" + std::string(30, ' '));
    EXPECT_EQ(std::string(a.ApplOriginData, 4), "orig");
    EXPECT_EQ(std::string(a.PutDate, 8), "20240131") << "a value on the next line";
    EXPECT_EQ(std::string(a.PutTime, 8), "12345678");
    const JXMD& b = r.messages[1].md;
    EXPECT_EQ(r.messages[1].data, "\x01\x02\x03");
    EXPECT_EQ(b.Version, 2);
    EXPECT_EQ(b.MsgSeqNumber, 2);
    EXPECT_EQ(b.GroupId[1], 2);
    EXPECT_EQ(b.Encoding, 546) << "every message starts from the default";
}

TEST(TrunoListing, MalformedSections) {
    const std::string head = "VKBRWS00\n****Message descriptor****\n";
    struct Case {
        const char* what;
        std::string body;
        std::string error;
    } cases[] = {
        {"an unknown name", "  Report : 0 Colour : 3\n****\n",
         "Unrecognised attribute 'Colour' on line 3 of file '%s'"},
        {"the end of the file before a value", "  Report : 0  MsgType :\n",
         "Unexpected end of file on line 3 of file '%s'"},
        {"the end of the section before a value", "  Report :\n****\n",
         "Unexpected end of section on line 4 of file '%s'"},
        {"hex not written X'..'", "  MsgId : 414243\n****\n",
         "Badly formed hex string on line 3 of file '%s'"},
        {"bad hex inside X'..'", "  MsgId : X'414G'\n****\n",
         "Badly formed HEX string on line 3 of file '%s'"},
        {"a quote without its end", "  Format : 'JXSTR\n  Report : 0\n****\n",
         "Invalid quoted value - no terminating ' symbol on line 3 of file '%s'"},
        {"an integer beyond 32 bits", "  Report : 4294967296\n****\n",
         "Integer value out of range on line 3 of file '%s'"},
        {"a structure other than a descriptor", "  Report : 0\n  StrucId : 'XQH '\n****\n",
         "Unrecognised StrucId 'XQH ' on line 4 of file '%s'"},
        {"a negative version", "  Version : -1  GroupId : X'01'\n****\n",
         "Version -1 is not 1 or 2 on line 3 of file '%s'"},
        {"bad hex data", "  Report : 0\n****\n00000000:  41 4\n",
         "Badly formed HEX string on line 5 of file '%s'"},
    };
    for (const Case& c : cases) {
        ReadResult r = ReadContent(head + c.body);
        EXPECT_EQ(r.rc, TRUNO_BAD_FILE) << c.what;
        EXPECT_EQ(r.error, Replace(c.error, r.path)) << c.what;
        // A message whose descriptor was read whole is not handed out either when its data is bad,
        // as in the last case.
        EXPECT_TRUE(r.messages.empty()) << c.what;
    }
}

} // namespace
