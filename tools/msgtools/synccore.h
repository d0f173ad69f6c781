// The run of the synchronise dialog without its window: the rows of the comparison that differ,
// their marks and outcomes, the counts, and the commands issued one at a time (a row may take
// several, one after the other). A completion
// names its row by index and by the number of the run it belongs to; one that does not name
// the outstanding row of the current run is ignored, and a command that has no completion
// within the time-out counts as failed, after which the run goes on. The window gives the
// time (seconds on any clock that only goes forward) and issues the commands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int64_t SYNC_TIMEOUT_SECONDS = 60;
constexpr const char* SYNC_NO_RESPONSE = "No response from Command Server";

// The comparison item's flags a row is made for (the list entry's own bits).
enum SyncItemFlag : uint16_t {
    SYNC_ONLY_A = 0x80,  // define on B
    SYNC_ONLY_B = 0x100, // define on A
    SYNC_DIFFERS = 0x200 // alter on the chosen side
};
constexpr uint16_t SYNC_ITEM_FLAGS = SYNC_ONLY_A | SYNC_ONLY_B | SYNC_DIFFERS;

struct SyncRow {
    uint16_t flags;       // SYNC_ bits of the item
    uint32_t entryOffset; // the item in the dialog's copy of the comparison list
    bool selected;        // selected in the dialog's list
    bool toApply;         // selected when the last OK or Apply started
    bool done;
    bool hasStatus;
    std::string status; // the command's text
};

// Issues the command of a row of a run: 0 when it was issued (a completion follows), else it
// could not be.
using SyncIssueFunction = int (*)(void* context, int row, uint32_t run);

struct SyncRun {
    std::vector<SyncRow> rows;
    bool busy = false;
    bool closeWhenDone = false;
    int toApply = 0;
    int doneCount = 0;
    int failedCount = 0;
    int outstanding = -1;  // the row whose command is out, or -1
    uint32_t number = 0;   // of the current run; raised at every start
    int64_t issuedAt = 0;  // when the outstanding command went out
    SyncIssueFunction issue = nullptr;
    void* context = nullptr;
};

// What the window does next.
enum SyncStep {
    SYNC_STEP_WAIT,    // a command is out
    SYNC_STEP_IDLE,    // the run has ended (or none runs): show the counts
    SYNC_STEP_CLOSE,   // the run of OK ended without failures: the window closes
    SYNC_STEP_IGNORED, // the completion names no outstanding command: nothing changed
};

// The selected rows counted by what they ask for.
struct SyncCounts {
    int defineA = 0; // only on B
    int defineB = 0; // only on A
    int alter = 0;
};
SyncCounts SyncCountRows(const SyncRun& run);
// OK and Apply are offered: not busy, and a selected row to apply.
bool SyncCanApply(const SyncRun& run);

// Forgets every outcome: statuses, done marks and the counts.
void SyncClearOutcomes(SyncRun& run);
// Starts a run of the selected rows (OK with closeWhenDone); nothing while one runs.
SyncStep SyncStart(SyncRun& run, bool closeWhenDone, int64_t now);
// The completion of a command: failed, with its text (null or empty: none).
SyncStep SyncComplete(SyncRun& run, int row, uint32_t number, bool failed, const char* text,
                      int64_t now);
// A command of the outstanding row was answered and the row takes another: the issue function
// is called again for the row, whose time-out counts from now. A row whose next command cannot
// be issued counts as failed, with the text.
SyncStep SyncProceed(SyncRun& run, int row, uint32_t number, const char* failedText, int64_t now);
// The time passes: an outstanding command past the time-out counts as failed.
SyncStep SyncTick(SyncRun& run, int64_t now);
// The text a row's status column shows: its text, "Done" for a done row without one, else "".
const char* SyncRowStatus(const SyncRow& row);

// The completion context carried by a command (a 32-bit word): row index and run number.
uint32_t SyncPackContext(int row, uint32_t number);
void SyncUnpackContext(uint32_t context, int* row, uint32_t* number);
