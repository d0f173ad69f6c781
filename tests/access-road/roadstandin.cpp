// The shared pieces of the stand-in tests and benchmarks (roadstandin.h).
#include "roadstandin.h"

#include "jxthread.h"
#include "jxtwin.h"
#include "location.h"

#include <ctime>
#include <string>

void RoadUseStandInLibraries() {
    std::string dir = JxtWinPath(JXT_DLL_DIR);
    SetEnvironmentVariableA("JXM_DLL_PATH", dir.c_str());
    SetEnvironmentVariableA("JXIC_DLL_PATH", dir.c_str());
    SetEnvironmentVariableA("RT58_JXLIBNAME", nullptr);
}

int32_t RoadTestNow = 0;
int32_t RoadSteppedClock() {
    return RoadTestNow;
}
int32_t RoadSystemClock() {
    return static_cast<int32_t>(time(nullptr));
}

void RoadBenchPump(DWORD ms, const Location* location, bool (*done)(const Location*)) {
    DWORD start = GetTickCount();
    while (!done(location) && GetTickCount() - start < ms) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

// As the shell answers the location threads' messages.
LRESULT CALLBACK RoadBenchMainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* location = reinterpret_cast<Location*>(lParam);
    switch (message) {
    case UM_LOCATION_CONNECTED:
        StartGetThread(location);
        return 0;
    case UM_START_PUT_THREAD:
        StartPutThread(location);
        return 0;
    case UM_GET_THREAD_ENDED:
        if (location->putState & LT_RUNNING) EndPutThread(location);
        LocationEndMessageTaken(location);
        return 0;
    case UM_PUT_THREAD_ENDED:
        LocationEndMessageTaken(location);
        return 0;
    case UM_LOCATION_CHANGED:
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}
