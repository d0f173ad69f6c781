// Placeholder of the scheduled and list exports until that part is built: no export is ever
// due, so none runs.
#include "autoexport.h"

int32_t AutoExportWakeUp = 0;

void AutoExportSetNextTime(Location*) {}
void AutoExportWakeTime() {}
void AutoExportCheck() {}
void AutoExportRun(int32_t) {}
bool ExportGetType(int32_t*, HWND) {
    return false;
}
void ListAutoExport(DialogWords*) {}
