// The configuration lexer: tokens, typed values, writers and the problem list.
#include "cfglex.h"
#include "cfgtest.h"
#include "cs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Every token of a text, written as it reads: quoted tokens in <>, cut ones with a '*'.
std::string Tokens(const std::string& text, int skip = 0) {
    FILE* in = TextStream(text);
    ConfigToken t;
    std::string all;
    for (;;) {
        int n = ReadToken(&t, in, skip);
        // An empty quoted string also has length 0, so a zero alone does not end the loop: it ends
        // when the token is unquoted or the input is used up. In '"" k' the first read gives 0
        // with CFG_QUOTED set and more input to come, so "<>" is listed and the reading goes on to
        // k.
        if (n == 0 && (!(t.quoted & CFG_QUOTED) || feof(in))) break;
        if (!all.empty()) all += ' ';
        all += (t.quoted & CFG_QUOTED) ? "<" + std::string(t.text) + ">" : std::string(t.text);
        if (t.quoted & CFG_CUT) all += '*';
    }
    fclose(in);
    return all;
}

// The rows fix how words split. A colon stays with the word before it and ends it, so QM:QM1 gives
// "QM:" and "QM1", while '=', brackets and commas are tokens of their own. Outside quotes ';' and
// '#' drop the rest of the line. Within quotes '~' is removed and the character after it is taken
// as it is: ~~ gives ~, ~" gives a quote that does not end the string, and ~d gives plain d.
TEST(ConfigLexer, TokenKinds) {
    struct Row {
        const char* text;
        const char* tokens;
    } rows[] = {
        {"a=b", "a = b"},
        {"key = value\tnext\r\nlast", "key = value next last"},
        {"(1 2 3) [x] ,", "( 1 2 3 ) [ x ] ,"},
        {"QM:QM1 \"Name\" 3 701", "QM: QM1 <Name> 3 701"},
        {"abc:def", "abc: def"},
        {"v=1 ; comment \"not a string\"\nw=2 # another\n", "v = 1 w = 2"},
        {"x=\"a;b#c\"", "x = <a;b#c>"},
        {"word\"str\"word", "word <str> word"},
        {"\"t~~i~\"l~de\"", "<t~i\"lde>"},
        {"\"\" k", "<> k"},
        {"#only a comment", ""},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Tokens(r.text), r.tokens) << r.text;
}

// Skip mode gives the same one-character text for 3000 characters and for none. The long string
// carries no '*' in the expected text, so it is not marked as cut either.
TEST(ConfigLexer, SkipModeReadsEveryStringAsBang) {
    std::string longText(3000, 'x');
    EXPECT_EQ(Tokens("a \"" + longText + "\" b \"\" c", 1), "a <!> b <!> c");
}

TEST(ConfigLexer, LongWordSplitsAtTheTokenSize) {
    CfgProblemsBegin("test");
    FILE* in = TextStream(std::string(1200, 'w') + " next");
    ConfigToken t;
    // A word is split, not shortened: the 1200 characters come back as 1000 marked CFG_CUT and
    // then the other 200 as the next token, and the two together note one problem. A quoted string
    // is treated differently, as the next test shows.
    EXPECT_EQ(ReadToken(&t, in, 0), 1000);
    EXPECT_TRUE(t.quoted & CFG_CUT);
    EXPECT_EQ(ReadToken(&t, in, 0), 200);
    EXPECT_EQ(ReadToken(&t, in, 0), 4);
    EXPECT_STREQ(t.text, "next");
    fclose(in);
    EXPECT_EQ(CfgProblemCount(), 1);
}

// An over-long string is cut, but the reading goes on after its closing quote, so that the
// rest of the file keeps its meaning.
TEST(ConfigLexer, LongStringIsCutAndTheFileStaysInStep) {
    CfgProblemsBegin("test");
    std::string value = std::string(1500, 'f') + "\"quoted\" ; not a comment";
    std::string text = "flt=\"";
    // Escapes the value as the lexer expects it, so that the two inner quotes do not end the
    // string and the ';' after them does not begin a comment.
    for (char c : value) {
        if (c == '"' || c == '~') text += '~';
        text += c;
    }
    text += "\" after=\"yes\"\n";
    FILE* in = TextStream(text);
    ConfigToken t;
    // Passes over "flt" and "=", so that the third read meets the string itself.
    ReadToken(&t, in, 0);
    ReadToken(&t, in, 0);
    EXPECT_EQ(ReadToken(&t, in, 0), 1000);
    EXPECT_EQ(t.quoted, CFG_QUOTED | CFG_CUT);
    EXPECT_EQ(std::string(t.text), value.substr(0, 1000));
    // Had the reading stopped at the cut, this token would be the remaining f's and the quoted
    // text would be read as keys and a comment.
    ReadToken(&t, in, 0);
    EXPECT_STREQ(t.text, "after");
    ReadToken(&t, in, 0);
    ReadToken(&t, in, 0);
    EXPECT_STREQ(t.text, "yes");
    EXPECT_EQ(ReadToken(&t, in, 0), 0);
    fclose(in);
    ASSERT_EQ(CfgProblemCount(), 1);
    // The length in the message is that of the whole value without its escapes: 1500 f's and 24
    // characters after them.
    EXPECT_NE(std::string(CfgProblemText(0)).find("1524 characters was cut to 1000"),
              std::string::npos)
        << CfgProblemText(0);
}

TEST(ConfigLexer, UnterminatedStringIsNoted) {
    CfgProblemsBegin("test");
    EXPECT_EQ(Tokens("a \"open to the end\nsecond line"), "a <open to the end\nsecond line>");
    ASSERT_EQ(CfgProblemCount(), 1);
    EXPECT_NE(std::string(CfgProblemText(0)).find("begun on line 1 has no closing quote"),
              std::string::npos);
    CfgProblemsBegin("test");
    // In skip mode the open string comes back with length 0 at the end of input, so Tokens stops
    // there and lists nothing for it.
    EXPECT_EQ(Tokens("a \"open", 1), "a");
}

// A quoted value may run over lines; one that runs on into a line beginning a section has
// most likely lost its closing quote, and is noted once, at the line where it began. It still
// reads as the lexer's rules say.
TEST(ConfigLexer, AQuotedValueRunningIntoASectionIsNotedWhereItBegan) {
    struct Row {
        const char* what;
        std::string text;
        int skip;
        std::vector<std::string> problems;
    } rows[] = {
        {"into a section",
         "a=1\nb=\"open\nc=2\nQM:QM1 x\"\n",
         0,
         {"line 2: a quoted value begun here runs on into the section 'QM:' of line 4; its "
          "closing quote may be missing"}},
        {"a tag after blanks",
         "b=\"open\n   PDG:\n\"",
         0,
         {"line 1: a quoted value begun here runs on into the section 'PDG:' of line 2; its "
          "closing quote may be missing"}},
        {"noted once however many follow",
         "b=\"open\nQM:A \"x\"\nQM:B \"y\"\nQM:C \"z\"\"",
         0,
         {"line 1: a quoted value begun here runs on into the section 'QM:' of line 2; its "
          "closing quote may be missing"}},
        {"a value over lines that meets no section",
         "t=\"first line\n  second: line\nthird\"",
         0,
         {}},
        {"a longer word with a colon is no tag", "t=\"one\nNote: two\"", 0, {}},
        {"a tag inside the line is no section", "t=\"one\n two QM: x\"", 0, {}},
        {"a drive is no section", "t=\"copy\nC:\\temp\\x\"", 0, {}},
        {"an escaped quote does not end it",
         "t=\"a~\"\nEV: 1 2\"",
         0,
         {"line 1: a quoted value begun here runs on into the section 'EV:' of line 2; its "
          "closing quote may be missing"}},
        {"skip mode notes nothing", "b=\"open\nQM:QM1 \"x\"", 1, {}},
        {"to the end of the input, at its start",
         "a=1\nb=\"open\nmore\n",
         0,
         {"line 2: a quoted string begun on line 2 has no closing quote"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The problem list is shared by all the tests, so each row begins a session of its own to
        // compare only what it noted itself.
        CfgProblemsBegin("test");
        // The tokens are not looked at here; the reading is done for the problems it notes.
        Tokens(r.text, r.skip);
        std::vector<std::string> problems;
        for (int i = 0; i < CfgProblemCount(); i++)
            problems.push_back(CfgProblemText(i));
        EXPECT_EQ(problems, r.problems);
    }
    // The lexer's rules hold: the string runs to the next quote.
    EXPECT_EQ(Tokens("b=\"open\nQM:QM1 \"x\""), "b = <open\nQM:QM1 > x");
    CfgProblemsBegin("test");
}

// The sections a file holds are counted against those read, and the message says how many were
// not read and after which line: the line where the string that swallowed them began.
TEST(ConfigLexer, SectionsNotReadAreCountedAgainstTheFile) {
    struct Row {
        const char* what;
        std::string text;
        int fromLine;
        bool read;        // the text is read token by token first
        std::string lost; // "" when every section was read
    } rows[] = {
        {"every section read", "AB:\nQM:a \"x\"\n  CLN:\n; QM: in a comment\nQM:b\n", 1, true, ""},
        {"swallowed by a string", "AB:\nQM:a k=\"x\nQM:b\n  CLN:\nC:\\tmp\nQM:c \"y\"\n", 1, true,
         "3 of 5 sections after line 2 were not read"},
        {"counted from a line", "QM:a \"x\nQM:b \"\nAP:\nQM:c k=\"\nQM:d \"\n", 3, true,
         "1 of 3 sections after line 4 were not read"},
        {"nothing read", "QM:a\nQM:b\n", 1, false, "2 of 2 sections were not read"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        CfgProblemsBegin("test");
        FILE* in = TextStream(r.text);
        ConfigToken t;
        // Reads to the end under the same rule as Tokens, as an empty quoted string must not stop
        // it. With read clear nothing is read at all.
        while (r.read && (ReadToken(&t, in, 0) > 0 || ((t.quoted & CFG_QUOTED) && !feof(in))))
            ;
        // The check takes the stream itself, so it has to come before the fclose.
        CfgCheckSections(in, r.fromLine);
        fclose(in);
        char lost[120];
        CfgLostSectionsText(lost, sizeof(lost));
        EXPECT_EQ(std::string(lost), r.lost);
        EXPECT_EQ(CfgSectionsLost() > 0, !r.lost.empty());
        EXPECT_EQ(CfgProblemsFound(), !r.lost.empty());
    }
    // The message ends with it.
    BoxWatcher boxes;
    // The session of the last row is still open. No problem line was noted in it, yet the unread
    // sections count as one problem, and in the box their message follows the heading directly.
    EXPECT_EQ(CfgProblemsEnd(nullptr), 1);
    EXPECT_NE(boxes.allTexts().find(":\n\n2 of 2 sections were not read.\n"), std::string::npos)
        << boxes.allTexts();
}

TEST(ConfigLexer, ProblemsOfAFileReadInTwoPassesAreShownOnce) {
    BoxWatcher boxes;
    CfgProblemsBegin("C:\\cfg\\TARVO.CFG");
    CfgProblem("first pass");
    // Holding ends the pass without a box and keeps what was noted. The next session of the same
    // file name adds to that list, so the end of the second pass shows both problems in one box
    // and returns 2.
    CfgProblemsHold();
    EXPECT_TRUE(boxes.texts().empty());
    CfgProblemsBegin("C:\\cfg\\TARVO.CFG");
    CfgProblem("second pass");
    EXPECT_EQ(CfgProblemsEnd(nullptr), 2);
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_NE(boxes.allTexts().find("first pass\nline 1: second pass"), std::string::npos)
        << boxes.allTexts();
    // A session of another file starts afresh.
    CfgProblemsBegin("C:\\cfg\\TARVO.CFG");
    CfgProblem("held");
    CfgProblemsHold();
    CfgProblemsBegin("C:\\cfg\\TARVO.AUT");
    EXPECT_EQ(CfgProblemCount(), 0);
    CfgProblemsBegin("x");
}

TEST(ConfigLexer, TypedReadersTakeValueWithOrWithoutEquals) {
    const char* forms[] = {"k=42 ", "k = 42", "k 42", "k=\t\"42\""};
    for (const char* form : forms) {
        FILE* in = TextStream(form);
        ConfigToken t;
        // Takes the key only. The value reader itself passes over an '=' if there is one, and a
        // quoted number is read like a bare one.
        ReadToken(&t, in, 0);
        int32_t v = -1;
        EXPECT_EQ(ReadIntValue(&t, in, &v), 0);
        EXPECT_EQ(v, 42) << form;
        fclose(in);
    }
}

TEST(ConfigLexer, EmptyValuesLeaveNumbersAndEmptyBuffers) {
    FILE* in = TextStream("\"\" \"\" \"\"");
    ConfigToken t;
    int32_t v = 7;
    char buffer[10] = "old";
    CSString pooled = CSStrIntern(3, "old");
    // An empty value means different things by type: a number keeps what it had, here 7, while a
    // text becomes empty.
    ReadIntValue(&t, in, &v);
    ReadStringValue(buffer, sizeof(buffer), in, &t);
    ReadPooledString(&t, in, &pooled);
    EXPECT_EQ(v, 7);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(CSStrLength(pooled), 0);
    // At the end of input the targets are left alone, and a buffer is emptied.
    int32_t w = 9;
    ReadIntValue(&t, in, &w);
    EXPECT_EQ(w, 9);
    fclose(in);
    CSStrRelease(pooled);
}

TEST(ConfigLexer, NumbersHexShortAndRects) {
    CfgProblemsBegin("test");
    FILE* in = TextStream("-17 0x1F ff 70000 abc 1 2 3 4 5 6 next 2147483648");
    ConfigToken t;
    int32_t i = 1;
    uint32_t h = 0;
    int16_t s = 0;
    ReadIntValue(&t, in, &i);
    EXPECT_EQ(i, -17);
    ReadHexValue(&t, in, &h);
    EXPECT_EQ(h, 0x1Fu);
    ReadHexValue(&t, in, &h);
    EXPECT_EQ(h, 0xFFu);
    ReadShortValue(&t, in, &s);
    // A number too large for 16 bits keeps its low half and notes no problem: 70000 - 65536 =
    // 4464.
    EXPECT_EQ(s, static_cast<int16_t>(70000 & 0xFFFF));
    EXPECT_EQ(CfgProblemCount(), 0);
    ReadIntValue(&t, in, &i);
    EXPECT_EQ(i, 0); // no digits: 0, as the format asks, and a problem noted
    EXPECT_EQ(CfgProblemCount(), 1);
    int32_t r[4] = {-1, -1, -1, -1};
    EXPECT_EQ(ReadRectValue(&t, in, &r[0], &r[1], &r[2], &r[3]), 0);
    EXPECT_EQ(r[0], 1);
    EXPECT_EQ(r[3], 4);
    // Two numbers and then a key: the key is handed back instead of being taken as a number.
    int32_t q[4] = {-1, -1, -1, -1};
    // CFG_PENDING says that t already holds a token the caller has to deal with. It is not put
    // back into the stream: the read below gets the number after "next". The sides not reached
    // keep their old values.
    EXPECT_EQ(ReadRectValue(&t, in, &q[0], &q[1], &q[2], &q[3]), CFG_PENDING);
    EXPECT_STREQ(t.text, "next");
    EXPECT_EQ(q[0], 5);
    EXPECT_EQ(q[1], 6);
    EXPECT_EQ(q[2], -1);
    ReadIntValue(&t, in, &i);
    // The value is one more than an int32_t can hold; it is held at the largest one instead of
    // wrapping to a negative number.
    EXPECT_EQ(i, INT32_MAX);
    EXPECT_EQ(CfgProblemCount(), 3);
    fclose(in);
}

TEST(ConfigLexer, SectionTagInPlaceOfAValueIsHandedBack) {
    FILE* in = TextStream("retryint= CLN: 3501=\"X\"");
    ConfigToken t;
    ReadToken(&t, in, 0);
    int32_t v = 5;
    // A key without a value must not swallow the section that follows. The number stays at 5 and
    // the tag is left in t, where the caller has to take it as the start of a section before
    // reading on.
    EXPECT_EQ(ReadIntValue(&t, in, &v), CFG_PENDING);
    EXPECT_EQ(v, 5);
    EXPECT_TRUE(CfgIsTagOf(&t, "CLN:"));
    fclose(in);
}

TEST(ConfigLexer, StringValuesAreCutToTheirField) {
    CfgProblemsBegin("test");
    CfgSetSection("QM:QM1");
    CfgSetKey("cmdok");
    FILE* in = TextStream("\"abcdefghij\"");
    ConfigToken t;
    char target[5];
    ReadStringValue(target, sizeof(target), in, &t);
    // The size given is that of the whole field, so 5 leaves room for 4 characters and the ending
    // zero.
    EXPECT_STREQ(target, "abcd");
    fclose(in);
    ASSERT_EQ(CfgProblemCount(), 1);
    EXPECT_STREQ(CfgProblemText(0),
                 "line 1, QM:QM1, key 'cmdok': the value of 10 characters was cut to 4");
}

TEST(ConfigLexer, NewStringReplacesAndFreesTheEarlierBlock) {
    CSMemStatsRec before = CSGetMemStats();
    FILE* in = TextStream("\"first\" \"second\" \"\"");
    ConfigToken t;
    char* text = nullptr;
    ReadNewString(in, &t, &text);
    ReadNewString(in, &t, &text);
    EXPECT_STREQ(text, "second");
    ReadNewString(in, &t, &text); // empty: unchanged
    EXPECT_STREQ(text, "second");
    fclose(in);
    // Only the last block is the caller's to free. Had the second read not freed "first", the
    // count of live blocks would be one too high.
    CSFreeMem(text);
    EXPECT_EQ(CSGetMemStats().liveBlocks, before.liveBlocks);
}

TEST(ConfigLexer, FontTextsReadBackUnchanged) {
    struct Row {
        const char* face;
        const char* style;
        int underline;
        int strikeout;
        const char* text;
    } rows[] = {
        {"Courier New", "Bold", 1, 0, "Courier New/Bold/u"},
        {"Arial", "", 0, 1, "Arial//s"},
        {"Tahoma", "Bold Italic", 1, 1, "Tahoma/Bold Italic/us"},
        {"Courier", "", 0, 0, "Courier"},
        // Blanks at the end are part of the text, as an edited file may have them.
        {"Arial", " ", 0, 0, "Arial/ "},
        {" ", "", 0, 0, " "},
    };
    // Parts at the end that are empty are left out with their slashes, but an empty style before a
    // flag keeps its place: in "Arial//s" the s would otherwise be read as the style.
    for (const Row& r : rows) {
        FontSpec f = {};
        strcpy(f.faceName, r.face);
        strcpy(f.style, r.style);
        f.underline = r.underline;
        f.strikeout = r.strikeout;
        // The height is no part of the text: 13 is set before writing, and the 99 set before
        // reading must still be there afterwards.
        f.height = 13;
        std::string line = Written([&](FILE* out) { WriteFontKey(out, &f, "font="); });
        EXPECT_EQ(line, std::string("font=\"") + r.text + "\"\n");
        FILE* in = TextStream(line);
        ConfigToken t;
        ReadToken(&t, in, 0);
        FontSpec g = {};
        g.height = 99;
        ReadFontValue(&t, in, &g);
        fclose(in);
        EXPECT_STREQ(g.faceName, r.face);
        EXPECT_STREQ(g.style, r.style);
        EXPECT_EQ(g.underline, r.underline);
        EXPECT_EQ(g.strikeout, r.strikeout);
        EXPECT_EQ(g.height, 99);
    }
    // Without '/' only the face changes; the flags are only ever set.
    FILE* in = TextStream("\"Lucida\"");
    ConfigToken t;
    FontSpec f = {};
    strcpy(f.style, "Italic");
    f.underline = 1;
    ReadFontValue(&t, in, &f);
    fclose(in);
    EXPECT_STREQ(f.faceName, "Lucida");
    EXPECT_STREQ(f.style, "Italic");
    EXPECT_EQ(f.underline, 1);
}

TEST(ConfigLexer, StringWriters) {
    // A null, an empty text and a single blank all count as no value, and then not even the key is
    // written. The length -1 stands for the whole text; a positive one is an upper limit, so 5
    // writes the four characters of "ab  " without padding.
    EXPECT_EQ(Written([](FILE* o) { WriteStringKey(-1, " ", o, "k="); }), "");
    EXPECT_EQ(Written([](FILE* o) { WriteStringKey(-1, "", o, "k="); }), "");
    EXPECT_EQ(Written([](FILE* o) { WriteStringKey(-1, nullptr, o, "k="); }), "");
    // Every character of the value is kept: two blanks are a value, not an empty one.
    EXPECT_EQ(Written([](FILE* o) { WriteStringKey(-1, "  ", o, "k="); }), "k=\"  \"\n");
    EXPECT_EQ(Written([](FILE* o) { WriteStringKey(-1, "Page %n  ", o, "k="); }),
              "k=\"Page %n  \"\n");
    EXPECT_EQ(Written([](FILE* o) { WriteStringKey(5, "ab  ", o, "k="); }), "k=\"ab  \"\n");
    // Unlike WriteStringKey, this writer puts out its quotes even for an empty value, and it turns
    // a text of blanks alone into one.
    EXPECT_EQ(Written([](FILE* o) { WriteQuotedString(-1, "   ", o); }), "\"\"");
    EXPECT_EQ(Written([](FILE* o) { WriteQuotedString(3, "abcdef", o); }), "\"abc\"");
    EXPECT_EQ(Written([](FILE* o) { WriteQuotedString(-1, "a\"b~c", o); }), "\"a~\"b~~c\"");
}

TEST(ConfigLexer, QuotedValuesSurviveWriteAndRead) {
    // The hard cases are a tilde before a quote and a tilde at the end: were the last one not
    // doubled, it would escape the closing quote.
    const char* values[] = {"plain", "with \"quotes\"", "tilde ~ and ~~",
                            "~\"",   "semi;hash#",      "ends with tilde~"};
    for (const char* v : values) {
        std::string text = Written([&](FILE* o) { WriteQuotedString(-1, v, o); });
        FILE* in = TextStream(text);
        ConfigToken t;
        ReadToken(&t, in, 0);
        fclose(in);
        EXPECT_STREQ(t.text, v) << text;
    }
}

TEST(ConfigLexer, LongStringGrowsWithoutLeaking) {
    CSMemStatsRec before = CSGetMemStats();
    std::string value(25000, 'z');
    // The quote is written as two characters but counts as one when read, so the length returned
    // is still 25000.
    value[100] = '"';
    std::string text =
        "  \n" + Written([&](FILE* o) { WriteQuotedString(-1, value.c_str(), o); }) + " rest";
    FILE* in = TextStream(text);
    char* block = nullptr;
    int capacity = 0;
    // The caller's own block is not freed with freeReplaced clear, but every block taken
    // here is.
    char own[16] = "";
    char* mine = own;
    int myCapacity = sizeof(own);
    int n = ReadLongString(in, &mine, &myCapacity, 0);
    EXPECT_EQ(n, 25000);
    EXPECT_EQ(std::string(mine), value);
    EXPECT_NE(mine, own);
    CSFreeMem(mine);
    fclose(in);
    EXPECT_EQ(CSGetMemStats().liveBlocks, before.liveBlocks);
    // Not a quoted string: -1 and no block.
    in = TextStream("word");
    // The word is left in the stream, so a caller may try for a long string first and then read an
    // ordinary token.
    EXPECT_EQ(ReadLongString(in, &block, &capacity, 1), -1);
    EXPECT_EQ(block, nullptr);
    ConfigToken t;
    ReadToken(&t, in, 0);
    EXPECT_STREQ(t.text, "word");
    fclose(in);
}

TEST(ConfigLexer, ProblemsNameTheKeyAndSectionAsTheyWereSet) {
    // A reader names the key from a buffer of its own that holds the next token (or is gone)
    // by the time the next problem is noted.
    CfgProblemsBegin("x");
    char section[8] = "AP:";
    char key[8] = "e";
    CfgSetSection(section);
    CfgSetKey(key);
    // Overwriting both buffers shows that the setters copied the texts: with kept pointers the
    // message would name ZZ: and zz.
    strcpy(section, "ZZ:");
    strcpy(key, "zz");
    CfgProblem("the string is not closed");
    ASSERT_NE(CfgProblemText(0), nullptr);
    EXPECT_STREQ(CfgProblemText(0), "line 1, AP:, key 'e': the string is not closed");
    // A null key takes the key part out of later messages while the section stays. The two colons
    // in "AP::" are the tag's own and the one before the message.
    CfgSetKey(nullptr);
    CfgProblem("later");
    EXPECT_STREQ(CfgProblemText(1), "line 1, AP:: later");
    CfgProblemsBegin("x");
}

TEST(ConfigLexer, ProblemBoxListsWhatWasNoted) {
    BoxWatcher boxes;
    CfgProblemsBegin("C:\\cfg\\TARVO.CFG");
    CfgSetSection("AP:");
    CfgProblem("first");
    // With "first" this makes CFG_PROBLEMS_KEPT + 4 problems. The end of the session returns them
    // all, while the box lists those kept and gives the other 4 as a number.
    for (int i = 0; i < CFG_PROBLEMS_KEPT + 3; i++)
        CfgProblem("more %d", i);
    EXPECT_EQ(CfgProblemsEnd(nullptr), CFG_PROBLEMS_KEPT + 4);
    std::string shown = boxes.allTexts();
    EXPECT_NE(shown.find("Problems reading file 'C:\\cfg\\TARVO.CFG'"), std::string::npos);
    EXPECT_NE(shown.find("line 1, AP:: first"), std::string::npos) << shown;
    EXPECT_NE(shown.find("... and 4 more"), std::string::npos);
    CfgProblemsBegin("x");
    EXPECT_EQ(CfgProblemsEnd(nullptr), 0);
}

} // namespace
