// The scheduled export of a location's definitions: jobs queued first in first out, only the
// head job running, one object type inquired after the other with the type's own refresh
// command, every object written to "<target>_tmp", which replaces the target only when the
// job completes. The GUI thread drives the queue (the main window's timer, UM_EXPORT_NEXT);
// the replies arrive on the location's reply thread, which holds lock 5, and every GUI-thread
// use of the queue and its jobs takes lock 5 too.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "autoexport.h"
#include "cs.h"
#include "cssettings.h"
#include "defobj.h"
#include "export.h"
#include "expint.h"
#include "expjob.h"
#include "expsched.h"
#include "location.h"
#include "accesshooks.h"
#include "pcfcmd.h"
#include "pcfrec.h"
#include "pcftab.h"

namespace {

// The object types a job inquires, by mask bit, with the detail template each inquires.
struct ExpjKind {
    uint32_t bit;
    const char* title;
};
const ExpjKind ExpjKinds[] = {
    {0x1, "Queue Manager"}, {0x2, "Queue"},         {0x4, "Channel"},      {0x8, "Process"},
    {0x10, "Storage Class"}, {0x20, "Namelist"},    {0x40, "Auth Info"},   {0x80, "Listener"},
    {0x100, "Service"},     {0x200, "CF Structure"}, {0x400, "Topic"},     {0x800, "Subscription"},
    {0, nullptr},
};
constexpr int EXPJ_KINDS = 12;
static_assert(sizeof(ExpjKinds) / sizeof(ExpjKinds[0]) == EXPJ_KINDS + 1,
              "one row per object type bit, and the end row");
constexpr int32_t EXPJ_DURABLE = 1274;

// The queue: head, tail and count; changed under lock 5.
struct ExpjQueue {
    ExportJob* head = nullptr;
    ExportJob* tail = nullptr;
    int count = 0;
} ExportJobQueue;
// The number the next inquiry carries (under lock 5); never 0.
uint32_t ExpjSequence = 0;
// Set by the first wake-up computation, which start-up makes once the configuration is read;
// the time then is the program's start for the quiet period. GUI thread.
bool ExpjStarted = false;
int32_t ExpjStartTime = 0;

int32_t ExpjNow() {
    return static_cast<int32_t>(time(nullptr));
}

int ExpjIssueCommand(DialogTemplate* templ, ObjectRecord* record, Location* location,
                     uint32_t sequence) {
    if (!templ->actions) return 1;
    return PCFDoCommand(nullptr, 1, templ->actions[0].actionId, templ, record, nullptr, location, 1,
                        sequence, AutoExportReply);
}

void ExpjPost(HWND window, UINT message, WPARAM wp) {
    if (window) PostMessageA(window, message, wp, 0);
}

void ExpjNotify(ExportJob* job) {
    // A window's export tells its window once it ends (AutoExportEnd).
    if (!job->location || job->result) return;
    job->location->exportState = job->status;
    ExpjPost(job->location->settingsWindow, UM_EXPORT_STATUS, job->status);
    if (job->notify) ExpjPost(job->notify, UM_EXPORT_STATUS, job->status);
}

void ExpjUnlink(ExportJob* job) {
    if (job->prev)
        job->prev->next = job->next;
    else if (ExportJobQueue.head == job)
        ExportJobQueue.head = job->next;
    if (job->next)
        job->next->prev = job->prev;
    else if (ExportJobQueue.tail == job)
        ExportJobQueue.tail = job->prev;
    job->next = job->prev = nullptr;
    ExportJobQueue.count--;
}

// The job's outstanding inquiry is taken from the pending requests, so that no reply of it
// reaches the job once it is gone; the request being answered now (current) is left to its
// reply processing, which frees it once it is marked done.
void ExpjDropRequests(ExportJob* job, PendingRequest* current) {
    for (CSListNode* n = PendingRequests.first; n;) {
        CSListNode* next = n->next;
        auto* r = reinterpret_cast<PendingRequest*>(n);
        if (r->callback == AutoExportReply && r->context == job->sequence) {
            if (r == current)
                r->done = 1;
            else
                FreePendingRequest(r);
        }
        n = next;
    }
}

void ExpjFreeRecord(ExportJob* job) {
    if (job->record) {
        PCFFreeData(job->templ, job->record, 0);
        CSFreeMem(job->record);
    }
    job->record = nullptr;
    job->templ = nullptr;
}

// A job released: its record, its open temporary file (deleted, the target stays as it was),
// its place in the queue (lock 5 held).
void AutoExportFree(ExportJob* job) {
    if (job->file.file) ExportTempClose(&job->file, false);
    ExpjFreeRecord(job);
    ExportPlanFree(job->plan);
    ExpjUnlink(job);
    delete job;
}

// A window's job ends (lock 5 held): its export's counts and state, and its window told.
void ExpjEndForWindow(ExportJob* job, uint32_t status) {
    ExportJobResult* r = job->result;
    uint32_t state = status & EXPORT_STATE_BITS;
    if (!r->status || (r->status == EXPORT_DONE && state != EXPORT_DONE)) r->status = state;
    if (r->jobs > 0) r->jobs--;
    if (job->notify) PostMessageA(job->notify, UM_EXPORT_STATUS, status, r->id);
}

// Ends the head job with a status (lock 5 held): status recorded and told, the temporary file
// deleted, the next time computed, the job freed, the next job asked for.
void AutoExportEnd(ExportJob* job, uint32_t status, PendingRequest* current) {
    job->status = status;
    if (job->result)
        ExpjEndForWindow(job, status);
    else
        ExpjNotify(job);
    ExpjDropRequests(job, current);
    Location* location = job->result ? nullptr : job->location;
    AutoExportFree(job);
    if (location) AutoExportSetNextTime(location);
    ExpjPost(MainWindow, UM_EXPORT_NEXT, 0);
}

// What is to be sent once the lock is let go: the inquiry of one type.
struct ExpjIssue {
    DialogTemplate* templ = nullptr;
    ObjectRecord* record = nullptr;
    Location* location = nullptr;
    uint32_t sequence = 0;
};

// Opens the temporary file and writes the header, once per job; false (the job ended as
// cannot open) when it cannot be opened.
bool ExpjOpen(ExportJob* job, PendingRequest* current) {
    if (job->file.file || job->result) return true; // a window's export writes where it says
    if (!ExportTempOpen(&job->file, job->fileName, false)) {
        AutoExportEnd(job, EXPORT_CANNOT_OPEN, current);
        return false;
    }
    ExportWriteHeader(ExportFileTarget(job->file.file, nullptr), job->location, job->type,
                      AutoExportClock());
    return true;
}

void AutoExportComplete(ExportJob* job, PendingRequest* current) {
    if (job->result) {
        AutoExportEnd(job, EXPORT_DONE, current);
        return;
    }
    // A job that had nothing to inquire still writes a whole document.
    if (!ExpjOpen(job, current)) return;
    ExportTarget out = ExportFileTarget(job->file.file, nullptr);
    ExportWriteTrailer(out, job->type, job->location);
    // The target is replaced only by a temporary file written and closed whole.
    if (!ExportTempClose(&job->file, true)) {
        AutoExportEnd(job, EXPORT_FAILED, current);
        return;
    }
    Location* l = job->location;
    l->exportLastTime = AutoExportClock();
    ExportCountUp(job->counter, job->cycle);
    // The low bits of the state done say how many objects a comment stands in for.
    uint32_t commented = static_cast<uint32_t>(job->commented);
    AutoExportEnd(job, EXPORT_DONE | (commented < EXPORT_COUNT_BITS ? commented : EXPORT_COUNT_BITS),
                  current);
}

// The inquiry of one type prepared (lock 5 held): the job's record for its replies, its status,
// the sequence number the inquiry carries. A record that cannot be had ends the job (no storage).
ExpjIssue AutoExportInquireType(ExportJob* job, const ExpjKind* k, DialogTemplate* templ,
                                PendingRequest* current) {
    ExpjIssue issue;
    job->lastActivity = AutoExportClock();
    job->status = EXPORT_RUNNING | k->bit;
    job->record = templ->recordSize > 0
                      ? static_cast<ObjectRecord*>(
                            CSGetMem(static_cast<size_t>(templ->recordSize)))
                      : nullptr;
    if (!job->record) {
        AutoExportEnd(job, EXPORT_NO_STORAGE, current);
        return issue;
    }
    job->templ = templ;
    job->recordSize = templ->recordSize;
    PCFInitData(templ, job->record, nullptr, 1, 0, 0);
    if (FieldEntry* durable = PCFFindFieldDef(0, 0, templ->fields, EXPJ_DURABLE)) {
        char error[256];
        PCFStoreFieldText(durable, job->record, "Yes", 0, 0, error);
    }
    if (job->options & EXPORT_DEFAULT_OBJECTS) job->status |= EXPORT_DEFAULTS_DUE;
    if (++ExpjSequence == 0) ExpjSequence = 1;
    job->sequence = ExpjSequence;
    ExpjNotify(job);
    issue = {templ, job->record, job->location, job->sequence};
    return issue;
}

// The next type still to be inquired that applies to the location; the job completes when
// none is left (lock 5 held).
ExpjIssue AutoExportInquire(ExportJob* job, PendingRequest* current) {
    ExpjFreeRecord(job);
    PCFInitAllDataSizes();
    const uint32_t* mask = job->location->levelMask;
    for (const ExpjKind* k = ExpjKinds; k->bit; ++k) {
        if (!(job->mask & k->bit)) continue;
        job->mask &= ~k->bit;
        DialogTemplate* templ = PCFFindDefByTitle(k->title);
        if (!templ || templ->listLayout ||
            !PCFRowApplies(templ->validMask, templ->excludedMask, mask[0], mask[1]))
            continue;
        return AutoExportInquireType(job, k, templ, current);
    }
    AutoExportComplete(job, current);
    return ExpjIssue();
}

// Sends a prepared inquiry; a refused one ends its job as failed.
void ExpjSend(const ExpjIssue& issue) {
    if (!issue.templ) return;
    if (AutoExportIssue(issue.templ, issue.record, issue.location, issue.sequence) == 0) return;
    CSLock(CS_LOCK_REPLIES);
    ExportJob* job = ExportJobQueue.head;
    if (job && job->sequence == issue.sequence && (job->status & EXPORT_RUNNING))
        AutoExportEnd(job, EXPORT_FAILED, nullptr);
    CSUnlock(CS_LOCK_REPLIES);
}

// The head job begins (lock 5 held). Without the default objects it needs, their inquiry is
// started and the job waits without activity: it times out, and is tried again later.
ExpjIssue AutoExportBegin(ExportJob* job, int32_t now, bool* inquireDefaults) {
    job->status = EXPORT_RUNNING;
    job->lastActivity = now;
    // A window's export has its target open, and asks for no default objects that are not
    // known: it writes what it finds.
    if (job->result) return AutoExportInquire(job, nullptr);
    job->location->exportLastAttempt = now;
    ExpjNotify(job);
    if ((job->options & (EXPORT_DEFAULT_OBJECTS | EXPORT_DIFFERENCES_ONLY)) &&
        !PCFDefaultsKnown(job->location)) {
        *inquireDefaults = true;
        return ExpjIssue();
    }
    int32_t cycle = 0;
    if (!ExportExpandFileName(job->fileTemplate, now, job->location->qmName,
                              job->location->locationName, job->counter, &cycle,
                              job->fileName)) {
        AutoExportEnd(job, EXPORT_CANNOT_OPEN, nullptr);
        return ExpjIssue();
    }
    job->cycle = cycle;
    return AutoExportInquire(job, nullptr);
}

} // namespace

int (*AutoExportIssue)(DialogTemplate* templ, ObjectRecord* record, Location* location,
                       uint32_t sequence) = ExpjIssueCommand;
int32_t (*AutoExportClock)() = ExpjNow;
int32_t AutoExportWakeUp = 0;

int AutoExportJobCount() {
    CSLock(CS_LOCK_REPLIES);
    int n = ExportJobQueue.count;
    CSUnlock(CS_LOCK_REPLIES);
    return n;
}

void AutoExportQueue(const ExportJob& job) {
    if ((!job.fileTemplate[0] && !job.result) || !job.location) return;
    auto* copy = new ExportJob(job);
    copy->next = copy->prev = nullptr;
    copy->status = EXPORT_QUEUED;
    copy->record = nullptr;
    copy->templ = nullptr;
    copy->plan = nullptr;
    copy->file = ExportTempFile();
    CSLock(CS_LOCK_REPLIES);
    if (copy->result) copy->result->jobs++;
    copy->prev = ExportJobQueue.tail;
    if (ExportJobQueue.tail)
        ExportJobQueue.tail->next = copy;
    else
        ExportJobQueue.head = copy;
    ExportJobQueue.tail = copy;
    ExportJobQueue.count++;
    ExpjNotify(copy);
    CSUnlock(CS_LOCK_REPLIES);
    ExpjPost(MainWindow, UM_EXPORT_NEXT, 0);
}

void AutoExportStart(Location* location) {
    if (!location) return;
    ExportJob job;
    job.location = location;
    job.type = location->exportType;
    job.options = ((location->options & LO_EXPORT_SYSTEM) ? EXPORT_SYSTEM_OBJECTS : 0u) |
                  ((location->options & LO_EXPORT_DEFAULTS) ? EXPORT_DEFAULT_OBJECTS : 0u) |
                  ((location->options & LO_EXPORT_DIFFERENCES) ? EXPORT_DIFFERENCES_ONLY : 0u);
    snprintf(job.fileTemplate, sizeof(job.fileTemplate), "%s", location->exportFile);
    job.mask = location->exportKinds;
    job.counter = &location->exportGeneration;
    AutoExportQueue(job);
}

void AutoExportRun(int32_t now) {
    ExpjIssue issue;
    Location* defaults = nullptr;
    CSLock(CS_LOCK_REPLIES);
    while (ExportJob* job = ExportJobQueue.head) {
        if ((job->status & EXPORT_STATE_BITS) == EXPORT_QUEUED) {
            bool inquireDefaults = false;
            issue = AutoExportBegin(job, now, &inquireDefaults);
            if (inquireDefaults) defaults = job->location;
            break;
        }
        if ((job->status & EXPORT_RUNNING) && now - job->lastActivity >= EXPORT_JOB_TIMEOUT) {
            AutoExportEnd(job, EXPORT_TIMED_OUT, nullptr);
            continue;
        }
        break;
    }
    CSUnlock(CS_LOCK_REPLIES);
    // Sent with the lock let go: nothing here waits on the put side while holding it.
    if (defaults) {
        PCFInitAllDataSizes();
        PCFInquireDefaults(defaults, 0);
    }
    ExpjSend(issue);
    if (ExpjStarted) AutoExportWakeTime();
}

void AutoExportReply(PendingRequest* request, int32_t, const void* reply, int32_t length,
                     int error, const char* text) {
    CSLock(CS_LOCK_REPLIES);
    ExportJob* job = ExportJobQueue.head;
    // Only the running inquiry's replies count: a late one of a job that ended, or of a type
    // that is over, is passed over.
    if (!request || !job || request->context != job->sequence || !(job->status & EXPORT_RUNNING) ||
        !job->record) {
        CSUnlock(CS_LOCK_REPLIES);
        return;
    }
    job->lastActivity = AutoExportClock();
    if (!ExpjOpen(job, request)) {
        CSUnlock(CS_LOCK_REPLIES);
        return;
    }
    if (error) {
        if (job->result && text && text[0] && !job->result->error[0])
            snprintf(job->result->error, sizeof(job->result->error), "%s", text);
        AutoExportEnd(job, EXPORT_FAILED, request);
        CSUnlock(CS_LOCK_REPLIES);
        return;
    }
    ExpjIssue issue;
    if (reply && length > 0) {
        ExportTarget out =
            job->result ? job->result->out : ExportFileTarget(job->file.file, nullptr);
        int scheduled = 0; // the schedule's job counts only what a comment stands in for
        int& written = job->result ? job->result->written : scheduled;
        int& commented = job->result ? job->result->commented : job->commented;
        char errorText[300] = "";
        bool objects = job->type == EXPORT_SCRIPT || job->type == EXPORT_XML;
        uint32_t options = job->options;
        if (objects && (options & EXPORT_DEFAULT_OBJECTS)) {
            if (job->status & EXPORT_DEFAULTS_DUE)
                written += ExportDefaultObjects(job->templ, job->location,
                                                job->location->levelMask, nullptr, job->type,
                                                options, 0, out, errorText, &commented);
            job->status &= ~EXPORT_DEFAULTS_DUE;
            options &= ~EXPORT_DEFAULT_OBJECTS; // written apart, above
        }
        PCFFreeData(job->templ, job->record, 0);
        PCFInitData(job->templ, job->record, nullptr, 0, 0, 0);
        if (PCFDialogReply(nullptr, job->record, job->location, job->templ, reply, length) != 0) {
            AutoExportEnd(job, EXPORT_FAILED, request);
            CSUnlock(CS_LOCK_REPLIES);
            return;
        }
        if (!job->plan) {
            job->plan = ExportPlanNew();
            if (job->result) ExportPlanOnlyNames(job->plan, &job->names);
        }
        int rc = ExportObjectPlanned(job->plan, job->location, out, job->templ,
                                     job->location->levelMask, nullptr, job->record, 0, job->type,
                                     options, errorText);
        if (rc == EXPORT_WRITTEN) written++;
        if (rc == EXPORT_COMMENTED) commented++;
        if (request->done) issue = AutoExportInquire(job, request);
    } else {
        issue = AutoExportInquire(job, request);
    }
    CSUnlock(CS_LOCK_REPLIES);
    ExpjSend(issue);
}

void AutoExportSetNextTime(Location* location) {
    if (!location) return;
    int32_t now = AutoExportClock();
    location->exportNextTime =
        ExportNextDue(location->exportDay, location->exportTime, location->exportLastTime, now);
    // The locations are walked on the GUI thread only; a job ended on a reply thread has the
    // wake-up time recomputed by the run UM_EXPORT_NEXT asks for.
    if (ExpjStarted && GetCurrentThreadId() == GuiThreadId) AutoExportWakeTime();
}

void AutoExportWakeTime() {
    if (!ExpjStarted) {
        ExpjStarted = true;
        ExpjStartTime = AutoExportClock();
        AutoExportHelperWindow();
    }
    int32_t wake = 0;
    for (CSTreeNode* n = CSTreeFirst(LocationTree); n; n = n->next) {
        auto* l = reinterpret_cast<Location*>(n);
        if (!(l->options & LO_AUTO_EXPORT)) continue;
        int32_t t = ExportWakeCandidate(l->exportState, l->exportNextTime, l->exportLastAttempt);
        if (t && (!wake || t < wake)) wake = t;
    }
    AutoExportWakeUp = wake;
}

void AutoExportCheck() {
    int32_t now = AutoExportClock();
    if (!ExpjStarted || now - ExpjStartTime < EXPORT_START_QUIET) return;
    for (CSTreeNode* n = CSTreeFirst(LocationTree); n; n = n->next) {
        auto* l = reinterpret_cast<Location*>(n);
        if (!(l->options & LO_AUTO_EXPORT)) continue;
        if (ExportJobDue(l->exportState, l->exportNextTime, l->exportLastAttempt, now))
            AutoExportStart(l);
    }
    AutoExportWakeTime();
}

uint32_t AutoExportNewId() {
    static LONG last = 0; // raised by any thread
    LONG id = InterlockedIncrement(&last);
    return id ? static_cast<uint32_t>(id) : static_cast<uint32_t>(InterlockedIncrement(&last));
}

int AutoExportQueueRows(ExportJobResult* result, HWND notify, DialogWords* list, int32_t type,
                        uint32_t options, int allObjects, char* errorText) {
    DialogTemplate* detail = list && list->templ && list->templ->actions
                                 ? PCFFindDefByCommand(list->templ->actions[0].command, 0)
                                 : nullptr;
    const ExpjKind* kind = ExpjKinds;
    while (kind->bit && !(detail && detail->title && strcmp(detail->title, kind->title) == 0))
        ++kind;
    if (!kind->bit || detail->listLayout || !ExportCreateCode(detail)) {
        snprintf(errorText, 100, "Sorry, this object type is not supported.");
        return -1;
    }
    std::vector<std::pair<Location*, std::vector<std::string>>> names;
    if (!ExportRowNames(list, allObjects, options, &names, errorText)) return 0;
    for (auto& [location, objects] : names) {
        ExportJob job;
        job.location = location;
        job.notify = notify;
        job.type = type;
        job.options = options;
        job.mask = kind->bit;
        job.result = result;
        job.names = std::move(objects);
        AutoExportQueue(job);
    }
    return static_cast<int>(names.size());
}

void AutoExportCancel(ExportJobResult* result) {
    if (!result) return;
    CSLock(CS_LOCK_REPLIES);
    for (ExportJob* job = ExportJobQueue.head; job;) {
        ExportJob* next = job->next;
        if (job->result == result) {
            bool head = job == ExportJobQueue.head;
            ExpjDropRequests(job, nullptr);
            AutoExportFree(job);
            if (head) ExpjPost(MainWindow, UM_EXPORT_NEXT, 0);
        }
        job = next;
    }
    result->jobs = 0;
    CSUnlock(CS_LOCK_REPLIES);
}

void AutoExportResultText(const ExportJobResult& result, char* text, size_t size) {
    switch (result.status) {
    case EXPORT_DONE:
        ExportCountText(result.written, result.commented, text, size);
        return;
    case EXPORT_TIMED_OUT:
        snprintf(text, size, "No response from Command Server");
        return;
    case EXPORT_NO_STORAGE:
        snprintf(text, size, "No Storage");
        return;
    default:
        snprintf(text, size, "%s", result.error[0] ? result.error : "The export failed");
        return;
    }
}

void AutoExportReset() {
    CSLock(CS_LOCK_REPLIES);
    while (ExportJob* job = ExportJobQueue.head) {
        ExpjDropRequests(job, nullptr);
        AutoExportFree(job);
    }
    CSUnlock(CS_LOCK_REPLIES);
    ExpjStarted = false;
    ExpjStartTime = 0;
    AutoExportWakeUp = 0;
}
