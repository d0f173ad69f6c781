// The export dialog "DLG_EXPORTDLG" ("Export Brevane JX Definition") of an object dialog: the
// export type, the selected or all rows, a file (overwritten or appended to) or the clipboard,
// and which system objects and attributes are included. One per object dialog; GUI thread.
#include <windows.h>
#include <commdlg.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "autoexport.h"
#include "csmem.h"
#include "csmessages.h"
#include "defobj.h"
#include "dlghooks.h"
#include "dlgwin.h"
#include "export.h"
#include "expint.h"
#include "location.h"
#include "pcftab.h"
#include "csprofile.h"
#include "winutil.h"

namespace {

constexpr const char* EXPD_RESOURCE = "DLG_EXPORTDLG";

enum : int {
    EXPD_ALL_OBJECTS = 184,
    EXPD_TYPE = 185,
    EXPD_BROWSE = 186,
    EXPD_OVERWRITE = 187,
    EXPD_APPEND = 188,
    EXPD_TO_CLIPBOARD = 261,
    EXPD_TO_FILE = 262,
    EXPD_FILE = 286,
    EXPD_DEFAULT_OBJECTS = 318,
    EXPD_SYSTEM_OBJECTS = 319,
    EXPD_DEFAULT_DIFFERENCES = 320,
    EXPD_APPLY = 131,
    EXPD_STATUS = 103,
};

// Remembered for the whole process: whether the clipboard was chosen last (the file name is
// the profile's "expfile"). GUI thread.
bool ExpdClipboardLast = false;

// The window's record: its object dialog, and whether the status line holds a result.
struct ExpdData {
    DialogWords* dialog;
    bool statusShown;
};

ExpdData* ExpdDataOf(HWND w) {
    return reinterpret_cast<ExpdData*>(GetWindowLongPtrA(w, DWLP_USER));
}

// The window's object dialog while it is still open and this window is its export window.
DialogWords* ExpdDialog(HWND w) {
    ExpdData* data = ExpdDataOf(w);
    if (!data || !data->dialog || !PCFDialogIsOpen(data->dialog) ||
        data->dialog->exportDialog != w)
        return nullptr;
    return data->dialog;
}

bool ExpdChecked(HWND w, int id) {
    return IsDlgButtonChecked(w, id) == BST_CHECKED;
}

void ExpdStatus(HWND w, const char* text) {
    SetDlgItemTextA(w, EXPD_STATUS, text);
    if (ExpdData* data = ExpdDataOf(w)) data->statusShown = text[0] != '\0';
}

void ExpdDestination(HWND w, bool clipboard) {
    CheckRadioButton(w, EXPD_TO_CLIPBOARD, EXPD_TO_FILE,
                     clipboard ? EXPD_TO_CLIPBOARD : EXPD_TO_FILE);
    for (int id : {EXPD_FILE, EXPD_OVERWRITE, EXPD_APPEND, EXPD_BROWSE})
        EnableWindow(GetDlgItem(w, id), !clipboard);
}

void ExpdInit(HWND w, DialogWords* d) {
    auto* data = static_cast<ExpdData*>(CSGetMem(sizeof(ExpdData)));
    if (!data) return;
    data->dialog = d;
    data->statusShown = false;
    SetWindowLongPtrA(w, DWLP_USER, reinterpret_cast<LONG_PTR>(data));
    d->exportDialog = w;
    bool script = (d->templ->flags & PCF_TF_SCRIPT_EXPORT) != 0;
    ExportFillTypes(GetDlgItem(w, EXPD_TYPE), script, script ? EXPORT_SCRIPT : EXPORT_TEXT);
    SendDlgItemMessageA(w, EXPD_FILE, EM_LIMITTEXT, sizeof(Profile.expfile) - 1, 0);
    SetDlgItemTextA(w, EXPD_FILE, Profile.expfile);
    if (!d->templ->listLayout)
        for (int id : {EXPD_ALL_OBJECTS, EXPD_DEFAULT_OBJECTS, EXPD_SYSTEM_OBJECTS})
            ShowWindow(GetDlgItem(w, id), SW_HIDE);
    if (!FindDefaultObjectsEntry(d->templ))
        ShowWindow(GetDlgItem(w, EXPD_DEFAULT_DIFFERENCES), SW_HIDE);
    else if (!PCFDefaultsKnown(d->sideA.location))
        EnableWindow(GetDlgItem(w, EXPD_DEFAULT_DIFFERENCES), FALSE);
    ExpdDestination(w, ExpdClipboardLast);
}

uint32_t ExpdOptions(HWND w, DialogWords* d) {
    uint32_t options = 0;
    if (d->templ->listLayout) {
        if (ExpdChecked(w, EXPD_DEFAULT_OBJECTS)) options |= EXPORT_DEFAULT_OBJECTS;
        if (ExpdChecked(w, EXPD_SYSTEM_OBJECTS)) options |= EXPORT_SYSTEM_OBJECTS;
    } else {
        options |= EXPORT_SYSTEM_OBJECTS | EXPORT_DEFAULT_OBJECTS;
    }
    if (ExpdChecked(w, EXPD_DEFAULT_DIFFERENCES) && FindDefaultObjectsEntry(d->templ))
        options |= EXPORT_DIFFERENCES_ONLY;
    return options;
}

void ExpdResult(HWND w, int count, const char* error) {
    char text[300];
    if (count < 0)
        snprintf(text, sizeof(text), "%s", error);
    else if (count == 0)
        snprintf(text, sizeof(text), "No objects exported");
    else if (count == 1)
        snprintf(text, sizeof(text), "1 object exported");
    else
        snprintf(text, sizeof(text), "%d objects exported", count);
    ExpdStatus(w, text);
}

// OK and Apply: the export itself. Returns the number of objects written (-1 on a failure
// already shown).
int ExpdExport(HWND w, DialogWords* d) {
    bool clipboard = ExpdChecked(w, EXPD_TO_CLIPBOARD);
    ExpdClipboardLast = clipboard;
    char name[sizeof(Profile.expfile)] = "";
    ExportTempFile file;
    ExportClipBuffer* clip = nullptr;
    int32_t type = 0;
    if (!ExportGetType(&type, GetDlgItem(w, EXPD_TYPE))) {
        ExpdStatus(w, "Please enter a valid export type");
        return -1;
    }
    if (clipboard) {
        clip = ExportClipCreate(w);
        if (!clip) {
            MessageBoxA(w, "Can not open clipboard", "Sorry, can't access clipboard",
                        MB_OK | MB_ICONERROR);
            return -1;
        }
    } else {
        GetDlgItemTextA(w, EXPD_FILE, name, sizeof(name));
        if (!name[0]) {
            MessageBoxA(w, "Please enter a filename", "No filename supplied",
                        MB_OK | MB_ICONWARNING);
            SetFocus(GetDlgItem(w, EXPD_FILE));
            return -1;
        }
        bool append = ExpdChecked(w, EXPD_APPEND);
        if (!ExpdChecked(w, EXPD_OVERWRITE) && !append &&
            GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES &&
            !ConfirmAction(nullptr, false, "!Overwrite current file ?"))
            return -1;
        if (!ExportTempOpen(&file, name, append)) {
            MessageBoxA(w, "Can not open file", "File error", MB_OK | MB_ICONERROR);
            SetFocus(GetDlgItem(w, EXPD_FILE));
            return -1;
        }
        snprintf(Profile.expfile, sizeof(Profile.expfile), "%s", name);
    }
    ExportTarget out = ExportFileTarget(file.file, clip);
    char error[300] = "";
    ExportWriteHeader(out, d->sideA.location, type, static_cast<int32_t>(time(nullptr)));
    int count =
        ExportDialogObjects(ExpdOptions(w, d), d, type, ExpdChecked(w, EXPD_ALL_OBJECTS), out, error);
    ExportWriteTrailer(out, type, d->sideA.location);
    if (clip) {
        if (count > 0 && !ExportClipFinish(clip)) {
            MessageBoxA(w, "Can not open clipboard", "Sorry, can't access clipboard",
                        MB_OK | MB_ICONERROR);
            return -1;
        }
        if (count <= 0) {
            clip->used = 0; // nothing exported: the clipboard keeps what it holds
            ExportClipFinish(clip);
        }
    } else if (!ExportTempClose(&file, count > 0)) {
        // A failed write or close: the file as it was before the export.
        if (count > 0) {
            char text[400];
            snprintf(text, sizeof(text), "Error writing file '%s'", name);
            ExpdStatus(w, text);
            return -1;
        }
    }
    ExpdResult(w, count, error);
    return count;
}

void ExpdBrowse(HWND w) {
    char name[MAX_PATH] = "";
    GetDlgItemTextA(w, EXPD_FILE, name, sizeof(name));
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = w;
    ofn.lpstrFilter = "All\0*.*\0Text\0*.TXT\0JXSC\0*.JXS\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = name;
    ofn.nMaxFile = sizeof(name);
    ofn.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    if (GetOpenFileNameA(&ofn)) SetDlgItemTextA(w, EXPD_FILE, name);
}

void ExpdCommand(HWND w, int id, int code) {
    DialogWords* d = ExpdDialog(w);
    if (!d) return;
    ExpdData* data = ExpdDataOf(w);
    if (data && data->statusShown && id != EXPD_STATUS) ExpdStatus(w, "");
    switch (id) {
    case IDOK:
    case EXPD_APPLY:
        if (ExpdExport(w, d) > 0 && id == IDOK) PostMessageA(w, WM_CLOSE, 0, 0);
        return;
    case IDCANCEL:
        PostMessageA(w, WM_CLOSE, 0, 0);
        return;
    case EXPD_TYPE:
        if (code == CBN_SELCHANGE) {
            // The combo box's text follows the selection only after the notification.
            HWND combo = GetDlgItem(w, EXPD_TYPE);
            LRESULT at = SendMessageA(combo, CB_GETCURSEL, 0, 0);
            char text[16] = "";
            if (at >= 0 &&
                SendMessageA(combo, CB_GETLBTEXTLEN, at, 0) < static_cast<LRESULT>(sizeof(text)))
                SendMessageA(combo, CB_GETLBTEXT, at, reinterpret_cast<LPARAM>(text));
            int32_t type = 0;
            if (text[0]) SetWindowTextA(combo, text);
            if (ExportGetType(&type, combo)) ExportSetExtension(GetDlgItem(w, EXPD_FILE), type);
        }
        return;
    case EXPD_BROWSE:
        ExpdBrowse(w);
        return;
    case EXPD_TO_FILE:
    case EXPD_TO_CLIPBOARD:
        if (code == BN_CLICKED) ExpdDestination(w, id == EXPD_TO_CLIPBOARD);
        return;
    default:
        return;
    }
}

void ExpdDestroy(HWND w) {
    DialogShell.modelessRemove(w);
    ExpdData* data = ExpdDataOf(w);
    SetWindowLongPtrA(w, DWLP_USER, 0);
    if (!data) return;
    if (data->dialog && PCFDialogIsOpen(data->dialog) && data->dialog->exportDialog == w)
        data->dialog->exportDialog = nullptr;
    CSFreeMem(data);
}

INT_PTR CALLBACK ExportDlgProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    switch (m) {
    case WM_INITDIALOG:
        ExpdInit(w, reinterpret_cast<DialogWords*>(lp));
        return TRUE;
    case UM_INITDLG:
        PositionAtCursor(0, 0, w);
        ShowWindow(w, SW_SHOW);
        return TRUE;
    case UM_ERROR_TEXT:
        if (lp) ExpdStatus(w, reinterpret_cast<const char*>(lp));
        return TRUE;
    case WM_COMMAND:
        ExpdCommand(w, LOWORD(wp), HIWORD(wp));
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(w);
        return TRUE;
    case WM_DESTROY:
        ExpdDestroy(w);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

void ExportDialog(DialogWords* d) {
    if (!d || !d->templ) return;
    if (d->exportDialog && IsWindow(d->exportDialog)) {
        ShowWindow(d->exportDialog, SW_SHOWNORMAL);
        SetFocus(d->exportDialog);
        return;
    }
    HWND w = CreateDialogParamA(GetModuleHandleA(nullptr), EXPD_RESOURCE, nullptr, ExportDlgProc,
                                reinterpret_cast<LPARAM>(d));
    if (!w) {
        ShowLastError("CreateDialogParam failed");
        return;
    }
    DialogShell.modelessAdd(w, 1, d->sideA.location, d->sideB.location);
    PostMessageA(w, UM_INITDLG, 0, 0);
}
