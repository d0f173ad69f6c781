// The command line in its two passes: the switches of each option, the location that pass 1
// adds, the parameter boxes, and the usage dialog for every invalid line (the real dialog found
// and dismissed by its title once).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cmdline.h"
#include "jxscwin.h"
#include "pcfdlg.h"
#include "shell.h"
#include "shelltest.h"
#include "winharness.h"

namespace {

int UsageShown = 0;
std::vector<std::string> Boxes;

void RecordUsage() {
    UsageShown++;
}
void RecordBox(const char* text) {
    Boxes.push_back(text);
}

class CommandLine : public ::testing::Test {
  protected:
    void SetUp() override {
        CmdLineUsage = RecordUsage;
        CmdLineMessage = RecordBox;
        UsageShown = 0;
        Boxes.clear();
        ShellResetLocations({});
        ResetSwitches();
    }
    void TearDown() override {
        ShellResetLocations({});
        MSG m;
        while (PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
    }
    static void ResetSwitches() {
        SwitchDebug = SwitchDebugMenus = SwitchMonitorMenus = SwitchExtensions = SwitchTrace = 0;
        SwitchNoAutoStart = SwitchReadOnly = SwitchExport = SwitchFastPath = 0;
        MaxCmdLevel = 0;
    }
    // Runs a pass over the words (the program name first); the -f result goes to dir.
    int Parse(int pass, std::vector<std::string> words) {
        words.insert(words.begin(), "TARVO.exe");
        args_ = words;
        argv_.clear();
        for (std::string& w : args_)
            argv_.push_back(w.data());
        CmdLineSetArguments(static_cast<int>(argv_.size()), argv_.data());
        dir[0] = 0;
        return ParseCommandLine(pass, dir, sizeof(dir));
    }
    char dir[256];
    std::vector<std::string> args_;
    std::vector<char*> argv_;
};

// Each row: the words, and what both passes must give.
struct SwitchCase {
    std::vector<std::string> words;
    int32_t* sw;
    int32_t value;
};

TEST_F(CommandLine, EverySwitchInBothPasses) {
    const SwitchCase cases[] = {
        {{"-d"}, &SwitchDebug, 1},           {{"-d"}, &SwitchDebugMenus, 1},
        {{"-D"}, &SwitchDebugMenus, 1},      {{"/D"}, &SwitchDebugMenus, 1},
        {{"-S"}, &SwitchMonitorMenus, 1},    {{"-extensions"}, &SwitchExtensions, 1},
        {{"-T"}, &SwitchTrace, 1},           {{"-n"}, &SwitchNoAutoStart, 1},
        {{"-r"}, &SwitchReadOnly, 1},        {{"-xf"}, &SwitchFastPath, 1},
        {{"-x", "abc"}, &SwitchFastPath, 0}, {{"-X", "out.csv"}, &SwitchExport, 1},
        {{"-L", "600"}, &MaxCmdLevel, 600},  {{"-dT"}, &SwitchTrace, 1},
    };
    for (const SwitchCase& c : cases) {
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(c.words[0] + " pass " + std::to_string(pass));
            ResetSwitches();
            EXPECT_EQ(Parse(pass, c.words), 1);
            EXPECT_EQ(*c.sw, c.value);
            EXPECT_EQ(UsageShown, 0);
        }
    }
}

TEST_F(CommandLine, TheConfigurationDirectoryOnlyInPassZeroInEveryWriting) {
    for (const char* form : {"-fD:\\cfg", "-f:D:\\cfg"}) {
        EXPECT_EQ(Parse(0, {form}), 1);
        EXPECT_STREQ(dir, "D:\\cfg") << form;
        EXPECT_EQ(Parse(1, {form}), 1);
        EXPECT_STREQ(dir, "") << form;
    }
    for (const char* value : {"D:\\cfg", ":D:\\cfg"}) {
        EXPECT_EQ(Parse(0, {"-f", value}), 1);
        EXPECT_STREQ(dir, "D:\\cfg");
    }
}

TEST_F(CommandLine, InvalidLinesShowTheUsageDialogInEitherPass) {
    const std::vector<std::vector<std::string>> cases = {
        {"-z"}, {"-f"}, {"-eother"}, {"stray"}, {"-d", "stray"}, {"-x"}, {"-L", "ten"}, {"-"},
    };
    for (const auto& words : cases) {
        for (int pass = 0; pass < 2; ++pass) {
            UsageShown = 0;
            EXPECT_EQ(Parse(pass, words), 0) << words[0];
            EXPECT_EQ(UsageShown, 1) << words[0];
        }
    }
    // A directory that does not fit is refused before anything is read (pass 0 decides).
    UsageShown = 0;
    EXPECT_EQ(Parse(0, {"-f", std::string(300, 'a')}), 0);
    EXPECT_EQ(UsageShown, 1);
}

TEST_F(CommandLine, PassOneAddsTheLocationTheOptionsDescribe) {
    EXPECT_EQ(Parse(0, {"-m", "QM1", "-q", "MYQ"}), 1);
    EXPECT_EQ(LocationTree, nullptr); // pass 0 adds nothing
    EXPECT_EQ(Parse(1, {"-m", "QM1", "-q", "MYQ", "-a", "-t", "-g", "Grp", "-v", "HUB"}), 1);
    Location* l = FindLocation("QM1", "MYQ");
    ASSERT_NE(l, nullptr);
    EXPECT_STREQ(l->replyQueue, "MYQ");
    EXPECT_STREQ(l->locationName, "QM1");
    EXPECT_STREQ(l->groupName, "Grp");
    EXPECT_STREQ(l->viaName, "HUB");
    EXPECT_EQ(l->options & (LO_TEMPORARY | LO_AUTO_CONNECT | LO_SINGLE_THREAD),
              LO_TEMPORARY | LO_AUTO_CONNECT | LO_SINGLE_THREAD);
    EXPECT_EQ(Parse(1, {"-m", "QM2", "-k", "-s"}), 1);
    Location* kept = FindLocation("QM2", "TARVO");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->options & (LO_TEMPORARY | LO_XRS), LO_XRS);
    EXPECT_STREQ(kept->commandQueue, "SYSTEM.COMMAND.INPUT");
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(CommandLine, IncompleteLocationsAreRefusedWithTheirBox) {
    const struct {
        std::vector<std::string> words;
        const char* box;
    } cases[] = {
        {{"-s"}, "To add a location you must enter a Queue Manager name"},
        {{"-m", "QM1", "-q", ""}, "To add a location you must enter a Queue name"},
        {{"-m", "QM1", "-c", "CH1"},
         "If you provide a channel name then you must prove a host name"},
    };
    for (const auto& c : cases) {
        Boxes.clear();
        EXPECT_EQ(Parse(1, c.words), 1);
        EXPECT_EQ(Boxes, std::vector<std::string>{c.box});
        EXPECT_EQ(LocationTree, nullptr);
    }
}

// -M at the end of start-up: every way it cannot put its command into a script-command
// window is a parameter error; nothing is written anywhere. When the window opens, its command
// box holds the command and no box is shown.
TEST_F(CommandLine, TheScriptCommandOptionReportsEveryFailure) {
    ShellResetLocations({"QM1"});
    const struct {
        const char* value;
        AuthorityMask mask; // QM1's
        const char* box;    // null: the window opens
    } cases[] = {
        {"QM1 DISPLAY QMGR", AUTHORITY_ALL,
         "The -M option should be of the form <QMName>,<JXSC Command>"},
        {"QMX,DISPLAY QMGR", AUTHORITY_ALL, "Can not find QM 'QMX' identified in the -M parameter"},
        // Refused by the authorities, the window does not open.
        {"QM1,DISPLAY QMGR", AuthorityMask{0, 0x10}, "Cannot open the JXSC window for 'QM1'"},
        {"QM1,DISPLAY QMGR", AUTHORITY_ALL, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        ShellLocation("QM1")->authority = c.mask;
        Boxes.clear();
        RunScriptCommandOption(c.value);
        HWND window = nullptr; // the script-command dialog of this process
        for (DialogWords* d = OpenDialogList; d; d = d->next)
            if (d->scriptWindow) window = d->window;
        if (c.box) {
            EXPECT_EQ(Boxes, std::vector<std::string>{c.box});
            EXPECT_EQ(window, nullptr);
        } else {
            EXPECT_TRUE(Boxes.empty());
            ASSERT_NE(window, nullptr);
            DialogWords* dialog = ScriptWindowOpen(ShellLocation("QM1")); // the one open
            ASSERT_NE(dialog, nullptr);
            char text[100] = "";
            GetWindowTextA(dialog->commandWindow, text, sizeof(text));
            EXPECT_STREQ(text, "DISPLAY QMGR");
            SendMessageA(window, WM_CLOSE, 0, 0);
        }
    }
}

// Closes the usage dialog once it is set up, found by its title and its icon button.
HHOOK UsageHook = nullptr;
bool UsageFound = false;
LRESULT CALLBACK UsageCloser(int code, WPARAM wParam, LPARAM lParam) {
    auto* call = reinterpret_cast<CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && call->message == WM_INITDIALOG) {
        HWND window = call->hwnd;
        char title[64] = "";
        GetWindowTextA(window, title, sizeof(title));
        if (strcmp(title, "Brevane JX Administrator") == 0 && GetDlgItem(window, 131)) {
            UsageFound = true;
            PostMessageA(window, WM_CLOSE, 0, 0);
        }
    }
    return CallNextHookEx(UsageHook, code, wParam, lParam);
}

TEST_F(CommandLine, TheRealUsageDialogIsShownAndDismissedByTitle) {
    CmdLineUsage = ShowUsageDialog;
    UsageFound = false;
    UsageHook = SetWindowsHookExA(WH_CALLWNDPROC, UsageCloser, nullptr, GetCurrentThreadId());
    ASSERT_NE(UsageHook, nullptr);
    EXPECT_EQ(Parse(0, {"-?"}), 0);
    UnhookWindowsHookEx(UsageHook);
    EXPECT_TRUE(UsageFound);
    MSG quit;
    EXPECT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)); // the program ends
}

TEST(ConfigPath, DirectoryOrFile) {
    const struct {
        const char* text;
        const char* dir;
        const char* path;
    } cases[] = {
        {"D:\\cfg", "D:\\cfg\\", "D:\\cfg\\TARVO.CFG"},
        {"D:\\cfg\\", "D:\\cfg\\", "D:\\cfg\\TARVO.CFG"},
        {"D:\\cfg\\MY.CFG", "D:\\cfg\\", "D:\\cfg\\MY.CFG"},
        {"D:\\cfg\\my.cfg", "D:\\cfg\\", "D:\\cfg\\my.cfg"},
        {"D:\\cfg\\Tarvo.Cfg", "D:\\cfg\\", "D:\\cfg\\Tarvo.Cfg"},
        {"D:\\OLD.CFGS\\x", "D:\\OLD.CFGS\\x\\", "D:\\OLD.CFGS\\x\\TARVO.CFG"},
        {"D:\\my.cfg\\", "D:\\my.cfg\\", "D:\\my.cfg\\TARVO.CFG"}, // a directory of that name
        {"ONLY.CFG", ".\\", "ONLY.CFG"},
    };
    for (const auto& c : cases) {
        char dir[MAX_PATH], path[256];
        ASSERT_EQ(SplitConfigPath(c.text, dir, sizeof(dir), path, sizeof(path)), 0) << c.text;
        EXPECT_STREQ(dir, c.dir) << c.text;
        EXPECT_STREQ(path, c.path) << c.text;
    }
    // Long values: what fits the 256 characters of the configuration path is taken whole, what
    // does not is refused, never cut.
    const struct {
        std::string text;
        int rc;
    } lengths[] = {
        {std::string(245, 'd'), 0},                  // with "\\TARVO.CFG": 255 characters
        {std::string(246, 'd'), 1},                  // 256
        {"D:\\" + std::string(248, 'f') + ".CFG", 0}, // a file of 255 characters
        {"D:\\" + std::string(249, 'f') + ".CFG", 1}, // of 256
    };
    for (const auto& c : lengths) {
        char dir[MAX_PATH] = "", path[256] = "";
        EXPECT_EQ(SplitConfigPath(c.text.c_str(), dir, sizeof(dir), path, sizeof(path)), c.rc)
            << c.text.size();
        if (c.rc == 0) {
            EXPECT_TRUE(strstr(path, c.text.c_str()) == path) << "the path whole: " << path;
        }
    }
    char dir[MAX_PATH], path[256];
    EXPECT_EQ(SplitConfigPath(std::string(250, 'a').c_str(), dir, sizeof(dir), path, sizeof(path)),
              1);
}

} // namespace
