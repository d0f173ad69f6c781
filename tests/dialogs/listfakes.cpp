// The neighbours of the lists that these tests stand in for: the command engine's pending
// requests (no request carries a script conversion here), the shell's error path, and the dialog
// windows' menus.
#include <windows.h>

#include <cstdint>

#include "pcfdlg.h"

struct PendingRequest;
PendingRequest* FindPendingRequest(const void*) {
    return nullptr;
}
void PostOperationalError(const char*, Location*, int) {}
void PCFSetMenu(DialogWords*) {}
DialogWords* OpenDialogList = nullptr;
