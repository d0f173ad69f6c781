// The window utilities' arithmetic without windows: scroll moves, shading, placement on the
// monitors, button rows, the pending-item table, sound limits and message texts.
#include "winutil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Builds the state for one axis. The state starts zeroed, so its flags are clear unless a test
// sets them. The largest position follows from the other values as extent less page: Axis(60, 100,
// 30) can go up to 70.
ScrollState Axis(int32_t position, int32_t extent, int16_t page) {
    ScrollState s = {};
    s.position = position;
    s.extent = extent;
    s.page = page;
    s.unit = 1;
    return s;
}

TEST(ScrollArithmetic, RequestCodesMoveWithinRange) {
    struct Case {
        int code;
        // Read for the thumb codes and SCROLL_CODE_MOVE_TO only. The other rows leave it 0, and
        // their results depend on the code alone.
        int32_t track;
        int32_t expected; // the new position
    } const cases[] = {
        {SB_LINEDOWN, 0, 61},
        {SB_LINEUP, 0, 59},
        {SB_PAGEDOWN, 0, 70},
        {SB_PAGEUP, 0, 30},
        {SB_BOTTOM, 0, 70},
        {SB_TOP, 0, 0},
        {SB_THUMBTRACK, 45, 45},
        {SB_THUMBPOSITION, 90, 70},
        {SCROLL_CODE_MOVE_TO, 12, 12},
        {SB_ENDSCROLL, 0, 60},
        {99, 0, 60},
    };
    for (const Case& c : cases) {
        ScrollState s = Axis(60, 100, 30);
        // The request is a signed distance from the current position, not a target, and it may run
        // past either end. The clamp cuts it to what the range allows: from 60, a page of 30 down
        // asks for more than the 10 units left, so the move becomes 10 and the position 70.
        // SB_ENDSCROLL and the unknown code 99 give no move.
        int32_t move = ScrollClampMove(&s, ScrollRequestMove(&s, c.code, c.track));
        EXPECT_EQ(s.position + move, c.expected) << "code " << c.code;
    }
    ScrollState empty = Axis(0, 0, 0); // page 0 still pages by one
    EXPECT_EQ(ScrollRequestMove(&empty, SB_PAGEDOWN, 0), 1);
    // With nothing to scroll the largest position is 0, so the one unit the page request asked for
    // is cut to no move at all.
    EXPECT_EQ(ScrollClampMove(&empty, 1), 0);
    EXPECT_EQ(ScrollMaxPosition(&empty), 0);
}

// The move is the least that brings the item in. An item past the end is lined up with the end of
// the view: 150 + 20 - 100 = 70. The item at 150 with size 200 ends at 350, beyond a view of 300,
// yet nothing moves because 150 of its 200 units already show.
TEST(ScrollArithmetic, BringingARectangleIntoView) {
    struct Case {
        int32_t position;
        int16_t page;
        int32_t start, size;
        int32_t expected; // the new position
    } const cases[] = {
        {0, 100, 150, 20, 70},    // its end becomes the end of the view
        {50, 100, 10, 20, 0},     // near the start: back to 0
        {130, 100, 120, 20, 120}, // above the view: it becomes the first unit
        {0, 300, 150, 200, 0},    // most of it shows already
        {200, 100, 250, 20, 200}, // inside the view
    };
    for (const Case& c : cases) {
        // The extent of 1000 is far larger than the expected positions need, so the clamp does not
        // alter these results and the table tests the move itself.
        ScrollState s = Axis(c.position, 1000, c.page);
        int32_t move = ScrollClampMove(&s, ScrollIntoViewMove(&s, c.start, c.size));
        EXPECT_EQ(s.position + move, c.expected) << "start " << c.start;
    }
}

// Factors from 2 up go that percentage of the way to white, and those from -3 down that percentage
// of the way to black: 100 at 50 gives 100 + 155 * 50 / 100 = 177, rounded down. The small ones
// are fixed steps: 1 adds 150, -1 takes off 80, and -2 picks between them by brightness, so grey
// 100 rises to 250 and grey 200 drops to 120. Each channel is held within 0 to 255.
TEST(ShadeColour, FactorsAsSpecified) {
    struct Case {
        COLORREF in;
        int factor;
        COLORREF out;
    } const cases[] = {
        {RGB(100, 100, 100), 50, RGB(177, 177, 177)}, {RGB(100, 100, 100), -50, RGB(50, 50, 50)},
        {RGB(100, 100, 100), -2, RGB(250, 250, 250)}, {RGB(200, 200, 200), -2, RGB(120, 120, 120)},
        {RGB(200, 100, 0), 1, RGB(255, 250, 150)},    {RGB(50, 100, 200), -1, RGB(0, 20, 120)},
        {RGB(0, 128, 255), 100, RGB(255, 255, 255)},  {RGB(0, 128, 255), -100, RGB(0, 0, 0)},
        {RGB(10, 20, 30), 0, RGB(10, 20, 30)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShadeColour(c.in, c.factor), c.out) << "factor " << c.factor;
}

// Spare width goes into the gaps between buttons: 100 - 60 leaves 40, so two gaps of 20 and starts
// at 0, 40 and 80. When the buttons are wider than the row there are no gaps and they shrink to
// fill it exactly: at width 50 the edges fall at 0, 16, 33 and 50, which is why the widths are 16,
// 17 and 17.
TEST(DistributeButtons, SpareSpaceAndNarrowing) {
    struct Case {
        int width;
        int count;
        int in[3];
        int x[3];
        int cx[3];
    } const cases[] = {
        {100, 3, {20, 20, 20}, {0, 40, 80}, {20, 20, 20}},
        {101, 3, {20, 20, 20}, {0, 41, 81}, {20, 20, 20}}, // the first gap takes the odd pixel
        {50, 3, {20, 20, 20}, {0, 16, 33}, {16, 17, 17}},
        {60, 3, {20, 20, 20}, {0, 20, 40}, {20, 20, 20}},
        {100, 1, {120}, {0}, {100}},
        {100, 1, {30}, {0}, {30}},
    };
    for (const Case& c : cases) {
        // Each box starts at x 99 so that a position left unset would show up, and at y 5, which
        // the call must leave alone because it lays out the row horizontally only.
        WindowBox b[3] = {};
        for (int i = 0; i < c.count; i++)
            b[i] = {99, 5, c.in[i], 20};
        DistributeButtons(c.width, c.count, b);
        for (int i = 0; i < c.count; i++) {
            EXPECT_EQ(b[i].x, c.x[i]) << "width " << c.width << " button " << i;
            EXPECT_EQ(b[i].cx, c.cx[i]) << "width " << c.width << " button " << i;
            EXPECT_EQ(b[i].y, 5);
        }
    }
}

// The room of a button is its width less its least width. At width 70 the row of 90 is 20 too wide
// and the rooms are 20, 10 and 0, so rounding down takes 13 and 6, and the one pixel still over
// comes off the first button: 26, 24, 20.
TEST(DistributeButtons, TooWideARowGivesUpTheRoomBesideTheLabelsFirst) {
    struct Case {
        const char* name;
        int width;
        int in[3];
        int least[3];
        int out[3];
    } const cases[] = {
        {"fits: nothing changes", 100, {30, 30, 30}, {10, 10, 10}, {30, 30, 30}},
        {"the room taken in proportion", 70, {40, 30, 20}, {20, 20, 20}, {26, 24, 20}},
        {"the pixels left over from the first with room", 71, {40, 30, 22}, {20, 20, 20},
         {26, 24, 21}},
        {"not enough room: every button at its least", 50, {40, 30, 25}, {20, 20, 20},
         {20, 20, 20}},
        {"a button below its least keeps its width", 60, {40, 15, 20}, {20, 20, 20},
         {25, 15, 20}},
    };
    for (const Case& c : cases) {
        WindowBox b[3] = {};
        for (int i = 0; i < 3; i++)
            b[i] = {0, 0, c.in[i], 20};
        // The least widths win over the row width. With 50 available and three buttons of at least
        // 20, the result is still 60 wide. A button already below its least has no room to give,
        // so in the last case the first button alone loses the 15 pixels.
        NarrowButtonsToLabels(c.width, 3, b, c.least);
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(b[i].cx, c.out[i]) << c.name << " button " << i;
    }
}

// With the size flag, a zero dimension becomes a third of the area, a very small one half of it,
// and one that is too large the whole: widths 0, 50 and 2000 in an area of 1000 give 333, 500 and
// 1000. With the position flag, the box is moved inside without changing its size.
TEST(Placement, FitRectToArea) {
    const RECT area = {0, 0, 1000, 600};
    struct Case {
        WindowBox in;
        bool position, size;
        WindowBox out;
    } const cases[] = {
        {{0, 0, 50, 0}, false, true, {0, 0, 500, 200}},
        {{0, 0, 0, 0}, false, true, {0, 0, 333, 200}},
        {{0, 0, 2000, 700}, false, true, {0, 0, 1000, 600}},
        {{900, 500, 200, 200}, true, false, {800, 400, 200, 200}},
        {{-50, -20, 100, 100}, true, false, {0, 0, 100, 100}},
        {{0, 0, 1200, 100}, true, false, {0, 0, 1200, 100}}, // too wide: kept at the left
        {{950, 580, 0, 0}, true, true, {667, 400, 333, 200}},
    };
    for (const Case& c : cases) {
        WindowBox b = c.in;
        // When both flags are set the size has to be settled before the position. The box at 950,
        // 580 with no size first becomes 333 x 200 and is then pulled back to 667, 400; placed
        // first, it would stick out of the area.
        FitRectToArea(&area, &b, c.position, c.size);
        EXPECT_EQ(b.x, c.out.x);
        EXPECT_EQ(b.y, c.out.y);
        EXPECT_EQ(b.cx, c.out.cx);
        EXPECT_EQ(b.cy, c.out.cy);
    }
    // An area that does not begin at 0 shows that positions are compared with its own left edge
    // and not with the origin.
    RECT right = {1280, 0, 2560, 1024};
    WindowBox b = {100, 100, 400, 300};
    FitRectToArea(&right, &b, true, false);
    EXPECT_EQ(b.x, 1280);
}

TEST(Placement, RectOverlapArea) {
    const RECT area = {50, 50, 200, 200};
    WindowBox corner = {0, 0, 100, 100};
    EXPECT_EQ(RectOverlapArea(&corner, &area), 2500);
    // The box named apart misses the area on both axes. Its overlap is -100 each way, and
    // multiplying those would give a false 10000, so a negative side has to count as no overlap.
    WindowBox zero = {60, 60, 0, 100}, apart = {300, 300, 10, 10}, inside = {60, 60, 10, 20};
    EXPECT_EQ(RectOverlapArea(&zero, &area), 0);
    EXPECT_EQ(RectOverlapArea(&apart, &area), 0);
    EXPECT_EQ(RectOverlapArea(&inside, &area), 200);
    // 60000 * 60000 is 3,600,000,000, more than a signed 32-bit integer holds, so the product must
    // be formed in 64 bits.
    WindowBox huge = {0, 0, 60000, 60000};
    RECT big = {0, 0, 60000, 60000};
    EXPECT_EQ(RectOverlapArea(&huge, &big), 3600000000LL);
}

// ClampToMonitor reads the global ScreenMetrics and AppOptions. The fixture replaces the metrics
// with two monitors of 1280 x 1024 side by side and puts both globals back afterwards, so that
// later tests see the real values.
class ClampToMonitorTest : public testing::Test {
  protected:
    void SetUp() override {
        savedMetrics = ScreenMetrics;
        savedOptions = AppOptions;
        ScreenMetrics = {};
        ScreenMetrics.monitorCount = ScreenMetrics.realMonitorCount = 2;
        ScreenMetrics.primary = {0, 0, 1280, 1024};
        ScreenMetrics.second = {1280, 0, 2560, 1024};
        ScreenMetrics.virtualScreen = {0, 0, 2560, 1024};
    }
    void TearDown() override {
        ScreenMetrics = savedMetrics;
        AppOptions = savedOptions;
    }
    // Takes the box by value, so the clamp changes a copy and the caller gets just the resulting
    // left edge.
    int ClampedX(WindowBox b) {
        ClampToMonitor(&b, true, true);
        return b.x;
    }
    CSScreenMetrics savedMetrics;
    AppOptionWords savedOptions;
};

// The overlap areas decide. A box from 1200 to 1600 has 80 columns on the primary and 320 on the
// second, so it starts at 1280. From 1000 to 1400 the primary has 280 against 120, and the right
// edge is pulled back: 1280 - 400 = 880.
TEST_F(ClampToMonitorTest, TheMonitorOverlappedMoreTakesTheBox) {
    EXPECT_EQ(ClampedX({1200, 100, 400, 300}), 1280); // mostly on the second
    EXPECT_EQ(ClampedX({1000, 100, 400, 300}), 880);  // mostly on the primary
    EXPECT_EQ(ClampedX({1080, 100, 400, 300}), 1280); // equal overlaps: the second
    EXPECT_EQ(ClampedX({100, 100, 400, 300}), 100);
}

TEST_F(ClampToMonitorTest, OneAreaWithOneMonitorOrThePreference) {
    // This preference bit makes the whole virtual screen one area. A box may then lie across the
    // border between the monitors, and only the outer edge at 2560 holds it: 2560 - 400 = 2160.
    AppOptions.po2 |= 0x80000;
    EXPECT_EQ(ClampedX({1200, 100, 400, 300}), 1200);
    EXPECT_EQ(ClampedX({2400, 100, 400, 300}), 2160);
    AppOptions.po2 = 0;
    ScreenMetrics.monitorCount = 1;
    ScreenMetrics.virtualScreen = ScreenMetrics.primary;
    EXPECT_EQ(ClampedX({1200, 100, 400, 300}), 880);
    WindowBox tiny = {10, 10, 20, 20};
    // With the position flag off and the size flag on, the 20 x 20 box grows to half the monitor.
    ClampToMonitor(&tiny, false, true);
    EXPECT_EQ(tiny.cx, 640);
    EXPECT_EQ(tiny.cy, 512);
}

// The table is a global, so it is zeroed before and after each test. An all-zero table is an empty
// one.
class PendingItems : public testing::Test {
  protected:
    void SetUp() override { memset(&PendingItemTable, 0, sizeof(PendingItemTable)); }
    void TearDown() override { memset(&PendingItemTable, 0, sizeof(PendingItemTable)); }
};

TEST_F(PendingItems, TheFirstCallerHandlesEveryItemInTurn) {
    // Starts at a value that is neither result, so the checks prove the call wrote the status.
    int status = -1;
    PendingItem* first = AddPendingItem(1, 10, 100, &status);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(status, PENDING_STORED);
    EXPECT_EQ(first->a, 1u);
    // A null return alone does not tell a stored item from a refused one; the status does. Here
    // the item is in the table, and the caller that got the first pointer is the one who must
    // fetch it.
    EXPECT_EQ(AddPendingItem(2, 20, 200, &status), nullptr); // left to the first caller
    EXPECT_EQ(status, PENDING_STORED);
    // Frees the slot just handled and hands over the next used one. The first caller repeats this
    // until it gets null, at which point the table is empty and the next AddPendingItem returns a
    // pointer again.
    PendingItem* next = TakePendingItem(first);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->a, 2u);
    EXPECT_EQ(next->b, 20u);
    EXPECT_EQ(next->c, 200u);
    EXPECT_EQ(TakePendingItem(next), nullptr);
    EXPECT_EQ(PendingItemTable.count, 0);
    EXPECT_NE(AddPendingItem(3, 0, 0), nullptr); // empty again: the new caller handles it
}

TEST_F(PendingItems, AFullTableRefusesAndSaysSo) {
    int status = -1;
    ASSERT_NE(AddPendingItem(1, 0, 0, &status), nullptr);
    for (uint32_t i = 2; i <= PENDING_ITEM_SLOTS; i++) {
        EXPECT_EQ(AddPendingItem(i, 0, 0, &status), nullptr);
        EXPECT_EQ(status, PENDING_STORED);
    }
    EXPECT_EQ(AddPendingItem(999, 0, 0, &status), nullptr);
    EXPECT_EQ(status, PENDING_REFUSED);
    EXPECT_EQ(PendingItemTable.count, PENDING_ITEM_SLOTS);
    EXPECT_EQ(AddPendingItem(0, 1, 1, &status), nullptr); // a is the used-slot mark
    EXPECT_EQ(status, PENDING_REFUSED);
    // Every stored item still comes back, lowest slot first.
    PendingItem* slot = &PendingItemTable.slots[0];
    // The items went in with a equal to 1, 2, 3 and so on, so the values come back in that order
    // when the lowest used slot is taken each time. Item 1 is the one already in hand and is freed
    // by the first call.
    for (uint32_t expected = 2; expected <= PENDING_ITEM_SLOTS; expected++) {
        slot = TakePendingItem(slot);
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(slot->a, expected);
    }
    EXPECT_EQ(TakePendingItem(slot), nullptr);
}

TEST(AlertSounds, RateLimits) {
    // The alarm repeats after 10 at the earliest and stops 30 after it began; other sounds need 5
    // since the last sound. The alarm at 110 plays although a sound played at 106, so ordinary
    // sounds do not hold it back. At 135 the repeat interval since 125 has passed, but 35 have
    // gone by since the start at 100.
    const CSSoundTimes times = {10, 30, 5};
    struct Step {
        bool alarm;
        int64_t now;
        bool plays;
    } const steps[] = {
        {true, 100, true},   {true, 105, false}, // alarm repeat interval
        {false, 104, false},                     // any sound is held off after the alarm
        {false, 106, true},  {true, 110, true},  {true, 125, true}, {false, 131, true},
        {false, 133, false}, {true, 135, false}, // the alarm has sounded for 30 seconds
    };
    AlertSoundStateRec state = {};
    for (const Step& s : steps)
        EXPECT_EQ(AlertSoundAllowed(&state, &times, s.alarm, s.now), s.plays) << "at " << s.now;
    // Repeats keep the start of the first alarm, since the 30 are counted from there. Zero means
    // no alarm is running, so the alarm at 140 begins a new period.
    EXPECT_EQ(state.alarmStart, 100);
    state.alarmStart = 0; // the main window: no alarm left
    EXPECT_TRUE(AlertSoundAllowed(&state, &times, true, 140));
    EXPECT_EQ(state.alarmStart, 140);

    // A zero time switches its limit off: three sounds at the same moment, the second an alarm,
    // are all allowed.
    const CSSoundTimes off = {0, 0, 0};
    AlertSoundStateRec free = {};
    for (int i = 0; i < 3; i++)
        EXPECT_TRUE(AlertSoundAllowed(&free, &off, i == 1, 50));
}

TEST(AlertSounds, NoneNeverTouchesTheTimesAndUnconditionalSkipsTheLimits) {
    AlertSoundState = {};
    PlayAlertSound("none", true, false);
    PlayAlertSound("none", false, false);
    EXPECT_EQ(AlertSoundState.lastAlarm, 0);
    EXPECT_EQ(AlertSoundState.lastSound, 0);
    EXPECT_EQ(AlertSoundState.alarmStart, 0);
    // The last argument makes the call unconditional. It also leaves the recorded times alone, so
    // such a sound does not hold back the next limited one; the call without it does record its
    // time.
    PlayAlertSound("beep", false, true);
    EXPECT_EQ(AlertSoundState.lastSound, 0);
    PlayAlertSound("beep", false, false);
    EXPECT_NE(AlertSoundState.lastSound, 0);
    AlertSoundState = {};
}

// A leading '!' makes the action the whole text. Otherwise a name goes in at the first %s, or in
// quotes after the action if there is no %s. Without a name, %s and other percent signs stay as
// typed. The ending differs too: " ? " with a blank after it when the name was inserted, " ?"
// otherwise.
TEST(MessageTexts, ConfirmActionQuestions) {
    struct Case {
        const char* name;
        const char* action;
        const char* text;
    } const cases[] = {
        {"QM1.QUEUE", "delete queue", "Are you sure you want to delete queue 'QM1.QUEUE' ?"},
        {"out.txt", "export to '%s', it already exists. Overwrite ",
         "Are you sure you want to export to 'out.txt', it already exists. Overwrite  ? "},
        // The action is data: only the first %s takes the name, %% is '%', nothing else counts.
        {"Q", "move %s to %s at 100%% %d%n%x",
         "Are you sure you want to move Q to %s at 100% %d%n%x ? "},
        {"", "!Stop every channel now?", "Stop every channel now?"},
        {nullptr, "!", ""},
        {nullptr, "end the program", "Are you sure you want to end the program ?"},
        {nullptr, "clear %s %n", "Are you sure you want to clear %s %n ?"},
        {"%s%n", "delete", "Are you sure you want to delete '%s%n' ?"},
    };
    for (const Case& c : cases) {
        char text[CONFIRM_TEXT_SIZE];
        ConfirmActionText(c.name, c.action, text, sizeof(text));
        EXPECT_STREQ(text, c.text);
    }
}

TEST(MessageTexts, LongTextsAreCutAndMarked) {
    std::string name(2000, 'N');
    char text[CONFIRM_TEXT_SIZE];
    ConfirmActionText(name.c_str(), "delete", text, sizeof(text));
    EXPECT_EQ(strlen(text), CONFIRM_TEXT_SIZE - 1);
    EXPECT_EQ(std::string(text).substr(0, 32), "Are you sure you want to delete ");
    // The last four bytes of the buffer are the three dots and the terminator, so the mark
    // replaces text instead of being added beyond the size.
    EXPECT_EQ(std::string(text + CONFIRM_TEXT_SIZE - 4), "...");
    char small[8];
    // Seven characters and the terminator fill the 8 bytes exactly and are not cut. One character
    // more leaves room for four characters, the dots and the terminator.
    ConfirmActionText(nullptr, "!exactly", small, sizeof(small));
    EXPECT_STREQ(small, "exactly");
    ConfirmActionText(nullptr, "!exactly!", small, sizeof(small));
    EXPECT_STREQ(small, "exac...");
}

TEST(MessageTexts, LastErrorText) {
    char text[500];
    FormatLastErrorText(ERROR_FILE_NOT_FOUND, text, sizeof(text));
    EXPECT_EQ(std::string(text).substr(0, 22), "Last error = 2 (X'2') ");
    EXPECT_GT(strlen(text), 22u); // the system's own text follows
    // The decimal form is signed, so a code with the top bit set shows as negative, while the
    // hexadecimal form keeps its bits.
    FormatLastErrorText(0x80070005, text, sizeof(text));
    EXPECT_EQ(std::string(text).substr(0, 39), "Last error = -2147024891 (X'80070005') ");
    // The fixed words before the number are already 13 characters long, so even they are cut. The
    // result must fill 11 bytes and end in the terminator.
    char tiny[12];
    FormatLastErrorText(ERROR_ACCESS_DENIED, tiny, sizeof(tiny));
    EXPECT_EQ(strlen(tiny), sizeof(tiny) - 1);
}

} // namespace
