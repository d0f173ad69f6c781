// What the configuration targets need of the configuration tests' helpers, natively: one
// scratch directory for the process, emptied for every input.
#include "cfgtest.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

// Hands out a scratch directory and moves whole files in and out as binary text. The first call
// picks memory-backed storage when that is writable, makes the directory and registers its removal
// at exit. That call and each later one then unlink the entries before returning the path, which
// ends in a slash so that a file name can be appended directly. Names that start with a dot are
// left in place.
std::string CfgTestDir(const char*) {
    static std::string dir = [] {
        const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/tarvo-fuzz-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (!mkdtemp(name.data())) abort();
        std::string made = std::string(name.data()) + "/";
        // Built before the handler is registered, so it is destroyed only after the handler has
        // used it.
        static std::string removeAtExit;
        removeAtExit = made;
        atexit([] {
            if (DIR* d = opendir(removeAtExit.c_str())) {
                while (dirent* e = readdir(d))
                    if (e->d_name[0] != '.') unlink((removeAtExit + e->d_name).c_str());
                closedir(d);
            }
            rmdir(removeAtExit.c_str());
        });
        return made;
    }();
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') unlink((dir + e->d_name).c_str());
        closedir(d);
    }
    return dir;
}

void WriteTextFile(const std::string& path, const std::string& text) {
    FILE* out = fopen(path.c_str(), "wb");
    if (!out) abort();
    fwrite(text.data(), 1, text.size(), out);
    fclose(out);
}

// A file that cannot be opened reads as empty text.
std::string ReadTextFile(const std::string& path) {
    FILE* in = fopen(path.c_str(), "rb");
    if (!in) return "";
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), in)) > 0)
        text.append(buffer, n);
    fclose(in);
    return text;
}
