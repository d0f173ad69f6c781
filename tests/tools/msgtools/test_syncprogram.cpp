// The synchronise window of TARVO.exe between QM1 and QM2 (one data directory, so that the
// program reaches both): the queue lists compared, "&Synchronise..." opens the window with the
// queues that are on one side only or differ; "All define B" and OK define on QM2 what only QM1
// has, from QM1's values, and the window closes; the alter side decides which column reads
// "Alter" and where the alter runs; "Show Selected" lists the selected rows alone; Apply twice
// issues once; "Clear Status" resets the counts and the progress bar; while a command is out,
// OK, Apply, "Refresh list" and "Clear Status" wait.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "pcfdlg.h"
#include "shelltest.h"
#include "standindefs.h"
#include "toolprogram.h"
#include "winharness.h"

namespace {

enum : int {
    S_LIST = 266,
    S_ALL_DEFINE_A = 269,
    S_ALL_DEFINE_B = 270,
    S_ALL_ALTER = 271,
    S_ALTER_SIDE = 272,
    S_SHOW_SELECTED = 273,
    S_COUNT_A = 274,
    S_COUNT_B = 275,
    S_ALTER_LABEL = 276,
    S_COUNT_ALTER = 277,
    S_NONE = 278,
    S_ALL = 279,
    S_DONE = 280,
    S_FAILED = 281,
    S_PROGRESS = 282,
    S_CLEAR = 153,
    S_APPLY = 131,
    S_REFRESH = 267,
};
constexpr const char* TITLE = "Synchronise - QM1 (A) - QM2 (B)";

const char* SyncConfig =
    "AP:\nver=702\nmonitor\nmainobjs\nobjr=1\nnconfirms\n"
    "QM:QM1 \"The local one\" 11 710\nrq=SYSTEM.DEFAULT.MODEL.QUEUE\nauto\nobjd\n"
    "QM:QM2 \"The partner\" 3 710\nrq=SYSTEM.DEFAULT.MODEL.QUEUE\nauto\n";

class SyncProgram : public ToolProgram {
  protected:
    void SetUp() override {
        ToolProgram::SetUp();
        qm2_.ShareDir(qm_);
        ASSERT_TRUE(qm2_.Start("QM2", "", 3)) << qm2_.Error();
        Script({"DEFINE QLOCAL(SYN.ONLY.A1) DESCR('first of A')",
                "DEFINE QLOCAL(SYN.ONLY.A2) DESCR('second of A')",
                "DEFINE QLOCAL(SYN.DIFF1) DESCR('A says one')",
                "DEFINE QLOCAL(SYN.DIFF2) DESCR('A says two')",
                "DEFINE QLOCAL(SYN.SAME) DESCR('the same')"});
        Script2({"DEFINE QLOCAL(SYN.ONLY.B1) DESCR('first of B')",
                 "DEFINE QLOCAL(SYN.DIFF1) DESCR('B says one')",
                 "DEFINE QLOCAL(SYN.DIFF2) DESCR('B says two')",
                 "DEFINE QLOCAL(SYN.SAME) DESCR('the same')"});
    }
    void TearDown() override {
        qm2_.Stop();
        ToolProgram::TearDown();
    }
    void Script2(const std::vector<std::string>& lines) {
        std::string answer;
        ASSERT_TRUE(qm2_.Admin("script", lines, &answer)) << answer;
    }
    // The description a queue manager holds for a queue, or "<none>".
    static std::string Description(JxtWinQmgr& qm, const std::string& queue) {
        std::string answer;
        qm.Admin("script", {"DISPLAY QLOCAL(" + queue + ") DESCR"}, &answer);
        size_t at = answer.find("DESCR(");
        if (answer.find("QUEUE(" + queue + ")") == std::string::npos || at == std::string::npos)
            return "<none>";
        size_t end = answer.find(')', at);
        std::string d = answer.substr(at + 6, end - at - 6);
        if (d.size() >= 2 && d.front() == '\'') d = d.substr(1, d.size() - 2);
        return d;
    }
    // The compare dialog of both queue lists of the queues the name matches, refreshed, once
    // it lists as many as it should.
    HWND Compare(const std::string& pattern = "SYN.*",
                 const std::function<bool(size_t)>& listed = [](size_t n) { return n == 6; }) {
        EXPECT_TRUE(tree_->Select({location_}));
        PostMessageA(main_, WM_COMMAND, 755, 0);
        HWND compare = nullptr;
        EXPECT_TRUE(winharness::PumpUntil(
            [&] {
                return (compare = FindDialog(tarvo_.pi.dwProcessId, "Compare Queue List")) !=
                       nullptr;
            },
            TOOL_BUDGET_MS));
        if (!compare) return nullptr;
        HWND fields = GetDlgItem(GetDlgItem(compare, 29), 19);
        std::string labelA = FieldLabel("Compare Queue List", 10119);
        EXPECT_TRUE(winharness::PumpUntil([&] { return FieldValue(fields, labelA) == "QM1"; },
                                          TOOL_BUDGET_MS));
        for (auto [parameter, typed] :
             {std::pair<int32_t, std::string>{2016, pattern}, {10120, "QM2"}}) {
            std::string label = FieldLabel("Compare Queue List", parameter);
            ActivateField(fields, label, TOOL_BUDGET_MS);
            HWND editor = FieldEditor(fields);
            EXPECT_TRUE(FocusForKeys(editor, TOOL_BUDGET_MS));
            PressKey(VK_END);
            PressKey(VK_HOME, {VK_SHIFT});
            TypeKeys(typed);
            EXPECT_TRUE(
                winharness::PumpUntil([&] { return Text(editor) == typed; }, TOOL_BUDGET_MS));
        }
        PressKey(VK_RETURN);
        RemoteLines lines(tarvo_.pi.dwProcessId, compare);
        EXPECT_TRUE(winharness::PumpUntil([&] { return listed(lines.Lines().size()); },
                                          TOOL_BUDGET_MS))
            << lines.Lines().size();
        return compare;
    }
    HWND OpenSync(HWND compare) {
        PostMessageA(compare, WM_COMMAND, 713, 0);
        return WaitTitled(tarvo_.pi.dwProcessId, TITLE);
    }
    // The synchronise list's lines (name, A, B, status).
    std::vector<std::vector<std::string>> Rows(HWND sync) {
        RemoteLines lines(tarvo_.pi.dwProcessId, sync);
        std::vector<std::vector<std::string>> rows;
        for (const std::string& l : lines.Lines())
            rows.push_back(Cells(l));
        return rows;
    }
    static HWND List(HWND sync) { return FindControl(sync, S_LIST); }
    // The rows once the list holds `count` of them (the lines reader gives one state of the
    // list, never the old list's first lines with the new one's last).
    std::vector<std::vector<std::string>> RowsOnceListed(HWND sync, size_t count) {
        std::vector<std::vector<std::string>> rows;
        EXPECT_TRUE(winharness::PumpUntil([&] { return (rows = Rows(sync)).size() == count; },
                                          TOOL_BUDGET_MS))
            << rows.size() << " listed, not " << count;
        return rows;
    }
    static void SelectNames(HWND sync, const std::vector<std::vector<std::string>>& rows,
                            const std::vector<std::string>& names) {
        HWND list = List(sync);
        SendMessageA(list, LB_SELITEMRANGE, FALSE, MAKELPARAM(0, 0xFFFF));
        for (size_t i = 0; i < rows.size(); ++i)
            if (std::find(names.begin(), names.end(), rows[i][0]) != names.end())
                SendMessageA(list, LB_SELITEMRANGE, TRUE, MAKELPARAM(i, i));
    }
    // Waits until the run's counters read done and failed.
    static bool Counted(HWND sync, int done, int failed) {
        return winharness::PumpUntil(
            [&] {
                return FieldText(sync, S_DONE) == std::to_string(done) &&
                       FieldText(sync, S_FAILED) == std::to_string(failed);
            },
            TOOL_BUDGET_MS);
    }
    // The program started with both locations connected, the queue lists compared and the
    // synchronise window open with its five rows (in *rows).
    HWND StartSync(std::vector<std::vector<std::string>>* rows,
                   const std::string& config = SyncConfig) {
        StartConnected(config, "The local one");
        EXPECT_TRUE(winharness::PumpUntil([&] { return tree_->Find({"The partner"}).image == 1; },
                                          TOOL_BUDGET_MS));
        HWND compare = compare_ = Compare();
        HWND sync = compare ? OpenSync(compare) : nullptr;
        EXPECT_TRUE(sync &&
                    winharness::PumpUntil([&] { return (*rows = Rows(sync)).size() == 5; },
                                          TOOL_BUDGET_MS));
        return sync;
    }
    // The synchronise windows the program shows.
    int SyncWindows() {
        struct Count {
            DWORD pid;
            int n;
        } count = {tarvo_.pi.dwProcessId, 0};
        EnumWindows(
            [](HWND w, LPARAM lp) -> BOOL CALLBACK {
                auto* c = reinterpret_cast<Count*>(lp);
                DWORD pid = 0;
                GetWindowThreadProcessId(w, &pid);
                if (pid == c->pid && IsWindowVisible(w) && Text(w) == TITLE) ++c->n;
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&count));
        return count.n;
    }
    JxtWinQmgr qm2_;
    HWND compare_ = nullptr; // the comparison the synchronise window was opened from
};

// The visible static text of the window with that text, or null.
struct StaticSearch {
    const char* text;
    HWND found;
};
HWND StaticWithText(HWND window, const char* text) {
    StaticSearch s = {text, nullptr};
    EnumChildWindows(
        window,
        [](HWND child, LPARAM p) CALLBACK -> BOOL {
            auto* s = reinterpret_cast<StaticSearch*>(p);
            char cls[32] = "";
            GetClassNameA(child, cls, sizeof(cls));
            if (_stricmp(cls, "Static") != 0 || !IsWindowVisible(child) || Text(child) != s->text)
                return TRUE;
            s->found = child;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&s));
    return s.found;
}

TEST_F(SyncProgram, DefineOnBWhatOnlyAHasAndTheWindowCloses) {
    std::vector<std::vector<std::string>> rows;
    HWND sync = StartSync(&rows);
    ASSERT_EQ(rows.size(), 5u);
    std::vector<std::string> names;
    for (const auto& r : rows)
        names.push_back(r[0]);
    EXPECT_EQ(names, (std::vector<std::string>{"SYN.DIFF1", "SYN.DIFF2", "SYN.ONLY.A1",
                                               "SYN.ONLY.A2", "SYN.ONLY.B1"}));
    std::string titles;
    RemoteLines lines(tarvo_.pi.dwProcessId, sync);
    ASSERT_TRUE(lines.Line(-1, &titles));
    EXPECT_EQ(Cells(titles), (std::vector<std::string>{"Object ", "QM1", "QM2", "Status"}));
    // What each row does: define on the side that lacks it, alter on A (the side at first).
    EXPECT_EQ(rows[0], (std::vector<std::string>{"SYN.DIFF1", "Alter", ""}));
    EXPECT_EQ(rows[2], (std::vector<std::string>{"SYN.ONLY.A1", "", "Define"}));
    EXPECT_EQ(rows[4], (std::vector<std::string>{"SYN.ONLY.B1", "Define", ""}));
    EXPECT_FALSE(FieldEnabled(sync, IDOK)) << "nothing selected";

    PostMessageA(sync, WM_COMMAND, S_ALL_DEFINE_B, 0);
    EXPECT_TRUE(winharness::PumpUntil([&] { return FieldText(sync, S_COUNT_B) == "2"; },
                                      TOOL_BUDGET_MS));
    EXPECT_EQ(FieldText(sync, S_COUNT_A), "0");
    EXPECT_EQ(FieldText(sync, S_COUNT_ALTER), "0");
    EXPECT_TRUE(FieldEnabled(sync, IDOK));
    ShellShot(sync, "synchronise-window");
    // Each count stands apart from the label of the next one.
    const struct {
        int count;
        HWND label;
    } pairs[] = {{S_COUNT_A, StaticWithText(sync, "To define on B")},
                 {S_COUNT_B, FindControl(sync, S_ALTER_LABEL)},
                 {S_DONE, StaticWithText(sync, "Failed")}};
    for (const auto& p : pairs) {
        HWND count = FindControl(sync, p.count);
        ASSERT_NE(count, nullptr) << p.count;
        ASSERT_NE(p.label, nullptr) << p.count;
        RECT c, l;
        GetWindowRect(count, &c);
        GetWindowRect(p.label, &l);
        EXPECT_GE(l.left - c.right, 6) << "the label after count " << p.count << " touches it";
    }
    Press(sync, IDOK);
    ASSERT_TRUE(winharness::PumpUntil([&] { return !IsWindow(sync); }, TOOL_BUDGET_MS))
        << "the run without failures closes the window";
    EXPECT_EQ(Description(qm2_, "SYN.ONLY.A1"), "first of A");
    EXPECT_EQ(Description(qm2_, "SYN.ONLY.A2"), "second of A");
    EXPECT_EQ(Description(qm_, "SYN.ONLY.B1"), "<none>") << "nothing defined on A";
    EXPECT_EQ(Description(qm2_, "SYN.DIFF1"), "B says one") << "nothing altered";
    CloseProgram();
}

TEST_F(SyncProgram, TheAlterSideSelectionAndTheOutcomes) {
    std::vector<std::vector<std::string>> rows;
    HWND sync = StartSync(&rows);
    ASSERT_EQ(rows.size(), 5u);

    // "Show Selected" with two of the five selected lists those two.
    SelectNames(sync, rows, {"SYN.DIFF2", "SYN.ONLY.B1"});
    SetCheck(sync, S_SHOW_SELECTED, true);
    Press(sync, S_SHOW_SELECTED);
    std::vector<std::vector<std::string>> shown = RowsOnceListed(sync, 2);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0][0], "SYN.DIFF2");
    EXPECT_EQ(shown[1][0], "SYN.ONLY.B1");
    EXPECT_EQ(FieldText(sync, S_COUNT_A), "1");
    EXPECT_EQ(FieldText(sync, S_COUNT_ALTER), "1");
    // Deselecting one of the two as the operator does (Space on the second) takes it off the
    // list and out of the counts.
    ASSERT_TRUE(FocusForKeys(List(sync), TOOL_BUDGET_MS));
    PressKey(VK_HOME);
    PressKey(VK_DOWN);
    PressKey(VK_SPACE);
    shown = RowsOnceListed(sync, 1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0][0], "SYN.DIFF2");
    EXPECT_EQ(FieldText(sync, S_COUNT_A), "0");
    EXPECT_EQ(FieldText(sync, S_COUNT_ALTER), "1");
    // "None" with Show Selected clears the rows' marks: nothing is listed.
    Press(sync, S_NONE);
    EXPECT_TRUE(RowsOnceListed(sync, 0).empty());
    SetCheck(sync, S_SHOW_SELECTED, false);
    Press(sync, S_SHOW_SELECTED);
    EXPECT_EQ(RowsOnceListed(sync, 5).size(), 5u);

    // The alter side: the column that reads "Alter" follows, and so does the label.
    Press(sync, S_ALL_ALTER);
    EXPECT_TRUE(winharness::PumpUntil([&] { return FieldText(sync, S_COUNT_ALTER) == "2"; },
                                      TOOL_BUDGET_MS));
    EXPECT_EQ(FieldText(sync, S_ALTER_LABEL), "To alter on A");
    EXPECT_EQ(FieldText(sync, S_ALTER_SIDE), "Alter on B ");
    Press(sync, S_ALTER_SIDE);
    EXPECT_TRUE(winharness::PumpUntil(
        [&] { return FieldText(sync, S_ALTER_LABEL) == "To alter on B"; }, TOOL_BUDGET_MS));
    EXPECT_EQ(FieldText(sync, S_ALTER_SIDE), "Alter on A ");
    rows = Rows(sync);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"SYN.DIFF1", "", "Alter"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"SYN.DIFF2", "", "Alter"}));

    // Apply twice: the second press finds the run busy, so each alter is issued once, on B
    // with A's values.
    Press(sync, S_APPLY);
    Press(sync, S_APPLY);
    ASSERT_TRUE(Counted(sync, 2, 0)) << FieldText(sync, S_DONE) << "/" << FieldText(sync, S_FAILED)
                                     << " " << FieldText(sync, TOOL_STATUS);
    EXPECT_EQ(Description(qm2_, "SYN.DIFF1"), "A says one");
    EXPECT_EQ(Description(qm2_, "SYN.DIFF2"), "A says two");
    EXPECT_EQ(Description(qm_, "SYN.DIFF1"), "A says one") << "A stays as it was";
    EXPECT_TRUE(IsWindow(sync)) << "Apply keeps the window";
    rows = Rows(sync);
    ASSERT_EQ(rows.size(), 5u);
    ASSERT_GE(rows[0].size(), 4u);
    EXPECT_NE(rows[0][3], "") << "the row shows its outcome";
    HWND bar = FindControl(sync, S_PROGRESS);
    RECT r;
    GetClientRect(bar, &r);
    COLORREF done = GetSysColor(COLOR_HIGHLIGHT);
    EXPECT_TRUE(winharness::PumpUntil([&] { return PixelOf(bar, 3, r.bottom / 2) == done; },
                                      TOOL_BUDGET_MS))
        << "the bar is full";

    // "Clear Status": the outcomes, the counts and the bar back at nothing.
    Press(sync, S_CLEAR);
    EXPECT_TRUE(Counted(sync, 0, 0));
    EXPECT_TRUE(winharness::PumpUntil([&] { return PixelOf(bar, 3, r.bottom / 2) != done; },
                                      TOOL_BUDGET_MS));
    rows = Rows(sync);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].size(), 3u) << "no status shown";
    CloseProgram();
}

// With the confirmations of the preferences on, Apply asks first: No starts nothing (a second
// Apply asks again), Yes runs. "Refresh list" then forgets the outcomes. The comparison keeps
// one synchronise window while it is open, and opens a new one where the last one was once it
// has gone.
TEST_F(SyncProgram, ApplyAsksFirstWithConfirmationsOnAndRefreshForgetsTheOutcomes) {
    std::string config = SyncConfig;
    config.erase(config.find("nconfirms\n"), 10);
    std::vector<std::vector<std::string>> rows;
    HWND sync = StartSync(&rows, config);
    ASSERT_EQ(rows.size(), 5u);
    // The comparison's synchronise action while the window is open: the same one, in front.
    SendMessageA(compare_, WM_COMMAND, 713, 0);
    EXPECT_EQ(SyncWindows(), 1);
    Press(sync, S_ALL_DEFINE_B);
    EXPECT_TRUE(winharness::PumpUntil([&] { return FieldText(sync, S_COUNT_B) == "2"; },
                                      TOOL_BUDGET_MS));
    for (int answer : {IDNO, IDYES}) {
        Press(sync, S_APPLY);
        HWND box = WaitTitled(tarvo_.pi.dwProcessId, "Confirmation");
        ASSERT_NE(box, nullptr) << answer;
        EXPECT_EQ(BoxText(box), "Are you sure you want to apply selected changes ?");
        AnswerBox(box, answer);
        ASSERT_TRUE(winharness::PumpUntil([&] { return !IsWindow(box); }, TOOL_BUDGET_MS));
    }
    ASSERT_TRUE(Counted(sync, 2, 0)) << FieldText(sync, TOOL_STATUS);
    EXPECT_EQ(Description(qm2_, "SYN.ONLY.A1"), "first of A");
    rows = Rows(sync);
    ASSERT_EQ(rows.size(), 5u);
    ASSERT_GE(rows[2].size(), 4u);
    EXPECT_NE(rows[2][3], "") << "the row shows its outcome";

    Press(sync, S_REFRESH);
    EXPECT_TRUE(winharness::PumpUntil(
        [&] {
            rows = Rows(sync);
            return rows.size() == 5u && rows[2].size() == 3u;
        },
        TOOL_BUDGET_MS))
        << "no status shown";
    EXPECT_TRUE(Counted(sync, 0, 0));
    // Once it has gone the comparison opens a new one, where the last one was.
    SetWindowPos(sync, nullptr, 40, 50, 600, 450, SWP_NOZORDER | SWP_NOACTIVATE);
    RECT placed;
    ASSERT_TRUE(winharness::PumpUntil(
        [&] { return GetWindowRect(sync, &placed) && placed.left == 40 && placed.top == 50; },
        TOOL_BUDGET_MS));
    PostMessageA(sync, WM_CLOSE, 0, 0);
    ASSERT_TRUE(winharness::PumpUntil([&] { return !IsWindow(sync); }, TOOL_BUDGET_MS));
    HWND again = OpenSync(compare_);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, sync);
    EXPECT_EQ(SyncWindows(), 1);
    RECT reopened;
    GetWindowRect(again, &reopened);
    EXPECT_TRUE(EqualRect(&placed, &reopened))
        << reopened.left << "," << reopened.top << " " << reopened.right - reopened.left << "x"
        << reopened.bottom - reopened.top;
    CloseProgram();
}

// A command server that never answers: the run stays busy with its command out, and the
// buttons that would change the rows it names wait.
TEST_F(SyncProgram, WhileACommandIsOutTheRowsStayAsTheyAre) {
    std::vector<std::vector<std::string>> rows;
    HWND sync = StartSync(&rows);
    ASSERT_EQ(rows.size(), 5u);
    ASSERT_TRUE(RunQmCtl(qm2_, "cmdserver QM2 silent"));
    Press(sync, S_ALL_DEFINE_B);
    EXPECT_TRUE(winharness::PumpUntil([&] { return FieldText(sync, S_COUNT_B) == "2"; },
                                      TOOL_BUDGET_MS));
    Press(sync, S_APPLY);
    // A button's state is read without a message, so while the window is still disabling them
    // one after another the first may read disabled and the last not yet: wait for all four.
    const int waiting[] = {IDOK, S_APPLY, S_REFRESH, S_CLEAR};
    EXPECT_TRUE(winharness::PumpUntil(
        [&] {
            return std::none_of(std::begin(waiting), std::end(waiting),
                                [&](int id) { return FieldEnabled(sync, id); });
        },
        TOOL_BUDGET_MS));
    for (int id : waiting)
        EXPECT_FALSE(FieldEnabled(sync, id)) << id;
    EXPECT_EQ(FieldText(sync, S_DONE), "0");
    // Closing the window is the way out: its command goes with it.
    PostMessageA(sync, WM_CLOSE, 0, 0);
    ASSERT_TRUE(winharness::PumpUntil([&] { return !IsWindow(sync); }, TOOL_BUDGET_MS));
    ASSERT_TRUE(RunQmCtl(qm2_, "cmdserver QM2 normal"));
    CloseProgram();
}

// Queues a synchronise must carry whole, on one side or the other: an alias's target, a
// remote queue's names and transmission queue, a transmission queue's usage, a triggered
// queue's trigger, maximum depths that are not the default; one that differs, one whose
// description only B holds, one without a description where B's default queue has one; and
// one that is a local queue on A and an alias on B, which no alter makes the same.
const std::vector<std::string> WholeA = {
    "DEFINE QLOCAL(WHL.BASE) DESCR('the base')",
    "DEFINE QALIAS(WHL.ALIAS) TARGET(WHL.BASE) DESCR('to the base')",
    "DEFINE QLOCAL(WHL.XMITQ) USAGE(XMITQ)",
    "DEFINE QREMOTE(WHL.REMOTE) RNAME(THEIR.QUEUE) RQMNAME(QM9) XMITQ(WHL.XMITQ)",
    "DEFINE QLOCAL(WHL.TRIG) TRIGGER TRIGTYPE(DEPTH) TRIGDPTH(3) TRIGDATA('go') "
    "INITQ(WHL.BASE)",
    "DEFINE QLOCAL(WHL.DIFF) DESCR('A says') MAXDEPTH(44)",
    "DEFINE QLOCAL(WHL.BLANK) MAXDEPTH(7)",
    "DEFINE QLOCAL(WHL.PLAIN)",
    "DEFINE QLOCAL(WHL.WRONG) DESCR('a local queue')",
};
const std::vector<std::string> WholeB = {
    "DEFINE QLOCAL(WHL.BASE) DESCR('the base')",
    "DEFINE QLOCAL(WHL.DEEP) DESCR('deep on B') MAXDEPTH(33)",
    "DEFINE QLOCAL(WHL.DIFF) DESCR('B says')",
    "DEFINE QLOCAL(WHL.BLANK) DESCR('B only')",
    "DEFINE QALIAS(WHL.WRONG) TARGET(WHL.BASE)",
    "ALTER QLOCAL(SYSTEM.DEFAULT.LOCAL.QUEUE) DESCR('from the default')",
};

// Every row applied: the objects defined and altered are afterwards what their source holds,
// attribute by attribute, and a second comparison finds them the same; the alter that the
// queue manager refuses counts as failed with its reason, and leaves the window open.
TEST_F(SyncProgram, DefinitionsAreCarriedWholeAndARefusedCommandFails) {
    ASSERT_NO_FATAL_FAILURE(Script(WholeA));
    ASSERT_NO_FATAL_FAILURE(Script2(WholeB));
    StartConnected(SyncConfig, "The local one");
    ASSERT_TRUE(winharness::PumpUntil([&] { return tree_->Find({"The partner"}).image == 1; },
                                      TOOL_BUDGET_MS));
    HWND compare = Compare("WHL.*", [](size_t n) { return n == 10; });
    ASSERT_NE(compare, nullptr);
    HWND sync = OpenSync(compare);
    ASSERT_NE(sync, nullptr);
    std::vector<std::vector<std::string>> rows = RowsOnceListed(sync, 9);
    Press(sync, S_ALTER_SIDE);
    Press(sync, S_ALL);
    ASSERT_TRUE(winharness::PumpUntil([&] { return FieldText(sync, S_COUNT_ALTER) == "3"; },
                                      TOOL_BUDGET_MS));
    Press(sync, IDOK);
    ASSERT_TRUE(Counted(sync, 8, 1)) << FieldText(sync, S_DONE) << "/"
                                     << FieldText(sync, S_FAILED) << " "
                                     << ::testing::PrintToString(Rows(sync));
    EXPECT_TRUE(IsWindow(sync)) << "a failure keeps the window open";
    ShellShot(sync, "synchronise-outcomes");
    StandInDefinitions a = QueueDefinitions("QM1", "WHL.*");
    StandInDefinitions b = QueueDefinitions("QM2", "WHL.*");
    for (const char* name : {"WHL.ALIAS", "WHL.XMITQ", "WHL.REMOTE", "WHL.TRIG", "WHL.DEEP",
                             "WHL.DIFF", "WHL.BLANK", "WHL.PLAIN", "WHL.BASE"}) {
        ASSERT_TRUE(a.count(name) && b.count(name)) << name;
        EXPECT_EQ(DefinitionDifferences(a[name], b[name]), std::vector<std::string>()) << name;
    }
    EXPECT_EQ(b["WHL.DEEP"][15], "33") << "defined on A from B's whole definition";
    EXPECT_EQ(b["WHL.DIFF"][15], "44") << "altered on B from A's whole definition";
    EXPECT_EQ(b["WHL.BLANK"][2013], "") << "the description A holds blank";
    EXPECT_EQ(b["WHL.PLAIN"][2013], "") << "not the default queue's";
    EXPECT_EQ(b["WHL.WRONG"][20], "3") << "still an alias";
    rows = Rows(sync);
    for (const auto& r : rows) {
        if (r[0] != "WHL.WRONG") continue;
        ASSERT_GE(r.size(), 4u);
        EXPECT_NE(r[3], "") << "the refusal's reason";
        EXPECT_NE(r[3], "Done");
    }
    // Compared again, only the queue that could not be altered differs.
    PostMessageA(compare, WM_COMMAND, 1, 0);
    RemoteLines lines(tarvo_.pi.dwProcessId, compare);
    ASSERT_TRUE(winharness::PumpUntil([&] { return lines.Lines().size() == 10; }, TOOL_BUDGET_MS));
    Press(sync, S_REFRESH);
    rows = RowsOnceListed(sync, 1);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "WHL.WRONG");
    CloseProgram();
}

// The program's own reply queues (one on each side, each made for its location's replies) are
// not offered: synchronised, they would become permanent queues.
TEST_F(SyncProgram, TheProgramsOwnReplyQueuesAreNotOffered) {
    StartConnected(SyncConfig, "The local one");
    ASSERT_TRUE(winharness::PumpUntil([&] { return tree_->Find({"The partner"}).image == 1; },
                                      TOOL_BUDGET_MS));
    HWND compare = Compare("TARVO.*", [](size_t n) { return n >= 2; });
    ASSERT_NE(compare, nullptr);
    HWND sync = OpenSync(compare);
    ASSERT_NE(sync, nullptr);
    // The window loads its rows once it is shown: what it lists then is what it offers.
    ASSERT_TRUE(winharness::PumpUntil([&] { return FieldText(sync, S_COUNT_A) == "0"; },
                                      TOOL_BUDGET_MS));
    EXPECT_EQ(Rows(sync).size(), 0u);
    CloseProgram();
}

} // namespace
