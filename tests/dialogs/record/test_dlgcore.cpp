// The window-free decisions of the object dialog windows: the options a new dialog starts
// from, natural widths, the bands of the layout, the detail split, the natural size, the
// monitor rule of stored placements, action labels, the options menu's rows, and the tick with
// its hold on a refresh that is still unanswered.
#include <gtest/gtest.h>

#include <cstring>

#include "dlgcore.h"

// The scroll codes as the platform numbers them.
constexpr int SB_LINELEFT_CODE = 0, SB_LINERIGHT_CODE = 1, SB_PAGELEFT_CODE = 2,
              SB_PAGERIGHT_CODE = 3, SB_THUMBPOSITION_CODE = 4, SB_THUMBTRACK_CODE = 5;

namespace {

TEST(DialogOptions, CompareBitsFollowTheTemplateAndDefaultsFillAnEmptyWord) {
    struct Row {
        uint32_t options, defaults, templateFlags;
        bool defaultsRow;
        uint32_t expected;
    } rows[] = {
        {0, 0x3041, 0, true, 0x3041},            // empty: the defaults
        {0x10, 0x3041, 0, true, 0x10},           // given: kept
        {0x1, 0, PCF_TF_COMPARE, true, 0xF0001}, // compare: every kind shown
        {0xFC001, 0, 0, true, 0x1},              // not compare: bits cleared
        {0xF00001, 0, 0, false, 0x1},            // no default row
        {0xF00001, 0, 0, true, 0xF00001},
    };
    for (const Row& r : rows)
        EXPECT_EQ(PCFInitialOptions(r.options, r.defaults, r.templateFlags, r.defaultsRow),
                  r.expected)
            << std::hex << r.options << " " << r.templateFlags;
}

TEST(DialogSizes, NaturalWidthsByFieldType) {
    struct Row {
        int type, length;
        bool wide, column;
        int units;
    } rows[] = {
        {PCF_FT_INTEGER, 0, false, false, 8},     {PCF_FT_INTEGER, 0, true, false, 16},
        {PCF_FT_INTEGER, 0, false, true, 12},     {PCF_FT_BIT_SET, 0, false, false, 8},
        {PCF_FT_ENUM, 0, false, false, 20},       {PCF_FT_ENUM, 0, true, false, 30},
        {PCF_FT_ENUM, 0, true, true, 20},         {PCF_FT_NAME, 48, false, false, 48},
        {PCF_FT_HEX_BYTES, 24, false, false, 48}, {PCF_FT_BYTES, 4, false, true, 8},
        {PCF_FT_DATE_TIME, 0, false, false, 1},   {PCF_FT_MESSAGE, 10, false, false, -1},
        {PCF_FT_CONSTANT, 0, false, false, -1},
    };
    for (const Row& r : rows)
        EXPECT_EQ(PCFNaturalWidthUnits(r.type, r.length, r.wide, r.column), r.units)
            << "type " << r.type;
}

TEST(DialogLayout, BandsOfAListAndOfADetailDialog) {
    PCFLayoutInput in = {};
    in.width = 600;
    in.height = 400;
    in.charHeight = 15;
    in.columnUnit = 9;
    in.borderHeight = 1;
    in.buttonBandHeight = 22;
    in.buttonsShown = true;
    in.toolbarHeight = 26;
    in.list = true;
    PCFLayoutBands b;
    ASSERT_TRUE(PCFComputeBands(in, &b));
    EXPECT_EQ(b.buttonBand, 23);
    EXPECT_EQ(b.toolbarBand, 26);
    EXPECT_EQ(b.countWidth, 90);
    EXPECT_EQ(b.filterRow, 25);
    EXPECT_EQ(b.statusBottom, 1 + 400 - 23);
    EXPECT_EQ(b.statusTop, b.statusBottom - 1 - 25);
    EXPECT_EQ(b.rest, 400 - 26 - 25 - 23);

    in.compare = true;
    ASSERT_TRUE(PCFComputeBands(in, &b));
    EXPECT_EQ(b.countWidth, 180) << "two counts side by side";

    in.list = in.compare = false;
    in.buttonsShown = false;
    in.toolbarHeight = 0;
    ASSERT_TRUE(PCFComputeBands(in, &b));
    EXPECT_EQ(b.countWidth, 0);
    EXPECT_EQ(b.buttonBand, 0);
    EXPECT_EQ(b.rest, 400 - 25);

    in.width = 0;
    EXPECT_FALSE(PCFComputeBands(in, &b)) << "nothing laid out in an empty window";
    in.width = 600;
    in.height = 10;
    ASSERT_TRUE(PCFComputeBands(in, &b));
    EXPECT_EQ(b.rest, 0) << "never negative";
}

TEST(DialogLayout, DetailSplitBetweenFieldsCommandLineAndDataPane) {
    // The fields window holds whole rows (the border once): a row it cut would show half its
    // label and editor.
    struct Row {
        int rest, natural;
        bool fields, data, command;
        int fieldsHeight, commandLine, dataHeight, rows;
    } rows[] = {
        {300, 120, true, false, false, 300, 0, 0, 13}, // without a data pane: everything
        {310, 120, true, false, false, 300, 0, 0, 13}, // ... in whole rows
        {267, 120, true, false, false, 254, 0, 0, 11},
        {300, 116, true, true, true, 116, 25, 159, 5}, // the natural height
        {300, 120, true, true, true, 116, 25, 159, 5}, // ... in whole rows, the rest to data
        {300, 500, true, true, false, 139, 0, 161, 6}, // at most half
        {300, 120, false, true, false, 0, 0, 300, 0},  // hidden fields: all to the data pane
        {10, 120, true, false, false, 10, 0, 0, 0},    // too low for one row: as it is
    };
    for (const Row& r : rows) {
        PCFDetailSplit s =
            PCFSplitDetail(r.rest, r.natural, r.fields, r.data, r.command, 25, 1, 23);
        EXPECT_EQ(s.fieldsHeight, r.fieldsHeight) << r.rest << " " << r.natural;
        EXPECT_EQ(s.commandLine, r.commandLine) << r.rest << " " << r.natural;
        EXPECT_EQ(s.dataHeight, r.dataHeight) << r.rest << " " << r.natural;
        EXPECT_EQ(s.visibleRows, r.rows) << r.rest << " " << r.natural;
    }
}

TEST(DialogLayout, NaturalSizeIsLimitedToThreeQuartersOfTheWorkArea) {
    PCFNaturalSizeInput in = {};
    in.buttonRowWidth = 300;
    in.buttonBandHeight = 22;
    in.buttonsShown = true;
    in.fieldsWidth = 250;
    in.fieldsHeight = 200;
    in.vScrollWidth = 17;
    in.borderHeight = 1;
    in.charHeight = 14;
    in.workWidth = 1280;
    in.workHeight = 1000;
    int w, h;
    PCFNaturalSize(in, &w, &h);
    EXPECT_EQ(w, 300) << "the buttons are wider than the fields";
    EXPECT_EQ(h, 22 + 14 + 200 + 21);
    in.list = true;
    in.columnsWidth = 700;
    PCFNaturalSize(in, &w, &h);
    EXPECT_EQ(w, 700);
    EXPECT_EQ(h, 22 + 14 + 200 + 21 + 15 * 14);
    // Measured as the layout gives it: the bands, the filter row, the fields and the list.
    in.toolbarHeight = 26;
    in.listRoom = 320;
    PCFNaturalSize(in, &w, &h);
    EXPECT_EQ(h, 22 + 1 + 26 + 2 * 23 + 200 + 320);
    in.listRoom = 0;
    in.toolbarHeight = 0;
    in.columnsWidth = 5000;
    in.fieldsHeight = 900;
    PCFNaturalSize(in, &w, &h);
    EXPECT_EQ(w, 960);
    EXPECT_EQ(h, 750);
    in.list = false;
    in.dataPane = true;
    in.fieldsHeight = 20;
    in.buttonRowWidth = 100;
    in.fieldsWidth = 100;
    PCFNaturalSize(in, &w, &h);
    EXPECT_EQ(w, 640) << "a data pane is at least half the work area";
    EXPECT_EQ(h, 500);
}

// A list dialog's fields pane: whole when it fits above a useful list, else the room above
// it in whole rows, never less than a third of the rest.
TEST(DialogLayout, ListFieldsTakeTheRoomAboveAUsefulList) {
    struct Row {
        int rest, fields, filter, listRoom, answer;
    } const rows[] = {
        {600, 127, 23, 320, 127}, // all of it above the list
        {400, 127, 23, 320, 102}, // a third of the rest: four rows of 25 and the border
        {500, 127, 23, 320, 127},
        {470, 202, 23, 320, 127}, // 127 of room: five rows
        {100, 127, 23, 320, 27},  // one row at least
        {600, 0, 23, 320, 0},     // no fields shown
    };
    for (const Row& r : rows)
        EXPECT_EQ(PCFListFieldsHeight(r.rest, r.fields, r.filter, r.listRoom, 25, 2), r.answer)
            << r.rest << " " << r.fields;
}

TEST(DialogPlacement, StoresStopOnceTheMonitorCountChanged) {
    PCFMonitorRule rule = {2, false};
    EXPECT_EQ(PCFPlacementIndex(rule), 4) << "several monitors at start: the second rectangle";
    EXPECT_TRUE(PCFPlacementStoreAllowed(&rule, 2, true));
    EXPECT_FALSE(PCFPlacementStoreAllowed(&rule, 1, true));
    EXPECT_FALSE(PCFPlacementStoreAllowed(&rule, 2, true)) << "the change is remembered";
    EXPECT_TRUE(PCFPlacementStoreAllowed(&rule, 1, false)) << "unless checking is off";
    PCFMonitorRule one = {1, false};
    EXPECT_EQ(PCFPlacementIndex(one), 0);
}

TEST(DialogLabels, ConditionalLabelsAndTheRefreshOfSeveralQueueManagers) {
    char buffer[64];
    struct Row {
        const char* label;
        uint32_t flags, options;
        const char* shown;
    } rows[] = {
        {"?8:&Copy All:&Copy", 0, 0, "&Copy"},
        {"?8:&Copy All:&Copy", 0, 0x8, "&Copy All"},
        {"?18:&Move All:&Move", 0, 0x10, "&Move All"},
        {"?8:broken", 0, 0x8, "?8:broken"},
        {"&Refresh", PCF_AF_DEFAULT, DO_SEVERAL_QMGRS, "&Refresh All"},
        {"&Refresh", PCF_AF_DEFAULT, 0, "&Refresh"},
        {"&Refresh", 0, DO_SEVERAL_QMGRS, "&Refresh"},
        {"&Delete", 0, 0xFFFFFFFF, "&Delete"},
    };
    for (const Row& r : rows)
        EXPECT_STREQ(PCFActionLabelText(r.label, r.flags, r.options, buffer, sizeof(buffer)),
                     r.shown)
            << r.label;
}

// The rows of the options menu a template gets, as ids (structure rows as -1).
std::vector<int32_t> MenuIds(uint32_t templateFlags, bool list, bool defaults) {
    std::vector<int32_t> ids;
    for (const PCFOptionsRow& r : PCFOptionsMenuRows)
        if (r.id > 0 && PCFOptionsRowApplies(r.flags, templateFlags, list, defaults, "Queue"))
            ids.push_back(r.id);
    return ids;
}

bool Has(const std::vector<int32_t>& ids, int32_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

TEST(DialogMenu, OptionRowsFollowTheTemplate) {
    std::vector<int32_t> list = MenuIds(0, true, false);
    for (int32_t id : {505, 684, 762, 616, 515, 748, 696, 504, 501, 754, 502, 503, 610, 655, 657})
        EXPECT_TRUE(Has(list, id)) << id;
    for (int32_t id : {706, 707, 711, 735, 780})
        EXPECT_FALSE(Has(list, id)) << id << ": compare, defaults and several-queue-manager rows";

    std::vector<int32_t> detail = MenuIds(0, false, false);
    for (int32_t id : {505, 503, 610, 502})
        EXPECT_FALSE(Has(detail, id)) << id;
    EXPECT_TRUE(Has(detail, 501));

    EXPECT_TRUE(Has(MenuIds(PCF_TF_COMPARE, true, false), 707));
    EXPECT_FALSE(Has(MenuIds(PCF_TF_COMPARE, true, false), 696));
    EXPECT_TRUE(Has(MenuIds(PCF_TF_SEVERAL_QMGRS, true, false), 780));
    EXPECT_TRUE(Has(MenuIds(0, true, true), 735));
    EXPECT_FALSE(Has(MenuIds(PCF_TF_MESSAGES, true, false), 748)) << "the messages' own lists";
    EXPECT_TRUE(Has(detail, 748)) << "0x401 together is not list-only";
    EXPECT_FALSE(Has(MenuIds(PCF_TF_NO_REFRESH, true, false), 504));
    EXPECT_FALSE(Has(MenuIds(PCF_TF_MENU_40, true, false), 657));
    EXPECT_FALSE(Has(MenuIds(PCF_TF_MENU_100, true, false), 655));
    EXPECT_TRUE(Has(MenuIds(PCF_TF_MENU_40, false, false), 502)) << "fields with flag 0x40";
}

// A dialog record for the tick, with side A only.
struct TickDialog {
    DialogWords d{};
    TickDialog() { d.sides = &d.sideA; }
    void Send(int32_t at) {
        d.sideA.sideFlags |= SIDE_LIST_REQUEST;
        d.sideA.requestSequence++;
        d.sideA.refreshHeardTime = at;
        d.sideA.silenceReported = 0;
    }
    void Answer() { d.sideA.answeredSequence = d.sideA.requestSequence; }
};

TEST(DialogTick, AnIntervalCountsTicksAndZeroNeverRefreshes) {
    TickDialog t;
    t.d.refreshInterval = 1;
    for (int32_t now = 100; now < 105; ++now)
        EXPECT_TRUE(PCFPlanTick(&t.d, now) & TICK_REFRESH) << "interval 1: every tick";
    t.d.refreshInterval = 3;
    t.d.refreshCount = 0;
    uint32_t plans[6];
    for (int i = 0; i < 6; ++i)
        plans[i] = PCFPlanTick(&t.d, 200 + i) & TICK_REFRESH;
    EXPECT_EQ(plans[0] | plans[1] | plans[3] | plans[4], 0u);
    EXPECT_TRUE(plans[2] && plans[5]);
    t.d.refreshInterval = 0;
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(PCFPlanTick(&t.d, 300 + i) & TICK_REFRESH);
}

TEST(DialogTick, ADueRefreshWaitsForTheLastOneAndASilentServerIsReportedOnce) {
    TickDialog t;
    t.d.refreshInterval = 1;
    t.Send(1000);
    // Outstanding: no new refresh of the side, however often the interval comes round.
    for (int32_t now = 1001; now < 1000 + PCF_NO_RESPONSE_SECONDS; ++now) {
        uint32_t plan = PCFPlanTick(&t.d, now);
        EXPECT_FALSE(plan & TICK_REFRESH) << now;
        EXPECT_FALSE(plan & TICK_SILENT_SERVER) << now;
    }
    // The interval passed without an answer: reported, and the next refresh may go.
    uint32_t plan = PCFPlanTick(&t.d, 1000 + PCF_NO_RESPONSE_SECONDS);
    EXPECT_TRUE(plan & TICK_SILENT_SERVER);
    EXPECT_TRUE(plan & TICK_REFRESH);
    t.d.sideA.silenceReported = 1;
    EXPECT_FALSE(PCFPlanTick(&t.d, 1010) & TICK_SILENT_SERVER) << "once per refresh";
    // An answer ends the wait at once.
    t.Send(2000);
    EXPECT_FALSE(PCFPlanTick(&t.d, 2001) & TICK_REFRESH);
    t.Answer();
    EXPECT_TRUE(PCFPlanTick(&t.d, 2002) & TICK_REFRESH);
}

// Silence counts from the last reply the tick saw: a refresh whose replies keep coming is never
// reported, however long its answer takes; one whose replies stop is reported 5 seconds after
// the last. A dialog hidden until its first status text waits the same way.
TEST(DialogTick, SilenceCountsFromTheLastReplyHeard) {
    struct Row {
        const char* name;
        int32_t repliesUntil; // replies come every second up to this many seconds after the send
        int32_t reportedAfter;
    };
    const Row rows[] = {
        {"no reply", 0, PCF_NO_RESPONSE_SECONDS},
        {"replies for 2 seconds", 2, 2 + PCF_NO_RESPONSE_SECONDS},
        {"an answer of 20 seconds", 20, 20 + PCF_NO_RESPONSE_SECONDS},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TickDialog t;
        t.d.state = DS_HIDDEN_UNTIL_STATUS;
        t.d.openTime = 1000;
        t.Send(1000);
        int32_t reported = -1, shown = -1;
        for (int32_t now = 1001; now < 1040 && (reported < 0 || shown < 0); ++now) {
            if (now - 1000 <= row.repliesUntil) t.d.sideA.repliesHeard++;
            uint32_t plan = PCFPlanTick(&t.d, now);
            if ((plan & TICK_SILENT_SERVER) && reported < 0) {
                reported = now - 1000;
                t.d.sideA.silenceReported = 1;
            }
            if ((plan & TICK_SHOW_NO_RESPONSE) && shown < 0) {
                shown = now - 1000;
                t.d.state &= ~DS_HIDDEN_UNTIL_STATUS;
            }
        }
        EXPECT_EQ(reported, row.reportedAfter);
        EXPECT_EQ(shown, row.reportedAfter + 1) << "shown once more than 5 seconds are silent";
    }
}

TEST(DialogTick, StaleMarksStatusTextsAndHiddenDialogs) {
    TickDialog t;
    t.d.state = DS_STALE;
    EXPECT_TRUE(PCFPlanTick(&t.d, 10) & TICK_STALE_REFRESH);
    t.Send(10);
    EXPECT_FALSE(PCFPlanTick(&t.d, 11) & TICK_STALE_REFRESH) << "a stale mark waits too";
    t.Answer();

    t.d.state = DS_TEMP_STATUS;
    t.d.statusTime = 100;
    EXPECT_FALSE(PCFPlanTick(&t.d, 110) & TICK_CLEAR_STATUS);
    EXPECT_TRUE(PCFPlanTick(&t.d, 111) & TICK_CLEAR_STATUS) << "the first tick after t + 10";

    t.d.state = DS_HIDDEN_UNTIL_STATUS;
    t.d.openTime = 500;
    EXPECT_FALSE(PCFPlanTick(&t.d, 505) & TICK_SHOW_NO_RESPONSE);
    EXPECT_TRUE(PCFPlanTick(&t.d, 506) & TICK_SHOW_NO_RESPONSE);
    t.d.flags = DF_DEFAULT_ACTIONS;
    EXPECT_TRUE(PCFPlanTick(&t.d, 507) & TICK_DEFAULT_ACTIONS);
}

TEST(DialogRefreshRate, ScrollCodesStepTheIntervalWithinTwelveHours) {
    struct Row {
        int32_t interval;
        int code, thumb;
        int32_t expected;
    } rows[] = {
        {10, SB_LINELEFT_CODE, 0, 9},        {10, SB_LINERIGHT_CODE, 0, 11},
        {10, SB_PAGELEFT_CODE, 0, 0},        {5, SB_PAGELEFT_CODE, 0, 0},
        {10, SB_PAGERIGHT_CODE, 0, 20},      {43195, SB_PAGERIGHT_CODE, 0, 43200},
        {0, SB_LINELEFT_CODE, 0, 0},         {43200, SB_LINERIGHT_CODE, 0, 43200},
        {10, SB_THUMBPOSITION_CODE, 90, 90}, {10, SB_THUMBTRACK_CODE, 50000, 43200},
        {10, SB_THUMBTRACK_CODE, -5, 0},     {10, 8 /* SB_ENDSCROLL */, 0, 10},
    };
    for (const Row& r : rows)
        EXPECT_EQ(PCFRefreshRateStep(r.interval, r.code, r.thumb), r.expected)
            << r.interval << " code " << r.code;
}

TEST(DialogOptionsMenu, EachChoiceChangesItsGroupAndTheCheckMarksFollow) {
    struct Row {
        uint32_t options;
        int id;
        bool ctrl, list;
        uint32_t expected, group;
    } rows[] = {
        {0x0, 600, false, false, 0x10, 0x10}, // "Strip Headers" toggles
        {0x10, 600, false, false, 0x0, 0x10},
        {0x1, 602, false, false, 0x4, 0xF}, // one of the four
        {0x8 | 0x40, 603, false, false, 0x1 | 0x40, 0xF},
        {0x100, 606, false, false, 0x200, 0xF00},      // message context
        {0xF0000, 707, false, true, 0x10000, 0xF0000}, // one kind of compare entry
        {0x10000, 710, true, true, 0x90000, 0xF0000},  // with Ctrl: combined
        {0x90000, 707, true, true, 0x80000, 0xF0000},
        {0x10000, 711, false, true, 0xF0000, 0xF0000}, // "All"
        {0x0, 712, false, true, 0x8000, 0x8000},
        {0x0, 735, false, true, 0x400000, 0x400000}, // list and detail forms
        {0x0, 735, false, false, 0x100000, 0x100000},
        {0x0, 736, false, true, 0x800000, 0x800000},
        {0x1234, 0, false, true, 0x1234, 0x0}, // no choice: nothing changes
        {0x1234, 999, false, true, 0x1234, 0x0},
    };
    for (const Row& r : rows) {
        uint32_t group = 0xDEAD;
        EXPECT_EQ(PCFOptionChange(r.options, r.id, r.ctrl, r.list, &group), r.expected)
            << r.id << std::hex << " from " << r.options;
        EXPECT_EQ(group, r.group) << r.id;
    }
    // The conversion, properties and search offset items show their check mark while their bit
    // is clear; the others while it is set.
    EXPECT_TRUE(PCFOptionChecked(0x0, 617, false));
    EXPECT_FALSE(PCFOptionChecked(0x40, 617, false));
    EXPECT_TRUE(PCFOptionChecked(0x0, 781, false));
    EXPECT_TRUE(PCFOptionChecked(0x0, 697, false));
    EXPECT_TRUE(PCFOptionChecked(0x10, 600, false));
    EXPECT_TRUE(PCFOptionChecked(0x1, 603, false));
    EXPECT_FALSE(PCFOptionChecked(0x1, 601, false));
    EXPECT_TRUE(PCFOptionChecked(0x400000, 735, true));
    EXPECT_FALSE(PCFOptionChecked(0x400000, 735, false));
}

TEST(DialogDoubleClick, BrowseSwitchOrOpen) {
    struct Row {
        const char* title;
        bool browse, browsable, switching, alt;
        int command;
    } rows[] = {
        {"Queue List", true, true, false, false, 782},
        {"Queue List", true, true, false, true, 517}, // Alt inverts the preference
        {"Queue List", false, true, false, true, 782},
        {"Queue List", true, false, false, false, 517}, // not a queue that can be browsed
        {"Channel List", true, true, false, false, 517},
        {"Predefined Dialog List", false, false, true, false, 691},
        {"Predefined Dialog List", false, false, true, true, 517},
        {"Predefined Dialog List", false, false, false, true, 691},
        {nullptr, true, true, true, false, 517},
    };
    for (const Row& r : rows)
        EXPECT_EQ(PCFDoubleClickCommand(r.title, r.browse, r.browsable, r.switching, r.alt),
                  r.command)
            << (r.title ? r.title : "(none)") << " alt " << r.alt;
}

TEST(DialogMessageSteps, PrevStopsAtTheFirstMessage) {
    EXPECT_EQ(PCFStepPosition(0, true), -1);
    EXPECT_EQ(PCFStepPosition(1, true), 0);
    EXPECT_EQ(PCFStepPosition(0, false), 1);
    EXPECT_EQ(PCFStepPosition(41, false), 42);
}

} // namespace
