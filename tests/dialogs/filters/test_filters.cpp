// The filter language through its one table of cases: tokens, precedence, unset values,
// folding, operators over operand types, built-ins, error texts with their ranges, named
// filters and date formats; then the effects on entries, files, commands and the sink.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "filtfakes.h"
#include "filtint.h"

namespace {

// Compiles and evaluates a text against one fresh entry; the result, or the error text.
struct FilterRun {
    FakeFields fields;
    FakeEntry entry;
    FakeSink sink;
    FakeLibrary library;
    FilterContext context;
    FilterTokenizer tokenizer;
    std::unique_ptr<FilterProgram> program;
    int rc = 0;
    std::string error;
    // No case expects -999, so a run whose evaluation never wrote its result stands out. That
    // happens when binding fails, because Evaluate then returns before FilterEvaluate is reached.
    int32_t result = -999;

    FilterRun() {
        // The context keeps the addresses of this object's own sink and entry. A run therefore has
        // to stay where it was built: moved elsewhere, its context would still point into the old
        // object.
        context.sink = &sink;
        context.entry = &entry;
        // The same names come from FakeEntry::QueueManagerName and LocationName, so a filter sees
        // QM1 and Loc1 whether they are taken from the context or from the entry.
        context.qmName = "QM1";
        context.locationName = "Loc1";
    }
    // Returns the run itself so that Evaluate can be chained. The library and the tokenizer's
    // settings, such as refuseActing, have to be filled in before this call, since named filters
    // are read and calls are refused while compiling. A run may compile again: the new program
    // replaces the old one, while the context and its variables stay.
    FilterRun& Compile(const std::string& text, bool allowVariables = true) {
        rc = FilterCompile(text, &library, &fields, allowVariables, &program, &tokenizer);
        // Copied after success as well as failure, so a clean compile leaves the empty text that
        // the tests compare with.
        error = tokenizer.error;
        return *this;
    }
    FilterRun& Evaluate(int selection = 0) {
        // The program may be null here, when the text held nothing to evaluate. User variables and
        // the file directory in the context outlive this reset, which the tests that evaluate one
        // run several times depend on.
        FilterResetContext(&context, program.get(), selection);
        std::string bindError;
        // Binding ties the program's names to this entry and is repeated for each evaluation, so a
        // test may change the entry or its object name between two calls. A non-zero return means
        // a column is missing: its message replaces the compile error, and the result keeps its
        // earlier value.
        if (FilterBindEntry(&context, &bindError)) {
            error = bindError;
            return *this;
        }
        FilterEvaluate(program.get(), &context, &result);
        return *this;
    }
};

// Runs the tokenizer alone, without the compiler, and joins the tokens with '|'. A quoted token
// gets one leading quote and no closing one, so 'open' in quotes and the bare word open give
// different output. Such a token is taken by its length, a bare one up to its terminator.
std::string Tokens(const std::string& text, const FakeLibrary* library = nullptr) {
    FilterTokenizer t;
    t.library = library;
    FilterPushSource(&t, "", text);
    FilterToken token;
    std::string out;
    // The loop ends in the same way at the end of the text and at an error. Only the tokenizer's
    // error text tells the two apart afterwards, and when there is one the tokens already read are
    // dropped from the answer.
    while (FilterNextToken(&token, &t) == 0) {
        if (!out.empty()) out += "|";
        out += token.quoted ? "\"" + std::string(token.text, token.length) : token.text;
    }
    return t.error.empty() ? out : "error: " + t.error;
}

struct TokenCase {
    const char* text;
    const char* tokens;
};

TEST(FilterTokens, Table) {
    // The longest operator wins: a:=1 is a, := and 1, while a!b keeps a lone '!'. A minus is a
    // token of its own, so a<-1 ends in '-' and '1'. In the expected text of a||b the four bars
    // are a separator, the operator and another separator. A backslash before a letter with no
    // special meaning is dropped, giving q for \q, and a string left open runs to the end of the
    // text and still counts as a token.
    const TokenCase cases[] = {
        {"a<=b", "a|<=|b"},
        {"a<-1", "a|<|-|1"},
        {"x>.5", "x|>|.5"},
        {"a!b a!=b a:=1 a<>b a==b a&&b a||b a>=b",
         "a|!|b|a|!=|b|a|:=|1|a|<>|b|a|==|b|a|&&|b|a||||b|a|>=|b"},
        {"'a\\'b' '\\q' \"t\\tx\"", "\"a'b|\"q|\"t\tx"},
        {"a // comment\nb", "a|b"},
        {"a/b", "a|/|b"},
        {"str$(x)", "str$|(|x|)"},
        {"'open", "\"open"},
        {"x ? y : z", "x|?|y|:|z"},
        {" \t\r\n", ""},
    };
    // The source text is added to a failure, because the joined tokens alone do not show which row
    // they came from.
    for (const TokenCase& c : cases)
        EXPECT_EQ(Tokens(c.text), c.tokens) << c.text;
}

TEST(FilterTokens, LongWordsSplitAndLongStringsAreRefusedWhole) {
    // One letter over the limit for a word. Unlike a string, a word is not refused but split, so
    // 301 letters come out as a token of 300 and a token of 1.
    std::string word(301, 'a');
    EXPECT_EQ(Tokens(word), std::string(300, 'a') + "|a");
    // A long string is read to its closing quote and refused, not cut into program text.
    std::string text = "'" + std::string(250, 'x') + "' + 1";
    EXPECT_EQ(Tokens(text), "error: String longer than 200 characters");
    // Exactly 200 characters are still accepted, which fixes the limit from below as the 250 above
    // does from beyond it.
    EXPECT_EQ(Tokens("'" + std::string(200, 'x') + "'"), "\"" + std::string(200, 'x'));
}

TEST(FilterTokens, NamedFiltersAreReadInPlace) {
    FakeLibrary library;
    // One filter includes another, so the tokenizer has to return through two levels before it
    // reads on with "* 4". The tokens arrive as one flat run without brackets, and in it the 4
    // would multiply only the 3.
    library.filters["f"] = "2 + $g";
    library.filters["g"] = "3";
    EXPECT_EQ(Tokens("1 + $f * 4", &library), "1|+|2|+|3|*|4");
    // Names are looked up exactly as written: only "f" is in the library, so "$F" is not found.
    EXPECT_EQ(Tokens("$F", &library), "error: Global Filter 'F' not found");
}

struct Case {
    const char* text;
    int32_t result;    // when error is null
    const char* error; // the compile (or bind) error
    // Offsets are half-open: in "1 / 0" the slash is 2 to 3. An error met at the end of the text
    // has an empty range there, as in "fg(red", six characters long, with 6 and 6.
    int start, end;    // its range in the outermost text; -1 when not checked
};

// The rows fix how operand types mix. Against a number a string counts as its length, so 'abc' + 1
// is 3 + 1 = 4, while two strings are joined or compared as text. Wildcards work with == but not
// with =. The single & and | are logical and the doubled ones work on bits: 6 & 3 is 1 but 6 && 3
// is 2, and 4 | 0 is 1 but 4 || 1 is 5. Division gives a real, hence '3.50' for 7 / 2.
TEST(FilterLanguage, TableOfCases) {
    // Two halves, because one literal of 300 characters would be refused by the tokenizer before
    // any joining took place.
    const std::string a150(150, 'a'), b150(150, 'b');
    // The joined text is cut to 200 characters: 150 + 150 would be 300, and the comparison with a
    // number looks at the length. The table stores this string's c_str(), so it has to outlive the
    // table.
    const std::string joined = "'" + a150 + "' + '" + b150 + "' = 200";
    // For + and - an unset operand steps aside, so (CURDEPTH = 4 & MAXDEPTH = 1) - 7 gives 7,
    // whereas the known 0 of (CURDEPTH = 4 & CURSTATUS = 0) gives 0 - 7 = -7. With * the result is
    // unset, and a filter that ends unset yields 0. Order matters once operands assign: with @a at
    // 1, the right side of (@a := @a * 10) + (@a := @a + 2) runs first and gives 3, then the left
    // gives 30, together 33. Left first would give 10 + 12 = 22.
    const Case cases[] = {
        // constants and numbers
        {"1", 1, nullptr, 0, 0},
        {"0", 0, nullptr, 0, 0},
        {"0x1F = 31", 1, nullptr, 0, 0},
        {"0X1F", 0, nullptr, 0, 0},
        {"12abc = 12", 1, nullptr, 0, 0},
        {"red = 0xFF & blue = 0xFF0000 & medium = 30 & true", 1, nullptr, 0, 0},
        {"99999999999 = 2147483647", 1, nullptr, 0, 0},
        // precedence and grouping
        {"2 + 3 * 4", 14, nullptr, 0, 0},
        {"1 < 2 = 1", 1, nullptr, 0, 0},
        {"CURDEPTH < 10 = 1", 1, nullptr, 0, 0},
        {"!!5", 1, nullptr, 0, 0},
        {"- - 3", 3, nullptr, 0, 0},
        {"-7 mod 2 = -1", 1, nullptr, 0, 0},
        {"10 - 4 - 3", 3, nullptr, 0, 0},
        {"1 | 0 & 0", 1, nullptr, 0, 0},
        {"(@a := 2) * 3", 6, nullptr, 0, 0},
        // integers, reals
        {"str$(7 / 2) = '3.50'", 1, nullptr, 0, 0},
        {"7 mod 2", 1, nullptr, 0, 0},
        {"6 & 3", 1, nullptr, 0, 0},
        {"6 && 3", 2, nullptr, 0, 0},
        {"4 | 0", 1, nullptr, 0, 0},
        {"4 || 1", 5, nullptr, 0, 0},
        {"2147483647 + 1 = -2147483647 - 1", 1, nullptr, 0, 0},
        {"str$(1 + 0.5) = '1.50'", 1, nullptr, 0, 0},
        {"str$(2.5 * 2) = '5.00'", 1, nullptr, 0, 0},
        {"str$(7.5 mod 2) = '1.00'", 1, nullptr, 0, 0},
        {"str$(6.9 && 3) = '2.00'", 1, nullptr, 0, 0},
        {"str$(0.5 | 0) = '1.00'", 1, nullptr, 0, 0},
        {"1.5 < 2", 1, nullptr, 0, 0},
        // strings, and strings with numbers
        {"'abc' < 'abd'", 1, nullptr, 0, 0},
        {"'ab' < 'abc'", 1, nullptr, 0, 0},
        {"'B' < 'a'", 1, nullptr, 0, 0},
        {"NAME == 'SYSTEM.*'", 1, nullptr, 0, 0},
        {"NAME = 'SYSTEM.*'", 0, nullptr, 0, 0},
        {"NAME == '*.DEF.?UEUE'", 1, nullptr, 0, 0},
        {"NAME == 'SYSTEM.DEF.QUEUE*'", 1, nullptr, 0, 0},
        {"NAME == 'SYSTEM.DEF.QUEUEX*'", 0, nullptr, 0, 0},
        {"NAME == 'SYSTEM.*Q*'", 1, nullptr, 0, 0},
        {"NAME == '*.QUEUE'", 1, nullptr, 0, 0},
        {"NAME == '*.QUEU'", 0, nullptr, 0, 0},
        {"NAME == '*DEF*'", 1, nullptr, 0, 0},
        {"NAME == '**FED*'", 0, nullptr, 0, 0},
        {"NAME == '*SYSTEM.DEF.QUEUE*'", 1, nullptr, 0, 0},
        {"NAME == '*XSYSTEM.DEF.QUEUE*'", 0, nullptr, 0, 0},
        {"NAME == 'SYSTEM.DEF.QUEUE'", 1, nullptr, 0, 0},
        {"NAME == 'SYSTEM.DEF.QUEU'", 0, nullptr, 0, 0},
        {"NAME == 'SYSTEM.DEF.QUEUEX'", 0, nullptr, 0, 0},
        {"NAME == '**'", 1, nullptr, 0, 0},
        {"NAME == '*S*Q*'", 1, nullptr, 0, 0},
        {"NAME == ''", 0, nullptr, 0, 0},
        {"'' == '*'", 1, nullptr, 0, 0},
        {"'' == '**'", 1, nullptr, 0, 0},
        {"'' == ''", 1, nullptr, 0, 0},
        {"'a' == '*a*'", 1, nullptr, 0, 0},
        {"'' == '?*'", 0, nullptr, 0, 0},
        {"'a' + 'b' = 'ab'", 1, nullptr, 0, 0},
        {"'abc' - 'a'", 2, nullptr, 0, 0},
        {"'ab' * 'abc'", 6, nullptr, 0, 0},
        {"str$('abc' / 'ab') = '1.50'", 1, nullptr, 0, 0},
        {"'abc' mod 'ab'", 1, nullptr, 0, 0},
        {"'a' & ''", 0, nullptr, 0, 0},
        {"'a' | ''", 1, nullptr, 0, 0},
        {"'' || ''", 0, nullptr, 0, 0},
        {"DESCR = 4", 1, nullptr, 0, 0},
        {"'abc' + 1", 4, nullptr, 0, 0},
        {"1 + 'abc'", 4, nullptr, 0, 0},
        {"TYPE = 'Local'", 1, nullptr, 0, 0},
        {"TYPE = QLOCAL", 1, nullptr, 0, 0},
        {"TYPE = QALIAS", 0, nullptr, 0, 0},
        {"str$(2.5 + 'ab') = '4.50'", 1, nullptr, 0, 0},
        {joined.c_str(), 1, nullptr, 0, 0},
        // unset values (MAXDEPTH has no value)
        {"MAXDEPTH + 5", 5, nullptr, 0, 0},
        {"5 - MAXDEPTH", 5, nullptr, 0, 0},
        {"MAXDEPTH | 3", 3, nullptr, 0, 0},
        {"MAXDEPTH * 5", 0, nullptr, 0, 0},
        {"val(MAXDEPTH * 5, 1)", 0, nullptr, 0, 0},
        {"!MAXDEPTH", 0, nullptr, 0, 0},
        {"-MAXDEPTH = 0", 1, nullptr, 0, 0},
        {"val(MAXDEPTH = 0, 1)", 0, nullptr, 0, 0},
        {"if (MAXDEPTH) 2 else 3", 3, nullptr, 0, 0},
        {"any(MAXDEPTH, CURDEPTH)", 1, nullptr, 0, 0},
        {"any(MAXDEPTH)", 0, nullptr, 0, 0},
        {"any(MAXDEPTH * 5, MAXDEPTH + MAXDEPTH)", 0, nullptr, 0, 0}, // computed, still unset
        {"any(MAXDEPTH * 5, 0)", 1, nullptr, 0, 0},
        {"all(MAXDEPTH, CURDEPTH)", 0, nullptr, 0, 0},
        {"all(CURDEPTH, 1)", 1, nullptr, 0, 0},
        {"val(CURDEPTH, 1)", 1, nullptr, 0, 0},
        {"fg(MAXDEPTH, red)", 1, nullptr, 0, 0},
        {"@x := MAXDEPTH", 0, nullptr, 0, 0},
        // & and | of comparisons: the whole filter, or an if's condition, stops at the operand
        // that decides; elsewhere an unset operand still gives unset, which + and - hand on
        {"MAXDEPTH = 1 & CURDEPTH = 5", 0, nullptr, 0, 0},
        {"CURDEPTH = 5 & MAXDEPTH = 1", 0, nullptr, 0, 0},
        {"CURDEPTH = 5 & TYPE = 1 & CURSTATUS = 0 & CURSTATUS < CURDEPTH", 1, nullptr, 0, 0},
        {"CURDEPTH = 5 & TYPE = 1 & CURSTATUS = 0 & MAXDEPTH < CURDEPTH", 0, nullptr, 0, 0},
        {"CURDEPTH = 5 & (CURSTATUS = 1 | TYPE = 1) & CURSTATUS < CURDEPTH", 1, nullptr, 0, 0},
        {"CURDEPTH = 5 & (CURSTATUS = 1 | TYPE = 2) & CURSTATUS < CURDEPTH", 0, nullptr, 0, 0},
        {"(CURSTATUS = 1 | TYPE = 1) & CURDEPTH = 5", 1, nullptr, 0, 0},
        {"(CURSTATUS = 1 | MAXDEPTH = 1) & CURDEPTH = 5", 0, nullptr, 0, 0},
        // runs of comparisons of a field with constants at every operator and at the ends of
        // the integers, with unset fields and with another field, alone and mixed
        {"CURDEPTH > 4 & CURDEPTH >= 5 & CURDEPTH <= 5 & CURDEPTH < 6 & CURDEPTH != 4 & "
         "CURDEPTH == 5 & CURDEPTH = 5 & TYPE",
         1, nullptr, 0, 0},
        {"CURDEPTH > 5 & TYPE = 1 & TYPE", 0, nullptr, 0, 0},
        {"TYPE = 1 & CURDEPTH < 5 & TYPE", 0, nullptr, 0, 0},
        {"TYPE = 1 & CURDEPTH >= 6 & TYPE", 0, nullptr, 0, 0},
        {"TYPE = 1 & CURDEPTH <= 4 & TYPE", 0, nullptr, 0, 0},
        {"TYPE = 1 & CURDEPTH != 5 & TYPE", 0, nullptr, 0, 0},
        {"TYPE = 1 & CURDEPTH = 4 & TYPE", 0, nullptr, 0, 0},
        {"CURDEPTH < 5 | CURDEPTH != 5 | TYPE = 0 | CURDEPTH > 5 | CURSTATUS", 0, nullptr, 0, 0},
        {"CURDEPTH < 5 | CURDEPTH != 5 | TYPE = 1 | CURSTATUS", 1, nullptr, 0, 0},
        {"CURDEPTH < 2147483647 & CURDEPTH > -2147483647 - 1 & TYPE", 1, nullptr, 0, 0},
        {"CURDEPTH >= -2147483647 - 1 & CURDEPTH <= 2147483647 & TYPE", 1, nullptr, 0, 0},
        {"CURDEPTH > 2147483647 | CURDEPTH < -2147483647 - 1 | CURSTATUS", 0, nullptr, 0, 0},
        {"CURDEPTH != -2147483647 - 1 & CURDEPTH != 2147483647 & TYPE", 1, nullptr, 0, 0},
        {"TYPE = 1 & CURDEPTH = -5 & TYPE", 0, nullptr, 0, 0},
        {"CURDEPTH > -6 & CURSTATUS > -1 & CURSTATUS < 1 & TYPE", 1, nullptr, 0, 0},
        {"CURDEPTH = 5 & MAXDEPTH != 3 & TYPE", 0, nullptr, 0, 0},
        {"MAXDEPTH != 3 | MAXDEPTH < 1 | MAXDEPTH > 1 | CURSTATUS", 0, nullptr, 0, 0},
        {"CURSTATUS < CURDEPTH & CURDEPTH > 1 & CURDEPTH >= CURSTATUS & TYPE", 1, nullptr, 0, 0},
        {"CURDEPTH > 1 & CURDEPTH <= CURSTATUS & TYPE = 1 & TYPE", 0, nullptr, 0, 0},
        {"CURDEPTH = 5 & CURDEPTH < MAXDEPTH & TYPE", 0, nullptr, 0, 0},
        {"CURDEPTH = 4 | CURDEPTH != CURSTATUS | TYPE = 4 | CURSTATUS", 1, nullptr, 0, 0},
        {"(CURDEPTH = 5 & MAXDEPTH = 1) + 7", 7, nullptr, 0, 0},
        {"(CURDEPTH = 4 & MAXDEPTH = 1) - 7", 7, nullptr, 0, 0},
        {"(CURDEPTH = 4 & CURSTATUS = 0) - 7", -7, nullptr, 0, 0},
        {"(MAXDEPTH = 1 | CURDEPTH = 4) - 7", -7, nullptr, 0, 0},
        {"if (CURDEPTH = 5 & MAXDEPTH = 1) 2 else 3", 3, nullptr, 0, 0},
        {"if (MAXDEPTH = 1 | CURDEPTH = 5) 2 else 3", 2, nullptr, 0, 0},
        {"if (CURDEPTH = 4 | MAXDEPTH = 1) 2 else 3", 3, nullptr, 0, 0},
        {"if (CURDEPTH & CURSTATUS = 0) 2 else 3", 2, nullptr, 0, 0},
        {"NAME == 'SYS*QUEUE' & DESCR < 'b' & CURDEPTH", 1, nullptr, 0, 0},
        {"NAME == 'SYS*QUEUE' & DESCR < 'a' & CURDEPTH", 0, nullptr, 0, 0},
        {"max(CURDEPTH, 9) & CURDEPTH = 5", 1, nullptr, 0, 0},
        {"max(CURDEPTH, MAXDEPTH) + 1", 1, nullptr, 0, 0},
        {"-(CURDEPTH = 5 & 1) & CURDEPTH != 5 - 10", 1, nullptr, 0, 0},
        {"(CURDEPTH - 1) * 2 - (CURDEPTH + 1)", 2, nullptr, 0, 0},
        {"CURDEPTH - (CURDEPTH + 1) * 2", -7, nullptr, 0, 0},
        {"@v := 3; @v > 2 & CURDEPTH = 5", 1, nullptr, 0, 0},
        {"@u > 2 & CURDEPTH = 5", 0, nullptr, 0, 0},
        {"MAXDEPTH := 3", 0, nullptr, 0, 0},
        // division and remainder by zero leave the result unset
        {"val(CURDEPTH / (CURDEPTH - 5), 1)", 0, nullptr, 0, 0},
        {"val(CURDEPTH mod (CURDEPTH - 5), 1)", 0, nullptr, 0, 0},
        {"val(-2147483647 - 1 mod (CURDEPTH - 6), 1)", 1, nullptr, 0, 0},
        {"@@r := 0.5; val(CURDEPTH mod @@r, 1)", 0, nullptr, 0, 0},
        {"val('abc' / DESCR - 4, 1)", 1, nullptr, 0, 0},
        {"1 / 0", 0, "Error evaluating ' /'", 2, 3},
        {"7 mod 0", 0, "Error evaluating 'mod'", 2, 5},
        {"1 := 2", 0, "Error evaluating ':='", 2, 4},
        // statements, blocks, if and else
        {"1; 0", 0, nullptr, 0, 0},
        {"0; 1;", 1, nullptr, 0, 0},
        {"{ 1; 2 }", 2, nullptr, 0, 0},
        {"if (0) 5", 0, nullptr, 0, 0},
        {"if (1) ;", 1, nullptr, 0, 0},
        {"if (0) ; else 7", 7, nullptr, 0, 0},
        {"if (0) 5 else 7", 7, nullptr, 0, 0},
        {"if (0) 5; else 7", 7, nullptr, 0, 0},
        {"if (1) { 2; 3 } else 4", 3, nullptr, 0, 0},
        {"if (1) 4; 9", 9, nullptr, 0, 0},
        {"if ({0; 1}) 6", 6, nullptr, 0, 0},
        {"if (1) if (0) 2 else 3", 3, nullptr, 0, 0},
        // right operand, and last argument, first
        {"@a := 1; (@a := @a * 10) + (@a := @a + 2)", 33, nullptr, 0, 0},
        {"max(@b := 1, @b := 2); @b", 1, nullptr, 0, 0},
        // assignments
        {"@x := 3.9; @x = 3", 1, nullptr, 0, 0},
        {"@$s := 42; @$s = '42'", 1, nullptr, 0, 0},
        {"@$s := 1.5; @$s = '1.500000'", 1, nullptr, 0, 0},
        {"@@r := 1; str$(@@r) = '1.00'", 1, nullptr, 0, 0},
        {"@@r := 'abc'; str$(@@r) = '3.00'", 1, nullptr, 0, 0},
        {"(@y := 4) = 4", 1, nullptr, 0, 0},
        {"(CURDEPTH + 2) := 5", 7, nullptr, 0, 0},
        // an unset operand hands the name on, which the assignment then fills
        {"(CURDEPTH + MAXDEPTH + @u) := 0 + @$u; CURDEPTH", 0, nullptr, 0, 0},
        {"(CURDEPTH - MAXDEPTH | @u) := 8; CURDEPTH", 8, nullptr, 0, 0},
        {"@u + TYPE + 'S' = 'LocalS'", 1, nullptr, 0, 0},
        {"(@u + TYPE | @v) - @$w = 'Local'", 1, nullptr, 0, 0},
        {"_rescan := 1; _rescan", 1, nullptr, 0, 0},
        {"_qmname := 'x'; _qmname = 'QM1'", 1, nullptr, 0, 0},
        {"_locname = 'Loc1' & _first = 1 & _scan = 0 & _time = 1299067200", 1, nullptr, 0, 0},
        {"CURDEPTH := 9; CURDEPTH", 9, nullptr, 0, 0},
        {"@x% := 1", 1, nullptr, 0, 0},
        {"@v%o := 7; @vSYSTEM.DEF.QUEUE", 7, nullptr, 0, 0},
        {"CURDEPTH# > 1", 1, nullptr, 0, 0},
        // built-ins
        {"max(3, 7.9)", 7, nullptr, 0, 0},
        {"min('abc', 5)", 3, nullptr, 0, 0},
        {"day$(8, 1) = 'Mon'", 1, nullptr, 0, 0},
        {"day$(-1, 2) = 'Saturday'", 1, nullptr, 0, 0},
        {"mon$(13, 2) = 'February'", 1, nullptr, 0, 0},
        {"mon$(0, 1) = 'Jan'", 1, nullptr, 0, 0},
        {"str$(1.5) = '1.50' & str$(-4) = '-4' & str$(MAXDEPTH) = ''", 1, nullptr, 0, 0},
        {"fg (1, red)", 1, nullptr, 0, 0},
        {"any(1, 2, 3, 4, 5, 6, 7, 8, 9, 10)", 1, nullptr, 0, 0},
        {"qmloc() + 1", 2, nullptr, 0, 0}, // a call without arguments is no name to read
        // times and dates (local time)
        {"month(jxtime('2011-01-01', '00.00.00'))", 0, nullptr, 0, 0},
        {"day(jxtime('2011-01-01', '00.00.00'))", 1, nullptr, 0, 0},
        {"year(jxtime('2011-03-02', '10.20.30')) = 2011", 1, nullptr, 0, 0},
        {"weekday(jxtime('2011-03-02', '12.00.00'))", 3, nullptr, 0, 0},
        {"yearday(jxtime('2011-03-02', '12.00.00'))", 60, nullptr, 0, 0},
        {"hour(jxtime('2011-03-02', '10.20.30')) * 10000 + minute(jxtime('2011-03-02', "
         "'10.20.30')) * 100 + second(jxtime('2011-03-02', '10.20.30'))",
         102030, nullptr, 0, 0},
        {"jxtime('20110302', '13050700') = jxtime('2011-03-02', '13.05.07')", 1, nullptr, 0, 0},
        {"jxtime('', '') = jxtime('1970-01-01', '00.00.00')", 1, nullptr, 0, 0},
        // an unset argument skips the call, which yields 1
        {"jxtime(MAXDEPTH, '10.00.00')", 1, nullptr, 0, 0},
        {"val(jxtime(MAXDEPTH, '10.00.00'), 1)", 1, nullptr, 0, 0},
        {"hour(-5)", -1, nullptr, 0, 0},
        {"date$(jxtime('2011-03-02', '10.00.00'), 'dd mmm y') = '2nd March 2011'", 1, nullptr, 0,
         0},
        {"date$(jxtime('2011-03-02', '10.00.00'), 'dd mmm yyyy') = '2nd March 1111'", 1, nullptr, 0,
         0},
        {"date$(jxtime('2011-03-21', '15.04.05'), 'HH:M hh p P t D DD j J mm m yy S d') = "
         "'15:04 3 pm PM 15:04:05 Mon Monday 79 80 03 Mar 11 05 21'",
         1, nullptr, 0, 0},
        {"date$(jxtime('2011-03-23', '09.04.05'), 'H dd') = '09 23rd'", 1, nullptr, 0, 0},
        {"date$(jxtime('2011-03-02', '09.04.05')) = '09:04 02/03/2011'", 1, nullptr, 0, 0},
        {"date$() = date$(1299067200)", 1, nullptr, 0, 0},
        {"date$(-1) = '<Unrecognised Date>'", 1, nullptr, 0, 0},
        {"date$(1, 2, 3) = '<Unrecognised Date Parameter>'", 1, nullptr, 0, 0},
        {"date$(1, 2) = '<Unrecognised Date Format>'", 1, nullptr, 0, 0},
        // errors of form, with the offending token's range
        {"fg(red", 0, "'' found where ',' expected", 6, 6},
        {"flash(1;", 0, "';' found where ')' expected", 7, 8},
        {"fg(red;", 0, "';' found where ',' expected", 6, 7},
        {"fg(red 1)", 0, "Syntax error at value '1'", 7, 8},
        {"1 +", 0, "Unexpected operator ' +'", 2, 3},
        {"@a :=", 0, "Unexpected operator ':='", 3, 5},
        {"1 mod", 0, "Unexpected operator 'mod'", 2, 5},
        {"1 ? 2", 0, "Unrecognised operator ? ", 2, 3},
        {"if (1; 2) 3", 0, "'2' found after 'if' statement where ')' expected", 7, 8},
        {"if", 0, "Unexpected end of expression after 'if' statenent", 2, 2},
        {"if 1", 0, "'1' found after 'if' statement where '(' expected", 3, 4},
        {"if (1", 0, "Unexpected end of expression in 'if' statement where ')' expected", 5, 5},
        {"if (1)", 0, "Unexpected end of expression after 'if' statenent", 6, 6},
        {"(1", 0, "Unmatched parenthesis", 2, 2},
        {"(1;", 0, "Unmatched parenthesis", 2, 3},
        {"1)", 0, "Unmatched parenthesis", 1, 2},
        {")", 0, "Unmatched parenthesis", 0, 1},
        {"max(1, 2))", 0, "Unmatched parenthesis", 9, 10},
        {"if (1) 2)", 0, "Unmatched parenthesis", 8, 9},
        {"if ({1)}) 2", 0, "Unmatched parenthesis", 6, 7},
        {"if (max(1, (2))) 3", 3, nullptr, 0, 0},
        {"1 else", 0, "Unexpected token 'else'", 2, 6},
        {"}", 0, "'}' found where expression expected", 0, 1},
        {"{1", 0, "'}' expected", 2, 2},
        {"{}", 0, "Unexpected token '}'", 1, 2},
        {"max(1)", 0, "Function 'max' takes 2 parameters", 0, 3},
        {"flash(1, 2)", 0, "Function 'flash' takes 1 parameter", 0, 5},
        {"any(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11)", 0, "Function 'any' takes at most 10 parameters",
         0, 3},
        {"max(", 0, "Unexpected end of expression", 4, 4},
        {"max(,1)", 0, "',' found where expression expected", 4, 5},
        {"max(1,)", 0, "Syntax error at operator ')'", 6, 7},
        {"1 #", 0, "Sorry but the '#' character must be after the variable name", 2, 3},
        {"1 2", 0, "Syntax error at value '2'", 2, 3},
        // a string token is shown as written, with its quotes
        {"1 'abc'", 0, "Syntax error at value ''abc''", 2, 7},
        {"1 \"a\\\"b\"", 0, "Syntax error at value '\"a\\\"b\"'", 2, 8},
        {"1 'abc", 0, "Syntax error at value ''abc'", 2, 6},
        {"if 'x'", 0, "''x'' found after 'if' statement where '(' expected", 3, 6},
        {"fg(red 'x')", 0, "Syntax error at value ''x''", 7, 10},
        {"{1} 'x'", 0, "Unexpected token ''x''", 4, 7},
        {"* 2", 0, "Syntax error at operator '*'", 0, 1},
        {"1 ! 2", 0, "Syntax error at operator '!'", 2, 3},
        {"1 (2)", 0, "Syntax error at operator '('", 2, 3},
        {"fg + 1", 0, "Unrecognised keyword 'fg'", 0, 2},
        {"CURDEPTH > .5", 0, "Unrecognised keyword '.5'", 11, 13},
        {"QLOCAL = TYPE", 0, "Unrecognised keyword 'QLOCAL'", 0, 6},
        {"CUR > 1", 0, "Ambiguous keyword 'CUR'", 0, 3},
        {"CURD > 1", 1, nullptr, 0, 0},
        {"_foo", 0, "Unknown system field '_foo'", 0, 4},
        {"@ + 1", 0, "Expected variable name after '@'", 0, 1},
        {"@@", 0, "Expected variable name after '@'", 0, 2},
        {"set(1, 2)", 0, "Sorry, the first parameter of 'set' should be a field value", 4, 5},
        {"set(NOSUCH, 2)", 0, "Unrecognised field 'NOSUCH'", 4, 10},
        {"set(CURDEPTH, NOSUCH)", 0, "Unrecognised keyword 'NOSUCH'", 14, 20},
        {"fgcell(1, red, 3)", 0, "Sorry, the last parameter of 'fgcell' should be a field name", 15,
         16},
        {"flashcell(1, NOSUCH)", 0, "Unrecognised field 'NOSUCH'", 13, 19},
        {"$missing + 1", 0, "Global Filter 'missing' not found", 0, 8},
        {"$", 0, "Expected filter name after '$'", 0, 1},
        {"1 + $ * 2", 0, "Expected filter name after '$'", 4, 5},
        {"((((((((((1))))))))))", 1, nullptr, 0, 0},
    };
    // Date rows set their times with jxtime and read them back in the same local time, so they do
    // not depend on the machine's zone. Months and days of the year count from 0: 2 March 2011 is
    // 31 + 28 + 1 = 60. In a date format the longest unit is taken first, so yyyy is yy twice and
    // prints 1111.
    for (const Case& c : cases) {
        // A fresh run for each row, because rows assign to CURDEPTH and to variables that would
        // otherwise carry over. The fake sink's clock stands still at 1299067200, which is what
        // the rows with _time and date$() count on.
        FilterRun run;
        run.Compile(c.text);
        // Rows with an error fail in the compiler and are never evaluated. "1 / 0" belongs here
        // because constants are worked out while compiling; CURDEPTH / (CURDEPTH - 5) also divides
        // by zero, but only at evaluation, where the result is merely unset.
        if (c.error) {
            EXPECT_EQ(run.error, c.error) << c.text;
            size_t start = 0, end = 0;
            // The range is asked for in the outermost text, which for a named filter is the place
            // of its include: "$missing + 1" gives 0 to 8, the name with its '$'.
            EXPECT_EQ(FilterErrorRange(&run.tokenizer, true, &start, &end), 1) << c.text;
            EXPECT_EQ(static_cast<int>(start), c.start) << c.text;
            EXPECT_EQ(static_cast<int>(end), c.end) << c.text;
            // A failed compile must leave no program, since a caller that tested only the pointer
            // would otherwise run a half-built one.
            EXPECT_EQ(run.program, nullptr) << c.text;
            continue;
        }
        // The test has to stop here on a failed compile: evaluating without a program gives 1, so
        // the many rows that expect 1 would seem to pass.
        ASSERT_EQ(run.rc, 0) << c.text << ": " << run.error;
        run.Evaluate();
        EXPECT_EQ(run.error, "") << c.text;
        EXPECT_EQ(run.result, c.result) << c.text;
        // The shorter integer path gives what every node through the slots gives.
        FilterRun plain;
        // A second run with its own entry and variables, because the first evaluation may have
        // changed both: after "@u := 8", for example, the name is no longer unset. Any difference
        // between the two results then comes from the way of evaluating alone.
        plain.context.plainEvaluation = true;
        plain.Compile(c.text).Evaluate();
        EXPECT_EQ(plain.result, c.result) << c.text << " (plain)";
    }
}

// Blanks, comments and semicolons in any mixture count as nothing to evaluate. This is a success
// with a null program, not an error, so a caller has to check the return code and not the pointer
// to learn whether the text was valid.
TEST(FilterLanguage, EmptyTextsCompileToNoProgram) {
    for (const char* text : {"", "   ", "// only a comment", ";", ";;;", " ; // c\n ;"}) {
        FilterRun run;
        run.Compile(text);
        EXPECT_EQ(run.rc, 0) << text;
        EXPECT_EQ(run.program, nullptr) << text;
        run.Evaluate();
        EXPECT_EQ(run.result, 1) << text; // no program shows every object
    }
    FilterRun run;
    run.Compile("1;");
    ASSERT_NE(run.program, nullptr);
    // The closing semicolon adds no node and no empty statement: only the constant is left.
    EXPECT_EQ(run.program->nodes.size(), 1u);
}

TEST(FilterLanguage, ConstantsAreFoldedButStringsAreNot) {
    struct Fold {
        const char* text;
        size_t nodes;
        uint8_t type;
    };
    // Constants of numbers collapse into one node: 3, 0.5 and the plus become a single real.
    // Joining two strings keeps all three nodes. CURDEPTH + 0.5 also keeps three, and its type
    // carries both the integer and the real bit, so code that reads a type has to test bits rather
    // than compare for equality.
    const Fold folds[] = {{"3 + 0.5", 1, FILTER_REAL},
                          {"-(2 * 3)", 1, FILTER_INTEGER},
                          {"!0.0", 1, FILTER_REAL},
                          {"'a' + 'b'", 3, FILTER_STRING},
                          {"CURDEPTH + 1", 3, FILTER_INTEGER},
                          {"CURDEPTH + 0.5", 3, FILTER_INTEGER | FILTER_REAL}};
    for (const Fold& f : folds) {
        FilterRun run;
        run.Compile(f.text);
        // Checked with ASSERT because the next lines read the program's nodes.
        ASSERT_NE(run.program, nullptr) << f.text;
        EXPECT_EQ(run.program->nodes.size(), f.nodes) << f.text;
        // Only the low three bits of the type are compared; whatever else a node keeps in that
        // field does not matter to this test.
        EXPECT_EQ(run.program->nodes[0].type & 7, f.type) << f.text;
    }
    FilterRun run;
    run.Compile("3 + 0.5");
    EXPECT_DOUBLE_EQ(run.program->nodes[0].real, 3.5);
    // The layout: an operator before its right operand, which comes before the left one.
    FilterRun order;
    order.Compile("CURDEPTH - MAXDEPTH");
    ASSERT_EQ(order.program->nodes.size(), 3u);
    // For a node that stands for a name, the member a is an index into the program's names. Node 0
    // is the minus, node 1 its right operand MAXDEPTH and node 2 its left operand CURDEPTH, the
    // order that makes right operands run first.
    EXPECT_EQ(order.program->names[order.program->nodes[1].a].text, "MAXDEPTH");
    EXPECT_EQ(order.program->names[order.program->nodes[2].a].text, "CURDEPTH");
    EXPECT_NE(FilterDumpProgram(order.program.get(), "test").find("Var.  :"), std::string::npos);
    // A field named twice is bound once, and keeps the display mark of either.
    FilterRun twice;
    // The '#' is on the second mention only, so the mark has to reach the entry that the first
    // mention created. With a depth of 5 both comparisons hold.
    twice.Compile("CURDEPTH > 1 & CURDEPTH# < 9").Evaluate();
    ASSERT_EQ(twice.program->names.size(), 1u);
    EXPECT_TRUE(twice.program->names[0].display);
    EXPECT_EQ(twice.result, 1);
}

TEST(FilterLanguage, NamedFilterErrorsNameTheirChainAndPlace) {
    struct NamedCase {
        const char* text;
        const char* error;
        const char* path;
        int start, end;           // in the failing filter's own text
        int outerStart, outerEnd; // the include in the outermost text
    };
    // Every error has two places. For "1 + $outer" the trail is outer, then bad, whose text "1 +"
    // fails at its plus, 2 to 3; in the outermost text the fault is shown at "$outer", 4 to 10.
    // The path lists the filters from the outside in and leaves out the outermost text, which has
    // no name.
    const NamedCase cases[] = {
        {"$loop", "Circular filter dependancy on filter 'loop'", "loop", 0, 5, 0, 5},
        {"1 + $outer", "Unexpected operator ' +'", "outer/bad", 2, 3, 4, 10},
        {"$badname", "Unrecognised keyword 'NOSUCH'", "badname", 4, 10, 0, 8},
        {"$self2", "Circular filter dependancy on filter 'self2'", "self2/self1", 0, 6, 0, 6},
    };
    for (const NamedCase& c : cases) {
        FilterRun run;
        // All filters are present for every case although most are broken. A named filter is read
        // only when something includes it, so the faulty ones that a case does not reach raise no
        // error.
        run.library.filters["loop"] = "$loop";
        run.library.filters["outer"] = "$bad";
        run.library.filters["bad"] = "1 +";
        run.library.filters["badname"] = "1 + NOSUCH";
        run.library.filters["self1"] = "$self2";
        run.library.filters["self2"] = "$self1";
        run.Compile(c.text);
        EXPECT_EQ(run.error, c.error) << c.text;
        EXPECT_EQ(FilterSourcePath(&run.tokenizer), c.path) << c.text;
        size_t start = 0, end = 0;
        // The flag chooses the text that the offsets refer to: false gives the failing filter's
        // own text, true the text that was handed to the compiler.
        FilterErrorRange(&run.tokenizer, false, &start, &end);
        EXPECT_EQ(static_cast<int>(start), c.start) << c.text;
        EXPECT_EQ(static_cast<int>(end), c.end) << c.text;
        FilterErrorRange(&run.tokenizer, true, &start, &end);
        EXPECT_EQ(static_cast<int>(start), c.outerStart) << c.text;
        EXPECT_EQ(static_cast<int>(end), c.outerEnd) << c.text;
    }
    // Includes nest only as deep as the tokenizer's area allows.
    FilterRun deep;
    // Filters f0 to f40 each include the next and the last is a plain 1. The chain has no circle
    // and no missing name, so depth is the only thing that can stop it.
    for (int i = 0; i < 40; i++)
        deep.library.filters["f" + std::to_string(i)] = "$f" + std::to_string(i + 1);
    deep.library.filters["f40"] = "1";
    deep.Compile("$f0");
    EXPECT_EQ(deep.error, "Too many levels of nesing in filter expressions");
    FilterRun shallow;
    shallow.library.filters["a"] = "$b + 1";
    shallow.library.filters["b"] = "2";
    // A named filter is read in place of its name, as text: 2 + 1 * 3.
    shallow.Compile("$a * 3").Evaluate();
    // The tokens are 2 + 1 * 3, so the product comes first and the result is 5. Were the included
    // filter treated as a bracketed unit, it would be (2 + 1) * 3 = 9.
    EXPECT_EQ(shallow.result, 5);
}

TEST(FilterLanguage, CheckWithoutFieldsReportsOnlyTheForm) {
    FilterTokenizer t;
    std::unique_ptr<FilterProgram> program;
    // Without fields a name cannot be looked up, so NOSUCH passes, and so does the constant "7 mod
    // 0" that a compile with fields refuses. Success here says only that the text is well formed.
    EXPECT_EQ(FilterCompile("NOSUCH = 1 & 7 mod 0", nullptr, nullptr, true, &program, &t), 0);
    EXPECT_NE(program, nullptr);
    // The same tokenizer and program pointer serve a second compile, so nothing left over from the
    // first may hide the missing operand.
    EXPECT_EQ(FilterCompile("NOSUCH = ", nullptr, nullptr, true, &program, &t), 1);
    EXPECT_EQ(t.error, "Unexpected operator ' ='");
}

TEST(FilterLanguage, FiltersFromOutsideMayNotAct) {
    struct ActCase {
        const char* text;
        const char* error; // "" compiles
    };
    // The check is made on the call and not on the word: "system" without brackets is read as a
    // name and fails as an unknown keyword. Being nested in a larger expression, or reached
    // through one or more named filters, does not get a call past it.
    const ActCase cases[] = {
        {"system(\"del x\", 1)", "Function 'system' is not allowed here"},
        {"1 & fopen(1, \"c:\\\\x.txt\")", "Function 'fopen' is not allowed here"},
        {"fprint(1, \"a\")", "Function 'fprint' is not allowed here"},
        {"fprintf(1, \"%d\", 2)", "Function 'fprintf' is not allowed here"},
        {"sound(\"x.wav\", 0)", "Function 'sound' is not allowed here"},
        {"alarm(1)", "Function 'alarm' is not allowed here"},
        {"CURDEPTH > 2 & beep(1)", "Function 'beep' is not allowed here"},
        {"csl(1, high, 'Queue F')", "Function 'csl' is not allowed here"},
        {"$acts", "Function 'system' is not allowed here"},  // through a named filter
        {"$indirect", "Function 'fopen' is not allowed here"},
        {"CURDEPTH > 2 & fg(255, 1)", ""}, // colours only change the list
        {"system", "Unrecognised keyword 'system'"}, // a name, not a call
    };
    for (const ActCase& c : cases) {
        FilterRun run;
        run.library.filters["acts"] = "CURDEPTH > 1 & system(\"x\", 0)";
        run.library.filters["indirect"] = "$opens";
        run.library.filters["opens"] = "fopen(2, \"y\")";
        // Set before compiling, since that is when the calls are refused; no evaluation is needed
        // to see it. The flag belongs to the tokenizer, so it holds for the text of included
        // filters too.
        run.tokenizer.refuseActing = true;
        run.Compile(c.text);
        EXPECT_EQ(run.error, c.error) << c.text;
        // An empty expected error stands for success, so the return code must be non-zero exactly
        // when the row has a message.
        EXPECT_EQ(run.rc != 0, c.error[0] != 0) << c.text;
        // The program's own filters may act.
        FilterRun own;
        own.library.filters = run.library.filters;
        own.Compile(c.text);
        // Only rows refused for acting are tried again without the flag. The row with the bare
        // word "system" is wrong for everyone and would fail here as well.
        if (std::string(c.error).find("not allowed") != std::string::npos) {
            EXPECT_EQ(own.rc, 0) << c.text << ": " << own.error;
        }
    }
}

// Every function of the table, called as its arguments allow, in a list's filter and in
// selection mode: the ones that reach beyond the evaluation (the alarm, sounds, programs, boxes,
// the console, files) are just those a filter from outside may not call; what stays within the
// list (its entry, the dialog's own status, sides and record) may be.
TEST(FilterLanguage, FunctionsThatActBeyondTheListAreThoseRefusedFromOutside) {
    // A directory for this test alone, so that finding x.txt in it can only mean that the function
    // just called has made it.
    FakeFileDirectory dir("tarvo_filter_acting_");
    std::vector<std::string> acting;
    // Walks the table itself, so a function added there is tested without a change to this loop.
    for (int f = 0; f < FilterFunctionCount; f++) {
        const FilterFunction& row = FilterFunctionTable[f];
        std::string args;
        // The arguments only have to satisfy the compiler. Functions that take a field need its
        // name in the right position: first for those like set, last for those that mark a cell,
        // as in "1, 1, CURDEPTH". The others get a list by their argument count, and any count
        // other than 1 to 3, such as a variable one, gets a file name and the text 'a', which
        // fopen can use as a mode.
        switch (FilterFunctionFieldArgument(f)) {
        case FILTER_ARG_SET: args = "CURDEPTH, '5'"; break;
        case FILTER_ARG_CELL: args = row.argumentCount == 3 ? "1, 1, CURDEPTH" : "1, CURDEPTH"; break;
        default:
            args = row.argumentCount == 1   ? "1"
                   : row.argumentCount == 2 ? "1, 'x.txt'"
                   : row.argumentCount == 3 ? "1, 1, 'Queue F'"
                                            : "'x.txt', 'a'";
        }
        std::string call = std::string(row.name) + "(" + args + ")";
        bool acted = false;
        // Both modes are tried because some functions do their work only in selection mode. One
        // effect in either of them is enough to count as acting.
        for (int selection : {0, 1}) {
            FilterRun own;
            own.context.fileDirectory = dir.Path();
            own.Compile(call);
            ASSERT_EQ(own.rc, 0) << call << ": " << own.error;
            own.Evaluate(selection);
            // Closed before the directory is looked at, since removing an open file can fail and
            // the function would then seem to have written nothing.
            CloseFilterFiles(&own.context);
            const FakeSink& k = own.sink;
            // A file counts as an effect when x.txt can be removed, which also clears it away for
            // the next call. Statuses, selections and presets are left out of this sum on purpose:
            // they stay within the dialog.
            acted |= k.alarms || k.beeps || !k.sounds.empty() || !k.programs.empty() ||
                     !k.errors.empty() || !k.console.empty() || dir.Remove("x.txt");
        }
        FilterRun outside;
        outside.tokenizer.refuseActing = true;
        outside.Compile(call);
        // Compared for equality, so the test fails both when an acting function is let through and
        // when a harmless one is refused.
        EXPECT_EQ(outside.rc != 0, acted) << call << ": " << outside.error;
        if (acted) {
            EXPECT_EQ(outside.error, "Function '" + std::string(row.name) + "' is not allowed here");
            acting.push_back(row.name);
        }
    }
    // The names come in the order of the function table, because the loop collects them as it
    // goes. Moving rows in the table means reordering this list.
    EXPECT_EQ(acting, (std::vector<std::string>{"alarm", "beep", "system", "sound", "csl", "fprint",
                                                "fprintf", "fopen"}));
}

TEST(FilterLanguage, EventFiltersHaveNoUserVariables) {
    FilterRun run;
    // With false for allowVariables a name starting with '@' is an error of the compile, even when
    // it is only assigned to.
    run.Compile("@a := 1", false);
    EXPECT_EQ(run.error, "User variables are not available");
    FilterRun system;
    // The ban covers user variables alone: system fields, which start with '_', and the fields of
    // the list still compile.
    system.Compile("_index = 0 & CURDEPTH = 5", false);
    EXPECT_EQ(system.rc, 0);
}

TEST(FilterLanguage, EntryWithoutTheColumnStopsTheFilter) {
    FilterRun run;
    // Column 3 is CURDEPTH. The field itself is still known, so the text compiles, and only
    // binding finds that this entry has no such cell.
    run.entry.cells.erase(3);
    run.Compile("CURDEPTH > 1").Evaluate();
    EXPECT_EQ(run.error, "Variable CURDEPTH not found.");
}

TEST(FilterLanguage, VariablesNotBoundYetReadAsUnset) {
    // Evaluated without binding the entry: a variable of one object has no binding yet.
    for (bool plain : {false, true}) {
        FilterRun run;
        run.context.plainEvaluation = plain;
        // The name depends on the object through %o, so its variable cannot be settled before an
        // entry is bound.
        run.Compile("@c%o + 1 > 0 & CURDEPTH = 5 & @c%o < 1");
        // Reset and evaluation are called directly here because the helper Evaluate would bind the
        // entry in between.
        FilterResetContext(&run.context, run.program.get(), 0);
        FilterEvaluate(run.program.get(), &run.context, &run.result);
        EXPECT_EQ(run.result, 0) << plain;
        // Once bound, the variable is known but still unset: unset + 1 gives 1, which is above 0,
        // and CURDEPTH = 5 holds, but unset < 1 stays unset and the whole filter yields 0.
        EXPECT_EQ(FilterBindEntry(&run.context, nullptr), 0);
        FilterEvaluate(run.program.get(), &run.context, &run.result);
        EXPECT_EQ(run.result, 0) << plain; // still unset: nothing assigned it
        // With 0 assigned every part holds: 0 + 1 > 0, 5 = 5 and 0 < 1. The pair of results shows
        // that unset and 0 are kept apart.
        run.Compile("@c%o := 0; @c%o + 1 > 0 & CURDEPTH = 5 & @c%o < 1").Evaluate();
        EXPECT_EQ(run.result, 1) << plain;
    }
}

TEST(FilterLanguage, UserVariablesLastAcrossEvaluations) {
    FilterRun run;
    // The first reading of @n is unset, and unset + 1 is 1, so a counter needs no starting value.
    // The variables live in the context, which resetting for a new evaluation does not clear.
    run.Compile("@n := @n + 1");
    for (int i = 1; i <= 3; i++) {
        run.Evaluate();
        EXPECT_EQ(run.result, i);
    }
    // A name holding %o has one variable per object.
    FilterRun per;
    per.Compile("@c%o := @c%o + 1");
    per.Evaluate();
    // The program is not compiled again for the new object. Binding at the next evaluation fills
    // in %o afresh, so one compiled filter serves a whole list while each object keeps its own
    // count.
    per.entry.object = "OTHER";
    per.Evaluate();
    per.Evaluate();
    // The key is the full name after %o is replaced, with its '@' in front.
    EXPECT_EQ(per.context.variables["@cSYSTEM.DEF.QUEUE"].number, 1);
    EXPECT_EQ(per.context.variables["@cOTHER"].number, 2);
}

// --- effects on the entry and the sink

struct EffectCase {
    const char* text;
    uint32_t flags;
    uint32_t fg, bg;
    const char* marks; // "id:state" of the marked cells
};

TEST(FilterBuiltins, EntryEffects) {
    // A condition of 0 and an unset one both leave the entry untouched. A field name given to a
    // cell function marks the column with that id, so CURDEPTH appears as 3. Of the cell functions
    // here only flashcell also sets a flag on the entry. Sorting by a text sets the text flag next
    // to the sort flag, and sorting by a number does not.
    const EffectCase cases[] = {
        {"fg(1, red)", FILTER_ENTRY_FG, 0xFF, 0, ""},
        {"fg(0, red)", 0, 0, 0, ""},
        {"fg(MAXDEPTH, red)", 0, 0, 0, ""},
        {"bg(CURDEPTH > 1, yellow)", FILTER_ENTRY_BG, 0, 0xFFFF, ""},
        {"flash(1)", FILTER_ENTRY_FLASH, 0, 0, ""},
        {"fgcell(1, green, CURDEPTH)", 0, 0, 0, "3:16"},
        {"bgcell(1, green, NAME)", 0, 0, 0, "2016:32"},
        {"flashcell(1, DESCR)", FILTER_ENTRY_FLASH_CELL, 0, 0, "2013:64"},
        {"sort(NAME)", FILTER_ENTRY_SORT | FILTER_ENTRY_SORT_TEXT, 0, 0, ""},
        {"sortd(CURDEPTH)", FILTER_ENTRY_SORT | FILTER_ENTRY_SORT_DESCENDING, 0, 0, ""},
        {"sort2('x' + 'y')", FILTER_ENTRY_SORT2 | FILTER_ENTRY_SORT2_TEXT, 0, 0, ""},
    };
    for (const EffectCase& c : cases) {
        FilterRun run;
        run.Compile(c.text);
        ASSERT_EQ(run.rc, 0) << c.text << ": " << run.error;
        run.Evaluate();
        // The call yields 1 even when its condition is 0, so a filter made only of colouring calls
        // gives the same result for every entry.
        EXPECT_EQ(run.result, 1) << c.text;
        EXPECT_EQ(run.entry.flags, c.flags) << c.text;
        EXPECT_EQ(run.entry.fg, c.fg) << c.text;
        EXPECT_EQ(run.entry.bg, c.bg) << c.text;
        // The ids are joined without a separator, which is clear only because no row marks more
        // than one cell.
        std::string marks;
        for (auto& [id, state] : run.entry.marks)
            marks += std::to_string(id) + ":" + std::to_string(state);
        EXPECT_EQ(marks, c.marks) << c.text;
    }
    FilterRun keys;
    keys.Compile("@@r := 1.5; sort(@@r); sort2(NAME)").Evaluate();
    // Sort keys are whole numbers, so the real variable is scaled to keep its decimals: 1.5
    // becomes 1500. Index 0 belongs to sort and index 1 to sort2.
    EXPECT_EQ(keys.entry.sortNumber[0], 1500);
    EXPECT_EQ(keys.entry.sortText[1], "SYSTEM.DEF.QUEUE");
    FilterRun constant;
    constant.Compile("sort(2.7)").Evaluate();
    // A real constant is treated differently from a real variable: 2.7 is cut to 2 and not scaled.
    EXPECT_EQ(constant.entry.sortNumber[0], 2);
    // The flash marks are cleared before each evaluation, to be set again by the filter.
    FilterRun again;
    again.Compile("flash(CURDEPTH = 5)").Evaluate();
    EXPECT_TRUE(again.entry.flags & FILTER_ENTRY_FLASH);
    // With a depth of 6 the condition is 0 and flash does nothing. FakeEntry::SetFlags only adds
    // bits, so the flag can be gone afterwards only if the evaluation cleared it first.
    again.entry.SetNumber(3, 6);
    again.Evaluate();
    EXPECT_FALSE(again.entry.flags & FILTER_ENTRY_FLASH);
}

TEST(FilterBuiltins, AssignedTextIsCutToTheCellsRoom) {
    FilterRun run;
    run.Compile("DESCR := '" + std::string(60, 'z') + "'; DESCR").Evaluate();
    // Room for 48 characters, so 12 of the 60 are lost. The assignment itself succeeds, and
    // reading DESCR back gives the cut text, whose length, 48, is the filter's result.
    EXPECT_EQ(run.entry.texts[2013], std::string(48, 'z'));
    EXPECT_EQ(run.result, 48);
}

TEST(FilterBuiltins, SinkActions) {
    FilterRun run;
    run.Compile("alarm(1); alarm(0); beep(CURDEPTH); sound(1, 'ding.wav'); sound(1, ''); "
                "status('a', 1, 2.5); statusf('%5d|%s|%.2f|%x|%%|%q|%d', 42, 'ab', 2.5, 255); "
                "csl(1, high, 'Queue F'); csl(0, low, 2053)")
        .Evaluate();
    EXPECT_EQ(run.sink.alarms, 1);
    // The argument of beep is a condition and not a count: CURDEPTH is 5, yet there is one beep.
    // Likewise sound with an empty file name makes no sound.
    EXPECT_EQ(run.sink.beeps, 1);
    EXPECT_EQ(run.sink.sounds, std::vector<std::string>{"ding.wav"});
    ASSERT_EQ(run.sink.statuses.size(), 2u);
    // The pieces follow each other without a separator, reals with two decimals: 'a', 1 and 2.5
    // become "a12.50".
    EXPECT_EQ(run.sink.statuses[0], "a12.50@129");
    // The four values go to %5d, %s, %.2f and %x. What takes no value is copied as it stands: %%,
    // the unknown %q, and the last %d, for which nothing is left.
    EXPECT_EQ(run.sink.statuses[1], "   42|ab|2.50|ff|%%|%q|%d@129");
    // Unlike alarm, csl reaches the sink with a condition of 0 too and passes mode 3 in place of
    // 2. The words high and low arrive as 40 and 20, and the type may be given as text or as a
    // number.
    EXPECT_EQ(run.sink.console, (std::vector<std::string>{"SYSTEM.DEF.QUEUE,2,40,Queue F",
                                                          "SYSTEM.DEF.QUEUE,3,20,2053"}));
}

TEST(FilterBuiltins, FormatWidthsAreBounded) {
    FilterRun run;
    run.Compile("statusf('%99999d%-99999.99999f%999999999999s', 1, 2.5, 'x'); "
                "status('" +
                std::string(200, 'a') + "', '" + std::string(200, 'b') + "', '" +
                std::string(200, 'c') + "')")
        .Evaluate();
    ASSERT_EQ(run.sink.statuses.size(), 2u);
    // The message holds at most 499 characters, and the 4 are the "@129" that the fake sink
    // appends.
    EXPECT_LE(run.sink.statuses[0].size(), 499u + 4);
    // The width of 99999 is held to 200, so the single digit stands behind 199 blanks.
    EXPECT_EQ(run.sink.statuses[0].substr(0, 200), std::string(199, ' ') + "1");
    // A piece that does not fit in the room left is dropped.
    EXPECT_EQ(run.sink.statuses[1], std::string(200, 'a') + std::string(200, 'b') + "@129");
}

TEST(FilterBuiltins, CommandsGetTheirNamesAsArguments) {
    struct CommandCase {
        const char* object;
        const char* text;
        const char* argv; // joined by '|', or null when refused
    };
    // %m, %o and %l stand for the queue manager, the object and the location, and %% for a percent
    // sign. Quotes in the command keep "SYSTEM.DEF.QUEUE now" together as one argument. An object
    // name holding '&' or a quote stops the command. A null argv means refused with an error,
    // while an empty one means nothing was run and nothing reported.
    const CommandCase cases[] = {
        {"SYSTEM.DEF.QUEUE", "system(1, 'notify %m \"%o now\" 100%% %l')",
         "notify|QM1|SYSTEM.DEF.QUEUE now|100%|Loc1"},
        {"Q&calc", "system(1, 'notify %o')", nullptr},
        {"Q\"x", "system(1, 'notify %o')", nullptr},
        {"Q1", "system(0, 'notify %o')", ""},
        {"Q1", "system(1, '')", ""},
    };
    for (const CommandCase& c : cases) {
        FilterRun run;
        run.entry.object = c.object;
        run.Compile(c.text).Evaluate();
        // Refused or not, the call yields 1, so a filter cannot learn from the result whether its
        // command ran.
        EXPECT_EQ(run.result, 1) << c.text;
        if (!c.argv) {
            EXPECT_TRUE(run.sink.programs.empty()) << c.object;
            EXPECT_EQ(run.sink.errors.size(), 1u) << c.object;
            continue;
        }
        std::string argv;
        for (const auto& program : run.sink.programs)
            for (const std::string& a : program)
                argv += (argv.empty() ? "" : "|") + a;
        EXPECT_EQ(argv, c.argv) << c.text;
    }
    FilterRun failing;
    // Any start result other than 0 is taken as a failure and reported through OperationError with
    // the program's name.
    failing.sink.startResult = 1;
    failing.Compile("system(1, 'nosuchprogram')").Evaluate();
    EXPECT_EQ(failing.sink.errors, std::vector<std::string>{"Could not start nosuchprogram"});
}

TEST(FilterBuiltins, SelectionModeOnly) {
    FilterRun run;
    run.Compile("qm('QM*', 5, 'X?'); qmloc(); set(CURDEPTH, 7); set(TYPE, QALIAS); 1");
    // The compiler notes in the program's flags that it holds calls for selection mode, so a
    // caller can tell without evaluating it.
    ASSERT_TRUE(run.program->flags & FILTER_PROGRAM_SELECTION);
    // In an ordinary evaluation the same calls do nothing and raise no error. The second
    // evaluation of the same program shows that only the mode makes the difference.
    run.Evaluate(0);
    EXPECT_TRUE(run.sink.selections.empty());
    EXPECT_TRUE(run.sink.presets.empty());
    run.Evaluate(1);
    // Of the arguments to qm only the texts become patterns, so the 5 leaves no trace. A qmloc
    // without arguments is recorded as "(own)".
    EXPECT_EQ(run.sink.selections, (std::vector<std::string>{"qm:QM*;X?;", "loc:(own)"}));
    // QALIAS is understood through the field in the first argument: TYPE has the id 20 and its
    // value QALIAS is 3, which gives "20=3".
    EXPECT_EQ(run.sink.presets, (std::vector<std::string>{"3=7", "20=3"}));
}

TEST(FilterBuiltins, EventFiltersWithoutEntryDoNothing) {
    FilterRun run;
    // An event has no list entry, so the pointer set by the constructor is taken away. Binding has
    // to succeed without one, and calls that would change an entry have to pass over it so that
    // evaluation goes on to the 5.
    run.context.entry = nullptr;
    run.Compile("fg(1, red); flash(1); sort(3); fgcell(1, red, NAME); 5", false).Evaluate();
    EXPECT_EQ(run.result, 5);
    EXPECT_EQ(run.entry.flags, 0u);
}

TEST(FilterBuiltins, OutputFiles) {
    FakeFileDirectory dir("tarvo_filter_files_");
    struct FileCase {
        const char* text;
        int32_t result;
    };
    // A context holds three files open at once: a fourth fopen gives 0 until one is closed.
    // Opening a name again returns the same handle and takes no further place. A name with a path
    // or a drive in it gives 0, and so do a number in place of a name and the modes 'r+' and
    // 'w+x'.
    const FileCase cases[] = {
        {"fopen('a.txt') > 0 & fopen('b.txt') > 0 & fopen('c.txt') > 0", 1},
        {"fopen('a.txt'); fopen('b.txt'); fopen('c.txt'); fopen('d.txt')", 0},
        {"fopen('a.txt') = fopen('a.txt')", 1},
        {"fopen('../escape.txt')", 0},
        {"fopen('sub/x.txt')", 0},
        {"fopen('C:x.txt')", 0},
        {"fopen('m.txt', 'r+')", 0},
        {"fopen('m.txt', 'w+x')", 0},
        {"fopen('m.txt', 'a') > 0", 1},
        {"fopen(5)", 0},
        {"@h := fopen('a.txt'); fclose(@h); fopen('b.txt'); fopen('c.txt'); fopen('d.txt') > 0", 1},
    };
    for (const FileCase& c : cases) {
        FilterRun run;
        // Set before evaluating, as file names are taken relative to this directory and nothing
        // opens without one.
        run.context.fileDirectory = dir.Path();
        run.Compile(c.text).Evaluate();
        EXPECT_EQ(run.result, c.result) << c.text;
    }
    {
        FilterRun run;
        run.context.fileDirectory = dir.Path();
        // Writing by name opens the file, and the fopen that follows gets that same file, so the
        // two calls write one after the other instead of the second starting it afresh. The number
        // 99 is no open file, and the text printed to it is dropped.
        run.Compile("fprint('out.txt', 'a', 1, 2.5); @h := fopen('out.txt'); "
                    "fprintf(@h, '<%s|%03d>', 'x', 7); fprint(99, 'lost')")
            .Evaluate();
        run.Evaluate(); // the file stays open: written from the start once, then appended
        // Read looks at the file on disk, so the files are closed first.
        CloseFilterFiles(&run.context);
        // Each evaluation writes "a", "1" and "2.50" and then "<x|007>", with %03d filling 7 up to
        // three digits.
        EXPECT_EQ(dir.Read("out.txt"), "a12.50<x|007>a12.50<x|007>");
    }
    {
        FilterRun run; // no directory configured: no file can be opened
        run.Compile("fopen('a.txt')").Evaluate();
        EXPECT_EQ(run.result, 0);
    }
    // A result of 0 alone would not prove that nothing was written, so the place where
    // "../escape.txt" would have landed is checked too.
    EXPECT_FALSE(
        std::filesystem::exists(std::filesystem::path(dir.Path()).parent_path() / "escape.txt"));
}

TEST(FilterBuiltins, FilterNamesAreWords) {
    struct NameCase {
        const char* name;
        const char* message;
    };
    // A name has to be readable as one word after '$': "$a-b" would be the filter a, a minus and
    // b. Digits, dots and underscores are part of words and are accepted. A null message means the
    // name is fine.
    const NameCase cases[] = {
        {"queues", nullptr},
        {"my_filter.2", nullptr},
        {"", "Please enter a name for this filter"},
        {"a b", "Sorry, filter names should not contain blank characters"},
        {"a-b", "Sorry, filter names should not contain operator characters, quotes or '$'"},
        {"a'b", "Sorry, filter names should not contain operator characters, quotes or '$'"},
    };
    for (const NameCase& c : cases) {
        const char* message = FilterCheckName(c.name);
        // Null becomes an empty text on both sides, so an accepted name compares equal to a row
        // without a message.
        EXPECT_STREQ(message ? message : "", c.message ? c.message : "") << c.name;
    }
}

} // namespace
