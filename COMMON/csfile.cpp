// Small file helpers, and the safe replacement of a file.
#include "csfile.h"
#include "csmem.h"

#include <io.h>

#include <string>

// The size comes from seeking to the end, so the stream must be seekable. An empty file is no
// failure: it gives a one-byte block holding NUL and a length of 0.
char* CSReadFile(FILE* file, size_t* length) {
    if (!file || !length) return nullptr;
    if (fseek(file, 0, SEEK_END) != 0) return nullptr;
    long size = ftell(file);
    if (size < 0 || fseek(file, 0, SEEK_SET) != 0) return nullptr;
    auto* block = static_cast<char*>(CSGetMem(static_cast<size_t>(size) + 1));
    if (!block) return nullptr;
    // A stream opened in text mode can deliver fewer bytes than the file's size, so the terminator
    // and the length follow the count actually read.
    size_t got = fread(block, 1, static_cast<size_t>(size), file);
    block[got] = '\0';
    *length = got;
    return block;
}

BOOL(WINAPI* CSCopyFileStep)(LPCSTR from, LPCSTR to, BOOL failIfExists) = CopyFileA;
BOOL(WINAPI* CSMoveFileStep)(LPCSTR from, LPCSTR to, DWORD flags) = MoveFileExA;
BOOL(WINAPI* CSFlushFileStep)(HANDLE file) = FlushFileBuffers;

namespace {

// Never returns 0, which callers would take for success: a runtime failure that set no system
// error is reported as ERROR_WRITE_FAULT.
DWORD CsfError() {
    DWORD error = GetLastError();
    return error ? error : ERROR_WRITE_FAULT;
}

// What the system holds of an open stream's file, to the disk.
DWORD CsfSync(FILE* file) {
    HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    if (h == INVALID_HANDLE_VALUE || !CSFlushFileStep(h)) return CsfError();
    return 0;
}

} // namespace

DWORD CSCloseDurable(FILE* file) {
    if (!file) return ERROR_WRITE_FAULT;
    // Clears an error left by earlier calls, so that CsfError cannot report it as the cause of a
    // failure here.
    SetLastError(0);
    DWORD error = 0;
    // ferror also catches a write that failed before this call, even when the flush itself
    // succeeds. The runtime's buffer must reach the system before CsfSync can push it to the disk.
    if (fflush(file) != 0 || ferror(file)) error = CsfError();
    if (!error) error = CsfSync(file);
    if (fclose(file) != 0 && !error) error = CsfError();
    return error;
}

DWORD CSFlushToDisk(const char* path) {
    // Opened for update, so that the system lets its buffers be flushed; nothing is written.
    FILE* file = fopen(path, "r+b");
    if (!file) return CsfError();
    return CSCloseDurable(file);
}

DWORD CSCopyDurable(const char* from, const char* to, bool replace) {
    // The temporary name lies in the directory of the final one, so the last step is a rename and
    // not a second copy.
    std::string temporary = std::string(to) + "_tmp";
    SetLastError(0);
    DWORD error = 0;
    if (!CSCopyFileStep(from, temporary.c_str(), FALSE)) error = CsfError();
    if (!error) error = CSFlushToDisk(temporary.c_str());
    if (!error &&
        !CSMoveFileStep(temporary.c_str(), to,
                        (replace ? MOVEFILE_REPLACE_EXISTING : 0) | MOVEFILE_WRITE_THROUGH))
        error = CsfError();
    if (error) DeleteFileA(temporary.c_str());
    return error;
}

DWORD CSReplaceFile(const char* fresh, const char* target, const char* keep, bool replaceKept,
                    const char** failed) {
    // Without an existing target there is nothing to keep, and fresh simply takes the name.
    if (keep && GetFileAttributesA(target) != INVALID_FILE_ATTRIBUTES) {
        if (DWORD error = CSCopyDurable(target, keep, replaceKept)) {
            *failed = keep;
            return error;
        }
    }
    SetLastError(0);
    if (!CSMoveFileStep(fresh, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        *failed = target;
        return CsfError();
    }
    return 0;
}
