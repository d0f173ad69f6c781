// Subclass procedures of the standard and list controls of a dynamic dialog: one keyboard
// model (Tab and Shift+Tab in layout order, Enter presses the default button, Esc cancels),
// double-click notifications, and tab controls that pass their pages' notifications to the
// host.
#include "ddpriv.h"
#include "cs.h"

#include <commctrl.h>

namespace {

// The previous procedure of each subclassed control class, shared by all its windows.
struct DDxPreviousRow {
    WNDPROC proc;
    WNDPROC previous;
};
DDxPreviousRow DDxPrevious[] = {
    {TabProc, nullptr},       {ProgressProc, nullptr}, {EditProc, nullptr},   {ComboProc, nullptr},
    {ComboEditProc, nullptr}, {ButtonProc, nullptr},   {CheckProc, nullptr},  {RadioProc, nullptr},
    {ListProc, nullptr},      {UListProc, nullptr},    {UListProcS, nullptr}, {UListProcT, nullptr},
    {nullptr, nullptr},
};
static_assert(sizeof(DDxPrevious) / sizeof(DDxPrevious[0]) == 13,
              "twelve subclass procedures and the end row");

DDxPreviousRow* DDxPreviousOf(WNDPROC proc) {
    for (DDxPreviousRow* row = DDxPrevious; row->proc; ++row)
        if (row->proc == proc) return row;
    return nullptr;
}

LRESULT DDxCallPrevious(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    DDxPreviousRow* row = DDxPreviousOf(proc);
    return row && row->previous ? CallWindowProcA(row->previous, hwnd, message, wParam, lParam)
                                : DefWindowProcA(hwnd, message, wParam, lParam);
}

bool DDxIsEnter(UINT message, WPARAM key) {
    return message == WM_CHAR ? key == '\r' : key == VK_RETURN;
}
bool DDxIsTab(UINT message, WPARAM key) {
    return message == WM_CHAR ? key == '\t' : key == VK_TAB;
}
bool DDxIsEscape(UINT message, WPARAM key) {
    return message == WM_CHAR ? key == 0x1B : key == VK_ESCAPE;
}

// Whether the control is a combo box (or its edit) whose list is dropped down: Enter and Esc
// then close the list, as the combo box's own keys.
bool DDxListDropped(WNDPROC proc, HWND hwnd) {
    HWND combo = proc == ComboEditProc ? GetParent(hwnd) : proc == ComboProc ? hwnd : nullptr;
    return combo && SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0);
}

// Posts the owner the double-click notification of a field flagged DDF_DBLCLK.
void DDxDoubleClick(const DDField* r, HWND window) {
    if (!(r->type & DDF_DBLCLK) || !r->def || !window) return;
    PostMessageA(GetParent(window), WM_COMMAND, MAKEWPARAM(r->def->id, 2),
                 reinterpret_cast<LPARAM>(window));
}

// What every subclass procedure does: Tab moves the focus, Enter presses the default button,
// Esc cancels (but for a dropped-down list, which takes both).
bool DDxCommonKeys(WNDPROC proc, DDInstance* inst, DDField* r, HWND hwnd, UINT message,
                   WPARAM wParam, LPARAM lParam, LRESULT* result) {
    bool dropped = (DDxIsEnter(message, wParam) || DDxIsEscape(message, wParam)) &&
                   DDxListDropped(proc, hwnd);
    switch (message) {
    case WM_KEYDOWN:
        if (wParam == VK_TAB) {
            DDNextField(inst, r, GetKeyState(VK_SHIFT) < 0);
            *result = 0;
            return true;
        }
        if (dropped) return false;
        if (wParam == VK_RETURN && DDPressDefault(inst)) {
            *result = 0;
            return true;
        }
        if (wParam == VK_ESCAPE) {
            DDPressCancel(inst);
            *result = 0;
            return true;
        }
        return false;
    case WM_KEYUP:
    case WM_CHAR:
        if (dropped) return false;
        if (DDxIsTab(message, wParam) || DDxIsEnter(message, wParam) ||
            DDxIsEscape(message, wParam)) {
            *result = 1;
            return true;
        }
        return false;
    case WM_GETDLGCODE:
        *result = DDxCallPrevious(proc, hwnd, message, wParam, lParam) | DLGC_WANTTAB;
        if (proc == ButtonProc || proc == RadioProc) *result |= DLGC_WANTARROWS;
        return true;
    default:
        return false;
    }
}

bool DDxTabMessage(DDInstance* inst, DDField* r, HWND hwnd, UINT message, WPARAM wParam,
                   LPARAM lParam, LRESULT* result) {
    switch (message) {
    case WM_ERASEBKGND: {
        // The pages are the dialog's face, as the labels and buttons on them are, unless the
        // record gives a brush of its own.
        if (DDEraseWithBrush(hwnd, wParam, r, result)) return true;
        RECT rc;
        GetClientRect(hwnd, &rc);
        FillRect(reinterpret_cast<HDC>(wParam), &rc, DDSystem.buttonFaceBrush);
        *result = 1;
        return true;
    }
    case WM_DRAWITEM: {
        auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        DDField* drawn = item ? DDOwnRecord(inst, item->hwndItem) : nullptr;
        if (drawn && DDTypeOf(drawn) == BUTTON) {
            *result = 0;
            return true;
        }
        *result = DDForwardToHost(inst, message, wParam, lParam);
        return true;
    }
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_MEASUREITEM:
        *result = DDForwardToHost(inst, message, wParam, lParam);
        return true;
    default:
        return DDIsColourMessage(message) && DDControlColours(inst, wParam, lParam, result);
    }
}

// What differs between the procedures, before the common keys.
bool DDxOwnMessage(WNDPROC proc, DDInstance* inst, DDField* r, HWND hwnd, UINT message,
                   WPARAM wParam, LPARAM lParam, LRESULT* result, bool* passOn) {
    if (proc == TabProc) return DDxTabMessage(inst, r, hwnd, message, wParam, lParam, result);
    if (proc == EditProc) {
        bool keyMessage = message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR;
        if (keyMessage && DDxIsEnter(message, wParam) && r->def && (r->def->style & ES_WANTRETURN))
            *passOn = true;
        if (message == WM_LBUTTONDBLCLK) DDxDoubleClick(r, hwnd);
        return false;
    }
    if (proc == ComboProc) {
        if (message == WM_LBUTTONDBLCLK) DDxDoubleClick(r, hwnd);
        return false;
    }
    if (proc == ComboEditProc) {
        // The engine moving the combo box must not change what the user typed.
        if (message == WM_SETTEXT && (r->state & DDS_MOVING)) {
            *result = 0;
            return true;
        }
        if (message == WM_LBUTTONDBLCLK) DDxDoubleClick(r, r->hwnd);
        return false;
    }
    return false;
}

// A key typed into a password field: traced without what it was.
bool DDxSecretKey(const DDField* r, UINT message) {
    bool key = message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR ||
               message == WM_DEADCHAR || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP ||
               message == WM_SYSCHAR;
    return key && r && r->def && DDTypeOf(r->def->type) == EDIT && (r->def->style & ES_PASSWORD);
}

LRESULT DDxSubclassProc(WNDPROC proc, const char* name, HWND hwnd, UINT message, WPARAM wParam,
                        LPARAM lParam) {
    DDField* r = DDControlRecord(hwnd);
    bool secret = DDxSecretKey(r, message);
    CSTraceMsgIn(name, hwnd, message, secret ? 0 : wParam, secret ? 0 : lParam);
    DDInstance* inst = DDFindInstanceOf(r);
    LRESULT result = 0;
    bool handled = false, passOn = false;
    if (inst) {
        handled = DDxOwnMessage(proc, inst, r, hwnd, message, wParam, lParam, &result, &passOn);
        if (!handled && !passOn)
            handled = DDxCommonKeys(proc, inst, r, hwnd, message, wParam, lParam, &result);
    }
    if (!handled) result = DDxCallPrevious(proc, hwnd, message, wParam, lParam);
    CSTraceMsgOut(name, hwnd, message, result);
    return result;
}

} // namespace

#define DD_SUBCLASS_PROC(name)                                                                     \
    LRESULT CALLBACK name(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {                 \
        return DDxSubclassProc(name, #name, hwnd, message, wParam, lParam);                        \
    }
DD_SUBCLASS_PROC(TabProc)
DD_SUBCLASS_PROC(ProgressProc)
DD_SUBCLASS_PROC(EditProc)
DD_SUBCLASS_PROC(ComboProc)
DD_SUBCLASS_PROC(ComboEditProc)
DD_SUBCLASS_PROC(ButtonProc)
DD_SUBCLASS_PROC(CheckProc)
DD_SUBCLASS_PROC(RadioProc)
DD_SUBCLASS_PROC(ListProc)
DD_SUBCLASS_PROC(UListProc)
DD_SUBCLASS_PROC(UListProcS)
DD_SUBCLASS_PROC(UListProcT)
#undef DD_SUBCLASS_PROC

void DDSubclass(HWND hwnd, WNDPROC proc) {
    auto old = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc)));
    DDxPreviousRow* row = DDxPreviousOf(proc);
    if (row && !row->previous && old != proc) row->previous = old;
}

WNDPROC DDSubclassFor(uint32_t type) {
    switch (type) {
    case EDIT:
    case MULTIEDIT:
        return EditProc;
    case BUTTON:
        return ButtonProc;
    case LISTBOX:
        return ListProc;
    case CHECKBOX:
        return CheckProc;
    case RADIO:
        return RadioProc;
    case TABCTL:
        return TabProc;
    case ULISTBOX:
        return UListProc;
    case ULISTBOXT:
        return UListProcT;
    case ULISTBOXS:
        return UListProcS;
    case PROGRESS:
        return ProgressProc;
    default:
        return nullptr;
    }
}

// ----- focus movement

namespace {

bool DDxCanFocus(const DDField* r) {
    if (!r->hwnd || !DDFieldShown(r) || !IsWindowEnabled(r->hwnd)) return false;
    switch (DDTypeOf(r)) {
    case STATIC:
    case GROUP:
    case WINDOW:
    case TGROUPBOX:
    case SPANE:
    case SPACER:
    case GROUPBOX:
    case SEPARATOR:
    case SPIN:
    case DUMMYGRP:
        return false;
    default:
        return true;
    }
}

struct DDxFocusWalk {
    const DDField* current;
    bool passed;
    DDField* before; // the last candidate before the current field
    DDField* after;  // the first candidate after it
    DDField* first;
    DDField* last;
};

// Records in layout order: each record, then the children of a shown container; a tab control
// contributes its current page only.
void DDxWalkFocus(DDxFocusWalk& w, DDField* chain) {
    for (DDField* r = chain; r; r = r->next) {
        if (r == w.current) {
            w.passed = true;
        } else if (DDxCanFocus(r)) {
            if (!w.first) w.first = r;
            w.last = r;
            if (!w.passed)
                w.before = r;
            else if (!w.after)
                w.after = r;
        }
        uint32_t type = DDTypeOf(r);
        if (DDFieldShown(r) && type != TWISTY && DDIsContainer(type)) {
            if (type == TABCTL) {
                if (r->tabCurrent) DDxWalkFocus(w, r->tabCurrent);
            } else {
                DDxWalkFocus(w, r->child);
            }
        }
        if (type == TAB) break;
    }
}

// Scrolls every pane on the way up so that the target's rectangle is in view.
void DDxBringIntoView(DDInstance* inst, DDField* target) {
    RECT rc;
    GetWindowRect(target->hwnd, &rc);
    MapWindowPoints(nullptr, GetParent(target->hwnd), reinterpret_cast<POINT*>(&rc), 2);
    DDField* r = target;
    while (r && r->parent) {
        if (r->pane) {
            DDField* pane = r->pane;
            OffsetRect(&rc, pane->scroll[0].position, pane->scroll[1].position);
            WPARAM across = MAKEWPARAM(rc.left, rc.right - rc.left);
            LPARAM down = MAKELPARAM(rc.top, rc.bottom - rc.top);
            ProcessScrollMsg(pane->hwnd, nullptr, &pane->scroll[0], &pane->scroll[1],
                             SCROLL_INTO_VIEW, across, down);
            DDPlaceScrolled(inst, pane);
            GetWindowRect(pane->hwnd, &rc);
            MapWindowPoints(nullptr, GetParent(pane->hwnd), reinterpret_cast<POINT*>(&rc), 2);
            r = pane;
            continue;
        }
        DDField* holder = DDWindowParentRecord(r);
        if (!holder || !holder->parent) break;
        RECT at;
        GetWindowRect(holder->hwnd, &at);
        MapWindowPoints(nullptr, GetParent(holder->hwnd), reinterpret_cast<POINT*>(&at), 2);
        OffsetRect(&rc, at.left, at.top);
        r = holder;
    }
}

} // namespace

void DDNextField(DDInstance* inst, DDField* current, bool backwards) {
    DDxFocusWalk w = {current, false, nullptr, nullptr, nullptr, nullptr};
    DDxWalkFocus(w, inst->record0.child);
    DDField* target = backwards ? (w.before ? w.before : w.last) : (w.after ? w.after : w.first);
    if (!target) return;
    DDxBringIntoView(inst, target);
    SetFocus(target->hwnd);
}

void DDPressCancel(DDInstance* inst) {
    HWND host = DDHost(inst);
    if (!host) return;
    HWND button = nullptr;
    for (int i = 1; i <= inst->fieldCount && !button; i++) {
        DDField* r = DDRecord(inst, i);
        if (r->def && DDTypeOf(r->def->type) == BUTTON && r->def->id == IDCANCEL && r->hwnd &&
            DDFieldVisible(r))
            button = r->hwnd;
    }
    // As a dialog does: Cancel's click when the window has a Cancel button, the command alone
    // (for the window to close or not) when it has none.
    PostMessageA(host, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
}

bool DDPressDefault(DDInstance* inst) {
    for (int i = 1; i <= inst->fieldCount; i++) {
        DDField* r = DDRecord(inst, i);
        if (!r->def || DDTypeOf(r->def->type) != BUTTON || !r->hwnd) continue;
        if ((r->def->style & BS_TYPEMASK) != BS_DEFPUSHBUTTON || !DDFieldVisible(r)) continue;
        PostMessageA(GetParent(r->hwnd), WM_COMMAND, MAKEWPARAM(r->def->id, 0), 0);
        return true;
    }
    return false;
}
