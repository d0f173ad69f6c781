// The plain views of a dialog's data: the fields window, one row per field that applies (its
// label and an edit holding the value's text), and the list's title and lines drawn column by
// column from the side's columns. GUI thread.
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

// Shows a dialog's data in two forms, an editable grid of fields and the text and drawing of its
// list. The fields window keeps a DlgvFields block in its user data: PCFRefreshFieldsView fills
// the edits from the record, and PCFPlainFieldsProc sends the operator's changes back into it
// through DlgvEdited. A refresh does nothing until WM_CREATE has stored that block. On the list
// side, titles, cell texts and widths all start from DlgvColumns, which prefers the current area's
// columns to the side's own.
constexpr int DLGV_FIRST_ID = 2000; // ids of the value edits: 2000 + field index
constexpr int DLGV_MAX_COLUMN_UNITS = 48;

// The record of a fields window: the dialog, and whether the edits are being filled (their
// changes then are not the operator's).
constexpr int DLGV_MAX_ROWS = 400;
// Allocated with CSGetMem when the window is created and freed at WM_NCDESTROY. No constructor
// runs on it, so WM_CREATE must set each member that is read before the first refresh.
struct DlgvFields {
    DialogWords* dialog;
    bool filling;
    // Set to -1 until the first refresh; only the first rows entries of index hold anything.
    int rows;                     // the rows made
    int16_t index[DLGV_MAX_ROWS]; // their fields, by index in the field table
};

// The flags and the type rule a field out first; PCFFieldApplies then decides from the level mask
// and the record's present values, so the answer for one field can change between refreshes.
bool DlgvFieldShown(DialogWords* d, FieldEntry* f) {
    if (f->flags & (PCF_FE_HIDDEN | PCF_FE_NO_STORAGE_HIDDEN | PCF_FE_QMGR_COLUMN)) return false;
    int type = f->attribute->fieldType;
    if (type == PCF_FT_CONSTANT || type == PCF_FT_CONSTANT_LIST || type == PCF_FT_MESSAGE)
        return false;
    return PCFFieldApplies(d->state, d->sideA.mask[0], d->sideA.mask[1], d->templ, nullptr, nullptr,
                           d->record, f, nullptr, nullptr) != 0;
}

// A column's drawn width: the column sizing's once the area has been measured, else its natural
// width.
int DlgvAreaWidth(DialogWords* d, int column) {
    ListArea* area = d->sideA.currentArea;
    if (!area || column >= area->columns) return 0;
    return PCFAreaSizes(area)[column].screen;
}

// The result is in pixels. The cap of 48 units limits only the value's share: the title is weighed
// afterwards and can widen the column beyond it, so a title of 90 characters gives 62 units.
int DlgvColumnWidth(DialogWords* d, const AttributeDef* a) {
    int units = PCFNaturalWidthUnits(a->fieldType, a->maximum, false, true);
    if (units <= 0) units = 12;
    if (units > DLGV_MAX_COLUMN_UNITS) units = DLGV_MAX_COLUMN_UNITS;
    const char* title = a->columnTitle ? a->columnTitle : a->label;
    // About two thirds of a unit per character plus 2 to spare: a title of 15 characters needs 15
    // * 2 / 3 + 2 = 12 units, which at a columnUnit of 7 makes 84 pixels.
    int titleUnits = title ? static_cast<int>(strlen(title)) * 2 / 3 + 2 : 0;
    if (titleUnits > units) units = titleUnits;
    return units * (d->columnUnit > 0 ? d->columnUnit : 8);
}

// Places the children in pairs, a label and then its edit. This relies on new child windows going
// to the bottom of the Z order, so that the walk meets them in creation order; SWP_NOZORDER keeps
// it that way.
void DlgvLayoutRows(HWND w, DialogWords* d) {
    RECT r;
    GetClientRect(w, &r);
    int row = d->rowHeight > 0 ? d->rowHeight : 20;
    int label = d->labelWidth > 0 ? d->labelWidth : 150;
    // The scroll position counts rows, not pixels. At position 3 with rows of 20 the first pair
    // starts at -60 and the fourth at 0, so rows scrolled off lie above the client area.
    int y = -d->fieldsScrollPos * row;
    int h = d->charHeight + 6;
    for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        HWND value = GetWindow(c, GW_HWNDNEXT);
        if (!value) break;
        SetWindowPos(c, nullptr, 4, y + (row - h) / 2 + 3, label, h, SWP_NOZORDER | SWP_NOACTIVATE);
        // The 12 are the 8 pixels between the label's width and the edit plus 4 at the right: a
        // client width of 500 with labels of 150 leaves 338. A very narrow window still gets edits
        // of 20.
        int width = r.right - label - 12;
        if (width < 20) width = 20;
        SetWindowPos(value, nullptr, label + 8, y + (row - h) / 2, width, h,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        // Step onto the edit, so that the loop's own advance lands on the next label.
        c = value;
        y += row;
    }
    // With a range of 0 to count - 1 and a page of whole visible rows, Windows lets the thumb
    // reach count - page, the same last position DlgvScroll allows: 30 rows and a page of 10 stop
    // at 20.
    SCROLLINFO si = {sizeof(si),
                     SIF_RANGE | SIF_PAGE | SIF_POS,
                     0,
                     d->fieldsLineCount - 1,
                     static_cast<UINT>(r.bottom / row),
                     d->fieldsScrollPos,
                     0};
    SetScrollInfo(w, SB_VERT, &si, TRUE);
}

void DlgvScroll(HWND w, DialogWords* d, int code) {
    RECT r;
    GetClientRect(w, &r);
    int row = d->rowHeight > 0 ? d->rowHeight : 20;
    int page = r.bottom / row;
    int pos = d->fieldsScrollPos;
    switch (code) {
    case SB_LINEUP:
        pos--;
        break;
    case SB_LINEDOWN:
        pos++;
        break;
    case SB_PAGEUP:
        pos -= page;
        break;
    case SB_PAGEDOWN:
        pos += page;
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        // The thumb's place is asked for because the message itself carries only 16 bits of it.
        SCROLLINFO si = {sizeof(si), SIF_TRACKPOS, 0, 0, 0, 0, 0};
        GetScrollInfo(w, SB_VERT, &si);
        pos = si.nTrackPos;
        break;
    }
    // Codes not handled above, such as SB_ENDSCROLL, move nothing and need no new layout.
    default:
        return;
    }
    // The lower limit must be applied last: with 5 rows and a page of 12, last is -7 and only the
    // second test brings the position back to 0.
    int last = d->fieldsLineCount - page;
    if (pos > last) pos = last;
    if (pos < 0) pos = 0;
    d->fieldsScrollPos = pos;
    DlgvLayoutRows(w, d);
}

// The operator's text into the record.
void DlgvEdited(DialogWords* d, HWND edit, int id) {
    // The id carries the place in the whole field table, not the row on screen: id 2007 is field 7
    // even when fields before it are not shown.
    int index = id - DLGV_FIRST_ID;
    FieldEntry* f = d->templ->fields + index;
    char text[PCF_FIELD_TEXT_ROOM];
    GetWindowTextA(edit, text, sizeof(text));
    char error[256] = "";
    // This runs on every change of the edit, so half-typed values are tried too. A nonzero result
    // puts the message in the status line; the edit keeps what was typed.
    if (PCFStoreFieldText(f, d->record, text, 0, 0, error)) PCFSetStatus(d, error, nullptr, 4);
}

} // namespace

// Works out which fields apply now and compares them with the rows already made. The same set only
// has its texts updated in place; a different one has all its children destroyed and made again.
void PCFRefreshFieldsView(DialogWords* d) {
    HWND w = d->fieldsWindow;
    if (!w || !d->record) return;
    auto* v = reinterpret_cast<DlgvFields*>(GetWindowLongPtrA(w, GWLP_USERDATA));
    if (!v) return;
    // The fields that apply now (a reply can change which do, by the object's type).
    int16_t shown[DLGV_MAX_ROWS];
    int count = 0;
    // The table ends at the entry without an attribute; fields beyond the first 400 shown are left
    // out.
    for (FieldEntry* f = d->templ->fields; f && f->attribute && count < DLGV_MAX_ROWS; ++f)
        if (DlgvFieldShown(d, f)) shown[count++] = static_cast<int16_t>(f - d->templ->fields);
    // The count is compared first, so memcmp reads only entries that were filled. The initial -1
    // matches no count, which makes the first refresh build the rows.
    bool same = count == v->rows &&
                memcmp(shown, v->index, sizeof(int16_t) * static_cast<size_t>(count)) == 0;
    // SetWindowTextA raises EN_CHANGE before it returns. Without this flag the window procedure
    // would take the refresh's own text for typing and store it in the record; it is cleared again
    // once the edits are filled.
    v->filling = true;
    if (!same) {
        // The first child is fetched afresh each time, since a destroyed window can't be used to
        // find its sibling.
        while (HWND c = GetWindow(w, GW_CHILD))
            DestroyWindow(c);
        memcpy(v->index, shown, sizeof(int16_t) * static_cast<size_t>(count));
        v->rows = count;
    }
    HFONT font = DialogFont ? DialogFont : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    char text[PCF_FIELD_TEXT_ROOM];
    for (int i = 0; i < count; ++i) {
        FieldEntry* f = d->templ->fields + shown[i];
        int id = DLGV_FIRST_ID + shown[i];
        const char* value = PCFFieldTextEx(f, d->record, 0, text, sizeof(text));
        if (!same) {
            // The label has to be created before its edit, as DlgvLayoutRows pairs them in that
            // order. Both start with no size and get their place from the layout at the end.
            HWND label = CreateWindowExA(
                0, "STATIC", f->attribute->label ? f->attribute->label : "",
                WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_ENDELLIPSIS, 0, 0, 0,
                0, w, nullptr, GetModuleHandleA(nullptr), nullptr);
            DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL;
            if ((f->flags & PCF_FE_READ_ONLY) || !PCFIsListDialog(d)) style |= ES_READONLY;
            // The style changes only what is drawn; DlgvEdited still reads the typed text.
            if (PCFFieldIsSecret(f)) style |= ES_PASSWORD;
            HWND edit = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", value ? value : "", style, 0, 0,
                                        0, 0, w, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                        GetModuleHandleA(nullptr), nullptr);
            SendMessageA(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
            SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
        } else if (HWND edit = GetDlgItem(w, id)) {
            char now[PCF_FIELD_TEXT_ROOM];
            GetWindowTextA(edit, now, sizeof(now));
            // Setting a text moves the caret and drops the selection, so an edit that already
            // shows the value is left alone.
            if (strcmp(now, value ? value : "") != 0) SetWindowTextA(edit, value ? value : "");
        }
    }
    d->fieldsLineCount = count;
    if (d->fieldsScrollPos > count) d->fieldsScrollPos = 0;
    v->filling = false;
    DlgvLayoutRows(w, d);
}

// The block is looked up for each message and is null before WM_CREATE and after WM_NCDESTROY,
// hence the tests of v. The window must be created with the DialogWords pointer as its creation
// parameter.
LRESULT CALLBACK PCFPlainFieldsProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    auto* v = reinterpret_cast<DlgvFields*>(GetWindowLongPtrA(w, GWLP_USERDATA));
    switch (m) {
    case WM_CREATE: {
        auto* block = static_cast<DlgvFields*>(CSGetMem(sizeof(DlgvFields)));
        // Answering -1 makes the window's creation fail, so no window is left without a block.
        if (!block) return -1;
        block->dialog =
            static_cast<DialogWords*>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams);
        block->filling = false;
        block->rows = -1;
        SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(block));
        return 0;
    }
    // The children are gone by the time this arrives, so a notification they send while being
    // destroyed still finds the block.
    case WM_NCDESTROY:
        if (v) CSFreeMem(v);
        SetWindowLongPtrA(w, GWLP_USERDATA, 0);
        break;
    case WM_SIZE:
        if (v) DlgvLayoutRows(w, v->dialog);
        return 0;
    case WM_VSCROLL:
        if (v) DlgvScroll(w, v->dialog, LOWORD(wp));
        return 0;
    case WM_COMMAND:
        if (v && !v->filling && HIWORD(wp) == EN_CHANGE && LOWORD(wp) >= DLGV_FIRST_ID)
            DlgvEdited(v->dialog, reinterpret_cast<HWND>(lp), LOWORD(wp));
        return 0;
    // Read-only edits send this message as well as labels, so both get the button face. The system
    // owns the brush, and it must not be deleted.
    case WM_CTLCOLORSTATIC:
        SetBkColor(reinterpret_cast<HDC>(wp), GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    default:
        break;
    }
    return DefWindowProcA(w, m, wp, lp);
}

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
// The place in out is also the column's index in the area, which is what DlgvEntryColumnText and
// DlgvAreaWidth are called with; leaving out a column in the middle would shift the texts against
// their titles.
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
constexpr int DLGV_MAX_COLUMNS = 64;

// The text of a list entry's column, from the area the entry lives in.
static bool DlgvEntryColumnText(DialogWords* d, ListEntry* entry, int column, char* buffer,
                                int size) {
    // Emptied first, so callers can ignore the result and use the buffer as a blank cell.
    buffer[0] = '\0';
    if (!entry) return false;
    DialogSide* side = entry->side ? entry->side : &d->sideA;
    ListArea* area = side->currentArea;
    const ListColumnCopy* columns = DlgvAreaColumns(area);
    ListFieldView v;
    // The order counts: the column is checked against the area before the entry is read, and v
    // holds something only after PCFEntryField succeeds.
    if (!columns || column >= area->columns || !PCFEntryField(area, entry, column, &v) ||
        !(v.state & LF_PRESENT))
        return false;
    std::string text;
    bool measured = false;
    if (!PCFCellText(d, columns[column].attribute, v, &text, &measured)) return false;
    snprintf(buffer, static_cast<size_t>(size), "%s", text.c_str());
    return true;
}

// A negative index asks for the titles, any other for that line of the list box. Cells are joined
// by tabs, so "AB" and "C" give a length of 4; -1 means there is no such line or no columns.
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
        // LB_GETITEMDATA answers -1 for a line that does not exist, which would be taken for an
        // entry's pointer.
        if (index >= count) return -1;
        entry = reinterpret_cast<ListEntry*>(
            SendMessageA(d->listWindow, LB_GETITEMDATA, static_cast<WPARAM>(index), 0));
    }
    int at = 0;
    char cell[PCF_FIELD_TEXT_ROOM];
    std::string title;
    for (int c = 0; c < n; ++c) {
        const char* text = cell;
        // The title is kept in a string declared outside the loop, since text still points into it
        // when the cell is written below.
        if (index < 0)
            text = (title = DlgvTitle(d, columns[c])).c_str();
        else
            DlgvEntryColumnText(d, entry, c, cell, sizeof(cell));
        int w = snprintf(buffer + at, static_cast<size_t>(size - at), "%s%s", c ? "\t" : "", text);
        // snprintf returns the length it needed, so a cell that does not fit ends the line. This
        // keeps at below size and the room passed to the next call positive.
        if (w < 0 || w >= size - at) break;
        at += w;
    }
    return at;
}

void PCFRefreshListView(DialogWords* d) {
    if (!d->listWindow) return;
    if (d->sideA.currentArea) {
        // The column sizing sets the widths and the scroll extent of a measured list.
        PCFCalculateListSizes(d, 0, 0, 1, 0);
    } else {
        // Without an area each width is the natural one; their sum is given to the list box, which
        // does not work out its scroll width by itself.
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

// Items of controls other than the title child go to PCFPaintListEntry; the code below draws the
// headings. A null item gets past the first test and leaves with no columns.
void PCFDrawListItem(DialogWords* d, const DRAWITEMSTRUCT* item) {
    if (item && item->CtlID != TITLE_CHILD_ID) {
        PCFPaintListEntry(d, item);
        return;
    }
    DlgvColumn columns[DLGV_MAX_COLUMNS];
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
        // A column without width takes no room, so the next one closes up to it.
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
    // The strip to the right of the last column gets a raised edge too, so the heading runs across
    // the whole width.
    if (title && x < r.right) {
        RECT rest = {x, r.top, r.right, r.bottom};
        DrawEdge(dc, &rest, EDGE_RAISED, BF_RECT);
    }
    if (!title && (item->itemState & LIST_ITEM_FOCUSED)) DrawFocusRect(dc, &r);
}
