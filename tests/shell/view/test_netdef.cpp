// The network definition file: the object caches of the locations written to TARVO.DFN and read
// back into fresh caches, the previous file kept as TARVO.DFB, and a write that fails leaving
// the previous file as it was with the failure on the status line.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cfgfile.h"
#include "cmdline.h"
#include "cs.h"
#include "cssettings.h"
#include "locinfo.h"
#include "netcache.h"
#include "netdef.h"
#include "prf.h"
#include "shell.h"
#include "shelltest.h"
#include "test_helpers.h"

namespace {

template <typename T> T Zeroed() {
    T t;
    memset(&t, 0, sizeof(t));
    return t;
}

void Name(char* target, uint8_t* length, const char* text) {
    strcpy(target, text);
    *length = static_cast<uint8_t>(strlen(text));
}

// QM1 with one object of every kind; QM2 with only a namelist and a topic.
void FillCaches() {
    ShellResetLocations({"QM1", "QM2"});
    Location* l = ShellLocation("QM1");
    l->infoTime = 1700000000;
    strcpy(l->dlqName, "DEAD.LETTERS");
    auto local = Zeroed<NetQueue>();
    Name(local.name, &local.nameLength, "APP.IN");
    local.queueType = NETQT_LOCAL;
    Name(local.desc, &local.descLength, "Orders \"in\"");
    Name(local.part.local.initQ, &local.part.local.initQLength, "INIT.Q");
    local.part.local.maxDepth = 5000;
    local.part.local.maxMsgLength = 100;
    local.part.local.usage = 1;
    local.cluster = CSStrIntern(5, "CLUSA");
    NetQueueUpdate(&local, l);
    auto plain = Zeroed<NetQueue>();
    Name(plain.name, &plain.nameLength, "PLAIN");
    plain.queueType = NETQT_LOCAL;
    plain.part.local.maxMsgLength = 4194304;
    NetQueueUpdate(&plain, l);
    auto remote = Zeroed<NetQueue>();
    Name(remote.name, &remote.nameLength, "TO.QM2");
    remote.queueType = NETQT_REMOTE;
    Name(remote.part.remote.remoteQm, &remote.part.remote.remoteQmLength, "QM2");
    Name(remote.part.remote.remoteQ, &remote.part.remote.remoteQLength, "APP.IN");
    NetQueueUpdate(&remote, l);
    auto alias = Zeroed<NetQueue>();
    Name(alias.name, &alias.nameLength, "ALIAS.IN");
    alias.queueType = NETQT_ALIAS;
    Name(alias.part.alias.baseQ, &alias.part.alias.baseQLength, "APP.IN");
    NetQueueUpdate(&alias, l);
    auto channel = Zeroed<NetChannel>();
    Name(channel.name, &channel.nameLength, "QM1.TO.QM2");
    channel.data.channelType = 1;
    Name(channel.data.xmitQ, &channel.data.xmitQLength, "QM2");
    channel.data.maxMsgLength = 4194304;
    channel.data.batchSize = 50;
    channel.data.heartbeat = -1;
    channel.data.npmSpeed = -1;
    NetChannelUpdate(&channel, l);
    auto process = Zeroed<NetProcess>();
    Name(process.name, &process.nameLength, "START.APP");
    strcpy(process.applId, "C:\\apps\\start.exe");
    process.applIdLength = static_cast<uint16_t>(strlen(process.applId));
    NetProcessUpdate(&process, l);
    static NetNamelist names;
    memset(&names, 0, sizeof(names));
    Name(names.name, &names.nameLength, "CLUSTERS");
    for (const char* n : {"CLUSA", "CLUSB", "CLUSC"})
        names.names[names.nameCount++] = CSStrIntern(static_cast<int>(strlen(n)), n);
    NetNamelistUpdate(&names, l);
    auto topic = Zeroed<NetTopic>();
    Name(topic.name, &topic.nameLength, "PRICES");
    topic.topicString = CSStrIntern(11, "price/fruit");
    topic.topicStringLength = 11;
    NetTopicUpdate(&topic, l);
    memset(&names, 0, sizeof(names));
    Name(names.name, &names.nameLength, "ONLY.NAMES");
    NetNamelistUpdate(&names, ShellLocation("QM2"));
}

class NetworkDefinitions : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = ShellTempDir("netdef");
        for (const char* f : {NETDEF_FILE, NETDEF_BACKUP})
            DeleteFileA((dir_ + f).c_str());
        RemoveDirectoryA((dir_ + NETDEF_TEMPORARY).c_str());
        strcpy(savedDir_, CSConfigDir);
        CSSetConfigDir(dir_.c_str());
        savedSettings_ = AppOptions.settings;
        AppOptions.settings |= SET_SAVE_OBJECTS;
    }
    void TearDown() override {
        ConfigNotReadWhole = false;
        RemoveDirectoryA((dir_ + NETDEF_TEMPORARY).c_str());
        strcpy(CSConfigDir, savedDir_);
        AppOptions.settings = savedSettings_;
        SwitchReadOnly = 0;
        ShellResetLocations({});
    }
    std::string File(const char* name) { return ShellReadFile(dir_ + name); }
    std::string dir_;
    char savedDir_[MAX_PATH] = "";
    uint32_t savedSettings_ = 0;
};

TEST_F(NetworkDefinitions, TheCachesReadBackAsTheyWereWritten) {
    FillCaches();
    ASSERT_EQ(WriteNetworkDefinitions(), 0);
    std::string first = File(NETDEF_FILE);
    // A location whose caches hold only namelists and topics is not written.
    EXPECT_EQ(first.find("QMG:QM2"), std::string::npos) << first;
    EXPECT_NE(first.find("QMG:QM1 TARVO"), std::string::npos) << first;

    ShellResetLocations({"QM1", "QM2"});
    ASSERT_EQ(ReadNetworkDefinitions(), 0);
    Location* l = ShellLocation("QM1");
    EXPECT_EQ(l->infoTime, 1700000000);
    EXPECT_STREQ(l->dlqName, "DEAD.LETTERS");
    uint32_t complete = (INFO_REQ_QMGR | INFO_REQ_QUEUES | INFO_REQ_CHANNELS | INFO_REQ_CLUSQMGRS |
                         INFO_REQ_PROCESSES | INFO_REQ_NAMELISTS | INFO_REQ_TOPICS)
                        << INFO_COMPLETE_SHIFT;
    EXPECT_EQ(l->infoState & complete, complete);
    NetQueue* in = NetQueueFind(l, "APP.IN");
    ASSERT_NE(in, nullptr);
    EXPECT_STREQ(in->desc, "Orders \"in\"");
    EXPECT_EQ(in->part.local.maxDepth, 5000);
    EXPECT_EQ(in->part.local.maxMsgLength, 100);
    EXPECT_EQ(in->part.local.usage, 1);
    EXPECT_STREQ(in->cluster, "CLUSA");
    // A local queue written without its maximum message length gets the default.
    ASSERT_NE(NetQueueFind(l, "PLAIN"), nullptr);
    EXPECT_EQ(NetQueueFind(l, "PLAIN")->part.local.maxMsgLength, 4194304);
    // A remote queue without a transmission queue leaves it empty.
    NetQueue* remote = NetQueueFind(l, "TO.QM2");
    ASSERT_NE(remote, nullptr);
    EXPECT_STREQ(remote->part.remote.remoteQm, "QM2");
    EXPECT_EQ(remote->part.remote.xmitQLength, 0);
    ASSERT_NE(NetChannelFind(l, "QM1.TO.QM2", 0), nullptr);
    EXPECT_EQ(NetChannelFind(l, "QM1.TO.QM2", 0)->data.batchSize, 50);
    EXPECT_EQ(NetChannelFind(l, "QM1.TO.QM2", 0)->data.heartbeat, -1);
    ASSERT_NE(NetProcessFind(l, "START.APP"), nullptr);
    EXPECT_STREQ(NetProcessFind(l, "START.APP")->applId, "C:\\apps\\start.exe");
    NetNamelist* names = NetNamelistFind(l, "CLUSTERS");
    ASSERT_NE(names, nullptr);
    ASSERT_EQ(names->nameCount, 3);
    EXPECT_STREQ(names->names[2], "CLUSC");
    ASSERT_NE(NetTopicFind(l, "PRICES"), nullptr);
    EXPECT_STREQ(NetTopicFind(l, "PRICES")->topicString, "price/fruit");
    EXPECT_EQ(NetNamelistFind(ShellLocation("QM2"), "ONLY.NAMES"), nullptr);

    // Written again, the file is the same, and the backup is the file as it was before.
    ASSERT_EQ(WriteNetworkDefinitions(), 0);
    EXPECT_EQ(File(NETDEF_FILE), first);
    EXPECT_EQ(File(NETDEF_BACKUP), first);
}

TEST_F(NetworkDefinitions, SectionsOfNoLocationAndStrayKeysArePassedOver) {
    ShellResetLocations({"QM1"});
    ShellWriteFile(dir_ + NETDEF_FILE,
                   "QL:BEFORE.ANY\nQMG:GONE TARVO\nQL:OF.GONE\n  desc=\"x\"\n"
                   "QMG:QM1 TARVO\n  colour=1\nQL:KEPT odd \"word\" maxd=7\nXX:WHAT\n"
                   "QMG:" +
                       std::string(60, 'Q') + " TARVO\nQL:TOO.LONG.KEY\n");
    ReadNetworkDefinitions();
    Location* l = ShellLocation("QM1");
    EXPECT_EQ(NetQueueFind(l, "BEFORE.ANY"), nullptr);
    EXPECT_EQ(NetQueueFind(l, "OF.GONE"), nullptr);
    EXPECT_EQ(NetQueueFind(l, "TOO.LONG.KEY"), nullptr);
    ASSERT_NE(NetQueueFind(l, "KEPT"), nullptr);
    EXPECT_EQ(NetQueueFind(l, "KEPT")->part.local.maxDepth, 7);
}

TEST_F(NetworkDefinitions, NothingIsTouchedWhenSavingIsOffOrTheProgramIsReadOnly) {
    FillCaches();
    ShellWriteFile(dir_ + NETDEF_FILE, "before");
    const struct {
        const char* what;
        bool saving;
        int readOnly;
    } cases[] = {{"saving off", false, 0}, {"read-only", true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AppOptions.settings = c.saving ? (AppOptions.settings | SET_SAVE_OBJECTS)
                                       : (AppOptions.settings & ~SET_SAVE_OBJECTS);
        SwitchReadOnly = c.readOnly;
        EXPECT_EQ(WriteNetworkDefinitions(), 0);
        EXPECT_EQ(File(NETDEF_FILE), "before");
        EXPECT_FALSE(ShellFileExists(dir_ + NETDEF_BACKUP));
    }
}

// A file that was not read whole (a quote lost its end and swallowed the sections after it) is
// replaced only with the operator's consent; it is then kept as read, and the backup stays.
TEST_F(NetworkDefinitions, AFileNotReadWholeIsReplacedOnlyWithConsentAndThenKept) {
    const std::string damaged = "QMG:QM1 TARVO\nQL:A.Q\n  desc=\"lost its quote\nQL:B.Q\n"
                                "  desc=\"b\"\nQL:C.Q\n";
    const std::string dfd = "TARVO.DFD";
    for (int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDYES ? "consent" : "no consent");
        FillCaches();
        ShellWriteFile(dir_ + NETDEF_FILE, damaged);
        ShellWriteFile(dir_ + NETDEF_BACKUP, "a good backup\n");
        DeleteFileA((dir_ + dfd).c_str());
        ASSERT_EQ(ReadNetworkDefinitions(), 0);
        EXPECT_NE(NetQueueFind(ShellLocation("QM1"), "A.Q"), nullptr) << "read up to the damage";
        ShellBoxCloser question("Confirmation", answer);
        EXPECT_EQ(WriteNetworkDefinitions(), 0);
        EXPECT_EQ(question.Count(), 1);
        EXPECT_EQ(question.Text(),
                  "The configuration file '" + dir_ + NETDEF_FILE +
                      "' could not be read whole. Save the settings as they are now and keep the "
                      "file as read in '" +
                      dir_ + dfd + "'?");
        EXPECT_EQ(File(NETDEF_BACKUP), "a good backup\n");
        if (answer == IDNO) {
            EXPECT_EQ(File(NETDEF_FILE), damaged);
            EXPECT_FALSE(ShellFileExists(dir_ + dfd));
            continue;
        }
        EXPECT_EQ(File(dfd.c_str()), damaged);
        std::string written = File(NETDEF_FILE);
        EXPECT_NE(written.find("QMG:QM1 TARVO"), std::string::npos) << written;
        // Written whole now: the next save asks nothing and keeps it as the backup.
        EXPECT_EQ(WriteNetworkDefinitions(), 0);
        EXPECT_EQ(question.Count(), 1);
        EXPECT_EQ(File(NETDEF_BACKUP), written);
    }
}

// A write that cannot be made (here a directory stands where the new file goes) leaves the
// previous file and its backup as they were, and says so on the status line.
TEST_F(NetworkDefinitions, AFailedWriteLeavesThePreviousFileAndSaysSo) {
    FillCaches();
    ShellWriteFile(dir_ + NETDEF_FILE, "QMG:QM1 TARVO\nQL:OLD\n");
    ASSERT_TRUE(CreateDirectoryA((dir_ + NETDEF_TEMPORARY).c_str(), nullptr));
    HWND savedStatus = StatusLine;
    StatusLine = CreateWindowA("EDIT", "", 0, 0, 0, 100, 20, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(WriteNetworkDefinitions(), 1);
    char text[400] = "";
    GetWindowTextA(StatusLine, text, sizeof(text));
    DestroyWindow(StatusLine);
    StatusLine = savedStatus;
    EXPECT_EQ(std::string(text).rfind("Object definitions not saved: can not write '", 0), 0u)
        << text;
    EXPECT_NE(std::string(text).find(NETDEF_TEMPORARY), std::string::npos) << text;
    EXPECT_EQ(File(NETDEF_FILE), "QMG:QM1 TARVO\nQL:OLD\n");
    EXPECT_FALSE(ShellFileExists(dir_ + NETDEF_BACKUP));
}

// At every moment of a save (a save stopped there leaves the files so) TARVO.DFN names a whole
// file, the old one or the new, and TARVO.DFB a whole one too.
TEST_F(NetworkDefinitions, AtEveryMomentOfASaveEachNameHoldsAWholeFile) {
    FillCaches();
    const std::string old = "QMG:QM1 TARVO\nQL:OLD \n", older = "QMG:QM1 TARVO\nQL:OLDER \n";
    ShellWriteFile(dir_ + NETDEF_FILE, old);
    ShellWriteFile(dir_ + NETDEF_BACKUP, older);
    std::vector<FileStepWatch::Moment> moments;
    {
        FileStepWatch watch({dir_ + NETDEF_FILE, dir_ + NETDEF_BACKUP});
        EXPECT_EQ(WriteNetworkDefinitions(), 0);
        moments = watch.moments();
    }
    const std::string written = File(NETDEF_FILE);
    ASSERT_NE(written.find("QL:APP.IN"), std::string::npos) << written;
    EXPECT_EQ(File(NETDEF_BACKUP), old);
    ASSERT_GT(moments.size(), 1u);
    for (const FileStepWatch::Moment& m : moments) {
        SCOPED_TRACE(m.step);
        EXPECT_TRUE(m.held[0] == old || m.held[0] == written) << m.held[0];
        EXPECT_TRUE(m.held[1] == older || m.held[1] == old) << m.held[1];
    }
}

// Object names are written so that they read back as themselves: as a word when they are one,
// quoted otherwise. A name holding a line end is refused (its object is not written), so that
// no line of it can come back as a section of its own.
TEST_F(NetworkDefinitions, ObjectNamesReadBackAsThemselvesOrAreRefused) {
    const struct {
        const char* name;
        bool kept;
    } names[] = {
        {"PLAIN.NAME", true},    {"WITH BLANK", true},
        {"ENDS.IN:", true},      {"A=B", true},
        {"QUO\"TE", true},       {"TIL~DE", true},
        {"SEMI;COLON #2", true}, {"(PAREN),[x]", true},
        {" LEADING", true},      {"LINE\nQMG:QM2 TARVO", false},
        {"CR\rQL:X", false},
    };
    ShellResetLocations({"QM1", "QM2"});
    for (const auto& n : names) {
        auto q = Zeroed<NetQueue>();
        Name(q.name, &q.nameLength, n.name);
        q.queueType = NETQT_LOCAL;
        q.part.local.maxMsgLength = 4194304;
        NetQueueUpdate(&q, ShellLocation("QM1"));
        auto c = Zeroed<NetChannel>();
        snprintf(c.name, sizeof(c.name), "%.20s", n.name);
        c.nameLength = static_cast<uint8_t>(strlen(c.name));
        c.data.channelType = 1;
        NetChannelUpdate(&c, ShellLocation("QM1"));
    }
    ASSERT_EQ(WriteNetworkDefinitions(), 0);
    const std::string written = File(NETDEF_FILE);
    ShellResetLocations({"QM1", "QM2"});
    ASSERT_EQ(ReadNetworkDefinitions(), 0);
    Location* qm1 = ShellLocation("QM1");
    Location* qm2 = ShellLocation("QM2");
    for (const auto& n : names) {
        SCOPED_TRACE(n.name);
        EXPECT_EQ(NetQueueFind(qm1, n.name) != nullptr, n.kept) << written;
        char channel[21];
        snprintf(channel, sizeof(channel), "%.20s", n.name);
        EXPECT_EQ(NetChannelFind(qm1, channel, 0) != nullptr, n.kept) << written;
    }
    EXPECT_EQ(qm2->queueCache, nullptr) << written;
    EXPECT_EQ(qm2->channelCache, nullptr) << written;
    EXPECT_EQ(CSTreeCount(qm1->queueCache), 9u) << written;
    // Read whole: the next save asks nothing.
    ShellBoxCloser question("Confirmation", IDNO);
    EXPECT_EQ(WriteNetworkDefinitions(), 0);
    EXPECT_EQ(question.Count(), 0);
    EXPECT_EQ(File(NETDEF_FILE), written);
}

// After a configuration that was not read whole, the sections of the locations this run does
// not hold are written back as they were read; those of the locations it holds are written
// from their caches, and a location the operator removed loses its section. After a
// configuration read whole, a section of no location is passed over as before.
TEST_F(NetworkDefinitions, SectionsOfLocationsNotReadAreKeptAfterAConfigurationNotReadWhole) {
    const std::string held = "QMG:QM1 TARVO\n  ot  =1700000000\nQL:HELD.Q \n  maxd=5\n";
    const std::string other = "QMG:QM2 TARVO\n  dlq =\"DEAD.Q\"\nQL:ON.QM2 \n  desc=\"of QM2\"\n"
                              "CSN:QM2.TO.QM1 \n  tq  =\"QM1\"\n";
    const std::string third = "QMG:QM3 \"\"\nQR:TO.ELSEWHERE \n  rqm =\"QM9\"\nNL:NAMES \n"
                              "  names = \"A\",\n          \"B\"\n";
    const std::string removed = "QMG:QM4 TARVO\nQL:OF.QM4 \n";
    for (bool whole : {false, true}) {
        SCOPED_TRACE(whole ? "read whole" : "not read whole");
        ShellResetLocations({"QM1", "QM4"});
        ShellWriteFile(dir_ + NETDEF_FILE, held + other + third + removed);
        ConfigNotReadWhole = !whole;
        ASSERT_EQ(ReadNetworkDefinitions(), 0);
        ASSERT_NE(NetQueueFind(ShellLocation("QM1"), "HELD.Q"), nullptr);
        DeleteLocation(ShellLocation("QM4"), nullptr);
        ASSERT_EQ(WriteNetworkDefinitions(), 0);
        const std::string written = File(NETDEF_FILE);
        EXPECT_EQ(written.find("QMG:QM4"), std::string::npos) << written;
        EXPECT_NE(written.find("QMG:QM1 TARVO\n"), std::string::npos) << written;
        EXPECT_NE(written.find("QL:HELD.Q \n  maxd=5\n"), std::string::npos) << written;
        for (const std::string& kept : {other, third})
            EXPECT_EQ(written.find(kept) != std::string::npos, !whole) << written;
        // Read back, the kept sections belong to their locations again.
        ShellResetLocations({"QM1", "QM2"});
        ConfigNotReadWhole = false;
        ASSERT_EQ(ReadNetworkDefinitions(), 0);
        EXPECT_EQ(NetQueueFind(ShellLocation("QM2"), "ON.QM2") != nullptr, !whole);
    }
}

// Without TARVO.DFN, the files a save cut short leaves are read instead: the new file when it
// reads whole, else the backup.
TEST_F(NetworkDefinitions, WithoutTheFileTheNewOrTheBackupIsRead) {
    const struct {
        const char* name;
        const char* fresh; // the new file, or null
        const char* backup;
        const char* found;
        const char* notFound;
    } rows[] = {
        {"the backup alone", nullptr, "QMG:QM1 TARVO\nQL:FROM.BACKUP \n", "FROM.BACKUP", ""},
        {"the new file and the backup", "QMG:QM1 TARVO\nQL:FROM.NEW \n",
         "QMG:QM1 TARVO\nQL:FROM.BACKUP \n", "FROM.NEW", "FROM.BACKUP"},
        {"a cut new file and the backup", "QMG:QM1 TARVO\nQL:FROM.NEW \n  desc=\"cut",
         "QMG:QM1 TARVO\nQL:FROM.BACKUP \n", "FROM.BACKUP", "FROM.NEW"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        ShellResetLocations({"QM1"});
        DeleteFileA((dir_ + NETDEF_FILE).c_str());
        DeleteFileA((dir_ + NETDEF_TEMPORARY).c_str());
        if (r.fresh) ShellWriteFile(dir_ + NETDEF_TEMPORARY, r.fresh);
        ShellWriteFile(dir_ + NETDEF_BACKUP, r.backup);
        ASSERT_EQ(ReadNetworkDefinitions(), 0);
        Location* l = ShellLocation("QM1");
        EXPECT_NE(NetQueueFind(l, r.found), nullptr);
        if (r.notFound[0]) {
            EXPECT_EQ(NetQueueFind(l, r.notFound), nullptr);
        }
        EXPECT_EQ(File(NETDEF_BACKUP), r.backup);
    }
    DeleteFileA((dir_ + NETDEF_TEMPORARY).c_str());
}

} // namespace
