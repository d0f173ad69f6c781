// The fixture of the dispatch and reply tests.
#include "dispatchtest.h"

#include "accesshooks.h"
#include "pcfreply.h"

#include <cstring>
#include <map>

namespace {
// Counts by message number, kept outside the fixture because a window procedure has no access to
// it. SetUp clears them, so a count covers one test.
std::map<UINT, int> DialogReceived;
DialogWords* WindowDialog; // the dialog of the test's dialog window

LRESULT CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= WM_USER || message == WM_CLOSE) { // a close is counted, not carried out
        DialogReceived[message]++;
        if (message == UM_PCF_SET_TIMES) PCFPostedRefreshTimes(WindowDialog, lParam);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
} // namespace

// AddLocation returns the location the tests use, so the request queue and the running state are
// set on that one and not on the local l.
void DispatchTest::SetUp() {
    FakeReset();
    RoadFakeReset();
    DialogReceived.clear();
    WindowDialog = nullptr;
    Location l = MakeLocation("QM1");
    strcpy(l.openReplyQueue, "TARVO.ME.DYN1");
    location = AddLocation(&l);
    ASSERT_EQ(CSSemQueueInit(&location->putRequests), 0);
    location->putState = LT_RUNNING;
    dialogWindow = RoadMessageWindow("RoadTestDialog", DialogProc);
}

void DispatchTest::TearDown() {
    location->putState = 0;
    CSLock(CS_LOCK_REPLIES);
    // The loop ends only because FreePendingRequest takes the request off the list; it runs under
    // the replies lock, which guards that list.
    while (PendingRequests.first)
        FreePendingRequest(reinterpret_cast<PendingRequest*>(PendingRequests.first));
    CSUnlock(CS_LOCK_REPLIES);
    // Read before the fakes are reset, which clears the counts.
    EXPECT_EQ(ViewUpdatesUnderLock5, 0) << "a view update waited for the GUI under lock 5";
    EXPECT_EQ(ViewUpdatesUnderTreeLock, 0) << "a view update waited for the GUI under the tree";
    FakeReset();
    DestroyWindow(dialogWindow);
    AppOptions = {};
}

bool DispatchTest::TakeRequest(LocationRequest* request, std::string* data) {
    void* block = nullptr;
    if (CSSemQueueTake(&location->putRequests, 0, request, sizeof(*request), &block, nullptr) !=
        CS_SEMQUEUE_TAKEN)
        return false;
    *data = block ? std::string(static_cast<char*>(block), request->dataLength) : "";
    // The block taken with the request belongs to the taker, so it is freed once its bytes are
    // copied.
    if (block) CSFreeMem(block);
    return true;
}

DialogWords* DispatchTest::MakeDialog(DialogTemplate* templ, Location* on) {
    // The fixture has one dialog: a second call in a test wipes and reuses the first one.
    memset(&dialog, 0, sizeof(dialog));
    dialog.templ = templ;
    dialog.window = dialogWindow;
    WindowDialog = &dialog;
    dialog.sideA.location = on;
    return &dialog;
}

int DispatchTest::InquireQmgr(Location* on, uint32_t context, PendingCallback callback) {
    return PCFDoCommand(nullptr, 1, 1, &TestQmgrTemplate, nullptr, nullptr, on, 0, context,
                        callback);
}

// Posted messages are counted only when dispatched, so the window's queue is emptied first. The
// result is the total since SetUp, not since the last call, and 0 for a message that never came.
int DispatchTest::DialogMessages(UINT message) {
    MSG msg;
    while (PeekMessageA(&msg, dialogWindow, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    return DialogReceived[message];
}
