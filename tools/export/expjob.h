// The scheduled export's jobs and their queue, as the export's own files and their tests see
// them: the job record, the hooks of the command path and the clock, and the queue's calls
// beyond those of autoexport.h.
#pragma once

#include <windows.h>

#include <cstdint>

#include "expint.h"
#include "expsched.h"

struct Location;
struct DialogTemplate;
struct ObjectRecord;
struct PendingRequest;

// One export run of a location. Queued jobs and the running one are changed under lock 5.
struct ExportJob {
    ExportJob* next = nullptr;
    ExportJob* prev = nullptr;
    Location* location = nullptr;
    HWND notify = nullptr; // a window told of every status besides the location's settings
    int32_t type = 0;
    uint32_t options = 0; // EXPORT_SYSTEM_OBJECTS, EXPORT_DEFAULT_OBJECTS, ..._DIFFERENCES_ONLY
    char fileTemplate[260] = "";
    char fileName[EXPORT_NAME_LIMIT + 1] = "";
    uint32_t mask = 0; // object types still to be inquired
    uint32_t status = 0;
    int32_t lastActivity = 0;
    DialogTemplate* templ = nullptr; // of the type being inquired
    ObjectRecord* record = nullptr;  // its replies are stored here
    int32_t recordSize = 0;
    ExportTempFile file;
    int32_t* counter = nullptr; // the cycling counter (the location's)
    int32_t cycle = 0;
    uint32_t sequence = 0; // the number the running inquiry carries as its context
};

// How an inquiry is sent: the template's refresh action for the location with the record, the
// sequence as the request's context and AutoExportReply as its callback; 0 when queued.
extern int (*AutoExportIssue)(DialogTemplate* templ, ObjectRecord* record, Location* location,
                              uint32_t sequence);
// The clock of the jobs and the schedule, seconds since 1970.
extern int32_t (*AutoExportClock)();

// Appends a copy of the job (status queued) unless its template is empty, and asks the main
// window for a run.
void AutoExportQueue(const ExportJob& job);
// The callback of a job's inquiries (on the reply thread, lock 5 held).
void AutoExportReply(PendingRequest* request, int32_t command, const void* reply, int32_t length,
                     int error, const char* text);
// The jobs queued or running.
int AutoExportJobCount();
// Every job dropped and the start forgotten (tests).
void AutoExportReset();
// The window the exports after a list refresh are handed to on the GUI thread; made by the
// first call there.
HWND AutoExportHelperWindow();
