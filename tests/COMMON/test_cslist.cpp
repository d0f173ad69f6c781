// Lists, links, semaphore request queues and growable buffers.
#include "cs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <thread>
#include <vector>

namespace {

// Tests the containers by comparing return values with the fields left in the structures after
// each step. Allocated blocks are counted through CSGetMemStats as differences from a copy taken
// beforehand, so a node or user block left behind shows as a surplus. A queue needs its init
// before the first put and its term at the end, and the threaded tests join their producers before
// they read totals. A buffer may move when it grows, so the cursor is checked as an offset from
// buf.data.
struct SortedEntry {
    CSListNode header;
    char key[8];
    char rest[184];
};
static_assert(sizeof(SortedEntry) == CS_LIST_SORTED_ENTRY);

// Builds the fixed-width key the sorted insert orders by: 5 becomes 00000005, so for these
// non-negative keys byte order is numeric order.
SortedEntry MakeSorted(int key, const char* tag) {
    SortedEntry e = {};
    char buf[16];
    snprintf(buf, sizeof(buf), "%8.8d", key);
    memcpy(e.key, buf, 8);
    strcpy(e.rest, tag);
    return e;
}

TEST(List, AppendModesAndFind) {
    CSMemStatsRec before = CSGetMemStats();
    CSList list = {};
    char data[] = "abcdef";
    CSListNode* copy = CSListAppend(&list, 6, CS_LIST_COPY_DATA, data);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->dataLength, 6);
    EXPECT_EQ(memcmp(CSListData(copy), "abcdef", 6), 0);

    struct {
        CSListNode h;
        char d[4];
    } rec = {{}, {'a', 'b', 'c', 'x'}};
    // Without a flag the record brings its own header, so the recorded length leaves the header
    // out: four data bytes here.
    CSListNode* whole = CSListAppend(&list, sizeof(rec), 0, &rec);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->dataLength, 4);

    // With CS_LIST_OWN the list takes over this block instead of copying it, so the same pointer
    // comes back and CSListFree releases it; freeing it here as well would free it twice.
    auto* own = static_cast<CSListNode*>(CSGetMem(sizeof(CSListNode) + 3));
    memcpy(CSListData(own), "abc", 3);
    EXPECT_EQ(CSListAppend(&list, sizeof(CSListNode) + 3, CS_LIST_OWN, own), own);
    EXPECT_EQ(list.count, 3);
    EXPECT_EQ(list.first, copy);
    EXPECT_EQ(list.last, own);
    EXPECT_EQ(own->list, &list);

    // Same leading bytes, other length: not a match.
    EXPECT_EQ(CSListFind(&list, 3, "abc"), own);
    EXPECT_EQ(CSListFind(&list, 4, "abcx"), whole);
    EXPECT_EQ(CSListFind(&list, 2, "ab"), nullptr);

    // Data longer than the 16-bit length can say is refused.
    std::vector<char> big(40000);
    EXPECT_EQ(CSListAppend(&list, big.size(), CS_LIST_COPY_DATA, big.data()), nullptr);

    // Taking out the middle node must join its two neighbours in both directions. The node knows
    // its list, so no list is passed.
    CSListRemove(whole);
    EXPECT_EQ(list.count, 2);
    EXPECT_EQ(copy->next, own);
    EXPECT_EQ(own->prev, copy);
    CSListFree(&list);
    EXPECT_EQ(list.first, nullptr);
    EXPECT_EQ(list.last, nullptr);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(CSGetMemStats().liveBlocks, before.liveBlocks);
}

// The tags tell equal keys apart: second5 arrives after first5 and must stand in front of it. The
// list grows as first5; three, first5; three, second5, first5; then one at the head and nine at
// the tail.
TEST(List, SortedInsertPutsEqualKeysFirst) {
    CSList list = {};
    for (auto [key, tag] : {std::pair{5, "first5"}, {3, "three"}, {5, "second5"}, {1, "one"},
                            {9, "nine"}}) {
        // The entry lives for one turn of the loop only, so the list must hold a copy of it.
        SortedEntry e = MakeSorted(key, tag);
        ASSERT_NE(CSListInsertSorted(&list, &e), nullptr);
    }
    std::vector<std::string> order;
    for (CSListNode* n = list.first; n; n = n->next)
        order.push_back(reinterpret_cast<SortedEntry*>(n)->rest);
    EXPECT_EQ(order, (std::vector<std::string>{"one", "three", "second5", "first5", "nine"}));
    EXPECT_EQ(list.count, 5);
    EXPECT_EQ(reinterpret_cast<SortedEntry*>(list.last)->rest, std::string("nine"));
    EXPECT_EQ(list.first->dataLength, 192);
    CSListFree(&list);
}

TEST(Links, AreDirectedAndDeletedFromBothChains) {
    CSTreeNode a = {}, b = {}, c = {};
    int user = 0;
    // A link has two halves, one in each node's chain. ab sits in a's chain and its partner in
    // b's, so b collects the partners of both ab and cb.
    CSLinkNode* ab = CSLinkCreate(&a, &b, CS_LINK_PARTNER, &user);
    CSLinkNode* cb = CSLinkCreate(&c, &b, CS_LINK_PARTNER, nullptr);
    ASSERT_TRUE(ab && cb);
    EXPECT_EQ(CSLinkFind(&a, CS_LINK_PARTNER, &b), ab);
    EXPECT_EQ(CSLinkFind(&b, CS_LINK_PARTNER, &a), nullptr) << "links are directed";
    EXPECT_EQ(CSLinkFind(&a, CS_LINK_CLUSTER, &b), nullptr);
    EXPECT_EQ(ab->partner->side, 1);
    EXPECT_EQ(ab->user, &user);
    CSLinkDelete(ab);
    EXPECT_EQ(a.links, nullptr);
    ASSERT_NE(b.links, nullptr);
    EXPECT_EQ(b.links->partner, cb);
    EXPECT_EQ(b.links->next, nullptr);
    CSLinkDelete(cb->partner); // either side deletes the whole link
    EXPECT_EQ(b.links, nullptr);
    EXPECT_EQ(c.links, nullptr);
}

struct Request {
    int producer;
    int sequence;
    char text[20];
};

TEST(SemQueue, FifoAndTermFreesUserBlocks) {
    SemQueue q;
    ASSERT_EQ(CSSemQueueInit(&q), 0);
    for (int i = 1; i <= 3; i++) {
        Request r = {0, i, {}};
        ASSERT_EQ(CSSemQueuePut(&q, sizeof(r), &r, nullptr), 0);
    }
    for (int i = 1; i <= 3; i++) {
        Request r = {};
        // A non-null start value shows that the take itself clears the output when the entry has
        // no user block.
        void* block = reinterpret_cast<void*>(1);
        ASSERT_EQ(CSSemQueueTake(&q, 1000, &r, sizeof(r), &block, nullptr), CS_SEMQUEUE_TAKEN);
        EXPECT_EQ(r.sequence, i);
        EXPECT_EQ(block, nullptr);
    }
    EXPECT_EQ(q.count, 0);
    Request r = {};
    EXPECT_EQ(CSSemQueueTake(&q, 20, &r, sizeof(r), nullptr, nullptr), CS_SEMQUEUE_TIMEOUT);

    CSMemStatsRec before = CSGetMemStats();
    for (int i = 0; i < 2; i++) {
        Request req = {0, i, {}};
        // The queue owns the user block from here on. Two entries and two blocks of 100 bytes make
        // the four live blocks counted below.
        ASSERT_EQ(CSSemQueuePut(&q, sizeof(req), &req, CSGetMem(100)), 0);
    }
    EXPECT_EQ(CSGetMemStats().liveBlocks - before.liveBlocks, 4);
    CSSemQueueTerm(&q);
    EXPECT_EQ(CSGetMemStats().liveBlocks, before.liveBlocks) << "two entries, two user blocks";
}

TEST(SemQueue, TakeNeverCopiesMoreThanTheRecordHolds) {
    SemQueue q;
    ASSERT_EQ(CSSemQueueInit(&q), 0);
    char big[64];
    memset(big, 'x', sizeof(big));
    ASSERT_EQ(CSSemQueuePut(&q, sizeof(big), big, nullptr), 0);
    // Room for 8 bytes and 4 guard bytes behind them, which must stay zero although the entry has
    // 64. The full 64 is still reported as the length.
    char small[8 + 4];
    memset(small, 0, sizeof(small));
    size_t length = 0;
    ASSERT_EQ(CSSemQueueTake(&q, 1000, small, 8, nullptr, &length), CS_SEMQUEUE_TAKEN);
    EXPECT_EQ(length, sizeof(big));
    EXPECT_EQ(memcmp(small, "xxxxxxxx\0\0\0\0", 12), 0);
    CSSemQueueTerm(&q);
}

TEST(SemQueue, FullQueueRefusesAndEveryQueuedEntryIsTaken) {
    SemQueue q;
    ASSERT_EQ(CSSemQueueInit(&q), 0);
    std::atomic<int> accepted{0}, refused{0};
    std::vector<std::thread> producers;
    // Nothing is taken while the producers run, so the totals do not depend on how they
    // interleave: 4 times 400 puts against room for 1000 leaves 600 refused.
    for (int p = 0; p < 4; p++)
        producers.emplace_back([&, p] {
            for (int i = 0; i < 400; i++) {
                Request r = {p, i, {}};
                if (CSSemQueuePut(&q, sizeof(r), &r, nullptr) == 0)
                    accepted++;
                else
                    refused++;
            }
        });
    for (auto& t : producers) t.join();
    EXPECT_EQ(accepted.load(), 1000);
    EXPECT_EQ(refused.load(), 600);
    EXPECT_EQ(q.count, 1000);

    // Every accepted entry wakes the consumer once, and each producer's entries stay in order.
    std::map<int, int> last;
    int taken = 0;
    Request r;
    while (CSSemQueueTake(&q, 50, &r, sizeof(r), nullptr, nullptr) == CS_SEMQUEUE_TAKEN) {
        auto it = last.find(r.producer);
        if (it != last.end()) {
            // A refused put leaves a gap in a producer's sequence, so the next number has to be
            // greater, not greater by one.
            EXPECT_GT(r.sequence, it->second);
        }
        last[r.producer] = r.sequence;
        taken++;
    }
    EXPECT_EQ(taken, 1000);
    Request again = {9, 0, {}};
    EXPECT_EQ(CSSemQueuePut(&q, sizeof(again), &again, nullptr), 0) << "room again once drained";
    CSSemQueueTerm(&q);
}

TEST(SemQueue, ConcurrentProducersAndConsumerDeliverEachOnce) {
    SemQueue q;
    ASSERT_EQ(CSSemQueueInit(&q), 0);
    constexpr int Producers = 6, PerProducer = 3000;
    std::atomic<bool> done{false};
    // One slot per record, at producer * 3000 + sequence: record 5 of producer 2 is slot 6005. The
    // consumer alone writes here and the check comes after its join, so plain ints are enough.
    std::vector<int> seen(Producers * PerProducer, 0);
    std::thread consumer([&] {
        Request r;
        for (;;) {
            // Read before the take: every put was made before done was set, so a take that
            // then finds nothing has emptied the queue. Read after it, a last put could come
            // between the take's time-out and the look, and be left in the queue.
            bool ending = done;
            int rc = CSSemQueueTake(&q, 20, &r, sizeof(r), nullptr, nullptr);
            if (rc == CS_SEMQUEUE_TAKEN)
                seen[r.producer * PerProducer + r.sequence]++;
            else if (ending)
                break;
        }
    });
    std::vector<std::thread> producers;
    for (int p = 0; p < Producers; p++)
        producers.emplace_back([&, p] {
            // i moves on only after an accepted put, so a refused record is offered again.
            for (int i = 0; i < PerProducer;) {
                Request r = {p, i, {}};
                if (CSSemQueuePut(&q, sizeof(r), &r, nullptr) == 0)
                    i++;
                else
                    SwitchToThread(); // the queue is full: the consumer drains it
            }
        });
    for (auto& t : producers) t.join();
    done = true;
    consumer.join();
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int n) { return n == 1; }));
    CSSemQueueTerm(&q);
}

TEST(Buffer, GrowthSteps) {
    CSBuffer buf = {};
    char* cursor = nullptr;
    EXPECT_EQ(CSBufEnsure(&buf, 1000, &cursor), 1);
    EXPECT_EQ(buf.size, 1000u);
    EXPECT_EQ(cursor, buf.data);
    memset(cursor, 'a', 900);
    cursor += 900;
    EXPECT_EQ(CSBufEnsure(&buf, 99, &cursor), 0);
    // Exactly 100 bytes are free and 100 are asked for. The size doubles to 2000 and the cursor
    // keeps its offset of 900 in the new block.
    EXPECT_EQ(CSBufEnsure(&buf, 100, &cursor), 1) << "room must exceed the need";
    EXPECT_EQ(buf.size, 2000u);
    EXPECT_EQ(cursor, buf.data + 900);
    EXPECT_EQ(buf.data[899], 'a');
    // Doubling 2000 gives 4000, which leaves 3100 behind offset 900, too little for 5000; the size
    // becomes 2000 + 5000 instead.
    EXPECT_EQ(CSBufEnsure(&buf, 5000, &cursor), 1) << "a need above the doubling";
    EXPECT_EQ(buf.size, 7000u);
    CSBufFree(&buf);

    CSBuffer large = {};
    char* at = nullptr;
    CSBufEnsure(&large, 600000, &at);
    at += 599000;
    // 1000 bytes are free and 2000 needed. A doubling would add 600000; the step is held to
    // 512000.
    EXPECT_EQ(CSBufEnsure(&large, 2000, &at), 1);
    EXPECT_EQ(large.size, 600000u + 512000u);
    EXPECT_EQ(at, large.data + 599000);
    CSBufFree(&large);
}

TEST(Buffer, ANeedTooLargeForAnySizeIsRefusedNotTakenAsRoom) {
    CSBuffer buf = {};
    char* cursor = nullptr;
    CSBufEnsure(&buf, 64, &cursor);
    cursor += 10;
    char* before = buf.data;
    // These values wrap when added to what the buffer holds: with the 10 bytes in use, SIZE_MAX -
    // 9 comes to 0; with the size of 64, SIZE_MAX - 60 comes to 3. A wrapped sum would look like a
    // small need.
    for (size_t need : {SIZE_MAX, SIZE_MAX - 9, SIZE_MAX - 60}) {
        char* at = cursor;
        // The result is 1 here too, so a caller learns of the failure from the null cursor.
        EXPECT_EQ(CSBufEnsure(&buf, need, &at), 1) << need;
        EXPECT_EQ(at, nullptr) << "no room can be made for " << need;
        EXPECT_EQ(buf.data, before) << "the old data is kept";
        EXPECT_EQ(buf.size, 64u);
    }
    CSBufFree(&buf);
}

TEST(Buffer, ACursorPastTheEndIsRecordedAndNeverCopiedFrom) {
    CSBuffer buf = {};
    char* cursor = nullptr;
    CSBufEnsure(&buf, 64, &cursor);
    memset(cursor, 'z', 64);
    // Offset 4096 in a buffer of 64 counts as offset 64: the 64 bytes held move to the larger
    // buffer and the cursor lands right behind them.
    char* wild = buf.data + 4096;
    EXPECT_EQ(CSBufEnsure(&buf, 10, &wild), 1);
    ASSERT_NE(wild, nullptr);
    EXPECT_EQ(wild, buf.data + 64) << "treated as a full buffer";
    EXPECT_EQ(buf.data[63], 'z');
    CSBufFree(&buf);
}

} // namespace
