// The event reader against a stand-in queue manager: what it does with each message, its unit
// of work, its retries, and the stop that reaches a reader waiting for an event through the
// queue's get inhibit.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "cs.h"
#include "dlgcore.h"
#include "ownids.h"
#include "pcfdlg.h"
#include "pcftables.h"
#include "prf.h"
#include "ratewindow.h"
#include "readertest.h"
#include "scratchdir.h"
#include "shell.h"

namespace {

using P = RequestParm;

// The waits a reader asks for between tries, recorded; they end at once.
std::mutex WaitsMutex;
std::vector<DWORD> Waits;
DWORD RecordWait(HANDLE wake, DWORD ms) {
    {
        std::lock_guard<std::mutex> hold(WaitsMutex);
        Waits.push_back(ms);
    }
    return WaitForSingleObject(wake, 0) == WAIT_OBJECT_0 ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}
std::vector<DWORD> TakeWaits() {
    std::lock_guard<std::mutex> hold(WaitsMutex);
    std::vector<DWORD> w;
    w.swap(Waits);
    return w;
}
size_t WaitCount() {
    std::lock_guard<std::mutex> hold(WaitsMutex);
    return Waits.size();
}

// A thread that holds the console's lock until told to let go: a reader that puts an event on
// the console waits for it.
class ConsoleHolder {
  public:
    ConsoleHolder()
        : thread_([this] {
              CSLock(CS_LOCK_CONSOLE);
              held_ = true;
              while (!release_)
                  Sleep(5);
              CSUnlock(CS_LOCK_CONSOLE);
          }) {
        while (!held_)
            Sleep(1);
    }
    ~ConsoleHolder() { Release(); }
    void Release() {
        release_ = true;
        if (thread_.joinable()) thread_.join();
    }

  private:
    std::atomic<bool> held_{false}, release_{false};
    std::thread thread_;
};

DWORD WINAPI BusyReader(LPVOID release) {
    return WaitForSingleObject(release, INFINITE);
}

class EventReader : public ReaderFixture {};

// What a running reader does with each message, each case on a queue manager of its own: every
// event is taken, acted on and committed, and the reader waits for the next.
TEST_F(EventReader, EachMessageAsATable) {
    struct Row {
        const char* name;
        const char* switches;
        bool withDefault;
        std::vector<std::pair<std::vector<uint8_t>, const char*>> messages;
        int32_t performed; // by the queue's definitions together
        std::vector<JXLONG> deadLetters;
        JXLONG ccsid = 0; // of the messages put
    } rows[] = {
        {"three events",
         "",
         true,
         {{EventMessage(2224).Text(2002, "APP.IN").Data(), "JXEVENT "},
          {EventMessage(2225).Text(2002, "APP.IN").Data(), "JXEVENT "},
          {EventMessage(2053).Text(2002, "APP.IN").Data(), "JXEVENT "}},
         3,
         {}},
        {"an event of 10000 bytes",
         "",
         true,
         {{EventMessage(2224).Text(2002, "APP.IN").Text(2013, std::string(9900, 'x')).Data(),
           "JXEVENT "}},
         1,
         {}},
        {"not an event", "", true, {{{'h', 'e', 'l', 'l', 'o'}, "JXSTR   "}}, 0, {6119}},
        {"no definition and no default",
         "",
         false,
         {{EventMessage(2224).Text(2002, "APP.IN").Data(), "JXEVENT "}},
         0,
         {2029}},
        {"conversion fails",
         "--convert-fail JXEVENT",
         true,
         {{EventMessage(2224).Text(2002, "APP.IN").Data(), "JXEVENT "}},
         0,
         {2110}},
        {"a character set it cannot be converted from",
         "",
         true,
         {{EventMessage(2224).Text(2002, "APP.IN").Data(), "JXEVENT "}},
         0,
         {2119},
         500},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        ASSERT_NO_FATAL_FAILURE(SetUp());
        if (*row.switches) {
            qm_.Stop();
            ASSERT_NO_FATAL_FAILURE(StartQueueManager(row.switches));
        }
        ConsoleClearAll();
        EventDefRequest any = Definition(row.withDefault ? EVENT_TYPE_DEFAULT : 2053, 0);
        any.consolePriority = 40;
        any.consoleType = 1;
        ASSERT_EQ(CreateDefinition(location_, "EVQ", any, true), 0);
        ASSERT_NO_FATAL_FAILURE(StartReader());
        for (const auto& m : row.messages)
            Put(m.first, m.second, "EVQ", row.ccsid);
        EventQueue* queue = Queue();
        EXPECT_TRUE(WaitUntil(
            [&] {
                return Depth("EVQ") == 0 && qm_.WaitingGets("EVQ") == 1 &&
                       queue->eventCount == row.performed;
            },
            READER_BUDGET_MS))
            << "depth " << Depth("EVQ") << " performed " << queue->eventCount;
        EXPECT_EQ(Uncommitted(), 0);
        EXPECT_EQ(DeadLetterReasons(), row.deadLetters);
        EXPECT_EQ(queue->state, EVQ_RUNNING);
        // The event of 10000 bytes was read whole (again, with a larger buffer).
        if (row.messages[0].first.size() > 4096) {
            ReplyCapture capture;
            std::vector<std::vector<char>> replies =
                RunRequestRaw(capture, 1018, {P::Int(10033, 1)});
            ASSERT_EQ(replies.size(), 1u);
            std::string reply(replies[0].begin(), replies[0].end());
            std::string whole(row.messages[0].first.begin(), row.messages[0].first.end());
            EXPECT_NE(reply.find(whole), std::string::npos);
        }
    }
}

// A message too long for the buffer is read again with one of its length and 4096 bytes more,
// down to a multiple of 4096.
TEST(EventReadBuffer, GrowsPastTheMessage) {
    struct Row {
        int32_t length, size;
    } rows[] = {{10000, 12288}, {4096, 8192}, {4097, 8192}, {8191, 8192}, {0, 4096},
                {INT32_MAX - 4096, 0x7FFFF000}, {INT32_MAX - 4095, 0}, {INT32_MAX, 0}, {-1, 0}};
    for (const Row& row : rows)
        EXPECT_EQ(EventReadBufferSize(row.length), row.size) << row.length;
}

// The definition that applies: the highest priority whose filter holds, passed over when
// marked "Discard", else the queue's default, else the dead-letter queue.
TEST_F(EventReader, TheDefinitionThatApplies) {
    struct Row {
        const char* name;
        std::vector<EventDefRequest> definitions; // added as the file holds them
        bool fromFile;
        int performer; // index in the queue's list, -1 none
        std::vector<JXLONG> deadLetters;
    };
    auto discarded = [](EventDefRequest r) {
        r.discard = 1;
        return r;
    };
    std::vector<Row> rows = {
        {"a filter that does not hold",
         {Definition(2053, 10, "TARGQ == 'NO*'"), Definition(2053, 5)},
         false,
         1,
         {}},
        {"the higher priority first",
         {Definition(2053, 10, "TARGQ == 'APP*'"), Definition(2053, 5)},
         false,
         2,
         {}},
        {"discard passes it over",
         {discarded(Definition(2053, 10, "TARGQ == 'APP*'")), Definition(2053, 5)},
         false,
         1,
         {}},
        {"to the default", {discarded(Definition(2053, 10))}, false, 0, {}},
        {"a filter that did not compile never applies",
         {Definition(EVENT_TYPE_DEFAULT, 0), Definition(2053, 10, "NOSUCHNAME == 1")},
         true,
         0,
         {}},
        {"no default: dead-lettered", {Definition(2053, 10, "TARGQ == 'NO*'")}, true, -1, {2029}},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string name = "Q" + std::to_string(n++);
        for (const EventDefRequest& d : row.definitions)
            CreateDefinition(location_, name.c_str(), d, row.fromFile);
        EventQueue* queue = Queue(name.c_str());
        ASSERT_NE(queue, nullptr);
        std::vector<uint8_t> event = EventMessage(2053).Text(2002, "APP.IN").Data();
        JXMD md = JXMD_DEFAULT;
        memcpy(md.Format, "JXEVENT ", 8);
        EventConnection connection{hconn_, &lib_.api, &cache_};
        EXPECT_EQ(EventProcess(&md, queue, connection, event.data(),
                               static_cast<int32_t>(event.size())),
                  0);
        JXLONG cc, rc;
        lib_.api.JXCMIT(hconn_, &cc, &rc); // its puts were made in the unit of work
        for (int i = 0; DefinitionAt(queue, i); i++)
            EXPECT_EQ(DefinitionAt(queue, i)->count, i == row.performer ? 1 : 0) << i;
        EXPECT_EQ(DeadLetterReasons(), row.deadLetters);
    }
}

// A later failure never repeats what an earlier event did; an event whose processing fails
// again after three backouts goes to the dead-letter queue with the reason, with the puts of
// its last try, and the reader goes on.
TEST_F(EventReader, CommitsEachEventAndDeadLettersOneThatKeepsFailing) {
    std::string dir = TestScratchDir("reader");
    EventDefRequest good = Definition(2224, 5);
    snprintf(good.requeue, sizeof(good.requeue), "REQ");
    snprintf(good.logFile, sizeof(good.logFile), "%sgood.log", dir.c_str());
    snprintf(good.logLine, sizeof(good.logLine), "%%r %%o");
    EventDefRequest bad = Definition(2225, 5);
    snprintf(bad.requeue, sizeof(bad.requeue), "REQ");
    snprintf(bad.logFile, sizeof(bad.logFile), "%sno\\such\\dir\\bad.log", dir.c_str());
    snprintf(bad.logLine, sizeof(bad.logLine), "%%r");
    ASSERT_EQ(CreateDefinition(location_, "EVQ", good), 0);
    ASSERT_EQ(CreateDefinition(location_, "EVQ", bad), 0);
    Put(EventMessage(2224).Text(2002, "ONE").Data());
    Put(EventMessage(2225).Text(2002, "TWO").Data());
    Put(EventMessage(2224).Text(2002, "THREE").Data());
    ASSERT_NO_FATAL_FAILURE(StartReader());
    EventQueue* queue = Queue();
    EXPECT_TRUE(WaitUntil([&] { return Depth("EVQ") == 0 && qm_.WaitingGets("EVQ") == 1; },
                          READER_BUDGET_MS));
    EXPECT_EQ(DefinitionAt(queue, 1)->eventType, 2225);
    EXPECT_EQ(DefinitionAt(queue, 1)->count, 0) << "TWO never got through";
    EXPECT_EQ(DefinitionAt(queue, 2)->count, 2) << "ONE and THREE, each once";
    EXPECT_EQ(DeadLetterReasons(), std::vector<JXLONG>{2208});
    std::vector<QueueMessage> requeued = Drain("REQ");
    ASSERT_EQ(requeued.size(), 3u) << "ONE, the last try of TWO, THREE";
    EXPECT_EQ(Uncommitted(), 0);
    std::string log;
    FILE* f = fopen((dir + "good.log").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buffer[200] = "";
    size_t n = fread(buffer, 1, sizeof(buffer) - 1, f);
    fclose(f);
    EXPECT_EQ(std::string(buffer, n), "2224 ONE\r\n2224 THREE\r\n");
}

// The commands the reader starts, recorded in place of being run.
std::mutex CommandsMutex;
std::vector<std::string> Commands;
int RecordCommand(const char* commandLine, char** message) {
    std::lock_guard<std::mutex> hold(CommandsMutex);
    Commands.emplace_back(commandLine);
    *message = nullptr;
    return 1;
}
std::vector<std::string> StartedCommands() {
    std::lock_guard<std::mutex> hold(CommandsMutex);
    return Commands;
}

// The whole of a file, empty when there is none.
std::string FileText(const std::string& path) {
    std::string text;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return text;
    char buffer[512];
    for (size_t n; (n = fread(buffer, 1, sizeof(buffer), f)) > 0;)
        text.append(buffer, n);
    fclose(f);
    return text;
}

// The waits between a reader's tries, counted; each ends at once, after what the test asked
// to be done before the next try.
std::atomic<int> RetriesWaited{0};
// Given the number of the wait, from 1; set by the test while no reader runs, called on the
// reader's thread.
std::function<void(int)> BeforeTry;
DWORD CountRetryWait(HANDLE wake, DWORD ms) {
    (void)ms;
    int n = ++RetriesWaited;
    if (BeforeTry) BeforeTry(n);
    return WaitForSingleObject(wake, 0) == WAIT_OBJECT_0 ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

// An event whose log line cannot be written is tried again, but what it did outside its unit
// of work is not done again: one console entry and one command across its tries. It goes to
// the dead-letter queue after its fourth try, or, once its file can be opened, is done with
// one line.
TEST_F(EventReader, AnEventTriedAgainMakesItsConsoleEntryAndCommandOnce) {
    struct Row {
        const char* name;
        int openableFromWait; // the log file can be opened after this wait, 0 never
        std::vector<JXLONG> deadLetters;
        const char* log;      // what the file then holds
        int32_t performed;
    } rows[] = {
        {"the log file never opens", 0, {2208}, nullptr, 0},
        {"the log file opens before the last try", 3, {}, "2224 APP.IN\r\n", 1},
    };
    std::string base = TestScratchDir("tried");
    auto startCommand = EventStartCommand;
    EventStartCommand = RecordCommand;
    EventRetryWait = CountRetryWait;
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string name = "EVQ" + std::to_string(++n);
        std::string dir = base + name + "\\";
        ASSERT_NO_FATAL_FAILURE(Script({"DEFINE QLOCAL(" + name + ") REPLACE"}));
        EventDefRequest d = Definition(2224, 5);
        d.consolePriority = 40;
        d.consoleType = 1; // history: every entry made is kept
        snprintf(d.command, sizeof(d.command), "notify %%o");
        snprintf(d.requeue, sizeof(d.requeue), "REQ");
        snprintf(d.logFile, sizeof(d.logFile), "%slater\\events.log", dir.c_str());
        snprintf(d.logLine, sizeof(d.logLine), "%%r %%o");
        ASSERT_EQ(CreateDefinition(location_, name.c_str(), d), 0);
        ConsoleClearAll();
        {
            std::lock_guard<std::mutex> hold(CommandsMutex);
            Commands.clear();
        }
        RetriesWaited = 0;
        BeforeTry = [&](int wait) {
            if (wait == row.openableFromWait) CreateDirectoryA((dir + "later").c_str(), nullptr);
        };
        CreateDirectoryA(dir.c_str(), nullptr);
        Put(EventMessage(2224).Text(2002, "APP.IN").Data(), "JXEVENT ", name.c_str());
        ASSERT_NO_FATAL_FAILURE(StartReader(name.c_str()));
        EventQueue* queue = Queue(name.c_str());
        EXPECT_TRUE(WaitUntil(
            [&] { return Depth(name.c_str()) == 0 && qm_.WaitingGets(name.c_str()) == 1; },
            READER_BUDGET_MS));
        EXPECT_EQ(RetriesWaited.load(), 3) << "three tries failed";
        EXPECT_EQ(DeadLetterReasons(), row.deadLetters);
        EXPECT_EQ(StartedCommands(), std::vector<std::string>{"notify \"APP.IN\""});
        // The event's entry, and the one saying its log file could not be opened.
        EXPECT_EQ(ConsoleEntryCount(), 2);
        EXPECT_EQ(Drain("REQ").size(), 1u) << "the copy of the try that ended it";
        EXPECT_EQ(DefinitionAt(queue, 1)->count, row.performed);
        EXPECT_EQ(queue->eventCount, row.performed);
        EXPECT_EQ(DefinitionAt(queue, 1)->rate->counts[0], 1) << "counted in its window once";
        EXPECT_EQ(FileText(dir + "later\\events.log"), row.log ? row.log : "");
        EXPECT_EQ(Uncommitted(), 0);
        StopEventThread(location_, queue);
        EXPECT_TRUE(WaitState(queue, EVQ_STOPPED));
    }
    BeforeTry = nullptr;
    EventStartCommand = startCommand;
}

// The operational errors posted to a window of the test's in place of the main window.
class PostedErrors {
  public:
    explicit PostedErrors(Location* location) : location_(location) {
        window_ =
            CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        before_ = MainWindow;
        MainWindow = window_;
    }
    ~PostedErrors() {
        Take();
        MainWindow = before_;
        DestroyWindow(window_);
    }
    // Answers what other threads send to the window (the location's view updates) while the
    // test waits.
    void Pump() {
        MSG msg;
        PeekMessageA(&msg, window_, 0, 0, PM_NOREMOVE);
    }
    // The texts posted since the last call.
    std::vector<std::string> Take() {
        std::vector<std::string> texts;
        MSG msg;
        while (PeekMessageA(&msg, window_, UM_OPERATIONAL_ERROR, UM_OPERATIONAL_ERROR, PM_REMOVE)) {
            auto* block = reinterpret_cast<OperationalErrorBlock*>(msg.lParam);
            texts.emplace_back(block->text);
            if (block->location) InterlockedDecrement(&block->location->requestsElsewhere);
            CSFreeMem(block);
        }
        return texts;
    }

  private:
    Location* location_;
    HWND window_ = nullptr;
    HWND before_ = nullptr;
};

std::string HexId(const JXMD& md) {
    std::string hex;
    char two[3];
    for (uint8_t b : md.MsgId) {
        snprintf(two, sizeof(two), "%02X", b);
        hex += two;
    }
    return hex;
}

// A message the reader can neither process nor put to the dead-letter queue stops nothing: it
// goes to the queue's backout queue where one is named, else it is left where it is and read
// past; an event whose action fails is first tried again up to the queue's backout threshold
// (3 when it names none). The events behind it are done, nothing is lost, and the operator is
// told once, with the message's id, in an operational error and in the queue's status reason.
TEST_F(EventReader, AMessageNeitherProcessedNorDeadLetteredIsSetAside) {
    struct Row {
        const char* name;
        const char* switches;
        std::vector<std::string> script;
        std::vector<uint8_t> message;
        const char* format;
        const char* movedTo; // the backout queue it ends on; null: left on the event queue
        int tries;           // the waits between the tries of a failed action
        JXLONG ccsid = 0;    // of the message
        // The priority of the event put behind it: a higher one stands before it on the queue.
        JXLONG eventPriority = -1;
    } rows[] = {
        {"a plain message and no dead-letter queue",
         "",
         {"ALTER QMGR DEADQ(' ')"},
         {'h', 'e', 'l', 'l', 'o'},
         "JXSTR   ",
         nullptr,
         0},
        {"10000 bytes and a dead-letter queue that takes 4096",
         "",
         {"ALTER QLOCAL(DLQ) MAXMSGL(4096)"},
         std::vector<uint8_t>(10000, 'x'),
         "JXSTR   ",
         nullptr,
         0},
        {"its conversion fails and no dead-letter queue",
         "--convert-fail JXSTR",
         {"ALTER QMGR DEADQ(' ')"},
         {'h', 'e', 'l', 'l', 'o'},
         "JXSTR   ",
         nullptr,
         0},
        {"a character set it cannot be converted from and no dead-letter queue",
         "",
         {"ALTER QMGR DEADQ(' ')"},
         EventMessage(2224).Text(2002, "APP.IN").Data(),
         "JXEVENT ",
         nullptr,
         0,
         500},
        {"an event of a higher priority comes behind it",
         "",
         {"ALTER QMGR DEADQ(' ')"},
         {'h', 'e', 'l', 'l', 'o'},
         "JXSTR   ",
         nullptr,
         0,
         0,
         9},
        {"a plain message on a queue that names itself its backout queue",
         "",
         {"ALTER QMGR DEADQ(' ')", "ALTER QLOCAL(EVQ) BOQNAME(EVQ)"},
         {'h', 'e', 'l', 'l', 'o'},
         "JXSTR   ",
         nullptr,
         0},
        {"a plain message with a backout queue named",
         "",
         {"ALTER QMGR DEADQ(' ')", "DEFINE QLOCAL(BOQ) REPLACE", "ALTER QLOCAL(EVQ) BOQNAME(BOQ)"},
         {'h', 'e', 'l', 'l', 'o'},
         "JXSTR   ",
         "BOQ",
         0},
        {"an event whose log file cannot be opened",
         "",
         {"ALTER QMGR DEADQ(' ')"},
         EventMessage(2224).Text(2002, "APP.IN").Data(),
         "JXEVENT ",
         nullptr,
         3},
        {"the same with a backout threshold of 1",
         "",
         {"ALTER QMGR DEADQ(' ')", "ALTER QLOCAL(EVQ) BOTHRESH(1)"},
         EventMessage(2224).Text(2002, "APP.IN").Data(),
         "JXEVENT ",
         nullptr,
         1},
    };
    std::string dir = TestScratchDir("setaside");
    EventRetryWait = CountRetryWait;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        ASSERT_NO_FATAL_FAILURE(SetUp());
        EventRetryWait = CountRetryWait;
        if (*row.switches) {
            qm_.Stop();
            ASSERT_NO_FATAL_FAILURE(StartQueueManager(row.switches));
        }
        ASSERT_NO_FATAL_FAILURE(Script(row.script));
        PostedErrors posted(location_);
        ASSERT_EQ(CreateDefinition(location_, "EVQ", Definition(EVENT_TYPE_DEFAULT, 0), true), 0);
        EventDefRequest high = Definition(2224, 5);
        snprintf(high.logFile, sizeof(high.logFile), "%sno\\such\\dir\\high.log", dir.c_str());
        snprintf(high.logLine, sizeof(high.logLine), "%%r %%o");
        ASSERT_EQ(CreateDefinition(location_, "EVQ", high), 0);
        RetriesWaited = 0;
        Put(row.message, row.format, "EVQ", row.ccsid);
        EventQueue* queue = Queue();
        ASSERT_EQ(StartEventThread(queue, location_), 0);
        // Behind it once it is left and the reader waits.
        EXPECT_TRUE(WaitUntil(
            [&] {
                posted.Pump();
                return qm_.WaitingGets("EVQ") == 1;
            },
            READER_BUDGET_MS));
        Put(EventMessage(2225).Text(2002, "APP.IN").Data(), "JXEVENT ", "EVQ", 0,
            row.eventPriority);
        EXPECT_TRUE(WaitUntil(
            [&] {
                posted.Pump();
                return queue->eventCount == 1 && qm_.WaitingGets("EVQ") == 1 &&
                       Depth("EVQ") == (row.movedTo ? 0 : 1);
            },
            READER_BUDGET_MS))
            << "performed " << queue->eventCount << " depth " << Depth("EVQ") << " state "
            << queue->state << " reason " << queue->lastReason;
        EXPECT_EQ(queue->state, EVQ_RUNNING);
        EXPECT_EQ(Uncommitted(), 0);
        EXPECT_EQ(RetriesWaited.load(), row.tries);
        ReplyCapture capture;
        std::vector<std::vector<char>> replies =
            RunRequestRaw(capture, 1017,
                          {P::Text(2015, "QMEV"), P::Text(2016, "EVQ"), P::Int(10088, 1),
                           P::List(10081, {10066, 10078})});
        std::string status =
            replies.empty() ? "" : std::string(replies[0].begin(), replies[0].end());
        std::vector<std::string> told = posted.Take();
        StopEventThread(location_, queue);
        EXPECT_TRUE(WaitState(queue, EVQ_STOPPED));
        // Where the message is: whole, once.
        std::vector<QueueMessage> there = Drain(row.movedTo ? row.movedTo : "EVQ");
        ASSERT_EQ(there.size(), 1u);
        EXPECT_EQ(there[0].data, std::string(row.message.begin(), row.message.end()));
        EXPECT_EQ(DeadLetterReasons(), std::vector<JXLONG>{});
        std::string id = HexId(there[0].md);
        ASSERT_EQ(told.size(), 1u) << testing::PrintToString(told);
        EXPECT_NE(told[0].find(
                      id + " on EVQ " +
                      (row.movedTo ? "moved to the backout queue BOQ: " : "left on the queue: ")),
                  std::string::npos)
            << told[0];
        EXPECT_EQ(queue->state, EVQ_STOPPED);
        EXPECT_NE(
            status.find("Message " + id + (row.movedTo ? " moved to BOQ" : " left on the queue")),
            std::string::npos)
            << status;
    }
}

// A command that an event's value would change is not started, and the location is told: the
// refusal goes to the main window as an operational error of the location, its last error and
// its windows.
TEST_F(EventReader, ARefusedCommandIsAnOperationalErrorOfTheLocation) {
    struct Row {
        const char* commandTemplate;
        const char* objectName;
        bool refused;
    } rows[] = {
        {"no-such-program-anywhere %o", "APP.IN", false},
        {"no-such-program-anywhere %o", "BAD\"NAME", false},
        {"cmd /c no-such-program-anywhere %o", "BAD\"NAME", true},
        {"no-such-program-anywhere %o", "CTL\x01NAME", true},
    };
    HWND window = CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                nullptr);
    ASSERT_NE(window, nullptr);
    HWND before = MainWindow;
    MainWindow = window;
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.objectName);
        std::string name = "CMDQ" + std::to_string(n++);
        EventDefRequest d = Definition(2053, 5);
        snprintf(d.command, sizeof(d.command), "%s", row.commandTemplate);
        ASSERT_EQ(CreateDefinition(location_, name.c_str(), d), 0);
        EventQueue* queue = Queue(name.c_str());
        ASSERT_NE(queue, nullptr);
        std::vector<uint8_t> event = EventMessage(2053).Text(2002, row.objectName).Data();
        JXMD md = JXMD_DEFAULT;
        memcpy(md.Format, "JXEVENT ", 8);
        EventConnection connection{hconn_, &lib_.api, &cache_};
        EXPECT_EQ(EventProcess(&md, queue, connection, event.data(),
                               static_cast<int32_t>(event.size())),
                  0)
            << "a refused command is no failure of the event";
        // The post is made before EventProcess returns, on this thread's queue.
        MSG msg;
        bool posted =
            PeekMessageA(&msg, window, UM_OPERATIONAL_ERROR, UM_OPERATIONAL_ERROR, PM_REMOVE);
        EXPECT_EQ(posted, row.refused);
        if (!posted) continue;
        auto* block = reinterpret_cast<OperationalErrorBlock*>(msg.lParam);
        EXPECT_EQ(block->location, location_);
        EXPECT_EQ(block->flags, OPERR_LOCATION);
        EXPECT_NE(std::string(block->text).find("is not usable in a command"), std::string::npos)
            << block->text;
        InterlockedDecrement(&location_->requestsElsewhere);
        CSFreeMem(block);
    }
    MainWindow = before;
    DestroyWindow(window);
}

TEST_F(EventReader, RetryingWhileTheQueueManagerIsDownThenRunningAgain) {
    ASSERT_EQ(CreateDefinition(location_, "EVQ", Definition(EVENT_TYPE_DEFAULT, 0)), 0);
    ASSERT_NO_FATAL_FAILURE(StartReader());
    EventQueue* queue = Queue();
    qm_.Stop();
    EXPECT_TRUE(WaitState(queue, EVQ_RETRYING));
    EXPECT_TRUE(queue->lastReason == JXRC_Q_MGR_STOPPING || queue->lastReason == 2009 ||
                queue->lastReason == 2059 || queue->lastReason == 2058)
        << queue->lastReason;
    JXLONG cc, rc;
    lib_.api.JXDISC(&hconn_, &cc, &rc);
    ASSERT_NO_FATAL_FAILURE(StartQueueManager());
    EXPECT_TRUE(WaitState(queue, EVQ_RUNNING)) << queue->lastReason;
    EXPECT_EQ(queue->lastReason, 0);
}

TEST_F(EventReader, WithARetryIntervalOfZeroAFailedReaderEnds) {
    Profile.eventRetryInterval = 0;
    EventQueue* queue = StartOnMissingQueue();
    ASSERT_NE(queue, nullptr);
    EXPECT_TRUE(WaitState(queue, EVQ_STOPPED));
    EXPECT_EQ(queue->lastReason, JXRC_UNKNOWN_OBJECT_NAME);
}

TEST_F(EventReader, TheRetryIntervalIsWaitedInStepsOfAtMost300Seconds) {
    Profile.eventRetryInterval = 700;
    EventRetryWait = RecordWait;
    TakeWaits();
    EventQueue* queue = StartOnMissingQueue();
    ASSERT_NE(queue, nullptr);
    EXPECT_TRUE(WaitUntil([] { return WaitCount() >= 3; }, READER_BUDGET_MS));
    EXPECT_EQ(StopEventThread(location_, queue), 0);
    EXPECT_TRUE(WaitState(queue, EVQ_STOPPED));
    std::vector<DWORD> waits = TakeWaits();
    ASSERT_GE(waits.size(), 3u);
    EXPECT_EQ(std::vector<DWORD>(waits.begin(), waits.begin() + 3),
              (std::vector<DWORD>{300000, 300000, 100000}));
}

// A stop wakes a retrying reader, which ends without connecting again (a connect would fail
// here and say so in the reason).
TEST_F(EventReader, AStopWhileRetryingEndsWithoutConnecting) {
    Profile.eventRetryInterval = 60;
    EventQueue* queue = StartOnMissingQueue();
    ASSERT_NE(queue, nullptr);
    ASSERT_TRUE(WaitState(queue, EVQ_RETRYING));
    EXPECT_EQ(queue->lastReason, JXRC_UNKNOWN_OBJECT_NAME);
    snprintf(location_->qmName, sizeof(location_->qmName), "QMNONE");
    EXPECT_EQ(StopEventThread(location_, queue), 0);
    EXPECT_TRUE(WaitState(queue, EVQ_STOPPED, 5000));
    EXPECT_EQ(queue->lastReason, JXRC_UNKNOWN_OBJECT_NAME);
    snprintf(location_->qmName, sizeof(location_->qmName), "QMEV");
}

// The reader's thread, made suspended so that a stop can come before it connects.
HANDLE SuspendedReader = nullptr;
HANDLE CreateSuspendedReader(LPTHREAD_START_ROUTINE start, void* parameter, DWORD* id) {
    return SuspendedReader = CreateThread(nullptr, 0, start, parameter, CREATE_SUSPENDED, id);
}

// A stop that comes while the reader is still on its way to the queue is kept: once connected
// the reader never marks itself running over it, and it ends at its first empty queue, within
// the stop's wait.
TEST_F(EventReader, AStopBeforeTheReaderConnectsIsKept) {
    ASSERT_EQ(CreateDefinition(location_, "EVQ", Definition(EVENT_TYPE_DEFAULT, 0)), 0);
    EventQueue* queue = Queue();
    auto create = EventCreateThread;
    EventCreateThread = CreateSuspendedReader;
    SuspendedReader = nullptr;
    int started = StartEventThread(queue, location_);
    EventCreateThread = create;
    ASSERT_EQ(started, 0);
    ASSERT_NE(SuspendedReader, nullptr);
    EXPECT_EQ(queue->state, EVQ_STARTING);
    std::atomic<int> stopped{-1};
    std::thread stopper([&] { stopped = StopEventThread(location_, queue); });
    // The stop has inhibited gets and waits for the reader, which has not run yet.
    EXPECT_TRUE(WaitUntil([&] { return queue->state == EVQ_STOPPING && Inhibited("EVQ") == 1; },
                          READER_BUDGET_MS));
    ResumeThread(SuspendedReader);
    stopper.join();
    EXPECT_EQ(stopped.load(), 0) << "the reader ended within the stop's wait";
    EXPECT_TRUE(WaitState(queue, EVQ_STOPPED));
    EXPECT_EQ(Inhibited("EVQ"), 0);
}

// The stop reaches the waiting get through the queue's get inhibit, and allows gets again.
TEST_F(EventReader, AStopInhibitsGetsAndAllowsThemAgain) {
    ASSERT_EQ(CreateDefinition(location_, "EVQ", Definition(EVENT_TYPE_DEFAULT, 0)), 0);
    ASSERT_NO_FATAL_FAILURE(StartReader());
    EventQueue* queue = Queue();
    ASSERT_TRUE(WaitUntil([&] { return qm_.WaitingGets("EVQ") == 1; }, READER_BUDGET_MS));
    EXPECT_EQ(StopEventThread(location_, queue), 0);
    EXPECT_EQ(queue->state, EVQ_STOPPED);
    EXPECT_EQ(Inhibited("EVQ"), 0);
    EXPECT_EQ(queue->stopInhibit, 0);
    EXPECT_EQ(StopEventThread(location_, queue), 1) << "not running";
    // Started again, it runs as before.
    ASSERT_NO_FATAL_FAILURE(StartReader());
    EXPECT_EQ(StartEventThread(queue, location_), 1) << "not stopped";
}

// An inhibit someone else set is never undone: the reader tries again every second, and a
// stop leaves the inhibit as it found it. One this copy's stop left behind is undone.
TEST_F(EventReader, AnInhibitSetByAnAdministratorStays) {
    ASSERT_EQ(CreateDefinition(location_, "EVQ", Definition(EVENT_TYPE_DEFAULT, 0)), 0);
    SetInhibited("EVQ", 1);
    EventRetryWait = RecordWait;
    TakeWaits();
    ASSERT_NO_FATAL_FAILURE(StartReader());
    EventQueue* queue = Queue();
    EXPECT_TRUE(WaitUntil([] { return WaitCount() >= 2; }, READER_BUDGET_MS));
    EXPECT_EQ(TakeWaits()[0], 1000u) << "a pause between gets refused with 2016";
    EXPECT_EQ(Inhibited("EVQ"), 1);
    EXPECT_EQ(StopEventThread(location_, queue), 0);
    EXPECT_EQ(queue->state, EVQ_STOPPED);
    EXPECT_EQ(Inhibited("EVQ"), 1);
    // This copy's own inhibit, left when its stop could not take it back, is undone by the next
    // reader.
    queue->stopInhibit = 2;
    ASSERT_NO_FATAL_FAILURE(StartReader());
    EXPECT_EQ(Inhibited("EVQ"), 0);
    EXPECT_EQ(queue->stopInhibit, 0);
}

// A reader held up in an event's actions: the stop says so, and it ends once it can.
TEST_F(EventReader, AStopThatDidNotEndTheReaderIsPending) {
    EventDefRequest d = Definition(EVENT_TYPE_DEFAULT, 0);
    d.consolePriority = 40;
    ASSERT_EQ(CreateDefinition(location_, "EVQ", d), 0);
    ASSERT_NO_FATAL_FAILURE(StartReader());
    EventQueue* queue = Queue();
    {
        ConsoleHolder holder;
        Put(EventMessage(2224).Text(2002, "APP.IN").Data());
        // Taken, and held up on the console.
        ASSERT_TRUE(WaitUntil([&] { return Uncommitted() == 1; }, READER_BUDGET_MS));
        EXPECT_EQ(StopEventThread(location_, queue), EVENT_STOP_PENDING);
        EXPECT_EQ(queue->state, EVQ_STOPPING);
        EXPECT_EQ(Inhibited("EVQ"), 0) << "gets allowed again after the wait";
    }
    EXPECT_TRUE(WaitState(queue, EVQ_STOPPED));
    EXPECT_EQ(queue->eventCount, 1);
    EXPECT_EQ(Uncommitted(), 0);
}

// The stop request says what the stops did: stopped, pending (a reader that stays busy), or
// failed with the reason its connection could not be made.
TEST_F(EventReader, TheStopRequestTellsPendingAndFailedStopsApart) {
    ASSERT_EQ(CreateDefinition(location_, "EVQ", Definition(EVENT_TYPE_DEFAULT, 0)), 0);
    EventQueue* queue = Queue();
    ReplyCapture capture;
    // A reader that does not end: a thread of the test's own in its place.
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE busy = CreateThread(nullptr, 0, BusyReader, release, 0, nullptr);
    queue->location = location_;
    queue->readerThread = busy;
    queue->holds = 1;
    queue->state = EVQ_RUNNING;
    EXPECT_EQ(RunRequest(capture, 1015, {P::Text(2015, "QMEV"), P::Text(2016, "EVQ")}),
              "2 100004 10084='0 events stopped, 1 stop pending' [last]");
    EXPECT_EQ(Inhibited("EVQ"), 0);
    EXPECT_EQ(queue->holds, 1) << "the stop let go";
    queue->state = EVQ_RUNNING;
    snprintf(location_->qmName, sizeof(location_->qmName), "QMNONE");
    std::string answer =
        RunRequest(capture, 1015, {P::Text(2015, "QMNONE"), P::Text(2016, "EVQ")});
    EXPECT_EQ(answer.rfind("2 100004 10050='Stop failed: RC(", 0), 0u) << answer;
    EXPECT_EQ(queue->state, EVQ_RUNNING) << "it runs on";
    snprintf(location_->qmName, sizeof(location_->qmName), "QMEV");
    SetEvent(release);
    WaitForSingleObject(busy, INFINITE);
    queue->holds = 0;
    queue->state = EVQ_STOPPED;
    CloseHandle(release);
    // A real reader stops.
    ASSERT_NO_FATAL_FAILURE(StartReader());
    ASSERT_TRUE(WaitUntil([&] { return qm_.WaitingGets("EVQ") == 1; }, READER_BUDGET_MS));
    EXPECT_EQ(RunRequest(capture, 1015, {P::Text(2015, "QMEV"), P::Text(2016, "EVQ")}),
              "2 100004 10084='1 event stopped' [last]");
    EXPECT_EQ(queue->state, EVQ_STOPPED);
}

// The location check stops readers on the GUI thread: the stop goes on elsewhere.
TEST_F(EventReader, AStopAskedOnTheGuiThreadDoesNotWaitThere) {
    EventDefRequest d = Definition(EVENT_TYPE_DEFAULT, 0);
    d.consolePriority = 40;
    ASSERT_EQ(CreateDefinition(location_, "EVQ", d), 0);
    ASSERT_NO_FATAL_FAILURE(StartReader());
    EventQueue* queue = Queue();
    DWORD gui = GuiThreadId;
    GuiThreadId = GetCurrentThreadId();
    {
        ConsoleHolder holder;
        Put(EventMessage(2224).Text(2002, "APP.IN").Data());
        // Taken, and held up on the console.
        ASSERT_TRUE(WaitUntil([&] { return Uncommitted() == 1; }, READER_BUDGET_MS));
        EXPECT_EQ(StopEventThread(location_, queue), 0);
        EXPECT_EQ(queue->state, EVQ_STOPPING) << "the reader is still held up";
    }
    GuiThreadId = gui;
    EXPECT_TRUE(WaitState(queue, EVQ_STOPPED));
    EXPECT_EQ(Inhibited("EVQ"), 0);
}

// Lists of the location open in the program, each issuing one command: what an event marks
// stale is read back from them.
class OpenLists {
  public:
    explicit OpenLists(Location* location, const std::vector<int32_t>& commands)
        : actions_(commands.size()), templates_(commands.size()), dialogs_(commands.size()) {
        for (size_t i = 0; i < commands.size(); i++) {
            actions_[i][0].command = commands[i];
            templates_[i].actions = actions_[i].data();
            templates_[i].listLayout = &layout_;
            dialogs_[i].templ = &templates_[i];
            dialogs_[i].sideA.location = location;
            dialogs_[i].next = i + 1 < commands.size() ? &dialogs_[i + 1] : OpenDialogList;
        }
        OpenDialogList = &dialogs_[0];
    }
    ~OpenLists() { OpenDialogList = dialogs_.back().next; }
    bool Stale(size_t i) {
        return InterlockedCompareExchange(reinterpret_cast<volatile LONG*>(&dialogs_[i].state),
                                          0, 0) & DS_STALE;
    }
    void Clear() {
        for (DialogWords& d : dialogs_)
            InterlockedExchange(reinterpret_cast<volatile LONG*>(&d.state), 0);
    }

  private:
    std::vector<std::array<DialogAction, 2>> actions_;
    std::vector<DialogTemplate> templates_;
    std::vector<DialogWords> dialogs_;
    ListLayout layout_{};
};

// With the preferences asking for it, a queue's depth events refresh the location's queue
// lists and a channel's start and stop its channel status lists; the event lists always.
TEST_F(EventReader, AnEventRefreshesTheListsThePreferencesName) {
    const uint32_t savedOptions = AppOptions.po;
    struct Row {
        int32_t reason;
        int32_t parameter; // the object's
        uint32_t options;
        bool queueList, channelList;
    } rows[] = {
        {2224, 2002, 0x80000, true, false},   {2053, 2002, 0xC0000, true, false},
        {2225, 2002, 0x40000, false, false},  {2224, 2002, 0, false, false},
        {2282, 3501, 0x40000, false, true},   {2283, 3501, 0xC0000, false, true},
        {2282, 3501, 0x80000, false, false},  {2226, 2002, 0xC0000, false, false},
    };
    ASSERT_EQ(CreateDefinition(location_, "EVQ", Definition(EVENT_TYPE_DEFAULT, 0)), 0);
    ASSERT_NO_FATAL_FAILURE(StartReader());
    EventQueue* queue = Queue();
    {
        OpenLists lists(location_, {13, 42, static_cast<int32_t>(MYCMD_INQUIRE_EVENT)});
        int32_t performed = queue->eventCount;
        for (const Row& row : rows) {
            SCOPED_TRACE(row.reason);
            lists.Clear();
            AppOptions.po = (savedOptions & ~0xC0000u) | row.options;
            Put(EventMessage(row.reason).Text(row.parameter, "OBJ").Data());
            performed++;
            // The event list is marked last, once the event is done.
            ASSERT_TRUE(WaitUntil([&] { return queue->eventCount == performed && lists.Stale(2); },
                                  READER_BUDGET_MS));
            EXPECT_EQ(lists.Stale(0), row.queueList);
            EXPECT_EQ(lists.Stale(1), row.channelList);
        }
        StopEventThread(location_, queue);
        EXPECT_TRUE(WaitState(queue, EVQ_STOPPED));
    }
    AppOptions.po = savedOptions;
}

// A start wakes a retrying reader at once.
TEST_F(EventReader, AStartWakesARetryingReader) {
    Profile.eventRetryInterval = 60;
    EventQueue* queue = StartOnMissingQueue();
    ASSERT_NE(queue, nullptr);
    ASSERT_TRUE(WaitState(queue, EVQ_RETRYING));
    Script({"DEFINE QLOCAL(NO.SUCH.Q) REPLACE"});
    ReplyCapture capture;
    EXPECT_EQ(RunRequest(capture, 1014, {P::Text(2015, "QMEV"), P::Text(2016, "NO.SUCH.Q")}),
              "2 100004 10084='1 event started' [last]");
    EXPECT_TRUE(WaitState(queue, EVQ_RUNNING, 15000)) << queue->lastReason;
}

} // namespace
