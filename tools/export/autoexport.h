// The export of definitions as the command engine and the shell see it: the scheduled
// export, the export after a list refresh and the export type names. Declarations only; the
// message and definition tools define everything here.
#pragma once

#include <windows.h>
#include <cstdint>

struct Location;
struct DialogWords;

constexpr UINT UM_EXPORT_STATUS = 11352; // wParam the job's status word
constexpr UINT UM_EXPORT_NEXT = 11353;

// Computes the location's next scheduled export time, then the scheduler's wake-up time once
// start-up is complete.
void AutoExportSetNextTime(Location* location);
// Recomputes the wake-up time; start-up calls it once the configuration is read, which counts
// as the program's start for the scheduler (nothing is due in the first 300 seconds after).
void AutoExportWakeTime();
// The scheduler's wake-up time (seconds since 1970), 0 while no export is scheduled; written by
// the scheduler on the GUI thread.
extern int32_t AutoExportWakeUp;
void AutoExportCheck();
void AutoExportRun(int32_t now);
// Starts an export of the location's definitions now, with its export settings.
void AutoExportStart(Location* location);
// The export types, in their order ("Text", "JXSC", "CSV", "XML"; codes 0 to 3), into a combo
// box, the script type only when allowed; the given type is selected.
void ExportFillTypes(HWND comboBox, bool scriptAllowed, int32_t type);
// true with the code (0 to 3) when the combo box's text names an export type.
bool ExportGetType(int32_t* type, HWND comboBox);
// Gives the file name in the edit control the extension of the type (0 to 3); a name without
// one keeps it so.
void ExportSetExtension(HWND edit, int32_t type);
// Exports the freshly refreshed list of a dialog whose automatic export is on (any thread: the
// export runs on the GUI thread after the dialog has taken over the new list).
void ListAutoExport(DialogWords* dialog);
// The export dialog ("DLG_EXPORTDLG") of an object dialog: focused when open, else made.
void ExportDialog(DialogWords* dialog);
