// Put requests against the recording fake: where a request goes and how its descriptor is
// filled (a table by flags), user messages with their result texts, and the queueing to the
// put thread, to a location reached through another and to the background worker.
#include "fakejx.h"
#include "roadfakes.h"

#include "cs.h"
#include "jxbind.h"
#include "jxthread.h"
#include "accesshooks.h"
#include "csmessages.h"
#include "putreq.h"
#include "qaccess.h"
#include "roadpriv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The background worker's queue, as the fakes keep it.
SemQueue& AnalyserQueue = RoadAnalyserQueue;

// Collects the texts a tool window receives.
class ReplyWindow {
  public:
    // The window procedure is static, so the instance pointer is kept in the window's user data.
    // It is stored only after creation, and messages sent before that must not need it.
    ReplyWindow() {
        window = RoadMessageWindow("RoadReplyWindow", Proc);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~ReplyWindow() { DestroyWindow(window); }
    // Drains this window's waiting messages through Proc and returns a copy of the texts. It has
    // to run on the thread that created the window. The list is not cleared, so a second call
    // returns the earlier texts again.
    std::vector<std::string> Texts() {
        MSG msg;
        while (PeekMessageA(&msg, window, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        return texts;
    }
    HWND window;

  private:
    // The text arrives as a heap block in lParam which the receiver owns: it is copied into the
    // list first and then released with CSFreeMem.
    static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
        if (m == UM_STATUS_TEXT) {
            auto* self = reinterpret_cast<ReplyWindow*>(GetWindowLongPtrA(w, GWLP_USERDATA));
            self->texts.push_back(reinterpret_cast<const char*>(lp));
            CSFreeMem(reinterpret_cast<void*>(lp));
            return 0;
        }
        return DefWindowProcA(w, m, wp, lp);
    }
    std::vector<std::string> texts;
};

// Copies the data without a terminator, so its length has to travel separately in the request.
// Empty data still gets a one-byte block, so the allocation size is never zero.
void* Block(const std::string& data) {
    void* block = CSGetMem(data.size() ? data.size() : 1);
    memcpy(block, data.data(), data.size());
    return block;
}

// Sets up two locations: QM1, whose connection the test drives itself, and QM2, which has no
// connection here and is reached through QM1.
class PutRequestTest : public ::testing::Test {
  protected:
    void SetUp() override {
        FakeReset();
        RoadFakeReset();
        fake.Reset();
        for (const char* q : {"TARVO.ME.DYN1", "TARVO.SERVER", "SYSTEM.BROKER.CONTROL.QUEUE",
                              "SYSTEM.CLUSTER.XMIT"})
            fake.DefineQueue(q);
        Location t = MakeLocation("QM1");
        strcpy(t.brokerQueue, "SYSTEM.BROKER.CONTROL.QUEUE");
        thread = AddLocation(&t);
        Location o = MakeLocation("QM2");
        strcpy(o.viaName, "QM1");
        strcpy(o.serverQueue, "TARVO.SERVER");
        strcpy(o.targetQmName, "QM2");
        other = AddLocation(&o);
        // No put thread runs in these tests, so the state it would work with is filled in by hand:
        // reply queue, target name and connection. The leading '*' matters: the reply-to name is
        // expected without it, the error texts with it.
        strcpy(thread->openReplyQueue, "TARVO.ME.DYN1");
        strcpy(thread->targetQmName, "*QM1");
        JXLONG cc, rc;
        ServerApi.JXCONN("QM1", &thread->putHconn, &cc, &rc);
        ASSERT_EQ(cc, JXCC_OK) << "the fake is bound as the server library";
        // Drops the calls logged so far, so that the counts in the tests cover only what the
        // request itself does.
        fake.ClearLog();
    }
    void TearDown() override {
        // Profile is global and the routing table changes cmdexp, so it is put back before the
        // next test.
        Profile.cmdexp = 0;
        FakeReset();
    }
    // Runs one request on the thread location and answers the message put.
    FakeMessage Run(uint32_t flags, Location* location, const char* queue) {
        LocationRequest r;
        memset(&r, 0, sizeof(r));
        r.type = LRQ_PUT;
        r.flags = flags;
        // The identifiers are fixed-width fields: exactly 24 and 12 bytes are copied, with no
        // terminator, and the checks compare the same widths.
        memcpy(r.messageId, "MESSAGE-ID-OF-24-BYTES!!", 24);
        memcpy(r.correlId, "CORREL-ID-OF-24-BYTES!!!", 24);
        memcpy(r.userId, "operator    ", 12);
        r.count = 1;
        r.dataLength = 5;
        r.location = location;
        EXPECT_EQ(ProcessPutRequest(thread, &r, Block("hello")), 0);
        FakeMessage m;
        // Taking the message off also empties the queue, so a later Run on the same queue sees its
        // own message. On a miss the test goes on with a default message and fails in its checks
        // as well.
        EXPECT_TRUE(fake.Take(queue, &m)) << queue;
        return m;
    }
    FakeQmgr& fake = FakeQmgr::Get();
    Location* thread = nullptr;
    Location* other = nullptr;
};

// One row of the routing table: the flags and cmdexp go in, and the queue and descriptor fields
// are expected out. Expiry is in tenths of a second, with -1 for no limit.
struct RouteCase {
    const char* name;
    uint32_t flags;
    bool forOther; // the request is for the location reached through the thread's
    int32_t cmdexp;
    const char* queue;
    const char* format;
    JXLONG expiry;
    const char* replyTo;
};

TEST_F(PutRequestTest, TargetFormatExpiryAndReplyToByFlags) {
    // Rows with two flags fix which one wins. With cmdexp 90, PRQ_COMMAND_EXPIRY alone gives 90 *
    // 10 = 900, but adding PRQ_EXPIRY_15S gives 150. A broker command stays at -1 in spite of
    // cmdexp, and the rules and formatting header overrides the script format. Requests for QM2
    // land on the transmission queue, because the put is made on the connection to QM1.
    const RouteCase cases[] = {
        {"command", 0, false, 0, "SYSTEM.ADMIN.COMMAND.QUEUE", "JXADMIN ", -1, "TARVO.ME.DYN1"},
        {"command expiry", PRQ_COMMAND_EXPIRY, false, 90, "SYSTEM.ADMIN.COMMAND.QUEUE", "JXADMIN ",
         900, "TARVO.ME.DYN1"},
        {"the later rule wins", PRQ_COMMAND_EXPIRY | PRQ_EXPIRY_15S, false, 90,
         "SYSTEM.ADMIN.COMMAND.QUEUE", "JXADMIN ", 150, "TARVO.ME.DYN1"},
        {"own reply queue", PRQ_OWN_QUEUES | PRQ_EXPIRY_15S, false, 0, "TARVO.ME.DYN1", "JXADMIN ",
         150, "TARVO.ME.DYN1"},
        {"server queue of the far location", PRQ_OWN_QUEUES, true, 0, "SYSTEM.CLUSTER.XMIT",
         "JXADMIN ", -1, "TARVO.ME.DYN1"},
        {"monitor message", PRQ_OWN_QUEUES | PRQ_MONITOR, true, 0, "SYSTEM.CLUSTER.XMIT",
         "        ", 750, "TARVO.ME.DYN1"},
        {"broker command", PRQ_BROKER | PRQ_COMMAND_EXPIRY, false, 90,
         "SYSTEM.BROKER.CONTROL.QUEUE", "JXPCF   ", -1, "TARVO.ME.DYN1"},
        {"script text", PRQ_SCRIPT, false, 0, "SYSTEM.ADMIN.COMMAND.QUEUE", "JXSTR   ", -1,
         "TARVO.ME.DYN1"},
        {"rules and formatting", PRQ_RF_HEADER | PRQ_SCRIPT, false, 0, "SYSTEM.ADMIN.COMMAND.QUEUE",
         "JXHRF   ", -1, "TARVO.ME.DYN1"},
        {"blank format", PRQ_BLANK_FORMAT, false, 0, "SYSTEM.ADMIN.COMMAND.QUEUE", "        ", -1,
         "TARVO.ME.DYN1"},
    };
    for (const RouteCase& c : cases) {
        SCOPED_TRACE(c.name);
        Profile.cmdexp = c.cmdexp;
        FakeMessage m = Run(c.flags, c.forOther ? other : thread, c.queue);
        // Format is eight characters padded with blanks and has no terminator, so the string is
        // built with an explicit length.
        EXPECT_EQ(std::string(m.md.Format, 8), c.format);
        EXPECT_EQ(m.md.Expiry, c.expiry);
        EXPECT_EQ(FakeName(m.md.ReplyToQ), c.replyTo);
        EXPECT_EQ(FakeName(m.md.ReplyToQMgr), "QM1") << "the leading '*' dropped";
        EXPECT_EQ(m.md.MsgType, JXMT_REQUEST);
        EXPECT_EQ(m.md.Report, JXRO_PASS_MSG_ID);
        EXPECT_EQ(m.md.Persistence, JXPER_PERSISTENCE_AS_Q_DEF);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(m.md.MsgId), 24), "MESSAGE-ID-OF-24-BYTES!!");
        EXPECT_EQ(m.data, "hello");
    }
}

// The open names QM2 as the queue's owner while the call runs on QM1's connection, which is why
// the message turns up on the transmission queue. The reply queue is still the one on the near
// side.
TEST_F(PutRequestTest, ACommandForAFarLocationUsesTheNearConnectionAndTheFarNames) {
    FakeMessage m = Run(0, other, "SYSTEM.CLUSTER.XMIT");
    EXPECT_EQ(fake.lastOpenQm, "QM2");
    EXPECT_EQ(fake.Count("OPEN(SYSTEM.ADMIN.COMMAND.QUEUE,0x10)"), 1);
    EXPECT_EQ(FakeName(m.md.ReplyToQ), "TARVO.ME.DYN1");
}

TEST_F(PutRequestTest, MonitorExpiryFollowsTheLocationsAnswersAndLoopMonitoring) {
    other->monitorInterval = 30;
    other->failInterval = 600;
    FakeMessage m = Run(PRQ_OWN_QUEUES | PRQ_MONITOR, other, "SYSTEM.CLUSTER.XMIT");
    // While the location answers, the expiry is its monitor interval plus 15 seconds, in tenths:
    // 450 here. The failInterval of 600 plays no part.
    EXPECT_EQ(m.md.Expiry, (30 + 15) * 10);
    // Once the location counts as not replying, failInterval2 decides: 100 seconds give 1000,
    // without the extra 15.
    SetLocationStatus(other, LS_NO_REPLY, 0, 0);
    other->failInterval2 = 100;
    m = Run(PRQ_OWN_QUEUES | PRQ_MONITOR, other, "SYSTEM.CLUSTER.XMIT");
    EXPECT_EQ(m.md.Expiry, 1000) << "the fourth monitoring value when set";
    // With loop monitoring the reply goes to a queue at the far location itself, so both reply-to
    // fields change and no longer name the near side.
    other->options |= LO_LOOP;
    m = Run(PRQ_OWN_QUEUES | PRQ_MONITOR, other, "SYSTEM.CLUSTER.XMIT");
    EXPECT_EQ(FakeName(m.md.ReplyToQ), "TARVO") << "its own monitor queue";
    EXPECT_EQ(FakeName(m.md.ReplyToQMgr), "QM2");
}

TEST_F(PutRequestTest, IdentityAndCorrelationComeFromTheRequest) {
    FakeMessage m = Run(PRQ_SET_IDENTITY | PRQ_CORREL_ID, thread, "SYSTEM.ADMIN.COMMAND.QUEUE");
    // Setting the identity needs a further open option: 0x410 instead of the 0x10 of a plain
    // command.
    EXPECT_EQ(fake.Count("OPEN(SYSTEM.ADMIN.COMMAND.QUEUE,0x410)"), 1);
    EXPECT_EQ(std::string(m.md.UserIdentifier, 12), "operator    ");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(m.md.CorrelId), 24), "CORREL-ID-OF-24-BYTES!!!");
    // The order of the two puts matters. The first carries a given identity and must leave
    // lastPutUserId empty; the plain put after it fills the field with the user the fake reports.
    // The other way round, the field would already be set.
    EXPECT_STREQ(thread->lastPutUserId, "") << "not taken from a put that set it";
    m = Run(0, thread, "SYSTEM.ADMIN.COMMAND.QUEUE");
    EXPECT_STREQ(thread->lastPutUserId, "tester      ");
}

TEST_F(PutRequestTest, AFailedOwnReplyQueueEndsTheThreadAndFailuresMarkTheLocation) {
    fake.putFailures["TARVO.ME.DYN1"] = JXRC_Q_FULL;
    LocationRequest r;
    memset(&r, 0, sizeof(r));
    r.type = LRQ_PUT;
    r.flags = PRQ_OWN_QUEUES;
    r.count = 1;
    // A result other than 0 is what ends the put thread. The tests do not free a block after
    // ProcessPutRequest, even on an error, so each call gets a new one.
    EXPECT_EQ(ProcessPutRequest(thread, &r, Block("x")), JXRC_Q_FULL);
    EXPECT_TRUE(thread->status & LS_CMD_FAILED);
    ASSERT_FALSE(OperationalErrors.empty());
    EXPECT_EQ(OperationalErrors.back(),
              "Error putting to queue '*QM1/TARVO.ME.DYN1' RC(2053) Queue full.");
    // A command queue that cannot be opened does not end the thread.
    fake.openFailures["SYSTEM.ADMIN.COMMAND.QUEUE"] = JXRC_UNKNOWN_OBJECT_NAME;
    r.flags = 0;
    EXPECT_EQ(ProcessPutRequest(thread, &r, Block("x")), 0);
    EXPECT_EQ(OperationalErrors.back(), "Error opening queue '*QM1/SYSTEM.ADMIN.COMMAND.QUEUE' "
                                        "RC(2085) Unknown object name.");
    // Only the open failure is lifted. The put failure set above remains, but it concerns the
    // reply queue, and this request goes to the command queue.
    fake.openFailures.clear();
    r.flags = 0;
    EXPECT_EQ(ProcessPutRequest(thread, &r, Block("x")), 0);
    EXPECT_FALSE(thread->status & LS_CMD_FAILED) << "a good put clears it";
}

// User messages.

class UserMessageTest : public PutRequestTest {
  protected:
    // Builds a request whose outcome goes to the reply window. The empty qmName is why the error
    // texts begin their queue name with a bare '/', as in '/APP.IN'.
    LocationRequest Request(int count, bool syncpoint) {
        LocationRequest r;
        memset(&r, 0, sizeof(r));
        r.type = LRQ_PUT;
        r.flags = PRQ_USER_MESSAGES;
        strcpy(r.queueName, "APP.IN");
        strcpy(r.qmName, "");
        r.replyWindow = reply.window;
        r.count = count;
        r.syncpoint = syncpoint ? 1 : 0;
        r.persistent = 1;
        r.dataLength = 4;
        r.location = thread;
        return r;
    }
    ReplyWindow reply;
};

TEST_F(UserMessageTest, MessagesArePutCountTimesAndTheResultIsReported) {
    LocationRequest r = Request(2, false);
    EXPECT_EQ(ProcessPutRequest(thread, &r, Block("data")), 0);
    EXPECT_EQ(fake.Depth("APP.IN"), 2u);
    FakeMessage m;
    ASSERT_TRUE(fake.Take("APP.IN", &m));
    EXPECT_EQ(std::string(m.md.Format, 8), "JXSTR   ");
    EXPECT_EQ(m.md.Persistence, JXPER_PERSISTENT);
    // One text covers the whole request, however many messages it puts. Only its beginning is
    // compared, since the measured time and rate differ from run to run.
    std::vector<std::string> texts = reply.Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].rfind("2 messages put in ", 0), 0u) << texts[0];
    EXPECT_EQ(fake.Count("OPEN(APP.IN,0x10)"), 1) << "opened directly";
    EXPECT_EQ(fake.Count("CLOSE(APP.IN)"), 1) << "and closed";
    EXPECT_EQ(fake.Count("CMIT"), 0);
}

TEST_F(UserMessageTest, ASecondPutFailingUnderSyncpointCommitsTheFirstAndStops) {
    // The first put succeeds and the second meets the full queue. The loop stops there, the one
    // good message is committed, and the text reports 1 of 3. The result is still 0, so a failed
    // user message does not end the thread.
    fake.putsBeforeFailure = 1;
    fake.putFailureReason = JXRC_Q_FULL;
    LocationRequest r = Request(3, true);
    EXPECT_EQ(ProcessPutRequest(thread, &r, Block("data")), 0);
    EXPECT_EQ(fake.Count("PUT(APP.IN)"), 2) << "the third is never put";
    EXPECT_EQ(fake.Count("CMIT"), 1);
    std::vector<std::string> texts = reply.Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "Error putting to queue '/APP.IN' RC(2053) Queue full. 1 of 3 messages put.");
}

TEST_F(UserMessageTest, AQueueThatCannotBeOpenedGetsNoPut) {
    LocationRequest r = Request(1, false);
    strcpy(r.queueName, "NO.SUCH.Q");
    EXPECT_EQ(ProcessPutRequest(thread, &r, Block("data")), 0);
    EXPECT_EQ(fake.Count("PUT"), 0);
    std::vector<std::string> texts = reply.Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "Error opening queue '/NO.SUCH.Q' RC(2085) Unknown object name.");
}

TEST_F(UserMessageTest, RequestsThatCannotRunAreAnsweredInTheirWindow) {
    LocationRequest r = Request(1, false);
    // A user message and a load request both get the same answer in their window, and nothing is
    // put. The text uses the location's name, without the '*' of the target name.
    FailPutRequest(thread, &r, Block("data"), JXRC_Q_MGR_NOT_AVAILABLE);
    r.type = LRQ_LOAD;
    r.flags = 0;
    FailPutRequest(thread, &r, Block("job"), JXRC_Q_MGR_NOT_AVAILABLE);
    std::vector<std::string> texts = reply.Texts();
    ASSERT_EQ(texts.size(), 2u);
    for (const std::string& text : texts)
        EXPECT_EQ(text, "Error connecting to 'QM1' RC(2634) QMgr not available.");
    EXPECT_EQ(fake.Count("PUT"), 0);
}

// The rate is count * 1000 / ms: 1 message in 0.5 ms gives 2000, and 3 in 1500 ms give 2. A time
// of zero would divide by zero and shows 9999999 instead. The 1500 ms case is printed in seconds,
// and a count of 1 takes the singular.
TEST(PutResultText, CountTimeAndRate) {
    struct {
        int32_t count;
        double ms;
        const char* text;
    } cases[] = {
        {1, 0.5, "1 message put in 0.50ms (2000 msg/sec)"},
        {3, 1500, "3 messages put in 1.50s (2 msg/sec)"},
        {2, 0, "2 messages put in 0.00ms (9999999 msg/sec)"},
    };
    for (auto& c : cases) {
        char text[100];
        FormatPutResult(text, sizeof(text), c.count, c.ms);
        EXPECT_STREQ(text, c.text);
    }
}

// Queueing.

class QueueingTest : public PutRequestTest {
  protected:
    void SetUp() override {
        PutRequestTest::SetUp();
        // The test plays the put thread: the queue is live, the thread "runs".
        ASSERT_EQ(CSSemQueueInit(&thread->putRequests), 0);
        thread->putState = LT_RUNNING;
    }
    void TearDown() override {
        thread->putState = 0;
        PutRequestTest::TearDown();
    }
    // Returns false and leaves data alone when nothing is taken. A taken block belongs to the
    // taker, so it is freed here once copied. The text is cut at the request's own dataLength,
    // which checks that field along the way.
    bool Take(SemQueue* queue, LocationRequest* r, std::string* data) {
        void* block = nullptr;
        size_t length = 0;
        if (CSSemQueueTake(queue, 0, r, sizeof(*r), &block, &length) != CS_SEMQUEUE_TAKEN)
            return false;
        *data = block ? std::string(static_cast<char*>(block), r->dataLength) : "";
        if (block) CSFreeMem(block);
        return true;
    }
};

TEST_F(QueueingTest, AFarLocationsRequestGoesToTheNearThreadAndAsksForItsInformationOnce) {
    PutRequestOptions options;
    memset(&options, 0, sizeof(options));
    options.flags = PRQ_CORREL_ID | PRQ_SET_IDENTITY;
    memcpy(options.correlId, "C", 1);
    memcpy(options.userId, "U", 1);
    ASSERT_EQ(QueuePutRequest(&options, nullptr, other, PRQ_COMMAND_EXPIRY, "ID", Block("abc"), 3),
              0);
    ASSERT_EQ(QueuePutRequest(nullptr, nullptr, other, 0, nullptr, Block("def"), 3), 0);
    // Two requests were queued, but the inquiries went out once: LS_INFO_ASKED on the location
    // holds back the second round.
    EXPECT_EQ(FakeCount("RefreshLocationInfo(QM2,1,1)"), 1);
    EXPECT_EQ(FakeCount("PCFInquireDefaults(QM2,0)"), 1);
    EXPECT_TRUE(other->status & LS_INFO_ASKED);
    LocationRequest r;
    std::string data;
    ASSERT_TRUE(Take(&thread->putRequests, &r, &data));
    EXPECT_EQ(r.type, LRQ_PUT);
    // The flags from the options and those from the argument are combined, so neither set replaces
    // the other.
    EXPECT_EQ(r.flags, PRQ_COMMAND_EXPIRY | PRQ_CORREL_ID | PRQ_SET_IDENTITY);
    EXPECT_EQ(r.location, other) << "the location named, not the one it goes through";
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(r.correlId[0], 'C');
    EXPECT_EQ(r.userId[0], 'U');
    // The explicit length of 3 keeps the zero byte in the comparison, which shows that a short
    // identifier is followed by zero in its field.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(r.messageId), 3), std::string("ID\0", 3));
    EXPECT_EQ(data, "abc");
    ASSERT_TRUE(Take(&thread->putRequests, &r, &data));
    EXPECT_EQ(data, "def");
}

TEST_F(QueueingTest, AnUnknownViaLocationRefusesTheRequest) {
    strcpy(other->viaName, "QMX");
    void* block = Block("abc");
    // QM2 can only be reached through its viaName, and no location is called QMX. The refusal
    // returns 1 and does not take over the block.
    EXPECT_EQ(QueuePutRequest(nullptr, nullptr, other, 0, nullptr, block, 3), 1);
    CSFreeMem(block); // still the caller's
    ASSERT_FALSE(OperationalErrors.empty());
    EXPECT_EQ(OperationalErrors.back(), "No definition of 'QMX' connection");
}

TEST_F(QueueingTest, ARequestWithoutLocationReachesTheBackgroundWorkerUnchanged) {
    ASSERT_EQ(CSSemQueueInit(&AnalyserQueue), 0);
    PutRequestParms parms;
    memset(&parms, 0, sizeof(parms));
    parms.type = 1;
    // PRQ_TYPE_FROM_PARMS makes the request take its type from parms instead of LRQ_PUT. With no
    // location there is no put thread to choose, so it goes to the worker's queue.
    ASSERT_EQ(QueuePutRequest(nullptr, &parms, nullptr, PRQ_TYPE_FROM_PARMS, "W", Block("cmd"), 3),
              0);
    LocationRequest r;
    std::string data;
    ASSERT_TRUE(Take(&AnalyserQueue, &r, &data));
    EXPECT_EQ(r.type, 1);
    EXPECT_EQ(r.location, nullptr);
    EXPECT_EQ(data, "cmd");
    // Ending the queue takes the worker away, so the same kind of request without a location is
    // now refused.
    CSSemQueueTerm(&AnalyserQueue);
    void* block = Block("x");
    EXPECT_EQ(QueuePutRequest(nullptr, nullptr, nullptr, 0, nullptr, block, 1),
              JXRC_Q_MGR_NOT_AVAILABLE)
        << "no worker";
    CSFreeMem(block);
}

TEST_F(QueueingTest, NoRequestIsQueuedForAThreadThatCannotStart) {
    // Undoes what SetUp prepared, so the request would first need a thread to be started, and the
    // ending program state prevents that.
    CSSemQueueTerm(&thread->putRequests);
    thread->putState = 0;
    ProgramState = PROGRAM_ENDING;
    void* block = Block("abc");
    EXPECT_EQ(QueuePutRequest(nullptr, nullptr, thread, 0, nullptr, block, 3),
              JXRC_Q_MGR_NOT_AVAILABLE);
    CSFreeMem(block); // the block stays the caller's
    // ProgramState is global; left at PROGRAM_ENDING it would carry over into later tests.
    ProgramState = 0;
}

} // namespace
