// The export after each completed refresh of a list dialog whose automatic export is on: the
// list written to the dialog's export file (appended to, or replacing it). The reply
// processing asks for it on a reply thread; it runs on the GUI thread, which owns the list,
// after the dialog has taken over the new list.
#include <windows.h>

#include <cstdio>
#include <ctime>

#include "autoexport.h"
#include "cssettings.h"
#include "dlgcore.h"
#include "dlgwin.h"
#include "export.h"
#include "expjob.h"
#include "expsched.h"
#include "location.h"

namespace {

constexpr const char* EXPA_CLASS = "TARVO_EXPORT";
constexpr UINT UM_LIST_AUTO_EXPORT = WM_APP + 58; // lParam the dialog
constexpr uint32_t EXPA_STATUS_ERROR = 33;
HWND ExpaWindow = nullptr; // GUI thread

void ExpaStatus(DialogWords* d, const char* format, const char* name) {
    char text[400];
    snprintf(text, sizeof(text), format, name);
    PCFSetStatus(d, text, nullptr, EXPA_STATUS_ERROR);
}

void ExpaRun(DialogWords* d) {
    if (!d->exportFile[0]) {
        PCFSetStatus(d, "For auto export you must provide a file", nullptr, EXPA_STATUS_ERROR);
        return;
    }
    Location* l = d->sideA.location;
    int32_t now = static_cast<int32_t>(time(nullptr));
    char name[EXPORT_NAME_LIMIT + 1];
    int32_t cycle = 0;
    ExportTempFile file;
    if (!ExportExpandFileName(d->exportFile, now, l ? l->qmName : nullptr,
                              l ? l->locationName : nullptr, &d->exportCounter, &cycle, name) ||
        !ExportTempOpen(&file, name, (d->exportFlags & DX_EXPORT_APPEND) != 0)) {
        ExpaStatus(d, "Unable to open auto export file '%s'", name);
        return;
    }
    ExportTarget out = ExportFileTarget(file.file, nullptr);
    char error[300] = "";
    ExportWriteHeader(out, l, d->exportType, now);
    ExportDialogObjects((d->exportFlags & DX_DEFAULT_DIFFERENCES) ? EXPORT_DIFFERENCES_ONLY : 0u,
                        d, d->exportType, 1, out, error);
    ExportWriteTrailer(out, d->exportType, l);
    if (!ExportTempClose(&file, true)) {
        ExpaStatus(d, "Error writing file '%s'", name);
        return;
    }
    if (error[0]) {
        PCFSetStatus(d, error, nullptr, EXPA_STATUS_ERROR);
        return;
    }
    ExportCountUp(&d->exportCounter, cycle);
}

LRESULT CALLBACK ExpaProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == UM_LIST_AUTO_EXPORT) {
        auto* d = reinterpret_cast<DialogWords*>(lp);
        // The dialog may have closed since the refresh asked.
        if (d && PCFDialogIsOpen(d) && PCFIsListDialog(d)) ExpaRun(d);
        return 0;
    }
    return DefWindowProcA(w, m, wp, lp);
}

} // namespace

HWND AutoExportHelperWindow() {
    if (ExpaWindow || GetCurrentThreadId() != GuiThreadId) return ExpaWindow;
    WNDCLASSA wc{};
    wc.lpfnWndProc = ExpaProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = EXPA_CLASS;
    RegisterClassA(&wc);
    ExpaWindow = CreateWindowA(EXPA_CLASS, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance,
                               nullptr);
    return ExpaWindow;
}

void ListAutoExport(DialogWords* dialog) {
    if (!dialog) return;
    HWND helper = AutoExportHelperWindow();
    if (helper) PostMessageA(helper, UM_LIST_AUTO_EXPORT, 0, reinterpret_cast<LPARAM>(dialog));
}
