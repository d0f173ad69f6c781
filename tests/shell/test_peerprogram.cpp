// Two copies of TARVO.exe under Wine, each with a configuration directory of its own, on one
// stand-in queue manager: each reads a reply queue of its own and knows the other as a
// partner location reached through its own. They monitor each other with peer messages (the
// trace of each shows the other's answers), a copy whose partner has stopped marks it as not
// responding, and a request whose user id is not trusted is refused with its reason.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "jxtwin.h"
#include "programtest.h"
#include "shelltest.h"
#include "winharness.h"

namespace {

class PeerProgram_ : public ProgramFixture {
  protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        std::string answer;
        ASSERT_TRUE(qm_.Admin("script",
                              {"DEFINE QLOCAL(TARVO.A.REPLY)", "DEFINE QLOCAL(TARVO.B.REPLY)",
                               "DEFINE QLOCAL(TEST.ANSWERS)"},
                              &answer))
            << answer;
        dirB_ = ShellTempDir("program-b");
        for (const char* f : {"TARVO.CFG", "TARVO.BAK", "TARVO.CFN", "rt58.trc"}) {
            DeleteFileA((dir_ + f).c_str());
            DeleteFileA((dirB_ + f).c_str());
        }
    }
    // A copy's configuration: its own location on QM1 with a reply queue of its own, and the
    // partner's reply queue as a location reached through it; both monitored every 20 s.
    static std::string Config(const char* own, const char* partner) {
        return std::string("AP:\nver=702\nmonitor\n") + "QM:QM1 \"Copy " + own +
               "\" 11 710\nrq=TARVO." + own + ".REPLY\nauto\ninterval=20x20\n" +
               "QM:QM1 \"Partner " + partner + "\" 11 710\njx=TARVO." + partner +
               ".REPLY\nviaqm=\"QM1\"\ninterval=20x20\n";
    }
    void Start(Program& tarvo, const std::string& dir, HWND* main) {
        ASSERT_TRUE(tarvo.Start("-T -f \"" + dir.substr(0, dir.size() - 1) + "\""));
        ASSERT_TRUE(winharness::PumpUntil(
            [&] {
                return (*main = FindProcessWindow(tarvo.pi.dwProcessId, "TARVO", nullptr)) !=
                       nullptr;
            },
            START_BUDGET_MS));
    }
    static bool TraceHas(const std::string& dir, const std::string& text) {
        return ShellFileExists(dir + "rt58.trc") &&
               ShellReadFile(dir + "rt58.trc").find(text) != std::string::npos;
    }
    std::string dirB_;
};

TEST_F(PeerProgram_, CopiesMonitorEachOtherAndNoticeAStoppedPartner) {
    ShellWriteFile(dir_ + "TARVO.CFG", Config("A", "B"));
    ShellWriteFile(dirB_ + "TARVO.CFG", Config("B", "A"));
    Program a, b;
    HWND mainA = nullptr, mainB = nullptr;
    ASSERT_NO_FATAL_FAILURE(Start(a, dir_, &mainA));
    ASSERT_NO_FATAL_FAILURE(Start(b, dirB_, &mainB));
    HWND statusA = GetDlgItem(mainA, 11);

    // Each sees the other's answer to its monitor message.
    EXPECT_TRUE(winharness::PumpUntil(
        [&] { return TraceHas(dir_, "Monitor answer from QM1/TARVO.B.REPLY"); }, 90000));
    EXPECT_TRUE(winharness::PumpUntil(
        [&] { return TraceHas(dirB_, "Monitor answer from QM1/TARVO.A.REPLY"); }, 90000));
    EXPECT_TRUE(winharness::PumpUntil([&] { return Text(statusA) == "No errors detected."; },
                                      CONNECT_BUDGET_MS))
        << Text(statusA);

    // A request of a user that is not trusted, put to copy A's reply queue as another
    // program would, is refused with reason 2035 and changes nothing.
    JxtLibrary lib;
    ASSERT_TRUE(lib.Load("jxm.dll"));
    JXLONG cc, rc;
    JXHCONN hconn = -1;
    lib.api.JXCONN("QM1", &hconn, &cc, &rc);
    ASSERT_NE(cc, JXCC_FAILED) << rc;
    JXHOBJ out =
        OpenStandInQueue(lib, hconn, "TARVO.A.REPLY", JXOO_OUTPUT | JXOO_SET_IDENTITY_CONTEXT);
    JXHOBJ in = OpenStandInQueue(lib, hconn, "TEST.ANSWERS", JXOO_INPUT_SHARED);
    ASSERT_NE(out, -1);
    ASSERT_NE(in, -1);
    JXCFH request = JXCFH_DEFAULT;
    request.Command = 1009; // delete messages
    JXMD md = RequestDescriptor("TEST.ANSWERS", "QM1");
    memcpy(md.UserIdentifier, "mallory     ", 12);
    JXPMO pmo = JXPMO_DEFAULT;
    pmo.Options = JXPMO_NO_SYNCPOINT | JXPMO_SET_IDENTITY_CONTEXT;
    lib.api.JXPUT(hconn, out, &md, &pmo, sizeof(request), &request, &cc, &rc);
    ASSERT_NE(cc, JXCC_FAILED) << rc;
    std::vector<char> reply(2000);
    JXMD got = JXMD_DEFAULT;
    JXGMO gmo = JXGMO_DEFAULT;
    gmo.Options = JXGMO_WAIT | JXGMO_NO_SYNCPOINT;
    gmo.WaitInterval = 30000;
    JXLONG length = 0;
    lib.api.JXGET(hconn, in, &got, &gmo, static_cast<JXLONG>(reply.size()), reply.data(), &length,
                  &cc, &rc);
    ASSERT_NE(cc, JXCC_FAILED) << rc;
    JXCFH header;
    ASSERT_GE(length, static_cast<JXLONG>(sizeof(header)));
    memcpy(&header, reply.data(), sizeof(header));
    EXPECT_EQ(header.Command, 1009);
    EXPECT_EQ(header.CompCode, JXCC_FAILED);
    EXPECT_EQ(header.Reason, 2035);
    EXPECT_NE(std::string(reply.data(), static_cast<size_t>(length)).find("user 'mallory'"),
              std::string::npos);
    EXPECT_TRUE(TraceHas(dir_, "Refused request 1009 from user 'mallory'"));
    lib.api.JXCLOSE(hconn, &out, 0, &cc, &rc);
    lib.api.JXCLOSE(hconn, &in, 0, &cc, &rc);
    lib.api.JXDISC(&hconn, &cc, &rc);

    // Copy B stops: A's partner no longer answers and A marks it as not responding.
    PostMessageA(mainB, WM_CLOSE, 0, 0);
    ASSERT_TRUE(b.Ended(CONNECT_BUDGET_MS));
    EXPECT_TRUE(
        winharness::PumpUntil([&] { return Text(statusA) == "1 of 2 are in error."; }, 120000))
        << Text(statusA);

    PostMessageA(mainA, WM_CLOSE, 0, 0);
    ASSERT_TRUE(a.Ended(CONNECT_BUDGET_MS));
    EXPECT_EQ(TarvoConnections(qm_), 0);
}

// Copy A browses a queue of copy B's location in its own message list: the browse goes as the
// system's own request to B's reply queue, B reads the queue and answers, and A lists what B
// read.
TEST_F(PeerProgram_, ACopyBrowsesAQueueThroughTheOtherCopysRequests) {
    std::string answer;
    ASSERT_TRUE(qm_.Admin("script", {"DEFINE QLOCAL(PEER.Q)"}, &answer)) << answer;
    JxtLibrary lib;
    ASSERT_TRUE(lib.Load("jxm.dll"));
    JXLONG cc, rc;
    JXHCONN hconn = -1;
    lib.api.JXCONN("QM1", &hconn, &cc, &rc);
    ASSERT_NE(cc, JXCC_FAILED) << rc;
    JXHOBJ out = OpenStandInQueue(lib, hconn, "PEER.Q", JXOO_OUTPUT);
    ASSERT_NE(out, -1);
    for (std::string text : {"first message", "second message", "third message"}) {
        JXMD md = JXMD_DEFAULT;
        memcpy(md.Format, "JXSTR   ", 8);
        JXPMO pmo = JXPMO_DEFAULT;
        pmo.Options = JXPMO_NO_SYNCPOINT;
        lib.api.JXPUT(hconn, out, &md, &pmo, static_cast<JXLONG>(text.size()), text.data(), &cc,
                      &rc);
        ASSERT_NE(cc, JXCC_FAILED) << rc;
    }
    lib.api.JXCLOSE(hconn, &out, 0, &cc, &rc);
    lib.api.JXDISC(&hconn, &cc, &rc);

    // A reaches B's location through its own, and puts the system's own requests to B's reply
    // queue.
    ShellWriteFile(dir_ + "TARVO.CFG",
                   "AP:\nver=702\nmonitor\nmainobjs\nobjr=1\nQM:QM1 \"Copy A\" 11 710\n"
                   "rq=TARVO.A.REPLY\nauto\nQM:QM1 \"Partner B\" 11 710\njx=TARVO.B.REPLY\n"
                   "sq=TARVO.B.REPLY\nviaqm=\"QM1\"\nobjd\n");
    ShellWriteFile(dirB_ + "TARVO.CFG", Config("B", "A"));
    Program a, b;
    HWND mainA = nullptr, mainB = nullptr;
    ASSERT_NO_FATAL_FAILURE(Start(a, dir_, &mainA));
    ASSERT_NO_FATAL_FAILURE(Start(b, dirB_, &mainB));
    RemoteTree tree(a.pi.dwProcessId, GetDlgItem(mainA, 10));
    ASSERT_TRUE(tree.Ok());
    ASSERT_TRUE(winharness::PumpUntil(
        [&] {
            return tree.Find({"Partner B", "Queues", "PEER.Q"}).image >= 0;
        },
        90000));
    ASSERT_TRUE(tree.Select({"Partner B", "Queues", "PEER.Q"}));
    PostMessageA(mainA, WM_COMMAND, 566, 0);
    HWND list = nullptr;
    ASSERT_TRUE(winharness::PumpUntil(
        [&] { return (list = FindDialog(a.pi.dwProcessId, "Message List")) != nullptr; }, 30000));
    RemoteLines lines(a.pi.dwProcessId, list);
    std::vector<std::string> shown;
    EXPECT_TRUE(winharness::PumpUntil(
        [&] {
            shown = lines.Lines();
            return shown.size() == 3;
        },
        30000))
        << shown.size();
    std::string all;
    for (const std::string& l : shown)
        all += l + "\n";
    EXPECT_NE(all.find("first message"), std::string::npos) << all;
    EXPECT_NE(all.find("third message"), std::string::npos) << all;
    // B served the browse.
    EXPECT_TRUE(TraceHas(dirB_, "Command(1002)"));

    PostMessageA(mainA, WM_CLOSE, 0, 0);
    PostMessageA(mainB, WM_CLOSE, 0, 0);
    ASSERT_TRUE(a.Ended(CONNECT_BUDGET_MS));
    ASSERT_TRUE(b.Ended(CONNECT_BUDGET_MS));
}

} // namespace
