// The authorities file read from fixtures: masks per queue manager, withdrawn rights with their
// display right kept, removed menu commands, and malformed lines reported one by one with
// nothing else lost.
#include <gtest/gtest.h>

#include <cstring>

#include "authority.h"
#include "locinfo.h"
#include "cssettings.h"
#include "prf.h"
#include "prefs.h"
#include "shelltest.h"

// Masks compare and print as their two words.
bool operator==(const AuthorityMask& a, const AuthorityMask& b) {
    return a.first == b.first && a.second == b.second;
}
std::ostream& operator<<(std::ostream& os, const AuthorityMask& m) {
    return os << std::hex << "{" << m.first << "," << m.second << "}";
}

namespace {

class Authorities : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = ShellTempDir("aut");
        CSSetConfigDir(dir_.c_str());
        DeleteFileA((dir_ + "TARVO.AUT").c_str());
        ShellUseErrorWindow();
        ShellResetLocations({"QM1", "QM2"});
    }
    void TearDown() override {
        ShellResetLocations({});
        FreeAuthorities();
        LocationAuthorityOf = nullptr;
        LocationInfoPermitted = nullptr;
    }
    void Read(const std::string& text) {
        ShellWriteFile(dir_ + "TARVO.AUT", text);
        ASSERT_EQ(ReadAuthorities(), 0);
    }
    static AuthorityMask Of(const char* qm) { return ShellLocation(qm)->authority; }
    static AuthorityMask Mask(std::initializer_list<const char*> keywords) {
        AuthorityMask m = {0, 0};
        for (const char* k : keywords)
            EXPECT_TRUE(ApplyAuthorityKeyword(k, &m)) << k;
        return m;
    }
    std::string dir_;
};

// What the lexer could not read is told in a message of the file's own, never counted against
// TARVO.CFG, whose profile reading reads TARVO.AUT last.
TEST_F(Authorities, AQuoteWithoutItsEndIsToldInAMessageOfTheFilesOwn) {
    std::string config = dir_ + "TARVO.CFG";
    ShellWriteFile(config, "AP:\nmitems=9\n");
    ShellWriteFile(dir_ + "TARVO.AUT",
                   "queue_display\nQM: \"QM1\nqueue_display\nQM: QM2 queue_display\n");
    char* savedPath = ConfigPath;
    ConfigPath = config.data();
    ProgramState = static_cast<uint16_t>(ProgramState & ~PROGRAM_CONFIG_DAMAGED);
    ShellBoxCloser problems("Operation Error");
    ReadProfile(0);
    ConfigPath = savedPath;
    EXPECT_EQ(problems.Count(), 1);
    EXPECT_EQ(problems.Text(),
              "Problems reading file '" + dir_ +
                  "TARVO.AUT' (what was read before each is kept):\n\n"
                  "line 2: a quoted value begun here runs on into the section 'QM:' of line 4; its "
                  "closing quote may be missing\n"
                  "line 2: a quoted string begun on line 2 has no closing quote\n\n"
                  "1 of 2 sections after line 2 were not read.");
    EXPECT_FALSE(ProgramState & PROGRAM_CONFIG_DAMAGED) << "TARVO.CFG was read whole";
    EXPECT_EQ(Profile.mitems, 9);
}

TEST_F(Authorities, WithoutTheFileEverythingIsAllowedAndNoCommandIsRemoved) {
    ASSERT_EQ(ReadAuthorities(), 0);
    EXPECT_EQ(Of("QM1"), AUTHORITY_ALL);
    EXPECT_EQ(Of("QM2"), AUTHORITY_ALL);
    EXPECT_EQ(DisabledCommandCount(), 0);
    EXPECT_TRUE(IsMenuAllowed(779));
    EXPECT_TRUE(ShellTakeErrors().empty());
}

// Each row: the file, the mask QM1 ends with, the mask QM2 ends with.
struct MaskCase {
    const char* name;
    const char* file;
    AuthorityMask qm1;
    AuthorityMask qm2;
};

TEST_F(Authorities, MasksPerQueueManager) {
    const MaskCase cases[] = {
        {"only queue display", "queue_display\n", {0, 0x10}, {0, 0x10}},
        {"all but script commands",
         "all !qmgr_jxsc\n",
         {0xFFFFFFFF, 0x7FFFFFFF},
         {0xFFFFFFFF, 0x7FFFFFFF}},
        {"withdrawn delete keeps the rest of channels",
         "channel_all !channel_delete\n",
         {0, 0xF70000},
         {0, 0xF70000}},
        {"withdrawn create keeps display", "queue_create !queue_create\n", {0, 0x10}, {0, 0x10}},
        {"a section starts from the default",
         "queue_display\nQM: QM2 channel_display\n",
         {0, 0x10},
         {0, 0x10010}},
        {"upper case keywords work", "QUEUE_DISPLAY\n", {0, 0x10}, {0, 0x10}},
        {"comments and blank lines",
         "; default\n\nmsg_display ; browse only\n",
         {0x1, 0},
         {0x1, 0}},
    };
    for (const MaskCase& c : cases) {
        SCOPED_TRACE(c.name);
        FreeAuthorities();
        Read(c.file);
        EXPECT_EQ(Of("QM1"), c.qm1);
        EXPECT_EQ(Of("QM2"), c.qm2);
        EXPECT_TRUE(ShellTakeErrors().empty());
    }
}

TEST_F(Authorities, ASectionGivesEveryLocationOfItsQueueManager) {
    static Location second;
    memset(&second, 0, sizeof(second));
    strcpy(second.qmName, "QM1");
    strcpy(second.monitorQueue, "OTHER");
    ASSERT_NE(AddLocation(&second), nullptr);
    Read("queue_display\nQM: QM1\nall\n");
    EXPECT_EQ(Of("QM1"), AUTHORITY_ALL);
    EXPECT_EQ(FindLocation("QM1", "OTHER")->authority, AUTHORITY_ALL);
    EXPECT_EQ(Of("QM2"), (AuthorityMask{0, 0x10}));
}

TEST_F(Authorities, ALocationAddedLaterTakesItsQueueManagersMask) {
    Read("queue_display\nQM: QM3\nchannel_display\n");
    ShellTakeErrors();
    static Location later;
    memset(&later, 0, sizeof(later));
    strcpy(later.qmName, "QM3");
    strcpy(later.monitorQueue, "TARVO");
    Location* added = AddLocation(&later);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->authority, (AuthorityMask{0, 0x10010}));
    strcpy(later.qmName, "QM4");
    EXPECT_EQ(AddLocation(&later)->authority, (AuthorityMask{0, 0x10}));
}

TEST_F(Authorities, MenuKeywordsRemoveTheirCommands) {
    Read("all\nnomenu_monitoring nomenu_api_exerciser\nnomenu_compare\n");
    for (int32_t id : {535, 527, 525, 579, 526, 671, 672, 779, 755, 756, 757, 758})
        EXPECT_FALSE(IsMenuAllowed(id)) << id;
    EXPECT_TRUE(IsMenuAllowed(508));
    EXPECT_EQ(DisabledCommandCount(), 12);
    // The same list as the actions ask it, the id taken as 16 bits.
    EXPECT_EQ(ActionDisabled(779), 1);
    EXPECT_EQ(ActionDisabled(0x10000 + 779), 1);
    EXPECT_EQ(ActionDisabled(508), 0);
    EXPECT_TRUE(ShellTakeErrors().empty());
}

TEST_F(Authorities, MalformedLinesAreReportedOneByOneAndTheRestIsRead) {
    Read("queue_display bogus_keyword\nNOMENU_TALK\nXX: skipped words\nQM: QM2 channel_display\n"
         "QM: NOSUCHQM all\n");
    std::vector<std::string> errors = ShellTakeErrors();
    EXPECT_EQ(errors, (std::vector<std::string>{
                          "Unrecognised security keyword 'bogus_keyword'",
                          "Unrecognised security keyword 'NOMENU_TALK'",
                          "Unrecognised security keyword 'XX:'",
                          "Authorities found for unrecognised QM 'NOSUCHQM'",
                      }));
    EXPECT_EQ(Of("QM1"), (AuthorityMask{0, 0x10}));
    EXPECT_EQ(Of("QM2"), (AuthorityMask{0, 0x10010}));
    EXPECT_TRUE(IsMenuAllowed(532)); // an upper-case menu keyword removes nothing
}

// The background inquiries each location may issue under its authorities: the list command
// passes when the list action showing the same objects would.
TEST_F(Authorities, BackgroundInquiriesFollowTheListActionsOfTheirLocation) {
    // The inquiries: queue manager, queues, channels, cluster queue managers, channel status,
    // processes, namelists, topics.
    const int32_t commands[] = {2, 13, 25, 70, 42, 7, 36, 174};
    const struct {
        const char* name;
        const char* file; // null: no TARVO.AUT
        const char* qm;
        const char* allowed; // one letter per command: y issued, n refused
    } cases[] = {
        {"no file", nullptr, "QM1", "yyyyyyyy"},
        {"all", "all\n", "QM1", "yyyyyyyy"},
        {"display rights alone", "all_display\n", "QM2", "yyyyyyyy"},
        {"queues only", "queue_display\n", "QM1", "nynnnnnn"},
        {"channels withdrawn", "all !channel_display\n", "QM1", "yynnnyyy"},
        {"namelists and processes", "namelist_display process_display\n", "QM2", "nnnnnyyn"},
        {"a section of its own", "queue_display\nQM: QM2 channel_change qmgr_display\n", "QM2",
         "yyyyynnn"},
        {"another location's section", "queue_display\nQM: QM2 channel_display\n", "QM1",
         "nynnnnnn"},
        {"topics with publish/subscribe", "all !all_display\nQM: QM1 all\n", "QM1", "yyyyyyyy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteFileA((dir_ + "TARVO.AUT").c_str());
        if (c.file)
            Read(c.file);
        else
            ASSERT_EQ(ReadAuthorities(), 0);
        ASSERT_EQ(LocationInfoPermitted, &LocationListAllowed);
        std::string got;
        for (int32_t command : commands)
            got += LocationInfoPermitted(ShellLocation(c.qm), command) ? 'y' : 'n';
        EXPECT_EQ(got, c.allowed);
        EXPECT_TRUE(ShellTakeErrors().empty());
    }
    // A command no list action issues is not the hook's to refuse.
    Read("queue_display\n");
    EXPECT_EQ(LocationListAllowed(ShellLocation("QM1"), 999), 1);
}

// The authority test: (required, granted, passes).
TEST(AuthorityTest, FirstWordDecidesWhenSetElseTheSecond) {
    const AuthorityMask msg = {0x1, 0}, queue = {0, 0x10}, both = {0x1, 0x10}, none = {0, 0};
    const struct {
        const AuthorityMask* required;
        AuthorityMask granted;
        bool passes;
    } cases[] = {
        {nullptr, {0, 0}, true},        {&none, {0, 0}, true},     {&msg, {0x1, 0}, true},
        {&msg, {0, 0xFFFFFFFF}, false}, {&queue, {0, 0x30}, true}, {&queue, {0x10, 0}, false},
        {&both, {0x1, 0}, true}, // the second word is not looked at once the first is set
    };
    for (const auto& c : cases)
        EXPECT_EQ(AuthorityAllows(c.required, &c.granted), c.passes)
            << (c.required ? c.required->first : 0) << "/" << (c.required ? c.required->second : 0);
}

} // namespace
