// The message tool windows' shared window side: required fields, the message file chooser,
// the status line, making and placing a window, and the recent values.
#include "msgwin.h"

#include <commdlg.h>

#include <cstdio>
#include <cstring>

#include "accesshooks.h"
#include "cs.h"
#include "csmessages.h"
#include "csprofile.h"
#include "dlghooks.h"
#include "dyndlg.h"
#include "location.h"
#include "lookup.h"
#include "msgcore.h"
#include "textutil.h"
#include "winutil.h"

int RequireField(DDInstance* instance, char* target, const char* label, int required, int trim,
                 int id, int maximum) {
    // This return shows no status text, unlike the one for a missing value; both give 0, which
    // callers read as "stop".
    if (maximum <= 0) return 0;
    // Zeroing the whole target keeps it a valid empty string when the field window does not exist.
    memset(target, 0, static_cast<size_t>(maximum));
    HWND field = DDGetFieldWindow(instance, id);
    if (field) GetWindowTextA(field, target, maximum);
    // Trimming comes before the emptiness test, so a required field holding only trailing blanks
    // counts as missing.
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
    // The list of filter pairs must end with two zero bytes: the written one and the literal's own
    // terminator.
    ofn.lpstrFilter = "All\0*.*\0Text\0*.TXT\0";
    ofn.nFilterIndex = 1;
    // The buffer works both ways: it offers the name split from the field and receives the chosen
    // path. A path that does not fit makes the call fail, and the entry field then keeps its text.
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof(file);
    ofn.lpstrInitialDir = directory[0] ? directory : nullptr;
    ofn.lpstrTitle = input ? "Input Message file name" : "Output Message file name";
    // An output file may be new, so only input demands an existing file; the folder must exist in
    // both cases.
    ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | (input ? OFN_FILEMUSTEXIST : 0);
    if (GetOpenFileNameA(&ofn) && entryField) SetWindowTextA(entryField, file);
}

void MsgwGiveFilePicture(HWND window, DDInstance* instance, int id) {
    static HICON picture = nullptr; // loaded once, kept for every later window; GUI thread
    HWND button = DDGetFieldWindow(instance, id);
    if (!button) return;
    if (!picture)
        picture = static_cast<HICON>(LoadImageA(GetModuleHandleA(nullptr),
                                                MAKEINTRESOURCEA(RES_ICON_FILE), IMAGE_ICON, 16,
                                                16, LR_DEFAULTCOLOR));
    if (!picture) return; // the text stays on the button
    SendMessageA(button, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(picture));
    // The picture alone does not say what the button does: its text does, as a tooltip. The
    // tooltip is owned by the window and goes with it.
    HWND tip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr,
                               WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    if (!tip) return;
    TOOLINFOA ti = {};
    // This size leaves out the structure's last member, so that common controls older than version
    // 6 accept it too.
    ti.cbSize = TTTOOLINFOA_V2_SIZE;
    // The tool is named by the button's window handle in uId, and subclassing lets the tooltip see
    // the mouse itself, so the window procedure relays nothing.
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = window;
    ti.uId = reinterpret_cast<UINT_PTR>(button);
    ti.hinst = GetModuleHandleA(nullptr);
    char text[40] = "";
    GetWindowTextA(button, text, sizeof(text));
    ti.lpszText = text;
    // A tooltip without its tool would never show, so it is destroyed at once.
    if (!SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti))) DestroyWindow(tip);
}

void MsgwSetStatus(DDInstance* instance, const char* text) {
    DDSetText(instance, MSGW_STATUS, text ? text : "");
}

// Takes ownership of the text in the message: it is freed here once shown, so the sender must
// allocate it for CSFreeMem and not touch it after posting.
void MsgwTakeStatusText(DDInstance* instance, LPARAM text) {
    auto* shown = reinterpret_cast<char*>(text);
    MsgwSetStatus(instance, shown);
    if (shown) CSFreeMem(shown);
}

// Status texts still queued for a closing window would be discarded with it and their memory lost,
// so they are taken out and freed while the window still exists.
void MsgwDrainStatusTexts(HWND window) {
    MSG m;
    while (PeekMessageA(&m, window, UM_STATUS_TEXT, UM_STATUS_TEXT, PM_REMOVE))
        if (m.lParam) CSFreeMem(reinterpret_cast<void*>(m.lParam));
}

HWND MsgwOpen(WNDPROC procedure, LPARAM creation, const char* title, DDFieldDef* table,
              const char* name, Location* location, const SIZE* size) {
    HWND window = DDCreateDialog(procedure, creation, title, table, name);
    if (!window) {
        ShowLastError("WinLoadDlg failed");
        return nullptr;
    }
    // The window is registered before it is shown; MsgwToolMessage takes it out again at
    // WM_DESTROY.
    DialogShell.modelessAdd(window, 0, location, nullptr);
    // A null size passes 0 for both measures. Note the order: height comes before width.
    PositionAtCursor(size ? size->cy : 0, size ? size->cx : 0, window);
    ShowOpeningWindow(window);
    return window;
}

// Returns true when the message is dealt with, false when default handling must still follow.
// instance may be null, and size is null for windows that do not remember theirs.
bool MsgwToolMessage(HWND window, DDInstance* instance, UINT message, WPARAM wp, LPARAM lp,
                     SIZE* size) {
    switch (message) {
    case UM_STATUS_TEXT:
        if (instance)
            MsgwTakeStatusText(instance, lp);
        else if (lp)
            CSFreeMem(reinterpret_cast<void*>(lp));
        return true;
    case UM_ERROR_TEXT:
        // Unlike UM_STATUS_TEXT, this text is not freed here and stays the sender's.
        if (instance) MsgwSetStatus(instance, reinterpret_cast<const char*>(lp));
        return true;
    case WM_SIZE:
        // Minimised and maximised sizes, and those set before the window is visible, are not
        // remembered. The result is false so that default handling still runs.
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
        DialogShell.modelessRemove(window);
        MsgwDrainStatusTexts(window);
        if (DDInstance* found = DDFindDialog(window)) DDDestroy(&found);
        return true;
    default:
        return false;
    }
}

// Runs a tool window from a kind's callbacks. What init returns is kept in GWLP_USERDATA and
// handed to the other callbacks; it must come from the allocator of CSFreeMem, which frees it at
// WM_DESTROY. A null state, before init or after the end, skips the callbacks.
LRESULT MsgwToolProc(const MsgwToolKind& kind, HWND window, UINT message, WPARAM wp, LPARAM lp) {
    if (message == WM_INITDIALOG) {
        void* state = kind.init(window, reinterpret_cast<DDInstance*>(wp), lp);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
        return 0;
    }
    void* state = reinterpret_cast<void*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    // Without a state there is no instance either, so a status text arriving then is freed unseen.
    DDInstance* instance = state ? DDFindDialog(window) : nullptr;
    switch (message) {
    case WM_COMMAND:
        if (state) kind.command(window, state, LOWORD(wp), HIWORD(wp));
        return 0;
    case UM_STATUS_TEXT:
        MsgwToolMessage(window, instance, message, wp, lp, nullptr);
        if (state && kind.statusShown) kind.statusShown(state);
        return 0;
    case WM_DESTROY:
        // The kind's own cleanup runs first, while the dialog instance and its fields still exist;
        // the shared step after it destroys the instance.
        if (state && kind.destroyed) kind.destroyed(window, state);
        MsgwToolMessage(window, nullptr, message, wp, lp, nullptr);
        // The pointer is cleared before the state is freed, so messages that follow WM_DESTROY
        // find null.
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        if (state) CSFreeMem(state);
        return 0;
    default:
        if (MsgwToolMessage(window, instance, message, wp, lp, kind.size)) return 0;
        return DefWindowProcA(window, message, wp, lp);
    }
}

void MsgwMessageDefaults(DDInstance* instance, const Location* location, int qmId, int lengthId,
                         int countId, int messageId) {
    // The limit leaves room for the terminating zero in a name of LOC_NAME bytes. The target queue
    // manager goes before the location's own when one is set.
    DDSetTextLimit(instance, qmId, LOC_NAME - 1,
                   location->targetQmName[0] ? location->targetQmName : location->qmName);
    // MsgLengthRule turns this -1 into "the whole text".
    DDSetText(instance, lengthId, "-1");
    DDSetText(instance, countId, "1");
    char text[100];
    snprintf(text, sizeof(text), "Test message from '%s'", location->qmName);
    DDSetTextLimit(instance, messageId, 0, text);
}

namespace {
void MsgwxLengthRefused(DDInstance* instance, int32_t limit, int focusId) {
    char text[120];
    snprintf(text, sizeof(text), "The value of 'Message Length' should be between 1 and %ld.",
             static_cast<long>(limit));
    MsgwSetStatus(instance, text);
    if (focusId) SetFocus(DDGetFieldWindow(instance, focusId));
}
} // namespace

// Stops at the first field that fails, with the reason in the status line, so *length may already
// be set when false is returned and *count is set only on success.
bool MsgwLengthAndCount(DDInstance* instance, int lengthId, int countId, int32_t limit,
                        int32_t* length, int32_t* count) {
    char number[40];
    if (!RequireField(instance, number, "Message Length", 1, 1, lengthId, sizeof(number)))
        return false;
    // A word such as "abc" reads as 0 and so means the whole text; only a value above limit is
    // refused.
    if (MsgLengthRule(MsgFieldNumber(number), limit, length)) {
        MsgwxLengthRefused(instance, limit, lengthId);
        return false;
    }
    if (!RequireField(instance, number, "Message Count", 1, 1, countId, sizeof(number)))
        return false;
    *count = MsgCountRule(MsgFieldNumber(number));
    return true;
}

bool MsgwTextLength(DDInstance* instance, int messageId, int32_t length, int32_t limit,
                    size_t* textLength) {
    HWND field = DDGetFieldWindow(instance, messageId);
    *textLength = field ? static_cast<size_t>(GetWindowTextLengthA(field)) : 0;
    // A typed length was already held to the limit by MsgwLengthAndCount, so only the whole text
    // (-1) has to be measured against it here.
    if (length >= 0 || *textLength <= static_cast<size_t>(limit)) return true;
    MsgwxLengthRefused(instance, limit, 0);
    return false;
}

void MsgwQueueFailed(DDInstance* instance, const char* qm, const char* queue, int reason) {
    char text[300];
    snprintf(text, sizeof(text), "Error putting to '%s/%s' RC(%ld) %s", qm, queue,
             static_cast<long>(reason), GetReasonText(reason));
    MsgwSetStatus(instance, text);
}

// Looks for the address among the listed nodes without reading through it, so a pointer kept by a
// window may be passed after its location is gone. The casts rely on the tree node being at the
// start of Location.
Location* MsgwListedLocation(const void* location) {
    if (!location) return nullptr;
    for (CSTreeNode* n = CSTreeFirst(LocationTree); n; n = n->next)
        if (n == location) {
            auto* found = reinterpret_cast<Location*>(n);
            // A location waiting to be deleted is still in the tree but counts as gone, so no new
            // work starts on it.
            return found->deletePending ? nullptr : found;
        }
    return nullptr;
}

Location* MsgwWindowLocation(DDInstance* instance, const void* location) {
    Location* l = MsgwListedLocation(location);
    if (!l) MsgwSetStatus(instance, "The location of this window no longer exists");
    return l;
}

void MsgwFillRecent(HWND combo, int list) {
    // Lists are numbered from 1, so list 1 is recentValues[0].
    if (!combo || list < 1 || list > RECENT_VALUE_LISTS) return;
    // The walk goes from the last entry back, so in an unsorted combo the list's last value stands
    // at the top.
    for (CSListNode* n = Profile.recentValues[list - 1].last; n; n = n->prev)
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(CSListData(n)));
}
