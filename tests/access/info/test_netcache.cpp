// The object caches on their own: update, mark and sweep rules, the view notices they give and
// the string pool's use counts they leave; and the information reply callback fed with built
// replies (an error or missing reply keeps the cache, the channel pair sweeps together, a
// superseded inquiry's replies are ignored).
#include "cs.h"
#include "locfakes.h"
#include "locinfo.h"
#include "netcache.h"
#include "pcfcmd.h"
#include "pcfreply.h"
#include "accesshooks.h"
#include "csmessages.h"
#include "roadfakes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

class CountingView : public NetViewSink {
  public:
    void ObjectChanged(const NetViewNotice& n) override { log.push_back(n); }
    void BeginUpdate(Location*) override { begins++; }
    void EndUpdate(Location*) override { ends++; }
    void LocationChanged(Location*) override {}
    int Count(int32_t change, const char* name) const {
        int n = 0;
        for (const NetViewNotice& x : log)
            n += x.change == change && strcmp(x.name, name) == 0;
        return n;
    }
    std::vector<NetViewNotice> log;
    int begins = 0, ends = 0;
};

class NetCacheTest : public ::testing::Test {
  protected:
    void SetUp() override {
        FakeReset();
        NetView = &view;
        memset(&location, 0, sizeof(location));
        strcpy(location.qmName, "QMC");
    }
    void TearDown() override {
        NetQueueMarkAll(&location);
        NetQueueSweep(&location);
        NetChannelMarkAll(&location);
        NetChannelSweep(&location);
        NetNamelistMarkAll(&location);
        NetNamelistSweep(&location);
        NetTopicMarkAll(&location);
        NetTopicSweep(&location);
        NetView = NetViewPlaceholder();
    }
    NetQueue* Queue(const char* name, int32_t type, const char* desc = "", const char* base = "") {
        NetQueue q;
        memset(&q, 0, sizeof(q));
        strcpy(q.name, name);
        q.queueType = type;
        strcpy(q.desc, desc);
        if (type == NETQT_ALIAS) strcpy(q.part.alias.baseQ, base);
        q.flags = NETQ_SEEN;
        return NetQueueUpdate(&q, &location);
    }
    std::set<std::string> Names(CSTreeNode* tree) {
        std::set<std::string> names;
        for (CSTreeNode* n = CSTreeFirst(tree); n; n = n->next)
            names.insert(reinterpret_cast<NetEntryHead*>(n)->name);
        return names;
    }
    CountingView view;
    Location location;
};

TEST_F(NetCacheTest, QueuesFollowTheRepliesOfARefresh) {
    Queue("Q.A", NETQT_LOCAL, "first");
    Queue("Q.B", NETQT_ALIAS, "", "Q.A");
    Queue("Q.C", NETQT_LOCAL);
    EXPECT_EQ(view.log.size(), 3u);
    EXPECT_EQ(Queue("Q.T", 4), nullptr) << "a type without a part is not stored";

    // The next refresh names Q.A unchanged, Q.B as a local queue now, and no longer Q.C; Q.A
    // named twice counts once.
    NetQueueMarkAll(&location);
    Queue("Q.A", NETQT_LOCAL, "first");
    Queue("Q.B", NETQT_LOCAL);
    Queue("Q.A", NETQT_LOCAL, "changed"); // a second object of the same name is ignored
    NetQueueSweep(&location);
    EXPECT_EQ(Names(location.queueCache), (std::set<std::string>{"Q.A", "Q.B"}));
    EXPECT_EQ(view.Count(NET_VIEW_UPDATE, "Q.A"), 0) << "unchanged: no redisplay";
    EXPECT_STREQ(NetQueueFind(&location, "Q.A")->desc, "first");
    EXPECT_EQ(view.Count(NET_VIEW_DELETE, "Q.B"), 1) << "a type change is a new entry";
    EXPECT_EQ(view.Count(NET_VIEW_ADD, "Q.B"), 2);
    EXPECT_EQ(NetQueueFind(&location, "Q.B")->queueType, NETQT_LOCAL);
    EXPECT_EQ(NetQueueFind(&location, "Q.B")->part.local.initQ[0], '\0') << "only its own part";
    EXPECT_EQ(view.Count(NET_VIEW_DELETE, "Q.C"), 1);

    NetQueueMarkAll(&location);
    Queue("Q.A", NETQT_LOCAL, "new text");
    EXPECT_EQ(view.Count(NET_VIEW_UPDATE, "Q.A"), 1);
}

TEST_F(NetCacheTest, NamelistsAndTopicsLeaveThePoolAsTheyFoundIt) {
    auto namelist = [&](std::vector<const char*> names) {
        NetNamelist n;
        memset(&n, 0, sizeof(n));
        strcpy(n.name, "NL");
        for (const char* name : names)
            n.names[n.nameCount++] = CSStrIntern(int(strlen(name)), name);
        return NetNamelistUpdate(&n, &location);
    };
    NetNamelist* first = namelist({"A", "B"});
    CSString a = first->names[0];
    unsigned held = CSStrUseCount(a);
    namelist({"A", "B"});
    EXPECT_EQ(CSStrUseCount(a), held) << "an unchanged namelist releases the template's names";
    EXPECT_EQ(view.Count(NET_VIEW_UPDATE, "NL"), 0);
    NetNamelist* same = namelist({"A", "C"});
    EXPECT_EQ(same, first) << "the same count keeps the entry";
    EXPECT_STREQ(same->names[1], "C");
    EXPECT_EQ(view.Count(NET_VIEW_UPDATE, "NL"), 1);
    namelist({"A", "C", "D"});
    EXPECT_EQ(view.Count(NET_VIEW_DELETE, "NL"), 1) << "another count replaces the entry";

    auto topic = [&](const char* text) {
        NetTopic t;
        memset(&t, 0, sizeof(t));
        strcpy(t.name, "T");
        t.topicString = CSStrIntern(int(strlen(text)), text);
        return NetTopicUpdate(&t, &location);
    };
    NetTopic* t = topic("a/b");
    CSString s = t->topicString;
    held = CSStrUseCount(s);
    topic("a/b");
    EXPECT_EQ(CSStrUseCount(s), held);
    EXPECT_EQ(view.Count(NET_VIEW_UPDATE, "T"), 0);
}

TEST_F(NetCacheTest, AChannelThatLeavesTheStatusRepliesGetsStatusZeroOnce) {
    NetChannel c;
    memset(&c, 0, sizeof(c));
    strcpy(c.name, "TO.QM2");
    c.data.channelType = 1;
    c.flags = NETC_SEEN;
    NetChannelUpdate(&c, &location);
    NetChannelMarkStatus(&location);
    NetChannelSetStatus(&location, "TO.QM2", 3);
    NetChannelClearStatus(&location);
    EXPECT_EQ(NetChannelFind(&location, "TO.QM2", 0)->data.status, 3);
    for (int round = 0; round < 2; round++) {
        NetChannelMarkStatus(&location);
        NetChannelClearStatus(&location);
    }
    EXPECT_EQ(NetChannelFind(&location, "TO.QM2", 0)->data.status, 0);
    EXPECT_EQ(view.Count(NET_VIEW_UPDATE, "TO.QM2"), 2) << "once to 3, once to 0";
}

// The reply callback with built replies, as the reply reader hands them over.
class InfoReplyTest : public NetCacheTest {
  protected:
    void SetUp() override {
        NetCacheTest::SetUp();
        GuiThreadId = 0;
        request = {};
        request.location = &location;
    }
    // One reply of the inquiry (index, the number it was issued with).
    void Reply(int index, LONG generation, int32_t command, int32_t control, int32_t reason,
               const std::string& parms, int32_t count, int32_t sequence = 1) {
        volatile LONG& issued = location.infoIssued[index == 5 ? 2 : index];
        if (issued < generation) issued = generation;
        request.context = (uint32_t(index) << 24) | uint32_t(generation);
        request.done = control == JXCFC_LAST;
        std::string r = RoadReply(command, control, reason, parms, count);
        PCFHeader h;
        memcpy(&h, r.data(), sizeof(h));
        h.MsgSeqNumber = sequence;
        memcpy(&r[0], &h, sizeof(h));
        LocationInfoReply(&request, command, r.data(), int32_t(r.size()), reason != 0, "");
    }
    void Issue(int index) {
        location.infoState |= 1u << index;
        location.infoFailed = location.infoFailed & ~(1 << index);
    }
    std::string QueueParms(const char* name) {
        return RoadStringParm(JXCA_Q_NAME, name) + RoadIntParm(JXIA_Q_TYPE, 1);
    }
    PendingRequest request;
};

TEST_F(InfoReplyTest, OnlyACompleteAnswerSweeps) {
    struct Case {
        const char* what;
        int32_t lastReason; // of the last reply
        bool missing;       // the request ends without a reply
        int32_t lastNumber; // the last reply's sequence number (the first is 1)
        std::set<std::string> after;
        bool stale;
        // A converted script command: its end comes after its records as a call without a
        // reply, with the reason the script reply gave.
        bool scriptEnd = false;
    } cases[] = {
        {"complete", 0, false, 2, {"Q.NEW"}, false},
        {"error reply", JXRCCF_CFST_PARM_ID_ERROR, false, 2, {"Q.OLD", "Q.NEW"}, true},
        {"no reply", 0, true, 2, {"Q.OLD", "Q.NEW"}, true},
        // Reply 2 of 3 never came (a full reply queue): the list is short, nothing goes.
        {"short list", 0, false, 3, {"Q.OLD", "Q.NEW"}, true},
        {"script end", 0, false, 0, {"Q.NEW"}, false, true},
        {"script end with a failure code", JXRCCF_COMMAND_FAILED, false, 0, {"Q.OLD"}, true, true},
        {"script end with none found", JXRCCF_NONE_FOUND, false, 0, {}, false, true},
    };
    LONG generation = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Issue(1);
        Reply(1, generation, 13, JXCFC_LAST, 0, QueueParms("Q.OLD"), 2);
        ASSERT_EQ(Names(location.queueCache), std::set<std::string>{"Q.OLD"});
        generation++;
        Issue(1);
        if (!c.scriptEnd || !c.lastReason)
            Reply(1, generation, 13, JXCFC_NOT_LAST, 0, QueueParms("Q.NEW"), 2);
        if (c.scriptEnd) {
            location.infoIssued[1] = generation;
            request.context = (1u << 24) | uint32_t(generation);
            request.done = 1;
            LocationInfoReply(&request, 13, nullptr, 0, c.lastReason, nullptr);
        } else if (c.missing) {
            request.done = 0;
            LocationInfoReply(&request, 13, nullptr, 0, 1, nullptr);
        } else if (c.lastReason) {
            Reply(1, generation, 13, JXCFC_LAST, c.lastReason, "", 0, c.lastNumber);
        } else {
            Reply(1, generation, 13, JXCFC_LAST, 0, "", 0, c.lastNumber);
        }
        EXPECT_EQ(Names(location.queueCache), c.after);
        EXPECT_EQ((location.infoState >> INFO_STALE_SHIFT & INFO_REQ_QUEUES) != 0, c.stale);
        EXPECT_EQ(location.infoState & INFO_REQ_QUEUES, 0u);
        EXPECT_EQ(view.begins, view.ends);
        for (CSTreeNode* n = CSTreeFirst(location.queueCache); n; n = n->next)
            EXPECT_FALSE(reinterpret_cast<NetQueue*>(n)->flags & NET_MARK);
    }
}

TEST_F(InfoReplyTest, NoneFoundEmptiesTheCacheAndASupersededInquiryIsIgnored) {
    Issue(1);
    Reply(1, 1, 13, JXCFC_LAST, 0, QueueParms("Q.A"), 2);
    // Inquiry 2 is outstanding when 3 is issued: 2's replies change nothing, 3 sweeps.
    Issue(1);
    location.infoIssued[1] = 3;
    Reply(1, 2, 13, JXCFC_LAST, 0, QueueParms("Q.B"), 2);
    EXPECT_EQ(Names(location.queueCache), std::set<std::string>{"Q.A"});
    EXPECT_TRUE(location.infoState & INFO_REQ_QUEUES) << "the latest is still outstanding";
    Reply(1, 3, 13, JXCFC_LAST, JXRCCF_NONE_FOUND, "", 0);
    EXPECT_TRUE(Names(location.queueCache).empty());
    EXPECT_FALSE(location.infoState >> INFO_STALE_SHIFT & INFO_REQ_QUEUES);
}

TEST_F(InfoReplyTest, TheChannelListAndTheClusterListSweepTogether) {
    auto channel = [](const char* name) {
        return RoadStringParm(JXCACH_CHANNEL_NAME, name) + RoadIntParm(JXIACH_CHANNEL_TYPE, 1);
    };
    auto cluster = [](const char* name) {
        return RoadStringParm(JXCACH_CHANNEL_NAME, name) +
               RoadIntParm(JXIACF_Q_MGR_DEFINITION_TYPE, 3);
    };
    Issue(2);
    Issue(5);
    Reply(2, 1, 25, JXCFC_LAST, 0, channel("C.OLD"), 2);
    Reply(5, 1, 70, JXCFC_LAST, 0, cluster("CL.OLD"), 2);
    ASSERT_EQ(Names(location.channelCache), (std::set<std::string>{"C.OLD", "CL.OLD"}));
    // The channel list ends first: it waits for the cluster list, which then sweeps.
    Issue(2);
    Issue(5);
    Reply(2, 2, 25, JXCFC_LAST, 0, channel("C.NEW"), 2);
    EXPECT_EQ(Names(location.channelCache).size(), 3u);
    Reply(5, 2, 70, JXCFC_LAST, 0, cluster("CL.NEW"), 2);
    EXPECT_EQ(Names(location.channelCache), (std::set<std::string>{"C.NEW", "CL.NEW"}));
    EXPECT_EQ(NetChannelFind(&location, "CL.NEW", 0)->data.channelType, 8);
    // A failed cluster list keeps the channels it learned; the channel list still sweeps its own.
    Issue(2);
    Issue(5);
    Reply(2, 3, 25, JXCFC_LAST, 0, channel("C.THIRD"), 2);
    Reply(5, 3, 70, JXCFC_LAST, JXRCCF_CFST_PARM_ID_ERROR, "", 0);
    EXPECT_EQ(Names(location.channelCache), (std::set<std::string>{"C.THIRD", "CL.NEW"}));
}

// Catches the status texts posted to the main window.
LRESULT CALLBACK StatusCatcher(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == UM_STATUS_TEXT) {
        auto* texts =
            reinterpret_cast<std::vector<std::string>*>(GetWindowLongPtrA(w, GWLP_USERDATA));
        texts->push_back(reinterpret_cast<const char*>(lp));
        CSFreeMem(reinterpret_cast<void*>(lp));
        return 0;
    }
    return DefWindowProcA(w, m, wp, lp);
}

TEST_F(InfoReplyTest, ARefusedInquiryIsLeftOutItsCacheKeptAndSaidOnce) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = StatusCatcher;
    wc.lpszClassName = "InfoStatusCatcher";
    RegisterClassA(&wc);
    std::vector<std::string> texts;
    HWND catcher = CreateWindowA("InfoStatusCatcher", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(catcher, nullptr);
    SetWindowLongPtrA(catcher, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&texts));
    HWND mainBefore = MainWindow;
    MainWindow = catcher;
    auto take = [&] {
        MSG msg;
        while (PeekMessageA(&msg, catcher, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        std::vector<std::string> got;
        got.swap(texts);
        return got;
    };
    Issue(1);
    Reply(1, 1, 13, JXCFC_LAST, 0, QueueParms("Q.KEEP"), 2);
    static bool queuesAllowed;
    queuesAllowed = false;
    LocationInfoPermitted = [](Location*, int32_t command) {
        return command != 13 || queuesAllowed ? 1 : 0;
    };
    const std::string said = "Queue List of QMC not refreshed: not authorised by TARVO.AUT.";

    // Refused twice: never issued, the cache as it was, one text.
    LONG issued = location.infoIssued[1];
    for (int round = 0; round < 2; ++round) {
        FakeCalls.clear();
        RefreshLocationInfo(&location, INFO_OBJECTS, 1);
        EXPECT_EQ(FakeCount("PCFFindDefByTitle(-,Queue List)"), 0);
        EXPECT_EQ(FakeCount("PCFFindDefByTitle(-,Channel List)"), 1) << "the next one is asked";
    }
    EXPECT_EQ(location.infoIssued[1], issued);
    EXPECT_EQ(location.infoState & INFO_REQ_QUEUES, 0u);
    EXPECT_EQ(Names(location.queueCache), std::set<std::string>{"Q.KEEP"});
    EXPECT_EQ(take(), std::vector<std::string>{said});
    // Let through, then refused again: said again.
    queuesAllowed = true;
    FakeCalls.clear();
    RefreshLocationInfo(&location, INFO_OBJECTS, 1);
    EXPECT_EQ(FakeCount("PCFFindDefByTitle(-,Queue List)"), 1);
    EXPECT_TRUE(take().empty());
    queuesAllowed = false;
    RefreshLocationInfo(&location, INFO_OBJECTS, 1);
    EXPECT_EQ(take(), std::vector<std::string>{said});

    LocationInfoPermitted = nullptr;
    MainWindow = mainBefore;
    DestroyWindow(catcher);
}

TEST_F(InfoReplyTest, ACompleteRoundAsksTheOpenNetworkWindowForAnAnalysis) {
    FakeNetwork = {true, nullptr};
    struct Case {
        int index;
        int32_t command, reason;
        const char* call;
        int expected;
    } cases[] = {
        {1, 13, 0, "RequestNetworkAnalysis(-,0,0)", 1},
        {1, 13, JXRCCF_CFST_PARM_ID_ERROR, "RequestNetworkAnalysis", 0}, // a failed list: stale
        {4, 42, 0, "RequestChannelAnalysis(QMC)", 1},
    };
    LONG generation = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        FakeCalls.clear();
        location.infoState = location.infoState & ~(0xFFu << INFO_STALE_SHIFT);
        Issue(c.index);
        Reply(c.index, ++generation, c.command, JXCFC_LAST, c.reason, "", 0);
        EXPECT_EQ(FakeCount(c.call), c.expected);
    }
    FakeNetwork = {};
}

} // namespace

namespace {

// The view of the caches while a location reached through another is freed: on the GUI thread,
// at the first entry of that location freed, it counts the requests of the location still
// pending (a reader could still find one and store into the caches going), and if there are
// any it lets the other location's reader go and waits for it, as a reader scheduled at that
// moment would run; off the GUI thread it counts the entries of the location stored.
class FreeingView : public NetViewSink {
  public:
    explicit FreeingView(Location* watched) : watched_(watched) {
        go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    }
    ~FreeingView() override {
        CloseHandle(go);
        CloseHandle(done);
    }
    void ObjectChanged(const NetViewNotice& n) override {
        if (n.location != watched_) return;
        if (GetCurrentThreadId() != GuiThreadId) {
            stored++;
            if (freeing) storedWhileFreeing++;
            return;
        }
        if (n.change != NET_VIEW_DELETE || freeing) return;
        freeing = true;
        CSLock(CS_LOCK_REPLIES);
        for (CSListNode* r = PendingRequests.first; r; r = r->next)
            if (reinterpret_cast<PendingRequest*>(r)->location == watched_) pendingAtFree++;
        CSUnlock(CS_LOCK_REPLIES);
        if (pendingAtFree) {
            SetEvent(go);
            WaitForSingleObject(done, 20000);
        }
    }
    void BeginUpdate(Location*) override {}
    void EndUpdate(Location*) override {}
    void LocationChanged(Location*) override {}
    HANDLE go, done;                 // the reader's start and its end
    std::atomic<int> stored{0};      // entries of the location the reader stored
    std::atomic<int> storedWhileFreeing{0};
    std::atomic<bool> freeing{false};
    int pendingAtFree = 0; // GUI thread

  private:
    Location* watched_;
};

// A pending request of the location's queue inquiry, as the information refresh records it.
PendingRequest* QueueInquiry(Location* l, LONG generation) {
    l->infoIssued[1] = generation;
    l->infoState |= INFO_REQ_QUEUES;
    PendingRequest fields;
    memset(&fields, 0, sizeof(fields));
    fields.command = 13;
    fields.location = l;
    fields.context = (1u << 24) | uint32_t(generation);
    fields.callback = LocationInfoReply;
    return AddPendingRequest(fields);
}

// A location reached through another is deleted while the other location's reader is about to
// store a refresh into its caches: the reader, held until the caches are being freed, finds no
// request of the location left by then and stores nothing.
TEST(InfoReplyElsewhere, NoReaderStoresIntoTheCachesOfALocationBeingFreed) {
    FakeReset();
    GuiThreadId = GetCurrentThreadId();
    Location hubTemplate = MakeLocation("QM1", "TARVO");
    Location* hub = AddLocation(&hubTemplate);
    Location viaTemplate = MakeLocation("QMV", "TARVO");
    strcpy(viaTemplate.viaName, "QM1");
    Location* via = AddLocation(&viaTemplate);
    ASSERT_TRUE(hub && via);
    NetQueue old;
    memset(&old, 0, sizeof(old));
    strcpy(old.name, "Q.OLD");
    old.queueType = NETQT_LOCAL;
    ASSERT_NE(NetQueueUpdate(&old, via), nullptr);
    FreeingView view(via);
    NetView = &view;
    PendingRequest* refresh = QueueInquiry(via, 1);
    ASSERT_NE(refresh, nullptr);
    QueueInquiry(via, 1); // another one, unanswered when the location goes

    // The hub's reader, with the reply of the refresh in hand, waits for its turn.
    JXMD md = JXMD_DEFAULT;
    md.MsgType = JXMT_REPLY;
    WriteMessageId(md.MsgId, PendingMessageId(refresh));
    std::string reply = RoadReply(13, JXCFC_LAST, 0,
                                  RoadStringParm(JXCA_Q_NAME, "Q.ONE") + RoadIntParm(JXIA_Q_TYPE, 1),
                                  2);
    std::thread reader([&] {
        WaitForSingleObject(view.go, INFINITE);
        ProcessResponse(hub, &md, reply.data(), static_cast<int32_t>(reply.size()));
        SetEvent(view.done);
    });
    ASSERT_EQ(DeleteLocation(via, nullptr), 0);
    EXPECT_EQ(FindLocation("QMV", "TARVO"), nullptr);
    EXPECT_TRUE(view.freeing) << "Q.OLD went with its location";
    EXPECT_EQ(view.pendingAtFree, 0) << "a request of the location was left while it went";
    EXPECT_EQ(view.storedWhileFreeing, 0) << "the reader stored into the caches being freed";
    SetEvent(view.go);
    reader.join();
    EXPECT_EQ(view.stored, 0) << "the reply found no request of the deleted location";
    NetView = NetViewPlaceholder();
    GuiThreadId = 0;
    FakeReset();
}

} // namespace
