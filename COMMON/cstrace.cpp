// Trace file, assertion records and message names.
#include "cstrace.h"
#include "cssettings.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

// Writes an indented trace of calls and window messages to one shared text file, and separately a
// one-line assertion record. Lines are dropped while no file is open. Entry, exit and prefixed
// lines take a lock that the same thread may take again, look up that thread's slot and indent by
// the depth kept there. Message lines get a readable name from MsgName and then pass through
// CSTrace. The file pointer is tested again under the lock, because another thread may have closed
// the file since the first test. The assertion record uses neither the lock nor the trace file.
volatile int CSTraceOn = 0;
char CSTrapFile[MAX_PATH] = "c:\\temp\\cstrap.txt";

namespace {

constexpr int CSxTraceSlots = 20;

struct CSxTraceSlot {
    DWORD threadId;
    bool inUse;
    int depth;
};

// The trace lock is recursive per thread like the numbered locks but is not one of them.
struct CSxTraceState {
    FILE* file = nullptr;
    CRITICAL_SECTION mutex;
    // The value -1 marks the lock as unowned; ownerDepth is above zero only while a thread holds
    // it.
    DWORD owner = static_cast<DWORD>(-1);
    int ownerDepth = 0;
    CSxTraceSlot slots[CSxTraceSlots] = {};
};

CSxTraceState& CSxTrace() {
    // Created on first use; the function-local static makes that safe between threads.
    static CSxTraceState* state = [] {
        // The state is never freed, so the lock stays valid for calls made while the program is
        // ending.
        auto* s = new CSxTraceState;
        InitializeCriticalSection(&s->mutex);
        return s;
    }();
    return *state;
}

void CSxTraceAcquire(CSxTraceState& t) {
    DWORD self = GetCurrentThreadId();
    // This test needs no lock: only the calling thread ever stores its own id here, and it takes
    // the id away before leaving.
    if (t.owner == self) {
        t.ownerDepth++;
        return;
    }
    EnterCriticalSection(&t.mutex);
    t.owner = self;
    t.ownerDepth = 1;
}

void CSxTraceRelease(CSxTraceState& t) {
    // A release by a thread that does not hold the lock is ignored.
    if (t.owner != GetCurrentThreadId() || t.ownerDepth == 0) return;
    if (--t.ownerDepth == 0) {
        // The owner is cleared while the section is still held; done afterwards, it could wipe out
        // the id of the next thread to enter.
        t.owner = static_cast<DWORD>(-1);
        LeaveCriticalSection(&t.mutex);
    }
}

// The caller's slot; claims a free one, or shares the last when all are taken.
int CSxTraceSlotOf(CSxTraceState& t, DWORD self) {
    for (int i = 0; i < CSxTraceSlots; i++)
        if (t.slots[i].inUse && t.slots[i].threadId == self) return i;
    for (int i = 0; i < CSxTraceSlots; i++)
        if (!t.slots[i].inUse) {
            t.slots[i] = {self, true, 0};
            return i;
        }
    return CSxTraceSlots - 1;
}

void CSxWritePrefix(CSxTraceState& t, int depth) {
    if (!t.file) return;
    fprintf(t.file, "TID(%5d):", static_cast<int>(GetCurrentThreadId()));
    // Depth 0 gives one space and depth 2 gives three; a depth of -1 gives none.
    for (int i = 0; i <= depth; i++) fputc(' ', t.file);
}

// The message names, ascending by number.
struct CSxMsgNameRow {
    UINT message;
    const char* name;
};
#include "csmsgnames.inc"
constexpr size_t CSxMsgNameCount = sizeof(CSxMsgNames) / sizeof(CSxMsgNames[0]);
static_assert(CSxMsgNameCount == 193, "every traced window message has its name");

constexpr bool CSxMsgNamesAscending() {
    for (size_t i = 1; i < CSxMsgNameCount; i++)
        if (CSxMsgNames[i - 1].message >= CSxMsgNames[i].message) return false;
    return true;
}
static_assert(CSxMsgNamesAscending(), "message names are sorted for the binary search");

// These messages are skipped on the way in and on the way out alike, so the ">" and "<" lines
// still pair up.
bool CSxFrequentMessage(UINT message) {
    return message == 0x20 || message == 0x84 || message == 0xA0 || message == 0x200;
}

} // namespace

int CSTraceOpen() {
    CSxTraceState& t = CSxTrace();
    if (t.file) return 0;
    char path[200];
    int len = snprintf(path, sizeof(path), "%srt58.trc", CSConfigDir);
    // A cut-off path is refused rather than opened: with the 8 characters of the file name and the
    // NUL, the directory may have at most 191.
    if (len < 0 || static_cast<size_t>(len) >= sizeof(path)) return 99;
    t.file = fopen(path, "w");
    if (!t.file) return 99;
    // Set only after the file is open, so a failed open leaves tracing off.
    CSTraceOn = 1;
    return 0;
}

void CSTraceClose() {
    CSxTraceState& t = CSxTrace();
    CSxTraceAcquire(t);
    CSTraceOn = 0;
    if (t.file) fclose(t.file);
    t.file = nullptr;
    CSxTraceRelease(t);
}

int CSTraceLock(int depthChange, int prefix) {
    CSxTraceState& t = CSxTrace();
    CSxTraceAcquire(t);
    int slot = CSxTraceSlotOf(t, GetCurrentThreadId());
    // The depth changes before the prefix is written, so an exit line is indented like the entry
    // line it belongs to.
    t.slots[slot].depth += depthChange;
    if (prefix) CSxWritePrefix(t, t.slots[slot].depth);
    return slot;
}

void CSTraceUnlock() { CSxTraceRelease(CSxTrace()); }

// Asking also claims a slot for a thread that has none yet.
int CSTraceDepth() {
    CSxTraceState& t = CSxTrace();
    CSxTraceAcquire(t);
    int depth = t.slots[CSxTraceSlotOf(t, GetCurrentThreadId())].depth;
    CSxTraceRelease(t);
    return depth;
}

void CSTraceEntry(const char* name) {
    CSxTraceState& t = CSxTrace();
    if (!t.file) return;
    int slot = CSTraceLock(0, name != nullptr);
    if (name && t.file) {
        fprintf(t.file, "--> %s\n", name);
        fflush(t.file);
    }
    // Raised after the line is written, and also for a null name, because CSTraceExit lowers the
    // depth in both cases. From depth 0, the entry line gets one space, nested lines two, and the
    // exit line one again.
    t.slots[slot].depth++;
    CSTraceUnlock();
}

void CSTraceExit(const char* name, uint32_t result) {
    CSxTraceState& t = CSxTrace();
    if (!t.file) return;
    CSTraceLock(-1, name != nullptr);
    if (name && t.file) {
        fprintf(t.file, "<-- %s RC(0x%8.8X)\n", name, static_cast<unsigned>(result));
        fflush(t.file);
    }
    CSTraceUnlock();
}

void CSTrace(int prefix, const char* format, ...) {
    CSxTraceState& t = CSxTrace();
    if (!t.file) return;
    // With prefix 0 no lock is taken here; a caller building one line from several calls holds
    // CSTraceLock around them.
    if (prefix) CSTraceLock(0, 1);
    if (t.file) {
        va_list args;
        va_start(args, format);
        vfprintf(t.file, format, args);
        va_end(args);
        fflush(t.file);
    }
    if (prefix) CSTraceUnlock();
}

// Handles and message parameters are printed as their low 32 bits, 8 hex digits wide.
static unsigned CSxWord(uintptr_t value) { return static_cast<unsigned>(value); }

void CSTraceMsgIn(const char* procName, HWND window, UINT message, WPARAM wParam,
                  LPARAM lParam) {
    if (!CSTraceOn || CSxFrequentMessage(message)) return;
    const char* name = MsgName(message);
    // Both forms pad the message to 20 columns, so named and unnamed messages line up; an unnamed
    // one shows its number in hex.
    if (name)
        CSTrace(1, ">%s HWND(%8x) MSG(%20s) MP1(%8x) MP2(%8x)\n", procName,
                CSxWord(reinterpret_cast<uintptr_t>(window)), name, CSxWord(wParam),
                CSxWord(static_cast<uintptr_t>(lParam)));
    else
        CSTrace(1, ">%s HWND(%8x) MSG(%20x) MP1(%8x) MP2(%8x)\n", procName,
                CSxWord(reinterpret_cast<uintptr_t>(window)), message, CSxWord(wParam),
                CSxWord(static_cast<uintptr_t>(lParam)));
}

void CSTraceMsgOut(const char* procName, HWND window, UINT message, LRESULT result) {
    if (!CSTraceOn || CSxFrequentMessage(message)) return;
    const char* name = MsgName(message);
    if (name)
        CSTrace(1, "<%s HWND(%8x) MSG(%20s) RES(%8x)\n", procName,
                CSxWord(reinterpret_cast<uintptr_t>(window)), name,
                CSxWord(static_cast<uintptr_t>(result)));
    else
        CSTrace(1, "<%s HWND(%8x) MSG(%20x) RES(%8x)\n", procName,
                CSxWord(reinterpret_cast<uintptr_t>(window)), message,
                CSxWord(static_cast<uintptr_t>(result)));
}

const char* MsgName(UINT message) {
    size_t lo = 0, hi = CSxMsgNameCount;
    // Narrows to the first row whose number is not below message, in at most 8 steps for 193 rows.
    // A number above the last row ends with lo at the count, so the range test must come before
    // the row is read.
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (CSxMsgNames[mid].message < message)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < CSxMsgNameCount && CSxMsgNames[lo].message == message ? CSxMsgNames[lo].name
                                                                     : nullptr;
}

void cstrap(const char* sourceFile, const char* timeStamp, int line, int value) {
    const char* base = strrchr(sourceFile, '\\');
    const char* slash = strrchr(sourceFile, '/');
    // The later of the two separators wins, so "a\b/c.cpp" is recorded as "c.cpp"; a name with
    // neither is kept whole.
    if (slash && (!base || slash > base)) base = slash;
    base = base ? base + 1 : sourceFile;
    FILE* f = fopen(CSTrapFile, "w");
    if (!f) return;
    fprintf(f, "cstrap line %d file %s (%s) value %d\n", line, base, timeStamp, value);
    fclose(f);
}
