// Window test helpers.
#include "winharness.h"

namespace winharness {

void PumpMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

bool PumpUntil(const std::function<bool()>& done, DWORD ms) {
    DWORD start = GetTickCount();
    for (;;) {
        PumpMessages();
        if (done && done()) return true;
        if (GetTickCount() - start >= ms) return done ? done() : true;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

namespace {
const char* const HostClass = "TARVO_TEST_HOST";
}

HostWindow::HostWindow(int width, int height) {
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = HostClass;
        wc.cbWndExtra = sizeof(LONG_PTR);
        registered = RegisterClassA(&wc) != 0;
    }
    hwnd_ = CreateWindowA(HostClass, "test host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                          20, 20, width, height, nullptr, nullptr, GetModuleHandleA(nullptr),
                          this);
    if (hwnd_) {
        ShowWindow(hwnd_, SW_SHOW);
        UpdateWindow(hwnd_);
        PumpMessages();
    }
}

HostWindow::~HostWindow() {
    if (hwnd_) DestroyWindow(hwnd_);
    PumpMessages();
}

LRESULT CALLBACK HostWindow::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    auto* self = reinterpret_cast<HostWindow*>(GetWindowLongPtrA(hwnd, 0));
    if (self) {
        LRESULT result = 0;
        if (self->hook && self->hook(message, wParam, lParam, &result)) return result;
        if (message == WM_COMMAND)
            self->notifications_.push_back({message, wParam, lParam, HIWORD(wParam)});
        else if (message == WM_NOTIFY)
            self->notifications_.push_back(
                {message, wParam, lParam, reinterpret_cast<NMHDR*>(lParam)->code});
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

} // namespace winharness
