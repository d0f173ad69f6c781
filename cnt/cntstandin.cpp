// Stand-ins for the shared window utilities (see cntstandin.h): to be replaced by the
// controls area's versions once they join the build.
#include "cntstandin.h"

namespace {

// Turns scroll bar and wheel messages into clamped moves of one axis, and also blits bitmaps with
// one colour left out. CntxProcessScrollMsg picks the axis, CntxRequestDelta turns the request
// into a signed distance that may overshoot, and CntxScrollBy clamps it, stores the position and
// shifts the pixels. CntxUpdateScrollBars carries the states to the bars, so it has to run after
// an extent or page changes. The wheel distance of one line is read once and kept: 3 lines give
// 120 / 3 = 40, while 0 turns wheel scrolling off.
int CntxWheelStep() {
    static int step = -1;
    if (step < 0) {
        UINT lines = 3;
        SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
        step = lines ? static_cast<int>(WHEEL_DELTA / lines) : 0;
    }
    return step;
}

// The last position that still fills the page: extent 100 and page 20 give 80. Content shorter
// than the page gives 0, so clamping to it cannot produce a negative position.
int32_t CntxLargest(const CntxScrollState* state) {
    int32_t largest = state->extent - state->page;
    return largest > 0 ? largest : 0;
}

// Moves one axis by delta units, scrolling the window's pixels along.
void CntxScrollBy(HWND window, CntxScrollState* state, int bar, int32_t delta) {
    int32_t target = state->position + delta;
    int32_t largest = CntxLargest(state);
    // Callers may ask for too much: at position 10 with a largest of 80, a delta of 100 gives
    // target 110, cut to 80, so the move is 70.
    if (target > largest) target = largest;
    if (target < 0) target = 0;
    int32_t move = target - state->position;
    if (move == 0) return;
    // Stored before UpdateWindow below, because the window paints at once and has to find the new
    // position.
    state->position = target;
    // The picture moves against the position: 3 units forward at 16 pixels each shift it by -48.
    int pixels = -move * state->unit;
    ScrollWindowEx(window, bar == SB_HORZ ? pixels : 0, bar == SB_VERT ? pixels : 0, nullptr,
                   nullptr, nullptr, nullptr, SW_INVALIDATE);
    UpdateWindow(window);
    if (!(state->flags & 4)) SetScrollPos(window, bar, state->position, TRUE);
}

// The distance is relative to the current position and not yet limited. The horizontal request
// codes have the same values as the vertical ones, so one switch serves both axes.
int32_t CntxRequestDelta(HWND window, CntxScrollState* state, int bar, WPARAM wParam) {
    int page = state->page > 1 ? state->page : 1;
    switch (LOWORD(wParam)) {
    case SB_LINEUP:
        return -1;
    case SB_LINEDOWN:
        return 1;
    case SB_PAGEUP:
        return -page;
    case SB_PAGEDOWN:
        return page;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
        // The message carries just 16 bits of the thumb position; nTrackPos gives all 32.
        SCROLLINFO info = {sizeof(info), SIF_TRACKPOS, 0, 0, 0, 0, 0};
        GetScrollInfo(window, bar, &info);
        return info.nTrackPos - state->position;
    }
    case SB_TOP:
        return -state->position;
    case SB_BOTTOM:
        // One page too far, which CntxScrollBy cuts back: extent 100, page 20 and position 10 give
        // 90, target 100, then 80.
        return state->extent - state->position;
    case 500:
        return static_cast<int32_t>(HIWORD(wParam)) - state->position;
    default:
        return 0;
    }
}

} // namespace

void CntxProcessScrollMsg(HWND window, CntxScrollState* horizontal, CntxScrollState* vertical,
                          UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_HSCROLL && horizontal) {
        CntxScrollBy(window, horizontal, SB_HORZ,
                     CntxRequestDelta(window, horizontal, SB_HORZ, wParam));
    } else if (message == WM_VSCROLL && vertical) {
        CntxScrollBy(window, vertical, SB_VERT,
                     CntxRequestDelta(window, vertical, SB_VERT, wParam));
    } else if (message == WM_MOUSEWHEEL) {
        int step = CntxWheelStep();
        if (step == 0) return;
        int delta = static_cast<short>(HIWORD(wParam));
        // With a step of 40, one notch of 120 becomes three moves; a turn smaller than the step
        // becomes none.
        int steps = delta / step;
        if (steps < 0) steps = -steps;
        bool shift = (LOWORD(wParam) & MK_SHIFT) != 0;
        CntxScrollState* state = shift ? horizontal : vertical;
        if (!state) return;
        int units = shift ? 10 : 1;
        // A positive delta means the wheel was turned away from the user, which goes towards the
        // start.
        int direction = delta > 0 ? -1 : 1;
        for (int i = 0; i < steps; i++)
            CntxScrollBy(window, state, shift ? SB_HORZ : SB_VERT, direction * units);
    }
}

void CntxUpdateScrollBars(HWND window, CntxScrollState* horizontal, CntxScrollState* vertical) {
    CntxScrollState* states[2] = {horizontal, vertical};
    const int bars[2] = {SB_HORZ, SB_VERT};
    for (int i = 0; i < 2; i++) {
        CntxScrollState* state = states[i];
        if (!state) continue;
        // Position 0 cannot be pulled back further, so it is skipped even when the page exceeds
        // the content, which saves a repaint.
        if (state->position != 0 && state->position + state->page > state->extent) {
            state->position = CntxLargest(state);
            InvalidateRect(window, nullptr, FALSE);
        }
        if (state->flags & 4) continue;
        SCROLLINFO info = {sizeof(info), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
        // nMax is inclusive and Windows stops the thumb at nMax - nPage + 1: extent 100 and page
        // 20 give 99 and 80, the same limit as CntxLargest.
        info.nMax = state->extent > 1 ? state->extent - 1 : 0;
        info.nPage = state->page > 0 ? static_cast<UINT>(state->page) : 0;
        info.nPos = state->position;
        if (state->flags & 1) info.fMask |= SIF_DISABLENOSCROLL;
        SetScrollInfo(window, bars[i], &info, TRUE);
    }
}

HFONT CntxDialogFont() {
    return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// The target is first touched by the last two blits, so a failure before them returns false and
// leaves it unchanged.
bool CntxDrawTransparentBitmap(HDC target, int x, int y, int width, int height, HDC source,
                               int sourceWidth, int sourceHeight, COLORREF transparent) {
    if (width < 1 || height < 1 || sourceWidth < 1 || sourceHeight < 1) return false;
    bool ok = false;
    HDC copyDC = CreateCompatibleDC(target);
    HDC maskDC = CreateCompatibleDC(target);
    HDC stretchMaskDC = CreateCompatibleDC(target);
    HDC stretchCopyDC = CreateCompatibleDC(target);
    HBITMAP copy = CreateCompatibleBitmap(target, sourceWidth, sourceHeight);
    HBITMAP mask = CreateBitmap(sourceWidth, sourceHeight, 1, 1, nullptr);
    HBITMAP stretchMask = CreateCompatibleBitmap(target, width, height);
    HBITMAP stretchCopy = CreateCompatibleBitmap(target, width, height);
    if (copyDC && maskDC && stretchMaskDC && stretchCopyDC && copy && mask && stretchMask &&
        stretchCopy) {
        HGDIOBJ oldCopy = SelectObject(copyDC, copy);
        HGDIOBJ oldMask = SelectObject(maskDC, mask);
        HGDIOBJ oldStretchMask = SelectObject(stretchMaskDC, stretchMask);
        HGDIOBJ oldStretchCopy = SelectObject(stretchCopyDC, stretchCopy);
        ok = BitBlt(copyDC, 0, 0, sourceWidth, sourceHeight, source, 0, 0, SRCCOPY);
        // Mask: white where the copy has the transparent colour, black elsewhere.
        SetBkColor(copyDC, transparent);
        // A blit from colour to monochrome sets the bits whose source pixel equals the source DC's
        // background colour, so that colour has to be set first.
        ok = ok && BitBlt(maskDC, 0, 0, sourceWidth, sourceHeight, copyDC, 0, 0, SRCCOPY);
        // Black out the transparent pixels of the copy: with these colours the mask arrives
        // inverted (white bits become black), so AND leaves only the picture.
        SetBkColor(copyDC, RGB(0, 0, 0));
        SetTextColor(copyDC, RGB(255, 255, 255));
        ok = ok && BitBlt(copyDC, 0, 0, sourceWidth, sourceHeight, maskDC, 0, 0, SRCAND);
        // This mode drops or repeats pixels without blending, so the mask stays pure black and
        // white and keeps matching the picture.
        SetStretchBltMode(stretchMaskDC, COLORONCOLOR);
        SetStretchBltMode(stretchCopyDC, COLORONCOLOR);
        ok = ok && StretchBlt(stretchMaskDC, 0, 0, width, height, maskDC, 0, 0, sourceWidth,
                              sourceHeight, SRCCOPY);
        ok = ok && StretchBlt(stretchCopyDC, 0, 0, width, height, copyDC, 0, 0, sourceWidth,
                              sourceHeight, SRCCOPY);
        // White mask pixels keep the target and black ones clear the picture's place; the OR below
        // fills that place and adds nothing where the copy is black.
        ok = ok && BitBlt(target, x, y, width, height, stretchMaskDC, 0, 0, SRCAND);
        ok = ok && BitBlt(target, x, y, width, height, stretchCopyDC, 0, 0, SRCPAINT);
        // A bitmap cannot be deleted while it is selected into a DC, so the old ones go back
        // first.
        SelectObject(copyDC, oldCopy);
        SelectObject(maskDC, oldMask);
        SelectObject(stretchMaskDC, oldStretchMask);
        SelectObject(stretchCopyDC, oldStretchCopy);
    }
    HGDIOBJ objects[4] = {copy, mask, stretchMask, stretchCopy};
    for (HGDIOBJ object : objects)
        if (object) DeleteObject(object);
    HDC dcs[4] = {copyDC, maskDC, stretchMaskDC, stretchCopyDC};
    for (HDC dc : dcs)
        if (dc) DeleteDC(dc);
    return ok;
}
