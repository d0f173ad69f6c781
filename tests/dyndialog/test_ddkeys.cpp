// The common keyboard model of dynamic dialogs: Tab order across containers and pages, what it
// skips, wrapping, scrolling a pane to the field, Enter and the default button, twisties by
// keyboard and nested twisties, double clicks.
#include "ddtest.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <vector>

using ddtest::Dialog;
using ddtest::PressKey;

namespace {

// Climbs from the focused window through its parents and returns the id of the first one that
// belongs to a record with a row, or -1 when the climb runs out. Records are numbered from 1 up to
// and including fieldCount.
int FocusedId(Dialog& d) {
    // A combo box's edit child has the focus for the combo box.
    for (HWND focus = ddtest::FocusWatch::Focused(); focus; focus = GetParent(focus))
        for (int i = 1; i <= d.inst()->fieldCount; i++) {
            DDField* r = DDRecord(d.inst(), i);
            if (r->hwnd == focus && r->def) return r->def->id;
        }
    return -1;
}

// Pumps the queue first so that a posted command is counted too. Looking does not consume
// anything: a command stays in the list, and keeps answering true, until clearNotifications.
bool CommandSent(Dialog& d, int id, int code) {
    winharness::PumpMessages();
    for (const auto& n : d.hostWindow().notifications())
        if (n.message == WM_COMMAND && LOWORD(n.wParam) == id && HIWORD(n.wParam) == code)
            return true;
    return false;
}

DDFieldDef OrderPage1[] = {DD_ROWW(EDIT, 7, "", 5), DD_END};
DDFieldDef OrderPage2[] = {DD_ROWW(EDIT, 8, "", 5), DD_END};
// Field 3 is hidden by its row, 5 lies in the closed twisty 4, and 7 and 8 sit on the first and
// second page of tab control 6. Rows with id 0 are labels, pages and end marks.
DDFieldDef Order[] = {
    DD_ROWW(EDIT, 1, "", 5),
    DD_ROW(STATIC, 0, "label"),
    DD_ROWW(EDIT, 2, "", 5),
    DD_ROWW(EDIT | DDF_HIDDEN, 3, "", 5),
    DD_ROWW(TWISTY | DDF_NEWLINE, 4, "Closed", DD_TWISTY_FILLED | DD_TWISTY_CLOSED),
    DD_ROWW(EDIT | DDF_NEWLINE, 5, "", 5),
    DD_ROW(TWISTYE, 0, nullptr),
    DD_ROW(TABCTL | DDF_NEWLINE, 6, ""),
    DD_ROWT(TAB, 0, "One", OrderPage1),
    DD_ROWT(TAB, 0, "Two", OrderPage2),
    DD_ROW(TGROUPBOX | DDF_NEWLINE, 20, "Box"),
    DD_ROW(CHECKBOX, 9, "Check"),
    DD_ROW(GROUPE, 0, nullptr),
    DD_ROWS(BUTTON, 10, "OK", BS_DEFPUSHBUTTON),
    DD_ROW(SPIN, 11, ""),
    DD_ROWW(EDIT, 12, "", 3),
    DD_END,
};

TEST(DDKeys, TabMovesInLayoutOrderSkippingWhatCannotTakeTheFocus) {
    ddtest::FocusWatch watch;
    Dialog d(Order);
    ASSERT_EQ(d.code(), 0);
    // Field 2 is disabled only after creation, so the Tab order has to look at the window's
    // present state and not just at the row.
    EnableWindow(d.field(2), FALSE);
    SetFocus(d.field(1));
    ASSERT_EQ(FocusedId(d), 1);
    // Disabled, hidden, collapsed, other pages, labels, frames and spin controls are skipped.
    std::vector<int> forward;
    for (int i = 0; i < 7; i++) {
        PressKey(VK_TAB);
        forward.push_back(FocusedId(d));
    }
    // Six stops and the wrap. From 1 the key passes 2 and 3 to reach 4, passes 5 to reach 6,
    // enters page One at 7, passes 8 and frame 20 to reach 9, then 10, passes spin 11 to reach 12,
    // and returns to 1.
    EXPECT_EQ(forward, (std::vector<int>{4, 6, 7, 9, 10, 12, 1}));
    std::vector<int> backward;
    for (int i = 0; i < 7; i++) {
        PressKey(VK_TAB, true);
        backward.push_back(FocusedId(d));
    }
    // The forward run ended on 1, so the first step back already wraps to 12.
    EXPECT_EQ(backward, (std::vector<int>{12, 10, 9, 7, 6, 4, 1}));
    // No key reached the host as a command.
    EXPECT_FALSE(CommandSent(d, 10, 0));
}

TEST(DDKeys, EnterPressesTheFirstVisibleDefaultButton) {
    ddtest::FocusWatch watch;
    Dialog d(Order);
    ASSERT_EQ(d.code(), 0);
    // The focus is on an edit, so the command for 10 can only come from the search for the default
    // button.
    SetFocus(d.field(1));
    PressKey(VK_RETURN);
    EXPECT_TRUE(CommandSent(d, 10, 0));
    // Without a visible default button Enter does nothing.
    d.hostWindow().clearNotifications();
    int ok = 10;
    DDShowFields(d.inst(), 1, &ok, false, false);
    SetFocus(d.field(1));
    PressKey(VK_RETURN);
    EXPECT_FALSE(CommandSent(d, 10, 0));
    EXPECT_EQ(FocusedId(d), 1);
}

// Only 30 names ES_WANTRETURN. Button 32 is there to show where an Enter goes that the edit does
// not keep.
DDFieldDef Lines[] = {
    DD_ROWS(MULTIEDIT, 30, "", ES_MULTILINE | ES_WANTRETURN),
    DD_ROWW(MULTIEDIT | DDF_NEWLINE, 31, "", 20),
    DD_ROWS(BUTTON | DDF_NEWLINE, 32, "Go", BS_DEFPUSHBUTTON),
    DD_END,
};

TEST(DDKeys, EnterBreaksTheLineOnlyInAnEditThatWantsIt) {
    ddtest::FocusWatch watch;
    Dialog d(Lines);
    ASSERT_EQ(d.code(), 0);
    SetFocus(d.field(30));
    // The letters are sent straight to the edit; only the Enter goes through PressKey.
    SendMessageA(d.field(30), WM_CHAR, 'a', 1);
    PressKey(VK_RETURN);
    SendMessageA(d.field(30), WM_CHAR, 'b', 1);
    // The b after the break shows that the caret moved on too. A multiline edit stores a break as
    // CR LF.
    EXPECT_EQ(ddtest::TextOf(d.field(30)), "a\r\nb");
    EXPECT_FALSE(CommandSent(d, 32, 0));

    SetFocus(d.field(31));
    SendMessageA(d.field(31), WM_CHAR, 'a', 1);
    PressKey(VK_RETURN);
    // The same key leaves no break in 31 and presses button 32 instead.
    EXPECT_EQ(ddtest::TextOf(d.field(31)), "a");
    EXPECT_TRUE(CommandSent(d, 32, 0));
}

DDFieldDef Clicks[] = {
    DD_ROWW(EDIT | DDF_DBLCLK, 40, "word", 10),
    DD_ROWW(EDIT | DDF_NEWLINE, 41, "word", 10),
    DD_ROWW(COMBOBOX | DDF_NEWLINE | DDF_DBLCLK, 42, "", 10),
    DD_END,
};

TEST(DDKeys, DoubleClicksReachTheOwnerOnlyFromFieldsThatAskForIt) {
    ddtest::FocusWatch watch;
    Dialog d(Clicks);
    ASSERT_EQ(d.code(), 0);
    SendMessageA(d.field(40), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(3, 3));
    SendMessageA(d.field(41), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(3, 3));
    // 1001 is the id Windows gives the edit child of a combo box. The mouse hits that child, yet
    // the owner must hear of field 42.
    HWND comboEdit = GetDlgItem(d.field(42), 1001);
    ASSERT_NE(comboEdit, nullptr);
    SendMessageA(comboEdit, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(3, 3));
    winharness::PumpMessages();
    // A double click arrives as WM_COMMAND with the field's id in the low word of wParam and code
    // 2 in the high word.
    EXPECT_TRUE(CommandSent(d, 40, 2));
    EXPECT_FALSE(CommandSent(d, 41, 2));
    EXPECT_TRUE(CommandSent(d, 42, 2));
    // The loop alone would pass with no matching message; the check for 42 just above makes sure
    // there is at least one. The handle must be the combo box, not its edit child.
    for (const auto& n : d.hostWindow().notifications()) {
        if (n.message == WM_COMMAND && HIWORD(n.wParam) == 2 && LOWORD(n.wParam) == 42) {
            EXPECT_EQ(reinterpret_cast<HWND>(n.lParam), d.field(42));
        }
    }
}

DDFieldDef PaneRows[] = {
    DD_ROWW(EDIT, 51, "", 10),
    DD_ROWW(EDIT | DDF_NEWLINE, 52, "", 10),
    DD_ROWW(EDIT | DDF_NEWLINE, 53, "", 10),
    DD_ROWW(EDIT | DDF_NEWLINE, 54, "", 10),
    DD_ROWW(EDIT | DDF_NEWLINE, 55, "", 10),
    DD_ROWW(EDIT | DDF_NEWLINE, 56, "", 10),
    DD_ROWW(EDIT | DDF_NEWLINE, 57, "", 10),
    DD_ROWW(EDIT | DDF_NEWLINE, 58, "", 10),
    DD_END,
};
// The last four values of the pane row are minimum width and height, then maximum width and
// height. Its height is thus fixed at four characters, too little for the eight lines of PaneRows.
DDFieldDef WithPane[] = {
    DD_ROWW(EDIT, 50, "", 10),
    {SPANE | DDF_NEWLINE, 60, "", 0, PaneRows, 0, 0, 4, 0, 4},
    DD_ROWW(EDIT | DDF_NEWLINE, 59, "", 10),
    DD_END,
};

TEST(DDKeys, TabOntoAFieldOutOfViewScrollsItsPane) {
    ddtest::FocusWatch watch;
    Dialog d(WithPane);
    ASSERT_EQ(d.code(), 0);
    HWND pane = d.field(60);
    EXPECT_EQ(GetParent(d.field(55)), pane);
    RECT client;
    GetClientRect(pane, &client);
    // An edit line is a character height and a quarter: with ch 16 that is 20 pixels, and 160 for
    // all eight.
    const int line = d.inst()->ch + d.inst()->ch / 4;
    // Without this the whole content would fit and the test would prove nothing about scrolling.
    ASSERT_LT(client.bottom, 8 * line);
    SCROLLINFO v = {sizeof(v), SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(pane, SB_VERT, &v));
    // A scroll range includes its last value, so 160 pixels of content run from 0 to 159.
    EXPECT_EQ(v.nMax, 8 * line - 1);

    SetFocus(d.field(50));
    for (int id = 51; id <= 58; id++) {
        PressKey(VK_TAB);
        ASSERT_EQ(FocusedId(d), id);
        // Measured against the pane, since the fields move within it as it scrolls. Each must be
        // in view from top to bottom, not just in part.
        RECT field = ddtest::RectIn(d.field(id), pane);
        EXPECT_GE(field.top, 0) << id;
        EXPECT_LE(field.bottom, client.bottom) << id;
    }
    // The first child record is field 50 and the next one the pane; scroll[1] is its vertical bar.
    EXPECT_GT(d.inst()->record0.child->next->scroll[1].position, 0);
    // Backwards to the first field of the pane scrolls it back to the top.
    for (int i = 0; i < 7; i++)
        PressKey(VK_TAB, true);
    // Seven steps back from 58.
    EXPECT_EQ(FocusedId(d), 51);
    EXPECT_EQ(ddtest::RectIn(d.field(51), pane).top, 0);
    PressKey(VK_TAB, true);
    EXPECT_EQ(FocusedId(d), 50);
}

// The first TWISTYE closes the inner run, which holds only 73, and the second closes the outer run
// of 71 to 74. Field 75 belongs to neither.
DDFieldDef Nested[] = {
    DD_ROWW(TWISTY, 70, "Outer", DD_TWISTY_FILLED),
    DD_ROWW(EDIT | DDF_NEWLINE, 71, "", 5),
    DD_ROWW(TWISTY | DDF_NEWLINE, 72, "Inner", DD_TWISTY_FILLED | DD_TWISTY_CLOSED),
    DD_ROWW(EDIT | DDF_NEWLINE, 73, "", 5),
    DD_ROW(TWISTYE, 0, nullptr),
    DD_ROWW(EDIT | DDF_NEWLINE, 74, "", 5),
    DD_ROW(TWISTYE, 0, nullptr),
    DD_ROWW(EDIT | DDF_NEWLINE, 75, "", 5),
    DD_END,
};

TEST(DDKeys, SpaceTogglesATwistyAndNestedRunsKeepTheirState) {
    ddtest::FocusWatch watch;
    Dialog d(Nested);
    ASSERT_EQ(d.code(), 0);
    // IsWindowVisible also needs every parent to be visible, so these checks count on the dialog
    // itself being shown.
    auto shown = [&](int id) { return IsWindowVisible(d.field(id)) != 0; };
    EXPECT_TRUE(shown(71));
    EXPECT_TRUE(shown(72));
    EXPECT_FALSE(shown(73)); // the inner twisty starts closed
    EXPECT_TRUE(shown(74));

    SetFocus(d.field(70));
    PressKey(VK_SPACE);
    for (int id : {71, 72, 73, 74})
        EXPECT_FALSE(shown(id)) << id;
    EXPECT_TRUE(shown(75));
    PressKey(VK_SPACE);
    EXPECT_TRUE(shown(72));
    // Reopening the outer twisty must not simply show its whole run: 73 stays hidden because 72 is
    // still closed.
    EXPECT_FALSE(shown(73));

    // Open the inner one, close and reopen the outer one: the inner run comes back open.
    SetFocus(d.field(72));
    PressKey(VK_SPACE);
    EXPECT_TRUE(shown(73));
    SetFocus(d.field(70));
    PressKey(VK_SPACE);
    EXPECT_FALSE(shown(73));
    PressKey(VK_SPACE);
    EXPECT_TRUE(shown(73));
    EXPECT_TRUE(shown(74));
    // Tab leaves the twisty for the next field.
    PressKey(VK_TAB);
    EXPECT_EQ(FocusedId(d), 71);
}

} // namespace
