// Tracked memory, the ten numbered recursive locks, and thread, mutex, library and command
// helpers: the lowest layer of the program.
#pragma once

#include <windows.h>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The hidden header in front of every tracked block. Only the total size is used. A build
// with 8-byte pointers (the native build of the fuzz targets) pads it to 48 bytes, so that the
// user area stays aligned for the pointers the blocks hold.
constexpr size_t CS_MEM_HEADER = sizeof(void*) == 4 ? 44 : 48; // bytes in front of the user area
constexpr size_t CS_MEM_OVERHEAD = CS_MEM_HEADER + 4;          // and 4 spare bytes behind it
struct CSMemHeader {
    int32_t totalSize; // requested size + CS_MEM_OVERHEAD
    uint8_t unused[CS_MEM_HEADER - 4];
};
static_assert(sizeof(CSMemHeader) == CS_MEM_HEADER, "the tracked block header");

// Process-wide memory statistics. They are kept by atomic steps inside CSGetMem and CSFreeMem
// (no lock), each counter exact whatever the number of threads; this is a copy of them.
struct CSMemStatsRec {
    int32_t currentBytes; // total size of every live block, headers included
    int32_t peakBytes;
    int32_t liveBlocks;
    int32_t allocations; // blocks handed out since start
};
// A copy of the statistics: current bytes and live blocks from the same instant.
CSMemStatsRec CSGetMemStats();

// The user area of a new block of n bytes (not zero-filled), or null when the heap is
// exhausted or n + 48 does not fit in a size.
void* CSGetMem(size_t n);
// Frees a block from CSGetMem; p must not be null.
void CSFreeMem(void* p);

// Copies n bytes. The runtime's memcpy costs a call and a dispatch on the size each time;
// the records, names, ids and small lists copied most often are a few dozen bytes, which this
// copies by words in line. Longer copies go to memcpy.
inline void CSCopyBytes(void* to, const void* from, size_t n) {
    if (n > 64) {
        memcpy(to, from, n);
        return;
    }
    auto* dst = static_cast<char*>(to);
    auto* src = static_cast<const char*>(from);
    for (; n >= 4; dst += 4, src += 4, n -= 4) {
        uint32_t w;
        memcpy(&w, src, 4);
        memcpy(dst, &w, 4);
    }
    for (; n; n--)
        *dst++ = *src++;
}

// The ten numbered recursive locks; see the lock table below for what each guards.
enum CSLockNumber {
    CS_LOCK_MEMORY = 0,  // the hand-over of a changed network-name filter
    CS_LOCK_NETWORK = 1, // a network analysis; storing location information into the caches
    CS_LOCK_FILES = 2,   // the open-file cache and every event log write
    CS_LOCK_PENDING = 3, // the main window's pending-item table
    CS_LOCK_COMPARE = 4, // comparing the two object lists of a two-queue-manager dialog
    CS_LOCK_REPLIES = 5, // reply processing, PendingRequests, freeing DialogWords, debug window
    // EventDefLock: every location's event queues and definitions, and the event type table.
    // Taken before lock 2 and the console's; never while lock 2 or the console's is held.
    CS_LOCK_EVENT_DEFS = 6,
    CS_LOCK_CONSOLE = 7, // ConsoleLock: the event console; the last lock any thread takes
    CS_LOCK_COUNT = 10
};

// Owners of the shared globals: the lock that guards each, or the one thread that may change
// it. A global not named here is private to its module and documented there.
//   the memory statistics         atomic steps in CSGetMem and CSFreeMem only
//   the string pool (cstree)      its own mutex, inside every pool call
//   CSTraceOn, the trace file     the trace's own lock
//   CSConfigDir, CSTrapFile, ScreenMetrics, GuiThreadId
//                                 set by the GUI thread at start-up, before any other thread
//                                 of the program runs; read-only afterwards
//   AppOptions, Profile, SoundTimes, ViewOptions, ColourTable and the shell's other profile
//   values                        GUI thread (the profile reader and the preferences); other
//                                 threads only read them
//   ProgramState                  any thread, each change one atomic OR or AND of its bits
//   MainWindow                    GUI thread, set once before the location threads start
//   LocationTree                  GUI thread, each change under the location tree lock; other
//                                 threads look up only under that lock (location.h)
//   every Location record         its fields as the location records say: status, putState
//                                 and getState by atomic steps only; the rest by the GUI thread
//                                 or the location's own threads as their parts say
//   CheckTime, CheckCounts        GUI thread
//   MaxCmdLevel                   GUI thread, before any location thread runs
//   AllLevelMask                  any thread, atomic OR only
//   PendingRequests               lock 5 (every walk, append and removal)
//   OpenDialogList                GUI thread changes it; other threads walk it under lock 5
//   ServerApi, ClientApi          the binding's own mutex, for the first load of each
//   the put threads' queues       the put thread guard (jxthread): a thread's state test,
//                                 start, queueing and the closing of its queue
//   ConfigPath, GlobalDialogSettings, HttpDefaultLocation, the problem notes of a reading
//                                 GUI thread (the configuration is read and written there)
//   the formatter's state         per call (its line info); the tables are read-only after
//                                 their preparation, which runs once under its own guard
//   every EventQueue and EventDef, the event type table
//                                 lock 6 (EventDefLock), the queue's state word also by
//                                 compare-exchange (event.h)
//   the event console, the open log files
//                                 lock 7 (ConsoleLock); lock 2 (the file cache)
void CSLock(int n);
void CSUnlock(int n);
// Takes lock n only when no other thread holds it (a holder takes it again); true when the
// calling thread now holds it, to be released with CSUnlock. For the GUI thread, which never
// waits for lock 1.
bool CSTryLock(int n);
// Depth to which the calling thread holds lock n (0 when it does not hold it).
int CSLockDepth(int n);

// Creates a thread with a 20000-byte stack; stores its id and returns true when it started.
bool CSCreateThread(LPTHREAD_START_ROUTINE start, void* parameter, DWORD* threadId);
// A critical section made on first use and kept for the life of the process (a lock of a
// module's own that must exist before any thread takes it, and after program end).
CRITICAL_SECTION* CSCreateCriticalSection();
// Creates an unnamed mutex that no thread owns; stores the handle (null on failure).
bool CSCreateMutex(HANDLE* handle);

// Loads a dynamic library; returns 0 and stores the handle, or the system error code.
DWORD CSLoadLibrary(const char* name, const char* directory, HMODULE* module);
// The path CSLoadLibrary loads: directory + backslash + name, or the name alone. Returns
// false (and leaves path empty) when it does not fit in pathSize characters.
bool CSBuildLibraryPath(const char* name, const char* directory, char* path, size_t pathSize);

// Starts a command without waiting. Returns 1 when it started; otherwise 0 with *message a
// 500-byte CSGetMem block holding the reason, which the caller shows and frees.
int CSRunCommand(const char* commandLine, char** message);
constexpr size_t CS_COMMAND_MESSAGE_SIZE = 500;

// The system's text for an error code, without its line end, in at most size characters.
void CSSystemErrorText(DWORD code, char* text, size_t size);

// Releases what this layer holds; called once, last. No lock may be taken afterwards.
void CSTerm();
