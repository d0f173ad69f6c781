// Small helpers shared by the text and lookup tests.
#pragma once

#include <windows.h>

#include <string>

// A path in the temporary directory for a test file of the given name.
inline std::string TempFilePath(const char* name) {
    char dir[MAX_PATH];
    DWORD n = GetTempPathA(MAX_PATH, dir);
    return std::string(n > 0 && n < MAX_PATH ? dir : ".\\") + name;
}
