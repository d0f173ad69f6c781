// The fixture of the location-thread tests: the fake bound through the forwarding library and
// a main window that answers the threads' messages as the shell does.
#include "roadtest.h"

#include "cs.h"
#include "jxbind.h"
#include "accesshooks.h"
#include "csmessages.h"

#include <mutex>
#include <string>

// The fixture whose test is running. The static MainProc reaches its object through this pointer,
// and while it is null messages get the default handling.
RoadTest* RoadTest::current_ = nullptr;

namespace {

// Shared by the test's thread and the put threads that wait, so the fields are read and written
// under the mutex.
struct VirtualState {
    std::mutex mutex;
    DWORD limit = 0;
    int budget = 0;
    DWORD now = 0;
    std::vector<DWORD> waits;
    std::function<void(DWORD)> onTime;
};
VirtualState& Virtual() {
    static VirtualState state;
    return state;
}

// Decides under the lock whether this wait is virtual; an empty onTime afterwards means a real
// one. With limit 60000 and budget 2, a wait of 5000 on an empty queue returns a timeout at once,
// leaving the clock at 105000 and the budget at 1. INFINITE exceeds any smaller limit, so such a
// wait stays real.
int VirtualWait(SemQueue* queue, DWORD timeoutMs, void* record, size_t recordSize, void** userBlock,
                size_t* length) {
    VirtualState& v = Virtual();
    std::function<void(DWORD)> onTime;
    DWORD now = 0;
    {
        std::lock_guard<std::mutex> hold(v.mutex);
        v.waits.push_back(timeoutMs);
        if (timeoutMs > v.limit || v.budget <= 0)
            onTime = nullptr;
        else
            onTime = v.onTime ? v.onTime : [](DWORD) {};
    }
    if (!onTime) return CSSemQueueTake(queue, timeoutMs, record, recordSize, userBlock, length);
    // Polls without waiting. A request found here, or any other answer but a timeout, costs no
    // budget and does not move the clock.
    int rc = CSSemQueueTake(queue, 0, record, recordSize, userBlock, length);
    if (rc != CS_SEMQUEUE_TIMEOUT) return rc;
    {
        std::lock_guard<std::mutex> hold(v.mutex);
        v.budget--;
        v.now += timeoutMs;
        now = v.now;
    }
    // Runs on the waiting thread with the mutex released, so the callback may call Now, AddBudget
    // or OnTime, which lock it again.
    onTime(now);
    return CS_SEMQUEUE_TIMEOUT;
}

} // namespace

// Starts the clock at 100000 and drops the recorded waits and the callback, so OnTime has to be
// called after Install.
void VirtualWaits::Install(DWORD limit, int budget) {
    VirtualState& v = Virtual();
    std::lock_guard<std::mutex> hold(v.mutex);
    v.limit = limit;
    v.budget = budget;
    v.now = 100000;
    v.waits.clear();
    v.onTime = nullptr;
    LocationRequestWait = VirtualWait;
}

// The real wait is put back first. A thread already on its way into VirtualWait then finds no
// budget and waits for real too. The recorded waits and the clock stay readable.
void VirtualWaits::Remove() {
    LocationRequestWait = CSSemQueueTake;
    VirtualState& v = Virtual();
    std::lock_guard<std::mutex> hold(v.mutex);
    v.budget = 0;
    v.onTime = nullptr;
}

std::vector<DWORD> VirtualWaits::Waits() {
    VirtualState& v = Virtual();
    std::lock_guard<std::mutex> hold(v.mutex);
    return v.waits;
}

DWORD VirtualWaits::Now() {
    VirtualState& v = Virtual();
    std::lock_guard<std::mutex> hold(v.mutex);
    return v.now;
}

// Counts from the next wait on; a thread already blocked in a real wait is not woken.
void VirtualWaits::AddBudget(int waits) {
    VirtualState& v = Virtual();
    std::lock_guard<std::mutex> hold(v.mutex);
    v.budget += waits;
}

// VirtualWait works on its own copy, so a callback already under way finishes unchanged.
void VirtualWaits::OnTime(std::function<void(DWORD now)> callback) {
    VirtualState& v = Virtual();
    std::lock_guard<std::mutex> hold(v.mutex);
    v.onTime = std::move(callback);
}

void RoadTest::SetUp() {
    FakeReset();
    RoadFakeReset();
    fake.Reset();
    current_ = this;
    main_ = RoadMessageWindow("RoadTestMain", MainProc);
    ASSERT_NE(main_, nullptr);
    MainWindow = main_;
    // The thread that runs the test plays the GUI thread, so messages are answered only while it
    // pumps.
    GuiThreadId = GetCurrentThreadId();
}

void RoadTest::TearDown() {
    // Comes first, since ending the threads needs the window and current_ to answer their last
    // messages.
    EndAll();
    VirtualWaits::Remove();
    // Read before the fakes are reset, which clears the counts.
    EXPECT_EQ(ViewUpdatesUnderLock5, 0) << "a view update waited for the GUI under lock 5";
    EXPECT_EQ(ViewUpdatesUnderTreeLock, 0) << "a view update waited for the GUI under the tree";
    FakeReset();
    MainWindow = nullptr;
    DestroyWindow(main_);
    current_ = nullptr;
    AppOptions = {};
}

// Callers must use the returned pointer; l ends with this call.
Location* RoadTest::Add(const char* qmName, uint32_t options) {
    Location l = MakeLocation(qmName);
    l.options = options;
    strcpy(l.replyQueue, "SYSTEM.DEFAULT.MODEL.QUEUE");
    l.retryInterval = 60;
    return AddLocation(&l);
}

// done() is asked after the queue has been drained, so even with ms at 0 the messages already
// waiting are dispatched once.
bool RoadTest::Pump(const std::function<bool()>& done, DWORD ms) {
    DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (done()) return true;
        if (GetTickCount() - start >= ms) return done();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

// Dispatches nothing, so a condition that depends on the main window's answer, such as the start
// of the reply reader, needs Pump instead.
bool RoadTest::WaitUntil(const std::function<bool()>& done, DWORD ms) {
    DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start >= ms) return done();
        Sleep(1); // a poll of the state awaited, not a wait that hopes
    }
    return true;
}

// Holds the running threads, asks each put side to end, then pumps until both state words of every
// location read 0. If that takes over 10 s, it forces the end and pumps again. The casts rely on a
// Location beginning with its tree node.
void RoadTest::EndAll() {
    auto anyRunning = [] {
        for (CSTreeNode* n = CSTreeFirst(LocationTree); n; n = n->next) {
            auto* l = reinterpret_cast<Location*>(n);
            if (l->putState || l->getState) return true;
        }
        return false;
    };
    // The threads that run are held, so that the test ends only once they have gone.
    std::vector<HANDLE> running;
    for (CSTreeNode* n = CSTreeFirst(LocationTree); n; n = n->next) {
        auto* l = reinterpret_cast<Location*>(n);
        if (HANDLE t = l->putState ? HoldThread(l->putThreadId) : nullptr) running.push_back(t);
        if (HANDLE t = l->getState ? HoldThread(l->getThreadId) : nullptr) running.push_back(t);
    }
    for (CSTreeNode* n = CSTreeFirst(LocationTree); n; n = n->next)
        EndPutThread(reinterpret_cast<Location*>(n));
    if (!Pump([&] { return !anyRunning(); }, 10000)) {
        // A thread stuck in a wait: the program's end and a lost connection release it.
        ProgramState = ProgramState | PROGRAM_ENDING;
        fake.BreakConnections();
        Pump([&] { return !anyRunning(); }, 10000);
    }
    EXPECT_FALSE(anyRunning()) << "the location threads ended";
    for (HANDLE t : running)
        EXPECT_TRUE(Ended(t)) << "a location thread still runs after its state word read 0";
    // Clears the ending flag, which would otherwise carry over into the next test.
    ProgramState = 0;
}

// The caller owns the handle and passes it to Ended, which closes it. While it is open, the system
// cannot give the thread's id to another thread.
HANDLE RoadTest::HoldThread(DWORD threadId) {
    return threadId ? OpenThread(SYNCHRONIZE, FALSE, threadId) : nullptr;
}

// Pumps while it waits, since a thread may still need the window's answer to finish. The handle is
// closed even on a timeout, so it can be passed only once.
bool RoadTest::Ended(HANDLE thread, DWORD ms) {
    if (!thread) return true;
    bool ended = Pump([&] { return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; }, ms);
    CloseHandle(thread);
    return ended;
}

// Counts the connected messages beforehand, so that connecting a location again waits for a new
// message and is not satisfied by an old one. The reader is started by OnThreadMessage during the
// pump.
bool RoadTest::Connect(Location* location) {
    auto connectedMessages = [this] {
        int n = 0;
        for (UINT m : received)
            n += m == UM_LOCATION_CONNECTED;
        return n;
    };
    int before = connectedMessages();
    if (StartPutThread(location)) return false;
    bool single = (location->options & LO_SINGLE_THREAD) != 0;
    // The put side has connected and opened its reply queue once its message arrived.
    return Pump([&] {
        return connectedMessages() > before && (location->putState & LT_CONNECTED) &&
               (single || (location->getState & LT_CONNECTED));
    });
}

LRESULT CALLBACK RoadTest::MainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Relies on the location messages having consecutive numbers, with the Location in lParam.
    if (current_ && message >= UM_LOCATION_CONNECTED && message <= UM_LOCATION_CHANGED) {
        current_->OnThreadMessage(message, reinterpret_cast<Location*>(lParam));
        return 0;
    }
    if (current_ && message == UM_CONFIG_LOADED) {
        current_->received.push_back(message);
        return 0;
    }
    if (current_ && message == UM_USERID_PROMPT) {
        current_->received.push_back(message);
        if (current_->onUseridPrompt) current_->onUseridPrompt(reinterpret_cast<Location*>(lParam));
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// As the shell answers the location threads' messages.
void RoadTest::OnThreadMessage(UINT message, Location* location) {
    // Runs before the message is added, so the callback sees received without it.
    if (onThreadMessage) onThreadMessage(message, location);
    received.push_back(message);
    switch (message) {
    case UM_LOCATION_CONNECTED:
        if (!(location->options & LO_SINGLE_THREAD)) StartGetThread(location);
        break;
    case UM_PUT_THREAD_ENDED:
    case UM_GET_THREAD_ENDED: {
        // LocationEndMessageTaken comes last, and the return skips the status update below, so the
        // location is not touched after it.
        TakeThreadEnd(location, message == UM_PUT_THREAD_ENDED);
        SetLocationStatus(location, 0, 0, 0);
        LocationEndMessageTaken(location);
        return;
    }
    case UM_START_PUT_THREAD:
        StartPutThread(location);
        break;
    default:
        break;
    }
    SetLocationStatus(location, 0, 0, 0);
}
