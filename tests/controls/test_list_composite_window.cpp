// The composite list controls as windows: a title over a list, a title over a buddy list, and
// the split list of two such panes; what they pass down to their children and up to their
// parent, and the split list's panes and bar.
#include "controls_test_helpers.h"
#include "csmem.h"
#include "listctl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Creates the composite list controls in a host window and checks how they lay out their children
// and carry messages both ways. The host's hook collects what comes up: draw requests in drawn,
// title fonts in titleFonts, the lists' notes in seen, and the last window to ask for list colours
// in colourAsker. Tests send messages to the composite or straight to a child found with Get, then
// search those records. Redraw empties drawn before it paints, so Find sees the latest picture
// only. The split list's fixture adds handles to both panes and their lists.
constexpr int CompositeId = 16;
// LBS_OWNERDRAWFIXED is what brings the rows to the host as WM_DRAWITEM, where their rectangles
// and data can be noted.
constexpr DWORD ListStyle = LBS_SORT | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_EXTENDEDSEL;

// A copy of the fields the tests need, since the DRAWITEMSTRUCT behind lParam is good only while
// its message is being handled.
struct Drawn {
    UINT message;
    UINT id;
    int item;
    HWND window;
    RECT rect;
    ULONG_PTR data;
};

// The zeroed buffer makes this an empty string when the class name can't be read, as for a null
// window, so a comparison fails instead of reading rubbish.
std::string ClassOf(HWND w) {
    char cls[32] = {};
    GetClassNameA(w, cls, sizeof(cls));
    return cls;
}

class CompositeWindow : public ctltest::ListHostTest {
  protected:
    // The base comes first: it registers the controls and makes the host that the hook is set on.
    void SetUp() override {
        ListHostTest::SetUp();
        host->hook = [this](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
            switch (message) {
            case WM_DRAWITEM:
            // A title is handed over in the same structure as a row, so both kinds share this
            // branch and are told apart by the message kept in Drawn.
            case UM_LB_DRAWTITLE: {
                auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
                drawn.push_back({message, d->CtlID, static_cast<int>(d->itemID), d->hwndItem,
                                 d->rcItem, d->itemData});
                // The font must be read here, while the device context is the one lent for this
                // title.
                if (message == UM_LB_DRAWTITLE)
                    titleFonts.push_back(GetCurrentObject(d->hDC, OBJ_FONT));
                *result = 1;
                return true;
            }
            // The window is noted but the message is left unhandled, so the colours stay the
            // default ones.
            case WM_CTLCOLORLISTBOX:
                colourAsker = reinterpret_cast<HWND>(lParam);
                return false;
            default:
                *result = 0;
                return ctltest::RecordListNote(seen, message, wParam, lParam);
            }
        };
    }
    HWND Create(const char* cls, const char* text, DWORD style, int width, int height) {
        return CreateWindowA(cls, text, WS_CHILD | WS_VISIBLE | style, 10, 10, width, height,
                             host->hwnd(), reinterpret_cast<HMENU>(CompositeId),
                             GetModuleHandleA(nullptr), nullptr);
    }
    // The which argument picks the pane of a split list: 1 for the list, 2 for the buddy. A
    // composite with one list is asked with 0.
    HWND Get(HWND composite, UINT message, WPARAM which = 0) {
        return reinterpret_cast<HWND>(SendMessageA(composite, message, which, 0));
    }
    // Gives the first match, or null if nothing of the kind was drawn. The pointer leads into
    // drawn, so it is stale after the next Redraw.
    const Drawn* Find(UINT message, HWND window, int item = 0) {
        for (const Drawn& d : drawn)
            if (d.message == message && d.window == window && d.item == item) return &d;
        return nullptr;
    }
    // RDW_UPDATENOW has the painting done before this returns, and RDW_ALLCHILDREN is needed
    // because rows and titles belong to child windows.
    void Redraw(HWND w) {
        drawn.clear();
        RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
    // A note carries the window it speaks for in lParam, so the same note can be counted for the
    // inner list and for the composite separately.
    int Seen(UINT message, HWND lParam) {
        int n = 0;
        for (const auto& s : seen)
            n += s.message == message && reinterpret_cast<HWND>(s.lParam) == lParam;
        return n;
    }

    std::vector<Drawn> drawn;
    std::vector<HGDIOBJ> titleFonts; // the font selected when each title was handed over
    std::vector<ctltest::Seen> seen;
    HWND colourAsker = nullptr;
};

TEST_F(CompositeWindow, ATitleListHoldsItsTitleOverItsList) {
    HWND tl = Create(MYTITLELIST_CLASS, "Name   Type", ListStyle | WS_VSCROLL, 300, 200);
    ASSERT_NE(tl, nullptr);
    HWND list = Get(tl, UM_LB_GETLIST), title = Get(tl, UM_LB_GETTITLE);
    EXPECT_EQ(ClassOf(list), MYLISTBOX_CLASS);
    EXPECT_EQ(GetDlgCtrlID(list), LIST_CHILD_ID);
    // The scroll bar style was asked of the composite; its empty list does not have it.
    EXPECT_FALSE(GetWindowLongA(list, GWL_STYLE) & WS_VSCROLL);
    EXPECT_EQ(ClassOf(title), MYTITLE_CLASS);
    EXPECT_EQ(GetDlgCtrlID(title), TITLE_CHILD_ID);
    char text[32];
    GetWindowTextA(title, text, sizeof(text));
    EXPECT_STREQ(text, "Name   Type");
    // The two children fill the 200 pixels without a gap: the title from 0 to its bottom, the list
    // from there down.
    RECT t = ctltest::RectInParent(title), l = ctltest::RectInParent(list);
    EXPECT_EQ(t.top, 0);
    EXPECT_GT(t.bottom, 0);
    EXPECT_EQ(l.top, t.bottom);
    EXPECT_EQ(l.bottom, 200);
    EXPECT_EQ(t.right, 300);
    // Its list answers through it.
    EXPECT_EQ(SendMessageA(tl, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("b")), 0);
    // Sorts before "b", so it takes index 0 as well.
    EXPECT_EQ(SendMessageA(tl, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("a")), 0);
    EXPECT_EQ(SendMessageA(tl, LB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 2);
    // Focus given to the composite must end on its list, which is the window that handles the
    // keys.
    SetFocus(tl);
    EXPECT_EQ(GetFocus(), list);
}

TEST_F(CompositeWindow, ATitleListPassesItsListsNotesUp) {
    HWND tl = Create(MYTITLELIST_CLASS, "Title", ListStyle, 300, 200);
    HWND list = Get(tl, UM_LB_GETLIST);
    SendMessageA(tl, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("a"));
    SendMessageA(tl, UM_LB_SELNOTIFY, 1, 0);
    // Drops whatever creating and filling the list has sent, so that the first notification below
    // is the click's.
    host->clearNotifications();
    // The title is a window of its own, so y = 3 in the list's coordinates is already inside the
    // first row.
    SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 3));
    SendMessageA(list, WM_LBUTTONUP, 0, MAKELPARAM(5, 3));
    ASSERT_FALSE(host->notifications().empty()); // unchanged: the list's id and window
    EXPECT_EQ(LOWORD(host->notifications()[0].wParam), LIST_CHILD_ID);
    EXPECT_EQ(host->notifications()[0].code, static_cast<UINT>(LBN_SELCHANGE));
    EXPECT_EQ(reinterpret_cast<HWND>(host->notifications()[0].lParam), list);
    EXPECT_EQ(Seen(UM_LB_SELCHANGE, list), 1);
    // Unlike the selection notes above, a Tab step is passed on under the composite's handle: the
    // parent steps between its own children and does not know the inner list.
    SendMessageA(list, WM_KEYDOWN, VK_TAB, 0);
    EXPECT_EQ(Seen(UM_STEP_NEXT, tl), 1); // with the composite as the window
    // The title asks the parent to draw it, with the owner's value.
    SendMessageA(tl, UM_LB_SETTITLE, 0, 4321);
    Redraw(tl);
    const Drawn* d = Find(UM_LB_DRAWTITLE, tl);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->id, static_cast<UINT>(TITLE_CHILD_ID));
    // The value given with UM_LB_SETTITLE comes back as the title's item data.
    EXPECT_EQ(d->data, 4321u);
    EXPECT_EQ(d->rect.left, 0);
    EXPECT_EQ(colourAsker, tl); // the list's colours are asked for as the composite's
    ASSERT_NE(Find(WM_DRAWITEM, list), nullptr);
    // The title follows its list sideways.
    SendMessageA(tl, LB_SETHORIZONTALEXTENT, 1000, 1);
    // The high word is the position, 50, so the title has to be drawn from -50 to stay over the
    // columns.
    SendMessageA(list, WM_HSCROLL, MAKEWPARAM(500, 50), 0);
    Redraw(tl);
    d = Find(UM_LB_DRAWTITLE, tl);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->rect.left, -50);
}

// An owner that draws the title draws it in the font of the rows below it, not in whatever
// the device context came with.
TEST_F(CompositeWindow, AnOwnerDrawnTitleComesWithTheListsFont) {
    HWND tl = Create(MYTITLELIST_CLASS, "Name", LBS_SORT | LBS_OWNERDRAWFIXED, 300, 200);
    HFONT font = CreateFontA(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Tahoma");
    SendMessageA(tl, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    HWND title = Get(tl, UM_LB_GETTITLE);
    // Drawings from before the font was set don't count; the last entry must come from the Redraw
    // that follows.
    titleFonts.clear();
    Redraw(title);
    ASSERT_FALSE(titleFonts.empty());
    EXPECT_EQ(titleFonts.back(), font);
    // The control goes before the font it was given, as a font must not be deleted while a window
    // may still draw with it.
    DestroyWindow(tl);
    DeleteObject(font);
}

TEST_F(CompositeWindow, APlainTitlePaintsItsTextOnTheMenuColour) {
    HWND tl = Create(MYTITLELIST_CLASS, "Name", LBS_SORT, 300, 200);
    HWND title = Get(tl, UM_LB_GETTITLE);
    RECT r;
    GetClientRect(title, &r);
    // Three pixels from the right edge the short text is far away, so this reads the background.
    EXPECT_EQ(ctltest::PixelAt(title, r.right - 3, r.bottom / 2), GetSysColor(COLOR_MENU));
    SendMessageA(title, UM_LB_SUSPEND, 0, 0);
    // Close to the left edge, where a text would begin, a suspended title is still expected to
    // show the menu colour.
    EXPECT_EQ(ctltest::PixelAt(title, 2, r.bottom / 2), GetSysColor(COLOR_MENU));
    SendMessageA(title, UM_LB_SUSPEND, 1, 0);
}

TEST_F(CompositeWindow, AFontGoesToBothAndTheTitleGrows) {
    HWND tl = Create(MYTITLELIST_CLASS, "Name", LBS_SORT, 300, 200);
    HWND title = Get(tl, UM_LB_GETTITLE), list = Get(tl, UM_LB_GETLIST);
    int before = ctltest::RectInParent(title).bottom;
    // The negative height asks for characters 40 pixels high, so the title has to grow and push
    // the list down.
    HFONT big = CreateFontA(-40, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    SendMessageA(tl, WM_SETFONT, reinterpret_cast<WPARAM>(big), TRUE);
    EXPECT_GT(ctltest::RectInParent(title).bottom, before);
    EXPECT_EQ(ctltest::RectInParent(list).top, ctltest::RectInParent(title).bottom);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(list, WM_GETFONT, 0, 0)), big);
    DestroyWindow(tl);
    DeleteObject(big);
}

TEST_F(CompositeWindow, ATitleBuddyHoldsABuddyList) {
    HWND tb = Create(MYTITLEBUDDY_CLASS, "Left", ListStyle, 200, 200);
    ASSERT_NE(tb, nullptr);
    // The list's class is what tells this composite from a title list; the title is of the same
    // kind.
    EXPECT_EQ(ClassOf(Get(tb, UM_LB_GETLIST)), MYBUDDYLIST_CLASS);
    EXPECT_EQ(ClassOf(Get(tb, UM_LB_GETTITLE)), MYTITLE_CLASS);
}

class SplitListWindow : public CompositeWindow {
  protected:
    void SetUp() override {
        CompositeWindow::SetUp();
        split =
            Create(MYSPLITLIST_CLASS, "Name   Type", ListStyle | WS_VSCROLL | WS_TABSTOP, 400, 200);
        ASSERT_NE(split, nullptr);
        // Pane 1 is the list that holds the items, pane 2 the buddy that shows them a second time.
        list = Get(split, UM_LB_GETLIST, 1);
        buddy = Get(split, UM_LB_GETLIST, 2);
        // The split list gives its panes the same two ids a title list gives its children: here
        // LIST_CHILD_ID is the whole title list and TITLE_CHILD_ID the whole title buddy.
        titleList = GetDlgItem(split, LIST_CHILD_ID);
        titleBuddy = GetDlgItem(split, TITLE_CHILD_ID);
    }
    // Looks among the direct children for a bar that is visible, since a hidden one may exist;
    // null means that one pane is shown.
    HWND VisibleBar() {
        for (HWND c = GetWindow(split, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if (ClassOf(c) == "BAGSPLIT" && IsWindowVisible(c)) return c;
        return nullptr;
    }
    HWND split = nullptr, list = nullptr, buddy = nullptr, titleList = nullptr,
         titleBuddy = nullptr;
};

TEST_F(SplitListWindow, ItsPartsAndTheirKinds) {
    EXPECT_EQ(ClassOf(list), MYLISTBOX_CLASS);
    EXPECT_EQ(ClassOf(buddy), MYBUDDYLIST_CLASS);
    EXPECT_EQ(ClassOf(Get(split, UM_LB_GETTITLE, 1)), MYTITLE_CLASS);
    // The split list must name the very windows its panes name, not titles of its own.
    EXPECT_EQ(Get(split, UM_LB_GETTITLE, 1), Get(titleList, UM_LB_GETTITLE));
    EXPECT_EQ(Get(split, UM_LB_GETTITLE, 2), Get(titleBuddy, UM_LB_GETTITLE));
    EXPECT_EQ(ClassOf(titleList), MYTITLELIST_CLASS);
    EXPECT_EQ(ClassOf(titleBuddy), MYTITLEBUDDY_CLASS);
    // The styles asked of the split list are not handed on to its pane.
    EXPECT_FALSE(GetWindowLongA(titleList, GWL_STYLE) & (WS_VSCROLL | WS_TABSTOP));
}

TEST_F(SplitListWindow, ANewSplitListShowsOnePane) {
    EXPECT_TRUE(IsWindowVisible(titleList));
    EXPECT_FALSE(IsWindowVisible(titleBuddy));
    RECT r = ctltest::RectInParent(titleList);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 400);
    EXPECT_EQ(r.bottom, 200);
    EXPECT_EQ(VisibleBar(), nullptr);
    // With one pane shown, the title list follows the split list's full size.
    MoveWindow(split, 10, 10, 500, 250, TRUE);
    r = ctltest::RectInParent(titleList);
    EXPECT_EQ(r.right, 500);
    EXPECT_EQ(r.bottom, 250);
}

// A split list whose columns all fit keeps showing them from their start when it is made
// smaller; only a view scrolled to the end keeps the end in view.
TEST_F(SplitListWindow, MadeSmallerItStillShowsItsColumnsFromTheStart) {
    for (const char* text : {"a", "b", "c"})
        SendMessageA(split, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    SendMessageA(split, UM_LB_SPLITMODE, 1, 0);
    SendMessageA(split, LB_SETHORIZONTALEXTENT, 150, 0);
    // With the bar's 6 pixels taken off, 294 remain, 147 for each pane: 3 less than the extent. A
    // view that kept its end in sight would begin at -3 here.
    MoveWindow(split, 10, 10, 300, 200, TRUE); // each pane now narrower than 150
    Redraw(split);
    const Drawn* right = Find(WM_DRAWITEM, list, 0);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(right->rect.left, 0);
    // Scrolled to its end, the view keeps showing the end.
    SendMessageA(list, WM_HSCROLL, SB_BOTTOM, 0);
    // Now 254 remain, 127 for each pane, so a view held at its end begins near 127 - 150 = -23.
    MoveWindow(split, 10, 10, 260, 200, TRUE);
    Redraw(split);
    right = Find(WM_DRAWITEM, list, 0);
    ASSERT_NE(right, nullptr);
    RECT client;
    GetClientRect(list, &client);
    EXPECT_EQ(right->rect.left, client.right - 150);
}

TEST_F(SplitListWindow, ItemsGoToTheListAndBothPanesShowThem) {
    EXPECT_EQ(SendMessageA(split, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("b")), 0);
    EXPECT_EQ(SendMessageA(split, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("a")), 0);
    EXPECT_EQ(SendMessageA(split, LB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 2);
    // Index 1 is "b", as "a" was sorted in ahead of it.
    SendMessageA(split, LB_SETITEMDATA, 1, 77);
    EXPECT_EQ(SendMessageA(list, LB_GETITEMDATA, 1, 0), 77);
    SendMessageA(split, UM_LB_SPLITMODE, 1, 0);
    Redraw(split);
    const Drawn* left = Find(WM_DRAWITEM, buddy, 1);
    ASSERT_NE(left, nullptr);
    // The value was set through the split list and is drawn by the buddy: both panes read one set
    // of items.
    EXPECT_EQ(left->data, 77u);
    ASSERT_NE(Find(WM_DRAWITEM, list, 1), nullptr);
    SendMessageA(split, LB_SETCURSEL, 1, 0);
    EXPECT_EQ(SendMessageA(split, LB_GETCURSEL, 0, 0), 1);
    SendMessageA(split, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 0);
}

TEST_F(SplitListWindow, SplitModeShowsBothPanesWithABarToDrag) {
    SendMessageA(split, UM_LB_SPLITMODE, 1, 0);
    EXPECT_TRUE(IsWindowVisible(titleBuddy));
    RECT b = ctltest::RectInParent(titleBuddy), l = ctltest::RectInParent(titleList);
    EXPECT_EQ(b.left, 0);
    // 400 pixels less the 6 of the bar leave 394, so 197 for each pane; the right one starts at
    // 197 + 6 = 203.
    EXPECT_EQ(b.right, 197);
    EXPECT_EQ(l.left, 203);
    EXPECT_EQ(l.right, 400);
    HWND bar = VisibleBar();
    ASSERT_NE(bar, nullptr);
    // A drag 100 pixels to the right, in the bar's own coordinates.
    POINT from = {1, 100}, to = {1 + 100, 100};
    SendMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
    SendMessageA(bar, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
    SendMessageA(bar, WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
    b = ctltest::RectInParent(titleBuddy);
    l = ctltest::RectInParent(titleList);
    // The left pane must have grown well past 197; the exact width is left open, but the 6 pixel
    // gap is not.
    EXPECT_GT(b.right, 250);
    EXPECT_EQ(l.left, b.right + 6);
    COLORREF colour = RGB(0, 120, 0);
    // The message takes the address of the colour, so the variable must live until the call
    // returns.
    SendMessageA(split, UM_LB_SETCOLOURS, 0, reinterpret_cast<LPARAM>(&colour));
    HWND shown = VisibleBar();
    ASSERT_NE(shown, nullptr);
    RECT rb;
    GetClientRect(shown, &rb);
    // Two columns of the bar are read, and either one may carry the colour.
    COLORREF c0 = ctltest::PixelAt(shown, 0, rb.bottom / 2),
             c2 = ctltest::PixelAt(shown, 2, rb.bottom / 2);
    EXPECT_TRUE(c0 == colour || c2 == colour) << std::hex << c0 << " " << c2;
    SendMessageA(split, UM_LB_SPLITMODE, 0, 0); // back to the title list alone
    EXPECT_FALSE(IsWindowVisible(titleBuddy));
    EXPECT_EQ(ctltest::RectInParent(titleList).left, 0);
    EXPECT_EQ(VisibleBar(), nullptr);
}

TEST_F(SplitListWindow, TabInEitherListReachesTheParentAsTheSplitList) {
    SendMessageA(split, UM_LB_SPLITMODE, 1, 0);
    SendMessageA(list, WM_KEYDOWN, VK_TAB, 0);
    SendMessageA(buddy, WM_KEYDOWN, VK_TAB, 0);
    // Each Tab climbs two levels, from the inner list to its pane and from the pane to the split
    // list, and reaches the host under the outermost handle.
    EXPECT_EQ(Seen(UM_STEP_NEXT, split), 2);
    EXPECT_EQ(Seen(UM_STEP_NEXT, titleList), 0);
}

TEST_F(SplitListWindow, SelectionAndScrollNeedReachTheParent) {
    for (const char* t : {"a", "b", "c"})
        SendMessageA(split, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
    SendMessageA(split, UM_LB_SELNOTIFY, 1, 0);
    // Asks for a report on each change of size, even when the need for a scroll bar stays the
    // same.
    SendMessageA(split, UM_LB_SIZENOTIFY, 0, 1);
    seen.clear();
    host->clearNotifications();
    // The split mode is off and the buddy hidden, but a message sent directly still reaches it and
    // must select in the list.
    SendMessageA(buddy, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 3)); // a click in the buddy
    SendMessageA(buddy, WM_LBUTTONUP, 0, MAKELPARAM(5, 3));
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(Seen(UM_LB_SELCHANGE, list), 1);
    ASSERT_FALSE(host->notifications().empty());
    EXPECT_EQ(LOWORD(host->notifications()[0].wParam), LIST_CHILD_ID);
    MoveWindow(split, 10, 10, 420, 210, TRUE);
    int needs = 0;
    // Counted whichever window sent it, since the test asks just for at least one report after the
    // resize.
    for (const auto& s : seen)
        needs += s.message == UM_LB_SCROLLNEED;
    EXPECT_GE(needs, 1);
}

TEST_F(SplitListWindow, TheBuddysRowsFollowTheListVertically) {
    for (int i = 0; i < 40; i++) {
        char t[8];
        // Two digits keep the sorted order equal to the numeric one.
        snprintf(t, sizeof(t), "r%02d", i);
        SendMessageA(split, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
    }
    SendMessageA(split, UM_LB_SPLITMODE, 1, 0);
    SendMessageA(list, WM_VSCROLL, SB_PAGEDOWN, 0);
    int top = static_cast<int>(SendMessageA(list, LB_GETTOPINDEX, 0, 0));
    EXPECT_GT(top, 0);
    Redraw(buddy);
    const Drawn* first = Find(WM_DRAWITEM, buddy, top);
    ASSERT_NE(first, nullptr);
    // The row at the top of the list must be the one at the top of the buddy, and the row before
    // it must not be drawn at all.
    EXPECT_EQ(first->rect.top, 0);
    EXPECT_EQ(Find(WM_DRAWITEM, buddy, top - 1), nullptr);
}

} // namespace
