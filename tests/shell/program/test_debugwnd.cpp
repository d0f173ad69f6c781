// The debug window: a message dumped from another thread while the GUI thread holds lock 5
// arrives without either waiting for the other, with its header; the switches' status lines.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "csmem.h"
#include "shell.h"
#include "shellres.h"
#include "shelltest.h"
#include "winharness.h"

namespace {

std::string DebugText() {
    HWND edit = GetDlgItem(DebugWindow, RES_DEBUG_EDIT);
    std::string text(static_cast<size_t>(GetWindowTextLengthA(edit)) + 1, '\0');
    GetWindowTextA(edit, text.data(), static_cast<int>(text.size()));
    text.resize(strlen(text.c_str()));
    return text;
}

// A main window that hands the debug lines to the debug window, as the program's does.
LRESULT CALLBACK LinesProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == UM_DEBUG_LINES) {
        DebugTakeLines(reinterpret_cast<char*>(lParam));
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST(DebugWindow, AMessageFromAnotherThreadNeverWaitsForTheGuiUnderLock5) {
    MainWindow = winharness::MessageWindow("ShellTestDebugLines", LinesProc);
    GuiThreadId = GetCurrentThreadId();
    ShowDebugWindow();
    ASSERT_NE(DebugWindow, nullptr);
    EXPECT_NE(DebugText().find("Debugging Started"), std::string::npos);
    EXPECT_NE(DebugText().find("Debug Msgs(yes] HTTP[yes] File[]"), std::string::npos);

    // A reply reader holds lock 5 while it dumps a message; the GUI thread then waits for
    // lock 5 (as it does to append a pending request) without handling messages. Were the
    // dump to wait for the GUI thread under the lock, neither would ever go on.
    std::atomic<bool> holding{false}, done{false};
    std::thread reader([&] {
        CSLock(CS_LOCK_REPLIES);
        holding = true;
        JXMD md;
        memset(&md, 0, sizeof(md));
        memcpy(md.Format, "JXADMIN ", 8);
        const char data[4] = {0, 0, 0, 0};
        DebugShowMessage(nullptr, 0, &md, data, sizeof(data));
        CSUnlock(CS_LOCK_REPLIES);
        done = true;
    });
    while (!holding)
        SwitchToThread();
    CSLock(CS_LOCK_REPLIES);
    CSUnlock(CS_LOCK_REPLIES);
    reader.join();
    EXPECT_TRUE(done);
    ASSERT_TRUE(winharness::PumpUntil(
        [] { return DebugText().find("********** < <Unknown> **********") != std::string::npos; }));

    DebugStatusLine('m');
    DebugStatusLine('m');
    std::string text = DebugText();
    size_t no = text.find("Debug Msgs(no] HTTP[yes] File[]");
    ASSERT_NE(no, std::string::npos);
    EXPECT_NE(text.find("Debug Msgs(yes] HTTP[yes] File[]", no), std::string::npos);
    SendMessageA(DebugWindow, WM_CLOSE, 0, 0);
    EXPECT_EQ(DebugWindow, nullptr);
    DestroyWindow(MainWindow);
    MainWindow = nullptr;
}

// Counts what the debug window's edit control is asked to replace.
struct ReplaceCount {
    HWND edit = nullptr;
    int appends = 0, trims = 0;
};
ReplaceCount* Replaces = nullptr;

LRESULT CALLBACK CountReplaces(int code, WPARAM wParam, LPARAM lParam) {
    auto* m = reinterpret_cast<CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && Replaces && m->hwnd == Replaces->edit &&
        m->message == EM_REPLACESEL) {
        if (*reinterpret_cast<const char*>(m->lParam))
            Replaces->appends++;
        else
            Replaces->trims++;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// A refresh's worth of traffic from another thread (thousands of lines) is added in a few
// batches, not one replacement per line (each makes the control lay out all its text again);
// the oldest text goes in whole lines and in blocks, and the window keeps at most 2000 lines
// below its limit, ending with the newest line.
TEST(DebugWindow, ABurstOfLinesIsAddedInBatchesAndTrimmedInBlocks) {
    MainWindow = winharness::MessageWindow("ShellTestDebugLines", LinesProc);
    GuiThreadId = GetCurrentThreadId();
    ShowDebugWindow();
    ASSERT_NE(DebugWindow, nullptr);
    ReplaceCount count;
    count.edit = GetDlgItem(DebugWindow, RES_DEBUG_EDIT);
    Replaces = &count;
    HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, CountReplaces, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);

    constexpr int LINES = 4000;
    auto lineText = [](int i) {
        char t[80];
        snprintf(t, sizeof(t), "line %5d of a formatted reply: parameter 2016 value APP.QUEUE", i);
        return std::string(t);
    };
    std::thread reader([&] {
        for (int i = 0; i < LINES; ++i)
            DebugAddLine(lineText(i).c_str());
    });
    reader.join();
    std::string last = lineText(LINES - 1);
    ASSERT_TRUE(winharness::PumpUntil([&] {
        std::string t = DebugText();
        return t.size() >= last.size() + 2 &&
               t.compare(t.size() - last.size() - 2, last.size(), last) == 0;
    }));
    UnhookWindowsHookEx(hook);
    Replaces = nullptr;

    EXPECT_LE(count.appends, 40) << "batches, not one replacement per line";
    std::string text = DebugText();
    EXPECT_LE(count.trims, static_cast<int>(LINES * (last.size() + 2) / 15000) + 1)
        << "the oldest text goes in blocks";
    EXPECT_LE(text.size(), 99000u);
    LRESULT held = SendMessageA(count.edit, EM_GETLINECOUNT, 0, 0) - 1;
    EXPECT_LE(held, 2000);
    EXPECT_GT(held, 1000);
    // Whole lines, in order, up to the newest.
    int first = -1;
    ASSERT_EQ(sscanf(text.c_str(), "line %d of", &first), 1) << text.substr(0, 80);
    EXPECT_EQ(text.substr(0, lineText(first).size()), lineText(first));
    EXPECT_EQ(first + held, LINES);

    SendMessageA(DebugWindow, WM_CLOSE, 0, 0);
    DestroyWindow(MainWindow);
    MainWindow = nullptr;
}

} // namespace
