// The put and publish windows of TARVO.exe against stand-in queue managers: opened from the
// location's menu, their fields set and "Put" or "Publish" pressed through their own messages,
// the status line read, and what the queues then hold read with the test's own connection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shelltest.h"
#include "toolprogram.h"
#include "winharness.h"

namespace {

enum : int {
    F_TARGET_QM = 105,
    F_QUEUE = 171,
    F_LENGTH = 168,
    F_PERSISTENT = 172,
    F_COUNT = 169,
    F_SYNCPOINT = 173,
    F_FILE = 286,
    F_CHOOSE_FILE = 288,
    F_MESSAGE = 170,
    F_STREAM = 330,
    F_TOPIC = 331,
    F_LOCAL = 332,
    F_ANONYMOUS = 333,
};
constexpr int LIST_PANE_ID = 28, LIST_ID = 16;

// The location downloads its objects, so that the view shows the queues once the queue
// manager's own attributes (asked first) have come.
const char* PutConfig = "AP:\nver=702\nmonitor\nmainobjs\nobjr=1\nnconfirms\n"
                        "QM:QM1 \"The local one\" 11 710\nrq=SYSTEM.DEFAULT.MODEL.QUEUE\nauto\nobjd\n";

class PutProgram : public ToolProgram {
  protected:
    void StartWithQueue(const char* queue, const std::string& config = PutConfig) {
        ASSERT_NO_FATAL_FAILURE(StartConnected(config, "The local one"));
        ASSERT_TRUE(winharness::PumpUntil(
            [&] { return tree_->Find({location_, "Queues", queue}).image >= 0; }, TOOL_BUDGET_MS));
    }
    // PUT.Q defined and TARVO started on it, with the preferences' automatic updates on.
    void StartWithUpdatedQueue() {
        Script({"DEFINE QLOCAL(PUT.Q)"});
        std::string config = PutConfig;
        config.insert(config.find("monitor"), "po3=30\n");
        ASSERT_NO_FATAL_FAILURE(StartWithQueue("PUT.Q", config));
    }
    // Presses Put and waits for the put thread's answer.
    void PutAndWait(HWND put, const std::string& answer) {
        SetField(put, TOOL_STATUS, "");
        Press(put, IDOK);
        EXPECT_TRUE(StatusBegins(put, answer)) << FieldText(put, TOOL_STATUS);
    }
};

TEST_F(PutProgram, ThePutWindowPutsWhatItsFieldsSay) {
    Script({"DEFINE QLOCAL(PUT.Q)", "ALTER QMGR MAXMSGL(100000)"});
    ASSERT_NO_FATAL_FAILURE(StartWithQueue("PUT.Q"));
    HWND put = OpenTool(641, "JXPUT from 'QM1'");
    ASSERT_NE(put, nullptr);
    // As it opens: the location's queue manager, the defaults, the focus on the first field.
    EXPECT_EQ(FieldText(put, F_TARGET_QM), "QM1");
    EXPECT_EQ(FieldText(put, F_LENGTH), "-1");
    EXPECT_EQ(FieldText(put, F_COUNT), "1");
    EXPECT_EQ(FieldText(put, F_MESSAGE), "Test message from 'QM1'");
    // The file chooser's button shows the file picture; its name is its text and tooltip.
    EXPECT_TRUE(ShowsPicture(put, F_CHOOSE_FILE, "Choose File"));
    EXPECT_EQ(OwnedTooltipTools(put), 1);
    EXPECT_TRUE(ReachesItsButton(put, F_FILE, F_CHOOSE_FILE));
    ShellShot(put, "put-window");
    SetField(put, F_QUEUE, "PUT.Q");
    SetField(put, F_MESSAGE, "0123456789");

    std::string file = dir_ + "message.bin";
    std::string bytes("file\0bytes\r\n\xff", 13);
    ShellWriteFile(file, bytes);
    struct Case {
        const char* what;
        const char* length;
        const char* count;
        const char* file;
        bool persistent, syncpoint;
        std::vector<std::string> added;
        JXLONG persistence;
    } cases[] = {
        {"the whole text", "-1", "1", "", false, false, {"0123456789"}, 0},
        {"its first five bytes", "5", "1", "", false, false, {"01234"}, 0},
        {"the text and 90 zero bytes", "100", "1", "", false, false,
         {"0123456789" + std::string(90, '\0')}, 0},
        {"a count of 0 puts one", "-1", "0", "", false, false, {"0123456789"}, 0},
        {"three copies", "-1", "3", "", false, false, {"0123456789", "0123456789", "0123456789"},
         0},
        {"persistent", "-1", "1", "", true, false, {"0123456789"}, 1},
        {"under syncpoint", "-1", "1", "", false, true, {"0123456789"}, 0},
        {"a file whole, whatever the length says", "5", "1", file.c_str(), false, false, {bytes},
         0},
    };
    for (const Case& c : cases) {
        size_t before = QueueData("QM1", "PUT.Q").size();
        SetField(put, F_LENGTH, c.length);
        SetField(put, F_COUNT, c.count);
        SetField(put, F_FILE, c.file);
        SetCheck(put, F_PERSISTENT, c.persistent);
        SetCheck(put, F_SYNCPOINT, c.syncpoint);
        PutAndWait(put, c.added.size() == 1 ? "1 message put in " : "3 messages put in ");
        std::vector<QueuedMessage> all = BrowseQueue("QM1", "PUT.Q");
        ASSERT_EQ(all.size(), before + c.added.size()) << c.what;
        for (size_t i = 0; i < c.added.size(); ++i) {
            EXPECT_EQ(all[before + i].data, c.added[i]) << c.what;
            EXPECT_EQ(all[before + i].md.Persistence, c.persistence) << c.what;
            EXPECT_EQ(std::string(all[before + i].md.Format, 8), "JXSTR   ") << c.what;
        }
    }
    // With a file named, the text and the length do not apply; without one again they do.
    SetField(put, F_FILE, file);
    EXPECT_FALSE(FieldEnabled(put, F_MESSAGE));
    EXPECT_FALSE(FieldEnabled(put, F_LENGTH));
    SetField(put, F_FILE, "");
    EXPECT_TRUE(FieldEnabled(put, F_MESSAGE));
    EXPECT_TRUE(FieldEnabled(put, F_LENGTH));

    // Refusals: nothing is put.
    std::string missing = dir_ + "no-such-file.bin";
    std::string large = dir_ + "large.bin";
    ShellWriteFile(large, std::string(100001, 'L'));
    struct Refusal {
        const char* length;
        std::string file;
        const char* queue;
        std::string status;
    } refusals[] = {
        {"-1", missing, "PUT.Q", "Can not open file '" + missing + "'"},
        {"-1", large, "PUT.Q", "Can not read file '" + large + "'"},
        {"-1", "", "", "Please enter a value for 'Queue Name'"},
        {"100001", "", "PUT.Q", "The value of 'Message Length' should be between 1 and 100000."},
        {"2147483647", "", "PUT.Q", "The value of 'Message Length' should be between 1 and 100000."},
    };
    size_t held = QueueData("QM1", "PUT.Q").size();
    for (const Refusal& r : refusals) {
        SetField(put, F_LENGTH, r.length);
        SetField(put, F_COUNT, "1");
        SetField(put, F_FILE, r.file);
        SetField(put, F_QUEUE, r.queue);
        SetField(put, TOOL_STATUS, "");
        PressNow(put, IDOK);
        EXPECT_EQ(FieldText(put, TOOL_STATUS), r.status);
    }
    EXPECT_EQ(QueueData("QM1", "PUT.Q").size(), held);
    // The empty queue name has the focus.
    SetField(put, F_FILE, "");
    SetField(put, F_QUEUE, "");
    PressNow(put, IDOK);
    HWND queueField = FindControl(put, F_QUEUE);
    HWND focus = ProgramFocus(put);
    EXPECT_TRUE(focus == queueField || IsChild(queueField, focus)) << focus << " " << queueField;
    // At the queue manager's maximum, accepted.
    SetField(put, F_QUEUE, "PUT.Q");
    SetField(put, F_LENGTH, "100000");
    PutAndWait(put, "1 message put in ");
    std::vector<std::string> data = QueueData("QM1", "PUT.Q");
    ASSERT_EQ(data.size(), held + 1);
    EXPECT_EQ(data.back().size(), 100000u);

    PostMessageA(put, WM_CLOSE, 0, 0);
    CloseProgram();
}

// More copies than the queue has room for: the status line says how many went in before the
// queue refused one, and the queue holds them (under syncpoint too, committed).
TEST_F(PutProgram, APutThatFillsTheQueueSaysHowManyWentIn) {
    Script({"DEFINE QLOCAL(PUT.SMALL) MAXDEPTH(7)", "DEFINE QLOCAL(PUT.SMALL.SYNC) MAXDEPTH(7)"});
    ASSERT_NO_FATAL_FAILURE(StartWithQueue("PUT.SMALL"));
    HWND put = OpenTool(641, "JXPUT from 'QM1'");
    ASSERT_NE(put, nullptr);
    struct Row {
        const char* queue;
        const char* count;
        bool syncpoint;
        const char* says;
        size_t held;
    } rows[] = {
        {"PUT.SMALL", "20", false, " 7 of 20 messages put.", 7},
        {"PUT.SMALL", "20", false, " 0 of 20 messages put.", 7},
        {"PUT.SMALL", "1", false, "", 7},
        {"PUT.SMALL.SYNC", "20", true, " 7 of 20 messages put.", 7},
    };
    for (const Row& r : rows) {
        SetField(put, F_QUEUE, r.queue);
        SetField(put, F_COUNT, r.count);
        SetCheck(put, F_SYNCPOINT, r.syncpoint);
        std::string says = std::string("Error putting to queue 'QM1/") + r.queue +
                           "' RC(2053) Queue full." + r.says;
        PutAndWait(put, says);
        EXPECT_EQ(FieldText(put, TOOL_STATUS), says) << r.queue << " " << r.count;
        EXPECT_EQ(QueueData("QM1", r.queue).size(), r.held) << r.queue << " " << r.count;
    }
    ShellShot(put, "put-window-full");
    PostMessageA(put, WM_CLOSE, 0, 0);
    CloseProgram();
}

// A put to a queue of QM2 through QM1: the transmission queue named after QM2 and the running
// sender channel take it there.
TEST_F(PutProgram, APutReachesAnotherQueueManagerThroughTheLocation) {
    JxtWinQmgr qm2;
    qm2.ShareDir(qm_);
    ASSERT_TRUE(qm2.Start("QM2", "", 3)) << qm2.Error();
    std::string answer;
    ASSERT_TRUE(qm2.Admin("script",
                          {"DEFINE QLOCAL(PUT.REMOTE)",
                           "DEFINE CHANNEL(QM1.TO.QM2) CHLTYPE(RCVR) TRPTYPE(TCP)"},
                          &answer))
        << answer;
    Script({"DEFINE QLOCAL(PUT.Q)", "DEFINE QLOCAL(QM2) USAGE(XMITQ)",
            "DEFINE CHANNEL(QM1.TO.QM2) CHLTYPE(SDR) TRPTYPE(TCP) CONNAME('127.0.0.1(" +
                std::to_string(qm2.Port()) + ")') XMITQ(QM2)",
            "START CHANNEL(QM1.TO.QM2)"});
    ASSERT_NO_FATAL_FAILURE(StartWithQueue("PUT.Q"));
    HWND put = OpenTool(641, "JXPUT from 'QM1'");
    ASSERT_NE(put, nullptr);
    SetField(put, F_TARGET_QM, "QM2");
    SetField(put, F_QUEUE, "PUT.REMOTE");
    SetField(put, F_MESSAGE, "to the other queue manager");
    PutAndWait(put, "1 message put in ");
    EXPECT_TRUE(winharness::PumpUntil(
        [&] { return QueueData("QM2", "PUT.REMOTE").size() == 1; }, TOOL_BUDGET_MS));
    EXPECT_EQ(QueueData("QM2", "PUT.REMOTE"),
              std::vector<std::string>{"to the other queue manager"});
    CloseProgram();
    qm2.Stop();
}

// The chooser of the file button starts from the name in the field; a name chosen replaces it,
// cancelling leaves it.
TEST_F(PutProgram, TheFileButtonChoosesTheFileName) {
    Script({"DEFINE QLOCAL(PUT.Q)"});
    ASSERT_NO_FATAL_FAILURE(StartWithQueue("PUT.Q"));
    HWND put = OpenTool(641, "JXPUT from 'QM1'");
    ASSERT_NE(put, nullptr);
    std::string first = dir_ + "first.txt", second = dir_ + "second.txt";
    ShellWriteFile(first, "first");
    ShellWriteFile(second, "second");
    SetField(put, F_FILE, first);
    constexpr int CHOOSER_NAME = 0x47C; // the chooser's file name box
    struct Case {
        const char* typed; // the name given in the chooser, or null to cancel it
        std::string after;
    } cases[] = {{nullptr, first}, {"second.txt", second}};
    for (const Case& c : cases) {
        Press(put, F_CHOOSE_FILE);
        HWND chooser = WaitTitled(tarvo_.pi.dwProcessId, "Input Message file name");
        ASSERT_NE(chooser, nullptr);
        HWND name = FindControl(chooser, CHOOSER_NAME);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(Text(name), "first.txt") << "started from the field's name";
        if (c.typed) SetField(chooser, CHOOSER_NAME, c.typed);
        PostMessageA(chooser, WM_COMMAND, c.typed ? IDOK : IDCANCEL, 0);
        ASSERT_TRUE(winharness::PumpUntil([&] { return !IsWindow(chooser); }, TOOL_BUDGET_MS));
        EXPECT_TRUE(winharness::PumpUntil(
            [&] { return _stricmp(FieldText(put, F_FILE).c_str(), c.after.c_str()) == 0; },
            TOOL_BUDGET_MS))
            << FieldText(put, F_FILE);
    }
    CloseProgram();
}

// Each message tool window opens with the size the last one of its kind had.
TEST_F(PutProgram, AToolWindowOpensWithTheSizeTheLastOneHad) {
    Script({"DEFINE QLOCAL(PUT.Q)"});
    ASSERT_NO_FATAL_FAILURE(StartWithQueue("PUT.Q"));
    struct Kind {
        int command;
        const char* title;
        int width, height;
    } kinds[] = {
        {641, "JXPUT from 'QM1'", 560, 420},
        {747, "Publish from 'QM1'", 580, 440},
        {731, "Queue Load/Unload from 'QM1'", 660, 520},
    };
    for (const Kind& k : kinds) {
        HWND first = OpenTool(k.command, k.title);
        ASSERT_NE(first, nullptr) << k.title;
        SetWindowPos(first, nullptr, 0, 0, k.width, k.height,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        RECT r;
        ASSERT_TRUE(winharness::PumpUntil(
            [&] { return GetWindowRect(first, &r) && r.right - r.left == k.width; },
            TOOL_BUDGET_MS));
        PostMessageA(first, WM_CLOSE, 0, 0);
        ASSERT_TRUE(winharness::PumpUntil([&] { return !IsWindow(first); }, TOOL_BUDGET_MS));
        HWND next = OpenTool(k.command, k.title);
        ASSERT_NE(next, nullptr) << k.title;
        GetWindowRect(next, &r);
        EXPECT_EQ(r.right - r.left, k.width) << k.title;
        EXPECT_EQ(r.bottom - r.top, k.height) << k.title;
        PostMessageA(next, WM_CLOSE, 0, 0);
        ASSERT_TRUE(winharness::PumpUntil([&] { return !IsWindow(next); }, TOOL_BUDGET_MS));
    }
    CloseProgram();
}

// With the preferences' automatic updates on, a put refreshes the open message list of its
// queue: the message put is listed without a refresh.
TEST_F(PutProgram, APutRefreshesTheOpenMessageListOfItsQueue) {
    ASSERT_NO_FATAL_FAILURE(StartWithUpdatedQueue());
    DWORD pid = tarvo_.pi.dwProcessId;
    // The queue's message list, from the queue list's "Browse..." on its line.
    ASSERT_TRUE(tree_->Select({location_}));
    PostMessageA(main_, WM_COMMAND, 534, 0);
    HWND queues = nullptr;
    ASSERT_TRUE(winharness::PumpUntil(
        [&] { return (queues = FindDialog(pid, "Queue List")) != nullptr; }, TOOL_BUDGET_MS));
    RemoteLines queueLines(pid, queues);
    std::vector<std::string> shown;
    auto line = [&] {
        for (size_t i = 0; i < shown.size(); ++i)
            if (shown[i].rfind("PUT.Q\t", 0) == 0) return static_cast<int>(i);
        return -1;
    };
    ASSERT_TRUE(winharness::PumpUntil(
        [&] { return shown = queueLines.Lines(), line() >= 0; }, TOOL_BUDGET_MS));
    HWND rows = GetDlgItem(GetDlgItem(queues, LIST_PANE_ID), LIST_ID);
    SendMessageA(rows, LB_SELITEMRANGE, FALSE, MAKELPARAM(0, shown.size() - 1));
    SendMessageA(rows, LB_SELITEMRANGE, TRUE, MAKELPARAM(line(), line()));
    PostMessageA(queues, WM_COMMAND, 566, 0);
    HWND messages = nullptr;
    ASSERT_TRUE(winharness::PumpUntil(
        [&] { return (messages = FindDialog(pid, "Message List")) != nullptr; }, TOOL_BUDGET_MS));
    RemoteLines messageLines(pid, messages);
    std::string titles;
    ASSERT_TRUE(winharness::PumpUntil([&] { return messageLines.Line(-1, &titles); },
                                      TOOL_BUDGET_MS));
    EXPECT_TRUE(messageLines.Lines().empty());

    HWND put = OpenTool(641, "JXPUT from 'QM1'");
    ASSERT_NE(put, nullptr);
    SetField(put, F_QUEUE, "PUT.Q");
    SetField(put, F_MESSAGE, "listed at once");
    PutAndWait(put, "1 message put in ");
    EXPECT_TRUE(winharness::PumpUntil([&] { return messageLines.Lines().size() == 1; },
                                      TOOL_BUDGET_MS))
        << titles << " " << ::testing::PrintToString(messageLines.Lines());
    CloseProgram();
}

// A refresh of the message list keeps the operator's selection on the messages that stay.
TEST_F(PutProgram, ARefreshOfTheMessageListKeepsTheSelectedMessages) {
    ASSERT_NO_FATAL_FAILURE(StartWithUpdatedQueue());
    DWORD pid = tarvo_.pi.dwProcessId;
    HWND put = OpenTool(641, "JXPUT from 'QM1'");
    ASSERT_NE(put, nullptr);
    SetField(put, F_QUEUE, "PUT.Q");
    for (const char* text : {"kept one", "kept two", "kept three"}) {
        SetField(put, F_MESSAGE, text);
        PutAndWait(put, "1 message put in ");
    }
    ASSERT_TRUE(tree_->Select({location_, "Queues", "PUT.Q"}));
    PostMessageA(main_, WM_COMMAND, 566, 0);
    HWND messages = nullptr;
    ASSERT_TRUE(winharness::PumpUntil(
        [&] { return (messages = FindDialog(pid, "Message List")) != nullptr; }, TOOL_BUDGET_MS));
    RemoteLines messageLines(pid, messages);
    ASSERT_TRUE(winharness::PumpUntil([&] { return messageLines.Lines().size() == 3; },
                                      TOOL_BUDGET_MS));
    HWND rows = GetDlgItem(GetDlgItem(messages, LIST_PANE_ID), LIST_ID);
    SendMessageA(rows, LB_SELITEMRANGE, FALSE, MAKELPARAM(0, 2));
    SendMessageA(rows, LB_SELITEMRANGE, TRUE, MAKELPARAM(1, 1));
    ASSERT_EQ(SendMessageA(rows, LB_GETSELCOUNT, 0, 0), 1);
    SetField(put, F_MESSAGE, "added four");
    PutAndWait(put, "1 message put in ");
    std::vector<std::string> shown;
    ASSERT_TRUE(winharness::PumpUntil(
        [&] { return (shown = messageLines.Lines()).size() == 4; }, TOOL_BUDGET_MS));
    EXPECT_EQ(SendMessageA(rows, LB_GETSELCOUNT, 0, 0), 1);
    EXPECT_GT(SendMessageA(rows, LB_GETSEL, 1, 0), 0) << shown[1];
    CloseProgram();
}

// The publication on the stream queue, byte for byte: the queue manager runs without its broker
// here, so that the publication stays where it was put.
TEST_F(PutProgram, ThePublishWindowPutsThePublicationOnTheStream) {
    Script({"ALTER QMGR PSMODE(DISABLED)"});
    qm_.Stop();
    ASSERT_TRUE(qm_.Start(qmName_, "", platform_)) << qm_.Error();
    Script({"DEFINE QLOCAL(PUT.Q)"});
    ASSERT_NO_FATAL_FAILURE(StartWithQueue("PUT.Q"));
    HWND publish = OpenTool(747, "Publish from 'QM1'");
    ASSERT_NE(publish, nullptr);
    EXPECT_EQ(FieldText(publish, F_STREAM), "SYSTEM.BROKER.DEFAULT.STREAM");
    ShellShot(publish, "publish-window");
    SetField(publish, F_TOPIC, "t");
    SetField(publish, F_MESSAGE, "abc");
    struct Case {
        bool local, anonymous;
        std::string nameValue;
    } cases[] = {
        {false, false, "JXPSCommand  Publish  JXPSTopic t "},
        {true, false, "JXPSCommand  Publish  JXPSTopic t  JXPSRegOpts Local "},
        {false, true, "JXPSCommand  Publish  JXPSTopic t  JXPSRegOpts Anon "},
    };
    for (const Case& c : cases) {
        SetCheck(publish, F_LOCAL, c.local);
        SetCheck(publish, F_ANONYMOUS, c.anonymous);
        SetField(publish, TOOL_STATUS, "");
        Press(publish, IDOK);
        EXPECT_TRUE(StatusBegins(publish, "1 message put in ")) << FieldText(publish, TOOL_STATUS);
        std::vector<QueuedMessage> all = BrowseQueue("QM1", "SYSTEM.BROKER.DEFAULT.STREAM");
        ASSERT_FALSE(all.empty());
        const QueuedMessage& m = all.back();
        EXPECT_EQ(std::string(m.md.Format, 8), "JXHRF   ");
        JXRFH header;
        ASSERT_GE(m.data.size(), sizeof(header));
        memcpy(&header, m.data.data(), sizeof(header));
        EXPECT_EQ(std::string(header.StrucId, 4), "RFH ");
        EXPECT_EQ(header.Version, 1);
        EXPECT_EQ(header.StrucLength, static_cast<JXLONG>(32 + c.nameValue.size()));
        EXPECT_EQ(header.Encoding, 546);
        EXPECT_EQ(header.CodedCharSetId, 437);
        EXPECT_EQ(std::string(header.Format, 8), "JXSTR   ");
        EXPECT_EQ(m.data.substr(32), c.nameValue + std::string("abc\0", 4));
    }
    // The first one whole: StrucLength 66 and 70 bytes of data.
    std::vector<QueuedMessage> all = BrowseQueue("QM1", "SYSTEM.BROKER.DEFAULT.STREAM");
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].data.size(), 70u);
    // An empty topic stops the publication.
    SetField(publish, F_TOPIC, "");
    PressNow(publish, IDOK);
    EXPECT_EQ(FieldText(publish, TOOL_STATUS), "Please enter a value for 'Topic Name'");
    CloseProgram();
}

// With the broker running and a subscriber registered for the topic, the publication reaches
// the subscriber's queue as it was put.
TEST_F(PutProgram, ASubscriberGetsThePublication) {
    Script({"DEFINE QLOCAL(PUT.Q)", "DEFINE QLOCAL(SUB.Q)"});
    ASSERT_TRUE(RunQmCtl(qm_, "broker QM1 register-subscriber news --queue SUB.Q"));
    ASSERT_NO_FATAL_FAILURE(StartWithQueue("PUT.Q"));
    HWND publish = OpenTool(747, "Publish from 'QM1'");
    ASSERT_NE(publish, nullptr);
    SetField(publish, F_TOPIC, "news");
    SetField(publish, F_MESSAGE, "extra");
    SetField(publish, F_COUNT, "2");
    Press(publish, IDOK);
    EXPECT_TRUE(StatusBegins(publish, "2 messages put in ")) << FieldText(publish, TOOL_STATUS);
    ASSERT_TRUE(winharness::PumpUntil([&] { return QueueData("QM1", "SUB.Q").size() == 2; },
                                      TOOL_BUDGET_MS));
    std::vector<QueuedMessage> got = BrowseQueue("QM1", "SUB.Q");
    EXPECT_EQ(std::string(got[0].md.Format, 8), "JXHRF   ");
    EXPECT_EQ(got[0].data.substr(32),
              std::string("JXPSCommand  Publish  JXPSTopic news extra\0", 43));
    CloseProgram();
}

} // namespace

namespace {

// The id of the control that has the program's keyboard focus in the window (a combo box's
// for its own edit), or 0 when the focus is not in it.
int FocusedId(HWND window) {
    HWND focus = ProgramFocus(window);
    if (!focus || !IsChild(window, focus)) return 0;
    char cls[32] = "";
    GetClassNameA(GetParent(focus), cls, sizeof(cls));
    if (lstrcmpiA(cls, "ComboBox") == 0) focus = GetParent(focus);
    return GetDlgCtrlID(focus);
}

// Whether b stands after a on the screen: lower, or on the same row and to its right.
bool ReadsAfter(HWND a, HWND b) {
    RECT ra, rb;
    GetWindowRect(a, &ra);
    GetWindowRect(b, &rb);
    int rowA = (ra.top + ra.bottom) / 2, rowB = (rb.top + rb.bottom) / 2;
    if (rowB >= ra.bottom) return true;
    return rowB > ra.top && rowA > rb.top && rb.left >= ra.right;
}

// Tabs (at most once round the window) until the control has the focus; false when it never
// has.
bool TabTo(HWND window, int id) {
    for (int steps = 0; steps < 60; ++steps) {
        if (FocusedId(window) == id) return true;
        HWND before = ProgramFocus(window);
        PressKey(VK_TAB);
        if (!winharness::PumpUntil([&] { return ProgramFocus(window) != before; }, 5000))
            return false;
    }
    return FocusedId(window) == id;
}

} // namespace

// The tool windows answer the keys as a Windows operator expects: the keyboard in the first
// field as they open, Tab through the controls in the order they stand on the screen (in the
// put and publish windows the two numbers one under the other, then their options), Enter
// presses the default button (in the message text it starts a new line), and Esc cancels,
// from a field as from a button.
TEST_F(PutProgram, TheToolWindowsAnswerTabEnterAndEsc) {
    Script({"DEFINE QLOCAL(PUT.Q)"});
    ASSERT_NO_FATAL_FAILURE(StartWithQueue("PUT.Q"));
    struct Row {
        int command;
        const char* title;
        int first;                // the field the window opens in
        std::vector<int> order;   // the controls Tab goes to next, in turn
        const char* enterAnswer;  // the status Enter in the first field gives
    } rows[] = {
        {641, "JXPUT from 'QM1'", F_TARGET_QM,
         {F_QUEUE, F_LENGTH, F_COUNT, F_PERSISTENT, F_SYNCPOINT, 372, F_FILE, F_CHOOSE_FILE,
          F_MESSAGE},
         "Please enter a value for 'Queue Name'"},
        {747, "Publish from 'QM1'", F_TARGET_QM,
         {F_STREAM, F_TOPIC, F_LENGTH, F_COUNT, F_PERSISTENT, F_SYNCPOINT, F_LOCAL, F_ANONYMOUS,
          F_MESSAGE},
         "Please enter a value for 'Topic Name'"},
        {731, "Queue Load/Unload from 'QM1'", F_QUEUE, {}, "Please enter a value for 'Input Queue'"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        HWND w = OpenTool(row.command, row.title);
        ASSERT_NE(w, nullptr);
        if (row.command == 731) SetField(w, F_QUEUE, "");
        ASSERT_TRUE(FocusForKeys(w, TOOL_BUDGET_MS));
        EXPECT_TRUE(winharness::PumpUntil([&] { return FocusedId(w) == row.first; }, 5000))
            << FocusedId(w);
        // Tab: the given controls in turn; then on round the window, each control after the
        // one before on the screen, until Tab comes back to the first.
        for (int id : row.order) {
            PressKey(VK_TAB);
            EXPECT_TRUE(winharness::PumpUntil([&] { return FocusedId(w) == id; }, 5000))
                << "expected " << id << ", focus on " << FocusedId(w);
        }
        HWND before = ProgramFocus(w);
        for (int steps = 0; steps < 60 && FocusedId(w) != row.first; ++steps) {
            PressKey(VK_TAB);
            ASSERT_TRUE(winharness::PumpUntil([&] { return ProgramFocus(w) != before; }, 5000));
            HWND now = ProgramFocus(w);
            if (FocusedId(w) != row.first) {
                EXPECT_TRUE(ReadsAfter(before, now))
                    << GetDlgCtrlID(before) << " then " << FocusedId(w);
            }
            before = now;
        }
        EXPECT_EQ(FocusedId(w), row.first) << "Tab comes round to the first field";
        // Enter in the first field presses the default button, whose refusal shows.
        SetField(w, TOOL_STATUS, "");
        PressKey(VK_RETURN);
        EXPECT_TRUE(StatusReads(w, row.enterAnswer)) << FieldText(w, TOOL_STATUS);
        if (row.command == 641) {
            // In the message text Enter starts a new line and puts nothing.
            SetField(w, TOOL_STATUS, "");
            SetField(w, F_QUEUE, "PUT.Q");
            ASSERT_TRUE(TabTo(w, F_MESSAGE));
            PressKey(VK_END, {VK_CONTROL});
            PressKey(VK_RETURN);
            EXPECT_TRUE(winharness::PumpUntil(
                [&] { return FieldText(w, F_MESSAGE) == "Test message from 'QM1'\r\n"; }, 5000))
                << "'" << FieldText(w, F_MESSAGE) << "'";
            EXPECT_EQ(FieldText(w, TOOL_STATUS), "");
            EXPECT_TRUE(QueueData("QM1", "PUT.Q").empty());
        }
        // Esc in a field cancels.
        ASSERT_TRUE(TabTo(w, row.first));
        PressKey(VK_ESCAPE);
        EXPECT_TRUE(winharness::PumpUntil([&] { return !IsWindow(w); }, TOOL_BUDGET_MS))
            << "Esc in a field";
        if (IsWindow(w)) PostMessageA(w, WM_CLOSE, 0, 0);
        // And on a button.
        w = OpenTool(row.command, row.title);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(FocusForKeys(w, TOOL_BUDGET_MS));
        ASSERT_TRUE(TabTo(w, IDOK));
        PressKey(VK_ESCAPE);
        EXPECT_TRUE(winharness::PumpUntil([&] { return !IsWindow(w); }, TOOL_BUDGET_MS))
            << "Esc on a button";
        if (IsWindow(w)) PostMessageA(w, WM_CLOSE, 0, 0);
    }
    CloseProgram();
}
