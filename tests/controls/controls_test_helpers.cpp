// Helpers for the controls' window tests.
#include "controls_test_helpers.h"

#include "listctl.h"

#include <chrono>

namespace ctltest {

namespace {

struct Search {
    const char* title;
    HWND found;
};

BOOL CALLBACK FindBox(HWND window, LPARAM lParam) {
    auto* s = reinterpret_cast<Search*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != GetCurrentProcessId() || !IsWindowVisible(window)) return TRUE;
    char cls[32] = {}, title[256] = {};
    GetClassNameA(window, cls, sizeof(cls));
    GetWindowTextA(window, title, sizeof(title));
    if (strcmp(cls, "#32770") == 0 && strcmp(title, s->title) == 0) {
        s->found = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK CollectText(HWND child, LPARAM lParam) {
    auto* text = reinterpret_cast<std::string*>(lParam);
    char cls[32] = {}, t[1024] = {};
    GetClassNameA(child, cls, sizeof(cls));
    if (lstrcmpiA(cls, "Static") != 0) return TRUE;
    if (GetWindowTextA(child, t, sizeof(t)) > 0) {
        if (!text->empty()) *text += "\n";
        *text += t;
    }
    return TRUE;
}

} // namespace

BoxAnswer::BoxAnswer(const char* title, int button) : title_(title), button_(button) {
    thread_ = std::thread([this] { Run(); });
}

BoxAnswer::~BoxAnswer() { Wait(); }

void BoxAnswer::Run() {
    // Keeps answering until the call that showed the box has returned: a busy machine may
    // show the box late, or take the first answer before the box is ready for it.
    HWND last = nullptr;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (!stop_ && std::chrono::steady_clock::now() < deadline) {
        Search s = {title_.c_str(), nullptr};
        EnumWindows(FindBox, reinterpret_cast<LPARAM>(&s));
        if (s.found) {
            if (s.found != last) {
                std::string text;
                EnumChildWindows(s.found, CollectText, reinterpret_cast<LPARAM>(&text));
                if (!done_) text_ = text;
                last = s.found;
            }
            PostMessageA(s.found, WM_COMMAND, MAKEWPARAM(button_, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(s.found, button_)));
            done_ = true;
            Sleep(500);
            continue;
        }
        Sleep(20);
    }
}

bool BoxAnswer::Wait() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return done_;
}

std::string BoxAnswer::text() const {
    return text_;
}

MemoryPicture::MemoryPicture(int width, int height, COLORREF fill) {
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    bitmap = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
    old = SelectObject(dc, bitmap);
    HBRUSH brush = CreateSolidBrush(fill);
    RECT all = {0, 0, width, height};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
}

MemoryPicture::~MemoryPicture() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

COLORREF PixelAt(HWND window, int x, int y) {
    // The screen shows the window only where no other window lies over it: tests running at
    // the same time put theirs in the same place. Bring it to the top and read the pixel while
    // the window is the one at that point.
    POINT pt = {x, y};
    ClientToScreen(window, &pt);
    for (int attempt = 0; attempt < 50; attempt++) {
        SetWindowPos(GetAncestor(window, GA_ROOT), HWND_TOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        winharness::PumpMessages();
        if (WindowFromPoint(pt) != window) {
            Sleep(20);
            continue;
        }
        HDC dc = GetDC(window);
        COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(window, dc);
        if (WindowFromPoint(pt) == window) return c;
    }
    return CLR_INVALID;
}

bool MoveCursorTo(int x, int y) {
    // The display reports a warped pointer late: set it until two readings agree with it.
    int agreed = 0;
    for (int i = 0; i < 50 && agreed < 2; i++) {
        SetCursorPos(x, y);
        Sleep(20);
        winharness::PumpMessages();
        POINT pt;
        GetCursorPos(&pt);
        agreed = pt.x == x && pt.y == y ? agreed + 1 : 0;
    }
    return agreed >= 2;
}

SCROLLINFO ScrollInfo(HWND window, int bar) {
    SCROLLINFO si = {};
    si.cbSize = sizeof(si);
    si.fMask = SIF_ALL;
    GetScrollInfo(window, bar, &si);
    return si;
}

RECT RectInParent(HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void RegisterLists() {
    RegisterListControls(GetModuleHandleA(nullptr));
}

bool RecordListNote(std::vector<Seen>& seen, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case UM_LB_SCROLLNEED:
    case UM_STEP_NEXT:
    case UM_STEP_PREV:
    case UM_LB_SELCHANGE:
        seen.push_back({message, wParam, lParam});
        return true;
    default:
        return false;
    }
}

} // namespace ctltest
