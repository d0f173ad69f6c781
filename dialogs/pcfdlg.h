// The object dialogs as the command engine and the shell see them: the dialog tables, the
// dialog record, object records, commands built from them and the replies stored into them.
// Declarations only; the object dialogs define everything here.
#pragma once

#include <windows.h>
#include <cstddef>
#include <cstdint>

struct Location;
struct PCFMsgCursor;
struct CSTreeNode;
struct PendingRequest;
struct DialogDefinition; // a saved dialog definition (the shell's)
struct DialogSettings;   // the saved settings of one dialog kind (the shell's)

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
    // When the side's last refresh was sent (seconds since 1970), for the timer's wait on an
    // outstanding refresh; and whether its silence has been reported.
    int32_t refreshSentTime;
    int32_t silenceReported;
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

// Every open object dialog, newest first; changed on the GUI thread under lock 5.
extern DialogWords* OpenDialogList;
// The dialogs whose filter raised an alarm (state bit 0x80). GUI thread.
extern int32_t AlarmDialogCount;
// Raised once per operator action that sends a command.
extern int32_t UserActionCount;

// Table lookups.
DialogTemplate* PCFFindDefByCommand(int32_t command, int listsOnly);
DialogTemplate* PCFFindDefByKey(int32_t listKey);
DialogTemplate* PCFFindDefByTitle(const char* title);
FieldEntry* PCFFindFieldDef(uint32_t maskLow, uint32_t maskHigh, FieldEntry* fieldTable,
                            int32_t parameterId);
ValueEntry* PCFFindValueEntry(ValueEntry* valueTable, int32_t value);
// The text of an entry's value of the parameter, without trailing blanks, into out (size
// bytes); null when the entry has no such text value.
const char* PCFFindFieldText(ListArea* area, int32_t parameterId, ListEntry* entry, char* out,
                             size_t size);
// The number of columns of a column list (up to its zero row); 0 for none.
int PCFColumnCount(const ListColumn* columns);
int PCFMatchFieldName(DialogTemplate* templ, uint32_t maskLow, uint32_t maskHigh, int useDetail,
                      int includeNotApplicable, const char* name, const char* value,
                      int abbreviations, FieldEntry** fieldOut, AttributeDef** attributeOut,
                      ValueEntry** valueOut);
// The keywords of an integer-list parameter's values joined by ',' (at most size bytes).
char* PCFValueListKeywords(const void* integerListParm, AttributeDef* attribute, char* buffer,
                           size_t size);
void* PCFNextParm(void* parameter);

// Records and commands.
void PCFInitDataSizes(DialogTemplate** templates);
void PCFInitAllDataSizes();
void PCFInitData(DialogTemplate* templ, ObjectRecord* record, DialogWords* dialog, int generic,
                 int keep, int keepKeys);
void PCFFreeData(DialogTemplate* templ, ObjectRecord* record, int freeRecord);
int FieldHWNDData(FieldEntry* field, int textLength, DialogWords* dialog, int remember,
                  ObjectRecord* record, int followOn, const char* text, int add);
// The display text of a field in the buffer (PCF_FIELD_TEXT_ROOM bytes, longer texts cut;
// PCFFieldTextEx of pcfrec.h takes a buffer of any size); empty when the field is not set.
constexpr int PCF_FIELD_TEXT_ROOM = 500;
const char* PCFFieldText(FieldEntry* field, ObjectRecord* record, int element, char* buffer);
const char* PCFGetFieldText(int32_t parameterId, DialogWords* dialog, char* buffer);
int PCFBuildCommand(void* message, Location* location, void* requestOptions, uint32_t dialogState,
                    uint32_t dialogOptions, DialogTemplate* templ, ListColumn* columns,
                    DialogAction* action, ObjectRecord* record, int32_t* elementCursor,
                    int32_t* length, char* errorText, char* objectName);
// The size of the message buffer PCFBuildCommand writes into for a template: its command size
// estimate, or 4096 bytes when it has none. A command that would not fit is refused.
int32_t PCFCommandCapacity(const DialogTemplate* templ);
int PCFBuildSelectionCommand(DialogAction* action, DialogWords* dialog, void* message,
                             int32_t* cursor, Location** location, DialogTemplate* templ,
                             int32_t* length, char* name, void* request);
// One command for the whole selection into *message (allocated here); *length its bytes.
int PCFBuildSelectionListCommand(DialogWords* dialog, DialogTemplate* templ, DialogAction* action,
                                 void** message, int32_t* length);
int NextSelectedItem(HWND list, int cursor);
void CheckValidLists(DialogWords* dialog);
int PCFNewFilter(DialogWords* dialog, int flags);
void PCFStoreReplyInt(DialogWords* dialog, int32_t value);

// Replies.
// The result of the reply stores for a reply whose structures do not fit its message (the list
// area's results also include 1 for storage and 1000 plus the type of an unknown parameter).
constexpr int PCF_REPLY_MALFORMED = 2;
int PCFAddToListArea(DialogWords* dialog, DialogSide* side, const void* messageId,
                     const void* reply, int32_t length);
void PCFListComplete(DialogWords* dialog, DialogSide* side);
// Stores a detail reply of length bytes. For a dialog with a window of its own the reply is
// checked, copied and posted to the window (UM_PCF_STORE_REPLY); otherwise it is stored at
// once. 0, or non-zero when the reply is malformed (nothing is stored) or storage ran out.
int PCFDialogReply(DialogWords* dialog, ObjectRecord* record, Location* location,
                   DialogTemplate* templ, const void* reply, int32_t length);
// The window side of UM_PCF_STORE_REPLY: stores the posted reply and frees the block.
void PCFStorePostedReply(DialogWords* dialog, LPARAM block);
// Takes every posted message of the object dialogs still queued for a window that is going
// (UM_PCF_UPDATE_LIST, UM_PCF_SET_TITLE, UM_PCF_SET_STATUS, UM_PCF_SET_TIMES,
// UM_PCF_STORE_REPLY) and frees the blocks they carry.
void PCFDrainPostedMessages(HWND window);
// Rebuilds a list dialog's list from its sides' list areas (GUI thread). mode 0x1 measures for
// printing with printDc, 0x2 returns the first visible line to the top; measure recomputes the
// column widths. The new area (of side) becomes the window's.
int PCFUpdateList(HDC printDc, ListArea* newArea, DialogWords* dialog, uint32_t mode, int measure,
                  DialogSide* side);
// Turns the measured widths of side A's list into the drawn ones (reset the operator's widths,
// print mode, refresh the scroll bars, redraw at once).
void PCFCalculateListSizes(DialogWords* dialog, int reset, int print, int refresh, int redraw);
// Sorts on the title column under x (a title click), or on the column of that index.
void PCFSortList(DialogWords* dialog, int x);
void PCFSortColumn(DialogWords* dialog, int columnIndex);
// Frees every list area of the dialog's sides (the dialog is going; lock 5 held by the caller
// when reply threads may still reach the pending areas).
void PCFFreeListAreas(DialogWords* dialog);
void PCFObjectChanged(Location* location, DialogAction* action, const char* objectName,
                      DialogWords* dialog);
void PCFMarkDialogsStale(int32_t command, Location* location);
void PCFSetDialogTitle(DialogWords* dialog, const char* extra);
void PCFSetStatus(DialogWords* dialog, const char* text, Location* location, uint32_t level);
void PCFShowStatus(DialogWords* dialog, const char* text, Location* location, uint32_t level);

// Dialogs and windows.
DialogWords* PCFCommandDialog(HWND existingWindow, HWND ownerWindow, DialogWords* image,
                              const uint32_t* mask);
// Whether the dialog's refresh (action 1) would build a command from what it holds now, so that
// an opener can issue it at once without the dialog reporting a value it still lacks.
bool PCFRefreshWouldBuild(DialogWords* dialog);
// Whether a dialog made by PCFCommandDialog with a window of its own refreshed as it opened
// (its kind always does, or it was asked to, or its "Initial Refresh" is on): the refresh was
// posted, and runs with the values an opener puts in meanwhile.
bool PCFRefreshesWhenOpened(const DialogWords* dialog);
void PCFListDialog(DialogWords* dialog, DialogAction* action);
void PCFDialogDialog(DialogAction* action, DialogWords* dialog);
void ShowListDialog(void* request);
// The right click in an object dialog (ShowPopupMenu's case of one): on its queue manager list,
// the location popup for the queue manager of the selected line, whose commands then work on
// that location; anywhere else the dialog's own menu. 0 when the window is no object dialog.
int PCFShowDialogPopup(HWND window, POINT screenPoint, HWND clicked);
// The list contents window without a dialog: the default columns of a list kind.
void ShowDefaultListDialog(DialogTemplate* templ);
void PCFPositionButtons(DialogWords* dialog, int relabel);
void PCFSetMenu(DialogWords* dialog);
// A choice of the dialog's message or compare options (its menu id): the dialog's options
// word changes, and with it the defaults of the dialogs opened next, its buttons, check marks
// and menu. The options word has this one owner. GUI thread.
void PCFSetOption(DialogWords* dialog, int id);
void PCFSetWindowsColours(DialogWords* dialog);
// placements: two rectangles {x, y, cx, cy}, the second used while several monitors exist.
void StoreWindowPos(int32_t* placements, int32_t x, int32_t y);
void StoreWindowSize(int32_t* placements, int32_t cx, int32_t cy);

// Whether an action may be issued for the location: its command is within the location's
// authorities and the authorities file has not removed its id. Every command path asks it.
int PCFActionAllowed(Location* location, DialogAction* action);

// Keyboard, timer and defaults.
HWND PCFTabField(HWND dialogWindow, int forward, int positionFlag);
int PCFIssueDefaultAction(HWND dialogWindow, DialogSide* side);
int PCFIssueAction(int key);
void PCFTimerTick();
// The clock of the dialogs' tick and of their refresh times, in seconds since 1970 (tests put
// their own in its place). GUI thread.
extern int32_t (*PCFTickClock)();
int PCFInquireDefaults(Location* location, int restart);
void AddRecentValue(const char* text, int listNumber);
