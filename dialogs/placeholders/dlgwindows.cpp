// Placeholders of the object dialogs' services that are not built yet: the list dialog of
// columns tells the operator plainly that it is not available; the rest does nothing and builds
// no command. Field input is given in its plainest form until its own part replaces it.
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
void PCFObjectChanged(Location*, DialogAction*, const char*, DialogWords*) {}

// Field input in its plainest form: a text goes into its field as typed; the check of every
// field before a command finds nothing to refuse.
int FieldHWNDData(FieldEntry* field, int, DialogWords* dialog, int, ObjectRecord* record, int,
                  const char* text, int) {
    if (!field || !text) return 0;
    char error[256] = "";
    int rc = PCFStoreFieldText(field,
                               record   ? record
                               : dialog ? dialog->record
                                        : nullptr,
                               text, 0, 0, error);
    if (rc && dialog) PCFSetStatus(dialog, error, nullptr, 4);
    return rc;
}
