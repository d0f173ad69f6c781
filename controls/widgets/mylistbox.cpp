// The sorted list box "MYLISTBOX" and its second view "MYBUDDYLIST": items in a balanced tree
// keyed by their texts, selection (single, multiple, extended), keys, mouse, scrolling
// in step with the partner, and painting the rows or having the parent paint them.
#include "listctlx.h"

#include "csmem.h"

#include <vector>

namespace {

constexpr DWORD MYxRefusedStyles =
    LBS_MULTICOLUMN | LBS_WANTKEYBOARDINPUT | LBS_OWNERDRAWVARIABLE | LBS_USETABSTOPS;
constexpr int MYxKeyShift = MK_SHIFT; // key states as the mouse messages give them
constexpr int MYxKeyCtrl = MK_CONTROL;

// ---------------------------------------------------------------------------------------------
// Items

struct MYxPayload {
    uint32_t state;
    uint32_t data;
    uint16_t width;
};

inline MYListItem* MYxItem(CSTreeNode* node) {
    return reinterpret_cast<MYListItem*>(node);
}
inline MYListItem* MYxNext(MYListItem* item) {
    return MYxItem(item->node.next);
}
inline MYListItem* MYxPrev(MYListItem* item) {
    return MYxItem(item->node.prev);
}
inline MYxPayload MYxGet(const MYListItem* i) {
    return {i->state, i->data, i->width};
}
inline void MYxPut(MYListItem* i, const MYxPayload& p) {
    i->state = p.state, i->data = p.data, i->width = p.width;
}

// The item at an index (its ordinal in the tree), or null.
MYListItem* MYxItemAt(const MYListBlock* b, int index) {
    return index < 0 ? nullptr : MYxItem(CSTreeAt(b->items, static_cast<size_t>(index)));
}

// An item's index: its ordinal in the tree.
int MYxIndexOf(const MYListBlock* b, const MYListItem* item) {
    return static_cast<int>(CSTreeOrdinal(b->items, &item->node, CS_KEY_TEXTPTR));
}

// A new item, zeroed, whose key is a copy of the text held in the item's own block after it;
// the block becomes the item's node. A list's keys are its own: a list of thousands of rows
// would otherwise put each key into the shared string pool and take it out again, a descent of
// the pool each way, besides a block of its own for every text. Null without storage.
MYListItem* MYxNewItem(const char* text, size_t* size) {
    size_t n = strlen(text);
    *size = sizeof(MYListItem) + n + 1;
    auto* item = static_cast<MYListItem*>(CSGetMem(*size));
    if (!item) return nullptr;
    std::memset(item, 0, sizeof(*item));
    char* own = reinterpret_cast<char*>(item + 1);
    std::memcpy(own, text, n + 1);
    item->text = own;
    return item;
}

int MYxMeasure(MYListBlock* b, const char* text) {
    HDC dc = GetDC(b->window);
    if (!dc) return 0;
    HGDIOBJ old = b->font ? SelectObject(dc, b->font) : nullptr;
    int w = GetTextWidth(-1, text, dc);
    if (old) SelectObject(dc, old);
    ReleaseDC(b->window, dc);
    return w > 0 ? w + 2 * MYX_TEXT_MARGIN : w;
}

// Returns whether a bar looks different (always, when the parent handles the bars).
bool MYxUpdateBars(MYListBlock* b, bool horizontal, bool vertical, bool redraw = true) {
    if (b->parentScrolls) return true; // the parent said it handles the scroll bars
    return UpdateScrollBars(b->window, horizontal ? &b->h : nullptr, vertical ? &b->v : nullptr,
                            redraw);
}

void MYxRepaintAll(MYListBlock* b) {
    InvalidateRect(b->window, nullptr, FALSE);
    if (b->partner) InvalidateRect(b->partner, nullptr, FALSE);
}

// After the items changed wholesale: the bars and every row, drawn together at the next paint
// (with the frame, not each bar at once as it is set); the frame only when a bar looks
// different, as one item more or less in a long list mostly leaves the thumb where it was.
void MYxRefreshAll(MYListBlock* b) {
    bool bars = MYxUpdateBars(b, true, true, false);
    RedrawWindow(b->window, nullptr, nullptr,
                 RDW_INVALIDATE | (bars ? RDW_FRAME : 0) | RDW_NOCHILDREN);
    if (b->partner) InvalidateRect(b->partner, nullptr, FALSE);
}

// Inserts a text in sorted place, after any equal texts: the new index, -1 without a text, -2
// when the item cannot be stored.
int MYxInsert(MYListBlock* b, const char* text) {
    if (!text) return -1;
    size_t size = 0;
    MYListItem* made = MYxNewItem(text, &size);
    if (!made) return -2;
    CSTreeNode* node = CSTreeInsert(&b->items, CS_KEY_TEXTPTR, CS_TREE_DUPLICATES | CS_TREE_OWN,
                                    made, size);
    if (!node) {
        CSFreeMem(made);
        return -2;
    }
    // The tree places an equal text before the ones it holds; the list wants it after them,
    // so the run of equal items moves up one place and the new one ends it.
    MYListItem* item = MYxItem(node);
    for (MYListItem* next = MYxNext(item); next && strcmp(next->text, text) == 0;
         next = MYxNext(item)) {
        MYxPut(item, MYxGet(next));
        item = next;
    }
    MYxPut(item, {0, 0, 0});
    b->v.extent++;
    int index = MYxIndexOf(b, item);
    if (b->anchor >= index) b->anchor++;
    if (b->caret >= index) b->caret++;
    if (!(b->style & LBS_OWNERDRAWFIXED)) {
        int w = MYxMeasure(b, text);
        item->width = static_cast<uint16_t>(w > 0xFFFF ? 0xFFFF : w);
        if (w > b->h.extent) SetScrollExtent(&b->h, w, b->window, !b->parentScrolls);
        MYBuddyBlock* partner = MYxBuddy(b->partner);
        if (partner && w > partner->h.extent) SetScrollExtent(&partner->h, w, b->partner, true);
    }
    // A suspended list takes its items without redrawing: resuming updates and repaints it.
    if (!b->suspended) {
        MYxUpdateBars(b, false, true);
        MYxRepaintAll(b);
    }
    return index;
}

// Deletes one item. Deletion by key takes the first node with the text on the search path,
// which with equal texts need not be this one: the run's payloads shift toward that node so
// that the remaining nodes hold the remaining items in their order.
void MYxDelete(MYListBlock* b, MYListItem* item) {
    const char* s = item->text;
    MYListItem* doomed = nullptr;
    for (CSTreeNode* n = b->items; n && !doomed;) {
        int c = strcmp(s, MYxItem(n)->text);
        if (c == 0)
            doomed = MYxItem(n);
        else
            n = c > 0 ? n->right : n->left;
    }
    if (!doomed) return;
    if (MYxIndexOf(b, doomed) > MYxIndexOf(b, item)) {
        for (MYListItem* i = item; i != doomed; i = MYxNext(i))
            MYxPut(i, MYxGet(MYxNext(i)));
    } else {
        for (MYListItem* i = item; i != doomed; i = MYxPrev(i))
            MYxPut(i, MYxGet(MYxPrev(i)));
    }
    CSTreeDelete(doomed, &b->items, nullptr, CS_KEY_TEXTPTR);
    b->v.extent--;
}

// Brings the list to the items given in list order (UM_LB_SETITEMS). One merge of the held
// items with the given ones tells the nodes kept (same text at the same place in order) from
// those to make and to free; nothing is changed until every new node is stored, and the tree
// is then linked anew in one pass.
int MYxSetItems(MYListBlock* b, const ListBulkItem* items, int n) {
    if (n < 0 || (n > 0 && !items)) return -1;
    for (int i = 0; i < n; ++i)
        if (!items[i].text || (i > 0 && strcmp(items[i - 1].text, items[i].text) > 0)) return -1;
    std::vector<CSTreeNode*> nodes(static_cast<size_t>(n));
    std::vector<MYListItem*> doomed;
    std::vector<int> made;
    MYListItem* old = MYxItem(CSTreeFirst(b->items));
    bool stored = true;
    for (int i = 0; i < n && stored; ++i) {
        int c = 1;
        while (old && (c = strcmp(old->text, items[i].text)) < 0) {
            doomed.push_back(old);
            old = MYxNext(old);
        }
        if (old && c == 0) {
            nodes[size_t(i)] = &old->node;
            old = MYxNext(old);
            continue;
        }
        size_t size = 0;
        MYListItem* item = MYxNewItem(items[i].text, &size);
        if (!item) {
            stored = false;
            break;
        }
        nodes[size_t(i)] = &item->node;
        made.push_back(i);
    }
    if (!stored) {
        for (int i : made)
            CSFreeMem(nodes[size_t(i)]);
        return -1;
    }
    for (; old; old = MYxNext(old))
        doomed.push_back(old);
    for (MYListItem* item : doomed)
        CSFreeMem(item);
    int selected = 0;
    for (int i = 0; i < n; ++i) {
        MYListItem* item = MYxItem(nodes[size_t(i)]);
        item->data = static_cast<uint32_t>(items[i].data);
        item->state = items[i].selected ? LIST_ITEM_SELECTED : 0;
        selected += items[i].selected ? 1 : 0;
    }
    b->items = CSTreeLinkSorted(nodes.data(), nodes.size());
    b->v.extent = n;
    b->selectedCount = selected;
    if (selected) b->changed = 1;
    b->anchor = b->caret = -1;
    b->extendMode = 0;
    if (!(b->style & LBS_OWNERDRAWFIXED) && !made.empty()) {
        // New texts widen the extents as inserting them would.
        int widest = 0;
        if (HDC dc = GetDC(b->window)) {
            HGDIOBJ oldFont = b->font ? SelectObject(dc, b->font) : nullptr;
            for (int i : made) {
                MYListItem* item = MYxItem(nodes[size_t(i)]);
                int w = GetTextWidth(-1, item->text, dc);
                w = w > 0 ? w + 2 * MYX_TEXT_MARGIN : 0;
                item->width = static_cast<uint16_t>(w > 0xFFFF ? 0xFFFF : w);
                if (w > widest) widest = w;
            }
            if (oldFont) SelectObject(dc, oldFont);
            ReleaseDC(b->window, dc);
        }
        if (widest > b->h.extent) SetScrollExtent(&b->h, widest, b->window, false);
        MYBuddyBlock* partner = MYxBuddy(b->partner);
        if (partner && widest > partner->h.extent)
            SetScrollExtent(&partner->h, widest, b->partner, false);
    }
    if (!b->suspended) MYxRefreshAll(b);
    return n;
}

void MYxRepaintItem(MYListBlock* b, int index) {
    int y = (index - 1 - b->v.position) * b->itemHeight;
    RECT band = {0, y, b->width, y + 3 * b->itemHeight};
    InvalidateRect(b->window, &band, FALSE);
    if (b->partner) InvalidateRect(b->partner, &band, FALSE);
}

// ---------------------------------------------------------------------------------------------
// Selection

void MYxSetSel(MYListBlock* b, int index, bool on) {
    MYListItem* item = MYxItemAt(b, index);
    if (!item || ((item->state & LIST_ITEM_SELECTED) != 0) == on) return;
    item->state ^= LIST_ITEM_SELECTED;
    b->selectedCount += on ? 1 : -1;
    b->changed = 1;
    MYxRepaintItem(b, index);
}

void MYxClearAll(MYListBlock* b) {
    int index = 0;
    for (MYListItem* i = MYxItem(CSTreeFirst(b->items)); i; i = MYxNext(i), index++)
        if (i->state & LIST_ITEM_SELECTED) MYxSetSel(b, index, false);
}

bool MYxIsSelected(const MYListBlock* b, int index) {
    MYListItem* item = MYxItemAt(b, index);
    return item && (item->state & LIST_ITEM_SELECTED);
}

void MYxSingle(MYListBlock* b, int index) {
    if (index == b->anchor) return;
    MYxClearAll(b);
    b->anchor = index;
    MYxSetSel(b, index, true);
}

// The parent may destroy the list while it hears of the selection, so everything the notices
// need is read first and the block is not touched once the first one has gone; the caller
// must not touch it either.
void MYxNotifySelection(MYListBlock* b) {
    if (!b->changed) return;
    HWND window = b->window, parent = GetParent(window);
    bool command = (b->style & LBS_NOTIFY) != 0, notice = b->selectNotify != 0;
    if (command)
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(window));
    if (notice && IsWindow(window) && MYxList(window) == b)
        SendMessageA(parent, UM_LB_SELCHANGE, 0, reinterpret_cast<LPARAM>(window));
}

// Moves the focused item and scrolls it into view.
void MYxMoveCaret(MYListBlock* b, int index) {
    int count = b->v.extent;
    if (count == 0) return;
    index = index < 0 ? 0 : index >= count ? count - 1 : index;
    if (MYListItem* old = MYxItemAt(b, b->caret)) {
        old->state &= ~LIST_ITEM_FOCUSED;
        MYxRepaintItem(b, b->caret);
    }
    b->caret = index;
    MYxItemAt(b, index)->state |= LIST_ITEM_FOCUSED;
    MYxRepaintItem(b, index);
    int rows = b->v.page > 0 ? b->v.page : 1;
    int move = 0;
    if (index < b->v.position)
        move = index - b->v.position;
    else if (index >= b->v.position + rows)
        move = index - rows + 1 - b->v.position;
    if (move) ScrollByUnits(b->window, b->partner, &b->v, true, move);
}

// Selects at an index as a click or key would, with the key state (MK_SHIFT, MK_CONTROL).
void MYxSelectAt(MYListBlock* b, int index, int keys, bool ctrlStart, bool toggle) {
    int count = b->v.extent;
    if (count == 0) return;
    index = index < 0 ? 0 : index >= count ? count - 1 : index;
    MYxMoveCaret(b, index);
    if (b->style & LBS_MULTIPLESEL) {
        if (toggle) MYxSetSel(b, index, !MYxIsSelected(b, index));
    } else if (b->style & LBS_EXTENDEDSEL) {
        if (keys & MYxKeyShift) {
            MYxClearAll(b);
            if (b->anchor == -1) b->anchor = index;
            int lo = b->anchor < index ? b->anchor : index,
                hi = b->anchor < index ? index : b->anchor;
            for (int i = lo; i <= hi; i++)
                MYxSetSel(b, i, true);
        } else if (keys & MYxKeyCtrl) {
            if (ctrlStart) b->extendMode = MYxIsSelected(b, index) ? 0 : 1;
            MYxSetSel(b, index, b->extendMode != 0);
            if (!b->extendMode) b->anchor = -1;
        } else {
            MYxSingle(b, index);
        }
    } else {
        MYxSingle(b, index);
    }
    MYxNotifySelection(b);
}

void MYxDeleteUnmarked(MYListBlock* b) {
    int anchor = b->anchor, caret = b->caret, index = 0, kept = 0;
    for (MYListItem* i = MYxItem(CSTreeFirst(b->items)); i; i = MYxNext(i), index++) {
        bool keep = (i->state & LIST_ITEM_SELECTED) != 0;
        if (index == b->anchor) anchor = keep ? kept : -1;
        if (index == b->caret) caret = keep ? kept : -1;
        if (keep) kept++;
    }
    if (kept == b->v.extent) return;
    for (int at = 0; MYListItem* i = MYxItemAt(b, at);) {
        if (i->state & LIST_ITEM_SELECTED)
            at++;
        else
            MYxDelete(b, i);
    }
    b->anchor = anchor;
    b->caret = caret;
    MYxUpdateBars(b, false, true);
    MYxRepaintAll(b);
}

void MYxResetContent(MYListBlock* b) {
    CSTreeFree(&b->items, nullptr, nullptr);
    b->h.extent = b->h.position = 0;
    b->v.extent = b->v.position = 0;
    b->selectedCount = b->extendMode = 0;
    b->anchor = b->caret = -1;
    MYxUpdateBars(b, true, true);
    if (MYBuddyBlock* partner = MYxBuddy(b->partner)) {
        partner->h.position = partner->h.extent = 0;
        UpdateScrollBars(b->partner, &partner->h, nullptr);
    }
    MYxRepaintAll(b);
}

// ---------------------------------------------------------------------------------------------
// Painting

// Paints the rows of a list's items into a window (the list itself or its buddy).
void MYxPaintRows(HDC dc, const RECT& paint, HWND window, MYListBlock* b, int hpos, int width,
                  bool keepColours) {
    HWND parent = GetParent(window);
    auto brush = reinterpret_cast<HBRUSH>(SendMessageA(parent, WM_CTLCOLORLISTBOX,
                                                       reinterpret_cast<WPARAM>(dc),
                                                       reinterpret_cast<LPARAM>(window)));
    if (!brush) brush = GetSysColorBrush(COLOR_WINDOW);
    COLORREF text = GetTextColor(dc), back = GetBkColor(dc);
    if (keepColours) {
        b->textColour = text;
        b->backColour = back;
        b->parentBrush = brush;
    }
    HBRUSH selected = CreateSolidBrush(text);
    if (keepColours) b->selectedBrush = selected;
    HGDIOBJ oldFont = b->font ? SelectObject(dc, b->font) : nullptr;
    int ih = b->itemHeight > 0 ? b->itemHeight : 1, top = b->v.position;
    int first = paint.top / ih + top, last = paint.bottom / ih + top + 1;
    // Only whole rows are drawn, as the platform's lists show them: a row the window cuts
    // would show half its text; scrolling brings it in whole.
    RECT client;
    GetClientRect(window, &client);
    int whole = client.bottom / ih;
    if (whole > 0 && last > top + whole - 1) last = top + whole - 1;
    int right = (b->h.extent > width + hpos ? b->h.extent : width + hpos) - hpos;
    bool ownerDraw = (b->style & LBS_OWNERDRAWFIXED) != 0;
    int index = first;
    for (MYListItem* item = MYxItemAt(b, first); item && index <= last;
         item = MYxNext(item), index++) {
        RECT r = {-hpos, (index - top) * ih, right, (index - top + 1) * ih};
        UINT state = item->state;
        if (MYListItem* p = MYxPrev(item); p && (p->state & LIST_ITEM_SELECTED))
            state |= LIST_ABOVE_SELECTED;
        if (MYListItem* n = MYxNext(item); n && (n->state & LIST_ITEM_SELECTED))
            state |= LIST_BELOW_SELECTED;
        if (ownerDraw) {
            DRAWITEMSTRUCT dis = {ODT_LISTBOX,
                                  LIST_CHILD_ID,
                                  static_cast<UINT>(index),
                                  ODA_DRAWENTIRE,
                                  state,
                                  window,
                                  dc,
                                  r,
                                  item->data};
            SendMessageA(parent, WM_DRAWITEM, LIST_CHILD_ID, reinterpret_cast<LPARAM>(&dis));
            continue;
        }
        bool on = (state & LIST_ITEM_SELECTED) != 0;
        RECT row = {0, r.top, width, r.bottom};
        FillRect(dc, &row, on ? selected : brush);
        SetTextColor(dc, on ? back : text);
        int oldMode = SetBkMode(dc, TRANSPARENT);
        RECT textBox = r;
        textBox.left += MYX_TEXT_MARGIN;
        DrawTextA(dc, item->text, -1, &textBox, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        SetBkMode(dc, oldMode);
        if (state & LIST_ITEM_FOCUSED) DrawFocusRect(dc, &row);
    }
    SetTextColor(dc, text);
    int end = (index - top) * ih;
    if (end < paint.bottom) {
        RECT rest = {paint.left, end > paint.top ? end : paint.top, paint.right, paint.bottom};
        FillRect(dc, &rest, brush);
    }
    if (oldFont) SelectObject(dc, oldFont);
    DeleteObject(selected);
    if (keepColours) b->selectedBrush = nullptr;
}

void MYxRedrawTitle(HWND title, int32_t* last, int32_t position) {
    if (!title || *last == position) return;
    *last = position;
    RedrawWindow(title, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

// A paint the suspended list does not do: what it was asked for is kept, and painted once the
// list resumes (a window closed over it would otherwise leave its shape until the rows next
// change).
void MYxMissPaint(RECT* missed, const RECT& paint) {
    RECT both;
    UnionRect(&both, missed, &paint);
    *missed = both;
}

void MYxPaintMissed(HWND window, RECT* missed) {
    if (!IsRectEmpty(missed)) InvalidateRect(window, missed, FALSE);
    SetRectEmpty(missed);
}

void MYxOnListPaint(MYListBlock* b) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(b->window, &ps);
    if (b->suspended) MYxMissPaint(&b->missed, ps.rcPaint);
    if (dc && !b->suspended) {
        MYxRedrawTitle(b->title, &b->lastTitlePosition, b->h.position);
        MYxPaintRows(dc, ps.rcPaint, b->window, b, b->h.position, b->width, true);
    }
    EndPaint(b->window, &ps);
}

void MYxOnBuddyPaint(MYBuddyBlock* bb) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(bb->window, &ps);
    if (bb->suspended) MYxMissPaint(&bb->missed, ps.rcPaint);
    if (dc && !bb->suspended) {
        MYListBlock* b = MYxList(bb->partner);
        if (!b) {
            FillRect(dc, &ps.rcPaint, GetSysColorBrush(COLOR_BTNFACE));
        } else {
            MYxRedrawTitle(bb->title, &bb->lastTitlePosition, bb->h.position);
            MYxPaintRows(dc, ps.rcPaint, bb->window, b, bb->h.position, bb->width, false);
        }
    }
    EndPaint(bb->window, &ps);
}

// ---------------------------------------------------------------------------------------------
// Input shared by the list and its buddy (b is always the list's block)

int MYxKeyState() {
    return (GetKeyState(VK_SHIFT) < 0 ? MYxKeyShift : 0) |
           (GetKeyState(VK_CONTROL) < 0 ? MYxKeyCtrl : 0);
}

// Keys in the list or its buddy; false for keys left to the default handling.
bool MYxOnKey(MYListBlock* b, HWND window, WPARAM key) {
    int keys = MYxKeyState(), rows = b->v.page > 0 ? b->v.page : 1;
    switch (key) {
    case VK_UP:
    case VK_LEFT:
        MYxSelectAt(b, b->caret - 1, keys, false, false);
        return true;
    case VK_DOWN:
    case VK_RIGHT:
        MYxSelectAt(b, b->caret + 1, keys, false, false);
        return true;
    case VK_PRIOR:
        MYxSelectAt(b, b->caret - rows, keys, false, false);
        return true;
    case VK_NEXT:
        MYxSelectAt(b, b->caret + rows, keys, false, false);
        return true;
    case VK_HOME:
        MYxSelectAt(b, 0, keys, false, false);
        return true;
    case VK_END:
        MYxSelectAt(b, b->v.extent, keys, false, false);
        return true;
    case VK_SPACE:
        if (b->style & LBS_MULTIPLESEL) MYxSelectAt(b, b->caret, 0, false, true);
        return true;
    case VK_TAB:
        SendMessageA(GetParent(window), (keys & MYxKeyShift) ? UM_STEP_PREV : UM_STEP_NEXT, 0,
                     reinterpret_cast<LPARAM>(window));
        return true;
    default:
        return false;
    }
}

int MYxIndexAt(const MYListBlock* b, int y) {
    int ih = b->itemHeight > 0 ? b->itemHeight : 1;
    int row = y >= 0 ? y / ih : (y - ih + 1) / ih;
    return row + b->v.position;
}

void MYxOnButtonDown(MYListBlock* b, HWND window, int* captured, WPARAM keys, int y) {
    SetFocus(window);
    SetCapture(window);
    *captured = 1;
    MYxSelectAt(b, MYxIndexAt(b, y), static_cast<int>(keys) & (MYxKeyShift | MYxKeyCtrl), true,
                true);
}

void MYxOnDrag(MYListBlock* b, WPARAM keys, int y) {
    int count = b->v.extent, index = MYxIndexAt(b, y);
    index = index < 0 ? 0 : index >= count ? count - 1 : index;
    if (count == 0 || index == b->caret) return; // still on the same item
    MYxSelectAt(b, index, static_cast<int>(keys) & (MYxKeyShift | MYxKeyCtrl), false, false);
}

void MYxSetCaretFocus(MYListBlock* b, bool on) {
    MYListItem* item = MYxItemAt(b, b->caret);
    if (!item) return;
    if (on)
        item->state |= LIST_ITEM_FOCUSED;
    else
        item->state &= ~LIST_ITEM_FOCUSED;
    MYxRepaintItem(b, b->caret);
}

void MYxSendDoubleClick(MYListBlock* b) {
    if (!(b->style & LBS_NOTIFY)) return;
    SendMessageA(GetParent(b->window), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(b->window), LBN_DBLCLK),
                 reinterpret_cast<LPARAM>(b->window));
}

// ---------------------------------------------------------------------------------------------
// The list

void MYxOnListSize(MYListBlock* b, int width, int height) {
    b->width = width;
    b->height = height;
    MYBuddyBlock* partner = MYxBuddy(b->partner);
    bool partnerShown = partner && IsWindowVisible(b->partner);
    // A view scrolled to the end keeps the end in view; one that showed everything from the
    // start keeps the start, or the columns would begin in the middle of one.
    if (partnerShown && b->h.position > 0 && b->h.position + b->h.page >= b->h.extent) {
        int32_t end = b->h.extent - width;
        b->h.position = end > 0 ? end : 0;
    }
    b->h.page = static_cast<int16_t>(width > 0x7FFF ? 0x7FFF : width);
    int rowsHeight = partnerShown && partner->height < height ? partner->height : height;
    int rows = rowsHeight / (b->itemHeight > 0 ? b->itemHeight : 1);
    b->v.page = static_cast<int16_t>(rows > 0x7FFF ? 0x7FFF : rows);
    int need = b->v.extent > rows ? 1 : 0;
    if (need != b->scrollNeeded || b->sizeNotify) {
        b->scrollNeeded = need;
        b->parentScrolls = SendMessageA(GetParent(b->window), UM_LB_SCROLLNEED, need, 0) != 0;
    }
    if (!b->settling) MYxUpdateBars(b, true, true);
}

void MYxSetItemHeight(MYListBlock* b, int height) {
    b->itemHeight = height;
    b->v.unit = static_cast<int16_t>(height);
    b->v.page = static_cast<int16_t>(b->height / height);
    MYxUpdateBars(b, false, true);
    MYxRepaintAll(b);
}

void MYxOnSetFont(MYListBlock* b, HFONT font, bool redraw) {
    b->font = font;
    int h = MYxFontHeight(b->window, font);
    if (h > 0) MYxSetItemHeight(b, h);
    if (redraw) MYxRepaintAll(b);
}

// The pages of both bars as they will be once the bars the extents need are shown and those
// they do not need are gone: a bar that appears narrows the rows, and one set with its page
// before would be set again, with the other's, as the window's size changes. The size that
// comes then sets them as well where this guess was wrong. A list shown beside its buddy is
// left to its size (its rows are as high as the lower of the two).
void MYxSettlePages(MYListBlock* b) {
    if (b->parentScrolls || b->itemHeight <= 0 || (b->partner && IsWindowVisible(b->partner)))
        return;
    RECT client;
    if (!GetClientRect(b->window, &client)) return;
    LONG style = GetWindowLongA(b->window, GWL_STYLE);
    int across = GetSystemMetrics(SM_CXVSCROLL), down = GetSystemMetrics(SM_CYHSCROLL);
    // The client without the bars shown now.
    int width = client.right + ((style & WS_VSCROLL) ? across : 0);
    int height = client.bottom + ((style & WS_HSCROLL) ? down : 0);
    bool vertical = false, horizontal = false;
    int w = width, rows = height / b->itemHeight;
    for (int i = 0; i < 3; ++i) {
        w = width - (vertical ? across : 0);
        rows = (height - (horizontal ? down : 0)) / b->itemHeight;
        bool v = b->v.extent > rows, h = b->h.extent > w;
        if (v == vertical && h == horizontal) break;
        vertical = v;
        horizontal = h;
    }
    if (w <= 0 || rows < 0) return;
    b->h.page = static_cast<int16_t>(w > 0x7FFF ? 0x7FFF : w);
    b->v.page = static_cast<int16_t>(rows > 0x7FFF ? 0x7FFF : rows);
}

// Suspends (0) or resumes the list: resuming repaints every row (1), or only the scroll bars
// that look different (UM_LB_RESUME_KEEP_ROWS, for a caller that repaints the rows it changed).
void MYxSuspend(MYListBlock* b, WPARAM how) {
    b->suspended = how ? 0 : 1;
    if (!how) {
        SuspendScrollBars(&b->v, &b->h, b->window, false);
        return;
    }
    b->h.flags &= ~SCROLL_SUSPENDED;
    b->v.flags &= ~SCROLL_SUSPENDED;
    // Both bars are set with the pages they will have; the sizes their appearing causes then
    // set nothing until both are set, and the bars follow the size the list has in the end.
    MYxSettlePages(b);
    b->settling = 1;
    if (how == UM_LB_RESUME_KEEP_ROWS)
        MYxUpdateBars(b, true, true);
    else
        MYxRefreshAll(b);
    b->settling = 0;
    RECT client;
    if (GetClientRect(b->window, &client) && (client.right != b->width || client.bottom != b->height))
        MYxOnListSize(b, client.right, client.bottom);
    else
        MYxUpdateBars(b, true, true);
    MYxPaintMissed(b->window, &b->missed);
}

int MYxGetSelItems(const MYListBlock* b, int max, int* out) {
    int n = 0, index = 0;
    for (MYListItem* i = MYxItem(CSTreeFirst(b->items)); i && n < max; i = MYxNext(i), index++)
        if (i->state & LIST_ITEM_SELECTED) out[n++] = index;
    return n;
}

int MYxSelectRange(MYListBlock* b, bool on, int from, int to) {
    if (from > to) {
        int t = from;
        from = to;
        to = t;
    }
    for (int i = from; i <= to && i < b->v.extent; i++)
        MYxSetSel(b, i, on);
    return 0;
}

bool MYxCreateList(HWND window, const CREATESTRUCTA* cs) {
    if (!(cs->style & LBS_SORT) || (cs->style & MYxRefusedStyles)) {
        SetLastError(LIST_STYLE_REFUSED);
        return false;
    }
    auto* b = MYxNewBlock<MYListBlock>(window, "MYLB");
    if (!b) return false;
    b->window = window;
    b->style = static_cast<DWORD>(cs->style);
    b->anchor = b->caret = -1;
    b->textColour = RGB(0, 0, 255);
    b->backColour = RGB(255, 255, 255);
    b->scrollNeeded = -1;
    b->width = cs->cx;
    b->height = cs->cy;
    b->h.unit = 1;
    b->h.page = static_cast<int16_t>(cs->cx > 0x7FFF ? 0x7FFF : cs->cx);
    int h = MYxFontHeight(window, nullptr); // the window's default font
    b->itemHeight = h > 0 ? h : 16;
    b->v.unit = static_cast<int16_t>(b->itemHeight);
    return true;
}

bool MYxIsListQuery(UINT message) {
    switch (message) {
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
    case LB_SETCURSEL:
    case LB_GETSEL:
    case LB_GETCURSEL:
    case LB_GETCOUNT:
    case LB_GETTOPINDEX:
    case LB_GETSELCOUNT:
    case LB_GETSELITEMS:
    case LB_GETITEMDATA:
    case LB_SETITEMDATA:
    case LB_GETCARETINDEX:
    case LB_GETITEMHEIGHT:
    case UM_LB_GETSEL:
    case UM_LB_ADDITEMS:
    case UM_LB_SETDATAS:
    case UM_LB_GETDATAS:
    case UM_LB_SETITEMS:
    case UM_LB_GETHPOS:
        return true;
    default:
        return false;
    }
}

// The platform's list-box messages and the list's own; false when the message is neither.
bool MYxListMessage(MYListBlock* b, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* r) {
    int index = static_cast<int>(wParam);
    switch (message) {
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
        *r = MYxInsert(b, reinterpret_cast<const char*>(lParam));
        return true;
    case LB_RESETCONTENT:
        MYxResetContent(b);
        *r = 0;
        return true;
    case LB_SETCURSEL:
        MYxSelectAt(b, index, 0, true, true);
        *r = 1;
        return true;
    case LB_GETSEL:
    case UM_LB_GETSEL: {
        MYListItem* item = MYxItemAt(b, index);
        *r = item ? (item->state & LIST_ITEM_SELECTED) : -1;
        return true;
    }
    case LB_GETCURSEL:
        *r = b->anchor;
        return true;
    case LB_GETCOUNT:
        *r = b->v.extent;
        return true;
    case LB_GETTOPINDEX:
        *r = b->v.position;
        return true;
    case LB_GETSELCOUNT:
        *r = b->selectedCount;
        return true;
    case LB_GETSELITEMS:
        *r = lParam ? MYxGetSelItems(b, index, reinterpret_cast<int*>(lParam)) : 0;
        return true;
    case LB_SETHORIZONTALEXTENT:
        SetScrollExtent(&b->h, index, b->window, lParam != 0 && !b->parentScrolls);
        *r = 0;
        return true;
    case LB_SETTOPINDEX: {
        // The rows move only when the first line does.
        int32_t was = b->v.position;
        b->v.position = index < 0 ? 0 : index;
        MYxUpdateBars(b, false, true);
        if (b->v.position != was) MYxRepaintAll(b);
        *r = 0;
        return true;
    }
    case LB_GETITEMDATA: {
        MYListItem* item = MYxItemAt(b, index);
        *r = item ? static_cast<LRESULT>(item->data) : -1;
        return true;
    }
    case LB_SETITEMDATA: {
        MYListItem* item = MYxItemAt(b, index);
        if (item) item->data = static_cast<uint32_t>(lParam);
        *r = item ? 0 : -1;
        return true;
    }
    case LB_SELITEMRANGE:
        *r = MYxSelectRange(b, wParam != 0, LOWORD(lParam), HIWORD(lParam));
        return true;
    case LB_SETCARETINDEX:
        MYxMoveCaret(b, index);
        *r = 0;
        return true;
    case LB_GETCARETINDEX:
        *r = b->caret;
        return true;
    case LB_GETITEMHEIGHT:
        *r = b->itemHeight;
        return true;
    case LB_SETITEMHEIGHT:
        if (lParam <= 0 || lParam > 0x7FFF) {
            *r = -1;
            return true;
        }
        MYxSetItemHeight(b, static_cast<int>(lParam));
        *r = 0;
        return true;
    case UM_LB_SETBUDDY:
        b->partner = reinterpret_cast<HWND>(lParam);
        *r = 0;
        return true;
    case UM_LB_SETBUDDY2:
        b->title = reinterpret_cast<HWND>(lParam);
        *r = 0;
        return true;
    case UM_LB_SETOPTION:
        if (wParam)
            b->h.flags |= SCROLL_KEEP_END;
        else
            b->h.flags &= ~SCROLL_KEEP_END;
        *r = 0;
        return true;
    case UM_LB_SUSPEND:
        MYxSuspend(b, wParam);
        *r = 0;
        return true;
    case UM_LB_SELNOTIFY:
        b->selectNotify = wParam != 0;
        *r = 0;
        return true;
    case UM_LB_DELUNMARKED:
        MYxDeleteUnmarked(b);
        *r = 0;
        return true;
    case UM_LB_SIZENOTIFY:
        b->sizeNotify = lParam != 0;
        *r = 0;
        return true;
    case UM_LB_ADDITEMS: {
        auto* items = reinterpret_cast<const ListBulkItem*>(lParam);
        int added = 0;
        for (int i = 0; items && i < index; ++i) {
            int at = MYxInsert(b, items[i].text);
            if (at < 0) break;
            MYListItem* item = MYxItemAt(b, at);
            if (item) item->data = static_cast<uint32_t>(items[i].data);
            if (items[i].selected) MYxSetSel(b, at, true);
            ++added;
        }
        *r = added;
        return true;
    }
    case UM_LB_SETITEMS:
        *r = MYxSetItems(b, reinterpret_cast<const ListBulkItem*>(lParam), index);
        return true;
    case UM_LB_GETHPOS:
        *r = b->h.position;
        return true;
    case UM_LB_SETDATAS:
    case UM_LB_GETDATAS: {
        auto* data = reinterpret_cast<LPARAM*>(lParam);
        int n = 0;
        for (MYListItem* i = MYxItem(CSTreeFirst(b->items)); i && data && n < index;
             i = MYxNext(i), ++n) {
            if (message == UM_LB_SETDATAS)
                i->data = static_cast<uint32_t>(data[n]);
            else
                data[n] = static_cast<LPARAM>(i->data);
        }
        *r = n;
        return true;
    }
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// The buddy list

bool MYxCreateBuddy(HWND window, const CREATESTRUCTA* cs) {
    auto* bb = MYxNewBlock<MYBuddyBlock>(window, "MYBL");
    if (!bb) return false;
    bb->window = window;
    bb->width = cs->cx;
    bb->height = cs->cy;
    bb->h.unit = 1;
    bb->h.page = static_cast<int16_t>(cs->cx > 0x7FFF ? 0x7FFF : cs->cx);
    return true;
}

void MYxBuddySuspend(MYBuddyBlock* bb, WPARAM how) {
    bb->suspended = how ? 0 : 1;
    if (!how) {
        SuspendScrollBars(nullptr, &bb->h, bb->window, false);
        return;
    }
    bb->h.flags &= ~SCROLL_SUSPENDED;
    MYxPaintMissed(bb->window, &bb->missed);
    if (how == UM_LB_RESUME_KEEP_ROWS) {
        UpdateScrollBars(bb->window, &bb->h, nullptr);
        return;
    }
    bool bar = UpdateScrollBars(bb->window, &bb->h, nullptr, false);
    RedrawWindow(bb->window, nullptr, nullptr,
                 RDW_INVALIDATE | (bar ? RDW_FRAME : 0) | RDW_NOCHILDREN);
}

bool MYxBuddyMessage(MYBuddyBlock* bb, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* r) {
    *r = 0;
    switch (message) {
    case UM_LB_SETBUDDY:
        bb->partner = reinterpret_cast<HWND>(lParam);
        return true;
    case UM_LB_SETBUDDY2:
        bb->title = reinterpret_cast<HWND>(lParam);
        return true;
    case UM_LB_SUSPEND:
        MYxBuddySuspend(bb, wParam);
        return true;
    case LB_SETHORIZONTALEXTENT:
        SetScrollExtent(&bb->h, static_cast<int32_t>(wParam), bb->window, lParam != 0);
        return true;
    case UM_LB_GETHPOS:
        *r = bb->h.position;
        return true;
    case LB_RESETCONTENT:
        bb->h.position = bb->h.extent = 0;
        UpdateScrollBars(bb->window, &bb->h, nullptr);
        InvalidateRect(bb->window, nullptr, FALSE);
        return true;
    default:
        return false;
    }
}

bool MYxBuddyInput(MYBuddyBlock* bb, UINT message, WPARAM wParam, LPARAM lParam) {
    MYListBlock* b = MYxList(bb->partner);
    int y = static_cast<short>(HIWORD(lParam));
    switch (message) {
    case WM_KEYDOWN:
        return b && MYxOnKey(b, bb->window, wParam);
    case WM_LBUTTONDOWN:
        if (b) MYxOnButtonDown(b, bb->window, &bb->captured, wParam, y);
        return true;
    case WM_MOUSEMOVE:
        if (b && bb->captured) MYxOnDrag(b, wParam, y);
        return true;
    case WM_LBUTTONUP:
        if (bb->captured) {
            bb->captured = 0;
            ReleaseCapture();
        }
        return true;
    case WM_CAPTURECHANGED:
        bb->captured = 0;
        return true;
    case WM_RBUTTONDOWN:
        SetFocus(bb->window);
        return true;
    case WM_LBUTTONDBLCLK:
        if (b) MYxSendDoubleClick(b);
        return true;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        if (b) MYxSetCaretFocus(b, message == WM_SETFOCUS);
        return true;
    default:
        return false;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------

int MYxFontHeight(HWND window, HFONT font) {
    int w = 0, h = 0;
    if (HDC dc = GetDC(window)) {
        HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
        GetDCCharSize(dc, &w, &h);
        if (old) SelectObject(dc, old);
        ReleaseDC(window, dc);
    }
    return h;
}

ScrollState* MYxHorizontalState(HWND list) {
    if (MYListBlock* b = MYxList(list)) return &b->h;
    if (MYBuddyBlock* bb = MYxBuddy(list)) return &bb->h;
    return nullptr;
}

LRESULT CALLBACK MYListBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE)
        return MYxCreateList(window, reinterpret_cast<CREATESTRUCTA*>(lParam)) ? 0 : -1;
    MYListBlock* b = MYxList(window);
    if (!b) {
        if (MYxIsListQuery(message)) return -1;
        return DefWindowProcA(window, message, wParam, lParam);
    }
    LRESULT result = 0;
    if (MYxListMessage(b, message, wParam, lParam, &result)) return result;
    int y = static_cast<short>(HIWORD(lParam));
    switch (message) {
    case WM_NCDESTROY:
        CSTreeFree(&b->items, nullptr, nullptr);
        MYxFreeBlock(window, b);
        return DefWindowProcA(window, message, wParam, lParam);
    case WM_SIZE:
        MYxOnListSize(b, LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_SETFONT:
        MYxOnSetFont(b, reinterpret_cast<HFONT>(wParam), lParam != 0);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(b->font);
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        MYxOnListPaint(b);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTTAB;
    case WM_KEYDOWN:
        if (MYxOnKey(b, window, wParam)) return 0;
        break;
    case WM_LBUTTONDOWN:
        MYxOnButtonDown(b, window, &b->captured, wParam, y);
        return 0;
    case WM_MOUSEMOVE:
        if (b->captured) MYxOnDrag(b, wParam, y);
        return 0;
    case WM_LBUTTONUP:
        if (b->captured) {
            b->captured = 0;
            ReleaseCapture();
        }
        return 0;
    case WM_CAPTURECHANGED:
        b->captured = 0;
        return 0;
    case WM_RBUTTONDOWN: {
        SetFocus(window);
        int index = MYxIndexAt(b, y);
        if (index >= 0 && index < b->v.extent && !MYxIsSelected(b, index)) {
            MYxClearAll(b);
            b->anchor = index;
            MYxSetSel(b, index, true);
            MYxNotifySelection(b);
        }
        return 0;
    }
    case WM_LBUTTONDBLCLK:
        MYxSendDoubleClick(b);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        MYxSetCaretFocus(b, message == WM_SETFOCUS);
        return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_MOUSEWHEEL:
        ProcessScrollMsg(window, nullptr, &b->h, nullptr, message, wParam, lParam);
        ProcessScrollMsg(window, b->partner, nullptr, &b->v, message, wParam, lParam);
        return 0;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CALLBACK MYBuddyListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE)
        return MYxCreateBuddy(window, reinterpret_cast<CREATESTRUCTA*>(lParam)) ? 0 : -1;
    MYBuddyBlock* bb = MYxBuddy(window);
    if (!bb) return DefWindowProcA(window, message, wParam, lParam);
    LRESULT result = 0;
    if (MYxBuddyMessage(bb, message, wParam, lParam, &result)) return result;
    if (MYxBuddyInput(bb, message, wParam, lParam)) return 0;
    switch (message) {
    case WM_NCDESTROY:
        MYxFreeBlock(window, bb);
        return DefWindowProcA(window, message, wParam, lParam);
    case WM_SIZE:
        bb->width = LOWORD(lParam);
        bb->height = HIWORD(lParam);
        bb->h.page = static_cast<int16_t>(bb->width > 0x7FFF ? 0x7FFF : bb->width);
        UpdateScrollBars(window, &bb->h, nullptr);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        MYxOnBuddyPaint(bb);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTTAB;
    case WM_HSCROLL:
    case WM_MOUSEWHEEL:
        // By itself the buddy scrolls only sideways (the wheel only with Shift).
        ProcessScrollMsg(window, nullptr, &bb->h, nullptr, message, wParam, lParam);
        return 0;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
