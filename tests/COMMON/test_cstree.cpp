// Threaded AVL trees and the string pool, checked against plain sorted arrays.
#include "cs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>
#include <thread>

namespace {

// A node with a 4-byte big-endian key (so byte order is numeric order) and a payload.
struct IntNode {
    // The header comes first: the tree hands out pointers to it and the tests cast them back to
    // the whole node. The key lies directly behind it.
    CSTreeNode header;
    unsigned char key[4];
    int payload;
};

// Puts the highest byte first, so comparing bytes from the left compares numbers: 258 is stored as
// 0 0 1 2 and 3 as 0 0 0 3. With the lowest byte first, 258 would start with 2 and sort before 3.
void PutKey(IntNode& n, uint32_t k) {
    n.key[0] = k >> 24;
    n.key[1] = k >> 16;
    n.key[2] = k >> 8;
    n.key[3] = k;
}
// Reverses PutKey. The shifted bytes are widened to uint32_t first, as a byte of 128 or more
// shifted by 24 would not fit an int.
uint32_t KeyOf(const CSTreeNode* n) {
    auto* k = static_cast<const unsigned char*>(CSTreeKey(n));
    return uint32_t(k[0]) << 24 | uint32_t(k[1]) << 16 | uint32_t(k[2]) << 8 | k[3];
}

// A node keyed by a text pointer.
struct TextNode {
    CSTreeNode header;
    // The node stores the pointer and not the characters, so the text has to outlive the node.
    const char* text;
    int payload;
};

// Checks heights, balance, subtree counts and search order; returns the height.
int CheckSubtree(const CSTreeNode* n, std::vector<const CSTreeNode*>& inorder) {
    if (!n) return 0;
    // What inorder gains from here to the end of both recursive calls is this subtree: left nodes,
    // the node itself, right nodes. That length must equal the node's count field.
    size_t first = inorder.size();
    int l = CheckSubtree(n->left, inorder);
    inorder.push_back(n);
    int r = CheckSubtree(n->right, inorder);
    EXPECT_EQ(n->height, 1 + std::max(l, r));
    EXPECT_LE(std::abs(r - l), 1);
    EXPECT_EQ(n->count, inorder.size() - first);
    return 1 + std::max(l, r);
}

// Checks the tree's shape, its thread and every ordinal: the node at each ordinal is the
// in-order one, and each node's ordinal (its key stored with keyLength) is its place.
void CheckTree(CSTreeNode* root, size_t expectedCount, int keyLength) {
    std::vector<const CSTreeNode*> inorder;
    CheckSubtree(root, inorder);
    // The loop below indexes inorder in step with the thread, so a wrong size must end the check
    // here. The assertion leaves only this function; a caller that should stop too has to ask
    // HasFatalFailure.
    ASSERT_EQ(inorder.size(), expectedCount);
    EXPECT_EQ(CSTreeCount(root), expectedCount);
    const CSTreeNode* t = CSTreeFirst(root);
    for (size_t i = 0; i < inorder.size(); i++, t = t->next) {
        ASSERT_EQ(t, inorder[i]) << "thread follows the in-order sequence";
        EXPECT_EQ(CSTreeAt(root, i), t) << "ordinal " << i;
        EXPECT_EQ(CSTreeOrdinal(root, t, keyLength), i) << "ordinal " << i;
        EXPECT_EQ(t->prev, i ? inorder[i - 1] : nullptr);
    }
    EXPECT_EQ(t, nullptr);
    // One past the last ordinal gives null; in an empty tree that is ordinal 0.
    EXPECT_EQ(CSTreeAt(root, expectedCount), nullptr);
}

TEST(Tree, ThreeAscendingKeysRotateOnce) {
    // The four orders must all end in 2 over 1 and 3. 1, 2, 3 and 3, 2, 1 lean one way and need a
    // single rotation; 3, 1, 2 and 1, 3, 2 bend, so the lower two nodes turn first.
    for (std::vector<uint8_t> order : {std::vector<uint8_t>{1, 2, 3}, {3, 1, 2}, {3, 2, 1}, {1, 3, 2}}) {
        CSTreeNode* root = nullptr;
        for (uint8_t k : order) {
            struct {
                CSTreeNode h;
                uint8_t key;
            } rec = {{}, k};
            ASSERT_NE(CSTreeInsert(&root, 1, 0, &rec, sizeof(rec)), nullptr);
        }
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(*static_cast<uint8_t*>(CSTreeKey(root)), 2);
        EXPECT_EQ(root->height, 2);
        ASSERT_TRUE(root->left && root->right);
        EXPECT_EQ(*static_cast<uint8_t*>(CSTreeKey(root->left)), 1);
        EXPECT_EQ(*static_cast<uint8_t*>(CSTreeKey(root->right)), 3);
        EXPECT_EQ(root->left->height, 1);
        EXPECT_EQ(root->right->height, 1);
        CheckTree(root, 3, 1);
        CSTreeFree(&root, nullptr, nullptr);
    }
}

TEST(Tree, RandomSequenceMatchesASortedArray) {
    std::mt19937 rng(12345);
    CSTreeNode* root = nullptr;
    std::vector<uint32_t> model;
    CSMemStatsRec before = CSGetMemStats();
    for (int step = 0; step < 3000; step++) {
        uint32_t k = rng() % 500;
        bool present = std::binary_search(model.begin(), model.end(), k);
        if (rng() % 3) {
            IntNode n = {};
            PutKey(n, k);
            n.payload = static_cast<int>(k) * 3;
            CSTreeNode* got = CSTreeInsert(&root, 4, 0, &n, sizeof(n));
            if (present) {
                EXPECT_EQ(got, nullptr);
            } else {
                ASSERT_NE(got, nullptr);
                model.insert(std::lower_bound(model.begin(), model.end(), k), k);
            }
        } else {
            IntNode n = {};
            PutKey(n, k);
            int rc = CSTreeDelete(&n, &root, nullptr, 4);
            // 0 means deleted, 3 that no node has the key.
            EXPECT_EQ(rc, present ? 0 : 3);
            if (present) model.erase(std::lower_bound(model.begin(), model.end(), k));
        }
        CheckTree(root, model.size(), 4);
        size_t i = 0;
        for (CSTreeNode* t = CSTreeFirst(root); t; t = t->next, i++) ASSERT_EQ(KeyOf(t), model[i]);
        // Assertions inside CheckTree return from CheckTree only; without this the loop would go
        // on with a broken tree.
        if (HasFatalFailure()) return;
    }
    for (uint32_t k : model) {
        unsigned char key[4] = {uint8_t(k >> 24), uint8_t(k >> 16), uint8_t(k >> 8), uint8_t(k)};
        CSTreeNode* found = CSTreeFind(root, key, 4);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(reinterpret_cast<IntNode*>(found)->payload, static_cast<int>(k) * 3);
    }
    unsigned char absent[4] = {0xFF, 0, 0, 0};
    EXPECT_EQ(CSTreeFind(root, absent, 4), nullptr);
    CSTreeFree(&root, nullptr, nullptr);
    EXPECT_EQ(root, nullptr);
    EXPECT_EQ(CSGetMemStats().liveBlocks, before.liveBlocks);
}

// A search path begun by the caller: the frames of the first steps toward key (deepest
// last in frames, each pointing to the one above), and the link where the descent goes on.
struct BegunPath {
    // Frames hold pointers to one another, so this vector may not reallocate once it has entries.
    std::vector<CSTreeFrame> frames;
    CSTreeNode** link;
    // Null stands for an empty path: the descent then starts at the root link with nothing above
    // it.
    CSTreeFrame* deepest() { return frames.empty() ? nullptr : &frames.back(); }
};

// Goes down from the root by at most the given number of steps and records each as a frame. It
// ends early at an empty link or at the key itself. Example: with 8 over 4 and 12, key 10 and two
// steps, the frames are 8 (right) and 12 (left), and link is the left link of 12.
BegunPath BeginPath(CSTreeNode** root, uint32_t key, size_t steps) {
    BegunPath path;
    // Room for 64 frames up front keeps the addresses stable while frames point to the ones above;
    // the callers ask for at most 11 steps. Returning the path hands over the same storage, so the
    // pointers stay valid.
    path.frames.reserve(64);
    path.link = root;
    while (path.frames.size() < steps && *path.link) {
        CSTreeNode* node = *path.link;
        uint32_t here = KeyOf(node);
        if (here == key) break; // the node with the key itself is where a descent must start
        int direction = key > here ? 1 : 0;
        CSTreeFrame* above = path.deepest();
        // A frame stores the frame above, the node passed, the link that led to that node and the
        // side taken, 1 for right. The link is the address of the pointer to the node, so another
        // node can be hung in its place.
        path.frames.push_back({above, node, path.link, direction});
        path.link = direction ? &node->right : &node->left;
    }
    return path;
}

TEST(Tree, BegunPathsKeepTheTreeBalancedAndMatchASortedArray) {
    std::mt19937 rng(777);
    CSTreeNode* root = nullptr;
    std::vector<uint32_t> model;
    std::vector<int> deleted;
    auto cb = [](CSTreeNode* n, void* user) {
        static_cast<std::vector<int>*>(user)->push_back(static_cast<int>(KeyOf(n)));
    };
    for (int step = 0; step < 3000; step++) {
        uint32_t k = rng() % 400;
        bool present = std::binary_search(model.begin(), model.end(), k);
        // 0 to 11 steps, so some operations start at the root and others deep down. The heights
        // and counts above the starting point must still come out right, and the frames are the
        // way up to them.
        BegunPath path = BeginPath(&root, k, rng() % 12);
        IntNode n = {};
        PutKey(n, k);
        if (rng() % 3) {
            CSTreeNode* got = CSTreeInsertAt(path.deepest(), path.link, 4, 0, &n, sizeof(n));
            EXPECT_EQ(got == nullptr, present);
            if (!present) model.insert(std::lower_bound(model.begin(), model.end(), k), k);
        } else {
            deleted.clear();
            EXPECT_EQ(CSTreeDeleteAt(path.deepest(), path.link, &n, cb, &deleted, 4),
                      present ? 0 : 3);
            // The callback runs once for a deleted node and not at all when the key is absent.
            EXPECT_EQ(deleted.size(), present ? 1u : 0u);
            if (present) model.erase(std::lower_bound(model.begin(), model.end(), k));
        }
        CheckTree(root, model.size(), 4);
        size_t i = 0;
        for (CSTreeNode* t = CSTreeFirst(root); t; t = t->next, i++)
            ASSERT_EQ(KeyOf(t), model[i]);
        if (HasFatalFailure() || HasFailure()) return;
    }
    CSTreeFree(&root, nullptr, nullptr);
}

// The shape the tree must keep, built the plain way: a new key descends from the root to an
// empty link (an equal key, when admitted, to the left) and every node on its way back up is
// rebalanced, single rotation or double, with no early stop.
struct ShapeNode {
    uint32_t key;
    int payload;
    int height;
    // 0 is the left child and 1 the right, so mirrored cases share one piece of code.
    ShapeNode* child[2];
};

int ShapeHeight(const ShapeNode* n) {
    return n ? n->height : 0;
}
void ShapeFixHeight(ShapeNode* n) {
    n->height = 1 + std::max(ShapeHeight(n->child[0]), ShapeHeight(n->child[1]));
}

// Lifts child d over n and returns it as the new top; the caller has to store the result in the
// link that held n. The inner subtree of c changes sides, which keeps the key order.
ShapeNode* ShapeRotate(ShapeNode* n, int d) {
    ShapeNode* c = n->child[d];
    n->child[d] = c->child[1 - d];
    c->child[1 - d] = n;
    // n now hangs below c, so its height must be known before that of c is worked out.
    ShapeFixHeight(n);
    ShapeFixHeight(c);
    return c;
}

// Brings n up to date after an insert below it. Inserting 1, 3, 2 gives 1 a balance of +2 and its
// right child 3 one of -1. The signs differ, so 3 is turned first and 2 rises over it; then 1 is
// turned and 2 ends on top. With equal signs the second turn alone is enough.
void ShapeRebalance(ShapeNode*& n) {
    ShapeFixHeight(n);
    int balance = ShapeHeight(n->child[1]) - ShapeHeight(n->child[0]);
    if (std::abs(balance) < 2) return;
    int heavy = balance > 0 ? 1 : 0;
    ShapeNode* c = n->child[heavy];
    int childBalance = ShapeHeight(c->child[1]) - ShapeHeight(c->child[0]);
    if (childBalance != 0 && (childBalance > 0) != (balance > 0))
        n->child[heavy] = ShapeRotate(c, 1 - heavy);
    n = ShapeRotate(n, heavy);
}

// n is a reference to the link, so a new node or a rotated subtree is written straight into the
// parent. store owns the nodes through unique_ptr; when it grows, the nodes stay where they are
// and the child pointers remain valid. The result is false, with nothing rebalanced, when an equal
// key is refused.
bool ShapeInsert(ShapeNode*& n, uint32_t key, int payload, bool duplicates,
                 std::vector<std::unique_ptr<ShapeNode>>& store) {
    if (!n) {
        store.push_back(std::make_unique<ShapeNode>(ShapeNode{key, payload, 1, {}}));
        n = store.back().get();
        return true;
    }
    if (key == n->key && !duplicates) return false;
    // Equal keys fail the > test and go left, which puts the newer one before the older.
    if (!ShapeInsert(n->child[key > n->key ? 1 : 0], key, payload, duplicates, store)) return false;
    ShapeRebalance(n);
    return true;
}

// Pre-order key, payload and height of both trees, which fixes the whole shape.
void ExpectSameShape(const ShapeNode* model, const CSTreeNode* node, const std::string& where) {
    ASSERT_EQ(model == nullptr, node == nullptr) << where;
    if (!model) return;
    ASSERT_EQ(KeyOf(node), model->key) << where;
    ASSERT_EQ(reinterpret_cast<const IntNode*>(node)->payload, model->payload) << where;
    ASSERT_EQ(node->height, model->height) << where;
    // The text in where collects the route: "insert 5: LR" is the right child of the root's left
    // child.
    ExpectSameShape(model->child[0], node->left, where + "L");
    ExpectSameShape(model->child[1], node->right, where + "R");
}

TEST(Tree, EveryInsertOrderKeepsThePlainShape) {
    constexpr uint32_t n = 600;
    std::mt19937 rng(2024);
    std::vector<uint32_t> shuffled(n);
    for (uint32_t i = 0; i < n; i++)
        shuffled[i] = i;
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    struct Case {
        const char* name;
        std::function<uint32_t(uint32_t)> key; // the key of the i-th insert
        int flags;
        bool begunPath; // each insert from a path of a few steps the caller began
    };
    // Worked for n = 600: i / 2 yields 0, 0, 1, 1 and so on up to 299. In the evens and odds case
    // insert 299 brings key 598 and insert 300 starts over at key 1.
    const Case cases[] = {
        {"ascending", [](uint32_t i) { return i; }, 0, false},
        {"descending", [](uint32_t i) { return n - i; }, 0, false},
        {"random", [&](uint32_t i) { return shuffled[i]; }, 0, false},
        // every key twice, the second one equal to the last node
        {"ascending pairs, duplicates", [](uint32_t i) { return i / 2; }, CS_TREE_DUPLICATES,
         false},
        // the same without the flag: every second insert is refused
        {"ascending pairs, refused", [](uint32_t i) { return i / 2; }, 0, false},
        // the even keys in order, then the odd ones into the gaps
        {"evens then odds", [](uint32_t i) { return i < n / 2 ? 2 * i : 2 * (i - n / 2) + 1; }, 0,
         false},
        {"ascending, begun paths", [](uint32_t i) { return i; }, 0, true},
        {"random, begun paths", [&](uint32_t i) { return shuffled[i]; }, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSTreeNode* root = nullptr;
        ShapeNode* model = nullptr;
        std::vector<std::unique_ptr<ShapeNode>> store;
        size_t count = 0;
        for (uint32_t i = 0; i < n; i++) {
            uint32_t k = c.key(i);
            IntNode node = {};
            PutKey(node, k);
            // The insert number as payload tells equal keys apart when the shapes are compared.
            node.payload = static_cast<int>(i);
            bool admitted =
                ShapeInsert(model, k, node.payload, c.flags & CS_TREE_DUPLICATES, store);
            CSTreeNode* got;
            if (c.begunPath) {
                BegunPath path = BeginPath(&root, k, rng() % 8);
                got = CSTreeInsertAt(path.deepest(), path.link, 4, c.flags, &node, sizeof(node));
            } else {
                got = CSTreeInsert(&root, 4, c.flags, &node, sizeof(node));
            }
            ASSERT_EQ(got != nullptr, admitted) << "insert " << i;
            count += admitted;
            // Compared after each insert, so a difference is reported at the insert that brought
            // it in.
            ExpectSameShape(model, root, "insert " + std::to_string(i) + ": ");
            CheckTree(root, count, 4);
            if (HasFatalFailure()) return;
        }
        CSTreeFree(&root, nullptr, nullptr);
    }
}

TEST(Tree, DuplicatesGoBeforeTheirEqualsInEveryOrder) {
    std::mt19937 rng(99);
    CSTreeNode* root = nullptr;
    // The model keeps (key, insertion number); a later equal key comes first.
    std::vector<std::pair<uint32_t, int>> model;
    // 400 inserts over 20 keys put about 20 nodes under each key, so a run of equals spans several
    // levels of the tree.
    for (int i = 0; i < 400; i++) {
        IntNode n = {};
        uint32_t k = rng() % 20;
        PutKey(n, k);
        n.payload = i;
        ASSERT_NE(CSTreeInsert(&root, 4, CS_TREE_DUPLICATES, &n, sizeof(n)), nullptr);
        // lower_bound gives the first entry with this key or above; inserting there puts the new
        // one ahead of its equals. After key 5 as insert 0 and again as insert 1 the model reads
        // (5, 1), (5, 0).
        auto pos = std::lower_bound(model.begin(), model.end(), k,
                                    [](const auto& e, uint32_t key) { return e.first < key; });
        model.insert(pos, {k, i});
        CheckTree(root, model.size(), 4);
    }
    size_t i = 0;
    for (CSTreeNode* t = CSTreeFirst(root); t; t = t->next, i++) {
        EXPECT_EQ(KeyOf(t), model[i].first);
        EXPECT_EQ(reinterpret_cast<IntNode*>(t)->payload, model[i].second);
    }
    // The plain insert of an existing key is refused and the tree is unchanged.
    IntNode n = {};
    PutKey(n, model[0].first);
    EXPECT_EQ(CSTreeInsert(&root, 4, 0, &n, sizeof(n)), nullptr);
    CheckTree(root, model.size(), 4);
    CSTreeFree(&root, nullptr, nullptr);
}

TEST(Tree, TextPointerModes) {
    std::mt19937 rng(5);
    // The set holds spellings that differ only in case, prefixes such as a, alph, alpha and
    // alphabet, and the empty text.
    const char* words[] = {"alpha", "Alpha", "ALPHA", "beta", "Beta", "gamma", "a", "B", "b", "",
                           "zeta", "Zeta", "alphabet", "alph"};
    for (int mode : {CS_KEY_TEXTPTR_NOCASE, CS_KEY_TEXTPTR}) {
        // In the NOCASE mode the lower-case forms decide and the exact bytes settle a tie: Alpha
        // and ALPHA agree in lower case, then L (76) stands before l (108), so ALPHA comes first.
        // In the other mode the bytes alone decide, and Beta stands before alpha.
        auto less = [mode](const std::string& a, const std::string& b) {
            if (mode == CS_KEY_TEXTPTR_NOCASE) {
                std::string la = a, lb = b;
                for (char& c : la) c = static_cast<char>(tolower(c));
                for (char& c : lb) c = static_cast<char>(tolower(c));
                if (la != lb) return la < lb;
            }
            return a < b;
        };
        CSTreeNode* root = nullptr;
        std::vector<std::string> model;
        for (int step = 0; step < 300; step++) {
            const char* w = words[rng() % std::size(words)];
            // Exact equality in both modes: alpha does not count as present because Alpha is.
            bool present = std::find(model.begin(), model.end(), w) != model.end();
            TextNode n = {{}, w, 0};
            if (rng() % 3) {
                CSTreeNode* got = CSTreeInsert(&root, mode, 0, &n, sizeof(n));
                EXPECT_EQ(got == nullptr, present);
                if (!present) model.insert(std::lower_bound(model.begin(), model.end(), w, less), w);
            } else {
                EXPECT_EQ(CSTreeDelete(&n, &root, nullptr, mode), present ? 0 : 3);
                if (present) model.erase(std::find(model.begin(), model.end(), w));
            }
            CheckTree(root, model.size(), mode);
            size_t i = 0;
            for (CSTreeNode* t = CSTreeFirst(root); t; t = t->next, i++)
                ASSERT_EQ(reinterpret_cast<TextNode*>(t)->text, model[i]) << "mode " << mode;
        }
        CSTreeFree(&root, nullptr, nullptr);
    }

    // Texts that differ only in case: distinct nodes, upper case first, and a third
    // spelling finds neither.
    CSTreeNode* root = nullptr;
    TextNode lower = {{}, "queue", 1}, upper = {{}, "QUEUE", 2};
    ASSERT_NE(CSTreeInsert(&root, CS_KEY_TEXTPTR_NOCASE, 0, &lower, sizeof(lower)), nullptr);
    ASSERT_NE(CSTreeInsert(&root, CS_KEY_TEXTPTR_NOCASE, 0, &upper, sizeof(upper)), nullptr);
    // The lower-case text was inserted first, so this order comes from the comparison and not from
    // arrival.
    EXPECT_EQ(reinterpret_cast<TextNode*>(CSTreeFirst(root))->payload, 2);
    EXPECT_EQ(CSTreeFind(root, "Queue", CS_KEY_TEXTPTR_NOCASE), nullptr);
    EXPECT_EQ(reinterpret_cast<TextNode*>(CSTreeFind(root, "queue", CS_KEY_TEXTPTR_NOCASE))->payload, 1);
    CSTreeFree(&root, nullptr, nullptr);
}

TEST(Tree, InlineTextSearch) {
    struct NameNode {
        CSTreeNode header;
        char name[48];
    };
    CSTreeNode* root = nullptr;
    for (const char* name : {"QM1", "QM10", "QM2", "A"}) {
        // The key is all 48 bytes of the name, so the bytes after the text must be zero for two
        // records with the same name to have the same key.
        NameNode n = {};
        strcpy(n.name, name);
        ASSERT_NE(CSTreeInsert(&root, 48, 0, &n, sizeof(n)), nullptr);
    }
    // Stored with a fixed length of 48, searched by the text alone: the whole text must agree, so
    // the prefix QM and the longer QM100 find nothing.
    EXPECT_NE(CSTreeFind(root, "QM10", CS_KEY_TEXT), nullptr);
    EXPECT_NE(CSTreeFind(root, "A", CS_KEY_TEXT), nullptr);
    EXPECT_EQ(CSTreeFind(root, "QM", CS_KEY_TEXT), nullptr);
    EXPECT_EQ(CSTreeFind(root, "QM100", CS_KEY_TEXT), nullptr);
    CSTreeFree(&root, nullptr, nullptr);
}

TEST(Tree, DeleteShapes) {
    // Equal subtrees: the predecessor takes the place.
    CSTreeNode* root = nullptr;
    for (uint8_t k : {2, 1, 3}) {
        struct {
            CSTreeNode h;
            uint8_t key;
        } rec = {{}, k};
        CSTreeInsert(&root, 1, 0, &rec, sizeof(rec));
    }
    struct {
        CSTreeNode h;
        uint8_t key;
    } two = {{}, 2}, absent = {{}, 9};
    std::vector<int> deleted;
    auto cb = [](CSTreeNode* n, void* user) {
        static_cast<std::vector<int>*>(user)->push_back(*static_cast<uint8_t*>(CSTreeKey(n)));
    };
    // A null frame and the root link begin the delete at the top. Both subtrees of 2 have height
    // 1, so the predecessor 1 moves up and keeps 3 on its right.
    EXPECT_EQ(CSTreeDeleteAt(nullptr, &root, &two, cb, &deleted, 1), 0);
    EXPECT_EQ(deleted, std::vector<int>{2});
    EXPECT_EQ(*static_cast<uint8_t*>(CSTreeKey(root)), 1);
    CheckTree(root, 2, 1);
    EXPECT_EQ(CSTreeDelete(&absent, &root, nullptr, 1), 3);
    EXPECT_EQ(CSTreeDelete(nullptr, &root, nullptr, 1), 3);
    for (uint8_t k : {1, 3}) {
        struct {
            CSTreeNode h;
            uint8_t key;
        } rec = {{}, k};
        EXPECT_EQ(CSTreeDelete(&rec, &root, nullptr, 1), 0);
    }
    EXPECT_EQ(root, nullptr) << "deleting the last node empties the tree";
}

// Nodes linked at once from key order make a tree that every later insert and delete keeps
// balanced and in step with a sorted array.
TEST(Tree, NodesLinkedInKeyOrderMakeABalancedTree) {
    // 3 and 7 fill their last level completely, 8 opens a new one, and 0 must yield an empty tree.
    for (size_t n :
         {size_t(0), size_t(1), size_t(2), size_t(3), size_t(7), size_t(8), size_t(1000)}) {
        std::vector<CSTreeNode*> nodes;
        std::vector<uint32_t> model;
        for (size_t i = 0; i < n; ++i) {
            // The nodes become the tree's own and are freed by its deletes and by CSTreeFree, so
            // each needs a block from CSGetMem.
            auto* node = static_cast<IntNode*>(CSGetMem(sizeof(IntNode)));
            *node = {};
            node->header.count = 7; // stale fields from an earlier tree are replaced
            node->header.height = 99;
            // Even keys leave an odd gap beside each node for later inserts.
            PutKey(*node, static_cast<uint32_t>(2 * i));
            nodes.push_back(&node->header);
            model.push_back(static_cast<uint32_t>(2 * i));
        }
        CSTreeNode* root = CSTreeLinkSorted(nodes.data(), nodes.size());
        CheckTree(root, n, 4);
        std::mt19937 rng(static_cast<unsigned>(n));
        for (int step = 0; step < 200; ++step) {
            // For n = 8 the linked keys run from 0 to 14 and k from 0 to 25, so inserts fall
            // between the nodes and beyond them. The added 10 keeps the divisor above 0 when n is
            // 0.
            uint32_t k = rng() % (2 * static_cast<uint32_t>(n) + 10);
            bool present = std::binary_search(model.begin(), model.end(), k);
            IntNode rec = {};
            PutKey(rec, k);
            // A key that is there is deleted, one that is not is inserted, so each step changes
            // the tree.
            if (present) {
                ASSERT_EQ(CSTreeDelete(&rec, &root, nullptr, 4), 0);
                model.erase(std::lower_bound(model.begin(), model.end(), k));
            } else {
                ASSERT_NE(CSTreeInsert(&root, 4, 0, &rec, sizeof(rec)), nullptr);
                model.insert(std::lower_bound(model.begin(), model.end(), k), k);
            }
            CheckTree(root, model.size(), 4);
            if (HasFatalFailure()) return;
        }
        size_t i = 0;
        for (CSTreeNode* t = CSTreeFirst(root); t; t = t->next, i++)
            ASSERT_EQ(KeyOf(t), model[i]);
        CSTreeFree(&root, nullptr, nullptr);
    }
}

// Ordinals against a model through random inserts and deletes, in the ways the other areas
// use the tree: unique byte keys (caches, locations), equal text keys admitted before their
// equals and deleted by key (the sorted list box), paths begun by the caller, keys added
// beyond the last node, and a tree first linked from key order (a list box given its items).
TEST(Tree, OrdinalsFollowAModelThroughRandomInsertsAndDeletes) {
    struct Case {
        const char* name;
        int keyLength;   // 4: IntNode; CS_KEY_TEXTPTR: TextNode over the texts below
        int flags;
        uint32_t keys;   // keys drawn from [0, keys)
        bool begunPath;
        size_t linked;   // nodes linked from key order before the first step
    };
    const Case cases[] = {
        {"unique byte keys", 4, 0, 2000, false, 0},
        {"byte keys with equals", 4, CS_TREE_DUPLICATES, 40, false, 0},
        {"text keys with equals", CS_KEY_TEXTPTR, CS_TREE_DUPLICATES, 60, false, 0},
        {"unique byte keys, begun paths", 4, 0, 800, true, 0},
        {"linked, then text keys with equals", CS_KEY_TEXTPTR, CS_TREE_DUPLICATES, 300, false,
         400},
        {"own blocks, byte keys", 4, CS_TREE_OWN, 1000, false, 0},
    };
    std::vector<std::string> texts;
    // Appending past the last key raises it by at most 1 a step: the widest text case starts below
    // 300 and takes 1500 steps, so its keys stay below 4000.
    for (uint32_t k = 0; k < 4000; k++) {
        char text[16];
        snprintf(text, sizeof(text), "Q%06u", k); // text order is key order
        texts.push_back(text);
    }
    struct Entry {
        uint32_t key;
        int id;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(31);
        CSTreeNode* root = nullptr;
        std::vector<Entry> model; // in key order, a later equal key before the earlier ones
        int nextId = 0;
        // Finds the first model entry with key k or above. Its index is the number of smaller
        // keys, the value that ranks and the places of new nodes are checked against.
        auto below = [&](uint32_t k) {
            return std::lower_bound(model.begin(), model.end(), k,
                                    [](const Entry& e, uint32_t key) { return e.key < key; });
        };
        auto idOf = [&](const CSTreeNode* n) {
            return c.keyLength == 4 ? reinterpret_cast<const IntNode*>(n)->payload
                                    : reinterpret_cast<const TextNode*>(n)->payload;
        };
        // A record of either kind with the key: the bytes a search or an insert reads.
        union Record {
            IntNode i;
            TextNode t;
        };
        auto recordOf = [&](uint32_t k, int id) {
            Record r;
            memset(&r, 0, sizeof(r));
            if (c.keyLength == 4) {
                PutKey(r.i, k);
                r.i.payload = id;
            } else {
                r.t.text = texts[k].c_str();
                r.t.payload = id;
            }
            return r;
        };
        const size_t size = c.keyLength == 4 ? sizeof(IntNode) : sizeof(TextNode);
        if (c.linked) {
            std::vector<CSTreeNode*> nodes;
            for (size_t i = 0; i < c.linked; i++) {
                // Spreads 300 keys over 400 nodes: 0, 0, 1, 2, 3, 3 and so on. The keys do not
                // fall, as linking from key order needs, and some are equal.
                uint32_t k = static_cast<uint32_t>(i * c.keys / c.linked);
                auto* block = static_cast<Record*>(CSGetMem(sizeof(Record)));
                *block = recordOf(k, nextId);
                nodes.push_back(reinterpret_cast<CSTreeNode*>(block));
                model.push_back({k, nextId++});
            }
            root = CSTreeLinkSorted(nodes.data(), nodes.size());
        }
        for (int step = 0; step < 1500; step++) {
            uint32_t k = rng() % c.keys;
            // 0 to 4 insert and 5 to 7 delete, so the tree tends to grow. 0 moves the key beyond
            // the last node once there is one, to a key that cannot be present.
            int what = static_cast<int>(rng() % 8);
            if (what == 0 && !model.empty()) k = model.back().key + 1; // beyond the last node
            bool present = below(k) != model.end() && below(k)->key == k;
            if (what < 5) {
                Record r = recordOf(k, nextId);
                void* record = &r;
                // With CS_TREE_OWN the tree keeps the block it is given, so the stack record is
                // copied to one from CSGetMem.
                if (c.flags & CS_TREE_OWN) {
                    record = CSGetMem(sizeof(Record));
                    memcpy(record, &r, sizeof(r));
                }
                CSTreeNode* got;
                if (c.begunPath) {
                    BegunPath path = BeginPath(&root, k, rng() % 10);
                    got = CSTreeInsertAt(path.deepest(), path.link, c.keyLength, c.flags, record,
                                         size);
                } else {
                    got = CSTreeInsert(&root, c.keyLength, c.flags, record, size);
                }
                bool admitted = !present || (c.flags & CS_TREE_DUPLICATES);
                ASSERT_EQ(got != nullptr, admitted) << "step " << step;
                // A refused insert leaves the block with the caller.
                if (!admitted && record != &r) CSFreeMem(record);
                if (!admitted) continue;
                // Taken before the model changes; the new node must stand here, ahead of its
                // equals.
                size_t at = static_cast<size_t>(below(k) - model.begin());
                model.insert(below(k), {k, nextId++});
                EXPECT_EQ(CSTreeOrdinal(root, got, c.keyLength), at) << "step " << step;
            } else {
                Record r = recordOf(k, -1);
                struct Gone {
                    int keyLength;
                    std::vector<int> ids; // of the nodes the callback was given
                } gone = {c.keyLength, {}};
                auto cb = [](CSTreeNode* n, void* user) {
                    auto* g = static_cast<Gone*>(user);
                    g->ids.push_back(g->keyLength == 4 ? reinterpret_cast<IntNode*>(n)->payload
                                                       : reinterpret_cast<TextNode*>(n)->payload);
                };
                int rc;
                if (c.begunPath) {
                    BegunPath path = BeginPath(&root, k, rng() % 10);
                    rc = CSTreeDeleteAt(path.deepest(), path.link, &r, cb, &gone, c.keyLength);
                } else {
                    rc = CSTreeDeleteAt(nullptr, &root, &r, cb, &gone, c.keyLength);
                }
                ASSERT_EQ(rc, present ? 0 : 3) << "step " << step;
                if (!present) continue;
                ASSERT_EQ(gone.ids.size(), 1u);
                // With equal keys the model does not say which node goes, so the id seen by the
                // callback picks the entry to erase. That entry must then have the key asked for.
                auto entry = std::find_if(model.begin(), model.end(),
                                          [&](const Entry& e) { return e.id == gone.ids[0]; });
                ASSERT_NE(entry, model.end());
                ASSERT_EQ(entry->key, k) << "step " << step;
                model.erase(entry);
            }
            // Every ordinal, and the rank of keys present and absent.
            ASSERT_EQ(CSTreeCount(root), model.size());
            size_t i = 0;
            for (CSTreeNode* t = CSTreeFirst(root); t; t = t->next, i++) {
                ASSERT_EQ(idOf(t), model[i].id) << "step " << step << ", ordinal " << i;
                ASSERT_EQ(CSTreeAt(root, i), t) << "step " << step << ", ordinal " << i;
                // t may have equals on both sides; its ordinal must still be its own place, not
                // that of the first equal.
                ASSERT_EQ(CSTreeOrdinal(root, t, c.keyLength), i) << "step " << step;
            }
            ASSERT_EQ(CSTreeAt(root, model.size()), nullptr);
            for (int probe = 0; probe < 4; probe++) {
                uint32_t p = rng() % (c.keys + 1);
                Record r = recordOf(p, -1);
                const void* key = c.keyLength == 4 ? static_cast<const void*>(r.i.key)
                                                   : static_cast<const void*>(r.t.text);
                // Rank counts the nodes with a smaller key, so it answers for an absent key too:
                // among 2, 5, 5, 7 key 5 has rank 1 and key 6 has rank 3.
                ASSERT_EQ(CSTreeRank(root, key, c.keyLength),
                          static_cast<size_t>(below(p) - model.begin()))
                    << "step " << step << ", key " << p;
            }
        }
        CheckTree(root, model.size(), c.keyLength);
        CSTreeFree(&root, nullptr, nullptr);
    }
}

TEST(Tree, WalksInBothShapes) {
    CSTreeNode* root = nullptr;
    for (uint32_t k = 1; k <= 15; k++) {
        IntNode n = {};
        PutKey(n, k);
        CSTreeInsert(&root, 4, 0, &n, sizeof(n));
    }
    // Level order of the perfectly balanced tree of 1..15.
    std::vector<uint32_t> breadth;
    EXPECT_EQ(CSTreeWalkBreadth(root, [](CSTreeNode* n, void* u) {
        static_cast<std::vector<uint32_t>*>(u)->push_back(KeyOf(n));
    }, &breadth), 0);
    std::vector<uint32_t> expect = {8, 4, 12, 2, 6, 10, 14, 1, 3, 5, 7, 9, 11, 13, 15};
    EXPECT_EQ(breadth, expect);

    // A walk whose callback deletes the node it is given visits every node once.
    struct Ctx {
        CSTreeNode** root;
        std::vector<uint32_t> seen;
    } ctx = {&root, {}};
    CSTreeWalk(root, [](CSTreeNode* n, void* u) {
        auto* c = static_cast<Ctx*>(u);
        // The key is taken while the node still exists, since the delete below frees it. The walk
        // likewise has to know its next node before the callback runs.
        c->seen.push_back(KeyOf(n));
        IntNode key = {};
        PutKey(key, KeyOf(n));
        // The root goes in by address, because deletes can move it and the last one makes it null.
        EXPECT_EQ(CSTreeDelete(&key, c->root, nullptr, 4), 0);
    }, &ctx);
    EXPECT_EQ(ctx.seen.size(), 15u);
    EXPECT_TRUE(std::is_sorted(ctx.seen.begin(), ctx.seen.end()));
    EXPECT_EQ(root, nullptr);
}

TEST(Tree, OwnBlocksBecomeNodesAndLinksGoWithThem) {
    CSTreeNode* left = nullptr;
    CSTreeNode* right = nullptr;
    auto* a = static_cast<IntNode*>(CSGetMem(sizeof(IntNode)));
    PutKey(*a, 1);
    ASSERT_EQ(CSTreeInsert(&left, 4, CS_TREE_OWN, a, sizeof(IntNode)),
              reinterpret_cast<CSTreeNode*>(a));
    IntNode b = {}, c = {};
    PutKey(b, 2);
    PutKey(c, 3);
    CSTreeNode* nb = CSTreeInsert(&right, 4, 0, &b, sizeof(b));
    CSTreeNode* nc = CSTreeInsert(&right, 4, 0, &c, sizeof(c));
    // a is the source of one link and the target of the other, so its chain holds a half of each.
    // Deleting a must take both links away, including the halves in nb and nc.
    ASSERT_NE(CSLinkCreate(&a->header, nb, CS_LINK_PARTNER, nullptr), nullptr);
    ASSERT_NE(CSLinkCreate(nc, &a->header, CS_LINK_CLUSTER, nullptr), nullptr);
    EXPECT_NE(nb->links, nullptr);
    EXPECT_NE(nc->links, nullptr);
    IntNode key = {};
    PutKey(key, 1);
    EXPECT_EQ(CSTreeDelete(&key, &left, nullptr, 4), 0);
    EXPECT_EQ(nb->links, nullptr) << "partner nodes leave the other objects' chains";
    EXPECT_EQ(nc->links, nullptr);
    CSTreeFree(&right, nullptr, nullptr);
}

TEST(StringPool, SharingAndRelease) {
    size_t before = CSStrPoolCount();
    // Five bytes are taken from a longer text, so this call and the next intern the same QMGR1.
    // Equal texts share one pointer, which can be compared directly.
    CSString a = CSStrIntern(5, "QMGR1xyz");
    CSString b = CSStrIntern(5, "QMGR1");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_STREQ(a, "QMGR1");
    EXPECT_EQ(CSStrUseCount(a), 2u);
    // Length 4 makes this QMGR, a second text although the bytes passed are the same.
    CSString c = CSStrIntern(4, "QMGR1");
    EXPECT_NE(c, a);
    EXPECT_EQ(CSStrPoolCount(), before + 2);
    CSStrRelease(a);
    EXPECT_EQ(CSStrUseCount(b), 1u);
    CSStrRelease(b);
    EXPECT_EQ(CSStrPoolCount(), before + 1);
    CSStrRelease(c);
    CSStrRelease(nullptr);
    EXPECT_EQ(CSStrPoolCount(), before);
    EXPECT_EQ(CSStrIntern(3, nullptr), nullptr);
    EXPECT_EQ(CSStrIntern(-1, "abc"), nullptr);
}

// Texts pooled in ascending order (each beyond the pool's last one) are each pooled once and
// found again, before and after the ones already there.
TEST(StringPool, AscendingTextsArePooledOnceAndFoundAgain) {
    size_t before = CSStrPoolCount();
    std::vector<std::string> texts;
    for (int i = 0; i < 300; ++i)
        texts.push_back("\x7F\x7F pool order " + std::to_string(1000 + i));
    std::vector<CSString> first;
    for (const std::string& t : texts)
        first.push_back(CSStrIntern(static_cast<int>(t.size()), t.c_str()));
    EXPECT_EQ(CSStrPoolCount(), before + texts.size());
    for (size_t i = 0; i < texts.size(); i += 7) {
        EXPECT_EQ(CSStrIntern(static_cast<int>(texts[i].size()), texts[i].c_str()), first[i]);
        EXPECT_EQ(CSStrUseCount(first[i]), 2u);
        CSStrRelease(first[i]);
    }
    EXPECT_EQ(CSStrIntern(static_cast<int>(texts.back().size()), texts.back().c_str()),
              first.back())
        << "the last text itself is not beyond the last";
    CSStrRelease(first.back());
    EXPECT_EQ(CSStrPoolCount(), before + texts.size());
    for (CSString s : first)
        CSStrRelease(s);
    EXPECT_EQ(CSStrPoolCount(), before);
}

TEST(StringPool, TextsHoldingANulAreReleasedExactly) {
    size_t before = CSStrPoolCount();
    CSString ab = CSStrIntern(2, "AB");
    // Four bytes with a NUL in the middle. A release that measured the text by its NUL would see
    // AB, length 2, and lower the wrong count.
    CSString abx = CSStrIntern(4, "AB\0X");
    ASSERT_NE(ab, abx);
    EXPECT_EQ(CSStrLength(abx), 4);
    CSStrRelease(abx);
    EXPECT_EQ(CSStrUseCount(ab), 1u) << "releasing AB\\0X must not touch AB";
    EXPECT_STREQ(ab, "AB");
    // Adds a second use of AB, which is why two releases follow.
    EXPECT_EQ(CSStrIntern(2, "AB"), ab);
    CSStrRelease(ab);
    CSStrRelease(ab);
    EXPECT_EQ(CSStrPoolCount(), before);
}

TEST(StringPool, AUseCountAtItsLimitNeverFreesAText) {
    CSString s = nullptr;
    // 70000 exceeds the 65535 the count can show, so it stays there. How many uses lie beyond is
    // not known, and counting down again could free a text still in use; the text therefore stays
    // in the pool.
    for (int i = 0; i < 70000; i++) s = CSStrIntern(4, "busy");
    EXPECT_EQ(CSStrUseCount(s), 0xFFFFu);
    for (int i = 0; i < 70000; i++) CSStrRelease(s);
    EXPECT_STREQ(s, "busy") << "still held after more releases than the count can show";
    EXPECT_EQ(CSStrIntern(4, "busy"), s);
}

TEST(StringPool, SlotsChangeOnlyWhenTheTextDoes) {
    size_t before = CSStrPoolCount();
    CSString slot = nullptr;
    EXPECT_EQ(CSStrSet(&slot, "QM1", 3), 1);
    CSString held = slot;
    // 1 says the slot changed, 0 that the same text was set again. With 0 the slot keeps its
    // pointer and its single use; an extra use would leave QM1 behind in the pool count at the
    // end.
    EXPECT_EQ(CSStrSet(&slot, "QM1", 3), 0);
    EXPECT_EQ(slot, held);
    EXPECT_EQ(CSStrSet(&slot, "QM2", 3), 1);
    EXPECT_STREQ(slot, "QM2");
    // Blanks alone trim to nothing, which is stored as null; the empty text below is then no
    // change. The text ends at its NUL although 48 is allowed.
    EXPECT_EQ(CSStrSetTrimmed(48, "   ", &slot), 1);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(CSStrSetTrimmed(48, "", &slot), 0);
    EXPECT_EQ(CSStrSetTrimmed(4, "LONGNAME", &slot), 1);
    EXPECT_STREQ(slot, "LONG");
    EXPECT_EQ(CSStrSet(&slot, nullptr, 0), 1);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(CSStrPoolCount(), before);
}

TEST(StringPool, ConcurrentInternAndReleaseStayConsistent) {
    size_t before = CSStrPoolCount();
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; t++)
        threads.emplace_back([t] {
            char name[16];
            for (int i = 0; i < 3000; i++) {
                // 37 names among six threads, each starting one name further on, let threads meet
                // on the same text. One may give up the last use while another interns it, so a
                // lookup must not return a text that is being freed.
                int len = snprintf(name, sizeof(name), "QM%d", (i + t) % 37);
                CSString s = CSStrIntern(len, name);
                ASSERT_NE(s, nullptr);
                ASSERT_STREQ(s, name);
                CSStrRelease(s);
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(CSStrPoolCount(), before);
}

} // namespace
