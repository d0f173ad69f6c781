// What the message tool windows share: reading a required field, choosing a message file, the
// status line and its texts from the put thread, the window's making, placing and remembered
// size, the recent values of the combo boxes, and the location a posted message names. GUI
// thread only.
#pragma once

#include <windows.h>
#include <cstddef>

struct DDInstance;
struct DDFieldDef;
struct Location;

// The status line of every message tool window.
constexpr int MSGW_STATUS = 103;

// Reads the field's text into target (zero-filled, at most maximum - 1 characters); with trim
// its trailing blanks, tabs and line ends go. 1 when the text is not empty or the field is not
// required; for an empty required field "Please enter a value for '<label>'" in the status
// line, a beep and the focus on the field, and 0.
int RequireField(DDInstance* instance, char* target, const char* label, int required, int trim,
                 int id, int maximum);

// The system's file chooser for a message file, owned by the window and started from the entry
// field's text; the chosen name replaces that text, cancelling changes nothing. An input file
// must exist.
void ChooseMessageFile(HWND window, HWND entryField, bool input);

// The status line shows a text.
void MsgwSetStatus(DDInstance* instance, const char* text);
// UM_STATUS_TEXT: a CSGetMem text shown and freed (null clears the line).
void MsgwTakeStatusText(DDInstance* instance, LPARAM text);
// Frees the texts still posted to a window that is going.
void MsgwDrainStatusTexts(HWND window);

// Makes a tool window from its table (the creation block is handed to WM_INITDIALOG), adds it to
// the modeless windows with its location, and shows it at the mouse cursor with the size its
// kind had last (size: 0 x 0 keeps its own). Null, after the box "WinLoadDlg failed", when the
// window could not be made.
HWND MsgwOpen(WNDPROC procedure, LPARAM creation, const char* title, DDFieldDef* table,
              const char* name, Location* location, const SIZE* size);
// The messages every tool window answers alike: UM_STATUS_TEXT (shown and freed, also freed
// when the window has no instance), UM_ERROR_TEXT (shown), WM_SIZE (the size remembered for the
// next window of its kind, in size), WM_CLOSE (the window destroyed) and WM_DESTROY (out of the
// modeless windows, its posted texts freed, its dynamic dialog destroyed). True when the
// message is answered with 0; the caller frees its own state on WM_DESTROY, and passes WM_SIZE
// on to the default procedure.
bool MsgwToolMessage(HWND window, DDInstance* instance, UINT message, WPARAM wp, LPARAM lp,
                     SIZE* size);

// The location of a posted message, when it is one of LocationTree's and not on its way out;
// else null.
Location* MsgwListedLocation(const void* location);

// Fills a combo box with the texts of a recent-value list, newest first.
void MsgwFillRecent(HWND combo, int list);
