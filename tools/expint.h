// What the export's own files share beyond export.h: the kinds' create commands and the files
// an export writes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

struct DialogTemplate;
struct ObjectRecord;

// The command that defines (or, for the queue manager, changes) an object of the template's
// kind; 0 for a kind that cannot be defined by a script command.
int32_t ExportCreateCode(const DialogTemplate* templ);

// A file an export writes: the temporary file beside the target that replaces it at the end.
struct ExportTempFile {
    std::string target;
    std::string temp; // target + "_tmp"
    FILE* file = nullptr;
};
// Opens the temporary file for writing (with append, first a copy of the target); false when
// it cannot be.
bool ExportTempOpen(ExportTempFile* file, const std::string& target, bool append);
// Closes the temporary file. With commit, when every write and the close went well, it
// replaces the target; otherwise (or without commit) it is deleted and the target stays as it
// was. True when the target now holds the export (or, without commit, when the writes went
// well).
bool ExportTempClose(ExportTempFile* file, bool commit);
// How the temporary file replaces the target (tests put their own in its place).
extern BOOL(WINAPI* ExportMoveFile)(const char* from, const char* to);
