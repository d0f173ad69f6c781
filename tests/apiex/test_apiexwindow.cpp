// An exerciser window in the test's own process, against a stand-in queue manager: what a
// window closed in the middle of a call leaves behind once its worker is done, counted in the
// process's tracked memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "apiex.h"
#include "apiexint.h"
#include "csmem.h"
#include "exerciser.h"
#include "jxstruct.h"
#include "jxtwin.h"
#include "winharness.h"

namespace {

class ApiExWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(qm_.Start("QMW")) << qm_.Error();
        SetEnvironmentVariableA("JX_DATA_DIR", qm_.WinDir().c_str());
        std::string dlls = JxtWinPath(JXT_DLL_DIR);
        SetEnvironmentVariableA("JXM_DLL_PATH", dlls.c_str());
        SetEnvironmentVariableA("JXIC_DLL_PATH", dlls.c_str());
        SetEnvironmentVariableA("JX_SERVER", nullptr);
        ASSERT_TRUE(qm_.Admin("script", {"DEFINE QLOCAL(APX.WAIT)"}));
        JXLONG cc, rc;
        ASSERT_TRUE(lib_.Load("jxm.dll"));
        lib_.api.JXCONN("QMW", &hconn_, &cc, &rc);
        ASSERT_EQ(cc, 0);
    }
    void TearDown() override {
        JXLONG cc, rc;
        if (hconn_ != -1) lib_.api.JXDISC(&hconn_, &cc, &rc);
        qm_.Stop();
    }
    // The connections the queue manager has.
    int Connections() {
        std::string dump;
        if (!qm_.Admin("dump", {}, &dump)) return -1;
        int n = 0;
        for (size_t at = 0; (at = dump.find("\nconnection ", at)) != std::string::npos; ++at)
            n++;
        return n;
    }
    bool Put(const std::string& data) {
        JXOD od = JXOD_DEFAULT;
        memset(od.ObjectName, 0, 48);
        memcpy(od.ObjectName, "APX.WAIT", 8);
        JXMD md = JXMD_DEFAULT;
        JXPMO pmo = JXPMO_DEFAULT;
        pmo.Options = 0x4;
        JXLONG cc, rc;
        lib_.api.JXPUT1(hconn_, &od, &md, &pmo, static_cast<JXLONG>(data.size()), data.data(), &cc,
                        &rc);
        return cc == 0;
    }
    // Opens a window connected to the queue manager with APX.WAIT open with the options given.
    void OpenWindow(HWND* window, const std::vector<std::string>& options) {
        RECT r = {0, 0, 700, 700};
        *window = ApiExCreateWindow(GetModuleHandleA(nullptr), &r);
        HWND w = *window;
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(winharness::PumpUntil([&] { return IsWindowVisible(w) != FALSE; }, 10000));
        Exerciser ex(GetCurrentProcessId(), w);
        ex.SetText(1116, "QMW");
        ASSERT_TRUE(ex.Issue(1005));
        ASSERT_EQ(ex.CompletionCode(1005), "0") << ex.Reason(1005);
        ex.SetText(5154, "APX.WAIT");
        ASSERT_TRUE(ex.SelectOnly(1129, options));
        ASSERT_TRUE(ex.Issue(1009));
        ASSERT_EQ(ex.CompletionCode(1009), "0") << ex.Reason(1009);
    }
    // Opens a window, gets with a wait, closes the window while the get waits, and ends the
    // wait: returns once the worker has disconnected.
    void CloseDuringAGet() {
        int before = Connections();
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(OpenWindow(&window, {"JXOO_INPUT_SHARED"}));
        Exerciser ex(GetCurrentProcessId(), window);
        ASSERT_TRUE(ex.SelectOnly(3895, {"JXGMO_WAIT"}));
        ex.SetText(1220 + 2676, "30000");
        ex.SetText(1124, "100");
        ex.ShowPage("JXGET");
        ex.Click(1007);
        ASSERT_TRUE(winharness::PumpUntil([&] { return ex.Text(150) == "JXGET: Waiting..."; },
                                          10000));
        SendMessageA(window, WM_CLOSE, 0, 0);
        EXPECT_FALSE(IsWindow(window));
        ASSERT_TRUE(Put("after the window"));
        ASSERT_TRUE(winharness::PumpUntil([&] { return Connections() == before; }, 30000))
            << Connections() << " against " << before;
    }
    JxtWinQmgr qm_;
    JxtLibrary lib_;
    JXHCONN hconn_ = -1;
};

TEST_F(ApiExWindow, AResultForAWindowThatHasGoneIsFreedWithItsBuffer) {
    // The first window makes what stays for the program's life (the dialog's section copies,
    // the bound library).
    ASSERT_NO_FATAL_FAILURE(CloseDuringAGet());
    CSMemStatsRec before = CSGetMemStats();
    ASSERT_NO_FATAL_FAILURE(CloseDuringAGet());
    EXPECT_TRUE(winharness::PumpUntil(
        [&] { return CSGetMemStats().liveBlocks == before.liveBlocks; }, 10000))
        << CSGetMemStats().liveBlocks << " blocks against " << before.liveBlocks;
}

// What the window's own thread does to the put page's completion code and Issue button.
struct PutPageChanges {
    HWND cc = nullptr, button = nullptr;
    int emptied = 0, disabled = 0;
};
PutPageChanges* Watched = nullptr;

LRESULT CALLBACK WatchPutPage(int code, WPARAM wParam, LPARAM lParam) {
    auto* m = reinterpret_cast<CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && Watched && m) {
        if (m->hwnd == Watched->cc && m->message == WM_SETTEXT && m->lParam &&
            !*reinterpret_cast<const char*>(m->lParam))
            Watched->emptied++;
        if (m->hwnd == Watched->button && m->message == WM_ENABLE && !m->wParam)
            Watched->disabled++;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Calls that answer at once show their result in place of the last one: the completion code is
// not emptied and the Issue button not disabled in between (each would repaint the page twice
// a call). A get that waits shows at once that it runs (the test above).
TEST_F(ApiExWindow, ACallAnsweredAtOnceReplacesTheLastResultWithoutEmptyingThePage) {
    HWND window = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenWindow(&window, {"JXOO_OUTPUT"}));
    Exerciser ex(GetCurrentProcessId(), window);
    ApiExState* state = ApiExStateOf(window);
    ASSERT_NE(state, nullptr);
    ex.ShowPage("JXPUT");
    ASSERT_TRUE(ex.SelectOnly(2583, {"JXPMO_NO_SYNCPOINT"}));
    ex.SetText(1236, "quick");
    PutPageChanges changes;
    changes.cc = ex.Control(1237);
    changes.button = ex.Control(1010);
    Watched = &changes;
    HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, WatchPutPage, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    constexpr int kPuts = 20;
    int answered = 0;
    for (int i = 0; i < kPuts; i++) {
        uint32_t shown = state->resultsShown;
        ex.Click(1010);
        if (!winharness::PumpUntil([&] { return state->resultsShown != shown; }, 30000)) break;
        if (ex.CompletionCode(1010) == "0") answered++;
    }
    UnhookWindowsHookEx(hook);
    Watched = nullptr;
    EXPECT_EQ(answered, kPuts) << ex.Reason(1010);
    // A put that stalls longer than a moment (a loaded machine) does show that it runs; most
    // do not.
    EXPECT_LT(changes.emptied, kPuts / 2);
    EXPECT_LT(changes.disabled, kPuts / 2);
    DestroyWindow(window);
    winharness::PumpMessages();
}

// What the window hands the middleware for the lengths and counts typed: a get buffer is made
// only for 1 byte to 100 MB (otherwise none, with the typed length), and the selector array
// holds at least the typed count, zeros after the chosen selectors. The calls are answered by
// stand-ins that record what they were given.
struct Handed {
    JXLONG length = 0;
    bool buffer = false;
    JXLONG count = 0;
    std::vector<JXLONG> selectors;
};
Handed Seen;

void JXENTRY RecordGet(JXHCONN, JXHOBJ, JXMD*, JXGMO*, JXLONG length, void* buffer,
                       JXLONG* dataLength, JXLONG* cc, JXLONG* reason) {
    Seen.length = length;
    Seen.buffer = buffer != nullptr;
    *dataLength = 0;
    *cc = JXCC_FAILED;
    *reason = 2005;
}

void JXENTRY RecordInq(JXHCONN, JXHOBJ, JXLONG count, const JXLONG* selectors, JXLONG, JXLONG*,
                       JXLONG, char*, JXLONG* cc, JXLONG* reason) {
    Seen.count = count;
    Seen.selectors.assign(selectors, selectors + (count > 0 && count <= 64 ? count : 0));
    *cc = JXCC_FAILED;
    *reason = 2067;
}

TEST_F(ApiExWindow, TypedLengthsAndCountsHandTheMiddlewareOnlyWhatWasMadeForThem) {
    HWND window = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenWindow(&window, {"JXOO_INPUT_SHARED", "JXOO_INQUIRE"}));
    Exerciser ex(GetCurrentProcessId(), window);
    JXApiTable real = ApiExServerApi;
    ApiExServerApi.JXGET = RecordGet;
    ApiExServerApi.JXINQ = RecordInq;
    const struct {
        const char* length;
        bool buffer;
    } gets[] = {{"16", true},         {"1", true},          {"0", false},
                {"-1", false},        {"104857601", false}, {"2147483647", false}};
    ex.ShowPage("JXGET");
    for (const auto& g : gets) {
        SCOPED_TRACE(g.length);
        Seen = Handed();
        ex.SetText(1124, g.length);
        ASSERT_TRUE(ex.Issue(1007));
        EXPECT_EQ(ex.Reason(1007).rfind("(2005) ", 0), 0u) << ex.Reason(1007);
        EXPECT_EQ(Seen.length, atol(g.length));
        EXPECT_EQ(Seen.buffer, g.buffer);
    }
    const struct {
        const char* count;
        std::vector<JXLONG> selectors;
    } inqs[] = {{"3", {JXIA_CURRENT_Q_DEPTH, 0, 0}}, {"1", {JXIA_CURRENT_Q_DEPTH}}};
    ex.ShowPage("JXINQ");
    ASSERT_TRUE(ex.SelectOnly(1268, {"JXIA_CURRENT_Q_DEPTH"}));
    for (const auto& q : inqs) {
        SCOPED_TRACE(q.count);
        Seen = Handed();
        ex.SetText(1269, q.count);
        ASSERT_TRUE(ex.Issue(1008));
        EXPECT_EQ(ex.CompletionCode(1008), "2");
        EXPECT_EQ(Seen.selectors, q.selectors);
    }
    ApiExServerApi = real;
    DestroyWindow(window);
    winharness::PumpMessages();
}

// A get shows the descriptor it received in the lists of the descriptor's option words: the
// report options of each message as it comes, whether or not the get begins a unit of work.
TEST_F(ApiExWindow, AGetShowsTheReportOptionsOfEachMessageItReceives) {
    const JXLONG reports[] = {0x1000 | 0x1000000, 0, 0x1000000};
    for (JXLONG report : reports) {
        JXOD od = JXOD_DEFAULT;
        memset(od.ObjectName, 0, 48);
        memcpy(od.ObjectName, "APX.WAIT", 8);
        JXMD md = JXMD_DEFAULT;
        md.Report = report;
        JXPMO pmo = JXPMO_DEFAULT;
        pmo.Options = 0x4;
        JXLONG cc, rc;
        lib_.api.JXPUT1(hconn_, &od, &md, &pmo, 4, "data", &cc, &rc);
        ASSERT_EQ(cc, 0);
    }
    HWND window = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenWindow(&window, {"JXOO_INPUT_SHARED"}));
    Exerciser ex(GetCurrentProcessId(), window);
    ex.ShowPage("JXGET");
    ex.SetText(1124, "100");
    const struct {
        const char* option; // the get's syncpoint option
        std::vector<std::string> selected;
        bool work; // JXCMIT offered afterwards
    } gets[] = {
        {"JXGMO_NO_SYNCPOINT", {"JXRO_EXCEPTION", "JXRO_COA"}, false},
        {"JXGMO_SYNCPOINT", {}, true},
        {"JXGMO_NO_SYNCPOINT", {"JXRO_EXCEPTION"}, true},
    };
    for (const auto& g : gets) {
        SCOPED_TRACE(g.option);
        ASSERT_TRUE(ex.SelectOnly(3895, {g.option}));
        // The descriptor of the last message would match only that message again.
        SendMessageA(window, WM_COMMAND, MAKEWPARAM(1180 + 2676, BN_CLICKED),
                     reinterpret_cast<LPARAM>(ex.Control(1180 + 2676)));
        ASSERT_TRUE(ex.Issue(1007));
        ASSERT_EQ(ex.CompletionCode(1007), "0") << ex.Reason(1007);
        std::vector<std::string> selected;
        for (const std::string& name : ex.Selected(3860))
            if (name == "JXRO_COA" || name == "JXRO_EXCEPTION") selected.push_back(name);
        EXPECT_EQ(selected, g.selected);
        if (g.selected.empty()) {
            EXPECT_EQ(ex.Selected(3860), std::vector<std::string>());
        }
        std::vector<std::string> pages = ex.Pages();
        EXPECT_EQ(std::find(pages.begin(), pages.end(), "JXCMIT") != pages.end(), g.work);
        // The get options the page asked for stay selected.
        EXPECT_EQ(ex.Selected(3895), std::vector<std::string>{g.option});
    }
    DestroyWindow(window);
    winharness::PumpMessages();
}

} // namespace
