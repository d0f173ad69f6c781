// The settings window's rules: the monitoring text, the state text, the reply queue rule, the
// restart decision and the export kinds a location offers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "location.h"
#include "locsettings.h"

namespace {

// The text holds two intervals, each with an optional second value in parentheses. The two fall
// back differently: in "10,5" the first is raised to its minimum of 15, while the second becomes
// the default 1800, not 15. "15,15" shows that 15 itself is accepted for both.
TEST(MonitorText, ReadBoundedAndShownAgain) {
    struct Row {
        const char* text;
        MonitorValues values;
        std::string shown;
    } rows[] = {
        {"10,5", {15, 0, 1800, 0}, "15,1800"}, // below the minimum
        {"60 (90),600", {60, 90, 600, 0}, "60 (90),600"},
        {"60,600 (900)", {60, 0, 600, 900}, "60,600 (900)"},
        {"120", {120, 0, 1800, 0}, "120,1800"}, // no failure interval
        {"", {15, 0, 1800, 0}, "15,1800"},
        {"abc,def", {15, 0, 1800, 0}, "15,1800"},
        {"15,15", {15, 0, 15, 0}, "15,15"},
        {"30 (45,600", {30, 45, 600, 0}, "30 (45),600"}, // an unclosed parenthesis
    };
    // The values are compared one by one before the text, so a row that fails tells a reading
    // error from a writing error.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        MonitorValues v = ParseMonitorText(row.text);
        EXPECT_EQ(v.interval, row.values.interval);
        EXPECT_EQ(v.interval2, row.values.interval2);
        EXPECT_EQ(v.fail, row.values.fail);
        EXPECT_EQ(v.fail2, row.values.fail2);
        char text[64];
        FormatMonitorText(v, text, sizeof(text));
        EXPECT_EQ(text, row.shown);
    }
}

// The whole text would start "600 (900)". Six bytes hold five characters of it and the terminator.
TEST(MonitorText, ShortBufferStaysTerminated) {
    char text[6];
    FormatMonitorText({600, 900, 1800, 0}, text, sizeof(text));
    EXPECT_EQ(std::string(text), "600 (");
}

// The put thread's state chooses the opening mark and the get thread's the closing one, so a
// connected put thread with a get thread still connecting gives "[Connected)". With no get thread
// the closing mark is left out, and with neither thread a blank takes the place of the thread
// text. The status texts follow, separated by commas, and a status of 0 with no threads gives
// nothing at all.
TEST(LocationStateText, ThreadStatesAndStatusBits) {
    struct Row {
        uint16_t put, get;
        uint32_t status;
        const char* shown;
    } rows[] = {
        {0, 0, LS_UNCONFIRMED, " State Unknown"},
        {0, 0, 0, ""},
        {LT_RUNNING | LT_CONNECTED, LT_RUNNING | LT_CONNECTED, LS_PEER_SEEN,
         "[Connected],Monitored"},
        {LT_RUNNING, LT_RUNNING, 0, "(Connecting)"},
        {LT_START_ASKED, LT_START_ASKED, 0, "/Initialising/"},
        {LT_RUNNING | LT_RETRYING, 0, LS_CONN_FAILED, "(Retrying,QM Unavailable"},
        {LT_RUNNING | LT_CONNECTED, LT_RUNNING, LS_RESTART | LS_UNCONFIRMED,
         "[Connected),State Unknown,Restarting"},
        {0, 0, LS_PEER_MONITORS | LS_NO_REPLY | LS_CMD_FAILED, " Slave,No response,Can't send"},
    };
    for (const Row& row : rows) {
        char text[256];
        LocationStateText(row.put, row.get, row.status, text, sizeof(text));
        EXPECT_STREQ(text, row.shown) << row.put << "/" << row.get << "/" << row.status;
    }
}

// A null result means the pair is accepted. Exactly one of the two names, via and reply queue,
// must be filled in, and a null pointer counts as an empty name.
TEST(ReplyQueueRule, ViaForbidsAndDirectNeedsAReplyQueue) {
    EXPECT_EQ(ReplyQueueProblem("", "SYSTEM.DEFAULT.MODEL.QUEUE"), nullptr);
    EXPECT_EQ(ReplyQueueProblem("HUB", ""), nullptr);
    EXPECT_STREQ(ReplyQueueProblem("HUB", "REPLY"),
                 "Since you're going to this location via a different Queue Manager you do "
                 "not need a reply queue");
    EXPECT_STREQ(ReplyQueueProblem("", ""),
                 "Since you're connecting directly to this Queue Manager you need to specify a "
                 "reply queue");
    EXPECT_NE(ReplyQueueProblem(nullptr, nullptr), nullptr);
}

// The old names and options come first, the new ones after them. Of the options only a change of
// the client or single thread bit is expected to restart here, one tested being switched on and
// the other off.
TEST(SettingsRestart, QueueNamesClientAndSingleThreadRestart) {
    const LocationQueueNames base = {
        "QM1", "TARVO", "SYSTEM.DEFAULT.MODEL.QUEUE", "", "", "SYSTEM.ADMIN.COMMAND.QUEUE", ""};
    // Gives a copy of the base with one name replaced. The index counts the names in the order in
    // which the base is initialised, so both orders have to change together.
    auto with = [&](int field, const char* value) {
        LocationQueueNames n = base;
        const char** f[] = {&n.qmName,  &n.monitorQueue, &n.replyQueue, &n.replyPrefix,
                            &n.viaName, &n.commandQueue, &n.serverQueue};
        *f[field] = value;
        return n;
    };
    EXPECT_FALSE(SettingsNeedRestart(base, LO_ALARM, base, 0)); // "Enable Alarm" alone
    EXPECT_FALSE(SettingsNeedRestart(base, 0, base, LO_XRS | LO_LOOP | LO_HTTP));
    EXPECT_TRUE(SettingsNeedRestart(base, 0, base, LO_CLIENT));
    EXPECT_TRUE(SettingsNeedRestart(base, LO_SINGLE_THREAD, base, 0));
    // Each name counts by itself, also one that was empty before.
    for (int field = 0; field < 7; field++) {
        SCOPED_TRACE(field);
        EXPECT_TRUE(SettingsNeedRestart(base, 0, with(field, "OTHER"), 0));
        EXPECT_FALSE(SettingsNeedRestart(base, 0, with(field, *(&base.qmName + field)), 0));
    }
    EXPECT_TRUE(SettingsNeedRestart(base, 0, with(0, "qm1"), 0)); // exact comparison
}

// The names come in the order of the kind table, so the comparisons below check the order as well
// as the choice.
std::vector<std::string> KindsFor(uint32_t low, uint32_t high) {
    std::vector<std::string> names;
    for (size_t i = 0; i < EXPORT_KIND_COUNT; i++)
        if (ExportKindApplies(ExportKindRows[i], low, high))
            names.push_back(ExportKindRows[i].name);
    return names;
}

// Four kinds are offered at any level mask tried here, and bits of the low word add the others:
// 0x20000 the two mainframe kinds, 0x800000 listeners and services. With both bits the mainframe
// kinds win, yet a low word with all its bits set offers every kind, so that exclusion does not
// hold against all other bits.
TEST(ExportKinds, OfferedByLevelMask) {
    using V = std::vector<std::string>;
    const V basic = {"Queue Manager", "Queues", "Channels", "Processes"};
    EXPECT_EQ(KindsFor(0, 0), basic);
    V mainframe = basic;
    mainframe.insert(mainframe.end(), {"Storage Class", "CF Structure"});
    EXPECT_EQ(KindsFor(0x20000, 0), mainframe);
    V distributed = basic;
    distributed.insert(distributed.end(), {"Listeners", "Services"});
    EXPECT_EQ(KindsFor(0x800000, 0), distributed);
    mainframe = basic;
    mainframe.insert(mainframe.end(), {"Storage Class", "CF Structure"});
    EXPECT_EQ(KindsFor(0x820000, 0), mainframe); // the mainframe bit excludes listeners
    EXPECT_EQ(KindsFor(0xFFFFFFFFu, 0).size(), EXPORT_KIND_COUNT);
    EXPECT_EQ(KindsFor(0x8000040, 0), (V{"Queue Manager", "Queues", "Channels", "Processes",
                                         "Namelists", "Topics", "Subscriptions"}));
}

// Two boxes on the same bit would show and store one option between them. The bits met so far are
// gathered, and each new one must not be among them.
TEST(SettingsCheckBoxes, EachBitOnce) {
    uint32_t seen = 0;
    for (size_t i = 0; i < SettingsOptionBoxCount; i++) {
        EXPECT_EQ(seen & SettingsOptionBoxes[i].bit, 0u) << SettingsOptionBoxes[i].id;
        seen |= SettingsOptionBoxes[i].bit;
    }
    // A box added to the table has to be counted here too.
    EXPECT_EQ(SettingsOptionBoxCount, 19u);
}

} // namespace
