// Persistence of the queue manager: a snapshot file and a journal of records appended after
// it, linked by a generation number; recovery loads the one and replays the other.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "jxsos.h"

uint32_t JXSCrc32(const void* data, size_t size, uint32_t crc = 0);

// Every record, in the snapshot and in the journal: {length, type, generation, CRC32, payload};
// the CRC covers type, generation and payload.
constexpr size_t JXS_RECORD_HEADER = 16;
constexpr uint32_t JXS_MAX_RECORD = 256u * 1024u * 1024u;

// When the journal is synchronised to disk.
enum JXSFsyncMode : int { JXS_FSYNC_ALWAYS = 0, JXS_FSYNC_COMMIT = 1, JXS_FSYNC_NEVER = 2 };

// What recovery may leave out of a damaged store, each only when the queue manager is started
// with the switch that asks for it; the file is kept as <file>.damaged first.
struct JXSRecoverMode {
    bool truncate = false; // --recover-truncate: a damaged record and what follows it
    bool skip = false;     // --recover-skip: an intact record that cannot be read
};

class JXSStore {
  public:
    // Applies one record; a non-zero return refuses it, with what (the record, and why) said.
    using RecordFn =
        std::function<int(uint32_t type, const uint8_t* data, size_t size, std::string* what)>;
    using LogFn = std::function<void(const std::string& line)>;
    // Emits one record into a snapshot being written.
    using EmitFn = std::function<void(uint32_t type, const void* data, size_t size)>;

    // Opens <dir>/<base>.snap and <base>.jnl and feeds every record to onRecord: the snapshot's,
    // then the journal's of the same generation. A torn or failing last journal record is
    // dropped and logged. Otherwise a damaged record, or one onRecord refuses, fails the open
    // with error naming the file, the record and the switch that recovers from it; with that
    // switch the record (and for a damaged one what follows) is left out and logged.
    int Open(const std::string& dir, const std::string& base, JXSRecoverMode mode,
             const RecordFn& onRecord, const LogFn& log, std::string* error);
    void Close();

    // Appends a journal record; with syncNow (or fsync mode "always") it reaches the disk
    // before the call returns. Returns 0 or an errno-style code.
    int Append(uint32_t type, const void* data, size_t size, bool syncNow);
    // Makes everything appended so far durable (group commit: one flush serves many callers).
    int Sync();
    // True when the journal has grown past twice the snapshot (and past a floor).
    bool WantsCheckpoint() const;
    // Writes a new snapshot of generation + 1 from fill, then empties the journal.
    int Checkpoint(const std::function<void(const EmitFn&)>& fill);

    void SetFsyncMode(int mode) { fsyncMode_ = mode; }
    uint32_t Generation() const { return generation_; }
    uint64_t JournalSize() const { return journal_.Size(); }

  private:
    int LoadSnapshot(JXSRecoverMode mode, const RecordFn& onRecord, const LogFn& log,
                     std::string* error);
    int ReplayJournal(JXSRecoverMode mode, const RecordFn& onRecord, const LogFn& log,
                      std::string* error);

    std::string snapPath_;
    std::string journalPath_;
    std::string dir_;
    JXSAppendFile journal_;
    uint32_t generation_ = 1;
    uint64_t snapshotSize_ = 0;
    int fsyncMode_ = JXS_FSYNC_COMMIT;
    std::mutex appendLock_;
    std::mutex syncLock_;
    uint64_t appended_ = 0; // bytes appended since open
    uint64_t synced_ = 0;   // of which known to be on disk
};
