// The administration tools: network descriptions read and brought up, script files, raw puts,
// injected events and channel status records, and the peer responder.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "jxstruct.h"
#include "jxtnet.h"
#include "jxtproc.h"

namespace {

TEST(JxNetDescription, SectionsSettingsContinuationsAndStartLines) {
    const char* text = "# a network\n"
                       "[QMA]\n"
                       "port=0\n"
                       "platform=3\n"
                       "level=710\n"
                       "default=yes\n"
                       "switches=--auth on --script-pack\n"
                       "user=demo:ops,admins\n"
                       "* a script comment\n"
                       "DEFINE QLOCAL(A) +\n"
                       "   DESCR('a=b')\n"
                       "DEFINE QLOCAL(B) DESCR('x -\n"
                       "  y')\n"
                       "\n"
                       "[QMB]\n"
                       "platform=1\n"
                       "level=710\n"
                       "[start]\n"
                       "QMA: START CHANNEL(A.TO.B)\n"
                       "[status]\n"
                       "QMB: A.TO.B 3 --saved\n"
                       "[broker]\n"
                       "QMB: register-subscriber app/news --queue B.NEWS --name READER\n";
    JXTNet net;
    std::string error;
    ASSERT_TRUE(JXTParseNet(text, &net, &error)) << error;
    ASSERT_EQ(net.qms.size(), 2u);
    const JXTNetQm& a = net.qms[0];
    EXPECT_EQ(a.name, "QMA");
    EXPECT_EQ(a.platform, 3);
    EXPECT_EQ(a.level, 710);
    EXPECT_TRUE(a.isDefault);
    EXPECT_EQ(a.switches, (std::vector<std::string>{"--auth", "on", "--script-pack"}));
    EXPECT_EQ(a.users, std::vector<std::string>{"demo:ops,admins"});
    // '+' drops the next line's leading blanks, '-' keeps them.
    EXPECT_EQ(a.commands, (std::vector<std::string>{"DEFINE QLOCAL(A) DESCR('a=b')",
                                                    "DEFINE QLOCAL(B) DESCR('x   y')"}));
    EXPECT_FALSE(net.qms[1].isDefault);
    EXPECT_TRUE(net.qms[1].commands.empty());
    ASSERT_EQ(net.starts.size(), 1u);
    EXPECT_EQ(net.starts[0].qm, "QMA");
    EXPECT_EQ(net.starts[0].command, "START CHANNEL(A.TO.B)");
    ASSERT_EQ(net.statuses.size(), 1u);
    EXPECT_EQ(net.statuses[0].command, "A.TO.B 3 --saved");
    ASSERT_EQ(net.brokers.size(), 1u);
    EXPECT_EQ(net.brokers[0].qm, "QMB");
    EXPECT_EQ(net.brokers[0].command, "register-subscriber app/news --queue B.NEWS --name READER");
}

TEST(JxNetDescription, MalformedDescriptionsNameTheirLine) {
    struct Row {
        const char* text;
        const char* error;
    } rows[] = {
        {"DEFINE QLOCAL(A)\n", "line 1: text before the first section"},
        {"[QMA\n", "line 1: a section is [NAME]"},
        {"[Q M]\n", "line 1: bad queue manager name Q M"},
        {"[QMA]\nplatform=1\nlevel=1\n[QMA]\n", "line 4: QMA is described twice"},
        {"[QMA]\nport=99999\n", "line 2: bad port"},
        {"[QMA]\ncolour=blue\n", "line 2: unknown setting colour"},
        {"[QMA]\ndefault=maybe\n", "line 2: default is yes or no"},
        {"[QMA]\nplatform=1\nlevel=1\n[start]\nQMB: START CHANNEL(X)\n",
         "line 5: a line here is QM: TEXT, for a queue manager described above"},
        {"[QMA]\nplatform=1\nlevel=1\n[start]\n[QMB]\n",
         "line 5: [start], [status] and [broker] come after the queue managers"},
        {"[QMA]\nplatform=1\nlevel=1\n[broker]\nQMB: register-publisher t --queue Q\n",
         "line 5: a line here is QM: TEXT, for a queue manager described above"},
        {"[QMA]\nplatform=1\nlevel=1\nDEFINE QLOCAL(A) +\n",
         "line 4: the last command is continued"},
        {"[QMA]\nlevel=1\n", "QMA needs platform= and level="},
        {"[QMA]\nplatform=1\nlevel=1\ndefault=yes\n[QMB]\nplatform=1\nlevel=1\ndefault=yes\n",
         "more than one default queue manager"},
    };
    for (const Row& row : rows) {
        JXTNet net;
        std::string error;
        EXPECT_FALSE(JXTParseNet(row.text, &net, &error)) << row.text;
        EXPECT_EQ(error, row.error) << row.text;
    }
}

TEST(JxNetDescription, PortsAndHostAreSubstituted) {
    auto portOf = [](const std::string& qm) { return qm == "QM2" ? 17402 : -1; };
    struct Row {
        const char* in;
        bool ok;
        const char* out; // or the error
    } rows[] = {
        {"CONNAME('${HOST}(${PORT:QM2})')", true, "CONNAME('localhost(17402)')"},
        {"no substitution", true, "no substitution"},
        {"${PORT:QM2}${PORT:QM2}", true, "1740217402"},
        {"CONNAME('${HOST}(${PORT:QM9})')", false, "no port for QM9"},
        {"CONNAME(${USER})", false, "unknown ${USER}"},
        {"CONNAME(${HOST", false, "unclosed ${ in CONNAME(${HOST"},
    };
    for (const Row& row : rows) {
        std::string out, error;
        EXPECT_EQ(JXTNetSubstitute(row.in, "localhost", portOf, &out, &error), row.ok) << row.in;
        EXPECT_EQ(row.ok ? out : error, row.out) << row.in;
    }
}

// The tools against real queue managers in a scratch data directory.
class JxTools : public ::testing::Test {
  protected:
    void TearDown() override {
        for (const char* qm :
             {"QM1", "QM2", "QMZ1", "QMB1", "QT", "QMA", "QMB", "QMC", "QMD", "QMR", "QMS"})
            Ctl({"kill", qm});
    }
    JxtRun Ctl(std::vector<std::string> args) {
        args.insert(args.begin(), {JXT_JXQMCTL, "--datadir", dir_.path});
        return JxtRunProgram(args);
    }
    std::string Write(const std::string& name, const std::string& content) {
        std::string path = dir_.path + "/" + name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    JxtDir dir_;
};

TEST_F(JxTools, TheDemoNetworkComesUpWithItsChannelsAndGoesDown) {
    // The demo network on free ports: the definitions name each other's ports.
    std::ifstream in(JXT_DEMO_NET);
    std::stringstream text;
    text << in.rdbuf();
    std::string net;
    for (std::string line; std::getline(text, line);)
        net += (line.rfind("port=", 0) == 0 ? std::string("port=0") : line) + "\n";
    std::string path = Write("demo.jxnet", net);

    JxtRun up = Ctl({"net", "up", path});
    ASSERT_EQ(up.status, 0) << up.out << up.err;
    for (const char* channel : {"QM1.TO.QM2", "QM2.TO.QM1", "QM1.TO.QMZ1", "QMZ1.TO.QM1"})
        EXPECT_NE(up.out.find(std::string("channel ") + channel + " running"), std::string::npos)
            << up.out;
    // A second "up" leaves running queue managers alone.
    EXPECT_NE(Ctl({"net", "up", path}).out.find("QM1 already running"), std::string::npos);

    // A message through the remote queue arrives on QM2; the default queue manager is QM1.
    EXPECT_EQ(Ctl({"put", "QM1", "APP.REMOTE", "--text", "over"}).status, 0);
    EXPECT_EQ(Ctl({"wait-depth", "QM2", "APP.IN", "1", "--timeout", "60"}).status, 0);
    EXPECT_NE(Ctl({"get", "QM2", "APP.IN"}).out.find("\nover\n"), std::string::npos);
    JxtRun display = Ctl({"define", "QMZ1", "DISPLAY STGCLASS(REMOTE) PSID"});
    EXPECT_NE(display.out.find("STGCLASS(REMOTE) DESCR(Remote pageset) PSID(1)"), std::string::npos)
        << display.out;
    JxtRun chlauth = Ctl({"define", "QM1", "DISPLAY CHLAUTH(DEMO.SVRCONN) ALL"});
    EXPECT_NE(chlauth.out.find("10.9.9.9"), std::string::npos) << chlauth.out;
    // QM2's cluster queue is known to QM1, the repository QM2's cluster sender points at.
    JxtRun clusq = Ctl({"define", "QM1", "DISPLAY QCLUSTER(APP.CLUSQ) CLUSQMGR"});
    EXPECT_NE(clusq.out.find("QUEUE(APP.CLUSQ) QTYPE(QCLUSTER) CLUSQMGR(QM2)"), std::string::npos)
        << clusq.out;
    // QMB1's broker holds the publisher and the subscriber the description registers, and a
    // second "up" of the running network registers nothing again.
    JxtRun broker = Ctl({"dump", "QMB1"});
    for (const char* held : {"broker publisher stream SYSTEM.BROKER.DEFAULT.STREAM topic app/news "
                             "queue QMB1/NEWS.DESK name 'NEWSDESK'",
                             "broker subscriber stream SYSTEM.BROKER.DEFAULT.STREAM topic app/news "
                             "queue QMB1/NEWS.READER name 'READER'"}) {
        size_t at = broker.out.find(held);
        EXPECT_NE(at, std::string::npos) << held << "\n" << broker.out;
        if (at != std::string::npos) {
            EXPECT_EQ(broker.out.find(held, at + 1), std::string::npos) << "once: " << held;
        }
    }

    // APP.IN past 80% of its 5,000 raises Queue High on QM1's performance event queue, and
    // back to 20% Queue Low, which clears it on an event console.
    const char* events = "SYSTEM.ADMIN.PERFM.EVENT";
    EXPECT_EQ(Ctl({"put", "QM1", "APP.IN", "--text", "fill", "--count", "4000"}).status, 0);
    EXPECT_EQ(Ctl({"wait-depth", "QM1", events, "1", "--timeout", "60"}).status, 0);
    EXPECT_EQ(Ctl({"get", "QM1", "APP.IN", "--count", "3000"}).status, 0);
    JxtRun raised = Ctl({"wait-depth", "QM1", events, "2", "--timeout", "10"});
    EXPECT_EQ(raised.status, 0) << "no Queue Low: " << raised.out << raised.err;

    JxtRun status = Ctl({"net", "status", path});
    EXPECT_EQ(status.status, 0);
    EXPECT_NE(status.out.find("QMZ1 running"), std::string::npos) << status.out;
    EXPECT_NE(status.out.find("channel QM1.TO.QM2 sender status RUNNING"), std::string::npos);

    JxtRun down = Ctl({"net", "down", path});
    EXPECT_EQ(down.status, 0) << down.err;
    EXPECT_NE(down.out.find("QM1 stopped"), std::string::npos);
    JxtRun after = Ctl({"net", "status", path});
    EXPECT_EQ(after.status, 1);
    EXPECT_NE(after.out.find("QM2 not running"), std::string::npos);
}

TEST_F(JxTools, TheAnalysisNetworkHoldsItsFixturesWithoutRunningChannels) {
    JxtRun up = Ctl({"net", "up", JXT_VERIFY4_NET});
    ASSERT_EQ(up.status, 0) << up.out << up.err;
    EXPECT_NE(up.out.find("clusters converged"), std::string::npos) << up.out;
    struct Row {
        const char* qm;
        const char* command;
        const char* shows;
    } rows[] = {
        {"QMA", "DISPLAY QMGR DEADQ DEFXMITQ REPOS",
         "REPOS(CL1) DEADQ(QMA.DLQ) DEFXMITQ(QMA.DEFXQ)"},
        {"QMA", "DISPLAY QLOCAL(QMA.DLQ) MAXMSGL", "MAXMSGL(4096)"},
        {"QMB", "DISPLAY QMGR DEADQ", "DEADQ( )"},
        {"QMC", "DISPLAY QMGR DEADQ", "DEADQ(NODLQ)"},
        {"QMC", "DISPLAY QREMOTE(R.TOALIAS) RQMNAME", "RQMNAME(QMC.ALIASQ)"},
        {"QMD", "DISPLAY CHANNEL(QMC.BATCH) BATCHSZ", "BATCHSZ(10)"},
        {"QMD", "DISPLAY QMGR REPOSNL", "REPOSNL(NO.SUCH.REPOS.NL)"},
        // The status records: current on both ends of one pair, a saved one of the other.
        {"QMA", "DISPLAY CHSTATUS(QMA.TO.QMB) STATUS", "STATUS(RUNNING)"},
        {"QMB", "DISPLAY CHSTATUS(QMB.TO.QMA) SAVED STATUS", "STATUS(STOPPED)"},
        // The repositories of CL1 push to each other, no channel running: APP.IN of QMA is a
        // cluster queue on QMB, whose cluster sender names QMA.
        {"QMB", "DISPLAY QCLUSTER(APP.IN) CLUSQMGR CLUSQT",
         "QUEUE(APP.IN) QTYPE(QCLUSTER) CLUSQT(QLOCAL) CLUSQMGR(QMA)"},
        {"QMA", "DISPLAY CLUSQMGR(QMB) DEFTYPE QMTYPE",
         "CLUSQMGR(QMB) QMTYPE(REPOS) DEFTYPE(CLUSSDR)"},
        // QMC, with no cluster sender, knows only itself.
        {"QMC", "DISPLAY QCLUSTER(*)", "COUNT=0,"},
        {"QMC", "DISPLAY CLUSQMGR(QMA)", "CLUSQMGR(QMA) NOT FOUND"},
        {"QMA", "DISPLAY QCLUSTER(*)", "COUNT=0,"},
    };
    for (const Row& row : rows) {
        JxtRun r = Ctl({"define", row.qm, row.command});
        EXPECT_NE(r.out.find(row.shows), std::string::npos) << row.command << "\n" << r.out;
    }
    // No channel runs: no sender is listed by the dump.
    JxtRun status = Ctl({"net", "status", JXT_VERIFY4_NET});
    EXPECT_EQ(status.out.find(" sender status"), std::string::npos) << status.out;
    EXPECT_EQ(Ctl({"net", "down", JXT_VERIFY4_NET}).status, 0);
}

TEST_F(JxTools, ScriptFilesRawPutsEventsAndChannelRecords) {
    ASSERT_EQ(Ctl({"start", "QT", "0", "3", "710"}).status, 0);
    std::string script = Write("defs.jxs", "* queues for the test\n"
                                           "DEFINE QLOCAL(T.ONE) +\n"
                                           "  MAXDEPTH(9)\n"
                                           "DEFINE CHANNEL(T.SDR) CHLTYPE(SDR) CONNAME('x(1)') "
                                           "XMITQ(T.ONE)\n");
    JxtRun run = Ctl({"run", "QT", script});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("'DEFINE QLOCAL(T.ONE) MAXDEPTH(9)' COMMAND COMPLETED"),
              std::string::npos)
        << run.out;
    JxtRun bad = Ctl({"define", "QT", "DEFINE QLOCAL(T.ONE)"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.out.find("VKR9023E"), std::string::npos) << bad.out;

    // put-raw: the descriptor as given, context included.
    JXMD md = JXMD_DEFAULT_V2;
    std::memcpy(md.Format, "NOTANEV ", 8);
    std::memcpy(md.UserIdentifier, "forger      ", 12);
    md.Priority = 4;
    std::string mdPath = Write("md.bin", std::string(reinterpret_cast<char*>(&md), sizeof md));
    std::string dataPath = Write("data.bin", "raw bytes");
    EXPECT_EQ(Ctl({"put-raw", "QT", "SYSTEM.ADMIN.QMGR.EVENT", "--md", mdPath, "--data", dataPath})
                  .status,
              0);
    JxtRun got = Ctl({"get", "QT", "SYSTEM.ADMIN.QMGR.EVENT"});
    EXPECT_NE(got.out.find("format='NOTANEV '"), std::string::npos) << got.out;
    EXPECT_NE(got.out.find("user='forger'"), std::string::npos) << got.out;
    EXPECT_NE(got.out.find("priority=4"), std::string::npos) << got.out;
    std::string shortMd = Write("short.bin", "MD  ");
    EXPECT_EQ(Ctl({"put-raw", "QT", "T.ONE", "--md", shortMd, "--data", dataPath}).status, 2);

    // An injected event goes to its event queue with the given parameter.
    JxtRun event =
        Ctl({"inject-event", "QT", "2085", "--object", "NO.SUCH", "--param", "3050=s:injector"});
    EXPECT_EQ(event.status, 0) << event.err;
    EXPECT_EQ(Ctl({"depth", "QT", "SYSTEM.ADMIN.QMGR.EVENT"}).out, "1\n");
    JxtRun eventMsg = Ctl({"get", "QT", "SYSTEM.ADMIN.QMGR.EVENT", "--hex"});
    EXPECT_NE(eventMsg.out.find("format='JXEVENT '"), std::string::npos) << eventMsg.out;
    EXPECT_NE(eventMsg.out.find("696E6A6563746F72"), std::string::npos) << eventMsg.out; // injector

    // A status record, shown by the dump and refused for a bad status.
    EXPECT_EQ(Ctl({"chstatus", "QT", "T.SDR", "5", "--conname", "x(1)"}).status, 0);
    EXPECT_NE(Ctl({"dump", "QT"}).out.find("channel T.SDR record status RETRYING"),
              std::string::npos);
    EXPECT_EQ(Ctl({"chstatus", "QT", "T.SDR", "42"}).status, 1);
}

TEST_F(JxTools, ABatchInDoubtWhenTheSenderDiesIsSettledWhenItComesBack) {
    // The sender's queue manager ends between the partner's confirmation and its own commit:
    // the batch is back on its transmission queue when it starts again, and must not be sent
    // a second time.
    JxtRun receiver = Ctl({"start", "QMR", "0", "3", "710"});
    ASSERT_EQ(receiver.status, 0) << receiver.err;
    std::string port = receiver.out.substr(receiver.out.rfind(' ') + 1);
    port.erase(port.find_last_not_of("\r\n") + 1);
    ASSERT_EQ(Ctl({"start", "QMS", "0", "3", "710", "--test-kill-at-confirm"}).status, 0);
    for (const char* line : {"DEFINE QLOCAL(APP.IN)", "DEFINE CHANNEL(S.TO.R) CHLTYPE(RCVR)"})
        ASSERT_EQ(Ctl({"define", "QMR", line}).status, 0) << line;
    std::vector<std::string> sender = {
        "DEFINE QLOCAL(QMR) USAGE(XMITQ)",
        "DEFINE QREMOTE(APP.REMOTE) RNAME(APP.IN) RQMNAME(QMR) XMITQ(QMR)",
        "DEFINE CHANNEL(S.TO.R) CHLTYPE(SDR) XMITQ(QMR) CONNAME('127.0.0.1(" + port + ")')"};
    for (const std::string& line : sender)
        ASSERT_EQ(Ctl({"define", "QMS", line}).status, 0) << line;
    ASSERT_EQ(Ctl({"put", "QMS", "APP.REMOTE", "--count", "3", "--persistent"}).status, 0);
    ASSERT_EQ(Ctl({"define", "QMS", "START CHANNEL(S.TO.R)"}).status, 0);
    EXPECT_EQ(Ctl({"wait-depth", "QMR", "APP.IN", "3", "--timeout", "60"}).status, 0);
    // The sender's queue manager is gone; its batch came back with it.
    for (int i = 0; i < 100 && Ctl({"depth", "QMS", "QMR"}).status == 0; ++i)
        usleep(50000);
    EXPECT_EQ(Ctl({"depth", "QMS", "QMR"}).status, 1);
    ASSERT_EQ(Ctl({"start", "QMS", "0", "3", "710"}).status, 0);
    EXPECT_EQ(Ctl({"depth", "QMS", "QMR"}).out, "3\n");
    ASSERT_EQ(Ctl({"define", "QMS", "START CHANNEL(S.TO.R)"}).status, 0);
    EXPECT_EQ(Ctl({"wait-depth", "QMS", "QMR", "0", "--timeout", "60"}).status, 0);
    // A later message still goes, and the receiver has each message once.
    ASSERT_EQ(Ctl({"put", "QMS", "APP.REMOTE", "--persistent"}).status, 0);
    EXPECT_EQ(Ctl({"wait-depth", "QMR", "APP.IN", "4", "--timeout", "60"}).status, 0);
    // The sender takes a message off its transmission queue for good only once the receiver
    // has confirmed it: with that queue empty, nothing more is on its way.
    EXPECT_EQ(Ctl({"wait-depth", "QMS", "QMR", "0", "--timeout", "60"}).status, 0);
    EXPECT_EQ(Ctl({"depth", "QMR", "APP.IN"}).out, "4\n");
}

TEST_F(JxTools, ThePeerResponderAnswersMonitorMessagesOnly) {
    ASSERT_EQ(Ctl({"start", "QT", "0", "11", "710"}).status, 0);
    ASSERT_EQ(Ctl({"define", "QT", "DEFINE QLOCAL(MONITOR.Q)"}).status, 0);
    std::string talk = Write("talk.bin", "\"hello there");
    std::string tooShort = Write("short.bin", "m1234");
    std::string monitor = Write("m.bin", std::string("m\x01\x02\x03\x04\x3c\0\0\0\x05\0", 11));
    std::string other = Write("t.bin", "t0123456789");
    for (const std::string& file : {talk, tooShort, other, monitor})
        ASSERT_EQ(
            Ctl({"put", "QT", "TARVO", "--file", file, "--type", "8", "--replyto", "MONITOR.Q@QT"})
                .status,
            0);
    JxtRun peer = Ctl({"peer-responder", "QT", "--count", "1", "--timeout", "20"});
    EXPECT_EQ(peer.status, 0) << peer.err;
    EXPECT_NE(peer.out.find("talk from MONITOR.Q@QT: hello there"), std::string::npos) << peer.out;
    EXPECT_NE(peer.out.find("answered MONITOR.Q@QT"), std::string::npos) << peer.out;
    // One answer: the same 11 bytes with 'r' first, as a datagram naming the responder.
    EXPECT_EQ(Ctl({"depth", "QT", "MONITOR.Q"}).out, "1\n");
    JxtRun answer = Ctl({"get", "QT", "MONITOR.Q", "--hex"});
    EXPECT_NE(answer.out.find("\n72010203043C0000000500\n"), std::string::npos) << answer.out;
    EXPECT_NE(answer.out.find("type=DATAGRAM persistence=NOT_PERSISTENT"), std::string::npos);
    EXPECT_NE(answer.out.find("expiry=-1"), std::string::npos);
    EXPECT_NE(answer.out.find("format='        '"), std::string::npos);
    EXPECT_NE(answer.out.find("replyto=TARVO@QT"), std::string::npos);
    // Nothing else waits: the short message and the 't' were taken and ignored.
    EXPECT_EQ(Ctl({"depth", "QT", "TARVO"}).out, "0\n");
    // With nothing to answer it gives up after its timeout.
    EXPECT_EQ(Ctl({"peer-responder", "QT", "--count", "1", "--timeout", "1"}).status, 1);
}

// scripts/run.sh in a process group of its own, with the network only and these environment
// variables besides, until it says to press Ctrl-C; its output so far in *seen, its output's
// reading end in *out.
pid_t StartRunScript(const std::string& net, const std::string& dir,
                     const std::vector<std::pair<std::string, std::string>>& env, int* out,
                     std::string* seen) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        dup2(pipeEnds[1], 1);
        dup2(pipeEnds[1], 2);
        close(pipeEnds[0]);
        setenv("TARVO_RUN_NETWORK_ONLY", "1", 1);
        setenv("TARVO_DEMO_NET", net.c_str(), 1);
        setenv("TARVO_DEMO_DIR", dir.c_str(), 1);
        for (const auto& [name, value] : env)
            setenv(name.c_str(), value.c_str(), 1);
        JxtExec({"/bin/bash", JXT_RUN_SH});
    }
    setpgid(pid, pid);
    close(pipeEnds[1]);
    *out = pipeEnds[0];
    char buffer[512];
    ssize_t n;
    while (seen->find("press Ctrl-C") == std::string::npos &&
           (n = read(*out, buffer, sizeof buffer)) > 0)
        seen->append(buffer, size_t(n));
    return pid;
}

// scripts/run.sh, interrupted as Ctrl-C does (SIGINT to its process group): it leaves no
// process of its own behind and stops only the queue managers it started.
TEST_F(JxTools, TheRunScriptStopsWhatItStartedAndNothingElse) {
    std::string net = Write("two.jxnet", "[QMA]\nport=0\nplatform=3\nlevel=710\n"
                                         "[QMB]\nport=0\nplatform=3\nlevel=710\n");
    ASSERT_EQ(Ctl({"start", "QMA", "0", "3", "710"}).status, 0); // running before
    int out = -1;
    std::string seen;
    pid_t pid = StartRunScript(net, dir_.path, {{"TARVO_RUN_NO_BUILD", "1"}}, &out, &seen);
    ASSERT_GT(pid, 0);
    char buffer[512];
    ssize_t n;
    ASSERT_NE(seen.find("press Ctrl-C"), std::string::npos) << seen;
    EXPECT_NE(seen.find("QMA already running"), std::string::npos) << seen;
    JxtRun status = Ctl({"net", "status", net});
    EXPECT_NE(status.out.find("QMB running"), std::string::npos) << status.out;
    ASSERT_EQ(kill(-pid, SIGINT), 0);
    int wstatus = 0;
    ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
    // The output reaches its end: nobody holds it any more.
    bool ended = false;
    for (pollfd p{out, POLLIN, 0}; !ended && poll(&p, 1, 10000) > 0;) {
        n = read(out, buffer, sizeof buffer);
        ended = n <= 0;
        if (n > 0) seen.append(buffer, size_t(n));
    }
    EXPECT_TRUE(ended) << "the script's output is still held open";
    close(out);
    EXPECT_EQ(kill(-pid, 0), -1) << "a process of the script is left";
    kill(-pid, SIGKILL); // whatever a failure left
    status = Ctl({"net", "status", net});
    EXPECT_NE(status.out.find("QMA running"), std::string::npos) << status.out;
    EXPECT_NE(status.out.find("QMB not running"), std::string::npos) << status.out;
}

// A first run builds only what it runs: TARVO.exe and the two middleware libraries in the
// Windows tree, the queue manager and its control tool in the native tree (a cmake in front of
// the real one records what it is asked to build and builds nothing).
TEST_F(JxTools, TheRunScriptBuildsOnlyWhatItRuns) {
    std::string net = Write("one.jxnet", "[QMA]\nport=0\nplatform=3\nlevel=710\n");
    std::string bin = dir_.path + "/bin", log = dir_.path + "/cmake.log";
    ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
    std::string cmake = Write("bin/cmake", "#!/bin/sh\necho \"$*\" >>" + log + "\n");
    ASSERT_EQ(chmod(cmake.c_str(), 0755), 0);
    int out = -1;
    std::string seen;
    pid_t pid = StartRunScript(
        net, dir_.path,
        {{"PATH", bin + ":" + std::getenv("PATH")}, {"TARVO_BUILD_DIR", dir_.path + "/build"}},
        &out, &seen);
    ASSERT_GT(pid, 0);
    EXPECT_NE(seen.find("press Ctrl-C"), std::string::npos) << seen;
    kill(-pid, SIGINT);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    close(out);
    std::ifstream in(log);
    std::vector<std::string> builds;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("--build ", 0) == 0) builds.push_back(line);
    EXPECT_EQ(builds, (std::vector<std::string>{
                          "--build " + dir_.path + "/build/win --target tarvo jxm jxic32",
                          "--build " + dir_.path + "/build/native --target jxqmd jxqmctl"}))
        << seen;
}

} // namespace
