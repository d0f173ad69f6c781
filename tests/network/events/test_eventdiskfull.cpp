// TARVO.exe writing an event's log line onto a full disk. The test runs under a file size limit
// (its ctest entry sets one and ignores its signal), which TARVO.exe takes over from it, so that
// the file system refuses a line past the limit as a full disk would: the event is not taken
// off its queue silently, the operator sees why, it goes to the dead-letter queue once its
// tries are spent, and the log file keeps whole lines only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eventprogram.h"
#include "winharness.h"

namespace {

constexpr size_t kFileLimit = 8 * 1024 * 1024; // the limit of the ctest entry
constexpr const char* kEventQueue = "SYSTEM.ADMIN.PERFM.EVENT";
constexpr const char* kDeadLetterQueue = "SYSTEM.JX.DEAD.LETTER.QUEUE";

// The log file holds what it held before, and no part of a line that did not fit.
void ExpectWholeLines(const std::string& logFile, const std::string& before) {
    std::string now = ShellReadFile(logFile);
    EXPECT_EQ(now.size(), before.size());
    EXPECT_TRUE(now == before) << "ends with [" << now.substr(now.size() > 20 ? now.size() - 20 : 0)
                               << "]";
}

TEST_F(EventProgram, AnEventWhoseLineDoesNotFitIsTriedAgainThenDeadLettered) {
    // The log holds whole lines up to 8 bytes below the limit: the Queue High's line (13 bytes)
    // does not fit. Its queue tries an event twice (a backout threshold of 1).
    ASSERT_NO_FATAL_FAILURE(Script({"ALTER QLOCAL(SYSTEM.ADMIN.PERFM.EVENT) BOTHRESH(1)"}));
    std::string logFile = dir_ + "events.log";
    std::string before = std::string(kFileLimit - 8 - 2, '#') + "\r\n";
    ASSERT_NO_FATAL_FAILURE(ShellWriteFile(logFile, before));
    std::string events = "\nEV: 2224 10\nlf=" + QuoteForConfig(logFile) + "\nll=" +
                         QuoteForConfig("%r %o") + "\n";
    Program tarvo;
    HWND main = nullptr;
    HWND list = StartWithEventList(tarvo, &main, Config(events));
    ASSERT_NE(list, nullptr);
    DWORD pid = tarvo.pi.dwProcessId;
    ASSERT_NO_FATAL_FAILURE(PutMessages("APP.IN", 8));

    // The event waits on its queue for its next try; the Event List says so, and the console
    // names the file that could not be written.
    std::vector<std::string> lines;
    EXPECT_TRUE(RefreshUntil(list, &lines, [](const auto& l) {
        return AnyLineHas(l, {kEventQueue, "Queue High", "Retrying"});
    })) << Joined(lines) << "\nthe file system took the line (run under a file size limit of "
        << kFileLimit << " bytes, as the test's ctest entry does)? The file holds "
        << ShellReadFile(logFile).size() << " bytes";
    ShellShot(list, "event-list-log-failed");
    EXPECT_EQ(Depth(kEventQueue), 1);
    EXPECT_EQ(Depth(kDeadLetterQueue), 0);
    EXPECT_NO_FATAL_FAILURE(ExpectWholeLines(logFile, before));
    HWND console = OpenFromMain(tarvo, main, 682, "Console");
    ASSERT_NE(console, nullptr);
    std::vector<std::string> entries;
    EXPECT_TRUE(RefreshUntil(console, &entries, [&](const auto& l) {
        for (const std::string& line : l) {
            std::vector<std::string> cells = Cells(line);
            if (AnyLineHas({line}, {"QM1", "2208", "High"}) && cells.size() > 5 &&
                cells[5].size() > dir_.size() && logFile.rfind(cells[5], 0) == 0)
                return true;
        }
        return false;
    })) << Joined(entries);
    ShellShot(console, "console-log-failed");

    // Its second try, started by the operator, fails the same way: its tries are spent, and it
    // goes to the dead-letter queue; the reader goes on.
    ASSERT_TRUE(RefreshUntil(list, &lines, [](const auto& l) {
        return AnyLineHas(l, {kEventQueue, "Queue High", "Retrying"});
    })) << Joined(lines);
    ASSERT_TRUE(SelectLine(list, lines, {kEventQueue, "Queue High"}));
    ExpectAction(pid, list, 555, false, "1 event started");
    EXPECT_TRUE(winharness::PumpUntil(
        [&] { return Depth(kDeadLetterQueue) == 1 && Depth(kEventQueue) == 0; }, EVENT_BUDGET_MS));
    EXPECT_TRUE(RefreshUntil(list, &lines, [](const auto& l) {
        return AnyLineHas(l, {kEventQueue, "Queue High", "Running"});
    })) << Joined(lines);
    EXPECT_EQ(Uncommitted(), 0);
    EXPECT_NO_FATAL_FAILURE(ExpectWholeLines(logFile, before));
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
}

} // namespace
