// The location view of TARVO.exe against a stand-in queue manager, read back through the
// tree view's own messages from this process: the location's folders hold its queues and
// channels as the queue manager holds them, a queue defined or deleted on the queue manager
// appears or disappears after the next refresh, a stopped queue manager turns the location to
// its error image and back after the restart (green with its first good reply, the status line
// agreeing), and switching to the list form and back keeps the selection and the contents.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "programtest.h"

namespace {

constexpr DWORD REFRESH_BUDGET_MS = 60000; // a check round every 10 s refreshes the objects

// Image indexes of the tree: a connected location, one in error.
constexpr int IMAGE_CONNECTED = 1;
constexpr int IMAGE_IN_ERROR = 2;

const char* ViewConfig =
    "AP:\nver=702\nmonitor\nmainobjs\nobjr=1\n"
    "QM:QM1 \"The local one\" 11 710\nrq=SYSTEM.DEFAULT.MODEL.QUEUE\nauto\nobjd\n";

std::string Join(const std::set<std::string>& names) {
    std::string text;
    for (const std::string& n : names)
        text += n + " ";
    return text;
}

std::string Dump(const std::vector<RemoteItem>& items, int depth) {
    std::string text;
    for (const RemoteItem& i : items)
        text += std::string(size_t(depth) * 2, ' ') + i.text + " [" + std::to_string(i.image) +
                "]\n" + Dump(i.children, depth + 1);
    return text;
}

class ViewProgram : public ProgramFixture {
  protected:
    void Script(const std::vector<std::string>& lines) {
        std::string answer;
        ASSERT_TRUE(qm_.Admin("script", lines, &answer)) << answer;
    }
    // The names of one kind the queue manager holds, from its own display command.
    std::set<std::string> Held(const std::string& display, const std::string& keyword) {
        std::string answer;
        EXPECT_TRUE(qm_.Admin("script", {display}, &answer)) << answer;
        std::set<std::string> names;
        std::string key = keyword + "(";
        for (size_t at = 0; (at = answer.find(key, at)) != std::string::npos;) {
            at += key.size();
            size_t end = answer.find(')', at);
            if (end == std::string::npos) break;
            std::string name = answer.substr(at, end - at);
            if (name != "*") names.insert(name); // the command's own echo
        }
        return names;
    }
    // TARVO started on the one local location, waited for until its main window is there.
    void StartOnView(Program& tarvo, HWND* main) {
        ShellWriteFile(dir_ + "TARVO.CFG", ViewConfig);
        StartOnDir(tarvo, main);
    }
    std::set<std::string> Folder(RemoteTree& tree, const char* folder,
                                 const char* location = "The local one") {
        RemoteItem item = tree.Find({location, folder});
        std::vector<std::string> texts = item.ChildTexts();
        return std::set<std::string>(texts.begin(), texts.end());
    }
    // The stand-in's own account of itself.
    std::string DumpOfQm() {
        std::string dump;
        EXPECT_TRUE(qm_.Admin("dump", {}, &dump)) << dump;
        return dump;
    }
    // The requests the command server has taken from its queue.
    long CommandsTaken() {
        std::string dump = DumpOfQm();
        size_t at = dump.find(") taken ");
        return at == std::string::npos ? -1 : atol(dump.c_str() + at + 8);
    }
};

TEST_F(ViewProgram, TheTreeFollowsTheQueueManager) {
    Script({"DEFINE QLOCAL(VIEW.ONE) MAXDEPTH(100)", "DEFINE QALIAS(VIEW.ALIAS) TARGET(VIEW.ONE)",
            "DEFINE CHANNEL(VIEW.SVRCONN) CHLTYPE(SVRCONN)"});
    ShellWriteFile(dir_ + "TARVO.CFG", ViewConfig);
    Program tarvo;
    HWND main = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartOnDir(tarvo, &main));
    HWND view = GetDlgItem(main, 10);
    ASSERT_NE(view, nullptr);
    char cls[64] = "";
    GetClassNameA(view, cls, sizeof(cls));
    EXPECT_STREQ(cls, "SysTreeView32");
    RemoteTree tree(tarvo.pi.dwProcessId, view);
    ASSERT_TRUE(tree.Ok());

    // The location with its six folders; the queues and channels as the queue manager has them
    // (its own display commands, asked again each round: the program's reply queue is one).
    std::set<std::string> queues, channels;
    auto matches = [&] {
        queues = Held("DISPLAY QUEUE(*)", "QUEUE");
        channels = Held("DISPLAY CHANNEL(*)", "CHANNEL");
        std::set<std::string> shown = Folder(tree, "Channels");
        for (const std::string& c : Folder(tree, "Client Channels"))
            shown.insert(c);
        return Folder(tree, "Queues") == queues && shown == channels;
    };
    ASSERT_TRUE(winharness::PumpUntil(matches, REFRESH_BUDGET_MS))
        << Dump(tree.Read(), 0) << "held: " << Join(queues) << " / " << Join(channels);
    EXPECT_TRUE(queues.count("VIEW.ONE") && channels.count("VIEW.SVRCONN"));
    RemoteItem location = tree.Find({"The local one"});
    EXPECT_EQ(location.ChildTexts(),
              (std::vector<std::string>{"Channels", "Client Channels", "Namelists", "Processes",
                                        "Queues", "Topics"}));
    EXPECT_EQ(location.image, IMAGE_CONNECTED);
    EXPECT_EQ(tree.Find({"The local one", "Queues", "VIEW.ALIAS"}).image, 13);
    EXPECT_EQ(tree.Find({"The local one", "Queues", "VIEW.ONE"}).image, 16) << "empty local";

    // A queue defined on the queue manager appears after the next refresh, a deleted one goes.
    Script({"DEFINE QLOCAL(VIEW.NEW)"});
    ASSERT_TRUE(winharness::PumpUntil([&] { return Folder(tree, "Queues").count("VIEW.NEW"); },
                                      REFRESH_BUDGET_MS));
    Script({"DELETE QLOCAL(VIEW.NEW)", "DELETE QALIAS(VIEW.ALIAS)"});
    ASSERT_TRUE(winharness::PumpUntil(
        [&] {
            std::set<std::string> shown = Folder(tree, "Queues");
            return !shown.count("VIEW.NEW") && !shown.count("VIEW.ALIAS") &&
                   shown.count("VIEW.ONE");
        },
        REFRESH_BUDGET_MS));

    // A selected queue stays selected through the switch to the list form and back; the list
    // holds the location meanwhile.
    std::set<std::string> shownBefore = Folder(tree, "Queues");
    ASSERT_TRUE(tree.Select({"The local one", "Queues", "VIEW.ONE"}));
    SendMessageA(main, WM_COMMAND, 509, 0);
    HWND list = GetDlgItem(main, 10);
    ASSERT_NE(list, nullptr);
    GetClassNameA(list, cls, sizeof(cls));
    EXPECT_STREQ(cls, "ListBox");
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 1);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 0);
    SendMessageA(main, WM_COMMAND, 509, 0);
    view = GetDlgItem(main, 10);
    RemoteTree back(tarvo.pi.dwProcessId, view);
    EXPECT_EQ(back.SelectedText(), "The local one") << "the list form knows locations only";
    EXPECT_EQ(Folder(back, "Queues"), shownBefore) << "the contents are kept";

    // A stopped queue manager turns the location to the error image, a restart back.
    qm_.Stop();
    ASSERT_TRUE(winharness::PumpUntil(
        [&] { return back.Find({"The local one"}).image == IMAGE_IN_ERROR; }, REFRESH_BUDGET_MS))
        << back.Find({"The local one"}).image;
    HWND status = GetDlgItem(main, 11);
    EXPECT_TRUE(winharness::PumpUntil([&] { return Text(status) == "1 of 1 are in error."; },
                                      REFRESH_BUDGET_MS))
        << Text(status);
    ASSERT_TRUE(qm_.Start("QM1")) << qm_.Error();
    ASSERT_TRUE(winharness::PumpUntil(
        [&] { return back.Find({"The local one"}).image == IMAGE_CONNECTED; }, REFRESH_BUDGET_MS))
        << back.Find({"The local one"}).image;

    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
}

// Waits for the program's window of that title.
bool AwaitWindow(Program& tarvo, const char* title, HWND* window) {
    return winharness::PumpUntil(
        [&] {
            return (*window = FindProcessWindow(tarvo.pi.dwProcessId, nullptr, title)) != nullptr;
        },
        START_BUDGET_MS);
}

// Opens the settings window of the location with that item text as the operator does: the
// location selected, then Open Location. Null when it did not open.
HWND OpenSettings(Program& tarvo, HWND main, RemoteTree& tree, const char* location) {
    if (!winharness::PumpUntil([&] { return tree.Select({location}); }, CONNECT_BUDGET_MS))
        return nullptr;
    PostMessageA(main, WM_COMMAND, 749, 0); // Open Location
    HWND settings = nullptr;
    return AwaitWindow(tarvo, "Location Settings", &settings) ? settings : nullptr;
}

// A client location whose queue manager stops while a monitor message of the location is on its
// way, so that this message is never answered, turns green with its first good reply once the
// queue manager is back, and stays green while its monitoring goes on and is answered again;
// the status line says what the picture shows all along.
TEST_F(ViewProgram, AfterARestartTheFirstGoodReplyTurnsTheLocationGreen) {
    SetEnvironmentVariableA("JX_SERVER", nullptr); // the client library finds it by directory
    ShellWriteFile(dir_ + "TARVO.CFG", "AP:\nver=702\nmonitor\n"
                                       "QM:QM1 \"The client one\" 11 710\n"
                                       "rq=SYSTEM.DEFAULT.MODEL.QUEUE\nauto client\ninterval=20\n");
    Program tarvo;
    HWND main = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartOnDir(tarvo, &main));
    RemoteTree tree(tarvo.pi.dwProcessId, GetDlgItem(main, 10));
    ASSERT_TRUE(tree.Ok());
    HWND status = GetDlgItem(main, 11);
    // The picture and the status line as the operator sees them together; a sample whose line
    // changed while the picture was read is taken again.
    std::string disagreement;
    auto picture = [&] {
        for (;;) {
            std::string line = Text(status);
            int image = tree.Find({"The client one"}).image;
            if (Text(status) != line) continue;
            bool inError = line == "1 of 1 are in error.";
            if (disagreement.empty() && (image == IMAGE_IN_ERROR) != inError)
                disagreement = "picture " + std::to_string(image) + " with '" + line + "'";
            return image;
        }
    };
    ASSERT_TRUE(
        winharness::PumpUntil([&] { return picture() == IMAGE_CONNECTED; }, CONNECT_BUDGET_MS));

    // The settings window shows the state and when a monitor message was last answered.
    HWND settings = OpenSettings(tarvo, main, tree, "The client one");
    ASSERT_TRUE(settings);
    HWND state = FindControl(settings, 103), received = FindControl(settings, 108);
    ASSERT_TRUE(state && received);
    ASSERT_TRUE(winharness::PumpUntil([&] { return !Text(received).empty(); }, CONNECT_BUDGET_MS))
        << "no monitor message answered";

    qm_.Stop();
    ASSERT_TRUE(
        winharness::PumpUntil([&] { return picture() == IMAGE_IN_ERROR; }, REFRESH_BUDGET_MS));
    std::string answeredBefore = Text(received);
    // A monitor message now cannot be answered: it goes unanswered, as the state says.
    PostMessageA(main, WM_COMMAND, 527, 0); // Monitor All
    ASSERT_TRUE(winharness::PumpUntil(
        [&] {
            picture();
            return Text(state).find("No response") != std::string::npos;
        },
        REFRESH_BUDGET_MS))
        << Text(state);

    ASSERT_TRUE(qm_.Start("QM1")) << qm_.Error();
    ASSERT_TRUE(
        winharness::PumpUntil([&] { return picture() == IMAGE_CONNECTED; }, 2 * REFRESH_BUDGET_MS))
        << Text(state);
    // Green from then on, until a new monitor message has been answered.
    std::string fellBack;
    bool monitored = winharness::PumpUntil(
        [&] {
            if (picture() != IMAGE_CONNECTED && fellBack.empty()) fellBack = Text(state);
            return Text(received) != answeredBefore;
        },
        2 * REFRESH_BUDGET_MS);
    EXPECT_TRUE(fellBack.empty()) << "back to the error picture: " << fellBack;
    EXPECT_TRUE(monitored) << "no monitor message answered after the restart: " << Text(state);
    EXPECT_EQ(picture(), IMAGE_CONNECTED);
    EXPECT_EQ(Text(status), "No errors detected.");
    EXPECT_TRUE(disagreement.empty()) << disagreement;

    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
}

TEST_F(ViewProgram, ALocationAddedInTheSettingsWindowIsShownAndSaved) {
    Program tarvo;
    HWND main = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartOnView(tarvo, &main));
    RemoteTree tree(tarvo.pi.dwProcessId, GetDlgItem(main, 10));
    ASSERT_TRUE(tree.Ok());

    PostMessageA(main, WM_COMMAND, 518, 0); // Add Location
    HWND add = nullptr;
    ASSERT_TRUE(AwaitWindow(tarvo, "Add Location", &add));
    HWND name = FindControl(add, 101), qm = FindControl(add, 105), queue = FindControl(add, 107);
    ASSERT_TRUE(name && qm && queue);
    EXPECT_EQ(Text(queue), "TARVO");
    SendMessageA(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("The second one"));
    SendMessageA(qm, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("QM1"));
    SendMessageA(queue, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("TARVO.SECOND"));
    PostMessageA(add, WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), 0);
    ASSERT_TRUE(winharness::PumpUntil([&] { return tree.Find({"The second one"}).image >= 0; },
                                      CONNECT_BUDGET_MS))
        << Dump(tree.Read(), 0);
    EXPECT_FALSE(IsWindow(add));

    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
    std::string saved = ShellReadFile(dir_ + "TARVO.CFG");
    EXPECT_NE(saved.find("The second one"), std::string::npos) << saved;
    EXPECT_NE(saved.find("TARVO.SECOND"), std::string::npos) << saved;
}

// The serial numbers of the connections TARVO holds on the stand-in, from its dump.
std::set<int> TarvoConnectionSerials(JxtWinQmgr& qm, std::string* dump) {
    std::set<int> serials;
    if (!qm.Admin("dump", {}, dump)) return serials;
    for (size_t at = 0; (at = dump->find("connection ", at)) != std::string::npos; ++at) {
        size_t end = dump->find('\n', at);
        std::string line = dump->substr(at, end == std::string::npos ? end : end - at);
        if (line.find("appl 'TARVO.exe'") != std::string::npos)
            serials.insert(atoi(line.c_str() + strlen("connection ")));
    }
    return serials;
}

// A reply prefix changed in the settings window of a connected location restarts its
// connection: the queue manager sees new connections, and the reply queue named by the new
// prefix.
TEST_F(ViewProgram, ARestartingChangeInTheSettingsWindowReconnectsTheLocation) {
    Program tarvo;
    HWND main = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartOnView(tarvo, &main));
    RemoteTree tree(tarvo.pi.dwProcessId, GetDlgItem(main, 10));
    ASSERT_TRUE(tree.Ok());
    std::string dump;
    std::set<int> before;
    ASSERT_TRUE(winharness::PumpUntil(
        [&] { return (before = TarvoConnectionSerials(qm_, &dump)).size() == 2; },
        CONNECT_BUDGET_MS))
        << dump;

    HWND settings = OpenSettings(tarvo, main, tree, "The local one");
    ASSERT_TRUE(settings);
    HWND state = FindControl(settings, 103), prefix = FindControl(settings, 265);
    ASSERT_TRUE(state && prefix);
    ASSERT_TRUE(winharness::PumpUntil([&] { return Text(state).find("[Connected]") == 0; },
                                      CONNECT_BUDGET_MS))
        << Text(state);
    SendMessageA(prefix, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("RESTART.*"));
    PostMessageA(settings, WM_COMMAND, MAKEWPARAM(131, BN_CLICKED), 0);

    std::set<int> after;
    ASSERT_TRUE(winharness::PumpUntil(
        [&] {
            after = TarvoConnectionSerials(qm_, &dump);
            bool fresh = after.size() == 2 && *after.begin() > *before.rbegin();
            return fresh && dump.find("queue RESTART.") != std::string::npos;
        },
        CONNECT_BUDGET_MS))
        << dump;
    ASSERT_TRUE(winharness::PumpUntil(
        [&] {
            std::string text = Text(state);
            return text.find("[Connected]") == 0 && text.find("Restarting") == std::string::npos;
        },
        CONNECT_BUDGET_MS))
        << Text(state);

    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
    std::string saved = ShellReadFile(dir_ + "TARVO.CFG");
    EXPECT_NE(saved.find("RESTART.*"), std::string::npos) << saved;
}

// A refresh answered with an error reply, or not answered at all, leaves the objects shown as
// they were (the caches are kept, marked stale); once the command server answers again, the
// next refresh shows the queue manager as it is.
TEST_F(ViewProgram, AnErrorOrAMissingReplyKeepsWhatTheTreeShows) {
    Script({"DEFINE QLOCAL(VIEW.KEEP)", "DEFINE QLOCAL(VIEW.GONE)"});
    // An inquiry still outstanding at the next check is asked again (objrty), so an unanswered
    // round does not stop the next one.
    std::string config = ViewConfig;
    config.replace(config.find("objr=1\n"), 7, "objr=1 objrty=1\n");
    ShellWriteFile(dir_ + "TARVO.CFG", config);
    Program tarvo;
    HWND main = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartOnDir(tarvo, &main));
    RemoteTree tree(tarvo.pi.dwProcessId, GetDlgItem(main, 10));
    ASSERT_TRUE(tree.Ok());
    ASSERT_TRUE(winharness::PumpUntil(
        [&] {
            std::set<std::string> shown = Folder(tree, "Queues");
            return shown.count("VIEW.KEEP") && shown.count("VIEW.GONE");
        },
        REFRESH_BUDGET_MS))
        << Dump(tree.Read(), 0);

    // A round of the object lists is six inquiries: two rounds taken by the command server
    // means the first one's answers (or their absence) have been dealt with.
    constexpr long TWO_ROUNDS = 12;
    bool deleted = false;
    for (const char* mode : {"refuse:2035", "silent"}) {
        SCOPED_TRACE(mode);
        std::string answer;
        ASSERT_TRUE(qm_.Admin("cmdserver", {mode}, &answer)) << answer;
        if (!deleted) Script({"DELETE QLOCAL(VIEW.GONE)"});
        deleted = true;
        long before = CommandsTaken(), taken = before;
        ASSERT_GE(before, 0);
        ASSERT_TRUE(
            winharness::PumpUntil([&] { return (taken = CommandsTaken()) >= before + TWO_ROUNDS; },
                                  2 * REFRESH_BUDGET_MS))
            << taken - before;
        std::set<std::string> shown = Folder(tree, "Queues");
        EXPECT_TRUE(shown.count("VIEW.GONE") && shown.count("VIEW.KEEP")) << Join(shown);
        EXPECT_TRUE(shown.count("SYSTEM.DEFAULT.LOCAL.QUEUE")) << Join(shown);
    }
    std::string answer;
    ASSERT_TRUE(qm_.Admin("cmdserver", {"normal"}, &answer)) << answer;
    EXPECT_TRUE(winharness::PumpUntil(
        [&] {
            std::set<std::string> shown = Folder(tree, "Queues");
            return !shown.count("VIEW.GONE") && shown.count("VIEW.KEEP");
        },
        2 * REFRESH_BUDGET_MS))
        << Join(Folder(tree, "Queues"));

    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
}

// A client location connects through the client library with the channel definition made of
// its client channel record: the connection name sends it to a second port of the queue
// manager (nothing else names that port) and the channel name is the one it comes in on.
TEST_F(ViewProgram, AClientLocationConnectsWhereItsChannelRecordSays) {
    Script({"DEFINE CHANNEL(VIEW.CLIENT.CONN) CHLTYPE(SVRCONN)", "DEFINE QLOCAL(VIEW.BY.CLIENT)",
            "DEFINE LISTENER(VIEW.SECOND) TRPTYPE(TCP) PORT(0)", "START LISTENER(VIEW.SECOND)"});
    std::string dump = DumpOfQm();
    size_t at = dump.find("listener VIEW.SECOND port ");
    ASSERT_NE(at, std::string::npos) << dump;
    int port = atoi(dump.c_str() + at + strlen("listener VIEW.SECOND port "));
    ASSERT_GT(port, 0);
    ASSERT_NE(port, qm_.Port());
    // The directory of queue managers is elsewhere, so only the channel record leads there.
    std::string nowhere = dir_ + "nodirectory";
    CreateDirectoryA(nowhere.c_str(), nullptr);
    SetEnvironmentVariableA("JX_DATA_DIR", nowhere.c_str());
    SetEnvironmentVariableA("JX_SERVER", nullptr);
    ShellWriteFile(dir_ + "TARVO.CFG",
                   "AP:\nver=702\nmonitor\nmainobjs\nobjr=1\n"
                   "QM:QM1 \"By its channel\" 11 710\nrq=SYSTEM.DEFAULT.MODEL.QUEUE\n"
                   "auto client\nobjd\nCLN:\n 3501=\"VIEW.CLIENT.CONN\"\n 3506=\"127.0.0.1(" +
                       std::to_string(port) + ")\"\n");
    Program tarvo;
    HWND main = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartOnDir(tarvo, &main));
    SetEnvironmentVariableA("JX_DATA_DIR", qm_.WinDir().c_str());
    RemoteTree tree(tarvo.pi.dwProcessId, GetDlgItem(main, 10));
    ASSERT_TRUE(tree.Ok());
    EXPECT_TRUE(winharness::PumpUntil(
        [&] { return Folder(tree, "Queues", "By its channel").count("VIEW.BY.CLIENT"); },
        REFRESH_BUDGET_MS))
        << Dump(tree.Read(), 0);
    dump = DumpOfQm();
    std::string listener = "listener VIEW.SECOND port " + std::to_string(port) + " accepted ";
    at = dump.find(listener);
    ASSERT_NE(at, std::string::npos) << dump;
    EXPECT_GE(atoi(dump.c_str() + at + listener.size()), 1) << dump;
    EXPECT_NE(dump.find("appl 'TARVO.exe' channel 'VIEW.CLIENT.CONN'"), std::string::npos) << dump;

    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
}

} // namespace
