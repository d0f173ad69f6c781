// Locations: one record per way of reaching one queue manager, kept in LocationTree by queue
// manager name and monitor queue name, with its status word, options and platform/level mask.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <cstddef>
#include <cstdint>

#include "cslist.h"
#include "csprofile.h"
#include "cstree.h"

struct ObjectRecord;    // the client channel definition record (object dialogs)
struct DialogWords;     // an open object dialog
struct OpenHandleCache; // the open object handles of one connection
struct ViewGroup;       // the location's group item in the tree view

constexpr size_t LOC_NAME = 49; // a 48-character name and its terminator
constexpr size_t LOC_KEY = 2 * LOC_NAME;

// Status word bits.
enum LocationStatus : uint32_t {
    LS_USERID_WAIT = 0x1,
    LS_CMD_FAILED = 0x2,
    LS_NO_REPLY = 0x4,
    LS_DISABLED = 0x8,
    LS_CHECK_NOW = 0x10,
    LS_PEER_MONITORS = 0x20,
    LS_PEER_SEEN = 0x40,
    LS_IN_LIST = 0x80,
    LS_PIC_SELECTED = 0x100,
    LS_PIC_PLACED = 0x1000,
    LS_PIC_SAVED = 0x2000,
    LS_UNCONFIRMED = 0x4000,
    LS_CONN_FAILED = 0x8000,
    LS_RESTART = 0x10000,
    LS_PRIMARY = 0x10000000,
    LS_INFO_ASKED = 0x20000000,
    LS_DEFAULTS_ASKED = 0x40000000,
    LS_REPOS_NAMELIST = 0x80000000,
};
constexpr uint32_t LS_FAILED_GROUP = LS_CONN_FAILED | LS_NO_REPLY | LS_CMD_FAILED;
constexpr uint32_t LS_TROUBLE_GROUP = LS_FAILED_GROUP | LS_UNCONFIRMED;

// Option word bits (the configuration keys are the configuration file's).
enum LocationOption : uint32_t {
    LO_ALARM = 0x1,
    LO_XRS = 0x2,
    LO_LOOP = 0x4,
    LO_NETWORK = 0x8,
    LO_NO_COMMANDS = 0x10,
    LO_CLIENT = 0x20,
    LO_AUTO_CONNECT = 0x40,
    LO_TEMPORARY = 0x80,
    LO_QSG = 0x100,
    LO_TALK_ALERT = 0x200,
    LO_SINGLE_THREAD = 0x400,
    LO_LOG_CONSOLE = 0x800,
    LO_UPPER_OBJECTS = 0x1000,
    LO_UPPER_EXITS = 0x2000,
    LO_UPPER_NAMELISTS = 0x4000,
    LO_AUTO_EXPORT = 0x8000,
    LO_EXPORT_DEFAULTS = 0x10000,
    LO_EXPORT_SYSTEM = 0x20000,
    LO_EXPORT_DIFFERENCES = 0x40000,
    LO_NO_DEFAULTS = 0x80000,
    LO_USERID_PROMPT = 0x100000,
    LO_PUBSUB = 0x200000,
    LO_ALL_IDENTITIES = 0x400000,
    LO_HTTP = 0x800000,
    LO_HTTP_DEFAULT = 0x1000000,
    LO_DOWNLOAD_OBJECTS = 0x2000000,
    LO_LOGICAL_NAME = 0x4000000,
    LO_NO_AUTO_UPDATE = 0x8000000,
    LO_NO_READ_AHEAD = 0x10000000,
};

// Thread state bits of putState and getState.
enum LocationThreadState : uint16_t {
    LT_RUNNING = 0x1,
    LT_START_ASKED = 0x2,
    LT_CONNECTED = 0x4,
    LT_RETRYING = 0x8,
    LT_CLIENT = 0x10,
    LT_POLLING = 0x20,
    LT_ENDING = 0x40,
    // In the middleware's connect call, which nothing can cut short: the program's end does
    // not wait for such a thread (it holds no connection yet).
    LT_IN_CONNECT = 0x80,
};

// The itemKind of a location in its tree node's tag word; the object caches use 2 to 6.
constexpr uint16_t LOC_ITEM_KIND = 1;

// Settings-word bit of the preference "monitor" (AppOptions.settings), which the location
// check tests.
constexpr uint32_t SETTINGS_MONITOR = 0x1;

// A location's granted operations (AuthorityMask) are csprofile.h's: the profile keeps the
// default mask.

// One item of the location in the tree view: its insert description and its handle.
struct LocationViewItem {
    TVINSERTSTRUCTA desc;
    HTREEITEM handle;
};

constexpr int LOC_DEFAULT_KINDS = 9; // object kinds with a default object list

struct Location {
    // Identity and queues. The key is qmName and monitorQueue, two zero-padded 49-byte blocks.
    CSTreeNode header; // its tag word (useCount) is the itemKind, LOC_ITEM_KIND
    char qmName[LOC_NAME];
    char monitorQueue[LOC_NAME];
    char viaName[LOC_NAME];
    char targetQmName[LOC_NAME];
    char commandQueue[LOC_NAME];
    char replyQueue[LOC_NAME];
    char openReplyQueue[LOC_NAME];
    char serverQueue[LOC_NAME];
    char groupName[LOC_NAME];
    char replyPrefix[LOC_NAME];
    char brokerQueue[LOC_NAME];

    // State words.
    volatile LONG status;  // LS_ bits; changed only through SetLocationStatus (see there)
    uint32_t displayFlags; // 0x1 information outdated, 0x2 redisplay
    uint32_t infoState;
    uint32_t options; // LO_ bits
    AuthorityMask authority;
    int32_t infoTime;
    int32_t objRefreshTime;
    int32_t chStatusTime;
    Location* sameQmNext; // ring of the locations with the same qmName; null when alone
    CSString repository;
    CSString networkNames;
    char* userId;   // own storage, or null; replaced only under the connect's credentials lock
                    // (SetLocationCredentials)
    char* password; // own storage, or null; never written to any file; replaced only under
                    // the connect's credentials lock (SetLocationCredentials,
                    // ForgetLocationPassword)

    // Default objects (the object dialogs' defaults cycle keeps them; changed under lock 5, or
    // on the GUI thread before any inquiry of the cycle is out).
    uint32_t defaultsState; // 0x1 running, 0x2 complete, 4 failed, 12 failed for lack of storage
    int32_t defaultsTime;   // the last reply or start; cleared with a time-out
    int32_t defaultsStart;  // when the running step was sent
    int32_t defaultsKind;   // the row being inquired
    int32_t defaultsReplies;
    uint32_t defaultsGeneration;  // replies of another generation are passed over
    int32_t defaultsRow;          // the next row to inquire
    int32_t defaultsCount;        // default objects kept in this cycle
    uint32_t defaultsFailed;      // rows whose inquiry failed in this cycle, by bit
    ObjectRecord* defaultsRecord; // scratch record of the row being inquired
    int32_t defaultsRecordSize;
    CSList defaultObjects[LOC_DEFAULT_KINDS];

    // Connection, put side and get side.
    int32_t connectTime;
    int32_t connectReason;
    DWORD putThreadId;
    int32_t putHconn; // -1 when not connected
    SemQueue putRequests;
    volatile uint16_t putState; // LT_ bits
    OpenHandleCache* putHandles;
    int32_t maxUncommitted;
    int32_t pollCounter;
    int32_t pollRounds;
    char lastPutUserId[13];
    DWORD getThreadId;
    int32_t getHconn;  // -1 when not connected
    int32_t replyHobj; // -1 when not open
    volatile uint16_t getState;
    char* replyBuffer;
    int32_t replyBufferSize;
    OpenHandleCache* getHandles; // may be the same block as putHandles
    int32_t peerHobj;            // -1 when none
    char peerQmName[LOC_NAME];
    char peerQueue[LOC_NAME];

    // Network picture.
    int32_t pictureLayout[6]; // the third and fourth are the saved position "ux", "uy"
    int32_t partnerCount;
    CSTreeNode* clusterTree; // the analyser's clusters of the location

    // Automatic export.
    char exportFile[260];
    uint32_t exportKinds;
    int32_t exportType;
    int32_t exportDay;  // 0 by interval, 1 Sunday to 7 Saturday, 8 every day
    int32_t exportTime; // minutes
    int32_t exportGeneration;
    int32_t exportLastTime;
    int32_t exportNextTime;
    int32_t exportLastAttempt;
    uint32_t exportState;

    // Descriptive texts and windows.
    char locationName[50];
    char displayText[100];
    char cmdOkTemplate[128];
    char cmdFailTemplate[128];
    char lastQueueName[LOC_NAME]; // the queue last used by the message tools
    ObjectRecord* clientChannel;
    ViewGroup* viewGroup;
    uint16_t iconClass;
    LocationViewItem viewItems[7];

    // Intervals and monitoring.
    int32_t retryInterval;
    int32_t discInterval;
    int32_t monitorInterval;
    int32_t monitorInterval2;
    int32_t failInterval;
    int32_t failInterval2;
    int32_t lastSend;
    int32_t lastReceive;
    // When the queue manager last answered anything (a reply to a command); a monitor message
    // sent before that is not one that went unanswered. Written by the reply reader.
    volatile LONG lastAnswer;
    int32_t responseTotal;
    uint16_t responseCount;
    uint16_t lastResponse;
    char* lastError; // 250 bytes in own storage, or null
    HWND settingsWindow;
    HWND talkWindow;
    // The open dialog of the client channel definition, or null; the dialog clears it when it
    // closes. GUI thread.
    DialogWords* clientDialog;

    // The queue manager.
    uint32_t levelMask[2]; // low, high
    int32_t platform;
    int32_t cmdLevel;
    char reportedQmName[LOC_NAME];
    // The queue manager's maximum message length, 0 while not known (the reply reader, under
    // lock 1).
    int32_t qmMaxMsgLength;
    // The queue manager's coded character set id, which its texts come in; 0 while not known
    // (the reply reader, under lock 1).
    int32_t qmCcsid;
    char dlqName[LOC_NAME];
    char defXmitQueue[LOC_NAME];

    // Collections.
    CSTreeNode* channelCache;
    CSTreeNode* clientChannelCache;
    CSTreeNode* queueCache;
    CSTreeNode* processCache;
    CSTreeNode* topicCache;
    CSTreeNode* namelistCache;
    CSTreeNode* dialogSettings;
    CSTreeNode* eventQueues;
    CSList scriptHistory;

    // Set by DeleteLocation while the location's threads still run: the location is freed
    // by the check round that first finds them ended, and nothing starts them again meanwhile.
    int32_t deletePending;
    // Thread-end messages posted to MainWindow and not yet taken (LocationEndMessageTaken);
    // while any is on its way the location is not freed.
    volatile LONG endMessages;
    // Requests for this location waiting on, or run by, the put thread of the location it is
    // reached through; while any is there the location is not freed.
    volatile LONG requestsElsewhere;

    // The information refresh (locinfo.cpp), per inquiry in the order of its requested bits:
    // the number of the latest one issued (written by the thread that issues it, atomically),
    // the one whose refresh marks lie on its cache, and the inquiries of the latest round that
    // failed (both by the reply reader, under lock 1). infoState is changed by atomic steps.
    volatile LONG infoIssued[8];
    int32_t infoMarked[8];
    volatile LONG infoFailed;
    // The replies read of each inquiry's latest number (reply reader, under lock 1): a last
    // reply numbered beyond them ends a list that came back short.
    int32_t infoCounted[8];
    int32_t infoReplies[8];
    // The inquiries the authorities refused, each said once until it is let through again
    // (the thread that issues, atomically).
    volatile LONG infoRefused;
};

// The counters of the last location check round.
struct LocationCheckCounts {
    uint16_t locations;
    uint16_t errors;
    int32_t alarms; // errors of locations with LO_ALARM
    uint16_t connected;
    uint16_t active; // locations whose threads still run (but for a connect call)
    char activeNames[100];
    int32_t activeNamesFull;
    int32_t networkRepaint;
    int32_t iconNoErrors; // the main icon's state: 1 normal (no location in error), 0 failure
};

// The globals of the location records and their owners (the table of every shared global is
// beside the lock table, csmem.h):
// LocationTree: changed by the GUI thread only (AddLocation, DeleteLocation), each insert and
// removal under the location tree lock; the GUI thread walks it without the lock. Any other
// thread finds a location only under that lock (the Find functions take it) and uses what it
// found only while it holds it, unless that location's own thread keeps it alive.
extern CSTreeNode* LocationTree;
// The time of the current check round; the checks compare against it, not the clock. GUI
// thread.
extern int32_t CheckTime;
// The command-line cap on command levels; 0 means none. Set by the GUI thread before any
// location thread runs, read-only afterwards.
extern int32_t MaxCmdLevel;
// The union of every platform/level mask derived (low, high). Only ever OR-ed into, each word
// atomically (the GUI thread and the reply parser under lock 1 both add to it).
extern uint32_t AllLevelMask[2];
// The counts of the last check round. GUI thread.
extern LocationCheckCounts CheckCounts;
// The location tree lock: held only around a change of LocationTree and around a lookup (and
// the use of what it found) by a thread other than the GUI thread. Its holder takes no other
// lock than the put thread guard (RoadxQueueToThread), and never waits for the GUI thread
// (tracked memory takes no lock).
void LocationTreeLock();
void LocationTreeUnlock();
// Whether the calling thread holds the location tree lock.
bool LocationTreeHeld();
// The clock the location code reads (seconds since 1970); tests may replace it.
extern int32_t (*LocationClock)();

// The authority mask a new location of the queue manager gets; the shell sets it once the
// authorities file was read (null: the profile's default mask). GUI thread.
extern AuthorityMask (*LocationAuthorityOf)(const char* qmName);
// Frees what the kept default objects of a location hold beyond their list nodes; the object
// dialogs set it when they first keep default objects (null: there is nothing more).
extern void (*LocationFreeDefaults)(Location* location);
// Adds a copy of the template; null when its key exists or storage runs out.
Location* AddLocation(Location* tmpl);
// Frees a location. With walkArgument pointing at a nonzero value the node stays in the tree
// (the caller frees the whole tree). Returns 0.
int DeleteLocation(Location* location, int* walkArgument);
Location* PickPrimaryLocation(Location* location);
Location* ResetLocation(int reset, Location* location);
Location* SetLocationStatus(Location* location, uint32_t set, uint32_t clear, int force);
// flags 0x1 re-evaluates every location's status, 0x2 asks for a monitor message now.
void CheckLocations(int flags);
void CheckLocation(Location* location, int* flags);
void AppendAlarmName(Location* location);
Location* FindLocation(const char* qmName, const char* monitorQueue);
// Whether the record is (still) a location of LocationTree, found by its address alone: a
// message posted with a location may be taken after DeleteLocation freed it.
bool LocationInTree(const Location* location);
Location* FindQueueManager(const char* qmName);
Location* FindHttpLocation(const char* qmName);
void SetLocationLevel(int32_t cmdLevel, Location* location, int32_t platform, int qsg);
// Whether a platform/level mask (low, high) is that of a location whose platform and level
// are not known yet: the low word all ones and the high word 0. The menus, the location tree
// and the export kinds all take it so.
inline bool LocationLevelUnknown(uint32_t low, uint32_t high) {
    return low == 0xFFFFFFFFu && high == 0;
}
// 1 when every wanted bit of both words is held.
int TestCapability(uint32_t haveLow, uint32_t haveHigh, uint32_t wantLow, uint32_t wantHigh);

// A location counts as in error with LS_CONN_FAILED or LS_CMD_FAILED, or LS_NO_REPLY without
// LS_DISABLED.
bool LocationInError(const Location* location);
// Whether the last monitor message went out and nothing has answered since: neither its
// answer nor any reply of the queue manager.
bool LocationMonitorUnanswered(const Location* location);
// The locations the view shows and those of them in error, counted now from their status
// words: the status line says what the pictures show. GUI thread.
void CountLocationsInError(int* total, int* errors);
// Builds the 98-byte key of a queue manager and monitor queue name.
void LocationKey(const char* qmName, const char* monitorQueue, char key[LOC_KEY]);
