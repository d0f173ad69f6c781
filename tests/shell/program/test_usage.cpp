// The command usage table's averages, the status line's texts and the export line.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "shell.h"
#include "shelltest.h"

namespace {

LocationMenuUsage* Row(int32_t id) {
    for (LocationMenuUsage& r : UsageTable)
        if (r.command == id) return &r;
    return nullptr;
}

TEST(Usage, AveragesFromTheFirstUseOnWithoutOverflow) {
    LocationMenuUsage* r = Row(534);
    ASSERT_NE(r, nullptr);
    const struct {
        int32_t lastUse, average, now;
        int32_t expectedAverage;
    } cases[] = {
        {0, 0, 1700000000, 0},              // the first use only records its time
        {1700000000, 0, 1700000060, 60},    // the second gives the interval
        {1700000000, 800, 1700000080, 710}, // 700 + 10
        {1700000000, 1, 1700000000, 100},   // an average that would become 0
        // (average x 7) would wrap in 32 bits
        {1000, 0x7FFFFFF0, 0x7FFFFFF0,
         static_cast<int32_t>(((int64_t{0x7FFFFFF0} * 7) >> 3) +
                              ((int64_t{0x7FFFFFF0} - 1000) >> 3))},
    };
    for (const auto& c : cases) {
        r->lastUse = c.lastUse;
        r->averageInterval = c.average;
        UsageRecord(534, c.now);
        EXPECT_EQ(r->lastUse, c.now);
        EXPECT_EQ(r->averageInterval, c.expectedAverage) << c.average;
    }
    UsageRecord(99999, 5); // no such row: nothing changes
    EXPECT_EQ(r->lastUse, 0x7FFFFFF0);
}

TEST(Usage, WrittenAsTheProfileReadsIt) {
    for (LocationMenuUsage& r : UsageTable)
        r.lastUse = r.averageInterval = 0;
    ASSERT_EQ(UsageRestore(536, 1700000000, 42), 0);
    EXPECT_EQ(UsageRestore(12345, 1, 1), 1);
    char buffer[8192] = "";
    FILE* f = tmpfile();
    ASSERT_NE(f, nullptr);
    UsageWrite(f);
    rewind(f);
    size_t n = fread(buffer, 1, sizeof(buffer) - 1, f);
    fclose(f);
    buffer[n] = 0;
    EXPECT_NE(strstr(buffer, "(536 1700000000 42)"), nullptr);
    EXPECT_EQ(strstr(buffer, "(-1 "), nullptr); // separators are not written
}

TEST(StatusLine, TextsForTheCounts) {
    const struct {
        int ending, connected;
        const char* names;
        int total, errors, monitoring;
        const char* text;
        int connecting = 0;
        const char* connectingNames = nullptr;
    } cases[] = {
        {1, 2, "QM1 QM2", 3, 0, 1, "Ending, disconnecting (2) QM1 QM2"},
        {0, 0, "", 0, 0, 1, ""},
        {0, 0, "", 3, 1, 0, ""},
        {0, 0, "", 3, 1, 1, "1 of 3 are in error."},
        {0, 0, "", 3, 0, 1, "No errors detected."},
        // While locations connect the line names them, with monitoring on or off; a location in
        // error comes first, and ending before either.
        {0, 0, "", 3, 0, 1, "Connecting (2) QM1 QM2", 2, "QM1 QM2"},
        {0, 0, "", 3, 0, 0, "Connecting (1) QM2", 1, "QM2"},
        {0, 0, "", 3, 1, 0, "Connecting (1) QM2", 1, "QM2"},
        {0, 0, "", 3, 1, 1, "1 of 3 are in error.", 1, "QM2"},
        {1, 1, "QM1", 3, 0, 1, "Ending, disconnecting (1) QM1", 1, "QM2"},
    };
    for (const auto& c : cases) {
        char text[200];
        StatusLineText(text, sizeof(text), c.ending, c.connected, c.names, c.total, c.errors,
                       c.monitoring, c.connecting, c.connectingNames);
        EXPECT_STREQ(text, c.text);
    }
}

TEST(Export, FieldsAreQuotedWithEmbeddedQuotesDoubled) {
    static Location l;
    memset(&l, 0, sizeof(l));
    strcpy(l.qmName, "QM1");
    strcpy(l.locationName, "The \"main\" one");
    FILE* f = tmpfile();
    ASSERT_NE(f, nullptr);
    ExportLocationLine(&l, f, ';');
    rewind(f);
    char line[200] = "";
    fgets(line, sizeof(line), f);
    fclose(f);
    EXPECT_STREQ(line, "\"QM1\";\"The \"\"main\"\" one\";\"\"\n");
}

} // namespace
