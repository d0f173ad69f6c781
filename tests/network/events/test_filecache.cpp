// The open-file cache of the event log files on a clock of the test's own: shared files, whole
// lines from several writers, the idle close, the limit of twenty open files, and files known
// by their whole path.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cs.h"
#include "eventtest.h"
#include "scratchdir.h"

namespace {

int64_t FakeNow = 1700000000;
int64_t FakeClock() {
    return FakeNow;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class FileCache : public ::testing::Test {
  protected:
    void SetUp() override {
        FileCacheClock = FakeClock;
        FakeNow = 1700000000;
        dir_ = TestScratchDir("filecache");
        FileCacheReduce(0, 1);
    }
    void TearDown() override {
        FileCacheReduce(0, 1);
        FileCacheClock = saved_;
        FreeTestLocations();
    }
    std::string dir_;
    int64_t (*saved_)() = FileCacheClock;
};

TEST_F(FileCache, OneFileIsSharedAndKnownByItsWholePathInAnyCase) {
    FileCacheEntry* a = FileCacheOpen((dir_ + "Events.LOG").c_str());
    FileCacheEntry* b = FileCacheOpen((dir_ + "events.log").c_str());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(FileCacheOpenCount(), 1);
    FileCacheClose(a);
    FileCacheClose(b);
    // Two names alike in their first 150 characters are two files.
    std::string stem = dir_ + std::string(150, 'n');
    FileCacheEntry* one = FileCacheOpen((stem + "_one.log").c_str());
    FileCacheEntry* two = FileCacheOpen((stem + "_two.log").c_str());
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_NE(one, two);
    fputs("to one\n", FileCacheFile(one));
    fputs("to two\n", FileCacheFile(two));
    fflush(FileCacheFile(one));
    fflush(FileCacheFile(two));
    FileCacheClose(one);
    FileCacheClose(two);
    EXPECT_EQ(ReadAll(stem + "_one.log"), "to one\r\n"); // a text file of the platform
    EXPECT_EQ(ReadAll(stem + "_two.log"), "to two\r\n");
    // A file that cannot be opened gives none.
    EXPECT_EQ(FileCacheOpen((dir_ + "no\\such\\dir\\x.log").c_str()), nullptr);
}

TEST_F(FileCache, AFileIdleFor121SecondsIsClosedAtTheNextReduction) {
    FileCacheClose(FileCacheOpen((dir_ + "idle.log").c_str()));
    EXPECT_EQ(FileCacheOpenCount(), 1);
    FakeNow += 60;
    FileCacheClose(FileCacheOpen((dir_ + "busy.log").c_str()));
    EXPECT_EQ(FileCacheOpenCount(), 2) << "no reduction yet";
    FakeNow += 61; // idle.log unused for 121 s, the last reduction 121 s ago
    FileCacheClose(FileCacheOpen((dir_ + "busy.log").c_str()));
    EXPECT_EQ(FileCacheOpenCount(), 1);
    // busy.log was used 61 s ago, and the reduction has just run.
    FakeNow += 60;
    FileCacheClose(FileCacheOpen((dir_ + "other.log").c_str()));
    EXPECT_EQ(FileCacheOpenCount(), 2);
}

TEST_F(FileCache, TwentyFiveInUseStayOpenAndReleasingThemClosesTheLeastRecentlyUsed) {
    std::vector<FileCacheEntry*> entries;
    for (int i = 0; i < 25; i++) {
        FakeNow++;
        entries.push_back(FileCacheOpen((dir_ + "f" + std::to_string(i) + ".log").c_str()));
        ASSERT_NE(entries.back(), nullptr);
    }
    EXPECT_EQ(FileCacheOpenCount(), 25) << "a file in use is never closed";
    // Released newest first: each release closes the oldest not in use, down to twenty.
    std::vector<int> counts;
    for (int i = 24; i >= 0; i--) {
        FileCacheClose(entries[static_cast<size_t>(i)]);
        counts.push_back(FileCacheOpenCount());
    }
    EXPECT_EQ(counts, (std::vector<int>{24, 23, 22, 21, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20,
                                        20, 20, 20, 20, 20, 20, 20, 20, 20, 20}));
    // The one released last is still open.
    FileCacheEntry* again = FileCacheOpen((dir_ + "f0.log").c_str());
    EXPECT_EQ(again, entries[0]);
    FileCacheClose(again);
    FileCacheReduce(FakeNow, 1);
    EXPECT_EQ(FileCacheOpenCount(), 0);
}

// Two definitions writing to one file from two reader threads: every line is whole.
TEST_F(FileCache, TwoWritersLinesStayWhole) {
    Location* location = TestLocation("QM1", "Local");
    std::string path = dir_ + "shared.log";
    std::vector<uint8_t> message = EventMessage(2224).Text(2002, "APP.IN").Data();
    auto writer = [&](char letter) {
        EventDef d = {};
        std::string logLine(400, letter);
        d.logFile = CSStrIntern(static_cast<int>(path.size()), path.c_str());
        d.logLine = CSStrIntern(static_cast<int>(logLine.size()), logLine.c_str());
        EventValues values;
        for (int i = 0; i < 300; i++)
            EXPECT_EQ(EventLogWrite(values, message.data(), location, &d,
                                    static_cast<int32_t>(message.size())),
                      0);
        CSStrRelease(d.logFile);
        CSStrRelease(d.logLine);
    };
    std::thread a(writer, 'a'), b(writer, 'b');
    a.join();
    b.join();
    FileCacheReduce(FakeNow, 1);
    std::istringstream lines(ReadAll(path));
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        count++;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ASSERT_TRUE(line == std::string(400, 'a') || line == std::string(400, 'b')) << count;
    }
    EXPECT_EQ(count, 600);
}

} // namespace
