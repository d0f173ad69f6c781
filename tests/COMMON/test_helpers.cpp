#include "test_helpers.h"

#include <windows.h>
#include <cstdio>

#include "scratchdir.h"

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
    return TestScratchDir(tag);
}
