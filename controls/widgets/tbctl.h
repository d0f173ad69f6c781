// The toolbar control "TBCTL": one row of owner-drawn bitmap buttons with separators, toggle,
// check and radio buttons, springs and shrinkable buttons, hot tracking and one tooltip.
// A completed click sends WM_COMMAND (command id, 0) to the toolbar's parent.
#pragma once

#include <windows.h>
#include <cstdint>

// One row of the button table given to TBCtlCreate (the control keeps its own copy, with its
// own copy of the tooltip text).
struct TBButton {
    const char* tooltip; // '&' characters are left out; at most 79 characters shown
    uint32_t commandId;  // 0: a separator or an empty gap
    uint32_t flags;      // TBB_...
    int32_t sortKey;     // shown in ascending order; equal keys keep their table order
    HBITMAP bitmap;
    HBITMAP pressedBitmap;  // null: the normal bitmap
    HBITMAP onBitmap;       // null: an "on" toggle gets a black frame instead
    int32_t width;          // > 0 units of 20 pixels, < 0 pixels (negated), 0 one unit
    int32_t group;          // radio group, 0 for none
    int32_t preferredWidth; // set by the control for shrinkable buttons
};
static_assert(sizeof(TBButton) == 40, "a button row is ten 32-bit members");

enum TBButtonFlags : uint32_t {
    TBB_ON = 0x1,
    TBB_PRESSED = 0x2,
    TBB_HOT = 0x4,
    TBB_DISABLED = 0x8,
    TBB_SEPARATOR = 0x10,
    TBB_CHECK = 0x20,
    TBB_CHECKED = 0x40,
    TBB_INITIAL_CHECK = 0x80,
    TBB_TOGGLE = 0x100,
    TBB_SPRING = 0x200,
    TBB_SHRINK = 0x400,
};

// The style word given by the owner.
enum TBStyle : uint32_t {
    TBS_FLAT = 0x1,
    TBS_NO_HOT = 0x2,
    TBS_HOT_BUMP = 0x4,
    TBS_BOTTOM_FILL = 0x8,
    TBS_BOTTOM_ETCHED = 0x10,
    TBS_BOTTOM_RAISED = 0x20,
    TBS_BOTTOM_BUMP = 0x40,
    TBS_BOTTOM_SUNKEN = 0x80,
    TBS_TOP_FILL = 0x100,
    TBS_TOP_ETCHED = 0x200,
    TBS_TOP_RAISED = 0x400,
    TBS_TOP_BUMP = 0x800,
    TBS_TOP_SUNKEN = 0x1000,
};

// The control's state, the toolbar window's user data.
struct TBCtlRecord {
    HWND window;
    uint32_t style;
    HBRUSH lightBrush; // background
    HBRUSH greyBrush;  // hot fill
    HBRUSH darkBrush;  // borders
    struct {
        int active; // a button is being pressed with the mouse
        int inside; // the pointer is inside it
        RECT rect;
        int button;
    } press;
    int hot; // the hot button, -1 for none
    RECT hotRect;
    HWND tipShownFor; // the window the tooltip is shown for, null when hidden
    HWND tooltip;
    int separatorWidth;
    int borderHeight;
    int unitWidth;
    int buttonHeight;
    int bitmapWidth;
    int bitmapHeight;
    int clientWidth;
    int clientHeight;
    int count;
    TBButton buttons[1]; // count entries
};

// Creates the toolbar as a visible child (id 0) of the parent at size 0; the parent sizes it.
// Null when the class, the record or the window cannot be made.
HWND TBCtlCreate(HWND parent, uint32_t style, int count, const TBButton* buttons);
// Checks or unchecks the first button with the command id and repaints the toolbar.
void TBCtlSetCheck(uint32_t commandId, HWND toolbar, bool checked);
LRESULT CALLBACK TBCtlWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The layout steps, used by the control and by its tests.
// A record with room for count buttons, copied from the table and prepared as at creation
// (sorted, widths in pixels, separators collapsed, groups checked); CSFreeMem frees it.
TBCtlRecord* TBCtlNewRecord(uint32_t style, int count, const TBButton* buttons);
// Lays the buttons out for a client width: shrinkable buttons give up width, springs share
// what is spare.
void TBCtlLayout(TBCtlRecord* record, int width);
// The button under a point, or -1; its rectangle (its span, 24 pixels high) when given.
int TBCtlHitTest(const TBCtlRecord* record, int x, int y, RECT* rect);
// Checks (unchecking the rest of its group) or unchecks one button.
void TBCtlCheck(TBCtlRecord* record, int button, bool on);
