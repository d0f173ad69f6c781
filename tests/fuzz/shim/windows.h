// The Win32 types and calls that TARVO's parsers of outside input use, for their native fuzz
// build: kernel services work (locks, atomics, threads' ids, a counting semaphore, files);
// window calls find no window and do nothing. Only the fuzz targets include this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Lets Win32 code compile natively by giving it the type widths, structures, constants and
// prototypes it expects. The interlocked calls, the zeroing and the caseless compares are done
// inline here; the other functions are only declared and get their bodies from winshim.cpp.
// Waitable objects travel as an untyped HANDLE, while window and drawing handles are distinct
// pointer types. A critical section must be initialized before it is entered and deleted only
// after its last use.
typedef unsigned char BYTE;
typedef uint16_t WORD;
// DWORD, LONG and ULONG are fixed at 32 bits as on Windows; a native long has 64 on 64-bit Linux,
// which would change wrap-around and structure layouts.
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int BOOL;
typedef char CHAR;
typedef unsigned int UINT;
typedef int INT;
typedef int16_t SHORT;
typedef uint16_t USHORT;
// The _PTR types, and the message parameters built on them, are as wide as a pointer, so an
// address cast through them keeps all its bits.
typedef intptr_t INT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t UINT_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t DWORD_PTR;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef DWORD* LPDWORD;
typedef BYTE* LPBYTE;
typedef LONG HRESULT;
typedef DWORD COLORREF;
typedef void* HANDLE;

// Each use names a pointer to a struct that is never defined, so passing one kind of handle where
// another is expected fails to compile.
#define TARVO_SHIM_HANDLE(name) typedef struct name##__* name
TARVO_SHIM_HANDLE(HWND);
TARVO_SHIM_HANDLE(HINSTANCE);
TARVO_SHIM_HANDLE(HICON);
TARVO_SHIM_HANDLE(HMENU);
TARVO_SHIM_HANDLE(HDC);
TARVO_SHIM_HANDLE(HFONT);
TARVO_SHIM_HANDLE(HBRUSH);
TARVO_SHIM_HANDLE(HPEN);
TARVO_SHIM_HANDLE(HBITMAP);
// The macro already makes this name a pointer type; HGDIOBJ below is a plain alias of it.
TARVO_SHIM_HANDLE(HGDIOBJ__);
TARVO_SHIM_HANDLE(HCURSOR);
TARVO_SHIM_HANDLE(HMONITOR);
TARVO_SHIM_HANDLE(HACCEL);
TARVO_SHIM_HANDLE(HIMAGELIST);
TARVO_SHIM_HANDLE(HTREEITEM);
#undef TARVO_SHIM_HANDLE
typedef HINSTANCE HMODULE;
typedef HGDIOBJ__ HGDIOBJ;
typedef void* HLOCAL;
// Declared without parameters, so a caller has to cast it to the real signature before calling.
typedef intptr_t (*FARPROC)();

#define WINAPI
#define CALLBACK
#define APIENTRY
#define TRUE                          1
#define FALSE                         0
#define MAX_PATH                      260
#define INFINITE                      0xFFFFFFFFu
#define WAIT_OBJECT_0                 0u
#define WAIT_ABANDONED                0x80u
#define WAIT_TIMEOUT                  258u
#define WAIT_FAILED                   0xFFFFFFFFu
// All bits set, hence different from null: a test for null alone does not catch it.
#define INVALID_HANDLE_VALUE          (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))
#define INVALID_FILE_ATTRIBUTES       0xFFFFFFFFu
#define ERROR_SUCCESS                 0L
#define ERROR_FILE_NOT_FOUND          2L
#define ERROR_NOT_ENOUGH_MEMORY       8L
#define ERROR_INVALID_PARAMETER       87L
#define ERROR_FILE_EXISTS             80L
#define ERROR_ALREADY_EXISTS          183L
#define ERROR_FILENAME_EXCED_RANGE    206L
#define ERROR_WRITE_FAULT             29L
#define MOVEFILE_REPLACE_EXISTING     0x1
#define MOVEFILE_WRITE_THROUGH        0x8
#define FORMAT_MESSAGE_FROM_SYSTEM    0x1000
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x200
// Carries a 16-bit number in a pointer: 101 becomes address 0x65, which must not be dereferenced.
// CharUpperA recognises such values by their being at most 0xFFFF.
#define MAKEINTRESOURCEA(i)           (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define LOWORD(l)                     (static_cast<WORD>(static_cast<DWORD_PTR>(l) & 0xFFFF))
// For 0x12345678 this gives 0x1234 and LOWORD gives 0x5678; bits above the low 32 are dropped.
#define HIWORD(l)                     (static_cast<WORD>((static_cast<DWORD_PTR>(l) >> 16) & 0xFFFF))
// Red sits in the lowest byte: RGB(1, 2, 3) is 0x030201. The three getters below undo this by
// shifting and cutting to a byte.
#define RGB(r, g, b)                                                                               \
    (static_cast<COLORREF>((BYTE)(r) | ((WORD)(BYTE)(g) << 8) | ((DWORD)(BYTE)(b) << 16)))
#define GetRValue(c) (static_cast<BYTE>(c))
#define GetGValue(c) (static_cast<BYTE>((c) >> 8))
#define GetBValue(c) (static_cast<BYTE>((c) >> 16))

struct RECT {
    LONG left, top, right, bottom;
};
typedef RECT* LPRECT;
struct POINT {
    LONG x, y;
};
struct SIZE {
    LONG cx, cy;
};
struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
struct SYSTEMTIME {
    WORD wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
};
struct FILETIME {
    DWORD dwLowDateTime, dwHighDateTime;
};
// Joins the two halves of a FILETIME into one 64-bit number. LowPart comes first, so the overlay
// fits little-endian machines only.
union ULARGE_INTEGER {
    struct {
        DWORD LowPart, HighPart;
    };
    unsigned long long QuadPart;
};
// wchar_t has four bytes on Linux instead of two, so this structure is larger than the Windows one
// and its raw bytes cannot be exchanged with it.
struct TIME_ZONE_INFORMATION {
    LONG Bias;
    wchar_t StandardName[32];
    SYSTEMTIME StandardDate;
    LONG StandardBias;
    wchar_t DaylightName[32];
    SYSTEMTIME DaylightDate;
    LONG DaylightBias;
};
#define TIME_ZONE_ID_UNKNOWN  0
#define TIME_ZONE_ID_STANDARD 1
#define TIME_ZONE_ID_DAYLIGHT 2
#define TIME_ZONE_ID_INVALID  0xFFFFFFFFu

struct DATA_BLOB {
    DWORD cbData;
    BYTE* pbData;
};

// A recursive lock as the Win32 critical section is.
struct CRITICAL_SECTION {
    // A heap-allocated pthread mutex, owned by this structure from initialization to deletion. A
    // copied structure would share the same mutex.
    void* impl;
};
void InitializeCriticalSection(CRITICAL_SECTION* section);
void DeleteCriticalSection(CRITICAL_SECTION* section);
void EnterCriticalSection(CRITICAL_SECTION* section);
BOOL TryEnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);

// Increment and decrement return the new value, so a reference count that drops to zero is seen as
// 0 by exactly the thread that took the last one.
inline LONG InterlockedIncrement(volatile LONG* p) {
    return __atomic_add_fetch(p, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedDecrement(volatile LONG* p) {
    return __atomic_sub_fetch(p, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchange(volatile LONG* p, LONG v) {
    return __atomic_exchange_n(p, v, __ATOMIC_SEQ_CST);
}
// Returns the value from before the addition, unlike InterlockedIncrement: adding 3 to 5 stores 8
// and returns 5.
inline LONG InterlockedExchangeAdd(volatile LONG* p, LONG v) {
    return __atomic_fetch_add(p, v, __ATOMIC_SEQ_CST);
}
// Returns what *p held before, whether or not it was replaced. With *p at 5, exchange 9 and
// comparand 5, *p becomes 9 and 5 is returned. With *p at 7 the builtin stores nothing, writes 7
// into the local comparand, and that 7 is returned; the caller detects failure by comparing it
// with its own comparand.
inline LONG InterlockedCompareExchange(volatile LONG* p, LONG exchange, LONG comparand) {
    __atomic_compare_exchange_n(p, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}
// Like InterlockedAnd, returns the old bits, so a caller can tell whether the flag was already
// set.
inline LONG InterlockedOr(volatile LONG* p, LONG v) {
    return __atomic_fetch_or(p, v, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedAnd(volatile LONG* p, LONG v) {
    return __atomic_fetch_and(p, v, __ATOMIC_SEQ_CST);
}

typedef DWORD (*LPTHREAD_START_ROUTINE)(LPVOID);
struct SECURITY_ATTRIBUTES;
struct STARTUPINFOA {
    DWORD cb;
    DWORD dwFlags;
    WORD wShowWindow;
};
struct PROCESS_INFORMATION {
    HANDLE hProcess, hThread;
    DWORD dwProcessId, dwThreadId;
};
#define STARTF_USESHOWWINDOW 0x1
#define SW_HIDE              0
#define SW_SHOW              5
#define CREATE_NO_WINDOW     0x08000000

// Kept per thread. Successful calls do not reset it, so it means something only right after a call
// that failed and sets it.
DWORD GetLastError();
void SetLastError(DWORD error);
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();
HANDLE GetCurrentThread();
void Sleep(DWORD ms);
DWORD GetTickCount();
uint64_t GetTickCount64();
BOOL CloseHandle(HANDLE handle);
HANDLE CreateThread(SECURITY_ATTRIBUTES*, size_t, LPTHREAD_START_ROUTINE, LPVOID, DWORD, DWORD*);
HANDLE CreateMutexA(SECURITY_ATTRIBUTES*, BOOL, LPCSTR);
BOOL ReleaseMutex(HANDLE);
HANDLE CreateSemaphoreA(SECURITY_ATTRIBUTES*, LONG initial, LONG maximum, LPCSTR);
BOOL ReleaseSemaphore(HANDLE semaphore, LONG count, LONG* previous);
HANDLE CreateEventA(SECURITY_ATTRIBUTES*, BOOL manual, BOOL initial, LPCSTR);
BOOL SetEvent(HANDLE);
// Answers WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED; WAIT_ABANDONED does not occur, because no
// mutex records its owner.
DWORD WaitForSingleObject(HANDLE handle, DWORD ms);
HMODULE LoadLibraryA(LPCSTR);
BOOL FreeLibrary(HMODULE);
FARPROC GetProcAddress(HMODULE, LPCSTR);
HMODULE GetModuleHandleA(LPCSTR);
DWORD GetModuleFileNameA(HMODULE, LPSTR, DWORD);
BOOL CreateProcessA(LPCSTR, LPSTR, SECURITY_ATTRIBUTES*, SECURITY_ATTRIBUTES*, BOOL, DWORD, LPVOID,
                    LPCSTR, STARTUPINFOA*, PROCESS_INFORMATION*);
DWORD FormatMessageA(DWORD, LPCVOID, DWORD, DWORD, LPSTR, DWORD, void*);
// Returns the length without the terminator when the value fits, the size needed with it when it
// does not, and 0 when the variable is unset.
DWORD GetEnvironmentVariableA(LPCSTR, LPSTR, DWORD);
DWORD GetFileAttributesA(LPCSTR);
BOOL MoveFileExA(LPCSTR, LPCSTR, DWORD);
BOOL DeleteFileA(LPCSTR);
BOOL CopyFileA(LPCSTR, LPCSTR, BOOL);
BOOL FlushFileBuffers(HANDLE);
DWORD GetTimeZoneInformation(TIME_ZONE_INFORMATION*);
void GetLocalTime(SYSTEMTIME*);
// The zone is UTC: local and universal times are the same.
BOOL SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION*, const SYSTEMTIME*, SYSTEMTIME*);
BOOL TzSpecificLocalTimeToSystemTime(const TIME_ZONE_INFORMATION*, const SYSTEMTIME*, SYSTEMTIME*);
void GetSystemTime(SYSTEMTIME*);
void GetSystemTimeAsFileTime(FILETIME*);
BOOL GetUserNameA(LPSTR, DWORD*);
HLOCAL LocalFree(HLOCAL);
// Writes through a volatile pointer so that the compiler cannot drop the stores, as it may with a
// memset on memory that is not read again.
inline void SecureZeroMemory(void* p, size_t n) {
    volatile char* c = static_cast<volatile char*>(p);
    while (n--)
        *c++ = 0;
}
#define ZeroMemory(p, n) memset((p), 0, (n))
#include <strings.h>
// Zero means equal, as with strcmp; at most n characters are compared.
inline int _strnicmp(const char* a, const char* b, size_t n) {
    return strncasecmp(a, b, n);
}
inline int _stricmp(const char* a, const char* b) {
    return strcasecmp(a, b);
}

// Data protection: nothing can be sealed here, so a sealed value reads as absent.
BOOL CryptProtectData(DATA_BLOB*, const wchar_t*, DATA_BLOB*, void*, void*, DWORD, DATA_BLOB*);
// Fails without touching the output blob, so callers must test the result before they read or free
// it.
BOOL CryptUnprotectData(DATA_BLOB*, wchar_t**, DATA_BLOB*, void*, void*, DWORD, DATA_BLOB*);
#define CRYPTPROTECT_UI_FORBIDDEN 0x1

// Windows: there are none, so every call answers as for a window that does not exist.
typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
#define WM_USER            0x0400
#define WM_CLOSE           0x0010
#define WM_SETICON         0x0080
#define WM_SETFONT         0x0030
#define WM_COMMAND         0x0111
#define ICON_BIG           1
#define ICON_SMALL         0
#define MB_OK              0x0
// The low four bits of a message box type choose the buttons and the higher ones the icon and
// behaviour; MessageBoxA looks at the low four only.
#define MB_OKCANCEL        0x1
#define MB_YESNO           0x4
#define MB_ICONWARNING     0x30
#define MB_ICONERROR       0x10
#define MB_ICONSTOP        0x10
#define MB_ICONQUESTION    0x20
#define MB_DEFBUTTON2      0x100
#define MB_ICONINFORMATION 0x40
#define MB_ICONEXCLAMATION 0x30
#define MB_TASKMODAL       0x2000
#define MB_SETFOREGROUND   0x10000
#define IDOK               1
#define IDCANCEL           2
#define IDYES              6
#define IDNO               7
#define RDW_INVALIDATE     0x1
#define RDW_ERASE          0x4
#define RDW_ALLCHILDREN    0x80
#define RDW_UPDATENOW      0x100
#define SM_CXSCREEN        0
#define SM_CYSCREEN        1
#define SM_XVIRTUALSCREEN  76
#define SM_YVIRTUALSCREEN  77
#define SM_CXVIRTUALSCREEN 78
#define SM_CYVIRTUALSCREEN 79
#define SM_CMONITORS       80
#define SM_CYCAPTION       4
#define SM_CYSIZEFRAME     33
#define GWLP_USERDATA      (-21)
// A marker value and not a real window, so it must not be dereferenced.
#define HWND_MESSAGE       (reinterpret_cast<HWND>(static_cast<intptr_t>(-3)))

BOOL PostMessageA(HWND, UINT, WPARAM, LPARAM);
LRESULT SendMessageA(HWND, UINT, WPARAM, LPARAM);
BOOL IsWindow(HWND);
BOOL DestroyWindow(HWND);
BOOL RedrawWindow(HWND, const RECT*, void*, UINT);
BOOL InvalidateRect(HWND, const RECT*, BOOL);
int MessageBoxA(HWND, LPCSTR, LPCSTR, UINT);
HICON LoadIconA(HINSTANCE, LPCSTR);
int GetSystemMetrics(int);
int GetWindowTextA(HWND, LPSTR, int);
int GetWindowTextLengthA(HWND);
BOOL SetWindowTextA(HWND, LPCSTR);
BOOL PeekMessageA(MSG*, HWND, UINT, UINT, UINT);
BOOL IntersectRect(RECT*, const RECT*, const RECT*);
LONG_PTR GetWindowLongPtrA(HWND, int);
LONG_PTR SetWindowLongPtrA(HWND, int, LONG_PTR);
#define PM_REMOVE       0x1
// The single action SystemParametersInfoA answers; other actions return FALSE and leave the output
// as it was.
#define SPI_GETWORKAREA 0x30
#define SWP_NOSIZE      0x1
#define SWP_NOMOVE      0x2
#define SWP_NOZORDER    0x4
#define SWP_NOACTIVATE  0x10
#define SWP_SHOWWINDOW  0x40
BOOL SystemParametersInfoA(UINT, UINT, void*, UINT);
BOOL GetWindowRect(HWND, RECT*);
BOOL MoveWindow(HWND, int, int, int, int, BOOL);
BOOL GetCursorPos(POINT*);
BOOL SetWindowPos(HWND, HWND, int, int, int, int, UINT);
typedef BOOL (*WNDENUMPROC)(HWND, LPARAM);
// Reports success without calling the callback, so whatever the callback would collect stays at
// its initial value.
BOOL EnumWindows(WNDENUMPROC, LPARAM);
DWORD GetWindowThreadProcessId(HWND, DWORD*);
BOOL IsWindowVisible(HWND);
HWND GetForegroundWindow();
BOOL ShowWindow(HWND, int);
BOOL SetPropA(HWND, LPCSTR, HANDLE);
HANDLE GetPropA(HWND, LPCSTR);
HANDLE RemovePropA(HWND, LPCSTR);
LPSTR CharUpperA(LPSTR);
