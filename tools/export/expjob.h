// The scheduled export's jobs and their queue, as the export's own files and their tests see
// them: the job record, the hooks of the command path and the clock, and the queue's calls
// beyond those of autoexport.h.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "expint.h"
#include "export.h"
#include "expsched.h"

struct Location;
struct DialogTemplate;
struct DialogWords;
struct ObjectRecord;
struct PendingRequest;

// An export that a window asked for (the export dialog, the export after a list refresh):
// where its jobs write (one job a location) and what became of it. The window owns it and
// writes the header and trailer; its jobs change it under lock 5 until they end, and the window
// cancels them (AutoExportCancel) before it lets it go. Each job that ends posts
// UM_EXPORT_STATUS (wParam the job's status, lParam the id) to the window.
struct ExportJobResult {
    uint32_t id = 0;    // the export's own number
    ExportTarget out{}; // the window's open file or clipboard buffer
    int jobs = 0;       // still queued or running
    int written = 0;
    int commented = 0;  // objects a comment stands in for (ExportResult's EXPORT_COMMENTED)
    uint32_t status = 0; // once every job has ended: EXPORT_DONE, or the state of the first
                         // that did not end done
    char error[300] = "";
};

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
    // A window's export (its file or buffer, its counts) in place of the schedule's file and
    // the location's export state; null for the schedule's.
    ExportJobResult* result = nullptr;
    std::vector<std::string> names; // of a window's export: the objects written (sorted)
    ExportPlan* plan = nullptr;     // the forms of the objects, made with the first
    int32_t commented = 0;          // of the schedule's: objects a comment stands in for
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
// A new number for a window's export (never 0).
uint32_t AutoExportNewId();
// Queues the jobs of a window's export of a list dialog's rows as script commands, each
// object's whole definition: one job a location of the rows, each inquiring every object of
// the list's kind with all its attributes (as the schedule does) and writing those the rows
// name; the result counts them. The number of jobs queued (0 when no row is selected, the
// error text saying so, or none is left), or -1 with the error text when the kind has no
// script form.
int AutoExportQueueRows(ExportJobResult* result, HWND notify, DialogWords* list, int32_t type,
                         uint32_t options, int allObjects, char* errorText);
// The jobs of a window's export dropped, with their inquiries (GUI thread).
void AutoExportCancel(ExportJobResult* result);
// The status line's text of an export of a window that ended (its result's status and counts).
void AutoExportResultText(const ExportJobResult& result, char* text, size_t size);
// The window the exports after a list refresh are handed to on the GUI thread; made by the
// first call there.
HWND AutoExportHelperWindow();
