// The command line every demonstration takes: --seconds N closes it after N seconds, and the
// demonstrations with pages take --page N; --ready FILE and --resize WxH are for the
// screenshot script (demoloop.h). A word that is not one of these, or a value that does not
// fit it, is refused with a line saying which and why.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

struct DemoOptions {
    int seconds = 0; // 0: stays open until it is closed
    int page = 0;
    std::string ready;         // --ready: where to report the painted window's rectangle
    int width = 0, height = 0; // --resize: the size to take first
};

// Reads argv[1..argc-1]; false (with why) when something is wrong. withPage: --page is taken.
inline bool DemoReadOptions(int argc, char** argv, bool withPage, DemoOptions* out,
                            std::string* why) {
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--ready" || option == "--resize") {
            if (i + 1 >= argc) {
                *why = option + " needs a value";
                return false;
            }
            std::string text = argv[++i];
            if (option == "--ready") {
                out->ready = text;
                continue;
            }
            char x = 0, rest = 0;
            if (std::sscanf(text.c_str(), "%d%c%d%c", &out->width, &x, &out->height, &rest) != 3 ||
                x != 'x' || out->width <= 0 || out->height <= 0) {
                *why = "--resize takes WIDTHxHEIGHT, not '" + text + "'";
                return false;
            }
            continue;
        }
        int* value = option == "--seconds"            ? &out->seconds
                     : withPage && option == "--page" ? &out->page
                                                      : nullptr;
        if (!value) {
            *why = "unknown option '" + option + "'";
            return false;
        }
        const char* text = i + 1 < argc ? argv[++i] : "";
        char* end = nullptr;
        long n = std::strtol(text, &end, 10);
        if (!*text || *end || n < 0 || n > 86400) {
            *why = option + " takes a whole number from 0 to 86400, not '" + text + "'";
            return false;
        }
        *value = int(n);
    }
    return true;
}

// Reads the process's own command line; on a mistake it says so on standard error, with the
// usage, and gives the exit status 2 (else 0).
inline int DemoOptionsOrUsage(const char* usage, bool withPage, DemoOptions* out) {
    std::string why;
    if (DemoReadOptions(__argc, __argv, withPage, out, &why)) return 0;
    std::fprintf(stderr, "%s\nusage: %s\n", why.c_str(), usage);
    return 2;
}
