// TARVO.CFG: the locations with their client channel definitions, script histories, dialog
// settings and event queues, read from a hand-written file and written back.
#include "cfgfakes.h"
#include "cfgtest.h"
#include "httpserve.h"
#include "cs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The delimiter CFG is needed because texts such as "DISPLAY QLOCAL(*)" contain a closing
// parenthesis followed by a quote, which would end a plain raw literal. Nothing is unescaped by
// the compiler here, so a tilde before a quote reaches the reader as written. The last QM1 entry
// repeats the name and monitor queue of the one before it on purpose.
const char* const LocationsFixture = R"CFG(; two locations, one reached as a client
AP:
mitems=12
OBQ:
"X"

QM:QM2 "Second ~"client~" location" 3 710
rq=SYSTEM.DEFAULT.MODEL.QUEUE grp="Clients"
client usrp nau
interval=30x900
expm=4095 expo=5
usr="appuser"
unknownkey="skipped value" another   ; keys of a later version are passed over
cl ="CLUSTER1"
JXS:                                  ; the history before the channel: any order is read
"DISPLAY QLOCAL(*)"
"DEFINE QLOCAL(~"Q~")"
CLN:
 1511=6
 3501="QM2.SVRCONN"
 3506="host(1414)"
 1501=2
 3510=2
"EXIT.ONE"
"EXIT.TWO"
 1568=2 1 8
 9999="an attribute the definition does not have"
 3999="a byte string, not kept"
EVQ:"SYSTEM.ADMIN.QMGR.EVENT" auto
EV: 100005 0
EV: 2224 50 discard
EV: 2053 5 log
flt="QNAME == ~"APP*~""
cmd="echo full ~~"
lf="c:\logs\events.log" ll="%t %q"
rq="REQUEUE.Q" pri=30 csl=1
DLG:"Queue List"
x=10 y=20 cx=600 cy=400
refresh=60 buttons fields filter autoexp
autoexptype=2
 autoexpfile="c:\export\q.csv"
dftfilter="QNAME == ~"APP*~""
LST: 3 3 1 3 1 20 4
FLT:
"QNAME == A*"

QM:QM1 "Queue manager one" 11 701
rq=SYSTEM.DEFAULT.MODEL.QUEUE
jx=TARVO.MON cq=MY.COMMAND.QUEUE
grp="Local"  rp="TARVO.REPLY"  sq="SERVER.Q"  psq="MY.BROKER" viaqm="HUB"
cmdok="cmd /c echo ok %q" cmdfail="cmd /c echo fail"
nnames="NET1, NET2" retryint=30 discint=600
alarm auto network csl httpd npsai disabled objd expa exps
interval=45e5x600e7 ux=100 uy=200
expf="c:\export\QM1.jxs" expty=0 expdy=8 expi=3 expt=1700000000
cln="REPOS.NL"
EVQ:"EMPTY.EVENT.QUEUE"
QM:QM1 "The same location again" 11 701
jx=TARVO.MON
CLN:
 3501="NOT.READ"
)CFG";

// Members are constructed before SetUp runs, so savedOpen_ takes the value of CfgOpenNewFile from
// before FakeReset, and TearDown can put it back for the next test. The tests append file names
// straight to dir_, so it has to end with a separator.
class ConfigFile : public ::testing::Test {
  protected:
    void SetUp() override { dir_ = FakeReset("cfgfile"); }
    void TearDown() override {
        FakeFreeAll();
        CfgOpenNewFile = savedOpen_;
    }
    // Reads the file as start-up does: the locations, then the profile.
    void Load() {
        // Whatever an earlier load in the same test left behind goes first, so the file alone
        // decides the new state. Pointers to locations, queues or settings from before a Load must
        // be looked up again afterwards.
        FakeFreeAll();
        FakeSavedDialogs.clear();
        // A fatal assertion leaves just this helper: the profile is then not read, but the calling
        // test goes on.
        ASSERT_EQ(ReadConfigFile(0), 0);
        ReadProfile(0);
    }
    void Load(const std::string& text) {
        WriteTextFile(ConfigPath, text);
        Load();
    }
    // Writes the file and returns what it holds.
    std::string Save() {
        // The changed bit is set by hand, so a save straight after a load asks for a write even
        // though the test altered nothing. The cast is there because the OR is computed as int.
        ProgramState = static_cast<uint16_t>(ProgramState | PROGRAM_CONFIG_CHANGED);
        EXPECT_EQ(WriteConfigFile(), 0);
        return ReadTextFile(ConfigPath);
    }
    // A location is found by queue manager name and monitor queue together. The default "TARVO"
    // fits entries without a jx key; QM1 of the large fixture needs "TARVO.MON".
    Location* Find(const char* qm, const char* monitor = "TARVO") {
        return FindLocation(qm, monitor);
    }
    std::string dir_;
    BoxWatcher boxes_;
    // A fixture that reports a problem (a location given twice) is written with consent.
    BoxWatcher consent_{"Confirmation", IDYES};
    FILE* (*savedOpen_)(const char*) = CfgOpenNewFile;
};

// A bar follows each text, so an empty list gives "" while a list with one empty text gives "|".
std::string ListText(const CSList& list) {
    std::string all;
    for (CSListNode* n = list.first; n; n = n->next)
        all += std::string(static_cast<char*>(CSListData(n))) + "|";
    return all;
}

// The array ends at the entry whose attribute is null, and a null array gives an empty text. A
// column with parameter 20 and word 4 comes out as "20/4 ".
std::string Columns(const ListColumn* c) {
    std::string ids;
    for (int i = 0; c && c[i].attribute; i++)
        ids += std::to_string(c[i].attribute->parameterId) + "/" + std::to_string(c[i].columnWord) +
               " ";
    return ids;
}

// The lookup is given the full DLG_TITLE_SIZE as key length, so the buffer is zeroed first and
// holds nothing undefined behind a short title. Copying one byte less keeps the closing NUL. The
// cast relies on the tree node lying at the start of DialogSettings.
DialogSettings* Settings(CSTreeNode* tree, const char* title) {
    char key[DLG_TITLE_SIZE] = {};
    strncpy(key, title, DLG_TITLE_SIZE - 1);
    return reinterpret_cast<DialogSettings*>(CSTreeFind(tree, key, DLG_TITLE_SIZE));
}

// The key is 48 characters and a closing NUL, zero-filled like the one in Settings. The result is
// null when the location has no such queue, which the tests check before using it.
EventQueue* Queue(Location* l, const char* name) {
    char key[49] = {};
    strncpy(key, name, 48);
    return reinterpret_cast<EventQueue*>(CSTreeFind(l->eventQueues, key, 49));
}

// The list is walked as it stands, without sorting, so a comparison with this text also checks the
// order in which the reader placed the definitions.
std::string Events(EventQueue* q) {
    std::string all;
    for (CSListNode* n = q->definitions.first; n; n = n->next) {
        EventDef* d = static_cast<EventDef*>(CSListData(n));
        all += std::to_string(d->eventType) + "@" + std::to_string(d->priority) + " ";
    }
    return all;
}

TEST_F(ConfigFile, HandWrittenLocationsReadAndWriteBackUnchanged) {
    Load(LocationsFixture);
    // The fixture has three QM entries, but the third has the key of the second and is refused.
    EXPECT_EQ(CSTreeCount(LocationTree), 2u);
    EXPECT_EQ(ProgramState & (PROGRAM_CONFIG_EXISTS | PROGRAM_CONFIG_CHANGED),
              PROGRAM_CONFIG_EXISTS | PROGRAM_CONFIG_CHANGED);

    Location* q2 = Find("QM2");
    ASSERT_NE(q2, nullptr);
    EXPECT_STREQ(q2->locationName, "Second \"client\" location");
    EXPECT_EQ(q2->platform, 3);
    EXPECT_EQ(q2->cmdLevel, 710);
    EXPECT_STREQ(q2->replyQueue, "SYSTEM.DEFAULT.MODEL.QUEUE");
    EXPECT_STREQ(q2->groupName, "Clients");
    // The words client, usrp and nau give the first three bits. LO_ALL_IDENTITIES has no word here
    // because it is on by default; npsai in the QM1 entry turns it off.
    EXPECT_EQ(q2->options, LO_CLIENT | LO_USERID_PROMPT | LO_NO_AUTO_UPDATE | LO_ALL_IDENTITIES);
    EXPECT_EQ(q2->monitorInterval, 30);
    EXPECT_EQ(q2->failInterval, 900);
    EXPECT_EQ(q2->exportKinds, 5u);
    // There is no expty key in this entry, so this is the default. QM1 gives expty=0 and must keep
    // that zero.
    EXPECT_EQ(q2->exportType, 1);
    EXPECT_STREQ(q2->userId, "appuser");
    EXPECT_STREQ(q2->repository, "CLUSTER1");
    // The key cl names a cluster directly. With cln, as in QM1, the same repository field is
    // filled and this status bit is set as well.
    EXPECT_FALSE(static_cast<uint32_t>(q2->status) & LS_REPOS_NAMELIST);
    EXPECT_EQ(ListText(q2->scriptHistory), "DISPLAY QLOCAL(*)|DEFINE QLOCAL(\"Q\")|");

    ASSERT_NE(q2->clientChannel, nullptr);
    ObjectRecord* cln = q2->clientChannel;
    EXPECT_EQ(FakeInt(cln, ID_CHLTYPE), 6);
    EXPECT_EQ(FakeState(cln, ID_CHLTYPE), 0x7);
    EXPECT_EQ(FakeText(cln, ID_CHANNEL), "QM2.SVRCONN");
    EXPECT_EQ(FakeText(cln, ID_CONNAME), "host(1414)");
    EXPECT_EQ(FakeInt(cln, ID_TRPTYPE), 2);
    // The number after 3510= is a count, and that many quoted lines follow it. In 1568=2 1 8 the
    // count is also 2, and the values 1 and 8 follow on the same line.
    EXPECT_EQ(FakeTextList(cln, ID_SENDEXITS), (std::vector<std::string>{"EXIT.ONE", "EXIT.TWO"}));
    EXPECT_EQ(FakeIntList(cln, ID_COMPHDR), (std::vector<int32_t>{1, 8}));
    EXPECT_EQ(FakeState(cln, ID_HEXDATA), 0);

    EventQueue* q = Queue(q2, "SYSTEM.ADMIN.QMGR.EVENT");
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->autoStart, 1);
    // The file gives the priorities as 0, 50, 5, and the list holds them ascending. The second
    // entry is therefore 2053, the definition followed by the flt, cmd, lf and rq lines, and the
    // last is 2224 with its discard word.
    EXPECT_EQ(Events(q), "100005@0 2053@5 2224@50 ");
    EventDef* d = static_cast<EventDef*>(CSListData(q->definitions.first->next));
    EXPECT_EQ(d->logEvent, 1);
    EXPECT_STREQ(d->filter, "QNAME == \"APP*\"");
    EXPECT_STREQ(d->command, "echo full ~");
    EXPECT_STREQ(d->logFile, "c:\\logs\\events.log");
    EXPECT_STREQ(d->logLine, "%t %q");
    EXPECT_STREQ(d->requeue, "REQUEUE.Q");
    EXPECT_EQ(d->consolePriority, 30);
    EXPECT_EQ(d->consoleType, 1);
    EXPECT_EQ(static_cast<EventDef*>(CSListData(q->definitions.last))->discard, 1);

    DialogSettings* s = Settings(q2->dialogSettings, "Queue List");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->x2, 10);
    EXPECT_EQ(s->cy, 400);
    // The last two bits have no words in the file: they come from the x/y and cx/cy keys being
    // present.
    EXPECT_EQ(s->displayFlags,
              DLGS_BUTTONS | DLGS_FIELDS | DLGS_FILTER | DLGS_POSITION_SAVED | DLGS_SIZE_SAVED);
    EXPECT_EQ(s->exportFlags, 0x4u);
    EXPECT_EQ(s->refreshInterval, 60);
    EXPECT_EQ(s->autoExportType, 2);
    EXPECT_STREQ(s->autoExportFile, "c:\\export\\q.csv");
    EXPECT_STREQ(s->defaultFilter, "QNAME == \"APP*\"");
    // The repeated column is kept once and the mandatory queue name is added.
    EXPECT_EQ(Columns(s->columns), "3/1 20/4 2016/16 ");
    EXPECT_EQ(ListText(s->filters), "QNAME == A*|");

    Location* q1 = Find("QM1", "TARVO.MON");
    ASSERT_NE(q1, nullptr);
    EXPECT_STREQ(q1->commandQueue, "MY.COMMAND.QUEUE");
    EXPECT_STREQ(q1->replyPrefix, "TARVO.REPLY");
    EXPECT_STREQ(q1->serverQueue, "SERVER.Q");
    EXPECT_STREQ(q1->brokerQueue, "MY.BROKER");
    EXPECT_STREQ(q1->viaName, "HUB");
    EXPECT_STREQ(q1->cmdOkTemplate, "cmd /c echo ok %q");
    EXPECT_STREQ(q1->cmdFailTemplate, "cmd /c echo fail");
    EXPECT_STREQ(q1->networkNames, "NET1, NET2");
    EXPECT_EQ(q1->retryInterval, 30);
    EXPECT_EQ(q1->discInterval, 600);
    EXPECT_EQ(q1->options, LO_ALARM | LO_AUTO_CONNECT | LO_NETWORK | LO_LOG_CONSOLE |
                               LO_HTTP_DEFAULT | LO_DOWNLOAD_OBJECTS | LO_AUTO_EXPORT |
                               LO_EXPORT_SYSTEM);
    uint32_t status = static_cast<uint32_t>(q1->status);
    EXPECT_TRUE(status & LS_DISABLED);
    EXPECT_TRUE(status & LS_PIC_SAVED);
    EXPECT_TRUE(status & LS_REPOS_NAMELIST);
    // In 45e5x600e7 the x parts the monitor interval from the fail interval, and the number behind
    // each e goes to the second field: 45 and 5, then 600 and 7.
    EXPECT_EQ(q1->monitorInterval2, 5);
    EXPECT_EQ(q1->failInterval2, 7);
    EXPECT_EQ(q1->pictureLayout[2], 100);
    EXPECT_EQ(q1->pictureLayout[3], 200);
    EXPECT_EQ(q1->exportType, 0);
    EXPECT_EQ(q1->exportDay, 8);
    EXPECT_EQ(q1->exportGeneration, 3);
    EXPECT_EQ(q1->exportLastTime, 1700000000);
    EXPECT_STREQ(q1->repository, "REPOS.NL");
    EXPECT_EQ(q1->eventQueues, nullptr); // an event queue without events is not kept
    EXPECT_EQ(HttpDefaultLocation, q1);
    EXPECT_NE(boxes_.allTexts().find("a second location for 'QM1' with monitor queue "
                                     "'TARVO.MON' was passed over"),
              std::string::npos)
        << boxes_.allTexts();

    // A location given twice is a problem of the file: it is kept as read beside the new one
    // (the operator agreed), not as the backup.
    std::string first = Save();
    EXPECT_EQ(ReadTextFile(dir_ + "TARVO.CFD"), LocationsFixture);
    EXPECT_FALSE(FileExists(dir_ + "TARVO.BAK"));
    EXPECT_FALSE(FileExists(dir_ + "TARVO.CFN"));
    EXPECT_EQ(first.find("NOT.READ"), std::string::npos);
    // The first save dropped the repeated entry, so this load meets no problem in the file. The
    // next save must give the same text, and this time the file it replaces becomes the ordinary
    // backup.
    Load();
    std::string second = Save();
    EXPECT_EQ(first, second);
    EXPECT_EQ(ReadTextFile(dir_ + "TARVO.BAK"), first);
}

// In the file a tilde escapes the character after it: EVENTS~~ONE~"X stands for EVENTS~ONE"X.
// Writing must put both escapes back, or the name would end at its inner quote on the next load.
TEST_F(ConfigFile, AnEventQueueNameWithTildesOrQuotesReadsBackAsItWas) {
    Load("AP:\nQM:QM1 \"one\" 11 701\nrq=SYSTEM.DEFAULT.MODEL.QUEUE\n"
         "EVQ:\"EVENTS~~ONE~\"X\" auto\nEV: 2053 5\n");
    Location* l = Find("QM1");
    ASSERT_NE(Queue(l, "EVENTS~ONE\"X"), nullptr);
    std::string first = Save();
    EXPECT_NE(first.find("EVQ:\"EVENTS~~ONE~\"X\" auto"), std::string::npos) << first;
    Load();
    EXPECT_NE(Queue(Find("QM1"), "EVENTS~ONE\"X"), nullptr);
    EXPECT_EQ(Save(), first);
}

TEST_F(ConfigFile, NamesEndAtANulByteSoTwoSpellingsAreOneQueueOrKind) {
    // Two event queues and two dialog kinds whose quoted names differ only behind a NUL.
    std::string text = "AP:\nQM:QM1 \"one\" 11 701\nrq=SYSTEM.DEFAULT.MODEL.QUEUE\n";
    // The explicit length carries the text past its embedded NUL, where a plain literal would
    // stop. It must equal the byte count, 30 here and 23 for the queues, so a change to the text
    // needs a new number. The letter after \0 also matters, since an octal digit would become part
    // of the escape.
    text += std::string("DLG:\"Queue List\0a\"\nrefresh=30\n", 30);
    text += std::string("DLG:\"Queue List\0b\"\nrefresh=40\n", 30);
    text += std::string("EVQ:\"EVQ\0a\"\nEV: 2053 5\n", 23);
    text += std::string("EVQ:\"EVQ\0b\"\nEV: 2224 6\n", 23);
    Load(text);
    Location* l = Find("QM1");
    ASSERT_NE(l, nullptr);
    // A repeated queue name adds its events to the queue already there, hence both events below,
    // whereas a repeated dialog section is refused as a whole.
    EXPECT_EQ(CSTreeCount(l->eventQueues), 1u);
    ASSERT_NE(Queue(l, "EVQ"), nullptr);
    EXPECT_EQ(Events(Queue(l, "EVQ")), "2053@5 2224@6 ");
    EXPECT_EQ(CSTreeCount(l->dialogSettings), 1u) << "the second section of the kind is refused";
    std::string first = Save();
    Load();
    EXPECT_EQ(Save(), first);
}

TEST_F(ConfigFile, AChannelTextOfBlanksIsSavedAsNoValueAtOnce) {
    Load("AP:\nQM:QM1 \"one\" 11 701\nrq=SYSTEM.DEFAULT.MODEL.QUEUE client\nCLN:\n"
         " 3501=\"   \"\n 3506=\"host(1414)\"\n");
    // The blank channel name must already be gone from this first save. If it were written once
    // and dropped on the next load, two saves in a row would differ.
    std::string first = Save();
    EXPECT_EQ(first.find(" 3501="), std::string::npos) << first;
    EXPECT_NE(first.find(" 3506=\"host(1414)\""), std::string::npos);
    Load();
    EXPECT_EQ(Save(), first) << "the file settles with the first save";
}

TEST_F(ConfigFile, QueueManagerNamesThatAreNoWordAreWrittenQuoted) {
    // Hand-written names in quotes, with a trailing blank and with a blank inside.
    Load("AP:\nQM:\"QM1 \" \"one\" 11 701\nrq=SYSTEM.DEFAULT.MODEL.QUEUE\n"
         "QM:\"QM A\" \"two\" 3 710\nrq=SYSTEM.DEFAULT.MODEL.QUEUE\n");
    // The trailing blank is part of the key, so "QM1 " has to survive the save. Written without
    // quotes, it would be lost, and QM A would be split at its blank.
    ASSERT_NE(Find("QM1 "), nullptr);
    ASSERT_NE(Find("QM A"), nullptr);
    std::string first = Save();
    Load();
    ASSERT_NE(Find("QM1 "), nullptr) << first;
    ASSERT_NE(Find("QM A"), nullptr);
    EXPECT_STREQ(Find("QM A")->locationName, "two");
    EXPECT_EQ(Find("QM A")->platform, 3);
    EXPECT_EQ(Save(), first);
}

TEST_F(ConfigFile, EventsOfEqualPriorityKeepTheirOrderThroughEverySave) {
    Load("AP:\nQM:QM1 \"one\" 11 701\nrq=SYSTEM.DEFAULT.MODEL.QUEUE\n"
         "EVQ:\"SYSTEM.ADMIN.QMGR.EVENT\"\n"
         "EV: 2053 5\nEV: 2224 5\nEV: 100005 0\nEV: 2085 5\n");
    EventQueue* q = Queue(Find("QM1"), "SYSTEM.ADMIN.QMGR.EVENT");
    ASSERT_NE(q, nullptr);
    // Each definition read goes before those of its priority read already.
    const std::string order = "100005@0 2085@5 2224@5 2053@5 ";
    EXPECT_EQ(Events(q), order);
    std::string first = Save();
    // The order is checked in both rounds, because a group reversed twice would look right again
    // at the end.
    for (int round = 0; round < 2; round++) {
        Load();
        q = Queue(Find("QM1"), "SYSTEM.ADMIN.QMGR.EVENT");
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(Events(q), order) << "after save " << round + 1;
        EXPECT_EQ(Save(), first);
    }
}

TEST_F(ConfigFile, PasswordsAreSealedNeverWrittenInTheClear) {
    Load("AP:\nQM:QM3 \"client\" 3 710\nrq=R client\n");
    Location* l = Find("QM3");
    ASSERT_NE(l, nullptr);
    l->clientChannel = FakeChannelRecord();
    FakeSetText(l->clientChannel, ID_CHANNEL, "SVRCONN");
    FakeSetText(l->clientChannel, ID_PASSWORD, "Secr3t~\"pw");
    std::string text = Save();
    // The search uses just the first letters of the password. A tilde and a quote follow them, and
    // these would be escaped in the file, so a search for the whole text could miss a password
    // written openly.
    EXPECT_EQ(text.find("Secr3t"), std::string::npos) << text;
    EXPECT_NE(text.find(" 3518=[\""), std::string::npos) << text;
    Load();
    l = Find("QM3");
    ASSERT_NE(l->clientChannel, nullptr);
    EXPECT_EQ(FakeText(l->clientChannel, ID_PASSWORD), "Secr3t~\"pw");
    // An unsealed password carries the same state as an attribute read in plain form, such as the
    // channel type in the large fixture.
    EXPECT_EQ(FakeState(l->clientChannel, ID_PASSWORD), 0x7);
    EXPECT_EQ(FakeText(l->clientChannel, ID_CHANNEL), "SVRCONN");

    // A damaged seal loses the password only, with a message.
    size_t at = text.find(" 3518=[\"") + 9;
    text[at] = text[at] == 'A' ? 'B' : 'A';
    Load(text);
    l = Find("QM3");
    EXPECT_EQ(FakeText(l->clientChannel, ID_PASSWORD), "");
    EXPECT_EQ(FakeText(l->clientChannel, ID_CHANNEL), "SVRCONN");
    EXPECT_NE(boxes_.allTexts().find("password"), std::string::npos) << boxes_.allTexts();
}

TEST_F(ConfigFile, IntervalsAndExportMasks) {
    struct Row {
        const char* keys;
        // In order: monitor interval, its second value, fail interval, its second value. Rows
        // without an interval key show the defaults 60 and 1800, and interval=20 replaces the
        // first while the second stays 1800.
        int32_t a, b, c, d;
        // The expected values fit one rule: kinds inside expm take their bit from expo, and the
        // other kinds of 4095 stay on. So expo=8 without a mask changes nothing and gives 4095,
        // while expm=1 without expo clears bit 1 and gives 4094.
        uint32_t kinds;
    } rows[] = {
        {"interval=30x900", 30, 0, 900, 0, 4095}, {"interval=45e5x600e7", 45, 5, 600, 7, 4095},
        {"interval=20", 20, 0, 1800, 0, 4095},    {"expm=4095 expo=5", 60, 0, 1800, 0, 5},
        {"expo=8", 60, 0, 1800, 0, 4095},         {"expm=1", 60, 0, 1800, 0, 4094},
    };
    for (const Row& r : rows) {
        Load(std::string("AP:\nQM:QMI \"x\" 0 0\nrq=R ") + r.keys + "\n");
        Location* l = Find("QMI");
        ASSERT_NE(l, nullptr) << r.keys;
        EXPECT_EQ(l->monitorInterval, r.a) << r.keys;
        EXPECT_EQ(l->monitorInterval2, r.b) << r.keys;
        EXPECT_EQ(l->failInterval, r.c) << r.keys;
        EXPECT_EQ(l->failInterval2, r.d) << r.keys;
        EXPECT_EQ(l->exportKinds, r.kinds) << r.keys;
    }
    Load("AP:\nQM:QMI \"x\" 0 0\nrq=R\n");
    std::string text = Save();
    // Default intervals are left out of the saved file, but the export mask is written in full
    // even when each kind is on.
    EXPECT_EQ(text.find("interval="), std::string::npos);
    EXPECT_NE(text.find("expm=4095 expo=4095\n"), std::string::npos);
    EXPECT_TRUE(Find("QMI")->options & LO_ALL_IDENTITIES);
}

TEST_F(ConfigFile, KindThatNeverRefreshesLosesItsRefreshSettings) {
    Load("AP:\nQM:QMR \"x\" 0 0\nrq=R\nDLG:\"Client Channel Definition\"\n"
         "initrefresh fields refresh=30\n");
    DialogSettings* s = Settings(Find("QMR")->dialogSettings, "Client Channel Definition");
    ASSERT_NE(s, nullptr);
    // Of the three settings given for this kind, just the word fields takes effect: initrefresh
    // leaves no flag and refresh=30 leaves the interval at 0.
    EXPECT_EQ(s->displayFlags, DLGS_FIELDS);
    EXPECT_EQ(s->refreshInterval, 0);
}

TEST_F(ConfigFile, SavedColumnsTakeTheDefaultSortMarksWhenTheyHaveNone) {
    Load("AP:\nQM:QMC \"x\" 0 0\nrq=R\nDLG:\"Queue List\"\nLST: 2 20 1 3 1\n");
    DialogSettings* s = Settings(Find("QMC")->dialogSettings, "Queue List");
    ASSERT_NE(s, nullptr);
    // The LST line holds a count of 2 and then pairs of parameter and word: 20 with 1, and 3 with
    // 1. Neither has a sort mark, so column 20 gains 4 and becomes 5. In the large fixture column
    // 20 brings its own 4, and column 3 stays at 1.
    EXPECT_EQ(Columns(s->columns), "20/5 3/1 2016/16 ");
}

TEST_F(ConfigFile, OneHttpDefaultLocation) {
    Load("AP:\nQM:HA \"a\" 0 0\nrq=R httpd\nQM:HB \"b\" 0 0\nrq=R httpd\n");
    EXPECT_EQ(HttpDefaultLocation, Find("HB")); // the last in key order
    // Choosing a location moves the option: HA gains it and HB loses it, so the flags in the
    // locations and the global pointer agree.
    SetHttpDefaultLocation(Find("HA"));
    EXPECT_TRUE(Find("HA")->options & LO_HTTP_DEFAULT);
    EXPECT_FALSE(Find("HB")->options & LO_HTTP_DEFAULT);
    EXPECT_EQ(HttpDefaultLocation, Find("HA"));
    // HB lost the option above, so after this line neither location has it, and the call with null
    // must end without a default.
    Find("HA")->options &= ~LO_HTTP_DEFAULT;
    SetHttpDefaultLocation(nullptr);
    EXPECT_EQ(HttpDefaultLocation, nullptr);
}

TEST_F(ConfigFile, TemporaryLocationsAreNotWritten) {
    // OTHER comes from the file like KEEP but has the monitor queue ZJX.MON, and the save must
    // leave it out just as it does CMDLINE, which is added with LO_TEMPORARY.
    Load("AP:\nQM:KEEP \"x\" 0 0\nrq=R\nQM:OTHER \"z\" 0 0\njx=ZJX.MON rq=R\n");
    Location tmpl;
    // Zeroing the template leaves the texts and numbers not set below empty, instead of whatever
    // the stack held.
    memset(&tmpl, 0, sizeof(tmpl));
    strcpy(tmpl.qmName, "CMDLINE");
    tmpl.options = LO_TEMPORARY;
    ASSERT_NE(AddLocation(&tmpl), nullptr);
    std::string text = Save();
    EXPECT_NE(text.find("QM:KEEP"), std::string::npos);
    EXPECT_EQ(text.find("QM:OTHER"), std::string::npos);
    EXPECT_EQ(text.find("QM:CMDLINE"), std::string::npos);
}

TEST_F(ConfigFile, ReadOnlySwitchNeverWrites) {
    WriteTextFile(ConfigPath, "AP:\nQM:RO \"x\" 0 0\nrq=R\n");
    Load();
    // The switch is turned on after loading, and a real change plus the changed bit follow, so
    // nothing but the switch can hold back the write. The call still reports success with 0.
    SwitchReadOnly = 1;
    Find("RO")->retryInterval = 99;
    ProgramState = static_cast<uint16_t>(ProgramState | PROGRAM_CONFIG_CHANGED);
    EXPECT_EQ(WriteConfigFile(), 0);
    EXPECT_EQ(ReadTextFile(ConfigPath), "AP:\nQM:RO \"x\" 0 0\nrq=R\n");
    EXPECT_FALSE(FileExists(dir_ + "TARVO.CFN"));
}

TEST_F(ConfigFile, MissingFile) {
    // With argument 1 an absent file is reported as 1 and the state stays unchanged. With 0 it
    // counts as an empty start: the result is 0 and the changed bit is set, without the bit for an
    // existing file.
    EXPECT_EQ(ReadConfigFile(1), 1);
    EXPECT_EQ(ProgramState & PROGRAM_CONFIG_CHANGED, 0);
    EXPECT_EQ(ReadConfigFile(0), 0);
    EXPECT_EQ(ProgramState & (PROGRAM_CONFIG_CHANGED | PROGRAM_CONFIG_EXISTS),
              PROGRAM_CONFIG_CHANGED);
    // Two saves in one run without a file at start: both succeed, the second keeps a backup.
    ReadProfile(0);
    std::string first = Save();
    // There was no earlier file to keep at the first save. The second one finds the file just
    // written and turns it into the backup.
    EXPECT_FALSE(FileExists(dir_ + "TARVO.BAK"));
    std::string second = Save();
    EXPECT_EQ(ReadTextFile(dir_ + "TARVO.BAK"), first);
    EXPECT_EQ(second, first);
}

} // namespace
