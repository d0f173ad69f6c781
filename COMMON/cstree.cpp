// Threaded AVL trees with subtree counts and link chains, and the string pool built on them.
#include "cstree.h"
#include "cslist.h"
#include "csmem.h"
#include "cstrace.h"

#include <windows.h>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int CSxLeft = 0;
constexpr int CSxRight = 1;
constexpr int CSxPoolMode = -100; // the pool's own comparison: bytes and length

// A search key in one of the modes, with the bytes it compares.
struct CSxKey {
    int mode;
    const void* bytes;
    size_t length; // CSxPoolMode only
};

inline CSTreeNode*& CSxChild(CSTreeNode* node, int direction) {
    return direction == CSxLeft ? node->left : node->right;
}

inline int CSxHeight(const CSTreeNode* node) { return node ? node->height : 0; }
inline uint32_t CSxCount(const CSTreeNode* node) { return node ? node->count : 0; }

// The node's height and count from its children's.
inline void CSxFix(CSTreeNode* node) {
    int l = CSxHeight(node->left), r = CSxHeight(node->right);
    node->height = static_cast<uint16_t>(1 + (l > r ? l : r));
    node->count = 1 + CSxCount(node->left) + CSxCount(node->right);
}

inline int CSxBalance(const CSTreeNode* node) {
    return CSxHeight(node->right) - CSxHeight(node->left);
}

int CSxCompareTextNoCase(const unsigned char* a, const unsigned char* b) {
    for (const unsigned char *p = a, *q = b;; p++, q++) {
        int ca = tolower(*p), cb = tolower(*q);
        if (ca != cb) return ca - cb;
        if (!ca) break;
    }
    return strcmp(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b));
}

int CSxCompare(const CSxKey& key, const CSTreeNode* node);

// Unsigned byte order, four bytes at a time; stops at the first difference.
inline int CSxCompareBytes(const unsigned char* a, const unsigned char* b, size_t n) {
    for (; n >= 4; a += 4, b += 4, n -= 4) {
        uint32_t x, y;
        memcpy(&x, a, 4);
        memcpy(&y, b, 4);
        if (x != y) return __builtin_bswap32(x) < __builtin_bswap32(y) ? -1 : 1;
    }
    for (; n; a++, b++, n--)
        if (*a != *b) return *a - *b;
    return 0;
}

// A byte key prepared for a descent: its first four bytes are held as one number in byte
// order, so most steps compare one word with the node's.
struct CSxByteKey {
    const unsigned char* bytes;
    size_t length;
    uint32_t head = 0;
    explicit CSxByteKey(const CSxKey& key)
        : bytes(static_cast<const unsigned char*>(key.bytes)),
          length(key.mode > 0 ? static_cast<size_t>(key.mode) : 0) {
        if (length >= 4) {
            memcpy(&head, bytes, 4);
            head = __builtin_bswap32(head);
        }
    }
    int Compare(const CSTreeNode* node) const {
        auto* stored = static_cast<const unsigned char*>(CSTreeKey(node));
        if (length < 4) return CSxCompareBytes(bytes, stored, length);
        uint32_t other;
        memcpy(&other, stored, 4);
        other = __builtin_bswap32(other);
        if (head != other) return head < other ? -1 : 1;
        return CSxCompareBytes(bytes + 4, stored + 4, length - 4);
    }
};

CSxKey CSxKeyOf(int keyLength, const void* keyPosition) {
    if (keyLength == CS_KEY_TEXTPTR || keyLength == CS_KEY_TEXTPTR_NOCASE)
        return {keyLength, *static_cast<const char* const*>(keyPosition), 0};
    return {keyLength, keyPosition, 0};
}

// Rotates node toward side d: its child on that side takes its place and is returned.
CSTreeNode* CSxRotate(CSTreeNode* node, int d) {
    CSTreeNode* child = CSxChild(node, d);
    CSxChild(node, d) = CSxChild(child, 1 - d);
    CSxChild(child, 1 - d) = node;
    CSxFix(node);
    CSxFix(child);
    return child;
}

// Restores the balance of the subtree held in *link.
void CSxRebalance(CSTreeNode** link) {
    for (;;) {
        CSTreeNode* node = *link;
        CSxFix(node);
        int balance = CSxBalance(node);
        if (balance >= -1 && balance <= 1) return;
        if (balance != 2 && balance != -2) {
            CSTRAP(balance);
            return;
        }
        int heavy = balance > 0 ? CSxRight : CSxLeft;
        CSTreeNode* child = CSxChild(node, heavy);
        int childBalance = CSxBalance(child);
        bool leansAway = childBalance != 0 && ((childBalance > 0) != (balance > 0));
        if (leansAway) {
            CSxChild(node, heavy) = CSxRotate(child, 1 - heavy);
            *link = CSxRotate(node, heavy);
            continue; // the same frame is examined again
        }
        *link = CSxRotate(node, heavy);
        return;
    }
}

// Deeper than any AVL tree that fits in memory can grow (its height stays below 1.45 log2 n).
constexpr int CSxMaxDepth = 96;

// Inserts below *link; above is the frame of the node holding link (null at the root). The
// descent keeps the links it passed, and every node passed counts the new one; the way back up
// stops at the first subtree whose height the insert left unchanged: every subtree above it is
// then balanced as it was.
CSTreeNode* CSxInsert(CSTreeFrame* above, CSTreeNode** link, const CSxKey& key, int flags,
                      void* record, size_t size) {
    CSTreeNode** passed[CSxMaxDepth];
    int depth = 0;
    CSTreeNode* parent = above ? above->node : nullptr;
    int direction = above ? above->direction : CSxLeft;
    const bool duplicates = (flags & CS_TREE_DUPLICATES) != 0;
    CSxByteKey bytes(key);
    auto compare = [&](const CSTreeNode* node) {
        return key.mode > 0 ? bytes.Compare(node) : CSxCompare(key, node);
    };
    // The first step is taken here. Keys added in key order go after the last node: from a
    // top it lies above, the descent would compare the key with every node of the right edge
    // and go right each time; following the edge without comparing and comparing only with
    // its last node takes the same path. A key below the top, or below the last node,
    // descends as usual (from the top's right child: the edge is passed again, with compares).
    if (CSTreeNode* top = *link) {
        int c = compare(top);
        if (c == 0 && !duplicates) return nullptr;
        passed[depth++] = link;
        parent = top;
        direction = c > 0 ? CSxRight : CSxLeft;
        link = &CSxChild(top, direction);
        if (c > 0 && top->right) {
            CSTreeNode** at = link;
            CSTreeNode* last = *at;
            int edge = depth;
            for (;;) {
                if (edge == CSxMaxDepth) {
                    CSTRAP(edge); // only a tree that is not balanced gets this deep
                    return nullptr;
                }
                passed[edge++] = at;
                if (!last->right) break;
                at = &last->right;
                last = *at;
            }
            if (compare(last) > 0) {
                depth = edge;
                parent = last;
                link = &last->right;
            }
        }
    }
    for (CSTreeNode* node = *link; node; node = *link) {
        int c = compare(node);
        if (c == 0 && !duplicates) return nullptr;
        if (depth == CSxMaxDepth) {
            CSTRAP(depth); // only a tree that is not balanced gets this deep
            return nullptr;
        }
        direction = c > 0 ? CSxRight : CSxLeft;
        passed[depth++] = link;
        parent = node;
        link = &CSxChild(node, direction);
    }
    CSTreeNode* fresh;
    if (flags & CS_TREE_OWN) {
        fresh = static_cast<CSTreeNode*>(record);
    } else {
        fresh = static_cast<CSTreeNode*>(CSGetMem(size));
        if (!fresh) return nullptr;
        // The header is cleared below, so only what follows it is copied.
        CSCopyBytes(fresh + 1, static_cast<const CSTreeNode*>(record) + 1,
                    size - sizeof(CSTreeNode));
    }
    memset(fresh, 0, sizeof(CSTreeNode));
    fresh->height = 1;
    fresh->count = 1;
    *link = fresh;
    if (parent) {
        if (direction == CSxLeft) {
            fresh->prev = parent->prev;
            fresh->next = parent;
        } else {
            fresh->next = parent->next;
            fresh->prev = parent;
        }
        if (fresh->prev) fresh->prev->next = fresh;
        if (fresh->next) fresh->next->prev = fresh;
    }
    for (int i = 0; i < depth; i++)
        (*passed[i])->count++;
    // Most nodes on the way up stay within one of balance and only take their new height;
    // the others are rotated. The subtree below a node grew by one, to grown: while that is
    // still below the node's own height, the node kept its height and its balance (which was
    // within one before), and so did every node above it; its other child is not read.
    int grown = 1;
    while (depth > 0) {
        CSTreeNode** at = passed[--depth];
        CSTreeNode* node = *at;
        uint16_t before = node->height;
        if (grown < before) break;
        int l = CSxHeight(node->left), r = CSxHeight(node->right);
        if (l - r > 1 || r - l > 1) {
            CSxRebalance(at);
            node = *at;
        } else {
            node->height = static_cast<uint16_t>(1 + (l > r ? l : r));
        }
        if (node->height == before) break;
        grown = node->height;
    }
    return fresh;
}

// Detaches the last (direction right) or first (left) node of the subtree at *link,
// rebalancing on the way back up, and returns it.
CSTreeNode* CSxDetachExtreme(CSTreeNode** link, int direction) {
    CSTreeNode* node = *link;
    if (CSxChild(node, direction)) {
        CSTreeNode* extreme = CSxDetachExtreme(&CSxChild(node, direction), direction);
        CSxRebalance(link);
        return extreme;
    }
    *link = CSxChild(node, 1 - direction);
    return node;
}

void CSxDeleteLinks(CSTreeNode* node) {
    while (node->links) CSLinkDelete(node->links);
}

void CSxUnthread(CSTreeNode* x) {
    if (x->prev) x->prev->next = x->next;
    if (x->next) x->next->prev = x->prev;
}

// Removes the node found by key from the subtree at *link; returns it, or null.
CSTreeNode* CSxRemove(CSTreeNode** link, const CSxKey& key) {
    CSTreeNode* node = *link;
    if (!node) return nullptr;
    int c = CSxCompare(key, node);
    if (c != 0) {
        CSTreeNode* removed = CSxRemove(&CSxChild(node, c > 0 ? CSxRight : CSxLeft), key);
        if (removed) CSxRebalance(link);
        return removed;
    }
    CSTreeNode* replacement = nullptr;
    if (node->left && CSxHeight(node->left) >= CSxHeight(node->right))
        replacement = CSxDetachExtreme(&node->left, CSxRight);
    else if (node->right)
        replacement = CSxDetachExtreme(&node->right, CSxLeft);
    if (replacement) {
        replacement->left = node->left;
        replacement->right = node->right;
        *link = replacement;
        CSxRebalance(link);
    } else {
        *link = nullptr;
    }
    return node;
}

// Rebalances the frames of a path the caller began, from the deepest one up to the root;
// each frame's node becomes whatever now holds its place.
void CSxRebalancePath(CSTreeFrame* path) {
    for (CSTreeFrame* frame = path; frame; frame = frame->above) {
        if (!*frame->link) continue;
        CSxRebalance(frame->link);
        frame->node = *frame->link;
    }
}

void CSxFreeSubtree(CSTreeNode* node, CSTreeCallback callback, void* argument) {
    if (!node) return;
    if (callback) callback(node, argument);
    CSxDeleteLinks(node);
    CSxFreeSubtree(node->left, callback, argument);
    CSxFreeSubtree(node->right, callback, argument);
    CSFreeMem(node);
}

} // namespace

// ---------------------------------------------------------------------------------------------

namespace {

// A pool node holds, at its key position, the text's length and then the text with its NUL,
// so that texts holding NULs compare, and are found again, exactly.
struct CSxPoolKey {
    uint32_t length;
    char text[1];
};
constexpr size_t CSxPoolTextOffset = CS_TREE_HEADER + offsetof(CSxPoolKey, text);

inline const CSxPoolKey* CSxPoolKeyOf(const CSTreeNode* node) {
    return static_cast<const CSxPoolKey*>(CSTreeKey(node));
}

int CSxCompare(const CSxKey& key, const CSTreeNode* node) {
    const void* stored = CSTreeKey(node);
    if (key.mode > 0)
        return CSxCompareBytes(static_cast<const unsigned char*>(key.bytes),
                               static_cast<const unsigned char*>(stored),
                               static_cast<size_t>(key.mode));
    switch (key.mode) {
    case CS_KEY_TEXT: {
        auto* a = static_cast<const unsigned char*>(key.bytes);
        auto* b = static_cast<const unsigned char*>(stored);
        // Stops at the first difference, so a shorter stored text is never read past.
        for (;; a++, b++) {
            if (*a != *b) return *a - *b;
            if (!*a) return 0;
        }
    }
    case CS_KEY_TEXTPTR_NOCASE:
        return CSxCompareTextNoCase(static_cast<const unsigned char*>(key.bytes),
                                    *static_cast<const unsigned char* const*>(stored));
    case CS_KEY_TEXTPTR:
        return strcmp(static_cast<const char*>(key.bytes), *static_cast<const char* const*>(stored));
    case CSxPoolMode: {
        const CSxPoolKey* pooled = CSxPoolKeyOf(node);
        size_t storedLen = pooled->length;
        size_t common = key.length < storedLen ? key.length : storedLen;
        int c = memcmp(key.bytes, pooled->text, common);
        if (c) return c;
        return key.length < storedLen ? -1 : key.length > storedLen ? 1 : 0;
    }
    default:
        return 0; // not a key mode; callers refuse it before searching
    }
}

} // namespace

CSTreeNode* CSTreeFind(CSTreeNode* root, const void* key, int keyLength) {
    if (!key || keyLength == 0) return nullptr;
    if (keyLength > 0) {
        // The common case, without the per-node dispatch on the key mode.
        CSxByteKey bytes(CSxKey{keyLength, key, 0});
        for (CSTreeNode* node = root; node;) {
            int c = bytes.Compare(node);
            if (c == 0) return node;
            node = c > 0 ? node->right : node->left;
        }
        return nullptr;
    }
    CSxKey k = {keyLength, key, 0};
    for (CSTreeNode* node = root; node;) {
        int c = CSxCompare(k, node);
        if (c == 0) return node;
        node = c > 0 ? node->right : node->left;
    }
    return nullptr;
}

CSTreeNode* CSTreeInsertAt(CSTreeFrame* path, CSTreeNode** link, int keyLength, int flags,
                           void* record, size_t size) {
    if (!record || keyLength == 0 || keyLength == CS_KEY_TEXT || keyLength < CS_KEY_TEXTPTR)
        return nullptr;
    if (!(flags & CS_TREE_OWN) && size < CS_TREE_HEADER) return nullptr;
    CSxKey key = CSxKeyOf(keyLength, static_cast<char*>(record) + CS_TREE_HEADER);
    if (!key.bytes) return nullptr;
    CSTreeNode* node = CSxInsert(path, link, key, flags, record, size);
    if (node) CSxRebalancePath(path);
    return node;
}

CSTreeNode* CSTreeInsert(CSTreeNode** tree, int keyLength, int flags, void* record, size_t size) {
    return CSTreeInsertAt(nullptr, tree, keyLength, flags, record, size);
}

int CSTreeDeleteAt(CSTreeFrame* path, CSTreeNode** link, const void* keyRecord,
                   CSTreeCallback callback, void* argument, int keyLength) {
    if (!keyRecord || keyLength == 0 || keyLength < CS_KEY_TEXTPTR) return 3;
    CSxKey key = CSxKeyOf(keyLength, static_cast<const char*>(keyRecord) + CS_TREE_HEADER);
    if (!key.bytes) return 3;
    CSTreeNode* removed = CSxRemove(link, key);
    if (!removed) return 3;
    CSxRebalancePath(path);
    CSxUnthread(removed);
    if (callback) callback(removed, argument);
    CSxDeleteLinks(removed);
    CSFreeMem(removed);
    return 0;
}

int CSTreeDelete(const void* keyRecord, CSTreeNode** tree, CSTreeCallback callback,
                 int keyLength) {
    return CSTreeDeleteAt(nullptr, tree, keyRecord, callback, nullptr, keyLength);
}

CSTreeNode* CSTreeFirst(CSTreeNode* root) {
    if (!root) return nullptr;
    while (root->left) root = root->left;
    return root;
}

void CSTreeWalk(CSTreeNode* root, CSTreeCallback callback, void* user) {
    for (CSTreeNode* node = CSTreeFirst(root); node;) {
        CSTreeNode* next = node->next; // read first: the callback may delete node
        callback(node, user);
        node = next;
    }
}

int CSTreeWalkBreadth(CSTreeNode* root, CSTreeCallback callback, void* user) {
    struct Cell {
        Cell* next;
        CSTreeNode* node;
    };
    if (!root) return 0;
    Cell* head = static_cast<Cell*>(malloc(sizeof(Cell)));
    if (!head) return 1;
    *head = {nullptr, root};
    Cell* tail = head;
    int rc = 0;
    while (head) {
        Cell* cell = head;
        head = cell->next;
        if (!head) tail = nullptr;
        CSTreeNode* node = cell->node;
        free(cell);
        CSTreeNode* children[2] = {node->left, node->right};
        callback(node, user);
        for (CSTreeNode* child : children) {
            if (!child) continue;
            Cell* fresh = static_cast<Cell*>(malloc(sizeof(Cell)));
            if (!fresh) {
                rc = 1;
                continue;
            }
            *fresh = {nullptr, child};
            if (tail)
                tail->next = fresh;
            else
                head = fresh;
            tail = fresh;
        }
    }
    return rc;
}

namespace {

// Links nodes[0..n) as a balanced subtree; its height.
int CSxLinkRange(CSTreeNode** nodes, size_t n, CSTreeNode** link) {
    if (n == 0) {
        *link = nullptr;
        return 0;
    }
    size_t middle = n / 2;
    CSTreeNode* node = nodes[middle];
    int l = CSxLinkRange(nodes, middle, &node->left);
    int r = CSxLinkRange(nodes + middle + 1, n - middle - 1, &node->right);
    node->height = static_cast<uint16_t>(1 + (l > r ? l : r));
    node->count = static_cast<uint32_t>(n);
    *link = node;
    return node->height;
}

} // namespace

CSTreeNode* CSTreeLinkSorted(CSTreeNode** nodes, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        nodes[i]->prev = i ? nodes[i - 1] : nullptr;
        nodes[i]->next = i + 1 < n ? nodes[i + 1] : nullptr;
    }
    CSTreeNode* root = nullptr;
    CSxLinkRange(nodes, n, &root);
    return root;
}

int CSTreeFree(CSTreeNode** tree, CSTreeCallback callback, void* argument) {
    CSxFreeSubtree(*tree, callback, argument);
    *tree = nullptr;
    return 0;
}

size_t CSTreeCount(const CSTreeNode* root) {
    return CSxCount(root);
}

CSTreeNode* CSTreeAt(CSTreeNode* root, size_t ordinal) {
    for (CSTreeNode* node = root; node;) {
        size_t before = CSxCount(node->left);
        if (ordinal == before) return node;
        if (ordinal < before) {
            node = node->left;
        } else {
            ordinal -= before + 1;
            node = node->right;
        }
    }
    return nullptr;
}

size_t CSTreeRank(const CSTreeNode* root, const void* key, int keyLength) {
    if (!key || keyLength == 0) return 0;
    CSxKey k = {keyLength, key, 0};
    CSxByteKey bytes(k);
    size_t rank = 0;
    // An equal key goes left, so the nodes counted are exactly those below the key.
    for (const CSTreeNode* node = root; node;) {
        int c = keyLength > 0 ? bytes.Compare(node) : CSxCompare(k, node);
        if (c > 0) {
            rank += CSxCount(node->left) + 1;
            node = node->right;
        } else {
            node = node->left;
        }
    }
    return rank;
}

size_t CSTreeOrdinal(const CSTreeNode* root, const CSTreeNode* node, int keyLength) {
    if (!node || keyLength == 0 || keyLength == CS_KEY_TEXT || keyLength < CS_KEY_TEXTPTR)
        return 0;
    CSxKey key = CSxKeyOf(keyLength, CSTreeKey(node));
    size_t ordinal = CSTreeRank(root, key.bytes, keyLength);
    for (const CSTreeNode* p = node->prev; p && CSxCompare(key, p) == 0; p = p->prev)
        ordinal++;
    return ordinal;
}

// ---------------------------------------------------------------------------------------------
// String pool

namespace {

CSTreeNode* CSxPool = nullptr;

CRITICAL_SECTION& CSxPoolMutex() {
    static CRITICAL_SECTION* mutex = CSCreateCriticalSection();
    return *mutex;
}

struct CSxPoolGuard {
    CSxPoolGuard() { EnterCriticalSection(&CSxPoolMutex()); }
    ~CSxPoolGuard() { LeaveCriticalSection(&CSxPoolMutex()); }
};

inline CSTreeNode* CSxPoolNode(CSString string) {
    return reinterpret_cast<CSTreeNode*>(const_cast<char*>(string) - CSxPoolTextOffset);
}

constexpr uint16_t CSxPoolSaturated = 0xFFFF; // a text this widely held is never freed

} // namespace

CSString CSStrIntern(int length, const char* text) {
    if (!text || length < 0) return nullptr;
    CSxPoolGuard guard;
    CSxKey key = {CSxPoolMode, text, static_cast<size_t>(length)};
    // Texts often come in ascending order (a sorted list being filled): one beyond the pool's
    // last text is not in the pool, and the descent to look for it is saved.
    CSTreeNode* last = CSxPool;
    while (last && last->right)
        last = last->right;
    bool beyond = last && CSxCompare(key, last) > 0;
    for (CSTreeNode* node = beyond ? nullptr : CSxPool; node;) {
        int c = CSxCompare(key, node);
        if (c == 0) {
            if (node->useCount != CSxPoolSaturated) node->useCount++;
            return CSxPoolKeyOf(node)->text;
        }
        node = c > 0 ? node->right : node->left;
    }
    auto* block = static_cast<CSTreeNode*>(CSGetMem(CSxPoolTextOffset + length + 1));
    if (!block) return nullptr;
    auto* pooled = static_cast<CSxPoolKey*>(CSTreeKey(block));
    pooled->length = static_cast<uint32_t>(length);
    memcpy(pooled->text, text, length);
    pooled->text[length] = '\0';
    CSTreeNode* node = CSxInsert(nullptr, &CSxPool, key, CS_TREE_OWN, block, 0);
    if (!node) {
        CSFreeMem(block);
        return nullptr;
    }
    node->useCount = 1;
    return pooled->text;
}

void CSStrRelease(CSString string) {
    if (!string) return;
    CSxPoolGuard guard;
    CSTreeNode* node = CSxPoolNode(string);
    if (node->useCount == CSxPoolSaturated) return;
    if (node->useCount > 1) {
        node->useCount--;
        return;
    }
    // The key is the released text itself, so exactly this node leaves the pool.
    CSxKey key = {CSxPoolMode, string, CSxPoolKeyOf(node)->length};
    CSTreeNode* removed = CSxRemove(&CSxPool, key);
    if (removed != node) {
        CSTRAP(0);
        return;
    }
    CSxUnthread(removed);
    CSxDeleteLinks(removed);
    CSFreeMem(removed);
}

int CSStrLength(CSString string) {
    return string ? static_cast<int>(CSxPoolKeyOf(CSxPoolNode(string))->length) : 0;
}

unsigned CSStrUseCount(CSString string) {
    if (!string) return 0;
    CSxPoolGuard guard;
    return CSxPoolNode(string)->useCount;
}

int CSStrSet(CSString* slot, const char* text, int length) {
    if (length < 0) length = 0;
    bool wanted = text && length > 0;
    CSString old = *slot;
    if (!old && !wanted) return 0;
    if (old && wanted && CSStrLength(old) == length && memcmp(old, text, length) == 0) return 0;
    CSStrRelease(old);
    *slot = nullptr;
    if (wanted) *slot = CSStrIntern(length, text);
    return 1;
}

int CSStrSetTrimmed(int maxLength, const char* text, CSString* slot) {
    int length = 0;
    if (text)
        while (length < maxLength && text[length]) length++;
    bool blank = true;
    for (int i = 0; i < length && blank; i++) blank = text[i] == ' ';
    return CSStrSet(slot, blank ? nullptr : text, blank ? 0 : length);
}

size_t CSStrPoolCount() {
    CSxPoolGuard guard;
    return CSTreeCount(CSxPool);
}

void CSStrPoolFree() {
    CSxPoolGuard guard;
    CSTreeFree(&CSxPool, nullptr, nullptr);
}
