// The analysis over locations whose caches are filled here: the links of the channels and their
// ranks, the resolution of queues with their lines and stored problems, the checks, the
// clusters, and the result lines (copies that outlive the caches).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cs.h"
#include "accesshooks.h"
#include "netanalysis.h"
#include "nettest.h"
#include "pcfdlg.h"
#include "networker.h"
#include "prf.h"
#include "shell.h"
#include "shelltest.h"
#include "winharness.h"

namespace {

// The fixture runs network analyses over locations whose caches each test fills through net, and
// compares what comes out: the lines of the result tree, or the links of the picture. SetUp clears
// the mask of disabled problems, so that a rule switched off in the profile cannot hide a line a
// test expects, and TearDown puts the mask back. A test that asks for the result itself frees it
// with NetResultFree; the lines are strings of their own and stay usable afterwards. Tests with
// tables call Reset before each case, so no case sees the queues and channels of the one before.
class NetAnalysis : public ::testing::Test {
  protected:
    void SetUp() override {
        savedDisabled = Profile.disabledProblems;
        Profile.disabledProblems = 0;
    }
    void TearDown() override {
        Profile.disabledProblems = savedDisabled;
        net.Reset({"QM1"});
    }
    // The links of the picture as "A>B:rank".
    static std::vector<std::string> Links(const NetResult* r) {
        std::vector<std::string> out;
        for (int k = 0; k < r->picture.linkCount; ++k) {
            // A link holds its two ends as indexes into the picture's nodes, so the names have to
            // be looked up there while the result still exists.
            const NetPicLink& l = r->picture.links[k];
            out.push_back(std::string(r->picture.nodes[l.a].qmName) + ">" +
                          r->picture.nodes[l.b].qmName + ":" + std::to_string(l.rank));
        }
        // Sorted so that the expected lists do not depend on the order in which the analysis finds
        // the links.
        std::sort(out.begin(), out.end());
        return out;
    }
    std::vector<std::string> AnalyseLinks() {
        NetResult* r = nullptr;
        net.Analyse(nullptr, &r);
        // The text "no result" keeps a failed analysis apart from one without links: an empty list
        // would satisfy the tests that expect no link.
        std::vector<std::string> links = r ? Links(r) : std::vector<std::string>{"no result"};
        NetResultFree(r);
        return links;
    }
    NetFixture net;
    uint32_t savedDisabled = 0;
};

// One set of channels with the links it must give. The flag is compared both ways, so a case with
// false also proves that 1006 is not raised.
struct LinkCase {
    const char* name;
    std::function<void(NetFixture&)> build;
    std::vector<std::string> links;
    bool problem1006; // on QMA's sender QMA.TO.QMB
};

// Each link is written from the sending end to the receiving end. The cases fix the rank by
// status: 0 gives rank 0, stopped (6) gives 1, the other state (1) gives 2 and running (3) gives
// 3.
TEST_F(NetAnalysis, ChannelsLinkTheirLocationsWithTheRankOfTheirState) {
    const LinkCase cases[] = {
        {"a sender and its receiver",
         [](NetFixture& n) {
             n.Channel("QMA", "QMA.TO.QMB", 1, "QMB");
             n.Channel("QMB", "QMA.TO.QMB", 3);
         },
         {"QMA>QMB:0"},
         false},
        {"a running and a stopped sender give the running rank",
         [](NetFixture& n) {
             n.Channel("QMA", "QMA.TO.QMB", 1, "QMB", 6);
             n.Channel("QMB", "QMA.TO.QMB", 3);
             // Two channel pairs join the same two locations but give one link. The stopped pair
             // alone would rank 1 and the running pair 3; the higher rank is kept, whichever
             // channel was added first.
             n.Channel("QMA", "QMA.TO.QMB.2", 2, "QMB", 3);
             n.Channel("QMB", "QMA.TO.QMB.2", 4);
         },
         {"QMA>QMB:3"},
         false},
        {"a stopped sender, another state, and cluster channels",
         [](NetFixture& n) {
             n.Channel("QMA", "QMA.TO.QMB", 1, "QMB", 6);
             n.Channel("QMB", "QMA.TO.QMB", 3);
             // The cluster sender is on QMB and the cluster receiver on QMA, so this link runs the
             // other way, QMB>QMA, and stays separate from QMA>QMB with a rank of its own.
             n.Channel("QMB", "TO.QMA", 9, "", 1, 4194304, "CL");
             n.Channel("QMA", "TO.QMA", 8, "", 0, 4194304, "CL");
         },
         {"QMA>QMB:1", "QMB>QMA:2"},
         false},
        {"a partner on a location that is not included: no link, and no 1006",
         [](NetFixture& n) {
             n.Channel("QMA", "QMA.TO.QMB", 1, "QMB");
             n.Channel("QMB", "QMA.TO.QMB", 3);
             // Only the flag is cleared; the location and its cached receiver stay. The partner is
             // therefore still found, which keeps 1006 away, but a location outside the network
             // gets no link.
             n.At("QMB")->options &= ~LO_NETWORK;
         },
         {},
         false},
        {"no partner anywhere: 1006",
         [](NetFixture& n) { n.Channel("QMA", "QMA.TO.QMB", 1, "QMB"); },
         {},
         true},
        {"a receiver of the name on its own location is no partner",
         [](NetFixture& n) {
             n.Channel("QMA", "QMA.TO.QMB", 1, "QMB");
             n.Channel("QMA", "QMA.TO.QMB.R", 3);
         },
         {},
         true},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        net.Reset({"QMA", "QMB"});
        // The transmission queue (usage 1) that the senders on QMA name. It is made before the
        // case is built, as each case needs it.
        net.Local("QMA", "QMB", 1);
        c.build(net);
        NetResult* r = nullptr;
        std::vector<std::string> lines = net.Analyse(nullptr, &r);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(Links(r), c.links);
        NetResultFree(r);
        EXPECT_EQ(NetHasLine(lines, "[1006] Channel QMA/QMA.TO.QMB no partner channels found"),
                  c.problem1006);
    }
}

// Links are kept from one analysis to the next, so a run must also remove those whose channels no
// longer pair. The test follows one link through three analyses over the same locations, without a
// Reset between them.
TEST_F(NetAnalysis, LinksOfChannelsThatWentAreSweptByTheNextAnalysis) {
    net.Reset({"QMA", "QMB"});
    net.Local("QMA", "QMB", 1);
    net.Channel("QMA", "QMA.TO.QMB", 1, "QMB", 3);
    net.Channel("QMB", "QMA.TO.QMB", 3);
    EXPECT_EQ(AnalyseLinks(), std::vector<std::string>{"QMA>QMB:3"});
    EXPECT_EQ(net.At("QMA")->partnerCount, 1);
    // The receiver goes: the location link goes with the next analysis.
    NetChannelMarkAll(net.At("QMB"));
    // Marking and then sweeping with nothing refilled in between removes every channel of QMB, as
    // when an information reply no longer lists them.
    NetChannelSweep(net.At("QMB"));
    EXPECT_EQ(AnalyseLinks(), std::vector<std::string>{});
    // The count kept in the location has to fall along with the link, from 1 to 0; the picture
    // alone would not show a stale count.
    EXPECT_EQ(net.At("QMA")->partnerCount, 0);
    // The receiver comes back as a sender: still no link.
    net.Channel("QMB", "QMA.TO.QMB", 1, "QMA");
    // The names match, but both ends are now senders (type 1), and two senders make no pair.
    EXPECT_EQ(AnalyseLinks(), std::vector<std::string>{});
}

// One resolution with the exact lines expected below a queue. The subtree is compared whole, so an
// extra line, another order or a missing trailing blank fails the case; of the problems only the
// listed ones are looked for, and others may be present.
struct ResolveCase {
    const char* name;
    std::function<void(NetFixture&)> build;
    const char* under;                  // the line whose subtree is checked
    std::vector<std::string> subtree;   // its lines, in order, indented two blanks a level
    std::vector<std::string> problems;  // problem lines that must be there
};

// The expected lines show each step of a path one or more levels deeper: the transmission queue
// with its target in brackets, the partner location, the channels that lead there, then the
// target, or the error that ended the path.
TEST_F(NetAnalysis, QueuesResolveStepByStep) {
    const ResolveCase cases[] = {
        {"an alias to a local queue",
         [](NetFixture& n) {
             n.Local("QMA", "L");
             n.Alias("QMA", "A", "L");
         },
         "QMA/A",
         {"QMA/A resolves to", "  QMA/L"},
         {}},
        {"the local queue lists where it is resolved from",
         [](NetFixture& n) {
             n.Local("QMA", "L");
             n.Alias("QMA", "A", "L");
         },
         "QMA/L",
         {"QMA/L resolved from", "  QMA/A"},
         {}},
        {"an alias to an alias, to a model and to nothing",
         [](NetFixture& n) {
             n.Local("QMA", "L");
             n.Alias("QMA", "A", "L");
             // A itself resolves to L, yet AA does not follow it: the path of AA stops at the
             // first alias behind it, with an error line in the tree and problem 1001.
             n.Alias("QMA", "AA", "A");
             n.Model("QMA", "M");
             n.Alias("QMA", "AM", "M");
             n.Alias("QMA", "AN", "NONE");
         },
         "QMA/AA",
         {"QMA/AA resolves to", "  Error: Alias Queue QMA/A"},
         {"[1001] Queue QMA/AA is an alias to an alias queue",
          "[1002] Queue QMA/AM is an alias to a model queue",
          "[1000] Queue QMA/AN target queue does not exist"}},
        {"a remote queue through its channel to the partner's local queue",
         [](NetFixture& n) {
             // R names IN on QMB by way of XQ. The sender A.TO.B serves XQ, its receiver of the
             // same name is found on QMB, and so IN is looked up there and not on QMA, where R
             // lives.
             n.Local("QMB", "IN");
             n.Local("QMA", "XQ", 1);
             n.Remote("QMA", "R", "IN", "QMB", "XQ");
             n.Channel("QMA", "A.TO.B", 1, "XQ");
             n.Channel("QMB", "A.TO.B", 3);
         },
         "QMA/R",
         {"QMA/R resolves to", "  Transmission Queue QMA/XQ (QMB/IN) ", "    QMB", "      Channels",
          "        QMA/A.TO.B", "      QMB/IN"},
         {}},
        {"the target of another location lists its source in the same analysis",
         [](NetFixture& n) {
             // QMA, listed first, holds the target; QMB's remote queue resolves to it.
             n.Local("QMA", "IN");
             n.Local("QMB", "XQ", 1);
             // This queue belongs to a location that comes after QMA. If the lines of QMA were
             // finished before QMB was resolved, IN would show no source until the next analysis.
             n.Remote("QMB", "R", "IN", "QMA", "XQ");
             n.Channel("QMB", "B.TO.A", 1, "XQ");
             n.Channel("QMA", "B.TO.A", 3);
         },
         "QMA/IN",
         {"QMA/IN resolved from", "  QMB/R"},
         {}},
        {"two remote queues that name each other",
         [](NetFixture& n) {
             n.Local("QMA", "QMB", 1);
             n.Local("QMB", "QMA", 1);
             // The path runs from R1 on QMA to R2 on QMB and back to R1. Meeting R1 a second time
             // ends it with the error line in place of another round, and R1 gets 1020.
             n.Remote("QMA", "R1", "R2", "QMB", "QMB");
             n.Remote("QMB", "R2", "R1", "QMA", "QMA");
             n.Channel("QMA", "A.TO.B", 1, "QMB");
             n.Channel("QMB", "A.TO.B", 3);
             n.Channel("QMB", "B.TO.A", 1, "QMA");
             n.Channel("QMA", "B.TO.A", 3);
         },
         "QMA/R1",
         {"QMA/R1 resolves to", "  Transmission Queue QMA/QMB (QMB/R2) ", "    QMB",
          "      Channels", "        QMA/A.TO.B", "      QMB/R2",
          "        Transmission Queue QMB/QMA (QMA/R1) ", "          QMA",
          "            Channels", "              QMB/B.TO.A",
          "            QMA/R1 Error: Circular definition"},
         {"[1020] Queue QMA/R1 could not resolve to target queue"}},
        {"a queue manager alias names the transmission queue",
         [](NetFixture& n) {
             n.Local("QMA", "XQ", 1);
             // A remote queue named like the destination queue manager: R asks for QMB, the entry
             // QMB on QMA leads to XQ, and the path goes on from there. It then ends at A.TO.B,
             // which has no receiver on QMB, hence the partner error and 1020.
             n.Remote("QMA", "QMB", "", "QMB", "XQ");
             n.Remote("QMA", "R", "IN", "QMB", "");
             n.Channel("QMA", "A.TO.B", 1, "XQ");
         },
         "QMA/R",
         {"QMA/R resolves to", "  Transmission Queue QMA/XQ (QMB/IN) ",
          "    Error: No partner channels found"},
         {"[1020] Queue QMA/R could not resolve to target queue"}},
        {"no alias and no default transmission queue",
         [](NetFixture& n) { n.Remote("QMA", "R", "IN", "QMX", ""); },
         "QMA/R",
         {"QMA/R resolves to", "  QMA/QMX Error: No Queue Manager Alias "},
         {"[1003] Queue QMA/R no transmission queue"}},
        {"a transmission queue that no channel serves",
         [](NetFixture& n) {
             // Here the path already ends at the transmission queue, with a different error than
             // for a channel without a partner. Two problems follow from the one gap: 1020 for the
             // remote queue and 1011 for XQ.
             n.Local("QMA", "XQ", 1);
             n.Remote("QMA", "R", "IN", "QMB", "XQ");
         },
         "QMA/R",
         {"QMA/R resolves to", "  Transmission Queue QMA/XQ (QMB/IN) ",
          "    Error: No channel definition found"},
         {"[1020] Queue QMA/R could not resolve to target queue",
          "[1011] Transmission Queue QMA/XQ has no channel definition"}},
    };
    for (const ResolveCase& c : cases) {
        SCOPED_TRACE(c.name);
        net.Reset({"QMA", "QMB"});
        c.build(net);
        std::vector<std::string> lines = net.Analyse();
        // The subtree is taken from the shallowest line equal to the text, since the same queue
        // may also appear deeper, inside the path of another one.
        EXPECT_EQ(NetSubtree(lines, c.under), c.subtree);
        for (const std::string& p : c.problems)
            EXPECT_TRUE(NetHasLine(lines, p)) << p;
    }
}

// A check for repeated names cannot stop this path, so the test shows that the number of steps is
// limited as well. With 80 queues the chain is longer than the 64 steps allowed.
TEST_F(NetAnalysis, APathLongerThan64StepsEndsAsACircularDefinition) {
    net.Reset({"QMA", "QMB"});
    net.Local("QMA", "QMB", 1);
    net.Local("QMB", "QMA", 1);
    net.Channel("QMA", "A.TO.B", 1, "QMB");
    net.Channel("QMB", "A.TO.B", 3);
    net.Channel("QMB", "B.TO.A", 1, "QMA");
    net.Channel("QMA", "B.TO.A", 3);
    // R0 on QMA names R1 on QMB, which names R2 on QMA, and so on: no name comes again.
    for (int i = 0; i < 80; ++i) {
        std::string name = "R" + std::to_string(i), next = "R" + std::to_string(i + 1);
        // Even numbers live on QMA and odd ones on QMB: R0 on QMA names R1 on QMB, R1 names R2 on
        // QMA. The last, R79 on QMB, names R80, which is not made, so a path followed to its end
        // would not report a circle.
        bool onA = i % 2 == 0;
        net.Remote(onA ? "QMA" : "QMB", name.c_str(), next.c_str(), onA ? "QMB" : "QMA",
                   onA ? "QMB" : "QMA");
    }
    std::vector<std::string> lines = net.Analyse();
    std::vector<std::string> r0 = NetSubtree(lines, "QMA/R0");
    // Stops the test here if the queue has no lines, because back() on an empty vector is
    // undefined.
    ASSERT_FALSE(r0.empty());
    EXPECT_NE(r0.back().find("Error: Circular definition"), std::string::npos) << r0.back();
    EXPECT_TRUE(NetHasLine(lines, "[1020] Queue QMA/R0 could not resolve to target queue"));
}

// Problem lines that must and must not be there after the last analysis of a case. The absent ones
// are mostly the same rule for a neighbour that does not break it, so a rule that fires too widely
// fails too.
struct ProblemCase {
    const char* name;
    std::function<void(NetFixture&)> build;
    std::vector<std::string> present;
    std::vector<std::string> absent;
    // When given: made after a first analysis that shows the lines of first, and the lines
    // are those of a second one.
    std::function<void(NetFixture&)> then = nullptr;
    std::vector<std::string> first = {};
};

// Each case breaks several rules at once where they do not disturb each other. Lines outside both
// lists are not looked at, such as a 1007 for a location that was given no dead letter queue.
TEST_F(NetAnalysis, ChecksRaiseTheirProblems) {
    const ProblemCase cases[] = {
        {"a loop of default transmission queues",
         [](NetFixture& n) {
             // XA leads over A.B to QMB, whose default XB leads over B.A back to QMA. Whichever
             // location the walk starts from, it returns to its start, so both are reported.
             n.Local("QMA", "XA", 1);
             n.Local("QMB", "XB", 1);
             n.QueueManager("QMA", "", "XA");
             n.QueueManager("QMB", "", "XB");
             n.Channel("QMA", "A.B", 1, "XA");
             n.Channel("QMB", "A.B", 3);
             n.Channel("QMB", "B.A", 1, "XB");
             n.Channel("QMA", "B.A", 3);
         },
         {"[1013] QMA Default transmission queue QMA/XA circular definition",
          "[1013] QMB Default transmission queue QMB/XB circular definition"},
         {}},
        {"a loop that does not come back to the start ends",
         [](NetFixture& n) {
             // QMA leads to QMB, QMB to QMC and QMC back to QMB only.
             n.Local("QMA", "XA", 1);
             n.Local("QMB", "XB", 1);
             n.Local("QMC", "XC", 1);
             n.QueueManager("QMA", "", "XA");
             n.QueueManager("QMB", "", "XB");
             n.QueueManager("QMC", "", "XC");
             n.Channel("QMA", "A.B", 1, "XA");
             n.Channel("QMB", "A.B", 3);
             n.Channel("QMB", "B.C", 1, "XB");
             n.Channel("QMC", "B.C", 3);
             // From QMB the walk goes to QMC and back to its start, which is the circle reported.
             // From QMA it goes round QMB and QMC without meeting QMA again, so comparing with the
             // start alone would never end it.
             n.Channel("QMC", "C.B", 1, "XC");
             n.Channel("QMB", "C.B", 3);
         },
         {"[1013] QMB Default transmission queue QMB/XB circular definition"},
         {"[1013] QMA Default transmission queue QMA/XA circular definition"}},
        {"the queue manager's queues",
         [](NetFixture& n) {
             n.QueueManager("QMA", "", "");
             // Both names are given but neither queue is made: that is 1018 and 1019, as distinct
             // from the 1007 of QMA.
             n.QueueManager("QMB", "NODLQ", "NOXQ");
             // The dead letter queue takes 100 bytes and the channel IN lets 1000 through, so a
             // message could be too long to be put there: 1008.
             n.Local("QMC", "DLQ", 0, 100);
             n.QueueManager("QMC", "DLQ", "");
             n.Channel("QMC", "IN", 3, "", 0, 1000);
         },
         {"[1007] QMA No Dead Letter Queue defined", "[1018] QMB Invalid Dead Letter Queue defined",
          "[1019] QMB Default transmission queue invalid",
          "[1008] Channel QMC/IN message size greater than DLQ QMC/DLQ"},
         {"[1007] QMC No Dead Letter Queue defined"}},
        {"local queues and senders",
         [](NetFixture& n) {
             n.Local("QMA", "INIT");
             n.Alias("QMA", "INITA", "INIT");
             n.Local("QMA", "L1", 0, 100, "NOINIT");
             // INITA exists but is an alias, which counts as invalid (1009); the NOINIT of L1 is
             // not found at all (1017). L3 has a good initiation queue, so only its process is at
             // fault.
             n.Local("QMA", "L2", 0, 100, "INITA");
             n.Local("QMA", "L3", 0, 100, "INIT", "NOPROC");
             // Messages of up to 5000 fit into the queue while its channel SMALL carries 1000,
             // which raises 1012. The name is matched through the channel's transmission queue.
             n.Local("QMA", "BIGXQ", 1, 5000);
             n.Local("QMA", "NORMAL");
             n.Channel("QMA", "SMALL", 1, "BIGXQ", 0, 1000);
             n.Channel("QMA", "NOX", 1, "NONE");
             n.Channel("QMA", "NORM", 2, "NORMAL");
             // Served by a cluster sender only. That counts as a channel definition, so 1011 must
             // not appear.
             n.Local("QMA", "CLXQ", 1);
             n.Channel("QMA", "CLS", 9, "CLXQ");
         },
         {"[1017] Queue QMA/L1 initiation queue not found",
          "[1009] Queue QMA/L2 invalid initiation queue QMA/INITA",
          "[1010] Queue QMA/L3 uses an invalid process",
          "[1012] Transmission Queue QMA/BIGXQ messsage size greater than channel QMA/SMALL",
          "[1014] Channel QMA/NOX has invalid transmission queue",
          "[1015] Channel QMA/NORM has queue which is not a transmission queue"},
         {"[1011] Transmission Queue QMA/CLXQ has no channel definition"}},
        {"partners that differ",
         [](NetFixture& n) {
             n.Local("QMA", "XQ", 1, 100);
             // 2000 on QMA against 1000 on QMB: the rule is raised for the larger side alone. XQ
             // holds only 100, so the channel's limit is not below the queue's.
             n.Channel("QMA", "P", 1, "XQ", 0, 2000);
             n.Channel("QMB", "P", 3, "", 0, 1000);
         },
         {"[1016] Channel QMA/P has message size greater than partner channel QMB/P"},
         {"[1016] Channel QMB/P has message size greater than partner channel QMA/P"}},
        {"a partner whose location left the network raises no channel problem",
         [](NetFixture& n) {
             n.Local("QMA", "XQ", 1, 100);
             // The heartbeats 300 and 60 differ, so the first analysis reports 1029 for QMB/P.
             // Once QMA has left the network, that line must go, and 1006 must not take its place,
             // as the partner still exists.
             n.Channel("QMA", "P", 1, "XQ", 0, 2000)->data.heartbeat = 300;
             n.Channel("QMB", "P", 3, "", 0, 1000)->data.heartbeat = 60;
         },
         {"QMB/P"},
         {"[1029] Channel QMB/P has a different Heartbeat interval than partner channel QMA/P",
          "[1006] Channel QMB/P no partner channels found"},
         [](NetFixture& n) { n.At("QMA")->options &= ~LO_NETWORK; },
         {"[1029] Channel QMB/P has a different Heartbeat interval than partner channel QMA/P"}},
        {"clusters of the locations and of the network",
         [](NetFixture& n) {
             // CL1 has two repositories, and each has a receiver and a sender to the other, so
             // both show as Repository,Member. CL3 has QMC as its single repository, which gives
             // 1021.
             n.QueueManager("QMA", "", "", "CL1");
             n.QueueManager("QMB", "", "", "CL1");
             n.QueueManager("QMC", "", "", "CL3");
             n.Channel("QMA", "TO.A", 8, "", 0, 4194304, "CL1");
             n.Channel("QMA", "TO.B", 9, "", 0, 4194304, "CL1");
             n.Channel("QMB", "TO.B", 8, "", 0, 4194304, "CL1");
             n.Channel("QMB", "TO.A", 9, "", 0, 4194304, "CL1");
             // CL2 has a receiver on QMC and a sender on QMB, but no location has both and none is
             // its repository; 1022 and 1023 are expected.
             n.Channel("QMC", "TO.C.2", 8, "", 0, 4194304, "CL2");
             n.Channel("QMB", "TO.C.X", 9, "", 0, 4194304, "CL2");
             // The name is given as a namelist, and no such namelist is made, hence 1028.
             n.QueueManager("QMD", "", "", "NO.NL", true);
         },
         {"[1021] Only one repository for cluster CL3",
          "[1022] No repository found for cluster CL2", "[1023] CLUSSDR missing for cluster CL2",
          "CL1 Repository,Member", "QMA Repository,Member",
          "[1028] Queue Manager has invalid reposnl NO.NL"},
         {"[1021] Only one repository for cluster CL1",
          "[1022] No repository found for cluster CL1", "[1023] CLUSSDR missing for cluster CL3"}},
    };
    for (const ProblemCase& c : cases) {
        SCOPED_TRACE(c.name);
        net.Reset({"QMA", "QMB", "QMC", "QMD"});
        c.build(net);
        std::vector<std::string> lines = net.Analyse();
        if (c.then) {
            for (const std::string& p : c.first)
                EXPECT_TRUE(NetHasLine(lines, p)) << "first: " << p;
            // Changes the same locations without a Reset, so the second analysis has to replace
            // what the first one stored.
            c.then(net);
            lines = net.Analyse();
        }
        for (const std::string& p : c.present)
            EXPECT_TRUE(NetHasLine(lines, p)) << p;
        for (const std::string& p : c.absent)
            EXPECT_FALSE(NetHasLine(lines, p)) << p;
    }
}

// Three ways to lose a problem line are told apart: its rule switched off, the checking switched
// off as a whole, and a search that does not match it.
TEST_F(NetAnalysis, ProblemsFollowThePreferencesAndTheSearch) {
    net.Reset({"QMA"});
    net.QueueManager("QMA", "", "");
    net.Alias("QMA", "PAY.A", "NONE");
    net.Alias("QMA", "OTHER.A", "NONE");
    NetAnalysisSettings s = NetFixture::Settings();
    std::vector<std::string> all = net.Analyse(&s);
    // Shows that the line is there to begin with; without this its absence after the switch would
    // prove nothing.
    EXPECT_TRUE(NetHasLine(all, "[1007] QMA No Dead Letter Queue defined"));
    // A rule switched off gives no line.
    NetProblemToggle(1007);
    EXPECT_FALSE(NetHasLine(net.Analyse(&s), "[1007] QMA No Dead Letter Queue defined"));
    // Toggled back on, so that the missing 1007 line at the end is due to the search and not to
    // the rule.
    NetProblemToggle(1007);
    // "Check for Problems" off: none at all, the headings stay.
    NetAnalysisSettings off = s;
    off.settings &= ~SET_CHECK_PROBLEMS;
    std::vector<std::string> quiet = net.Analyse(&off);
    EXPECT_TRUE(NetLinesStarting(quiet, "[").empty());
    EXPECT_TRUE(NetHasLine(quiet, "QMA Problems"));
    // A search for PAY: the queue and its problem stay, the other queue and its problem go.
    NetSearch* search = nullptr;
    char status[200];
    ASSERT_EQ(VerifySearchCompile("<q> PAY", true, false, &search, status, sizeof(status)), NSR_OK);
    NetAnalysisSettings searched = s;
    searched.search = search;
    std::vector<std::string> lines = net.Analyse(&searched);
    // The settings hold only a pointer to the compiled search, so it can be freed once the
    // analysis has returned. The caller frees it.
    CSFreeMem(search);
    EXPECT_TRUE(NetHasLine(lines, "QMA/PAY.A"));
    EXPECT_FALSE(NetHasLine(lines, "QMA/OTHER.A"));
    EXPECT_TRUE(NetHasLine(lines, "[1000] Queue QMA/PAY.A target queue does not exist"));
    EXPECT_FALSE(NetHasLine(lines, "[1000] Queue QMA/OTHER.A target queue does not exist"));
    // The location breaks the rule still, but the line does not contain PAY and is dropped with
    // the others.
    EXPECT_FALSE(NetHasLine(lines, "[1007] QMA No Dead Letter Queue defined"));
}

// The headings appear even when there is nothing to list below them. Only the last has a line,
// since a location fresh from Reset has no dead letter queue.
TEST_F(NetAnalysis, ALocationWithoutObjectsShowsItsEightHeadings) {
    net.Reset({"QMA"});
    std::vector<std::string> lines = net.Analyse();
    EXPECT_EQ(NetSubtree(lines, "QMA"),
              (std::vector<std::string>{"QMA Queues", "QMA Topics", "QMA Channels",
                                        "QMA Client Channels", "QMA Namelists", "QMA Processes",
                                        "QMA Clusters", "QMA Problems", "  [1007] QMA No Dead Letter Queue defined"}));
}

TEST(NetClusterRoles, RoleTexts) {
    // Sender and receiver together read as Member, while either alone is named by itself. Each
    // text starts with a blank, so it can be put straight behind a name, as in "CL1
    // Repository,Member"; no role leaves just that blank.
    struct {
        uint32_t roles;
        const char* text;
    } cases[] = {{0, " "},
                 {NCR_REPOSITORY | NCR_SENDER | NCR_RECEIVER, " Repository,Member"},
                 {NCR_SECOND_REPOSITORY, " Repository"},
                 {NCR_SENDER, " ClusSdr"},
                 {NCR_RECEIVER | NCR_QUEUE, " ClusRcvr,Publish"},
                 {NCR_INSTANCE, " Subscribe"}};
    for (const auto& c : cases) {
        char text[80];
        ClusterRoleText(c.roles, text, sizeof(text));
        EXPECT_STREQ(text, c.text);
    }
}

// The lines keep what they show: once the caches have gone, a line still draws and a click
// finds nothing to open rather than a freed entry.
TEST_F(NetAnalysis, TheLinesOutliveTheCaches) {
    net.Reset({"QMA"});
    net.Local("QMA", "L");
    net.Channel("QMA", "C", 1, "L");
    NetResult* r = nullptr;
    net.Analyse(nullptr, &r);
    ASSERT_NE(r, nullptr);
    NetQueueMarkAll(net.At("QMA"));
    NetQueueSweep(net.At("QMA"));
    NetChannelMarkAll(net.At("QMA"));
    NetChannelSweep(net.At("QMA"));
    // The sweeps above remove the cached entries; this frees the location that held them, so the
    // result is all that is left of QMA.
    net.Reset({"QMB"}); // QMA goes altogether
    // A memory device context with a bitmap of its own lets the cells draw without a window.
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP canvas = CreateCompatibleBitmap(dc, 64, 64);
    HGDIOBJ old = SelectObject(dc, canvas);
    CntControl control = {};
    control.dc = dc;
    control.cellRect = {0, 0, 16, 16};
    int cells = 0;
    // A std::function, so that the lambda can call itself: the loop takes the lines of one level
    // and the recursion their children.
    std::function<void(CntLine*)> walk = [&](CntLine* line) {
        for (; line; line = line->next) {
            control.drawnLine = control.pressedLine = line;
            for (CntField* f = CntFirstField(line); f->type != CNT_FIELD_END; f = CntNextField(f)) {
                // Cells without a callback have nothing to run, and the expand cells are left out,
                // as they do not belong to an object.
                if (!f->callback || (f->flags & CNT_FIELD_EXPAND)) continue;
                f->callback(nullptr, UM_CNT_DRAW, f, &control);
                f->callback(nullptr, UM_CNT_CLICK, f, &control);
                ++cells;
            }
            walk(line->child);
        }
    };
    walk(r->tree->first);
    // The old bitmap goes back first, because a bitmap cannot be deleted properly while it is
    // selected into a device context.
    SelectObject(dc, old);
    DeleteObject(canvas);
    DeleteDC(dc);
    // Guards against a walk that found no cells, which would let the check below pass without a
    // single click.
    EXPECT_GT(cells, 4);
    EXPECT_EQ(OpenDialogList, nullptr) << "nothing opened for a queue manager that is gone";
    NetResultFree(r);
}

// An analysis that runs out of storage tells the main window, which says so, and keeps no
// block; it never opens a box itself.
TEST_F(NetAnalysis, AnAnalysisOutOfStorageIsAnOperationalError) {
    net.Reset({"QMA"});
    net.Local("QMA", "L");
    ShellUseErrorWindow();
    VerifyRecord record = {};
    record.mainWindow = MainWindow;
    CurrentVerifyWindow = &record;
    // The allocator of the result is replaced by one that fails. "header" refuses every block, so
    // nothing is ever taken; "template" refuses only blocks of the template's size, so earlier
    // blocks exist and have to be given back.
    struct Failing {
        const char* name;
        void* (*allocate)(size_t);
    } failing[] = {
        {"header", [](size_t) -> void* { return nullptr; }},
        {"template", [](size_t n) -> void* { return n == CNT_TEMPLATE_SIZE ? nullptr : CSGetMem(n); }},
    };
    for (const Failing& f : failing) {
        SCOPED_TRACE(f.name);
        int32_t blocks = CSGetMemStats().liveBlocks;
        NetResultAllocate = f.allocate;
        // The analysis reads the caches, so it is called with the network lock held, as it is in a
        // normal run.
        CSLock(CS_LOCK_NETWORK);
        DoAnalyseNetwork();
        CSUnlock(CS_LOCK_NETWORK);
        // Restored before anything is checked, so that only the analysis itself meets the failing
        // allocator.
        NetResultAllocate = CSGetMem;
        std::vector<std::string> errors = ShellTakeErrors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("ran out of storage"), std::string::npos) << errors[0];
        // A failed run must not post a result to the window, not even a partial one.
        EXPECT_EQ(NetTakePostedResult(), nullptr);
        EXPECT_EQ(CSGetMemStats().liveBlocks, blocks);
    }
    // The record lives on this test's stack, so the global pointer must not outlast it. The
    // messages still waiting are then handled here and not in a later test.
    CurrentVerifyWindow = nullptr;
    winharness::PumpMessages();
}

} // namespace
