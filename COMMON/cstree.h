// The threaded AVL tree behind every keyed collection, and the shared string pool.
#pragma once

#include <cstddef>
#include <cstdint>

struct CSLinkNode;

// Every tree node begins with this header, followed by its key and the owner's fields.
struct CSTreeNode {
    CSTreeNode* left;
    CSTreeNode* right;
    CSTreeNode* prev; // previous node in key order
    CSTreeNode* next; // next node in key order
    CSLinkNode* links; // first link on this node's chain
    uint16_t useCount; // holders of a pooled text; other trees leave it to their owners
    uint16_t height;   // 1 for a leaf
    uint32_t count;    // nodes of the subtree this node heads, itself included
};
constexpr size_t CS_TREE_HEADER = sizeof(CSTreeNode);

inline void* CSTreeKey(CSTreeNode* node) { return node + 1; }
inline const void* CSTreeKey(const CSTreeNode* node) { return node + 1; }

// Key modes, passed as a signed key length; n > 0 is an n-byte key stored in the node.
enum CSKeyMode : int {
    CS_KEY_TEXT = -1,        // search only: a text compared with the stored inline key
    CS_KEY_TEXTPTR_NOCASE = -2, // stored text pointer, without case first, then with case
    CS_KEY_TEXTPTR = -3,     // stored text pointer, with case
};

// Insert flags.
enum CSTreeFlags : int {
    CS_TREE_OWN = 0x40,        // the caller's CSGetMem block becomes the node
    CS_TREE_DUPLICATES = 0x80, // admit an equal key, placed before the nodes with that key
};

typedef void (*CSTreeCallback)(CSTreeNode* node, void* user);

// One step of a search path; nodes have no parent pointers, so the path leads back up.
struct CSTreeFrame {
    CSTreeFrame* above;
    CSTreeNode* node;
    CSTreeNode** link; // the link that holds node
    int direction;     // 0 left, 1 right: the way taken into the child
};

// The node whose key equals key (for -2 and -3 key is the text itself), or null.
CSTreeNode* CSTreeFind(CSTreeNode* root, const void* key, int keyLength);

// Inserts a node made from record, whose key sits at the key position. Returns the stored
// node, or null when the key exists (without CS_TREE_DUPLICATES) or storage is exhausted.
CSTreeNode* CSTreeInsert(CSTreeNode** tree, int keyLength, int flags, void* record, size_t size);
// The same from a path the caller has begun: link is where the descent starts and path the
// frames above it, deepest first (null for a descent from the root). Every frame of the path
// is rebalanced too, so the path is used up: its frames no longer describe the tree.
CSTreeNode* CSTreeInsertAt(CSTreeFrame* path, CSTreeNode** link, int keyLength, int flags,
                           void* record, size_t size);

// Removes the node whose key equals the key at the key position of keyRecord, calling
// callback (node, 0) first. Returns 0, or 3 when no node has the key.
int CSTreeDelete(const void* keyRecord, CSTreeNode** tree, CSTreeCallback callback,
                 int keyLength);
// The same from a begun path (as for CSTreeInsertAt), with an argument for the callback.
int CSTreeDeleteAt(CSTreeFrame* path, CSTreeNode** link, const void* keyRecord,
                   CSTreeCallback callback, void* argument, int keyLength);

// Calls callback for every node in key order; the callback may delete the node it is given.
void CSTreeWalk(CSTreeNode* root, CSTreeCallback callback, void* user);
CSTreeNode* CSTreeFirst(CSTreeNode* root);
// Calls callback level by level from the root, left before right. Returns 0, or 1 when it
// ran out of memory before every node was visited (the caller must not trust a partial walk).
int CSTreeWalkBreadth(CSTreeNode* root, CSTreeCallback callback, void* user);
// Links nodes already in key order (equal keys allowed) into a balanced tree: their children,
// heights, thread and counts are set anew, their links and use counts kept. Returns the root
// (null for none). The caller guarantees the order; nothing is compared.
CSTreeNode* CSTreeLinkSorted(CSTreeNode** nodes, size_t n);
// Frees every node, calling callback first for each; the tree becomes empty. Returns 0.
int CSTreeFree(CSTreeNode** tree, CSTreeCallback callback, void* argument);

// Number of nodes.
size_t CSTreeCount(const CSTreeNode* root);

// Ordinals: a node's position in key order, from 0. No node stores its own: each holds the
// size of its subtree, so an insert or delete changes only the nodes on its path, and an
// ordinal is summed on a descent, O(log n). A walk along the thread counts its own steps.
//
// The node at an ordinal, or null beyond the last.
CSTreeNode* CSTreeAt(CSTreeNode* root, size_t ordinal);
// The number of nodes whose key is below key (key as for CSTreeFind): the ordinal of the first
// node with that key, or of the place where it would go.
size_t CSTreeRank(const CSTreeNode* root, const void* key, int keyLength);
// The ordinal of a node of the tree, stored with keyLength (n > 0, -2 or -3); among equal keys
// the nodes before it are counted along the thread.
size_t CSTreeOrdinal(const CSTreeNode* root, const CSTreeNode* node, int keyLength);

// ---------------------------------------------------------------------------------------------
// String pool: one reference-counted copy of each distinct text, compared by pointer.
typedef const char* CSString;

CSString CSStrIntern(int length, const char* text);
void CSStrRelease(CSString string);
// Makes slot hold the pooled copy of length bytes of text; 1 when the slot changed.
int CSStrSet(CSString* slot, const char* text, int length);
// As CSStrSet with the text up to its NUL, cut to maxLength; blank or empty clears the slot.
int CSStrSetTrimmed(int maxLength, const char* text, CSString* slot);
// Length of a pooled text (it may hold NULs), and its current number of holders.
int CSStrLength(CSString string);
unsigned CSStrUseCount(CSString string);
// Number of distinct texts in the pool.
size_t CSStrPoolCount();
// Frees the pool with every text in it (program end).
void CSStrPoolFree();
