// Load/unload jobs against the stand-in queue manager under Wine, through its own server
// library: ten thousand messages of mixed sizes unloaded by browsing, then by moving, and
// loaded into another queue, byte for byte; ranges and searches on a queue; the context
// choices; a browsed message taken by another application; units of work of each size; and
// a put refused half-way, which loses no message and duplicates none.
#include "trunojx.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>

namespace {

// Wrappers around the library's entry points: a test sees or steers the engine's calls.
JXGET_FN RealGet = nullptr;
// SetUp fills both pointers before a test body runs; the wrappers call through them without a null
// check, so a wrapper must not be installed without its pointer.
JXCMIT_FN RealCommit = nullptr;
// Empty means no hook. A test's closure may hold references to that test's locals, so it must not
// outlive the test; TearDown clears it.
std::function<void(const JXMD&, const JXGMO&)> AfterGet;
// Counts calls, not successes: the wrapper adds one before the real commit has answered.
int Commits = 0;

void JXENTRY WatchedGet(JXHCONN h, JXHOBJ o, JXMD* md, JXGMO* gmo, JXLONG length, void* buffer,
                        JXLONG* dataLength, JXLONG* cc, JXLONG* rc) {
    // The real get runs first, so the hook sees the descriptor as the queue manager filled it in
    // and can act before the engine has the message back.
    RealGet(h, o, md, gmo, length, buffer, dataLength, cc, rc);
    // Only a failed get is kept from the hook; one that completes with a warning still reaches it.
    if (*cc != JXCC_FAILED && AfterGet) AfterGet(*md, *gmo);
}

void JXENTRY CountedCommit(JXHCONN h, JXLONG* cc, JXLONG* rc) {
    ++Commits;
    RealCommit(h, cc, rc);
}

// Fixture that puts the two wrappers into api, the table the jobs run on, and keeps the real
// functions for them. Tests that need a call of their own take it from lib->api.
class TrunoJobs : public TrunoStandIn {
  protected:
    void SetUp() override {
        TrunoStandIn::SetUp();
        RealGet = lib->api.JXGET;
        RealCommit = lib->api.JXCMIT;
        api.JXGET = WatchedGet;
        api.JXCMIT = CountedCommit;
        AfterGet = nullptr;
        Commits = 0;
    }
    void TearDown() override {
        // The closure refers to locals of a test body that has already returned, so it is dropped
        // before anything else happens.
        AfterGet = nullptr;
        // The result is ignored on purpose of the list: a name may be registered for a job that is
        // refused and leaves no file.
        for (const std::string& f : files)
            DeleteFileA(f.c_str());
    }
    // Only makes the path and registers it for deletion in TearDown; nothing is created here. The
    // path is returned by value, so later calls that grow the list do not disturb it.
    std::string File(const std::string& name) {
        files.push_back(TrunoTestPath(name));
        return files.back();
    }
    std::vector<std::string> files;
};

// Numbers run from 1 while the vector counts from 0: "message 3" is at index 2. Calling it again
// with the same arguments gives the same bodies, which tests use to rebuild what they expect.
std::vector<TestMessage> Small(int n, const std::string& prefix = "message ") {
    std::vector<TestMessage> messages;
    for (int i = 1; i <= n; ++i) {
        JXMD md = NumberedMd(i);
        md.Priority = 5; // one priority: the queue keeps the put order
        messages.push_back({md, prefix + std::to_string(i)});
    }
    return messages;
}

// Keeps bodies and their order and drops the descriptors, so comparisons built on it say nothing
// about message ids or context.
std::vector<std::string> DataOf(const std::vector<TestMessage>& messages) {
    std::vector<std::string> data;
    for (const TestMessage& m : messages)
        data.push_back(m.data);
    return data;
}

// Builds the text a finished job must report. For the four bodies "message 1", "message 2",
// "message 4" and "message 5", nine bytes each, it gives "Completed: 4 Messages (36 Bytes)
// written". Only a count of one takes the singular.
std::string Completed(size_t count, const std::vector<TestMessage>& messages) {
    size_t bytes = 0;
    for (const TestMessage& m : messages)
        bytes += m.data.size();
    return "Completed: " + std::to_string(count) + " Message" + (count == 1 ? "" : "s") + " (" +
           std::to_string(bytes) + " Bytes) written";
}

TEST_F(TrunoJobs, TenThousandMessagesOutByBrowseAndMoveAndBackByteForByte) {
    // A multiple of 200, so that the commit count checked below comes out even, with no
    // part-filled last unit.
    const int kCount = 10000;
    std::vector<TestMessage> input;
    for (int i = 0; i < kCount; ++i) {
        // The first matching condition wins. Message 7 has 4 MiB, message 253 has 262144 + 253 =
        // 262397 bytes, message 1 has 16384, message 50 is empty and message 2 has 2 * 37 = 74.
        // Adding i to the large size gives each of those messages its own length, so two swapped
        // ones would show.
        size_t length = i % 2000 == 7   ? 4 * 1024 * 1024
                        : i % 250 == 3  ? 256 * 1024 + static_cast<size_t>(i)
                        : i % 10 == 1   ? 16 * 1024
                        : i % 100 == 50 ? 0
                                        : static_cast<size_t>((i * 37) % 600);
        input.push_back({NumberedMd(i), NumberedData(i, length)});
    }
    Define("BIG.SRC");
    Define("BIG.DST");
    Put("BIG.SRC", input);
    // The queue delivers by priority, first in first out within one.
    std::vector<TestMessage> original = input;
    // The sort must be stable: a plain sort could exchange messages of equal priority and the
    // expected order would no longer be the put order.
    std::stable_sort(
        original.begin(), original.end(),
        [](const TestMessage& a, const TestMessage& b) { return a.md.Priority > b.md.Priority; });
    ASSERT_EQ(Depth("BIG.SRC"), kCount);

    // Browsed: the queue keeps every message, the file holds them all.
    std::string copy = File("big-copy.trn");
    std::string text;
    // The names given to Job are input queue, output queue, input file and output file, and an
    // empty one is not used. With no move option the messages are browsed, which has to come
    // before the move below because that one empties the queue.
    ASSERT_EQ(Run(Job("BIG.SRC", "", "", copy), &text), 0) << text;
    EXPECT_EQ(text, Completed(kCount, original));
    EXPECT_EQ(Depth("BIG.SRC"), kCount);
    ReadResult read = ReadMessages(copy);
    ASSERT_EQ(read.rc, 0) << read.error;
    // FirstDifference gives an empty text when both lists agree, and otherwise a text that shows
    // up in the failure.
    EXPECT_EQ(FirstDifference(read.messages, original), "");

    // Moved in the Ascii form with index lines: the queue is empty afterwards.
    std::string moved = File("big-moved.trn");
    ASSERT_EQ(
        Run(Job("BIG.SRC", "", "", moved, TRUNO_MOVE | TRUNO_ASCII | TRUNO_INDEX_OUTPUT), &text), 0)
        << text;
    EXPECT_EQ(text, Completed(kCount, original));
    EXPECT_EQ(Depth("BIG.SRC"), 0);
    // 10000 / 200 = 50. Commits is not reset after the browse, so the total also requires that the
    // browse added none, and that no extra commit follows the last full unit.
    EXPECT_EQ(Commits, kCount / 200) << "a commit every 200 messages";

    // Loaded into another queue with their own context: the same descriptors and bodies.
    ASSERT_EQ(Run(Job("", "BIG.DST", moved, ""), &text), 0) << text;
    EXPECT_EQ(text, Completed(kCount, original));
    EXPECT_EQ(FirstDifference(Browse("BIG.DST"), original), "");
}

// Each case runs one job on a fresh queue of ten messages and checks two things: what the file
// received and what the queue still holds.
TEST_F(TrunoJobs, RangesAndSearchesOnAQueue) {
    std::vector<TestMessage> ten = Small(10, "item ");
    ten[2].data = "item 3 needle";
    ten[6].data = "item 7 needle";
    // In a browse the queue keeps all ten; in a move, written and left together make up the ten.
    // The move of 1 to 3 needs no browse first, because reading from the front and stopping after
    // 3 touches nothing that should stay.
    struct Case {
        const char* what;
        JXLONG options;
        // Both ends are inclusive and count from 1. Zero leaves that end open: 8 and 0 select
        // messages 8, 9 and 10.
        JXLONG first, last;
        const char* search;    // text search, or null
        const char* notSearch; // text not-search, or null
        // Message numbers from 1, in the expected order.
        std::vector<int> written, left;
    } cases[] = {
        {"browse a range", 0, 3, 5, nullptr, nullptr, {3, 4, 5}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"move one message browsing first",
         TRUNO_MOVE | TRUNO_BROWSE_FIRST,
         5,
         5,
         nullptr,
         nullptr,
         {5},
         {1, 2, 3, 4, 6, 7, 8, 9, 10}},
        {"move the first three",
         TRUNO_MOVE,
         1,
         3,
         nullptr,
         nullptr,
         {1, 2, 3},
         {4, 5, 6, 7, 8, 9, 10}},
        {"move from an index on",
         TRUNO_MOVE | TRUNO_BROWSE_FIRST,
         8,
         0,
         nullptr,
         nullptr,
         {8, 9, 10},
         {1, 2, 3, 4, 5, 6, 7}},
        {"move what holds a string",
         TRUNO_MOVE | TRUNO_BROWSE_FIRST,
         0,
         0,
         "needle",
         nullptr,
         {3, 7},
         {1, 2, 4, 5, 6, 8, 9, 10}},
        {"browse what does not hold it",
         0,
         0,
         0,
         nullptr,
         "needle",
         {1, 2, 4, 5, 6, 8, 9, 10},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A queue for each case, since a move would leave the next case fewer messages.
        std::string queue = "RANGE.Q" + std::to_string(++n);
        Define(queue);
        Put(queue, ten);
        std::string out = File("range" + std::to_string(n) + ".trn");
        TrunoParms job = Job(queue, "", "", out, c.options);
        job.rangeFirst = c.first;
        job.rangeLast = c.last;
        // Pairs each search group with its text and skips the null ones. The first pair spells out
        // its type because bare braces alone would give the list none.
        for (auto [group, text] : {std::pair<int, const char*>{TRUNO_SEARCH_TEXT, c.search},
                                   {TRUNO_NOT_SEARCH_TEXT, c.notSearch}})
            if (text) {
                // The length is what bounds the search bytes, so the terminating null is neither
                // counted nor copied: "needle" has length 6.
                job.search[group][0].length = static_cast<JXLONG>(strlen(text));
                memcpy(job.search[group][0].bytes, text, strlen(text));
            }
        std::string text;
        ASSERT_EQ(Run(job, &text), 0) << text;
        std::vector<std::string> written, left;
        for (int i : c.written)
            written.push_back(ten[static_cast<size_t>(i - 1)].data);
        for (int i : c.left)
            left.push_back(ten[static_cast<size_t>(i - 1)].data);
        EXPECT_EQ(DataOf(ReadMessages(out).messages), written);
        EXPECT_EQ(DataOf(Browse(queue)), left);
    }
}

TEST_F(TrunoJobs, AMoveThatWouldRemoveTheMessagesItLeavesOutIsRefused) {
    Define("REFUSE.Q");
    Put("REFUSE.Q", Small(5));
    std::string out = File("refused.trn");
    TrunoParms job = Job("REFUSE.Q", "", "", out, TRUNO_MOVE);
    // To reach message 3 without browsing, the job would have to take 1 and 2 off the queue, and
    // the range 3 to 4 writes neither.
    job.rangeFirst = 3;
    job.rangeLast = 4;
    std::string text;
    EXPECT_EQ(Run(job, &text), TRUNO_OPTIONS_ERROR);
    EXPECT_EQ(text, "A message range, search or age with Move needs Browse first, or the messages "
                    "left out would be removed");
    // All five are still there, so the refusal came before any message was removed for good.
    EXPECT_EQ(Depth("REFUSE.Q"), 5);

    // Agreed to by the operator, the purge takes every message it reads and writes those the
    // range keeps.
    std::string purged = File("purged.trn");
    job = Job("REFUSE.Q", "", "", purged, TRUNO_MOVE | TRUNO_PURGE);
    job.rangeFirst = 3;
    job.rangeLast = 4;
    ASSERT_EQ(Run(job, &text), 0) << text;
    std::vector<TestMessage> five = Small(5);
    EXPECT_EQ(DataOf(ReadMessages(purged).messages),
              (std::vector<std::string>{five[2].data, five[3].data}));
    // Messages 1 and 2 were read and dropped, 3 and 4 were written, and reading stopped at the end
    // of the range, so 5 was not touched.
    EXPECT_EQ(DataOf(Browse("REFUSE.Q")), (std::vector<std::string>{five[4].data}));
}

// Five messages are moved with different commit intervals. The commits are the five divided by the
// interval, rounded up: interval 2 gives units of 2, 2 and 1, hence 3 commits.
TEST_F(TrunoJobs, UnitsOfWorkOfEachSize) {
    struct Case {
        // Messages in a unit of work. With -1 the whole run is one unit; 200 is more than the
        // queue holds, so the single commit comes at the end.
        JXLONG interval;
        int commits;
    } cases[] = {
        {1, 5},   {2, 3}, {-1, 1},
        {200, 1}, {0, 5}, // a move without syncpoint would lose a message whose write fails: made 1
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string queue = "UOW.Q" + std::to_string(++n);
        Define(queue);
        Put(queue, Small(5));
        TrunoParms job = Job(queue, "", "", File("uow" + std::to_string(n) + ".trn"), TRUNO_MOVE);
        job.commitInterval = c.interval;
        // Reset after the queue is filled, so that counting starts with the job itself.
        Commits = 0;
        std::string text;
        ASSERT_EQ(Run(job, &text), 0) << text;
        EXPECT_EQ(Commits, c.commits) << "interval " << c.interval;
        EXPECT_EQ(Depth(queue), 0);
    }
    // A copy from queue to queue without syncpoint commits nothing.
    Define("UOW.FROM");
    Define("UOW.TO");
    Put("UOW.FROM", Small(3));
    TrunoParms copy = Job("UOW.FROM", "UOW.TO", "", "");
    // The source keeps its messages in a copy, so a failed write loses nothing and zero can stand,
    // where the move above turned it into 1.
    copy.commitInterval = 0;
    Commits = 0;
    std::string text;
    ASSERT_EQ(Run(copy, &text), 0) << text;
    EXPECT_EQ(Commits, 0);
    EXPECT_EQ(Depth("UOW.TO"), 3);
    EXPECT_EQ(Depth("UOW.FROM"), 3);
}

TEST_F(TrunoJobs, ABrowsedMessageTakenByAnotherApplicationIsSkipped) {
    Define("TAKEN.Q");
    std::vector<TestMessage> five = Small(5);
    Put("TAKEN.Q", five);
    // Another application takes message 3 between its browse and the get under the cursor.
    JXHCONN other = JXHC_UNUSABLE_HCONN;
    JXLONG cc = 0, rc = 0;
    // A second connection plays the other application. It uses the functions in lib->api directly,
    // so its calls are not seen by the wrappers.
    lib->api.JXCONN("QMTRUNO", &other, &cc, &rc);
    ASSERT_NE(cc, JXCC_FAILED);
    JXOD od = JXOD_DEFAULT;
    memset(od.ObjectName, 0, sizeof(od.ObjectName));
    strcpy(od.ObjectName, "TAKEN.Q");
    JXHOBJ otherQueue = JXHO_UNUSABLE_HOBJ;
    // Opened as shared because the job opens the same queue to get from it while this handle is
    // still open.
    lib->api.JXOPEN(other, &od, JXOO_INPUT_SHARED, &otherQueue, &cc, &rc);
    ASSERT_NE(cc, JXCC_FAILED);
    bool taken = false;
    AfterGet = [&](const JXMD& md, const JXGMO& gmo) {
        // Acts once, only after a browse, and only on message 3, which is five[2]. At that moment
        // the engine has seen the message but has not yet removed it, which is the gap the test is
        // about.
        if (taken || !(gmo.Options & JXGMO_BROWSE_NEXT) ||
            memcmp(md.MsgId, five[2].md.MsgId, 24) != 0)
            return;
        // A fresh descriptor with only the message id set selects that very message, wherever it
        // stands in the queue, and leaves the engine's own descriptor alone.
        JXMD want = JXMD_DEFAULT_V2;
        memcpy(want.MsgId, md.MsgId, 24);
        JXGMO get = JXGMO_DEFAULT;
        // Outside a unit of work the message is gone at once, so the engine's next get cannot find
        // it and no commit is needed on this connection.
        get.Options = JXGMO_NO_SYNCPOINT;
        char buffer[100];
        JXLONG length = 0, gcc = 0, grc = 0;
        lib->api.JXGET(other, otherQueue, &want, &get, sizeof(buffer), buffer, &length, &gcc, &grc);
        // Set only on success. The completion codes are the closure's own, so those of the test
        // are not overwritten.
        taken = gcc != JXCC_FAILED;
    };
    std::string out = File("taken.trn");
    TrunoParms job = Job("TAKEN.Q", "", "", out, TRUNO_MOVE | TRUNO_BROWSE_FIRST);
    std::string text;
    EXPECT_EQ(Run(job, &text), 0) << text;
    // Tells a hook that took nothing apart from an engine that handled the loss wrongly.
    EXPECT_TRUE(taken);
    std::vector<TestMessage> written = {five[0], five[1], five[3], five[4]};
    EXPECT_EQ(text, Completed(4, written)) << "the run goes on after the message that went";
    EXPECT_EQ(DataOf(ReadMessages(out).messages), DataOf(written));
    EXPECT_EQ(Depth("TAKEN.Q"), 0);
    lib->api.JXCLOSE(other, &otherQueue, JXCO_NONE, &cc, &rc);
    lib->api.JXDISC(&other, &cc, &rc);
}

// Loads the same file once for each context choice, each time into a new queue, and compares the
// fields of the message that arrives with those in the file.
TEST_F(TrunoJobs, ContextChoicesOnLoad) {
    std::vector<TestMessage> one = Small(1);
    std::string file = File("context.trn");
    WriteMessages(file, one, 0);
    const JXMD& from = one[0].md;
    struct Case {
        JXLONG context;
        // A false flag is checked as strictly as a true one: the field must then differ from the
        // file's. The user identifier stands for identity, the application name and put date for
        // origin.
        bool identityFromFile, originFromFile, blankIdentity;
    } cases[] = {
        {TRUNO_CONTEXT_SET_ALL, true, true, false},
        {TRUNO_CONTEXT_SET_IDENTITY, true, false, false},
        {TRUNO_CONTEXT_DEFAULT, false, false, false},
        {TRUNO_CONTEXT_NONE, false, false, true}, // not taken for "set identity"
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.context);
        std::string queue = "CTX.Q" + std::to_string(++n);
        Define(queue);
        TrunoParms job = Job("", queue, file, "");
        // The choice is one value within the mask, and the job already carries one. Or-ing without
        // clearing first would mix the two.
        job.options = (job.options & ~TRUNO_CONTEXT_MASK) | c.context;
        std::string text;
        ASSERT_EQ(Run(job, &text), 0) << text;
        std::vector<TestMessage> got = Browse(queue);
        ASSERT_EQ(got.size(), 1u);
        const JXMD& md = got[0].md;
        EXPECT_EQ(memcmp(md.MsgId, from.MsgId, 24), 0) << "the message id is kept";
        EXPECT_EQ(memcmp(md.UserIdentifier, from.UserIdentifier, 12) == 0, c.identityFromFile);
        EXPECT_EQ(memcmp(md.PutApplName, from.PutApplName, 28) == 0, c.originFromFile);
        EXPECT_EQ(memcmp(md.PutDate, from.PutDate, 8) == 0, c.originFromFile);
        // The default choice also ignores the file's identity but is not required to leave blanks;
        // only this case demands twelve spaces.
        if (c.blankIdentity) {
            EXPECT_EQ(std::string(md.UserIdentifier, 12), std::string(12, ' '));
        }
    }
}

TEST_F(TrunoJobs, PassedContextComesFromTheMessageMoved) {
    Define("PASS.FROM");
    Define("PASS.TO");
    std::vector<TestMessage> two = Small(2);
    Put("PASS.FROM", two);
    // The casts give both elements one type, without which the list could not be deduced.
    for (JXLONG context : {JXLONG(TRUNO_CONTEXT_PASS_ALL), JXLONG(TRUNO_CONTEXT_PASS_IDENTITY)}) {
        // No move option, so the source would only be browsed. The refusal leaves both messages in
        // place for the move that follows.
        TrunoParms browse = Job("PASS.FROM", "PASS.TO", "", "");
        browse.options = (browse.options & ~TRUNO_CONTEXT_MASK) | context;
        std::string text;
        EXPECT_EQ(Run(browse, &text), JXRC_CONTEXT_NOT_AVAILABLE);
        EXPECT_EQ(text, "To pass context you must GET the source message not browse");
    }
    TrunoParms move = Job("PASS.FROM", "PASS.TO", "", "", TRUNO_MOVE);
    move.options = (move.options & ~TRUNO_CONTEXT_MASK) | TRUNO_CONTEXT_PASS_ALL;
    std::string text;
    ASSERT_EQ(Run(move, &text), 0) << text;
    std::vector<TestMessage> got = Browse("PASS.TO");
    ASSERT_EQ(got.size(), 2u);
    // The user identifier checks the identity part, the application name and put time the origin
    // part, so passing only identity would fail here.
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(memcmp(got[i].md.UserIdentifier, two[i].md.UserIdentifier, 12), 0);
        EXPECT_EQ(memcmp(got[i].md.PutApplName, two[i].md.PutApplName, 28), 0);
        EXPECT_EQ(memcmp(got[i].md.PutTime, two[i].md.PutTime, 8), 0);
    }
}

// Every message of the original is found exactly once in the union of the lists.
void ExpectEachOnce(const std::vector<TestMessage>& original,
                    const std::vector<std::vector<TestMessage>>& places) {
    // The key is the message id and the body together, so a changed body counts as a lost message.
    // The id is taken with its length of 24 because it may contain zero bytes. A multiset keeps
    // repeats, which a set would hide.
    std::multiset<std::string> seen;
    for (const auto& place : places)
        for (const TestMessage& m : place)
            seen.insert(std::string(reinterpret_cast<const char*>(m.md.MsgId), 24) + m.data);
    // The size shows messages that belong to no original; the counts below show those lost or
    // repeated. The originals must have distinct keys, or a correct result would be counted twice.
    EXPECT_EQ(seen.size(), original.size());
    for (const TestMessage& m : original)
        EXPECT_EQ(seen.count(std::string(reinterpret_cast<const char*>(m.md.MsgId), 24) + m.data),
                  1u)
            << m.data;
}

TEST_F(TrunoJobs, APutRefusedHalfWayLosesNothingAndDuplicatesNothing) {
    Define("HALF.FROM");
    // The limit of 450 falls inside the fifth unit of 100: four units are committed, 50 more puts
    // succeed, and the next one is refused with that unit still open.
    Define("HALF.TO", 450);
    std::vector<TestMessage> thousand = Small(1000);
    Put("HALF.FROM", thousand);
    TrunoParms move = Job("HALF.FROM", "HALF.TO", "", "", TRUNO_MOVE);
    move.commitInterval = 100;
    std::string text;
    EXPECT_EQ(Run(move, &text), JXRC_Q_FULL);
    EXPECT_EQ(text, "JXPUT(HALF.TO) failed RC(2053) Queue full.");
    std::vector<TestMessage> from = Browse("HALF.FROM"), to = Browse("HALF.TO");
    EXPECT_EQ(to.size(), 400u) << "the four units of work committed before the refusal";
    // 600 messages on the source and 400 on the target must make up the thousand. The 50 puts and
    // the gets of the open unit have to be undone together, or messages would be missing or
    // doubled.
    ExpectEachOnce(thousand, {from, to});
    EXPECT_EQ(DataOf(from).front(), "message 401") << "the backed-out messages are back in order";

    // A load refused half-way: the queue holds the committed part, the file still all.
    Define("HALF.LOAD", 450);
    std::string file = File("half.trn");
    WriteMessages(file, thousand, 0);
    TrunoParms load = Job("", "HALF.LOAD", file, "");
    // The same arithmetic as for the move: 450 places and units of 100 leave 400 committed.
    load.commitInterval = 100;
    EXPECT_EQ(Run(load, &text), JXRC_Q_FULL);
    std::vector<TestMessage> loaded = Browse("HALF.LOAD");
    ASSERT_EQ(loaded.size(), 400u);
    // Compares descriptors as well as bodies with the first 400 of the file, so the right number
    // of wrong messages would not pass.
    EXPECT_EQ(
        FirstDifference(loaded, std::vector<TestMessage>(thousand.begin(), thousand.begin() + 400)),
        "");
}

} // namespace
