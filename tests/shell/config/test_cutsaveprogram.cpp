// The states a save cut short leaves, through TARVO.exe: no TARVO.CFG beside the new file
// TARVO.CFN and the backup TARVO.BAK (both whole, one of them cut, one of them alone). The
// start tells the operator and offers the newest whole one, his Enter keeps its locations and
// the save at exit writes them back to TARVO.CFG; "No" starts without them. A cut TARVO.CFN
// beside a good TARVO.CFG asks nothing. A file with locations that this run did not read is
// never written over by a save without any.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "programtest.h"
#include "shelltest.h"
#include "winharness.h"

namespace {

const char* const FirstLine =
    "; TARVO configuration: a file saved whole ends with the line \"; end\"";

// A configuration as the program saves it, with a location for each name (none connects).
std::string Saved(const std::vector<std::string>& locations) {
    std::string text = std::string(FirstLine) + "\n\nAP:\nver=702\nmitems=12\n";
    int n = 0;
    for (const std::string& name : locations)
        text += "\nQM:QM" + std::to_string(++n) + " \"" + name +
                "\" 11 710\nrq=SYSTEM.DEFAULT.MODEL.QUEUE\n";
    return text + "\n; end\n";
}

// The file's last change, as the program shows it: local time.
std::string WhenChanged(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return "?";
    FILETIME local;
    SYSTEMTIME t;
    FileTimeToLocalFileTime(&data.ftLastWriteTime, &local);
    FileTimeToSystemTime(&local, &t);
    char text[40];
    snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay,
             t.wHour, t.wMinute, t.wSecond);
    return text;
}

// Sets the file's last change to so many hours ago.
void Age(const std::string& path, int hours) {
    HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t;
    t.LowPart = now.dwLowDateTime;
    t.HighPart = now.dwHighDateTime;
    t.QuadPart -= static_cast<ULONGLONG>(hours) * 3600ULL * 10000000ULL;
    FILETIME when = {t.LowPart, t.HighPart};
    SetFileTime(h, nullptr, nullptr, &when);
    CloseHandle(h);
}

class CutSaveProgram : public ProgramFixture {
  protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        for (const char* f : {"TARVO.CFG_tmp", "TARVO.BAK_tmp", "TARVO.CFD"})
            DeleteFileA((dir_ + f).c_str());
    }
    // The program's box with that title, or null after the budget.
    HWND WaitBox(const Program& tarvo, const char* title) {
        HWND box = nullptr;
        winharness::PumpUntil(
            [&] { return (box = FindProcessWindow(tarvo.pi.dwProcessId, "#32770", title)); },
            START_BUDGET_MS);
        return box;
    }
    // The view's top-level items once the main window shows them.
    std::vector<std::string> Locations(const Program& tarvo, HWND main) {
        RemoteTree tree(tarvo.pi.dwProcessId, GetDlgItem(main, 10));
        std::vector<std::string> texts;
        if (!tree.Ok()) return texts;
        for (const RemoteItem& item : tree.Read())
            texts.push_back(item.text);
        std::sort(texts.begin(), texts.end());
        return texts;
    }
    void Close(Program& tarvo, HWND main) {
        PostMessageA(main, WM_CLOSE, 0, 0);
        ASSERT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
    }
    std::string Path(const char* name) { return dir_ + name; }
};

std::string Question(const std::string& dir, const std::string& taken, const std::string& when,
                     int locations, bool whole) {
    std::string count = std::to_string(locations) + (locations == 1 ? " location" : " locations");
    return "The configuration file '" + dir +
           "TARVO.CFG' is missing, as a save cut short leaves "
           "it. '" +
           dir + taken + "', saved " + when + ", holds " + count +
           (whole ? " and reads whole." : " but was cut short.") +
           " Start with it?\n\nNo starts without them, and the saves that follow write over "
           "these files.";
}

TEST_F(CutSaveProgram, WithoutTheConfigurationTheNewestWholeFileIsOfferedAndTaken) {
    const std::vector<std::string> older = {"Kept before"};
    const std::vector<std::string> newer = {"Added since", "Kept before"}; // as the view sorts
    std::string cut = Saved(newer);
    cut.resize(cut.find("rq=", cut.find("Kept before")) + 10); // inside the second location
    const struct {
        const char* name;
        std::string cfn, bak; // "" when the folder has none
        const char* taken;
        bool whole;
        std::vector<std::string> locations;
    } rows[] = {
        {"the new file and the backup", Saved(newer), Saved(older), "TARVO.CFN", true, newer},
        {"the backup alone", "", Saved(older), "TARVO.BAK", true, older},
        {"a cut new file beside the backup", cut, Saved(older), "TARVO.BAK", true, older},
        {"a whole new file of an earlier program (no first line)",
         Saved(newer).substr(std::string(FirstLine).size() + 1), "", "TARVO.CFN", true, newer},
        {"a cut new file alone", cut, "", "TARVO.CFN", false, newer},
    };
    bool shot = false;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        for (const char* f : {"TARVO.CFG", "TARVO.CFN", "TARVO.BAK", "TARVO.CFD"})
            DeleteFileA(Path(f).c_str());
        if (!r.bak.empty()) {
            ShellWriteFile(Path("TARVO.BAK"), r.bak);
            Age(Path("TARVO.BAK"), 2);
        }
        if (!r.cfn.empty()) {
            ShellWriteFile(Path("TARVO.CFN"), r.cfn);
            Age(Path("TARVO.CFN"), 1);
        }
        const std::string when = WhenChanged(Path(r.taken));
        const std::string taken = ShellReadFile(Path(r.taken));
        Program tarvo;
        ASSERT_TRUE(tarvo.Start(DirArgument(dir_)));
        HWND box = WaitBox(tarvo, "Confirmation");
        ASSERT_NE(box, nullptr) << ProcessWindows(tarvo.pi.dwProcessId);
        EXPECT_EQ(Text(GetDlgItem(box, 0xFFFF)),
                  Question(dir_, r.taken, when, static_cast<int>(r.locations.size()), r.whole));
        if (!shot) ShellShot(box, "cut-save-question");
        shot = true;
        // Enter takes the default: the offered file.
        ASSERT_TRUE(FocusForKeys(box, START_BUDGET_MS));
        PressKey(VK_RETURN);
        if (!r.whole) {
            // Read as far as it goes, it is a file not read whole: told at once, and asked
            // about before it is replaced at the end.
            HWND problems = WaitBox(tarvo, "Operation Error");
            ASSERT_NE(problems, nullptr);
            PostMessageA(problems, WM_COMMAND, IDOK, 0);
        }
        HWND main = nullptr;
        ASSERT_TRUE(winharness::PumpUntil(
            [&] { return (main = FindProcessWindow(tarvo.pi.dwProcessId, "TARVO", nullptr)); },
            START_BUDGET_MS));
        ASSERT_TRUE(winharness::PumpUntil([&] { return Locations(tarvo, main) == r.locations; },
                                          START_BUDGET_MS))
            << ::testing::PrintToString(Locations(tarvo, main));
        // Taken as the configuration at once, so that a second stop loses nothing either.
        EXPECT_EQ(ShellReadFile(Path("TARVO.CFG")), taken);
        PostMessageA(main, WM_CLOSE, 0, 0);
        if (!r.whole) {
            HWND question = WaitBox(tarvo, "Confirmation");
            ASSERT_NE(question, nullptr);
            PostMessageA(question, WM_COMMAND, IDYES, 0);
        }
        ASSERT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
        std::string written = ShellReadFile(Path("TARVO.CFG"));
        written.erase(std::remove(written.begin(), written.end(), '\r'), written.end());
        for (const std::string& name : r.locations)
            EXPECT_NE(written.find("\"" + name + "\" 11 710"), std::string::npos) << written;
        EXPECT_EQ(written.rfind(FirstLine, 0), 0u) << written;
        EXPECT_EQ(written.substr(written.size() - 7), "\n; end\n") << written;
        EXPECT_FALSE(ShellFileExists(Path("TARVO.CFN")));
    }
}

TEST_F(CutSaveProgram, NoStartsWithoutTheLocations) {
    ShellWriteFile(Path("TARVO.CFN"), Saved({"Not wanted"}));
    Program tarvo;
    ASSERT_TRUE(tarvo.Start(DirArgument(dir_)));
    HWND box = WaitBox(tarvo, "Confirmation");
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(FocusForKeys(box, START_BUDGET_MS));
    PressKey('N');
    HWND main = nullptr;
    ASSERT_TRUE(winharness::PumpUntil(
        [&] { return (main = FindProcessWindow(tarvo.pi.dwProcessId, "TARVO", nullptr)); },
        START_BUDGET_MS));
    EXPECT_TRUE(Locations(tarvo, main).empty());
    EXPECT_FALSE(ShellFileExists(Path("TARVO.CFG")));
    // The operator chose to start without them: the save at exit asks nothing.
    ASSERT_NO_FATAL_FAILURE(Close(tarvo, main));
    std::string written = ShellReadFile(Path("TARVO.CFG"));
    EXPECT_NE(written.find("AP:"), std::string::npos) << written;
    EXPECT_EQ(written.find("QM:"), std::string::npos) << written;
}

// With -r nothing is written: the file taken is read where it stands.
TEST_F(CutSaveProgram, ReadOnlyTheOfferedFileIsReadWhereItStands) {
    const std::string cfn = Saved({"Read only"});
    ShellWriteFile(Path("TARVO.CFN"), cfn);
    Program tarvo;
    ASSERT_TRUE(tarvo.Start(DirArgument(dir_) + " -r"));
    HWND box = WaitBox(tarvo, "Confirmation");
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(FocusForKeys(box, START_BUDGET_MS));
    PressKey(VK_RETURN);
    HWND main = nullptr;
    ASSERT_TRUE(winharness::PumpUntil(
        [&] { return (main = FindProcessWindow(tarvo.pi.dwProcessId, "TARVO", nullptr)); },
        START_BUDGET_MS));
    const std::vector<std::string> one = {"Read only"};
    EXPECT_TRUE(
        winharness::PumpUntil([&] { return Locations(tarvo, main) == one; }, START_BUDGET_MS))
        << ::testing::PrintToString(Locations(tarvo, main));
    ASSERT_NO_FATAL_FAILURE(Close(tarvo, main));
    EXPECT_FALSE(ShellFileExists(Path("TARVO.CFG")));
    EXPECT_EQ(ShellReadFile(Path("TARVO.CFN")), cfn);
}

TEST_F(CutSaveProgram, ACutNewFileBesideAGoodConfigurationIsPassedOver) {
    const std::string good = Saved({"The good one", "And another"});
    std::string cut = Saved({"The good one", "And another", "Half"});
    cut.resize(cut.size() - 20);
    ShellWriteFile(Path("TARVO.CFG"), good);
    ShellWriteFile(Path("TARVO.CFN"), cut);
    Program tarvo;
    HWND main = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartOnDir(tarvo, &main));
    const std::vector<std::string> both = {"And another", "The good one"};
    EXPECT_TRUE(
        winharness::PumpUntil([&] { return Locations(tarvo, main) == both; }, START_BUDGET_MS))
        << ::testing::PrintToString(Locations(tarvo, main));
    EXPECT_EQ(FindProcessWindow(tarvo.pi.dwProcessId, "#32770", nullptr), nullptr)
        << "nothing is asked";
    ASSERT_NO_FATAL_FAILURE(Close(tarvo, main));
    std::string written = ShellReadFile(Path("TARVO.CFG"));
    EXPECT_NE(written.find("\"The good one\""), std::string::npos) << written;
    EXPECT_NE(written.find("\"And another\""), std::string::npos) << written;
    EXPECT_EQ(written.find("Half"), std::string::npos) << written;
    EXPECT_EQ(ShellReadFile(Path("TARVO.BAK")), good);
    EXPECT_FALSE(ShellFileExists(Path("TARVO.CFN")));
}

// Another copy saved a configuration here while this one ran without any: this one's save at
// exit would lose its locations, and is not made; OK in the box lets the program end.
TEST_F(CutSaveProgram, ASaveWithoutLocationsLeavesAFileThatHoldsSome) {
    Program tarvo;
    HWND main = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartOnDir(tarvo, &main));
    const std::string other = Saved({"Saved by another copy"});
    ShellWriteFile(Path("TARVO.CFG"), other);
    PostMessageA(main, WM_CLOSE, 0, 0);
    HWND box = WaitBox(tarvo, "Operation Error");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Text(GetDlgItem(box, 0xFFFF)),
              "The configuration was not saved: '" + Path("TARVO.CFG") +
                  "' holds locations that this run did not read, and saving now would lose "
                  "them.\n");
    ShellShot(box, "cut-save-not-saved");
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
    EXPECT_EQ(ShellReadFile(Path("TARVO.CFG")), other);
    EXPECT_FALSE(ShellFileExists(Path("TARVO.BAK")));
}

} // namespace
