// List columns (listcols.h): validity for a platform and level, titles, title hits, sorting.
#include "listcols.h"

#include <cstdio>
#include <cstring>

#include "cssettings.h"
#include "cs.h"
#include "cstrace.h"
#include "location.h"
#include "listupd.h"
#include "pcftab.h"
#include "csprofile.h"

// Works on the column words of a list: heading texts, the column under a click, the sort marks,
// and which columns a queue manager's level allows. A click on a title runs from PCFSortList
// through PCFTitleHit and PCFSortColumn to PCFSortColumnWords, which changes the marks in side A's
// shown area. PCFSortColumn then copies those marks to the other sides' areas before it asks
// PCFUpdateList for the new order. CheckValidLists works apart from that path: it replaces the
// sides' own column lists, not the areas.
const char* PCFGetEntryName(uint32_t style, const DialogWords* dialog,
                            const AttributeDef* attribute, uint16_t columnWord, char* buffer,
                            size_t size) {
    // Style 0 takes the style bits of the dialog state, or Auto without a dialog. A state with
    // none of these bits set stays 0 and ends in the default branch.
    if (!style) style = dialog ? dialog->state & PCF_TITLES_MASK : PCF_TITLES_AUTO;
    const char* label = attribute && attribute->label ? attribute->label : "";
    // A missing attribute or label gives an empty text, and a missing column title falls back to
    // the label, so the text printed below is not null.
    const char* title = attribute && attribute->columnTitle ? attribute->columnTitle : label;
    const char* text;
    switch (style) {
    case PCF_TITLES_AUTO:
        text = (columnWord & COL_SHORT_TITLE) ? title : label;
        break;
    case PCF_TITLES_FULL:
        text = label;
        break;
    case PCF_TITLES_SHORT:
        text = title;
        break;
    case PCF_TITLES_KEYWORD:
        text = attribute && attribute->keyword ? attribute->keyword : "";
        break;
    default:
        CSTRAP(static_cast<int>(style));
        text = "Oops!";
        break;
    }
    if (SwitchDebug)
        snprintf(buffer, size, "%s(%s%s)", text, (columnWord & COL_CHOSEN) ? "U" : "",
                 (columnWord & COL_DISPLAYED) ? "F" : "");
    else
        snprintf(buffer, size, "%s", text);
    return buffer;
}

bool PCFSortColumnWords(ListColumnCopy* columns, int count, int clicked) {
    // Refusing before any word changes keeps the old sort order intact for an unsortable column or
    // an index out of range.
    if (clicked < 0 || clicked >= count || (columns[clicked].columnWord & COL_NOT_SORTABLE))
        return false;
    // Both are looked up among the other columns, so a second click on the primary column finds no
    // previous one and leaves the secondary mark where it is. Example: with column 0 descending, a
    // click on 2 makes 2 descending and 0 secondary; another click on 2 only turns it ascending.
    int previous = -1, previousSecond = -1;
    for (int i = 0; i < count; ++i) {
        if (i == clicked) continue;
        if (columns[i].columnWord & (COL_SORT_UP | COL_SORT_DOWN)) previous = i;
        if (columns[i].columnWord & COL_SECOND_SORT) previousSecond = i;
        // The direction bits go from the other columns, so one column at most carries a direction
        // afterwards. A secondary column keeps no direction of its own.
        columns[i].columnWord &= static_cast<uint16_t>(~(COL_SORT_UP | COL_SORT_DOWN));
    }
    uint16_t& word = columns[clicked].columnWord;
    if (word & COL_SORT_UP)
        word = static_cast<uint16_t>((word & ~COL_SORT_UP) | COL_SORT_DOWN);
    else if (word & COL_SORT_DOWN)
        word = static_cast<uint16_t>((word & ~COL_SORT_DOWN) | COL_SORT_UP);
    else
        word |= COL_SORT_DOWN;
    // A former secondary column that is clicked becomes primary and must not hold both marks.
    word &= static_cast<uint16_t>(~COL_SECOND_SORT);
    if (previous >= 0) {
        if (previousSecond >= 0)
            columns[previousSecond].columnWord &= static_cast<uint16_t>(~COL_SECOND_SORT);
        columns[previous].columnWord |= COL_SECOND_SORT;
    }
    return true;
}

// Adds up the drawn widths from the left until a cell or border holds x. Example: with cells 50
// and 30 wide and a border width of 3, x = 52 gives column 0 with *border set, and x = 60 gives
// column 1 without it. Right of the last cell and its border the result is -1.
int PCFTitleHit(ListArea* area, int x, int borderWidth, bool* border) {
    *border = false;
    if (!area) return -1;
    ListColumnCopy* columns = PCFAreaColumns(area);
    ListColumnSize* sizes = PCFAreaSizes(area);
    ListColumnWidth* widths = PCFAreaWidths(area);
    int left = 0, previous = -1;
    for (int i = 0; i < area->columns; ++i) {
        // Columns that are not shown or have no measured width take no room, so they must not move
        // the left edge of those after them.
        if (!(columns[i].columnWord & (COL_SHOWN | COL_DISPLAYED)) || !widths[i].screen) continue;
        int right = left + sizes[i].screen;
        if (previous >= 0 && x >= left - borderWidth && x <= left + borderWidth) {
            *border = true;
            return previous;
        }
        if (x >= right - borderWidth && x <= right + borderWidth) {
            *border = true;
            return i;
        }
        if (x >= left && x < right) return i;
        previous = i;
        left = right;
    }
    return -1;
}

void CheckValidOneList(DialogWords* dialog, Location* location, ListColumn** list, int32_t* owned) {
    if (!dialog || !dialog->templ || !list || !*list) return;
    if (CSTraceOn) DumpValueList(*list, "CheckValidOneList");
    uint32_t mask[2];
    // The location's level decides when there is one; otherwise the mask of side A does, whichever
    // side the list belongs to.
    if (location)
        std::memcpy(mask, location->levelMask, sizeof(mask));
    else
        std::memcpy(mask, dialog->sideA.mask, sizeof(mask));
    FieldEntry* detail =
        dialog->templ->detailFields ? dialog->templ->detailFields : dialog->templ->fields;
    ListColumn* columns = *list;
    int n = 0;
    bool valid = true;
    // Columns of parameter 0 show a filter's displayed variables: no table holds them.
    for (; columns[n].attribute; ++n)
        if (columns[n].attribute->parameterId != 0 &&
            !PCFFindFieldDef(mask[0], mask[1], detail, columns[n].attribute->parameterId))
            valid = false;
    if (valid) return;
    // One element more than the columns found leaves room for the null attribute that ends the
    // list.
    auto* fresh = static_cast<ListColumn*>(CSGetMem(sizeof(ListColumn) * size_t(n + 1)));
    if (!fresh) return; // the list stays as it is
    int k = 0;
    for (int i = 0; i < n; ++i) {
        if (columns[i].attribute->parameterId == 0) {
            fresh[k++] = columns[i];
            continue;
        }
        FieldEntry* field =
            PCFFindFieldDef(mask[0], mask[1], detail, columns[i].attribute->parameterId);
        if (!field) continue;
        // The comparison is with the last column kept, so two equal parameters also merge when the
        // column between them was dropped: 5, 9, 5 with 9 invalid becomes a single 5.
        if (k > 0 && fresh[k - 1].attribute->parameterId == field->attribute->parameterId) continue;
        // The attribute comes from the table entry found for this mask and may differ from the old
        // one; the column word is carried over.
        fresh[k++] = {field->attribute, columns[i].columnWord};
    }
    fresh[k] = {nullptr, 0};
    // The old list may go only now, after its words were copied, and only if the side owned it; a
    // list it did not own is left alone.
    if (*owned) CSFreeMem(columns);
    *list = fresh;
    *owned = 1;
}

void CheckValidLists(DialogWords* dialog) {
    if (!dialog) return;
    CheckValidOneList(dialog, dialog->sideA.location, &dialog->sideA.columns,
                      &dialog->sideA.columnsOwned);
    // Without a location side B is skipped, while side A is checked in any case, by its own mask
    // if need be.
    if (dialog->sideB.location)
        CheckValidOneList(dialog, dialog->sideB.location, &dialog->sideB.columns,
                          &dialog->sideB.columnsOwned);
}

void PCFSortColumn(DialogWords* dialog, int columnIndex) {
    if (!dialog) return;
    ListArea* area = dialog->sideA.currentArea;
    if (!area || !PCFSortColumnWords(PCFAreaColumns(area), area->columns, columnIndex)) return;
    // The sides' own lists remember the order for the next refresh of each of them.
    ListColumnCopy* sorted = PCFAreaColumns(area);
    // Columns are matched by attribute address, not by position, since the sides may show
    // different columns. A column that side A lacks keeps its marks.
    for (DialogSide* s = dialog->sides ? dialog->sides : &dialog->sideA; s; s = s->next) {
        ListArea* other = s->currentArea;
        if (!other || other == area) continue;
        ListColumnCopy* columns = PCFAreaColumns(other);
        for (int i = 0; i < other->columns; ++i)
            for (int j = 0; j < area->columns; ++j)
                if (columns[i].attribute == sorted[j].attribute)
                    columns[i].columnWord =
                        static_cast<uint16_t>((columns[i].columnWord & ~COL_SORT_MARKS) |
                                              (sorted[j].columnWord & COL_SORT_MARKS));
    }
    uint32_t mode = (AppOptions.po3 & PO3_REPOSITION_ON_SORT) ? 0 : 0x2;
    PCFUpdateList(nullptr, nullptr, dialog, mode, 0, nullptr);
}

void PCFSortList(DialogWords* dialog, int x) {
    if (!dialog) return;
    bool border = false;
    int column = PCFTitleHit(dialog->sideA.currentArea, x, 0, &border);
    if (column >= 0) PCFSortColumn(dialog, column);
}
