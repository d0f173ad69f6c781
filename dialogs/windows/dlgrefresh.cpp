// The "Auto Refresh Rate" window of an object dialog: the interval of its automatic refresh,
// chosen with a scroll bar from 0 seconds to 12 hours and in effect at once, and its automatic
// export after each refresh (file, type, "Default Differences", "Append"), taken with OK or
// Apply. One window per dialog; GUI thread.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "dlghooks.h"
#include "csmessages.h"
#include "dlgsettings.h"
#include "cs.h"
#include "cstrace.h"
#include "defobj.h"
#include "dlgwin.h"
#include "dyndlg.h"
#include "pcftab.h"
#include "textutil.h"
#include "winutil.h"

// Outer size in pixels, one value for the windows of all dialogs. WM_SIZE writes it and
// ShowAutoRefreshDialog reads it; a width or height of 0 means none is remembered, and the size
// the new window came with is used.
SIZE AutoRefreshWindowSize = {0, 0}; // GUI thread

namespace {

// Field ids. The command switch handles them beside IDOK and IDCANCEL, so a new id must differ
// from those two as well as from the rest.
enum : int {
    ARW_CURRENT = 182,
    ARW_RATE = 134,
    ARW_AUTO_EXPORT = 310,
    ARW_FILE = 262,
    ARW_TYPE = 185,
    ARW_DEFAULT_DIFFERENCES = 320,
    ARW_APPEND = 188,
    ARW_APPLY = 131,
};

constexpr uint32_t ArwLabel = STATIC | DDF_NEWLINE | DDF_NOGROW | DDF_SIZEGROUP1;
constexpr uint32_t ArwButton = BUTTON | DDF_NOGROW | DDF_SIZEGROUP2 | DDF_SIZEGROUP_DIALOG;

// The rows are passed to DDCreateDialog without a count, so the all-zero row has to stay last.
DDFieldDef ArwTable[] = {
    DD_ROW(GROUPBOX | DDF_NEWLINE | DDF_FILL, 0, "Rate"),
    DD_ROW(ArwLabel, 0, "Currently:"),
    {EDIT | DDF_FILL, ARW_CURRENT, "", 20, nullptr, ES_READONLY, 0, 0, 0, 0},
    DD_ROWW(SCROLL | DDF_NEWLINE | DDF_FILL, ARW_RATE, "", 40),
    DD_ROW(STATIC | DDF_NEWLINE | DDF_NOGROW, 0, "0 seconds"),
    {SPACER, 0, nullptr, 0, nullptr, 0, 0, 0, 0, -1},
    DD_ROW(STATIC | DDF_NOGROW | DDF_XRIGHT | DDF_ENDGROUP, 0, "12 hours"),
    DD_ROW(GROUPBOX | DDF_NEWLINE | DDF_FILL, 0, "Export"),
    DD_ROW(CHECKBOX | DDF_NEWLINE | DDF_NOGROW, ARW_AUTO_EXPORT, "Auto Export"),
    DD_ROW(ArwLabel, 0, "Export File"),
    DD_ROWW(EDIT | DDF_FILL, ARW_FILE, "", 40),
    DD_ROW(ArwLabel, 0, "Export Type"),
    {COMBOBOX | DDF_NOGROW, ARW_TYPE, "", 12, nullptr, WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST,
     0, 0, 0, 0},
    DD_ROW(CHECKBOX | DDF_NEWLINE | DDF_NOGROW, ARW_DEFAULT_DIFFERENCES, "Default Differences"),
    DD_ROW(CHECKBOX | DDF_NEWLINE | DDF_NOGROW | DDF_ENDGROUP, ARW_APPEND, "Append"),
    {SPACER | DDF_NEWLINE, 0, nullptr, 0, nullptr, 0, 0, 0, 0, -1},
    {ArwButton, IDOK, "OK", 0, nullptr, BS_DEFPUSHBUTTON, 10, 0, 0, 0},
    {SPACER | DDF_NOGROW, 0, nullptr, 0, nullptr, 0, -6, 0, -6, -1},
    {ArwButton, ARW_APPLY, "Apply", 0, nullptr, 0, 10, 0, 0, 0},
    {SPACER | DDF_NOGROW, 0, nullptr, 0, nullptr, 0, -6, 0, -6, -1},
    {ArwButton, IDCANCEL, "Cancel", 0, nullptr, 0, 10, 0, 0, 0},
    {0, 0, nullptr, 0, nullptr, 0, 0, 0, 0, 0},
};
#undef DD_ROW
#undef DD_ROWW

// Gives the dialog only while it is open and still names this window as its refresh window.
// PCFDialogIsOpen comes before the read of refreshDialog because the stored pointer can outlive
// the dialog. Null before ArwInit has run and again once WM_CLOSE has cleared refreshDialog, so
// callers must test it.
DialogWords* ArwDialog(HWND window) {
    auto* d = reinterpret_cast<DialogWords*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    return d && PCFDialogIsOpen(d) && d->refreshDialog == window ? d : nullptr;
}

DDInstance* ArwInstance(DialogWords* d) {
    return static_cast<DDInstance*>(d->refreshDialogInstance);
}

void ArwRepaint(DialogWords* d) {
    char text[80];
    UtilFormatDuration(text, sizeof(text), d->refreshInterval, 0);
    DDSetText(ArwInstance(d), ARW_CURRENT, text);
    DDSetText(ArwInstance(d), ARW_FILE, d->exportFile);
}

// The two refresh fields and the window's user data must be set before the UM_REPAINT at the end:
// ArwDialog checks the window against them, and ArwRepaint writes its texts through the stored
// instance.
void ArwInit(HWND window, DDInstance* instance, DialogWords* d) {
    d->refreshDialog = window;
    d->refreshDialogInstance = instance;
    if (DialogFont) DDSetFont(instance, DialogFont);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(d));
    HWND rate = DDGetFieldWindow(instance, ARW_RATE);
    SCROLLINFO si = {sizeof(si), SIF_RANGE | SIF_POS, 0, PCF_REFRESH_MAXIMUM,
                     0,          d->refreshInterval,  0};
    if (rate) SetScrollInfo(rate, SB_CTL, &si, TRUE);
    // One less than the buffer leaves room for the terminating null when ArwTake reads the text
    // back into exportFile.
    DDSendMessage(instance, ARW_FILE, EM_LIMITTEXT, sizeof(d->exportFile) - 1, 0);
    DialogTools.exportFillTypes(DDGetFieldWindow(instance, ARW_TYPE),
                    (d->templ->flags & PCF_TF_SCRIPT_EXPORT) != 0, d->exportType);
    DDSetCheck(instance, ARW_AUTO_EXPORT, (d->exportFlags & DX_AUTO_EXPORT) != 0);
    DDSetCheck(instance, ARW_APPEND, (d->exportFlags & DX_EXPORT_APPEND) != 0);
    DDSetCheck(instance, ARW_DEFAULT_DIFFERENCES, (d->exportFlags & DX_DEFAULT_DIFFERENCES) != 0);
    // Only a kind with default objects has anything to differ from, and only once the
    // location's default objects are known.
    if (!FindDefaultObjectsEntry(d->templ)) {
        int hidden[] = {ARW_DEFAULT_DIFFERENCES};
        DDShowFields(instance, 1, hidden, false, false);
    } else if (!PCFDefaultsKnown(d->sideA.location)) {
        EnableWindow(DDGetFieldWindow(instance, ARW_DEFAULT_DIFFERENCES), FALSE);
    }
    // Sent, not posted, so the duration and file name are filled in before initialisation returns.
    SendMessageA(window, UM_REPAINT, 0, 0);
}

// Turns one scroll bar notification into a new interval and puts it straight into the running
// dialog, without waiting for OK or Apply.
void ArwScroll(HWND window, DialogWords* d, WPARAM wp) {
    HWND rate = DDGetFieldWindow(ArwInstance(d), ARW_RATE);
    // SIF_TRACKPOS asks for the position during a drag, while nPos still holds the last one set.
    // In seconds 12 hours is 43200, more than a signed 16-bit value holds but below 65536, hence
    // the unsigned HIWORD as the fallback.
    SCROLLINFO si = {sizeof(si), SIF_TRACKPOS | SIF_POS, 0, 0, 0, 0, 0};
    if (rate) GetScrollInfo(rate, SB_CTL, &si);
    // The thumb's 32-bit position (the message's 16 bits would do, unsigned, up to 12 hours).
    int thumb = (LOWORD(wp) == SB_THUMBTRACK || LOWORD(wp) == SB_THUMBPOSITION)
                    ? (rate ? si.nTrackPos : static_cast<int>(HIWORD(wp)))
                    : 0;
    int32_t interval = PCFRefreshRateStep(d->refreshInterval, LOWORD(wp), thumb);
    // A step that changes nothing, such as one already at the end of the range, ends here; a drag
    // in progress goes on to the updates even with an equal value.
    if (interval == d->refreshInterval && LOWORD(wp) != SB_THUMBTRACK) return;
    d->refreshInterval = interval;
    // A count already at or past the shorter interval starts over: with a count of 50, going from
    // 60 to 30 resets it to 0, while going from 60 to 55 keeps 50. An interval of 0 resets it too.
    if (d->refreshCount >= interval) d->refreshCount = 0;
    SendMessageA(window, UM_REPAINT, 0, 0);
    PCFSetDialogTitle(d, "");
    // A scroll bar control does not move its own thumb; without this it would spring back to the
    // old position after a step or drag.
    if (rate) {
        SCROLLINFO pos = {sizeof(pos), SIF_POS, 0, 0, 0, interval, 0};
        SetScrollInfo(rate, SB_CTL, &pos, TRUE);
    }
}

// OK and Apply: the export choices into the dialog, and for the first dialog of its kind into
// the kind's settings with the interval.
void ArwTake(DialogWords* d) {
    // The interval is not read from a field here, since ArwScroll has already stored it in the
    // dialog.
    DDInstance* instance = ArwInstance(d);
    int32_t type = d->exportType;
    // When no type can be read from the list, the dialog keeps the one it had.
    if (DialogTools.exportGetType(&type, DDGetFieldWindow(instance, ARW_TYPE)))
        d->exportType = type;
    DDGetText(instance, ARW_FILE, d->exportFile, sizeof(d->exportFile));
    uint32_t chosen = (DDGetCheck(instance, ARW_AUTO_EXPORT) ? DX_AUTO_EXPORT : 0u) |
                      (DDGetCheck(instance, ARW_APPEND) ? DX_EXPORT_APPEND : 0u) |
                      (DDGetCheck(instance, ARW_DEFAULT_DIFFERENCES) ? DX_DEFAULT_DIFFERENCES : 0u);
    // The three bits are cleared before the chosen ones are set, so unchecking a box takes effect.
    // With Auto Export and Append checked, those two end up set, DX_DEFAULT_DIFFERENCES ends up
    // clear, and the other bits stay as they were.
    d->exportFlags =
        (d->exportFlags & ~(DX_AUTO_EXPORT | DX_EXPORT_APPEND | DX_DEFAULT_DIFFERENCES)) | chosen;
    DialogSettings* s = d->settings;
    // Later dialogs of the same kind keep their choices to themselves and leave the stored
    // settings alone.
    if (d->instance == 1 && s) {
        s->refreshInterval = d->refreshInterval;
        s->autoExportType = d->exportType;
        snprintf(s->autoExportFile, sizeof(s->autoExportFile), "%s", d->exportFile);
        // Only the bits the settings keep: the others of the word are the running dialog's.
        s->exportFlags = (s->exportFlags & ~DX_SETTINGS) | (d->exportFlags & DX_SETTINGS);
        PCFSettingsChanged();
    }
}

// Written as a window procedure: messages it does not handle go to DefWindowProcA. For
// WM_INITDIALOG, wp carries the DDInstance and lp the DialogWords given to DDCreateDialog.
LRESULT CALLBACK AutoRefreshDlgProc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
    if (message == WM_INITDIALOG) {
        auto* d = reinterpret_cast<DialogWords*>(lp);
        if (d) ArwInit(window, reinterpret_cast<DDInstance*>(wp), d);
        return 0;
    }
    DialogWords* d = ArwDialog(window);
    switch (message) {
    case UM_REPAINT:
        if (d) ArwRepaint(d);
        return 0;
    case WM_HSCROLL:
        // For a scroll bar control lp is its window handle, so scrolling from another source is
        // ignored.
        if (d && reinterpret_cast<HWND>(lp) == DDGetFieldWindow(ArwInstance(d), ARW_RATE))
            ArwScroll(window, d, wp);
        return 0;
    case WM_COMMAND:
        if (!d) break;
        switch (LOWORD(wp)) {
        case ARW_TYPE:
            // A new type only adjusts the extension in the file field; the dialog's own type and
            // file name change when ArwTake runs.
            if (HIWORD(wp) == CBN_SELCHANGE) {
                int32_t type = 0;
                if (DialogTools.exportGetType(&type, DDGetFieldWindow(ArwInstance(d), ARW_TYPE)))
                    DialogTools.exportSetExtension(DDGetFieldWindow(ArwInstance(d), ARW_FILE),
                                                   type);
            }
            return 0;
        case IDOK:
            ArwTake(d);
            // Posted so that the button's command is finished before the window is destroyed.
            PostMessageA(window, WM_CLOSE, 0, 0);
            return 0;
        case ARW_APPLY:
            ArwTake(d);
            return 0;
        // Leaves the export fields unread, but an interval already set with the scroll bar stays
        // in effect.
        case IDCANCEL:
            PostMessageA(window, WM_CLOSE, 0, 0);
            return 0;
        default:
            return 0;
        }
    case WM_SIZE:
        // Minimised and maximised sizes are not remembered. The outer rectangle is taken because
        // SetWindowPos later expects outer dimensions.
        if (wp == SIZE_RESTORED) {
            RECT r;
            GetWindowRect(window, &r);
            AutoRefreshWindowSize = {r.right - r.left, r.bottom - r.top};
        }
        break;
    case WM_CLOSE:
        if (d) {
            // Cleared before DestroyWindow, so ArwDialog returns null for messages that arrive
            // while the window goes down.
            d->refreshDialog = nullptr;
            PCFSetDialogTitle(d, "");
        }
        DestroyWindow(window);
        return 0;
    case WM_DESTROY: {
        DialogShell.modelessRemove(window);
        // Read directly, as ArwDialog would give null after WM_CLOSE. The window can also be
        // destroyed without a WM_CLOSE, so refreshDialog is cleared here too, if it still names
        // this window.
        auto* owner = reinterpret_cast<DialogWords*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (owner && PCFDialogIsOpen(owner) && owner->refreshDialog == window)
            owner->refreshDialog = nullptr;
        // Looked up by window and not through the owner, which may be closed by now; the instance
        // has to be released either way.
        DDInstance* instance = DDFindDialog(window);
        if (instance) DDDestroy(&instance);
        if (owner && PCFDialogIsOpen(owner)) owner->refreshDialogInstance = nullptr;
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        return 0;
    }
    // Posted by ShowAutoRefreshDialog as its last step, so it is handled after the window has been
    // sized and placed.
    case UM_INITDLG:
        ShowWindow(window, SW_SHOWNORMAL);
        return 0;
    default:
        break;
    }
    return DefWindowProcA(window, message, wp, lp);
}

} // namespace

// Brings up the dialog's existing window if there is one, otherwise creates it. IsWindow covers a
// stored handle whose window is gone.
void ShowAutoRefreshDialog(DialogWords* d) {
    if (!d) return;
    if (d->refreshDialog && IsWindow(d->refreshDialog)) {
        ShowWindow(d->refreshDialog, SW_SHOWNORMAL);
        SetFocus(d->refreshDialog);
        return;
    }
    HWND window = DDCreateDialog(AutoRefreshDlgProc, reinterpret_cast<LPARAM>(d),
                                 "Auto Refresh Rate", ArwTable, "DLG_AUTOREFRESH");
    if (!window) {
        ShowLastError("Auto Refresh Rate");
        return;
    }
    // Paired with modelessRemove in WM_DESTROY.
    DialogShell.modelessAdd(window, 0, d->sideA.location, d->sideB.location);
    RECT r;
    GetWindowRect(window, &r);
    // The window is centred on the mouse pointer: at 400 by 300 with the pointer at (1000, 500),
    // its top left corner goes to (800, 350).
    int cx = AutoRefreshWindowSize.cx > 0 ? AutoRefreshWindowSize.cx : r.right - r.left;
    int cy = AutoRefreshWindowSize.cy > 0 ? AutoRefreshWindowSize.cy : r.bottom - r.top;
    POINT p;
    GetCursorPos(&p);
    SetWindowPos(window, nullptr, p.x - cx / 2, p.y - cy / 2, cx, cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    PostMessageA(window, UM_INITDLG, 0, 0);
}
