// The message tool windows' shared window side: required fields, the message file chooser,
// the status line, making and placing a window, and the recent values.
#include "msgwin.h"

#include <commdlg.h>

#include <cstdio>
#include <cstring>

#include "cs.h"
#include "dyndlg.h"
#include "location.h"
#include "msgcore.h"
#include "prf.h"
#include "roaddeps.h"
#include "shell.h"
#include "textutil.h"
#include "winutil.h"

// Gives the message tool windows one shared way to open, take text from their fields, report and
// close. A window is made and placed by MsgwOpen; its own procedure then hands the messages it
// does not answer itself to MsgwToolMessage. Status texts arrive as messages owning their memory,
// so they are freed after showing, without an instance, or while the window is destroyed. Window
// sizes pass through a SIZE the caller keeps. RequireField zero-fills its target before reading,
// and callers build padded message bodies on that.
int RequireField(DDInstance* instance, char* target, const char* label, int required, int trim,
                 int id, int maximum) {
    if (maximum <= 0) return 0;
    memset(target, 0, static_cast<size_t>(maximum));
    HWND field = DDGetFieldWindow(instance, id);
    if (field) GetWindowTextA(field, target, maximum);
    if (trim) UtilTrimTrailing(static_cast<int>(strlen(target)), target);
    if (target[0] || !required) return 1;
    char text[120];
    snprintf(text, sizeof(text), "Please enter a value for '%s'", label ? label : "");
    MsgwSetStatus(instance, text);
    MessageBeep(MB_ICONEXCLAMATION);
    if (field) SetFocus(field);
    return 0;
}

void ChooseMessageFile(HWND window, HWND entryField, bool input) {
    constexpr int NAME_ROOM = 128; // names of at most 127 characters
    char current[NAME_ROOM] = "";
    if (entryField) GetWindowTextA(entryField, current, sizeof(current));
    char directory[NAME_ROOM], file[NAME_ROOM];
    MsgSplitFileName(current, directory, sizeof(directory), file, sizeof(file));
    OPENFILENAMEA ofn;
    memset(&ofn, 0, sizeof(ofn));
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = window;
    // Pairs of label and pattern, each ended by a zero byte; the literal's own final zero after
    // the written one gives the double zero that ends the list.
    ofn.lpstrFilter = "All\0*.*\0Text\0*.TXT\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof(file);
    ofn.lpstrInitialDir = directory[0] ? directory : nullptr;
    ofn.lpstrTitle = input ? "Input Message file name" : "Output Message file name";
    ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | (input ? OFN_FILEMUSTEXIST : 0);
    // With no room for the chosen path in the 128 bytes the call fails, and the entry field keeps
    // its text just as after a cancel.
    if (GetOpenFileNameA(&ofn) && entryField) SetWindowTextA(entryField, file);
}

void MsgwSetStatus(DDInstance* instance, const char* text) {
    DDSetText(instance, MSGW_STATUS, text ? text : "");
}

void MsgwTakeStatusText(DDInstance* instance, LPARAM text) {
    auto* shown = reinterpret_cast<char*>(text);
    MsgwSetStatus(instance, shown);
    if (shown) CSFreeMem(shown);
}

void MsgwDrainStatusTexts(HWND window) {
    // The filter names one window and one message number, so other messages stay queued. The
    // system drops what is still queued for a destroyed window without knowing that lParam owns
    // memory, so the texts must be taken out here.
    MSG m;
    while (PeekMessageA(&m, window, UM_STATUS_TEXT, UM_STATUS_TEXT, PM_REMOVE))
        if (m.lParam) CSFreeMem(reinterpret_cast<void*>(m.lParam));
}

HWND MsgwOpen(WNDPROC procedure, LPARAM creation, const char* title, DDFieldDef* table,
              const char* name, Location* location, const SIZE* size) {
    // Callers pass the address of a local as the creation block, so it is gone once they return;
    // their WM_INITDIALOG handlers copy the strings they need.
    HWND window = DDCreateDialog(procedure, creation, title, table, name);
    if (!window) {
        ShowLastError("WinLoadDlg failed");
        return nullptr;
    }
    ModelessAdd(window, 0, location, nullptr);
    // The height goes first, then the width. Placing comes before ShowWindow, so the window does
    // not appear elsewhere and jump.
    PositionAtCursor(size ? size->cy : 0, size ? size->cx : 0, window);
    ShowWindow(window, SW_SHOW);
    return window;
}

bool MsgwToolMessage(HWND window, DDInstance* instance, UINT message, WPARAM wp, LPARAM lp,
                     SIZE* size) {
    switch (message) {
    case UM_STATUS_TEXT:
        if (instance)
            MsgwTakeStatusText(instance, lp);
        else if (lp)
            CSFreeMem(reinterpret_cast<void*>(lp));
        return true;
    // Unlike UM_STATUS_TEXT, this text is shown but not freed: its memory stays with the sender.
    case UM_ERROR_TEXT:
        if (instance) MsgwSetStatus(instance, reinterpret_cast<const char*>(lp));
        return true;
    case WM_SIZE:
        // Minimised, maximised and still hidden windows do not change the remembered size. The
        // outer rectangle is stored, not the client size in lp: edges at 100 and 500 give cx 400.
        if (size && wp == SIZE_RESTORED && IsWindowVisible(window)) {
            RECT r;
            GetWindowRect(window, &r);
            size->cx = r.right - r.left;
            size->cy = r.bottom - r.top;
        }
        return false;
    case WM_CLOSE:
        DestroyWindow(window);
        return true;
    case WM_DESTROY:
        ModelessRemove(window);
        MsgwDrainStatusTexts(window);
        // The instance is looked up by window, so this works when the caller passes a null
        // instance, as both dialogs do on WM_DESTROY.
        if (DDInstance* found = DDFindDialog(window)) DDDestroy(&found);
        return true;
    default:
        return false;
    }
}

Location* MsgwListedLocation(const void* location) {
    if (!location) return nullptr;
    // The given pointer is compared with the tree's nodes and not read through, so it may name a
    // location that has since been removed.
    for (CSTreeNode* n = CSTreeFirst(LocationTree); n; n = n->next)
        if (n == location) {
            auto* found = reinterpret_cast<Location*>(n);
            return found->deletePending ? nullptr : found;
        }
    return nullptr;
}

void MsgwFillRecent(HWND combo, int list) {
    // Lists are numbered from 1: list 7 is recentValues[6].
    if (!combo || list < 1 || list > RECENT_VALUE_LISTS) return;
    for (CSListNode* n = Profile.recentValues[list - 1].last; n; n = n->prev)
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(CSListData(n)));
}
