// The event request commands 1011 to 1017 as a table of requests and the replies they get, over
// definitions of three locations; the walk's own rules (re-keyed definitions counted once, the
// last default kept, a queue removed only when stopped) each against the definitions after.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cs.h"
#include "eventtest.h"

namespace {

using P = RequestParm;

// Every request goes through Ask, and the tests then look at the definitions it left in the
// location tree, mostly through Definitions. No reader thread runs here: a test that needs a
// running reader sets state and holds on the queue itself, which is enough for the commands that
// look at them. TearDown undoes that before the locations are freed.
class EventRequests : public ::testing::Test {
  protected:
    void SetUp() override {
        qm1_ = TestLocation("QM1", "First");
        qm2_ = TestLocation("QM2", "Second");
        qm3_ = TestLocation("QM3", "Third");
        // Reached only by way of QM1, and so not a target of these commands: naming QMVIA in the
        // table gets "No matching Queue Manager found.", and "QM*" creates 3 events, not 4.
        TestLocation("QMVIA", "Reached through QM1", "QM1");
    }
    void TearDown() override {
        // Queues the tests set running by hand are stopped again before they go.
        for (Location* l : {qm1_, qm2_, qm3_})
            for (CSTreeNode* n = CSTreeFirst(l->eventQueues); n; n = n->next) {
                // Setting the fields is enough, as there is no thread behind them to stop or wait
                // for.
                auto* q = reinterpret_cast<EventQueue*>(n);
                q->state = EVQ_STOPPED;
                q->holds = 0;
            }
        FreeTestLocations();
    }
    std::string Ask(int32_t command, const std::vector<RequestParm>& parms) {
        // qm1_ is passed as the location the request comes from, for every command alike.
        return RunRequest(capture_, command, parms, qm1_);
    }
    ReplyCapture capture_;
    Location* qm1_ = nullptr;
    Location* qm2_ = nullptr;
    Location* qm3_ = nullptr;
};

// The rows run in order on one set of locations, so later ones count on what earlier ones made.
// The first create makes EVQ at QM1 and with it the default definition 100005, which the reply
// does not count. The second adds 2053 at priority 5 at all three locations. That leaves QM1 with
// three definitions, which is why changing type 0 there reports 3, while the reset of 2053 over
// "QM*" reports 3 for one at each location.
TEST_F(EventRequests, AsATable) {
    struct Row {
        int32_t command;
        std::vector<RequestParm> parms;
        // Null marks the one row whose reply is compared apart from the others.
        const char* replies;
    } rows[] = {
        {1011,
         {P::Text(2015, "QM1"), P::Text(2016, "EVQ"), P::Int(10064, 2224)},
         "2 100004 10084='1 event created' [last]"},
        {1011,
         {P::Text(2015, "QM*"), P::Text(2016, "EVQ"), P::Int(10064, 2053), P::Int(10075, 5),
          P::Text(10068, "c:\\logs\\ev.log")},
         "2 100004 10084='3 events created' [last]"},
        {1011,
         {P::Text(2015, "QM1"), P::Text(2016, "EVQ"), P::Int(10064, 2224)},
         "2 100004 10050='QM1/EVQ event already exists' [last]"},
        {1011,
         {P::Text(2015, "QM1"), P::Text(2016, "NEW.Q"), P::Int(10064, 2224),
          P::Text(10065, "NOSUCHNAME = 1")},
         "2 100004 10050='Unrecognised keyword 'NOSUCHNAME'' [last]"},
        {1011,
         {P::Text(2015, "QM1"), P::Text(2016, "EVQ"), P::Int(10064, 0)},
         "2 100004 10050='Events can not be created with event type 'All'.' [last]"},
        {1011,
         {P::Text(2015, "QM1"), P::Text(2016, "EVQ*"), P::Int(10064, 2224)},
         "2 100004 10050='Events can not be created with wildcard queue names.' [last]"},
        {1011, {P::Text(2015, "QM1"), P::Text(2016, "EVQ")}, "2 3015 1012=10064 [last]"},
        {1011, {P::Text(2016, "EVQ"), P::Int(10064, 2224)}, "2 3015 1012=2015 [last]"},
        {1011, {P::Text(2015, "QM1"), P::Int(10064, 2224)}, "2 3015 1012=2016 [last]"},
        // A blank name names no queue.
        {1011,
         {P::Text(2015, "QM1"), P::Text(2016, "   "), P::Int(10064, 2224)},
         "2 3015 1012=2016 [last]"},
        {1011,
         {P::Text(2015, "QM1"), P::Text(2016, ""), P::Int(10064, 2224)},
         "2 3015 1012=2016 [last]"},
        {1011,
         {P::Text(2015, "QM1"), P::Text(2016, "EVQ"), P::Int(10064, 2225), P::Int(10075, -1)},
         "2 4005 1013=10075 [last]"},
        {1011,
         {P::Text(2015, "QM1"), P::Text(2016, "EVQ"), P::Int(10064, 2225),
          P::Int(10075, 100000000)},
         "2 4005 1013=10075 [last]"},
        {1011,
         {P::Text(2015, "QM1"), P::Text(2016, "EVQ"), P::Int(10999, 1)},
         "2 3014 1014=10999 [last]"},
        {1011, {P::Text(2015, "QM1"), P::Int(2016, 7)}, "2 3307 1013=2016 [last]"},
        {1011,
         {P::Text(2015, "QMVIA"), P::Text(2016, "EVQ"), P::Int(10064, 2224)},
         "2 100004 10050='No matching Queue Manager found.' [last]"},
        {1012, {P::Text(2015, "QM1"), P::Text(2016, "EVQ")}, "2 3015 1012=10064 [last]"},
        {1013, {P::Text(2015, "QM1"), P::Text(2016, "EVQ")}, "2 3015 1012=10064 [last]"},
        {1016, {P::Text(2015, "QM1"), P::Text(2016, "EVQ")}, "2 3015 1012=10064 [last]"},
        {1017,
         {P::Text(2015, "QM1"), P::Text(2016, "SYSTEM.ADMIN.*")},
         "2 100004 10050='Queue can not contain wildcard.' [last]"},
        {1017,
         {P::Text(2015, "QM?"), P::Text(2016, "EVQ")},
         "2 100004 10050='Queue Manager can not contain wildcard.' [last]"},
        {1017,
         {P::Text(2015, "QM1"), P::Text(2016, "EVQ"), P::List(10081, {10064, 2})},
         "2 4005 1013=2 [last]"},
        {1017,
         {P::Text(2015, "QM1"), P::Text(2016, "EVQ"), P::Int(10064, 2053),
          P::List(10081, {10064, 10075, 10068})},
         "0 0 2015='QM1' 2016='EVQ' 10064=2053 10068='c:\\logs\\ev.log' 10075=5 / 2 0 [last]"},
        {1017,
         {P::Text(2015, "QM2"), P::Text(2016, "EVQ"), P::Int(10064, 2053)},
         nullptr}, // one definition, every attribute: below
        {1017,
         {P::Text(2015, "QM*"), P::Text(2016, "EVQ"), P::Int(10088, 1),
          P::List(10081, {10066, 10076, 10072})},
         "0 0 2015='QM1' 2016='EVQ' 10066=0 10076=0 10072=0 / 0 0 2015='QM2' 2016='EVQ' "
         "10066=0 10076=0 10072=0 / 0 0 2015='QM3' 2016='EVQ' 10066=0 10076=0 10072=0 / 2 0 "
         "[last]"},
        {1017,
         {P::Text(2015, "QMX"), P::Text(2016, "EVQ")},
         "2 100004 10050='No matching Queue Manager found.' [last]"},
        {1017,
         {P::Text(2015, "QM1"), P::Text(10083, "Nowhere"), P::Text(2016, "EVQ")},
         "2 100004 10050='No matching location found.' [last]"},
        {1017,
         {P::Text(2015, "QM1"), P::Text(10083, " "), P::Text(2016, "NO.SUCH.Q")},
         "2 100004 10050='No matching Event Queue found.' [last]"},
        {1017,
         {P::Text(2015, "QM1"), P::Text(2016, "EVQ"), P::Int(10064, 2226)},
         "2 100001 10050='No matching event found' [last]"},
        {1014,
         {P::Text(2015, "QM1"), P::Text(2016, "NO.SUCH.Q")},
         "2 100004 10050='No matching Event Queue found.' [last]"},
        {1015,
         {P::Text(2015, "QM1"), P::Text(2016, "EVQ")},
         "2 100004 10050='Event process not currently running.' [last]"},
        {1016,
         {P::Text(2015, "QM*"), P::Text(2016, "EVQ"), P::Int(10064, 2053)},
         "2 100004 10084='3 events reset' [last]"},
        // Type "All" selects every definition and sets the type of none.
        {1012,
         {P::Text(2015, "QM1"), P::Text(2016, "EVQ"), P::Int(10064, 0), P::Text(10067, "notify")},
         "2 100004 10084='3 events changed' [last]"},
        {1020, {P::Text(2015, "QM1"), P::Text(2016, "EVQ")}, "2 3007 [last]"},
    };
    for (const Row& row : rows) {
        std::string replies = Ask(row.command, row.parms);
        if (!row.replies) {
            // rfind with position 0 tries only the start of the string, so a result of 0 means
            // that the reply begins with this text. No attribute list was given, so the definition
            // comes back with all its attributes, and its own reply is already the last one.
            EXPECT_EQ(replies.rfind("0 0 2015='QM2' 2016='EVQ' 10083='Second' 10066=0 10076=0 "
                                    "10064=2053 10065='' 10067='' 10068='c:\\logs\\ev.log' "
                                    "10069='' 10070='' 10071=0 10072=0 10077=0 10092=0 "
                                    "10075=5 10085=0 10091=0 10082=0 [last]",
                                    0),
                      0u)
                << replies;
            continue;
        }
        EXPECT_EQ(replies, row.replies) << row.command;
    }
    // The filter is refused before anything is stored: neither the queue nor its default may be
    // left behind by the failed create.
    EXPECT_EQ(FindEventQueue(qm1_, "NEW.Q"), nullptr) << "the bad filter created nothing";
    EXPECT_EQ(FindEventQueue(qm1_, ""), nullptr) << "no queue without a name";
    // The list is ordered by priority, and a new definition goes in front of those with an equal
    // one: 2224 was added after the default 100005 and stands before it, while 2053 at priority 5
    // comes after both. The refused creates of 2225 left no trace.
    EXPECT_EQ(Definitions(FindEventQueue(qm1_, "EVQ")), "2224@0 100005@0 2053@5");
    EXPECT_EQ(capture_.lockedSends, 0) << "a reply went out under a lock";
}

// A raised priority takes the definition past others: it is moved after the walk, counted once.
TEST_F(EventRequests, ARekeyedDefinitionIsCountedOnce) {
    // The priority is the type less 2000, so the three get 53, 224 and 225 and the list order is
    // known. The default at 0 stays in front of them.
    for (int32_t type : {2053, 2224, 2225})
        ASSERT_EQ(Ask(1011, {P::Text(2015, "QM1"), P::Text(2016, "EVQ"), P::Int(10064, type),
                             P::Int(10075, type - 2000)}),
                  "2 100004 10084='1 event created' [last]");
    EXPECT_EQ(Definitions(FindEventQueue(qm1_, "EVQ")), "100005@0 2053@53 2224@224 2225@225");
    // From 53 to 999 the definition goes from second place to last, past two that the walk has
    // still to visit. Moved at once, it would be met again at the end and counted as a second
    // change.
    EXPECT_EQ(Ask(1012, {P::Text(2015, "QM1"), P::Text(2016, "EVQ"), P::Int(10064, 2053),
                         P::Int(10075, 999), P::Text(10067, "changed")}),
              "2 100004 10084='1 event changed' [last]");
    EXPECT_EQ(Definitions(FindEventQueue(qm1_, "EVQ")), "100005@0 2224@224 2225@225 2053@999");
    auto* moved = static_cast<EventDef*>(CSListData(FindEventQueue(qm1_, "EVQ")->definitions.last));
    // The key begins with the priority as eight digits filled with zeros, so comparing keys as
    // text gives the order of the numbers: 999 becomes "00000999". A ninth digit would break that,
    // and the table shows 100000000 refused.
    EXPECT_EQ(std::string(moved->key, 8), "00000999");
    EXPECT_STREQ(moved->command, "changed") << "its members moved with it";
    // Type 0 without a filter takes in the default too, so all four are given a new key in one
    // walk, and each must still be counted once.
    EXPECT_EQ(Ask(1012, {P::Text(2015, "QM1"), P::Text(2016, "EVQ"), P::Int(10064, 0),
                         P::Int(10075, 1)}),
              "2 100004 10084='4 events changed' [last]");
}

TEST_F(EventRequests, TheLastDefaultStaysWhileOthersRemain) {
    // The first create also brings the default 100005, so after the second one the queue holds
    // three definitions, of which only 2053 has a filter.
    ASSERT_EQ(Ask(1011, {P::Text(2015, "QM1"), P::Text(2016, "EVQ"), P::Int(10064, 2053),
                         P::Text(10065, "TARGQ == 'A*'")}),
              "2 100004 10084='1 event created' [last]");
    ASSERT_EQ(Ask(1011, {P::Text(2015, "QM1"), P::Text(2016, "EVQ"), P::Int(10064, 2224)}),
              "2 100004 10084='1 event created' [last]");
    // By its type, or by type "All" with no filter (which selects it too): refused either way.
    for (int32_t type : {100005, 0})
        EXPECT_EQ(Ask(1013, {P::Text(2015, "QM1"), P::Text(2016, "EVQ"), P::Int(10064, type)}),
                  "2 100004 10050='Sorry, each queue must have a default event' [last]")
            << type;
    // Both refusals must leave the list whole. Type 0 had selected 2224 along with the default,
    // and 2224 is still there, so the refusal comes before anything is deleted.
    EXPECT_EQ(Definitions(FindEventQueue(qm1_, "EVQ")), "2224@0 2053@0[TARGQ == 'A*'] 100005@0");
    // While the reader runs the default stays, even as the last definition.
    EXPECT_EQ(Ask(1013, {P::Text(2015, "QM1"), P::Text(2016, "EVQ"), P::Int(10064, 2053),
                         P::Text(10065, "TARGQ == 'A*'")}),
              "2 100004 10084='1 event deleted' [last]");
    EXPECT_EQ(Ask(1013, {P::Text(2015, "QM1"), P::Text(2016, "EVQ"), P::Int(10064, 2224)}),
              "2 100004 10084='1 event deleted' [last]");
    EventQueue* q = FindEventQueue(qm1_, "EVQ");
    // Makes the queue look as if a reader were at work, without starting a thread. Only the
    // default is left by now, so the refusal that follows comes from the state and not from other
    // definitions.
    q->state = EVQ_RUNNING;
    q->holds = 1;
    EXPECT_EQ(Ask(1013, {P::Text(2015, "QM1"), P::Text(2016, "EVQ"), P::Int(10064, 100005)}),
              "2 100004 10050='You can not delete the default event unless stopped' [last]");
    // The same state also stops a start: 1014 takes only a queue that is stopped.
    EXPECT_EQ(Ask(1014, {P::Text(2015, "QM1"), P::Text(2016, "EVQ")}),
              "2 100004 10050='Event process not currently stopped.' [last]");
    q->state = EVQ_STOPPED;
    q->holds = 0;
    // With the queue stopped and nothing else in it, the default may go, and the queue goes with
    // it. q must not be used after this, so the check looks the queue up by name again.
    EXPECT_EQ(Ask(1013, {P::Text(2015, "QM1"), P::Text(2016, "EVQ"), P::Int(10064, 100005)}),
              "2 100004 10084='1 event deleted' [last]");
    EXPECT_EQ(FindEventQueue(qm1_, "EVQ"), nullptr) << "the queue without definitions went";
}

// A queue whose reader runs stays, though its last definition goes (the file held no default).
TEST_F(EventRequests, AQueueIsRemovedOnlyWhenNoReaderWorksWithIt) {
    // With fromFile set no default is added, so 2053 is the only definition. That is how a queue
    // can lose its last definition while running, since a default would have been refused.
    ASSERT_EQ(CreateDefinition(qm1_, "FILE.Q", Definition(2053, 5), true), 0);
    EventQueue* q = FindEventQueue(qm1_, "FILE.Q");
    q->state = EVQ_RUNNING;
    q->holds = 1;
    EXPECT_EQ(Ask(1013, {P::Text(2015, "QM1"), P::Text(2016, "FILE.Q"), P::Int(10064, 2053)}),
              "2 100004 10084='1 event deleted' [last]");
    // Compares the pointer, not just the name: the reader holds on to this very EventQueue, so one
    // removed and made anew would not do.
    EXPECT_EQ(FindEventQueue(qm1_, "FILE.Q"), q) << "kept while its reader runs";
    EXPECT_EQ(Definitions(q), "");
}

TEST_F(EventRequests, AResetWithAPatternResetsOnlyFilteredDefinitions) {
    // The filter is part of what tells definitions apart, so the same type can be created three
    // times here without an "already exists" error.
    for (const char* filter : {"", "TARGQ == 'A*'", "TARGQ == 'B*'"})
        ASSERT_EQ(Ask(1011, {P::Text(2015, "QM1"), P::Text(2016, "EVQ"), P::Int(10064, 2053),
                             P::Text(10065, filter)}),
                  "2 100004 10084='1 event created' [last]");
    // Finds the definition at a place in the list, from 0, and looks the queue up afresh each
    // time. There is no check for the end, so i must be below the number of definitions, which is
    // 4 here.
    auto countOf = [&](int i) {
        CSListNode* n = FindEventQueue(qm1_, "EVQ")->definitions.first;
        while (i-- > 0)
            n = n->next;
        return static_cast<EventDef*>(CSListData(n));
    };
    // All four start at 5, so a count of 0 afterwards can only come from a reset.
    for (int i = 0; i < 4; i++)
        countOf(i)->count = 5;
    // The filter "*" is matched against the filters' texts. It takes the two with a filter, but
    // not the 2053 without one, although "*" might be expected to match an empty text as well.
    EXPECT_EQ(Ask(1016, {P::Text(2015, "QM1"), P::Text(2016, "EVQ"), P::Int(10064, 2053),
                         P::Text(10065, "*")}),
              "2 100004 10084='2 events reset' [last]");
    // Fixes which index is which for the checks below: the newest comes first at equal priority,
    // so 0 and 1 have filters, 2 is the plain 2053 and 3 the default.
    EXPECT_EQ(Definitions(FindEventQueue(qm1_, "EVQ")),
              "2053@0[TARGQ == 'B*'] 2053@0[TARGQ == 'A*'] 2053@0 100005@0");
    EXPECT_EQ(countOf(0)->count, 0);
    EXPECT_EQ(countOf(1)->count, 0);
    EXPECT_EQ(countOf(2)->count, 5) << "without a filter: not reset by a pattern";
    EXPECT_EQ(countOf(3)->count, 5);
    // Without a filter in the request, type 0 selects only definitions that have none: 2 are reset
    // and not 4. In the table the same type took every definition because none there had a filter.
    EXPECT_EQ(Ask(1016, {P::Text(2015, "QM1"), P::Text(2016, "EVQ"), P::Int(10064, 0)}),
              "2 100004 10084='2 events reset' [last]");
    EXPECT_EQ(countOf(2)->count, 0);
    EXPECT_EQ(countOf(3)->count, 0);
}

// Takes the place of EventCreateThread and fails as CreateThread would: a null handle with the
// reason in the last error. ERROR_NOT_ENOUGH_MEMORY is 8, which is the "RC(8)" of the reply.
HANDLE NoThread(LPTHREAD_START_ROUTINE, void*, DWORD*) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
}

// A reader whose thread cannot be made leaves its queue stopped, and the start says why.
TEST_F(EventRequests, AFailedThreadCreationLeavesTheQueueStopped) {
    ASSERT_EQ(Ask(1011, {P::Text(2015, "QM1"), P::Text(2016, "EVQ"), P::Int(10064, 2224)}),
              "2 100004 10084='1 event created' [last]");
    auto saved = EventCreateThread;
    // The hook is global, so it is set back right after the one request that needs it. The check
    // between is an EXPECT, which does not return, so the restore is reached even when it fails.
    EventCreateThread = NoThread;
    EXPECT_EQ(Ask(1014, {P::Text(2015, "QM1"), P::Text(2016, "EVQ")}),
              "2 100004 10050='Event process not started: RC(8)' [last]");
    EventCreateThread = saved;
    EventQueue* q = FindEventQueue(qm1_, "EVQ");
    // Both fields must be back as they were: a state other than stopped would refuse the next
    // start, and a hold left over would count a reader that never ran.
    EXPECT_EQ(q->state, EVQ_STOPPED);
    EXPECT_EQ(q->holds, 0);
    // A stop must agree that nothing runs, just as on a queue that was never started.
    EXPECT_EQ(Ask(1015, {P::Text(2015, "QM1"), P::Text(2016, "EVQ")}),
              "2 100004 10050='Event process not currently running.' [last]");
}

// An inquiry reply holds every text of a definition at its longest: its buffer grows.
TEST_F(EventRequests, AnInquiryReplyHoldsTheLongestTexts) {
    // With the 10 characters before the run of F and the quote after it, the filter is 196
    // characters long and still a valid expression, which the create command checks.
    std::string filter = "TARGQ == '" + std::string(185, 'F') + "'";
    // Each text has a letter of its own, with L and l told apart by case. With one letter for all,
    // a shorter text would be found inside a longer one, and a missing value would go unnoticed.
    std::string command(199, 'C'), logFile(259, 'L'), logLine(199, 'l'), requeue(47, 'R');
    ASSERT_EQ(Ask(1011, {P::Text(2015, "QM1"), P::Text(2016, std::string(48, 'Q')),
                         P::Int(10064, 2053), P::Text(10065, filter), P::Text(10067, command),
                         P::Text(10068, logFile), P::Text(10069, logLine),
                         P::Text(10070, requeue)}),
              "2 100004 10084='1 event created' [last]");
    // The filter is given again because it takes part in the selection: type 2053 alone would pick
    // only a definition without one. The queue name is 48 characters long here as well.
    std::vector<std::vector<char>> replies = RunRequestRaw(
        capture_, 1017,
        {P::Text(2015, "QM1"), P::Text(2016, std::string(48, 'Q')), P::Int(10064, 2053),
         P::Text(10065, filter)},
        qm1_);
    ASSERT_EQ(replies.size(), 1u);
    // Built from the range and not from a C string, so zero bytes in the binary reply do not end
    // the text before the values.
    std::string text(replies[0].begin(), replies[0].end());
    for (const std::string& value : {filter, command, logFile, logLine, requeue})
        EXPECT_NE(text.find(value), std::string::npos) << value.substr(0, 20);
}

} // namespace
