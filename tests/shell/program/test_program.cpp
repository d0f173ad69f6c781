// TARVO.exe itself under Wine against a stand-in queue manager: started on a fixture
// configuration in a directory of its own, it shows its main window with the status line and
// the location view, connects its "auto" location, and when it is closed rewrites the
// configuration through its .CFN and .BAK steps, ends every location thread and leaves no
// connection behind. Bad command lines end with the usage dialog, found and dismissed by title.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "jxtwin.h"
#include "programtest.h"
#include "shelltest.h"
#include "winharness.h"

namespace {

class Program_ : public ProgramFixture {};

const char* Config = "AP:\nver=702\nmonitor\n"
                     "QM:QM1 \"The local one\" 11 710\nrq=SYSTEM.DEFAULT.MODEL.QUEUE\nauto\n";

TEST_F(Program_, StartsConnectsAndShutsDownInOrder) {
    ShellWriteFile(dir_ + "TARVO.CFG", Config);
    Program tarvo;
    HWND main = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartOnDir(tarvo, &main));
    EXPECT_EQ(Text(main), "Brevane JX Administrator");
    HWND status = GetDlgItem(main, 11);
    ASSERT_NE(status, nullptr);
    HWND view = GetDlgItem(main, 10);
    ASSERT_NE(view, nullptr);
    // The view fills the client area above the status line, which is one menu bar high.
    RECT client, viewRect, statusRect;
    GetClientRect(main, &client);
    GetWindowRect(view, &viewRect);
    GetWindowRect(status, &statusRect);
    MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&viewRect), 2);
    MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&statusRect), 2);
    EXPECT_EQ(viewRect.bottom, statusRect.top);
    EXPECT_EQ(statusRect.bottom, client.bottom);
    EXPECT_EQ(viewRect.right - viewRect.left, client.right);

    // The "auto" location connects both its sides and the status line reports no errors.
    ASSERT_TRUE(
        winharness::PumpUntil([&] { return TarvoConnections(qm_) == 2; }, CONNECT_BUDGET_MS));
    ASSERT_TRUE(winharness::PumpUntil([&] { return Text(status) == "No errors detected."; },
                                      CONNECT_BUDGET_MS))
        << Text(status);

    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
    EXPECT_EQ(tarvo.ExitCode(), 0u);
    EXPECT_EQ(TarvoConnections(qm_), 0);
    // Rewritten through the new file and the backup of the old one.
    EXPECT_TRUE(ShellFileExists(dir_ + "TARVO.BAK"));
    EXPECT_FALSE(ShellFileExists(dir_ + "TARVO.CFN"));
    std::string written = ShellReadFile(dir_ + "TARVO.CFG");
    EXPECT_NE(written.find("QM:QM1"), std::string::npos) << written;
    EXPECT_NE(written.find("The local one"), std::string::npos);
}

// A second close while the first still disconnects quits at once, with the location's threads
// still running: they are asked to end and waited for, within a bound, before the locations
// are freed, so the program still exits cleanly and leaves no connection behind.
TEST_F(Program_, AForcedQuitEndsTheLocationThreadsBeforeFreeingThem) {
    ShellWriteFile(dir_ + "TARVO.CFG", Config);
    DeleteFileA((dir_ + "rt58.trc").c_str());
    Program tarvo;
    HWND main = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartOnDir(tarvo, &main, " -T")); // traced: the order is read back
    ASSERT_TRUE(
        winharness::PumpUntil([&] { return TarvoConnections(qm_) == 2; }, CONNECT_BUDGET_MS));
    // Both requests are queued before the program takes the first: the second finds it
    // ending and ends the loop while both threads are connected.
    PostMessageA(main, WM_CLOSE, 0, 0);
    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
    EXPECT_EQ(tarvo.ExitCode(), 0u);
    EXPECT_TRUE(
        winharness::PumpUntil([&] { return TarvoConnections(qm_) == 0; }, CONNECT_BUDGET_MS));
    // Both threads of the location ended before it was freed.
    std::string trace = ShellReadFile(dir_ + "rt58.trc");
    size_t freed = trace.find("DeleteLocation");
    ASSERT_NE(freed, std::string::npos) << trace;
    for (const char* thread : {"PutThread", "GetThread"}) {
        size_t entry = trace.find(thread);
        ASSERT_NE(entry, std::string::npos) << thread;
        size_t exit = trace.find(thread, entry + 1);
        ASSERT_NE(exit, std::string::npos) << thread << " never ended";
        EXPECT_LT(exit, freed) << thread;
    }
}

// A location whose queue manager does not run fails on its put thread; the error reaches the
// GUI, the location counts as in error and the status line says so.
TEST_F(Program_, AFailedConnectReachesTheStatusLine) {
    ShellWriteFile(dir_ + "TARVO.CFG",
                   std::string(Config) +
                       "QM:QMGONE \"Not running\" 11 710\nrq=SYSTEM.DEFAULT.MODEL.QUEUE\nauto\n");
    Program tarvo;
    HWND main = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartOnDir(tarvo, &main));
    HWND status = GetDlgItem(main, 11);
    ASSERT_TRUE(winharness::PumpUntil([&] { return Text(status) == "1 of 2 are in error."; },
                                      CONNECT_BUDGET_MS))
        << Text(status);
    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
    EXPECT_EQ(TarvoConnections(qm_), 0);
}

// What a server-bound location that cannot connect keeps as its last error: a queue manager
// that exists and has stopped is not available, a name no queue manager has is a name error.
TEST_F(Program_, AConnectFailureSaysWhyInTheLocationsLastError) {
    JxtWinQmgr stopped;
    stopped.ShareDir(qm_);
    ASSERT_TRUE(stopped.Start("QMSTOP")) << stopped.Error();
    stopped.Stop();
    ShellWriteFile(dir_ + "TARVO.CFG",
                   std::string(Config) +
                       "QM:QMGONE \"Not running\" 11 710\nrq=SYSTEM.DEFAULT.MODEL.QUEUE\nauto\n"
                       "QM:QMSTOP \"Stopped\" 11 710\nrq=SYSTEM.DEFAULT.MODEL.QUEUE\nauto\n");
    Program tarvo;
    HWND main = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartOnDir(tarvo, &main));
    HWND status = GetDlgItem(main, 11);
    ASSERT_TRUE(winharness::PumpUntil([&] { return Text(status) == "2 of 3 are in error."; },
                                      CONNECT_BUDGET_MS))
        << Text(status);
    RemoteTree tree(tarvo.pi.dwProcessId, GetDlgItem(main, 10));
    ASSERT_TRUE(tree.Ok());
    struct Row {
        const char* location;
        std::string reason;
    } rows[] = {
        {"Stopped", "RC(" + std::to_string(JXRC_Q_MGR_NOT_AVAILABLE) + ") QMgr not available."},
        {"Not running", "RC(" + std::to_string(JXRC_Q_MGR_NAME_ERROR) + ") QMgr name error."},
    };
    for (const Row& row : rows) {
        ASSERT_TRUE(tree.Select({row.location})) << row.location;
        PostMessageA(main, WM_COMMAND, 749, 0); // Open Location
        HWND settings = nullptr;
        ASSERT_TRUE(winharness::PumpUntil(
            [&] {
                settings = FindProcessWindow(tarvo.pi.dwProcessId, nullptr, "Location Settings");
                return settings != nullptr;
            },
            CONNECT_BUDGET_MS));
        HWND lastError = FindControl(settings, 115);
        ASSERT_NE(lastError, nullptr);
        EXPECT_TRUE(winharness::PumpUntil(
            [&] { return Text(lastError).find(row.reason) != std::string::npos; },
            CONNECT_BUDGET_MS))
            << row.location << ": " << Text(lastError);
        PostMessageA(settings, WM_CLOSE, 0, 0);
        ASSERT_TRUE(winharness::PumpUntil([&] { return !IsWindow(settings); }, CONNECT_BUDGET_MS));
    }
    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
}

TEST_F(Program_, ABadCommandLineEndsWithTheUsageDialog) {
    const char* lines[] = {"-z", "stray", "-eother", "-f"};
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        Program tarvo;
        ASSERT_TRUE(tarvo.Start(line));
        HWND usage = nullptr;
        ASSERT_TRUE(winharness::PumpUntil(
            [&] {
                usage =
                    FindProcessWindow(tarvo.pi.dwProcessId, nullptr, "Brevane JX Administrator");
                return usage && GetDlgItem(usage, 131) &&
                       !FindProcessWindow(tarvo.pi.dwProcessId, "TARVO", nullptr);
            },
            START_BUDGET_MS));
        PostMessageA(usage, WM_CLOSE, 0, 0);
        ASSERT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
        EXPECT_FALSE(ShellFileExists(dir_ + "TARVO.CFG")); // nothing is written
    }
}

TEST_F(Program_, ExportWritesEveryLocationAndAMissingConfigurationFails) {
    std::string out = dir_ + "export.csv";
    DeleteFileA(out.c_str());
    // Each export run ends with its box, which the test answers.
    auto exportRun = [&] {
        Program tarvo;
        ASSERT_TRUE(
            tarvo.Start("-f \"" + dir_.substr(0, dir_.size() - 1) + "\" -X \"" + out + "\""));
        HWND box = nullptr;
        ASSERT_TRUE(winharness::PumpUntil(
            [&] {
                return (box = FindProcessWindow(tarvo.pi.dwProcessId, nullptr,
                                                "Export Definitions")) != nullptr;
            },
            START_BUDGET_MS));
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        ASSERT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
    };
    exportRun(); // no configuration: a failure box, and no file
    EXPECT_FALSE(ShellFileExists(out));
    ShellWriteFile(dir_ + "TARVO.CFG",
                   "AP:\nQM:QM1 \"Say ~\"hi~\"\" 11 710\nrq=SYSTEM.DEFAULT.MODEL.QUEUE\n");
    exportRun();
    EXPECT_EQ(ShellReadFile(out), "\"QM1\",\"Say \"\"hi\"\"\",\"\"\n");
    EXPECT_FALSE(ShellFileExists(out + "_tmp"));
}

// The script-command window of a mainframe location, opened by -M with its command in the box:
// it sends DISPLAY and DEFINE commands as script text, shows each command and its answer lines,
// writes a redirected answer to a file, and runs a command file with comments and continued
// lines into an output file; the stand-in then holds the queues defined.
// The script window is an object dialog of the "JXSC" kind: its command box is the dialog's
// command line, its text pane the dialog's data pane (read a line at a time through the
// dialog), its status line the dialog's, and Submit the dialog's action 1.
constexpr int SCRIPT_COMMAND_ID = 26, SCRIPT_PANE_ID = 31, SCRIPT_STATUS_ID = 17;
constexpr int SCRIPT_SUBMIT_ID = 1;
constexpr UINT SCRIPT_GET_DATA_LINE = 11376; // wParam the line; -2 the pane's place
// Types a text into a script window's command box and presses Submit.
void ScriptSubmit(HWND window, const std::string& text) {
    HWND combo = GetDlgItem(window, SCRIPT_COMMAND_ID);
    SendMessageTimeoutA(combo, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                        SMTO_ABORTIFHUNG, 2000, nullptr);
    PostMessageA(window, WM_COMMAND, SCRIPT_SUBMIT_ID, 0);
}
// A file the program wrote in text mode, its line ends as "\n".
std::string Lines(const std::string& path) {
    std::string text = ShellReadFile(path);
    std::erase(text, '\r');
    return text;
}
bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}
// The script window of the location in the TARVO process, once it shows.
HWND ScriptWindowOf(Program& tarvo, const std::string& qmName = "QMZ1") {
    HWND window = nullptr;
    std::string title = qmName + "/JXSC";
    winharness::PumpUntil(
        [&] {
            return (window = FindProcessWindow(tarvo.pi.dwProcessId, "TARVO_COMMAND",
                                               title.c_str())) != nullptr;
        },
        START_BUDGET_MS);
    return window;
}
// The lines of a script window's text pane, one below the other as "\r\n"-joined text.
std::string PaneText(Program& tarvo, HWND window) {
    RemoteLines pane(tarvo.pi.dwProcessId, window, SCRIPT_GET_DATA_LINE);
    std::string text, line;
    for (int i = 0; pane.Line(i, &line); ++i)
        text += (i ? "\r\n" : "") + line;
    return text;
}
// Where the pane stands: its first visible line, its line count, its visible lines and the line
// the last search found (-1: none).
std::vector<int> PanePlace(Program& tarvo, HWND window) {
    RemoteLines pane(tarvo.pi.dwProcessId, window, SCRIPT_GET_DATA_LINE);
    std::string text;
    std::vector<int> place(4, -1);
    if (pane.Line(-2, &text))
        sscanf(text.c_str(), "%d %d %d %d", &place[0], &place[1], &place[2], &place[3]);
    return place;
}

constexpr DWORD SCRIPT_TIMEOUT_SECONDS = 60; // the program's wait for an answer that stopped

// A mainframe location's configuration, with what else its sections hold.
std::string MainframeConfig(const std::string& more = "") {
    return "AP:\nver=702\nQM:QMZ1 \"Mainframe\" 1 710\nrq=SYSTEM.DEFAULT.MODEL.QUEUE\n"
           "auto xrs\n" +
           more;
}

class ScriptWindow_ : public Program_ {
  protected:
    ScriptWindow_() {
        qmName_ = "QMZ1";
        platform_ = 1;
    }
    // Starts TARVO.exe on the mainframe location with its script window (-M) and waits until
    // both its connections are made: the window, or null.
    HWND StartConnected(Program& tarvo, const std::string& more = "") {
        ShellWriteFile(dir_ + "TARVO.CFG", MainframeConfig(more));
        if (!tarvo.Start("-f \"" + dir_.substr(0, dir_.size() - 1) + "\" -M \"QMZ1,\""))
            return nullptr;
        HWND window = ScriptWindowOf(tarvo);
        bool connected = window && winharness::PumpUntil([&] { return TarvoConnections(qm_) == 2; },
                                                         CONNECT_BUDGET_MS);
        return connected ? window : nullptr;
    }
};

// Submits DISPLAY QMGR and waits for its answer to end in the pane.
bool AnswersDisplayQmgr(Program& tarvo, HWND window) {
    ScriptSubmit(window, "DISPLAY QMGR");
    return winharness::PumpUntil(
        [&] { return Has(PaneText(tarvo, window), "'DISPLAY QMGR' COMMAND COMPLETED"); },
        CONNECT_BUDGET_MS);
}

// Closes the program's main window and waits for the program to end.
bool Quit(Program& tarvo) {
    PostMessageA(FindProcessWindow(tarvo.pi.dwProcessId, "TARVO", nullptr), WM_CLOSE, 0, 0);
    return tarvo.Ended(CONNECT_BUDGET_MS);
}

// A location without the script option gets each command wrapped in an escape command; its
// answer lines come back as escape replies and show in the pane, and a search finds them.
TEST_F(Program_, TheScriptWindowSendsEscapeCommandsToOtherLocations) {
    ShellWriteFile(dir_ + "TARVO.CFG", Config);
    Program tarvo;
    ASSERT_TRUE(tarvo.Start("-f \"" + dir_.substr(0, dir_.size() - 1) + "\" -M \"QM1,\""));
    HWND window = ScriptWindowOf(tarvo, "QM1");
    ASSERT_NE(window, nullptr);
    HWND status = GetDlgItem(window, SCRIPT_STATUS_ID);
    ASSERT_TRUE(
        winharness::PumpUntil([&] { return TarvoConnections(qm_) == 2; }, CONNECT_BUDGET_MS));
    ScriptSubmit(window, "DEFINE QLOCAL(ESC.ONE) DESCR('by escape');DISPLAY QLOCAL(ESC.ONE)");
    ASSERT_TRUE(winharness::PumpUntil(
        [&] { return Has(PaneText(tarvo, window), "'DISPLAY QLOCAL(ESC.ONE)' COMMAND COMPLETED"); },
        CONNECT_BUDGET_MS))
        << PaneText(tarvo, window);
    std::string text = PaneText(tarvo, window);
    EXPECT_TRUE(Has(text, "\r\nDISPLAY QLOCAL(ESC.ONE)\r\n")) << text;
    EXPECT_TRUE(Has(text, "DESCR(by escape)")) << text;
    std::string dump;
    ASSERT_TRUE(qm_.Admin("dump", {}, &dump));
    EXPECT_TRUE(Has(dump, "queue ESC.ONE ")) << dump;

    // Searches: nothing found says so; a hit becomes the found line (shown, its text
    // highlighted); the only hit found again wraps.
    auto found = [&] { return PanePlace(tarvo, window)[3]; };
    auto clearStatus = [&] {
        SendMessageTimeoutA(status, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""), SMTO_ABORTIFHUNG,
                            2000, nullptr);
    };
    clearStatus();
    ScriptSubmit(window, "/NOWHERE");
    ASSERT_TRUE(winharness::PumpUntil([&] { return Text(status) == "String not found"; },
                                      CONNECT_BUDGET_MS));
    EXPECT_EQ(found(), -1);
    ScriptSubmit(window, "/QUEUE(ESC.ONE)");
    ASSERT_TRUE(winharness::PumpUntil([&] { return found() >= 0; }, CONNECT_BUDGET_MS));
    int hit = found();
    std::string line;
    RemoteLines pane(tarvo.pi.dwProcessId, window, SCRIPT_GET_DATA_LINE);
    ASSERT_TRUE(pane.Line(hit, &line));
    EXPECT_TRUE(Has(line, "QUEUE(ESC.ONE)")) << line;
    std::vector<int> place = PanePlace(tarvo, window);
    EXPECT_LE(place[0], hit); // the found line is in view
    EXPECT_LT(hit, place[0] + place[2]);
    clearStatus();
    ScriptSubmit(window, "/QUEUE(ESC.ONE)");
    ASSERT_TRUE(
        winharness::PumpUntil([&] { return Text(status) == "Wrapped"; }, CONNECT_BUDGET_MS));
    EXPECT_EQ(found(), hit);
    PostMessageA(FindProcessWindow(tarvo.pi.dwProcessId, "TARVO", nullptr), WM_CLOSE, 0, 0);
    ASSERT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
}

TEST_F(ScriptWindow_, IssuesCommandsSavesAnswersAndRunsACommandFile) {
    ShellWriteFile(dir_ + "TARVO.CFG",
                   "AP:\nver=702\nQM:QMZ1 \"Mainframe\" 1 710\nrq=SYSTEM.DEFAULT.MODEL.QUEUE\n"
                   "auto xrs\n");
    Program tarvo;
    ASSERT_TRUE(
        tarvo.Start("-f \"" + dir_.substr(0, dir_.size() - 1) + "\" -M \"QMZ1,DISPLAY QMGR\""));
    HWND window = ScriptWindowOf(tarvo);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Text(window), "QMZ1/JXSC"); // an object dialog's title: location and kind
    HWND combo = GetDlgItem(window, SCRIPT_COMMAND_ID),
         status = GetDlgItem(window, SCRIPT_STATUS_ID);
    EXPECT_EQ(Text(combo), "DISPLAY QMGR"); // -M puts its command in the box
    ASSERT_TRUE(
        winharness::PumpUntil([&] { return TarvoConnections(qm_) == 2; }, CONNECT_BUDGET_MS));

    // An empty box is refused (Enter in the box submits it through the program's message
    // loop); two commands in one line, the ';' in the quoted value kept.
    SendMessageTimeoutA(combo, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("   "), SMTO_ABORTIFHUNG,
                        2000, nullptr);
    PostMessageA(FindWindowExA(combo, nullptr, "Edit", nullptr), WM_KEYDOWN, VK_RETURN, 1);
    ASSERT_TRUE(winharness::PumpUntil([&] { return Text(status) == "You must enter a command"; },
                                      CONNECT_BUDGET_MS));
    ScriptSubmit(window, "DEFINE QLOCAL(PAY.IN) DESCR('pay; in');DISPLAY QLOCAL(PAY.IN)");
    ASSERT_TRUE(winharness::PumpUntil(
        [&] { return Has(PaneText(tarvo, window), "'DISPLAY QLOCAL(PAY.IN)' COMMAND COMPLETED"); },
        CONNECT_BUDGET_MS))
        << PaneText(tarvo, window);
    std::string pane1 = PaneText(tarvo, window);
    EXPECT_TRUE(Has(pane1, "DEFINE QLOCAL(PAY.IN) DESCR('pay; in')\r\n")) << pane1;
    EXPECT_TRUE(Has(pane1, "QUEUE(PAY.IN)")) << pane1;
    EXPECT_TRUE(Has(pane1, "DESCR(pay; in)")) << pane1;
    EXPECT_LT(pane1.find("DEFINE QLOCAL"), pane1.find("\r\nDISPLAY QLOCAL(PAY.IN)\r\n"));

    // A redirected answer goes to the file too, which is written anew.
    std::string saved = dir_ + "saved.txt";
    ShellWriteFile(saved, "old text\n");
    ScriptSubmit(window, "DISPLAY QLOCAL(PAY.IN) > " + saved);
    ASSERT_TRUE(winharness::PumpUntil([&] { return Has(Lines(saved), "COMMAND COMPLETED"); },
                                      CONNECT_BUDGET_MS));
    std::string file = Lines(saved);
    EXPECT_EQ(file.rfind("\nDISPLAY QLOCAL(PAY.IN)\n", 0), 0u) << file;
    EXPECT_TRUE(Has(file, "QUEUE(PAY.IN)")) << file;
    EXPECT_FALSE(Has(file, "old text"));

    // A command file: comments and blank lines skipped, a '+' line continued.
    std::string commands = dir_ + "cmds.jxs";
    std::string output = dir_ + "cmds.out";
    ShellWriteFile(commands, "* the pay queues\n\nDEFINE QLOCAL(PAY.OUT) +\n"
                             "      DESCR('out')\n  DEFINE QLOCAL(PAY.ERR)\n"
                             "DISPLAY QLOCAL(PAY.*)\n");
    ScriptSubmit(window, "file(" + commands + "," + output + ")");
    ASSERT_TRUE(winharness::PumpUntil(
        [&] { return Has(Lines(output), "'DISPLAY QLOCAL(PAY.*)' COMMAND COMPLETED"); },
        CONNECT_BUDGET_MS))
        << Lines(output);
    std::string out = Lines(output);
    EXPECT_EQ(out.rfind("\nfile(" + commands + ")\n\nDEFINE QLOCAL(PAY.OUT) DESCR('out')\n", 0), 0u)
        << out;
    EXPECT_TRUE(Has(out, "\nDEFINE QLOCAL(PAY.ERR)\n")) << out;
    EXPECT_TRUE(Has(out, "QUEUE(PAY.ERR)")) << out;
    EXPECT_FALSE(Has(out, "the pay queues"));
    // The pane is read across the process boundary, which a busy machine may leave unanswered
    // for a moment: waited for, as the file was.
    EXPECT_TRUE(
        winharness::PumpUntil([&] { return Has(PaneText(tarvo, window), "DESCR(out)"); }, 10000))
        << PaneText(tarvo, window);

    std::string dump;
    ASSERT_TRUE(qm_.Admin("dump", {}, &dump));
    for (const char* q : {"queue PAY.IN ", "queue PAY.OUT ", "queue PAY.ERR "})
        EXPECT_TRUE(Has(dump, q)) << q << dump;

    // "cls" empties the pane.
    ScriptSubmit(window, "cls");
    ASSERT_TRUE(
        winharness::PumpUntil([&] { return PaneText(tarvo, window).empty(); }, CONNECT_BUDGET_MS));

    PostMessageA(FindProcessWindow(tarvo.pi.dwProcessId, "TARVO", nullptr), WM_CLOSE, 0, 0);
    ASSERT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
    // The command history is kept with the location.
    std::string written = ShellReadFile(dir_ + "TARVO.CFG");
    EXPECT_TRUE(Has(written, "JXS:")) << written;
    EXPECT_TRUE(Has(written, "file(")) << written;
}

RECT WindowRect(HWND window) {
    RECT r = {};
    GetWindowRect(window, &r);
    return r;
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The "DLG:" section of the script window in a written configuration, up to the next section.
std::string ScriptWindowSection(const std::string& config) {
    size_t at = config.find("DLG:\"JXSC\"");
    if (at == std::string::npos) return "";
    size_t end = config.find(':', config.find('\n', at));
    size_t line = end == std::string::npos ? std::string::npos : config.rfind('\n', end);
    return config.substr(at, line == std::string::npos ? std::string::npos : line - at);
}

// The window opens where the location's settings keep it, with the button row and toolbar as
// they were left; moving it and changing them is kept in TARVO.CFG for the next start.
TEST_F(ScriptWindow_, KeepsItsPlaceButtonsAndToolbarWithTheLocation) {
    ShellWriteFile(dir_ + "TARVO.CFG",
                   MainframeConfig("\nDLG:\"JXSC\"\nx=120 y=90 cx=640 cy=420\nbuttons\n"));
    std::string arguments = "-f \"" + dir_.substr(0, dir_.size() - 1) + "\" -M \"QMZ1,DIS QMGR\"";
    {
        Program tarvo;
        ASSERT_TRUE(tarvo.Start(arguments));
        HWND window = ScriptWindowOf(tarvo);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(SameRect(WindowRect(window), {120, 90, 760, 510}));
        HWND toolbar = FindWindowExA(window, nullptr, "TBCTL", nullptr);
        HWND submit = GetDlgItem(window, SCRIPT_SUBMIT_ID);
        ASSERT_NE(toolbar, nullptr);
        EXPECT_FALSE(IsWindowVisible(toolbar)) << "the settings keep no toolbar";
        EXPECT_TRUE(IsWindowVisible(submit));
        PostMessageA(window, WM_COMMAND, 754, 0); // Show Toolbar
        PostMessageA(window, WM_COMMAND, 501, 0); // Hide Buttons
        ASSERT_TRUE(winharness::PumpUntil(
            [&] { return IsWindowVisible(toolbar) && !IsWindowVisible(submit); },
            CONNECT_BUDGET_MS));
        SetWindowPos(window, nullptr, 200, 150, 600, 400, SWP_NOZORDER | SWP_NOACTIVATE);
        ASSERT_TRUE(winharness::PumpUntil(
            [&] {
                return SameRect(WindowRect(window), {200, 150, 800, 550});
            },
            CONNECT_BUDGET_MS));
        ASSERT_TRUE(Quit(tarvo));
    }
    std::string section = ScriptWindowSection(ShellReadFile(dir_ + "TARVO.CFG"));
    EXPECT_TRUE(Has(section, "x=200 y=150 ")) << section;
    EXPECT_TRUE(Has(section, "cx=600 cy=400 ")) << section;
    EXPECT_TRUE(Has(section, "tl ")) << section;
    EXPECT_FALSE(Has(section, "buttons")) << section;

    Program again;
    ASSERT_TRUE(again.Start(arguments));
    HWND window = ScriptWindowOf(again);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(SameRect(WindowRect(window), {200, 150, 800, 550}));
    EXPECT_TRUE(IsWindowVisible(FindWindowExA(window, nullptr, "TBCTL", nullptr)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(window, SCRIPT_SUBMIT_ID)));
    ASSERT_TRUE(Quit(again));
}

std::string ClassOf(HWND window) {
    char name[64] = "";
    GetClassNameA(window, name, sizeof(name));
    return name;
}

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size())
        n++;
    return n;
}

// The script window is an object dialog of the location: its title names the location and the
// "JXSC" kind; it has the command line, the data pane and the Submit button; a command is
// answered into the pane; and "Auto Refresh..." of the dialog menu opens the Auto Refresh Rate
// window, whose interval submits the command box again each time it runs out.
TEST_F(ScriptWindow_, IsAnObjectDialogOfTheLocationWithItsAutoRefresh) {
    Program tarvo;
    HWND window = StartConnected(tarvo);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(ClassOf(window), "TARVO_COMMAND");
    EXPECT_EQ(Text(window), "QMZ1/JXSC");
    HWND combo = GetDlgItem(window, SCRIPT_COMMAND_ID), pane = GetDlgItem(window, SCRIPT_PANE_ID);
    HWND submit = GetDlgItem(window, SCRIPT_SUBMIT_ID);
    ASSERT_TRUE(combo && pane && submit);
    EXPECT_EQ(ClassOf(combo), "ComboBox");
    EXPECT_EQ(ClassOf(pane), "PCFData");
    EXPECT_EQ(Text(submit), "&Submit");

    ASSERT_TRUE(AnswersDisplayQmgr(tarvo, window)) << PaneText(tarvo, window);
    RemoteLines lines(tarvo.pi.dwProcessId, window, SCRIPT_GET_DATA_LINE);
    std::string first;
    ASSERT_TRUE(lines.Line(0, &first));
    EXPECT_EQ(first, "DISPLAY QMGR"); // the command, then its answer
    ShellShotWhen(
        window, "script-window", [&] { return ShowsMoreThanOneColour(pane, {0, 0, 120, 24}); },
        CONNECT_BUDGET_MS);

    PostMessageA(window, WM_COMMAND, 504, 0); // "Auto Refresh..."
    HWND rate = nullptr;
    ASSERT_TRUE(winharness::PumpUntil(
        [&] {
            return (rate = FindProcessWindow(tarvo.pi.dwProcessId, "DD_DLG_AUTOREFRESH",
                                             "Auto Refresh Rate")) != nullptr;
        },
        CONNECT_BUDGET_MS));
    HWND bar = FindControl(rate, 134);
    ASSERT_NE(bar, nullptr);
    for (int i = 0; i < 2; ++i)
        SendMessageA(rate, WM_HSCROLL, SB_LINERIGHT, reinterpret_cast<LPARAM>(bar));
    EXPECT_TRUE(Has(Text(window), "(auto 2s)")) << Text(window);
    const std::string answered = "'DISPLAY QMGR' COMMAND COMPLETED";
    ASSERT_TRUE(winharness::PumpUntil([&] { return Count(PaneText(tarvo, window), answered) >= 2; },
                                      CONNECT_BUDGET_MS))
        << PaneText(tarvo, window);
    for (int i = 0; i < 2; ++i)
        SendMessageA(rate, WM_HSCROLL, SB_LINELEFT, reinterpret_cast<LPARAM>(bar));
    EXPECT_FALSE(Has(Text(window), "(auto")) << Text(window);
    PostMessageA(rate, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(winharness::PumpUntil([&] { return !IsWindow(rate); }, CONNECT_BUDGET_MS));
    ASSERT_TRUE(Quit(tarvo));
}

// A command the queue manager will not take (its command queue is put-inhibited) ends in the
// window with the reason, and nothing is defined; once the queue takes puts again the next
// command is answered.
TEST_F(ScriptWindow_, ACommandWhosePutFailsEndsWithTheReason) {
    Program tarvo;
    // The location reads no default objects here: their inquiries, sent one after the other
    // once it connects, would meet the inhibited queue too and report it in the same line.
    HWND window = StartConnected(tarvo, "ndftd\n");
    ASSERT_NE(window, nullptr);
    HWND status = GetDlgItem(window, SCRIPT_STATUS_ID);
    ASSERT_TRUE(qm_.Admin("script", {"ALTER QLOCAL(SYSTEM.COMMAND.INPUT) PUT(DISABLED)"}));
    ScriptSubmit(window, "DEFINE QLOCAL(NOT.SENT)");
    ASSERT_TRUE(winharness::PumpUntil(
        [&] { return Has(PaneText(tarvo, window), "DEFINE QLOCAL(NOT.SENT)\r\nPut inhibited."); },
        CONNECT_BUDGET_MS))
        << PaneText(tarvo, window) << "|" << Text(status);
    EXPECT_EQ(Text(status), "Put inhibited.");
    std::string dump;
    ASSERT_TRUE(qm_.Admin("dump", {}, &dump));
    EXPECT_FALSE(Has(dump, "queue NOT.SENT ")) << dump;

    ASSERT_TRUE(qm_.Admin("script", {"ALTER QLOCAL(SYSTEM.COMMAND.INPUT) PUT(ENABLED)"}));
    EXPECT_TRUE(AnswersDisplayQmgr(tarvo, window)) << PaneText(tarvo, window);
    ASSERT_TRUE(Quit(tarvo));
}

// A command server that takes commands and never answers: the window ends the command after
// the timeout with a text that says so, in the pane and the status line; the next command,
// once the server answers again, is answered.
TEST_F(ScriptWindow_, ACommandNeverAnsweredEndsAfterTheTimeout) {
    Program tarvo;
    HWND window = StartConnected(tarvo);
    ASSERT_NE(window, nullptr);
    HWND status = GetDlgItem(window, SCRIPT_STATUS_ID);
    ASSERT_TRUE(qm_.Admin("cmdserver", {"silent"}));
    ScriptSubmit(window, "DISPLAY QMGR");
    ASSERT_TRUE(winharness::PumpUntil([&] { return Text(status) == "Command Submitted"; },
                                      CONNECT_BUDGET_MS));
    // The program's own clock: the wait is the timeout itself, and a margin for a busy machine.
    const std::string text = "No end of the reply from the queue manager within 60 seconds";
    ASSERT_TRUE(winharness::PumpUntil([&] { return Text(status) == text; },
                                      (SCRIPT_TIMEOUT_SECONDS + 60) * 1000))
        << Text(status) << "|" << PaneText(tarvo, window);
    EXPECT_EQ(PaneText(tarvo, window), "DISPLAY QMGR\r\n" + text);
    ASSERT_TRUE(qm_.Admin("cmdserver", {"normal"}));
    EXPECT_TRUE(AnswersDisplayQmgr(tarvo, window)) << PaneText(tarvo, window);
    ASSERT_TRUE(Quit(tarvo));
}

// What the stand-in's dump says of the read ahead of the program's reply reader: the "read
// ahead" line of its reply queue (empty when there is none), and whether every reply is read
// (requests taken, the reply queue empty and its reader waiting again).
struct ReaderState {
    std::string readAhead;
    bool allRead = false;
};

ReaderState ReaderStateOf(JxtWinQmgr& qm) {
    ReaderState state;
    std::string dump;
    if (!qm.Admin("dump", {}, &dump)) return state;
    std::istringstream lines(dump);
    bool taken = false, waiting = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("read ahead ", 0) == 0) state.readAhead = line;
        if (line.rfind("command server running", 0) == 0)
            taken = line.find(" taken 0") == std::string::npos;
        if (line.rfind("queue TARVO.", 0) == 0 && line.find(" temporary") != std::string::npos)
            waiting = line.find(" depth 0 ") != std::string::npos &&
                      line.find(" waiting 1") != std::string::npos;
    }
    state.allRead = taken && waiting;
    return state;
}

// The number after "taken " in a read-ahead line: how many replies were handed out of what was
// sent ahead.
long TakenOf(const std::string& line) {
    size_t at = line.find(" taken ");
    return at == std::string::npos ? -1 : std::atol(line.c_str() + at + 7);
}

// The reply reader opens its reply queue asking for read ahead: the replies to the location's
// inquiries go ahead of its gets and are handed out from what arrived. With RT58_NO_READ_AHEAD
// set the open refuses read ahead, and the replies are read a get at a time.
TEST_F(Program_, TheReplyReaderReadsAheadUnlessTheEnvironmentTurnsItOff) {
    // The location downloads its objects every second: inquiries answered by many replies.
    const char* config = "AP:\nver=702\nmonitor\nobjr=1\n"
                         "QM:QM1 \"The local one\" 11 710\nrq=SYSTEM.DEFAULT.MODEL.QUEUE\nauto\nobjd\n";
    for (bool off : {false, true}) {
        SCOPED_TRACE(off ? "RT58_NO_READ_AHEAD set" : "read ahead");
        ShellWriteFile(dir_ + "TARVO.CFG", config);
        SetEnvironmentVariableA("RT58_NO_READ_AHEAD", off ? "1" : nullptr);
        Program tarvo;
        HWND main = nullptr;
        StartOnDir(tarvo, &main);
        SetEnvironmentVariableA("RT58_NO_READ_AHEAD", nullptr);
        ASSERT_FALSE(HasFatalFailure());
        ReaderState state;
        ASSERT_TRUE(winharness::PumpUntil(
            [&] {
                state = ReaderStateOf(qm_);
                return state.allRead && (off || TakenOf(state.readAhead) > 0);
            },
            CONNECT_BUDGET_MS))
            << state.readAhead;
        if (off) {
            EXPECT_EQ(state.readAhead, "");
        } else {
            EXPECT_NE(state.readAhead.find(" queue TARVO."), std::string::npos) << state.readAhead;
        }
        ASSERT_TRUE(Quit(tarvo));
    }
}

} // namespace
