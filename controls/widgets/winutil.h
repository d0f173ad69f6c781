// Window-side routines every window shares: scrolling, the pending-item table, shading and 3-D
// lines, alert sounds, fonts, placement on the monitors, the standard message boxes, measuring
// and spreading a row of buttons. GUI thread only, except the pending-item table.
#pragma once

#include <windows.h>
#include <cstddef>
#include <cstdint>

#include "csprofile.h"
#include "cssettings.h"

// ---------------------------------------------------------------------------------------------
// Scrolling

// One axis of a scrolled window, in scroll units.
struct ScrollState {
    int32_t position; // the first unit shown
    int32_t extent;   // units of content
    int16_t page;     // units visible at once
    int16_t unit;     // pixels per unit, for scrolling the window's pixels
    uint16_t flags;   // SCROLL_...
};

enum ScrollFlags : uint16_t {
    SCROLL_SHOW_DISABLED = 1, // show the bar disabled rather than hiding it when all fits
    SCROLL_KEEP_END = 2,      // a view that shows the end keeps showing it as the extent grows
    SCROLL_SUSPENDED = 4,     // the bar is not updated
};

// Private requests to ProcessScrollMsg, given in place of a window message.
constexpr UINT SCROLL_SET_POSITIONS = 3; // LOWORD(lParam) horizontal, HIWORD(lParam) vertical
constexpr UINT SCROLL_INTO_VIEW = 0x20;  // wParam horizontal start/size, lParam vertical
// A scroll-bar request code (low word of wParam) that moves to the position in the high word.
constexpr int SCROLL_CODE_MOVE_TO = 500;

// Handles WM_HSCROLL, WM_VSCROLL, WM_MOUSEWHEEL and the two private requests for a window that
// paints its own content; the companion (or null) is scrolled along. Either state may be null.
// Returns 0 when it handled the message, 1 when the message is none of these.
int ProcessScrollMsg(HWND window, HWND companion, ScrollState* horizontal, ScrollState* vertical,
                     UINT message, WPARAM wParam, LPARAM lParam);
int HandleScrollMsg(UINT message, WPARAM wParam, LPARAM lParam, HWND window, HWND companion,
                    ScrollState* horizontal, ScrollState* vertical);
// Moves one axis by move units (held within range), scrolling the window and its companion,
// and sets the bar unless suspended. Returns the move made.
int ScrollByUnits(HWND window, HWND companion, ScrollState* state, bool vertical, int move);

// Pulls positions back into range and pushes each given, not suspended state to its bar; a
// bar is drawn only when it looks different. Without redraw the bars are drawn when the
// window's frame is next painted: for a caller that repaints the whole window anyway, which
// saves drawing each bar at once. Returns whether a bar looks different (so that such a caller
// has the frame painted only then).
bool UpdateScrollBars(HWND window, ScrollState* horizontal, ScrollState* vertical,
                      bool redraw = true);
void SuspendScrollBars(ScrollState* vertical, ScrollState* horizontal, HWND window, bool resume);
// Sets the extent of a horizontal state; with refresh the window's horizontal bar follows.
void SetScrollExtent(ScrollState* state, int32_t extent, HWND window, bool refresh);

// How many times the routines above have set a window's scroll bar since the program started,
// and how many of those sets changed how the bar looks (each such bar is drawn once more): for
// tests and benchmarks that count what a change costs. GUI thread.
struct ScrollBarCounts {
    long sets, changes;
};
ScrollBarCounts ScrollBarsCounted();

// The arithmetic behind the above, without a window.
int32_t ScrollMaxPosition(const ScrollState* state);
// The move a scroll-bar request code asks for (trackPosition: the thumb's tracked position;
// the high word for SCROLL_CODE_MOVE_TO); not yet held within range.
int32_t ScrollRequestMove(const ScrollState* state, int code, int32_t trackPosition);
// The move held so that the new position lies within 0 and the largest position.
int32_t ScrollClampMove(const ScrollState* state, int32_t move);
// The move that brings units start .. start + size into view.
int32_t ScrollIntoViewMove(const ScrollState* state, int32_t start, int32_t size);
// The wheel delta of one line: 120 / lines per notch (0: the wheel is ignored); read once.
int ScrollWheelStep();

// ---------------------------------------------------------------------------------------------
// Pending items: work the GUI thread handles one item at a time (lock 3).

struct PendingItem {
    uint32_t a; // never 0: a slot with a == 0 is free
    uint32_t b;
    uint32_t c;
};
constexpr int PENDING_ITEM_SLOTS = 100;
struct PendingItemTableRec {
    PendingItem slots[PENDING_ITEM_SLOTS];
    int count;
};
extern PendingItemTableRec PendingItemTable;

enum PendingAddStatus {
    PENDING_STORED = 0,
    PENDING_REFUSED = 1, // the table is full, or a is 0: the item was not stored
};
// Stores the item and returns its slot when it is now the only pending item (the caller then
// handles it and the ones after it), otherwise null. *status (when given) tells a stored item
// from a refused one, so that a caller can report or retry rather than lose it.
PendingItem* AddPendingItem(uint32_t a, uint32_t b, uint32_t c, int* status = nullptr);
// Frees the slot just handled and returns the next item to handle, or null when none is left.
PendingItem* TakePendingItem(PendingItem* done);

// ---------------------------------------------------------------------------------------------
// Drawing

// A lighter or darker colour: 1 +150, -1 -80, -2 one of these by brightness, other factors a
// percentage of the way to white (above 0) or to black.
COLORREF ShadeColour(COLORREF colour, int factor);
void Draw3DFrame(HPEN firstPen, const RECT* rect, HDC dc, HPEN secondPen);

enum ArrowKind {
    ARROW_RIGHT = 1, // also any kind not listed
    ARROW_LEFT = 2,
    ARROW_UP = 3,
    ARROW_DOWN = 4,
    ARROW_SQUARE = 5,
};
void DrawArrow(POINT centre, SIZE size, HDC dc, HPEN firstPen, HPEN secondPen, bool fill,
               COLORREF colour, int kind);

// ---------------------------------------------------------------------------------------------
// Sounds

// The sound times of the current run, in seconds since 1970 (0: never).
struct AlertSoundStateRec {
    int64_t lastAlarm;  // the last alarm sound
    int64_t alarmStart; // when the current alarm began sounding; the main window clears it
    int64_t lastSound;  // the last sound of any kind
};
extern AlertSoundStateRec AlertSoundState;

// Plays "none" (nothing), "beep", "<alias" or a wave file, asynchronously, within the limits
// of SoundTimes unless unconditional.
void PlayAlertSound(const char* sound, bool alarm, bool unconditional);
// The rate limit at time now: whether the sound may play, updating the state when it may.
bool AlertSoundAllowed(AlertSoundStateRec* state, const CSSoundTimes* times, bool alarm,
                       int64_t now);

// ---------------------------------------------------------------------------------------------
// Fonts

// FontSpec, the font record of the profile, is csprofile.h's.

// The window font of every dialog, made from the window FontSpec when first needed and again
// when the operator chooses a window font (the main window's thread; the font it replaces is
// kept, as windows may still hold it).
extern HFONT DialogFont;

// The character height (ascent and descent) of a font on the screen.
int FontLineHeight(HFONT font);
// Replaces the font in *slot by a screen font made from fontSpec (null when it cannot be made).
void CreateFontFromSpec(HFONT* slot, const FontSpec* fontSpec);
// The same for the fixed-pitch font of the data panes: fixed pitch whatever face the system
// finds for it, and as high as the window font when fontSpec's is smaller.
void CreateDataFont(HFONT* slot, const FontSpec* fontSpec, HFONT windowFont);
// The font dialog, initialised from fontSpec; 1 on OK (fontSpec updated, with recreate the font in
// *slot rebuilt), 0 on Cancel (fontSpec unchanged).
int ChooseFontSpec(HWND owner, FontSpec* fontSpec, bool withEffects, bool recreate, HFONT* slot);
// As CreateFontFromSpec, sized for the printer's resolution; true when the font was made.
bool CreatePrinterFont(const FontSpec* fontSpec, HDC printer, HFONT* slot);
// The face name and height of the font of the window's device context.
void GetWindowFontSpec(HWND window, FontSpec* fontSpec);
// Makes DialogFont from fontSpec when there is none yet and sets it on the window and every
// descendant ("ListBox" windows also get its line height as item height).
void SetWindowFontAll(const FontSpec* fontSpec, HWND window);

// ---------------------------------------------------------------------------------------------
// Placement

// A window or button box: position and size.
struct WindowBox {
    int x;
    int y;
    int cx;
    int cy;
};

void GetWindowBox(HWND window, WindowBox* box);
// Centres the window on the mouse cursor with that size (both 0: its own), on the monitor.
void PositionAtCursor(int height, int width, HWND window);

// A prompt the program waits on (a connect that waits for its credentials) stays in front of
// the windows of the program that open while it is the window in front. MarkWaitingPrompt
// marks the window so (UnmarkWaitingPrompt before it goes); ShowOpeningWindow shows a window
// that opens: at the front and active, or, while such a prompt is in front, just behind it,
// not activated. GUI thread.
void MarkWaitingPrompt(HWND window);
void UnmarkWaitingPrompt(HWND window);
void ShowOpeningWindow(HWND window);
// The same, centred on a point of the screen.
void PositionAtPoint(int height, int width, POINT at, HWND window);
// Fits the box into the area: its size (0 or tiny becomes a share of the area; never larger),
// its position (moved inside), or both.
void FitRectToArea(const RECT* area, WindowBox* box, bool position, bool size);
// Square pixels the box and the area share.
int64_t RectOverlapArea(const WindowBox* box, const RECT* area);
// Fits the box into the monitor work area that suits it.
void ClampToMonitor(WindowBox* box, bool position, bool size);
// Clamps the box (position and size) and moves the window there.
void PositionWindow(WindowBox* box, HWND window);
// Places a window that has no stored placement, at the given size (its natural size): its
// top-left corner a caption's height right of and below its owner's, and a step further for
// each of the process's windows already standing there, so that none hides another; inside
// the work area, never larger than it. Without an owner the window is placed as from the
// work area's top-left corner.
void PositionCascaded(int height, int width, HWND window, HWND owner);

// ---------------------------------------------------------------------------------------------
// Message boxes

void FieldError(const char* text, HWND control);
// Reads edit control 124 of the dialog (at most 400 characters) into buffer (at least
// CHECK_FIELD_BUFFER bytes) without trailing blanks; 0 and a message when nothing is left.
constexpr size_t CHECK_FIELD_BUFFER = 401;
int CheckMandatoryField(char* buffer, HWND dialog);
void ResetEditField(int controlId, HWND dialog);
// A warning box with the calling thread's last system error, its code and its text.
void ShowLastError(const char* title);
// The text ShowLastError shows for an error code (at most size - 1 characters).
void FormatLastErrorText(DWORD code, char* text, size_t size);
// A Yes/No question about an action on an object, No the default button; 1 for Yes.
int ConfirmAction(const char* objectName, bool nameChanged, const char* action);
// The question ConfirmAction asks. The action is data: an object name takes the place of its
// first "%s" and "%%" shows as '%'; nothing else in it is interpreted. Cut to size - 1
// characters, ending in "..." when cut.
void ConfirmActionText(const char* objectName, const char* action, char* text, size_t size);
constexpr size_t CONFIRM_TEXT_SIZE = 512;

// ---------------------------------------------------------------------------------------------
// Measuring

void GetDCCharSize(HDC dc, int* width, int* height);
void GetWindowCharSize(HWND window, int* width, int* height);
// Width in pixels of length characters of text (-1: up to its NUL) in the context's font.
int GetTextWidth(int length, const char* text, HDC dc);
// Lays a row of buttons out within width: spare space shared by the gaps, or every button
// narrowed alike when they do not fit.
void DistributeButtons(int width, int count, WindowBox* buttons);
// Before a row of buttons too wide for width is laid out: each button gives up the room it has
// beyond the least width its label needs (least[i]), in proportion to that room, until the row
// fits or every button is at its least width.
void NarrowButtonsToLabels(int width, int count, WindowBox* buttons, const int* least);
