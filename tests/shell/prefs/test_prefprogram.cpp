// The preferences window and the colour chooser of TARVO.exe under Wine, driven from this
// process through their controls' own messages: preferences changed in their fields and check
// lists are shown as stored after Apply and are in TARVO.CFG once the program closed; a locale
// the platform refuses stops Apply with its message; a colour scheme chosen in the chooser
// gives the location view and an open list its colours at once, and the view again after a
// restart.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "programtest.h"
#include "shelltest.h"
#include "winharness.h"

namespace {

constexpr int CMD_PREFERENCES = 546;
constexpr int CMD_COLOURS = 584;
constexpr DWORD WINDOW_BUDGET_MS = 20000;
const char* PrefConfig = "AP:\nver=702\n";
const char* PrefTitle = "Brevane JX Administrator Preferences";

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The pages nest their fields: a control is looked for among every descendant.
HWND Control(HWND root, int id) {
    return FindControl(root, id);
}

LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    SendMessageTimeoutA(window, message, wParam, lParam, SMTO_ABORTIFHUNG, 5000, &result);
    return static_cast<LRESULT>(result);
}

void SetText(HWND root, int id, const std::string& text) {
    HWND field = Control(root, id);
    ASSERT_NE(field, nullptr) << id;
    Send(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// A control's notification as the window gets it from the control.
void Notify(HWND window, int id, int code) {
    Send(window, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(Control(window, id)));
}

// The item of a check list with that text, or -1 (the lists keep their texts).
int ItemOf(HWND list, const std::string& text) {
    // Asked in the wide form, which Wine carries across processes whole.
    std::wstring wanted(text.begin(), text.end());
    int count = static_cast<int>(Send(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; i++) {
        wchar_t item[200] = L"";
        DWORD_PTR length = 0;
        SendMessageTimeoutW(list, LB_GETTEXTLEN, i, 0, SMTO_ABORTIFHUNG, 5000, &length);
        if (length >= 200) continue;
        SendMessageTimeoutW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(item), SMTO_ABORTIFHUNG,
                            5000, nullptr);
        if (wanted == item) return i;
    }
    return -1;
}

bool Selected(HWND root, int list, const std::string& text) {
    HWND box = Control(root, list);
    return Send(box, LB_GETSEL, ItemOf(box, text), 0) > 0;
}

// Checks or unchecks an item the way a click does: the selection changes, the window hears.
void Tick(HWND root, int list, const std::string& text, bool on) {
    HWND box = Control(root, list);
    ASSERT_NE(box, nullptr);
    int item = ItemOf(box, text);
    ASSERT_GE(item, 0) << text;
    Send(box, LB_SETSEL, on, item);
    Notify(root, list, LBN_SELCHANGE);
}

void Choose(HWND root, int id, int item) {
    Send(Control(root, id), CB_SETCURSEL, item, 0);
    Notify(root, id, CBN_SELCHANGE);
}

// The hexadecimal value of a key in the written profile, or 0 when it is missing.
unsigned HexKey(const std::string& cfg, const std::string& key) {
    size_t at = cfg.find(" " + key + "=");
    if (at == std::string::npos) return 0;
    unsigned value = 0;
    sscanf(cfg.c_str() + at + key.size() + 2, "%X", &value);
    return value;
}

// The style of the location view as the program made it (the view is made anew when a
// preference asks for it).
DWORD ViewStyle(HWND main) {
    return static_cast<DWORD>(GetWindowLongA(GetDlgItem(main, 10), GWL_STYLE));
}

class PrefProgram : public ProgramFixture {
  protected:
    HWND OpenWindow(HWND main, int command, const char* title) {
        PostMessageA(main, WM_COMMAND, command, 0);
        HWND window = nullptr;
        winharness::PumpUntil(
            [&] {
                return (window = FindProcessWindow(tarvo_.pi.dwProcessId, nullptr, title)) !=
                       nullptr;
            },
            WINDOW_BUDGET_MS);
        return window;
    }
    std::string CloseAndRead(HWND main) {
        PostMessageA(main, WM_CLOSE, 0, 0);
        EXPECT_TRUE(tarvo_.Ended(CONNECT_BUDGET_MS));
        return ShellReadFile(dir_ + "TARVO.CFG");
    }
    Program tarvo_;
};

struct FieldCase {
    int id;
    const char* typed;
    const char* shown;  // after Apply, as stored ("": not compared)
    const char* stored; // in TARVO.CFG ("": not looked for)
};

TEST_F(PrefProgram, ChangedPreferencesAreStoredAndWritten) {
    ShellWriteFile(dir_ + "TARVO.CFG", PrefConfig);
    HWND main = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartOnDir(tarvo_, &main));
    HWND prefs = OpenWindow(main, CMD_PREFERENCES, PrefTitle);
    ASSERT_NE(prefs, nullptr);
    ShellShot(prefs, "preferences");
    EXPECT_NE(ViewStyle(main) & TVS_TRACKSELECT, 0u) << "the view tracks the selection at first";

    // The defaults as the lists show them: inverted rows are checked while their bit is clear.
    EXPECT_TRUE(Selected(prefs, 343, "Show list menus"));
    EXPECT_FALSE(Selected(prefs, 343, "Show recent menus"));
    EXPECT_TRUE(Selected(prefs, 344, "Integral monitor positioning"));
    EXPECT_EQ(Text(Control(prefs, 226)), "Default");
    EXPECT_EQ(Text(Control(prefs, 180)), "Qmgr");

    const FieldCase cases[] = {
        {366, "2", "5", "mitems=5"},
        {179, "0", "1", "snapsz=1"},
        {177, "5", "", "chsrate=10"},
        {264, "0", "", ""}, // back to its 60 seconds, the default: not written
        {342, "2 min", "", "cmdexp=120"},
        {268, "30:0:5", "30:0:5", "st=\"30:0:5\""},
        {210, "", "beep", ""},
        {211, "<SystemAsterisk", "<SystemAsterisk", "wsnd=\"<SystemAsterisk\""},
        {337, "", ",", ""},
        {374, "1,50", "1,50", "disr=\"1,50\""},
        {230, "2048", "2048", "maxm=2048"},
        {334, "-3", "0", "hsf=0"},
        {233, "500", "500", "maxcsl=500"},
        {304, "%t only", "%t only", "tf1=\"%t only\""},
        {227, "437", "437", "ccsid=437"},
        {354, "8080", "8080", "httpport=8080"},
    };
    for (const FieldCase& c : cases)
        ASSERT_NO_FATAL_FAILURE(SetText(prefs, c.id, c.typed));
    Choose(prefs, 176, 3); // "All."
    Choose(prefs, 180, 1); // "Grid"
    // A zone of its own: local times on, the system's setting off, then 5000 hours.
    Send(Control(prefs, 308), BM_SETCHECK, BST_CHECKED, 0);
    Notify(prefs, 308, BN_CLICKED);
    Send(Control(prefs, 309), BM_SETCHECK, BST_UNCHECKED, 0);
    Notify(prefs, 309, BN_CLICKED);
    EXPECT_TRUE(IsWindowEnabled(Control(prefs, 307)));
    ASSERT_NO_FATAL_FAILURE(SetText(prefs, 307, "5000"));
    // "Show recent menus" takes the place of "Show list menus" in their group; an inverted row
    // unchecked sets its bit.
    ASSERT_NO_FATAL_FAILURE(Tick(prefs, 343, "Show recent menus", true));
    EXPECT_FALSE(Selected(prefs, 343, "Show list menus"));
    ASSERT_NO_FATAL_FAILURE(Tick(prefs, 344, "Integral monitor positioning", false));
    ASSERT_NO_FATAL_FAILURE(Tick(prefs, 347, "3D List Titles", false));
    ASSERT_NO_FATAL_FAILURE(Tick(prefs, 346, "Track selection in container view", false));
    EXPECT_NE(ViewStyle(main) & TVS_TRACKSELECT, 0u) << "a check list acts only at Apply";

    Notify(prefs, 131, BN_CLICKED); // Apply: the fields show the values as stored
    // The view is built anew at once without tracking the selection.
    EXPECT_EQ(ViewStyle(main) & TVS_TRACKSELECT, 0u);
    for (const FieldCase& c : cases)
        if (c.shown[0]) {
            EXPECT_EQ(Text(Control(prefs, c.id)), c.shown) << c.id;
        }
    EXPECT_EQ(Text(Control(prefs, 307)), "999.00 hours") << "limited to 999 hours";
    EXPECT_EQ(Text(Control(prefs, 176)), "All.");
    Notify(prefs, 1, BN_CLICKED); // OK closes the window
    ASSERT_TRUE(winharness::PumpUntil([&] { return !IsWindow(prefs); }, WINDOW_BUDGET_MS));

    std::string cfg = CloseAndRead(main);
    for (const FieldCase& c : cases)
        if (c.stored[0]) {
            EXPECT_TRUE(Has(cfg, c.stored)) << c.stored << "\n" << cfg;
        }
    EXPECT_FALSE(Has(cfg, "autod=")) << cfg;
    EXPECT_FALSE(Has(cfg, "asnd=")) << cfg;
    EXPECT_TRUE(Has(cfg, "chstype=3")) << cfg;
    EXPECT_TRUE(Has(cfg, "snap=grid")) << cfg;
    EXPECT_TRUE(Has(cfg, "tz=59940")) << cfg;
    unsigned po = HexKey(cfg, "po"), po2 = HexKey(cfg, "po2");
    EXPECT_EQ(po2 & 0x8600u, 0x400u) << std::hex << po2;
    EXPECT_EQ(po2 & 0x80000u, 0x80000u) << "Integral monitor positioning off";
    EXPECT_EQ(po2 & 0x3000u, 0x1000u) << "local times, no system zone";
    EXPECT_EQ(po & 0x1u, 0u) << "3D List Titles off";
    EXPECT_EQ(po & 0x2u, 0x2u) << "3D List Sort Arrow untouched";
    EXPECT_EQ(po & 0x10000000u, 0x10000000u) << "Track selection in container view off";
}

TEST_F(PrefProgram, ARefusedLocaleStopsApplyAndCancelKeepsEverything) {
    ShellWriteFile(dir_ + "TARVO.CFG", PrefConfig);
    HWND main = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartOnDir(tarvo_, &main));
    HWND prefs = OpenWindow(main, CMD_PREFERENCES, PrefTitle);
    ASSERT_NE(prefs, nullptr);
    ASSERT_NO_FATAL_FAILURE(SetText(prefs, 366, "40"));
    ASSERT_NO_FATAL_FAILURE(SetText(prefs, 226, "no such locale at all"));
    PostMessageA(prefs, WM_COMMAND, 131, 0);
    HWND box = nullptr;
    ASSERT_TRUE(winharness::PumpUntil(
        [&] {
            return (box = FindProcessWindow(tarvo_.pi.dwProcessId, "#32770", "Operation Error")) !=
                   nullptr;
        },
        WINDOW_BUDGET_MS));
    EXPECT_EQ(Text(GetDlgItem(box, 0xFFFF)), "Invalid locale");
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(winharness::PumpUntil([&] { return !IsWindow(box); }, WINDOW_BUDGET_MS));
    EXPECT_TRUE(IsWindow(prefs)) << "the window stays open";
    EXPECT_EQ(Text(Control(prefs, 366)), "40") << "nothing was applied or filled again";

    // "Default" is the C locale, shown as "Default" after Apply.
    ASSERT_NO_FATAL_FAILURE(SetText(prefs, 226, "Default"));
    ASSERT_NO_FATAL_FAILURE(SetText(prefs, 366, "7"));
    Notify(prefs, 131, BN_CLICKED);
    EXPECT_EQ(Text(Control(prefs, 226)), "Default");
    // Changes after that Apply go with Cancel.
    ASSERT_NO_FATAL_FAILURE(SetText(prefs, 366, "30"));
    ASSERT_NO_FATAL_FAILURE(Tick(prefs, 343, "Show objects in main window", true));
    Notify(prefs, 2, BN_CLICKED);
    ASSERT_TRUE(winharness::PumpUntil([&] { return !IsWindow(prefs); }, WINDOW_BUDGET_MS));
    std::string cfg = CloseAndRead(main);
    EXPECT_TRUE(Has(cfg, "mitems=7")) << cfg;
    EXPECT_FALSE(Has(cfg, "\nloc=")) << "the C locale is the default" << cfg;
    EXPECT_FALSE(Has(cfg, "mainobjs")) << cfg;
}

// The tree's background as the program set it.
COLORREF ViewBackground(HWND main) {
    return static_cast<COLORREF>(Send(GetDlgItem(main, 10), TVM_GETBKCOLOR, 0, 0));
}

TEST_F(PrefProgram, AChosenSchemeColoursTheViewAtOnceAndAfterARestart) {
    ShellWriteFile(dir_ + "TARVO.CFG", PrefConfig);
    HWND main = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartOnDir(tarvo_, &main));
    EXPECT_EQ(ViewBackground(main), RGB(192, 192, 192)) << "Grey's container background";
    // The chooser opened, "Spring" chosen and given to every colour.
    auto springForAll = [&](HWND* chooser) {
        *chooser = OpenWindow(main, CMD_COLOURS, "Brevane JX Administrator Colour Chooser");
        ASSERT_NE(*chooser, nullptr);
        HWND schemes = GetDlgItem(*chooser, 217);
        ASSERT_TRUE(winharness::PumpUntil([&] { return Send(schemes, CB_GETCOUNT, 0, 0) == 16; },
                                          WINDOW_BUDGET_MS));
        EXPECT_EQ(Send(GetDlgItem(*chooser, 138), LB_GETCOUNT, 0, 0), 42);
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(*chooser, 220))) << "nothing selected yet";
        EXPECT_EQ(GetDlgItem(*chooser, 225), nullptr) << "Write is for the debug switches";
        Send(schemes, CB_SETCURSEL, 7, 0);
        Send(*chooser, WM_COMMAND, MAKEWPARAM(217, CBN_SELCHANGE),
             reinterpret_cast<LPARAM>(schemes));
        Send(*chooser, WM_COMMAND, 221, 0);
    };
    // Cancel first leaves the view as it was.
    HWND chooser = nullptr;
    ASSERT_NO_FATAL_FAILURE(springForAll(&chooser));
    Send(chooser, WM_COMMAND, 2, 0);
    ASSERT_TRUE(winharness::PumpUntil([&] { return !IsWindow(chooser); }, WINDOW_BUDGET_MS));
    EXPECT_EQ(ViewBackground(main), RGB(192, 192, 192));

    ASSERT_NO_FATAL_FAILURE(springForAll(&chooser));
    Send(chooser, WM_COMMAND, 131, 0); // Apply: at once, the chooser stays
    EXPECT_EQ(ViewBackground(main), RGB(255, 255, 170));
    EXPECT_TRUE(IsWindow(chooser));
    Send(chooser, WM_COMMAND, 1, 0);
    ASSERT_TRUE(winharness::PumpUntil([&] { return !IsWindow(chooser); }, WINDOW_BUDGET_MS));
    std::string cfg = CloseAndRead(main);
    EXPECT_TRUE(Has(cfg, "clr29=" + std::to_string(RGB(255, 255, 170)))) << cfg;

    Program again;
    ASSERT_TRUE(again.Start("-f \"" + dir_.substr(0, dir_.size() - 1) + "\""));
    ASSERT_TRUE(winharness::PumpUntil(
        [&] {
            return (main = FindProcessWindow(again.pi.dwProcessId, "TARVO", nullptr)) != nullptr;
        },
        START_BUDGET_MS));
    ASSERT_TRUE(winharness::PumpUntil([&] { return ViewBackground(main) == RGB(255, 255, 170); },
                                      WINDOW_BUDGET_MS));
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(again.Ended(CONNECT_BUDGET_MS));
}

// A location connected at start; its queue list, striped as by default, refreshes only when
// asked.
const char* ListConfig =
    "AP:\nver=702\nmonitor\nmainobjs\nobjr=1\n"
    "QM:QM1 \"The local one\" 11 710\nrq=SYSTEM.DEFAULT.MODEL.QUEUE\nauto\nobjd\n"
    "DLG:\"Queue List\"\nbuttons fields filter tl\n";

TEST_F(PrefProgram, AChosenSchemeRepaintsAnOpenListAtOnce) {
    ShellWriteFile(dir_ + "TARVO.CFG", ListConfig);
    HWND main = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartOnDir(tarvo_, &main));
    DWORD pid = tarvo_.pi.dwProcessId;
    RemoteTree tree(pid, GetDlgItem(main, 10));
    ASSERT_TRUE(tree.Ok());
    ASSERT_TRUE(winharness::PumpUntil([&] { return tree.Find({"The local one"}).image == 1; },
                                      START_BUDGET_MS));
    ASSERT_TRUE(tree.Select({"The local one"}));
    PostMessageA(main, WM_COMMAND, 534, 0); // the queue list
    HWND dialog = nullptr;
    ASSERT_TRUE(winharness::PumpUntil(
        [&] { return (dialog = FindDialog(pid, "Queue List")) != nullptr; }, WINDOW_BUDGET_MS));
    // Refreshed once by its button: no later refresh repaints it.
    PostMessageA(dialog, WM_COMMAND, 1, 0);
    RemoteLines lines(pid, dialog);
    ASSERT_TRUE(winharness::PumpUntil([&] { return lines.Lines().size() >= 4; }, START_BUDGET_MS));
    HWND list = GetDlgItem(GetDlgItem(dialog, 28), 16);
    ASSERT_NE(list, nullptr);
    // Grey's stripes on every other entry.
    std::vector<int> stripes;
    ASSERT_TRUE(winharness::PumpUntil(
        [&] { return !(stripes = RowsOfColour(list, RGB(224, 224, 224))).empty(); },
        WINDOW_BUDGET_MS));
    int stripe = stripes[stripes.size() / 2];

    // "Spring" for every colour, taken with OK: the open list is painted in it at once.
    HWND chooser = OpenWindow(main, CMD_COLOURS, "Brevane JX Administrator Colour Chooser");
    ASSERT_NE(chooser, nullptr);
    HWND schemes = GetDlgItem(chooser, 217);
    ASSERT_TRUE(winharness::PumpUntil([&] { return Send(schemes, CB_GETCOUNT, 0, 0) == 16; },
                                      WINDOW_BUDGET_MS));
    Send(schemes, CB_SETCURSEL, 7, 0);
    Send(chooser, WM_COMMAND, MAKEWPARAM(217, CBN_SELCHANGE), reinterpret_cast<LPARAM>(schemes));
    Send(chooser, WM_COMMAND, 221, 0); // Reset All to scheme
    ShellShot(chooser, "colour-chooser");
    Send(chooser, WM_COMMAND, 1, 0);
    ASSERT_TRUE(winharness::PumpUntil([&] { return !IsWindow(chooser); }, WINDOW_BUDGET_MS));
    EXPECT_TRUE(winharness::PumpUntil(
        [&] { return PixelOf(list, 1, stripe) == RGB(255, 255, 200); }, WINDOW_BUDGET_MS))
        << std::hex << PixelOf(list, 1, stripe) << " in the stripe";
    EXPECT_FALSE(RowsOfColour(list, RGB(255, 255, 170)).empty()) << "the list background";
    EXPECT_TRUE(RowsOfColour(list, RGB(224, 224, 224)).empty()) << "no stripe of Grey is left";

    PostMessageA(dialog, WM_CLOSE, 0, 0);
    ASSERT_TRUE(winharness::PumpUntil([&] { return !IsWindow(dialog); }, WINDOW_BUDGET_MS));
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(tarvo_.Ended(CONNECT_BUDGET_MS));
}

// The list's colours as the display shows them: the background of entries 0 to 5 (one pixel
// into the row's middle, left of any text) and whether the text of the selected entries is
// drawn in the selection's text colour.
struct ListLook {
    COLORREF row[6] = {};
    bool selectedTextShown = false;
};
bool ReadListLook(HWND list, COLORREF selectedText, ListLook* look) {
    if (Send(list, LB_GETTOPINDEX, 0, 0) != 0) return false;
    // Down the left edge, bands of one colour: the titles, entry 0, the striped entry 1 (edges
    // between rows are a pixel or two); the rows' height is the distance of the entries' bands.
    RECT client;
    GetClientRect(list, &client);
    std::vector<int> starts;
    COLORREF last = CLR_INVALID;
    int from = 0;
    for (int y = 0; y <= client.bottom && starts.size() < 3; y++) {
        COLORREF c = y < client.bottom ? PixelOf(list, 1, y) : CLR_INVALID;
        if (c == last) continue;
        if (y - from >= 4) starts.push_back(from);
        last = c;
        from = y;
    }
    if (starts.size() < 3) return false;
    int top = starts[1], height = starts[2] - starts[1];
    for (int i = 0; i < 6; i++)
        look->row[i] = PixelOf(list, 1, top + i * height + height / 2);
    look->selectedTextShown = false;
    for (int y = top + 2 * height; y < top + 3 * height; y++)
        for (int x = 2; x < 60; x++)
            if (PixelOf(list, x, y) == selectedText) look->selectedTextShown = true;
    return true;
}
int ColourDistance(COLORREF a, COLORREF b) {
    return abs(GetRValue(a) - GetRValue(b)) + abs(GetGValue(a) - GetGValue(b)) +
           abs(GetBValue(a) - GetBValue(b));
}

// Entries 2 and 3 selected in a striped queue list: a configuration without colours of its own
// draws them in the system's highlight colours, its stripes plainly apart from the list's
// background; one that stores its own colours keeps them.
TEST_F(PrefProgram, TheSelectedEntriesAndTheStripesOfAListStandApart) {
    // A profile written with the colours an older version gave by default.
    const COLORREF stored[42] = {
        RGB(192, 192, 192), RGB(0, 0, 0),       RGB(128, 128, 128), RGB(0, 0, 255),
        RGB(192, 192, 192), RGB(192, 192, 192), RGB(0, 0, 255),     RGB(192, 192, 192),
        RGB(0, 0, 0),       RGB(255, 255, 255), RGB(0, 0, 255),     RGB(192, 192, 192),
        RGB(0, 0, 255),     RGB(128, 128, 128), RGB(0, 0, 0),       RGB(192, 192, 192),
        RGB(0, 0, 255),     RGB(192, 192, 192), RGB(0, 0, 255),     RGB(255, 255, 255),
        RGB(0, 0, 0),       RGB(255, 255, 255), RGB(0, 0, 0),       RGB(255, 255, 255),
        RGB(0, 0, 255),     RGB(0, 0, 0),       RGB(0, 0, 255),     RGB(192, 192, 192),
        RGB(0, 0, 0),       RGB(192, 192, 192), RGB(128, 128, 128), RGB(221, 221, 221),
        RGB(0, 0, 0),       RGB(200, 200, 200), RGB(200, 200, 200), RGB(128, 128, 128),
        RGB(200, 200, 200), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 255),
        RGB(128, 128, 128), RGB(0, 0, 255)};
    std::string storedKeys;
    for (int i = 0; i < 42; i++)
        storedKeys += "clr" + std::to_string(i) + "=" + std::to_string(stored[i]) + " ";
    struct Case {
        const char* name;
        std::string keys;
        COLORREF selectedBack, selectedText, stripe, background;
    } cases[] = {
        {"new configuration", "", GetSysColor(COLOR_HIGHLIGHT), GetSysColor(COLOR_HIGHLIGHTTEXT),
         RGB(224, 224, 224), RGB(192, 192, 192)},
        {"stored colours", storedKeys, RGB(221, 221, 221), RGB(0, 0, 0), RGB(200, 200, 200),
         RGB(192, 192, 192)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string config = ListConfig;
        config.insert(config.find("QM:"), c.keys + "\n");
        ShellWriteFile(dir_ + "TARVO.CFG", config);
        HWND main = nullptr;
        Program tarvo;
        ASSERT_NO_FATAL_FAILURE(StartOnDir(tarvo, &main));
        DWORD pid = tarvo.pi.dwProcessId;
        RemoteTree tree(pid, GetDlgItem(main, 10));
        ASSERT_TRUE(tree.Ok());
        ASSERT_TRUE(winharness::PumpUntil(
            [&] { return tree.Find({"The local one"}).image == 1; }, START_BUDGET_MS));
        ASSERT_TRUE(tree.Select({"The local one"}));
        PostMessageA(main, WM_COMMAND, 534, 0); // the queue list
        HWND dialog = nullptr;
        ASSERT_TRUE(winharness::PumpUntil(
            [&] { return (dialog = FindDialog(pid, "Queue List")) != nullptr; },
            WINDOW_BUDGET_MS));
        PostMessageA(dialog, WM_COMMAND, 1, 0);
        RemoteLines lines(pid, dialog);
        ASSERT_TRUE(
            winharness::PumpUntil([&] { return lines.Lines().size() >= 6; }, START_BUDGET_MS));
        HWND list = GetDlgItem(GetDlgItem(dialog, 28), 16);
        ASSERT_NE(list, nullptr);
        Send(list, LB_SELITEMRANGE, FALSE, MAKELPARAM(0, lines.Lines().size() - 1));
        Send(list, LB_SELITEMRANGE, TRUE, MAKELPARAM(2, 3));
        ASSERT_EQ(Send(list, LB_GETSELCOUNT, 0, 0), 2);
        const COLORREF want[6] = {c.background,   c.stripe,     c.selectedBack,
                                  c.selectedBack, c.background, c.stripe};
        ListLook look;
        bool painted = winharness::PumpUntil(
            [&] {
                return ReadListLook(list, c.selectedText, &look) &&
                       std::equal(want, want + 6, look.row) && look.selectedTextShown;
            },
            WINDOW_BUDGET_MS);
        for (int i = 0; i < 6; i++)
            EXPECT_EQ(look.row[i], want[i]) << std::hex << "entry " << i << ": " << look.row[i];
        EXPECT_TRUE(look.selectedTextShown) << "the selected entries' text colour";
        EXPECT_TRUE(painted);
        if (c.keys.empty()) {
            // Told apart at a glance: no two of the three backgrounds are near each other.
            EXPECT_GE(ColourDistance(c.stripe, c.background), 3 * 24);
            EXPECT_GE(ColourDistance(c.selectedBack, c.background), 3 * 24);
            EXPECT_GE(ColourDistance(c.selectedBack, c.stripe), 3 * 24);
        }
        if (c.keys.empty()) ShellShot(dialog, "list-selection");
        PostMessageA(main, WM_CLOSE, 0, 0);
        EXPECT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
    }
}

} // namespace
