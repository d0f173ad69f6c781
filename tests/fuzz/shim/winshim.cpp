// The Win32 calls of the shim, on POSIX: recursive locks, a counting semaphore and an event,
// the last-error word, clocks and file calls work; threads, libraries, processes, sealing and
// windows are not available and answer as a failed or absent one does.
#include <windows.h>
#include <io.h>

#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// Carries out the Win32 calls with pthreads, stdio and POSIX file calls. Semaphores, mutexes and
// events share one counted object: creation returns it as a HANDLE, releasing or setting raises
// its count and wakes the waiters, a wait takes from the count, and CloseHandle frees it. Critical
// sections are separate recursive mutexes. Calls with nothing behind them return a fixed answer,
// and some of them leave a reason in this per-thread word for GetLastError.
thread_local DWORD ShimLastError = 0;

// A semaphore or an event behind a HANDLE.
struct ShimWaitable {
    // Guards count; a waiter gives it up while it sleeps on changed.
    pthread_mutex_t mutex;
    pthread_cond_t changed;
    // Zero makes waiters block. A semaphore holds its free permits here, a mutex 1 while it is
    // free, an event 1 while it is set.
    LONG count;
    LONG maximum; // 0: an event
    // Matters for events only: a manual one stays set after a wait, any other is cleared by the
    // first waiter it lets through.
    bool manual;
};

// The caller owns the result and gives it back through CloseHandle.
ShimWaitable* ShimNew(LONG count, LONG maximum, bool manual) {
    auto* w = new ShimWaitable;
    pthread_mutex_init(&w->mutex, nullptr);
    pthread_cond_init(&w->changed, nullptr);
    w->count = count;
    w->maximum = maximum;
    w->manual = manual;
    return w;
}

// Turns a relative wait into the absolute time pthread_cond_timedwait needs, on the realtime clock
// because the condition is made with default attributes. With 1500 ms at 10 s and 700000000 ns,
// the sum is 11 s and 1200000000 ns, carried to 12 s and 200000000 ns.
timespec ShimDeadline(DWORD ms) {
    timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    t.tv_sec += ms / 1000;
    t.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    // One carry is enough, since both parts added are below a full second; a larger tv_nsec would
    // make the timed wait fail as invalid.
    if (t.tv_nsec >= 1000000000L) {
        t.tv_sec++;
        t.tv_nsec -= 1000000000L;
    }
    return t;
}

void ShimTime(SYSTEMTIME* out, bool local) {
    time_t now = time(nullptr);
    tm parts;
    if (local)
        localtime_r(&now, &parts);
    else
        gmtime_r(&now, &parts);
    // The C library counts years from 1900 and months from 0, while SYSTEMTIME holds the full year
    // and months from 1.
    out->wYear = static_cast<WORD>(parts.tm_year + 1900);
    out->wMonth = static_cast<WORD>(parts.tm_mon + 1);
    out->wDayOfWeek = static_cast<WORD>(parts.tm_wday);
    out->wDay = static_cast<WORD>(parts.tm_mday);
    out->wHour = static_cast<WORD>(parts.tm_hour);
    out->wMinute = static_cast<WORD>(parts.tm_min);
    out->wSecond = static_cast<WORD>(parts.tm_sec);
    out->wMilliseconds = 0;
}

} // namespace

void InitializeCriticalSection(CRITICAL_SECTION* section) {
    auto* m = new pthread_mutex_t;
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // Lets the thread that holds the lock enter again; a default mutex could block on itself
    // there.
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(m, &attributes);
    pthread_mutexattr_destroy(&attributes);
    section->impl = m;
}
// No thread may hold or await the lock here. Clearing impl means a second delete finds null and
// frees nothing.
void DeleteCriticalSection(CRITICAL_SECTION* section) {
    auto* m = static_cast<pthread_mutex_t*>(section->impl);
    if (m) pthread_mutex_destroy(m);
    delete m;
    section->impl = nullptr;
}
void EnterCriticalSection(CRITICAL_SECTION* section) {
    pthread_mutex_lock(static_cast<pthread_mutex_t*>(section->impl));
}
// Also succeeds for the thread that already holds the lock; each success needs its own
// LeaveCriticalSection.
BOOL TryEnterCriticalSection(CRITICAL_SECTION* section) {
    return pthread_mutex_trylock(static_cast<pthread_mutex_t*>(section->impl)) == 0;
}
void LeaveCriticalSection(CRITICAL_SECTION* section) {
    pthread_mutex_unlock(static_cast<pthread_mutex_t*>(section->impl));
}

DWORD GetLastError() {
    return ShimLastError;
}
void SetLastError(DWORD error) {
    ShimLastError = error;
}
DWORD GetCurrentThreadId() {
    return static_cast<DWORD>(syscall(SYS_gettid));
}
DWORD GetCurrentProcessId() {
    return static_cast<DWORD>(getpid());
}
// A marker that points to no object; WaitForSingleObject tests for it before it uses the handle.
HANDLE GetCurrentThread() {
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));
}
void Sleep(DWORD ms) {
    usleep(static_cast<useconds_t>(ms) * 1000);
}
uint64_t GetTickCount64() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000 + static_cast<uint64_t>(t.tv_nsec / 1000000);
}
// Keeps the low 32 bits, so it wraps to 0 after about 49.7 days; unsigned subtraction still gives
// correct shorter intervals.
DWORD GetTickCount() {
    return static_cast<DWORD>(GetTickCount64());
}

// Takes handles from ShimNew only, and no thread may still be waiting on one, because its lock and
// condition are destroyed here.
BOOL CloseHandle(HANDLE handle) {
    auto* w = static_cast<ShimWaitable*>(handle);
    if (!w || handle == INVALID_HANDLE_VALUE) return FALSE;
    pthread_cond_destroy(&w->changed);
    pthread_mutex_destroy(&w->mutex);
    delete w;
    return TRUE;
}
HANDLE CreateThread(SECURITY_ATTRIBUTES*, size_t, LPTHREAD_START_ROUTINE, LPVOID, DWORD, DWORD*) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
}
// Made as a semaphore of one permit: an owned mutex starts with none, so a wait blocks until
// ReleaseMutex adds it. No owner is recorded.
HANDLE CreateMutexA(SECURITY_ATTRIBUTES*, BOOL owned, LPCSTR) {
    return ShimNew(owned ? 0 : 1, 1, false);
}
BOOL ReleaseMutex(HANDLE handle) {
    return ReleaseSemaphore(handle, 1, nullptr);
}
HANDLE CreateSemaphoreA(SECURITY_ATTRIBUTES*, LONG initial, LONG maximum, LPCSTR) {
    if (initial < 0 || maximum <= 0 || initial > maximum) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return ShimNew(initial, maximum, false);
}
BOOL ReleaseSemaphore(HANDLE handle, LONG count, LONG* previous) {
    auto* w = static_cast<ShimWaitable*>(handle);
    if (!w) return FALSE;
    pthread_mutex_lock(&w->mutex);
    // Subtracting from maximum avoids overflow in the sum. With maximum 5, four permits free and
    // count 2, 4 <= 3 is false and nothing is added. An event has maximum 0, so it is refused too.
    bool ok = count > 0 && w->count <= w->maximum - count;
    if (previous) *previous = w->count;
    if (ok) w->count += count;
    pthread_mutex_unlock(&w->mutex);
    // Wakes every waiter because several permits may have been added; those that find none left go
    // back to sleep.
    if (ok) pthread_cond_broadcast(&w->changed);
    return ok ? TRUE : FALSE;
}
HANDLE CreateEventA(SECURITY_ATTRIBUTES*, BOOL manual, BOOL initial, LPCSTR) {
    return ShimNew(initial ? 1 : 0, 0, manual != 0);
}
BOOL SetEvent(HANDLE handle) {
    auto* w = static_cast<ShimWaitable*>(handle);
    if (!w) return FALSE;
    pthread_mutex_lock(&w->mutex);
    // Set and not added to, so repeated calls before a wait count as one signal.
    w->count = 1;
    pthread_mutex_unlock(&w->mutex);
    pthread_cond_broadcast(&w->changed);
    return TRUE;
}
DWORD WaitForSingleObject(HANDLE handle, DWORD ms) {
    auto* w = static_cast<ShimWaitable*>(handle);
    // Waiting on the current thread sleeps for the given time and times out, as the thread is
    // still running; a null handle fails at once.
    if (!w || handle == GetCurrentThread()) {
        if (w) Sleep(ms == INFINITE ? 0 : ms);
        return w ? WAIT_TIMEOUT : WAIT_FAILED;
    }
    timespec deadline = ShimDeadline(ms);
    pthread_mutex_lock(&w->mutex);
    int rc = 0;
    // Wakeups can be spurious or lost to another waiter, so the count is tested again each time. A
    // timeout makes rc nonzero and ends the loop.
    while (w->count == 0 && rc == 0)
        rc = ms == INFINITE ? pthread_cond_wait(&w->changed, &w->mutex)
                            : pthread_cond_timedwait(&w->changed, &w->mutex, &deadline);
    DWORD result = WAIT_TIMEOUT;
    // The count decides and not rc, so a signal that arrives just as the time runs out still
    // succeeds.
    if (w->count > 0) {
        // Semaphores, mutexes and self-clearing events use up the signal; a manual event keeps it
        // for the other waiters.
        if (w->maximum > 0 || !w->manual) w->count--;
        result = WAIT_OBJECT_0;
    }
    pthread_mutex_unlock(&w->mutex);
    return result;
}

HMODULE LoadLibraryA(LPCSTR) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
}
BOOL FreeLibrary(HMODULE) {
    return FALSE;
}
FARPROC GetProcAddress(HMODULE, LPCSTR) {
    return nullptr;
}
HMODULE GetModuleHandleA(LPCSTR) {
    return nullptr;
}
DWORD GetModuleFileNameA(HMODULE, LPSTR name, DWORD size) {
    if (size) name[0] = '\0';
    return 0;
}
BOOL CreateProcessA(LPCSTR, LPSTR, SECURITY_ATTRIBUTES*, SECURITY_ATTRIBUTES*, BOOL, DWORD, LPVOID,
                    LPCSTR, STARTUPINFOA*, PROCESS_INFORMATION*) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
}
DWORD FormatMessageA(DWORD, LPCVOID, DWORD code, DWORD, LPSTR text, DWORD size, void*) {
    if (!text || size == 0) return 0;
    int n = snprintf(text, size, "system error %u", static_cast<unsigned>(code));
    // snprintf returns the untruncated length, so it is capped at what was stored: code 5 makes 14
    // characters, and with size 10 the answer is 9.
    return n < 0 ? 0
                 : static_cast<DWORD>(n < static_cast<int>(size) ? n : static_cast<int>(size) - 1);
}
DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR value, DWORD size) {
    const char* v = getenv(name);
    if (!v) {
        SetLastError(203);
        return 0;
    }
    size_t n = strlen(v);
    // An equal length does not fit either, as the terminator needs a byte: five characters with
    // size 5 return 6 and leave the buffer alone.
    if (n >= size) return static_cast<DWORD>(n + 1);
    memcpy(value, v, n + 1);
    return static_cast<DWORD>(n);
}
DWORD GetFileAttributesA(LPCSTR path) {
    struct stat s;
    if (stat(path, &s) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    return S_ISDIR(s.st_mode) ? 0x10 : 0x80;
}
BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags) {
    // rename replaces an existing target by itself, so the refusal has to come first.
    if (!(flags & MOVEFILE_REPLACE_EXISTING) && access(to, F_OK) == 0) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (rename(from, to) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}
BOOL DeleteFileA(LPCSTR path) {
    if (unlink(path) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}
BOOL CopyFileA(LPCSTR from, LPCSTR to, BOOL failIfExists) {
    if (failIfExists && access(to, F_OK) == 0) return FALSE;
    FILE* in = fopen(from, "rb");
    if (!in) return FALSE;
    FILE* out = fopen(to, "wb");
    if (!out) {
        fclose(in);
        return FALSE;
    }
    char buffer[4096];
    size_t n;
    bool ok = true;
    while ((n = fread(buffer, 1, sizeof(buffer), in)) > 0)
        ok = ok && fwrite(buffer, 1, n, out) == n;
    fclose(in);
    // fclose comes first so that it runs even after a failed write; its own result counts because
    // buffered bytes may be written only then. A failed copy leaves the partial target behind.
    ok = fclose(out) == 0 && ok;
    return ok ? TRUE : FALSE;
}
BOOL FlushFileBuffers(HANDLE) {
    return TRUE;
}
DWORD GetTimeZoneInformation(TIME_ZONE_INFORMATION* zone) {
    memset(zone, 0, sizeof(*zone));
    return TIME_ZONE_ID_UNKNOWN;
}
void GetLocalTime(SYSTEMTIME* out) {
    ShimTime(out, true);
}
BOOL SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION*, const SYSTEMTIME* in,
                                     SYSTEMTIME* out) {
    *out = *in;
    return TRUE;
}
BOOL TzSpecificLocalTimeToSystemTime(const TIME_ZONE_INFORMATION*, const SYSTEMTIME* in,
                                     SYSTEMTIME* out) {
    *out = *in;
    return TRUE;
}
void GetSystemTime(SYSTEMTIME* out) {
    ShimTime(out, false);
}
void GetSystemTimeAsFileTime(FILETIME* out) {
    // 100-nanosecond ticks since 1601.
    unsigned long long ticks = (static_cast<unsigned long long>(time(nullptr)) + 11644473600ull) *
                               10000000ull;
    // The 64-bit tick count is split into halves; since time gives whole seconds, calls within one
    // second get equal stamps.
    out->dwLowDateTime = static_cast<DWORD>(ticks);
    out->dwHighDateTime = static_cast<DWORD>(ticks >> 32);
}
BOOL GetUserNameA(LPSTR name, DWORD* size) {
    // The five bytes are the four letters and the terminator, and the size handed back counts
    // both.
    if (!size || *size < 5) return FALSE;
    memcpy(name, "fuzz", 5);
    *size = 5;
    return TRUE;
}
HLOCAL LocalFree(HLOCAL block) {
    free(block);
    return nullptr;
}
BOOL CryptProtectData(DATA_BLOB*, const wchar_t*, DATA_BLOB*, void*, void*, DWORD, DATA_BLOB*) {
    return FALSE;
}
BOOL CryptUnprotectData(DATA_BLOB*, wchar_t**, DATA_BLOB*, void*, void*, DWORD, DATA_BLOB*) {
    return FALSE;
}

BOOL PostMessageA(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}
LRESULT SendMessageA(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}
BOOL IsWindow(HWND) {
    return FALSE;
}
BOOL DestroyWindow(HWND) {
    return FALSE;
}
BOOL RedrawWindow(HWND, const RECT*, void*, UINT) {
    return FALSE;
}
BOOL InvalidateRect(HWND, const RECT*, BOOL) {
    return FALSE;
}
// The mask drops icon and default-button bits: MB_YESNO | MB_ICONQUESTION is 0x24, which leaves 4
// and answers IDYES.
int MessageBoxA(HWND, LPCSTR, LPCSTR, UINT type) {
    // The reader's problem box is read and closed; a question is answered yes, so that a file
    // read with problems is still written.
    return (type & 0xF) == MB_YESNO ? IDYES : IDOK;
}
HICON LoadIconA(HINSTANCE, LPCSTR) {
    return nullptr;
}
// Describes one 1280 by 1024 screen with its origin at 0, matching the work area from
// SystemParametersInfoA.
int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN:
    case SM_CXVIRTUALSCREEN:
        return 1280;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN:
        return 1024;
    case SM_CMONITORS:
        return 1;
    default:
        return 0;
    }
}
int GetWindowTextA(HWND, LPSTR text, int size) {
    if (size > 0) text[0] = '\0';
    return 0;
}
int GetWindowTextLengthA(HWND) {
    return 0;
}
BOOL SetWindowTextA(HWND, LPCSTR) {
    return FALSE;
}
BOOL PeekMessageA(MSG*, HWND, UINT, UINT, UINT) {
    return FALSE;
}
// Takes the larger left and top and the smaller right and bottom: {0,0,10,10} and {5,5,20,8} give
// {5,5,10,8}. Rectangles that only touch count as disjoint and give zeros. Each field is computed
// from the same field of both inputs, so out may be one of them.
BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b) {
    out->left = a->left > b->left ? a->left : b->left;
    out->top = a->top > b->top ? a->top : b->top;
    out->right = a->right < b->right ? a->right : b->right;
    out->bottom = a->bottom < b->bottom ? a->bottom : b->bottom;
    if (out->left >= out->right || out->top >= out->bottom) {
        *out = {0, 0, 0, 0};
        return FALSE;
    }
    return TRUE;
}
LONG_PTR GetWindowLongPtrA(HWND, int) {
    return 0;
}
LONG_PTR SetWindowLongPtrA(HWND, int, LONG_PTR) {
    return 0;
}

BOOL SystemParametersInfoA(UINT action, UINT, void* value, UINT) {
    if (action != SPI_GETWORKAREA || !value) return FALSE;
    *static_cast<RECT*>(value) = {0, 0, 1280, 1024};
    return TRUE;
}
// Fills in zeros even though it fails, so a caller that ignores the result reads no uninitialized
// values.
BOOL GetWindowRect(HWND, RECT* rect) {
    *rect = {0, 0, 0, 0};
    return FALSE;
}
BOOL MoveWindow(HWND, int, int, int, int, BOOL) {
    return FALSE;
}
BOOL GetCursorPos(POINT* point) {
    *point = {0, 0};
    return TRUE;
}
BOOL SetWindowPos(HWND, HWND, int, int, int, int, UINT) {
    return FALSE;
}
BOOL EnumWindows(WNDENUMPROC, LPARAM) {
    return TRUE; // no windows
}
DWORD GetWindowThreadProcessId(HWND, DWORD* process) {
    if (process) *process = 0;
    return 0;
}
BOOL IsWindowVisible(HWND) {
    return FALSE;
}
HWND GetForegroundWindow() {
    return nullptr;
}
BOOL ShowWindow(HWND, int) {
    return FALSE;
}
BOOL SetPropA(HWND, LPCSTR, HANDLE) {
    return FALSE;
}
HANDLE GetPropA(HWND, LPCSTR) {
    return nullptr;
}
HANDLE RemovePropA(HWND, LPCSTR) {
    return nullptr;
}
LPSTR CharUpperA(LPSTR text) {
    // A value this small is a single character or a number passed in place of an address, so it is
    // returned unread.
    if (reinterpret_cast<uintptr_t>(text) <= 0xFFFF) return text;
    for (char* p = text; *p; p++)
        if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
    return text;
}

int _fileno(FILE* stream) {
    return fileno(stream);
}
// The descriptor itself serves as the handle. It points to no ShimWaitable, so it must not be
// passed to CloseHandle or WaitForSingleObject.
intptr_t _get_osfhandle(int fd) {
    return fd;
}
int _commit(int fd) {
    return fsync(fd);
}
// Sees the kernel's offset only; bytes still in a stdio buffer are not counted until the stream is
// flushed.
int64_t _telli64(int fd) {
    return lseek(fd, 0, SEEK_CUR);
}
// Cuts the file or extends it with zero bytes, and leaves the file offset where it was.
int _chsize_s(int fd, int64_t size) {
    return ftruncate(fd, size);
}
int _fseeki64(FILE* stream, int64_t offset, int origin) {
    return fseeko(stream, offset, origin);
}
