// Benchmark of the debug window: what a refresh of a list of queues writes into it (each
// queue's reply dumped field by field, some 2,300 lines) from a reader thread, into a window
// that already holds all the text it keeps (the state of a session that has been running a
// while), until the window shows the last line; against the same lines added one replacement
// per line, each trimming the oldest line, which makes the control lay out its whole text
// again every time (measured on the first lines and counted for all: it takes minutes).
// DEBUG_BENCH_QUEUES changes the number of queues (default 32).
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "benchratio.h"
#include "shell.h"
#include "shellres.h"

namespace {

using Clock = std::chrono::steady_clock;

double Millis(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// A main window that hands the debug lines to the debug window, as the program's does.
LRESULT CALLBACK LinesProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == UM_DEBUG_LINES) {
        DebugTakeLines(reinterpret_cast<char*>(lParam));
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND Edit() { return GetDlgItem(DebugWindow, RES_DEBUG_EDIT); }

std::string Tail(size_t n) {
    HWND edit = Edit();
    std::string text(static_cast<size_t>(GetWindowTextLengthA(edit)) + 1, '\0');
    GetWindowTextA(edit, text.data(), static_cast<int>(text.size()));
    text.resize(strlen(text.c_str()));
    return text.size() > n ? text.substr(text.size() - n) : text;
}

void Pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

// The lines one queue's reply gives: a header and one line per parameter.
std::vector<std::string> RefreshLines(int queues, int round) {
    std::vector<std::string> lines;
    char t[160];
    for (int q = 0; q < queues; ++q) {
        snprintf(t, sizeof(t), "********** < QM1 round %d reply %d of %d **********", round, q + 1,
                 queues);
        lines.push_back(t);
        for (int p = 0; p < 70; ++p) {
            snprintf(t, sizeof(t), "  %4d  Parameter %4d  Type 3  Value APP.QUEUE.%04d.%02d", p,
                     2000 + p, q, p);
            lines.push_back(t);
        }
    }
    return lines;
}

// Fills the window to what it keeps, through the program's own path.
void Fill() {
    std::vector<std::string> lines = RefreshLines(40, 0);
    for (const std::string& l : lines)
        DebugAddLine(l.c_str());
}

// The program: the lines come from another thread, the GUI thread takes them as they come.
double ThroughTheWindow(const std::vector<std::string>& lines) {
    const std::string last = lines.back() + "\r\n";
    Clock::time_point start = Clock::now();
    std::thread reader([&] {
        for (const std::string& l : lines)
            DebugAddLine(l.c_str());
    });
    while (Tail(last.size()) != last) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        Pump();
    }
    reader.join();
    return Millis(start);
}

// One replacement per line at the end of the text, the oldest line cut first when full.
double OneReplacementPerLine(const std::vector<std::string>& lines) {
    HWND edit = Edit();
    Clock::time_point start = Clock::now();
    for (const std::string& l : lines) {
        std::string text = l + "\r\n";
        int length = GetWindowTextLengthA(edit);
        if (length + static_cast<int>(text.size()) > 99000) {
            LRESULT next = SendMessageA(edit, EM_LINEINDEX, 1, 0);
            SendMessageA(edit, EM_SETSEL, 0, next);
            SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(""));
            length = GetWindowTextLengthA(edit);
        }
        SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(length), length);
        SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
        Pump();
    }
    return Millis(start);
}

} // namespace

int main() {
    int queues = 32;
    if (const char* n = getenv("DEBUG_BENCH_QUEUES")) queues = atoi(n) > 0 ? atoi(n) : queues;
    MainWindow = nullptr;
    WNDCLASSA wc = {};
    wc.lpfnWndProc = LinesProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "DebugBenchLines";
    RegisterClassA(&wc);
    MainWindow = CreateWindowA(wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               wc.hInstance, nullptr);
    GuiThreadId = GetCurrentThreadId();
    ShowDebugWindow();
    if (!MainWindow || !DebugWindow) {
        fprintf(stderr, "debugwnd_bench: the debug window did not open\n");
        return 1;
    }
    Fill();
    Pump();
    constexpr int ROUNDS = 3;
    constexpr size_t SAMPLE_LINES = 60;
    double batched = 0, slowest = 0, perLine = 0;
    size_t count = 0;
    for (int r = 1; r <= ROUNDS; ++r) {
        std::vector<std::string> lines = RefreshLines(queues, r);
        count = lines.size();
        double ms = ThroughTheWindow(lines);
        batched += ms;
        if (ms > slowest) slowest = ms;
    }
    // A line at a time costs the same for every line once the window is full: measured on the
    // first lines of a refresh and counted for all of them.
    std::vector<std::string> sample = RefreshLines(queues, ROUNDS + 1);
    sample.resize(SAMPLE_LINES < sample.size() ? SAMPLE_LINES : sample.size());
    perLine = OneReplacementPerLine(sample) * static_cast<double>(count) /
              static_cast<double>(sample.size());
    printf("debug window, a refresh of %d queues (%zu lines) into a full window:\n", queues, count);
    printf("  in batches (the program): %9.1f ms, the slowest %.1f ms (goal: under 1000 ms)\n",
           batched / ROUNDS, slowest);
    printf("  one replacement per line: %9.1f ms (%zu lines measured)\n", perLine,
           sample.size());
    printf("  ratio one-per-line / batched: %.1f\n", batched > 0 ? perLine * ROUNDS / batched : 0.0);
    char name[160];
    snprintf(name, sizeof(name),
             "the slowest refresh of %d queues into a full debug window, against one second",
             queues);
    PrintRatio(name, slowest / 1000, BenchGoal::AtMost, 1);
    PrintRatio("a debug window refresh written one replacement a line, against in batches",
               batched > 0 ? perLine * ROUNDS / batched : 0.0);
    SendMessageA(DebugWindow, WM_CLOSE, 0, 0);
    DestroyWindow(MainWindow);
    return 0;
}
