// The painting of list entries cell by cell (their colours, status lights, flashing, lowlight,
// stripes, rule lines and 3-D cell edges by preference), the same painter printing a list, and
// the printing of a detail dialog's fields. GUI thread.
#pragma once

#include <windows.h>
#include <cstdint>
#include <string>

#include "listarea.h"
#include "pcfdlg.h"

struct PrintJob;

// Colour indices of the colour table the painter uses.
enum PCFPaintColour : int {
    PAINT_LIST_BACKGROUND = 7,
    PAINT_LIST_FOREGROUND = 8,
    PAINT_SELECT_BACKGROUND = 31,
    PAINT_SELECT_FOREGROUND = 32,
    PAINT_STRIPE_BACKGROUND = 33,
    PAINT_LOWLIGHT_FOREGROUND = 40,
};

// The colours handed to the cell painter for an entry: the entry's own where it has them, else
// the selection colours (which the cell painter swaps back) or the list's, striped on odd items.
struct PCFColourPair {
    COLORREF text, back;
};
PCFColourPair PCFEntryColours(const ListEntry* entry, bool selected, int item, bool striped,
                              const COLORREF* table);

// What decides a cell's final colours.
struct PCFCellLook {
    PCFColourPair entry; // from PCFEntryColours
    bool ownColours;     // the value's type uses its own cell colours and flashing
    uint16_t state;      // the value's state (LF_ bits, 0x4 differs from the other side)
    COLORREF cellText, cellBack;
    bool entryFlashes; // entry flag 0x400
    bool phase;        // the flash phase
    bool selected;     // the entry is selected (screen only)
    bool lowlight;     // from PCFCellLowlight
    COLORREF lowlightColour;
};
PCFColourPair PCFCellColours(const PCFCellLook& look);
// Whether a value is drawn in the lowlight colour (dialog options, the column word, the value's
// state and the entry's flags).
bool PCFCellLowlight(uint32_t options, uint16_t columnWord, uint16_t state, uint16_t entryFlags);

// The cell edge the line preferences (po2) ask for: false when the cell gets none.
bool PCFCellEdge(uint32_t po2, bool selected, bool aboveSelected, bool belowSelected, UINT* edge,
                 UINT* flags);

// The drawn text of a string-list value: separators joined by ',' (with "Show multi-fields"),
// else the first element followed by '+' when there are more.
std::string PCFStringListText(const char* text, int length, bool separated, bool multiFields);

// The cell colours stored in a field (integer, real, text, list and type-17 layouts); fields
// of the types that hold them only.
bool PCFFieldHasCellColours(int16_t fieldType);
void PCFFieldCellColours(const ListFieldView& v, COLORREF* text, COLORREF* back);

// Paints one list entry (WM_DRAWITEM of the list), or prints it with print set: the cells from
// the side's list area, the rest of the item in the list background, the rule line or focus.
void PCFPaintListEntry(DialogWords* dialog, const DRAWITEMSTRUCT* item);
// Tests: the screen painter draws each cell whole in turn (its fill, text and edge), which the
// row painter's passes must come to pixel for pixel; false (the default): the passes. GUI thread.
extern bool PCFPaintCellByCell;
// The cell painter: the entry's cells into rect (the rectangle starts at minus the horizontal
// scroll position). state: LIST_ITEM_ bits.
void PCFDrawEntryCells(bool print, HDC dc, DialogWords* dialog, ListEntry* entry, COLORREF text,
                       COLORREF back, UINT state, const RECT* rect);

// The print owner side of a dialog: UM_PRINT_MEASURE (measure 1) or UM_PRINT_PAGE (0) of a list
// dialog or a detail dialog. UM_PRINT_END frees nothing: the dialog keeps no print state.
void PCFPaintList(PrintJob* job, DialogWords* dialog, int measure);
void PCFPrintList(PrintJob* job, DialogWords* dialog, int measure);
void PCFPrintFields(PrintJob* job, DialogWords* dialog, int measure);
