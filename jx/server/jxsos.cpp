// Operating-system services of the server: POSIX for Linux, Win32 for the Windows build.
#ifdef _WIN32
#define _CRT_RAND_S // rand_s: the system's cryptographic generator
#endif
#include "jxsos.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#include <direct.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifndef _WIN32
// The directory to flush after a rename: "/a/b" gives "/a", "/a" gives "/", and a bare "a" gives
// ".", so the result can be opened as it stands.
std::string JXSParentOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Repeats a system call that may do part of the work (or be interrupted) until all is done.
template <class F> int JXSWhole(uint8_t* p, size_t size, F call) {
    while (size > 0) {
        ssize_t n = call(p, size);
        if (n < 0) {
            // An interrupted call moved nothing, so it is repeated with the same pointer and size.
            if (errno == EINTR) continue;
            return errno;
        }
        // A short result is normal: if 4 of 10 bytes are done, the next round asks for the other
        // 6, starting 4 bytes further on.
        p += n;
        size -= size_t(n);
    }
    return 0;
}

// The const_cast just fits the data to the signature JXSWhole shares with getrandom; write does
// not change the buffer.
int JXSWriteAll(int fd, const void* data, size_t size) {
    return JXSWhole(static_cast<uint8_t*>(const_cast<void*>(data)), size,
                    [fd](uint8_t* p, size_t n) { return write(fd, p, n); });
}
#endif

// Closes a file handle or descriptor kept as an integer, and marks it closed.
void JXSCloseOsHandle(intptr_t* handle) {
    // -1 is the closed state, so closing again, or destroying an object after an explicit close,
    // does nothing. 0 would not do, since it is a valid POSIX descriptor.
    if (*handle == -1) return;
#ifdef _WIN32
    CloseHandle(HANDLE(*handle));
#else
    close(int(*handle));
#endif
    *handle = -1;
}

} // namespace

// Closing the handle is what gives up the lock; there is no separate unlock call.
void JXSFileLock::Unlock() {
    JXSCloseOsHandle(&handle_);
}
void JXSAppendFile::Close() {
    JXSCloseOsHandle(&handle_);
}

int JXSMakeDirs(const std::string& path) {
    if (path.empty()) return EINVAL;
    std::string partial;
    for (size_t i = 0; i <= path.size(); ++i) {
        // A separator ends one prefix and the end of the string ends the last: "/a/b" makes "/a",
        // then "/a/b". Without i > 0 a leading slash would ask for a directory with an empty name.
        if (i == path.size() || ((path[i] == '/' || path[i] == '\\') && i > 0)) {
            partial = path.substr(0, i);
#ifdef _WIN32
            if (_mkdir(partial.c_str()) != 0 && errno != EEXIST) return errno;
#else
            if (mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return errno;
#endif
        }
    }
    return 0;
}

// Directories count too, and a stat that fails for any reason gives false.
bool JXSFileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

int JXSReadFile(const std::string& path, std::vector<uint8_t>* data) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return errno == ENOENT ? ENOENT : (errno ? errno : EIO);
    // Cleared after the open has succeeded, so a missing file leaves the caller's vector as it
    // was.
    data->clear();
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        data->insert(data->end(), buffer, buffer + n);
    // fread returns 0 both at the end of the file and on an error; ferror tells the two apart.
    int err = std::ferror(f) ? EIO : 0;
    std::fclose(f);
    return err;
}

int JXSRemoveFile(const std::string& path) {
    if (std::remove(path.c_str()) != 0 && errno != ENOENT) return errno;
    return 0;
}

#ifdef _WIN32
void JXSSyncDirectory(const std::string&) {}

int JXSWriteFileSafely(const std::string& path, const void* data, size_t size, bool) {
    std::string tmp = path + ".tmp";
    HANDLE h = CreateFileA(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return EIO;
    DWORD written = 0;
    BOOL ok = size == 0 || WriteFile(h, data, DWORD(size), &written, nullptr);
    // The data must be on disk before the move below makes it visible under the final name.
    ok = ok && written == size && FlushFileBuffers(h);
    CloseHandle(h);
    if (!ok || !MoveFileExA(tmp.c_str(), path.c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileA(tmp.c_str());
        return EIO;
    }
    return 0;
}

int JXSFileLock::Lock(const std::string& path, bool wait) {
    Unlock();
    // Sharing read and write lets another process open the file too, so that LockFileEx decides
    // who wins and not the open.
    HANDLE h =
        CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return EIO;
    OVERLAPPED ov{};
    DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
    if (!LockFileEx(h, flags, 0, 1, 0, &ov)) {
        CloseHandle(h);
        return EWOULDBLOCK;
    }
    handle_ = intptr_t(h);
    return 0;
}

int JXSAppendFile::Open(const std::string& path) {
    Close();
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return EIO;
    LARGE_INTEGER size{};
    GetFileSizeEx(h, &size);
    LARGE_INTEGER zero{};
    // Append writes at the file pointer, so it has to start behind the existing data.
    SetFilePointerEx(h, zero, nullptr, FILE_END);
    handle_ = intptr_t(h);
    size_ = uint64_t(size.QuadPart);
    return 0;
}

int JXSAppendFile::Append(const void* data, size_t size) {
    DWORD written = 0;
    if (!WriteFile(HANDLE(handle_), data, DWORD(size), &written, nullptr) || written != size)
        return EIO;
    size_ += size;
    return 0;
}

int JXSAppendFile::Sync() {
    return FlushFileBuffers(HANDLE(handle_)) ? 0 : EIO;
}

int JXSAppendFile::Truncate(uint64_t size) {
    LARGE_INTEGER at;
    at.QuadPart = LONGLONG(size);
    // SetEndOfFile cuts at the file pointer, so the pointer moves first. That also leaves it where
    // the next Append must write.
    if (!SetFilePointerEx(HANDLE(handle_), at, nullptr, FILE_BEGIN) ||
        !SetEndOfFile(HANDLE(handle_)))
        return EIO;
    size_ = size;
    return 0;
}

int JXSRandomBytes(void* out, size_t size) {
    uint8_t* p = static_cast<uint8_t*>(out);
    for (size_t i = 0; i < size; ++i) {
        unsigned int v;
        if (rand_s(&v) != 0) return EIO;
        p[i] = uint8_t(v);
    }
    return 0;
}

int JXSCurrentPid() {
    return int(GetCurrentProcessId());
}

bool JXSProcessAlive(int pid) {
    HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, DWORD(pid));
    if (!h) return false;
    // A process handle becomes signalled when the process ends, so a zero wait that times out
    // means it is still running.
    bool alive = WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
    CloseHandle(h);
    return alive;
}

std::string JXSCurrentUser() {
    char name[256];
    DWORD n = sizeof name;
    // On return n counts the terminating null: "bob" gives n = 4, and 3 characters are kept.
    if (GetUserNameA(name, &n) && n > 1) return std::string(name, n - 1);
    return "unknown";
}

std::string JXSHomeDirectory() {
    const char* home = std::getenv("USERPROFILE");
    return home ? home : "C:\\";
}

#else

void JXSSyncDirectory(const std::string& dir) {
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

int JXSWriteFileSafely(const std::string& path, const void* data, size_t size, bool mode0600) {
    std::string tmp = path + ".tmp";
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode0600 ? 0600 : 0644);
    if (fd < 0) return errno;
    // The first error is kept and stops the later steps, but close still runs. fsync has to come
    // before rename, or a crash could leave the final name on incomplete data.
    int err = JXSWriteAll(fd, data, size);
    if (!err && fsync(fd) != 0) err = errno;
    if (close(fd) != 0 && !err) err = errno;
    if (!err && rename(tmp.c_str(), path.c_str()) != 0) err = errno;
    if (err) {
        unlink(tmp.c_str());
        return err;
    }
    JXSSyncDirectory(JXSParentOf(path));
    return 0;
}

int JXSFileLock::Lock(const std::string& path, bool wait) {
    Unlock();
    // flock belongs to the open file description, so a program started with an inherited
    // descriptor would keep the lock held; O_CLOEXEC prevents that.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    for (;;) {
        if (flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) == 0) break;
        if (errno == EINTR) continue;
        int err = errno;
        close(fd);
        return err == EWOULDBLOCK ? EWOULDBLOCK : err;
    }
    handle_ = fd;
    return 0;
}

int JXSAppendFile::Open(const std::string& path) {
    Close();
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    off_t end = lseek(fd, 0, SEEK_END);
    if (end < 0) {
        int err = errno;
        close(fd);
        return err;
    }
    handle_ = fd;
    size_ = uint64_t(end);
    return 0;
}

int JXSAppendFile::Append(const void* data, size_t size) {
    int err = JXSWriteAll(int(handle_), data, size);
    // Grows after a complete write, so Size() does not count the bytes of a failed one.
    if (!err) size_ += size;
    return err;
}

int JXSAppendFile::Sync() {
    return fdatasync(int(handle_)) == 0 ? 0 : errno;
}

int JXSAppendFile::Truncate(uint64_t size) {
    if (ftruncate(int(handle_), off_t(size)) != 0) return errno;
    // ftruncate does not move the file offset. After a cut from 100 to 40 bytes, the next write
    // would otherwise land at 100 and leave zeros between.
    if (lseek(int(handle_), off_t(size), SEEK_SET) < 0) return errno;
    size_ = size;
    return 0;
}

int JXSRandomBytes(void* out, size_t size) {
    return JXSWhole(static_cast<uint8_t*>(out), size,
                    [](uint8_t* p, size_t n) { return getrandom(p, n, 0); });
}

int JXSCurrentPid() {
    return int(getpid());
}

bool JXSProcessAlive(int pid) {
    // kill gives 0 and negative numbers a special meaning (process groups), so they must not reach
    // it.
    if (pid <= 0) return false;
    // Signal 0 tests for existence without sending anything; EPERM means the process exists but
    // belongs to another user.
    if (kill(pid, 0) != 0 && errno != EPERM) return false;
    // A process that has ended but not yet been collected by its parent counts as gone.
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
    FILE* f = std::fopen(path, "r");
    if (!f) return true;
    char line[512] = {0};
    size_t n = std::fread(line, 1, sizeof line - 1, f);
    std::fclose(f);
    // The command name stands in parentheses and may itself contain ")", as in "12 (a) b) Z 1", so
    // the state letter is looked for after the last one.
    const char* close = std::strrchr(line, ')');
    return !(n > 0 && close && close[1] == ' ' && close[2] == 'Z');
}

std::string JXSCurrentUser() {
    if (passwd* pw = getpwuid(getuid())) return pw->pw_name;
    const char* user = std::getenv("USER");
    return user && *user ? user : "unknown";
}

std::string JXSHomeDirectory() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    if (passwd* pw = getpwuid(getuid())) return pw->pw_dir;
    return "/tmp";
}

#endif
