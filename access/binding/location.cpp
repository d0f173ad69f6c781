// Location records: adding, finding and deleting them, the ring of locations that share a
// queue manager with its primary location, the status word and its transitions, and the
// platform/level mask.
#include "location.h"

#include "accesshooks.h"
#include "cs.h"
#include "csdate.h"
#include "csmessages.h"
#include "dlgrecord.h"
#include "jxthread.h"
#include "locpriv.h"
#include "netcache.h"
#include "pcfcmd.h"
#include "pcfreply.h"
#include "qaccess.h"

#include <cstring>

CSTreeNode* LocationTree = nullptr;
int32_t CheckTime = 0;
int32_t MaxCmdLevel = 0;
uint32_t AllLevelMask[2] = {0, 0};
LocationCheckCounts CheckCounts = {0, 0, 0, 0, 0, {0}, 0, 0, 1};

namespace {

int32_t LocxSystemClock() {
    return static_cast<int32_t>(CSTimeNow());
}

// Copies at most 48 characters of name into a zeroed 49-byte block.
void LocxPadName(char* block, const char* name) {
    memset(block, 0, LOC_NAME);
    if (name) strncpy(block, name, LOC_NAME - 1);
}

// Re-pads a name field in place, so that the bytes behind its end compare as zeros.
void LocxNormaliseName(char* field) {
    char copy[LOC_NAME];
    memcpy(copy, field, LOC_NAME);
    copy[LOC_NAME - 1] = '\0';
    LocxPadName(field, copy);
}

void LocxSetDefault(char* field, const char* value) {
    if (!field[0]) LocxPadName(field, value);
}

void LocxPostNetworkWindow(UINT message) {
    if (HWND network = AccessNetwork.networkWindow()) PostMessageA(network, message, 0, 0);
}

// Marks every object dialog with its panes, and the network window, for repainting.
void LocxInvalidateWindows() {
    const UINT how = RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN;
    AccessDialogWindows.invalidateDialogs();
    if (HWND network = AccessNetwork.networkWindow()) RedrawWindow(network, nullptr, nullptr, how);
}

void LocxRunTemplate(Location* location, const char* commandTemplate) {
    if (!commandTemplate[0] || commandTemplate[0] == ' ') return;
    char* result = nullptr;
    FormatObjectTemplate(&result, nullptr, location, 0, commandTemplate);
    if (result) CSFreeMem(result);
}

// The location whose ring member points to location (location itself when it is alone).
Location* LocxRingPredecessor(Location* location) {
    Location* m = location;
    while (m->sameQmNext && m->sameQmNext != location)
        m = m->sameQmNext;
    return m;
}

} // namespace

int32_t (*LocationClock)() = LocxSystemClock;
AuthorityMask (*LocationAuthorityOf)(const char* qmName) = nullptr;
void (*LocationFreeDefaults)(Location* location) = nullptr;

namespace {
CRITICAL_SECTION& LocxTreeMutex() {
    static CRITICAL_SECTION* mutex = CSCreateCriticalSection();
    return *mutex;
}
} // namespace

// How deeply the calling thread holds the location tree lock (it may be taken again).
thread_local int LocxTreeDepth = 0;

void LocationTreeLock() {
    EnterCriticalSection(&LocxTreeMutex());
    ++LocxTreeDepth;
}

void LocationTreeUnlock() {
    --LocxTreeDepth;
    LeaveCriticalSection(&LocxTreeMutex());
}

bool LocationTreeHeld() {
    return LocxTreeDepth > 0;
}

void LocxMovePicture(Location* from, Location* to) {
    // The picture position belongs to the primary location of the queue manager.
    const uint32_t picture = LS_PIC_PLACED | LS_PIC_SAVED;
    uint32_t carried = static_cast<uint32_t>(from->status) & picture;
    uint32_t network = from->options & LO_NETWORK;
    from->options &= ~LO_NETWORK;
    LocxStatusAnd(from, ~picture);
    to->options |= network;
    LocxStatusOr(to, carried);
    // Without a picture of its own the old primary has no position to hand over: the new one
    // keeps whatever it had.
    if (carried) memcpy(to->pictureLayout, from->pictureLayout, sizeof(from->pictureLayout));
}

void LocationKey(const char* qmName, const char* monitorQueue, char key[LOC_KEY]) {
    LocxPadName(key, qmName);
    LocxPadName(key + LOC_NAME, monitorQueue);
}

bool LocationInError(const Location* location) {
    uint32_t s = static_cast<uint32_t>(location->status);
    if (s & (LS_CONN_FAILED | LS_CMD_FAILED)) return true;
    return (s & LS_NO_REPLY) && !(s & LS_DISABLED);
}

void LocxStatusOr(Location* location, uint32_t bits) {
    InterlockedOr(&location->status, static_cast<LONG>(bits));
}

void LocxStatusAnd(Location* location, uint32_t bits) {
    InterlockedAnd(&location->status, static_cast<LONG>(bits));
}

Location* AddLocation(Location* tmpl) {
    if (CSTraceOn) CSTraceEntry("AddLocation");
    if (!tmpl->monitorInterval) tmpl->monitorInterval = 60;
    if (!tmpl->failInterval) tmpl->failInterval = 1800;
    LocxNormaliseName(tmpl->qmName);
    LocxNormaliseName(tmpl->monitorQueue);
    LocxSetDefault(tmpl->monitorQueue, "TARVO");
    LocxSetDefault(tmpl->commandQueue, (tmpl->options & LO_XRS) ? "SYSTEM.COMMAND.INPUT"
                                                                : "SYSTEM.ADMIN.COMMAND.QUEUE");
    tmpl->putHconn = -1;
    tmpl->getHconn = -1;
    tmpl->replyHobj = -1;
    tmpl->peerHobj = -1;
    tmpl->authority =
        LocationAuthorityOf ? LocationAuthorityOf(tmpl->qmName) : Profile.defaultAuthority;

    Location* sameQm = FindQueueManager(tmpl->qmName);
    LocationTreeLock();
    auto* location = reinterpret_cast<Location*>(
        CSTreeInsert(&LocationTree, static_cast<int>(LOC_KEY), 0, tmpl, sizeof(Location)));
    LocationTreeUnlock();
    if (!location) {
        if (CSTraceOn) CSTraceExit("AddLocation", 1);
        return nullptr;
    }
    // The new record has no view entry yet, whatever the template's record had.
    location->deletePending = 0;
    location->endMessages = 0;
    location->requestsElsewhere = 0;
    LocxStatusAnd(location, ~(LS_IN_LIST | LS_PIC_SELECTED));
    location->viewGroup = nullptr;
    location->iconClass = 0;
    memset(location->viewItems, 0, sizeof(location->viewItems));
    if (sameQm) {
        Location* before = LocxRingPredecessor(sameQm);
        location->sameQmNext = sameQm;
        before->sameQmNext = location;
        LocxStatusAnd(location, ~LS_PRIMARY);
        PickPrimaryLocation(location);
    } else {
        location->sameQmNext = nullptr;
        LocxStatusOr(location, LS_PRIMARY);
    }
    SetLocationLevel(location->cmdLevel, location, location->platform,
                     (location->options & LO_QSG) != 0);
    AccessTools.autoExportNextTime(location);
    LocxStatusOr(location, LS_UNCONFIRMED);
    location->header.useCount = LOC_ITEM_KIND;
    AccessShell.viewAddLocation(location);
    LocxPostNetworkWindow(UM_LOCATIONS_CHANGED);
    AccessDialogWindows.postDialogs(UM_LOCATIONS_CHANGED, nullptr);
    if (CSTraceOn) CSTraceExit("AddLocation", 0);
    return location;
}

Location* PickPrimaryLocation(Location* location) {
    Location* candidate = location;
    int32_t best = location->infoTime;
    Location* previous = (location->status & LS_PRIMARY) ? location : nullptr;
    LocxStatusAnd(location, ~LS_PRIMARY);
    for (Location* m = location->sameQmNext; m && m != location; m = m->sameQmNext) {
        if (m->infoTime >= best) {
            candidate = m;
            best = m->infoTime;
        }
        if (m->status & LS_PRIMARY) previous = m;
        LocxStatusAnd(m, ~LS_PRIMARY);
    }
    if (previous && previous != candidate) LocxMovePicture(previous, candidate);
    LocxStatusOr(candidate, LS_PRIMARY);
    return candidate;
}

Location* ResetLocation(int reset, Location* location) {
    if (reset) {
        location->lastSend = 0;
        location->lastReceive = 0;
        InterlockedExchange(&location->lastAnswer, 0);
        location->responseTotal = 0;
        location->responseCount = 0;
        SetLocationLevel(location->cmdLevel, location, location->platform,
                         (location->options & LO_QSG) != 0);
        SetLocationStatus(location, LS_UNCONFIRMED, LS_CMD_FAILED | LS_NO_REPLY, 1);
    } else {
        SetLocationStatus(location, 0, 0, 1);
    }
    return location;
}

Location* SetLocationStatus(Location* location, uint32_t set, uint32_t clear, int force) {
    if (!location) return nullptr;
    // Several threads change the word: the new word is swapped in whole, and the transition
    // actions follow from the pair actually swapped, so no bit is lost and no action runs
    // twice or not at all.
    LONG before, after;
    do {
        before = location->status;
        after = static_cast<LONG>((static_cast<uint32_t>(before) | set) & ~clear);
    } while (InterlockedCompareExchange(&location->status, after, before) != before);
    uint32_t oldWord = static_cast<uint32_t>(before), newWord = static_cast<uint32_t>(after);
    bool changed = oldWord != newWord;
    if (location->displayFlags & 0x2) {
        location->displayFlags &= ~0x2u;
        changed = true;
    }
    if (!force && !changed) return location;

    if ((oldWord & LS_TROUBLE_GROUP) && !(newWord & LS_TROUBLE_GROUP)) {
        LocxRunTemplate(location, location->cmdOkTemplate);
        if (location->options & LO_LOG_CONSOLE)
            AccessNetwork.consoleAdd(0, nullptr, CONSOLE_CUMULATIVE, location, 100008, 40, nullptr,
                                     0, nullptr);
    }
    if (!(oldWord & LS_FAILED_GROUP) && (newWord & LS_FAILED_GROUP)) {
        LocxRunTemplate(location, location->cmdFailTemplate);
        if (location->options & LO_LOG_CONSOLE)
            AccessNetwork.consoleAdd(0, nullptr, CONSOLE_CUMULATIVE, location, 100007, 40, nullptr,
                                     0, nullptr);
    }
    if (newWord & LS_CHECK_NOW) LocxCheckNow(location);
    AccessShell.viewUpdateLocation(location);
    if (changed) LocxInvalidateWindows();
    return location;
}

Location* FindLocation(const char* qmName, const char* monitorQueue) {
    char key[LOC_KEY];
    LocationKey(qmName, monitorQueue, key);
    LocationTreeLock();
    CSTreeNode* node = CSTreeFind(LocationTree, key, static_cast<int>(LOC_KEY));
    LocationTreeUnlock();
    return reinterpret_cast<Location*>(node);
}

bool LocationInTree(const Location* location) {
    bool found = false;
    LocationTreeLock();
    for (CSTreeNode* node = CSTreeFirst(LocationTree); node && !found; node = node->next)
        found = reinterpret_cast<const Location*>(node) == location;
    LocationTreeUnlock();
    return found;
}

Location* FindQueueManager(const char* qmName) {
    char key[LOC_NAME];
    LocxPadName(key, qmName);
    LocationTreeLock();
    CSTreeNode* node = CSTreeFind(LocationTree, key, static_cast<int>(LOC_NAME));
    // Of several locations of the queue manager, the first in key order.
    while (node && node->prev && !memcmp(CSTreeKey(node->prev), key, LOC_NAME))
        node = node->prev;
    LocationTreeUnlock();
    return reinterpret_cast<Location*>(node);
}

Location* FindHttpLocation(const char* qmName) {
    size_t n = strlen(qmName);
    size_t compare = n >= LOC_NAME - 1 ? LOC_NAME - 1 : n + 1;
    Location* found = nullptr;
    LocationTreeLock();
    for (CSTreeNode* node = CSTreeFirst(LocationTree); node && !found; node = node->next) {
        auto* location = reinterpret_cast<Location*>(node);
        if ((location->options & LO_HTTP) && !memcmp(location->qmName, qmName, compare))
            found = location;
    }
    LocationTreeUnlock();
    return found;
}

void SetLocationLevel(int32_t cmdLevel, Location* location, int32_t platform, int qsg) {
    int32_t level = cmdLevel;
    if (MaxCmdLevel != 0 && MaxCmdLevel < level) level = MaxCmdLevel;
    uint32_t low = 0, high = 0;
    bool derived = true;
    switch (platform) {
    case 1:
        low = level <= 113 ? 0x20144 : 0x20044;
        if (level >= 114) low |= 0x600;
        if (level >= 120) low |= 0x20;
        if (level >= 210) low |= 0x4000088;
        if (level >= 220) {
            low |= 0x5800;
            if (qsg) {
                low |= 0x2000;
                location->options |= LO_QSG;
            }
        }
        if (level >= 520) low |= 0x40000;
        if (level >= 530) low |= 0x40380001;
        if (level >= 600) low |= 0x20800002;
        if (level >= 700) low |= 0x8000000;
        if (level >= 701) low |= 0x10000000;
        break;
    case 2:
    case 3:
    case 11:
    case 12:
    case 13:
        low = 0x4014E00;
        if (platform == 11) low |= 0x400000;
        if (level >= 201) low |= 0x6;
        if (level >= 230) low |= 0x39;
        if (level >= 510) low |= 0xC0;
        break;
    case 4:
        low = level >= 510 ? 0x5010EFF : 0x5010C00;
        break;
    default:
        derived = false;
        break;
    }
    if (derived && platform != 1) {
        if (level >= 530) low |= 0x1C0000;
        if (level >= 600) low |= 0x800000;
        if (level >= 700) low |= 0x8000000;
        if (level >= 701) low |= 0xF0000000;
    }
    if (derived && level >= 710) high |= 0x1;
    if (location->options & LO_PUBSUB) low |= 0x2000000;
    if (!location->viaName[0] || location->serverQueue[0]) low |= 0x8000;

    bool changed = platform != location->platform || level != location->cmdLevel ||
                   low != location->levelMask[0] || high != location->levelMask[1];
    __atomic_fetch_or(&AllLevelMask[0], low, __ATOMIC_SEQ_CST);
    __atomic_fetch_or(&AllLevelMask[1], high, __ATOMIC_SEQ_CST);
    location->platform = platform;
    location->cmdLevel = level;
    location->levelMask[0] = low;
    location->levelMask[1] = high;
    if (changed) {
        if (location->settingsWindow)
            PostMessageA(location->settingsWindow, UM_PCF_LEVEL_CHANGED, 0, 0);
        AccessDialogWindows.postDialogs(UM_PCF_LEVEL_CHANGED, location);
    }
}

int TestCapability(uint32_t haveLow, uint32_t haveHigh, uint32_t wantLow, uint32_t wantHigh) {
    // Both words count: a wanted bit in the second word is never granted by the first.
    return (haveLow & wantLow) == wantLow && (haveHigh & wantHigh) == wantHigh;
}

// ---------------------------------------------------------------------------------------------
// Deleting

namespace {

void LocxFreeQueue(CSTreeNode* node, void*) {
    NetQueueDelete(reinterpret_cast<NetQueue*>(node), 1);
}
void LocxFreeChannel(CSTreeNode* node, void*) {
    NetChannelDelete(reinterpret_cast<NetChannel*>(node), 1);
}
void LocxFreeNamelist(CSTreeNode* node, void*) {
    NetNamelistDelete(reinterpret_cast<NetNamelist*>(node), 1);
}
void LocxFreeProcess(CSTreeNode* node, void*) {
    NetProcessDelete(reinterpret_cast<NetProcess*>(node), 1);
}

void LocxFreeCaches(Location* location) {
    CSTreeFree(&location->queueCache, LocxFreeQueue, nullptr);
    CSTreeFree(&location->channelCache, LocxFreeChannel, nullptr);
    CSTreeFree(&location->clientChannelCache, LocxFreeChannel, nullptr);
    CSTreeFree(&location->namelistCache, LocxFreeNamelist, nullptr);
    CSTreeFree(&location->processCache, LocxFreeProcess, nullptr);
    // A topic leaves its tree itself.
    while (location->topicCache) {
        CSTreeNode* first = CSTreeFirst(location->topicCache);
        NetTopicDelete(reinterpret_cast<NetTopic*>(first));
        if (location->topicCache && CSTreeFirst(location->topicCache) == first) {
            CSTRAP(0); // the entry did not leave its tree; stop rather than loop for ever
            break;
        }
    }
    AccessShell.freeDialogSettings(&location->dialogSettings);
}

void LocxFreeText(char** text, bool wipe) {
    if (!*text) return;
    if (wipe) SecureZeroMemory(*text, strlen(*text));
    CSFreeMem(*text);
    *text = nullptr;
}

// Closes every object dialog that shows the location and tells the others.
void LocxCloseDialogs(Location* location) {
    AccessDialogWindows.closeDialogsOf(location);
    AccessDialogWindows.postDialogs(UM_LOCATIONS_CHANGED, nullptr);
}

void LocxUnlinkRing(Location* location) {
    if (!location->sameQmNext) return;
    Location* before = LocxRingPredecessor(location);
    before->sameQmNext = location->sameQmNext == before ? nullptr : location->sameQmNext;
    location->sameQmNext = nullptr;
    Location* primary = PickPrimaryLocation(before);
    // The location leaving was the primary one: its picture position goes with the office.
    if (location->status & LS_PRIMARY) LocxMovePicture(location, primary);
}

} // namespace

bool LocxBusy(Location* location) {
    // A thread asked to start counts as running: it will use the location once it runs. An
    // end message still on its way names the location too, and so does a request waiting on
    // the put thread of the location it is reached through. (A reply for it that the reader
    // of that location is storing holds lock 5, which the freeing waits for.)
    if (location->putState || location->getState || location->endMessages > 0 ||
        location->requestsElsewhere > 0)
        return true;
    return AccessNetwork.eventReadersRunning(location);
}

void LocxStopThreads(Location* location) {
    AccessNetwork.stopEventReaders(location);
    if (location->putState)
        EndPutThread(location);
    else if (location->getState & LT_RUNNING)
        EndGetThread(location);
}

void LocxFreeLocation(Location* location, bool keepNode) {
    if (CSTraceOn) CSTraceEntry("DeleteLocation");
    AccessShell.viewBeginUpdate();
    LocxUnlinkRing(location);
    // Dialogs first: a dialog's close sequence may still issue a request for the location,
    // which the removal of its pending requests below then takes away as well.
    LocxCloseDialogs(location);
    // A reply reader stores into the caches only for a pending request of the location, under
    // lock 5: once its requests are gone under that lock, no reader (of this location or of
    // one it is reached through) is storing into them or will.
    CSLock(CS_LOCK_REPLIES);
    FreeLocationRequests(location);
    LocxFreeCaches(location);
    CSUnlock(CS_LOCK_REPLIES);
    if (ViewOptions & 0x1)
        AccessShell.treeRemoveLocation(location);
    else if (location->status & LS_IN_LIST)
        AccessShell.listRemoveLocation(location);
    if (location->settingsWindow) DestroyWindow(location->settingsWindow);
    if (location->talkWindow) DestroyWindow(location->talkWindow);
    location->settingsWindow = nullptr;
    location->talkWindow = nullptr;
    if (location->clientChannel) {
        DialogTemplate* channelTemplate =
            AccessDialogTables.findDefByTitle("Client Channel Definition");
        if (channelTemplate)
            AccessDialogTables.freeData(channelTemplate, location->clientChannel, 1);
        else
            CSFreeMem(location->clientChannel);
        location->clientChannel = nullptr;
    }
    LocxFreeText(&location->lastError, false);
    LocxFreeText(&location->userId, false);
    LocxFreeText(&location->password, true);
    if (location->getHandles != location->putHandles) FreeOpenHandleCache(&location->getHandles);
    FreeOpenHandleCache(&location->putHandles);
    location->getHandles = nullptr;
    if (location->replyBuffer) CSFreeMem(location->replyBuffer);
    location->replyBuffer = nullptr;
    if (location->putRequests.semaphore) CSSemQueueTerm(&location->putRequests);
    if (LocationFreeDefaults) LocationFreeDefaults(location);
    for (CSList& list : location->defaultObjects)
        CSListFree(&list);
    if (location->defaultsRecord) CSFreeMem(location->defaultsRecord);
    location->defaultsRecord = nullptr;
    AccessNetwork.freeEventQueues(location);
    AccessNetwork.freeClusterTree(&location->clusterTree);
    CSListFree(&location->scriptHistory);
    CSStrRelease(location->repository);
    CSStrRelease(location->networkNames);
    location->repository = location->networkNames = nullptr;
    if (!keepNode) {
        LocationTreeLock();
        CSTreeDelete(location, &LocationTree, nullptr, static_cast<int>(LOC_KEY));
        LocationTreeUnlock();
    }
    AccessShell.viewEndUpdate();
    LocxPostNetworkWindow(UM_LOCATIONS_CHANGED);
    if (CSTraceOn) CSTraceExit("DeleteLocation", 0);
}

int DeleteLocation(Location* location, int* walkArgument) {
    bool keepNode = walkArgument && *walkArgument;
    if (!keepNode && !location->deletePending) {
        // A location whose threads still run must outlive them: they are asked to end, the
        // location is never written to the configuration again, and the location check
        // frees it once they have gone.
        location->deletePending = 1;
        location->options |= LO_TEMPORARY;
        LocxStatusAnd(location, ~LS_RESTART);
        LocxCloseDialogs(location);
        if (LocxBusy(location)) {
            LocxStopThreads(location);
            return 0;
        }
    }
    if (!keepNode && LocxBusy(location)) return 0;
    // A network analysis walks every location's caches and links: while one runs the location
    // is freed later, by the check round (the GUI thread never waits for an analysis).
    if (!keepNode && !AccessNetwork.tryHoldLocations()) return 0;
    LocxFreeLocation(location, keepNode);
    if (!keepNode) AccessNetwork.releaseLocations();
    return 0;
}
