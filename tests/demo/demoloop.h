// The message loop of the demo programs, with what the screenshot script asks of them:
//   --ready FILE    once the window has painted and the queue is quiet, write its screen
//                   rectangle ("x y width height") to FILE
//   --resize WxH    first make the window that size (after it has painted at its own), so the
//                   picture shows how it repaints after a resize
#pragma once

#include "demoopts.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace demo {

// Runs the loop until WM_QUIT. Each step of the screenshot (resize, report) waits for the
// queue to be empty, so every window has painted, and then a short while for the picture to
// reach the display.
inline int RunMessageLoop(HWND window, const DemoOptions& options) {
    struct {
        const char* ready;
        int width, height;
    } o = {options.ready.empty() ? nullptr : options.ready.c_str(), options.width, options.height};
    enum { Start, Resized, Settling, Reported } stage = o.ready ? Start : Reported;
    if (o.ready && !(o.width > 0 && o.height > 0)) stage = Resized;
    DWORD settleFrom = 0;
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) return static_cast<int>(msg.wParam);
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (stage == Start) {
            SetWindowPos(window, nullptr, 0, 0, o.width, o.height,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            stage = Resized;
            continue;
        }
        if (stage == Resized) {
            stage = Settling;
            settleFrom = GetTickCount();
        }
        if (stage == Settling) {
            if (GetTickCount() - settleFrom >= 500) {
                RECT rc;
                GetWindowRect(window, &rc);
                if (FILE* f = fopen(o.ready, "w")) {
                    fprintf(f, "%ld %ld %ld %ld\n", rc.left, rc.top, rc.right - rc.left,
                            rc.bottom - rc.top);
                    fclose(f);
                }
                stage = Reported;
            } else {
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
                continue;
            }
        }
        WaitMessage();
    }
}

} // namespace demo
