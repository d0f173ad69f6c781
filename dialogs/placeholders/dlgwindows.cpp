// Placeholders of the object dialogs' services that are not built yet: they do nothing and
// build no command. Field input is given in its plainest form until its own part replaces it.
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
