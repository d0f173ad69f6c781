// The list contents window "DLG_LISTDLG" ("Change List Contents"): a modeless resource dialog
// with the chosen columns on the left and the kind's other attributes on the right, opened by a
// list dialog's "Alter List..." or, without a dialog, for a kind's default list. The window only
// moves items between its boxes; listcont.cpp decides what they hold and applies the result.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "cs.h"
#include "csmessages.h"
#include "cstrace.h"
#include "dlghooks.h"
#include "dlgwin.h"
#include "listcont.h"
#include "location.h"
#include "pcftab.h"
#include "winutil.h"

namespace {

constexpr const char* LISTDLG_RESOURCE = "DLG_LISTDLG";

// The variable holding the program-wide windows, one per kind (GUI thread).
struct LcwGlobal {
    DialogTemplate* templ;
    HWND window;
};
std::list<LcwGlobal> LcwGlobalWindows; // a list: the open windows hold their slot's address

ListDialogBlock* LcwBlock(HWND w) {
    return reinterpret_cast<ListDialogBlock*>(GetWindowLongPtrA(w, DWLP_USER));
}

HWND LcwBox(HWND w, int id) {
    return GetDlgItem(w, id);
}

void LcwAddItem(HWND box, AttributeDef* a, int at) {
    char text[200];
    ColumnItemText(a, text, sizeof(text));
    LRESULT i = SendMessageA(box, at < 0 ? LB_ADDSTRING : LB_INSERTSTRING,
                             static_cast<WPARAM>(at < 0 ? 0 : at), reinterpret_cast<LPARAM>(text));
    if (i >= 0)
        SendMessageA(box, LB_SETITEMDATA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(a));
}

AttributeDef* LcwItem(HWND box, int i) {
    return reinterpret_cast<AttributeDef*>(
        SendMessageA(box, LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
}

// OK, Apply and Apply All only while "List Contents" holds something.
void LcwEnable(HWND w) {
    bool any = SendMessageA(LcwBox(w, LISTDLG_CONTENTS), LB_GETCOUNT, 0, 0) > 0;
    for (int id : {IDOK, static_cast<int>(LISTDLG_APPLY), static_cast<int>(LISTDLG_APPLY_ALL)})
        EnableWindow(GetDlgItem(w, id), any);
}

void LcwFill(HWND w) {
    ListDialogBlock* block = LcwBlock(w);
    HWND contents = LcwBox(w, LISTDLG_CONTENTS), remaining = LcwBox(w, LISTDLG_REMAINING);
    SendMessageA(contents, LB_RESETCONTENT, 0, 0);
    SendMessageA(remaining, LB_RESETCONTENT, 0, 0);
    std::vector<AttributeDef*> chosen, others;
    ListDlgContents(block, &chosen, &others);
    for (AttributeDef* a : chosen)
        LcwAddItem(contents, a, -1);
    for (AttributeDef* a : others)
        LcwAddItem(remaining, a, -1);
    LcwEnable(w);
}

// The width in pixels that the box's items need in its font, with the room a box keeps beside
// an item's text.
int LcwWidestItem(HWND box) {
    HDC dc = GetDC(box);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(box, WM_GETFONT, 0, 0)));
    int widest = 0, count = static_cast<int>(SendMessageA(box, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; i++) {
        char text[200] = "";
        if (SendMessageA(box, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0) >=
            static_cast<LRESULT>(sizeof(text)))
            continue;
        SendMessageA(box, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        SIZE size = {};
        if (GetTextExtentPoint32A(dc, text, static_cast<int>(strlen(text)), &size) &&
            size.cx > widest)
            widest = size.cx;
    }
    SelectObject(dc, old);
    ReleaseDC(box, dc);
    return widest + 4;
}

// Both boxes are made wide enough for the longest item of either (they trade items), as far as
// the work area lets the window grow: the controls right of each box move along and the row of
// buttons below spreads over the new width. What still does not fit scrolls sideways.
void LcwFitBoxes(HWND w) {
    HWND contents = LcwBox(w, LISTDLG_CONTENTS), remaining = LcwBox(w, LISTDLG_REMAINING);
    int need = std::max(LcwWidestItem(contents), LcwWidestItem(remaining));
    for (HWND box : {contents, remaining})
        SendMessageA(box, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(need), 0);
    RECT client, outer, left, right;
    GetClientRect(contents, &client);
    GetWindowRect(w, &outer);
    RECT work = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    // (Room for a vertical scroll bar whether the box shows one yet or not.)
    int bar = GetSystemMetrics(SM_CXVSCROLL);
    int inner = client.right + ((GetWindowLongA(contents, GWL_STYLE) & WS_VSCROLL) ? bar : 0);
    int grow = need + bar - inner;
    grow = std::min(grow, static_cast<int>((work.right - work.left) - (outer.right - outer.left)) / 2);
    if (grow <= 0) return;
    GetWindowRect(contents, &left);
    GetWindowRect(remaining, &right);
    MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&left), 2);
    MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&right), 2);
    std::vector<HWND> below;
    for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        RECT r;
        GetWindowRect(c, &r);
        MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&r), 2);
        int x = r.left, width = r.right - r.left;
        if (r.top >= left.bottom) {
            below.push_back(c);
            continue;
        }
        if (r.left >= left.right) x += grow; // right of the left box
        if (c == contents || c == remaining || r.right <= left.right || r.left >= right.left)
            width += grow; // the boxes and their labels
        SetWindowPos(c, nullptr, x, r.top, width, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    for (size_t i = 0; i < below.size(); i++) {
        RECT r;
        GetWindowRect(below[i], &r);
        MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&r), 2);
        int shift = below.size() > 1 ? static_cast<int>(2 * grow * i / (below.size() - 1)) : 0;
        SetWindowPos(below[i], nullptr, r.left + shift, r.top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    SetWindowPos(w, nullptr, 0, 0, outer.right - outer.left + 2 * grow, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The items of a box, in order; only the selected ones with selectedOnly.
std::vector<int> LcwIndexes(HWND box, bool selectedOnly) {
    std::vector<int> out;
    int n = static_cast<int>(SendMessageA(box, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i)
        if (!selectedOnly || SendMessageA(box, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0)
            out.push_back(i);
    return out;
}

// Moves items of "Remaining fields" into "List Contents", before its first selected item.
void LcwAdd(HWND w, bool all) {
    HWND from = LcwBox(w, LISTDLG_REMAINING), to = LcwBox(w, LISTDLG_CONTENTS);
    std::vector<int> moved = LcwIndexes(from, !all);
    std::vector<int> selected = LcwIndexes(to, true);
    int at = selected.empty() ? -1 : selected.front();
    for (int i : moved) {
        LcwAddItem(to, LcwItem(from, i), at);
        if (at >= 0) at++;
    }
    for (auto i = moved.rbegin(); i != moved.rend(); ++i)
        SendMessageA(from, LB_DELETESTRING, static_cast<WPARAM>(*i), 0);
    LcwEnable(w);
}

// Moves items of "List Contents" back into the sorted "Remaining fields".
void LcwRemove(HWND w, bool all) {
    HWND from = LcwBox(w, LISTDLG_CONTENTS), to = LcwBox(w, LISTDLG_REMAINING);
    std::vector<int> moved = LcwIndexes(from, !all);
    for (int i : moved)
        LcwAddItem(to, LcwItem(from, i), -1);
    for (auto i = moved.rbegin(); i != moved.rend(); ++i)
        SendMessageA(from, LB_DELETESTRING, static_cast<WPARAM>(*i), 0);
    LcwEnable(w);
}

void LcwApply(HWND w, int command) {
    ListDialogBlock* block = LcwBlock(w);
    HWND contents = LcwBox(w, LISTDLG_CONTENTS);
    std::vector<AttributeDef*> chosen;
    int firstSelected = -1;
    for (int i : LcwIndexes(contents, false)) {
        if (firstSelected < 0 && SendMessageA(contents, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0)
            firstSelected = static_cast<int>(chosen.size());
        chosen.push_back(LcwItem(contents, i));
    }
    if (chosen.empty()) return;
    block->command = command;
    if (CSTraceOn)
        CSTrace(0, "ListDlgApply(%d) %d columns\n", command, static_cast<int>(chosen.size()));
    ListDlgApply(block, chosen, firstSelected);
}

void LcwTitle(HWND w) {
    ListDialogBlock* block = LcwBlock(w);
    std::string title = "Change ";
    DialogWords* d = block->dialogWindow ? PCFDialogOf(block->dialogWindow) : nullptr;
    if (!block->dialogWindow) {
        title += "global ";
    } else if (d && d->sideA.location) {
        title += std::string(d->sideA.location->qmName,
                             strnlen(d->sideA.location->qmName, sizeof(d->sideA.location->qmName)));
        title += ' ';
    }
    title += block->templ && block->templ->title ? block->templ->title : "";
    title += " attributes";
    SetWindowTextA(w, title.c_str());
}

void LcwCommand(HWND w, int id, int code) {
    switch (id) {
    case IDOK:
        LcwApply(w, LISTDLG_APPLY);
        DestroyWindow(w);
        return;
    case IDCANCEL:
        DestroyWindow(w);
        return;
    case LISTDLG_RESET:
        ListDlgReset(LcwBlock(w));
        LcwFill(w);
        return;
    case LISTDLG_CONTENTS:
        if (code == LBN_DBLCLK) LcwRemove(w, false);
        return;
    case LISTDLG_REMAINING:
        if (code == LBN_DBLCLK) LcwAdd(w, false);
        return;
    case LISTDLG_MOVE_RIGHT:
        LcwRemove(w, false);
        return;
    case LISTDLG_MOVE_LEFT:
        LcwAdd(w, false);
        return;
    case LISTDLG_ALL_RIGHT:
        LcwRemove(w, true);
        return;
    case LISTDLG_ALL_LEFT:
        LcwAdd(w, true);
        return;
    case LISTDLG_APPLY:
    case LISTDLG_APPLY_ALL:
        LcwApply(w, id);
        return;
    default:
        return;
    }
}

// The window goes (closed, or destroyed with its list dialog): the opener's variable is
// cleared and the block's copy freed here, whichever way it went.
void LcwDestroy(HWND w) {
    ListDialogBlock* block = LcwBlock(w);
    SetWindowLongPtrA(w, DWLP_USER, 0);
    DialogShell.modelessRemove(w);
    if (!block) return;
    if (block->windowSlot && *block->windowSlot == w) *block->windowSlot = nullptr;
    if (block->newList) CSFreeMem(block->newList);
    CSFreeMem(block);
}

INT_PTR CALLBACK ListDlgProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    switch (m) {
    case WM_INITDIALOG: {
        auto* block = reinterpret_cast<ListDialogBlock*>(lp);
        SetWindowLongPtrA(w, DWLP_USER, lp);
        if (block->windowSlot) *block->windowSlot = w;
        LcwTitle(w);
        LcwFill(w);
        LcwFitBoxes(w);
        return TRUE;
    }
    case UM_INITDLG:
        PositionAtCursor(0, 0, w);
        ShowWindow(w, SW_SHOW);
        return TRUE;
    case UM_NEW_LIST:
        if (LcwBlock(w)) LcwFill(w);
        return TRUE;
    case WM_COMMAND:
        if (LcwBlock(w)) LcwCommand(w, LOWORD(wp), HIWORD(wp));
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(w);
        return TRUE;
    case WM_DESTROY:
        LcwDestroy(w);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

void ShowListDialog(void* request) {
    auto* given = static_cast<ListDialogBlock*>(request);
    if (!given || !given->templ || !given->templ->listLayout) return;
    if (given->windowSlot && *given->windowSlot && IsWindow(*given->windowSlot)) {
        ShowWindow(*given->windowSlot, SW_SHOWNORMAL);
        SetForegroundWindow(*given->windowSlot);
        SetFocus(*given->windowSlot);
        return;
    }
    auto* copy = static_cast<ListDialogBlock*>(CSGetMem(sizeof(ListDialogBlock)));
    if (!copy) return;
    *copy = *given;
    copy->newList = nullptr;
    HWND w = CreateDialogParamA(GetModuleHandleA(nullptr), LISTDLG_RESOURCE, nullptr, ListDlgProc,
                                reinterpret_cast<LPARAM>(copy));
    if (!w) {
        CSFreeMem(copy);
        ShowLastError("CreateDialog(DLG_LISTDLG) failed");
        return;
    }
    DialogWords* d = copy->dialogWindow ? PCFDialogOf(copy->dialogWindow) : nullptr;
    DialogShell.modelessAdd(w, 1, d ? d->sideA.location : nullptr, nullptr);
    PostMessageA(w, UM_INITDLG, 0, 0);
}

void ShowDefaultListDialog(DialogTemplate* templ) {
    if (!templ || !templ->listLayout) return;
    LcwGlobal* slot = nullptr;
    for (LcwGlobal& g : LcwGlobalWindows)
        if (g.templ == templ) slot = &g;
    if (!slot) {
        LcwGlobalWindows.push_back({templ, nullptr});
        slot = &LcwGlobalWindows.back();
    }
    if (slot->window && !IsWindow(slot->window)) slot->window = nullptr;
    ListDialogBlock block = {};
    block.windowSlot = &slot->window;
    block.templ = templ;
    block.current = &templ->listLayout->defaultColumns;
    block.defaults = templ->listLayout->referenceColumns;
    block.owned = &templ->listLayout->replaced;
    // Every attribute any location may show is offered.
    PCFLocationMask(nullptr, block.mask);
    block.command = LISTDLG_APPLY;
    ShowListDialog(&block);
}
