/*
 * Gives the configuration tests scratch directories, whole-file reads and writes, and automatic
 * answers to message boxes. Each directory lies under one per-process root, which is removed when
 * the test program ends. A watcher adds itself to its thread's list. One hook per thread, present
 * while that list is not empty, looks there for a title match, stores the box's text and presses
 * the button.
 */
#include "cfgtest.h"
#include "scratchdir.h"
#include "test_helpers.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>

#include <gtest/gtest.h>

namespace {
// The directories handed out so far by tag (the test thread's own).
std::map<std::string, int> DirsByTag;

std::string ProcessDir() {
    return TestScratchDir("cfg");
}

// Removes the scratch directories of this test process when it ends.
class ScratchCleanup : public ::testing::Environment {
  public:
    void TearDown() override {
        std::error_code failed;
        std::filesystem::remove_all(ProcessDir(), failed);
    }
};
const auto* const Cleanup = ::testing::AddGlobalTestEnvironment(new ScratchCleanup);
} // namespace

std::string CfgTestDir(const char* tag) {
    // The count goes up on each call, so the tag "faults" gives names ending in faults0, then
    // faults1.
    std::string dir = ProcessDir() + tag + std::to_string(DirsByTag[tag]++);
    // Each test starts from an empty directory, whatever stands at its name.
    std::error_code failed;
    std::filesystem::remove_all(dir, failed);
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir + "\\";
}

void WriteTextFile(const std::string& path, const std::string& text) {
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

// The caller closes the stream; its file stays on disk until the scratch root is removed.
FILE* TextStream(const std::string& text) {
    std::string path = CfgTestDir("stream") + "in.txt";
    WriteTextFile(path, text);
    return fopen(path.c_str(), "r");
}

// The watchers of each thread, newest last, and the hook that shows them every box the thread
// activates: the box is answered as it comes up, with no polling for it.
namespace {
thread_local std::vector<BoxWatcher*> Watchers;
thread_local HHOOK WatcherHook = nullptr;
// Keeps a box that is activated again from being recorded and answered twice.
thread_local HWND LastAnswered = nullptr;
} // namespace

LRESULT CALLBACK BoxWatcher::Hook(int code, WPARAM wParam, LPARAM lParam) {
    HWND box = reinterpret_cast<HWND>(wParam);
    char cls[16] = "";
    // The code is tested first because wParam is a window handle only for some hook codes.
    if (code == HCBT_ACTIVATE && box != LastAnswered && GetClassNameA(box, cls, sizeof(cls)) &&
        strcmp(cls, "#32770") == 0) {
        char title[256] = "";
        GetWindowTextA(box, title, sizeof(title));
        // Newest first, and the break below lets just one watcher record the box; a box with no
        // matching title stays open.
        for (auto w = Watchers.rbegin(); w != Watchers.rend(); ++w) {
            BoxWatcher* self = *w;
            if (self->title_ != title) continue;
            char text[4096] = "";
            GetDlgItemTextA(box, 0xFFFF, text, sizeof(text));
            EnterCriticalSection(&self->guard_);
            self->texts_.push_back(text);
            LeaveCriticalSection(&self->guard_);
            LastAnswered = box;
            // Posted, not sent: the box is still being activated here and handles the click later
            // in its own message loop.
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

// Must run on the constructing thread, because the list and the hook handle are thread-local.
BoxWatcher::~BoxWatcher() {
    Watchers.erase(std::find(Watchers.begin(), Watchers.end(), this));
    if (Watchers.empty() && WatcherHook) {
        UnhookWindowsHookEx(WatcherHook);
        WatcherHook = nullptr;
    }
    DeleteCriticalSection(&guard_);
}

void BoxWatcher::setButton(int button) {
    InterlockedExchange(&button_, button);
}

// Returns a copy made under the lock, so the caller can walk it while the hook adds more.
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
