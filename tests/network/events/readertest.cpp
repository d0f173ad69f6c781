// The event reader tests' fixture.
#include "readertest.h"

#include <cstring>

#include "cs.h"
#include "prf.h"
#include "standin.h"

namespace {

// Folds the status and the handle into one value: a nonzero result of OpenObjectDirect becomes -1,
// which is also what hobj starts as, so callers have one thing to test.
JXHOBJ ReaderOpen(JxtLibrary& lib, JXHCONN hconn, const char* name, JXLONG options) {
    JXHOBJ hobj = -1;
    return OpenObjectDirect(hconn, &lib.api, JXOT_Q, nullptr, name, options, &hobj) ? -1 : hobj;
}

} // namespace

void ReaderFixture::SetUp() {
    // Saved before anything that can fail. googletest runs TearDown even after a fatal failure in
    // SetUp, and TearDown writes this value back to the shared Profile.
    savedRetry_ = Profile.eventRetryInterval;
    Profile.eventRetryInterval = 1;
    // An ASSERT returns only from the function it stands in, so without this wrapper a failed
    // start would let SetUp go on to the test body.
    ASSERT_NO_FATAL_FAILURE(StartQueueManager());
}

// Can be called again within a test, to start QMEV with other switches: the library stays loaded
// and the location is kept, while the handle cache and the connection are replaced.
void ReaderFixture::StartQueueManager(const std::string& switches) {
    ASSERT_TRUE(qm_.Start("QMEV", switches)) << qm_.Error();
    SetEnvironmentVariableA("JX_DATA_DIR", qm_.WinDir().c_str());
    std::string dlls = JxtWinPath(JXT_DLL_DIR);
    SetEnvironmentVariableA("JXM_DLL_PATH", dlls.c_str());
    Script({"DEFINE QLOCAL(EVQ) REPLACE", "DEFINE QLOCAL(DLQ) REPLACE",
            "DEFINE QLOCAL(REQ) REPLACE", "ALTER QMGR DEADQ(DLQ)"});
    // A module already loaded by an earlier call is kept, since lib_ serves the fixture for its
    // whole life.
    ASSERT_TRUE(lib_.module || lib_.Load("jxm.dll"));
    JXLONG cc, rc;
    // The cached handles were opened on the old connection, so they go before it is disconnected.
    // On the first call cache_ is null and hconn_ is -1.
    FreeOpenHandleCache(&cache_);
    if (hconn_ != -1) lib_.api.JXDISC(&hconn_, &cc, &rc);
    lib_.api.JXCONN("QMEV", &hconn_, &cc, &rc);
    ASSERT_NE(cc, JXCC_FAILED) << rc;
    // Made once only, so the event queues and definitions under it outlive a restart of the queue
    // manager.
    if (!location_) location_ = TestLocation("QMEV", "Events");
    ASSERT_NE(location_, nullptr);
}

void ReaderFixture::TearDown() {
    // location_ is null when SetUp failed early. Otherwise each reader must have stopped before
    // FreeTestLocations frees the EventQueue it works with, hence the wait after each stop.
    if (location_)
        for (CSTreeNode* n = CSTreeFirst(location_->eventQueues); n; n = n->next) {
            auto* q = reinterpret_cast<EventQueue*>(n);
            if (q->state != EVQ_STOPPED) StopEventThread(location_, q);
            EXPECT_TRUE(WaitState(q, EVQ_STOPPED)) << q->name;
        }
    FreeTestLocations();
    location_ = nullptr;
    JXLONG cc, rc;
    FreeOpenHandleCache(&cache_);
    if (hconn_ != -1) lib_.api.JXDISC(&hconn_, &cc, &rc);
    qm_.Stop();
    Profile.eventRetryInterval = savedRetry_;
    // The two hooks are global and a test may have replaced them; they are set back so that the
    // next test starts with the real wait and command runner.
    EventRetryWait = [](HANDLE wake, DWORD ms) { return WaitForSingleObject(wake, ms); };
    EventStartCommand = CSRunCommand;
}

void ReaderFixture::Script(const std::vector<std::string>& lines) {
    std::string answer;
    ASSERT_TRUE(qm_.Admin("script", lines, &answer)) << answer;
}

void ReaderFixture::Put(const std::vector<uint8_t>& data, const char* format, const char* queue,
                        JXLONG ccsid, JXLONG priority) {
    JXHOBJ hobj = ReaderOpen(lib_, hconn_, queue, JXOO_OUTPUT);
    ASSERT_NE(hobj, -1) << queue;
    JXMD md = JXMD_DEFAULT;
    // Copies exactly 8 bytes without a terminator, so the format must be given padded with blanks,
    // as in "JXEVENT ".
    memcpy(md.Format, format, 8);
    md.CodedCharSetId = ccsid;
    md.Priority = priority;
    md.MsgType = JXMT_DATAGRAM;
    memset(md.ReplyToQMgr, ' ', 48);
    memcpy(md.ReplyToQMgr, "QMEV", 4);
    JXPMO pmo = JXPMO_DEFAULT;
    // Put outside a unit of work, so the message can be read at once and adds nothing to
    // Uncommitted.
    pmo.Options = JXPMO_NO_SYNCPOINT;
    JXLONG cc, rc;
    lib_.api.JXPUT(hconn_, hobj, &md, &pmo, static_cast<JXLONG>(data.size()), data.data(), &cc,
                   &rc);
    EXPECT_NE(cc, JXCC_FAILED) << rc;
    lib_.api.JXCLOSE(hconn_, &hobj, 0, &cc, &rc);
}

std::vector<QueueMessage> ReaderFixture::Drain(const char* queue) {
    std::vector<QueueMessage> all;
    JXHOBJ hobj = ReaderOpen(lib_, hconn_, queue, JXOO_INPUT_SHARED);
    if (hobj == -1) return all;
    // Reads until a get fails, which an empty queue brings about. A fresh descriptor and options
    // each time keep the last message's fields out of the next get.
    for (;;) {
        std::vector<char> buffer(200000);
        JXMD md = JXMD_DEFAULT;
        JXGMO gmo = JXGMO_DEFAULT;
        gmo.Options = JXGMO_NO_SYNCPOINT;
        JXLONG length = 0, cc, rc;
        lib_.api.JXGET(hconn_, hobj, &md, &gmo, static_cast<JXLONG>(buffer.size()), buffer.data(),
                       &length, &cc, &rc);
        if (cc == JXCC_FAILED) break;
        all.push_back({md, std::string(buffer.data(), static_cast<size_t>(length))});
    }
    JXLONG cc, rc;
    lib_.api.JXCLOSE(hconn_, &hobj, 0, &cc, &rc);
    return all;
}

long ReaderFixture::Depth(const char* queue) {
    return StandInDepth(qm_, queue);
}

JXLONG ReaderFixture::Inhibited(const char* queue) {
    JXHOBJ hobj = ReaderOpen(lib_, hconn_, queue, JXOO_INQUIRE);
    JXLONG selector = JXIA_INHIBIT_GET, value = -1, cc, rc;
    lib_.api.JXINQ(hconn_, hobj, 1, &selector, 1, &value, 0, nullptr, &cc, &rc);
    lib_.api.JXCLOSE(hconn_, &hobj, 0, &cc, &rc);
    return value;
}

void ReaderFixture::SetInhibited(const char* queue, JXLONG value) {
    JXHOBJ hobj = ReaderOpen(lib_, hconn_, queue, JXOO_SET);
    JXLONG selector = JXIA_INHIBIT_GET, cc, rc;
    lib_.api.JXSET(hconn_, hobj, 1, &selector, 1, &value, 0, nullptr, &cc, &rc);
    EXPECT_NE(cc, JXCC_FAILED) << rc;
    lib_.api.JXCLOSE(hconn_, &hobj, 0, &cc, &rc);
}

int ReaderFixture::Uncommitted() {
    return StandInUncommitted(qm_);
}

// A zero from StartEventThread says only that the thread was started, so no state is awaited here;
// the caller waits for the one it wants.
EventQueue* ReaderFixture::StartOnMissingQueue() {
    EXPECT_EQ(CreateDefinition(location_, "NO.SUCH.Q", Definition(EVENT_TYPE_DEFAULT, 0)), 0);
    EventQueue* queue = Queue("NO.SUCH.Q");
    EXPECT_EQ(StartEventThread(queue, location_), 0);
    return queue;
}

void ReaderFixture::StartReader(const char* name) {
    EventQueue* queue = Queue(name);
    ASSERT_NE(queue, nullptr) << name;
    ASSERT_EQ(StartEventThread(queue, location_), 0);
    ASSERT_TRUE(WaitState(queue, EVQ_RUNNING)) << "state " << queue->state << " reason "
                                               << queue->lastReason;
}

bool ReaderFixture::WaitState(EventQueue* queue, LONG state, DWORD ms) {
    return WaitUntil([&] { return queue->state == state; }, ms);
}

std::vector<JXLONG> ReaderFixture::DeadLetterReasons() {
    std::vector<JXLONG> reasons;
    for (const QueueMessage& m : Drain("DLQ")) {
        EXPECT_EQ(std::string(m.md.Format, 8), "JXDEAD  ");
        JXLONG reason = 0;
        // The reason is taken from bytes 8 to 11 of the data, so at least 12 bytes are needed; a
        // shorter message is reported as reason 0 instead of being left out.
        if (m.data.size() >= 12) memcpy(&reason, m.data.data() + 8, 4);
        reasons.push_back(reason);
    }
    return reasons;
}

// Counts from 0 in list order, and gives null for a null queue or an index past the end.
EventDef* ReaderFixture::DefinitionAt(EventQueue* queue, int index) {
    CSListNode* n = queue ? queue->definitions.first : nullptr;
    while (n && index-- > 0)
        n = n->next;
    return n ? static_cast<EventDef*>(CSListData(n)) : nullptr;
}
