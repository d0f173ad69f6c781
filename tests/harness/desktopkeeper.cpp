// Makes the desktop TARVO_TEST_DESKTOP names ("name,WxH") on the display it is given and holds
// it until it is ended, so that window tests can take turns on it without making a desktop of
// their own each time (scripts/test.sh starts one per display it hands out). Prints "ready"
// once the desktop takes windows.
#include "testdesktop.h"

#include <windows.h>

#include <cstdio>

int main() {
    if (!EnterTestDesktop()) return 2;
    // A window of its own makes the desktop's window process start now, before a test needs it.
    HWND probe = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    printf("ready\n");
    fflush(stdout);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
        DispatchMessageA(&msg);
    if (probe) DestroyWindow(probe);
    LeaveTestDesktop();
    return 0;
}
