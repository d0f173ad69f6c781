// The layout arithmetic of dynamic dialogs on hand-built records, without windows: sizes
// from rows, container sizes, size groups, line forming, width and height sharing, cells.
#include "dyndlg.h"

#include <gtest/gtest.h>
#include <initializer_list>

namespace {

// An instance with room for 32 records and a font of 8 x 16 pixels, measured already.
struct Records {
    // Nothing names more directly. It is the room behind inst for the records that DDRecord finds
    // by number, so it has to stay right after inst.
    DDInstance inst{};
    DDField more[32]{};
    int used = 0;
    Records() {
        inst.fieldCount = 32;
        inst.cw = 8;
        inst.ch = 16;
        inst.sizesValid = 1;
        inst.record0.type = WINDOW;
    }
    DDField* root() { return &inst.record0; }
    // A new record; minimum and maximum widths and heights in pixels.
    DDField* make(uint32_t type, int minCx = 0, int maxCx = 0, int minCy = 16, int maxCy = 16) {
        DDField* r = DDRecord(&inst, ++used);
        r->type = type;
        r->minCx = minCx;
        r->maxCx = maxCx;
        r->minCy = minCy;
        r->maxCy = maxCy;
        return r;
    }
    // Links the kids in the order given. The last one's next is not touched and is null only
    // because records start zeroed, so a record should be put into one list only, and once.
    static void children(DDField* parent, std::initializer_list<DDField*> kids) {
        DDField* previous = nullptr;
        for (DDField* k : kids) {
            k->parent = parent;
            if (previous)
                previous->next = k;
            else
                parent->child = k;
            previous = k;
        }
    }
};

// spare is the width beyond the three minimums of 50, noGrow holds flags added to each type, and
// expected holds the final widths.
struct GrowthCase {
    int spare;
    uint32_t noGrow[3];
    int expected[3];
};

// Three bounded fields of 50 pixels with room 10, 20 and 30 share spare width one pixel per
// field per cycle, then what is left goes to the fields that may grow beyond their maximum.
TEST(DDLayoutWidth, SpareWidthGrowsBoundedFieldsThenTheRest) {
    // With 45 spare, ten cycles bring all three to 60 and use 30; a is full, so b and d share the
    // last 15 as 8 and 7. With 100, the maximums 60, 70 and 80 use 60 and the other 40 is split
    // 14, 14, 12. DDF_NOGROW still lets b reach 70, but then a and d take 20 each. No spare, or
    // less than none, leaves the minimums.
    const GrowthCase cases[] = {
        {45, {0, 0, 0}, {60, 68, 67}},
        {100, {0, 0, 0}, {74, 84, 92}},
        {100, {0, DDF_NOGROW, 0}, {80, 70, 100}},
        {0, {0, 0, 0}, {50, 50, 50}},
        {-20, {0, 0, 0}, {50, 50, 50}},
    };
    for (const GrowthCase& c : cases) {
        Records t;
        DDField* a = t.make(EDIT | c.noGrow[0], 50, 60);
        DDField* b = t.make(EDIT | c.noGrow[1], 50, 70);
        DDField* d = t.make(EDIT | c.noGrow[2], 50, 80);
        Records::children(t.root(), {a, b, d});
        // The width given is the total for the line, 150 for the minimums plus the spare part. The
        // 5 is where the first field starts.
        DDSetcxRowFields(&t.inst, a, d, 150 + c.spare, 5);
        SCOPED_TRACE(c.spare);
        EXPECT_EQ(a->cx, c.expected[0]);
        EXPECT_EQ(b->cx, c.expected[1]);
        EXPECT_EQ(d->cx, c.expected[2]);
        // Fields touch each other: each starts where the one before it ends.
        EXPECT_EQ(a->x, 5);
        EXPECT_EQ(b->x, 5 + a->cx);
        EXPECT_EQ(d->x, 5 + a->cx + b->cx);
    }
}

TEST(DDLayoutWidth, UnboundedFieldTakesAllSpareWidthOfItsLine) {
    Records t;
    DDField* label = t.make(STATIC, 50, 60);
    DDField* list = t.make(LISTBOX, 1, 0, 0, 0);
    DDField* hidden = t.make(LISTBOX | DDF_HIDDEN, 1, 0);
    Records::children(t.root(), {label, list, hidden});
    // The range runs from its first to its last field inclusive, and here the last one is hidden.
    // It gets width 0 although it is unbounded as well and would otherwise claim half of the spare
    // width.
    DDSetcxRowFields(&t.inst, label, hidden, 300, 0);
    EXPECT_EQ(label->cx, 60);
    // The label first grows to its maximum of 60, and the list takes the other 240 of 300.
    EXPECT_EQ(list->cx, 240);
    EXPECT_EQ(list->x, 60);
    EXPECT_EQ(hidden->cx, 0);
    // The line needs the tallest minimum, 16 from the label against 0 from the list. One field
    // without a maximum height is enough to make the whole line unbounded.
    EXPECT_EQ(label->lineMinCy, 16);
    EXPECT_EQ(label->lineMaxCy, 0);
}

TEST(DDLayoutLines, LinesBreakAtTheWidthAndAtNewLineFlags) {
    Records t;
    DDField* a = t.make(EDIT | DDF_NOGROW, 40, 40, 16, 20);
    DDField* b = t.make(EDIT | DDF_SAMELINE | DDF_NOGROW, 40, 40, 16, 20);
    DDField* c = t.make(EDIT | DDF_NOGROW, 40, 40, 16, 20);
    DDField* d = t.make(EDIT | DDF_NEWLINE | DDF_NOGROW, 40, 40, 16, 20);
    DDField* e = t.make(EDIT | DDF_NOGROW, 30, 30, 16, 20);
    Records::children(t.root(), {a, b, c, d, e});
    t.root()->cx = 100;
    t.root()->cy = 100;
    // a and b fill 80 of 100, so c no longer fits and starts a line. d would fit beside c but
    // carries DDF_NEWLINE. e joins d at 70.
    DDSizecxFields(&t.inst, t.root(), 0);

    // The first field of a line carries lineLast and nextLine, which together chain the lines; the
    // last field carries DDS_LINE_END.
    EXPECT_EQ(a->lineLast, b);
    EXPECT_EQ(a->nextLine, c);
    EXPECT_EQ(c->lineLast, c);
    EXPECT_EQ(c->nextLine, d);
    EXPECT_EQ(d->lineLast, e);
    EXPECT_EQ(d->nextLine, nullptr);
    EXPECT_TRUE(b->state & DDS_LINE_END);
    EXPECT_FALSE(a->state & DDS_LINE_END);
    EXPECT_EQ(b->x, 40);
    EXPECT_EQ(c->x, 0);
    EXPECT_EQ(e->x, 40);
    // The widest line counts: 80, 40 and 70 give 80. Heights add up over the three lines, 3 x 16
    // and 3 x 20.
    EXPECT_EQ(t.root()->contentCx, 80);
    EXPECT_EQ(t.root()->minCx, 80);
    EXPECT_EQ(t.root()->minCy, 48);
    EXPECT_EQ(t.root()->maxCy, 60);

    // Every line is bounded: each grows to 20 and what is left stays below the last line.
    DDSizecyFields(&t.inst, t.root(), 0);
    EXPECT_EQ(a->y, 0);
    EXPECT_EQ(b->y, 0);
    EXPECT_EQ(c->y, 20);
    EXPECT_EQ(d->y, 40);
    EXPECT_EQ(e->cy, 20);
    // The content ends at 60 although the container is 100 high.
    EXPECT_EQ(t.root()->contentCy, 60);
}

TEST(DDLayoutLines, AnUnbreakableRunStaysOnOneLineEvenWhenTooWide) {
    Records t;
    DDField* a = t.make(EDIT, 60, 60);
    DDField* b = t.make(EDIT | DDF_SAMELINE, 60, 60);
    DDField* c = t.make(EDIT, 30, 30);
    Records::children(t.root(), {a, b, c});
    t.root()->cx = 100;
    // a and b need 120 of 100 pixels, but DDF_SAMELINE forbids a break between them. The content
    // becomes wider than its container, and c moves to the next line.
    DDSizecxFields(&t.inst, t.root(), 0);
    EXPECT_EQ(a->lineLast, b);
    EXPECT_EQ(a->nextLine, c);
    EXPECT_EQ(b->x, 60);
    EXPECT_EQ(t.root()->contentCx, 120);
}

TEST(DDLayoutLines, HiddenFieldsTakeNoPartInLines) {
    Records t;
    DDField* a = t.make(EDIT, 60, 60);
    DDField* hidden = t.make(EDIT | DDF_HIDDEN, 500, 500);
    DDField* collapsed = t.make(EDIT | DDF_COLLAPSED | DDF_NEWLINE, 50, 50);
    DDField* c = t.make(EDIT, 30, 30);
    Records::children(t.root(), {a, hidden, collapsed, c});
    t.root()->cx = 100;
    // Counted in, the 500 pixels of the hidden field or the DDF_NEWLINE of the collapsed one would
    // break the line. Left out, a and c share it with 60 + 30.
    DDSizecxFields(&t.inst, t.root(), 0);
    EXPECT_EQ(a->lineLast, c);
    EXPECT_EQ(a->nextLine, nullptr);
    EXPECT_EQ(t.root()->contentCx, 90);
}

TEST(DDLayoutHeight, UnboundedLinesTakeTheSpareHeight) {
    Records t;
    DDField* a = t.make(EDIT, 50, 50, 16, 20);
    DDField* list = t.make(LISTBOX | DDF_NEWLINE, 50, 0, 10, 0);
    DDField* b = t.make(EDIT | DDF_NEWLINE, 50, 50, 16, 16);
    Records::children(t.root(), {a, list, b});
    t.root()->cx = 100;
    t.root()->cy = 200;
    DDSizecxFields(&t.inst, t.root(), 0);
    // The list has no maximum height, which makes its line unbounded and through that the whole
    // container.
    EXPECT_EQ(t.root()->maxCy, 0);
    // The edits end at their maximums 20 and 16, leaving 200 - 36 = 164 for the list, so b starts
    // at 20 + 164.
    DDSizecyFields(&t.inst, t.root(), 0);
    EXPECT_EQ(a->cy, 20);
    EXPECT_EQ(list->y, 20);
    EXPECT_EQ(list->cy, 164);
    EXPECT_EQ(b->y, 184);
    EXPECT_EQ(t.root()->contentCy, 200);
}

TEST(DDLayoutHeight, NestedGroupsLayTheirLinesInsideTheirCell) {
    Records t;
    DDField* group = t.make(GROUP, 100, 100, 32, 32);
    DDField* x = t.make(EDIT, 40, 40, 16, 16);
    DDField* y = t.make(EDIT | DDF_NEWLINE, 40, 40, 16, 16);
    DDField* after = t.make(EDIT | DDF_NEWLINE, 40, 40, 16, 16);
    Records::children(t.root(), {group, after});
    Records::children(group, {x, y});
    // The container is exactly as high as the group and the edit below it, 32 + 16, so no spare
    // height shifts the positions.
    t.root()->cx = 100;
    t.root()->cy = 48;
    DDSizecxFields(&t.inst, t.root(), 10);
    DDSizecyFields(&t.inst, t.root(), 4);
    // Positions inside the group are counted from the same origin as those of the group itself.
    // The start offsets 10 and 4 reach the nested fields, y follows at 4 + 16 and after at 4 + 32.
    EXPECT_EQ(group->x, 10);
    EXPECT_EQ(x->x, 10);
    EXPECT_EQ(y->x, 10);
    EXPECT_EQ(x->y, 4);
    EXPECT_EQ(y->y, 20);
    EXPECT_EQ(after->y, 36);
}

TEST(DDLayoutCell, WindowsAreAlignedInCellsWiderThanTheirMaximum) {
    struct Case {
        uint32_t flags;
        uint32_t state;
        RECT expected;
    } cases[] = {
        {DDF_XLEFT | DDF_YTOP, 0, {10, 20, 70, 40}},
        {DDF_XCENTRE | DDF_YCENTRE, 0, {30, 30, 90, 50}},
        {DDF_XRIGHT | DDF_YBOTTOM, 0, {50, 40, 110, 60}},
        {DDF_XRIGHT_INNER, 0, {50, 20, 110, 40}},
        {DDF_XRIGHT_INNER, DDS_LINE_END, {10, 20, 70, 40}},
        {DDF_FILL | DDF_XCENTRE, 0, {10, 20, 110, 60}},
    };
    // The cell is 100 x 40 at 10, 20 and the window may be 60 x 20. Centred, it starts at 10 + 40
    // / 2 = 30 and 20 + 20 / 2 = 30; at the right and bottom at 110 - 60 = 50 and 60 - 20 = 40.
    // DDF_XRIGHT_INNER aligns right except at the end of a line, where it aligns left. DDF_FILL
    // ignores the maximum and beats the centring.
    for (const Case& c : cases) {
        DDField r{};
        r.type = EDIT | c.flags;
        r.state = c.state;
        r.x = 10, r.y = 20, r.cx = 100, r.cy = 40, r.maxCx = 60, r.maxCy = 20;
        RECT box;
        DDPlaceInCell(&r, true, &box);
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(box.left, c.expected.left);
        EXPECT_EQ(box.top, c.expected.top);
        EXPECT_EQ(box.right, c.expected.right);
        EXPECT_EQ(box.bottom, c.expected.bottom);
    }
    // A titled group box keeps its cell while it is placed.
    DDField g{};
    g.type = TGROUPBOX | DDF_XCENTRE;
    g.cx = 100, g.cy = 40, g.maxCx = 60;
    RECT box;
    // With true the box keeps all 100 pixels of its cell; with false, below, the maximum of 60
    // applies as it does to other fields.
    DDPlaceInCell(&g, true, &box);
    EXPECT_EQ(box.right - box.left, 100);
    DDPlaceInCell(&g, false, &box);
    EXPECT_EQ(box.right - box.left, 60);
}

TEST(DDLayoutMeasure, SizesFromARowInCharactersOrPixels) {
    Records t;
    // The last four values are minimum width and height, then maximum width and height. Positive
    // ones count characters of 8 x 16, negative ones are pixels, and 0 takes the natural size
    // passed to the call.
    DDFieldDef rows[] = {
        {EDIT, 1, nullptr, 0, nullptr, 0, 10, 2, 20, 3},
        {EDIT, 2, nullptr, 0, nullptr, 0, -5, -6, -7, -8},
        {EDIT, 3, nullptr, 0, nullptr, 0, 0, 0, 0, 0},
        {EDIT, 4, nullptr, 0, nullptr, 0, 10, 0, -30, 0},
        {SPANE, 5, nullptr, 0, nullptr, 0, 0, 0, 0, 0},
    };
    DDField r{};
    r.type = EDIT;
    // The row gives all four sizes, so the natural 99 must not show up anywhere.
    DDSizeFromDef(&t.inst, &r, &rows[0], 99, 99);
    EXPECT_EQ(r.minCx, 80);
    EXPECT_EQ(r.minCy, 32);
    EXPECT_EQ(r.maxCx, 160);
    EXPECT_EQ(r.maxCy, 48);
    // These bits record that the maximums came from the row and not from the natural size.
    EXPECT_EQ(r.state & (DDS_ROW_MAXCX | DDS_ROW_MAXCY), DDS_ROW_MAXCX | DDS_ROW_MAXCY);
    DDSizeFromDef(&t.inst, &r, &rows[1], 99, 99);
    EXPECT_EQ(r.minCx, 5);
    EXPECT_EQ(r.minCy, 6);
    EXPECT_EQ(r.maxCx, 7);
    EXPECT_EQ(r.maxCy, 8);
    DDSizeFromDef(&t.inst, &r, &rows[2], 0, 0); // natural 0: minimum width 1, unbounded
    EXPECT_EQ(r.minCx, 1);
    EXPECT_EQ(r.maxCx, 0);
    EXPECT_EQ(r.maxCy, 0);
    // r is used again for each row, so the call has to clear the bits that an earlier row set.
    EXPECT_EQ(r.state & (DDS_ROW_MAXCX | DDS_ROW_MAXCY), 0u);
    // Ten characters are 80 pixels at least, while the row allows only 30 at most; the minimum
    // wins.
    DDSizeFromDef(&t.inst, &r, &rows[3], 50, 20); // a maximum below the minimum is raised
    EXPECT_EQ(r.minCx, 80);
    EXPECT_EQ(r.maxCx, 80);
    DDField pane{};
    pane.type = SPANE;
    // A scroll pane without sizes in its row is unbounded both ways, even though natural sizes of
    // 50 and 20 are passed in.
    DDSizeFromDef(&t.inst, &pane, &rows[4], 50, 20);
    EXPECT_EQ(pane.maxCx, 0);
    EXPECT_EQ(pane.maxCy, 0);
}

TEST(DDLayoutMeasure, ContainerSizesFromNarrowAndWideArrangements) {
    Records t;
    DDField* box = t.make(TGROUPBOX);
    DDField* a = t.make(EDIT, 40, 100, 16, 20);
    DDField* b = t.make(EDIT | DDF_SAMELINE, 30, 50, 20, 30);
    DDField* c = t.make(EDIT, 50, 60, 10, 12);
    DDField* d = t.make(EDIT | DDF_NEWLINE, 20, 25, 14, 14);
    Records::children(box, {a, b, c, d});
    DDFieldDef row = {TGROUPBOX, 0, "Title", 0, nullptr, 0, 0, 0, 0, 0};
    box->def = &row;
    DDSizeContainer(&t.inst, box);
    // Narrow lines [a b] [c] [d]; wide lines [a b c] [d]; insets 8, 8, 24, 8.
    EXPECT_EQ(box->insetLeft, 8);
    EXPECT_EQ(box->insetTop, 24);
    EXPECT_EQ(box->insetBottom, 8);
    // The minimum width comes from the narrow lines, where a and b cannot be parted: 40 + 30, plus
    // 8 on each side.
    EXPECT_EQ(box->minCx, 70 + 16);
    // The narrow lines are also the tallest stack, so they give the maximum height. The line of a
    // and b counts with the larger maximum, 30, and the insets add 24 + 8.
    EXPECT_EQ(box->maxCy, 30 + 12 + 14 + 32);
    // The wide lines give the other two limits: 100 + 50 + 60 for the maximum width, and the
    // tallest minimum of each line, 20 and 14, for the minimum height.
    EXPECT_EQ(box->maxCx, 210 + 16);
    EXPECT_EQ(box->minCy, 20 + 14 + 32);
    // One unbounded child makes the container unbounded that way.
    c->maxCx = 0;
    DDSizeContainer(&t.inst, box);
    EXPECT_EQ(box->maxCx, 0);
    // Unbounded width does not spread to the height, which stays at 88.
    EXPECT_EQ(box->maxCy, 30 + 12 + 14 + 32);
}

// Uses the same 8 as cw in Records; the two have to change together.
int Chars(int n) {
    return n * 8;
}

TEST(DDLayoutMeasure, SizeGroupsOfAChainGiveTheirMembersOneWidth) {
    Records t;
    DDField* a = t.make(EDIT | DDF_SIZEGROUP1);
    DDField* b = t.make(EDIT | DDF_NEWLINE | DDF_SIZEGROUP1);
    DDField* c = t.make(EDIT | DDF_NEWLINE | DDF_SIZEGROUP2);
    DDField* free = t.make(EDIT | DDF_NEWLINE);
    a->width = 5, b->width = 12, c->width = 3, free->width = 7;
    Records::children(t.root(), {a, b, c, free});
    DDGroupSet top = {};
    // With false as the last argument the group widths are imposed on the members. The widest
    // member decides: 5 and 12 both become 12, as minimum and as maximum. c is alone in its group
    // and keeps 3, and free is in no group.
    DDNaturalSizes(&t.inst, nullptr, t.root()->child, &top, false);
    EXPECT_EQ(a->minCx, Chars(12));
    EXPECT_EQ(a->maxCx, Chars(12));
    EXPECT_EQ(b->minCx, Chars(12));
    EXPECT_EQ(c->minCx, Chars(3));
    EXPECT_EQ(free->minCx, Chars(7));
    // An edit is a quarter of a line higher than its text.
    EXPECT_EQ(a->minCy, 16 + 4);
    // The rows named no alignment. The pass writes the defaults into the type, so type differs
    // from the row afterwards.
    EXPECT_TRUE(a->type & DDF_XLEFT);
    EXPECT_TRUE(a->type & DDF_YCENTRE);
}

TEST(DDLayoutMeasure, OuterGroupsLineUpTheRowGroupsOfATabPage) {
    Records t;
    DDField* tabs = t.make(TABCTL);
    DDField* page = t.make(TAB);
    DDField* row1 = t.make(DUMMYGRP);
    DDField* label1 = t.make(EDIT | DDF_SIZEGROUP1 | DDF_SIZEGROUP_OUTER);
    DDField* field1 = t.make(EDIT | DDF_SAMELINE | DDF_SIZEGROUP2 | DDF_SIZEGROUP_OUTER);
    DDField* row2 = t.make(DUMMYGRP | DDF_NEWLINE);
    DDField* label2 = t.make(EDIT | DDF_SIZEGROUP1 | DDF_SIZEGROUP_OUTER);
    DDField* field2 = t.make(EDIT | DDF_SAMELINE | DDF_SIZEGROUP2 | DDF_SIZEGROUP_OUTER);
    label1->width = 6, field1->width = 20, label2->width = 11, field2->width = 4;
    Records::children(t.root(), {tabs});
    Records::children(tabs, {page});
    Records::children(page, {row1, row2});
    Records::children(row1, {label1, field1});
    Records::children(row2, {label2, field2});
    DDGroupSet top = {};
    DDNaturalSizes(&t.inst, nullptr, t.root()->child, &top, false);
    // Each row is a container of its own, so without the outer flag label1 would stay at 6. The
    // groups of both rows meet at the page: 6 and 11 give 11, 20 and 4 give 20.
    EXPECT_EQ(label1->minCx, Chars(11));
    EXPECT_EQ(label2->minCx, Chars(11));
    EXPECT_EQ(field1->minCx, Chars(20));
    EXPECT_EQ(field2->minCx, Chars(20));
    // The page is measured after the widths are imposed, 11 + 20, and not from the rows' own 26
    // and 15.
    EXPECT_EQ(page->minCx, Chars(31));
    EXPECT_EQ(page->maxCx, Chars(31));
    // The tab page is the limit for outer groups; nothing is passed on to the set of the top
    // chain.
    EXPECT_FALSE(top.used[0]);
}

TEST(DDLayoutMeasure, OuterGroupsReachAcrossSiblingContainers) {
    Records t;
    DDField* left = t.make(GROUP);
    DDField* right = t.make(GROUP | DDF_SAMELINE);
    DDField* a = t.make(EDIT | DDF_SIZEGROUP3 | DDF_SIZEGROUP_OUTER);
    DDField* b = t.make(EDIT | DDF_SIZEGROUP3 | DDF_SIZEGROUP_OUTER);
    a->width = 4, b->width = 9;
    Records::children(t.root(), {left, right});
    Records::children(left, {a});
    Records::children(right, {b});
    DDGroupSet top = {};
    DDNaturalSizes(&t.inst, nullptr, t.root()->child, &top, false);
    // The narrow field is in the first container and the wide one in the second, so a can get its
    // width only after both have been measured.
    EXPECT_EQ(a->minCx, Chars(9));
    EXPECT_EQ(b->minCx, Chars(9));
}

TEST(DDLayoutMeasure, DialogWideGroupsAreCollectedThenImposed) {
    Records t;
    DDField* left = t.make(GROUP);
    DDField* right = t.make(GROUP | DDF_NEWLINE);
    DDField* inner = t.make(GROUP);
    DDField* a = t.make(EDIT | DDF_SIZEGROUP2 | DDF_SIZEGROUP_DIALOG);
    DDField* b = t.make(EDIT | DDF_SIZEGROUP2 | DDF_SIZEGROUP_DIALOG);
    a->width = 5, b->width = 14;
    Records::children(t.root(), {left, right});
    Records::children(left, {a});
    Records::children(right, {inner});
    Records::children(inner, {b});
    DDGroupSet top = {};
    // The first pass, with true, only collects. b lies deeper and later than a, so its 14 is not
    // known yet when a is measured; a second pass has to impose it.
    DDNaturalSizes(&t.inst, nullptr, t.root()->child, &top, true);
    // The index is one below the group's number: group 2 is kept in dialogGroups[1].
    EXPECT_EQ(t.inst.dialogGroups[1].minCx, Chars(14));
    EXPECT_EQ(a->minCx, Chars(5)); // collecting leaves the members as they are
    DDNaturalSizes(&t.inst, nullptr, t.root()->child, &top, false);
    EXPECT_EQ(a->minCx, Chars(14));
    EXPECT_EQ(a->maxCx, Chars(14));
    // Containers are sized again in the second pass, so left follows its member from 5 to 14.
    EXPECT_EQ(left->minCx, Chars(14));
}

TEST(DDLayoutMeasure, NaturalSizesByType) {
    Records t;
    DDFieldDef separator = {SEPARATOR, 0, "", 0, nullptr, 0, 0, 0, 0, 0};
    DDField* combo = t.make(COMBOBOX);
    DDField* multi = t.make(MULTIEDIT | DDF_NEWLINE);
    DDField* spin = t.make(SPIN | DDF_NEWLINE);
    DDField* line = t.make(SEPARATOR | DDF_NEWLINE);
    DDField* list = t.make(LISTBOX | DDF_NEWLINE);
    combo->width = 10, multi->width = 30;
    // The pass writes into the row of a separator, so this record needs one, and the row must be
    // writable.
    line->def = &separator;
    Records::children(t.root(), {combo, multi, spin, line, list});
    DDGroupSet top = {};
    DDNaturalSizes(&t.inst, nullptr, t.root()->child, &top, false);
    EXPECT_EQ(combo->minCx, Chars(10));
    EXPECT_EQ(combo->minCy, 24);
    EXPECT_EQ(multi->minCx, Chars(30));
    EXPECT_EQ(multi->maxCy, 0);
    EXPECT_EQ(spin->minCx, 16);
    EXPECT_EQ(spin->minCy, 20);
    EXPECT_EQ(separator.minWidth, -1); // written into the row itself
    // By the rule for negative sizes, the -1 in the row means one pixel.
    EXPECT_EQ(line->minCx, 1);
    // A very large maximum rather than 0, so the separator still counts as bounded.
    EXPECT_EQ(line->maxCx, 99999);
    EXPECT_EQ(line->minCy, 3);
    EXPECT_EQ(line->maxCy, 3);
    EXPECT_FALSE(line->type & DDF_YCENTRE);
    EXPECT_EQ(list->maxCx, 0);
    // A list box is centred by default, where the edits above get DDF_XLEFT.
    EXPECT_TRUE(list->type & DDF_XCENTRE);
}

TEST(DDLayoutNames, ShadesTypeNamesAndFieldCounts) {
    // A percentage moves each channel that part of the way to white or black: 100 + 155 x 50 / 100
    // is 177 after rounding down.
    EXPECT_EQ(DDShadeColour(RGB(100, 100, 100), 50), RGB(177, 177, 177));
    EXPECT_EQ(DDShadeColour(RGB(100, 100, 100), -50), RGB(50, 50, 50));
    // 1 and -1 are not percentages but fixed steps, 150 up or 80 down in each channel, held within
    // 0 to 255. So 200 + 150 stops at 255 and 50 - 80 at 0.
    EXPECT_EQ(DDShadeColour(RGB(100, 100, 100), 1), RGB(250, 250, 250));
    EXPECT_EQ(DDShadeColour(RGB(100, 100, 100), -1), RGB(20, 20, 20));
    EXPECT_EQ(DDShadeColour(RGB(200, 50, 10), 1), RGB(255, 200, 160));
    EXPECT_EQ(DDShadeColour(RGB(200, 50, 10), -1), RGB(120, 0, 0));

    EXPECT_STREQ(DDFieldTypeName(TGROUPBOX), "TGROUPBOX");
    // The flags are ignored and names are padded to nine characters, the length of the longest
    // here. Unknown types give nine question marks.
    EXPECT_STREQ(DDFieldTypeName(STATIC | DDF_NEWLINE), "STATIC   ");
    EXPECT_STREQ(DDFieldTypeName(99), "?????????");
    EXPECT_STREQ(DDFieldTypeName(0), "?????????");

    DDFieldDef pane[] = {
        {EDIT, 1, nullptr, 0, nullptr, 0, 0, 0, 0, 0},
        {EDIT, 2, nullptr, 0, nullptr, 0, 0, 0, 0, 0},
        {0, 0, nullptr, 0, nullptr, 0, 0, 0, 0, 0},
    };
    // The row group has no row of its own; it runs from DDF_ROWGROUP on one row to DDF_ENDGROUP on
    // another. That is why it adds one to the count.
    DDFieldDef table[] = {
        {STATIC | DDF_ROWGROUP, 0, "a", 0, nullptr, 0, 0, 0, 0, 0},
        {EDIT | DDF_ENDGROUP, 3, nullptr, 0, nullptr, 0, 0, 0, 0, 0},
        {TGROUPBOX, 4, "box", 0, nullptr, 0, 0, 0, 0, 0},
        {GROUPE, 0, nullptr, 0, nullptr, 0, 0, 0, 0, 0},
        {SPANE, 5, nullptr, 0, pane, 0, 0, 0, 0, 0},
        {0, 0, nullptr, 0, nullptr, 0, 0, 0, 0, 0},
    };
    // Rows 5 + 2 pane rows, one more for the row group, the group box and the pane.
    EXPECT_EQ(DDCountFields(table), 10);
    // The sixth row is the zero row that ends the table, so counting from there finds nothing.
    EXPECT_EQ(DDCountFields(table + 5), 0);
}

} // namespace
