// The plain view of a list dialog's data: the list's title and lines drawn column by column
// from the side's columns. GUI thread.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "cs.h"
#include "dlgwin.h"
#include "listarea.h"
#include "listcols.h"
#include "listctl.h"
#include "listpaint.h"
#include "listupd.h"
#include "pcfrec.h"
#include "pcftab.h"
#include "winutil.h"

namespace {

// Turns the columns of a list dialog into text, widths and drawn title cells. DlgvColumns gives
// the columns, from the area once it has some and else from the side, and an index into its result
// is also the area's column index, which DlgvWidth and DlgvEntryColumnText rely on.
// PCFListLineText and PCFListCellWidths report a line to a caller; PCFDrawListItem draws the
// titles and hands the list's lines to PCFPaintListEntry. Entries are reached through the list
// window's item data, so an index holds only as long as the list does not change.
constexpr int DLGV_MAX_COLUMN_UNITS = 48;

// A column's drawn width: the column sizing's once the area has been measured, else its natural
// width.
int DlgvAreaWidth(DialogWords* d, int column) {
    ListArea* area = d->sideA.currentArea;
    if (!area || column >= area->columns) return 0;
    return PCFAreaSizes(area)[column].screen;
}

// The width comes from the field's type: 12 units when that gives none, at most 48. The title is
// compared after this limit and can exceed it: 15 characters need 15 * 2 / 3 + 2 = 12 units, which
// is 96 pixels at 8 a unit, while 90 characters need 62 units.
int DlgvColumnWidth(DialogWords* d, const AttributeDef* a) {
    int units = PCFNaturalWidthUnits(a->fieldType, a->maximum, false, true);
    if (units <= 0) units = 12;
    if (units > DLGV_MAX_COLUMN_UNITS) units = DLGV_MAX_COLUMN_UNITS;
    const char* title = a->columnTitle ? a->columnTitle : a->label;
    int titleUnits = title ? static_cast<int>(strlen(title)) * 2 / 3 + 2 : 0;
    if (titleUnits > units) units = titleUnits;
    return units * (d->columnUnit > 0 ? d->columnUnit : 8);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The list

// The column list of a side's list: the area's own copy once it holds replies, else the side's.
const ListColumnCopy* DlgvAreaColumns(ListArea* area) {
    return area && area->columns > 0 ? PCFAreaColumns(area) : nullptr;
}

// The columns the list shows, at most max; their number.
struct DlgvColumn {
    const AttributeDef* attribute;
    uint16_t word;
};
// Hidden columns are kept, with no gap, so that position n here is column n of the area. Both
// sources end early at a null attribute, which closes the side's list.
int DlgvColumns(DialogWords* d, DlgvColumn* out, int max) {
    int n = 0;
    if (const ListColumnCopy* copy = DlgvAreaColumns(d->sideA.currentArea)) {
        for (int i = 0; i < d->sideA.currentArea->columns && copy[i].attribute && n < max; ++i)
            out[n++] = {copy[i].attribute, copy[i].columnWord};
        return n;
    }
    for (ListColumn* c = d->sideA.columns; c && c->attribute && n < max; ++c)
        out[n++] = {c->attribute, c->columnWord};
    return n;
}
// The title of a column in the dialog's heading style.
std::string DlgvTitle(DialogWords* d, const DlgvColumn& c) {
    // The name may lie in this local buffer, so it is returned as a string of its own.
    char buffer[200];
    const char* t = PCFGetEntryName(0, d, c.attribute, c.word, buffer, sizeof(buffer));
    return t ? t : "";
}
// The drawn width of column index: the column sizing's once the list holds an area (0 for a
// column it does not show), else the natural width.
int DlgvWidth(DialogWords* d, const DlgvColumn* columns, int index) {
    ListArea* area = d->sideA.currentArea;
    if (area && index < area->columns && d->columnsWidth > 0) return DlgvAreaWidth(d, index);
    return DlgvColumnWidth(d, columns[index].attribute);
}
// Columns after the 64th are left out of texts, widths and title drawing alike.
constexpr int DLGV_MAX_COLUMNS = 64;

// The text of a list entry's column, from the area the entry lives in.
static bool DlgvEntryColumnText(DialogWords* d, ListEntry* entry, int column, char* buffer,
                                int size) {
    // Emptied first, so that callers that ignore a false result get a blank cell.
    buffer[0] = '\0';
    if (!entry) return false;
    // A line belongs to the side its entry names, so the column is looked up in that side's area
    // and checked against it, not against side A's.
    DialogSide* side = entry->side ? entry->side : &d->sideA;
    ListArea* area = side->currentArea;
    const ListColumnCopy* columns = DlgvAreaColumns(area);
    ListFieldView v;
    if (!columns || column >= area->columns || !PCFEntryField(area, entry, column, &v) ||
        !(v.state & LF_PRESENT))
        return false;
    std::string text;
    bool measured = false;
    if (!PCFCellText(d, columns[column].attribute, v, &text, &measured)) return false;
    snprintf(buffer, static_cast<size_t>(size), "%s", text.c_str());
    return true;
}

// A negative index gives the titles, else the line's cells, parted by tabs. -1 means there is
// nothing to give: no buffer, no columns, no list window or an index past the end.
int PCFListLineText(DialogWords* d, int index, char* buffer, int size) {
    if (!buffer || size <= 0) return -1;
    buffer[0] = '\0';
    DlgvColumn columns[DLGV_MAX_COLUMNS];
    int n = PCFIsListDialog(d) ? DlgvColumns(d, columns, DLGV_MAX_COLUMNS) : 0;
    if (!n) return -1;
    ListEntry* entry = nullptr;
    if (index >= 0) {
        if (!d->listWindow) return -1;
        LRESULT count = SendMessageA(d->listWindow, LB_GETCOUNT, 0, 0);
        if (index >= count) return -1;
        entry = reinterpret_cast<ListEntry*>(
            SendMessageA(d->listWindow, LB_GETITEMDATA, static_cast<WPARAM>(index), 0));
    }
    int at = 0;
    char cell[PCF_FIELD_TEXT_ROOM];
    std::string title;
    for (int c = 0; c < n; ++c) {
        const char* text = cell;
        if (index < 0)
            text = (title = DlgvTitle(d, columns[c])).c_str();
        else
            DlgvEntryColumnText(d, entry, c, cell, sizeof(cell));
        int w = snprintf(buffer + at, static_cast<size_t>(size - at), "%s%s", c ? "\t" : "", text);
        // snprintf returns the length it needed, so a cell that does not fit ends the loop and is
        // not counted. With size 10, "abcde" and then "fghij": the second needs 6 with its tab,
        // only 5 are left, and 5 is returned.
        if (w < 0 || w >= size - at) break;
        at += w;
    }
    return at;
}

// For each column gives the drawn width and the width its text needs, as in "96:41", so a text
// wider than its column can be told. Unlike PCFListLineText it takes no negative index for the
// titles.
int PCFListCellWidths(DialogWords* d, int index, char* buffer, int size) {
    if (!buffer || size <= 0 || index < 0 || !d->listWindow) return -1;
    buffer[0] = '\0';
    DlgvColumn columns[DLGV_MAX_COLUMNS];
    int n = PCFIsListDialog(d) ? DlgvColumns(d, columns, DLGV_MAX_COLUMNS) : 0;
    if (!n || index >= SendMessageA(d->listWindow, LB_GETCOUNT, 0, 0)) return -1;
    auto* entry = reinterpret_cast<ListEntry*>(
        SendMessageA(d->listWindow, LB_GETITEMDATA, static_cast<WPARAM>(index), 0));
    // (The list a split list shows alone is its title list's.)
    auto rows = reinterpret_cast<HWND>(SendMessageA(d->listWindow, UM_LB_GETLIST, 1, 0));
    HWND painted = rows ? rows : d->listWindow;
    HDC dc = GetDC(painted);
    if (!dc) return -1;
    auto font = reinterpret_cast<HFONT>(SendMessageA(painted, WM_GETFONT, 0, 0));
    // A window without a font of its own draws with the DC's default, so nothing is selected then
    // and nothing put back.
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    int at = 0;
    char cell[PCF_FIELD_TEXT_ROOM];
    for (int c = 0; c < n; ++c) {
        int textWidth = 0;
        if (DlgvEntryColumnText(d, entry, c, cell, sizeof(cell)) && cell[0]) {
            RECT r = {0, 0, 0, 0};
            DrawTextA(dc, cell, -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
            textWidth = r.right - r.left;
        }
        int w = snprintf(buffer + at, static_cast<size_t>(size - at), "%s%d:%d", c ? "\t" : "",
                         DlgvWidth(d, columns, c), textWidth);
        if (w < 0 || w >= size - at) break;
        at += w;
    }
    if (old) SelectObject(dc, old);
    ReleaseDC(painted, dc);
    return at;
}

void PCFRefreshListView(DialogWords* d) {
    if (!d->listWindow) return;
    if (d->sideA.currentArea) {
        // The column sizing sets the widths and the scroll extent of a measured list.
        PCFCalculateListSizes(d, 0, 0, 1, 0);
    } else {
        // Without an area there is no column sizing, so the sum of the natural widths becomes the
        // scroll extent: 96, 80 and 120 give 296.
        int total = 0;
        DlgvColumn columns[DLGV_MAX_COLUMNS];
        int n = DlgvColumns(d, columns, DLGV_MAX_COLUMNS);
        for (int c = 0; c < n; ++c)
            total += DlgvWidth(d, columns, c);
        SendMessageA(d->listWindow, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(total), 1);
    }
    InvalidateRect(d->listWindow, nullptr, FALSE);
    for (HWND title : d->titleChildren)
        if (title) InvalidateRect(title, nullptr, FALSE);
    RECT client;
    GetClientRect(d->window, &client);
    RECT count = {d->countBoxLeft, d->countBoxTop, client.right, d->statusBottom};
    InvalidateRect(d->window, &count, FALSE);
}

void PCFDrawListItem(DialogWords* d, const DRAWITEMSTRUCT* item) {
    if (item && item->CtlID != TITLE_CHILD_ID) {
        PCFPaintListEntry(d, item);
        return;
    }
    DlgvColumn columns[DLGV_MAX_COLUMNS];
    // Past the test above the item is the title band or null; null gives no columns and ends at
    // the next test.
    int n = item ? DlgvColumns(d, columns, DLGV_MAX_COLUMNS) : 0;
    if (!n) return;
    HDC dc = item->hDC;
    RECT r = item->rcItem;
    bool title = item->CtlID == TITLE_CHILD_ID;
    bool selected = !title && (item->itemState & LIST_ITEM_SELECTED);
    FillRect(dc, &r,
             GetSysColorBrush(title      ? COLOR_BTNFACE
                              : selected ? COLOR_HIGHLIGHT
                                         : COLOR_WINDOW));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    int x = r.left;
    char cell[PCF_FIELD_TEXT_ROOM];
    auto* entry = reinterpret_cast<ListEntry*>(item->itemData);
    std::string heading;
    for (int c = 0; c < n; ++c) {
        const AttributeDef* a = columns[c].attribute;
        int width = DlgvWidth(d, columns, c);
        // A width of 0 is a column the sizing does not show: it takes no room, and the next one
        // starts at the same x.
        if (width <= 0) continue;
        RECT cellBox = {x, r.top, x + width, r.bottom};
        const char* text = cell;
        if (title) {
            text = (heading = DlgvTitle(d, columns[c])).c_str();
        } else {
            DlgvEntryColumnText(d, entry, c, cell, sizeof(cell));
        }
        RECT textBox = {x + 4, r.top, x + width - 4, r.bottom};
        bool number = PCFIsIntegerType(a->fieldType) && a->fieldType != PCF_FT_ENUM && !a->values;
        DrawTextA(dc, text, -1, &textBox,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS |
                      (number && !title ? DT_RIGHT : DT_LEFT));
        if (title) DrawEdge(dc, &cellBox, EDGE_RAISED, BF_RECT);
        x += width;
    }
    // An empty raised cell fills the band after the last column.
    if (title && x < r.right) {
        RECT rest = {x, r.top, r.right, r.bottom};
        DrawEdge(dc, &rest, EDGE_RAISED, BF_RECT);
    }
    if (!title && (item->itemState & LIST_ITEM_FOCUSED)) DrawFocusRect(dc, &r);
}
