// What the location records call of the parts around them: the location threads, command
// templates, information refresh and monitor messages of the command engine, the object
// caches, and the shell's main window, view and profile. Declared here until those parts
// publish their own headers; each is defined by the part that owns it.
#pragma once

#include <windows.h>
#include <cstdint>

#include "location.h"
#include "prf.h"

struct DialogWords;
struct CSTreeNode;
struct NetQueue;
struct NetChannel;
struct NetNamelist;
struct NetProcess;
struct NetTopic;

// The shell: the main window, the program state and the window messages the location code
// sends.
extern HWND MainWindow;
extern volatile uint16_t ProgramState;
constexpr uint16_t PROGRAM_ENDING = 0x1;
constexpr UINT UM_REPAINT = 11228;
constexpr UINT UM_SHOW_STATUS = 11230;
constexpr UINT UM_LOCATIONS_CHANGED = 11245;
constexpr int IDI_MAIN = 2;       // the program icon
constexpr int IDI_MAIN_ERROR = 4; // the main window's icon while locations fail

// The profile values the location code reads (objo, objr, objrty, autod, chsrate, chstype,
// defaultAuthority) and the preference bits it tests (PO_ALTER_MAIN_ICON).
// Settings-word bit of the preference "monitor".
constexpr uint32_t SETTINGS_MONITOR = 0x1;

// The location view; each may be called on any thread. ViewOptions (bit 0x1: the tree view,
// else the list box) is kept with the profile.
int ViewAddLocation(Location* location);
int ViewUpdateLocation(Location* location);
int ViewBeginUpdate();
int ViewEndUpdate();
int TreeRemoveLocation(Location* location);
int ListRemoveLocation(Location* location);

// The location threads.
int StartPutThread(Location* location);
int EndPutThread(Location* location);
int EndGetThread(Location* location);

// Command templates: expands and starts one; *result is a CSGetMem text to free, or null.
int FormatObjectTemplate(char** result, DialogWords* dialog, Location* location, int objectFlag,
                         const char* commandTemplate);
// Information refresh: flags 0x1 queue manager, 0x2 object lists, 0x4 channel status.
int RefreshLocationInfo(Location* location, int flags, int force);
// Queues the location's monitor message; clears LS_CHECK_NOW and sets lastSend.
int SendLoopMessage(Location* location);
// Removes and frees every PendingRequest of the location; the caller holds lock 5.
void FreeLocationRequests(Location* location);

// The object caches: each entry leaves the view and releases its pooled texts; a nonzero
// tree-free flag leaves the node to the tree walk that frees it.
void NetQueueDelete(NetQueue* entry, int treeFree);
void NetChannelDelete(NetChannel* entry, int treeFree);
void NetNamelistDelete(NetNamelist* entry, int treeFree);
void NetProcessDelete(NetProcess* entry, int treeFree);
void NetTopicDelete(NetTopic* entry); // always removes the entry from its tree

// Frees a DialogSettings tree with every record's filter texts and column list.
void FreeDlgSettings(CSTreeNode** tree);
