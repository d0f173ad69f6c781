// Talk between two copies of TARVO.exe on one stand-in queue manager (as the peer tests run
// them): each knows the other as a location reached through its own. A line typed and sent in
// one copy's talk window arrives without its trailing blanks in the other copy's window, which
// opens for it; lines keep their order; with "Alert" off no alert is asked for; a line comes
// forward for a moment and the operator's typing goes on where it was. A line from a
// queue manager and queue no location names opens nothing and adds no location, and a line
// longer than a talk line shows its first 399 characters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "shelltest.h"
#include "toolprogram.h"
#include "winharness.h"

namespace {

enum : int { T_ALERT = 154, T_TRANSCRIPT = 123, T_ENTRY = 124, T_SEND = 1 };

class TalkProgram : public ToolProgram {
  protected:
    void SetUp() override {
        ToolProgram::SetUp();
        Script({"DEFINE QLOCAL(TARVO.A.REPLY)", "DEFINE QLOCAL(TARVO.B.REPLY)"});
        dirB_ = SecondCopyDir();
    }
    // A copy's configuration: its own location on QM1 with a reply queue of its own, and the
    // partner's reply queue (its server queue) as a location reached through it.
    static std::string Config(const char* own, const char* partner) {
        return std::string("AP:\nver=702\nmonitor\n") + "QM:QM1 \"Copy " + own +
               "\" 11 710\nrq=TARVO." + own + ".REPLY\nauto\n" + "QM:QM1 \"Partner " + partner +
               "\" 11 710\njx=TARVO." + partner + ".REPLY\nsq=TARVO." + partner +
               ".REPLY\nviaqm=\"QM1\"\n";
    }
    void Start(Program& tarvo, const std::string& dir, HWND* main) {
        ASSERT_NO_FATAL_FAILURE(StartWith(tarvo, main, "-T " + DirArgument(dir)));
        RemoteTree tree(tarvo.pi.dwProcessId, GetDlgItem(*main, 10));
        ASSERT_TRUE(tree.Ok());
        const std::string own = dir == dir_ ? "Copy A" : "Copy B";
        ASSERT_TRUE(winharness::PumpUntil([&] { return tree.Find({own}).image == 1; },
                                          TOOL_BUDGET_MS));
    }
    // A talk line as another program puts it: sent from that queue manager and queue.
    static void PutLine(const char* queue, const char* replyQm, const char* replyQueue,
                        const std::string& data) {
        StandIn c;
        ASSERT_TRUE(c.Connect("QM1"));
        JXHOBJ out = OpenStandInQueue(c.lib, c.hconn, queue, JXOO_OUTPUT);
        ASSERT_NE(out, -1);
        JXMD md = JXMD_DEFAULT;
        memcpy(md.Format, "        ", 8);
        memset(md.ReplyToQ, ' ', sizeof(md.ReplyToQ));
        memcpy(md.ReplyToQ, replyQueue, strlen(replyQueue));
        memset(md.ReplyToQMgr, ' ', sizeof(md.ReplyToQMgr));
        memcpy(md.ReplyToQMgr, replyQm, strlen(replyQm));
        JXPMO pmo = JXPMO_DEFAULT;
        pmo.Options = JXPMO_NO_SYNCPOINT;
        JXLONG cc, rc;
        c.lib.api.JXPUT(c.hconn, out, &md, &pmo, static_cast<JXLONG>(data.size()),
                        const_cast<char*>(data.data()), &cc, &rc);
        ASSERT_NE(cc, JXCC_FAILED) << rc;
        c.lib.api.JXCLOSE(c.hconn, &out, 0, &cc, &rc);
    }
    int TraceCount(const std::string& dir, const std::string& text) {
        std::string trace = ShellFileExists(dir + "rt58.trc") ? ShellReadFile(dir + "rt58.trc") : "";
        int n = 0;
        for (size_t at = trace.find(text); at != std::string::npos; at = trace.find(text, at + 1))
            n++;
        return n;
    }
    std::string dirB_;
};

TEST_F(TalkProgram, LinesTravelBetweenTwoCopies) {
    ShellWriteFile(dir_ + "TARVO.CFG", Config("A", "B"));
    ShellWriteFile(dirB_ + "TARVO.CFG", Config("B", "A"));
    Program a, b;
    HWND mainA = nullptr, mainB = nullptr;
    ASSERT_NO_FATAL_FAILURE(Start(a, dir_, &mainA));
    ASSERT_NO_FATAL_FAILURE(Start(b, dirB_, &mainB));

    // Copy A's talk window for its partner, from the location's menu (Ctrl-T's command).
    RemoteTree treeA(a.pi.dwProcessId, GetDlgItem(mainA, 10));
    ASSERT_TRUE(treeA.Select({"Partner B"}));
    PostMessageA(mainA, WM_COMMAND, 532, 0);
    HWND talkA = WaitTitled(a.pi.dwProcessId, "Talk : Partner B");
    ASSERT_NE(talkA, nullptr);
    EXPECT_EQ(SendMessageA(FindControl(talkA, T_ALERT), BM_GETCHECK, 0, 0), BST_CHECKED);
    // Typed key by key, with blanks after it.
    HWND entry = FindControl(talkA, T_ENTRY);
    ASSERT_TRUE(FocusForKeys(entry, TOOL_BUDGET_MS));
    TypeKeys("hello there   ");
    ASSERT_TRUE(winharness::PumpUntil([&] { return Text(entry) == "hello there   "; },
                                      TOOL_BUDGET_MS));
    Press(talkA, T_SEND);
    ASSERT_TRUE(winharness::PumpUntil([&] { return Text(entry).empty(); }, TOOL_BUDGET_MS));
    EXPECT_EQ(Text(FindControl(talkA, T_TRANSCRIPT)), ">> : hello there\r\n");

    // Copy B opens its window for the sender and shows the line without the blanks.
    HWND talkB = WaitTitled(b.pi.dwProcessId, "Talk : Partner A");
    ASSERT_NE(talkB, nullptr);
    HWND transcriptB = FindControl(talkB, T_TRANSCRIPT);
    EXPECT_TRUE(winharness::PumpUntil(
        [&] { return Text(transcriptB) == "<< : hello there\r\n"; }, TOOL_BUDGET_MS))
        << Text(transcriptB);
    EXPECT_EQ(TraceCount(dirB_, "Talk alert for Partner A"), 1);
    ShellShot(talkB, "talk-window");

    // Send with nothing typed: the box, and nothing goes.
    Press(talkA, T_SEND);
    HWND box = WaitTitled(a.pi.dwProcessId, "Parameter error");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(BoxText(box), "Field is mandatory");
    AnswerBox(box, IDOK);
    ASSERT_TRUE(winharness::PumpUntil([&] { return !IsWindow(box); }, TOOL_BUDGET_MS));

    // Two lines in a row keep their order; with "Alert" off no alert is asked for. The first
    // ends with a line end typed (Ctrl+Enter), which goes no more than trailing blanks do.
    SendMessageA(FindControl(talkB, T_ALERT), BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessageA(FindControl(talkB, T_ALERT), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    ASSERT_TRUE(FocusForKeys(entry, TOOL_BUDGET_MS));
    TypeKeys("second line");
    PressKey(VK_RETURN, {VK_CONTROL});
    ASSERT_TRUE(winharness::PumpUntil([&] { return Text(entry) == "second line\r\n"; },
                                      TOOL_BUDGET_MS))
        << Text(entry);
    Press(talkA, T_SEND);
    ASSERT_TRUE(winharness::PumpUntil([&] { return Text(entry).empty(); }, TOOL_BUDGET_MS));
    // The third arrives while B's window is minimised: it comes back with the line.
    ShowWindow(talkB, SW_MINIMIZE);
    ASSERT_TRUE(winharness::PumpUntil([&] { return IsIconic(talkB) != FALSE; }, TOOL_BUDGET_MS));
    ASSERT_TRUE(FocusForKeys(entry, TOOL_BUDGET_MS));
    SetField(talkA, T_ENTRY, "third line");
    Press(talkA, T_SEND);
    ASSERT_TRUE(winharness::PumpUntil([&] { return Text(entry).empty(); }, TOOL_BUDGET_MS));
    const std::string three = "<< : hello there\r\n<< : second line\r\n<< : third line\r\n";
    EXPECT_TRUE(winharness::PumpUntil([&] { return Text(transcriptB) == three; }, TOOL_BUDGET_MS))
        << Text(transcriptB);
    EXPECT_TRUE(winharness::PumpUntil([&] { return !IsIconic(talkB) && IsWindowVisible(talkB); },
                                      TOOL_BUDGET_MS));
    EXPECT_EQ(TraceCount(dirB_, "Talk alert for Partner A"), 1);
    // B's window was in front only for a moment: the foreground is back where the operator
    // was, and what is typed next goes on into A's entry.
    EXPECT_TRUE(winharness::PumpUntil([&] { return GetForegroundWindow() == talkA; },
                                      TOOL_BUDGET_MS));
    TypeKeys("typed on");
    EXPECT_TRUE(winharness::PumpUntil([&] { return Text(entry) == "typed on"; }, TOOL_BUDGET_MS))
        << Text(entry);
    SetField(talkA, T_ENTRY, "");

    // A line from a queue manager and queue no location of B names: refused as other untrusted
    // peer messages are, nothing opened or added.
    int refusals = TraceCount(dirB_, "peer message '\"'");
    ASSERT_NO_FATAL_FAILURE(PutLine("TARVO.B.REPLY", "QMX", "STRANGER.Q", "\"intruder"));
    // Then one from A's queue, longer than a line: its first 399 characters.
    ASSERT_NO_FATAL_FAILURE(
        PutLine("TARVO.B.REPLY", "QM1", "TARVO.A.REPLY", "\"" + std::string(5000, 'z')));
    const std::string cut = three + "<< : " + std::string(399, 'z') + "\r\n";
    EXPECT_TRUE(winharness::PumpUntil([&] { return Text(transcriptB) == cut; }, TOOL_BUDGET_MS))
        << Text(transcriptB).size();
    EXPECT_EQ(TraceCount(dirB_, "peer message '\"'"), refusals + 1);
    EXPECT_EQ(FindTitled(b.pi.dwProcessId, "Talk : QMX(STRANGER.Q)"), nullptr);
    RemoteTree treeB(b.pi.dwProcessId, GetDlgItem(mainB, 10));
    std::vector<std::string> locations;
    for (const RemoteItem& item : treeB.Read())
        locations.push_back(item.text);
    EXPECT_EQ(locations, (std::vector<std::string>{"Copy B", "Partner A"}));

    // "Clear" empties the transcript; Cancel closes, and the next line opens a new window.
    Press(talkB, 153);
    EXPECT_TRUE(winharness::PumpUntil([&] { return Text(transcriptB).empty(); }, TOOL_BUDGET_MS));
    Press(talkB, IDCANCEL);
    ASSERT_TRUE(winharness::PumpUntil([&] { return !IsWindow(talkB); }, TOOL_BUDGET_MS));
    SetField(talkA, T_ENTRY, "are you there");
    Press(talkA, T_SEND);
    HWND reopened = WaitTitled(b.pi.dwProcessId, "Talk : Partner A");
    ASSERT_NE(reopened, nullptr);
    EXPECT_TRUE(winharness::PumpUntil(
        [&] { return Text(FindControl(reopened, T_TRANSCRIPT)) == "<< : are you there\r\n"; },
        TOOL_BUDGET_MS));
    // Closed again, Ctrl+T in the main window opens it for the selected location, empty.
    Press(reopened, IDCANCEL);
    ASSERT_TRUE(winharness::PumpUntil([&] { return !IsWindow(reopened); }, TOOL_BUDGET_MS));
    ASSERT_TRUE(treeB.Select({"Partner A"}));
    ASSERT_TRUE(FocusForKeys(GetDlgItem(mainB, 10), TOOL_BUDGET_MS));
    PressKey('T', {VK_CONTROL});
    HWND keyed = WaitTitled(b.pi.dwProcessId, "Talk : Partner A");
    ASSERT_NE(keyed, nullptr);
    EXPECT_EQ(Text(FindControl(keyed, T_TRANSCRIPT)), "");
    // The keys as the operator uses them: what is typed at once goes into the entry, Enter
    // sends it, Tab goes on from the entry to Send, and Esc closes the window.
    HWND keyedEntry = FindControl(keyed, T_ENTRY);
    ASSERT_TRUE(FocusForKeys(keyedEntry, TOOL_BUDGET_MS));
    TypeKeys("by keys");
    PressKey(VK_RETURN);
    EXPECT_TRUE(winharness::PumpUntil(
        [&] { return Text(FindControl(keyed, T_TRANSCRIPT)) == ">> : by keys\r\n"; },
        TOOL_BUDGET_MS))
        << Text(FindControl(keyed, T_TRANSCRIPT));
    // A's window shows the line and, after its moment in front, gives the foreground back.
    EXPECT_TRUE(winharness::PumpUntil(
        [&] {
            return Text(FindControl(talkA, T_TRANSCRIPT)).find("<< : by keys") !=
                       std::string::npos &&
                   GetForegroundWindow() == keyed;
        },
        TOOL_BUDGET_MS));
    PressKey(VK_TAB);
    EXPECT_TRUE(winharness::PumpUntil(
        [&] { return ProgramFocus(keyed) == FindControl(keyed, T_SEND); }, TOOL_BUDGET_MS))
        << "focus on " << GetDlgCtrlID(ProgramFocus(keyed)) << ", the entry '" << Text(keyedEntry)
        << "'";
    PressKey(VK_ESCAPE);
    EXPECT_TRUE(winharness::PumpUntil([&] { return !IsWindow(keyed); }, TOOL_BUDGET_MS));

    PostMessageA(mainA, WM_CLOSE, 0, 0);
    PostMessageA(mainB, WM_CLOSE, 0, 0);
    ASSERT_TRUE(a.Ended(CONNECT_BUDGET_MS));
    ASSERT_TRUE(b.Ended(CONNECT_BUDGET_MS));
}

} // namespace
