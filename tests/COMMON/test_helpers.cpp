/*
 * Helps tests read files, make scratch directories and see what chosen files hold after each copy,
 * move or flush. While a FileStepWatch lives, the three CS...FileStep pointers lead to wrappers
 * that make the real Windows call, then have the watch record a moment. The wrappers reach it
 * through one global pointer, so watches must not overlap.
 */
#include "test_helpers.h"

#include <windows.h>
#include <cstdio>
#include <utility>

#include "csfile.h"
#include "scratchdir.h"

std::string ReadWholeFile(const char* path) {
    std::string text;
    FILE* f = fopen(path, "r"); // text mode: line ends read as "\n"
    if (!f) return text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0)
        text.append(buf, n);
    fclose(f);
    return text;
}

std::string MakeTempDir(const char* tag) {
    return TestScratchDir(tag);
}

namespace {

FileStepWatch* Watching = nullptr;

// The last part of a path, for the step names.
std::string WatchBase(const char* path) {
    std::string p = path;
    // Either slash counts: "C:\t/a.txt" gives "a.txt".
    size_t at = p.find_last_of("\\/");
    return at == std::string::npos ? p : p.substr(at + 1);
}

BOOL WINAPI WatchCopy(LPCSTR from, LPCSTR to, BOOL failIfExists) {
    BOOL done = CopyFileA(from, to, failIfExists);
    // Taken after the call, so the moment shows the files as the copy left them, even when it
    // failed.
    Watching->take("copy " + WatchBase(from) + " " + WatchBase(to) + (done ? "" : " failed"));
    return done;
}

BOOL WINAPI WatchMove(LPCSTR from, LPCSTR to, DWORD flags) {
    BOOL done = MoveFileExA(from, to, flags);
    Watching->take("move " + WatchBase(from) + " " + WatchBase(to) + (done ? "" : " failed"));
    return done;
}

BOOL WINAPI WatchFlush(HANDLE file) {
    BOOL done = FlushFileBuffers(file);
    Watching->take("flush");
    return done;
}

} // namespace

FileStepWatch::FileStepWatch(std::vector<std::string> paths) : paths_(std::move(paths)) {
    Watching = this;
    CSCopyFileStep = WatchCopy;
    CSMoveFileStep = WatchMove;
    CSFlushFileStep = WatchFlush;
    // Baseline: the first moment holds the contents before any step runs.
    take("start");
}

FileStepWatch::~FileStepWatch() {
    CSCopyFileStep = CopyFileA;
    CSMoveFileStep = MoveFileExA;
    CSFlushFileStep = FlushFileBuffers;
    Watching = nullptr;
}

void FileStepWatch::take(const std::string& step) {
    Moment m;
    m.step = step;
    // held follows the order of paths_. A missing file gives NOTHING, since ReadWholeFile returns
    // an empty string for both missing and empty files.
    for (const std::string& path : paths_)
        m.held.push_back(GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES
                             ? std::string(NOTHING)
                             : ReadWholeFile(path.c_str()));
    moments_.push_back(m);
}
