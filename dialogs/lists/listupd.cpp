// The list update (listupd.h): one pass over the dialog's list areas gives the shown entries in
// list order; the list box is then brought to them. When the entries listed and their order
// are those the list box already holds, only the rows whose content changed are repainted.
#include "listupd.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "cs.h"
#include "csprofile.h"
#include "cssettings.h"
#include "cstrace.h"
#include "defobj.h"
#include "dlgcore.h"
#include "dlgtitle.h"
#include "listcols.h"
#include "listctl.h"

namespace {

constexpr uint32_t SIDE_TICKED = 0x1;
constexpr uint32_t DLG_WEB = 0x80; // flags
constexpr uint32_t OPT_MARK_DIFFS = 0x400000, OPT_ONLY_DIFFS = 0x800000;
constexpr uint32_t MODE_PRINT = 0x1, MODE_TOP = 0x2;

// What the list box was last given, to tell an unchanged refresh.
struct LUxCache {
    HWND list;
    PCFListRows rows;
    PCFListRows spare; // the rows of the update before, whose storage the next one reuses
    PCFRowMemo memo;   // the rows of the last update by entry, to make only changed ones again
};

// The selection of the list box as NextSelectedItem hands it out (GUI thread).
std::vector<int> LUxSelection;
size_t LUxSelectionAt = 0;

// Folds bytes into a digest eight at a time in two 32-bit lanes, each taking four of them and
// something of the other lane (the program runs on 32-bit processors, where a 64-bit multiply
// takes three); the length goes in too, so that texts split differently between cells do not
// meet.
uint64_t LUxHash(uint64_t h, const void* data, size_t n, uint32_t tag = 0) {
    uint32_t a = static_cast<uint32_t>(h), b = static_cast<uint32_t>(h >> 32);
    auto mix = [&](uint32_t x, uint32_t y) {
        a = (a ^ x) * 0x9E3779B1u;
        b = (b + y) * 0x85EBCA77u;
        a ^= b >> 15;
        b ^= a >> 13;
    };
    uint32_t head = static_cast<uint32_t>(n) ^ (tag << 16);
    mix(head, ~head);
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (; n >= 8; p += 8, n -= 8) {
        uint32_t x, y;
        std::memcpy(&x, p, 4);
        std::memcpy(&y, p + 4, 4);
        mix(x, y);
    }
    if (n) {
        uint32_t w[2] = {0, 0};
        std::memcpy(w, p, n);
        mix(w[0], w[1]);
    }
    return uint64_t(b) << 32 | a;
}

// Whether two runs of bytes are the same, four at a time (the system's memcmp goes byte by
// byte, and only equality is asked).
inline bool LUxSameBytes(const void* x, const void* y, size_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(x);
    const uint8_t* q = static_cast<const uint8_t*>(y);
    for (; n >= 4; p += 4, q += 4, n -= 4) {
        uint32_t a, b;
        std::memcpy(&a, p, 4);
        std::memcpy(&b, q, 4);
        if (a != b) return false;
    }
    for (; n; --n)
        if (*p++ != *q++) return false;
    return true;
}

DialogSide* LUxFirstSide(DialogWords* dialog) {
    return dialog->sides ? dialog->sides : &dialog->sideA;
}

// A side lists its entries when it is ticked, or when it is the dialog's only side.
bool LUxSideActive(DialogWords* dialog, DialogSide* side) {
    bool only = LUxFirstSide(dialog) == side && !side->next;
    return side->currentArea && ((side->sideFlags & SIDE_TICKED) || only);
}

void LUxGrow(uint16_t* value, int to) {
    if (to > 0xFFFF) to = 0xFFFF;
    if (to > *value) *value = static_cast<uint16_t>(to);
}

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
    if (!old || old == layout) return;
    ListColumnCopy* from = PCFAreaColumns(old);
    ListColumnCopy* to = PCFAreaColumns(layout);
    for (int i = 0; i < old->columns; ++i) {
        if (!(from[i].columnWord & COL_OPERATOR_WIDTH)) continue;
        for (int j = 0; j < layout->columns; ++j)
            if (to[j].attribute == from[i].attribute) {
                to[j].columnWord |= COL_OPERATOR_WIDTH;
                PCFAreaSizes(layout)[j].screen = PCFAreaSizes(old)[i].screen;
            }
    }
}

// Whether an entry was selected before: the side's chain of selected entries ascends by
// index, as the entries of an area are visited, so a cursor into it (at the chain's head when
// a side begins) moves only forward.
bool LUxSelectedBefore(ListEntry** cursor, ListEntry* entry) {
    while (*cursor && (*cursor)->index < entry->index)
        *cursor = (*cursor)->link;
    for (ListEntry* e = *cursor; e && e->index == entry->index; e = e->link)
        if (PCFSameEntry(e, entry)) return true;
    return false;
}

// Links the selected entries into their sides' chains in ascending index (equal indexes in
// the order given).
void LUxLinkSelected(std::vector<ListEntry*>& selected) {
    std::stable_sort(selected.begin(), selected.end(),
                     [](const ListEntry* x, const ListEntry* y) { return x->index < y->index; });
    std::vector<std::pair<DialogSide*, ListEntry**>> tails;
    for (ListEntry* entry : selected) {
        DialogSide* side = entry->side;
        if (!side) continue;
        ListEntry*** tail = nullptr;
        for (auto& t : tails)
            if (t.first == side) tail = &t.second;
        if (!tail) {
            tails.emplace_back(side, &side->selectedEntries);
            tail = &tails.back().second;
        }
        entry->link = nullptr;
        **tail = entry;
        *tail = &entry->link;
    }
}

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
        if (w && (n == 0 || out[0] != w)) out[n++] = w;
    }
    if (n == 0 && list) out[n++] = list;
    return n;
}

// A row to repaint, and a part of it (from left up to right, in the row's own coordinates)
// that changed; INT_MIN to INT_MAX for all of it.
struct LUxRowSpan {
    int index;
    int left, right;
};

// Repaints parts of rows of the list where they are visible: the rows of each window gathered
// into one region, so that many changed rows cost one invalidation. A run of adjacent rows
// whose same part changed is one band.
void LUxRepaintRows(DialogWords* dialog, std::vector<LUxRowSpan> spans, int top) {
    if (spans.empty()) return;
    std::sort(spans.begin(), spans.end(), [](const LUxRowSpan& x, const LUxRowSpan& y) {
        if (x.left != y.left) return x.left < y.left;
        if (x.right != y.right) return x.right < y.right;
        return x.index < y.index;
    });
    int height = dialog->listItemHeight > 0 ? dialog->listItemHeight : 16;
    HWND windows[2];
    int n = LUxRowWindows(dialog, windows);
    for (int i = 0; i < n; ++i) {
        RECT client;
        GetClientRect(windows[i], &client);
        // The rows start at minus the window's horizontal position.
        int shift = static_cast<int>(SendMessageA(windows[i], UM_LB_GETHPOS, 0, 0));
        HRGN rows = CreateRectRgn(0, 0, 0, 0);
        HRGN band = CreateRectRgn(0, 0, 0, 0);
        if (!rows || !band) {
            InvalidateRect(windows[i], nullptr, FALSE); // without regions: the whole window
        } else {
            for (size_t k = 0; k < spans.size();) {
                size_t end = k + 1;
                while (end < spans.size() && spans[end].index == spans[end - 1].index + 1 &&
                       spans[end].left == spans[k].left && spans[end].right == spans[k].right)
                    ++end;
                int y = (spans[k].index - top) * height;
                if (spans[k].index >= top && y < client.bottom) {
                    bool whole = spans[k].left == INT_MIN || shift < 0;
                    int left =
                        whole ? client.left : std::max<int>(client.left, spans[k].left - shift);
                    int right =
                        whole ? client.right : std::min<int>(client.right, spans[k].right - shift);
                    if (left < right) {
                        SetRectRgn(band, left, y, right, (spans[end - 1].index - top + 1) * height);
                        CombineRgn(rows, rows, band, RGN_OR);
                    }
                }
                k = end;
            }
            InvalidateRgn(windows[i], rows, FALSE);
        }
        if (rows) DeleteObject(rows);
        if (band) DeleteObject(band);
    }
}

// Repaints every row of the list.
void LUxRepaintAllRows(DialogWords* dialog) {
    HWND windows[2];
    int n = LUxRowWindows(dialog, windows);
    for (int i = 0; i < n; ++i)
        InvalidateRect(windows[i], nullptr, FALSE);
}

// Where the cells of a row are drawn: each column's attribute and screen width (0 for a column
// not shown), as the column sizing left them in the area.
std::vector<std::pair<const AttributeDef*, int>> LUxCellPlaces(const ListArea* area) {
    std::vector<std::pair<const AttributeDef*, int>> places;
    if (!area) return places;
    const ListColumnCopy* columns = PCFAreaColumns(const_cast<ListArea*>(area));
    const ListColumnSize* sizes = PCFAreaSizes(const_cast<ListArea*>(area));
    for (int c = 0; c < area->columns && columns[c].attribute; ++c) {
        bool shown = (columns[c].columnWord & (COL_SHOWN | COL_DISPLAYED)) != 0;
        places.emplace_back(columns[c].attribute, shown ? sizes[c].screen : 0);
    }
    return places;
}

bool LUxUnchanged(const LUxCache* cache, HWND list, const PCFListRows& rows) {
    if (!cache || cache->list != list || cache->rows.size() != rows.size()) return false;
    if (SendMessageA(list, LB_GETCOUNT, 0, 0) != static_cast<LRESULT>(rows.size())) return false;
    // The keys end in NULs and hold none, so equal buffers are equal keys in the same order.
    if (cache->rows.keys.size() != rows.keys.size() ||
        !LUxSameBytes(cache->rows.keys.data(), rows.keys.data(), rows.keys.size()))
        return false;
    // The list box must still hold what it was given (nothing else changed it).
    std::vector<LPARAM> data(rows.size());
    if (SendMessageA(list, UM_LB_GETDATAS, data.size(), reinterpret_cast<LPARAM>(data.data())) !=
        static_cast<LRESULT>(rows.size()))
        return false;
    for (size_t i = 0; i < rows.size(); ++i)
        if (data[i] != reinterpret_cast<LPARAM>(cache->rows.rows[i].entry)) return false;
    return true;
}

// The parts of a row that show its changed cells (each column's width from places, as the
// rows are drawn), a run of adjacent changed cells one part; all of the row when it is not
// known which cells changed.
void LUxChangedSpans(int index, uint64_t changedCells,
                     const std::vector<std::pair<const AttributeDef*, int>>& places,
                     std::vector<LUxRowSpan>* out) {
    if (changedCells == ~uint64_t(0) || places.size() > 64) {
        out->push_back({index, INT_MIN, INT_MAX});
        return;
    }
    size_t first = out->size();
    int x = 0;
    bool open = false; // the last part reaches the cell before
    for (size_t c = 0; c < places.size(); ++c) {
        int w = places[c].second;
        if (w <= 0) continue;
        if (!(changedCells & (uint64_t(1) << c))) {
            open = false;
        } else if (open) {
            out->back().right = x + w;
        } else {
            out->push_back({index, x, x + w});
            open = true;
        }
        x += w;
    }
    if (out->size() == first) out->push_back({index, INT_MIN, INT_MAX});
}

// Whether the list box holds the rows given (as many, and the visible ones with their
// entries), from the first line top.
bool LUxShowsRows(const DialogWords* dialog, HWND list, const PCFListRows& rows, int top) {
    if (SendMessageA(list, LB_GETCOUNT, 0, 0) != static_cast<LRESULT>(rows.size())) return false;
    int visible = GetSystemMetrics(SM_CYVIRTUALSCREEN) /
                      (dialog->listItemHeight > 0 ? dialog->listItemHeight : 16) +
                  1;
    for (int i = top; i >= 0 && i < top + visible && size_t(i) < rows.size(); ++i)
        if (SendMessageA(list, LB_GETITEMDATA, WPARAM(i), 0) !=
            reinterpret_cast<LPARAM>(rows.rows[size_t(i)].entry))
            return false;
    return true;
}

// Brings the list box to the rows without rebuilding it: new item data, the visible rows
// whose content changed repainted (only their changed cells, when each row is the same entry
// as before and places tells where the cells are drawn), the selection marks where they
// changed.
void LUxUpdateInPlace(DialogWords* dialog, HWND list, const LUxCache* cache, const PCFListRows& all,
                      const std::vector<bool>& selected, int caretRow,
                      const std::vector<std::pair<const AttributeDef*, int>>& places) {
    const std::vector<PCFListRow>& rows = all.rows;
    std::vector<LPARAM> data(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        data[i] = reinterpret_cast<LPARAM>(rows[i].entry);
    SendMessageA(list, UM_LB_SETDATAS, data.size(), reinterpret_cast<LPARAM>(data.data()));
    int top = static_cast<int>(SendMessageA(list, LB_GETTOPINDEX, 0, 0));
    // The rows that can be seen: no more than the screen holds.
    int visible = GetSystemMetrics(SM_CYVIRTUALSCREEN) /
                      (dialog->listItemHeight > 0 ? dialog->listItemHeight : 16) +
                  1;
    std::vector<LUxRowSpan> changed;
    for (size_t i = 0; i < rows.size(); ++i) {
        bool was = i < selected.size() && selected[i];
        const PCFListRow& before = cache->rows.rows[i];
        if (was != rows[i].select)
            SendMessageA(list, LB_SELITEMRANGE, rows[i].select, MAKELPARAM(i, i));
        else if (before.content != rows[i].content && static_cast<int>(i) >= top &&
                 static_cast<int>(i) < top + visible)
            LUxChangedSpans(static_cast<int>(i),
                            before.ordinal == rows[i].ordinal ? rows[i].changedCells : ~uint64_t(0),
                            places, &changed);
    }
    LUxRepaintRows(dialog, changed, top);
    if (caretRow >= 0 && SendMessageA(list, LB_GETCARETINDEX, 0, 0) != caretRow)
        SendMessageA(list, LB_SETCARETINDEX, caretRow, 0);
}

// What the list box showed before a rebuild, to repaint only the rows that now show something
// else: its rows (as the last update gave them), their selection marks and the caret item.
struct LUxShownBefore {
    const PCFListRows* rows;
    const std::vector<bool>* selected;
    int caret, top;
};

// Whether a row of the list shows the same after a rebuild as before: the same key and
// content at the same place, the same selection marks on it and around it (the 3-D selection
// draws its edges by its neighbours), and not the caret then or now.
bool LUxRowShowsTheSame(const LUxShownBefore& was, const PCFListRows& now, int i, int caretRow) {
    auto selectedBefore = [&](int k) {
        return k >= 0 && size_t(k) < was.selected->size() && (*was.selected)[size_t(k)];
    };
    auto selectedNow = [&](int k) {
        return k >= 0 && size_t(k) < now.size() && now.rows[size_t(k)].select;
    };
    size_t at = size_t(i);
    if (at >= was.rows->size() || at >= now.size() || i == was.caret || i == caretRow) return false;
    for (int k = i - 1; k <= i + 1; ++k)
        if (selectedBefore(k) != selectedNow(k)) return false;
    return was.rows->rows[at].content == now.rows[at].content &&
           std::strcmp(was.rows->Key(at), now.Key(at)) == 0;
}

// How a rebuilt list resumes once its columns are sized (the horizontal extent then set while
// it is suspended, so that its bars are set once with both ranges): every row repainted, or
// only the rows that show something else.
struct LUxResume {
    bool allRows = true;
    std::vector<LUxRowSpan> changed;
    int top = 0;
};

// Brings the list box to the rows, and leaves it suspended for LUxResumeList.
void LUxRebuild(DialogWords* dialog, HWND list, const PCFListRows& all, int caretRow, int top,
                bool anySelectedBefore, uint32_t mode, const LUxShownBefore* before,
                LUxResume* resume) {
    const std::vector<PCFListRow>& rows = all.rows;
    SendMessageA(list, UM_LB_SUSPEND, 0, 0);
    std::vector<ListBulkItem> items(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        items[i] = {all.Key(i), reinterpret_cast<LPARAM>(rows[i].entry), rows[i].select};
    // The list box keeps the items whose keys it holds already; only when it cannot take the
    // rows at once is it emptied and filled.
    if (SendMessageA(list, UM_LB_SETITEMS, items.size(), reinterpret_cast<LPARAM>(items.data())) !=
        static_cast<LRESULT>(items.size())) {
        SendMessageA(list, LB_RESETCONTENT, 0, 0);
        SendMessageA(list, UM_LB_ADDITEMS, items.size(), reinterpret_cast<LPARAM>(items.data()));
        dialog->listExtent = 0; // emptying the list dropped its extent: the sizing sets it again
    }
    if (!anySelectedBefore && (AppOptions.po3 & PO3_SELECT_FIRST) && !rows.empty())
        SendMessageA(list, LB_SETCURSEL, 0, 0);
    SendMessageA(list, LB_SETTOPINDEX, (mode & MODE_TOP) ? 0 : static_cast<WPARAM>(top), 0);
    if (caretRow >= 0 && !(mode & MODE_TOP)) SendMessageA(list, LB_SETCARETINDEX, caretRow, 0);
    // With what the list showed known and its first line where it was, only the rows that
    // show something else are repainted (the list repaints those whose marks it moved).
    int shownTop = static_cast<int>(SendMessageA(list, LB_GETTOPINDEX, 0, 0));
    resume->allRows = !before || shownTop != before->top;
    if (resume->allRows) return;
    resume->top = shownTop;
    int visible = GetSystemMetrics(SM_CYVIRTUALSCREEN) /
                      (dialog->listItemHeight > 0 ? dialog->listItemHeight : 16) +
                  1;
    for (int i = shownTop; i < shownTop + visible; ++i) {
        if (size_t(i) >= all.size() && size_t(i) >= before->rows->size()) break;
        if (!LUxRowShowsTheSame(*before, all, i, caretRow))
            resume->changed.push_back({i, INT_MIN, INT_MAX});
    }
}

void LUxResumeList(DialogWords* dialog, HWND list, const LUxResume& resume) {
    if (resume.allRows) {
        SendMessageA(list, UM_LB_SUSPEND, 1, 0);
        return;
    }
    SendMessageA(list, UM_LB_SUSPEND, UM_LB_RESUME_KEEP_ROWS, 0);
    LUxRepaintRows(dialog, resume.changed, resume.top);
}

} // namespace

PCFListFilterHooks PCFListFilter = {};
bool PCFEntryOwnKeys(const ListEntry* entry, std::string* first, std::string* second,
                     bool* haveSecond, bool* descending) {
    if (!(entry->flags & LE_OWN_KEY1)) return false;
    // A number is keyed as an integer cell is, so that it sorts as numbers do.
    static AttributeDef integer = [] {
        AttributeDef a{};
        a.fieldType = 1;
        return a;
    }();
    auto key = [&](uint32_t value, uint16_t length, bool text, std::string* out) {
        if (text) {
            out->assign(reinterpret_cast<const char*>(static_cast<uintptr_t>(value)),
                        length < PCF_KEY_LIMIT ? length : PCF_KEY_LIMIT);
            return;
        }
        ListFieldView v{};
        v.state = LF_PRESENT;
        v.value = static_cast<int32_t>(value);
        std::string unused;
        PCFCellKey(&integer, v, out, &unused);
    };
    key(entry->key1, entry->key1Length, (entry->flags & LE_KEY1_TEXT) != 0, first);
    *haveSecond = (entry->flags & LE_OWN_KEY2) != 0;
    if (*haveSecond)
        key(entry->key2, entry->key2Length, (entry->flags & LE_KEY2_TEXT) != 0, second);
    *descending = (entry->flags & LE_DESCENDING) != 0;
    return true;
}

namespace {

// What the keys, texts and widths of the rows depend on besides the entries' bytes: the
// layout's columns, those of every listing side, the fonts' widths and the options read.
uint64_t LUxMemoContext(DialogWords* dialog, ListArea* layout, uint16_t displayMask,
                        const PCFTextMeasure* screen, const PCFTextMeasure* print) {
    uint32_t words[6] = {static_cast<uint32_t>(layout->columns),
                         displayMask,
                         dialog->flags,
                         dialog->options,
                         AppOptions.settings,
                         uint32_t(screen != nullptr) | uint32_t(print != nullptr) << 1};
    uint64_t h = LUxHash(1469598103934665603ull, words, sizeof(words));
    h = LUxHash(h, PCFAreaColumns(layout), sizeof(ListColumnCopy) * size_t(layout->columns));
    for (DialogSide* side = LUxFirstSide(dialog); side; side = side->next) {
        if (!LUxSideActive(dialog, side)) continue;
        ListArea* area = side->currentArea;
        h = LUxHash(h, PCFAreaColumns(area), sizeof(ListColumnCopy) * size_t(area->columns),
                    static_cast<uint32_t>(area->columns));
    }
    if (screen) h = LUxHash(h, screen->widths, sizeof(screen->widths));
    if (print) h = LUxHash(h, print->widths, sizeof(print->widths));
    return h;
}

// The strings a row is made with, kept from one row to the next.
struct LUxScratch {
    std::string text, second, k1, k2;
    // The row's keys are the entry's own (set by its filter) in k1 and k2: no cell keys it.
    bool own = false, haveK2 = false, descending = false;
};

// The same entry of the last update, whose unchanged cells a changed row takes again: its
// fields' bytes and its cells.
struct LUxOldRow {
    const uint8_t* fields;
    const uint8_t* end;
    const PCFCellMemo* cells;
    const char* key; // its collated key, without the NUL
    uint16_t keyLength;
};

// What the rows of one side's entries are made with, the same from one entry to the next:
// the dialog, the measures, the layout's columns and widths, and for each column what its cells
// need, looked up once.
struct LUxColumnPlan {
    const AttributeDef* attribute; // the side's area's (its fields are laid out by it)
    uint16_t word;                 // the layout's column word
    bool shown;                    // by the display mask (a status light whatever the mask)
    bool light;                    // a status light: one character, 16 pixels wide
    int8_t secret;                 // PCFAttributeSecret
};
struct LUxRowMaker {
    const DialogWords* dialog;
    bool measure;
    const PCFTextMeasure* screen;
    const PCFTextMeasure* print;
    ListColumnWidth* widths;
    std::vector<bool>* content;
    std::vector<LUxColumnPlan> plans; // the columns the side's entries have fields for

    void Plan(ListArea* area, const ListColumnCopy* layout, int m, uint16_t displayMask) {
        plans.resize(size_t(m));
        const ListColumnCopy* own = PCFAreaColumns(area);
        for (int c = 0; c < m; ++c) {
            LUxColumnPlan& plan = plans[size_t(c)];
            plan.attribute = own[c].attribute;
            plan.word = layout[c].columnWord;
            plan.light = plan.attribute->fieldType == 20 || plan.attribute->fieldType == 21;
            plan.shown = plan.light || (plan.word & displayMask);
            plan.secret = PCFAttributeSecret(plan.attribute) ? 1 : 0;
        }
    }
};

// Makes the row of a shown entry: the bytes of its displayed cells into the row's digest
// (returned; a cell's text follows from its bytes and the context the rows are made in) and
// their widths into the columns', its collated key appended to keys; each cell noted in cells
// when given (one per layout column). A cell whose field is the same as in old is not
// formatted or measured again, and the key of old is taken again when the cells it was made
// from are the same; the columns of the other cells get their bit in *changed.
uint64_t LUxMakeRow(const LUxRowMaker& maker, ListEntry* e, PCFCellMemo* cells,
                    const LUxOldRow* old, std::string* keys, LUxScratch& s, uint64_t* changed) {
    *changed = 0;
    const DialogWords* dialog = maker.dialog;
    ListColumnWidth* widths = maker.widths;
    uint64_t digest = LUxHash(1469598103934665603ull, &e->flags, 2);
    uint8_t* p = PCFEntryFields(e);
    const uint8_t* end = reinterpret_cast<uint8_t*>(e) + e->length;
    uint8_t* oldP = old ? const_cast<uint8_t*>(old->fields) : nullptr;
    // The cells the key is made from (the last sort column and second-key column shown).
    ListFieldView k1Field{}, k2Field{};
    const LUxColumnPlan* k1Plan = nullptr;
    const LUxColumnPlan* k2Plan = nullptr;
    bool keySame = old && old->key;
    // The displayed fields go into the digest a run of adjacent ones at a time.
    const uint8_t* run = nullptr;
    size_t runLength = 0;
    int m = static_cast<int>(maker.plans.size());
    for (int c = 0; c < m; ++c) {
        const LUxColumnPlan& plan = maker.plans[size_t(c)];
        ListFieldView field;
        const AttributeDef* a = plan.attribute;
        if (!PCFReadListField(a, p, end, &field)) break;
        p += field.size;
        bool same = false;
        if (oldP) {
            ListFieldView was;
            if (PCFReadListField(a, oldP, old->end, &was)) {
                oldP += was.size;
                same = was.size == field.size &&
                       LUxSameBytes(was.field, field.field, size_t(field.size));
            } else {
                oldP = nullptr;
            }
        }
        if (!same) *changed |= c < 64 ? uint64_t(1) << c : ~uint64_t(0);
        if (!plan.shown) continue;
        if (run && run + runLength == field.field) {
            runLength += size_t(field.size);
        } else {
            if (run) digest = LUxHash(digest, run, runLength, static_cast<uint32_t>(c));
            run = field.field;
            runLength = size_t(field.size);
        }
        PCFCellMemo cell{};
        if (same) {
            cell = old->cells[c];
        } else if (maker.measure) {
            bool measured = true;
            bool hasText = PCFCellText(dialog, a, field, &s.text, &measured, plan.secret);
            const char* t = s.text.data();
            size_t n = s.text.size();
            bool counts = !(dialog->options & OPT_ONLY_DIFFS) || (field.state & LF_DIFFERS_DEFAULT);
            if (measured) {
                cell.chars = static_cast<uint16_t>(plan.light ? 1 : std::min<size_t>(n, 0xFFFF));
                cell.screen = static_cast<uint16_t>(
                    std::min(plan.light ? 16 : maker.screen->Width(t, n), 0xFFFF));
                if (maker.print)
                    cell.print = static_cast<uint16_t>(
                        std::min(plan.light ? 16 : maker.print->Width(t, n), 0xFFFF));
                cell.measured = 1;
                cell.shows = counts && (hasText || plan.light) && (plan.light || n > 0);
            }
        }
        if (cell.measured) {
            LUxGrow(&widths[c].chars, cell.chars);
            LUxGrow(&widths[c].screen, cell.screen);
            if (maker.print) LUxGrow(&widths[c].print, cell.print);
            if (widths[c].screen && cell.shows) (*maker.content)[static_cast<size_t>(c)] = true;
        }
        if (cells) cells[c] = cell;
        if (plan.word & (COL_SORT_UP | COL_SORT_DOWN)) {
            k1Field = field;
            k1Plan = &plan;
            keySame = keySame && same;
        }
        if (plan.word & COL_SECOND_SORT) {
            k2Field = field;
            k2Plan = &plan;
            keySame = keySame && same;
        }
    }
    if (run) digest = LUxHash(digest, run, runLength);
    if (s.own) {
        PCFAppendCollatedKey(s.k1, s.haveK2 ? &s.k2 : nullptr, s.descending, keys);
    } else if (keySame) {
        keys->append(old->key, old->keyLength);
    } else {
        s.k1.clear();
        s.k2.clear();
        if (k1Plan)
            PCFCellKey(k1Plan->attribute, k1Field, &s.k1, &s.second, k1Plan->secret);
        if (k2Plan)
            PCFCellKey(k2Plan->attribute, k2Field, &s.k2, &s.second, k2Plan->secret);
        bool descending = k1Plan && (k1Plan->word & COL_SORT_DOWN);
        PCFAppendCollatedKey(s.k1, k2Plan ? &s.k2 : nullptr, descending, keys);
    }
    return LUxHash(digest, &e->textColour, 8);
}

// The bytes a row is made from: the entry's flags, its colours and its fields.
constexpr size_t LUxRowHead = 10;
void LUxRowHeadBytes(const ListEntry* e, uint8_t out[LUxRowHead]) {
    std::memcpy(out, &e->flags, 2);
    std::memcpy(out + 2, &e->textColour, 4);
    std::memcpy(out + 6, &e->backColour, 4);
}

// Drops the rows a memo holds, so that the next update makes every row.
void LUxForgetRows(PCFRowMemo* memo) {
    memo->entries.clear();
    memo->context = 0;
    memo->columns = 0;
}

// The memo of the entry of the last update with the ordinal, or null.
const PCFRowMemoEntry* LUxFormerRow(const PCFRowMemo* memo, size_t ordinal) {
    if (!memo || ordinal >= memo->entries.size() || !memo->entries[ordinal].made) return nullptr;
    return &memo->entries[ordinal];
}

// The memo of an entry's row when the entry's bytes are those it was made from, else null.
const PCFRowMemoEntry* LUxRecallRow(const PCFRowMemo* memo, size_t ordinal, ListEntry* e,
                                    const uint8_t head[LUxRowHead]) {
    if (!memo || ordinal >= memo->entries.size()) return nullptr;
    const PCFRowMemoEntry& m = memo->entries[ordinal];
    size_t fields = e->length - sizeof(ListEntry);
    if (!m.made || m.rawSize != LUxRowHead + fields) return nullptr;
    const char* raw = memo->raw.data() + m.raw;
    if (!LUxSameBytes(raw, head, LUxRowHead) ||
        !LUxSameBytes(raw + LUxRowHead, PCFEntryFields(e), fields))
        return nullptr;
    return &m;
}

} // namespace

// One pass over the sides; when the filter asks for a second pass in the first, that pass
// gives the rows instead. The memo is read and kept only while the dialog has no filter
// program: what a filter gives an entry (its own keys, colours, flash marks, assigned cell
// values, displayed variables, a second pass) is not all in the entry's bytes.
static void LUxBuildRows(DialogWords* dialog, const PCFTextMeasure* screen,
                         const PCFTextMeasure* print, int caretIndex, PCFListRows* out,
                         PCFRowMemo* memo, bool secondPass) {
    std::vector<PCFListRow>* rows = &out->rows;
    rows->clear();
    out->keys.clear();
    out->context = 0;
    dialog->entryCount = dialog->shownCount = dialog->entryCountB = dialog->shownCountB = 0;
    ListArea* layout = dialog->sideA.newArea ? dialog->sideA.newArea : dialog->sideA.currentArea;
    if (!layout) return;
    int n = layout->columns;
    ListColumnCopy* columns = PCFAreaColumns(layout);
    ListColumnWidth* widths = PCFAreaWidths(layout);
    bool measure = screen != nullptr;
    LUxRowMaker maker{dialog, measure, screen, print, widths, nullptr, {}};
    if (measure) {
        std::memset(widths, 0, sizeof(ListColumnWidth) * size_t(n));
        std::memset(PCFAreaHeadings(layout), 0, sizeof(ListHeadingWidth) * size_t(n));
    }
    std::vector<bool> content(static_cast<size_t>(n), false);
    maker.content = &content;
    uint16_t displayMask = (dialog->flags & DLG_WEB) ? 0x8003 : 0x3;
    bool compare = dialog->templ && (dialog->templ->flags & PCF_TF_COMPARE);
    int index = 0;
    LUxScratch scratch;
    int32_t items = 0;
    for (DialogSide* side = LUxFirstSide(dialog); side; side = side->next)
        if (LUxSideActive(dialog, side)) items += side->currentArea->count;
    if (!secondPass && PCFListFilter.beginScan) PCFListFilter.beginScan(dialog, items);
    dialog->flags &= ~DIALOG_SHOWS_ALARM;
    layout->flags &= static_cast<uint16_t>(~LA_OWN_KEYS);
    rows->reserve(static_cast<size_t>(items));
    if (memo && dialog->filterProgram) {
        LUxForgetRows(memo);
        memo = nullptr;
    }
    out->context = LUxMemoContext(dialog, layout, displayMask, screen, print);
    // The memo of the last update is read while the next one is made.
    const PCFRowMemo* recall = nullptr;
    if (memo) {
        uint64_t context = out->context;
        if (memo->context == context && memo->columns == n) recall = memo;
        memo->context = context;
        memo->columns = n;
        memo->nextEntries.assign(size_t(items), PCFRowMemoEntry{});
        memo->nextCells.resize(size_t(items) * size_t(n));
        memo->nextRaw.clear();
        memo->nextKeys.clear();
        // The entries' bytes and keys go in at once, without the copies of a growing buffer.
        size_t bytes = 0;
        for (DialogSide* side = LUxFirstSide(dialog); side; side = side->next)
            if (LUxSideActive(dialog, side)) bytes += side->currentArea->used;
        memo->nextRaw.reserve(bytes + LUxRowHead * size_t(items));
        memo->nextKeys.reserve(memo->keys.size() > 0 ? memo->keys.size() + memo->keys.size() / 8
                                                     : 32 * size_t(items));
    }
    for (DialogSide* side = LUxFirstSide(dialog); side; side = side->next) {
        if (!LUxSideActive(dialog, side)) continue;
        ListArea* area = side->currentArea;
        ListEntry* selectedCursor = side->selectedEntries;
        if (compare) {
            dialog->entryCount = dialog->sideA.compareArea ? dialog->sideA.compareArea->count : 0;
            dialog->entryCountB = dialog->sideB.compareArea ? dialog->sideB.compareArea->count : 0;
        } else {
            dialog->entryCount += area->count;
        }
        if (dialog->options & (OPT_MARK_DIFFS | OPT_ONLY_DIFFS)) PCFMarkDefaultDiffs(side, dialog);
        // The area's columns are the layout's when the side shares the layout's column list.
        int m = area->columns < n ? area->columns : n;
        maker.Plan(area, columns, m, displayMask);
        for (ListEntry* e = PCFAreaFirstEntry(area); e; e = PCFAreaNextEntry(area, e), ++index) {
            e->flags &= LE_ONLY_A | LE_ONLY_B | LE_DIFFERS;
            bool shown =
                PCFEntryShownByOptions(dialog, area, e) &&
                (!PCFListFilter.shows || PCFListFilter.shows(dialog, area, e, side, index));
            if (shown && (e->flags & (LE_FLASH | LE_CELL_FLASH))) {
                dialog->flags |= DIALOG_SHOWS_ALARM;
                FlashPending = 1;
            }
            if (shown) {
                if (!(e->flags & LE_ONLY_B)) dialog->shownCount++;
                if (!(e->flags & LE_ONLY_A)) dialog->shownCountB++;
            }
            if (!shown) continue;
            scratch.own =
                PCFEntryOwnKeys(e, &scratch.k1, &scratch.k2, &scratch.haveK2, &scratch.descending);
            if (scratch.own) layout->flags |= LA_OWN_KEYS;
            uint8_t head[LUxRowHead];
            const PCFRowMemoEntry* was = nullptr;
            PCFCellMemo* cellWidths = nullptr; // this update's memo of the row's cells
            // A row keyed by the entry's own keys is not kept: the keys lie outside its bytes.
            if (memo && !scratch.own && size_t(index) < memo->nextEntries.size()) {
                LUxRowHeadBytes(e, head);
                was = LUxRecallRow(recall, size_t(index), e, head);
                cellWidths = &memo->nextCells[size_t(index) * size_t(n)];
            }
            PCFListRow row;
            row.key = static_cast<uint32_t>(out->keys.size());
            if (was) {
                // The entry is what it was: its row is taken from the memo.
                const PCFCellMemo* from = &recall->cells[size_t(index) * size_t(n)];
                std::memcpy(cellWidths, from, sizeof(PCFCellMemo) * size_t(n));
                if (measure) {
                    for (int c = 0; c < n; ++c) {
                        if (!from[c].measured) continue;
                        LUxGrow(&widths[c].chars, from[c].chars);
                        LUxGrow(&widths[c].screen, from[c].screen);
                        if (print) LUxGrow(&widths[c].print, from[c].print);
                        if (widths[c].screen && from[c].shows)
                            content[static_cast<size_t>(c)] = true;
                    }
                }
                out->keys.append(recall->keys, was->key, was->keyLength);
                row.content = was->content;
                row.changedCells = 0;
            } else {
                if (cellWidths) std::memset(cellWidths, 0, sizeof(PCFCellMemo) * size_t(n));
                // The cells of the same entry of the last update that did not change are taken.
                LUxOldRow old{};
                const PCFRowMemoEntry* before =
                    scratch.own ? nullptr : LUxFormerRow(recall, size_t(index));
                if (before) {
                    old.fields = reinterpret_cast<const uint8_t*>(recall->raw.data()) +
                                 before->raw + LUxRowHead;
                    old.end = old.fields + (before->rawSize - LUxRowHead);
                    old.cells = &recall->cells[size_t(index) * size_t(n)];
                    old.key = recall->keys.data() + before->key;
                    old.keyLength = before->keyLength;
                }
                row.content = LUxMakeRow(maker, e, cellWidths, before ? &old : nullptr,
                                         &out->keys, scratch, &row.changedCells);
                // Without the former entry, or with other flags or colours, every cell counts
                // as changed.
                uint8_t now[LUxRowHead];
                LUxRowHeadBytes(e, now);
                if (!before || !LUxSameBytes(recall->raw.data() + before->raw, now, LUxRowHead))
                    row.changedCells = ~uint64_t(0);
            }
            if (cellWidths) {
                PCFRowMemoEntry made;
                made.made = true;
                made.raw = static_cast<uint32_t>(memo->nextRaw.size());
                made.rawSize = static_cast<uint16_t>(LUxRowHead + e->length - sizeof(ListEntry));
                memo->nextRaw.append(reinterpret_cast<const char*>(head), LUxRowHead);
                memo->nextRaw.append(reinterpret_cast<const char*>(PCFEntryFields(e)),
                                     e->length - sizeof(ListEntry));
                made.key = static_cast<uint32_t>(memo->nextKeys.size());
                made.keyLength = static_cast<uint16_t>(out->keys.size() - row.key);
                memo->nextKeys.append(out->keys, row.key, made.keyLength);
                made.content = row.content;
                memo->nextEntries[size_t(index)] = made;
            }
            out->keys.push_back('\0');
            row.entry = e;
            row.ordinal = static_cast<uint32_t>(index);
            row.select = LUxSelectedBefore(&selectedCursor, e);
            row.caret = index == caretIndex;
            e->side = side;
            rows->push_back(row);
        }
    }
    if (!secondPass && PCFListFilter.rescan && PCFListFilter.rescan(dialog)) {
        if (memo) LUxForgetRows(memo);
        LUxBuildRows(dialog, screen, print, caretIndex, out, nullptr, true);
        return;
    }
    if (memo) {
        std::swap(memo->entries, memo->nextEntries);
        std::swap(memo->cells, memo->nextCells);
        std::swap(memo->raw, memo->nextRaw);
        std::swap(memo->keys, memo->nextKeys);
    }
    if (PCFListFilter.endScan) PCFListFilter.endScan(dialog);
    if (measure) LUxMeasureHeadings(dialog, layout, content, screen, print);
    LUxCarryWidths(dialog->sideA.oldArea, layout);
    // The replies mostly come in the order shown already: then there is nothing to sort.
    const char* keys = out->keys.data();
    auto before = [keys](const PCFListRow& x, const PCFListRow& y) {
        return std::strcmp(keys + x.key, keys + y.key) < 0;
    };
    if (!std::is_sorted(rows->begin(), rows->end(), before))
        std::stable_sort(rows->begin(), rows->end(), before);
}

void PCFBuildListRows(DialogWords* dialog, const PCFTextMeasure* screen,
                      const PCFTextMeasure* print, int caretIndex, PCFListRows* out,
                      PCFRowMemo* memo) {
    LUxBuildRows(dialog, screen, print, caretIndex, out, memo, false);
}

namespace {

// The caches of the open list dialogs (GUI thread).
std::vector<std::pair<DialogWords*, LUxCache*>> LUxCaches;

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

int NextSelectedItem(HWND list, int cursor) {
    if (cursor == -1) {
        LUxSelection.clear();
        LUxSelectionAt = 0;
        LRESULT count = SendMessageA(list, LB_GETSELCOUNT, 0, 0);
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
        if (newArea) CSFreeMem(newArea);
        return 0;
    }
    if (dialog->listUpdating) {
        // A nested update (a message box in the middle of one): the area waits for the next.
        if (newArea && side) {
            if (side->newArea && side->newArea != newArea) CSFreeMem(side->newArea);
            side->newArea = newArea;
        }
        return 0;
    }
    CSTraceEntry("PCFUpdateList");
    if (newArea && CSTraceOn) PCFTraceListArea(newArea, "NewArea");
    dialog->listUpdating = 1;
    bool printing = (mode & MODE_PRINT) != 0;
    HWND list = printing ? nullptr : LUxList(dialog);
    for (DialogSide* s = LUxFirstSide(dialog); s; s = s->next)
        s->selectedEntries = nullptr;
    if (!printing) {
        if (side && newArea && newArea != side->currentArea) {
            if (side->newArea && side->newArea != newArea) CSFreeMem(side->newArea);
            side->newArea = newArea;
        }
        for (DialogSide* s = LUxFirstSide(dialog); s; s = s->next) {
            if (!s->newArea || s->newArea == s->currentArea) continue;
            if (s->oldArea) CSFreeMem(s->oldArea);
            s->oldArea = s->currentArea;
            s->currentArea = s->newArea;
            s->newArea = nullptr;
        }
    } else if (newArea) {
        CSFreeMem(newArea); // printing measures what is shown
    }
    int caretIndex = -1, top = 0, caretItem = -1;
    bool anySelected = false;
    std::vector<bool> selectedItems;
    if (list) {
        caretItem = static_cast<int>(SendMessageA(list, LB_GETCARETINDEX, 0, 0));
        std::vector<ListEntry*> selected;
        for (int i = NextSelectedItem(list, -1); i >= 0; i = NextSelectedItem(list, i)) {
            if (static_cast<size_t>(i) >= selectedItems.size()) selectedItems.resize(size_t(i) + 1);
            selectedItems[static_cast<size_t>(i)] = true;
            auto* entry = reinterpret_cast<ListEntry*>(SendMessageA(list, LB_GETITEMDATA, i, 0));
            if (!entry || reinterpret_cast<LRESULT>(entry) == LB_ERR) continue;
            anySelected = true;
            selected.push_back(entry);
            if (i == caretItem) caretIndex = static_cast<int>(entry->index);
        }
        LUxLinkSelected(selected);
        if (caretIndex < 0 && caretItem >= 0) {
            auto* entry =
                reinterpret_cast<ListEntry*>(SendMessageA(list, LB_GETITEMDATA, caretItem, 0));
            if (entry && reinterpret_cast<LRESULT>(entry) != LB_ERR)
                caretIndex = static_cast<int>(entry->index);
        }
        top = static_cast<int>(SendMessageA(list, LB_GETTOPINDEX, 0, 0));
    }
    PCFClearDialogAlarm(dialog);
    dialog->flags &= ~DIALOG_SHOWS_ALARM; // until an entry shown flashes again

    PCFTextMeasure screen, print;
    PCFTextMeasure* screenMeasure = nullptr;
    PCFTextMeasure* printMeasure = nullptr;
    HWND measureWindow = list ? list : dialog->window;
    HDC dc = nullptr;
    HGDIOBJ oldFont = nullptr;
    if (measure) {
        dc = GetDC(measureWindow);
        if (dc) {
            // Measured in the font the rows are drawn with (the list's own, else the device
            // context's): the widths of another cut the longer names.
            HFONT font = dialog->listFont;
            HWND rows[2] = {};
            for (int i = 0, n = font ? 0 : LUxRowWindows(dialog, rows); i < n && !font; ++i)
                font = reinterpret_cast<HFONT>(SendMessageA(rows[i], WM_GETFONT, 0, 0));
            if (font) oldFont = SelectObject(dc, font);
            LUxFontMeasure(dc, &screen);
            screenMeasure = &screen;
        }
        if (printing && printDc) {
            LUxFontMeasure(printDc, &print);
            printMeasure = &print;
        }
    }
    LUxCache* cache = list ? LUxCacheOf(dialog, true) : nullptr;
    PCFListRows rows;
    if (cache) {
        // The storage of the rows before last is taken again.
        rows = std::move(cache->spare);
    }
    uint64_t memoContext = cache ? cache->memo.context : 0;
    PCFBuildListRows(dialog, screenMeasure, printMeasure, caretIndex, &rows,
                     cache ? &cache->memo : nullptr);
    bool anyArea = dialog->sideA.currentArea != nullptr;

    // Rows brought up to date in place keep what they show unless their values changed; a
    // column the sizing makes wider or narrower moves the cells of every row.
    bool inPlace = false, rebuilt = false;
    LUxResume resume;
    std::vector<std::pair<const AttributeDef*, int>> placesBefore;
    if (list) {
        int caretRow = -1;
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows.rows[i].caret) caretRow = static_cast<int>(i);
        if (LUxUnchanged(cache, list, rows)) {
            inPlace = true;
            placesBefore = LUxCellPlaces(dialog->sideA.oldArea ? dialog->sideA.oldArea
                                                               : dialog->sideA.currentArea);
            LUxUpdateInPlace(dialog, list, cache, rows, selectedItems,
                             (mode & MODE_TOP) ? -1 : caretRow, placesBefore);
            // Other options or columns may show other texts for the same cells.
            if (cache->rows.context != rows.context) LUxRepaintAllRows(dialog);
            if (mode & MODE_TOP) SendMessageA(list, LB_SETTOPINDEX, 0, 0);
        } else {
            // The rows the list box shows are the last update's when it holds as many and the
            // visible ones are those entries; the rows then look as before unless their
            // content, places or the memo's context (options, fonts, columns) changed.
            LUxShownBefore before = {&cache->rows, &selectedItems, caretItem, top};
            bool known = memoContext == cache->memo.context && memoContext != 0 && !printing &&
                         cache->list == list && LUxShowsRows(dialog, list, cache->rows, top);
            if (known)
                placesBefore = LUxCellPlaces(dialog->sideA.oldArea ? dialog->sideA.oldArea
                                                                   : dialog->sideA.currentArea);
            LUxRebuild(dialog, list, rows, caretRow, top, anySelected, mode,
                       known ? &before : nullptr, &resume);
            rebuilt = true;
            inPlace = known; // the cells that moved repaint every row, as in place
        }
        cache->list = list;
        std::swap(cache->rows, rows);
        cache->spare = std::move(rows);
        dialog->listItemCount = static_cast<int32_t>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    }
    for (DialogSide* s = LUxFirstSide(dialog); s; s = s->next) {
        PCFReleaseSideArea(s, s->oldArea); // its storage serves the next request's replies
        s->oldArea = nullptr;
        s->selectedEntries = nullptr; // they pointed into the areas just replaced
    }
    if (anyArea)
        PCFCalculateListSizes(dialog, 0, printing, 1, 0);
    else
        dialog->columnsWidth = 0;
    if (rebuilt) LUxResumeList(dialog, list, resume);
    if (inPlace && LUxCellPlaces(dialog->sideA.currentArea) != placesBefore)
        LUxRepaintAllRows(dialog);
    if (dc) {
        if (oldFont) SelectObject(dc, oldFont);
        ReleaseDC(measureWindow, dc);
    }
    if (!printing) PCFSetMenu(dialog);
    dialog->listUpdating = 0;
    CSTraceExit("PCFUpdateList", 0);
    return 0;
}
