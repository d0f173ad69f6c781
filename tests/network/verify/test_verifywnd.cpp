// The network window made in the test's process, with the background worker running: the
// pane choices as a table of commands (the panes shown and the menu's marks), the levels pane,
// a click on a line, the picture's layout handed over by the analysis, and a close that never
// waits for an analysis and leaves no block behind.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cs.h"
#include "accesshooks.h"
#include "netanalysis.h"
#include "netint.h"
#include "netres.h"
#include "nettest.h"
#include "networker.h"
#include "pcfdlg.h"
#include "prf.h"
#include "shell.h"
#include "shelltest.h"
#include "winharness.h"

namespace {

class VerifyWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        savedPanes = std::string(Profile.dspwnd);
        savedLevels = Profile.dsplev;
        savedLayout = Profile.layout;
        snprintf(Profile.dspwnd, sizeof(Profile.dspwnd), "qv ");
        Profile.dsplev = -1;
        Profile.layout = NET_LAYOUT_CIRCLE;
        savedOptions = AppOptions;
        AppOptions.po |= PO_AUTO_ANALYSE;
        AppOptions.settings |= SET_CHECK_PROBLEMS | SET_RESOLVE_PATHS;
        net.Reset({"QMA", "QMB"});
        net.Local("QMA", "L");
        net.Alias("QMA", "A", "L");
        net.Local("QMA", "QMB", 1);
        net.Channel("QMA", "A.TO.B", 1, "QMB", 3);
        net.Channel("QMB", "A.TO.B", 3);
        ASSERT_EQ(StartAnalyserThread(), 0u);
    }
    void TearDown() override {
        while (OpenDialogList) {
            HWND d = OpenDialogList->window;
            SendMessageA(d, WM_CLOSE, 0, 0);
            if (OpenDialogList && OpenDialogList->window == d) break;
        }
        if (VerifyCurrent()) SendMessageA(VerifyCurrent()->mainWindow, WM_CLOSE, 0, 0);
        winharness::PumpUntil([] { return VerifyCurrent() == nullptr; }, 10000);
        StopAnalyserThread();
        winharness::PumpUntil([] { return !(ProgramState & PROGRAM_WORKER_RUNNING); }, 10000);
        net.Reset({"QM1"});
        snprintf(Profile.dspwnd, sizeof(Profile.dspwnd), "%s", savedPanes.c_str());
        Profile.dsplev = savedLevels;
        Profile.layout = savedLayout;
        AppOptions = savedOptions;
    }
    VerifyRecord* Open() {
        if (!VerifyWindow()) return nullptr;
        VerifyRecord* w = VerifyCurrent();
        if (!winharness::PumpUntil([&] { return w->bagReady && Lines(w).size() > 4; }, 20000))
            return nullptr;
        return w;
    }
    static std::vector<std::string> Lines(VerifyRecord* w, UINT message = UM_VERIFY_GET_LINE) {
        std::vector<std::string> lines;
        char text[VERIFY_LINE_ROOM];
        for (int i = 0; SendMessageA(w->mainWindow, message, i, reinterpret_cast<LPARAM>(text)) >= 0; ++i)
            lines.push_back(text);
        return lines;
    }
    static int IndexOf(const std::vector<std::string>& lines, const std::string& text) {
        for (size_t i = 0; i < lines.size(); ++i)
            if (NetTrim(lines[i]) == text) return static_cast<int>(i);
        return -1;
    }
    // Clicks a cell of a pane's line as the mouse does.
    static bool Click(VerifyRecord* w, int pane, int line, int field) {
        char text[VERIFY_LINE_ROOM] = {};
        WPARAM which = static_cast<WPARAM>(line) | (static_cast<WPARAM>(field) << 16) |
                       (static_cast<WPARAM>(pane) << 24);
        if (SendMessageA(w->mainWindow, UM_VERIFY_GET_CELL, which, reinterpret_cast<LPARAM>(text)) < 0)
            return false;
        unsigned long list = 0;
        int x = 0, y = 0;
        if (sscanf(text, "%lu %d %d", &list, &x, &y) != 3) return false;
        auto window = reinterpret_cast<HWND>(static_cast<uintptr_t>(list));
        SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
        return true;
    }
    static bool Checked(VerifyRecord* w, int id) {
        return (GetMenuState(w->menu, id, MF_BYCOMMAND) & MF_CHECKED) != 0;
    }
    NetFixture net;
    std::string savedPanes;
    int32_t savedLevels = 0, savedLayout = 0;
    AppOptionWords savedOptions = {};
};

// Holds lock 1 as an analysis does, from phase 1 until the test sets phase 2.
DWORD WINAPI HoldLock1(LPVOID p) {
    auto* phase = static_cast<std::atomic<int>*>(p);
    CSLock(CS_LOCK_NETWORK);
    phase->store(1);
    while (phase->load() != 2)
        Sleep(1);
    CSUnlock(CS_LOCK_NETWORK);
    return 0;
}

struct PaneCase {
    const char* name;
    std::vector<int> commands;
    std::vector<int> shown; // control ids of the panes shown
    std::vector<int> checked;
    bool layoutMenu;
};

TEST_F(VerifyWindowTest, PaneChoicesSwapParkAndRestore) {
    const PaneCase cases[] = {
        {"as the profile says", {}, {VP_ID_QMS, VP_ID_VERIFY}, {VC_LEFT_QMS, VC_RIGHT_VERIFY}, false},
        {"the other side's pane swaps", {VC_LEFT_VERIFY}, {VP_ID_VERIFY, VP_ID_QMS},
         {VC_LEFT_VERIFY, VC_RIGHT_QMS}, false},
        {"none parks the pane", {VC_LEFT_NONE}, {VP_ID_VERIFY}, {VC_LEFT_NONE, VC_RIGHT_VERIFY}, false},
        {"a pane while one is parked restores", {VC_LEFT_NONE, VC_LEFT_LEVELS},
         {VP_ID_LEVELS, VP_ID_VERIFY}, {VC_LEFT_LEVELS, VC_RIGHT_VERIFY}, false},
        {"the other side restores too", {VC_RIGHT_NONE, VC_LEFT_PICTURE}, {VP_ID_PICTURE, VP_ID_VERIFY},
         {VC_LEFT_PICTURE, VC_RIGHT_VERIFY}, true},
        {"the parked pane chosen again", {VC_LEFT_NONE, VC_RIGHT_QMS}, {VP_ID_VERIFY, VP_ID_QMS},
         {VC_LEFT_VERIFY, VC_RIGHT_QMS}, false},
        {"a new pane for one side", {VC_RIGHT_PROBLEMS, VC_LEFT_NETNAMES}, {VP_ID_NETNAMES, VP_ID_PROBLEMS},
         {VC_LEFT_NETNAMES, VC_RIGHT_PROBLEMS}, false},
        {"the picture on the right", {VC_RIGHT_PICTURE}, {VP_ID_QMS, VP_ID_PICTURE},
         {VC_LEFT_QMS, VC_RIGHT_PICTURE}, true},
        {"both cannot be parked", {VC_LEFT_NONE, VC_RIGHT_NONE}, {VP_ID_VERIFY}, {VC_LEFT_NONE, VC_RIGHT_VERIFY},
         false},
    };
    VerifyRecord* w = Open();
    ASSERT_NE(w, nullptr);
    const int all[] = {VP_ID_LEVELS, VP_ID_QMS, VP_ID_PROBLEMS, VP_ID_NETNAMES, VP_ID_VERIFY, VP_ID_PICTURE};
    for (const PaneCase& c : cases) {
        SCOPED_TRACE(c.name);
        w->panes = {VP_QMS, VP_VERIFY, VP_NONE};
        VerifyApplyPanes(w);
        for (int id : c.commands)
            SendMessageA(w->mainWindow, WM_COMMAND, id, 0);
        for (int id : all) {
            bool shown = false;
            for (int s : c.shown)
                shown = shown || s == id;
            EXPECT_EQ(IsWindowVisible(GetDlgItem(w->mainWindow, id)) != 0, shown) << id;
        }
        for (int id : c.checked)
            EXPECT_TRUE(Checked(w, id)) << id;
        int checks = 0;
        for (int id : {VC_LEFT_LEVELS, VC_LEFT_QMS, VC_LEFT_PROBLEMS, VC_LEFT_PICTURE, VC_LEFT_VERIFY,
                       VC_LEFT_NETNAMES, VC_LEFT_NONE, VC_RIGHT_LEVELS, VC_RIGHT_QMS, VC_RIGHT_PROBLEMS,
                       VC_RIGHT_PICTURE, VC_RIGHT_VERIFY, VC_RIGHT_NETNAMES, VC_RIGHT_NONE})
            checks += Checked(w, id);
        EXPECT_EQ(checks, 2) << "one mark a side";
        // "Network Layout" is the fifth popup.
        EXPECT_EQ((GetMenuState(w->menu, 4, MF_BYPOSITION) & MF_GRAYED) == 0, c.layoutMenu);
    }
    SendMessageA(w->mainWindow, WM_COMMAND, VC_LEFT_PROBLEMS, 0);
    EXPECT_STREQ(Profile.dspwnd, "pv ") << "the choice is what the profile keeps";
}

TEST_F(VerifyWindowTest, UntickingQueuesHidesEveryQueueLine) {
    VerifyRecord* w = Open();
    ASSERT_NE(w, nullptr);
    ASSERT_GE(IndexOf(Lines(w), "QMA/L"), 0);
    std::vector<std::string> levels = Lines(w, UM_VERIFY_GET_LEVEL);
    int queues = -1;
    for (size_t i = 0; i < levels.size(); ++i)
        if (levels[i].find("[x] Queues") != std::string::npos) queues = static_cast<int>(i);
    ASSERT_GE(queues, 0);
    ASSERT_TRUE(Click(w, 1, queues, 1)); // the check box after the expand box
    EXPECT_NE(Lines(w, UM_VERIFY_GET_LEVEL)[static_cast<size_t>(queues)].find("[ ] Queues"), std::string::npos);
    // Under the heading no queue line is left: what shows there are lines of other levels
    // (the resolutions), in the place of their queues.
    std::vector<std::string> lines = Lines(w);
    for (const std::string& l : NetSubtree(lines, "QMA Queues"))
        EXPECT_TRUE(l != "QMA/L" && l != "QMA/A" && l != "QMA/QMB") << l;
    EXPECT_TRUE(NetHasLine(lines, "QMA/A resolves to"));
    EXPECT_GE(IndexOf(lines, "QMA/A.TO.B"), 0) << "channels stay";
    EXPECT_EQ(Profile.dsplev & NL_QUEUES, 0);
}

TEST_F(VerifyWindowTest, AClickFindsTheObjectByItsKeyAfterTheQueueManagerName) {
    // A queue manager name with a '/' in it: the object is what follows the name and its '/'.
    net.Reset({"Q/M"});
    net.Local("Q/M", "X");
    VerifyRecord* w = Open();
    ASSERT_NE(w, nullptr);
    int line = IndexOf(Lines(w), "Q/M/X");
    ASSERT_GE(line, 0);
    ASSERT_TRUE(Click(w, 0, line, 1)); // the queue's icon
    ASSERT_NE(OpenDialogList, nullptr);
    DialogWords* list = OpenDialogList;
    EXPECT_EQ(list->sideA.location, ShellLocation("Q/M"));
    char text[PCF_FIELD_TEXT_ROOM];
    EXPECT_STREQ(PCFGetFieldText(2016, list, text), "X");
    SendMessageA(list->window, WM_CLOSE, 0, 0);
}

TEST_F(VerifyWindowTest, ClosingNeverWaitsForAnAnalysisAndLeavesNoBlock) {
    int32_t blocks = CSGetMemStats().liveBlocks;
    VerifyRecord* w = Open();
    ASSERT_NE(w, nullptr);
    // An analysis holds lock 1 (here another thread does): the close comes back later.
    std::atomic<int> phase{0};
    HANDLE holder = CreateThread(nullptr, 0, HoldLock1, &phase, 0, nullptr);
    ASSERT_TRUE(winharness::PumpUntil([&] { return phase.load() == 1; }, 10000));
    SendMessageA(w->mainWindow, WM_CLOSE, 0, 0); // returns at once
    EXPECT_EQ(VerifyCurrent(), w);
    EXPECT_EQ(w->closing, 1);
    phase.store(2);
    EXPECT_TRUE(winharness::PumpUntil([] { return VerifyCurrent() == nullptr; }, 10000));
    WaitForSingleObject(holder, 10000);
    CloseHandle(holder);
    // Everything the window held has gone: its lines, names, pictures and the analysis's
    // clusters.
    EXPECT_TRUE(winharness::PumpUntil([&] { return CSGetMemStats().liveBlocks == blocks; }, 10000))
        << CSGetMemStats().liveBlocks << " blocks, " << blocks << " before";
}

TEST_F(VerifyWindowTest, ALayoutMadeWhileTheOperatorMovedALocationIsMadeAgain) {
    VerifyRecord* w = Open();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->pic.picture.nodeCount, 2);
    // An analysis began at this generation and laid the picture out in a circle.
    NetResult* r = static_cast<NetResult*>(CSGetMem(sizeof(NetResult)));
    memset(r, 0, sizeof(*r));
    ASSERT_TRUE(NetPictureCopy(&r->picture, &w->pic.picture));
    r->layout = w->layout;
    r->layoutGeneration = w->pic.generation;
    NetLayoutPicture(&r->picture, NET_LAYOUT_CIRCLE, true, NET_NODE_RADIUS, &r->bounds);
    // Meanwhile the operator dragged QMB: the user layout, QMB where it was put.
    Location* qmb = ShellLocation("QMB");
    qmb->pictureLayout[0] = 500;
    qmb->pictureLayout[1] = 400;
    w->layout = NET_LAYOUT_USER;
    w->pic.generation++;
    NetInstallPicture(w, r);
    NetResultFree(r);
    EXPECT_EQ(w->pic.picture.nodes[1].x, 500);
    EXPECT_EQ(w->pic.picture.nodes[1].y, 400);
    EXPECT_EQ(qmb->pictureLayout[0], 500);
    // Closing asks whether to keep the layout the operator made.
    ShellBoxCloser question("Confirmation", IDNO);
    SendMessageA(w->mainWindow, WM_CLOSE, 0, 0);
    EXPECT_TRUE(winharness::PumpUntil([] { return VerifyCurrent() == nullptr; }, 10000));
    EXPECT_EQ(question.Count(), 1);
    EXPECT_NE(question.Text().find("Would you like to save the current layout ?"), std::string::npos);
    EXPECT_FALSE(static_cast<uint32_t>(qmb->status) & LS_PIC_SAVED) << "answered no";
}

} // namespace

// The context menu of the network window offers the selected location's commands of a popup of
// this window: "Open Location..." but not the main menu's "Open &Definition...".
TEST_F(VerifyWindowTest, TheContextMenuOffersTheCommandsOfAPopupOfThisWindow) {
    VerifyRecord* w = Open();
    ASSERT_NE(w, nullptr);
    HMENU popup = CreatePopupMenu();
    std::vector<std::string> qms = Lines(w, UM_VERIFY_GET_QM);
    int at = -1;
    for (size_t i = 0; i < qms.size() && at < 0; ++i)
        if (qms[i].find("QMA") != std::string::npos) at = static_cast<int>(i);
    ASSERT_GE(at, 0);
    ASSERT_TRUE(Click(w, 2, at, 1));
    ASSERT_TRUE(VerifyFillPopup(w, w->qms, popup));
    EXPECT_NE(GetMenuState(popup, 749, MF_BYCOMMAND), 0xFFFFFFFFu) << "Open Location...";
    EXPECT_EQ(GetMenuState(popup, 545, MF_BYCOMMAND), 0xFFFFFFFFu) << "Open Definition... is the main menu's";
    DestroyMenu(popup);
}

// The picture's menu names what its items do now: "Show Location Name" turns into "Show Queue
// Manager Name" once the labels show location names, and "Centre QM" names the location it
// would centre, greyed while the picture has none selected.
TEST_F(VerifyWindowTest, ThePictureMenuItemsNameWhatTheyDo) {
    snprintf(Profile.dspwnd, sizeof(Profile.dspwnd), "nv ");
    AppOptions.po &= ~static_cast<uint32_t>(PO_NET_LOCATION_NAMES);
    VerifyRecord* w = Open();
    ASSERT_NE(w, nullptr);
    auto text = [&](UINT id) {
        char t[100] = "";
        GetMenuStringA(w->menu, id, t, sizeof(t), MF_BYCOMMAND);
        return std::string(t);
    };
    EXPECT_EQ(text(VC_SHOW_NAMES), "Show Location Name");
    SendMessageA(w->mainWindow, WM_COMMAND, VC_SHOW_NAMES, 0);
    EXPECT_EQ(text(VC_SHOW_NAMES), "Show Queue Manager Name");
    SendMessageA(w->mainWindow, WM_COMMAND, VC_SHOW_NAMES, 0);
    EXPECT_EQ(text(VC_SHOW_NAMES), "Show Location Name");
    EXPECT_EQ(text(VC_CENTRE), "Centre QM ''");
    EXPECT_NE(GetMenuState(w->menu, VC_CENTRE, MF_BYCOMMAND) & MF_GRAYED, 0u);
    // QMB clicked in the picture.
    HWND pane = nullptr;
    for (HWND c = GetWindow(w->mainWindow, GW_CHILD); c && !pane; c = GetWindow(c, GW_HWNDNEXT))
        if (GetDlgCtrlID(c) == VP_ID_PICTURE) pane = c;
    ASSERT_NE(pane, nullptr);
    long x = -1, y = -1;
    for (const std::string& line : Lines(w, UM_VERIFY_GET_NODE))
        if (line.rfind("QMB ", 0) == 0) sscanf(line.c_str(), "%*s %*d %*d %ld %ld", &x, &y);
    ASSERT_GE(x, 0);
    SendMessageA(pane, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(pane, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    VerifyMenuState(w);
    EXPECT_EQ(text(VC_CENTRE), "Centre QM 'QMB'");
    EXPECT_EQ(GetMenuState(w->menu, VC_CENTRE, MF_BYCOMMAND) & MF_GRAYED, 0u);
}
