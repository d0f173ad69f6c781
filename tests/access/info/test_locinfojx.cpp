// The information refresh of a location against the stand-in queue manager server under Wine,
// through the stand-in's own libraries: the caches come to hold what the queue manager holds, a
// queue defined or deleted there appears or goes with the next refresh, an error reply and a
// stopped queue manager keep the caches (marked stale) and the location recovers, a forced
// refresh while one is outstanding deletes nothing, and a client location connects through
// "jxic32.dll" with the channel definition built from its client channel record.
#include "roadtest.h"
#include "roadstandin.h"

#include "cs.h"
#include "jxcd.h"
#include "jxtwin.h"
#include "locinfo.h"
#include "netcache.h"
#include "pcfcmd.h"
#include "dlgdata.h"
#include "pcftables.h"

#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

const char* const kQm = "QMINFO";

// The initialiser registers the environment before main runs, so it is set up ahead of the first
// test. GoogleTest takes ownership of the object, so nothing here deletes it.
const ::testing::Environment* const StandIn =
    ::testing::AddGlobalTestEnvironment(new RoadStandInEnvironment);

// The view as the caches tell it, recorded (calls come from the reply reader).
class RecordingView : public NetViewSink {
  public:
    // Besides storing the notice, this counts the ones that break a rule of the caches: sent
    // without the network lock held, or sent on the GUI thread. It only counts and leaves the
    // judging to the tests, which expect both counts to be zero.
    void ObjectChanged(const NetViewNotice& n) override {
        std::lock_guard<std::mutex> hold(mutex_);
        notices_.push_back(n);
        if (CSLockDepth(CS_LOCK_NETWORK) == 0) unlocked_++;
        if (GetCurrentThreadId() == GuiThreadId) onGui_++;
    }
    // Begin and end are counted separately so that Balance can show a batch left open once a
    // refresh is over.
    void BeginUpdate(Location*) override {
        std::lock_guard<std::mutex> hold(mutex_);
        begins_++;
    }
    void EndUpdate(Location*) override {
        std::lock_guard<std::mutex> hold(mutex_);
        ends_++;
    }
    void LocationChanged(Location*) override {}
    // How many notices of the change name the object.
    int Count(int32_t change, const char* name) {
        std::lock_guard<std::mutex> hold(mutex_);
        int n = 0;
        // The comparison yields 0 or 1, so adding it up counts the notices where both the change
        // and the name agree.
        for (const NetViewNotice& x : notices_)
            n += x.change == change && strcmp(x.name, name) == 0;
        return n;
    }
    // Zero means that every batch begun was also ended. It tells something only while no inquiry
    // is outstanding, since an open batch makes it positive.
    int Balance() {
        std::lock_guard<std::mutex> hold(mutex_);
        return begins_ - ends_;
    }
    int Unlocked() {
        std::lock_guard<std::mutex> hold(mutex_);
        return unlocked_;
    }
    int OnGui() {
        std::lock_guard<std::mutex> hold(mutex_);
        return onGui_;
    }

  private:
    // Guards all the fields below: notices arrive on the reply reader's thread while the test
    // reads the counts on its own.
    std::mutex mutex_;
    std::vector<NetViewNotice> notices_;
    int begins_ = 0, ends_ = 0, unlocked_ = 0, onGui_ = 0;
};

// The inquiry templates as the object dialogs have them: one Refresh action each.
struct InfoTemplate {
    DialogAction actions[2];
    DialogTemplate templ;
};
// Leaves templ.actions unset on purpose to be filled later: the template is returned by value, so
// a pointer to the local actions could not be relied on. SetUp sets it once the element has its
// final place in the array.
InfoTemplate MakeInfoTemplate(const char* title, int32_t command) {
    InfoTemplate t = {};
    t.actions[0] = {{0, 0},     {0, 0}, command, 1,       "DISPLAY",  "&Refresh",
                    0x20010000, 0,      nullptr, nullptr, "%s listed"};
    t.templ.title = title;
    t.templ.commandSize = 512;
    return t;
}
// The titles are the keys under which SetUp registers the templates, and the numbers are the
// commands under which AskForEverything stores the parameters. Command 2, the queue manager
// inquiry, is the only one without a generic name.
InfoTemplate InfoTemplates[] = {
    MakeInfoTemplate("Queue Manager", 2),   MakeInfoTemplate("Queue List", 13),
    MakeInfoTemplate("Channel List", 25),   MakeInfoTemplate("Process List", 7),
    MakeInfoTemplate("Channel Statii", 42), MakeInfoTemplate("Cluster Queue Manager List", 70),
    MakeInfoTemplate("Namelist List", 36),  MakeInfoTemplate("Topic List", 174),
};

// The generic names every list inquiry asks with.
void AskForEverything() {
    // The parameters are looked up by command, so a test can spoil one inquiry by replacing one
    // entry and repair it by calling this function again.
    RoadFakes.parameters[13] = {RoadStringParm(2016, "*"), 1};
    RoadFakes.parameters[25] = {RoadStringParm(3501, "*"), 1};
    RoadFakes.parameters[42] = {RoadStringParm(3501, "*"), 1};
    RoadFakes.parameters[70] = {RoadStringParm(2031, "*"), 1};
    RoadFakes.parameters[7] = {RoadStringParm(2012, "*"), 1};
    RoadFakes.parameters[36] = {RoadStringParm(2010, "*"), 1};
    RoadFakes.parameters[174] = {RoadStringParm(2092, "*"), 1};
}

// Collects the names of one cache for comparison. The cast relies on the tree node being the start
// of every cache entry. A set is sorted, so the order in which the tree is walked plays no part in
// a comparison.
std::set<std::string> CacheNames(CSTreeNode* tree) {
    std::set<std::string> names;
    for (CSTreeNode* n = CSTreeFirst(tree); n; n = n->next)
        names.insert(reinterpret_cast<NetEntryHead*>(n)->name);
    return names;
}

class InfoStandInTest : public RoadTest {
  protected:
    void SetUp() override {
        RoadTest::SetUp();
        for (InfoTemplate& t : InfoTemplates) {
            // Only here do the array elements have their final addresses, so the pointer from a
            // template to its own actions can be set.
            t.templ.actions = t.actions;
            FakeTemplatesByTitle[t.templ.title] = &t.templ;
        }
        AskForEverything();
        // The global view points into this fixture, so TearDown has to replace it before the
        // fixture is destroyed.
        NetView = &view;
        // If the server does not start, the assertion fails SetUp and GoogleTest skips the test
        // body, but TearDown still runs.
        ASSERT_TRUE(RoadStartStandIn(&qm, kQm)) << qm.Error();
    }
    void TearDown() override {
        // The base class clears up first, while the view is still installed and the server still
        // runs, so a late notice or reply still finds both.
        RoadTest::TearDown();
        NetView = NetViewPlaceholder();
        FakeTemplatesByTitle.clear();
        // One test installs a stepped clock; without this the tests after it would go on with a
        // clock that stands still.
        LocationClock = RoadSystemClock;
        qm.Stop();
    }
    // The assertion leaves only this helper. The test marks a failure but carries on, and the
    // answer of the server is printed with it.
    void Script(const std::vector<std::string>& lines) {
        std::string answer;
        ASSERT_TRUE(qm.Admin("script", lines, &answer)) << answer;
    }
    // Refreshes everything and waits until no inquiry is outstanding.
    bool Refresh(Location* l, int force = 1) {
        // The result is false at once if the refresh could not be asked for; waiting would then
        // tell nothing.
        if (!RefreshLocationInfo(l, INFO_QMGR | INFO_OBJECTS | INFO_CHSTATUS, force)) return false;
        // The low byte of infoState has one bit per inquiry outstanding. True means only that all
        // have ended, not that they succeeded: a refused inquiry also clears its bit, and the
        // error test relies on that.
        return Pump([l] { return (l->infoState & 0xFF) == 0; }, 20000);
    }
    // The queue names the command server answers a plain inquiry with.
    std::set<std::string> ServerQueues(Location* l) {
        // Earlier records have to go, because the wait below looks only at the last callback and
        // would take an old finished one for the answer.
        ClearCallbacks();
        // This inquiry delivers to RecordingCallback and not to the caches, so its list of names
        // is an independent measure for them.
        EXPECT_EQ(PCFDoCommand(nullptr, 1, 1, &TestQueueTemplate, nullptr, nullptr, l, 1, 0,
                               RecordingCallback),
                  0);
        EXPECT_TRUE(Pump([] { return !Callbacks().empty() && Callbacks().back().done; }, 20000));
        std::set<std::string> names;
        for (const CallbackRecord& c : Callbacks()) {
            int32_t n = 0;
            // The find gives a pointer to the value and its length in n, and null for a reply
            // without a queue name, which is skipped. The value is not taken as terminated: the
            // string is built from the length and then cut at its first blank.
            auto* v = static_cast<const char*>(
                PCFMsgFind(c.reply.data(), nullptr, JXCA_Q_NAME, int32_t(c.reply.size()), &n));
            if (v)
                names.insert(
                    std::string(v, size_t(n)).substr(0, std::string(v, size_t(n)).find(' ')));
        }
        return names;
    }
    RecordingView view;
    JxtWinQmgr qm;
};

const std::vector<std::string> kObjects = {
    "DEFINE QLOCAL(INFO.LQ) DESCR('local one') MAXDEPTH(100) PROCESS(INFO.PROC)",
    "DEFINE QLOCAL(INFO.XQ) USAGE(XMITQ)",
    "DEFINE QALIAS(INFO.AQ) TARGET(INFO.LQ)",
    "DEFINE QREMOTE(INFO.RQ) RNAME(FAR.Q) RQMNAME(QMFAR) XMITQ(INFO.XQ)",
    "DEFINE CHANNEL(INFO.SDR) CHLTYPE(SDR) CONNAME('localhost(1)') XMITQ(INFO.XQ)",
    "DEFINE CHANNEL(INFO.SVRCONN) CHLTYPE(SVRCONN)",
    "DEFINE CHANNEL(INFO.CLNT) CHLTYPE(CLNTCONN) CONNAME('localhost(1)') QMNAME(QMINFO)",
    "DEFINE PROCESS(INFO.PROC) APPLICID('info app')",
    "DEFINE NAMELIST(INFO.NL) NAMES(ALPHA, BETA, GAMMA)",
    "DEFINE TOPIC(INFO.TOP) TOPICSTR('info/top')",
};

// Compares the complete set of queue names with the server's own answer, then reads single fields
// of each kind of object, and finally refreshes again to see that an unchanged object causes no
// notices.
TEST_F(InfoStandInTest, ARefreshFillsTheCachesAsTheQueueManagerHoldsThem) {
    Script(kObjects);
    Location* l = Add(kQm);
    ASSERT_TRUE(Connect(l));
    ASSERT_TRUE(Refresh(l));
    EXPECT_EQ(CacheNames(l->queueCache), ServerQueues(l));
    // The second byte holds a bit per batch still open. Together with the balance below, this
    // shows that location and view both agree that the refresh is over.
    EXPECT_EQ(l->infoState & 0xFF00, 0u) << "every batch closed";
    EXPECT_EQ(view.Balance(), 0);
    EXPECT_EQ(view.Unlocked(), 0) << "every change was made under lock 1";
    EXPECT_EQ(view.OnGui(), 0) << "and on the reply reader, never on the GUI thread";
    // The bits above the shift mark caches whose last inquiry failed; none may be set after a
    // complete refresh.
    EXPECT_EQ(l->infoState >> INFO_STALE_SHIFT, 0u);
    EXPECT_STREQ(l->reportedQmName, kQm);
    EXPECT_NE(l->infoTime, 0);

    NetQueue* lq = NetQueueFind(l, "INFO.LQ");
    ASSERT_NE(lq, nullptr);
    // The type tells which member of part holds the values, so each queue's type is checked before
    // its part is read.
    EXPECT_EQ(lq->queueType, NETQT_LOCAL);
    EXPECT_STREQ(lq->desc, "local one");
    EXPECT_EQ(lq->part.local.maxDepth, 100);
    EXPECT_STREQ(lq->part.local.process, "INFO.PROC");
    NetQueue* aq = NetQueueFind(l, "INFO.AQ");
    ASSERT_NE(aq, nullptr);
    EXPECT_EQ(aq->queueType, NETQT_ALIAS);
    EXPECT_STREQ(aq->part.alias.baseQ, "INFO.LQ");
    NetQueue* rq = NetQueueFind(l, "INFO.RQ");
    ASSERT_NE(rq, nullptr);
    EXPECT_EQ(rq->queueType, NETQT_REMOTE);
    EXPECT_STREQ(rq->part.remote.remoteQ, "FAR.Q");
    EXPECT_STREQ(rq->part.remote.remoteQm, "QMFAR");
    EXPECT_STREQ(rq->part.remote.xmitQ, "INFO.XQ");

    // The last argument picks the cache: 0 for the ordinary channels, 1 for the client channels.
    // The same name is looked up in both below to show that they are kept apart.
    NetChannel* sdr = NetChannelFind(l, "INFO.SDR", 0);
    ASSERT_NE(sdr, nullptr);
    EXPECT_STREQ(sdr->data.xmitQ, "INFO.XQ");
    EXPECT_NE(NetChannelFind(l, "INFO.SVRCONN", 0), nullptr);
    EXPECT_EQ(NetChannelFind(l, "INFO.CLNT", 0), nullptr) << "client channels have their own cache";
    EXPECT_NE(NetChannelFind(l, "INFO.CLNT", 1), nullptr);
    NetProcess* proc = NetProcessFind(l, "INFO.PROC");
    ASSERT_NE(proc, nullptr);
    EXPECT_STREQ(proc->applId, "info app");
    NetNamelist* nl = NetNamelistFind(l, "INFO.NL");
    ASSERT_NE(nl, nullptr);
    ASSERT_EQ(nl->nameCount, 3);
    // The second of the three names, so this also checks that the list keeps the order of its
    // definition.
    EXPECT_STREQ(nl->names[1], "BETA");
    NetTopic* top = NetTopicFind(l, "INFO.TOP");
    ASSERT_NE(top, nullptr);
    // The topic string is compared through its length field, without relying on a terminator.
    EXPECT_EQ(std::string(top->topicString, size_t(top->topicStringLength)), "info/top");

    // A second refresh of an unchanged queue manager tells the view nothing new.
    int added = view.Count(NET_VIEW_ADD, "INFO.LQ");
    ASSERT_TRUE(Refresh(l));
    // Compared with the count before the second refresh, so only what that refresh adds can fail
    // the check.
    EXPECT_EQ(view.Count(NET_VIEW_ADD, "INFO.LQ"), added);
    EXPECT_EQ(view.Count(NET_VIEW_UPDATE, "INFO.LQ"), 0);
}

// Follows one queue through three refreshes: absent, defined, deleted. Each change must reach the
// cache and be told to the view exactly once.
TEST_F(InfoStandInTest, AQueueDefinedAppearsWithTheNextRefreshAndADeletedOneGoes) {
    Location* l = Add(kQm);
    ASSERT_TRUE(Connect(l));
    ASSERT_TRUE(Refresh(l));
    // Makes sure the queue is not there yet, since otherwise finding it later would prove nothing.
    EXPECT_EQ(NetQueueFind(l, "INFO.NEW"), nullptr);
    Script({"DEFINE QLOCAL(INFO.NEW)"});
    ASSERT_TRUE(Refresh(l));
    EXPECT_NE(NetQueueFind(l, "INFO.NEW"), nullptr);
    EXPECT_EQ(view.Count(NET_VIEW_ADD, "INFO.NEW"), 1);
    Script({"DELETE QLOCAL(INFO.NEW)"});
    ASSERT_TRUE(Refresh(l));
    EXPECT_EQ(NetQueueFind(l, "INFO.NEW"), nullptr);
    EXPECT_EQ(view.Count(NET_VIEW_DELETE, "INFO.NEW"), 1);
    EXPECT_EQ(CacheNames(l->queueCache), ServerQueues(l));
}

// An error reply says nothing about which queues exist, so entries that were not seen in it must
// not be swept away as deleted.
TEST_F(InfoStandInTest, AnErrorReplyKeepsTheCacheMarkedStale) {
    Script({"DEFINE QLOCAL(INFO.KEEP)"});
    Location* l = Add(kQm);
    ASSERT_TRUE(Connect(l));
    ASSERT_TRUE(Refresh(l));
    std::set<std::string> before = CacheNames(l->queueCache);
    ASSERT_TRUE(before.count("INFO.KEEP"));
    // An inquiry the command server refuses: the queue name given as a number.
    RoadFakes.parameters[13] = {RoadIntParm(2016, 5), 1};
    // Succeeds although the queue inquiry is refused, because Refresh waits only for the inquiries
    // to end. The refusal shows in the stale bit instead.
    ASSERT_TRUE(Refresh(l));
    EXPECT_EQ(CacheNames(l->queueCache), before);
    // The stale bit of a cache is its request bit moved up by INFO_STALE_SHIFT, so each cache can
    // be stale on its own.
    EXPECT_TRUE(l->infoState & (INFO_REQ_QUEUES << INFO_STALE_SHIFT)) << std::hex << l->infoState;
    EXPECT_EQ(view.Balance(), 0);
    // A mark left on an entry would outlive the failed refresh, so the end of the batch has to
    // clear every one even though it deletes nothing.
    for (CSTreeNode* n = CSTreeFirst(l->queueCache); n; n = n->next)
        EXPECT_FALSE(reinterpret_cast<NetQueue*>(n)->flags & NET_MARK);
    // The next answer is complete again.
    AskForEverything();
    // Deleting the queue now makes the next refresh prove two things: that the stale bit goes, and
    // that entries kept through the error can still be removed.
    Script({"DELETE QLOCAL(INFO.KEEP)"});
    ASSERT_TRUE(Refresh(l));
    EXPECT_FALSE(l->infoState & (INFO_REQ_QUEUES << INFO_STALE_SHIFT));
    EXPECT_EQ(NetQueueFind(l, "INFO.KEEP"), nullptr);
}

// Covers overlapping refreshes in both ways: with force the inquiries are sent again and must not
// disturb each other, without force an outstanding one is left to finish.
TEST_F(InfoStandInTest, AForcedRefreshWhileOneIsOutstandingDeletesNothing) {
    Script({"DEFINE QLOCAL(INFO.STAY)"});
    Location* l = Add(kQm);
    ASSERT_TRUE(Connect(l));
    ASSERT_TRUE(Refresh(l));
    std::set<std::string> before = CacheNames(l->queueCache);
    // Two forced refreshes back to back: the first one's end must not sweep what the second
    // has marked.
    ASSERT_TRUE(RefreshLocationInfo(l, INFO_OBJECTS, 1));
    ASSERT_TRUE(RefreshLocationInfo(l, INFO_OBJECTS, 1));
    ASSERT_TRUE(Pump([l] { return (l->infoState & 0xFF) == 0; }, 20000));
    EXPECT_EQ(CacheNames(l->queueCache), before);
    // The comparison above would miss an entry deleted and added again. The missing delete notice
    // shows that it stayed throughout.
    EXPECT_EQ(view.Count(NET_VIEW_DELETE, "INFO.STAY"), 0);
    // Without force an outstanding inquiry is not asked again.
    l->infoState &= ~(INFO_REQ_QUEUES << INFO_COMPLETE_SHIFT);
    ASSERT_TRUE(RefreshLocationInfo(l, INFO_OBJECTS, 1));
    LONG issued = l->infoIssued[1];
    ASSERT_TRUE(RefreshLocationInfo(l, INFO_OBJECTS, 0));
    // The number of inquiries issued is the same before and after the unforced call, so that call
    // sent none of this kind.
    EXPECT_EQ(l->infoIssued[1], issued);
    ASSERT_TRUE(Pump([l] { return (l->infoState & 0xFF) == 0; }, 20000));
}

// Takes a location through a whole failure: the server stops, the cache survives marked stale, and
// after a restart the location connects by itself and its next refresh clears the mark.
TEST_F(InfoStandInTest, AStoppedQueueManagerFailsTheLocationKeepsTheCacheAndRecovers) {
    Script({"DEFINE QLOCAL(INFO.DOWN)"});
    // With the stepped clock, time moves only when the test changes RoadTestNow, so the retry
    // becomes due without really waiting for it.
    LocationClock = RoadSteppedClock;
    RoadTestNow = 500000;
    Location* l = Add(kQm, LO_SINGLE_THREAD);
    l->retryInterval = 1;
    ASSERT_TRUE(Connect(l));
    ASSERT_TRUE(Refresh(l));
    std::set<std::string> before = CacheNames(l->queueCache);
    qm.Stop();
    // The return value is ignored because the server is gone and either outcome is acceptable;
    // what counts is the state reached below.
    RefreshLocationInfo(l, INFO_OBJECTS, 1);
    ASSERT_TRUE(Pump([&] { return (l->status & LS_CONN_FAILED) != 0; }, 10000));
    // The outstanding bit must be cleared although no answer will ever come, or the location would
    // wait for this inquiry forever.
    ASSERT_TRUE(Pump([l] { return (l->infoState & INFO_REQ_QUEUES) == 0; }, 10000));
    EXPECT_TRUE(LocationInError(l));
    EXPECT_EQ(CacheNames(l->queueCache), before);
    EXPECT_TRUE(l->infoState & (INFO_REQ_QUEUES << INFO_STALE_SHIFT));
    VirtualWaits::Install(0, 0);
    ASSERT_TRUE(qm.Start(kQm, "--default")) << qm.Error();
    // Moves the clock from 500000 to 500011, past the retry interval set above. The test does not
    // call Connect again: the location has to recover on its own while the messages are pumped.
    RoadTestNow += 11;
    ASSERT_TRUE(Pump([&] { return !(l->status & LS_CONN_FAILED); }, 15000));
    ASSERT_TRUE(Refresh(l));
    EXPECT_FALSE(LocationInError(l));
    EXPECT_FALSE(l->infoState & (INFO_REQ_QUEUES << INFO_STALE_SHIFT));
    // The queue is still listed after a refresh that is no longer stale, so it comes from the
    // restarted server and is not merely a leftover in the cache.
    EXPECT_TRUE(CacheNames(l->queueCache).count("INFO.DOWN"));
}

// A client channel record as the object dialogs lay it out: a state word and the value per
// field, here the channel name and the connection name.
AttributeDef ChannelNameAttr = {{0, 0}, {0, 0}, "Channel", nullptr, 0,  "CHANNEL",
                                "",     3501,   4,         0,       20, nullptr};
AttributeDef ConnNameAttr = {{0, 0}, {0, 0}, "Conn", nullptr, 0,   "CONNAME",
                             "",     3506,   4,      0,       264, nullptr};
// Ties each field of the record to its place in the channel definition. The channel name sits at
// offset 0 and the connection name at 24. A field is a 2-byte state word and its value, so the
// name fills bytes 2 to 21 and the connection name 26 to 289, within the 300 bytes of the record.
FieldEntry ClientFields[] = {
    {{0, 0},
     {0, 0},
     nullptr,
     &ChannelNameAttr,
     0,
     0,
     nullptr,
     int32_t(offsetof(JXCD, ChannelName))},
    {{0, 0},
     {0, 0},
     nullptr,
     &ConnNameAttr,
     24,
     0,
     nullptr,
     int32_t(offsetof(JXCD, ConnectionName))},
    {{0, 0}, {0, 0}, nullptr, nullptr, 0, 0, nullptr, 0},
};
DialogTemplate ClientTemplate = {{0, 0},  {0, 0},       "Client Channel Definition",
                                 nullptr, ClientFields, 0,
                                 0,       nullptr,      nullptr,
                                 300,     512,          0,
                                 0,       "CHANNEL",    ""};

// Builds a record in the layout ClientFields describes. The memory comes from CSGetMem and has to
// be given back with CSFreeMem. The caller must keep the channel within 20 characters and the
// connection name within 264, since the copies are not limited here.
ObjectRecord* ClientRecord(const std::string& channel, const std::string& conname) {
    auto* r = static_cast<uint8_t*>(CSGetMem(300));
    // The zeros also end both strings, which are copied without a terminator.
    memset(r, 0, 300);
    uint16_t state = PCF_ST_CHANGED | PCF_ST_VALUE;
    memcpy(r, &state, 2);
    memcpy(r + 2, channel.data(), channel.size());
    memcpy(r + 24, &state, 2);
    memcpy(r + 26, conname.data(), conname.size());
    return reinterpret_cast<ObjectRecord*>(r);
}

// Looks first at the definition made from a record alone, then connects with it twice: once on a
// channel that exists and once on a name that does not.
TEST_F(InfoStandInTest, AClientLocationConnectsWithTheDefinitionOfItsChannelRecord) {
    Script({"DEFINE CHANNEL(INFO.SVRCONN) CHLTYPE(SVRCONN)"});
    FakeTemplatesByTitle["Client Channel Definition"] = &ClientTemplate;
    // The port is chosen when the server starts, so the connection name can only be put together
    // here.
    std::string conname = "127.0.0.1(" + std::to_string(qm.Port()) + ")";

    // What the record gives: its two fields, at version 4 (nothing of later versions set).
    Location probe = MakeLocation("PROBE");
    probe.clientChannel = ClientRecord("INFO.SVRCONN", conname);
    JXCD cd = JXCD_DEFAULT;
    JXSCO* ssl = nullptr;
    ASSERT_EQ(ConvertDataJXCD(&ssl, &probe, &cd), 0);
    // The record has no SSL fields, so no SSL options may be created and the pointer has to stay
    // null.
    EXPECT_EQ(ssl, nullptr);
    EXPECT_EQ(cd.Version, JXCD_VERSION_4);
    EXPECT_EQ(cd.StrucLength, JXCD_LENGTH_4);
    // Only the 12 characters of the name are compared, because the field is wider than the name.
    EXPECT_EQ(std::string(cd.ChannelName, 12), "INFO.SVRCONN");
    EXPECT_EQ(std::string(cd.ConnectionName), conname);
    CSFreeMem(probe.clientChannel);

    // The connect goes where the definition says, on the channel it names: the directory and
    // JX_SERVER name no way to the queue manager.
    SetEnvironmentVariableA("JX_DATA_DIR", "Z:\\nonexistent");
    struct Case {
        const char* channel;
        bool connects;
    } cases[] = {{"INFO.SVRCONN", true}, {"NO.SUCH.SVRCONN", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel);
        // The failing case gets a location name of its own. The next line then sets its queue
        // manager name back to the real one, so that the channel name is the only reason left for
        // the connect to fail.
        Location* l = Add(c.channel[0] == 'I' ? kQm : "QMINFO2", LO_CLIENT | LO_SINGLE_THREAD);
        if (!c.connects) strcpy(l->qmName, kQm);
        l->clientChannel = ClientRecord(c.channel, conname);
        if (c.connects) {
            ASSERT_TRUE(Connect(l)) << (OperationalErrors.empty() ? "" : OperationalErrors.back());
            EXPECT_TRUE(l->putState & LT_CLIENT);
            ASSERT_TRUE(Refresh(l));
            // The cache holds the server connection channel defined above, so the location has
            // really reached this queue manager and not some other.
            EXPECT_TRUE(CacheNames(l->channelCache).count("INFO.SVRCONN"));
        } else {
            EXPECT_FALSE(Connect(l));
            EXPECT_TRUE(Pump([l] { return (l->status & LS_CONN_FAILED) != 0; }, 10000));
        }
        // Ends the location before the next round, so the failing case cannot profit from a
        // connection that is still open.
        EndAll();
    }
}

// The pairs sit on the edges of the levels: 20 of 100 is still 0 and 21 is 1, 80 is still 3 and 81
// is 4. A maximum of 0 must give level 0 and not divide by it.
TEST(LocationInfoValues, DepthLevels) {
    struct {
        int32_t current, max, level;
    } cases[] = {{81, 100, 4}, {80, 100, 3},  {20, 100, 0}, {21, 100, 1},
                 {50, 100, 2}, {100, 100, 4}, {5, 0, 0},    {0, 100, 0}};
    for (auto& c : cases)
        EXPECT_EQ(LocationDepthLevel(c.current, c.max), c.level) << c.current << "/" << c.max;
}

TEST(LocationInfoValues, TheDefinitionVersionIsTheLowestThatHoldsItsFields) {
    struct {
        size_t offset;
        JXLONG version, length;
    } cases[] = {{0, 4, JXCD_LENGTH_4},
                 {offsetof(JXCD, HdrCompList), 4, JXCD_LENGTH_4},
                 {offsetof(JXCD, Reserved5), 5, JXCD_LENGTH_5},
                 {offsetof(JXCD, MsgCompList), 6, JXCD_LENGTH_6},
                 {offsetof(JXCD, Reserved7), 7, JXCD_LENGTH_7},
                 {offsetof(JXCD, Reserved8) + 4, 8, JXCD_LENGTH_8}};
    for (auto& c : cases) {
        JXCD cd = JXCD_DEFAULT;
        // Flipping one bit makes the byte differ from its default whatever that is, which counts
        // as the field being set. Offset 0 stands for no change at all and gives the lowest
        // version, 4. A change in Reserved7, for example, raises it to 7 together with the
        // matching length.
        if (c.offset) reinterpret_cast<char*>(&cd)[c.offset] ^= 1;
        SetJXCDVersion(&cd);
        EXPECT_EQ(cd.Version, c.version) << c.offset;
        EXPECT_EQ(cd.StrucLength, c.length) << c.offset;
    }
}

} // namespace
