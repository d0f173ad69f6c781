// The splitter's geometry without windows: the layout's window calls go to a recorder, so
// placement, limits, resizing, collapsing, zooming and dragging are checked as pure logic.
#include "bagsplitx.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

// Stands in for the window system. It holds the last rectangle and visibility set for each handle,
// plus creation, notification and erase events in the order they came. The rectangles are kept as
// edges, not sizes, so tests can compare them directly.
struct Recorder {
    std::map<HWND, RECT> rect;
    std::map<HWND, bool> visible;
    std::vector<HWND> bars;
    struct Note {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Note> notes;
    std::vector<RECT> erased;
    // While this is set, bar creation returns null and records nothing, which lets a test drive
    // the failure path and then clear it for a retry.
    bool failCreate = false;
};
// The operations table holds plain function pointers without a context argument, so the fakes
// reach the current test's recorder through this pointer. It must be set before any layout call
// that uses the fakes.
Recorder* Rec = nullptr;

HWND FakeCreateBar(BagSplitLayout*, int, const RECT* r, bool visible) {
    if (Rec->failCreate) return nullptr;
    // The handle is built from the number of bars made so far, so each one is unique: the first is
    // 0x50000, the second 0x50001. Pane handles are small multiples of 0x100 and stay well below
    // that range.
    HWND h = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x50000 + Rec->bars.size()));
    Rec->bars.push_back(h);
    Rec->rect[h] = *r;
    Rec->visible[h] = visible;
    return h;
}
void FakeMove(HWND w, int x, int y, int cx, int cy) {
    // Turns position and size into edges: x 203 with a width of 197 is stored as left 203, right
    // 400. Null handles are skipped so that they get no entry in the map.
    if (w) Rec->rect[w] = {x, y, x + cx, y + cy};
}
void FakeShow(HWND w, bool visible) {
    if (w) Rec->visible[w] = visible;
}
void FakeRedraw(HWND) {}
void FakeInvalidateOwner(HWND) {}
void FakeNotify(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    Rec->notes.push_back({message, wParam, lParam});
}
void FakeEraseArea(HWND, const RECT* area) {
    // The rectangle is copied, because the pointer belongs to the caller.
    Rec->erased.push_back(*area);
}
const BagWindowOps FakeOps = {FakeCreateBar,       FakeMove,   FakeShow,     FakeRedraw,
                              FakeInvalidateOwner, FakeNotify, FakeEraseArea};

// Makes a distinct fake handle from a small number: pane 1 is 0x100, pane 16 is 0x1000. No window
// exists behind it, so it may only go to code that uses the fake operations.
HWND Pane(int n) {
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x100 * n));
}
const HWND Owner = reinterpret_cast<HWND>(0x7700);

// Googletest builds a new fixture for each test, so the recorder and layout start afresh. The
// helpers use ASSERT macros, which on failure return from the helper only and not from the test
// that called it.
class SplitterLogic : public testing::Test {
  protected:
    void SetUp() override {
        // The recorder and the fakes are in place before the layout is initialised, so no layout
        // call can run without them.
        Rec = &rec;
        BagSetWindowOps(&FakeOps);
        ASSERT_EQ(BagInitialise(&layout, Owner, 400, 300), 0);
    }
    void TearDown() override {
        // The fakes are taken out before the pointer is cleared, as they dereference it without a
        // check.
        BagSetWindowOps(nullptr);
        Rec = nullptr;
    }

    // The limits are taken by value because BagAdd writes to the structure it is given, clearing
    // the one-time entries. Only this copy changes, so a test can pass the same limits for two
    // panes.
    int Add(int n, int c0, int r0, int c1, int r1, BagPaneLimits limits = {}) {
        return BagAdd(&limits, &layout, Pane(n), c0, r0, c1, r1);
    }
    // Two panes side by side in the 400 x 300 layout.
    void SideBySide(BagPaneLimits left = {}, BagPaneLimits right = {}) {
        ASSERT_EQ(Add(1, 0, 0, 1, 1, left), 0);
        ASSERT_EQ(Add(2, 1, 0, 2, 1, right), 0);
        ASSERT_EQ(BagValidate(&layout), 0);
    }
    // Four panes, two by two.
    void Quarters() {
        ASSERT_EQ(Add(1, 0, 0, 1, 1), 0);
        ASSERT_EQ(Add(2, 1, 0, 2, 1), 0);
        ASSERT_EQ(Add(3, 0, 1, 1, 2), 0);
        ASSERT_EQ(Add(4, 1, 1, 2, 2), 0);
        ASSERT_EQ(BagValidate(&layout), 0);
    }
    // Looking up a pane that was never placed inserts an all-zero rectangle, so it reads as width
    // 0 and not as an error.
    RECT At(int n) { return rec.rect[Pane(n)]; }
    int Width(int n) { return At(n).right - At(n).left; }
    // Bars come back in creation order, not sorted by position, and tests index the result on that
    // basis.
    std::vector<RECT> VisibleBars() {
        std::vector<RECT> v;
        for (HWND b : rec.bars)
            if (rec.visible[b]) v.push_back(rec.rect[b]);
        return v;
    }
    // A drag with the mouse in pixels: button down, moves, button up.
    int Drag(int fromX, int fromY, int toX, int toY, bool wholeLine = false) {
        // The layout takes drag positions in tenths of a pixel, hence the factor of 10: pixel 199
        // becomes 1990.
        BagBeginDrag(&layout, fromX * 10, fromY * 10, wholeLine);
        int x = toX * 10, y = toY * 10;
        // Snapping may change x and y, so it has to come before the move that uses them.
        BagSnap(&layout, &x, &y);
        int rc = BagDragTo(&layout, x, y);
        // The drag is ended even when the move was refused, so the next drag in the same test
        // starts from a clean state. The result returned is that of the move.
        BagEndDrag(&layout);
        return rc;
    }

    Recorder rec;
    BagSplitLayout layout;
};

void ExpectRect(const RECT& r, int left, int top, int right, int bottom) {
    EXPECT_EQ(r.left, left);
    EXPECT_EQ(r.top, top);
    EXPECT_EQ(r.right, right);
    EXPECT_EQ(r.bottom, bottom);
}

// Windows are moved without redrawing: what the layout covered before and no longer covers is
// erased, so no pixels of the old panes stay behind.
TEST_F(SplitterLogic, ShrinkingErasesWhatTheLayoutLeftBehind) {
    SideBySide();
    EXPECT_TRUE(rec.erased.empty()); // the first placement leaves nothing behind
    ASSERT_EQ(BagSize(&layout, 0, 0, 300, 200), 0);
    // Going from 400 x 300 to 300 x 200 leaves two strips: the right one with the full old height
    // and the bottom one with the full old width. They overlap in the corner.
    ASSERT_EQ(rec.erased.size(), 2u);
    ExpectRect(rec.erased[0], 300, 0, 400, 300);
    ExpectRect(rec.erased[1], 0, 200, 400, 300);
    rec.erased.clear();
    ASSERT_EQ(BagSize(&layout, 0, 0, 500, 250), 0); // growing only: taller is still a strip
    ASSERT_EQ(rec.erased.size(), 0u);
    ASSERT_EQ(BagSize(&layout, 0, 0, 500, 250), 0); // the same again: nothing
    EXPECT_TRUE(rec.erased.empty());
    ASSERT_EQ(BagSize(&layout, 10, 30, 500, 250), 0); // moved: the whole old area
    ASSERT_EQ(rec.erased.size(), 1u);
    ExpectRect(rec.erased[0], 0, 0, 500, 250);
}

TEST_F(SplitterLogic, TwoPanesSideBySide) {
    SideBySide();
    // The split is at 400 / 2 = 200 and a 3 pixel bar lies on each side of it, so the panes end at
    // 197 and start at 203. Nothing is taken off at the outer border.
    ExpectRect(At(1), 0, 0, 197, 300);
    ExpectRect(At(2), 203, 0, 400, 300);
    // Four bars are made for each pane, one per side, whether or not they are shown.
    EXPECT_EQ(rec.bars.size(), 8u);
    std::vector<RECT> bars = VisibleBars(); // the outer bars and those on the border are hidden
    ASSERT_EQ(bars.size(), 2u);
    ExpectRect(bars[0], 197, 0, 200, 300);
    ExpectRect(bars[1], 200, 0, 203, 300);
    EXPECT_EQ(layout.columns, 2);
    EXPECT_EQ(layout.rows, 1);
    EXPECT_TRUE(layout.validated);
}

TEST_F(SplitterLogic, AddAndValidateErrors) {
    BagPaneLimits once = {10, 10, 500, 500, 40, 30, 150, 120, BAG_KEEP_WIDTH};
    ASSERT_EQ(BagAdd(&once, &layout, Pane(1), 0, 0, 1, 1), 0);
    // The one-time entries come back cleared; the sizes stay.
    EXPECT_EQ(once.widthPercent + once.heightPercent + once.preferredWidth, 0);
    EXPECT_EQ(once.preferredHeight + once.flags, 0);
    EXPECT_EQ(once.minWidth, 10);
    EXPECT_EQ(once.maxHeight, 500);
    // Initialising again drops the pane added above; otherwise the check for a layout without
    // panes would not hold.
    ASSERT_EQ(BagInitialise(&layout, Owner, 400, 300), 0);
    // Cell ranges exclude their end and must lie within a 4 x 4 grid. The four calls try an end
    // beyond the grid, an empty range, a negative start and a reversed range.
    EXPECT_EQ(Add(1, 0, 0, 5, 1), BAG_E_BAD_CELLS);
    EXPECT_EQ(Add(1, 1, 0, 1, 1), BAG_E_BAD_CELLS);
    EXPECT_EQ(Add(1, -1, 0, 1, 1), BAG_E_BAD_CELLS);
    EXPECT_EQ(Add(1, 0, 2, 1, 1), BAG_E_BAD_CELLS);
    EXPECT_EQ(BagValidate(&layout), BAG_E_UNCOVERED); // no panes at all
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 4; r++)
            ASSERT_EQ(Add(1 + c * 4 + r, c, r, c + 1, r + 1), 0);
    EXPECT_EQ(Add(17, 0, 0, 1, 1), BAG_E_REGISTER); // a 17th pane
    // The refused pane would have covered cell (0, 0) a second time, so success here shows that it
    // was not registered.
    EXPECT_EQ(BagValidate(&layout), 0);
}

TEST_F(SplitterLogic, EveryCellOnceExactly) {
    ASSERT_EQ(Add(1, 0, 0, 1, 1), 0);
    ASSERT_EQ(Add(2, 1, 0, 2, 2), 0);
    EXPECT_EQ(BagValidate(&layout), BAG_E_UNCOVERED); // cell (0, 1)
    // The failed validation did not close the layout: panes can still be added to it. This one
    // spans both cells of row 1, filling the gap but also meeting pane 2.
    ASSERT_EQ(Add(3, 0, 1, 2, 2), 0);
    EXPECT_EQ(BagValidate(&layout), BAG_E_OVERLAP); // cell (1, 1) twice
}

TEST_F(SplitterLogic, PanesAwayFromTheGridOriginShiftToIt) {
    ASSERT_EQ(Add(1, 1, 1, 2, 3), 0);
    ASSERT_EQ(Add(2, 2, 1, 3, 3), 0);
    // The lowest used column and row, both 1 here, become 0. Columns 1 to 3 turn into 0 to 2, so
    // the grid counts as two by two and not three by three.
    ASSERT_EQ(BagValidate(&layout), 0);
    EXPECT_EQ(layout.columns, 2);
    EXPECT_EQ(layout.rows, 2);
    ExpectRect(At(1), 0, 0, 197, 300);
}

TEST_F(SplitterLogic, SixteenPanes) {
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 4; r++)
            ASSERT_EQ(Add(1 + c * 4 + r, c, r, c + 1, r + 1), 0);
    ASSERT_EQ(BagValidate(&layout), 0);
    // Columns are 100 pixels and rows 75 pixels apart. Pane 1 therefore ends at 100 - 3 = 97 and
    // 75 - 3 = 72, and pane 16 starts at 300 + 3 and 225 + 3.
    ExpectRect(At(1), 0, 0, 97, 72);      // column 0, row 0
    ExpectRect(At(6), 103, 78, 197, 147); // column 1, row 1
    ExpectRect(At(16), 303, 228, 400, 300);
}

TEST_F(SplitterLogic, DraggingTheSplit) {
    SideBySide();
    // Drops anything recorded during set-up, so that the counts and indexes below cover the drag
    // alone.
    rec.notes.clear();
    layout.notifyMessage = 11360;
    // The split goes to the mouse position itself, not by the distance moved: grabbed at 199 and
    // released at 250, it lands on 250 and not 251.
    EXPECT_EQ(Drag(199, 150, 250, 150), 0);
    ExpectRect(At(1), 0, 0, 247, 300);
    ExpectRect(At(2), 253, 0, 400, 300);
    std::vector<RECT> bars = VisibleBars();
    ASSERT_EQ(bars.size(), 2u);
    ExpectRect(bars[0], 247, 0, 250, 300);
    ASSERT_EQ(rec.notes.size(), 2u); // both panes moved: each one notified with its new size
    EXPECT_EQ(rec.notes[0].message, 11360u);
    // A note carries the pane's window in wParam, its width in the low word of lParam and its
    // height in the high word.
    EXPECT_EQ(reinterpret_cast<HWND>(rec.notes[0].wParam), Pane(1));
    EXPECT_EQ(LOWORD(rec.notes[0].lParam), 247);
    EXPECT_EQ(HIWORD(rec.notes[0].lParam), 300);
}

TEST_F(SplitterLogic, ADragThatWouldEmptyAPaneIsRefused) {
    SideBySide();
    // With the split at 1, the left pane would be 1 - 3 = -2 pixels wide. Such a move is refused
    // as a whole, unlike one that only runs into a pane's limit.
    EXPECT_EQ(Drag(199, 150, 1, 150), BAG_E_TOO_SMALL);
    ExpectRect(At(1), 0, 0, 197, 300); // the layout is as it was
    ExpectRect(At(2), 203, 0, 400, 300);
    EXPECT_EQ(Drag(199, 150, 150, 150), 0); // and still works
    EXPECT_EQ(Width(1), 147);
}

TEST_F(SplitterLogic, AMinimumWidthStopsTheDragAtTheLimit) {
    BagPaneLimits min100 = {};
    min100.minWidth = 100;
    SideBySide(min100, min100);
    // A limit shortens the move and still returns 0. The split stops at 103, where the left pane
    // is exactly 100 wide.
    EXPECT_EQ(Drag(199, 150, 83, 150), 0); // the left pane would be 80 wide
    EXPECT_EQ(Width(1), 100);
    // The bar now covers 100 to 103, so the grab is at 102. The right pane needs 300 to 400, which
    // holds the split at 297.
    EXPECT_EQ(Drag(102, 150, 317, 150), 0); // now the right pane would be 80 wide
    EXPECT_EQ(Width(2), 100);
    EXPECT_EQ(At(2).left, 300);
}

TEST_F(SplitterLogic, AMaximumWidthStopsTheDragAtTheLimit) {
    BagPaneLimits max250 = {};
    max250.maxWidth = 250;
    SideBySide(max250, {});
    // Releasing at 350 would make the left pane 347 wide; the split stops at 253 instead.
    EXPECT_EQ(Drag(199, 150, 350, 150), 0);
    EXPECT_EQ(Width(1), 250);
}

TEST_F(SplitterLogic, ControlDragMovesTheWholeLine) {
    Quarters();
    EXPECT_EQ(Drag(199, 50, 250, 50), 0); // the top row's split only
    EXPECT_EQ(At(1).right, 247);
    EXPECT_EQ(At(3).right, 197);
    EXPECT_EQ(At(4).left, 203);
    // The two rows must share a line again before the next step, since the whole-line drag is
    // meant to move both splits together.
    EXPECT_EQ(Drag(249, 50, 200, 50), 0); // back onto the bottom row's line
    EXPECT_EQ(At(1).right, 197);
    EXPECT_EQ(Drag(199, 250, 300, 250, true), 0); // the whole split line
    EXPECT_EQ(At(3).right, 297);
    EXPECT_EQ(At(1).right, 297);
    EXPECT_EQ(At(2).left, 303);
}

TEST_F(SplitterLogic, ADragSnapsToANeighbouringSplit) {
    Quarters();
    ASSERT_EQ(Drag(199, 250, 250, 250), 0); // the bottom row's split to 250
    // The pointer is 5 pixels from the bottom row's split at 250, near enough for BagSnap to
    // replace 245 with 250.
    EXPECT_EQ(Drag(199, 50, 245, 50), 0);   // the top row's, let go 5 pixels short
    EXPECT_EQ(At(1).right, 247);            // it snapped onto the bottom row's line
    EXPECT_EQ(At(3).right, 247);
}

TEST_F(SplitterLogic, DraggingACornerMovesBothSplits) {
    Quarters();
    // The grab point is where both splits cross, so x moves the vertical one to 120 and y the
    // horizontal one to 100. Panes 1 and 4 touch the crossing from opposite sides and between them
    // show both moves.
    EXPECT_EQ(Drag(200, 150, 120, 100), 0);
    EXPECT_EQ(At(1).right, 117);
    EXPECT_EQ(At(1).bottom, 97);
    EXPECT_EQ(At(4).left, 123);
    EXPECT_EQ(At(4).top, 103);
}

TEST_F(SplitterLogic, PreferredWidthAppliesOnceAndFixedWidthStays) {
    BagPaneLimits keep = {};
    keep.preferredWidth = 150;
    keep.flags = BAG_KEEP_WIDTH;
    SideBySide(keep, {});
    EXPECT_EQ(Width(1), 197); // validation alone places panes on the grid
    // The preferred width waits for the first BagSize after validation, even when the size is the
    // same as before.
    ASSERT_EQ(BagSize(&layout, 0, 0, 400, 300), 0);
    EXPECT_EQ(Width(1), 150);
    // With the flag set, the left pane keeps its 150 pixels and the right one takes up the whole
    // difference, both when growing and when shrinking.
    ASSERT_EQ(BagSize(&layout, 0, 0, 600, 300), 0);
    EXPECT_EQ(Width(1), 150);
    EXPECT_EQ(At(2).right, 600);
    ASSERT_EQ(BagSize(&layout, 0, 0, 300, 200), 0);
    EXPECT_EQ(Width(1), 150);
    EXPECT_EQ(At(2).right, 300);
}

TEST_F(SplitterLogic, WithoutTheFlagPanesScaleWithTheLayout) {
    BagPaneLimits preferred = {};
    preferred.preferredWidth = 150;
    SideBySide(preferred, {});
    ASSERT_EQ(BagSize(&layout, 0, 0, 400, 300), 0);
    EXPECT_EQ(Width(1), 150);
    ASSERT_EQ(BagSize(&layout, 0, 0, 800, 300), 0);
    EXPECT_EQ(At(1).right, 303); // the split at 153 pixels scales to 306
}

TEST_F(SplitterLogic, APercentageAndAPreferredSizeTakeTheSmaller) {
    BagPaneLimits both = {};
    both.widthPercent = 25;
    both.preferredWidth = 200;
    SideBySide(both, {});
    ASSERT_EQ(BagSize(&layout, 0, 0, 400, 300), 0);
    // 25 percent of 400 is 100, which is less than the preferred 200.
    EXPECT_EQ(Width(1), 100);
}

TEST_F(SplitterLogic, HideAndShow) {
    SideBySide();
    EXPECT_EQ(BagShow(&layout, Pane(1)), BAG_E_NOT_COLLAPSED);
    EXPECT_EQ(BagHide(&layout, Pane(9)), BAG_E_NOT_PANE);
    // A pane gives its space to the neighbour on its right. Pane 2 ends at the layout's border, so
    // it cannot be collapsed.
    EXPECT_EQ(BagHide(&layout, Pane(2)), BAG_E_NO_RIGHT_EDGE); // nothing to grow into
    ASSERT_EQ(BagHide(&layout, Pane(1)), 0);
    EXPECT_EQ(BagHide(&layout, Pane(1)), BAG_E_COLLAPSED);
    EXPECT_EQ(Width(1), 0);
    // The right pane starts at 0 and not at 3 or 6: the space of the bars between the two is given
    // up as well.
    ExpectRect(At(2), 0, 0, 400, 300); // the right pane took the space
    ASSERT_EQ(BagShow(&layout, Pane(1)), 0);
    ExpectRect(At(1), 0, 0, 197, 300); // back at the width it had
    ExpectRect(At(2), 203, 0, 400, 300);
}

TEST_F(SplitterLogic, AShownPaneScalesWithTheLayoutWidth) {
    SideBySide();
    ASSERT_EQ(BagHide(&layout, Pane(1)), 0);
    ASSERT_EQ(BagSize(&layout, 0, 0, 600, 300), 0);
    EXPECT_EQ(Width(1), 0); // stays collapsed through the resize
    ASSERT_EQ(BagShow(&layout, Pane(1)), 0);
    // It is the remembered pane width that is scaled, not the split: 197 x 600 / 400 is 295.5, cut
    // to 295. Scaling the split at 200 would give 300 - 3 = 297.
    EXPECT_EQ(Width(1), 295); // 197 x 600 / 400, and not 197 x (600 / 400)
}

TEST_F(SplitterLogic, HidingAMiddlePaneWidensItsRightNeighbour) {
    ASSERT_EQ(Add(1, 0, 0, 1, 1), 0);
    ASSERT_EQ(Add(2, 1, 0, 2, 1), 0);
    ASSERT_EQ(Add(3, 2, 0, 3, 1), 0);
    ASSERT_EQ(BagValidate(&layout), 0);
    // A third of 400 puts the splits at 133 and 266, so the middle pane runs from 136 to 263.
    ExpectRect(At(2), 136, 0, 263, 300);
    ASSERT_EQ(BagHide(&layout, Pane(2)), 0);
    // Both splits now lie at 133 and only one pair of bars separates the remaining panes, from 130
    // to 136.
    EXPECT_EQ(At(1).right, 130);
    EXPECT_EQ(At(3).left, 136);
    ASSERT_EQ(BagShow(&layout, Pane(2)), 0);
    // The right split returns to 133 + 127 + 6 = 266: the remembered width plus a 3 pixel bar at
    // each end.
    ExpectRect(At(2), 136, 0, 263, 300); // the same width again, with its bars allowed for
    EXPECT_EQ(At(3).left, 269);
}

TEST_F(SplitterLogic, ZoomShowsOnePaneOverTheWholeArea) {
    SideBySide();
    ASSERT_EQ(BagZoomPane(&layout, Pane(2)), 0);
    ExpectRect(At(2), 0, 0, 400, 300);
    EXPECT_FALSE(rec.visible[Pane(1)]);
    EXPECT_TRUE(rec.visible[Pane(2)]);
    EXPECT_TRUE(VisibleBars().empty());
    ASSERT_EQ(BagSize(&layout, 0, 0, 500, 200), 0); // resizing while zoomed moves the zoomed one
    ExpectRect(At(2), 0, 0, 500, 200);
    // A null window ends the zoom. The size set while zoomed was kept, so the split comes back at
    // half of 500 and the panes get the new height of 200.
    ASSERT_EQ(BagZoomPane(&layout, nullptr), 0);
    EXPECT_TRUE(rec.visible[Pane(1)]);
    ExpectRect(At(1), 0, 0, 247, 200);
    ExpectRect(At(2), 253, 0, 500, 200);
    EXPECT_EQ(VisibleBars().size(), 2u);
}

TEST_F(SplitterLogic, ReplaceAndSwapWindows) {
    SideBySide();
    EXPECT_EQ(BagReplaceWindow(&layout, Pane(1), nullptr), BAG_E_NULL_WINDOW);
    // Replacing a window with itself succeeds and is not treated as an error.
    EXPECT_EQ(BagReplaceWindow(&layout, Pane(1), Pane(1)), 0);
    EXPECT_EQ(BagReplaceWindow(&layout, Pane(9), Pane(5)), BAG_E_NOT_PANE);
    // The new window takes over the old one's place and is shown, while the old one is hidden.
    // From here on, pane 1's handle is no longer part of the layout.
    ASSERT_EQ(BagReplaceWindow(&layout, Pane(1), Pane(5)), 0);
    ExpectRect(At(5), 0, 0, 197, 300);
    EXPECT_FALSE(rec.visible[Pane(1)]);
    EXPECT_TRUE(rec.visible[Pane(5)]);
    EXPECT_EQ(BagSwapWindows(Pane(8), Pane(9), &layout), BAG_E_NOT_PANE);
    EXPECT_EQ(BagSwapWindows(nullptr, Pane(2), &layout), BAG_E_NOT_PANE);
    ASSERT_EQ(BagSwapWindows(Pane(5), Pane(2), &layout), 0);
    ExpectRect(At(2), 0, 0, 197, 300);
    ExpectRect(At(5), 203, 0, 400, 300);
}

TEST_F(SplitterLogic, SwappingTheZoomedWindowZoomsTheOther) {
    SideBySide();
    ASSERT_EQ(BagZoomPane(&layout, Pane(1)), 0);
    ASSERT_EQ(BagSwapWindows(Pane(1), Pane(2), &layout), 0);
    // The zoom stays with the place in the layout, so after the swap it refers to the window that
    // moved in there.
    EXPECT_EQ(layout.zoomed, Pane(2));
    EXPECT_TRUE(rec.visible[Pane(2)]);
    EXPECT_FALSE(rec.visible[Pane(1)]);
    ExpectRect(At(2), 0, 0, 400, 300);
}

TEST_F(SplitterLogic, PaneLimitsReadAndReplaced) {
    BagPaneLimits lim = {};
    lim.minWidth = 50;
    lim.maxHeight = 280;
    SideBySide(lim, {});
    BagPaneLimits old = {};
    EXPECT_EQ(BagSetPaneLimits(Pane(9), &layout, nullptr, &old), BAG_E_NOT_PANE);
    // Null for the new limits makes this a plain read of the current ones.
    ASSERT_EQ(BagSetPaneLimits(Pane(1), &layout, nullptr, &old), 0);
    EXPECT_EQ(old.minWidth, 50);
    EXPECT_EQ(old.maxHeight, 280);
    // Without relaxing, the given width becomes both minimum and maximum, which fixes the pane at
    // 300. The height of 0 sets no limit, so the earlier maximum of 280 is gone as well.
    ASSERT_EQ(BagSetPaneSize(&layout, Pane(1), false, 300, 0), 0);
    EXPECT_EQ(Width(1), 300);
    ASSERT_EQ(BagSetPaneLimits(Pane(1), &layout, nullptr, &old), 0);
    EXPECT_EQ(old.minWidth, 300);
    EXPECT_EQ(old.maxWidth, 300);
    EXPECT_EQ(old.maxHeight, 0);
    // Relaxed: 120 becomes the maximum and the old minimum comes back.
    ASSERT_EQ(BagSetPaneSize(&layout, Pane(1), true, 120, 0), 0);
    ASSERT_EQ(BagSetPaneLimits(Pane(1), &layout, nullptr, &old), 0);
    EXPECT_EQ(old.minWidth, 300);
    EXPECT_EQ(old.maxWidth, 120);
}

TEST_F(SplitterLogic, ABarThatCannotBeMadeLeavesTheLayoutAsItWas) {
    ASSERT_EQ(Add(1, 0, 0, 1, 1), 0);
    ASSERT_EQ(Add(2, 1, 0, 2, 1), 0);
    rec.failCreate = true;
    EXPECT_EQ(BagValidate(&layout), BAG_E_BAR_WINDOW);
    EXPECT_FALSE(layout.validated);
    rec.failCreate = false;
    // The panes stayed registered through the failure, so validating again is enough and they need
    // not be added a second time.
    EXPECT_EQ(BagValidate(&layout), 0);
    ExpectRect(At(2), 203, 0, 400, 300);
}

TEST_F(SplitterLogic, CursorsOverTheBars) {
    SideBySide();
    // The edges array gives the bar for each side of a pane, and BagCursorFor takes that bar
    // together with a position in tenths of a pixel.
    int right = layout.panes[0].edges[BAG_SIDE_RIGHT];
    int bottom = layout.panes[0].edges[BAG_SIDE_BOTTOM];
    EXPECT_EQ(BagCursorFor(&layout, right, 1990, 1500), BAG_CURSOR_WEST_EAST);
    // The same bar gives a different cursor near its end: y 298 of 300 is in the corner, where a
    // drag could go both ways, while y 150 is far from it.
    EXPECT_EQ(BagCursorFor(&layout, right, 1990, 2980), BAG_CURSOR_DIAGONAL);
    EXPECT_EQ(BagCursorFor(&layout, bottom, 1000, 2990), BAG_CURSOR_NORTH_SOUTH);
}

} // namespace
