// Lists, links, semaphore request queues and growable buffers.
#include "cslist.h"
#include "csmem.h"
#include "cstrace.h"
#include "cstree.h"

#include <cstdlib>
#include <cstring>

// Checked only in 32-bit builds; with wider pointers the first operand is already true.
static_assert(sizeof(void*) != 4 || sizeof(CSListNode) == 16, "list node header is 16 bytes");
static_assert(sizeof(void*) != 4 || sizeof(SemQueueEntry) == 24, "queue entry header is 24 bytes");

namespace {

void CSxListLink(CSList* list, CSListNode* node) {
    node->next = nullptr;
    node->prev = list->last;
    node->list = list;
    if (list->last)
        list->last->next = node;
    else
        list->first = node;
    list->last = node;
    list->count++;
}

} // namespace

// Adds a node at the end in one of three ways. With CS_LIST_COPY_DATA size counts the data alone;
// otherwise it includes the header, and record is either copied or, with CS_LIST_OWN, linked
// itself. An owned record must be a CSGetMem block, because removal frees it with CSFreeMem; when
// null is returned it still belongs to the caller.
CSListNode* CSListAppend(CSList* list, size_t size, int flags, void* record) {
    CSListNode* node;
    size_t dataLength;
    if (flags & CS_LIST_COPY_DATA) {
        if (size > CS_LIST_MAX_DATA) return nullptr;
        node = static_cast<CSListNode*>(CSGetMem(sizeof(CSListNode) + size));
        if (!node) return nullptr;
        if (size) memcpy(CSListData(node), record, size);
        dataLength = size;
    } else {
        // The lower bound is tested first, since the unsigned subtraction would wrap for a size
        // below the header's. A size equal to the header is accepted and gives a node with no
        // data.
        if (size < sizeof(CSListNode) || size - sizeof(CSListNode) > CS_LIST_MAX_DATA)
            return nullptr;
        if (flags & CS_LIST_OWN) {
            node = static_cast<CSListNode*>(record);
        } else {
            node = static_cast<CSListNode*>(CSGetMem(size));
            if (!node) return nullptr;
            memcpy(node, record, size);
        }
        dataLength = size - sizeof(CSListNode);
    }
    node->dataLength = static_cast<int16_t>(dataLength);
    node->spare = 0;
    CSxListLink(list, node);
    return node;
}

// Copies a fixed-size entry, so entry must have CS_LIST_SORTED_ENTRY readable bytes; the links in
// its header are overwritten. The key is the first 8 data bytes, compared as unsigned bytes. The
// order holds only if every other node was inserted in this way too.
CSListNode* CSListInsertSorted(CSList* list, const void* entry) {
    auto* node = static_cast<CSListNode*>(CSGetMem(CS_LIST_SORTED_ENTRY));
    if (!node) return nullptr;
    memcpy(node, entry, CS_LIST_SORTED_ENTRY);
    node->dataLength = static_cast<int16_t>(CS_LIST_SORTED_ENTRY - sizeof(CSListNode));
    node->spare = 0;
    node->list = list;
    const void* key = CSListData(node);
    CSListNode* after = nullptr;
    // Stops at the first node whose key is not lower, so a new entry goes in front of those with
    // an equal key: with keys 10, 20, 20 a new 20 lands right after the 10.
    for (CSListNode* n = list->first; n && memcmp(key, CSListData(n), 8) > 0; n = n->next)
        after = n;
    node->prev = after;
    node->next = after ? after->next : list->first;
    if (node->next)
        node->next->prev = node;
    else
        list->last = node;
    if (after)
        after->next = node;
    else
        list->first = node;
    list->count++;
    return node;
}

// Returns the first match from the front. The lengths must be equal, so a prefix does not match,
// and the test before memcmp keeps the comparison inside the node's data.
CSListNode* CSListFind(CSList* list, int length, const void* data) {
    for (CSListNode* n = list->first; n; n = n->next)
        if (n->dataLength == length && memcmp(CSListData(n), data, length) == 0) return n;
    return nullptr;
}

// Finds the list through the node itself, so the node must still be linked. It is freed here; a
// caller walking the list has to fetch next beforehand.
void CSListRemove(CSListNode* node) {
    CSList* list = node->list;
    if (node->prev)
        node->prev->next = node->next;
    else
        list->first = node->next;
    if (node->next)
        node->next->prev = node->prev;
    else
        list->last = node->prev;
    list->count--;
    CSFreeMem(node);
}

void CSListFree(CSList* list) {
    for (CSListNode* n = list->first; n;) {
        // Read before the node is freed, since its links are gone afterwards.
        CSListNode* next = n->next;
        CSFreeMem(n);
        n = next;
    }
    list->first = list->last = nullptr;
    list->count = 0;
}

// ---------------------------------------------------------------------------------------------
// Links

CSLinkNode* CSLinkCreate(CSTreeNode* first, CSTreeNode* second, int kind, void* user) {
    // Both halves are allocated before either chain is touched, so running out of storage leaves
    // the two objects unchanged. They come from malloc, which is why CSLinkDelete releases them
    // with free and not CSFreeMem.
    auto* a = static_cast<CSLinkNode*>(malloc(sizeof(CSLinkNode)));
    auto* b = static_cast<CSLinkNode*>(malloc(sizeof(CSLinkNode)));
    if (!a || !b) {
        free(a);
        free(b);
        return nullptr;
    }
    *a = {first->links, nullptr, b, first, second, 0, static_cast<int16_t>(kind), user};
    if (first->links) first->links->prev = a;
    first->links = a;
    *b = {second->links, nullptr, a, first, second, 1, static_cast<int16_t>(kind), user};
    if (second->links) second->links->prev = b;
    second->links = b;
    return a;
}

// The chain of first also holds links in which it is the second object, hence the comparison of
// both ends. Direction matters: a link created from X to Y is not found by asking from Y to X.
CSLinkNode* CSLinkFind(CSTreeNode* first, int kind, CSTreeNode* second) {
    for (CSLinkNode* n = first->links; n; n = n->next)
        if (n->kind == kind && n->first == first && n->second == second) return n;
    return nullptr;
}

// Accepts either half of a link and removes both, so a pointer to the partner is invalid
// afterwards as well.
void CSLinkDelete(CSLinkNode* node) {
    CSLinkNode* pair[2] = {node, node->partner};
    for (CSLinkNode* n : pair) {
        if (n->prev) n->prev->next = n->next;
        if (n->next) n->next->prev = n->prev;
        // The chain's head is held by the object, not by a list, and side tells which of the two
        // objects that is.
        CSTreeNode* holder = n->side == 0 ? n->first : n->second;
        if (holder->links == n) holder->links = n->next;
    }
    free(pair[0]);
    free(pair[1]);
}

// ---------------------------------------------------------------------------------------------
// Semaphore request queues

int CSSemQueueInit(SemQueue* queue) {
    queue->newest = queue->oldest = nullptr;
    queue->count = 0;
    queue->spare = 0;
    // Starts at 0 because no entry waits yet; from then on each queued entry is matched by one
    // release.
    queue->semaphore = CreateSemaphoreA(nullptr, 0, CS_SEMQUEUE_MAX, nullptr);
    if (!queue->semaphore) return static_cast<int>(GetLastError());
    // Reached only once the semaphore exists. CSSemQueueTerm enters this guard, so call it only
    // for a queue whose initialisation returned 0.
    InitializeCriticalSection(&queue->guard);
    return 0;
}

int CSSemQueuePut(SemQueue* queue, size_t length, const void* data, void* userBlock) {
    // Keeps both the length field and the allocation size from wrapping.
    if (length > UINT32_MAX - sizeof(SemQueueEntry)) return -1;
    auto* entry = static_cast<SemQueueEntry*>(CSGetMem(sizeof(SemQueueEntry) + length));
    if (!entry) return -1;
    entry->spare = 0;
    entry->queue = queue;
    entry->userBlock = userBlock;
    entry->length = static_cast<uint32_t>(length);
    if (length) memcpy(entry + 1, data, length);
    EnterCriticalSection(&queue->guard);
    // The semaphore counts at most 1000 waiting entries; a release past that would leave an
    // entry that no wait ever takes, so a full queue refuses the request instead.
    bool full = queue->count >= CS_SEMQUEUE_MAX;
    if (!full) {
        entry->older = queue->newest;
        entry->newer = nullptr;
        if (queue->newest)
            queue->newest->newer = entry;
        else
            queue->oldest = entry;
        queue->newest = entry;
        queue->count++;
    }
    LeaveCriticalSection(&queue->guard);
    if (full) {
        CSFreeMem(entry);
        return -1;
    }
    // Signalled outside the lock: the taker it wakes finds the lock free instead of waiting
    // for this thread to leave it.
    if (ReleaseSemaphore(queue->semaphore, 1, nullptr)) return 0;
    // The semaphore cannot be full (the entries stay below its maximum), so its handle is
    // bad and no wait takes anything: the entry is taken back if it is still queued.
    EnterCriticalSection(&queue->guard);
    // The entry is searched for by address only: a taker may have removed and freed it meanwhile,
    // so its fields must not be read until it is found in the queue.
    bool queued = false;
    for (SemQueueEntry* e = queue->newest; e && !queued; e = e->older)
        queued = e == entry;
    if (queued) {
        if (entry->newer)
            entry->newer->older = entry->older;
        else
            queue->newest = entry->older;
        if (entry->older)
            entry->older->newer = entry->newer;
        else
            queue->oldest = entry->newer;
        queue->count--;
    }
    LeaveCriticalSection(&queue->guard);
    if (!queued) return 0; // a taker had it already
    CSFreeMem(entry);
    return -1;
}

// One successful wait stands for one entry, which is unlinked under the guard and copied after it
// is released, because no other thread can reach it by then.
int CSSemQueueTake(SemQueue* queue, DWORD timeoutMs, void* record, size_t recordSize,
                   void** userBlock, size_t* length) {
    DWORD wait = WaitForSingleObject(queue->semaphore, timeoutMs);
    if (wait == WAIT_TIMEOUT) return CS_SEMQUEUE_TIMEOUT;
    if (wait != WAIT_OBJECT_0) return CS_SEMQUEUE_FAILED;
    EnterCriticalSection(&queue->guard);
    SemQueueEntry* entry = queue->oldest;
    if (entry) {
        queue->oldest = entry->newer;
        if (queue->oldest)
            queue->oldest->older = nullptr;
        else
            queue->newest = nullptr;
        queue->count--;
    }
    LeaveCriticalSection(&queue->guard);
    if (!entry) return CS_SEMQUEUE_FAILED; // a signal without an entry: the queue is broken
    // A short record truncates the data without an error: an entry of 300 bytes taken into 200
    // copies 200, while *length reports 300, so the caller can tell.
    size_t copy = entry->length < recordSize ? entry->length : recordSize;
    if (copy) memcpy(record, entry + 1, copy);
    // A caller that passes no userBlock gives up the block, which is then freed here; otherwise
    // the caller must free it, and gets null if the request carried none.
    if (userBlock)
        *userBlock = entry->userBlock;
    else if (entry->userBlock)
        CSFreeMem(entry->userBlock);
    if (length) *length = entry->length;
    CSFreeMem(entry);
    return CS_SEMQUEUE_TAKEN;
}

// No thread may still be using the queue, since the guard itself is deleted at the end.
int CSSemQueueTerm(SemQueue* queue) {
    if (queue->semaphore) CloseHandle(queue->semaphore);
    queue->semaphore = nullptr;
    EnterCriticalSection(&queue->guard);
    for (SemQueueEntry* e = queue->oldest; e;) {
        SemQueueEntry* newer = e->newer;
        if (e->userBlock) CSFreeMem(e->userBlock);
        CSFreeMem(e);
        e = newer;
    }
    queue->newest = queue->oldest = nullptr;
    queue->count = 0;
    LeaveCriticalSection(&queue->guard);
    DeleteCriticalSection(&queue->guard);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Growable buffers

int CSBufEnsure(CSBuffer* buffer, size_t needed, char** cursor) {
    // An empty buffer ignores the incoming cursor and gets exactly the needed bytes, without extra
    // room.
    if (!buffer->data) {
        buffer->data = static_cast<char*>(CSGetMem(needed));
        *cursor = buffer->data;
        buffer->size = buffer->data ? needed : 0;
        return 1;
    }
    size_t used = static_cast<size_t>(*cursor - buffer->data);
    if (*cursor < buffer->data || used > buffer->size) {
        // A cursor outside the buffer: record it and treat the buffer as full, never copying
        // more than the old block holds.
        CSTRAP(0);
        used = buffer->size;
    }
    // An exact fit also grows: with size 100 and 60 used, 39 more bytes fit, while 40 reallocate
    // to 200.
    if (needed < buffer->size - used) return 0; // never used + needed, which can wrap
    size_t size = buffer->size;
    // Doubles small buffers, adds CS_BUFFER_STEP to large ones, and adds needed when that is more:
    // size 100 with 500 needed becomes 600, and 2000000 with little needed becomes 2512000.
    size_t grow = size;
    if (grow > CS_BUFFER_STEP) grow = CS_BUFFER_STEP;
    if (grow < needed) grow = needed;
    if (size > SIZE_MAX - grow) {
        *cursor = nullptr;
        return 1;
    }
    auto* data = static_cast<char*>(CSGetMem(size + grow));
    if (!data) {
        *cursor = nullptr;
        return 1;
    }
    // Only the bytes before the cursor move. Any other pointer into the old block is invalid after
    // this, so callers should keep offsets.
    memcpy(data, buffer->data, used);
    CSFreeMem(buffer->data);
    buffer->data = data;
    buffer->size = size + grow;
    *cursor = data + used;
    return 1;
}

// The cleared buffer can be used again: null data makes the next CSBufEnsure allocate afresh.
// Cursors the caller kept are invalid.
void CSBufFree(CSBuffer* buffer) {
    if (buffer->data) CSFreeMem(buffer->data);
    buffer->data = nullptr;
    buffer->size = 0;
}
