// GoogleTest keeps its per-thread values on Windows with a watcher thread for each thread that
// uses them, started the first time that thread traces a scope or reports a failure. A process
// that exits while such a thread is still starting can crash under Wine after every test has
// passed. So the main thread's watcher is started before the tests, and they begin once the
// new thread has been attached to the process (the exe's thread-local callback sees it).
#include "threadsettle.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

HANDLE Attached = nullptr;

void NTAPI OnThreadEvent(PVOID, DWORD reason, PVOID) {
    if (reason == DLL_THREAD_ATTACH && Attached) SetEvent(Attached);
}

} // namespace

// The loader calls every callback between the C runtime's .CRT$XLA and .CRT$XLZ markers.
extern "C" __attribute__((section(".CRT$XLT"), used))
const PIMAGE_TLS_CALLBACK TarvoTestThreadCallback = OnThreadEvent;

void SettleTestThreads() {
    Attached = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    { SCOPED_TRACE("starting the main thread's watcher"); }
    if (Attached) {
        WaitForSingleObject(Attached, 10000);
        HANDLE done = Attached;
        Attached = nullptr;
        CloseHandle(done);
    }
}
