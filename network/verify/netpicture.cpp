// The network picture: every taking-part location as its status icon and name, every location
// link as a line from the sending to the receiving queue manager marked by the state of its
// channels; dragged with the mouse, snapped to the grid or to linked locations, scrolled or
// scaled to the pane. The GUI thread alone places and paints; an analysis hands it the layout
// it made, which is taken when nothing moved since it began and made again here otherwise.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "accesshooks.h"
#include "colourtab.h"
#include "csmem.h"
#include "csmessages.h"
#include "csprofile.h"
#include "nethooks.h"
#include "netint.h"
#include "netres.h"

namespace {

// Each node has a position in picture units and one in window pixels, and its location holds
// copies in pictureLayout: 0 and 1 the current position, 2 and 3 the saved one, 4 and 5 the window
// one. A layout loads the nodes from the locations, places them, stores them back and recomputes
// the scroll ranges. NetpTransform derives scale and offsets from the bounds and the pane, and
// NetpToWindow and NetpToPicture rely on its latest result, so it must run after a change to
// either. Changes of position raise pic.generation, by which NetInstallPicture knows that a layout
// made elsewhere is out of date.
constexpr COLORREF NETP_ARROW = RGB(0, 128, 0);
// Shortest time between two drag steps near the edge of a scaled pane, which allows at most about
// 20 a second.
constexpr int NETP_EDGE_MOVE_MS = 50;

NetPicNode* NetpNodes(VerifyRecord* w) {
    return w->pic.picture.nodes;
}

// A snap size of zero or less in the profile counts as 1, so the grid loops and modulo steps built
// on it have a usable step.
int32_t NetpSnap() {
    return NetSnapSize(Profile.snapsz);
}

// The transform of the current paint: centre, scale and offsets from the bounds and the pane.
void NetpTransform(VerifyRecord* w) {
    NetPictureState& p = w->pic;
    // The margin lies between 70 and 70 plus the snap size less 1, chosen so that a grid line
    // falls on the middle of the pane. Width 817 and snap 10: 408 - 70 = 338, remainder 8, margin
    // 78.
    p.marginX = static_cast<int16_t>(NetMargin(p.cx, NetpSnap()));
    p.marginY = static_cast<int16_t>(NetMargin(p.cy, NetpSnap()));
    const NetBounds& b = p.bounds;
    p.centreX = (b.minX + b.maxX) / 2.0;
    p.centreY = (b.minY + b.maxY) / 2.0;
    int32_t width = b.maxX - b.minX, height = b.maxY - b.minY;
    if (w->flags & VF_SCALE) {
        // The outermost nodes land on the margins: pane 800, margin 70 and width 330 give 660 /
        // 330 = 2, so the leftmost node is at 400 - 165 * 2 = 70. Nodes all in one column have
        // width 0 and keep scale 1, which avoids a division by zero.
        p.scaleX = width ? static_cast<double>(p.cx - 2 * p.marginX) / width : 1;
        p.scaleY = height ? static_cast<double>(p.cy - 2 * p.marginY) / height : 1;
        p.offsetX = p.cx / 2;
        p.offsetY = p.cy / 2;
    } else {
        p.scaleX = p.scaleY = 1;
        // At scroll position 0 the leftmost node sits on the margin: bounds -100 to 300 and margin
        // 78 give centre 100 and offset 278, so x -100 becomes -200 + 278 = 78.
        p.offsetX = p.marginX + width / 2;
        p.offsetY = p.marginY + height / 2;
    }
}

POINT NetpToWindow(VerifyRecord* w, int32_t x, int32_t y) {
    NetPictureState& p = w->pic;
    POINT at;
    at.x = static_cast<LONG>(std::lround((x - p.centreX) * p.scaleX)) - p.hScroll.position + p.offsetX;
    at.y = static_cast<LONG>(std::lround((y - p.centreY) * p.scaleY)) - p.vScroll.position + p.offsetY;
    return at;
}

// ScreenToNetwork: a window point back to a picture position.
POINT NetpToPicture(VerifyRecord* w, int32_t x, int32_t y) {
    NetPictureState& p = w->pic;
    POINT at;
    // The scale is 0 when the pane is just two margins wide, such as width 140 with margin 70; 1
    // is used then, to have something to divide by. Below scale 1 several picture positions share
    // a pixel, so going to the window and back need not give the same position.
    at.x = static_cast<LONG>(std::lround((x + p.hScroll.position - p.offsetX) / (p.scaleX ? p.scaleX : 1) + p.centreX));
    at.y = static_cast<LONG>(std::lround((y + p.vScroll.position - p.offsetY) / (p.scaleY ? p.scaleY : 1) + p.centreY));
    return at;
}

// The positions go to the locations too: they outlive the picture and are what the next
// analysis starts from.
void NetpStore(VerifyRecord* w, int i) {
    NetPicNode& n = NetpNodes(w)[i];
    Location* l = NetNodeLocation(&n);
    // A node whose location can't be found has nowhere to store to and is passed over.
    if (!l) return;
    l->pictureLayout[0] = n.x;
    l->pictureLayout[1] = n.y;
    l->pictureLayout[4] = n.windowX;
    l->pictureLayout[5] = n.windowY;
    // The status is set only when the placed flag really changes, so a plain move does not touch
    // it.
    bool placed = (static_cast<uint32_t>(l->status) & LS_PIC_PLACED) != 0;
    if (placed != (n.placed != 0))
        SetLocationStatus(l, n.placed ? uint32_t(LS_PIC_PLACED) : 0u,
                          n.placed ? 0u : uint32_t(LS_PIC_PLACED), 0);
}

void NetpStoreAll(VerifyRecord* w) {
    for (int i = 0; i < w->pic.picture.nodeCount; ++i)
        NetpStore(w, i);
}

// The positions the locations hold now, into the nodes.
void NetpLoad(VerifyRecord* w, NetPicture* picture) {
    for (int i = 0; i < picture->nodeCount; ++i) {
        NetPicNode& n = picture->nodes[i];
        Location* l = NetNodeLocation(&n);
        // A node without a location keeps the values it has.
        if (!l) continue;
        n.x = l->pictureLayout[0];
        n.y = l->pictureLayout[1];
        n.placed = (static_cast<uint32_t>(l->status) & LS_PIC_PLACED) ? 1 : 0;
        n.included = (l->options & LO_NETWORK) ? 1 : 0;
    }
    (void)w;
}

void NetpScrollRanges(VerifyRecord* w) {
    NetPictureState& p = w->pic;
    // The transform comes first because the extents below use its margins.
    NetpTransform(w);
    if (w->flags & VF_SCALE) {
        p.hScroll.extent = p.vScroll.extent = 0;
        // NetpToWindow subtracts the scroll positions in both modes, so a leftover position would
        // shift a scaled picture.
        p.hScroll.position = p.vScroll.position = 0;
    } else {
        p.hScroll.extent = p.bounds.maxX - p.bounds.minX + 2 * p.marginX;
        p.vScroll.extent = p.bounds.maxY - p.bounds.minY + 2 * p.marginY;
    }
    // The page is a 16-bit field, so a larger pane is capped below 32767.
    p.hScroll.page = static_cast<int16_t>(p.cx > 32000 ? 32000 : p.cx);
    p.vScroll.page = static_cast<int16_t>(p.cy > 32000 ? 32000 : p.cy);
    p.hScroll.unit = p.vScroll.unit = 1;
    if (w->picturePane) UpdateScrollBars(w->picturePane, &p.hScroll, &p.vScroll);
}

// ---------------------------------------------------------------------------------------------
// Painting

void NetpLine(HDC dc, POINT a, POINT b, int width, COLORREF colour) {
    HPEN pen = CreatePen(PS_SOLID, width, colour);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, a.x, a.y, nullptr);
    LineTo(dc, b.x, b.y);
    // The pen must be out of the device context before it is deleted, so the old one is selected
    // back first.
    SelectObject(dc, old);
    DeleteObject(pen);
}

// d scaled to length (each component truncated); a zero vector stays as it is.
POINT NetpScaled(int dx, int dy, double length) {
    double norm = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
    // For example (30, 40) has length 50, and scaled to 10 it becomes (6, 8). A zero vector has no
    // direction and would divide by zero.
    if (norm == 0) return {dx, dy};
    return {static_cast<LONG>(dx * length / norm), static_cast<LONG>(dy * length / norm)};
}

void NetpLink(VerifyRecord* w, HDC dc, POINT a, POINT b, int rank, bool highlight) {
    // Two ends on the same pixel give no direction to draw in.
    if (a.x == b.x && a.y == b.y) return;
    int dx = b.x - a.x, dy = b.y - a.y;
    int radius = w->pic.radius;
    // The line leaves room for icon and label at both ends. With radius 20, a at (0, 0) and b at
    // (200, 0), it runs from x 39 to x 165.
    POINT s = NetpScaled(dx, dy, radius + 19), e = NetpScaled(dx, dy, radius + 15);
    POINT start = {a.x + s.x, a.y + s.y}, end = {b.x - e.x, b.y - e.y};
    // The wide coloured line is drawn first, so that it shows as an edge on both sides of the
    // black one drawn over it.
    if (highlight) NetpLine(dc, start, end, 3, ColourTable[4].colour);
    NetpLine(dc, start, end, 1, RGB(0, 0, 0));
    // Ranks 1 and 2 put a small bitmap on the receiving end, rank 3 an arrow head; with any other
    // rank the line has no mark.
    if (rank == 1 || rank == 2) {
        RECT mark = {end.x - 5, end.y - 5, end.x + 5, end.y + 5};
        NetDrawPicture(dc, mark, NetBitmap(rank == 1 ? NET_BMP_STOPPED : NET_BMP_OTHER), 10, 10);
    } else if (rank == 3) {
        // The head is a triangle with its tip 10 beyond the end and its base 3 to each side, along
        // the vector turned by a right angle. For a line ending at (165, 0) the points are (175,
        // 0), (165, -3) and (165, 3); the tip is repeated to close the outline.
        POINT tip = NetpScaled(dx, dy, 10), side = NetpScaled(-dy, dx, 3);
        POINT outline[4] = {{end.x + tip.x, end.y + tip.y},
                            {end.x - side.x, end.y - side.y},
                            {end.x + side.x, end.y + side.y},
                            {end.x + tip.x, end.y + tip.y}};
        HPEN pen = CreatePen(PS_SOLID, 3, NETP_ARROW);
        HGDIOBJ old = SelectObject(dc, pen);
        Polyline(dc, outline, 4);
        SelectObject(dc, old);
        DeleteObject(pen);
    }
}

void NetpGrid(VerifyRecord* w, HDC dc) {
    NetPictureState& p = w->pic;
    int32_t snap = NetpSnap();
    // With a snap size under 10 no grid is drawn, even when it is switched on.
    if (!(w->state & VS_GRID) || snap < 10) return;
    int32_t width = p.cx, height = p.cy;
    if (!(w->flags & VF_SCALE)) {
        // Unscaled, the picture can be larger than the pane, so the dots run as far as the scroll
        // extent.
        if (p.hScroll.extent > width) width = p.hScroll.extent;
        if (p.vScroll.extent > height) height = p.vScroll.extent;
    }
    HPEN pen = CreatePen(PS_SOLID, 2, RGB(0, 0, 255));
    HGDIOBJ old = SelectObject(dc, pen);
    for (int32_t x = p.marginX - p.hScroll.position; x < width; x += snap)
        for (int32_t y = p.marginY - p.vScroll.position; y < height; y += snap) {
            MoveToEx(dc, x, y, nullptr);
            LineTo(dc, x + 1, y);
        }
    SelectObject(dc, old);
    DeleteObject(pen);
}

// What a location's label reads: its location name under "Show Location Name", else its queue
// manager name.
const char* NetpLabelText(const Location* l) {
    return (AppOptions.po & PO_NET_LOCATION_NAMES) && l->locationName[0] ? l->locationName : l->qmName;
}

void NetpLabel(VerifyRecord* w, HDC dc, const NetPicNode& n, Location* l, POINT at, bool selected) {
    const char* label = NetpLabelText(l);
    // A selected label swaps its text and background colours.
    COLORREF back = ColourTable[selected ? 4 : 6].colour, text = ColourTable[selected ? 6 : 4].colour;
    SetBkColor(dc, back);
    SetTextColor(dc, text);
    SetBkMode(dc, OPAQUE);
    int width = GetTextWidth(-1, label, dc);
    // The point is the top middle of the label; the level, when shown, goes one character height
    // below it.
    TextOutA(dc, at.x - width / 2, at.y, label, static_cast<int>(strlen(label)));
    if (AppOptions.settings & SET_NET_JX_VERSION) {
        char level[40];
        NetShell.formatCmdLevel(l, level, sizeof(level), 0);
        int lw = GetTextWidth(-1, level, dc);
        TextOutA(dc, at.x - lw / 2, at.y + w->charHeight, level, static_cast<int>(strlen(level)));
    }
    (void)n;
}

void NetpPaint(VerifyRecord* w, HDC target) {
    NetPictureState& p = w->pic;
    RECT client = {0, 0, p.cx, p.cy};
    HDC dc = CreateCompatibleDC(target);
    // Everything is drawn on a bitmap in memory and copied to the pane in one step, so half-drawn
    // states are not seen. A pane without area still gets a canvas of one pixel.
    HBITMAP canvas = CreateCompatibleBitmap(target, p.cx > 0 ? p.cx : 1, p.cy > 0 ? p.cy : 1);
    HGDIOBJ oldBitmap = SelectObject(dc, canvas);
    HGDIOBJ oldFont = DialogFont ? SelectObject(dc, DialogFont) : nullptr;
    NetpTransform(w);
    HBRUSH background = CreateSolidBrush(ColourTable[7].colour);
    FillRect(dc, &client, background);
    DeleteObject(background);
    // Before the first layout there are no positions to show, so only the background is painted.
    if (w->state & VS_LAID_OUT) {
        NetpGrid(w, dc);
        NetPicNode* nodes = NetpNodes(w);
        // All window positions are worked out before anything is drawn: the links need both of
        // their ends, and the snapping to linked locations compares with them.
        for (int i = 0; i < p.picture.nodeCount; ++i) {
            NetPicNode& n = nodes[i];
            POINT at = NetpToWindow(w, n.x, n.y);
            n.windowX = at.x;
            n.windowY = at.y;
        }
        for (int i = 0; i < p.picture.nodeCount; ++i) {
            NetPicNode& n = nodes[i];
            Location* l = NetNodeLocation(&n);
            if (!l || !n.placed) continue;
            POINT at = {n.windowX, n.windowY};
            // The icon stands on the node's point and the label hangs below it, so the point lies
            // between the two.
            RECT icon = {at.x - 8, at.y - 16, at.x + 8, at.y};
            NetDrawPicture(dc, icon,
                           NetBitmap(RES_VIEW_IMAGE_FIRST +
                                     NetShell.locationIconClass(l, AppOptions.settings)));
            NetpLabel(w, dc, n, l, at, i == p.selected);
        }
        bool highlight = (AppOptions.po & PO_HIGHLIGHT_CHANNELS) != 0;
        for (int k = 0; k < p.picture.linkCount; ++k) {
            const NetPicLink& link = p.picture.links[k];
            const NetPicNode& a = nodes[link.a];
            const NetPicNode& b = nodes[link.b];
            // A link is drawn only when both of its ends have a place.
            if (!a.placed || !b.placed) continue;
            NetpLink(w, dc, {a.windowX, a.windowY}, {b.windowX, b.windowY}, link.rank,
                     highlight && (link.a == p.selected || link.b == p.selected));
        }
    }
    BitBlt(target, 0, 0, p.cx, p.cy, dc, 0, 0, SRCCOPY);
    if (oldFont) SelectObject(dc, oldFont);
    // The canvas has to be deselected before it can be deleted.
    SelectObject(dc, oldBitmap);
    DeleteObject(canvas);
    DeleteDC(dc);
    if (SwitchDebug && MainWindow) {
        char title[300];
        snprintf(title, sizeof(title),
                 "(%d,%d)s(%d,%d)min(%d,%d)max(%d,%d)S(%7.2f,%7.2f)O(%d,%d)N(%d)C(%7.2f,%7.2f)A(%d,%d)"
                 "F(%d,%d)",
                 p.cx, p.cy, p.hScroll.position, p.vScroll.position, p.bounds.minX, p.bounds.minY,
                 p.bounds.maxX, p.bounds.maxY, p.scaleX, p.scaleY, p.offsetX, p.offsetY,
                 p.picture.nodeCount, p.centreX, p.centreY, p.marginX, p.marginY,
                 static_cast<int>(w->flags), static_cast<int>(w->state));
        SetWindowTextA(MainWindow, title);
        DebugTitleHold = 5;
    }
}

// PickLocation: the first location in key order less than the node radius from the point.
int NetpPick(VerifyRecord* w, int x, int y) {
    NetPictureState& p = w->pic;
    // The hit test runs between paints, so the transform is refreshed to match the present bounds
    // and pane.
    NetpTransform(w);
    int found = -1;
    for (int i = 0; i < p.picture.nodeCount && found < 0; ++i) {
        const NetPicNode& n = p.picture.nodes[i];
        if (!n.placed || !NetNodeLocation(&n)) continue;
        POINT at = NetpToWindow(w, n.x, n.y);
        double dx = at.x - x, dy = at.y - y;
        if (std::sqrt(dx * dx + dy * dy) < p.radius) found = i;
    }
    // A miss clears the selection. The pane is repainted only when the selection changes, as the
    // label colours and highlighted links depend on it.
    if (found != p.selected) {
        p.selected = found;
        NetPictureRepaint(w);
    }
    return found;
}

// SnapLocation: within the snap size of a linked location, take its x (and independently its y).
void NetpSnapToLinked(VerifyRecord* w, int i) {
    NetPicNode* nodes = NetpNodes(w);
    NetPicNode& n = nodes[i];
    int32_t snap = NetpSnap();
    for (int k = 0; k < w->pic.picture.linkCount; ++k) {
        const NetPicLink& link = w->pic.picture.links[k];
        int other = link.a == i ? link.b : link.b == i ? link.a : -1;
        if (other < 0 || !nodes[other].placed) continue;
        POINT q = NetpToWindow(w, nodes[other].x, nodes[other].y);
        // The difference must be less than the snap size: with snap 10, a node at 210 moves to a
        // linked one at 203, while one at 213 stays. The picture x is copied as well, not
        // converted back, so the two line up exactly at any scale.
        if (std::abs(q.x - n.windowX) < snap) {
            n.x = nodes[other].x;
            n.windowX = q.x;
        }
        if (std::abs(q.y - n.windowY) < snap) {
            n.y = nodes[other].y;
            n.windowY = q.y;
        }
    }
}

void NetpSnapNodeToGrid(VerifyRecord* w, int i) {
    NetPicNode& n = NetpNodes(w)[i];
    // The caller must have set the window position and refreshed the transform. The nearest grid
    // line wins and a tie goes up: with margin 70 and snap 10, 123 becomes 120 and 125 becomes
    // 130.
    n.windowX = NetSnapToGrid(n.windowX, w->pic.marginX, NetpSnap());
    n.windowY = NetSnapToGrid(n.windowY, w->pic.marginY, NetpSnap());
    POINT at = NetpToPicture(w, n.windowX, n.windowY);
    n.x = at.x;
    n.y = at.y;
}

void NetpMoved(VerifyRecord* w) {
    // An analysis that began before this move no longer matches the generation, so its layout is
    // made again on arrival.
    w->pic.generation++;
    VerifyUpdateScrollRanges(w);
    NetPictureRepaint(w);
}

void NetpButtonDown(VerifyRecord* w, HWND window, int x, int y) {
    NetPictureState& p = w->pic;
    int i = NetpPick(w, x, y);
    if (i >= 0) {
        // Mode 1 drags a node. Mode 2 pans the picture and starts only when it is unscaled, since
        // a scaled one fits the pane and has nothing to scroll.
        p.dragging = 1;
        p.dragNode = i;
        POINT at = NetpToWindow(w, p.picture.nodes[i].x, p.picture.nodes[i].y);
        // The distance between pointer and node is kept, so that the node does not jump to the
        // pointer. Node at (100, 50) pressed at (104, 47) gives (-4, 3); a move to (114, 47) puts
        // it at (110, 50).
        p.dragOffsetX = at.x - x;
        p.dragOffsetY = at.y - y;
        // With the capture the pane goes on getting moves and the button release when the pointer
        // leaves it.
        SetCapture(window);
    } else if (!(w->flags & VF_SCALE)) {
        p.dragging = 2;
        // The sum stays fixed while panning: scroll position 100 pressed at x 40 gives 140, and a
        // move to x 30 scrolls to 110, so the picture follows the pointer.
        p.panX = p.hScroll.position + x;
        p.panY = p.vScroll.position + y;
        SetCapture(window);
    }
    SetFocus(window);
}

void NetpMouseMove(VerifyRecord* w, int x, int y) {
    NetPictureState& p = w->pic;
    if (p.dragging == 2) {
        int h = p.panX - x, v = p.panY - y;
        // Negative positions become 0 before they are packed, because MAKELPARAM keeps just 16
        // bits of each.
        ProcessScrollMsg(w->picturePane, nullptr, &p.hScroll, &p.vScroll, SCROLL_SET_POSITIONS, 0,
                         MAKELPARAM(h > 0 ? h : 0, v > 0 ? v : 0));
        NetPictureRepaint(w);
        return;
    }
    // The picture can be replaced by a shorter one while the button is down, so the index is
    // checked on each move.
    if (p.dragging != 1 || p.dragNode < 0 || p.dragNode >= p.picture.nodeCount) return;
    // A drag turns a computed layout into the user layout. Otherwise the next analysis would lay
    // the nodes out afresh and undo the move.
    if (w->layout != NET_LAYOUT_USER) {
        w->layout = NET_LAYOUT_USER;
        Profile.layout = NET_LAYOUT_USER;
        VerifyMenuState(w);
    }
    int nx = x + p.dragOffsetX, ny = y + p.dragOffsetY;
    if (nx > 50000 || ny > 50000) return;
    if (w->flags & VF_SCALE) {
        bool edge = x < p.marginX || y < p.marginY || x > p.cx - p.marginX || y > p.cy - p.marginY;
        DWORD now = GetTickCount();
        // In a scaled pane a move beyond the margin widens the bounds and so changes the scale for
        // the next step, which would run away at the rate of the mouse messages. The unsigned
        // difference stays right when the tick count wraps.
        if (edge && now - p.lastEdgeMove < NETP_EDGE_MOVE_MS) return;
        p.lastEdgeMove = now;
    }
    NetpTransform(w);
    NetPicNode& n = p.picture.nodes[p.dragNode];
    n.windowX = nx;
    n.windowY = ny;
    if (AppOptions.settings & SET_SNAP_GRID) {
        NetpSnapNodeToGrid(w, p.dragNode);
    } else {
        POINT at = NetpToPicture(w, nx, ny);
        n.x = at.x;
        n.y = at.y;
    }
    // This comes after the grid, so lining up with a linked location wins over the grid line. It
    // starts from the window position the grid step left.
    if ((AppOptions.settings & SET_SNAP_QM) && n.included) NetpSnapToLinked(w, p.dragNode);
    // The node must count as placed before NetpMoved, because only placed nodes go into the
    // bounds.
    n.placed = 1;
    NetpStore(w, p.dragNode);
    NetpMoved(w);
}

void NetpButtonUp(VerifyRecord* w) {
    w->pic.dragging = 0;
    w->pic.dragNode = -1;
    // The capture is released only if the pane still holds it, so that another window's is left
    // alone.
    if (GetCapture() == w->picturePane) ReleaseCapture();
    NetPictureRepaint(w);
}

LRESULT CALLBACK NetDrawWndProc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
    VerifyRecord* w = VerifyCurrent();
    // Messages sent while CreateWindowExA is still running come before its result can be stored,
    // and get the default handling.
    if (!w || w->picturePane != window) return DefWindowProcA(window, message, wp, lp);
    NetPictureState& p = w->pic;
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        NetpPaint(w, dc);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        // Reports the background as erased, since NetpPaint covers the whole pane; erasing it
        // first would flicker.
        return 1;
    case WM_SIZE:
        p.cx = LOWORD(lp);
        p.cy = HIWORD(lp);
        // Margins, offsets and scroll pages depend on the pane size, so they are worked out again.
        NetpScrollRanges(w);
        NetPictureRepaint(w);
        return 0;
    case WM_LBUTTONDOWN:
        // The words are read as signed: under capture the pointer can be left of or above the
        // pane, and 0xFFFF then means -1.
        NetpButtonDown(w, window, static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)));
        return 0;
    case WM_MOUSEMOVE:
        if (p.dragging) NetpMouseMove(w, static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)));
        return 0;
    case WM_LBUTTONUP:
        if (p.dragging) NetpButtonUp(w);
        return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_MOUSEWHEEL:
        ProcessScrollMsg(window, nullptr, &p.hScroll, &p.vScroll, message, wp, lp);
        NetPictureRepaint(w);
        return 0;
    default:
        return DefWindowProcA(window, message, wp, lp);
    }
}

} // namespace

Location* NetNodeLocation(const NetPicNode* node) {
    // The location is looked up by its two names at each call instead of being kept as a pointer
    // in the node, so callers must expect null.
    return FindLocation(node->qmName, node->monitorQueue);
}

Location* NetSelectedLocation(VerifyRecord* w) {
    int i = w->pic.selected;
    if (i < 0 || i >= w->pic.picture.nodeCount) return nullptr;
    return NetNodeLocation(&w->pic.picture.nodes[i]);
}

bool NetRegisterPictureClass(HINSTANCE instance) {
    WNDCLASSA wc = {};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = NetDrawWndProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = "TARVOP_NETWORK";
    // A class that is already registered counts as success, so a second call does no harm.
    return RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HWND NetCreatePicturePane(VerifyRecord* w) {
    // Index 0 is a real node, so -1 stands for none.
    w->pic.selected = -1;
    w->pic.dragNode = -1;
    // The pane is created without a size and without WS_VISIBLE, so it has to be sized and shown
    // before anything appears.
    return CreateWindowExA(0, "TARVOP_NETWORK", "", WS_CHILD | WS_HSCROLL | WS_VSCROLL, 0, 0, 0, 0,
                           w->mainWindow, reinterpret_cast<HMENU>(VP_ID_PICTURE),
                           GetModuleHandleA(nullptr), nullptr);
}

void NetPictureRepaint(VerifyRecord* w) {
    if (w->picturePane) InvalidateRect(w->picturePane, nullptr, FALSE);
}

void VerifyUpdateScrollRanges(VerifyRecord* w) {
    // The bounds come first, because the transform and the extents are built on them.
    NetPictureBounds(&w->pic.picture, &w->pic.bounds);
    NetpScrollRanges(w);
}

void NetInstallPicture(VerifyRecord* w, NetResult* r) {
    NetPictureState& p = w->pic;
    if (r->layoutGeneration != p.generation || r->layout != w->layout) {
        // Something moved since the analysis began: its layout is made again from the
        // positions as they are now.
        NetpLoad(w, &r->picture);
        // Computed layouts start afresh; the user layout keeps what is placed and places only the
        // rest.
        NetLayoutPicture(&r->picture, w->layout, w->layout != NET_LAYOUT_USER, p.radius, &r->bounds);
    }
    // Node numbers can differ in the new picture, so the selection is carried over by queue
    // manager name. The name has to be copied before the old picture is freed.
    int selected = p.selected;
    char selectedKey[2 * LOC_NAME] = {};
    if (selected >= 0 && selected < p.picture.nodeCount)
        memcpy(selectedKey, p.picture.nodes[selected].qmName, LOC_NAME);
    NetPictureFree(&p.picture);
    p.picture = r->picture;
    // The node and link arrays now belong to the pane. Clearing the result's copy keeps them from
    // being freed twice.
    r->picture = {};
    p.bounds = r->bounds;
    p.selected = -1;
    for (int i = 0; i < p.picture.nodeCount && selectedKey[0]; ++i)
        if (strncmp(p.picture.nodes[i].qmName, selectedKey, LOC_NAME) == 0) p.selected = i;
    w->analysed = r->analysed;
    p.generation++;
    // The locations get the new positions, from which the next load starts.
    NetpStoreAll(w);
    InterlockedOr(&w->state, VS_LAID_OUT);
    NetpScrollRanges(w);
    NetPictureRepaint(w);
}

void NetInstallLinks(VerifyRecord* w, NetPicture* links) {
    NetPicture& p = w->pic.picture;
    bool same = links->nodeCount == p.nodeCount;
    // Links name their ends by node number, so new ones are taken only if both pictures list the
    // same locations in the same order. Otherwise the present links stay and the caller keeps the
    // new ones.
    for (int i = 0; same && i < p.nodeCount; ++i)
        same = strncmp(links->nodes[i].qmName, p.nodes[i].qmName, LOC_NAME) == 0 &&
               strncmp(links->nodes[i].monitorQueue, p.nodes[i].monitorQueue, LOC_NAME) == 0;
    if (same) {
        CSFreeMem(p.links);
        p.links = links->links;
        p.linkCount = links->linkCount;
        // The array has changed owner, so the caller's later free must not find it.
        links->links = nullptr;
        // The partner counts go with the links: the diagram layout picks its middle group by them.
        for (int i = 0; i < p.nodeCount; ++i)
            p.nodes[i].partners = links->nodes[i].partners;
    }
    NetPictureRepaint(w);
}

void DrawNetworkPicture(VerifyRecord* w, bool reset) {
    NetPictureState& p = w->pic;
    if (p.picture.nodeCount > 0) {
        // Lays out from the positions the locations hold now. With reset all nodes are placed
        // again, without it only those that have no place yet.
        NetpLoad(w, &p.picture);
        NetLayoutPicture(&p.picture, w->layout, reset, p.radius, &p.bounds);
        p.generation++;
        NetpStoreAll(w);
        NetpScrollRanges(w);
        InterlockedOr(&w->state, VS_LAID_OUT);
    }
    NetPictureRepaint(w);
}

void SaveLayout(VerifyRecord* w) {
    for (int i = 0; i < w->pic.picture.nodeCount; ++i) {
        const NetPicNode& n = w->pic.picture.nodes[i];
        Location* l = NetNodeLocation(&n);
        // An unplaced node has no position worth saving, so an earlier saved one stays.
        if (!l || !n.placed) continue;
        l->pictureLayout[2] = n.x;
        l->pictureLayout[3] = n.y;
        if (!(static_cast<uint32_t>(l->status) & LS_PIC_SAVED)) SetLocationStatus(l, LS_PIC_SAVED, 0, 0);
    }
}

void RestoreLayout(VerifyRecord* w) {
    // Goes through all locations, not just those in the picture, so one that joins later starts
    // from its saved place too.
    for (CSTreeNode* node = CSTreeFirst(LocationTree); node; node = node->next) {
        auto* l = reinterpret_cast<Location*>(node);
        if (!(static_cast<uint32_t>(l->status) & LS_PIC_SAVED)) continue;
        l->pictureLayout[0] = l->pictureLayout[2];
        l->pictureLayout[1] = l->pictureLayout[3];
        if (!(static_cast<uint32_t>(l->status) & LS_PIC_PLACED)) SetLocationStatus(l, LS_PIC_PLACED, 0, 0);
    }
    // The nodes take over the restored positions, but bounds, scroll ranges and repainting are
    // left to the caller.
    NetpLoad(w, &w->pic.picture);
    w->pic.generation++;
}

void AskSaveLayout(VerifyRecord* w) {
    bool differs = false;
    for (int i = 0; i < w->pic.picture.nodeCount && !differs; ++i) {
        Location* l = NetNodeLocation(&w->pic.picture.nodes[i]);
        if (!l || !(static_cast<uint32_t>(l->status) & LS_PRIMARY)) continue;
        bool saved = (static_cast<uint32_t>(l->status) & LS_PIC_SAVED) != 0;
        // A primary location that was never saved counts as a difference, as does one whose
        // current position is not the saved one. The first difference ends the search, and without
        // one no question is asked.
        differs = !saved || l->pictureLayout[0] != l->pictureLayout[2] ||
                  l->pictureLayout[1] != l->pictureLayout[3];
    }
    if (differs && ConfirmAction(nullptr, false, "!Would you like to save the current layout ?") == 1)
        SaveLayout(w);
}

void SnapAllToGrid(VerifyRecord* w) {
    // The transform stays the same for the whole loop and the bounds are renewed only at the end.
    // Renewing them after each node would shift the grid under the nodes still to come.
    NetpTransform(w);
    for (int i = 0; i < w->pic.picture.nodeCount; ++i) {
        NetPicNode& n = w->pic.picture.nodes[i];
        POINT at = NetpToWindow(w, n.x, n.y);
        n.windowX = at.x;
        n.windowY = at.y;
        NetpSnapNodeToGrid(w, i);
        NetpStore(w, i);
    }
    NetpMoved(w);
}

void PlaceLocationCentre(VerifyRecord* w, int i) {
    if (i < 0 || i >= w->pic.picture.nodeCount) return;
    NetPicNode& n = w->pic.picture.nodes[i];
    Location* l = NetNodeLocation(&n);
    if (!l || !(l->options & LO_NETWORK) || !(static_cast<uint32_t>(l->status) & LS_PRIMARY)) return;
    // Taken out of the bounds first, so that its old place does not pull the centre: with the
    // others between 0 and 200 and this one at 900, it goes to 100 and not to 450.
    n.placed = 0;
    VerifyUpdateScrollRanges(w);
    n.x = (w->pic.bounds.minX + w->pic.bounds.maxX) / 2;
    n.y = (w->pic.bounds.minY + w->pic.bounds.maxY) / 2;
    n.placed = 1;
    NetpStore(w, i);
    NetpMoved(w);
}

int NetPictureNodeLine(VerifyRecord* w, int index, char* out, size_t size) {
    // A negative index asks for the number of nodes; one past the end gives -1. Otherwise the
    // result is the length of the full line, which can exceed size when the text was cut.
    if (index < 0) return w->pic.picture.nodeCount;
    if (index >= w->pic.picture.nodeCount) return -1;
    NetpTransform(w);
    const NetPicNode& n = w->pic.picture.nodes[index];
    POINT at = NetpToWindow(w, n.x, n.y);
    int links = 0;
    // Only links with this node as their a end are counted, so each link is counted for one node.
    for (int k = 0; k < w->pic.picture.linkCount; ++k)
        if (w->pic.picture.links[k].a == index) ++links;
    const Location* l = NetNodeLocation(&n);
    return snprintf(out, size, "%s %d %d %ld %ld %d %d %s", n.qmName, n.x, n.y, static_cast<long>(at.x),
                    static_cast<long>(at.y), n.placed, links, l ? NetpLabelText(l) : "");
}
