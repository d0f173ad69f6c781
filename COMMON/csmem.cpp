// Tracked memory, numbered locks, threads, library loading and command start.
#include "csmem.h"
#include "cstrace.h"
#include "cssettings.h"
#include "cstree.h"

#include <atomic>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// One numbered lock. The critical section is the lock's mutex; owner and depth make it
// recursive per thread and let a release by a thread that does not hold it be detected.
struct CSLockEntry {
    CRITICAL_SECTION mutex;
    std::atomic<DWORD> owner;
    std::atomic<int> depth;
};

CSLockEntry CSxLockTable[CS_LOCK_COUNT];
bool CSxLocksClosed = false;

// All ten mutexes are created together the first time any lock is taken; the function-local
// static makes that creation happen exactly once even when two threads arrive together.
bool CSxCreateLocks() {
    for (CSLockEntry& entry : CSxLockTable) {
        InitializeCriticalSection(&entry.mutex);
        entry.owner.store(0, std::memory_order_relaxed);
        entry.depth.store(0, std::memory_order_relaxed);
    }
    return true;
}

inline void CSxEnsureLocks() {
    static const bool created = CSxCreateLocks();
    (void)created;
}

// The entry of lock n, or null for a number outside the table (recorded) or after CSTerm.
CSLockEntry* CSxLockEntry(int n) {
    if (n < 0 || n >= CS_LOCK_COUNT) {
        CSTRAP(n);
        return nullptr;
    }
    CSxEnsureLocks();
    return CSxLocksClosed ? nullptr : &CSxLockTable[n];
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Tracked memory

// The statistics are kept without a lock, so that threads allocating at once do not queue
// behind one another. Current bytes and live blocks share one 64-bit word and change together
// in one atomic step, so a copy never shows one without the other; allocations is raised
// before a block is counted live, so a copy never shows more live blocks than allocations.
// Peak bytes is raised to every value current bytes takes, so it is exact too.
namespace {

struct CSxMemCounters {
    std::atomic<uint64_t> currentAndLive{0}; // low word current bytes, high word live blocks
    std::atomic<int32_t> peakBytes{0};
    std::atomic<int32_t> allocations{0};
};
CSxMemCounters CSxMemStats;

constexpr uint64_t CSxOneLiveBlock = uint64_t(1) << 32;

inline int32_t CSxCurrentBytes(uint64_t word) {
    return static_cast<int32_t>(word & 0xFFFFFFFFu);
}
inline int32_t CSxLiveBlocks(uint64_t word) {
    return static_cast<int32_t>(word >> 32);
}

void CSxRaisePeak(int32_t current) {
    int32_t peak = CSxMemStats.peakBytes.load(std::memory_order_relaxed);
    while (current > peak &&
           !CSxMemStats.peakBytes.compare_exchange_weak(peak, current, std::memory_order_relaxed)) {
    }
}

inline void CSxTraceGet(void* result) {
    CSTrace(1, "CSGetMem Ptr:%p\n", result);
    CSTraceExit("CSGetMem", 0);
}

} // namespace

void* CSGetMem(size_t n) {
    if (CSTraceOn) CSTraceEntry("CSGetMem");
    void* result = nullptr;
    if (n <= static_cast<size_t>(INT32_MAX) - CS_MEM_OVERHEAD) {
        size_t total = n + CS_MEM_OVERHEAD;
        auto* block = static_cast<CSMemHeader*>(malloc(total));
        if (!block && total < 300) block = static_cast<CSMemHeader*>(malloc(total));
        if (block) {
            block->totalSize = static_cast<int32_t>(total);
            CSxMemStats.allocations.fetch_add(1, std::memory_order_relaxed);
            uint64_t word = CSxMemStats.currentAndLive.fetch_add(total + CSxOneLiveBlock,
                                                                 std::memory_order_release) +
                            total + CSxOneLiveBlock;
            CSxRaisePeak(CSxCurrentBytes(word));
            result = reinterpret_cast<char*>(block) + CS_MEM_HEADER;
        }
    }
    if (CSTraceOn) CSxTraceGet(result);
    return result;
}

void CSFreeMem(void* p) {
    if (CSTraceOn) {
        CSTraceEntry("CSFreeMem");
        CSTrace(1, "CSFreeMem Ptr:%p\n", p);
    }
    auto* block = reinterpret_cast<CSMemHeader*>(static_cast<char*>(p) - CS_MEM_HEADER);
    // Current bytes never falls below the block's own size, so the low word does not borrow
    // from the high one.
    CSxMemStats.currentAndLive.fetch_sub(static_cast<uint32_t>(block->totalSize) + CSxOneLiveBlock,
                                         std::memory_order_relaxed);
    free(block);
    if (CSTraceOn) CSTraceExit("CSFreeMem", 0);
}

CSMemStatsRec CSGetMemStats() {
    CSMemStatsRec copy;
    // Read in the opposite order to the writers, so allocations is never behind live blocks.
    uint64_t word = CSxMemStats.currentAndLive.load(std::memory_order_acquire);
    copy.allocations = CSxMemStats.allocations.load();
    copy.currentBytes = CSxCurrentBytes(word);
    copy.liveBlocks = CSxLiveBlocks(word);
    // A block counted this instant may not have raised the peak yet; the value is one current
    // bytes has reached either way.
    int32_t peak = CSxMemStats.peakBytes.load();
    copy.peakBytes = peak > copy.currentBytes ? peak : copy.currentBytes;
    return copy;
}

// ---------------------------------------------------------------------------------------------
// Numbered locks

void CSLock(int n) {
    CSLockEntry* found = CSxLockEntry(n);
    if (!found) return;
    CSLockEntry& entry = *found;
    DWORD self = GetCurrentThreadId();
    // A holder of lock 1 may wait for the GUI thread, so the GUI thread never waits for lock 1.
    assert(n != CS_LOCK_NETWORK || GuiThreadId == 0 || self != GuiThreadId);
    // Only the owning thread can find its own id here, so the test needs no mutex.
    if (entry.owner.load(std::memory_order_relaxed) == self && entry.depth != 0) {
        entry.depth++;
        return;
    }
    EnterCriticalSection(&entry.mutex);
    entry.owner.store(self, std::memory_order_relaxed);
    entry.depth = 1;
}

bool CSTryLock(int n) {
    CSLockEntry* found = CSxLockEntry(n);
    if (!found) return false;
    CSLockEntry& entry = *found;
    DWORD self = GetCurrentThreadId();
    if (entry.owner.load(std::memory_order_relaxed) == self && entry.depth != 0) {
        entry.depth++;
        return true;
    }
    if (!TryEnterCriticalSection(&entry.mutex)) return false;
    entry.owner.store(self, std::memory_order_relaxed);
    entry.depth = 1;
    return true;
}

void CSUnlock(int n) {
    CSLockEntry* found = CSxLockEntry(n);
    if (!found) return;
    CSLockEntry& entry = *found;
    DWORD self = GetCurrentThreadId();
    if (entry.owner.load(std::memory_order_relaxed) != self || entry.depth == 0) {
        CSTRAP(entry.depth.load(std::memory_order_relaxed));
        return;
    }
    if (--entry.depth == 0) {
        entry.owner.store(0, std::memory_order_relaxed);
        LeaveCriticalSection(&entry.mutex);
    }
}

int CSLockDepth(int n) {
    if (n < 0 || n >= CS_LOCK_COUNT) return 0;
    CSxEnsureLocks();
    const CSLockEntry& entry = CSxLockTable[n];
    return entry.owner.load(std::memory_order_relaxed) == GetCurrentThreadId() ? entry.depth.load() : 0;
}

// ---------------------------------------------------------------------------------------------
// Threads, mutexes, libraries, commands

CRITICAL_SECTION* CSCreateCriticalSection() {
    auto* section = new CRITICAL_SECTION;
    InitializeCriticalSection(section);
    return section;
}

bool CSCreateThread(LPTHREAD_START_ROUTINE start, void* parameter, DWORD* threadId) {
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 20000, start, parameter, 0, &id);
    if (!thread) return false;
    CloseHandle(thread);
    if (threadId) *threadId = id;
    return true;
}

bool CSCreateMutex(HANDLE* handle) {
    *handle = CreateMutexA(nullptr, FALSE, nullptr);
    return *handle != nullptr;
}

void CSSystemErrorText(DWORD code, char* text, size_t size) {
    if (!size) return;
    text[0] = '\0';
    DWORD len = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                               nullptr, code, 0, text, static_cast<DWORD>(size), nullptr);
    if (len >= size) len = static_cast<DWORD>(size - 1);
    while (len && (text[len - 1] == '\n' || text[len - 1] == '\r' || text[len - 1] == ' '))
        len--;
    text[len] = '\0';
}

bool CSBuildLibraryPath(const char* name, const char* directory, char* path, size_t pathSize) {
    if (!pathSize) return false;
    path[0] = '\0';
    size_t nameLen = strlen(name);
    bool useDir = !strchr(name, '\\') && directory && directory[0];
    size_t dirLen = useDir ? strlen(directory) : 0;
    bool slash = useDir && directory[dirLen - 1] != '\\';
    size_t total = dirLen + (slash ? 1 : 0) + nameLen;
    if (total + 1 > pathSize) return false;
    char* out = path;
    if (useDir) {
        memcpy(out, directory, dirLen);
        out += dirLen;
        if (slash) *out++ = '\\';
    }
    memcpy(out, name, nameLen + 1);
    return true;
}

DWORD CSLoadLibrary(const char* name, const char* directory, HMODULE* module) {
    // On whenever the variable exists, whatever its value.
    bool debug = GetEnvironmentVariableA("JXACCESS_DEBUG", nullptr, 0) != 0;
    char path[500];
    if (!CSBuildLibraryPath(name, directory, path, sizeof(path))) {
        // A path that does not fit is never shortened into the name of another file.
        if (debug) printf("Load failed RC(%d) path too long\n", static_cast<int>(ERROR_FILENAME_EXCED_RANGE));
        return ERROR_FILENAME_EXCED_RANGE;
    }
    if (debug) {
        printf("Loading %s\n", path);
        fflush(stdout);
    }
    HMODULE handle = LoadLibraryA(path);
    if (handle) {
        *module = handle;
        return 0;
    }
    DWORD code = GetLastError();
    if (debug) {
        char text[500];
        CSSystemErrorText(code, text, sizeof(text));
        printf("Load failed RC(%d) %s\n", static_cast<int>(code), text);
        fflush(stdout);
    }
    return code;
}

int CSRunCommand(const char* commandLine, char** message) {
    auto* text = static_cast<char*>(CSGetMem(CS_COMMAND_MESSAGE_SIZE));
    if (!text) return 0;
    strcpy(text, "Not enough memory");
    *message = text;
    if (!commandLine || !commandLine[0]) {
        strcpy(text, "No command supplied");
        return 0;
    }
    // The process may write into its command line, so it gets a copy of its own.
    size_t len = strlen(commandLine);
    auto* line = static_cast<char*>(CSGetMem(len + 1));
    if (!line) return 0;
    memcpy(line, commandLine, len + 1);
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION process = {};
    BOOL started =
        CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &process);
    DWORD code = started ? 0 : GetLastError();
    CSFreeMem(line);
    if (started) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        CSFreeMem(text);
        *message = nullptr;
        return 1;
    }
    int used = snprintf(text, CS_COMMAND_MESSAGE_SIZE, "Command failed RC(%d) ",
                        static_cast<int>(code));
    if (code != 0 && used > 0 && static_cast<size_t>(used) < CS_COMMAND_MESSAGE_SIZE)
        CSSystemErrorText(code, text + used, CS_COMMAND_MESSAGE_SIZE - used);
    return 0;
}

void CSTerm() {
    CSStrPoolFree();
    CSxEnsureLocks();
    if (CSxLocksClosed) return;
    CSxLocksClosed = true;
    for (CSLockEntry& entry : CSxLockTable) DeleteCriticalSection(&entry.mutex);
}
