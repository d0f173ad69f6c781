// List columns: column lists kept valid for a queue manager's platform and level, the title
// texts of the four heading styles, the title cells under the mouse and sorting by a click.
#pragma once

#include <cstddef>
#include <cstdint>

#include "listarea.h"
#include "pcfdlg.h"

// Column word bits.
enum : uint16_t {
    COL_DISPLAYED = 0x2,    // displayed without standing in "List Contents"
    COL_SORT_DOWN = 0x8,    // the primary sort column, descending
    COL_SHORT_TITLE = 0x20, // "Auto" headings show the column title
    COL_SECOND_SORT = 0x40, // the secondary sort column
    COL_FIXED_WIDTH = 0x80,
    COL_NOT_SORTABLE = 0x100,
    COL_SHOWN = 0x800,      // set by the column sizing
    COL_DIFFERENT = 0x1000, // some entry differs in this column
    COL_OPERATOR_WIDTH = 0x4000,
    COL_WEB = 0x8000,
};

// Heading styles (the dialog state's bits 0x0F000000).
enum : uint32_t {
    PCF_TITLES_AUTO = 0x1000000,
    PCF_TITLES_FULL = 0x2000000,
    PCF_TITLES_SHORT = 0x4000000,
    PCF_TITLES_KEYWORD = 0x8000000,
    PCF_TITLES_MASK = 0x0F000000,
};

// The title text of a column in the style (0: the dialog's own style) into the caller's buffer.
const char* PCFGetEntryName(uint32_t style, const DialogWords* dialog,
                            const AttributeDef* attribute, uint16_t columnWord, char* buffer,
                            size_t size);

// A click on the title of column clicked: it becomes the primary sort column (descending at
// the first click, reversed at each further one), and the previous primary column becomes the
// secondary one. Columns that cannot be sorted are left as they are; false then.
bool PCFSortColumnWords(ListColumnCopy* columns, int count, int clicked);

// The shown column of the area whose title cell holds x (window x plus the horizontal scroll
// position): its index, or -1. *border is set when x lies within borderWidth of a cell's right
// edge (or the left edge of any cell but the first), naming the column left of the border.
int PCFTitleHit(ListArea* area, int x, int borderWidth, bool* border);

// Keeps a side's column list valid for the mask: columns without a field of the template's
// detail table valid for the mask, and a column repeating the parameter of the one before,
// are left out of a new list the side then owns.
void CheckValidOneList(DialogWords* dialog, Location* location, ListColumn** list, int32_t* owned);

// Moving a dragged column: the place the column taken from source ends at when dropped onto
// target (onto its right-hand neighbour the two swap, otherwise it goes just before target).
int PCFMoveDestination(int source, int target);
// Moves column source of the side's current area to before target: each entry's values and the
// area's per-column arrays. False when nothing moved.
bool PCFMoveColumn(int target, DialogSide* side, int source);
// Moves the column in every side's area; *order is the new column order (allocated, the
// caller's: ListDlgApplyList makes it the dialog's list), null when storage ran out. False when
// nothing moved.
bool PCFMoveColumns(DialogWords* dialog, int source, int target, ListColumn** order);
// Whether the area's columns are the list's: the same attributes in the same order, each chosen
// or not alike.
bool PCFSameColumns(ListArea* area, const ListColumn* list);
// A copy of the area for the column list, each value taken over by its parameter and a value
// not received yet marked so (*missing then set); null when the columns are the same or storage
// ran out.
ListArea* PCFRebuildArea(ListArea* area, const ListColumn* list, bool* missing);
// Every side takes side A's column list and its shown area is rebuilt for it; with refresh a
// refresh is posted when values are missing.
void PCFRebuildSideAreas(DialogWords* dialog, int refresh);
// When tracing: the list's name and address, then each column's label and word.
void DumpValueList(const ListColumn* list, const char* name);

// The tooltip of a title cell: "label (keyword)" of the column's attribute, or one blank when
// the mouse is over no column.
const char* PCFTitleTipText(const AttributeDef* attribute, char* buffer, size_t size);
// The width of a column whose border is dragged from pressX to x, pressWidth wide at the press:
// never narrower than 1 pixel.
int PCFTitleResizeWidth(int pressWidth, int pressX, int x);
