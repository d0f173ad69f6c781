// Helpers for dynamic dialog window tests.
#include "ddtest.h"

namespace ddtest {

Dialog::Dialog(DDFieldDef* table, int width, int height) : host_(width, height) {
    // The hook captures this, so the object must stay where it was built. Messages may arrive
    // while DDCreate is still making windows; as long as inst_ is null the hook answers false and
    // the engine is not called.
    host_.hook = [this](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
        return inst_ && DDHostMessage(inst_, host_.hwnd(), message, wParam, lParam, result);
    };
    code_ = DDCreate(host_.hwnd(), table, 1, &inst_);
    winharness::PumpMessages();
}

Dialog::~Dialog() {
    // Unhooked first, so that messages the host gets while the fields go down no longer reach the
    // instance being destroyed.
    host_.hook = nullptr;
    DDDestroy(&inst_);
}

void Dialog::resizeClient(int width, int height) {
    // The wanted client area is grown by the frame: left and top turn negative, so the outer width
    // is right minus left, not right alone.
    RECT rc = {0, 0, width, height};
    AdjustWindowRectEx(&rc, GetWindowLongA(host(), GWL_STYLE), FALSE,
                       GetWindowLongA(host(), GWL_EXSTYLE));
    SetWindowPos(host(), nullptr, 0, 0, rc.right - rc.left, rc.bottom - rc.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    winharness::PumpMessages();
}

RECT RectInParent(HWND hwnd) {
    return RectIn(hwnd, GetParent(hwnd));
}

RECT RectIn(HWND hwnd, HWND ancestor) {
    RECT rc;
    GetWindowRect(hwnd, &rc);
    // Two points, so both corners are mapped in one call; the null window stands for the screen.
    MapWindowPoints(nullptr, ancestor, reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

std::string ClassOf(HWND hwnd) {
    char name[64] = {};
    GetClassNameA(hwnd, name, sizeof(name));
    return name;
}

std::string TextOf(HWND hwnd) {
    char text[256] = {};
    GetWindowTextA(hwnd, text, sizeof(text));
    return text;
}

bool Shown(HWND hwnd) {
    return hwnd && IsWindowVisible(hwnd);
}

namespace {
HHOOK FocusHook = nullptr;
HWND FocusLast = nullptr;

// The window that last received WM_SETFOCUS keeps it for the test, even while another
// process's window is in front and this thread's focus is empty.
LRESULT CALLBACK FollowFocus(int code, WPARAM wParam, LPARAM lParam) {
    auto* msg = reinterpret_cast<CWPSTRUCT*>(lParam);
    // The code is tested before msg is read, as lParam is a CWPSTRUCT only for HC_ACTION.
    if (code == HC_ACTION && msg->message == WM_SETFOCUS) FocusLast = msg->hwnd;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
} // namespace

FocusWatch::FocusWatch() {
    // The focus may already be set when the watch starts, and no WM_SETFOCUS will tell of it.
    FocusLast = GetFocus();
    FocusHook = SetWindowsHookExA(WH_CALLWNDPROC, FollowFocus, nullptr, GetCurrentThreadId());
}

FocusWatch::~FocusWatch() {
    UnhookWindowsHookEx(FocusHook);
    FocusHook = nullptr;
}

HWND FocusWatch::Focused() {
    return FocusHook ? FocusLast : GetFocus();
}

void PressKey(WPARAM key, bool shift) {
    // Sent messages bypass the input queue and leave the key state alone, so Shift is set by hand
    // for handlers that ask for it. The focused window is looked up again for each message, since
    // the key down may have moved the focus.
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(keys);
    SendMessageA(FocusWatch::Focused(), WM_KEYDOWN, key, 1);
    // Nothing passes through TranslateMessage here, so the character message has to be sent too.
    if (key == VK_RETURN || key == VK_TAB || key == VK_SPACE)
        SendMessageA(FocusWatch::Focused(), WM_CHAR,
                     key == VK_RETURN ? '\r'
                     : key == VK_TAB  ? '\t'
                                      : ' ',
                     1);
    SendMessageA(FocusWatch::Focused(), WM_KEYUP, key, 0xC0000001);
    // Shift is released again, or it would still count as held for the next key.
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
}

namespace {
BOOL CALLBACK CountOne(HWND, LPARAM count) {
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}
} // namespace

SIZE TextSize(HWND hwnd, const char* text, HFONT font) {
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
    RECT rc = {0, 0, 0, 0};
    // DT_CALCRECT draws nothing; it extends the empty rectangle from 0,0, so right and bottom are
    // the size.
    DrawTextA(dc, text, -1, &rc, DT_CALCRECT);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return {rc.right, rc.bottom};
}

void Click(HWND hwnd, int x, int y) {
    SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    winharness::PumpMessages();
}

int CountDescendants(HWND hwnd) {
    int n = 0;
    EnumChildWindows(hwnd, CountOne, reinterpret_cast<LPARAM>(&n));
    return n;
}

} // namespace ddtest
