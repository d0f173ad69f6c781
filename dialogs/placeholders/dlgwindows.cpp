// Placeholders of the object dialogs' services that are not built yet: the list dialog of
// columns tells the operator plainly that it is not available; the rest does nothing and builds
// no command. The title and status line and the field input are given in their plainest form
// until their own parts replace them.
#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "cs.h"
#include "cssettings.h"
#include "filter.h"
#include "location.h"
#include "pcfdlg.h"
#include "pcfrec.h"
#include "pcftables.h"

#include <cstring>
#include <ctime>

uint32_t PCFViewMode = 0;

namespace {
void DlgpNotAvailable(const char* what) {
    char text[200];
    snprintf(text, sizeof(text), "%s is not available in this version of TARVO.", what);
    MessageBoxA(nullptr, text, "Not available", MB_OK | MB_ICONINFORMATION);
}
} // namespace

void ShowListDialog(void*) {
    DlgpNotAvailable("The list dialogs");
}
void PCFListDialog(DialogWords*, DialogAction*) {}
void PCFDialogDialog(DialogAction*, DialogWords*) {}
HWND PCFTabField(HWND, int, int) {
    return nullptr;
}
int PCFIssueDefaultAction(HWND, DialogSide*) {
    return 0;
}
int PCFIssueAction(int) {
    return 0;
}
// No default objects are asked for: nothing is left waiting on their replies.
int PCFInquireDefaults(Location*, int) {
    return 0;
}
int PCFBuildSelectionCommand(DialogAction*, DialogWords*, void*, int32_t*, Location**,
                             DialogTemplate*, int32_t*, char*, void*) {
    return 1;
}
int PCFBuildSelectionListCommand(DialogWords*, DialogTemplate*, DialogAction*, void**) {
    return 1;
}
int NextSelectedItem(HWND, int) {
    return -1;
}
void CheckValidLists(DialogWords*) {}
int PCFNewFilter(DialogWords*, int) {
    return 0;
}
int PCFDialogReply(DialogWords*, ObjectRecord*, Location*, DialogTemplate*, const void*, int32_t) {
    return 0;
}
void PCFObjectChanged(Location*, DialogAction*, const char*, DialogWords*) {}

// The status line and the title in their plainest form: the text goes into the status line
// (from another thread as a posted heap copy), the title names the kind and the queue manager.
namespace {
bool DlgpOnGuiThread() {
    return GuiThreadId == 0 || GetCurrentThreadId() == GuiThreadId;
}
void DlgpPostText(DialogWords* dialog, UINT message, WPARAM wParam, const char* text) {
    if (!dialog || !dialog->window) return;
    size_t n = strlen(text);
    auto* copy = static_cast<char*>(CSGetMem(n + 1));
    if (!copy) return;
    memcpy(copy, text, n + 1);
    if (!PostMessageA(dialog->window, message, wParam, reinterpret_cast<LPARAM>(copy)))
        CSFreeMem(copy);
}
HWND DlgpStatusWindow(DialogWords* dialog) {
    return dialog && dialog->window ? GetDlgItem(dialog->window, 17) : nullptr;
}
} // namespace

void PCFSetStatus(DialogWords* dialog, const char* text, Location*, uint32_t level) {
    if (!dialog || !text) return;
    if (!DlgpOnGuiThread()) {
        DlgpPostText(dialog, UM_PCF_SET_STATUS, level, text);
        return;
    }
    if (HWND status = DlgpStatusWindow(dialog)) SetWindowTextA(status, text);
    dialog->statusLevel = level;
    dialog->statusTime = static_cast<int32_t>(time(nullptr));
    if (text[0] && level == 0)
        dialog->state |= 0x20000; // temporary: the tick clears it
    else
        dialog->state &= ~0x20000u;
}

void PCFShowStatus(DialogWords* dialog, const char* text, Location* location, uint32_t level) {
    if (!dialog) return;
    if (DlgpOnGuiThread() && dialog->window && (dialog->state & 0x2)) {
        dialog->state &= ~0x2u;
        ShowWindow(dialog->window, SW_SHOW);
    }
    PCFSetStatus(dialog, text, location, level);
}

void PCFSetDialogTitle(DialogWords* dialog, const char* extra) {
    if (!dialog || !dialog->window || !dialog->templ) return;
    if (!extra) extra = "";
    if (!DlgpOnGuiThread()) {
        DlgpPostText(dialog, UM_PCF_SET_TITLE, 0, extra);
        return;
    }
    char title[300];
    const char* qm = dialog->sideA.location ? dialog->sideA.location->qmName : "";
    snprintf(title, sizeof(title), "%s%s%s%s", dialog->templ->title ? dialog->templ->title : "",
             qm[0] ? " - " : "", qm, extra);
    SetWindowTextA(dialog->window, title);
}

// Field input in its plainest form: a text goes into its field as typed; the check of every
// field before a command finds nothing to refuse.
int FieldHWNDData(FieldEntry* field, int, DialogWords* dialog, int, ObjectRecord* record, int,
                  const char* text, int) {
    if (!field || !text) return 0;
    char error[256] = "";
    int rc = PCFStoreFieldText(field, record ? record : dialog ? dialog->record : nullptr, text, 0,
                               0, error);
    if (rc && dialog) PCFSetStatus(dialog, error, nullptr, 4);
    return rc;
}
