// The load/unload engine from a file to a file: the index range, the search and not-search
// groups, the age test read in universal time (the tests run in a zone other than UTC), the
// removal of dead-letter and transmission headers, index lines, and the checks and input
// failures that end a run.
#include "trunotest.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <functional>

namespace {

// What a test can still look at once the parameter block and both files are gone.
struct RunResult {
    JXLONG rc = 0;
    // The input file's path is replaced by IN, so that tests can compare the whole text.
    std::string error;
    // The output file's raw bytes, for checks on the form; written holds the same file parsed and
    // stays empty when there are no bytes.
    std::string output;
    ReadResult written;
    JXLONG count = 0;
    int64_t bytes = 0;
    // Place of a message the input breaks off in, counted from 1, and the line of the file where
    // its attributes begin. Both are zero when nothing was cut.
    JXLONG cutMessage = 0, cutLine = 0;
};

// Writes the messages to a file, runs the engine from it to another file with the block as
// setup leaves it, and reads the output back.
RunResult RunFiles(const std::vector<TestMessage>& input,
                   const std::function<void(TrunoParms&)>& setup,
                   const std::string& rawInput = "") {
    std::string in = TrunoTestPath("run-in.trn");
    std::string out = TrunoTestPath("run-out.trn");
    // A rawInput that is not empty is written as it stands and the message list is ignored. An
    // empty one counts as not given, so it cannot be used to test an empty file.
    if (rawInput.empty())
        WriteMessages(in, input, 0);
    else
        WriteWholeFile(in, rawInput);
    TrunoParms p;
    TrunoInitParms(&p);
    strcpy(p.inputFile, in.c_str());
    strcpy(p.outputFile, out.c_str());
    // Binary mode on both files: text mode on Windows would translate line ends and could stop
    // reading at a Ctrl-Z byte.
    p.input = fopen(in.c_str(), "rb");
    // Opening creates or empties the file, so after a run that ends in a check the output reads
    // back as an empty string.
    p.output = fopen(out.c_str(), "wb");
    // Runs last, so a test can change anything set above, even a file name whose file is already
    // open.
    setup(p);
    RunResult r;
    r.rc = TrunoRun(&p);
    r.error = p.errorText;
    r.count = p.messagesWritten;
    r.bytes = p.bytesWritten;
    r.cutMessage = p.cutMessage;
    r.cutLine = p.cutLine;
    if (p.input) fclose(p.input);
    // Closing flushes what is still buffered; reading the file before this could miss its end.
    if (p.output) fclose(p.output);
    r.output = ReadWholeFile(out);
    if (!r.output.empty()) r.written = ReadMessages(out);
    r.error = std::string(r.error);
    // The path depends on where the tests run. Only its first occurrence is replaced.
    size_t at = r.error.find(in);
    if (at != std::string::npos) r.error.replace(at, in.size(), "IN");
    DeleteFileA(in.c_str());
    DeleteFileA(out.c_str());
    return r;
}

std::vector<std::string> Data(const RunResult& r) {
    std::vector<std::string> data;
    for (const TestMessage& m : r.written.messages)
        data.push_back(m.data);
    return data;
}

// Bodies count from 1, as the engine's index ranges do, so range 3 to 5 should give "message 3" to
// "message 5".
std::vector<TestMessage> Numbered(int n) {
    std::vector<TestMessage> messages;
    for (int i = 1; i <= n; ++i)
        messages.push_back({SampleMd(i), "message " + std::to_string(i)});
    return messages;
}

TEST(TrunoRunFiles, IndexRanges) {
    struct Case {
        // Inclusive bounds, with zero for an open end. An end beyond the last message is no error:
        // 9 to 20 of ten messages writes 9 and 10.
        JXLONG first, last;
        std::vector<int> written;
    } cases[] = {
        {0, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {3, 5, {3, 4, 5}},
        {5, 5, {5}},
        {8, 0, {8, 9, 10}},
        {1, 3, {1, 2, 3}},
        {9, 20, {9, 10}},
    };
    for (const Case& c : cases) {
        RunResult r = RunFiles(Numbered(10), [&](TrunoParms& p) {
            p.rangeFirst = c.first;
            p.rangeLast = c.last;
        });
        ASSERT_EQ(r.rc, 0) << r.error;
        std::vector<std::string> expected;
        for (int i : c.written)
            expected.push_back("message " + std::to_string(i));
        EXPECT_EQ(Data(r), expected) << c.first << ".." << c.last;
        // The engine's own count must match the messages written, not the number read to find
        // them.
        EXPECT_EQ(r.count, static_cast<JXLONG>(expected.size()));
    }
}

TEST(TrunoRunFiles, IndexLinesNumberTheMessagesWritten) {
    RunResult r = RunFiles(Numbered(6), [](TrunoParms& p) {
        p.options |= TRUNO_INDEX_OUTPUT;
        // Messages 4, 5 and 6 are written, and their index lines must say 1, 2 and 3.
        p.rangeFirst = 4;
    });
    ASSERT_EQ(r.rc, 0) << r.error;
    // The text also fixes the place: the index line stands on its own line, directly before the
    // attributes of its message.
    EXPECT_NE(r.output.find("\n* Index 1\nA VER"), std::string::npos);
    EXPECT_NE(r.output.find("\n* Index 3\nA VER"), std::string::npos);
    // Fails if the numbers followed the input, where the first message written is number 4, or if
    // a fourth message were written.
    EXPECT_EQ(r.output.find("* Index 4"), std::string::npos);
}

// Puts the bytes into the first unused entry of the group, so two calls with the same group fill
// entries 0 and 1. A length of zero marks an entry as unused, which is why an empty string would
// add nothing. With no entry free the call has no effect.
void AddSearch(TrunoParms& p, int group, const std::string& bytes) {
    for (TrunoSearch& entry : p.search[group])
        if (entry.length == 0) {
            entry.length = static_cast<JXLONG>(bytes.size());
            memcpy(entry.bytes, bytes.data(), bytes.size());
            return;
        }
}

TEST(TrunoRunFiles, SearchAndNotSearch) {
    // The fourth body gives its length, 9: two control bytes, a space and six letters. The fifth
    // is matched by its raw bytes, so the text search for "alpha" must not find it.
    std::vector<TestMessage> input = {
        {SampleMd(1), "alpha"},
        {SampleMd(2), "beta gamma"},
        {SampleMd(3), "alpha beta"},
        {SampleMd(4), std::string("\x01\x02 binary", 9)},
        {SampleMd(5), "\xC1\xD3\xD7\xC8\xC1"}, // "ALPHA" in EBCDIC
    };
    struct Case {
        const char* what;
        // Group and bytes of each condition. All must hold for a message to be written: "alpha"
        // with not "beta" keeps message 1 and drops message 3, which has both.
        std::vector<std::pair<int, std::string>> searches;
        // In the "not hex" case the byte is the letter p, which occurs in "alpha" and "alpha
        // beta", so those two are left out.
        std::vector<std::string> written;
    } cases[] = {
        {"text", {{TRUNO_SEARCH_TEXT, "alpha"}}, {"alpha", "alpha beta"}},
        {"two texts must both occur",
         {{TRUNO_SEARCH_TEXT, "alpha"}, {TRUNO_SEARCH_TEXT, "beta"}},
         {"alpha beta"}},
        {"not text",
         {{TRUNO_NOT_SEARCH_TEXT, "beta"}},
         {"alpha", std::string("\x01\x02 binary", 9), "\xC1\xD3\xD7\xC8\xC1"}},
        {"text and not text",
         {{TRUNO_SEARCH_TEXT, "alpha"}, {TRUNO_NOT_SEARCH_TEXT, "beta"}},
         {"alpha"}},
        {"hex", {{TRUNO_SEARCH_HEX, "\x01\x02"}}, {std::string("\x01\x02 binary", 9)}},
        {"not hex",
         {{TRUNO_NOT_SEARCH_HEX, "p"}},
         {"beta gamma", std::string("\x01\x02 binary", 9), "\xC1\xD3\xD7\xC8\xC1"}},
        {"ebcdic", {{TRUNO_SEARCH_EBCDIC, "\xC1\xD3"}}, {"\xC1\xD3\xD7\xC8\xC1"}},
        {"not ebcdic",
         {{TRUNO_NOT_SEARCH_EBCDIC, "\xC1"}},
         {"alpha", "beta gamma", "alpha beta", std::string("\x01\x02 binary", 9)}},
        {"nothing matches", {{TRUNO_SEARCH_TEXT, "delta"}}, {}},
    };
    for (const Case& c : cases) {
        RunResult r = RunFiles(input, [&](TrunoParms& p) {
            for (const auto& s : c.searches)
                AddSearch(p, s.first, s.second);
        });
        ASSERT_EQ(r.rc, 0) << r.error;
        // A search without a match is still a successful run, with an empty list of messages.
        EXPECT_EQ(Data(r), c.written) << c.what;
    }
}

// A put date and time in universal time, seconds from now.
std::pair<std::string, std::string> UtcPutTime(int64_t secondsAgo) {
    // A positive argument goes back in time: 7200 gives the moment two hours ago.
    time_t t = time(nullptr) - static_cast<time_t>(secondsAgo);
    struct tm utc;
    // The Windows form of this function takes the result first and the time second.
    gmtime_s(&utc, &t);
    char date[16], clock[16];
    // The year counts from 1900 and the month from 0, hence the additions. 2 January 2023 becomes
    // "20230102", the eight characters of a put date.
    snprintf(date, sizeof(date), "%04d%02d%02d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday);
    // Hours, minutes and seconds, then two zeros for the hundredths, since a put time has eight
    // characters: 03:04:05 becomes "03040500".
    snprintf(clock, sizeof(clock), "%02d%02d%02d00", utc.tm_hour, utc.tm_min, utc.tm_sec);
    return {date, clock};
}

TEST(TrunoRunFiles, AgesAreMeasuredFromUniversalPutTimes) {
    TIME_ZONE_INFORMATION zone;
    GetTimeZoneInformation(&zone);
    // With a bias of -60 minutes, an engine that took put times as local would find each message
    // an hour older. The half-hour message would then be 5400 seconds old and miss the case that
    // allows 3600. In UTC the mistake would not show.
    ASSERT_NE(zone.Bias, 0) << "run in a zone other than UTC so that the zones cannot be confused";
    auto twoHours = UtcPutTime(7200);
    auto halfHour = UtcPutTime(1800);
    // The third message has blanks for date and time and therefore no age. It is written only when
    // neither limit is set; even a minimum of 60 seconds leaves it out.
    std::vector<TestMessage> input = {
        {SampleMd(1, twoHours.first.c_str(), twoHours.second.c_str()), "two hours old"},
        {SampleMd(2, halfHour.first.c_str(), halfHour.second.c_str()), "half an hour old"},
        {SampleMd(3, "        ", "        "), "no put time"},
    };
    struct Case {
        // Limits in seconds, zero for none. With 1000 and 5000 the age must lie between them: 1800
        // does, 7200 does not. The limits are far from both ages, so the seconds the test takes to
        // run do not matter.
        JXLONG older, younger;
        std::vector<std::string> written;
    } cases[] = {
        {3600, 0, {"two hours old"}},
        {0, 3600, {"half an hour old"}},
        {1000, 5000, {"half an hour old"}},
        {60, 0, {"two hours old", "half an hour old"}},
        {0, 0, {"two hours old", "half an hour old", "no put time"}},
    };
    for (const Case& c : cases) {
        RunResult r = RunFiles(input, [&](TrunoParms& p) {
            p.olderThan = c.older;
            p.youngerThan = c.younger;
        });
        ASSERT_EQ(r.rc, 0) << r.error;
        EXPECT_EQ(Data(r), c.written) << "older " << c.older << " younger " << c.younger;
    }
}

// Reverses the four bytes: 273, which is 0x00000111, becomes 0x11010000. The value is unsigned so
// that the shifts bring in no sign bits.
uint32_t Swapped(uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
}

// Builds only the header; the caller appends what follows it. Format and encoding describe the
// data behind the header, not the header itself. A different strucId makes a block of the right
// size that is not this structure.
std::string DeadLetter(const char* format, const char* applName, JXLONG encoding, bool normalOrder,
                       const char* strucId = "DLH ") {
    JXDLH dlh = JXDLH_DEFAULT;
    memcpy(dlh.StrucId, strucId, 4);
    dlh.Reason = 2053;
    // Turns the integers the test reads back into the opposite byte order on request. The caller
    // must then give the message descriptor the matching encoding, since that is what tells the
    // engine how to read the header.
    auto order = [&](JXLONG v) {
        return normalOrder ? static_cast<JXLONG>(Swapped(static_cast<uint32_t>(v))) : v;
    };
    dlh.Encoding = order(encoding);
    dlh.CodedCharSetId = order(437);
    memcpy(dlh.Format, format, 8);
    dlh.PutApplType = order(11);
    SetField(dlh.PutApplName, 28, applName);
    memcpy(dlh.PutDate, "20230102", 8);
    memcpy(dlh.PutTime, "03040506", 8);
    // Copied with an explicit length, because the structure holds zero bytes that would end a C
    // string.
    return std::string(reinterpret_cast<const char*>(&dlh), sizeof(dlh));
}

// A transmission header carries a whole descriptor of its own. Its format names what follows, and
// priority 7 is the mark by which the test knows that this descriptor replaced the outer one.
std::string Transmission(const char* format, const char* applName) {
    JXXQH xqh = JXXQH_DEFAULT;
    SetField(xqh.RemoteQName, 48, "TARGET.Q");
    SetField(xqh.RemoteQMgrName, 48, "QMOTHER");
    memcpy(xqh.MsgDesc.Format, format, 8);
    SetField(xqh.MsgDesc.PutApplName, 28, applName);
    xqh.MsgDesc.Priority = 7;
    return std::string(reinterpret_cast<const char*>(&xqh), sizeof(xqh));
}

// The encoding applies to the first header in the body: 546 goes with integers left in the
// machine's order, 273 with swapped ones.
JXMD WithFormat(const char* format, JXLONG encoding = 546) {
    JXMD md = SampleMd(1);
    memcpy(md.Format, format, 8);
    md.Encoding = encoding;
    return md;
}

TEST(TrunoRunFiles, StripHeaders) {
    // The formats form a chain: the descriptor announces a dead-letter header, that one a
    // transmission header, and that one a string. The engine has to follow it step by step to
    // reach "payload".
    std::string dlhXqh = DeadLetter("JXXMIT  ", "dead letter", 546, false) +
                         Transmission("JXSTR   ", "original app") + "payload";
    // The second body is cut to 100 bytes, too short for the header. The third has full length but
    // the wrong identifier. Both must pass through untouched, since removing a header there would
    // destroy data.
    std::vector<TestMessage> input = {
        {WithFormat("JXDEAD  "), dlhXqh},
        {WithFormat("JXDEAD  "), DeadLetter("JXSTR   ", "dlq only", 546, false).substr(0, 100)},
        {WithFormat("JXDEAD  "), DeadLetter("JXSTR   ", "bad id", 546, false, "XXXX") + "data"},
        {WithFormat("JXDEAD  ", 273), DeadLetter("JXSTR   ", "big endian", 546, true) + "data"},
        {WithFormat("JXXMIT  "), Transmission("JXADMIN ", "sender") + "cmd"},
    };
    RunResult r = RunFiles(input, [](TrunoParms& p) { p.options |= TRUNO_STRIP_HEADERS; });
    ASSERT_EQ(r.rc, 0) << r.error;
    ASSERT_EQ(r.written.messages.size(), 5u);
    const auto& m = r.written.messages;
    // Both headers go; the descriptor inside the transmission header is the message's own.
    EXPECT_EQ(m[0].data, "payload");
    EXPECT_EQ(std::string(m[0].md.Format, 8), "JXSTR   ");
    // The name from the dead-letter header, "dead letter", must not survive: the inner descriptor
    // is applied after it.
    EXPECT_EQ(std::string(m[0].md.PutApplName, 12), "original app");
    EXPECT_EQ(m[0].md.Priority, 7);
    // Shorter than the header it claims, or another structure: unchanged.
    EXPECT_EQ(m[1].data, input[1].data);
    EXPECT_EQ(std::string(m[1].md.Format, 8), "JXDEAD  ");
    EXPECT_EQ(m[2].data, input[2].data);
    // The header's integers in the byte order of its own encoding.
    EXPECT_EQ(m[3].data, "data");
    // The message arrived with 273, which described the header. With the header gone the
    // descriptor must describe the data, so it takes 546 from the header.
    EXPECT_EQ(m[3].md.Encoding, 546);
    EXPECT_EQ(m[3].md.CodedCharSetId, 437);
    EXPECT_EQ(m[3].md.PutApplType, 11);
    EXPECT_EQ(std::string(m[3].md.PutApplName, 10), "big endian");
    EXPECT_EQ(std::string(m[3].md.PutDate, 8), "20230102");
    EXPECT_EQ(m[4].data, "cmd");
    EXPECT_EQ(std::string(m[4].md.Format, 8), "JXADMIN ");
    // Payload 7, the short body 100, the foreign structure with its four bytes of data in full,
    // then "data" 4 and "cmd" 3.
    EXPECT_EQ(r.bytes, 7 + 100 + static_cast<int64_t>(input[2].data.size()) + 4 + 3)
        << "the bytes written count after the headers are gone";
}

// Each case sets one combination that cannot work and expects its code, its exact text and no
// output.
TEST(TrunoRunFiles, ChecksBeforeAnythingIsRead) {
    struct Case {
        const char* what;
        std::function<void(TrunoParms&)> setup;
        JXLONG rc;
        std::string error;
    } cases[] = {
        {"passing context needs an input queue",
         [](TrunoParms& p) {
             // The context is one value within the mask, so the old one is cleared before the new
             // one is set.
             p.options = (p.options & ~TRUNO_CONTEXT_MASK) | TRUNO_CONTEXT_PASS_ALL;
         },
         TRUNO_CONTEXT_NEEDS_QUEUE, "An input queue must be supplied to pass context"},
        {"passing identity too",
         [](TrunoParms& p) {
             p.options = (p.options & ~TRUNO_CONTEXT_MASK) | TRUNO_CONTEXT_PASS_IDENTITY;
         },
         TRUNO_CONTEXT_NEEDS_QUEUE, "An input queue must be supplied to pass context"},
        {"display options need an output file name",
         [](TrunoParms& p) {
             p.options |= TRUNO_ASCII;
             // The output file is already open at this point; the check goes by the name and must
             // still refuse.
             p.outputFile[0] = '\0';
         },
         TRUNO_OPTIONS_ERROR, "Display options require an output file"},
    };
    for (const Case& c : cases) {
        RunResult r = RunFiles(Numbered(2), c.setup);
        EXPECT_EQ(r.rc, c.rc) << c.what;
        EXPECT_EQ(r.error, c.error) << c.what;
        EXPECT_EQ(r.output, "") << c.what;
    }
    RunResult none = RunFiles(Numbered(2), [](TrunoParms& p) {
        p.options = (p.options & ~TRUNO_CONTEXT_MASK) | TRUNO_CONTEXT_NONE;
    });
    EXPECT_EQ(none.rc, 0) << "no context is not set identity: " << none.error;
}

// Calls the check alone on a block that holds only names and options. No file or queue is open, so
// the verdict has to come from those.
TEST(TrunoRunFiles, ChecksJudgeANamedJobBeforeAnythingIsOpened) {
    struct Case {
        const char* what;
        const char* outputQueue;
        const char* outputFile;
        JXLONG options;
        // Any value but zero makes the job a filtered one. Starting at 5, a plain move would have
        // to remove messages 1 to 4 to get there.
        JXLONG rangeFirst;
        JXLONG rc;
    } cases[] = {
        {"a move with nowhere to write", "", "", TRUNO_MOVE, 0, TRUNO_OPTIONS_ERROR},
        {"a move to a named file", "", "out.trn", TRUNO_MOVE, 0, 0},
        {"a filtered move without browse first", "APP.B", "", TRUNO_MOVE, 5, TRUNO_OPTIONS_ERROR},
        {"a filtered move browsing first", "APP.B", "", TRUNO_MOVE | TRUNO_BROWSE_FIRST, 5, 0},
        {"a filtered move the operator agreed to purge", "APP.B", "", TRUNO_MOVE | TRUNO_PURGE, 5,
         0},
        {"context passed from a named queue", "APP.B", "", TRUNO_MOVE | TRUNO_CONTEXT_PASS_ALL, 0,
         0},
    };
    for (const Case& c : cases) {
        TrunoParms p;
        TrunoInitParms(&p);
        strcpy(p.inputQueue, "APP.A");
        strcpy(p.outputQueue, c.outputQueue);
        strcpy(p.outputFile, c.outputFile);
        // The initial context stays unless the case brings its own; combining both would give a
        // value that is neither.
        if (c.options & TRUNO_CONTEXT_MASK) p.options &= ~TRUNO_CONTEXT_MASK;
        p.options |= c.options;
        p.rangeFirst = c.rangeFirst;
        EXPECT_EQ(TrunoCheckParms(&p), c.rc) << c.what << ": " << p.errorText;
    }
}

TEST(TrunoRunFiles, InputFilesThatEndTheRun) {
    // White space alone counts as a file without messages, which is a success, while a line of
    // other text is refused as foreign.
    RunResult blank = RunFiles(
        {}, [](TrunoParms&) {}, "   \n\t\r\n\n");
    EXPECT_EQ(blank.rc, 0) << blank.error;
    EXPECT_EQ(blank.output, "") << "nothing done";
    RunResult foreign = RunFiles(
        {}, [](TrunoParms&) {}, "hello\n");
    EXPECT_EQ(foreign.rc, TRUNO_BAD_FILE);
    EXPECT_EQ(foreign.error, "File 'IN' does not appear to be a TRUNO file");
    // A bad message ends the run; what came before it stays written, nothing of it.
    std::string path = TrunoTestPath("two.trn");
    // Only the returned text is needed, so the file itself can go at once.
    std::string good = WriteMessages(path, Numbered(2), 0);
    DeleteFileA(path.c_str());
    // The third message begins properly, but its data line has a single hex digit where a byte
    // takes two.
    RunResult bad = RunFiles(
        {}, [](TrunoParms&) {}, good + "A VER 2\nX 4\n");
    EXPECT_EQ(bad.rc, TRUNO_BAD_FILE);
    // Searching from position 0 only makes this a test for the beginning of the text; the line
    // number after it is left open.
    EXPECT_EQ(bad.error.rfind("Badly formed HEX string on line ", 0), 0u) << bad.error;
    EXPECT_EQ(Data(bad), (std::vector<std::string>{"message 1", "message 2"}));
    EXPECT_EQ(bad.count, 2);
}

// A file that ends inside its last message, as a run stopped while writing it leaves it, cut
// at every byte of that message in every output form: the whole messages before it are
// copied, the cut one is named by its place and its first attribute line, and nothing of it is
// written. Cut inside the index line before it, the file holds nothing of it.
TEST(TrunoRunFiles, AFileCutInsideItsLastMessageCopiesTheWholeOnes) {
    // The zero byte needs the explicit length of 3. Control bytes, quotes and the tilde are there
    // so that the cuts also fall in and around characters a text form may have to treat specially.
    const std::string last = "the last one, " + std::string("\x00\x01\xfe", 3) +
                             " with \"quotes\" and a ~ in its text, and more of it";
    const std::vector<TestMessage> messages = {
        {SampleMd(1), "first"}, {SampleMd(2), ""}, {SampleMd(3), last}};
    const std::vector<TestMessage> before(messages.begin(), messages.begin() + 2);
    const struct {
        const char* name;
        JXLONG options;
    } forms[] = {{"hex", 0},
                 {"text", TRUNO_ASCII},
                 {"column", TRUNO_ASCII_COLUMN},
                 {"index lines", TRUNO_INDEX_OUTPUT}};
    std::string path = TrunoTestPath("cut-whole.trn");
    for (const auto& form : forms) {
        SCOPED_TRACE(form.name);
        const std::string whole = WriteMessages(path, messages, form.options, 10);
        // The text of the first two messages is the beginning of the text of all three, so its
        // length is the offset at which the last message starts.
        const size_t start = WriteMessages(path, before, form.options, 10).size();
        ASSERT_GT(whole.size(), start);
        // With index lines the last message starts with its index line, so its attributes lie
        // further on than start.
        const size_t attributes = whole.find("A VER", start);
        // Newlines before the attributes plus one give the line number counted from 1, as the
        // engine reports it.
        const JXLONG line =
            static_cast<JXLONG>(std::count(whole.begin(), whole.begin() + attributes, '\n')) + 1;
        // From nothing of the last message to all but its final byte. Even that longest piece must
        // count as cut, as the end cannot be known to be complete.
        for (size_t cut = start; cut < whole.size(); ++cut) {
            SCOPED_TRACE(cut - start);
            RunResult r = RunFiles(
                {}, [](TrunoParms&) {}, whole.substr(0, cut));
            // A cut is reported in the block and does not fail the run, so the whole messages are
            // delivered with code 0.
            ASSERT_EQ(r.rc, 0) << r.error;
            ASSERT_EQ(Data(r), (std::vector<std::string>{"first", ""}));
            EXPECT_EQ(r.count, 2);
            // At a cut equal to attributes not even the first letter of the attribute line is
            // left, so there is no message to report. One byte more and message 3 must be named.
            bool begun = cut > attributes;
            EXPECT_EQ(r.cutMessage, begun ? 3 : 0);
            EXPECT_EQ(r.cutLine, begun ? line : 0);
        }
        // The counterpart without a cut: it shows that the last message is readable in this form
        // and that a complete file raises no report.
        RunResult all = RunFiles(
            {}, [](TrunoParms&) {}, whole);
        ASSERT_EQ(all.rc, 0) << all.error;
        EXPECT_EQ(Data(all), (std::vector<std::string>{"first", "", last}));
        EXPECT_EQ(all.cutMessage, 0);
    }
    DeleteFileA(path.c_str());
}

} // namespace
