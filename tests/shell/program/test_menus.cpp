// The menu bar as the program builds it from its resource: the debug items the switches ask for,
// and the commands, separators and popups the authorities file removes; the location commands
// offered for a location by its platform and rights.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmdline.h"
#include "cssettings.h"
#include "netanal.h"
#include "pcfdlg.h"
#include "pcftables.h"
#include "prf.h"
#include "shell.h"
#include "shellres.h"
#include "shelltest.h"

namespace {

// Searches depth first. GetMenuItemID returns -1 for an item that opens a popup, so such an item
// matches no command id itself and only its contents are searched; a command counts as present
// however deeply it is nested.
bool HasCommand(HMENU menu, UINT id) {
    for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
        if (GetMenuItemID(menu, i) == id) return true;
        HMENU sub = GetSubMenu(menu, i);
        if (sub && HasCommand(sub, id)) return true;
    }
    return false;
}

// No separator starts or ends a popup and none follows another.
void ExpectTidy(HMENU menu) {
    int n = GetMenuItemCount(menu);
    // Starting at true treats the top edge as a separator, so a separator at item 0 fails the same
    // check as two in a row.
    bool lastSeparator = true;
    for (int i = 0; i < n; ++i) {
        MENUITEMINFOA info = {};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_FTYPE | MIIM_SUBMENU;
        GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &info);
        bool separator = (info.fType & MFT_SEPARATOR) != 0;
        EXPECT_FALSE(separator && lastSeparator) << "item " << i;
        lastSeparator = separator;
        // Popups are held to the same rule, each with its own count and its own starting state.
        if (info.hSubMenu) ExpectTidy(info.hSubMenu);
    }
    // The count guard lets an empty menu pass: lastSeparator is still true there because no item
    // has changed it.
    EXPECT_FALSE(n > 0 && lastSeparator);
}

TEST(MainMenu, PrunedByTheSwitchesAndTheAuthorities) {
    // The first three rows vary only the switches. With debugMenus alone 723 appears while 752 and
    // 753 stay away; with all three set, all three commands appear. The last two rows keep the
    // switches at 0 and vary the authorities text, where the nomenu_ words stand on a line after
    // "all", several to a line if need be.
    const struct {
        int debug, debugMenus, monitorMenus;
        const char* authorities; // null: no file
        std::vector<UINT> present, absent;
    } cases[] = {
        {0, 0, 0, nullptr, {508, 750, 622, 779}, {723, 752, 753}},
        {0, 1, 0, nullptr, {723}, {752, 753}},
        {1, 1, 1, nullptr, {723, 752, 753}, {}},
        {0,
         0,
         0,
         "all\nnomenu_delete_location nomenu_view_network nomenu_monitoring\n",
         {508, 749, 621},
         {750, 622, 535, 527, 525, 579, 526, 671, 672}},
        {0, 0, 0, "all\nnomenu_compare\n", {585}, {755, 756, 757, 758}},
    };
    std::string dir = ShellTempDir("menus");
    CSSetConfigDir(dir.c_str());
    ShellUseErrorWindow();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.authorities ? c.authorities : "(no file)");
        SwitchDebug = c.debug;
        SwitchDebugMenus = c.debugMenus;
        SwitchMonitorMenus = c.monitorMenus;
        // Removes the file of the previous row first, so that a row with null really runs without
        // one.
        DeleteFileA((dir + "TARVO.AUT").c_str());
        if (c.authorities) ShellWriteFile(dir + "TARVO.AUT", c.authorities);
        // The file must be in its final state here, since the pruning below relies on what this
        // call read.
        ReadAuthorities();
        // Each row loads a fresh bar, because pruning changes the menu itself and items removed
        // for one row would be missing in the next.
        HMENU bar = LoadMenuA(GetModuleHandleA(nullptr), "TARVOMenu");
        ASSERT_NE(bar, nullptr);
        PruneDebugMenus(bar);
        PruneDisabledCommands(bar);
        for (UINT id : c.present)
            EXPECT_TRUE(HasCommand(bar, id)) << id;
        for (UINT id : c.absent)
            EXPECT_FALSE(HasCommand(bar, id)) << id;
        // Checked after both prunings: a group that lost all its commands must not leave its
        // separators side by side or at an edge.
        ExpectTidy(bar);
        DestroyMenu(bar);
    }
    // The switches and authorities are global to the test process, so they are put back for the
    // tests that follow.
    SwitchDebug = SwitchDebugMenus = SwitchMonitorMenus = 0;
    FreeAuthorities();
    DeleteFileA((dir + "TARVO.AUT").c_str());
}

TEST(MainMenu, LocationCommandsFollowThePlatformAndTheRights) {
    ShellResetLocations({"QM1"});
    Location* l = ShellLocation("QM1");
    HMENU menu = CreatePopupMenu();
    // Only 0xFFFFFFFF with a zero second word counts as not known. Row three adds bit 0x20000 to
    // the mask of row two: 619 comes in and 721 goes. LO_NO_COMMANDS leaves 566, 567 and 565 both
    // for an unknown mask and for 0x2808000.
    const struct {
        uint32_t mask[2];
        AuthorityMask rights;
        uint32_t options;
        std::vector<UINT> present, absent;
    } cases[] = {
        {{0xFFFFFFFF, 0}, AUTHORITY_ALL, 0, {542, 534, 721, 619, 566}, {}}, // not known yet: all
        {{0x808000, 0}, AUTHORITY_ALL, 0, {534, 721, 566}, {619, 760, 741}},
        {{0x828000, 0}, AUTHORITY_ALL, 0, {619}, {721, 694}},         // a mainframe
        {{0xFFFFFFFF, 0}, {0, 0x10}, 0, {534, 533}, {536, 542, 566}}, // only queue display
        {{0xFFFFFFFF, 0}, AUTHORITY_ALL, LO_NO_COMMANDS, {566, 567, 565}, {534, 542}},
        // A known mask whose low sixteen bits are all set is as known as any other.
        {{0xFFFF, 0}, AUTHORITY_ALL, 0, {542, 574, 559, 760, 566}, {721, 619, 741, 784}},
        {{0xFFFFFFFF, 0x1}, AUTHORITY_ALL, 0, {784, 619}, {721}}, // known, with the high bit
        // With a broker and commands disabled: the three message browse commands only.
        {{0x2808000, 0}, AUTHORITY_ALL, LO_NO_COMMANDS, {566, 567, 565}, {534, 542, 741, 743}},
    };
    for (const auto& c : cases) {
        // All four inputs are set for every row, so nothing carries over from the row before.
        l->levelMask[0] = c.mask[0];
        l->levelMask[1] = c.mask[1];
        l->authority = c.rights;
        l->options = c.options;
        // The same popup is passed each time, so the call must replace its contents; an item left
        // from an earlier row would fail an absent check.
        ASSERT_EQ(LocationMenu(l, nullptr, 3, menu, 1), 1);
        for (UINT id : c.present)
            EXPECT_TRUE(HasCommand(menu, id)) << id << " mask " << c.mask[0];
        for (UINT id : c.absent)
            EXPECT_FALSE(HasCommand(menu, id)) << id << " mask " << c.mask[0];
        ExpectTidy(menu);
    }
    // Without a location the result is 0 and the menu is emptied, although the last row had filled
    // it.
    EXPECT_EQ(LocationMenu(nullptr, nullptr, 3, menu, 1), 0);
    EXPECT_EQ(GetMenuItemCount(menu), 0);
    DestroyMenu(menu);
    ShellResetLocations({});
}

TEST(MainMenu, FrequentMenusShowTheLimitAndTheRestUnderOtherCommands) {
    ShellResetLocations({"QM1"});
    Location* l = ShellLocation("QM1");
    l->levelMask[0] = 0xFFFFFFFF; // not known yet: every row
    l->authority = AUTHORITY_ALL;
    // The option word is shared by the whole process, so it is saved here and restored at the end.
    uint32_t saved = AppOptions.po2;
    AppOptions.po2 = PO2_FREQUENT_MENUS;
    HMENU menu = CreatePopupMenu();
    ASSERT_EQ(LocationMenu(l, nullptr, 3, menu, 1), 1);
    int commands = 0;
    HMENU other = nullptr;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        // Counts the top level only. A popup is remembered rather than counted, and the id tests
        // skip separators, whose id is 0.
        if (GetSubMenu(menu, i))
            other = GetSubMenu(menu, i);
        else if (GetMenuItemID(menu, i) != 0 && GetMenuItemID(menu, i) != static_cast<UINT>(-1))
            commands++;
    }
    EXPECT_EQ(commands, 12);
    ASSERT_NE(other, nullptr);
    EXPECT_GT(GetMenuItemCount(other), 0);
    AppOptions.po2 = saved;
    DestroyMenu(menu);
    ShellResetLocations({});
}

} // namespace

namespace {

// The Window menu as lines: "text" for a command, "-" for a separator, "text @window" for a
// window's item (its window the item's data), "(grey)" after a greyed one.
std::vector<std::string> WindowMenuLines(HMENU menu, const std::vector<std::pair<HWND, const char*>>& windows) {
    std::vector<std::string> lines;
    for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
        // The buffer and the structure are set up anew for each item because GetMenuItemInfoA
        // overwrites cch with the length of the text it returned.
        char text[220] = "";
        MENUITEMINFOA info = {};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_DATA | MIIM_STATE | MIIM_STRING;
        info.dwTypeData = text;
        info.cch = sizeof(text);
        GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &info);
        if (info.fType & MFT_SEPARATOR) {
            lines.push_back("-");
            continue;
        }
        std::string line = text;
        // An item that carries a listed window but has an id below CMD_WINDOW_FIRST gets an extra
        // mark, so its line no longer equals the expected one.
        for (const auto& [window, name] : windows)
            if (info.dwItemData && reinterpret_cast<HWND>(info.dwItemData) == window)
                line += std::string(" @") + name + (info.wID >= CMD_WINDOW_FIRST ? "" : " (no window id)");
        if (info.fState & MFS_GRAYED) line += " (grey)";
        lines.push_back(line);
    }
    return lines;
}

} // namespace

// The Window menu lists the open windows in their groups: the modeless windows, then the network
// window and the object dialogs under one "Close all &windows".
TEST(MainMenu, TheWindowMenuListsTheOpenWindowsInTheirGroups) {
    auto popup = [] {
        return CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, GetModuleHandleA(nullptr),
                             nullptr);
    };
    HWND modeless = popup(), network = popup(), dialog = popup();
    SetWindowTextA(modeless, "Event Messages");
    const std::vector<std::pair<HWND, const char*>> windows = {
        {modeless, "modeless"}, {network, "network"}, {dialog, "dialog"}};
    // These local records stand in for the program's own lists, and the globals point straight at
    // them while the cases run.
    ModelessEntry entry = {modeless, 0, nullptr, nullptr, nullptr};
    VerifyWindowRecord verify = {0, 0, network, nullptr};
    DialogWords open{};
    open.templ = PCFFindDefByTitle("Queue List");
    ASSERT_NE(open.templ, nullptr);
    open.window = dialog;
    const std::string list = std::string(open.templ->title) + " @dialog";
    const struct {
        const char* what;
        bool modeless, network, dialog;
        std::vector<std::string> lines;
    } cases[] = {
        {"nothing open", false, false, false, {"Close &all (grey)", "&Minimize all (grey)"}},
        {"the network window alone", false, true, false,
         {"Close &all", "&Minimize all", "-", "Close all &windows", "Brevane JX &Network @network"}},
        {"a modeless window and the network window", true, true, false,
         {"Close &all", "&Minimize all", "-", "Close all &dialogs", "Event Messages @modeless", "-",
          "Close all &windows", "Brevane JX &Network @network"}},
        {"the network window and a dialog share one group", false, true, true,
         {"Close &all", "&Minimize all", "-", "Close all &windows", "Brevane JX &Network @network", list}},
        {"a dialog alone", false, false, true, {"Close &all", "&Minimize all", "-", "Close all &windows", list}},
    };
    HMENU menu = CreatePopupMenu();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each global is set or cleared for every row, so a window from an earlier row cannot
        // linger.
        ModelessList = c.modeless ? &entry : nullptr;
        CurrentVerifyWindow = c.network ? &verify : nullptr;
        OpenDialogList = c.dialog ? &open : nullptr;
        BuildWindowMenu(menu);
        // The whole list is compared, so order, headings, separators and greying all count, as
        // does any item left from the previous build.
        EXPECT_EQ(WindowMenuLines(menu, windows), c.lines);
    }
    // The records end with this test, so the globals must stop pointing at them before it returns.
    ModelessList = nullptr;
    CurrentVerifyWindow = nullptr;
    OpenDialogList = nullptr;
    DestroyMenu(menu);
    for (const auto& [window, name] : windows)
        DestroyWindow(window);
}
