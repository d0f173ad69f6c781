// Scroll state and scroll-message handling for windows that paint their own content.
#include "winutil.h"

#include <cstdlib>
#include <cstring>

namespace {

// The bars set and those of them that changed how they look (GUI thread).
ScrollBarCounts WUxCounts = {};

inline int32_t WUxMax(int32_t a, int32_t b) {
    return a > b ? a : b;
}

// How a window's bar looks: where it lies, its arrows' size, its thumb and the states of its
// parts; false when the window cannot tell.
bool WUxBarLook(HWND window, bool vertical, SCROLLBARINFO* look) {
    std::memset(look, 0, sizeof(*look));
    look->cbSize = sizeof(*look);
    return GetScrollBarInfo(window, vertical ? OBJID_VSCROLL : OBJID_HSCROLL, look) != 0;
}

bool WUxSameLook(const SCROLLBARINFO& a, const SCROLLBARINFO& b) {
    return EqualRect(&a.rcScrollBar, &b.rcScrollBar) && a.dxyLineButton == b.dxyLineButton &&
           a.xyThumbTop == b.xyThumbTop && a.xyThumbBottom == b.xyThumbBottom &&
           std::memcmp(a.rgstate, b.rgstate, sizeof(a.rgstate)) == 0;
}

bool WUxShown(const SCROLLBARINFO& look) {
    return !(look.rgstate[0] & STATE_SYSTEM_INVISIBLE);
}

// Sets a bar. Drawing a bar costs more than most updates of the content, and in a long list
// most changes (one item more, a line scrolled) leave the thumb on the same pixels: the values
// are set without drawing, and the bar is drawn (with redraw) only when it now looks different.
// A bar that appears or goes changes the window's frame, which the system paints anew by
// itself; else setting the values once more with redraw draws the bar as it now is. Returns
// whether the bar looks different; without redraw the caller has the frame painted for it.
bool WUxSetBar(HWND window, bool vertical, const SCROLLINFO* si, bool redraw) {
    int bar = vertical ? SB_VERT : SB_HORZ;
    SCROLLBARINFO before, after;
    bool known = WUxBarLook(window, vertical, &before);
    WUxCounts.sets++;
    SetScrollInfo(window, bar, si, FALSE);
    if (!known || !WUxBarLook(window, vertical, &after)) {
        // Nothing to compare: set and drawn as asked.
        WUxCounts.changes++;
        if (redraw) SetScrollInfo(window, bar, si, TRUE);
        return true;
    }
    bool shownBefore = WUxShown(before), shownAfter = WUxShown(after);
    if (WUxSameLook(before, after) || (!shownBefore && !shownAfter)) return false;
    WUxCounts.changes++;
    if (redraw && shownBefore && shownAfter) SetScrollInfo(window, bar, si, TRUE);
    return true;
}

void WUxSetBarPosition(HWND window, const ScrollState* state, bool vertical) {
    if (state->flags & SCROLL_SUSPENDED) return;
    SCROLLINFO si = {};
    si.cbSize = sizeof(si);
    si.fMask = SIF_POS;
    si.nPos = state->position;
    WUxSetBar(window, vertical, &si, true);
}

// The thumb position a scroll-bar message refers to: of the window's own bar, or of the scroll
// bar control that sent it.
int32_t WUxTrackPosition(HWND window, bool vertical, LPARAM lParam) {
    SCROLLINFO si = {};
    si.cbSize = sizeof(si);
    si.fMask = SIF_TRACKPOS;
    HWND bar = reinterpret_cast<HWND>(lParam);
    BOOL ok = bar ? GetScrollInfo(bar, SB_CTL, &si)
                  : GetScrollInfo(window, vertical ? SB_VERT : SB_HORZ, &si);
    return ok ? si.nTrackPos : 0;
}

int WUxScrollBarMessage(HWND window, HWND companion, ScrollState* state, bool vertical,
                        WPARAM wParam, LPARAM lParam) {
    if (!state) return 0;
    int code = LOWORD(wParam);
    int32_t track = 0;
    if (code == SB_THUMBPOSITION || code == SB_THUMBTRACK)
        track = WUxTrackPosition(window, vertical, lParam);
    else if (code == SCROLL_CODE_MOVE_TO)
        track = HIWORD(wParam);
    ScrollByUnits(window, companion, state, vertical, ScrollRequestMove(state, code, track));
    return 0;
}

int WUxWheel(HWND window, HWND companion, ScrollState* horizontal, ScrollState* vertical,
             WPARAM wParam) {
    int step = ScrollWheelStep();
    if (step == 0) return 0;
    int delta = static_cast<short>(HIWORD(wParam));
    int steps = abs(delta / step);
    bool sideways = (LOWORD(wParam) & MK_SHIFT) != 0;
    ScrollState* state = sideways ? horizontal : vertical;
    if (!state) return 0;
    int units = sideways ? 10 : 1;
    int move = delta > 0 ? -units : units;
    for (int i = 0; i < steps; i++)
        ScrollByUnits(window, companion, state, !sideways, move);
    return 0;
}

void WUxSetPosition(HWND window, ScrollState* state, bool vertical, int32_t position) {
    if (!state) return;
    int32_t top = ScrollMaxPosition(state);
    state->position = position < 0 ? 0 : position > top ? top : position;
    WUxSetBarPosition(window, state, vertical);
}

bool WUxUpdateBar(HWND window, ScrollState* state, bool vertical, bool redraw) {
    if (!state) return false;
    if (state->position != 0 && state->position + state->page > state->extent) {
        state->position = WUxMax(state->extent - state->page, 0);
        InvalidateRect(window, nullptr, FALSE);
    }
    if (state->flags & SCROLL_SUSPENDED) return false;
    SCROLLINFO si = {};
    si.cbSize = sizeof(si);
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    if (state->flags & SCROLL_SHOW_DISABLED) si.fMask |= SIF_DISABLENOSCROLL;
    si.nMin = 0;
    si.nMax = WUxMax(state->extent - 1, 0);
    si.nPage = state->page > 0 ? static_cast<UINT>(state->page) : 0;
    si.nPos = state->position;
    // A bar that already shows these values is left alone (setting them again would neither
    // show nor hide it).
    SCROLLINFO shown = {};
    shown.cbSize = sizeof(shown);
    shown.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    if (GetScrollInfo(window, vertical ? SB_VERT : SB_HORZ, &shown) && shown.nMin == si.nMin &&
        shown.nMax == si.nMax && shown.nPage == si.nPage && shown.nPos == si.nPos)
        return false;
    return WUxSetBar(window, vertical, &si, redraw);
}

} // namespace

ScrollBarCounts ScrollBarsCounted() {
    return WUxCounts;
}

int32_t ScrollMaxPosition(const ScrollState* state) {
    return WUxMax(state->extent - state->page, 0);
}

int32_t ScrollRequestMove(const ScrollState* state, int code, int32_t trackPosition) {
    int32_t page = WUxMax(state->page, 1);
    switch (code) {
    case SB_LINEUP:
        return -1;
    case SB_LINEDOWN:
        return 1;
    case SB_PAGEUP:
        return -page;
    case SB_PAGEDOWN:
        return page;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
    case SCROLL_CODE_MOVE_TO:
        return trackPosition - state->position;
    case SB_TOP:
        return -state->position;
    case SB_BOTTOM:
        return state->extent - state->position;
    default:
        return 0; // SB_ENDSCROLL and anything else
    }
}

int32_t ScrollClampMove(const ScrollState* state, int32_t move) {
    int64_t target = static_cast<int64_t>(state->position) + move;
    int64_t top = ScrollMaxPosition(state);
    if (target > top) target = top;
    if (target < 0) target = 0;
    return static_cast<int32_t>(target - state->position);
}

int32_t ScrollIntoViewMove(const ScrollState* state, int32_t start, int32_t size) {
    int32_t p = state->position, page = state->page;
    if (start + size > p + page) {
        if (p + page - start > 100) return 0; // a large part is in view already
        return start + size - page - p;
    }
    if (start < page) return -p;
    if (start < p) return start - p;
    return 0;
}

int ScrollWheelStep() {
    static int step = -1;
    if (step < 0) {
        UINT lines = 3;
        if (!SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0)) lines = 3;
        step = lines == 0 || lines > 120 ? 0 : static_cast<int>(120 / lines);
    }
    return step;
}

int ScrollByUnits(HWND window, HWND companion, ScrollState* state, bool vertical, int move) {
    if (!state) return 0;
    move = ScrollClampMove(state, move);
    if (move == 0) return 0;
    state->position += move;
    int pixels = -move * (state->unit > 0 ? state->unit : 1);
    int dx = vertical ? 0 : pixels, dy = vertical ? pixels : 0;
    HWND windows[2] = {window, companion};
    for (HWND w : windows) {
        if (!w) continue;
        ScrollWindowEx(w, dx, dy, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
        InvalidateRect(w, nullptr, FALSE);
        UpdateWindow(w);
    }
    WUxSetBarPosition(window, state, vertical);
    return move;
}

int ProcessScrollMsg(HWND window, HWND companion, ScrollState* horizontal, ScrollState* vertical,
                     UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_HSCROLL:
        return WUxScrollBarMessage(window, companion, horizontal, false, wParam, lParam);
    case WM_VSCROLL:
        return WUxScrollBarMessage(window, companion, vertical, true, wParam, lParam);
    case WM_MOUSEWHEEL:
        return WUxWheel(window, companion, horizontal, vertical, wParam);
    case SCROLL_SET_POSITIONS:
        // The owner repaints; the window is not scrolled.
        WUxSetPosition(window, horizontal, false, LOWORD(lParam));
        WUxSetPosition(window, vertical, true, HIWORD(lParam));
        return 0;
    case SCROLL_INTO_VIEW:
        if (horizontal)
            ScrollByUnits(window, companion, horizontal, false,
                          ScrollIntoViewMove(horizontal, LOWORD(wParam), HIWORD(wParam)));
        if (vertical)
            ScrollByUnits(window, companion, vertical, true,
                          ScrollIntoViewMove(vertical, LOWORD(lParam), HIWORD(lParam)));
        return 0;
    default:
        return 1;
    }
}

int HandleScrollMsg(UINT message, WPARAM wParam, LPARAM lParam, HWND window, HWND companion,
                    ScrollState* horizontal, ScrollState* vertical) {
    return ProcessScrollMsg(window, companion, horizontal, vertical, message, wParam, lParam);
}

bool UpdateScrollBars(HWND window, ScrollState* horizontal, ScrollState* vertical, bool redraw) {
    bool changed = WUxUpdateBar(window, horizontal, false, redraw);
    return WUxUpdateBar(window, vertical, true, redraw) || changed;
}

void SuspendScrollBars(ScrollState* vertical, ScrollState* horizontal, HWND window, bool resume) {
    ScrollState* states[2] = {horizontal, vertical};
    for (ScrollState* s : states) {
        if (!s) continue;
        if (resume)
            s->flags &= static_cast<uint16_t>(~SCROLL_SUSPENDED);
        else
            s->flags |= SCROLL_SUSPENDED;
    }
    if (resume) UpdateScrollBars(window, horizontal, vertical);
}

void SetScrollExtent(ScrollState* state, int32_t extent, HWND window, bool refresh) {
    if (!state) return;
    bool atEnd = state->position + state->page >= state->extent;
    state->extent = extent;
    if ((state->flags & SCROLL_KEEP_END) && atEnd)
        state->position = WUxMax(extent - state->page, 0);
    if (refresh) UpdateScrollBars(window, state, nullptr);
}
