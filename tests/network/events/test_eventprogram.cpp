// TARVO.exe's event monitoring end to end under Wine: the performance event queue of a
// demo-like QM1 read from start-up, Queue High and Queue Low events of APP.IN acted on (console,
// log line, command, requeue), seen in the Event List and the Console as an operator sees them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "eventprogram.h"
#include "eventtest.h"
#include "lookup.h"
#include "winharness.h"

namespace {

constexpr int STATUS_COLUMN = 6;     // of the Event List
constexpr int CONSOLE_NAME_COLUMN = 5;

// The definitions of the demo scenario: Queue High, Full and Low of any queue on the console
// (high priority, cumulative), in a log file, run as a command and copied to a queue.
std::string ScenarioEvents(const std::string& dir, const std::string& argWriter,
                           const std::function<std::string(const std::string&)>& quote) {
    std::string events;
    for (const char* type : {"2224", "2053", "2225"})
        events += std::string("\nEV: ") + type + " 10\npri=40\nlf=" + quote(dir + "events.log") +
                  "\nll=" + quote("%d %t %r %o %(\\m 2002)") + "\ncmd=" +
                  quote("\"" + argWriter + "\" \"" + dir + "args.txt\" %o %R") +
                  "\nrq=\"EVENTS.COPY\"\n";
    return events;
}

bool AllRunning(const std::vector<std::string>& lines, size_t count) {
    if (lines.size() != count) return false;
    for (const std::string& l : lines) {
        std::vector<std::string> cells = Cells(l);
        if (cells.size() <= STATUS_COLUMN || cells[STATUS_COLUMN] != "Running") return false;
    }
    return true;
}

bool NamesObject(const std::vector<std::string>& lines, const std::string& name) {
    for (const std::string& l : lines) {
        std::vector<std::string> cells = Cells(l);
        if (cells.size() > CONSOLE_NAME_COLUMN && cells[CONSOLE_NAME_COLUMN] == name) return true;
    }
    return false;
}

TEST_F(EventProgram, QueueHighAndLowReachTheConsoleTheLogTheCommandAndTheRequeueQueue) {
    Program tarvo;
    HWND main = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartConnected(
        tarvo, &main,
        Config(ScenarioEvents(dir_, argWriter_,
                              [this](const std::string& t) { return QuoteForConfig(t); }))));
    // The reader started with the program.
    HWND list = OpenFromMain(tarvo, main, 679, "Event List");
    ASSERT_NE(list, nullptr);
    std::vector<std::string> lines;
    EXPECT_TRUE(RefreshUntil(list, &lines, [](const auto& l) { return AllRunning(l, 4); }))
        << Joined(lines) << Status(list);
    EXPECT_TRUE(AnyLineHas(lines, {"QM1", "SYSTEM.ADMIN.PERFM.EVENT", "Queue High", "Running"}));
    ShellShot(list, "event-list");
    // Every cell, the event queue's name among them, is as wide as its text in the list's font
    // ("drawn:text" widths per column; a cell's text starts 2 pixels inside it).
    RemoteLines cells(pid_, list, 11377);
    for (size_t row = 0; row < lines.size(); ++row) {
        std::string widths;
        ASSERT_TRUE(cells.Line(static_cast<int>(row), &widths)) << row;
        std::vector<std::string> each = Cells(widths);
        for (size_t column = 0; column < each.size(); ++column) {
            int drawn = 0, text = 0;
            ASSERT_EQ(sscanf(each[column].c_str(), "%d:%d", &drawn, &text), 2) << widths;
            if (drawn > 0 && text > 0) {
                EXPECT_GE(drawn, text + 2) << lines[row] << " column " << column;
            }
        }
    }

    // APP.IN past its high depth: Queue High on the console.
    ASSERT_NO_FATAL_FAILURE(PutMessages("APP.IN", 8));
    HWND console = OpenFromMain(tarvo, main, 682, "Console");
    ASSERT_NE(console, nullptr);
    EXPECT_TRUE(RefreshUntil(console, &lines, [](const auto& l) {
        return AnyLineHas(l, {"QM1", "Demo QM1", "APP.IN", "Queue High", "High"});
    })) << Joined(lines);
    ShellShot(console, "console");
    // Drained: Queue Low clears it (cumulative), and is not kept itself.
    ASSERT_NO_FATAL_FAILURE(GetMessages("APP.IN", 6));
    EXPECT_TRUE(RefreshUntil(console, &lines, [](const auto& l) { return !NamesObject(l, "APP.IN"); }))
        << Joined(lines);

    // Kept as history, both stay.
    OwnRequester other;
    ASSERT_TRUE(other.Open("QM1", "TARVO.A.REPLY", "TEST.ANSWERS"));
    for (int32_t type : {2224, 2225})
        EXPECT_EQ(other.Ask(1012, {RequestParm::Text(2015, "QM1"),
                                   RequestParm::Text(2016, "SYSTEM.ADMIN.PERFM.EVENT"),
                                   RequestParm::Int(10064, type), RequestParm::Int(10091, 1)}),
                  "2 100004 10084='1 event changed'");
    ASSERT_NO_FATAL_FAILURE(PutMessages("APP.IN", 6));
    ASSERT_TRUE(winharness::PumpUntil([&] { return Depth("EVENTS.COPY") == 3; }, EVENT_BUDGET_MS));
    ASSERT_NO_FATAL_FAILURE(GetMessages("APP.IN", 6));
    EXPECT_TRUE(RefreshUntil(console, &lines, [](const auto& l) {
        return AnyLineHas(l, {"APP.IN", "Queue High", "High"}) &&
               AnyLineHas(l, {"APP.IN", "Queue Low", "High"});
    })) << Joined(lines);

    // Every event: a log line, the command with the queue's name as one argument, a copy.
    EXPECT_TRUE(winharness::PumpUntil([&] { return Depth("EVENTS.COPY") == 4; }, EVENT_BUDGET_MS));
    std::string high = GetReasonText(2224), low = GetReasonText(2225);
    std::string block = "[APP.IN]\n[" + high + "]\n--\n", lowBlock = "[APP.IN]\n[" + low + "]\n--\n";
    std::string args;
    EXPECT_TRUE(winharness::PumpUntil(
        [&] {
            args = ShellReadFile(dir_ + "args.txt");
            return args.size() == 2 * (block.size() + lowBlock.size());
        },
        EVENT_BUDGET_MS))
        << args;
    EXPECT_EQ(args.find(lowBlock) != std::string::npos, true) << args;
    EXPECT_EQ(args.find(block) != std::string::npos, true) << args;
    std::string log = ShellReadFile(dir_ + "events.log");
    std::vector<std::string> logLines;
    for (size_t at = 0, end; (end = log.find("\r\n", at)) != std::string::npos; at = end + 2)
        logLines.push_back(log.substr(at, end - at));
    ASSERT_EQ(logLines.size(), 4u) << log;
    const char* reasons[] = {"2224", "2225", "2224", "2225"};
    for (size_t i = 0; i < 4; i++) {
        const std::string& l = logLines[i];
        ASSERT_GE(l.size(), 20u) << l;
        EXPECT_EQ(l[4], '-') << l;
        EXPECT_EQ(l[13], '.') << l;
        EXPECT_EQ(l.substr(19), std::string(" ") + reasons[i] + " APP.IN TARGET('APP.IN') ") << l;
    }
    // The event queue is empty, nothing left in a unit of work.
    EXPECT_EQ(Depth("SYSTEM.ADMIN.PERFM.EVENT"), 0);
    EXPECT_EQ(Uncommitted(), 0);
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
}

// The demo configuration as scripts/run.sh starts it: QM1's performance events read from the
// start, Queue High on the console and in events.log (in the program's working directory),
// cleared by Queue Low.
TEST_F(EventProgram, TheDemoConfigurationReadsQm1sPerformanceEvents) {
    location_ = {"Demo", "Demo QM1 (local)"};
    char before[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof(before), before);
    ASSERT_TRUE(SetCurrentDirectoryA(dir_.c_str()));
    Program tarvo;
    HWND main = nullptr;
    StartConnected(tarvo, &main, ShellReadFile(JxtWinPath(TARVO_DEMO_CONFIG)));
    SetCurrentDirectoryA(before);
    ASSERT_FALSE(HasFatalFailure());
    HWND list = OpenFromMain(tarvo, main, 679, "Event List");
    ASSERT_NE(list, nullptr);
    std::vector<std::string> lines;
    EXPECT_TRUE(RefreshUntil(list, &lines, [](const auto& l) { return AllRunning(l, 4); }))
        << Joined(lines) << Status(list);
    EXPECT_TRUE(AnyLineHas(lines, {"Demo QM1 (local)", "SYSTEM.ADMIN.PERFM.EVENT", "Queue High"}));

    ASSERT_NO_FATAL_FAILURE(PutMessages("APP.IN", 8));
    HWND console = OpenFromMain(tarvo, main, 682, "Console");
    ASSERT_NE(console, nullptr);
    EXPECT_TRUE(RefreshUntil(console, &lines, [](const auto& l) {
        return AnyLineHas(l, {"QM1", "Demo QM1 (local)", "APP.IN", "Queue High", "High"});
    })) << Joined(lines);
    ASSERT_NO_FATAL_FAILURE(GetMessages("APP.IN", 6));
    EXPECT_TRUE(RefreshUntil(console, &lines, [](const auto& l) { return !NamesObject(l, "APP.IN"); }))
        << Joined(lines);
    std::string log;
    EXPECT_TRUE(winharness::PumpUntil(
        [&] {
            log = ShellReadFile(dir_ + "events.log");
            return std::count(log.begin(), log.end(), '\n') == 2;
        },
        EVENT_BUDGET_MS))
        << log;
    EXPECT_NE(log.find(std::string(" 2224     APP.IN ") + GetReasonText(2224) + "\r\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find(std::string(" 2225     APP.IN ") + GetReasonText(2225) + "\r\n"), std::string::npos)
        << log;
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
}

// The requests 1011 to 1019 as the dialogs send them to this copy, and as another copy sends
// them to its reply queue, trusted or not.
TEST_F(EventProgram, TheRequestsFromTheDialogsAndFromAnotherCopy) {
    std::string events = "\nEV: 2224 10\npri=40\ncsl=1\n";
    std::string locations = "QM:QM2 \"Second\" 11 710\nrq=TARVO.A.REPLY\n"
                            "QM:QM3 \"Third\" 11 710\nrq=TARVO.A.REPLY\n";
    Script({"DEFINE QLOCAL(EVQ.DIALOG)", "DEFINE QLOCAL(EVQ.REQ)"});
    Program tarvo;
    HWND main = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartConnected(tarvo, &main, Config(events) + locations));
    DWORD pid = tarvo.pi.dwProcessId;

    // The Event dialog creates a definition, once; one whose filter does not compile not at all.
    HWND event = OpenFromMain(tarvo, main, 678, "Event");
    ASSERT_NE(event, nullptr);
    HWND fields = FindControl(event, 19);
    ASSERT_NO_FATAL_FAILURE(TypeField(fields, "Queue Manager Name", "QM1"));
    ASSERT_NO_FATAL_FAILURE(TypeField(fields, "Event Queue Name", "EVQ.DIALOG"));
    ASSERT_NO_FATAL_FAILURE(TypeField(fields, "Type", "Queue Full"));
    ASSERT_NO_FATAL_FAILURE(TypeField(fields, "Filter Priority", "7"));
    ExpectAction(pid, event, 552, false, "1 event created");
    ExpectAction(pid, event, 552, false, "QM1/EVQ.DIALOG event already exists");
    ASSERT_NO_FATAL_FAILURE(TypeField(fields, "Event Queue Name", "EVQ.BAD"));
    ASSERT_NO_FATAL_FAILURE(TypeField(fields, "Filter", "NOSUCHNAME = 1"));
    ExpectAction(pid, event, 552, false, "Unrecognised keyword 'NOSUCHNAME'");
    ShellShot(event, "event");

    // The Event List starts and stops readers.
    HWND list = OpenFromMain(tarvo, main, 679, "Event List");
    ASSERT_NE(list, nullptr);
    std::vector<std::string> lines;
    ASSERT_TRUE(RefreshUntil(list, &lines, [](const auto& l) {
        return AnyLineHas(l, {"SYSTEM.ADMIN.PERFM.EVENT", "Queue High", "Running"}) &&
               AnyLineHas(l, {"EVQ.DIALOG", "Queue Full", "Stopped"});
    })) << Joined(lines);
    EXPECT_FALSE(AnyLineHas(lines, {"EVQ.BAD"})) << "nothing was created";
    ASSERT_TRUE(SelectLine(list, lines, {"SYSTEM.ADMIN.PERFM.EVENT", "Queue High"}));
    ExpectAction(pid, list, 555, false, "Event process not currently stopped.");
    ASSERT_TRUE(SelectLine(list, lines, {"EVQ.DIALOG", "Queue Full"}));
    ExpectAction(pid, list, 555, false, "1 event started");
    EXPECT_TRUE(RefreshUntil(list, &lines, [](const auto& l) {
        return AnyLineHas(l, {"EVQ.DIALOG", "Queue Full", "Running"});
    })) << Joined(lines);
    ASSERT_TRUE(SelectLine(list, lines, {"EVQ.DIALOG", "Queue Full"}));
    ExpectAction(pid, list, 556, true, "1 event stopped");

    // The Console deletes an entry.
    ASSERT_NO_FATAL_FAILURE(PutMessages("APP.IN", 8));
    HWND console = OpenFromMain(tarvo, main, 682, "Console");
    ASSERT_NE(console, nullptr);
    ASSERT_TRUE(RefreshUntil(console, &lines, [](const auto& l) {
        return AnyLineHas(l, {"APP.IN", "Queue High"});
    })) << Joined(lines);
    std::string id = Cells(lines[1])[0];
    ASSERT_TRUE(SelectLine(console, lines, {"APP.IN", "Queue High"}));
    ExpectAction(pid, console, 520, true, "Console entry " + id + " deleted");

    // Another copy, on the reply queue; APP.IN drained and filled again gives it an entry.
    ASSERT_NO_FATAL_FAILURE(GetMessages("APP.IN", 6));
    ASSERT_NO_FATAL_FAILURE(PutMessages("APP.IN", 6));
    OwnRequester other;
    ASSERT_TRUE(other.Open("QM1", "TARVO.A.REPLY", "TEST.ANSWERS"));
    using P = RequestParm;
    const P perfm = P::Text(2016, "SYSTEM.ADMIN.PERFM.EVENT");
    struct Row {
        int32_t command;
        std::vector<RequestParm> parms;
        std::string answer;
    } rows[] = {
        {1011, {P::Text(2015, "QM*"), P::Text(2016, "EVQ.REQ"), P::Int(10064, 2053)},
         "2 100004 10084='3 events created'"},
        {1011, {P::Text(2015, "QM1"), P::Text(2016, "EVQ.REQ"), P::Int(10064, 2053)},
         "2 100004 10050='QM1/EVQ.REQ event already exists'"},
        {1011,
         {P::Text(2015, "QM1"), P::Text(2016, "EVQ.NEW"), P::Int(10064, 2053),
          P::Text(10065, "NOSUCHNAME = 1")},
         "2 100004 10050='Unrecognised keyword 'NOSUCHNAME''"},
        {1017, {P::Text(2015, "QM1"), P::Text(2016, "EVQ.NEW"), P::Int(10064, 2053)},
         "2 100004 10050='No matching Event Queue found.'"},
        {1014, {P::Text(2015, "QM1"), perfm},
         "2 100004 10050='Event process not currently stopped.'"},
        {1013, {P::Text(2015, "QM1"), perfm, P::Int(10064, 100005)},
         "2 100004 10050='Sorry, each queue must have a default event'"},
        {1014, {P::Text(2015, "QM1"), P::Text(2016, "EVQ.REQ")},
         "2 100004 10084='1 event started'"},
        {1013, {P::Text(2015, "QM1"), P::Text(2016, "EVQ.REQ"), P::Int(10064, 2053)},
         "2 100004 10084='1 event deleted'"},
        {1013, {P::Text(2015, "QM1"), P::Text(2016, "EVQ.REQ"), P::Int(10064, 100005)},
         "2 100004 10050='You can not delete the default event unless stopped'"},
        {1017, {P::Text(2015, "QM1"), P::Text(2016, "SYSTEM.ADMIN.*")},
         "2 100004 10050='Queue can not contain wildcard.'"},
        {1016, {P::Text(2015, "QM1"), perfm, P::Int(10064, 0)},
         "2 100004 10084='2 events reset'"},
        {1015, {P::Text(2015, "QM1"), P::Text(2016, "EVQ.REQ")},
         "2 100004 10084='1 event stopped'"},
        {1013, {P::Text(2015, "QM1"), P::Text(2016, "EVQ.REQ"), P::Int(10064, 100005)},
         "2 100004 10084='1 event deleted'"},
        {1011, {P::Text(2015, "QM1"), P::Text(2016, "EVQ.REQ")}, "2 3015 1012=10064"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(other.Ask(row.command, row.parms), row.answer) << row.command;
    // The console: the whole event of one entry, and its deletion.
    std::string entries = other.Ask(1018, {P::Text(2015, "*"), P::List(10088, {10064, 10090})});
    size_t at = entries.find("10064=2224 10090='APP.IN'");
    ASSERT_NE(at, std::string::npos) << entries;
    std::string entry = entries.substr(entries.rfind("10033=", at) + 6);
    entry = entry.substr(0, entry.find(' '));
    std::string whole = other.Ask(1018, {P::Int(10033, std::stoi(entry))});
    EXPECT_EQ(whole.rfind("0 0 10033=" + entry + " 2015='QM1' 10064=2224 10083='Demo QM1' ", 0), 0u)
        << whole;
    EXPECT_NE(whole.find("10090='APP.IN' "), std::string::npos) << whole;
    EXPECT_NE(whole.find(" 10089=<"), std::string::npos) << "the whole event: " << whole;
    EXPECT_EQ(other.Ask(1019, {P::Int(10033, std::stoi(entry))}),
              "2 100004 10084='Console entry " + entry + " deleted'");
    // Not a trusted user: refused, nothing changes.
    other.SetUser("mallory");
    std::string refused = other.Ask(1011, {P::Text(2015, "QM1"), P::Text(2016, "EVQ.EVIL"),
                                           P::Int(10064, 2053)});
    EXPECT_EQ(refused.rfind("2 2035 10050='Refused request 1011 from user 'mallory'", 0), 0u)
        << refused;
    EXPECT_NE(refused.find("not a trusted user"), std::string::npos) << refused;
    other.SetUser("");
    EXPECT_EQ(other.Ask(1017, {P::Text(2015, "QM1"), P::Text(2016, "EVQ.EVIL"),
                               P::Int(10064, 2053)}),
              "2 100004 10050='No matching Event Queue found.'");
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
}

// The Event List and the Console opened from the main window with no location, the queue
// manager's name typed as the operator types it: the location's event queues and entries.
TEST_F(EventProgram, TheListsWithAQueueManagerNameTyped) {
    Program tarvo;
    HWND main = nullptr;
    ASSERT_NO_FATAL_FAILURE(
        StartConnected(tarvo, &main, Config("\nEV: 2224 10\npri=40\n")));
    ASSERT_NO_FATAL_FAILURE(PutMessages("APP.IN", 8));
    struct Row {
        int command;
        const char* kind;
        std::vector<std::string> cells;
    } rows[] = {
        {679, "Event List", {"QM1", "Demo QM1", "SYSTEM.ADMIN.PERFM.EVENT", "Queue High"}},
        {682, "Console", {"QM1", "Demo QM1", "Queue High", "APP.IN"}},
    };
    for (const Row& row : rows) {
        HWND dialog = OpenFromMain(tarvo, main, row.command, row.kind, false);
        ASSERT_NE(dialog, nullptr);
        ASSERT_NO_FATAL_FAILURE(TypeField(FindControl(dialog, 19), "Queue Manager Name", "QM1"));
        std::vector<std::string> lines;
        EXPECT_TRUE(RefreshUntil(dialog, &lines,
                                 [&](const auto& l) { return AnyLineHas(l, row.cells); }))
            << row.kind << "\n" << Joined(lines) << Status(dialog);
        EXPECT_EQ(Status(dialog).find("Error putting to"), std::string::npos) << Status(dialog);
        PostMessageA(dialog, WM_CLOSE, 0, 0);
    }
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
}

// A Queue High whose log file cannot be opened at first: the reader retries, the operator's
// Start in the Event List has it try again at once once the file can be opened, and the line is
// written then, while the command ran and the console entry was made only by the first try.
TEST_F(EventProgram, AnEventTriedAgainRunsItsCommandOnce) {
    auto command = [this](const char* type) {
        return "\ncmd=" + QuoteForConfig("\"" + argWriter_ + "\" \"" + dir_ + "args.txt\" %o " +
                                          type);
    };
    std::string events = "\nEV: 2224 10\npri=40\ncsl=1\nlf=" +
                         QuoteForConfig(dir_ + "later\\events.log") + "\nll=" +
                         QuoteForConfig("%r %o") + command("high") + "\n\nEV: 2225 10" +
                         command("low") + "\n";
    Program tarvo;
    HWND main = nullptr;
    HWND list = StartWithEventList(tarvo, &main, Config(events));
    ASSERT_NE(list, nullptr);
    DWORD pid = tarvo.pi.dwProcessId;
    std::vector<std::string> lines;
    ASSERT_NO_FATAL_FAILURE(PutMessages("APP.IN", 8));
    ASSERT_TRUE(RefreshUntil(list, &lines, [](const auto& l) {
        return AnyLineHas(l, {"SYSTEM.ADMIN.PERFM.EVENT", "Queue High", "Retrying"});
    })) << Joined(lines);
    ASSERT_TRUE(CreateDirectoryA((dir_ + "later").c_str(), nullptr));
    ASSERT_TRUE(SelectLine(list, lines, {"SYSTEM.ADMIN.PERFM.EVENT", "Queue High"}));
    ExpectAction(pid, list, 555, false, "1 event started");
    std::string log;
    EXPECT_TRUE(winharness::PumpUntil(
        [&] { return (log = ShellReadFile(dir_ + "later\\events.log")) == "2224 APP.IN\r\n"; },
        EVENT_BUDGET_MS))
        << log;
    // Drained: Queue Low's command comes after whatever the tries of Queue High started.
    ASSERT_NO_FATAL_FAILURE(GetMessages("APP.IN", 6));
    std::string args;
    auto has = [&](const char* line) { return args.find(line) != std::string::npos; };
    EXPECT_TRUE(winharness::PumpUntil(
        [&] {
            args = ShellReadFile(dir_ + "args.txt");
            return has("[high]\n") && has("[low]\n");
        },
        EVENT_BUDGET_MS))
        << args;
    // Each command's three lines, once.
    EXPECT_EQ(std::count(args.begin(), args.end(), '\n'), 6) << args;
    EXPECT_EQ(args.find("[high]"), args.rfind("[high]")) << args;
    HWND console = OpenFromMain(tarvo, main, 682, "Console");
    ASSERT_NE(console, nullptr);
    ASSERT_TRUE(RefreshUntil(console, &lines, [](const auto& l) {
        return AnyLineHas(l, {"APP.IN", "Queue High"});
    })) << Joined(lines);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) {
                                return AnyLineHas({l}, {"APP.IN", "Queue High"});
                            }),
              1)
        << Joined(lines);
    EXPECT_EQ(Depth("SYSTEM.ADMIN.PERFM.EVENT"), 0);
    EXPECT_EQ(Uncommitted(), 0);
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
}

// The program ends with a reader in its long wait for an event: the stop reaches it through
// the queue's get inhibit, which is taken back, and no connection is left.
TEST_F(EventProgram, TheProgramEndsWithAReaderWaitingForAnEvent) {
    Program tarvo;
    HWND main = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartConnected(tarvo, &main, Config("")));
    ASSERT_TRUE(winharness::PumpUntil(
        [&] { return qm_.WaitingGets("SYSTEM.ADMIN.PERFM.EVENT") == 1; }, EVENT_BUDGET_MS));
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
    EXPECT_EQ(TarvoConnections(qm_), 0);
    std::string answer;
    ASSERT_TRUE(qm_.Admin("script", {"DISPLAY QLOCAL(SYSTEM.ADMIN.PERFM.EVENT) GET"}, &answer));
    EXPECT_NE(answer.find("GET(ENABLED)"), std::string::npos) << answer;
}

// A plain message on the performance event queue of a queue manager without a dead-letter
// queue stops nothing: it is left where it is and read past, the Event List's status names it by
// its id, and a Queue High put behind it is logged at once.
TEST_F(EventProgram, AMessageThatCannotBeDeadLetteredIsLeftAndReadPast) {
    ASSERT_NO_FATAL_FAILURE(Script({"ALTER QMGR DEADQ(' ')"}));
    std::string events = "\nEV: 2224 10\nlf=" + QuoteForConfig(dir_ + "events.log") +
                         "\nll=" + QuoteForConfig("%r %o") + "\n";
    Program tarvo;
    HWND main = nullptr;
    HWND list = StartWithEventList(tarvo, &main, Config(events));
    ASSERT_NE(list, nullptr);
    std::vector<std::string> lines;
    auto running = [](const auto& l) {
        return AnyLineHas(l, {"SYSTEM.ADMIN.PERFM.EVENT", "Queue High", "Running"});
    };
    ASSERT_TRUE(RefreshUntil(list, &lines, running)) << Joined(lines);
    ASSERT_TRUE(winharness::PumpUntil(
        [&] { return qm_.WaitingGets("SYSTEM.ADMIN.PERFM.EVENT") == 1; }, EVENT_BUDGET_MS));
    ASSERT_NO_FATAL_FAILURE(PutMessages("SYSTEM.ADMIN.PERFM.EVENT", 1));
    // The Event List's status names the message by its id.
    const std::string start = "Event message ";
    std::string status;
    ASSERT_TRUE(winharness::PumpUntil(
        [&] { return (status = Status(list)).find(start) != std::string::npos; }, EVENT_BUDGET_MS))
        << status;
    std::string id = status.substr(status.find(start) + start.size(), 48);
    EXPECT_EQ(id.find_first_not_of("0123456789ABCDEF"), std::string::npos) << status;
    EXPECT_NE(status.find(id + " on SYSTEM.ADMIN.PERFM.EVENT left on the queue: it could not be "
                               "processed nor put to the dead-letter queue (RC 2085 "),
              std::string::npos)
        << status;
    ShellShot(list, "event-list-left");
    // The Queue High behind it is logged.
    ASSERT_NO_FATAL_FAILURE(PutMessages("APP.IN", 8));
    std::string log;
    EXPECT_TRUE(winharness::PumpUntil(
        [&] { return (log = ShellReadFile(dir_ + "events.log")) == "2224 APP.IN\r\n"; },
        EVENT_BUDGET_MS))
        << log;
    EXPECT_EQ(Depth("SYSTEM.ADMIN.PERFM.EVENT"), 1) << "the plain message is where it was";
    EXPECT_EQ(Uncommitted(), 0);
    EXPECT_TRUE(RefreshUntil(list, &lines, running)) << Joined(lines);
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
    EXPECT_EQ(Depth("SYSTEM.ADMIN.PERFM.EVENT"), 1) << "nothing lost at the end either";
}

// Events any program can put, malformed or carrying names a command must not take: the reader
// lives, and the next event is done.
TEST_F(EventProgram, HostileEventsLeaveTheReaderRunning) {
    std::string events = "\nEV: 2224 10\npri=40\ncsl=1\ncmd=" +
                         QuoteForConfig("\"" + argWriter_ + "\" \"" + dir_ + "args.txt\" %o %M") +
                         "\n";
    Program tarvo;
    HWND main = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartConnected(tarvo, &main, Config(events)));
    ASSERT_TRUE(winharness::PumpUntil(
        [&] { return qm_.WaitingGets("SYSTEM.ADMIN.PERFM.EVENT") == 1; }, EVENT_BUDGET_MS));
    JXMD md = JXMD_DEFAULT;
    memcpy(md.Format, "JXEVENT ", 8);
    md.MsgType = JXMT_DATAGRAM;
    memset(md.ReplyToQMgr, ' ', 48);
    memcpy(md.ReplyToQMgr, "QM1", 3);
    memcpy(md.PutDate, "20240115", 8);
    memcpy(md.PutTime, "13051099", 8);
    std::string mdFile = qm_.WinDir() + "\\event.md";
    ShellWriteFile(mdFile, std::string(reinterpret_cast<const char*>(&md), sizeof(md)));
    std::vector<uint8_t> wholeCount = EventMessage(2224).Text(2002, "COUNT.Q").Data();
    wholeCount[32] = wholeCount[33] = wholeCount[34] = 0xFF;
    wholeCount[35] = 0x7F;
    std::vector<uint8_t> header = EventMessage(2224).Data();
    header.resize(20);
    std::vector<std::vector<uint8_t>> hostile = {
        EventMessage(2224).Raw({4, 0, 2002, 0, 0}).Data(),
        EventMessage(2224).Raw({4, 12, 2002, 0, 0}).Data(),
        EventMessage(2224).Raw({4, 4000, 2002, 0, 8}).Data(),
        EventMessage(2224).Text(2002, "LIST.Q").Raw({5, 20, 1013, 0x7FFFFFFF, 1}).Data(),
        wholeCount,
        header,
        EventMessage(2224).Text(2002, "BAD\"NAME").Data(),
        EventMessage(2224).Text(2002, "BACK\\").Data(),
        EventMessage(2224).Text(2002, "\\\"Q\\\\").Data(),
        EventMessage(2224).Text(2002, "A&B").Data(),
        EventMessage(2224).Text(2002, "APP.FINAL").Data(),
    };
    for (size_t i = 0; i < hostile.size(); i++) {
        std::string data = qm_.WinDir() + "\\event" + std::to_string(i) + ".bin";
        ShellWriteFile(data, std::string(hostile[i].begin(), hostile[i].end()));
        ASSERT_TRUE(RunQmCtl(qm_, "put-raw QM1 SYSTEM.ADMIN.PERFM.EVENT --md '" + qm_.UnixDir() +
                                      "/event.md' --data '" + qm_.UnixDir() + "/event" +
                                      std::to_string(i) + ".bin'"));
    }
    HWND console = OpenFromMain(tarvo, main, 682, "Console");
    ASSERT_NE(console, nullptr);
    std::vector<std::string> lines;
    EXPECT_TRUE(RefreshUntil(console, &lines, [](const auto& l) {
        return AnyLineHas(l, {"APP.FINAL", "Queue High"});
    })) << Joined(lines);
    EXPECT_TRUE(AnyLineHas(lines, {"A&B", "Queue High"}));
    EXPECT_TRUE(AnyLineHas(lines, {"LIST.Q", "Queue High"}));
    EXPECT_TRUE(AnyLineHas(lines, {"COUNT.Q", "Queue High"}));
    // Each name one argument, whole, whatever quotes and backslashes it holds.
    std::string args;
    EXPECT_TRUE(winharness::PumpUntil(
        [&] {
            args = ShellReadFile(dir_ + "args.txt");
            return args.find("[APP.FINAL]") != std::string::npos;
        },
        EVENT_BUDGET_MS))
        << args;
    for (const char* name : {"A&B", "BAD\"NAME", "BACK\\", "\\\"Q\\\\"})
        EXPECT_NE(args.find(std::string("[") + name + "]\n[QM1]\n--\n"), std::string::npos)
            << name << "\n"
            << args;
    // The one too short for its header went to the dead-letter queue; the queue is empty.
    EXPECT_EQ(Depth("SYSTEM.JX.DEAD.LETTER.QUEUE"), 1);
    EXPECT_EQ(Depth("SYSTEM.ADMIN.PERFM.EVENT"), 0);
    HWND list = OpenFromMain(tarvo, main, 679, "Event List");
    EXPECT_TRUE(RefreshUntil(list, &lines, [](const auto& l) { return AllRunning(l, 2); }))
        << Joined(lines);
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
}

} // namespace
