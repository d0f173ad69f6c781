#include "cfgtest.h"
#include "test_helpers.h"

#include <atomic>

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
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(path);
            else
                DeleteFileA(path.c_str());
        } while (FindNextFileA(h, &found));
        FindClose(h);
    }
    RemoveDirectoryA(dir.c_str());
}

// Removes the scratch directories of this test process when it ends.
class ScratchCleanup : public ::testing::Environment {
  public:
    void TearDown() override { RemoveTree(ProcessDir()); }
};
const auto* const Cleanup = ::testing::AddGlobalTestEnvironment(new ScratchCleanup);
} // namespace

std::string CfgTestDir(const char* tag) {
    std::string dir = ProcessDir();
    CreateDirectoryA(dir.c_str(), nullptr);
    dir += "\\" + std::string(tag) + std::to_string(DirCounter++);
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

FILE* TextStream(const std::string& text) {
    std::string path = CfgTestDir("stream") + "in.txt";
    WriteTextFile(path, text);
    return fopen(path.c_str(), "r");
}

BoxWatcher::BoxWatcher(const char* title, int button) : title_(title), button_(button) {
    InitializeCriticalSection(&guard_);
    thread_ = CreateThread(nullptr, 0, Run, this, 0, nullptr);
}

BoxWatcher::~BoxWatcher() {
    InterlockedExchange(&stop_, 1);
    WaitForSingleObject(thread_, 5000);
    CloseHandle(thread_);
    DeleteCriticalSection(&guard_);
}

void BoxWatcher::setButton(int button) {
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

DWORD WINAPI BoxWatcher::Run(LPVOID param) {
    BoxWatcher* self = static_cast<BoxWatcher*>(param);
    DWORD process = GetCurrentProcessId();
    while (!self->stop_) {
        HWND box = nullptr;
        while ((box = FindWindowExA(nullptr, box, "#32770", self->title_.c_str())) != nullptr) {
            DWORD owner = 0;
            GetWindowThreadProcessId(box, &owner);
            if (owner != process || !IsWindowVisible(box)) continue;
            char text[4096] = "";
            GetDlgItemTextA(box, 0xFFFF, text, sizeof(text));
            EnterCriticalSection(&self->guard_);
            self->texts_.push_back(text);
            LeaveCriticalSection(&self->guard_);
            PostMessageA(box, WM_COMMAND, MAKEWPARAM(self->button_, BN_CLICKED), 0);
            // Wait until the box has gone, so that it is answered once.
            for (int i = 0; i < 500 && IsWindow(box) && IsWindowVisible(box); i++)
                Sleep(10);
            break;
        }
        Sleep(10);
    }
    return 0;
}
