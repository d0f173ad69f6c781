// The splitter's inner steps, shared by its geometry and its bar windows, and the window
// operations it goes through, which a headless test can replace with a recorder.
#pragma once

#include "bagsplit.h"

// Every window call the layout makes. Windows may be null: the operations then do nothing.
struct BagWindowOps {
    // Makes the bar window of an edge at a rectangle of the owner (pixels); null on failure.
    HWND (*createBar)(BagSplitLayout* layout, int edge, const RECT* rect, bool visible);
    void (*move)(HWND window, int x, int y, int cx, int cy);
    void (*show)(HWND window, bool visible);
    // Invalidates the window and redraws it with its frame and children at once.
    void (*redraw)(HWND window);
    void (*invalidateOwner)(HWND owner);
    void (*notify)(HWND owner, UINT message, WPARAM wParam, LPARAM lParam);
    // Invalidates a rectangle of the owner (pixels) with its background erased and the children
    // there repainted: what the layout left when it shrank or moved.
    void (*eraseArea)(HWND owner, const RECT* area);
};

// The operations in use; null puts the real window operations back.
void BagSetWindowOps(const BagWindowOps* ops);
const BagWindowOps* BagOps();

// Applies the working geometry to the windows and commits it; on error restores it.
int BagPlace(BagSplitLayout* layout);
// Copies the committed geometry back over the working copy.
void BagRestore(BagSplitLayout* layout);
// Straightens every edge, recomputes every pane rectangle and places.
int BagRelayout(BagSplitLayout* layout);
// Sets the working limits for a new size and scales the nodes to it.
void BagApplyLimits(BagSplitLayout* layout, int width, int height);
// A pane's width and height in units between its edges, less the bars of inner edges.
int32_t BagPaneWidth(const BagSplitLayout* layout, int pane);
int32_t BagPaneHeight(const BagSplitLayout* layout, int pane);

// Dragging, in layout units: selection at button down, snapping, one step, and the end.
void BagBeginDrag(BagSplitLayout* layout, int x, int y, bool wholeLine);
void BagSnap(const BagSplitLayout* layout, int* x, int* y);
int BagDragTo(BagSplitLayout* layout, int x, int y);
void BagEndDrag(BagSplitLayout* layout);

enum BagCursorKind { BAG_CURSOR_DIAGONAL, BAG_CURSOR_WEST_EAST, BAG_CURSOR_NORTH_SOUTH };
// The cursor over an edge's bar at a point in units.
int BagCursorFor(const BagSplitLayout* layout, int edge, int x, int y);
