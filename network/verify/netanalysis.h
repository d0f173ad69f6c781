// One network analysis: every taking-part location linked to its partners, its clusters
// gathered, its queues resolved, its problems raised, built into a result tree and a laid-out
// picture that the network window is handed whole. Runs on the background worker under lock 1
// (the tests and the benchmark call it on their own thread, holding it as well).
#pragma once

#include <cstdint>

#include "netint.h"

// What one analysis looks at beside the caches.
struct NetAnalysisSettings {
    uint32_t settings; // AppOptions.settings: descriptions, JX version, checks, resolution
    uint32_t po2;      // the problem priority icon
    const NetSearch* search;
    NetMatcher matcher;
    int32_t layout;          // the picture's layout
    uint32_t generation;     // the window's picture generation the layout starts from
    volatile LONG* abandon;  // nonzero: stop at the next location (null: never)
};
// The settings of the open window and the program's preferences.
NetAnalysisSettings NetCurrentSettings();

// Runs one analysis over every location of LocationTree; the caller holds lock 1. Returns the
// result (a tracked block the receiver frees with NetResultFree), or null when storage ran out
// or the analysis was abandoned; *failure then names what failed ("" when abandoned).
NetResult* NetRunAnalysis(const NetAnalysisSettings& settings, const char** failure);

// Where the result's header and line template come from (tests put a failing one in place).
extern void* (*NetResultAllocate)(size_t size);

// The worker's analysis: nothing while the window is closed; otherwise posts
// UM_NETWORK_ANALYSING (1, then 0) and hands the result over with UM_NETWORK_RESULTS. The
// caller holds lock 1.
void DoAnalyseNetwork();
// The worker's re-link of one location named by its key (a type 5 request): takes lock 1,
// links the location's channels anew and hands the window the picture's new links.
void NetRelinkLocation(const char* qmName, const char* monitorQueue);

// The results waiting for the window (each taken by the window, or freed by its close).
NetResult* NetTakePostedResult();
// Frees the clusters the analyses keep (the network's and each location's); under lock 1.
void NetFreeAnalysisState();
NetPicture* NetTakePostedLinks();
void NetDropPosted();

// The text of a role set: a leading blank, then "Repository", "Member" or "ClusSdr" or
// "ClusRcvr", "Publish" and "Subscribe", joined by ",".
void ClusterRoleText(uint32_t roles, char* out, size_t size);
enum NetClusterRole : uint32_t {
    NCR_REPOSITORY = 0x1,
    NCR_SECOND_REPOSITORY = 0x2,
    NCR_SENDER = 0x4,
    NCR_RECEIVER = 0x8,
    NCR_QUEUE = 0x10,
    NCR_INSTANCE = 0x20,
};
