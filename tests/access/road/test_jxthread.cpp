// The location threads against the recording fake: connecting both sides, a command's round
// trip, single-thread polling, connect limits and retries, the reader's buffer and message
// handling, the user-id prompt, the command server's start and the stop sequence.
#include "roadtest.h"

#include "cs.h"
#include "accesshooks.h"
#include "csmessages.h"
#include "ownids.h"
#include "pcfcmd.h"
#include "pcfmsg.h"
#include "csprofile.h"
#include "putreq.h"
#include "qaccess.h"
#include "roadpriv.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace {

int32_t FixedNow = 0;
int32_t FixedClock() {
    return FixedNow;
}
int32_t RealClock() {
    return static_cast<int32_t>(time(nullptr));
}

bool Has(const std::vector<std::string>& log, const std::string& call) {
    for (const std::string& c : log)
        if (c == call) return true;
    return false;
}

// A command server that answers every request with count replies, the last marked last.
void AnswerWith(FakeQmgr& fake, int count, int32_t reason = 0) {
    fake.commandServer = [&fake, count, reason](const FakeMessage& request) {
        PCFHeader h;
        memcpy(&h, request.data.data(), sizeof(h));
        JXMD md = FakeMd("JXADMIN ");
        md.MsgType = JXMT_REPLY;
        memcpy(md.MsgId, request.md.MsgId, 24);
        memcpy(md.CorrelId, request.md.MsgId, 24);
        for (int i = 1; i <= count; i++) {
            std::string reply = RoadReply(h.Command, i == count ? 1 : 0, reason,
                                          RoadStringParm(2016, "Q" + std::to_string(i)), 1);
            fake.PutRaw(FakeName(request.md.ReplyToQ), md, reply);
        }
    };
}

int Inquire(Location* location) {
    return PCFDoCommand(nullptr, 1, 1, &TestQmgrTemplate, nullptr, nullptr, location, 1, 7,
                        RecordingCallback);
}

// The pauses of a connect's waits, counted; each still takes its real time.
std::atomic<int> Pauses{0};
void CountedPause(DWORD ms) {
    Pauses++;
    Sleep(ms);
}
void DefaultPause(DWORD ms) {
    Sleep(ms);
}

class ThreadTest : public RoadTest {
  protected:
    void SetUp() override {
        RoadTest::SetUp();
        Pauses = 0;
        ConnectPause = CountedPause;
    }
    void TearDown() override {
        RoadTest::TearDown();
        LocationClock = RealClock;
        ConnectPause = DefaultPause;
    }
    // Asks the location's threads to end and holds its put thread at its wait after the
    // reader's stop, until Gate::open is set: the reader has gone, the put thread is ending.
    void HoldThePutThreadAtItsEnd(Location* l);
};

TEST_F(ThreadTest, BothSidesConnectThroughTheModelReplyQueueAndEndInOrder) {
    Location* l = Add("QM1");
    ASSERT_TRUE(Connect(l));
    std::string user = GetUserIdName();
    EXPECT_EQ(std::string(l->openReplyQueue), "TARVO." + user + ".DYN1");
    EXPECT_STREQ(l->targetQmName, "QM1");
    EXPECT_EQ(l->maxUncommitted, 5000);
    std::vector<std::string> log = fake.Log();
    EXPECT_TRUE(Has(log, "OPEN(SYSTEM.DEFAULT.MODEL.QUEUE,0x100010)"));
    // The reader is marked connected once it has its connection, and then opens the queue.
    std::string readerOpen = "OPEN(" + std::string(l->openReplyQueue) + ",0x100014)";
    EXPECT_TRUE(Pump([&] { return Has(fake.Log(), readerOpen); })) << ::testing::PrintToString(log);
    EXPECT_NE(l->putHconn, l->getHconn) << "the reader has a connection of its own";
    // The put side's handle of its temporary reply queue is never replaced by the cache.
    bool pinned = false;
    for (const OpenHandleEntry& e : l->putHandles->entries)
        if (strcmp(e.objectName, "SYSTEM.DEFAULT.MODEL.QUEUE") == 0) pinned = e.pinned != 0;
    EXPECT_TRUE(pinned);
    std::string replyQueue = l->openReplyQueue;

    received.clear();
    fake.ClearLog();
    ASSERT_EQ(EndPutThread(l), 0);
    auto ended = [&] {
        for (UINT m : received)
            if (m == UM_PUT_THREAD_ENDED) return true;
        return false;
    };
    ASSERT_TRUE(Pump([&] { return l->putState == 0 && l->getState == 0 && ended(); }));
    EXPECT_EQ(FakeCount("StopReader(QM1)"), 1) << "the reader got the stop command";
    FakeMessage stop;
    ASSERT_TRUE(fake.LastPut(replyQueue, &stop));
    EXPECT_EQ(stop.md.Expiry, 150);
    EXPECT_EQ(std::string(stop.md.Format, 8), "JXADMIN ");
    // The reader ends first; its end makes the GUI end the put thread.
    std::vector<UINT> order;
    for (UINT m : received)
        if (m == UM_GET_THREAD_ENDED || m == UM_PUT_THREAD_ENDED) order.push_back(m);
    EXPECT_EQ(order, (std::vector<UINT>{UM_GET_THREAD_ENDED, UM_PUT_THREAD_ENDED}));
    EXPECT_EQ(fake.OpenHandles(), 0);
    EXPECT_EQ(fake.Count("DISC"), 2);
}

// The information and the defaults are asked once per connection: a location whose put side
// disconnects is asked them again when it connects next, and so is every location reached
// through it, at its next request.
TEST_F(ThreadTest, ALocationIsAskedItsDefaultsAgainWhenItConnectsAgain) {
    Location* l = Add("QM1");
    Location t = MakeLocation("QMV");
    strcpy(t.viaName, "QM1");
    Location* via = AddLocation(&t);
    ASSERT_NE(via, nullptr);
    Location* other = Add("QM2"); // neither reached through it nor disconnected
    ASSERT_TRUE(Connect(l));
    constexpr uint32_t asked = LS_INFO_ASKED | LS_DEFAULTS_ASKED;
    for (Location* x : {l, via, other}) // as the main window and the first request do
        InterlockedOr(&x->status, static_cast<LONG>(asked));
    ASSERT_EQ(EndPutThread(l), 0);
    ASSERT_TRUE(Pump([&] { return l->putState == 0 && l->getState == 0; }));
    EXPECT_EQ(l->status & asked, 0u);
    EXPECT_EQ(via->status & asked, 0u);
    EXPECT_EQ(other->status & asked, asked);
}

// A connection's first inquiries (the queue manager's information, the default objects) are its
// put thread's: asked before the main window hears of the connection, which only starts the
// reader; asked again by the next connection.
TEST_F(ThreadTest, TheFirstInquiriesOfAConnectionAreItsPutThreads) {
    Location* l = Add("QM1");
    FakeCalls.clear();
    int askedWhenTaken = -1;
    onThreadMessage = [&](UINT message, Location*) {
        if (message == UM_LOCATION_CONNECTED && askedWhenTaken < 0)
            askedWhenTaken =
                FakeCount("RefreshLocationInfo(QM1,1,1)") + FakeCount("PCFInquireDefaults(QM1,0)");
    };
    ASSERT_TRUE(Connect(l));
    onThreadMessage = nullptr;
    EXPECT_EQ(askedWhenTaken, 2) << "the main window heard of the connection first";
    constexpr uint32_t asked = LS_INFO_ASKED | LS_DEFAULTS_ASKED;
    EXPECT_EQ(l->status & asked, asked);
    ASSERT_EQ(EndPutThread(l), 0);
    ASSERT_TRUE(Pump([&] { return l->putState == 0 && l->getState == 0; }));
    ASSERT_TRUE(Connect(l));
    EXPECT_EQ(FakeCount("RefreshLocationInfo(QM1,1,1)"), 2);
    EXPECT_EQ(FakeCount("PCFInquireDefaults(QM1,0)"), 2);
}

// A status change made while the location tree is held (as a peer message is handled) is posted
// to the main window: sent, it would wait for a GUI thread that may itself wait for the tree.
// One that leaves the word as it was posts nothing: every message posted goes before the
// operator's input.
TEST_F(ThreadTest, AStatusChangeUnderTheLocationTreeIsPostedToTheMainWindow) {
    Location* l = Add("QM1");
    received.clear();
    auto change = [l] {
        std::thread reader([l] {
            LocationTreeLock();
            RoadxSetStatus(l, LS_PEER_SEEN, LS_NO_REPLY);
            LocationTreeUnlock();
        });
        reader.join();
    };
    change();
    EXPECT_EQ(ViewUpdatesUnderTreeLock, 0) << "a view update waited for the GUI under the tree";
    EXPECT_TRUE(l->status & LS_PEER_SEEN);
    auto changes = [&] {
        return std::count(received.begin(), received.end(), UM_LOCATION_CHANGED);
    };
    EXPECT_TRUE(Pump([&] { return changes() > 0; }));
    auto before = changes();
    change();                  // the same again: the word stays
    Pump([] { return true; }); // what was posted is taken
    EXPECT_EQ(changes(), before);
}

TEST_F(ThreadTest, ADeletedLocationOutlivesTheEndMessageOfItsThread) {
    Location* l = Add("QM1", LO_SINGLE_THREAD);
    ASSERT_TRUE(Connect(l));
    received.clear();
    ASSERT_EQ(DeleteLocation(l, nullptr), 0);
    ASSERT_EQ(FindLocation("QM1", "TARVO"), l) << "its thread still runs";
    // The thread ends; its end message waits in the main window's queue, untaken.
    ASSERT_TRUE(WaitUntil([&] { return l->putState == 0; }));
    CheckLocations(0);
    EXPECT_EQ(FindLocation("QM1", "TARVO"), l) << "its end message still names it";
    ASSERT_TRUE(Pump([&] {
        for (UINT m : received)
            if (m == UM_PUT_THREAD_ENDED) return true;
        return false;
    }));
    CheckLocations(0);
    EXPECT_EQ(FindLocation("QM1", "TARVO"), nullptr) << "freed once the message was taken";
}

// The put thread's next wait for requests holds at a gate until the test opens it.
struct Gate {
    static HANDLE open;
    static volatile LONG waiting;
    static int Wait(SemQueue* queue, DWORD ms, void* record, size_t size, void** block,
                    size_t* length) {
        InterlockedExchange(&waiting, 1);
        WaitForSingleObject(open, INFINITE);
        return CSSemQueueTake(queue, ms, record, size, block, length);
    }
};
HANDLE Gate::open = nullptr;
volatile LONG Gate::waiting = 0;

// Marks the put thread as waiting for requests while it is in its wait.
volatile LONG PutThreadWaits = 0;
int WatchedWait(SemQueue* queue, DWORD ms, void* record, size_t size, void** block,
                size_t* length) {
    InterlockedExchange(&PutThreadWaits, 1);
    int rc = CSSemQueueTake(queue, ms, record, size, block, length);
    InterlockedExchange(&PutThreadWaits, 0);
    return rc;
}

// A location whose road goes through QM1.
Location* AddReachedThroughQM1(const char* qmName) {
    Location t = MakeLocation(qmName);
    strcpy(t.viaName, "QM1");
    strcpy(t.replyQueue, "SYSTEM.DEFAULT.MODEL.QUEUE");
    return AddLocation(&t);
}

void ThreadTest::HoldThePutThreadAtItsEnd(Location* l) {
    AnswerWith(fake, 1);
    // The put thread is first brought to a wait of its own (a request it ignores wakes it from
    // the one it may be in), so that it takes the reader's stop there and the gate holds the
    // wait after it, not one before.
    PutThreadWaits = 0;
    LocationRequestWait = WatchedWait;
    LocationRequest wake;
    memset(&wake, 0, sizeof(wake));
    wake.type = 99; // ignored
    ASSERT_EQ(RoadxQueueToThread(l, &wake, nullptr), 0);
    ASSERT_TRUE(WaitUntil([] { return PutThreadWaits != 0; }));
    Gate::open = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    Gate::waiting = 0;
    LocationRequestWait = Gate::Wait;
    received.clear();
    ASSERT_EQ(EndPutThread(l), 0);
    ASSERT_TRUE(Pump([&] { return l->getState == 0 && (l->putState & LT_ENDING); }))
        << "the reader ended and the put thread was asked to end: " << l->getState << " "
        << l->putState;
    ASSERT_TRUE(WaitUntil([] { return Gate::waiting != 0; }));
}

TEST_F(ThreadTest, ALocationReachedThroughAnotherOutlivesTheRequestsQueuedForIt) {
    Location* hub = Add("QM1", LO_SINGLE_THREAD);
    ASSERT_TRUE(Connect(hub));
    Location* via = AddReachedThroughQM1("QMV");
    ASSERT_NE(via, nullptr);
    // The hub's thread comes round to a wait that holds until the gate opens.
    Gate::open = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    Gate::waiting = 0;
    LocationRequestWait = Gate::Wait;
    LocationRequest wake;
    memset(&wake, 0, sizeof(wake));
    wake.type = 99; // ignored
    ASSERT_EQ(RoadxQueueToThread(hub, &wake, nullptr), 0);
    ASSERT_TRUE(WaitUntil([] { return Gate::waiting != 0; }));
    // A command for the location reached through the hub waits in the hub's queue.
    ASSERT_EQ(Inquire(via), 0);
    ASSERT_EQ(DeleteLocation(via, nullptr), 0);
    CheckLocations(0);
    EXPECT_EQ(FindLocation("QMV", "TARVO"), via) << "its request still names it";
    SetEvent(Gate::open);
    ASSERT_TRUE(WaitUntil([&] { return via->requestsElsewhere == 0; }));
    CheckLocations(0);
    EXPECT_EQ(FindLocation("QMV", "TARVO"), nullptr) << "freed once the request was done";
    LocationRequestWait = CSSemQueueTake;
    CloseHandle(Gate::open);
}

// A disconnect ends the reader first, and its end asks the put thread to end. A command that
// comes after that but before the put thread has gone (the operator refreshing a list at
// once) connects the location again, as it does once the put thread has gone; so does one
// that comes once it has gone but before the GUI thread has taken its end message.
TEST_F(ThreadTest, ACommandQueuedBehindTheEndOfThePutThreadConnectsTheLocationAgain) {
    Location* l = Add("QM1");
    ASSERT_TRUE(Connect(l));
    ASSERT_NO_FATAL_FAILURE(HoldThePutThreadAtItsEnd(l));
    ASSERT_EQ(Inquire(l), 0);
    SetEvent(Gate::open);
    // Not pumped: the end message waits while the second command comes.
    ASSERT_TRUE(WaitUntil([&] { return l->putState == 0; }));
    ASSERT_EQ(Inquire(l), 0);
    ASSERT_TRUE(Pump([] { return Callbacks().size() == 2 && Callbacks().back().done; }));
    for (const CallbackRecord& call : Callbacks()) {
        EXPECT_EQ(call.error, 0) << call.text;
        EXPECT_EQ(call.text, "Queue manager 'OBJ.NAME' refreshed");
    }
    EXPECT_TRUE(Pump([&] { return (l->putState & LT_CONNECTED) && (l->getState & LT_CONNECTED); }));
    EXPECT_FALSE(l->status & LS_RESTART);
    LocationRequestWait = CSSemQueueTake;
    CloseHandle(Gate::open);
}

// A command kept for the put thread that is to start again is answered when that thread will
// not come: the location was deleted before its thread's end message was taken. It was for a
// location reached through the deleted one, which it no longer keeps.
TEST_F(ThreadTest, ACommandKeptForTheNextPutThreadOfADeletedLocationIsAnswered) {
    Location* hub = Add("QM1");
    ASSERT_TRUE(Connect(hub));
    Location* via = AddReachedThroughQM1("QMV");
    ASSERT_NE(via, nullptr);
    ASSERT_NO_FATAL_FAILURE(HoldThePutThreadAtItsEnd(hub));
    ASSERT_EQ(Inquire(via), 0);
    EXPECT_GT(via->requestsElsewhere, 0) << "the command waits in the hub's queue";
    SetEvent(Gate::open);
    // Not pumped: the hub is deleted while its end message waits.
    ASSERT_TRUE(WaitUntil([&] { return hub->putState == 0; }));
    ASSERT_EQ(DeleteLocation(hub, nullptr), 0);
    ASSERT_TRUE(Pump([&] { return !Callbacks().empty() && via->requestsElsewhere == 0; }))
        << "callbacks " << Callbacks().size() << ", requests for QMV " << via->requestsElsewhere;
    EXPECT_EQ(Callbacks()[0].error, 1) << Callbacks()[0].text;
    CheckLocations(0);
    EXPECT_EQ(FindLocation("QM1", "TARVO"), nullptr);
    LocationRequestWait = CSSemQueueTake;
    CloseHandle(Gate::open);
}

TEST_F(ThreadTest, ACommandComesBackThroughTheReaderAndItsRequestIsFreed) {
    Profile.cmdexp = 30;
    Location* l = Add("QM1");
    ASSERT_TRUE(Connect(l));
    AnswerWith(fake, 3);
    ASSERT_EQ(Inquire(l), 0);
    ASSERT_TRUE(Pump([] { return Callbacks().size() == 3; }));
    ASSERT_TRUE(Pump([] { return PendingCount() == 0; }));
    std::vector<CallbackRecord> calls = Callbacks();
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(calls[i].command, 2);
        EXPECT_EQ(calls[i].error, 0);
        EXPECT_EQ(calls[i].done, i == 2 ? 1 : 0);
        EXPECT_EQ(calls[i].reply.size(), 36u + 24u);
    }
    EXPECT_EQ(calls[2].text, "Queue manager 'OBJ.NAME' refreshed");
    EXPECT_EQ(calls[0].text, "");
    FakeMessage put;
    ASSERT_TRUE(fake.LastPut("SYSTEM.ADMIN.COMMAND.QUEUE", &put));
    EXPECT_EQ(std::string(put.md.Format, 8), "JXADMIN ");
    EXPECT_EQ(put.md.MsgType, JXMT_REQUEST);
    EXPECT_EQ(put.md.Report, JXRO_PASS_MSG_ID);
    EXPECT_EQ(put.md.Expiry, 300);
    EXPECT_EQ(FakeName(put.md.ReplyToQ), std::string(l->openReplyQueue));
    EXPECT_EQ(FakeName(put.md.ReplyToQMgr), "QM1");
    CommandMessageId id = ReadMessageId(put.md.MsgId);
    EXPECT_EQ(id.kind, 2);
    EXPECT_EQ(id.sequence, 1);
    EXPECT_EQ(id.request, calls[0].request);
    EXPECT_EQ(id.context, 7u);
    EXPECT_EQ(std::string(l->lastPutUserId), "tester      ");
}

// The waits recorded from the one at index from on, and the gaps between the reads of a
// queue on the virtual clock.
std::vector<DWORD> WaitsFrom(size_t from) {
    std::vector<DWORD> all = VirtualWaits::Waits();
    return std::vector<DWORD>(all.begin() + static_cast<long>(std::min(from, all.size())),
                              all.end());
}
// Waits until the put thread waits for requests (the real wait of 15 minutes); the number of
// waits recorded until then.
size_t WaitingForRequests() {
    auto waiting = [] {
        std::vector<DWORD> all = VirtualWaits::Waits();
        return !all.empty() && all.back() == 900000;
    };
    EXPECT_TRUE(RoadTest::WaitUntil(waiting));
    return VirtualWaits::Waits().size();
}
std::vector<DWORD> Gaps(const std::vector<DWORD>& times) {
    std::vector<DWORD> gaps;
    for (size_t i = 1; i < times.size(); i++)
        gaps.push_back(times[i] - times[i - 1]);
    return gaps;
}

TEST_F(ThreadTest, ASingleThreadLocationPollsAfterEachPut) {
    // The polls' waits take no time on the test's clock; the ordinary wait is a real one.
    VirtualWaits::Install(2000, 100);
    fake.clock = VirtualWaits::Now;
    Location* l = Add("QM1", LO_SINGLE_THREAD);
    ASSERT_TRUE(Connect(l));
    EXPECT_FALSE(l->getState & LT_RUNNING) << "no reply reader";
    EXPECT_EQ(l->getHconn, l->putHconn);
    EXPECT_EQ(l->getHandles, l->putHandles);
    // Nobody answers: five reads after waits of 500, 1000, 1000 and 2000 ms, then a last
    // wait of 2000 ms before the thread waits for requests again.
    std::string reply = l->openReplyQueue;
    size_t before = WaitingForRequests();
    ASSERT_EQ(Inquire(l), 0);
    ASSERT_TRUE(WaitUntil([&] { return WaitsFrom(before).size() >= 6; }));
    EXPECT_EQ(WaitsFrom(before), (std::vector<DWORD>{500, 1000, 1000, 2000, 2000, 900000}));
    EXPECT_EQ(Gaps(fake.GetTimes(reply)), (std::vector<DWORD>{500, 1000, 1000, 2000}));
    EXPECT_EQ(l->pollCounter, 0);
    EXPECT_EQ(l->pollRounds, 5);
}

TEST_F(ThreadTest, AReplyFoundWhilePollingShortensThePolls) {
    VirtualWaits::Install(2000, 100);
    fake.clock = VirtualWaits::Now;
    Location* l = Add("QM1", LO_SINGLE_THREAD);
    ASSERT_TRUE(Connect(l));
    std::string reply = l->openReplyQueue;
    // The answer arrives 1000 ms after the command, between the second and the third read.
    std::mutex answerGuard;
    FakeMessage request;
    DWORD due = 0;
    fake.commandServer = [&](const FakeMessage& put) {
        std::lock_guard<std::mutex> hold(answerGuard);
        request = put;
        due = VirtualWaits::Now() + 1000;
    };
    VirtualWaits::OnTime([&](DWORD now) {
        std::lock_guard<std::mutex> hold(answerGuard);
        if (!due || now < due) return;
        due = 0;
        JXMD md = FakeMd("JXADMIN ");
        md.MsgType = JXMT_REPLY;
        memcpy(md.MsgId, request.md.MsgId, 24);
        fake.PutRaw(FakeName(request.md.ReplyToQ), md, RoadReply(2, 1));
    });
    size_t before = WaitingForRequests();
    ASSERT_EQ(Inquire(l), 0);
    ASSERT_TRUE(WaitUntil([&] { return WaitsFrom(before).size() >= 5; }));
    ASSERT_TRUE(Pump([] { return Callbacks().size() == 1; }));
    // Reads at 0, 500 and 1500 ms (the third finds the reply, then the queue is read again at
    // once and is empty), then 2000 ms later one more; then only the last wait.
    EXPECT_EQ(WaitsFrom(before), (std::vector<DWORD>{500, 1000, 2000, 2000, 900000}));
    EXPECT_EQ(Gaps(fake.GetTimes(reply)), (std::vector<DWORD>{500, 1000, 0, 2000}));
}

TEST_F(ThreadTest, ConnectAttemptsAreAtMostOnePerTenSeconds) {
    LocationClock = FixedClock;
    FixedNow = 100000;
    Location* l = Add("QM1");
    fake.connectReason = JXRC_NOT_AUTHORIZED;
    EXPECT_EQ(InitialiseJX(nullptr, l->targetQmName, l, &l->putHconn, CONNECT_PUT),
              JXRC_NOT_AUTHORIZED);
    EXPECT_EQ(fake.connects, 1);
    EXPECT_TRUE(l->status & LS_CONN_FAILED);
    ASSERT_FALSE(OperationalErrors.empty());
    EXPECT_EQ(OperationalErrors.back(), "Error connecting to 'QM1' RC(2035) Not authorized.");
    FixedNow += 5;
    fake.connectReason = JXRC_Q_MGR_NOT_AVAILABLE;
    EXPECT_EQ(InitialiseJX(nullptr, l->targetQmName, l, &l->putHconn, CONNECT_PUT),
              JXRC_NOT_AUTHORIZED)
        << "the last failure's reason, without a call";
    EXPECT_EQ(fake.connects, 1);
    FixedNow += 5;
    EXPECT_EQ(InitialiseJX(nullptr, l->targetQmName, l, &l->putHconn, CONNECT_PUT),
              JXRC_Q_MGR_NOT_AVAILABLE);
    EXPECT_EQ(fake.connects, 2);
}

TEST_F(ThreadTest, AFailedFirstConnectAnswersTheQueuedRequestAsFailed) {
    fake.connectReason = JXRC_Q_MGR_NOT_AVAILABLE;
    Location* l = Add("QM1");
    ASSERT_EQ(Inquire(l), 0) << "queued; the thread starts for it";
    ASSERT_TRUE(Pump([] { return Callbacks().size() == 1; }));
    ASSERT_TRUE(Pump([&] { return l->putState == 0; }));
    std::vector<CallbackRecord> calls = Callbacks();
    EXPECT_EQ(calls[0].error, 1);
    EXPECT_EQ(calls[0].done, 1);
    EXPECT_NE(calls[0].text.find("QMgr not available."), std::string::npos) << calls[0].text;
    EXPECT_EQ(PendingCount(), 0);
    EXPECT_EQ(fake.connects, 1);
}

TEST_F(ThreadTest, WithoutRetryIntervalAFailingLocationEndsItsThread) {
    LocationClock = FixedClock;
    FixedNow = 200000;
    Location* l = Add("QM1", LO_SINGLE_THREAD);
    l->retryInterval = 0;
    ASSERT_TRUE(Connect(l));
    SetLocationStatus(l, LS_CONN_FAILED, 0, 0);
    fake.connectReason = JXRC_Q_MGR_NOT_AVAILABLE;
    ASSERT_EQ(Inquire(l), 0);
    ASSERT_TRUE(Pump([&] { return l->putState == 0; }));
    ASSERT_TRUE(Pump([] { return Callbacks().size() == 1; }));
    EXPECT_EQ(Callbacks()[0].error, 1) << "the request is answered, not dropped";
    // At most the request's own reconnect (when the thread took it before it saw the
    // failure), and no retries after it: the thread has ended, and only it connects.
    EXPECT_LE(fake.connects, 2);
}

TEST_F(ThreadTest, AFailingLocationIsRetriedAtItsIntervalAndReconnects) {
    LocationClock = FixedClock;
    FixedNow = 300000;
    Location* l = Add("QM1", LO_SINGLE_THREAD);
    l->retryInterval = 1;
    ASSERT_TRUE(Connect(l));
    // Three retry intervals pass at once on the test's clock; after them the waits are real.
    VirtualWaits::Install(1000, 3);
    int connects = fake.connects;
    fake.connectReasons = {JXRC_Q_MGR_NOT_AVAILABLE};
    SetLocationStatus(l, LS_CONN_FAILED, 0, 0);
    // Any request wakes the thread; an unknown type is ignored.
    LocationRequest wake;
    memset(&wake, 0, sizeof(wake));
    wake.type = 99;
    ASSERT_EQ(RoadxQueueToThread(l, &wake, nullptr), 0);
    ASSERT_TRUE(Pump([&] { return fake.connects == connects + 1; }, 4000));
    EXPECT_TRUE(l->putState & LT_RETRYING);
    // Within ten seconds the retries ask nobody: three of them have come and gone.
    auto retries = [] {
        int n = 0;
        for (DWORD w : VirtualWaits::Waits())
            n += w == 1000;
        return n;
    };
    ASSERT_TRUE(WaitUntil([&] { return retries() >= 4; })) << "three retries and a real wait";
    EXPECT_EQ(fake.connects, connects + 1);
    // Ten seconds later the next retry connects.
    FixedNow += 11;
    VirtualWaits::AddBudget(1);
    ASSERT_EQ(RoadxQueueToThread(l, &wake, nullptr), 0); // ends the real wait
    ASSERT_TRUE(Pump([&] { return (l->putState & LT_CONNECTED) && !(l->putState & LT_RETRYING); }));
    EXPECT_FALSE(l->status & LS_CONN_FAILED);
    EXPECT_EQ(fake.connects, connects + 2);
}

TEST_F(ThreadTest, TheReaderGrowsItsBufferForALongMessage) {
    Location* l = Add("QM1");
    ASSERT_TRUE(Connect(l));
    JXMD md = FakeMd("JXADMIN ");
    md.MsgType = JXMT_REPLY;
    fake.PutRaw(l->openReplyQueue, md, RoadReply(2, 1) + std::string(10000 - 36, 'x'));
    ASSERT_TRUE(Pump([&] { return l->replyBufferSize == 10010; }));
    ASSERT_TRUE(Pump([&] { return fake.Depth(l->openReplyQueue) == 0; }));
    EXPECT_TRUE(l->getState & LT_RUNNING) << "an unknown reply is ignored, the reader goes on";
}

TEST_F(ThreadTest, UnconvertibleMessagesDropBlankFormatsAndPassTheOthersOn) {
    Location* l = Add("QM1");
    ASSERT_TRUE(Connect(l));
    JXMD blank = FakeMd("        ");
    JXMD admin = FakeMd("JXADMIN ");
    admin.MsgType = JXMT_REQUEST;
    fake.PutRaw(l->openReplyQueue, blank, "m0123456789", true);
    fake.PutRaw(l->openReplyQueue, admin, RoadReply(1001, 1), true);
    ASSERT_TRUE(Pump([] { return FakeCount("ProcessCommand(QM1") == 1; }));
    EXPECT_EQ(FakeCount("HandlePeerMessage"), 0);
    EXPECT_EQ(fake.Depth(l->openReplyQueue), 0u);
}

TEST_F(ThreadTest, AMainframeQueueManagerBelowLevel530IsAskedOnlyItsName) {
    Location* l = Add("QMZ1", LO_XRS);
    l->cmdLevel = 520;
    l->platform = 1;
    ASSERT_TRUE(Connect(l));
    EXPECT_EQ(l->maxUncommitted, 10000);
    EXPECT_EQ(fake.Count("INQ(,33)"), 0);
    EXPECT_EQ(fake.Count("INQ(,2015)"), 1);
}

TEST_F(ThreadTest, TheUserIdPromptSuppliesTheConnectsCredentials) {
    Location* l = Add("QM1", LO_USERID_PROMPT);
    onUseridPrompt = [](Location* location) {
        EXPECT_TRUE(location->status & LS_USERID_WAIT);
        location->userId = static_cast<char*>(CSGetMem(8));
        strcpy(location->userId, "alice");
        location->password = static_cast<char*>(CSGetMem(8));
        strcpy(location->password, "secret");
        SetLocationStatus(location, 0, LS_USERID_WAIT, 0);
    };
    ASSERT_TRUE(Connect(l));
    EXPECT_EQ(fake.lastConnectVersion, JXCNO_VERSION_5);
    EXPECT_EQ(fake.lastConnectUser, "alice");
    EXPECT_EQ(fake.lastConnectPassword, "secret");
    EndAll();

    // A refused password is wiped and forgotten, so that the next connect asks again.
    LocationClock = FixedClock;
    FixedNow = 400000;
    fake.connectReason = JXRC_NOT_AUTHORIZED;
    EXPECT_EQ(InitialiseJX(nullptr, l->targetQmName, l, &l->putHconn, CONNECT_PUT),
              JXRC_NOT_AUTHORIZED);
    EXPECT_EQ(l->password, nullptr);
    for (const std::string& text : OperationalErrors)
        EXPECT_EQ(text.find("secret"), std::string::npos) << "never shown";
}

TEST_F(ThreadTest, AnEmptyPasswordGivenAtThePromptIsConnectedWith) {
    // OK with the password field empty stores an empty password: the connect carries the
    // user id and that empty password rather than asking again without trying.
    Location* l = Add("QM1", LO_USERID_PROMPT);
    int prompts = 0;
    onUseridPrompt = [&prompts](Location* location) {
        ++prompts;
        EXPECT_TRUE(SetLocationCredentials(location, "alice", ""));
        SetLocationStatus(location, 0, LS_USERID_WAIT, 0);
    };
    ASSERT_TRUE(Connect(l));
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(fake.lastConnectVersion, JXCNO_VERSION_5);
    EXPECT_EQ(fake.lastConnectUser, "alice");
    EXPECT_EQ(fake.lastConnectPassword, "");
    ASSERT_NE(l->password, nullptr);
    EXPECT_STREQ(l->password, "");
}

// A pause that takes no time: the user id wait runs on the time its pauses add up to, and the
// prompt is answered once that time reaches AnswerAtMs.
std::atomic<uint64_t> PausedMs{0};
std::atomic<uint64_t> AnswerAtMs{0};
std::atomic<Location*> Prompted{nullptr};
void VirtualPause(DWORD ms) {
    PausedMs += ms;
    Location* l = Prompted;
    if (l && PausedMs >= AnswerAtMs && (l->status & LS_USERID_WAIT)) {
        Prompted = nullptr;
        SetLocationCredentials(l, "alice", "secret");
        SetLocationStatus(l, 0, LS_USERID_WAIT, 0);
    }
}

TEST_F(ThreadTest, TheUserIdWaitLooksAtThePromptOnItsScheduleForAsLongAsItIsOpen) {
    // Every 2 s for the first minute, every 4 s up to five minutes, then every 10 s, with no
    // end while the prompt stays open: an answer is seen at the next look after it.
    struct Row {
        uint64_t answerAt, seenAt; // ms of waiting
    } rows[] = {{1500, 2000},       {59000, 60000},     {61000, 64000},
                {299000, 300000},   {301000, 310000},   {599500, 600000},
                {3600500, 3610000}};
    ConnectPause = VirtualPause;
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answerAt);
        fake.Reset();
        std::string name = "QU" + std::to_string(++n); // a location of its own per row
        Location* l = Add(name.c_str(), LO_USERID_PROMPT);
        PausedMs = 0;
        AnswerAtMs = row.answerAt;
        Prompted = l;
        ASSERT_TRUE(Connect(l));
        EXPECT_EQ(PausedMs.load(), row.seenAt);
        EXPECT_EQ(fake.lastConnectUser, "alice");
        EndAll();
    }
}

TEST_F(ThreadTest, WithNoMainWindowToPromptTheUserIdWaitEndsAtOnce) {
    // Nobody could answer, so nothing would ever end the wait: the connect gives up at once,
    // without trying. (A pause would answer the prompt: waiting shows as a connect.)
    Location* l = Add("QM1", LO_USERID_PROMPT);
    ConnectPause = VirtualPause;
    PausedMs = 0;
    AnswerAtMs = 0;
    Prompted = l;
    HWND main = MainWindow;
    MainWindow = nullptr;
    int rc = InitialiseJX(nullptr, l->targetQmName, l, &l->putHconn, CONNECT_PUT);
    MainWindow = main;
    Prompted = nullptr;
    EXPECT_EQ(rc, JXRC_NOT_AUTHORIZED);
    EXPECT_EQ(PausedMs.load(), 0u) << "it waited for a prompt that was never asked for";
    EXPECT_EQ(fake.connects, 0);
    EXPECT_FALSE(l->status & LS_USERID_WAIT);
}

TEST_F(ThreadTest, AWaitForTheUserIdEndsWhenTheThreadIsAskedToEnd) {
    Location* l = Add("QM1", LO_USERID_PROMPT);
    ASSERT_EQ(StartPutThread(l), 0);
    ASSERT_TRUE(Pump([&] { return (l->status & LS_USERID_WAIT) != 0; }));
    HANDLE thread = HoldThread(l->putThreadId);
    int before = Pauses;
    ASSERT_EQ(EndPutThread(l), 0);
    ASSERT_TRUE(Pump([&] { return l->putState == 0; }));
    EXPECT_TRUE(Ended(thread)) << "the put thread runs on after its state word read 0";
    // The wait looks at the end between pauses of 100 ms: it leaves at its next look (one
    // pause may be under way), not after the 20 pauses of its two-second step.
    EXPECT_LE(Pauses - before, 1);
    EXPECT_EQ(fake.connects, 0) << "no connect without credentials";
    EXPECT_FALSE(l->status & LS_USERID_WAIT);
}

TEST_F(ThreadTest, AnEndAskedBeforeThePutThreadRunsStillEndsItsUserIdWait) {
    Location* l = Add("QM1", LO_USERID_PROMPT);
    // The end is asked for at once, mostly before the new thread has set its state.
    ASSERT_EQ(StartPutThread(l), 0);
    ASSERT_EQ(EndPutThread(l), 0);
    ASSERT_TRUE(Pump([&] { return l->putState == 0; })) << "not left waiting for the operator";
    EXPECT_LE(Pauses, 1) << "waited for the operator, not ending at its first look";
    EXPECT_EQ(fake.connects, 0);
    EXPECT_FALSE(l->status & LS_USERID_WAIT);
}

TEST_F(ThreadTest, AQuietLocationDisconnectsAfterItsIntervalUnlessItStaysConnected) {
    for (uint32_t options : {0u, static_cast<uint32_t>(LO_SINGLE_THREAD)}) {
        SCOPED_TRACE(options ? "single thread" : "reply reader");
        fake.Reset();
        VirtualWaits::Install(0, 0); // real waits, recorded
        Location* l = Add(options ? "QM2" : "QM1", options);
        l->discInterval = 1;
        ASSERT_TRUE(Connect(l));
        std::string reply = l->openReplyQueue;
        // No request for a second: the reader's get waits only the rest of the interval and
        // the reader ends; the put thread's wait for requests ends it too.
        ASSERT_TRUE(Pump([&] { return l->putState == 0 && l->getState == 0; }));
        std::vector<DWORD> putWaits = VirtualWaits::Waits();
        ASSERT_FALSE(putWaits.empty());
        for (DWORD wait : putWaits)
            EXPECT_LE(wait, 1000u) << "the put thread waits no longer than the interval";
        if (!options) {
            ASSERT_FALSE(fake.GetWaits(reply).empty());
            for (auto wait : fake.GetWaits(reply))
                EXPECT_LE(wait, 1000) << "the reader's get waits no longer than the interval";
        }
        EXPECT_EQ(fake.OpenHandles(), 0);
        EXPECT_EQ(fake.Count("DISC"), options ? 1 : 2);
        EXPECT_TRUE(OperationalErrors.empty())
            << "a quiet end is no error: " << OperationalErrors.front();
    }

    // A location that stays connected ignores the interval: its put thread waits 15 minutes
    // for a request and its reader 10 minutes for a message, not the one second.
    fake.Reset();
    VirtualWaits::Install(0, 0); // real waits, recorded
    Location* kept = Add("QM3", LO_AUTO_CONNECT);
    kept->discInterval = 1;
    ASSERT_TRUE(Connect(kept));
    std::string reply = kept->openReplyQueue;
    ASSERT_TRUE(
        WaitUntil([&] { return !VirtualWaits::Waits().empty() && !fake.GetWaits(reply).empty(); }));
    EXPECT_EQ(VirtualWaits::Waits().back(), 900000u);
    EXPECT_EQ(fake.GetWaits(reply).back(), 600000);
    EXPECT_TRUE(kept->putState & LT_CONNECTED);
    EXPECT_TRUE(kept->getState & LT_CONNECTED);
}

class CommandServerStartTest : public ThreadTest {
  protected:
    void SetUp() override {
        ThreadTest::SetUp();
        char path[MAX_PATH];
        GetTempPathA(MAX_PATH, path);
        log = std::string(path) + "strjxcsv-" + std::to_string(GetCurrentProcessId()) + ".txt";
        DeleteFileA(log.c_str());
        SetEnvironmentVariableA("STRJXCSV_LOG", log.c_str());
        AppOptions.settings |= SET_AUTO_CMDSERVER;
        auto lock = fake.Lock();
        fake.Find("SYSTEM.ADMIN.COMMAND.QUEUE")->inputCount = 0;
    }
    // The first argument the command server starter was given.
    std::string Arguments() {
        std::string text = RoadWaitForFile(log);
        return text.empty() ? "(not started)" : text.substr(0, text.find('\n') + 1);
    }
    // The stand-in starter beside the libraries.
    std::string Program() {
        char path[MAX_PATH];
        GetModuleFileNameA(nullptr, path, MAX_PATH);
        std::string program = path;
        return program.substr(0, program.find_last_of('\\') + 1) + "fwd\\strjxcsv.exe";
    }
    void TearDown() override {
        DeleteFileA(log.c_str());
        ThreadTest::TearDown();
    }
    std::string log;
};

TEST_F(CommandServerStartTest, AnUnreadCommandQueueStartsTheCommandServerForTheName) {
    Location* l = Add("QM1");
    ASSERT_TRUE(Connect(l));
    EXPECT_EQ(Arguments(), "QM1\n");
    EXPECT_EQ(fake.Count("INQ(SYSTEM.ADMIN.COMMAND.QUEUE,17)"), 1);
}

TEST_F(CommandServerStartTest, ANameOutsideTheNameCharactersIsNeverPutOnACommandLine) {
    Location* l = Add("QM1\" & calc");
    ASSERT_TRUE(Connect(l));
    EXPECT_EQ(RoadMarkerRun(Program(), log), "MARKER\n") << "the starter ran only for the marker";
    bool reported = false;
    for (const std::string& text : OperationalErrors)
        reported |= text == "Failed to start the command server";
    EXPECT_TRUE(reported);
}

TEST_F(ThreadTest, AReplyQueueInhibitedUnderTheReaderIsTakenBackOnce) {
    Location* l = Add("QM1");
    ASSERT_TRUE(Connect(l));
    std::string queue = l->openReplyQueue;
    fake.ClearLog();
    fake.SetInhibit(queue, JXQA_GET_INHIBITED);
    ASSERT_TRUE(Pump([&] { return fake.Count("SET(" + queue + ",9=0)") == 1; }));
    EXPECT_TRUE(l->getState & LT_RUNNING);
    EXPECT_EQ(fake.Count("OPEN(" + queue + ",0x100054)"), 1);
    // A second inhibit ends the reader.
    fake.SetInhibit(queue, JXQA_GET_INHIBITED);
    ASSERT_TRUE(Pump([&] { return !(l->getState & LT_RUNNING); }));
    fake.SetInhibit(queue, JXQA_GET_ALLOWED);
}

TEST_F(ThreadTest, AQueueManagerThatGoesAwayEndsTheReaderWithItsReason) {
    Location* l = Add("QM1");
    ASSERT_TRUE(Connect(l));
    fake.getReason = JXRC_Q_MGR_STOPPING;
    fake.SetInhibit(l->openReplyQueue, JXQA_GET_ALLOWED); // wakes the waiting get
    ASSERT_TRUE(Pump([&] { return l->getState == 0; }));
    EXPECT_TRUE(l->status & LS_CONN_FAILED);
    bool reported = false;
    for (const std::string& text : OperationalErrors)
        reported |= text.find("Error on JXGET from queue") == 0 &&
                    text.find("RC(2162)") != std::string::npos;
    EXPECT_TRUE(reported);
    fake.getReason = 0;
}

TEST_F(ThreadTest, LoadingTheLocationsFileMovesTheSavedPicturePositionsToTheOrigin) {
    struct {
        const char* qm;
        int32_t x, y;
        bool saved;
        int32_t expectedX, expectedY;
    } rows[] = {
        {"QMA", 100, 50, true, 60, 0},
        {"QMB", 40, 80, true, 0, 30},
        {"QMC", 7, 7, false, 7, 7}, // no saved position: left as it is
    };
    for (auto& r : rows) {
        Location* l = Add(r.qm);
        l->pictureLayout[2] = r.x;
        l->pictureLayout[3] = r.y;
        if (r.saved) SetLocationStatus(l, LS_PIC_SAVED, 0, 0);
    }
    char buffer[512] = "";
    EXPECT_FALSE(LoadLocationsFile(buffer));
    EXPECT_EQ(FakeCount("ReadConfigFile(-,0)"), 1) << "no file yet: its absence is no error";
    for (auto& r : rows) {
        Location* l = FindQueueManager(r.qm);
        EXPECT_EQ(l->pictureLayout[2], r.expectedX) << r.qm;
        EXPECT_EQ(l->pictureLayout[3], r.expectedY) << r.qm;
    }
    EXPECT_TRUE(Pump([&] {
        for (UINT m : received)
            if (m == UM_CONFIG_LOADED) return true;
        return false;
    }));
}

} // namespace
