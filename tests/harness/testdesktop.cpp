// A desktop of the test process's own, so that window tests can run at the same time: each
// test process gets its own X display from cmake/wine-run.sh and, here, its own Wine desktop
// on it. Windows, the foreground, the focus, the mouse capture and the pointer of one test are
// then out of reach of every other test.
#include "testdesktop.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

HDESK OwnDesktop = nullptr;
HANDLE DesktopJob = nullptr;

// Every thread the process starts later joins the desktop before it can own a window: a
// thread starts on the process's first desktop otherwise.
void NTAPI JoinOwnDesktop(PVOID, DWORD reason, PVOID) {
    if (reason == DLL_THREAD_ATTACH && OwnDesktop) SetThreadDesktop(OwnDesktop);
}

// Starts the desktop's window process (Wine's explorer with a virtual desktop of the given
// "name,widthxheight") in a job that ends it with this process, and waits until it takes
// messages.
bool StartDesktopWindow(const char* wanted) {
    DesktopJob = CreateJobObjectA(nullptr, nullptr);
    if (!DesktopJob) return false;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(DesktopJob, JobObjectExtendedLimitInformation, &limits, sizeof(limits));
    char command[300];
    snprintf(command, sizeof(command), "explorer.exe /desktop=%s", wanted);
    STARTUPINFOA si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                        nullptr, &si, &pi))
        return false;
    AssignProcessToJobObject(DesktopJob, pi.hProcess);
    ResumeThread(pi.hThread);
    DWORD idle = WaitForInputIdle(pi.hProcess, 30000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return idle == 0;
}

} // namespace

// The loader calls every callback between the C runtime's .CRT$XLA and .CRT$XLZ markers.
extern "C" __attribute__((section(".CRT$XLT"), used))
const PIMAGE_TLS_CALLBACK TarvoTestDesktopCallback = JoinOwnDesktop;

bool EnterTestDesktop() {
    const char* wanted = getenv("TARVO_TEST_DESKTOP");
    if (!wanted || !*wanted) return true;
    char name[200];
    snprintf(name, sizeof(name), "%.*s", static_cast<int>(strcspn(wanted, ",")), wanted);
    // With a size the desktop is made here, with its window process; without one it is a
    // desktop that a keeper (desktopkeeper.cpp) made and holds, and this process joins it.
    bool make = strchr(wanted, ',') != nullptr;
    HDESK desktop = make ? CreateDesktopA(name, nullptr, nullptr, 0, GENERIC_ALL, nullptr)
                         : OpenDesktopA(name, 0, FALSE, GENERIC_ALL);
    if (!desktop || (make && !StartDesktopWindow(wanted)) || !SetThreadDesktop(desktop)) {
        fprintf(stderr, "test desktop \"%s\" could not be made (error %lu)\n", wanted,
                GetLastError());
        return false;
    }
    OwnDesktop = desktop;
    return true;
}

void LeaveTestDesktop() {
    // Closing the job ends the desktop's window process now, while its display still exists.
    if (DesktopJob) CloseHandle(DesktopJob);
    DesktopJob = nullptr;
}
