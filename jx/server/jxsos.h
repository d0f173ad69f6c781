// The few operating-system services the queue manager server needs (files written safely,
// locks, randomness, processes), for Linux and, compiled only, Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Creates a directory and its parents; 0 or an errno-style code.
int JXSMakeDirs(const std::string& path);
bool JXSFileExists(const std::string& path);
// Reads a whole file; 0, ENOENT when it does not exist, or another errno-style code.
int JXSReadFile(const std::string& path, std::vector<uint8_t>* data);
// Writes path.tmp, flushes it to disk, renames it over path and flushes the directory, so that
// after a crash the file is either the old one or the new one. mode0600 restricts access.
int JXSWriteFileSafely(const std::string& path, const void* data, size_t size,
                       bool mode0600 = false);
int JXSRemoveFile(const std::string& path);
// Flushes the directory entry of a file created or renamed in dir.
void JXSSyncDirectory(const std::string& dir);

// An exclusive advisory lock on a file, released when the object ends or the process dies.
class JXSFileLock {
  public:
    JXSFileLock() = default;
    ~JXSFileLock() { Unlock(); }
    JXSFileLock(const JXSFileLock&) = delete;
    JXSFileLock& operator=(const JXSFileLock&) = delete;
    // wait=false returns EWOULDBLOCK at once when another process holds the lock.
    int Lock(const std::string& path, bool wait);
    void Unlock();

  private:
    intptr_t handle_ = -1;
};

// A file appended to by one writer: the journals.
class JXSAppendFile {
  public:
    JXSAppendFile() = default;
    ~JXSAppendFile() { Close(); }
    JXSAppendFile(const JXSAppendFile&) = delete;
    JXSAppendFile& operator=(const JXSAppendFile&) = delete;
    int Open(const std::string& path);
    void Close();
    int Append(const void* data, size_t size);
    int Sync();
    // Cuts the file to size bytes (size 0 empties it).
    int Truncate(uint64_t size);
    uint64_t Size() const { return size_; }
    bool IsOpen() const { return handle_ != -1; }

  private:
    intptr_t handle_ = -1;
    uint64_t size_ = 0;
};

// Cryptographically strong random bytes from the system.
int JXSRandomBytes(void* out, size_t size);
int JXSCurrentPid();
bool JXSProcessAlive(int pid);
// The current user's login name, or "unknown".
std::string JXSCurrentUser();
// $HOME (or %USERPROFILE%).
std::string JXSHomeDirectory();
