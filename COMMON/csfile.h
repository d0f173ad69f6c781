// Small file helpers, and the safe replacement of a file: what a writer puts in the place of a
// file is whole on the disk before it replaces the old one, and the name stands for the old
// file or the new one at every moment, also when the program or the machine stops half-way.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdio>

// Reads an open file whole, from its start, into a new CSGetMem block of its size + 1 bytes
// (the spare byte, set to NUL, is for the caller) and stores the bytes read in *length (a
// short read gives the bytes read so far). Returns null, with *length unchanged, when the
// size cannot be determined or storage is exhausted. The file stays open.
char* CSReadFile(FILE* file, size_t* length);

// Flushes the stream, then what the system holds of its file to the disk, and closes it. 0, or
// the system's error of the first step that failed (the stream is closed in any case).
DWORD CSCloseDurable(FILE* file);
// Flushes to the disk what the system holds of a file's content. 0, or the system's error.
DWORD CSFlushToDisk(const char* path);

// The steps of the file operations here, replaceable by tests (which look at the files between
// them); CopyFileA, MoveFileExA and FlushFileBuffers by default. Set before any thread writes a
// file.
extern BOOL(WINAPI* CSCopyFileStep)(LPCSTR from, LPCSTR to, BOOL failIfExists);
extern BOOL(WINAPI* CSMoveFileStep)(LPCSTR from, LPCSTR to, DWORD flags);
extern BOOL(WINAPI* CSFlushFileStep)(HANDLE file);

// Copies a file so that the copy is whole whenever it stands under its name: to the name with
// "_tmp" appended, flushed to the disk, then renamed in one step (over a file of that name only
// with replace). 0, or the system's error; the name then holds what it held before.
DWORD CSCopyDurable(const char* from, const char* to, bool replace);

// Puts a new file, written whole and flushed to the disk, in the place of target. When keep is
// given and target exists, target's content is first kept there (CSCopyDurable; an existing
// keep file is replaced only with replaceKept). Then fresh is renamed over target in one step:
// at every moment target names its old content or the new, and keep is whole. Returns 0, or
// the system's error with *failed set to the name that could not be written: keep (nothing
// changed) or target (target as it was, keep already holding its content); fresh stays then.
DWORD CSReplaceFile(const char* fresh, const char* target, const char* keep, bool replaceKept,
                    const char** failed);
