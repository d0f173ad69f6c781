// The main window's own work: the screen layout with the open dialogs re-placed when it
// changes, the forced monitor count, the blink of alarms in object lists, the -d title, the
// first-expand refresh of a location, and Help opening its document by the shell's "open" verb.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "autoexport.h"
#include "broker.h"
#include "cfgfile.h"
#include "cmdline.h"
#include "dlgcore.h"
#include "jxthread.h"
#include "locinfo.h"
#include "ownids.h"
#include "ownreq.h"
#include "pcfdlg.h"
#include "pcfmsg.h"
#include "prf.h"
#include "putreq.h"
#include "qaccess.h"
#include "accesshooks.h"
#include "winutil.h"
#include "savedefs.h"
#include "shell.h"
#include "shelltest.h"
#include "winharness.h"

namespace {

// An open object dialog with a real window and the remembered place of its kind.
struct FakeDialog {
    DialogWords words{};
    DialogSettings settings{};
    HWND Make(int x, int y, int cx, int cy) {
        words.window =
            CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "dialog", WS_POPUP | WS_VISIBLE, x, y, cx,
                            cy, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        words.settings = &settings;
        return words.window;
    }
    ~FakeDialog() {
        if (words.window) DestroyWindow(words.window);
        if (words.listPane) DestroyWindow(words.listPane);
    }
};

RECT WindowRect(HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    return r;
}

bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class MainWindowWork : public ::testing::Test {
  protected:
    void SetUp() override {
        ShellUseErrorWindow();
        ShellResetLocations({});
        savedOptions_ = AppOptions;
        ScreenLayout();
    }
    void TearDown() override {
        OpenDialogList = nullptr;
        AppOptions = savedOptions_;
        SwitchDebug = 0;
        DebugTitleHold = 0;
        FlashPending = BlinkPhase = 0;
        ScreenLayout();
        ShellResetLocations({});
    }
    AppOptionWords savedOptions_;
};

TEST_F(MainWindowWork, TheLayoutIsMeasuredFromTheMonitors) {
    const CSScreenMetrics& m = ScreenMetrics;
    EXPECT_EQ(m.realMonitorCount, GetSystemMetrics(SM_CMONITORS));
    EXPECT_EQ(m.monitorCount, m.realMonitorCount);
    // The first monitor reported gives the primary rectangle, whole.
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(GetMonitorInfoA(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &info));
    EXPECT_TRUE(m.primary == info.rcMonitor);
    if (m.realMonitorCount < 2) {
        EXPECT_TRUE(m.second == (RECT{}));
    }
    EXPECT_EQ(m.layoutChanged, 0);
    EXPECT_EQ(m.countForced, 0);
}

// A dialog opened from a saved definition goes to the definition's place (the size too when it
// keeps one); one whose definition keeps no place goes where its kind's settings say.
TEST_F(MainWindowWork, AChangedLayoutReplacesTheOpenDialogsWhenAdjustingIsOn) {
    enum Origin { SETTINGS, DEFINITION, DEFINITION_POSITION, DEFINITION_UNPLACED };
    const struct {
        const char* what;
        bool adjust; // "Adjust dialog positions for dual monitors"
        bool changed;
        Origin origin;
        uint32_t saved; // what the settings remember
        RECT expected;
    } cases[] = {
        {"changed, adjusting", true, true, SETTINGS, DLGS_POSITION_SAVED | DLGS_SIZE_SAVED,
         {40, 50, 340, 250}},
        {"changed, not adjusting", false, true, SETTINGS, DLGS_POSITION_SAVED,
         {200, 150, 320, 240}},
        {"unchanged", true, false, SETTINGS, DLGS_POSITION_SAVED | DLGS_SIZE_SAVED,
         {200, 150, 320, 240}},
        {"nothing remembered", true, true, SETTINGS, 0, {200, 150, 320, 240}},
        {"from a saved definition", true, true, DEFINITION, DLGS_POSITION_SAVED,
         {60, 70, 310, 250}},
        {"from a definition keeping a position alone", true, true, DEFINITION_POSITION,
         DLGS_POSITION_SAVED, {60, 70, 180, 160}},
        {"from a definition keeping no place", true, true, DEFINITION_UNPLACED,
         DLGS_POSITION_SAVED | DLGS_SIZE_SAVED, {40, 50, 340, 250}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeDialog d;
        ASSERT_NE(d.Make(200, 150, 120, 90), nullptr);
        d.settings.x = 40, d.settings.y = 50, d.settings.cx = 300, d.settings.cy = 200;
        d.settings.x2 = 900, d.settings.y2 = 60;
        d.settings.displayFlags = c.saved;
        DialogDefinition definition;
        DlgDefInit(&definition);
        if (c.origin == DEFINITION || c.origin == DEFINITION_POSITION) {
            definition.state.place[0] = 60, definition.state.place[1] = 70;
            if (c.origin == DEFINITION)
                definition.state.place[2] = 250, definition.state.place[3] = 180;
        }
        if (c.origin != SETTINGS) d.words.definition = &definition;
        OpenDialogList = &d.words;
        if (c.adjust)
            AppOptions.po2 &= ~PO2_NO_DUAL_MONITOR_ADJUST;
        else
            AppOptions.po2 |= PO2_NO_DUAL_MONITOR_ADJUST;
        ScreenLayout(); // the layout as it is
        // A monitor fewer or more than measured last time is a change.
        if (c.changed) ScreenMetrics.monitorCount = ScreenMetrics.realMonitorCount + 1;
        ScreenLayout();
        EXPECT_TRUE(WindowRect(d.words.window) == c.expected)
            << WindowRect(d.words.window).left << "," << WindowRect(d.words.window).top << " "
            << WindowRect(d.words.window).right << "," << WindowRect(d.words.window).bottom;
        OpenDialogList = nullptr;
    }
}

TEST_F(MainWindowWork, AForcedMonitorCountReplacesTheDialogsWithinTheRealCount) {
    FakeDialog d;
    ASSERT_NE(d.Make(200, 150, 120, 90), nullptr);
    d.settings.x = 30, d.settings.y = 40, d.settings.cx = 200, d.settings.cy = 160;
    d.settings.displayFlags = DLGS_POSITION_SAVED | DLGS_SIZE_SAVED;
    OpenDialogList = &d.words;
    int real = ScreenMetrics.realMonitorCount;
    ForceMonitorCount(real + 1); // more than there are: ignored
    EXPECT_EQ(ScreenMetrics.monitorCount, real);
    EXPECT_EQ(ScreenMetrics.countForced, 0);
    EXPECT_TRUE(WindowRect(d.words.window) == (RECT{200, 150, 320, 240}));
    ForceMonitorCount(1);
    EXPECT_EQ(ScreenMetrics.monitorCount, 1);
    EXPECT_EQ(ScreenMetrics.countForced, 1);
    EXPECT_TRUE(WindowRect(d.words.window) == (RECT{30, 40, 230, 200}))
        << WindowRect(d.words.window).left << "," << WindowRect(d.words.window).top << " "
        << WindowRect(d.words.window).right << "," << WindowRect(d.words.window).bottom;
    // A new measurement clears the forced count.
    ScreenLayout();
    EXPECT_EQ(ScreenMetrics.countForced, 0);
}

bool PaneInvalid(HWND pane) {
    return GetUpdateRect(pane, nullptr, FALSE) != 0;
}

TEST_F(MainWindowWork, AlarmsBlinkWhileADialogShowsOneAndStopByThemselves) {
    FakeDialog d;
    ASSERT_NE(d.Make(10, 10, 100, 80), nullptr);
    d.words.listPane = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 80,
                                       d.words.window, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(d.words.listPane, nullptr);
    OpenDialogList = &d.words;
    auto tick = [&] {
        UpdateWindow(d.words.window);
        ValidateRect(d.words.listPane, nullptr);
        MainTimerTick();
    };
    // A list showing an alarm asks for the blink: the phase turns and the list is redrawn.
    d.words.flags |= DIALOG_SHOWS_ALARM;
    FlashPending = 1;
    tick();
    EXPECT_EQ(BlinkPhase, 1);
    EXPECT_EQ(FlashPending, 1);
    EXPECT_TRUE(PaneInvalid(d.words.listPane));
    tick();
    EXPECT_EQ(BlinkPhase, 0);
    // The alarm goes: one more turn, then the blink stops and nothing is redrawn for it.
    d.words.flags &= ~DIALOG_SHOWS_ALARM;
    tick();
    EXPECT_EQ(BlinkPhase, 1);
    EXPECT_EQ(FlashPending, 0);
    EXPECT_FALSE(PaneInvalid(d.words.listPane));
    tick();
    EXPECT_EQ(BlinkPhase, 1);
    EXPECT_FALSE(PaneInvalid(d.words.listPane));
}

// The broker's queue manager as an inquiry that the timer purges meets it: every open and put
// succeeds, a put asking for a new correlation id gets one, and nothing ever answers.
int BrokerPuts = 0;
void JXENTRY BrokerOpen(JXHCONN, JXOD*, JXLONG, JXHOBJ* hobj, JXLONG* cc, JXLONG* rc) {
    *hobj = 7;
    *cc = JXCC_OK;
    *rc = JXRC_NONE;
}
void JXENTRY BrokerClose(JXHCONN, JXHOBJ* hobj, JXLONG, JXLONG* cc, JXLONG* rc) {
    *hobj = -1;
    *cc = JXCC_OK;
    *rc = JXRC_NONE;
}
void JXENTRY BrokerPut(JXHCONN, JXHOBJ, JXMD* md, JXPMO* pmo, JXLONG, const void*, JXLONG* cc,
                       JXLONG* rc) {
    if (pmo->Options & JXPMO_NEW_CORREL_ID) memset(md->CorrelId, 0x5A, sizeof(md->CorrelId));
    BrokerPuts++;
    *cc = JXCC_OK;
    *rc = JXRC_NONE;
}
int32_t BrokerNow = 0;
int32_t BrokerClock() {
    return BrokerNow;
}

// The main window's timer ends the broker inquiries that have waited too long, on its tenth
// minute: an inquiry whose broker never answers is gone after the purge, and the deregistration
// of what it registered is kept for the location, which is not connected.
TEST_F(MainWindowWork, TheTimerPurgesTheBrokerInquiriesOnItsTenthMinute) {
    ShellResetLocations({"QM1"});
    Location* l = ShellLocation("QM1");
    ASSERT_NE(l, nullptr);
    snprintf(l->brokerQueue, sizeof(l->brokerQueue), "SYSTEM.BROKER.CONTROL.QUEUE");
    snprintf(l->openReplyQueue, sizeof(l->openReplyQueue), "TARVO.REPLY");
    struct ClockGuard {
        int32_t (*saved)() = LocationClock;
        int32_t ticks = TimerTicks;
        ~ClockGuard() {
            LocationClock = saved;
            TimerTicks = ticks;
        }
    } guard;
    BrokerNow = 1000000;
    LocationClock = BrokerClock;
    JXApiTable api = {};
    api.JXOPEN = BrokerOpen;
    api.JXCLOSE = BrokerClose;
    api.JXPUT = BrokerPut;
    OpenHandleCache* cache = nullptr;
    JXMD requestMd = JXMD_DEFAULT;
    requestMd.MsgType = JXMT_REQUEST;
    ReplyRouting routing = {l, 1, &api, &cache, &requestMd};

    void* block = nullptr;
    PCFMsgCursor build;
    int32_t cc, rc;
    PCFMsgCreate(&build, &block, 0, 1, MYCMD_INQUIRE_SUBSCRIBERS, &cc, &rc);
    ASSERT_NE(cc, JXCC_FAILED);
    PCFMsgAdd(&build, PCF_STRING, JXCACF_STREAM_NAME, "SYSTEM.BROKER.DEFAULT.STREAM",
              PCF_LEN_TO_NUL, 0, &cc, &rc);
    PCFMsgAdd(&build, PCF_STRING, JXCACF_TOPIC, "*", PCF_LEN_TO_NUL, 0, &cc, &rc);
    PCFMsgCursor request;
    PCFMsgOpen(&request, block, build.position, &cc, &rc);
    ASSERT_NE(cc, JXCC_FAILED);
    BrokerPuts = 0;
    int32_t before = BrokerInquiryCount();
    BrokerInquire(&request, MYCMD_INQUIRE_SUBSCRIBERS, &routing);
    CSFreeMem(block);
    ASSERT_EQ(BrokerInquiryCount(), before + 1);
    EXPECT_EQ(BrokerPuts, 2) << "the registration and the update request";

    // Old enough, but the timer's round of ten seconds is not its tenth minute yet.
    BrokerNow += BROKER_INQUIRY_AGE + 1;
    TimerTicks = 589;
    MainTimerTick();
    EXPECT_EQ(BrokerInquiryCount(), before + 1);
    TimerTicks = 599;
    MainTimerTick();
    EXPECT_EQ(BrokerInquiryCount(), before);
    EXPECT_EQ(BrokerKeptCount(l), 1) << "the identity registration's deregistration";
    BrokerFreeLocation(l);
    FreeOpenHandleCache(&cache);
}

std::string Title() {
    char text[200] = "";
    GetWindowTextA(MainWindow, text, sizeof(text));
    return text;
}

TEST_F(MainWindowWork, TheDebugTitleCarriesItsCountsAndTheExportTime) {
    CSMemStatsRec mem = {};
    mem.liveBlocks = 3, mem.allocations = 9, mem.currentBytes = 120, mem.peakBytes = 400;
    time_t when = 1800000000;
    std::string date(ctime(&when), 24);
    const struct {
        int pending;
        int32_t wakeUp;
        std::string expected;
    } cases[] = {
        {0, 0, "Act(0) Cmds(0) Mem(3[9]:120,400) Export(None)"},
        {4, 1800000000, "Act(0) Cmds(4) Mem(3[9]:120,400) Export(" + date + ")"},
    };
    for (const auto& c : cases) {
        char text[200];
        DebugTitleText(text, sizeof(text), nullptr, c.pending, mem, c.wakeUp);
        EXPECT_EQ(text, c.expected);
    }
    // On the tick: the title is rewritten unless a popup's text holds it.
    SwitchDebug = 1;
    SetWindowTextA(MainWindow, "popup text");
    DebugTitleHold = 2;
    MainTimerTick();
    MainTimerTick();
    EXPECT_EQ(Title(), "popup text");
    int32_t savedWakeUp = AutoExportWakeUp;
    AutoExportWakeUp = 0;
    MainTimerTick();
    EXPECT_EQ(Title().rfind("Act(", 0), 0u) << Title();
    EXPECT_NE(Title().find("Cmds(0) "), std::string::npos) << Title();
    EXPECT_NE(Title().find("Export(None)"), std::string::npos) << Title();
    AutoExportWakeUp = savedWakeUp;
}

TEST_F(MainWindowWork, AnExpandingLocationAsksForItsObjectsOnceWhenThePreferenceIsOn) {
    const struct {
        const char* what;
        bool preference;
        bool askedBefore;
        bool asks;
    } cases[] = {
        {"first expand", true, false, true},
        {"preference off", false, false, false},
        {"asked already", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ShellResetLocations({"QM1"});
        Location* l = ShellLocation("QM1");
        ASSERT_NE(l, nullptr);
        if (c.preference)
            AppOptions.settings |= SET_REFRESH_FIRST;
        else
            AppOptions.settings &= ~SET_REFRESH_FIRST;
        if (c.askedBefore) InterlockedOr(&l->status, static_cast<LONG>(LS_INFO_ASKED));
        uint32_t before = l->infoState;
        l->infoFailed = 0;
        NMTREEVIEWA notify = {};
        notify.hdr.idFrom = 10;
        notify.hdr.code = TVN_ITEMEXPANDINGA;
        notify.itemNew.lParam = reinterpret_cast<LPARAM>(l);
        MainWndProc(MainWindow, WM_NOTIFY, 10, reinterpret_cast<LPARAM>(&notify));
        // Asked for: queued, or refused by the unconnected location and marked failed.
        bool asked = (l->infoState & INFO_REQ_QMGR) || (l->infoFailed & INFO_REQ_QMGR);
        EXPECT_EQ(asked, c.asks) << before << " " << l->infoState;
        // The bit only records a request that went out, so a failed one is asked again.
        EXPECT_EQ((l->status & LS_INFO_ASKED) != 0,
                  c.askedBefore || (l->infoState & INFO_REQ_QMGR) != 0);
    }
}

// A location change posted for a location (by a reader, for a partner or a location reached
// through it) is taken only while the location is still in the tree: one deleted before the
// message is taken, whose record the deletion freed, is passed over.
TEST_F(MainWindowWork, ALocationChangeIsTakenOnlyForALocationStillInTheTree) {
    ShellResetLocations({"QM1"});
    Location* kept = ShellLocation("QM1");
    ASSERT_NE(kept, nullptr);
    Location gone;
    memset(&gone, 0, sizeof(gone));
    strcpy(gone.qmName, "QMGONE");
    strcpy(gone.monitorQueue, "TARVO");
    // The mark that the status change takes away.
    gone.displayFlags = 0x2;
    kept->displayFlags = 0x2;
    MainWndProc(MainWindow, UM_LOCATION_CHANGED, 0, reinterpret_cast<LPARAM>(&gone));
    MainWndProc(MainWindow, UM_LOCATION_CHANGED, 0, reinterpret_cast<LPARAM>(kept));
    EXPECT_EQ(gone.displayFlags & 0x2, 0x2u) << "the record of a deleted location was used";
    EXPECT_EQ(gone.status, 0);
    EXPECT_EQ(kept->displayFlags & 0x2, 0u) << "the change of a listed location is taken";
}

// A location whose put thread still runs when the loop ends: it is asked to end and waited
// for while its end message is answered; one that never ends is given up on at the bound.
TEST_F(MainWindowWork, TheLocationThreadsAreAskedToEndAndWaitedForWithinABound) {
    for (bool obeys : {true, false}) {
        SCOPED_TRACE(obeys ? "the thread ends when asked" : "the thread never ends");
        ShellResetLocations({"QM1"});
        Location* l = ShellLocation("QM1");
        ASSERT_NE(l, nullptr);
        ASSERT_EQ(CSSemQueueInit(&l->putRequests), 0);
        l->putState = LT_RUNNING | LT_CONNECTED;
        // Stands for the put thread: it takes requests until the end request comes.
        HWND main = MainWindow;
        std::thread put([l, main, obeys] {
            LocationRequest request;
            void* block = nullptr;
            while (CSSemQueueTake(&l->putRequests, INFINITE, &request, sizeof(request), &block,
                                  nullptr) == CS_SEMQUEUE_TAKEN) {
                if (block) CSFreeMem(block);
                if (request.type != LRQ_END) continue;
                if (obeys) {
                    InterlockedIncrement(&l->endMessages);
                    l->putState = 0;
                    PostMessageA(main, UM_PUT_THREAD_ENDED, 0, reinterpret_cast<LPARAM>(l));
                }
                return;
            }
        });
        bool ended = WaitForLocationThreads(obeys ? LOCATION_END_WAIT_MS : 300);
        put.join();
        EXPECT_EQ(ended, obeys);
        if (obeys) {
            EXPECT_EQ(l->putState, 0);
            EXPECT_EQ(l->endMessages, 0); // its end message was taken
        }
        l->putState = 0;
        CSSemQueueTerm(&l->putRequests);
        l->putRequests = {};
    }
}

// Saved dialogs to open come one request at a time, each by its definition's number; a request
// to show one that is open brings that window back, and one for a dialog not open becomes a
// request to open it. A number that names no definition (deleted meanwhile) does nothing.
TEST_F(MainWindowWork, SavedDialogRequestsOpenOrShowTheirDialog) {
    DialogDefinition fresh;
    DlgDefInit(&fresh);
    fresh.type = 1;
    snprintf(fresh.qmName, sizeof(fresh.qmName), "NO.SUCH.QM");
    DialogDefinition* definition = nullptr;
    ASSERT_EQ(DlgDefAdd(&fresh, &definition), 0);
    MainWndProc(MainWindow, UM_DIALOG_START, 0, definition->number);
    MainWndProc(MainWindow, UM_DIALOG_START, 0, definition->number + 100);
    EXPECT_EQ(PendingItemTable.count, 0); // nothing left behind
    EXPECT_EQ(OpenDialogList, nullptr);   // its queue manager is not known

    FakeDialog open;
    ASSERT_NE(open.Make(10, 10, 200, 150), nullptr);
    open.words.definition = definition;
    OpenDialogList = &open.words;
    ShowWindow(open.words.window, SW_MINIMIZE);
    MainWndProc(MainWindow, UM_DIALOG_SHOW, 7, definition->number);
    EXPECT_FALSE(IsIconic(open.words.window));
    MSG posted;
    EXPECT_FALSE(PeekMessageA(&posted, MainWindow, UM_DIALOG_START, UM_DIALOG_START, PM_REMOVE));
    open.words.definition = nullptr;
    MainWndProc(MainWindow, UM_DIALOG_SHOW, 7, definition->number);
    ASSERT_TRUE(PeekMessageA(&posted, MainWindow, UM_DIALOG_START, UM_DIALOG_START, PM_REMOVE));
    EXPECT_EQ(posted.wParam, 7u);
    EXPECT_EQ(posted.lParam, definition->number);
    OpenDialogList = nullptr;
    DlgDefFreeAll();
}

TEST_F(MainWindowWork, MinimiseAllTakesTheModelessWindowsAndTheDialogs) {
    FakeDialog dialog, modeless;
    ASSERT_NE(dialog.Make(10, 10, 200, 150), nullptr);
    ASSERT_NE(modeless.Make(300, 10, 200, 150), nullptr);
    OpenDialogList = &dialog.words;
    ASSERT_NE(ModelessAdd(modeless.words.window, 0, nullptr, nullptr), nullptr);
    MainWndProc(MainWindow, WM_COMMAND, 654, 0);
    EXPECT_TRUE(IsIconic(dialog.words.window));
    EXPECT_TRUE(IsIconic(modeless.words.window));
    ModelessRemove(modeless.words.window);
    // Restored, each comes back where it was.
    ShowWindow(dialog.words.window, SW_RESTORE);
    EXPECT_TRUE(WindowRect(dialog.words.window) == (RECT{10, 10, 210, 160}));
}

// Help's document reaches the shell's "open" verb as it stands, whatever characters it holds:
// no command line is ever made of it.
struct ShellCall {
    std::string verb, file;
    bool parameters;
};
std::vector<ShellCall> ShellCalls;
HINSTANCE WINAPI RecordShellExecute(HWND, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR,
                                    INT) {
    ShellCalls.push_back({verb ? verb : "", file ? file : "", parameters != nullptr});
    return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(33));
}

TEST_F(MainWindowWork, HelpOpensItsDocumentByTheOpenVerbNeverThroughAnInterpreter) {
    std::string dir = ShellTempDir("help");
    std::string document = dir + "guide & del x (1) ^ %PATH%.txt";
    ShellWriteFile(document, "help\n");
    auto saved = HelpShellExecute;
    HelpShellExecute = RecordShellExecute;
    char savedHelp[sizeof(Profile.hlp)];
    memcpy(savedHelp, Profile.hlp, sizeof(savedHelp));
    snprintf(Profile.hlp, sizeof(Profile.hlp), "%s", document.c_str());
    ShellCalls.clear();
    ShowHelp();
    HelpShellExecute = saved;
    memcpy(Profile.hlp, savedHelp, sizeof(savedHelp));
    DeleteFileA(document.c_str());
    ASSERT_EQ(ShellCalls.size(), 1u);
    EXPECT_EQ(ShellCalls[0].verb, "open");
    EXPECT_EQ(ShellCalls[0].file, document);
    EXPECT_FALSE(ShellCalls[0].parameters);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The message loop's keys

namespace {

struct LoopWindows {
    std::vector<std::pair<HWND, UINT>> commands; // (window, command) of every WM_COMMAND
};
LoopWindows* LoopSeen = nullptr;

LRESULT CALLBACK LoopProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_COMMAND && LoopSeen) LoopSeen->commands.push_back({w, LOWORD(wp)});
    return DefWindowProcA(w, m, wp, lp);
}

// A key message as the queue gives it to the loop, with the modifiers held meanwhile.
MSG LoopKey(HWND target, UINT message, WPARAM key) {
    MSG m = {};
    m.hwnd = target;
    m.message = message;
    m.wParam = key;
    m.lParam = message == WM_SYSKEYDOWN ? (1 << 29) | 1 : 1;
    return m;
}

void LoopHold(std::initializer_list<int> keys) {
    BYTE state[256];
    GetKeyboardState(state);
    for (int k : {VK_CONTROL, VK_MENU, VK_SHIFT})
        state[k] = 0;
    for (int k : keys)
        state[k] = 0x80;
    SetKeyboardState(state);
}

} // namespace

// The main window's accelerators serve the main window and its children; in any other window
// a Ctrl+letter stays with the field it was typed in, and only the network window's pane keys
// reach the main window from there. The dialog keys of the loop serve the window activated
// last whenever it is not the main window.
TEST_F(MainWindowWork, TheLoopKeepsTheMainWindowsKeysToItAndDialogKeysToTheOthers) {
    HWND main = winharness::ClassWindow("ShellTestLoop", LoopProc, WS_OVERLAPPEDWINDOW, 200, 100,
                                        "main");
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    HWND mainChild = CreateWindowA("EDIT", "", WS_CHILD, 0, 0, 50, 20, main, nullptr,
                                   instance, nullptr);
    HWND other = winharness::ClassWindow("ShellTestLoop", LoopProc, WS_OVERLAPPEDWINDOW, 200, 100,
                                         "other");
    HWND field = CreateWindowA("EDIT", "", WS_CHILD, 0, 0, 50, 20, other, nullptr, instance,
                               nullptr);
    ASSERT_TRUE(main && mainChild && other && field);
    HWND savedMain = MainWindow;
    HWND savedActive = ActiveWindow;
    HACCEL savedKeys = MainAccelerators;
    MainWindow = main;
    LoadMainAccelerators(GetModuleHandleA(nullptr));
    ASSERT_NE(MainAccelerators, nullptr) << "the program's accelerator table";
    LoopWindows seen;
    LoopSeen = &seen;

    struct Row {
        HWND target;
        UINT message;
        WPARAM key;
        std::initializer_list<int> held;
        int command; // what reaches the main window, 0 nothing
    } rows[] = {
        {mainChild, WM_KEYDOWN, 'A', {VK_CONTROL}, 518}, // Add Location
        {main, WM_KEYDOWN, 'D', {VK_CONTROL}, 750},      // Delete Location
        {field, WM_KEYDOWN, 'A', {VK_CONTROL}, 0},
        {field, WM_KEYDOWN, 'D', {VK_CONTROL}, 0},
        {field, WM_KEYDOWN, VK_F3, {}, 0},                 // Exit: the main window's only
        {field, WM_SYSKEYDOWN, '1', {VK_MENU}, 632},       // the network window's left pane
        {field, WM_KEYDOWN, '2', {VK_CONTROL}, 638},       // and its right pane
    };
    for (const Row& r : rows) {
        seen.commands.clear();
        LoopHold(r.held);
        MSG m = LoopKey(r.target, r.message, r.key);
        HandleLoopMessage(&m);
        LoopHold({});
        winharness::PumpMessages();
        std::vector<UINT> reached;
        for (auto [w, c] : seen.commands)
            if (w == main) reached.push_back(c);
        if (r.command)
            EXPECT_EQ(reached, std::vector<UINT>{static_cast<UINT>(r.command)}) << r.key;
        else
            EXPECT_TRUE(reached.empty()) << r.key << " reached " << reached.front();
    }

    // Esc closes the window activated last, an object dialog or not, while its preference is
    // on; in the main window it is an ordinary key.
    AppOptions.po |= PO_ESC_ENDS_DIALOG;
    for (HWND active : {other, main}) {
        ActiveWindow = active;
        MSG m = LoopKey(active == other ? field : mainChild, WM_KEYDOWN, VK_ESCAPE);
        HandleLoopMessage(&m);
        MSG posted;
        bool closing = PeekMessageA(&posted, active, WM_CLOSE, WM_CLOSE, PM_REMOVE) != 0;
        EXPECT_EQ(closing, active == other) << (active == other ? "other" : "main");
    }

    LoopSeen = nullptr;
    ActiveWindow = savedActive;
    MainWindow = savedMain;
    MainAccelerators = savedKeys;
    DestroyWindow(other);
    DestroyWindow(main);
}
