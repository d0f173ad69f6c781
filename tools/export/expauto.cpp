// The export after each completed refresh of a list dialog whose automatic export is on: the
// list written to the dialog's export file (appended to, or replacing it). The reply
// processing asks for it on a reply thread; it runs on the GUI thread, which owns the list,
// after the dialog has taken over the new list.
#include <windows.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "autoexport.h"
#include "cs.h"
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

// A list's export as script commands whose jobs run (each object's whole definition is
// inquired): its record, its temporary file, the name and counter cycle of its target, and the
// dialog (used only while PCFDialogIsOpen says so). Held by the helper window; GUI thread.
struct ExpaRunning {
    ExportJobResult result;
    DialogWords* dialog = nullptr;
    ExportTempFile file;
    std::string name;
    int32_t cycle = 0;
};
std::vector<std::unique_ptr<ExpaRunning>> ExpaJobs;

void ExpaStatus(DialogWords* d, const char* format, const char* name) {
    char text[400];
    snprintf(text, sizeof(text), format, name);
    PCFSetStatus(d, text, nullptr, EXPA_STATUS_ERROR);
}

// The end of an export: the trailer, the file in place of the target (unless it failed), the
// counter up, the error in the dialog's status line.
void ExpaEnd(DialogWords* d, ExportTempFile* file, const char* name, int32_t type, Location* l,
             int32_t cycle, bool failed, const char* error) {
    ExportWriteTrailer(ExportFileTarget(file->file, nullptr), type, l);
    bool open = PCFDialogIsOpen(d);
    if (!ExportTempClose(file, !failed) && !failed) {
        if (open) ExpaStatus(d, "Error writing file '%s'", name);
        return;
    }
    if (!open) return;
    if (error[0]) {
        PCFSetStatus(d, error, nullptr, EXPA_STATUS_ERROR);
        return;
    }
    ExportCountUp(&d->exportCounter, cycle);
}

// A job of a running export has ended: once its last has, the export ends.
void ExpaJobEnded(uint32_t id) {
    for (size_t i = 0; i < ExpaJobs.size(); ++i) {
        ExpaRunning& run = *ExpaJobs[i];
        if (run.result.id != id) continue;
        CSLock(CS_LOCK_REPLIES);
        ExportJobResult result = run.result;
        CSUnlock(CS_LOCK_REPLIES);
        if (result.jobs > 0) return;
        char error[300] = "";
        bool failed = result.status != EXPORT_DONE;
        if (failed) AutoExportResultText(result, error, sizeof(error));
        Location* l = PCFDialogIsOpen(run.dialog) ? run.dialog->sideA.location : nullptr;
        ExpaEnd(run.dialog, &run.file, run.name.c_str(), EXPORT_SCRIPT, l, run.cycle, failed,
                error);
        ExpaJobs.erase(ExpaJobs.begin() + static_cast<long>(i));
        return;
    }
}

// A list's rows as script commands: the export runs as jobs that inquire each object's whole
// definition. One at a time per dialog: a refresh while one runs adds none.
void ExpaRunWhole(DialogWords* d, Location* l, int32_t now, ExportTempFile* file,
                  const char* name, int32_t cycle) {
    auto run = std::make_unique<ExpaRunning>();
    run->result.id = AutoExportNewId();
    run->result.out = ExportFileTarget(file->file, nullptr);
    run->dialog = d;
    run->file = *file;
    run->name = name;
    run->cycle = cycle;
    ExportWriteHeader(run->result.out, l, EXPORT_SCRIPT, now);
    uint32_t options = (d->exportFlags & DX_DEFAULT_DIFFERENCES) ? EXPORT_DIFFERENCES_ONLY : 0u;
    char error[300] = "";
    int jobs = AutoExportQueueRows(&run->result, ExpaWindow, d, EXPORT_SCRIPT, options, 1, error);
    if (jobs <= 0) {
        ExpaEnd(d, &run->file, name, EXPORT_SCRIPT, l, cycle, jobs < 0, error);
        return;
    }
    ExpaJobs.push_back(std::move(run));
}

bool ExpaRunningFor(const DialogWords* d) {
    for (const auto& run : ExpaJobs)
        if (run->dialog == d) return true;
    return false;
}

void ExpaRun(DialogWords* d) {
    if (!d->exportFile[0]) {
        PCFSetStatus(d, "For auto export you must provide a file", nullptr, EXPA_STATUS_ERROR);
        return;
    }
    bool whole = d->exportType == EXPORT_SCRIPT;
    if (whole && ExpaRunningFor(d)) return;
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
    if (whole) {
        ExpaRunWhole(d, l, now, &file, name, cycle);
        return;
    }
    ExportTarget out = ExportFileTarget(file.file, nullptr);
    char error[300] = "";
    ExportWriteHeader(out, l, d->exportType, now);
    ExportDialogObjects((d->exportFlags & DX_DEFAULT_DIFFERENCES) ? EXPORT_DIFFERENCES_ONLY : 0u,
                        d, d->exportType, 1, out, error);
    ExpaEnd(d, &file, name, d->exportType, l, cycle, false, error);
}

LRESULT CALLBACK ExpaProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == UM_EXPORT_STATUS) {
        ExpaJobEnded(static_cast<uint32_t>(lp));
        return 0;
    }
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
