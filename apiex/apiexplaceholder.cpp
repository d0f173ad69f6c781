// Placeholder of the API exerciser until that part is built: opening it tells the operator
// plainly that it is not available.
#include <windows.h>

HWND ApiExCreateWindow(HINSTANCE, const RECT*) {
    MessageBoxA(nullptr, "The API exerciser is not available in this version of TARVO.",
                "Not available", MB_OK | MB_ICONINFORMATION);
    SetLastError(0); // said already: the caller reports no failure of its own
    return nullptr;
}

void ApiExSetFontColours(HFONT, HFONT, const void*) {}
