// The splitter's windows: the "BAGSPLIT" bar class (painting in the layout's colours, cursor,
// dragging) and the window operations the geometry goes through.
#include "bagsplitx.h"

#include "csmem.h"

#include <cstring>

namespace {

// Draws and drives the splitter bars and carries out the window calls the layout needs. Each bar
// window holds a small record naming its layout and edge; the window procedure looks it up and
// passes painting, cursor and mouse messages to the helpers, which turn pointer positions into
// layout units and call the drag functions. Geometry reaches real windows through a replaceable
// table of operations, one of which creates the bars. BagInitialise must succeed before a bar can
// be created, since it registers their class.
const char* const BagxClass = "BAGSPLIT";

// The record a bar window keeps in its window data, from WM_NCCREATE to WM_NCDESTROY.
struct BagxBar {
    // Points at the owner's layout, not a copy, so the layout must stay at the same address while
    // any of its bars exist.
    BagSplitLayout* layout;
    int edge;
};

// The three pens a bar is drawn with, made from its own layout's colour for one paint, so no
// layout's colours reach another's bars and no pen outlives its use.
struct BagxPens {
    HPEN shadow, highlight, face;
    explicit BagxPens(const BagSplitLayout* l) {
        COLORREF shadowColour = RGB(128, 128, 128), faceColour = RGB(192, 192, 192);
        if (l->colourSet && l->colour) {
            faceColour = *l->colour;
            // The shadow is the face colour at 80 percent per channel, in integer arithmetic: a
            // channel of 200 gives 160, and 203 gives 162.
            shadowColour = RGB(GetRValue(faceColour) * 8 / 10, GetGValue(faceColour) * 8 / 10,
                               GetBValue(faceColour) * 8 / 10);
        }
        shadow = CreatePen(PS_SOLID, 1, shadowColour);
        highlight = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
        face = CreatePen(PS_SOLID, 1, faceColour);
    }
    ~BagxPens() {
        DeleteObject(shadow);
        DeleteObject(highlight);
        DeleteObject(face);
    }
    // A copy would hold the same three handles and delete them a second time.
    BagxPens(const BagxPens&) = delete;
    BagxPens& operator=(const BagxPens&) = delete;
};
bool BagxRegistered = false; // the bar class; GUI thread

inline BagxBar* BagxBarOf(HWND window) {
    return reinterpret_cast<BagxBar*>(GetWindowLongPtrA(window, 0));
}

// The pointer, given in the bar's client coordinates, in layout units.
POINT BagxUnits(HWND bar, const BagSplitLayout* l, LPARAM lParam) {
    // The casts to short keep the sign: while the bar has the capture, the pointer can be left of
    // or above it, giving negative coordinates.
    POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    MapWindowPoints(bar, l->owner, &pt, 1);
    // The layout's origin is taken off before scaling: owner pixel 150 with the layout at x = 20
    // gives 1300 units.
    return {(pt.x - l->x) * 10, (pt.y - l->y) * 10};
}

void BagxPaintBar(HWND window, BagxBar* bar) {
    BagSplitLayout* l = bar->layout;
    if (l->colourSet && l->colour) l->colourSeen = *l->colour;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (!dc) return;
    BagxPens pens(l);
    RECT rc;
    GetClientRect(window, &rc);
    int width = rc.right, height = rc.bottom;
    const BagEdge& e = l->edges[bar->edge];
    uint32_t side = e.flags & BAG_EDGE_SIDE_MASK;
    HPEN outer[3] = {pens.face, pens.face, pens.shadow};
    HPEN inner[3] = {pens.shadow, pens.highlight, pens.face};
    HGDIOBJ old = SelectObject(dc, pens.face);
    for (int i = 0; i < 3; i++) {
        if (e.orientation == 0) {
            bool top = side == BAG_EDGE_TOP;
            SelectObject(dc, top ? outer[i] : inner[i]);
            MoveToEx(dc, top ? i : 2 - i, i, nullptr);
            LineTo(dc, top ? width - i : width - 1, i);
        } else {
            bool left = side == BAG_EDGE_LEFT;
            SelectObject(dc, left ? outer[i] : inner[i]);
            MoveToEx(dc, i, left ? i : 2 - i, nullptr);
            // LineTo leaves out its end point. With a height of 100, a left edge covers y 0-99,
            // 1-98 and 2-97, narrowing towards the right; a right edge runs the other way, 2-97,
            // 1-98, 0-99, so the ends are mitred.
            LineTo(dc, i, left ? height - i : height + i - 2);
        }
    }
    // Takes the last pen out of the device context, because the pens are deleted when this
    // function returns and a selected pen must not be.
    SelectObject(dc, old);
    EndPaint(window, &ps);
}

BOOL BagxOnSetCursor(BagxBar* bar) {
    POINT pt;
    GetCursorPos(&pt);
    BagSplitLayout* l = bar->layout;
    ScreenToClient(l->owner, &pt);
    int kind = BagCursorFor(l, bar->edge, (pt.x - l->x) * 10, (pt.y - l->y) * 10);
    LPCSTR cursor = kind == BAG_CURSOR_DIAGONAL    ? IDC_SIZENESW
                    : kind == BAG_CURSOR_WEST_EAST ? IDC_SIZEWE
                                                   : IDC_SIZENS;
    SetCursor(LoadCursor(nullptr, cursor));
    return TRUE;
}

void BagxOnButtonDown(HWND window, BagxBar* bar, WPARAM wParam, LPARAM lParam) {
    BagSplitLayout* l = bar->layout;
    // Capture comes before the dragging flag: if another bar of this layout loses it, that bar's
    // WM_CAPTURECHANGED arrives before the flag is set and can't end the new drag.
    SetCapture(window);
    l->dragging = 1;
    POINT u = BagxUnits(window, l, lParam);
    // Holding Ctrl asks for the whole line to be dragged.
    BagBeginDrag(l, u.x, u.y, (wParam & MK_CONTROL) != 0);
}

void BagxOnMouseMove(HWND window, BagxBar* bar, WPARAM wParam, LPARAM lParam) {
    BagSplitLayout* l = bar->layout;
    // A move counts only during a drag, with the left button down and this bar holding the
    // capture; plain hovering changes nothing.
    if (!l->dragging || !(wParam & MK_LBUTTON) || GetCapture() != window) return;
    POINT u = BagxUnits(window, l, lParam);
    int x = u.x, y = u.y;
    BagSnap(l, &x, &y);
    BagDragTo(l, x, y);
}

void BagxOnButtonUp(HWND window, BagxBar* bar) {
    if (!bar->layout->dragging) return;
    // The drag ends before the capture is released, as ReleaseCapture sends WM_CAPTURECHANGED back
    // to this window at once, and that handler checks the dragging flag too.
    BagEndDrag(bar->layout);
    if (GetCapture() == window) ReleaseCapture();
}

// ---------------------------------------------------------------------------------------------
// The real window operations

HWND BagxCreateBar(BagSplitLayout* l, int edge, const RECT* r, bool visible) {
    // A local is enough here: WM_NCCREATE runs inside CreateWindowExA and copies the record.
    BagxBar init = {l, edge};
    HINSTANCE instance = GetModuleHandleA(nullptr);
    return CreateWindowExA(0, BagxClass, "", WS_CHILD | (visible ? WS_VISIBLE : 0), r->left, r->top,
                           r->right - r->left, r->bottom - r->top, l->owner, nullptr, instance,
                           &init);
}

// Moves without repainting or keeping old pixels, so the new position shows properly only after a
// separate redraw.
void BagxMove(HWND window, int x, int y, int cx, int cy) {
    if (window)
        SetWindowPos(window, nullptr, x, y, cx, cy,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_NOCOPYBITS);
}

void BagxShow(HWND window, bool visible) {
    // The window's own style: IsWindowVisible also says no while the owner is still hidden.
    if (!window) return;
    bool shown = (GetWindowLongA(window, GWL_STYLE) & WS_VISIBLE) != 0;
    if (shown != visible) ShowWindow(window, visible ? SW_SHOWNA : SW_HIDE);
}

void BagxRedraw(HWND window) {
    if (!window) return;
    // Marks the background for erasing, which the flags below don't ask for; RDW_UPDATENOW then
    // paints before the call returns.
    InvalidateRect(window, nullptr, TRUE);
    RedrawWindow(window, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void BagxInvalidateOwner(HWND owner) {
    if (owner) InvalidateRect(owner, nullptr, FALSE);
}

void BagxNotifyOwner(HWND owner, UINT message, WPARAM wParam, LPARAM lParam) {
    // Sent, not posted: the owner's handler finishes before the layout carries on.
    if (owner) SendMessageA(owner, message, wParam, lParam);
}

void BagxEraseArea(HWND owner, const RECT* area) {
    if (owner) RedrawWindow(owner, area, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

const BagWindowOps BagxRealOps = {BagxCreateBar,       BagxMove,        BagxShow,     BagxRedraw,
                                  BagxInvalidateOwner, BagxNotifyOwner, BagxEraseArea};
const BagWindowOps* BagxOps = &BagxRealOps;

} // namespace

// Switches the table for all layouts at once. Only the pointer is kept, so the table must outlive
// its use.
void BagSetWindowOps(const BagWindowOps* ops) {
    BagxOps = ops ? ops : &BagxRealOps;
}
const BagWindowOps* BagOps() {
    return BagxOps;
}

int BagInitialise(BagSplitLayout* layout, HWND owner, int width, int height) {
    if (!BagxRegistered) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = BagSplitWndProc;
        wc.cbWndExtra = sizeof(LONG);
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
        wc.lpszClassName = BagxClass;
        // On failure the layout is left untouched, and a later call tries to register again.
        if (!RegisterClassA(&wc)) return BAG_E_REGISTER;
        BagxRegistered = true;
    }
    // Forgets any panes and bars the layout held without destroying their windows.
    memset(layout, 0, sizeof(*layout));
    layout->owner = owner;
    layout->cx = width ? width : 10000;
    layout->cy = height ? height : 10000;
    // 0 is a valid coordinate, so -1 stands for no proposal.
    layout->proposedX = layout->proposedY = -1;
    return 0;
}

void BagSetColours(COLORREF* colour, BagSplitLayout* layout) {
    // The address is kept, so the variable must outlive its use here; a colour written to it later
    // appears at a bar's next paint.
    layout->colour = colour;
    layout->colourSet = colour != nullptr;
    if (colour) layout->colourSeen = *colour;
    for (const BagEdge& e : layout->edges)
        if (e.inUse && e.window) InvalidateRect(e.window, nullptr, TRUE);
}

LRESULT CALLBACK BagSplitWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* init =
            static_cast<BagxBar*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        auto* bar = static_cast<BagxBar*>(CSGetMem(sizeof(BagxBar)));
        // Returning FALSE makes CreateWindowExA fail and give null. The record may have been
        // allocated although init is null, so it is freed first.
        if (!init || !bar) {
            if (bar) CSFreeMem(bar);
            return FALSE;
        }
        *bar = *init;
        SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(bar));
        return DefWindowProcA(window, message, wParam, lParam);
    }
    BagxBar* bar = BagxBarOf(window);
    if (message == WM_NCDESTROY) {
        // The splitter never frees its bars' records itself; each bar frees its own.
        if (bar) CSFreeMem(bar);
        SetWindowLongPtrA(window, 0, 0);
        return DefWindowProcA(window, message, wParam, lParam);
    }
    if (!bar) return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
    case WM_PAINT:
        BagxPaintBar(window, bar);
        return 0;
    case WM_SETCURSOR:
        // Only the client area gets a sizing cursor; other hits take the default handling.
        if (LOWORD(lParam) != HTCLIENT) break;
        return BagxOnSetCursor(bar);
    case WM_LBUTTONDOWN:
        BagxOnButtonDown(window, bar, wParam, lParam);
        return 0;
    case WM_MOUSEMOVE:
        BagxOnMouseMove(window, bar, wParam, lParam);
        return 0;
    case WM_LBUTTONUP:
        BagxOnButtonUp(window, bar);
        return 0;
    case WM_CAPTURECHANGED:
        // Covers a capture taken away in mid-drag, when the button-up may never reach this bar.
        if (bar->layout->dragging) BagEndDrag(bar->layout);
        return 0;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
