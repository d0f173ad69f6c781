// Event definitions: their order by priority, the queue's default, changes checked whole and
// applied all or nothing, filters that do not compile, resets and the statistics windows, and
// the event type table read and grown under EventDefLock.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "cs.h"
#include "evtypes.h"
#include "eventtest.h"
#include "pcftables.h"
#include "ratewindow.h"

namespace {

// The mask leaves out EVM_KEEP_REFUSED, so an update made with it fails as a whole when the filter
// does not compile, as the change test expects.
constexpr uint32_t ALL = 0xFFFFFFFF & ~static_cast<uint32_t>(EVM_KEEP_REFUSED);
constexpr int32_t NOW = 1700000000;

// Adds a command to the request that Definition builds. snprintf cuts a command longer than the
// field and still ends it with a terminator.
EventDefRequest Def(int32_t type, int32_t priority, const char* filter = "",
                    const char* command = "") {
    EventDefRequest r = Definition(type, priority, filter);
    snprintf(r.command, sizeof(r.command), "%s", command);
    return r;
}

class EventDefs : public ::testing::Test {
  protected:
    void SetUp() override { location_ = TestLocation("QM1", "Local"); }
    void TearDown() override { FreeTestLocations(); }
    // Create and Read make the same call and differ in its fourth argument. False refuses a
    // duplicate or a filter that does not compile and gives a new queue its default; true, the way
    // of the file, adds no default, accepts the duplicate and keeps the refused filter.
    int Create(EventDefRequest r, const char* queue = "EVQ", char* error = nullptr) {
        return CreateDefinition(location_, queue, r, false, error);
    }
    int Read(EventDefRequest r, char* error = nullptr) {
        return CreateDefinition(location_, "EVQ", r, true, error);
    }
    EventQueue* Queue() { return FindEventQueue(location_, "EVQ"); }
    // Counts from 0, which on a queue made by Create is the default definition, so a test's own
    // definitions start at 1. Past the end it gives null; the queue itself must exist, since it is
    // dereferenced unchecked.
    EventDef* At(int i) {
        CSListNode* n = Queue()->definitions.first;
        while (i-- > 0 && n)
            n = n->next;
        return n ? static_cast<EventDef*>(CSListData(n)) : nullptr;
    }
    Location* location_ = nullptr;
};

TEST_F(EventDefs, OrderedByPriorityAndANewOneGoesBeforeItsEquals) {
    ASSERT_EQ(Create(Def(2053, 50, "", "fifty")), 0);
    ASSERT_EQ(Create(Def(2053, 5, "TARGQ == 'A*'", "five")), 0);
    ASSERT_EQ(Create(Def(2053, 5, "TARGQ == 'B*'", "new five")), 0);
    EXPECT_EQ(Definitions(Queue()),
              "100005@0 2053@5[TARGQ == 'B*'] 2053@5[TARGQ == 'A*'] 2053@50");
    // The key fills its eight characters without a terminator, so it is read by length. The
    // leading zeros make text order equal number order: without them "50" would sort before "6".
    EXPECT_EQ(std::string(At(1)->key, 8), "00000005");
    EXPECT_EQ(std::string(At(3)->key, 8), "00000050");
    EXPECT_EQ(std::string(At(0)->key, 8), "00000000");
    EXPECT_STREQ(At(1)->command, "new five");
}

TEST_F(EventDefs, ANewQueueGetsItsDefaultFirst) {
    ASSERT_EQ(Create(Def(2053, 5)), 0);
    EXPECT_EQ(Definitions(Queue()), "100005@0 2053@5");
    // Asking for the default type itself on a new queue must leave one default there, not the
    // automatic one plus the requested one.
    ASSERT_EQ(Create(Def(EVENT_TYPE_DEFAULT, 0), "ONLY.DEFAULT"), 0);
    EXPECT_EQ(Definitions(FindEventQueue(location_, "ONLY.DEFAULT")), "100005@0");
    // The file holds its defaults itself.
    ASSERT_EQ(Read(Def(2224, 7)), 0);
    ASSERT_EQ(Read(Def(2226, 9)), 0);
    EXPECT_EQ(Definitions(Queue()), "100005@0 2053@5 2224@7 2226@9");
}

TEST_F(EventDefs, TheSameTypeAndFilterTwice) {
    ASSERT_EQ(Create(Def(2053, 5)), 0);
    // Type and filter alone identify a definition, so another priority, 6 instead of 5, does not
    // make it a new one.
    EXPECT_EQ(Create(Def(2053, 6)), JXRC_DEFINITION_EXISTS);
    // The file's second section updates the first and is added too.
    ASSERT_EQ(Read(Def(2224, 5, "", "one")), 0);
    ASSERT_EQ(Read(Def(2224, 5, "", "two")), 0);
    // Both 2224 definitions stand before 2053 although it came first: at the same priority the
    // later arrival goes in front.
    EXPECT_EQ(Definitions(Queue()), "100005@0 2224@5 2224@5 2053@5");
    EXPECT_STREQ(At(1)->command, "two");
    EXPECT_STREQ(At(2)->command, "two");
    // One of another priority takes the first to its own place: keys stay the priorities'.
    ASSERT_EQ(Read(Def(2224, 60, "", "three")), 0);
    // Both earlier 2224 definitions move from 5 to 60, behind 2053, and the third joins them
    // there. Checking the keys as well shows that they were rebuilt along with the move.
    EXPECT_EQ(Definitions(Queue()), "100005@0 2053@5 2224@60 2224@60 2224@60");
    for (int i = 2; i < 5; i++)
        EXPECT_EQ(std::string(At(i)->key, 8), "00000060") << i;
}

// A priority has eight digits: one outside 0 to 99999999 is refused, never formatted past the
// key.
TEST_F(EventDefs, APriorityOutsideItsEightDigitsIsRefused) {
    struct Row {
        int32_t priority;
        int rc;
        // Null marks a refused priority, for which only the return code is compared.
        const char* key;
    } rows[] = {{0, 0, "00000000"}, {99999999, 0, "99999999"}, {-1, 4005, nullptr},
                {100000000, 4005, nullptr}, {INT32_MIN, 4005, nullptr}};
    for (const Row& row : rows) {
        // A queue for each row keeps the rows from meeting as duplicates, since they share type
        // and filter.
        std::string queue = "PRI" + std::to_string(row.priority);
        EXPECT_EQ(Create(Def(2224, row.priority), queue.c_str()), row.rc) << row.priority;
        EventQueue* q = FindEventQueue(location_, queue.c_str());
        if (!row.key) continue;
        ASSERT_NE(q, nullptr);
        // The default has priority 0 too, so in the row for 0 the key is the same whichever of the
        // two comes last.
        auto* d = static_cast<EventDef*>(CSListData(q->definitions.last));
        EXPECT_EQ(std::string(d->key, 8), row.key);
        // A terminator written inside the field would replace the eighth digit, so 99999999 would
        // end in a zero byte.
        EXPECT_EQ(d->key[7], row.key[7]) << "the terminator stays out of the key";
    }
    EXPECT_EQ(Read(Def(2224, -5)), 4005) << "the file's definition is skipped";
}

TEST_F(EventDefs, AFilterThatDoesNotCompileCreatesNothing) {
    char error[300];
    EXPECT_EQ(Create(Def(2053, 5, "NOSUCHNAME == 1"), "NEW.Q", error), 1);
    EXPECT_STREQ(error, "Unrecognised keyword 'NOSUCHNAME'");
    // The filter has to be compiled before the queue is made, or a refused request would leave a
    // queue behind that nobody defined.
    EXPECT_EQ(FindEventQueue(location_, "NEW.Q"), nullptr) << "no queue, no default";
    // Blanks only are no filter at all.
    ASSERT_EQ(Create(Def(2053, 5, "   ")), 0);
    EXPECT_EQ(At(1)->filter, nullptr);
    EXPECT_EQ(At(1)->filterProgram, nullptr);
}

TEST_F(EventDefs, AChangeIsCheckedWholeThenAppliedAllOrNothing) {
    ASSERT_EQ(Create(Def(2053, 5, "TARGQ == 'A*'", "old command")), 0);
    EventDef* d = At(1);
    // The pointer is kept to show that the old program itself stays in place; the same text
    // compiled again could pass a comparison of texts only.
    FilterProgram* program = d->filterProgram;
    ASSERT_NE(program, nullptr);
    EventDefRequest r = Def(2224, 9, "NOSUCHNAME == 1", "new command");
    char error[300];
    // The lock is held over all the updates and the reads between them. Only EXPECT is used up to
    // the unlock, because a failed ASSERT would return with the lock still held.
    EventDefLock();
    EXPECT_EQ(EventDefUpdate(error, d, &r, ALL), 1);
    EXPECT_STREQ(error, "Unrecognised keyword 'NOSUCHNAME'");
    EXPECT_STREQ(d->filter, "TARGQ == 'A*'");
    EXPECT_EQ(d->filterProgram, program);
    EXPECT_STREQ(d->command, "old command") << "no other value changed";
    EXPECT_EQ(d->eventType, 2053);
    EXPECT_EQ(d->priority, 5);
    // Here the filter compiles and the priority has nine digits, so a good filter must not be
    // applied before the priority has been checked.
    r = Def(2224, 100000000, "TARGQ == 'B*'", "new command");
    EXPECT_EQ(EventDefUpdate(error, d, &r, ALL), 4005);
    EXPECT_STREQ(d->command, "old command");
    r = Def(2224, 9, "  ", "new command");
    EXPECT_EQ(EventDefUpdate(error, d, &r, ALL), 0);
    EXPECT_EQ(d->filter, nullptr) << "a filter of blanks clears it";
    EXPECT_EQ(d->filterProgram, nullptr);
    EXPECT_STREQ(d->command, "new command");
    EXPECT_EQ(d->priority, 9) << "changed, not yet moved";
    EventDefUnlock();
}

// The file's definition keeps the text it was read with, applies to nothing and is written back
// as it was read.
TEST_F(EventDefs, AFileDefinitionWhoseFilterFailsIsKeptButNeverApplies) {
    char error[300];
    EXPECT_EQ(Read(Def(2053, 5, "NOSUCHNAME == 1", "refused"), error), 1);
    EXPECT_STREQ(error, "Unrecognised keyword 'NOSUCHNAME'");
    // No default precedes it, since reading from the file adds none, so this definition is At(0).
    ASSERT_EQ(Definitions(Queue()), "2053@5[NOSUCHNAME == 1]");
    // A definition without a filter has a null program as well; the flag is what tells a refused
    // filter from none.
    EXPECT_EQ(At(0)->filterRefused, 1);
    EXPECT_EQ(At(0)->filterProgram, nullptr);
    // Changed to one that compiles, it applies again.
    EventDefRequest r = Def(2053, 5, "TARGQ == 'A*'");
    EventDefLock();
    EXPECT_EQ(EventDefUpdate(error, At(0), &r, EVM_FILTER), 0);
    EXPECT_EQ(At(0)->filterRefused, 0);
    EXPECT_NE(At(0)->filterProgram, nullptr);
    EventDefUnlock();
}

TEST_F(EventDefs, AResetClearsTheStatistics) {
    ASSERT_EQ(Create(Def(2053, 5)), 0);
    EventQueue* q = Queue();
    EventDef* d = At(1);
    ASSERT_NE(d->rate, nullptr);
    EXPECT_EQ(d->rate->slotLength, 180);
    EXPECT_EQ(d->rate->validSlots, 1);
    EXPECT_NE(d->rate->startTime, 0);
    d->count = 7;
    q->eventCount = 10;
    d->rate->counts[0] = 7;
    EventDefLock();
    EventDefReset(q, d, NOW + 50);
    EventDefUnlock();
    EXPECT_EQ(d->count, 0);
    // The reset takes the definition's own 7 off the queue's 10 and leaves the 3 that other
    // definitions counted.
    EXPECT_EQ(q->eventCount, 3);
    EXPECT_EQ(d->rate->counts[0], 0);
    EXPECT_EQ(d->rate->startTime, NOW + 50);
    // Only the separators are compared, because the digits depend on the local time zone.
    EXPECT_EQ(d->resetTime[2], '.');
    EXPECT_EQ(d->resetDate[4], '-');
    // A new interval reaches windows that already exist. It is shared by all definitions, so the
    // last line puts back the 180 that this test expects at its start.
    EventSetRateInterval(60);
    EXPECT_EQ(d->rate->slotLength, 60);
    EventSetRateInterval(180);
}

// csl grows the type table from reader threads, which hold EventDefLock while their filters
// run: the table is read and grown under that lock.
TEST(EventTypes, AreGrownUnderEventDefLock) {
    std::atomic<bool> done{false};
    // A plain integer is enough: the thread writes it and the test reads it only after join.
    int32_t number = 0;
    EventDefLock();
    std::thread grower([&] {
        number = EventTypeNumber("A type no table has");
        done = true;
    });
    // WaitUntil giving up after 300 ms is the expected result: the thread is still waiting for the
    // lock. The lock must be released before join, or both threads would wait forever.
    EXPECT_FALSE(WaitUntil([&] { return done.load(); }, 300))
        << "the table grew while another thread held EventDefLock";
    EventDefUnlock();
    grower.join();
    EXPECT_GE(number, EVENT_TYPE_FIRST_OWN);
    // The table is fetched after the growth, so the search sees the new row. A null or empty label
    // ends it.
    const ValueEntry* table = EventTypeTable();
    bool found = false;
    for (const ValueEntry* row = table; row && row->label && row->label[0]; ++row)
        found |= row->value == number;
    EXPECT_TRUE(found);
}

} // namespace
