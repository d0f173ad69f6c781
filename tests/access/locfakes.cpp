// Recording stand-ins for the neighbours of the location code.
#include "locfakes.h"

#include "cs.h"
#include "dlgrecord.h"

#include <cstring>
#include <mutex>
#include <vector>

#ifdef LOCFAKES_REAL_VIEW
#include "shell.h" // the location view's operations
#endif
#ifdef LOCFAKES_REAL_TABLES
#include "pcfdlg.h" // the dialog tables' lookups
#include "pcftab.h"
#endif

std::vector<std::string> FakeCalls;
int ViewUpdatesUnderLock5 = 0;
int ViewUpdatesUnderTreeLock = 0;
FakeSwitches Fakes;

namespace {

std::mutex RecordMutex; // status changes are recorded from several threads

} // namespace

void FakeRecord(const char* name, const Location* location, const std::string& detail) {
    std::lock_guard<std::mutex> hold(RecordMutex);
    std::string call = name;
    call += "(";
    call += location ? location->qmName : "-";
    if (!detail.empty()) call += "," + detail;
    call += ")";
    FakeCalls.push_back(call);
}

namespace {

void Record(const char* name, const Location* location, const std::string& detail = "") {
    FakeRecord(name, location, detail);
}

// Cache entries are plain tree nodes here.
void FreeNodes(CSTreeNode* node, void*) {
    (void)node;
}

} // namespace

void FakeReset() {
    FakeCalls.clear();
    ViewUpdatesUnderLock5 = 0;
    ViewUpdatesUnderTreeLock = 0;
    Fakes = FakeSwitches();
    int keep = 1;
    CSTreeWalk(
        LocationTree,
        [](CSTreeNode* n, void* k) {
            DeleteLocation(reinterpret_cast<Location*>(n), static_cast<int*>(k));
        },
        &keep);
    CSTreeFree(&LocationTree, FreeNodes, nullptr);
    FakeCalls.clear();
    CheckTime = 0;
    MaxCmdLevel = 0;
    AllLevelMask[0] = AllLevelMask[1] = 0;
    CheckCounts = {};
    CheckCounts.iconNoErrors = 1;
    ProgramState = 0;
    MainWindow = nullptr;
    FakeOpenDialogs = nullptr;
    FakeNetwork = {};
    ViewOptions = 0x1;
    Profile = {};
    Profile.objo = 1209600;
    Profile.objr = 604800;
    Profile.objrty = 3600;
    Profile.autod = 60;
    Profile.chsrate = 180;
    Profile.chstype = 0;
    Profile.defaultAuthority = {0xFFFFFFFF, 0xFFFFFFFF};
    AppOptions = {};
}

int FakeCount(const std::string& prefix) {
    int n = 0;
    for (const std::string& c : FakeCalls)
        if (c.compare(0, prefix.size(), prefix) == 0) n++;
    return n;
}

Location MakeLocation(const char* qmName, const char* monitorQueue) {
    Location l;
    memset(&l, 0, sizeof(l));
    strncpy(l.qmName, qmName, LOC_NAME - 1);
    strncpy(l.monitorQueue, monitorQueue, LOC_NAME - 1);
    return l;
}

// ---------------------------------------------------------------------------------------------
// The shell

namespace {

// A test that links the location view itself (LOCFAKES_REAL_VIEW) gets the real operations.
#ifndef LOCFAKES_REAL_VIEW
int ViewAddLocation(Location* location) {
    Record("ViewAddLocation", location);
    return 0;
}
int ViewUpdateLocation(Location* location) {
    Record("ViewUpdateLocation", location);
    // The real view update waits for the GUI thread: never while lock 5 is held.
    if (CSLockDepth(CS_LOCK_REPLIES) > 0) ViewUpdatesUnderLock5++;
    if (LocationTreeHeld()) ViewUpdatesUnderTreeLock++;
    return 0;
}
int ViewBeginUpdate() {
    Record("ViewBeginUpdate", nullptr);
    return 0;
}
int ViewEndUpdate() {
    Record("ViewEndUpdate", nullptr);
    return 0;
}
int TreeRemoveLocation(Location* location) {
    Record("TreeRemoveLocation", location);
    return 0;
}
int ListRemoveLocation(Location* location) {
    Record("ListRemoveLocation", location);
    InterlockedAnd(&location->status, ~static_cast<LONG>(LS_IN_LIST));
    return 0;
}
#endif
void FreeDlgSettings(CSTreeNode** tree) {
    Record("FreeDlgSettings", nullptr);
    CSTreeFree(tree, nullptr, nullptr);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The command engine

// A test that links the information refresh and the caches (LOCFAKES_REAL_INFO) gets the real
// ones.
#ifndef LOCFAKES_REAL_INFO
int RefreshLocationInfo(Location* location, int flags, int force) {
    Record("RefreshLocationInfo", location, std::to_string(flags) + "," + std::to_string(force));
    return 1;
}
#endif
// A test that links the request processor (LOCFAKES_REAL_REQUESTS) gets its monitor messages.
#ifndef LOCFAKES_REAL_REQUESTS
int SendLoopMessage(Location* location) {
    Record("SendLoopMessage", location);
    if (Fakes.sendLoopClearsCheckNow)
        InterlockedAnd(&location->status, ~static_cast<LONG>(LS_CHECK_NOW));
    location->lastSend = CheckTime;
    return 0;
}
#endif

#ifndef LOCFAKES_REAL_INFO
void NetQueueDelete(NetQueue*, int treeFree) {
    Record("NetQueueDelete", nullptr, std::to_string(treeFree));
}
void NetChannelDelete(NetChannel*, int treeFree) {
    Record("NetChannelDelete", nullptr, std::to_string(treeFree));
}
void NetNamelistDelete(NetNamelist*, int treeFree) {
    Record("NetNamelistDelete", nullptr, std::to_string(treeFree));
}
void NetProcessDelete(NetProcess*, int treeFree) {
    Record("NetProcessDelete", nullptr, std::to_string(treeFree));
}
void NetTopicDelete(NetTopic* entry) {
    Record("NetTopicDelete", nullptr);
    // The entry knows its tree through the test's own record: the first word after the
    // header holds the address of the tree root.
    auto* node = reinterpret_cast<CSTreeNode*>(entry);
    CSTreeNode** root = *reinterpret_cast<CSTreeNode***>(CSTreeKey(node));
    CSTreeDelete(node, root, nullptr, sizeof(void*));
}
#endif

// ---------------------------------------------------------------------------------------------
// Object dialogs, network verification, event monitoring and export

DialogWords* FakeOpenDialogs = nullptr;
std::map<std::string, DialogTemplate*> FakeTemplatesByTitle;
FakeNetworkWindow FakeNetwork = {};

namespace {

// The open dialogs of these tests: windows the tests make, told as the dialogs would be.
void PostDialogs(UINT message, Location* sideALocation) {
    for (DialogWords* d = FakeOpenDialogs; d; d = d->next)
        if (d->window && (!sideALocation || d->sideA.location == sideALocation))
            PostMessageA(d->window, message, 0, 0);
}
void CloseDialogsOf(Location* location) {
    // A window unlinks its record as it closes: the windows are taken first.
    std::vector<HWND> closing;
    for (DialogWords* d = FakeOpenDialogs; d; d = d->next)
        if ((d->sideA.location == location || d->sideB.location == location) && d->window)
            closing.push_back(d->window);
    for (HWND window : closing)
        if (IsWindow(window)) SendMessageA(window, WM_CLOSE, 0, 0);
}

// A test linking the real dialog tables defines LOCFAKES_REAL_TABLES and uses theirs.
#ifndef LOCFAKES_REAL_TABLES
DialogTemplate* PCFFindDefByTitle(const char* title) {
    Record("PCFFindDefByTitle", nullptr, title);
    auto it = FakeTemplatesByTitle.find(title);
    return it == FakeTemplatesByTitle.end() ? nullptr : it->second;
}
void PCFFreeData(DialogTemplate*, ObjectRecord* record, int freeRecord) {
    Record("PCFFreeData", nullptr);
    if (freeRecord && record) CSFreeMem(record);
}
#endif


int ConsoleAdd(int, const char*, int mode, Location* group, int32_t reason, int32_t severityClass,
               const char*, int, const char*) {
    Record("ConsoleAdd", group,
           std::to_string(reason) + "," + std::to_string(severityClass) + "," +
               std::to_string(mode));
    return 0;
}
bool EventReadersRunning(Location* location) {
    for (CSTreeNode* n = CSTreeFirst(location->eventQueues); n; n = n->next)
        if (reinterpret_cast<FakeEventReader*>(n)->state != 0) return true;
    return false;
}
bool EventStopReaders(Location* location) {
    bool any = false;
    for (CSTreeNode* n = CSTreeFirst(location->eventQueues); n; n = n->next) {
        auto* reader = reinterpret_cast<FakeEventReader*>(n);
        if (reader->state == 0) continue;
        Record("StopEventThread", location, reader->name);
        any = true;
    }
    return any;
}
// The event queues and cluster trees of these tests hold nothing but their nodes.
void EventFreeQueues(Location* location) {
    Record("EventFreeQueues", location);
    CSTreeFree(&location->eventQueues, nullptr, nullptr);
}
int RequestNetworkAnalysis(int immediate, int force) {
    Record("RequestNetworkAnalysis", nullptr,
           std::to_string(immediate) + "," + std::to_string(force));
    return 0;
}
int RequestChannelAnalysis(Location* location) {
    Record("RequestChannelAnalysis", location);
    return 0;
}
void NetFreeClusterTree(CSTreeNode** tree) {
    Record("NetFreeClusterTree", nullptr);
    CSTreeFree(tree, nullptr, nullptr);
}


void AutoExportSetNextTime(Location* location) {
    Record("AutoExportSetNextTime", location);
}

} // namespace

void LocFakesInstall() {
    AccessShell.viewAddLocation = ViewAddLocation;
    AccessShell.viewUpdateLocation = ViewUpdateLocation;
    AccessShell.viewBeginUpdate = ViewBeginUpdate;
    AccessShell.viewEndUpdate = ViewEndUpdate;
    AccessShell.listRemoveLocation = ListRemoveLocation;
    AccessShell.treeRemoveLocation = TreeRemoveLocation;
    AccessShell.freeDialogSettings = FreeDlgSettings;
    AccessNetwork.consoleAdd = ConsoleAdd;
    AccessNetwork.eventReadersRunning = EventReadersRunning;
    AccessNetwork.stopEventReaders = EventStopReaders;
    AccessNetwork.freeEventQueues = EventFreeQueues;
    AccessNetwork.requestNetworkAnalysis = RequestNetworkAnalysis;
    AccessNetwork.requestChannelAnalysis = RequestChannelAnalysis;
    AccessNetwork.freeClusterTree = NetFreeClusterTree;
    // No analysis runs here: a location may always be freed (the default holds nothing).
    AccessNetwork.networkWindowOpen = [] { return FakeNetwork.open; };
    AccessNetwork.networkWindow = [] { return FakeNetwork.mainWindow; };
    AccessDialogWindows.postDialogs = PostDialogs;
    AccessDialogWindows.closeDialogsOf = CloseDialogsOf;
    AccessDialogWindows.firstDialog = [] { return FakeOpenDialogs; };
    AccessDialogTables.findDefByTitle = PCFFindDefByTitle;
    AccessDialogTables.freeData = PCFFreeData;
#ifdef LOCFAKES_REAL_TABLES
    // The real tables, with the builder and the checks the road's fakes otherwise stand for.
    PCFInstallAccessTables();
    AccessDialogCommands.buildCommand = PCFBuildCommand;
    AccessDialogCommands.actionAllowed = PCFActionAllowed;
    AccessDialogReplies.storeReplyInt = PCFStoreReplyInt;
#endif
    AccessTools.autoExportNextTime = AutoExportSetNextTime;
}

namespace {

// The fakes are in force for the whole test program, as the neighbours they stand for are.
const bool LocFakesInstalled = (LocFakesInstall(), true);

} // namespace
