// The user id and password prompt of a location whose connect waits for them: OK stores what
// the operator typed for the connect (under the access layer's credentials lock) and releases
// the waiting thread; any other way the prompt goes counts as Cancel and releases it too. The
// password is held by no buffer longer than it is needed: it is wiped after being stored, its
// field is emptied before the window goes, and the field answers no other program's reads of
// its text. One prompt per location; GUI thread.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstring>

#include "cs.h"
#include "dlghooks.h"
#include "dyndlg.h"
#include "jxthread.h"
#include "location.h"
#include "msgtools.h"
#include "msgwin.h"
#include "winutil.h"

namespace {

enum : int {
    UID_USERID = 322,
    UID_PASSWORD = 323,
};
constexpr int UID_TEXT_ROOM = 200; // texts of at most 199 characters
constexpr UINT_PTR UID_SUBCLASS = 323;
constexpr const char* UID_DIALOG_NAME = "USERIDDLG";

DDFieldDef UseridTable[] = {
    MSGW_ROW(STATIC | DDF_NEWLINE, 0, "Please enter your connection details:"),
    MSGW_ROW(MsgwLabel, 0, "Userid"),
    {EDIT | DDF_ENDGROUP | DDF_FILL, UID_USERID, "", 30, nullptr, 0, 0, 0, 0, 0},
    MSGW_ROW(MsgwLabel, 0, "Password"),
    {EDIT | DDF_ENDGROUP | DDF_FILL, UID_PASSWORD, "", 30, nullptr, ES_PASSWORD | ES_AUTOHSCROLL,
     0, 0, 0, 0},
    MSGW_BOTTOM_ROW,
    {MsgwButton, IDOK, "OK", 0, nullptr, BS_DEFPUSHBUTTON, 10, 0, 0, 0},
    MSGW_GAP,
    {MsgwButton, IDCANCEL, "Cancel", 0, nullptr, 0, 10, 0, 0, 0},
    MSGW_END,
};

SIZE UseridWindowSize = {0, 0}; // 60 characters by 11 lines of the dialog font; GUI thread

struct UseridState {
    DDInstance* instance;
    Location* location;
};

// The password field's text is read only by this prompt, while it holds this flag (GUI thread).
bool UidxReadingPassword = false;

LRESULT CALLBACK UidxPasswordProc(HWND window, UINT message, WPARAM wp, LPARAM lp, UINT_PTR,
                                  DWORD_PTR) {
    switch (message) {
    case WM_GETTEXT:
        if (UidxReadingPassword) break;
        if (wp > 0 && lp) reinterpret_cast<char*>(lp)[0] = '\0';
        return 0;
    case WM_GETTEXTLENGTH:
    case EM_GETLINE:
        if (UidxReadingPassword) break;
        return 0;
    case WM_NCDESTROY:
        RemoveWindowSubclass(window, UidxPasswordProc, UID_SUBCLASS);
        break;
    default:
        break;
    }
    return DefSubclassProc(window, message, wp, lp);
}

// Empties the password field, the text it held overwritten first.
void UidxEmptyPassword(DDInstance* instance) {
    HWND field = DDGetFieldWindow(instance, UID_PASSWORD);
    if (!field) return;
    char blanks[UID_TEXT_ROOM];
    memset(blanks, ' ', sizeof(blanks) - 1);
    blanks[sizeof(blanks) - 1] = '\0';
    SetWindowTextA(field, blanks);
    SetWindowTextA(field, "");
}

void* UidxInit(HWND window, DDInstance* instance, LPARAM lp) {
    auto* location = reinterpret_cast<Location*>(lp);
    auto* s = static_cast<UseridState*>(CSGetMem(sizeof(UseridState)));
    if (!s) return nullptr;
    s->instance = instance;
    s->location = location;
    if (DialogFont) DDSetFont(instance, DialogFont);
    DDSetTextLimit(instance, UID_USERID, UID_TEXT_ROOM - 1, location->userId ? location->userId : "");
    DDSetTextLimit(instance, UID_PASSWORD, UID_TEXT_ROOM - 1, "");
    if (HWND password = DDGetFieldWindow(instance, UID_PASSWORD))
        SetWindowSubclass(password, UidxPasswordProc, UID_SUBCLASS, 0);
    int cw = 0, ch = 0;
    GetWindowCharSize(window, &cw, &ch);
    RECT frame = {0, 0, 0, 0};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), FALSE, 0);
    UseridWindowSize = {60 * cw, 11 * ch + (frame.bottom - frame.top)};
    SetFocus(DDGetFieldWindow(instance, UID_USERID));
    return s;
}

// OK: the texts typed are the location's from now on, and the connect goes on.
void UidxOk(HWND window, UseridState* s) {
    char userId[UID_TEXT_ROOM] = "", password[UID_TEXT_ROOM] = "";
    DDGetText(s->instance, UID_USERID, userId, sizeof(userId));
    UidxReadingPassword = true;
    DDGetText(s->instance, UID_PASSWORD, password, sizeof(password));
    UidxReadingPassword = false;
    UidxEmptyPassword(s->instance);
    Location* l = MsgwListedLocation(s->location);
    if (l && !SetLocationCredentials(l, userId, password))
        ShowLastError("Storage allocation failed");
    SecureZeroMemory(password, sizeof(password));
    PostMessageA(window, WM_CLOSE, 0, 0);
}

void UidxCommand(HWND window, void* state, int id, int) {
    if (id == IDOK) UidxOk(window, static_cast<UseridState*>(state));
    if (id == IDCANCEL) PostMessageA(window, WM_CLOSE, 0, 0);
}

// However the prompt goes, the waiting connect is released: without OK it finds the
// credentials as they were.
void UidxDestroyed(HWND window, void* state) {
    UnmarkWaitingPrompt(window);
    auto* s = static_cast<UseridState*>(state);
    UidxEmptyPassword(s->instance);
    if (Location* l = MsgwListedLocation(s->location)) SetLocationStatus(l, 0, LS_USERID_WAIT, 0);
}

const MsgwToolKind UseridKind = {UidxInit, UidxCommand, nullptr, UidxDestroyed, nullptr};

// The open prompt of the location, or null.
HWND UidxOpenPrompt(const Location* location) {
    char name[64];
    snprintf(name, sizeof(name), "DD_%s", UID_DIALOG_NAME);
    for (ModelessEntry* e = DialogShell.modelessFirst(); e; e = e->next) {
        char cls[64] = "";
        GetClassNameA(e->window, cls, sizeof(cls));
        if (e->location == location && strcmp(cls, name) == 0) return e->window;
    }
    return nullptr;
}

} // namespace

LRESULT CALLBACK UseridDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return MsgwToolProc(UseridKind, window, message, wParam, lParam);
}

HWND ShowUseridDialog(Location* posted) {
    // A location named by a posted message is used only once it is found among the locations.
    Location* location = MsgwListedLocation(posted);
    if (!location) return nullptr;
    if (HWND open = UidxOpenPrompt(location)) {
        ShowWindow(open, SW_RESTORE);
        SetForegroundWindow(open);
        SetFocus(open);
        return open;
    }
    char title[100];
    snprintf(title, sizeof(title), "Userid/Password for '%s'", location->qmName);
    HWND window = MsgwOpen(UseridDlgProc, reinterpret_cast<LPARAM>(location), title, UseridTable,
                           UID_DIALOG_NAME, location, &UseridWindowSize);
    // Without a prompt nobody would release the waiting connect.
    if (!window) {
        SetLocationStatus(location, 0, LS_USERID_WAIT, 0);
        return nullptr;
    }
    // The connect waits on it: it comes to the front, and the windows that open while it is
    // shown (the dialogs restored at start) open behind it.
    MarkWaitingPrompt(window);
    SetForegroundWindow(window);
    return window;
}
