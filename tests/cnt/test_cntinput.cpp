// Container input: focus movement by keys, cell and line selection by mouse, pressing
// buttons with the mouse and Space, expanding with F9 and the expand box, the context menu
// reaching the parent, and the selection carried when a new list replaces the old.
#include "cnt_fixture.h"

using namespace cnttest;

namespace {

using Sel = std::pair<uint32_t, uint32_t>;
constexpr uint32_t Whole = ~0u;
constexpr int Focus = CNT_FIELD_FOCUSABLE;

// 1: [text 11, button 12, text 13]   2: [text 21, not focusable]
// 3: [button 31, text 32]            4: [text 41]
void FillCells(List& list) {
    list.Add(
        nullptr,
        {1, 0, false, nullptr, {Text("aaaa", Focus, 11), Button(12), Text("cccc", Focus, 13)}});
    list.Add(nullptr, {2, 0, false, nullptr, {Text("no focus here", 0, 21)}});
    list.Add(nullptr, {3, 0, false, nullptr, {Button(31), Text("dddddddddd", Focus, 32)}});
    list.Add(nullptr, {4, 0, false, nullptr, {Text("eeee", Focus, 41)}});
}

TEST(CntKeys, ArrowsAndTabMoveTheFocusBetweenCellsAndLines) {
    Container c;
    List list;
    FillCells(list);
    c.Show(list);
    EXPECT_EQ(c.Selection(), Sel(1, 11)); // a new list focuses the first line

    c.Key(VK_RIGHT);
    EXPECT_EQ(c.Selection(), Sel(1, 12));
    EXPECT_TRUE(c.control()->selectedField->flags & CNT_FIELD_FOCUSED);
    c.Key(VK_RIGHT);
    EXPECT_EQ(c.Selection(), Sel(1, 13));
    c.Key(VK_RIGHT); // Right does not leave the line
    EXPECT_EQ(c.Selection(), Sel(1, 13));
    c.Key(VK_LEFT);
    EXPECT_EQ(c.Selection(), Sel(1, 12));
    EXPECT_FALSE(c.LineOf(1)->flags & CNT_LINE_SELECTED);

    // Tab past the last cell goes to the leftmost cell of the next line with one.
    c.Key(VK_TAB);
    EXPECT_EQ(c.Selection(), Sel(1, 13));
    c.Key(VK_TAB);
    EXPECT_EQ(c.Selection(), Sel(3, 31));
    // Shift+Tab on the first cell goes to the rightmost cell of the previous line with one.
    c.Key(VK_TAB, true);
    EXPECT_EQ(c.Selection(), Sel(1, 13));
    // At the ends of the list nothing changes.
    c.Key(VK_LEFT);
    c.Key(VK_LEFT);
    EXPECT_EQ(c.Selection(), Sel(1, 11));
    c.Key(VK_TAB, true);
    EXPECT_EQ(c.Selection(), Sel(1, 11));
    c.Key(VK_DOWN);
    c.Key(VK_DOWN);
    c.Key(VK_DOWN);
    EXPECT_EQ(c.Selection(), Sel(4, 41));
    c.Key(VK_TAB);
    EXPECT_EQ(c.Selection(), Sel(4, 41));
    c.Key(VK_DOWN);
    EXPECT_EQ(c.Selection(), Sel(4, 41));
}

TEST(CntKeys, DownIntoALineWithoutFocusableCellsSelectsTheWholeLine) {
    Container c;
    List list;
    FillCells(list);
    c.Show(list);
    c.Key(VK_DOWN);
    EXPECT_EQ(c.Selection(), Sel(2, Whole));
    EXPECT_TRUE(c.LineOf(2)->flags & CNT_LINE_SELECTED);
    EXPECT_FALSE(c.LineOf(1)->flags & CNT_LINE_SELECTED);
    c.Key(VK_DOWN);
    EXPECT_EQ(c.Selection().first, 3u);
    EXPECT_FALSE(c.LineOf(2)->flags & CNT_LINE_SELECTED);
    c.Key(VK_UP);
    EXPECT_EQ(c.Selection(), Sel(2, Whole));
    c.Key(VK_UP);
    EXPECT_EQ(c.Selection().first, 1u);
    c.Key(VK_UP); // the top: nothing changes
    EXPECT_EQ(c.Selection().first, 1u);
}

TEST(CntKeys, TheFocusKeepsToItsColumnWhenMovingUpAndDown) {
    Container c;
    List list;
    list.Add(nullptr, {1, 0, false, nullptr, {Button(11), Button(12), Button(13)}});
    list.Add(nullptr, {2, 0, false, nullptr, {Button(21), Button(22), Button(23)}});
    list.Add(nullptr, {3, 0, false, nullptr, {Text("t", 0, 30)}});
    list.Add(nullptr, {4, 0, false, nullptr, {Button(41), Button(42), Button(43)}});
    c.Show(list);
    c.Key(VK_RIGHT);
    c.Key(VK_RIGHT);
    EXPECT_EQ(c.Selection(), Sel(1, 13));
    c.Key(VK_DOWN);
    EXPECT_EQ(c.Selection(), Sel(2, 23));
    c.Key(VK_DOWN);
    EXPECT_EQ(c.Selection(), Sel(3, Whole));
    c.Key(VK_DOWN); // the column survives a whole-line stop
    EXPECT_EQ(c.Selection(), Sel(4, 43));
}

TEST(CntKeys, MovingTheFocusOutOfViewScrollsItBack) {
    Container c(300, 0);
    CntControl* cb = c.control();
    MoveWindow(c.window(), 0, 0, 300, cb->rowHeight * 4, TRUE);
    List list;
    std::vector<std::string> names(12);
    for (uint32_t i = 0; i < 12; i++) {
        names[i] = "line " + std::to_string(i);
        list.Add(nullptr, {i, 0, false, nullptr, {Text(names[i].c_str(), Focus, i)}});
    }
    c.Show(list);
    for (int i = 0; i < 3; i++)
        c.Key(VK_DOWN);
    EXPECT_EQ(cb->vScroll.position, 0);
    c.Key(VK_DOWN); // row 4 below the window: becomes the last visible row
    EXPECT_EQ(c.Selection().first, 4u);
    EXPECT_EQ(cb->vScroll.position, 1);
    c.Key(VK_END);
    EXPECT_EQ(cb->vScroll.position, 8);
    // With the selection scrolled away, Down starts from the first visible row.
    c.Key(VK_DOWN);
    EXPECT_EQ(c.Selection().first, 8u);
    c.Key(VK_HOME);
    c.Key(VK_UP); // selection out of view: Up starts from the last visible row
    EXPECT_EQ(c.Selection().first, 3u);
    EXPECT_EQ(cb->vScroll.position, 0);
}

TEST(CntMouse, ClicksSelectCellsOrLines) {
    Container c;
    List list;
    FillCells(list);
    c.Show(list);
    POINT p = c.CellCentre(3, 1);
    c.Click(p.x, p.y);
    EXPECT_EQ(c.Selection(), Sel(3, 32));
    EXPECT_EQ(GetFocus(), c.list());
    EXPECT_TRUE(c.control()->hasFocus);

    p = c.CellCentre(2, 0);
    c.Click(p.x, p.y);
    EXPECT_EQ(c.Selection(), Sel(2, Whole));

    // Right of the last cell: the line, with the focus on its cell nearest the point.
    c.Click(390, c.CellCentre(1, 0).y);
    EXPECT_EQ(c.Selection(), Sel(1, 13));
    // Below the last row nothing changes.
    c.Click(50, c.control()->rowHeight * 8);
    EXPECT_EQ(c.Selection(), Sel(1, 13));
    EXPECT_TRUE(Codes().empty()); // texts without callbacks report nothing
}

TEST(CntMouse, PressingAButtonReportsPressReleaseAndClick) {
    Container c;
    List list;
    FillCells(list);
    c.Show(list);
    POINT p = c.CellCentre(1, 1);
    c.Down(p.x, p.y);
    EXPECT_EQ(Codes(), (std::vector<UINT>{UM_CNT_PRESS}));
    EXPECT_EQ(GetCapture(), c.list());
    CntField* button = c.control()->capturedField;
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->flags & CNT_FIELD_PRESSED);
    EXPECT_EQ(c.Selection(), Sel(1, 12));
    EXPECT_EQ(Events.back().line, 1u); // the pressed line is known to the callback
    // While pressed the focus stays put.
    c.Key(VK_DOWN);
    EXPECT_EQ(c.Selection(), Sel(1, 12));

    c.Up(p.x, p.y);
    EXPECT_EQ(Codes(), (std::vector<UINT>{UM_CNT_PRESS, UM_CNT_RELEASE, UM_CNT_CLICK}));
    EXPECT_FALSE(button->flags & CNT_FIELD_PRESSED);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(c.control()->pressedLine, nullptr);
    c.Key(VK_DOWN);
    EXPECT_EQ(c.Selection(), Sel(2, Whole));
}

TEST(CntMouse, DraggingOffAndBackReportsEachCrossingAndNoClickOffTheCell) {
    Container c;
    List list;
    FillCells(list);
    c.Show(list);
    POINT p = c.CellCentre(1, 1);
    c.Down(p.x, p.y);
    c.Move(p.x + 1, p.y);     // still inside: nothing
    c.Move(p.x, p.y + 200);   // off
    c.Move(p.x + 2, p.y - 1); // back
    EXPECT_EQ(Codes(), (std::vector<UINT>{UM_CNT_PRESS, UM_CNT_RELEASE, UM_CNT_PRESS}));
    c.Move(p.x + 300, p.y); // off again
    c.Up(p.x + 300, p.y);   // released off the cell
    EXPECT_EQ(Codes(),
              (std::vector<UINT>{UM_CNT_PRESS, UM_CNT_RELEASE, UM_CNT_PRESS, UM_CNT_RELEASE}));
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_FALSE(c.control()->captured);
}

TEST(CntMouse, LosingTheCaptureEndsThePressWithoutAClick) {
    Container c;
    List list;
    FillCells(list);
    c.Show(list);
    POINT p = c.CellCentre(3, 0);
    c.Down(p.x, p.y);
    ReleaseCapture();
    winharness::PumpMessages();
    EXPECT_EQ(Codes(), (std::vector<UINT>{UM_CNT_PRESS, UM_CNT_RELEASE}));
    EXPECT_EQ(c.control()->pressedLine, nullptr);
    c.Key(VK_DOWN); // the focus moves again
    EXPECT_EQ(c.Selection().first, 4u);
}

TEST(CntMouse, RightButtonSelectsAndTheContextMenuReachesTheParent) {
    Container c;
    List list;
    FillCells(list);
    c.Show(list);
    int menus = 0;
    HWND from = nullptr;
    c.host().hook = [&](UINT message, WPARAM wParam, LPARAM, LRESULT*) {
        if (message == WM_CONTEXTMENU) {
            menus++;
            from = reinterpret_cast<HWND>(wParam);
        }
        return false;
    };
    POINT p = c.CellCentre(3, 0);
    c.RightClick(p.x, p.y);
    EXPECT_EQ(c.Selection(), Sel(3, 31));
    EXPECT_TRUE(Codes().empty()); // the right button presses nothing
    EXPECT_EQ(menus, 1);
    EXPECT_TRUE(from == c.list() || from == c.window()); // platforms differ in which they name
    c.host().hook = nullptr;
}

TEST(CntSpace, SpacePressesTheFocusedButton) {
    Container c;
    List list;
    FillCells(list);
    c.Show(list);
    c.Key(VK_SPACE); // a text without a callback: nothing
    EXPECT_TRUE(Codes().empty());
    c.Key(VK_RIGHT);
    c.Key(VK_SPACE);
    c.Key(VK_SPACE); // auto-repeat while held: nothing more
    EXPECT_EQ(Codes(), (std::vector<UINT>{UM_CNT_PRESS}));
    EXPECT_TRUE(c.control()->spacePressed);
    EXPECT_TRUE(c.control()->selectedField->flags & CNT_FIELD_PRESSED);
    c.Key(VK_RIGHT); // the focus stays while pressed
    EXPECT_EQ(c.Selection(), Sel(1, 12));
    // The mouse presses nothing during a Space press.
    POINT p = c.CellCentre(3, 0);
    c.Click(p.x, p.y);
    EXPECT_EQ(Codes(), (std::vector<UINT>{UM_CNT_PRESS}));
    c.KeyUp(VK_SPACE);
    EXPECT_EQ(Codes(), (std::vector<UINT>{UM_CNT_PRESS, UM_CNT_RELEASE, UM_CNT_CLICK}));
    EXPECT_FALSE(c.control()->spacePressed);
    EXPECT_EQ(c.control()->pressedLine, nullptr);
}

// 1 (2, 3 (4)), 5, 6 (7), each line an expand box (where it has children) and a text.
void FillTree(List& list) {
    CntLine* l1 = list.Add(nullptr, {1, 0, true, "k1", {}});
    list.Add(l1, {2, 0, false, "k2", {}});
    CntLine* l3 = list.Add(l1, {3, 0, true, "k3", {}});
    list.Add(l3, {4, 0, false, "k4", {}});
    list.Add(nullptr, {5, 0, false, "k5", {}});
    CntLine* l6 = list.Add(nullptr, {6, 0, true, "k6", {}});
    list.Add(l6, {7, 0, false, "k7", {}});
}

using Order = std::vector<uint32_t>;

TEST(CntExpand, F9ExpandsAndCollapsesLinesSubtreesAndTheWholeList) {
    Container c;
    List list;
    FillTree(list);
    c.Show(list);
    EXPECT_EQ(c.Order(), (Order{1, 5, 6}));
    EXPECT_EQ(c.Selection().first, 1u);
    c.Key(VK_F9);
    EXPECT_EQ(c.Order(), (Order{1, 2, 3, 5, 6}));
    c.Key(VK_F9);
    EXPECT_EQ(c.Order(), (Order{1, 5, 6}));
    c.Key(VK_F9, true); // Shift: the line and its subtree
    EXPECT_EQ(c.Order(), (Order{1, 2, 3, 4, 5, 6}));
    c.Key(VK_F9, false, true); // Ctrl: collapse the subtree
    EXPECT_EQ(c.Order(), (Order{1, 5, 6}));
    c.Key(VK_F9, false, false, true); // Alt alone: as F9
    EXPECT_EQ(c.Order(), (Order{1, 2, 3, 5, 6}));
    EXPECT_FALSE(c.LineOf(3)->flags & CNT_LINE_EXPANDED);
    c.Key(VK_F9, true, false, true); // Alt+Shift: expand the whole list
    EXPECT_EQ(c.Order(), (Order{1, 2, 3, 4, 5, 6, 7}));
    c.Key(VK_F9, false, true, true); // Alt+Ctrl: collapse the whole list
    EXPECT_EQ(c.Order(), (Order{1, 5, 6}));
    // F9 on a line without children changes nothing.
    c.Key(VK_DOWN);
    EXPECT_EQ(c.Selection().first, 5u);
    c.Key(VK_F9);
    EXPECT_EQ(c.Order(), (Order{1, 5, 6}));
}

TEST(CntExpand, ClickingTheExpandBoxTogglesItsLine) {
    Container c;
    List list;
    FillTree(list);
    c.Show(list);
    POINT box = c.CellCentre(6, 0);
    c.Click(box.x, box.y);
    EXPECT_EQ(c.Order(), (Order{1, 5, 6, 7}));
    EXPECT_EQ(c.Selection(), Sel(6, 0)); // the box itself has the focus
    c.Click(box.x, box.y);
    EXPECT_EQ(c.Order(), (Order{1, 5, 6}));
    // Space on the focused box toggles too.
    c.Key(VK_SPACE);
    c.KeyUp(VK_SPACE);
    EXPECT_EQ(c.Order(), (Order{1, 5, 6, 7}));
    // A selected line that is no longer displayed loses the selection.
    c.Key(VK_DOWN);
    EXPECT_EQ(c.Selection().first, 7u);
    c.Key(VK_F9, false, true, true);
    EXPECT_EQ(c.Order(), (Order{1, 5, 6}));
    EXPECT_EQ(c.Selection(), Sel(Whole, Whole));
    EXPECT_FALSE(c.control()->selectedField);
}

TEST(CntRecordsSwap, ANewListKeepsTheSelectedKeyAndTheExpandedLines) {
    Container c;
    List first;
    FillTree(first);
    c.Show(first);
    CntExpandAll(c.window());
    // Select line 3's text cell (field 1, after its box).
    POINT p = c.CellCentre(3, 1);
    c.Click(p.x, p.y);
    ASSERT_EQ(c.Selection().first, 3u);
    int column = c.control()->column;
    c.LineOf(6)->flags &= ~CNT_LINE_EXPANDED;
    CntLayout(c.control(), c.control()->header);

    List second;
    FillTree(second);
    CntHeader* old = nullptr;
    CntHeader* fresh = second.header();
    ASSERT_EQ(CntSetRecords(c.window(), &old, second.release()), 0);
    ASSERT_NE(old, nullptr);
    EXPECT_NE(old, fresh);
    CntFreeRecordList(old);
    EXPECT_EQ(c.Order(), (Order{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(c.Selection().first, 3u);
    EXPECT_EQ(c.control()->column, column);
    EXPECT_TRUE(c.control()->selectionCarried);
    CntField* key = CntKeyField(c.control()->selectedLine);
    EXPECT_EQ(c.control()->selectedField, key);

    // A list without that key: the focus goes to the first line.
    List third;
    third.Add(nullptr, {8, 0, false, "k8", {}});
    third.Add(nullptr, {9, 0, false, "k9", {}});
    old = nullptr;
    ASSERT_EQ(CntSetRecords(c.window(), &old, third.release()), 0);
    CntFreeRecordList(old);
    EXPECT_EQ(c.Selection().first, 8u);
    EXPECT_FALSE(c.control()->selectionCarried);

    // No list at all.
    old = nullptr;
    ASSERT_EQ(CntSetRecords(c.window(), &old, nullptr), 0);
    CntFreeRecordList(old);
    EXPECT_EQ(c.control()->selectedLine, nullptr);
    EXPECT_EQ(c.control()->lineCount, 0);
    c.Key(VK_DOWN);
    c.Click(20, 10);
    EXPECT_EQ(c.control()->selectedLine, nullptr);
}

TEST(CntRecordsSwap, ReplacingTheListDuringAPressEndsItSilently) {
    Container c;
    List list;
    FillCells(list);
    c.Show(list);
    POINT p = c.CellCentre(1, 1);
    c.Down(p.x, p.y);
    List next;
    FillCells(next);
    CntHeader* old = nullptr;
    ASSERT_EQ(CntSetRecords(c.window(), &old, next.release()), 0);
    CntFreeRecordList(old);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(c.control()->pressedLine, nullptr);
    c.Up(p.x, p.y); // nothing pressed any more: no click
    EXPECT_EQ(Codes(), (std::vector<UINT>{UM_CNT_PRESS}));
}

TEST(CntRecordData, TheSelectedLinesDataIsReadBack) {
    Container c;
    List list;
    CntLine* parent = list.Add(nullptr, {1, CNT_LINE_EXPANDED, true, "qm", {Data(0xABCD)}});
    list.Add(parent, {2, 0, false, "queue", {}});
    c.Show(list);
    c.Key(VK_DOWN);
    ASSERT_EQ(c.Selection().first, 2u);
    EXPECT_EQ(CntGetRecordData(c.control(), c.control()->selectedLine), 0xABCDu);
}

} // namespace
