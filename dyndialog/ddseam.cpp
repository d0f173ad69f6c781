// TEMPORARY stand-ins behind ddseam.h, kept to the least the dialog engine needs until the
// window utilities, the bitmap drawing and the list controls land.
#include "ddseam.h"

#include <algorithm>

namespace {

// The highest position still shows a full page: extent 500 with page 200 gives 300. Content
// shorter than the page gives 0, which also keeps the clamp bounds in DDSeamMoveTo in order.
int32_t DDSeamLargest(const DDScrollState* s) { return std::max(s->extent - s->page, 0); }

// Requests may overshoot either end, since the clamp here pulls them back. An unchanged position
// leaves the bar alone.
void DDSeamMoveTo(HWND window, int bar, DDScrollState* s, int32_t position) {
    position = std::clamp(position, 0, DDSeamLargest(s));
    if (position == s->position) return;
    s->position = position;
    SetScrollPos(window, bar, position, TRUE);
}

// Brings [start, start + size) into the view of one axis.
int32_t DDSeamIntoView(const DDScrollState* s, int start, int size) {
    int32_t p = s->position, page = s->page;
    // The end lies past the view. If more than 100 units after the start already show, nothing
    // moves; otherwise the end is aligned with the view's end. With position 0 and page 200, start
    // 150 and size 100 give 50, but start 80 and size 130 stay at 0.
    if (start + size > p + page) return p + page - start > 100 ? p : start + size - page;
    // A start within the first page goes back to the very top, even when it is already in view.
    if (start < page) return 0;
    return start < p ? start : p;
}

void DDSeamBarMessage(HWND window, int bar, DDScrollState* s, WPARAM wParam) {
    if (!s) return;
    int32_t p = s->position, step = std::max<int32_t>(s->page, 1);
    switch (LOWORD(wParam)) {
    case SB_LINEUP: p -= 1; break;
    case SB_LINEDOWN: p += 1; break;
    case SB_PAGEUP: p -= step; break;
    case SB_PAGEDOWN: p += step; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
        // The message's high word carries only 16 bits of the thumb position, so the full value is
        // asked of the bar.
        SCROLLINFO si = {sizeof(si), SIF_TRACKPOS, 0, 0, 0, 0, 0};
        GetScrollInfo(window, bar, &si);
        p = si.nTrackPos;
        break;
    }
    case SB_TOP: p = 0; break;
    case SB_BOTTOM: p = s->extent; break;
    case 500: p = HIWORD(wParam); break;
    default: return;
    }
    DDSeamMoveTo(window, bar, s, p);
}

} // namespace

void DDScrollMessage(HWND window, DDScrollState* horizontal, DDScrollState* vertical,
                     UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_HSCROLL: DDSeamBarMessage(window, SB_HORZ, horizontal, wParam); break;
    case WM_VSCROLL: DDSeamBarMessage(window, SB_VERT, vertical, wParam); break;
    case WM_MOUSEWHEEL: {
        // A full notch of 120 makes 3 units. The cast keeps the sign, and turning the wheel
        // forward lowers the position.
        int delta = static_cast<short>(HIWORD(wParam)) / 40;
        bool shift = (LOWORD(wParam) & MK_SHIFT) != 0;
        DDScrollState* s = shift ? horizontal : vertical;
        if (s) DDSeamMoveTo(window, shift ? SB_HORZ : SB_VERT, s, s->position - delta);
        break;
    }
    case 0x20:
        if (horizontal)
            DDSeamMoveTo(window, SB_HORZ, horizontal,
                         DDSeamIntoView(horizontal, LOWORD(wParam), HIWORD(wParam)));
        if (vertical)
            DDSeamMoveTo(window, SB_VERT, vertical,
                         DDSeamIntoView(vertical, LOWORD(lParam), HIWORD(lParam)));
        break;
    default: break;
    }
}

void DDScrollBars(HWND window, DDScrollState* horizontal, DDScrollState* vertical) {
    DDScrollState* states[2] = {horizontal, vertical};
    for (int i = 0; i < 2; ++i) {
        DDScrollState* s = states[i];
        if (!s || (s->flags & 4)) continue;
        // A page that grew can leave the position too far along: position 150, page 100 and extent
        // 200 come back to 100.
        if (s->position != 0 && s->position + s->page > s->extent) s->position = DDSeamLargest(s);
        // The range's maximum is inclusive, hence extent - 1.
        SCROLLINFO si = {sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS, 0,
                         std::max(s->extent - 1, 0), static_cast<UINT>(std::max<int>(s->page, 0)),
                         s->position, 0};
        if (s->flags & 1) si.fMask |= SIF_DISABLENOSCROLL;
        SetScrollInfo(window, i == 0 ? SB_HORZ : SB_VERT, &si, TRUE);
    }
}

void DDDrawBitmap(HDC target, int x, int y, int width, int height, HBITMAP source,
                  int sourceWidth, int sourceHeight, COLORREF transparent) {
    HDC memory = CreateCompatibleDC(target);
    HGDIOBJ old = SelectObject(memory, source);
    TransparentBlt(target, x, y, width, height, memory, 0, 0, sourceWidth, sourceHeight,
                   transparent);
    // The caller's bitmap is taken out before the context goes, and stays the caller's to delete.
    SelectObject(memory, old);
    DeleteDC(memory);
}

int DDRegisterLists() { return 0; }
