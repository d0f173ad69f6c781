// The program tests' scratch directory: named by the process id, which Wine hands out again
// soon after a process ends, it starts empty however the process with that id before it left it.
// The locations a test leaves go with what was posted naming them, so the next test's locations
// start clean.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>

#include "jxthread.h"
#include "shell.h"
#include "shelltest.h"

namespace {

TEST(ShellTempDir, StartsEmptyForTheProcessAndKeepsWhatItWritesFromThenOn) {
    // What an earlier process of the same id would have left there.
    char base[MAX_PATH];
    GetTempPathA(sizeof(base), base);
    char left[MAX_PATH];
    snprintf(left, sizeof(left), "%starvo_shell_fresh_%lu\\", base, GetCurrentProcessId());
    CreateDirectoryA(left, nullptr);
    ShellWriteFile(std::string(left) + "TARVO.DFN", "QMG:QM1 TARVO\n");
    CreateDirectoryA((std::string(left) + "inner").c_str(), nullptr);
    ShellWriteFile(std::string(left) + "inner\\old.txt", "old\n");

    std::string dir = ShellTempDir("fresh");
    EXPECT_EQ(dir, left);
    EXPECT_FALSE(ShellFileExists(dir + "TARVO.DFN"));
    EXPECT_FALSE(ShellFileExists(dir + "inner\\old.txt"));
    // The directory is there, and what this process writes in it stays for its next look.
    ShellWriteFile(dir + "mine.txt", "mine\n");
    EXPECT_EQ(ShellTempDir("fresh"), dir);
    EXPECT_EQ(ShellReadFile(dir + "mine.txt"), "mine\n");
}

// An operational error and a thread's end message still on their way when a test ends name a
// location that is freed then; a location of the next test at the same address would have them
// counted against it (its counters going below zero, an end message taken for its own thread's).
TEST(ShellResetLocations, TakesWhatWasPostedNamingTheLocationsItFrees) {
    ShellUseErrorWindow();
    ShellResetLocations({"QM1"});
    Location* old = ShellLocation("QM1");
    ASSERT_NE(old, nullptr);
    PostOperationalError("Connect failed: reason 2059", old, OPERR_LOCATION);
    ASSERT_EQ(old->requestsElsewhere, 1);
    InterlockedIncrement(&old->endMessages); // as a put thread counts its end message
    ASSERT_TRUE(PostMessageA(MainWindow, UM_PUT_THREAD_ENDED, 0, reinterpret_cast<LPARAM>(old)));

    ShellResetLocations({"QM1"});
    MSG left;
    EXPECT_FALSE(
        PeekMessageA(&left, MainWindow, UM_OPERATIONAL_ERROR, UM_OPERATIONAL_ERROR, PM_NOREMOVE))
        << "the error names a location that is gone";
    EXPECT_FALSE(
        PeekMessageA(&left, MainWindow, UM_PUT_THREAD_ENDED, UM_PUT_THREAD_ENDED, PM_NOREMOVE))
        << "the end message names a location that is gone";
    Location* fresh = ShellLocation("QM1");
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(ShellTakeErrors().empty()) << "an error of a location gone is not shown";
    EXPECT_EQ(fresh->requestsElsewhere, 0);
    EXPECT_EQ(fresh->endMessages, 0);
    ShellResetLocations({});
}

} // namespace
