// Placeholder of the scheduled and list exports until that part is built: no export is ever
// due, so none runs, and an export asked for at once tells the operator it is not available.
#include <windows.h>

#include "autoexport.h"

int32_t AutoExportWakeUp = 0;

void AutoExportSetNextTime(Location*) {}
void AutoExportWakeTime() {}
void AutoExportCheck() {}
void AutoExportRun(int32_t) {}
void AutoExportStart(Location*) {
    MessageBoxA(nullptr, "The export of definitions is not available in this version of TARVO.",
                "Not available", MB_OK | MB_ICONINFORMATION);
}
void ListAutoExport(DialogWords*) {}
