// The export dialog "DLG_EXPORTDLG" ("Export Brevane JX Definition") of an object dialog: the
// export type, the selected or all rows, a file (overwritten or appended to) or the clipboard,
// and which system objects and attributes are included. One per object dialog; GUI thread.
#include <windows.h>
#include <commdlg.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

#include "autoexport.h"
#include "cs.h"
#include "csmem.h"
#include "csmessages.h"
#include "defobj.h"
#include "dlghooks.h"
#include "dlgwin.h"
#include "export.h"
#include "expint.h"
#include "expjob.h"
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

// Where an export writes while it runs: the temporary file beside the target or the
// clipboard buffer, the type, and the location of its header and trailer.
struct ExpdOutput {
    ExportTempFile file;
    ExportClipBuffer* clip = nullptr;
    std::string name; // of the target file
    int32_t type = 0;
    Location* location = nullptr;
};

// The window's record: its object dialog, whether the status line holds a result, and while a
// list's rows are exported as script commands (each object's whole definition, inquired by
// jobs of the scheduled export's queue), their record, the output and whether OK started it.
struct ExpdData {
    DialogWords* dialog = nullptr;
    bool statusShown = false;
    ExportJobResult* running = nullptr;
    ExpdOutput output;
    bool closeWhenDone = false;
    int leftOut = 0; // of the last export: the objects a comment stands in for
};
constexpr int EXPD_PENDING = -2; // an export whose jobs run: it ends with UM_EXPORT_STATUS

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
    auto* data = new (std::nothrow) ExpdData();
    if (!data) return;
    data->dialog = d;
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

void ExpdResult(HWND w, int count, int commented, const char* error) {
    char text[300];
    if (count < 0)
        snprintf(text, sizeof(text), "%s", error);
    else
        ExportCountText(count, commented, text, sizeof(text));
    ExpdStatus(w, text);
}

// Opens the export's destination and writes the header: false on a failure already shown.
bool ExpdOpen(HWND w, DialogWords* d, ExpdOutput* out) {
    bool clipboard = ExpdChecked(w, EXPD_TO_CLIPBOARD);
    ExpdClipboardLast = clipboard;
    if (!ExportGetType(&out->type, GetDlgItem(w, EXPD_TYPE))) {
        ExpdStatus(w, "Please enter a valid export type");
        return false;
    }
    if (clipboard) {
        out->clip = ExportClipCreate(w);
        if (!out->clip) {
            MessageBoxA(w, "Can not open clipboard", "Sorry, can't access clipboard",
                        MB_OK | MB_ICONERROR);
            return false;
        }
    } else {
        char name[sizeof(Profile.expfile)] = "";
        GetDlgItemTextA(w, EXPD_FILE, name, sizeof(name));
        if (!name[0]) {
            MessageBoxA(w, "Please enter a filename", "No filename supplied",
                        MB_OK | MB_ICONWARNING);
            SetFocus(GetDlgItem(w, EXPD_FILE));
            return false;
        }
        bool append = ExpdChecked(w, EXPD_APPEND);
        if (!ExpdChecked(w, EXPD_OVERWRITE) && !append &&
            GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES &&
            !ConfirmAction(nullptr, false, "!Overwrite current file ?"))
            return false;
        if (!ExportTempOpen(&out->file, name, append)) {
            MessageBoxA(w, "Can not open file", "File error", MB_OK | MB_ICONERROR);
            SetFocus(GetDlgItem(w, EXPD_FILE));
            return false;
        }
        out->name = name;
        snprintf(Profile.expfile, sizeof(Profile.expfile), "%s", name);
    }
    out->location = d->sideA.location;
    ExportWriteHeader(ExportFileTarget(out->file.file, out->clip), out->location, out->type,
                      static_cast<int32_t>(time(nullptr)));
    return true;
}

// The export ends: the trailer, the file in place of the target (the target as it was when
// nothing was written or a write failed) or the text on the clipboard, and the status line.
// The number of objects written, or -1 on a failure shown.
int ExpdFinish(HWND w, ExpdOutput* out, int count, int commented, const char* error) {
    ExportWriteTrailer(ExportFileTarget(out->file.file, out->clip), out->type, out->location);
    bool wrote = count > 0 || commented > 0;
    ExportClipBuffer* clip = out->clip;
    out->clip = nullptr;
    if (clip) {
        if (!wrote) clip->used = 0; // nothing exported: the clipboard keeps what it holds
        if (!ExportClipFinish(clip) && wrote) {
            MessageBoxA(w, "Can not open clipboard", "Sorry, can't access clipboard",
                        MB_OK | MB_ICONERROR);
            return -1;
        }
    } else if (!ExportTempClose(&out->file, wrote) && wrote) {
        // A failed write or close: the file as it was before the export.
        char text[400];
        snprintf(text, sizeof(text), "Error writing file '%s'", out->name.c_str());
        ExpdStatus(w, text);
        return -1;
    }
    ExpdResult(w, count, commented, error);
    return count;
}

void ExpdEnableExport(HWND w, bool enable) {
    for (int id : {static_cast<int>(IDOK), static_cast<int>(EXPD_APPLY)})
        EnableWindow(GetDlgItem(w, id), enable);
}

// OK and Apply: the export itself. Returns the number of objects written, -1 on a failure
// already shown, or EXPD_PENDING while the jobs of a list's script export run.
int ExpdExport(HWND w, ExpdData* data, bool closeWhenDone) {
    DialogWords* d = data->dialog;
    ExpdOutput& out = data->output;
    out = ExpdOutput();
    if (!ExpdOpen(w, d, &out)) return -1;
    char error[300] = "";
    uint32_t options = ExpdOptions(w, d);
    int all = ExpdChecked(w, EXPD_ALL_OBJECTS);
    data->leftOut = 0;
    if (out.type == EXPORT_SCRIPT && d->templ->listLayout) {
        auto* r = new ExportJobResult();
        r->id = AutoExportNewId();
        r->out = ExportFileTarget(out.file.file, out.clip);
        int jobs = AutoExportQueueRows(r, w, d, out.type, options, all, error);
        if (jobs <= 0) {
            delete r;
            return ExpdFinish(w, &out, jobs, 0, error);
        }
        data->running = r;
        data->closeWhenDone = closeWhenDone;
        ExpdEnableExport(w, false);
        ExpdStatus(w, "Exporting...");
        return EXPD_PENDING;
    }
    int commented = 0;
    int count = ExportDialogObjects(options, d, out.type, all,
                                    ExportFileTarget(out.file.file, out.clip), error, &commented);
    data->leftOut = commented;
    return ExpdFinish(w, &out, count, commented, error);
}

// A job of the running export has ended: once the last has, the export ends.
void ExpdJobEnded(HWND w, uint32_t id) {
    ExpdData* data = ExpdDataOf(w);
    ExportJobResult* r = data ? data->running : nullptr;
    if (!r || r->id != id) return;
    CSLock(CS_LOCK_REPLIES);
    ExportJobResult result = *r;
    CSUnlock(CS_LOCK_REPLIES);
    if (result.jobs > 0) return;
    data->running = nullptr;
    delete r;
    ExpdEnableExport(w, true);
    int count;
    if (result.status == EXPORT_DONE) {
        count = ExpdFinish(w, &data->output, result.written, result.commented, "");
    } else {
        // A job that failed: nothing of the export replaces the target.
        char text[300];
        AutoExportResultText(result, text, sizeof(text));
        count = ExpdFinish(w, &data->output, -1, 0, text);
    }
    if (data->closeWhenDone && count > 0 && result.commented == 0)
        PostMessageA(w, WM_CLOSE, 0, 0);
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
    case EXPD_APPLY: {
        if (!data || data->running) return; // one export at a time
        int count = ExpdExport(w, data, id == IDOK);
        // OK closes the window once something was written, and nothing was left out.
        if (count > 0 && id == IDOK && !data->leftOut) PostMessageA(w, WM_CLOSE, 0, 0);
        return;
    }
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
    if (data->running) {
        // The export that still runs goes with the window: its target stays as it was.
        AutoExportCancel(data->running);
        delete data->running;
        if (data->output.file.file) ExportTempClose(&data->output.file, false);
        if (data->output.clip) {
            data->output.clip->used = 0;
            ExportClipFinish(data->output.clip);
        }
    }
    delete data;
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
    case UM_EXPORT_STATUS:
        ExpdJobEnded(w, static_cast<uint32_t>(lp));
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
