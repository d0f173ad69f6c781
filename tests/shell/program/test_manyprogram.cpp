// TARVO.exe with two hundred locations under Wine: a hundred on ten stand-in queue managers
// that run, ninety-nine whose queue managers do not run, and one whose queue manager's host
// takes the connection and never answers. The window answers the operator while they connect:
// a menu opens and the tree is painted at once, the locations fill in as they answer, and
// closing waits for nothing it can leave, with the configuration still saved.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "programtest.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int RUNNING_QMS = 10, LOCATIONS_PER_QM = 10, MISSING = 99;
constexpr int LOCATIONS = RUNNING_QMS * LOCATIONS_PER_QM + MISSING + 1;
static_assert(LOCATIONS == 200, "two hundred locations");

// The goal is a menu and a painted tree within a second of the window showing, and a close
// far within ten seconds; here they take about half a second each. The bounds leave room for a
// machine loaded with other tests (four windows tests at once, each under Wine, stretch every
// step several times over) and still fail clearly what came before: the window took 27 s to
// open its menu, and the close waited for the silent queue manager's connect (ten minutes,
// the connect time the test gives).
constexpr long long ANSWER_BOUND_MS = 5000;
constexpr long long CLOSE_BOUND_MS = 5000;

long long MsSince(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

class ManyLocations_ : public ProgramFixture {
  protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        if (HasFatalFailure()) return;
        for (int q = 2; q <= RUNNING_QMS; ++q) {
            others_.push_back(std::make_unique<JxtWinQmgr>());
            others_.back()->ShareDir(qm_);
            ASSERT_TRUE(others_.back()->Start(QmName(q))) << others_.back()->Error();
        }
        ASSERT_GT(silent_.Port(), 0);
        // The silent one's connect waits as long as the test could.
        SetEnvironmentVariableA("JX_CONNECT_TIMEOUT_MS", "600000");
    }
    void TearDown() override {
        SetEnvironmentVariableA("JX_CONNECT_TIMEOUT_MS", nullptr);
        for (auto& qm : others_)
            qm->Stop();
        ProgramFixture::TearDown();
    }
    static std::string QmName(int q) {
        char name[16];
        snprintf(name, sizeof(name), q == 1 ? "QM1" : "QMR%02d", q);
        return name;
    }
    // Locations of one queue manager differ by their monitor queue.
    static std::string Reachable(int q, int l) {
        char name[32];
        snprintf(name, sizeof(name), "%s %02d", QmName(q).c_str(), l);
        return name;
    }
    static std::string Missing(int m) {
        char name[32];
        snprintf(name, sizeof(name), "Not running %02d", m);
        return name;
    }
    // Every location connects at start.
    std::string Config() const {
        std::string text = "AP:\nver=702\n";
        char line[300];
        for (int q = 1; q <= RUNNING_QMS; ++q)
            for (int l = 1; l <= LOCATIONS_PER_QM; ++l) {
                snprintf(
                    line, sizeof(line),
                    "QM:%s \"%s\" 11 710\nrq=SYSTEM.DEFAULT.MODEL.QUEUE\njx=TARVO.%02d\nauto\n",
                    QmName(q).c_str(), Reachable(q, l).c_str(), l);
                text += line;
            }
        for (int m = 1; m <= MISSING; ++m) {
            snprintf(line, sizeof(line),
                     "QM:QMGONE%02d \"%s\" 11 710\nrq=SYSTEM.DEFAULT.MODEL.QUEUE\nauto\n", m,
                     Missing(m).c_str());
            text += line;
        }
        snprintf(line, sizeof(line),
                 "QM:QMSLOW \"The silent one\" 11 710\nrq=SYSTEM.DEFAULT.MODEL.QUEUE\n"
                 "auto client\nCLN:\n 3501=\"SYSTEM.DEF.SVRCONN\"\n 3506=\"127.0.0.1(%d)\"\n",
                 silent_.Port());
        return text + line;
    }
    SilentListener silent_;
    std::vector<std::unique_ptr<JxtWinQmgr>> others_;
};

// The tree's picture of each location: 1 connected, 2 in error, 0 neither yet.
int ImageOf(const std::vector<RemoteItem>& items, const std::string& location) {
    for (const RemoteItem& item : items)
        if (item.text == location) return item.image;
    return -1;
}

TEST_F(ManyLocations_, TheWindowAnswersWhileTwoHundredLocationsConnectAndClosesAtOnce) {
    ShellWriteFile(dir_ + "TARVO.CFG", Config());
    Program tarvo;
    ASSERT_TRUE(tarvo.Start(DirArgument(dir_)));
    DWORD pid = tarvo.pi.dwProcessId;
    HWND main = nullptr;
    ASSERT_TRUE(winharness::PumpUntil(
        [&] { return (main = FindProcessWindow(pid, "TARVO", nullptr)) != nullptr; },
        START_BUDGET_MS));
    auto shown = Clock::now();
    // The operator clicks the menu bar's first item at once (without waiting for the program to
    // take the pointer's move first: that would wait for the GUI thread); the menu opens and the
    // tree is painted while the locations connect.
    POINT origin = {0, 0};
    ClientToScreen(main, &origin);
    MouseAt({origin.x + 12, origin.y - GetSystemMetrics(SM_CYMENU) / 2},
            {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP});
    HWND tree = GetDlgItem(main, 10);
    ASSERT_NE(tree, nullptr);
    long long menuMs = -1, paintedMs = -1;
    winharness::PumpUntil(
        [&] {
            if (paintedMs < 0 && !GetUpdateRect(tree, nullptr, FALSE)) paintedMs = MsSince(shown);
            if (menuMs < 0 && FindProcessWindow(pid, "#32768", nullptr)) menuMs = MsSince(shown);
            return menuMs >= 0 && paintedMs >= 0;
        },
        120000);
    std::printf("after the window showed: the tree painted in %lld ms, a menu open in %lld ms\n",
                paintedMs, menuMs);
    EXPECT_GE(menuMs, 0) << "no menu opened";
    EXPECT_LT(menuMs, ANSWER_BOUND_MS);
    EXPECT_GE(paintedMs, 0) << "the tree was never painted";
    EXPECT_LT(paintedMs, ANSWER_BOUND_MS);
    // Esc closes the menu, a second one leaves the menu bar.
    PressKey(VK_ESCAPE);
    EXPECT_TRUE(winharness::PumpUntil([&] { return !FindProcessWindow(pid, "#32768", nullptr); },
                                      CONNECT_BUDGET_MS));
    PressKey(VK_ESCAPE);
    ShellShot(main, "main-window-connecting");

    // The locations fill in as they answer: each reachable one connected, each missing one in
    // error, the silent one still connecting.
    RemoteTree remote(pid, tree);
    ASSERT_TRUE(remote.Ok());
    std::vector<RemoteItem> items;
    std::string wrong;
    EXPECT_TRUE(winharness::PumpUntil(
        [&] {
            items = remote.Read();
            wrong.clear();
            for (int q = 1; q <= RUNNING_QMS; ++q)
                for (int l = 1; l <= LOCATIONS_PER_QM; ++l)
                    if (ImageOf(items, Reachable(q, l)) != 1) wrong += " " + Reachable(q, l);
            for (int m = 1; m <= MISSING; ++m)
                if (ImageOf(items, Missing(m)) != 2) wrong += " " + Missing(m);
            if (ImageOf(items, "The silent one") != 0) wrong += " The silent one";
            return wrong.empty() && items.size() == LOCATIONS;
        },
        CONNECT_BUDGET_MS))
        << items.size() << " items, not yet as they answered:" << wrong;
    // The picture shows where the missing ones end and the reachable ones begin.
    EXPECT_TRUE(remote.Select({Reachable(1, 8)}));
    ShellShot(main, "main-window-many");

    // Closing writes the configuration and waits for the connected locations to disconnect,
    // not for the silent one's connect.
    auto closing = Clock::now();
    PostMessageA(main, WM_CLOSE, 0, 0);
    bool ended = tarvo.Ended(CONNECT_BUDGET_MS);
    long long closeMs = MsSince(closing);
    std::printf("closed in %lld ms\n", closeMs);
    ASSERT_TRUE(ended) << "still running " << closeMs << " ms after the close";
    EXPECT_LT(closeMs, CLOSE_BOUND_MS);
    EXPECT_EQ(tarvo.ExitCode(), 0u);
    std::string written = ShellReadFile(dir_ + "TARVO.CFG");
    int sections = 0;
    for (size_t at = written.find("\nQM:"); at != std::string::npos;
         at = written.find("\nQM:", at + 1))
        ++sections;
    EXPECT_EQ(sections, LOCATIONS) << "the configuration lost locations";
    EXPECT_TRUE(ShellFileExists(dir_ + "TARVO.BAK")) << "the configuration was not rewritten";
    EXPECT_TRUE(
        winharness::PumpUntil([&] { return TarvoConnections(qm_) == 0; }, CONNECT_BUDGET_MS));
}

} // namespace
