// The broker's subscribers and publishers in TARVO.exe: an application's subscriber and
// publisher registered with the stand-in's queued broker through jxqmctl, the Subscriber List
// and Publisher List dialogs opened from the location view, their lines read back through the
// dialog's own message and compared with what the broker holds; once a dialog has its answer
// the broker holds no registration of TARVO's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "programtest.h"

namespace {

constexpr DWORD BROKER_BUDGET_MS = 60000;
constexpr UINT GET_LINE = 11361; // the dialog's line text: wParam the line, -1 the titles
constexpr size_t LINE_ROOM = 1024;
constexpr int LIST_PANE_ID = 28, LIST_ID = 16;
constexpr int PUBLISH_STREAM = 330, PUBLISH_TOPIC = 331;

const char* BrokerConfig = "AP:\nver=702\nmonitor\nmainobjs\nobjr=1\n"
                           "QM:QM1 \"The local one\" 11 600\nrq=SYSTEM.DEFAULT.MODEL.QUEUE\nauto\n";

BOOL CALLBACK FindTitled(HWND window, LPARAM lParam) {
    auto* want = reinterpret_cast<std::pair<std::string, HWND>*>(lParam);
    char title[256] = {};
    GetWindowTextA(window, title, sizeof(title));
    if (IsWindowVisible(window) && std::string(title).find(want->first) != std::string::npos) {
        want->second = window;
        return FALSE;
    }
    return TRUE;
}

struct FindInProcess {
    DWORD pid;
    std::pair<std::string, HWND> want;
};
BOOL CALLBACK FindProcessTitled(HWND window, LPARAM lParam) {
    auto* f = reinterpret_cast<FindInProcess*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != f->pid) return TRUE;
    return FindTitled(window, reinterpret_cast<LPARAM>(&f->want));
}

HWND FindDialogTitled(DWORD pid, const std::string& title) {
    FindInProcess f{pid, {title, nullptr}};
    EnumWindows(FindProcessTitled, reinterpret_cast<LPARAM>(&f));
    return f.want.second;
}

// Every line of a dialog's list, read through the dialog's own message into memory given to
// the program.
std::vector<std::string> DialogLines(DWORD pid, HWND dialog) {
    std::vector<std::string> lines;
    HANDLE process =
        OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (!process) return lines;
    void* remote = VirtualAllocEx(process, nullptr, LINE_ROOM, MEM_COMMIT, PAGE_READWRITE);
    for (int i = 0; remote; ++i) {
        DWORD_PTR n = 0;
        if (!SendMessageTimeoutA(dialog, GET_LINE, static_cast<WPARAM>(i),
                                 reinterpret_cast<LPARAM>(remote), SMTO_ABORTIFHUNG, 5000, &n) ||
            static_cast<LONG_PTR>(n) < 0)
            break;
        char buffer[LINE_ROOM] = {};
        SIZE_T done = 0;
        if (!ReadProcessMemory(process, remote, buffer, LINE_ROOM - 1, &done)) break;
        lines.push_back(buffer);
    }
    if (remote) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
    return lines;
}

class BrokerProgram : public ProgramFixture {
  protected:
    // The registrations the broker holds, as its dump lists them.
    std::vector<std::string> Held() {
        std::string dump;
        EXPECT_TRUE(qm_.Admin("dump", {}, &dump));
        std::vector<std::string> lines;
        std::istringstream in(dump);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("broker ", 0) == 0) lines.push_back(line);
        return lines;
    }
    // The depth of the broker's control queue, as the dump gives it (-1: not found).
    int ControlDepth() {
        std::string dump;
        if (!qm_.Admin("dump", {}, &dump)) return -1;
        size_t at = dump.find("queue SYSTEM.BROKER.CONTROL.QUEUE ");
        size_t depth = at == std::string::npos ? at : dump.find(" depth ", at);
        return depth == std::string::npos ? -1 : atoi(dump.c_str() + depth + 7);
    }
    bool HoldsTarvos() {
        for (const std::string& line : Held())
            if (line.find("/TARVO.") != std::string::npos) return true;
        return false;
    }
    bool Holds(const std::string& text) {
        for (const std::string& line : Held())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    // The lines of a list: a line for each registration of the list's kind the broker holds
    // (it names the registered queue manager), which is the application's one registration
    // on the topic, never TARVO's own; the other lines are the broker's streams that have none.
    void ExpectTheApplications(const std::vector<std::string>& lines, const char* notShown,
                               const char* topic) {
        std::vector<std::string> registrations;
        for (const std::string& l : lines) {
            std::string stream = l.substr(0, l.find('\t'));
            EXPECT_TRUE(stream == "SYSTEM.BROKER.DEFAULT.STREAM" ||
                        stream == "SYSTEM.BROKER.ADMIN.STREAM")
                << l;
            if (l.find("\tQM1\t") != std::string::npos) registrations.push_back(l);
            EXPECT_EQ(l.find("TARVO."), std::string::npos) << l;
            EXPECT_EQ(l.find(notShown), std::string::npos) << l;
        }
        ASSERT_EQ(registrations.size(), 1u) << ::testing::PrintToString(lines);
        EXPECT_EQ(registrations[0].rfind("SYSTEM.BROKER.DEFAULT.STREAM\t", 0), 0u);
        EXPECT_NE(registrations[0].find(topic), std::string::npos) << registrations[0];
    }
    // Starts TARVO on the test's configuration and waits until its location is connected.
    void StartConnected(Program& tarvo, HWND* main) {
        ASSERT_NO_FATAL_FAILURE(StartOnDir(tarvo, main));
        RemoteTree tree(tarvo.pi.dwProcessId, GetDlgItem(*main, 10));
        ASSERT_TRUE(tree.Ok());
        ASSERT_TRUE(winharness::PumpUntil([&] { return tree.Find({"The local one"}).image == 1; },
                                          BROKER_BUDGET_MS));
    }
    // Opens a list of the location from the location view, as the operator does; null when
    // none opened.
    HWND OpenList(Program& tarvo, HWND main, int command, const char* title) {
        RemoteTree tree(tarvo.pi.dwProcessId, GetDlgItem(main, 10));
        EXPECT_TRUE(tree.Select({"The local one"}));
        PostMessageA(main, WM_COMMAND, static_cast<WPARAM>(command), 0);
        HWND dialog = nullptr;
        EXPECT_TRUE(winharness::PumpUntil(
            [&] { return (dialog = FindDialogTitled(tarvo.pi.dwProcessId, title)) != nullptr; },
            BROKER_BUDGET_MS))
            << title;
        return dialog;
    }
    // The application's subscriber on app/news, registered with the broker.
    void RegisterTheSubscriber() {
        ASSERT_TRUE(qm_.Admin("script", {"DEFINE QLOCAL(BRK.SUBQ)"}));
        ASSERT_NO_FATAL_FAILURE(
            Register("register-subscriber app/news --queue BRK.SUBQ --name SALES",
                     "queue QM1/BRK.SUBQ name 'SALES'"));
    }
    // Registers with the broker through jxqmctl and waits until the broker holds it.
    void Register(const std::string& args, const std::string& held) {
        std::string cmd = "JX_DATA_DIR=" + qm_.UnixDir() + " " + JXT_JXQMCTL + " broker QM1 " +
                          args + " >/dev/null 2>&1";
        std::string error;
        ASSERT_TRUE(JxtRunUnixCommand(cmd, &error)) << error;
        ASSERT_TRUE(winharness::PumpUntil([&] { return Holds(held); }, BROKER_BUDGET_MS))
            << args << "\n"
            << ::testing::PrintToString(Held());
    }
};

TEST_F(BrokerProgram, TheListsShowWhatTheBrokerHoldsAndNothingOfTarvosStays) {
    ASSERT_TRUE(qm_.Admin("script", {"DEFINE QLOCAL(BRK.SUBQ)", "DEFINE QLOCAL(BRK.PUBQ)"}));
    ASSERT_NO_FATAL_FAILURE(Register("register-subscriber app/news --queue BRK.SUBQ --name SALES",
                                     "subscriber stream SYSTEM.BROKER.DEFAULT.STREAM topic "
                                     "app/news queue QM1/BRK.SUBQ name 'SALES'"));
    ASSERT_NO_FATAL_FAILURE(Register("register-publisher app/prices --queue BRK.PUBQ",
                                     "publisher stream SYSTEM.BROKER.DEFAULT.STREAM topic "
                                     "app/prices queue QM1/BRK.PUBQ"));

    ShellWriteFile(dir_ + "TARVO.CFG", BrokerConfig);
    Program tarvo;
    HWND main = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartConnected(tarvo, &main));

    const struct {
        int command;
        const char* title;
        const char* shown; // a text of the line of the application's registration
        const char* notShown;
        const char* topic;
        const char* shot; // its picture, when the screenshots are taken
    } lists[] = {
        {744, "Subscriber List", "BRK.SUBQ", "BRK.PUBQ", "\tapp/news\t", "subscriber-list"},
        {741, "Publisher List", "BRK.PUBQ", "BRK.SUBQ", "\tapp/prices\t", "publisher-list"},
    };
    for (const auto& list : lists) {
        SCOPED_TRACE(list.title);
        HWND dialog = OpenList(tarvo, main, list.command, list.title);
        ASSERT_NE(dialog, nullptr);
        // Refresh, as the operator would: the inquiry goes to the program's own reader.
        PostMessageA(dialog, WM_COMMAND, 1, 0);
        std::vector<std::string> lines;
        ASSERT_TRUE(winharness::PumpUntil(
            [&] {
                lines = DialogLines(tarvo.pi.dwProcessId, dialog);
                return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
                    return l.find(list.shown) != std::string::npos;
                });
            },
            BROKER_BUDGET_MS))
            << ::testing::PrintToString(lines) << " status '" << Text(FindControl(dialog, 17))
            << "' broker " << ::testing::PrintToString(Held());
        ASSERT_NO_FATAL_FAILURE(ExpectTheApplications(lines, list.notShown, list.topic));
        ShellShot(dialog, list.shot);
        // "Publish message..." with the application's registration selected opens the publish
        // window on its stream and topic.
        size_t at = 0;
        while (at < lines.size() && lines[at].find(list.shown) == std::string::npos)
            ++at;
        HWND rows = GetDlgItem(GetDlgItem(dialog, LIST_PANE_ID), LIST_ID);
        SendMessageA(rows, LB_SELITEMRANGE, FALSE, MAKELPARAM(0, lines.size() - 1));
        SendMessageA(rows, LB_SELITEMRANGE, TRUE, MAKELPARAM(at, at));
        PostMessageA(dialog, WM_COMMAND, 747, 0);
        HWND publish = nullptr;
        ASSERT_TRUE(winharness::PumpUntil(
            [&] {
                return (publish = FindDialogTitled(tarvo.pi.dwProcessId, "Publish from 'QM1'")) !=
                       nullptr;
            },
            BROKER_BUDGET_MS));
        EXPECT_EQ(Text(FindControl(publish, PUBLISH_STREAM)), "SYSTEM.BROKER.DEFAULT.STREAM");
        std::string topic = list.topic;
        EXPECT_EQ(Text(FindControl(publish, PUBLISH_TOPIC)), topic.substr(1, topic.size() - 2));
        PostMessageA(publish, WM_CLOSE, 0, 0);
        ASSERT_TRUE(winharness::PumpUntil([&] { return !IsWindow(publish); }, BROKER_BUDGET_MS));
        // The conversation ends with TARVO's registrations deregistered.
        EXPECT_TRUE(winharness::PumpUntil([&] { return !HoldsTarvos(); }, BROKER_BUDGET_MS))
            << ::testing::PrintToString(Held());
        PostMessageA(dialog, WM_CLOSE, 0, 0);
        ASSERT_TRUE(winharness::PumpUntil([&] { return !IsWindow(dialog); }, BROKER_BUDGET_MS));
    }
    EXPECT_FALSE(HoldsTarvos());
    EXPECT_TRUE(Holds("QM1/BRK.SUBQ") && Holds("QM1/BRK.PUBQ")) << "the application's stay";
    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
}

// Refresh pressed twice at once while the list's own refresh as it opened is under way: the
// three inquiries are with the broker at the same time, each registered while the others are,
// and the list shows what the broker holds once, as after one refresh, with nothing of
// TARVO's; once the last has its answer the broker holds no registration of TARVO's.
TEST_F(BrokerProgram, RefreshesAtOnceListWhatTheBrokerHoldsOnce) {
    ASSERT_NO_FATAL_FAILURE(RegisterTheSubscriber());
    ShellWriteFile(dir_ + "TARVO.CFG", BrokerConfig);
    Program tarvo;
    HWND main = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartConnected(tarvo, &main));
    HWND dialog = OpenList(tarvo, main, 744, "Subscriber List");
    ASSERT_NE(dialog, nullptr);
    PostMessageA(dialog, WM_COMMAND, 1, 0);
    PostMessageA(dialog, WM_COMMAND, 1, 0);
    std::vector<std::string> lines;
    EXPECT_TRUE(winharness::PumpUntil(
        [&] {
            lines = DialogLines(tarvo.pi.dwProcessId, dialog);
            return !HoldsTarvos() && Text(dialog).find("waiting") == std::string::npos &&
                   std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
                       return l.find("BRK.SUBQ") != std::string::npos;
                   });
        },
        BROKER_BUDGET_MS))
        << ::testing::PrintToString(lines) << " title '" << Text(dialog) << "' broker "
        << ::testing::PrintToString(Held());
    ASSERT_NO_FATAL_FAILURE(ExpectTheApplications(lines, "BRK.PUBQ", "\tapp/news\t"));
    EXPECT_TRUE(Holds("QM1/BRK.SUBQ")) << "the application's stays";
    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
}

// A location disconnected while its inquiry still waits for the broker (which takes nothing
// from its control queue meanwhile): the inquiry ends with the location's reader and its
// deregistration goes out behind its registration, so once the broker has taken them both it
// holds nothing of TARVO's; connected again, the list answers as before. The list refreshes
// by itself when opened, its kind's "Initial Refresh" being on.
TEST_F(BrokerProgram, ADisconnectionDuringAnInquiryLeavesNothingOfTarvosOnTheBroker) {
    ASSERT_NO_FATAL_FAILURE(RegisterTheSubscriber());
    ASSERT_TRUE(qm_.Admin("script", {"ALTER QLOCAL(SYSTEM.BROKER.CONTROL.QUEUE) GET(DISABLED)"}));
    ShellWriteFile(dir_ + "TARVO.CFG",
                   std::string(BrokerConfig) + "DLG:\"Subscriber List\"\ninitrefresh\n");
    Program tarvo;
    HWND main = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartConnected(tarvo, &main));
    HWND dialog = OpenList(tarvo, main, 744, "Subscriber List");
    ASSERT_NE(dialog, nullptr);
    RemoteTree tree(tarvo.pi.dwProcessId, GetDlgItem(main, 10));
    // Opened, the list inquires at once: its stream-support registration and update request
    // wait on the control queue.
    ASSERT_TRUE(winharness::PumpUntil([&] { return ControlDepth() == 2; }, BROKER_BUDGET_MS))
        << ControlDepth();

    ASSERT_TRUE(tree.Select({"The local one"}));
    PostMessageA(main, WM_COMMAND, 621, 0); // Disconnect
    EXPECT_TRUE(winharness::PumpUntil([&] { return ControlDepth() >= 3; }, BROKER_BUDGET_MS))
        << "the deregistration went out as the reader ended: " << ControlDepth();
    ASSERT_TRUE(qm_.Admin("script", {"ALTER QLOCAL(SYSTEM.BROKER.CONTROL.QUEUE) GET(ENABLED)"}));
    EXPECT_TRUE(winharness::PumpUntil([&] { return ControlDepth() == 0 && !HoldsTarvos(); },
                                      BROKER_BUDGET_MS))
        << ControlDepth() << " " << ::testing::PrintToString(Held());

    // Connected again by the next refresh, the list shows the application's subscriber.
    PostMessageA(dialog, WM_COMMAND, 1, 0);
    std::vector<std::string> lines;
    EXPECT_TRUE(winharness::PumpUntil(
        [&] {
            lines = DialogLines(tarvo.pi.dwProcessId, dialog);
            return std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
                return l.find("BRK.SUBQ") != std::string::npos;
            });
        },
        BROKER_BUDGET_MS))
        << ::testing::PrintToString(lines) << " status '" << Text(FindControl(dialog, 17)) << "'";
    EXPECT_TRUE(winharness::PumpUntil([&] { return ControlDepth() == 0 && !HoldsTarvos(); },
                                      BROKER_BUDGET_MS))
        << ::testing::PrintToString(Held());
    EXPECT_TRUE(Holds("QM1/BRK.SUBQ")) << "the application's stays";
    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
}

} // namespace
