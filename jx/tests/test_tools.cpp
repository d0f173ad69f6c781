// jxqmctl and strjxcsv against real queue managers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include <poll.h>

#include "jxlapi.h"
#include "jxlcheck.h"
#include "jxtcred.h"
#include "jxtproc.h"
#include "jxtadmin.h"

namespace {

// Each test gets a data directory of its own and at most one queue manager, QMC, in it. The tests
// change and inspect QMC by running jxqmctl through Ctl and judging its exit status and text.
// Where an application's view matters, they also call the client core in the test process.
class Tools : public ::testing::Test {
  protected:
    // Ctl names the directory on every command line, but the client calls and strjxcsv are given
    // only a queue manager name, so the environment carries the directory to them. Child processes
    // inherit it, and the final 1 replaces the value left by the previous test.
    void SetUp() override { setenv("JX_DATA_DIR", dir_.path.c_str(), 1); }
    // Runs even when an ASSERT has ended the test early, so no queue manager outlives its test.
    // The status is ignored because QMC may already be stopped or never have started.
    void TearDown() override { Ctl({"kill", "QMC"}); }

    // Puts the program and the directory ahead of the arguments: {"depth", "QMC", "TARVO"} runs as
    // jxqmctl --datadir DIR depth QMC TARVO. The input becomes the program's standard input.
    JxtRun Ctl(std::vector<std::string> args, const std::string& input = "") {
        args.insert(args.begin(), {JXT_JXQMCTL, "--datadir", dir_.path});
        return JxtRunProgram(args, input);
    }

    // Connects to QMC through the client core and opens a queue; the reason of the call that
    // failed, or 0.
    static JXLONG ConnectAndOpen(const char* queue, JXLONG options, JXHCONN* h, JXHOBJ* o) {
        JXLONG cc, rc;
        char name[48] = "QMC";
        // Any reason other than 0, even one that comes with a warning, ends the helper before the
        // open. On success the caller owns the connection and must disconnect it.
        JXLConn(JXL_SERVER, name, h, &cc, &rc);
        if (rc) return rc;
        JXOD od = JXOD_DEFAULT;
        JXWPad(od.ObjectName, 48, queue);
        JXLOpen(JXL_SERVER, *h, &od, options, o, &cc, &rc);
        return rc;
    }

    // As a member it is built before SetUp and destroyed after TearDown, so the path is still
    // valid when the kill runs.
    JxtDir dir_;
};

// The counts build on each other: three messages go in, the browse leaves them all, and the get
// takes two. The depth of 1 is what wait-depth and the dump then see.
TEST_F(Tools, StartPutBrowseGetDepthAndStop) {
    JxtRun start = Ctl({"start", "QMC", "0", "11", "710", "--default"});
    ASSERT_EQ(start.status, 0) << start.err;
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(start.out.rfind("JXQMD READY QMC ", 0), 0u);
    EXPECT_EQ(Ctl({"put", "QMC", "TARVO", "--text", "hello", "--count", "3", "--priority", "7",
                   "--correlid", "C0FFEE", "--replyto", "R.Q@QM9"})
                  .status,
              0);
    EXPECT_EQ(Ctl({"depth", "QMC", "TARVO"}).out, "3\n");
    // Asking for five when three are there is no error; the browse ends at the last message with
    // status 0.
    JxtRun browse = Ctl({"browse", "QMC", "TARVO", "--count", "5"});
    EXPECT_EQ(browse.status, 0);
    // The short identifier given to the put comes back followed by zeros, so the match includes
    // the first zero byte after C0FFEE.
    EXPECT_NE(browse.out.find("correlid=C0FFEE00"), std::string::npos) << browse.out;
    EXPECT_NE(browse.out.find("priority=7"), std::string::npos);
    EXPECT_NE(browse.out.find("replyto=R.Q@QM9"), std::string::npos);
    JxtRun get = Ctl({"get", "QMC", "TARVO", "--count", "2", "--hex"});
    // These are the ASCII codes of "hello" in hex.
    EXPECT_NE(get.out.find("68656C6C6F"), std::string::npos) << get.out;
    EXPECT_EQ(Ctl({"wait-depth", "QMC", "TARVO", "1", "--timeout", "5"}).status, 0);
    // Status 1 means that a well-formed command could not be carried out; status 2, further down,
    // means that the command line itself was wrong.
    EXPECT_EQ(Ctl({"get", "QMC", "NO.SUCH.Q"}).status, 1);
    EXPECT_NE(Ctl({"dump", "QMC"}).out.find("queue TARVO type LOCAL depth 1"), std::string::npos);
    EXPECT_EQ(Ctl({"stop", "QMC"}).status, 0);
    EXPECT_EQ(Ctl({"depth", "QMC", "TARVO"}).status, 1);
    EXPECT_EQ(Ctl({"frobnicate", "QMC"}).status, 2);
    EXPECT_EQ(Ctl({"put", "QMC", "TARVO", "--priority"}).status, 2);
}

// The gets waiting on a queue are counted from the first wait until the get returns, and an
// operator reads the count with jxqmctl waiting or in the dump.
TEST_F(Tools, WaitingGetsAreShownWhileTheyWait) {
    ASSERT_EQ(Ctl({"start", "QMC", "0", "11", "710"}).status, 0);
    EXPECT_EQ(Ctl({"waiting", "QMC", "TARVO"}).out, "0\n");
    JXHCONN h = JXHC_UNUSABLE_HCONN;
    JXHOBJ o = JXHO_UNUSABLE_HOBJ;
    ASSERT_EQ(ConnectAndOpen("TARVO", JXOO_INPUT_SHARED, &h, &o), 0);
    std::atomic<bool> back{false};
    // A plain variable is enough although the waiter writes it: it is read only after the join.
    JXLONG reason = -1;
    std::thread waiter([&] {
        JXMD md = JXMD_DEFAULT;
        JXGMO gmo = JXGMO_DEFAULT;
        gmo.Options = JXGMO_WAIT | JXGMO_NO_SYNCPOINT;
        // The interval is in milliseconds, so the get waits up to 60 seconds, twice as long as the
        // loop below keeps looking. It cannot time out just because the count is slow to appear.
        gmo.WaitInterval = 60000;
        char buffer[16];
        JXLONG length, c2;
        JXLGet(JXL_SERVER, h, o, &md, &gmo, sizeof buffer, buffer, &length, &c2, &reason);
        back = true;
    });
    // Each look is a run of jxqmctl, which paces the loop.
    std::string waiting;
    auto give = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The loop ends when the count shows 1, when the get has come back too early, or after 30
    // seconds. The check after it tells the first case from the other two.
    while ((waiting = Ctl({"waiting", "QMC", "TARVO"}).out) != "1\n" && !back &&
           std::chrono::steady_clock::now() < give) {
    }
    // From the thread's start to its join the checks must be EXPECT: an ASSERT would return from
    // the test with the thread still joinable, and its destructor would terminate the whole
    // program.
    EXPECT_EQ(waiting, "1\n");
    EXPECT_NE(Ctl({"dump", "QMC"})
                  .out.find("queue TARVO type LOCAL depth 0 input 1 output 0 "
                            "waiting 1"),
              std::string::npos);
    // This message satisfies the waiting get and is consumed by it, which lets the join return
    // promptly.
    EXPECT_EQ(Ctl({"put", "QMC", "TARVO", "--text", "wake"}).status, 0);
    // The join comes before reason is read and before the connection is closed, since the thread
    // uses both.
    waiter.join();
    EXPECT_EQ(reason, 0);
    EXPECT_EQ(Ctl({"waiting", "QMC", "TARVO"}).out, "0\n");
    JXLONG cc, rc;
    JXLDisc(JXL_SERVER, &h, &cc, &rc);
    JxtRun unknown = Ctl({"waiting", "QMC", "NO.SUCH.Q"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.err.find("no local queue NO.SUCH.Q"), std::string::npos) << unknown.err;
}

TEST_F(Tools, CommandServerSwitchAndStrjxcsv) {
    ASSERT_EQ(Ctl({"start", "QMC", "0", "11", "710", "--cmdserver", "off"}).status, 0);
    // Opens the queue only to inquire, so the look does not add to the input count it reads. A
    // count of 1 means that the command server has the queue open. The -1 it starts from keeps a
    // failed inquiry from passing as 0.
    auto inputCount = [] {
        JXHCONN h = JXHC_UNUSABLE_HCONN;
        JXHOBJ o = JXHO_UNUSABLE_HOBJ;
        ConnectAndOpen("SYSTEM.ADMIN.COMMAND.QUEUE", JXOO_INQUIRE, &h, &o);
        JXLONG cc, rc;
        JXLONG selector = JXIA_OPEN_INPUT_COUNT, count = -1;
        JXLInq(JXL_SERVER, h, o, 1, &selector, 1, &count, 0, nullptr, &cc, &rc);
        JXLDisc(JXL_SERVER, &h, &cc, &rc);
        return count;
    };
    EXPECT_EQ(inputCount(), 0);
    JxtRun started = JxtRunProgram({JXT_STRJXCSV, "QMC"});
    EXPECT_EQ(started.status, 0) << started.out;
    EXPECT_EQ(inputCount(), 1);
    // Starting a command server that already runs succeeds as well.
    EXPECT_EQ(JxtRunProgram({JXT_STRJXCSV, "QMC"}).status, 0);
    EXPECT_EQ(Ctl({"cmdserver", "QMC", "off"}).status, 0);
    EXPECT_EQ(inputCount(), 0);
    // A slowed command server still holds its queue open, so the count goes back to 1.
    EXPECT_EQ(Ctl({"cmdserver", "QMC", "slow", "50"}).status, 0);
    EXPECT_EQ(inputCount(), 1);
    EXPECT_EQ(JxtRunProgram({JXT_STRJXCSV, "NOTRUNNING"}).status, 1);
    EXPECT_EQ(JxtRunProgram({JXT_STRJXCSV, "BAD NAME"}).status, 2);
    EXPECT_EQ(JxtRunProgram({JXT_STRJXCSV}).status, 2);
}

TEST_F(Tools, CredentialsAndDroppedConnections) {
    std::string trace = dir_.path + "/trace.txt";
    ASSERT_EQ(Ctl({"start", "QMC", "0", "11", "710", "--trace", trace}).status, 0);
    // The password comes from standard input, never from the command line.
    EXPECT_EQ(Ctl({"adduser", "QMC", "alice", "--groups", "operators"}, "s3cret\n").status, 0);
    EXPECT_EQ(Ctl({"auth", "QMC", "on"}).status, 0);
    // A successful connect is undone at once, and the disconnect overwrites rc. A result of 0
    // therefore means that both calls worked, while a refused connect returns its own reason.
    auto connect = [](const char* user, const char* password) {
        JxtCredentials cred(user, password);
        JXHCONN h = JXHC_UNUSABLE_HCONN;
        JXLONG cc, rc;
        char name[48] = "QMC";
        JXLConnx(JXL_SERVER, name, &cred.cno, &h, &cc, &rc);
        if (rc == 0) JXLDisc(JXL_SERVER, &h, &cc, &rc);
        return rc;
    };
    EXPECT_EQ(connect("alice", "s3cret"), 0);
    EXPECT_EQ(connect("alice", "wrong"), JXRC_NOT_AUTHORIZED);
    // An unknown user gets the same reason as a wrong password.
    EXPECT_EQ(connect("bob", "s3cret"), JXRC_NOT_AUTHORIZED);
    JXHCONN h;
    JXLONG cc, rc;
    char name[48] = "QMC";
    // With checking on, a connect that carries no credentials is refused too.
    JXLConn(JXL_SERVER, name, &h, &cc, &rc);
    EXPECT_EQ(rc, JXRC_NOT_AUTHORIZED);
    // The option changes the reason that refused applications are given, as the next connect
    // shows.
    EXPECT_EQ(Ctl({"auth", "QMC", "on", "--reason", "2217"}).status, 0);
    EXPECT_EQ(connect("alice", "wrong"), JXRC_CONNECTION_NOT_AUTHORIZED);
    EXPECT_EQ(Ctl({"auth", "QMC", "off"}).status, 0);
    JXLConn(JXL_SERVER, name, &h, &cc, &rc);
    ASSERT_EQ(rc, 0);
    // Exactly one connection is left to drop: the earlier ones were refused or already
    // disconnected, and h is still open.
    JxtRun drop = Ctl({"drop-connections", "QMC"});
    EXPECT_NE(drop.out.find("1 connections dropped"), std::string::npos) << drop.out;
    // The application learns of the drop at its next call.
    JXLCmit(JXL_SERVER, h, &cc, &rc);
    EXPECT_EQ(rc, JXRC_CONNECTION_BROKEN);
    JXLDisc(JXL_SERVER, &h, &cc, &rc);
    EXPECT_EQ(Ctl({"deluser", "QMC", "alice"}).status, 0);
    EXPECT_EQ(Ctl({"deluser", "QMC", "alice"}).status, 1);
    // The users file holds salted hashes only, readable by its owner alone.
    JxtRun ls = JxtRunProgram(
        {"/bin/sh", "-c",
         "stat -c %a '" + dir_.path + "/QMC/users'; cat '" + dir_.path + "/QMC/users'"});
    // The mode printed by stat takes the first four characters, newline included. The file's
    // contents follow in the same output, so the search below covers them.
    EXPECT_EQ(ls.out.substr(0, 4), "600\n");
    EXPECT_EQ(ls.out.find("s3cret"), std::string::npos);
    // The trace names every request, never what it carried.
    JxtRun traced = JxtRunProgram({"/bin/cat", trace});
    EXPECT_NE(traced.out.find(" op=2 "), std::string::npos) << traced.out;
    EXPECT_NE(traced.out.find("reason=2035"), std::string::npos);
    EXPECT_EQ(traced.out.find("s3cret"), std::string::npos);
}

// A resource manager of the units of work that is not available: every application's connect
// is answered with a warning, and the connection it makes works; once it is available again,
// or removed, connects are plain again.
TEST_F(Tools, AnUnavailableParticipantWarnsEveryConnect) {
    ASSERT_EQ(Ctl({"start", "QMC", "0", "11", "710"}).status, 0);
    auto connect = [](JXLONG* cc, JXLONG* rc) {
        JXHCONN h = JXHC_UNUSABLE_HCONN;
        char name[48] = "QMC";
        JXLConn(JXL_SERVER, name, &h, cc, rc);
        return h;
    };
    EXPECT_EQ(Ctl({"participant", "QMC", "RM1", "available"}).status, 0);
    // One unavailable participant is enough for the warning, although RM1 is available.
    EXPECT_EQ(Ctl({"participant", "QMC", "RM2", "unavailable"}).status, 0);
    JxtRun dump = Ctl({"dump", "QMC"});
    EXPECT_NE(dump.out.find("participant RM2 unavailable"), std::string::npos) << dump.out;
    JXLONG cc = -1, rc = -1;
    JXHCONN h = connect(&cc, &rc);
    EXPECT_EQ(cc, JXCC_WARNING);
    EXPECT_EQ(rc, JXRC_PARTICIPANT_NOT_AVAILABLE);
    // The warning must still come with a usable handle, so callers cannot treat every nonzero
    // reason as a failed connect.
    ASSERT_NE(h, JXHC_UNUSABLE_HCONN);
    JXLCmit(JXL_SERVER, h, &cc, &rc);
    EXPECT_EQ(rc, 0) << "the connection stands";
    JXLDisc(JXL_SERVER, &h, &cc, &rc);
    EXPECT_EQ(rc, 0);
    for (const char* state : {"available", "remove"}) {
        EXPECT_EQ(Ctl({"participant", "QMC", "RM2", state}).status, 0) << state;
        h = connect(&cc, &rc);
        EXPECT_EQ(cc, JXCC_OK) << state;
        EXPECT_EQ(rc, 0) << state;
        JXLDisc(JXL_SERVER, &h, &cc, &rc);
    }
}

// A started queue manager keeps no descriptor of its caller: the caller's output and error
// pipes, and any other descriptor it had open, reach their end once jxqmctl has returned.
TEST_F(Tools, AStartedServerKeepsNoDescriptorOfItsCaller) {
    // The first pipe becomes the child's standard output and error. The second is passed on under
    // its own number, standing for any descriptor a caller happens to have open.
    int output[2], other[2];
    ASSERT_EQ(pipe(output), 0);
    ASSERT_EQ(pipe(other), 0);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(output[1], 1);
        dup2(output[1], 2);
        // Only the reading ends are closed. The writing ends stay open across the exec, since
        // pipe() does not mark them close-on-exec, so jxqmctl starts with both.
        close(output[0]);
        close(other[0]);
        JxtExec({JXT_JXQMCTL, "--datadir", dir_.path, "start", "QMC", "0", "11", "710"});
    }
    // The parent must give up its own writing ends, or the reads below would never reach the end
    // of either pipe.
    close(output[1]);
    close(other[1]);
    int status = 0;
    // Once jxqmctl has been reaped, only the server it started could still hold a writing end.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Each pipe ends (a read gives 0) once nobody holds its writing end.
    auto ends = [](int fd) {
        char buffer[4096];
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            // Ten seconds with neither data nor an end means that somebody still holds the pipe.
            // Data such as the ready line is read and thrown away, and the loop polls again.
            if (poll(&p, 1, 10000) <= 0) return false;
            ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0) return n == 0;
        }
    };
    EXPECT_TRUE(ends(output[0]));
    EXPECT_TRUE(ends(other[0]));
    close(output[0]);
    close(other[0]);
    JXWDirEntry e;
    ASSERT_TRUE(JXTFindQm(dir_.path, "QMC", &e));
    std::string fd0 = "/proc/" + std::to_string(e.pid) + "/fd/0";
    char target[256] = {0};
    // readlink adds no terminator; the zeroed array and the byte held back supply it.
    ASSERT_GT(readlink(fd0.c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "/dev/null");
}

// What a user meets first: help, --datadir anywhere, where a missing queue manager was looked
// for, and options that say which is wrong and why.
TEST_F(Tools, HelpOptionsAndWhatIsWrong) {
    for (const char* help : {"help", "--help", "-h"}) {
        JxtRun r = JxtRunProgram({JXT_JXQMCTL, help});
        EXPECT_EQ(r.status, 0) << help;
        EXPECT_NE(r.out.find("put QM Q"), std::string::npos) << r.out;
    }
    JxtRun none = Ctl({"depth", "NOPE", "TARVO"});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("not listed in " + dir_.path + "/jxqm.dir"), std::string::npos)
        << none.err;
    EXPECT_NE(Ctl({"stop", "NOPE"}).err.find(dir_.path + "/jxqm.dir"), std::string::npos);
    ASSERT_EQ(Ctl({"start", "QMC", "0", "11", "710"}).status, 0);
    // Bypasses Ctl, which would put --datadir first; here it comes last.
    JxtRun late = JxtRunProgram({JXT_JXQMCTL, "depth", "QMC", "TARVO", "--datadir", dir_.path});
    EXPECT_EQ(late.status, 0) << late.err;
    EXPECT_EQ(late.out, "0\n");
    // Each row pairs a wrong command line with a piece of the expected error text. A piece may
    // stop before a part that is not pinned down, such as the upper limit of --count.
    struct {
        std::vector<std::string> args;
        const char* says;
    } rows[] = {
        {{"put", "QMC", "TARVO", "--priority"},
         "put: --priority needs a whole number from -1 to 9"},
        {{"put", "QMC", "TARVO", "--priority", "high"},
         "put: --priority takes a whole number from -1 to 9, not 'high'"},
        {{"put", "QMC", "TARVO", "--count", "0"}, "--count takes a whole number from 1 to"},
        {{"put", "QMC", "TARVO", "--msgid", "XYZ"}, "--msgid takes up to 48 hex digits"},
        {{"put", "QMC", "TARVO", "--frob"}, "put: unknown option '--frob'"},
        {{"get", "QMC", "TARVO", "--wait", "-5"}, "get: --wait takes a whole number from 0"},
        {{"wait-depth", "QMC", "TARVO", "many"}, "wait-depth needs the depth to wait for"},
        {{"cmdserver", "QMC", "fast"},
         "cmdserver takes normal, silent, slow MS, refuse REASON, off"},
        {{"cmdserver", "QMC", "refuse", "none"}, "cmdserver: refuse"},
        {{"auth", "QMC", "maybe"}, "auth takes on or off, not 'maybe'"},
        {{"participant", "QMC", "RM1", "gone"},
         "participant takes NAME available|unavailable|remove"},
        {{"stop", "QMC", "--now"}, "stop: unknown option '--now'"},
        {{"dump", "QMC", "extra"}, "dump: unknown option 'extra'"},
        {{"waiting", "QMC"}, "waiting needs QM Q"},
        {{"waiting", "QMC", "TARVO", "extra"}, "waiting: unknown option 'extra'"},
        {{"net", "sideways", "x.jxnet"}, "net takes up, down or status, not 'sideways'"},
        {{"frobnicate", "QMC"}, "unknown command 'frobnicate'"},
    };
    for (const auto& r : rows) {
        JxtRun run = Ctl(r.args);
        EXPECT_EQ(run.status, 2) << r.args[0];
        EXPECT_NE(run.err.find(r.says), std::string::npos) << run.err;
    }
}

// A put of several messages that stops part-way says how many went in; the dump names types
// and statuses and writes no control characters.
TEST_F(Tools, PartialPutsAndTheDump) {
    ASSERT_EQ(Ctl({"start", "QMC", "0", "11", "710"}).status, 0);
    ASSERT_EQ(Ctl({"define", "QMC", "DEFINE QLOCAL(SMALL) MAXDEPTH(3)"}).status, 0);
    // Each message is put on its own here: three fill the queue, the fourth fails, and the three
    // stay.
    JxtRun partial = Ctl({"put", "QMC", "SMALL", "--count", "5"});
    EXPECT_EQ(partial.status, 1);
    EXPECT_NE(partial.err.find("3 of 5 messages went in"), std::string::npos) << partial.err;
    EXPECT_EQ(Ctl({"depth", "QMC", "SMALL"}).out, "3\n");
    // The queue must be empty again, so that the next put gets part-way before it fails.
    ASSERT_EQ(Ctl({"define", "QMC", "CLEAR QLOCAL(SMALL)"}).status, 0);
    // In one unit of work the same failure on the fourth message takes back the first three,
    // leaving depth 0.
    JxtRun unit = Ctl({"put", "QMC", "SMALL", "--count", "5", "--syncpoint"});
    EXPECT_EQ(unit.status, 1);
    EXPECT_NE(unit.err.find("none of the 5 messages went in"), std::string::npos) << unit.err;
    EXPECT_EQ(Ctl({"depth", "QMC", "SMALL"}).out, "0\n");

    ASSERT_EQ(Ctl({"define", "QMC",
                   "SET CHLAUTH('SVR.CONN') TYPE(USERMAP) CLNTUSER('u') USERSRC(NOACCESS)"})
                  .status,
              0);
    ASSERT_EQ(Ctl({"define", "QMC",
                   "DEFINE CHANNEL(T.SDR) CHLTYPE(SDR) CONNAME('x(1)') "
                   "XMITQ(SMALL)"})
                  .status,
              0);
    ASSERT_EQ(Ctl({"chstatus", "QMC", "T.SDR", "5"}).status, 0);
    std::string dump = Ctl({"dump", "QMC"}).out;
    EXPECT_NE(dump.find("queue SMALL type LOCAL depth 0"), std::string::npos) << dump;
    EXPECT_NE(dump.find("channel T.SDR record status RETRYING"), std::string::npos) << dump;
    // The doubled backslash makes this match the four visible characters \x1F, the escaped form of
    // a control character in the record's key.
    EXPECT_NE(dump.find("chlauth SVR.CONN\\x1F"), std::string::npos) << dump;
    // Newline is the one control character allowed. Without the cast, a byte above 0x7F would be
    // negative where char is signed and would wrongly fail the comparison with 0x20.
    for (char c : dump)
        EXPECT_TRUE(c == '\n' || (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F))
            << int(static_cast<unsigned char>(c));
    // SMALL is empty at this point, so the get below returns this very message; its numeric type 8
    // is shown by name.
    JxtRun got = Ctl({"put", "QMC", "SMALL", "--type", "8"});
    EXPECT_NE(Ctl({"get", "QMC", "SMALL"}).out.find("type=DATAGRAM persistence=NOT_PERSISTENT"),
              std::string::npos);
}

} // namespace
