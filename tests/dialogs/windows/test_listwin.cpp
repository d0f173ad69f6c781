// The list update and the status line in real windows: a refresh keeps the operator's
// selection, caret and first visible line; a refresh with nothing changed repaints nothing and
// one with a changed value repaints that row alone; the status history; texts posted from
// other threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <thread>

#include "cs.h"
#include "csprofile.h"
#include "cssettings.h"
#include "dlgcore.h"
#include "dlgtitle.h"
#include "listcols.h"
#include "listctl.h"
#include "listtest.h"
#include "listupd.h"
#include "winharness.h"
#include "winutil.h"

namespace {

using winharness::HostWindow;

class ListWindows : public ::testing::Test {
  protected:
    TestColumns columns;
    TestListDialog list{columns.columns};
    HostWindow host{400, 300};
    HWND panes[2] = {};

    void SetUp() override {
        GuiThreadId = GetCurrentThreadId();
        list.dialog.listWindow = CreateTestSplitList(host.hwnd(), 240);
        ASSERT_NE(list.dialog.listWindow, nullptr);
        for (int i = 0; i < 2; ++i)
            panes[i] = reinterpret_cast<HWND>(
                SendMessageA(list.dialog.listWindow, UM_LB_GETLIST, WPARAM(i + 1), 0));
        list.dialog.charHeight = 15;
        list.dialog.columnUnit = 9;
        list.dialog.listWidth = 380;
        columns.columns[columns.Index(TestColumns::NAME)].columnWord |= COL_SORT_UP;
    }
    void TearDown() override {
        PCFFreeListAreas(&list.dialog);
        DestroyWindow(list.dialog.listWindow);
    }

    // A refresh answered with these queues (name and depth), shown by the list update.
    void Show(const std::vector<std::pair<std::string, int>>& queues) {
        std::vector<std::vector<uint8_t>> messages;
        for (size_t i = 0; i < queues.size(); ++i) {
            ReplyBuilder r;
            r.String(TestColumns::NAME, queues[i].first, 48)
                .Int(TestColumns::DEPTH, queues[i].second);
            messages.push_back(r.Message(i + 1 == queues.size()));
        }
        ListArea* area = list.Refresh(messages);
        ASSERT_NE(area, nullptr);
        PCFUpdateList(nullptr, area, &list.dialog, 0, 1, &list.dialog.sideA);
    }
    LRESULT Lb(UINT m, WPARAM w = 0, LPARAM l = 0) {
        return SendMessageA(list.dialog.listWindow, m, w, l);
    }
    std::vector<int> Selected() {
        std::vector<int> s(static_cast<size_t>(Lb(LB_GETSELCOUNT)));
        Lb(LB_GETSELITEMS, s.size(), reinterpret_cast<LPARAM>(s.data()));
        return s;
    }
    std::string NameAt(int i) {
        auto* e = reinterpret_cast<ListEntry*>(Lb(LB_GETITEMDATA, WPARAM(i)));
        return FieldText(list.dialog.sideA.currentArea, e, columns.Index(TestColumns::NAME));
    }
    void Paint() {
        for (HWND p : panes)
            UpdateWindow(p);
        UpdateWindow(host.hwnd());
    }
    bool AnythingToPaint(RECT* where = nullptr) {
        RECT r{};
        bool any = false;
        for (HWND p : panes)
            if (IsWindowVisible(p) && GetUpdateRect(p, &r, FALSE)) {
                any = true;
                if (where) *where = r;
            }
        return any;
    }
};

std::vector<std::pair<std::string, int>> Queues(const char* first, int n) {
    std::vector<std::pair<std::string, int>> q;
    for (int i = 0; i < n; ++i)
        q.push_back({std::string(first) + char('0' + i / 10) + char('0' + i % 10), i});
    return q;
}

TEST_F(ListWindows, ARefreshKeepsSelectionCaretAndFirstLineAndRepaintsOnlyWhatChanged) {
    Show(Queues("Q.", 40));
    ASSERT_EQ(Lb(LB_GETCOUNT), 40);
    EXPECT_EQ(NameAt(0), "Q.00");
    EXPECT_EQ(list.dialog.entryCount, 40);
    EXPECT_EQ(list.dialog.shownCount, 40);
    Lb(LB_SELITEMRANGE, TRUE, MAKELPARAM(3, 3));
    Lb(LB_SELITEMRANGE, TRUE, MAKELPARAM(5, 5));
    Lb(LB_SETCARETINDEX, 5);
    Lb(LB_SETTOPINDEX, 2);
    Paint();
    ASSERT_FALSE(AnythingToPaint());

    Show(Queues("Q.", 40));
    EXPECT_EQ(Selected(), (std::vector<int>{3, 5}));
    EXPECT_EQ(Lb(LB_GETCARETINDEX), 5);
    EXPECT_EQ(Lb(LB_GETTOPINDEX), 2);
    EXPECT_EQ(NameAt(5), "Q.05") << "the items are the new area's entries";
    EXPECT_FALSE(AnythingToPaint()) << "nothing changed: nothing is repainted";

    auto changed = Queues("Q.", 40);
    changed[4].second = 99;
    Show(changed);
    RECT band{};
    ASSERT_TRUE(AnythingToPaint(&band));
    EXPECT_EQ(band.bottom - band.top, list.dialog.listItemHeight) << "one row is repainted";
    EXPECT_EQ(band.top, (4 - 2) * list.dialog.listItemHeight);
    EXPECT_EQ(Selected(), (std::vector<int>{3, 5}));
    Paint();

    // An object that moved to another index loses its selection; the first line stays.
    auto fewer = Queues("Q.", 40);
    fewer.erase(fewer.begin());
    Show(fewer);
    EXPECT_EQ(Lb(LB_GETCOUNT), 39);
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(Lb(LB_GETTOPINDEX), 2);
}

// A refresh whose values widen a column moves the columns right of it in every row: the whole
// list is repainted, not only the rows whose values changed.
TEST_F(ListWindows, ARefreshThatWidensAColumnRepaintsEveryRow) {
    list.dialog.listWidth = 60; // the columns at their own widths, not spread over the list
    Show(Queues("Q.", 10));
    int depth = columns.Index(TestColumns::DEPTH);
    int before = PCFAreaSizes(list.dialog.sideA.currentArea)[depth].screen;
    Paint();
    ASSERT_FALSE(AnythingToPaint());
    auto wider = Queues("Q.", 10);
    wider[4].second = 2000000000;
    Show(wider);
    ASSERT_GT(PCFAreaSizes(list.dialog.sideA.currentArea)[depth].screen, before);
    RECT band{};
    ASSERT_TRUE(AnythingToPaint(&band));
    EXPECT_EQ(band.top, 0);
    EXPECT_GE(band.bottom, 10 * list.dialog.listItemHeight) << "every row is repainted";
}

// A refresh that changes a value of a row the list shows repaints that value's cell alone, at
// the place the row shows it (the rows start at minus the horizontal position).
TEST_F(ListWindows, AChangedValueRepaintsItsCellAlone) {
    list.dialog.listWidth = 120; // narrower than the columns: the list scrolls sideways
    const char* name = "APPLICATION.QUEUE.WITH.A.NAME.WIDER.THAN.THE.LIST.";
    auto queues = Queues(name, 10);
    Show(queues);
    Paint();
    ASSERT_FALSE(AnythingToPaint());
    int depth = columns.Index(TestColumns::DEPTH), left = 0;
    const ListColumnCopy* copy = PCFAreaColumns(list.dialog.sideA.currentArea);
    const ListColumnSize* sizes = PCFAreaSizes(list.dialog.sideA.currentArea);
    for (int c = 0; c < depth; ++c)
        if (copy[c].columnWord & (COL_SHOWN | COL_DISPLAYED)) left += sizes[c].screen;
    int width = sizes[depth].screen;
    ASSERT_GT(left, 0);
    ASSERT_GT(width, 0);
    // The list as wide as the name column and half the depth column, whatever the face the
    // texts are measured in: the depth cells show, and the list scrolls sideways by more than
    // the shift.
    RECT outer, inner;
    GetWindowRect(list.dialog.listWindow, &outer);
    GetClientRect(panes[0], &inner);
    SetWindowPos(list.dialog.listWindow, nullptr, 0, 0,
                 outer.right - outer.left - inner.right + left + width / 2,
                 outer.bottom - outer.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Paint();
    ASSERT_FALSE(AnythingToPaint());
    struct Step {
        int row, depth, shift;
    } const steps[] = {{4, 7, 0}, {2, 8, 20}, {6, 5, 0}};
    for (const Step& s : steps) {
        for (HWND p : panes)
            SendMessageA(p, WM_HSCROLL, MAKEWPARAM(SCROLL_CODE_MOVE_TO, s.shift), 0);
        Paint();
        ASSERT_EQ(SendMessageA(panes[0], UM_LB_GETHPOS, 0, 0), s.shift);
        queues[size_t(s.row)].second = s.depth;
        Show(queues);
        ASSERT_EQ(PCFAreaSizes(list.dialog.sideA.currentArea)[depth].screen, width);
        RECT band{};
        ASSERT_TRUE(AnythingToPaint(&band)) << s.row;
        EXPECT_EQ(band.top, s.row * list.dialog.listItemHeight) << s.row;
        EXPECT_EQ(band.bottom - band.top, list.dialog.listItemHeight) << s.row;
        EXPECT_EQ(band.left, left - s.shift) << s.row << ": the cell alone";
        RECT client;
        GetClientRect(panes[0], &client);
        EXPECT_EQ(band.right, std::min<int>(client.right, left + width - s.shift)) << s.row;
        Paint();
    }
}

// A refresh that lists other objects rebuilds the list, and repaints only the rows that show
// something else than before: from an object that came or went down to the end of the list.
TEST_F(ListWindows, ARebuildRepaintsTheRowsThatShowSomethingElse) {
    int h = 0;
    struct Step {
        const char* what;
        std::vector<std::pair<std::string, int>> queues;
        int firstRepainted; // -1: nothing
    } steps[] = {
        {"one queue more after the rows shown", Queues("Q.", 41), -1},
        {"one queue less after the rows shown", Queues("Q.", 40), -1},
        {"a queue in the middle", Queues("Q.", 40), 6},
        {"the first queue gone", Queues("Q.", 40), 0},
    };
    steps[2].queues.insert(steps[2].queues.begin() + 6, {"Q.05A", 7});
    steps[3].queues.erase(steps[3].queues.begin());
    Show(Queues("Q.", 40));
    Paint();
    ASSERT_FALSE(AnythingToPaint());
    h = list.dialog.listItemHeight;
    for (const Step& s : steps) {
        Show(s.queues);
        ASSERT_EQ(Lb(LB_GETCOUNT), static_cast<LRESULT>(s.queues.size())) << s.what;
        RECT band{};
        bool any = AnythingToPaint(&band);
        EXPECT_EQ(any, s.firstRepainted >= 0) << s.what;
        if (any && s.firstRepainted >= 0) {
            EXPECT_EQ(band.top, s.firstRepainted * h) << s.what;
            RECT client;
            GetClientRect(panes[0], &client);
            EXPECT_GE(band.bottom, client.bottom / h * h) << s.what << ": down to the end";
        }
        Paint();
    }
}

// A refresh that lists other objects rebuilds the list: the columns are as wide as before, so
// the horizontal extent and the operator's sideways position stay as they were.
TEST_F(ListWindows, ARebuildKeepsTheHorizontalExtentAndPosition) {
    auto bar = [this] {
        SCROLLINFO si{};
        si.cbSize = sizeof(si);
        si.fMask = SIF_ALL;
        GetScrollInfo(panes[0], SB_HORZ, &si);
        return si;
    };
    list.dialog.listWidth = 120; // narrower than the columns
    const char* name = "APPLICATION.QUEUE.WITH.A.NAME.WIDER.THAN.THE.LIST.";
    Show(Queues(name, 40));
    SCROLLINFO before = bar();
    ASSERT_GT(before.nMax, 300);
    SendMessageA(panes[0], WM_HSCROLL, SB_BOTTOM, 0);
    int position = bar().nPos;
    ASSERT_GT(position, 0);

    Show(Queues(name, 41));
    ASSERT_EQ(Lb(LB_GETCOUNT), 41);
    EXPECT_EQ(bar().nMax, before.nMax);
    EXPECT_EQ(bar().nPos, position);
}

TEST_F(ListWindows, SortingByATitleReordersTheListAndKeepsTheCaretEntry) {
    auto queues = Queues("Q.", 5);
    for (size_t i = 0; i < queues.size(); ++i)
        queues[i].first = std::string("Q.") + char('A' + i);
    for (size_t i = 0; i < queues.size(); ++i)
        queues[i].second = int(10 - i); // depths in the reverse order of the names
    Show(queues);
    Lb(LB_SETCARETINDEX, 1);
    Lb(LB_SELITEMRANGE, TRUE, MAKELPARAM(1, 1));
    uint32_t savedPo3 = AppOptions.po3;
    AppOptions.po3 |= PO3_REPOSITION_ON_SORT;
    PCFSortColumn(&list.dialog, columns.Index(TestColumns::DEPTH)); // descending first
    EXPECT_EQ(NameAt(0), "Q.A");
    PCFSortColumn(&list.dialog, columns.Index(TestColumns::DEPTH)); // then ascending
    EXPECT_EQ(NameAt(0), "Q.E");
    EXPECT_EQ(NameAt(Lb(LB_GETCARETINDEX)), "Q.B") << "the caret stays on its entry";
    EXPECT_EQ(Selected(), (std::vector<int>{3}));
    ListColumnCopy* c = PCFAreaColumns(list.dialog.sideA.currentArea);
    EXPECT_EQ(c[columns.Index(TestColumns::NAME)].columnWord & 0x4C, 0x40)
        << "the name column is now the second key";
    AppOptions.po3 = savedPo3;
}

// Rows and cells are taken from the last update only where the bytes did not change: each step
// below gives the same keys, digests and column widths as rows made without the memo, and a
// changed value shows in its column's width.
TEST_F(ListWindows, RowsOfUnchangedEntriesAreTakenFromTheLastUpdate) {
    const int name = columns.Index(TestColumns::NAME), depth = columns.Index(TestColumns::DEPTH);
    PCFTextMeasure narrow, wide;
    for (int i = 0; i < 256; ++i) {
        narrow.widths[i] = 7;
        wide.widths[i] = 11;
    }
    const PCFTextMeasure* measure = &narrow;
    auto depthOfFirst = [&](int32_t value) { // changes the first entry where it lies
        ListArea* area = list.dialog.sideA.currentArea;
        ListFieldView v;
        ASSERT_TRUE(PCFEntryField(area, PCFAreaFirstEntry(area), depth, &v));
        ASSERT_EQ(v.fieldType, PCF_FT_INTEGER);
        std::memcpy(v.field + v.size - 4, &value, 4);
    };
    auto five = Queues("Q.", 5);
    struct Step {
        const char* what;
        std::function<void()> change;
        int depthChars; // the depth column's widest value afterwards
    } steps[] = {
        {"the first list", [&] { Show(five); }, 1},
        {"nothing changed", [&] { Show(five); }, 1},
        {"a deeper queue",
         [&] {
             five[2].second = 1234567;
             Show(five);
         },
         7},
        {"a renamed queue",
         [&] {
             five[0].first = "Z.00";
             Show(five);
         },
         7},
        {"the widest value gone",
         [&] {
             five[2].second = 12;
             Show(five);
         },
         2},
        {"a value changed where it lies", [&] { depthOfFirst(123456); }, 6},
        {"wider characters", [&] { measure = &wide; }, 6},
        {"sorted by depth, descending",
         [&] {
             PCFAreaColumns(list.dialog.sideA.currentArea)[name].columnWord &= ~COL_SORT_UP;
             PCFAreaColumns(list.dialog.sideA.currentArea)[depth].columnWord |= COL_SORT_DOWN;
         },
         6},
    };
    PCFRowMemo memo;
    PCFListRows rows, plain;
    for (const Step& step : steps) {
        step.change();
        ListArea* area = list.dialog.sideA.currentArea;
        ASSERT_NE(area, nullptr) << step.what;
        PCFBuildListRows(&list.dialog, measure, nullptr, -1, &rows, &memo);
        std::vector<ListColumnWidth> widths(PCFAreaWidths(area),
                                            PCFAreaWidths(area) + area->columns);
        PCFBuildListRows(&list.dialog, measure, nullptr, -1, &plain, nullptr);
        EXPECT_EQ(rows.keys, plain.keys) << step.what;
        ASSERT_EQ(rows.size(), plain.size()) << step.what;
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows.rows[i].entry, plain.rows[i].entry) << step.what << ", row " << i;
            EXPECT_EQ(rows.rows[i].content, plain.rows[i].content) << step.what << ", row " << i;
        }
        for (int c = 0; c < area->columns; ++c) {
            ListColumnWidth w = PCFAreaWidths(area)[c];
            EXPECT_EQ(widths[size_t(c)].chars, w.chars) << step.what << ", column " << c;
            EXPECT_EQ(widths[size_t(c)].screen, w.screen) << step.what << ", column " << c;
        }
        EXPECT_EQ(widths[size_t(depth)].chars, step.depthChars) << step.what;
        EXPECT_EQ(widths[size_t(depth)].screen, step.depthChars * measure->widths['0'])
            << step.what;
    }
    EXPECT_EQ(FieldText(list.dialog.sideA.currentArea, rows.rows[0].entry, name), "Z.00")
        << "the deepest queue first";
}

// The area a refresh replaced serves the replies of the next one when it is large enough.
TEST_F(ListWindows, TheAreaARefreshReplacedTakesTheNextReplies) {
    DialogSide& side = list.dialog.sideA;
    Show(Queues("Q.", 40));
    ListArea* first = side.currentArea;
    EXPECT_EQ(side.spareArea, nullptr);
    Show(Queues("Q.", 40));
    EXPECT_EQ(side.spareArea, first) << "kept, not freed";
    Show(Queues("R.", 40));
    EXPECT_EQ(side.currentArea, first) << "taken again";
    EXPECT_NE(side.spareArea, first);
    ASSERT_EQ(Lb(LB_GETCOUNT), 40);
    EXPECT_EQ(NameAt(39), "R.39");
    EXPECT_EQ(side.currentArea->count, 40);

    auto* small = static_cast<ListArea*>(CSGetMem(1024));
    ASSERT_NE(small, nullptr);
    std::memset(small, 0, 1024);
    small->allocated = 1024;
    PCFReleaseSideArea(&side, small); // too small for the next replies: a new area is taken
    Show(Queues("S.", 40));
    EXPECT_NE(side.currentArea, small);
    EXPECT_NE(side.spareArea, small);
    ASSERT_EQ(Lb(LB_GETCOUNT), 40);
    EXPECT_EQ(NameAt(0), "S.00");
}

TEST_F(ListWindows, HideSystemObjectsAndEmptyColumns) {
    Show({{"SYSTEM.DEFAULT.LOCAL.QUEUE", 1}, {"SYSTEMX.Q", 2}, {"APP.Q", 3}});
    EXPECT_EQ(Lb(LB_GETCOUNT), 3);
    // The command engine's "build silently" bit of the mode word is not the option.
    list.dialog.flags |= 0x40;
    PCFUpdateList(nullptr, nullptr, &list.dialog, 0, 1, nullptr);
    EXPECT_EQ(Lb(LB_GETCOUNT), 3);
    list.dialog.flags &= ~0x40u;
    // The option is a bit of the second flags word, the one the kind's settings keep as "nosys".
    list.dialog.exportFlags |= DX_HIDE_SYSTEM;
    PCFUpdateList(nullptr, nullptr, &list.dialog, 0, 1, nullptr);
    ASSERT_EQ(Lb(LB_GETCOUNT), 2);
    EXPECT_EQ(NameAt(0), "APP.Q");
    EXPECT_EQ(NameAt(1), "SYSTEMX.Q");
    EXPECT_EQ(list.dialog.entryCount, 3);
    EXPECT_EQ(list.dialog.shownCount, 2);
    ListArea* area = list.dialog.sideA.currentArea;
    EXPECT_EQ(PCFAreaWidths(area)[columns.Index(TestColumns::DESC)].screen, 0)
        << "a column without values has no width";
    EXPECT_FALSE(PCFAreaColumns(area)[columns.Index(TestColumns::DESC)].columnWord & COL_SHOWN);
    EXPECT_GT(PCFAreaSizes(area)[columns.Index(TestColumns::NAME)].screen, 0);
    EXPECT_GT(list.dialog.columnsWidth, 0);
}

// A filter that lets every entry through and makes the one named Q.HOT flash.
bool FlashHot(DialogWords*, ListArea* area, ListEntry* entry, DialogSide*, int32_t) {
    if (FieldText(area, entry, 0) == "Q.HOT") entry->flags |= LE_FLASH;
    return true;
}

TEST_F(ListWindows, AlarmAndFlashMarksFollowTheList) {
    // A list update lowers the alarm it clears: the program's alarm count goes with it.
    Show({{"Q.HOT", 1}, {"Q.COLD", 2}});
    list.dialog.state |= 0x80;
    AlarmDialogCount = 1;
    PCFUpdateList(nullptr, nullptr, &list.dialog, 0, 1, nullptr);
    EXPECT_FALSE(list.dialog.state & 0x80);
    EXPECT_EQ(AlarmDialogCount, 0);
    PCFUpdateList(nullptr, nullptr, &list.dialog, 0, 1, nullptr);
    EXPECT_EQ(AlarmDialogCount, 0) << "never below 0";
    // A flashing entry marks the dialog and asks the main window's timer to blink.
    PCFListFilterHooks saved = PCFListFilter;
    PCFListFilter = {};
    PCFListFilter.shows = FlashHot;
    FlashPending = 0;
    PCFUpdateList(nullptr, nullptr, &list.dialog, 0, 1, nullptr);
    EXPECT_TRUE(list.dialog.flags & DIALOG_SHOWS_ALARM);
    EXPECT_EQ(FlashPending, 1);
    PCFListFilter = saved;
    PCFUpdateList(nullptr, nullptr, &list.dialog, 0, 1, nullptr);
    EXPECT_FALSE(list.dialog.flags & DIALOG_SHOWS_ALARM) << "nothing flashes any more";
    FlashPending = 0;
}

// The name an entry's name position points at.
std::string NameAtPosition(ListEntry* e) {
    if (!e->namePosition) return "<none>";
    const uint8_t* field = reinterpret_cast<uint8_t*>(e) + e->namePosition;
    uint16_t n;
    std::memcpy(&n, field + 2, 2);
    return std::string(reinterpret_cast<const char*>(field + 12), n);
}

std::vector<int32_t> AreaOrder(ListArea* area) {
    std::vector<int32_t> ids;
    for (int i = 0; i < area->columns; ++i)
        ids.push_back(PCFAreaColumns(area)[i].attribute->parameterId);
    return ids;
}

TEST_F(ListWindows, ADraggedColumnMovesWithItsValuesAndBecomesTheDialogsList) {
    using C = TestColumns;
    struct Row {
        int32_t moved, onto;
        std::vector<int32_t> first; // the order of the first columns after the move
    };
    const Row rows[] = {
        {C::NAME, C::DEPTH, {C::DEPTH, C::NAME, C::TYPE}}, // onto its neighbour: the two swap
        {C::NAME, C::TYPE, {C::DEPTH, C::NAME, C::TYPE}},  // further right: just before it
        {C::TYPE, C::NAME, {C::TYPE, C::NAME, C::DEPTH}},  // to the left: before it
        {C::DEPTH, C::NAMES, {C::NAME, C::TYPE, C::DESC, C::DEPTH, C::NAMES}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.moved);
        if (list.dialog.sideA.columnsOwned) CSFreeMem(list.dialog.sideA.columns);
        list.dialog.sideA.columns = columns.columns.data();
        list.dialog.sideA.columnsOwned = 0;
        Show({{"Q.ONE", 11}, {"Q.TWO", 22}, {"SYSTEM.Q", 33}});
        ListArea* area = list.dialog.sideA.currentArea;
        ASSERT_NE(area, nullptr);
        ListColumnSize depthSize = PCFAreaSizes(area)[columns.Index(C::DEPTH)];
        int from = -1, onto = -1;
        for (int i = 0; i < area->columns; ++i) {
            if (PCFAreaColumns(area)[i].attribute->parameterId == row.moved) from = i;
            if (PCFAreaColumns(area)[i].attribute->parameterId == row.onto) onto = i;
        }
        ListColumn* moved = nullptr;
        ASSERT_TRUE(PCFMoveColumns(&list.dialog, from, onto, &moved));
        ASSERT_NE(moved, nullptr);
        std::vector<int32_t> order = AreaOrder(area);
        ASSERT_GE(order.size(), row.first.size());
        EXPECT_EQ(std::vector<int32_t>(order.begin(), order.begin() + long(row.first.size())),
                  row.first);
        int name = -1, depth = -1;
        for (int i = 0; i < area->columns; ++i) {
            if (order[size_t(i)] == C::NAME) name = i;
            if (order[size_t(i)] == C::DEPTH) depth = i;
        }
        std::map<std::string, int32_t> values;
        for (ListEntry* e : Entries(area)) {
            values[FieldText(area, e, name)] = FieldInt(area, e, depth);
            EXPECT_EQ(NameAtPosition(e), FieldText(area, e, name));
        }
        EXPECT_EQ(values,
                  (std::map<std::string, int32_t>{{"Q.ONE", 11}, {"Q.TWO", 22}, {"SYSTEM.Q", 33}}));
        EXPECT_EQ(PCFAreaSizes(area)[depth].screen, depthSize.screen) << "the width moves along";
        // The column list handed back is the new order (applied by the title window).
        for (int i = 0; i < area->columns; ++i)
            EXPECT_EQ(moved[i].attribute->parameterId, order[size_t(i)]);
        EXPECT_EQ(moved[area->columns].attribute, nullptr);
        EXPECT_TRUE(PCFSameColumns(area, moved));
        CSFreeMem(moved);
        // The system queue is still known by its name once moved.
        list.dialog.exportFlags |= DX_HIDE_SYSTEM;
        PCFUpdateList(nullptr, nullptr, &list.dialog, 0, 1, nullptr);
        EXPECT_EQ(Lb(LB_GETCOUNT), 2);
        list.dialog.exportFlags &= ~DX_HIDE_SYSTEM;
    }
    if (list.dialog.sideA.columnsOwned) CSFreeMem(list.dialog.sideA.columns);
    list.dialog.sideA.columns = columns.columns.data();
    list.dialog.sideA.columnsOwned = 0;
}

TEST_F(ListWindows, ANewColumnListRebuildsTheShownAreaAndAsksForWhatIsMissing) {
    using C = TestColumns;
    Show({{"Q.ONE", 11}, {"Q.TWO", 22}});
    ListArea* area = list.dialog.sideA.currentArea;
    ASSERT_NE(area, nullptr);
    bool missing = false;
    EXPECT_EQ(PCFRebuildArea(area, columns.columns.data(), &missing), nullptr)
        << "the same columns need no rebuild";
    AttributeDef extra = columns.depth;
    extra.parameterId = 7100;
    auto* fresh = static_cast<ListColumn*>(CSGetMem(sizeof(ListColumn) * 4));
    fresh[0] = {&columns.depth, COL_CHOSEN};
    fresh[1] = {&columns.name, COL_CHOSEN | COL_SORT_UP};
    fresh[2] = {&extra, COL_CHOSEN};
    fresh[3] = {nullptr, 0};
    list.dialog.sideA.columns = fresh;
    list.dialog.sideA.columnsOwned = 1;
    MSG m;
    while (PeekMessageA(&m, list.window, WM_COMMAND, WM_COMMAND, PM_REMOVE)) {
    }
    PCFRebuildSideAreas(&list.dialog, 1);
    area = list.dialog.sideA.currentArea;
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(AreaOrder(area), (std::vector<int32_t>{C::DEPTH, C::NAME, 7100}));
    std::map<std::string, int32_t> values;
    for (ListEntry* e : Entries(area)) {
        values[FieldText(area, e, 1)] = FieldInt(area, e, 0);
        EXPECT_EQ(NameAtPosition(e), FieldText(area, e, 1));
        EXPECT_EQ(FieldState(area, e, 2), LF_NOT_RECEIVED);
    }
    EXPECT_EQ(values, (std::map<std::string, int32_t>{{"Q.ONE", 11}, {"Q.TWO", 22}}));
    EXPECT_EQ(Lb(LB_GETCOUNT), 2);
    EXPECT_TRUE(PeekMessageA(&m, list.window, WM_COMMAND, WM_COMMAND, PM_REMOVE) &&
                LOWORD(m.wParam) == 1)
        << "a refresh fetches the new column";
    list.dialog.sideA.columns = columns.columns.data();
    list.dialog.sideA.columnsOwned = 0;
    CSFreeMem(fresh);
}

class StatusLines : public ::testing::Test {
  protected:
    TestColumns columns;
    TestListDialog list{columns.columns};
    HostWindow host{400, 300};
    static uint32_t now;
    static uint32_t Clock() { return now; }

    void SetUp() override {
        GuiThreadId = GetCurrentThreadId();
        list.dialog.statusWindow =
            CreateWindowA("COMBOBOX", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, 0, 0, 300, 200,
                          host.hwnd(), nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(list.dialog.statusWindow, nullptr);
        PCFStatusClock = Clock;
    }
    void TearDown() override { DestroyWindow(list.dialog.statusWindow); }
    std::string Shown() {
        char text[800];
        GetWindowTextA(list.dialog.statusWindow, text, sizeof(text));
        return text;
    }
    LRESULT History() { return SendMessageA(list.dialog.statusWindow, CB_GETCOUNT, 0, 0); }
};
uint32_t StatusLines::now = 1000;

TEST_F(StatusLines, HistoryKeepsThirtyDistinctTexts) {
    PCFSetStatus(&list.dialog, "Queue 'A' not found", nullptr, 5);
    PCFSetStatus(&list.dialog, "Queue 'A' not found", nullptr, 5);
    EXPECT_EQ(History(), 1) << "the same text twice in a row is entered once";
    for (int i = 0; i < 30; ++i)
        PCFSetStatus(&list.dialog, ("error " + std::to_string(i)).c_str(), nullptr, 1);
    EXPECT_EQ(History(), 30);
    char last[100];
    SendMessageA(list.dialog.statusWindow, CB_GETLBTEXT, 29, reinterpret_cast<LPARAM>(last));
    EXPECT_STREQ(last, "error 0") << "the 31st text pushed out the oldest";
    EXPECT_EQ(Shown(), "error 29");
}

TEST_F(StatusLines, LevelsDecideWhatStaysShownAndAlertsAreSpaced) {
    PCFSetStatus(&list.dialog, "Refreshed", nullptr, 0x21);
    PCFSetStatus(&list.dialog, "informational", nullptr, 0x10);
    PCFSetStatus(&list.dialog, "", nullptr, 0);
    EXPECT_EQ(Shown(), "Refreshed");
    PCFSetStatus(&list.dialog, "Command failed", nullptr, 5);
    EXPECT_EQ(Shown(), "Command failed");
    list.dialog.lastAlertTime = 0;
    uint32_t first = 0;
    for (int i = 0; i < 10; ++i, now += 90) {
        PCFSetStatus(&list.dialog, "error", nullptr, 4);
        if (i == 0) first = list.dialog.lastAlertTime;
        EXPECT_EQ(list.dialog.lastAlertTime, first) << "one alert within the second";
    }
    now += 2000;
    PCFSetStatus(&list.dialog, "error", nullptr, 4);
    EXPECT_EQ(list.dialog.lastAlertTime, now);
    PCFSetStatus(&list.dialog, "temporary", nullptr, 2);
    EXPECT_TRUE(list.dialog.state & 0x20000);
}

// Texts set on another thread arrive as posted copies; the window applies them on its own.
TEST_F(StatusLines, TextsFromOtherThreadsArePostedToTheWindow) {
    list.dialog.state |= 0x2; // hidden until the first status text
    std::thread reader([&] {
        PCFShowStatus(&list.dialog, "No response from Command Server", nullptr, 5);
        PCFSetDialogTitle(&list.dialog, " waiting...");
    });
    reader.join();
    EXPECT_EQ(Shown(), "") << "nothing is touched off the window's thread";
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, list.window, UM_PCF_SET_STATUS, UM_PCF_SET_STATUS, PM_REMOVE));
    PCFPostedStatus(&list.dialog, m.wParam, m.lParam);
    EXPECT_EQ(Shown(), "No response from Command Server");
    EXPECT_FALSE(list.dialog.state & 0x2) << "the dialog is shown with its first status";
    ASSERT_TRUE(PeekMessageA(&m, list.window, UM_PCF_SET_TITLE, UM_PCF_SET_TITLE, PM_REMOVE));
    PCFPostedTitle(&list.dialog, m.lParam);
    char title[200];
    GetWindowTextA(list.window, title, sizeof(title));
    EXPECT_STREQ(title, "QM1/Queue List waiting...");
}

// A reply thread that completes a list and reports on it while the window's thread holds the
// reply lock (and handles no message) finishes: nothing it does waits for the window's thread.
struct ReplyWork {
    TestListDialog* list;
    std::vector<uint8_t>* message;
};

DWORD WINAPI ReplyThread(LPVOID p) {
    auto* w = static_cast<ReplyWork*>(p);
    DialogWords* d = &w->list->dialog;
    PCFAddToListArea(d, &d->sideA, nullptr, w->message->data(),
                     static_cast<int32_t>(w->message->size()));
    PCFShowStatus(d, "Listed", nullptr, 0x43);
    PCFSetDialogTitle(d, "");
    return 0;
}

TEST_F(StatusLines, AReplyThreadNeverWaitsForTheWindowThread) {
    ReplyBuilder r;
    r.String(TestColumns::NAME, "Q.ONE", 48);
    std::vector<uint8_t> m = r.Message();
    list.dialog.sideA.requestSequence++;
    CSLock(CS_LOCK_REPLIES);
    ReplyWork work{&list, &m};
    HANDLE reader = CreateThread(nullptr, 0, ReplyThread, &work, 0, nullptr);
    ASSERT_NE(reader, nullptr);
    DWORD waited = WaitForSingleObject(reader, 20000);
    CSUnlock(CS_LOCK_REPLIES);
    EXPECT_EQ(waited, WAIT_OBJECT_0);
    CloseHandle(reader);
    ListArea* area = list.TakePostedArea();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->count, 1);
    CSFreeMem(area);
    MSG msg;
    EXPECT_TRUE(PeekMessageA(&msg, list.window, UM_PCF_SET_STATUS, UM_PCF_SET_STATUS, PM_REMOVE));
    PCFPostedStatus(&list.dialog, msg.wParam, msg.lParam);
    EXPECT_EQ(Shown(), "Listed");
    EXPECT_TRUE(PeekMessageA(&msg, list.window, UM_PCF_SET_TITLE, UM_PCF_SET_TITLE, PM_REMOVE));
    PCFPostedTitle(&list.dialog, msg.lParam);
}

} // namespace
