// Queue access against the recording fake: the open-handle cache (hits, replacement order,
// pinning, "#DLQ"), the reply-queue open with its fallbacks and take-over, dead-letter puts
// with their header, and dynamic queue names.
#include "qaccess.h"
#include "fakejx.h"
#include "locfakes.h"

#include "cs.h"
#include "accesshooks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The seconds that the code under test reads through LocationClock. Tests move it by hand, so the
// age of a cache entry follows from the test and not from how fast it runs.
int32_t TestNow = 1000;
int32_t TestClock() {
    return TestNow;
}

// Gives each test an empty cache and one connection to QM1. api is the fake's own call table, so a
// call to the queue manager lands in fake.Log() as text, with open options in hex.
class QueueAccessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        FakeReset();
        fake.Reset();
        LocationClock = TestClock;
        TestNow = 1000;
        JXLONG cc, rc;
        fake.Conn("QM1", nullptr, &hconn, &cc, &rc);
        fake.ClearLog();
        before = CSGetMemStats();
    }
    void TearDown() override {
        // The cache has to be freed before the second count, because its entries and their copied
        // strings are live blocks until then. A test that makes a second cache must free it
        // itself.
        FreeOpenHandleCache(&cache);
        CSMemStatsRec after = CSGetMemStats();
        EXPECT_EQ(after.liveBlocks, before.liveBlocks) << "the cache freed what it held";
        AppOptions = {};
        FakeReset();
    }
    // Opens through the cache; the handle, or -1 with the reason in lastReason.
    JXHOBJ Open(const char* name, JXLONG options, int match = 0, const char* qm = nullptr) {
        JXHOBJ h = -1;
        JXLONG cc, rc;
        OpenObjectCached(hconn, api, &cache, match, qm, nullptr, options, 0, nullptr, 0, name, &h,
                         nullptr, nullptr, &cc, &rc);
        lastReason = rc;
        return cc == JXCC_FAILED ? -1 : h;
    }
    FakeQmgr& fake = FakeQmgr::Get();
    JXApiTable* api = &FakeQmgr::Table;
    OpenHandleCache* cache = nullptr;
    JXHCONN hconn = -1;
    JXLONG lastReason = 0;
    CSMemStatsRec before{};
};

TEST_F(QueueAccessTest, ASecondOpenOfTheSameQueueReusesTheCachedHandle) {
    JXHOBJ first = Open("APP.IN", JXOO_OUTPUT | JXOO_INQUIRE);
    JXHOBJ second = Open("APP.IN", JXOO_OUTPUT); // a subset of the cached options
    EXPECT_EQ(first, second);
    JXHOBJ exact = Open("APP.IN", JXOO_OUTPUT, OHC_EXACT_OPTIONS);
    EXPECT_NE(exact, first) << "exact options differ from the cached ones";
    JXHOBJ input = Open("APP.IN", JXOO_INPUT_SHARED);
    EXPECT_NE(input, first) << "input is not contained in an output handle";
    EXPECT_EQ(fake.Count("OPEN(APP.IN"), 3);
    EXPECT_EQ(fake.Count("CLOSE"), 0);
}

TEST_F(QueueAccessTest, ReopenClosesTheMatchingHandleFirst) {
    JXHOBJ first = Open("APP.IN", JXOO_OUTPUT);
    JXHOBJ again = Open("APP.IN", JXOO_OUTPUT, OHC_REOPEN);
    EXPECT_NE(again, -1);
    EXPECT_NE(again, first);
    std::vector<std::string> log = fake.Log();
    // Open, close, open: the old handle goes before the new one is asked for, so the two are never
    // open side by side.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[1], "CLOSE(APP.IN)");
    EXPECT_EQ(fake.OpenHandles(), 1);
}

TEST_F(QueueAccessTest, TheLeastRecentlyUsedEntryIsReplacedAndClosedFirst) {
    for (int i = 0; i < OHC_ENTRIES; i++) {
        fake.DefineQueue("Q" + std::to_string(i));
        // Q0 to Q4 are stamped 2000, Q5 to Q9 2001 and so on. Seconds alone therefore cannot order
        // the entries, and the cache must know the order of use within one second.
        TestNow = 2000 + i / 5; // several opens share a second
        ASSERT_NE(Open(("Q" + std::to_string(i)).c_str(), JXOO_OUTPUT), -1);
    }
    // Q0 and Q1 share the oldest second; using Q0 again makes Q1 the oldest.
    TestNow = 2000;
    // The clock goes back to 2000 for this use, so Q0 keeps the same second as Q1 to Q4 and can
    // only move behind them by the order of use.
    Open("Q0", JXOO_OUTPUT);
    // The queue that overflows the cache needs a name the loop has not opened, which holds as long
    // as OHC_ENTRIES is at most 20.
    fake.DefineQueue("Q20");
    fake.ClearLog();
    TestNow = 3000;
    ASSERT_NE(Open("Q20", JXOO_OUTPUT), -1);
    std::vector<std::string> log = fake.Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "CLOSE(Q1)");
    EXPECT_EQ(log[1], "OPEN(Q20,0x10)");
    fake.ClearLog();
    Open("Q0", JXOO_OUTPUT);
    EXPECT_EQ(fake.Count("OPEN"), 0) << "Q0 is still cached";
    Open("Q1", JXOO_OUTPUT);
    EXPECT_EQ(fake.Log().front(), "CLOSE(Q2)") << "then Q2 is the oldest";
}

TEST_F(QueueAccessTest, APinnedHandleIsNeverReplacedOrClosedByName) {
    JXHOBJ reply = Open("REPLY.Q", JXOO_INPUT_EXCLUSIVE | JXOO_OUTPUT);
    ASSERT_EQ(PinCachedHandle(cache, reply), 0);
    EXPECT_EQ(PinCachedHandle(cache, 9999), 1);
    // Three times as many queues as the cache has entries, each opened a second after the last.
    // REPLY.Q soon becomes the least recently used entry and would be replaced if the pin did not
    // count.
    for (int i = 0; i < 3 * OHC_ENTRIES; i++) {
        fake.DefineQueue("Q" + std::to_string(i));
        TestNow++;
        ASSERT_NE(Open(("Q" + std::to_string(i)).c_str(), JXOO_OUTPUT), -1);
    }
    EXPECT_EQ(fake.Count("CLOSE(REPLY.Q)"), 0);
    JXLONG cc, rc;
    // A close by name passes over the pinned entry. The open that follows asks for output only,
    // which the options of the cached handle contain, so it gets that handle back.
    CloseObjectCached(&cache, hconn, api, nullptr, "REPLY.Q", &cc, &rc);
    EXPECT_EQ(fake.Count("CLOSE(REPLY.Q)"), 0);
    EXPECT_EQ(Open("REPLY.Q", JXOO_OUTPUT), reply) << "still served from the cache";
    // Its own reader may close it by handle.
    CloseCachedHandle(&cache, reply, hconn, api, &cc, &rc);
    EXPECT_EQ(fake.Count("CLOSE(REPLY.Q)"), 1);
    // The second close of the same handle finds no entry and still ends with JXCC_OK, so closing
    // twice is no error for the caller.
    CloseCachedHandle(&cache, reply, hconn, api, &cc, &rc);
    EXPECT_EQ(cc, JXCC_OK) << "no entry holds it any more";
}

TEST_F(QueueAccessTest, DeadLetterQueueIsResolvedOnceAndFoundByItsOwnName) {
    char resolved[OHC_NAME];
    JXHOBJ h = -1;
    JXLONG cc, rc;
    OpenObjectCached(hconn, api, &cache, 0, nullptr, nullptr, JXOO_OUTPUT, 0, nullptr, 0, "#DLQ",
                     &h, nullptr, resolved, &cc, &rc);
    ASSERT_EQ(cc, JXCC_OK);
    EXPECT_STREQ(resolved, "SYSTEM.DEAD.LETTER.QUEUE");
    EXPECT_EQ(fake.Count("INQ(,2006)"), 1);
    // The entry answers to both names: neither the alias nor the resolved name leads to a second
    // open, and the alias is not inquired about again.
    EXPECT_EQ(Open("#DLQ", JXOO_OUTPUT), h);
    EXPECT_EQ(Open("SYSTEM.DEAD.LETTER.QUEUE", JXOO_OUTPUT), h);
    EXPECT_EQ(fake.Count("INQ"), 1);
    EXPECT_EQ(fake.Count("OPEN(SYSTEM.DEAD"), 1);

    fake.dlqName = "";
    // A second cache is needed because the first still holds an entry for #DLQ and would answer
    // without asking the queue manager. It is freed below, since TearDown frees only the fixture's
    // own.
    OpenHandleCache* other = nullptr;
    OpenObjectCached(hconn, api, &other, 0, nullptr, nullptr, JXOO_OUTPUT, 0, nullptr, 0, "#DLQ",
                     &h, nullptr, nullptr, &cc, &rc);
    EXPECT_EQ(cc, JXCC_FAILED);
    EXPECT_EQ(rc, JXRC_UNKNOWN_OBJECT_NAME) << "a queue manager without a dead-letter queue";
    FreeOpenHandleCache(&other);
}

TEST_F(QueueAccessTest, OptionsTheQueueManagerRejectsAreDroppedOneByOne) {
    fake.rejectReadAhead = true;
    JXHOBJ h = Open("APP.IN", JXOO_INPUT_SHARED | JXOO_READ_AHEAD);
    ASSERT_NE(h, -1);
    std::vector<std::string> log = fake.Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "OPEN(APP.IN,0x100002)");
    EXPECT_EQ(log[1], "OPEN(APP.IN,0x2)");
    // The reply-queue open drops set as well when nothing else is left.
    fake.rejectSet = true;
    fake.ClearLog();
    JXHOBJ reply = -1;
    // Read-ahead options are still refused as well, so 0x80050, which is no read-ahead (0x80000),
    // set (0x40) and output (0x10), has to lose two bits before the open succeeds with 0x10.
    EXPECT_EQ(OpenQueueRetry(&reply, hconn, api, &cache, nullptr, "REPLY.Q", nullptr, nullptr,
                             JXOO_NO_READ_AHEAD | JXOO_SET | JXOO_OUTPUT),
              0);
    log = fake.Log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "OPEN(REPLY.Q,0x80050)");
    EXPECT_EQ(log.back(), "OPEN(REPLY.Q,0x10)") << "no read-ahead, then set dropped";
    // A failed open leaves the cache as it was.
    JXHOBJ none = Open("NO.SUCH.QUEUE", JXOO_OUTPUT);
    EXPECT_EQ(none, -1);
    EXPECT_EQ(lastReason, JXRC_UNKNOWN_OBJECT_NAME);
}

TEST_F(QueueAccessTest, DisableReadAheadPreferenceAsksForNoReadAhead) {
    AppOptions.po3 |= PO3_NO_READ_AHEAD;
    JXHOBJ h = -1;
    ASSERT_EQ(OpenQueueRetry(&h, hconn, api, &cache, nullptr, "REPLY.Q", nullptr, nullptr,
                             JXOO_READ_AHEAD | JXOO_OUTPUT),
              0);
    // The preference replaces the caller's bit: 0x100010, read-ahead with output, is sent as
    // 0x80010 from the very first open.
    EXPECT_EQ(fake.Log().front(), "OPEN(REPLY.Q,0x80010)");
}

TEST_F(QueueAccessTest, AModelQueueGivesADynamicQueueWithTheResolvedName) {
    char resolved[OHC_NAME];
    JXHOBJ h = -1;
    // In the pattern, %u becomes the user name, and blanks become underscores, those in the user
    // name too. The star is filled in when the queue is created. The user name "a b" would give
    // MY_a_b_Q.DYN1.
    ASSERT_EQ(OpenQueueRetry(&h, hconn, api, &cache, "*QM1", "SYSTEM.DEFAULT.MODEL.QUEUE",
                             "MY %u Q.*", resolved, JXOO_INPUT_EXCLUSIVE | JXOO_OUTPUT),
              0);
    std::string user = GetUserIdName();
    for (char& c : user)
        if (c == ' ') c = '_';
    EXPECT_EQ(std::string(resolved), "MY_" + user + "_Q.DYN1");
    auto lock = fake.Lock();
    EXPECT_NE(fake.Find(resolved), nullptr);
}

struct DynamicNameCase {
    const char* pattern;
    const char* expected; // "<u>" stands for the user name
};

TEST_F(QueueAccessTest, DynamicQueueNamesFromPatterns) {
    std::string user = GetUserIdName();
    // A missing or empty pattern means the default one. Two percent signs give one; a percent sign
    // before the unknown letter x is dropped and the letter kept, and a lone one at the end is
    // dropped, so %xY% leaves xY. A star stays for the queue manager to fill in. The last pattern
    // has 54 characters and loses its final 6.
    const DynamicNameCase cases[] = {
        {nullptr, "TARVO.<u>.*"},
        {"", "TARVO.<u>.*"},
        {"A%%B.*", "A%B.*"},
        {"%xY%", "xY"},
        {"APP.%u.*", "APP.<u>.*"},
        {"TWO WORDS*", "TWO_WORDS*"},
        {"123456789012345678901234567890123456789012345678901234", // cut to 48
         "123456789012345678901234567890123456789012345678"},
    };
    for (const DynamicNameCase& c : cases) {
        SCOPED_TRACE(c.pattern ? c.pattern : "(null)");
        std::string expected = c.expected;
        size_t at = expected.find("<u>");
        if (at != std::string::npos) expected.replace(at, 3, user);
        char name[OHC_NAME];
        BuildDynamicQueueName(name, c.pattern);
        EXPECT_EQ(std::string(name), expected);
    }
}

TEST_F(QueueAccessTest, UppercaseUserNameIsTakenWhenTheNameIsRead) {
    // The name is remembered once read, and an earlier test may have read it without the option.
    // Forgetting it here makes the next call read it again, in capitals; the reset at the end
    // keeps the capitals out of later tests.
    ResetUserIdName();
    AppOptions.po |= PO_UPPER_MODEL_USERID;
    std::string upper = GetUserIdName();
    AppOptions.po &= ~PO_UPPER_MODEL_USERID;
    EXPECT_EQ(std::string(GetUserIdName()), upper) << "later calls give the same text";
    for (char c : upper)
        EXPECT_FALSE(c >= 'a' && c <= 'z');
    ResetUserIdName();
}

// A reply queue another program holds for exclusive input.
class TakeOverTest : public QueueAccessTest {
  protected:
    // The holder has its own connection and is opened directly on the fake, so the cache under
    // test knows nothing of its handle.
    void SetUp() override {
        QueueAccessTest::SetUp();
        JXLONG cc, rc;
        fake.Conn("QM1", nullptr, &holderConn, &cc, &rc);
        JXOD od = JXOD_DEFAULT;
        memcpy(od.ObjectName, "REPLY.Q", 7);
        memset(od.ObjectName + 7, ' ', 41);
        fake.Open(holderConn, &od, JXOO_INPUT_EXCLUSIVE, &holder, &cc, &rc);
        ASSERT_EQ(cc, JXCC_OK);
        fake.ClearLog();
    }
    JXHCONN holderConn = -1;
    JXHOBJ holder = -1;
};

TEST_F(TakeOverTest, WithoutThePreferenceTheOpenGivesUp) {
    AppOptions.po |= PO_NO_JXSET_REPLY_QUEUE;
    JXHOBJ h = -1;
    EXPECT_EQ(OpenQueueRetry(&h, hconn, api, &cache, nullptr, "REPLY.Q", nullptr, nullptr,
                             JXOO_INPUT_EXCLUSIVE | JXOO_OUTPUT),
              JXRC_OBJECT_IN_USE);
    EXPECT_EQ(fake.Count("SET"), 0);
}

TEST_F(TakeOverTest, TheQueueIsInhibitedThenOpenedWithSetAndGivenItsStateBack) {
    for (JXLONG earlier : {JXQA_GET_ALLOWED, JXQA_GET_INHIBITED}) {
        SCOPED_TRACE(earlier);
        {
            // Each round starts with the queue held again, because the round before took it over.
            // The lock ends with this block, before the open below calls into the same fake.
            auto lock = fake.Lock();
            FakeQueue* q = fake.Find("REPLY.Q");
            q->inhibitGet = earlier;
            q->exclusive = holder;
            q->inputCount = 1;
        }
        fake.ClearLog();
        // With this set, the fake drops the exclusive holder once gets are inhibited, so the
        // second attempt can succeed.
        fake.inhibitReleasesHolder = true;
        DWORD start = GetTickCount();
        JXHOBJ h = -1;
        int rc = OpenQueueRetry(&h, hconn, api, &cache, nullptr, "REPLY.Q", nullptr, nullptr,
                                JXOO_INPUT_EXCLUSIVE | JXOO_OUTPUT);
        DWORD elapsed = GetTickCount() - start;
        ASSERT_EQ(rc, 0);
        EXPECT_GE(elapsed, 450u);
        std::vector<std::string> log = fake.Log();
        // 0x14 is exclusive input (0x4) with output and is refused. 0x60 then opens the queue just
        // to read attribute 9, the get state, and set it to 1, inhibited. The take-over open adds
        // set (0x40) to the first options, giving 0x54, because the earlier state is written back
        // through the new handle: 9=0 in the first round, 9=1 in the second.
        std::vector<std::string> expected = {"OPEN(REPLY.Q,0x14)",
                                             "OPEN(REPLY.Q,0x60)",
                                             "INQ(REPLY.Q,9)",
                                             "SET(REPLY.Q,9=1)",
                                             "CLOSE(REPLY.Q)",
                                             "OPEN(REPLY.Q,0x54)",
                                             "SET(REPLY.Q,9=" + std::to_string(earlier) + ")"};
        EXPECT_EQ(log, expected);
        auto lock = fake.Lock();
        EXPECT_EQ(fake.Find("REPLY.Q")->inhibitGet, earlier);
        lock.unlock();
        JXLONG cc, reason;
        // Without this close the second round would find the handle in the cache and open nothing.
        CloseCachedHandle(&cache, h, hconn, api, &cc, &reason);
    }
}

TEST_F(TakeOverTest, ASecondRefusalGivesUpAndRestoresTheState) {
    JXHOBJ h = -1;
    // inhibitReleasesHolder is not set here, so the holder stays and the open after the inhibit is
    // refused too. The get state must be written back even though the take-over failed.
    EXPECT_EQ(OpenQueueRetry(&h, hconn, api, &cache, nullptr, "REPLY.Q", nullptr, nullptr,
                             JXOO_INPUT_EXCLUSIVE | JXOO_OUTPUT),
              JXRC_OBJECT_IN_USE);
    EXPECT_EQ(fake.Count("SET(REPLY.Q,9=1)"), 1);
    EXPECT_EQ(fake.Count("SET(REPLY.Q,9=0)"), 1) << "the queue is not left inhibited";
    auto lock = fake.Lock();
    EXPECT_EQ(fake.Find("REPLY.Q")->inhibitGet, JXQA_GET_ALLOWED);
}

// Dead-letter puts.

TEST_F(QueueAccessTest, APutThatFailsGoesToTheDeadLetterQueueAsNotDelivered) {
    fake.putFailures["APP.IN"] = JXRC_Q_FULL;
    JXMD md = FakeMd("MYFMT   ");
    // Distinct values, so the checks below can tell that they moved from the descriptor into the
    // dead-letter header.
    md.Encoding = 273;
    md.CodedCharSetId = 500;
    JXMD original = md;
    JXLONG cc = -1;
    // Fallback is on, so the message is kept and the call ends with a warning, but rc still says
    // why APP.IN refused it.
    int rc = PutMessage(hconn, api, &cache, 1, "APP.IN", &md, "payload", 7, 0, &cc);
    EXPECT_EQ(rc, JXRC_Q_FULL) << "the original reason";
    EXPECT_EQ(cc, JXCC_WARNING);
    EXPECT_EQ(memcmp(&md, &original, sizeof(md)), 0) << "the caller's descriptor is unchanged";

    FakeMessage dead;
    ASSERT_TRUE(fake.Take("SYSTEM.DEAD.LETTER.QUEUE", &dead));
    EXPECT_EQ(std::string(dead.md.Format, 8), "JXDEAD  ");
    EXPECT_EQ(dead.md.Encoding, JXENC_NATIVE);
    EXPECT_EQ(dead.md.CodedCharSetId, 0);
    // The body now starts with a header of 172 bytes, followed by the 7 of the payload. The
    // descriptor describes the header, while the payload's format, encoding and character set are
    // kept inside it, so a reader can put them back.
    ASSERT_EQ(dead.data.size(), 172u + 7u);
    JXDLH h;
    memcpy(&h, dead.data.data(), sizeof(h));
    EXPECT_EQ(std::string(h.StrucId, 4), "DLH ");
    EXPECT_EQ(h.Version, 1);
    EXPECT_EQ(h.Reason, JXRC_Q_FULL);
    EXPECT_EQ(std::string(h.DestQName, 48), "APP.IN" + std::string(42, ' '));
    EXPECT_EQ(std::string(h.DestQMgrName, 48), std::string(48, ' '));
    EXPECT_EQ(h.Encoding, 273);
    EXPECT_EQ(h.CodedCharSetId, 500);
    EXPECT_EQ(std::string(h.Format, 8), "MYFMT   ");
    EXPECT_EQ(h.PutApplType, 9);
    EXPECT_EQ(std::string(h.PutApplName, 28), "KELVARIN" + std::string(20, ' '));
    for (char c : std::string(h.PutDate, 8) + std::string(h.PutTime, 8))
        EXPECT_TRUE(c >= '0' && c <= '9');
    EXPECT_EQ(std::string(h.PutTime + 6, 2), "00");
    EXPECT_EQ(dead.data.substr(172), "payload");
}

TEST_F(QueueAccessTest, WithoutFallbackOrWhenTheDeadLetterPutFailsThePutFails) {
    fake.putFailures["APP.IN"] = JXRC_PUT_INHIBITED;
    JXMD md = FakeMd();
    JXLONG cc = -1;
    EXPECT_EQ(PutMessage(hconn, api, &cache, 0, "APP.IN", &md, "x", 1, 0, &cc), JXRC_PUT_INHIBITED);
    EXPECT_EQ(cc, JXCC_FAILED);
    fake.putFailures["SYSTEM.DEAD.LETTER.QUEUE"] = JXRC_Q_FULL;
    // When both puts fail, the reason returned is that of the dead-letter queue, JXRC_Q_FULL, and
    // no longer JXRC_PUT_INHIBITED.
    EXPECT_EQ(PutMessage(hconn, api, &cache, 1, "APP.IN", &md, "x", 1, 1, &cc), JXRC_Q_FULL);
    EXPECT_EQ(cc, JXCC_FAILED);
    EXPECT_EQ(fake.Depth("SYSTEM.DEAD.LETTER.QUEUE"), 0u);
    // An unknown queue is dead-lettered the same way.
    fake.putFailures.clear();
    // The failures were cleared so that the dead-letter queue accepts messages again; this time
    // the target cannot even be opened.
    EXPECT_EQ(PutMessage(hconn, api, &cache, 1, "NOWHERE", &md, "x", 1, 0, &cc),
              JXRC_UNKNOWN_OBJECT_NAME);
    EXPECT_EQ(cc, JXCC_WARNING);
    EXPECT_EQ(fake.Depth("SYSTEM.DEAD.LETTER.QUEUE"), 1u);
}

TEST_F(QueueAccessTest, ADeliveredPutOpensOnceAndFillsTheDescriptor) {
    JXMD md = FakeMd();
    JXLONG cc = -1;
    for (int i = 0; i < 3; i++)
        ASSERT_EQ(PutMessage(hconn, api, &cache, 1, "APP.IN", &md, "x", 1, 0, &cc), 0);
    EXPECT_EQ(cc, JXCC_OK);
    EXPECT_EQ(fake.Count("OPEN(APP.IN,0x10)"), 1);
    EXPECT_EQ(fake.Depth("APP.IN"), 3u);
    EXPECT_EQ(std::string(md.UserIdentifier, 6), "tester");
}

TEST_F(QueueAccessTest, ObjectStringsAreKeptAsPrivateCopies) {
    char topic[] = "app/news";
    JXHOBJ a = -1, b = -1, c = -1;
    JXLONG cc, rc;
    OpenObjectCached(hconn, api, &cache, 0, nullptr, nullptr, JXOO_OUTPUT, 0, topic, 8, "APP.IN",
                     &a, nullptr, nullptr, &cc, &rc);
    topic[0] = 'X'; // the caller's text changes; the cache kept its own
    // Had the cache kept only the pointer, it would now compare with Xpp/news and open the queue
    // again.
    OpenObjectCached(hconn, api, &cache, 0, nullptr, nullptr, JXOO_OUTPUT, 0, "app/news", 8,
                     "APP.IN", &b, nullptr, nullptr, &cc, &rc);
    OpenObjectCached(hconn, api, &cache, 0, nullptr, nullptr, JXOO_OUTPUT, 0, "app/other", 9,
                     "APP.IN", &c, nullptr, nullptr, &cc, &rc);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(fake.Count("OPEN"), 2);
    // The string a queue is opened with is its message selection.
    EXPECT_EQ(fake.Count("OPEN(APP.IN,0x10,sel=app/news)"), 1);
    EXPECT_EQ(fake.Count("OPEN(APP.IN,0x10,sel=app/other)"), 1);
}

TEST_F(QueueAccessTest, ReadAheadHandlesMatchOnlyReadAheadRequestsWithTheirGetOptions) {
    JXHOBJ h = -1, again = -1, other = -1, plain = -1;
    JXLONG cc, rc;
    JXLONG options = JXOO_INPUT_SHARED | JXOO_READ_AHEAD;
    OpenObjectCached(hconn, api, &cache, 0, nullptr, nullptr, options, 0x4004, nullptr, 0, "APP.IN",
                     &h, nullptr, nullptr, &cc, &rc);
    // Bits outside the mask 0x1FB7D046 do not count.
    OpenObjectCached(hconn, api, &cache, 0, nullptr, nullptr, options, 0x4004 | 0x1, nullptr, 0,
                     "APP.IN", &again, nullptr, nullptr, &cc, &rc);
    // 0x4005 cut to the mask is 0x4004, so the request before this one matched. 0x4006 keeps its
    // bit 0x2, which lies inside the mask, and gets a handle of its own.
    OpenObjectCached(hconn, api, &cache, 0, nullptr, nullptr, options, 0x4006, nullptr, 0, "APP.IN",
                     &other, nullptr, nullptr, &cc, &rc);
    // Shared input is contained in the cached options, yet a request without read-ahead is not
    // given a read-ahead handle.
    OpenObjectCached(hconn, api, &cache, 0, nullptr, nullptr, JXOO_INPUT_SHARED, 0x4004, nullptr, 0,
                     "APP.IN", &plain, nullptr, nullptr, &cc, &rc);
    EXPECT_EQ(h, again);
    EXPECT_NE(h, other);
    EXPECT_NE(h, plain);
    EXPECT_NE(other, plain);
}

} // namespace
