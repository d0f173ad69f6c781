// A queue manager's files as a crash, a full disk or anybody with access to the data directory
// may have left them: recovery reads them or refuses with a reason, and never reads outside a
// record; what it reads, written as a snapshot, is read back the same. The input is the files,
// each a 4-byte length (little-endian) and its bytes: objects.snap,
// objects.jnl, messages.snap, messages.jnl and users. The input's length picks whether
// recovery may leave out what it cannot read, so that what follows a bad record is read too.
#include "jxsstate.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

// A scratch directory for the process, removed with what is in it when the process ends.
const std::string& JXFDir() {
    static char made[] = "/tmp/jxfuzzstoreXXXXXX"; // outlives the exit handlers
    static const std::string dir = [] {
        if (!mkdtemp(made)) std::abort();
        std::atexit([] { std::system((std::string("rm -rf '") + made + "'").c_str()); });
        return std::string(made);
    }();
    return dir;
}

// What a recovery made: every object by kind and name with its attribute count and depth,
// every durable subscription.
using JXFSummary = std::vector<std::string>;

JXFSummary JXFSummarize(JXSEngineState& s) {
    JXFSummary out;
    for (int k = 0; k < JXSK_COUNT; ++k)
        for (const auto& [name, obj] : s.objects[k])
            out.push_back(std::to_string(k) + " " + name + " " + std::to_string(obj->attrs.size()) +
                          " " + std::to_string(obj->queue ? obj->queue->msgs.Size() : 0));
    for (const auto& [id, sub] : s.subs)
        out.push_back("sub " + std::to_string(id) + " " + sub->name + " " + sub->topicString);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* const files[] = {"objects.snap", "objects.jnl", "messages.snap",
                                        "messages.jnl", "users"};
    const std::string& dir = JXFDir();
    size_t at = 0;
    for (const char* name : files) {
        // Each file is there when its length is (0xFFFFFFFF: it is not): the bytes that
        // follow, as many as there are.
        std::string path = dir + "/" + name;
        JXSRemoveFile(path);
        if (size - at < 4) continue;
        size_t n = size_t(data[at]) | size_t(data[at + 1]) << 8 | size_t(data[at + 2]) << 16 |
                   size_t(data[at + 3]) << 24;
        at += 4;
        if (n == 0xFFFFFFFF) continue;
        if (n > size - at) n = size - at;
        JXSWriteFileSafely(path, data + at, n);
        at += n;
    }
    JXSConfig config;
    config.qmName = "QMF";
    config.dataDir = dir;
    config.fsyncMode = JXS_FSYNC_NEVER;
    config.recoverSkip = (size & 1) != 0;
    config.recoverTruncate = (size & 2) != 0;
    JXFSummary first, again;
    {
        JXSEngineState s(config);
        s.qmDir = dir;
        std::string error;
        int rc = JXSRecover(s, &error);
        if (rc && error.empty()) std::abort(); // a refusal says why
        if (!rc && JXSLoadUsers(s, &error) && error.empty()) std::abort();
        if (rc) {
            s.objStore.Close();
            s.msgStore.Close();
            return 0;
        }
        // What was read is written as a new snapshot, as a clean stop does...
        first = JXFSummarize(s);
        s.journaling = true;
        JXSCheckpoint(s);
        s.objStore.Close();
        s.msgStore.Close();
    }
    // ... and the next start reads back the same.
    config.recoverSkip = config.recoverTruncate = false;
    JXSEngineState s(config);
    s.qmDir = dir;
    std::string error;
    if (JXSRecover(s, &error) != 0) std::abort();
    again = JXFSummarize(s);
    s.objStore.Close();
    s.msgStore.Close();
    if (again != first) std::abort();
    return 0;
}
