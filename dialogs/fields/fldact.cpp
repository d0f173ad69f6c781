// What keys and changes do to the object dialogs: the default action (Enter, F5, the tick),
// the action an Alt+letter names (only among the actions the dialog offers enabled), the
// refresh of other open lists after a command changed an object (scheduled through the
// dialog's window, so that nothing is issued off the GUI thread), and the moves of the focus
// between field lines and controls.
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "cs.h"
#include "csprofile.h"
#include "cssettings.h"
#include "dlgwin.h"
#include "fields.h"
#include "listctl.h"
#include "location.h"
#include "pcfcmd.h"
#include "pcfrec.h"
#include "pcftab.h"
#include "textutil.h"

namespace {

int32_t FldaNow() {
    return static_cast<int32_t>(time(nullptr));
}

constexpr int FLDA_TAB_ENTRIES = 30;
constexpr int32_t FLDA_DEBOUNCE_SECONDS = 5;

DialogAction* FldaDefaultAction(DialogTemplate* templ) {
    for (DialogAction* a = templ ? templ->actions : nullptr; a && (a->command || a->actionId); ++a)
        if (a->flags & PCF_AF_DEFAULT) return a;
    return nullptr;
}

// Whether the dialog offers the action now: an enabled button of it, or an enabled menu item.
bool FldaOffered(DialogWords* d, int id) {
    HWND button = GetDlgItem(d->window, id);
    if (button && IsWindowVisible(button)) return IsWindowEnabled(button) != FALSE;
    if (!d->menu) return false;
    PCFSetMenu(d);
    UINT state = GetMenuState(d->menu, static_cast<UINT>(id), MF_BYCOMMAND);
    return state != 0xFFFFFFFF && !(state & (MF_GRAYED | MF_DISABLED));
}

// The label's mnemonic: the character after a single '&'.
int FldaMnemonic(const char* label) {
    for (const char* p = label ? strchr(label, '&') : nullptr; p; p = strchr(p + 2, '&')) {
        if (p[1] == '&') continue;
        return p[1] ? toupper(static_cast<unsigned char>(p[1])) : 0;
    }
    return 0;
}

int32_t FldaNameParameter(DialogTemplate* templ) {
    FieldEntry* f = templ ? PCFFindNameField(templ->fields) : nullptr;
    return f && f->attribute ? f->attribute->parameterId : 0;
}

bool FldaNamesMatch(const char* a, const char* b) {
    int la = static_cast<int>(strlen(a)), lb = static_cast<int>(strlen(b));
    return UtilMatchWild(a, la, b, lb) || UtilMatchWild(b, lb, a, la);
}

int FldaSideIndex(DialogWords* d, DialogSide* side) {
    int i = 0;
    for (DialogSide* s = d->sides ? d->sides : &d->sideA; s; s = s->next, ++i)
        if (s == side) return i;
    return -1;
}

// The window rectangles of the tab order.
struct FldaTab {
    HWND window;
    RECT rect;
};
struct FldaTabs {
    HWND focus;
    bool inside; // the focus lies inside a listed descendant
    int count;
    FldaTab entries[FLDA_TAB_ENTRIES];
};

BOOL CALLBACK FldaCollect(HWND w, LPARAM lp) {
    auto* t = reinterpret_cast<FldaTabs*>(lp);
    if (t->count >= FLDA_TAB_ENTRIES) return FALSE;
    if (w == t->focus || IsChild(w, t->focus)) {
        if (w != t->focus) t->inside = true;
        return TRUE;
    }
    LONG style = GetWindowLongA(w, GWL_STYLE);
    if ((style & WS_TABSTOP) && IsWindowVisible(w) && IsWindowEnabled(w)) {
        RECT r;
        GetWindowRect(w, &r);
        // A pane collapsed to nothing (the queue manager list while hidden) is not on the
        // screen.
        if (IsRectEmpty(&r)) return TRUE;
        FldaTab& e = t->entries[t->count++];
        e.window = w;
        e.rect = r;
    }
    return TRUE;
}

bool FldaBefore(const RECT& a, const RECT& b) {
    return a.top < b.top || (a.top == b.top && a.left < b.left);
}

bool FldaInFields(DialogWords* d, HWND w) {
    return d->fieldsWindow && w && (w == d->fieldsWindow || IsChild(d->fieldsWindow, w));
}

} // namespace

int32_t (*PCFActionClock)() = FldaNow;

int PCFIssueDefaultAction(HWND window, DialogSide* side) {
    DialogWords* d = window ? PCFDialogOf(window) : nullptr;
    if (!d || !PCFDialogIsOpen(d)) return 0;
    DialogAction* a = FldaDefaultAction(d->templ);
    if (!a) return 0;
    if (d->templ->listLayout) PCFNewFilter(d, 0);
    if (side)
        PCFDoCommand(d, 0, a->actionId, nullptr, nullptr, side, side->location, 0, 0, nullptr);
    else if (d->sides && d->qmListWindow)
        PCFDoCommandAll(d, a->actionId);
    else
        PCFDoCommand(d, 0, a->actionId, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr);
    return 0;
}

int PCFIssueAction(int key) {
    HWND window = ActiveWindow;
    DialogWords* d = window ? PCFDialogOf(window) : nullptr;
    int wanted = toupper(key & 0xFF);
    if (d && d->templ && wanted) {
        for (DialogAction* a = d->templ->actions; a && a->actionId; ++a) {
            if (a->actionId == PCF_ACTION_SEPARATOR_ID || FldaMnemonic(a->label) != wanted)
                continue;
            // Only an action the dialog offers enabled: the keys reach nothing the buttons
            // and menus withhold (and the command path asks the authorities again).
            if (!FldaOffered(d, a->actionId)) break;
            HWND button = GetDlgItem(window, a->actionId);
            PostMessageA(window, WM_COMMAND, a->actionId, reinterpret_cast<LPARAM>(button));
            return 0;
        }
    }
    MessageBeep(MB_ICONEXCLAMATION);
    return 0;
}

void PCFRefreshObjectDialogs(Location* location, int delay, int32_t command, int32_t nameParameter,
                             const char* objectName) {
    if (!location || !nameParameter || !objectName || !objectName[0]) return;
    if (location->options & LO_NO_AUTO_UPDATE) return;
    if (command == 1002 && !(AppOptions.po3 & PO3_AUTO_UPDATE_BROWSE)) return;
    bool gui = GetCurrentThreadId() == GuiThreadId;
    if (!gui) CSLock(CS_LOCK_REPLIES);
    for (DialogWords* d = OpenDialogList; d; d = d->next) {
        DialogTemplate* t = d->templ;
        if (!t || !t->listLayout || !d->window || !t->actions || t->actions[0].command != command)
            continue;
        if (FldaNameParameter(t) != nameParameter) continue;
        const char* name = PCFObjectName(d);
        if (!name || !FldaNamesMatch(name, objectName)) continue;
        for (DialogSide* s = d->sides ? d->sides : &d->sideA; s; s = s->next) {
            if (s->location != location || !s->currentArea) continue;
            // The dialog's window marks the side due: no command leaves off the GUI thread.
            PostMessageA(d->window, UM_PCF_SCHEDULE_DEFAULT, static_cast<WPARAM>(delay),
                         static_cast<LPARAM>(FldaSideIndex(d, s)));
            break;
        }
    }
    if (!gui) CSUnlock(CS_LOCK_REPLIES);
}

void PCFScheduleDefaultAction(DialogWords* d, int delay, int sideIndex) {
    int i = 0;
    DialogSide* side = d->sides ? d->sides : &d->sideA;
    for (; side && i < sideIndex; side = side->next)
        ++i;
    if (!side || sideIndex < 0) return;
    int32_t now = PCFActionClock();
    if (delay == 0 && !(side->sideFlags & SIDE_DEFAULT_ACTION) &&
        now - side->defaultActionTime > FLDA_DEBOUNCE_SECONDS) {
        side->defaultActionTime = now;
        PCFIssueDefaultAction(d->window, side);
        return;
    }
    int32_t due = now + delay;
    if (!(side->sideFlags & SIDE_DEFAULT_ACTION) || due < side->defaultActionTime)
        side->defaultActionTime = due;
    side->sideFlags |= SIDE_DEFAULT_ACTION;
    d->flags |= DF_DEFAULT_ACTIONS;
}

void PCFObjectChanged(Location* location, DialogAction* action, const char* objectName,
                      DialogWords* dialog) {
    if (!location || !action || !objectName || !objectName[0] || !dialog || !dialog->templ) return;
    int32_t name = FldaNameParameter(dialog->templ);
    if (!name) return;
    int32_t command = action->command;
    struct Follow {
        int32_t command, list, delay;
    };
    static const Follow follows[] = {{28, 42, 1},  {29, 42, 2},   {31, 98, 1},
                                     {142, 98, 2}, {155, 154, 1}, {156, 154, 2}};
    for (const Follow& f : follows)
        if (f.command == command) {
            PCFRefreshObjectDialogs(location, f.delay, f.list, name, objectName);
            return;
        }
    int32_t main = dialog->templ->actions ? dialog->templ->actions[0].command : 0;
    if (command == 9) PCFRefreshObjectDialogs(location, 0, 1002, name, objectName);
    if (command == 1007 || command == 1008) {
        char qm[PENDING_TEXT] = "", queue[PENDING_TEXT] = "";
        const char* q = PCFGetFieldText(10046, dialog, qm);
        PCFGetFieldText(10045, dialog, queue);
        Location* target = q && q[0] && strcmp(q, "*") != 0 ? FindQueueManager(q) : location;
        if (target) {
            PCFRefreshObjectDialogs(target, 0, main, name, "*");
            PCFRefreshObjectDialogs(target, 0, 13, name, "*");
        }
        if (command == 1007) return;
    }
    PCFRefreshObjectDialogs(location, 0, main, name, objectName);
    if (command == 1008 || command == 1009)
        PCFRefreshObjectDialogs(location, 0, 13, name, objectName);
}

namespace {

// The control the tab order gives after (or before) the window from, among the parent's
// descendants; from itself when there is no other.
HWND FldaTabWindow(HWND parent, HWND from, int forward, int positionFlag) {
    FldaTabs* t = static_cast<FldaTabs*>(CSGetMem(sizeof(FldaTabs)));
    if (!t) return nullptr;
    memset(t, 0, sizeof(*t));
    t->focus = from;
    if (!t->focus || !IsChild(parent, t->focus)) t->focus = parent;
    t->entries[0].window = t->focus;
    GetWindowRect(t->focus, &t->entries[0].rect);
    t->count = 1;
    EnumChildWindows(parent, FldaCollect, reinterpret_cast<LPARAM>(t));
    // A stable exchange sort by the top edge, then the left.
    for (int i = 1; i < t->count; ++i)
        for (int j = i; j > 0 && FldaBefore(t->entries[j].rect, t->entries[j - 1].rect); --j) {
            FldaTab x = t->entries[j];
            t->entries[j] = t->entries[j - 1];
            t->entries[j - 1] = x;
        }
    int self = 0;
    for (int i = 0; i < t->count; ++i)
        if (t->entries[i].window == t->focus) self = i;
    int chosen;
    if (positionFlag) {
        chosen = forward ? t->count - 1 : 0;
        if (chosen == self && !t->inside && t->count > 1) chosen += forward ? -1 : 1;
    } else {
        chosen = self + (forward ? 1 : -1);
        if (chosen < 0) chosen = 0;
        if (chosen >= t->count) chosen = t->count - 1;
    }
    HWND w = t->entries[chosen].window;
    CSFreeMem(t);
    return w;
}

} // namespace

HWND TabWindowByPosition(HWND parent, int forward, int positionFlag) {
    HWND w = FldaTabWindow(parent, GetFocus(), forward, positionFlag);
    if (w && w != parent) SetFocus(w);
    return w;
}

void PCFFocusFirstField(HWND dialogWindow) {
    DialogWords* d = PCFDialogOf(dialogWindow);
    if (!d) return;
    // The first control from the window itself (not from the child it hands the focus on to).
    // A window that is not the active one (not shown yet, or opened behind a prompt the
    // program waits on) keeps it for its activation without taking the focus now.
    HWND w = FldaTabWindow(dialogWindow, dialogWindow, 0, 1);
    d->focusChild = nullptr;
    if (!w || w == dialogWindow) return;
    bool active = GetActiveWindow() == dialogWindow;
    if (FldaInFields(d, w)) {
        ActivateField(0, 0, d, active ? 1 : 0);
        if (d->activeField) w = d->activeField;
    } else if (active) {
        SetFocus(w);
    }
    d->focusChild = w;
}

HWND PCFTabField(HWND dialogWindow, int forward, int positionFlag) {
    DialogWords* d = dialogWindow ? PCFDialogOf(dialogWindow) : nullptr;
    if (!d) return nullptr;
    HWND focus = GetFocus();
    bool inFields = FldaInFields(d, focus);
    auto activeLine = [d]() {
        char text[64] = "";
        if (!d->fieldsWindow) return -1;
        SendMessageA(d->fieldsWindow, UM_PCF_GET_FIELD_LINE, static_cast<WPARAM>(-1),
                     reinterpret_cast<LPARAM>(text));
        int lines = 0, first = 0, active = -1, row = 0;
        sscanf(text, "%d %d %d %d", &lines, &first, &active, &row);
        return active;
    };
    if (inFields && !positionFlag) {
        int before = activeLine();
        int next = before + (forward ? 1 : -1);
        if (before >= 0 && next >= 0 && next < d->fieldsLineCount) {
            ActivateField(next, 0, d, 1);
            if (activeLine() != before) return d->activeField;
        }
    }
    HWND w = TabWindowByPosition(dialogWindow, forward, positionFlag);
    bool moved = w && w != focus && w != dialogWindow;
    if (moved && FldaInFields(d, w)) {
        bool last = positionFlag ? forward : !forward;
        ActivateField(last ? d->fieldsLineCount - 1 : 0, 0, d, 1);
        return d->activeField;
    }
    if (!moved) {
        if (inFields) {
            bool last = positionFlag ? forward : !forward;
            ActivateField(last ? d->fieldsLineCount - 1 : 0, 0, d, 1);
            return d->activeField;
        }
        if (!positionFlag) return PCFTabField(dialogWindow, !forward, 1);
    }
    return w;
}
