// The threaded balanced tree of the message store against a plain sorted set, checked after
// every step: insertions in order (as puts make them), in the middle (as backouts do), and
// removals anywhere (gets, expiry, locks).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "jxsavl.h"

namespace {

// Keeps a tree and a std::set of the same keys side by side through inserts and random erases,
// then compares them by a full walk, by bounded searches and by taking the first element until
// none is left. The tree links elements that live in the test's own vector, so that vector must
// keep its size while the tree is in use. A second test empties a filled tree with Clear and
// accounts for each element.
struct Item {
    JXSAvlHook<Item> links;
    int key = 0;
};

struct ItemTraits {
    static JXSAvlHook<Item>& Hook(Item& i) { return i.links; }
    static int Compare(const Item& a, const Item& b) { return a.key < b.key ? -1 : a.key > b.key; }
};

using Tree = JXSAvlTree<Item, ItemTraits>;

// The sign is that of the wanted key against the element's: key 5 gives 1 against 4 and -1 against
// 6. It must follow the order of Compare, or searches would turn the wrong way.
auto ProbeFor(int key) {
    return [key](const Item& i) { return key < i.key ? -1 : key > i.key; };
}

std::vector<int> Walk(const Tree& t) {
    std::vector<int> keys;
    t.ForEach([&](Item* i) { keys.push_back(i->key); });
    return keys;
}

// Runs a sequence of insertions and removals on both, comparing after every step.
void RunAgainstSet(std::vector<Item>& items, const std::vector<int>& insertOrder,
                   std::mt19937& rng, int removeEvery) {
    Tree tree;
    std::set<int> model;
    int step = 0;
    for (int index : insertOrder) {
        tree.Insert(&items[size_t(index)]);
        model.insert(items[size_t(index)].key);
        // A removeEvery of 0 turns removals off and is tested first, since the modulo would divide
        // by zero. With 3, every third insertion is followed by a removal, so 600 insertions leave
        // 400.
        if (removeEvery && ++step % removeEvery == 0) {
            auto it = model.begin();
            // An insertion has just happened, so the set is not empty and the modulo is valid.
            std::advance(it, long(rng() % model.size()));
            Item* victim = tree.Find(ProbeFor(*it));
            ASSERT_NE(victim, nullptr);
            tree.Erase(victim);
            model.erase(it);
        }
        ASSERT_TRUE(tree.Check()) << "after step " << step;
        ASSERT_EQ(tree.Size(), model.size());
    }
    ASSERT_EQ(Walk(tree), std::vector<int>(model.begin(), model.end()));
    // Searches and walks from a bound agree with the set's.
    for (int probe = -1; probe <= int(items.size()) * 2 + 1; probe += 3) {
        // With 600 items the probes run from -1, below every key, to 1199, above the last key
        // 1198, alternating odd and even. In a full tree probe 2 has bounds 2 and 4, while probe 5
        // has 6 for both.
        auto lower = model.lower_bound(probe);
        auto upper = model.upper_bound(probe);
        auto itLower = tree.LowerBound(ProbeFor(probe));
        auto itUpper = tree.UpperBound(ProbeFor(probe));
        ASSERT_EQ(itLower.Done(), lower == model.end()) << probe;
        ASSERT_EQ(itUpper.Done(), upper == model.end()) << probe;
        if (lower != model.end()) {
            EXPECT_EQ((*itLower)->key, *lower) << probe;
        }
        if (upper != model.end()) {
            EXPECT_EQ((*itUpper)->key, *upper) << probe;
        }
        EXPECT_EQ(tree.Find(ProbeFor(probe)) != nullptr, model.count(probe) == 1) << probe;
        int walked = 0;
        for (; !itUpper.Done(); itUpper.Next())
            ++walked;
        EXPECT_EQ(walked, std::distance(upper, model.end())) << probe;
    }
    // Emptied in the order the messages of a queue are taken: the first each time.
    while (!tree.Empty()) {
        Item* first = tree.First();
        ASSERT_EQ(first->key, *model.begin());
        tree.Erase(first);
        model.erase(model.begin());
        ASSERT_TRUE(tree.Check());
    }
}

TEST(JxsAvlTree, AgreesWithASortedSetAfterEveryStep) {
    const int n = 600;
    std::mt19937 rng(5);
    struct Case {
        const char* name;
        int removeEvery;
        bool shuffled;
    };
    const Case cases[] = {
        {"in key order", 0, false},
        {"in key order with removals", 3, false},
        {"shuffled", 0, true},
        {"shuffled with removals", 2, true},
    };
    for (const Case& c : cases) {
        // A fatal assertion in RunAgainstSet returns from that function only, so the next case
        // still runs; the trace tells which case failed.
        SCOPED_TRACE(c.name);
        std::vector<Item> items(n);
        std::vector<int> order(n);
        for (int i = 0; i < n; ++i) {
            items[size_t(i)].key = 2 * i; // odd probes fall between keys
            order[size_t(i)] = i;
        }
        if (c.shuffled) std::shuffle(order.begin(), order.end(), rng);
        RunAgainstSet(items, order, rng, c.removeEvery);
    }
}

TEST(JxsAvlTree, ClearHandsOutEveryElementOnce) {
    std::vector<Item> items(1000);
    Tree tree;
    std::mt19937 rng(9);
    std::vector<int> keys(items.size());
    for (size_t i = 0; i < keys.size(); ++i)
        keys[i] = int(i);
    std::shuffle(keys.begin(), keys.end(), rng);
    for (size_t i = 0; i < items.size(); ++i) {
        items[i].key = keys[i];
        tree.Insert(&items[i]);
    }
    std::vector<int> seen;
    tree.Clear([&](Item* i) { seen.push_back(i->key); });
    EXPECT_TRUE(tree.Empty());
    EXPECT_EQ(tree.First(), nullptr);
    // The order Clear uses is not checked. The keys are a permutation of 0 to 999, so a skipped or
    // repeated element makes the sorted list differ.
    std::sort(seen.begin(), seen.end());
    std::vector<int> all(items.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = int(i);
    EXPECT_EQ(seen, all);
}

} // namespace
