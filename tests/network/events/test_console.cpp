// The event console: its modes and clearing pairs as a table, its key (class, date, time,
// console id) that loses no entry, its maximum, and the requests 1018 and 1019 answered from
// copies once its lock is let go.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cs.h"
#include "eventtest.h"
#include "prf.h"

namespace {

// The console and its maximum belong to the whole process, so the fixture empties the one and
// restores the other around each test. Tests add entries with Add, which calls ConsoleAdd
// directly, and read them back with Entries, which goes through request 1018, so a check covers
// both the stored order and the reply.
class Console : public ::testing::Test {
  protected:
    void SetUp() override {
        ConsoleClearAll();
        l1_ = TestLocation("QM1", "First");
        l2_ = TestLocation("QM2", "Second");
        maximum_ = Profile.maxcsl;
    }
    void TearDown() override {
        Profile.maxcsl = maximum_;
        ConsoleClearAll();
        FreeTestLocations();
    }
    // An entry at a put date and time in UTC.
    void Add(const char* name, int mode, Location* group, int32_t reason, int32_t cls,
             const char* when = "2024011513051099") {
        // Ends only Add when it fails; the test goes on, and its next look at the console shows
        // the missing entry.
        ASSERT_EQ(ConsoleAdd(-1, name, mode, group, reason, cls, when, 0, nullptr), 0);
    }
    // The console as "id:class/reason/name" in key order.
    std::string Entries() {
        // Asks for class, reason and name only. The replies carry them in an order of their own
        // (10064, 10090, 10085), whatever the order in this list, and the scan below depends on
        // that.
        std::string r = RunRequest(capture_, 1018,
                                   {RequestParm::Text(2015, "*"),
                                    RequestParm::List(10088, {10085, 10064, 10090})});
        std::string out;
        // Each entry's reply starts with "0 0 10033=", so the closing "2 0 [last]" or an error
        // reply is passed over. The step of one at the end moves the search off the match just
        // handled.
        for (size_t at = 0; (at = r.find("0 0 10033=", at)) != std::string::npos; at++) {
            std::string reply = r.substr(at, r.find(" /", at) - at);
            int id = 0, cls = 0, reason = 0;
            char name[64] = "";
            sscanf(reply.c_str(), "0 0 10033=%d 10064=%d 10090='%63[^']' 10085=%d", &id, &reason,
                   name, &cls);
            // %[^'] must match at least one character, so with an empty name the first scan stops
            // after the reason and leaves cls at 0. This second scan takes the empty quotes as
            // literal text and reaches the class.
            if (reply.find("10090=''") != std::string::npos)
                sscanf(reply.c_str(), "0 0 10033=%d 10064=%d 10090='' 10085=%d", &id, &reason,
                       &cls);
            if (!out.empty()) out += " ";
            out += std::to_string(id) + ":" + std::to_string(cls) + "/" + std::to_string(reason) +
                   "/" + name;
        }
        return out;
    }
    ReplyCapture capture_;
    Location* l1_ = nullptr;
    Location* l2_ = nullptr;
    int32_t maximum_ = 0;
};

TEST_F(Console, ModesAndClearingPairs) {
    struct Step {
        const char* name;
        int mode;
        int group; // 1 or 2
        int32_t reason;
        int32_t cls;
    };
    // The steps run in order on an empty console, and left is what Entries must then give. In the
    // "replace" row entries 1 and 2 are history; the third, of mode 2, removes 2 as the older one
    // of its own reason and 1 as the stop it clears, so only "3:20/2282/C" is left.
    struct Row {
        const char* what;
        std::vector<Step> steps;
        const char* left;
    } rows[] = {
        {"cumulative: high, full, low",
         {{"A", 0, 1, 2224, 40}, {"A", 0, 1, 2053, 40}, {"A", 0, 1, 2225, 40}},
         ""},
        {"cumulative: the newer of two highs", {{"A", 0, 1, 2224, 40}, {"A", 0, 1, 2224, 40}},
         "2:40/2224/A"},
        {"history keeps both, and a low removes nothing",
         {{"A", 1, 1, 2224, 40}, {"A", 1, 1, 2224, 40}, {"A", 1, 1, 2225, 40}},
         "1:40/2224/A 2:40/2224/A 3:40/2225/A"},
        {"a low at another location clears nothing",
         {{"A", 0, 1, 2224, 40}, {"A", 0, 2, 2225, 40}},
         "1:40/2224/A"},
        {"another object is not cleared", {{"A", 0, 1, 2224, 40}, {"B", 0, 1, 2225, 40}},
         "1:40/2224/A"},
        {"csl on then off", {{"OBJ", 2, 1, 2053, 30}, {"OBJ", 3, 1, 2053, 30}}, ""},
        {"replace: stored, the older and the cleared go",
         {{"C", 1, 1, 2283, 20}, {"C", 1, 1, 2282, 20}, {"C", 2, 1, 2282, 20}},
         "3:20/2282/C"},
        {"channel started clears both stops",
         {{"C", 0, 1, 2283, 20}, {"C", 0, 1, 2279, 20}, {"C", 0, 1, 2282, 20}},
         ""},
        {"monitoring works again", {{"", 0, 1, 100007, 40}, {"", 0, 1, 100008, 40}}, ""},
        {"by class, then time and id",
         {{"X", 1, 1, 2224, 40}, {"Y", 1, 1, 2224, 10}, {"Z", 1, 1, 2224, 40}},
         "2:10/2224/Y 1:40/2224/X 3:40/2224/Z"},
    };
    for (const Row& row : rows) {
        // Clearing also starts the ids at 1 again, which is why the expected ids of each row count
        // from 1.
        ConsoleClearAll();
        // An empty name in the table stands for a null one, which ConsoleAdd gets for entries that
        // concern no object.
        for (const Step& s : row.steps)
            Add(s.name[0] ? s.name : nullptr, s.mode, s.group == 1 ? l1_ : l2_, s.reason, s.cls);
        EXPECT_EQ(Entries(), row.left) << row.what;
    }
}

TEST_F(Console, TheLowestClassAndTheOldestGoFirstAtTheMaximum) {
    // Room for three, so D pushes one out. C goes although it is newer than A and B, because its
    // class 10 is the lowest; the time would decide only within one class. D still gets id 4, as
    // ids are not given out again.
    Profile.maxcsl = 3;
    Add("A", 1, l1_, 2224, 40, "2024011513000000");
    Add("B", 1, l1_, 2224, 40, "2024011513010000");
    Add("C", 1, l1_, 2224, 10, "2024011513020000");
    Add("D", 1, l1_, 2224, 30, "2024011513030000");
    EXPECT_EQ(Entries(), "4:30/2224/D 1:40/2224/A 2:40/2224/B");
}

// The console id keeps every key apart: a burst in one second of one class loses nothing.
TEST_F(Console, ThreeHundredEntriesInOneSecondAreAllKept) {
    // All 300 share the class, the reason and Add's default time, so the id alone tells their keys
    // apart.
    for (int i = 0; i < 300; i++)
        Add(("OBJ" + std::to_string(i)).c_str(), 1, l1_, 2283, 40);
    EXPECT_EQ(ConsoleEntryCount(), 300);
    std::string all = Entries();
    // The first 24 characters end within the second entry. That it is id 2 shows that ids sort as
    // numbers; sorted as text, 10 would follow 1.
    EXPECT_EQ(all.substr(0, 24), "1:40/2283/OBJ0 2:40/2283");
    EXPECT_NE(all.find("300:40/2283/OBJ299"), std::string::npos);
}

TEST_F(Console, TheRequestsAsATable) {
    std::string event = EventMessage(2224).Text(2002, "APP.IN").String();
    // Three entries are made: id 1 of class 40 with a whole event, id 2 of class 10 without a
    // group and id 3 of class 20. By class the order is 2, 3, 1, so "QM*" answers 3 before 1 and
    // leaves out 2. The time 13:05:10 is put in UTC and expected back as 08.05.10, so the rows
    // count on a local time five hours behind.
    ASSERT_EQ(ConsoleAdd(-1, "APP.IN", 0, l1_, 2224, 40, "2024011513051099",
                         static_cast<int>(event.size()), event.data()),
              0);
    Add(nullptr, 1, nullptr, 100006, 10); // the program's start: no group
    Add("B", 1, l2_, 2053, 20);
    struct Row {
        int32_t command;
        std::vector<RequestParm> parms;
        std::string replies;
    } rows[] = {
        {1018,
         {RequestParm::Text(2015, "QM*"), RequestParm::List(10088, {2015, 10083, 10064})},
         "0 0 10033=3 2015='QM2' 10064=2053 10083='Second' / 0 0 10033=1 2015='QM1' "
         "10064=2224 10083='First' / 2 0 [last]"},
        // Without a group an entry matches only "*", and answers blank names.
        {1018,
         {RequestParm::Text(2015, "*"), RequestParm::Int(10064, 100006),
          RequestParm::List(10088, {2015, 10083, 10090})},
         "0 0 10033=2 2015='' 10083='' 10090='' / 2 0 [last]"},
        {1018,
         {RequestParm::Text(2015, "QM1"), RequestParm::Text(10083, "Fir*"),
          RequestParm::List(10088, {10085, 10086, 10087})},
         "0 0 10033=1 10087='08.05.10' 10086='2024-01-15' 10085=40 / 2 0 [last]"},
        {1018, {RequestParm::Int(10033, 1)},
         "0 0 10033=1 2015='QM1' 10064=2224 10083='First' 10087='08.05.10' 10090='APP.IN' "
         "10086='2024-01-15' 10085=40 10089="}, // the message: below
        {1018, {RequestParm::Text(2015, "QMX*"), RequestParm::List(10088, {2015})},
         "2 100004 10050='No matching Queue Manager found.' [last]"},
        {1018,
         {RequestParm::Text(2015, "QM1"), RequestParm::Text(10083, "Nowhere"),
          RequestParm::List(10088, {2015})},
         "2 100004 10050='No matching location found.' [last]"},
        {1018, {RequestParm::Int(10033, 99)},
         "2 100001 10050='No matching console entry found' [last]"},
        {1018, {RequestParm::Text(2015, "*")}, "2 100004 10050='Console Id not specified.' [last]"},
        {1019, {RequestParm::Text(2015, "*")}, "2 100004 10050='Console Id not specified.' [last]"},
        {1018, {RequestParm::Int(10099, 1)}, "2 3014 1014=10099 [last]"},
        {1018, {RequestParm::List(10088, {2016})}, "2 4005 1013=2016 [last]"},
        {1018, {RequestParm::Int(2015, 1)}, "2 3307 1013=2015 [last]"},
        {1019, {RequestParm::Int(10033, 3)}, "2 100004 10084='Console entry 3 deleted' [last]"},
        {1019, {RequestParm::Int(10033, 3)},
         "2 100001 10050='No matching console entry found' [last]"},
    };
    // The order of the rows matters: entry 3 is deleted by the first 1019 that names it, and the
    // same request again must then find nothing.
    for (const Row& row : rows) {
        std::string replies = RunRequest(capture_, row.command, row.parms);
        // This row asks for entry 1 with all its attributes, and its reply ends in the event
        // message itself. Only the part up to "10089=" is compared here; the next test checks the
        // event's bytes.
        if (row.command == 1018 && row.parms.size() == 1 && row.parms[0].id == 10033 &&
            row.parms[0].value == 1) {
            EXPECT_EQ(replies.substr(0, row.replies.size()), row.replies);
            continue;
        }
        EXPECT_EQ(replies, row.replies);
    }
    EXPECT_EQ(capture_.lockedSends, 0) << "a reply went out under a lock";
    ConsoleClearAll();
    // An empty console answers differently from one that lacks the id: 100004 here, 100001 for id
    // 99 in the table.
    EXPECT_EQ(RunRequest(capture_, 1018, {RequestParm::Int(10033, 1)}),
              "2 100004 10050='No matching entry found.' [last]");
}

// 1018 for one id answers with the whole event, however long: the reply grows.
TEST_F(Console, OneEntryIsAnsweredWithItsWholeEvent) {
    // The 9000 characters of text make the event far longer than those of the other tests.
    std::string big =
        EventMessage(2224).Text(2002, "APP.IN").Text(2013, std::string(9000, 'd')).String();
    ASSERT_EQ(ConsoleAdd(-1, "APP.IN", 1, l1_, 2224, 40, nullptr, static_cast<int>(big.size()),
                         big.data()),
              0);
    std::vector<std::vector<char>> replies =
        RunRequestRaw(capture_, 1018, {RequestParm::Int(10033, 1)});
    ASSERT_EQ(replies.size(), 1u);
    const std::vector<char>& reply = replies[0];
    std::string text(reply.begin(), reply.end());
    // Looks for the event's bytes as one unbroken run, so an event cut short or split would not be
    // found.
    size_t at = text.find(big);
    ASSERT_NE(at, std::string::npos) << "the whole event, " << big.size() << " bytes";
    int32_t id, length;
    // The parameter's id starts 12 bytes before the text and its length 4 bytes before it; the
    // word between them is not compared. memcpy is used because the position in a char buffer need
    // not be aligned for an int32_t.
    memcpy(&id, reply.data() + at - 12, 4);
    memcpy(&length, reply.data() + at - 4, 4);
    EXPECT_EQ(id, 10089);
    EXPECT_EQ(length, static_cast<int32_t>(big.size()));
}

} // namespace
