// The periodic check of every location: outdated information, automatic refreshes and
// connection, monitor messages, and the counts the status line and the alarms show.
#include "location.h"

#include "accesshooks.h"
#include "csmessages.h"
#include "jxthread.h"
#include "locinfo.h"
#include "ownreq.h"
#include "cs.h"
#include "locpriv.h"
#include "dlgrecord.h"
#include "pcfreply.h"

#include <cstring>

namespace {

// The location whose check runs on the GUI thread now: a status change inside that check
// does not start a second one.
Location* LocxChecking = nullptr;

bool LocxOnGuiThread() {
    return GuiThreadId == 0 || GetCurrentThreadId() == GuiThreadId;
}

// Whether the automatic channel status refresh applies to the location, by "chstype".
bool LocxChannelStatusDue(const Location* location) {
    uint32_t status = static_cast<uint32_t>(location->status);
    bool connected = (location->putState & LT_CONNECTED) != 0;
    bool idle = !(location->putState & (LT_START_ASKED | LT_RETRYING)) &&
                !(status & (LS_CMD_FAILED | LS_CONN_FAILED));
    bool primaryInNetwork = (location->options & LO_NETWORK) && (status & LS_PRIMARY);
    switch (Profile.chstype) {
    case 0:
        return primaryInNetwork && connected;
    case 1:
        return primaryInNetwork && idle;
    case 2:
        return connected;
    case 3:
        return idle;
    default:
        return false;
    }
}

// Whether the location's requests have a connected put side to go out on: its own, or, for a
// location reached through another, that location's.
bool LocxRoadConnected(const Location* location) {
    if (!location->viaName[0]) return (location->putState & LT_CONNECTED) != 0;
    LocationTreeLock();
    const Location* road = FindQueueManager(location->viaName);
    bool connected = road && road != location && (road->putState & LT_CONNECTED);
    LocationTreeUnlock();
    return connected;
}

// Steps 3 to 9 of a check: everything that is not ending, forcing or counting.
void LocxCheckWork(Location* location, bool checkNow) {
    if (Profile.objo != 0 && !(location->displayFlags & 0x1) &&
        CheckTime - location->infoTime >= Profile.objo) {
        location->displayFlags |= 0x1;
        CheckCounts.networkRepaint = 1;
    }
    if ((location->options & LO_DOWNLOAD_OBJECTS) && !(location->options & LO_NO_COMMANDS) &&
        Profile.objr != 0 && CheckTime - location->infoTime >= Profile.objr) {
        if ((location->infoState & 0xEF) == 0 ||
            CheckTime - location->objRefreshTime > Profile.objrty) {
            location->objRefreshTime = CheckTime;
            RefreshLocationInfo(location, 7, 1);
        }
    }
    if (CheckTime - location->chStatusTime >= Profile.chsrate && LocxChannelStatusDue(location)) {
        RefreshLocationInfo(location, 4, 1);
        location->chStatusTime = CheckTime;
    }
    if ((location->options & LO_AUTO_CONNECT) && !location->viaName[0] && location->putState == 0 &&
        CheckTime >= location->connectTime + Profile.autod) {
        StartPutThread(location);
    }
    if ((location->defaultsState & 0x1) && CheckTime - location->defaultsStart > 30) {
        location->defaultsState = 4;
        location->defaultsTime = 0;
        // A step that had no answer does not end the defaults for good: while the location's
        // road is connected they are asked again (a new cycle; the late replies of this one are
        // passed over); otherwise they are asked when it connects, or, for a location reached
        // through another, by its next request.
        if (LocxRoadConnected(location) && !(location->options & LO_NO_DEFAULTS))
            AccessDialogCommands.inquireDefaults(location, 0);
        else
            LocxStatusAnd(location, ~LS_DEFAULTS_ASKED);
    }
    bool due = false;
    if ((AppOptions.settings & SETTINGS_MONITOR) && !(location->status & LS_DISABLED)) {
        if ((location->status & LS_PEER_MONITORS) && CheckTime - location->lastReceive > 25)
            LocxStatusAnd(location, ~LS_PEER_MONITORS);
        if (LocationMonitorUnanswered(location) && CheckTime - location->lastSend >= 15)
            SetLocationStatus(location, LS_NO_REPLY, 0, 0);
        if (!(location->status & LS_PEER_MONITORS)) {
            int32_t interval = (location->status & LS_NO_REPLY) ? location->failInterval
                                                                : location->monitorInterval;
            due = CheckTime - location->lastSend >= interval;
        }
    }
    if (due || checkNow) {
        SendLoopMessage(location);
        AccessShell.viewUpdateLocation(location);
    }
}

void LocxCount(Location* location, bool ending) {
    CheckCounts.locations++;
    if (LocationInError(location)) {
        CheckCounts.errors++;
        if (location->options & LO_ALARM) CheckCounts.alarms++;
    }
    if ((location->putState & LT_CONNECTED) || (location->getState & LT_CONNECTED))
        CheckCounts.connected++;
    // A thread in its connect call holds no connection, and nothing it could be waiting for
    // is worth the wait at the end: it is not counted.
    auto waitedFor = [](uint16_t state) {
        return (state & LT_RUNNING) && !(state & LT_IN_CONNECT);
    };
    if (waitedFor(location->putState) || waitedFor(location->getState)) {
        CheckCounts.active++;
        if (ending) AppendAlarmName(location);
        return;
    }
    if (!ending) return;
    if (AccessNetwork.stopEventReaders(location)) {
        CheckCounts.active++;
        AppendAlarmName(location);
    }
}

void LocxCheck(Location* location, int flags, bool counting) {
    if (location->deletePending) {
        // A deleted location waits only for its threads; the check round frees it (never a
        // check made for one location, whose caller still holds the record).
        if (counting) LocxCount(location, (ProgramState & PROGRAM_ENDING) != 0);
        return;
    }
    if ((flags & 0x2) && !(location->status & LS_DISABLED)) LocxStatusOr(location, LS_CHECK_NOW);
    bool checkNow = (location->status & LS_CHECK_NOW) != 0;
    bool ending = (ProgramState & PROGRAM_ENDING) != 0;
    Location* outer = LocxChecking;
    LocxChecking = location;
    if (ending) {
        if (location->putState != 0) EndPutThread(location);
    } else {
        LocxCheckWork(location, checkNow);
    }
    if (flags & 0x1) SetLocationStatus(location, 0, 0, 1);
    LocxChecking = outer;
    if (counting) LocxCount(location, ending);
}

void LocxSetMainIcon(bool noErrors) {
    if (!(AppOptions.po & PO_ALTER_MAIN_ICON)) return;
    if ((CheckCounts.iconNoErrors != 0) == noErrors) return;
    CheckCounts.iconNoErrors = noErrors ? 1 : 0;
    if (!MainWindow) return;
    HICON icon = LoadIconA(GetModuleHandleA(nullptr),
                           MAKEINTRESOURCEA(noErrors ? IDI_MAIN : IDI_MAIN_ERROR));
    if (icon) SendMessageA(MainWindow, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
}

} // namespace

void LocxCheckNow(Location* location) {
    // Starting threads and sending monitor messages is the GUI thread's work; elsewhere the
    // bit stays set and the next check round sends the message.
    if (!LocxOnGuiThread() || LocxChecking == location) return;
    CheckTime = LocationClock();
    LocxCheck(location, 0, false);
}

void CheckLocations(int flags) {
    if (CSTraceOn) CSTraceEntry("CheckLocations");
    CheckTime = LocationClock();
    int32_t iconState = CheckCounts.iconNoErrors;
    CheckCounts = {};
    CheckCounts.iconNoErrors = iconState;
    for (CSTreeNode* node = CSTreeFirst(LocationTree); node;) {
        CSTreeNode* next = node->next; // read first: a deleted location may be freed here
        auto* location = reinterpret_cast<Location*>(node);
        if (location->deletePending && !LocxBusy(location)) {
            // Its threads and their messages have gone; not while an analysis walks it.
            if (AccessNetwork.tryHoldLocations()) {
                LocxFreeLocation(location, false);
                AccessNetwork.releaseLocations();
            }
        } else
            LocxCheck(location, flags, true);
        node = next;
    }
    // Converted script commands whose answer never brought its end message end here.
    ExpireScriptReplies(CheckTime);
    LocxSetMainIcon(CheckCounts.errors == 0);
    HWND network = AccessNetwork.networkWindow();
    if (network && CheckCounts.networkRepaint) SendMessageA(network, UM_REPAINT, 0, 0);
    if (MainWindow) PostMessageA(MainWindow, UM_SHOW_STATUS, 0, 0);
    if (CSTraceOn) CSTraceExit("CheckLocations", 0);
}

void CheckLocation(Location* location, int* flags) {
    int f = flags ? *flags : 0;
    LocxCheck(location, f, true);
}

bool LocationMonitorUnanswered(const Location* location) {
    // A reply that came after the message went out shows the queue manager answering; the
    // message itself may have been lost with a queue manager that restarted meanwhile.
    return location->lastSend > location->lastReceive && location->lastSend >= location->lastAnswer;
}

void CountLocationsInError(int* total, int* errors) {
    *total = *errors = 0;
    for (CSTreeNode* node = CSTreeFirst(LocationTree); node; node = node->next) {
        auto* location = reinterpret_cast<Location*>(node);
        if (location->deletePending) continue; // no longer shown
        ++*total;
        if (LocationInError(location)) ++*errors;
    }
}

void AppendAlarmName(Location* location) {
    char* text = CheckCounts.activeNames;
    if (CheckCounts.activeNamesFull) return;
    size_t length = strlen(text);
    if (length) strcat(text, ",");
    size_t name = strnlen(location->qmName, LOC_NAME - 1);
    if (95 - static_cast<int>(length) - static_cast<int>(name) > 0) {
        strncat(text, location->qmName, name);
    } else {
        CheckCounts.activeNamesFull = 1;
        strcat(text, "...");
    }
}
