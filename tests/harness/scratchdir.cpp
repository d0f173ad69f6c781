// The tests' scratch directories (scratchdir.h).
#include "scratchdir.h"

#include <windows.h>

#include <filesystem>
#include <set>
#include <system_error>

// Builds the path, empties it on the first request for a name and then creates it, so later
// requests keep its contents.
std::string TestScratchDir(const std::string& name) {
    char base[MAX_PATH];
    DWORD n = GetTempPathA(sizeof(base), base);
    // With no usable temporary path the directory goes under the current one.
    std::string dir = std::string(n > 0 && n < sizeof(base) ? base : ".\\") + "tarvo_" + name +
                      "_" + std::to_string(GetCurrentProcessId());
    static std::set<std::string> emptied;
    if (emptied.insert(dir).second) {
        std::error_code failed;
        std::filesystem::remove_all(dir, failed);
    }
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir + "\\";
}
