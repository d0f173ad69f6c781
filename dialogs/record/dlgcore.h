// The decisions of the object dialog windows that need no window: the options word a new dialog
// starts from, natural widths by field type, the bands of a dialog's layout, the monitor rule of
// stored placements, the labels of actions, the options menu and the once-a-second tick. The
// window layer (dlgcreate, dlgproc, dlglayout, dlgchild, dlgtimer) applies them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pcfdlg.h"
#include "pcftables.h"

// The bits of DialogWords' state, flags, second flags and options words and of its sides' flags
// are dlgrecord.h's.
// The flag of a list showing a flashing entry or value (the shell's timer blinks it).
constexpr uint32_t DIALOG_SHOWS_ALARM = 0x200;

// The window messages of the dialog window beside those pcfdlg.h names (UM_INITDLG, posted
// once the window is made, is the program's: shell.h).
constexpr unsigned UM_SPLIT_NOTIFY = 11360;
// The text of line wParam of the list (-1: the column titles), tab-separated, into the buffer
// lParam of PCF_LINE_ROOM bytes; answers the length, or -1 when there is no such line. Lets a
// reader outside the program see what the list paints.
constexpr unsigned UM_PCF_GET_LINE = 11361;
constexpr int PCF_LINE_ROOM = 1024;
// The cells of line wParam as the list draws them, into the buffer lParam of PCF_LINE_ROOM
// bytes: per column of UM_PCF_GET_LINE, tab-separated, "drawn width:text width" in pixels (the
// text measured in the font the rows are drawn with); answers the length, or -1.
constexpr unsigned UM_PCF_GET_CELL_WIDTHS = 11377;
// Item wParam of the menu the dialog shows (the popup it tracks, else its own menu), walked
// depth first, into the buffer lParam of PCF_LINE_ROOM bytes as its line, in the form every
// menu read back takes (MenuItemLine, shell.h); answers the length, or -1 when there is no
// such item (item 0 of its own menu first enables and greys it as it would open now). Lets a
// reader outside the program see the menu as the program built it.
constexpr unsigned UM_PCF_GET_MENU_LINE = 11381;

// The options word a new dialog starts from (0 takes the defaults): a compare template shows
// every kind of entry, any other clears the compare bits; without a default-objects row the
// default-difference bits go.
uint32_t PCFInitialOptions(uint32_t options, uint32_t defaults, uint32_t templateFlags,
                           bool hasDefaultsRow);

// The natural width of a field's value in column units, by field type; wide for entries with the
// wide-enumeration flag, column for a list column (integers take 12 there). -1 for a type that
// has no width rule.
int PCFNaturalWidthUnits(int fieldType, int32_t length, bool wide, bool column);

// The bands of a dialog's layout, from its client size and the shown parts.
struct PCFLayoutInput {
    int width, height;
    int charHeight, columnUnit, borderHeight;
    int buttonBandHeight; // natural, without the border
    bool buttonsShown;
    int toolbarHeight; // 0 when there is no toolbar shown
    bool list, compare;
};
struct PCFLayoutBands {
    int buttonBand;   // B
    int toolbarBand;  // T
    int countWidth;   // K
    int filterRow;    // F
    int statusBottom; // where the buttons stand
    int statusTop;
    int rest; // R, the height left for the panes
};
// False (nothing laid out) when the width or height is 0 or less.
bool PCFComputeBands(const PCFLayoutInput& in, PCFLayoutBands* out);

// A detail dialog's split of the rest between fields, command line and data pane.
struct PCFDetailSplit {
    int fieldsHeight;
    int commandLine;
    int dataHeight;
    int visibleRows;
};
PCFDetailSplit PCFSplitDetail(int rest, int naturalFieldsHeight, bool fieldsShown, bool dataPane,
                              bool commandLine, int filterRow, int borderHeight, int rowHeight);

// The natural window size of a dialog from its natural parts (GetDialogSize): limited to three
// quarters of the work area. A list dialog with its columns is as high as its bands (toolbar,
// status line and buttons), its whole fields pane with the filter row and a useful list
// (listRoom; 0 counts 15 character heights).
struct PCFNaturalSizeInput {
    int buttonRowWidth, buttonBandHeight;
    bool buttonsShown;
    int fieldsWidth, fieldsHeight;
    int vScrollWidth, borderHeight, charHeight;
    int columnsWidth; // the default columns' natural width, 0 for a detail dialog
    bool list, dataPane;
    int workWidth, workHeight;
    int toolbarHeight; // 0 when there is no toolbar shown
    int listRoom;
};
void PCFNaturalSize(const PCFNaturalSizeInput& in, int* width, int* height);

// The height a list dialog's fields pane may take of the panes' rest: the room above a useful
// list (listRoom), and never less than a third of the rest; in whole rows. The natural fields
// height when that fits (the filter row comes on top of what is answered).
int PCFListFieldsHeight(int rest, int fieldsHeight, int filterRow, int listRoom, int rowHeight,
                        int borderHeight);

// The monitor rule of stored placements: which rectangle of a pair is in use, and whether a store
// is allowed now. The count at start and the count now are passed; once they differ no store is
// allowed for the rest of the run (the latch).
struct PCFMonitorRule {
    int startCount;
    bool changed; // latched
};
extern PCFMonitorRule PCFMonitors;                 // GUI thread
int PCFPlacementIndex(const PCFMonitorRule& rule); // 0 or 4
bool PCFPlacementStoreAllowed(PCFMonitorRule* rule, int countNow, bool checking);

// The text an action shows: "?bits:A:B" gives A when the options hold any of the bits, else B;
// the default action "&Refresh" reads "&Refresh All" in a dialog over several queue managers.
// The result is the label itself or a part copied into buffer (size bytes).
const char* PCFActionLabelText(const char* label, uint32_t actionFlags, uint32_t options,
                               char* buffer, size_t size);

// The options menu rows.
struct PCFOptionsRow {
    int32_t id; // -1 for structure rows
    const char* label;
    uint32_t flags;
};
enum : uint32_t {
    OMR_LIST = 0x1,
    OMR_SUBMENU = 0x2,
    OMR_END = 0x4,
    OMR_SEPARATOR = 0x8,
    OMR_NOT_NO_REFRESH = 0x10,
    OMR_NOT_MENU40 = 0x20,
    OMR_NOT_MENU100 = 0x40,
    OMR_COMPARE = 0x80,
    OMR_DEFAULTS = 0x100,
    OMR_NOT_COMPARE = 0x200,
    OMR_NOT_MESSAGES = 0x400,
    OMR_FIELDS = 0x800,
    OMR_SEVERAL = 0x1000,
};
constexpr int PCF_OPTIONS_ROWS = 37;
extern const PCFOptionsRow PCFOptionsMenuRows[PCF_OPTIONS_ROWS];
// Whether a row's conditions let it into a dialog of the template (structure rows always).
bool PCFOptionsRowApplies(uint32_t rowFlags, uint32_t templateFlags, bool list, bool hasDefaultsRow,
                          const char* title);

// The once-a-second tick of one dialog: what is due now.
enum PCFTickAction : uint32_t {
    TICK_CLEAR_STATUS = 0x1,
    TICK_REFRESH = 0x2,       // post the refresh
    TICK_STALE_REFRESH = 0x4, // the same, for a stale mark
    TICK_DEFAULT_ACTIONS = 0x8,
    TICK_SHOW_NO_RESPONSE = 0x10, // a hidden dialog: show it with the text
    TICK_SILENT_SERVER = 0x20,    // a refresh went unanswered too long: report it, drop it
};
// A refresh that has heard nothing for this long (since it was sent or since its last reply)
// is reported and dropped.
constexpr int32_t PCF_NO_RESPONSE_SECONDS = 5;
constexpr const char* PCF_NO_RESPONSE_TEXT = "No response from Command Server";
// True when the side's last refresh has not been answered completely.
bool PCFSideAwaitsRefresh(const DialogSide* side);
// Decides the tick of a dialog at time now (seconds) and advances its refresh count. A due
// refresh of a dialog that still waits for its last one is held back (the count starts again),
// and a wait that has heard no reply for PCF_NO_RESPONSE_SECONDS is reported once; a hidden
// dialog is shown once no reply has come for longer than that.
uint32_t PCFPlanTick(DialogWords* dialog, int32_t now);

// The "Auto Refresh Rate" scroll bar: the interval after a scroll code (SB_LINELEFT and
// SB_LINERIGHT one second, SB_PAGELEFT and SB_PAGERIGHT ten, SB_THUMBPOSITION and SB_THUMBTRACK
// the thumb's position), always within 0 to 12 hours.
constexpr int32_t PCF_REFRESH_MAXIMUM = 43200;
int32_t PCFRefreshRateStep(int32_t interval, int code, int thumb);

// The options word after a menu choice of the message and compare options (PCFSetOption): the
// new word, and in *group the bits the choice touches (a new dialog starts from them). ctrl
// combines the compare entry kinds instead of choosing one; list tells the list form of the
// differences from the default object from the detail form. Any other id changes nothing.
uint32_t PCFOptionChange(uint32_t options, int id, bool ctrl, bool list, uint32_t* group);
// The menu ids whose check marks show the options word, and whether each is checked.
extern const int PCFOptionMenuIds[];
extern const int PCFOptionMenuIdCount;
bool PCFOptionChecked(uint32_t options, int id, bool list);

// The command a double click on a list entry sends: 782 (browse) in the queue list when browsing
// is chosen (Alt inverts the preference) and the entry can be browsed, 691 ("S&witch") in the
// saved definitions' list by its own preference (Alt inverts it), otherwise 517 ("&Open...").
int PCFDoubleClickCommand(const char* templateTitle, bool browsePreferred, bool browsable,
                          bool switchPreferred, bool alt);

// "&Prev" and "&Next" of a message's detail: the next position, or -1 when "&Prev" is at 0.
int32_t PCFStepPosition(int32_t position, bool previous);
