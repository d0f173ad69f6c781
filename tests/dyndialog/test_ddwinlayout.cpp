// Layout of real dialogs: rows, stretch and alignment before and after a resize, group boxes,
// combo boxes, scroll bars, tab pages and twisties, checked on the windows' rectangles.
#include "ddtest.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <uxtheme.h>

using ddtest::Dialog;
using ddtest::RectInParent;

namespace {

void ExpectRect(HWND hwnd, int left, int top, int right, int bottom) {
    RECT rc = RectInParent(hwnd);
    EXPECT_EQ(rc.left, left);
    EXPECT_EQ(rc.top, top);
    EXPECT_EQ(rc.right, right);
    EXPECT_EQ(rc.bottom, bottom);
}

DDFieldDef Form[] = {
    DD_ROW(STATIC | DDF_NOGROW, 0, "Name:"),
    DD_ROWW(EDIT, 101, "", 20),
    DD_ROWS(LISTBOX | DDF_NEWLINE, 102, "",
            WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT),
    DD_ROW(BUTTON | DDF_NEWLINE | DDF_NOGROW, 103, "OK"),
    DD_ROW(BUTTON, 104, "Cancel"),
    DD_END,
};

TEST(DDWindowLayout, RowsStretchAndAlignBeforeAndAfterAResize) {
    Dialog d(Form);
    ASSERT_EQ(d.code(), 0);
    const int cw = d.inst()->cw, ch = d.inst()->ch;
    ASSERT_GT(cw, 0);
    SIZE label = ddtest::TextSize(d.host(), "Name:");
    SIZE ok = ddtest::TextSize(d.host(), "OK"), cancel = ddtest::TextSize(d.host(), "Cancel");
    const int okW = ok.cx * 3 / 2, cancelW = cancel.cx * 3 / 2;
    const int line1 = std::max<int>(label.cy, ch + ch / 4);
    const int line3 = std::max(ok.cy, cancel.cy) * 3 / 2;
    for (SIZE client : {SIZE{500, 300}, SIZE{400, 250}, SIZE{640, 420}}) {
        SCOPED_TRACE(client.cx);
        d.resizeClient(client.cx, client.cy);
        RECT rc;
        GetClientRect(d.host(), &rc);
        ASSERT_EQ(rc.right, client.cx);
        // The label keeps its width and a gap after it, so its colon stands clear of the edit;
        // the edit's cell takes the rest, the edit sits left in it.
        const int labelW = label.cx + std::max(cw / 2, 2);
        ExpectRect(DDGetFieldWindow(d.inst(), 0), 0, (line1 - label.cy) / 2, labelW,
                   (line1 - label.cy) / 2 + label.cy);
        ExpectRect(d.field(101), labelW, 0, labelW + 20 * cw, ch + ch / 4);
        // The unbounded list takes the spare width and height of its line.
        ExpectRect(d.field(102), 0, line1, client.cx, client.cy - line3);
        // The cancel button is centred in the cell the OK button leaves.
        ExpectRect(d.field(103), 0, client.cy - line3, okW, client.cy);
        int cell = client.cx - okW;
        ExpectRect(d.field(104), okW + (cell - cancelW) / 2, client.cy - line3,
                   okW + (cell - cancelW) / 2 + cancelW, client.cy);
    }
}

DDFieldDef Combo[] = {
    DD_ROWW(COMBOBOX | DDF_NOGROW, 201, "", 15),
    DD_ROWW(EDIT | DDF_NEWLINE, 202, "", 5),
    DD_END,
};

// The height the engine asks of a window when it places it (a combo box keeps less itself).
HWND WatchedWindow;
int AskedHeight;

LRESULT CALLBACK WatchPlacement(int code, WPARAM wParam, LPARAM lParam) {
    auto* msg = reinterpret_cast<CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && msg->hwnd == WatchedWindow && msg->message == WM_WINDOWPOSCHANGING) {
        auto* pos = reinterpret_cast<WINDOWPOS*>(msg->lParam);
        if (!(pos->flags & SWP_NOSIZE)) AskedHeight = std::max(AskedHeight, pos->cy);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST(DDWindowLayout, AComboBoxDropsTenLinesBelowItsCell) {
    Dialog d(Combo);
    ASSERT_EQ(d.code(), 0);
    const int cw = d.inst()->cw, ch = d.inst()->ch;
    WatchedWindow = d.field(201);
    AskedHeight = 0;
    HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, WatchPlacement, nullptr, GetCurrentThreadId());
    d.resizeClient(300, 200);
    UnhookWindowsHookEx(hook);
    EXPECT_EQ(AskedHeight, ch + ch / 2 + 10 * ch);
    RECT combo;
    GetWindowRect(d.field(201), &combo);
    EXPECT_EQ(combo.right - combo.left, 15 * cw);
    // The next line starts below the combo box's cell, not below its list.
    EXPECT_EQ(RectInParent(d.field(202)).top, ch + ch / 2);
}

DDFieldDef Boxed[] = {
    DD_ROW(TGROUPBOX, 300, "Box"),
    DD_ROWW(EDIT | DDF_ENDGROUP, 301, "", 10),
    DD_ROW(GROUPBOX | DDF_NEWLINE, 310, "Frame"),
    DD_ROWW(EDIT | DDF_ENDGROUP, 311, "", 10),
    DD_END,
};

TEST(DDWindowLayout, GroupBoxesFrameTheirContentWithInsets) {
    Dialog d(Boxed);
    ASSERT_EQ(d.code(), 0);
    d.resizeClient(400, 300);
    const int cw = d.inst()->cw, ch = d.inst()->ch;
    const int top = 3 * ch / 2, bottom = ch / 2, height = top + bottom + ch + ch / 4;
    // The titled box shrinks to its bounded content and is centred in its line.
    int x = ((400 - 2 * cw) - 10 * cw) / 2;
    ExpectRect(d.field(300), x, 0, x + 12 * cw, height);
    EXPECT_EQ(GetParent(d.field(301)), d.field(300));
    ExpectRect(d.field(301), cw, top, 11 * cw, top + ch + ch / 4);
    // The plain frame is a sibling of what it frames, which lies inside its insets.
    EXPECT_EQ(GetParent(d.field(311)), d.host());
    RECT frame = RectInParent(d.field(310)), edit = RectInParent(d.field(311));
    EXPECT_EQ(frame.top, height);
    EXPECT_EQ(frame.right - frame.left, 12 * cw);
    EXPECT_EQ(edit.left, frame.left + cw);
    EXPECT_EQ(edit.top, frame.top + top);
    EXPECT_EQ(edit.right - edit.left, 10 * cw);
}

DDFieldDef Tall[] = {
    DD_ROWW(EDIT, 401, "", 100),
    DD_ROWW(EDIT | DDF_NEWLINE, 402, "", 10),
    DD_ROWW(EDIT | DDF_NEWLINE, 403, "", 10),
    DD_ROWW(EDIT | DDF_NEWLINE, 404, "", 10),
    DD_ROWW(EDIT | DDF_NEWLINE, 405, "", 10),
    DD_ROWW(EDIT | DDF_NEWLINE, 406, "", 10),
    DD_ROWW(EDIT | DDF_NEWLINE, 407, "", 10),
    DD_ROWW(EDIT | DDF_NEWLINE, 408, "", 10),
    DD_END,
};

TEST(DDWindowLayout, AHostSmallerThanTheDialogScrollsOverTheContent) {
    Dialog d(Tall);
    ASSERT_EQ(d.code(), 0);
    d.resizeClient(300, 100);
    const int cw = d.inst()->cw, line = d.inst()->ch + d.inst()->ch / 4;
    RECT client;
    GetClientRect(d.host(), &client);
    SCROLLINFO h = {sizeof(h), SIF_ALL, 0, 0, 0, 0, 0}, v = h;
    ASSERT_TRUE(GetScrollInfo(d.host(), SB_HORZ, &h));
    ASSERT_TRUE(GetScrollInfo(d.host(), SB_VERT, &v));
    EXPECT_EQ(h.nMax, 100 * cw - 1);
    EXPECT_EQ(static_cast<int>(h.nPage), client.right);
    EXPECT_EQ(v.nMax, 8 * line - 1);
    EXPECT_EQ(static_cast<int>(v.nPage), client.bottom);

    SendMessageA(d.host(), WM_VSCROLL, SB_PAGEDOWN, 0);
    winharness::PumpMessages();
    int position = std::min<int>(client.bottom, 8 * line - client.bottom);
    EXPECT_EQ(d.inst()->record0.scroll[1].position, position);
    EXPECT_EQ(RectInParent(d.field(402)).top, line - position);
    SendMessageA(d.host(), WM_HSCROLL, SB_LINEDOWN, 0); // an arrow step: a character across
    winharness::PumpMessages();
    EXPECT_EQ(RectInParent(d.field(401)).left, -cw);
    SendMessageA(d.host(), WM_VSCROLL, SB_TOP, 0);
    winharness::PumpMessages();
    EXPECT_EQ(RectInParent(d.field(402)).top, line);

    // Large enough again: the ranges fit in the pages and the fields are back in place.
    d.resizeClient(900, 400);
    SendMessageA(d.host(), WM_HSCROLL, SB_TOP, 0);
    winharness::PumpMessages();
    EXPECT_EQ(RectInParent(d.field(401)).left, 0);
}

DDFieldDef Page1[] = {DD_ROWW(EDIT, 501, "one", 10), DD_END};
DDFieldDef Page2[] = {DD_ROWW(EDIT, 502, "two", 10), DD_ROW(CHECKBOX | DDF_NEWLINE, 503, "Check"),
                      DD_END};
DDFieldDef Tabs[] = {
    DD_ROW(TABCTL, 500, ""),
    DD_ROWT(TAB, 0, "First", Page1),
    DD_ROWT(TAB, 0, "Second", Page2),
    DD_ROW(BUTTON | DDF_NEWLINE, 504, "After"),
    DD_END,
};

TEST(DDWindowLayout, TabPagesShowTheirFieldsWhenTheirTabIsChosen) {
    Dialog d(Tabs);
    ASSERT_EQ(d.code(), 0);
    HWND tab = d.field(500);
    EXPECT_EQ(SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0), 2);
    EXPECT_EQ(GetParent(d.field(501)), tab);
    EXPECT_TRUE(IsWindowVisible(d.field(501)));
    EXPECT_FALSE(IsWindowVisible(d.field(502)));
    EXPECT_EQ(DDGetTabIndex(d.inst(), 500), 0);
    // The page's fields lie in the tab control's display area.
    RECT display;
    GetClientRect(tab, &display);
    SendMessageA(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
    RECT field = RectInParent(d.field(501));
    EXPECT_GE(field.left, display.left);
    EXPECT_GE(field.top, display.top);
    EXPECT_LE(field.bottom, display.bottom);
    EXPECT_GE(RectInParent(d.field(504)).top, RectInParent(tab).bottom);

    RECT second;
    SendMessageA(tab, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
    ddtest::Click(tab, (second.left + second.right) / 2, (second.top + second.bottom) / 2);
    EXPECT_EQ(DDGetTabIndex(d.inst(), 500), 1);
    EXPECT_FALSE(IsWindowVisible(d.field(501)));
    EXPECT_TRUE(IsWindowVisible(d.field(502)));
    EXPECT_TRUE(IsWindowVisible(d.field(503)));
    EXPECT_GT(RectInParent(d.field(503)).top, RectInParent(d.field(502)).top);
    EXPECT_EQ(DDGetSelectedTab(d.inst()), &Tabs[2]);
}

DDFieldDef Fold[] = {
    DD_ROWW(TWISTY, 600, "More", DD_TWISTY_FILLED), DD_ROWW(EDIT | DDF_NEWLINE, 601, "", 10),
    DD_ROWW(EDIT | DDF_NEWLINE, 602, "", 10),       DD_ROW(TWISTYE, 0, nullptr),
    DD_ROW(BUTTON | DDF_NEWLINE, 603, "Below"),     DD_END,
};

TEST(DDWindowLayout, ATwistyFoldsItsRunAndTheLinesBelowMoveUp) {
    Dialog d(Fold);
    ASSERT_EQ(d.code(), 0);
    const int ch = d.inst()->ch, line = ch + ch / 4;
    SIZE text = ddtest::TextSize(d.host(), "More");
    const int twisty = ch / 2 + text.cy;
    HWND t = d.field(600);
    EXPECT_EQ(RectInParent(t).bottom - RectInParent(t).top, twisty);
    EXPECT_TRUE(IsWindowVisible(d.field(601)));
    EXPECT_EQ(RectInParent(d.field(603)).top, twisty + 2 * line);

    RECT rc;
    GetClientRect(t, &rc);
    ddtest::Click(t, rc.right / 2, rc.bottom / 2);
    EXPECT_FALSE(IsWindowVisible(d.field(601)));
    EXPECT_FALSE(IsWindowVisible(d.field(602)));
    EXPECT_EQ(RectInParent(d.field(603)).top, twisty);
    EXPECT_TRUE(d.inst()->record0.child->width & DD_TWISTY_CLOSED);

    // A press released outside the twisty does nothing.
    SendMessageA(t, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    SendMessageA(t, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(-50, -50));
    SendMessageA(t, WM_LBUTTONUP, 0, MAKELPARAM(-50, -50));
    winharness::PumpMessages();
    EXPECT_FALSE(IsWindowVisible(d.field(601)));

    ddtest::Click(t, rc.right / 2, rc.bottom / 2);
    EXPECT_TRUE(IsWindowVisible(d.field(601)));
    EXPECT_EQ(RectInParent(d.field(603)).top, twisty + 2 * line);
}

} // namespace

namespace {

// Folding or unfolding a twisty moves the fields around it, and a group box frame drawn behind
// its siblings with them: the whole dialog is repainted, not only the twisty.
DDFieldDef FoldBesideBox[] = {
    DD_ROW(TWISTY, 700, "More"),
    DD_ROWW(EDIT, 701, "inside", 10),
    DD_ROW(TWISTYE, 0, nullptr),
    DD_ROW(GROUPBOX | DDF_NEWLINE, 0, "Box"),
    DD_ROW(CHECKBOX | DDF_ENDGROUP, 702, "Check"),
    DD_END,
};

TEST(DDWindowLayout, FoldingATwistyRepaintsTheWholeDialog) {
    Dialog d(FoldBesideBox);
    ASSERT_EQ(d.code(), 0);
    winharness::PumpMessages();
    RECT client, update;
    GetClientRect(d.host(), &client);
    for (int round = 0; round < 2; round++) { // fold, then unfold
        ValidateRect(d.host(), nullptr);
        HWND t = d.field(700);
        RECT rc;
        GetClientRect(t, &rc);
        SendMessageA(t, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(rc.right / 2, rc.bottom / 2));
        SendMessageA(t, WM_LBUTTONUP, 0, MAKELPARAM(rc.right / 2, rc.bottom / 2));
        ASSERT_TRUE(GetUpdateRect(d.host(), &update, FALSE)) << round;
        EXPECT_EQ(update.left, client.left) << round;
        EXPECT_EQ(update.top, client.top) << round;
        EXPECT_EQ(update.right, client.right) << round;
        EXPECT_EQ(update.bottom, client.bottom) << round;
        winharness::PumpMessages();
    }
}

} // namespace

namespace {

// The labels, check boxes and radio buttons on a tab page have the dialog's face; the page
// behind them has it too, themed or not.
TEST(DDWindowLayout, TabPagesHaveTheDialogsFace) {
    Dialog d(Tabs);
    ASSERT_EQ(d.code(), 0);
    HWND tab = d.field(500);
    EXPECT_EQ(GetWindowTheme(tab), nullptr);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP picture = CreateCompatibleBitmap(screen, 40, 40);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(memory, picture);
    RECT all = {0, 0, 40, 40};
    FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_TRUE(SendMessageA(tab, WM_ERASEBKGND, reinterpret_cast<WPARAM>(memory), 0));
    EXPECT_EQ(GetPixel(memory, 20, 20), GetSysColor(COLOR_BTNFACE));
    SelectObject(memory, old);
    DeleteObject(picture);
    DeleteDC(memory);

    // The page's fields keep a gap from the tab control's frame.
    RECT area;
    GetClientRect(tab, &area);
    SendMessageA(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    RECT edit = RectInParent(d.field(501));
    const int gap = std::max(d.inst()->cw / 2, 2);
    EXPECT_EQ(edit.left, area.left + gap);
    EXPECT_EQ(edit.top, area.top + gap);
}

} // namespace

namespace {

DDFieldDef PaneLines[] = {
    DD_ROWW(EDIT, 801, "1", 10),
    DD_ROWW(EDIT | DDF_NEWLINE, 802, "2", 10),
    DD_ROWW(EDIT | DDF_NEWLINE, 803, "3", 10),
    DD_ROWW(EDIT | DDF_NEWLINE, 804, "4", 10),
    DD_ROWW(EDIT | DDF_NEWLINE, 805, "5", 10),
    DD_END,
};
DDFieldDef ShortPane[] = {
    {SPANE, 800, "", 0, PaneLines, 0, 0, -60, 0, -60},
    DD_END,
};

// An arrow of a scrolling pane moves its content by one line of fields, not by one pixel.
TEST(DDWindowLayout, APanesArrowStepsMoveALine) {
    Dialog d(ShortPane, 400, 300);
    ASSERT_EQ(d.code(), 0);
    const int line = d.inst()->ch + d.inst()->ch / 4;
    HWND pane = d.field(800);
    int top = RectInParent(d.field(802)).top;
    SendMessageA(pane, WM_VSCROLL, SB_LINEDOWN, 0);
    winharness::PumpMessages();
    EXPECT_EQ(RectInParent(d.field(802)).top, top - line);
    SendMessageA(pane, WM_VSCROLL, SB_LINEDOWN, 0);
    SendMessageA(pane, WM_VSCROLL, SB_LINEUP, 0);
    winharness::PumpMessages();
    EXPECT_EQ(RectInParent(d.field(802)).top, top - line);
    for (int i = 0; i < 10; i++) // held at the end of the content
        SendMessageA(pane, WM_VSCROLL, SB_LINEDOWN, 0);
    winharness::PumpMessages();
    RECT client;
    GetClientRect(pane, &client);
    EXPECT_EQ(RectInParent(d.field(805)).bottom, client.bottom);
}

} // namespace

namespace {

DDFieldDef Spaced[] = {
    DD_ROW(CHECKBOX, 901, "Auto connect"),
    DD_ROW(RADIO | DDF_NOGROW, 902, "Local"),
    DD_ROW(RADIO | DDF_NOGROW, 903, "Client"),
    DD_ROW(STATIC | DDF_NEWLINE | DDF_NOGROW, 0, "Retries:"),
    DD_ROW(SPIN | DDF_NOGROW, 904, ""),
    DD_ROWW(EDIT | DDF_NOGROW, 905, "3", 5),
    DD_END,
};

// Check boxes and radio buttons with their text on the left end with their box: a gap after
// each keeps the next one's text from reading as the box's. A spin control stands at the right
// of its edit, as high as the edit and as wide as a scroll bar at least.
TEST(DDWindowLayout, BoxesKeepAGapAndSpinArrowsFollowTheirEdit) {
    Dialog d(Spaced, 600, 200);
    ASSERT_EQ(d.code(), 0);
    const int gap = std::max(d.inst()->cw / 2, 2);
    RECT check = RectInParent(d.field(901)), local = RectInParent(d.field(902)),
         client = RectInParent(d.field(903));
    EXPECT_GE(local.left - check.right, gap);
    EXPECT_GE(client.left - local.right, gap);

    RECT label = RectInParent(DDGetFieldWindow(d.inst(), 0));
    RECT spin = RectInParent(d.field(904)), edit = RectInParent(d.field(905));
    EXPECT_EQ(edit.left, label.right); // the edit takes the start of the two cells
    EXPECT_EQ(spin.left, edit.right);  // and the arrows follow it
    EXPECT_EQ(spin.top, edit.top);
    EXPECT_EQ(spin.bottom, edit.bottom);
    EXPECT_GE(spin.right - spin.left, GetSystemMetrics(SM_CXVSCROLL));
}

// A dialog in a window of its own keeps its fields a margin from the window's edges.
LRESULT CALLBACK PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

DDFieldDef Edged[] = {
    DD_ROWW(EDIT | DDF_FILL, 910, "wide", 10),
    DD_ROW(BUTTON | DDF_NEWLINE | DDF_XRIGHT, 911, "Close"),
    DD_END,
};

TEST(DDWindowLayout, ADialogOfItsOwnKeepsAMarginFromTheWindowEdges) {
    HWND w = DDCreateDialog(PlainProc, 0, "Margins", Edged, "DD_MARGINS");
    ASSERT_NE(w, nullptr);
    SetWindowPos(w, nullptr, 0, 0, 400, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    DDInstance* inst = DDFindDialog(w);
    ASSERT_NE(inst, nullptr);
    const int m = inst->cw;
    RECT client;
    GetClientRect(w, &client);
    RECT edit = RectInParent(DDGetFieldWindow(inst, 910));
    RECT close = RectInParent(DDGetFieldWindow(inst, 911));
    EXPECT_EQ(edit.left, m);
    EXPECT_EQ(edit.top, m);
    EXPECT_EQ(edit.right, client.right - m);
    EXPECT_EQ(close.right, client.right - m);
    EXPECT_LE(close.bottom, client.bottom - m);
    DDDestroy(&inst);
    DestroyWindow(w);
}

} // namespace
