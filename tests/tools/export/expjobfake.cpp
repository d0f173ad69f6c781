/*
 * Stands in for the command path under the export job tests: FakeCommandPath swaps in the hooks,
 * FakeIssue records each inquiry, and FakeReply calls the job's callback directly, so no queue
 * manager is needed.
 */
#include "expjobfake.h"

#include <windows.h>

#include "autoexport.h"
#include "cs.h"
#include "expjob.h"
#include "pcfcmd.h"

#include "cssettings.h"
#include "defobj.h"

std::vector<SentInquiry> SentInquiries;
int DefaultsAsked = 0;

namespace {

// Lists no pending request, so no reply follows; a test sets the location's defaultsState itself.
int FakeDefaultsIssue(DialogTemplate*, ObjectRecord*, Location*, uint32_t) {
    DefaultsAsked++;
    return 0;
}

} // namespace

void FakeCommandPath(int32_t (*clock)()) {
    GuiThreadId = GetCurrentThreadId();
    AutoExportReset();
    SentInquiries.clear();
    AutoExportIssue = FakeIssue;
    AutoExportClock = clock;
    PCFDefaultsIssue = FakeDefaultsIssue;
}

int FakeIssue(DialogTemplate* templ, ObjectRecord*, Location* location, uint32_t sequence) {
    SentInquiries.push_back({templ, sequence});
    PendingRequest fields{};
    fields.location = location;
    fields.templ = templ;
    fields.context = sequence;
    fields.callback = AutoExportReply;
    AddPendingRequest(fields);
    return 0;
}

void FakeReply(uint32_t sequence, const std::vector<uint8_t>* message, bool last, int error) {
    // A fresh request carrying only the sequence, not the listed one, so a test can deliver a late
    // reply after its inquiry has left the list.
    PendingRequest r{};
    r.context = sequence;
    r.callback = AutoExportReply;
    r.done = last;
    CSLock(CS_LOCK_REPLIES);
    AutoExportReply(&r, 13, message ? message->data() : nullptr,
                    message ? static_cast<int32_t>(message->size()) : 0, error, "");
    CSUnlock(CS_LOCK_REPLIES);
}
