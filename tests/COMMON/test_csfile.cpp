// The safe replacement of a file: the steps watched one by one, as a program stopped between
// any two of them would leave the files. The target always names a whole file, the old or the
// new; the kept copy is flushed to the disk before it takes its name; a step that fails leaves
// the target as it was.
#include "csfile.h"
#include "test_helpers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string Dir;

void Write(const std::string& name, const std::string& text) {
    FILE* f = fopen((Dir + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

std::string Read(const std::string& name) {
    return ReadWholeFile((Dir + name).c_str());
}

// Each step and what the target holds after it.
std::vector<std::string> Steps(const FileStepWatch& watch) {
    std::vector<std::string> steps;
    for (const FileStepWatch::Moment& m : watch.moments())
        steps.push_back(m.step + " / " + m.held[0]);
    return steps;
}

class SafeReplacement : public ::testing::Test {
  protected:
    void SetUp() override {
        Dir = MakeTempDir("csfile");
        for (const char* f : {"target", "fresh", "keep", "keep_tmp"})
            DeleteFileA((Dir + f).c_str());
    }
    DWORD Replace(bool keep, bool replaceKept, std::string* failed) {
        const char* name = nullptr;
        std::string target = Dir + "target", fresh = Dir + "fresh", kept = Dir + "keep";
        DWORD error = CSReplaceFile(fresh.c_str(), target.c_str(), keep ? kept.c_str() : nullptr,
                                    replaceKept, &name);
        *failed = name ? std::string(name).substr(Dir.size()) : "";
        return error;
    }
};

TEST_F(SafeReplacement, TheOldFileIsKeptThenTheNewOneTakesItsPlaceInOneStep) {
    Write("target", "old");
    Write("keep", "older");
    FileStepWatch watch({Dir + "target"});
    FILE* fresh = fopen((Dir + "fresh").c_str(), "wb");
    ASSERT_NE(fresh, nullptr);
    fputs("new", fresh);
    EXPECT_EQ(CSCloseDurable(fresh), 0u);
    std::string failed;
    EXPECT_EQ(Replace(true, true, &failed), 0u);
    EXPECT_EQ(Read("target"), "new");
    EXPECT_EQ(Read("keep"), "old");
    EXPECT_EQ(GetFileAttributesA((Dir + "keep_tmp").c_str()), INVALID_FILE_ATTRIBUTES);
    const std::vector<std::string> steps = {
        "start / old",
        "flush / old",                // the new file, on the disk before anything
        "copy target keep_tmp / old", // the old one copied beside its keeping name,
        "flush / old",                // on the disk,
        "move keep_tmp keep / old",   // and kept in one step
        "move fresh target / new",    // then the new one in the old one's place
    };
    EXPECT_EQ(Steps(watch), steps);
}

TEST_F(SafeReplacement, AStepThatFailsLeavesTheTargetAsItWas) {
    const struct {
        const char* name;
        bool keepExists, replaceKept, targetBusy;
        const char* failed;
        const char* keepAfter;
    } rows[] = {
        {"a kept copy that may not replace one", true, false, false, "keep", "older"},
        {"a target held open", false, true, true, "target", "old"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        SetUp();
        Write("target", "old");
        Write("fresh", "new");
        if (r.keepExists) Write("keep", "older");
        HANDLE busy = r.targetBusy
                          ? CreateFileA((Dir + "target").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                        nullptr, OPEN_EXISTING, 0, nullptr)
                          : INVALID_HANDLE_VALUE;
        std::string failed;
        std::vector<std::string> steps;
        {
            FileStepWatch watch({Dir + "target"});
            EXPECT_NE(Replace(true, r.replaceKept, &failed), 0u);
            steps = Steps(watch);
        }
        if (busy != INVALID_HANDLE_VALUE) CloseHandle(busy);
        EXPECT_EQ(failed, r.failed);
        EXPECT_EQ(Read("target"), "old");
        EXPECT_EQ(Read("fresh"), "new");
        EXPECT_EQ(Read("keep"), r.keepAfter);
        EXPECT_EQ(GetFileAttributesA((Dir + "keep_tmp").c_str()), INVALID_FILE_ATTRIBUTES);
        for (const std::string& step : steps)
            EXPECT_EQ(step.substr(step.size() - 5), "/ old") << step;
        DeleteFileA((Dir + "keep").c_str());
    }
}

} // namespace
