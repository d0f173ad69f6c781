// The dynamic dialog engine: windows assembled at run time from static definition tables,
// laid out in units of the dialog font, with one keyboard model and access by control id.
#pragma once

#include <windows.h>
#include <cstdint>

#include "winutil.h"

// ---------------------------------------------------------------------------------------
// Definition tables

// Field types: bits 0-7 of a row's type word.
enum DDFieldType : uint32_t {
    STATIC = 1,
    EDIT = 2,
    BUTTON = 3,
    TAB = 4,
    GROUP = 5,
    COMBOBOX = 6,
    WINDOW = 7,
    LISTBOX = 8,
    CHECKBOX = 9,
    RADIO = 10,
    TGROUPBOX = 11,
    SPANE = 12,
    SPACER = 13,
    GROUPE = 14,
    TABCTL = 15,
    GROUPBOX = 16,
    TWISTY = 17,
    TWISTYE = 18,
    SEPARATOR = 19,
    SPIN = 20,
    USER = 21,
    MULTIEDIT = 22,
    SECTION = 23,
    ULISTBOX = 24,
    ULISTBOXT = 25,
    ULISTBOXS = 26,
    PROGRESS = 27,
    DUMMYGRP = 28,
    SCROLL = 29,
    DD_TYPE_LAST = SCROLL
};
constexpr uint32_t DD_TYPE_MASK = 0xFF;

// Layout flags: bits 8-31 of a row's type word.
constexpr uint32_t DDF_ROWGROUP = 0x100;
constexpr uint32_t DDF_ENDGROUP = 0x200;
constexpr uint32_t DDF_NEWLINE = 0x400;
constexpr uint32_t DDF_SAMELINE = 0x800;
constexpr uint32_t DDF_SIZEGROUP1 = 0x1000;
constexpr uint32_t DDF_SIZEGROUP2 = 0x2000;
constexpr uint32_t DDF_SIZEGROUP3 = 0x3000;
constexpr uint32_t DDF_SIZEGROUP_MASK = 0x3000;
constexpr uint32_t DDF_SIZEGROUP_DIALOG = 0x4000;
constexpr uint32_t DDF_HIDDEN = 0x8000;
constexpr uint32_t DDF_XLEFT = 0x10000;
constexpr uint32_t DDF_XRIGHT = 0x20000;
constexpr uint32_t DDF_XCENTRE = 0x40000;
constexpr uint32_t DDF_XRIGHT_INNER = 0x80000;
constexpr uint32_t DDF_YTOP = 0x100000;
constexpr uint32_t DDF_YBOTTOM = 0x200000;
constexpr uint32_t DDF_YCENTRE = 0x400000;
constexpr uint32_t DDF_COLLAPSED = 0x800000;
constexpr uint32_t DDF_NOGROW = 0x1000000;
constexpr uint32_t DDF_SIZEGROUP_OUTER = 0x4000000;
constexpr uint32_t DDF_FILL = 0x8000000;
constexpr uint32_t DDF_DBLCLK = 0x20000000;

// One row of a definition table: ten 32-bit words. A row whose type word is 0 ends a table.
// Tables are static data the engine may write (separator minimum widths, section copies).
struct DDFieldDef {
    uint32_t type; // field type | layout flags
    int32_t id;    // control id; for SECTION the id offset
    const char* text;
    int32_t width;   // natural width in characters; group box edge style; twisty style bits
    DDFieldDef* sub; // page, pane content, twisty run or section rows
    uint32_t style;  // extra window style (0: the type's default); SECTION: 1 once copied
    int32_t minWidth, minHeight, maxWidth, maxHeight; // > 0 characters, < 0 pixels
};
static_assert(sizeof(DDFieldDef) == 40, "a definition row is ten 32-bit words");

// The usual rows of a definition table: a field with its text (and its natural width, its extra
// style, both, or its sub-table), and the row that ends a table.
#define DD_ROW(type, id, text)                                                                     \
    { type, id, text, 0, nullptr, 0, 0, 0, 0, 0 }
#define DD_ROWW(type, id, text, width)                                                             \
    { type, id, text, width, nullptr, 0, 0, 0, 0, 0 }
#define DD_ROWS(type, id, text, style)                                                             \
    { type, id, text, 0, nullptr, style, 0, 0, 0, 0 }
#define DD_ROWWS(type, id, text, width, style)                                                     \
    { type, id, text, width, nullptr, style, 0, 0, 0, 0 }
#define DD_ROWT(type, id, text, sub)                                                               \
    { type, id, text, 0, sub, 0, 0, 0, 0, 0 }
#define DD_END                                                                                     \
    { 0, 0, nullptr, 0, nullptr, 0, 0, 0, 0, 0 }

// Twisty style bits (the width word of a TWISTY row).
constexpr int32_t DD_TWISTY_CLOSED = 0x1;
constexpr int32_t DD_TWISTY_FILLED = 0x2;
constexpr int32_t DD_TWISTY_3D = 0x4;
constexpr int32_t DD_TWISTY_RIGHT = 0x8;
constexpr int32_t DD_TWISTY_UP = 0x10;
constexpr int32_t DD_TWISTY_SWAP = 0x20;
constexpr int32_t DD_TWISTY_BITMAPS = 0x40;

// ---------------------------------------------------------------------------------------
// Records of a live dialog

// State bits of a record.
constexpr uint32_t DDS_LINE_END = 0x1;
constexpr uint32_t DDS_ROW_MAXCY = 0x2;
constexpr uint32_t DDS_ROW_MAXCX = 0x4;
constexpr uint32_t DDS_HELD = 0x8;
constexpr uint32_t DDS_PRESSED = 0x10;
constexpr uint32_t DDS_FOCUS = 0x20;
constexpr uint32_t DDS_PLACE = 0x40;
constexpr uint32_t DDS_MOVING = 0x80;
constexpr uint32_t DDS_VSCROLL = 0x100;
constexpr uint32_t DDS_PAGE_OUT = 0x200;
constexpr uint32_t DDS_ALL_OUT = 0x400;

struct DDField {
    HWND hwnd;
    COLORREF* textColour;
    COLORREF* bkColour;
    HBRUSH* brush;
    int x, y; // cell position in the window parent, before a pane's scrolling offset
    uint32_t type;
    int32_t width;
    uint32_t state;
    DDFieldDef* def;
    int minCx, minCy, maxCx, maxCy, cx, cy;
    int contentCx, contentCy;
    ScrollState scroll[2]; // SPANE and record 0: horizontal, vertical
    int tabInitial;        // TABCTL: the page selected at creation
    DDField* tabCurrent;   // TABCTL: the page shown
    int insetLeft, insetRight, insetTop, insetBottom;
    int lineMinCy, lineMaxCy; // on the first field of a line
    DDField* nextLine;
    DDField* lineLast;
    int lineCy; // the line's height while the vertical pass shares out the spare height
    DDField* pane;
    DDField* parent;
    DDField* next;
    DDField* child;          // TWISTY: the last record of its run
    HBITMAP twistyBitmap[3]; // open, closed, pressed
    int layoutRounds;        // DDSizePane rounds in progress for this container
};

struct DDSizeGroup {
    int minCx, maxCx;
};

// The three size groups of one scope while natural sizes are measured.
struct DDGroupSet {
    DDSizeGroup group[3];
    bool used[3];
};

// Creation flags: either bit means the caller routes the host's messages to DDHostMessage
// and the host window is not subclassed.
constexpr uint32_t DD_CREATE_ROUTED = 0x3;
// The dialog is a window of its own (DDCreateDialog, DDCommandDialog): its fields keep a
// margin from the window's edges, as the platform's dialogs do.
constexpr uint32_t DD_CREATE_MARGIN = 0x4;
// Option bits.
constexpr uint32_t DDO_HAS_SCROLL = 0x2;

struct DDInstance {
    DDFieldDef* table;
    int sizesValid;
    int dialogGroupsDone;
    uint32_t createFlags;
    uint32_t options;
    int cw, ch;
    HFONT font;
    DDSizeGroup dialogGroups[3];
    int fieldCount;
    int idOffset;
    DDField record0; // the host window; the field records follow it in the same block
};

// Record i of an instance: 0 is the host window, 1..fieldCount the fields.
inline DDField* DDRecord(DDInstance* inst, int i) {
    return &inst->record0 + i;
}

// Engine codes returned by DDCreate and left as last error by DDCreateDialog.
constexpr int DD_ERR_NO_PAGES = 1001;      // TABCTL without TAB rows
constexpr int DD_ERR_TAB_PLACE = 1002;     // TAB row out of place
constexpr int DD_ERR_NO_PANE_TABLE = 1003; // SPANE without sub-table
constexpr int DD_ERR_SPIN_BUDDY = 1005;    // SPIN not followed by EDIT
constexpr int DD_ERR_WINDOW_WORDS = 1006;  // host class keeps no room for its procedure
constexpr int DD_ERR_REGISTRY_FULL = 1007; // every slot of the live-dialog registry in use
constexpr int DD_ERR_OTHER_TABLE = 1008;   // the instance passed in was built from another table
constexpr int DD_ERR_NO_STORAGE = ERROR_NOT_ENOUGH_MEMORY;
constexpr int DD_MAX_DIALOGS = 100;

// ---------------------------------------------------------------------------------------
// Creation and destruction

HWND DDCreateDialog(WNDPROC proc, LPARAM parameter, const char* title, DDFieldDef* table,
                    const char* name);
int DDCreate(HWND host, DDFieldDef* table, uint32_t flags, DDInstance** instance);
INT_PTR DDCommandDialog(DDFieldDef* table, HWND owner, DLGPROC proc);
void DDDestroy(DDInstance** instance);
DDInstance* DDFindDialog(HWND window);
int DDCountFields(const DDFieldDef* table);
const char* DDFieldTypeName(uint32_t type);
void TraceDynField(const DDField* record, const char* label);
void DDTraceFields(const DDField* first);
LRESULT CALLBACK WinProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK DlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------------------------------
// Layout

void DDSizePane(DDInstance* inst, DDField* container, int x, int y, int width, int height);
void DDMoveFields(DDInstance* inst, DDField* first);
void DDSizecxFields(DDInstance* inst, DDField* container, int x);
void DDSetcxRowFields(DDInstance* inst, DDField* first, DDField* last, int width, int x);
void DDSizecyFields(DDInstance* inst, DDField* container, int y);
void DDSizecyRowFields(DDInstance* inst, DDField* first, DDField* last, int height, int y);
void DDSelectTabPage(HWND tab, DDInstance* inst);
// The client size at which every shown field has at least its minimum size, no line wraps
// more than at `width`, and nothing scrolls: as wide as the widest line needs (at least
// `width`), as high as the lines' minimum heights. The next layout places the fields again.
SIZE DDNaturalClientSize(DDInstance* inst, int width);
// Gives a dynamic dialog's window that has no stored placement its natural size (the
// narrowest at which nothing scrolls) and places it cascaded from the owner
// (PositionCascaded).
void DDPlaceNatural(HWND window, HWND owner);
// The measuring steps: sizes from a row, a container's sizes from its children, the
// natural-size pass over a chain (a null device context measures texts as empty), and a
// record's window rectangle within its cell.
void DDSizeFromDef(DDInstance* inst, DDField* record, const DDFieldDef* row, int naturalCx,
                   int naturalCy);
void DDSizeContainer(DDInstance* inst, DDField* container);
void DDNaturalSizes(DDInstance* inst, HDC dc, DDField* first, DDGroupSet* parentGroups,
                    bool collecting);
void DDPlaceInCell(const DDField* record, bool placing, RECT* box);
// Handles the host messages the engine owns; true with *result when it handled one.
bool DDHostMessage(DDInstance* inst, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                   LRESULT* result);
// Whether a record takes part in the layout (not hidden, collapsed or laid out as hidden).
bool DDFieldShown(const DDField* record);

// ---------------------------------------------------------------------------------------
// Custom controls and subclasses

LRESULT CALLBACK SpaneProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TwistyProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK SeparatorProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK GroupBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TabProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ProgressProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ComboProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ComboEditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK CheckProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK RadioProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ListProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK UListProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK UListProcS(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK UListProcT(HWND, UINT, WPARAM, LPARAM);

void DDApplyTwisty(DDInstance* inst, DDField* twisty);
void DDNextField(DDInstance* inst, DDField* current, bool backwards);
bool DDPressDefault(DDInstance* inst);
// Esc: the host gets WM_COMMAND IDCANCEL (with the Cancel button's window when it has one).
void DDPressCancel(DDInstance* inst);
bool DDFieldVisible(const DDField* record);
DDInstance* DDFindInstanceOf(const DDField* record);
COLORREF DDShadeColour(COLORREF colour, int factor);

// ---------------------------------------------------------------------------------------
// Field access by control id

HWND DDGetFieldWindow(DDInstance* inst, int id);
LRESULT DDSendMessage(DDInstance* inst, int id, UINT message, WPARAM wParam, LPARAM lParam);
int DDGetText(DDInstance* inst, int id, char* buffer, int size);
int DDSetText(DDInstance* inst, int id, const char* text);
int DDSetTextLimit(DDInstance* inst, int id, int limit, const char* text);
int DDGetInt(DDInstance* inst, int id, bool isSigned);
int DDSetInt(DDInstance* inst, int id, int value, bool isSigned);
int DDGetCheck(DDInstance* inst, int id);
int DDSetCheck(DDInstance* inst, int id, int checked);
int DDGetTabIndex(DDInstance* inst, int id);
int DDGetRequiredText(DDInstance* inst, int id, char* buffer, int size, int statusId,
                      const char* label);
int DDSetFieldsData(DDInstance* inst, uint32_t type, int id, uint32_t required, uint32_t excluded,
                    COLORREF* textColour, COLORREF* bkColour, HBRUSH* brush);
int DDShowFields(DDInstance* inst, int count, const int* ids, bool show, bool following);
int DDHideField(DDInstance* inst, HWND* window);
void DDSetFont(DDInstance* inst, HFONT font);
BOOL CALLBACK DDSetFontProc(HWND window, LPARAM font);
int DDSetFilterFont();
void DDRepaintAll();
int DDSetTwistyParams(DDInstance* inst, HBITMAP open, HBITMAP closed, HBITMAP pressed);
DDFieldDef* DDGetSelectedTab(DDInstance* inst);
int DDShowTab(DDInstance* inst, DDFieldDef* page, bool show);

// Set by their owners while those windows are open: the Filter Manager's and the preferences
// window's instances, and the fixed-pitch font the Filter Manager's definition field takes.
extern DDInstance* DDFilterInstance;
extern DDInstance* DDPreferenceInstance;
extern HFONT DDFixedFont;
