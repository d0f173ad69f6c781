// TARVO.exe itself under Wine against a stand-in queue manager: started on a fixture
// configuration in a directory of its own, it shows its main window with the status line and
// the location view, connects its "auto" location, and when it is closed rewrites the
// configuration through its .CFN and .BAK steps, ends every location thread and leaves no
// connection behind. Bad command lines end with the usage dialog, found and dismissed by title.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jxtwin.h"
#include "programtest.h"
#include "shelltest.h"
#include "winharness.h"

namespace {

class Program_ : public ProgramFixture {};

const char* Config = "AP:\nver=702\nmonitor\n"
                     "QM:QM1 \"The local one\" 11 710\nrq=SYSTEM.DEFAULT.MODEL.QUEUE\nauto\n";

TEST_F(Program_, StartsConnectsAndShutsDownInOrder) {
    ShellWriteFile(dir_ + "TARVO.CFG", Config);
    Program tarvo;
    HWND main = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartOnDir(tarvo, &main));
    EXPECT_EQ(Text(main), "Brevane JX Administrator");
    HWND status = GetDlgItem(main, 11);
    ASSERT_NE(status, nullptr);
    HWND view = GetDlgItem(main, 10);
    ASSERT_NE(view, nullptr);
    // The view fills the client area above the status line, which is one menu bar high.
    RECT client, viewRect, statusRect;
    GetClientRect(main, &client);
    GetWindowRect(view, &viewRect);
    GetWindowRect(status, &statusRect);
    MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&viewRect), 2);
    MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&statusRect), 2);
    EXPECT_EQ(viewRect.bottom, statusRect.top);
    EXPECT_EQ(statusRect.bottom, client.bottom);
    EXPECT_EQ(viewRect.right - viewRect.left, client.right);

    // The "auto" location connects both its sides and the status line reports no errors.
    ASSERT_TRUE(
        winharness::PumpUntil([&] { return TarvoConnections(qm_) == 2; }, CONNECT_BUDGET_MS));
    ASSERT_TRUE(winharness::PumpUntil([&] { return Text(status) == "No errors detected."; },
                                      CONNECT_BUDGET_MS))
        << Text(status);

    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
    EXPECT_EQ(tarvo.ExitCode(), 0u);
    EXPECT_EQ(TarvoConnections(qm_), 0);
    // Rewritten through the new file and the backup of the old one.
    EXPECT_TRUE(ShellFileExists(dir_ + "TARVO.BAK"));
    EXPECT_FALSE(ShellFileExists(dir_ + "TARVO.CFN"));
    std::string written = ShellReadFile(dir_ + "TARVO.CFG");
    EXPECT_NE(written.find("QM:QM1"), std::string::npos) << written;
    EXPECT_NE(written.find("The local one"), std::string::npos);
}

// A location whose queue manager does not run fails on its put thread; the error reaches the
// GUI, the location counts as in error and the status line says so.
TEST_F(Program_, AFailedConnectReachesTheStatusLine) {
    ShellWriteFile(dir_ + "TARVO.CFG",
                   std::string(Config) +
                       "QM:QMGONE \"Not running\" 11 710\nrq=SYSTEM.DEFAULT.MODEL.QUEUE\nauto\n");
    Program tarvo;
    HWND main = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartOnDir(tarvo, &main));
    HWND status = GetDlgItem(main, 11);
    ASSERT_TRUE(winharness::PumpUntil([&] { return Text(status) == "1 of 2 are in error."; },
                                      CONNECT_BUDGET_MS))
        << Text(status);
    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
    EXPECT_EQ(TarvoConnections(qm_), 0);
}

TEST_F(Program_, ABadCommandLineEndsWithTheUsageDialog) {
    const char* lines[] = {"-z", "stray", "-eother", "-f"};
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        Program tarvo;
        ASSERT_TRUE(tarvo.Start(line));
        HWND usage = nullptr;
        ASSERT_TRUE(winharness::PumpUntil(
            [&] {
                usage =
                    FindProcessWindow(tarvo.pi.dwProcessId, nullptr, "Brevane JX Administrator");
                return usage && GetDlgItem(usage, 131) &&
                       !FindProcessWindow(tarvo.pi.dwProcessId, "TARVO", nullptr);
            },
            START_BUDGET_MS));
        PostMessageA(usage, WM_CLOSE, 0, 0);
        ASSERT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
        EXPECT_FALSE(ShellFileExists(dir_ + "TARVO.CFG")); // nothing is written
    }
}

TEST_F(Program_, ExportWritesEveryLocationAndAMissingConfigurationFails) {
    std::string out = dir_ + "export.csv";
    DeleteFileA(out.c_str());
    // Each export run ends with its box, which the test answers.
    auto exportRun = [&] {
        Program tarvo;
        ASSERT_TRUE(
            tarvo.Start("-f \"" + dir_.substr(0, dir_.size() - 1) + "\" -X \"" + out + "\""));
        HWND box = nullptr;
        ASSERT_TRUE(winharness::PumpUntil(
            [&] {
                return (box = FindProcessWindow(tarvo.pi.dwProcessId, nullptr,
                                                "Export Definitions")) != nullptr;
            },
            START_BUDGET_MS));
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        ASSERT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
    };
    exportRun(); // no configuration: a failure box, and no file
    EXPECT_FALSE(ShellFileExists(out));
    ShellWriteFile(dir_ + "TARVO.CFG",
                   "AP:\nQM:QM1 \"Say ~\"hi~\"\" 11 710\nrq=SYSTEM.DEFAULT.MODEL.QUEUE\n");
    exportRun();
    EXPECT_EQ(ShellReadFile(out), "\"QM1\",\"Say \"\"hi\"\"\",\"\"\n");
    EXPECT_FALSE(ShellFileExists(out + "_tmp"));
}

} // namespace
