// The debug window: a message dumped from another thread while the GUI thread holds lock 5
// arrives without either waiting for the other, with its header; the switches' status lines.
#include <gtest/gtest.h>

#include <atomic>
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

} // namespace
