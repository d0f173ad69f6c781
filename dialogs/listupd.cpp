// The list update (listupd.h): one pass over the dialog's list areas gives the shown entries in
// list order; the list box is then brought to them. When the entries listed and their order
// are those the list box already holds, only the rows whose content changed are repainted.
#include "listupd.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cs.h"
#include "cssettings.h"
#include "cstrace.h"
#include "defobj.h"
#include "listcols.h"
#include "listctl.h"
#include "prf.h"

namespace {

// Turns the list areas of a dialog's sides into sorted rows and brings the list box to them.
// PCFUpdateList moves each side's new area to current and the current one to old, reads selection
// and caret from the list box while the old entries still exist, and lets PCFBuildListRows
// measure, filter, digest and sort. A cache per dialog remembers the last rows and decides between
// an update in place and a rebuild. Old areas are freed only after the list box holds the new
// entries. The selection walk and the caches are unlocked globals of the GUI thread.
constexpr uint32_t SIDE_TICKED = 0x1;
constexpr uint32_t DLG_WEB = 0x80;   // flags
constexpr uint32_t DLG_ALARM = 0x80; // state
constexpr uint32_t OPT_MARK_DIFFS = 0x400000, OPT_ONLY_DIFFS = 0x800000;
constexpr uint32_t MODE_PRINT = 0x1, MODE_TOP = 0x2;

// What the list box was last given, to tell an unchanged refresh.
struct LUxCache {
    // Null in a new cache, so a dialog's first update always takes the rebuild path.
    HWND list;
    // The three vectors run parallel, one element per row in sorted order. The entries serve only
    // as addresses to compare with the item data and are not read through.
    std::vector<std::string> keys;
    std::vector<uint64_t> contents;
    std::vector<ListEntry*> entries;
};

// The selection of the list box as NextSelectedItem hands it out (GUI thread).
std::vector<int> LUxSelection;
size_t LUxSelectionAt = 0;

// Folds bytes into h by xor and multiply, so their order counts and one call's result can seed the
// next. Rows with equal digests are taken as having the same content and are not repainted.
uint64_t LUxHash(uint64_t h, const void* data, size_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}

// Without a chain the embedded side A stands in, so callers can loop over next in either case.
DialogSide* LUxFirstSide(DialogWords* dialog) {
    return dialog->sides ? dialog->sides : &dialog->sideA;
}

// A side lists its entries when it is ticked, or when it is the dialog's only side.
bool LUxSideActive(DialogWords* dialog, DialogSide* side) {
    bool only = LUxFirstSide(dialog) == side && !side->next;
    // The test for currentArea comes with every yes, which lets PCFBuildListRows use the area
    // without a check of its own.
    return side->currentArea && ((side->sideFlags & SIDE_TICKED) || only);
}

// Raises a 16-bit width and never lowers it: 70000 is stored as 65535, and a smaller or negative
// value changes nothing. Widths must therefore be zeroed before a new measuring pass.
void LUxGrow(uint16_t* value, int to) {
    if (to > 0xFFFF) to = 0xFFFF;
    if (to > *value) *value = static_cast<uint16_t>(to);
}

// Needs the finished content flags of the row pass: a column without content gets zero widths and
// its headings are not measured.
void LUxMeasureHeadings(DialogWords* dialog, ListArea* layout, const std::vector<bool>& content,
                        const PCFTextMeasure* screen, const PCFTextMeasure* print) {
    ListColumnCopy* columns = PCFAreaColumns(layout);
    ListHeadingWidth* headings = PCFAreaHeadings(layout);
    ListColumnWidth* widths = PCFAreaWidths(layout);
    static const uint32_t styles[3] = {PCF_TITLES_FULL, PCF_TITLES_SHORT, PCF_TITLES_KEYWORD};
    for (int c = 0; c < layout->columns; ++c) {
        if (!content[static_cast<size_t>(c)]) {
            widths[c] = {0, 0, 0};
            continue;
        }
        // Each title style has its own slot for length, screen and print width. Only the screen
        // width gets columnUnit added.
        for (int s = 0; s < 3; ++s) {
            char text[300];
            PCFGetEntryName(styles[s], dialog, columns[c].attribute, columns[c].columnWord, text,
                            sizeof(text));
            size_t n = strlen(text);
            LUxGrow(&headings[c].length[s], static_cast<int>(n));
            LUxGrow(&headings[c].screen[s], screen->Width(text, n) + dialog->columnUnit);
            if (print) LUxGrow(&headings[c].print[s], print->Width(text, n));
        }
    }
}

// The operator's widths of side A's old list carry over to the same columns of the new one.
void LUxCarryWidths(ListArea* old, ListArea* layout) {
    // An area that was not replaced already carries the operator's widths.
    if (!old || old == layout) return;
    ListColumnCopy* from = PCFAreaColumns(old);
    ListColumnCopy* to = PCFAreaColumns(layout);
    for (int i = 0; i < old->columns; ++i) {
        // Columns are matched by attribute, not position, so a width follows its column when the
        // order changes. The mark is copied along with the width, otherwise the next refresh would
        // lose it.
        if (!(from[i].columnWord & COL_OPERATOR_WIDTH)) continue;
        for (int j = 0; j < layout->columns; ++j)
            if (to[j].attribute == from[i].attribute) {
                to[j].columnWord |= COL_OPERATOR_WIDTH;
                PCFAreaSizes(layout)[j].screen = PCFAreaSizes(old)[i].screen;
            }
    }
}

// Relies on the ascending index order that LUxLinkSelected keeps: the first larger index ends the
// search. Index and name must both agree, so an entry at index 5 is selected again only if the
// selected entry with index 5 had the same name.
bool LUxSelectedBefore(DialogSide* side, ListEntry* entry) {
    for (ListEntry* e = side->selectedEntries; e; e = e->link) {
        if (e->index > entry->index) return false;
        if (e->index == entry->index) return PCFSameEntryName(e, entry);
    }
    return false;
}

// Inserts the entry into its side's chain by ascending index, behind equal ones. The side is the
// one PCFBuildListRows stored when it listed the entry; an entry without one is left out.
void LUxLinkSelected(ListEntry* entry) {
    DialogSide* side = entry->side;
    if (!side) return;
    ListEntry** at = &side->selectedEntries;
    while (*at && (*at)->index <= entry->index)
        at = &(*at)->link;
    entry->link = *at;
    *at = entry;
}

// Fills the width table for all 256 single-byte characters from the font now selected in dc. If
// that fails, each character counts as the font's average width, or 7 when even the metrics are
// not available.
void LUxFontMeasure(HDC dc, PCFTextMeasure* measure) {
    INT widths[256];
    if (GetCharWidth32A(dc, 0, 255, widths)) {
        for (int i = 0; i < 256; ++i)
            measure->widths[i] = widths[i];
        return;
    }
    TEXTMETRICA tm;
    int average = GetTextMetricsA(dc, &tm) ? tm.tmAveCharWidth : 7;
    for (int& w : measure->widths)
        w = average;
}

HWND LUxList(DialogWords* dialog) {
    return dialog->listWindow;
}

// The windows that show the list's rows (the two panes of a split list, or the list itself).
int LUxRowWindows(DialogWords* dialog, HWND out[2]) {
    HWND list = LUxList(dialog);
    int n = 0;
    for (WPARAM pane = 0; pane < 2 && list; ++pane) {
        HWND w = reinterpret_cast<HWND>(SendMessageA(list, UM_LB_GETLIST, pane, 0));
        // A window returned for both panes is taken once, so its rows are not invalidated twice.
        if (w && (n == 0 || out[0] != w)) out[n++] = w;
    }
    // A list that names no pane windows is itself the window to repaint.
    if (n == 0 && list) out[n++] = list;
    return n;
}

// Repaints one row of the list where it is visible.
void LUxRepaintRow(DialogWords* dialog, int index, int top) {
    int height = dialog->listItemHeight > 0 ? dialog->listItemHeight : 16;
    if (index < top) return;
    HWND windows[2];
    int n = LUxRowWindows(dialog, windows);
    for (int i = 0; i < n; ++i) {
        RECT r;
        GetClientRect(windows[i], &r);
        // With row 12, top row 10 and a height of 16, y is 32 and the strip from 32 to 48 is
        // invalidated over the full client width.
        int y = (index - top) * height;
        if (y >= r.bottom) continue;
        r.top = y;
        r.bottom = y + height;
        // FALSE leaves the background unerased, so the row is drawn over its old image.
        InvalidateRect(windows[i], &r, FALSE);
    }
}

// Compares sort keys row by row, so the same objects in another order count as changed. Content
// digests play no part here; LUxUpdateInPlace looks at them afterwards.
bool LUxUnchanged(const LUxCache* cache, HWND list, const std::vector<PCFListRow>& rows) {
    if (!cache || cache->list != list || cache->keys.size() != rows.size()) return false;
    if (SendMessageA(list, LB_GETCOUNT, 0, 0) != static_cast<LRESULT>(rows.size())) return false;
    for (size_t i = 0; i < rows.size(); ++i)
        if (cache->keys[i] != rows[i].key) return false;
    // The list box must still hold what it was given (nothing else changed it).
    std::vector<LPARAM> data(rows.size());
    // A return other than the full row count means the item data could not all be read, and the
    // list is rebuilt.
    if (SendMessageA(list, UM_LB_GETDATAS, data.size(), reinterpret_cast<LPARAM>(data.data())) !=
        static_cast<LRESULT>(rows.size()))
        return false;
    for (size_t i = 0; i < rows.size(); ++i)
        if (data[i] != reinterpret_cast<LPARAM>(cache->entries[i])) return false;
    return true;
}

// Brings the list box to the rows without rebuilding it: new item data, the visible rows
// whose content changed repainted, the selection marks where they changed.
void LUxUpdateInPlace(DialogWords* dialog, HWND list, const LUxCache* cache,
                      const std::vector<PCFListRow>& rows, const std::vector<bool>& selected,
                      int caretRow) {
    std::vector<LPARAM> data(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        data[i] = reinterpret_cast<LPARAM>(rows[i].entry);
    // The new pointers go in before anything is repainted: the old ones may lie in areas that
    // PCFUpdateList frees shortly after.
    SendMessageA(list, UM_LB_SETDATAS, data.size(), reinterpret_cast<LPARAM>(data.data()));
    int top = static_cast<int>(SendMessageA(list, LB_GETTOPINDEX, 0, 0));
    // The rows that can be seen: no more than the screen holds.
    int visible = GetSystemMetrics(SM_CYVIRTUALSCREEN) /
                      (dialog->listItemHeight > 0 ? dialog->listItemHeight : 16) +
                  1;
    for (size_t i = 0; i < rows.size(); ++i) {
        // The vector reaches only to the highest selected row, so rows beyond its end were not
        // selected.
        bool was = i < selected.size() && selected[i];
        if (was != rows[i].select)
            SendMessageA(list, LB_SELITEMRANGE, rows[i].select, MAKELPARAM(i, i));
        else if (cache->contents[i] != rows[i].content && static_cast<int>(i) >= top &&
                 static_cast<int>(i) < top + visible)
            LUxRepaintRow(dialog, static_cast<int>(i), top);
    }
    // LB_SETCARETINDEX can scroll the list, so it is sent only when the caret really moves. A
    // caretRow of -1 leaves the caret alone.
    if (caretRow >= 0 && SendMessageA(list, LB_GETCARETINDEX, 0, 0) != caretRow)
        SendMessageA(list, LB_SETCARETINDEX, caretRow, 0);
}

void LUxRebuild(HWND list, const std::vector<PCFListRow>& rows, int caretRow, int top,
                bool anySelectedBefore, uint32_t mode) {
    // This message with 0 here and with 1 at the end brackets the refill; every path must reach
    // the second one.
    SendMessageA(list, UM_LB_SUSPEND, 0, 0);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    // The items borrow the key text from rows, which must stay unchanged until UM_LB_ADDITEMS
    // returns.
    std::vector<ListBulkItem> items(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        items[i] = {rows[i].key.c_str(), reinterpret_cast<LPARAM>(rows[i].entry), rows[i].select};
    SendMessageA(list, UM_LB_ADDITEMS, items.size(), reinterpret_cast<LPARAM>(items.data()));
    // The first row is selected only when nothing was selected before. If the selected objects
    // have vanished, the list is left without a selection.
    if (!anySelectedBefore && (AppOptions.po3 & PO3_SELECT_FIRST) && !rows.empty())
        SendMessageA(list, LB_SETCURSEL, 0, 0);
    // The old top is restored as a row number, not as an object, so other objects may stand there
    // after a sort or a deletion. The caret follows because setting it may scroll.
    SendMessageA(list, LB_SETTOPINDEX, (mode & MODE_TOP) ? 0 : static_cast<WPARAM>(top), 0);
    if (caretRow >= 0 && !(mode & MODE_TOP)) SendMessageA(list, LB_SETCARETINDEX, caretRow, 0);
    SendMessageA(list, UM_LB_SUSPEND, 1, 0);
}

} // namespace

// Each hook may be null and is tested before its call; without a shows hook only the dialog's
// options decide what is listed.
PCFListFilterHooks PCFListFilter = {};

// Makes the rows without touching the list box. The sides' selectedEntries must already be filled,
// and caretIndex is an entry index, not a row number. A null screen skips measuring and keeps the
// stored widths.
void PCFBuildListRows(DialogWords* dialog, const PCFTextMeasure* screen,
                      const PCFTextMeasure* print, int caretIndex, std::vector<PCFListRow>* rows) {
    rows->clear();
    dialog->entryCount = dialog->shownCount = dialog->entryCountB = dialog->shownCountB = 0;
    // Side A's column list governs all sides: its column words decide display and sorting, and the
    // widths of all sides gather in it.
    ListArea* layout = dialog->sideA.newArea ? dialog->sideA.newArea : dialog->sideA.currentArea;
    if (!layout) return;
    int n = layout->columns;
    ListColumnCopy* columns = PCFAreaColumns(layout);
    ListColumnWidth* widths = PCFAreaWidths(layout);
    bool measure = screen != nullptr;
    if (measure) {
        std::memset(widths, 0, sizeof(ListColumnWidth) * size_t(n));
        std::memset(PCFAreaHeadings(layout), 0, sizeof(ListHeadingWidth) * size_t(n));
    }
    std::vector<bool> content(static_cast<size_t>(n), false);
    uint16_t displayMask = (dialog->flags & DLG_WEB) ? 0x8003 : 0x3;
    bool compare = dialog->templ && (dialog->templ->flags & PCF_TF_COMPARE);
    int index = 0;
    std::string text, key, second, k1, k2;
    int32_t items = 0;
    // The filter is told the number of entries of all active sides before the first one is tested.
    for (DialogSide* side = LUxFirstSide(dialog); side; side = side->next)
        if (LUxSideActive(dialog, side)) items += side->currentArea->count;
    if (PCFListFilter.beginScan) PCFListFilter.beginScan(dialog, items);
    for (DialogSide* side = LUxFirstSide(dialog); side; side = side->next) {
        if (!LUxSideActive(dialog, side)) continue;
        ListArea* area = side->currentArea;
        // A compare dialog takes its totals from the two compared areas, because the entries
        // listed are merged ones. These are set, not added, so another pass through the loop does
        // not count them twice.
        if (compare) {
            dialog->entryCount = dialog->sideA.compareArea ? dialog->sideA.compareArea->count : 0;
            dialog->entryCountB = dialog->sideB.compareArea ? dialog->sideB.compareArea->count : 0;
        } else {
            dialog->entryCount += area->count;
        }
        if (dialog->options & (OPT_MARK_DIFFS | OPT_ONLY_DIFFS)) PCFMarkDefaultDiffs(side, dialog);
        // The area's columns are the layout's when the side shares the layout's column list.
        int m = area->columns < n ? area->columns : n;
        // The index also advances over hidden entries and runs on across sides.
        for (ListEntry* e = PCFAreaFirstEntry(area); e; e = PCFAreaNextEntry(area, e), ++index) {
            // Only the compare marks survive; marks of an earlier pass are dropped before the
            // entry is judged again.
            e->flags &= LE_ONLY_A | LE_ONLY_B | LE_DIFFERS;
            bool shown =
                PCFEntryShownByOptions(dialog, area, e) &&
                (!PCFListFilter.shows || PCFListFilter.shows(dialog, area, e, side, index));
            if (shown) {
                // An entry on both sides raises both counts, one marked LE_ONLY_A only the first.
                // With 3 common entries and 2 on side A alone, the counts are 5 and 3.
                if (!(e->flags & LE_ONLY_B)) dialog->shownCount++;
                if (!(e->flags & LE_ONLY_A)) dialog->shownCountB++;
            }
            k1.clear();
            k2.clear();
            bool haveK2 = false, descending = false;
            // The digest starts from the flags and then takes in the state and text of each
            // displayed cell, so a change in any of these repaints the row.
            uint64_t digest = LUxHash(1469598103934665603ull, &e->flags, 2);
            uint8_t* p = PCFEntryFields(e);
            const uint8_t* end = reinterpret_cast<uint8_t*>(e) + e->length;
            for (int c = 0; c < m; ++c) {
                ListFieldView field;
                const AttributeDef* a = PCFAreaColumns(area)[c].attribute;
                // Fields lie one behind the other with sizes known only on reading, so hidden
                // columns are read too and p moves on before any cell is skipped. A field that
                // cannot be read ends the entry; its remaining columns add nothing.
                if (!PCFReadListField(a, p, end, &field)) break;
                p += field.size;
                uint16_t word = columns[c].columnWord;
                bool typeNoMask = a->fieldType == 20 || a->fieldType == 21;
                // Cells of a column that is not displayed give neither width nor digest nor sort
                // key.
                if (!shown || !(typeNoMask || (word & displayMask))) continue;
                bool measured = true;
                bool hasText = PCFCellText(dialog, a, field, &text, &measured);
                digest = LUxHash(digest, &field.state, 2);
                digest = LUxHash(digest, text.data(), text.size());
                // When only differences are shown, a column counts as filled only through a cell
                // that differs from its default; otherwise it ends with zero width.
                bool counts =
                    !(dialog->options & OPT_ONLY_DIFFS) || (field.state & LF_DIFFERS_DEFAULT);
                if (measure && measured) {
                    int w = typeNoMask ? 16 : screen->Width(text.data(), text.size());
                    LUxGrow(&widths[c].chars, typeNoMask ? 1 : static_cast<int>(text.size()));
                    LUxGrow(&widths[c].screen, w);
                    if (print)
                        LUxGrow(&widths[c].print,
                                typeNoMask ? 16 : print->Width(text.data(), text.size()));
                    if (widths[c].screen && counts && (hasText || typeNoMask) &&
                        (typeNoMask || !text.empty()))
                        content[static_cast<size_t>(c)] = true;
                }
                if (word & (COL_SORT_UP | COL_SORT_DOWN)) {
                    PCFCellKey(a, field, &k1, &second);
                    descending = (word & COL_SORT_DOWN) != 0;
                }
                if (word & COL_SECOND_SORT) {
                    PCFCellKey(a, field, &k2, &second);
                    haveK2 = true;
                }
            }
            // Hidden entries leave here, after their index has been counted but before they get a
            // row.
            if (!shown) continue;
            PCFListRow row;
            // The sort direction is worked into the key, which is why the sort below simply
            // compares ascending.
            PCFCollateKey(k1, haveK2 ? &k2 : nullptr, descending, &row.key);
            row.entry = e;
            row.select = LUxSelectedBefore(side, e);
            row.caret = index == caretIndex;
            // Eight bytes from textColour on join the digest, so a change of colour alone also
            // repaints the row.
            digest = LUxHash(digest, &e->textColour, 8);
            row.content = digest;
            // The next update needs this link to put a selected entry back on its side's chain.
            e->side = side;
            rows->push_back(std::move(row));
        }
    }
    if (PCFListFilter.endScan) PCFListFilter.endScan(dialog);
    if (measure) LUxMeasureHeadings(dialog, layout, content, screen, print);
    // Runs after measuring, so that the operator's screen widths are set once the pass has
    // finished with the new area.
    LUxCarryWidths(dialog->sideA.oldArea, layout);
    // Stable, so entries with equal keys keep the order of their areas and an unchanged reply
    // gives the same row order again.
    std::stable_sort(rows->begin(), rows->end(),
                     [](const PCFListRow& x, const PCFListRow& y) { return x.key < y.key; });
}

namespace {

// The caches of the open list dialogs (GUI thread).
std::vector<std::pair<DialogWords*, LUxCache*>> LUxCaches;

// The table owns the caches and is searched by the dialog's address. A cache left behind when its
// dialog goes would be found by a later dialog at the same address, so PCFFreeListCache has to be
// called first.
LUxCache* LUxCacheOf(DialogWords* dialog, bool create) {
    for (auto& c : LUxCaches)
        if (c.first == dialog) return c.second;
    if (!create) return nullptr;
    auto* cache = new LUxCache();
    LUxCaches.emplace_back(dialog, cache);
    return cache;
}

void LUxDropCache(DialogWords* dialog) {
    for (size_t i = 0; i < LUxCaches.size(); ++i)
        if (LUxCaches[i].first == dialog) {
            delete LUxCaches[i].second;
            LUxCaches.erase(LUxCaches.begin() + static_cast<long>(i));
            return;
        }
}

} // namespace

void PCFFreeListCache(DialogWords* dialog) {
    LUxDropCache(dialog);
}

// A cursor of -1 takes a snapshot of the selection and returns its first item; any other value
// just asks for the next, whatever number it is. There is one snapshot for all lists, so a new
// walk, such as the one in PCFUpdateList, replaces one under way. Returns -1 at the end.
int NextSelectedItem(HWND list, int cursor) {
    if (cursor == -1) {
        LUxSelection.clear();
        LUxSelectionAt = 0;
        LRESULT count = SendMessageA(list, LB_GETSELCOUNT, 0, 0);
        // Covers an empty selection and LB_ERR, which a single-selection list box returns.
        if (count <= 0) return -1;
        LUxSelection.resize(static_cast<size_t>(count));
        LRESULT got = SendMessageA(list, LB_GETSELITEMS, static_cast<WPARAM>(count),
                                   reinterpret_cast<LPARAM>(LUxSelection.data()));
        LUxSelection.resize(got > 0 ? static_cast<size_t>(got) : 0);
    }
    if (LUxSelectionAt >= LUxSelection.size()) return -1;
    return LUxSelection[LUxSelectionAt++];
}

int PCFUpdateList(HDC printDc, ListArea* newArea, DialogWords* dialog, uint32_t mode, int measure,
                  DialogSide* side) {
    if (!dialog) {
        // The function takes over newArea, and without a dialog nobody else would free it.
        if (newArea) CSFreeMem(newArea);
        return 0;
    }
    if (dialog->listUpdating) {
        // A nested update (a message box in the middle of one): the area waits for the next.
        if (newArea && side) {
            // A newer area replaces one still waiting, so only the latest reply is listed.
            if (side->newArea && side->newArea != newArea) CSFreeMem(side->newArea);
            side->newArea = newArea;
        }
        return 0;
    }
    CSTraceEntry("PCFUpdateList");
    if (newArea && CSTraceOn) PCFTraceListArea(newArea, "NewArea");
    // Set until the very end; a return added in between would make every later update count as
    // nested.
    dialog->listUpdating = 1;
    bool printing = (mode & MODE_PRINT) != 0;
    // With a null list, printing leaves the list box, its selection and the cache untouched.
    HWND list = printing ? nullptr : LUxList(dialog);
    for (DialogSide* s = LUxFirstSide(dialog); s; s = s->next)
        s->selectedEntries = nullptr;
    if (!printing) {
        if (side && newArea && newArea != side->currentArea) {
            if (side->newArea && side->newArea != newArea) CSFreeMem(side->newArea);
            side->newArea = newArea;
        }
        for (DialogSide* s = LUxFirstSide(dialog); s; s = s->next) {
            // This also picks up areas left waiting by a nested update, on whichever side they
            // arrived.
            if (!s->newArea || s->newArea == s->currentArea) continue;
            if (s->oldArea) CSFreeMem(s->oldArea);
            // The replaced area is kept for now: the list box's item data still points into it,
            // and the selection, caret and operator widths are read from it below.
            s->oldArea = s->currentArea;
            s->currentArea = s->newArea;
            s->newArea = nullptr;
        }
    } else if (newArea) {
        CSFreeMem(newArea); // printing measures what is shown
    }
    int caretIndex = -1, top = 0;
    bool anySelected = false;
    std::vector<bool> selectedItems;
    if (list) {
        int caretItem = static_cast<int>(SendMessageA(list, LB_GETCARETINDEX, 0, 0));
        for (int i = NextSelectedItem(list, -1); i >= 0; i = NextSelectedItem(list, i)) {
            // Rows 2 and 5 selected give a vector of six with only those two set.
            if (static_cast<size_t>(i) >= selectedItems.size()) selectedItems.resize(size_t(i) + 1);
            selectedItems[static_cast<size_t>(i)] = true;
            auto* entry = reinterpret_cast<ListEntry*>(SendMessageA(list, LB_GETITEMDATA, i, 0));
            if (!entry || reinterpret_cast<LRESULT>(entry) == LB_ERR) continue;
            anySelected = true;
            LUxLinkSelected(entry);
            // The caret is remembered by entry index because its row number may change with the
            // new sort.
            if (i == caretItem) caretIndex = static_cast<int>(entry->index);
        }
        // The caret can rest on a row that is not selected, which the walk above does not meet.
        if (caretIndex < 0 && caretItem >= 0) {
            auto* entry =
                reinterpret_cast<ListEntry*>(SendMessageA(list, LB_GETITEMDATA, caretItem, 0));
            if (entry && reinterpret_cast<LRESULT>(entry) != LB_ERR)
                caretIndex = static_cast<int>(entry->index);
        }
        top = static_cast<int>(SendMessageA(list, LB_GETTOPINDEX, 0, 0));
    }
    if (dialog->state & DLG_ALARM) dialog->state &= ~DLG_ALARM;

    PCFTextMeasure screen, print;
    PCFTextMeasure* screenMeasure = nullptr;
    PCFTextMeasure* printMeasure = nullptr;
    HWND measureWindow = list ? list : dialog->window;
    HDC dc = nullptr;
    HGDIOBJ oldFont = nullptr;
    if (measure) {
        dc = GetDC(measureWindow);
        if (dc) {
            if (dialog->listFont) oldFont = SelectObject(dc, dialog->listFont);
            LUxFontMeasure(dc, &screen);
            screenMeasure = &screen;
        }
        if (printing && printDc) {
            // The printer context is measured with whatever font the caller has selected in it.
            LUxFontMeasure(printDc, &print);
            printMeasure = &print;
        }
    }
    std::vector<PCFListRow> rows;
    PCFBuildListRows(dialog, screenMeasure, printMeasure, caretIndex, &rows);
    // Only side A counts here, since its area holds the column layout that the sizing works on.
    bool anyArea = dialog->sideA.currentArea != nullptr;

    if (list) {
        int caretRow = -1;
        // Stays -1 when the entry that had the caret is gone or hidden, and the caret is then not
        // set.
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].caret) caretRow = static_cast<int>(i);
        LUxCache* cache = LUxCacheOf(dialog, true);
        if (LUxUnchanged(cache, list, rows)) {
            // A return to the top passes no caret row, as setting the caret could scroll away from
            // the top again.
            LUxUpdateInPlace(dialog, list, cache, rows, selectedItems,
                             (mode & MODE_TOP) ? -1 : caretRow);
            if (mode & MODE_TOP) SendMessageA(list, LB_SETTOPINDEX, 0, 0);
        } else {
            LUxRebuild(list, rows, caretRow, top, anySelected, mode);
        }
        // Renewed on both paths: even when the keys are the same, the entries usually lie in a new
        // area and the digests may differ.
        cache->list = list;
        cache->keys.clear();
        cache->contents.clear();
        cache->entries.clear();
        for (const PCFListRow& r : rows) {
            cache->keys.push_back(r.key);
            cache->contents.push_back(r.content);
            cache->entries.push_back(r.entry);
        }
        dialog->listItemCount = static_cast<int32_t>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    }
    for (DialogSide* s = LUxFirstSide(dialog); s; s = s->next) {
        // Only now does nothing in the list box or the cache point into the old areas any more.
        if (s->oldArea) CSFreeMem(s->oldArea);
        s->oldArea = nullptr;
        s->selectedEntries = nullptr; // they pointed into the areas just replaced
    }
    if (anyArea)
        PCFCalculateListSizes(dialog, 0, printing, 1, 0);
    else
        dialog->columnsWidth = 0;
    if (dc) {
        // The context's original font goes back before the release, so listFont does not stay
        // selected in it.
        if (oldFont) SelectObject(dc, oldFont);
        ReleaseDC(measureWindow, dc);
    }
    if (!printing) PCFSetMenu(dialog);
    // Areas that arrived during this update remain in newArea until PCFUpdateList is next called.
    dialog->listUpdating = 0;
    CSTraceExit("PCFUpdateList", 0);
    return 0;
}
