// The shared pieces of the stand-in tests and benchmarks (roadstandin.h).
#include "roadstandin.h"

#include "jxbind.h"
#include "jxthread.h"
#include "jxtwin.h"
#include "location.h"
#include "qaccess.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

void RoadUseStandInLibraries() {
    std::string dir = JxtWinPath(JXT_DLL_DIR);
    SetEnvironmentVariableA("JXM_DLL_PATH", dir.c_str());
    SetEnvironmentVariableA("JXIC_DLL_PATH", dir.c_str());
    SetEnvironmentVariableA("RT58_JXLIBNAME", nullptr);
}

int32_t RoadTestNow = 0;
int32_t RoadSteppedClock() {
    return RoadTestNow;
}
int32_t RoadSystemClock() {
    return static_cast<int32_t>(time(nullptr));
}

// Nothing in the environment changes when the start fails. Libraries are not chosen here;
// RoadUseStandInLibraries does that.
bool RoadStartStandIn(JxtWinQmgr* qm, const char* name) {
    if (!qm->Start(name, "--default")) return false;
    SetEnvironmentVariableA("JX_DATA_DIR", qm->UnixDir().c_str());
    // Deletes an inherited JX_SERVER, which would otherwise reach the libraries.
    SetEnvironmentVariableA("JX_SERVER", nullptr);
    return true;
}

bool RoadBenchStartQmgr(JxtWinQmgr* qm, const char* name) {
    if (!qm->Start(name, "--default")) {
        printf("the stand-in queue manager did not start: %s\n", qm->Error().c_str());
        return false;
    }
    std::string dir = JxtWinPath(JXT_DLL_DIR);
    SetEnvironmentVariableA("JXM_DLL_PATH", dir.c_str());
    SetEnvironmentVariableA("JX_DATA_DIR", qm->UnixDir().c_str());
    return true;
}

// Returns nothing, so the caller reads the location's state to tell success from a timeout. The
// unsigned tick difference stays right when GetTickCount wraps.
void RoadBenchPump(DWORD ms, const Location* location, bool (*done)(const Location*)) {
    DWORD start = GetTickCount();
    while (!done(location) && GetTickCount() - start < ms) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        // Wakes on a message or after 10 ms, because the state that done() reads is changed by
        // other threads and need not come with a message.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

// Only the put thread is started here. The reply reader starts when the pump dispatches
// UM_LOCATION_CONNECTED to RoadBenchMainProc, so that window must belong to the calling thread.
Location* RoadBenchConnect(Location* l) {
    Location* location = AddLocation(l);
    StartPutThread(location);
    RoadBenchPump(10000, location, [](const Location* x) {
        return (x->putState & LT_CONNECTED) && (x->getState & LT_CONNECTED);
    });
    if (!(location->getState & LT_CONNECTED)) {
        printf("the location did not connect\n");
        return nullptr;
    }
    return location;
}

// As the shell answers the location threads' messages.
LRESULT CALLBACK RoadBenchMainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* location = reinterpret_cast<Location*>(lParam);
    switch (message) {
    case UM_LOCATION_CONNECTED:
        StartGetThread(location);
        return 0;
    case UM_START_PUT_THREAD:
        StartPutThread(location);
        return 0;
    case UM_GET_THREAD_ENDED:
        // The end of the reader takes a put thread that still runs down with it.
        if (location->putState & LT_RUNNING) EndPutThread(location);
        LocationEndMessageTaken(location);
        return 0;
    case UM_PUT_THREAD_ENDED:
        LocationEndMessageTaken(location);
        return 0;
    case UM_LOCATION_CHANGED:
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

// A failure part way leaves the handles opened so far in c, and RoadPlainClose releases them. A
// completion with a warning counts as success.
bool RoadPlainOpen(RoadPlainConnection* c, const char* qmName, const char* replyModel) {
    JXApiTable* api = &ServerApi;
    JXLONG cc, rc;
    api->JXCONN(qmName, &c->hconn, &cc, &rc);
    if (cc == JXCC_FAILED) return false;
    JXOD command = JXOD_DEFAULT;
    PadObjectField(command.ObjectName, "SYSTEM.ADMIN.COMMAND.QUEUE");
    JXOD reply = JXOD_DEFAULT;
    PadObjectField(reply.ObjectName, replyModel);
    PadObjectField(reply.DynamicQName, "BENCH.*");
    api->JXOPEN(c->hconn, &command, JXOO_OUTPUT, &c->out, &cc, &rc);
    if (cc == JXCC_FAILED) return false;
    api->JXOPEN(c->hconn, &reply, JXOO_INPUT_EXCLUSIVE, &c->in, &cc, &rc);
    if (cc == JXCC_FAILED) return false;
    // Copied only after the open, which puts the created queue's name in place of the model's.
    memcpy(c->replyQueue, reply.ObjectName, sizeof(c->replyQueue));
    return true;
}

// Handles still at -1 were not opened and are skipped. The queues are closed before their
// connection goes.
void RoadPlainClose(RoadPlainConnection* c) {
    JXApiTable* api = &ServerApi;
    JXLONG cc, rc;
    if (c->in != -1) api->JXCLOSE(c->hconn, &c->in, 0, &cc, &rc);
    if (c->out != -1) api->JXCLOSE(c->hconn, &c->out, 0, &cc, &rc);
    if (c->hconn != -1) api->JXDISC(&c->hconn, &cc, &rc);
}

bool RoadPlainPut(RoadPlainConnection* c, const void* message, int32_t length) {
    JXMD md = JXMD_DEFAULT;
    md.MsgType = JXMT_REQUEST;
    md.Report = JXRO_PASS_MSG_ID;
    memcpy(md.Format, JXFMT_ADMIN, 8);
    memcpy(md.ReplyToQ, c->replyQueue, 48);
    JXPMO pmo = JXPMO_DEFAULT;
    // Outside a unit of work, the message is available to the command server at once, without a
    // commit.
    pmo.Options = JXPMO_NO_SYNCPOINT;
    JXLONG cc, rc;
    ServerApi.JXPUT(c->hconn, c->out, &md, &pmo, length, const_cast<void*>(message), &cc, &rc);
    return cc != JXCC_FAILED;
}
