// What the export's own files share beyond export.h: the kinds' create commands and the files
// an export writes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

struct DialogTemplate;
struct DialogWords;
struct Location;
struct ObjectRecord;
struct ExportTarget;
struct FieldEntry;

// The command that defines (or, for the queue manager, changes) an object of the template's
// kind; 0 for a kind that cannot be defined by a script command.
int32_t ExportCreateCode(const DialogTemplate* templ);

// What an export of many objects resolves once (for a template, location mask, dialog state
// and form) instead of per object, and the work areas its objects reuse. One per export, on
// its caller's thread.
struct ExportPlan;
ExportPlan* ExportPlanNew();
void ExportPlanFree(ExportPlan* plan);
// ExportObject with a plan, which it (re)makes when the object's template, mask, state or
// form differ from those it was made for; the object's text goes to the writer in one piece.
int ExportObjectPlanned(ExportPlan* plan, Location* location, const ExportTarget& out,
                        DialogTemplate* templ, const uint32_t mask[2], DialogWords* dialog,
                        ObjectRecord* record, int labelWidth, int32_t type, uint32_t options,
                        char* errorText);
// Whether the last object written with the plan had a default object to be compared with
// (its differs-from-default marks then changed every field's state).
bool ExportPlanHadDefault(const ExportPlan* plan);
// Tells the plan that every record it is given comes fresh (initialised, then filled), with no
// differs-from-default marks of its own: without the location's default objects none are
// looked for.
void ExportPlanFreshRecords(ExportPlan* plan);
// Tells the plan which fields alone are set in the record of the next object it is given
// (the others hold nothing), so that only those and the names are looked at.
void ExportPlanSetFields(ExportPlan* plan, FieldEntry* const* fields, size_t count);
// Makes the plan collect the texts of its objects and write them in large pieces; what it
// holds goes to the writer with ExportPlanFlush, which the export calls before it returns.
void ExportPlanBatch(ExportPlan* plan);
void ExportPlanFlush(ExportPlan* plan, const ExportTarget& out);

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
