// Placeholder of the HTTP listener until that part is built: it never listens, so no web
// client or web dialog exists.
#include <windows.h>

struct DialogWords;

void HttpCloseIdleDialogs() {}
void HttpDialogRefreshed(DialogWords*, int) {}
void HttpCreateDialog(void*) {}
void HttpListenerStart(HWND) {
    MessageBoxA(nullptr, "The HTTP listener is not available in this version of TARVO.",
                "Not available", MB_OK | MB_ICONINFORMATION);
}
void HttpListenerStop() {}
void HttpListenerClose() {}
