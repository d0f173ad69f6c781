// The window path itself: a registered class, a real window, a message and its answer.
#include "winharness.h"

#include <gtest/gtest.h>

namespace {

// Checks the window helpers against real windows. The first test sends messages straight to a
// small echo class, then posts one to the host window and pumps until the host's hook has seen it.
// The second lets a spied child and its host write into one log, told apart by their tags, and
// compares that log with tables that should match and tables that should not.
constexpr UINT UM_TEST_ECHO = WM_USER + 1;

LRESULT CALLBACK EchoProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == UM_TEST_ECHO) return static_cast<LRESULT>(wParam * 2 + lParam);
    if (message == WM_SETTEXT) InvalidateRect(hwnd, nullptr, TRUE);
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

TEST(WindowHarness, RegisteredClassAnswersItsMessages) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = EchoProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "TARVO_TEST_ECHO";
    ASSERT_NE(RegisterClassA(&wc), 0);

    winharness::HostWindow host;
    ASSERT_NE(host.hwnd(), nullptr);
    HWND echo = CreateWindowA("TARVO_TEST_ECHO", "echo", WS_CHILD | WS_VISIBLE, 10, 10, 100, 30,
                              host.hwnd(), reinterpret_cast<HMENU>(101), GetModuleHandleA(nullptr),
                              nullptr);
    ASSERT_NE(echo, nullptr);
    // 20 * 2 + 2 gives 42, so both parameters have reached EchoProc and its answer has come back.
    EXPECT_EQ(SendMessageA(echo, UM_TEST_ECHO, 20, 2), 42);

    SendMessageA(echo, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("changed"));
    char text[32] = {};
    GetWindowTextA(echo, text, sizeof(text));
    EXPECT_STREQ(text, "changed");

    // A posted message arrives through the message loop.
    bool seen = false;
    host.hook = [&](UINT message, WPARAM, LPARAM, LRESULT*) {
        if (message == UM_TEST_ECHO) seen = true;
        // False leaves the message to the host's usual handling; the hook just watches.
        return false;
    };
    PostMessageA(host.hwnd(), UM_TEST_ECHO, 0, 0);
    EXPECT_TRUE(winharness::PumpUntil([&] { return seen; }));

    RECT rc;
    GetClientRect(echo, &rc);
    EXPECT_EQ(rc.right - rc.left, 100);
    EXPECT_EQ(rc.bottom - rc.top, 30);
    DestroyWindow(echo);
}

using winharness::AnyTag;
using winharness::Expect;
using winharness::LParam;
using winharness::Optional;
using winharness::WParam;

TEST(WindowHarness, MessageSequencesAreComparedWithTables) {
    winharness::HostWindow host;
    ASSERT_NE(host.hwnd(), nullptr);
    HWND child = CreateWindowA("STATIC", "child", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, host.hwnd(),
                               reinterpret_cast<HMENU>(7), GetModuleHandleA(nullptr), nullptr);
    winharness::MessageSpy spy(child, host.log(), 1);
    // Creating the child may already have logged messages at the host, and the tables below start
    // at WM_SETTEXT.
    host.log().clear();
    SendMessageA(child, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("x"));
    SendMessageA(host.hwnd(), WM_COMMAND, MAKEWPARAM(7, 3), reinterpret_cast<LPARAM>(child));

    // The WM_USER + 9 row is optional and matches nothing here, so the comparison passes over it
    // and WM_COMMAND still meets its own row.
    const Expect sequence[] = {
        {WM_SETTEXT, 0, 0, 0, 1},
        {WM_USER + 9, Optional, 0, 0, 0},
        {WM_COMMAND, WParam | LParam, MAKEWPARAM(7, 3), reinterpret_cast<LPARAM>(child), 0},
        {0, 0, 0, 0, 0},
    };
    EXPECT_TRUE(winharness::SameSequence(host.log(), sequence));

    const Expect wrongOrder[] = {
        {WM_COMMAND, AnyTag, 0, 0, 0},
        {WM_SETTEXT, AnyTag, 0, 0, 0},
        {0, 0, 0, 0, 0},
    };
    EXPECT_FALSE(winharness::SameSequence(host.log(), wrongOrder));
    // The second row fails on its wParam: the high word sent was 3, not 4.
    const Expect wrongWord[] = {
        {WM_SETTEXT, 0, 0, 0, 1},
        {WM_COMMAND, WParam, MAKEWPARAM(7, 4), 0, 0},
        {0, 0, 0, 0, 0},
    };
    EXPECT_FALSE(winharness::SameSequence(host.log(), wrongWord));
    const Expect commandsOnly[] = {
        {WM_COMMAND, 0, 0, 0, 0},
        {0, 0, 0, 0, 0},
    };
    EXPECT_TRUE(winharness::SameSequenceOf(host.log(), commandsOnly));
    EXPECT_FALSE(winharness::SameSequence(host.log(), commandsOnly)); // WM_SETTEXT is extra

    // The spy lets go of a window that is destroyed under it.
    DestroyWindow(child);
    // The spy logs the message before it detaches, and the host is still alive, so the count is
    // one.
    EXPECT_EQ(host.log().count(WM_NCDESTROY), 1u);
}

} // namespace
