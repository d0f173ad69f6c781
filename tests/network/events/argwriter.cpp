// A small program the event command tests start: appends each argument after the first, in
// brackets, one a line, to the file the first names, as the runtime split its command line.
#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    FILE* out = fopen(argv[1], "ab");
    if (!out) return 1;
    for (int i = 2; i < argc; i++)
        fprintf(out, "[%s]\n", argv[i]);
    fputs("--\n", out);
    fclose(out);
    return 0;
}
