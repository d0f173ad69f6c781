// What a synchronise compares once its command has run, over records of the real dialog tables
// filled from replies as the queue managers send them: the attributes a definition sets, those
// it leaves alone, and the temporary dynamic queues it does not carry over.
#include <gtest/gtest.h>

#include <string>

#include "cs.h"
#include "listtest.h"
#include "pcfrec.h"
#include "pcftab.h"
#include "syncdefs.h"

namespace {

const uint32_t AnyMask[2] = {PCF_MASK_UNKNOWN_LOW, PCF_MASK_UNKNOWN_HIGH};
constexpr int32_t CREATE_QUEUE = 11;

// A queue's record from its reply.
struct QueueRecord {
    DialogTemplate* templ = PCFFindDefByTitle("Queue");
    ObjectRecord* record = nullptr;
    // Parses the reply into a new record through the dialog code under test's own reply path. The
    // check is an EXPECT because the ASSERT macros return from the function, which a constructor
    // does not allow, so a reply that fails to parse is reported but the test runs on.
    explicit QueueRecord(const ReplyBuilder& reply) {
        PCFInitAllDataSizes();
        record = PCFNewRecord(templ, nullptr, 0);
        std::vector<uint8_t> m = reply.Message();
        EXPECT_EQ(PCFDialogReply(nullptr, record, nullptr, templ, m.data(),
                                 static_cast<int32_t>(m.size())),
                  0);
    }
    ~QueueRecord() {
        // What the record holds goes first, since this call still needs the record; the record's
        // own memory follows.
        PCFFreeData(templ, record, 0);
        CSFreeMem(record);
    }
};

// Attributes chained onto the result extend the same reply: Queue(1, 33, "d").Int(3, 7) is the
// basic queue plus attribute 3 with the value 7.
ReplyBuilder Queue(int32_t type, int32_t depth, const std::string& descr) {
    ReplyBuilder r(13);
    r.String(2016, "SYN.Q", 48).Int(20, type).Int(15, depth).String(2013, descr, 64);
    return r;
}

} // namespace

TEST(SyncDefinitions, WhatADefinitionSetsMustMatch) {
    struct Row {
        const char* what;
        ReplyBuilder source, target;
        // The whole expected text, empty when nothing differs. The target's value comes before the
        // source's, and DESCR comes before MAXDEPTH although the reply carries them the other way
        // round.
        const char* differences;
    } rows[] = {
        {"the same", Queue(1, 33, "d"), Queue(1, 33, "d"), ""},
        {"a maximum depth left at the default", Queue(1, 33, "d"), Queue(1, 5000, "d"),
         "MAXDEPTH is '5000' on QM2, '33' on QM1"},
        {"two attributes", Queue(1, 33, "new"), Queue(1, 5000, "old"),
         "DESCR is 'old' on QM2, 'new' on QM1; MAXDEPTH is '5000' on QM2, '33' on QM1"},
        {"what a definition does not set (the depth now) is not compared",
         Queue(1, 33, "d").Int(3, 7), Queue(1, 33, "d").Int(3, 0), ""},
        {"an integer the target does not say is not compared", Queue(1, 33, "d").Int(5, 1),
         Queue(1, 33, "d"), ""},
        {"a text the target holds blank is compared", Queue(1, 33, "d"), Queue(1, 33, ""),
         "DESCR is '' on QM2, 'd' on QM1"},
        {"and one the source holds blank", Queue(1, 33, ""), Queue(1, 33, "old"),
         "DESCR is 'old' on QM2, '' on QM1"},
        {"an alias's target", ReplyBuilder(13).String(2016, "SYN.A", 48).Int(20, 3).Int(193, 1)
                                  .String(2002, "SYN.BASE", 48),
         ReplyBuilder(13).String(2016, "SYN.A", 48).Int(20, 3).Int(193, 1).String(2002, "", 48),
         "TARGQ is '' on QM2, 'SYN.BASE' on QM1"},
    };
    for (Row& r : rows) {
        // Both records live for one row only, so no attribute of one row can reach the next
        // comparison.
        QueueRecord source(r.source), target(r.target);
        EXPECT_EQ(SyncDefinitionDifferences(source.templ, CREATE_QUEUE, AnyMask, source.record,
                                            target.record, "QM1", "QM2"),
                  r.differences)
            << r.what;
    }
    // At most three are named.
    ReplyBuilder many = Queue(1, 1, "a").Int(5, 1).Int(6, 1).Int(26, 1);
    // Five attributes differ from the source: 15 (1 against 2), 2013 ("a" against "b"), 5 (1
    // against 0), 6 and 26 (1 against 2 each). Three are named, which leaves the "2 more" looked
    // for below.
    ReplyBuilder others = Queue(1, 2, "b").Int(5, 0).Int(6, 2).Int(26, 2);
    QueueRecord source(many), target(others);
    std::string text = SyncDefinitionDifferences(source.templ, CREATE_QUEUE, AnyMask, source.record,
                                                 target.record, "QM1", "QM2");
    EXPECT_NE(text.find("; and 2 more"), std::string::npos) << text;
}

TEST(SyncDefinitions, ATemporaryDynamicQueueIsNotCarriedOver) {
    struct Row {
        // Only type 1 together with definition 3 counts as temporary. The last row keeps
        // definition 3 but changes the type, so a check of the definition alone would fail here.
        int32_t type, definition;
        bool temporary;
    } rows[] = {{1, 3, true}, {1, 2, false}, {1, 1, false}, {2, 3, false}};
    for (const Row& r : rows) {
        QueueRecord q(Queue(r.type, 1, "d").Int(7, r.definition));
        EXPECT_EQ(SyncIsTemporaryQueue(q.templ, q.record), r.temporary)
            << r.type << " " << r.definition;
    }
}
