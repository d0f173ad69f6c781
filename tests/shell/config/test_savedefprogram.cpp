// Saved dialog definitions and the network definition file through TARVO.exe against a
// stand-in queue manager: a saved dialog opens at start-up where its definition places it, the
// dialogs open at the end come back after a restart, another copy (played by this test, as a
// copy would put them) inquires, creates, changes, starts and deletes definitions through the
// requests 1020 to 1025, and the objects learnt are kept in TARVO.DFN, shown before any refresh
// at the next start, with a failed write leaving the previous file as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "jxtwin.h"
#include "programtest.h"
#include "shelltest.h"
#include "winharness.h"

namespace {

constexpr DWORD OPEN_BUDGET_MS = 30000;
constexpr DWORD REFRESH_BUDGET_MS = 60000;
constexpr DWORD REPLY_WAIT_MS = 30000;

HWND WaitForDialog(const Program& tarvo, const std::string& kind) {
    HWND found = nullptr;
    winharness::PumpUntil(
        [&] { return (found = FindDialog(tarvo.pi.dwProcessId, kind)) != nullptr; },
        OPEN_BUDGET_MS);
    return found;
}

RECT WindowRect(HWND w) {
    RECT r = {};
    GetWindowRect(w, &r);
    return r;
}

// The section of the text that begins with the first "PDG:" holding the name.
std::string SectionNaming(const std::string& config, const std::string& name) {
    size_t at = config.find("desc=\"" + name + "\"");
    if (at == std::string::npos) return "";
    size_t start = config.rfind("PDG:", at);
    size_t end = config.find(":\n", at); // the next section's tag
    end = config.rfind('\n', end);
    return config.substr(start, end - start);
}

class SavedDialogProgram : public ProgramFixture {
  protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        for (const char* f : {"TARVO.DFN", "TARVO.DFB"})
            DeleteFileA((dir_ + f).c_str());
        RemoveDirectoryA((dir_ + "TARVO.DFN_tmp").c_str());
    }
    void TearDown() override {
        RemoveDirectoryA((dir_ + "TARVO.DFN_tmp").c_str());
        ProgramFixture::TearDown();
    }
    void Script(const std::vector<std::string>& lines) {
        std::string answer;
        ASSERT_TRUE(qm_.Admin("script", lines, &answer)) << answer;
    }
    void Close(Program& tarvo, HWND main) {
        PostMessageA(main, WM_CLOSE, 0, 0);
        ASSERT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
    }
    static std::string Config(const std::string& sections) {
        return "AP:\nver=702\nmonitor\nmainobjs\nobjr=1\n" + sections +
               "QM:QM1 \"The local one\" 11 710\nrq=TARVO.A.REPLY\nauto\nobjd\n";
    }
};

TEST_F(SavedDialogProgram, DialogsOpenAtTheEndComeBackAfterARestart) {
    ShellWriteFile(dir_ + "TARVO.CFG",
                   Config("PDG:\n  type=3 auto\n  qm=\"QM1\"\n  desc=\"Processes\"\n  buttons "
                          "fields filter tl rest=0\n  x=30 y=40 cx=520 cy=330\n  x2=30 y2=40 "
                          "cx2=520 cy2=330\n"));
    Script({"DEFINE QLOCAL(TARVO.A.REPLY)"});
    Program tarvo;
    HWND main = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartOnDir(tarvo, &main));

    // The saved dialog opens by itself, where its definition places it.
    HWND processes = WaitForDialog(tarvo, "Process List");
    ASSERT_NE(processes, nullptr);
    RECT r = WindowRect(processes);
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.top, 40);
    EXPECT_EQ(r.right - r.left, 520);
    EXPECT_EQ(r.bottom - r.top, 330);
    // Moved, and recorded into its definition by its own command.
    SetWindowPos(processes, nullptr, 100, 120, 520, 330, SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(
        winharness::PumpUntil([&] { return WindowRect(processes).left == 100; }, OPEN_BUDGET_MS));
    SendMessageTimeoutA(processes, WM_COMMAND, 696, 0, SMTO_ABORTIFHUNG, 5000, nullptr);
    EXPECT_EQ(FindProcessWindow(tarvo.pi.dwProcessId, nullptr, "Not available"), nullptr);

    // A channel list opened by hand and moved.
    RemoteTree tree(tarvo.pi.dwProcessId, GetDlgItem(main, 10));
    ASSERT_TRUE(tree.Ok());
    ASSERT_TRUE(
        winharness::PumpUntil([&] { return tree.Select({"The local one"}); }, OPEN_BUDGET_MS));
    PostMessageA(main, WM_COMMAND, 536, 0);
    HWND channels = WaitForDialog(tarvo, "Channel List");
    ASSERT_NE(channels, nullptr);
    SetWindowPos(channels, nullptr, 300, 200, 600, 350, SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(
        winharness::PumpUntil([&] { return WindowRect(channels).left == 300; }, OPEN_BUDGET_MS));
    ASSERT_NO_FATAL_FAILURE(Close(tarvo, main));

    // Both are recorded: the named one in its own definition, the other as an automatic one.
    std::string config = ShellReadFile(dir_ + "TARVO.CFG");
    std::string named = SectionNaming(config, "Processes");
    EXPECT_NE(named.find("  sav "), std::string::npos) << config;
    EXPECT_NE(named.find("\n  x=100 y=120 cx=520 cy=330"), std::string::npos) << config;
    std::string automatic = SectionNaming(config, "#");
    EXPECT_NE(automatic.find("type=2"), std::string::npos) << config;
    EXPECT_NE(automatic.find("s_x=300 s_y=200 s_cx=600 s_cy=350"), std::string::npos) << config;

    Program again;
    ASSERT_NO_FATAL_FAILURE(StartOnDir(again, &main));
    HWND back = WaitForDialog(again, "Channel List");
    ASSERT_NE(back, nullptr);
    r = WindowRect(back);
    EXPECT_EQ(r.left, 300);
    EXPECT_EQ(r.top, 200);
    EXPECT_NE(WaitForDialog(again, "Process List"), nullptr);
    ASSERT_NO_FATAL_FAILURE(Close(again, main));
}

// This test plays the other copy: it puts the requests to the copy's reply queue and reads the
// replies from a queue of its own.
class OtherCopy : public OwnRequester {
  public:
    bool Open() { return OwnRequester::Open("QM1", "TARVO.A.REPLY", "TEST.ANSWERS"); }
    std::string Ask(int32_t command, const std::vector<std::pair<int32_t, int32_t>>& ints,
                    const std::vector<std::pair<int32_t, std::string>>& texts = {},
                    const std::vector<int32_t>& wanted = {}) {
        std::vector<RequestParm> parms;
        for (const auto& i : ints)
            parms.push_back(RequestParm::Int(i.first, i.second));
        for (const auto& t : texts)
            parms.push_back(RequestParm::Text(t.first, t.second));
        if (!wanted.empty()) parms.push_back(RequestParm::List(10106, wanted));
        return OwnRequester::Ask(command, parms, REPLY_WAIT_MS);
    }
};

TEST_F(SavedDialogProgram, AnotherCopyManagesTheSavedDialogsThroughRequests) {
    ShellWriteFile(dir_ + "TARVO.CFG",
                   Config("PDG:\n  type=1\n  qm=\"QM1\"\n  desc=\"Queues\"\n  fil=\"Depth > 0\"\n  "
                          "x=20 y=20 cx=500 cy=300\n"));
    Script({"DEFINE QLOCAL(TARVO.A.REPLY)", "DEFINE QLOCAL(TEST.ANSWERS)"});
    Program tarvo;
    HWND main = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartOnDir(tarvo, &main));
    OtherCopy other;
    ASSERT_TRUE(other.Open());
    // The reader serves requests once the location is connected.
    std::string first;
    ASSERT_TRUE(winharness::PumpUntil(
        [&] {
            first = other.Ask(1020, {{10095, 1}});
            return first.find("no reply") == std::string::npos;
        },
        REFRESH_BUDGET_MS))
        << first;
    EXPECT_NE(first.find("0 0 10095=1 10096=1 10105='QM1' 10109='Queues'"), std::string::npos)
        << first;
    EXPECT_NE(first.find("10097='Depth > 0'"), std::string::npos) << first;

    EXPECT_EQ(other.Ask(1025, {{10096, 3}, {10104, 1}}, {{10105, "QM1"}, {10109, "Procs"}}),
              "2 100004 10095=2 10084='Dialog created'");
    EXPECT_EQ(other.Ask(1022, {{10095, 2}, {10099, 60}, {10100, 70}}),
              "2 100004 10084='Dialog changed'");
    EXPECT_EQ(other.Ask(1020, {}, {{10105, "QM*"}}, {10109, 10104, 10099}),
              "0 0 10095=1 10096=1 10105='QM1' 10109='Queues' 10099=20 10104=0 / 0 0 10095=2 "
              "10096=3 10105='QM1' 10109='Procs' 10099=60 10104=1 / 0 0");
    // Started on request, the dialog opens in the copy where the change placed it.
    EXPECT_EQ(other.Ask(1024, {{10095, 2}}), "2 100004 10084='Dialog started'");
    HWND started = WaitForDialog(tarvo, "Process List");
    ASSERT_NE(started, nullptr);
    EXPECT_EQ(WindowRect(started).left, 60);
    EXPECT_EQ(WindowRect(started).top, 70);
    // The definition knows its dialog is open.
    EXPECT_EQ(other.Ask(1020, {{10096, 3}}, {}, {10107}),
              "0 0 10095=2 10096=3 10105='QM1' 10107=1 / 0 0");
    // A saved list opens with its filter.
    EXPECT_EQ(other.Ask(1024, {{10095, 1}}), "2 100004 10084='Dialog started'");
    HWND queues = WaitForDialog(tarvo, "Queue List");
    ASSERT_NE(queues, nullptr);
    EXPECT_EQ(Text(FindControl(queues, 22)), "Depth > 0");
    EXPECT_EQ(other.Ask(1021, {{10095, 1}}), "2 100004 10084='Dialog deleted'");
    EXPECT_EQ(other.Ask(1021, {{10095, 1}}), "2 100009 10050='No matching dialog found'");
    EXPECT_EQ(other.Ask(1025, {{10096, 1}}), "2 3015 1012=10105");
    ASSERT_NO_FATAL_FAILURE(Close(tarvo, main));

    // What the other copy did is in the configuration; the deleted one is not.
    std::string config = ShellReadFile(dir_ + "TARVO.CFG");
    EXPECT_EQ(SectionNaming(config, "Queues"), "") << config;
    std::string procs = SectionNaming(config, "Procs");
    EXPECT_NE(procs.find("type=3 auto"), std::string::npos) << config;
    EXPECT_NE(procs.find("x=60 y=70"), std::string::npos) << config;
}

TEST_F(SavedDialogProgram, ObjectsAreKeptInTheDefinitionFileAndShownBeforeAnyRefresh) {
    Script({"DEFINE QLOCAL(TARVO.A.REPLY)", "DEFINE QLOCAL(DFN.PROBE) DESCR('kept')",
            "DEFINE QREMOTE(DFN.REMOTE) RNAME(X) RQMNAME(QM9)"});
    ShellWriteFile(dir_ + "TARVO.CFG", Config(""));
    Program tarvo;
    HWND main = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartOnDir(tarvo, &main));
    {
        RemoteTree tree(tarvo.pi.dwProcessId, GetDlgItem(main, 10));
        ASSERT_TRUE(winharness::PumpUntil(
            [&] {
                return tree.Find({"The local one", "Queues", "DFN.PROBE"}).image >= 0;
            },
            REFRESH_BUDGET_MS));
    }
    ASSERT_NO_FATAL_FAILURE(Close(tarvo, main));
    std::string written = ShellReadFile(dir_ + "TARVO.DFN");
    EXPECT_NE(written.find("QL:DFN.PROBE \n  desc=\"kept\""), std::string::npos) << written;
    EXPECT_NE(written.find("QR:DFN.REMOTE \n  rqm =\"QM9\"\n  rq  =\"X\""), std::string::npos)
        << written;

    // With the queue manager gone nothing can be refreshed: the view shows what the file kept.
    qm_.Stop();
    Program again;
    ASSERT_NO_FATAL_FAILURE(StartOnDir(again, &main));
    {
        RemoteTree tree(again.pi.dwProcessId, GetDlgItem(main, 10));
        EXPECT_TRUE(winharness::PumpUntil(
            [&] {
                return tree.Find({"The local one", "Queues", "DFN.PROBE"}).image >= 0;
            },
            OPEN_BUDGET_MS));
        EXPECT_GE(tree.Find({"The local one", "Queues", "DFN.REMOTE"}).image, 0);
    }
    // A save that cannot write the new file (a directory stands in its way) says so on the
    // status line and leaves the previous file whole and readable.
    ASSERT_TRUE(CreateDirectoryA((dir_ + "TARVO.DFN_tmp").c_str(), nullptr));
    HWND status = GetDlgItem(main, 11);
    PostMessageA(main, WM_COMMAND, 522, 0);
    EXPECT_TRUE(winharness::PumpUntil(
        [&] { return Text(status).find("Object definitions not saved") != std::string::npos; },
        OPEN_BUDGET_MS))
        << Text(status);
    EXPECT_EQ(ShellReadFile(dir_ + "TARVO.DFN"), written);
    ASSERT_NO_FATAL_FAILURE(Close(again, main));
    EXPECT_EQ(ShellReadFile(dir_ + "TARVO.DFN"), written);
}

} // namespace
