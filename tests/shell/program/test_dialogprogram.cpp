// The object dialogs of TARVO.exe against a stand-in queue manager, opened from the location
// view and read back through their own windows from this process: the queue list shows the
// template's columns and the queues the queue manager holds, follows a queue defined on the
// queue manager at its next automatic refresh with the selection and top line kept, and reports
// a command server that has gone silent until it answers again; the detail dialogs of a queue
// and of the queue manager show the queue manager's values. A mainframe location fills the same
// dialogs through the queue manager's script server.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <windows.h>
#include <commctrl.h>

#include "pcfdlg.h"
#include "pcfrec.h"
#include "listctl.h"
#include "pcftab.h"
#include "programtest.h"

namespace {

constexpr DWORD DIALOG_BUDGET_MS = 60000;
constexpr DWORD OPEN_BUDGET_MS = 20000;
constexpr UINT GET_DATA_LINE = 11376; // a data pane's line: wParam the line, -1 the options
constexpr int STATUS_ID = 17;
constexpr int LIST_PANE_ID = 28;
constexpr int LIST_ID = 16;
constexpr int FIELDS_ID = 19;
constexpr int FIELDS_PANE_ID = 29;

// The location with the queue list's automatic refresh every 2 seconds.
const char* DialogConfig =
    "AP:\nver=702\nmonitor\nmainobjs\nobjr=1\n"
    "QM:QM1 \"The local one\" 11 710\nrq=SYSTEM.DEFAULT.MODEL.QUEUE\nauto\nobjd\n"
    "DLG:\"Queue List\"\nrefresh=2\nbuttons fields filter tl\n";

std::vector<std::string> Split(const std::string& line) {
    return Cells(line);
}

// The first cells of the lines (the object names).
std::vector<std::string> Names(const std::vector<std::string>& lines) {
    std::vector<std::string> names;
    for (const std::string& l : lines)
        names.push_back(Split(l).empty() ? "" : Split(l)[0]);
    return names;
}

// A mainframe location: its commands go as script text to the queue manager's script server.
const char* MainframeDialogConfig =
    "AP:\nver=702\nmonitor\nmainobjs\nobjr=1\n"
    "QM:QMZ1 \"The mainframe\" 1 710\nrq=SYSTEM.DEFAULT.MODEL.QUEUE\nauto xrs\nobjd\n"
    "DLG:\"Queue List\"\nrefresh=2\nbuttons fields filter tl\n";

class DialogProgram : public ProgramFixture {
  protected:
    void Script(const std::vector<std::string>& lines) {
        std::string answer;
        ASSERT_TRUE(qm_.Admin("script", lines, &answer)) << answer;
    }
    std::set<std::string> HeldQueues() { return HeldObjects(qm_, "QUEUE"); }
    // Starts the program on the configuration and waits for the connected location.
    void StartConnected(Program& tarvo, HWND* main, std::unique_ptr<RemoteTree>* tree,
                        const std::string& more = "") {
        ShellWriteFile(dir_ + "TARVO.CFG", config_);
        ASSERT_NO_FATAL_FAILURE(StartOnDir(tarvo, main, more));
        HWND view = GetDlgItem(*main, 10);
        ASSERT_NE(view, nullptr);
        *tree = std::make_unique<RemoteTree>(tarvo.pi.dwProcessId, view);
        ASSERT_TRUE((*tree)->Ok());
        ASSERT_TRUE(winharness::PumpUntil([&] { return (*tree)->Find({location_}).image == 1; },
                                          DIALOG_BUDGET_MS));
    }
    // Waits until the location view lists the queue.
    bool WaitForQueue(RemoteTree& tree, const std::string& queue) {
        return winharness::PumpUntil(
            [&] {
                return tree.Find({location_, "Queues", queue}).image >= 0;
            },
            DIALOG_BUDGET_MS);
    }
    // Starts the program connected and opens the location's queue list.
    void OpenQueueList(Program& tarvo, HWND* main, std::unique_ptr<RemoteTree>* tree,
                       HWND* dialog) {
        ASSERT_NO_FATAL_FAILURE(StartConnected(tarvo, main, tree));
        *dialog = Open(tarvo, *main, **tree, {location_}, 534, "Queue List");
        ASSERT_NE(*dialog, nullptr);
    }
    HWND Open(Program& tarvo, HWND main, RemoteTree& tree, const std::vector<std::string>& item,
              int command, const std::string& title) {
        EXPECT_TRUE(tree.Select(item));
        PostMessageA(main, WM_COMMAND, static_cast<WPARAM>(command), 0);
        HWND dialog = nullptr;
        EXPECT_TRUE(winharness::PumpUntil(
            [&] { return (dialog = FindDialog(tarvo.pi.dwProcessId, title)) != nullptr; },
            OPEN_BUDGET_MS))
            << title << "\n"
            << ProcessWindows(tarvo.pi.dwProcessId);
        return dialog;
    }
    // The queue's message list opened from the view, once it lists count messages (their
    // lines in messages).
    HWND BrowseQueue(Program& tarvo, HWND main, RemoteTree& tree, const std::string& queue,
                     size_t count, std::vector<std::string>* messages) {
        HWND browse = Open(tarvo, main, tree, {location_, "Queues", queue}, 566, "Message List");
        if (!browse) return nullptr;
        RemoteLines listed(tarvo.pi.dwProcessId, browse);
        bool listing = winharness::PumpUntil(
            [&] {
                *messages = listed.Lines();
                return messages->size() == count;
            },
            DIALOG_BUDGET_MS);
        EXPECT_TRUE(listing) << ::testing::PrintToString(*messages) << " | "
                             << Text(GetDlgItem(browse, STATUS_ID));
        return listing ? browse : nullptr;
    }
    // The number of lines the dialog's list box holds, or -1. One message answers it at once,
    // where the lines are read one message each: a list that is replaced between two of those
    // reads gives the first lines of the list before and none of the list after.
    static LRESULT ListedCount(HWND dialog) {
        HWND list = GetDlgItem(GetDlgItem(dialog, LIST_PANE_ID), LIST_ID);
        DWORD_PTR n = 0;
        if (!SendMessageTimeoutA(list, LB_GETCOUNT, 0, 0, SMTO_ABORTIFHUNG, 5000, &n)) return -1;
        return static_cast<LRESULT>(n);
    }
    // Selects exactly these lines of a list of count lines in the dialog.
    static void SelectLines(HWND dialog, int count, std::initializer_list<int> lines) {
        HWND list = GetDlgItem(GetDlgItem(dialog, LIST_PANE_ID), LIST_ID);
        SendMessageA(list, LB_SELITEMRANGE, FALSE, MAKELPARAM(0, count - 1));
        for (int line : lines)
            SendMessageA(list, LB_SELITEMRANGE, TRUE, MAKELPARAM(line, line));
        ASSERT_EQ(SendMessageA(list, LB_GETSELCOUNT, 0, 0), static_cast<LRESULT>(lines.size()));
    }
    // The program started connected, with the location's queue list open.
    struct QueueListSession {
        Program tarvo;
        HWND main = nullptr;
        std::unique_ptr<RemoteTree> tree;
        HWND dialog = nullptr;
    };
    void StartWithQueueList(QueueListSession* s, const std::string& more = "") {
        ASSERT_NO_FATAL_FAILURE(StartConnected(s->tarvo, &s->main, &s->tree, more));
        s->dialog = Open(s->tarvo, s->main, *s->tree, {location_}, 534, "Queue List");
        ASSERT_NE(s->dialog, nullptr);
    }
    // The titles of a list dialog are the template's default columns, in their order, each
    // headed by its label or its column title; only columns that do not apply to the queue
    // manager's platform and level are left out.
    void ExpectTemplateColumns(RemoteLines& lines, const char* templateTitle) {
        PCFInitAllDataSizes();
        DialogTemplate* templ = PCFFindDefByTitle(templateTitle);
        ASSERT_TRUE(templ && templ->listLayout && templ->listLayout->defaultColumns);
        std::string titles;
        ASSERT_TRUE(lines.Line(-1, &titles));
        std::vector<std::string> cells = Split(titles);
        size_t next = 0, columns = 0;
        for (ListColumn* c = templ->listLayout->defaultColumns; c->attribute; ++c, ++columns) {
            const AttributeDef* a = c->attribute;
            if (next < cells.size() && (cells[next] == (a->label ? a->label : "") ||
                                        cells[next] == (a->columnTitle ? a->columnTitle : "")))
                next++;
        }
        EXPECT_EQ(next, cells.size()) << titles;
        EXPECT_GE(cells.size() + 1, columns) << titles;
    }
    // Waits until the list shows every queue the queue manager holds, one line each: the names
    // shown.
    std::vector<std::string> ExpectHeldQueues(RemoteLines& lines, const std::string& one) {
        std::set<std::string> held = HeldQueues();
        EXPECT_TRUE(held.count(one)) << one;
        std::vector<std::string> shown;
        EXPECT_TRUE(winharness::PumpUntil(
            [&] {
                shown = Names(lines.Lines());
                return std::set<std::string>(shown.begin(), shown.end()) == held;
            },
            DIALOG_BUDGET_MS))
            << "shown " << shown.size() << " held " << held.size();
        EXPECT_EQ(shown.size(), held.size()) << "one line per queue";
        return shown;
    }
    std::string config_ = DialogConfig;
    std::string location_ = "The local one";
};

// Waits until the list shows exactly these names, in this order; *shown what it showed last.
bool ShowsNames(RemoteLines& lines, const std::vector<std::string>& names,
                std::vector<std::string>* shown) {
    return winharness::PumpUntil(
        [&] {
            *shown = Names(lines.Lines());
            return *shown == names;
        },
        DIALOG_BUDGET_MS);
}

TEST_F(DialogProgram, TheQueueListFollowsTheQueueManager) {
    Script({"DEFINE QLOCAL(DLG.ONE) MAXDEPTH(100)", "DEFINE QLOCAL(DLG.TWO)",
            "DEFINE QLOCAL(DLG.THREE)"});
    QueueListSession session;
    ASSERT_NO_FATAL_FAILURE(StartWithQueueList(&session));
    Program& tarvo = session.tarvo;
    HWND main = session.main, dialog = session.dialog;
    RemoteLines lines(tarvo.pi.dwProcessId, dialog);
    ASSERT_NO_FATAL_FAILURE(ExpectTemplateColumns(lines, "Queue List"));
    std::vector<std::string> shown = ExpectHeldQueues(lines, "DLG.TWO");
    ASSERT_FALSE(HasFailure());
    ShellShot(dialog, "queue-list");

    // A click on a column's title sorts by it: the first click on the name column lists the
    // names the other way round.
    HWND list = GetDlgItem(GetDlgItem(dialog, LIST_PANE_ID), LIST_ID);
    ASSERT_NE(list, nullptr);
    auto title = reinterpret_cast<HWND>(SendMessageA(list, UM_LB_GETTITLE, 1, 0));
    ASSERT_NE(title, nullptr);
    std::vector<std::string> before = shown;
    PostMessageA(title, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(6, 4));
    PostMessageA(title, WM_LBUTTONUP, 0, MAKELPARAM(6, 4));
    std::vector<std::string> reversed(before.rbegin(), before.rend());
    ASSERT_TRUE(
        winharness::PumpUntil([&] { return Names(lines.Lines()) == reversed; }, DIALOG_BUDGET_MS));

    // A queue defined on the queue manager appears at a following automatic refresh; the
    // selected line and the top line stay on their queues. (The selection follows an object
    // that keeps its place among the replies: this queue comes after the selected one.)
    shown = reversed;
    int two = -1;
    for (size_t i = 0; i < shown.size(); ++i)
        if (shown[i] == "DLG.TWO") two = static_cast<int>(i);
    ASSERT_GE(two, 1);
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(two), 0);
    SendMessageA(list, LB_SETTOPINDEX, static_cast<WPARAM>(two - 1), 0);
    std::string topName = shown[static_cast<size_t>(SendMessageA(list, LB_GETTOPINDEX, 0, 0))];
    ASSERT_GT(SendMessageA(list, LB_GETSEL, static_cast<WPARAM>(two), 0), 0);
    ASSERT_EQ(SendMessageA(list, LB_GETSELCOUNT, 0, 0), 1);
    Script({"DEFINE QLOCAL(DLG.UNDER)"});
    ASSERT_TRUE(winharness::PumpUntil(
        [&] {
            shown = Names(lines.Lines());
            return std::find(shown.begin(), shown.end(), "DLG.UNDER") != shown.end();
        },
        DIALOG_BUDGET_MS));
    auto selectedNames = [&] {
        std::vector<std::string> names;
        for (size_t i = 0; i < shown.size(); ++i)
            if (SendMessageA(list, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0)
                names.push_back(shown[i]);
        return names;
    };
    EXPECT_EQ(selectedNames(), std::vector<std::string>{"DLG.TWO"});
    EXPECT_EQ(shown[static_cast<size_t>(SendMessageA(list, LB_GETTOPINDEX, 0, 0))], topName);

    // A command server that takes the refreshes and never answers is reported; once it answers
    // again the list follows the queue manager again.
    HWND status = GetDlgItem(dialog, STATUS_ID);
    ASSERT_TRUE(qm_.Admin("cmdserver", {"silent"}));
    ASSERT_TRUE(winharness::PumpUntil(
        [&] { return Text(status) == "No response from Command Server"; }, DIALOG_BUDGET_MS))
        << Text(status);
    Script({"DEFINE QLOCAL(DLG.LATER)"});
    ASSERT_TRUE(qm_.Admin("cmdserver", {"normal"}));
    ASSERT_TRUE(winharness::PumpUntil(
        [&] {
            shown = Names(lines.Lines());
            return std::find(shown.begin(), shown.end(), "DLG.LATER") != shown.end();
        },
        DIALOG_BUDGET_MS));
    EXPECT_NE(Text(status), "No response from Command Server");

    // A filter typed into the filter field and applied narrows the list; a text that does not
    // compile is refused in the status line; an empty text shows every queue again.
    HWND found[2] = {};
    EnumChildWindows(dialog, FindFilterControls, reinterpret_cast<LPARAM>(found));
    HWND filter = found[0], filterButton = found[1];
    ASSERT_NE(filter, nullptr);
    auto applyFilter = [&](const char* text) {
        SendMessageA(filter, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
        PostMessageA(GetParent(filter), WM_COMMAND, MAKEWPARAM(23, BN_CLICKED),
                     reinterpret_cast<LPARAM>(filterButton));
    };
    // The name column, by the keyword the tables give it.
    const AttributeDef* nameColumn =
        PCFFindDefByTitle("Queue List")->listLayout->defaultColumns[0].attribute;
    std::string key = nameColumn->keyword;
    key = key.substr(0, key.find('/'));
    applyFilter((key + " == 'DLG.O*'").c_str());
    ASSERT_TRUE(winharness::PumpUntil(
        [&] { return Names(lines.Lines()) == std::vector<std::string>{"DLG.ONE"}; },
        DIALOG_BUDGET_MS))
        << Text(status) << " | " << ::testing::PrintToString(Names(lines.Lines())) << " | "
        << Text(filter);
    applyFilter((key + " == ").c_str());
    ASSERT_TRUE(winharness::PumpUntil([&] { return !Text(status).empty(); }, DIALOG_BUDGET_MS));
    applyFilter("");
    ASSERT_TRUE(
        winharness::PumpUntil([&] { return Names(lines.Lines()).size() > 1; }, DIALOG_BUDGET_MS));

    PostMessageA(dialog, WM_CLOSE, 0, 0);
    ASSERT_TRUE(winharness::PumpUntil([&] { return !IsWindow(dialog); }, DIALOG_BUDGET_MS));
    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
}

// The keyword of a field of the queue list's entries, as the filter names it.
std::string QueueListKeyword(const char* keyword, const AttributeDef** attribute) {
    PCFInitAllDataSizes();
    DialogTemplate* templ = PCFFindDefByTitle("Queue List");
    for (FieldEntry* f = templ->detailFields; f && f->attribute; ++f) {
        std::string k = f->attribute->keyword ? f->attribute->keyword : "";
        k = k.substr(0, k.find('/'));
        if (k != keyword) continue;
        if (attribute) *attribute = f->attribute;
        return k;
    }
    return "";
}

TEST_F(DialogProgram, AFilterSortsTheListAndShowsTheFieldsAndVariablesItNames) {
    Script({"DEFINE QLOCAL(FLT.A) MAXDEPTH(300)", "DEFINE QLOCAL(FLT.B) MAXDEPTH(100)",
            "DEFINE QLOCAL(FLT.C) MAXDEPTH(200)"});
    QueueListSession session;
    ASSERT_NO_FATAL_FAILURE(StartWithQueueList(&session));
    Program& tarvo = session.tarvo;
    HWND main = session.main, dialog = session.dialog;
    RemoteLines lines(tarvo.pi.dwProcessId, dialog);
    ExpectHeldQueues(lines, "FLT.B");
    ASSERT_FALSE(HasFailure());
    HWND status = GetDlgItem(dialog, STATUS_ID);
    HWND found[2] = {};
    EnumChildWindows(dialog, FindFilterControls, reinterpret_cast<LPARAM>(found));
    ASSERT_NE(found[0], nullptr);
    auto applyFilter = [&](const std::string& text) { ApplyFilter(found[0], found[1], text); };
    auto titles = [&] {
        std::string line;
        lines.Line(-1, &line);
        return Split(line);
    };
    auto has = [](const std::vector<std::string>& cells, const std::string& cell) {
        return std::find(cells.begin(), cells.end(), cell) != cells.end();
    };
    const AttributeDef* maxDepth = nullptr;
    std::string name = QueueListKeyword("QUEUE", nullptr);
    std::string depth = QueueListKeyword("MAXDEPTH", &maxDepth);
    ASSERT_FALSE(name.empty() || depth.empty());
    std::string depthTitle = maxDepth->columnTitle ? maxDepth->columnTitle : "";
    std::string depthLabel = maxDepth->label ? maxDepth->label : "";
    // The lines hold every column of the list, shown or hidden.
    auto depthColumn = [&] {
        std::vector<std::string> heads = titles();
        for (size_t i = 0; i < heads.size(); ++i)
            if (heads[i] == depthTitle || heads[i] == depthLabel) return static_cast<int>(i);
        return -1;
    };
    auto cells = [&](int column) {
        std::vector<std::string> out;
        for (const std::string& l : lines.Lines()) {
            std::vector<std::string> c = Split(l);
            out.push_back(column >= 0 && size_t(column) < c.size() ? c[size_t(column)] : "");
        }
        return out;
    };
    ASSERT_EQ(depthColumn(), -1) << "the queue list does not hold the maximum depth by itself";

    // Sorted by a key of the filter's own, through a field the list did not hold: the list is
    // inquired again with it, and the variable marked # has a column of its own.
    applyFilter("sortd(" + depth + "); @big# := " + depth + " > 150; " + name + " == 'FLT.*'");
    std::vector<std::string> shown;
    ASSERT_TRUE(winharness::PumpUntil(
        [&] {
            shown = Names(lines.Lines());
            return shown == std::vector<std::string>{"FLT.A", "FLT.C", "FLT.B"} &&
                   has(titles(), "@big") && depthColumn() >= 0;
        },
        DIALOG_BUDGET_MS))
        << Text(status) << " | " << ::testing::PrintToString(shown) << " | "
        << ::testing::PrintToString(titles());
    EXPECT_EQ(cells(depthColumn()), (std::vector<std::string>{"300", "200", "100"}));
    std::vector<std::string> heads = titles();
    int big = static_cast<int>(std::find(heads.begin(), heads.end(), "@big") - heads.begin());
    EXPECT_EQ(cells(big), (std::vector<std::string>{"1", "1", "0"}));
    ShellShot(dialog, "queue-list-filter");

    // A field marked # (shown as a column, which the window tests check), with the list's own
    // order again.
    applyFilter(depth + "# > 150 & " + name + " == 'FLT.*'");
    ASSERT_TRUE(ShowsNames(lines, {"FLT.A", "FLT.C"}, &shown))
        << Text(status) << " | " << ::testing::PrintToString(shown);
    EXPECT_EQ(cells(depthColumn()), (std::vector<std::string>{"300", "200"}));

    PostMessageA(dialog, WM_CLOSE, 0, 0);
    ASSERT_TRUE(winharness::PumpUntil([&] { return !IsWindow(dialog); }, DIALOG_BUDGET_MS));
    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
}

// Named filters made in the Filter Manager are what the queue list's filter field includes by
// "$name": the list narrows, the filter's alarm sounds through the main window, the manager
// opened with the list active selects the filter the field names, and an update there is
// applied to the list at once.
TEST_F(DialogProgram, TheQueueListUsesTheFilterManagersNamedFiltersAndSoundsTheirAlarm) {
    Script({"DEFINE QLOCAL(NAMED.ONE)", "DEFINE QLOCAL(NAMED.TWO)"});
    config_ = "AP:\nver=702\nmonitor\nalarm\nmainobjs\nobjr=1\n"
              "QM:QM1 \"The local one\" 11 710\nrq=SYSTEM.DEFAULT.MODEL.QUEUE\nauto\nobjd\n"
              "DLG:\"Queue List\"\nrefresh=2\nbuttons fields filter tl\n"
              "\nFLT:\n\"1\"\n\"0\"\n";
    const std::string traceFile = dir_ + "rt58.trc";
    DeleteFileA(traceFile.c_str());
    QueueListSession session;
    ASSERT_NO_FATAL_FAILURE(StartWithQueueList(&session, " -T"));
    Program& tarvo = session.tarvo;
    HWND main = session.main, dialog = session.dialog;
    RemoteLines lines(tarvo.pi.dwProcessId, dialog);
    ExpectHeldQueues(lines, "NAMED.TWO");
    ASSERT_FALSE(HasFailure());
    HWND status = GetDlgItem(dialog, STATUS_ID);
    std::string name = QueueListKeyword("QUEUE", nullptr);
    ASSERT_FALSE(name.empty());

    HWND manager = nullptr;
    auto openManager = [&] {
        PostMessageA(main, WM_COMMAND, 685, 0); // Filters... (Ctrl+F)
        return winharness::PumpUntil(
            [&] {
                return (manager = FindProcessWindow(tarvo.pi.dwProcessId, "DD_DLG_FILTERS",
                                                    nullptr)) != nullptr;
            },
            OPEN_BUDGET_MS);
    };
    auto type = [&](int id, const std::string& text) {
        SendMessageTimeoutA(GetDlgItem(manager, id), WM_SETTEXT, 0,
                            reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG, 5000,
                            nullptr);
    };
    auto press = [&](int id) {
        SendMessageTimeoutA(manager, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                            reinterpret_cast<LPARAM>(GetDlgItem(manager, id)), SMTO_ABORTIFHUNG,
                            5000, nullptr);
        return Text(GetDlgItem(manager, 103));
    };
    auto selected = [&] {
        HWND list = GetDlgItem(manager, 257);
        DWORD_PTR at = 0;
        SendMessageTimeoutA(list, LB_GETCURSEL, 0, 0, SMTO_ABORTIFHUNG, 5000, &at);
        return static_cast<int>(static_cast<LRESULT>(at));
    };

    // Two named filters made in the manager; "aaa" sorts first, so it is what an opening
    // shows when nothing else is asked for.
    ASSERT_TRUE(openManager());
    type(258, "aaa");
    type(259, "1");
    EXPECT_EQ(press(131), "Filter definition 'aaa' added");
    std::string mine = "alarm(" + name + " == 'NAMED.TWO'); " + name + " == 'NAMED.*'";
    type(258, "mine");
    type(259, mine);
    EXPECT_EQ(press(131), "Filter definition 'mine' added");
    press(2);
    ASSERT_TRUE(winharness::PumpUntil([&] { return !IsWindow(manager); }, OPEN_BUDGET_MS));

    // The queue list's filter field includes one by its name. Its drop-down holds the kind's
    // filter history from the configuration, newest first, and then the text applied.
    HWND found[2] = {};
    EnumChildWindows(dialog, FindFilterControls, reinterpret_cast<LPARAM>(found));
    ASSERT_NE(found[0], nullptr);
    auto history = [&] {
        std::vector<LRESULT> lengths;
        LRESULT n = SendMessageA(found[0], CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; i++)
            lengths.push_back(SendMessageA(found[0], CB_GETLBTEXTLEN, WPARAM(i), 0));
        return lengths;
    };
    EXPECT_EQ(history(), (std::vector<LRESULT>{1, 1}));
    ApplyFilter(found[0], found[1], "$mine");
    std::vector<std::string> shown;
    ASSERT_TRUE(ShowsNames(lines, {"NAMED.ONE", "NAMED.TWO"}, &shown))
        << Text(status) << " | " << ::testing::PrintToString(shown);
    EXPECT_EQ(history(), (std::vector<LRESULT>{5, 1, 1}));
    // The entry it names raised the dialog's alarm, which the main window sounds.
    std::string trace;
    EXPECT_TRUE(winharness::PumpUntil(
        [&] {
            trace = ShellReadFile(traceFile);
            return trace.find("FilterAlarm") != std::string::npos &&
                   trace.find("PlayAlertSound beep (alarm)") != std::string::npos;
        },
        DIALOG_BUDGET_MS))
        << trace.size();

    // Opened while the list is the window activated last, the manager shows the filter the
    // list's field names.
    SendMessageTimeoutA(dialog, WM_ACTIVATE, WA_ACTIVE, 0, SMTO_ABORTIFHUNG, 5000, nullptr);
    ASSERT_TRUE(openManager());
    EXPECT_TRUE(winharness::PumpUntil([&] { return Text(GetDlgItem(manager, 258)) == "mine"; },
                                      OPEN_BUDGET_MS));
    EXPECT_EQ(Text(GetDlgItem(manager, 259)), mine);
    EXPECT_EQ(selected(), 1);
    // Changed there, the list applies it again at once.
    type(259, name + " == 'NAMED.O*'");
    EXPECT_EQ(press(131), "Filter definition 'mine' updated");
    ASSERT_TRUE(ShowsNames(lines, {"NAMED.ONE"}, &shown))
        << Text(status) << " | " << ::testing::PrintToString(shown);
    press(2);

    PostMessageA(dialog, WM_CLOSE, 0, 0);
    ASSERT_TRUE(winharness::PumpUntil([&] { return !IsWindow(dialog); }, DIALOG_BUDGET_MS));
    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
}

BOOL CALLBACK FindTipProc(HWND window, LPARAM found) {
    char cls[64] = "";
    GetClassNameA(window, cls, sizeof(cls));
    auto* f = reinterpret_cast<HWND*>(found);
    if (strcmp(cls, "tooltips_class32") == 0 && GetWindow(window, GW_OWNER) == f[0]) f[1] = window;
    return TRUE;
}

// The tooltip window of a dialog's title bands: a top-level window the dialog owns.
HWND FindTitleTips(HWND dialog) {
    HWND found[2] = {dialog, nullptr};
    EnumThreadWindows(GetWindowThreadProcessId(dialog, nullptr), FindTipProc,
                      reinterpret_cast<LPARAM>(found));
    return found[1];
}

// The text a tooltip gives for the tool of a window, asked for across the process boundary
// with the tool record and the text buffer in the program's memory.
std::string RemoteTipText(Program& tarvo, HWND tips, HWND tool) {
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE,
                                 tarvo.pi.dwProcessId);
    if (!process) return "<no process>";
    constexpr size_t room = 400;
    auto* remote = static_cast<char*>(
        VirtualAllocEx(process, nullptr, sizeof(TOOLINFOA) + room, MEM_COMMIT, PAGE_READWRITE));
    std::string text = "<no memory>";
    if (remote) {
        TOOLINFOA ti = {};
        ti.cbSize = TTTOOLINFOA_V1_SIZE;
        ti.hwnd = tool;
        ti.uId = 1;
        ti.lpszText = remote + sizeof(TOOLINFOA);
        char empty[room] = {};
        WriteProcessMemory(process, remote, &ti, sizeof(ti), nullptr);
        WriteProcessMemory(process, remote + sizeof(TOOLINFOA), empty, room, nullptr);
        DWORD_PTR done = 0;
        SendMessageTimeoutA(tips, TTM_GETTEXTA, room, reinterpret_cast<LPARAM>(remote),
                            SMTO_ABORTIFHUNG, 5000, &done);
        char buffer[room] = {};
        ReadProcessMemory(process, remote + sizeof(TOOLINFOA), buffer, room - 1, nullptr);
        text = buffer;
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    }
    CloseHandle(process);
    return text;
}

bool IsSystemName(const std::string& name) {
    return name.rfind("SYSTEM.", 0) == 0;
}

// What an operator does with a queue list's options and titles, through TARVO's own windows:
// system objects hidden and shown again, a column dragged to another place, the automatic
// refresh changed in the Auto Refresh Rate window; what is kept for the kind is in TARVO.CFG
// after the program ends.
TEST_F(DialogProgram, TheQueueListsOptionsTitlesAndRefreshRate) {
    Script({"DEFINE QLOCAL(DLG.ALPHA) MAXDEPTH(11)", "DEFINE QLOCAL(DLG.BETA) MAXDEPTH(22)"});
    Program tarvo;
    HWND main = nullptr, dialog = nullptr;
    std::unique_ptr<RemoteTree> tree;
    ASSERT_NO_FATAL_FAILURE(OpenQueueList(tarvo, &main, &tree, &dialog));
    RemoteLines lines(tarvo.pi.dwProcessId, dialog);
    std::vector<std::string> all = ExpectHeldQueues(lines, "DLG.ALPHA");
    ASSERT_FALSE(HasFailure());
    std::vector<std::string> user;
    for (const std::string& n : all)
        if (!IsSystemName(n)) user.push_back(n);
    ASSERT_LT(user.size(), all.size()) << "the queue manager holds system queues";
    auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };

    // "Hide System Objects" leaves them out; chosen again, it shows them again.
    PostMessageA(dialog, WM_COMMAND, 748, 0);
    ASSERT_TRUE(winharness::PumpUntil([&] { return sorted(Names(lines.Lines())) == sorted(user); },
                                      DIALOG_BUDGET_MS))
        << ::testing::PrintToString(Names(lines.Lines()));
    PostMessageA(dialog, WM_COMMAND, 748, 0);
    ASSERT_TRUE(winharness::PumpUntil([&] { return sorted(Names(lines.Lines())) == sorted(all); },
                                      DIALOG_BUDGET_MS));
    PostMessageA(dialog, WM_COMMAND, 748, 0); // left on: the kind keeps it
    ASSERT_TRUE(winharness::PumpUntil([&] { return sorted(Names(lines.Lines())) == sorted(user); },
                                      DIALOG_BUDGET_MS));

    HWND list = GetDlgItem(GetDlgItem(dialog, LIST_PANE_ID), LIST_ID);
    ASSERT_NE(list, nullptr);
    auto title = reinterpret_cast<HWND>(SendMessageA(list, UM_LB_GETTITLE, 1, 0));
    ASSERT_NE(title, nullptr);
    // Each title band has its tooltip; over a column it names the column's label and script
    // keyword.
    HWND tips = FindTitleTips(dialog);
    ASSERT_NE(tips, nullptr);
    EXPECT_EQ(SendMessageA(tips, TTM_GETTOOLCOUNT, 0, 0), 2);
    POINT over = {6, 4};
    ClientToScreen(title, &over);
    SetCursorPos(over.x, over.y);
    PCFInitAllDataSizes();
    const AttributeDef* first =
        PCFFindDefByTitle("Queue List")->listLayout->defaultColumns[0].attribute;
    std::string tip = std::string(first->label ? first->label : "") + " (" +
                      (first->keyword ? first->keyword : "") + ")";
    EXPECT_TRUE(winharness::PumpUntil([&] { return RemoteTipText(tarvo, tips, title) == tip; },
                                      DIALOG_BUDGET_MS))
        << RemoteTipText(tarvo, tips, title) << " against " << tip;

    // A column's border dragged sizes it: the place where the tooltip turns to the next column
    // moves with the mouse.
    auto tipAt = [&](int x) {
        POINT p = {x, 4};
        ClientToScreen(title, &p);
        SetCursorPos(p.x, p.y);
        return RemoteTipText(tarvo, tips, title);
    };
    auto border = [&] {
        for (int x = 6; x < 2000; ++x)
            if (tipAt(x) != tip) return x;
        return -1;
    };
    // (The tip changes a few pixels right of the edge, past its border zone; the program may
    // read the cursor a move late, so a pixel or two either way is the same place.)
    int edge = border();
    ASSERT_GT(edge, 6);
    PostMessageA(title, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(edge - 3, 4));
    PostMessageA(title, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(edge + 37, 4));
    PostMessageA(title, WM_LBUTTONUP, 0, MAKELPARAM(edge + 37, 4));
    int sized = -1;
    EXPECT_TRUE(winharness::PumpUntil([&] { return std::abs((sized = border()) - edge - 40) <= 2; },
                                      DIALOG_BUDGET_MS))
        << sized << " against " << edge + 40;

    // The name column dragged to the end of the titles goes before the last column, its cells
    // with it (the columns share the list's width, so the last one reaches its right edge).
    std::string before;
    ASSERT_TRUE(lines.Line(-1, &before));
    std::vector<std::string> heads = Split(before);
    std::map<std::string, std::vector<std::string>> cellsBefore;
    for (const std::string& l : lines.Lines())
        cellsBefore[Split(l)[0]] = Split(l);
    RECT band;
    GetClientRect(title, &band);
    PostMessageA(title, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(6, 4));
    PostMessageA(title, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(band.right - 8, 4));
    PostMessageA(title, WM_LBUTTONUP, 0, MAKELPARAM(band.right - 8, 4));
    std::vector<std::string> moved;
    // The titles and the rows are read one line at a time while the list may be refreshing:
    // the move is waited for until every row read shows a name where the titles have it.
    size_t at = 0;
    ASSERT_TRUE(winharness::PumpUntil(
        [&] {
            std::string t;
            if (!lines.Line(-1, &t) || (moved = Split(t)) == heads) return false;
            at = std::find(moved.begin(), moved.end(), heads[0]) - moved.begin();
            for (const std::string& l : lines.Lines()) {
                std::vector<std::string> cells = Split(l);
                if (cells.size() <= at || cellsBefore.count(cells[at]) == 0) return false;
            }
            return true;
        },
        DIALOG_BUDGET_MS))
        << before << " | " << ::testing::PrintToString(moved) << " | "
        << ::testing::PrintToString(lines.Lines());
    ASSERT_GT(at, 0u) << before << " | " << ::testing::PrintToString(moved);
    ASSERT_LT(at, moved.size());
    std::vector<std::string> expected(heads.begin() + 1, heads.end());
    expected.insert(expected.begin() + long(at), heads[0]);
    EXPECT_EQ(moved, expected) << "only the name column moved";
    for (const std::string& l : lines.Lines()) {
        std::vector<std::string> cells = Split(l);
        ASSERT_GT(cells.size(), at);
        const std::vector<std::string>& old = cellsBefore[cells[at]];
        ASSERT_FALSE(old.empty()) << l;
        std::vector<std::string> want(old.begin() + 1, old.end());
        want.insert(want.begin() + long(at), old[0]);
        want.resize(cells.size());
        EXPECT_EQ(cells, want) << "the cells follow their titles";
    }

    // "Auto Refresh..." opens the Auto Refresh Rate window; its scroll bar changes the interval
    // at once, in the window and in the dialog's title; Apply keeps "Append"; Cancel closes and
    // the interval stays.
    PostMessageA(dialog, WM_COMMAND, 504, 0);
    HWND rate = nullptr;
    ASSERT_TRUE(winharness::PumpUntil(
        [&] {
            return (rate = FindProcessWindow(tarvo.pi.dwProcessId, "DD_DLG_AUTOREFRESH",
                                             "Auto Refresh Rate")) != nullptr;
        },
        OPEN_BUDGET_MS))
        << ProcessWindows(tarvo.pi.dwProcessId);
    HWND bar = FindControl(rate, 134), current = FindControl(rate, 182);
    HWND append = FindControl(rate, 188), apply = FindControl(rate, 131);
    ASSERT_TRUE(bar && current && append && apply);
    EXPECT_EQ(Text(current), "2 seconds");
    for (int i = 0; i < 3; ++i)
        SendMessageA(rate, WM_HSCROLL, SB_PAGERIGHT, reinterpret_cast<LPARAM>(bar));
    EXPECT_EQ(Text(current), "32 seconds");
    EXPECT_NE(Text(dialog).find("(auto 32s)"), std::string::npos) << Text(dialog);
    SendMessageA(append, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageA(rate, WM_COMMAND, MAKEWPARAM(131, BN_CLICKED), reinterpret_cast<LPARAM>(apply));
    PostMessageA(rate, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(winharness::PumpUntil([&] { return !IsWindow(rate); }, DIALOG_BUDGET_MS));
    EXPECT_NE(Text(dialog).find("(auto 32s)"), std::string::npos) << Text(dialog);

    PostMessageA(dialog, WM_CLOSE, 0, 0);
    ASSERT_TRUE(winharness::PumpUntil([&] { return !IsWindow(dialog); }, DIALOG_BUDGET_MS));
    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
    std::string config = ShellReadFile(dir_ + "TARVO.CFG");
    size_t section = config.find("DLG:\"Queue List\"");
    ASSERT_NE(section, std::string::npos) << config;
    std::string kind = config.substr(section, config.find("\nDLG:", section + 1) - section);
    EXPECT_NE(kind.find("nosys"), std::string::npos) << kind;
    EXPECT_NE(kind.find("autoexpapp"), std::string::npos) << kind;
    EXPECT_NE(kind.find("refresh=32"), std::string::npos) << kind;
}

TEST_F(DialogProgram, DetailDialogsShowTheQueueManagersValues) {
    Script({"DEFINE QLOCAL(DLG.DEEP) MAXDEPTH(1234) DESCR('kept for the detail')"});
    std::string answer;
    ASSERT_TRUE(qm_.Admin("script", {"DISPLAY QMGR CMDLEVEL"}, &answer)) << answer;
    size_t at = answer.find("CMDLEVEL(");
    ASSERT_NE(at, std::string::npos) << answer;
    std::string level = answer.substr(at + 9, answer.find(')', at) - at - 9);
    Program tarvo;
    HWND main = nullptr;
    std::unique_ptr<RemoteTree> tree;
    ASSERT_NO_FATAL_FAILURE(StartConnected(tarvo, &main, &tree));
    ASSERT_TRUE(winharness::PumpUntil(
        [&] {
            return tree->Find({"The local one", "Queues", "DLG.DEEP"}).image >= 0;
        },
        DIALOG_BUDGET_MS));

    // The queue's detail dialog.
    HWND queue = Open(tarvo, main, *tree, {"The local one", "Queues", "DLG.DEEP"}, 533, "Queue");
    ASSERT_NE(queue, nullptr);
    HWND fields = GetDlgItem(queue, FIELDS_ID);
    ASSERT_NE(fields, nullptr);
    std::string depthLabel = FieldLabel("Queue", 15);
    std::string descLabel = FieldLabel("Queue", 2013);
    ASSERT_FALSE(depthLabel.empty());
    EXPECT_TRUE(winharness::PumpUntil([&] { return FieldValue(fields, depthLabel) == "1234"; },
                                      DIALOG_BUDGET_MS))
        << FieldValue(fields, depthLabel);
    EXPECT_EQ(FieldValue(fields, descLabel), "kept for the detail");
    EXPECT_EQ(FieldValue(fields, FieldLabel("Queue", 2016)), "DLG.DEEP");
    ShellShot(queue, "queue-detail");

    // The queue manager's, with its platform and command level.
    HWND qmgr = Open(tarvo, main, *tree, {"The local one"}, 542, "Queue Manager");
    ASSERT_NE(qmgr, nullptr);
    HWND qmFields = GetDlgItem(qmgr, FIELDS_ID);
    ASSERT_NE(qmFields, nullptr);
    std::string levelLabel = FieldLabel("Queue Manager", 31);
    std::string platformLabel = FieldLabel("Queue Manager", 32);
    ASSERT_FALSE(levelLabel.empty());
    ASSERT_FALSE(platformLabel.empty());
    EXPECT_TRUE(winharness::PumpUntil([&] { return FieldValue(qmFields, levelLabel) == level; },
                                      DIALOG_BUDGET_MS))
        << FieldValue(qmFields, levelLabel) << " against " << level;
    PCFInitAllDataSizes();
    FieldEntry* platform = PCFFindFieldDef(0, 0, PCFFindDefByTitle("Queue Manager")->fields, 32);
    ValueEntry* row = PCFFindValueEntry(platform->attribute->values, 11);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(FieldValue(qmFields, platformLabel), row->label);

    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
}

// Editing a queue in its detail dialog: the fields pane marks every value that differs from
// the queue manager's default local queue; a changed maximum depth and description reach the
// queue manager with Update; refused values show their message and send nothing.
class FieldsProgram : public DialogProgram {
  protected:
    // The queue's attribute in the queue manager's own display (the text between the
    // parentheses after the keyword).
    std::string Held(const std::string& queue, const std::string& keyword) {
        std::string answer;
        EXPECT_TRUE(qm_.Admin("script", {"DISPLAY QUEUE(" + queue + ") " + keyword}, &answer))
            << answer;
        size_t at = answer.find(" " + keyword + "(");
        if (at == std::string::npos) at = answer.find("\n" + keyword + "(");
        if (at == std::string::npos) return "<" + answer + ">";
        at += keyword.size() + 2;
        size_t end = answer.find(')', at);
        std::string value = answer.substr(at, end - at);
        if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
            value = value.substr(1, value.size() - 2);
        return value;
    }
    int LineOf(HWND fields, const std::string& label) { return FieldLineOf(fields, label); }
    void Activate(HWND fields, const std::string& label) {
        ActivateField(fields, label, DIALOG_BUDGET_MS);
    }
    HWND Editor(HWND fields) { return FieldEditor(fields); }
    void Type(HWND fields, const std::string& text) { TypeIntoField(fields, text); }
    void Press(HWND dialog, int id) {
        PostMessageA(dialog, WM_COMMAND, static_cast<WPARAM>(id),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
    }
    // Refreshes the dialog until every field differing from the default object is marked (the
    // default objects are read once the location has connected).
    bool WaitForMarks(HWND dialog, HWND fields, const std::string& label) {
        return winharness::PumpUntil(
            [&] {
                for (const FieldLine& f : Fields(fields))
                    if (f.label == label && f.marks.find('D') != std::string::npos) return true;
                // The next refresh once the last one has been answered.
                if (Text(dialog).find("waiting") == std::string::npos) Press(dialog, 1);
                return false;
            },
            DIALOG_BUDGET_MS);
    }
};

TEST_F(FieldsProgram, ADetailDialogMarksDifferencesAndChangesTheQueue) {
    Script({"DEFINE QLOCAL(DLG.EDIT) MAXDEPTH(1234) DESCR('before the change')"});
    Program tarvo;
    HWND main = nullptr;
    std::unique_ptr<RemoteTree> tree;
    ASSERT_NO_FATAL_FAILURE(StartConnected(tarvo, &main, &tree));
    ASSERT_TRUE(winharness::PumpUntil(
        [&] {
            return tree->Find({location_, "Queues", "DLG.EDIT"}).image >= 0 &&
                   tree->Find({location_, "Queues", "SYSTEM.DEFAULT.LOCAL.QUEUE"}).image >= 0;
        },
        DIALOG_BUDGET_MS));
    std::string depthLabel = FieldLabel("Queue", 15);
    std::string descLabel = FieldLabel("Queue", 2013);
    std::string nameLabel = FieldLabel("Queue", 2016);

    // The default local queue's own values, line by line.
    HWND defaults =
        Open(tarvo, main, *tree, {location_, "Queues", "SYSTEM.DEFAULT.LOCAL.QUEUE"}, 533, "Queue");
    ASSERT_NE(defaults, nullptr);
    HWND defaultFields = GetDlgItem(defaults, FIELDS_ID);
    ASSERT_TRUE(winharness::PumpUntil(
        [&] { return FieldValue(defaultFields, nameLabel) == "SYSTEM.DEFAULT.LOCAL.QUEUE"; },
        DIALOG_BUDGET_MS));
    std::vector<FieldLine> reference = Fields(defaultFields);
    PostMessageA(defaults, WM_CLOSE, 0, 0);
    ASSERT_TRUE(winharness::PumpUntil([&] { return !IsWindow(defaults); }, DIALOG_BUDGET_MS));

    HWND queue = Open(tarvo, main, *tree, {location_, "Queues", "DLG.EDIT"}, 533, "Queue");
    ASSERT_NE(queue, nullptr);
    HWND fields = GetDlgItem(queue, FIELDS_ID);
    ASSERT_NE(fields, nullptr);
    HWND status = GetDlgItem(queue, STATUS_ID);
    ASSERT_TRUE(winharness::PumpUntil([&] { return FieldValue(fields, depthLabel) == "1234"; },
                                      DIALOG_BUDGET_MS))
        << FieldValue(fields, depthLabel);

    // "Highlight difference from default": every line whose value is not the default local
    // queue's is marked, and no other (the name and the type always are).
    Press(queue, 735);
    ASSERT_TRUE(WaitForMarks(queue, fields, depthLabel)) << Text(status);
    std::vector<FieldLine> shown = Fields(fields);
    ASSERT_EQ(shown.size(), reference.size());
    std::string typeLabel = FieldLabel("Queue", 20);
    int marked = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        ASSERT_EQ(shown[i].label, reference[i].label);
        bool always = shown[i].label == nameLabel || shown[i].label == typeLabel;
        bool differs = always || shown[i].value != reference[i].value;
        EXPECT_EQ(shown[i].marks.find('D') != std::string::npos, differs)
            << shown[i].label << ": '" << shown[i].value << "' against '" << reference[i].value
            << "'";
        marked += differs;
    }
    EXPECT_GE(marked, 4);
    ShellShot(queue, "queue-fields");

    // The maximum depth and the description changed and sent with Update.
    ASSERT_NO_FATAL_FAILURE(Activate(fields, depthLabel));
    EXPECT_EQ(Text(Editor(fields)), "1234");
    ASSERT_NO_FATAL_FAILURE(Type(fields, "4321"));
    ASSERT_NO_FATAL_FAILURE(Activate(fields, descLabel));
    ASSERT_NO_FATAL_FAILURE(Type(fields, "changed in its detail dialog"));
    Press(queue, 551);
    ASSERT_TRUE(winharness::PumpUntil(
        [&] {
            return Held("DLG.EDIT", "MAXDEPTH") == "4321" &&
                   Held("DLG.EDIT", "DESCR") == "changed in its detail dialog";
        },
        DIALOG_BUDGET_MS))
        << Held("DLG.EDIT", "MAXDEPTH") << " " << Held("DLG.EDIT", "DESCR") << " | "
        << Text(status);

    // Refused values: the message in the status line, and nothing sent (a refresh issued
    // afterwards comes back while the queue manager still holds the values).
    struct Refused {
        std::string label, text, message;
    } refused[] = {
        {depthLabel, "0", "The value of '" + depthLabel + "' should be between 1 and 999999999."},
        {depthLabel, "deep", "Invalid value for field '" + depthLabel + "'."},
        {descLabel, std::string(65, 'd'), "Invalid value for field '" + descLabel + "'."},
        {nameLabel, "", "Please enter a valid value for '" + nameLabel + "'."},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.label + " = '" + r.text + "'");
        ASSERT_NO_FATAL_FAILURE(Activate(fields, r.label));
        std::string before = Text(Editor(fields));
        ASSERT_NO_FATAL_FAILURE(Type(fields, r.text));
        Press(queue, 551);
        EXPECT_TRUE(
            winharness::PumpUntil([&] { return Text(status) == r.message; }, DIALOG_BUDGET_MS))
            << Text(status);
        ASSERT_NO_FATAL_FAILURE(Type(fields, before));
        Press(queue, 1);
        ASSERT_TRUE(winharness::PumpUntil(
            [&] {
                std::string t = Text(status);
                return t != r.message && t != "Request sent..." &&
                       Text(queue).find("waiting") == std::string::npos;
            },
            DIALOG_BUDGET_MS))
            << Text(status);
        EXPECT_EQ(Held("DLG.EDIT", "MAXDEPTH"), "4321");
        EXPECT_EQ(Held("DLG.EDIT", "DESCR"), "changed in its detail dialog");
    }

    // The keys through the program's message loop: Tab moves to the next line that can be
    // edited, and Alt with the mnemonic issues Update.
    ASSERT_NO_FATAL_FAILURE(Activate(fields, depthLabel));
    int depthLine = Geometry(fields).active;
    std::vector<FieldLine> now = Fields(fields);
    int next = depthLine + 1;
    while (next < static_cast<int>(now.size()) &&
           now[static_cast<size_t>(next)].marks.find('R') != std::string::npos)
        next++;
    PostMessageA(Editor(fields), WM_KEYDOWN, VK_TAB, 1);
    EXPECT_TRUE(
        winharness::PumpUntil([&] { return Geometry(fields).active == next; }, DIALOG_BUDGET_MS))
        << Geometry(fields).active << " against " << next;
    ASSERT_NO_FATAL_FAILURE(Activate(fields, depthLabel));
    ASSERT_NO_FATAL_FAILURE(Type(fields, "2222"));
    PostMessageA(Editor(fields), WM_SYSKEYDOWN, 'U', 1 << 29);
    EXPECT_TRUE(winharness::PumpUntil([&] { return Held("DLG.EDIT", "MAXDEPTH") == "2222"; },
                                      DIALOG_BUDGET_MS))
        << Held("DLG.EDIT", "MAXDEPTH") << " | " << Text(status);

    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
}

// The default objects of other kinds and types than the local queue are read from the queue
// manager too: a default object's own dialog, highlighting the differences from its default,
// marks its name and type and nothing else (with no default object found nothing would be
// marked at all).
TEST_F(FieldsProgram, TheDefaultObjectOfEachKindAndTypeIsReadAndCompared) {
    Program tarvo;
    HWND main = nullptr;
    std::unique_ptr<RemoteTree> tree;
    ASSERT_NO_FATAL_FAILURE(StartConnected(tarvo, &main, &tree));
    struct Row {
        const char* group;
        const char* name;
        int command;
        const char* kind;
        int32_t nameParameter, typeParameter;
    } rows[] = {
        {"Queues", "SYSTEM.DEFAULT.MODEL.QUEUE", 533, "Queue", 2016, 20},
        {"Channels", "SYSTEM.DEF.SVRCONN", 537, "Channel", 3501, 1511},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(winharness::PumpUntil(
            [&] {
                return tree->Find({location_, r.group, r.name}).image >= 0;
            },
            DIALOG_BUDGET_MS));
        HWND dialog = Open(tarvo, main, *tree, {location_, r.group, r.name}, r.command, r.kind);
        ASSERT_NE(dialog, nullptr);
        HWND fields = GetDlgItem(dialog, FIELDS_ID);
        std::string nameLabel = FieldLabel(r.kind, r.nameParameter);
        std::string typeLabel = FieldLabel(r.kind, r.typeParameter);
        ASSERT_TRUE(winharness::PumpUntil([&] { return FieldValue(fields, nameLabel) == r.name; },
                                          DIALOG_BUDGET_MS));
        Press(dialog, 735);
        ASSERT_TRUE(WaitForMarks(dialog, fields, nameLabel)) << Text(GetDlgItem(dialog, STATUS_ID));
        std::vector<std::string> marked;
        for (const FieldLine& f : Fields(fields))
            if (f.marks.find('D') != std::string::npos) marked.push_back(f.label);
        EXPECT_EQ(marked, (std::vector<std::string>{nameLabel, typeLabel}));
        PostMessageA(dialog, WM_CLOSE, 0, 0);
        ASSERT_TRUE(winharness::PumpUntil([&] { return !IsWindow(dialog); }, DIALOG_BUDGET_MS));
    }
    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
}

// The keys as the operator presses them. Ctrl+A and Ctrl+D typed in a field of the queue list
// stay in the field; in the main window they keep their commands (Add Location, Delete
// Location), and the question to delete a location has No as its default, so a habitual
// Ctrl+D and Enter deletes nothing.
TEST_F(FieldsProgram, TheMainWindowsKeysStayInTheMainWindow) {
    QueueListSession s;
    ASSERT_NO_FATAL_FAILURE(StartWithQueueList(&s));
    DWORD pid = s.tarvo.pi.dwProcessId;
    HWND fields = GetDlgItem(GetDlgItem(s.dialog, FIELDS_PANE_ID), FIELDS_ID);
    ASSERT_NE(fields, nullptr);
    std::string name = FieldLabel("Queue List", 2016);
    ASSERT_NO_FATAL_FAILURE(Activate(fields, name));
    HWND editor = Editor(fields);
    ASSERT_TRUE(FocusForKeys(editor, DIALOG_BUDGET_MS));
    PressKey('A', {VK_CONTROL});
    PressKey('D', {VK_CONTROL});
    PressKey(VK_END);
    PressKey(VK_HOME, {VK_SHIFT});
    TypeKeys("KEYS.STAY");
    EXPECT_TRUE(
        winharness::PumpUntil([&] { return Text(editor) == "KEYS.STAY"; }, DIALOG_BUDGET_MS))
        << "'" << Text(editor) << "'\n"
        << ProcessWindows(pid);
    EXPECT_EQ(FindProcessWindow(pid, nullptr, "Add Location"), nullptr);
    EXPECT_EQ(FindProcessWindow(pid, "#32770", "Confirmation"), nullptr);

    HWND view = GetDlgItem(s.main, 10);
    ASSERT_TRUE(s.tree->Select({location_}));
    ASSERT_TRUE(FocusForKeys(view, DIALOG_BUDGET_MS));
    PressKey('A', {VK_CONTROL});
    HWND add = nullptr;
    ASSERT_TRUE(winharness::PumpUntil(
        [&] { return (add = FindProcessWindow(pid, nullptr, "Add Location")) != nullptr; },
        DIALOG_BUDGET_MS))
        << ProcessWindows(pid);
    PostMessageA(add, WM_CLOSE, 0, 0);
    ASSERT_TRUE(winharness::PumpUntil([&] { return !IsWindow(add); }, DIALOG_BUDGET_MS));
    ASSERT_TRUE(FocusForKeys(view, DIALOG_BUDGET_MS));
    PressKey('D', {VK_CONTROL});
    HWND box = nullptr;
    ASSERT_TRUE(winharness::PumpUntil(
        [&] { return (box = FindProcessWindow(pid, "#32770", "Confirmation")) != nullptr; },
        DIALOG_BUDGET_MS))
        << ProcessWindows(pid);
    HWND no = GetDlgItem(box, IDNO);
    ASSERT_NE(no, nullptr);
    EXPECT_EQ(GetWindowLongA(no, GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    ASSERT_TRUE(FocusForKeys(box, DIALOG_BUDGET_MS));
    PressKey(VK_RETURN);
    ASSERT_TRUE(winharness::PumpUntil([&] { return !IsWindow(box); }, DIALOG_BUDGET_MS));
    EXPECT_EQ(s.tree->Find({location_}).image, 1) << "Ctrl+D and Enter deleted nothing";

    PostMessageA(s.main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(s.tarvo.Ended(CONNECT_BUDGET_MS));
}

// "Put message..." and "Load/Unload messages..." of a list's right-click menu open their
// windows with the selected queue.
TEST_F(DialogProgram, AListsMessageToolCommandsAnswer) {
    Script({"DEFINE QLOCAL(DLG.TOOLS)"});
    QueueListSession s;
    ASSERT_NO_FATAL_FAILURE(StartWithQueueList(&s));
    DWORD pid = s.tarvo.pi.dwProcessId;
    RemoteLines lines(pid, s.dialog);
    std::vector<std::string> shown = ExpectHeldQueues(lines, "DLG.TOOLS");
    ASSERT_FALSE(HasFailure());
    int at = static_cast<int>(std::find(shown.begin(), shown.end(), "DLG.TOOLS") - shown.begin());
    ASSERT_NO_FATAL_FAILURE(SelectLines(s.dialog, static_cast<int>(shown.size()), {at}));

    // Each command as its item of the list's right-click menu sends it.
    struct Row {
        WPARAM command;
        const char* title;
    } rows[] = {
        {641, "JXPUT from 'QM1'"},
        {731, "Queue Load/Unload from 'QM1'"},
    };
    for (const Row& row : rows) {
        PostMessageA(s.dialog, WM_COMMAND, row.command, 0);
        HWND window = nullptr;
        ASSERT_TRUE(winharness::PumpUntil(
            [&] { return (window = FindProcessWindow(pid, nullptr, row.title)) != nullptr; },
            DIALOG_BUDGET_MS))
            << row.command << " answered nothing\n"
            << ProcessWindows(pid);
        EXPECT_EQ(Text(FindControl(window, 171)), "DLG.TOOLS") << row.title;
        PostMessageA(window, WM_CLOSE, 0, 0);
        ASSERT_TRUE(winharness::PumpUntil([&] { return !IsWindow(window); }, DIALOG_BUDGET_MS));
    }

    PostMessageA(s.main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(s.tarvo.Ended(CONNECT_BUDGET_MS));
}

// The event list and the console refreshed from the main window, with a queue manager named or
// not, are answered by the event monitor (QM1 has no event queue; the console holds only the
// program's start, which no location owns); no status names an empty queue manager and queue.
// The commands that name no location reach the background worker.
TEST_F(FieldsProgram, TheEventListAndTheConsoleAreAnsweredByTheEventMonitor) {
    Program tarvo;
    HWND main = nullptr;
    std::unique_ptr<RemoteTree> tree;
    ASSERT_NO_FATAL_FAILURE(StartConnected(tarvo, &main, &tree));
    struct Row {
        int command;
        const char* kind;
        const char* qm; // typed into the queue manager name field first, or null
        std::string answer;
    } rows[] = {
        {679, "Event List", nullptr, "No matching Event Queue found."},
        {679, "Event List", "QM1", "No matching Event Queue found."},
        {682, "Console", "QM1", "No matching Queue Manager found."},
        // The saved dialogs' list, served by the same worker, answers (none is saved).
        {690, "Predefined Dialog List", nullptr, "No matching dialog found"},
    };
    for (const Row& row : rows) {
        PostMessageA(main, WM_COMMAND, static_cast<WPARAM>(row.command), 0);
        HWND dialog = nullptr;
        ASSERT_TRUE(winharness::PumpUntil(
            [&] {
                dialog = FindProcessWindow(tarvo.pi.dwProcessId, "TARVO_COMMAND", row.kind);
                return dialog != nullptr;
            },
            OPEN_BUDGET_MS))
            << row.kind << "\n"
            << ProcessWindows(tarvo.pi.dwProcessId);
        HWND fields = GetDlgItem(GetDlgItem(dialog, FIELDS_PANE_ID), FIELDS_ID);
        if (row.qm) {
            std::string label = FieldLabel(row.kind, 2015);
            ASSERT_FALSE(label.empty()) << row.kind;
            ASSERT_NO_FATAL_FAILURE(Activate(fields, label));
            HWND editor = Editor(fields);
            ASSERT_TRUE(FocusForKeys(editor, DIALOG_BUDGET_MS));
            TypeKeys(row.qm);
            ASSERT_TRUE(winharness::PumpUntil([&] { return Text(editor) == row.qm; },
                                              DIALOG_BUDGET_MS));
        }
        Press(dialog, 1);
        HWND status = GetDlgItem(dialog, STATUS_ID);
        std::string shown;
        EXPECT_TRUE(winharness::PumpUntil(
            [&] { return (shown = Text(status)) == row.answer; }, DIALOG_BUDGET_MS))
            << row.kind << " " << (row.qm ? row.qm : "") << ": '" << shown << "'";
        EXPECT_EQ(shown.find("Error putting to /"), std::string::npos);
        PostMessageA(dialog, WM_CLOSE, 0, 0);
        ASSERT_TRUE(winharness::PumpUntil([&] { return !IsWindow(dialog); }, DIALOG_BUDGET_MS));
    }
    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
}

// The program's own lists opened from the menu (they belong to no location) show what they
// hold at once, without a Refresh: the console its entry of the program's start, the event
// list and the saved dialogs' list the event monitor's and the worker's answers.
TEST_F(FieldsProgram, TheProgramsOwnListsShowWhatTheyHoldAsTheyOpen) {
    Program tarvo;
    HWND main = nullptr;
    std::unique_ptr<RemoteTree> tree;
    ASSERT_NO_FATAL_FAILURE(StartConnected(tarvo, &main, &tree));
    DWORD pid = tarvo.pi.dwProcessId;
    struct Row {
        int command;
        const char* kind;
        const char* answer; // the status the refresh shows, or null for a list with lines
    } rows[] = {
        {682, "Console", nullptr},
        {679, "Event List", "No matching Event Queue found."},
        {690, "Predefined Dialog List", "No matching dialog found"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        PostMessageA(main, WM_COMMAND, static_cast<WPARAM>(row.command), 0);
        HWND dialog = nullptr;
        ASSERT_TRUE(winharness::PumpUntil(
            [&] { return (dialog = FindProcessWindow(pid, "TARVO_COMMAND", row.kind)) != nullptr; },
            OPEN_BUDGET_MS))
            << ProcessWindows(pid);
        HWND status = GetDlgItem(dialog, STATUS_ID);
        RemoteLines lines(pid, dialog);
        EXPECT_TRUE(winharness::PumpUntil(
            [&] { return row.answer ? Text(status) == row.answer : !lines.Lines().empty(); },
            DIALOG_BUDGET_MS))
            << "'" << Text(status) << "' " << ::testing::PrintToString(lines.Lines());
        if (row.command == 682) ShellShot(dialog, "console-at-once");
        PostMessageA(dialog, WM_CLOSE, 0, 0);
        ASSERT_TRUE(winharness::PumpUntil([&] { return !IsWindow(dialog); }, DIALOG_BUDGET_MS));
    }
    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
}

// The print preview of a queue list shows its sheets also where no printer is installed: on
// the paper of the locale, the print dialog saying there is no printer.
TEST_F(DialogProgram, ThePrintPreviewShowsTheSheetsWithoutAPrinter) {
    std::vector<std::string> lines;
    for (int i = 0; i < 60; ++i)
        lines.push_back("DEFINE QLOCAL(PRV.QUEUE." + std::to_string(100 + i) + ")");
    Script(lines);
    QueueListSession s;
    ASSERT_NO_FATAL_FAILURE(StartWithQueueList(&s));
    DWORD pid = s.tarvo.pi.dwProcessId;
    RemoteLines shown(pid, s.dialog);
    ExpectHeldQueues(shown, "PRV.QUEUE.100");
    ASSERT_FALSE(HasFailure());
    PostMessageA(s.dialog, WM_COMMAND, 655, 0); // "Print..."
    HWND print = nullptr;
    ASSERT_TRUE(winharness::PumpUntil(
        [&] { return (print = FindProcessWindow(pid, nullptr, "Print")) != nullptr; },
        DIALOG_BUDGET_MS))
        << ProcessWindows(pid);
    HWND details = FindControl(print, 197);
    ASSERT_NE(details, nullptr);
    ASSERT_TRUE(winharness::PumpUntil([&] { return !Text(details).empty(); }, DIALOG_BUDGET_MS));
    bool printer = Text(details).rfind("Printer:", 0) == 0;
    if (!printer) {
        EXPECT_NE(Text(FindControl(print, 103)).find("No printer: the preview shows"),
                  std::string::npos)
            << Text(details) << " | " << Text(FindControl(print, 103));
    }
    PostMessageA(print, WM_COMMAND, 193, 0); // "Print Preview..."
    HWND preview = nullptr;
    ASSERT_TRUE(winharness::PumpUntil(
        [&] {
            return (preview = FindProcessWindow(pid, nullptr, "KELVARIN Print Preview")) != nullptr;
        },
        DIALOG_BUDGET_MS));
    // "Two across" (the first opening's fit): the first sheet's paper shows white inside its
    // grey cell.
    RECT client;
    GetClientRect(preview, &client);
    int cell = client.right / 2;
    POINT sheet = {cell / 2, cell / 2};
    EXPECT_TRUE(winharness::PumpUntil(
        [&] { return PixelOf(preview, sheet.x, sheet.y) == RGB(255, 255, 255); },
        DIALOG_BUDGET_MS))
        << "the preview shows no sheet: " << std::hex << PixelOf(preview, sheet.x, sheet.y);
    EXPECT_TRUE(ShowsMoreThanOneColour(preview, {cell / 8, cell / 8, cell - cell / 8, cell}))
        << "the sheet holds the list";
    ShellShot(preview, "tarvo-print-preview");
    PostMessageA(preview, WM_CLOSE, 0, 0);
    PostMessageA(print, WM_COMMAND, 2, 0);
    ASSERT_TRUE(winharness::PumpUntil([&] { return !IsWindow(print); }, DIALOG_BUDGET_MS));
    PostMessageA(s.main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(s.tarvo.Ended(CONNECT_BUDGET_MS));
}

class MainframeDialogProgram : public DialogProgram {
  protected:
    MainframeDialogProgram() {
        qmName_ = "QMZ1";
        platform_ = 1;
        config_ = MainframeDialogConfig;
        location_ = "The mainframe";
    }
};

// The queue list and a queue's detail dialog of a mainframe location: the commands go as
// script text, the script server's reply lines come back as the same records the dialogs read.
TEST_F(MainframeDialogProgram, TheDialogsFillThroughTheScriptServer) {
    Script({"DEFINE QLOCAL(ZDLG.ONE) MAXDEPTH(4321) DESCR('on the mainframe')",
            "DEFINE QLOCAL(ZDLG.TWO)"});
    Program tarvo;
    HWND main = nullptr;
    std::unique_ptr<RemoteTree> tree;
    ASSERT_NO_FATAL_FAILURE(StartConnected(tarvo, &main, &tree));

    HWND list = Open(tarvo, main, *tree, {location_}, 534, "Queue List");
    ASSERT_NE(list, nullptr);
    RemoteLines lines(tarvo.pi.dwProcessId, list);
    ASSERT_NO_FATAL_FAILURE(ExpectTemplateColumns(lines, "Queue List"));
    ExpectHeldQueues(lines, "ZDLG.ONE");
    ASSERT_FALSE(HasFailure()) << Text(list) << ": " << Text(GetDlgItem(list, STATUS_ID));
    // The queue's own cells are its values on the queue manager: its maximum depth and its
    // description where the template shows them.
    std::string titles, line;
    ASSERT_TRUE(lines.Line(-1, &titles));
    for (const std::string& l : lines.Lines())
        if (Split(l)[0] == "ZDLG.ONE") line = l;
    std::vector<std::string> heads = Split(titles), cells = Split(line);
    PCFInitAllDataSizes();
    DialogTemplate* queueTempl = PCFFindDefByTitle("Queue");
    ASSERT_NE(queueTempl, nullptr);
    int checked = 0;
    for (const auto& [parameter, value] :
         std::vector<std::pair<int32_t, std::string>>{{15, "4321"}, {2013, "on the mainframe"}}) {
        FieldEntry* f = PCFFindFieldDef(0, 0, queueTempl->fields, parameter);
        ASSERT_TRUE(f && f->attribute);
        for (size_t i = 0; i < heads.size() && i < cells.size(); ++i) {
            const AttributeDef* a = f->attribute;
            if (heads[i] == (a->label ? a->label : "") ||
                heads[i] == (a->columnTitle ? a->columnTitle : "")) {
                EXPECT_EQ(cells[i], value) << titles << "\n" << line;
                checked++;
            }
        }
    }
    EXPECT_GE(checked, 1) << titles;
    // (Closed first: the list's title would also be taken for the queue's dialog.)
    PostMessageA(list, WM_CLOSE, 0, 0);
    ASSERT_TRUE(winharness::PumpUntil([&] { return !IsWindow(list); }, DIALOG_BUDGET_MS));

    ASSERT_TRUE(WaitForQueue(*tree, "ZDLG.ONE"));
    HWND queue = Open(tarvo, main, *tree, {location_, "Queues", "ZDLG.ONE"}, 533, "Queue");
    ASSERT_NE(queue, nullptr);
    HWND fields = GetDlgItem(queue, FIELDS_ID);
    ASSERT_NE(fields, nullptr);
    std::string depthLabel = FieldLabel("Queue", 15);
    ASSERT_FALSE(depthLabel.empty());
    EXPECT_TRUE(winharness::PumpUntil([&] { return FieldValue(fields, depthLabel) == "4321"; },
                                      DIALOG_BUDGET_MS))
        << FieldValue(fields, depthLabel);
    EXPECT_EQ(FieldValue(fields, FieldLabel("Queue", 2013)), "on the mainframe");
    EXPECT_EQ(FieldValue(fields, FieldLabel("Queue", 2016)), "ZDLG.ONE");

    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
}

// Work on the selection of a list and on two queue managers: QM1 and QM2 (platform 3) run in
// one data directory, so that the program reaches both; confirmations are off. (The dialog
// settings that follow a location are that location's.)
const char* TwoQmConfig =
    "AP:\nver=702\nmonitor\nmainobjs\nobjr=1\nnconfirms\n"
    "QM:QM1 \"The local one\" 11 710\nrq=SYSTEM.DEFAULT.MODEL.QUEUE\nauto\nobjd\n"
    "DLG:\"Queue List\"\nrefresh=2\nbuttons fields filter tl\n"
    "DLG:\"Channel List\"\nrefresh=2\nbuttons fields filter tl\n"
    "QM:QM2 \"The partner\" 3 710\nrq=SYSTEM.DEFAULT.MODEL.QUEUE\nauto\nobjd\n";

class EditProgram : public FieldsProgram {
  protected:
    EditProgram() { config_ = TwoQmConfig; }
    void SetUp() override {
        FieldsProgram::SetUp();
        qm2_.ShareDir(qm_);
        ASSERT_TRUE(qm2_.Start("QM2", "", 3)) << qm2_.Error();
    }
    void TearDown() override {
        qm2_.Stop();
        FieldsProgram::TearDown();
    }
    // Starts the program and waits until both locations are connected.
    void StartBoth(Program& tarvo, HWND* main, std::unique_ptr<RemoteTree>* tree) {
        ASSERT_NO_FATAL_FAILURE(StartConnected(tarvo, main, tree));
        ASSERT_TRUE(winharness::PumpUntil([&] { return (*tree)->Find({"The partner"}).image == 1; },
                                          DIALOG_BUDGET_MS));
    }
    void Script2(const std::vector<std::string>& lines) {
        std::string answer;
        ASSERT_TRUE(qm2_.Admin("script", lines, &answer)) << answer;
    }
    // A visible dialog of the kind other than the ones given.
    HWND NewDialog(DWORD pid, const std::string& kind, const std::vector<HWND>& not_) {
        HWND found = nullptr;
        EXPECT_TRUE(winharness::PumpUntil(
            [&] {
                for (HWND w : ProgramDialogs(pid, kind))
                    if (std::find(not_.begin(), not_.end(), w) == not_.end()) found = w;
                return found != nullptr;
            },
            OPEN_BUDGET_MS))
            << kind << "\n"
            << ProcessWindows(pid);
        return found;
    }
    static HWND ListOf(HWND dialog) {
        return GetDlgItem(GetDlgItem(dialog, LIST_PANE_ID), LIST_ID);
    }
    // Selects exactly the lines of the list that show these names (first cells).
    bool Select(HWND dialog, RemoteLines& lines, const std::set<std::string>& names) {
        HWND list = ListOf(dialog);
        std::vector<std::string> shown = Names(lines.Lines());
        if (!shown.empty())
            SendMessageA(list, LB_SELITEMRANGE, FALSE, MAKELPARAM(0, shown.size() - 1));
        int count = 0;
        for (size_t i = 0; i < shown.size(); ++i)
            if (names.count(shown[i])) {
                SendMessageA(list, LB_SELITEMRANGE, TRUE, MAKELPARAM(i, i));
                ++count;
            }
        return count == static_cast<int>(names.size()) &&
               SendMessageA(list, LB_GETSELCOUNT, 0, 0) == count;
    }
    bool Shows(RemoteLines& lines, const std::string& name) {
        std::vector<std::string> shown = Names(lines.Lines());
        return std::find(shown.begin(), shown.end(), name) != shown.end();
    }
    // The queue's detail dialog opened from the list with "Open...", filled from the queue
    // manager; the name typed over and the depth changed, then created.
    void CreateLike(Program& tarvo, HWND list, RemoteLines& lines, const std::string& from,
                    const std::string& name, const std::string& depth) {
        ASSERT_TRUE(
            winharness::PumpUntil([&] { return Select(list, lines, {from}); }, DIALOG_BUDGET_MS))
            << from;
        Press(list, 517);
        HWND queue = NewDialog(tarvo.pi.dwProcessId, "Queue", {list});
        ASSERT_NE(queue, nullptr);
        HWND fields = GetDlgItem(queue, FIELDS_ID);
        std::string nameLabel = FieldLabel("Queue", 2016), depthLabel = FieldLabel("Queue", 15);
        std::string fromDepth = Held(from, "MAXDEPTH");
        ASSERT_TRUE(winharness::PumpUntil(
            [&] {
                return FieldValue(fields, nameLabel) == from &&
                       FieldValue(fields, depthLabel) == fromDepth;
            },
            DIALOG_BUDGET_MS))
            << FieldValue(fields, nameLabel) << " " << FieldValue(fields, depthLabel);
        ASSERT_NO_FATAL_FAILURE(Activate(fields, nameLabel));
        ASSERT_NO_FATAL_FAILURE(Type(fields, name));
        ASSERT_NO_FATAL_FAILURE(Activate(fields, depthLabel));
        ASSERT_NO_FATAL_FAILURE(Type(fields, depth));
        Press(queue, 552);
        // (Asked for its depth only once the queue manager holds it.)
        ASSERT_TRUE(winharness::PumpUntil(
            [&] { return HeldQueues().count(name) && Held(name, "MAXDEPTH") == depth; },
            DIALOG_BUDGET_MS))
            << Held(name, "MAXDEPTH") << " | " << Text(GetDlgItem(queue, STATUS_ID));
        PostMessageA(queue, WM_CLOSE, 0, 0);
        ASSERT_TRUE(winharness::PumpUntil([&] { return !IsWindow(queue); }, DIALOG_BUDGET_MS));
    }
    JxtWinQmgr qm2_;
};

// A local queue defined like the default local queue from the queue list, changed in its
// detail dialog, copied, and both deleted by one selection.
TEST_F(EditProgram, DefineLikeCopyAndDeleteFromTheQueueList) {
    Program tarvo;
    HWND main = nullptr;
    std::unique_ptr<RemoteTree> tree;
    ASSERT_NO_FATAL_FAILURE(StartConnected(tarvo, &main, &tree));
    HWND list = Open(tarvo, main, *tree, {location_}, 534, "Queue List");
    ASSERT_NE(list, nullptr);
    RemoteLines lines(tarvo.pi.dwProcessId, list);
    ASSERT_TRUE(winharness::PumpUntil([&] { return Shows(lines, "SYSTEM.DEFAULT.LOCAL.QUEUE"); },
                                      DIALOG_BUDGET_MS));

    ASSERT_NO_FATAL_FAILURE(
        CreateLike(tarvo, list, lines, "SYSTEM.DEFAULT.LOCAL.QUEUE", "EDB.LIKE", "777"));
    // Defined like the default: its other attributes are the default's.
    EXPECT_EQ(Held("EDB.LIKE", "DESCR"), Held("SYSTEM.DEFAULT.LOCAL.QUEUE", "DESCR"));
    EXPECT_EQ(Held("EDB.LIKE", "MAXMSGL"), Held("SYSTEM.DEFAULT.LOCAL.QUEUE", "MAXMSGL"));

    // Its maximum depth and description changed in its own detail dialog, opened from the list.
    ASSERT_TRUE(
        winharness::PumpUntil([&] { return Select(list, lines, {"EDB.LIKE"}); }, DIALOG_BUDGET_MS));
    Press(list, 517);
    HWND like = NewDialog(tarvo.pi.dwProcessId, "Queue", {list});
    ASSERT_NE(like, nullptr);
    HWND likeFields = GetDlgItem(like, FIELDS_ID);
    std::string depthLabel = FieldLabel("Queue", 15), descLabel = FieldLabel("Queue", 2013);
    ASSERT_TRUE(winharness::PumpUntil(
        [&] {
            return FieldValue(likeFields, FieldLabel("Queue", 2016)) == "EDB.LIKE" &&
                   FieldValue(likeFields, depthLabel) == "777";
        },
        DIALOG_BUDGET_MS));
    ASSERT_NO_FATAL_FAILURE(Activate(likeFields, depthLabel));
    ASSERT_NO_FATAL_FAILURE(Type(likeFields, "779"));
    ASSERT_NO_FATAL_FAILURE(Activate(likeFields, descLabel));
    ASSERT_NO_FATAL_FAILURE(Type(likeFields, "the original"));
    Press(like, 551);
    ASSERT_TRUE(winharness::PumpUntil(
        [&] {
            return Held("EDB.LIKE", "MAXDEPTH") == "779" &&
                   Held("EDB.LIKE", "DESCR") == "the original";
        },
        DIALOG_BUDGET_MS))
        << Held("EDB.LIKE", "MAXDEPTH") << " " << Held("EDB.LIKE", "DESCR") << " | "
        << Text(GetDlgItem(like, STATUS_ID));
    PostMessageA(like, WM_CLOSE, 0, 0);
    ASSERT_TRUE(winharness::PumpUntil([&] { return !IsWindow(like); }, DIALOG_BUDGET_MS));

    // Copied from the changed queue.
    ASSERT_NO_FATAL_FAILURE(CreateLike(tarvo, list, lines, "EDB.LIKE", "EDB.COPY", "778"));
    EXPECT_EQ(Held("EDB.COPY", "DESCR"), "the original");

    // Both deleted with one press on the selection of the two.
    ASSERT_TRUE(winharness::PumpUntil(
        [&] {
            return Select(list, lines, {"EDB.LIKE", "EDB.COPY"});
        },
        DIALOG_BUDGET_MS));
    Press(list, 520);
    ASSERT_TRUE(winharness::PumpUntil(
        [&] {
            std::set<std::string> held = HeldQueues();
            return !held.count("EDB.LIKE") && !held.count("EDB.COPY");
        },
        DIALOG_BUDGET_MS))
        << Text(GetDlgItem(list, STATUS_ID));
    ASSERT_TRUE(winharness::PumpUntil([&] { return !Shows(lines, "EDB.COPY"); }, DIALOG_BUDGET_MS));
    EXPECT_TRUE(HeldQueues().count("SYSTEM.DEFAULT.LOCAL.QUEUE"));

    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
}

// A sender channel to QM2 started and stopped from the channel list: its status on the queue
// manager follows, and so does the channel's status list in the program, which is refreshed
// after the stop without being asked ("Auto update lists").
TEST_F(EditProgram, StartAndStopAChannelFromTheChannelList) {
    config_ = std::string("AP:\npo3=10\n") + (TwoQmConfig + 4);
    Script2({"DEFINE CHANNEL(EDB.SENDER) CHLTYPE(RCVR) TRPTYPE(TCP)"});
    Script({"DEFINE QLOCAL(EDB.XMIT) USAGE(XMITQ)",
            "DEFINE CHANNEL(EDB.SENDER) CHLTYPE(SDR) TRPTYPE(TCP) CONNAME('127.0.0.1(" +
                std::to_string(qm2_.Port()) + ")') XMITQ(EDB.XMIT)"});
    auto raw = [&] {
        std::string answer;
        qm_.Admin("script", {"DISPLAY CHSTATUS(EDB.SENDER)"}, &answer);
        return answer;
    };
    auto status = [&] {
        std::string answer = raw();
        size_t at = answer.find(" STATUS(");
        if (at == std::string::npos) at = answer.find("\nSTATUS(");
        return at == std::string::npos ? std::string("none")
                                       : answer.substr(at + 8, answer.find(')', at) - at - 8);
    };
    ASSERT_EQ(status(), "none");
    Program tarvo;
    HWND main = nullptr;
    std::unique_ptr<RemoteTree> tree;
    ASSERT_NO_FATAL_FAILURE(StartConnected(tarvo, &main, &tree));
    HWND list = Open(tarvo, main, *tree, {location_}, 536, "Channel List");
    ASSERT_NE(list, nullptr);
    RemoteLines lines(tarvo.pi.dwProcessId, list);
    ASSERT_TRUE(winharness::PumpUntil([&] { return Select(list, lines, {"EDB.SENDER"}); },
                                      DIALOG_BUDGET_MS));
    Press(list, 555); // "S&tart" on the selection
    std::string said;
    ASSERT_TRUE(winharness::PumpUntil(
        [&] {
            if (said.empty()) said = Text(GetDlgItem(list, STATUS_ID));
            return status() == "RUNNING";
        },
        DIALOG_BUDGET_MS))
        << status() << " | " << said << " | " << raw();
    // "&Status..." opens the status list of the selected channel: running.
    ASSERT_TRUE(winharness::PumpUntil([&] { return Select(list, lines, {"EDB.SENDER"}); },
                                      DIALOG_BUDGET_MS));
    Press(list, 614);
    HWND statusList = NewDialog(tarvo.pi.dwProcessId, "Channel Status List", {list});
    ASSERT_NE(statusList, nullptr);
    RemoteLines statusLines(tarvo.pi.dwProcessId, statusList);
    auto shown = [&] {
        for (const std::string& l : statusLines.Lines())
            if (!Split(l).empty() && Split(l)[0] == "EDB.SENDER") return l;
        return std::string();
    };
    ASSERT_TRUE(winharness::PumpUntil(
        [&] { return shown().find("\tRunning") != std::string::npos; }, DIALOG_BUDGET_MS))
        << shown() << " | " << Text(GetDlgItem(statusList, STATUS_ID));
    // "Start/Sto&p..." opens the stop dialog for the selected channel, which stops it.
    ASSERT_TRUE(winharness::PumpUntil([&] { return Select(list, lines, {"EDB.SENDER"}); },
                                      DIALOG_BUDGET_MS));
    Press(list, 556);
    HWND stop = NewDialog(tarvo.pi.dwProcessId, "Start/Stop Channel", {list, statusList});
    ASSERT_NE(stop, nullptr);
    // Stopped: the queue manager reports it stopped, or keeps no status for it any more.
    ASSERT_TRUE(winharness::PumpUntil([&] { return status() == "STOPPED" || status() == "none"; },
                                      DIALOG_BUDGET_MS))
        << status() << " | " << Text(GetDlgItem(stop, STATUS_ID));
    // The status list follows by itself: the channel no longer shows running.
    ASSERT_TRUE(winharness::PumpUntil(
        [&] { return shown().find("\tRunning") == std::string::npos; }, DIALOG_BUDGET_MS))
        << shown() << " | " << Text(GetDlgItem(statusList, STATUS_ID));

    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
}

// One queue list over QM1 and QM2: QM2 ticked in the queue manager list adds its queues to
// QM1's, and the refresh asks both.
TEST_F(EditProgram, AQueueListOverTwoQueueManagersAtOnce) {
    // Without the queue list's automatic refresh: QM2's list is asked for only when the test
    // asks, so that the list shown again below can be the one fetched before a queue was added.
    // An automatic refresh while QM2 is still ticked would fetch it anew.
    const std::string autoRefresh = "DLG:\"Queue List\"\nrefresh=2\n";
    size_t at = config_.find(autoRefresh);
    ASSERT_NE(at, std::string::npos);
    config_.replace(at, autoRefresh.size(), "DLG:\"Queue List\"\n");
    Script({"DEFINE QLOCAL(EDB.ON.QM1)"});
    Script2({"DEFINE QLOCAL(EDB.ON.QM2)"});
    Program tarvo;
    HWND main = nullptr;
    std::unique_ptr<RemoteTree> tree;
    ASSERT_NO_FATAL_FAILURE(StartBoth(tarvo, &main, &tree));
    HWND list = Open(tarvo, main, *tree, {location_}, 534, "Queue List");
    ASSERT_NE(list, nullptr);
    RemoteLines lines(tarvo.pi.dwProcessId, list);
    auto contains = [&](const std::string& part) {
        for (const std::string& l : lines.Lines())
            if (l.find(part) != std::string::npos) return true;
        return false;
    };
    HWND refresh = GetDlgItem(list, 1);
    ASSERT_NE(refresh, nullptr);
    EXPECT_EQ(Text(refresh), "&Refresh");
    Press(list, 1);
    ASSERT_TRUE(winharness::PumpUntil([&] { return contains("EDB.ON.QM1"); }, DIALOG_BUDGET_MS))
        << Text(list) << " | " << Text(GetDlgItem(list, STATUS_ID));
    EXPECT_FALSE(contains("EDB.ON.QM2"));

    // The queue manager list (a pane of the dialog, shown with "Show Queue Manager List"): QM1's
    // line, then QM2's; the tick of QM2 pressed with the keys.
    HWND qmList = FindControl(list, 33);
    ASSERT_NE(qmList, nullptr) << "the queue manager list";
    RECT pane = {};
    Press(list, 780);
    ASSERT_TRUE(winharness::PumpUntil(
        [&] { return GetWindowRect(qmList, &pane) && pane.right - pane.left > 1; },
        DIALOG_BUDGET_MS));
    HWND rows = GetWindow(qmList, GW_CHILD);
    while (rows && !IsWindowVisible(rows))
        rows = GetWindow(rows, GW_HWNDNEXT);
    ASSERT_NE(rows, nullptr);
    for (WPARAM key : {WPARAM(VK_DOWN), WPARAM(VK_DOWN)})
        PostMessageA(rows, WM_KEYDOWN, key, 0);
    PostMessageA(rows, WM_KEYDOWN, VK_SPACE, 0);
    PostMessageA(rows, WM_KEYUP, VK_SPACE, 0);
    ASSERT_TRUE(winharness::PumpUntil([&] { return contains("EDB.ON.QM2"); }, DIALOG_BUDGET_MS))
        << ::testing::PrintToString(lines.Lines());
    EXPECT_TRUE(contains("EDB.ON.QM1")) << "both queue managers' queues";
    EXPECT_EQ(Text(refresh), "&Refresh All");
    // "Refresh All" asks both.
    Script({"DEFINE QLOCAL(EDB.ALL.QM1)"});
    Script2({"DEFINE QLOCAL(EDB.ALL.QM2)"});
    Press(list, 1);
    ASSERT_TRUE(winharness::PumpUntil(
        [&] { return contains("EDB.ALL.QM1") && contains("EDB.ALL.QM2"); }, DIALOG_BUDGET_MS))
        << ::testing::PrintToString(lines.Lines());
    ShellShot(list, "queue-list-two-qms");

    // Both unticked: the list is empty and the button reads "&Refresh" again. QM2 ticked once
    // more shows the queues it listed before at once, without asking again: a queue defined
    // since is not among them.
    Script2({"DEFINE QLOCAL(EDB.LATER.QM2)"});
    auto press = [&](std::vector<WPARAM> keys) {
        for (WPARAM key : keys)
            PostMessageA(rows, WM_KEYDOWN, key, 0);
        PostMessageA(rows, WM_KEYDOWN, VK_SPACE, 0);
        PostMessageA(rows, WM_KEYUP, VK_SPACE, 0);
    };
    press({});
    ASSERT_TRUE(winharness::PumpUntil([&] { return !contains("EDB.ON.QM2"); }, DIALOG_BUDGET_MS));
    EXPECT_EQ(Text(refresh), "&Refresh");
    press({VK_UP});
    ASSERT_TRUE(winharness::PumpUntil([&] { return lines.Lines().empty(); }, DIALOG_BUDGET_MS))
        << ::testing::PrintToString(lines.Lines());
    EXPECT_EQ(Text(refresh), "&Refresh");
    press({VK_DOWN});
    ASSERT_TRUE(winharness::PumpUntil([&] { return contains("EDB.ON.QM2"); }, DIALOG_BUDGET_MS));
    EXPECT_FALSE(contains("EDB.LATER.QM2"))
        << "shown from the list fetched before: " << ::testing::PrintToString(lines.Lines());
    EXPECT_FALSE(contains("EDB.ON.QM1"));

    // A queue defined on QM2 shows at the following refresh.
    Press(list, 1);
    ASSERT_TRUE(winharness::PumpUntil([&] { return contains("EDB.LATER.QM2"); }, DIALOG_BUDGET_MS));

    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
}

// The queue lists of QM1 and QM2 compared: one line per queue of either, a queue only on one
// side empty on the other half but for its name, a queue on both with another description
// showing both.
TEST_F(EditProgram, CompareTheQueueListsOfTwoQueueManagers) {
    Script({"DEFINE QLOCAL(EDB.ONLY.QM1) DESCR('one')", "DEFINE QLOCAL(EDB.BOTH) DESCR('on QM1')",
            "DEFINE QLOCAL(EDB.SAME) DESCR('the same')"});
    Script2({"DEFINE QLOCAL(EDB.ONLY.QM2) DESCR('two')", "DEFINE QLOCAL(EDB.BOTH) DESCR('on QM2')",
             "DEFINE QLOCAL(EDB.SAME) DESCR('the same')"});
    Program tarvo;
    HWND main = nullptr;
    std::unique_ptr<RemoteTree> tree;
    ASSERT_NO_FATAL_FAILURE(StartBoth(tarvo, &main, &tree));
    HWND compare = Open(tarvo, main, *tree, {location_}, 755, "Compare Queue List");
    ASSERT_NE(compare, nullptr);
    HWND fields = GetDlgItem(GetDlgItem(compare, FIELDS_PANE_ID), FIELDS_ID);
    ASSERT_NE(fields, nullptr);
    // Queue manager A is the dialog's own from the start; every queue ("*") and queue manager
    // B are typed key by key, and Enter refreshes.
    std::string labelA = FieldLabel("Compare Queue List", 10119);
    ASSERT_TRUE(winharness::PumpUntil([&] { return FieldValue(fields, labelA) == "QM1"; },
                                      DIALOG_BUDGET_MS))
        << FieldValue(fields, labelA);
    for (auto [parameter, typed] : {std::pair{2016, "*"}, {10120, "QM2"}}) {
        std::string label = FieldLabel("Compare Queue List", parameter);
        ASSERT_FALSE(label.empty());
        ASSERT_NO_FATAL_FAILURE(Activate(fields, label));
        HWND editor = FieldEditor(fields);
        ASSERT_TRUE(FocusForKeys(editor, DIALOG_BUDGET_MS))
            << label << " focus " << ProgramFocus(editor) << " editor " << editor;
        PressKey(VK_END);
        PressKey(VK_HOME, {VK_SHIFT});
        TypeKeys(typed);
        ASSERT_TRUE(winharness::PumpUntil([&] { return Text(editor) == typed; }, DIALOG_BUDGET_MS))
            << label << ": '" << Text(editor) << "' marks "
            << Fields(fields)[static_cast<size_t>(FieldLineOf(fields, label))].marks;
    }
    PressKey(VK_RETURN);
    RemoteLines lines(tarvo.pi.dwProcessId, compare);
    // The titles: the status column, side A's columns, the side column, side B's.
    std::string titles;
    std::map<std::string, std::vector<std::string>> byName;
    ASSERT_TRUE(winharness::PumpUntil(
        [&] {
            byName.clear();
            for (const std::string& l : lines.Lines()) {
                std::vector<std::string> cells = Split(l);
                for (const std::string& c : cells)
                    if (c.rfind("EDB.", 0) == 0) {
                        byName[c] = cells;
                        break;
                    }
            }
            return byName.size() == 4;
        },
        DIALOG_BUDGET_MS))
        << Text(GetDlgItem(compare, STATUS_ID)) << " " << ::testing::PrintToString(lines.Lines());
    ASSERT_TRUE(lines.Line(-1, &titles));
    std::vector<std::string> heads = Split(titles);
    // The description columns of the two halves.
    PCFInitAllDataSizes();
    FieldEntry* descField = PCFFindFieldDef(0, 0, PCFFindDefByTitle("Queue")->fields, 2013);
    std::vector<size_t> desc;
    for (size_t i = 0; i < heads.size(); ++i)
        if (heads[i] == descField->attribute->label ||
            (descField->attribute->columnTitle && heads[i] == descField->attribute->columnTitle))
            desc.push_back(i);
    ASSERT_EQ(desc.size(), 2u) << titles;
    auto cell = [&](const std::string& name, size_t column) {
        const std::vector<std::string>& c = byName[name];
        return column < c.size() ? c[column] : std::string();
    };
    EXPECT_EQ(cell("EDB.BOTH", desc[0]), "on QM1");
    EXPECT_EQ(cell("EDB.BOTH", desc[1]), "on QM2");
    EXPECT_EQ(cell("EDB.SAME", desc[0]), "the same");
    EXPECT_EQ(cell("EDB.SAME", desc[1]), "the same");
    EXPECT_EQ(cell("EDB.ONLY.QM1", desc[0]), "one");
    EXPECT_EQ(cell("EDB.ONLY.QM1", desc[1]), "") << "nothing on QM2's half but the name";
    EXPECT_EQ(cell("EDB.ONLY.QM2", desc[0]), "") << "nothing on QM1's half but the name";
    EXPECT_EQ(cell("EDB.ONLY.QM2", desc[1]), "two");
    ShellShot(compare, "compare-queue-list");

    // "Display Objects": each item shows one kind of entry alone, so the list tells which
    // queue is equal, which differs and which is on one side only.
    auto shownNames = [&] {
        std::vector<std::string> names;
        for (const std::string& l : lines.Lines())
            for (const std::string& c : Split(l))
                if (c.rfind("EDB.", 0) == 0) {
                    names.push_back(c);
                    break;
                }
        std::sort(names.begin(), names.end());
        return names;
    };
    struct Step {
        int item;
        std::vector<std::string> shown;
    } steps[] = {
        {710, {"EDB.SAME"}},                                             // "Matching entries"
        {709, {"EDB.BOTH"}},                                             // "Non-matching entries"
        {707, {"EDB.ONLY.QM1"}},                                         // "Qmgr A defined only"
        {708, {"EDB.ONLY.QM2"}},                                         // "Qmgr B defined only"
        {711, {"EDB.BOTH", "EDB.ONLY.QM1", "EDB.ONLY.QM2", "EDB.SAME"}}, // "All"
    };
    for (const Step& step : steps) {
        PostMessageA(compare, WM_COMMAND, static_cast<WPARAM>(step.item), 0);
        std::vector<std::string> names;
        EXPECT_TRUE(winharness::PumpUntil(
            [&] {
                names = shownNames();
                return names == step.shown;
            },
            DIALOG_BUDGET_MS))
            << step.item << ": " << ::testing::PrintToString(names);
    }

    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
}

// The lists opened from the menu take the keyboard in their first field, as the operator
// expects: the program's own focus (not one the test gives) is in that field's editor, keys
// typed at once land there, and Tab goes on to the next field. So a compare is typed in one
// go: queue manager A is the dialog's own, Tab, queue manager B, Tab, the queues, Enter.
// A window for a failure message: its handle, class and control id.
std::string Described(HWND w) {
    char cls[64] = "";
    if (w) GetClassNameA(w, cls, sizeof(cls));
    std::ostringstream out;
    out << w << " " << cls << " " << (w ? GetDlgCtrlID(w) : 0);
    return out.str();
}

TEST_F(EditProgram, AListOpenedFromTheMenuTakesTheKeysInItsFirstField) {
    Script({"DEFINE QLOCAL(KEY.BOTH) DESCR('on QM1')"});
    Script2({"DEFINE QLOCAL(KEY.BOTH) DESCR('on QM2')", "DEFINE QLOCAL(KEY.ONLY.QM2)"});
    Program tarvo;
    HWND main = nullptr;
    std::unique_ptr<RemoteTree> tree;
    ASSERT_NO_FATAL_FAILURE(StartBoth(tarvo, &main, &tree));
    DWORD pid = tarvo.pi.dwProcessId;
    // The first field's editor has the program's focus, with the dialog in front.
    auto focusInFirstField = [&](HWND dialog, HWND fields) {
        HWND editor = FieldEditor(fields), focus = ProgramFocus(dialog);
        return editor && GetForegroundWindow() == dialog &&
               (focus == editor || IsChild(editor, focus)) && Geometry(fields).active == 0;
    };
    struct Row {
        int command;
        const char* kind;
    } rows[] = {
        {534, "Queue List"},
        {682, "Console"},
        {679, "Event List"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        // The event lists belong to no queue manager: their titles are their kinds alone.
        ASSERT_TRUE(tree->Select({location_}));
        PostMessageA(main, WM_COMMAND, static_cast<WPARAM>(row.command), 0);
        HWND dialog = nullptr;
        ASSERT_TRUE(winharness::PumpUntil(
            [&] {
                dialog = FindDialog(pid, row.kind);
                if (!dialog) dialog = FindProcessWindow(pid, "TARVO_COMMAND", row.kind);
                return dialog != nullptr;
            },
            OPEN_BUDGET_MS))
            << ProcessWindows(pid);
        HWND fields = GetDlgItem(GetDlgItem(dialog, FIELDS_PANE_ID), FIELDS_ID);
        ASSERT_NE(fields, nullptr);
        EXPECT_TRUE(winharness::PumpUntil([&] { return focusInFirstField(dialog, fields); },
                                          OPEN_BUDGET_MS))
            << "focus on " << Described(ProgramFocus(dialog)) << ", the editor "
            << FieldEditor(fields) << ", the foreground " << Described(GetForegroundWindow());
        TypeKeys("KEY.TYPED");
        EXPECT_TRUE(winharness::PumpUntil(
            [&] { return Text(FieldEditor(fields)) == "KEY.TYPED" && Geometry(fields).active == 0; },
            OPEN_BUDGET_MS))
            << Fields(fields).at(0).label << ": '" << Text(FieldEditor(fields)) << "'";
        PostMessageA(dialog, WM_CLOSE, 0, 0);
        ASSERT_TRUE(winharness::PumpUntil([&] { return !IsWindow(dialog); }, DIALOG_BUDGET_MS));
    }

    HWND compare = Open(tarvo, main, *tree, {location_}, 755, "Compare Queue List");
    ASSERT_NE(compare, nullptr);
    HWND fields = GetDlgItem(GetDlgItem(compare, FIELDS_PANE_ID), FIELDS_ID);
    ASSERT_NE(fields, nullptr);
    std::string labelA = FieldLabel("Compare Queue List", 10119);
    ASSERT_TRUE(winharness::PumpUntil(
        [&] { return FieldValue(fields, labelA) == "QM1" && focusInFirstField(compare, fields); },
        OPEN_BUDGET_MS))
        << FieldValue(fields, labelA) << " focus " << ProgramFocus(compare) << " editor "
        << FieldEditor(fields);
    ASSERT_EQ(Fields(fields).at(0).label, labelA);
    PressKey(VK_TAB);
    TypeKeys("QM2");
    PressKey(VK_TAB);
    TypeKeys("KEY.*");
    std::string labelB = FieldLabel("Compare Queue List", 10120);
    std::string queues = FieldLabel("Compare Queue List", 2016);
    ASSERT_TRUE(winharness::PumpUntil(
        [&] {
            return FieldValue(fields, labelB) == "QM2" && Text(FieldEditor(fields)) == "KEY.*" &&
                   Fields(fields).at(static_cast<size_t>(Geometry(fields).active)).label == queues;
        },
        OPEN_BUDGET_MS))
        << labelB << " '" << FieldValue(fields, labelB) << "', the editor '"
        << Text(FieldEditor(fields)) << "'";
    PressKey(VK_RETURN);
    RemoteLines lines(pid, compare);
    std::set<std::string> listed;
    EXPECT_TRUE(winharness::PumpUntil(
        [&] {
            listed.clear();
            for (const std::string& l : lines.Lines())
                for (const std::string& c : Split(l))
                    if (c.rfind("KEY.", 0) == 0) listed.insert(c);
            return listed == std::set<std::string>{"KEY.BOTH", "KEY.ONLY.QM2"};
        },
        DIALOG_BUDGET_MS))
        << Text(GetDlgItem(compare, STATUS_ID)) << " " << ::testing::PrintToString(lines.Lines());
    EXPECT_EQ(Text(GetDlgItem(compare, STATUS_ID)).find("Please enter a value"), std::string::npos);
    ShellShot(compare, "compare-typed");

    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
}

// Queue manager B chosen from the names used before, by keys: Alt+Down opens the field's list,
// Down walks it, Enter takes the name and Esc closes the list, neither closing nor refreshing
// the dialog; Alt with a letter still presses a button (Refresh), and Alt+F4 closes the dialog
// as it does any window.
TEST_F(EditProgram, TheCompareDialogsQueueManagerIsChosenFromItsListByKeys) {
    Script({"DEFINE QLOCAL(EDB.KEYS.QM1)"});
    Script2({"DEFINE QLOCAL(EDB.KEYS.QM2)"});
    // The queue manager names used before, the newest last.
    config_.insert(config_.find("QM:"), "OBM:\n\"QMX\"\n\"QM2\"\n");
    Program tarvo;
    HWND main = nullptr;
    std::unique_ptr<RemoteTree> tree;
    ASSERT_NO_FATAL_FAILURE(StartBoth(tarvo, &main, &tree));
    DWORD pid = tarvo.pi.dwProcessId;
    HWND compare = Open(tarvo, main, *tree, {location_}, 755, "Compare Queue List");
    ASSERT_NE(compare, nullptr);
    HWND fields = GetDlgItem(GetDlgItem(compare, FIELDS_PANE_ID), FIELDS_ID);
    ASSERT_NE(fields, nullptr);
    std::string labelA = FieldLabel("Compare Queue List", 10119);
    ASSERT_TRUE(winharness::PumpUntil([&] { return FieldValue(fields, labelA) == "QM1"; },
                                      DIALOG_BUDGET_MS));
    ASSERT_NO_FATAL_FAILURE(Activate(fields, FieldLabel("Compare Queue List", 2016)));
    ASSERT_TRUE(FocusForKeys(Editor(fields), DIALOG_BUDGET_MS));
    TypeKeys("EDB.KEYS.*");
    // The keys are in before the line is left (leaving is no keystroke, so not queued behind).
    ASSERT_TRUE(winharness::PumpUntil([&] { return Text(Editor(fields)) == "EDB.KEYS.*"; },
                                      DIALOG_BUDGET_MS))
        << "'" << Text(Editor(fields)) << "'";
    ASSERT_NO_FATAL_FAILURE(Activate(fields, FieldLabel("Compare Queue List", 10120)));
    HWND combo = Editor(fields);
    ASSERT_TRUE(FocusForKeys(combo, DIALOG_BUDGET_MS));
    auto dropped = [&] {
        DWORD_PTR open = 0;
        SendMessageTimeoutA(combo, CB_GETDROPPEDSTATE, 0, 0, SMTO_ABORTIFHUNG, 5000, &open);
        return open != 0;
    };
    HWND status = GetDlgItem(compare, STATUS_ID);
    // Opened and closed again with Esc: the dialog stays.
    PressKey(VK_DOWN, {VK_MENU});
    ASSERT_TRUE(winharness::PumpUntil(dropped, DIALOG_BUDGET_MS)) << "Alt+Down opens the list";
    PressKey(VK_ESCAPE);
    ASSERT_TRUE(winharness::PumpUntil([&] { return !dropped(); }, DIALOG_BUDGET_MS));
    EXPECT_TRUE(IsWindow(compare)) << "Esc closed the list alone";
    // Opened again, the second name taken with Down and Enter: the list holds the names newest
    // first, QM1 (A's, kept when its line was left), QM2, QMX.
    PressKey(VK_DOWN, {VK_MENU});
    ASSERT_TRUE(winharness::PumpUntil(dropped, DIALOG_BUDGET_MS));
    PressKey(VK_DOWN);
    PressKey(VK_DOWN);
    ASSERT_TRUE(winharness::PumpUntil([&] { return Text(combo) == "QM2"; }, DIALOG_BUDGET_MS))
        << "'" << Text(combo) << "'";
    PressKey(VK_RETURN);
    ASSERT_TRUE(winharness::PumpUntil([&] { return !dropped(); }, DIALOG_BUDGET_MS));
    EXPECT_TRUE(IsWindow(compare));
    EXPECT_EQ(Text(combo), "QM2");
    RemoteLines lines(pid, compare);
    EXPECT_TRUE(lines.Lines().empty()) << "Enter in the list refreshed: " << Text(status);
    // Alt+R is the Refresh button's: both queue managers' queues are compared.
    PressKey('R', {VK_MENU});
    auto shows = [&](const std::string& name) {
        for (const std::string& l : lines.Lines())
            if (l.find(name) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(winharness::PumpUntil(
        [&] { return shows("EDB.KEYS.QM1") && shows("EDB.KEYS.QM2"); }, DIALOG_BUDGET_MS))
        << Text(status) << " " << ::testing::PrintToString(lines.Lines());
    // Alt+F4 closes the dialog, and presses no button ("&Synchronise..." has the letter of F4's
    // key code).
    ASSERT_TRUE(FocusForKeys(combo, DIALOG_BUDGET_MS));
    PressKey(VK_F4, {VK_MENU});
    EXPECT_TRUE(winharness::PumpUntil([&] { return !IsWindow(compare); }, DIALOG_BUDGET_MS));
    std::string windows = ProcessWindows(pid);
    EXPECT_EQ(windows.find("'Synchronise"), std::string::npos) << windows;

    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
}
// ---------------------------------------------------------------------------------------------
// The list contents window of a list dialog

// The texts of a list box of another process, in order.
std::vector<std::string> BoxTexts(HWND box) {
    std::vector<std::string> texts;
    LRESULT n = SendMessageA(box, LB_GETCOUNT, 0, 0);
    // (The wide form: it is the one carried across processes whole.)
    for (LRESULT i = 0; i < n; ++i) {
        wchar_t wide[300] = L"";
        char text[600] = "";
        if (SendMessageW(box, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0) < 300)
            SendMessageW(box, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(wide));
        WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof(text), nullptr, nullptr);
        texts.push_back(text);
    }
    return texts;
}

int BoxIndex(HWND box, const std::string& text) {
    std::vector<std::string> texts = BoxTexts(box);
    for (size_t i = 0; i < texts.size(); ++i)
        if (texts[i] == text) return static_cast<int>(i);
    return -1;
}

// Selects exactly the item with the text in a box of the window.
void SelectOnly(HWND box, const std::string& text) {
    SendMessageA(box, LB_SETSEL, FALSE, -1);
    int i = BoxIndex(box, text);
    ASSERT_GE(i, 0) << text;
    SendMessageA(box, LB_SETSEL, TRUE, i);
}

// Presses a button of the window as a click does.
void Press(HWND window, int id) {
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(window, id)));
}

// The label of a box item ("label (short title)"): what the "Full" titles show; the "Auto"
// titles show it or the short title.
bool TitleShows(const std::string& title, const std::string& item) {
    size_t open = item.rfind(" (");
    std::string label = open == std::string::npos ? item : item.substr(0, open);
    std::string shortTitle =
        open == std::string::npos ? "" : item.substr(open + 2, item.size() - open - 3);
    return title == label || (!shortTitle.empty() && title == shortTitle);
}

class ListContentsProgram : public DialogProgram {
  protected:
    HWND OpenContents(Program& tarvo, HWND list) {
        PostMessageA(list, WM_COMMAND, 505, 0);
        HWND window = nullptr;
        EXPECT_TRUE(winharness::PumpUntil(
            [&] {
                window = FindProcessWindow(tarvo.pi.dwProcessId, nullptr,
                                           "Change QM1 Queue List attributes");
                return window && IsWindowVisible(window);
            },
            OPEN_BUDGET_MS))
            << ProcessWindows(tarvo.pi.dwProcessId);
        return window;
    }
    // Opens QM1's queue list and waits until its titles are the items.
    HWND OpenExpecting(Program& tarvo, HWND main, RemoteTree& tree,
                       const std::vector<std::string>& items) {
        HWND list = Open(tarvo, main, tree, {location_}, 534, "Queue List");
        EXPECT_NE(list, nullptr);
        if (!list) return nullptr;
        RemoteLines lines(tarvo.pi.dwProcessId, list);
        ExpectTitles(lines, items);
        return list;
    }
    // Waits until the list's titles are the items of "List Contents" in their order.
    void ExpectTitles(RemoteLines& lines, const std::vector<std::string>& items) {
        std::vector<std::string> cells;
        EXPECT_TRUE(winharness::PumpUntil(
            [&] {
                std::string titles;
                if (!lines.Line(-1, &titles)) return false;
                cells = Split(titles);
                if (cells.size() != items.size()) return false;
                for (size_t i = 0; i < items.size(); ++i)
                    if (!TitleShows(cells[i], items[i])) return false;
                return true;
            },
            DIALOG_BUDGET_MS))
            << ::testing::PrintToString(cells) << " against " << ::testing::PrintToString(items);
    }
};

// "Alter List..." on QM1's queue list: a column removed and another put first are what the
// list shows at once; Apply changes this dialog only, Apply All also the kind's stored list,
// which a new queue list and a new run of the program take.
TEST_F(ListContentsProgram, TheOperatorChoosesAndOrdersTheColumns) {
    Script({"DEFINE QLOCAL(LCD.ONE) MAXDEPTH(77) DESCR('first one')"});
    Program tarvo;
    HWND main = nullptr;
    std::unique_ptr<RemoteTree> tree;
    ASSERT_NO_FATAL_FAILURE(StartConnected(tarvo, &main, &tree));
    HWND list = Open(tarvo, main, *tree, {location_}, 534, "Queue List");
    ASSERT_NE(list, nullptr);
    RemoteLines lines(tarvo.pi.dwProcessId, list);
    ExpectHeldQueues(lines, "LCD.ONE");
    ASSERT_FALSE(HasFailure());

    HWND contents = OpenContents(tarvo, list);
    ASSERT_NE(contents, nullptr);
    HWND chosen = GetDlgItem(contents, 128), remaining = GetDlgItem(contents, 129);
    std::vector<std::string> before = BoxTexts(chosen);
    ASSERT_GE(before.size(), 4u) << ::testing::PrintToString(before);
    ASSERT_FALSE(BoxTexts(remaining).empty());
    ExpectTitles(lines, before);
    ShellShot(contents, "list-contents");
    // A second "Alter List..." brings the same window forward.
    PostMessageA(list, WM_COMMAND, 505, 0);
    winharness::PumpMessages();
    EXPECT_TRUE(IsWindow(contents));

    // The second column goes to "Remaining fields"; the fourth is moved before the first.
    std::vector<std::string> after = {before[3], before[0], before[2]};
    for (size_t i = 4; i < before.size(); ++i)
        after.push_back(before[i]);
    auto rearrange = [&] {
        chosen = GetDlgItem(contents, 128);
        remaining = GetDlgItem(contents, 129);
        for (const std::string& item : {before[1], before[3]}) {
            SelectOnly(chosen, item);
            Press(contents, 130);
            ASSERT_TRUE(winharness::PumpUntil([&] { return BoxIndex(remaining, item) >= 0; },
                                              OPEN_BUDGET_MS))
                << item;
        }
        SelectOnly(remaining, before[3]);
        SelectOnly(chosen, before[0]);
        Press(contents, 132);
        ASSERT_TRUE(
            winharness::PumpUntil([&] { return BoxTexts(chosen) == after; }, OPEN_BUDGET_MS))
            << ::testing::PrintToString(BoxTexts(chosen));
        // Nothing selected: the list keeps its default sort order.
        SendMessageA(chosen, LB_SETSEL, FALSE, -1);
    };
    ASSERT_NO_FATAL_FAILURE(rearrange());
    Press(contents, 131);
    ExpectTitles(lines, after);
    // The queues are still listed, one line each, their names now in the second column.
    std::set<std::string> held = HeldQueues(), named;
    for (const std::string& l : lines.Lines())
        if (Split(l).size() > 1) named.insert(Split(l)[1]);
    EXPECT_EQ(named, held);

    // Apply changed this dialog only: closed (its list contents window goes with it) and
    // opened again, the queue list has the default columns.
    PostMessageA(list, WM_CLOSE, 0, 0);
    ASSERT_TRUE(winharness::PumpUntil([&] { return !IsWindow(list) && !IsWindow(contents); },
                                      DIALOG_BUDGET_MS));
    list = OpenExpecting(tarvo, main, *tree, before);
    ASSERT_NE(list, nullptr);
    RemoteLines second(tarvo.pi.dwProcessId, list);

    // Apply All stores the list for the kind: the queue list opened again takes it.
    contents = OpenContents(tarvo, list);
    ASSERT_NE(contents, nullptr);
    EXPECT_EQ(BoxTexts(GetDlgItem(contents, 128)), before);
    ASSERT_NO_FATAL_FAILURE(rearrange());
    Press(contents, 152);
    ExpectTitles(second, after);
    PostMessageA(list, WM_CLOSE, 0, 0);
    ASSERT_TRUE(winharness::PumpUntil([&] { return !IsWindow(list); }, DIALOG_BUDGET_MS));
    ASSERT_NE(OpenExpecting(tarvo, main, *tree, after), nullptr);

    // ... and so does the next run of the program, from TARVO.CFG.
    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
    std::string saved = ShellReadFile(dir_ + "TARVO.CFG");
    EXPECT_NE(saved.find("LST:"), std::string::npos) << saved;
    config_ = saved;
    Program again;
    ASSERT_NO_FATAL_FAILURE(StartConnected(again, &main, &tree));
    ASSERT_NE(OpenExpecting(again, main, *tree, after), nullptr);
    // View > Set Default Lists opens the same window for the kind's default columns.
    PCFInitAllDataSizes();
    PostMessageA(main, WM_COMMAND, static_cast<WPARAM>(PCFFindDefByTitle("Queue List")->listKey),
                 0);
    HWND global = nullptr;
    EXPECT_TRUE(winharness::PumpUntil(
        [&] {
            global = FindProcessWindow(again.pi.dwProcessId, nullptr,
                                       "Change global Queue List attributes");
            return global != nullptr;
        },
        OPEN_BUDGET_MS))
        << ProcessWindows(again.pi.dwProcessId);
    // The built-in defaults, also those of levels and platforms QM1 has not.
    if (global) {
        std::vector<std::string> defaults = BoxTexts(GetDlgItem(global, 128));
        size_t next = 0;
        for (const std::string& item : defaults)
            if (next < before.size() && item == before[next]) next++;
        EXPECT_EQ(next, before.size()) << ::testing::PrintToString(defaults);
    }
    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(again.Ended(CONNECT_BUDGET_MS));
}

// ---------------------------------------------------------------------------------------------
// The data pane of the message dialog

bool AnyLineHas(const std::vector<std::string>& lines, const std::string& part) {
    for (const std::string& l : lines)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

// A message put on a queue, shown in the message dialog opened from the queue in the view: the
// data pane shows its data formatted, as a hexadecimal dump, with offsets and with the message
// descriptor first, as the display options of the dialog's menu choose.
TEST_F(DialogProgram, TheDataPaneShowsAMessageInEachDisplayOption) {
    Script({"DEFINE QLOCAL(DATA.Q)"});
    ASSERT_NO_FATAL_FAILURE(PutMessage(qm_, "DATA.Q", "Hello from the data pane"));
    Program tarvo;
    HWND main = nullptr;
    std::unique_ptr<RemoteTree> tree;
    ASSERT_NO_FATAL_FAILURE(StartConnected(tarvo, &main, &tree));
    ASSERT_TRUE(WaitForQueue(*tree, "DATA.Q"));
    HWND message = Open(tarvo, main, *tree, {location_, "Queues", "DATA.Q"}, 567, "Message");
    ASSERT_NE(message, nullptr);
    RemoteLines data(tarvo.pi.dwProcessId, message, GET_DATA_LINE);
    PostMessageA(message, WM_COMMAND, 1, 0);
    std::vector<std::string> lines;
    auto shows = [&](const std::string& part) {
        return winharness::PumpUntil(
            [&] {
                lines = data.Lines();
                return AnyLineHas(lines, part);
            },
            DIALOG_BUDGET_MS);
    };
    // Formatted: the text of the data.
    EXPECT_TRUE(shows("Hello from the data pane"))
        << ::testing::PrintToString(lines) << " | " << Text(GetDlgItem(message, STATUS_ID));
    // The data pane draws its lines again once the fields have moved it.
    HWND pane = FindControl(message, 31);
    ShellShotWhen(
        message, "message-data",
        [&] {
            return ShowsMoreThanOneColour(pane, {0, 0, 120, 24});
        },
        DIALOG_BUDGET_MS);

    // Hexadecimal: the bytes of "Hello" ("48656C6C 6F").
    PostMessageA(message, WM_COMMAND, 568, 0);
    EXPECT_TRUE(shows("48656C6C")) << ::testing::PrintToString(lines);
    EXPECT_FALSE(AnyLineHas(lines, "Format")) << "no descriptor without its option";
    // With offsets every line begins with its offset.
    PostMessageA(message, WM_COMMAND, 609, 0);
    EXPECT_TRUE(shows("+00000000")) << ::testing::PrintToString(lines);
    // The descriptor first: its format name before the data. (The lines are read one by one,
    // so a read may straddle the change: the whole picture is waited for.)
    PostMessageA(message, WM_COMMAND, 573, 0);
    EXPECT_TRUE(winharness::PumpUntil(
        [&] {
            lines = data.Lines();
            return AnyLineHas(lines, "JXSTR") && !lines.empty() &&
                   lines.front().find("48656C6C") == std::string::npos &&
                   lines.back().find("48656C6C") != std::string::npos;
        },
        DIALOG_BUDGET_MS))
        << ::testing::PrintToString(lines);
    // Back to formatted: the data as text again, after the descriptor.
    PostMessageA(message, WM_COMMAND, 569, 0);
    EXPECT_TRUE(winharness::PumpUntil(
        [&] {
            lines = data.Lines();
            return AnyLineHas(lines, "Hello from the data pane") && !AnyLineHas(lines, "48656C6C");
        },
        DIALOG_BUDGET_MS))
        << ::testing::PrintToString(lines);
    std::string words;
    ASSERT_TRUE(data.Line(-1, &words));
    EXPECT_NE(words, "") << "the display words";

    // The queue's message list lists the message (the list the message dialog is opened from).
    HWND browse = Open(tarvo, main, *tree, {location_, "Queues", "DATA.Q"}, 566, "Message List");
    ASSERT_NE(browse, nullptr);
    RemoteLines listed(tarvo.pi.dwProcessId, browse);
    EXPECT_TRUE(winharness::PumpUntil([&] { return listed.Lines().size() == 1; }, DIALOG_BUDGET_MS))
        << ::testing::PrintToString(listed.Lines()) << " | " << Text(GetDlgItem(browse, STATUS_ID));

    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
}

// A message opened from its queue's message list and deleted from its own dialog: the queue
// manager holds one message less.
TEST_F(DialogProgram, AMessageIsDeletedFromItsOwnDialog) {
    // (Neither objects nor message operations are confirmed.)
    config_ = std::string("AP:\nnconfirms\npom=20000000\npo=0\n") + (DialogConfig + 4);
    Script({"DEFINE QLOCAL(DELETE.ONE)"});
    for (const char* text : {"The one to keep", "The one to delete"})
        ASSERT_NO_FATAL_FAILURE(PutMessage(qm_, "DELETE.ONE", text));
    // (The stand-in's own tool waits for the depth, or says it did not come.)
    auto reaches = [&](int depth) {
        return RunQmCtl(qm_,
                        "wait-depth QM1 DELETE.ONE " + std::to_string(depth) + " --timeout 60");
    };
    ASSERT_TRUE(reaches(2));
    Program tarvo;
    HWND main = nullptr;
    std::unique_ptr<RemoteTree> tree;
    ASSERT_NO_FATAL_FAILURE(StartConnected(tarvo, &main, &tree));
    ASSERT_TRUE(WaitForQueue(*tree, "DELETE.ONE"));
    std::vector<std::string> messages;
    HWND browse = BrowseQueue(tarvo, main, *tree, "DELETE.ONE", 2, &messages);
    ASSERT_NE(browse, nullptr);
    RemoteLines listed(tarvo.pi.dwProcessId, browse);
    ASSERT_NO_FATAL_FAILURE(SelectLines(browse, 2, {1}));
    PostMessageA(browse, WM_COMMAND, 517, reinterpret_cast<LPARAM>(GetDlgItem(browse, 517)));
    HWND message = nullptr;
    ASSERT_TRUE(winharness::PumpUntil(
        [&] {
            for (HWND w : ProgramDialogs(tarvo.pi.dwProcessId, "Message"))
                if (w != browse) message = w;
            return message != nullptr;
        },
        OPEN_BUDGET_MS))
        << Text(GetDlgItem(browse, STATUS_ID)) << "\n"
        << ProcessWindows(tarvo.pi.dwProcessId);
    // The dialog has read its message before it is deleted.
    RemoteLines data(tarvo.pi.dwProcessId, message, GET_DATA_LINE);
    ASSERT_TRUE(winharness::PumpUntil([&] { return AnyLineHas(data.Lines(), "The one to delete"); },
                                      DIALOG_BUDGET_MS))
        << ::testing::PrintToString(data.Lines()) << " | " << Text(GetDlgItem(message, STATUS_ID));
    PostMessageA(message, WM_COMMAND, 599, reinterpret_cast<LPARAM>(GetDlgItem(message, 599)));
    EXPECT_TRUE(reaches(1)) << Text(GetDlgItem(message, STATUS_ID));
    // The one deleted is the one the dialog showed. (The lines are read once the list holds
    // one line, not while the refresh replaces the list.)
    EXPECT_TRUE(winharness::PumpUntil(
        [&] {
            if (ListedCount(browse) == 1) {
                messages = listed.Lines();
                return messages.size() == 1;
            }
            if (Text(browse).find("waiting") == std::string::npos)
                PostMessageA(browse, WM_COMMAND, 1, 0);
            return false;
        },
        DIALOG_BUDGET_MS))
        << ::testing::PrintToString(messages);
    EXPECT_TRUE(AnyLineHas(messages, "\tThe one to keep\t")) << ::testing::PrintToString(messages);

    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
}

// Two of three messages selected in a queue's message list and deleted with one press: the
// queue keeps the third.
TEST_F(DialogProgram, SelectedMessagesAreDeletedFromTheMessageList) {
    // (Neither objects nor message operations are confirmed.)
    config_ = std::string("AP:\nnconfirms\npom=20000000\npo=0\n") + (DialogConfig + 4);
    Script({"DEFINE QLOCAL(DELETE.Q)"});
    for (const char* text : {"First to delete", "Second to keep", "Third to delete"})
        ASSERT_NO_FATAL_FAILURE(PutMessage(qm_, "DELETE.Q", text));
    Program tarvo;
    HWND main = nullptr;
    std::unique_ptr<RemoteTree> tree;
    ASSERT_NO_FATAL_FAILURE(StartConnected(tarvo, &main, &tree));
    ASSERT_TRUE(WaitForQueue(*tree, "DELETE.Q"));
    std::vector<std::string> messages;
    HWND browse = BrowseQueue(tarvo, main, *tree, "DELETE.Q", 3, &messages);
    ASSERT_NE(browse, nullptr);
    RemoteLines listed(tarvo.pi.dwProcessId, browse);
    ASSERT_NO_FATAL_FAILURE(SelectLines(browse, 3, {0, 2}));
    PostMessageA(browse, WM_COMMAND, 599, reinterpret_cast<LPARAM>(GetDlgItem(browse, 599)));
    // Read again from the queue once the deletion has been answered: one message is left.
    // (The lines are read once the list holds one line, not while the refresh replaces the
    // list.)
    std::string said;
    EXPECT_TRUE(winharness::PumpUntil(
        [&] {
            std::string now = Text(GetDlgItem(browse, STATUS_ID));
            if (now != "Request sent...") said = now;
            if (ListedCount(browse) == 1) {
                messages = listed.Lines();
                return messages.size() == 1;
            }
            if (!said.empty() && Text(browse).find("waiting") == std::string::npos)
                PostMessageA(browse, WM_COMMAND, 1, 0);
            return false;
        },
        DIALOG_BUDGET_MS))
        << ::testing::PrintToString(messages) << " | " << said;
    EXPECT_TRUE(AnyLineHas(messages, "\tSecond to keep\t")) << ::testing::PrintToString(messages);

    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
}

// A double click on a local queue of the queue list browses it: the queue's message list opens
// and lists the queue's messages. On a queue that holds no messages (an alias) it opens the
// queue itself.
TEST_F(DialogProgram, ADoubleClickOnAQueueOfTheListBrowsesIt) {
    Script({"DEFINE QLOCAL(BROWSE.Q)", "DEFINE QALIAS(BROWSE.ALIAS) TARGET(BROWSE.Q)"});
    ASSERT_NO_FATAL_FAILURE(PutMessage(qm_, "BROWSE.Q", "First to browse"));
    ASSERT_NO_FATAL_FAILURE(PutMessage(qm_, "BROWSE.Q", "Second to browse"));
    QueueListSession s;
    ASSERT_NO_FATAL_FAILURE(StartWithQueueList(&s));
    HWND list = GetDlgItem(GetDlgItem(s.dialog, LIST_PANE_ID), LIST_ID);
    RemoteLines lines(s.tarvo.pi.dwProcessId, s.dialog);
    // Selects the queue's line alone and double-clicks the list.
    auto doubleClick = [&](const std::string& name) {
        int at = -1;
        std::vector<std::string> shown;
        EXPECT_TRUE(winharness::PumpUntil(
            [&] {
                shown = Names(lines.Lines());
                auto found = std::find(shown.begin(), shown.end(), name);
                at = found == shown.end() ? -1 : static_cast<int>(found - shown.begin());
                return at >= 0;
            },
            DIALOG_BUDGET_MS))
            << name;
        if (at < 0) return;
        SendMessageA(list, LB_SELITEMRANGE, FALSE, MAKELPARAM(0, shown.size() - 1));
        SendMessageA(list, LB_SELITEMRANGE, TRUE, MAKELPARAM(at, at));
        EXPECT_EQ(SendMessageA(list, LB_GETSELCOUNT, 0, 0), 1);
        // (The click goes to the innermost list of the split list, as the mouse's would.)
        HWND inner = list;
        while (HWND child = GetDlgItem(inner, 1000))
            inner = child;
        PostMessageA(inner, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(4, 4));
    };

    doubleClick("BROWSE.Q");
    HWND browse = nullptr;
    ASSERT_TRUE(winharness::PumpUntil(
        [&] { return (browse = FindDialog(s.tarvo.pi.dwProcessId, "Message List")) != nullptr; },
        OPEN_BUDGET_MS))
        << Text(GetDlgItem(s.dialog, STATUS_ID)) << "\n"
        << ProcessWindows(s.tarvo.pi.dwProcessId);
    RemoteLines listed(s.tarvo.pi.dwProcessId, browse);
    std::vector<std::string> messages;
    EXPECT_TRUE(winharness::PumpUntil(
        [&] {
            messages = listed.Lines();
            return messages.size() == 2;
        },
        DIALOG_BUDGET_MS))
        << ::testing::PrintToString(messages) << " | " << Text(GetDlgItem(browse, STATUS_ID));
    PostMessageA(browse, WM_CLOSE, 0, 0);
    ASSERT_TRUE(winharness::PumpUntil([&] { return !IsWindow(browse); }, DIALOG_BUDGET_MS));

    doubleClick("BROWSE.ALIAS");
    HWND queue = nullptr;
    ASSERT_TRUE(winharness::PumpUntil(
        [&] {
            for (HWND w : ProgramDialogs(s.tarvo.pi.dwProcessId, "Queue"))
                if (Text(w).find("/Queue List") == std::string::npos) queue = w;
            return queue != nullptr;
        },
        OPEN_BUDGET_MS))
        << ProcessWindows(s.tarvo.pi.dwProcessId);
    EXPECT_EQ(FindDialog(s.tarvo.pi.dwProcessId, "Message List"), nullptr)
        << "an alias queue is not browsed";

    PostMessageA(s.main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(s.tarvo.Ended(CONNECT_BUDGET_MS));
}

} // namespace

namespace {

TEST_F(DialogProgram, AListPaintsFilterColoursAndFlashingAndPrintingSaysThereIsNoPrinter) {
    Script({"DEFINE QLOCAL(PAINT.RED)", "DEFINE QLOCAL(PAINT.FLASH)"});
    Program tarvo;
    HWND main = nullptr;
    std::unique_ptr<RemoteTree> tree;
    ASSERT_NO_FATAL_FAILURE(StartConnected(tarvo, &main, &tree));
    HWND dialog = Open(tarvo, main, *tree, {"The local one"}, 534, "Queue List");
    ASSERT_NE(dialog, nullptr);
    RemoteLines lines(tarvo.pi.dwProcessId, dialog);
    ExpectHeldQueues(lines, "PAINT.RED");
    HWND found[2] = {};
    EnumChildWindows(dialog, FindFilterControls, reinterpret_cast<LPARAM>(found));
    ASSERT_NE(found[0], nullptr);
    PCFInitAllDataSizes();
    std::string key =
        PCFFindDefByTitle("Queue List")->listLayout->defaultColumns[0].attribute->keyword;
    key = key.substr(0, key.find('/'));
    std::string filter =
        "bg(" + key + " == 'PAINT.RED', red); flash(" + key + " == 'PAINT.FLASH'); 1";
    SendMessageA(found[0], WM_SETTEXT, 0, reinterpret_cast<LPARAM>(filter.c_str()));
    PostMessageA(GetParent(found[0]), WM_COMMAND, MAKEWPARAM(23, BN_CLICKED),
                 reinterpret_cast<LPARAM>(found[1]));

    // The list as the display shows it: the rows whose pixels take a colour, scanned down a
    // line one pixel into the first column, before its text.
    HWND list = GetDlgItem(GetDlgItem(dialog, LIST_PANE_ID), LIST_ID);
    ASSERT_NE(list, nullptr);
    auto rowsOf = [&](COLORREF colour) { return RowsOfColour(list, colour); };
    std::vector<int> red;
    ASSERT_TRUE(winharness::PumpUntil([&] { return !(red = rowsOf(RGB(255, 0, 0))).empty(); },
                                      DIALOG_BUDGET_MS))
        << Text(GetDlgItem(dialog, STATUS_ID));
    int height = red.back() - red.front() + 1;
    EXPECT_EQ(static_cast<int>(red.size()), height) << "one entry takes the colour";
    EXPECT_LT(height, 40);
    // PAINT.FLASH is listed just above PAINT.RED: its colours swap with the timer's phase, so
    // both its looks are seen there.
    int flashY = red.front() - height / 2;
    std::set<COLORREF> looks;
    EXPECT_TRUE(winharness::PumpUntil(
        [&] {
            looks.insert(PixelOf(list, 1, flashY));
            return looks.size() >= 2;
        },
        DIALOG_BUDGET_MS))
        << looks.size();
    ShellShot(dialog, "list-colours");

    // Printing from the dialog's menu: without a printer the print dialog says so and Print
    // stays disabled.
    PostMessageA(dialog, WM_COMMAND, 655, 0);
    HWND print = nullptr;
    ASSERT_TRUE(winharness::PumpUntil(
        [&] {
            return (print = FindProcessWindow(tarvo.pi.dwProcessId, nullptr, "Print")) != nullptr;
        },
        OPEN_BUDGET_MS))
        << ProcessWindows(tarvo.pi.dwProcessId);
    HWND details = FindControl(print, 197), printButton = FindControl(print, 191);
    ASSERT_NE(details, nullptr);
    std::string text = Text(details);
    EXPECT_TRUE(text == "No default printer found" || text == "No printers found") << text;
    EXPECT_FALSE(IsWindowEnabled(printButton));
    PostMessageA(print, WM_COMMAND, 2, 0);
    ASSERT_TRUE(winharness::PumpUntil([&] { return !IsWindow(print); }, DIALOG_BUDGET_MS));

    PostMessageA(dialog, WM_CLOSE, 0, 0);
    ASSERT_TRUE(winharness::PumpUntil([&] { return !IsWindow(dialog); }, DIALOG_BUDGET_MS));
    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
}

// Printing a queue list through the program's print path to the file printer: the sheets the
// file holds carry the title band on the first row of sheets, the header and footer bands on
// every sheet, the column titles and every line of the list.
TEST_F(DialogProgram, AListPrintsToTheFilePrinterWithItsBandsAndEveryLine) {
    std::vector<std::string> script;
    for (int i = 0; i < 90; ++i) {
        char name[32];
        snprintf(name, sizeof(name), "PRN.Q.%03d", i);
        script.push_back(std::string("DEFINE QLOCAL(") + name + ")");
    }
    Script(script);
    std::string config = DialogConfig;
    config.insert(config.find("QM:"), "PRT:\n  center  =\"Queues of %m\"\n"
                                      "PRH:\n  left    =\"The queues\"\n"
                                      "PRF:\n  right   =\"Page %n of %N\"\n");
    config_ = config;
    std::string file = dir_ + "queues.emf";
    DeleteFileA(file.c_str());
    SetEnvironmentVariableA("TARVOPRINTFILE", file.c_str());
    struct Unset {
        ~Unset() { SetEnvironmentVariableA("TARVOPRINTFILE", nullptr); }
    } unset;
    QueueListSession s;
    ASSERT_NO_FATAL_FAILURE(StartWithQueueList(&s));
    RemoteLines lines(s.tarvo.pi.dwProcessId, s.dialog);
    std::vector<std::string> shown = ExpectHeldQueues(lines, "PRN.Q.089");

    PostMessageA(s.dialog, WM_COMMAND, 655, 0);
    HWND print = nullptr;
    ASSERT_TRUE(winharness::PumpUntil(
        [&] {
            return (print = FindProcessWindow(s.tarvo.pi.dwProcessId, nullptr, "Print")) != nullptr;
        },
        OPEN_BUDGET_MS))
        << ProcessWindows(s.tarvo.pi.dwProcessId);
    HWND details = FindControl(print, 197), printButton = FindControl(print, 191);
    ASSERT_TRUE(details && printButton);
    EXPECT_NE(Text(details).find("File printer"), std::string::npos) << Text(details);
    ASSERT_TRUE(
        winharness::PumpUntil([&] { return IsWindowEnabled(printButton) != 0; }, DIALOG_BUDGET_MS));
    PostMessageA(print, WM_COMMAND, MAKEWPARAM(191, BN_CLICKED),
                 reinterpret_cast<LPARAM>(printButton));
    HENHMETAFILE printed = nullptr;
    ASSERT_TRUE(winharness::PumpUntil(
        [&] { return (printed = GetEnhMetaFileA(file.c_str())) != nullptr; }, DIALOG_BUDGET_MS))
        << Text(FindControl(print, 103));
    ShellSheets sheets = ShellReadSheets(printed);
    DeleteEnhMetaFile(printed);
    auto holds = [](const std::vector<ShellSheetText>& sheet, const std::string& text) {
        return std::any_of(sheet.begin(), sheet.end(),
                           [&](const ShellSheetText& t) { return t.text == text; });
    };
    ASSERT_GE(sheets.size(), 2u) << "a list of over a hundred lines";
    EXPECT_EQ(Text(FindControl(print, 103)), "Printed page " + std::to_string(sheets.size()));
    // The title heads the first row of sheets (as many as the list is sheets wide).
    size_t across = 0;
    while (across < sheets.size() && holds(sheets[across], "Queues of QM1"))
        ++across;
    ASSERT_GE(across, 1u);
    ASSERT_LT(across, sheets.size()) << "the list runs down more than one row of sheets";
    EXPECT_EQ(sheets.size() % across, 0u);
    for (size_t p = 0; p < sheets.size(); ++p) {
        EXPECT_EQ(holds(sheets[p], "Queues of QM1"), p < across) << "the title, sheet " << p + 1;
        EXPECT_TRUE(holds(sheets[p], "The queues")) << "the header, sheet " << p + 1;
        std::string footer =
            "Page " + std::to_string(p + 1) + " of " + std::to_string(sheets.size());
        EXPECT_TRUE(holds(sheets[p], footer)) << footer;
    }
    std::string titles;
    ASSERT_TRUE(lines.Line(-1, &titles));
    EXPECT_TRUE(holds(sheets[0], Split(titles)[0])) << "the column titles: " << titles;
    for (const std::string& name : shown)
        EXPECT_TRUE(std::any_of(
            sheets.begin(), sheets.end(),
            [&](const std::vector<ShellSheetText>& sheet) { return holds(sheet, name); }))
            << name << " is printed";

    PostMessageA(print, WM_COMMAND, 2, 0);
    ASSERT_TRUE(winharness::PumpUntil([&] { return !IsWindow(print); }, DIALOG_BUDGET_MS));
    PostMessageA(s.main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(s.tarvo.Ended(CONNECT_BUDGET_MS));
}

} // namespace

namespace {

TEST_F(FieldsProgram, ADoubleClickOnTheProcessNameOfAQueueOpensTheProcess) {
    Script({"DEFINE PROCESS(DLG.PROC) DESCR('named by a queue')",
            "DEFINE QLOCAL(DLG.CLICK) PROCESS(DLG.PROC)"});
    Program tarvo;
    HWND main = nullptr;
    std::unique_ptr<RemoteTree> tree;
    ASSERT_NO_FATAL_FAILURE(StartConnected(tarvo, &main, &tree));
    ASSERT_TRUE(WaitForQueue(*tree, "DLG.CLICK"));
    HWND queue = Open(tarvo, main, *tree, {location_, "Queues", "DLG.CLICK"}, 533, "Queue");
    ASSERT_NE(queue, nullptr);
    HWND fields = GetDlgItem(queue, FIELDS_ID);
    std::string processLabel = FieldLabel("Queue", 2012);
    ASSERT_TRUE(winharness::PumpUntil(
        [&] { return FieldValue(fields, processLabel) == "DLG.PROC"; }, DIALOG_BUDGET_MS))
        << FieldValue(fields, processLabel);

    // The double click on the process name's line opens the process, which shows its own values
    // once its refresh is answered.
    ASSERT_NO_FATAL_FAILURE(Activate(fields, processLabel));
    FieldsGeometry g = Geometry(fields);
    int line = LineOf(fields, processLabel);
    PostMessageA(fields, WM_LBUTTONDBLCLK, MK_LBUTTON,
                 MAKELPARAM(20, (line - g.first) * g.row + g.row / 2));
    HWND process = nullptr;
    ASSERT_TRUE(winharness::PumpUntil(
        [&] { return (process = FindDialog(tarvo.pi.dwProcessId, "Process")) != nullptr; },
        OPEN_BUDGET_MS))
        << ProcessWindows(tarvo.pi.dwProcessId);
    HWND processFields = GetDlgItem(process, FIELDS_ID);
    std::string descLabel = FieldLabel("Process", 2011);
    EXPECT_TRUE(winharness::PumpUntil(
        [&] { return FieldValue(processFields, descLabel) == "named by a queue"; },
        DIALOG_BUDGET_MS))
        << FieldValue(processFields, descLabel);
    EXPECT_EQ(FieldValue(processFields, FieldLabel("Process", 2012)), "DLG.PROC");

    for (HWND w : {process, queue}) {
        PostMessageA(w, WM_CLOSE, 0, 0);
        ASSERT_TRUE(winharness::PumpUntil([&] { return !IsWindow(w); }, DIALOG_BUDGET_MS));
    }
    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
}

} // namespace

namespace {

// A queue holding messages, and the program started connected with the queue's message list
// open once it lists them.
class MessageListProgram : public DialogProgram {
  protected:
    HWND StartWithMessages(const std::string& queue, const std::vector<std::string>& texts) {
        Script({"DEFINE QLOCAL(" + queue + ")"});
        for (const std::string& text : texts) {
            PutMessage(qm_, queue, text);
            if (HasFatalFailure()) return nullptr;
        }
        StartConnected(tarvo, &main, &tree);
        if (HasFatalFailure() || !WaitForQueue(*tree, queue)) return nullptr;
        return BrowseQueue(tarvo, main, *tree, queue, texts.size(), &messages);
    }
    Program tarvo;
    HWND main = nullptr;
    std::unique_ptr<RemoteTree> tree;
    std::vector<std::string> messages;
};

// A message selection string typed into a queue's message list goes with the list's request,
// and the copy that serves the request takes it: the list shows the queue's messages as they
// are now (the stand-in queue manager selects nothing by such a string).
TEST_F(MessageListProgram, AMessageListWithASelectionStringIsServed) {
    config_ = std::string(DialogConfig) + "DLG:\"Message List\"\nbuttons fields filter tl\n";
    HWND browse = StartWithMessages("SELECT.Q", {"First selected", "Second selected"});
    ASSERT_NE(browse, nullptr);
    // (A list dialog's fields stand in a pane of their own.)
    HWND fields = FindControl(browse, FIELDS_ID);
    std::string label = FieldLabel("Message List", 10131); // the selection string
    ASSERT_FALSE(label.empty());
    ASSERT_NO_FATAL_FAILURE(ActivateField(fields, label, DIALOG_BUDGET_MS));
    ASSERT_NO_FATAL_FAILURE(TypeIntoField(fields, "Priority > 2"));
    // A third message, which the list shows once its request with the string is answered.
    ASSERT_NO_FATAL_FAILURE(PutMessage(qm_, "SELECT.Q", "Third selected"));
    PostMessageA(browse, WM_COMMAND, 1, 0);
    RemoteLines listed(tarvo.pi.dwProcessId, browse);
    HWND status = GetDlgItem(browse, STATUS_ID);
    EXPECT_TRUE(winharness::PumpUntil(
        [&] {
            messages = listed.Lines();
            return messages.size() == 3;
        },
        DIALOG_BUDGET_MS))
        << ::testing::PrintToString(messages) << " | " << Text(status);
    EXPECT_EQ(Text(status).find("parm id error"), std::string::npos) << Text(status);
    EXPECT_EQ(FieldValue(fields, label), "Priority > 2");

    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
}

// "Apply to all Messages" holds for one command: its "Delete All" deletes every message of the
// queue, and the list then falls back to "Check Both" (the button reads "Delete" again), and so
// does the next message list opened.
TEST_F(MessageListProgram, ApplyToAllMessagesHoldsForOneCommand) {
    // (Neither objects nor message operations are confirmed.)
    config_ = std::string("AP:\nnconfirms\npom=20000000\npo=0\n") + (DialogConfig + 4);
    HWND browse = StartWithMessages("ALL.Q", {"One", "Two", "Three"});
    ASSERT_NE(browse, nullptr);
    HWND remove = GetDlgItem(browse, 599);
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(Text(remove), "&Delete");
    PostMessageA(browse, WM_COMMAND, 604, 0);
    ASSERT_TRUE(
        winharness::PumpUntil([&] { return Text(remove) == "&Delete All"; }, DIALOG_BUDGET_MS))
        << Text(remove);
    PostMessageA(browse, WM_COMMAND, 599, reinterpret_cast<LPARAM>(remove));
    EXPECT_TRUE(RunQmCtl(qm_, "wait-depth QM1 ALL.Q 0 --timeout 60"))
        << Text(GetDlgItem(browse, STATUS_ID));
    EXPECT_TRUE(winharness::PumpUntil([&] { return Text(remove) == "&Delete"; }, DIALOG_BUDGET_MS))
        << "still " << Text(remove);
    PostMessageA(browse, WM_CLOSE, 0, 0);
    ASSERT_TRUE(winharness::PumpUntil([&] { return !IsWindow(browse); }, DIALOG_BUDGET_MS));

    HWND again = BrowseQueue(tarvo, main, *tree, "ALL.Q", 0, &messages);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Text(GetDlgItem(again, 599)), "&Delete") << "the next list starts with Check Both";

    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
}

} // namespace
