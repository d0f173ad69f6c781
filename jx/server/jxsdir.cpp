// The directory file is rewritten whole (temporary file, rename) under "jxqm.dir.lock", so
// that readers never see half a file and writers never lose each other's entries.
#include "jxsdir.h"

#include <cerrno>

#include "jxsos.h"

namespace {

// Entries whose process is no longer alive are left out of the result, so both writers below purge
// stale entries simply by writing back what this returns.
std::vector<JXWDirEntry> JXSReadLiveEntries(const std::string& dataDir) {
    std::vector<uint8_t> data;
    JXSReadFile(dataDir + "/" + JXW_DIR_FILE, &data);
    std::vector<JXWDirEntry> entries = JXWParseDirectory(std::string(data.begin(), data.end()));
    std::vector<JXWDirEntry> live;
    for (const JXWDirEntry& e : entries)
        if (JXSProcessAlive(e.pid)) live.push_back(e);
    return live;
}

int JXSWriteEntries(const std::string& dataDir, const std::vector<JXWDirEntry>& entries) {
    std::string text = JXWFormatDirectory(entries);
    return JXSWriteFileSafely(dataDir + "/" + JXW_DIR_FILE, text.data(), text.size());
}

} // namespace

int JXSRegisterDirectory(const std::string& dataDir, const JXWDirEntry& entry, std::string* error) {
    JXSFileLock lock;
    int rc = lock.Lock(dataDir + "/" + JXW_DIR_FILE + ".lock", true);
    if (rc) {
        *error = "cannot lock the directory file in " + dataDir;
        return rc;
    }
    std::vector<JXWDirEntry> kept;
    for (const JXWDirEntry& e : JXSReadLiveEntries(dataDir)) {
        // The old entry of the same name is skipped before the default check, so a default queue
        // manager that registers again does not collide with itself.
        if (e.qmName == entry.qmName) continue;
        if (entry.IsDefault() && e.IsDefault()) {
            *error = "queue manager " + e.qmName + " is already the default queue manager";
            // Returning here leaves the file as it was, stale entries included, because nothing
            // has been written yet.
            return EEXIST;
        }
        kept.push_back(e);
    }
    kept.push_back(entry);
    rc = JXSWriteEntries(dataDir, kept);
    if (rc) *error = "cannot write the directory file in " + dataDir;
    return rc;
}

void JXSUnregisterDirectory(const std::string& dataDir, const std::string& qmName, int pid) {
    JXSFileLock lock;
    // Without the lock the entry is left behind; once its process ends, the next successful
    // rewrite drops it as not alive.
    if (lock.Lock(dataDir + "/" + JXW_DIR_FILE + ".lock", true)) return;
    std::vector<JXWDirEntry> kept;
    // Both name and pid must match: if the queue manager was started again as another process, the
    // newer process's entry stays.
    for (const JXWDirEntry& e : JXSReadLiveEntries(dataDir))
        if (!(e.qmName == qmName && e.pid == pid)) kept.push_back(e);
    JXSWriteEntries(dataDir, kept);
}
