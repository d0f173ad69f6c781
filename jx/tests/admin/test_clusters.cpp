// Clusters between queue managers in the test process: the records each member pushes through
// its cluster senders, merged by the full repositories and answered back; what every member
// then answers about the others (cluster queues, cluster queue managers and their filters);
// REFRESH and RESET CLUSTER; and pushes that break the bounds of a record.
#include <algorithm>
#include <map>
#include <set>

#include "jxsxcluster.h"
#include "jxtqm.h"
#include "jxwproto.h"
#include "jxwsock.h"

namespace {

std::string Conname(const JxtQm& qm) {
    return "127.0.0.1(" + std::to_string(qm.port) + ")";
}

// Runs script commands on a queue manager; each must succeed.
void Script(JxtQm& qm, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        std::string text;
        JXLONG reason = 0;
        ASSERT_TRUE(
            qm.engine->AdminCommand("script", {line}, JXWReader::Body(nullptr, 0), &text, &reason));
        ASSERT_EQ(reason, 0) << line << "\n" << text;
    }
}

std::string Admin(JxtQm& qm, const std::string& cmd, const std::vector<std::string>& args = {}) {
    std::string text;
    JXLONG reason = 0;
    qm.engine->AdminCommand(cmd, args, JXWReader::Body(nullptr, 0), &text, &reason);
    return text;
}

std::string Str(const JXWPcfMessage& m, JXLONG id) {
    const JXWPcfParm* p = m.Find(id);
    return p ? JXWText(p->text) : "?";
}

JXLONG Int(const JXWPcfMessage& m, JXLONG id) {
    const JXWPcfParm* p = m.Find(id);
    return p ? p->value : -1;
}

// The cluster queues of the other members a queue manager answers, "NAME@OWNER:CLUSQT:CLUSTER"
// in the order of the replies; a reply that failed gives "reason N".
std::vector<std::string> ClusterQueues(JxtQm& qm, const std::string& name = "*") {
    auto replies = qm.Command(JxtPcf(13, [&](JXWPcfWriter& w) {
        w.AddString(2016, name);
        w.AddInt(20, JXQT_CLUSTER);
    }));
    std::vector<std::string> out;
    for (const JxtQm::Msg& m : replies) {
        if (m.pcf.header.CompCode != JXCC_OK)
            return {"reason " + std::to_string(m.pcf.header.Reason)};
        out.push_back(Str(m.pcf, 2016) + "@" + Str(m.pcf, 2031) + ":" +
                      std::to_string(Int(m.pcf, 59)) + ":" + Str(m.pcf, 2029));
    }
    return out;
}

// The cluster queue manager rows, "QMGR/CHANNEL/DEFTYPE/QMTYPE", or "reason N".
std::vector<std::string> ClusterQmgrs(JxtQm& qm, const std::string& qmgr = "*",
                                      const std::string& channel = "") {
    auto replies = qm.Command(JxtPcf(70, [&](JXWPcfWriter& w) {
        w.AddString(2031, qmgr);
        if (!channel.empty()) w.AddString(3501, channel);
    }));
    std::vector<std::string> out;
    for (const JxtQm::Msg& m : replies) {
        if (m.pcf.header.CompCode != JXCC_OK)
            return {"reason " + std::to_string(m.pcf.header.Reason)};
        out.push_back(Str(m.pcf, 2031) + "/" + Str(m.pcf, 3501) + "/" +
                      std::to_string(Int(m.pcf, 1084)) + "/" + std::to_string(Int(m.pcf, 1085)));
    }
    return out;
}

using Lines = std::vector<std::string>;

// A cluster CL of two full repositories A and B (their cluster senders point at each other)
// and a partial member P whose one cluster sender points at A; L has a cluster receiver in CL
// and no cluster sender. Every member has cluster queues; B also one in a cluster CLX that no
// other member is in.
class JxClusters : public ::testing::Test {
  protected:
    // interval: how often each member pushes. A long one leaves only the pushes of a change
    // and those a test asks for.
    void Build(int interval) {
        auto config = [interval](JXSConfig& c) { c.clusterIntervalMs = interval; };
        for (const char* name : {"A", "B", "P", "L"})
            qms[name] = std::make_unique<JxtQm>(name, JXPL_UNIX, "normal", 0, config);
        JxtQm &a = *qms["A"], &b = *qms["B"], &p = *qms["P"], &l = *qms["L"];
        auto receiver = [](JxtQm& qm) {
            std::string name = qm.engine->Config().qmName;
            return "DEFINE CHANNEL(TO." + name + ") CHLTYPE(CLUSRCVR) CONNAME('" + Conname(qm) +
                   "') CLUSTER(CL) MAXMSGL(65536)";
        };
        auto sender = [](JxtQm& to) {
            std::string name = to.engine->Config().qmName;
            return "DEFINE CHANNEL(TO." + name + ") CHLTYPE(CLUSSDR) CONNAME('" + Conname(to) +
                   "') CLUSTER(CL)";
        };
        Script(a, {"ALTER QMGR REPOS(CL)", receiver(a), sender(b),
                   "DEFINE QLOCAL(A.Q) CLUSTER(CL) DEFPRTY(7)"});
        Script(b, {"ALTER QMGR REPOS(CL)", receiver(b), sender(a),
                   "DEFINE QALIAS(B.ALIAS) TARGET(B.LOCAL) CLUSTER(CL)",
                   "DEFINE QREMOTE(B.REMOTE) RNAME(X) RQMNAME(ELSEWHERE) CLUSTER(CL)",
                   "DEFINE QREMOTE(B.QMALIAS) RQMNAME(ELSEWHERE) CLUSTER(CL)",
                   "DEFINE QLOCAL(B.OTHER) CLUSTER(CLX)", "DEFINE QLOCAL(B.LOCAL)"});
        Script(p, {receiver(p), sender(a), "DEFINE QLOCAL(P.Q) CLUSTER(CL) DESCR('partial')"});
        Script(l, {receiver(l), "DEFINE QLOCAL(L.Q) CLUSTER(CL)"});
    }
    // Push rounds on every member, as jxqmctl net up does, until a whole pass changes nothing.
    void Converge() {
        std::vector<std::string> before;
        for (int pass = 0; pass < 50; ++pass) {
            std::vector<std::string> now;
            for (auto& [name, qm] : qms)
                Admin(*qm, "cluster-state", {"round"});
            for (auto& [name, qm] : qms)
                now.push_back(Admin(*qm, "cluster-state"));
            if (now == before) return;
            before = now;
        }
        ADD_FAILURE() << "the cluster did not converge";
    }
    JxtQm& Qm(const char* name) { return *qms[name]; }

    std::map<std::string, std::unique_ptr<JxtQm>> qms;
};

// What each member answers once the cluster has converged by its periodic pushes alone (no
// channel runs): the cluster queues of the others with their type, cluster and owner, none of
// a cluster the member is not in, nothing learnt by L, and nothing of L learnt by the others.
TEST_F(JxClusters, AConvergedClusterAnswersTheQueuesOfTheOtherMembers) {
    Build(100);
    struct Row {
        const char* qm;
        Lines queues;
    } rows[] = {
        {"A", {"B.ALIAS@B:2:CL", "B.QMALIAS@B:4:CL", "B.REMOTE@B:3:CL", "P.Q@P:1:CL"}},
        {"B", {"A.Q@A:1:CL", "P.Q@P:1:CL"}},
        {"P", {"A.Q@A:1:CL", "B.ALIAS@B:2:CL", "B.QMALIAS@B:4:CL", "B.REMOTE@B:3:CL"}},
        {"L", {"reason 3200"}},
    };
    for (const Row& row : rows)
        EXPECT_TRUE(JxtEventually([&] { return ClusterQueues(Qm(row.qm)) == row.queues; }))
            << row.qm << ": " << ::testing::PrintToString(ClusterQueues(Qm(row.qm)));
    // A cluster queue entry carries the owner's id and the queue's own attributes.
    auto replies = Qm("P").Command(JxtPcf(13, [](JXWPcfWriter& w) {
        w.AddString(2016, "A.Q");
        w.AddInt(1083, 1);
    }));
    ASSERT_EQ(replies.size(), 1u);
    const JXWPcfMessage& aq = replies[0].pcf;
    EXPECT_EQ(Int(aq, 20), JXQT_CLUSTER);
    EXPECT_EQ(Int(aq, 6), 7);
    EXPECT_EQ(Str(aq, 2032).rfind("A_", 0), 0u) << Str(aq, 2032);
    // Without cluster information or the cluster type, only the queue manager's own queues.
    auto plain = Qm("P").Command(JxtPcf(13, [](JXWPcfWriter& w) { w.AddString(2016, "A.Q"); }));
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].pcf.header.Reason, JXRC_UNKNOWN_OBJECT_NAME);
    // A new cluster queue reaches the others by the same pushes.
    Script(Qm("B"), {"DEFINE QLOCAL(B.NEW) CLUSTER(CL)"});
    EXPECT_TRUE(JxtEventually([&] {
        Lines q = ClusterQueues(Qm("P"), "B.NEW");
        return q == Lines{"B.NEW@B:1:CL"};
    }));
    // A queue taken out of the cluster goes from the others too.
    Script(Qm("P"), {"ALTER QLOCAL(P.Q) CLUSTER(' ')"});
    EXPECT_TRUE(
        JxtEventually([&] { return ClusterQueues(Qm("B"), "P.Q") == Lines{"reason 2085"}; }));
}

// The cluster queue manager inquiry: the queue manager's own cluster receiver (3), its explicit
// cluster senders (1) named by the member at their other end, and the cluster receivers of the
// other members as automatically defined senders (2); the name (2031) and channel (3501)
// filters; a repository is QMTYPE 1.
TEST_F(JxClusters, ClusterQueueManagersWithTheirDefinitionTypesAndFilters) {
    Build(100);
    struct Row {
        const char* qm;
        const char* qmgr;
        const char* channel;
        Lines rows;
    } rows[] = {
        {"P", "*", "", {"A/TO.A/1/1", "B/TO.B/2/1", "P/TO.P/3/0"}},
        {"A", "*", "", {"A/TO.A/3/1", "B/TO.B/1/1", "P/TO.P/2/0"}},
        {"P", "B", "", {"B/TO.B/2/1"}},
        {"P", "*", "TO.A", {"A/TO.A/1/1"}},
        {"P", "*", "TO.*", {"A/TO.A/1/1", "B/TO.B/2/1", "P/TO.P/3/0"}},
        {"A", "P*", "", {"P/TO.P/2/0"}},
        {"A", "B", "TO.P", {"reason 2085"}}, // a name, not a generic one
        {"P", "Q*", "", {"reason 3200"}},
        {"L", "*", "", {"L/TO.L/3/0"}}, // no cluster sender: it knows only itself
    };
    for (const Row& row : rows)
        EXPECT_TRUE(JxtEventually([&] {
            return ClusterQmgrs(Qm(row.qm), row.qmgr, row.channel) == row.rows;
        })) << row.qm
            << " " << row.qmgr << " " << row.channel << ": "
            << ::testing::PrintToString(ClusterQmgrs(Qm(row.qm), row.qmgr, row.channel));
    // An automatically defined sender carries its receiver's connection name and length.
    auto replies = Qm("P").Command(JxtPcf(70, [](JXWPcfWriter& w) { w.AddString(2031, "B"); }));
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(Str(replies[0].pcf, 3506), Conname(Qm("B")));
    EXPECT_EQ(Int(replies[0].pcf, 1510), 65536);
    EXPECT_EQ(Int(replies[0].pcf, 1511), JXCHT_CLUSSDR);
    EXPECT_EQ(Str(replies[0].pcf, 2029), "CL");
}

// A push is sent when the definitions change, not only when the interval comes round.
TEST_F(JxClusters, AChangeIsPushedAtOnce) {
    Build(3600000);
    Converge();
    ASSERT_EQ(ClusterQueues(Qm("A"), "P.Q"), Lines{"P.Q@P:1:CL"});
    Script(Qm("P"), {"DEFINE QLOCAL(P.LATER) CLUSTER(CL)"});
    EXPECT_TRUE(JxtEventually([&] { return ClusterQueues(Qm("A"), "P.*").size() == 2; }))
        << ::testing::PrintToString(ClusterQueues(Qm("A"), "P.*"));
}

std::vector<uint8_t> Reset(const std::string& qm, JXLONG queues, const std::string& qmid = "") {
    return JxtPcf(74, [&](JXWPcfWriter& w) {
        w.AddString(2029, "CL");
        if (!qm.empty()) w.AddString(2015, qm);
        if (!qmid.empty()) w.AddString(2032, qmid);
        w.AddInt(1086, 1);
        w.AddInt(1096, queues);
    });
}

std::vector<uint8_t> Refresh(const std::string& cluster, JXLONG repos) {
    return JxtPcf(73, [&](JXWPcfWriter& w) {
        w.AddString(2029, cluster);
        w.AddInt(1095, repos);
    });
}

JXLONG Reason(JxtQm& qm, const std::vector<uint8_t>& pcf) {
    auto r = qm.Command(pcf);
    return r.empty() ? -1 : r.back().pcf.header.Reason;
}

// RESET CLUSTER on a full repository takes a member (named by its name or its id) out: its
// cluster receivers (and with QUEUES(YES) its cluster queues) go, on the other repository too,
// and stay gone while the member goes on pushing the same record; its REFRESH CLUSTER brings
// it back.
TEST_F(JxClusters, ResetTakesAMemberOutUntilItRefreshes) {
    struct Row {
        JXLONG queues;
        bool byQmid;
        Lines queuesAfter; // P's cluster queues on B after the reset
    } rows[] = {{1, false, {"reason 2085"}}, {0, true, {"P.Q@P:1:CL"}}};
    for (const Row& row : rows) {
        qms.clear();
        Build(3600000);
        Converge();
        auto p = Qm("A").Command(JxtPcf(70, [](JXWPcfWriter& w) { w.AddString(2031, "P"); }));
        ASSERT_EQ(p.size(), 1u);
        std::string qmid = Str(p[0].pcf, 2032);
        ASSERT_EQ(qmid.rfind("P_", 0), 0u) << qmid;
        ASSERT_EQ(
            Reason(Qm("A"), row.byQmid ? Reset("", row.queues, qmid) : Reset("P", row.queues)), 0);
        EXPECT_EQ(ClusterQmgrs(Qm("A"), "P"), Lines{"reason 2085"}) << row.queues;
        Converge();
        EXPECT_EQ(ClusterQmgrs(Qm("B"), "P"), Lines{"reason 2085"}) << row.queues;
        EXPECT_EQ(ClusterQueues(Qm("B"), "P.Q"), row.queuesAfter) << row.queues;
        // P itself still knows the cluster; its own pushes do not undo the reset.
        EXPECT_EQ(ClusterQmgrs(Qm("P"), "A"), Lines{"A/TO.A/1/1"});
        ASSERT_EQ(Reason(Qm("P"), Refresh("CL", 0)), 0);
        Converge();
        EXPECT_EQ(ClusterQmgrs(Qm("B"), "P"), Lines{"P/TO.P/2/0"}) << row.queues;
        EXPECT_EQ(ClusterQueues(Qm("B"), "P.Q"), Lines{"P.Q@P:1:CL"}) << row.queues;
    }
}

// REFRESH CLUSTER drops what the member learnt and pulls it again: with its repository away
// it knows only itself (REPOS(NO) keeps the full repositories it knew), and once a repository
// answers again at that connection name it learns the cluster anew.
TEST_F(JxClusters, RefreshDropsWhatWasLearntAndPullsItAgain) {
    Build(3600000);
    // Q is a second partial member, known to P only through the repositories.
    qms["Q"] = std::make_unique<JxtQm>("Q", JXPL_UNIX, "normal", 0,
                                       [](JXSConfig& c) { c.clusterIntervalMs = 3600000; });
    Script(
        Qm("Q"),
        {"DEFINE CHANNEL(TO.Q) CHLTYPE(CLUSRCVR) CONNAME('" + Conname(Qm("Q")) + "') CLUSTER(CL)",
         "DEFINE CHANNEL(TO.B) CHLTYPE(CLUSSDR) CONNAME('" + Conname(Qm("B")) + "') CLUSTER(CL)",
         "DEFINE QLOCAL(Q.Q) CLUSTER(CL)"});
    Converge();
    ASSERT_EQ(ClusterQueues(Qm("P"), "Q.Q"), Lines{"Q.Q@Q:1:CL"});
    int portA = Qm("A").port;
    qms.erase("A");
    ASSERT_EQ(Reason(Qm("P"), Refresh("CL", 0)), 0);
    EXPECT_EQ(ClusterQueues(Qm("P")),
              (Lines{"A.Q@A:1:CL", "B.ALIAS@B:2:CL", "B.QMALIAS@B:4:CL", "B.REMOTE@B:3:CL"}));
    // The repository P pushes to is not there: nothing comes back.
    Admin(Qm("P"), "cluster-state", {"round"});
    EXPECT_EQ(ClusterQueues(Qm("P"), "Q.Q"), Lines{"reason 2085"});
    ASSERT_EQ(Reason(Qm("P"), Refresh("CL", 1)), 0);
    EXPECT_EQ(ClusterQueues(Qm("P")), Lines{"reason 3200"});
    EXPECT_EQ(ClusterQmgrs(Qm("P")), (Lines{"P/TO.P/3/0", "TO.A/TO.A/1/0"}));
    // A repository again at A's connection name: P learns the cluster from it.
    qms["A"] = std::make_unique<JxtQm>("A", JXPL_UNIX, "normal", portA,
                                       [](JXSConfig& c) { c.clusterIntervalMs = 3600000; });
    Script(
        Qm("A"),
        {"ALTER QMGR REPOS(CL)",
         "DEFINE CHANNEL(TO.A) CHLTYPE(CLUSRCVR) CONNAME('" + Conname(Qm("A")) + "') CLUSTER(CL)",
         "DEFINE CHANNEL(TO.B) CHLTYPE(CLUSSDR) CONNAME('" + Conname(Qm("B")) + "') CLUSTER(CL)"});
    Converge();
    EXPECT_EQ(ClusterQueues(Qm("P"), "Q.Q"), Lines{"Q.Q@Q:1:CL"});
    EXPECT_EQ(ClusterQueues(Qm("P"), "B.REMOTE"), Lines{"B.REMOTE@B:3:CL"});
}

// The cluster commands refuse what they cannot do, each with its reason.
TEST_F(JxClusters, ClusterCommandsThatCannotBeCarriedOut) {
    Build(3600000);
    Converge();
    struct Row {
        const char* qm;
        std::vector<uint8_t> pcf;
        JXLONG reason;
    } rows[] = {
        {"P", Refresh("NOSUCH", 0), JXRCCF_CLUSTER_UNKNOWN},
        {"P", Refresh("*", 0), 0},
        {"P", Reset("A", 1), JXRCCF_CLUSTER_UNKNOWN}, // not a repository
        {"A", Reset("NOSUCH", 1), JXRC_UNKNOWN_REMOTE_Q_MGR},
        {"A", Reset("A", 1), JXRC_UNKNOWN_REMOTE_Q_MGR}, // not itself
        {"A", Reset("", 1, "NO_SUCH_ID"), JXRC_UNKNOWN_REMOTE_Q_MGR},
        {"A", Reset("", 1), JXRCCF_CFST_PARM_ID_ERROR},
        {"A",
         JxtPcf(74,
                [](JXWPcfWriter& w) {
                    w.AddString(2029, "CL");
                    w.AddString(2015, "P");
                    w.AddInt(1086, 5);
                }),
         JXRCCF_ATTR_VALUE_ERROR},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Reason(Qm(row.qm), row.pcf), row.reason) << row.qm;
}

// ---------------------------------------------------------------------------------------------
// Records as another queue manager may send them.

JXSXClusterRecord GoodRecord() {
    JXSXClusterRecord r;
    r.qm = "PEER";
    r.qmid = "PEER_1234";
    r.version = 42;
    r.resets = 1;
    r.repos = {"CL"};
    r.receivers.push_back({"TO.PEER", "127.0.0.1(1)", "its receiver", {"CL", "CL2"}, 1000});
    JXSXClusterQueue q;
    q.name = "PEER.Q";
    q.clusterType = 3;
    q.clusters = {"CL"};
    q.descr = "a queue";
    q.put = 1;
    q.defPersistence = 1;
    q.defPriority = 9;
    r.queues.push_back(q);
    return r;
}

std::vector<uint8_t> Nested(const std::function<void(JXWBuilder&)>& fill) {
    JXWBuilder b;
    fill(b);
    return b.Body();
}

// A record's fields: queue manager and version, then what fill adds.
std::vector<uint8_t> RecordWith(const std::function<void(JXWBuilder&)>& fill) {
    return Nested([&](JXWBuilder& b) {
        b.AddString(JXSXCT_QM, "PEER");
        b.AddI64(JXSXCT_VERSION, 1);
        fill(b);
    });
}

TEST(JxClusterRecords, AWrittenRecordReadsBackTheSame) {
    JXSXClusterRecord r = GoodRecord(), back;
    std::vector<uint8_t> bytes = JXSXEncodeClusterRecord(r);
    std::string why;
    ASSERT_TRUE(JXSXDecodeClusterRecord(bytes.data(), bytes.size(), &back, &why)) << why;
    EXPECT_TRUE(back.SameContent(r));
    EXPECT_EQ(back.version, 42);
    EXPECT_EQ(back.resets, 1);
    EXPECT_EQ(back.Clusters(), (std::set<std::string>{"CL", "CL2"}));
}

TEST(JxClusterRecords, EveryBoundIsCheckedAndABrokenRecordIsDroppedWithItsReason) {
    std::string tooLong(49, 'Q');
    auto receiver = [](const std::function<void(JXWBuilder&)>& fill) {
        return RecordWith([&](JXWBuilder& b) {
            std::vector<uint8_t> rc = Nested(fill);
            b.AddBytes(JXSXCT_RECEIVER, rc.data(), rc.size());
        });
    };
    auto queue = [](const std::function<void(JXWBuilder&)>& fill) {
        return RecordWith([&](JXWBuilder& b) {
            std::vector<uint8_t> q = Nested(fill);
            b.AddBytes(JXSXCT_QUEUE, q.data(), q.size());
        });
    };
    std::vector<uint8_t> pastEnd = RecordWith([](JXWBuilder&) {});
    pastEnd.push_back(0xC8); // a field header cut short
    std::vector<uint8_t> longField = RecordWith([](JXWBuilder&) {});
    longField.insert(longField.end(), {0xD3, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}); // length 2^31-1
    struct Row {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* why;
    } rows[] = {
        {"no fields", {}, "no queue manager name"},
        {"cut field header", pastEnd, "its fields run past its end"},
        {"field longer than the record", longField, "its fields run past its end"},
        {"no version", Nested([](JXWBuilder& b) { b.AddString(JXSXCT_QM, "PEER"); }), "no version"},
        {"long name", Nested([&](JXWBuilder& b) {
             b.AddString(JXSXCT_QM, tooLong);
             b.AddI64(JXSXCT_VERSION, 1);
         }),
         "bad queue manager name (too long)"},
        {"bad characters", Nested([](JXWBuilder& b) {
             b.AddString(JXSXCT_QM, "PE ER");
             b.AddI64(JXSXCT_VERSION, 1);
         }),
         "bad queue manager name"},
        {"two names", RecordWith([](JXWBuilder& b) { b.AddString(JXSXCT_QM, "OTHER"); }),
         "two queue manager names"},
        {"short version", Nested([](JXWBuilder& b) {
             b.AddString(JXSXCT_QM, "PEER");
             b.AddI32(JXSXCT_VERSION, 1);
         }),
         "a version is not 8 bytes"},
        {"negative version", Nested([](JXWBuilder& b) {
             b.AddString(JXSXCT_QM, "PEER");
             b.AddI64(JXSXCT_VERSION, -1);
         }),
         "a negative version"},
        {"negative resets", RecordWith([](JXWBuilder& b) { b.AddI32(JXSXCT_RESETS, -1); }),
         "reset count out of range"},
        {"too many repositories", RecordWith([](JXWBuilder& b) {
             for (size_t i = 0; i <= JXSXCL_MAX_CLUSTERS; ++i)
                 b.AddString(JXSXCT_REPOS, "CL");
         }),
         "too many repository clusters"},
        {"too many receivers", RecordWith([](JXWBuilder& b) {
             std::vector<uint8_t> rc = Nested([](JXWBuilder& n) { n.AddString(JXSXCT_NAME, "R"); });
             for (size_t i = 0; i <= JXSXCL_MAX_RECEIVERS; ++i)
                 b.AddBytes(JXSXCT_RECEIVER, rc.data(), rc.size());
         }),
         "too many receivers"},
        {"receiver fields past their end", RecordWith([](JXWBuilder& b) {
             uint8_t cut[5] = {0xD2, 0, 0, 0, 9};
             b.AddBytes(JXSXCT_RECEIVER, cut, sizeof cut);
         }),
         "receiver fields run past their end"},
        {"receiver without a name",
         receiver([](JXWBuilder& n) { n.AddString(JXSXCT_CONNAME, "h(1)"); }),
         "a receiver without a name"},
        {"long channel name",
         receiver([](JXWBuilder& n) { n.AddString(JXSXCT_NAME, std::string(21, 'C')); }),
         "bad receiver name (too long)"},
        {"long connection name", receiver([](JXWBuilder& n) {
             n.AddString(JXSXCT_NAME, "R");
             n.AddString(JXSXCT_CONNAME, std::string(JXSXCL_MAX_CONNAME + 1, 'h'));
         }),
         "connection name too long"},
        {"control character", receiver([](JXWBuilder& n) {
             n.AddString(JXSXCT_NAME, "R");
             n.AddString(JXSXCT_CONNAME, std::string("h(1)\n", 5));
         }),
         "connection name holds a control character"},
        {"short length", receiver([](JXWBuilder& n) {
             n.AddString(JXSXCT_NAME, "R");
             n.AddString(JXSXCT_MAXMSGL, "12");
         }),
         "maximum message length is not 4 bytes"},
        {"too many clusters", receiver([](JXWBuilder& n) {
             n.AddString(JXSXCT_NAME, "R");
             for (size_t i = 0; i <= JXSXCL_MAX_CLUSTERS; ++i)
                 n.AddString(JXSXCT_CLUSTER, "CL");
         }),
         "too many clusters"},
        {"bad cluster name", receiver([](JXWBuilder& n) {
             n.AddString(JXSXCT_NAME, "R");
             n.AddString(JXSXCT_CLUSTER, "");
         }),
         "bad cluster name"},
        {"queue type", queue([](JXWBuilder& n) {
             n.AddString(JXSXCT_NAME, "Q");
             n.AddI32(JXSXCT_CLUSQT, 7);
         }),
         "cluster queue type out of range"},
        {"priority", queue([](JXWBuilder& n) {
             n.AddString(JXSXCT_NAME, "Q");
             n.AddI32(JXSXCT_DEFPRTY, 10);
         }),
         "default priority out of range"},
        {"long description", queue([](JXWBuilder& n) {
             n.AddString(JXSXCT_NAME, "Q");
             n.AddString(JXSXCT_DESCR, std::string(JXSXCL_MAX_DESCR + 1, 'd'));
         }),
         "description too long"},
        {"queue without a name", queue([](JXWBuilder& n) { n.AddI32(JXSXCT_PUT, 0); }),
         "a queue without a name"},
    };
    for (const Row& row : rows) {
        JXSXClusterRecord r;
        std::string why;
        EXPECT_FALSE(JXSXDecodeClusterRecord(row.bytes.data(), row.bytes.size(), &r, &why))
            << row.what;
        EXPECT_EQ(why, row.why) << row.what;
    }
    // Fields of a later version are passed over.
    std::vector<uint8_t> later = RecordWith([](JXWBuilder& b) { b.AddI32(299, 1); });
    JXSXClusterRecord r;
    std::string why;
    EXPECT_TRUE(JXSXDecodeClusterRecord(later.data(), later.size(), &r, &why)) << why;
}

TEST(JxClusterRecords, APushHoldsAtMostItsBoundOfRecordsAndQueues) {
    JXWBuilder b(JXWOP_CLUSTER_PUSH, 1);
    JXSXClusterRecord r = GoodRecord();
    std::vector<uint8_t> bytes = JXSXEncodeClusterRecord(r);
    for (size_t i = 0; i < JXSXCL_MAX_RECORDS + 3; ++i)
        b.AddBytes(JXSXCT_RECORD, bytes.data(), bytes.size());
    std::vector<uint8_t> frame = b.Finish();
    JXWReader reader(frame.data(), frame.size());
    std::vector<JXSXClusterRecord> records;
    std::vector<std::string> dropped;
    JXSXReadClusterRecords(reader, &records, &dropped);
    EXPECT_EQ(records.size(), JXSXCL_MAX_RECORDS);
    EXPECT_EQ(dropped, Lines{"more than 4096 records"});
    // Queues: records of JXSXCL_MAX_QUEUES queues each, until a push would hold too many.
    JXSXClusterRecord big = GoodRecord();
    big.queues.assign(JXSXCL_MAX_QUEUES, big.queues[0]);
    std::vector<uint8_t> bigBytes = JXSXEncodeClusterRecord(big);
    JXWBuilder many(JXWOP_CLUSTER_PUSH, 1);
    size_t fit = JXSXCL_MAX_ALL_QUEUES / JXSXCL_MAX_QUEUES;
    for (size_t i = 0; i <= fit; ++i)
        many.AddBytes(JXSXCT_RECORD, bigBytes.data(), bigBytes.size());
    frame = many.Finish();
    JXWReader manyReader(frame.data(), frame.size());
    records.clear();
    dropped.clear();
    JXSXReadClusterRecords(manyReader, &records, &dropped);
    EXPECT_EQ(records.size(), fit);
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_NE(dropped[0].find("queues in one push"), std::string::npos) << dropped[0];
}

// A push as a peer sends it over the network: a broken record is dropped with its reason and
// the good ones are taken; the push must name a cluster receiver of the queue manager, come
// after the peer's introduction, and with credentials asked for, carry them.
TEST(JxClusterPush, APeerPushIsCheckedAndABrokenRecordIsDropped) {
    JxtQm qm("REPO", JXPL_UNIX, "normal", 0, [](JXSConfig& c) { c.clusterIntervalMs = 3600000; });
    Script(qm,
           {"ALTER QMGR REPOS(CL)",
            "DEFINE CHANNEL(TO.REPO) CHLTYPE(CLUSRCVR) CONNAME('" + Conname(qm) + "') CLUSTER(CL)",
            "DEFINE CHANNEL(NOT.CLUSTER) CHLTYPE(RCVR)"});
    auto push = [&](bool hello, const std::string& channel, const std::string& from,
                    const std::vector<std::vector<uint8_t>>& records, const std::string& user = "",
                    std::vector<JXSXClusterRecord>* answer = nullptr) {
        JXWSock sock = JXW_NO_SOCK;
        EXPECT_EQ(JXWConnect("127.0.0.1", qm.port, 5000, &sock), 0);
        JXWAssembler assembler;
        std::vector<uint8_t> reply;
        if (hello) {
            JXWBuilder h(JXWOP_HELLO, 1);
            h.AddI32(JXWT_VERSION, int32_t(JXW_VERSION));
            const std::vector<uint8_t>& f = h.Finish();
            JXWSendAll(sock, f.data(), f.size());
            JXWReadFrame(sock, &assembler, &reply, 10000, 10000);
        }
        JXWBuilder b(JXWOP_CLUSTER_PUSH, 2);
        b.AddString(JXWT_QM_NAME, from);
        b.AddString(JXWT_CHANNEL, channel);
        if (!user.empty()) {
            b.AddString(JXWT_USER_ID, user);
            b.AddString(JXWT_PASSWORD, "s3cret");
        }
        for (const std::vector<uint8_t>& r : records)
            b.AddBytes(JXSXCT_RECORD, r.data(), r.size());
        const std::vector<uint8_t>& f = b.Finish();
        JXWSendAll(sock, f.data(), f.size());
        int32_t reason = -1;
        if (JXWReadFrame(sock, &assembler, &reply, 10000, 10000) == 0) {
            JXWReader r(reply.data(), reply.size());
            r.GetI32(JXWT_REASON, &reason);
            std::vector<std::string> dropped;
            if (answer) JXSXReadClusterRecords(r, answer, &dropped);
        }
        JXWClose(sock);
        return JXLONG(reason);
    };
    JXSXClusterRecord peer = GoodRecord();
    peer.qm = "PEER";
    std::vector<uint8_t> good = JXSXEncodeClusterRecord(peer);
    std::vector<uint8_t> bad = RecordWith([](JXWBuilder& b) { b.AddString(JXSXCT_QM, "X"); });
    std::vector<uint8_t> garbage(100, 0xAB);
    struct Row {
        const char* what;
        bool hello;
        const char* channel;
        const char* from;
        JXLONG reason;
    } rows[] = {
        {"before its introduction", false, "TO.REPO", "PEER", JXRC_PROTOCOL_ERROR},
        {"to a channel that is no cluster receiver", true, "NOT.CLUSTER", "PEER",
         JXRCCF_CHANNEL_NO_PARTNER},
        {"to a channel it does not have", true, "NO.SUCH", "PEER", JXRCCF_CHANNEL_NO_PARTNER},
        {"from a bad name", true, "TO.REPO", "BAD NAME", JXRC_PROTOCOL_ERROR},
    };
    for (const Row& row : rows)
        EXPECT_EQ(push(row.hello, row.channel, row.from, {good}), row.reason) << row.what;
    EXPECT_EQ(ClusterQueues(qm), Lines{"reason 3200"});
    // The good record is taken, the broken ones are dropped and said why; the answer holds
    // what the repository knows.
    std::vector<JXSXClusterRecord> answer;
    EXPECT_EQ(push(true, "TO.REPO", "PEER", {bad, good, garbage}, "", &answer), 0);
    EXPECT_EQ(ClusterQueues(qm), Lines{"PEER.Q@PEER:3:CL"});
    ASSERT_EQ(answer.size(), 2u);
    EXPECT_EQ(answer[0].qm, "REPO");
    EXPECT_EQ(answer[1].qm, "PEER");
    std::string dump = qm.engine->Dump();
    EXPECT_NE(dump.find(" dropped 2\n"), std::string::npos) << dump;
    // With credentials asked for, a push carries those of a user the queue manager knows.
    std::string error;
    ASSERT_EQ(qm.engine->AddUser("partner", "s3cret", {}, &error), 0) << error;
    qm.engine->SetAuth(true, JXRC_NOT_AUTHORIZED);
    EXPECT_EQ(push(true, "TO.REPO", "PEER", {good}), JXRC_NOT_AUTHORIZED);
    EXPECT_EQ(push(true, "TO.REPO", "PEER", {good}, "partner"), 0);
}

} // namespace
