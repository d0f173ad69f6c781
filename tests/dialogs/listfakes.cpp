// The neighbours of the lists that these tests stand in for: the command engine's pending
// requests (no request carries a script conversion here), and the dialog windows' menus and
// their list of open dialogs (the lists link without the windows).
#include <windows.h>

#include <cstdint>

#include "pcfdlg.h"

struct PendingRequest;
PendingRequest* FindPendingRequest(const void*) {
    return nullptr;
}
void PCFSetMenu(DialogWords*) {}
DialogWords* OpenDialogList = nullptr;
