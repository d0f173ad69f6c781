// Placing windows near the mouse cursor and inside a monitor's work area, and spreading a row
// of buttons over a width.
#include "winutil.h"

#include <algorithm>
#include <cstdlib>

namespace {

// "po2": fit windows into the whole screen rather than into one monitor's area.
constexpr uint32_t WUxPo2SingleArea = 0x80000;

void WUxDesktopWorkArea(RECT* area) {
    if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, area, 0) ||
        (area->right == 0 && area->bottom == 0)) {
        area->left = area->top = 0;
        area->right = GetSystemMetrics(SM_CXSCREEN);
        area->bottom = GetSystemMetrics(SM_CYSCREEN);
    }
}

// The work area a box belongs in, as ClampToMonitor chooses it.
RECT WUxAreaOf(const WindowBox* box) {
    const CSScreenMetrics& m = ScreenMetrics;
    RECT area;
    if (m.monitorCount == 0) {
        WUxDesktopWorkArea(&area); // the shell has not measured the screen yet
    } else if (m.monitorCount < 2 || (AppOptions.po2 & WUxPo2SingleArea)) {
        area = m.virtualScreen;
    } else {
        bool second = RectOverlapArea(box, &m.second) >= RectOverlapArea(box, &m.primary);
        area = second ? m.second : m.primary;
    }
    return area;
}

} // namespace

void GetWindowBox(HWND window, WindowBox* box) {
    RECT r = {};
    GetWindowRect(window, &r);
    *box = {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

void FitRectToArea(const RECT* area, WindowBox* box, bool position, bool size) {
    int w = area->right - area->left, h = area->bottom - area->top;
    if (size) {
        if (box->cx == 0) box->cx = w / 3;
        if (box->cy == 0) box->cy = h / 3;
        if (box->cx < w / 10) box->cx = w / 2;
        if (box->cy < h / 10) box->cy = h / 2;
        if (box->cx > w) box->cx = w;
        if (box->cy > h) box->cy = h;
    }
    if (position) {
        // In 64 bits: a remembered placement may lie at the ends of the numbers.
        auto fit = [](int* at, int extent, LONG end) {
            if (int64_t(*at) + extent <= end) return;
            int64_t moved = int64_t(end) - extent;
            *at = static_cast<int>(moved < INT32_MIN ? INT32_MIN : moved);
        };
        fit(&box->x, box->cx, area->right);
        fit(&box->y, box->cy, area->bottom);
        if (box->x < area->left) box->x = area->left;
        if (box->y < area->top) box->y = area->top;
    }
}

int64_t RectOverlapArea(const WindowBox* box, const RECT* area) {
    if (box->cx == 0 || box->cy == 0) return 0;
    int64_t left = box->x > area->left ? box->x : area->left;
    int64_t top = box->y > area->top ? box->y : area->top;
    int64_t right = static_cast<int64_t>(box->x) + box->cx;
    int64_t bottom = static_cast<int64_t>(box->y) + box->cy;
    if (area->right < right) right = area->right;
    if (area->bottom < bottom) bottom = area->bottom;
    if (right <= left || bottom <= top) return 0;
    return (right - left) * (bottom - top);
}

void ClampToMonitor(WindowBox* box, bool position, bool size) {
    RECT area = WUxAreaOf(box);
    FitRectToArea(&area, box, position, size);
}

void PositionWindow(WindowBox* box, HWND window) {
    ClampToMonitor(box, true, true);
    MoveWindow(window, box->x, box->y, box->cx, box->cy, TRUE);
}

namespace {

struct WUxStanding {
    DWORD process;
    HWND self, owner;
    WindowBox at;
    int step;
    bool taken;
};

// Whether a visible window of the process other than the two has its caption where the box
// would have its own: the box would hide it, or it the box's.
BOOL CALLBACK WUxStandsThere(HWND w, LPARAM lp) {
    auto* s = reinterpret_cast<WUxStanding*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid != s->process || w == s->self || w == s->owner || !IsWindowVisible(w)) return TRUE;
    RECT r;
    if (!GetWindowRect(w, &r) || r.right <= r.left) return TRUE;
    bool rows = r.top < s->at.y + s->step && s->at.y < r.top + s->step;
    bool across = r.left < s->at.x + s->at.cx && s->at.x < r.right;
    if (rows && across) {
        s->taken = true;
        return FALSE;
    }
    return TRUE;
}

} // namespace

void PositionCascaded(int height, int width, HWND window, HWND owner) {
    int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYSIZEFRAME);
    if (step <= 0) step = 24;
    RECT from = {};
    WindowBox box = {0, 0, width, height};
    if (owner && GetWindowRect(owner, &from)) {
        box.x = from.left;
        box.y = from.top;
    } else {
        RECT area = WUxAreaOf(&box);
        box.x = area.left - step;
        box.y = area.top - step;
    }
    RECT area = WUxAreaOf(&box);
    if (box.cx > area.right - area.left) box.cx = area.right - area.left;
    if (box.cy > area.bottom - area.top) box.cy = area.bottom - area.top;
    // Each step down and right of the owner's corner, kept inside the area (near its edges the
    // steps run along them), until no other window of the process has its caption there.
    WUxStanding s = {GetCurrentProcessId(), window, owner, {}, step, false};
    WindowBox at = box;
    for (int k = 1; k <= 32; ++k) {
        at = {box.x + k * step, box.y + k * step, box.cx, box.cy};
        FitRectToArea(&area, &at, true, false);
        s.at = at;
        s.taken = false;
        EnumWindows(WUxStandsThere, reinterpret_cast<LPARAM>(&s));
        if (!s.taken) break;
    }
    SetWindowPos(window, nullptr, at.x, at.y, at.cx, at.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

void PositionAtCursor(int height, int width, HWND window) {
    POINT cursor = {};
    GetCursorPos(&cursor);
    PositionAtPoint(height, width, cursor, window);
}

void PositionAtPoint(int height, int width, POINT at, HWND window) {
    WindowBox box;
    if (height == 0 && width == 0) {
        GetWindowBox(window, &box);
    } else {
        box.cx = width;
        box.cy = height;
    }
    box.x = at.x - box.cx / 2;
    box.y = at.y - box.cy / 2;
    ClampToMonitor(&box, true, true);
    SetWindowPos(window, nullptr, box.x, box.y, box.cx, box.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

void NarrowButtonsToLabels(int width, int count, WindowBox* buttons, const int* least) {
    long long total = 0, room = 0;
    for (int i = 0; i < count; i++) {
        total += buttons[i].cx;
        if (buttons[i].cx > least[i]) room += buttons[i].cx - least[i];
    }
    long long over = total - width;
    if (over <= 0 || room <= 0) return;
    if (over >= room) {
        for (int i = 0; i < count; i++)
            if (buttons[i].cx > least[i]) buttons[i].cx = least[i];
        return;
    }
    // Each gives its share rounded down; the pixels left over come from the first with room.
    long long given = 0;
    for (int i = 0; i < count; i++) {
        if (buttons[i].cx <= least[i]) continue;
        int share = static_cast<int>(over * (buttons[i].cx - least[i]) / room);
        buttons[i].cx -= share;
        given += share;
    }
    for (int i = 0; i < count && given < over; i++)
        if (buttons[i].cx > least[i]) {
            buttons[i].cx--;
            given++;
        }
}

void DistributeButtons(int width, int count, WindowBox* buttons) {
    if (count <= 0) return;
    if (count == 1) {
        buttons[0].x = 0;
        if (buttons[0].cx > width) buttons[0].cx = width;
        return;
    }
    int total = 0;
    for (int i = 0; i < count; i++)
        total += buttons[i].cx;
    if (total < width) {
        int gap = (width - total) / (count - 1), extra = (width - total) % (count - 1);
        int x = 0;
        for (int i = 0; i < count; i++) {
            buttons[i].x = x;
            x += buttons[i].cx + gap + (i < extra ? 1 : 0);
        }
        return;
    }
    int cut = (total - width) / count, extra = (total - width) % count;
    int x = 0;
    for (int i = 0; i < count; i++) {
        buttons[i].cx -= cut + (i < extra ? 1 : 0);
        buttons[i].x = x;
        x += buttons[i].cx;
    }
}

namespace {
constexpr const char* WPX_WAITING_PROMPT = "TarvoWaitingPrompt";
} // namespace

void MarkWaitingPrompt(HWND window) {
    if (window) SetPropA(window, WPX_WAITING_PROMPT, reinterpret_cast<HANDLE>(1));
}

void UnmarkWaitingPrompt(HWND window) {
    if (window) RemovePropA(window, WPX_WAITING_PROMPT);
}

void ShowOpeningWindow(HWND window) {
    // Only while the prompt is the window in front: one the operator has left for another
    // window does not keep what the operator opens next from the front.
    HWND prompt = GetForegroundWindow();
    bool waiting = prompt && prompt != window && GetPropA(prompt, WPX_WAITING_PROMPT) &&
                   GetWindowThreadProcessId(prompt, nullptr) == GetCurrentThreadId();
    if (!waiting) {
        ShowWindow(window, SW_SHOW);
        return;
    }
    SetWindowPos(window, prompt, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}
