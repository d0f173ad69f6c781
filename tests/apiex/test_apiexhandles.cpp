// The exerciser's handle tables: what each result records or frees, the unit-of-work flag, how
// the handle lists describe the entries, and the sizes the exerciser allocates for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apiexcore.h"

namespace {

// Exercises the exerciser's records of connections and opened objects on a plain array, with
// made-up handles and no middleware call. A connection is recorded first, then objects and
// subscriptions under its handle; an object for an unknown connection is refused with -1. The
// access word stored with an object is what the descriptions and the handle lists are later built
// from. Every test starts from freshly initialised slots. The ApiExBlocks tests at the end need no
// slots and check allocation sizes and the reading of handles.
class ApiExHandles : public ::testing::Test {
  protected:
    // A free slot is marked by handle -1, for connections and for their objects alike, so the
    // array must be initialised before anything is recorded.
    void SetUp() override { ApiExInitConnections(c); }
    ApiExConnection c[APIEX_CONNECTIONS];
};

TEST_F(ApiExHandles, ConnectionsTakeTheLowestFreeSlotAsTheNewest) {
    for (int i = 0; i < APIEX_CONNECTIONS; i++) {
        EXPECT_EQ(c[i].handle, -1);
        for (const ApiExObject& o : c[i].objects)
            EXPECT_EQ(o.handle, -1);
    }
    EXPECT_FALSE(ApiExAnyConnection(c));
    // The result is the slot index. Trailing blanks of the name are cut, as the check of qmName
    // below shows.
    EXPECT_EQ(ApiExRecordConnection(c, 0x4A4D0001, "QM1   ", 11), 0);
    EXPECT_EQ(ApiExRecordConnection(c, 0x4A4D0002, "", 1), 1);
    EXPECT_EQ(c[0].newest, 0);
    EXPECT_EQ(c[1].newest, 1);
    EXPECT_STREQ(c[0].qmName, "QM1");
    EXPECT_EQ(ApiExDescribeConnection(c[0]), "0x4A4D0001 (QM1)");
    EXPECT_EQ(ApiExDescribeConnection(c[1]), "0x4A4D0002 (Default Queue Manager)");
    // Slot 0 is freed while slot 1 is in use, so the next connection must go back to 0 rather than
    // on to 2.
    ApiExFreeConnection(c, 0x4A4D0001);
    EXPECT_EQ(ApiExRecordConnection(c, 0x4A4D0003, "QM3", 11), 0);
    for (int i = 2; i < APIEX_CONNECTIONS; i++)
        EXPECT_EQ(ApiExRecordConnection(c, 0x100 + i, "QM", 11), i);
    // With every slot taken, recording answers -1.
    EXPECT_EQ(ApiExRecordConnection(c, 0x200, "QM", 11), -1);
}

// A disconnect frees its slot when the handle is gone: on success, or when the middleware no
// longer knows it. Any other failure keeps the connection and its objects.
TEST_F(ApiExHandles, ADisconnectFreesItsSlotOnlyWhenTheHandleIsGone) {
    // The completion code alone doesn't decide: code 2 frees the slot with reason 2018 but not
    // with 2219 or 2009, and a warning (code 1) keeps it.
    const struct {
        JXLONG cc, reason;
        bool frees;
    } rows[] = {{0, 0, true}, {2, 2018, true}, {2, 2219, false}, {2, 2009, false}, {1, 2024, false}};
    for (const auto& r : rows)
        EXPECT_EQ(ApiExDiscFreesSlot(r.cc, r.reason), r.frees) << r.cc << " " << r.reason;
    ApiExRecordConnection(c, 7, "QM1", 11);
    ApiExRecordObject(c, 7, 21, 1, "APX.Q", 0x10, "APX.Q");
    // Set by hand so that the freeing below has something to clear; otherwise the next connection
    // in this slot would inherit outstanding work.
    c[0].unitOfWork = 1;
    ApiExFreeConnection(c, 7);
    EXPECT_EQ(c[0].handle, -1);
    EXPECT_EQ(c[0].unitOfWork, 0);
    EXPECT_EQ(c[0].objects[0].handle, -1);
}

TEST_F(ApiExHandles, AnOpenRecordsItsAccessAndName) {
    // The access word joins a kind bit with one bit for each use. Options 0x8 | 0x20 on a queue
    // give 0x61: 0x1 for the queue, 0x20 for getting (browse and input options alike) and 0x40 for
    // inquiring. A renamed queue adds 0x100, but the renamed topic row stays 0x12.
    const struct {
        int32_t type;
        JXLONG options;
        bool renamed;
        uint32_t access;
    } rows[] = {
        {1, 0x10, false, 0x11},          {1, 0x8 | 0x20, false, 0x61},
        {1, 0x2 | 0x80, false, 0x421},   {1, 0x10 | 0x400, false, 0x1011},
        {1, 0x10 | 0x800, false, 0x2011}, {1, 0x1 | 0x40, false, 0xA1},
        {1, 0x4, true, 0x121},           {8, 0x10, true, 0x12},
        {2, 0x20, false, 0x44},          {5, 0x20, false, 0x44},
    };
    for (const auto& r : rows)
        EXPECT_EQ(ApiExOpenAccess(r.type, r.options, r.renamed), r.access) << r.type << " "
                                                                           << r.options;
    ApiExRecordConnection(c, 7, "QM1", 11);
    // The name opened differs from the name asked for, so the object counts as renamed: 0x1 | 0x10
    // | 0x20 | 0x100 gives the 0x131 checked below. Trailing white space is cut from the stored
    // name.
    EXPECT_EQ(ApiExRecordObject(c, 7, 21, 1, "JX.0001 \t\n", 0x12, "SYSTEM.DEFAULT.MODEL.QUEUE"), 0);
    EXPECT_EQ(ApiExRecordObject(c, 8, 22, 1, "APX.Q", 0x10, "APX.Q"), -1); // no such connection
    EXPECT_STREQ(c[0].objects[0].name, "JX.0001");
    EXPECT_EQ(c[0].objects[0].access, 0x131u);
    EXPECT_EQ(ApiExDescribeObject(c[0].objects[0]), "0x00000015 (Queue: JX.0001 Put Get)");
    ApiExForgetObject(c, 7, 21);
    EXPECT_FALSE(ApiExAnyObject(c, 0));
}

TEST_F(ApiExHandles, AManagedSubscriptionRecordsItsQueueAndItself) {
    ApiExRecordConnection(c, 7, "QM1", 11);
    // Two slots are filled, the queue's first and then the subscription's; the result is the
    // subscription's index.
    EXPECT_EQ(ApiExRecordSubscription(c, 7, 31, 32, 0x2 | 0x20), 1);
    EXPECT_EQ(ApiExDescribeObject(c[0].objects[0]),
              "0x0000001F (Queue: Managed Subscription Queue Get Inq)");
    EXPECT_EQ(c[0].objects[0].access, 0x61u);
    EXPECT_EQ(ApiExDescribeObject(c[0].objects[1]), "0x00000020 (Subscription)");
    EXPECT_EQ(c[0].objects[1].access, 8u);
    EXPECT_TRUE(ApiExAnyObject(c, AXA_SUBSCRIPTION));
    // Without the managed option 0x20 and with queue handle 0, the subscription alone takes the
    // next slot.
    EXPECT_EQ(ApiExRecordSubscription(c, 7, 0, 33, 0x2), 2);
}

TEST_F(ApiExHandles, ObjectsAreDescribedByTheirKind) {
    ApiExObject o = {0x2A, AXA_QUEUE | AXA_OUTPUT | AXA_INPUT | AXA_INQUIRE | AXA_SET | AXA_SAVED_CONTEXT,
                     1, "A.Q"};
    EXPECT_EQ(ApiExDescribeObject(o), "0x0000002A (Queue: A.Q Put Get Inq Set Saved-Ctx)");
    // Only queues list their uses; a namelist or process shows just its name. For type 8 the
    // access word decides: 0x8 makes it a subscription, 0x12 a topic. An unlisted type leaves the
    // brackets empty.
    const struct {
        int32_t type;
        uint32_t access;
        const char* text;
    } rows[] = {{2, 0x44, "0x0000002A (Namelist: A.Q)"}, {3, 0x44, "0x0000002A (Process: A.Q)"},
                {5, 0x44, "0x0000002A (Queue Manager)"}, {8, 0x12, "0x0000002A (Topic)"},
                {8, 0x8, "0x0000002A (Subscription)"},  {7, 0x4, "0x0000002A ()"}};
    for (const auto& r : rows) {
        o.objectType = r.type;
        o.access = r.access;
        EXPECT_EQ(ApiExDescribeObject(o), r.text);
    }
}

// The unit-of-work flag: set by a successful call under syncpoint, cleared only by a commit,
// a back out or a disconnect; a later call outside syncpoint leaves it set.
TEST_F(ApiExHandles, WorkUnderSyncpointStaysOutstandingUntilCommitted) {
    // When neither 0x2 nor 0x4 is given, the platform decides: 1 counts as under syncpoint, 11
    // does not. Get option 0x1000 counts only for a persistent message, which is why only the get
    // function takes the persistence.
    const struct {
        bool put;
        JXLONG options, persistence;
        int32_t platform;
        bool inSyncpoint;
    } rows[] = {
        {true, 0x2, 0, 11, true},      {true, 0x4, 0, 11, false}, {true, 0, 0, 11, false},
        {true, 0, 0, 1, true},         {true, 0x4, 0, 1, false},  {false, 0x2, 0, 11, true},
        {false, 0x1000, 1, 11, true},  {false, 0x1000, 0, 11, false},
        {false, 0, 0, 1, true},        {false, 0x4, 0, 1, false}, {false, 0x10, 0, 11, false},
    };
    for (const auto& r : rows) {
        bool got = r.put ? ApiExPutInSyncpoint(r.options, r.platform)
                         : ApiExGetInSyncpoint(r.options, r.persistence, r.platform);
        EXPECT_EQ(got, r.inSyncpoint) << (r.put ? "put " : "get ") << r.options << " platform "
                                      << r.platform;
    }
    ApiExRecordConnection(c, 7, "QM1", 11);
    ApiExNoteWork(&c[0], false);
    EXPECT_FALSE(ApiExAnyUnitOfWork(c));
    ApiExNoteWork(&c[0], true);
    EXPECT_TRUE(ApiExAnyUnitOfWork(c));
    ApiExNoteWork(&c[0], false);
    EXPECT_TRUE(ApiExAnyUnitOfWork(c));
}

TEST_F(ApiExHandles, TheConnectionListsOfferEverySlotAndKeepTheChoice) {
    ApiExRecordConnection(c, 0x4A4D0001, "QM1", 11);
    ApiExRecordConnection(c, 0x4A430001, "QM3", 11);
    // The flags are, in order: offer the unusable handle, just connected, just disconnected. The
    // last argument is the handle chosen so far, which a new connect overrides.
    ApiExHandleEntries e = ApiExConnectionEntries(c, false, true, false, 0x4A4D0001);
    EXPECT_EQ(e.texts, (std::vector<std::string>{"0x4A4D0001 (QM1)", "0x4A430001 (QM3)"}));
    EXPECT_EQ(e.select, 1); // after a connect, the newest
    e = ApiExConnectionEntries(c, false, false, false, 0x4A4D0001);
    EXPECT_EQ(e.select, 0);
    e = ApiExConnectionEntries(c, false, false, true, 0x4A4D0001);
    EXPECT_EQ(e.select, -1); // after a disconnect, nothing
    e = ApiExConnectionEntries(c, true, false, false, 0);
    // Asserted because the next line reads the third entry.
    ASSERT_EQ(e.texts.size(), 3u);
    EXPECT_EQ(e.texts[2], "0xFFFFFFFF (JXHC_UNUSABLE_HCONN)");
    EXPECT_EQ(e.select, -1);
    // A handle typed that no slot has stays, at the top.
    e = ApiExConnectionEntries(c, false, false, false, 0x12345678);
    EXPECT_EQ(e.texts[0], "0x12345678");
    EXPECT_EQ(e.select, 0);
}

// Only objects with the wanted access are offered, followed by the unusable handle. A remembered
// handle that isn't listed selects nothing: 21 was opened for output, so the input list ends at
// -1.
TEST_F(ApiExHandles, TheObjectListsOfferWhatTheCallCanUse) {
    ApiExRecordConnection(c, 7, "QM1", 11);
    ApiExRecordObject(c, 7, 21, 1, "OUT.Q", 0x10, "OUT.Q");
    ApiExRecordObject(c, 7, 22, 1, "IN.Q", 0x2, "IN.Q");
    ApiExHandleEntries e = ApiExObjectEntries(c[0], AXA_INPUT, false, 0xFFFFFFFFu, 21);
    EXPECT_EQ(e.texts, (std::vector<std::string>{"0x00000016 (Queue: IN.Q Get)",
                                                 "0xFFFFFFFF (JXHO_UNUSABLE_HOBJ)"}));
    EXPECT_EQ(e.select, -1);
    e = ApiExObjectEntries(c[0], AXA_INPUT, false, 0xFFFFFFFFu, 22);
    EXPECT_EQ(e.select, 0);
    // With the flag set, the given handle 21 is put at the top although it can't be used for
    // input, which makes three entries.
    e = ApiExObjectEntries(c[0], AXA_INPUT, true, 21, 22);
    EXPECT_EQ(e.texts.size(), 3u);
    EXPECT_EQ(e.select, 0); // the given handle over the remembered one
    // With the flag off, the given handle is ignored, so only the unusable entry remains.
    e = ApiExObjectEntries(c[0], AXA_SUBSCRIPTION, false, 21, 21);
    EXPECT_EQ(e.texts.size(), 1u);
    EXPECT_EQ(e.select, -1);
}

// Both ends are inclusive: 104857600 bytes are allocated, one more is not. Sizes are 64-bit, so
// four times the largest 32-bit count arrives whole as 8589934588.
TEST(ApiExBlocks, OnlySizesFromOneByteToAHundredMegabytesAreAllocated) {
    const std::pair<int64_t, bool> rows[] = {{-1, false},        {0, false},
                                             {1, true},          {100LL * 1024 * 1024, true},
                                             {100LL * 1024 * 1024 + 1, false},
                                             {2147483647, false}, {4LL * 0x7FFFFFFF, false}};
    for (auto [bytes, allocated] : rows)
        EXPECT_EQ(ApiExAllocates(bytes), allocated) << bytes;
}

// Reading stops at the first character that is no digit, so a whole list entry can be passed. A
// leading 0 means octal (017 is 15), and -1 wraps to the unusable handle. Text such as x12 gives
// 0, the same as a typed zero.
TEST(ApiExBlocks, HandlesAreReadWithTheirBasePrefix) {
    const std::pair<const char*, uint32_t> rows[] = {
        {"0x4A4D0001 (QM1)", 0x4A4D0001}, {"17", 17}, {"017", 15}, {"", 0}, {"-1", 0xFFFFFFFFu},
        {"0xFFFFFFFF (JXHO_UNUSABLE_HOBJ)", 0xFFFFFFFFu}, {"x12", 0}};
    for (auto [text, handle] : rows)
        EXPECT_EQ(ApiExParseHandle(text), handle) << text;
}

} // namespace
