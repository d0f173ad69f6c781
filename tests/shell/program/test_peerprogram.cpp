// Two copies of TARVO.exe under Wine, each with a configuration directory of its own, on one
// stand-in queue manager: each reads a reply queue of its own and knows the other as a
// partner location reached through its own. They monitor each other with peer messages (the
// trace of each shows the other's answers), a copy whose partner has stopped marks it as not
// responding (its settings window reads "No response"), and a request whose user id is not
// trusted is refused with its reason. One copy browses, copies, moves and deletes the messages
// of a queue of the other's location through the other's requests.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "jxtwin.h"
#include "programtest.h"
#include "shelltest.h"
#include "winharness.h"

namespace {

// The test's own connection to the stand-in, as another program of the queue manager has it.
struct StandInConnection {
    JxtLibrary lib;
    JXHCONN hconn = -1;
    bool Connect() {
        JXLONG cc, rc;
        if (lib.Load("jxm.dll")) lib.api.JXCONN("QM1", &hconn, &cc, &rc);
        return hconn != -1;
    }
    ~StandInConnection() {
        JXLONG cc, rc;
        if (hconn != -1) lib.api.JXDISC(&hconn, &cc, &rc);
    }
};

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
        dirB_ = SecondCopyDir();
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
        StartWith(tarvo, main, "-T " + DirArgument(dir));
    }
    // Puts messages to a queue of the stand-in with the test's own connection, each with its
    // descriptor and data.
    static void PutMessages(const char* queue,
                            const std::vector<std::pair<JXMD, std::string>>& messages) {
        StandInConnection c;
        ASSERT_TRUE(c.Connect());
        JXHOBJ out = OpenStandInQueue(c.lib, c.hconn, queue, JXOO_OUTPUT);
        ASSERT_NE(out, -1);
        JXLONG cc, rc;
        for (auto [md, data] : messages) {
            JXPMO pmo = JXPMO_DEFAULT;
            pmo.Options = JXPMO_NO_SYNCPOINT;
            c.lib.api.JXPUT(c.hconn, out, &md, &pmo, static_cast<JXLONG>(data.size()), data.data(),
                            &cc, &rc);
            ASSERT_NE(cc, JXCC_FAILED) << rc;
        }
        c.lib.api.JXCLOSE(c.hconn, &out, 0, &cc, &rc);
    }
    // The data of every message of a stand-in queue in order (browsed), and their formats.
    static std::vector<std::string> QueueMessages(const char* queue,
                                                  std::vector<std::string>* formats = nullptr) {
        std::vector<std::string> all;
        StandInConnection c;
        if (!c.Connect()) return {"<no connection>"};
        JxtLibrary& lib = c.lib;
        JXHCONN hconn = c.hconn;
        JXLONG cc, rc;
        JXHOBJ in = OpenStandInQueue(lib, hconn, queue, JXOO_BROWSE);
        JXLONG options = JXGMO_BROWSE_FIRST | JXGMO_NO_SYNCPOINT;
        for (; in != -1;) {
            std::vector<char> buffer(4096);
            JXMD md = JXMD_DEFAULT;
            JXGMO gmo = JXGMO_DEFAULT;
            gmo.Options = options;
            JXLONG length = 0;
            lib.api.JXGET(hconn, in, &md, &gmo, static_cast<JXLONG>(buffer.size()), buffer.data(),
                          &length, &cc, &rc);
            if (cc == JXCC_FAILED) break;
            all.emplace_back(buffer.data(), static_cast<size_t>(length));
            if (formats) formats->emplace_back(md.Format, 8);
            options = JXGMO_BROWSE_NEXT | JXGMO_NO_SYNCPOINT;
        }
        if (in != -1) lib.api.JXCLOSE(hconn, &in, 0, &cc, &rc);
        return all;
    }
    // A copy that reaches its partner's location through its own and sends the system's own
    // requests for it to the partner's reply queue. more: further profile lines.
    static std::string RequesterConfig(const char* own, const char* partner,
                                       const std::string& more = "") {
        return std::string("AP:\nver=702\nmonitor\nmainobjs\nobjr=1\n") + more + "QM:QM1 \"Copy " +
               own + "\" 11 710\nrq=TARVO." + own + ".REPLY\nauto\nQM:QM1 \"Partner " + partner +
               "\" 11 710\njx=TARVO." + partner + ".REPLY\nsq=TARVO." + partner +
               ".REPLY\nviaqm=\"QM1\"\nobjd\n";
    }
    // Copy A asks copy B for the queues of B's location.
    void StartPair(Program& a, HWND* mainA, Program& b, HWND* mainB, const std::string& more = "") {
        ShellWriteFile(dir_ + "TARVO.CFG", RequesterConfig("A", "B", more));
        ShellWriteFile(dirB_ + "TARVO.CFG", Config("B", "A"));
        ASSERT_NO_FATAL_FAILURE(Start(a, dir_, mainA));
        ASSERT_NO_FATAL_FAILURE(Start(b, dirB_, mainB));
    }
    // A's message list of a queue of B's location, once the view shows the queue.
    static HWND OpenMessageList(Program& a, HWND mainA, const char* queue) {
        RemoteTree tree(a.pi.dwProcessId, GetDlgItem(mainA, 10));
        EXPECT_TRUE(tree.Ok());
        EXPECT_TRUE(winharness::PumpUntil(
            [&] {
                return tree.Find({"Partner B", "Queues", queue}).image >= 0;
            },
            90000));
        EXPECT_TRUE(tree.Select({"Partner B", "Queues", queue}));
        PostMessageA(mainA, WM_COMMAND, 566, 0);
        HWND list = nullptr;
        EXPECT_TRUE(winharness::PumpUntil(
            [&] { return (list = FindDialog(a.pi.dwProcessId, "Message List")) != nullptr; },
            30000));
        return list;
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
    StandInConnection c;
    ASSERT_TRUE(c.Connect());
    JxtLibrary& lib = c.lib;
    JXHCONN hconn = c.hconn;
    JXLONG cc, rc;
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

    // Copy B stops: A's partner no longer answers and A marks it as not responding.
    PostMessageA(mainB, WM_CLOSE, 0, 0);
    ASSERT_TRUE(b.Ended(CONNECT_BUDGET_MS));
    EXPECT_TRUE(
        winharness::PumpUntil([&] { return Text(statusA) == "1 of 2 are in error."; }, 120000))
        << Text(statusA);
    // The partner's settings window says so.
    RemoteTree tree(a.pi.dwProcessId, GetDlgItem(mainA, 10));
    ASSERT_TRUE(tree.Ok());
    ASSERT_TRUE(tree.Select({"Partner B"}));
    PostMessageA(mainA, WM_COMMAND, 749, 0);
    HWND settings = nullptr;
    ASSERT_TRUE(winharness::PumpUntil(
        [&] {
            return (settings = FindProcessWindow(a.pi.dwProcessId, nullptr, "Location Settings")) !=
                   nullptr;
        },
        CONNECT_BUDGET_MS));
    HWND state = FindControl(settings, 103);
    EXPECT_TRUE(winharness::PumpUntil(
        [&] { return Text(state).find("No response") != std::string::npos; }, CONNECT_BUDGET_MS))
        << Text(state);
    PostMessageA(settings, WM_CLOSE, 0, 0);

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
    std::vector<std::pair<JXMD, std::string>> messages;
    for (std::string text : {"first message", "second message", "third message"}) {
        JXMD md = JXMD_DEFAULT;
        memcpy(md.Format, "JXSTR   ", 8);
        messages.emplace_back(md, text);
    }
    ASSERT_NO_FATAL_FAILURE(PutMessages("PEER.Q", messages));

    Program a, b;
    HWND mainA = nullptr, mainB = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartPair(a, &mainA, b, &mainB));
    HWND list = OpenMessageList(a, mainA, "PEER.Q");
    ASSERT_NE(list, nullptr);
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

// Copy A copies, moves and deletes messages of a queue of copy B's location from its message
// list: each goes as the system's own request to B, B does it on its own connection, the
// stand-in's queues show the result, and A shows the outcome as information. Messages that
// carry a transmission header go where their header says, without the header.
TEST_F(PeerProgram_, MessagesAreCopiedMovedAndDeletedThroughTheOtherCopysRequests) {
    std::string answer;
    ASSERT_TRUE(qm_.Admin("script", {"DEFINE QLOCAL(PEER.Q)", "DEFINE QLOCAL(PEER.FWD)"}, &answer))
        << answer;
    std::vector<std::pair<JXMD, std::string>> messages;
    for (std::string text : {"forwarded one", "forwarded two"}) {
        JXXQH xqh = JXXQH_DEFAULT;
        memset(xqh.RemoteQName, ' ', 48);
        memcpy(xqh.RemoteQName, "PEER.FWD", 8);
        memset(xqh.RemoteQMgrName, ' ', 48);
        memcpy(xqh.RemoteQMgrName, "QM1", 3);
        memcpy(xqh.MsgDesc.Format, "JXSTR   ", 8);
        JXMD md = JXMD_DEFAULT;
        memcpy(md.Format, "JXXMIT  ", 8);
        messages.emplace_back(md, std::string(reinterpret_cast<char*>(&xqh), sizeof(xqh)) + text);
    }
    JXMD plain = JXMD_DEFAULT;
    memcpy(plain.Format, "JXSTR   ", 8);
    messages.emplace_back(plain, "plain three");
    ASSERT_NO_FATAL_FAILURE(PutMessages("PEER.Q", messages));

    // No question before each operation, and the list refreshed after it.
    Program a, b;
    HWND mainA = nullptr, mainB = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartPair(a, &mainA, b, &mainB, "pom=FFFFFFFF po=310A1B po3=20\n"));
    HWND list = OpenMessageList(a, mainA, "PEER.Q");
    ASSERT_NE(list, nullptr);
    RemoteLines lines(a.pi.dwProcessId, list);
    HWND box = GetDlgItem(GetDlgItem(list, 28), 16);
    HWND status = GetDlgItem(list, 17);
    // Selects these lines (the messages at those places), once the list shows count lines.
    auto select = [&](size_t count, std::vector<int> chosen) {
        return winharness::PumpUntil(
            [&] {
                if (lines.Lines().size() != count) return false;
                SendMessageA(box, LB_SELITEMRANGE, FALSE, MAKELPARAM(0, count - 1));
                for (int i : chosen)
                    SendMessageA(box, LB_SELITEMRANGE, TRUE, MAKELPARAM(i, i));
                return SendMessageA(box, LB_GETSELCOUNT, 0, 0) ==
                       static_cast<LRESULT>(chosen.size());
            },
            30000);
    };
    auto shows = [&](const std::string& text) {
        return winharness::PumpUntil([&] { return Text(status) == text; }, 30000);
    };

    // Forwarded by their headers (target queue and queue manager "*"): the two messages reach
    // the queue their header names, each without its 428 header bytes; the source keeps them.
    HWND fields = FindControl(list, 19);
    std::string labels;
    EXPECT_TRUE(winharness::PumpUntil(
        [&] {
            labels.clear();
            for (const FieldLine& f : Fields(fields))
                labels += f.label + "|";
            return FieldLineOf(fields, "Target QM") >= 0;
        },
        30000))
        << labels;
    for (const char* label : {"Target Queue", "Target QM"}) {
        ASSERT_NO_FATAL_FAILURE(ActivateField(fields, label, 30000));
        ASSERT_NO_FATAL_FAILURE(TypeIntoField(fields, "*"));
    }
    PostMessageA(list, WM_COMMAND, 600, 0);
    ASSERT_TRUE(select(3, {0, 1}));
    PostMessageA(list, WM_COMMAND, 597, 0);
    EXPECT_TRUE(shows("2 messages copied")) << Text(status);
    std::vector<std::string> formats;
    EXPECT_EQ(QueueMessages("PEER.FWD", &formats),
              (std::vector<std::string>{"forwarded one", "forwarded two"}));
    EXPECT_EQ(formats, (std::vector<std::string>{"JXSTR   ", "JXSTR   "}));
    EXPECT_EQ(QueueMessages("PEER.Q").size(), 3u);
    EXPECT_TRUE(TraceHas(dirB_, "Command(1007)"));

    // A move takes the message from the source.
    PostMessageA(list, WM_COMMAND, 1, 0);
    ASSERT_TRUE(select(3, {1}));
    PostMessageA(list, WM_COMMAND, 598, 0);
    EXPECT_TRUE(shows("1 message moved")) << Text(status);
    std::vector<std::string> forwarded = QueueMessages("PEER.FWD");
    ASSERT_EQ(forwarded.size(), 3u);
    EXPECT_EQ(forwarded.back(), "forwarded two");
    std::vector<std::string> left = QueueMessages("PEER.Q");
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[1], "plain three");
    EXPECT_EQ(left[0].size(), sizeof(JXXQH) + 13) << "the source keeps its message whole";

    // A delete.
    PostMessageA(list, WM_COMMAND, 1, 0);
    ASSERT_TRUE(select(2, {1}));
    std::vector<std::string> shownNow = lines.Lines();
    ASSERT_EQ(shownNow.size(), 2u) << "the list did not answer for its lines";
    EXPECT_NE(shownNow[1].find("plain three"), std::string::npos) << shownNow[1];
    PostMessageA(list, WM_COMMAND, 599, 0);
    EXPECT_TRUE(shows("1 message deleted")) << Text(status);
    EXPECT_EQ(QueueMessages("PEER.Q").size(), 1u);
    EXPECT_TRUE(TraceHas(dirB_, "Command(1009)"));

    PostMessageA(mainA, WM_CLOSE, 0, 0);
    PostMessageA(mainB, WM_CLOSE, 0, 0);
    ASSERT_TRUE(a.Ended(CONNECT_BUDGET_MS));
    ASSERT_TRUE(b.Ended(CONNECT_BUDGET_MS));
}

} // namespace
