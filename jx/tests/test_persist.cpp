// Persistence with a real jxqmd: kill -9 during a stream of commits, torn and damaged journal
// records, and what else survives a restart.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <set>
#include <fstream>
#include <thread>

#include "jxlapi.h"
#include "jxlcheck.h"
#include "jxsstore.h"
#include "jxtabcmd.h"
#include "jxtadmin.h"
#include "jxtcred.h"
#include "jxtproc.h"
#include "jxwire.h"

namespace {

// Runs a real queue manager process on a scratch directory, lets clients change its state, ends it
// by a kill or a clean stop, starts it again on the same directory and compares what clients or
// the administration commands then read back. The helpers wrap single client calls with the name
// QMP and a default descriptor, so a test body shows the order of events. A connection or object
// handle belongs to one run of the process, so tests connect and open again after each restart.
// Some tests rewrite the stored files between two runs, which they do only while the process is
// down.
class Persist : public ::testing::Test {
  protected:
    // The client calls below are given a queue manager name and no directory, so the directory
    // goes through the environment. The final 1 replaces a value left by an earlier test.
    void SetUp() override { setenv("JX_DATA_DIR", dir_.path.c_str(), 1); }

    // A reason other than the expected one is recorded without ending the test, and the handle is
    // returned even then. The name is a fixed field of 48 bytes, and the initialiser fills what
    // follows "QMP" with zeros.
    JXHCONN Connect(JXLONG expect = 0) {
        JXHCONN h = JXHC_UNUSABLE_HCONN;
        JXLONG cc, rc;
        char name[48] = "QMP";
        JXLConn(JXL_SERVER, name, &h, &cc, &rc);
        EXPECT_EQ(rc, expect);
        return h;
    }

    // The handle comes by value, so the caller's variable keeps its old number and must not be
    // used again. The outcome is ignored.
    void Disconnect(JXHCONN h) {
        JXLONG cc, rc;
        JXLDisc(JXL_SERVER, &h, &cc, &rc);
    }

    // The object descriptor is input and output: for a model queue, the name of the dynamic queue
    // made from the pattern in dyn is read from ObjectName after the open. A test that expects an
    // open to fail has to call JXLOpen itself, as this helper expects reason 0.
    JXHOBJ Open(JXHCONN h, const std::string& queue, JXLONG options, const char* dyn = nullptr,
                std::string* resolved = nullptr) {
        JXOD od = JXOD_DEFAULT;
        JXWPad(od.ObjectName, 48, queue);
        if (dyn) JXWPad(od.DynamicQName, 48, dyn);
        JXHOBJ o = JXHO_UNUSABLE_HOBJ;
        JXLONG cc, rc;
        JXLOpen(JXL_SERVER, h, &od, options, &o, &cc, &rc);
        EXPECT_EQ(rc, 0) << queue;
        if (resolved) *resolved = JXWText(od.ObjectName, 48);
        return o;
    }

    // Returns the reason instead of checking it, because callers differ: the commit storm ends
    // quietly when the process dies under it, and another test expects the put to be refused.
    JXLONG Put(JXHCONN h, JXHOBJ o, const std::string& text, bool persistent, JXLONG options) {
        JXMD md = JXMD_DEFAULT;
        md.Persistence = persistent ? JXPER_PERSISTENT : JXPER_NOT_PERSISTENT;
        JXPMO pmo = JXPMO_DEFAULT;
        pmo.Options = options;
        JXLONG cc, rc;
        JXLPut(JXL_SERVER, h, o, &md, &pmo, JXLONG(text.size()), text.data(), &cc, &rc);
        return rc;
    }

    // Gets are destructive and outside a unit of work, so a second Drain does not see these
    // messages again. If backouts is given, it receives one count per message, in the same order
    // as the texts.
    std::vector<std::string> Drain(JXHCONN h, JXHOBJ o, std::vector<JXLONG>* backouts = nullptr) {
        std::vector<std::string> out;
        for (;;) {
            // Fresh structures in every round, so that nothing one get returned, such as a message
            // identifier, becomes a selection for the next.
            JXMD md = JXMD_DEFAULT_V2;
            JXGMO gmo = JXGMO_DEFAULT;
            gmo.Options = JXGMO_NO_SYNCPOINT;
            char buffer[256];
            JXLONG length = 0, cc, rc;
            JXLGet(JXL_SERVER, h, o, &md, &gmo, sizeof buffer, buffer, &length, &cc, &rc);
            // Any failure ends the loop, not just an empty queue; a lost connection therefore
            // shows as a list that is too short.
            if (cc == JXCC_FAILED) break;
            out.emplace_back(buffer, size_t(length));
            if (backouts) backouts->push_back(md.BackoutCount);
        }
        return out;
    }

    std::string Journal() const { return dir_.path + "/QMP/messages.jnl"; }

    JxtDir dir_;
    JxtQmgr qm_;
};

TEST_F(Persist, KillDuringACommitStormKeepsCommittedPersistentMessagesInOrder) {
    ASSERT_TRUE(qm_.Start("QMP", dir_.path, {"--fsync", "never"})) << qm_.Error();
    std::atomic<int> committed{0};
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        JXHCONN h = Connect();
        JXHOBJ o = Open(h, "TARVO", JXOO_OUTPUT);
        for (int batch = 0; !stop; ++batch) {
            // A batch is five numbered messages and one non-persistent one under a single commit.
            // Batch 2 carries p10 to p14, so the numbers run on without gaps across batches.
            for (int i = 0; i < 5; ++i)
                if (Put(h, o, "p" + std::to_string(batch * 5 + i), true, JXPMO_SYNCPOINT)) return;
            if (Put(h, o, "volatile", false, JXPMO_SYNCPOINT)) return;
            JXLONG cc, rc;
            JXLCmit(JXL_SERVER, h, &cc, &rc);
            if (rc) return;
            // Set only after the commit has answered without an error, so the number never exceeds
            // what the queue manager has confirmed.
            committed = (batch + 1) * 5;
        }
    });
    while (committed < 2000)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The kill comes before stop is set, so the writer is still putting and committing when the
    // process dies. Its next call then fails and ends the thread.
    qm_.Kill();
    stop = true;
    writer.join();
    // Read after the join, when the writer can no longer raise it.
    int sure = committed;

    ASSERT_TRUE(qm_.Start("QMP", dir_.path, {"--fsync", "never"})) << qm_.Error();
    JXHCONN h = Connect();
    std::vector<std::string> got = Drain(h, Open(h, "TARVO", JXOO_INPUT_SHARED));
    // Every batch the writer saw committed is there, in order; at most one more batch (whose
    // commit the kill overtook) follows; nothing non-persistent or uncommitted.
    ASSERT_GE(int(got.size()), sure);
    // If 2000 were confirmed, 2000 or 2005 may be found: the last commit can have reached the
    // journal while its answer was lost. The sixth message of that batch does not count, being
    // non-persistent.
    EXPECT_LE(int(got.size()), sure + 5);
    // A remainder would mean that part of a unit of work had been restored.
    EXPECT_EQ(got.size() % 5, 0u);
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], "p" + std::to_string(i));
    Disconnect(h);
}

TEST_F(Persist, TornLastRecordIsDroppedAndDamagedMiddleRecordRefusesToStart) {
    ASSERT_TRUE(qm_.Start("QMP", dir_.path)) << qm_.Error();
    JXHCONN h = Connect();
    JXHOBJ o = Open(h, "TARVO", JXOO_OUTPUT);
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(Put(h, o, "m" + std::to_string(i), true, JXPMO_NO_SYNCPOINT), 0);
    Disconnect(h);
    qm_.Kill();

    // A write cut short by the crash: the last record loses its tail.
    std::string journal;
    {
        std::ifstream in(Journal(), std::ios::binary);
        journal.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Also keeps the unsigned subtraction of 7 below from wrapping around on an empty file.
    ASSERT_GT(journal.size(), 100u);
    // The four messages differ in one digit only, so a quarter of the file serves as the length of
    // one record.
    size_t recordSize = journal.size() / 4;
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the queue manager starts on it.
    std::ofstream(Journal(), std::ios::binary | std::ios::trunc)
        .write(journal.data(), std::streamsize(journal.size() - 7));
    ASSERT_TRUE(qm_.Start("QMP", dir_.path)) << qm_.Error();
    h = Connect();
    // Draining removes the three messages, but that does not affect the next step, which builds
    // its file from the copy of the journal in memory.
    EXPECT_EQ(Drain(h, Open(h, "TARVO", JXOO_BROWSE | JXOO_INPUT_SHARED)),
              (std::vector<std::string>{"m0", "m1", "m2"}));
    Disconnect(h);
    qm_.Kill();

    // A damaged record before the end: the queue manager refuses to start and says where.
    std::string damaged = journal.substr(0, journal.size() - 7);
    // The offset lies 40 bytes past the first quarter, aimed at the record of m1. An exclusive or
    // with a value other than zero is certain to change the byte.
    damaged[recordSize + 40] ^= 0x5A;
    std::ofstream(Journal(), std::ios::binary | std::ios::trunc)
        .write(damaged.data(), std::streamsize(damaged.size()));
    EXPECT_FALSE(qm_.Start("QMP", dir_.path));
    EXPECT_EQ(qm_.ExitStatus(), 1);
    EXPECT_NE(qm_.Error().find("damaged record at offset"), std::string::npos) << qm_.Error();
    EXPECT_NE(qm_.Error().find("--recover-truncate"), std::string::npos);
    // Asked to, it cuts the journal there and starts with what came before.
    ASSERT_TRUE(qm_.Start("QMP", dir_.path, {"--recover-truncate"})) << qm_.Error();
    h = Connect();
    // Messages behind the damage go as well: m2 was intact, but the cut is made at the record of
    // m1.
    EXPECT_EQ(Drain(h, Open(h, "TARVO", JXOO_INPUT_SHARED)), (std::vector<std::string>{"m0"}));
    Disconnect(h);
}

TEST_F(Persist, CleanStopWritesASnapshotAndKeepsMessagesIdsAndBackoutCounts) {
    ASSERT_TRUE(qm_.Start("QMP", dir_.path)) << qm_.Error();
    JXHCONN h = Connect();
    JXHOBJ o = Open(h, "TARVO", JXOO_OUTPUT | JXOO_INPUT_SHARED);
    Put(h, o, "first", true, JXPMO_NO_SYNCPOINT);
    Put(h, o, "second", true, JXPMO_NO_SYNCPOINT);
    Put(h, o, "lost", false, JXPMO_NO_SYNCPOINT);
    // One backout of the first message.
    JXMD md = JXMD_DEFAULT;
    JXGMO gmo = JXGMO_DEFAULT;
    gmo.Options = JXGMO_SYNCPOINT;
    char buffer[64];
    JXLONG length, cc, rc;
    // With default selection this takes the message at the head of the queue, "first". The backout
    // puts it back there with its count raised to 1, and that count is checked after the restart.
    JXLGet(JXL_SERVER, h, o, &md, &gmo, sizeof buffer, buffer, &length, &cc, &rc);
    JXLBack(JXL_SERVER, h, &cc, &rc);
    Disconnect(h);
    // Unlike Kill, this lets the process end by itself; 0 is its exit status.
    EXPECT_EQ(qm_.Stop(), 0);
    std::ifstream snap(dir_.path + "/QMP/messages.snap");
    EXPECT_TRUE(snap.good());

    ASSERT_TRUE(qm_.Start("QMP", dir_.path)) << qm_.Error();
    h = Connect();
    std::vector<JXLONG> backouts;
    EXPECT_EQ(Drain(h, Open(h, "TARVO", JXOO_INPUT_SHARED), &backouts),
              (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(backouts, (std::vector<JXLONG>{1, 0}));
    Disconnect(h);
}

TEST_F(Persist, DefinitionsInhibitsAndPermanentDynamicQueuesSurvive) {
    ASSERT_TRUE(qm_.Start("QMP", dir_.path)) << qm_.Error();
    JXHCONN h = Connect();
    std::string permName, tempName;
    JXHOBJ perm =
        Open(h, "SYSTEM.JX.MANAGED.DURABLE.MODEL", JXOO_OUTPUT | JXOO_SET, "KEEP.*", &permName);
    Open(h, "SYSTEM.DEFAULT.MODEL.QUEUE", JXOO_INPUT_SHARED, "GONE.*", &tempName);
    // The message has to go in before the queue is inhibited, as puts are refused from then on.
    Put(h, perm, "in a permanent dynamic queue", true, JXPMO_NO_SYNCPOINT);
    JXLONG selector = JXIA_INHIBIT_PUT, value = JXQA_PUT_INHIBITED, cc, rc;
    // One selector with one integer value and no character attributes. The handle needs JXOO_SET
    // for this, hence that option in the open above.
    JXLSet(JXL_SERVER, h, perm, 1, &selector, 1, &value, 0, nullptr, &cc, &rc);
    ASSERT_EQ(rc, 0);
    // Nobody has disconnected or closed the temporary queue, so its absence later is not the work
    // of an orderly close.
    qm_.Kill();

    ASSERT_TRUE(qm_.Start("QMP", dir_.path)) << qm_.Error();
    h = Connect();
    JXHOBJ again = Open(h, permName, JXOO_OUTPUT | JXOO_INPUT_SHARED);
    // The open for output succeeds on an inhibited queue; it is the put that is refused. Gets are
    // unaffected, so the drain still finds the older message.
    EXPECT_EQ(Put(h, again, "x", false, JXPMO_NO_SYNCPOINT), JXRC_PUT_INHIBITED);
    EXPECT_EQ(Drain(h, again), (std::vector<std::string>{"in a permanent dynamic queue"}));
    JXOD od = JXOD_DEFAULT;
    JXWPad(od.ObjectName, 48, tempName);
    JXHOBJ none;
    JXLOpen(JXL_SERVER, h, &od, JXOO_OUTPUT, &none, &cc, &rc);
    EXPECT_EQ(rc, JXRC_UNKNOWN_OBJECT_NAME);
    Disconnect(h);
}

TEST_F(Persist, UsersAndDurableSubscriptionsSurvive) {
    ASSERT_TRUE(qm_.Start("QMP", dir_.path, {"--auth"})) << qm_.Error();
    std::string text;
    JXLONG reason = 0;
    ASSERT_EQ(JXTAdmin(dir_.path, "QMP", "adduser", {"dora", "pw0rd"}, &text, &reason), JXCC_OK);
    // Stands in for the fixture's Connect, which passes no credentials. The reason goes to the
    // caller because one of the connects must fail, and cred has to outlive the call that is given
    // its cno.
    auto connect = [](const char* password, JXLONG* rc) {
        JxtCredentials cred("dora", password);
        JXHCONN h = JXHC_UNUSABLE_HCONN;
        JXLONG cc;
        char name[48] = "QMP";
        JXLConnx(JXL_SERVER, name, &cred.cno, &h, &cc, rc);
        return h;
    };
    JXLONG rc = 0;
    JXHCONN h = connect("pw0rd", &rc);
    ASSERT_EQ(rc, 0);
    JXHOBJ dest = Open(h, "TARVO", JXOO_OUTPUT);
    JXSD sd = JXSD_DEFAULT;
    sd.Options = JXSO_CREATE | JXSO_DURABLE;
    char topic[] = "news/today", subName[] = "KEEPER";
    sd.ObjectString.VSPtr = topic;
    sd.ObjectString.VSLength = JXLONG(std::strlen(topic));
    sd.SubName.VSPtr = subName;
    sd.SubName.VSLength = JXLONG(std::strlen(subName));
    JXHOBJ hsub = JXHO_UNUSABLE_HOBJ;
    JXLONG cc;
    // The open queue handle is passed in as the destination, so publications go to TARVO.
    JXLSub(JXL_SERVER, h, &sd, &dest, &hsub, &cc, &rc);
    ASSERT_EQ(rc, 0);
    qm_.Kill();

    ASSERT_TRUE(qm_.Start("QMP", dir_.path, {"--auth"})) << qm_.Error();
    // A refusal here shows that the restarted process still checks passwords, so that the success
    // after it means something.
    connect("wrong", &rc);
    EXPECT_EQ(rc, JXRC_NOT_AUTHORIZED);
    h = connect("pw0rd", &rc);
    ASSERT_EQ(rc, 0);
    JXOD od = JXOD_DEFAULT;
    od.ObjectType = JXOT_TOPIC;
    od.Version = JXOD_VERSION_4;
    od.ObjectString.VSPtr = topic;
    od.ObjectString.VSLength = JXLONG(std::strlen(topic));
    JXHOBJ pub;
    JXLOpen(JXL_SERVER, h, &od, JXOO_OUTPUT, &pub, &cc, &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(Put(h, pub, "extra", false, JXPMO_NO_SYNCPOINT), 0);
    // The publication arrives although no client has resumed the subscription since the restart.
    EXPECT_EQ(Drain(h, Open(h, "TARVO", JXOO_INPUT_SHARED)), std::vector<std::string>{"extra"});
    // Resumes by the subscription's name alone: the topic string is given length 0, while SubName
    // in sd is still set.
    sd.Options = JXSO_RESUME;
    sd.ObjectString.VSLength = 0;
    JXHOBJ none = JXHO_UNUSABLE_HOBJ;
    JXLSub(JXL_SERVER, h, &sd, &none, &hsub, &cc, &rc);
    EXPECT_EQ(rc, 0);
    Disconnect(h);
}

TEST_F(Persist, SecondInstanceAndSecondDefaultAreRefused) {
    ASSERT_TRUE(qm_.Start("QMP", dir_.path, {"--default"})) << qm_.Error();
    JxtQmgr twin, otherDefault, plain;
    EXPECT_FALSE(twin.Start("QMP", dir_.path));
    EXPECT_NE(twin.Error().find("already running"), std::string::npos) << twin.Error();
    EXPECT_FALSE(otherDefault.Start("QMQ", dir_.path, {"--default"}));
    EXPECT_NE(otherDefault.Error().find("default"), std::string::npos) << otherDefault.Error();
    // The same name that was just refused as a second default starts once it no longer asks to be
    // the default, so the refused start left nothing behind that blocks it.
    EXPECT_TRUE(plain.Start("QMQ", dir_.path)) << plain.Error();
    // A blank name reaches the default queue manager.
    JXHCONN h = JXHC_UNUSABLE_HCONN;
    JXLONG cc, rc;
    char blank[48] = "";
    JXLConn(JXL_SERVER, blank, &h, &cc, &rc);
    EXPECT_EQ(rc, 0);
    Disconnect(h);
}

// The objects a dump lists, one line each.
std::set<std::string> JxtDumpedObjects(const std::string& dir) {
    std::string text;
    JXLONG reason = 0;
    JXTAdmin(dir, "QMP", "dump", {}, &text, &reason);
    std::set<std::string> objects;
    for (const std::string& line : JXWSplit(text, '\n')) {
        std::string kind = line.substr(0, line.find(' '));
        // Other lines of the dump are passed over. An accepted line is cut before " depth ",
        // because the depth is not part of the definition; without that text, find gives npos and
        // the whole line is kept.
        if (JXTabFindKindByKeyword(kind.c_str()) || kind == "queue" || kind == "sub")
            objects.insert(line.substr(0, line.find(" depth ")));
    }
    return objects;
}

// Every name the command server takes, at the longest its table allows, is read back after a
// crash (from the journal) and after a clean stop (from the snapshot).
TEST_F(Persist, EveryAcceptedNameSurvivesARestart) {
    ASSERT_TRUE(qm_.Start("QMP", dir_.path)) << qm_.Error();
    // Looks up the kind by its keyword, then the table's length for the attribute that is its key,
    // and repeats the letter that many times. The name is thus exactly at the limit, whatever the
    // table says.
    auto longest = [](const char* keyword, char c) {
        return std::string(size_t(JXTabAttrLength(JXTabFindKindByKeyword(keyword)->keyParm)), c);
    };
    std::string user(size_t(JXTabAttrLength(3567)), 'U');
    const std::string commands[] = {
        "DEFINE QLOCAL('" + longest("QUEUE", 'Q') + "')",
        "DEFINE CHANNEL('" + longest("CHANNEL", 'C') + "') CHLTYPE(RCVR)",
        "DEFINE PROCESS('" + longest("PROCESS", 'P') + "')",
        "DEFINE NAMELIST('" + longest("NAMELIST", 'N') + "')",
        "DEFINE AUTHINFO('" + longest("AUTHINFO", 'A') + "') AUTHTYPE(CRLLDAP) CONNAME('x')",
        "DEFINE LISTENER('" + longest("LISTENER", 'L') + "') TRPTYPE(TCP)",
        "DEFINE SERVICE('" + longest("SERVICE", 'S') + "')",
        "DEFINE TOPIC('" + longest("TOPIC", 'T') + "') TOPICSTR('long/name')",
        "DEFINE COMMINFO('" + longest("COMMINFO", 'M') + "')",
        "DEFINE SUB('" + longest("SUB", 'B') + "') TOPICSTR('t') DEST(TARVO)",
        "SET CHLAUTH('" + longest("CHLAUTH", 'H') + "') TYPE(USERMAP) CLNTUSER('" + user +
            "') USERSRC(NOACCESS)",
        "SET AUTHREC PRFNAME('" + std::string(48, 'R') +
            "') OBJTYPE(QUEUE) GRPNAMES('operators') AUTHADD(BROWSE)",
    };
    for (const std::string& command : commands) {
        std::string text;
        JXLONG reason = 0;
        EXPECT_EQ(JXTAdmin(dir_.path, "QMP", "script", {command}, &text, &reason), JXCC_OK)
            << command.substr(0, 60) << "\n"
            << text;
    }
    std::set<std::string> before = JxtDumpedObjects(dir_.path);
    // A failed dump would give an empty set, and two empty sets would compare equal below; this
    // check rules that out.
    ASSERT_GE(before.size(), std::size(commands));
    qm_.Kill();
    ASSERT_TRUE(qm_.Start("QMP", dir_.path)) << qm_.Error();
    EXPECT_EQ(JxtDumpedObjects(dir_.path), before);
    EXPECT_EQ(qm_.Stop(), 0);
    ASSERT_TRUE(qm_.Start("QMP", dir_.path)) << qm_.Error();
    EXPECT_EQ(JxtDumpedObjects(dir_.path), before);
}

// A snapshot record that is intact but cannot be read (here an object of a kind this queue
// manager does not have) stops the start with the file, the record and the way out; with
// --recover-skip it is left out, logged, and the file as it was is kept.
TEST_F(Persist, AnUnreadableSnapshotRecordIsNamedAndCanBeLeftOut) {
    ASSERT_TRUE(qm_.Start("QMP", dir_.path)) << qm_.Error();
    std::string text;
    JXLONG reason = 0;
    ASSERT_EQ(JXTAdmin(dir_.path, "QMP", "script", {"DEFINE QLOCAL(KEPT.Q)"}, &text, &reason),
              JXCC_OK);
    EXPECT_EQ(qm_.Stop(), 0);
    // The snapshot again, with one more record in the middle.
    std::string qmDir = dir_.path + "/QMP";
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> records;
    {
        JXSStore store;
        std::string error;
        // Collects each record as the store reads it back. The bytes are copied because they are
        // written again after Open has returned; 0 accepts the record.
        auto keep = [&](uint32_t type, const uint8_t* data, size_t size, std::string*) {
            records.emplace_back(type, std::vector<uint8_t>(data, data + size));
            return 0;
        };
        ASSERT_EQ(store.Open(
                      qmDir, "objects", {}, keep, [](const std::string&) {}, &error),
                  0)
            << error;
        JXWBuilder odd;
        odd.AddI32(1, 99); // the kind
        odd.AddString(2, "ODD.ONE");
        std::vector<uint8_t> body = odd.Body();
        // Inserted behind the first record, it becomes number 2 counted from one, which is the
        // number the error text must name.
        records.insert(records.begin() + 1, {1u, body});
        // Writes the whole snapshot anew from what the callback emits, so the old records have to
        // be emitted along with the odd one.
        ASSERT_EQ(store.Checkpoint([&](const JXSStore::EmitFn& emit) {
            for (const auto& [type, data] : records)
                emit(type, data.data(), data.size());
        }),
                  0);
        // The store is closed before the queue manager opens the same files.
        store.Close();
    }
    EXPECT_FALSE(qm_.Start("QMP", dir_.path));
    EXPECT_NE(qm_.Error().find("objects.snap: record 2 at offset"), std::string::npos)
        << qm_.Error();
    EXPECT_NE(qm_.Error().find("'ODD.ONE'"), std::string::npos) << qm_.Error();
    EXPECT_NE(qm_.Error().find("--recover-skip"), std::string::npos) << qm_.Error();
    ASSERT_TRUE(qm_.Start("QMP", dir_.path, {"--recover-skip"})) << qm_.Error();
    // The definition made before the damage must still be there, so only the odd record was left
    // out. The text is the dump's line as cut before its depth.
    EXPECT_NE(JxtDumpedObjects(dir_.path).count("queue KEPT.Q type LOCAL"), 0u);
    EXPECT_TRUE(JXSFileExists(qmDir + "/objects.snap.damaged"));
    std::string log;
    ASSERT_TRUE(JXTReadFile(qmDir + "/jxqmd.log", &log));
    EXPECT_NE(log.find("is left out (--recover-skip)"), std::string::npos) << log;
}

} // namespace
