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
constexpr UINT GET_LINE = 11361; // the dialog's line text: wParam the line, -1 the titles
constexpr size_t LINE_ROOM = 1024;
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

// The lines of a dialog's list as the program paints them, through its own message with a
// buffer in the program's memory.
class RemoteLines {
  public:
    RemoteLines(DWORD pid, HWND dialog) : dialog_(dialog) {
        process_ =
            OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
        if (process_)
            remote_ = VirtualAllocEx(process_, nullptr, LINE_ROOM, MEM_COMMIT, PAGE_READWRITE);
    }
    ~RemoteLines() {
        if (remote_) VirtualFreeEx(process_, remote_, 0, MEM_RELEASE);
        if (process_) CloseHandle(process_);
    }
    bool Line(int index, std::string* out) {
        DWORD_PTR n = 0;
        if (!remote_ ||
            !SendMessageTimeoutA(dialog_, GET_LINE, static_cast<WPARAM>(index),
                                 reinterpret_cast<LPARAM>(remote_), SMTO_ABORTIFHUNG, 5000, &n) ||
            static_cast<LONG_PTR>(n) < 0)
            return false;
        char buffer[LINE_ROOM] = {};
        SIZE_T done = 0;
        if (!ReadProcessMemory(process_, remote_, buffer, LINE_ROOM - 1, &done)) return false;
        *out = buffer;
        return true;
    }
    std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        std::string line;
        for (int i = 0; Line(i, &line); ++i)
            lines.push_back(line);
        return lines;
    }

  private:
    HWND dialog_;
    HANDLE process_ = nullptr;
    void* remote_ = nullptr;
};

std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> cells;
    std::stringstream in(line);
    std::string cell;
    while (std::getline(in, cell, '\t'))
        cells.push_back(cell);
    return cells;
}

// The first cells of the lines (the object names).
std::vector<std::string> Names(const std::vector<std::string>& lines) {
    std::vector<std::string> names;
    for (const std::string& l : lines)
        names.push_back(Split(l).empty() ? "" : Split(l)[0]);
    return names;
}

struct DialogFindArgs {
    DWORD pid;
    std::string prefix;
    HWND found;
};

BOOL CALLBACK FindDialogProc(HWND window, LPARAM lParam) {
    auto* a = reinterpret_cast<DialogFindArgs*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    char cls[64] = "";
    GetClassNameA(window, cls, sizeof(cls));
    std::string title = Text(window);
    size_t at = title.find("/" + a->prefix);
    size_t end = at + 1 + a->prefix.size();
    bool kind =
        at != std::string::npos && (end == title.size() || title[end] == ' ' || title[end] == ':');
    if (pid == a->pid && strcmp(cls, "TARVO_COMMAND") == 0 && IsWindowVisible(window) && kind) {
        a->found = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK ListWindowsProc(HWND window, LPARAM lParam) {
    auto* a = reinterpret_cast<std::pair<DWORD, std::string>*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    char cls[64] = "";
    GetClassNameA(window, cls, sizeof(cls));
    if (pid == a->first)
        a->second += std::string(cls) + " '" + Text(window) + "'" +
                     (IsWindowVisible(window) ? " visible" : "") + "\n";
    return TRUE;
}

// The program's top-level windows, for the failure messages.
std::string ProcessWindows(DWORD pid) {
    std::pair<DWORD, std::string> a = {pid, ""};
    EnumWindows(ListWindowsProc, reinterpret_cast<LPARAM>(&a));
    return a.second;
}

// The program's visible dialog of a kind: its title reads "QM/kind", then the end, a blank or
// an instance number.
HWND FindDialog(DWORD pid, const std::string& kind) {
    DialogFindArgs a = {pid, kind, nullptr};
    EnumWindows(FindDialogProc, reinterpret_cast<LPARAM>(&a));
    return a.found;
}

// The label and value texts of a detail dialog's fields window.
std::vector<std::pair<std::string, std::string>> Fields(HWND fields) {
    std::vector<std::pair<std::string, std::string>> rows;
    for (HWND c = GetWindow(fields, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        HWND value = GetWindow(c, GW_HWNDNEXT);
        if (!value) break;
        rows.push_back({Text(c), Text(value)});
        c = value;
    }
    return rows;
}

std::string FieldValue(HWND fields, const std::string& label) {
    for (const auto& row : Fields(fields))
        if (row.first == label) return row.second;
    return "<no field " + label + ">";
}

// The label of a template's field of a parameter, from the program's own tables.
std::string FieldLabel(const char* templateTitle, int32_t parameter) {
    PCFInitAllDataSizes();
    DialogTemplate* templ = PCFFindDefByTitle(templateTitle);
    if (!templ) return "";
    FieldEntry* f = PCFFindFieldDef(0, 0, templ->fields, parameter);
    return f && f->attribute && f->attribute->label ? f->attribute->label : "";
}

// With TARVO_SHOT_DIR set, the window as the display shows it goes to NAME.bmp there (the
// screenshots script turns them into pictures).
void Shot(HWND window, const char* name) {
    char dir[MAX_PATH] = "";
    if (!GetEnvironmentVariableA("TARVO_SHOT_DIR", dir, sizeof(dir)) || !dir[0]) return;
    SetForegroundWindow(window);
    BringWindowToTop(window);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    winharness::PumpMessages();
    RECT r;
    GetWindowRect(window, &r);
    int w = r.right - r.left, h = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    SelectObject(memory, old);
    BITMAPINFOHEADER info = {sizeof(info), w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    int stride = (w * 3 + 3) & ~3;
    std::vector<char> pixels(static_cast<size_t>(stride) * static_cast<size_t>(h));
    GetDIBits(memory, bitmap, 0, static_cast<UINT>(h), pixels.data(),
              reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    BITMAPFILEHEADER file = {0x4D42, 0, 0, 0, sizeof(BITMAPFILEHEADER) + sizeof(info)};
    file.bfSize = static_cast<DWORD>(file.bfOffBits + pixels.size());
    std::string path = std::string(dir) + "\\" + name + ".bmp";
    std::string bytes(reinterpret_cast<const char*>(&file), sizeof(file));
    bytes.append(reinterpret_cast<const char*>(&info), sizeof(info));
    bytes.append(pixels.data(), pixels.size());
    ShellWriteFile(path, bytes);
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
    std::set<std::string> HeldQueues() {
        std::string answer;
        EXPECT_TRUE(qm_.Admin("script", {"DISPLAY QUEUE(*)"}, &answer)) << answer;
        std::set<std::string> names;
        for (size_t at = 0; (at = answer.find("QUEUE(", at)) != std::string::npos;) {
            at += 6;
            size_t end = answer.find(')', at);
            if (end == std::string::npos) break;
            std::string name = answer.substr(at, end - at);
            if (name != "*") names.insert(name);
        }
        return names;
    }
    // Starts the program on the configuration and waits for the connected location.
    void StartConnected(Program& tarvo, HWND* main, std::unique_ptr<RemoteTree>* tree) {
        ShellWriteFile(dir_ + "TARVO.CFG", config_);
        ASSERT_NO_FATAL_FAILURE(StartOnDir(tarvo, main));
        HWND view = GetDlgItem(*main, 10);
        ASSERT_NE(view, nullptr);
        *tree = std::make_unique<RemoteTree>(tarvo.pi.dwProcessId, view);
        ASSERT_TRUE((*tree)->Ok());
        ASSERT_TRUE(winharness::PumpUntil([&] { return (*tree)->Find({location_}).image == 1; },
                                          DIALOG_BUDGET_MS));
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

// Finds a dialog's filter field (22) and filter button (23) among its descendants.
BOOL CALLBACK FindFilterControls(HWND w, LPARAM found) {
    auto* f = reinterpret_cast<HWND*>(found);
    if (GetDlgCtrlID(w) == 22) f[0] = w;
    if (GetDlgCtrlID(w) == 23) f[1] = w;
    return TRUE;
}

TEST_F(DialogProgram, TheQueueListFollowsTheQueueManager) {
    Script({"DEFINE QLOCAL(DLG.ONE) MAXDEPTH(100)", "DEFINE QLOCAL(DLG.TWO)",
            "DEFINE QLOCAL(DLG.THREE)"});
    Program tarvo;
    HWND main = nullptr, dialog = nullptr;
    std::unique_ptr<RemoteTree> tree;
    ASSERT_NO_FATAL_FAILURE(OpenQueueList(tarvo, &main, &tree, &dialog));
    RemoteLines lines(tarvo.pi.dwProcessId, dialog);
    ASSERT_NO_FATAL_FAILURE(ExpectTemplateColumns(lines, "Queue List"));
    std::vector<std::string> shown = ExpectHeldQueues(lines, "DLG.TWO");
    ASSERT_FALSE(HasFailure());
    Shot(dialog, "queue-list");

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
    ASSERT_TRUE(winharness::PumpUntil(
        [&] {
            std::string t;
            return lines.Line(-1, &t) && (moved = Split(t)) != heads;
        },
        DIALOG_BUDGET_MS));
    size_t at = std::find(moved.begin(), moved.end(), heads[0]) - moved.begin();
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
    Shot(queue, "queue-detail");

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

    ASSERT_TRUE(winharness::PumpUntil(
        [&] {
            return tree->Find({location_, "Queues", "ZDLG.ONE"}).image >= 0;
        },
        DIALOG_BUDGET_MS));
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

} // namespace
