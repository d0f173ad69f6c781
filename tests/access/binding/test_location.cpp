// Location records: the tree and its two keys, the same-queue-manager ring and its primary,
// status transitions, the platform/level mask, the periodic check and deletion.
#include "locfakes.h"

#include "cs.h"
#include "dlgrecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// The open dialogs, as the fakes keep them.
DialogWords*& OpenDialogList = FakeOpenDialogs;

// The time the location code sees, in seconds. Tests move it by hand, so intervals can be checked
// to the second without waiting.
int32_t TestNow = 1000000;
int32_t TestClock() {
    return TestNow;
}

// A window that collects what is posted to it and, as an object dialog does, unlinks its
// record from the open dialog list when it closes.
LRESULT CALLBACK RecorderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) {
        auto* dialog = reinterpret_cast<DialogWords*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        // Walks the links rather than the nodes, so taking out the first record needs no special
        // case: closing onGone in the list onGone, onKeep, onBoth sets the head itself to onKeep.
        // A window without a record matches nothing.
        for (DialogWords** p = &OpenDialogList; *p; p = &(*p)->next) {
            if (*p == dialog) {
                *p = dialog->next;
                break;
            }
        }
        FakeCalls.push_back("WM_CLOSE");
        DestroyWindow(window);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The record pointer is kept in the window's user data for RecorderProc. The window does not own
// it, so the record must outlive the window; without one the pointer is null.
HWND MakeRecorder(DialogWords* dialog = nullptr) {
    static bool registered = false;
    // A window class can be registered only once per process under one name, so the flag outlives
    // the single test.
    if (!registered) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = RecorderProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "TarvoTestRecorder";
        RegisterClassA(&wc);
        registered = true;
    }
    // A message-only window is never shown. What is posted to it waits in the queue of the thread
    // that created it until TakePosted reads it there.
    HWND w = CreateWindowExA(0, "TarvoTestRecorder", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
    SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(dialog));
    return w;
}

// The number of messages of one kind waiting for the window (they are taken).
int TakePosted(HWND window, UINT message) {
    MSG msg;
    int n = 0;
    // The same value as lower and upper bound filters for one kind of message and leaves other
    // kinds queued. The messages are removed but not dispatched, so a second call counts only what
    // was posted since.
    while (PeekMessageA(&msg, window, message, message, PM_REMOVE))
        n++;
    return n;
}

class LocationTest : public ::testing::Test {
  protected:
    // The snapshot comes after FakeReset, so blocks left from before and freed by the reset do not
    // upset the balance checked in TearDown.
    void SetUp() override {
        FakeReset();
        TestNow = 1000000;
        LocationClock = TestClock;
        before = CSGetMemStats();
    }
    void TearDown() override {
        // The reset has to come before the second measurement, since what it frees would otherwise
        // be counted as leaked.
        FakeReset();
        CSMemStatsRec after = CSGetMemStats();
        EXPECT_EQ(after.liveBlocks, before.liveBlocks) << "every block of the test is freed";
        EXPECT_EQ(after.currentBytes, before.currentBytes);
    }
    // Builds the template on the stack and returns AddLocation's answer, which is the record in
    // the tree, or null when the pair of queue manager and monitor queue exists already.
    Location* Add(const char* qm, const char* monitor = "", int32_t infoTime = 0,
                  uint32_t options = 0) {
        Location t = MakeLocation(qm, monitor);
        t.infoTime = infoTime;
        t.options = options;
        return AddLocation(&t);
    }
    CSMemStatsRec before{};
};

// Changes the word directly and so goes round SetLocationStatus: no template runs, no view is
// updated and no check starts. Tests use it to prepare a state without side effects.
void SetBits(Location* l, uint32_t bits) {
    InterlockedOr(&l->status, static_cast<LONG>(bits));
}
void ClearBits(Location* l, uint32_t bits) {
    InterlockedAnd(&l->status, ~static_cast<LONG>(bits));
}

// Gives the location an event queue whose reader runs.
void AddRunningReader(Location* location, const char* queueName) {
    FakeEventReader queue = {};
    strcpy(queue.name, queueName);
    queue.state = 1;
    CSTreeInsert(&location->eventQueues, LOC_NAME, 0, &queue, sizeof(queue));
}

// A lone location has a null link, not one to itself, and yields one member. The walk ends only at
// null or back at the start, so the links must form a closed ring through the start.
std::vector<Location*> Ring(Location* start) {
    std::vector<Location*> members{start};
    for (Location* m = start->sameQmNext; m && m != start; m = m->sameQmNext)
        members.push_back(m);
    return members;
}

// Walks the whole ring instead of stopping at the first hit, so that a second primary is reported.
// Returns null when no member has the bit.
Location* PrimaryOf(Location* start) {
    Location* primary = nullptr;
    for (Location* m : Ring(start)) {
        if (m->status & LS_PRIMARY) {
            EXPECT_EQ(primary, nullptr) << "one primary per queue manager";
            primary = m;
        }
    }
    return primary;
}

TEST_F(LocationTest, AddFillsDefaultsAndFindsByBothKeys) {
    Location t = MakeLocation("QM1");
    // "QM1" and its zero take bytes 0 to 3, so the rubbish starts right behind them. The lookup by
    // "QM1" further down succeeds only if it was kept out of the key.
    strcpy(t.qmName + 4, "garbage behind the name"); // must not reach the key
    // A handle in the template must not be taken over; the new record has to start at -1,
    // unconnected.
    t.putHconn = 7;
    Location* a = AddLocation(&t);
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->monitorQueue, "TARVO");
    EXPECT_STREQ(a->commandQueue, "SYSTEM.ADMIN.COMMAND.QUEUE");
    EXPECT_EQ(a->monitorInterval, 60);
    EXPECT_EQ(a->failInterval, 1800);
    EXPECT_EQ(a->putHconn, -1);
    EXPECT_EQ(a->getHconn, -1);
    EXPECT_EQ(a->replyHobj, -1);
    EXPECT_EQ(a->authority.first, 0xFFFFFFFFu);
    EXPECT_EQ(a->header.useCount, LOC_ITEM_KIND);
    EXPECT_TRUE(a->status & LS_UNCONFIRMED);
    EXPECT_TRUE(a->status & LS_PRIMARY);
    EXPECT_EQ(a->sameQmNext, nullptr);
    EXPECT_EQ(FakeCount("ViewAddLocation(QM1)"), 1);
    EXPECT_EQ(FakeCount("AutoExportSetNextTime(QM1)"), 1);

    // The default command queue depends on the options: with LO_XRS it is another one than QM1
    // received above.
    Location* x = Add("QMZ", "", 0, LO_XRS);
    EXPECT_STREQ(x->commandQueue, "SYSTEM.COMMAND.INPUT");

    EXPECT_EQ(FindLocation("QM1", "TARVO"), a);
    EXPECT_EQ(FindLocation("QM1", "OTHER"), nullptr);
    EXPECT_EQ(FindQueueManager("QM1"), a);
    // Neither a beginning of the name nor a longer name may match: the whole name is compared.
    EXPECT_EQ(FindQueueManager("QM"), nullptr);
    EXPECT_EQ(FindQueueManager("QM1X"), nullptr);
}

// A refused add must leave no trace: the node count, the ring of two and the view all stay as they
// were before the third call.
TEST_F(LocationTest, DuplicateKeyChangesNothing) {
    Location* a = Add("QM1", "M1");
    Location* b = Add("QM1", "M2");
    size_t count = CSTreeCount(LocationTree);
    FakeCalls.clear();
    EXPECT_EQ(Add("QM1", "M1"), nullptr);
    EXPECT_EQ(CSTreeCount(LocationTree), count);
    EXPECT_EQ(a->sameQmNext, b);
    EXPECT_EQ(b->sameQmNext, a);
    EXPECT_EQ(FakeCount("ViewAddLocation"), 0);
}

TEST_F(LocationTest, FindQueueManagerAnswersTheFirstInKeyOrder) {
    // Inserted out of order, so that an answer by age or by tree position would differ from "M1".
    // QMW and QMY lie on both sides in key order and must not be picked.
    const char* monitors[] = {"M5", "M2", "M9", "M1", "M7", "M3"};
    for (const char* m : monitors)
        Add("QMX", m);
    Add("QMW", "M0");
    Add("QMY", "M0");
    EXPECT_STREQ(FindQueueManager("QMX")->monitorQueue, "M1");
}

// M1 comes first in key order but lacks LO_HTTP, so M2 has to answer. QMAB has the option and
// shares the beginning of the name, yet must not answer for QMA.
TEST_F(LocationTest, FindHttpLocationNeedsTheOptionAndTheWholeName) {
    Add("QMA", "M1");
    Location* web = Add("QMA", "M2", 0, LO_HTTP);
    Add("QMAB", "M1", 0, LO_HTTP);
    EXPECT_EQ(FindHttpLocation("QMA"), web);
    EXPECT_EQ(FindHttpLocation("QM"), nullptr);
    // A name of 48 characters fills the name to its limit. For a longer name only the first 48 are
    // compared, so adding "MORE" still finds the same location.
    std::string longName(48, 'L');
    Location* full = Add(longName.c_str(), "", 0, LO_HTTP);
    EXPECT_EQ(FindHttpLocation(longName.c_str()), full);
    EXPECT_EQ(FindHttpLocation((longName + "MORE").c_str()), full) << "48 characters count";
}

TEST_F(LocationTest, RingAndPrimaryFollowTheLatestInformation) {
    Location* a = Add("QM1", "M1", 100);
    EXPECT_EQ(PrimaryOf(a), a);
    // Each add picks the primary anew: 300 beats 100, then 200 does not beat 300. The 999 of QM2
    // belongs to another queue manager and plays no part.
    Location* b = Add("QM1", "M2", 300);
    Location* c = Add("QM1", "M3", 200);
    Add("QM2", "M1", 999);
    EXPECT_EQ(Ring(a).size(), 3u);
    EXPECT_EQ(PrimaryOf(a), b);

    // Equal times: the member met later in the walk wins.
    c->infoTime = 300;
    // The walk starts at the member passed in. Starting at b puts c, with the same 300, later in
    // the walk whatever the order of the ring.
    Location* p = PickPrimaryLocation(b);
    EXPECT_EQ(p, c);
    EXPECT_EQ(PrimaryOf(a), c);
}

// With times of 100, 500 and 300, b is primary at first. When it goes, c follows because 300 beats
// 100, and takes over what belonged to the primary: the picture position and the network option.
TEST_F(LocationTest, DeletingThePrimaryMovesPictureAndNetworkToTheLatest) {
    Location* a = Add("QM1", "M1", 100);
    Location* b = Add("QM1", "M2", 500, LO_NETWORK);
    Location* c = Add("QM1", "M3", 300);
    ASSERT_EQ(PrimaryOf(a), b);
    SetBits(b, LS_PIC_PLACED | LS_PIC_SAVED);
    b->pictureLayout[2] = 40;
    b->pictureLayout[3] = 70;

    EXPECT_EQ(DeleteLocation(b, nullptr), 0);
    EXPECT_EQ(FindLocation("QM1", "M2"), nullptr);
    EXPECT_EQ(Ring(a).size(), 2u);
    EXPECT_EQ(PrimaryOf(a), c);
    EXPECT_TRUE(c->options & LO_NETWORK);
    EXPECT_EQ(c->status & (LS_PIC_PLACED | LS_PIC_SAVED), LS_PIC_PLACED | LS_PIC_SAVED);
    EXPECT_EQ(c->pictureLayout[2], 40);
    EXPECT_EQ(c->pictureLayout[3], 70);
    // The option moves to one member only; the location that did not become primary stays without
    // it.
    EXPECT_FALSE(a->options & LO_NETWORK);

    // Two members become one: the link has to go back to null rather than point at itself, and the
    // primary bit passes to the one left.
    EXPECT_EQ(DeleteLocation(c, nullptr), 0);
    EXPECT_EQ(a->sameQmNext, nullptr) << "the last member is alone again";
    EXPECT_TRUE(a->status & LS_PRIMARY);
}

TEST_F(LocationTest, ANewPrimaryKeepsItsOwnPictureWhenThePreviousHadNone) {
    Location* a = Add("QM1", "M1", 100);
    Location* b = Add("QM1", "M2", 50);
    ASSERT_EQ(PrimaryOf(a), a);
    // The member that becomes primary has a saved position; the primary before it has none.
    SetBits(b, LS_PIC_PLACED | LS_PIC_SAVED);
    b->pictureLayout[2] = 100;
    b->pictureLayout[3] = 200;
    // Writing the time does not pick a primary by itself; a stays primary until
    // PickPrimaryLocation runs and finds 500 above 100.
    b->infoTime = 500;
    EXPECT_EQ(PickPrimaryLocation(a), b);
    EXPECT_EQ(b->status & (LS_PIC_PLACED | LS_PIC_SAVED), LS_PIC_PLACED | LS_PIC_SAVED);
    EXPECT_EQ(b->pictureLayout[2], 100) << "nothing to move over it";
    EXPECT_EQ(b->pictureLayout[3], 200);
}

// Hangs something on each owned part of a location, deletes it, and checks through the fakes' call
// list, the dialog list and the fixture's block count that all of it went, while the other member
// of the ring stays usable.
TEST_F(LocationTest, DeleteTakesAllAwayAndLeavesOthersAlone) {
    Location* keep = Add("QM1", "M1");
    Location* gone = Add("QM1", "M2");
    // Caches: two queues; the topic cache entries know their tree.
    struct Node {
        CSTreeNode header;
        char key[8];
    };
    // Zeroed, so the 8 key bytes are defined behind the two characters of the name. The same local
    // record serves for both inserts.
    Node q = {};
    strcpy(q.key, "Q1");
    CSTreeInsert(&gone->queueCache, 8, 0, &q, sizeof(q));
    strcpy(q.key, "Q2");
    CSTreeInsert(&gone->queueCache, 8, 0, &q, sizeof(q));
    struct TopicNode {
        CSTreeNode header;
        CSTreeNode** tree;
    };
    // The entry carries the address of the tree that holds it, so it can be removed given the
    // entry alone.
    TopicNode t = {{}, &gone->topicCache};
    CSTreeInsert(&gone->topicCache, sizeof(void*), 0, &t, sizeof(t));
    // Error text and password are separate blocks of CSGetMem. If the deletion missed one, the
    // comparison in TearDown would show a block too many.
    gone->lastError = static_cast<char*>(CSGetMem(250));
    strcpy(gone->lastError, "boom");
    gone->password = static_cast<char*>(CSGetMem(16));
    strcpy(gone->password, "secret");
    gone->repository = CSStrIntern(4, "REPO");
    // A second reference held by the test. It keeps the string alive over the deletion, so its use
    // count can be read afterwards: two before, one after.
    CSString mine = CSStrIntern(4, "REPO");

    // Three dialogs cover the cases: the location on side A, not shown at all, and on side B only.
    // The first and the last must close, the middle one must stay.
    DialogWords onGone = {}, onKeep = {}, onBoth = {};
    onGone.window = MakeRecorder(&onGone);
    onGone.sideA.location = gone;
    onKeep.window = MakeRecorder(&onKeep);
    onKeep.sideA.location = keep;
    onBoth.window = MakeRecorder(&onBoth);
    onBoth.sideA.location = keep;
    onBoth.sideB.location = gone;
    onGone.next = &onKeep;
    onKeep.next = &onBoth;
    // The list links records on this test's stack, so they have to be unlinked or closed before
    // the function returns.
    OpenDialogList = &onGone;
    HWND network = MakeRecorder();
    FakeNetwork = {true, network};
    FakeCalls.clear();

    EXPECT_EQ(DeleteLocation(gone, nullptr), 0);
    EXPECT_EQ(FindLocation("QM1", "M2"), nullptr);
    EXPECT_EQ(OpenDialogList, &onKeep) << "dialogs showing the location are closed";
    EXPECT_EQ(onKeep.next, nullptr);
    // At least one, not exactly one: how often the change is announced is left open.
    EXPECT_GE(TakePosted(onKeep.window, UM_LOCATIONS_CHANGED), 1);
    EXPECT_GE(TakePosted(network, UM_LOCATIONS_CHANGED), 1);
    // One call for each of the queues Q1 and Q2.
    EXPECT_EQ(FakeCount("NetQueueDelete(-,1)"), 2);
    EXPECT_EQ(FakeCount("NetTopicDelete"), 1);
    EXPECT_EQ(FakeCount("FreeDlgSettings"), 1);
    EXPECT_EQ(FakeCount("FreeLocationRequests(QM1,1)"), 1) << "under lock 5";
    EXPECT_EQ(FakeCount("TreeRemoveLocation(QM1)"), 1);
    EXPECT_EQ(FakeCount("ViewBeginUpdate"), 1);
    EXPECT_EQ(FakeCount("ViewEndUpdate"), 1);
    // The ring of two is dissolved and the remaining member is marked primary, even though both
    // had the same information time.
    EXPECT_EQ(keep->sameQmNext, nullptr);
    EXPECT_TRUE(keep->status & LS_PRIMARY);
    EXPECT_EQ(CSStrUseCount(mine), 1u) << "the location's reference went";
    CSStrRelease(mine);
    // Only these two windows are left; the windows of onGone and onBoth destroyed themselves when
    // they received WM_CLOSE.
    DestroyWindow(onKeep.window);
    DestroyWindow(network);
}

// The answer 0 does not mean that the record is gone. While a put thread or an event reader runs,
// the deletion only asks them to end and marks the location; a later CheckLocations frees it.
TEST_F(LocationTest, DeleteWaitsForRunningThreads) {
    Location* a = Add("QM1");
    AddRunningReader(a, "SYSTEM.ADMIN.QMGR.EVENT");
    a->putState = LT_RUNNING | LT_CONNECTED;
    // A restart asked for earlier has to be dropped, or the location would come back to life while
    // it waits to be deleted.
    SetBits(a, LS_RESTART);
    FakeCalls.clear();

    EXPECT_EQ(DeleteLocation(a, nullptr), 0);
    EXPECT_EQ(FindLocation("QM1", "TARVO"), a) << "still in the tree while threads run";
    EXPECT_EQ(FakeCount("EndPutThread(QM1)"), 1);
    EXPECT_EQ(FakeCount("StopEventThread(QM1,SYSTEM.ADMIN.QMGR.EVENT)"), 1);
    EXPECT_TRUE(a->options & LO_TEMPORARY) << "never written to the configuration again";
    EXPECT_FALSE(a->status & LS_RESTART);

    // While the threads still run the check neither reconnects nor frees it.
    a->options |= LO_AUTO_CONNECT;
    CheckLocations(0);
    EXPECT_EQ(FindLocation("QM1", "TARVO"), a);
    EXPECT_EQ(FakeCount("StartPutThread"), 0);
    EXPECT_EQ(CheckCounts.active, 1);

    a->putState = 0;
    // The first node of the event queue tree is the only one, so the root pointer can be taken as
    // the reader's record.
    reinterpret_cast<FakeEventReader*>(a->eventQueues)->state = 0;
    CheckLocations(0);
    EXPECT_EQ(FindLocation("QM1", "TARVO"), nullptr) << "freed once its threads ended";
    // A location freed during the round is not counted in it.
    EXPECT_EQ(CheckCounts.locations, 0);
    EXPECT_EQ(FakeCount("EventFreeQueues(QM1)"), 1) << "its event queues went with it";
}

// Separates the two ways into a check. SetLocationStatus and CheckLocation work on a pointer the
// caller goes on using, so they must leave the record alone; only the round over all locations may
// free it.
TEST_F(LocationTest, ALocationWaitingForDeletionGoesOnlyInTheCheckRound) {
    Location* a = Add("QM1");
    // The running thread makes the deletion wait. Once the state is cleared below, nothing but the
    // kind of check decides whether the record goes.
    a->putState = LT_RUNNING;
    EXPECT_EQ(DeleteLocation(a, nullptr), 0);
    a->putState = 0; // its thread has ended
    FakeCalls.clear();
    // An immediate check, from a status change or for this one location, must not free the
    // record its caller still holds (and then updates the view with).
    SetLocationStatus(a, LS_CHECK_NOW, 0, 0);
    EXPECT_EQ(FindLocation("QM1", "TARVO"), a);
    EXPECT_EQ(FakeCount("ViewUpdateLocation(QM1)"), 1);
    CheckLocation(a, nullptr);
    EXPECT_EQ(FindLocation("QM1", "TARVO"), a);
    CheckLocations(0);
    EXPECT_EQ(FindLocation("QM1", "TARVO"), nullptr);
}

// Each row sets one reason alone, so each has to hold the record by itself: a start asked of the
// put thread, one asked of the get thread, and one or two end messages still to be taken.
TEST_F(LocationTest, ALocationStaysWhileAThreadIsAskedToStartOrItsEndMessageIsOnItsWay) {
    struct {
        uint16_t putState;
        uint16_t getState;
        LONG endMessages;
    } rows[] = {{LT_START_ASKED, 0, 0}, {0, LT_START_ASKED, 0}, {0, 0, 1}, {0, 0, 2}};
    for (auto& row : rows) {
        Location* a = Add("QM1");
        a->putState = row.putState;
        a->getState = row.getState;
        a->endMessages = row.endMessages;
        EXPECT_EQ(DeleteLocation(a, nullptr), 0);
        // Even the round that may free locations has to pass this one over.
        CheckLocations(0);
        EXPECT_EQ(FindLocation("QM1", "TARVO"), a) << row.putState << row.getState;
        a->putState = 0;
        a->getState = 0;
        a->endMessages = 0; // the GUI thread has taken the thread's end message
        CheckLocations(0);
        EXPECT_EQ(FindLocation("QM1", "TARVO"), nullptr);
    }
}

TEST_F(LocationTest, DeletingALocationFreesItsEventQueuesAndClusterTree) {
    Location* a = Add("QM1");
    // The state is 0, so no reader runs and the deletion does not have to wait for a later round.
    FakeEventReader queue = {};
    strcpy(queue.name, "SYSTEM.ADMIN.QMGR.EVENT");
    CSTreeInsert(&a->eventQueues, LOC_NAME, 0, &queue, sizeof(queue));
    struct {
        CSTreeNode header;
        const void* name;
        uint32_t roles;
    } cluster = {{}, "CLUS1", 1};
    // The key is as long as a pointer: clusters are filed by the address of the name, not by its
    // characters.
    CSTreeInsert(&a->clusterTree, sizeof(void*), 0, &cluster, sizeof(cluster));
    FakeCalls.clear();
    EXPECT_EQ(DeleteLocation(a, nullptr), 0);
    EXPECT_EQ(FindLocation("QM1", "TARVO"), nullptr);
    EXPECT_EQ(FakeCount("EventFreeQueues(QM1)"), 1);
    EXPECT_EQ(FakeCount("NetFreeClusterTree"), 1);
    // The fixture's end finds every block freed.
}

TEST_F(LocationTest, ProgramEndLeavesNodesToTheTreeWalk) {
    Location* a = Add("QM1");
    int keep = 1;
    // A non-null second argument is what marks the end of the program here: the call reports 0 but
    // leaves the node in the tree, where it can still be found.
    EXPECT_EQ(DeleteLocation(a, &keep), 0);
    EXPECT_EQ(FindLocation("QM1", "TARVO"), a) << "the caller frees the tree";
}

// ---------------------------------------------------------------------------------------------
// Status transitions

TEST_F(LocationTest, FailAndOkTemplatesRunOncePerTransition) {
    Location t = MakeLocation("QM1");
    strcpy(t.cmdFailTemplate, "fail %m");
    strcpy(t.cmdOkTemplate, "ok %m");
    t.options = LO_LOG_CONSOLE;
    Location* a = AddLocation(&t);
    // A new location starts unconfirmed. Clearing the bit first gives a healthy state, so the next
    // call is a real change from good to failed.
    SetLocationStatus(a, 0, LS_UNCONFIRMED, 0); // healthy
    FakeCalls.clear();

    SetLocationStatus(a, LS_NO_REPLY, 0, 0);
    EXPECT_EQ(FakeCount("FormatObjectTemplate(QM1,fail %m)"), 1);
    EXPECT_EQ(FakeCount("ConsoleAdd(QM1,100007,40,0)"), 1);
    SetLocationStatus(a, LS_NO_REPLY, 0, 0);
    SetLocationStatus(a, LS_CMD_FAILED, 0, 0); // still failed: no second run
    EXPECT_EQ(FakeCount("FormatObjectTemplate"), 1);

    // Recovery needs both: the failure bits gone and the location confirmed. Setting the bit here
    // keeps the next call from counting as recovery, and only clearing it runs the "ok" template.
    SetLocationStatus(a, LS_UNCONFIRMED, 0, 0);
    SetLocationStatus(a, 0, LS_NO_REPLY | LS_CMD_FAILED, 0);
    EXPECT_EQ(FakeCount("FormatObjectTemplate(QM1,ok %m)"), 0) << "still unconfirmed";
    SetLocationStatus(a, 0, LS_UNCONFIRMED, 0);
    EXPECT_EQ(FakeCount("FormatObjectTemplate(QM1,ok %m)"), 1);
    EXPECT_EQ(FakeCount("ConsoleAdd(QM1,100008,40,0)"), 1);

    // A template that begins with a blank is not run; neither is an empty one.
    strcpy(a->cmdFailTemplate, " not run");
    SetLocationStatus(a, LS_CONN_FAILED, 0, 0);
    EXPECT_EQ(FakeCount("FormatObjectTemplate(QM1, not run)"), 0);
}

TEST_F(LocationTest, UnchangedStatusDoesNothingUnlessForcedOrRedisplayAsked) {
    Location* a = Add("QM1");
    FakeCalls.clear();
    // The bit is set already, so the word does not change and the view is left alone. The location
    // itself is still returned.
    EXPECT_EQ(SetLocationStatus(a, LS_UNCONFIRMED, 0, 0), a);
    EXPECT_EQ(FakeCount("ViewUpdateLocation"), 0);
    // The last argument forces the update although no bit changes.
    SetLocationStatus(a, 0, 0, 1);
    EXPECT_EQ(FakeCount("ViewUpdateLocation"), 1);
    // Bit 0x2 asks for one redisplay: the next call updates the view and clears it, even with
    // nothing to change and no force.
    a->displayFlags |= 0x2;
    SetLocationStatus(a, 0, 0, 0);
    EXPECT_EQ(FakeCount("ViewUpdateLocation"), 2);
    EXPECT_FALSE(a->displayFlags & 0x2);
    EXPECT_EQ(SetLocationStatus(nullptr, LS_NO_REPLY, 0, 1), nullptr);
}

// Three threads flip a bit of their own in the same word 20000 times and leave it set. If an
// update were a plain read and write, one thread could write back an old word and undo another's
// last change.
TEST_F(LocationTest, ConcurrentStatusChangesLoseNoBits) {
    Location* a = Add("QM1");
    auto flip = [a](uint32_t bit) {
        for (int i = 0; i < 20000; i++) {
            SetLocationStatus(a, bit, 0, 0);
            SetLocationStatus(a, 0, bit, 0);
        }
        SetLocationStatus(a, bit, 0, 0);
    };
    GuiThreadId = GetCurrentThreadId(); // the workers are not the GUI thread
    std::thread one(flip, LS_PEER_SEEN), two(flip, LS_PIC_SELECTED), three(flip, LS_CMD_FAILED);
    one.join();
    two.join();
    three.join();
    GuiThreadId = 0;
    uint32_t all = LS_PEER_SEEN | LS_PIC_SELECTED | LS_CMD_FAILED;
    EXPECT_EQ(static_cast<uint32_t>(a->status) & all, all);
}

TEST_F(LocationTest, CheckNowSendsAMonitorMessageAtOnceOnlyOnTheGuiThread) {
    Location* a = Add("QM1");
    FakeCalls.clear();
    SetLocationStatus(a, LS_CHECK_NOW, 0, 0);
    EXPECT_EQ(FakeCount("SendLoopMessage(QM1)"), 1);
    // The check takes its time from the replaced clock, so it can be compared exactly.
    EXPECT_EQ(CheckTime, TestNow);
    EXPECT_EQ(CheckCounts.locations, 0) << "an immediate check is not counted";

    // An id one higher cannot be the caller's own, so the status call must leave the check to the
    // next round.
    GuiThreadId = GetCurrentThreadId() + 1; // some other thread is the GUI thread
    SetLocationStatus(a, LS_CHECK_NOW, 0, 0);
    GuiThreadId = 0;
    EXPECT_EQ(FakeCount("SendLoopMessage(QM1)"), 1);
    EXPECT_TRUE(a->status & LS_CHECK_NOW) << "left for the next round";
    CheckLocations(0);
    EXPECT_EQ(FakeCount("SendLoopMessage(QM1)"), 2);

    // A sender that fails to clear the bit does not make the check call itself for ever.
    Fakes.sendLoopClearsCheckNow = false;
    // The last send is 100 seconds old and no reply came, so the check itself sets LS_NO_REPLY
    // through a status change. With LS_CHECK_NOW still set, that change could start the next
    // check.
    a->lastSend = TestNow - 100;
    a->lastReceive = 0;
    AppOptions.settings |= SETTINGS_MONITOR;
    SetLocationStatus(a, LS_CHECK_NOW, LS_NO_REPLY, 0);
    // Two sends were counted before this step, which leaves room for two more at the most; endless
    // recursion would not get here at all.
    EXPECT_LE(FakeCount("SendLoopMessage(QM1)"), 4);
}

TEST_F(LocationTest, ResetClearsStatisticsAndConfirmationState) {
    Location* a = Add("QM1");
    a->lastSend = 5;
    a->lastReceive = 6;
    a->responseTotal = 70;
    a->responseCount = 7;
    SetLocationStatus(a, LS_NO_REPLY | LS_CMD_FAILED, LS_UNCONFIRMED, 0);
    EXPECT_EQ(ResetLocation(1, a), a);
    EXPECT_EQ(a->lastSend, 0);
    EXPECT_EQ(a->responseCount, 0);
    // Of the whole group only the unconfirmed bit may be left: the failures are forgotten, but the
    // location has to prove itself again.
    EXPECT_EQ(static_cast<uint32_t>(a->status) & LS_TROUBLE_GROUP, LS_UNCONFIRMED);
    FakeCalls.clear();
    ResetLocation(0, a);
    EXPECT_EQ(FakeCount("ViewUpdateLocation"), 1);
}

// ---------------------------------------------------------------------------------------------
// Platform/level mask and capabilities

TEST_F(LocationTest, LevelMaskTable) {
    // The cap goes to MaxCmdLevel: 701 with a cap of 600 is stored as 600 and gets the mask for
    // 600, while a cap of 0 sets no limit. The first two rows differ only in direct, which decides
    // about bit 0x8000.
    struct Row {
        int32_t platform, level, cap;
        bool qsg, direct, pubsub;
        uint32_t low, high;
        int32_t storedLevel;
    };
    const Row rows[] = {
        {3, 701, 600, false, true, false,
         0x4014E00 | 0x6 | 0x39 | 0xC0 | 0x1C0000 | 0x800000 | 0x8000, 0, 600},
        {3, 701, 600, false, false, false, 0x4014E00 | 0x6 | 0x39 | 0xC0 | 0x1C0000 | 0x800000, 0,
         600},
        {11, 710, 0, false, true, false,
         0x4414E00 | 0x6 | 0x39 | 0xC0 | 0x1C0000 | 0x800000 | 0x8000000 | 0xF0000000 | 0x8000, 1,
         710},
        {2, 200, 0, false, true, true, 0x4014E00 | 0x2000000 | 0x8000, 0, 200},
        {4, 500, 0, false, true, false, 0x5010C00 | 0x8000, 0, 500},
        {4, 510, 0, false, true, false, 0x5010EFF | 0x8000, 0, 510},
        {1, 100, 0, false, true, false, 0x20144 | 0x8000, 0, 100},
        {1, 114, 0, false, true, false, 0x20044 | 0x600 | 0x8000, 0, 114},
        {1, 220, 0, true, true, false,
         0x20044 | 0x600 | 0x20 | 0x4000088 | 0x5800 | 0x2000 | 0x8000, 0, 220},
        {1, 710, 0, false, true, false,
         0x20044 | 0x600 | 0x20 | 0x4000088 | 0x5800 | 0x40000 | 0x40380001 | 0x20800002 |
             0x8000000 | 0x10000000 | 0x8000,
         1, 710},
        {5, 710, 0, false, true, false, 0x8000, 0, 710},
        {0, 0, 0, false, true, false, 0x8000, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "platform " << r.platform << " level " << r.level);
        MaxCmdLevel = r.cap;
        Location t = MakeLocation("QM1");
        // A via name makes the location one that is reached through another.
        if (!r.direct) strcpy(t.viaName, "QMVIA");
        if (r.pubsub) t.options |= LO_PUBSUB;
        Location* a = AddLocation(&t);
        SetLocationLevel(r.level, a, r.platform, r.qsg);
        EXPECT_EQ(a->levelMask[0], r.low);
        EXPECT_EQ(a->levelMask[1], r.high);
        EXPECT_EQ(a->cmdLevel, r.storedLevel);
        EXPECT_EQ(a->platform, r.platform);
        EXPECT_EQ((a->options & LO_QSG) != 0, r.qsg);
        // AllLevelMask gathers the bits of the locations, so it may hold more than this row's and
        // is only tested for containing them.
        EXPECT_EQ(AllLevelMask[0] & r.low, r.low);
        // No thread runs, so the record goes at once and the next row can add QM1 again without
        // meeting a duplicate key.
        DeleteLocation(a, nullptr);
    }
}

// A via name alone costs the location bit 0x8000, as the level table shows; a server queue named
// as well gives it back.
TEST_F(LocationTest, ViaLocationWithServerQueueServesOwnCommands) {
    Location t = MakeLocation("QM2");
    strcpy(t.viaName, "QM1");
    strcpy(t.serverQueue, "TARVO.SERVER");
    Location* a = AddLocation(&t);
    SetLocationLevel(710, a, 11, 0);
    EXPECT_TRUE(a->levelMask[0] & 0x8000);
}

TEST_F(LocationTest, LevelChangeIsPostedToSettingsAndSideADialogsOnly) {
    Location* a = Add("QM1");
    Location* b = Add("QM2");
    a->settingsWindow = MakeRecorder();
    DialogWords onA = {}, onB = {};
    onA.window = MakeRecorder();
    onA.sideA.location = a;
    onB.window = MakeRecorder();
    onB.sideA.location = b;
    // The location that changes stands on side B only, so this dialog must not be told.
    onB.sideB.location = a;
    onA.next = &onB;
    OpenDialogList = &onA;

    SetLocationLevel(701, a, 3, 0);
    EXPECT_EQ(TakePosted(a->settingsWindow, UM_PCF_LEVEL_CHANGED), 1);
    EXPECT_EQ(TakePosted(onA.window, UM_PCF_LEVEL_CHANGED), 1);
    EXPECT_EQ(TakePosted(onB.window, UM_PCF_LEVEL_CHANGED), 0);
    // The same level and platform again must post nothing, so the dialogs are not rebuilt without
    // need.
    SetLocationLevel(701, a, 3, 0);
    EXPECT_EQ(TakePosted(onA.window, UM_PCF_LEVEL_CHANGED), 0) << "nothing changed";

    // The records live on the stack, so the list is emptied before they and their windows go.
    OpenDialogList = nullptr;
    DestroyWindow(onA.window);
    DestroyWindow(onB.window);
    DestroyWindow(a->settingsWindow);
    a->settingsWindow = nullptr;
}

TEST(LocationCapability, BothWordsAreTested) {
    struct Row {
        uint32_t haveLow, haveHigh, wantLow, wantHigh;
        int result;
    };
    // The result is 1 only if every wanted bit is held in its own word: holding 0x1 while 0x3 is
    // wanted gives 0, and wanting nothing gives 1.
    const Row rows[] = {
        {0, 0, 0, 0, 1},
        {0x3, 0, 0x1, 0, 1},
        {0x1, 0, 0x3, 0, 0},
        {0, 0x30, 0, 0x10, 1},
        {0, 0x10, 0, 0x30, 0},
        {0xF, 0x0, 0x1, 0x10, 0}, // a wanted second-word bit is never granted by the first
        {0xF, 0x10, 0x1, 0x10, 1},
    };
    for (const Row& r : rows)
        EXPECT_EQ(TestCapability(r.haveLow, r.haveHigh, r.wantLow, r.wantHigh), r.result)
            << std::hex << r.haveLow << " " << r.haveHigh << " " << r.wantLow << " " << r.wantHigh;
}

// ---------------------------------------------------------------------------------------------
// The periodic check

TEST_F(LocationTest, ErrorAlarmAndConnectedCounts) {
    struct Row {
        uint32_t status, options;
        uint16_t putState;
        bool error, alarm, connected;
    };
    // LS_DISABLED takes away the error of a missing reply but not that of a failed connection.
    // Unconfirmed alone is no error, and an alarm needs both the error and LO_ALARM.
    const Row rows[] = {
        {0, 0, 0, false, false, false},
        {LS_NO_REPLY, LO_ALARM, 0, true, true, false},
        {LS_NO_REPLY | LS_DISABLED, LO_ALARM, 0, false, false, false},
        {LS_CONN_FAILED | LS_DISABLED, 0, 0, true, false, false},
        {LS_CMD_FAILED, 0, LT_RUNNING | LT_CONNECTED, true, false, true},
        {LS_UNCONFIRMED, LO_ALARM, 0, false, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << "status " << r.status);
        Location* a = Add("QM1");
        a->status = static_cast<LONG>(r.status);
        a->options = r.options;
        a->putState = r.putState;
        // Equal times leave no reply outstanding, so the check adds no status bit of its own to
        // those of the row.
        a->lastSend = a->lastReceive = TestNow;
        CheckLocations(0);
        EXPECT_EQ(LocationInError(a), r.error);
        EXPECT_EQ(CheckCounts.locations, 1);
        EXPECT_EQ(CheckCounts.errors, r.error ? 1 : 0);
        EXPECT_EQ(CheckCounts.alarms, r.alarm ? 1 : 0);
        EXPECT_EQ(CheckCounts.connected, r.connected ? 1 : 0);
        // With a thread state left set the deletion would only be put off, and the next row could
        // not add QM1 again.
        a->putState = 0;
        DeleteLocation(a, nullptr);
    }
}

TEST_F(LocationTest, MonitoringSendsByIntervalAndMarksMissingReplies) {
    AppOptions.settings |= SETTINGS_MONITOR;
    Location* a = Add("QM1");
    a->lastSend = TestNow;
    a->lastReceive = TestNow;
    SetLocationStatus(a, 0, LS_UNCONFIRMED, 0);
    FakeCalls.clear();

    // One second short of the interval of 60, to show that the limit itself counts as reached and
    // nothing below it does.
    TestNow += 59;
    CheckLocations(0);
    EXPECT_EQ(FakeCount("SendLoopMessage"), 0);
    TestNow += 1; // monitorInterval 60 reached
    CheckLocations(0);
    EXPECT_EQ(FakeCount("SendLoopMessage"), 1);
    EXPECT_EQ(a->lastSend, TestNow);

    TestNow += 14;
    CheckLocations(0);
    EXPECT_FALSE(a->status & LS_NO_REPLY);
    TestNow += 1; // 15 seconds without a reply
    CheckLocations(0);
    EXPECT_TRUE(a->status & LS_NO_REPLY);
    EXPECT_EQ(CheckCounts.errors, 1);

    // Without answers the interval becomes failInterval.
    TestNow += 100;
    CheckLocations(0);
    EXPECT_EQ(FakeCount("SendLoopMessage"), 1);
    // Counted from the last send, not from the moment the failure was noticed.
    TestNow = a->lastSend + 1800;
    CheckLocations(0);
    EXPECT_EQ(FakeCount("SendLoopMessage"), 2);

    // Monitoring off: nothing is sent unless asked with flag 0x2.
    AppOptions.settings &= ~SETTINGS_MONITOR;
    TestNow += 5000;
    CheckLocations(0);
    EXPECT_EQ(FakeCount("SendLoopMessage"), 2);
    // Flag 0x2 sends for this one round although monitoring is off and whatever the interval says;
    // only LS_DISABLED stops it.
    CheckLocations(0x2);
    EXPECT_EQ(FakeCount("SendLoopMessage"), 3);
    SetBits(a, LS_DISABLED);
    CheckLocations(0x2);
    EXPECT_EQ(FakeCount("SendLoopMessage"), 3) << "a disabled location is not asked";
}

// A monitor message lost while the queue manager was down (it restarted) is not one that went
// unanswered once the queue manager has answered anything since: the location stays out of
// error, and its monitoring goes on at the normal interval.
TEST_F(LocationTest, AReplyAfterALostMonitorMessageShowsTheQueueManagerAnswering) {
    AppOptions.settings |= SETTINGS_MONITOR;
    Location* a = Add("QM1");
    a->lastReceive = TestNow - 100;
    a->lastSend = TestNow; // never answered: lost with the queue manager
    SetLocationStatus(a, LS_NO_REPLY, LS_UNCONFIRMED, 0);
    FakeCalls.clear();
    TestNow += 5;
    // The first good reply after the restart, as the reply processing takes it.
    a->lastAnswer = TestNow;
    SetLocationStatus(a, 0, LS_NO_REPLY, 0);
    // Counted from the lost send, the rounds fall at 15, 25, 35, 45, 55, 65 and 75 seconds. The
    // first one past the interval of 60 is at 65, so one message goes out there, 10 seconds before
    // the loop ends.
    for (int round = 0; round < 7; ++round) {
        TestNow += 10;
        CheckLocations(0);
        EXPECT_FALSE(a->status & LS_NO_REPLY) << "round " << round;
        EXPECT_EQ(CheckCounts.errors, 0);
    }
    EXPECT_EQ(FakeCount("SendLoopMessage"), 1) << "the next one at the monitor interval";
    EXPECT_EQ(a->lastSend, TestNow - 10);
    // That one unanswered, and nothing else answering either: no response.
    TestNow += 5;
    CheckLocations(0);
    EXPECT_TRUE(a->status & LS_NO_REPLY);
}

// The status line counts the locations shown and those in error from their status words as
// they are when it is shown, not as the last check round found them.
TEST_F(LocationTest, TheStatusLineCountsTheStatusWordsAsTheyAreNow) {
    Location* a = Add("QM1");
    Location* b = Add("QM2");
    Location* gone = Add("QM3");
    CheckLocations(0);
    // These changes come after the round, so the round's own counts no longer fit: a is now in
    // error and gone is about to be hidden.
    SetLocationStatus(a, LS_CONN_FAILED, LS_UNCONFIRMED, 0);
    SetLocationStatus(gone, LS_CMD_FAILED, 0, 0);
    // It has a failure bit set, but must count neither as shown nor as in error: three locations
    // give a total of 2 and one error.
    gone->deletePending = 1; // no longer shown
    int total = -1, errors = -1;
    CountLocationsInError(&total, &errors);
    EXPECT_EQ(total, 2);
    EXPECT_EQ(errors, 1);
    SetLocationStatus(a, 0, LS_CONN_FAILED, 0);
    // A missing reply on a disabled location is no error, so clearing the failure of a brings the
    // count to 0.
    SetLocationStatus(b, LS_NO_REPLY | LS_DISABLED, 0, 0);
    CountLocationsInError(&total, &errors);
    EXPECT_EQ(errors, 0);
    gone->deletePending = 0;
}

TEST_F(LocationTest, PeerMonitoringStopsOwnMessagesUntilSilent) {
    AppOptions.settings |= SETTINGS_MONITOR;
    Location* a = Add("QM1");
    SetBits(a, LS_PEER_MONITORS);
    // An own message is long overdue by this value; only the peer bit holds it back.
    a->lastSend = 0;
    a->lastReceive = TestNow;
    FakeCalls.clear();
    // Silence of 25 seconds is still accepted. At 26 the bit is dropped, and in the same round the
    // location sends its own message.
    TestNow += 25;
    CheckLocations(0);
    EXPECT_TRUE(a->status & LS_PEER_MONITORS);
    EXPECT_EQ(FakeCount("SendLoopMessage"), 0);
    TestNow += 1;
    CheckLocations(0);
    EXPECT_FALSE(a->status & LS_PEER_MONITORS);
    EXPECT_EQ(FakeCount("SendLoopMessage"), 1);
}

TEST_F(LocationTest, AutomaticConnectionWaitsForTheDelay) {
    Location* a = Add("QM1", "", 0, LO_AUTO_CONNECT);
    Location* via = Add("QM2", "", 0, LO_AUTO_CONNECT);
    strcpy(via->viaName, "QM1");
    // The delay is 60 seconds from connectTime: at 59 nothing starts, one second later the put
    // thread is started.
    a->connectTime = TestNow - 59;
    // Its delay ran out long ago, so only the via name can be the reason why it is not connected.
    via->connectTime = 0;
    CheckLocations(0);
    EXPECT_EQ(FakeCount("StartPutThread"), 0);
    TestNow += 1;
    CheckLocations(0);
    EXPECT_EQ(FakeCount("StartPutThread(QM1)"), 1);
    CheckLocations(0);
    EXPECT_EQ(FakeCount("StartPutThread(QM1)"), 1) << "not again while the thread runs";
    EXPECT_EQ(FakeCount("StartPutThread(QM2)"), 0) << "a via location connects through QM1";
    a->putState = 0;
}

TEST_F(LocationTest, ChannelStatusRefreshByType) {
    struct Row {
        int16_t type;
        uint32_t options, status;
        uint16_t putState;
        bool refresh;
    };
    // Type 0 wants the network option and a connection. Type 1 wants the option, but not a
    // retrying or failed connection. Type 2 wants just the connection, type 3 neither, though no
    // failed command, and type 4 does not refresh at all.
    const Row rows[] = {
        {0, LO_NETWORK, 0, LT_CONNECTED, true},
        {0, 0, 0, LT_CONNECTED, false},
        {0, LO_NETWORK, 0, 0, false},
        {1, LO_NETWORK, 0, 0, true},
        {1, LO_NETWORK, 0, LT_RETRYING, false},
        {1, LO_NETWORK, LS_CONN_FAILED, 0, false},
        {2, 0, 0, LT_CONNECTED, true},
        {2, 0, 0, 0, false},
        {3, 0, 0, 0, true},
        {3, 0, LS_CMD_FAILED, 0, false},
        {4, LO_NETWORK, 0, LT_CONNECTED, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "chstype " << r.type << " putState " << r.putState);
        Profile.chstype = r.type;
        // The information is as new as it can be, so nothing in the round but the channel status
        // is due.
        Location* a = Add("QM1", "", TestNow, r.options);
        SetBits(a, r.status);
        a->putState = r.putState;
        // 180 seconds is old enough for a refresh; a row without one is refused for its other
        // values.
        a->chStatusTime = TestNow - 180;
        FakeCalls.clear();
        CheckLocations(0);
        EXPECT_EQ(FakeCount("RefreshLocationInfo(QM1,4,1)"), r.refresh ? 1 : 0);
        if (r.refresh) {
            EXPECT_EQ(a->chStatusTime, TestNow);
        }
        a->putState = 0;
        DeleteLocation(a, nullptr);
    }
}

// The three profile values are ages in seconds: information older than objo is marked outdated,
// from objr on it is asked for again, and objrty is the wait before a request still outstanding is
// repeated.
TEST_F(LocationTest, ObjectRefreshOutdatedInformationAndDefaultsTimeout) {
    Profile.objo = 100;
    Profile.objr = 200;
    Profile.objrty = 50;
    // At 99 seconds it is one short of the 100 that mark information as outdated.
    Location* a = Add("QM1", "", TestNow - 99, LO_DOWNLOAD_OBJECTS);
    Location* off = Add("QM2", "", TestNow - 500, LO_DOWNLOAD_OBJECTS | LO_NO_COMMANDS);
    CheckLocations(0);
    EXPECT_FALSE(a->displayFlags & 0x1);
    EXPECT_TRUE(off->displayFlags & 0x1);
    EXPECT_TRUE(CheckCounts.networkRepaint);
    EXPECT_EQ(FakeCount("RefreshLocationInfo(QM2,7"), 0) << "commands are off";

    TestNow += 101;      // 200 seconds since the last information
    // Outstanding channel status does not hold back the request for objects, whereas the object
    // lists set below do.
    a->infoState = 0x10; // only channel status outstanding
    CheckLocations(0);
    EXPECT_EQ(FakeCount("RefreshLocationInfo(QM1,7,1)"), 1);
    EXPECT_EQ(a->objRefreshTime, TestNow);
    a->infoState = 0x2; // object lists outstanding: retried only after "objrty"
    // Exactly 50 seconds after the request is not enough; the repeat goes out at 51.
    TestNow += 50;
    CheckLocations(0);
    EXPECT_EQ(FakeCount("RefreshLocationInfo(QM1,7,1)"), 1);
    TestNow += 1;
    CheckLocations(0);
    EXPECT_EQ(FakeCount("RefreshLocationInfo(QM1,7,1)"), 2);

    a->defaultsState = 1;
    // A step that has run for 30 seconds is still waited for. At 31 the state goes from 1 to 4 and
    // the time of the last defaults is cleared.
    a->defaultsStart = TestNow - 30;
    a->defaultsTime = 77;
    CheckLocations(0);
    EXPECT_EQ(a->defaultsState, 1u);
    TestNow += 1;
    CheckLocations(0);
    EXPECT_EQ(a->defaultsState, 4u);
    EXPECT_EQ(a->defaultsTime, 0);
    EXPECT_EQ(FakeCount("PCFInquireDefaults(QM1"), 0) << "not connected: asked when it connects";
}

// A defaults step that timed out is not the end of the cycle: a connected location is asked
// its defaults again at once (unless it never asks for them).
TEST_F(LocationTest, DefaultsThatTimedOutAreAskedAgainWhileConnected) {
    Location* a = Add("QM1");
    Location* none = Add("QM2");
    none->options |= LO_NO_DEFAULTS;
    for (Location* l : {a, none}) {
        l->putState = LT_RUNNING | LT_CONNECTED;
        l->defaultsState = 1;
        // One second past the 30 that a step is allowed, so the first round times it out.
        l->defaultsStart = TestNow - 31;
    }
    FakeCalls.clear();
    CheckLocations(0);
    EXPECT_EQ(a->defaultsState, 4u) << "the timed-out cycle stopped";
    EXPECT_EQ(FakeCount("PCFInquireDefaults(QM1,0)"), 1);
    EXPECT_EQ(FakeCount("PCFInquireDefaults(QM2"), 0);
    // Failed for good (not running) is not timed out again.
    CheckLocations(0);
    EXPECT_EQ(FakeCount("PCFInquireDefaults(QM1,0)"), 1);
    for (Location* l : {a, none})
        l->putState = 0;
}

// A location reached through another recovers from a timed-out step the same way: asked again
// while the location it goes through is connected; otherwise its "asked" bit is cleared, so the
// next request through that road (or, direct, the next connection) asks again.
TEST_F(LocationTest, DefaultsThatTimedOutAreAskedAgainWhenTheirRoadIsUp) {
    struct Case {
        const char* name;
        bool via;
        bool roadConnected;
        bool asked;
    } cases[] = {
        {"direct, connected", false, true, true},
        {"direct, not connected", false, false, false},
        {"via, road connected", true, true, true},
        {"via, road not connected", true, false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The locations of earlier cases stay in the tree, so each case takes names of its own:
        // QR0 and QF0, then QR1 and QF1.
        std::string roadName = "QR" + std::to_string(n), farName = "QF" + std::to_string(n);
        n++;
        Location* road = Add(roadName.c_str());
        // Without a via name the location is its own road, so the connection set below is its own.
        Location* reached = c.via ? Add(farName.c_str()) : road;
        if (c.via) strcpy(reached->viaName, roadName.c_str());
        if (c.roadConnected) road->putState = LT_RUNNING | LT_CONNECTED;
        // Set as if the defaults had been asked for before. The bit must survive only where the
        // request is repeated at once.
        SetBits(reached, LS_DEFAULTS_ASKED);
        reached->defaultsState = 1;
        reached->defaultsStart = TestNow - 31;
        FakeCalls.clear();
        CheckLocations(0);
        EXPECT_EQ(reached->defaultsState, 4u);
        std::string call = std::string("PCFInquireDefaults(") + reached->qmName + ",0)";
        EXPECT_EQ(FakeCount(call.c_str()), c.asked ? 1 : 0);
        EXPECT_EQ((reached->status & LS_DEFAULTS_ASKED) != 0, c.asked);
        // Disconnected again, so the road of this case takes no part in the rounds of the next
        // ones.
        road->putState = 0;
    }
}

// The end waits for every location whose threads run, but not for a thread in its connect call,
// which holds no connection yet and which nothing can cut short: it is asked to end, and
// neither counted nor named.
TEST_F(LocationTest, EndingDisconnectsAndNamesTheActiveLocations) {
    Location* a = Add("QM1");
    Location* b = Add("QM2");
    Location* c = Add("QM3");
    Location* d = Add("QM4");
    // One way of being active for each location: a connected put thread, an event reader, a get
    // thread, and last the connect call that does not count.
    a->putState = LT_RUNNING | LT_CONNECTED;
    c->getState = LT_RUNNING;
    d->putState = LT_RUNNING | LT_IN_CONNECT;
    AddRunningReader(b, "EVQ");
    ProgramState = PROGRAM_ENDING;
    FakeCalls.clear();
    CheckLocations(0);
    EXPECT_EQ(FakeCount("EndPutThread(QM1)"), 1);
    EXPECT_EQ(FakeCount("EndPutThread(QM4)"), 1);
    EXPECT_EQ(FakeCount("StopEventThread(QM2,EVQ)"), 1);
    EXPECT_EQ(CheckCounts.active, 3);
    // The names come in key order, joined by commas. QM4 is missing although it was asked to end.
    EXPECT_STREQ(CheckCounts.activeNames, "QM1,QM2,QM3");
    EXPECT_EQ(FakeCount("SendLoopMessage"), 0);
    // Puts all thread states back to idle, so nothing is taken for running when the fixture clears
    // up.
    a->putState = 0;
    c->getState = 0;
    d->putState = 0;
    reinterpret_cast<FakeEventReader*>(b->eventQueues)->state = 0;
}

TEST_F(LocationTest, ActiveNamesStayWithinTheirHundredBytes) {
    // 48 and 46 characters with a comma make 95. The third name would need 106, so ",..." is put
    // instead: 99 characters and the closing zero fill the 100 bytes. The single D would fit by
    // itself, but nothing may follow the marker.
    std::string names[4] = {std::string(48, 'A'), std::string(46, 'B'), std::string(10, 'C'),
                            std::string(1, 'D')};
    for (std::string& n : names) {
        Location l = MakeLocation(n.c_str());
        AppendAlarmName(&l);
        EXPECT_LT(strlen(CheckCounts.activeNames), sizeof(CheckCounts.activeNames));
    }
    std::string text = CheckCounts.activeNames;
    EXPECT_EQ(text, names[0] + "," + names[1] + ",...");
    EXPECT_TRUE(CheckCounts.activeNamesFull);
}

TEST_F(LocationTest, MainIconFollowsErrorsWhenThePreferenceIsOn) {
    HWND main = MakeRecorder();
    MainWindow = main;
    AppOptions.po |= PO_ALTER_MAIN_ICON;
    Location* a = Add("QM1");
    // Set without SetLocationStatus, so the round has to find the error by itself and post the
    // message to the main window.
    SetBits(a, LS_CONN_FAILED);
    CheckLocations(0);
    EXPECT_EQ(CheckCounts.iconNoErrors, 0);
    EXPECT_EQ(TakePosted(main, UM_SHOW_STATUS), 1);
    ClearBits(a, LS_CONN_FAILED);
    CheckLocations(0);
    EXPECT_EQ(CheckCounts.iconNoErrors, 1);
    // Cleared before the window is destroyed, so nothing is posted to a dead handle later.
    MainWindow = nullptr;
    DestroyWindow(main);
}

} // namespace

TEST_F(LocationTest, EachCheckEndsTheScriptCommandsWhoseAnswerRanOut) {
    // Runs with an empty tree: the expiry of script replies belongs to the round itself and must
    // not depend on there being a location.
    CheckLocations(0);
    EXPECT_EQ(FakeCount("ExpireScriptReplies(-,1000000)"), 1) << "with the check's own time";
}
