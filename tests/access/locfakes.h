// Recording stand-ins for the parts around the location records (views, threads, caches,
// console, export schedule), so that the location code is tested on its own.
#pragma once

#include "location.h"

#include "accesshooks.h"
#include "csmessages.h"
#include "csprofile.h"
#include "cssettings.h"
#include "jxthread.h"
#include "locinfo.h"
#include "netcache.h"
#include "ownreq.h"
#include "pcfcmd.h"
#include "pcfreply.h"

#include <map>
#include <string>
#include <vector>

struct DialogTemplate;

// Every call a fake receives, as "Name(qmName)" or "Name(qmName,detail)", in order.
extern std::vector<std::string> FakeCalls;

// View updates made while the calling thread held lock 5 (there must be none).
extern int ViewUpdatesUnderLock5;
// View updates made while the calling thread held the location tree (there must be none).
extern int ViewUpdatesUnderTreeLock;

// The open object dialogs as the fakes tell them (newest first, linked through next).
extern DialogWords* FakeOpenDialogs;

// The templates PCFFindDefByTitle answers, by title (none by default).
extern std::map<std::string, DialogTemplate*> FakeTemplatesByTitle;

// Behaviour switches of the fakes.
struct FakeSwitches {
    bool sendLoopClearsCheckNow = true; // as the real monitor message sender does
    bool endPutStopsThread = false;     // EndPutThread clears putState at once
};
extern FakeSwitches Fakes;

// An event queue of these tests: a node of a location's eventQueues, keyed by its name; a
// reader runs while state is not 0.
struct FakeEventReader {
    CSTreeNode header;
    char name[LOC_NAME];
    int32_t state;
};

// The network window as the fakes report it: open or not, and its main window.
struct FakeNetworkWindow {
    bool open;
    HWND mainWindow;
};
extern FakeNetworkWindow FakeNetwork;

// Puts the fakes into the tables through which the location code reaches its neighbours
// (done once as the test program starts; a test that changes a member puts it back).
void LocFakesInstall();

// Clears the call log, the switches, the location tree and the program-wide values.
void FakeReset();
// Records a call of a fake.
void FakeRecord(const char* name, const Location* location, const std::string& detail = "");
// How many recorded calls begin with the text.
int FakeCount(const std::string& prefix);

// A zero-filled template location with the given names.
Location MakeLocation(const char* qmName, const char* monitorQueue = "");
