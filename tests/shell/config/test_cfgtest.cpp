// The configuration tests' own scratch directories.
#include "cfgtest.h"

#include <windows.h>

#include <string>

#include <gtest/gtest.h>

namespace {

// Wine gives the id of an ended test process to a new one soon: what that process left at a
// directory's name is not there when a test is handed the directory.
TEST(CfgTestDir, IsEmptyWhateverAnEarlierProcessOfTheSameIdLeftThere) {
    char base[MAX_PATH];
    GetTempPathA(sizeof(base), base);
    std::string left =
        std::string(base) + "tarvo_cfg_" + std::to_string(GetCurrentProcessId()) + "\\";
    CreateDirectoryA(left.c_str(), nullptr);
    left += "leftover0\\";
    CreateDirectoryA(left.c_str(), nullptr);
    WriteTextFile(left + "TARVO.CFG", "QM:QM9 \"Another test's\" 11 710\n");
    CreateDirectoryA((left + "inner").c_str(), nullptr);
    WriteTextFile(left + "inner\\old.txt", "old\n");

    std::string dir = CfgTestDir("leftover");
    EXPECT_EQ(dir, left);
    EXPECT_FALSE(FileExists(dir + "TARVO.CFG"));
    EXPECT_FALSE(FileExists(dir + "inner"));
    // The next one of the tag is a directory of its own.
    WriteTextFile(dir + "mine.txt", "mine\n");
    std::string next = CfgTestDir("leftover");
    EXPECT_NE(next, dir);
    EXPECT_TRUE(FileExists(next));
    EXPECT_EQ(ReadTextFile(dir + "mine.txt"), "mine\n");
}

} // namespace
