// The road of a request against the stand-in queue manager server under Wine, through the
// stand-in's own libraries: both sides connect, a queue manager inquiry and a list of a few
// hundred queues come back complete and matched to their requests in both thread modes,
// replies that name no live request are ignored, a silent command server leaves the request
// waiting, a stopped queue manager is noticed and reconnected to, and a message for a queue
// that does not exist is dead-lettered with its header.
#include "roadtest.h"
#include "roadstandin.h"

#include "cs.h"
#include "jxbind.h"
#include "jxtwin.h"
#include "accesshooks.h"
#include "pcfcmd.h"
#include "pcfmsg.h"
#include "csprofile.h"
#include "qaccess.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

const char* const kQm = "QMROAD";

const ::testing::Environment* const StandIn =
    ::testing::AddGlobalTestEnvironment(new RoadStandInEnvironment);

class StandInTest : public RoadTest {
  protected:
    void SetUp() override {
        RoadTest::SetUp();
        ASSERT_TRUE(RoadStartStandIn(&qm, kQm)) << qm.Error();
    }
    void TearDown() override {
        RoadTest::TearDown();
        LocationClock = RoadSystemClock;
        qm.Stop();
    }
    int Inquire(Location* location) {
        return PCFDoCommand(nullptr, 1, 1, &TestQmgrTemplate, nullptr, nullptr, location, 1, 0,
                            RecordingCallback);
    }
    JxtWinQmgr qm;
};

TEST_F(StandInTest, BothSidesConnectAndEnd) {
    Location* l = Add(kQm);
    ASSERT_TRUE(Connect(l)) << (OperationalErrors.empty() ? "" : OperationalErrors.back());
    EXPECT_EQ(std::string(l->openReplyQueue).rfind("TARVO.", 0), 0u) << l->openReplyQueue;
    EXPECT_STREQ(l->targetQmName, kQm);
    EXPECT_GT(l->maxUncommitted, 0);
    EndAll();
    EXPECT_EQ(l->putHconn, -1);
    EXPECT_EQ(l->getHconn, -1);
}

// A string parameter of a reply, trailing blanks dropped; "" when the reply has none.
std::string ReplyString(const std::string& reply, int32_t id) {
    int32_t valueLength = 0;
    const char* value = static_cast<const char*>(
        PCFMsgFind(reply.data(), nullptr, id, static_cast<int32_t>(reply.size()), &valueLength));
    if (!value) return "";
    std::string text(value, static_cast<size_t>(valueLength));
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST_F(StandInTest, InquiriesComeBackCompleteAndTheirRequestsAreFreedInBothThreadModes) {
    // A few hundred queues, defined through the queue manager's script server.
    const int kQueues = 300;
    std::vector<std::string> defines;
    for (int i = 0; i < kQueues; i++) {
        char name[32];
        snprintf(name, sizeof(name), "ROAD.Q%03d", i);
        defines.push_back(std::string("DEFINE QLOCAL(") + name + ")");
    }
    std::string answer;
    ASSERT_TRUE(qm.Admin("script", defines, &answer)) << answer;
    // The queue list asks for the queues named ROAD.*.
    RoadFakes.parameters[13] = {RoadStringParm(2016, "ROAD.*"), 1};

    Location* l = Add(kQm);
    for (uint32_t options : {0u, static_cast<uint32_t>(LO_SINGLE_THREAD)}) {
        SCOPED_TRACE(options ? "single thread" : "reply reader");
        ClearCallbacks();
        l->options = (l->options & ~LO_SINGLE_THREAD) | options;
        ASSERT_TRUE(Connect(l));

        ASSERT_EQ(Inquire(l), 0);
        ASSERT_TRUE(Pump([] { return !Callbacks().empty() && Callbacks().back().done; }, 10000));
        EXPECT_TRUE(Pump([] { return PendingCount() == 0; }));
        std::vector<CallbackRecord> calls = Callbacks();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].command, 2);
        EXPECT_EQ(calls[0].error, 0) << calls[0].text;
        EXPECT_EQ(ReplyString(calls[0].reply, 2015), kQm);

        ClearCallbacks();
        ASSERT_EQ(PCFDoCommand(nullptr, 1, 1, &TestQueueTemplate, nullptr, nullptr, l, 1, 0,
                               RecordingCallback),
                  0);
        ASSERT_TRUE(Pump([] { return !Callbacks().empty() && Callbacks().back().done; }, 20000));
        EXPECT_TRUE(Pump([] { return PendingCount() == 0; }));
        calls = Callbacks();
        ASSERT_EQ(calls.size(), static_cast<size_t>(kQueues));
        std::set<std::string> names;
        uint32_t request = calls[0].request;
        for (size_t k = 0; k < calls.size(); k++) {
            EXPECT_EQ(calls[k].request, request);
            EXPECT_EQ(calls[k].command, 13);
            EXPECT_EQ(calls[k].error, 0) << calls[k].text;
            EXPECT_EQ(calls[k].done, k + 1 == calls.size() ? 1 : 0) << k;
            names.insert(ReplyString(calls[k].reply, 2016));
        }
        EXPECT_EQ(names.size(), static_cast<size_t>(kQueues)) << "every queue once";
        EXPECT_EQ(*names.begin(), "ROAD.Q000");
        EXPECT_EQ(*names.rbegin(), "ROAD.Q299");
        EndAll();
    }
}

TEST_F(StandInTest, RepliesThatNameNoLiveRequestAreIgnored) {
    ASSERT_TRUE(qm.Admin("cmdserver", {"silent"}));
    Location* l = Add(kQm);
    ASSERT_TRUE(Connect(l));
    // A request that is answered and freed, and one that waits.
    ASSERT_EQ(Inquire(l), 0);
    CSLock(CS_LOCK_REPLIES);
    CommandMessageId freed =
        PendingMessageId(reinterpret_cast<PendingRequest*>(PendingRequests.first));
    FreePendingRequest(reinterpret_cast<PendingRequest*>(PendingRequests.first));
    CSUnlock(CS_LOCK_REPLIES);
    ASSERT_EQ(Inquire(l), 0);
    CSLock(CS_LOCK_REPLIES);
    CommandMessageId live =
        PendingMessageId(reinterpret_cast<PendingRequest*>(PendingRequests.first));
    CSUnlock(CS_LOCK_REPLIES);
    CommandMessageId forged = live;
    forged.request ^= 0x5A5A0000;

    // Another program puts replies to the location's reply queue.
    JXApiTable* api = &ServerApi;
    JXHCONN hconn = -1;
    JXLONG cc, rc;
    api->JXCONN(kQm, &hconn, &cc, &rc);
    ASSERT_EQ(cc, JXCC_OK);
    OpenHandleCache* cache = nullptr;
    auto put = [&](const CommandMessageId& id, const std::string& data) {
        JXMD md = JXMD_DEFAULT;
        md.MsgType = JXMT_REPLY;
        memcpy(md.Format, "JXADMIN ", 8);
        WriteMessageId(md.MsgId, id);
        EXPECT_EQ(PutMessage(hconn, api, &cache, 0, l->openReplyQueue, &md, data.data(),
                             static_cast<int32_t>(data.size()), 0),
                  0);
    };
    put(freed, RoadReply(2, 1));
    put(forged, RoadReply(2, 1));
    put(live, RoadReply(2, 1).substr(0, 20));
    put(live, RoadReply(2, 1));
    // The reader takes the replies in the order they were put and processes each before the
    // next: once the live one is answered, the three before it have been dealt with.
    ASSERT_TRUE(Pump([] { return Callbacks().size() >= 1; }, 5000));
    std::vector<CallbackRecord> calls = Callbacks();
    ASSERT_EQ(calls.size(), 1u) << "only the live request's complete reply counts";
    EXPECT_EQ(calls[0].request, live.request);
    EXPECT_EQ(PendingCount(), 0);
    api->JXDISC(&hconn, &cc, &rc);
    FreeOpenHandleCache(&cache);
}

TEST_F(StandInTest, ASilentCommandServerLeavesTheRequestWaiting) {
    ASSERT_TRUE(qm.Admin("cmdserver", {"silent"})); // it takes commands and never answers
    Location* l = Add(kQm);
    ASSERT_TRUE(Connect(l));
    ASSERT_EQ(Inquire(l), 0);
    // Once the command is put (its user identifier kept), no answer can come.
    ASSERT_TRUE(Pump([&] { return l->lastPutUserId[0] != '\0'; }, 5000));
    EXPECT_EQ(Callbacks().size(), 0u);
    EXPECT_EQ(PendingCount(), 1) << "until its dialog gives up on it";
}

TEST_F(StandInTest, AStoppedQueueManagerIsNoticedRetriedAndReconnected) {
    LocationClock = RoadSteppedClock;
    RoadTestNow = 500000;
    Location* l = Add(kQm, LO_SINGLE_THREAD);
    l->retryInterval = 1;
    ASSERT_TRUE(Connect(l));
    int connected = 0;
    for (UINT m : received)
        connected += m == UM_LOCATION_CONNECTED;
    qm.Stop();
    // The next command finds the connection gone: it is answered, and the location is failed.
    ASSERT_EQ(Inquire(l), 0);
    ASSERT_TRUE(Pump([] { return !Callbacks().empty(); }, 10000));
    EXPECT_EQ(Callbacks()[0].error, 1);
    ASSERT_TRUE(Pump([&] { return (l->status & LS_CONN_FAILED) != 0; }, 5000));
    // While it is down the retries fail; once it is back the next retry connects. Two retry
    // waits seen after the clock moved on have a retry between them.
    VirtualWaits::Install(0, 0); // real waits, recorded
    RoadTestNow += 11;
    auto retryWaits = [] {
        int n = 0;
        for (DWORD w : VirtualWaits::Waits())
            n += w == 1000;
        return n;
    };
    ASSERT_TRUE(Pump([&] { return retryWaits() >= 2; }, 10000));
    EXPECT_TRUE(l->status & LS_CONN_FAILED);
    EXPECT_TRUE(l->putState & LT_RUNNING) << "the put thread stays to retry";
    ASSERT_TRUE(qm.Start(kQm, "--default")) << qm.Error();
    RoadTestNow += 11;
    ASSERT_TRUE(Pump([&] { return !(l->status & LS_CONN_FAILED); }, 10000));
    EXPECT_TRUE(l->putState & LT_CONNECTED);
    auto connects = [&] {
        int n = 0;
        for (UINT m : received)
            n += m == UM_LOCATION_CONNECTED;
        return n;
    };
    EXPECT_TRUE(Pump([&] { return connects() == connected + 1; }));
    ClearCallbacks();
    ASSERT_EQ(Inquire(l), 0);
    EXPECT_TRUE(Pump([] { return !Callbacks().empty() && Callbacks().back().done; }, 10000));
}

TEST_F(StandInTest, AReaderNoticesItsQueueManagerGoAway) {
    Location* l = Add(kQm);
    ASSERT_TRUE(Connect(l));
    qm.Stop();
    ASSERT_TRUE(Pump([&] { return l->getState == 0 && l->putState == 0; }, 10000));
    EXPECT_TRUE(l->status & LS_CONN_FAILED);
    // A request after the restart starts the location again.
    ASSERT_TRUE(qm.Start(kQm, "--default")) << qm.Error();
    ASSERT_EQ(Inquire(l), 0);
    EXPECT_TRUE(Pump([] { return !Callbacks().empty() && Callbacks().back().done; }, 10000));
    EXPECT_TRUE(l->getState & LT_CONNECTED);
}

TEST_F(StandInTest, AMessageForAQueueThatDoesNotExistIsDeadLettered) {
    JXApiTable* api = &ServerApi;
    Location probe = MakeLocation(kQm);
    JXLONG cc, rc;
    char text[300];
    JXApiTable* table = nullptr;
    LoadLocationApi(&probe, &table, &cc, &rc, text, sizeof(text));
    ASSERT_EQ(cc, JXCC_OK) << text;
    JXHCONN hconn = -1;
    api->JXCONN(kQm, &hconn, &cc, &rc);
    ASSERT_EQ(cc, JXCC_OK);
    OpenHandleCache* cache = nullptr;
    JXMD md = JXMD_DEFAULT;
    memcpy(md.Format, "MYFORMAT", 8);
    JXLONG putCc = -1;
    EXPECT_EQ(PutMessage(hconn, api, &cache, 1, "NO.SUCH.QUEUE", &md, "payload", 7, 0, &putCc),
              JXRC_UNKNOWN_OBJECT_NAME);
    EXPECT_EQ(putCc, JXCC_WARNING) << "not delivered";
    char dlq[OHC_NAME];
    ASSERT_EQ(InquireDlqName(dlq, hconn, api), 0);
    JXOD od = JXOD_DEFAULT;
    memset(od.ObjectName, ' ', 48);
    memcpy(od.ObjectName, dlq, strlen(dlq));
    JXHOBJ hobj = -1;
    api->JXOPEN(hconn, &od, JXOO_INPUT_SHARED, &hobj, &cc, &rc);
    ASSERT_EQ(cc, JXCC_OK) << rc;
    JXMD got = JXMD_DEFAULT;
    JXGMO gmo = JXGMO_DEFAULT;
    gmo.Options = JXGMO_NO_WAIT;
    char buffer[512];
    JXLONG length = 0;
    api->JXGET(hconn, hobj, &got, &gmo, sizeof(buffer), buffer, &length, &cc, &rc);
    ASSERT_EQ(cc, JXCC_OK) << rc;
    EXPECT_EQ(std::string(got.Format, 8), "JXDEAD  ");
    ASSERT_EQ(length, 172 + 7);
    JXDLH h;
    memcpy(&h, buffer, sizeof(h));
    EXPECT_EQ(std::string(h.StrucId, 4), "DLH ");
    EXPECT_EQ(h.Reason, JXRC_UNKNOWN_OBJECT_NAME);
    EXPECT_EQ(std::string(h.DestQName, 13), "NO.SUCH.QUEUE");
    EXPECT_EQ(std::string(h.Format, 8), "MYFORMAT");
    EXPECT_EQ(h.PutApplType, 9);
    EXPECT_EQ(std::string(h.PutApplName, 8), "KELVARIN");
    EXPECT_EQ(std::string(buffer + 172, 7), "payload");
    api->JXCLOSE(hconn, &hobj, 0, &cc, &rc);
    api->JXDISC(&hconn, &cc, &rc);
    FreeOpenHandleCache(&cache);
}

} // namespace
