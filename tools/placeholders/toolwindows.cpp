// Placeholder of the message tools' windows until that part is built: each tells the operator
// plainly that it is not available.
#include <windows.h>

#include <cstdio>

#include "location.h"
#include "msgtools.h"

namespace {
HWND TlpNotAvailable(const char* what) {
    char text[200];
    snprintf(text, sizeof(text), "%s is not available in this version of TARVO.", what);
    MessageBoxA(nullptr, text, "Not available", MB_OK | MB_ICONINFORMATION);
    return nullptr;
}
} // namespace

HWND ShowPutDialog(Location*, const char*) {
    return TlpNotAvailable("The put message window");
}
HWND ShowPublishDialog(Location*, const char*, const char*) {
    return TlpNotAvailable("The publish message window");
}
HWND ShowQueueLoadDialog(Location*, const char*) {
    return TlpNotAvailable("The load/unload window");
}
// A location that asks for its user id connects without one: the connect then reports what
// the queue manager says.
HWND ShowUseridDialog(Location* location) {
    InterlockedAnd(&location->status, ~static_cast<LONG>(LS_USERID_WAIT));
    return TlpNotAvailable("The user id window");
}
HWND ShowSyncDialog(DialogWords*) {
    return TlpNotAvailable("The synchronise dialog");
}
