// Measures the AVL tree against std::map and tracked memory against malloc, in one run. Each
// ratio is printed besides its readable line as "ratio: <name>; <value>; <goal>"; a check that
// fails (a value found wrong, memory statistics that do not add up) makes the run fail.
#include "benchutil.h"
#include "cs.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// Set by a check that fails (main's thread only); the run then exits non-zero.
bool Failed = false;

// goal: "at most X" or "none".
void Ratio(const std::string& name, double value, const char* goal) {
    printf("ratio: %s; %.2f; %s\n", name.c_str(), value, goal);
}

// 20000 as "20,000".
std::string WithCommas(size_t n) {
    std::string s = std::to_string(n);
    for (size_t i = s.size(); i > 3; i -= 3)
        s.insert(i - 3, ",");
    return s;
}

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

// Each side runs rounds times, alternating, and keeps its faster times: the first run also
// pays for growing the heap. order names the order of the keys; goal is the insert ratio's.
void TreeAgainstMap(const char* order, const std::vector<uint32_t>& keys, int rounds,
                    const char* goal) {
    Timings tree, map;
    long long sum = 0;
    for (int repeat = 0; repeat < rounds; repeat++) {
        TreeRun(keys, &tree, &sum);
        MapRun(keys, &map, &sum);
    }
    std::string count = WithCommas(keys.size());
    std::string label = count + " keys, " + order + " order";
    printf("%-34s insert %8.4f s vs std::map %8.4f s  ratio %5.2f  (goal %s)\n", label.c_str(),
           tree.insert, map.insert, tree.insert / map.insert, goal);
    printf("%-34s find   %8.4f s vs std::map %8.4f s  ratio %5.2f%s\n", label.c_str(), tree.find,
           map.find, tree.find / map.find, sum ? "  (mismatch!)" : "");
    if (sum) Failed = true;
    std::string name = "AVL tree, " + count + " keys inserted in " + order + " order";
    Ratio(name + ", against std::map", tree.insert / map.insert, goal);
    Ratio(name + ", found again, against std::map", tree.find / map.find, "none");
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
    const char* goal = threads == 1 ? "at most 1.2" : "at most 1.5";
    printf("%-34s %8.3f s vs malloc/free %8.3f s  ratio %5.2f  (goal %s)%s\n", label, tracked,
           plain, tracked / plain, goal, exact ? "" : "  (statistics not exact!)");
    if (!exact) Failed = true;
    Ratio(threads == 1 ? "CSGetMem/CSFreeMem against malloc/free, one thread"
                       : "CSGetMem/CSFreeMem against malloc/free, " + std::to_string(threads) +
                             " threads",
          tracked / plain, goal);
}

} // namespace

int main() {
    std::mt19937 rng(1);

    std::vector<uint32_t> ascending(1000000);
    for (uint32_t i = 0; i < ascending.size(); i++)
        ascending[i] = i;
    std::vector<uint32_t> shuffled = ascending;
    std::shuffle(shuffled.begin(), shuffled.end(), rng);

    // The 20,000 keys take a few milliseconds a side, so they run more rounds. A million in
    // random order shows how both fare once the nodes no longer fit in the caches.
    TreeAgainstMap("key", ascending, 2, "at most 1.0");
    std::vector<uint32_t> random20k(shuffled.begin(), shuffled.begin() + 20000);
    TreeAgainstMap("random", random20k, 10, "at most 1.5");
    TreeAgainstMap("random", shuffled, 2, "none");

    MemoryAgainstMalloc(1, 2000000, rng);
    MemoryAgainstMalloc(8, 500000, rng);
    if (Failed) fprintf(stderr, "common_bench: a check failed\n");
    return Failed ? 1 : 0;
}
