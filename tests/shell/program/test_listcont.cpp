// The decisions of the list contents window on a small kind of its own: which attributes the
// two boxes offer, and the column list built from the chosen ones (sort column, sort marks and
// carried bits of the default list, the always-carried columns, and no private copy of a list
// equal to the default).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cs.h"
#include "listcont.h"
#include "pcfdlg.h"

namespace {

// A whole small kind in one object: attributes, field table, default column list, layout and
// template. The tables hold pointers to the struct's own members, so a copy would still point into
// the original; each test makes its own local one and may alter it before use.
struct SmallKind {
    AttributeDef name{}, depth{}, desc{}, names{}, constant{}, hidden{}, other{}, late{};
    // Both arrays are larger than what the constructor fills, and the braces zero the rest. With
    // four defaults set, defaults[4] keeps a null attribute, which ends the list for Words.
    FieldEntry fields[10]{};
    ListColumn defaults[5]{};
    ListLayout layout{};
    DialogTemplate templ{};
    SmallKind() {
        auto attr = [](AttributeDef& a, int32_t id, const char* label, const char* title,
                       int16_t type) {
            a.parameterId = id;
            a.label = label;
            a.columnTitle = title;
            a.fieldType = type;
        };
        attr(name, 2016, "Queue Name", "Name", PCF_FT_NAME);
        attr(depth, 3, "Current Depth", "Depth", PCF_FT_INTEGER);
        attr(desc, 2013, "Description", nullptr, PCF_FT_STRING);
        attr(names, 2020, "Cluster Names", nullptr, PCF_FT_NAME_LIST);
        attr(constant, 20, "Queue Type", nullptr, PCF_FT_CONSTANT);
        attr(hidden, 15, "Maximum Depth", nullptr, PCF_FT_INTEGER);
        attr(other, 2029, "Base Queue", nullptr, PCF_FT_STRING);
        attr(late, 7001, "New Attribute", nullptr, PCF_FT_STRING);
        // Shares no bit with the mask 0x3 that Block sets. The other attributes keep an all-zero
        // validMask and are still expected in the boxes, so zero does not exclude an attribute.
        late.validMask[0] = 0x40000000; // a level the location does not have
        AttributeDef* order[] = {&name, &depth, &desc, &names, &constant, &hidden, &other, &late};
        for (size_t i = 0; i < 8; ++i)
            fields[i].attribute = order[i];
        // Index 5 is the position of hidden in order above; reordering that array means changing
        // this index too.
        fields[5].flags = PCF_FE_HIDDEN;
        // Bit 0x1 marks a column as shown and 0x4 the sort column. The entry for desc has 0x10
        // without 0x1: it is carried along but not counted as chosen.
        defaults[0] = {&name, 0x1 | 0x4 | 0x400};
        defaults[1] = {&depth, 0x1 | 0x80};
        defaults[2] = {&other, 0x1 | 0x40};
        defaults[3] = {&desc, 0x10};
        layout.defaultColumns = layout.referenceColumns = defaults;
        templ.title = "Small List";
        templ.fields = templ.detailFields = fields;
        templ.listLayout = &layout;
    }
    // The block borrows everything: the kind and the caller's list pointer must outlive it.
    ListDialogBlock Block(ListColumn** current) {
        ListDialogBlock b = {};
        b.templ = &templ;
        b.current = current;
        b.defaults = defaults;
        b.mask[0] = 0x3;
        return b;
    }
};

// Flattens a column list into attribute and word pairs, up to the first null attribute. A null
// list gives an empty result.
std::vector<std::pair<AttributeDef*, uint16_t>> Words(const ListColumn* list) {
    std::vector<std::pair<AttributeDef*, uint16_t>> out;
    for (int i = 0; list && list[i].attribute; ++i)
        out.push_back({list[i].attribute, list[i].columnWord});
    return out;
}

TEST(ListContents, TheBoxesOfferTheChosenColumnsAndTheKindsOtherAttributes) {
    SmallKind k;
    // Depth stands twice to test duplicates, desc lacks 0x1, and late has 0x1 but fails the mask.
    // That leaves depth and name, in list order rather than field order.
    ListColumn current[] = {{&k.depth, 0x1}, {&k.depth, 0x1}, {&k.desc, 0x10},
                            {&k.late, 0x1},  {&k.name, 0x1},  {nullptr, 0}};
    ListColumn* list = current;
    ListDialogBlock block = k.Block(&list);
    std::vector<AttributeDef*> chosen, remaining;
    ListDlgContents(&block, &chosen, &remaining);
    // Chosen only, once each, and only what the mask offers.
    EXPECT_EQ(chosen, (std::vector<AttributeDef*>{&k.depth, &k.name}));
    // Neither lists nor constants nor hidden fields, nor a chosen one.
    EXPECT_EQ(remaining, (std::vector<AttributeDef*>{&k.desc, &k.other}));
    char text[100];
    // With a column title the text is the label followed by the title in brackets; desc has a null
    // title, so its label stands alone.
    ColumnItemText(&k.name, text, sizeof(text));
    EXPECT_STREQ(text, "Queue Name (Name)");
    ColumnItemText(&k.desc, text, sizeof(text));
    EXPECT_STREQ(text, "Description");
}

struct BuildCase {
    const char* name;
    std::vector<AttributeDef*> chosen;
    int selected;
    bool equalsDefault;
    std::vector<uint16_t> words; // of the built list, in order
    size_t mandatoryAt;          // where the always-carried column stands (npos: chosen)
};

// Each case builds a list from chosen attributes and compares words and order. With selected at 1,
// 0x4 moves from name (0x405 to 0x401) to depth (0x81 to 0x85) and other loses 0x40, while 0x400
// and 0x80 stay with their columns. With -1 the default's sort column is kept.
TEST(ListContents, TheBuiltListCarriesTheDefaultListsMarksAndMandatoryColumns) {
    SmallKind k;
    // Stands for "no separate position": desc is among the chosen columns, so the lookup by
    // mandatoryAt must be skipped, as this value is no valid index.
    const size_t chosenHere = size_t(-1);
    const BuildCase cases[] = {
        {"the default again", {&k.name, &k.depth, &k.other}, -1, true, {}, 0},
        {"reordered: the sort marks stay where they were",
         {&k.other, &k.name, &k.depth},
         -1,
         false,
         {0x1 | 0x40, 0x1 | 0x4 | 0x400, 0x1 | 0x80, 0x10},
         3},
        {"a selected column becomes the sort column",
         {&k.name, &k.depth, &k.other},
         1,
         false,
         {0x1 | 0x400, 0x1 | 0x4 | 0x80, 0x1, 0x10},
         3},
        {"a chosen mandatory column is not added twice",
         {&k.desc, &k.name},
         -1,
         false,
         {0x1 | 0x10, 0x1 | 0x4 | 0x400},
         chosenHere},
    };
    for (const BuildCase& c : cases) {
        // Starts as true so that the check below proves the call clears it. A null result alone is
        // not an error: it also means the choice equals the default list.
        bool failed = true;
        ListColumn* list = ListDlgBuildColumns(&k.templ, k.defaults, c.chosen, c.selected, &failed);
        EXPECT_FALSE(failed) << c.name;
        if (c.equalsDefault) {
            EXPECT_EQ(list, nullptr) << c.name << ": no private copy of the default list";
            continue;
        }
        ASSERT_NE(list, nullptr) << c.name;
        std::vector<std::pair<AttributeDef*, uint16_t>> words = Words(list);
        // Has to stop the test on a mismatch, since the loop indexes c.words by the length of the
        // built list.
        ASSERT_EQ(words.size(), c.words.size()) << c.name;
        for (size_t i = 0; i < words.size(); ++i) {
            EXPECT_EQ(words[i].second, c.words[i]) << c.name << " column " << i;
            // The built list can be longer than the choice: three chosen columns plus the carried
            // desc make four, and the last has no chosen counterpart.
            if (i < c.chosen.size()) {
                EXPECT_EQ(words[i].first, c.chosen[i]) << c.name << " column " << i;
            }
        }
        if (c.mandatoryAt != chosenHere) {
            EXPECT_EQ(words[c.mandatoryAt].first, &k.desc) << c.name;
        }
        EXPECT_FALSE(ListDlgSameColumns(list, k.defaults)) << c.name;
        // A list that is returned belongs to the caller and is released with CSFreeMem, after the
        // last comparison that reads it.
        CSFreeMem(list);
    }
}

TEST(ListContents, EveryFieldOfAChosenParameterGivesAColumn) {
    SmallKind k;
    // Takes the first unused slot and leaves fields[9] empty behind it.
    k.fields[8].attribute = &k.depth; // a second field of the same parameter
    bool failed = false;
    ListColumn* list = ListDlgBuildColumns(&k.templ, k.defaults, {&k.depth}, -1, &failed);
    ASSERT_NE(list, nullptr);
    std::vector<std::pair<AttributeDef*, uint16_t>> words = Words(list);
    // At least two, not exactly two, because the carried desc column follows the chosen ones.
    ASSERT_GE(words.size(), 2u);
    EXPECT_EQ(words[0].first, &k.depth);
    EXPECT_EQ(words[1].first, &k.depth) << "the kind has two fields of it";
    CSFreeMem(list);
}

// The window's two boxes hold the kind's longest item texts whole, in the font they draw in,
// the window staying inside the work area.
TEST(ListContents, TheBoxesShowTheirLongestItemsWhole) {
    SmallKind k;
    // One long text for each box: other has 0x1 in the defaults and lands among the chosen, desc
    // lands among the remaining.
    k.other.label = "Default Put Response Type";
    k.other.columnTitle = "Default Put Response";
    k.desc.label = "Cluster Workload Use Queue And Rank";
    k.desc.columnTitle = "Cluster Workload Use Queue";
    ListColumn* list = k.defaults;
    HWND window = nullptr;
    ListDialogBlock block = k.Block(&list);
    block.windowSlot = &window;
    ShowListDialog(&block);
    ASSERT_NE(window, nullptr);
    MSG msg;
    // PeekMessageA returns at once when the queue is empty, so this cannot block; pending messages
    // are handled before anything is measured.
    for (int i = 0; i < 5; i++)
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    RECT work, outer;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    GetWindowRect(window, &outer);
    // Compares widths as differences, since the work area need not start at zero, for example with
    // a taskbar on the left.
    EXPECT_LE(outer.right - outer.left, work.right - work.left);
    int items = 0;
    for (int id : {LISTDLG_CONTENTS, LISTDLG_REMAINING}) {
        HWND box = GetDlgItem(window, id);
        ASSERT_NE(box, nullptr);
        RECT client;
        GetClientRect(box, &client);
        HDC dc = GetDC(box);
        // A fresh device context holds the system font, so the box's own font must be selected or
        // the measured widths would be wrong.
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(box, WM_GETFONT, 0, 0)));
        int count = static_cast<int>(SendMessageA(box, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; i++, items++) {
            // LB_GETTEXT takes no buffer size, so the array must be large enough; the longest text
            // here has 64 characters.
            char text[200] = "";
            SendMessageA(box, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            SIZE size = {};
            // The client rectangle starts at 0, so its right edge is the usable width: in a box
            // 200 pixels wide a text may take 198.
            GetTextExtentPoint32A(dc, text, static_cast<int>(strlen(text)), &size);
            // (A box draws an item's text a pixel inside the item.)
            EXPECT_LE(size.cx + 2, client.right) << id << ": \"" << text << "\" is cut";
        }
        // The old font goes back before the context is released, so the box's font is not left
        // selected in it.
        SelectObject(dc, old);
        ReleaseDC(box, dc);
    }
    // Three chosen (name, depth, other) and one remaining (desc). Without this count, empty boxes
    // would pass the width check unnoticed.
    EXPECT_EQ(items, 4);
    DestroyWindow(window);
}

} // namespace
