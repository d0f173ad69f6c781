// The action table: for a command, a location's state and its authority mask, the action is
// allowed or refused for the reason the rules give, on every path (menus, accelerators, direct
// actions); and operational errors from another thread reach the GUI side.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "locview.h"
#include "netcache.h"
#include "pcfdlg.h"
#include "prf.h"
#include "shell.h"
#include "shelltest.h"
#include "winharness.h"

namespace {

class Actions : public ::testing::Test {
  protected:
    void SetUp() override {
        ShellUseErrorWindow();
        ShellResetLocations({"QM1"});
        FreeAuthorities();
    }
    void TearDown() override {
        ShellResetLocations({});
        FreeAuthorities();
    }
};

TEST_F(Actions, TheTableHasItsRowsAndTemplates) {
    EXPECT_EQ(ActionRowCount(), 66);
    const ActionRow* row = FindActionRow(534);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->templateTitle, "Queue List");
    EXPECT_EQ(FindActionRow(688)->required, nullptr);
    EXPECT_EQ(FindActionRow(999), nullptr);
}

TEST_F(Actions, CommandStateAndMaskGiveTheActionOrTheRefusal) {
    const AuthorityMask queueOnly = {0, 0x10}, none = {0, 0}, msgCreate = {0x5, 0};
    const struct {
        int32_t command;
        uint32_t options; // the location's option bits
        AuthorityMask mask;
        bool withLocation;
        int expected;
    } cases[] = {
        {534, 0, AUTHORITY_ALL, true, ACTION_ALLOWED},
        {534, 0, queueOnly, true, ACTION_ALLOWED},
        {536, 0, queueOnly, true, ACTION_NOT_AUTHORISED},               // channels need their right
        {534, LO_NO_COMMANDS, AUTHORITY_ALL, true, ACTION_NO_COMMANDS}, // "Disable Commands"
        {566, LO_NO_COMMANDS, AUTHORITY_ALL, true, ACTION_ALLOWED},     // browsing is still allowed
        {679, LO_NO_COMMANDS, AUTHORITY_ALL, true, ACTION_ALLOWED},
        // so are the publisher and subscriber dialogs of the broker
        {740, LO_NO_COMMANDS, AUTHORITY_ALL, true, ACTION_ALLOWED},
        {741, LO_NO_COMMANDS, AUTHORITY_ALL, true, ACTION_ALLOWED},
        {743, LO_NO_COMMANDS, AUTHORITY_ALL, true, ACTION_ALLOWED},
        {744, LO_NO_COMMANDS, AUTHORITY_ALL, true, ACTION_ALLOWED},
        {508, LO_NO_COMMANDS, AUTHORITY_ALL, true, ACTION_NO_COMMANDS},
        {585, 0, {0xFFFFFFFF, 0x7FFFFFFF}, true, ACTION_NOT_AUTHORISED}, // no "qmgr_jxsc"
        {750, 0, queueOnly, true, ACTION_NOT_AUTHORISED}, // delete location needs its right
        {749, 0, none, true, ACTION_NOT_AUTHORISED},      // so does opening it
        {641, 0, msgCreate, true, ACTION_ALLOWED},
        {641, 0, queueOnly, true, ACTION_NOT_AUTHORISED}, // put needs "msg_create"
        {688, 0, none, true, ACTION_ALLOWED},             // nothing required
        {534, 0, AUTHORITY_ALL, false, ACTION_NO_LOCATION},
    };
    Location* l = ShellLocation("QM1");
    for (const auto& c : cases) {
        l->options = c.options;
        l->authority = c.mask;
        EXPECT_EQ(ActionCheck(c.command, c.withLocation ? l : nullptr), c.expected)
            << c.command << " options " << c.options;
    }
}

TEST_F(Actions, RemovedMenuCommandsAreRefusedOnEveryPath) {
    char dir[MAX_PATH];
    std::string d = ShellTempDir("actaut");
    snprintf(dir, sizeof(dir), "%s", d.c_str());
    CSSetConfigDir(dir);
    ShellWriteFile(d + "TARVO.AUT", "all\nnomenu_delete_location nomenu_api_exerciser\n");
    ReadAuthorities();
    Location* l = ShellLocation("QM1");
    EXPECT_EQ(ActionCheck(750, l), ACTION_MENU_REMOVED);
    EXPECT_EQ(ActionCheck(779, nullptr), ACTION_MENU_REMOVED);
    EXPECT_EQ(DoAction(l, nullptr, 750), nullptr);
    EXPECT_NE(ShellLocation("QM1"), nullptr); // not deleted
    EXPECT_EQ(ActionCheck(534, l), ACTION_ALLOWED);
    DeleteFileA((d + "TARVO.AUT").c_str());
}

TEST_F(Actions, ActionsWithoutALocationTestTheUnionOfMasks) {
    AuthorityUnion = {0, 0x10};
    EXPECT_EQ(ActionCheck(679, nullptr), ACTION_NOT_AUTHORISED); // events need "qmgr_admin"
    EXPECT_EQ(ActionCheck(682, nullptr), ACTION_ALLOWED);
    AuthorityUnion = AUTHORITY_ALL;
    EXPECT_EQ(ActionCheck(679, nullptr), ACTION_ALLOWED);
}

// An object item of the view (the view's record of the object) belongs to its location and
// gives its name, whatever its kind.
TEST_F(Actions, AnObjectItemGivesItsLocation) {
    Location* l = ShellLocation("QM1");
    const uint16_t kinds[] = {ITEM_QUEUE, ITEM_CHANNEL, ITEM_PROCESS, ITEM_NAMELIST, ITEM_TOPIC};
    for (uint16_t kind : kinds) {
        ViewObject object{};
        object.header.useCount = kind;
        object.location = l;
        object.name = "OBJ" + std::to_string(kind);
        EXPECT_EQ(ItemLocation(&object), l) << kind;
        EXPECT_STREQ(ItemObjectName(&object), object.name.c_str()) << kind;
    }
    EXPECT_EQ(ItemLocation(l), l);
    EXPECT_EQ(ItemObjectName(l), nullptr);
    EXPECT_EQ(ItemLocation(nullptr), nullptr);
}

// A dialog brought forward for a selected object gets the object's name and is refreshed; a
// command whose dialog has no name field for that kind of object leaves it as it was.
TEST_F(Actions, ADialogBroughtForwardIsFilledWithTheSelectedObject) {
    Location* l = ShellLocation("QM1");
    l->authority = AUTHORITY_ALL;
    ViewObject queue{};
    queue.header.useCount = ITEM_QUEUE;
    queue.location = l;
    queue.name = "APP.INPUT";
    ViewObject channel{};
    channel.header.useCount = ITEM_CHANNEL;
    channel.location = l;
    channel.name = "TO.QM2";
    channel.type = 1;
    uint32_t savedSettings = AppOptions.settings;
    AppOptions.settings |= SET_SHOW_EXISTING;
    const struct {
        CSTreeNode* item;
        int32_t command;
        bool refreshed;
        bool followOn = false; // the dialog waits to open another in its place
    } cases[] = {
        {&queue.header, 533, true},        // the queue's definition
        {&channel.header, 537, true},      // the channel's
        {&queue.header, 534, false},       // the queue list has no name field to fill
        {&channel.header, 536, false},     // nor the channel list
        {&queue.header, 533, false, true}, // the one it opens refreshes when it opens
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        DialogWords open{};
        open.templ = PCFFindDefByTitle(FindActionRow(c.command)->templateTitle);
        ASSERT_NE(open.templ, nullptr);
        open.sideA.location = l;
        open.window = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                    GetModuleHandleA(nullptr), nullptr);
        if (c.followOn) open.nextTemplate = PCFFindDefByTitle("Queue List");
        OpenDialogList = &open;
        EXPECT_EQ(DoAction(c.item, nullptr, c.command), &open);
        MSG posted;
        bool refresh = PeekMessageA(&posted, open.window, WM_COMMAND, WM_COMMAND, PM_REMOVE) &&
                       posted.wParam == 1;
        EXPECT_EQ(refresh, c.refreshed);
        EXPECT_EQ((open.nextState & 0x1000) != 0, c.followOn);
        OpenDialogList = nullptr;
        DestroyWindow(open.window);
    }
    AppOptions.settings = savedSettings;
}

// Accelerators reach the main window as WM_COMMAND with 1 in the high word, direct actions
// call DoAction with a location, and a location added after start takes its queue manager's
// mask: the same test refuses on each.
TEST_F(Actions, TheAuthorityTestHoldsOnEveryPath) {
    std::string d = ShellTempDir("actpaths");
    char dir[MAX_PATH];
    snprintf(dir, sizeof(dir), "%s", d.c_str());
    CSSetConfigDir(dir);
    ShellWriteFile(d + "TARVO.AUT",
                   "queue_display nomenu_view_console\nQM: QM5\nqmgr_admin queue_display\n"
                   "QM: QM1\nqueue_display\n");
    ReadAuthorities();
    ASSERT_FALSE(IsMenuAllowed(682));
    static Location later;
    memset(&later, 0, sizeof(later));
    strcpy(later.qmName, "QM5");
    strcpy(later.monitorQueue, "TARVO");
    Location* added = AddLocation(&later); // after start
    ASSERT_NE(added, nullptr);
    Location* qm1 = ShellLocation("QM1");
    ASSERT_NE(qm1, nullptr);
    const struct {
        const char* path;
        int32_t command;
        Location* location; // for direct actions
        bool accelerator;
        bool runs;
    } cases[] = {
        // Ctrl+W: the console is removed from the menus, so from its key too.
        {"accelerator, removed command", 682, nullptr, true, false},
        // Ctrl+E: events need "qmgr_admin", which QM5's section grants.
        {"accelerator, union grants", 679, nullptr, true, true},
        {"direct, no right on QM1", 536, qm1, false, false},
        {"direct, right on QM1", 534, qm1, false, true},
        {"direct, added later, its own mask", 679, added, false, true},
        {"direct, added later, lacks the right", 536, added, false, false},
    };
    // Each command that passed the test opens its dialog (or, for a window not built yet, says
    // in its box that it is not available, which is answered); a refused one shows nothing.
    ShellBoxCloser notAvailable("Not available");
    auto opened = [&] {
        int n = notAvailable.Count();
        for (DialogWords* o = OpenDialogList; o; o = o->next)
            n++;
        return n;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        int before = opened();
        if (c.accelerator)
            MainWndProc(MainWindow, WM_COMMAND, MAKEWPARAM(c.command, 1), 0);
        else
            DoAction(nullptr, c.location, c.command);
        EXPECT_EQ(opened() - before, c.runs ? 1 : 0) << c.command;
        while (OpenDialogList) {
            HWND w = OpenDialogList->window;
            MSG m;
            while (PeekMessageA(&m, w, WM_COMMAND, WM_COMMAND, PM_REMOVE)) {
            }
            SendMessageA(w, WM_CLOSE, 0, 0);
        }
    }
    DeleteFileA((d + "TARVO.AUT").c_str());
}

// A main window that shows the operational errors as the program's does.
LRESULT CALLBACK ShowingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == UM_OPERATIONAL_ERROR) {
        ShowOperationalError(reinterpret_cast<OperationalErrorBlock*>(lParam));
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(Actions, OperationalErrorsFromAnotherThreadReachTheLocation) {
    HWND window = winharness::MessageWindow("ShellTestShowErrors", ShowingProc);
    ASSERT_NE(window, nullptr);
    MainWindow = window;
    Location* l = ShellLocation("QM1");
    std::thread other(
        [l] { PostOperationalError("Connect failed: reason 2059", l, OPERR_LOCATION); });
    other.join();
    ASSERT_TRUE(winharness::PumpUntil([&] { return l->lastError != nullptr; }));
    EXPECT_STREQ(l->lastError, "Connect failed: reason 2059");
    EXPECT_EQ(l->requestsElsewhere, 0); // the location is free to go again
    std::string longText(300, 'x');
    std::thread again([&] { PostOperationalError(longText.c_str(), l, OPERR_LAST_ERROR); });
    again.join();
    ASSERT_TRUE(winharness::PumpUntil([&] { return strlen(l->lastError) > 30; }));
    EXPECT_EQ(strlen(l->lastError), 249u);
    DestroyWindow(window);
    ShellUseErrorWindow();
}

} // namespace
