// Measures the AVL tree against std::map and tracked memory against malloc, in one run.
#include "cs.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <vector>

namespace {

struct IntNode {
    CSTreeNode header;
    unsigned char key[4];
    int value;
};

double Seconds(const std::chrono::steady_clock::time_point& start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void KeyBytes(uint32_t k, unsigned char* out) {
    out[0] = k >> 24;
    out[1] = k >> 16;
    out[2] = k >> 8;
    out[3] = k;
}

void TreeAgainstMap(const char* label, const std::vector<uint32_t>& keys) {
    using clock = std::chrono::steady_clock;
    CSTreeNode* root = nullptr;
    auto t0 = clock::now();
    for (uint32_t k : keys) {
        IntNode n;
        KeyBytes(k, n.key);
        n.value = static_cast<int>(k);
        CSTreeInsert(&root, 4, 0, &n, sizeof(n));
    }
    double treeInsert = Seconds(t0);
    t0 = clock::now();
    long long sum = 0;
    for (uint32_t k : keys) {
        unsigned char key[4];
        KeyBytes(k, key);
        sum += reinterpret_cast<IntNode*>(CSTreeFind(root, key, 4))->value;
    }
    double treeFind = Seconds(t0);
    CSTreeFree(&root, nullptr, nullptr);

    std::map<uint32_t, int> map;
    t0 = clock::now();
    for (uint32_t k : keys)
        map.emplace(k, static_cast<int>(k));
    double mapInsert = Seconds(t0);
    t0 = clock::now();
    for (uint32_t k : keys)
        sum -= map.find(k)->second;
    double mapFind = Seconds(t0);

    printf("%-34s insert %8.3f s vs std::map %8.3f s  ratio %5.2f\n", label, treeInsert, mapInsert,
           treeInsert / mapInsert);
    printf("%-34s find   %8.3f s vs std::map %8.3f s  ratio %5.2f%s\n", label, treeFind, mapFind,
           treeFind / mapFind, sum ? "  (mismatch!)" : "");
}

} // namespace

int main() {
    using clock = std::chrono::steady_clock;
    std::mt19937 rng(1);

    std::vector<uint32_t> ascending(1000000);
    for (uint32_t i = 0; i < ascending.size(); i++)
        ascending[i] = i;
    std::vector<uint32_t> shuffled = ascending;
    std::shuffle(shuffled.begin(), shuffled.end(), rng);

    // Inserted in key order, the ordinals after the new node are renumbered in O(1); in random
    // order every insert renumbers what follows it, so that run uses fewer keys.
    TreeAgainstMap("1,000,000 keys, ascending inserts", ascending);
    std::vector<uint32_t> random20k(shuffled.begin(), shuffled.begin() + 20000);
    TreeAgainstMap("20,000 keys, random inserts", random20k);

    constexpr int Rounds = 2000000;
    std::vector<size_t> sizes(1024);
    for (size_t& s : sizes)
        s = 16 + rng() % 240;
    std::vector<void*> slots(64, nullptr);

    auto t0 = clock::now();
    for (int i = 0; i < Rounds; i++) {
        void*& slot = slots[i & 63];
        if (slot) CSFreeMem(slot);
        slot = CSGetMem(sizes[i & 1023]);
    }
    for (void*& s : slots) {
        CSFreeMem(s);
        s = nullptr;
    }
    double tracked = Seconds(t0);

    t0 = clock::now();
    for (int i = 0; i < Rounds; i++) {
        void*& slot = slots[i & 63];
        if (slot) free(slot);
        slot = malloc(sizes[i & 1023]);
    }
    for (void*& s : slots) {
        free(s);
        s = nullptr;
    }
    double plain = Seconds(t0);
    printf("%-34s %8.3f s vs malloc/free %8.3f s  ratio %5.2f\n", "CSGetMem/CSFreeMem x 2,000,000",
           tracked, plain, tracked / plain);
    return 0;
}
