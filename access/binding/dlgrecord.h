// The record of an open object dialog, the two sides it works on, and the window messages the
// object dialogs post to one another: what the command engine builds commands from and stores
// replies into. The object dialogs create, change and free the records on the GUI thread
// (OpenDialogList, lock 5); the command engine's threads reach a record through its request.
#pragma once

#include <windows.h>
#include <cstddef>
#include <cstdint>

struct Location;
struct PCFMsgCursor;
struct CSTreeNode;
struct PendingRequest;
struct DialogDefinition; // a saved dialog definition
struct DialogSettings;   // the saved settings of one dialog kind

// The static dialog tables.
struct DialogTemplate;
struct DialogAction;
struct FieldEntry;
struct AttributeDef;
struct ValueEntry;
struct ListColumn;
// The value buffer of one object, laid out by its template.
struct ObjectRecord;
// The growable block of one list reply for one side, and one object in it.
struct ListArea;
struct ListEntry;
struct FilterProgram;

// User window messages of the object dialogs.
constexpr UINT UM_PCF_REPLY = 10002;
constexpr UINT UM_PCF_UPDATE_LIST = 10003; // wParam the side, lParam the new ListArea
constexpr UINT UM_PCF_UPDATE_DIALOG = 10004;
constexpr UINT UM_PCF_SET_TITLE = 10005;  // lParam a heap copy of the extra text
constexpr UINT UM_PCF_SET_STATUS = 10006; // wParam the level, lParam a heap copy
constexpr UINT UM_FIELD_RECHECK = 10007;
constexpr UINT UM_PCF_LEVEL_CHANGED = 10008; // the location's platform/level mask changed
constexpr UINT UM_PCF_SET_TIMES = 10009;     // lParam a heap block of the three refresh-time texts
constexpr UINT UM_PCF_RECALC_SIZES = 11345;
constexpr UINT UM_FILTER_CHANGED = 11346; // lParam the filter's name
constexpr UINT UM_FILTER_SELECT = 11347;
constexpr UINT UM_PCF_SYNC_CLOSED = 11350;
// A detail reply to store on the GUI thread: lParam a PCFPostedReply block the receiver hands
// to PCFStorePostedReply, which frees it.
constexpr UINT UM_PCF_STORE_REPLY = 10010;

// One queue manager side of a dialog.
struct DialogSide {
    DialogSide* next;   // link in the dialog's chain of sides
    Location* location; // null for dialogs that need none
    uint32_t mask[2];   // platform/level mask, low word first
    uint32_t sideFlags; // 0x1 ticked, 0x4 list request under way, 0x8 default action due
    int32_t defaultActionTime;
    uint16_t requestSequence;  // advanced by PCFDoCommand for every request
    uint16_t answeredSequence; // the request whose replies were complete last
    ListColumn* columns;
    int32_t columnsOwned;
    int32_t nextAreaSize;
    int32_t awaiting;
    ListArea* pendingArea;
    ListArea* compareArea;
    ListArea* newArea;
    ListArea* oldArea;
    ListArea* currentArea;
    ListEntry* selectedEntries;
    // For the timer's wait on an outstanding refresh: when it was sent or one of its replies
    // was last seen (seconds since 1970), and whether its silence has been reported. The reply
    // path counts every reply of the side in repliesHeard (atomically: the GUI thread reads
    // it); repliesSeen is the count the timer saw last.
    int32_t refreshHeardTime;
    int32_t silenceReported;
    uint32_t repliesHeard;
    uint32_t repliesSeen;
    // The entries the side's pending list holds when it reached the most one list holds (the
    // objects after them were dropped), else 0; kept by the list storing under lock 5.
    int32_t entriesKept;
    // The area the list update let go, kept for the next request's replies so that a refresh
    // does not take fresh storage; passed by atomic exchange (the GUI thread puts, the reply
    // thread takes).
    ListArea* spareArea;
};

// The record of one open object dialog (the fields the command engine and the shell use;
// the object dialogs' record holds more between them).
struct DialogWords {
    DialogWords* next; // link in OpenDialogList
    uint32_t state;
    uint32_t flags;
    uint32_t statusLevel;
    uint32_t options;
    DialogWords** ownerSlot;
    HWND window;
    int32_t openTime;
    int32_t lastUseTime;
    int32_t statusTime;
    DialogTemplate* templ;
    DialogDefinition* definition;
    DialogSide sideA;
    DialogSide sideB;
    DialogSide* sides;
    void (*closeHandler)(DialogWords* dialog);
    ObjectRecord* record;
    ObjectRecord* callerRecord;
    int32_t refreshInterval;
    HWND listPane;
    HWND fieldsPane;
    HWND dataWindow;
    HWND filterWindow;
    HWND toolbarWindow;
    HWND commandWindow;
    HWND syncDialog;
    HMENU menu;
    DialogSettings* settings;
    int32_t instance;
    // The second flags word: 0x4 automatic export after a list refresh, 0x2000 an object was
    // changed and not yet confirmed.
    uint32_t exportFlags;
    uint32_t displayFlags; // 0x8 fields, 0x10 buttons, 0x20 filter line, 0x8000 refresh when opened
    int32_t objectsReceived;   // objects received for the running request
    FieldEntry* keyField;      // the key field the dialog selects by, or null
    char refreshTimes[3][54];  // the three refresh-time texts
    int32_t compareWaiting[2]; // a compare dialog waits for side A, side B

    // The window side: placement, metrics, layout, child and tool windows.
    int16_t privateFieldCount, privateFieldRows;
    // Two rectangles {x, y, cx, cy}: the first while one monitor was present at start-up, the
    // second while several were.
    int32_t placement[8];
    int32_t fieldsScrollPos;   // the fields pane's first visible row
    int32_t fieldsLineCount;   // rows the fields pane holds
    int16_t fieldsVisibleRows; // rows the layout gave it
    int16_t rowHeight;
    int16_t printCharHeight;
    int16_t borderWidth, borderHeight, vScrollWidth;
    // Natural sizes and the layout's results.
    int16_t buttonRowWidth, buttonBandHeight;
    int16_t fieldsWidth, fieldsHeight;
    int16_t labelWidth, labelChars;
    int16_t countBoxWidth, countBoxLeft, countBoxTop;
    int16_t statusBottom;
    int16_t detailWidth, detailFieldsHeight;
    int32_t refreshCount; // seconds counted towards the next automatic refresh
    int32_t exportType;
    char exportFile[100];
    int32_t exportCounter;
    DialogTemplate* nextTemplate; // the dialog the execute command opens in this one's place
    ObjectRecord* nextRecord;     // its values (a record of nextTemplate); goes with this dialog
    uint32_t nextState;
    uint32_t dataOptions[2];
    HWND ownerWindow;                   // the hidden owner, or the opener's window
    struct BagSplitLayout* splitLayout; // a list dialog's panes (own storage), or null
    HWND activeField;
    HWND focusChild; // the child that had the keyboard focus when the window was last left
    HWND fieldEditors[3];
    HWND fieldsWindow;
    HWND qmListWindow;
    HWND toolTip;
    HWND toolTitle; // the title band whose tip is shown, or null
    HWND filterButton;
    HWND listDialog;
    HWND refreshDialog;
    void* refreshDialogInstance;
    HWND exportDialog;
    void* httpClients;
    struct CaptionTexts* captionTexts; // own storage, or null
    int32_t activeFieldIndex;
    FieldEntry* activeFieldEntry;
    char* filterText;
    FilterProgram* filterProgram;
    // The list state: the list, its columns, titles and status line. The window handles and
    // the font measures are set where the child windows are made and laid out; the counts and
    // widths are kept by the list update and the column sizing; all on the GUI thread.
    HWND listWindow;        // the split list of the list pane (MYSPLITLIST), or null
    HWND listChildren[2];   // its two lists (MYLISTBOX), left and right
    HWND titleChildren[2];  // their two title bands
    HWND statusWindow;      // the status line, a drop-down combo box (control 17)
    HFONT listFont;         // the font the list is measured and drawn with (null: the window's)
    int32_t columnUnit;     // average character width of the dialog font x 3/2
    int32_t charHeight;     // ascent plus descent of the dialog font
    int32_t printCharWidth; // set while printing
    int32_t hScrollHeight;
    int32_t scrollNeeded; // nonzero while the list needs its vertical scroll bar
    int32_t listWidth;    // width of the list window
    int32_t columnsWidth; // total width of the shown columns, 0 when nothing was listed
    int32_t entryCount;   // entries of the active sides (side A of a compare dialog)
    int32_t shownCount;   // shown entries that exist on side A or on both
    int32_t entryCountB;  // entries of side B of a compare dialog
    int32_t shownCountB;  // shown entries that exist on side B or on both
    int32_t listItemHeight;
    int32_t listItemCount;
    int32_t listUpdating;      // a list update runs: nested ones are refused
    int32_t listExtent;        // the horizontal extent last given to the list
    uint32_t lastAlertTime;    // tick count of the last alert sound of the status line
    int32_t replyMatched;      // the last detail reply had an object matching the key fields
    int32_t replyDifferingKey; // the parameter id of the last key that differed, or 0
    // The script-command window's own state (its commands, their entries and output files),
    // kept by the window's code in access/ and freed by its close handler; null otherwise.
    void* scriptWindow;
};

// The clock of the dialogs' tick and of their refresh times, in seconds since 1970 (tests put
// their own in its place). GUI thread.
extern int32_t (*PCFTickClock)();

// The room of a field's display text (PCFFieldText's buffer).
constexpr int PCF_FIELD_TEXT_ROOM = 500;
// The result of the reply stores for a reply whose structures do not fit its message (the list
// area's results also include 1 for storage and 1000 plus the type of an unknown parameter).
constexpr int PCF_REPLY_MALFORMED = 2;

// Bits of DialogWords::state the window layer reads and writes.
enum PCFDialogState : uint32_t {
    DS_AUTO_EXECUTE = 0x1,
    DS_HIDDEN_UNTIL_STATUS = 0x2,
    DS_LAID_OUT = 0x4,
    DS_SHOW_FIELDS = 0x8,
    DS_SHOW_BUTTONS = 0x10,
    DS_SHOW_FILTER = 0x20,
    DS_CLOSING = 0x40,
    DS_REFRESH_OPENED = 0x1000,
    DS_HAS_POSITION = 0x2000,
    DS_HAS_SIZE = 0x4000,
    DS_INITIAL_REFRESH = 0x8000,
    DS_TEMP_STATUS = 0x20000,
    DS_EDITS_CALLER = 0x80000,
    DS_CANCELLED = 0x100000,
    DS_NO_RECORD = 0x200000,
    DS_COMMAND_LINE = 0x400000,
    DS_STALE = 0x800000,
    DS_TITLE_STYLES = 0x0F000000,
    DS_TITLE_AUTO = 0x1000000,
    DS_NO_HIDDEN_OWNER = 0x20000000,
    DS_SPLIT_LIST = 0x40000000,
    DS_PROMPTED = 0x80000000,
};
// Bits of DialogWords::flags.
enum PCFDialogFlags : uint32_t {
    DF_NO_WINDOW = 0x2,
    DF_WEB = 0x80,
    DF_SHOW_TOOLBAR = 0x100,
    DF_QM_LIST_SHOWN = 0x400,
    DF_SEVERAL_QMGRS = 0x800,
    DF_QM_LIST_WIDTH_APPLIED = 0x1000,
    DF_DEFAULT_ACTIONS = 0x4000,
};
// Bits of DialogWords::exportFlags, the second flags word: those the kind's settings keep in
// their second word ("autoexp", "autoexpapp", "autoexpchng", "nosys"), and the engine's own.
enum PCFDialogSecondFlags : uint32_t {
    DX_AUTO_EXPORT = 0x4,
    DX_EXPORT_APPEND = 0x8,
    DX_DEFAULT_DIFFERENCES = 0x10,
    DX_HIDE_SYSTEM = 0x40, // "Hide System Objects": entries named "SYSTEM." are not listed
    DX_SETTINGS = DX_AUTO_EXPORT | DX_EXPORT_APPEND | DX_DEFAULT_DIFFERENCES | DX_HIDE_SYSTEM,
};
// Bits of DialogWords::options.
enum PCFDialogOptions : uint32_t {
    DO_APPLY_ALL = 0x8,
    DO_SEVERAL_QMGRS = 0x80,
    DO_COMPARE_HIGHLIGHT = 0x4000,
    DO_COMPARE_ONLY_DIFFERENT = 0x8000,
    DO_COMPARE_ENTRIES = 0xF0000,
    DO_DEFAULT_DIFFERENCES = 0xF00000,
};
// Side flags.
enum : uint32_t {
    SIDE_TICKED = 0x1,
    SIDE_LIST_REQUEST = 0x4,
    SIDE_DEFAULT_ACTION = 0x8,
};

// The child window ids of a dialog window.
enum : int {
    PCF_ID_LIST = 16,
    PCF_ID_STATUS = 17,
    PCF_ID_FIELDS = 19,
    PCF_ID_FILTER = 22,
    PCF_ID_FILTER_BUTTON = 23,
    PCF_ID_COMMAND = 26,
    PCF_ID_LIST_PANE = 28,
    PCF_ID_FIELDS_PANE = 29,
    PCF_ID_TOOLBAR = 30,
    PCF_ID_DATA = 31,
};
