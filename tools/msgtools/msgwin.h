// What the message tool windows share: reading a required field, choosing a message file, the
// status line and its texts from the put thread, the window's making, placing and remembered
// size, the recent values of the combo boxes, and the location a posted message names. GUI
// thread only.
#pragma once

#include <windows.h>
#include <cstddef>
#include <cstdint>

#include "dyndlg.h"

struct Location;

// The status line of every message tool window.
constexpr int MSGW_STATUS = 103;

// The rows the tool windows' tables share: a label before its fields in a row group, a check
// box, a button of the bottom row, the status line, the gap before the bottom row and between
// its buttons, and the end of a table.
constexpr uint32_t MsgwLabel = STATIC | DDF_ROWGROUP | DDF_NEWLINE | DDF_SIZEGROUP1 | DDF_NOGROW;
constexpr uint32_t MsgwCheck = CHECKBOX | DDF_NOGROW;
constexpr uint32_t MsgwButton = BUTTON | DDF_NOGROW | DDF_SIZEGROUP2 | DDF_SIZEGROUP_DIALOG;
#define MSGW_ROW(type, id, text)                                                                   \
    { type, id, text, 0, nullptr, 0, 0, 0, 0, 0 }
#define MSGW_ROWW(type, id, text, width)                                                           \
    { type, id, text, width, nullptr, 0, 0, 0, 0, 0 }
#define MSGW_STATUS_ROW                                                                            \
    { EDIT | DDF_NEWLINE | DDF_FILL, MSGW_STATUS, "", 40, nullptr, ES_READONLY | ES_AUTOHSCROLL, \
      0, 0, 0, 0 }
#define MSGW_BOTTOM_ROW                                                                            \
    { SPACER | DDF_NEWLINE, 0, nullptr, 0, nullptr, 0, 0, 0, 0, -1 }
#define MSGW_GAP                                                                                   \
    { SPACER | DDF_NOGROW, 0, nullptr, 0, nullptr, 0, -6, 0, -6, -1 }
#define MSGW_END                                                                                   \
    { 0, 0, nullptr, 0, nullptr, 0, 0, 0, 0, 0 }
// The button beside a file name field that opens the file chooser: a picture button as wide
// as it is high (MsgwGiveFilePicture gives it the picture), named "Choose File".
#define MSGW_FILE_BUTTON(id)                                                                       \
    { BUTTON | DDF_NOGROW | DDF_ENDGROUP, id, "Choose File", 0, nullptr, BS_ICON, -26, 0, -26, 0 }
// The message text of the put and publish windows: its label and a field four lines high.
#define MSGW_MESSAGE_ROWS(id)                                                                      \
    MSGW_ROW(STATIC | DDF_NEWLINE | DDF_NOGROW, 0, "Message"),                                  \
        {MULTIEDIT | DDF_NEWLINE | DDF_FILL, id, "", 40, nullptr,                                  \
         WS_VSCROLL | ES_AUTOVSCROLL | ES_WANTRETURN, 0, 4, 0, 0}

// A tool window made from a table: how its procedure (MsgwToolProc) serves it.
struct MsgwToolKind {
    // WM_INITDIALOG: the window's state (a CSGetMem block, kept as its user data), made from
    // the creation block; null leaves the window without one.
    void* (*init)(HWND window, DDInstance* instance, LPARAM creation);
    // WM_COMMAND of a control: its id and notification code.
    void (*command)(HWND window, void* state, int id, int code);
    // After UM_STATUS_TEXT was shown (or null).
    void (*statusShown)(void* state);
    // WM_DESTROY, before the state is freed (or null).
    void (*destroyed)(HWND window, void* state);
    SIZE* size; // the size the window of its kind had last
};
// The procedure of such a window: the kind's steps around MsgwToolMessage.
LRESULT MsgwToolProc(const MsgwToolKind& kind, HWND window, UINT message, WPARAM wp, LPARAM lp);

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

// The button that opens the file chooser shows the program's file picture; its text stays
// its name (read by screen readers and shown as the button's tooltip).
void MsgwGiveFilePicture(HWND window, DDInstance* instance, int id);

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

// The typed message of the put and publish windows: the fields preset for the location (the
// target queue manager, length -1, count 1 and a test message).
void MsgwMessageDefaults(DDInstance* instance, const Location* location, int qmId, int lengthId,
                         int countId, int messageId);
// Reads "Message Length" and "Message Count" by their rules; false with the refusal shown
// (and the focus on the field) when the length is beyond limit.
bool MsgwLengthAndCount(DDInstance* instance, int lengthId, int countId, int32_t limit,
                        int32_t* length, int32_t* count);
// The typed text's length, or false with the refusal shown when the whole of it (length -1) is
// beyond limit.
bool MsgwTextLength(DDInstance* instance, int messageId, int32_t length, int32_t limit,
                    size_t* textLength);
// The status line after a request could not be queued to the put thread.
void MsgwQueueFailed(DDInstance* instance, const char* qm, const char* queue, int reason);

// The location of a posted message, when it is one of LocationTree's and not on its way out;
// else null.
Location* MsgwListedLocation(const void* location);

// The location of a tool window while it is still one of LocationTree's; else null, with
// "The location of this window no longer exists" in the status line.
Location* MsgwWindowLocation(DDInstance* instance, const void* location);

// Fills a combo box with the texts of a recent-value list, newest first.
void MsgwFillRecent(HWND combo, int list);
