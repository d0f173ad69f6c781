// The menus, panes and commands of the object dialogs in TARVO.exe against stand-in queue
// managers, read back from this process: the menu as the dialog built it (its sub-menus,
// separators and the rows that wait for the default objects) through the dialog's own message,
// its record and its toolbar's through the program's memory, its popups found by their owner,
// the location a command opened a dialog for from that dialog's title.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cnt.h"
#include "dlgcore.h"
#include "pcfdlg.h"
#include "programtest.h"
#include "tbctl.h"

namespace {

constexpr DWORD BUDGET_MS = 60000;
constexpr int STATUS_ID = 17, FIELDS_ID = 19, TOOLBAR_ID = 30, QM_LIST_ID = 33;

// Two queue managers: QM1 with its default objects read, QM2 without ("ndftd"); no list has
// an automatic refresh.
const char* MenuConfig =
    "AP:\nver=702\nmonitor\nmainobjs\nobjr=1\nnconfirms\n"
    "QM:QM1 \"The local one\" 11 710\nrq=SYSTEM.DEFAULT.MODEL.QUEUE\nauto\nobjd\n"
    "QM:QM2 \"The partner\" 3 710\nrq=SYSTEM.DEFAULT.MODEL.QUEUE\nauto\nndftd\n";

// The items of a menu as the program built it, depth first.
std::vector<MenuItem> MenuOf(DWORD pid, HWND dialog) {
    RemoteLines lines(pid, dialog, UM_PCF_GET_MENU_LINE);
    std::vector<MenuItem> items;
    for (const std::string& l : lines.Lines()) {
        MenuItem item;
        EXPECT_TRUE(ParseMenuLine(l, &item)) << l;
        items.push_back(item);
    }
    return items;
}

const MenuItem* ItemOf(const std::vector<MenuItem>& menu, int id) {
    for (const MenuItem& m : menu)
        if (m.id == id) return &m;
    return nullptr;
}

const MenuItem* ItemNamed(const std::vector<MenuItem>& menu, const std::string& text) {
    for (const MenuItem& m : menu)
        if (m.text == text) return &m;
    return nullptr;
}

// The ids of the items of the sub-menu with that name, in order.
std::vector<int> SubMenuIds(const std::vector<MenuItem>& menu, const std::string& name) {
    std::vector<int> ids;
    for (size_t i = 0; i < menu.size(); ++i) {
        if (menu[i].text != name || !menu[i].Is('P')) continue;
        for (size_t k = i + 1; k < menu.size() && menu[k].depth > menu[i].depth; ++k)
            if (menu[k].depth == menu[i].depth + 1 && !menu[k].Is('S')) ids.push_back(menu[k].id);
    }
    return ids;
}

// In every menu and sub-menu: no separator first, last or after another.
void ExpectTidy(const std::vector<MenuItem>& menu) {
    std::vector<bool> afterSeparator(1, true); // per depth: nothing yet, or a separator last
    for (const MenuItem& m : menu) {
        afterSeparator.resize(static_cast<size_t>(m.depth) + 1, true);
        afterSeparator.resize(static_cast<size_t>(m.depth) + 2, true);
        bool separator = m.Is('S');
        EXPECT_FALSE(separator && afterSeparator[static_cast<size_t>(m.depth)])
            << "a separator at the start or after another, depth " << m.depth;
        afterSeparator[static_cast<size_t>(m.depth)] = separator;
        afterSeparator[static_cast<size_t>(m.depth) + 1] = true; // a sub-menu starts afresh
    }
    EXPECT_FALSE(!menu.empty() && menu.back().Is('S')) << "a separator at the end";
}

// A block of the program's memory.
bool ReadRemote(DWORD pid, const void* at, void* out, size_t size) {
    HANDLE process = OpenProcess(PROCESS_VM_READ, FALSE, pid);
    if (!process) return false;
    SIZE_T done = 0;
    bool ok = at && ReadProcessMemory(process, at, out, size, &done) && done == size;
    CloseHandle(process);
    return ok;
}

// The dialog's record as the program holds it.
DialogWords RecordOf(DWORD pid, HWND dialog) {
    DialogWords d = {};
    ReadRemote(pid, reinterpret_cast<const void*>(GetWindowLongPtrA(dialog, GWLP_USERDATA)), &d,
               sizeof(d));
    return d;
}

// The toolbar's record with its buttons, as the program holds it; empty when unreadable.
std::vector<char> ToolbarOf(DWORD pid, HWND toolbar) {
    const void* at = reinterpret_cast<const void*>(GetWindowLongPtrA(toolbar, GWLP_USERDATA));
    std::vector<char> head(sizeof(TBCtlRecord));
    if (!ReadRemote(pid, at, head.data(), head.size())) return {};
    int count = reinterpret_cast<TBCtlRecord*>(head.data())->count;
    std::vector<char> whole(sizeof(TBCtlRecord) + sizeof(TBButton) * size_t(count > 1 ? count : 1));
    if (!ReadRemote(pid, at, whole.data(), whole.size())) return {};
    return whole;
}

// The toolbar's button of the command: its flags, and a point on it; false when it has none.
bool ToolbarButton(DWORD pid, HWND toolbar, uint32_t command, uint32_t* flags, POINT* at) {
    std::vector<char> bytes = ToolbarOf(pid, toolbar);
    if (bytes.empty()) return false;
    auto* record = reinterpret_cast<TBCtlRecord*>(bytes.data());
    for (int x = 0; x < record->clientWidth; ++x) {
        int hit = TBCtlHitTest(record, x, record->buttonHeight / 2, nullptr);
        if (hit < 0 || record->buttons[hit].commandId != command) continue;
        *flags = record->buttons[hit].flags;
        *at = {x + 2, record->buttonHeight / 2};
        return true;
    }
    return false;
}

void Click(HWND window, POINT at, bool right = false) {
    LPARAM where = MAKELPARAM(at.x, at.y);
    PostMessageA(window, right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, right ? MK_RBUTTON : MK_LBUTTON,
                 where);
    PostMessageA(window, right ? WM_RBUTTONUP : WM_LBUTTONUP, 0, where);
}

int WidthOf(HWND window) {
    RECT r = {};
    GetWindowRect(window, &r);
    return r.right - r.left;
}

struct BarSearch {
    RECT pane;
    HWND found;
};

BOOL CALLBACK FindBarProc(HWND window, LPARAM lParam) {
    auto* s = reinterpret_cast<BarSearch*>(lParam);
    char cls[16] = "";
    GetClassNameA(window, cls, sizeof(cls));
    RECT r;
    GetWindowRect(window, &r);
    if (strcmp(cls, "BAGSPLIT") == 0 && IsWindowVisible(window) &&
        r.bottom - r.top > r.right - r.left && std::abs(r.left - s->pane.right) <= 4 &&
        r.top <= s->pane.top + 4) {
        s->found = window;
        return FALSE;
    }
    return TRUE;
}

// The splitter bar along the right edge of a pane of the dialog, or null.
HWND BarRightOf(HWND dialog, HWND pane) {
    BarSearch s = {{}, nullptr};
    GetWindowRect(pane, &s.pane);
    EnumChildWindows(dialog, FindBarProc, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

struct PopupSearch {
    DWORD pid;
    HWND owner;
    HWND found;
};

BOOL CALLBACK FindPopupProc(HWND window, LPARAM lParam) {
    auto* s = reinterpret_cast<PopupSearch*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    char cls[16] = "";
    GetClassNameA(window, cls, sizeof(cls));
    if (pid != s->pid || strcmp(cls, "#32768") != 0 || !IsWindowVisible(window) ||
        GetWindow(window, GW_OWNER) != s->owner)
        return TRUE;
    s->found = window;
    return FALSE;
}

// The popup menu the owner window tracks, or null.
HWND PopupOf(DWORD pid, HWND owner) {
    PopupSearch s = {pid, owner, nullptr};
    EnumWindows(FindPopupProc, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

class MenuProgram : public ProgramFixture {
  protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        qm2_.ShareDir(qm_);
        ASSERT_TRUE(qm2_.Start("QM2", "", 3)) << qm2_.Error();
    }
    void TearDown() override {
        if (main_) {
            PostMessageA(main_, WM_CLOSE, 0, 0);
            EXPECT_TRUE(tarvo_.Ended(CONNECT_BUDGET_MS));
        }
        qm2_.Stop();
        ProgramFixture::TearDown();
    }
    void Script(JxtWinQmgr& qm, const std::vector<std::string>& lines) {
        std::string answer;
        ASSERT_TRUE(qm.Admin("script", lines, &answer)) << answer;
    }
    // The program started on the configuration, both locations connected.
    void Start(const std::string& config = MenuConfig) {
        ShellWriteFile(dir_ + "TARVO.CFG", config);
        ASSERT_NO_FATAL_FAILURE(StartOnDir(tarvo_, &main_));
        tree_ = std::make_unique<RemoteTree>(pid(), GetDlgItem(main_, 10));
        ASSERT_TRUE(tree_->Ok());
        ASSERT_TRUE(winharness::PumpUntil(
            [&] {
                return tree_->Find({"The local one"}).image == 1 &&
                       tree_->Find({"The partner"}).image == 1;
            },
            BUDGET_MS));
    }
    // The program started with a message on a queue of QM1.
    void StartWithMessage(const std::string& queue, const std::string& text) {
        Script(qm_, {"DEFINE QLOCAL(" + queue + ")"});
        ASSERT_NO_FATAL_FAILURE(PutMessage(qm_, queue, text));
        ASSERT_NO_FATAL_FAILURE(Start());
    }
    DWORD pid() const { return tarvo_.pi.dwProcessId; }
    // A dialog of the kind that was not open before, once the command on the item opened it.
    HWND Open(const std::vector<std::string>& item, int command, const std::string& kind) {
        EXPECT_TRUE(winharness::PumpUntil([&] { return tree_->Find(item).image >= 0; }, BUDGET_MS))
            << item.back();
        std::vector<HWND> before = Dialogs(kind);
        EXPECT_TRUE(tree_->Select(item));
        PostMessageA(main_, WM_COMMAND, static_cast<WPARAM>(command), 0);
        return NewDialog(kind, before);
    }
    std::vector<HWND> Dialogs(const std::string& kind) { return ProgramDialogs(pid(), kind); }
    HWND NewDialog(const std::string& kind, const std::vector<HWND>& before) {
        HWND found = nullptr;
        EXPECT_TRUE(winharness::PumpUntil(
            [&] {
                for (HWND w : Dialogs(kind))
                    if (std::find(before.begin(), before.end(), w) == before.end()) found = w;
                return found != nullptr;
            },
            BUDGET_MS))
            << kind;
        return found;
    }
    // With "Show QM list initially": QM1's queue list and its queue manager list.
    void OpenWithQmListShown(HWND* list, HWND* qmList) {
        ASSERT_NO_FATAL_FAILURE(Start(std::string("AP:\npo3=1\n") + (MenuConfig + 4)));
        *list = Open({"The local one"}, 534, "Queue List");
        ASSERT_NE(*list, nullptr);
        *qmList = FindControl(*list, QM_LIST_ID);
        ASSERT_NE(*qmList, nullptr);
    }
    static void Press(HWND dialog, int id) {
        PostMessageA(dialog, WM_COMMAND, static_cast<WPARAM>(id),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
    }
    bool Lists(HWND dialog, const std::string& part) {
        return winharness::PumpUntil(
            [&] {
                RemoteLines lines(pid(), dialog);
                for (const std::string& l : lines.Lines())
                    if (l.find(part) != std::string::npos) return true;
                return false;
            },
            BUDGET_MS);
    }
    // The queue manager list's lines: ticks QM2's with the keys, as the operator does.
    void TickSecond(HWND dialog) {
        HWND qmList = FindControl(dialog, QM_LIST_ID);
        ASSERT_NE(qmList, nullptr);
        HWND rows = RowsOf(qmList);
        ASSERT_NE(rows, nullptr);
        for (WPARAM key : {WPARAM(VK_DOWN), WPARAM(VK_DOWN), WPARAM(VK_SPACE)})
            PostMessageA(rows, WM_KEYDOWN, key, 0);
        PostMessageA(rows, WM_KEYUP, VK_SPACE, 0);
    }
    CntControl ControlOf(HWND container) {
        CntControl c = {};
        ReadRemote(pid(), reinterpret_cast<const void*>(GetWindowLongPtrA(container, 0)), &c,
                   sizeof(c));
        return c;
    }
    HWND RowsOf(HWND container) { return ControlOf(container).listWindow; }
    JxtWinQmgr qm2_;
    Program tarvo_;
    HWND main_ = nullptr;
    std::unique_ptr<RemoteTree> tree_;
};

// The menus: a message list's selection and context choices stand in their sub-menus, a
// message's display format and detail level in theirs, with separators only between items;
// the rows of the differences from the default objects are grey until the location has read
// them, and stay grey for a location that never does.
TEST_F(MenuProgram, SubMenusSeparatorsAndTheRowsThatWaitForTheDefaultObjects) {
    ASSERT_NO_FATAL_FAILURE(StartWithMessage("MENU.Q", "A message to show"));

    HWND browse = Open({"The local one", "Queues", "MENU.Q"}, 566, "Message List");
    ASSERT_NE(browse, nullptr);
    std::vector<MenuItem> menu = MenuOf(pid(), browse);
    ASSERT_FALSE(menu.empty());
    EXPECT_EQ(SubMenuIds(menu, "Message Selection"), (std::vector<int>{601, 602, 603, 604}));
    EXPECT_EQ(SubMenuIds(menu, "Context"), (std::vector<int>{605, 606, 607}));
    ASSERT_NE(ItemOf(menu, 601), nullptr);
    EXPECT_EQ(ItemOf(menu, 601)->depth, 1);
    EXPECT_EQ(ItemOf(menu, 600)->depth, 0) << "Strip Headers stays in the menu";
    int separators = 0;
    for (const MenuItem& m : menu)
        separators += m.depth == 0 && m.Is('S');
    EXPECT_GE(separators, 4) << "the action rows' separators";
    ExpectTidy(menu);
    // With menu icons (on by default) "Print..." shows the print picture.
    ASSERT_NE(ItemOf(menu, 655), nullptr);
    EXPECT_EQ(ItemOf(menu, 655)->bitmap, 511);

    HWND message = Open({"The local one", "Queues", "MENU.Q"}, 567, "Message");
    ASSERT_NE(message, nullptr);
    menu = MenuOf(pid(), message);
    EXPECT_EQ(SubMenuIds(menu, "Display Format"),
              (std::vector<int>{569, 568, 573, 609, 737, 673, 674, 640}));
    EXPECT_EQ(SubMenuIds(menu, "Detail Level"), (std::vector<int>{570, 571, 572}));
    ASSERT_NE(ItemOf(menu, 670), nullptr);
    EXPECT_EQ(ItemOf(menu, 670)->depth, 0) << "Copy to clipboard after the sub-menus";
    ExpectTidy(menu);
    // The menu as the operator sees it, over the data pane.
    HWND pane = FindControl(message, 31);
    ASSERT_NE(pane, nullptr);
    SetForegroundWindow(message);
    Click(pane, {40, 20}, true);
    HWND popup = nullptr;
    ASSERT_TRUE(winharness::PumpUntil([&] { return (popup = PopupOf(pid(), message)) != nullptr; },
                                      BUDGET_MS));
    ShellShot(popup, "message-menu");
    PostMessageA(popup, WM_KEYDOWN, VK_ESCAPE, 0);
    ASSERT_TRUE(winharness::PumpUntil([&] { return !PopupOf(pid(), message); }, BUDGET_MS));

    // The default-object rows: enabled once QM1 has read its default objects; QM2 reads none.
    HWND list1 = Open({"The local one"}, 534, "Queue List");
    ASSERT_NE(list1, nullptr);
    EXPECT_TRUE(winharness::PumpUntil(
        [&] {
            const MenuItem* m = ItemOf(MenuOf(pid(), list1), 735);
            return m && !m->Is('G');
        },
        BUDGET_MS));
    HWND list2 = Open({"The partner"}, 534, "Queue List");
    ASSERT_NE(list2, nullptr);
    menu = MenuOf(pid(), list2);
    for (int id : {735, 736}) {
        ASSERT_NE(ItemOf(menu, id), nullptr) << id;
        EXPECT_TRUE(ItemOf(menu, id)->Is('G')) << id << " without the default objects";
    }
    for (int id : {780, 789})
        EXPECT_NE(ItemOf(menu, id), nullptr) << id << ": a list over several queue managers";
    ExpectTidy(menu);
}

// "Highlight difference from default" marks the fields that differ at once, and "Display
// difference from default" shows those lines alone, counted anew: neither waits for a refresh.
TEST_F(MenuProgram, TheDifferencesFromTheDefaultShowWhenChosen) {
    Script(qm_, {"DEFINE QLOCAL(DIFF.Q) MAXDEPTH(1234) DESCR('not the default')"});
    ASSERT_NO_FATAL_FAILURE(Start());
    HWND queue = Open({"The local one", "Queues", "DIFF.Q"}, 533, "Queue");
    ASSERT_NE(queue, nullptr);
    HWND fields = GetDlgItem(queue, FIELDS_ID);
    ASSERT_NE(fields, nullptr);
    ASSERT_TRUE(winharness::PumpUntil(
        [&] {
            for (const FieldLine& f : Fields(fields))
                if (f.value == "1234") return true;
            return false;
        },
        BUDGET_MS));
    ASSERT_TRUE(winharness::PumpUntil(
        [&] {
            const MenuItem* m = ItemOf(MenuOf(pid(), queue), 735);
            return m && !m->Is('G');
        },
        BUDGET_MS))
        << "the default objects are read";
    size_t all = Fields(fields).size();
    auto marked = [&] {
        size_t n = 0;
        for (const FieldLine& f : Fields(fields))
            n += f.marks.find('D') != std::string::npos;
        return n;
    };
    Press(queue, 735);
    EXPECT_TRUE(winharness::PumpUntil([&] { return marked() >= 3; }, BUDGET_MS))
        << "the name, the type and the changed values are marked without a refresh";
    size_t differing = marked();
    Press(queue, 736);
    EXPECT_TRUE(winharness::PumpUntil(
        [&] {
            std::vector<FieldLine> shown = Fields(fields);
            return Geometry(fields).lines == static_cast<int>(differing) &&
                   shown.size() == differing;
        },
        BUDGET_MS))
        << Geometry(fields).lines << " lines of " << all << ", " << differing << " differ";
    ShellShot(queue, "queue-differences");
}

// A list opened for a location from the view shows what the location holds at once, without
// Refresh; its status line and filter field take their colours from the colour table.
TEST_F(MenuProgram, AListOpenedForALocationIsFilledAtOnceInItsColours) {
    Script(qm_, {"DEFINE QLOCAL(AT.ONCE)"});
    const COLORREF status = RGB(255, 255, 170), filter = RGB(170, 255, 255);
    ASSERT_NO_FATAL_FAILURE(Start(std::string("AP:\nclr9=") + std::to_string(status) +
                                  " clr11=" + std::to_string(filter) + "\n" + (MenuConfig + 4)));
    HWND list = Open({"The local one"}, 534, "Queue List");
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(Lists(list, "AT.ONCE")) << Text(GetDlgItem(list, STATUS_ID));
    // The edit fields of the two combo boxes, in their colours.
    HWND statusEdit = GetWindow(GetDlgItem(list, STATUS_ID), GW_CHILD);
    HWND filterEdit = GetWindow(FindControl(list, 22), GW_CHILD);
    ASSERT_NE(statusEdit, nullptr);
    ASSERT_NE(filterEdit, nullptr);
    SetForegroundWindow(list);
    EXPECT_TRUE(
        winharness::PumpUntil([&] { return PixelOf(statusEdit, 2, 2) == status; }, BUDGET_MS))
        << std::hex << PixelOf(statusEdit, 2, 2);
    EXPECT_TRUE(
        winharness::PumpUntil([&] { return PixelOf(filterEdit, 2, 2) == filter; }, BUDGET_MS))
        << std::hex << PixelOf(filterEdit, 2, 2);
}

// The queue manager list is collapsed unless "Show QM list initially" asks for it; shown from
// the toolbar it takes 20 column units; a width the operator gives it by its bar is the one it
// takes when it is next shown, in another list too.
TEST_F(MenuProgram, TheQueueManagerListShowsByThePreferenceAndKeepsTheWidthItWasGiven) {
    ASSERT_NO_FATAL_FAILURE(Start());
    HWND list = Open({"The local one"}, 534, "Queue List");
    ASSERT_NE(list, nullptr);
    HWND qmList = FindControl(list, QM_LIST_ID);
    ASSERT_NE(qmList, nullptr);
    DialogWords d = RecordOf(pid(), list);
    ASSERT_GT(d.columnUnit, 0);
    EXPECT_FALSE(d.flags & 0x400) << "not shown without the preference";
    EXPECT_LE(WidthOf(qmList), 1);
    HWND toolbar = GetDlgItem(list, TOOLBAR_ID);
    ASSERT_NE(toolbar, nullptr);
    uint32_t flags = 0;
    POINT reset = {}, show = {};
    ASSERT_TRUE(ToolbarButton(pid(), toolbar, 789, &flags, &reset)) << "Reset Queue Manager List";
    ASSERT_TRUE(ToolbarButton(pid(), toolbar, 780, &flags, &show)) << "Show Queue Manager List";
    EXPECT_FALSE(flags & TBB_CHECKED);
    Click(toolbar, show);
    ASSERT_TRUE(
        winharness::PumpUntil([&] { return RecordOf(pid(), list).flags & 0x400; }, BUDGET_MS));
    EXPECT_NEAR(WidthOf(qmList), 20 * d.columnUnit, 3);
    ASSERT_TRUE(ToolbarButton(pid(), toolbar, 780, &flags, &show));
    EXPECT_TRUE(flags & TBB_CHECKED) << "the button follows the pane";
    ShellShot(list, "queue-list-qm-pane");

    // The bar right of the list dragged further to the right.
    HWND bar = BarRightOf(list, qmList);
    ASSERT_NE(bar, nullptr);
    int before = WidthOf(qmList);
    RECT along;
    GetClientRect(bar, &along);
    int y = along.bottom / 2; // away from the corners, which would move both ways
    PostMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, y));
    PostMessageA(bar, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(61, y));
    PostMessageA(bar, WM_LBUTTONUP, 0, MAKELPARAM(61, y));
    ASSERT_TRUE(winharness::PumpUntil([&] { return WidthOf(qmList) >= before + 40; }, BUDGET_MS))
        << WidthOf(qmList) << " from " << before;
    int wide = WidthOf(qmList);
    Click(toolbar, show);
    ASSERT_TRUE(winharness::PumpUntil([&] { return WidthOf(qmList) <= 1; }, BUDGET_MS));

    // Another queue list: its list shown takes that width.
    HWND other = Open({"The partner"}, 534, "Queue List");
    ASSERT_NE(other, nullptr);
    HWND otherList = FindControl(other, QM_LIST_ID), otherBar = GetDlgItem(other, TOOLBAR_ID);
    ASSERT_TRUE(ToolbarButton(pid(), otherBar, 780, &flags, &show));
    Click(otherBar, show);
    EXPECT_TRUE(
        winharness::PumpUntil([&] { return std::abs(WidthOf(otherList) - wide) <= 3; }, BUDGET_MS))
        << WidthOf(otherList) << " against " << wide;
}

TEST_F(MenuProgram, WithThePreferenceTheQueueManagerListShowsAtTwentyColumnUnits) {
    HWND list = nullptr, qmList = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenWithQmListShown(&list, &qmList));
    DialogWords d = RecordOf(pid(), list);
    EXPECT_TRUE(d.flags & 0x400);
    EXPECT_TRUE(winharness::PumpUntil(
        [&] { return std::abs(WidthOf(qmList) - 20 * d.columnUnit) <= 3; }, BUDGET_MS))
        << WidthOf(qmList) << " against 20 x " << d.columnUnit;
    uint32_t flags = 0;
    POINT show = {};
    ASSERT_TRUE(ToolbarButton(pid(), GetDlgItem(list, TOOLBAR_ID), 780, &flags, &show));
    EXPECT_TRUE(flags & TBB_CHECKED);
}

// The queue manager list shows in the list's colours from the moment it is made, not only
// after a change in the colour chooser.
TEST_F(MenuProgram, TheQueueManagerListShowsInTheListsColours) {
    const COLORREF back = RGB(255, 240, 200);
    ASSERT_NO_FATAL_FAILURE(
        Start("AP:\npo3=1 clr7=" + std::to_string(back) + "\n" + (MenuConfig + 4)));
    HWND list = Open({"The local one"}, 534, "Queue List");
    ASSERT_NE(list, nullptr);
    HWND qmList = FindControl(list, QM_LIST_ID);
    ASSERT_NE(qmList, nullptr);
    HWND rows = RowsOf(qmList);
    ASSERT_NE(rows, nullptr);
    SetForegroundWindow(list);
    // Below its two lines.
    RECT client = {};
    EXPECT_TRUE(winharness::PumpUntil(
        [&] {
            GetClientRect(rows, &client);
            return client.bottom > 4 && PixelOf(rows, 2, client.bottom - 3) == back;
        },
        BUDGET_MS))
        << std::hex << PixelOf(rows, 2, client.bottom - 3);
}

// In a list over both queue managers, "&Status..." on QM2's listener opens the status of a
// listener of QM2, not of the list's own queue manager.
TEST_F(MenuProgram, ACommandThatOpensADialogTakesTheSelectedEntrysQueueManager) {
    Script(qm2_, {"DEFINE LISTENER(ON.THE.PARTNER) TRPTYPE(TCP) PORT(0)"});
    ASSERT_NO_FATAL_FAILURE(Start(std::string("AP:\npo3=1\n") + (MenuConfig + 4)));
    HWND list = Open({"The local one"}, 721, "Listener List");
    ASSERT_NE(list, nullptr);
    ASSERT_NO_FATAL_FAILURE(TickSecond(list));
    ASSERT_TRUE(Lists(list, "ON.THE.PARTNER"));
    RemoteLines lines(pid(), list);
    std::vector<std::string> shown = lines.Lines();
    int line = -1;
    for (size_t i = 0; i < shown.size(); ++i)
        if (shown[i].find("ON.THE.PARTNER") != std::string::npos) line = static_cast<int>(i);
    ASSERT_GE(line, 0);
    HWND rows = FindControl(list, 16);
    ASSERT_NE(rows, nullptr);
    SendMessageA(rows, LB_SELITEMRANGE, FALSE, MAKELPARAM(0, shown.size() - 1));
    SendMessageA(rows, LB_SELITEMRANGE, TRUE, MAKELPARAM(line, line));
    std::vector<HWND> before = Dialogs("Listener Status");
    Press(list, 717);
    HWND status = NewDialog("Listener Status", before);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(Text(status).rfind("QM2/Listener Status", 0), 0u) << Text(status);
}

// A right click on QM2's line of the queue manager list gives QM2's location popup (found as
// the popup the dialog owns); its "Queue List..." opens QM2's queue list.
TEST_F(MenuProgram, ARightClickOnTheQueueManagerListGivesThatLocationsCommands) {
    HWND list = nullptr, qmList = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenWithQmListShown(&list, &qmList));
    CntControl c = ControlOf(qmList);
    ASSERT_NE(c.listWindow, nullptr);
    ASSERT_GT(c.rowHeight, 0);
    SetForegroundWindow(list);
    ASSERT_TRUE(winharness::PumpUntil([&] { return GetForegroundWindow() == list; }, BUDGET_MS));
    Click(c.listWindow, {30, c.rowHeight + c.rowHeight / 2}, true); // the second line: QM2
    HWND popup = nullptr;
    ASSERT_TRUE(winharness::PumpUntil([&] { return (popup = PopupOf(pid(), list)) != nullptr; },
                                      BUDGET_MS));
    std::vector<MenuItem> menu = MenuOf(pid(), list);
    EXPECT_NE(ItemNamed(menu, "Queue &Manager (QM2)..."), nullptr)
        << ::testing::PrintToString(menu.size());
    EXPECT_NE(ItemOf(menu, 534), nullptr) << "the location's Queue List";
    EXPECT_EQ(ItemOf(menu, 601), nullptr) << "not the dialog's own menu";
    ShellShot(popup, "qm-list-popup");
    std::vector<HWND> before = Dialogs("Queue List");
    PostMessageA(popup, WM_CHAR, 'q', 0);
    HWND opened = NewDialog("Queue List", before);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(Text(opened).rfind("QM2/Queue List", 0), 0u) << Text(opened);
}

// A value longer than the old editor room (an SSL peer name of 603 characters) is read whole
// when its line is left as it was: an Update of another field keeps it on the queue manager.
TEST_F(MenuProgram, ALongValueLeftAsItWasIsNotCutByAnUpdate) {
    std::string peer;
    for (int i = 0; peer.size() < 603; ++i)
        peer += "CN=PART" + std::to_string(i) + ",";
    peer.resize(603);
    Script(qm_, {"DEFINE QLOCAL(PEER.XQ) USAGE(XMITQ)",
                 "DEFINE CHANNEL(LONG.PEER) CHLTYPE(SDR) CONNAME('localhost(1414)') "
                 "XMITQ(PEER.XQ) SSLPEER('" +
                     peer + "')"});
    auto held = [&](const std::string& keyword) {
        std::string answer;
        EXPECT_TRUE(qm_.Admin("script", {"DISPLAY CHANNEL(LONG.PEER) " + keyword}, &answer));
        size_t at = answer.find(keyword + "(");
        if (at == std::string::npos) return std::string("<") + answer + ">";
        at += keyword.size() + 1;
        size_t end = answer.find(')', at);
        std::string value = answer.substr(at, end - at);
        if (value.size() >= 2 && value.front() == '\'') value = value.substr(1, value.size() - 2);
        return value;
    };
    ASSERT_EQ(held("SSLPEER").size(), 603u);
    ASSERT_NO_FATAL_FAILURE(Start());
    HWND channel = Open({"The local one", "Channels", "LONG.PEER"}, 537, "Channel");
    ASSERT_NE(channel, nullptr);
    HWND fields = GetDlgItem(channel, FIELDS_ID);
    ASSERT_TRUE(winharness::PumpUntil(
        [&] { return FieldValue(fields, "SSL Peer Name").size() >= 500; }, BUDGET_MS));
    // The line entered and left as it was, as the operator does with the mouse.
    ASSERT_NO_FATAL_FAILURE(ActivateField(fields, "SSL Peer Name", BUDGET_MS));
    ASSERT_NO_FATAL_FAILURE(ActivateField(fields, "Description", BUDGET_MS));
    ASSERT_NO_FATAL_FAILURE(TypeIntoField(fields, "the peer stays whole"));
    Press(channel, 551);
    ASSERT_TRUE(
        winharness::PumpUntil([&] { return held("DESCR") == "the peer stays whole"; }, BUDGET_MS))
        << held("DESCR") << " | " << Text(GetDlgItem(channel, STATUS_ID));
    EXPECT_EQ(held("SSLPEER"), peer);
}

// Copying a message's data while another program holds the clipboard says that it failed;
// once the clipboard is free again the copy is made and said so.
TEST_F(MenuProgram, ACopyTheClipboardRefusesIsReported) {
    ASSERT_NO_FATAL_FAILURE(StartWithMessage("COPY.Q", "Text for the clipboard"));
    // The dialog asks for the message once as it opens; the copy is pressed only when that
    // request has been answered whole: its end clears the status line, and would take away a
    // refusal shown before it.
    HWND message = Open({"The local one", "Queues", "COPY.Q"}, 567, "Message");
    ASSERT_NE(message, nullptr);
    RemoteLines data(pid(), message, 11376);
    ASSERT_TRUE(winharness::PumpUntil(
        [&] {
            if (Text(message).find("waiting") != std::string::npos) return false;
            for (const std::string& l : data.Lines())
                if (l.find("Text for the clipboard") != std::string::npos) return true;
            return false;
        },
        BUDGET_MS))
        << Text(message) << " | " << Text(GetDlgItem(message, STATUS_ID));
    HWND status = GetDlgItem(message, STATUS_ID);
    ASSERT_TRUE(OpenClipboard(nullptr));
    Press(message, 692);
    EXPECT_TRUE(winharness::PumpUntil(
        [&] { return Text(status).rfind("Copy to clipboard failed", 0) == 0; }, BUDGET_MS))
        << Text(status);
    CloseClipboard();
    Press(message, 692);
    EXPECT_TRUE(
        winharness::PumpUntil([&] { return Text(status) == "Copied to clipboard"; }, BUDGET_MS))
        << Text(status);
}

} // namespace
