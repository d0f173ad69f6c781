// The network verification's own parts, shared by its files: the levels of the result lines,
// the problem rules, the compiled search, the picture's snapshot, the result an analysis posts
// and the network window's record. netanal.h holds what the rest of the program sees.
#pragma once

#include <windows.h>
#include <cstddef>
#include <cstdint>

#include "bagsplit.h"
#include "cnt.h"
#include "location.h"
#include "netanal.h"
#include "netcache.h"
#include "winutil.h"

// ---------------------------------------------------------------------------------------------
// Result lines

// The level of a result line: the levels pane shows a line only when all its bits are chosen.
enum NetworkLevel : uint32_t {
    NL_QMGR = 0x1,
    NL_TYPES = 0x2,
    NL_QUEUES = 0x4,
    NL_CHANNELS = 0x8,
    NL_PARTNERS = 0x10,
    NL_RESOLVES = 0x20,
    NL_REMOTE = 0x40,
    NL_XMITQ = 0x80,
    NL_ROUTE = 0x100,
    NL_RESOLVED_FROM = 0x200,
    NL_PROBLEMS = 0x400,
    NL_NAMELISTS = 0x800,
    NL_PROCESSES = 0x1000,
    NL_QM_CLUSTERS = 0x2000,
    NL_NET_CLUSTERS = 0x4000,
    NL_CLIENT_CHANNELS = 0x8000,
    NL_TOPICS = 0x10000,
};

// One row of the levels pane: its text, its bits and the row it is shown under (-1 the top).
struct NetLevelRow {
    const char* text;
    uint32_t bits;
    int parent;
};
constexpr int NET_LEVEL_ROWS = 17;
extern const NetLevelRow NetLevelTable[NET_LEVEL_ROWS];

// The line flag of the location lines and of every heading.
constexpr uint16_t NET_LINE_HEADING = CNT_LINE_HEADING;

// What an object's icon field shows (value2 of the field, with the queue manager name's length
// in the bits above): the key of the object is resolved when the operator clicks it.
enum NetObjectKind : uint8_t {
    NOK_LOCATION = 1,
    NOK_QUEUE = 2,
    NOK_CHANNEL = 3,
    NOK_CLIENT_CHANNEL = 4,
    NOK_NAMELIST = 5,
    NOK_PROCESS = 6,
    NOK_TOPIC = 7,
    NOK_STATUS = 8, // the information state of a location
};
// Flags of the icon field beside the kind.
constexpr uint32_t NOF_CLUSTER_QUEUE = 0x100;   // a cluster queue instance
constexpr uint32_t NOF_CLUSTER_CHANNEL = 0x200; // a channel learnt from the cluster
inline uint32_t NetIconInfo(NetObjectKind kind, uint32_t flags, size_t qmNameLength) {
    return static_cast<uint32_t>(kind) | flags | (static_cast<uint32_t>(qmNameLength) << 16);
}
inline NetObjectKind NetIconKind(uint32_t info) {
    return static_cast<NetObjectKind>(info & 0xFF);
}
inline size_t NetIconQmLength(uint32_t info) {
    return info >> 16;
}

// The cell routines of the result lines (netcells.cpp). Each draws its picture and opens what
// its object names when clicked; the object is found by its key then, never kept.
int NetObjectIconProc(HWND list, UINT code, CntField* field, CntControl* control);
int QMStatusIconProc(HWND list, UINT code, CntField* field, CntControl* control);
int VerifyKindIconProc(HWND list, UINT code, CntField* field, CntControl* control);
int VerifyTypeIconProc(HWND list, UINT code, CntField* field, CntControl* control);
int VerifyStateIconProc(HWND list, UINT code, CntField* field, CntControl* control);
int VerifyAltIconProc(HWND list, UINT code, CntField* field, CntControl* control);
int VerifyFixedIconProc(HWND list, UINT code, CntField* field, CntControl* control);
int ProblemIconProc(HWND list, UINT code, CntField* field, CntControl* control);
// The view image of an object, as the icon field keeps it.
int NetQueueImage(const NetQueue* queue);
int NetChannelImage(const NetChannel* channel);
int NetNamelistImage(const NetNamelist* namelist);
// A picture of the program's resources (view images and the network's own), loaded once.
HBITMAP NetBitmap(int id);
// Draws a picture stretched into the rectangle, its top-left pixel's colour transparent; only
// the picture's top-left width x height when given.
void NetDrawPicture(HDC dc, const RECT& r, HBITMAP picture, int width = 0, int height = 0);
constexpr int NET_PROCESS_IMAGE = 21;
constexpr int NET_TOPIC_IMAGE = 28;

// The text of a result line as the window reads it back: two blanks per depth, a problem's
// id in brackets, then every text of the line.
int NetLineReadText(const CntLine* line, int depth, char* out, size_t size);

// ---------------------------------------------------------------------------------------------
// Problems

// The 32 problem rules, index = id - 1000.
constexpr int32_t NET_PROBLEM_FIRST = 1000;
constexpr int NET_PROBLEM_COUNT = 32;
struct ProblemRow {
    int32_t id;
    int32_t severity; // 2 error, 1 warning, 0 information
    const char* text; // with the object codes %m %q %r %c %d %l
};
extern const ProblemRow ProblemTable[NET_PROBLEM_COUNT];
// Whether a rule applies: "Check for Problems" is on and the profile does not disable it.
bool NetProblemEnabled(int32_t id);
// Switches one rule on or off (the problem selection pane; GUI thread).
void NetProblemToggle(int32_t id);
// Fills the rows' texts and severities (the table is constant data; kept for the window's open).
void InitProblemTable();

// ---------------------------------------------------------------------------------------------
// The compiled search (netsearch.cpp)

enum NetSearchCategory : uint8_t {
    NSC_QUEUE = 1,
    NSC_PROCESS = 2,
    NSC_CHANNEL = 3,
    NSC_NAMELIST = 4,
    NSC_CLUSTER = 6,
    NSC_QMGR = 7,
    NSC_TOPIC = 15,
};
enum NetSearchKind : uint8_t {
    NSK_NAME = 1,
    NSK_DESCRIPTION = 2,
    NSK_APPLICATION = 3,
    NSK_TOPICSTR = 4,
    NSK_REFERENCE = 5,
};
constexpr int NET_SEARCH_CODES = 18;
constexpr int NET_SEARCH_TEXT = 500;
constexpr int NET_PATTERN_MAX = 255;

// A tracked block: the searched categories and kinds, then the patterns, each a length byte
// and its characters, the list ending with a zero length.
struct NetSearch {
    int32_t categoryCount;
    uint8_t categories[NET_SEARCH_CODES];
    int32_t kindCount;
    uint8_t kinds[NET_SEARCH_CODES];
    int32_t patternCount;
    uint8_t patterns[1];
};

typedef int (*NetMatcher)(const char* text, int textLength, const char* pattern, int length);

enum NetSearchResult {
    NSR_OK = 0,          // *search is the new search (null: no search)
    NSR_QUALIFIER = 1,   // an unrecognised qualifier: the status holds its text
    NSR_NO_STORAGE = 2,  // "Can't allocate storage"
};
// Parses and compiles a search text; the status text goes to status (empty without a search).
int VerifySearchCompile(const char* text, bool wildcard, bool caseSensitive, NetSearch** search,
                        char* status, size_t statusSize);
// One name of an object for the search: its kind and its text.
struct NetSearchName {
    uint8_t kind;
    const char* text;
    int length; // -1: up to the terminator
};
// Whether a name of that kind matches any pattern (false when kinds were named and this one is
// not among them).
bool VerifySearchMatch(const NetSearch* search, NetMatcher matcher, int kind, const char* text,
                       int length);
// Whether the search selects an object of the category by its names (no search: every one).
bool VerifySearchSelects(const NetSearch* search, NetMatcher matcher, int category,
                         const NetSearchName* names, int count);

// ---------------------------------------------------------------------------------------------
// The picture

// One location of the picture, by its key (never by pointer: a location may go while the window
// shows the picture).
struct NetPicNode {
    char qmName[LOC_NAME];
    char monitorQueue[LOC_NAME];
    int32_t x, y;      // picture position
    int32_t placed;    // 1 once a layout or the operator placed it
    int32_t partners;  // locations its channels reach
    int32_t included;  // the location's include bit (primary locations take part)
    int32_t windowX, windowY; // at the last paint
};
// A location link from node a to node b with the rank of its channels.
struct NetPicLink {
    int32_t a;
    int32_t b;
    int32_t rank;
};
// The picture's locations in key order and their links (tracked blocks).
struct NetPicture {
    int32_t nodeCount;
    int32_t linkCount;
    NetPicNode* nodes;
    NetPicLink* links;
};
void NetPictureFree(NetPicture* picture);
// Copies a picture; false when storage runs out (the target is empty then).
bool NetPictureCopy(NetPicture* to, const NetPicture* from);

// The picture bounds (picture units); first is set until a position widened them.
struct NetBounds {
    int32_t minX, minY, maxX, maxY;
    bool first;
};
void NetBoundsClear(NetBounds* bounds);
void NetBoundsExtend(NetBounds* bounds, int32_t x, int32_t y);

// Layouts: 1 user, 2 diagram, 3 circle.
enum NetLayout : int32_t { NET_LAYOUT_USER = 1, NET_LAYOUT_DIAGRAM = 2, NET_LAYOUT_CIRCLE = 3 };
constexpr int NET_NODE_RADIUS = 20;
// Lays the picture out (reset unplaces every node first) and sets the bounds of the placed
// nodes; false for an unknown layout (recorded).
bool NetLayoutPicture(NetPicture* picture, int32_t layout, bool reset, int radius,
                      NetBounds* bounds);
void LayoutCircle(NetPicture* picture, int radius, NetBounds* bounds);
void LayoutDiagram(NetPicture* picture, int radius, NetBounds* bounds);
void LayoutManual(NetPicture* picture, NetBounds* bounds);
// The bounds of the placed nodes.
void NetPictureBounds(const NetPicture* picture, NetBounds* bounds);
// A modulo that is never negative, and a snap size of at least 1.
int32_t NetModulo(int32_t value, int32_t divisor);
int32_t NetSnapSize(int32_t snapSize);
// The margin of one axis for a pane extent.
int32_t NetMargin(int32_t paneExtent, int32_t snapSize);
// The nearest grid point of a window coordinate.
int32_t NetSnapToGrid(int32_t windowCoordinate, int32_t margin, int32_t snapSize);

// ---------------------------------------------------------------------------------------------
// The result of one analysis, posted to the window (UM_NETWORK_RESULTS, lParam the result)

struct NetResult {
    CntHeader* tree;
    NetPicture picture;      // laid out by the worker
    NetBounds bounds;        // of the laid-out picture
    uint32_t layoutGeneration; // the window's picture generation the layout started from
    int32_t layout;
    int32_t analysed;        // locations that took part
};
void NetResultFree(NetResult* result);

// The lines read back by a test: a message per pane, wParam the line (-1 the count).
constexpr UINT UM_VERIFY_GET_LINE = 11361;    // the result tree
constexpr UINT UM_VERIFY_GET_LEVEL = 11366;   // the levels pane
constexpr UINT UM_VERIFY_GET_QM = 11367;      // the queue managers pane
constexpr UINT UM_VERIFY_GET_PROBLEM = 11368; // the problem selection pane
constexpr UINT UM_VERIFY_GET_NETNAME = 11369; // the network names pane
constexpr UINT UM_VERIFY_GET_NODE = 11370;    // the picture's locations
constexpr UINT UM_VERIFY_GET_STATE = 11371;   // the window's state in one line
// Where to click a cell: wParam the line (as the pane's lines are read) | the field's place in
// the line << 16 | the pane << 24 (0 result tree, 1 levels, 2 queue managers, 3 problem
// selection, 4 network names); answers "list-window x y" (the line scrolled into view first).
constexpr UINT UM_VERIFY_GET_CELL = 11372;
// The first line of the result tree whose text (without its indent and trailing blanks) is the
// text at lParam (in the program's memory); the line's index, or -1.
constexpr UINT UM_VERIFY_FIND_LINE = 11373;
// The state of an item of the window's menu (GetMenuState, as a decimal number): wParam the
// command, or VERIFY_MENU_BY_POSITION | the place of a menu of the bar. No other process can
// read a menu.
constexpr UINT UM_VERIFY_GET_MENU = 11374;
constexpr WPARAM VERIFY_MENU_BY_POSITION = 0x10000;
constexpr UINT UM_VERIFY_INIT = 11235;        // builds the panes
constexpr size_t VERIFY_LINE_ROOM = 1024;

// ---------------------------------------------------------------------------------------------
// The network window's record

// State word bits.
enum VerifyState : uint32_t {
    VS_GRID = 0x1,
    VS_SEARCH_ON = 0x2,
    VS_SEARCH_ERROR = 0x4,
    VS_LAID_OUT = 0x8,
};
constexpr uint32_t VF_INITIAL = 0x10000200;
constexpr uint32_t VF_SCALE = 0x200;

// The pane codes of "dspwnd".
enum VerifyPaneCode : char {
    VP_NONE = ' ',
    VP_QMS = 'q',
    VP_PICTURE = 'n',
    VP_VERIFY = 'v',
    VP_PROBLEMS = 'p',
    VP_LEVELS = 'l',
    VP_NETNAMES = 'N',
};
// The three pane choices: left, right and the one parked by "None".
struct VerifyPanes {
    char left, right, parked;
};
// Applies a pane choice for one side (left true); returns whether anything changed.
bool VerifyChoosePaneState(VerifyPanes* panes, bool left, char code);
// The pane choices read from "dspwnd", sound (an unknown code is none; both none shows verify).
VerifyPanes VerifyPanesFromProfile(const char* text);

struct NetPictureState {
    NetPicture picture; // of the last result, positions as placed since
    NetBounds bounds;
    int16_t radius;
    int16_t marginX, marginY;
    ScrollState hScroll, vScroll;
    double centreX, centreY, scaleX, scaleY;
    int32_t offsetX, offsetY;
    int32_t selected; // node index, -1 none
    int32_t cx, cy;   // the pane's client size
    int32_t dragging; // 1 a location, 2 panning
    int32_t dragNode;
    int32_t dragOffsetX, dragOffsetY;
    int32_t panX, panY;
    DWORD lastEdgeMove;
    uint32_t generation; // raised by every change of positions on the GUI thread
};

struct VerifyRecord : VerifyWindowRecord {
    volatile LONG state;   // VerifyState; the worker sets VS_SEARCH_ON by atomic steps
    volatile LONG closing; // set by the close: a running analysis gives up at its next step
    int charWidth, charHeight;
    int borderWidth, borderHeight, vScrollWidth, hScrollHeight;
    HWND levels, qms, problems, netNames; // containers
    HWND verifyPane, searchField, statusField, verify;
    HWND picturePane;
    HWND menuFocus; // the window that had the focus when a menu opened
    VerifyPanes panes;
    int32_t layout;
    int32_t analysed;
    uint32_t displayMask;
    BagSplitLayout bag;
    int bagReady;
    NetPictureState pic;
    char lastSearch[NET_SEARCH_TEXT + 1];
    CSTreeNode* netNameTree;
    int layoutAsked; // the close asked the layout question already
    int32_t analysingShown; // times the title said an analysis runs (GUI thread)
    uint32_t linesSerial;   // raised whenever a pane's lines or the levels change (GUI thread)
    // The width the window gave the result tree on the left for its lines; while the pane still
    // has it (the operator has not moved the splitter) a wider tree widens it (GUI thread).
    int32_t leftFitted;
};

inline VerifyRecord* VerifyCurrent() {
    return static_cast<VerifyRecord*>(CurrentVerifyWindow);
}

// The panes and the picture (verifypanes.cpp, netpicture.cpp).
bool VerifyBuildPanes(VerifyRecord* w);
void VerifyFillProblems(VerifyRecord* w);
void VerifyFillLevels(VerifyRecord* w);
void VerifyFillQms(VerifyRecord* w);
void VerifyBuildNetNames(VerifyRecord* w);
void VerifySyncNetNames(VerifyRecord* w);
void VerifyFreePanes(VerifyRecord* w);
void VerifyLayoutPanes(VerifyRecord* w);
// The width of a pane's window.
int VerifyPaneWidth(HWND pane);
// The left pane made as wide as its lines need (up to half the window) when it is narrower;
// the width it then has.
int VerifyFitLeftPane(VerifyRecord* w);
HWND VerifyPaneWindow(VerifyRecord* w, char code);
void VerifyApplyPanes(VerifyRecord* w);
void VerifyMenuState(VerifyRecord* w);
void VerifyLayoutSearchBar(VerifyRecord* w);
void VerifySearchChanged(VerifyRecord* w);
void VerifySetColours(VerifyRecord* w);
int VerifyPaneLine(VerifyRecord* w, UINT message, int index, char* out, size_t size);
int VerifyPaneCell(VerifyRecord* w, WPARAM which, char* out, size_t size);
int VerifyFindLine(VerifyRecord* w, const char* text);
// The location of the selected line of a container (its top-level line's key), or null.
Location* VerifyLineLocation(HWND container);
bool VerifyRegisterPaneClasses(HINSTANCE instance);

bool NetRegisterPictureClass(HINSTANCE instance);
HWND NetCreatePicturePane(VerifyRecord* w);
// Installs a new picture from a result (its layout taken, or done again when the operator moved
// something since it began) and repaints.
void NetInstallPicture(VerifyRecord* w, NetResult* result);
// Takes the new links of a re-link when the picture shows the same locations.
void NetInstallLinks(VerifyRecord* w, NetPicture* links);
// Fills the context menu of the pane clicked (null: the one with the focus) with the commands
// of the selected location, remembering that pane; false when no location is selected.
bool VerifyFillPopup(VerifyRecord* w, HWND clicked, HMENU popup);
// A line of the picture's locations: name, position, window position, placed, links and the
// label as the picture draws it.
int NetPictureNodeLine(VerifyRecord* w, int index, char* out, size_t size);
// Lays the picture out on the GUI thread and repaints (the layout commands).
void DrawNetworkPicture(VerifyRecord* w, bool reset);
void AskSaveLayout(VerifyRecord* w);
void SaveLayout(VerifyRecord* w);
void RestoreLayout(VerifyRecord* w);
void SnapAllToGrid(VerifyRecord* w);
void PlaceLocationCentre(VerifyRecord* w, int node);
void VerifyUpdateScrollRanges(VerifyRecord* w);
void NetPictureRepaint(VerifyRecord* w);
// The location of a picture node (null when it has gone).
Location* NetNodeLocation(const NetPicNode* node);
// The selected location of the picture, or null.
Location* NetSelectedLocation(VerifyRecord* w);
