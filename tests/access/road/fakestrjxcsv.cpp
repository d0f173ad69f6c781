// Stands in for "strjxcsv" in the tests: writes the arguments it was started with, one a line,
// to the file the environment variable STRJXCSV_LOG names. The lines are written beside it
// and moved into place whole, so a reader never finds the file before they are in it.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    const char* log = getenv("STRJXCSV_LOG");
    if (!log) return 2;
    std::string part = std::string(log) + ".part";
    FILE* f = fopen(part.c_str(), "w");
    if (!f) return 2;
    for (int i = 1; i < argc; i++)
        fprintf(f, "%s\n", argv[i]);
    if (fclose(f) != 0) return 2;
    return MoveFileExA(part.c_str(), log, MOVEFILE_REPLACE_EXISTING) ? 0 : 2;
}
