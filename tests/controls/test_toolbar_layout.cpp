// The toolbar's button table without a window: order, widths, separators, groups, springs,
// shrinking and the hit test.
#include "tbctl.h"

#include "csmem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Table entry with every field not named here zeroed, so the bitmap stays null. The width is in
// units when positive and in pixels when negative: with the 20-pixel unit, 2 gives 40 and -7 gives
// 7, while the default 0 gives one unit.
TBButton Button(uint32_t id, uint32_t flags = 0, int32_t width = 0, int32_t key = 0,
                int32_t group = 0) {
    TBButton b = {};
    b.tooltip = "tip";
    b.commandId = id;
    b.flags = flags;
    b.sortKey = key;
    b.width = width;
    b.group = group;
    return b;
}
TBButton Separator() {
    return Button(0, TBB_SEPARATOR);
}

// Records are released through CSFreeMem, so the default delete of unique_ptr would not match. A
// null record never reaches this call, because unique_ptr skips its deleter for null.
struct RecordFree {
    void operator()(TBCtlRecord* r) const { CSFreeMem(r); }
};
using Record = std::unique_ptr<TBCtlRecord, RecordFree>;

// The vector is usually a temporary that dies with the calling statement, yet the tests go on
// reading the buttons, so the record must hold its own table.
Record Make(const std::vector<TBButton>& buttons, uint32_t style = 0) {
    return Record(TBCtlNewRecord(style, static_cast<int>(buttons.size()), buttons.data()));
}

// Reads the widths in the record's order, which is the order after sorting by key, not necessarily
// that of the table passed in.
std::vector<int> Widths(const TBCtlRecord* r) {
    std::vector<int> w;
    for (int i = 0; i < r->count; i++)
        w.push_back(r->buttons[i].width);
    return w;
}

TEST(ToolbarLayout, WidthsAndSeparatorsThatTakeNoSpace) {
    // No layout call follows: these widths are set while the record is being made.
    Record r = Make({Separator(), Button(1), Separator(), Separator(), Button(2, 0, 2),
                     Button(3, 0, -7), Separator(), Separator()});
    ASSERT_TRUE(r);
    // A separator first, one after a separator, and the separators at the end take no space.
    EXPECT_EQ(Widths(r.get()), (std::vector<int>{0, 20, 20, 0, 40, 7, 0, 0}));
    EXPECT_EQ(r->unitWidth, 20);
    EXPECT_EQ(r->buttonHeight, 20);
    EXPECT_EQ(r->bitmapWidth, 16);
    EXPECT_EQ(r->separatorWidth, 1);
    EXPECT_EQ(r->borderHeight, 2);
    EXPECT_EQ(r->hot, -1);
}

TEST(ToolbarLayout, ButtonsFollowTheirSortKeysEqualKeysKeepTableOrder) {
    Record r = Make({Button(10, 0, 0, 2), Button(11, 0, 0, 1), Button(12, 0, 0, 2),
                     Button(13, 0, 0, 1), Button(14, 0, 0, -5)});
    std::vector<uint32_t> ids;
    for (int i = 0; i < r->count; i++)
        ids.push_back(r->buttons[i].commandId);
    // Key -5 puts 14 first, key 1 gives 11 then 13, and key 2 gives 10 then 12. An unstable sort
    // could swap either pair.
    EXPECT_EQ(ids, (std::vector<uint32_t>{14, 11, 13, 10, 12}));
}

TEST(ToolbarLayout, GroupsStartWithTheirFirstButtonChecked) {
    Record r = Make({Button(1, 0, 0, 0, 1), Button(2, 0, 0, 0, 1), Button(3), Button(4, 0, 0, 0, 2),
                     Button(5, TBB_INITIAL_CHECK, 0, 0, 2), Button(6, 0, 0, 0, 1)});
    auto checked = [&](int i) { return (r->buttons[i].flags & TBB_CHECKED) != 0; };
    // The table never sets TBB_CHECK; belonging to a nonzero group adds it. Button 3, at index 2,
    // has group 0 and stays a plain button.
    for (int i : {0, 1, 3, 4, 5})
        EXPECT_TRUE(r->buttons[i].flags & TBB_CHECK) << i;
    EXPECT_FALSE(r->buttons[2].flags & TBB_CHECK);
    EXPECT_FALSE(checked(1));
    EXPECT_FALSE(checked(3)); // 0x80 on button 5 takes the group's check
    EXPECT_TRUE(checked(4));
    EXPECT_TRUE(r->buttons[4].flags & TBB_PRESSED);
    // Group 1 again after group 2: its first button here checks and unchecks button 1.
    EXPECT_TRUE(checked(5));
    EXPECT_FALSE(checked(0));
    EXPECT_FALSE(r->buttons[0].flags & TBB_PRESSED);
}

TEST(ToolbarLayout, CheckingUnchecksTheRestOfTheGroup) {
    Record r =
        Make({Button(1, 0, 0, 0, 7), Button(2, 0, 0, 0, 7), Button(3, TBB_CHECK), Button(4)});
    // The second argument is an index into the record, not a command id: 1 is the button with id
    // 2.
    TBCtlCheck(r.get(), 1, true);
    EXPECT_FALSE(r->buttons[0].flags & (TBB_CHECKED | TBB_PRESSED));
    EXPECT_EQ(r->buttons[1].flags & (TBB_CHECKED | TBB_PRESSED), TBB_CHECKED | TBB_PRESSED);
    TBCtlCheck(r.get(), 3, true); // not a check button: checked but drawn released
    EXPECT_EQ(r->buttons[3].flags & (TBB_CHECKED | TBB_PRESSED), TBB_CHECKED);
    // Unchecking is accepted even for the checked button of a group, and clears the pressed look
    // along with the check.
    TBCtlCheck(r.get(), 1, false);
    EXPECT_FALSE(r->buttons[1].flags & (TBB_CHECKED | TBB_PRESSED));
}

TEST(ToolbarLayout, SpringsShareTheSpareWidth) {
    struct Case {
        int width;
        std::vector<int> widths;
    } const cases[] = {
        {65, {20, 3, 20, 2, 20}}, // 5 spare pixels: 3 and 2
        {60, {20, 0, 20, 0, 20}},
        {50, {20, 0, 20, 0, 20}}, // nothing spare: springs get nothing
        {160, {20, 50, 20, 50, 20}},
    };
    // Three plain buttons take 60 pixels, so width 160 leaves 100, or 50 for each spring. At width
    // 50 the plain buttons still keep their 20 and run past the client width.
    for (const Case& c : cases) {
        Record r =
            Make({Button(1), Button(0, TBB_SPRING), Button(2), Button(0, TBB_SPRING), Button(3)});
        TBCtlLayout(r.get(), c.width);
        EXPECT_EQ(Widths(r.get()), c.widths) << "width " << c.width;
        EXPECT_EQ(r->clientWidth, c.width);
    }
}

TEST(ToolbarLayout, ShrinkableButtonsGiveUpWidthInTurns) {
    struct Case {
        int width;
        std::vector<int> widths;
    } const cases[] = {
        {100, {40, 20, 40}}, {95, {37, 20, 38}},  {90, {35, 20, 35}},
        {10, {0, 20, 0}},    {200, {40, 20, 40}},
    };
    // The buttons want 40 + 20 + 40 = 100. At 95 the 5 missing pixels are split 3 and 2; at 10
    // both shrinkable ones reach 0 and the fixed one keeps its 20. Width 200 shows that spare room
    // never widens them past their preferred width.
    for (const Case& c : cases) {
        Record r = Make({Button(1, TBB_SHRINK, 2), Button(2), Button(3, TBB_SHRINK, 2)});
        EXPECT_EQ(r->buttons[0].preferredWidth, 40);
        TBCtlLayout(r.get(), 60); // narrower first: a later layout starts again from 40
        TBCtlLayout(r.get(), c.width);
        EXPECT_EQ(Widths(r.get()), c.widths) << "width " << c.width;
    }
}

TEST(ToolbarLayout, HitTest) {
    // The buttons cover x 0 to 19, 20 to 39 and 40 to 49. A right edge belongs to the next button,
    // and the separators at the end have no width to hit. Vertically y = 20 still hits and 21 does
    // not.
    Record r = Make({Button(1), Separator(), Button(2, 0, -10), Separator(), Separator()});
    RECT rect;
    struct Case {
        int x, y, button;
    } const cases[] = {
        {0, 0, 0},   {19, 20, 0}, {19, 21, -1}, {20, 10, 1}, {39, 10, 1},
        {40, 10, 2}, {49, 10, 2}, {50, 10, -1}, {5, -1, -1}, {-1, 5, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TBCtlHitTest(r.get(), c.x, c.y, nullptr), c.button) << c.x << "," << c.y;
    // The rectangle returned goes down to 24, further than the hit test itself accepts.
    ASSERT_EQ(TBCtlHitTest(r.get(), 45, 3, &rect), 2);
    EXPECT_EQ(rect.left, 40);
    EXPECT_EQ(rect.right, 50);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.bottom, 24);
}

// The owner may make the tooltip texts in a buffer of its own, used again for the next toolbar:
// each toolbar keeps the texts it was made with.
TEST(ToolbarLayout, TheRecordKeepsTheTooltipTextsItWasMadeWith) {
    char first[16] = "Refresh", second[16] = "Show Buttons";
    TBButton one = Button(1), two = Button(501), three = Button(502);
    one.tooltip = first;
    two.tooltip = second;
    three.tooltip = nullptr;
    Record r = Make({one, two, three});
    ASSERT_TRUE(r);
    // Had the record kept the pointers, both texts would now read as the new ones. Each new text
    // fits its 16-byte buffer.
    strcpy(first, "Submit");
    strcpy(second, "Show Fields");
    EXPECT_STREQ(r->buttons[0].tooltip, "Refresh");
    EXPECT_STREQ(r->buttons[1].tooltip, "Show Buttons");
    EXPECT_EQ(r->buttons[2].tooltip, nullptr);
}

TEST(ToolbarLayout, EmptyOrBadTables) {
    // A count of zero is valid and gives a record without buttons; a negative count, or a positive
    // one without a table, gives null.
    Record empty = Make({});
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->count, 0);
    EXPECT_EQ(TBCtlHitTest(empty.get(), 0, 0, nullptr), -1);
    EXPECT_EQ(TBCtlNewRecord(0, -1, nullptr), nullptr);
    EXPECT_EQ(TBCtlNewRecord(0, 3, nullptr), nullptr);
}

} // namespace
