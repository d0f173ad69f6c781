// The export page's schedule texts, read and written back, and its status texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "locexport.h"

namespace {

// A schedule is a day and a number of minutes. Days 1 to 7 run from Sunday to Saturday and 8 is
// every day, with the minutes counted from midnight: "mon 06:30" gives day 2 and 6 * 60 + 30 =
// 390. Day 0 makes the minutes an interval instead: 1560 is 1440 + 120, one day and two hours.
TEST(ExportSchedule, FrequencyTextsReadAndShownAgain) {
    char oneDayTwoHours[64];
    FormatExportSchedule({0, 1560}, oneDayTwoHours, sizeof(oneDayTwoHours));
    char ninety[64];
    FormatExportSchedule({0, 90}, ninety, sizeof(ninety)); // as the unit table writes it
    struct Row {
        const char* text;
        int32_t day, value;
        std::string shown;
    } rows[] = {
        {"mon 06:30", 2, 390, "Monday 06:30"},
        {"  SUNDAY 23:05", 1, 1385, "Sunday 23:05"},
        {"Everyday", 8, 720, "Everyday 12:00"}, // a day without a time is at noon
        {"sa", 7, 720, "Saturday 12:00"},
        {"Sunday 00:00", 1, 0, "Sunday 00:00"}, // midnight stays at midnight
        {"Everyday 0:00", 8, 0, "Everyday 00:00"},
        {"Tuesday 7", 3, 420, "Tuesday 07:00"},
        {"1 Day 2 Hours", 0, 1560, oneDayTwoHours},
        {"90", 0, 90, ninety},
        {"next week", 0, 0, ""},
        {"", 0, 0, ""},
        {"x", 0, 0, ""},
    };
    // Text that cannot be read gives day 0 and value 0, which is shown as an empty text and reads
    // back as the same pair.
    for (const Row& r : rows) {
        ExportSchedule s = ParseExportSchedule(r.text);
        EXPECT_EQ(s.day, r.day) << r.text;
        EXPECT_EQ(s.value, r.value) << r.text;
        char shown[64];
        FormatExportSchedule(s, shown, sizeof(shown));
        EXPECT_EQ(std::string(shown), r.shown) << r.text;
        // What is shown reads back as the same schedule.
        ExportSchedule again = ParseExportSchedule(shown);
        EXPECT_EQ(again.day, s.day) << shown;
        EXPECT_EQ(again.value, s.value) << shown;
    }
    // The expected interval texts came from the formatter itself, so comparing them in the loop
    // cannot tell an empty one.
    EXPECT_NE(std::string(oneDayTwoHours), "");
    EXPECT_NE(std::string(ninety), "");
}

// The high bits choose the state and the low bits its detail: one kind bit names the kind, two
// together (0x200003) give the general text, and after completion they count what was left out.
// Two states at once (0x300000) give no text.
TEST(ExportSchedule, StatusTexts) {
    struct Row {
        uint32_t status;
        const char* text;
    } rows[] = {
        {0x100000, "Waiting...."},
        {0x100004, "Waiting...."},
        {0x200001, "Processing: Queue Manager"},
        {0x200400, "Processing: Topics"},
        {0x200800, "Processing: Subscriptions"},
        {0x200003, "Processing..."},
        {0x400000, "Aborted: Timed Out"},
        {0x800000, "Complete"},
        {0x800002, "Complete, 2 left out"},
        {0x1000000, "Aborted: Failed"},
        {0x2000000, "Aborted: No storage"},
        {0x4000000, "Aborted: File error"},
        {0, ""},
        {0x300000, ""},
    };
    for (const Row& r : rows)
        EXPECT_STREQ(ExportStatusText(r.status), r.text) << std::hex << r.status;
    char text[64];
    // Zero means no time. For a real time only the length is checked, whatever day and hour the
    // text shows.
    FormatExportTime(0, text, sizeof(text));
    EXPECT_STREQ(text, "");
    FormatExportTime(86400, text, sizeof(text));
    EXPECT_EQ(strlen(text), 25u); // 24 characters and the line end
}

} // namespace
