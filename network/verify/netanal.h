// The background worker, the network analysis and the network window as the command engine
// and the shell see them. Declarations only; the network verification defines everything here.
#pragma once

#include <windows.h>
#include <cstdint>

struct CSTreeNode;
struct Location;
struct SemQueue;

constexpr UINT UM_NETWORK_RESULTS = 11336;
constexpr UINT UM_NETWORK_ANALYSING = 11340;
constexpr UINT UM_NETNAMES_CHANGED = 11246;

// The background worker's request queue (LocationRequest records, oldest first).
extern SemQueue AnalyserQueue;

// Starts the background worker; 0, or the system error code.
uint32_t StartAnalyserThread();
// Queues the worker's end request while it runs; 0, or -1 when storage runs out.
int StopAnalyserThread();
int RequestNetworkAnalysis(int immediate, int force);
int RequestChannelAnalysis(Location* location);
// Frees a cluster tree with its records (the links on them go too); the tree becomes empty.
// The location records call it for a location's own cluster tree when it is deleted.
void NetFreeClusterTree(CSTreeNode** tree);

// The background worker holds the locations while an analysis or a re-link walks their caches
// and links; the GUI thread frees a location only when it can take them at once (it never waits
// for an analysis), else later.
void NetHoldLocations();
bool NetTryHoldLocations();
void NetReleaseLocations();

// The network window's record (the fields the shell and the command engine use; the network
// window's own record holds more behind them).
struct VerifyWindowRecord {
    uint32_t flags;
    int32_t creationTime;
    HWND mainWindow;
    HMENU menu;
};

// The open network window, or null.
extern VerifyWindowRecord* CurrentVerifyWindow;

// Opens the network window, or gives the open one the focus; the window or null.
HWND VerifyWindow();
