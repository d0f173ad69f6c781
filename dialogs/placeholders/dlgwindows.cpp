// Placeholder of the object dialogs' windows, lists and command building until that part is
// built: opening a dialog tells the operator plainly that object dialogs are not available;
// the rest does nothing and builds no command.
#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "filter.h"
#include "pcfdlg.h"

DialogWords* OpenDialogList = nullptr;
uint32_t PCFViewMode = 0;

namespace {
void DlgpNotAvailable(const char* what) {
    char text[200];
    snprintf(text, sizeof(text), "%s is not available in this version of TARVO.", what);
    MessageBoxA(nullptr, text, "Not available", MB_OK | MB_ICONINFORMATION);
}
} // namespace

DialogWords* PCFCommandDialog(HWND, HWND, DialogWords*, const uint32_t*) {
    DlgpNotAvailable("The object dialogs");
    return nullptr;
}
void ShowListDialog(void*) {
    DlgpNotAvailable("The list dialogs");
}
void PCFListDialog(DialogWords*, DialogAction*) {}
void PCFDialogDialog(DialogAction*, DialogWords*) {}
void PCFPositionButtons(DialogWords*, int) {}
void PCFSetMenu(DialogWords*) {}
HWND PCFTabField(HWND, int, int) {
    return nullptr;
}
int PCFIssueDefaultAction(HWND, DialogSide*) {
    return 0;
}
int PCFIssueAction(int) {
    return 0;
}
void PCFTimerTick() {}
// No default objects are asked for: nothing is left waiting on their replies.
int PCFInquireDefaults(Location*, int) {
    return 0;
}
int FieldHWNDData(FieldEntry*, int, DialogWords*, int, ObjectRecord*, int, const char*, int) {
    return 1;
}
int PCFBuildSelectionCommand(DialogAction*, DialogWords*, void*, int32_t*, Location**,
                             DialogTemplate*, int32_t*, char*, void*) {
    return 1;
}
int PCFBuildSelectionListCommand(DialogWords*, DialogTemplate*, DialogAction*, void**) {
    return 1;
}
int PCFNewFilter(DialogWords*, int) {
    return 0;
}
void PCFObjectChanged(Location*, DialogAction*, const char*, DialogWords*) {}
