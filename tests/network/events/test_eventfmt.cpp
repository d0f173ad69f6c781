// An event's values as a log line and as a command, and its parameters walked: the templates as
// a table of cases, every walk of a hostile message against an unreadable page.
#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include <cstring>
#include <string>
#include <vector>

#include "eventtest.h"

namespace {

// A Queue High event about APP.IN (the queue in 2002), with a few statistics.
std::vector<uint8_t> QueueHighEvent() {
    // The names are padded with blanks like fixed-length fields, while the expected lines show
    // them trimmed. 2015 comes before 2002, which lets the table tell message order from the order
    // a template asks for.
    return EventMessage(2224)
        .Text(2015, "QM1                                             ")
        .Text(2002, "APP.IN                                          ")
        .Int(35, 61)
        .Int(36, 8)
        .Data();
}

// The source location and queue manager differ from the receiving ones, so a template that mixes
// up %l with %L or %m with %M shows in the result.
EventValues SomeValues() {
    EventValues v;
    v.locationName = "Demo QM1";
    v.qmName = "QM1";
    v.reasonText = "Queue depth high.";
    v.sourceLocation = "Other one";
    v.sourceQm = "QM2";
    v.objectName = "APP.IN";
    v.reason = 2224;
    snprintf(v.date, sizeof(v.date), "2024-01-15");
    snprintf(v.time, sizeof(v.time), "08.05.10");
    return v;
}

// %o and the other single letters come from SomeValues, whatever the message holds; only the %( )
// forms read the message.
std::string Expand(const std::string& logTemplate, const std::vector<uint8_t>& message) {
    std::string out;
    EventExpandLogLine(&out, logTemplate.c_str(), SomeValues(), message.data(),
                       static_cast<int32_t>(message.size()), EventTemplateNames());
    return out;
}

TEST(EventLogLine, TemplatesAsATable) {
    // A width pads on the right and never cuts: %8r gives 2224 and four blanks, %3o the whole
    // APP.IN. With an unknown letter the percent sign itself is padded, so %8x is a percent sign,
    // seven blanks and x. A width on a parameter counts its trailing blank: %12(36) is 8 and
    // eleven blanks.
    struct Row {
        // Of several parameters listed in %( ), the first one listed is written: 2002 wins over
        // 2015 although 2015 comes first in the message. A star or 0 writes them all in message
        // order. An unknown name writes nothing, and a missing closing bracket drops the rest of
        // the template.
        const char* logTemplate;
        std::string line;
    } rows[] = {
        {"%8r|", "2224    |"},
        {"%-8r", "%-8r"},
        {"%8x", "%       x"},
        {"%r %R", "2224 Queue depth high."},
        {"%L/%M from %l/%m: %o", "Demo QM1/QM1 from Other one/QM2: APP.IN"},
        {"%d %t", "2024-01-15 08.05.10"},
        {"%3o|", "APP.IN|"},
        {"100%%", "100%"},
        {"ends in %", "ends in %"},
        {"%(\\m 2002)", "TARGET('APP.IN') "},
        {"%(2002 2015)", "APP.IN "},
        {"%(2002\\n)", "APP.IN\n "},
        {"%(\\n 2002)", "\nAPP.IN "},
        {"%(*)", "QM1 APP.IN 61 8 "},
        {"%(0)", "QM1 APP.IN 61 8 "},
        {"%(\\m\\t 35)", "RESETINT(61) "},
        {"%(\\t HIQDEPTH)", "Max Depth:8 "},
        {"%(NOSUCHNAME)", ""},
        {"%()", ""},
        {"a %(2002 b", "a "},
        {"%(2002) and %(36)", "APP.IN  and 8 "},
        {"%12(36)|", "8           |"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Expand(row.logTemplate, QueueHighEvent()), row.line) << row.logTemplate;
}

// A queue event names its queue in 2016; the put date and time are the event's, in local time
// (the tests run in America/New_York).
TEST(EventLogLine, AQueueEventAndItsLocalTime) {
    std::vector<uint8_t> inhibited = EventMessage(2016).Text(2016, "GET.Q    ").Data();
    EXPECT_EQ(Expand("%(\\m 2016)", inhibited), "QUEUE('GET.Q') ");
    // %o still gives APP.IN here, since Expand takes it from SomeValues and not from the message.
    EXPECT_EQ(Expand("%(\\t 2016)%o", inhibited), "Queue Name:GET.Q APP.IN");
    Location* location = TestLocation("QM1", "Demo QM1");
    ASSERT_NE(location, nullptr);
    // Only the location is set; the values are filled from it, the message descriptor, the reason
    // and the object name.
    EventQueue queue = {};
    queue.location = location;
    JXMD md = JXMD_DEFAULT;
    // Date and time are eight characters each without a terminator, in universal time. 13051099 is
    // 13:05:10.99, which in New York in January, five hours behind, becomes 08.05.10; the
    // hundredths are dropped.
    memcpy(md.PutDate, "20240115", 8);
    memcpy(md.PutTime, "13051099", 8);
    // The field is padded with blanks and not terminated, so the blanks go in first and the name
    // over them.
    memset(md.ReplyToQMgr, ' ', sizeof(md.ReplyToQMgr));
    memcpy(md.ReplyToQMgr, "QM1", 3);
    EventValues values;
    EventFillValues(&values, &queue, &md, 2016, "GET.Q");
    std::string line;
    EventExpandLogLine(&line, "%d %t %L %M %l %m %o %r", values, inhibited.data(),
                       static_cast<int32_t>(inhibited.size()), EventTemplateNames());
    EXPECT_EQ(line, "2024-01-15 08.05.10 Demo QM1 QM1 Demo QM1 QM1 GET.Q 2016");
    // The queue on the stack points to the location, so the locations are freed only after the
    // last use of both.
    FreeTestLocations();
}

TEST(EventLogLine, WidthsAreCappedAtAThousand) {
    EXPECT_EQ(Expand("%99999999r", QueueHighEvent()).size(), 1000u);
    // 4294967297 is 2 to the power 32 plus 1 and would wrap to a width of 1 in 32 bits, giving 5
    // characters with the bar. The cap has to work before any wrap: 1000 plus the bar is 1001.
    EXPECT_EQ(Expand("%4294967297r|", QueueHighEvent()).size(), 1001u);
    EXPECT_EQ(Expand("%1000r|", QueueHighEvent()).size(), 1001u);
}

TEST(EventParameters, EveryValueTypeInBothStyles) {
    // One parameter of each kind, with a marker between them that must write nothing in any style.
    // 3009 has no keyword in the table, so the keyword style falls back to its number.
    std::vector<uint8_t> message = EventMessage(2283)
                                       .Text(3501, "TO.QM2    ")
                                       .Int(1511, 1)
                                       .IntList(1013, {7, -1})
                                       .TextList(2020, 6, {"ONE", "TWO"})
                                       .Marker()
                                       .Bytes(3009, {0x0A, 0xFF})
                                       .Data();
    int32_t length = static_cast<int32_t>(message.size());
    struct Row {
        uint32_t style;
        std::string text;
    } rows[] = {
        {0, "TO.QM2 SDR 7,-1 ONE,TWO 0AFF "},
        {EVP_KEYWORD,
         "CHANNEL('TO.QM2') TYPE(SDR) ERRORID(7,-1) NAMES('ONE','TWO') 3009(0AFF) "},
        {EVP_LINE_AFTER, "TO.QM2\n SDR\n 7,-1\n ONE,TWO\n 0AFF\n "},
    };
    for (const Row& row : rows) {
        std::string out;
        // Zero means that the walk reached the end of the message; the broken messages in the next
        // test must return something else.
        EXPECT_EQ(EventFormatParms(&out, message.data(), length, row.style, 0, EventTemplateNames()),
                  0);
        EXPECT_EQ(out, row.text) << row.style;
    }
}

// Messages any program can put to an event queue: every walk stops at the first bad structure
// and reads nothing beyond the message.
TEST(EventParameters, HostileStructuresEndTheWalkNeverTheReader) {
    // Raw lists a structure as 32-bit words: type, length in bytes, parameter number, then what
    // the type needs. A length of 0 would keep a walk that advances by it on the same spot
    // forever. In the string list, 0x10000 items of 0x10000 bytes make 2 to the power 32, which
    // wraps to 0 in 32 bits and would then seem to fit.
    struct Row {
        const char* name;
        EventMessage message;
        // Parameters before the broken structure are still written, so a row may expect text and
        // an early stop together.
        std::string parameters; // what the walk writes before it stops
        std::string object;
    } rows[] = {
        {"zero length", EventMessage(2053).Text(2002, "Q.ONE").Raw({4, 0, 2016, 0, 0}), "Q.ONE ",
         "Q.ONE"},
        {"shorter than its fixed part", EventMessage(2224).Raw({4, 12, 2002, 0, 0}), "", ""},
        {"not a multiple of four", EventMessage(2224).Raw({3, 18, 35, 1, 0}), "", ""},
        {"beyond the message", EventMessage(2224).Raw({4, 4000, 2002, 0, 8}), "", ""},
        {"string longer than its structure",
         EventMessage(2224).Raw({4, 24, 2002, 0, 1000000, 0x41414141}), "", ""},
        {"huge integer list count", EventMessage(2224).Int(35, 1).Raw({5, 20, 1013, 0x7FFFFFFF, 1}),
         "1 ", ""},
        {"string list count times length overflowing",
         EventMessage(2224).Raw({6, 28, 2020, 0, 0x10000, 0x10000, 0}), "", ""},
        {"negative lengths", EventMessage(2224).Raw({4, 24, 2002, 0, -4, 0}), "", ""},
        {"a type without a text form", EventMessage(2224).Raw({1001, 24, 2002, 0, 4, 0x41414141}),
         "", ""},
        {"a good name then a broken one",
         EventMessage(2224).Text(2002, "GOOD.Q").Raw({3, 16000, 35, 1}), "GOOD.Q ", "GOOD.Q"},
    };
    for (const Row& row : rows) {
        // The copy ends against an unreadable page, so reading even one byte past the message
        // faults instead of going unnoticed.
        GuardedBytes bytes(row.message.Data());
        std::string out;
        int32_t left =
            EventFormatParms(&out, bytes.data(), bytes.size(), 0, 0, EventTemplateNames());
        EXPECT_EQ(out, row.parameters) << row.name;
        EXPECT_NE(left, 0) << row.name;
        char name[EVENT_NAME_ROOM];
        // The name is looked up by a walk of its own, which must stop at the same structure;
        // without a usable parameter it leaves an empty string.
        EventObjectName(bytes.data(), bytes.size(), 2224, name);
        EXPECT_EQ(std::string(name), row.object) << row.name;
        std::string line;
        EventExpandLogLine(&line, "%o %(*) %(\\m 2002)", SomeValues(), bytes.data(), bytes.size(),
                           EventTemplateNames());
        // The first 7 characters are %o and the blank after it, "APP.IN ". Only the part written
        // by %(*) is compared, not what the last parameter adds behind it.
        EXPECT_EQ(line.substr(7, row.parameters.size()), row.parameters) << row.name;
    }
    // A header alone, or less than one, has no parameters at all.
    std::vector<uint8_t> whole = EventMessage(2224).Data();
    // Cut at 20 bytes, the message has no parameter to start on. That returns 0, as for a finished
    // walk, not the nonzero result of a broken one.
    GuardedBytes header(std::vector<uint8_t>(whole.begin(), whole.begin() + 20));
    std::string out;
    EXPECT_EQ(EventFormatParms(&out, header.data(), header.size(), 0, 0, EventTemplateNames()), 0);
    EXPECT_EQ(out, "");
}

// A string list of items of no length holds nothing to write, however many it claims: a
// billion of them write no billion commas.
TEST(EventParameters, ItemsOfNoLengthWriteNothing) {
    // A billion items of length 0 take 0 bytes, so the structure fits its 24 bytes and is valid.
    // The walk must go on to the integer behind it, and the time spent must not follow the claimed
    // count.
    GuardedBytes bytes(
        EventMessage(2224).Raw({6, 24, 2020, 0, 1000000000, 0}).Int(35, 3).Data());
    for (uint32_t style : {0u, static_cast<uint32_t>(EVP_KEYWORD)}) {
        std::string out;
        EXPECT_EQ(EventFormatParms(&out, bytes.data(), bytes.size(), style, 0, EventTemplateNames()),
                  0);
        // In the plain style the empty list leaves just its trailing blank, hence the blank before
        // the 3.
        EXPECT_EQ(out, style ? "NAMES() RESETINT(3) " : " 3 ");
    }
}

TEST(EventObject, TheParameterTheReasonChooses) {
    // The reason decides which parameter counts, not the position: 2053 passes over 2016 and takes
    // 2002. For 2368 the value of 1016 decides, so 6 leads to 3501 and 99 to no name. A name ends
    // at its first blank, and an unknown reason gives an empty one.
    struct Row {
        int32_t reason;
        EventMessage message;
        const char* name;
    } rows[] = {
        {2053, EventMessage(2053).Text(2016, "NOT.THIS").Text(2002, "APP.IN  "), "APP.IN"},
        {2016, EventMessage(2016).Text(2016, "GET.Q"), "GET.Q"},
        {2085, EventMessage(2085).Text(2012, "PROC.X"), "PROC.X"},
        {2085, EventMessage(2085).Text(2002, "BASE.X").Text(2012, "PROC.X"), "BASE.X"},
        {2283, EventMessage(2283).Text(3501, "TO.QM2 stopped"), "TO.QM2"},
        {2368, EventMessage(2368).Int(1016, 6).Text(3501, "CHL.ONE"), "CHL.ONE"},
        {2368, EventMessage(2368).Int(1016, 99).Text(2016, "Q"), ""},
        {2053, EventMessage(2053).Text(2016, "ONLY.2016"), ""}, // Queue Full names 2002
        {9999, EventMessage(9999).Text(2016, "ANY"), ""},
    };
    for (const Row& row : rows) {
        std::vector<uint8_t> m = row.message.Data();
        char name[EVENT_NAME_ROOM];
        EventObjectName(m.data(), static_cast<int32_t>(m.size()), row.reason, name);
        EXPECT_STREQ(name, row.name) << row.reason;
    }
}

TEST(EventCommand, EachValueIsOneQuotedArgument) {
    // Values get quotes of their own unless the template already has them around the placeholder.
    // Unlike in a log line, an unknown %x and a lone percent sign at the end are dropped.
    struct Row {
        const char* commandTemplate;
        const char* object;
        // Control characters such as a newline or a tab are refused for every program. A quote is
        // refused only for the command interpreter, which is recognised by its file name in any
        // case and with a path, so cmdline.exe does not count.
        const char* command; // null: refused
    } rows[] = {
        {"echo %o %x%", "APP.IN", "echo \"APP.IN\" "},
        {"prog %o", "A&B|C>D", "prog \"A&B|C>D\""},
        {"prog \"%o\"", "APP.IN", "prog \"APP.IN\""},
        {"prog %r %R", "APP.IN", "prog \"2224\" \"Queue depth high.\""},
        {"prog 100%% %L %M %l %m", "X", "prog 100% \"Demo QM1\" \"QM1\" \"Other one\" \"QM2\""},
        {"prog %o", "a\"b", "prog \"a\\\"b\""},
        {"cmd /c echo %o", "A&B", "cmd /c echo \"A&B\""},
        // The command interpreter reads quotes by its own rules: a quote in a value could end
        // its quoting early.
        {"cmd /c echo %o", "a\" & calc & \"", nullptr},
        {"\"C:\\Windows\\system32\\CMD.EXE\" /c echo %o", "a\"b", nullptr},
        {"cmdline.exe %o", "a\"b", "cmdline.exe \"a\\\"b\""},
        {"prog %o", "line\nend", nullptr},
        {"prog %o", "tab\there", nullptr},
    };
    for (const Row& row : rows) {
        EventValues values = SomeValues();
        values.objectName = row.object;
        char command[EVENT_COMMAND_MAX + 1];
        std::string refusal;
        int rc = EventExpandCommand(command, sizeof(command), row.commandTemplate, values,
                                    &refusal);
        if (!row.command) {
            EXPECT_EQ(rc, 1) << row.commandTemplate << " " << row.object;
            EXPECT_NE(refusal.find("not usable"), std::string::npos) << refusal;
            continue;
        }
        EXPECT_EQ(rc, 0) << refusal;
        EXPECT_STREQ(command, row.command);
    }
}

// A command line split as the started program's runtime splits it.
std::vector<std::string> SplitCommandLine(const char* line) {
    // With a length of -1 the returned size includes the terminator, so the string has room for it
    // when the second call writes it.
    std::wstring wide(static_cast<size_t>(MultiByteToWideChar(CP_ACP, 0, line, -1, nullptr, 0)),
                      L'\0');
    MultiByteToWideChar(CP_ACP, 0, line, -1, wide.data(), static_cast<int>(wide.size()));
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(wide.c_str(), &argc);
    std::vector<std::string> args;
    for (int i = 0; argv && i < argc; i++) {
        // 600 bytes hold any single argument, since a whole command is at most 511 characters.
        char arg[600] = "";
        WideCharToMultiByte(CP_ACP, 0, argv[i], -1, arg, sizeof(arg), nullptr, nullptr);
        args.emplace_back(arg);
    }
    // The array and its strings are one block, so a single call frees both. If the split failed,
    // argv is null, the loop is skipped and the empty result fails the comparison.
    LocalFree(argv);
    return args;
}

// Whoever puts the event chooses its names: each comes back as one argument, whole, however
// the template places it.
TEST(EventCommand, EachHostileValueSplitsBackAsItself) {
    const char* values[] = {"BACK\\",     "\\\\",           "\"",         "\\\"",
                            "a b",        "  two  spaces ", "%",          "",
                            "C:\\dir\\",  "a\\\\\"b\\",     "\"quoted\"", "\\\\server\\share\\",
                            "trail \\\\", "100%%o"};
    // The forms put the value bare, inside the template's quotes, amid other text and right behind
    // a backslash. In the last case the template's own backslash meets the added quote and has to
    // be doubled as well. %M follows each time to show that the next argument stays separate.
    struct Form {
        const char* commandTemplate;
        const char* before; // what the argument holds around the value
        const char* after;
    } forms[] = {
        {"aw.exe args.txt %o %M", "", ""},
        {"aw.exe args.txt \"%o\" %M", "", ""},
        {"aw.exe args.txt \"in %o here\" %M", "in ", " here"},
        {"aw.exe args.txt at\\%o %M", "at\\", ""},
        {"aw.exe args.txt \"at\\%o\" %M", "at\\", ""},
        {"aw.exe args.txt %o.txt %M", "", ".txt"},
    };
    for (const Form& form : forms)
        for (const char* value : values) {
            SCOPED_TRACE(std::string(form.commandTemplate) + " with [" + value + "]");
            EventValues v = SomeValues();
            v.objectName = value;
            char command[EVENT_COMMAND_MAX + 1];
            std::string refusal;
            // The expansion must succeed before it is split, since a refused command says nothing
            // about the arguments.
            ASSERT_EQ(
                EventExpandCommand(command, sizeof(command), form.commandTemplate, v, &refusal), 0)
                << refusal;
            EXPECT_EQ(
                SplitCommandLine(command),
                (std::vector<std::string>{"aw.exe", "args.txt",
                                          std::string(form.before) + value + form.after, "QM1"}))
                << command;
        }
}

TEST(EventCommand, AnExpansionPast511CharactersIsNotStarted) {
    EventValues values = SomeValues();
    char command[EVENT_COMMAND_MAX + 1];
    std::string refusal;
    // The limit counts characters without the terminator: 511 fill the buffer exactly, and 512 are
    // refused even when the template holds no value at all.
    std::string fits(511, 'x');
    EXPECT_EQ(EventExpandCommand(command, sizeof(command), fits.c_str(), values, &refusal), 0);
    EXPECT_EQ(std::string(command), fits);
    std::string over(512, 'x');
    EXPECT_EQ(EventExpandCommand(command, sizeof(command), over.c_str(), values, &refusal), 1);
    // The value that would cross the limit: the command is refused, not cut.
    std::string crossing = std::string(505, 'x') + " %o"; // 514 with the quoted name
    // 505 characters, a blank and the 8 of the quoted name make 514, so plain text that fits is
    // not enough; the quotes count too.
    EXPECT_EQ(EventExpandCommand(command, sizeof(command), crossing.c_str(), values, &refusal), 1);
    EXPECT_NE(refusal.find("longer than 511"), std::string::npos) << refusal;
}

} // namespace
