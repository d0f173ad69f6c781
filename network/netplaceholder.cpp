// Placeholder of the network window and its analyser until that part is built: the window
// tells the operator plainly that it is not available, and no analysis runs.
#include <windows.h>

#include "cslist.h"
#include "cstree.h"
#include "netanal.h"

SemQueue AnalyserQueue = {};
VerifyWindowRecord* CurrentVerifyWindow = nullptr;

HWND VerifyWindow() {
    MessageBoxA(nullptr, "The network window is not available in this version of TARVO.",
                "Not available", MB_OK | MB_ICONINFORMATION);
    return nullptr;
}
uint32_t StartAnalyserThread() {
    return 0;
}
int StopAnalyserThread() {
    return 0;
}
int RequestNetworkAnalysis(int, int) {
    return 0;
}
int RequestChannelAnalysis(Location*) {
    return 0;
}
void NetFreeClusterTree(CSTreeNode** tree) {
    CSTreeFree(tree, nullptr, nullptr);
}

// The background worker of the network analysis: none runs, so nothing waits for it.
void StartBackgroundWorker() {}
void StopBackgroundWorker() {}
