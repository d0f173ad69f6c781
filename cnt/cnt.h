// The container control: a scrolling list or tree of lines, each a packed record of typed
// fields, with an optional title band. Owners build the records and read the selection here.
#pragma once

#include <windows.h>
#include <cstddef>
#include <cstdint>

#include "winutil.h"

struct CntControl;
struct CntField;
struct CntLine;

// Cell callback codes, also the private messages of the list window.
constexpr UINT UM_CNT_DRAW = 6024;    // paint the cell into control->dc within control->cellRect
constexpr UINT UM_CNT_PRESS = 6025;   // message: wParam field entry, lParam control block
constexpr UINT UM_CNT_RELEASE = 6026; // message: as UM_CNT_PRESS
constexpr UINT UM_CNT_CLICK = 6027;   // press and release on the same cell

// Return codes.
enum CntResult {
    CNT_OK = 0,
    CNT_NO_BLOCK = 1001,   // the window carries no container control block
    CNT_NO_STORAGE = 1002, // no storage, or the line would pass its 16-bit size
    CNT_HAS_EXPAND = 1003, // the line already has an expand box
    CNT_HAS_KEY = 1004,    // the line already has a key field
};

// Called as (list window, code, field entry, control block); the answer is ignored.
typedef int (*CntCellCallback)(HWND list, UINT code, CntField* field, CntControl* control);

// ---------------------------------------------------------------------------------------------
// Records

constexpr uint32_t CNT_HEADER_CHANGED = 0x1; // lay the list out again

// The chain of top-level lines; created zero-filled by the owner.
struct CntHeader {
    uint32_t flags;
    uint8_t generation; // bumped by CntSetFont: cached line widths are measured again
    CntLine* first;
};

// Line flags.
enum : uint16_t {
    CNT_LINE_EXPANDABLE = 0x0001,    // has an expand box; only these have children laid out
    CNT_LINE_EXPANDED = 0x0002,      // children displayed
    CNT_LINE_SELECTED = 0x0004,      // the line itself is selected
    CNT_LINE_NO_DESCENDANT = 0x0008, // layout: nothing displayable below it
    CNT_LINE_CHAIN_BARREN = 0x0010,  // layout: no line of its chain has a displayable descendant
    CNT_LINE_KEYED = 0x0020,         // has a key field
    CNT_LINE_LAST = 0x0040,          // layout: its vertical connector stops at mid-row
    CNT_LINE_HEADING = 0x0080,       // displayed only with a displayable descendant
    CNT_LINE_COLUMNS = 0x0100,       // has column-aligned fields
    CNT_LINE_NO_COLUMNS = 0x0200,    // does not request column alignment
    CNT_LINE_KEY_NOCASE = 0x0400,    // the key compares without case
};

// A line: this header, directly followed by its packed field entries and one zero byte, all
// in one tracked block.
struct CntLine {
    uint16_t allocated;  // size of the block
    uint16_t used;       // header, entries and the end byte
    uint32_t depth;      // layout: 1 for top-level lines
    uint32_t userValue;  // owner's value and display category (see CntControl::displayMask)
    uint32_t row;        // layout: position in the display order
    uint16_t flags;      // CNT_LINE_...
    uint16_t keyOffset;  // of the key entry from the start of the block (with CNT_LINE_KEYED)
    uint16_t width;      // cached sum of the field widths, 0 = not measured
    uint16_t indent;     // layout: x of the first field
    uint32_t connectors; // layout: bit n-1 = the connector of depth n passes this row
    uint8_t colourIndex; // connector colour: 1-based CntSharedColours index, 0 = text colour
    uint8_t generation;  // header generation of the cached width
    CntLine* displayNext;
    CntLine* displayPrev;
    CntLine* next;  // next sibling
    CntLine* child; // first child
};

// Field types.
enum : uint8_t {
    CNT_FIELD_END = 0,
    CNT_FIELD_TEXT = 1,
    CNT_FIELD_BUTTON = 2,
    CNT_FIELD_DRAWN = 3,
    CNT_FIELD_DATA = 4,
};

// Field flags.
enum : uint8_t {
    CNT_FIELD_FOCUSABLE = 0x01,
    CNT_FIELD_PRESSABLE = 0x02, // with a callback: pressed by mouse or Space
    CNT_FIELD_PRESSED = 0x08,   // runtime
    CNT_FIELD_FOCUSED = 0x10,   // runtime
    CNT_FIELD_EXPAND = 0x20,    // the expand box
    CNT_FIELD_FLAT = 0x40,      // no 3-D edge, 16-pixel inner square
    CNT_FIELD_COLUMN = 0x80,    // column-aligned within its sibling chain
};

// Text formats.
enum : uint16_t {
    CNT_TEXT_CENTRE = 0x1,
    CNT_TEXT_RIGHT = 0x2,
    CNT_TEXT_FIXED = 0x4, // width of (characters x 1.5 average character widths)
};

// One packed field entry; entries follow each other with nothing between them.
#pragma pack(push, 1)
struct CntField {
    uint8_t type;
    uint8_t flags;
    uint16_t length; // of the whole entry
    uint16_t width;  // layout
    uint32_t value;  // owner's value (a pointer or a number)
    uint32_t value2; // second value (button)
    // The entries below are absent in data entries.
    CntCellCallback callback;
    // Text entries only.
    uint8_t colourIndex; // 1-based CntSharedColours index, 0 = container text colour
    uint8_t reserved;
    uint16_t format;    // CNT_TEXT_...
    uint16_t charWidth; // characters for CNT_TEXT_FIXED
    // The text follows, not terminated: length - CNT_TEXT_ENTRY characters.
};
#pragma pack(pop)

constexpr uint16_t CNT_DATA_ENTRY = 14;
constexpr uint16_t CNT_CELL_ENTRY = 18; // button and drawn cell
constexpr uint16_t CNT_TEXT_ENTRY = 24; // plus the text
constexpr uint16_t CNT_TEMPLATE_SIZE = 500;
constexpr uint32_t CNT_LINE_LIMIT = 0xFFFF; // sizes are 16-bit

static_assert(sizeof(void*) == 4, "the packed records hold 32-bit pointers");
static_assert(offsetof(CntField, value) == 6 && offsetof(CntField, value2) == 10 &&
                  offsetof(CntField, callback) == 14 && offsetof(CntField, colourIndex) == 18 &&
                  offsetof(CntField, format) == 20 && offsetof(CntField, charWidth) == 22 &&
                  sizeof(CntField) == CNT_TEXT_ENTRY,
              "field entry layout");

inline CntField* CntFirstField(CntLine* line) {
    return reinterpret_cast<CntField*>(line + 1);
}
inline CntField* CntNextField(CntField* field) {
    return reinterpret_cast<CntField*>(reinterpret_cast<char*>(field) + field->length);
}
inline int CntTextLength(const CntField* field) {
    return field->length - CNT_TEXT_ENTRY;
}
inline char* CntFieldText(CntField* field) {
    return reinterpret_cast<char*>(field) + CNT_TEXT_ENTRY;
}
// The key entry of a keyed line, or null.
inline CntField* CntKeyField(CntLine* line) {
    if (!(line->flags & CNT_LINE_KEYED)) return nullptr;
    return reinterpret_cast<CntField*>(reinterpret_cast<char*>(line) + line->keyOffset);
}

// A colour slot: a colour variable followed, with a brush and a one-pixel pen of its colour.
struct CntColourSlot {
    const COLORREF* variable; // null = free slot
    COLORREF seen;
    HBRUSH brush;
    HPEN pen;
};
constexpr int CNT_SHARED_SLOTS = 20;
extern CntColourSlot CntSharedColours[CNT_SHARED_SLOTS];

// Brings a slot's brush and pen in line with its variable (made when missing).
void CntRefreshSlot(CntColourSlot* slot);
// The 1-based shared slot following the variable, taking a free slot for a new one; 0 for a
// null address or when all slots follow other variables.
int CntColourIndex(const COLORREF* colour);

// Zeroes the template's header and starts an empty line of CNT_TEMPLATE_SIZE bytes.
int CntInitRecord(CntLine* line, uint16_t lineFlags, uint32_t userValue);

// The append operations write the line to use from then on to *out (the same block or a
// larger one). No storage: 1002 with *out null, the block passed in left unchanged. An entry
// that would take the line past 65535 bytes: 1002, nothing appended, *out = the line.
// Field flags with bit 0x80 make the field column-aligned.
// length: characters of text, -1 its string length, -2 a blank followed by the text.
int CntAddTextField(CntLine* line, CntLine** out, int fieldFlags, uint32_t value,
                    CntCellCallback callback, const char* text, int length, const COLORREF* colour);
int CntAddKeyField(CntLine* line, CntLine** out, int fieldFlags, uint32_t value,
                   CntCellCallback callback, const char* text, int length, const COLORREF* colour);
int CntAddKeyFieldNoCase(CntLine* line, CntLine** out, int fieldFlags, uint32_t value,
                         CntCellCallback callback, const char* text, int length,
                         const COLORREF* colour);
int CntAddButtonField(CntLine* line, CntLine** out, int fieldFlags, uint32_t value, uint32_t value2,
                      CntCellCallback callback);
int CntAddExpandField(CntLine* line, CntLine** out);
int CntAddDrawnField(CntLine* line, CntLine** out, uint32_t value, CntCellCallback callback);
int CntAddDataField(CntLine* line, CntLine** out, uint32_t value);

// Insert a copy of the template after the given line (keyed lines: in key order) of the top
// level or of the parent's children; the header is marked changed. 0 or 1002.
int CntInsertRecord(const CntLine* line, CntLine* after, CntHeader* header, CntLine** out);
int CntInsertChildRecord(const CntLine* line, CntLine* after, CntHeader* header, CntLine* parent,
                         CntLine** out);
// Appends a copy of the template as the last line of the parent's children (null parent: of the
// top level); last is the chain's last line (null when the chain is empty). A keyed line that
// would leave the key order goes to its place in the order instead. 0 or 1002.
int CntAppendRecord(const CntLine* line, CntHeader* header, CntLine* parent, CntLine* last,
                    CntLine** out);

// Carries the expanded state and the selection from an old chain to the new one.
void CntCarryState(CntControl* control, CntLine* oldChain, CntLine* newChain);
// The top-level line of the chain whose subtree holds the address, or null.
CntLine* CntFindLine(CntLine* chain, const void* address);
// The first data value of the top-level line whose subtree holds the address; 0 when none.
uint32_t CntGetRecordData(CntControl* control, const void* address);
// Frees a chain, each line's children first.
void CntFreeRecords(CntLine* first);
// Frees the header's lines and the header; 0.
int CntFreeRecordList(CntHeader* header);

// The expand box's cell callback.
int CntExpandCellProc(HWND list, UINT code, CntField* field, CntControl* control);

// ---------------------------------------------------------------------------------------------
// The window

constexpr uint32_t CNT_EYE_CATCHER = 0x57544E43; // "CNTW" in memory
constexpr int CNT_MAX_DEPTH = 32;                // one connector bit per depth

// Own colour slots.
enum CntColourRole {
    CNT_COLOUR_TEXT,
    CNT_COLOUR_BACKGROUND,
    CNT_COLOUR_TITLE,
    CNT_COLOUR_TITLE_BACK,
    CNT_COLOUR_SELECTION,
    CNT_COLOUR_COUNT
};

// Title style bits (one edge at most, tested in this order: bump, sunken, raised, etched).
enum : uint32_t {
    CNT_TITLE_LEFT = 0x2,
    CNT_TITLE_RIGHT = 0x4,
    CNT_TITLE_BUMP = 0x10,
    CNT_TITLE_ETCHED = 0x20,
    CNT_TITLE_RAISED = 0x40,
    CNT_TITLE_SUNKEN = 0x80,
    CNT_TITLE_UNDERLINE = 0x100,
};

constexpr uint32_t CNT_OPTION_TREE_LINES = 0x1;

// The control block, shared by the container window and its list window.
struct CntControl {
    uint32_t eyeCatcher; // CNT_EYE_CATCHER
    HWND titleWindow;
    HWND listWindow;
    HBITMAP collapsedBitmap;
    HBITMAP expandedBitmap;
    HBITMAP pressedBitmap;
    HDC dc;               // while painting and during UM_CNT_DRAW
    CntLine* drawnLine;   // during UM_CNT_DRAW
    RECT cellRect;        // during UM_CNT_DRAW (buttons and drawn cells: the inner square)
    CntLine* pressedLine; // while set the focus does not move
    int captured;
    RECT captureRect;
    CntField* capturedField;
    int inside;
    int spacePressed;
    int selectionCarried;
    int hasFocus;
    CntField* selectedField;
    CntLine* selectedLine; // owners read the selection here
    int column;            // left edge of the selected field within its line
    int selectionSeen;
    uint32_t displayMask; // a line shows when (userValue & mask) == userValue
    uint32_t options;     // CNT_OPTION_...
    HFONT font;
    HDC measureDC;
    int indentWidth;
    int minRowHeight;
    int rowHeight;
    int halfIndent;
    int halfRow;
    SIZE titleSize;
    SIZE listSize;
    int borderWidth;
    int borderHeight;
    int titleHeight;
    char* titleText;
    uint32_t titleStyle; // CNT_TITLE_...
    int charUnit;
    int textHeight;
    int vScrollWidth;
    int hScrollHeight;
    CntColourSlot colours[CNT_COLOUR_COUNT];
    ScrollState hScroll;
    ScrollState vScroll;
    CntHeader* header;
    CntLine* firstDisplayed;
    int lineCount; // displayed lines
};

// The program-wide default colours of a new container.
extern COLORREF CntDefaultText, CntDefaultBackground, CntDefaultTitle, CntDefaultTitleBack,
    CntDefaultSelection;

// The control block of a container or list window, or null.
CntControl* CntControlOf(HWND window);

// The container (title) window, or null.
HWND CntCreate(HWND parent, HBITMAP collapsed, HBITMAP expanded, HBITMAP pressed);
int CntSetColours(HWND container, const COLORREF* text, const COLORREF* background,
                  const COLORREF* selection);
int CntSetFont(HWND container);
int CntShowTreeLines(HWND container);
int CntExpandAll(HWND container);
// Shows the new list (may be null) and gives back the old header, which the caller frees.
int CntSetRecords(HWND container, CntHeader** oldHeader, CntHeader* newHeader);
int CntLayout(CntControl* control, CntHeader* header);
void CntRecolour(CntControl* control);
