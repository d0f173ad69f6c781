// Container window: creation and teardown, the title band, layout of trees (display order,
// depth, indent, connectors, headings, expand-box column, columns), painting and scrolling.
#include "cnt_fixture.h"

#include <cstdio>
#include <fstream>
#include <sstream>

using namespace cnttest;

namespace {

using Order = std::vector<uint32_t>;

// A tree: 1 (2, 3 (4)), 5, 6 (7) with expand boxes on 1, 3, 6; every line has a text key.
struct Tree {
    List list;
    CntLine *l1, *l2, *l3, *l4, *l5, *l6, *l7;
    explicit Tree(bool expanded) {
        uint16_t e = expanded ? CNT_LINE_EXPANDED : 0;
        l1 = list.Add(nullptr, {1, e, true, "k1", {}});
        l2 = list.Add(l1, {2, 0, false, "k2", {}});
        l3 = list.Add(l1, {3, e, true, "k3", {}});
        l4 = list.Add(l3, {4, 0, false, "k4", {}});
        l5 = list.Add(nullptr, {5, 0, false, "k5", {}});
        l6 = list.Add(nullptr, {6, e, true, "k6", {}});
        l7 = list.Add(l6, {7, 0, false, "k7", {}});
    }
};

TEST(CntWindow, CreatesTheTwoWindowsWithOneBlock) {
    Container c;
    ASSERT_NE(c.window(), nullptr);
    char name[64];
    GetClassNameA(c.window(), name, sizeof(name));
    EXPECT_STREQ(name, "CntContainer");
    GetClassNameA(c.list(), name, sizeof(name));
    EXPECT_STREQ(name, "CntChildContainer");
    EXPECT_EQ(GetParent(c.list()), c.window());
    EXPECT_EQ(GetParent(c.window()), c.host().hwnd());
    EXPECT_EQ(CntControlOf(c.list()), c.control());
    CntControl* cb = c.control();
    EXPECT_EQ(cb->eyeCatcher, CNT_EYE_CATCHER);
    EXPECT_EQ(memcmp(&cb->eyeCatcher, "CNTW", 4), 0);
    EXPECT_EQ(cb->displayMask, 0xFFFFFFFFu);
    EXPECT_GE(cb->indentWidth, 22);
    EXPECT_GE(cb->minRowHeight, 22);
    EXPECT_GE(cb->rowHeight, cb->minRowHeight);
    EXPECT_EQ(cb->halfIndent, cb->indentWidth / 2);
    EXPECT_EQ(cb->colours[CNT_COLOUR_BACKGROUND].seen, RGB(192, 192, 192));
    EXPECT_EQ(cb->colours[CNT_COLOUR_TITLE_BACK].seen, RGB(128, 128, 128));
    EXPECT_TRUE(GetWindowLongA(c.list(), GWL_STYLE) & WS_TABSTOP);
    RECT rc;
    GetWindowRect(c.list(), &rc);
    EXPECT_EQ(rc.right - rc.left, 400);
    EXPECT_EQ(rc.bottom - rc.top, 300);

    // Operations on a window that is no container.
    EXPECT_EQ(CntSetRecords(c.host().hwnd(), nullptr, nullptr), CNT_NO_BLOCK);
    EXPECT_EQ(CntSetFont(nullptr), CNT_NO_BLOCK);
    EXPECT_EQ(CntShowTreeLines(c.host().hwnd()), CNT_NO_BLOCK);
    EXPECT_EQ(CntExpandAll(c.host().hwnd()), CNT_NO_BLOCK);
    EXPECT_EQ(CntSetColours(c.host().hwnd(), nullptr, nullptr, nullptr), CNT_NO_BLOCK);
}

TEST(CntWindow, DestroyingTheContainerFreesItsBlock) {
    winharness::HostWindow host;
    CSMemStatsRec before = CSGetMemStats();
    for (int i = 0; i < 3; i++) {
        HWND w = CntCreate(host.hwnd(), nullptr, nullptr, nullptr);
        ASSERT_NE(w, nullptr);
        SetWindowTextA(w, "A title");
        DestroyWindow(w);
    }
    winharness::PumpMessages();
    CSMemStatsRec after = CSGetMemStats();
    EXPECT_EQ(after.liveBlocks, before.liveBlocks);
    EXPECT_EQ(after.currentBytes, before.currentBytes);
}

TEST(CntWindow, WindowTextBecomesTheTitleBand) {
    Container c;
    CntControl* cb = c.control();
    SetWindowTextA(c.window(), "Queue managers");
    EXPECT_STREQ(cb->titleText, "Queue managers");
    EXPECT_EQ(cb->titleHeight, cb->textHeight * 3 / 2);
    RECT rc;
    GetWindowRect(c.list(), &rc);
    MapWindowPoints(HWND_DESKTOP, c.window(), reinterpret_cast<POINT*>(&rc), 2);
    EXPECT_EQ(rc.top, cb->titleHeight);
    EXPECT_EQ(rc.bottom, 300);
    c.Paint();
    // The band is filled with the title's background (grey 128 by default) away from the text,
    // not with the title colour its text is drawn in (black by default).
    HDC dc = GetDC(c.window());
    EXPECT_EQ(GetPixel(dc, 2, cb->titleHeight / 2), RGB(128, 128, 128));
    ReleaseDC(c.window(), dc);

    // Text on the list window sets it too; an empty text removes the band.
    SetWindowTextA(c.list(), "Other");
    EXPECT_STREQ(cb->titleText, "Other");
    SetWindowTextA(c.window(), "");
    EXPECT_EQ(cb->titleText, nullptr);
    EXPECT_EQ(cb->titleHeight, 0);
    GetWindowRect(c.list(), &rc);
    EXPECT_EQ(rc.bottom - rc.top, 300);
}

TEST(CntLayoutTest, CollapsedTreeShowsTopLevelOnlyAndExpandingShowsChildren) {
    Container c;
    Tree t(false);
    c.Show(t.list);
    EXPECT_EQ(c.Order(), (Order{1, 5, 6}));
    CntControl* cb = c.control();
    EXPECT_EQ(cb->lineCount, 3);
    EXPECT_EQ(cb->vScroll.extent, 3);
    EXPECT_EQ(c.LineOf(5)->row, 1u);

    EXPECT_EQ(CntExpandAll(c.window()), 0);
    EXPECT_EQ(c.Order(), (Order{1, 2, 3, 4, 5, 6, 7}));
    struct Expect {
        uint32_t user, depth, row, indentSteps;
    } expected[] = {{1, 1, 0, 0}, {2, 2, 1, 1}, {3, 2, 2, 1}, {4, 3, 3, 2},
                    {5, 1, 4, 0}, {6, 1, 5, 0}, {7, 2, 6, 1}};
    for (const Expect& e : expected) {
        CntLine* line = c.LineOf(e.user);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->depth, e.depth) << e.user;
        EXPECT_EQ(line->row, e.row) << e.user;
        EXPECT_EQ(line->indent, e.indentSteps * cb->indentWidth) << e.user;
    }
    // Lines with nothing below them are marked; so is the last line of each depth run.
    EXPECT_TRUE(c.LineOf(2)->flags & CNT_LINE_NO_DESCENDANT);
    EXPECT_FALSE(c.LineOf(3)->flags & CNT_LINE_NO_DESCENDANT);
    for (uint32_t u : {3u, 4u, 6u, 7u})
        EXPECT_TRUE(c.LineOf(u)->flags & CNT_LINE_LAST) << u;
    for (uint32_t u : {1u, 2u, 5u})
        EXPECT_FALSE(c.LineOf(u)->flags & CNT_LINE_LAST) << u;
    // Connector bits: depth 2 passes line 2 and 3 (and 4 below 3 it does not: 3 is last).
    // Connector bits: depth 2 passes line 2 only (line 3 is the last of its run, and line 4
    // lies below it); depth 1 stops at line 6, the last top-level line.
    EXPECT_EQ(c.LineOf(1)->connectors, 0x1u);
    EXPECT_EQ(c.LineOf(2)->connectors, 0x3u);
    EXPECT_EQ(c.LineOf(3)->connectors, 0x1u);
    EXPECT_EQ(c.LineOf(4)->connectors, 0x1u);
    EXPECT_EQ(c.LineOf(5)->connectors, 0x1u);
    EXPECT_EQ(c.LineOf(6)->connectors, 0x0u);
    EXPECT_EQ(c.LineOf(7)->connectors, 0x0u);
}

TEST(CntLayoutTest, LinesInsertedIntoTheShownListAppearAtTheNextPaint) {
    Container c;
    Tree t(false);
    c.Show(t.list);
    CntHeader* shown = c.control()->header;
    auto* line = static_cast<CntLine*>(CSGetMem(CNT_TEMPLATE_SIZE));
    CntInitRecord(line, 0, 8);
    CntAddKeyField(line, &line, 0, 0, nullptr, "k0", -1, nullptr);
    ASSERT_EQ(CntInsertRecord(line, nullptr, shown, nullptr), 0);
    CSFreeMem(line);
    EXPECT_EQ(c.Order(), (Order{1, 5, 6}));
    InvalidateRect(c.list(), nullptr, FALSE);
    c.Paint();
    EXPECT_EQ(c.Order(), (Order{8, 1, 5, 6}));
    EXPECT_FALSE(shown->flags & CNT_HEADER_CHANGED);
}

TEST(CntLayoutTest, ExpandBoxColumnShowsOnlyWhenSomeLineOfTheChainHasAChild) {
    Container c;
    List list;
    CntLine* a = list.Add(nullptr, {1, 0, true, nullptr, {Text("alpha")}});
    list.Add(nullptr, {2, 0, true, nullptr, {Text("beta")}});
    list.Add(nullptr, {3, 0, false, nullptr, {Text("gamma")}});
    c.Show(list);
    CntControl* cb = c.control();
    for (uint32_t u : {1u, 2u, 3u})
        EXPECT_TRUE(c.LineOf(u)->flags & CNT_LINE_CHAIN_BARREN) << u;
    // No column: the text starts at the line's left edge.
    POINT alpha = c.CellCentre(1, 1);
    EXPECT_LT(alpha.x, static_cast<int>(c.LineOf(1)->width));
    int extentWithout = cb->hScroll.extent;

    // Give one line a child: every line of the chain gets the column back.
    CntHeader* old = nullptr;
    List again;
    CntLine* na = again.Add(nullptr, {1, 0, true, nullptr, {Text("alpha")}});
    again.Add(na, {10, 0, false, nullptr, {Text("child")}});
    again.Add(nullptr, {2, 0, true, nullptr, {Text("beta")}});
    again.Add(nullptr, {3, 0, false, nullptr, {Text("gamma")}});
    ASSERT_EQ(CntSetRecords(c.window(), &old, again.release()), 0);
    CntFreeRecordList(old);
    (void)a;
    for (uint32_t u : {1u, 2u, 3u})
        EXPECT_FALSE(c.LineOf(u)->flags & CNT_LINE_CHAIN_BARREN) << u;
    EXPECT_EQ(c.Order(), (Order{1, 2, 3})); // collapsed
    POINT text = c.CellCentre(1, 1);
    EXPECT_EQ(text.x, alpha.x + cb->indentWidth);
    EXPECT_EQ(cb->hScroll.extent, extentWithout + cb->indentWidth);
    // Line 2 has no child: its box is a stub and cannot take the focus.
    EXPECT_TRUE(c.LineOf(2)->flags & CNT_LINE_NO_DESCENDANT);
    EXPECT_FALSE(c.LineOf(1)->flags & CNT_LINE_NO_DESCENDANT);
}

TEST(CntLayoutTest, HeadingsShowOnlyWithDisplayableDescendants) {
    Container c;
    List list;
    // Heading 1 holds lines of category 0x2; heading 2 holds one of 0x4. Both expanded.
    CntLine* h1 =
        list.Add(nullptr, {1, CNT_LINE_HEADING | CNT_LINE_EXPANDED, true, nullptr, {Text("H1")}});
    list.Add(h1, {0x2, 0, false, nullptr, {Text("a")}});
    list.Add(h1, {0x2, 0, false, nullptr, {Text("b")}});
    CntLine* h2 =
        list.Add(nullptr, {0, CNT_LINE_HEADING | CNT_LINE_EXPANDED, true, nullptr, {Text("H2")}});
    list.Add(h2, {0x4, 0, false, nullptr, {Text("c")}});
    list.Add(nullptr, {0x8, 0, false, nullptr, {Text("plain")}});
    c.Show(list);
    EXPECT_EQ(c.Order(), (Order{1, 2, 2, 0, 4, 8}));

    // Filter out category 0x4: heading 2 has nothing to show and goes.
    c.control()->displayMask = ~0x4u;
    CntLayout(c.control(), c.control()->header);
    EXPECT_EQ(c.Order(), (Order{1, 2, 2, 8}));
    EXPECT_EQ(c.LineOf(8)->row, 3u);

    // A collapsed heading shows while something below it could be shown.
    c.control()->displayMask = ~0u;
    h2->flags &= ~CNT_LINE_EXPANDED;
    CntLayout(c.control(), c.control()->header);
    EXPECT_EQ(c.Order(), (Order{1, 2, 2, 0, 8}));
    c.control()->displayMask = ~0x4u;
    CntLayout(c.control(), c.control()->header);
    EXPECT_EQ(c.Order(), (Order{1, 2, 2, 8}));
}

TEST(CntLayoutTest, MaskedLinesGiveWayToTheirChildren) {
    Container c;
    List list;
    CntLine* hidden = list.Add(nullptr, {0x10, 0, true, nullptr, {Text("group")}});
    list.Add(hidden, {1, 0, false, nullptr, {Text("member one")}});
    list.Add(hidden, {2, 0, false, nullptr, {Text("member two")}});
    list.Add(nullptr, {3, 0, false, nullptr, {Text("after")}});
    c.control()->displayMask = ~0x10u;
    c.Show(list);
    EXPECT_EQ(c.Order(), (Order{1, 2, 3}));
    EXPECT_EQ(c.LineOf(1)->depth, 1u);
    EXPECT_EQ(c.LineOf(1)->indent, 0);
}

TEST(CntLayoutTest, ColumnAlignedFieldsShareTheWidestWidthOfTheirChain) {
    Container c;
    List list;
    int col = static_cast<int8_t>(0x80 | CNT_FIELD_FOCUSABLE);
    list.Add(
        nullptr,
        {1, 0, false, nullptr, {Text("a", col), Text("wide second column", col), Text("x", 1)}});
    list.Add(nullptr, {2, 0, false, nullptr, {Text("much wider first", col), Text("b", col)}});
    list.Add(nullptr, {3, 0, false, nullptr, {Text("no columns")}});
    c.Show(list);
    auto widths = [&](uint32_t user) {
        std::vector<int> w;
        CntLine* line = c.LineOf(user);
        for (CntField* f = CntFirstField(line); f->type != CNT_FIELD_END; f = CntNextField(f))
            w.push_back(f->width);
        return w;
    };
    std::vector<int> w1 = widths(1), w2 = widths(2);
    EXPECT_EQ(w1[0], w2[0]);
    EXPECT_EQ(w1[1], w2[1]);
    EXPECT_GT(w1[0], 60);
    EXPECT_GT(w1[1], 60);
    EXPECT_EQ(c.LineOf(1)->width, w1[0] + w1[1] + w1[2]);
    EXPECT_EQ(c.LineOf(2)->width, w2[0] + w2[1]);
    // A fixed-width text takes characters x the character unit.
    List fixed;
    FieldSpec f = Text("abc");
    f.format = CNT_TEXT_FIXED;
    f.chars = 10;
    fixed.Add(nullptr, {9, 0, false, nullptr, {f}});
    c.Show(fixed);
    EXPECT_EQ(c.LineOf(9)->width, 10 * c.control()->charUnit);
}

TEST(CntLayoutTest, TreesDeeperThanTheConnectorLimitStopAtItWithAnAssertionRecord) {
    Container c;
    List list;
    CntLine* parent = nullptr;
    for (uint32_t depth = 1; depth <= 40; depth++)
        parent = list.Add(parent, {depth, CNT_LINE_EXPANDED, true, nullptr, {Text("level")}});
    // A record file of this test's own: another test's record in the shared one cannot stand
    // for the one this layout writes.
    char temp[MAX_PATH];
    GetTempPathA(sizeof(temp), temp);
    std::string trapFile =
        std::string(temp) + "cnt_depth_trap_" + std::to_string(GetCurrentProcessId()) + ".txt";
    remove(trapFile.c_str());
    std::string savedTrapFile = CSTrapFile;
    snprintf(CSTrapFile, sizeof(CSTrapFile), "%s", trapFile.c_str());
    c.Show(list);
    snprintf(CSTrapFile, sizeof(CSTrapFile), "%s", savedTrapFile.c_str());
    EXPECT_EQ(c.control()->lineCount, CNT_MAX_DEPTH);
    EXPECT_EQ(c.LineOf(32)->depth, 32u);
    EXPECT_EQ(c.LineOf(33), nullptr);
    std::string record;
    {
        std::ifstream trap(trapFile);
        std::stringstream text;
        text << trap.rdbuf();
        record = text.str();
    }
    remove(trapFile.c_str());
    EXPECT_EQ(record.rfind("cstrap line ", 0), 0u) << record;
    EXPECT_NE(record.find(" file cntlayout.cpp ("), std::string::npos) << record;
    EXPECT_NE(record.find(") value " + std::to_string(CNT_MAX_DEPTH + 1) + "\n"), std::string::npos)
        << record;
    c.Key(VK_END);
    c.Paint(); // the deepest rows draw without trouble
}

// A list of n lines, each with a text and a drawn cell that records its painting.
void FillRows(List& list, int n) {
    static std::vector<std::string> names;
    names.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; i++) {
        names[static_cast<size_t>(i)] = "row " + std::to_string(i);
        list.Add(nullptr,
                 {static_cast<uint32_t>(i),
                  0,
                  false,
                  nullptr,
                  {Text(names[static_cast<size_t>(i)].c_str()), Drawn(static_cast<uint32_t>(i))}});
    }
}

std::vector<uint32_t> DrawnRows() {
    std::vector<uint32_t> rows;
    for (const CellEvent& e : Events)
        if (e.code == UM_CNT_DRAW) rows.push_back(e.line);
    return rows;
}

TEST(CntPaint, PaintsTheVisibleRowsAndScrollsThem) {
    Container c(300, 0);
    CntControl* cb = c.control();
    // Five and a half rows high.
    MoveWindow(c.window(), 0, 0, 300, cb->rowHeight * 11 / 2, TRUE);
    List list;
    FillRows(list, 20);
    ClearEvents();
    c.Show(list);
    InvalidateRect(c.list(), nullptr, FALSE);
    ClearEvents();
    c.Paint();
    EXPECT_EQ(cb->vScroll.page, 5);
    std::vector<uint32_t> drawn = DrawnRows();
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.front(), 0u);
    EXPECT_GE(drawn.back(), 5u); // the partial sixth row too
    EXPECT_LE(drawn.back(), 6u);
    // The drawn cell's square is centred in its row.
    const CellEvent& first = Events.front();
    EXPECT_EQ(first.rect.bottom - first.rect.top, 16);
    EXPECT_EQ(first.rect.top, (cb->rowHeight - 16) / 2);

    // Line down scrolls one row; page down by the page; bottom to extent - page.
    SendMessageA(c.list(), WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(cb->vScroll.position, 1);
    SendMessageA(c.list(), WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(cb->vScroll.position, 6);
    ClearEvents();
    SendMessageA(c.list(), WM_VSCROLL, SB_BOTTOM, 0);
    c.Paint();
    EXPECT_EQ(cb->vScroll.position, 15);
    drawn = DrawnRows();
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back(), 19u);
    SCROLLINFO info = {sizeof(info), SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(c.list(), SB_VERT, &info);
    EXPECT_EQ(info.nPos, 15);
    EXPECT_EQ(info.nMax, 19);
    EXPECT_EQ(info.nPage, 5u);

    // Keys scroll too: Home to the top, Page Down by a page, End to the bottom.
    c.Key(VK_HOME);
    EXPECT_EQ(cb->vScroll.position, 0);
    c.Key(VK_NEXT);
    EXPECT_EQ(cb->vScroll.position, 5);
    c.Key(VK_END);
    EXPECT_EQ(cb->vScroll.position, 15);
    c.Key(VK_PRIOR);
    EXPECT_EQ(cb->vScroll.position, 10);
    // The wheel moves back one row per wheel step.
    SendMessageA(c.list(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    EXPECT_LT(cb->vScroll.position, 10);

    // Growing the window pulls the position back so that the end stays filled.
    SendMessageA(c.list(), WM_VSCROLL, SB_BOTTOM, 0);
    MoveWindow(c.window(), 0, 0, 300, cb->rowHeight * 10, TRUE);
    EXPECT_EQ(cb->vScroll.page, 10);
    EXPECT_EQ(cb->vScroll.position, 10);
    // A window shorter than one row shows no full row and never goes below position 0.
    MoveWindow(c.window(), 0, 0, 300, cb->rowHeight / 2, TRUE);
    EXPECT_EQ(cb->vScroll.page, 0);
    SendMessageA(c.list(), WM_VSCROLL, SB_TOP, 0);
    SendMessageA(c.list(), WM_VSCROLL, SB_LINEUP, 0);
    EXPECT_EQ(cb->vScroll.position, 0);
}

TEST(CntPaint, HorizontalScrollingShiftsTheRows) {
    Container c(120, 200);
    CntControl* cb = c.control();
    List list;
    list.Add(nullptr,
             {1, 0, false, nullptr, {Drawn(1), Text("a rather long text that does not fit")}});
    c.Show(list);
    ASSERT_GT(cb->hScroll.extent, 120);
    ClearEvents();
    InvalidateRect(c.list(), nullptr, FALSE);
    c.Paint();
    int before = -1;
    for (const CellEvent& e : Events)
        if (e.code == UM_CNT_DRAW) before = e.rect.left;
    SendMessageA(c.list(), WM_HSCROLL, SB_LINEDOWN, 0);
    SendMessageA(c.list(), WM_HSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(cb->hScroll.position, 2);
    ClearEvents();
    InvalidateRect(c.list(), nullptr, FALSE);
    c.Paint();
    int after = -1;
    for (const CellEvent& e : Events)
        if (e.code == UM_CNT_DRAW) after = e.rect.left;
    ASSERT_GE(before, 0);
    EXPECT_EQ(after, before - 2);
    // Shift+End goes to the right end.
    c.Key(VK_END, true);
    EXPECT_EQ(cb->hScroll.position, cb->hScroll.extent - cb->hScroll.page);
}

TEST(CntPaint, RowsAreDrawnInTheContainerColours) {
    Container c;
    CntControl* cb = c.control();
    static COLORREF red = RGB(220, 30, 30);
    static COLORREF back = RGB(250, 250, 210);
    static COLORREF select = RGB(40, 40, 160);
    List list;
    FieldSpec text = Text("MMMMMMMMMMMM");
    text.colour = &red;
    list.Add(nullptr, {1, 0, false, nullptr, {text}});
    c.Show(list);
    InvalidateRect(c.list(), nullptr, FALSE);
    c.Paint();
    // Background right of the text and below the rows.
    EXPECT_EQ(c.Pixel(390, cb->rowHeight / 2), RGB(192, 192, 192));
    EXPECT_EQ(c.Pixel(200, cb->rowHeight * 5), RGB(192, 192, 192));
    // Some pixel of the text is in the text's colour.
    int inText = 0;
    for (int x = 0; x < static_cast<int>(c.LineOf(1)->width); x++)
        for (int y = 0; y < cb->rowHeight; y++)
            if (c.Pixel(x, y) == red) inText++;
    EXPECT_GT(inText, 10);

    EXPECT_EQ(CntSetColours(c.window(), nullptr, &back, &select), 0);
    c.Paint();
    EXPECT_EQ(c.Pixel(390, cb->rowHeight / 2), back);
    // The colours follow their variables when recoloured.
    back = RGB(200, 250, 200);
    CntRecolour(cb);
    InvalidateRect(c.list(), nullptr, FALSE);
    c.Paint();
    EXPECT_EQ(c.Pixel(390, cb->rowHeight / 2), back);
}

// A button's picture is drawn inside its raised edge: the 20-pixel square less the edge, the
// 16 pixels a flat cell has, so a 16-pixel picture is drawn as it is instead of stretched over
// the edge.
TEST(CntPaint, AButtonsPictureGoesInsideItsEdge) {
    Container c;
    CntControl* cb = c.control();
    List list;
    list.Add(nullptr, {1, 0, false, nullptr, {Text("a"), Button(11)}});
    c.Show(list);
    ClearEvents();
    InvalidateRect(c.list(), nullptr, FALSE);
    c.Paint();
    const CellEvent* draw = nullptr;
    for (const CellEvent& e : Events)
        if (e.code == UM_CNT_DRAW && e.value == 11) draw = &e;
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(draw->rect.right - draw->rect.left, 16);
    EXPECT_EQ(draw->rect.bottom - draw->rect.top, 16);
    EXPECT_EQ(draw->rect.top, (cb->rowHeight - 20) / 2 + 2);
    POINT centre = c.CellCentre(1, 1);
    EXPECT_EQ(draw->rect.left, centre.x - 8);
}

TEST(CntPaint, ExpandBoxShowsTheStateOfItsLine) {
    Container c;
    Tree t(false);
    c.Show(t.list);
    POINT box = c.CellCentre(1, 0);
    InvalidateRect(c.list(), nullptr, FALSE);
    c.Paint();
    EXPECT_EQ(c.Pixel(box.x, box.y), CollapsedColour);
    CntExpandAll(c.window());
    c.Paint();
    EXPECT_EQ(c.Pixel(box.x, box.y), ExpandedColour);
    // Held down it shows the pressed picture.
    c.Down(box.x, box.y);
    c.Paint();
    EXPECT_EQ(c.Pixel(box.x + 1, box.y + 1), PressedColour);
    c.Up(box.x, box.y);
}

TEST(CntPaint, TreeLinesDrawConnectorsInTheIndent) {
    Container c;
    Tree t(true);
    c.Show(t.list);
    CntControl* cb = c.control();
    EXPECT_EQ(CntShowTreeLines(c.window()), 0);
    EXPECT_TRUE(cb->options & CNT_OPTION_TREE_LINES);
    c.Paint();
    // Line 2 (row 1, depth 2): its own connector at half an indent, in the text colour.
    int rowTop = cb->rowHeight;
    EXPECT_EQ(c.Pixel(cb->halfIndent, rowTop + 2), RGB(0, 0, 0));
    // Line 4 (row 3, depth 3): depth 2's connector does not pass (3 was the last of depth 2).
    int row3 = cb->rowHeight * 3;
    EXPECT_EQ(c.Pixel(cb->halfIndent, row3 + 2), RGB(192, 192, 192));
    EXPECT_EQ(c.Pixel(cb->halfIndent + cb->indentWidth, row3 + 2), RGB(0, 0, 0));
}

TEST(CntFont, SetFontMeasuresAgainAndRelaysTheList) {
    Container c;
    Tree t(true);
    c.Show(t.list);
    CntControl* cb = c.control();
    uint8_t generation = cb->header->generation;
    EXPECT_EQ(CntSetFont(c.window()), 0);
    EXPECT_NE(cb->font, nullptr);
    EXPECT_EQ(cb->header->generation, static_cast<uint8_t>(generation + 1));
    EXPECT_EQ(c.LineOf(1)->generation, cb->header->generation);
    EXPECT_GT(cb->textHeight, 0);
    EXPECT_GT(cb->charUnit, 0);
}

} // namespace
