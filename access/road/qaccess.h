// Queue access on one connection: the cache of open object handles, the open with fallbacks
// used for reply queues, the dead-letter queue and its header, single puts, the user name of
// dynamic queue names and the "Choose Queue Manager" dialog.
#pragma once

#include <windows.h>
#include <cstdint>

#include "jxapi.h"

constexpr int OHC_ENTRIES = 20;
constexpr size_t OHC_NAME = 49; // a 48-character name and its terminator

// One cached open handle. An empty object name marks the entry free.
struct OpenHandleEntry {
    char qmName[OHC_NAME];     // of the open, without a leading '*'
    char objectName[OHC_NAME]; // for "#DLQ" the dead-letter queue's actual name
    char* objectString;        // a private NUL-terminated copy (CSGetMem), or null
    int32_t objectStringLength;
    JXLONG openOptions; // the options the handle was actually opened with
    JXLONG getOptions;  // what a read-ahead handle is read with
    JXHOBJ hobj;
    int32_t deadLetter; // 1 when opened through "#DLQ"
    int32_t lastUse;    // seconds since 1970, set at every open and reuse
    uint32_t useOrder;  // the cache's use count at the last use: orders uses within a second
    int32_t pinned;     // never replaced or closed by the cache (a location's reply queue)
};

// The open handles of one connection; used only by the thread that owns the connection.
struct OpenHandleCache {
    OpenHandleEntry entries[OHC_ENTRIES];
    uint32_t useCount;
};

// Match flags of OpenObjectCached.
enum OpenMatchFlags : int {
    OHC_EXACT_OPTIONS = 0x1, // the cached handle's options must equal the requested ones
    OHC_REOPEN = 0x2,        // close any matching cached handle and open afresh
};

// Returns an open handle for the object, from the cache or by a new JXOPEN through api (the
// connection's table, ServerApi or ClientApi). The slot receives a new table on first use.
// qmName, objectName and pattern may be null (48 blanks; the default pattern). getOptions
// matter only for read-ahead handles. objectString (objectStringLength bytes) is the message
// selection string of the queue's open, or null; handles opened with different strings are
// different entries. resolvedName (49 bytes, optional) receives the descriptor's object name
// after the open, trailing blanks, tabs, newlines and NULs cut. Completion code 2 leaves the
// outputs untouched and the cache as it was (apart from handles closed by OHC_REOPEN).
void OpenObjectCached(JXHCONN hconn, JXApiTable* api, OpenHandleCache** slot, int matchFlags,
                      const char* qmName, const char* pattern, JXLONG openOptions,
                      JXLONG getOptions, const char* objectString, int32_t objectStringLength,
                      const char* objectName, JXHOBJ* hobj, OpenHandleEntry** entry,
                      char* resolvedName, JXLONG* compCode, JXLONG* reason);

// Closes every cached handle of the queue manager and object name (pinned ones stay) and
// frees their entries. Always completion code 0, reason 0.
void CloseObjectCached(OpenHandleCache** slot, JXHCONN hconn, JXApiTable* api, const char* qmName,
                       const char* objectName, JXLONG* compCode, JXLONG* reason);

// Closes the cached entry that holds this handle (pinned or not) and frees it. Completion
// code 0, reason 0, also when no entry holds it.
void CloseCachedHandle(OpenHandleCache** slot, JXHOBJ hobj, JXHCONN hconn, JXApiTable* api,
                       JXLONG* compCode, JXLONG* reason);

// Marks the entry holding this handle as never to be replaced or closed by the cache; the
// reply queue's handle, whose loss would delete a temporary reply queue with its replies.
// Returns 0, or 1 when no entry holds it.
int PinCachedHandle(OpenHandleCache* cache, JXHOBJ hobj);

// Frees every entry without closing its handle (the connection has gone and took its handles
// with it).
void ForgetCachedHandles(OpenHandleCache* cache);
// Frees a cache with its entries' copies and clears the slot; its handles are not closed.
void FreeOpenHandleCache(OpenHandleCache** slot);

// Opens a queue through the cache with the fallbacks for reply queues: options the queue
// manager rejects are dropped one by one, and, with the preference "Use JXSET to free reply
// queue", a queue another program holds for exclusive input is taken over once by inhibiting
// gets for a moment (the queue's earlier get state is restored). Returns 0 or the reason.
int OpenQueueRetry(JXHOBJ* hobj, JXHCONN hconn, JXApiTable* api, OpenHandleCache** slot,
                   const char* qmName, const char* queueName, const char* pattern,
                   char* resolvedName, JXLONG openOptions);

// The queue manager's dead-letter queue name (49 bytes): 0, or the reason (2085 when the
// queue manager has none).
int InquireDlqName(char* name, JXHCONN hconn, JXApiTable* api);

// Puts one message to the queue on the connection's own queue manager through the cache.
// Returns 0 when it was delivered. When the open or put fails and deadLetterFallback is set,
// the message goes to the dead-letter queue: then the result is the original reason with
// completion code 1 when that put succeeded, else the dead-letter put's reason with code 2.
// compCode may be null. The descriptor receives what a successful put fills in.
int PutMessage(JXHCONN hconn, JXApiTable* api, OpenHandleCache** slot, int deadLetterFallback,
               const char* queueName, JXMD* md, const void* data, int32_t length, int syncpoint,
               JXLONG* compCode = nullptr);

// Puts the message with a dead-letter header (reason, destination, the descriptor's format,
// encoding and character set) to the queue manager's dead-letter queue; the caller's
// descriptor is left as it was. Returns 0 or the put's reason.
int PutToDeadLetterQueue(JXHCONN hconn, JXApiTable* api, OpenHandleCache** slot,
                         const char* destQmName, const char* destQueue, const JXMD* md,
                         const void* data, int32_t length, JXLONG reason, int syncpoint);

// Fills a dead-letter header for a message that could not be delivered.
void BuildDeadLetterHeader(JXDLH* header, const char* destQmName, const char* destQueue,
                           const JXMD* md, JXLONG reason);

// The program's user name (at most 48 characters), read once; upper case when the preference
// "Uppercase MODEL Queue userid" was on at that moment.
const char* GetUserIdName();
// Drops the user name read, so that the next GetUserIdName reads it again.
void ResetUserIdName();
// The dynamic queue name (49 bytes) for a pattern: the default "TARVO.<user>.*" for a null or
// empty one, else "%u" becomes the user name and '%' with any other character that character;
// cut to 48 characters, blanks become '_'.
void BuildDynamicQueueName(char* name, const char* pattern);

// A 48-character name field of a middleware structure: the name (a leading '*' skipped when
// asked), then blanks. A null name gives 48 blanks.
void PadObjectField(char* field, const char* name, bool skipStar = false);
// Opens an object outside the cache: a queue by name or (objectType JXOT_Q_MGR) the queue
// manager itself. Returns 0 with the handle, or the reason.
int OpenObjectDirect(JXHCONN hconn, JXApiTable* api, JXLONG objectType, const char* qmName,
                     const char* name, JXLONG options, JXHOBJ* hobj);
void CloseObjectDirect(JXHCONN hconn, JXApiTable* api, JXHOBJ hobj);

// Asks the operator for a queue manager name (49 bytes): 1 with the name, 0 when cancelled.
int ChooseQueueManager(HWND parent, char* name);
