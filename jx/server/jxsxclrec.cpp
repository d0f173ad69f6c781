// Cluster records on the wire: each a field list inside one field of a push, its receivers and
// queues nested the same way. A push comes from another queue manager, so every length, count
// and value is checked before a record is used; one that breaks a bound is dropped whole.
#include <cstring>

#include "jxsxcluster.h"
#include "jxwdir.h"
#include "jxwproto.h"

// The cluster lists are compared in order, so two receivers that name the same clusters in a
// different order are not equal.
bool JXSXClusterReceiver::operator==(const JXSXClusterReceiver& o) const {
    return name == o.name && conname == o.conname && descr == o.descr && clusters == o.clusters &&
           maxMsgLength == o.maxMsgLength;
}

// As with receivers, the order of the cluster names counts. A change of the put setting alone is
// enough to make two queues differ.
bool JXSXClusterQueue::operator==(const JXSXClusterQueue& o) const {
    return name == o.name && descr == o.descr && clusterType == o.clusterType &&
           clusters == o.clusters && put == o.put && defPersistence == o.defPersistence &&
           defPriority == o.defPriority;
}

// Leaves out version and resets, so a record sent again under a higher version but otherwise
// unchanged still has the same content. Receivers and queues are compared one by one through their
// own operators, in order.
bool JXSXClusterRecord::SameContent(const JXSXClusterRecord& o) const {
    return qm == o.qm && qmid == o.qmid && repos == o.repos && receivers == o.receivers &&
           queues == o.queues;
}

// Collects the clusters from three places: those the queue manager holds a repository for, those
// of its receivers and those of its queues. The set removes repeats: repos A, a receiver in A and
// B and a queue in C give A, B, C.
std::set<std::string> JXSXClusterRecord::Clusters() const {
    std::set<std::string> all(repos.begin(), repos.end());
    for (const JXSXClusterReceiver& r : receivers)
        all.insert(r.clusters.begin(), r.clusters.end());
    for (const JXSXClusterQueue& q : queues)
        all.insert(q.clusters.begin(), q.clusters.end());
    return all;
}

namespace {

// The body is kept in a local vector so that its pointer and size stay valid while the bytes are
// added. JXSXRecordReader::Fields opens such a field again on the reading side.
void JXSXAddNested(JXWBuilder* into, uint16_t tag, const JXWBuilder& nested) {
    std::vector<uint8_t> body = nested.Body();
    into->AddBytes(tag, body.data(), body.size());
}

// A list has no count of its own on the wire: the same tag is repeated once a cluster. The reader
// appends in the order met, so the list comes back in the same order.
void JXSXAddClusters(JXWBuilder* b, const std::vector<std::string>& clusters) {
    for (const std::string& c : clusters)
        b->AddString(JXSXCT_CLUSTER, c);
}

// Reads the fields of one record, a receiver or a queue, remembering the first reason it
// cannot be used.
class JXSXRecordReader {
  public:
    // An empty reason means no failure, so a reason given to Fail must never be empty.
    bool Bad() const { return !why_.empty(); }
    const std::string& Why() const { return why_; }
    // Later reasons are ignored, so callers may go on to further checks after a failure without
    // hiding its cause.
    void Fail(const std::string& why) {
        if (why_.empty()) why_ = why;
    }

    // A name of the name characters, 1 to max long.
    std::string Name(const JXWField& f, size_t max, const char* what) {
        std::string v(reinterpret_cast<const char*>(f.data), f.length);
        // The name is returned even when it is bad. That does no harm because the failure makes
        // the decoder discard the whole record.
        if (!JXWValidName(v, max))
            Fail(std::string("bad ") + what + (f.length > max ? " (too long)" : ""));
        return v;
    }
    // Text of at most max printable characters.
    std::string Text(const JXWField& f, size_t max, const char* what) {
        // The length is checked before the copy, so an oversized text is never copied.
        if (f.length > max) {
            Fail(std::string(what) + " too long");
            return std::string();
        }
        std::string v(reinterpret_cast<const char*>(f.data), f.length);
        // The cast matters where char is signed: a byte such as 0xC3 would be negative there and
        // be taken for a control character. With it, bytes from 0x80 up pass, and only 0x00 to
        // 0x1F and 0x7F are refused.
        for (char c : v)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                Fail(std::string(what) + " holds a control character");
                break;
            }
        return v;
    }
    // A 32-bit integer within [low, high].
    JXLONG Int(const JXWField& f, JXLONG low, JXLONG high, const char* what) {
        // Must come before the read below, which takes four bytes whatever the field's length.
        if (f.length != 4) {
            Fail(std::string(what) + " is not 4 bytes");
            return low;
        }
        JXLONG v = JXLONG(JXWGetU32(f.data));
        // The ranges used here lie within 0 to 0x7fffffff, so a value with its top bit set, such
        // as 0xFFFFFFFF, is refused.
        if (v < low || v > high) Fail(std::string(what) + " out of range");
        return v;
    }
    // A cluster name, one more for a list that may hold at most JXSXCL_MAX_CLUSTERS.
    void Cluster(const JXWField& f, std::vector<std::string>* into) {
        // Checked before the name is added, so the list cannot grow past the limit however many
        // cluster fields a push repeats.
        if (into->size() >= JXSXCL_MAX_CLUSTERS) return Fail("too many clusters");
        into->push_back(Name(f, JXW_MAX_NAME, "cluster name"));
    }
    // Walks a nested field list.
    bool Fields(const JXWField& f, const char* what, JXWReader* out) {
        *out = JXWReader::Body(f.data, f.length);
        // The fields in out are to be used only after true is returned.
        if (out->Status() == JXW_OK) return true;
        Fail(std::string(what) + " fields run past their end");
        return false;
    }
    // True the first time a field is met; a second one is a fault.
    bool Once(bool* seen, const char* what) {
        // The name goes into the reason after "two", so callers pass a plural, as in "two receiver
        // names".
        if (*seen) Fail(std::string("two ") + what);
        *seen = true;
        // Also false when something failed earlier, so the caller does not read a value into a
        // record already lost.
        return !Bad();
    }

  private:
    std::string why_;
};

// Returns nothing: a failure stays in the shared reader, where the decoder finds it before the
// next field or after the last.
void JXSXReadReceiver(JXSXRecordReader& in, const JXWField& field, JXSXClusterReceiver* out) {
    // An empty body as a starting value; Fields replaces it.
    JXWReader r = JXWReader::Body(nullptr, 0);
    if (!in.Fields(field, "receiver", &r)) return;
    bool name = false, conname = false, descr = false, maxMsgl = false;
    for (const JXWField& f : r.Fields()) {
        if (in.Bad()) return;
        switch (f.tag) {
        case JXSXCT_NAME:
            // Receiver names have a limit of 20 characters, while queue and cluster names use
            // JXW_MAX_NAME.
            if (in.Once(&name, "receiver names")) out->name = in.Name(f, 20, "receiver name");
            break;
        case JXSXCT_CONNAME:
            if (in.Once(&conname, "connection names"))
                out->conname = in.Text(f, JXSXCL_MAX_CONNAME, "connection name");
            break;
        case JXSXCT_DESCR:
            if (in.Once(&descr, "receiver descriptions"))
                out->descr = in.Text(f, JXSXCL_MAX_DESCR, "description");
            break;
        case JXSXCT_MAXMSGL:
            if (in.Once(&maxMsgl, "maximum message lengths"))
                out->maxMsgLength = in.Int(f, 0, 0x7fffffff, "maximum message length");
            break;
        case JXSXCT_CLUSTER:
            // Not guarded by Once, since a cluster field may be repeated, one for each cluster.
            in.Cluster(f, &out->clusters);
            break;
        default:
            break; // a field of a later version
        }
    }
    // The name is the only required field; others that are missing leave the members as they were
    // constructed. After an earlier failure this call changes nothing.
    if (!name) in.Fail("a receiver without a name");
}

// Works like JXSXReadReceiver, with its own set of seen flags, so one queue's fields never count
// as repeats of another's.
void JXSXReadQueue(JXSXRecordReader& in, const JXWField& field, JXSXClusterQueue* out) {
    JXWReader r = JXWReader::Body(nullptr, 0);
    if (!in.Fields(field, "queue", &r)) return;
    bool name = false, type = false, descr = false, put = false, psist = false, prty = false;
    for (const JXWField& f : r.Fields()) {
        if (in.Bad()) return;
        switch (f.tag) {
        case JXSXCT_NAME:
            if (in.Once(&name, "queue names")) out->name = in.Name(f, JXW_MAX_NAME, "queue name");
            break;
        case JXSXCT_CLUSQT:
            if (in.Once(&type, "cluster queue types"))
                out->clusterType = in.Int(f, 1, 4, "cluster queue type");
            break;
        case JXSXCT_DESCR:
            if (in.Once(&descr, "queue descriptions"))
                out->descr = in.Text(f, JXSXCL_MAX_DESCR, "description");
            break;
        case JXSXCT_PUT:
            if (in.Once(&put, "put settings")) out->put = in.Int(f, 0, 1, "put setting");
            break;
        case JXSXCT_DEFPSIST:
            if (in.Once(&psist, "persistence settings"))
                out->defPersistence = in.Int(f, 0, 1, "default persistence");
            break;
        case JXSXCT_DEFPRTY:
            if (in.Once(&prty, "priority settings"))
                out->defPriority = in.Int(f, 0, 9, "default priority");
            break;
        case JXSXCT_CLUSTER:
            in.Cluster(f, &out->clusters);
            break;
        default:
            break;
        }
    }
    if (!name) in.Fail("a queue without a name");
}

} // namespace

// Fields are found by tag when read, so only the order among repeated fields carries meaning. The
// limits on lengths and counts are applied in decoding, not here.
std::vector<uint8_t> JXSXEncodeClusterRecord(const JXSXClusterRecord& r) {
    JXWBuilder b;
    b.AddString(JXSXCT_QM, r.qm);
    b.AddString(JXSXCT_QMID, r.qmid);
    b.AddI64(JXSXCT_VERSION, r.version);
    b.AddI32(JXSXCT_RESETS, r.resets);
    for (const std::string& c : r.repos)
        b.AddString(JXSXCT_REPOS, c);
    for (const JXSXClusterReceiver& rc : r.receivers) {
        // A new builder for each receiver keeps its name and clusters apart from those of the next
        // one and from the outer record.
        JXWBuilder n;
        n.AddString(JXSXCT_NAME, rc.name);
        n.AddString(JXSXCT_CONNAME, rc.conname);
        n.AddString(JXSXCT_DESCR, rc.descr);
        n.AddI32(JXSXCT_MAXMSGL, rc.maxMsgLength);
        JXSXAddClusters(&n, rc.clusters);
        JXSXAddNested(&b, JXSXCT_RECEIVER, n);
    }
    for (const JXSXClusterQueue& q : r.queues) {
        JXWBuilder n;
        n.AddString(JXSXCT_NAME, q.name);
        n.AddI32(JXSXCT_CLUSQT, q.clusterType);
        n.AddString(JXSXCT_DESCR, q.descr);
        n.AddI32(JXSXCT_PUT, q.put);
        n.AddI32(JXSXCT_DEFPSIST, q.defPersistence);
        n.AddI32(JXSXCT_DEFPRTY, q.defPriority);
        JXSXAddClusters(&n, q.clusters);
        JXSXAddNested(&b, JXSXCT_QUEUE, n);
    }
    return b.Body();
}

// Builds the record in a local and moves it to out only when everything passed. On false, out is
// untouched and why holds the first reason.
bool JXSXDecodeClusterRecord(const uint8_t* data, size_t size, JXSXClusterRecord* out,
                             std::string* why) {
    JXSXRecordReader in;
    JXSXClusterRecord r;
    JXWReader fields = JXWReader::Body(data, size);
    if (fields.Status() != JXW_OK) in.Fail("its fields run past its end");
    bool qm = false, qmid = false, version = false, resets = false;
    for (const JXWField& f : fields.Fields()) {
        if (in.Bad()) break;
        switch (f.tag) {
        case JXSXCT_QM:
            if (in.Once(&qm, "queue manager names"))
                r.qm = in.Name(f, JXW_MAX_NAME, "queue manager name");
            break;
        case JXSXCT_QMID:
            // An empty id is accepted and leaves qmid empty; it is not passed to Name, which needs
            // at least one character.
            if (in.Once(&qmid, "queue manager ids") && f.length > 0)
                r.qmid = in.Name(f, JXW_MAX_NAME, "queue manager id");
            break;
        case JXSXCT_VERSION:
            if (!in.Once(&version, "versions")) break;
            // Both four-byte reads below depend on this length.
            if (f.length != 8) {
                in.Fail("a version is not 8 bytes");
                break;
            }
            // The low word comes first: words 5 and 1 give 1 * 4294967296 + 5 = 4294967301. The
            // high word is widened before the shift, because shifting a 32-bit value by 32 is
            // undefined.
            r.version =
                int64_t(uint64_t(JXWGetU32(f.data)) | uint64_t(JXWGetU32(f.data + 4)) << 32);
            if (r.version < 0) in.Fail("a negative version");
            break;
        case JXSXCT_RESETS:
            if (in.Once(&resets, "reset counts"))
                r.resets = in.Int(f, 0, 0x7fffffff, "reset count");
            break;
        case JXSXCT_REPOS:
            if (r.repos.size() >= JXSXCL_MAX_CLUSTERS) {
                in.Fail("too many repository clusters");
                break;
            }
            r.repos.push_back(in.Name(f, JXW_MAX_NAME, "repository cluster name"));
            break;
        case JXSXCT_RECEIVER:
            if (r.receivers.size() >= JXSXCL_MAX_RECEIVERS) {
                in.Fail("too many receivers");
                break;
            }
            // The receiver is filled in place at the end of the list. If it fails halfway it
            // remains there, but the whole local record is then discarded.
            r.receivers.emplace_back();
            JXSXReadReceiver(in, f, &r.receivers.back());
            break;
        case JXSXCT_QUEUE:
            if (r.queues.size() >= JXSXCL_MAX_QUEUES) {
                in.Fail("too many queues");
                break;
            }
            r.queues.emplace_back();
            JXSXReadQueue(in, f, &r.queues.back());
            break;
        default:
            break;
        }
    }
    // Only the queue manager name and the version are required; a record without receivers, queues
    // or repository clusters is valid.
    if (!in.Bad() && !qm) in.Fail("no queue manager name");
    if (!in.Bad() && !version) in.Fail("no version");
    if (in.Bad()) {
        *why = in.Why();
        return false;
    }
    *out = std::move(r);
    return true;
}

void JXSXAddClusterRecords(JXWBuilder* b, const std::vector<JXSXClusterRecord>& records) {
    for (const JXSXClusterRecord& r : records) {
        std::vector<uint8_t> bytes = JXSXEncodeClusterRecord(r);
        b->AddBytes(JXSXCT_RECORD, bytes.data(), bytes.size());
    }
}

// Adds to both lists without clearing them. One bad record costs only itself, while passing a
// limit ends the reading; records accepted before that stay in out.
void JXSXReadClusterRecords(const JXWReader& r, std::vector<JXSXClusterRecord>* out,
                            std::vector<std::string>* dropped) {
    size_t count = 0, queues = 0;
    for (const JXWField& f : r.Fields()) {
        if (f.tag != JXSXCT_RECORD) continue;
        // Dropped records count too, so the limit bounds the decoding work, and the numbers in the
        // reasons are positions in the push, starting at 1.
        if (++count > JXSXCL_MAX_RECORDS) {
            dropped->push_back("more than " + std::to_string(JXSXCL_MAX_RECORDS) + " records");
            break;
        }
        JXSXClusterRecord record;
        std::string why;
        if (!JXSXDecodeClusterRecord(f.data, f.length, &record, &why)) {
            dropped->push_back("record " + std::to_string(count) + ": " + why);
            continue;
        }
        // Only records that decoded add to this total. With room for 10 more queues, a record with
        // 11 is dropped and ends the reading, even if a smaller one follows.
        queues += record.queues.size();
        if (queues > JXSXCL_MAX_ALL_QUEUES) {
            dropped->push_back("record " + std::to_string(count) + " of " + record.qm +
                               ": more than " + std::to_string(JXSXCL_MAX_ALL_QUEUES) +
                               " queues in one push");
            break;
        }
        out->push_back(std::move(record));
    }
}
