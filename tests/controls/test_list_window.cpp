// The sorted list box, its buddy view and the progress bar as windows in a test host, driven
// by their messages: adding, deleting, selecting with the mouse and keys, scrolling, resizing,
// painting, and what they tell their parent.
#include "controls_test_helpers.h"
#include "csmem.h"
#include "listctl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// Drives the sorted list, its buddy and the progress bar by messages and checks their answers,
// their pixels and what their parent hears. The list's fixture funnels the host's messages through
// OnHostMessage, which notes draw requests in drawn and the list's own notes in seen, and answers
// the colour and scroll questions. Most helpers act on the member list, so a test creates it
// first. Paint empties drawn before drawing, so DrawnItem speaks of the last picture. Two tests
// compare long random runs with a plain array. The progress bar has a small fixture of its own.
constexpr int ListId = 50;
// Set on each list by Create, so that pixel positions can be worked out exactly: the default
// height of 160 shows ten rows.
constexpr int Row = 16;

// Holds the item's state as well, because the list tells an owner there whether the neighbouring
// rows are selected.
struct Drawn {
    HWND window;
    UINT id;
    int item;
    UINT state;
    RECT rect;
    ULONG_PTR data;
};

class ListWindow : public ctltest::ListHostTest {
  protected:
    void SetUp() override {
        ListHostTest::SetUp();
        // The work is in a member function so that a test that puts in its own hook can still pass
        // messages on to it.
        host->hook = [this](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
            return OnHostMessage(message, wParam, lParam, result);
        };
    }
    bool OnHostMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
        switch (message) {
        case WM_DRAWITEM: {
            auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
            drawn.push_back({d->hwndItem, d->CtlID, static_cast<int>(d->itemID), d->itemState,
                             d->rcItem, d->itemData});
            // Draw requests come with LIST_CHILD_ID, although the control was created with ListId;
            // WM_COMMAND notices carry ListId.
            EXPECT_EQ(wParam, static_cast<WPARAM>(LIST_CHILD_ID));
            *result = TRUE;
            return true;
        }
        case WM_CTLCOLORLISTBOX:
            // The list fills unselected rows and the space below them with the brush returned
            // here, and selected rows with this text colour.
            SetTextColor(reinterpret_cast<HDC>(wParam), RGB(0, 0, 255));
            SetBkColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 0));
            *result = reinterpret_cast<LRESULT>(yellow);
            return true;
        default:
            *result = message == UM_LB_SCROLLNEED ? scrollAnswer : 0;
            return ctltest::RecordListNote(seen, message, wParam, lParam);
        }
    }
    // Returns null when the control refuses its styles. The row height is set on a list only,
    // since a buddy draws its list's rows.
    HWND Create(DWORD style, int width = 200, int height = 160, const char* cls = MYLISTBOX_CLASS,
                int id = ListId) {
        HWND w = CreateWindowA(cls, "", WS_CHILD | WS_VISIBLE | style, 10, 10, width, height,
                               host->hwnd(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                               GetModuleHandleA(nullptr), nullptr);
        if (w && cls == std::string(MYLISTBOX_CLASS)) SendMessageA(w, LB_SETITEMHEIGHT, 0, Row);
        return w;
    }
    // Returns the index the text was sorted to, or -1. The data needs a second message, sent to
    // that index before another add can shift it.
    int Add(const char* text, LPARAM data = 0) {
        int i =
            static_cast<int>(SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
        if (i >= 0) SendMessageA(list, LB_SETITEMDATA, i, data);
        return i;
    }
    // The two digits keep the sorted order equal to the numbering for up to 100 items, so item i
    // stands at index i and holds the data i.
    void AddNumbered(int n) {
        for (int i = 0; i < n; i++) {
            char text[16];
            snprintf(text, sizeof(text), "item%02d", i);
            Add(text, i);
        }
    }
    // The data in list order, which shows both the order of the items and that each one kept its
    // own value.
    std::vector<LPARAM> Data() {
        std::vector<LPARAM> d;
        int n = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; i++)
            d.push_back(SendMessageA(list, LB_GETITEMDATA, i, 0));
        return d;
    }
    // The buffer takes 64 indices, so a test must not select more. This list answers
    // LB_GETSELITEMS in single selection too.
    std::vector<int> Selected() {
        int buffer[64];
        int n = static_cast<int>(
            SendMessageA(list, LB_GETSELITEMS, 64, reinterpret_cast<LPARAM>(buffer)));
        return std::vector<int>(buffer, buffer + n);
    }
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        return SendMessageA(list, message, wParam, lParam);
    }
    // The row counts from the top of the window, not of the list: with the list scrolled down by
    // 2, row 3 is item 5. Five pixels into a row of 16 keeps the point clear of its edges.
    void Click(HWND w, int row, WPARAM keys = 0, UINT down = WM_LBUTTONDOWN) {
        SendMessageA(w, down, MK_LBUTTON | keys, MAKELPARAM(5, row * Row + 5));
        SendMessageA(w, down == WM_LBUTTONDOWN ? WM_LBUTTONUP : WM_RBUTTONUP, keys,
                     MAKELPARAM(5, row * Row + 5));
    }
    // Counts by the control's id, so notices from any other child are left out.
    int SelChanges() {
        int n = 0;
        for (const auto& note : host->notifications())
            if (note.message == WM_COMMAND && note.code == LBN_SELCHANGE &&
                LOWORD(note.wParam) == ListId)
                n++;
        return n;
    }
    int Count(UINT message) {
        int n = 0;
        for (const auto& s : seen)
            n += s.message == message;
        return n;
    }
    // Carries no Shift or Ctrl; those come from the thread's keyboard state, which a test has to
    // set itself.
    void Key(WPARAM key) { Send(WM_KEYDOWN, key, 0); }
    void Paint(HWND w) {
        drawn.clear();
        RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    }
    // Null means the item was not drawn. The pointer is stale once drawn changes.
    const Drawn* DrawnItem(HWND w, int item) {
        for (const Drawn& d : drawn)
            if (d.window == w && d.item == item) return &d;
        return nullptr;
    }

    HWND list = nullptr;
    // A stock brush, which needs no deleting, for the tests that don't look at colours; the one
    // that does puts a real yellow brush here.
    HBRUSH yellow = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    std::vector<ctltest::Seen> seen;
    std::vector<Drawn> drawn;
    // What the host answers to UM_LB_SCROLLNEED: 1 says that the parent sees to the scroll bars
    // itself.
    LRESULT scrollAnswer = 0;
};

TEST_F(ListWindow, TextsGoInSortedPlace) {
    list = Create(LBS_SORT);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Add("b", 'b'), 0);
    EXPECT_EQ(Add("a", 'a'), 0);
    EXPECT_EQ(Add("c", 'c'), 2);
    // LB_INSERTSTRING keeps the order too, whatever index it names.
    EXPECT_EQ(Send(LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("d")), 3);
    Send(LB_SETITEMDATA, 3, 'd');
    EXPECT_EQ(Data(), (std::vector<LPARAM>{'a', 'b', 'c', 'd'}));
    // 'B' is 0x42 and 'a' is 0x61.
    EXPECT_EQ(Add("B", 'B'), 0); // byte order: upper case first
    EXPECT_EQ(Send(LB_GETCOUNT), 5);
    EXPECT_EQ(Send(LB_ADDSTRING, 0, 0), -1); // no text
    EXPECT_EQ(Send(LB_GETCOUNT), 5);
}

TEST_F(ListWindow, AnEqualTextGoesAfterTheOnesThere) {
    list = Create(LBS_SORT);
    EXPECT_EQ(Add("b", 1), 0);
    EXPECT_EQ(Add("a", 2), 0);
    EXPECT_EQ(Add("b", 3), 2);
    EXPECT_EQ(Add("b", 4), 3);
    EXPECT_EQ(Add("c", 5), 4);
    // The list held a, b, b, b, c, so the second "a" goes to index 1, between the first one and
    // the b's.
    EXPECT_EQ(Add("a", 6), 1);
    EXPECT_EQ(Data(), (std::vector<LPARAM>{2, 6, 1, 3, 4, 5}));
}

TEST_F(ListWindow, DeletingTheUnselectedKeepsEachItemWithItsData) {
    list = Create(LBS_SORT | LBS_MULTIPLESEL);
    for (int i = 1; i <= 20; i++)
        Add("same", i); // twenty equal texts
    Add("first", 100);
    Add("zlast", 200);
    // "first" sorts to index 0 and pushes the equal texts to 1 to 20, so index i holds the data i.
    // This marks the data 2, 4 and so on to 20, ten items.
    for (int i = 2; i <= 20; i += 2)
        Send(LB_SELITEMRANGE, TRUE, MAKELPARAM(i, i)); // odd data
    // "zlast" is the last item, at 21, and makes eleven marks.
    Send(LB_SELITEMRANGE, TRUE, MAKELPARAM(21, 21));
    EXPECT_EQ(Send(LB_GETSELCOUNT), 11);
    Send(UM_LB_DELUNMARKED);
    EXPECT_EQ(Data(), (std::vector<LPARAM>{2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 200}));
    // The survivors keep their marks, and the count must agree with the marks listed.
    EXPECT_EQ(Send(LB_GETSELCOUNT), 11);
    EXPECT_EQ(Selected().size(), 11u);
    // Deselect every other one and delete again, from the other end of the run.
    Send(LB_SELITEMRANGE, FALSE, MAKELPARAM(0, 0));
    // Eleven items are left, at 0 to 10. With index 0 (data 2) and now 9 and 10 (data 20 and 200)
    // unmarked, the data 4 to 18 remain.
    Send(LB_SELITEMRANGE, FALSE, MAKELPARAM(9, 10));
    Send(UM_LB_DELUNMARKED);
    EXPECT_EQ(Data(), (std::vector<LPARAM>{4, 6, 8, 10, 12, 14, 16, 18}));
}

// Adds in any order, equal texts among them, and deletions of the unmarked, against a plain
// array: each add answers the index the text takes (after its equals) and every index holds
// its item's data.
TEST_F(ListWindow, AddsInAnyOrderAndDeletionsMatchAPlainArray) {
    list = Create(LBS_SORT | LBS_MULTIPLESEL);
    // A fixed seed, so a failure comes back in the same round and add.
    std::mt19937 rng(62);
    std::vector<std::pair<std::string, LPARAM>> model;
    LPARAM id = 0;
    for (int round = 0; round < 6; ++round) {
        for (int i = 0; i < 120; ++i) {
            char text[16];
            // 120 adds a round from just 40 texts make equal ones certain.
            snprintf(text, sizeof(text), "q%02u", static_cast<unsigned>(rng() % 40));
            // upper_bound finds the place behind the last equal text, which is the rule the list
            // keeps.
            auto at = std::upper_bound(model.begin(), model.end(), std::string(text),
                                       [](const std::string& t, const auto& e) {
                                           return t < e.first;
                                       });
            int expected = static_cast<int>(at - model.begin());
            // Each item gets a number of its own, so equal texts that change places show up in
            // Data.
            model.insert(at, {text, ++id});
            ASSERT_EQ(Add(text, id), expected) << "round " << round << ", add " << i;
        }
        // Mark about two in three and delete the rest.
        std::vector<std::pair<std::string, LPARAM>> kept;
        for (size_t i = 0; i < model.size(); ++i)
            if (rng() % 3) {
                // An item's place in the model is its index in the list, as the two were just
                // found to agree.
                Send(LB_SELITEMRANGE, TRUE, MAKELPARAM(i, i));
                kept.push_back(model[i]);
            }
        Send(UM_LB_DELUNMARKED);
        model = kept;
        std::vector<LPARAM> expected;
        for (const auto& e : model)
            expected.push_back(e.second);
        ASSERT_EQ(Data(), expected) << "round " << round;
        // Marks survive a deletion, so they are cleared here; left on, they would carry their
        // items through the next round's deletion whatever the model says.
        Send(LB_SELITEMRANGE, FALSE, MAKELPARAM(0, model.size()));
    }
}

TEST_F(ListWindow, ExtendedSelectionWithTheMouse) {
    list = Create(LBS_SORT | LBS_NOTIFY | LBS_EXTENDEDSEL);
    AddNumbered(10);
    Click(list, 2);
    EXPECT_EQ(Selected(), (std::vector<int>{2}));
    EXPECT_EQ(Send(LB_GETCURSEL), 2);
    // The range runs from the anchor that the plain click left at 2.
    Click(list, 5, MK_SHIFT);
    EXPECT_EQ(Selected(), (std::vector<int>{2, 3, 4, 5}));
    Click(list, 3, MK_CONTROL);
    EXPECT_EQ(Selected(), (std::vector<int>{2, 4, 5}));
    EXPECT_EQ(Send(LB_GETCURSEL), -1); // deselecting clears the anchor
    Click(list, 7, MK_SHIFT);
    EXPECT_EQ(Selected(), (std::vector<int>{7})); // a new range starts at 7
    // Ctrl adds 9 to the selection and leaves 7 selected.
    Click(list, 9, MK_CONTROL);
    EXPECT_EQ(Selected(), (std::vector<int>{7, 9}));
    // One notice for each of the five clicks, whether it selected or deselected.
    EXPECT_EQ(SelChanges(), 5);
    EXPECT_EQ(Send(LB_GETCARETINDEX), 9);
    EXPECT_EQ(GetFocus(), list);
}

TEST_F(ListWindow, DraggingWithTheButtonDownSelectsAlong) {
    list = Create(LBS_SORT | LBS_EXTENDEDSEL);
    AddNumbered(10);
    // A press on row 1 sets the anchor and takes the mouse capture, on which the moves below
    // depend.
    Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 1 * Row + 5));
    Send(WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT, MAKELPARAM(5, 4 * Row + 5));
    // y = 50 is in row 3, so the range shrinks from 1 to 4 back to 1 to 3: a drag replaces the
    // range it made and does not add to it.
    Send(WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT, MAKELPARAM(5, 3 * Row + 2));
    Send(WM_LBUTTONUP, 0, MAKELPARAM(5, 3 * Row + 2));
    EXPECT_EQ(Selected(), (std::vector<int>{1, 2, 3}));
    Send(WM_MOUSEMOVE, MK_SHIFT, MAKELPARAM(5, 8 * Row)); // the capture has gone
    EXPECT_EQ(Selected(), (std::vector<int>{1, 2, 3}));
}

TEST_F(ListWindow, SingleSelectionAndItsNotifications) {
    list = Create(LBS_SORT | LBS_NOTIFY);
    AddNumbered(10);
    // The answer is 1 here, not the index that was selected.
    EXPECT_EQ(Send(LB_SETCURSEL, 3), 1);
    EXPECT_EQ(Send(LB_GETCURSEL), 3);
    EXPECT_EQ(Send(LB_GETSEL, 3), 1);
    // From here on the list sends UM_LB_SELCHANGE besides LBN_SELCHANGE, until it is turned off
    // with 0.
    Send(UM_LB_SELNOTIFY, 1);
    Click(list, 5);
    EXPECT_EQ(Selected(), (std::vector<int>{5}));
    EXPECT_EQ(Send(UM_LB_GETSEL, 3), 0);
    EXPECT_EQ(Send(UM_LB_GETSEL, 5), 1);
    EXPECT_EQ(Send(UM_LB_GETSEL, 50), -1);
    Send(LB_SETCURSEL, 99); // held to the last item
    EXPECT_EQ(Send(LB_GETCURSEL), 9);
    // The two LB_SETCURSEL calls and the click each sent one.
    EXPECT_EQ(SelChanges(), 3);
    // One fewer than the WM_COMMAND notices, since the first selection came before these were
    // turned on.
    ASSERT_EQ(Count(UM_LB_SELCHANGE), 2);
    EXPECT_EQ(reinterpret_cast<HWND>(seen.back().lParam), list);
    Send(UM_LB_SELNOTIFY, 0);
    Click(list, 1);
    EXPECT_EQ(Count(UM_LB_SELCHANGE), 2);
    // A right click makes an unselected item the selection.
    Click(list, 4, 0, WM_RBUTTONDOWN);
    EXPECT_EQ(Selected(), (std::vector<int>{4}));
}

// A parent may destroy the list when it hears of the new selection: the list reads nothing of
// its own after telling it, so no second notice comes from the dead list.
TEST_F(ListWindow, AParentThatDestroysTheListOnTheSelectionNoticeHearsNoMore) {
    list = Create(LBS_SORT | LBS_NOTIFY);
    AddNumbered(5);
    Send(UM_LB_SELNOTIFY, 1);
    // The handle is kept on its own, to tell below whose notice it was after the window has gone.
    HWND gone = list;
    host->hook = [&](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
        if (message == WM_COMMAND && HIWORD(wParam) == LBN_SELCHANGE) {
            // This destroys the list inside its own mouse handling: the call that sent the notice
            // returns into a window that no longer exists.
            DestroyWindow(reinterpret_cast<HWND>(lParam));
            return true;
        }
        return OnHostMessage(message, wParam, lParam, result);
    };
    // Creating and filling the list has been logged too; the sequence below starts with the click.
    host->log().clear();
    Click(gone, 2);
    EXPECT_FALSE(IsWindow(gone));
    // The member must not keep the handle of a destroyed window.
    list = nullptr;
    // The selection notice comes first, then the system's word that the child is being destroyed.
    // The row of zeros ends the table.
    const winharness::Expect notices[] = {
        {WM_COMMAND, winharness::WParam | winharness::LParam, MAKEWPARAM(ListId, LBN_SELCHANGE),
         reinterpret_cast<LPARAM>(gone), 0},
        {WM_PARENTNOTIFY, winharness::WParam, MAKEWPARAM(WM_DESTROY, ListId), 0, 0},
        {UM_LB_SELCHANGE, winharness::Optional, 0, 0, 0}, // absent: it would be the dead list's
        {0, 0, 0, 0, 0},
    };
    EXPECT_TRUE(winharness::SameSequenceOf(host->log(), notices));
    // The sequence lets an optional message pass whether it came or not, so its absence has to be
    // checked separately.
    EXPECT_EQ(host->log().count(UM_LB_SELCHANGE), 0u);
}

// A window five and a half rows high shows five whole rows; the half row is left empty rather
// than drawn cut, and the fifth row is still the last one shown when scrolled to the end.
TEST_F(ListWindow, OnlyWholeRowsAreDrawn) {
    // 90 pixels: five rows take 80, and the 10 left over are too few for a sixth.
    list = Create(LBS_SORT | LBS_OWNERDRAWFIXED, 200, 5 * Row + Row / 2 + 2);
    AddNumbered(10);
    Paint(list);
    EXPECT_NE(DrawnItem(list, 4), nullptr);
    EXPECT_EQ(DrawnItem(list, 5), nullptr);
    // With 5 at the top, five whole rows reach exactly to item 9, the last one.
    Send(LB_SETTOPINDEX, 5);
    Paint(list);
    EXPECT_NE(DrawnItem(list, 9), nullptr);
    EXPECT_EQ(DrawnItem(list, 4), nullptr);
}

TEST_F(ListWindow, MultipleSelectionToggles) {
    list = Create(LBS_SORT | LBS_MULTIPLESEL);
    AddNumbered(10);
    Click(list, 1);
    Click(list, 3);
    // The second click on 1 takes it out again, and 3 keeps its mark: a click here changes its own
    // row only.
    Click(list, 1);
    EXPECT_EQ(Selected(), (std::vector<int>{3}));
    Key(VK_SPACE); // the caret is on 1
    EXPECT_EQ(Selected(), (std::vector<int>{1, 3}));
    Key(VK_DOWN); // moving the caret selects nothing
    Key(VK_SPACE);
    EXPECT_EQ(Selected(), (std::vector<int>{1, 2, 3}));
    // The range is given backwards, from 3 down to 1, and covers the same items.
    Send(LB_SELITEMRANGE, FALSE, MAKELPARAM(3, 1));
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(Send(LB_GETSELCOUNT), 0);
}

TEST_F(ListWindow, KeysMoveTheSelectionAndScroll) {
    list = Create(LBS_SORT);
    AddNumbered(30); // ten rows show
    // Nothing is selected yet, so the first step down lands on item 0.
    Key(VK_DOWN);
    EXPECT_EQ(Send(LB_GETCURSEL), 0);
    Key(VK_DOWN);
    EXPECT_EQ(Send(LB_GETCURSEL), 1);
    Key(VK_END);
    EXPECT_EQ(Send(LB_GETCURSEL), 29);
    // The last item stands in the tenth and last row: 30 - 10 = 20.
    EXPECT_EQ(Send(LB_GETTOPINDEX), 20);
    Key(VK_HOME);
    EXPECT_EQ(Send(LB_GETCURSEL), 0);
    EXPECT_EQ(Send(LB_GETTOPINDEX), 0);
    Key(VK_NEXT);
    EXPECT_EQ(Send(LB_GETCURSEL), 10);
    // A page is ten rows. Item 10 lies just below the ten shown, so the view moves by one to bring
    // it in as the last row.
    EXPECT_EQ(Send(LB_GETTOPINDEX), 1);
    Key(VK_PRIOR);
    EXPECT_EQ(Send(LB_GETCURSEL), 0);
    // Right and Left act as Down and Up.
    Key(VK_RIGHT);
    EXPECT_EQ(Send(LB_GETCURSEL), 1);
    Key(VK_LEFT);
    EXPECT_EQ(Send(LB_GETCURSEL), 0);
}

TEST_F(ListWindow, ShiftWithKeysExtendsTheRange) {
    list = Create(LBS_SORT | LBS_EXTENDEDSEL);
    AddNumbered(10);
    Click(list, 2);
    // Creating the list has left a scroll need note in seen, and the two Tab notes are counted
    // exactly at the end.
    seen.clear();
    BYTE keys[256];
    GetKeyboardState(keys);
    BYTE saved = keys[VK_SHIFT];
    // The high bit means that the key is down. SendMessage moves no keys, so the thread's keyboard
    // state is set by hand for the list to find Shift held.
    keys[VK_SHIFT] = 0x80;
    SetKeyboardState(keys);
    Key(VK_DOWN);
    Key(VK_DOWN);
    // The range grows from 2, where the click put the anchor.
    EXPECT_EQ(Selected(), (std::vector<int>{2, 3, 4}));
    Key(VK_TAB); // Shift+Tab
    // Put back before the second Tab, so that this one counts as unshifted and later tests find
    // the keyboard as it was.
    keys[VK_SHIFT] = saved;
    SetKeyboardState(keys);
    Key(VK_TAB);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].message, static_cast<UINT>(UM_STEP_PREV));
    EXPECT_EQ(seen[1].message, static_cast<UINT>(UM_STEP_NEXT));
    EXPECT_EQ(reinterpret_cast<HWND>(seen[1].lParam), list);
}

TEST_F(ListWindow, DoubleClickTellsTheParent) {
    list = Create(LBS_SORT | LBS_NOTIFY);
    AddNumbered(3);
    Click(list, 1, 0, WM_LBUTTONDBLCLK);
    bool found = false;
    // The double click may bring other notices with it, so the whole list is searched for the one
    // with the right code, id and window.
    for (const auto& n : host->notifications())
        found |= n.message == WM_COMMAND && n.code == LBN_DBLCLK && LOWORD(n.wParam) == ListId &&
                 reinterpret_cast<HWND>(n.lParam) == list;
    EXPECT_TRUE(found);
}

TEST_F(ListWindow, ScrollingByBarAndWheel) {
    list = Create(LBS_SORT | WS_VSCROLL);
    AddNumbered(30);
    auto bar = [&] { return ctltest::ScrollInfo(list, SB_VERT); };
    // The bar counts items: the highest position is the last index, and a page is the number of
    // rows shown.
    EXPECT_EQ(bar().nMax, 29);
    EXPECT_EQ(bar().nPage, 10u);
    Send(WM_VSCROLL, SB_LINEDOWN);
    EXPECT_EQ(Send(LB_GETTOPINDEX), 1);
    Send(WM_VSCROLL, SB_PAGEDOWN);
    // A page moves the view by all ten rows, from 1 to 11.
    EXPECT_EQ(Send(LB_GETTOPINDEX), 11);
    Send(WM_VSCROLL, SB_BOTTOM);
    // The end is 30 - 10, so that the last page is full.
    EXPECT_EQ(Send(LB_GETTOPINDEX), 20);
    EXPECT_EQ(bar().nPos, 20);
    Send(WM_MOUSEWHEEL, MAKEWPARAM(0, 120));
    // One notch of the wheel, 120 forward, goes up three rows.
    EXPECT_EQ(Send(LB_GETTOPINDEX), 17);
    Send(LB_SETTOPINDEX, 5);
    EXPECT_EQ(Send(LB_GETTOPINDEX), 5);
    Send(LB_SETCARETINDEX, 25); // brought into view as the last row
    EXPECT_EQ(Send(LB_GETCARETINDEX), 25);
    // 25 - 10 + 1 = 16 puts item 25 in the last of the ten rows.
    EXPECT_EQ(Send(LB_GETTOPINDEX), 16);
    Send(LB_SETCARETINDEX, 2);
    // An item above the view becomes its first row instead.
    EXPECT_EQ(Send(LB_GETTOPINDEX), 2);
}

TEST_F(ListWindow, WideTextsWidenTheHorizontalExtent) {
    list = Create(LBS_SORT | WS_HSCROLL, 100);
    // With no width set, the list takes it from the widest text, here far more than the window's
    // 100 pixels.
    Add(std::string(80, 'W').c_str());
    SCROLLINFO si = ctltest::ScrollInfo(list, SB_HORZ);
    EXPECT_GT(si.nMax, 100);
    Send(WM_HSCROLL, SB_BOTTOM);
    si = ctltest::ScrollInfo(list, SB_HORZ);
    // At the end, the last pixel of the page is the last of the range, hence the position nMax + 1
    // - nPage.
    EXPECT_EQ(si.nPos, si.nMax + 1 - static_cast<int>(si.nPage));
    Send(LB_SETHORIZONTALEXTENT, 2000, 1);
    si = ctltest::ScrollInfo(list, SB_HORZ);
    // Positions run from 0, so 2000 pixels end at 1999.
    EXPECT_EQ(si.nMax, 1999);
}

TEST_F(ListWindow, ScrollNeedIsReportedWhenItChanges) {
    list = Create(LBS_SORT);
    // An empty list reports once as it is created, with 0 for no need.
    ASSERT_EQ(Count(UM_LB_SCROLLNEED), 1); // the size at creation
    EXPECT_EQ(seen[0].wParam, 0u);
    seen.clear();
    AddNumbered(8);
    // Eight rows take 128 pixels. Neither 130 nor 140 changes the need, so neither is reported.
    MoveWindow(list, 10, 10, 200, 130, TRUE); // eight rows: they all fit
    MoveWindow(list, 10, 10, 200, 140, TRUE);
    EXPECT_EQ(Count(UM_LB_SCROLLNEED), 0);
    // Six whole rows fit in 100 pixels, so eight items now need a bar.
    MoveWindow(list, 10, 10, 200, 100, TRUE);
    ASSERT_EQ(Count(UM_LB_SCROLLNEED), 1);
    EXPECT_EQ(seen.back().wParam, 1u);
    // The need is the same as before, and an unchanged need is not repeated.
    MoveWindow(list, 10, 10, 200, 90, TRUE);
    EXPECT_EQ(Count(UM_LB_SCROLLNEED), 1);
    // With this on, a resize reports even an unchanged need: the two that follow bring the count
    // from 1 to 3.
    Send(UM_LB_SIZENOTIFY, 0, 1);
    MoveWindow(list, 10, 10, 200, 80, TRUE);
    MoveWindow(list, 10, 10, 200, 70, TRUE);
    EXPECT_EQ(Count(UM_LB_SCROLLNEED), 3);
}

TEST_F(ListWindow, AParentThatHandlesTheScrollBarsKeepsThemAway) {
    // Set before the list is created, because it asks for the first time during creation.
    scrollAnswer = 1;
    list = Create(LBS_SORT);
    AddNumbered(30);
    MoveWindow(list, 10, 10, 200, 100, TRUE);
    EXPECT_FALSE(GetWindowLongA(list, GWL_STYLE) & WS_VSCROLL);
    scrollAnswer = 0;
    // The need does not change with the next resize, so without this the parent would not be asked
    // again and its new answer would go unheard.
    Send(UM_LB_SIZENOTIFY, 0, 1);
    MoveWindow(list, 10, 10, 200, 90, TRUE);
    EXPECT_TRUE(GetWindowLongA(list, GWL_STYLE) & WS_VSCROLL);
}

TEST_F(ListWindow, ResetContentEmptiesEverything) {
    list = Create(LBS_SORT | LBS_EXTENDEDSEL);
    AddNumbered(20);
    Click(list, 3);
    Send(WM_VSCROLL, SB_BOTTOM);
    Send(LB_RESETCONTENT);
    EXPECT_EQ(Send(LB_GETCOUNT), 0);
    EXPECT_EQ(Send(LB_GETCURSEL), -1);
    EXPECT_EQ(Send(LB_GETCARETINDEX), -1);
    // The list was scrolled to its end; with the items gone the view must start over at 0.
    EXPECT_EQ(Send(LB_GETTOPINDEX), 0);
    EXPECT_EQ(Send(LB_GETSELCOUNT), 0);
    // Index 0 is past the end of an empty list, so reading and writing its data both answer -1.
    EXPECT_EQ(Send(LB_GETITEMDATA, 0), -1);
    EXPECT_EQ(Send(LB_SETITEMDATA, 0, 5), -1);
    EXPECT_EQ(Send(LB_GETSEL, 0), -1);
    // The emptied list must still take new items.
    EXPECT_EQ(Add("again", 1), 0);
}

// The bulk forms: UM_LB_ADDITEMS adds as LB_ADDSTRING would; UM_LB_SETITEMS makes the list
// hold exactly the items given, keeping the held ones whose texts it finds in place.
struct BulkItem {
    // Null stands for an item without a text, which the bulk messages have to cope with.
    const char* text;
    LPARAM data;
    bool selected;
};

// Builds the array that the bulk messages take by address. Keep the result in a variable until the
// message has returned.
std::vector<ListBulkItem> BulkOf(const std::vector<BulkItem>& items) {
    std::vector<ListBulkItem> out;
    for (const BulkItem& i : items)
        out.push_back({i.text, i.data, i.selected});
    return out;
}

TEST_F(ListWindow, ItemsAddedInBulkGoInSortedPlaceWithTheirDataAndMarks) {
    list = Create(LBS_SORT | LBS_EXTENDEDSEL);
    Add("b", 1);
    Add("d", 2);
    // Deliberately out of order: the adding form sorts each item in by itself, as single adds
    // would.
    auto items = BulkOf({{"c", 3, true}, {"a", 4, false}, {"b", 5, true}, {"e", 6, false}});
    EXPECT_EQ(Send(UM_LB_ADDITEMS, items.size(), reinterpret_cast<LPARAM>(items.data())), 4);
    // The held "b" (1) stays ahead of the new one (5), giving a4, b1, b5, c3, d2, e6; the marks of
    // 5 and 3 are then at 2 and 3.
    EXPECT_EQ(Data(), (std::vector<LPARAM>{4, 1, 5, 3, 2, 6})) << "an equal text goes after";
    EXPECT_EQ(Selected(), (std::vector<int>{2, 3}));
    EXPECT_EQ(Send(LB_GETSELCOUNT), 2);
    // A missing text ends the bulk: what came before it stays added.
    items = BulkOf({{"f", 7, false}, {nullptr, 8, false}, {"g", 9, false}});
    // The answer is the number added: "f" goes in, the missing text stops the rest, and "g" is not
    // reached.
    EXPECT_EQ(Send(UM_LB_ADDITEMS, items.size(), reinterpret_cast<LPARAM>(items.data())), 1);
    EXPECT_EQ(Send(LB_GETCOUNT), 7);
}

TEST_F(ListWindow, SetItemsMakesTheListHoldExactlyTheItemsGiven) {
    // One row of the table: what the list holds at first, what it is given, and the answer, data
    // and marks expected afterwards.
    struct Case {
        const char* name;
        std::vector<BulkItem> held; // added one by one first, the marked ones selected
        std::vector<BulkItem> given;
        LRESULT result;
        std::vector<LPARAM> data; // afterwards
        std::vector<int> selected;
    };
    // The given texts must be in ascending order, equal ones allowed, and none may be missing;
    // otherwise the answer is -1 and nothing changes. On success a held item takes over the data
    // and mark given with its text: where b and d are held as 2 and 4 and given as 5 and 6, they
    // end as 5 and 6, a and c go, and e comes in new.
    const std::vector<Case> cases = {
        {"into an empty list", {}, {{"a", 1, false}, {"b", 2, true}}, 2, {1, 2}, {1}},
        {"nothing given empties it", {{"a", 1, true}}, {}, 0, {}, {}},
        {"one more in the middle",
         {{"a", 1, false}, {"c", 3, true}},
         {{"a", 11, false}, {"b", 12, false}, {"c", 13, false}},
         3,
         {11, 12, 13},
         {}},
        {"held ones not given go",
         {{"a", 1, false}, {"b", 2, false}, {"c", 3, false}, {"d", 4, false}},
         {{"b", 5, true}, {"d", 6, false}, {"e", 7, true}},
         3,
         {5, 6, 7},
         {0, 2}},
        {"runs of equal texts",
         {{"b", 1, false}, {"b", 2, false}},
         {{"a", 3, false}, {"b", 4, false}, {"b", 5, true}, {"b", 6, false}},
         4,
         {3, 4, 5, 6},
         {2}},
        {"out of order: refused, the list unchanged",
         {{"a", 1, true}},
         {{"b", 2, false}, {"a", 3, false}},
         -1,
         {1},
         {0}},
        {"a missing text: refused", {{"a", 1, false}}, {{nullptr, 2, false}}, -1, {1}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A list of its own for each case, destroyed at the end of the loop.
        list = Create(LBS_SORT | LBS_MULTIPLESEL);
        for (const BulkItem& h : c.held) {
            // The index is good only until the next add, so the mark is set at once; after that it
            // moves with its item.
            int at = Add(h.text, h.data);
            if (h.selected) Send(LB_SELITEMRANGE, TRUE, MAKELPARAM(at, at));
        }
        auto items = BulkOf(c.given);
        EXPECT_EQ(Send(UM_LB_SETITEMS, items.size(), reinterpret_cast<LPARAM>(items.data())),
                  c.result);
        EXPECT_EQ(Data(), c.data);
        EXPECT_EQ(Selected(), c.selected);
        EXPECT_EQ(Send(LB_GETSELCOUNT), static_cast<LRESULT>(c.selected.size()));
        // A list that took its items has lost its current item and caret; after a refusal neither
        // is checked.
        if (c.result >= 0) {
            EXPECT_EQ(Send(LB_GETCURSEL), -1);
            EXPECT_EQ(Send(LB_GETCARETINDEX), -1);
        }
        DestroyWindow(list);
    }
    // The last list has been destroyed in the loop, so the member must not go on naming it.
    list = nullptr;
}

TEST_F(ListWindow, SetItemsKeepsTheHeldItemsAndTheViewAndMatchesAPlainArray) {
    list =
        Create(LBS_SORT | LBS_EXTENDEDSEL | LBS_OWNERDRAWFIXED | WS_VSCROLL | WS_HSCROLL, 200, 100);
    std::vector<std::string> texts;
    for (int i = 0; i < 60; ++i) {
        char text[16];
        // Even numbers only, so the steps below both find held texts and bring odd ones that fall
        // between them.
        snprintf(text, sizeof(text), "item%03d", i * 2);
        texts.push_back(text);
    }
    // The salt makes the data different on each call: step 3 gives 3000, 3001 and on, so a held
    // item that kept its old data is noticed. Every seventh item is marked.
    auto give = [&](const std::vector<std::string>& t, int salt) {
        std::vector<ListBulkItem> items;
        for (size_t i = 0; i < t.size(); ++i)
            items.push_back({t[i].c_str(), LPARAM(salt * 1000 + int(i)), i % 7 == 0});
        return Send(UM_LB_SETITEMS, items.size(), reinterpret_cast<LPARAM>(items.data()));
    };
    ASSERT_EQ(give(texts, 1), 60);
    Send(LB_SETHORIZONTALEXTENT, 900, 1);
    // The view is moved in both directions first, as a view at its start could not show that it
    // was kept.
    Send(WM_HSCROLL, SB_BOTTOM);
    Send(LB_SETTOPINDEX, 10);
    int hpos = ctltest::ScrollInfo(list, SB_HORZ).nPos;
    ASSERT_GT(hpos, 0);
    // The same texts again: no storage is taken, nothing moves.
    int32_t allocations = CSGetMemStats().allocations;
    ASSERT_EQ(give(texts, 2), 60);
    EXPECT_EQ(CSGetMemStats().allocations, allocations) << "the held items are kept";
    EXPECT_EQ(Send(LB_GETTOPINDEX), 10);
    EXPECT_EQ(ctltest::ScrollInfo(list, SB_HORZ).nPos, hpos);
    // Still the 900 pixels set above, counted from 0.
    EXPECT_EQ(ctltest::ScrollInfo(list, SB_HORZ).nMax, 899);
    // Texts come and go in steps; the list follows a plain sorted array each time.
    std::mt19937 rng(5);
    for (int step = 3; step < 40; ++step) {
        std::vector<std::string> next;
        // About a third of 130 possible texts are picked, in ascending order as the message
        // requires.
        for (int i = 0; i < 130; ++i)
            if (rng() % 3 == 0) {
                char text[16];
                snprintf(text, sizeof(text), "item%03d", i);
                next.push_back(text);
            }
        int32_t before = CSGetMemStats().allocations;
        ASSERT_EQ(give(next, step), static_cast<LRESULT>(next.size()));
        size_t fresh = 0;
        // Counts the texts the list did not hold before this step; the others have their storage
        // already.
        for (const std::string& t : next)
            fresh += std::find(texts.begin(), texts.end(), t) == texts.end();
        // A new text may cost two blocks at most, and a step that brings none must take none.
        EXPECT_LE(CSGetMemStats().allocations - before, static_cast<int32_t>(2 * fresh))
            << "only new texts take storage";
        // Now the list holds these, so the next step is measured against them.
        texts = next;
        std::vector<LPARAM> expected;
        std::vector<int> marked;
        for (size_t i = 0; i < next.size(); ++i) {
            expected.push_back(step * 1000 + int(i));
            if (i % 7 == 0) marked.push_back(int(i));
        }
        ASSERT_EQ(Data(), expected);
        ASSERT_EQ(Selected(), marked);
        // Single inserts and the caret work on the linked tree as on one built by inserts.
        Send(LB_SETCARETINDEX, 0);
        // An empty step has no item to put the caret on, so -1 is right there.
        EXPECT_EQ(Send(LB_GETCARETINDEX), next.empty() ? -1 : 0);
    }
    // The number of texts at or below the new one is the index it must take: it belongs after
    // "item050" and before "item051", whether or not these are held.
    int at = static_cast<int>(std::count_if(texts.begin(), texts.end(),
                                            [](const std::string& t) { return t <= "item050a"; }));
    EXPECT_EQ(Add("item050a", 77), at) << "an insert after linking lands in its sorted place";
    EXPECT_EQ(Data()[size_t(at)], 77);
}

TEST_F(ListWindow, SetItemsWidensAPlainListToItsNewTexts) {
    list = Create(LBS_SORT | WS_HSCROLL, 100);
    std::string wide(80, 'W');
    // 'W' is 0x57 and 'a' is 0x61, so the wide text comes first; the other way round the message
    // would be refused.
    auto items = BulkOf({{wide.c_str(), 1, false}, {"a", 2, false}});
    ASSERT_EQ(Send(UM_LB_SETITEMS, items.size(), reinterpret_cast<LPARAM>(items.data())), 2);
    EXPECT_GT(ctltest::ScrollInfo(list, SB_HORZ).nMax, 100);
}

TEST_F(ListWindow, OwnerDrawnRowsTellTheirNeighboursSelection) {
    list = Create(LBS_SORT | LBS_OWNERDRAWFIXED | LBS_EXTENDEDSEL);
    for (const char* t : {"a", "b", "c", "d", "e"})
        Add(t, t[0]);
    // Two selected rows in the middle show each case: row 0 has a selected row below it, 1 and 2
    // have each other, 3 has one above, and 4 has none beside it.
    Send(LB_SELITEMRANGE, TRUE, MAKELPARAM(1, 2));
    Paint(list);
    struct Expect {
        int item;
        UINT state;
    } const rows[] = {{0, LIST_BELOW_SELECTED},
                      {1, LIST_ITEM_SELECTED | LIST_BELOW_SELECTED},
                      {2, LIST_ITEM_SELECTED | LIST_ABOVE_SELECTED},
                      {3, LIST_ABOVE_SELECTED},
                      {4, 0}};
    for (const Expect& e : rows) {
        const Drawn* d = DrawnItem(list, e.item);
        ASSERT_NE(d, nullptr) << e.item;
        EXPECT_EQ(d->state, e.state) << e.item;
        EXPECT_EQ(d->id, static_cast<UINT>(LIST_CHILD_ID));
        // Each item was added with its own letter as data, so row 2 must bring 'c'.
        EXPECT_EQ(d->data, static_cast<ULONG_PTR>("abcde"[e.item]));
        EXPECT_EQ(d->rect.top, e.item * Row);
        EXPECT_EQ(d->rect.left, 0);
    }
    // Widened to 500 pixels first, so that the window of 200 has room to scroll as far as 120.
    Send(LB_SETHORIZONTALEXTENT, 500, 1);
    Send(WM_HSCROLL, MAKEWPARAM(500, 120)); // to position 120
    Paint(list);
    ASSERT_NE(DrawnItem(list, 0), nullptr);
    EXPECT_EQ(DrawnItem(list, 0)->rect.left, -120);
}

TEST_F(ListWindow, NothingIsDrawnWhileSuspended) {
    list = Create(LBS_SORT | LBS_OWNERDRAWFIXED);
    Add("a");
    Send(UM_LB_SUSPEND, 0);
    Paint(list);
    // The paint was forced, and still no row may be asked for.
    EXPECT_TRUE(drawn.empty());
    Send(UM_LB_SUSPEND, 1);
    Paint(list);
    EXPECT_NE(DrawnItem(list, 0), nullptr);
}

// A window closed over a list while it is suspended (a refresh under way) uncovers rows the
// list does not paint then: they are painted when it resumes, also when it keeps its rows,
// instead of showing the closed window's shape (a white box) until they next change.
TEST_F(ListWindow, WhatItWasAskedToPaintWhileSuspendedIsPaintedOnResuming) {
    // Both ways of resuming must make up for the missed painting.
    for (WPARAM resume : {WPARAM{1}, UM_LB_RESUME_KEEP_ROWS}) {
        list = Create(LBS_SORT | LBS_OWNERDRAWFIXED);
        AddNumbered(4);
        // Everything is painted and valid now, so only the rectangle below is waiting to be drawn.
        Paint(list);
        Send(UM_LB_SUSPEND, 0);
        RECT uncovered = {0, Row, 100, 3 * Row}; // the rows 1 and 2
        drawn.clear();
        InvalidateRect(list, &uncovered, FALSE);
        // The paint message comes now, while the list is suspended, and it must keep in mind what
        // it left undrawn.
        UpdateWindow(list);
        EXPECT_TRUE(drawn.empty()) << "suspended";
        Send(UM_LB_SUSPEND, resume);
        // UpdateWindow paints only where something is invalid, so rows drawn here show that
        // resuming has marked them again.
        UpdateWindow(list);
        EXPECT_NE(DrawnItem(list, 1), nullptr) << "resumed with " << resume;
        EXPECT_NE(DrawnItem(list, 2), nullptr) << "resumed with " << resume;
        DestroyWindow(list);
    }
}

TEST_F(ListWindow, ItemsSetAgainRepaintTheRowsAndTheBarOnlyWhenItLooksDifferent) {
    list = Create(LBS_SORT | LBS_OWNERDRAWFIXED | WS_VSCROLL);
    std::vector<std::string> texts;
    auto give = [&](size_t n) {
        // Sized before the loop, because growing the vector later could move the strings whose
        // addresses are already in items.
        texts.resize(n);
        std::vector<ListBulkItem> items;
        for (size_t i = 0; i < n; ++i) {
            char text[16];
            snprintf(text, sizeof(text), "item%05zu", i);
            texts[i] = text;
            items.push_back({texts[i].c_str(), LPARAM(i), false});
        }
        // The items are changed while the list is suspended and shown on resuming, in the way a
        // refresh does it.
        Send(UM_LB_SUSPEND, 0);
        ASSERT_EQ(Send(UM_LB_SETITEMS, n, reinterpret_cast<LPARAM>(items.data())),
                  static_cast<LRESULT>(n));
        Send(UM_LB_SUSPEND, 1);
    };
    give(5000);
    // Lets the first painting finish, so that nothing left over from it can wipe out a mark.
    winharness::PumpMessages();
    const COLORREF mark = RGB(255, 0, 255);
    struct Step {
        const char* what;
        size_t items;
        bool barDrawn;
    } const steps[] = {
        {"one item more: the thumb stays", 5001, false},
        {"as many again", 5001, false},
        {"a short list: the thumb grows", 20, true},
    };
    for (const Step& s : steps) {
        // Asked for again at each step, since the thumb may have changed since the last one.
        POINT at = ctltest::BarTrackPoint(list);
        ctltest::MarkFramePixel(list, at, mark);
        // Makes sure the mark is really there; otherwise a bar left alone would look like one that
        // was drawn.
        ASSERT_EQ(ctltest::FramePixel(list, at), mark) << s.what;
        drawn.clear();
        give(s.items);
        UpdateWindow(list);
        EXPECT_EQ(ctltest::ScrollInfo(list, SB_VERT).nMax, static_cast<int>(s.items) - 1);
        EXPECT_NE(DrawnItem(list, 0), nullptr) << s.what << ": the rows are painted";
        // Any drawing of the bar covers the mark, so a changed pixel means that the bar was drawn.
        // At 20 items with ten rows shown the thumb takes half the track and must be redrawn.
        EXPECT_EQ(ctltest::FramePixel(list, at) != mark, s.barDrawn) << s.what;
    }
}

TEST_F(ListWindow, PlainRowsInTheParentsColours) {
    // Replaces the white stock brush, so that rows and empty space can be told by colour.
    yellow = CreateSolidBrush(RGB(255, 255, 0));
    list = Create(LBS_SORT);
    Add("one");
    Add("two");
    Send(LB_SETCURSEL, 1);
    // x = 150 lies to the right of the short texts, and 8 is the middle of a row of 16.
    EXPECT_EQ(ctltest::PixelAt(list, 150, 0 * Row + 8), RGB(255, 255, 0)); // unselected
    EXPECT_EQ(ctltest::PixelAt(list, 150, 1 * Row + 8), RGB(0, 0, 255));   // selected
    EXPECT_EQ(ctltest::PixelAt(list, 150, 5 * Row + 8), RGB(255, 255, 0)); // below the rows
    // The host and its list go before the brush they paint with. TearDown resets the host again,
    // which does nothing to an empty pointer.
    host.reset();
    DeleteObject(yellow);
}

TEST_F(ListWindow, RefusedStyles) {
    // Cleared so that the code read below can only come from this refusal.
    SetLastError(0);
    EXPECT_EQ(Create(0), nullptr); // not sorted
    EXPECT_EQ(GetLastError(), LIST_STYLE_REFUSED);
    // Each style is combined with LBS_SORT, so that a missing sort order can't be the reason for
    // refusing it.
    for (DWORD style :
         {LBS_MULTICOLUMN, LBS_WANTKEYBOARDINPUT, LBS_OWNERDRAWVARIABLE, LBS_USETABSTOPS})
        EXPECT_EQ(Create(LBS_SORT | style), nullptr) << style;
}

TEST_F(ListWindow, TheBuddyShowsTheSameRows) {
    list = Create(LBS_SORT | LBS_OWNERDRAWFIXED | LBS_NOTIFY);
    // Created without LBS_SORT, which only the list itself insists on.
    HWND buddy = Create(0, 150, 160, MYBUDDYLIST_CLASS, 51);
    ASSERT_NE(buddy, nullptr);
    // The two are tied in both directions: the list has to move the buddy's rows, and the buddy
    // reads the list's items.
    Send(UM_LB_SETBUDDY, 0, reinterpret_cast<LPARAM>(buddy));
    SendMessageA(buddy, UM_LB_SETBUDDY, 0, reinterpret_cast<LPARAM>(list));
    AddNumbered(30);
    // The buddy answers 0 as if it had added the text, but the list's count stays at 30.
    EXPECT_EQ(SendMessageA(buddy, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("x")), 0);
    EXPECT_EQ(Send(LB_GETCOUNT), 30); // the buddy keeps no items of its own
    Paint(buddy);
    ASSERT_NE(DrawnItem(buddy, 0), nullptr);
    EXPECT_EQ(DrawnItem(buddy, 0)->data, 0u);
    Send(WM_VSCROLL, SB_LINEDOWN); // the list's rows scroll the buddy's with them
    Send(WM_VSCROLL, SB_LINEDOWN);
    Paint(buddy);
    ASSERT_NE(DrawnItem(buddy, 2), nullptr);
    EXPECT_EQ(DrawnItem(buddy, 2)->rect.top, 0);
    // Sideways the buddy goes its own way.
    SendMessageA(buddy, LB_SETHORIZONTALEXTENT, 400, 1);
    SendMessageA(buddy, WM_HSCROLL, MAKEWPARAM(500, 60), 0);
    drawn.clear();
    // Both windows are drawn after a single clearing; calling Paint twice would throw away the
    // buddy's rows before they are compared.
    RedrawWindow(buddy, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    ASSERT_NE(DrawnItem(buddy, 2), nullptr);
    ASSERT_NE(DrawnItem(list, 2), nullptr);
    EXPECT_EQ(DrawnItem(buddy, 2)->rect.left, -60);
    EXPECT_EQ(DrawnItem(list, 2)->rect.left, 0);
    // A click in the buddy selects in the list; a double click reports as the list.
    Click(buddy, 3);
    // The list was scrolled down by two rows, so row 3 of the buddy is item 2 + 3 = 5.
    EXPECT_EQ(Send(LB_GETCURSEL), 5);
    // The focus stays in the pane that was clicked, though the selection is the list's.
    EXPECT_EQ(GetFocus(), buddy);
    host->clearNotifications();
    Click(buddy, 3, 0, WM_LBUTTONDBLCLK);
    ASSERT_FALSE(host->notifications().empty());
    EXPECT_EQ(host->notifications().back().code, static_cast<UINT>(LBN_DBLCLK));
    // The notice bears the id and handle of the list, so a parent need not know which of the two
    // was clicked.
    EXPECT_EQ(LOWORD(host->notifications().back().wParam), ListId);
    EXPECT_EQ(reinterpret_cast<HWND>(host->notifications().back().lParam), list);
}

// ---------------------------------------------------------------------------------------------
// The progress bar

class ProgressWindow : public testing::Test {
  protected:
    // The brush is made before the bar, as the hook hands it out whenever the bar asks for its
    // colours. The filled part is painted with this red brush and the rest with the blue text
    // colour.
    void SetUp() override {
        ctltest::RegisterLists();
        red = CreateSolidBrush(RGB(255, 0, 0));
        host.hook = [this](UINT message, WPARAM wParam, LPARAM, LRESULT* result) {
            if (message != WM_CTLCOLORLISTBOX) return false;
            SetTextColor(reinterpret_cast<HDC>(wParam), RGB(0, 0, 255));
            *result = reinterpret_cast<LRESULT>(red);
            return true;
        };
        bar = CreateWindowA(MYPROGRESS_CLASS, "", WS_CHILD | WS_VISIBLE, 10, 10, 200, 20,
                            host.hwnd(), nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(bar, nullptr);
    }
    // The window goes before its brush. The host is a member, so it is still there for the
    // messages this causes.
    void TearDown() override {
        DestroyWindow(bar);
        DeleteObject(red);
    }
    winharness::HostWindow host;
    HWND bar = nullptr;
    HBRUSH red = nullptr;
};

// The bar is 200 pixels wide: a one-pixel sunken frame and 198 pixels of bar inside it.
TEST_F(ProgressWindow, FillsInProportion) {
    // 198 / 3 = 66, so the pixels 1 to 66 are filled behind the one-pixel frame and 67 is the
    // first that is not.
    SendMessageA(bar, UM_PROGRESS_SET, 1, 3); // a third: 66 pixels, not 0
    EXPECT_EQ(ctltest::PixelAt(bar, 10, 10), RGB(255, 0, 0));
    EXPECT_EQ(ctltest::PixelAt(bar, 66, 10), RGB(255, 0, 0));
    EXPECT_EQ(ctltest::PixelAt(bar, 67, 10), RGB(0, 0, 255));
    // 198 * 3 / 4 is 148.5, cut to 148.
    SendMessageA(bar, UM_PROGRESS_SET, 3000000, 4000000); // 148 pixels
    EXPECT_EQ(ctltest::PixelAt(bar, 148, 10), RGB(255, 0, 0));
    EXPECT_EQ(ctltest::PixelAt(bar, 149, 10), RGB(0, 0, 255));
}

TEST_F(ProgressWindow, ATotalOfZeroShowsNoFilledPart) {
    // There is no share to work out of a total of zero, so both ends of the inside, 1 and 198,
    // show the unfilled colour.
    SendMessageA(bar, UM_PROGRESS_SET, 5, 0);
    EXPECT_EQ(ctltest::PixelAt(bar, 1, 10), RGB(0, 0, 255));
    EXPECT_EQ(ctltest::PixelAt(bar, 198, 10), RGB(0, 0, 255));
    SendMessageA(bar, UM_PROGRESS_SET, 9, 4); // more than the total: full
    EXPECT_EQ(ctltest::PixelAt(bar, 198, 10), RGB(255, 0, 0));
}

TEST_F(ProgressWindow, TheBarHasASunkenFrame) {
    SendMessageA(bar, UM_PROGRESS_SET, 1, 2);
    // The shadow lies along the left and top edges and the highlight along the right and bottom,
    // at x = 199 and y = 19 of the 200 by 20 window.
    EXPECT_EQ(ctltest::PixelAt(bar, 0, 10), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(ctltest::PixelAt(bar, 50, 0), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(ctltest::PixelAt(bar, 199, 10), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(ctltest::PixelAt(bar, 50, 19), GetSysColor(COLOR_BTNHIGHLIGHT));
}

} // namespace
