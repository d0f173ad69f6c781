// TARVO.exe as scripts/run.sh starts it: the shipped demo configuration (shell/demo/TARVO.CFG)
// on the shipped demo network (jx/net/demo.jxnet), both on free ports, in a directory of its
// own. At the first start the network window shows the demo's links, the web view's queue
// page lists QM1's queues, and APP.IN filled past its high mark and drained below its low mark
// puts Queue High on the console and takes it off again.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "loopback.h"
#include "netint.h"
#include "netres.h"
#include "programtest.h"
#include "shelltest.h"
#include "webprogram.h"
#include "winharness.h"

namespace {

constexpr DWORD DEMO_BUDGET_MS = 120000;
constexpr int CMD_CONSOLE = 682;

// A copy of a file's lines, each line that begins with the key given the new value.
std::string WithValue(const std::string& text, const std::string& key, const std::string& value) {
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(at, end - at);
        out += line.rfind(key, 0) == 0 ? key + value + "\n" : line;
        at = end;
    }
    return out;
}

// Whether a console line names the queue (in any of its cells).
bool NamesQueue(const std::vector<std::string>& lines, const std::string& queue) {
    for (const std::string& line : lines)
        for (const std::string& cell : Cells(line))
            if (cell == queue) return true;
    return false;
}

bool LineHas(const std::vector<std::string>& lines, const std::string& part) {
    for (const std::string& line : lines)
        if (line.find(part) != std::string::npos) return true;
    return false;
}

std::string AllLines(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& l : lines)
        all += l + "\n";
    return all;
}

class DemoProgram : public ::testing::Test {
  protected:
    // The demo network, every queue manager on a port of its own choosing.
    static void SetUpTestSuite() {
        net_ = new JxtWinQmgr();
        std::string text = ShellReadFile(JxtWinPath(TARVO_DEMO_NET));
        ShellWriteFile(net_->WinDir() + "\\demo.jxnet", WithValue(text, "port=", "0"));
        netFile_ = net_->UnixDir() + "/demo.jxnet";
        ::testing::AssertionResult up = RunQmCtl(*net_, "net up '" + netFile_ + "'");
        upFailure_ = up ? "" : up.message();
    }
    static void TearDownTestSuite() {
        RunQmCtl(*net_, "net down '" + netFile_ + "'");
        delete net_;
        net_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(upFailure_.empty()) << upFailure_;
        dir_ = ShellTempDir("demoprogram");
        for (const char* f : {"TARVO.CFG", "TARVO.BAK", "TARVO.CFN", "TARVO.AUT", "events.log"})
            DeleteFileA((dir_ + f).c_str());
        SetEnvironmentVariableA("JX_DATA_DIR", net_->WinDir().c_str());
        std::string dlls = JxtWinPath(JXT_DLL_DIR);
        SetEnvironmentVariableA("JXM_DLL_PATH", dlls.c_str());
        SetEnvironmentVariableA("JXIC_DLL_PATH", dlls.c_str());
        SetEnvironmentVariableA("TARVOCFG", nullptr);
        // The client location reaches QMZ1 at the port it took, as run.sh names the demo's.
        std::string status = net_->UnixDir() + "/status.txt";
        ASSERT_TRUE(RunQmCtl(*net_, "net status '" + netFile_ + "' > '" + status + "'"));
        std::string lines = ShellReadFile(net_->WinDir() + "\\status.txt");
        size_t at = lines.find("QMZ1 running port ");
        ASSERT_NE(at, std::string::npos) << lines;
        std::string server = "localhost(" + std::to_string(atoi(lines.c_str() + at + 18)) + ")";
        SetEnvironmentVariableA("JX_SERVER", server.c_str());
        // The demo configuration as shipped, its web listener on a free port; the page set in
        // the root the listener takes by default.
        port_ = LoopbackFreePort();
        std::string cfg = ShellReadFile(JxtWinPath(TARVO_DEMO_CONFIG));
        ASSERT_NE(cfg.find("\nhttpport="), std::string::npos) << cfg;
        ShellWriteFile(dir_ + "TARVO.CFG", WithValue(cfg, "httpport=", std::to_string(port_)));
        CopyTree(JxtWinPath(WEB_PAGE_DIR), dir_ + "html");
    }
    void TearDown() override {
        if (main_) {
            PostMessageA(main_, WM_CLOSE, 0, 0);
            EXPECT_TRUE(tarvo_.Ended(CONNECT_BUDGET_MS)) << ProcessWindows(tarvo_.pi.dwProcessId);
        }
        SetEnvironmentVariableA("JX_SERVER", nullptr);
    }
    // TARVO started in the directory (so that its relative files land there), and every
    // location of the demo connected.
    void Start() {
        char before[MAX_PATH] = "";
        GetCurrentDirectoryA(sizeof(before), before);
        ASSERT_TRUE(SetCurrentDirectoryA(dir_.c_str()));
        bool started = tarvo_.Start("-f \"" + dir_.substr(0, dir_.size() - 1) + "\"");
        SetCurrentDirectoryA(before);
        ASSERT_TRUE(started);
        ASSERT_TRUE(winharness::PumpUntil(
            [&] { return (main_ = FindProcessWindow(tarvo_.pi.dwProcessId, "TARVO", nullptr)) != nullptr; },
            START_BUDGET_MS))
            << ProcessWindows(tarvo_.pi.dwProcessId);
        tree_ = std::make_unique<RemoteTree>(tarvo_.pi.dwProcessId, GetDlgItem(main_, 10));
        ASSERT_TRUE(tree_->Ok());
        for (const char* location :
             {"Demo QM1 (local)", "Demo QM2 (local)", "Demo QMZ1 (client)", "Demo QMB1 (broker)"})
            ASSERT_TRUE(winharness::PumpUntil(
                [&] { return tree_->Find({"Demo", location}).image == 1; }, DEMO_BUDGET_MS))
                << location << " never connected";
    }
    // A list of the window, refreshed until its lines satisfy the condition.
    bool RefreshUntil(HWND dialog, std::vector<std::string>* lines,
                      const std::function<bool(const std::vector<std::string>&)>& condition) {
        return RefreshListUntil(tarvo_.pi.dwProcessId, dialog, lines, condition, DEMO_BUDGET_MS);
    }

    static JxtWinQmgr* net_;
    static std::string netFile_, upFailure_;
    std::string dir_;
    uint16_t port_ = 0;
    Program tarvo_;
    HWND main_ = nullptr;
    std::unique_ptr<RemoteTree> tree_;
};
JxtWinQmgr* DemoProgram::net_ = nullptr;
std::string DemoProgram::netFile_;
std::string DemoProgram::upFailure_;

TEST_F(DemoProgram, TheNetworkWindowShowsTheDemosLinks) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // Ctrl-N, as the operator opens it.
    ASSERT_TRUE(FocusForKeys(main_, 20000)) << ProcessWindows(tarvo_.pi.dwProcessId);
    PressKey('N', {VK_CONTROL});
    HWND network = nullptr;
    ASSERT_TRUE(winharness::PumpUntil(
        [&] {
            return (network = FindProcessWindow(tarvo_.pi.dwProcessId, "TARVOP_NETWORKMAIN", nullptr)) !=
                   nullptr;
        },
        START_BUDGET_MS))
        << ProcessWindows(tarvo_.pi.dwProcessId);
    // Every location takes part, and the result tree shows the channels between them.
    std::vector<std::string> lines;
    bool shown = winharness::PumpUntil(
        [&] {
            lines = RemoteLines(tarvo_.pi.dwProcessId, network, UM_VERIFY_GET_LINE).Lines();
            return LineHas(lines, "QM1.TO.QM2") && LineHas(lines, "QM2.TO.QM1") &&
                   LineHas(lines, "QM1.TO.QMZ1") && LineHas(lines, "QMZ1.TO.QM1");
        },
        DEMO_BUDGET_MS);
    EXPECT_TRUE(shown) << AllLines(lines);
    std::vector<std::string> qms = RemoteLines(tarvo_.pi.dwProcessId, network, UM_VERIFY_GET_QM).Lines();
    for (const char* qm : {"QM1", "QM2", "QMZ1", "QMB1"})
        EXPECT_TRUE(LineHas(qms, qm)) << qm << "\n" << AllLines(qms);
    // The picture links QM1 with QM2 and QMZ1.
    SendMessageA(network, WM_COMMAND, VC_LEFT_PICTURE, 0);
    std::vector<std::string> nodes;
    EXPECT_TRUE(winharness::PumpUntil(
        [&] {
            nodes = RemoteLines(tarvo_.pi.dwProcessId, network, UM_VERIFY_GET_NODE).Lines();
            for (const std::string& n : nodes) {
                char name[50];
                long v[6];
                if (sscanf(n.c_str(), "%49s %ld %ld %ld %ld %ld %ld", name, &v[0], &v[1], &v[2], &v[3],
                           &v[4], &v[5]) == 7 &&
                    std::string(name) == "QM1" && v[5] >= 2)
                    return true;
            }
            return false;
        },
        DEMO_BUDGET_MS))
        << AllLines(nodes);
    ShellShot(network, "demo-network");
}

TEST_F(DemoProgram, TheWebViewListsQm1sQueues) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Answer page;
    EXPECT_TRUE(winharness::PumpUntil(
        [&] {
            page = Get(port_, "/jx/admin/queues/QM1");
            return page.status == 200 && Has(page.body, "APP.IN");
        },
        DEMO_BUDGET_MS))
        << page.status << "\n" << page.head << page.body;
    for (const char* queue : {"APP.IN", "APP.COMPARE", "APP.INITQ", "SYSTEM.ADMIN.PERFM.EVENT"})
        EXPECT_TRUE(Has(page.body, std::string(">") + queue + "<")) << queue;
    // The index offers every location of the demo.
    Answer index = Get(port_, "/jx/admin");
    EXPECT_EQ(index.status, 200);
    for (const char* qm : {"QM1", "QM2", "QMZ1", "QMB1"})
        EXPECT_TRUE(Has(index.body, qm)) << qm << "\n" << index.body;
}

TEST_F(DemoProgram, QueueLowClearsTheConsolesQueueHigh) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(tree_->Select({"Demo", "Demo QM1 (local)"}));
    PostMessageA(main_, WM_COMMAND, CMD_CONSOLE, 0);
    HWND console = nullptr;
    ASSERT_TRUE(winharness::PumpUntil(
        [&] {
            return (console = FindProcessWindow(tarvo_.pi.dwProcessId, "TARVO_COMMAND", "Console")) != nullptr;
        },
        START_BUDGET_MS))
        << ProcessWindows(tarvo_.pi.dwProcessId);
    // Past 80% of APP.IN's 5,000: Queue High.
    ASSERT_TRUE(RunQmCtl(*net_, "put QM1 APP.IN --text demo --count 4000"));
    std::vector<std::string> lines;
    EXPECT_TRUE(RefreshUntil(console, &lines, [](const auto& l) {
        return NamesQueue(l, "APP.IN") && LineHas(l, "Queue High");
    })) << AllLines(lines);
    ShellShot(console, "demo-console-high");
    // Down to 20%: Queue Low takes it off.
    ASSERT_TRUE(RunQmCtl(*net_, "get QM1 APP.IN --count 3000 > /dev/null"));
    EXPECT_TRUE(RefreshUntil(console, &lines, [](const auto& l) { return !NamesQueue(l, "APP.IN"); }))
        << AllLines(lines);
    ShellShot(console, "demo-console-cleared");
    // Both are lines of events.log, in the directory the program was started in.
    std::string log;
    EXPECT_TRUE(winharness::PumpUntil(
        [&] {
            log = ShellReadFile(dir_ + "events.log");
            return Has(log, " 2224 ") && Has(log, " 2225 ");
        },
        DEMO_BUDGET_MS))
        << log;
    ASSERT_TRUE(RunQmCtl(*net_, "get QM1 APP.IN --count 1000 > /dev/null"));
}

} // namespace
