// The exerciser's two costs, each as a ratio:
//  - 2,000 puts of 1 KB through an exerciser window's own path (the page gathered into a
//    request, the worker's call, the result posted back, its handler and the refresh of the
//    window's fields), against 2,000 JXPUT calls made directly through "jxm.dll" to the same
//    queue manager. Goal: at most 3.
//  - a paint of the buffer view of a 4 MB message scrolled to its last page, against one quiet
//    formatting pass over the message. Goal: at most 1.2.
// Each side runs several rounds and keeps its best time (the machine is shared).
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "apiex.h"
#include "apiexint.h"
#include "benchratio.h"
#include "benchutil.h"
#include "csmem.h"
#include "exerciser.h"
#include "fapparse.h"
#include "jxstruct.h"
#include "jxtwin.h"
#include "winharness.h"

namespace {

constexpr int kPuts = 2000;
constexpr int kRounds = 3;
constexpr int kPaints = 30;
constexpr int32_t kMessage = 4 * 1024 * 1024;

bool Fail(const char* what) {
    fprintf(stderr, "apiex_bench: %s\n", what);
    return false;
}

// The direct side: JXPUT after JXPUT on an open queue.
double DirectPuts(JxtLibrary& lib, JXHCONN hconn, const std::string& data) {
    JXOD od = JXOD_DEFAULT;
    memset(od.ObjectName, 0, 48);
    memcpy(od.ObjectName, "BENCH.Q", 7);
    JXHOBJ hobj = -1;
    JXLONG cc, rc;
    lib.api.JXOPEN(hconn, &od, 0x10, &hobj, &cc, &rc);
    if (cc) return -1;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kPuts; i++) {
        JXMD md = JXMD_DEFAULT;
        JXPMO pmo = JXPMO_DEFAULT;
        pmo.Options = 0x4;
        lib.api.JXPUT(hconn, hobj, &md, &pmo, static_cast<JXLONG>(data.size()), data.data(), &cc,
                      &rc);
        if (cc) return -1;
    }
    double seconds = Seconds(start);
    lib.api.JXCLOSE(hconn, &hobj, 0, &cc, &rc);
    return seconds;
}

// The window's side: the PUT page's Issue button tells its window it was pressed (as the
// button does) after each result is shown.
double WindowPuts(Exerciser& ex) {
    ex.ShowPage("JXPUT");
    HWND button = ex.Control(1010), cc = ex.Control(1237);
    ApiExState* state = ApiExStateOf(ex.Window());
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kPuts; i++) {
        uint32_t shown = state->resultsShown;
        SendMessageA(ex.Window(), WM_COMMAND, MAKEWPARAM(1010, BN_CLICKED),
                     reinterpret_cast<LPARAM>(button));
        if (!winharness::PumpUntil([&] { return state->resultsShown != shown; }, 30000))
            return -1;
        char text[16] = "";
        GetWindowTextA(cc, text, sizeof(text));
        if (strcmp(text, "0") != 0) return -1;
    }
    return Seconds(start);
}

bool MeasurePuts() {
    JxtWinQmgr qm;
    if (!qm.Start("QMB")) return Fail(qm.Error().c_str());
    SetEnvironmentVariableA("JX_DATA_DIR", qm.WinDir().c_str());
    std::string dlls = JxtWinPath(JXT_DLL_DIR);
    SetEnvironmentVariableA("JXM_DLL_PATH", dlls.c_str());
    SetEnvironmentVariableA("JXIC_DLL_PATH", dlls.c_str());
    if (!qm.Admin("script", {"DEFINE QLOCAL(BENCH.Q) MAXDEPTH(999999999)"}))
        return Fail("the queue could not be defined");
    JxtLibrary lib;
    JXHCONN hconn = -1;
    JXLONG cc, rc;
    if (!lib.Load("jxm.dll")) return Fail("jxm.dll could not be loaded");
    lib.api.JXCONN("QMB", &hconn, &cc, &rc);
    if (cc) return Fail("no connection");
    std::string data(1024, 'x');

    RECT r = {0, 0, 700, 700};
    HWND window = ApiExCreateWindow(GetModuleHandleA(nullptr), &r);
    if (!window || !winharness::PumpUntil([&] { return IsWindowVisible(window) != FALSE; }, 30000))
        return Fail("no exerciser window");
    Exerciser ex(GetCurrentProcessId(), window);
    ex.SetText(1116, "QMB");
    if (!ex.Issue(1005) || ex.CompletionCode(1005) != "0") return Fail("the window's connect");
    ex.SetText(5154, "BENCH.Q");
    ex.SelectOnly(1129, {"JXOO_OUTPUT"});
    if (!ex.Issue(1009) || ex.CompletionCode(1009) != "0") return Fail("the window's open");
    ex.SelectOnly(2583, {"JXPMO_NO_SYNCPOINT"});
    ex.SetText(1236, data);
    ex.SetText(1235, "1024");

    double direct = 1e9, through = 1e9;
    for (int round = 0; round < kRounds; round++) {
        // Both sides put to a queue of the same depth.
        qm.Admin("script", {"CLEAR QLOCAL(BENCH.Q)"});
        double d = DirectPuts(lib, hconn, data);
        qm.Admin("script", {"CLEAR QLOCAL(BENCH.Q)"});
        double w = WindowPuts(ex);
        if (d < 0 || w < 0) return Fail("a put failed");
        direct = std::min(direct, d);
        through = std::min(through, w);
    }
    printf("2,000 puts of 1 KB through the exerciser window: %.3f s; directly: %.3f s; "
           "ratio %.2f (goal: at most 3)\n",
           through, direct, through / direct);
    PrintRatio("2,000 puts of 1 KB through an exerciser window, against the same JXPUT calls "
               "made directly",
               through / direct, BenchGoal::AtMost, 3);
    DestroyWindow(window);
    lib.api.JXDISC(&hconn, &cc, &rc);
    qm.Stop();
    return true;
}

int CountLine(void* user, FAPLineInfo*, const char*, int) {
    ++*static_cast<int*>(user);
    return FAP_GO_ON;
}

bool MeasurePaint() {
    RECT r = {0, 0, 700, 700};
    HWND window = ApiExCreateWindow(GetModuleHandleA(nullptr), &r);
    if (!window || !winharness::PumpUntil([&] { return IsWindowVisible(window) != FALSE; }, 30000))
        return Fail("no exerciser window");
    ApiExState* state = ApiExStateOf(window);
    Exerciser ex(GetCurrentProcessId(), window);
    ex.Check(151, true); // every page, so that the get page's buffer can be shown
    winharness::PumpMessages();
    ex.ShowPage("JXGET");
    ex.ShowTab(1404, "Buffer");
    winharness::PumpMessages();
    HWND view = state ? state->bufferWindow : nullptr;
    if (!view) return Fail("no buffer view");
    auto* data = static_cast<uint8_t*>(CSGetMem(kMessage));
    if (!data) return Fail("no storage for the message");
    for (int32_t i = 0; i < kMessage; i++)
        data[i] = static_cast<uint8_t>('A' + i % 26);
    state->view.md = JXMD_DEFAULT_V2;
    memcpy(state->view.md.Format, "JXSTR   ", 8);
    SendMessageA(view, UM_APIEX_SETBUFFER, reinterpret_cast<WPARAM>(data), kMessage);
    SendMessageA(view, WM_VSCROLL, SB_BOTTOM, 0);
    winharness::PumpMessages();
    double paint = 1e9, quiet = 1e9;
    int lines = 0;
    for (int round = 0; round < kPaints; round++) {
        auto start = std::chrono::steady_clock::now();
        RedrawWindow(view, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        paint = std::min(paint, Seconds(start));
        lines = 0;
        start = std::chrono::steady_clock::now();
        ApiExFormatBuffer(&state->view, false, 3 | FAPO_FOLDED, CountLine, &lines);
        quiet = std::min(quiet, Seconds(start));
    }
    printf("a paint of the buffer view of a 4 MB message at its last page (%d lines, top line "
           "%d): %.1f ms; one quiet formatting pass: %.1f ms; ratio %.2f (goal: at most 1.2)\n",
           lines, state->view.topLine, paint * 1000, quiet * 1000, paint / quiet);
    PrintRatio("a paint of the exerciser's buffer view of a 4 MB message at its last page, "
               "against one quiet formatting pass",
               paint / quiet, BenchGoal::AtMost, 1.2);
    DestroyWindow(window);
    return true;
}

} // namespace

int main() {
    bool ok = MeasurePuts();
    ok = MeasurePaint() && ok;
    return ok ? 0 : 1;
}
