// The fake command path of the scheduled export's tests: the inquiries a job sends are listed
// as the command path lists them, and their replies are handed to the job as the reply
// processing hands them on.
#pragma once

#include <cstdint>
#include <vector>

struct DialogTemplate;
struct Location;
struct ObjectRecord;

struct SentInquiry {
    DialogTemplate* templ;
    uint32_t sequence;
};
// The inquiries sent, in order (the test thread's).
extern std::vector<SentInquiry> SentInquiries;
// In the place of AutoExportIssue: the inquiry listed as a pending request with the job's
// sequence as its context and the job's callback.
int FakeIssue(DialogTemplate* templ, ObjectRecord* record, Location* location, uint32_t sequence);
// The default objects' inquiries asked for (none is sent).
extern int DefaultsAsked;
// The job queue emptied, and this command path and the clock put in place of the real ones
// (the GUI thread is the caller's).
void FakeCommandPath(int32_t (*clock)());
// One reply of the inquiry with that sequence (no message: an empty reply), lock 5 held.
void FakeReply(uint32_t sequence, const std::vector<uint8_t>* message, bool last, int error = 0);
