// Stands in for "strjxcsv" in the tests: writes the arguments it was started with, one a line,
// to the file the environment variable STRJXCSV_LOG names.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const char* log = getenv("STRJXCSV_LOG");
    if (!log) return 2;
    FILE* f = fopen(log, "w");
    if (!f) return 2;
    for (int i = 1; i < argc; i++)
        fprintf(f, "%s\n", argv[i]);
    fclose(f);
    return 0;
}
