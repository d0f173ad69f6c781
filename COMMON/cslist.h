// Doubly linked lists, links between tree nodes, the semaphore request queue that feeds every
// worker thread, and the growable byte buffer.
#pragma once

#include <windows.h>
#include <cstddef>
#include <cstdint>

struct CSTreeNode;
struct CSList;

// Every list node begins with this 16-byte header, followed by its data.
struct CSListNode {
    CSListNode* next;
    CSListNode* prev;
    int16_t dataLength;
    uint16_t spare; // 0 when the list built the node
    CSList* list;
};

struct CSList {
    CSListNode* first;
    CSListNode* last;
    int32_t count;
};

inline void* CSListData(CSListNode* node) { return node + 1; }

enum CSListFlags : int {
    CS_LIST_COPY_DATA = 8, // record is the data only; the list adds the header
    CS_LIST_OWN = 0x40,    // record (header included) becomes the node
};

constexpr size_t CS_LIST_MAX_DATA = 32767; // the data length is a signed 16-bit word
constexpr size_t CS_LIST_SORTED_ENTRY = 208; // a sorted entry: header and 192 data bytes

CSListNode* CSListAppend(CSList* list, size_t size, int flags, void* record);
CSListNode* CSListInsertSorted(CSList* list, const void* entry);
CSListNode* CSListFind(CSList* list, int length, const void* data);
void CSListRemove(CSListNode* node);
void CSListFree(CSList* list);

// ---------------------------------------------------------------------------------------------
// Links between two tree nodes; each side's node lies on its object's link chain.
struct CSLinkNode {
    CSLinkNode* next;
    CSLinkNode* prev;
    CSLinkNode* partner;
    CSTreeNode* first;
    CSTreeNode* second;
    int16_t side; // 0 on the first object's chain, 1 on the second's
    int16_t kind;
    void* user;
};

enum CSLinkKind : int16_t {
    CS_LINK_PARTNER = 1,     // channel partner, location to location
    CS_LINK_CLUSTER = 2,     // cluster member
    CS_LINK_RESOLUTION = 3,  // alias or remote definition to its target
};

CSLinkNode* CSLinkCreate(CSTreeNode* first, CSTreeNode* second, int kind, void* user);
CSLinkNode* CSLinkFind(CSTreeNode* first, int kind, CSTreeNode* second);
void CSLinkDelete(CSLinkNode* node);

// ---------------------------------------------------------------------------------------------
// The first-in first-out request queue of a worker thread.
struct SemQueueEntry {
    SemQueueEntry* older;
    SemQueueEntry* newer;
    uint32_t spare;
    struct SemQueue* queue;
    void* userBlock; // a CSGetMem block that travels with the request
    uint32_t length;
    // the data follows
};

struct SemQueue {
    SemQueueEntry* newest;
    SemQueueEntry* oldest;
    int32_t count;
    uint32_t spare;
    HANDLE semaphore;
    CRITICAL_SECTION guard; // makes every put and take indivisible
};

constexpr LONG CS_SEMQUEUE_MAX = 1000;

int CSSemQueueInit(SemQueue* queue);
// Queues a copy of the data: 0, or -1 when storage is exhausted or 1000 entries wait
// (nothing is queued then and the user block stays the caller's).
int CSSemQueuePut(SemQueue* queue, size_t length, const void* data, void* userBlock);

enum CSSemTakeResult : int {
    CS_SEMQUEUE_TAKEN = 0,
    CS_SEMQUEUE_TIMEOUT = 1, // the worker's idle tick
    CS_SEMQUEUE_FAILED = -1, // the wait failed or was abandoned: the worker ends
};
// Waits up to timeoutMs for the oldest entry and copies at most recordSize bytes of it into
// record; *userBlock takes over the entry's block and *length (when given) its data length.
int CSSemQueueTake(SemQueue* queue, DWORD timeoutMs, void* record, size_t recordSize,
                   void** userBlock, size_t* length);
// Closes the semaphore and frees every waiting entry with its user block. Returns 0.
int CSSemQueueTerm(SemQueue* queue);

// ---------------------------------------------------------------------------------------------
// A growable byte buffer written through a cursor that the caller keeps.
struct CSBuffer {
    char* data;
    size_t size;
};

constexpr size_t CS_BUFFER_STEP = 512000;

// Makes room for needed more bytes at *cursor: 1 when it (re)allocated, with *cursor at the
// same offset in the new data or null when storage is exhausted (old data kept); else 0.
int CSBufEnsure(CSBuffer* buffer, size_t needed, char** cursor);
void CSBufFree(CSBuffer* buffer);
