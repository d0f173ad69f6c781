// jxqmctl and strjxcsv against real queue managers.
#include <gtest/gtest.h>

#include <cstring>

#include "jxlapi.h"
#include "jxlcheck.h"
#include "jxtcred.h"
#include "jxtproc.h"

namespace {

class Tools : public ::testing::Test {
  protected:
    void SetUp() override { setenv("JX_DATA_DIR", dir_.path.c_str(), 1); }
    void TearDown() override { Ctl({"kill", "QMC"}); }

    JxtRun Ctl(std::vector<std::string> args, const std::string& input = "") {
        args.insert(args.begin(), {JXT_JXQMCTL, "--datadir", dir_.path});
        return JxtRunProgram(args, input);
    }

    JxtDir dir_;
};

TEST_F(Tools, StartPutBrowseGetDepthAndStop) {
    JxtRun start = Ctl({"start", "QMC", "0", "11", "710", "--default"});
    ASSERT_EQ(start.status, 0) << start.err;
    EXPECT_EQ(start.out.rfind("JXQMD READY QMC ", 0), 0u);
    EXPECT_EQ(Ctl({"put", "QMC", "TARVO", "--text", "hello", "--count", "3", "--priority", "7",
                   "--correlid", "C0FFEE", "--replyto", "R.Q@QM9"})
                  .status,
              0);
    EXPECT_EQ(Ctl({"depth", "QMC", "TARVO"}).out, "3\n");
    JxtRun browse = Ctl({"browse", "QMC", "TARVO", "--count", "5"});
    EXPECT_EQ(browse.status, 0);
    EXPECT_NE(browse.out.find("correlid=C0FFEE00"), std::string::npos) << browse.out;
    EXPECT_NE(browse.out.find("priority=7"), std::string::npos);
    EXPECT_NE(browse.out.find("replyto=R.Q@QM9"), std::string::npos);
    JxtRun get = Ctl({"get", "QMC", "TARVO", "--count", "2", "--hex"});
    EXPECT_NE(get.out.find("68656C6C6F"), std::string::npos) << get.out;
    EXPECT_EQ(Ctl({"wait-depth", "QMC", "TARVO", "1", "--timeout", "5"}).status, 0);
    EXPECT_EQ(Ctl({"get", "QMC", "NO.SUCH.Q"}).status, 1);
    EXPECT_NE(Ctl({"dump", "QMC"}).out.find("queue TARVO type 1 depth 1"), std::string::npos);
    EXPECT_EQ(Ctl({"stop", "QMC"}).status, 0);
    EXPECT_EQ(Ctl({"depth", "QMC", "TARVO"}).status, 1);
    EXPECT_EQ(Ctl({"frobnicate", "QMC"}).status, 2);
    EXPECT_EQ(Ctl({"put", "QMC", "TARVO", "--priority"}).status, 2);
}

TEST_F(Tools, CommandServerSwitchAndStrjxcsv) {
    ASSERT_EQ(Ctl({"start", "QMC", "0", "11", "710", "--cmdserver", "off"}).status, 0);
    auto inputCount = [this] {
        JXHCONN h;
        JXLONG cc, rc;
        char name[48] = "QMC";
        JXLConn(JXL_SERVER, name, &h, &cc, &rc);
        JXOD od = JXOD_DEFAULT;
        JXWPad(od.ObjectName, 48, "SYSTEM.ADMIN.COMMAND.QUEUE");
        JXHOBJ o;
        JXLOpen(JXL_SERVER, h, &od, JXOO_INQUIRE, &o, &cc, &rc);
        JXLONG selector = JXIA_OPEN_INPUT_COUNT, count = -1;
        JXLInq(JXL_SERVER, h, o, 1, &selector, 1, &count, 0, nullptr, &cc, &rc);
        JXLDisc(JXL_SERVER, &h, &cc, &rc);
        return count;
    };
    EXPECT_EQ(inputCount(), 0);
    JxtRun started = JxtRunProgram({JXT_STRJXCSV, "QMC"});
    EXPECT_EQ(started.status, 0) << started.out;
    EXPECT_EQ(inputCount(), 1);
    EXPECT_EQ(JxtRunProgram({JXT_STRJXCSV, "QMC"}).status, 0);
    EXPECT_EQ(Ctl({"cmdserver", "QMC", "off"}).status, 0);
    EXPECT_EQ(inputCount(), 0);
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
    EXPECT_EQ(connect("bob", "s3cret"), JXRC_NOT_AUTHORIZED);
    JXHCONN h;
    JXLONG cc, rc;
    char name[48] = "QMC";
    JXLConn(JXL_SERVER, name, &h, &cc, &rc);
    EXPECT_EQ(rc, JXRC_NOT_AUTHORIZED);
    EXPECT_EQ(Ctl({"auth", "QMC", "on", "--reason", "2217"}).status, 0);
    EXPECT_EQ(connect("alice", "wrong"), JXRC_CONNECTION_NOT_AUTHORIZED);
    EXPECT_EQ(Ctl({"auth", "QMC", "off"}).status, 0);
    JXLConn(JXL_SERVER, name, &h, &cc, &rc);
    ASSERT_EQ(rc, 0);
    JxtRun drop = Ctl({"drop-connections", "QMC"});
    EXPECT_NE(drop.out.find("1 connections dropped"), std::string::npos) << drop.out;
    JXLCmit(JXL_SERVER, h, &cc, &rc);
    EXPECT_EQ(rc, JXRC_CONNECTION_BROKEN);
    JXLDisc(JXL_SERVER, &h, &cc, &rc);
    EXPECT_EQ(Ctl({"deluser", "QMC", "alice"}).status, 0);
    EXPECT_EQ(Ctl({"deluser", "QMC", "alice"}).status, 1);
    // The users file holds salted hashes only, readable by its owner alone.
    JxtRun ls = JxtRunProgram(
        {"/bin/sh", "-c",
         "stat -c %a '" + dir_.path + "/QMC/users'; cat '" + dir_.path + "/QMC/users'"});
    EXPECT_EQ(ls.out.substr(0, 4), "600\n");
    EXPECT_EQ(ls.out.find("s3cret"), std::string::npos);
    // The trace names every request, never what it carried.
    JxtRun traced = JxtRunProgram({"/bin/cat", trace});
    EXPECT_NE(traced.out.find(" op=2 "), std::string::npos) << traced.out;
    EXPECT_NE(traced.out.find("reason=2035"), std::string::npos);
    EXPECT_EQ(traced.out.find("s3cret"), std::string::npos);
}

} // namespace
