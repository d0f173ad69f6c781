// The splitter with real windows: panes placed, bar windows made and shown, a bar dragged with
// mouse messages, the cursors, the bar colours, the owner's notification, and the bar records
// freed with their windows.
#include "bagsplitx.h"
#include "controls_test_helpers.h"
#include "csmem.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr UINT UM_TEST_SPLIT_NOTIFY = 11360;

BOOL CALLBACK CollectBars(HWND child, LPARAM lParam) {
    char cls[16] = {};
    GetClassNameA(child, cls, sizeof(cls));
    if (strcmp(cls, "BAGSPLIT") == 0)
        reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(child);
    return TRUE;
}

class SplitterWindow : public testing::Test {
  protected:
    void SetUp() override {
        live = CSGetMemStats().liveBlocks;
        host = std::make_unique<winharness::HostWindow>(500, 400);
        host->hook = [this](UINT message, WPARAM wParam, LPARAM lParam, LRESULT*) {
            if (message == UM_TEST_SPLIT_NOTIFY) notes.push_back({message, wParam, lParam});
            return false;
        };
        for (HWND& p : panes)
            p = CreateWindowA("STATIC", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, 10, 10,
                              host->hwnd(), nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_EQ(BagInitialise(&layout, host->hwnd(), 400, 300), 0);
        layout.notifyMessage = UM_TEST_SPLIT_NOTIFY;
        BagPaneLimits min100 = {};
        min100.minWidth = 100;
        ASSERT_EQ(BagAdd(&min100, &layout, panes[0], 0, 0, 1, 1), 0);
        ASSERT_EQ(BagAdd(&min100, &layout, panes[1], 1, 0, 2, 1), 0);
        ASSERT_EQ(BagValidate(&layout), 0);
        winharness::PumpMessages();
    }
    void TearDown() override {
        host.reset(); // the bars go with their owner
    }
    std::vector<HWND> Bars(bool visibleOnly) {
        std::vector<HWND> all, shown;
        EnumChildWindows(host->hwnd(), CollectBars, reinterpret_cast<LPARAM>(&all));
        for (HWND b : all)
            if (!visibleOnly || IsWindowVisible(b)) shown.push_back(b);
        return shown;
    }
    // The visible bar that starts at an x of the owner.
    HWND BarAt(int x) {
        for (HWND b : Bars(true))
            if (ctltest::RectInParent(b).left == x) return b;
        return nullptr;
    }
    // Mouse messages to a bar with the pointer given in owner coordinates.
    void Mouse(HWND bar, UINT message, int x, int y, WPARAM keys) {
        POINT pt = {x, y};
        MapWindowPoints(host->hwnd(), bar, &pt, 1);
        SendMessageA(bar, message, keys, MAKELPARAM(pt.x, pt.y));
    }
    void Drag(HWND bar, int fromX, int toX, int y, WPARAM extra = 0) {
        Mouse(bar, WM_LBUTTONDOWN, fromX, y, MK_LBUTTON | extra);
        Mouse(bar, WM_MOUSEMOVE, (fromX + toX) / 2, y, MK_LBUTTON | extra);
        Mouse(bar, WM_MOUSEMOVE, toX, y, MK_LBUTTON | extra);
        Mouse(bar, WM_LBUTTONUP, toX, y, extra);
        winharness::PumpMessages();
    }

    std::unique_ptr<winharness::HostWindow> host;
    HWND panes[2] = {};
    BagSplitLayout layout;
    std::vector<ctltest::Seen> notes;
    int32_t live = 0;
};

TEST_F(SplitterWindow, PanesAndBarsArePlaced) {
    RECT a = ctltest::RectInParent(panes[0]), b = ctltest::RectInParent(panes[1]);
    EXPECT_EQ(a.left, 0);
    EXPECT_EQ(a.right, 197);
    EXPECT_EQ(a.bottom, 300);
    EXPECT_EQ(b.left, 203);
    EXPECT_EQ(b.right, 400);
    EXPECT_EQ(Bars(false).size(), 8u);
    ASSERT_EQ(Bars(true).size(), 2u);
    EXPECT_NE(BarAt(197), nullptr);
    EXPECT_NE(BarAt(200), nullptr);
    ASSERT_EQ(notes.size(), 2u); // every pane placed told the owner its size
    EXPECT_EQ(reinterpret_cast<HWND>(notes[0].wParam), panes[0]);
    EXPECT_EQ(LOWORD(notes[0].lParam), 197);
    EXPECT_EQ(HIWORD(notes[0].lParam), 300);
}

TEST_F(SplitterWindow, DraggingABarWithTheMouse) {
    HWND bar = BarAt(200);
    ASSERT_NE(bar, nullptr);
    Drag(bar, 201, 260, 150);
    EXPECT_EQ(ctltest::RectInParent(panes[0]).right, 257);
    EXPECT_EQ(ctltest::RectInParent(panes[1]).left, 263);
    EXPECT_EQ(ctltest::RectInParent(bar).left, 260); // the bar went with the split
    EXPECT_EQ(layout.dragging, 0);
    EXPECT_NE(GetCapture(), bar);
}

TEST_F(SplitterWindow, ADragStopsAtAPanesMinimum) {
    HWND bar = BarAt(200);
    ASSERT_NE(bar, nullptr);
    Drag(bar, 201, 60, 150);
    EXPECT_EQ(ctltest::RectInParent(panes[0]).right, 100);
    bar = BarAt(103);
    ASSERT_NE(bar, nullptr);
    Drag(bar, 104, 380, 150);
    EXPECT_EQ(ctltest::RectInParent(panes[1]).left, 300);
    EXPECT_EQ(ctltest::RectInParent(panes[1]).right, 400);
}

TEST_F(SplitterWindow, ResizingTheOwnerResizesThePanes) {
    ASSERT_EQ(BagSize(&layout, 10, 20, 480, 360), 0);
    RECT a = ctltest::RectInParent(panes[0]), b = ctltest::RectInParent(panes[1]);
    EXPECT_EQ(a.left, 10);
    EXPECT_EQ(a.top, 20);
    EXPECT_EQ(a.right, 10 + 237);
    EXPECT_EQ(b.right, 490);
    EXPECT_EQ(b.bottom, 380);
}

TEST_F(SplitterWindow, CursorsOverABar) {
    HWND bar = BarAt(200);
    ASSERT_NE(bar, nullptr);
    // The cursor the bar sets with the pointer at a point of the owner; asked again should
    // another program move the pointer meanwhile.
    auto cursorAt = [&](int x, int y) -> HCURSOR {
        POINT pt = {x, y};
        ClientToScreen(host->hwnd(), &pt);
        for (int attempt = 0; attempt < 5; attempt++) {
            if (!ctltest::MoveCursorTo(pt.x, pt.y)) continue;
            SendMessageA(bar, WM_SETCURSOR, reinterpret_cast<WPARAM>(bar),
                         MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
            HCURSOR set = GetCursor();
            POINT now;
            GetCursorPos(&now);
            if (now.x == pt.x && now.y == pt.y) return set;
        }
        return nullptr;
    };
    EXPECT_EQ(cursorAt(201, 150), LoadCursor(nullptr, IDC_SIZEWE));
    EXPECT_EQ(cursorAt(201, 297), LoadCursor(nullptr, IDC_SIZENESW)); // near the bar's end
}

TEST_F(SplitterWindow, BarsPaintInTheirColours) {
    HWND right = BarAt(200); // the right pane's left edge: face, face, shadow
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(ctltest::PixelAt(right, 0, 150), RGB(192, 192, 192));
    EXPECT_EQ(ctltest::PixelAt(right, 2, 150), RGB(128, 128, 128));
    COLORREF colour = RGB(0, 0, 200);
    BagSetColours(&colour, &layout);
    EXPECT_EQ(ctltest::PixelAt(right, 0, 150), RGB(0, 0, 200));
    EXPECT_EQ(ctltest::PixelAt(right, 2, 150), RGB(0, 0, 160));
    colour = RGB(100, 200, 0); // the owner changes its colour: the bars follow at their next paint
    EXPECT_EQ(ctltest::PixelAt(right, 0, 150), RGB(100, 200, 0));
    HWND left = BarAt(197); // the left pane's right edge: shadow, highlight, face
    EXPECT_EQ(ctltest::PixelAt(left, 0, 150), RGB(80, 160, 0));
    EXPECT_EQ(ctltest::PixelAt(left, 1, 150), RGB(255, 255, 255));
    BagSetColours(nullptr, &layout);
    EXPECT_EQ(ctltest::PixelAt(left, 0, 150), RGB(128, 128, 128));
}

// Each layout draws its bars in its own colours: a second split list, or another layout's
// colour, leaves the first one's bars as they were.
TEST_F(SplitterWindow, TwoSplittersKeepTheirOwnColours) {
    COLORREF red = RGB(200, 0, 0);
    BagSetColours(&red, &layout);
    winharness::HostWindow otherHost(500, 400);
    HWND otherPanes[2];
    for (HWND& p : otherPanes)
        p = CreateWindowA("STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, otherHost.hwnd(),
                          nullptr, GetModuleHandleA(nullptr), nullptr);
    BagSplitLayout other;
    ASSERT_EQ(BagInitialise(&other, otherHost.hwnd(), 400, 300), 0);
    BagPaneLimits none = {};
    ASSERT_EQ(BagAdd(&none, &other, otherPanes[0], 0, 0, 1, 1), 0);
    ASSERT_EQ(BagAdd(&none, &other, otherPanes[1], 1, 0, 2, 1), 0);
    ASSERT_EQ(BagValidate(&other), 0);
    winharness::PumpMessages();
    HWND otherBar = nullptr;
    std::vector<HWND> bars;
    EnumChildWindows(otherHost.hwnd(), CollectBars, reinterpret_cast<LPARAM>(&bars));
    for (HWND b : bars)
        if (IsWindowVisible(b) && ctltest::RectInParent(b).left == 200) otherBar = b;
    ASSERT_NE(otherBar, nullptr);
    HWND mine = BarAt(200);
    ASSERT_NE(mine, nullptr);

    EXPECT_EQ(ctltest::PixelAt(mine, 0, 150), red); // a new layout took nothing from this one
    EXPECT_EQ(ctltest::PixelAt(otherBar, 0, 150), RGB(192, 192, 192));
    COLORREF blue = RGB(0, 0, 200);
    BagSetColours(&blue, &other);
    EXPECT_EQ(ctltest::PixelAt(otherBar, 0, 150), blue);
    EXPECT_EQ(ctltest::PixelAt(otherBar, 2, 150), RGB(0, 0, 160));
    EXPECT_EQ(ctltest::PixelAt(mine, 0, 150), red);
    EXPECT_EQ(ctltest::PixelAt(mine, 2, 150), RGB(160, 0, 0));
    BagSetColours(nullptr, &layout);
    EXPECT_EQ(ctltest::PixelAt(mine, 0, 150), RGB(192, 192, 192));
    EXPECT_EQ(ctltest::PixelAt(otherBar, 0, 150), blue);
}

TEST_F(SplitterWindow, ZoomHidesTheOtherPaneAndTheBars) {
    ASSERT_EQ(BagZoomPane(&layout, panes[1]), 0);
    EXPECT_FALSE(IsWindowVisible(panes[0]));
    EXPECT_TRUE(Bars(true).empty());
    RECT b = ctltest::RectInParent(panes[1]);
    EXPECT_EQ(b.left, 0);
    EXPECT_EQ(b.right, 400);
    ASSERT_EQ(BagZoomPane(&layout, nullptr), 0);
    EXPECT_TRUE(IsWindowVisible(panes[0]));
    EXPECT_EQ(Bars(true).size(), 2u);
}

TEST_F(SplitterWindow, TheBarsRecordsGoWithTheirWindows) {
    EXPECT_GT(CSGetMemStats().liveBlocks, live); // one small record per bar window
    host.reset();
    EXPECT_EQ(CSGetMemStats().liveBlocks, live);
}

} // namespace
