// The program tests' scratch directory: named by the process id, which Wine hands out again
// soon after a process ends, it starts empty however the process with that id before it left it.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>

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

} // namespace
