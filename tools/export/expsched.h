// The scheduled export's rules over a given time: file name templates, next due times, the
// wake-up time a location asks for and whether a job is due; and the job status words.
#pragma once

#include <cstdint>

// Job status words: the state in the high bits; while running, the object type bit being
// inquired in the low bits, and 0x1 while the kind's default objects are still to be written;
// done, the number of objects a comment stands in for (no script command can hold a value of
// theirs) in the low bits.
enum ExportJobState : uint32_t {
    EXPORT_QUEUED = 0x100000,
    EXPORT_RUNNING = 0x200000,
    EXPORT_TIMED_OUT = 0x400000,
    EXPORT_DONE = 0x800000,
    EXPORT_FAILED = 0x1000000,
    EXPORT_NO_STORAGE = 0x2000000,
    EXPORT_CANNOT_OPEN = 0x4000000,
    EXPORT_STATE_BITS = 0xFFF00000,
    EXPORT_DEFAULTS_DUE = 0x1,
    // Done: the objects a comment stands in for, at most this many.
    EXPORT_COUNT_BITS = 0xFFFFF,
};

constexpr int32_t EXPORT_EVERY_DAY = 8;         // the weekday of a daily schedule
constexpr int32_t EXPORT_RETRY_SECONDS = 600;   // a failed job is tried again after its start
constexpr int32_t EXPORT_JOB_TIMEOUT = 30;      // a running job without activity ends
constexpr int32_t EXPORT_START_QUIET = 300;     // nothing is due this soon after start
constexpr unsigned EXPORT_NAME_LIMIT = 259;     // characters of an expanded file name

// The template with its codes replaced (%% %D %m %d %H %M %S %t %y from the local time now,
// %q and %l the names given (nothing when null), %iN the counter, set to 1 when 0, with N its
// cycle, given back in *cycle, 0 without %i). False when the name would be longer than
// EXPORT_NAME_LIMIT characters.
bool ExportExpandFileName(const char* fileTemplate, int32_t now, const char* qmName,
                          const char* locationName, int32_t* counter, int32_t* cycle,
                          char out[EXPORT_NAME_LIMIT + 1]);
// The counter one up, back to 1 after the cycle (nothing without a cycle).
void ExportCountUp(int32_t* counter, int32_t cycle);
// The next due time of a schedule: day 0 an interval of minutes after the last export (now
// without one); day 1 (Sunday) to 7 (Saturday), or 8 for every day, at minutes after
// midnight local time; 0 minutes no schedule (0). Never earlier than now.
int32_t ExportNextDue(int32_t day, int32_t minutes, int32_t lastExport, int32_t now);
// The time a location's export asks to be woken at (0: none).
int32_t ExportWakeCandidate(uint32_t lastStatus, int32_t nextDue, int32_t lastStart);
// Whether a job is to be started for a location now.
bool ExportJobDue(uint32_t lastStatus, int32_t nextDue, int32_t lastStart, int32_t now);
