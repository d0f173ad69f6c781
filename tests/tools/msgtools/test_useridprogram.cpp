// The user id and password prompt of TARVO.exe against a stand-in queue manager that asks for
// credentials: the location set to connect with a user id and password opens the prompt; a
// wrong password is refused (2035) and the prompt comes again with the user id kept and the
// password empty; the right one connects. Cancel and the close box leave the connect
// unattempted and release the waiting thread, so the program still closes at once. The
// password typed (key by key, as the operator does) is read by no other program and reaches
// none of the trace, the debug file, TARVO.CFG or the -X export.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "shelltest.h"
#include "toolprogram.h"
#include "winharness.h"

namespace {

enum : int { F_USERID = 322, F_PASSWORD = 323 };
constexpr const char* PROMPT = "Userid/Password for 'QM1'";
constexpr const char* RIGHT = "s3cretPa55";
constexpr const char* WRONG = "wr0ngPa55";

const char* UseridConfig = "AP:\nver=702\nmonitor\nnconfirms\nautod=5\n"
                           "QM:QM1 \"The local one\" 11 710\nrq=SYSTEM.DEFAULT.MODEL.QUEUE\n"
                           "auto usrp\nretryint=5\n";

class UseridProgram : public ToolProgram {
  protected:
    void SetUp() override {
        ToolProgram::SetUp();
        Script({"ALTER QMGR AUTHOREV(ENABLED)"});
        std::string answer;
        ASSERT_TRUE(qm_.Admin("adduser", {"operator", RIGHT}, &answer)) << answer;
        ASSERT_TRUE(RunQmCtl(qm_, "auth QM1 on"));
        debugFile_ = dir_ + "debug.txt";
        DeleteFileA(debugFile_.c_str());
        SetEnvironmentVariableA("RT58_DEBUGFILE", debugFile_.c_str());
        ShellWriteFile(dir_ + "TARVO.CFG", UseridConfig);
    }
    void TearDown() override {
        SetEnvironmentVariableA("RT58_DEBUGFILE", nullptr);
        ToolProgram::TearDown();
    }
    // The refused connects the queue manager has reported (its authority events).
    int Refusals() {
        std::string answer;
        qm_.Admin("script", {"DISPLAY QLOCAL(SYSTEM.ADMIN.QMGR.EVENT) CURDEPTH"}, &answer);
        size_t at = answer.find("CURDEPTH(");
        return at == std::string::npos ? -1 : std::atoi(answer.c_str() + at + 9);
    }
    // Types the password into the prompt's field, key by key.
    void TypePassword(HWND prompt, const std::string& password) {
        HWND field = FindControl(prompt, F_PASSWORD);
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(winharness::PumpUntil(
            [&] {
                SendMessageA(field, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
                SendMessageA(field, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
                return FocusForKeys(field, 2000);
            },
            TOOL_BUDGET_MS));
        TypeKeys(password);
        ASSERT_TRUE(winharness::PumpUntil(
            [&] {
                return SendMessageA(field, EM_LINELENGTH, 0, 0) ==
                       static_cast<LRESULT>(password.size());
            },
            TOOL_BUDGET_MS));
    }
    // The prompt that opens next (the one before has gone).
    HWND NextPrompt() { return WaitTitled(tarvo_.pi.dwProcessId, PROMPT); }
    std::string debugFile_;
};

// The codes of the characters a password was typed with, as the trace would show them.
bool TraceShowsTyped(const std::string& trace, const std::string& password) {
    size_t at = 0;
    for (char c : password) {
        char mp1[20];
        snprintf(mp1, sizeof(mp1), "MP1(%8x)", static_cast<unsigned>(static_cast<unsigned char>(c)));
        size_t found = std::string::npos;
        for (size_t p = trace.find("WM_CHAR", at); p != std::string::npos;
             p = trace.find("WM_CHAR", p + 1)) {
            size_t end = trace.find('\n', p);
            if (trace.substr(p, end - p).find(mp1) != std::string::npos) {
                found = p;
                break;
            }
        }
        if (found == std::string::npos) return false;
        at = found + 1;
    }
    return true;
}

TEST_F(UseridProgram, AWrongPasswordAsksAgainAndTheRightOneConnects) {
    int before = Refusals();
    ASSERT_GE(before, 0);
    ASSERT_NO_FATAL_FAILURE(StartOnDir(tarvo_, &main_, " -T -d"));
    PostMessageA(main_, WM_COMMAND, 723, 0); // the debug window, with its file
    ASSERT_NE(WaitTitled(tarvo_.pi.dwProcessId, "Debug"), nullptr);
    HWND prompt = WaitTitled(tarvo_.pi.dwProcessId, PROMPT);
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(FieldText(prompt, F_USERID), "") << "no user id stored yet";
    ShellShot(prompt, "userid-prompt");
    SetField(prompt, F_USERID, "operator");
    ASSERT_NO_FATAL_FAILURE(TypePassword(prompt, WRONG));
    // Another program reads nothing of the password field.
    EXPECT_EQ(Text(FindControl(prompt, F_PASSWORD)), "");
    Press(prompt, IDOK);
    ASSERT_TRUE(winharness::PumpUntil([&] { return Refusals() == before + 1; }, TOOL_BUDGET_MS))
        << "the wrong password was tried";

    // Refused (2035): asked again, the user id kept, the password empty.
    HWND again = NextPrompt();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(FieldText(again, F_USERID), "operator");
    EXPECT_EQ(SendMessageA(FindControl(again, F_PASSWORD), EM_LINELENGTH, 0, 0), 0);
    ASSERT_NO_FATAL_FAILURE(TypePassword(again, RIGHT));
    Press(again, IDOK);
    RemoteTree tree(tarvo_.pi.dwProcessId, GetDlgItem(main_, 10));
    ASSERT_TRUE(winharness::PumpUntil([&] { return tree.Find({"The local one"}).image == 1; },
                                      TOOL_BUDGET_MS))
        << "the right password connects";
    EXPECT_EQ(Refusals(), before + 1);
    EXPECT_GE(TarvoConnections(qm_), 1);
    CloseProgram();

    // Written nowhere: the trace, the debug window's file, the configuration, and the export.
    std::string exportFile = dir_ + "export.csv";
    DeleteFileA(exportFile.c_str());
    Program exporter;
    ASSERT_TRUE(exporter.Start("-f \"" + dir_.substr(0, dir_.size() - 1) + "\" -X \"" +
                               exportFile + "\""));
    HWND box = WaitTitled(exporter.pi.dwProcessId, "Export Definitions");
    ASSERT_NE(box, nullptr);
    AnswerBox(box, IDOK);
    ASSERT_TRUE(exporter.Ended(CONNECT_BUDGET_MS));
    std::string trace = ShellReadFile(dir_ + "rt58.trc");
    ASSERT_FALSE(trace.empty());
    ASSERT_TRUE(ShellFileExists(debugFile_));
    ASSERT_TRUE(ShellFileExists(exportFile));
    for (const char* password : {RIGHT, WRONG})
        for (const std::string& file :
             {dir_ + "rt58.trc", debugFile_, dir_ + "TARVO.CFG", exportFile})
            EXPECT_EQ(ShellReadFile(file).find(password), std::string::npos)
                << password << " in " << file;
    // Nor the keys it was typed with.
    EXPECT_FALSE(TraceShowsTyped(trace, RIGHT));
    EXPECT_FALSE(TraceShowsTyped(trace, WRONG));
    EXPECT_NE(ShellReadFile(dir_ + "TARVO.CFG").find("usr=\"operator\""), std::string::npos)
        << "the user id is kept";
}

TEST_F(UseridProgram, AnEmptyPasswordIsTriedAsGiven) {
    int before = Refusals();
    ASSERT_GE(before, 0);
    ASSERT_NO_FATAL_FAILURE(StartOnDir(tarvo_, &main_));
    HWND prompt = WaitTitled(tarvo_.pi.dwProcessId, PROMPT);
    ASSERT_NE(prompt, nullptr);
    // OK with the password left empty: the connect goes to the queue manager with it, which
    // refuses it as it refuses any password its user does not have.
    SetField(prompt, F_USERID, "operator");
    EXPECT_EQ(SendMessageA(FindControl(prompt, F_PASSWORD), EM_LINELENGTH, 0, 0), 0);
    Press(prompt, IDOK);
    ASSERT_TRUE(winharness::PumpUntil([&] { return Refusals() == before + 1; }, TOOL_BUDGET_MS))
        << "the empty password was tried";
    HWND again = NextPrompt();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(FieldText(again, F_USERID), "operator");
    ASSERT_NO_FATAL_FAILURE(TypePassword(again, RIGHT));
    Press(again, IDOK);
    RemoteTree tree(tarvo_.pi.dwProcessId, GetDlgItem(main_, 10));
    ASSERT_TRUE(winharness::PumpUntil([&] { return tree.Find({"The local one"}).image == 1; },
                                      TOOL_BUDGET_MS));
    EXPECT_EQ(Refusals(), before + 1);
    CloseProgram();
}

TEST_F(UseridProgram, TheCloseBoxAndCancelLeaveTheConnectUnattempted) {
    int before = Refusals();
    ASSERT_NO_FATAL_FAILURE(StartOnDir(tarvo_, &main_));
    HWND prompt = WaitTitled(tarvo_.pi.dwProcessId, PROMPT);
    ASSERT_NE(prompt, nullptr);
    // A prompt asked for a location the program does not hold opens nothing.
    PostMessageA(main_, 11354, 0, 0x10);
    // The close box counts as Cancel: the waiting connect goes on, tries nothing, and asks
    // again at its next try.
    PostMessageA(prompt, WM_SYSCOMMAND, SC_CLOSE, 0);
    ASSERT_TRUE(winharness::PumpUntil([&] { return !IsWindow(prompt); }, TOOL_BUDGET_MS));
    HWND again = NextPrompt();
    ASSERT_NE(again, nullptr) << "the close box ended the wait";
    EXPECT_EQ(Refusals(), before) << "nothing was tried";
    EXPECT_EQ(TarvoConnections(qm_), 0);
    // Cancel alike.
    Press(again, IDCANCEL);
    ASSERT_TRUE(winharness::PumpUntil([&] { return !IsWindow(again); }, TOOL_BUDGET_MS));
    HWND third = NextPrompt();
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(Refusals(), before);
    EXPECT_EQ(TarvoConnections(qm_), 0);
    // The program closes within its bound while a connect waits for the prompt.
    CloseProgram();
}

// The prompt a connect waits on comes to the front, above the queue list restored at start,
// with the keyboard in its user id field: the operator types the user id, Tab, the password
// and Enter, and the location connects. Esc in the prompt counts as Cancel.
TEST_F(UseridProgram, ThePromptComesToTheFrontAboveTheDialogsRestoredAtStart) {
    std::string config = UseridConfig;
    config.insert(config.find("QM:"), "PDG:\n  type=1 auto\n  qm=\"QM1\"\n  desc=\"Queues\"\n"
                                      "  buttons fields filter tl rest=0\n");
    ShellWriteFile(dir_ + "TARVO.CFG", config);
    ASSERT_NO_FATAL_FAILURE(StartOnDir(tarvo_, &main_));
    DWORD pid = tarvo_.pi.dwProcessId;
    HWND prompt = WaitTitled(pid, PROMPT);
    ASSERT_NE(prompt, nullptr);
    HWND queues = nullptr;
    ASSERT_TRUE(winharness::PumpUntil(
        [&] { return (queues = FindDialog(pid, "Queue List")) != nullptr; }, TOOL_BUDGET_MS))
        << ProcessWindows(pid);
    HWND userid = FindControl(prompt, F_USERID);
    auto above = [](HWND a, HWND b) {
        for (HWND w = GetWindow(a, GW_HWNDNEXT); w; w = GetWindow(w, GW_HWNDNEXT))
            if (w == b) return true;
        return false;
    };
    EXPECT_TRUE(winharness::PumpUntil(
        [&] {
            return GetForegroundWindow() == prompt && ProgramFocus(prompt) == userid &&
                   above(prompt, queues);
        },
        TOOL_BUDGET_MS))
        << "foreground " << GetForegroundWindow() << " prompt " << prompt << " queues " << queues
        << " focus " << ProgramFocus(prompt) << " field " << userid;
    ShellShotScreen("userid-prompt-in-front");
    TypeKeys("operator");
    PressKey(VK_TAB);
    TypeKeys(RIGHT);
    ASSERT_TRUE(winharness::PumpUntil(
        [&] {
            return FieldText(prompt, F_USERID) == "operator" &&
                   SendMessageA(FindControl(prompt, F_PASSWORD), EM_LINELENGTH, 0, 0) ==
                       static_cast<LRESULT>(strlen(RIGHT));
        },
        TOOL_BUDGET_MS))
        << "'" << FieldText(prompt, F_USERID) << "'";
    PressKey(VK_RETURN);
    RemoteTree tree(pid, GetDlgItem(main_, 10));
    ASSERT_TRUE(winharness::PumpUntil([&] { return tree.Find({"The local one"}).image == 1; },
                                      TOOL_BUDGET_MS))
        << "Enter pressed OK with what was typed";
    CloseProgram();

    // Esc cancels: the waiting connect goes on, tries nothing, and asks again.
    int before = Refusals();
    ShellWriteFile(dir_ + "TARVO.CFG", UseridConfig);
    ASSERT_NO_FATAL_FAILURE(StartOnDir(tarvo_, &main_));
    HWND again = WaitTitled(tarvo_.pi.dwProcessId, PROMPT);
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(FocusForKeys(FindControl(again, F_USERID), TOOL_BUDGET_MS));
    PressKey(VK_ESCAPE);
    ASSERT_TRUE(winharness::PumpUntil([&] { return !IsWindow(again); }, TOOL_BUDGET_MS));
    ASSERT_NE(NextPrompt(), nullptr) << "Esc ended the wait";
    EXPECT_EQ(Refusals(), before);
    CloseProgram();
}

} // namespace
