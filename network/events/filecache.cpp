// The open-file cache of the event log files: one open file ("a+") per file, shared by every
// writer of the same file, kept open between lines and closed once idle for two minutes or
// when more than twenty are open. A file is known by its whole full path without regard to
// case, so two spellings of one file share it and two files never do.
#include "eventint.h"

#include <io.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "cs.h"

namespace {

int64_t FcxSystemClock() {
    return static_cast<int64_t>(time(nullptr));
}

} // namespace

int64_t (*FileCacheClock)() = FcxSystemClock;

struct FileCacheEntry {
    CSTreeNode header;
    CSString key; // the case-folded full path (pooled)
    FILE* file;
    int32_t useCount;
    int64_t lastUse;
};

namespace {

// Owner of everything below: lock 2.
CSTreeNode* FcxTree = nullptr;
int FcxOpenFiles = 0;
int64_t FcxLastReduce = 0;

// The key of a file name: its full path, folded to one case.
std::string FcxKey(const char* name) {
    char full[2 * MAX_PATH];
    DWORD n = GetFullPathNameA(name, sizeof(full), full, nullptr);
    std::string key = n > 0 && n < sizeof(full) ? std::string(full, n) : std::string(name);
    for (char& c : key)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return key;
}

void FcxRelease(CSTreeNode* node, void*) {
    auto* entry = reinterpret_cast<FileCacheEntry*>(node);
    if (entry->file) fclose(entry->file);
    entry->file = nullptr;
    FcxOpenFiles--;
    CSStrRelease(entry->key);
}

void FcxRemove(FileCacheEntry* entry) {
    if (CSTraceOn) CSTrace(1, "FileCacheReduce close %s\n", entry->key);
    CSTreeDelete(entry, &FcxTree, FcxRelease, CS_KEY_TEXTPTR);
}

} // namespace

FileCacheEntry* FileCacheOpen(const char* name) {
    if (CSTraceOn) CSTraceEntry("FileCacheOpen");
    std::string key = FcxKey(name);
    CSLock(CS_LOCK_FILES);
    auto* entry =
        reinterpret_cast<FileCacheEntry*>(CSTreeFind(FcxTree, key.c_str(), CS_KEY_TEXTPTR));
    if (entry) {
        entry->useCount++;
    } else {
        FILE* file = fopen(name, "a+");
        CSString pooled = file ? CSStrIntern(static_cast<int>(key.size()), key.c_str()) : nullptr;
        if (file && pooled) {
            FileCacheEntry image = {};
            image.key = pooled;
            image.file = file;
            image.useCount = 1;
            FcxOpenFiles++;
            entry = reinterpret_cast<FileCacheEntry*>(
                CSTreeInsert(&FcxTree, CS_KEY_TEXTPTR, 0, &image, sizeof(image)));
            if (!entry) {
                FcxOpenFiles--;
                CSStrRelease(pooled);
            }
        } else if (pooled) {
            CSStrRelease(pooled);
        }
        if (!entry && file) fclose(file);
    }
    if (entry) {
        int64_t now = FileCacheClock();
        entry->lastUse = now;
        if (FcxOpenFiles > FILE_CACHE_KEEP || now - FcxLastReduce > FILE_CACHE_IDLE) {
            FileCacheReduce(now, 0);
            FcxLastReduce = now;
        }
    }
    CSUnlock(CS_LOCK_FILES);
    if (CSTraceOn) CSTraceExit("FileCacheOpen", entry ? 0 : 1);
    return entry;
}

FILE* FileCacheFile(FileCacheEntry* entry) {
    return entry ? entry->file : nullptr;
}

int FileCacheAppend(FileCacheEntry* entry, const char* data, size_t length) {
    FILE* file = entry->file;
    fflush(file); // the stream holds nothing of its own: every line goes out here
    int fd = _fileno(file);
    __int64 before = _filelengthi64(fd);
    if (before < 0) return errno ? errno : EIO;
    size_t written = 0;
    while (written < length) {
        int n = _write(fd, data + written, static_cast<unsigned>(length - written));
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    if (written == length) return 0;
    int error = errno ? errno : EIO;
    // What went of the line is taken back: the file ends with the last whole line.
    _chsize_s(fd, before);
    return error;
}

void FileCacheClose(FileCacheEntry* entry) {
    if (!entry) return;
    if (CSTraceOn) CSTraceEntry("FileCacheClose");
    CSLock(CS_LOCK_FILES);
    if (entry->useCount > 0) entry->useCount--;
    if (FcxOpenFiles > FILE_CACHE_KEEP) FileCacheReduce(0, 0);
    CSUnlock(CS_LOCK_FILES);
    if (CSTraceOn) CSTraceExit("FileCacheClose", 0);
}

void FileCacheReduce(int64_t now, int all) {
    if (CSTraceOn) CSTraceEntry("FileCacheReduce");
    CSLock(CS_LOCK_FILES);
    for (;;) {
        if (CSTraceOn) CSTrace(1, "First:%p\n", static_cast<void*>(CSTreeFirst(FcxTree)));
        FileCacheEntry* oldest = nullptr;
        for (CSTreeNode* n = CSTreeFirst(FcxTree); n;) {
            auto* entry = reinterpret_cast<FileCacheEntry*>(n);
            n = n->next; // read before the entry may go
            if (CSTraceOn)
                CSTrace(1, "Curr:%p Use:%d Last:%d\n", static_cast<void*>(entry),
                        static_cast<int>(entry->useCount), static_cast<int>(entry->lastUse));
            if (entry->useCount > 0) continue;
            if (all || (now && now - entry->lastUse > FILE_CACHE_IDLE)) {
                FcxRemove(entry);
                continue;
            }
            if (!oldest || entry->lastUse < oldest->lastUse) oldest = entry;
        }
        if (FcxOpenFiles <= FILE_CACHE_KEEP || !oldest) break;
        FcxRemove(oldest);
    }
    CSUnlock(CS_LOCK_FILES);
    if (CSTraceOn) CSTraceExit("FileCacheReduce", 0);
}

int FileCacheOpenCount() {
    CSLock(CS_LOCK_FILES);
    int n = FcxOpenFiles;
    CSUnlock(CS_LOCK_FILES);
    return n;
}
