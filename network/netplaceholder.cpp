// Placeholder of the network window and its analyser until that part is built: the window
// tells the operator plainly that it is not available, and no analysis runs. The background
// worker runs, for the program's own commands that name no location (the saved dialogs, the
// event definitions and the console), which it serves as a reply reader would, its replies
// going straight to reply processing; analysis requests are let go.
#include <windows.h>

#include <cstring>

#include "cslist.h"
#include "cssettings.h"
#include "csmem.h"
#include "cstree.h"
#include "jxstruct.h"
#include "locdeps.h"
#include "netanal.h"
#include "ownreq.h"
#include "prf.h"
#include "putreq.h"

void HttpListenerStart(HWND preferences);

// The worker's queue: made by StartAnalyserThread on the GUI thread, used by the producers
// and the worker under its own guard, ended by the worker.
SemQueue AnalyserQueue = {};
VerifyWindowRecord* CurrentVerifyWindow = nullptr;

namespace {

// ProgramState: the background worker runs. Set by StartAnalyserThread before the thread
// starts, cleared by the worker as it ends (atomically: the GUI thread changes other bits).
constexpr uint16_t NETP_WORKER_RUNNING = 0x4;
constexpr DWORD NETP_IDLE_WAIT_MS = 300000;

DWORD WINAPI NetpWorker(LPVOID) {
    // "Auto start HTTP Server": the web listener starts with the worker.
    if (AppOptions.po2 & PO2_AUTO_HTTP) HttpListenerStart(nullptr);
    for (;;) {
        LocationRequest r;
        void* block = nullptr;
        size_t length = 0;
        int got = CSSemQueueTake(&AnalyserQueue, NETP_IDLE_WAIT_MS, &r, sizeof(r), &block,
                                 &length);
        if (got == CS_SEMQUEUE_TIMEOUT) continue;
        if (got != CS_SEMQUEUE_TAKEN || length < sizeof(r)) {
            if (block) CSFreeMem(block);
            break;
        }
        bool end = r.type == 2;
        if (r.type == 1 && block) {
            // A local request: its replies are handed to reply processing under its id.
            JXMD md;
            memset(&md, 0, sizeof(md));
            md.MsgType = JXMT_REQUEST;
            memcpy(md.MsgId, r.messageId, sizeof(md.MsgId));
            ReplyRouting routing = {nullptr, -1, nullptr, nullptr, &md};
            int stop = 0;
            ProcessCommand(&routing, &stop, block, r.dataLength);
        }
        if (block) CSFreeMem(block);
        if (end) break;
    }
    CSSemQueueTerm(&AnalyserQueue);
    __atomic_and_fetch(&ProgramState, static_cast<uint16_t>(~NETP_WORKER_RUNNING),
                       __ATOMIC_SEQ_CST);
    return 0;
}

} // namespace

HWND VerifyWindow() {
    MessageBoxA(nullptr, "The network window is not available in this version of TARVO.",
                "Not available", MB_OK | MB_ICONINFORMATION);
    return nullptr;
}

uint32_t StartAnalyserThread() {
    if (ProgramState & NETP_WORKER_RUNNING) return 0;
    memset(&AnalyserQueue, 0, sizeof(AnalyserQueue));
    if (CSSemQueueInit(&AnalyserQueue)) return GetLastError();
    __atomic_or_fetch(&ProgramState, NETP_WORKER_RUNNING, __ATOMIC_SEQ_CST);
    HANDLE thread = CreateThread(nullptr, 0, NetpWorker, nullptr, 0, nullptr);
    if (!thread) {
        DWORD error = GetLastError();
        CSSemQueueTerm(&AnalyserQueue);
        __atomic_and_fetch(&ProgramState, static_cast<uint16_t>(~NETP_WORKER_RUNNING),
                           __ATOMIC_SEQ_CST);
        return error;
    }
    CloseHandle(thread);
    return 0;
}

int StopAnalyserThread() {
    if (!(ProgramState & NETP_WORKER_RUNNING)) return 0;
    LocationRequest r;
    memset(&r, 0, sizeof(r));
    r.type = 2;
    return CSSemQueuePut(&AnalyserQueue, sizeof(r), &r, nullptr);
}

// No analysis runs: its requests are not queued.
int RequestNetworkAnalysis(int, int) {
    return 0;
}
int RequestChannelAnalysis(Location*) {
    return 0;
}
void NetFreeClusterTree(CSTreeNode** tree) {
    CSTreeFree(tree, nullptr, nullptr);
}

void StartBackgroundWorker() {
    StartAnalyserThread();
}
void StopBackgroundWorker() {
    StopAnalyserThread();
}
