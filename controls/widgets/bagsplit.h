// The splitter layout: up to 16 panes (child windows of one owner) on a grid of at most 4 x 4
// cells, with draggable 3-pixel bars ("BAGSPLIT" windows) between neighbouring panes. The
// owner keeps the BagSplitLayout in its own data and calls the operations below.
//
// Coordinates inside a layout are in tenths of a pixel (units): an area of cx x cy pixels spans
// 0 .. cx * 10 by 0 .. cy * 10. Operations change a working copy of the geometry; placement
// applies it to the windows and commits it, and any failure restores the committed geometry.
#pragma once

#include <windows.h>
#include <cstdint>

constexpr int BAG_MAX_PANES = 16;
constexpr int BAG_MAX_EDGES = 64;
constexpr int BAG_MAX_NODES = 64;
constexpr int BAG_MAX_GRID = 4;
constexpr int BAG_BAR_UNITS = 30; // bar thickness: 3 pixels

// The nine integers given to BagAdd and BagSetPaneLimits (sizes in pixels, 0 = none).
struct BagPaneLimits {
    int32_t minWidth;
    int32_t minHeight;
    int32_t maxWidth;
    int32_t maxHeight;
    int32_t widthPercent; // of the layout size
    int32_t heightPercent;
    int32_t preferredWidth;
    int32_t preferredHeight;
    int32_t flags; // BAG_KEEP_...
};

enum BagLimitFlags : int32_t {
    BAG_KEEP_WIDTH = 0x1,  // the pane keeps its width when the layout resizes
    BAG_KEEP_HEIGHT = 0x2, // ... and its height
};

// Return codes.
enum BagResult {
    BAG_OK = 0,
    BAG_E_REGISTER = 1, // registering "BAGSPLIT" failed, or 16 panes exist (BagAdd)
    BAG_E_NO_NODE = 2,
    BAG_E_NO_EDGE = 3,
    BAG_E_NULL_WINDOW = 5,
    BAG_E_NOT_PANE = 6,
    BAG_E_BAR_WINDOW = 7,
    BAG_E_TOO_SMALL = 8, // a pane would be smaller than its minimum, or empty
    BAG_E_UNCOVERED = 9,
    BAG_E_OVERLAP = 10,
    BAG_E_BAD_CELLS = 12,
    BAG_E_COLUMNS = 13,
    BAG_E_ROWS = 14,
    BAG_E_BAD_SIDE = 15,
    BAG_E_COLLAPSED = 16,
    BAG_E_NOT_COLLAPSED = 17,
    BAG_E_NO_RIGHT_EDGE = 18,
    BAG_E_TOO_LARGE = 19,
    BAG_E_NEGATIVE_COLUMN = 20,
    BAG_E_NEGATIVE_ROW = 21,
};

// Geometry flags of nodes (points), panes (rectangles) and edges.
enum BagGeometryFlags : uint32_t {
    BAG_POINT_CHANGED = 0x1,
    BAG_POINT_XMOVED = 0x2,
    BAG_POINT_YMOVED = 0x4,
    BAG_POINT_XSCALED = 0x8, // placed by the current resize pass
    BAG_POINT_YSCALED = 0x10,

    BAG_RECT_SIDE_MASK = 0xF,      // the side a collapsed pane lies on
    BAG_RECT_COLLAPSED_LEFT = 0x4, // collapsed onto its left edge (the one side BagHide makes)
    BAG_RECT_PREFERRED = 0x10,     // the percentage or preferred size was applied
    BAG_RECT_CHANGED = 0x20,
    BAG_RECT_NEW = 0x40,

    BAG_EDGE_TOP = 1,
    BAG_EDGE_BOTTOM = 2,
    BAG_EDGE_LEFT = 4,
    BAG_EDGE_RIGHT = 8,
    BAG_EDGE_SIDE_MASK = 0xF,
    BAG_EDGE_CHANGED = 0x10,
    BAG_EDGE_NEW = 0x20,
};

struct BagPoint {
    int32_t x;
    int32_t y;
    uint32_t flags;
};

struct BagRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
    uint32_t flags;
};

// A pane corner. Neighbouring panes have coincident nodes; a border moves all of them.
struct BagNode {
    int inUse;
    int selected; // moves with a drag
    int affected; // takes part in a drag (never snapped to)
    int pane;
    int column;
    int row;
    BagPoint point; // working copy
    BagPoint committed;
};

// A pane side; its bar window is made at its first placement.
struct BagEdge {
    int inUse;
    int selected;
    HWND window;
    int pane;
    int orientation; // 0 horizontal, 1 vertical
    int nodeA;       // the end with the smaller coordinate along the edge
    int nodeB;
    int cx;
    int cy;
    uint32_t flags; // side, changed, new (working copy)
    uint32_t committedFlags;
};

enum BagPaneSide { BAG_SIDE_TOP, BAG_SIDE_BOTTOM, BAG_SIDE_LEFT, BAG_SIDE_RIGHT };
enum BagPaneCorner { BAG_TOP_LEFT, BAG_TOP_RIGHT, BAG_BOTTOM_LEFT, BAG_BOTTOM_RIGHT };

struct BagPane {
    int inUse;
    HWND window;
    int column0, row0, column1, row1;              // grid cells, ends exclusive
    BagPaneLimits limits;                          // minimum, maximum and preferred sizes in units
    int32_t hiddenWidth, hiddenHeight;             // remembered when collapsed (units)
    int32_t hiddenLayoutWidth, hiddenLayoutHeight; // the layout size then (pixels)
    int edges[4];                                  // BagPaneSide order
    int nodes[4];                                  // BagPaneCorner order
    BagRect rect;                                  // working copy
    BagRect committed;
};

struct BagSplitLayout {
    HWND owner;
    HWND zoomed;              // shown over the whole area, or null
    int x, y, cx, cy;         // the area in the owner, pixels
    int dragX, dragY;         // units, the last drag step
    int proposedX, proposedY; // from the limit check, -1 = none
    int validated;
    int applyPreferred;
    int limitCheck;
    int keepFixed;
    int columns, rows;
    UINT notifyMessage; // when not 0, sent to the owner after a pane window moved
    COLORREF* colour;   // the owner's bar colour variable, or null
    COLORREF colourSeen;
    int colourSet;
    int dragging;
    RECT placed; // the area, in owner pixels, the windows were last placed in
    int paneCount;
    BagPane panes[BAG_MAX_PANES];
    int edgeCount;
    BagEdge edges[BAG_MAX_EDGES];
    int nodeCount;
    BagNode nodes[BAG_MAX_NODES];
};

// Registers the bar class once, clears the layout and stores the owner and the initial size
// (0: 10000 pixels each). 0 or 1.
int BagInitialise(BagSplitLayout* layout, HWND owner, int width, int height);
// Adds a pane over columns column0 .. column1 and rows row0 .. row1 (ends exclusive). The
// percent, preferred and flags entries of limits are reset to 0 on return.
int BagAdd(BagPaneLimits* limits, BagSplitLayout* layout, HWND window, int column0, int row0,
           int column1, int row1);
// Checks the grid, places every node and every window.
int BagValidate(BagSplitLayout* layout);
// BagPosition for a resize of the owner: panes take their percentage or preferred size once
// and keep a fixed width or height from then on.
int BagSize(BagSplitLayout* layout, int x, int y, int cx, int cy);
int BagPosition(BagSplitLayout* layout, int x, int y, int cx, int cy);
// The layout's bars take their colours from the variable (null: grey) and repaint; each layout
// draws with pens of its own.
void BagSetColours(COLORREF* colour, BagSplitLayout* layout);
// Shows one pane window over the whole area, or (null) every pane again.
int BagZoomPane(BagSplitLayout* layout, HWND window);
// Collapses a pane onto its left edge; the panes to its right grow into the space.
int BagHide(BagSplitLayout* layout, HWND window);
// Restores a collapsed pane at the width it had, scaled to the layout's present width.
int BagShow(BagSplitLayout* layout, HWND window);
int BagReplaceWindow(BagSplitLayout* layout, HWND oldWindow, HWND newWindow);
int BagSwapWindows(HWND first, HWND second, BagSplitLayout* layout);
// Reads (old, pixels for minimum and maximum) and/or replaces (limits) a pane's limits.
int BagSetPaneLimits(HWND window, BagSplitLayout* layout, const BagPaneLimits* limits,
                     BagPaneLimits* old);
// Fixes a pane to width x height, or with relax makes that its maximum (0: no limit).
int BagSetPaneSize(BagSplitLayout* layout, HWND window, bool relax, int width, int height);
LRESULT CALLBACK BagSplitWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
