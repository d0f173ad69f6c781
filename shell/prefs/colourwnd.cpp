// The colour chooser: the 42 colours in their original, scheme and current forms, changed
// singly, by selection or from a scheme, and given to the table only at "OK" or "Apply";
// and the carrying of new colours, sizes and toolbar styles into every open window.
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <cstdio>
#include <cstring>

#include "cmdline.h"
#include "apiex.h"
#include "cnt.h"
#include "colours.h"
#include "cstrace.h"
#include "netanal.h"
#include "pcfdlg.h"
#include "prf.h"
#include "shell.h"
#include "tbctl.h"
#include "winutil.h"


// While the chooser is open, each colour exists as the table's value, the value at opening and a
// working copy that the picker and the reset buttons change. WM_INITDIALOG allocates this state,
// and a posted UM_INITDLG then fills the controls and shows the window. ColxApply writes the
// working copy to the table, remakes the brushes and refreshes the open windows, in that order.
// List rows carry a colour index as item data and WM_COMPAREITEM orders them by name, so a row
// number must not be used as a colour index.
HWND ColoursWindow = nullptr;

namespace {

// The chooser's state while it is open; the picker's custom colours last for the run. GUI
// thread.
struct ColxState {
    // Taken once at WM_INITDIALOG and not updated by ColxApply, so buttons 222 and 223 go back to
    // the colours at opening even after an "Apply".
    COLORREF original[COLOUR_COUNT];
    COLORREF working[COLOUR_COUNT];
    bool selected[COLOUR_COUNT]; // by colour index
    int measuredWidth;           // the list's client width the columns were measured for (0: none)
    int colourWidth;
    int nameWidth;
    int scheme;
};
// Allocated at WM_INITDIALOG and deleted in ColxClose. ColxDispatch and ColourListSelChange test
// it for null; the other helpers use it untested and must be reached through them.
ColxState* Colx = nullptr;
COLORREF ColxCustom[16];

constexpr int LIST = 138;

void ColxRepaint(HWND window) {
    InvalidateRect(window, nullptr, TRUE);
    InvalidateRect(GetDlgItem(window, LIST), nullptr, TRUE);
}

const COLORREF* ColxSchemeColours() {
    // An index outside the schemes falls back to the first one, so the drawing and the resets
    // always have a row of colours to read.
    int s = Colx->scheme >= 0 && Colx->scheme < ColourSchemeCount ? Colx->scheme : 0;
    return ColourSchemes[s].colours;
}

void ColxInitDlg(HWND window) {
    HWND schemes = GetDlgItem(window, 217);
    for (int i = 0; i < ColourSchemeCount; i++)
        SendMessageA(schemes, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ColourSchemes[i].name));
    SendMessageA(schemes, CB_SETCURSEL, 0, 0);
    HWND list = GetDlgItem(window, LIST);
    // The item data is the colour index itself, not a string; drawing, sorting and selection all
    // read it back as a number.
    for (int i = 0; i < COLOUR_COUNT; i++)
        SendMessageA(list, LB_ADDSTRING, 0, static_cast<LPARAM>(i));
    ColourReadSystemScheme();
    // These three act on the selected colours and nothing is selected yet; UM_COLOURS_SELCHANGE
    // enables them once something is.
    for (int id : {222, 220, 137})
        EnableWindow(GetDlgItem(window, id), FALSE);
    if (!SwitchDebug && !SwitchDebugMenus) DestroyWindow(GetDlgItem(window, 225));
    ColxRepaint(window);
    ShowWindow(window, SW_SHOW);
}

void ColxBox(HDC dc, RECT box, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &box, brush);
    DeleteObject(brush);
    DrawEdge(dc, &box, EDGE_SUNKEN, BF_RECT);
}

// The columns are measured on the first draw, and again whenever the list's client width has
// changed (its scroll bar comes and goes with the items), and the labels put above them.
void ColxMeasure(HWND window, HWND list, HDC dc) {
    int widest = 0;
    for (const char* name : ColourNames) {
        SIZE size;
        if (GetTextExtentPoint32A(dc, name, static_cast<int>(strlen(name)), &size) &&
            size.cx > widest)
            widest = size.cx;
    }
    RECT client;
    GetClientRect(list, &client);
    // The widest name is kept whole and the rest is split into three equal colour columns. The
    // name column also takes what the division leaves over: a client width of 401 and a widest
    // name of 160 give 241 / 3 = 80 for each colour and 401 - 240 = 161 for the name.
    Colx->colourWidth = (client.right - widest) / 3;
    Colx->nameWidth = client.right - 3 * Colx->colourWidth;
    int x[3] = {0, Colx->colourWidth + Colx->nameWidth, 2 * Colx->colourWidth + Colx->nameWidth};
    const int labels[3] = {224, 218, 219};
    POINT origin = {0, 0};
    // The columns are in the list's coordinates but the labels are children of the dialog, so the
    // list's left edge is carried over as an offset.
    MapWindowPoints(list, window, &origin, 1);
    for (int i = 0; i < 3; i++) {
        HWND label = GetDlgItem(window, labels[i]);
        RECT r;
        if (!label || !GetWindowRect(label, &r)) continue;
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
        SetWindowPos(label, nullptr, origin.x + x[i], r.top, Colx->colourWidth, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
    }
    // The dialog draws its background over where a label stood before, which may now be the
    // start of the next label: each is drawn again after that.
    for (int id : labels)
        RedrawWindow(GetDlgItem(window, id), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
    // Rows drawn before against another width are drawn again.
    if (Colx->measuredWidth) InvalidateRect(list, nullptr, FALSE);
    // Stored last, because the test above needs the former value: zero means a first measure, with
    // no rows drawn against another width.
    Colx->measuredWidth = client.right;
}

void ColxDrawItem(HWND window, const DRAWITEMSTRUCT* item) {
    // An empty owner-drawn list asks for its focus to be drawn with item -1, which has no colour
    // behind it.
    if (static_cast<int>(item->itemID) < 0) return;
    int i = static_cast<int>(item->itemData);
    if (i < 0 || i >= COLOUR_COUNT) return;
    HDC dc = item->hDC;
    RECT client;
    GetClientRect(item->hwndItem, &client);
    // This must come before the rectangles are built, since it sets the column widths they use.
    if (Colx->measuredWidth != client.right) ColxMeasure(window, item->hwndItem, dc);
    RECT r = item->rcItem;
    int w = Colx->colourWidth;
    RECT original = {r.left, r.top, r.left + w, r.bottom};
    RECT name = {original.right, r.top, original.right + Colx->nameWidth, r.bottom};
    RECT scheme = {name.right, r.top, name.right + w, r.bottom};
    RECT current = {scheme.right, r.top, scheme.right + w, r.bottom};
    ColxBox(dc, original, Colx->original[i]);
    bool selected = (item->itemState & ODS_SELECTED) != 0;
    COLORREF fore = selected ? RGB(255, 255, 255) : RGB(0, 0, 0);
    COLORREF back = selected ? RGB(0, 0, 0) : RGB(255, 255, 255);
    HBRUSH brush = CreateSolidBrush(back);
    FillRect(dc, &name, brush);
    DeleteObject(brush);
    SetTextColor(dc, fore);
    SetBkColor(dc, back);
    DrawTextA(dc, ColourNames[i], -1, &name, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    ColxBox(dc, scheme, ColxSchemeColours()[i]);
    ColxBox(dc, current, Colx->working[i]);
    if (item->itemState & ODS_FOCUS) {
        // The focus rectangle takes the place of the grey line under the name; a row has one or
        // the other.
        DrawFocusRect(dc, &name);
    } else {
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(192, 192, 192));
        HGDIOBJ old = SelectObject(dc, pen);
        MoveToEx(dc, name.left, name.bottom - 1, nullptr);
        LineTo(dc, name.right, name.bottom - 1);
        SelectObject(dc, old);
        DeleteObject(pen);
    }
}

// The working colours become the table's, and every window takes them.
void ColxApply() {
    for (int i = 0; i < COLOUR_COUNT; i++)
        ColourTable[i].colour = Colx->working[i];
    // The brushes are made from the table's colours, so the table must be filled before this and
    // the windows refreshed after it.
    ColourMakeBrushes();
    PCFRefreshAllDialogs(false, true, false, false, true);
    ColourViewApply();
}

void ColxPick(HWND window) {
    HWND list = GetDlgItem(window, LIST);
    // The item with the caret supplies just the starting colour of the picker; the colour picked
    // goes to every selected item, whether or not the caret's item is among them.
    LRESULT caret = SendMessageA(list, LB_GETCARETINDEX, 0, 0);
    if (caret < 0) return;
    int index = static_cast<int>(SendMessageA(list, LB_GETITEMDATA, caret, 0));
    if (index < 0 || index >= COLOUR_COUNT) return;
    CHOOSECOLORA pick = {};
    pick.lStructSize = sizeof(pick);
    pick.hwndOwner = window;
    pick.rgbResult = Colx->working[index];
    pick.lpCustColors = ColxCustom;
    pick.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ANYCOLOR;
    // Cancelling the picker leaves the working colours as they were.
    if (!ChooseColorA(&pick)) return;
    for (int i = 0; i < COLOUR_COUNT; i++)
        if (Colx->selected[i]) Colx->working[i] = pick.rgbResult;
    ColxRepaint(window);
}

void ColxSchemeChosen(HWND window) {
    char name[20] = "";
    HWND box = GetDlgItem(window, 217);
    LRESULT at = SendMessageA(box, CB_GETCURSEL, 0, 0);
    // The text is fetched if it fits with its terminating null: "Mint Chocolate Chip" has 19
    // characters and just fills the 20 bytes. A longer scheme name would leave the text empty and
    // select scheme 0, so the buffer must grow with the names.
    if (at >= 0 && SendMessageA(box, CB_GETLBTEXTLEN, at, 0) < static_cast<LRESULT>(sizeof(name)))
        SendMessageA(box, CB_GETLBTEXT, at, reinterpret_cast<LPARAM>(name));
    Colx->scheme = 0;
    // The scheme is found by its name, so the order of the entries in the box need not match that
    // of ColourSchemes.
    for (int i = 0; i < ColourSchemeCount; i++)
        if (strcmp(ColourSchemes[i].name, name) == 0) Colx->scheme = i;
    ColxRepaint(window);
}

// The reset buttons: from the scheme or the original colours, for the selection or for all.
void ColxReset(HWND window, int id) {
    // Buttons 220 and 221 take the scheme's colours, 222 and 223 the original ones; the odd number
    // of each pair covers all colours, the even one the selection.
    const COLORREF* from = id == 220 || id == 221 ? ColxSchemeColours() : Colx->original;
    bool all = id == 221 || id == 223;
    for (int i = 0; i < COLOUR_COUNT; i++)
        if (all || Colx->selected[i]) Colx->working[i] = from[i];
    ColxRepaint(window);
}

void ColxClose(HWND window) {
    // The state is freed and nulled before the window goes, so that messages sent during
    // DestroyWindow stop at the null test in ColxDispatch. Callers must not touch Colx afterwards.
    delete Colx;
    Colx = nullptr;
    DestroyWindow(window);
}

void ColxCommand(HWND window, int id, int code) {
    switch (id) {
    case 1:
    case 131:
        ColxApply();
        // "OK" is "Apply" followed by closing; 131 leaves the chooser open. A later cancel does
        // not take back what was applied.
        if (id == 1) ColxClose(window);
        break;
    case 2:
        ColxClose(window);
        break;
    case 137:
        ColxPick(window);
        break;
    case LIST:
        // Posted rather than handled here, so that the list finishes its own click handling before
        // its selection is read and changed.
        if (code == LBN_SELCHANGE) PostMessageA(window, UM_COLOURS_SELCHANGE, 0, 0);
        // Posted messages keep their order, so a selection change posted earlier is taken into the
        // flags before the picker uses them.
        if (code == LBN_DBLCLK) PostMessageA(window, WM_COMMAND, 137, 0);
        break;
    case 217:
        if (code == CBN_SELCHANGE) ColxSchemeChosen(window);
        break;
    case 220:
    case 221:
    case 222:
    case 223:
        ColxReset(window, id);
        break;
    case 225:
        ColourWriteScheme(ColourSchemeFile, Colx->working);
        break;
    }
}

INT_PTR ColxDispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        Colx = new ColxState{};
        for (int i = 0; i < COLOUR_COUNT; i++)
            Colx->original[i] = Colx->working[i] = ColourTable[i].colour;
        return TRUE;
    // Handled ahead of the null test, because ColxClose has already cleared Colx by now. Clearing
    // ColoursWindow lets ShowColoursDialog make a new chooser.
    case WM_DESTROY:
        ColoursWindow = nullptr;
        ModelessRemove(window);
        return FALSE;
    }
    // Messages that arrive before WM_INITDIALOG or after ColxClose find no state and get default
    // handling.
    if (!Colx) return FALSE;
    switch (message) {
    case UM_INITDLG:
        ColxInitDlg(window);
        return TRUE;
    case WM_DRAWITEM:
        if (wParam != LIST) return FALSE;
        ColxDrawItem(window, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_COMPAREITEM: {
        if (wParam != LIST) return FALSE;
        const auto* c = reinterpret_cast<const COMPAREITEMSTRUCT*>(lParam);
        int a = static_cast<int>(c->itemData1), b = static_cast<int>(c->itemData2);
        if (a < 0 || a >= COLOUR_COUNT || b < 0 || b >= COLOUR_COUNT) return 0;
        // The dialog procedure's own result is the answer to this message.
        int order = strcmp(ColourNames[a], ColourNames[b]);
        return order < 0 ? -1 : order > 0 ? 1 : 0;
    }
    case WM_COMMAND:
        ColxCommand(window, LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case UM_COLOURS_SELCHANGE: {
        ColourListSelChange(GetDlgItem(window, LIST));
        bool any = false;
        for (bool s : Colx->selected)
            any = any || s;
        for (int id : {222, 220, 137})
            EnableWindow(GetDlgItem(window, id), any);
        return TRUE;
    }
    case WM_CLOSE:
        ColxClose(window);
        return TRUE;
    }
    return FALSE;
}

} // namespace

INT_PTR CALLBACK ColoursDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    INT_PTR result = ColxDispatch(window, message, wParam, lParam);
    if (CSTraceOn) CSTraceMsgOut("ColoursDlgProc", window, message, result);
    return result;
}

// Finds the clicked item by comparing the list with the remembered flags; a newly selected item
// wins over a deselected one, as when a plain click moves the selection. For example, items 0, 1
// and 2 are red, blue and red and item 1 was selected: Alt and a click on item 0 select 0 and 2,
// drop 1 and return 0. With Shift too, item 1 keeps its selection.
int ColourSelectionRule(bool* selected, bool* flags, const int* indexOf, int count,
                        const COLORREF* colours, bool alt, bool shift) {
    int gained = -1, lost = -1;
    for (int i = 0; i < count; i++) {
        bool was = flags[indexOf[i]];
        if (selected[i] && !was && gained < 0) gained = i;
        if (!selected[i] && was && lost < 0) lost = i;
        // Written after the old value is read, and for every item, so the flags match the list
        // even when Alt is up.
        flags[indexOf[i]] = selected[i];
    }
    int changed = gained >= 0 ? gained : lost;
    if (changed < 0 || !alt) return changed;
    bool selecting = gained >= 0;
    COLORREF colour = colours[indexOf[changed]];
    for (int i = 0; i < count; i++) {
        if (i == changed) continue;
        bool same = colours[indexOf[i]] == colour;
        bool now = selected[i];
        // Other colours are dropped only when selecting without Shift; an Alt click that deselects
        // removes the same-coloured items and leaves the rest alone.
        if (selecting && !shift) now = false;
        if (same) now = selecting;
        selected[i] = now;
        flags[indexOf[i]] = now;
    }
    return changed;
}

void ColourListSelChange(HWND list) {
    static bool running = false;
    // The messages sent below could lead back here while the arrays are half processed; the flag
    // makes such a call return at once.
    if (running || !Colx || !list) return;
    running = true;
    int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    // The arrays on the stack hold COLOUR_COUNT entries, so further items are ignored.
    if (count > COLOUR_COUNT) count = COLOUR_COUNT;
    bool selected[COLOUR_COUNT], before[COLOUR_COUNT];
    int indexOf[COLOUR_COUNT] = {};
    for (int i = 0; i < count; i++) {
        selected[i] = before[i] = SendMessageA(list, LB_GETSEL, i, 0) > 0;
        int index = static_cast<int>(SendMessageA(list, LB_GETITEMDATA, i, 0));
        indexOf[i] = index >= 0 && index < COLOUR_COUNT ? index : 0;
    }
    bool alt = GetKeyState(VK_MENU) < 0, shift = GetKeyState(VK_SHIFT) < 0;
    LRESULT top = SendMessageA(list, LB_GETTOPINDEX, 0, 0);
    ColourSelectionRule(selected, Colx->selected, indexOf, count, Colx->working, alt, shift);
    // Only the items the rule changed are set, which spares the others a redraw.
    for (int i = 0; i < count; i++)
        if (selected[i] != before[i]) SendMessageA(list, LB_SETSEL, selected[i], i);
    // Selecting an item can scroll it into view; the first visible row is put back so the list
    // stays still under the pointer.
    SendMessageA(list, LB_SETTOPINDEX, top, 0);
    running = false;
}

HWND ShowColoursDialog() {
    if (ColoursWindow) {
        SetFocus(ColoursWindow);
        return ColoursWindow;
    }
    HWND window =
        CreateDialogParamA(GetModuleHandleA(nullptr), "DLG_COLOURS", nullptr, ColoursDlgProc, 0);
    if (!window) {
        ShowLastError("WinLoadDlg failed");
        return nullptr;
    }
    ColoursWindow = window;
    ModelessAdd(window, 1, nullptr, nullptr);
    RECT r;
    GetWindowRect(window, &r);
    POINT cursor = {0, 0};
    GetCursorPos(&cursor);
    // Centred on the cursor, then moved onto the monitor: a cursor at x 100 and a width of 300
    // give x = -50 before the clamp.
    WindowBox box = {cursor.x - (r.right - r.left) / 2, cursor.y - (r.bottom - r.top) / 2,
                     r.right - r.left, r.bottom - r.top};
    ClampToMonitor(&box, true, true);
    SetWindowPos(window, nullptr, box.x, box.y, box.cx, box.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    // ColxInitDlg runs from the message loop and shows the window, by which time it has been
    // placed and ColoursWindow is set.
    PostMessageA(window, UM_INITDLG, 0, 0);
    return window;
}

void ColourViewApply() {
    if (!LocationView) return;
    char cls[32] = "";
    GetClassNameA(LocationView, cls, sizeof(cls));
    // The tree view messages mean something else to other window classes, so a view of another
    // class is merely repainted.
    if (strcmp(cls, WC_TREEVIEWA) == 0) {
        SendMessageA(LocationView, TVM_SETBKCOLOR, 0,
                     static_cast<LPARAM>(ColourTable[COLOUR_CONTAINER_BACKGROUND].colour));
        SendMessageA(LocationView, TVM_SETTEXTCOLOR, 0,
                     static_cast<LPARAM>(ColourTable[COLOUR_CONTAINER_FOREGROUND].colour));
    }
    InvalidateRect(LocationView, nullptr, TRUE);
}

void ColourContainerPane(HWND container) {
    CntControl* control = CntControlOf(container);
    if (!control) return;
    // The control gets the addresses of the table's entries, not copies, so these entries must
    // stay in place as long as the container uses them.
    control->colours[CNT_COLOUR_TEXT].variable = &ColourTable[COLOUR_LIST_FOREGROUND].colour;
    control->colours[CNT_COLOUR_BACKGROUND].variable = &ColourTable[COLOUR_LIST_BACKGROUND].colour;
    control->colours[CNT_COLOUR_TITLE_BACK].variable =
        &ColourTable[COLOUR_LIST_TITLES_BACKGROUND].colour;
    CntRecolour(control);
    InvalidateRect(container, nullptr, FALSE);
    if (control->listWindow) InvalidateRect(control->listWindow, nullptr, FALSE);
}

namespace {

BOOL CALLBACK ColxRecolourContainer(HWND child, LPARAM) {
    char cls[32] = "";
    GetClassNameA(child, cls, sizeof(cls));
    if (strcmp(cls, "CntContainer") == 0) ColourContainerPane(child);
    // TRUE keeps the enumeration going, as a dialog may hold several containers.
    return TRUE;
}

} // namespace

void PCFRefreshAllDialogs(bool move, bool colours, bool recalcSizes, bool redrawFrame,
                          bool toolbar) {
    // Done before the loop, so that the repainting below applies to the dialogs in their new
    // places.
    if (move) ReplaceOpenDialogs();
    for (DialogWords* d = OpenDialogList; d; d = d->next) {
        if (toolbar && d->toolbarWindow) {
            auto* bar =
                reinterpret_cast<TBCtlRecord*>(GetWindowLongPtrA(d->toolbarWindow, GWLP_USERDATA));
            // The window's user data may still be null; the toolbar is then just repainted.
            if (bar) bar->style = AppOptions.toolbar;
            InvalidateRect(d->toolbarWindow, nullptr, TRUE);
        }
        if (colours) PCFSetWindowsColours(d);
        // InvalidateRect covers the client area alone; redrawing the frame needs RDW_FRAME
        // together with RDW_INVALIDATE.
        if (redrawFrame)
            RedrawWindow(d->window, nullptr, nullptr,
                         RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        else
            InvalidateRect(d->window, nullptr, TRUE);
        for (HWND pane : {d->listPane, d->fieldsPane, d->dataWindow})
            if (pane) InvalidateRect(pane, nullptr, TRUE);
        if (recalcSizes && d->listPane) SendMessageA(d->listPane, UM_PCF_RECALC_SIZES, 0, 0);
        if (colours && d->window) EnumChildWindows(d->window, ColxRecolourContainer, 0);
    }
    if (CurrentVerifyWindow && CurrentVerifyWindow->mainWindow)
        InvalidateRect(CurrentVerifyWindow->mainWindow, nullptr, FALSE);
    if (colours) ApiExSetFontColours(nullptr, nullptr, ColourTable);
}
