// The pure cores of the lists: sort keys and their order, flag names, sorting by title clicks,
// title hits, column sizing, dialog titles and the precedence of status texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "colsize.h"
#include "dlgtitle.h"
#include "listcols.h"
#include "listtest.h"
#include "listupd.h"

namespace {

// The list order of values of one column: the collated keys sorted as the list box sorts.
std::vector<std::string> ListOrder(const AttributeDef& a, const std::vector<ListFieldView>& cells,
                                   bool descending, const std::vector<std::string>& names) {
    // Each key travels with the caller's name for its cell, so names needs at least as many items
    // as cells.
    std::vector<std::pair<std::string, std::string>> keyed;
    for (size_t i = 0; i < cells.size(); ++i) {
        std::string key, second, collated;
        // The second key is dropped here, so cells whose first keys are equal count as ties.
        PCFCellKey(&a, cells[i], &key, &second);
        // The direction goes into the collated key itself. The sort below always ascends, so a
        // descending column needs keys whose byte order is already turned round.
        PCFCollateKey(key, nullptr, descending, &collated);
        keyed.push_back({collated, names[i]});
    }
    // Only the collated keys are compared, as unsigned bytes. The stable sort leaves ties in the
    // order the test gave them, so results do not vary.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<std::string> out;
    for (auto& k : keyed)
        out.push_back(k.second);
    return out;
}

ListFieldView IntCell(int32_t v) {
    ListFieldView f{};
    f.state = LF_PRESENT;
    f.value = v;
    return f;
}

// The view borrows the characters, so the text must outlive the cell. strlen sets the length,
// which leaves the terminator out.
ListFieldView TextCell(const char* text) {
    ListFieldView f{};
    f.state = LF_PRESENT;
    f.text = text;
    f.textLength = static_cast<int32_t>(strlen(text));
    return f;
}

TEST(ListKeys, IntegersSortAsNumbersAndAbsentValuesFirst) {
    AttributeDef depth{};
    depth.fieldType = 1;
    // No LF_PRESENT here: the cell has no value at all, which must rank below every number,
    // negative ones included.
    ListFieldView absent{};
    // Sorting these as text would fail: "1000000000" would come before "2", and "-5" before "-7".
    std::vector<ListFieldView> cells = {IntCell(2),  IntCell(-5), IntCell(1000000000),
                                        IntCell(-7), absent,      IntCell(0)};
    std::vector<std::string> names = {"2", "-5", "1000000000", "-7", "none", "0"};
    EXPECT_EQ(ListOrder(depth, cells, false, names),
              (std::vector<std::string>{"none", "-7", "-5", "0", "2", "1000000000"}));
    // Descending is the exact reverse, so the absent value moves to the end instead of staying
    // first.
    EXPECT_EQ(ListOrder(depth, cells, true, names),
              (std::vector<std::string>{"1000000000", "2", "0", "-5", "-7", "none"}));
}

TEST(ListKeys, NamesCollateLettersAfterDigitsAndLowerBeforeUpper) {
    AttributeDef name{};
    name.fieldType = 5;
    // "a", "ab" and "abc" are prefixes of one another, and all three must come before "A": the
    // case of the first letter decides before the length does.
    std::vector<std::string> texts = {"b", "B", "a", "A", "9", "[x", "ab", "abc"};
    std::vector<ListFieldView> cells;
    // The loop must take a reference. The cells keep c_str() pointers into texts, and a copy per
    // pass would leave them dangling.
    for (const std::string& t : texts)
        cells.push_back(TextCell(t.c_str()));
    EXPECT_EQ(ListOrder(name, cells, false, texts),
              (std::vector<std::string>{"9", "[x", "a", "ab", "abc", "A", "b", "B"}));
    EXPECT_EQ(ListOrder(name, cells, true, texts),
              (std::vector<std::string>{"B", "b", "A", "abc", "ab", "a", "[x", "9"}))
        << "descending reverses a key and its prefix too";
}

TEST(ListKeys, APasswordColumnShowsItsMaskAndNeverItsText) {
    DialogWords dialog{};
    AttributeDef password{};
    password.fieldType = 5;
    password.parameterId = 2048; // a channel's password
    AttributeDef description{};
    description.fieldType = 5;
    description.parameterId = 2013;
    // The mask has eight asterisks for a value of six characters, so it does not give the length
    // away. A value of blanks counts as empty and gets no mask, and an ordinary text attribute is
    // shown as it is.
    struct {
        const AttributeDef* attribute;
        const char* value;
        const char* shown;
    } cases[] = {{&password, "secret", "********"},
                 {&password, "        ", ""},
                 {&password, "", ""},
                 {&description, "secret", "secret"}};
    for (auto& c : cases) {
        std::string text, key, second;
        bool measured = false;
        EXPECT_TRUE(PCFCellText(&dialog, c.attribute, TextCell(c.value), &text, &measured));
        EXPECT_EQ(text, c.shown) << c.value;
        PCFCellKey(c.attribute, TextCell(c.value), &key, &second);
        // A key made from the real text would let the row order hint at what the equal masks hide,
        // so the key must be the mask as well.
        if (c.attribute == &password) {
            EXPECT_EQ(key, c.shown) << "sorted by the mask: " << c.value;
        }
    }
}

TEST(ListKeys, FlagNamesInTableOrderWithUnnamedBitsLast) {
    // A row matches when it shares any bit with the value, and its bits are then used up. For 0x5,
    // Get takes 0x1 and Put (0x6) takes 0x4, so Four is never named. For 0x31, Get leaves 0x30,
    // which is written as one hex number. The row with empty names ends the table.
    ValueEntry rows[] = {{{0, 0}, {0, 0}, 0x1, "Get", "GET", 0},
                         {{0, 0}, {0, 0}, 0x6, "Put", "PUT", 0},
                         {{0, 0}, {0, 0}, 0x4, "Four", "FOUR", 0},
                         {{0, 0}, {0, 0}, 0, "", "", 0}};
    AttributeDef a{};
    a.values = rows;
    struct {
        int32_t value;
        const char* text;
    } cases[] = {{0, ""},      {0x1, "Get"},       {0x5, "Get,Put"},
                 {0x4, "Put"}, {0x31, "Get,0x30"}, {0x10, "0x10"}};
    for (auto& c : cases) {
        char out[64];
        // The result is the length of the text without its terminator, so a value of 0 gives 0 and
        // an empty string.
        EXPECT_EQ(FormatFlagNames(c.value, &a, out, sizeof(out)), int(strlen(c.text)));
        EXPECT_STREQ(out, c.text) << c.value;
    }
}

TEST(ListSorting, TitleClicksCycleTheOrderAndKeepTheLastColumnAsSecondKey) {
    ListColumnCopy c[3] = {
        {nullptr, COL_CHOSEN}, {nullptr, COL_CHOSEN}, {nullptr, COL_CHOSEN | COL_NOT_SORTABLE}};
    // Hides COL_CHOSEN and COL_NOT_SORTABLE, so the checks see the sort state alone. 0x40 marks
    // the column that serves as second key.
    auto marks = [&](int i) { return c[i].columnWord & (COL_SORT_UP | COL_SORT_DOWN | 0x40); };
    EXPECT_TRUE(PCFSortColumnWords(c, 3, 0));
    EXPECT_EQ(marks(0), COL_SORT_DOWN) << "the first click sorts descending";
    EXPECT_TRUE(PCFSortColumnWords(c, 3, 0));
    EXPECT_EQ(marks(0), COL_SORT_UP);
    // A third click returns to descending: the cycle has two states and no unsorted one.
    EXPECT_TRUE(PCFSortColumnWords(c, 3, 0));
    EXPECT_EQ(marks(0), COL_SORT_DOWN);
    EXPECT_TRUE(PCFSortColumnWords(c, 3, 1));
    EXPECT_EQ(marks(1), COL_SORT_DOWN);
    EXPECT_EQ(marks(0), 0x40) << "the previous column becomes the second key";
    // Clicking the second-key column makes it the main key again. It starts at descending, not at
    // the direction it had before, and the two columns swap roles.
    EXPECT_TRUE(PCFSortColumnWords(c, 3, 0));
    EXPECT_EQ(marks(0), COL_SORT_DOWN);
    EXPECT_EQ(marks(1), 0x40);
    // A column that cannot be sorted refuses the click and gets no mark.
    EXPECT_FALSE(PCFSortColumnWords(c, 3, 2));
    EXPECT_EQ(marks(2), 0);
}

// A layout area of three columns with given measured widths and label widths.
struct SizedArea {
    // Owns the bytes that area points into. A copied SizedArea would still point into the first
    // one's block, and resizing the block could leave area dangling.
    std::vector<uint8_t> block;
    ListArea* area;
    SizedArea(const std::vector<int>& data, const std::vector<int>& label,
              const std::vector<int>& title) {
        int n = static_cast<int>(data.size());
        block.assign(PCFAreaHeadSize(n), 0);
        area = reinterpret_cast<ListArea*>(block.data());
        // The area is all head with no entries behind it, which is enough for sizing and title
        // hits.
        area->allocated = area->used = PCFAreaHeadSize(n);
        area->columns = static_cast<int16_t>(n);
        for (int i = 0; i < n; ++i) {
            // The third number is the measured width of the data; 0 means the column has no
            // values.
            PCFAreaWidths(area)[i] = {10, 0, static_cast<uint16_t>(data[size_t(i)])};
            ListHeadingWidth& h = PCFAreaHeadings(area)[i];
            // Index 0 holds the width of the full label, index 1 that of the short title.
            h.screen[0] = static_cast<uint16_t>(label[size_t(i)]);
            h.screen[1] = static_cast<uint16_t>(title[size_t(i)]);
            h.length[0] = 5;
            PCFAreaColumns(area)[i].columnWord = COL_CHOSEN;
        }
    }
    uint16_t Screen(int i) { return PCFAreaSizes(area)[i].screen; }
    uint16_t Word(int i) { return PCFAreaColumns(area)[i].columnWord; }
};

PCFSizingInput Sizing(int available, uint32_t style = PCF_TITLES_AUTO) {
    PCFSizingInput in{};
    in.style = style;
    // The margin is added once to the wider of data and heading: data 20 with label 100 gives 110.
    in.margin = 10;
    in.displayMask = 3;
    in.available = available;
    return in;
}

TEST(ColumnSizing, SpareWidthIsSharedAmongTheAutomaticColumns) {
    // Column 0 needs max(50, 40) + 10 = 60, column 1 has no data and takes 0, and column 2 is
    // fixed at 25. That makes 85 of 200, and the spare 115 goes to column 0 alone.
    SizedArea s({50, 0, 30}, {40, 40, 60}, {20, 20, 20});
    PCFAreaColumns(s.area)[2].columnWord |= COL_OPERATOR_WIDTH;
    PCFAreaSizes(s.area)[2].screen = 25; // narrower than its label
    int total = PCFComputeColumnSizes(s.area, Sizing(200));
    EXPECT_EQ(s.Screen(0), 60 + 115) << "the one automatic column takes all the spare width";
    EXPECT_EQ(s.Screen(1), 0);
    EXPECT_FALSE(s.Word(1) & COL_SHOWN) << "a column without values is not shown";
    EXPECT_EQ(s.Screen(2), 25) << "the operator's width stays";
    EXPECT_TRUE(s.Word(2) & COL_SHORT_TITLE) << "and it shows the short title";
    EXPECT_EQ(total, 85) << "the columns' own widths, before the spare width";
    // Three columns of 60 leave 10 of 190 spare. 10 / 3 gives each one 3, and the last pixel stays
    // unused.
    SizedArea two({50, 50, 50}, {10, 10, 10}, {5, 5, 5});
    PCFComputeColumnSizes(two.area, Sizing(190));
    EXPECT_EQ(two.Screen(0), 60 + 3) << "the remainder of the division is not used";
    EXPECT_EQ(two.Screen(2), 63);
}

TEST(ColumnSizing, AutoTitlesGiveWidthBackFromTheLongestLabelsFirst) {
    SizedArea s({20, 20, 20}, {100, 60, 25}, {30, 50, 20});
    int total = PCFComputeColumnSizes(s.area, Sizing(160));
    // Widths before: 110, 70, 35 = 215; 55 too wide. Column 0 gives up to 100 - 30 = 70.
    EXPECT_TRUE(s.Word(0) & COL_SHORT_TITLE);
    // Column 0 can give up 70 and only 55 is needed, so it covers the excess alone and column 1
    // keeps its full label.
    EXPECT_FALSE(s.Word(1) & COL_SHORT_TITLE);
    EXPECT_EQ(s.Screen(0), 110 - 55);
    EXPECT_EQ(total, 160);
    // Now 195 is too much. Column 0 gives its 70, then column 1 gives 60 - 50 = 10, the difference
    // between its label and its short title.
    SizedArea narrow({20, 20, 20}, {100, 60, 25}, {30, 50, 20});
    PCFComputeColumnSizes(narrow.area, Sizing(20));
    EXPECT_TRUE(narrow.Word(1) & COL_SHORT_TITLE) << "the next label follows when still too wide";
    EXPECT_EQ(narrow.Screen(1), 70 - 10);
    // The same widths and the same lack of room as before, but with full titles the list may grow
    // wider than the space available.
    SizedArea full({20, 20, 20}, {100, 60, 25}, {30, 50, 20});
    PCFComputeColumnSizes(full.area, Sizing(20, PCF_TITLES_FULL));
    EXPECT_EQ(full.Screen(0), 110) << "other styles keep their headings";
}

TEST(ColumnSizing, PrintingLeavesTheScreenWidthsAlone) {
    SizedArea s({20, 20, 20}, {100, 60, 25}, {30, 50, 20});
    PCFComputeColumnSizes(s.area, Sizing(500));
    // Both runs write to the same area, so the screen widths are saved before the printing run.
    std::vector<uint16_t> screen = {s.Screen(0), s.Screen(1), s.Screen(2)};
    PCFSizingInput print = Sizing(500);
    print.printing = true;
    PCFComputeColumnSizes(s.area, print);
    EXPECT_EQ((std::vector<uint16_t>{s.Screen(0), s.Screen(1), s.Screen(2)}), screen);
    // Print widths get no share of the spare width. On the screen this column also receives (500 -
    // 215) / 3 = 95, while on paper it stays at 110.
    EXPECT_EQ(PCFAreaSizes(s.area)[0].print, 0 + 10 + 100);
}

TEST(ListTitles, TitleHitsFindCellsAndBorders) {
    SizedArea s({50, 50, 50}, {10, 10, 10}, {5, 5, 5});
    // With no width available there is nothing to share out, so the columns span 0-60, 60-120 and
    // 120-180.
    PCFComputeColumnSizes(s.area, Sizing(0, PCF_TITLES_FULL)); // 60 each
    bool border = false;
    EXPECT_EQ(PCFTitleHit(s.area, 10, 3, &border), 0);
    EXPECT_FALSE(border);
    // 61 already lies in the second column, yet the hit belongs to column 0, because a border
    // belongs to the column on its left, the one a drag resizes.
    EXPECT_EQ(PCFTitleHit(s.area, 61, 3, &border), 0);
    EXPECT_TRUE(border) << "the border right of the first column";
    EXPECT_EQ(PCFTitleHit(s.area, 150, 3, &border), 2);
    EXPECT_EQ(PCFTitleHit(s.area, 400, 3, &border), -1);
}

TEST(ListTitles, TooltipsAndResizing) {
    TestColumns columns;
    char text[100];
    // The fixture uses the label as keyword too. A different keyword shows which of the two stands
    // in the brackets.
    columns.depth.keyword = "CURDEPTH";
    EXPECT_STREQ(PCFTitleTipText(&columns.depth, text, sizeof(text)), "Current Depth (CURDEPTH)");
    // Without an attribute the tip is a single space, not an empty string.
    EXPECT_STREQ(PCFTitleTipText(nullptr, text, sizeof(text)), " ");
    // The new width is width + (to - from), held at 1 or more: 60 + (40 - 100) = 0 becomes 1, and
    // so does -540.
    struct Row {
        int width, from, to, expected;
    } rows[] = {
        {60, 100, 130, 90}, // wider by the distance dragged
        {60, 100, 70, 30},  // narrower
        {60, 100, 40, 1},   // never below 1 pixel
        {60, 100, -500, 1},
    };
    for (const Row& r : rows)
        EXPECT_EQ(PCFTitleResizeWidth(r.width, r.from, r.to), r.expected) << r.to;
}

TEST(DialogTitles, TheTitleNamesQueueManagerKindWaitAndRefresh) {
    TestColumns columns;
    // The dialog keeps pointers into the column vector, so columns is declared first and destroyed
    // last.
    TestListDialog list(columns.columns);
    char title[300];
    // 90 seconds is written as 1m 30s. An interval of 0 leaves the whole bracket out.
    list.dialog.refreshInterval = 90;
    list.dialog.sideA.awaiting = 1;
    PCFFormatDialogTitle(&list.dialog, "", false, title, sizeof(title));
    EXPECT_STREQ(title, "QM1(waiting)/Queue List (auto 1m 30s) ");
    list.dialog.sideA.awaiting = 0;
    list.dialog.refreshInterval = 0;
    // Instance 2 adds ":2", while instance 1, further down, adds nothing. The status text is
    // appended as given and brings its own leading space.
    list.dialog.instance = 2;
    PCFFormatDialogTitle(&list.dialog, " waiting...", false, title, sizeof(title));
    EXPECT_STREQ(title, "QM1/Queue List:2 waiting...");
    list.dialog.flags |= 0x80 | 0x800;
    PCFFormatDialogTitle(&list.dialog, "", true, title, sizeof(title));
    EXPECT_STREQ(title,
                 "HTTP:QM1[Multi QMgr]/Queue List:2 CmdLevel(FFFF) PCFLIST(GLOBAL) UserList(No)");
    // Which column list side A shows: a saved definition's, another or none.
    list.dialog.flags = 0;
    list.dialog.instance = 1;
    // Static because the lambda below captures nothing and could not reach a local variable.
    static std::vector<ListColumn> saved;
    // The copy has the same contents at another address. The expected names differ although the
    // columns are equal, so the lists are told apart by pointer.
    saved = columns.columns;
    PCFDefinitionColumns = [](const DialogDefinition*) -> const ListColumn* {
        return saved.data();
    };
    list.dialog.definition = reinterpret_cast<DialogDefinition*>(&saved);
    list.dialog.sideA.columns = saved.data();
    PCFFormatDialogTitle(&list.dialog, "", true, title, sizeof(title));
    EXPECT_STREQ(title, "QM1/Queue List CmdLevel(FFFF) PCFLIST(DLGINFO) UserList(No)");
    // With the definition gone, the same list is neither a definition's nor the template's
    // default, and so counts as local.
    list.dialog.definition = nullptr;
    PCFFormatDialogTitle(&list.dialog, "", true, title, sizeof(title));
    EXPECT_STREQ(title, "QM1/Queue List CmdLevel(FFFF) PCFLIST(LOCAL) UserList(No)");
    list.dialog.sideA.columns = nullptr;
    PCFFormatDialogTitle(&list.dialog, "", true, title, sizeof(title));
    EXPECT_STREQ(title, "QM1/Queue List CmdLevel(FFFF) PCFLIST(NULL) UserList(No)");
    // The hook is global and would outlast this test, so it is reset here. Side A gets its columns
    // back before the destructor hands the dialog to PCFFreeListAreas.
    PCFDefinitionColumns = nullptr;
    list.dialog.sideA.columns = columns.columns.data();
}

TEST(StatusTexts, PrecedenceOfLevels) {
    // Levels do not rank by plain size: 0x5 replaces 0x21, but 0x10 does not replace 0x20. An
    // empty text clears 0x5 and leaves 0x21 standing.
    struct {
        uint32_t shown, level;
        bool empty, replaces;
    } cases[] = {
        {0, 0x10, false, true},    {0x20, 0x10, false, false}, {0x21, 0, true, false},
        {0x21, 0x5, false, true},  {0x80, 0x43, false, false}, {0x81, 0x21, false, true},
        {0x43, 0x81, false, true}, {0x5, 0, true, true},
    };
    for (auto& c : cases)
        EXPECT_EQ(PCFStatusReplaces(c.shown, c.level, c.empty), c.replaces)
            << std::hex << c.shown << " by " << c.level;
}

TEST(StatusTexts, QueueManagerPrefixOnlyWhereSeveralAreShown) {
    TestColumns columns;
    TestListDialog list(columns.columns);
    char shown[800];
    // Longer than both the limit and the buffer, so the first check shows that the limit does the
    // cutting.
    std::string longText(900, 'e');
    PCFFormatStatusText(&list.dialog, longText.c_str(), &list.location, shown, sizeof(shown));
    EXPECT_EQ(strlen(shown), size_t(PCF_STATUS_TEXT_LIMIT));
    list.dialog.flags |= 0x800;
    PCFFormatStatusText(&list.dialog, longText.c_str(), &list.location, shown, sizeof(shown));
    // The text is cut to 200 characters and the prefix comes on top, 204 in all.
    EXPECT_EQ(std::string(shown), "QM1:" + std::string(200, 'e'));
    // An empty text gets no prefix, so clearing the status really leaves it blank.
    PCFFormatStatusText(&list.dialog, "", &list.location, shown, sizeof(shown));
    EXPECT_STREQ(shown, "");
}

} // namespace
