// TARVO.exe on the four queue managers of the analysis checks (jx/net/verify4.jxnet): the
// network window opened with Ctrl-N, every fixture's problem read back from its result tree,
// the picture's links following the channels' status, the problem selection saved, the search,
// the drag under "snap=qm" saved and restored, a click opening a list, and a close during a
// large analysis.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "netint.h"
#include "netres.h"
#include "programtest.h"
#include "shelltest.h"
#include "winharness.h"

namespace {

constexpr DWORD NET_BUDGET_MS = 90000;

std::string NetpTrimmed(const std::string& line) {
    size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    size_t last = line.find_last_not_of(' ');
    return line.substr(first, last - first + 1);
}

size_t NetpIndent(const std::string& line) {
    size_t n = line.find_first_not_of(' ');
    return n == std::string::npos ? line.size() : n;
}

// The lines under the shallowest line with that text (trimmed), trimmed.
std::vector<std::string> NetpUnder(const std::vector<std::string>& lines, const std::string& line) {
    size_t best = lines.size();
    for (size_t i = 0; i < lines.size(); ++i)
        if (NetpTrimmed(lines[i]) == line &&
            (best == lines.size() || NetpIndent(lines[i]) / 2 < NetpIndent(lines[best]) / 2))
            best = i;
    std::vector<std::string> out;
    if (best == lines.size()) return out;
    for (size_t k = best + 1; k < lines.size() && NetpIndent(lines[k]) / 2 > NetpIndent(lines[best]) / 2; ++k)
        out.push_back(NetpTrimmed(lines[k]));
    return out;
}

bool NetpHas(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& l : lines)
        if (NetpTrimmed(l) == text) return true;
    return false;
}

class NetworkProgram : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        net_ = new JxtWinQmgr();
        ::testing::AssertionResult up =
            RunQmCtl(*net_, std::string("net up '") + NET_VERIFY4 + "'");
        upFailure_ = up ? "" : up.message();
    }
    static void TearDownTestSuite() {
        RunQmCtl(*net_, std::string("net down '") + NET_VERIFY4 + "'");
        delete net_;
        net_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(upFailure_.empty()) << upFailure_;
        dir_ = ShellTempDir("netprogram");
        SetEnvironmentVariableA("JX_DATA_DIR", net_->WinDir().c_str());
        std::string dlls = JxtWinPath(JXT_DLL_DIR);
        SetEnvironmentVariableA("JXM_DLL_PATH", dlls.c_str());
        SetEnvironmentVariableA("JXIC_DLL_PATH", dlls.c_str());
        SetEnvironmentVariableA("TARVOCFG", nullptr);
        for (const char* f : {"TARVO.CFG", "TARVO.BAK", "TARVO.CFN", "TARVO.AUT", "rt58.trc"})
            DeleteFileA((dir_ + f).c_str());
    }
    // A configuration with the four queue managers in the network and the profile keys given.
    // netNames: the network names of some of them.
    void WriteConfig(const std::string& profile, const std::vector<std::string>& qms = {"QMA", "QMB", "QMC", "QMD"},
                     const std::map<std::string, std::string>& netNames = {}) {
        std::string cfg = "AP:\nver=702\nmonitor confirms savpos savsize\nvx=0 vy=0 vcx=1000 vcy=700\n" + profile + "\n";
        for (const std::string& qm : qms) {
            cfg += "\nQM:" + qm + " \"" + qm + "\" 3 710\nrq=SYSTEM.DEFAULT.MODEL.QUEUE\nauto network\n";
            auto names = netNames.find(qm);
            if (names != netNames.end()) cfg += "nnames=\"" + names->second + "\"\n";
        }
        ShellWriteFile(dir_ + "TARVO.CFG", cfg);
    }
    void Start(Program& tarvo, const std::string& more = "") {
        ASSERT_TRUE(tarvo.Start("-f \"" + dir_.substr(0, dir_.size() - 1) + "\"" + more));
        ASSERT_TRUE(winharness::PumpUntil(
            [&] { return (main_ = FindProcessWindow(tarvo.pi.dwProcessId, "TARVO", nullptr)) != nullptr; },
            START_BUDGET_MS))
            << "no main window; the program's windows:\n" << ProcessWindows(tarvo.pi.dwProcessId);
    }
    // TARVO started, its network window opened with Ctrl-N and every location's information in.
    void StartAnalysed(Program& tarvo, const std::string& more = "") {
        Start(tarvo, more);
        if (HasFatalFailure()) return;
        OpenNetwork(tarvo);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(Complete(RefreshAndWait(tarvo, Complete))) << "the tree never showed every location's information";
    }
    // TARVO started on the picture and the result tree, analysed: the picture's pane, or null.
    HWND StartPicture(Program& tarvo) {
        WriteConfig("dspwnd=\"nv \"");
        StartAnalysed(tarvo);
        return HasFatalFailure() ? nullptr : FindControl(net_window_, VP_ID_PICTURE);
    }
    // Ctrl-N in the main window, as the operator opens the network window.
    void OpenNetwork(Program& tarvo) {
        ASSERT_TRUE(FocusForKeys(main_, 20000)) << ProcessWindows(tarvo.pi.dwProcessId);
        PressKey('N', {VK_CONTROL});
        ASSERT_TRUE(winharness::PumpUntil(
            [&] {
                return (net_window_ = FindProcessWindow(tarvo.pi.dwProcessId, "TARVOP_NETWORKMAIN", nullptr)) !=
                       nullptr;
            },
            START_BUDGET_MS))
            << "Ctrl+N opened no network window; the program's windows:\n"
            << ProcessWindows(tarvo.pi.dwProcessId);
    }
    // The lines of a pane, read one by one: read again when a new analysis's tree (or any new
    // lines of a pane) came in meanwhile, so that they are all of one tree.
    std::vector<std::string> Lines(Program& tarvo, UINT message = UM_VERIFY_GET_LINE) {
        RemoteLines remote(tarvo.pi.dwProcessId, net_window_, message);
        std::vector<std::string> lines;
        for (int tries = 0; tries < 50; ++tries) {
            std::string before = Serial(tarvo);
            lines = remote.Lines();
            if (before == Serial(tarvo)) break;
        }
        return lines;
    }
    std::string Serial(Program& tarvo) {
        std::string state = State(tarvo);
        size_t at = state.find(" serial=");
        return at == std::string::npos ? "" : state.substr(at, state.find(' ', at + 1) - at);
    }
    // Whether the result tree shows a line with the text (found by the window itself).
    bool Shows(Program& tarvo, const std::string& text) {
        HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, tarvo.pi.dwProcessId);
        if (!process) return false;
        void* remote = VirtualAllocEx(process, nullptr, text.size() + 1, MEM_COMMIT, PAGE_READWRITE);
        DWORD_PTR index = static_cast<DWORD_PTR>(-1);
        if (remote && WriteProcessMemory(process, remote, text.c_str(), text.size() + 1, nullptr))
            SendMessageTimeoutA(net_window_, UM_VERIFY_FIND_LINE, 0, reinterpret_cast<LPARAM>(remote),
                                SMTO_ABORTIFHUNG, 10000, &index);
        if (remote) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
        CloseHandle(process);
        return static_cast<LONG_PTR>(index) >= 0;
    }
    std::string State(Program& tarvo) {
        RemoteLines remote(tarvo.pi.dwProcessId, net_window_, UM_VERIFY_GET_STATE);
        std::string line;
        return remote.Line(0, &line) ? line : "";
    }
    // How many analyses the window has shown in its title (-1 when the state cannot be read).
    // The title says " (analysing)" only while one runs, and a look at it waits on the window:
    // one busy for seconds with the results answers no look until the title is plain again.
    int AnalysesShown(Program& tarvo) {
        std::string state = State(tarvo);
        size_t at = state.find(" analysing=");
        return at == std::string::npos ? -1 : atoi(state.c_str() + at + 11);
    }
    // Asks every queue manager for its information and waits until the tree shows it all.
    std::vector<std::string> RefreshAndWait(Program& tarvo, const std::function<bool(const std::vector<std::string>&)>& done) {
        SendMessageA(net_window_, WM_COMMAND, VC_REFRESH_ALL, 0);
        std::vector<std::string> lines;
        winharness::PumpUntil([&] { return done(lines = Lines(tarvo)); }, NET_BUDGET_MS);
        return lines;
    }
    static bool Complete(const std::vector<std::string>& lines) {
        // Every location's information has arrived: a location's checks run only then, so one
        // problem of each that a check raises, and what needs several locations' caches.
        return NetpHas(lines, "[1019] QMA Default transmission queue invalid") &&
               NetpHas(lines, "[1017] Queue QMB/L.NOINITQ initiation queue not found") &&
               NetpHas(lines, "[1018] QMC Invalid Dead Letter Queue defined") &&
               NetpHas(lines, "[1013] QMD Default transmission queue QMD/QMD.DEFXQ circular definition") &&
               NetpHas(lines, "[1028] Queue Manager has invalid reposnl NO.SUCH.REPOS.NL") &&
               NetpHas(lines, "QMB/APP.IN resolves to");
    }
    // Waits until no analysis runs and no new tree has come for two seconds (the analysis a
    // round of information asks for comes after a second of quiet), so that a line found now
    // is where it is when it is clicked.
    bool Settle(Program& tarvo) {
        std::string last;
        DWORD since = GetTickCount();
        return winharness::PumpUntil(
            [&] {
                std::string serial = Serial(tarvo);
                if (serial != last || Text(net_window_) != "Brevane JX Network") {
                    last = serial;
                    since = GetTickCount();
                }
                return GetTickCount() - since >= 2000;
            },
            NET_BUDGET_MS);
    }
    // Clicks a cell of a pane's line (pane 0 the result tree, 3 the problem selection).
    bool Click(Program& tarvo, int pane, int line, int field) {
        RemoteLines remote(tarvo.pi.dwProcessId, net_window_, UM_VERIFY_GET_CELL);
        std::string text;
        if (!remote.Line(line | (field << 16) | (pane << 24), &text)) return false;
        unsigned long list = 0;
        int x = 0, y = 0;
        if (sscanf(text.c_str(), "%lu %d %d", &list, &x, &y) != 3) return false;
        auto window = reinterpret_cast<HWND>(static_cast<uintptr_t>(list));
        PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        PostMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
        return true;
    }
    void Close(Program& tarvo) {
        PostMessageA(main_, WM_CLOSE, 0, 0);
        ASSERT_TRUE(tarvo.Ended(60000))
            << "the program did not end; its windows:\n" << ProcessWindows(tarvo.pi.dwProcessId);
    }
    // The pane's pixels as the screen shows them (0x00RRGGBB), row by row.
    static std::vector<uint32_t> Pixels(HWND pane) {
        RECT r;
        GetClientRect(pane, &r);
        POINT origin = {0, 0};
        ClientToScreen(pane, &origin);
        HDC screen = GetDC(nullptr);
        HDC memory = CreateCompatibleDC(screen);
        BITMAPINFO info = {};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), r.right, -r.bottom, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        HBITMAP canvas = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(memory, canvas);
        BitBlt(memory, 0, 0, r.right, r.bottom, screen, origin.x, origin.y, SRCCOPY);
        const auto* p = static_cast<const uint32_t*>(bits);
        std::vector<uint32_t> pixels;
        for (int i = 0; i < r.right * r.bottom; ++i)
            pixels.push_back(p[i] & 0xFFFFFF);
        SelectObject(memory, old);
        DeleteObject(canvas);
        DeleteDC(memory);
        ReleaseDC(nullptr, screen);
        return pixels;
    }
    // The picture's pixels of the green arrow head.
    static int ArrowPixels(HWND pane) {
        std::vector<uint32_t> pixels = Pixels(pane);
        return static_cast<int>(std::count(pixels.begin(), pixels.end(), 0x008000u)); // red 0, green 128, blue 0
    }
    // The pane as it is painted once what the program was told is done.
    std::vector<uint32_t> Painted(HWND pane) {
        DWORD_PTR answer = 0;
        SendMessageTimeoutA(net_window_, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &answer);
        UpdateWindow(pane);
        return Pixels(pane);
    }
    // "name x y windowX windowY placed links label" of each picture location, by name: the
    // label as the picture draws it.
    std::map<std::string, std::string> Labels(Program& tarvo) {
        std::map<std::string, std::string> labels;
        for (const std::string& line : Lines(tarvo, UM_VERIFY_GET_NODE)) {
            char name[50];
            int end = 0;
            if (sscanf(line.c_str(), "%49s %*d %*d %*d %*d %*d %*d %n", name, &end) >= 1 && end > 0)
                labels[name] = line.substr(static_cast<size_t>(end));
        }
        return labels;
    }
    // "name x y windowX windowY placed links" of each picture location.
    std::map<std::string, std::vector<long>> Nodes(Program& tarvo) {
        std::map<std::string, std::vector<long>> nodes;
        for (const std::string& line : Lines(tarvo, UM_VERIFY_GET_NODE)) {
            char name[50];
            long v[6];
            if (sscanf(line.c_str(), "%49s %ld %ld %ld %ld %ld %ld", name, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) == 7)
                nodes[name] = std::vector<long>(v, v + 6);
        }
        return nodes;
    }

    static JxtWinQmgr* net_;
    static std::string upFailure_;
    std::string dir_;
    HWND main_ = nullptr;
    HWND net_window_ = nullptr;
};
JxtWinQmgr* NetworkProgram::net_ = nullptr;
std::string NetworkProgram::upFailure_;

// Where a line must stand: under the location line (" QMA") or under the top headings.
struct FixtureRow {
    const char* under;
    const char* line;
};

TEST_F(NetworkProgram, EveryFixtureShowsItsProblemAndItsResolution) {
    WriteConfig("");
    Program tarvo;
    Start(tarvo);
    OpenNetwork(tarvo);
    EXPECT_EQ(Text(net_window_).rfind("Brevane JX Network", 0), 0u);
    std::vector<std::string> lines = RefreshAndWait(tarvo, Complete);
    ASSERT_TRUE(Complete(lines)) << "the tree never showed every location's information";
    // The title went through " (analysing)" with each analysis (the window counts it), and
    // says the plain name once they are over.
    EXPECT_EQ(State(tarvo).find("analysing=0 "), std::string::npos) << State(tarvo);
    EXPECT_TRUE(winharness::PumpUntil([&] { return Text(net_window_) == "Brevane JX Network"; }, NET_BUDGET_MS));
    EXPECT_EQ(Text(net_window_), "Brevane JX Network");
    const FixtureRow rows[] = {
        // QMA: aliases, the circular remote queues, the dead-letter queue and the senders.
        {"QMA", "[1000] Queue QMA/A.NOBASE target queue does not exist"},
        {"QMA", "[1001] Queue QMA/A.TOALIAS is an alias to an alias queue"},
        {"QMA", "[1002] Queue QMA/A.TOMODEL is an alias to a model queue"},
        {"QMA", "[1006] Channel QMA/QMA.TO.NOWHERE no partner channels found"},
        {"QMA", "[1008] Channel QMA/QMB.TO.QMA message size greater than DLQ QMA/QMA.DLQ"},
        {"QMA", "[1015] Channel QMA/QMA.DEFX.TO.QMB has queue which is not a transmission queue"},
        {"QMA", "[1019] QMA Default transmission queue invalid"},
        {"QMA", "[1020] Queue QMA/R1 could not resolve to target queue"},
        {"QMA", "QMA/A.GOOD resolves to"},
        {"QMA", "Error: No definition of QMA/NO.SUCH.QUEUE"},
        {"QMA", "QMA/R1 Error: Circular definition"},
        {"QMA", "QMA/QMA.TO.QMB Partners"},
        {"QMA", "QMB/QMA.TO.QMB"},
        {"QMA", "QMA/APP.IN resolved from"},
        {"QMA", "CL1 Repository,Member,Publish"},
        // QMB: local queues, senders and the loop of default transmission queues.
        {"QMB", "[1007] QMB No Dead Letter Queue defined"},
        {"QMB", "[1009] Queue QMB/L.ALIASINITQ invalid initiation queue QMB/L.ALIAS"},
        {"QMB", "[1010] Queue QMB/L.NOPROC uses an invalid process"},
        {"QMB", "[1012] Transmission Queue QMB/QMB.BIGXQ messsage size greater than channel QMB/QMB.SMALL"},
        {"QMB", "[1013] QMB Default transmission queue QMB/QMB.DEFXQ circular definition"},
        {"QMB", "[1014] Channel QMB/QMB.NOX has invalid transmission queue"},
        {"QMB", "[1017] Queue QMB/L.NOINITQ initiation queue not found"},
        {"QMB", "[1020] Queue QMB/R2 could not resolve to target queue"},
        {"QMB", "CL1 Repository,Member,Subscribe"},
        // QMC: remote queues and partner pairs with QMD, and its clusters.
        {"QMC", "[1003] Queue QMC/R.NOALIAS no transmission queue"},
        {"QMC", "[1004] Queue QMC/R.TOLOCAL invalid transmission queue"},
        {"QMC", "[1005] Queue QMC/R.TOALIAS invalid Queue Manager name"},
        {"QMC", "[1011] Transmission Queue QMC/QMC.LONELY has no channel definition"},
        {"QMC", "[1016] Channel QMC/QMC.MSGL has message size greater than partner channel QMD/QMC.MSGL"},
        {"QMC", "[1018] QMC Invalid Dead Letter Queue defined"},
        {"QMC", "[1023] CLUSSDR missing for cluster CL1"},
        {"QMC", "[1029] Channel QMC/QMC.HBINT has a different Heartbeat interval than partner channel QMD/QMC.HBINT"},
        {"QMC", "[1030] Channel QMC/QMC.NPMS has a different NPM Speed than partner channel QMD/QMC.NPMS"},
        {"QMC", "[1031] Channel QMC/QMC.BATCH has a different BatchSize than partner channel QMD/QMC.BATCH"},
        {"QMC", "QMC/QMX Error: No Queue Manager Alias"},
        {"QMC", "QMC/QMC.LOCAL Error: Not transmission queue"},
        {"QMC", "QMC/QMC.ALIASQ Error: Not Queue Manager Alias"},
        {"QMC", "Transmission Queue QMC/NO.SUCH.XMITQ missing"},
        {"QMC", "Error: No channel definition found"},
        // QMD: cluster definitions that do not fit, the other end of QMB's loop.
        {"QMD", "[1013] QMD Default transmission queue QMD/QMD.DEFXQ circular definition"},
        {"QMD", "[1024] CLUSRCVR missing for cluster CL2"},
        {"QMD", "[1025] Queue QMD/QMD.NLQ has an invalid clusnl NO.SUCH.QUEUE.NL"},
        {"QMD", "[1027] Channel QMD/TO.QMD.NL has an invalid clusnl NO.SUCH.CHANNEL.NL"},
        {"QMD", "[1028] Queue Manager has invalid reposnl NO.SUCH.REPOS.NL"},
        // The network: the clusters with one repository and none.
        {"Problems", "[1021] Only one repository for cluster CL3"},
        {"Problems", "[1022] No repository found for cluster CL2"},
        {"Clusters", "QMA Repository,Member,Publish"},
        {"Clusters", "QMB Repository,Member,Subscribe"},
    };
    for (const FixtureRow& row : rows) {
        std::vector<std::string> under = NetpUnder(lines, row.under);
        EXPECT_NE(std::find(under.begin(), under.end(), row.line), under.end()) << row.under << ": " << row.line;
    }
    // CL1 has both repositories: neither problem of the repositories names it.
    EXPECT_FALSE(NetpHas(lines, "[1021] Only one repository for cluster CL1"));
    EXPECT_FALSE(NetpHas(lines, "[1022] No repository found for cluster CL1"));
    // QMB knows QMA's APP.IN as a cluster queue instance: it resolves through CL1 to QMA.
    EXPECT_EQ(NetpUnder(lines, "QMB/APP.IN resolves to"), (std::vector<std::string>{"CL1", "QMA/APP.IN"}));
    // And QMA's APP.IN is resolved from QMA's alias and from QMB's instance alike.
    std::vector<std::string> from = NetpUnder(lines, "QMA/APP.IN resolved from");
    EXPECT_NE(std::find(from.begin(), from.end(), "QMA/A.GOOD"), from.end());
    EXPECT_NE(std::find(from.begin(), from.end(), "QMB/APP.IN"), from.end());
    // Every problem but 1026 (which no check raises) is shown.
    for (int id = 1000; id <= 1031; ++id) {
        bool shown = false;
        for (const std::string& l : lines)
            shown = shown || NetpTrimmed(l).rfind("[" + std::to_string(id) + "]", 0) == 0;
        EXPECT_EQ(shown, id != 1026) << id;
    }
    Close(tarvo);
}

TEST_F(NetworkProgram, TheLinksOfThePictureFollowTheStatusOfTheirChannels) {
    Program tarvo;
    HWND pane = StartPicture(tarvo);
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(IsWindowVisible(pane));
    // QMA.TO.QMB runs: the link QMA to QMB ends in the green arrow.
    EXPECT_TRUE(winharness::PumpUntil([&] { return ArrowPixels(pane) > 0; }, NET_BUDGET_MS));
    ShellShot(net_window_, "network_picture");
    // It stops: a new analysis of the refreshed status draws no arrow any more.
    ASSERT_TRUE(RunQmCtl(*net_, "chstatus QMA QMA.TO.QMB 6"));
    SendMessageA(net_window_, WM_COMMAND, VC_REFRESH_ALL, 0);
    EXPECT_TRUE(winharness::PumpUntil([&] { return ArrowPixels(pane) == 0; }, NET_BUDGET_MS));
    // It runs again: the arrow comes back.
    ASSERT_TRUE(RunQmCtl(*net_, "chstatus QMA QMA.TO.QMB 3"));
    SendMessageA(net_window_, WM_COMMAND, VC_REFRESH_ALL, 0);
    EXPECT_TRUE(winharness::PumpUntil([&] { return ArrowPixels(pane) > 0; }, NET_BUDGET_MS));
    Close(tarvo);
}

// "Scale" (on as the window opens) fits the picture to the pane; off, the picture is drawn a
// pixel a unit; "Snap all to Grid" then puts every location on a point of the grid.
TEST_F(NetworkProgram, ScaleAndSnapAllPlaceThePicture) {
    Program tarvo;
    HWND pane = StartPicture(tarvo);
    ASSERT_NE(pane, nullptr);
    RECT r;
    GetClientRect(pane, &r);
    // Picture x, y and window x, y of every location (the window's own arithmetic).
    auto extent = [&](int axis) {
        long lo = LONG_MAX, hi = LONG_MIN, plo = LONG_MAX;
        for (const auto& [name, v] : Nodes(tarvo)) {
            lo = std::min(lo, v[2 + axis]);
            hi = std::max(hi, v[2 + axis]);
            plo = std::min(plo, v[axis]);
        }
        return std::vector<long>{lo, hi, plo};
    };
    auto fitted = [&] {
        // The outermost locations stand as far from the two edges (a pixel for rounding).
        std::vector<long> x = extent(0), y = extent(1);
        return std::labs(x[0] + x[1] - r.right) <= 2 && std::labs(y[0] + y[1] - r.bottom) <= 2;
    };
    auto unscaled = [&] {
        // Window and picture positions differ by one offset for all of them.
        std::map<std::string, std::vector<long>> nodes = Nodes(tarvo);
        const std::vector<long>& first = nodes.begin()->second;
        for (const auto& [name, v] : nodes)
            if (v[2] - v[0] != first[2] - first[0] || v[3] - v[1] != first[3] - first[1]) return false;
        return true;
    };
    auto onGrid = [&] {
        std::map<std::string, std::vector<long>> nodes = Nodes(tarvo);
        const std::vector<long>& first = nodes.begin()->second;
        for (const auto& [name, v] : nodes)
            if ((v[2] - first[2]) % 10 != 0 || (v[3] - first[3]) % 10 != 0) return false;
        return true;
    };
    ASSERT_EQ(Nodes(tarvo).size(), 4u);
    EXPECT_TRUE(fitted());
    EXPECT_FALSE(onGrid()) << "the circle's places are not a grid's";
    EXPECT_FALSE(unscaled());
    SendMessageA(net_window_, WM_COMMAND, VC_SCALE, 0);
    EXPECT_TRUE(unscaled());
    EXPECT_FALSE(fitted()) << "the picture is larger than the pane";
    SendMessageA(net_window_, WM_COMMAND, VC_SNAP_ALL, 0);
    EXPECT_TRUE(onGrid());
    EXPECT_TRUE(unscaled());
    SendMessageA(net_window_, WM_COMMAND, VC_SCALE, 0);
    EXPECT_TRUE(fitted());
    Close(tarvo);
}

// "Highlight Channels" draws the links of the selected location over a broad line; with no
// location selected it changes nothing.
TEST_F(NetworkProgram, HighlightChannelsMarksTheSelectedLocationsLinks) {
    Program tarvo;
    HWND pane = StartPicture(tarvo);
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(winharness::PumpUntil([&] { return ArrowPixels(pane) > 0; }, NET_BUDGET_MS)) << "painted";
    std::vector<uint32_t> plain = Painted(pane);
    SendMessageA(net_window_, WM_COMMAND, VC_HIGHLIGHT, 0);
    EXPECT_EQ(Painted(pane), plain) << "no location is selected";
    SendMessageA(net_window_, WM_COMMAND, VC_HIGHLIGHT, 0);
    // QMA selected with a click (its label's colours change); then the highlight.
    std::vector<long> a = Nodes(tarvo)["QMA"];
    ASSERT_EQ(a.size(), 6u);
    SendMessageA(pane, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(a[2], a[3]));
    SendMessageA(pane, WM_LBUTTONUP, 0, MAKELPARAM(a[2], a[3]));
    // What the screen shows follows the program's painting a moment later: each picture is
    // read until it has changed.
    std::vector<uint32_t> selected;
    EXPECT_TRUE(winharness::PumpUntil([&] { return (selected = Painted(pane)) != plain; },
                                      NET_BUDGET_MS))
        << "the selected label is drawn in its own colours";
    SendMessageA(net_window_, WM_COMMAND, VC_HIGHLIGHT, 0);
    std::vector<uint32_t> highlighted;
    size_t changed = 0;
    auto highlight = [&] {
        highlighted = Painted(pane);
        changed = 0;
        for (size_t i = 0; i < selected.size() && i < highlighted.size(); ++i)
            changed += highlighted[i] != selected[i];
        return highlighted.size() == selected.size() && changed >= 60u;
    };
    // QMA's one link, QMA.TO.QMB, some 60 pixels long under a line three wide.
    EXPECT_TRUE(winharness::PumpUntil(highlight, NET_BUDGET_MS)) << changed;
    Close(tarvo);
}

// "Connected Queue Managers" asks only the locations that are connected (or reached through
// another) for their information; "All Queue Managers" asks every one, connecting it.
TEST_F(NetworkProgram, ConnectedQueueManagersLeavesOutALocationNotConnected) {
    WriteConfig("");
    // QMD is not connected again by itself once disconnected.
    std::string cfg = ShellReadFile(dir_ + "TARVO.CFG");
    const std::string qmd = "QM:QMD \"QMD\" 3 710\nrq=SYSTEM.DEFAULT.MODEL.QUEUE\nauto network\n";
    size_t at = cfg.find(qmd);
    ASSERT_NE(at, std::string::npos) << cfg;
    cfg.replace(at, qmd.size(), "QM:QMD \"QMD\" 3 710\nrq=SYSTEM.DEFAULT.MODEL.QUEUE\nnetwork\n");
    ShellWriteFile(dir_ + "TARVO.CFG", cfg);
    Program tarvo;
    Start(tarvo);
    ASSERT_FALSE(HasFatalFailure());
    OpenNetwork(tarvo);
    ASSERT_FALSE(HasFatalFailure());
    const char* qmdLine = "[1013] QMD Default transmission queue QMD/QMD.DEFXQ circular definition";
    auto others = [](const std::vector<std::string>& lines) {
        return NetpHas(lines, "[1019] QMA Default transmission queue invalid") &&
               NetpHas(lines, "[1017] Queue QMB/L.NOINITQ initiation queue not found") &&
               NetpHas(lines, "[1018] QMC Invalid Dead Letter Queue defined");
    };
    // Every location connects at start (none is asked for its information yet): QMD is
    // disconnected from the main window, as the operator does.
    RemoteTree tree(tarvo.pi.dwProcessId, GetDlgItem(main_, 10));
    ASSERT_TRUE(winharness::PumpUntil([&] { return tree.Find({"QMD"}).image == 1; }, NET_BUDGET_MS));
    ASSERT_TRUE(tree.Select({"QMD"}));
    PostMessageA(main_, WM_COMMAND, 621, 0);
    ASSERT_TRUE(winharness::PumpUntil([&] { return tree.Find({"QMD"}).image != 1; }, NET_BUDGET_MS));
    ASSERT_TRUE(Settle(tarvo));
    ASSERT_FALSE(NetpHas(Lines(tarvo), qmdLine));
    ASSERT_NE(tree.Find({"QMD"}).image, 1) << "QMD connected again";
    SendMessageA(net_window_, WM_COMMAND, VC_REFRESH_LINKED, 0);
    std::vector<std::string> lines;
    EXPECT_TRUE(winharness::PumpUntil([&] { return others(lines = Lines(tarvo)); }, NET_BUDGET_MS));
    ASSERT_TRUE(Settle(tarvo));
    EXPECT_FALSE(NetpHas(Lines(tarvo), qmdLine)) << "QMD was asked though not connected";
    SendMessageA(net_window_, WM_COMMAND, VC_REFRESH_ALL, 0);
    EXPECT_TRUE(winharness::PumpUntil([&] { return NetpHas(Lines(tarvo), qmdLine); }, NET_BUDGET_MS));
    Close(tarvo);
}

// "Centre QM" puts the selected location in the middle of the others; with none selected it is
// greyed and moves nothing.
TEST_F(NetworkProgram, CentreQmPutsTheSelectedLocationInTheMiddle) {
    Program tarvo;
    HWND pane = StartPicture(tarvo);
    ASSERT_NE(pane, nullptr);
    RemoteLines menu(tarvo.pi.dwProcessId, net_window_, UM_VERIFY_GET_MENU);
    auto centreState = [&] {
        std::string line;
        return menu.Line(VC_CENTRE, &line) ? std::strtoul(line.c_str(), nullptr, 10) : 0xFFFFFFFFul;
    };
    std::map<std::string, std::vector<long>> before = Nodes(tarvo);
    ASSERT_EQ(before.size(), 4u);
    EXPECT_NE(centreState() & MF_GRAYED, 0ul) << "no location is selected";
    SendMessageA(net_window_, WM_COMMAND, VC_CENTRE, 0);
    EXPECT_EQ(Nodes(tarvo), before);
    const std::vector<long>& a = before["QMA"];
    SendMessageA(pane, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(a[2], a[3]));
    SendMessageA(pane, WM_LBUTTONUP, 0, MAKELPARAM(a[2], a[3]));
    SendMessageA(net_window_, WM_COMMAND, VC_CENTRE, 0);
    EXPECT_EQ(centreState() & MF_GRAYED, 0ul);
    std::map<std::string, std::vector<long>> after = Nodes(tarvo);
    // The middle of the other three (the bounds are kept to even numbers).
    long lo[2] = {LONG_MAX, LONG_MAX}, hi[2] = {LONG_MIN, LONG_MIN};
    for (const auto& [name, v] : before)
        if (name != "QMA")
            for (int axis = 0; axis < 2; ++axis) {
                lo[axis] = std::min(lo[axis], v[axis]);
                hi[axis] = std::max(hi[axis], v[axis]);
            }
    ASSERT_EQ(after["QMA"].size(), 6u);
    EXPECT_LE(std::labs(after["QMA"][0] - (lo[0] + hi[0]) / 2), 2) << after["QMA"][0];
    EXPECT_LE(std::labs(after["QMA"][1] - (lo[1] + hi[1]) / 2), 2) << after["QMA"][1];
    EXPECT_NE(std::vector<long>(after["QMA"].begin(), after["QMA"].begin() + 2),
              std::vector<long>(a.begin(), a.begin() + 2)) << "the circle has no location in its middle";
    EXPECT_EQ(after["QMA"][4], 1) << "placed";
    for (const char* other : {"QMB", "QMC", "QMD"})
        EXPECT_EQ(std::vector<long>(after[other].begin(), after[other].begin() + 2),
                  std::vector<long>(before[other].begin(), before[other].begin() + 2)) << other;
    Close(tarvo);
}

// "Show Location Name" labels the picture's locations with their location names (a location
// without one keeps its queue manager name); the choice is kept for the next run.
TEST_F(NetworkProgram, ShowLocationNameLabelsThePicture) {
    WriteConfig("dspwnd=\"nv \"");
    std::string cfg = ShellReadFile(dir_ + "TARVO.CFG");
    for (const char* qm : {"QMA", "QMB"}) {
        std::string from = std::string("QM:") + qm + " \"" + qm + "\"";
        size_t at = cfg.find(from);
        ASSERT_NE(at, std::string::npos);
        cfg.replace(at, from.size(), std::string("QM:") + qm + (qm[2] == 'A' ? " \"Head office\"" : " \"Branch\""));
    }
    ShellWriteFile(dir_ + "TARVO.CFG", cfg);
    const std::map<std::string, std::string> qmNames = {{"QMA", "QMA"}, {"QMB", "QMB"}, {"QMC", "QMC"}, {"QMD", "QMD"}};
    const std::map<std::string, std::string> locationNames = {
        {"QMA", "Head office"}, {"QMB", "Branch"}, {"QMC", "QMC"}, {"QMD", "QMD"}};
    {
        Program tarvo;
        StartAnalysed(tarvo);
        ASSERT_FALSE(HasFatalFailure());
        HWND pane = FindControl(net_window_, VP_ID_PICTURE);
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(Labels(tarvo), qmNames);
        std::vector<uint32_t> plain = Painted(pane);
        SendMessageA(net_window_, WM_COMMAND, VC_SHOW_NAMES, 0);
        EXPECT_EQ(Labels(tarvo), locationNames);
        EXPECT_TRUE(winharness::PumpUntil([&] { return Painted(pane) != plain; }, NET_BUDGET_MS))
            << "the labels are drawn again";
        Close(tarvo);
    }
    Program again;
    StartAnalysed(again);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(Labels(again), locationNames);
    SendMessageA(net_window_, WM_COMMAND, VC_SHOW_NAMES, 0);
    EXPECT_EQ(Labels(again), qmNames);
    Close(again);
}

TEST_F(NetworkProgram, ARuleSwitchedOffIsSavedAndStaysOff) {
    WriteConfig("dspwnd=\"pv \"");
    {
        Program tarvo;
        StartAnalysed(tarvo);
        ASSERT_FALSE(HasFatalFailure());
        std::vector<std::string> rules = Lines(tarvo, UM_VERIFY_GET_PROBLEM);
        int row = -1;
        for (size_t i = 0; i < rules.size(); ++i)
            if (rules[i].find("[1007] %m No Dead Letter Queue defined") != std::string::npos) row = static_cast<int>(i);
        ASSERT_EQ(row, 7);
        EXPECT_EQ(rules[7].rfind("[x]", 0), 0u) << rules[7];
        ASSERT_TRUE(Click(tarvo, 3, row, 0)); // its check box
        EXPECT_TRUE(winharness::PumpUntil(
            [&] { return Lines(tarvo, UM_VERIFY_GET_PROBLEM)[7].rfind("[ ]", 0) == 0; }, 20000));
        Close(tarvo);
    }
    std::string cfg = ShellReadFile(dir_ + "TARVO.CFG");
    EXPECT_NE(cfg.find("prb=7 -1 "), std::string::npos) << cfg;
    Program again;
    Start(again);
    OpenNetwork(again);
    std::vector<std::string> lines = RefreshAndWait(again, Complete);
    ASSERT_TRUE(Complete(lines));
    for (const std::string& l : lines)
        EXPECT_NE(NetpTrimmed(l).rfind("[1007]", 0), 0u) << l;
    Close(again);
}

// Each pair of panes as the operator sees it (pictures for scripts/screenshots.sh).
TEST_F(NetworkProgram, ThePanesAsTheOperatorSeesThem) {
    WriteConfig("");
    Program tarvo;
    StartAnalysed(tarvo);
    ASSERT_FALSE(HasFatalFailure());
    struct Shot {
        const char* name;
        std::vector<int> commands;
        std::vector<int> shown;
    } shots[] = {
        {"network-tree", {}, {VP_ID_QMS, VP_ID_VERIFY}},
        {"network-picture", {VC_LEFT_PICTURE}, {VP_ID_PICTURE, VP_ID_VERIFY}},
        {"network-diagram", {VC_DIAGRAM, VC_SHOW_GRID}, {VP_ID_PICTURE, VP_ID_VERIFY}},
        {"network-levels", {VC_SHOW_GRID, VC_LEFT_LEVELS, VC_RIGHT_PROBLEMS}, {VP_ID_LEVELS, VP_ID_PROBLEMS}},
        {"network-names", {VC_LEFT_NETNAMES, VC_RIGHT_QMS}, {VP_ID_NETNAMES, VP_ID_QMS}},
        {"network-search", {VC_LEFT_QMS, VC_RIGHT_VERIFY, VC_SEARCH, VC_SEARCH_STATUS}, {VP_ID_QMS, VP_ID_VERIFY, VP_ID_SEARCH, VP_ID_STATUS}},
    };
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.name);
        for (int id : shot.commands)
            SendMessageA(net_window_, WM_COMMAND, id, 0);
        if (std::string(shot.name) == "network-search")
            SendMessageA(FindControl(net_window_, VP_ID_SEARCH), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("<q> APP"));
        for (int id : shot.shown)
            EXPECT_TRUE(IsWindowVisible(FindControl(net_window_, id))) << id;
        ShellShotWhen(net_window_, shot.name,
                      [&] { return std::string(shot.name) != "network-search" || !NetpHas(Lines(tarvo), "QMA/R1"); },
                      NET_BUDGET_MS);
    }
    Close(tarvo);
}

// The left pane opens as wide as its lines need (up to half the window): the levels tree and
// the problem rules show whole, without a scroll bar to reach their ends; the picture keeps the
// width it has always had.
TEST_F(NetworkProgram, TheLeftPaneOpensWideEnoughForItsLines) {
    struct Case {
        const char* panes;
        int left;
    } const cases[] = {{"lv ", VP_ID_LEVELS}, {"pv ", VP_ID_PROBLEMS}, {"qv ", VP_ID_QMS}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panes);
        WriteConfig(std::string("dspwnd=\"") + c.panes + "\"");
        Program tarvo;
        ASSERT_NO_FATAL_FAILURE(Start(tarvo));
        ASSERT_NO_FATAL_FAILURE(OpenNetwork(tarvo));
        HWND pane = FindControl(net_window_, c.left);
        ASSERT_NE(pane, nullptr);
        HWND list = FindWindowExA(pane, nullptr, "CntChildContainer", nullptr);
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(winharness::PumpUntil([&] { return IsWindowVisible(list) != FALSE; },
                                          NET_BUDGET_MS));
        EXPECT_FALSE(GetWindowLongA(list, GWL_STYLE) & WS_HSCROLL) << "its lines are cut";
        RECT p, window;
        GetWindowRect(pane, &p);
        GetClientRect(net_window_, &window);
        EXPECT_LE(p.right - p.left, window.right / 2 + 2);
        if (c.left == VP_ID_LEVELS) ShellShot(net_window_, "network-levels-open");
        Close(tarvo);
    }
    // The result tree on the left has its lines once the first analysis is in: the pane then
    // takes what they need, up to half the window.
    WriteConfig("dspwnd=\"vq \"");
    Program tarvo;
    ASSERT_NO_FATAL_FAILURE(StartAnalysed(tarvo));
    HWND pane = FindControl(net_window_, VP_ID_VERIFY);
    ASSERT_NE(pane, nullptr);
    RECT window;
    GetClientRect(net_window_, &window);
    RECT p;
    EXPECT_TRUE(winharness::PumpUntil(
        [&] {
            GetWindowRect(pane, &p);
            return p.right - p.left >= window.right / 2 - 4;
        },
        NET_BUDGET_MS))
        << "the tree's pane is " << p.right - p.left << " of " << window.right;
    EXPECT_LE(p.right - p.left, window.right / 2 + 2);
    ShellShot(net_window_, "network-tree-left");
    Close(tarvo);
}

// "Descriptions" and "Show JX Version" switched on and off again: the tree's queue lines with
// their descriptions, its location lines and the queue managers pane with the command level.
struct ViewToggleRow {
    const char* what;
    int command;
    UINT pane;            // whose lines show the text
    const char* text;     // a line holding it, as the toggle leaves the pane
};

TEST_F(NetworkProgram, TheViewTogglesShowDescriptionsAndCommandLevels) {
    ShellWriteFile(net_->WinDir() + "\\descr.jxs", "ALTER QLOCAL(APP.IN) DESCR('Orders coming in')\n");
    ASSERT_TRUE(RunQmCtl(*net_, "run QMA '" + net_->UnixDir() + "/descr.jxs'"));
    WriteConfig("");
    Program tarvo;
    StartAnalysed(tarvo);
    ASSERT_FALSE(HasFatalFailure());
    auto holds = [&](UINT pane, const std::string& text) {
        for (const std::string& l : Lines(tarvo, pane))
            if (l.find(text) != std::string::npos) return true;
        return false;
    };
    const ViewToggleRow rows[] = {
        {"descriptions", VC_DESCRIPTIONS, UM_VERIFY_GET_LINE, "QMA/APP.IN  Orders coming in"},
        {"command levels in the tree", VC_JX_VERSION, UM_VERIFY_GET_LINE, "JX7.1"},
        {"command levels of the queue managers pane", VC_JX_VERSION, UM_VERIFY_GET_QM, "JX7.1"},
    };
    for (const ViewToggleRow& row : rows) {
        SCOPED_TRACE(row.what);
        bool before = holds(row.pane, row.text);
        for (bool shown : {!before, before}) {
            SendMessageA(net_window_, WM_COMMAND, row.command, 0);
            EXPECT_TRUE(winharness::PumpUntil([&] { return holds(row.pane, row.text) == shown; }, NET_BUDGET_MS))
                << (shown ? "not shown" : "still shown");
        }
    }
    Close(tarvo);
}

// " Queues" unticked in the levels pane hides the queue lines, and the next run keeps it so.
TEST_F(NetworkProgram, ALevelUntickedHidesItsLinesAndIsKept) {
    WriteConfig("dspwnd=\"lv \"");
    auto queuesTick = [&](Program& tarvo) {
        for (const std::string& l : Lines(tarvo, UM_VERIFY_GET_LEVEL))
            if (NetpTrimmed(l).find("Queues") != std::string::npos && NetpIndent(l) / 2 == 2)
                return NetpTrimmed(l).substr(0, 3);
        return std::string();
    };
    // Queue lines under their location's " Queues" heading (resolutions name queues too).
    auto queueLines = [&](Program& tarvo) {
        int n = 0;
        for (const std::string& l : Lines(tarvo)) {
            const std::string t = NetpTrimmed(l);
            n += NetpIndent(l) / 2 == 2 && (t == "QMA/APP.IN" || t == "QMA/A.GOOD" || t == "QMB/L.NOPROC");
        }
        return n;
    };
    {
        Program tarvo;
        StartAnalysed(tarvo);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(queuesTick(tarvo), "[x]");
        EXPECT_EQ(queueLines(tarvo), 3);
        // The levels in the order of their table, each under the level it belongs to.
        std::vector<std::string> order;
        for (const std::string& l : Lines(tarvo, UM_VERIFY_GET_LEVEL))
            order.push_back(std::string(NetpIndent(l), ' ') + NetpTrimmed(l));
        EXPECT_EQ(order,
                  (std::vector<std::string>{
                      "[x] Queue Manager", "  [x] Object Types", "    [x] Queues",
                      "      [x] Resolves to", "        [x] Remote Queue",
                      "          [x] Transmission Queue", "            [x] Channel",
                      "      [x] Resolved from", "    [x] Topics", "    [x] Channels",
                      "      [x] Partners", "    [x] Client Channels", "    [x] Namelists",
                      "    [x] Processes", "    [x] Clusters", "[x] Clusters", "[x] Problems"}));
        std::vector<std::string> levels = Lines(tarvo, UM_VERIFY_GET_LEVEL);
        int row = -1;
        for (size_t i = 0; i < levels.size(); ++i)
            if (NetpTrimmed(levels[i]) == "[x] Queues" && NetpIndent(levels[i]) / 2 == 2) row = static_cast<int>(i);
        ASSERT_GE(row, 0);
        ASSERT_TRUE(Click(tarvo, 1, row, 1)); // the check box after the expand box
        EXPECT_TRUE(winharness::PumpUntil([&] { return queuesTick(tarvo) == "[ ]" && queueLines(tarvo) == 0; }, 20000));
        // What the queues resolve to stays, and the channels.
        std::vector<std::string> lines = Lines(tarvo);
        EXPECT_TRUE(NetpHas(lines, "QMA/A.GOOD resolves to"));
        EXPECT_TRUE(NetpHas(lines, "QMA/QMA.TO.QMB"));
        Close(tarvo);
    }
    std::string cfg = ShellReadFile(dir_ + "TARVO.CFG");
    EXPECT_NE(cfg.find("dsplev="), std::string::npos) << cfg;
    Program again;
    StartAnalysed(again);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(queuesTick(again), "[ ]");
    EXPECT_EQ(queueLines(again), 0);
    Close(again);
}

// A pane key pressed in the network window, and what the window shows after it.
struct PaneKeyRow {
    const char* what;
    WORD modifier; // VK_MENU the left pane, VK_CONTROL the right one
    char digit;
    const char* panes; // left, right and parked, as the window keeps them
    std::vector<int> shown, hidden;
    std::vector<int> checked;
    bool layoutMenu; // "Network Layout" enabled: the picture is shown
};

TEST_F(NetworkProgram, ThePaneKeysSwapParkAndRestoreThePanes) {
    WriteConfig("");
    Program tarvo;
    StartAnalysed(tarvo);
    ASSERT_FALSE(HasFatalFailure());
    RemoteLines menu(tarvo.pi.dwProcessId, net_window_, UM_VERIFY_GET_MENU);
    auto state = [&](WPARAM which) {
        std::string line;
        return menu.Line(static_cast<int>(which), &line) ? std::strtoul(line.c_str(), nullptr, 10) : 0xFFFFFFFFul;
    };
    const int allPanes[] = {VC_LEFT_LEVELS, VC_LEFT_QMS, VC_LEFT_PROBLEMS, VC_LEFT_PICTURE, VC_LEFT_VERIFY,
                            VC_LEFT_NETNAMES, VC_LEFT_NONE, VC_RIGHT_LEVELS, VC_RIGHT_QMS, VC_RIGHT_PROBLEMS,
                            VC_RIGHT_PICTURE, VC_RIGHT_VERIFY, VC_RIGHT_NETNAMES, VC_RIGHT_NONE};
    const PaneKeyRow rows[] = {
        {"as it opens", 0, 0, "qv ", {VP_ID_QMS, VP_ID_VERIFY}, {VP_ID_PICTURE}, {VC_LEFT_QMS, VC_RIGHT_VERIFY}, false},
        {"Alt-2: the verify pane goes left, the other side's pane swaps", VK_MENU, '2', "vq ",
         {VP_ID_VERIFY, VP_ID_QMS}, {VP_ID_PICTURE}, {VC_LEFT_VERIFY, VC_RIGHT_QMS}, false},
        {"Ctrl-1: the picture on the right", VK_CONTROL, '1', "vn ", {VP_ID_VERIFY, VP_ID_PICTURE}, {VP_ID_QMS},
         {VC_LEFT_VERIFY, VC_RIGHT_PICTURE}, true},
        {"Alt-0: the left side parked, the picture fills the window", VK_MENU, '0', " nv", {VP_ID_PICTURE},
         {VP_ID_VERIFY, VP_ID_QMS}, {VC_LEFT_NONE, VC_RIGHT_PICTURE}, true},
        {"Alt-4: the levels brought back beside it", VK_MENU, '4', "ln ", {VP_ID_LEVELS, VP_ID_PICTURE},
         {VP_ID_VERIFY}, {VC_LEFT_LEVELS, VC_RIGHT_PICTURE}, true},
        {"Ctrl-5 and Ctrl-6 follow in turn", VK_CONTROL, '5', "lp ", {VP_ID_LEVELS, VP_ID_PROBLEMS},
         {VP_ID_PICTURE}, {VC_LEFT_LEVELS, VC_RIGHT_PROBLEMS}, false},
        {"Ctrl-6", VK_CONTROL, '6', "lN ", {VP_ID_LEVELS, VP_ID_NETNAMES}, {VP_ID_PROBLEMS},
         {VC_LEFT_LEVELS, VC_RIGHT_NETNAMES}, false},
        {"Ctrl-3", VK_CONTROL, '3', "lq ", {VP_ID_LEVELS, VP_ID_QMS}, {VP_ID_NETNAMES},
         {VC_LEFT_LEVELS, VC_RIGHT_QMS}, false},
    };
    for (const PaneKeyRow& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.digit) {
            ASSERT_TRUE(FocusForKeys(net_window_, 20000));
            PressKey(row.digit, {row.modifier});
        }
        std::string panes = std::string("panes=") + row.panes + " ";
        EXPECT_TRUE(winharness::PumpUntil([&] { return State(tarvo).find(panes) == 0; }, 20000)) << State(tarvo);
        for (int id : row.shown)
            EXPECT_TRUE(IsWindowVisible(FindControl(net_window_, id))) << id;
        for (int id : row.hidden)
            EXPECT_FALSE(IsWindowVisible(FindControl(net_window_, id))) << id;
        for (int id : allPanes) {
            bool checked = std::find(row.checked.begin(), row.checked.end(), id) != row.checked.end();
            EXPECT_EQ((state(id) & MF_CHECKED) != 0, checked) << id;
        }
        unsigned long layout = state(VERIFY_MENU_BY_POSITION | 4);
        ASSERT_NE(layout, 0xFFFFFFFFul);
        EXPECT_EQ((layout & MF_GRAYED) == 0, row.layoutMenu);
    }
    Close(tarvo);
}

// A click on a check box of the queue managers pane or the network names pane, and the ticks
// of both panes it leaves.
struct NetNameStep {
    const char* what;
    int pane; // 2 queue managers, 4 network names
    const char* line;
    std::vector<std::string> names;
    std::vector<std::string> qms;
};

TEST_F(NetworkProgram, NetworkNamesIncludeAndExcludeTheirLocations) {
    WriteConfig("dspwnd=\"Nq \"", {"QMA", "QMB", "QMC", "QMD"},
                {{"QMA", "PROD"}, {"QMB", "PROD,TESTNETWORK1"}, {"QMC", "TEST"}});
    Program tarvo;
    StartAnalysed(tarvo);
    ASSERT_FALSE(HasFatalFailure());
    // A name counts with its first 10 characters.
    const std::vector<std::string> all = {"[x]All", "[x]PROD", "[x]TEST", "[x]TESTNETWOR"};
    const std::vector<std::string> qms = {"[x]QMA", "[x]QMB", "[x]QMC", "[x]QMD"};
    EXPECT_EQ(Lines(tarvo, UM_VERIFY_GET_NETNAME), all);
    const NetNameStep steps[] = {
        {"QMB left out: its names and All lose their ticks", 2, "[x]QMB",
         {"[ ]All", "[ ]PROD", "[x]TEST", "[ ]TESTNETWOR"}, {"[x]QMA", "[ ]QMB", "[x]QMC", "[x]QMD"}},
        {"PROD brings QMB back", 4, "[ ]PROD", all, qms},
        {"PROD leaves out both of its locations", 4, "[x]PROD",
         {"[ ]All", "[ ]PROD", "[x]TEST", "[ ]TESTNETWOR"}, {"[ ]QMA", "[ ]QMB", "[x]QMC", "[x]QMD"}},
        {"All includes every location", 4, "[ ]All", all, qms},
        {"All leaves out every location", 4, "[x]All",
         {"[ ]All", "[ ]PROD", "[ ]TEST", "[ ]TESTNETWOR"}, {"[ ]QMA", "[ ]QMB", "[ ]QMC", "[ ]QMD"}},
        {"QMD alone, which has no name: All stays unticked", 2, "[ ]QMD",
         {"[ ]All", "[ ]PROD", "[ ]TEST", "[ ]TESTNETWOR"}, {"[ ]QMA", "[ ]QMB", "[ ]QMC", "[x]QMD"}},
        {"All again", 4, "[ ]All", all, qms},
    };
    auto trimmed = [&](UINT message) {
        std::vector<std::string> lines;
        for (const std::string& l : Lines(tarvo, message)) {
            // The tick and the name, without what follows the name.
            std::string t = NetpTrimmed(l), name = NetpTrimmed(t.substr(t.size() < 3 ? t.size() : 3));
            lines.push_back(t.substr(0, 3) + name.substr(0, name.find(' ')));
        }
        return lines;
    };
    for (const NetNameStep& step : steps) {
        SCOPED_TRACE(step.what);
        UINT message = step.pane == 2 ? UM_VERIFY_GET_QM : UM_VERIFY_GET_NETNAME;
        std::vector<std::string> before = trimmed(message);
        auto at = std::find(before.begin(), before.end(), step.line);
        ASSERT_NE(at, before.end()) << step.line;
        ASSERT_TRUE(Click(tarvo, step.pane, static_cast<int>(at - before.begin()), 0));
        EXPECT_TRUE(winharness::PumpUntil(
            [&] { return trimmed(UM_VERIFY_GET_NETNAME) == step.names && trimmed(UM_VERIFY_GET_QM) == step.qms; },
            20000));
        EXPECT_EQ(trimmed(UM_VERIFY_GET_NETNAME), step.names);
        EXPECT_EQ(trimmed(UM_VERIFY_GET_QM), step.qms);
        // The next analysis shows the locations that take part, and no other.
        EXPECT_TRUE(winharness::PumpUntil(
            [&] {
                std::vector<std::string> lines = Lines(tarvo);
                for (const std::string& qm : step.qms)
                    if (NetpHas(lines, qm.substr(3)) != (qm.rfind("[x]", 0) == 0)) return false;
                return true;
            },
            NET_BUDGET_MS));
    }
    Close(tarvo);
}

// "Auto Start" opens the window as the program starts; the menu item switches it off again,
// and the next start opens none.
TEST_F(NetworkProgram, AutoStartOpensTheWindowAtStart) {
    WriteConfig("pom=40000000 po=40000000");
    auto autoStart = [&] {
        std::string cfg = ShellReadFile(dir_ + "TARVO.CFG");
        size_t at = cfg.find(" po=");
        return at != std::string::npos && (std::strtoul(cfg.c_str() + at + 4, nullptr, 16) & 0x40000000u) != 0;
    };
    {
        Program tarvo;
        Start(tarvo);
        ASSERT_TRUE(winharness::PumpUntil(
            [&] {
                return (net_window_ = FindProcessWindow(tarvo.pi.dwProcessId, "TARVOP_NETWORKMAIN", nullptr)) !=
                       nullptr;
            },
            START_BUDGET_MS))
            << "no network window at the start; the program's windows:\n"
            << ProcessWindows(tarvo.pi.dwProcessId);
        SendMessageA(net_window_, WM_COMMAND, VC_AUTO_START, 0);
        Close(tarvo);
    }
    EXPECT_FALSE(autoStart()) << ShellReadFile(dir_ + "TARVO.CFG");
    Program again;
    Start(again);
    // The main window is shown as the last stage of the start begins, the window would open in
    // the same stage; a message answered after it finds none.
    ASSERT_TRUE(winharness::PumpUntil([&] { return IsWindowVisible(main_) != 0; }, START_BUDGET_MS));
    DWORD_PTR answer = 0;
    SendMessageTimeoutA(main_, WM_NULL, 0, 0, SMTO_NORMAL, 20000, &answer);
    EXPECT_EQ(FindProcessWindow(again.pi.dwProcessId, "TARVOP_NETWORKMAIN", nullptr), nullptr);
    OpenNetwork(again);
    SendMessageA(net_window_, WM_COMMAND, VC_AUTO_START, 0);
    Close(again);
    EXPECT_TRUE(autoStart());
}

struct SearchRow {
    const char* text;
    const char* status; // null: begins "Unrecognised Qualifier: "
    std::vector<std::string> shown;
    std::vector<std::string> hidden;
};

TEST_F(NetworkProgram, TheSearchNarrowsTheTreeAndTypingAnalysesOnce) {
    WriteConfig("sdelay=3000");
    Program tarvo;
    StartAnalysed(tarvo, " -T");
    ASSERT_FALSE(HasFatalFailure());
    HWND search = FindControl(net_window_, VP_ID_SEARCH);
    HWND status = FindControl(net_window_, VP_ID_STATUS);
    ASSERT_NE(search, nullptr);
    const SearchRow rows[] = {
        {"<q> APP", "Search :*APP*    Objects: Queue", {"QMA/APP.IN", "QMA/APP.MODEL"}, {"QMA/QMA.TO.QMB", "QMA/R1"}},
        {"<x>", nullptr, {"QMA/APP.IN", "QMA/APP.MODEL"}, {"QMA/QMA.TO.QMB"}}, // the last search stays
        {"\"APP.IN\"", "Search :APP.IN", {"QMA/APP.IN"}, {"QMA/APP.MODEL"}},
        {"<c> TO.QMB", "Search :*TO.QMB*    Objects: Channel", {"QMA/QMA.TO.QMB"}, {"QMA/APP.IN"}},
        {"", "", {"QMA/APP.IN", "QMA/QMA.TO.QMB", "QMA/R1"}, {}},
    };
    for (const SearchRow& row : rows) {
        SCOPED_TRACE(row.text);
        SendMessageA(search, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(row.text));
        auto shows = [&] {
            std::vector<std::string> lines = Lines(tarvo);
            for (const std::string& s : row.shown)
                if (!NetpHas(lines, s)) return false;
            for (const std::string& h : row.hidden)
                if (NetpHas(lines, h)) return false;
            return true;
        };
        EXPECT_TRUE(winharness::PumpUntil(shows, NET_BUDGET_MS));
        if (row.status)
            EXPECT_EQ(Text(status), row.status);
        else
            EXPECT_EQ(Text(status).rfind("Unrecognised Qualifier: Channel[c,chl],Queue[q]", 0), 0u) << Text(status);
    }
    // Typing, each key well within "sdelay" of the last, gives one analysis at the end.
    auto analyses = [&] {
        std::string trace = ShellReadFile(dir_ + "rt58.trc");
        int n = 0;
        for (size_t at = 0; (at = trace.find("--> DoAnalyseNetwork", at)) != std::string::npos; ++at)
            ++n;
        return n;
    };
    // The field emptied first (the last row left it so), then the keys typed one by one into
    // the focused field: each next key goes once the field shows the last one, that is once the
    // program has handed that search over, so the pace is the program's own and well within
    // "sdelay" however loaded the machine.
    int before = analyses();
    SendMessageA(search, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    SendMessageA(search, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    ASSERT_TRUE(FocusForKeys(search, 20000));
    std::string typed;
    for (char c : std::string("QMB.DEFX")) {
        typed += c;
        TypeKeys(std::string(1, c));
        ASSERT_TRUE(winharness::PumpUntil([&] { return Text(search) == typed; }, 20000)) << Text(search);
    }
    EXPECT_TRUE(winharness::PumpUntil(
        [&] {
            std::vector<std::string> lines = Lines(tarvo);
            return NetpHas(lines, "QMB/QMB.DEFXQ") && !NetpHas(lines, "QMA/APP.IN");
        },
        NET_BUDGET_MS));
    EXPECT_EQ(analyses(), before + 1);
    // The next request analyses once more: nothing was left over.
    SendMessageA(net_window_, WM_COMMAND, VC_REANALYSE, 0);
    EXPECT_TRUE(winharness::PumpUntil([&] { return analyses() == before + 2; }, NET_BUDGET_MS));
    Close(tarvo);
}

TEST_F(NetworkProgram, TheCaseSensitiveSearchSaysSo) {
    WriteConfig("po2m=10000000 po2=10000000");
    Program tarvo;
    StartAnalysed(tarvo);
    ASSERT_FALSE(HasFatalFailure());
    HWND search = FindControl(net_window_, VP_ID_SEARCH);
    SendMessageA(search, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("<q> app"));
    EXPECT_TRUE(winharness::PumpUntil([&] { return !NetpHas(Lines(tarvo), "QMA/APP.IN"); }, NET_BUDGET_MS));
    EXPECT_EQ(Text(FindControl(net_window_, VP_ID_STATUS)), "Search (c):*app*    Objects: Queue");
    SendMessageA(search, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("<q> APP"));
    EXPECT_TRUE(winharness::PumpUntil([&] { return NetpHas(Lines(tarvo), "QMA/APP.IN"); }, NET_BUDGET_MS));
    Close(tarvo);
}

TEST_F(NetworkProgram, ADragSnapsToALinkedLocationAndItsLayoutIsRestored) {
    WriteConfig("dspwnd=\"nv \"\nsnap=qm snapsz=10");
    std::map<std::string, std::vector<long>> placed;
    {
        Program tarvo;
        StartAnalysed(tarvo);
        ASSERT_FALSE(HasFatalFailure());
        HWND pane = FindControl(net_window_, VP_ID_PICTURE);
        std::map<std::string, std::vector<long>> nodes = Nodes(tarvo);
        ASSERT_EQ(nodes.size(), 4u);
        // QMB goes 40 pixels down and 3 pixels beside QMA's x: it takes QMA's x.
        std::vector<long> a = nodes["QMA"], b = nodes["QMB"];
        SendMessageA(pane, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(b[2], b[3]));
        SendMessageA(pane, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(a[2] + 3, b[3] + 40));
        SendMessageA(pane, WM_LBUTTONUP, 0, MAKELPARAM(a[2] + 3, b[3] + 40));
        placed = Nodes(tarvo);
        EXPECT_EQ(placed["QMB"][0], placed["QMA"][0]) << "snapped to QMA's x";
        EXPECT_NE(placed["QMB"][1], b[1]);
        EXPECT_NE(State(tarvo).find("layout=1"), std::string::npos) << State(tarvo);
        ShellShot(net_window_, "network_dragged");
        SendMessageA(net_window_, WM_COMMAND, VC_SAVE_LAYOUT, 0);
        Close(tarvo);
    }
    std::string cfg = ShellReadFile(dir_ + "TARVO.CFG");
    EXPECT_NE(cfg.find("layout=1"), std::string::npos);
    EXPECT_NE(cfg.find("ux="), std::string::npos);
    Program again;
    StartAnalysed(again);
    ASSERT_FALSE(HasFatalFailure());
    std::map<std::string, std::vector<long>> restored = Nodes(again);
    ASSERT_EQ(restored.size(), 4u);
    // The saved positions come back as the operator left them (moved so that the smallest
    // saved x and y are 0).
    for (const char* qm : {"QMB", "QMC", "QMD"}) {
        EXPECT_EQ(restored[qm][0] - restored["QMA"][0], placed[qm][0] - placed["QMA"][0]) << qm;
        EXPECT_EQ(restored[qm][1] - restored["QMA"][1], placed[qm][1] - placed["QMA"][1]) << qm;
    }
    Close(again);
}

TEST_F(NetworkProgram, AClickOnAQueueOpensItsListAsTheAuthoritiesAllow) {
    for (bool forbidden : {false, true}) {
        SCOPED_TRACE(forbidden ? "queue display forbidden" : "allowed");
        WriteConfig("");
        if (forbidden)
            ShellWriteFile(dir_ + "TARVO.AUT", "all !queue_display\n");
        else
            DeleteFileA((dir_ + "TARVO.AUT").c_str());
        Program tarvo;
        Start(tarvo);
        OpenNetwork(tarvo);
        ASSERT_TRUE(Complete(RefreshAndWait(tarvo, Complete)));
        ASSERT_TRUE(Settle(tarvo));
        std::vector<std::string> lines = Lines(tarvo);
        auto index = [&](const std::string& text) {
            for (size_t i = 0; i < lines.size(); ++i)
                if (NetpTrimmed(lines[i]) == text && NetpIndent(lines[i]) / 2 == 2) return static_cast<int>(i);
            return -1;
        };
        int queue = index("QMA/APP.IN"), channel = index("QMA/QMA.TO.QMB");
        ASSERT_GE(queue, 0);
        ASSERT_GE(channel, 0);
        ASSERT_TRUE(Click(tarvo, 0, queue, 1));
        ASSERT_TRUE(Click(tarvo, 0, channel, 1));
        // The channel list opens in any case; by then the queue list would have opened.
        HWND channels = nullptr;
        ASSERT_TRUE(winharness::PumpUntil(
            [&] { return (channels = FindDialog(tarvo.pi.dwProcessId, "Channel List")) != nullptr; },
            NET_BUDGET_MS));
        EXPECT_EQ(Text(channels), "QMA/Channel List");
        HWND queues = FindDialog(tarvo.pi.dwProcessId, "Queue List");
        if (forbidden) {
            EXPECT_EQ(queues, nullptr);
        } else {
            ASSERT_NE(queues, nullptr);
            EXPECT_EQ(Text(queues), "QMA/Queue List");
            RemoteLines list(tarvo.pi.dwProcessId, queues);
            EXPECT_TRUE(winharness::PumpUntil(
                [&] {
                    std::vector<std::string> rows = list.Lines();
                    bool app = false, other = false;
                    for (const std::string& r : rows) {
                        app = app || r.find("APP.IN") != std::string::npos;
                        other = other || r.find("APP.MODEL") != std::string::npos;
                    }
                    return app && !other;
                },
                NET_BUDGET_MS))
                << "the list refreshed for the queue";
        }
        Close(tarvo);
    }
}

// The tracked storage of the program, as the -d title shows it: live blocks and requests
// waiting for replies.
struct NetpStorage {
    long blocks = -1, requests = -1;
};
NetpStorage NetpStorageOf(HWND main) {
    NetpStorage s;
    std::string title = Text(main);
    size_t cmds = title.find("Cmds("), mem = title.find("Mem(");
    if (cmds != std::string::npos) s.requests = std::strtol(title.c_str() + cmds + 5, nullptr, 10);
    if (mem != std::string::npos) s.blocks = std::strtol(title.c_str() + mem + 4, nullptr, 10);
    return s;
}

// Waits until no request waits for its replies and the live blocks have stayed the same for
// two seconds (the title shows them once a second).
bool NetpSettled(HWND main, NetpStorage* settled) {
    NetpStorage last;
    DWORD since = GetTickCount();
    return winharness::PumpUntil(
        [&] {
            NetpStorage s = NetpStorageOf(main);
            if (s.requests != 0 || s.blocks != last.blocks) since = GetTickCount();
            last = s;
            *settled = s;
            return GetTickCount() - since >= 2000;
        },
        NET_BUDGET_MS);
}

TEST_F(NetworkProgram, ClosingDuringALargeAnalysisIsPromptAndKeepsNoStorage) {
    // Two queue managers of 2000 local, alias and remote queues each, the remote ones resolved
    // through each other's channels.
    std::string text;
    for (const char* qm : {"QML1", "QML2"}) {
        std::string other = std::string(qm) == "QML1" ? "QML2" : "QML1";
        text += std::string("[") + qm + "]\nport=0\nplatform=3\nlevel=710\n";
        // The replies of one inquiry wait on the reply queue: room for all of them.
        text += "ALTER QMODEL(SYSTEM.DEFAULT.MODEL.QUEUE) MAXDEPTH(100000)\n";
        text += "DEFINE QLOCAL(" + other + ") USAGE(XMITQ) REPLACE\n";
        // A problem that shows once all of the queue manager's information is in.
        text += "DEFINE QLOCAL(BROKEN) TRIGGER INITQ(NO.SUCH.INITQ) REPLACE\n";
        text += "DEFINE CHANNEL(" + std::string(qm) + ".TO." + other + ") CHLTYPE(SDR) TRPTYPE(TCP) CONNAME('${HOST}(${PORT:" + other + "})') XMITQ(" + other + ") REPLACE\n";
        text += "DEFINE CHANNEL(" + other + ".TO." + std::string(qm) + ") CHLTYPE(RCVR) TRPTYPE(TCP) REPLACE\n";
        for (int i = 0; i < 2000; ++i) {
            std::string n = std::to_string(i);
            text += "DEFINE QLOCAL(L." + n + ") REPLACE\nDEFINE QALIAS(A." + n + ") TARGET(L." + n + ") REPLACE\n";
            text += "DEFINE QREMOTE(R." + n + ") RNAME(L." + n + ") RQMNAME(" + other + ") XMITQ(" + other + ") REPLACE\n";
        }
    }
    ShellWriteFile(net_->WinDir() + "\\large.jxnet", text);
    std::string large = net_->UnixDir() + "/large.jxnet";
    ASSERT_TRUE(RunQmCtl(*net_, "net up '" + large + "'"));
    struct Down {
        JxtWinQmgr* net;
        std::string file;
        ~Down() { RunQmCtl(*net, "net down '" + file + "'"); }
    } down = {net_, large};
    ShellWriteFile(dir_ + "TARVO.CFG", "AP:\nver=702\nconfirms\nvx=0 vy=0 vcx=1000 vcy=700\n"
                                       "\nQM:QML1 \"QML1\" 3 710\nrq=SYSTEM.DEFAULT.MODEL.QUEUE\nauto network ndftd\n"
                                       "\nQM:QML2 \"QML2\" 3 710\nrq=SYSTEM.DEFAULT.MODEL.QUEUE\nauto network ndftd\n");
    Program tarvo;
    Start(tarvo, " -d");
    auto loaded = [&] {
        return Shows(tarvo, "[1017] Queue QML1/BROKEN initiation queue not found") &&
               Shows(tarvo, "[1017] Queue QML2/BROKEN initiation queue not found") &&
               Shows(tarvo, "QML1/R.1999 resolves to") && Shows(tarvo, "QML2/R.1999 resolves to");
    };
    // The caches filled once, the window closed again: the level to come back to.
    OpenNetwork(tarvo);
    SendMessageA(net_window_, WM_COMMAND, VC_REFRESH_ALL, 0);
    ASSERT_TRUE(winharness::PumpUntil(loaded, NET_BUDGET_MS));
    PostMessageA(net_window_, WM_CLOSE, 0, 0);
    ASSERT_TRUE(winharness::PumpUntil([&] { return !IsWindow(net_window_); }, NET_BUDGET_MS));
    NetpStorage level;
    ASSERT_TRUE(NetpSettled(main_, &level));
    // Open again and analyse every queue once more; while it runs the information is asked
    // for (its replies are stored meanwhile) and the window is closed.
    OpenNetwork(tarvo);
    ASSERT_TRUE(winharness::PumpUntil(loaded, NET_BUDGET_MS));
    int shown = -1;
    ASSERT_TRUE(winharness::PumpUntil([&] { return (shown = AnalysesShown(tarvo)) >= 0; },
                                      NET_BUDGET_MS));
    SendMessageA(net_window_, WM_COMMAND, VC_REANALYSE, 0);
    ASSERT_TRUE(winharness::PumpUntil([&] { return AnalysesShown(tarvo) > shown; }, NET_BUDGET_MS))
        << "the title never read \"Brevane JX Network (analysing)\": " << State(tarvo);
    SendMessageA(net_window_, WM_COMMAND, VC_REFRESH_ALL, 0);
    DWORD start = GetTickCount();
    PostMessageA(net_window_, WM_CLOSE, 0, 0);
    ASSERT_TRUE(winharness::PumpUntil([&] { return !IsWindow(net_window_); }, NET_BUDGET_MS));
    EXPECT_LE(GetTickCount() - start, 10000u) << "the window closed within 10 s";
    // Once the replies are in, the storage is what it was before the window opened.
    NetpStorage now;
    ASSERT_TRUE(NetpSettled(main_, &now));
    EXPECT_EQ(now.blocks, level.blocks);
    Close(tarvo);
}

} // namespace
