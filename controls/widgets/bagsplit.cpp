// The splitter's geometry: panes, their corner nodes and edges on the grid, limits, resizing,
// collapsing, zooming and dragging. Windows are reached only through BagOps().
#include "bagsplitx.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// Distances are in tenths of a pixel, so 60 takes a point up to 6 pixels away and 90 snaps within
// 9 pixels.
constexpr int BagxNear = 60; // a point this close to a node or a line takes it
constexpr int BagxSnap = 90; // a drag this close to another node's line snaps to it
// Marks that belong to one layout pass. BagPlace clears them when it commits and BagRestore when
// it rolls back, so the next pass starts with none set; a mark left behind would make scaling or
// line moves skip that coordinate.
constexpr uint32_t BagxPointMarks =
    BAG_POINT_CHANGED | BAG_POINT_XMOVED | BAG_POINT_YMOVED | BAG_POINT_XSCALED | BAG_POINT_YSCALED;
// BagPlace adds an edge's bar or a pane's window at most once per pass, so this size holds the
// largest possible list.
constexpr int BagxMaxMoved = BAG_MAX_PANES + BAG_MAX_EDGES;

// Layout coordinates are tenths of a pixel, measured from the layout's own top-left corner. A
// layout 800 pixels wide has its far side at 8000.
inline int32_t BagxFarX(const BagSplitLayout* l) {
    return l->cx * 10;
}
inline int32_t BagxFarY(const BagSplitLayout* l) {
    return l->cy * 10;
}

// Corners are reached through the pane's node indexes. Neighbouring panes do not share nodes: each
// has four of its own that merely lie on the same point, which is why moves have to be carried
// over to the neighbours.
inline BagPoint& BagxCorner(BagSplitLayout* l, const BagPane& p, int corner) {
    return l->nodes[p.nodes[corner]].point;
}
inline const BagPoint& BagxCorner(const BagSplitLayout* l, const BagPane& p, int corner) {
    return l->nodes[p.nodes[corner]].point;
}

int BagxFindPane(const BagSplitLayout* l, HWND window) {
    // A pane can be registered without a window, so a null search must fail here rather than match
    // such a pane.
    if (!window) return -1;
    for (int i = 0; i < BAG_MAX_PANES; i++)
        if (l->panes[i].inUse && l->panes[i].window == window) return i;
    return -1;
}

// Allowance for the bar of an inner edge: a low edge more than 30 units from 0, a high edge
// more than 30 units from the far side.
inline int32_t BagxLowBar(int32_t v) {
    // The same test tells inner edges from the layout's border everywhere: 0 to 30 count as the
    // border and give no allowance, 31 and up give 30.
    return v > BAG_BAR_UNITS ? BAG_BAR_UNITS : 0;
}
inline int32_t BagxHighBar(int32_t v, int32_t farEdge) {
    // With the far side at 8000, an edge at 7969 gives 30 and one at 7970 gives 0.
    return v < farEdge - BAG_BAR_UNITS ? BAG_BAR_UNITS : 0;
}

bool BagxPointChanged(const BagNode& n) {
    // The coordinates are compared as well as the flag, so a bar follows its nodes even when the
    // edge itself carries no change mark.
    return (n.point.flags & BAG_POINT_CHANGED) || n.point.x != n.committed.x ||
           n.point.y != n.committed.y;
}

// The pane rectangle from its corners: inner borders leave 3 pixels to the bar, outer ones none.
void MovePane(BagSplitLayout* l, BagPane& p) {
    const BagPoint& tl = BagxCorner(l, p, BAG_TOP_LEFT);
    const BagPoint& br = BagxCorner(l, p, BAG_BOTTOM_RIGHT);
    // The far sides come from the stored size, so the new cx and cy must be in the layout before
    // this runs; BagPosition stores them first.
    int32_t farX = BagxFarX(l), farY = BagxFarY(l);
    BagRect r = p.rect;
    // Dividing by 10 drops the tenths, so inner sides fall on whole pixels: a corner at 2005 gives
    // a left side of 2030. A collapsed pane from 2000 to 2001 gets left 2030 and right 1970; this
    // reversed rectangle is expected, and BagxPixels turns it into width 0.
    r.left = tl.x > BAG_BAR_UNITS ? (tl.x / 10 + 3) * 10 : tl.x;
    r.top = tl.y > BAG_BAR_UNITS ? (tl.y / 10 + 3) * 10 : tl.y;
    r.right = br.x < farX - BAG_BAR_UNITS ? (br.x / 10 - 3) * 10 : br.x;
    r.bottom = br.y < farY - BAG_BAR_UNITS ? (br.y / 10 - 3) * 10 : br.y;
    // The comparison is with the last committed rectangle, not the previous value of rect, so the
    // mark means that the window on screen is out of date.
    if (r.left != p.committed.left || r.top != p.committed.top || r.right != p.committed.right ||
        r.bottom != p.committed.bottom)
        r.flags |= BAG_RECT_CHANGED;
    p.rect = r;
}

// Moves both nodes of every vertical (or horizontal) edge on one grid line within a span of
// rows (columns) to a new coordinate; edges already moved in this pass stay.
void BagxMoveLine(BagSplitLayout* l, bool vertical, int line, int from, int to, int32_t value) {
    int orientation = vertical ? 1 : 0;
    uint32_t moved = vertical ? BAG_POINT_XMOVED : BAG_POINT_YMOVED;
    uint32_t scaled = vertical ? BAG_POINT_XSCALED : BAG_POINT_YSCALED;
    for (BagEdge& e : l->edges) {
        if (!e.inUse || e.orientation != orientation) continue;
        BagNode& a = l->nodes[e.nodeA];
        BagNode& b = l->nodes[e.nodeB];
        // For a vertical edge the line is the column and the span runs over rows; for a horizontal
        // edge the two swap roles.
        int la = vertical ? a.column : a.row, lb = vertical ? b.column : b.row;
        int sa = vertical ? a.row : a.column, sb = vertical ? b.row : b.column;
        // Node A is the top or left end and node B the bottom or right end, as BagAdd sets them,
        // so two comparisons prove that the edge lies wholly in the span. An edge that sticks out
        // beyond the span is left alone.
        if (la != line || lb != line || sa < from || sb > to) continue;
        // The first move in a pass wins. Only the moved mark is tested, so a coordinate that was
        // merely scaled or kept can still be shifted to meet a limit.
        if (a.point.flags & moved) continue;
        for (BagNode* n : {&a, &b}) {
            (vertical ? n->point.x : n->point.y) = value;
            // Setting the scaled mark too makes later BagScalePoint calls leave the new coordinate
            // alone.
            n->point.flags |= moved | scaled | BAG_POINT_CHANGED;
        }
        e.flags |= BAG_EDGE_CHANGED;
    }
}

// A pane's right (bottom) line, with the edges of its neighbours along it, to a new x (y).
void MoveVerticalEdges(BagSplitLayout* l, const BagPane& p, int32_t x) {
    // The span is the pane's own rows, so the left edges of the panes to its right move with it as
    // long as they lie within those rows.
    BagxMoveLine(l, true, p.column1, p.row0, p.row1, x);
}
void MoveHorizontalEdges(BagSplitLayout* l, const BagPane& p, int32_t y) {
    BagxMoveLine(l, false, p.row1, p.column0, p.column1, y);
}

// Marks the nodes of a grid line within a span as placed for this pass, so they keep their
// coordinate while the rest of the layout scales.
void BagxKeepLine(BagSplitLayout* l, bool vertical, int line, int from, int to) {
    uint32_t done =
        vertical ? BAG_POINT_XMOVED | BAG_POINT_XSCALED : BAG_POINT_YMOVED | BAG_POINT_YSCALED;
    uint32_t scaled = vertical ? BAG_POINT_XSCALED : BAG_POINT_YSCALED;
    for (BagNode& n : l->nodes) {
        if (!n.inUse) continue;
        int ln = vertical ? n.column : n.row, sn = vertical ? n.row : n.column;
        // Setting the scaled mark without changing the value is what holds the line: BagScalePoint
        // takes the coordinate as done. The moved mark stays clear, so BagxFitAxis may still move
        // the line when a limit demands it.
        if (ln == line && sn >= from && sn <= to && !(n.point.flags & done))
            n.point.flags |= scaled;
    }
}

int32_t BagxScale(int32_t v, int32_t oldFar, int32_t newFar) {
    // The far side maps exactly onto the new far side, without rounding, so border panes keep
    // touching the border.
    if (v == oldFar) return newFar;
    if (oldFar == 0) return v;
    // Rounds to the nearest unit. A line at 2000 in a layout going from 8000 to 10000 lands on
    // 2500; one at 1000 going from 3000 to 4000 lands on 1333. The product is formed in double, so
    // it cannot overflow 32 bits.
    return static_cast<int32_t>(std::floor(static_cast<double>(v) * newFar / oldFar + 0.5));
}

// Gives the nodes lying on a corner's old point the coordinates the corner took.
void MoveCoincidentNodes(BagSplitLayout* l, int index, int32_t oldX, int32_t oldY) {
    const BagPoint& p = l->nodes[index].point;
    for (int i = 0; i < BAG_MAX_NODES; i++) {
        BagNode& m = l->nodes[i];
        // Both old coordinates must match, so this has to run with the values the corner had
        // before it was scaled.
        if (i == index || !m.inUse || m.point.x != oldX || m.point.y != oldY) continue;
        // Each axis is taken over separately, and only if nothing placed it in this pass. When the
        // corner itself was held at its old x, the coincident node gets that same x and is marked
        // as scaled, so it stays with the corner instead of scaling away from it.
        if (!(m.point.flags & (BAG_POINT_XMOVED | BAG_POINT_XSCALED))) {
            m.point.x = p.x;
            m.point.flags |= BAG_POINT_XSCALED | BAG_POINT_CHANGED;
        }
        if (!(m.point.flags & (BAG_POINT_YMOVED | BAG_POINT_YSCALED))) {
            m.point.y = p.y;
            m.point.flags |= BAG_POINT_YSCALED | BAG_POINT_CHANGED;
        }
    }
}

// Scales one corner to the new size; a coordinate placed already in this pass stays.
void BagScalePoint(BagSplitLayout* l, int index, int32_t oldFarX, int32_t newFarX, int32_t oldFarY,
                   int32_t newFarY) {
    BagPoint& p = l->nodes[index].point;
    // The old position is saved before either axis changes, because MoveCoincidentNodes finds the
    // neighbours' nodes by it.
    int32_t ox = p.x, oy = p.y;
    if (!(p.flags & (BAG_POINT_XMOVED | BAG_POINT_XSCALED))) {
        p.x = BagxScale(ox, oldFarX, newFarX);
        p.flags |= BAG_POINT_XSCALED;
    }
    if (!(p.flags & (BAG_POINT_YMOVED | BAG_POINT_YSCALED))) {
        p.y = BagxScale(oy, oldFarY, newFarY);
        p.flags |= BAG_POINT_YSCALED;
    }
    if (p.x != ox || p.y != oy) p.flags |= BAG_POINT_CHANGED;
    MoveCoincidentNodes(l, index, ox, oy);
}

// The percentage or preferred size for one axis, clamped to the limits; 0 when none.
int32_t BagxPreferred(int32_t percent, int32_t preferred, int newPixels, int32_t min, int32_t max) {
    // The result is in units: 25 percent of 800 pixels gives 25 * 10 * 800 / 100 = 2000, which is
    // 200 pixels.
    int32_t v =
        percent ? static_cast<int32_t>(static_cast<int64_t>(percent) * 10 * newPixels / 100) : 0;
    // With both a percentage and a preferred size the smaller one is used; with only one of them,
    // that one.
    if (preferred) v = v && v < preferred ? v : preferred;
    if (v == 0) return 0;
    // The minimum is applied before the maximum, so the maximum wins if the two conflict. A limit
    // of 0 means there is none.
    if (min && v < min) v = min;
    if (max && v > max) v = max;
    return v;
}

// Holds one axis of a pane within its working limits by moving its far edge (not the
// layout's border). A collapsed pane keeps exactly one unit.
void BagxFitAxis(BagSplitLayout* l, BagPane& p, bool vertical, int32_t min, int32_t max,
                 bool collapsed, int32_t newFar) {
    // Both corners on the axis must already be scaled when this runs, since the size is taken from
    // them; BagApplyLimits orders its calls for this.
    const BagPoint& low = BagxCorner(l, p, BAG_TOP_LEFT);
    const BagPoint& high = BagxCorner(l, p, vertical ? BAG_TOP_RIGHT : BAG_BOTTOM_LEFT);
    int32_t lo = vertical ? low.x : low.y, hi = vertical ? high.x : high.y;
    int32_t value;
    if (collapsed) {
        // One unit is less than a pixel but keeps the low and high lines apart, which satisfies
        // the test in BagxCheckPanes that a pane is at least one unit wide and high.
        if (hi - lo == 1) return;
        value = lo + 1;
    } else {
        // The layout's own border stays where it is (by grid line: a kept line may lie past
        // the new far side until it is fitted).
        if (vertical ? p.column1 >= l->columns : p.row1 >= l->rows) return;
        // The limits apply to the pane's visible size, so the bar allowances come off first. From
        // 0 to an inner line at 5000 the size is 4970.
        int32_t size = hi - lo - BagxLowBar(lo) - BagxHighBar(hi, newFar);
        int32_t target = max && size > max ? max : min && size < min ? min : 0;
        if (!target) return;
        // The allowances are added back to find the line. With a maximum of 2000 and the low line
        // at 0, the high line goes to 0 + 0 + 2000 + 30 = 2030; with the low line at 2030 it goes
        // to 2030 + 30 + 2000 + 30 = 4090.
        value = lo + BagxLowBar(lo) + target + BAG_BAR_UNITS;
    }
    if (vertical)
        MoveVerticalEdges(l, p, value);
    else
        MoveHorizontalEdges(l, p, value);
}

// When one end of an edge moved across it, the other end follows; true when it did.
bool BagStraightenEdge(BagSplitLayout* l, const BagEdge& e) {
    BagPoint& a = l->nodes[e.nodeA].point;
    BagPoint& b = l->nodes[e.nodeB].point;
    bool vertical = e.orientation == 1;
    uint32_t moved = vertical ? BAG_POINT_XMOVED : BAG_POINT_YMOVED;
    int32_t& ca = vertical ? a.x : a.y;
    int32_t& cb = vertical ? b.x : b.y;
    // Only the moved mark counts, not the scaled one. If both ends moved, or neither did, the edge
    // is left as it is, so a second call on the same edge returns false and the loop in
    // BagRelayout can end.
    if ((a.flags & moved) && !(b.flags & moved)) {
        cb = ca;
        b.flags |= moved | BAG_POINT_CHANGED;
        return true;
    }
    if ((b.flags & moved) && !(a.flags & moved)) {
        ca = cb;
        a.flags |= moved | BAG_POINT_CHANGED;
        return true;
    }
    return false;
}

// Moves both ends of an edge to a coordinate across it (x for a vertical edge).
void MoveSplit(BagSplitLayout* l, BagEdge& e, int32_t coordinate) {
    bool vertical = e.orientation == 1;
    for (int node : {e.nodeA, e.nodeB}) {
        BagPoint& p = l->nodes[node].point;
        (vertical ? p.x : p.y) = coordinate;
        p.flags |= (vertical ? BAG_POINT_XMOVED : BAG_POINT_YMOVED) | BAG_POINT_CHANGED;
    }
    e.flags |= BAG_EDGE_CHANGED;
}

// During a drag step, proposes the coordinate that gives a pane exactly its limit on one axis.
void BagxPropose(BagSplitLayout* l, const BagRect& r, bool vertical, int32_t limit) {
    int& proposed = vertical ? l->proposedX : l->proposedY;
    // The first proposal for an axis is kept until BagDragTo resets it to -1, so a later attempt
    // cannot overwrite it.
    if (proposed != -1) return;
    int drag = vertical ? l->dragX : l->dragY;
    int32_t low = vertical ? r.left : r.top, high = vertical ? r.right : r.bottom;
    // The side being dragged is recognised by its closeness to the drag point, as the rectangle's
    // side lies about 30 units from its line. If a pane starts at 0 with a minimum of 1000 and its
    // right line is dragged to 700, its right side is 670; the proposal is 0 + 1000 + 30 = 1030,
    // which yields a width of exactly 1000.
    if (abs(drag - high) <= BagxNear)
        proposed = low + limit + BAG_BAR_UNITS;
    else if (abs(drag - low) <= BagxNear)
        proposed = high - limit - BAG_BAR_UNITS;
}

// The limit check of a drag step for one pane: 0, 8 or 19.
int BagxCheckLimits(BagSplitLayout* l, const BagPane& p) {
    const BagRect& r = p.rect;
    const BagPaneLimits& lim = p.limits;
    for (int axis = 0; axis < 2; axis++) {
        bool vertical = axis == 0;
        // Uses the pane rectangle, which already excludes the bars, so MovePane must have run for
        // the new corners; BagRelayout does that before BagPlace.
        int32_t size = vertical ? r.right - r.left : r.bottom - r.top;
        int32_t min = vertical ? lim.minWidth : lim.minHeight;
        int32_t max = vertical ? lim.maxWidth : lim.maxHeight;
        int code = 0;
        int32_t limit = 0;
        if (min && size < min) {
            code = BAG_E_TOO_SMALL;
            limit = min;
        } else if (max && size > max) {
            code = BAG_E_TOO_LARGE;
            limit = max;
        }
        // Width is checked before height and the first violation ends the check, so one call
        // proposes a coordinate for one axis at most.
        if (code) {
            BagxPropose(l, r, vertical, limit);
            return code;
        }
    }
    return 0;
}

int BagxCheckPanes(BagSplitLayout* l) {
    for (BagPane& p : l->panes) {
        if (!p.inUse) continue;
        const BagPoint& tl = BagxCorner(l, p, BAG_TOP_LEFT);
        const BagPoint& br = BagxCorner(l, p, BAG_BOTTOM_RIGHT);
        int32_t w = br.x - tl.x, h = br.y - tl.y;
        // This test holds for every layout pass, with or without limit checking, and catches lines
        // that have crossed or met.
        if (w < 1 || h < 1) return BAG_E_TOO_SMALL;
        uint32_t side = p.rect.flags & BAG_RECT_SIDE_MASK;
        // The rest applies while BagDragTo has limit checking on. Other passes accept a pane
        // outside its limits, as happens when the layout is too small for all of them.
        if (!l->limitCheck) continue;
        if (side) {
            if ((side & (BAG_EDGE_LEFT | BAG_EDGE_RIGHT)) && w != 1) return BAG_E_TOO_SMALL;
            if ((side & (BAG_EDGE_TOP | BAG_EDGE_BOTTOM)) && h != 1) return BAG_E_TOO_SMALL;
        } else if (p.rect.flags & BAG_RECT_CHANGED) {
            int code = BagxCheckLimits(l, p);
            if (code) return code;
        }
    }
    return 0;
}

// The bar of an edge in units: 30 units thick, inside the pane.
BagRect BagxBarRect(const BagSplitLayout* l, const BagEdge& e) {
    const BagPoint& a = l->nodes[e.nodeA].point;
    const BagPoint& b = l->nodes[e.nodeB].point;
    uint32_t side = e.flags & BAG_EDGE_SIDE_MASK;
    BagRect r = {};
    if (e.orientation == 0) {
        r.left = a.x;
        r.right = b.x;
        // The bar lies on its own pane's side of the line. On a shared vertical line at 2000, the
        // left pane's right bar covers 1970 to 2000 and the right pane's left bar 2000 to 2030;
        // together they fill the gap MovePane leaves between the two panes.
        r.top = side == BAG_EDGE_TOP ? a.y : a.y - BAG_BAR_UNITS;
        r.bottom = r.top + BAG_BAR_UNITS;
    } else {
        r.top = a.y;
        r.bottom = b.y;
        r.left = side == BAG_EDGE_LEFT ? a.x : a.x - BAG_BAR_UNITS;
        r.right = r.left + BAG_BAR_UNITS;
    }
    return r;
}

bool BagxOnBorder(const BagSplitLayout* l, const BagEdge& e) {
    const BagPoint& a = l->nodes[e.nodeA].point;
    // Both ends of an edge share the coordinate across it, so node A is enough. BagPlace uses the
    // result to hide bars along the layout's outer sides, where there is nothing to drag.
    if (e.orientation == 0) return a.y <= BagxNear || a.y >= BagxFarY(l) - BagxNear;
    return a.x <= BagxNear || a.x >= BagxFarX(l) - BagxNear;
}

RECT BagxPixels(const BagSplitLayout* l, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    RECT r = {l->x + left / 10, l->y + top / 10, l->x + right / 10, l->y + bottom / 10};
    // A collapsed pane's sides arrive reversed; clamping gives an empty rectangle instead of a
    // negative width or height.
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

void BagxMoveWindow(HWND window, const RECT& r) {
    BagOps()->move(window, r.left, r.top, r.right - r.left, r.bottom - r.top);
}

void BagxNotify(BagSplitLayout* l, const BagPane& p, const RECT& r) {
    if (l->notifyMessage && p.window)
        BagOps()->notify(l->owner, l->notifyMessage, reinterpret_cast<WPARAM>(p.window),
                         MAKELPARAM(r.right - r.left, r.bottom - r.top));
}

RECT BagxPaneRect(const BagSplitLayout* l, const BagPane& p) {
    return BagxPixels(l, p.rect.left, p.rect.top, p.rect.right, p.rect.bottom);
}

// The windows are moved without redrawing and without copying bits, so the part of the owner
// the layout covered before and covers no more would keep their old pixels: it is erased. A
// layout that stays where it was and shrinks leaves a strip on the right and one below.
void BagxEraseLeftBehind(const BagSplitLayout* l) {
    const RECT& was = l->placed;
    RECT now = {l->x, l->y, l->x + l->cx, l->y + l->cy};
    // The old area is empty before the first placement, so there is nothing to erase then.
    if (IsRectEmpty(&was) || EqualRect(&was, &now)) return;
    // When the origin moved, the whole old area is erased, including any part still covered. This
    // runs before BagPlace redraws the moved windows, so they are painted over the erased ground.
    if (was.left != now.left || was.top != now.top) {
        BagOps()->eraseArea(l->owner, &was);
        return;
    }
    // Shrinking from 800 x 600 to 700 x 500 at the same origin gives a right strip from 700 to 800
    // over the full old height and a lower strip from 500 to 600 over the full old width; they
    // overlap in the corner.
    if (was.right > now.right) {
        RECT right = {now.right, was.top, was.right, was.bottom};
        BagOps()->eraseArea(l->owner, &right);
    }
    if (was.bottom > now.bottom) {
        RECT below = {was.left, now.bottom, was.right, was.bottom};
        BagOps()->eraseArea(l->owner, &below);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------

int32_t BagPaneWidth(const BagSplitLayout* l, int pane) {
    // The result is in units and leaves out the bars: a pane from 2000 to 5000 in a layout 8000
    // wide measures 3000 - 30 - 30 = 2940.
    const BagPane& p = l->panes[pane];
    int32_t lo = BagxCorner(l, p, BAG_TOP_LEFT).x, hi = BagxCorner(l, p, BAG_TOP_RIGHT).x;
    return hi - lo - BagxLowBar(lo) - BagxHighBar(hi, BagxFarX(l));
}

int32_t BagPaneHeight(const BagSplitLayout* l, int pane) {
    const BagPane& p = l->panes[pane];
    int32_t lo = BagxCorner(l, p, BAG_TOP_LEFT).y, hi = BagxCorner(l, p, BAG_BOTTOM_LEFT).y;
    return hi - lo - BagxLowBar(lo) - BagxHighBar(hi, BagxFarY(l));
}

void BagRestore(BagSplitLayout* l) {
    // Goes back to the geometry of the last successful BagPlace. The layout's position and size
    // are not part of it, so BagPosition puts those back itself.
    for (BagNode& n : l->nodes) {
        n.point = n.committed;
        n.point.flags &= ~BagxPointMarks;
    }
    for (BagPane& p : l->panes) {
        p.rect = p.committed;
        p.rect.flags &= ~BAG_RECT_CHANGED;
    }
    for (BagEdge& e : l->edges)
        e.flags = e.committedFlags & ~BAG_EDGE_CHANGED;
}

int BagPlace(BagSplitLayout* l) {
    // The check comes before any window is touched, so a rejected layout leaves the screen as it
    // was.
    int rc = BagxCheckPanes(l);
    if (rc) {
        BagRestore(l);
        return rc;
    }
    const BagWindowOps* ops = BagOps();
    HWND moved[BagxMaxMoved];
    int movedCount = 0;
    for (int i = 0; i < BAG_MAX_EDGES; i++) {
        BagEdge& e = l->edges[i];
        if (!e.inUse) continue;
        // An edge without a window counts as changed, which is how the bars of a newly added pane
        // get created on the first placement.
        bool changed = (e.flags & (BAG_EDGE_CHANGED | BAG_EDGE_NEW)) || !e.window ||
                       BagxPointChanged(l->nodes[e.nodeA]) || BagxPointChanged(l->nodes[e.nodeB]);
        if (!changed) continue;
        // The size is recorded even while a pane is zoomed, though existing bars are not moved
        // then.
        BagRect u = BagxBarRect(l, e);
        RECT r = BagxPixels(l, u.left, u.top, u.right, u.bottom);
        e.cx = r.right - r.left;
        e.cy = r.bottom - r.top;
        if (!e.window) {
            e.window = ops->createBar(l, i, &r, !l->zoomed);
            if (!e.window) {
                BagRestore(l);
                return BAG_E_BAR_WINDOW;
            }
        } else if (!l->zoomed) {
            BagxMoveWindow(e.window, r);
            if (movedCount < BagxMaxMoved) moved[movedCount++] = e.window;
        }
        // The change marks are cleared while zoomed too, although the window did not move.
        // BagZoomPane therefore has to mark all edges and panes changed when the zoom ends.
        e.flags &= ~(BAG_EDGE_CHANGED | BAG_EDGE_NEW);
        e.committedFlags = e.flags;
    }
    // The nodes are committed after the edge loop because BagxPointChanged compares them with
    // their committed position; committing earlier would hide the changes from the edges.
    for (BagNode& n : l->nodes) {
        n.point.flags &= ~BagxPointMarks;
        n.committed = n.point;
    }
    for (BagPane& p : l->panes) {
        if (!p.inUse) continue;
        // A pane without a window, or any pane during a zoom, still has its rectangle committed
        // below; just the window move and the notification are skipped.
        if ((p.rect.flags & (BAG_RECT_CHANGED | BAG_RECT_NEW)) && !l->zoomed && p.window) {
            RECT r = BagxPaneRect(l, p);
            BagxMoveWindow(p.window, r);
            if (movedCount < BagxMaxMoved) moved[movedCount++] = p.window;
            BagxNotify(l, p, r);
        }
        p.rect.flags &= ~(BAG_RECT_CHANGED | BAG_RECT_NEW);
        p.committed = p.rect;
    }
    if (!l->zoomed) {
        for (BagEdge& e : l->edges)
            if (e.inUse) ops->show(e.window, !BagxOnBorder(l, e));
        ops->invalidateOwner(l->owner);
        BagxEraseLeftBehind(l);
        // Panes were added to the list after the bars, so walking it backwards redraws panes first
        // and bars last.
        for (int i = movedCount - 1; i >= 0; i--)
            ops->redraw(moved[i]);
        // Recorded after BagxEraseLeftBehind has used the old value, and not while zoomed, so that
        // the first placement after a zoom compares with the area the panes really covered last.
        l->placed = {l->x, l->y, l->x + l->cx, l->y + l->cy};
    }
    return 0;
}

int BagRelayout(BagSplitLayout* l) {
    // A straightened end may be the moved end of another edge: repeat until nothing follows.
    for (int pass = 0; pass < BAG_MAX_EDGES; pass++) {
        bool changed = false;
        for (const BagEdge& e : l->edges)
            if (e.inUse) changed |= BagStraightenEdge(l, e);
        if (!changed) break;
    }
    // Rectangles are derived from the corners once these are final; BagPlace then checks and
    // commits both together.
    for (BagPane& p : l->panes)
        if (p.inUse) MovePane(l, p);
    return BagPlace(l);
}

void BagApplyLimits(BagSplitLayout* l, int width, int height) {
    // The old far sides are read from the layout, so the caller must not store the new size before
    // this returns. BagValidate passes the current size, which makes scaling leave the points
    // alone and applies just the limits.
    int32_t oldFarX = BagxFarX(l), oldFarY = BagxFarY(l);
    int32_t newFarX = width * 10, newFarY = height * 10;
    // Panes that keep their width or height hold their right or bottom line where it is, before
    // any corner scales (a neighbour scaled first would otherwise take the line along).
    for (BagPane& p : l->panes) {
        // Suppose the layout goes from 800 to 1000 pixels and a pane with a fixed width ends at
        // 2000. The line stays at 2000 while the far side goes from 8000 to 10000, so the
        // neighbour takes up the whole gain. Collapsed panes are left out, since their one unit is
        // enforced below.
        if (!p.inUse || !l->keepFixed || (p.rect.flags & BAG_RECT_SIDE_MASK)) continue;
        if ((p.limits.flags & BAG_KEEP_WIDTH) && p.column1 < l->columns)
            BagxKeepLine(l, true, p.column1, p.row0, p.row1);
        if ((p.limits.flags & BAG_KEEP_HEIGHT) && p.row1 < l->rows)
            BagxKeepLine(l, false, p.row1, p.column0, p.column1);
    }
    for (BagPane& p : l->panes) {
        if (!p.inUse) continue;
        // Rectangles are relative to the layout's origin, so moving the layout without resizing it
        // leaves them equal. This mark makes BagPlace move the pane windows all the same.
        p.rect.flags |= BAG_RECT_CHANGED;
        int32_t minW = p.limits.minWidth, maxW = p.limits.maxWidth;
        int32_t minH = p.limits.minHeight, maxH = p.limits.maxHeight;
        uint32_t side = p.rect.flags & BAG_RECT_SIDE_MASK;
        bool wideCollapsed = side & (BAG_EDGE_LEFT | BAG_EDGE_RIGHT);
        bool tallCollapsed = side & (BAG_EDGE_TOP | BAG_EDGE_BOTTOM);
        if (side) {
            if (wideCollapsed) minW = maxW = 1;
            if (tallCollapsed) minH = maxH = 1;
        } else if (l->applyPreferred && !(p.rect.flags & BAG_RECT_PREFERRED)) {
            int32_t w =
                BagxPreferred(p.limits.widthPercent, p.limits.preferredWidth, width, minW, maxW);
            // The preferred size acts as both minimum and maximum for this pass only; the stored
            // limits are unchanged. The mark set below keeps it from being applied again, so later
            // sizes scale from wherever the user left the lines. If the pass fails, BagRestore
            // brings back the flags without the mark and the next pass tries again.
            if (w) minW = maxW = w;
            int32_t h =
                BagxPreferred(p.limits.heightPercent, p.limits.preferredHeight, height, minH, maxH);
            if (h) minH = maxH = h;
            p.rect.flags |= BAG_RECT_PREFERRED;
        }
        // The top corners come first because the width fit measures between them, then the
        // bottom-left corner for the height fit. A line moved by a fit carries the moved mark, so
        // scaling the bottom-right corner afterwards does not undo it.
        BagScalePoint(l, p.nodes[BAG_TOP_LEFT], oldFarX, newFarX, oldFarY, newFarY);
        BagScalePoint(l, p.nodes[BAG_TOP_RIGHT], oldFarX, newFarX, oldFarY, newFarY);
        BagxFitAxis(l, p, true, minW, maxW, wideCollapsed, newFarX);
        BagScalePoint(l, p.nodes[BAG_BOTTOM_LEFT], oldFarX, newFarX, oldFarY, newFarY);
        BagxFitAxis(l, p, false, minH, maxH, tallCollapsed, newFarY);
        BagScalePoint(l, p.nodes[BAG_BOTTOM_RIGHT], oldFarX, newFarX, oldFarY, newFarY);
    }
}

// Registers a pane covering columns column0 up to but not including column1, and rows likewise.
// Coordinates are not set here: the nodes stay at 0 until BagValidate places them on the grid.
int BagAdd(BagPaneLimits* limits, BagSplitLayout* l, HWND window, int column0, int row0,
           int column1, int row1) {
    if (column0 < 0 || column0 >= column1 || column1 > BAG_MAX_GRID || row0 < 0 || row0 >= row1 ||
        row1 > BAG_MAX_GRID)
        return BAG_E_BAD_CELLS;
    // All free slots are found before anything is written, so a return with an error leaves the
    // layout unchanged.
    int pane = -1, nodes[4], edges[4], n = 0, e = 0;
    for (int i = 0; i < BAG_MAX_PANES && pane < 0; i++)
        if (!l->panes[i].inUse) pane = i;
    if (pane < 0) return BAG_E_REGISTER;
    for (int i = 0; i < BAG_MAX_NODES && n < 4; i++)
        if (!l->nodes[i].inUse) nodes[n++] = i;
    if (n < 4) return BAG_E_NO_NODE;
    for (int i = 0; i < BAG_MAX_EDGES && e < 4; i++)
        if (!l->edges[i].inUse) edges[e++] = i;
    if (e < 4) return BAG_E_NO_EDGE;

    BagPane& p = l->panes[pane];
    memset(&p, 0, sizeof(p));
    p.inUse = 1;
    p.window = window;
    p.column0 = column0, p.row0 = row0, p.column1 = column1, p.row1 = row1;
    // Null limits give a pane without any limits, as zero means none. Sizes come in as pixels and
    // are stored in units: 200 becomes 2000. Percentages are stored as given.
    BagPaneLimits lim = limits ? *limits : BagPaneLimits{};
    lim.minWidth *= 10, lim.minHeight *= 10, lim.maxWidth *= 10, lim.maxHeight *= 10;
    lim.preferredWidth *= 10, lim.preferredHeight *= 10;
    p.limits = lim;
    p.rect.flags = p.committed.flags = BAG_RECT_CHANGED | BAG_RECT_NEW;

    // Corners in the order top-left, top-right, bottom-right, bottom-left.
    const int corner[4] = {BAG_TOP_LEFT, BAG_TOP_RIGHT, BAG_BOTTOM_RIGHT, BAG_BOTTOM_LEFT};
    const int col[4] = {column0, column1, column1, column0}, row[4] = {row0, row0, row1, row1};
    for (int k = 0; k < 4; k++) {
        BagNode& node = l->nodes[nodes[k]];
        memset(&node, 0, sizeof(node));
        node.inUse = 1;
        node.pane = pane;
        node.column = col[k];
        node.row = row[k];
        node.point.flags = BAG_POINT_CHANGED;
        p.nodes[corner[k]] = nodes[k];
    }
    struct {
        int side, a, b, orientation;
        uint32_t flag;
    } const sides[4] = {
        {BAG_SIDE_TOP, BAG_TOP_LEFT, BAG_TOP_RIGHT, 0, BAG_EDGE_TOP},
        {BAG_SIDE_LEFT, BAG_TOP_LEFT, BAG_BOTTOM_LEFT, 1, BAG_EDGE_LEFT},
        {BAG_SIDE_RIGHT, BAG_TOP_RIGHT, BAG_BOTTOM_RIGHT, 1, BAG_EDGE_RIGHT},
        {BAG_SIDE_BOTTOM, BAG_BOTTOM_LEFT, BAG_BOTTOM_RIGHT, 0, BAG_EDGE_BOTTOM},
    };
    // Node A gets the top or left corner and node B the bottom or right one. BagxMoveLine and
    // BagBeginDrag rely on this order when they compare spans.
    for (int k = 0; k < 4; k++) {
        BagEdge& edge = l->edges[edges[k]];
        memset(&edge, 0, sizeof(edge));
        edge.inUse = 1;
        edge.pane = pane;
        edge.orientation = sides[k].orientation;
        edge.nodeA = p.nodes[sides[k].a];
        edge.nodeB = p.nodes[sides[k].b];
        edge.flags = edge.committedFlags = sides[k].flag | BAG_EDGE_NEW | BAG_EDGE_CHANGED;
        p.edges[sides[k].side] = edges[k];
    }
    l->paneCount++;
    l->nodeCount += 4;
    l->edgeCount += 4;
    // The caller's percentages, preferred sizes and flags are reset, but its minimum and maximum
    // stay, so a struct used again for the next pane carries over just those.
    if (limits) {
        limits->widthPercent = limits->heightPercent = 0;
        limits->preferredWidth = limits->preferredHeight = 0;
        limits->flags = 0;
    }
    return 0;
}

// Checks that the panes tile the grid exactly and gives them their first positions. The layout
// needs its size by now: with cx 0 the right border stays at 0 and BagxCheckPanes returns
// BAG_E_TOO_SMALL.
int BagValidate(BagSplitLayout* l) {
    int minColumn = BAG_MAX_GRID + 1, minRow = BAG_MAX_GRID + 1, panes = 0;
    for (const BagPane& p : l->panes) {
        if (!p.inUse) continue;
        panes++;
        if (p.column0 < minColumn) minColumn = p.column0;
        if (p.row0 < minRow) minRow = p.row0;
    }
    if (!panes) return BAG_E_UNCOVERED;
    if (minColumn < 0) return BAG_E_NEGATIVE_COLUMN;
    if (minRow < 0) return BAG_E_NEGATIVE_ROW;
    l->columns = l->rows = 0;
    for (BagPane& p : l->panes) {
        if (!p.inUse) continue;
        // The grid is shifted to start at 0, so panes on columns 2 to 5 end up on 0 to 3. The
        // nodes' columns and rows must shift by the same amount, as line moves match them against
        // the panes'. A second call finds a minimum of 0 and shifts nothing.
        p.column0 -= minColumn, p.column1 -= minColumn, p.row0 -= minRow, p.row1 -= minRow;
        if (p.column1 > l->columns) l->columns = p.column1;
        if (p.row1 > l->rows) l->rows = p.row1;
    }
    for (BagNode& n : l->nodes)
        if (n.inUse) n.column -= minColumn, n.row -= minRow;
    if (l->columns > BAG_MAX_GRID) return BAG_E_COLUMNS;
    if (l->rows > BAG_MAX_GRID) return BAG_E_ROWS;

    // Counts the panes on each cell. Exactly one is required, so gaps and overlaps are both
    // refused.
    int cover[BAG_MAX_GRID][BAG_MAX_GRID] = {};
    for (const BagPane& p : l->panes) {
        if (!p.inUse) continue;
        for (int c = p.column0; c < p.column1; c++)
            for (int r = p.row0; r < p.row1; r++)
                cover[c][r]++;
    }
    for (int c = 0; c < l->columns; c++) {
        for (int r = 0; r < l->rows; r++) {
            if (cover[c][r] == 0) return BAG_E_UNCOVERED;
            if (cover[c][r] > 1) return BAG_E_OVERLAP;
        }
    }
    for (BagNode& n : l->nodes) {
        if (!n.inUse) continue;
        // Columns are spread evenly and cut to whole pixels: 800 pixels over 3 columns put the
        // lines at 0, 266, 533 and 800, stored as 0, 2660, 5330 and 8000.
        int32_t x = n.column == l->columns ? l->cx : n.column * l->cx / l->columns;
        int32_t y = n.row == l->rows ? l->cy : n.row * l->cy / l->rows;
        n.point.x = x * 10;
        n.point.y = y * 10;
        n.point.flags = BAG_POINT_CHANGED;
    }
    BagApplyLimits(l, l->cx, l->cy);
    int rc = BagRelayout(l);
    if (rc == 0) l->validated = 1;
    return rc;
}

int BagPosition(BagSplitLayout* l, int x, int y, int cx, int cy) {
    // Smaller sizes are raised to 100 pixels each way, so a minimised owner passing 0 does not
    // crush the panes.
    if (cx < 100) cx = 100;
    if (cy < 100) cy = 100;
    int oldX = l->x, oldY = l->y, oldCx = l->cx, oldCy = l->cy;
    l->x = x;
    l->y = y;
    // Must run while l->cx and l->cy still hold the old size, as it scales from them. The new size
    // is stored right after, because MovePane, the bar tests and BagxPaneRect read it.
    BagApplyLimits(l, cx, cy);
    l->cx = cx;
    l->cy = cy;
    int rc;
    if (l->zoomed) {
        // The zoomed window fills the whole layout. The nodes are still scaled and committed
        // behind it, but the pane rectangles are not recomputed; the BagPosition call that follows
        // the end of a zoom does that.
        BagOps()->move(l->zoomed, x, y, cx, cy);
        rc = BagPlace(l);
    } else {
        rc = BagRelayout(l);
    }
    if (rc) {
        // The committed geometry is the old size's: keep the size it belongs to.
        l->x = oldX, l->y = oldY, l->cx = oldCx, l->cy = oldCy;
    }
    return rc;
}

int BagSize(BagSplitLayout* l, int x, int y, int cx, int cy) {
    // Set before the call, so the first pass through here applies the preferred sizes.
    l->applyPreferred = 1;
    int rc = BagPosition(l, x, y, cx, cy);
    // Fixed widths and heights hold from the first real size on: before it the panes stand
    // where validation put them on the layout's initial size.
    if (rc == 0) l->keepFixed = 1;
    return rc;
}

int BagZoomPane(BagSplitLayout* l, HWND window) {
    const BagWindowOps* ops = BagOps();
    if (window) {
        for (const BagPane& p : l->panes)
            if (p.inUse) ops->show(p.window, false);
        for (const BagEdge& e : l->edges)
            if (e.inUse) ops->show(e.window, false);
        // Set before BagPosition, which then moves this window over the full area and leaves the
        // panes and bars in place. The window is shown after that move, at its final size.
        l->zoomed = window;
        BagPosition(l, l->x, l->y, l->cx, l->cy);
        ops->show(window, true);
        return 0;
    }
    // Cleared first, so that BagPosition takes the ordinary path. Marking everything changed makes
    // up for the marks BagPlace dropped without moving windows during the zoom.
    l->zoomed = nullptr;
    for (BagPane& p : l->panes) {
        if (!p.inUse) continue;
        p.rect.flags |= BAG_RECT_CHANGED;
        ops->show(p.window, true);
    }
    for (BagEdge& e : l->edges) {
        if (!e.inUse) continue;
        e.flags |= BAG_EDGE_CHANGED;
        ops->show(e.window, true);
    }
    BagPosition(l, l->x, l->y, l->cx, l->cy);
    return 0;
}

int BagHide(BagSplitLayout* l, HWND window) {
    int i = BagxFindPane(l, window);
    if (i < 0) return BAG_E_NOT_PANE;
    BagPane& p = l->panes[i];
    if (p.rect.flags & BAG_RECT_SIDE_MASK) return BAG_E_COLLAPSED;
    // Nothing lies to the right of a pane on the layout's right border to take its space.
    if (p.edges[BAG_SIDE_RIGHT] < 0 || p.column1 >= l->columns) return BAG_E_NO_RIGHT_EDGE;
    // The size is measured before the line moves. The layout's size is kept with it so that
    // BagShow can scale the width if the layout is resized in the meantime.
    p.hiddenWidth = BagPaneWidth(l, i);
    p.hiddenHeight = BagPaneHeight(l, i);
    p.hiddenLayoutWidth = l->cx;
    p.hiddenLayoutHeight = l->cy;
    p.rect.flags |= BAG_RECT_COLLAPSED_LEFT | BAG_RECT_CHANGED;
    // The right line goes to one unit past the left one, and the neighbours to the right grow into
    // the space.
    MoveVerticalEdges(l, p, BagxCorner(l, p, BAG_TOP_LEFT).x + 1);
    return BagRelayout(l);
}

int BagShow(BagSplitLayout* l, HWND window) {
    int i = BagxFindPane(l, window);
    if (i < 0) return BAG_E_NOT_PANE;
    BagPane& p = l->panes[i];
    uint32_t side = p.rect.flags & BAG_RECT_SIDE_MASK;
    if (!side) return BAG_E_NOT_COLLAPSED;
    if (side != BAG_RECT_COLLAPSED_LEFT) return BAG_E_BAD_SIDE;
    for (int edge : p.edges)
        BagOps()->show(l->edges[edge].window, true);
    int32_t w = p.hiddenWidth;
    // A width of 1970 hidden at 800 pixels comes back as 1970 * 1000 / 800 = 2462 at 1000 pixels.
    // A pane that keeps its width returns with the stored 1970.
    if (!(p.limits.flags & BAG_KEEP_WIDTH) && p.hiddenLayoutWidth > 0)
        w = static_cast<int32_t>(static_cast<int64_t>(p.hiddenWidth) * l->cx / p.hiddenLayoutWidth);
    if (p.limits.minWidth && w < p.limits.minWidth) w = p.limits.minWidth;
    if (p.limits.maxWidth && w > p.limits.maxWidth) w = p.limits.maxWidth;
    int32_t left = BagxCorner(l, p, BAG_TOP_LEFT).x;
    p.rect.flags &= ~BAG_RECT_SIDE_MASK;
    p.rect.flags |= BAG_RECT_CHANGED;
    // Reverses the measuring in BagPaneWidth. A pane from 0 to 2000 was stored as 1970, and 0 + 0
    // + 1970 + 30 puts the line back on 2000.
    MoveVerticalEdges(l, p, left + BagxLowBar(left) + w + BAG_BAR_UNITS);
    return BagRelayout(l);
}

int BagReplaceWindow(BagSplitLayout* l, HWND oldWindow, HWND newWindow) {
    if (!newWindow) return BAG_E_NULL_WINDOW;
    if (oldWindow == newWindow) return 0;
    int i = BagxFindPane(l, oldWindow);
    if (i < 0) return BAG_E_NOT_PANE;
    const BagWindowOps* ops = BagOps();
    BagPane& p = l->panes[i];
    p.window = newWindow;
    ops->show(newWindow, true);
    ops->show(oldWindow, false);
    // If the old window was zoomed, the zoom passes to the new one, and BagPosition gives it the
    // full area instead of the pane's rectangle.
    if (l->zoomed == oldWindow) {
        l->zoomed = newWindow;
        return BagPosition(l, l->x, l->y, l->cx, l->cy);
    }
    // No line has moved, so this one window is placed directly, without a layout pass.
    RECT r = BagxPaneRect(l, p);
    BagxMoveWindow(newWindow, r);
    BagxNotify(l, p, r);
    return 0;
}

int BagSwapWindows(HWND first, HWND second, BagSplitLayout* l) {
    if (!first || !second) return BAG_E_NOT_PANE;
    // Both lookups come before either pane changes; afterwards a search for the second window
    // would find the first pane. One of the two may be a window outside the layout: the pane then
    // takes it over.
    int a = BagxFindPane(l, first), b = BagxFindPane(l, second);
    if (a < 0 && b < 0) return BAG_E_NOT_PANE;
    if (a >= 0) {
        l->panes[a].window = second;
        l->panes[a].rect.flags |= BAG_RECT_CHANGED;
    }
    if (b >= 0) {
        l->panes[b].window = first;
        l->panes[b].rect.flags |= BAG_RECT_CHANGED;
    }
    int rc = BagPlace(l);
    if (rc) return rc;
    // A zoom follows the swap: the other window is shown, the formerly zoomed one hidden, and
    // BagPosition sizes the new one to the full area.
    if (l->zoomed == first || l->zoomed == second) {
        HWND was = l->zoomed, now = was == first ? second : first;
        l->zoomed = now;
        BagOps()->show(now, true);
        BagOps()->show(was, false);
        return BagPosition(l, l->x, l->y, l->cx, l->cy);
    }
    return 0;
}

int BagSetPaneLimits(HWND window, BagSplitLayout* l, const BagPaneLimits* limits,
                     BagPaneLimits* old) {
    int i = BagxFindPane(l, window);
    if (i < 0) return BAG_E_NOT_PANE;
    BagPane& p = l->panes[i];
    if (old) {
        *old = p.limits;
        // Only the minimum and maximum are converted: a stored 2000 is returned as 200. Preferred
        // sizes pass through this function in units, both ways.
        old->minWidth /= 10, old->minHeight /= 10, old->maxWidth /= 10, old->maxHeight /= 10;
    }
    if (!limits) return 0;
    BagPaneLimits lim = *limits;
    lim.minWidth *= 10, lim.minHeight *= 10;
    // A negative maximum becomes one unit, the tightest limit possible, because 0 would mean no
    // maximum.
    lim.maxWidth = lim.maxWidth < 0 ? 1 : lim.maxWidth * 10;
    lim.maxHeight = lim.maxHeight < 0 ? 1 : lim.maxHeight * 10;
    p.limits = lim;
    // Runs a pass at the unchanged size, so scaling has no effect and the panes are just fitted to
    // the new limits.
    return BagPosition(l, l->x, l->y, l->cx, l->cy);
}

int BagSetPaneSize(BagSplitLayout* l, HWND window, bool relax, int width, int height) {
    BagPaneLimits old;
    // Null new limits make this a pure query: it fills old and moves nothing.
    int rc = BagSetPaneLimits(window, l, nullptr, &old);
    if (rc) return rc;
    if (old.maxWidth == width && old.maxHeight == height) return 0;
    BagPaneLimits lim = old;
    // Equal minimum and maximum pin the pane to the size, and 0 leaves that axis without limits.
    lim.minWidth = lim.maxWidth = width;
    lim.minHeight = lim.maxHeight = height;
    // With relax, a size other than 0 sets the maximum alone; the earlier minimum stays, so the
    // pane can still be made smaller.
    if (relax) {
        lim.minWidth = width ? old.minWidth : 0;
        lim.minHeight = height ? old.minHeight : 0;
    }
    return BagSetPaneLimits(window, l, &lim, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Dragging

void BagBeginDrag(BagSplitLayout* l, int x, int y, bool wholeLine) {
    for (BagNode& n : l->nodes) {
        n.selected = n.affected = 0;
        // A node close to the point in both directions is selected and will move in x and y, which
        // is how dragging a corner moves two lines at once. The point is in units, like the nodes.
        if (n.inUse && abs(n.committed.x - x) <= BagxNear && abs(n.committed.y - y) <= BagxNear)
            n.selected = n.affected = 1;
    }
    for (BagEdge& e : l->edges) {
        e.selected = 0;
        if (!e.inUse) continue;
        const BagPoint& a = l->nodes[e.nodeA].committed;
        const BagPoint& b = l->nodes[e.nodeB].committed;
        bool vertical = e.orientation == 1;
        int line = vertical ? a.x : a.y, along = vertical ? y : x;
        int from = vertical ? a.y : a.x, to = vertical ? b.y : b.x;
        if (abs(line - (vertical ? x : y)) > BagxNear) continue;
        // Normally the point must lie along the edge, with 30 units to spare at each end. With
        // wholeLine, every edge on that line is taken, wherever it runs.
        if (wholeLine || (along >= from - BAG_BAR_UNITS && along <= to + BAG_BAR_UNITS))
            e.selected = 1;
    }
    // A selected edge takes along the collinear edges that lie within it.
    for (const BagEdge& s : l->edges) {
        if (!s.inUse || !s.selected) continue;
        bool vertical = s.orientation == 1;
        const BagPoint& sa = l->nodes[s.nodeA].committed;
        const BagPoint& sb = l->nodes[s.nodeB].committed;
        for (BagEdge& e : l->edges) {
            if (!e.inUse || e.selected || e.orientation != s.orientation) continue;
            const BagPoint& a = l->nodes[e.nodeA].committed;
            const BagPoint& b = l->nodes[e.nodeB].committed;
            int sLine = vertical ? sa.x : sa.y, line = vertical ? a.x : a.y;
            int sFrom = vertical ? sa.y : sa.x, sTo = vertical ? sb.y : sb.x;
            int from = vertical ? a.y : a.x, to = vertical ? b.y : b.x;
            if (abs(line - sLine) <= BagxNear && from >= sFrom && to <= sTo) e.selected = 1;
        }
    }
    for (const BagEdge& e : l->edges) {
        if (!e.inUse || !e.selected) continue;
        // Affected nodes are the ones that will move. BagSnap ignores them, or the line would snap
        // back to its own old position.
        l->nodes[e.nodeA].affected = 1;
        l->nodes[e.nodeB].affected = 1;
    }
    l->dragX = x;
    l->dragY = y;
}

void BagSnap(const BagSplitLayout* l, int* x, int* y) {
    for (const BagNode& n : l->nodes) {
        if (!n.inUse || n.affected) continue;
        // One node changes at most one coordinate. If it is close in both directions, the second
        // branch runs and only y snaps. Later nodes are compared with the already snapped values.
        if (abs(n.committed.x - *x) <= BagxSnap && abs(n.committed.y - *y) > BagxSnap)
            *x = n.committed.x;
        else if (abs(n.committed.y - *y) <= BagxSnap)
            *y = n.committed.y;
    }
}

int BagDragTo(BagSplitLayout* l, int x, int y) {
    l->limitCheck = 1;
    l->proposedX = l->proposedY = -1;
    int rc = 0;
    // Three attempts are enough: the point as given, then with one axis corrected to its proposal,
    // then with the other. Each failed attempt ends in BagRestore, so the next one starts from the
    // committed geometry again.
    for (int attempt = 0; attempt < 3; attempt++) {
        // BagxPropose reads the drag point from here to tell which side of a pane is being moved,
        // so it must follow x and y on each attempt.
        l->dragX = x;
        l->dragY = y;
        for (BagNode& n : l->nodes) {
            if (!n.inUse || !n.selected) continue;
            n.point.x = x;
            n.point.y = y;
            n.point.flags |= BAG_POINT_XMOVED | BAG_POINT_YMOVED | BAG_POINT_CHANGED;
        }
        // Selected edges move across their own direction only: a vertical one takes x, a
        // horizontal one y. The other ends of edges attached to selected nodes are brought along
        // by BagStraightenEdge.
        for (BagEdge& e : l->edges)
            if (e.inUse && e.selected) MoveSplit(l, e, e.orientation == 1 ? x : y);
        rc = BagRelayout(l); // restores the committed geometry itself on failure
        if (rc == 0) break;
        // Only limit failures can be cured by another coordinate; any other error ends the drag
        // step.
        if (rc != BAG_E_TOO_SMALL && rc != BAG_E_TOO_LARGE) break;
        // A proposal equal to the current coordinate has been tried already, so the other axis
        // gets its turn, and the loop ends when neither offers anything new.
        if (l->proposedX != -1 && l->proposedX != x)
            x = l->proposedX;
        else if (l->proposedY != -1 && l->proposedY != y)
            y = l->proposedY;
        else
            break;
    }
    l->limitCheck = 0;
    return rc;
}

void BagEndDrag(BagSplitLayout* l) {
    l->dragging = 0;
    for (BagNode& n : l->nodes)
        n.selected = n.affected = 0;
    for (BagEdge& e : l->edges)
        e.selected = 0;
}

int BagCursorFor(const BagSplitLayout* l, int edge, int x, int y) {
    const BagEdge& e = l->edges[edge];
    // Uses the committed positions and the same distance as BagBeginDrag, so the diagonal cursor
    // appears where a press would select this edge's corner node.
    for (int node : {e.nodeA, e.nodeB}) {
        const BagPoint& p = l->nodes[node].committed;
        if (abs(p.x - x) <= BagxNear && abs(p.y - y) <= BagxNear) return BAG_CURSOR_DIAGONAL;
    }
    return e.orientation == 1 ? BAG_CURSOR_WEST_EAST : BAG_CURSOR_NORTH_SOUTH;
}
