// The synchronise dialog's run: one command at a time, completions matched by row and run,
// the time-out of a command without answer.
#include "synccore.h"

namespace {

// Marks the row done with its outcome and counts it.
void SyncxFinishRow(SyncRun& run, int row, bool failed, const char* text) {
    // The index is not checked here: callers pass a row they have already matched against the run
    // or reached in the loop.
    SyncRow& r = run.rows[static_cast<size_t>(row)];
    if (text && text[0]) {
        r.status = text;
        r.hasStatus = true;
    }
    r.done = true;
    if (failed)
        run.failedCount++;
    else
        run.doneCount++;
}

// Issues the next row to apply that is not done; rows that cannot be issued count as failed
// at once.
SyncStep SyncxNext(SyncRun& run, int64_t now) {
    // Each call scans from the first row and relies on done to skip finished ones. With rows 0 and
    // 2 of three selected, the first call issues 0, and the call after its completion passes 0 and
    // 1 and issues 2.
    for (size_t i = 0; i < run.rows.size(); ++i) {
        SyncRow& r = run.rows[i];
        if (!r.toApply || r.done) continue;
        // Set before the call, so the run already names this row while issue is working.
        run.outstanding = static_cast<int>(i);
        run.issuedAt = now;
        if (run.issue && run.issue(run.context, static_cast<int>(i), run.number) == 0)
            return SYNC_STEP_WAIT;
        run.outstanding = -1;
        SyncxFinishRow(run, static_cast<int>(i), true, nullptr);
    }
    // Reached when no row is left to wait for, also when none was selected. A single failure keeps
    // the dialog open even if closing was asked for.
    run.busy = false;
    run.outstanding = -1;
    return run.closeWhenDone && run.failedCount == 0 ? SYNC_STEP_CLOSE : SYNC_STEP_IDLE;
}

} // namespace

SyncCounts SyncCountRows(const SyncRun& run) {
    SyncCounts counts;
    for (const SyncRow& r : run.rows) {
        if (!r.selected) continue;
        // An object found only on B has to be defined on A, and the other way round.
        if (r.flags & SYNC_ONLY_B) counts.defineA++;
        if (r.flags & SYNC_ONLY_A) counts.defineB++;
        if (r.flags & SYNC_DIFFERS) counts.alter++;
    }
    return counts;
}

bool SyncCanApply(const SyncRun& run) {
    SyncCounts c = SyncCountRows(run);
    return !run.busy && (c.defineA || c.defineB || c.alter);
}

void SyncClearOutcomes(SyncRun& run) {
    for (SyncRow& r : run.rows) {
        r.status.clear();
        r.hasStatus = false;
        r.done = false;
    }
    run.doneCount = run.failedCount = run.toApply = 0;
}

SyncStep SyncStart(SyncRun& run, bool closeWhenDone, int64_t now) {
    if (run.busy) return SYNC_STEP_WAIT;
    run.closeWhenDone = closeWhenDone;
    run.busy = true;
    // Must come before the loop, which counts toApply up from 0.
    SyncClearOutcomes(run);
    for (SyncRow& r : run.rows) {
        // The selection is fixed here; changing it during the run does not alter what is applied.
        r.toApply = r.selected;
        if (r.toApply) run.toApply++;
    }
    // A new number: completions of an earlier run no longer match.
    run.number = (run.number + 1) & 0xFFFF;
    // The number has to fit the 16 bits SyncPackContext gives it, and 0 is skipped: 65535 is
    // followed by 1.
    if (run.number == 0) run.number = 1;
    return SyncxNext(run, now);
}

SyncStep SyncComplete(SyncRun& run, int row, uint32_t number, bool failed, const char* text,
                      int64_t now) {
    // Only the answer to the command now outstanding counts. One that arrives after its row timed
    // out is ignored, since the run has moved on.
    if (!run.busy || row < 0 || row != run.outstanding || number != run.number ||
        static_cast<size_t>(row) >= run.rows.size())
        return SYNC_STEP_IGNORED;
    run.outstanding = -1;
    SyncxFinishRow(run, row, failed, text);
    return SyncxNext(run, now);
}

SyncStep SyncProceed(SyncRun& run, int row, uint32_t number, const char* failedText,
                     int64_t now) {
    if (!run.busy || row < 0 || row != run.outstanding || number != run.number ||
        static_cast<size_t>(row) >= run.rows.size())
        return SYNC_STEP_IGNORED;
    // The same row is issued once more with a fresh time-out and stays outstanding, so a command
    // in several steps still counts as one row.
    run.issuedAt = now;
    if (run.issue && run.issue(run.context, row, run.number) == 0) return SYNC_STEP_WAIT;
    run.outstanding = -1;
    SyncxFinishRow(run, row, true, failedText);
    return SyncxNext(run, now);
}

SyncStep SyncTick(SyncRun& run, int64_t now) {
    if (!run.busy || run.outstanding < 0) return run.busy ? SYNC_STEP_WAIT : SYNC_STEP_IDLE;
    // Times are in seconds, and a wait of exactly SYNC_TIMEOUT_SECONDS already counts as expired.
    if (now - run.issuedAt < SYNC_TIMEOUT_SECONDS) return SYNC_STEP_WAIT;
    int row = run.outstanding;
    run.outstanding = -1;
    SyncxFinishRow(run, row, true, SYNC_NO_RESPONSE);
    return SyncxNext(run, now);
}

const char* SyncRowStatus(const SyncRow& row) {
    if (!row.done) return "";
    return row.hasStatus ? row.status.c_str() : "Done";
}

uint32_t SyncPackContext(int row, uint32_t number) {
    // Row 3 of run 2 gives 0x00020003. Rows must stay below 65536 to come back unchanged.
    return (static_cast<uint32_t>(row) & 0xFFFF) | ((number & 0xFFFF) << 16);
}

void SyncUnpackContext(uint32_t context, int* row, uint32_t* number) {
    *row = static_cast<int>(context & 0xFFFF);
    *number = context >> 16;
}
