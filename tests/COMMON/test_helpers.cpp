#include "test_helpers.h"

#include <windows.h>
#include <cstdio>

std::string ReadWholeFile(const char* path) {
    std::string text;
    FILE* f = fopen(path, "r"); // text mode: line ends read as "\n"
    if (!f) return text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0) text.append(buf, n);
    fclose(f);
    return text;
}

std::string MakeTempDir(const char* tag) {
    char base[MAX_PATH];
    GetTempPathA(sizeof(base), base);
    std::string dir = std::string(base) + "tarvo_" + tag + "_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir + "\\";
}
