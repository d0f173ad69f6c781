// The toolbar as a window in a test host: layout on resize, clicks and the commands they send,
// toggles and radio groups, hot tracking, the tooltip's text and painting.
#include "controls_test_helpers.h"
#include "csmem.h"
#include "tbctl.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const COLORREF Magenta = RGB(255, 0, 255);

// A 16 x 16 button picture: a one-pixel border in the transparent colour around a colour.
HBITMAP Picture(COLORREF colour) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP b = CreateCompatibleBitmap(screen, 16, 16);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, b);
    HBRUSH border = CreateSolidBrush(Magenta), fill = CreateSolidBrush(colour);
    RECT all = {0, 0, 16, 16}, inner = {1, 1, 15, 15};
    FillRect(dc, &all, border);
    FillRect(dc, &inner, fill);
    DeleteObject(border);
    DeleteObject(fill);
    SelectObject(dc, old);
    DeleteDC(dc);
    return b;
}

TBButton Button(const char* tip, uint32_t id, uint32_t flags, int32_t group, HBITMAP bitmap) {
    TBButton b = {};
    b.tooltip = tip;
    b.commandId = id;
    b.flags = flags;
    b.group = group;
    b.bitmap = bitmap;
    return b;
}

class ToolbarWindow : public testing::Test {
  protected:
    void SetUp() override {
        red = Picture(RGB(255, 0, 0));
        tips = std::string(100, 'x');
        const TBButton table[] = {
            Button("&Refresh", 101, 0, 0, red),
            Button(nullptr, 0, TBB_SEPARATOR, 0, nullptr),
            Button("Toggle", 102, TBB_TOGGLE, 0, red),
            Button("One", 201, 0, 1, red),
            Button("Two", 202, 0, 1, red),
            Button("Off", 301, TBB_DISABLED, 0, red),
            Button(nullptr, 0, TBB_SPRING, 0, nullptr),
            Button(tips.c_str(), 401, 0, 0, red),
        };
        live = CSGetMemStats().liveBlocks;
        toolbar = TBCtlCreate(host.hwnd(), TBS_FLAT, 8, table);
        ASSERT_NE(toolbar, nullptr);
        MoveWindow(toolbar, 0, 0, 300, 24, TRUE);
        record = reinterpret_cast<TBCtlRecord*>(GetWindowLongPtrA(toolbar, GWLP_USERDATA));
        ASSERT_NE(record, nullptr);
        host.clearNotifications();
    }
    void TearDown() override {
        if (toolbar) DestroyWindow(toolbar);
        DeleteObject(red);
    }
    void Down(int x, int y) { SendMessageA(toolbar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y)); }
    void Move(int x, int y, WPARAM keys = MK_LBUTTON) {
        SendMessageA(toolbar, WM_MOUSEMOVE, keys, MAKELPARAM(x, y));
    }
    void Up(int x, int y) { SendMessageA(toolbar, WM_LBUTTONUP, 0, MAKELPARAM(x, y)); }
    void Click(int x, int y) {
        Down(x, y);
        Up(x, y);
    }
    std::vector<int> Commands() {
        std::vector<int> ids;
        for (const auto& n : host.notifications())
            if (n.message == WM_COMMAND && n.lParam == 0) ids.push_back(LOWORD(n.wParam));
        return ids;
    }
    uint32_t Flags(int i) { return record->buttons[i].flags; }
    // The tooltip's text with the pointer over a point; asked again should another program
    // move the pointer meanwhile.
    std::string TipAt(int x, int y) {
        POINT pt = {x, y};
        ClientToScreen(toolbar, &pt);
        for (int attempt = 0; attempt < 5; attempt++) {
            if (!ctltest::MoveCursorTo(pt.x, pt.y)) continue;
            NMTTDISPINFOA info = {};
            info.hdr.hwndFrom = record->tooltip;
            info.hdr.code = TTN_GETDISPINFOA;
            SendMessageA(toolbar, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
            POINT now;
            GetCursorPos(&now);
            if (now.x == pt.x && now.y == pt.y) return info.lpszText ? info.lpszText : "<none>";
        }
        return "<pointer would not stay>";
    }

    winharness::HostWindow host;
    HWND toolbar = nullptr;
    TBCtlRecord* record = nullptr;
    HBITMAP red = nullptr;
    std::string tips;
    int32_t live = 0;
};

TEST_F(ToolbarWindow, ResizingLaysTheButtonsOut) {
    EXPECT_EQ(record->clientWidth, 300);
    EXPECT_EQ(record->clientHeight, 24);
    EXPECT_EQ(record->buttons[6].width, 160); // the spring takes what is left
    EXPECT_EQ(TBCtlHitTest(record, 285, 10, nullptr), 7);
    MoveWindow(toolbar, 0, 0, 200, 24, TRUE);
    EXPECT_EQ(record->buttons[6].width, 60);
    EXPECT_EQ(TBCtlHitTest(record, 185, 10, nullptr), 7);
}

TEST_F(ToolbarWindow, AClickSendsTheCommandToTheParent) {
    Click(10, 10);
    Click(290, 5);
    EXPECT_EQ(Commands(), (std::vector<int>{101, 401}));
    EXPECT_FALSE(Flags(0) & TBB_PRESSED);
}

TEST_F(ToolbarWindow, PressMoveOffAndReleaseSendsNothing) {
    Down(10, 10);
    EXPECT_TRUE(Flags(0) & TBB_PRESSED);
    EXPECT_EQ(GetCapture(), toolbar);
    Move(10, 60);
    EXPECT_FALSE(Flags(0) & TBB_PRESSED);
    Move(12, 12);
    EXPECT_TRUE(Flags(0) & TBB_PRESSED);
    Move(10, 60);
    Up(10, 60);
    EXPECT_TRUE(Commands().empty());
    EXPECT_NE(GetCapture(), toolbar);
    Down(10, 10); // released over another button: nothing either
    Up(50, 10);
    EXPECT_TRUE(Commands().empty());
}

TEST_F(ToolbarWindow, ClicksThatHitNoButton) {
    Click(10, 22);  // below y = 20, on any toolbar height
    Click(30, 10);  // the separator
    Click(110, 10); // a disabled button
    Click(200, 10); // the spring
    EXPECT_TRUE(Commands().empty());
}

TEST_F(ToolbarWindow, ToggleButtonsFlip) {
    Click(50, 10);
    EXPECT_TRUE(Flags(2) & TBB_ON);
    Click(50, 10);
    EXPECT_FALSE(Flags(2) & TBB_ON);
    EXPECT_EQ(Commands(), (std::vector<int>{102, 102}));
}

TEST_F(ToolbarWindow, RadioGroups) {
    EXPECT_TRUE(Flags(3) & TBB_CHECKED);
    Click(70, 10); // the checked button of the group does nothing
    EXPECT_TRUE(Commands().empty());
    Click(90, 10);
    EXPECT_EQ(Commands(), (std::vector<int>{202}));
    EXPECT_TRUE(Flags(4) & TBB_CHECKED);
    EXPECT_TRUE(Flags(4) & TBB_PRESSED);
    EXPECT_FALSE(Flags(3) & (TBB_CHECKED | TBB_PRESSED));
    TBCtlSetCheck(201, toolbar, true);
    EXPECT_TRUE(Flags(3) & TBB_CHECKED);
    EXPECT_FALSE(Flags(4) & TBB_CHECKED);
    TBCtlSetCheck(999, toolbar, true); // no such button
    EXPECT_TRUE(Flags(3) & TBB_CHECKED);
}

TEST_F(ToolbarWindow, HotTracking) {
    Move(10, 10, 0);
    EXPECT_EQ(record->hot, 0);
    EXPECT_TRUE(Flags(0) & TBB_HOT);
    Move(50, 10, 0);
    EXPECT_FALSE(Flags(0) & TBB_HOT);
    EXPECT_EQ(record->hot, 2);
    Move(70, 10, 0); // the checked button of a group never becomes hot
    EXPECT_EQ(record->hot, -1);
    Move(110, 10, 0); // nor a disabled one
    EXPECT_EQ(record->hot, -1);
    Move(290, 10, 0);
    EXPECT_EQ(record->hot, 7);
    SendMessageA(toolbar, WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(record->hot, -1);
    EXPECT_FALSE(Flags(7) & TBB_HOT);
}

TEST_F(ToolbarWindow, TheTooltipTextFollowsTheButtonUnderThePointer) {
    ASSERT_NE(record->tooltip, nullptr);
    EXPECT_EQ(TipAt(10, 10), "Refresh"); // without its '&'
    EXPECT_EQ(TipAt(50, 10), "Toggle");
    EXPECT_EQ(TipAt(200, 10), "");                   // the spring has none
    EXPECT_EQ(TipAt(290, 10), std::string(79, 'x')); // at most 79 characters
}

TEST_F(ToolbarWindow, PaintingShowsThePicturesWithTheirBorderTransparent) {
    // The real pointer may pass over the toolbar while it paints (other tests move it): no
    // hot look, and the pressed look set directly rather than by a press the pointer could end.
    record->style |= TBS_NO_HOT;
    // The face is the system's, that of the window the toolbar stands in.
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    EXPECT_EQ(ctltest::PixelAt(toolbar, 10, 12), RGB(255, 0, 0));
    EXPECT_EQ(ctltest::PixelAt(toolbar, 2, 4), face); // the picture's border
    EXPECT_EQ(ctltest::PixelAt(toolbar, 200, 12), face);
    record->buttons[0].flags |= TBB_PRESSED; // sunken, and the picture a pixel down and right
    EXPECT_EQ(ctltest::PixelAt(toolbar, 3, 5), face);
    EXPECT_EQ(ctltest::PixelAt(toolbar, 17, 19), RGB(255, 0, 0));
    record->buttons[2].flags |= TBB_ON; // on, without an on picture: a black frame
    EXPECT_EQ(ctltest::PixelAt(toolbar, 40, 12), RGB(0, 0, 0));
    EXPECT_EQ(ctltest::PixelAt(toolbar, 41, 12), RGB(0, 0, 0));
    EXPECT_EQ(ctltest::PixelAt(toolbar, 50, 12), RGB(255, 0, 0));
}

TEST_F(ToolbarWindow, DestroyingTheToolbarFreesItsRecord) {
    DestroyWindow(toolbar);
    toolbar = nullptr;
    EXPECT_EQ(CSGetMemStats().liveBlocks, live);
}

} // namespace
