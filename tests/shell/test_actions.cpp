// The action table: for a command, a location's state and its authority mask, the action is
// allowed or refused for the reason the rules give, on every path (menus, accelerators, direct
// actions); and operational errors from another thread reach the GUI side.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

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

// A main window that shows the operational errors as the program's does.
LRESULT CALLBACK ShowingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == UM_OPERATIONAL_ERROR) {
        ShowOperationalError(reinterpret_cast<OperationalErrorBlock*>(lParam));
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(Actions, OperationalErrorsFromAnotherThreadReachTheLocation) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = ShowingProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "ShellTestShowErrors";
    RegisterClassA(&wc);
    HWND window = CreateWindowA(wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                wc.hInstance, nullptr);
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
