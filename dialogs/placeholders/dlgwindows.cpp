// Placeholders of the object dialogs' services that are not built yet: the list dialog of
// columns tells the operator plainly that it is not available; the rest does nothing and builds
// no command.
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
