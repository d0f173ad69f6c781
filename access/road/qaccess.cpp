// Queue access on one connection: the open-handle cache with its least recently used
// replacement, the reply-queue open with fallbacks, the dead-letter queue and the user name of
// dynamic queue names.
#include "qaccess.h"

#include "cs.h"
#include "location.h"
#include "accesshooks.h"
#include "textutil.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

// The get option bits that must agree before a read-ahead handle is reused. QAxMatches XORs the
// two option sets and masks the result with this, so a difference in another bit does not prevent
// a hit.
constexpr JXLONG QAxReadAheadGetMask = 0x1FB7D046;
// OpenQueueRetry hands these to the cache, where they count only if the cached handle was opened
// for read ahead.
constexpr JXLONG QAxReplyGetOptions = JXGMO_NO_SYNCPOINT | JXGMO_CONVERT; // 0x4004

// A name as the cache keeps it: at most 48 characters, a leading '*' skipped when asked,
// trailing blanks and NULs cut.
void QAxCacheName(char* out, const char* name, bool skipStar) {
    // Clearing all 49 bytes terminates the name, leaves a null name empty and lets the buffer be
    // copied whole into an entry.
    memset(out, 0, OHC_NAME);
    if (!name) return;
    if (skipStar && name[0] == '*') name++;
    size_t n = strnlen(name, OHC_NAME - 1);
    // Trimming lets padded and unpadded spellings share one entry: "Q1  " and "Q1" both become
    // "Q1".
    while (n > 0 && (name[n - 1] == ' ' || name[n - 1] == '\t'))
        n--;
    memcpy(out, name, n);
}

// A name out of a 48-character field: trailing blanks, tabs, newlines and NULs cut.
void QAxFieldName(char* out, const char* field) {
    // The field need not hold a NUL, so a fixed 48 bytes are copied and the terminator is added in
    // byte 49.
    memcpy(out, field, 48);
    out[48] = '\0';
    // Working back from the end stops at the last real character, so blanks inside the name
    // survive.
    for (int i = 47; i >= 0; i--) {
        char c = out[i];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\0') break;
        out[i] = '\0';
    }
}

// Releases memory only; a handle still open must be closed first, because its number is wiped
// here. The zeroed object name marks the entry free, and the null string pointer makes a repeated
// call harmless.
void QAxFreeEntry(OpenHandleEntry* e) {
    if (e->objectString) CSFreeMem(e->objectString);
    memset(e, 0, sizeof(*e));
}

bool QAxInUse(const OpenHandleEntry& e) {
    return e.objectName[0] != '\0';
}

// Whether a cached entry serves the request (the rules (a) to (e) of a cache hit).
bool QAxMatches(const OpenHandleEntry& e, const char* qm, const char* object, bool dlq,
                JXLONG openOptions, JXLONG getOptions, const char* objectString,
                int32_t objectStringLength, int matchFlags) {
    // A read-ahead handle serves only a request that also wants read ahead and reads with the same
    // masked get options. The opposite case, a read-ahead request meeting a plain handle, fails in
    // the option tests at the end.
    if ((e.openOptions & JXOO_READ_AHEAD) &&
        (!(openOptions & JXOO_READ_AHEAD) ||
         ((e.getOptions ^ getOptions) & QAxReadAheadGetMask) != 0))
        return false;
    // Lengths are compared first so that the memcmp below stays inside both strings; with length 0
    // neither pointer is touched.
    if (e.objectStringLength != objectStringLength) return false;
    if (objectStringLength > 0 && memcmp(e.objectString, objectString, objectStringLength) != 0)
        return false;
    if (strcmp(e.qmName, qm) != 0) return false;
    // An entry opened through "#DLQ" stores the real queue name, so a "#DLQ" request recognises it
    // by its flag, while a request by the real name matches directly.
    if (strcmp(e.objectName, object) != 0 && !(dlq && e.deadLetter)) return false;
    if (matchFlags & OHC_EXACT_OPTIONS) return e.openOptions == openOptions;
    // The handle may have more options than asked for, but not fewer: one opened with JXOO_SET |
    // JXOO_INQUIRE serves a JXOO_SET request, while one opened with JXOO_SET alone does not serve
    // both.
    return (e.openOptions & openOptions) == openOptions;
}

// The entry used longest ago among those the cache may replace (the first on a tie).
OpenHandleEntry* QAxOldest(OpenHandleCache* cache) {
    OpenHandleEntry* oldest = nullptr;
    for (OpenHandleEntry& e : cache->entries) {
        // Pinned entries are passed over, so the result is null when nothing in use may be
        // replaced.
        if (!QAxInUse(e) || e.pinned) continue;
        if (!oldest || e.lastUse < oldest->lastUse ||
            (e.lastUse == oldest->lastUse && e.useOrder < oldest->useOrder))
            oldest = &e;
    }
    return oldest;
}

// Stamps a use for QAxOldest. The clock counts whole seconds, so the counter separates uses within
// one second: of two entries stamped in the same second with orders 7 and 8, the one with 7 is
// replaced first.
void QAxTouch(OpenHandleCache* cache, OpenHandleEntry* e) {
    e->lastUse = LocationClock();
    e->useOrder = ++cache->useCount;
}

// Opens a queue for setting (and, when it can, inquiring) its attributes, outside the cache.
bool QAxOpenForSet(JXHCONN hconn, JXApiTable* api, const char* qmName, const char* queue,
                   JXHOBJ* hobj, bool* canInquire) {
    *canInquire =
        OpenObjectDirect(hconn, api, JXOT_Q, qmName, queue, JXOO_SET | JXOO_INQUIRE, hobj) == 0;
    // A queue that may be set but not inquired still opens here; the result is then true with
    // canInquire false, and the caller must not inquire through the handle.
    return *canInquire || OpenObjectDirect(hconn, api, JXOT_Q, qmName, queue, JXOO_SET, hobj) == 0;
}

JXLONG QAxSetInhibitGet(JXHCONN hconn, JXApiTable* api, JXHOBJ hobj, JXLONG value) {
    JXLONG selector = JXIA_INHIBIT_GET, cc, reason;
    api->JXSET(hconn, hobj, 1, &selector, 1, &value, 0, nullptr, &cc, &reason);
    // A warning counts as success; only a failed call gives its reason.
    return cc == JXCC_FAILED ? reason : 0;
}

// Inhibits gets on a queue that another program holds, so that it loses its input; answers
// the queue's get state before (allowed when it cannot be read).
JXLONG QAxInhibitHolder(JXHCONN hconn, JXApiTable* api, const char* qmName, const char* queue) {
    // This answer stands when the open or the inquiry fails, so a later restore then allows gets.
    JXLONG previous = JXQA_GET_ALLOWED;
    JXHOBJ hobj = -1;
    bool canInquire = false;
    if (!QAxOpenForSet(hconn, api, qmName, queue, &hobj, &canInquire)) return previous;
    if (canInquire) {
        JXLONG selector = JXIA_INHIBIT_GET, value = JXQA_GET_ALLOWED, cc, reason;
        // The state has to be read before the inhibit below, otherwise the restore would put back
        // the inhibited state.
        api->JXINQ(hconn, hobj, 1, &selector, 1, &value, 0, nullptr, &cc, &reason);
        if (cc != JXCC_FAILED) previous = value;
    }
    // The result is not checked: the caller's next open of the queue shows whether the holder let
    // go.
    QAxSetInhibitGet(hconn, api, hobj, JXQA_GET_INHIBITED);
    CloseObjectDirect(hconn, api, hobj);
    return previous;
}

// Gives a queue back the get state it had before it was taken over.
void QAxRestoreInhibit(JXHCONN hconn, JXApiTable* api, const char* qmName, const char* queue,
                       JXLONG previous) {
    JXHOBJ hobj = -1;
    bool canInquire;
    // The restore is a best effort; when the queue cannot be opened for setting, its state stays
    // as it is and the caller is not told.
    if (!QAxOpenForSet(hconn, api, qmName, queue, &hobj, &canInquire)) return;
    QAxSetInhibitGet(hconn, api, hobj, previous);
    CloseObjectDirect(hconn, api, hobj);
}

// The option OpenQueueRetry drops after an options error, or 0 when none is left.
JXLONG QAxDroppable(JXLONG options) {
    // One option goes per call, in this order. With JXOO_READ_AHEAD and JXOO_SET both present, the
    // first call answers JXOO_READ_AHEAD, the next JXOO_SET, and the one after that 0, which ends
    // the retries.
    for (JXLONG bit : {JXOO_READ_AHEAD, JXOO_NO_READ_AHEAD, JXOO_SET})
        if (options & bit) return bit;
    return 0;
}

// Guards the name buffer and the flag below, which GetUserIdName fills and ResetUserIdName clears.
std::mutex QAxUserMutex;
char QAxUserName[OHC_NAME];
bool QAxUserRead = false;

} // namespace

// ---------------------------------------------------------------------------------------------
// The cache

void OpenObjectCached(JXHCONN hconn, JXApiTable* api, OpenHandleCache** slot, int matchFlags,
                      const char* qmName, const char* pattern, JXLONG openOptions,
                      JXLONG getOptions, const char* objectString, int32_t objectStringLength,
                      const char* objectName, JXHOBJ* hobj, OpenHandleEntry** entryOut,
                      char* resolvedName, JXLONG* compCode, JXLONG* reason) {
    if (!*slot) {
        auto* cache = static_cast<OpenHandleCache*>(CSGetMem(sizeof(OpenHandleCache)));
        if (!cache) {
            *compCode = JXCC_FAILED;
            *reason = JXRC_STORAGE_NOT_AVAILABLE;
            return;
        }
        // Zeroing makes each object name empty, which is what marks the entries free.
        memset(cache, 0, sizeof(*cache));
        *slot = cache;
    }
    OpenHandleCache* cache = *slot;
    // A missing string and a negative length both become "no string", so the matching below can
    // rely on the length alone.
    if (!objectString || objectStringLength < 0) objectStringLength = 0;
    char qm[OHC_NAME], object[OHC_NAME];
    QAxCacheName(qm, qmName, true);
    QAxCacheName(object, objectName, false);
    bool dlq = strcmp(object, "#DLQ") == 0;

    // Remembers the first free entry, but the scan goes on, since a match may sit further along
    // the table.
    OpenHandleEntry* free = nullptr;
    for (OpenHandleEntry& e : cache->entries) {
        if (!QAxInUse(e)) {
            if (!free) free = &e;
            continue;
        }
        if (!QAxMatches(e, qm, object, dlq, openOptions, getOptions, objectString,
                        objectStringLength, matchFlags))
            continue;
        // A hit ends here without a call to the queue manager. With OHC_REOPEN the scan instead
        // runs to the end and closes each unpinned match.
        if (!(matchFlags & OHC_REOPEN)) {
            QAxTouch(cache, &e);
            *hobj = e.hobj;
            if (entryOut) *entryOut = &e;
            if (resolvedName) memcpy(resolvedName, e.objectName, OHC_NAME);
            *compCode = JXCC_OK;
            *reason = JXRC_NONE;
            return;
        }
        if (e.pinned) continue; // a pinned handle stays; a second one is opened beside it
        // The close must come before the entry is freed, which erases the handle number.
        CloseObjectDirect(hconn, api, e.hobj);
        QAxFreeEntry(&e);
        if (!free) free = &e;
    }
    if (!free) {
        free = QAxOldest(cache);
        // Reached only when all entries are in use and pinned, so there is nothing the cache may
        // give up.
        if (!free) {
            *compCode = JXCC_FAILED;
            *reason = JXRC_HANDLE_NOT_AVAILABLE;
            return;
        }
        CloseObjectDirect(hconn, api, free->hobj);
        QAxFreeEntry(free);
    }

    char name[OHC_NAME];
    memcpy(name, object, OHC_NAME);
    if (dlq) {
        // The real name is looked up before the open, because it is needed both for the descriptor
        // and for the entry, where it takes the place of "#DLQ".
        int rc = InquireDlqName(name, hconn, api);
        if (rc) {
            *compCode = JXCC_FAILED;
            *reason = rc;
            return;
        }
    }
    JXOD od = JXOD_DEFAULT;
    od.ObjectType = JXOT_Q;
    // Every object opened here is a queue: the string it is opened with selects among its
    // messages (a queue has no object string of its own).
    if (objectStringLength > 0) {
        // The version is raised only together with a selection string; other opens keep the
        // default descriptor version.
        od.Version = JXOD_VERSION_4;
        od.SelectionString.VSPtr = const_cast<char*>(objectString);
        od.SelectionString.VSLength = objectStringLength;
    }
    PadObjectField(od.ObjectName, name);
    PadObjectField(od.ObjectQMgrName, qm);
    char dynamic[OHC_NAME];
    // Filled for every open, as a null or empty pattern gives the default name.
    BuildDynamicQueueName(dynamic, pattern);
    PadObjectField(od.DynamicQName, dynamic);

    JXLONG options = openOptions, cc, rc;
    JXHOBJ handle = -1;
    for (;;) {
        // At most three opens happen here: as asked, then without JXOO_READ_AHEAD, then without
        // JXOO_NO_READ_AHEAD. Any reason other than an options error leaves the loop at once.
        api->JXOPEN(hconn, &od, options, &handle, &cc, &rc);
        if (rc != JXRC_OPTIONS_ERROR) break;
        if (options & JXOO_READ_AHEAD)
            options &= ~JXOO_READ_AHEAD;
        else if (options & JXOO_NO_READ_AHEAD)
            options &= ~JXOO_NO_READ_AHEAD;
        else
            break;
    }
    if (cc == JXCC_FAILED) {
        *compCode = cc;
        *reason = rc;
        return;
    }

    // A warning still gives a usable handle, which the cache keeps.
    char* copy = nullptr;
    // The entry needs its own copy, since later lookups compare against it after the caller's
    // buffer may be gone.
    if (objectStringLength > 0) {
        copy = static_cast<char*>(CSGetMem(static_cast<size_t>(objectStringLength) + 1));
        if (!copy) {
            // Without an entry to hold it the new handle would be lost, so it is closed before the
            // failure is reported.
            CloseObjectDirect(hconn, api, handle);
            *compCode = JXCC_FAILED;
            *reason = JXRC_STORAGE_NOT_AVAILABLE;
            return;
        }
        memcpy(copy, objectString, objectStringLength);
        copy[objectStringLength] = '\0';
    }
    QAxFreeEntry(free);
    memcpy(free->qmName, qm, OHC_NAME);
    memcpy(free->objectName, name, OHC_NAME);
    free->objectString = copy;
    free->objectStringLength = objectStringLength;
    // Stores the options left after the retries, not those requested, so that later matches judge
    // what the handle can really do.
    free->openOptions = options;
    free->getOptions = getOptions;
    free->hobj = handle;
    free->deadLetter = dlq ? 1 : 0;
    QAxTouch(cache, free);
    *hobj = handle;
    if (entryOut) *entryOut = free;
    // JXOPEN writes the opened name back into the descriptor, for example that of a dynamic queue
    // created from a model queue.
    if (resolvedName) QAxFieldName(resolvedName, od.ObjectName);
    *compCode = cc;
    *reason = rc;
}

// Names are normalised as in the open, and options and selection strings are ignored, so several
// handles of one queue can go in one call. Entries opened through "#DLQ" are found under the real
// queue name.
void CloseObjectCached(OpenHandleCache** slot, JXHCONN hconn, JXApiTable* api, const char* qmName,
                       const char* objectName, JXLONG* compCode, JXLONG* reason) {
    *compCode = JXCC_OK;
    *reason = JXRC_NONE;
    if (!*slot) return;
    char qm[OHC_NAME], object[OHC_NAME];
    QAxCacheName(qm, qmName, true);
    QAxCacheName(object, objectName, false);
    for (OpenHandleEntry& e : (*slot)->entries) {
        if (!QAxInUse(e) || e.pinned) continue;
        if (strcmp(e.qmName, qm) != 0 || strcmp(e.objectName, object) != 0) continue;
        CloseObjectDirect(hconn, api, e.hobj);
        QAxFreeEntry(&e);
    }
}

// Finds the entry by handle number alone and stops at the first one. Unlike CloseObjectCached it
// also closes a pinned handle, so this is the way to give up a reply queue deliberately.
void CloseCachedHandle(OpenHandleCache** slot, JXHOBJ hobj, JXHCONN hconn, JXApiTable* api,
                       JXLONG* compCode, JXLONG* reason) {
    *compCode = JXCC_OK;
    *reason = JXRC_NONE;
    if (!*slot) return;
    for (OpenHandleEntry& e : (*slot)->entries) {
        if (QAxInUse(e) && e.hobj == hobj) {
            CloseObjectDirect(hconn, api, e.hobj);
            QAxFreeEntry(&e);
            return;
        }
    }
}

// The handle must already be in the cache. The pin has no counterpart that lifts it; it ends when
// the entry is freed.
int PinCachedHandle(OpenHandleCache* cache, JXHOBJ hobj) {
    if (!cache) return 1;
    for (OpenHandleEntry& e : cache->entries) {
        if (QAxInUse(e) && e.hobj == hobj) {
            e.pinned = 1;
            return 0;
        }
    }
    return 1;
}

// Clears pinned entries too and leaves the table itself in place, ready for new opens.
void ForgetCachedHandles(OpenHandleCache* cache) {
    if (!cache) return;
    for (OpenHandleEntry& e : cache->entries)
        QAxFreeEntry(&e);
}

// Clearing the slot matters because the next OpenObjectCached takes a null slot as the sign to
// allocate a new table.
void FreeOpenHandleCache(OpenHandleCache** slot) {
    if (!*slot) return;
    ForgetCachedHandles(*slot);
    CSFreeMem(*slot);
    *slot = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Opening reply queues

int OpenQueueRetry(JXHOBJ* hobj, JXHCONN hconn, JXApiTable* api, OpenHandleCache** slot,
                   const char* qmName, const char* queueName, const char* pattern,
                   char* resolvedName, JXLONG openOptions) {
    JXLONG options = openOptions;
    // The preference swaps the option before the first open, so neither the lookup nor the open
    // asks for read ahead.
    if ((AppOptions.po3 & PO3_NO_READ_AHEAD) && (options & JXOO_READ_AHEAD))
        options = (options & ~JXOO_READ_AHEAD) | JXOO_NO_READ_AHEAD;
    bool tookOver = false;
    JXLONG previousInhibit = JXQA_GET_ALLOWED;
    JXHOBJ handle = -1;
    JXLONG cc, reason;
    // Each failed pass drops an option, uses the single take-over or returns, so the loop ends.
    // JXOO_SET can come back once, through the take-over, and may then be dropped again.
    for (;;) {
        OpenObjectCached(hconn, api, slot, 0, qmName, pattern, options, QAxReplyGetOptions, nullptr,
                         0, queueName, &handle, nullptr, resolvedName, &cc, &reason);
        if (cc != JXCC_FAILED) break;
        JXLONG drop = reason == JXRC_OPTIONS_ERROR ? QAxDroppable(options) : 0;
        if (drop) {
            options &= ~drop;
            continue;
        }
        // A take-over needs an in-use error, happens once per call and is ruled out by the
        // preference bit.
        bool takeOver =
            reason == JXRC_OBJECT_IN_USE && !tookOver && !(AppOptions.po & PO_NO_JXSET_REPLY_QUEUE);
        if (!takeOver) {
            // If the open still fails after a take-over, the queue must not stay inhibited for its
            // other users.
            if (tookOver) QAxRestoreInhibit(hconn, api, qmName, queueName, previousInhibit);
            return reason;
        }
        previousInhibit = QAxInhibitHolder(hconn, api, qmName, queueName);
        tookOver = true;
        // Gives the holder half a second to see its gets fail and close the queue before the next
        // open.
        Sleep(500);
        // With this option the handle about to be opened can itself lift the inhibit below.
        options |= JXOO_SET;
    }
    *hobj = handle;
    bool input = (options & (JXOO_INPUT_AS_Q_DEF | JXOO_INPUT_SHARED | JXOO_INPUT_EXCLUSIVE)) != 0;
    // Gets are allowed again, or, after a take-over, the queue has its earlier state back.
    JXLONG state = tookOver ? previousInhibit : JXQA_GET_ALLOWED;
    // The state is set through the new handle when it was opened for both input and setting. The
    // result is that of the set, and the handle has already been stored in hobj.
    if ((options & JXOO_SET) && input) return QAxSetInhibitGet(hconn, api, handle, state);
    // Without JXOO_SET or an input option on the handle, the earlier state goes back through a
    // separate open.
    if (tookOver) QAxRestoreInhibit(hconn, api, qmName, queueName, previousInhibit);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Opening outside the cache

void PadObjectField(char* field, const char* name, bool skipStar) {
    if (name && skipStar && name[0] == '*') name++;
    // Counts at most 48 characters, so a longer name is cut and the field never overruns.
    size_t n = name ? strnlen(name, 48) : 0;
    if (n) memcpy(field, name, n);
    // The field carries no terminator: "Q1" gives two characters and 46 blanks.
    memset(field + n, ' ', 48 - n);
}

int OpenObjectDirect(JXHCONN hconn, JXApiTable* api, JXLONG objectType, const char* qmName,
                     const char* name, JXLONG options, JXHOBJ* hobj) {
    JXOD od = JXOD_DEFAULT;
    od.ObjectType = objectType;
    // For the queue manager itself the object name stays blank; qmName alone says which one is
    // meant.
    PadObjectField(od.ObjectName, objectType == JXOT_Q_MGR ? nullptr : name);
    PadObjectField(od.ObjectQMgrName, qmName, true);
    JXLONG cc, reason;
    api->JXOPEN(hconn, &od, options, hobj, &cc, &reason);
    return cc == JXCC_FAILED ? reason : 0;
}

// The call works on a copy of the handle, so the caller's variable keeps its old number and must
// not be used again. Completion code and reason are dropped.
void CloseObjectDirect(JXHCONN hconn, JXApiTable* api, JXHOBJ hobj) {
    JXLONG cc, reason;
    api->JXCLOSE(hconn, &hobj, 0, &cc, &reason);
}

// ---------------------------------------------------------------------------------------------
// Dead-letter queue and puts

int InquireDlqName(char* name, JXHCONN hconn, JXApiTable* api) {
    JXHOBJ hobj = -1;
    // The null name becomes blanks, which address the queue manager of this connection.
    int rc = OpenObjectDirect(hconn, api, JXOT_Q_MGR, nullptr, nullptr, JXOO_INQUIRE, &hobj);
    if (rc) return rc;
    JXLONG cc, reason;
    JXLONG selector = JXCA_DEAD_LETTER_Q_NAME;
    char value[48];
    // Blanks beforehand make an unfilled answer read as "no name" below.
    memset(value, ' ', sizeof(value));
    api->JXINQ(hconn, hobj, 1, &selector, 0, nullptr, sizeof(value), value, &cc, &reason);
    // Closed before the result is examined, so that the failing path releases the handle as well.
    CloseObjectDirect(hconn, api, hobj);
    if (cc == JXCC_FAILED) return reason;
    size_t n = 0;
    // The value is blank-padded and may fill all 48 bytes without a NUL, so both the length and
    // the first blank end the scan.
    while (n < sizeof(value) && value[n] != ' ' && value[n] != '\0')
        n++;
    if (n == 0) return JXRC_UNKNOWN_OBJECT_NAME;
    memcpy(name, value, n);
    name[n] = '\0';
    return 0;
}

// Works in a pair with PutToDeadLetterQueue, which calls back here with the fallback off; a
// failing dead-letter put therefore cannot start another one.
int PutMessage(JXHCONN hconn, JXApiTable* api, OpenHandleCache** slot, int deadLetterFallback,
               const char* queueName, JXMD* md, const void* data, int32_t length, int syncpoint,
               JXLONG* compCode) {
    JXLONG cc = JXCC_OK, reason = JXRC_NONE;
    JXHOBJ hobj = -1;
    // No exact match is asked for, so any cached handle of the queue that includes JXOO_OUTPUT is
    // reused, and repeated puts need no new open.
    OpenObjectCached(hconn, api, slot, 0, nullptr, nullptr, JXOO_OUTPUT, 0, nullptr, 0, queueName,
                     &hobj, nullptr, nullptr, &cc, &reason);
    if (cc != JXCC_FAILED) {
        JXPMO pmo = JXPMO_DEFAULT;
        pmo.Options = syncpoint ? JXPMO_SYNCPOINT : JXPMO_NO_SYNCPOINT;
        // A failed put leaves the caller's descriptor as it was.
        JXMD put = *md;
        api->JXPUT(hconn, hobj, &put, &pmo, length, data, &cc, &reason);
        if (cc != JXCC_FAILED) {
            *md = put;
            if (compCode) *compCode = JXCC_OK;
            return 0;
        }
    }
    if (!deadLetterFallback) {
        if (compCode) *compCode = JXCC_FAILED;
        return reason;
    }
    // The reason passed on is that of the open or of the put, whichever failed, and ends up in the
    // dead-letter header.
    int dlq = PutToDeadLetterQueue(hconn, api, slot, nullptr, queueName, md, data, length, reason,
                                   syncpoint);
    // Not delivered either way: a warning with the original reason when the dead-letter queue
    // took it, else the dead-letter put's failure.
    if (compCode) *compCode = dlq ? JXCC_FAILED : JXCC_WARNING;
    return dlq ? dlq : reason;
}

// The message's own encoding, character set and format move into the header, because the
// descriptor will describe the header instead; a reader needs them to interpret the data behind
// it.
void BuildDeadLetterHeader(JXDLH* header, const char* destQmName, const char* destQueue,
                           const JXMD* md, JXLONG reason) {
    *header = JXDLH_DEFAULT;
    header->Reason = reason;
    PadObjectField(header->DestQName, destQueue);
    PadObjectField(header->DestQMgrName, destQmName);
    header->Encoding = md->Encoding;
    header->CodedCharSetId = md->CodedCharSetId;
    memcpy(header->Format, md->Format, sizeof(header->Format));
    header->PutApplType = JXAT_WINDOWS;
    // The name field is blank-padded without a terminator, so it is filled with blanks before the
    // eight characters go in.
    memset(header->PutApplName, ' ', sizeof(header->PutApplName));
    memcpy(header->PutApplName, "KELVARIN", 8);
    UtilCurrentPutDateTime(header->PutTime, header->PutDate);
}

int PutToDeadLetterQueue(JXHCONN hconn, JXApiTable* api, OpenHandleCache** slot,
                         const char* destQmName, const char* destQueue, const JXMD* md,
                         const void* data, int32_t length, JXLONG reason, int syncpoint) {
    // Keeps the sum of header and data within int32_t, the type of the length handed to
    // PutMessage.
    if (length < 0 || length > INT32_MAX - JXDLH_LENGTH_1) return JXRC_DATA_LENGTH_ERROR;
    auto* block = static_cast<char*>(CSGetMem(static_cast<size_t>(length) + JXDLH_LENGTH_1));
    if (!block) return JXRC_STORAGE_NOT_AVAILABLE;
    JXDLH header;
    BuildDeadLetterHeader(&header, destQmName, destQueue, md, reason);
    memcpy(block, &header, JXDLH_LENGTH_1);
    // Skipped for an empty message, whose data pointer may be null.
    if (length) memcpy(block + JXDLH_LENGTH_1, data, static_cast<size_t>(length));
    JXMD dead = *md;
    // From here the copied descriptor describes the header at the front of the block; its other
    // fields stay those of the original message.
    memcpy(dead.Format, JXFMT_DEAD_LETTER_HEADER, sizeof(dead.Format));
    dead.Encoding = JXENC_NATIVE;
    dead.CodedCharSetId = JXCCSI_Q_MGR;
    int rc =
        PutMessage(hconn, api, slot, 0, "#DLQ", &dead, block, length + JXDLH_LENGTH_1, syncpoint);
    // The block is released whether or not the put succeeded, as it was built only for this call.
    CSFreeMem(block);
    return rc;
}

// ---------------------------------------------------------------------------------------------
// User name and dynamic queue names

const char* GetUserIdName() {
    // The lock covers the check and the read, so that only one thread fills the buffer. The
    // pointer returned leads to static storage and must not be freed.
    std::lock_guard<std::mutex> hold(QAxUserMutex);
    if (!QAxUserRead) {
        char buffer[256];
        DWORD size = sizeof(buffer);
        // A failed read leaves an empty name that still counts as read, so it is not tried again
        // until ResetUserIdName.
        if (!GetUserNameA(buffer, &size)) buffer[0] = '\0';
        snprintf(QAxUserName, sizeof(QAxUserName), "%s", buffer);
        if (AppOptions.po & PO_UPPER_MODEL_USERID) CharUpperA(QAxUserName);
        QAxUserRead = true;
    }
    return QAxUserName;
}

void ResetUserIdName() {
    std::lock_guard<std::mutex> hold(QAxUserMutex);
    // Only the flag is cleared; the old text stays in the buffer until the next GetUserIdName
    // overwrites it.
    QAxUserRead = false;
}

void BuildDynamicQueueName(char* name, const char* pattern) {
    const char* user = GetUserIdName();
    size_t n = 0;
    if (!pattern || !pattern[0]) {
        // The user part is cut so that the name keeps its closing ".*" and stays a pattern.
        int room = 48 - static_cast<int>(strlen("TARVO.") + strlen(".*"));
        n = static_cast<size_t>(snprintf(name, OHC_NAME, "TARVO.%.*s.*", room, user));
    } else {
        // With the user name "user1", the pattern "A%u%%" gives "Auser1%": the A is copied, %u
        // inserts the name and %% leaves one percent sign. A single '%' at the very end adds
        // nothing.
        for (const char* p = pattern; *p && n < 48; p++) {
            if (*p != '%') {
                name[n++] = *p;
            } else if (p[1] == 'u') {
                for (const char* u = user; *u && n < 48; u++)
                    name[n++] = *u;
                p++;
            } else if (p[1]) {
                // Steps over the '%' and copies the character after it, so that character is not
                // examined as the start of another escape.
                name[n++] = *++p;
            }
        }
        // Both loops stop at 48, so the terminator always fits in the 49 bytes.
        name[n] = '\0';
    }
    // Runs over the finished name, so blanks from the user name are replaced as well as those from
    // the pattern.
    for (size_t i = 0; name[i]; i++)
        if (name[i] == ' ') name[i] = '_';
}
