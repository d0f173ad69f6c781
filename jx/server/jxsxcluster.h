// Clusters: the repository exchange between queue managers. Each member keeps a record of
// itself (its name and id, its cluster receivers with their connection names, the clusters it
// holds the full repository of, its cluster queues) and pushes it to the connection name of
// each of its cluster senders every interval and as soon as it changes, whether channels run
// or not. A full repository merges what it is given and answers with everything it knows; a
// member with no cluster sender knows only itself. What a queue manager knows of the others
// answers the queue inquiry (their cluster queues) and the cluster queue manager inquiry
// (their cluster receivers, as automatically defined cluster senders).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "jxsxstate.h"
#include "jxwire.h"

// What one push may carry. A record beyond a bound is dropped with the reason, never cut.
constexpr size_t JXSXCL_MAX_RECORDS = 4096; // records of one push, and of one cache
constexpr size_t JXSXCL_MAX_RECEIVERS = 64; // cluster receivers of one record
constexpr size_t JXSXCL_MAX_CLUSTERS = 64;  // clusters of a receiver, a queue, a repository list
constexpr size_t JXSXCL_MAX_QUEUES = 10000; // cluster queues of one record
constexpr size_t JXSXCL_MAX_ALL_QUEUES = 100000; // cluster queues of one push
constexpr size_t JXSXCL_MAX_CONNAME = 264;
constexpr size_t JXSXCL_MAX_DESCR = 64;

// The fields of a push (JXWOP_CLUSTER_PUSH) and of its reply, beside JXWT_QM_NAME (who sends),
// JXWT_CHANNEL (the cluster sender it pushes through), JXWT_USER_ID and JXWT_PASSWORD.
enum JXSXClusterTag : uint16_t {
    JXSXCT_RECORD = 200, // one record, its own field list; repeated
    // Inside a record.
    JXSXCT_QM = 201,
    JXSXCT_QMID = 202,
    JXSXCT_VERSION = 203,  // 8 bytes: when its owner last changed it (milliseconds, rising)
    JXSXCT_RESETS = 204,   // times a repository took it out of a cluster at that version
    JXSXCT_REPOS = 205,    // a cluster it holds the full repository of; repeated
    JXSXCT_RECEIVER = 206, // a cluster receiver, its own field list; repeated
    JXSXCT_QUEUE = 207,    // a cluster queue, its own field list; repeated
    // Inside a receiver or a queue.
    JXSXCT_NAME = 210,
    JXSXCT_CONNAME = 211,
    JXSXCT_CLUSTER = 212, // repeated
    JXSXCT_DESCR = 213,
    JXSXCT_MAXMSGL = 214,
    JXSXCT_CLUSQT = 215, // 1 local, 2 alias, 3 remote, 4 queue manager alias
    JXSXCT_PUT = 216,
    JXSXCT_DEFPSIST = 217,
    JXSXCT_DEFPRTY = 218,
};

struct JXSXClusterReceiver {
    std::string name, conname, descr;
    std::vector<std::string> clusters;
    JXLONG maxMsgLength = 4194304;
    bool operator==(const JXSXClusterReceiver& o) const;
};

struct JXSXClusterQueue {
    std::string name, descr;
    JXLONG clusterType = 1;
    std::vector<std::string> clusters;
    JXLONG put = 0, defPersistence = 0, defPriority = 0;
    bool operator==(const JXSXClusterQueue& o) const;
};

struct JXSXClusterRecord {
    std::string qm, qmid;
    int64_t version = 0;
    int32_t resets = 0;
    std::vector<std::string> repos;
    std::vector<JXSXClusterReceiver> receivers;
    std::vector<JXSXClusterQueue> queues;

    // The same queue manager, receivers and queues (version and resets aside).
    bool SameContent(const JXSXClusterRecord& o) const;
    // Supersedes o: a later version, or the same one taken out of a cluster more often.
    bool Newer(const JXSXClusterRecord& o) const {
        return version != o.version ? version > o.version : resets > o.resets;
    }
    // Every cluster it names: its receivers', its queues' and its repositories'.
    std::set<std::string> Clusters() const;
};

// A record as the bytes of one JXSXCT_RECORD field, and back. Decoding checks every length
// and count; false with the reason for a record that breaks one or cannot be read.
std::vector<uint8_t> JXSXEncodeClusterRecord(const JXSXClusterRecord& r);
bool JXSXDecodeClusterRecord(const uint8_t* data, size_t size, JXSXClusterRecord* out,
                             std::string* why);
// Adds the records to a frame being built.
void JXSXAddClusterRecords(JXWBuilder* b, const std::vector<JXSXClusterRecord>& records);
// The records of a push or reply: those that can be read go to out, in order; the reason for
// each one dropped goes to dropped. Records past the bounds of a push are dropped too.
void JXSXReadClusterRecords(const JXWReader& r, std::vector<JXSXClusterRecord>* out,
                            std::vector<std::string>* dropped);

// The cluster side of a queue manager (guarded by the engine lock unless said otherwise).
struct JXSXCluster {
    JXSXClusterRecord self;                         // as last worked out
    std::map<std::string, JXSXClusterRecord> known; // the other queue managers, by name
    std::map<std::string, std::pair<std::string, std::string>> learned; // name: date, time
    std::map<std::string, std::string> pushes; // cluster sender: how its last push went
    long rounds = 0;                           // push rounds done
    long dropped = 0;                          // records refused
    bool due = false;                          // a round is wanted now
    std::condition_variable wake;
    std::thread thread;
    std::mutex roundMu; // one round at a time; taken before the engine lock, never within it
};

// Starts the thread that pushes (lock held) and stops it (lock not held).
void JXSXStartCluster(JXSEngineState& s);
void JXSXStopCluster(JXSEngineState& s);
// Definitions changed: the record is worked out again and pushed soon (lock held).
void JXSXClusterChanged(JXSEngineState& s);
// One round now (lock not held): the record worked out again and pushed through every cluster
// sender, the answers merged. Returns the digest of what the queue manager then knows.
std::string JXSXClusterRound(JXSEngineState& s);
// The digest of what the queue manager knows (lock held): it changes when anything does.
std::string JXSXClusterDigest(JXSEngineState& s);
// A push from another queue manager (lock not held).
void JXSXServeClusterPush(JXSEngineState& s, const JXWReader& request, JXWBuilder* reply,
                          const std::string& peer);
// REFRESH CLUSTER (73) and RESET CLUSTER (74) (lock held); 0 or a reason.
JXLONG JXSXClusterAct(JXSEngineState& s, const JXAdmCall& call);
// The answers (lock held): cluster queue managers, and the cluster queues of the others whose
// names begin with prefix.
void JXSXClusterQmgrs(JXSEngineState& s, const JXAdmCall& call, std::vector<JXAdmObject>* out);
void JXSXClusterQueues(JXSEngineState& s, const std::string& prefix, std::vector<JXAdmObject>* out);
// The dump's lines (lock held).
std::string JXSXClusterDump(JXSEngineState& s);
