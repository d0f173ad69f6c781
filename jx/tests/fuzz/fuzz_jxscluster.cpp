// Cluster pushes as another queue manager may send them: the bytes are read as the field list of
// a push (and as one record alone); every record taken must be within its bounds, and written
// and read again it must say the same.
#include "jxsxcluster.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void JXFCheck(const JXSXClusterRecord& r) {
    if (r.qm.empty() || r.qm.size() > 48 || r.version < 0 || r.resets < 0 ||
        r.receivers.size() > JXSXCL_MAX_RECEIVERS || r.queues.size() > JXSXCL_MAX_QUEUES ||
        r.repos.size() > JXSXCL_MAX_CLUSTERS)
        std::abort();
    for (const JXSXClusterReceiver& rc : r.receivers)
        if (rc.name.empty() || rc.name.size() > 20 || rc.conname.size() > JXSXCL_MAX_CONNAME ||
            rc.clusters.size() > JXSXCL_MAX_CLUSTERS)
            std::abort();
    for (const JXSXClusterQueue& q : r.queues)
        if (q.name.empty() || q.name.size() > 48 || q.clusterType < 1 || q.clusterType > 4 ||
            q.clusters.size() > JXSXCL_MAX_CLUSTERS)
            std::abort();
    std::vector<uint8_t> bytes = JXSXEncodeClusterRecord(r);
    JXSXClusterRecord again;
    std::string why;
    if (!JXSXDecodeClusterRecord(bytes.data(), bytes.size(), &again, &why) ||
        !again.SameContent(r) || again.version != r.version || again.resets != r.resets)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    JXWReader push = JXWReader::Body(data, size);
    std::vector<JXSXClusterRecord> records;
    std::vector<std::string> dropped;
    JXSXReadClusterRecords(push, &records, &dropped);
    size_t queues = 0;
    for (const JXSXClusterRecord& r : records) {
        JXFCheck(r);
        queues += r.queues.size();
    }
    if (records.size() > JXSXCL_MAX_RECORDS || queues > JXSXCL_MAX_ALL_QUEUES) std::abort();
    JXSXClusterRecord one;
    std::string why;
    if (JXSXDecodeClusterRecord(data, size, &one, &why))
        JXFCheck(one);
    else if (why.empty())
        std::abort(); // a record refused says why
    return 0;
}
