// Put dates and times against the platform's time zone, durations, ages and the rate window.
// The zone tests know the expected local times of the zones the test runs use (the whole run
// uses America/New_York; a second run sets Australia/Adelaide, half an hour off the hour and
// with summer time in January) and skip in any other zone.
#include "cssettings.h"
#include "ratewindow.h"
#include "textutil.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

enum class Zone { Unknown, NewYork, Adelaide, Utc };

Zone CurrentZone() {
    const char* tz = getenv("TZ");
    std::string name = tz ? tz : "";
    if (name == "America/New_York") return Zone::NewYork;
    if (name == "Australia/Adelaide") return Zone::Adelaide;
    if (name == "UTC" || name == "Etc/UTC") return Zone::Utc;
    return Zone::Unknown;
}

#define REQUIRE_KNOWN_ZONE()                                                                       \
    if (CurrentZone() == Zone::Unknown) GTEST_SKIP() << "no expectations for this time zone"

struct LocalCase {
    const char* utcDate;
    const char* utcTime;
    const char* newYork; // "YYYY-MM-DD HH.MM.SS"
    const char* adelaide;
};

// Both zones' summer and winter, a year end, and each zone's change of clocks.
const LocalCase kLocalCases[] = {
    {"20240115", "12000000", "2024-01-15 07.00.00", "2024-01-15 22.30.00"},
    {"20240701", "02300000", "2024-06-30 22.30.00", "2024-07-01 12.00.00"},
    {"20231231", "23304599", "2023-12-31 18.30.45", "2024-01-01 10.00.45"},
    {"20240310", "06595900", "2024-03-10 01.59.59", "2024-03-10 17.29.59"},
    {"20240310", "07000000", "2024-03-10 03.00.00", "2024-03-10 17.30.00"},
    {"20241005", "16295900", "2024-10-05 12.29.59", "2024-10-06 01.59.59"},
    {"20241005", "16300000", "2024-10-05 12.30.00", "2024-10-06 03.00.00"},
};

std::string Expected(const LocalCase& c) {
    switch (CurrentZone()) {
    case Zone::NewYork:
        return c.newYork;
    case Zone::Adelaide:
        return c.adelaide;
    default:
        return std::string(c.utcDate, 4) + "-" + std::string(c.utcDate + 4, 2) + "-" +
               std::string(c.utcDate + 6, 2) + " " + std::string(c.utcTime, 2) + "." +
               std::string(c.utcTime + 2, 2) + "." + std::string(c.utcTime + 4, 2);
    }
}

TEST(TimeZone, UtcPutTimesShownInLocalTime) {
    REQUIRE_KNOWN_ZONE();
    for (const LocalCase& c : kLocalCases) {
        char out[20];
        memset(out, '#', sizeof(out));
        ASSERT_EQ(UtilUtcToLocalDateTime(c.utcDate, c.utcTime, out, out + 11), 0);
        out[10] = ' ';
        EXPECT_EQ(std::string(out, 19), Expected(c)) << c.utcDate << " " << c.utcTime;
        EXPECT_EQ(out[19], '#');
    }
}

// A local date and time with the calendar time expected in each zone.
struct ZoneTimeCase {
    const char* date;
    const char* time;
    int64_t newYork, adelaide, utc;

    int64_t Expected() const {
        switch (CurrentZone()) {
        case Zone::NewYork:
            return newYork;
        case Zone::Adelaide:
            return adelaide;
        default:
            return utc;
        }
    }
};

TEST(TimeZone, LocalTextsToCalendarTime) {
    REQUIRE_KNOWN_ZONE();
    const ZoneTimeCase cases[] = {
        // 12:00 in summer and winter; daylight saving as the platform finds it.
        {"2024-07-01", "12.00.00", 1719849600, 1719801000, 1719835200},
        {"2024/01/15", "07:00:00", 1705320000, 1705264200, 1705302000},
        {"2024-01-15", "22.30.00", 1705375800, 1705320000, 1705357800},
    };
    for (const ZoneTimeCase& c : cases)
        EXPECT_EQ(UtilDateTimeToTime(c.date, c.time, 10, 8), c.Expected())
            << c.date << " " << c.time;
    if (CurrentZone() == Zone::NewYork) {
        // A short or missing part means 1 January 1970 or midnight.
        EXPECT_EQ(UtilDateTimeToTime("1970-01-0", "00.00.00", 9, 8), 18000);
        EXPECT_EQ(UtilDateTimeToTime("2024-01-15", nullptr, 10, 0), 1705294800);
        EXPECT_EQ(UtilDateTimeToTime("2024-01-15", "07.00", 10, 5), 1705294800);
    }
}

TEST(TimeZone, PutTimesReadAsLocalStandardTime) {
    REQUIRE_KNOWN_ZONE();
    const ZoneTimeCase cases[] = {
        // In July New York keeps summer time and Adelaide does not; in January the reverse.
        // Standard time is read either way.
        {"20240701", "12000000", 1719853200, 1719801000, 1719835200},
        {"20240115", "22300099", 1705375800, 1705323600, 1705357800},
    };
    for (const ZoneTimeCase& c : cases)
        EXPECT_EQ(UtilPutDateTimeToTime(c.date, c.time), c.Expected()) << c.date << " " << c.time;
}

TEST(TimeZone, CurrentTimeAgreesWithTheClock) {
    // Zone-independent: the local texts read back must give the instant that was returned,
    // and that instant is the clock's universal time.
    char date[10];
    char time[8];
    int64_t now = UtilCurrentDateTime(date, time);
    int64_t clock = static_cast<int64_t>(::time(nullptr));
    EXPECT_LE(std::llabs(now - clock), 2);
    int64_t back = UtilDateTimeToTime(date, time, 10, 8);
    EXPECT_LE(std::llabs(back - now), 2) << std::string(date, 10) << " " << std::string(time, 8);

    char putTime[8];
    char putDate[8];
    UtilCurrentPutDateTime(putTime, putDate);
    EXPECT_EQ(std::string(putTime + 6, 2), "00");
    EXPECT_EQ(std::string(putDate, 4), std::string(date, 4));
    EXPECT_EQ(std::string(putDate + 4, 2), std::string(date + 5, 2));
}

TEST(PutTime, BadInputLeavesOutputsUnchanged) {
    const char* bad[][2] = {
        {"20241301", "12000000"}, {"20240230", "12000000"}, {"20240100", "12000000"},
        {"2024011x", "12000000"}, {"20240115", "25000000"}, {"20240115", "1260000"},
        {"20240115", "12:00:00"},
    };
    for (const auto& b : bad) {
        char date[10];
        char time[8];
        memset(date, '#', sizeof(date));
        memset(time, '#', sizeof(time));
        EXPECT_EQ(UtilUtcToLocalDateTime(b[0], b[1], date, time), 1) << b[0] << " " << b[1];
        EXPECT_EQ(std::string(date, 10), std::string(10, '#'));
        EXPECT_EQ(std::string(time, 8), std::string(8, '#'));
        EXPECT_EQ(UtilPutDateTimeToTime(b[0], b[1]), -1) << b[0] << " " << b[1];
    }
    // Before the platform's calendar begins there is no local time to give.
    EXPECT_EQ(UtilUtcToLocalDateTime("00000101", "00000000", nullptr, nullptr), 1);
    EXPECT_EQ(UtilUtcToLocalDateTime(nullptr, "12000000", nullptr, nullptr), 1);
    EXPECT_EQ(UtilUtcToLocalDateTime("20240115", "12000000", nullptr, nullptr), 0);
    EXPECT_EQ(UtilPutDateTimeToTime(nullptr, "12000000"), -1);
    EXPECT_EQ(UtilPutDateTimeToTime("20240115", nullptr), -1);
    EXPECT_EQ(UtilDateTimeToTime("2024-13-01", "00.00.00", 10, 8), -1);
    EXPECT_EQ(UtilDateTimeToTime("2024-01-01", "24.00.00", 10, 8), -1);
    EXPECT_EQ(UtilDateTimeToTime("20x4-01-01", "00.00.00", 10, 8), -1);
}

TEST(PutTime, DifferenceFromTheReplayReference) {
    struct Case {
        const char* refDate;
        const char* refTime;
        const char* date;
        const char* time;
        int64_t ms;
    } cases[] = {
        {"20240310", "23595990", "20240311", "00000010", 200},
        {"20240311", "00000010", "20240310", "23595990", -200},
        {"20240310", "01000000", "20240310", "04000000", 3 * 3600 * 1000},
        // Read as standard time both, so a change of clocks between them adds nothing.
        {"20240309", "12000000", "20240310", "12000000", 86400 * 1000},
        {"20231231", "23595999", "20240101", "00000000", 10},
        {"20240115", "12000000", "20240115", "12000000", 0},
        {"20240115", "12000000", "2024011x", "12000000", 0},
    };
    for (const Case& c : cases) {
        memcpy(TrunoReplayReference.putDate, c.refDate, 8);
        memcpy(TrunoReplayReference.putTime, c.refTime, 8);
        EXPECT_EQ(UtilPutTimeDiffMs(c.date, c.time), c.ms) << c.date << " " << c.time;
    }
    TrunoReplayReference = {};
}

TEST(Duration, FormatTable) {
    struct Case {
        int32_t seconds;
        const char* longForm;
        const char* shortForm;
    } cases[] = {
        {86400 + 3600 + 60 + 1, "1 day 1 hour 1 minute 1 second", "1d 1h 1m 1s"},
        {0, "0 seconds", "0s"},
        {365 * 86400, "1 year", "1y"},
        {2 * 604800 + 2 * 3600, "2 weeks 2 hours", "2w 2h"},
        {59, "59 seconds", "59s"},
        {120, "2 minutes", "2m"},
        {31536000 + 604800 + 86400 + 1, "1 year 1 week 1 day 1 second", "1y 1w 1d 1s"},
    };
    for (const auto& c : cases) {
        char text[80];
        EXPECT_EQ(UtilFormatDuration(text, sizeof(text), c.seconds, 0), 0);
        EXPECT_STREQ(text, c.longForm);
        EXPECT_EQ(UtilFormatDuration(text, sizeof(text), c.seconds, 1), 0);
        EXPECT_STREQ(text, c.shortForm);
    }
    char small[10];
    memset(small, '#', sizeof(small));
    EXPECT_EQ(UtilFormatDuration(small, 8, 86400 + 3600, 0), 1);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(small[8], '#');
}

TEST(Duration, ParseAgeTable) {
    struct Case {
        const char* text;
        int32_t seconds;
    } cases[] = {
        {"2 days 3 hours", 2 * 86400 + 3 * 3600},
        {"2d3h", 2 * 86400 + 3 * 3600},
        {"5", -1},
        {"5 xyz", -1},
        {"", 0},
        {"   ", 0},
        {"10 m", 600},
        {"1 DAYS 1 Sec", 86401},
        {"3 weeks", 3 * 604800},
        {"1y", 31536000},
        {"2 days x", -1},
        {"mins 5", -1},
        {"99999 years", INT32_MAX},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UtilParseAge(c.text), c.seconds) << c.text;
}

TEST(Duration, FindUnit) {
    struct Case {
        const char* text;
        const char* unit; // null: none
        int advance;
    } cases[] = {
        {"d", "days", 1},           {"day", "days", 3},    {"DAYS", "days", 4},
        {"m", "minutes", 1},        {"h3", "hours", 1},    {"", "seconds", 0},
        {"sec rest", "seconds", 3}, {"daysx", nullptr, 5}, {"x", nullptr, 1},
    };
    for (const auto& c : cases) {
        const char* cursor = c.text;
        const UtilAgeUnit* row = UtilFindUnit(&cursor);
        if (c.unit) {
            ASSERT_NE(row, nullptr) << c.text;
            EXPECT_STREQ(row->name, c.unit);
        } else {
            EXPECT_EQ(row, nullptr) << c.text;
        }
        EXPECT_EQ(cursor - c.text, c.advance) << c.text;
    }
}

// The owner's way of counting: move the window to the event's slot, add one to count 0.
void CountEvents(RateWindow* w, int64_t at, int n) {
    int32_t slot = static_cast<int32_t>((at - w->startTime) / w->slotLength);
    if (slot != w->currentSlot) RateShift(w, slot);
    w->counts[0] += n;
}

TEST(Rate, SlidingCountsAndFigures) {
    const int64_t T = 1700000000;
    RateWindow w = {};
    w.slotLength = 60;
    w.startTime = T;
    w.validSlots = 1;
    CountEvents(&w, T + 10, 3);
    CountEvents(&w, T + 70, 6);
    EXPECT_EQ(w.validSlots, 2);
    EXPECT_EQ(RatePeak(&w, T + 70), 6);
    EXPECT_EQ(RateAverage(&w, T + 89), 6);
    EXPECT_EQ(w.counts[0], 6);
    EXPECT_EQ(w.counts[1], 3);

    // At a slot's last second the running slot adds nothing to the divisor: 9 / 1.
    EXPECT_EQ(RateAverage(&w, T + 119), 9);
    // 41 seconds into it, 9 / (1 + 41/60) rounds to 5.
    EXPECT_EQ(RateAverage(&w, T + 100), 5);
    // Two quiet slots later the window has moved on.
    EXPECT_EQ(RateAverage(&w, T + 209), (int)(9 / (3 + 30 / 60.0f) + 0.5f));
    EXPECT_EQ(w.validSlots, 4);
    EXPECT_EQ(w.currentSlot, 3);
    EXPECT_EQ(w.counts[2], 6);
    EXPECT_EQ(w.counts[3], 3);
    EXPECT_EQ(RatePeak(&w, T + 209), 6);
}

TEST(Rate, ShiftDropsOldSlotsAndCapsValid) {
    RateWindow w = {};
    w.slotLength = 10;
    w.startTime = 1000;
    w.validSlots = 1;
    for (int i = 0; i < RATE_SLOTS; i++) {
        if (i) RateShift(&w, i);
        w.counts[0] = i + 1;
    }
    EXPECT_EQ(w.validSlots, RATE_SLOTS);
    EXPECT_EQ(w.counts[0], 20);
    EXPECT_EQ(w.counts[19], 1);
    RateShift(&w, 21);
    EXPECT_EQ(w.counts[0], 0);
    EXPECT_EQ(w.counts[1], 0);
    EXPECT_EQ(w.counts[2], 20);
    EXPECT_EQ(w.counts[19], 3);
    EXPECT_EQ(w.validSlots, RATE_SLOTS);
    RateShift(&w, 5); // not later: nothing changes
    EXPECT_EQ(w.currentSlot, 21);
    RateShift(&w, 100);
    for (int c : w.counts)
        EXPECT_EQ(c, 0);
    EXPECT_EQ(w.currentSlot, 100);
}

TEST(Rate, NotStartedOrEmpty) {
    RateWindow w = {};
    w.slotLength = 60;
    w.validSlots = 1;
    w.counts[0] = 5;
    EXPECT_EQ(RateAverage(&w, 100), 0); // not started
    EXPECT_EQ(RatePeak(&w, 100), 0);
    w.startTime = 40;
    w.slotLength = 0;
    EXPECT_EQ(RateAverage(&w, 100), 0);
    w.slotLength = 60;
    w.validSlots = 0;
    EXPECT_EQ(RatePeak(&w, 100), 0);
    // One valid slot, a fraction of it passed: the divisor is below 1 and the sum is given.
    w.validSlots = 1;
    EXPECT_EQ(RateAverage(&w, 70), 5);
    // At the slot's last second the fraction is 0: divisor 0 gives 0.
    EXPECT_EQ(RateAverage(&w, 99), 0);
    // An owner's count of valid slots beyond the window is held to 20.
    w.validSlots = 500;
    EXPECT_EQ(RatePeak(&w, 70), 5);
}

} // namespace
