// The load/unload window of TARVO.exe against a stand-in queue manager: a queue of 1,000
// messages unloaded to a file and loaded into another queue from the window; the fields as
// typed, each refused with its text or taken (the range told in the status line, an age
// rewritten in its normalised form); context passing from a file refused by the run; a move of
// a range removing only the messages of the range; and a purge that leaves messages out asking
// first, nothing queued on No.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shelltest.h"
#include "toolprogram.h"
#include "winharness.h"

namespace {

enum : int {
    F_INPUT_KIND = 301,
    F_INPUT_QUEUE = 171,
    F_CCSID = 227,
    F_MOVE = 339,
    F_PURGE = 338,
    F_INPUT_FILE = 286,
    F_OUTPUT_KIND = 302,
    F_OUTPUT_QUEUE = 290,
    F_OUTPUT_FILE = 287,
    F_OVERWRITE = 187,
    F_RANGE = 291,
    F_CONTEXT = 293,
    F_OLDER = 361,
    F_YOUNGER = 362,
    F_HEX = 298,
    F_NOT_HEX = 299,
    F_APPLY = 131,
    F_PAGES = 100,
};
constexpr int KIND_QUEUE = 0, KIND_FILE = 1;
constexpr int CONTEXT_PASS_ALL = 2; // its place in the context choices
constexpr const char* TITLE = "Queue Load/Unload from 'QM1'";
constexpr const char* PURGE_QUESTION =
    "Purge removes every message read, also those left out. Continue ?";

const char* LoadConfig = "AP:\nver=702\nmonitor\nmainobjs\nobjr=1\nnconfirms\n"
                         "QM:QM1 \"The local one\" 11 710\nrq=SYSTEM.DEFAULT.MODEL.QUEUE\nauto\nobjd\n";

class LoadProgram : public ToolProgram {
  protected:
    HWND Open(const char* queue) {
        StartConnected(LoadConfig, "The local one");
        EXPECT_TRUE(winharness::PumpUntil(
            [&] { return tree_->Find({location_, "Queues", queue}).image >= 0; }, TOOL_BUDGET_MS));
        return OpenTool(731, TITLE);
    }
    // The fields of a run from a queue to a file, everything else cleared.
    static void QueueToFile(HWND w, const std::string& queue, const std::string& file) {
        SelectTab(w, F_INPUT_KIND, KIND_QUEUE);
        SelectTab(w, F_OUTPUT_KIND, KIND_FILE);
        SetField(w, F_INPUT_QUEUE, queue);
        SetField(w, F_OUTPUT_FILE, file);
        SetCheck(w, F_OVERWRITE, true);
        for (int id : {F_CCSID, F_RANGE, F_OLDER, F_YOUNGER, F_HEX, F_NOT_HEX})
            SetField(w, id, "");
        SetCheck(w, F_MOVE, false);
        SetCheck(w, F_PURGE, false);
        SelectChoice(w, F_CONTEXT, 0);
    }
    // A click on a tab of the input or output kind, as the operator's: its page shows.
    static void ClickTab(HWND w, int tabs, int x) {
        HWND tab = FindControl(w, tabs);
        PostMessageA(tab, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 8));
        PostMessageA(tab, WM_LBUTTONUP, 0, MAKELPARAM(x, 8));
    }
    static constexpr int QUEUE_TAB_X = 20, FILE_TAB_X = 80, OPTIONS_TAB_X = 100;
    // Apply, and the run's result.
    static bool Run(HWND w, const std::string& result) {
        SetField(w, TOOL_STATUS, "");
        Press(w, F_APPLY);
        return StatusReads(w, result);
    }
};

std::vector<std::string> Numbered(int n, const std::string& prefix) {
    std::vector<std::string> data;
    for (int i = 1; i <= n; ++i)
        data.push_back(prefix + std::to_string(i) + std::string(static_cast<size_t>(i % 7), '\0') +
                       "\xfe end");
    return data;
}

TEST_F(LoadProgram, AThousandMessagesUnloadedAndLoadedAgain) {
    Script({"DEFINE QLOCAL(LOAD.FROM)", "DEFINE QLOCAL(LOAD.TO)"});
    std::vector<std::string> thousand = Numbered(1000, "message number ");
    ASSERT_NO_FATAL_FAILURE(PutQueue("QM1", "LOAD.FROM", thousand));
    HWND w = Open("LOAD.FROM");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(FieldText(w, 336), "200") << "the default commit interval";
    ShellShot(w, "load-window");
    // The options page, as a click on its tab shows it, and back.
    HWND pages = FindControl(w, 100);
    for (int x : {95, 20}) {
        PostMessageA(pages, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 8));
        PostMessageA(pages, WM_LBUTTONUP, 0, MAKELPARAM(x, 8));
        if (x == 95)
            ShellShotWhen(w, "load-options", [&] { return IsWindowVisible(FindControl(w, 291)); },
                          TOOL_BUDGET_MS);
    }
    std::string file = dir_ + "thousand.trn";
    QueueToFile(w, "LOAD.FROM", file);
    size_t bytes = 0;
    for (const std::string& d : thousand)
        bytes += d.size();
    std::string completed =
        "Completed: 1000 Messages (" + std::to_string(bytes) + " Bytes) written";
    EXPECT_TRUE(Run(w, completed)) << FieldText(w, TOOL_STATUS);
    EXPECT_EQ(QueueData("QM1", "LOAD.FROM").size(), 1000u) << "an unload browses";

    // The "File" tabs as clicks show them (the output's set to "File" above without its page):
    // the file pages with their choosers.
    auto click = [&](int tabs, int x) { ClickTab(w, tabs, x); };
    click(F_INPUT_KIND, FILE_TAB_X);
    click(F_OUTPUT_KIND, QUEUE_TAB_X);
    click(F_OUTPUT_KIND, FILE_TAB_X);
    EXPECT_TRUE(winharness::PumpUntil(
        [&] { return IsWindowVisible(FindControl(w, 288)) && IsWindowVisible(FindControl(w, 289)); },
        TOOL_BUDGET_MS));
    // Both file pages' choosers show the file picture, named by their text and tooltips.
    EXPECT_TRUE(ShowsPicture(w, 288, "Choose File"));
    EXPECT_TRUE(ShowsPicture(w, 289, "Choose File"));
    EXPECT_EQ(OwnedTooltipTools(w), 2);
    SetField(w, F_INPUT_FILE, file);
    ShellShot(w, "load-from-file");
    click(F_OUTPUT_KIND, QUEUE_TAB_X);
    EXPECT_TRUE(winharness::PumpUntil([&] { return IsWindowVisible(FindControl(w, 290)); },
                                      TOOL_BUDGET_MS));
    SetField(w, F_OUTPUT_QUEUE, "LOAD.TO");
    EXPECT_TRUE(Run(w, completed)) << FieldText(w, TOOL_STATUS);
    EXPECT_EQ(QueueData("QM1", "LOAD.TO"), thousand);

    // Context is passed only from a queue: the run refuses it for a file.
    SelectChoice(w, F_CONTEXT, CONTEXT_PASS_ALL);
    EXPECT_TRUE(Run(w, "An input queue must be supplied to pass context"))
        << FieldText(w, TOOL_STATUS);
    EXPECT_EQ(QueueData("QM1", "LOAD.TO").size(), 1000u);
    CloseProgram();
}

TEST_F(LoadProgram, TheFieldsAsTyped) {
    Script({"DEFINE QLOCAL(FIELD.Q)"});
    ASSERT_NO_FATAL_FAILURE(PutQueue("QM1", "FIELD.Q", {"one", "two", "three", "four", "five"}));
    HWND w = Open("FIELD.Q");
    ASSERT_NE(w, nullptr);
    std::string file = dir_ + "fields.trn";
    // Refused as typed: nothing is queued, the text tells why.
    struct Refused {
        int id;
        const char* typed;
        const char* status;
    } refused[] = {
        {F_CCSID, "abc", "Invalid value for field 'CCSID'."},
        {F_HEX, "414", "Sorry the hex search string does not appear to be hex"},
        {F_NOT_HEX, "4G", "Sorry the hex not search string does not appear to be hex"},
        {F_OLDER, "3", "Sorry the format of the older than age is not recognised"},
        {F_YOUNGER, "2 fortnights", "Sorry the format of the younger than age is not recognised"},
        {F_RANGE, "3#0", "Invalid message range parameter '3#0'"},
        {F_RANGE, "3x", "Invalid message range parameter '3x'"},
        {F_RANGE, "2147483648", "Invalid message range parameter '2147483648'"},
        {F_INPUT_QUEUE, "", "Please enter a value for 'Input Queue'"},
    };
    for (const Refused& r : refused) {
        QueueToFile(w, "FIELD.Q", file);
        SetField(w, r.id, r.typed);
        SetField(w, TOOL_STATUS, "");
        PressNow(w, F_APPLY);
        EXPECT_EQ(FieldText(w, TOOL_STATUS), r.status) << r.typed;
    }
    EXPECT_FALSE(ShellFileExists(file)) << "no run was queued";

    // A move and purge that would leave messages out asks first; what the fields said shows
    // meanwhile, and No queues nothing.
    struct Asked {
        const char* range;
        const char* older;
        const char* status;
        const char* ageShown;
    } asked[] = {
        {"2..3", "", "Processing message indexes 2 to 3.", ""},
        {"5..", "", "Processing message indexes 5 onwards.", ""},
        {"4#3", "", "Processing message indexes 4 to 6.", ""},
        {"", "48 hours", "Processing all messages.", "2 days"},
    };
    for (const Asked& a : asked) {
        QueueToFile(w, "FIELD.Q", file);
        SetCheck(w, F_MOVE, true);
        SetCheck(w, F_PURGE, true);
        SetField(w, F_RANGE, a.range);
        SetField(w, F_OLDER, a.older);
        Press(w, F_APPLY);
        HWND box = WaitTitled(tarvo_.pi.dwProcessId, "Confirmation");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(BoxText(box), PURGE_QUESTION);
        EXPECT_EQ(FieldText(w, TOOL_STATUS), a.status) << a.range;
        EXPECT_EQ(FieldText(w, F_OLDER), a.ageShown) << a.older;
        ShellShot(box, "load-purge-question");
        AnswerBox(box, IDNO);
        ASSERT_TRUE(winharness::PumpUntil([&] { return !IsWindow(box); }, TOOL_BUDGET_MS));
    }
    EXPECT_FALSE(ShellFileExists(file)) << "No queued nothing";
    EXPECT_EQ(QueueData("QM1", "FIELD.Q").size(), 5u);
    CloseProgram();
}

// The first window is as high as its tallest page, the options, needs: no band of empty page
// below their last fields.
TEST_F(LoadProgram, TheFirstWindowIsAsHighAsItsTallestPage) {
    HWND w = Open("SYSTEM.DEFAULT.LOCAL.QUEUE");
    ASSERT_NE(w, nullptr);
    ClickTab(w, F_PAGES, OPTIONS_TAB_X);
    HWND last = FindControl(w, F_NOT_HEX), pages = FindControl(w, F_PAGES);
    ASSERT_NE(last, nullptr);
    ASSERT_TRUE(winharness::PumpUntil([&] { return IsWindowVisible(last) != FALSE; },
                                      TOOL_BUDGET_MS));
    RECT field, page;
    GetWindowRect(last, &field);
    GetWindowRect(pages, &page);
    int line = field.bottom - field.top;
    EXPECT_LT(page.bottom - field.bottom, 3 * line)
        << "the page ends " << page.bottom - field.bottom << " pixels below its last field";
    ShellShot(w, "load-first-window");
    CloseProgram();
}

TEST_F(LoadProgram, AMoveOfARangeTakesOnlyTheRangeAndAPurgeWhatItReads) {
    Script({"DEFINE QLOCAL(MOVE.Q)"});
    ASSERT_NO_FATAL_FAILURE(
        PutQueue("QM1", "MOVE.Q", {"one", "two", "three", "four", "five", "six"}));
    HWND w = Open("MOVE.Q");
    ASSERT_NE(w, nullptr);
    std::string file = dir_ + "moved.trn";
    QueueToFile(w, "MOVE.Q", file);
    SetCheck(w, F_MOVE, true);
    SetField(w, F_RANGE, "2..3");
    EXPECT_TRUE(Run(w, "Completed: 2 Messages (8 Bytes) written")) << FieldText(w, TOOL_STATUS);
    EXPECT_EQ(QueueData("QM1", "MOVE.Q"),
              (std::vector<std::string>{"one", "four", "five", "six"}));

    // With Purge, agreed to: every message read (the first three) goes, those of the range are
    // written.
    SetCheck(w, F_PURGE, true);
    SetField(w, TOOL_STATUS, "");
    Press(w, F_APPLY);
    HWND box = WaitTitled(tarvo_.pi.dwProcessId, "Confirmation");
    ASSERT_NE(box, nullptr);
    AnswerBox(box, IDYES);
    EXPECT_TRUE(StatusReads(w, "Completed: 2 Messages (8 Bytes) written"))
        << FieldText(w, TOOL_STATUS);
    EXPECT_EQ(QueueData("QM1", "MOVE.Q"), std::vector<std::string>{"six"});
    CloseProgram();
}

// A file that a stopped unload left cut inside its last message, loaded from the window: the
// whole messages go onto the queue, the status line names the cut one by its place and line,
// and nothing of it is put.
TEST_F(LoadProgram, AFileCutInsideItsLastMessageLoadsTheWholeOnes) {
    Script({"DEFINE QLOCAL(CUT.FROM)", "DEFINE QLOCAL(CUT.TO1)", "DEFINE QLOCAL(CUT.TO2)",
            "DEFINE QLOCAL(CUT.TO3)"});
    const std::vector<std::string> five = Numbered(5, "cut message ");
    ASSERT_NO_FATAL_FAILURE(PutQueue("QM1", "CUT.FROM", five));
    HWND w = Open("CUT.FROM");
    ASSERT_NE(w, nullptr);
    const std::string file = dir_ + "whole.trn";
    QueueToFile(w, "CUT.FROM", file);
    size_t bytes = 0;
    for (const std::string& d : five)
        bytes += d.size();
    ASSERT_TRUE(Run(w, "Completed: 5 Messages (" + std::to_string(bytes) + " Bytes) written"))
        << FieldText(w, TOOL_STATUS);
    const std::string whole = ShellReadFile(file);
    // The last message's block: from its first attribute line to the end.
    size_t last = std::string::npos;
    for (size_t at = whole.find("\nA VER"); at != std::string::npos;
         at = whole.find("\nA VER", at + 1))
        last = at + 1;
    ASSERT_NE(last, std::string::npos) << whole;
    const int line = static_cast<int>(std::count(whole.begin(), whole.begin() + last, '\n')) + 1;
    const size_t data = whole.find("\nX ", last) + 1;
    const struct {
        const char* where;
        size_t at;
        const char* queue;
    } cuts[] = {
        {"inside an attribute line", last + 9, "CUT.TO1"},
        {"inside its data line", data + 9, "CUT.TO2"},
        {"before its empty line", whole.size() - 1, "CUT.TO3"},
    };
    const std::vector<std::string> four(five.begin(), five.begin() + 4);
    const size_t fourBytes = bytes - five[4].size();
    const std::string cutFile = dir_ + "cut.trn";
    for (const auto& c : cuts) {
        SCOPED_TRACE(c.where);
        ShellWriteFile(cutFile, whole.substr(0, c.at));
        ClickTab(w, F_INPUT_KIND, FILE_TAB_X);
        ClickTab(w, F_OUTPUT_KIND, QUEUE_TAB_X);
        ASSERT_TRUE(winharness::PumpUntil(
            [&] {
                return IsWindowVisible(FindControl(w, F_INPUT_FILE)) &&
                       IsWindowVisible(FindControl(w, F_OUTPUT_QUEUE));
            },
            TOOL_BUDGET_MS));
        SetField(w, F_INPUT_FILE, cutFile);
        SetField(w, F_OUTPUT_QUEUE, c.queue);
        EXPECT_TRUE(Run(w, "Completed: 4 Messages (" + std::to_string(fourBytes) +
                               " Bytes) written; message 5 (line " + std::to_string(line) +
                               ") is cut short and left out"))
            << FieldText(w, TOOL_STATUS);
        EXPECT_EQ(QueueData("QM1", c.queue), four);
    }
    ShellShot(w, "load-cut-file");
    CloseProgram();
}

} // namespace
