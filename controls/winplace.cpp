// Placing windows near the mouse cursor and inside a monitor's work area, and spreading a row
// of buttons over a width.
#include "winutil.h"

namespace {

// "po2": fit windows into the whole screen rather than into one monitor's area.
constexpr uint32_t WUxPo2SingleArea = 0x80000;

// Falls back to the full primary screen, with its origin at 0, when the system call fails or
// leaves right and bottom both 0, so that FitRectToArea does not get an empty area to divide up.
void WUxDesktopWorkArea(RECT* area) {
    if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, area, 0) ||
        (area->right == 0 && area->bottom == 0)) {
        area->left = area->top = 0;
        area->right = GetSystemMetrics(SM_CXSCREEN);
        area->bottom = GetSystemMetrics(SM_CYSCREEN);
    }
}

} // namespace

void GetWindowBox(HWND window, WindowBox* box) {
    RECT r = {};
    GetWindowRect(window, &r);
    *box = {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// The size is settled before the position, because the position step works from the final cx and
// cy.
void FitRectToArea(const RECT* area, WindowBox* box, bool position, bool size) {
    int w = area->right - area->left, h = area->bottom - area->top;
    if (size) {
        // In an area 1920 wide, a width of 0 becomes 640, a width of 100 (below a tenth, 192)
        // becomes 960, and 200 stays. The third given for 0 is never below a tenth, so the next
        // test leaves it alone.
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
        // The left and top edges are applied last and so win: a box larger than the area, possible
        // when size is false, keeps its top-left corner in view and runs over on the right or
        // bottom.
        if (box->x < area->left) box->x = area->left;
        if (box->y < area->top) box->y = area->top;
    }
}

// Edges that merely touch count as no overlap. A box at x 1800, 400 wide, shares 120 columns with
// an area that ends at 1920.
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
    const CSScreenMetrics& m = ScreenMetrics;
    RECT area;
    if (m.monitorCount == 0) {
        WUxDesktopWorkArea(&area); // the shell has not measured the screen yet
    } else if (m.monitorCount < 2 || (AppOptions.po2 & WUxPo2SingleArea)) {
        area = m.virtualScreen;
    } else {
        // A tie goes to the second monitor, and that includes a box that overlaps neither or has a
        // zero width or height.
        bool second = RectOverlapArea(box, &m.second) >= RectOverlapArea(box, &m.primary);
        area = second ? m.second : m.primary;
    }
    FitRectToArea(&area, box, position, size);
}

// The box is updated in place, so the caller gets back the placement actually used.
void PositionWindow(WindowBox* box, HWND window) {
    ClampToMonitor(box, true, true);
    MoveWindow(window, box->x, box->y, box->cx, box->cy, TRUE);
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
    // Both branches need this: the position GetWindowBox read is replaced, and in the other branch
    // x and y are not set yet.
    box.x = at.x - box.cx / 2;
    box.y = at.y - box.cy / 2;
    ClampToMonitor(&box, true, true);
    SetWindowPos(window, nullptr, box.x, box.y, box.cx, box.cy, SWP_NOZORDER | SWP_NOACTIVATE);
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
        // The division's remainder goes one pixel each to the first gaps, so the last button ends
        // exactly at width. Three buttons of 80 in 305 leave 65: gap 32, extra 1, positions 0, 113
        // and 225.
        int gap = (width - total) / (count - 1), extra = (width - total) % (count - 1);
        int x = 0;
        for (int i = 0; i < count; i++) {
            buttons[i].x = x;
            x += buttons[i].cx + gap + (i < extra ? 1 : 0);
        }
        return;
    }
    // Each button loses the same number of pixels, whatever its width, and no gaps remain. Three
    // buttons of 80 in 200 are 40 over: cut 13, extra 1, widths 66, 67 and 67. An exact fit comes
    // here too, with a cut of 0.
    int cut = (total - width) / count, extra = (total - width) % count;
    int x = 0;
    for (int i = 0; i < count; i++) {
        buttons[i].cx -= cut + (i < extra ? 1 : 0);
        buttons[i].x = x;
        x += buttons[i].cx;
    }
}
