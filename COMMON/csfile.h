// Small file helpers.
#pragma once

#include <cstddef>
#include <cstdio>

// Reads an open file whole, from its start, into a new CSGetMem block of its size + 1 bytes
// (the spare byte, set to NUL, is for the caller) and stores the bytes read in *length (a
// short read gives the bytes read so far). Returns null, with *length unchanged, when the
// size cannot be determined or storage is exhausted. The file stays open.
char* CSReadFile(FILE* file, size_t* length);
