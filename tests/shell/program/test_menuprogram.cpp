// The main window of TARVO.exe against a stand-in queue manager, its menus read back through
// the program's own message and its tree driven by real mouse input: the Window menu names
// the object of a dialog, the "Set Default Lists" menu offers the list kinds the locations can
// show, "Refresh Default Objects" and "JXSC Window..." carry the bitmaps of their state, a
// double click opens a tree item only on its label or icon, and -f takes a configuration file
// whatever the case of its name, with the authorities file beside it.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <windows.h>

#include "pcfdlg.h"
#include "pcftables.h"
#include "programtest.h"

namespace {

constexpr DWORD MENU_BUDGET_MS = 60000;
constexpr UINT GET_MENU_ITEM = 11390; // the main window's: one item of its menu bar
constexpr int FILE_MENU = 0, ACTION_MENU = 2, VIEW_MENU = 3, WINDOW_MENU = 4;

// The local location connected at start, and a second one that is not.
const char* MenuConfig =
    "AP:\nver=702\nmonitor\nmainobjs\nobjr=1\n"
    "QM:QM1 \"The local one\" 11 710\nrq=SYSTEM.DEFAULT.MODEL.QUEUE\nauto\nobjd\n"
    "QM:QM2 \"The other one\" 11 710\nrq=SYSTEM.DEFAULT.MODEL.QUEUE\nobjd\n";

// The menu bar of the program's main window, read item by item through its own message with a
// buffer in the program's memory (no other process can read a menu).
class RemoteMenu {
  public:
    RemoteMenu(DWORD pid, HWND main) : main_(main), lines_(pid, main, GET_MENU_ITEM) {}
    // Has the program build its menus again, as it does whenever the menu bar is opened.
    void Open() {
        SendMessageTimeoutA(main_, WM_INITMENU, reinterpret_cast<WPARAM>(GetMenu(main_)), 0,
                            SMTO_ABORTIFHUNG, 5000, nullptr);
    }
    // The item at the positions from the bar; false when there is none.
    bool Item(const std::vector<int>& place, MenuItem* out) {
        WPARAM packed = place.size();
        for (size_t i = 0; i < place.size(); ++i)
            packed |= static_cast<WPARAM>(place[i]) << (8 * (i + 1));
        std::string line;
        return lines_.Line(static_cast<int>(packed), &line) && ParseMenuLine(line, out);
    }
    // Every item of the popup at the positions.
    std::vector<MenuItem> Items(std::vector<int> popup) {
        std::vector<MenuItem> items;
        popup.push_back(0);
        MenuItem item;
        for (int i = 0; popup.back() = i, Item(popup, &item); ++i)
            items.push_back(item);
        return items;
    }
    // The item of that command in the popup, or one with id 0.
    MenuItem Command(const std::vector<int>& popup, int id) {
        for (const MenuItem& item : Items(popup))
            if (item.id == id) return item;
        return MenuItem{};
    }

    // Waits until the command's item in the popup carries the bitmap; the item last read.
    MenuItem WaitForBitmap(const std::vector<int>& popup, int id, int bitmap) {
        MenuItem item;
        EXPECT_TRUE(winharness::PumpUntil(
            [&] {
                Open();
                item = Command(popup, id);
                return item.bitmap == bitmap;
            },
            MENU_BUDGET_MS))
            << "'" << item.text << "' bitmap " << item.bitmap;
        return item;
    }

  private:
    HWND main_;
    RemoteLines lines_;
};

std::string Texts(const std::vector<MenuItem>& items) {
    std::string all;
    for (const MenuItem& i : items)
        all += "'" + i.text + "' ";
    return all;
}

// Clicks of the left button, as the mouse gives them, at a point of a window's client area.
// The pointer is moved there first: the desktop's thread then moves the display's pointer and
// reports where it finds it (at first still at the old place), so the clicks wait until two of
// its turns, and the window's, have found the pointer at the point.
void ClicksAt(HWND window, POINT at, int clicks) {
    ClientToScreen(window, &at);
    MouseAt(at);
    int steady = 0;
    for (int turn = 0; turn < 200 && steady < 2; ++turn) {
        SendMessageTimeoutA(GetDesktopWindow(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, nullptr);
        SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, nullptr);
        POINT now = {};
        steady = GetCursorPos(&now) && now.x == at.x && now.y == at.y ? steady + 1 : 0;
    }
    ASSERT_EQ(steady, 2) << "the pointer held at " << at.x << "," << at.y;
    if (clicks == 1)
        MouseAt(at, {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP});
    else
        MouseAt(at, {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, MOUSEEVENTF_LEFTDOWN,
                     MOUSEEVENTF_LEFTUP});
}
void ClickAt(HWND window, POINT at) {
    ClicksAt(window, at, 1);
}
void DoubleClickAt(HWND window, POINT at) {
    ClicksAt(window, at, 2);
}

// The titles of the program's visible dialogs of a kind.
struct TitleArgs {
    DWORD pid;
    const std::string* kind;
    std::vector<std::string> titles;
};
BOOL CALLBACK CollectTitle(HWND window, LPARAM p) {
    auto* a = reinterpret_cast<TitleArgs*>(p);
    if (IsProgramDialog(window, a->pid, *a->kind)) a->titles.push_back(Text(window));
    return TRUE;
}
std::vector<std::string> DialogTitles(DWORD pid, const std::string& kind) {
    TitleArgs a = {pid, &kind, {}};
    EnumWindows(CollectTitle, reinterpret_cast<LPARAM>(&a));
    return a.titles;
}

class MainMenuProgram : public ProgramFixture {
  protected:
    void Script(const std::vector<std::string>& lines) {
        std::string answer;
        ASSERT_TRUE(qm_.Admin("script", lines, &answer)) << answer;
    }
    // Starts the program and waits for the local location to be connected in the tree.
    void StartConnected() {
        ShellWriteFile(dir_ + "TARVO.CFG", MenuConfig);
        ASSERT_NO_FATAL_FAILURE(StartOnDir(tarvo, &main));
        tree = std::make_unique<RemoteTree>(tarvo.pi.dwProcessId, GetDlgItem(main, 10));
        ASSERT_TRUE(tree->Ok());
        ASSERT_TRUE(winharness::PumpUntil([&] { return tree->Find({"The local one"}).image == 1; },
                                          MENU_BUDGET_MS));
    }
    // Closes the main window and waits for the program to end.
    void Quit() {
        PostMessageA(main, WM_CLOSE, 0, 0);
        ASSERT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
    }
    Program tarvo;
    HWND main = nullptr;
    std::unique_ptr<RemoteTree> tree;
};

// The Window menu names a dialog's object; "Set Default Lists" holds every list kind that the
// queue managers of the locations can show; with menu icons on, "Refresh Default Objects" shows
// the state of the selected location's default objects and "JXSC Window..." that its window is
// open.
TEST_F(MainMenuProgram, TheMenusShowTheObjectsKindsAndStatesOfTheSelectedLocation) {
    Script({"DEFINE QLOCAL(MENU.Q)"});
    ASSERT_NO_FATAL_FAILURE(StartConnected());
    RemoteMenu menu(tarvo.pi.dwProcessId, main);
    ASSERT_TRUE(tree->Select({"The local one"}));

    // The default objects of the location are asked for once it is connected.
    EXPECT_EQ(menu.WaitForBitmap({FILE_MENU}, 734, 524).text, "Refresh Default Objects");

    // The script-command window of the location, open: its command shows it.
    EXPECT_EQ(menu.Command({ACTION_MENU}, 585).bitmap, 0);
    PostMessageA(main, WM_COMMAND, 585, 0);
    menu.WaitForBitmap({ACTION_MENU}, 585, 513);

    // A queue's own dialog is named by its queue in the Window menu; a list of every queue is
    // not.
    ASSERT_TRUE(winharness::PumpUntil(
        [&] { return tree->Find({"The local one", "Queues", "MENU.Q"}).image >= 0; },
        MENU_BUDGET_MS));
    ASSERT_TRUE(tree->Select({"The local one", "Queues", "MENU.Q"}));
    PostMessageA(main, WM_COMMAND, 545, 0);
    ASSERT_TRUE(tree->Select({"The local one"}));
    PostMessageA(main, WM_COMMAND, 534, 0);
    std::vector<MenuItem> windows;
    auto listed = [&](const std::string& text) {
        for (const MenuItem& i : windows)
            if (i.text == text) return true;
        return false;
    };
    EXPECT_TRUE(winharness::PumpUntil(
        [&] {
            menu.Open();
            windows = menu.Items({WINDOW_MENU});
            return listed("QM1/Queue(MENU.Q)") && listed("QM1/Queue List");
        },
        MENU_BUDGET_MS))
        << Texts(windows);

    // The default lists: every list kind of the tables with a key whose valid mask is 0 or
    // shares a bit with the mask of the locations' queue managers, in the tables' order.
    Location level = {};
    SetLocationLevel(710, &level, 11, 0);
    std::vector<std::string> expected;
    size_t kinds = 0;
    PCFInitAllDataSizes();
    for (DialogTemplate** table : {TemplateTableA, TemplateTableB})
        for (DialogTemplate** t = table; *t; ++t) {
            if (!(*t)->listLayout || !(*t)->listKey) continue;
            kinds++;
            const PCFMask& valid = (*t)->validMask;
            if (!valid[0] && !valid[1]) {
                expected.push_back(std::string((*t)->title) + "...");
            } else if ((valid[0] & level.levelMask[0]) || (valid[1] & level.levelMask[1])) {
                expected.push_back(std::string((*t)->title) + "...");
            }
        }
    ASSERT_LT(expected.size(), kinds) << "some kinds apply to other platforms only";
    menu.Open();
    std::vector<MenuItem> view = menu.Items({VIEW_MENU});
    int at = -1;
    for (size_t i = 0; i < view.size(); ++i)
        if (view[i].text.find("Default Lists") != std::string::npos) at = static_cast<int>(i);
    ASSERT_GE(at, 0) << Texts(view);
    std::vector<std::string> shown;
    for (const MenuItem& i : menu.Items({VIEW_MENU, at}))
        shown.push_back(i.text);
    EXPECT_EQ(shown, expected);

    ASSERT_NO_FATAL_FAILURE(Quit());
}

// A location with a broker whose commands are disabled: the Commands menu offers the three
// message browse commands and nothing else; the broker's publisher list, which the actions let
// through, still opens when asked for.
// The open network window is listed in the Window menu under "Close all &windows": its item
// brings it back from an icon, and "Close all &windows" closes it.
TEST_F(MainMenuProgram, TheWindowMenuBringsBackAndClosesTheNetworkWindow) {
    ASSERT_NO_FATAL_FAILURE(StartConnected());
    RemoteMenu menu(tarvo.pi.dwProcessId, main);
    menu.Open();
    EXPECT_EQ(menu.Command({WINDOW_MENU}, 653).id, 0) << Texts(menu.Items({WINDOW_MENU}));
    ASSERT_TRUE(FocusForKeys(main, 20000));
    PressKey('N', {VK_CONTROL});
    HWND network = nullptr;
    ASSERT_TRUE(winharness::PumpUntil(
        [&] { return (network = FindProcessWindow(tarvo.pi.dwProcessId, "TARVOP_NETWORKMAIN", nullptr)) != nullptr; },
        MENU_BUDGET_MS));
    menu.Open();
    std::vector<MenuItem> windows = menu.Items({WINDOW_MENU});
    MenuItem item;
    for (const MenuItem& i : windows)
        if (i.text == "Brevane JX &Network") item = i;
    ASSERT_GE(item.id, 3000) << Texts(windows);
    EXPECT_EQ(menu.Command({WINDOW_MENU}, 653).text, "Close all &windows");
    EXPECT_FALSE(menu.Command({WINDOW_MENU}, 651).Is('G'));
    ShowWindow(network, SW_MINIMIZE);
    ASSERT_TRUE(winharness::PumpUntil([&] { return IsIconic(network) != 0; }, MENU_BUDGET_MS));
    PostMessageA(main, WM_COMMAND, static_cast<WPARAM>(item.id), 0);
    EXPECT_TRUE(winharness::PumpUntil([&] { return !IsIconic(network) && IsWindowVisible(network); }, MENU_BUDGET_MS));
    PostMessageA(main, WM_COMMAND, 653, 0);
    EXPECT_TRUE(winharness::PumpUntil([&] { return !IsWindow(network); }, MENU_BUDGET_MS));
    menu.Open();
    EXPECT_EQ(menu.Command({WINDOW_MENU}, 653).id, 0) << Texts(menu.Items({WINDOW_MENU}));
    Quit();
}

TEST_F(MainMenuProgram, ALocationWithCommandsDisabledOffersOnlyTheMessageBrowseCommands) {
    ShellWriteFile(dir_ + "TARVO.CFG",
                   std::string(MenuConfig) +
                       "QM:QMB \"The broker one\" 11 600\nrq=SYSTEM.DEFAULT.MODEL.QUEUE\nnc\nps\n");
    ASSERT_NO_FATAL_FAILURE(StartOnDir(tarvo, &main));
    tree = std::make_unique<RemoteTree>(tarvo.pi.dwProcessId, GetDlgItem(main, 10));
    ASSERT_TRUE(tree->Ok());
    ASSERT_TRUE(winharness::PumpUntil([&] { return tree->Select({"The broker one"}); },
                                      MENU_BUDGET_MS));
    RemoteMenu menu(tarvo.pi.dwProcessId, main);
    menu.Open();
    // The commands shown at once and those under "Other Commands...".
    std::vector<MenuItem> commands = menu.Items({1});
    std::set<int> ids;
    for (size_t i = 0; i < commands.size(); ++i) {
        ids.insert(commands[i].id);
        if (commands[i].items > 0)
            for (const MenuItem& m : menu.Items({1, static_cast<int>(i)}))
                ids.insert(m.id);
    }
    for (int id : {566, 567, 565})
        EXPECT_EQ(ids.count(id), 1u) << id << " " << Texts(commands);
    for (int id : {534, 542, 536, 741, 740, 744, 743})
        EXPECT_EQ(ids.count(id), 0u) << id << " " << Texts(commands);
    PostMessageA(main, WM_COMMAND, 741, 0);
    EXPECT_TRUE(winharness::PumpUntil(
        [&] {
            for (const std::string& t : DialogTitles(tarvo.pi.dwProcessId, "Publisher List"))
                if (t.rfind("QMB/", 0) == 0) return true;
            return false;
        },
        MENU_BUDGET_MS));
    ASSERT_NO_FATAL_FAILURE(Quit());
}

// A double click on a location's expand button, or to the right of its label, opens nothing
// (another location is selected); one on its label opens the location.
TEST_F(MainMenuProgram, ADoubleClickOpensATreeItemOnlyOnItsLabel) {
    ASSERT_NO_FATAL_FAILURE(StartConnected());
    HWND view = GetDlgItem(main, 10);
    ASSERT_TRUE(tree->Select({"The local one"}));
    RemoteTree::Parts other;
    ASSERT_TRUE(tree->ItemParts({"The other one"}, &other)) << "the second location's parts";
    // The window is made the active one first, as the operator's click on it would.
    ClickAt(GetDlgItem(main, 11), {4, 4});
    ASSERT_TRUE(winharness::PumpUntil([&] { return GetForegroundWindow() == main; }, 5000))
        << "foreground " << GetForegroundWindow() << " main " << main;
    DoubleClickAt(view, other.button);
    DoubleClickAt(view, other.right);
    DoubleClickAt(view, other.label);
    std::vector<std::string> opened;
    EXPECT_TRUE(winharness::PumpUntil(
        [&] {
            opened = DialogTitles(tarvo.pi.dwProcessId, "Queue Manager");
            for (const std::string& t : opened)
                if (t.rfind("QM2/", 0) == 0) return true;
            return false;
        },
        MENU_BUDGET_MS))
        << ::testing::PrintToString(opened);
    // (The clicks before it came first.)
    for (const std::string& t : DialogTitles(tarvo.pi.dwProcessId, "Queue Manager"))
        EXPECT_EQ(t.rfind("QM2/", 0), 0u) << "opened by a click beside the label: " << t;
    EXPECT_EQ(tree->SelectedText(), "The other one");

    ASSERT_NO_FATAL_FAILURE(Quit());
}

// -f naming a file whose name ends in ".cfg" in any case takes that file as the configuration,
// and its directory for the files beside it: the authorities file there is in force.
TEST_F(MainMenuProgram, AConfigurationFileNamedWithMinusFKeepsTheFilesBesideIt) {
    ShellWriteFile(dir_ + "my.cfg", MenuConfig);
    ShellWriteFile(dir_ + "TARVO.AUT", "all\nnomenu_delete_location\n");
    ASSERT_TRUE(tarvo.Start("-f \"" + dir_ + "my.cfg\""));
    ASSERT_TRUE(winharness::PumpUntil(
        [&] {
            return (main = FindProcessWindow(tarvo.pi.dwProcessId, "TARVO", nullptr)) != nullptr;
        },
        START_BUDGET_MS));
    RemoteTree view(tarvo.pi.dwProcessId, GetDlgItem(main, 10));
    EXPECT_TRUE(winharness::PumpUntil([&] { return view.Find({"The other one"}).image >= 0; },
                                      MENU_BUDGET_MS))
        << "the locations of my.cfg";
    RemoteMenu menu(tarvo.pi.dwProcessId, main);
    menu.Open();
    std::vector<MenuItem> file = menu.Items({FILE_MENU});
    EXPECT_EQ(menu.Command({FILE_MENU}, 750).id, 0) << Texts(file);
    EXPECT_EQ(menu.Command({FILE_MENU}, 749).id, 749) << Texts(file);

    ASSERT_NO_FATAL_FAILURE(Quit());
    EXPECT_FALSE(ShellFileExists(dir_ + "TARVO.CFG")) << "my.cfg is the file written";
}

} // namespace
