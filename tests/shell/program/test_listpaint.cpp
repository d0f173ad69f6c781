// List painting: the colour decisions, lowlight, cell edges and string-list texts as tables, and
// entries of a real list area painted into a bitmap and read back by pixel: the list's, the
// stripe's and the selection's colours, an entry's own colours, a flashing entry with the phase,
// the status lights and the rule line.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <vector>

#include "colourtab.h"
#include "cssettings.h"
#include "dlgwin.h"
#include "listcols.h"
#include "listctl.h"
#include "listpaint.h"
#include "listtest.h"
#include "prf.h"
#include "shelltest.h"
#include "winharness.h"

namespace {

// Holds the colours the tests expect. The first colour test hands this table straight to
// PCFEntryColours, while the ListPainting fixture copies it into the program's own ColourTable, so
// a pixel read back from a bitmap or window can be compared with a slot here. The tests before the
// fixture check single decisions row by row with no window; those on the fixture send replies
// through the list update, paint the entries and read pixels. FillTable has to run before anything
// reads it.
COLORREF Table[COLOUR_COUNT];

void FillTable() {
    // Each slot first gets a grey made from its own index, so a painter that picks a wrong slot
    // shows a colour that names it: slot 9 gives RGB(9, 9, 9). The slots the pixel tests look for
    // are then overwritten with distinct colours.
    for (int i = 0; i < COLOUR_COUNT; i++)
        Table[i] = RGB(i, i, i);
    Table[PAINT_LIST_BACKGROUND] = RGB(250, 250, 240);
    Table[PAINT_LIST_FOREGROUND] = RGB(10, 20, 30);
    Table[PAINT_SELECT_BACKGROUND] = RGB(0, 0, 160);
    Table[PAINT_SELECT_FOREGROUND] = RGB(255, 255, 0);
    Table[PAINT_STRIPE_BACKGROUND] = RGB(220, 235, 220);
    Table[PAINT_LOWLIGHT_FOREGROUND] = RGB(128, 128, 128);
}

// An entry's own colours win over both selection and stripe, and the stripe applies to odd items
// only, and only when striping is on. A selected entry with its own colours still yields text
// 1,2,3 on 4,5,6 here, because the swap for selection happens later, in PCFCellColours.
TEST(ListPaintColours, EntryColoursByOwnColoursSelectionAndStripes) {
    FillTable();
    const COLORREF own = RGB(1, 2, 3), ownBack = RGB(4, 5, 6);
    ListEntry plain{}, coloured{};
    coloured.flags = LE_TEXT_COLOUR | LE_BACK_COLOUR;
    coloured.textColour = own;
    coloured.backColour = ownBack;
    struct Case {
        const ListEntry* entry;
        bool selected;
        int item;
        bool striped;
        COLORREF text, back;
    } cases[] = {
        {&plain, false, 0, true, Table[8], Table[7]},
        {&plain, false, 1, true, Table[8], Table[33]},
        {&plain, false, 1, false, Table[8], Table[7]},
        {&plain, true, 1, true, Table[31], Table[32]}, // swapped back by the cell painter
        {&coloured, false, 1, true, own, ownBack},
        {&coloured, true, 0, false, own, ownBack},
    };
    for (const Case& c : cases) {
        PCFColourPair p = PCFEntryColours(c.entry, c.selected, c.item, c.striped, Table);
        // The item number and the selected flag are printed after a failure to tell which row it
        // was, for instance "11" for item 1 selected.
        EXPECT_EQ(p.text, c.text) << c.item << c.selected;
        EXPECT_EQ(p.back, c.back) << c.item << c.selected;
    }
}

// The `own` flag gates both the cell's own colours and its own flashing: with it false,
// LF_TEXT_COLOUR, LF_BACK_COLOUR and LF_FLASH change nothing. A flashing value inside a flashing
// entry with the phase on is expected as T on B, as if the two swaps cancel. A value not received
// keeps its text colour but gets a white background.
TEST(ListPaintColours, CellColoursFlashSelectionLowlightAndNotReceived) {
    const COLORREF T = RGB(1, 1, 1), B = RGB(2, 2, 2), CT = RGB(3, 3, 3), CB = RGB(4, 4, 4),
                   L = RGB(5, 5, 5), W = RGB(255, 255, 255);
    struct Case {
        bool own;
        uint16_t state;
        bool entryFlashes, phase, selected, lowlight;
        COLORREF text, back;
    } cases[] = {
        {true, LF_PRESENT, false, false, false, false, T, B},
        {true, LF_TEXT_COLOUR | LF_BACK_COLOUR, false, false, false, false, CT, CB},
        {false, LF_TEXT_COLOUR | LF_BACK_COLOUR, false, false, false, false, T, B},
        {false, LF_PRESENT, true, true, false, false, B, T},  // a flashing entry, phase on
        {false, LF_PRESENT, true, false, false, false, T, B}, // and off
        {true, LF_FLASH, false, true, false, false, B, T},    // a flashing value
        {true, LF_FLASH, true, true, false, false, T, B},     // in a flashing entry
        {false, LF_FLASH, false, true, false, false, T, B},   // a type without own flashing
        {true, LF_PRESENT, false, false, true, false, B, T},  // selected: the pair swaps
        {true, LF_PRESENT, false, false, false, true, L, B},
        {true, LF_NOT_RECEIVED, false, false, false, false, T, W},
    };
    for (const Case& c : cases) {
        PCFCellLook look{};
        look.entry = {T, B};
        look.ownColours = c.own;
        look.state = c.state;
        look.cellText = CT;
        look.cellBack = CB;
        look.entryFlashes = c.entryFlashes;
        look.phase = c.phase;
        look.selected = c.selected;
        look.lowlight = c.lowlight;
        look.lowlightColour = L;
        PCFColourPair p = PCFCellColours(look);
        // The distance of `c` from the start of the array is the row's index, so a failure names
        // the row counted from 0.
        EXPECT_EQ(p.text, c.text) << &c - cases;
        EXPECT_EQ(p.back, c.back) << &c - cases;
    }
}

// Lowlighting needs one of the two comparison options, and a difference of the matching kind turns
// it off. With 0x4000, the value's 0x4 bit counts as a difference in an entry marked LE_DIFFERS;
// with 0x400000 it is LF_DIFFERS_DEFAULT that keeps the value normal. The column bit 0x400 and the
// option 0x800000 each overrule 0x4000.
TEST(ListPaintColours, Lowlight) {
    struct Case {
        uint32_t options;
        uint16_t column, state, entryFlags;
        bool lowlight;
    } cases[] = {
        {0, 0, 0, 0, false},
        {0x4000, 0, 0, 0, true},             // every value of an entry that does not differ
        {0x4000, 0, 0, LE_DIFFERS, true},    // a value that does not differ
        {0x4000, 0, 0x4, LE_DIFFERS, false}, // a value that differs
        {0x4000, 0x400, 0, 0, false},        // a column kept out of lowlighting
        {0x400000, 0, 0, 0, true},           // the same as the default object
        {0x400000, 0, LF_DIFFERS_DEFAULT, 0, false},
        {0x800000 | 0x4000, 0, 0, 0, false}, // "Display difference from default" only shows them
    };
    for (const Case& c : cases)
        EXPECT_EQ(PCFCellLowlight(c.options, c.column, c.state, c.entryFlags), c.lowlight)
            << &c - cases;
}

// A selected entry draws only the outer sides of its block: the top when the entry above is not
// selected, the bottom when the one below is not. The middle of three therefore draws nothing. An
// unselected entry under a block takes its line style's sides plus BF_TOP, so half lines become
// right, bottom and top.
TEST(ListPaintEdges, LineStylesAndTheRaisedSelectionBlock) {
    struct Case {
        uint32_t po2;
        bool selected, above, below;
        bool drawn;
        UINT edge, flags;
    } cases[] = {
        {0, false, false, false, false, 0, 0},
        {PO2_LINES_RAISED, false, false, false, true, EDGE_RAISED, BF_RECT},
        {PO2_LINES_SUNKEN | PO2_LINES_HALF, false, false, false, true, EDGE_SUNKEN,
         BF_RIGHT | BF_BOTTOM},
        {PO2_LINES_ETCHED | PO2_LINES_SOFTER, false, false, false, true, EDGE_ETCHED,
         BF_RECT | BF_SOFT},
        {PO2_LINES_FLAT, false, false, false, true, EDGE_ETCHED, BF_RECT | BF_FLAT},
        {PO2_LINES_ONE_DIMENSIONAL, false, false, false, true, EDGE_ETCHED, BF_RECT | BF_MONO},
        {PO2_LINES_BUMP, false, false, false, true, EDGE_BUMP, BF_RECT},
        // Three selected entries in a row: the top on the first, the bottom on the last only.
        {PO2_3D_SELECTION, true, false, true, true, EDGE_RAISED, BF_TOP},
        {PO2_3D_SELECTION, true, true, true, false, EDGE_RAISED, 0},
        {PO2_3D_SELECTION, true, true, false, true, EDGE_RAISED, BF_BOTTOM},
        // Below the block an unselected entry adds the top side; without a style, no edges.
        {PO2_3D_SELECTION | PO2_LINES_ETCHED | PO2_LINES_HALF, false, true, false, true,
         EDGE_ETCHED, BF_RIGHT | BF_BOTTOM | BF_TOP},
        {PO2_3D_SELECTION, false, true, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        // The start value 99 is no expected result, so an output left unset shows up in a drawn
        // case. For cases that draw nothing the two outputs are not compared, and the edge and
        // flags in those rows do not matter.
        UINT edge = 99, flags = 99;
        EXPECT_EQ(PCFCellEdge(c.po2, c.selected, c.above, c.below, &edge, &flags), c.drawn)
            << &c - cases;
        if (c.drawn) {
            EXPECT_EQ(edge, c.edge) << &c - cases;
            EXPECT_EQ(flags, c.flags) << &c - cases;
        }
    }
}

// With `multi` the items are joined by commas; without it only the first is shown, with a "+" when
// another follows. A separator at the end starts no further item, so "ALPHA" plus a separator
// gives "ALPHA" both ways, with neither a trailing comma nor a "+".
TEST(ListPaintText, StringListsJoinedOrCut) {
    const std::string three =
        std::string("ALPHA") + LIST_ITEM_SEPARATOR + "BETA" + LIST_ITEM_SEPARATOR + "GAMMA";
    const std::string one = std::string("ALPHA") + LIST_ITEM_SEPARATOR;
    struct Case {
        std::string text;
        bool separated, multi;
        const char* shown;
    } cases[] = {
        {three, true, true, "ALPHA,BETA,GAMMA"},
        {three, true, false, "ALPHA+"},
        {one, true, true, "ALPHA"},
        {one, true, false, "ALPHA"},
        {"PLAIN", false, false, "PLAIN"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            PCFStringListText(c.text.data(), static_cast<int>(c.text.size()), c.separated, c.multi),
            c.shown);
}

// Entries of a real list area painted into a bitmap.
class ListPainting : public ::testing::Test {
  protected:
    // The parameter id ties the Status column to the values in the replies: SetUp gives it to the
    // attribute and Show sends its integers under it. It must differ from the ids of the other
    // columns.
    static constexpr int32_t STATUS = 7010;
    // The columns keep pointers to these definitions, so they must live as long as the list. Being
    // members, they are destroyed only after TearDown has deleted it.
    AttributeDef name{}, depth{}, status{};
    std::vector<ListColumn> columns;
    TestListDialog* list = nullptr;
    winharness::HostWindow host{400, 300};
    ColourEntry saved[COLOUR_COUNT];
    AppOptionWords savedOptions{};
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    static constexpr int WIDTH = 400, ROW = 18;

    void SetUp() override {
        GuiThreadId = GetCurrentThreadId();
        auto attribute = [](AttributeDef& a, int32_t id, int16_t type, const char* label) {
            a.label = a.columnTitle = a.keyword = label;
            a.parameterId = id;
            a.fieldType = type;
            a.maximum = 48;
        };
        attribute(name, TestColumns::NAME, 5, "Queue Name");
        attribute(depth, TestColumns::DEPTH, 1, "Depth");
        attribute(status, STATUS, 20, "Status");
        // This order fixes the column numbers the tests use: 0 is the status with its light, 1 the
        // name and 2 the depth. CellLeft(0) and the probe of column 2 in Back depend on it.
        for (AttributeDef* a : {&status, &name, &depth})
            columns.push_back({a, COL_CHOSEN});
        columns.push_back({nullptr, 0});
        list = new TestListDialog(columns);
        list->dialog.listWindow = CreateTestSplitList(host.hwnd(), 240);
        list->dialog.charHeight = 15;
        list->dialog.columnUnit = 9;
        list->dialog.listWidth = WIDTH;
        // ColourTable and AppOptions belong to the whole program, so both are saved before they
        // are changed and TearDown puts them back; otherwise later tests would run with these
        // colours and options.
        memcpy(saved, ColourTable, sizeof(saved));
        FillTable();
        for (int i = 0; i < COLOUR_COUNT; i++)
            ColourTable[i].colour = Table[i];
        savedOptions = AppOptions;
        AppOptions.po = PO_STRIPED_LISTS;
        // No line style is on at the start, so no cell edge can cover the pixel that Back reads
        // near the cell's right side. Tests that want edges or rule lines switch them on
        // themselves.
        AppOptions.po2 = 0;
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        // The bitmap is made from the screen's context, not from `dc`: a new memory context holds
        // a monochrome bitmap of one pixel, and a bitmap compatible with that would lose the
        // colours.
        bitmap = CreateCompatibleBitmap(screen, WIDTH, ROW);
        ReleaseDC(nullptr, screen);
        // The context's first bitmap is kept because it must be selected again before the test's
        // own can be deleted or read with GetDIBits.
        previous = SelectObject(dc, bitmap);
        SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        BlinkPhase = 0;
        FlashPending = 0;
    }
    void TearDown() override {
        // The order matters: the bitmap has to leave the context before it is deleted, and the
        // list's areas and window are reached through `list`, so they go before it.
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
        memcpy(ColourTable, saved, sizeof(saved));
        AppOptions = savedOptions;
        PCFFreeListAreas(&list->dialog);
        DestroyWindow(list->dialog.listWindow);
        delete list;
        BlinkPhase = 0;
    }
    // Queues with their status values, shown by the list update.
    std::vector<ListEntry*> Show(const std::vector<int>& statuses) {
        // One reply message is built for each status, and only the last is marked as the final
        // one. Queue i is named "Q." and i and has depth i, so Show({20, 30}) lists Q.0 with
        // status 20 and Q.1 with status 30.
        std::vector<std::vector<uint8_t>> messages;
        for (size_t i = 0; i < statuses.size(); ++i) {
            ReplyBuilder r;
            r.String(TestColumns::NAME, "Q." + std::to_string(i), 48)
                .Int(TestColumns::DEPTH, static_cast<int>(i))
                .Int(STATUS, statuses[i]);
            messages.push_back(r.Message(i + 1 == statuses.size()));
        }
        ListArea* area = list->Refresh(messages);
        EXPECT_NE(area, nullptr);
        PCFUpdateList(nullptr, area, &list->dialog, 0, 1, &list->dialog.sideA);
        std::vector<ListEntry*> entries;
        // The entries are read from the side's current area after the update, the same area
        // CellLeft and CellWidth take the column widths from. These helpers therefore need a Show
        // before them.
        for (ListEntry* e = PCFAreaFirstEntry(list->dialog.sideA.currentArea); e;
             e = PCFAreaNextEntry(list->dialog.sideA.currentArea, e))
            entries.push_back(e);
        return entries;
    }
    // Adds the screen widths of the columns to the left; column 0 starts at 0, and with widths 20,
    // 90 and 60 column 2 would start at 110.
    int CellLeft(int column) {
        int x = 0;
        for (int c = 0; c < column; c++)
            x += PCFAreaSizes(list->dialog.sideA.currentArea)[c].screen;
        return x;
    }
    int CellWidth(int column) {
        return PCFAreaSizes(list->dialog.sideA.currentArea)[column].screen;
    }
    // Calls the painter directly with a hand-made draw request, without going through a window.
    // `item` decides the stripe and need not be the entry's place in the list. The bitmap is not
    // cleared first, so what an earlier call painted stays wherever the painter does not draw.
    void Paint(ListEntry* entry, int item, UINT state) {
        DRAWITEMSTRUCT d{};
        d.CtlType = ODT_LISTBOX;
        d.CtlID = LIST_CHILD_ID;
        d.itemID = static_cast<UINT>(item);
        d.itemState = state;
        d.hDC = dc;
        d.rcItem = {0, 0, WIDTH, ROW};
        d.itemData = reinterpret_cast<ULONG_PTR>(entry);
        PCFPaintListEntry(&list->dialog, &d);
    }
    // A pixel of the depth cell away from its text.
    COLORREF Back() { return GetPixel(dc, CellLeft(2) + CellWidth(2) - 3, 1); }
};

TEST_F(ListPainting, EntriesTakeTheListStripeSelectionAndOwnColours) {
    std::vector<ListEntry*> e = Show({0, 0, 0, 0});
    ASSERT_EQ(e.size(), 4u);
    // Back reads 3 pixels in from the right edge of the depth cell, which needs a cell wide enough
    // to keep that pixel clear of the one-digit text.
    ASSERT_GT(CellWidth(2), 6);
    Paint(e[0], 0, 0);
    EXPECT_EQ(Back(), Table[PAINT_LIST_BACKGROUND]);
    EXPECT_EQ(GetPixel(dc, WIDTH - 1, 1), Table[PAINT_LIST_BACKGROUND]) << "right of the cells";
    Paint(e[1], 1, 0);
    EXPECT_EQ(Back(), Table[PAINT_STRIPE_BACKGROUND]) << "an odd item is striped";
    Paint(e[1], 1, LIST_ITEM_SELECTED);
    EXPECT_EQ(Back(), Table[PAINT_SELECT_BACKGROUND]) << "the selection regardless of stripes";
    e[2]->flags |= LE_BACK_COLOUR;
    e[2]->backColour = RGB(200, 0, 0);
    Paint(e[2], 2, 0);
    EXPECT_EQ(Back(), RGB(200, 0, 0)) << "the entry's own background";
    // Switched on only now so that the background checks above run without rule lines. The line is
    // looked for in the last pixel row, y 17 of 18.
    AppOptions.po |= PO_RULE_LINES;
    Paint(e[3], 3, 0);
    EXPECT_EQ(GetPixel(dc, 5, ROW - 1), Table[PAINT_SELECT_BACKGROUND]) << "the rule line";
}

TEST_F(ListPainting, AFlashingEntrySwapsItsColoursWithThePhaseAndAsksForTheTimer) {
    std::vector<ListEntry*> e = Show({0, 0});
    e[0]->flags |= LE_FLASH;
    // Painted with the phase off, the entry still has its normal colours, yet the painting itself
    // must raise FlashPending and the dialog's 0x200 flag; otherwise nothing would ask for the
    // first turn of the phase.
    Paint(e[0], 0, 0);
    EXPECT_EQ(Back(), Table[PAINT_LIST_BACKGROUND]);
    EXPECT_EQ(FlashPending, 1) << "the main window's timer turns the phase";
    EXPECT_TRUE(list->dialog.flags & 0x200);
    BlinkPhase = 1;
    Paint(e[0], 0, 0);
    EXPECT_EQ(Back(), Table[PAINT_LIST_FOREGROUND]) << "text and background swap";
    Paint(e[1], 1, 0);
    EXPECT_EQ(Back(), Table[PAINT_STRIPE_BACKGROUND]) << "an entry that does not flash";
}

TEST_F(ListPainting, StatusLightsAreSquaresAndTriangles) {
    std::vector<ListEntry*> e = Show({20, 30, 40, 0});
    struct Case {
        int item;
        bool lit;
    } cases[] = {{0, true}, {1, true}, {2, true}, {3, false}};
    for (const Case& c : cases) {
        // Each entry is painted as item 0 whatever its place, so the background is always the
        // list's and never the stripe's, and a dark centre can only come from a light.
        Paint(e[static_cast<size_t>(c.item)], 0, 0);
        COLORREF centre = GetPixel(dc, CellLeft(0) + 8, 8);
        // Comparing two truth values checks both directions: statuses 20, 30 and 40 must show the
        // foreground at the centre, and status 0 must not.
        EXPECT_EQ(centre == Table[PAINT_LIST_FOREGROUND], c.lit) << c.item;
        if (!c.lit) {
            EXPECT_EQ(centre, Table[PAINT_LIST_BACKGROUND]);
        }
    }
    // The square fills its corners, a triangle pointing right leaves the top right free.
    Paint(e[0], 0, 0);
    EXPECT_EQ(GetPixel(dc, CellLeft(0) + 11, 5), Table[PAINT_LIST_FOREGROUND]);
    Paint(e[1], 0, 0);
    EXPECT_NE(GetPixel(dc, CellLeft(0) + 11, 4), Table[PAINT_LIST_FOREGROUND]);
}

// A refresh that changes one value repaints that cell alone, one that lists one queue more
// that queue's row alone, and the list then shows what a repaint of the whole list shows.
TEST_F(ListPainting, ACellRepaintedAloneShowsWhatTheWholeListShows) {
    AppOptions.po |= PO_RULE_LINES;
    AppOptions.po2 = PO2_LINES_ETCHED | PO2_LINES_HALF | PO2_3D_SELECTION;
    // The host window receives the list's draw requests, and this hook passes them to the painter.
    // It uses `list`, which TearDown deletes while the host still exists, so the test clears the
    // hook at its end.
    host.hook = [this](UINT m, WPARAM, LPARAM lp, LRESULT* r) {
        if (m != WM_DRAWITEM) return false;
        PCFDrawListItem(&list->dialog, reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
        *r = TRUE;
        return true;
    };
    HWND w = list->dialog.listWindow;
    SetWindowPos(w, nullptr, 0, 0, WIDTH, 200, SWP_NOZORDER);
    HWND pane = nullptr; // the pane that shows the rows
    for (WPARAM i : {1, 2})
        if (HWND p = reinterpret_cast<HWND>(SendMessageA(w, UM_LB_GETLIST, i, 0));
            p && IsWindowVisible(p))
            pane = p;
    ASSERT_NE(pane, nullptr);
    // Copies the pane's whole client area, row by row, so comparing two results compares every
    // visible pixel. The pixels come from the window itself, so pending painting must be finished
    // first.
    auto shown = [pane] {
        RECT client;
        GetClientRect(pane, &client);
        std::vector<COLORREF> pixels;
        HDC c = GetDC(pane);
        for (int y = 0; y < client.bottom; y++)
            for (int x = 0; x < client.right; x++)
                pixels.push_back(GetPixel(c, x, y));
        ReleaseDC(pane, c);
        return pixels;
    };
    Show({20, 30, 40, 0, 20, 30});
    // Selects items 1 and 2 and puts the caret on item 1. The queue whose light changes next is
    // thus selected, at the top of the 3-D block and holding the caret, so a repaint of its cell
    // alone has to restore all of that.
    SendMessageA(w, LB_SELITEMRANGE, TRUE, MAKELPARAM(1, 2));
    SendMessageA(w, LB_SETCARETINDEX, 1, 0);
    RedrawWindow(pane, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    std::vector<COLORREF> before = shown();
    Show({20, 40, 40, 0, 20, 30}); // the light of the second queue turns
    RECT band{};
    // The pending area has to be read before UpdateWindow, which paints and empties it. FALSE
    // leaves the area unerased and still pending.
    ASSERT_TRUE(GetUpdateRect(pane, &band, FALSE));
    EXPECT_EQ(band.left, CellLeft(0));
    EXPECT_EQ(band.right, CellLeft(0) + CellWidth(0)) << "the status cell alone";
    UpdateWindow(pane);
    std::vector<COLORREF> after = shown();
    EXPECT_NE(after, before) << "the light changed";
    RedrawWindow(pane, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(shown(), after) << "as the whole list is painted";
    // One queue more rebuilds the list: its row is painted, and the caret's, not the others.
    Show({20, 40, 40, 0, 20, 30, 30});
    // A region is needed here rather than the bounding rectangle: the caret's row 1 and the new
    // row 6 are both pending, and a rectangle around them would also hold row 4, which must not be
    // repainted. GetUpdateRgn copies into an existing region, hence the empty one.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetUpdateRgn(pane, region, FALSE), NULLREGION);
    int h = list->dialog.listItemHeight;
    // Tests the middle of the seventh row; with a row height of 18 that is y 117, and the
    // unchanged fifth row below is tested at y 81.
    EXPECT_TRUE(PtInRegion(region, 5, 6 * h + h / 2)) << "the new row";
    EXPECT_FALSE(PtInRegion(region, 5, 4 * h + h / 2)) << "a row that shows the same";
    DeleteObject(region);
    UpdateWindow(pane);
    after = shown();
    RedrawWindow(pane, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(shown(), after) << "as the whole list is painted, after a rebuild";
    host.hook = nullptr;
}

TEST_F(ListPainting, AListWindowShowsColoursStripesSelectionAndLights) {
    AppOptions.po2 = PO2_LINES_ETCHED | PO2_LINES_HALF | PO2_3D_SELECTION;
    list->dialog.state |= PCF_TITLES_AUTO;
    std::vector<ListEntry*> e = Show({20, 30, 40, 0, 20, 30, 40, 0});
    // The entry with its own colours has status 0 and lies outside the selected items 5 and 6, so
    // its red appears as a background, not swapped into the text.
    e[3]->flags |= LE_BACK_COLOUR | LE_TEXT_COLOUR;
    e[3]->backColour = RGB(255, 0, 0);
    e[3]->textColour = RGB(255, 255, 255);
    host.hook = [this](UINT m, WPARAM, LPARAM lp, LRESULT* r) {
        // The title band is drawn through the same hook, as its message also carries a draw
        // request.
        if (m != WM_DRAWITEM && m != UM_LB_DRAWTITLE) return false;
        PCFDrawListItem(&list->dialog, reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
        *r = TRUE;
        return true;
    };
    HWND w = list->dialog.listWindow;
    SetWindowPos(w, nullptr, 0, 0, WIDTH, 200, SWP_NOZORDER);
    SendMessageA(w, LB_SELITEMRANGE, TRUE, MAKELPARAM(5, 6));
    RedrawWindow(host.hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    winharness::PumpMessages();
    // Read from the display: the split list's rows begin below its title band.
    RECT client;
    GetClientRect(w, &client);
    // This is the window's context and hides the fixture's `dc`, which belongs to the bitmap.
    HDC dc = GetDC(w);
    int lit = 0, own = 0;
    for (int y = 0; y < client.bottom; y++)
        for (int x = 0; x < client.right; x += 2) {
            // Every second column is enough, since the test only asks whether the two colours
            // appear at all.
            COLORREF c = GetPixel(dc, x, y);
            if (c == Table[PAINT_LIST_FOREGROUND]) lit++;
            if (c == RGB(255, 0, 0)) own++;
        }
    ReleaseDC(w, dc);
    EXPECT_GT(lit, 0) << "the lights and the texts in the list's foreground";
    EXPECT_GT(own, 0) << "the entry with its own colours";
    ShellShot(host.hwnd(), "list-lights");
    host.hook = nullptr;
}

// The row painter draws a row in passes (the backgrounds, the texts of one colour together, the
// edges); each cell drawn whole in turn must give the same pixels, whatever the row holds: texts
// cut by narrow cells, own cell colours, lowlight, values not received, the lights of both
// types, selection, the 3-D block, every line style, stripes, rule lines, the flash phase, a
// row painted in part, and fonts plain, bold and italic.
TEST_F(ListPainting, TheRowPainterPaintsWhatEachCellPaintedWholeInTurnPaints) {
    AttributeDef text{}, light{}, count{};
    auto attribute = [](AttributeDef& a, int32_t id, int16_t type, const char* label) {
        a.label = a.columnTitle = a.keyword = label;
        a.parameterId = id;
        a.fieldType = type;
        a.maximum = 48;
    };
    attribute(text, 7020, 4, "Description");
    attribute(light, 7021, 21, "Alert");
    attribute(count, 7022, 1, "Count");
    // The columns are numbered 0 status, 1 name, 2 alert, 3 description, 4 depth and 5 count; the
    // field changes and widths further down use these numbers.
    std::vector<ListColumn> wide = {{&status, COL_CHOSEN}, {&name, COL_CHOSEN},
                                    {&light, COL_CHOSEN},  {&text, COL_CHOSEN},
                                    {&depth, COL_CHOSEN},  {&count, COL_CHOSEN},
                                    {nullptr, 0}};
    TestListDialog rows(wide);
    // The window is only borrowed from the fixture's list, and TearDown destroys it.
    rows.dialog.listWindow = list->dialog.listWindow;
    rows.dialog.charHeight = 15;
    rows.dialog.columnUnit = 9;
    rows.dialog.listWidth = WIDTH;
    const char* names[] = {"Q.A", "APP.QUEUE.WITH.A.LONG.NAME.0001", "X", "SYSTEM.DEAD.LETTER"};
    const char* texts[] = {"", "some text jpgq", "WWWWWWWWWWWWWWWWWWWWWWWWWW", "a;b,c"};
    std::vector<std::vector<uint8_t>> messages;
    for (int i = 0; i < 4; ++i) {
        ReplyBuilder r;
        // The depths run -1000, 234, 1468 and 2702, so a negative number is painted too. Entry 2
        // gets no status, alert or description and entry 1 no count, which leaves cells without a
        // value in the reply.
        r.String(TestColumns::NAME, names[i], 48).Int(TestColumns::DEPTH, i * 1234 - 1000);
        if (i != 2) r.Int(STATUS, 20 + 10 * i).Int(7021, i).String(7020, texts[i], 48);
        if (i != 1) r.Int(7022, i * 7);
        messages.push_back(r.Message(i == 3));
    }
    ListArea* area = rows.Refresh(messages);
    ASSERT_NE(area, nullptr);
    PCFUpdateList(nullptr, area, &rows.dialog, 0, 1, &rows.dialog.sideA);
    ListArea* shown = rows.dialog.sideA.currentArea;
    ASSERT_NE(shown, nullptr);
    std::vector<ListEntry*> e = Entries(shown);
    ASSERT_EQ(e.size(), 4u);
    // Own colours of some cells, a value not received, a narrow name column, a wide one.
    auto field = [&](ListEntry* entry, int column) {
        ListFieldView v;
        EXPECT_TRUE(PCFEntryField(shown, entry, column, &v));
        return v;
    };
    ListFieldView v = field(e[1], 1);
    uint16_t state = static_cast<uint16_t>(v.state | LF_TEXT_COLOUR | LF_BACK_COLOUR);
    COLORREF fg = RGB(0, 128, 0), bg = RGB(255, 255, 200);
    // The view points into the entry's own bytes, so these writes change what the list shows. The
    // state takes the first two bytes, the text colour starts at byte 4 and the background at byte
    // 8. The old state bits are kept and the new ones added.
    memcpy(v.field, &state, 2);
    memcpy(v.field + 4, &fg, 4);
    memcpy(v.field + 8, &bg, 4);
    v = field(e[3], 4);
    state = static_cast<uint16_t>(v.state | LF_NOT_RECEIVED);
    memcpy(v.field, &state, 2);
    e[2]->flags |= LE_FLASH;
    e[0]->flags |= LE_TEXT_COLOUR;
    e[0]->textColour = RGB(200, 0, 200);
    PCFAreaSizes(shown)[1].screen = 40;  // the long name is cut
    PCFAreaSizes(shown)[3].screen = 120; // the long text is cut, the short ones are not
    HFONT fonts[] = {
        static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)),
        CreateFontA(-13, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET, 0, 0,
                    ANTIALIASED_QUALITY, 0, "Tahoma"),
        CreateFontA(-14, 0, 0, 0, FW_NORMAL, TRUE, FALSE, FALSE, ANSI_CHARSET, 0, 0,
                    ANTIALIASED_QUALITY, 0, "Times New Roman"),
    };
    const uint32_t styles[] = {0,
                               PO2_LINES_RAISED,
                               PO2_LINES_BUMP | PO2_LINES_HALF,
                               PO2_LINES_SUNKEN | PO2_LINES_SOFTER,
                               PO2_LINES_FLAT,
                               PO2_LINES_ONE_DIMENSIONAL,
                               PO2_3D_SELECTION | PO2_LINES_ETCHED | PO2_LINES_HALF};
    // These cover a lone selected row, the bottom, the top, a focused row, and an unselected row
    // just under a block.
    const UINT states[] = {0,
                           LIST_ITEM_SELECTED,
                           LIST_ITEM_SELECTED | LIST_ABOVE_SELECTED,
                           LIST_ITEM_SELECTED | LIST_BELOW_SELECTED,
                           LIST_ITEM_FOCUSED,
                           LIST_ABOVE_SELECTED};
    auto pixels = [this] {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
        bi.bmiHeader.biWidth = WIDTH;
        // A negative height asks for the top row first, so index 0 is the top left pixel. At 32
        // bits a pixel the rows need no padding, and the buffer is exactly WIDTH * ROW values.
        bi.bmiHeader.biHeight = -ROW;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        std::vector<uint32_t> out(size_t(WIDTH) * ROW);
        // GetDIBits requires that the bitmap is not selected into a context, so it is taken out
        // for the read and put back for the next painting.
        SelectObject(dc, previous);
        GetDIBits(dc, bitmap, 0, ROW, out.data(), &bi, DIB_RGB_COLORS);
        SelectObject(dc, bitmap);
        return out;
    };
    auto paint = [&](ListEntry* entry, int item, UINT itemState, bool cellByCell, bool part) {
        RECT all = {0, 0, WIDTH, ROW};
        // Both ways of painting start from the same grey. A pixel that only one of them leaves
        // unpainted then shows as a difference, instead of being hidden by the row painted before.
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
        if (part) IntersectClipRect(dc, 30, 0, 170, ROW);
        DRAWITEMSTRUCT d{};
        d.CtlType = ODT_LISTBOX;
        d.CtlID = LIST_CHILD_ID;
        d.itemID = static_cast<UINT>(item);
        d.itemState = itemState;
        d.hDC = dc;
        d.rcItem = all;
        d.itemData = reinterpret_cast<ULONG_PTR>(entry);
        // A program-wide switch between the two painters, set for this one call and cleared
        // straight after it, so other painting keeps using the passes.
        PCFPaintCellByCell = cellByCell;
        PCFPaintListEntry(&rows.dialog, &d);
        PCFPaintCellByCell = false;
        // The clip would otherwise stay with the context and keep the next grey fill from covering
        // the row outside x 30 to 170.
        SelectClipRgn(dc, nullptr);
        return pixels();
    };
    for (size_t f = 0; f < sizeof(fonts) / sizeof(fonts[0]); ++f) {
        ASSERT_NE(fonts[f], nullptr);
        SelectObject(dc, fonts[f]);
        for (uint32_t style : styles)
            for (int options = 0; options < 4; ++options) {
                // `options` works as two bits: 1 turns on stripes and rule lines, 2 turns on
                // lowlight. The flash phase is on only when both are set, which affects entry 2.
                // With the fonts, styles, entries, states and whole or partial rows, this makes
                // 4032 compared pairs.
                AppOptions.po2 = style;
                AppOptions.po = (options & 1) ? PO_STRIPED_LISTS | PO_RULE_LINES : 0;
                rows.dialog.options = (options & 2) ? 0x4000 : 0; // lowlight
                BlinkPhase = options == 3;
                for (size_t i = 0; i < e.size(); ++i)
                    for (UINT itemState : states)
                        for (bool part : {false, true}) {
                            std::vector<uint32_t> whole =
                                paint(e[i], static_cast<int>(i), itemState, true, part);
                            std::vector<uint32_t> passes =
                                paint(e[i], static_cast<int>(i), itemState, false, part);
                            // Finds the first pixel that differs; reaching the end means the rows
                            // are equal. The position follows from the index: 2830 is x 30, y 7.
                            // The message reads `passes[differ]` only when the check fails, so it
                            // never reads past the end.
                            size_t differ = 0;
                            while (differ < whole.size() && whole[differ] == passes[differ])
                                ++differ;
                            ASSERT_EQ(differ, whole.size())
                                << "at x " << differ % WIDTH << " y " << differ / WIDTH << ": "
                                << std::hex << passes[differ] << " for " << whole[differ]
                                << std::dec << ", font " << f << ", style " << style
                                << ", options " << options << ", entry " << i << ", state "
                                << itemState << (part ? ", in part" : "");
                        }
            }
    }
    // A font still selected into a context cannot be deleted, so the stock font goes back first.
    // The loop starts at 1 because font 0 is a stock object and not the test's to delete.
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    for (size_t i = 1; i < sizeof(fonts) / sizeof(fonts[0]); ++i)
        DeleteObject(fonts[i]);
    // The borrowed window is let go before the areas are freed, which leaves `list` as the one
    // dialog that refers to it.
    rows.dialog.listWindow = nullptr;
    PCFFreeListAreas(&rows.dialog);
}

} // namespace
