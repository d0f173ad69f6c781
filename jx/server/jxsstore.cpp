// Snapshot and journal files: records checked by CRC, files replaced atomically.
#include "jxsstore.h"

#include <cerrno>
#include <cstring>

#include "jxwire.h"

namespace {

constexpr char JXS_SNAP_MAGIC[8] = {'J', 'X', 'S', 'N', 'A', 'P', '0', '1'};
constexpr size_t JXS_SNAP_HEADER = 16;        // magic, generation, reserved
constexpr uint32_t JXS_SNAP_END = 0xFFFFFFFF; // the last record: payload = record count
// Up to 1 MiB of journal WantsCheckpoint answers false whatever the snapshot's size, so a small or
// empty store is not rewritten over and over.
constexpr uint64_t JXS_CHECKPOINT_FLOOR = 1u << 20;

// Sums the eight bytes of type and generation first, then goes on over the payload by passing that
// result as the start value. The length is not summed itself, but it decides how many payload
// bytes are.
uint32_t JXSRecordCrc(uint32_t type, uint32_t generation, const uint8_t* data, size_t size) {
    uint8_t head[8];
    JXWPutU32(head, type);
    JXWPutU32(head + 4, generation);
    return JXSCrc32(data, size, JXSCrc32(head, sizeof head));
}

// Adds to the end of out instead of replacing it, which lets Checkpoint build a whole snapshot in
// one vector. The offsets (length 0, type 4, generation 8, CRC 12, payload 16) are read back by
// JXSDecodeRecord, so the two must change together.
void JXSEncodeRecord(std::vector<uint8_t>* out, uint32_t type, uint32_t generation,
                     const void* data, size_t size) {
    size_t at = out->size();
    out->resize(at + JXS_RECORD_HEADER + size);
    // Taken after the resize, which may move the buffer.
    uint8_t* p = out->data() + at;
    JXWPutU32(p, uint32_t(size));
    JXWPutU32(p + 4, type);
    JXWPutU32(p + 8, generation);
    JXWPutU32(p + 12, JXSRecordCrc(type, generation, static_cast<const uint8_t*>(data), size));
    // An empty record may come with a null data pointer, which memcpy must not be given even for
    // zero bytes.
    if (size) std::memcpy(p + JXS_RECORD_HEADER, data, size);
}

// Outcome of decoding the record at an offset.
enum JXSRecordState { JXS_REC_OK, JXS_REC_SHORT, JXS_REC_BAD_CRC, JXS_REC_TOO_LONG };

// data points into the buffer that was decoded and owns nothing, so a view is good only while that
// buffer lives unchanged.
struct JXSRecordView {
    uint32_t type = 0;
    uint32_t generation = 0;
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// Only JXS_REC_OK and JXS_REC_BAD_CRC fill the view; the other outcomes leave it untouched.
// ReplayJournal relies on the size being set for a bad CRC to tell whether the record reaches the
// end of the file.
JXSRecordState JXSDecodeRecord(const uint8_t* p, size_t room, JXSRecordView* view) {
    if (room < JXS_RECORD_HEADER) return JXS_REC_SHORT;
    uint32_t length = JXWGetU32(p);
    if (length > JXS_MAX_RECORD) return JXS_REC_TOO_LONG;
    // The first check has made sure that the subtraction cannot wrap. With room 20 and length 8,
    // only 4 payload bytes are present, so the record is short.
    if (length > room - JXS_RECORD_HEADER) return JXS_REC_SHORT;
    view->size = length;
    view->type = JXWGetU32(p + 4);
    view->generation = JXWGetU32(p + 8);
    view->data = p + JXS_RECORD_HEADER;
    if (JXWGetU32(p + 12) != JXSRecordCrc(view->type, view->generation, view->data, length))
        return JXS_REC_BAD_CRC;
    return JXS_REC_OK;
}

} // namespace

// Passing an earlier result as crc continues that sum, because the inversion on entry undoes the
// one on return: the CRC of A followed by B is the CRC of B started from the CRC of A. With size 0
// the crc given comes back unchanged.
uint32_t JXSCrc32(const void* data, size_t size, uint32_t crc) {
    static uint32_t table[256];
    static std::once_flag once;
    // Built on the first call; call_once makes other threads that arrive meanwhile wait for the
    // complete table.
    std::call_once(once, [] {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            // One step for each bit, lowest first. For i = 128 seven steps only shift, c becomes
            // 1, and the eighth gives 0xEDB88320.
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
    });
    const uint8_t* p = static_cast<const uint8_t*>(data);
    crc = ~crc;
    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

namespace {

// Keeps a copy of a file before recovery changes what is read of it: <path>.damaged.
void JXSKeepDamaged(const std::string& path, const std::vector<uint8_t>& data,
                    const JXSStore::LogFn& log) {
    // A copy that cannot be written is logged but does not stop the recovery.
    std::string kept = path + ".damaged";
    if (JXSWriteFileSafely(kept, data.data(), data.size()) == 0)
        log(path + ": the file as it was is kept as " + kept);
    else
        log(path + ": the file as it was could not be kept as " + kept);
}

std::string JXSRecordPlace(const std::string& path, uint32_t number, size_t at) {
    return path + ": record " + std::to_string(number) + " at offset " + std::to_string(at);
}

// Feeds one intact record to onRecord. One it refuses stops the open, unless recovery may
// leave it out (the file as it was is kept first, once). 0 or the refusal's code.
int JXSApplyRecord(const std::string& path, const std::vector<uint8_t>& data, uint32_t number,
                   size_t at, const JXSRecordView& view, JXSRecoverMode mode,
                   const JXSStore::RecordFn& onRecord, const JXSStore::LogFn& log, bool* kept,
                   std::string* error) {
    std::string what;
    // The text put into what ends up in both the error and the log line, next to the file, record
    // number and offset.
    int rc = onRecord(view.type, view.data, view.size, &what);
    if (!rc) return 0;
    std::string place = JXSRecordPlace(path, number, at) + " (" + what + ")";
    if (!mode.skip) {
        *error = place + " cannot be read; start with --recover-skip to leave it out";
        return rc;
    }
    if (!*kept) JXSKeepDamaged(path, data, log);
    *kept = true;
    log(place + " cannot be read and is left out (--recover-skip)");
    return 0;
}

} // namespace

// The snapshot has to come first: it sets generation_, by which ReplayJournal decides which
// journal records still count. When the open fails part way, the records fed so far have already
// reached onRecord and are not taken back.
int JXSStore::Open(const std::string& dir, const std::string& base, JXSRecoverMode mode,
                   const RecordFn& onRecord, const LogFn& log, std::string* error) {
    dir_ = dir;
    snapPath_ = dir + "/" + base + ".snap";
    journalPath_ = dir + "/" + base + ".jnl";
    // Stands when there is no snapshot file; the first Checkpoint then writes generation 2.
    generation_ = 1;
    snapshotSize_ = 0;
    int rc = LoadSnapshot(mode, onRecord, log, error);
    if (rc) return rc;
    // Opened before the replay, which may have to cut the file through journal_.
    rc = journal_.Open(journalPath_);
    if (rc) {
        *error = journalPath_ + ": cannot open (" + std::strerror(rc) + ")";
        return rc;
    }
    rc = ReplayJournal(mode, onRecord, log, error);
    appended_ = synced_ = 0;
    return rc;
}

void JXSStore::Close() {
    journal_.Close();
}

// Walks the records until the end record, whose count and position prove the file complete.
// Running out of data without one decodes as a short record and so counts as damage. The snapshot
// file itself is not changed, even when recovery leaves records out.
int JXSStore::LoadSnapshot(JXSRecoverMode mode, const RecordFn& onRecord, const LogFn& log,
                           std::string* error) {
    std::vector<uint8_t> data;
    int rc = JXSReadFile(snapPath_, &data);
    if (rc == ENOENT) return 0;
    if (rc) {
        *error = snapPath_ + ": cannot read (" + std::strerror(rc) + ")";
        return rc;
    }
    if (data.size() < JXS_SNAP_HEADER || std::memcmp(data.data(), JXS_SNAP_MAGIC, 8) != 0) {
        *error = snapPath_ + ": not a snapshot file";
        return EINVAL;
    }
    generation_ = JXWGetU32(data.data() + 8);
    snapshotSize_ = data.size();
    size_t at = JXS_SNAP_HEADER;
    uint32_t count = 0;
    bool kept = false;
    for (;;) {
        JXSRecordView view;
        JXSRecordState state = JXSDecodeRecord(data.data() + at, data.size() - at, &view);
        // A record of another generation has no place in this snapshot, so it is treated like a
        // failed CRC.
        if (state != JXS_REC_OK || view.generation != generation_) {
            // count holds the intact records so far: after three of them the message names record
            // 4 and offers to load the 3 before it.
            std::string place = JXSRecordPlace(snapPath_, count + 1, at) + " is damaged";
            if (!mode.truncate) {
                *error = place + "; start with --recover-truncate to load the " +
                         std::to_string(count) + " records before it and leave out the rest";
                return EINVAL;
            }
            if (!kept) JXSKeepDamaged(snapPath_, data, log);
            log(place + "; it and the records after it are left out (--recover-truncate)");
            return 0;
        }
        size_t recordAt = at;
        at += JXS_RECORD_HEADER + view.size;
        if (view.type == JXS_SNAP_END) {
            // The end record must hold the number of records before it and be the last thing in
            // the file; bytes after it are damage too.
            if (view.size != 4 || JXWGetU32(view.data) != count || at != data.size()) {
                if (mode.truncate) {
                    if (!kept) JXSKeepDamaged(snapPath_, data, log);
                    log(snapPath_ + ": damaged end record; the " + std::to_string(count) +
                        " records before it are kept (--recover-truncate)");
                    return 0;
                }
                *error = snapPath_ + ": damaged end record; start with --recover-truncate to " +
                         "load the " + std::to_string(count) + " records before it";
                return EINVAL;
            }
            return 0;
        }
        // Counted before it is applied, so a record left out by --recover-skip still agrees with
        // the count in the end record.
        ++count;
        rc = JXSApplyRecord(snapPath_, data, count, recordAt, view, mode, onRecord, log, &kept,
                            error);
        if (rc) return rc;
    }
}

int JXSStore::ReplayJournal(JXSRecoverMode mode, const RecordFn& onRecord, const LogFn& log,
                            std::string* error) {
    std::vector<uint8_t> data;
    int rc = JXSReadFile(journalPath_, &data);
    // A missing journal leaves data empty, and the loop below does nothing.
    if (rc && rc != ENOENT) {
        *error = journalPath_ + ": cannot read (" + std::strerror(rc) + ")";
        return rc;
    }
    size_t at = 0;
    uint32_t replayed = 0, number = 0;
    bool kept = false;
    while (at < data.size()) {
        JXSRecordView view;
        size_t room = data.size() - at;
        JXSRecordState state = JXSDecodeRecord(data.data() + at, room, &view);
        // A write cut off by a crash leaves a record that is too short, or one that ends exactly
        // at the end of the file with a wrong CRC. Either is dropped without any switch.
        bool last = state == JXS_REC_SHORT ||
                    (state == JXS_REC_BAD_CRC && JXS_RECORD_HEADER + view.size == room);
        // An intact record newer than the snapshot means that the snapshot does not belong to this
        // journal, such as a generation 3 record when no snapshot was found and generation_ is 1.
        // As last is worked out before this line, such a record is not dropped as a torn one.
        if (state == JXS_REC_OK && view.generation > generation_) state = JXS_REC_BAD_CRC;
        ++number;
        if (state != JXS_REC_OK) {
            if (last) {
                log(journalPath_ + ": incomplete last record at offset " + std::to_string(at) +
                    " dropped");
            } else if (mode.truncate) {
                if (!kept) JXSKeepDamaged(journalPath_, data, log);
                log(journalPath_ + ": damaged record at offset " + std::to_string(at) +
                    "; the journal is cut there (--recover-truncate)");
            } else {
                *error = journalPath_ + ": damaged record at offset " + std::to_string(at) +
                         " of " + std::to_string(data.size()) +
                         " bytes; start with --recover-truncate to discard it and what follows";
                return EINVAL;
            }
            // The broken bytes must go before anything is appended, or later records would lie
            // behind them, where the next replay could not reach them.
            rc = journal_.Truncate(at);
            if (rc) {
                *error = journalPath_ + ": cannot cut the damaged end";
                return rc;
            }
            break;
        }
        size_t recordAt = at;
        at += JXS_RECORD_HEADER + view.size;
        // Left behind when a checkpoint wrote its snapshot but did not get to empty the journal.
        // Applying these would repeat changes that the snapshot already holds.
        if (view.generation < generation_) continue; // already part of the snapshot
        ++replayed;
        rc = JXSApplyRecord(journalPath_, data, number, recordAt, view, mode, onRecord, log, &kept,
                            error);
        if (rc) return rc;
    }
    if (replayed) log(journalPath_ + ": " + std::to_string(replayed) + " records replayed");
    return 0;
}

int JXSStore::Append(uint32_t type, const void* data, size_t size, bool syncNow) {
    std::vector<uint8_t> record;
    record.reserve(JXS_RECORD_HEADER + size);
    {
        // Held over encoding and writing, so generation_ cannot change between them and appended_
        // matches what was written.
        std::lock_guard<std::mutex> hold(appendLock_);
        JXSEncodeRecord(&record, type, generation_, data, size);
        int rc = journal_.Append(record.data(), record.size());
        if (rc) return rc;
        appended_ += record.size();
    }
    // Reached after appendLock_ is released: Sync takes that lock itself, and after syncLock_.
    if (fsyncMode_ == JXS_FSYNC_ALWAYS || (syncNow && fsyncMode_ == JXS_FSYNC_COMMIT))
        return Sync();
    return 0;
}

// Callers queue on syncLock_. If A and B have appended up to byte 250 when A gets in, A's flush
// covers both, and B then finds synced_ at 250 and returns without a flush of its own.
int JXSStore::Sync() {
    if (fsyncMode_ == JXS_FSYNC_NEVER) return 0;
    std::lock_guard<std::mutex> hold(syncLock_);
    uint64_t target;
    {
        // Held only to read the counter, so other threads can append while the flush runs. Their
        // bytes lie beyond target and are not claimed as durable.
        std::lock_guard<std::mutex> a(appendLock_);
        target = appended_;
    }
    if (synced_ >= target) return 0;
    int rc = journal_.Sync();
    // Left alone on failure, so the next caller tries the flush again.
    if (!rc) synced_ = target;
    return rc;
}

bool JXSStore::WantsCheckpoint() const {
    uint64_t size = journal_.Size();
    // With a 3 MiB snapshot the journal must pass 6 MiB; with one of 100 KiB the floor decides.
    return size > JXS_CHECKPOINT_FLOOR && size > 2 * snapshotSize_;
}

// fill has to emit the complete state, since the journal is emptied afterwards. The caller must
// keep Append out from the start of fill until the return: the locks are taken only once the
// snapshot is written, and a record appended before that would be cut without being in it.
int JXSStore::Checkpoint(const std::function<void(const EmitFn&)>& fill) {
    uint32_t next = generation_ + 1;
    std::vector<uint8_t> out(JXS_SNAP_HEADER, 0);
    std::memcpy(out.data(), JXS_SNAP_MAGIC, 8);
    JXWPutU32(out.data() + 8, next);
    uint32_t count = 0;
    fill([&](uint32_t type, const void* data, size_t size) {
        JXSEncodeRecord(&out, type, next, data, size);
        ++count;
    });
    uint8_t end[4];
    JXWPutU32(end, count);
    JXSEncodeRecord(&out, JXS_SNAP_END, next, end, sizeof end);
    // The snapshot is in place before the journal is touched. If the process stops in between, the
    // next open finds, say, snapshot 5 with journal records of generation 4 and skips them. On
    // failure nothing in the store has changed.
    int rc = JXSWriteFileSafely(snapPath_, out.data(), out.size());
    if (rc) return rc;
    // The same order as in Sync, syncLock_ before appendLock_; the reverse could deadlock with it.
    std::lock_guard<std::mutex> syncHold(syncLock_);
    std::lock_guard<std::mutex> hold(appendLock_);
    generation_ = next;
    snapshotSize_ = out.size();
    // generation_ has already moved on, so if the cut fails, the old records stay recognisable and
    // new ones are still replayed.
    rc = journal_.Truncate(0);
    if (!rc && fsyncMode_ != JXS_FSYNC_NEVER) rc = journal_.Sync();
    appended_ = synced_ = 0;
    return rc;
}
