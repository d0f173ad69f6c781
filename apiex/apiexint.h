// What the exerciser's files share: the control ids of its pages, the window's record and the
// request passed between the window and its worker, and the operations one part calls in
// another. Private to the exerciser.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "apiexcore.h"
#include "cslist.h"
#include "jxapi.h"
#include "winutil.h"

struct DDInstance;
struct DDFieldDef;
struct DDField;

// ---------------------------------------------------------------------------------------------
// Window messages of class "APIEX" (private to the class)

constexpr UINT UM_APIEX_SETUP = 6024;     // posted by ApiExCreateWindow
constexpr UINT UM_APIEX_RESULT = 6025;    // wParam the finished ApiExRequest
constexpr UINT UM_APIEX_RECHECK = 6032;   // wParam, lParam those of the WM_COMMAND behind it
constexpr UINT UM_APIEX_WORKER = 6033;    // a step of the worker on the window: wParam the step
constexpr UINT UM_APIEX_SETBUFFER = 6025; // to the buffer view: wParam the buffer, lParam length
// To the buffer view: the text of line wParam into lParam (APIEX_LINE_ROOM bytes); the answer is
// its length, or -1 past the last line; line -1 is where the view stands (its first shown
// line, its lines and the lines visible, in decimal). The object dialogs' lists answer the
// same message.
constexpr UINT UM_APIEX_GETLINE = 11361;
constexpr int APIEX_LINE_ROOM = 1024;

// The worker's steps on its window (UM_APIEX_WORKER), posted in order with its results and
// carried out by the GUI thread; the Issue buttons are enabled again as the result is taken.
// That a call began is not posted: the worker notes it in the record (ApiExState::begun), and
// the window looks at it while calls are outstanding.
enum ApiExWorkerStep : WPARAM {
    AXW_SHOW_WAITING = 2, // the message line after state bit 1 changed; a get that waits shows
                          // as running at once
};

// The call the worker began last (under ApiExState::postGuard): its number (1 up, in the
// order the window queued the calls), its verb and when it began (GetTickCount).
struct ApiExBegun {
    uint32_t number;
    int32_t verb;
    DWORD tick;
};

// State bits.
constexpr LONG APIEX_WAITING = 1; // a get with wait is being issued

// ---------------------------------------------------------------------------------------------
// Control ids

enum ApiExControlId : int {
    AXC_MESSAGE = 150,
    AXC_ADVANCED = 151,
    AXC_HEX_BUFFER = 152,
    AXC_CONN_QMNAME = 1116,
    AXC_CONN_HANDLE = 1118,
    AXC_CLOSE_OBJECT = 1109,
    AXC_CLOSE_OPTIONS_LIST = 1110,
    AXC_CLOSE_OPTIONS = 1111,
    AXC_GET_OBJECT = 1123,
    AXC_GET_LENGTH = 1124,
    AXC_BUFFER_VIEW = 1125,
    AXC_GET_DATA_LENGTH = 1126,
    AXC_OPEN_OPTIONS_LIST = 1129,
    AXC_OPEN_OPTIONS = 1130,
    AXC_OPEN_OBJECT = 1131,
    AXC_PUT_OBJECT = 1234,
    AXC_PUT_LENGTH = 1235,
    AXC_PUT_BUFFER = 1236,
    AXC_INQ_OBJECT = 1266,
    AXC_INQ_SELECTORS = 1268,
    AXC_INQ_COUNT = 1269,
    AXC_INQ_INTS = 1271,
    AXC_INQ_INT_COUNT = 1272,
    AXC_INQ_CHARS = 1274,
    AXC_INQ_CHAR_LENGTH = 1275,
    AXC_PUT1_LENGTH = 1278,
    AXC_PUT1_BUFFER = 1279,
    AXC_SUB_OBJECT = 1282,
    AXC_SUB_OBJECT_LABEL = 1283,
    AXC_SUB_OBJECT_OUT = 1284,
    AXC_SUB_OBJECT_OUT_LABEL = 1285,
    AXC_SUB_HANDLE = 1286,
    AXC_SUBRQ_HANDLE = 1325,
    AXC_SUBRQ_ACTION = 1326,
    AXC_VERB_TABS = 1338,
    AXC_NEW_INSTANCE = 5000,
};
constexpr int APIEX_MENU = 5002;

// The connection handle fields, one per page that names a connection, 1032 to 1042.
constexpr int AXC_CONN_FIELD_FIRST = 1032, AXC_CONN_FIELD_LAST = 1042;

// ---------------------------------------------------------------------------------------------
// Verbs and pages

enum ApiExVerb : int32_t {
    APIEX_NONE = 0,
    APIEX_END = 153,
    APIEX_BACK = 1000,
    APIEX_CLOSE = 1003,
    APIEX_CMIT = 1004,
    APIEX_CONN = 1005,
    APIEX_DISC = 1006,
    APIEX_GET = 1007,
    APIEX_INQ = 1008,
    APIEX_OPEN = 1009,
    APIEX_PUT = 1010,
    APIEX_PUT1 = 1011,
    APIEX_SUB = 1012,
    APIEX_SUBRQ = 1013,
};
constexpr int APIEX_ISSUE_FIRST = 1000, APIEX_ISSUE_LAST = 1013;

// One page of the verb tabs, in the tabs' order: its verb (the Issue button's id), its name,
// its two result fields, the connection handle field it names, and its page table.
struct ApiExPage {
    ApiExVerb verb;
    const char* name;
    int ccField, reasonField;
    int connectionField; // 0: the page names no connection
    DDFieldDef* page;
};
constexpr int APIEX_PAGES = 12;
extern const ApiExPage ApiExPageTable[APIEX_PAGES];
// The dynamic dialog definition of an exerciser window.
extern DDFieldDef ApiExPages[];
// The page of a verb, or of its page table; null when there is none.
const ApiExPage* ApiExPageOf(int32_t verb);
const ApiExPage* ApiExPageOfTable(const DDFieldDef* page);

// ---------------------------------------------------------------------------------------------
// The request passed from the window to its worker and back

struct ApiExBackBlock { // BACK and CMIT
    JXHCONN hconn;
    JXLONG cc, reason;
};
struct ApiExCloseBlock {
    JXHCONN hconn;
    JXHOBJ hobj; // the middleware may reset it
    JXHOBJ hobjIssued;
    JXLONG options;
    JXLONG cc, reason;
};
struct ApiExConnBlock {
    char qmName[APIEX_NAME_ROOM];
    JXHCONN hconn; // -1 before the call
    JXLONG cc, reason;
    JXLONG platform; // from the inquiry after the connect
};
struct ApiExDiscBlock {
    JXHCONN hconn; // the middleware resets it
    JXHCONN hconnIssued;
    JXLONG cc, reason;
};
struct ApiExGetBlock {
    JXHCONN hconn;
    JXHOBJ hobj;
    JXMD md;
    JXGMO gmo;
    JXLONG bufferLength;
    void* buffer; // allocated by the worker
    JXLONG dataLength;
    JXLONG cc, reason;
};
struct ApiExInqBlock {
    JXHCONN hconn;
    JXHOBJ hobj;
    JXLONG selectorCount;
    JXLONG* selectors; // at least the typed count (zeros after the chosen rows), or null
    JXLONG selectorRoom;
    JXLONG intCount;
    JXLONG* ints; // allocated by the worker
    JXLONG charLength;
    char* chars; // allocated by the worker
    JXLONG cc, reason;
};
struct ApiExOpenBlock {
    JXHCONN hconn;
    char nameIssued[APIEX_NAME_ROOM];
    JXOD od;
    JXLONG options;
    JXHOBJ hobj; // -1 before the call
    JXLONG cc, reason;
};
struct ApiExPutBlock {
    JXHCONN hconn;
    JXHOBJ hobj;
    JXMD md;
    JXPMO pmo;
    JXLONG bufferLength;
    void* buffer;
    JXLONG cc, reason;
};
struct ApiExPut1Block {
    JXHCONN hconn;
    JXOD od;
    JXMD md;
    JXPMO pmo;
    JXLONG bufferLength;
    void* buffer;
    JXLONG cc, reason;
};
struct ApiExSubBlock {
    JXHCONN hconn;
    JXSD sd;
    JXHOBJ hobj; // in: the destination queue; out: the managed queue
    JXHOBJ hsub;
    JXLONG cc, reason;
};
struct ApiExSubrqBlock {
    JXHCONN hconn;
    JXHOBJ hsub;
    JXLONG action;
    JXSRO sro;
    JXLONG cc, reason;
};

// Request flags.
constexpr uint32_t AXR_NO_STORAGE = 0x1; // a block the call needed could not be had: no call

struct ApiExRequest {
    int32_t verb; // ApiExVerb: the Issue button's id
    uint32_t flags;
    uint32_t call; // the call's number (ApiExBegun), set by the worker
    union {
        ApiExBackBlock back; // BACK, CMIT
        ApiExCloseBlock close;
        ApiExConnBlock conn;
        ApiExDiscBlock disc;
        ApiExGetBlock get;
        ApiExInqBlock inq;
        ApiExOpenBlock open;
        ApiExPutBlock put;
        ApiExPut1Block put1;
        ApiExSubBlock sub;
        ApiExSubrqBlock subrq;
    };
};

// The completion code and reason of a request's block.
JXLONG* ApiExRequestCc(ApiExRequest* request);
JXLONG* ApiExRequestReason(ApiExRequest* request);
// Frees the blocks a request carries (the get buffer too unless keepBuffer), not the request.
void ApiExFreeRequestBlocks(ApiExRequest* request, bool keepBuffer);

// ---------------------------------------------------------------------------------------------
// The worker's request queue: first in, first out; the window puts, the worker takes. A put
// wakes the worker through a condition variable, not a semaphore: both stay in the process,
// where a semaphore's release and wait each cost a round trip to the system (one of each for
// every call).
struct ApiExQueued {
    ApiExQueued* newer;
    ApiExRequest request;
};
struct ApiExQueue {
    CRITICAL_SECTION guard; // every put and take
    CONDITION_VARIABLE ready;
    ApiExQueued* oldest;
    ApiExQueued* newest;
    int count;
};
constexpr int APIEX_QUEUE_MAX = 1000;

void ApiExQueueInit(ApiExQueue* queue);
// Queues a copy of the request, which then owns its blocks: 0, or -1 when storage is
// exhausted or APIEX_QUEUE_MAX requests wait (nothing is queued then).
int ApiExQueuePut(ApiExQueue* queue, const ApiExRequest* request);
// Waits up to timeoutMs for the oldest request: CS_SEMQUEUE_TAKEN or CS_SEMQUEUE_TIMEOUT.
int ApiExQueueTake(ApiExQueue* queue, DWORD timeoutMs, ApiExRequest* request);
// Frees the requests still queued with their blocks.
void ApiExQueueTerm(ApiExQueue* queue);

// ---------------------------------------------------------------------------------------------
// The window's record

// The buffer view's part of the record (GUI thread).
struct ApiExBufferState {
    ScrollState scroll;
    int32_t topLine, lastLine;
    int32_t lineCounter;
    HDC dc; // during a paint
    int lineHeight;
    int clientWidth, clientHeight;
    uint8_t* buffer; // owned by the view
    int32_t length;
    JXMD md; // the descriptor the buffer came with
};

// What a list or combo box holds: a digest of its entries and their count.
struct ApiExBoxFill {
    int id; // 0: the entry is free
    uint32_t digest;
    int count;
    // Set when a value table's offer filled it: the table, filter and whether all were offered.
    bool offered;
    int table;
    uint32_t filter;
    bool offerAll;
};
constexpr int APIEX_BOX_FILLS = 64;
// What an option list shows: the filter it was filled with and the word it shows.
struct ApiExOptionShown {
    int listId; // 0: the entry is free
    uint32_t filter;
    bool offerAll;
    uint32_t word;
};
constexpr int APIEX_OPTION_LISTS = 16;
// The values of an option list's entries as read from their names, for the fill they were
// read from (its digest and count): selecting a word then reads no entry's text.
constexpr int APIEX_LIST_VALUES = 64;
struct ApiExListValues {
    int listId; // 0: the entry is free
    int table;
    uint32_t digest;
    int count;
    int32_t values[APIEX_LIST_VALUES];
    bool known[APIEX_LIST_VALUES];
};

// One connection the worker made, with the entry points it went through (worker thread).
struct ApiExWorkerConnection {
    JXHCONN hconn;
    JXApiTable* api;
};
constexpr int APIEX_WORKER_CONNECTIONS = 64;

struct ApiExState {
    ApiExState* next;     // the next older window's record; GUI thread
    ApiExState* previous; // the next newer one
    HWND window;
    DDInstance* dialog; // null once the window closes; GUI thread
    ApiExQueue* queue;
    volatile LONG stateBits; // APIEX_WAITING: written by the worker, read by the GUI thread
    ApiExConnection connections[APIEX_CONNECTIONS]; // GUI thread
    int32_t width, height;
    int32_t x, y;
    ApiExBufferState view;
    HWND bufferWindow;
    HFONT bufferFont; // made at the view's first paint, deleted with the window (GUI thread)

    // The record lives while either holds it: the window (until WM_NCDESTROY) and the worker
    // (until it ends). Changed by atomic steps only.
    volatile LONG holders;
    // Whether the window may still take results: cleared under postGuard when the window goes,
    // so that a result is either posted before that (and taken from the queue then) or freed.
    CRITICAL_SECTION postGuard;
    volatile LONG windowOpen;
    bool endQueued; // GUI thread
    // The option word field last written by the program and its text (GUI thread): an update
    // of that field showing that text is the program's own.
    int writtenHexId;
    char writtenHexText[16];
    // The pages shown (GUI thread), by page index.
    bool pageShown[APIEX_PAGES];
    // The Issue buttons (GUI thread): the calls queued and answered (by number), the call
    // shown as running, the buttons a full table blocks, and the verb whose page shows. Only
    // the shown page's button follows the calls; the others show only whether they are blocked
    // (a page's button is set again when the page is selected). A call shows as running only
    // once it outlasts a moment or waits: the window looks at the call begun last with a timer
    // that runs while calls are outstanding.
    uint32_t callsQueued;
    uint32_t callsAnswered;
    uint32_t callShownRunning;
    bool startTimer;
    ApiExBegun begun; // written by the worker, both under postGuard
    uint32_t resultsShown; // results taken, for whoever waits on one (GUI thread)
    bool issueBlocked[APIEX_PAGES];
    int32_t issueVerb;
    // The dialog's field records by control id (GUI thread; null while there is no dialog).
    DDField** fieldIndex;
    int fieldIndexSize;
    // What the list and combo boxes were last filled with, and what each option list last
    // showed (GUI thread): a refresh after every call changes only what differs.
    ApiExBoxFill boxes[APIEX_BOX_FILLS];
    ApiExOptionShown optionsShown[APIEX_OPTION_LISTS];
    ApiExListValues listValues[APIEX_OPTION_LISTS];

    // The worker's own (worker thread): the table of its most recent connect and the
    // connections it made.
    JXApiTable* api;
    ApiExWorkerConnection made[APIEX_WORKER_CONNECTIONS];
    int madeCount;
};

LRESULT CALLBACK ApiExWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The Issue buttons: a full table blocks a verb's button until a call is answered (blocked
// false unblocks at once); the selected page's button follows the calls running.
void ApiExBlockIssue(ApiExState* state, int32_t verb, bool blocked);
void ApiExIssueFollowsPage(ApiExState* state);
// The open windows, newest first (GUI thread).
extern ApiExState* ApiExWindowList;
ApiExState* ApiExStateOf(HWND window);
// Drops one holder of the record; the last frees it.
void ApiExRelease(ApiExState* state);

// ---------------------------------------------------------------------------------------------
// The worker (apiexworker.cpp)

DWORD WINAPI ApiExWorkerThread(LPVOID state);
// Issues one request through the worker's tables (the worker's step 6); state may be null for
// a call without a window.
void ApiExIssue(ApiExState* state, ApiExRequest* request);

// ---------------------------------------------------------------------------------------------
// Connect and name lists (apiexconnect.cpp)

// The tables the exerciser loads itself, shared by every window; filled once.
extern JXApiTable ApiExServerApi;
extern JXApiTable ApiExClientApi;
void ApiExConnect(const char* qmName, JXApiTable** api, JXLONG* cc, JXHCONN* hconn,
                  JXLONG* reason);
void ApiExInquireQmgrName(JXHCONN hconn, char* qmName, JXLONG* platform, JXApiTable* api);
void ApiExForEachLocation(void (*callback)(const char* qmName, void* context), void* context);
void ApiExFillNames(ApiExState* state, int qmField, int nameField, int32_t objectType,
                    int connectionField);
// The reactions of the name combo boxes: true when the control is one.
bool ApiExNameCommand(ApiExState* state, int id, int code);
int ApiExOpenObject(const char* objectName, const char* qmName, struct Location* location,
                    int32_t objectType);

// ---------------------------------------------------------------------------------------------
// Field access (apiexfields.cpp)

// A field's record and window by its control id (null when the dialog has none), from the
// index the set-up makes of the dialog's fields.
DDField* ApiExRecord(ApiExState* state, int id);
HWND ApiExField(ApiExState* state, int id);
void ApiExIndexFields(ApiExState* state);
void ApiExForgetFields(ApiExState* state);
bool ApiExChecked(ApiExState* state, int id);
// The text of a field, and a field's text as a number with base prefix.
int ApiExGetText(ApiExState* state, int id, char* buffer, int size);
// The object type whose name a type field shows (0 for a name of none).
int32_t ApiExNamedType(ApiExState* state, int typeField);
void ApiExSetText(ApiExState* state, int id, const char* text);
void ApiExSetHex32(ApiExState* state, int id, uint32_t value);
void ApiExShowReason(ApiExState* state, int32_t reason, int id);
void ApiExSetUnsigned(ApiExState* state, int id, uint32_t value);
uint32_t ApiExGetHandle(ApiExState* state, int id);
// Writes an option word to its field as "0x%8.8X", remembered as the program's own text.
void ApiExWriteOptionWord(ApiExState* state, int hexId, uint32_t word);
bool ApiExAdvanced(ApiExState* state);
// Makes an edit field editable or read-only, with the matching colours.
void ApiExSetEditable(ApiExState* state, int id, bool editable);
void ApiExEnable(ApiExState* state, int id, bool enabled);
void ApiExShowField(ApiExState* state, int id, bool shown);
// The structure transfer's access to the window's fields.
ApiExFieldIo& ApiExIo(ApiExState* state);

// The value tables on list and combo boxes.
void ApiValFillList(int table, ApiExState* state, int listId, uint32_t filter, bool offerAll);
void ApiValSelectList(int listId, ApiExState* state, uint32_t word, int table);
uint32_t ApiValGetMask(ApiExState* state, int listId, int table);
void ApiValFillCombo(int table, int comboId, ApiExState* state, uint32_t filter, int32_t value,
                     bool offerAll);
void ApiValFillSelectors(int32_t objectType, ApiExState* state, bool offerAll);
// The selector rows chosen in the selector list, in list order (a new block the caller frees;
// null when none is chosen).
ApiValSelectorRow* ApiValGetSelectors(ApiExState* state, int* count);
// Fills a list or combo box with texts unless it holds them already, and selects one (-1:
// none). Combo boxes keep their edit text only when select is -2.
void ApiExFillBox(ApiExState* state, int id, const char* const* texts, int count, int select);

// ---------------------------------------------------------------------------------------------
// Options (apiexoptions.cpp)

void ApiExShowOptions(ApiExState* state, int listId, uint32_t filter, bool offerAll, bool check);
void ApiExOptionsChanged(ApiExState* state, int listId, bool check);
void ApiExCheckOptions(ApiExState* state, int table, uint32_t word, int listId);
void ApiExFilterOptions(ApiExState* state, int listId);
void ApiExShowWaiting(ApiExState* state);
// A typed option word selects its entries; true when the field is an option word.
bool ApiExOptionWordEdited(ApiExState* state, int hexId);
// The page's main option list runs its checks once more when the page is selected.
void ApiExPageSelected(ApiExState* state);
// The type-dependent editability of a page's object descriptor (offset 0 or 4014).
void ApiExObjectTypeEditability(ApiExState* state, int offset);

// ---------------------------------------------------------------------------------------------
// Results and handle lists (apiexresults.cpp)

void ApiExShowResult(ApiExState* state, ApiExRequest* request);
void ApiExFillConnections(ApiExState* state, bool afterConnect, bool afterDisconnect);
void ApiExFillObjects(ApiExState* state, int connectionField, int objectField, JXHOBJ select,
                      uint32_t accessFilter);
void ApiExFillAllObjects(ApiExState* state, JXHOBJ select);
// The object the object field names within the connection the connection field names.
ApiExObject* ApiExFindObject(ApiExState* state, int connectionField, int objectField);
ApiExConnection* ApiExFindConnectionOf(ApiExState* state, int connectionField);

// ---------------------------------------------------------------------------------------------
// Pages and refresh (apiexrefresh.cpp)

void ApiExRefreshFields(ApiExState* state, bool setDefaults, int32_t verb);
// The refresh after a put or get that left the handle tables as they were.
void ApiExRefreshAfterTransfer(ApiExState* state, int32_t verb);
// The window's WM_COMMAND reactions other than the Issue buttons, and UM_APIEX_RECHECK.
void ApiExCommand(ApiExState* state, int id, int code, HWND control);
void ApiExRecheck(ApiExState* state, int id);
// Reads a page's fields into a zero-filled request: 0, or -1 when storage ran out.
int ApiExGatherRequest(ApiExState* state, int32_t verb, ApiExRequest* request);

// ---------------------------------------------------------------------------------------------
// Buffer view, fonts and colours (apiexbuffer.cpp)

constexpr const char* APIEX_BUFFER_CLASS = "APIEXGB";
LRESULT CALLBACK ApiExBufferWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
HFONT ApiExBufferFont();
void ApiExSetColours(ApiExState* state);
// A field's colours again after its editability changed.
void ApiExRecolourField(ApiExState* state, int id);
HBRUSH ApiExWindowBrush();
// The exerciser font (the program's dialog font), or null (GUI thread).
HFONT ApiExFont();
// Formats the view's buffer line by line: the formatter's options, the line callback and its
// context. Returns the formatter's last result.
int ApiExFormatBuffer(ApiExBufferState* view, bool hex, uint32_t options,
                      int (*callback)(void* user, struct FAPLineInfo* info, const char* text,
                                      int length),
                      void* user);
void ApiExCountLines(ApiExBufferState* view, HWND window, bool hex);
