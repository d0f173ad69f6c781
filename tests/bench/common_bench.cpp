// Measures the AVL tree against std::map and tracked memory against malloc, in one run.
#include "benchutil.h"
#include "cs.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <thread>
#include <vector>

namespace {

struct IntNode {
    CSTreeNode header;
    unsigned char key[4];
    int value;
};

void KeyBytes(uint32_t k, unsigned char* out) {
    out[0] = k >> 24;
    out[1] = k >> 16;
    out[2] = k >> 8;
    out[3] = k;
}

struct Timings {
    double insert = 1e9;
    double find = 1e9;
    void Keep(double i, double f) {
        insert = std::min(insert, i);
        find = std::min(find, f);
    }
};

// Inserts every key into a tree, finds each again and frees the tree; the values found are
// added to sum.
void TreeRun(const std::vector<uint32_t>& keys, Timings* t, long long* sum) {
    CSTreeNode* root = nullptr;
    auto t0 = std::chrono::steady_clock::now();
    for (uint32_t k : keys) {
        IntNode n;
        KeyBytes(k, n.key);
        n.value = static_cast<int>(k);
        CSTreeInsert(&root, 4, 0, &n, sizeof(n));
    }
    double insert = Seconds(t0);
    t0 = std::chrono::steady_clock::now();
    for (uint32_t k : keys) {
        unsigned char key[4];
        KeyBytes(k, key);
        *sum += reinterpret_cast<IntNode*>(CSTreeFind(root, key, 4))->value;
    }
    t->Keep(insert, Seconds(t0));
    CSTreeFree(&root, nullptr, nullptr);
}

// The same with std::map; the values found are taken from sum.
void MapRun(const std::vector<uint32_t>& keys, Timings* t, long long* sum) {
    std::map<uint32_t, int> map;
    auto t0 = std::chrono::steady_clock::now();
    for (uint32_t k : keys)
        map.emplace(k, static_cast<int>(k));
    double insert = Seconds(t0);
    t0 = std::chrono::steady_clock::now();
    for (uint32_t k : keys)
        *sum -= map.find(k)->second;
    t->Keep(insert, Seconds(t0));
}

// Each side runs twice, alternating, and keeps its faster times: the first run also pays for
// growing the heap. goal: the insert ratio to reach, or 0 for a run that only reports.
void TreeAgainstMap(const char* label, const std::vector<uint32_t>& keys, double goal) {
    Timings tree, map;
    long long sum = 0;
    for (int repeat = 0; repeat < 2; repeat++) {
        TreeRun(keys, &tree, &sum);
        MapRun(keys, &map, &sum);
    }
    char goalText[32] = "";
    if (goal > 0) snprintf(goalText, sizeof(goalText), "  (goal %.1f)", goal);
    printf("%-34s insert %8.3f s vs std::map %8.3f s  ratio %5.2f%s\n", label, tree.insert,
           map.insert, tree.insert / map.insert, goalText);
    printf("%-34s find   %8.3f s vs std::map %8.3f s  ratio %5.2f%s\n", label, tree.find, map.find,
           tree.find / map.find, sum ? "  (mismatch!)" : "");
}

struct PlainHeap {
    static void* Get(size_t n) { return malloc(n); }
    static void Free(void* p) { free(p); }
};
struct TrackedHeap {
    static void* Get(size_t n) { return CSGetMem(n); }
    static void Free(void* p) { CSFreeMem(p); }
};

// Each thread keeps 64 blocks of assorted sizes alive and replaces one per round; seconds
// until the last thread is done.
template <typename Heap>
double MemoryRounds(int threads, int rounds, const std::vector<size_t>& sizes) {
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; t++)
        workers.emplace_back([&, t] {
            std::vector<void*> slots(64, nullptr);
            ready++;
            while (!go.load()) {
            }
            for (int i = 0; i < rounds; i++) {
                void*& slot = slots[i & 63];
                if (slot) Heap::Free(slot);
                slot = Heap::Get(sizes[(i + t * 97) & 1023]);
            }
            for (void* s : slots)
                Heap::Free(s);
        });
    while (ready.load() < threads) {
    }
    auto t0 = std::chrono::steady_clock::now();
    go = true;
    for (auto& w : workers)
        w.join();
    return Seconds(t0);
}

void MemoryAgainstMalloc(int threads, int rounds, std::mt19937& rng) {
    std::vector<size_t> sizes(1024);
    for (size_t& s : sizes)
        s = 16 + rng() % 240;
    // Each side runs twice, alternating, and keeps its faster run: the first runs also pay for
    // growing the heap.
    CSMemStatsRec before = CSGetMemStats();
    double tracked = 1e9, plain = 1e9;
    for (int repeat = 0; repeat < 2; repeat++) {
        tracked = std::min(tracked, MemoryRounds<TrackedHeap>(threads, rounds, sizes));
        plain = std::min(plain, MemoryRounds<PlainHeap>(threads, rounds, sizes));
    }
    CSMemStatsRec after = CSGetMemStats();
    bool exact = after.currentBytes == before.currentBytes &&
                 after.liveBlocks == before.liveBlocks &&
                 after.allocations - before.allocations == 2 * threads * rounds;
    char label[64];
    snprintf(label, sizeof(label), "CSGetMem/CSFreeMem, %d thread%s x %d", threads,
             threads == 1 ? "" : "s", rounds);
    printf("%-34s %8.3f s vs malloc/free %8.3f s  ratio %5.2f  (goal %.1f)%s\n", label, tracked,
           plain, tracked / plain, threads == 1 ? 1.2 : 1.5,
           exact ? "" : "  (statistics not exact!)");
}

} // namespace

int main() {
    std::mt19937 rng(1);

    std::vector<uint32_t> ascending(1000000);
    for (uint32_t i = 0; i < ascending.size(); i++)
        ascending[i] = i;
    std::vector<uint32_t> shuffled = ascending;
    std::shuffle(shuffled.begin(), shuffled.end(), rng);

    // Inserted in key order, the ordinals after the new node are renumbered in O(1); in random
    // order every insert renumbers what follows it, so that run uses fewer keys.
    TreeAgainstMap("1,000,000 keys, ascending inserts", ascending, 1.0);
    std::vector<uint32_t> random20k(shuffled.begin(), shuffled.begin() + 20000);
    TreeAgainstMap("20,000 keys, random inserts", random20k, 0);

    MemoryAgainstMalloc(1, 2000000, rng);
    MemoryAgainstMalloc(8, 500000, rng);
    return 0;
}
