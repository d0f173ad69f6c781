/*
 * Gives tests scratch directories and small text files under the temp path, and answers dialog
 * boxes from inside the thread that raises them. CfgTestDir makes a new directory for each call
 * below one directory named after the process id, and a test environment removes that whole tree
 * at the end. BoxWatcher objects register in a thread-local list that a CBT hook searches when a
 * window is activated; the hook stores the box's text and posts the button press. Since list and
 * hook belong to a thread, a watcher must be destroyed on the thread that constructed it.
 */
#include "cfgtest.h"
#include "test_helpers.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include <gtest/gtest.h>

namespace {
std::atomic<int> DirCounter{0};

std::string ProcessDir() {
    char base[MAX_PATH];
    GetTempPathA(sizeof(base), base);
    return std::string(base) + "tarvo_cfg_" + std::to_string(GetCurrentProcessId());
}

void RemoveTree(const std::string& dir) {
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &found);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::string name = found.cFileName;
            if (name == "." || name == "..") continue;
            std::string path = dir + "\\" + name;
            // A read-only file would make DeleteFileA fail, and its directory would then not be
            // empty.
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(path);
            else
                DeleteFileA(path.c_str());
        } while (FindNextFileA(h, &found));
        // Closed before the directory is removed, because an open search handle can hold the
        // directory.
        FindClose(h);
    }
    RemoveDirectoryA(dir.c_str());
}

// Removes the scratch directories of this test process when it ends.
class ScratchCleanup : public ::testing::Environment {
  public:
    void TearDown() override { RemoveTree(ProcessDir()); }
};
// Registered during static initialisation, before the tests run; googletest takes ownership and
// deletes the object.
const auto* const Cleanup = ::testing::AddGlobalTestEnvironment(new ScratchCleanup);
} // namespace

std::string CfgTestDir(const char* tag) {
    std::string dir = ProcessDir();
    CreateDirectoryA(dir.c_str(), nullptr);
    // The counter is shared by all tags: "stream" may give stream0 and the next tag "a" gives a1.
    dir += "\\" + std::string(tag) + std::to_string(DirCounter++);
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir + "\\";
}

void WriteTextFile(const std::string& path, const std::string& text) {
    // Binary mode keeps line ends exactly as the test wrote them.
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return;
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

std::string ReadTextFile(const std::string& path) {
    return ReadWholeFile(path.c_str());
}

bool FileExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

FILE* TextStream(const std::string& text) {
    std::string path = CfgTestDir("stream") + "in.txt";
    WriteTextFile(path, text);
    // Text mode turns CRLF into a single newline on reading. The caller closes the stream.
    return fopen(path.c_str(), "r");
}

// The watchers of each thread, newest last, and the hook that shows them every box the thread
// activates: the box is answered as it comes up, with no polling for it.
namespace {
thread_local std::vector<BoxWatcher*> Watchers;
thread_local HHOOK WatcherHook = nullptr;
thread_local HWND LastAnswered = nullptr;
} // namespace

LRESULT CALLBACK BoxWatcher::Hook(int code, WPARAM wParam, LPARAM lParam) {
    HWND box = reinterpret_cast<HWND>(wParam);
    char cls[16] = "";
    // LastAnswered keeps a box that is activated again from getting a second answer.
    if (code == HCBT_ACTIVATE && box != LastAnswered && GetClassNameA(box, cls, sizeof(cls)) &&
        strcmp(cls, "#32770") == 0) {
        char title[256] = "";
        GetWindowTextA(box, title, sizeof(title));
        // Newest first, so an inner watcher takes precedence over an outer one with the same
        // title.
        for (auto w = Watchers.rbegin(); w != Watchers.rend(); ++w) {
            BoxWatcher* self = *w;
            if (self->title_ != title) continue;
            char text[4096] = "";
            GetDlgItemTextA(box, 0xFFFF, text, sizeof(text));
            EnterCriticalSection(&self->guard_);
            self->texts_.push_back(text);
            LeaveCriticalSection(&self->guard_);
            LastAnswered = box;
            // Posted, not sent: the press is handled only when the box's own message loop runs,
            // after this activation is over.
            PostMessageA(box, WM_COMMAND, MAKEWPARAM(self->button_, BN_CLICKED), 0);
            break;
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

BoxWatcher::BoxWatcher(const char* title, int button) : title_(title), button_(button) {
    InitializeCriticalSection(&guard_);
    if (Watchers.empty())
        WatcherHook = SetWindowsHookExA(WH_CBT, Hook, nullptr, GetCurrentThreadId());
    Watchers.push_back(this);
}

BoxWatcher::~BoxWatcher() {
    Watchers.erase(std::find(Watchers.begin(), Watchers.end(), this));
    if (Watchers.empty() && WatcherHook) {
        UnhookWindowsHookEx(WatcherHook);
        WatcherHook = nullptr;
    }
    DeleteCriticalSection(&guard_);
}

void BoxWatcher::setButton(int button) {
    // The hook may read the button while another thread changes it, hence the interlocked write.
    InterlockedExchange(&button_, button);
}

std::vector<std::string> BoxWatcher::texts() {
    EnterCriticalSection(&guard_);
    std::vector<std::string> copy = texts_;
    LeaveCriticalSection(&guard_);
    return copy;
}

std::string BoxWatcher::allTexts() {
    std::string all;
    for (const std::string& t : texts())
        all += t + "\n";
    return all;
}
