// Helpers for the controls' window tests.
#include "controls_test_helpers.h"

#include "listctl.h"

#include <cstring>

namespace ctltest {

namespace {

// Called for each child window; returning TRUE keeps the enumeration going. Texts "A" and "B" give
// "A", a newline, "B", while a static control without text adds nothing, not even a newline.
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

BoxAnswer* ActiveAnswer = nullptr; // the answer waiting for its box; GUI thread

// This hook type runs after the window procedure has handled the message, so the dialog has
// already processed WM_INITDIALOG when the answer is offered.
LRESULT CALLBACK AfterInitDialog(int code, WPARAM wParam, LPARAM lParam) {
    auto* m = reinterpret_cast<CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && m->message == WM_INITDIALOG && ActiveAnswer)
        ActiveAnswer->Offer(m->hwnd);
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

} // namespace

// There is one active slot: a second answer constructed while the first is pending takes its
// place. The hook covers only the constructing thread, so the box must come up there.
BoxAnswer::BoxAnswer(const char* title, int button) : title_(title), button_(button) {
    ActiveAnswer = this;
    hook_ = SetWindowsHookExA(WH_CALLWNDPROCRET, AfterInitDialog, nullptr, GetCurrentThreadId());
}

BoxAnswer::~BoxAnswer() {
    Wait();
}

void BoxAnswer::Offer(HWND box) {
    // One object answers one box; later boxes with the same title are left alone.
    if (done_) return;
    char cls[32] = {}, title[256] = {};
    GetClassNameA(box, cls, sizeof(cls));
    GetWindowTextA(box, title, sizeof(title));
    if (strcmp(cls, "#32770") != 0 || title_ != title) return;
    // The box has set itself up: its texts are there, and the answer waits in its queue for
    // the modal loop that follows.
    EnumChildWindows(box, CollectText, reinterpret_cast<LPARAM>(&text_));
    // The type bits are masked out first because other style bits share the same value. default_
    // keeps its earlier value if none of these buttons is the default one.
    for (int id : {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO}) {
        HWND b = GetDlgItem(box, id);
        if (b && (GetWindowLongA(b, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) default_ = id;
    }
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(button_, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box, button_)));
    done_ = true;
}

// Does not block: it removes the hook, gives up the active slot if this object still holds it, and
// reports whether a box was answered. Call it after the box has closed, since no box is answered
// from then on. Calling it again is harmless, which the destructor relies on.
bool BoxAnswer::Wait() {
    if (hook_) UnhookWindowsHookEx(hook_);
    hook_ = nullptr;
    if (ActiveAnswer == this) ActiveAnswer = nullptr;
    return done_;
}

std::string BoxAnswer::text() const {
    return text_;
}

MemoryPicture::MemoryPicture(int width, int height, COLORREF fill) {
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    // Made compatible with the screen, not with the new memory DC, whose initial bitmap is
    // monochrome and would give a monochrome picture.
    bitmap = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
    old = SelectObject(dc, bitmap);
    HBRUSH brush = CreateSolidBrush(fill);
    RECT all = {0, 0, width, height};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
}

MemoryPicture::~MemoryPicture() {
    // The bitmap must be out of the DC before it can be deleted, so the original object goes back
    // first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

// Gives a point on the track 10 pixels below the thumb, relative to the window's outer corner. The
// thumb position counts from the top of the bar: with the bar's top at 50, the window's top at 40
// and the thumb's bottom at 60, y is 50 - 40 + 60 + 10 = 80.
POINT BarTrackPoint(HWND window) {
    SCROLLBARINFO bar = {};
    bar.cbSize = sizeof(bar);
    GetScrollBarInfo(window, OBJID_VSCROLL, &bar);
    RECT frame;
    GetWindowRect(window, &frame);
    return {(bar.rcScrollBar.left + bar.rcScrollBar.right) / 2 - frame.left,
            bar.rcScrollBar.top - frame.top + bar.xyThumbBottom + 10};
}

COLORREF FramePixel(HWND window, POINT at) {
    // The window DC covers borders and scroll bars too, and its origin is the outer corner that
    // BarTrackPoint measures from.
    HDC dc = GetWindowDC(window);
    COLORREF c = GetPixel(dc, at.x, at.y);
    ReleaseDC(window, dc);
    return c;
}

void MarkFramePixel(HWND window, POINT at, COLORREF colour) {
    HDC dc = GetWindowDC(window);
    SetPixel(dc, at.x, at.y, colour);
    ReleaseDC(window, dc);
}

COLORREF PixelAt(HWND window, int x, int y) {
    // The pixel as the screen shows it: the window is brought to the top of its desktop and
    // painted, and read once it is the window at that point.
    POINT pt = {x, y};
    ClientToScreen(window, &pt);
    SetWindowPos(GetAncestor(window, GA_ROOT), HWND_TOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    // Another window covering the point would supply its own pixel, so without a match the result
    // is CLR_INVALID and not a colour.
    if (!winharness::PumpUntil([&] { return WindowFromPoint(pt) == window; })) return CLR_INVALID;
    HDC dc = GetDC(window);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return c;
}

bool MoveCursorTo(int x, int y) {
    // The display reports a warped pointer late: wait until the system reports it there.
    SetCursorPos(x, y);
    return winharness::PumpUntil([&] {
        POINT pt;
        GetCursorPos(&pt);
        return pt.x == x && pt.y == y;
    });
}

SCROLLINFO ScrollInfo(HWND window, int bar) {
    SCROLLINFO si = {};
    si.cbSize = sizeof(si);
    si.fMask = SIF_ALL;
    // If the window has no such scroll bar the call fails and the zeroed fields are returned.
    GetScrollInfo(window, bar, &si);
    return si;
}

RECT RectInParent(HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    // The rectangle is mapped as two corner points. For a window without a parent the target is
    // the desktop, so screen coordinates come back.
    MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void RegisterLists() {
    RegisterListControls(GetModuleHandleA(nullptr));
}

// Appends the listed notifications in order of arrival and returns true; other messages leave the
// record unchanged and return false, so the caller can handle them itself.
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
