// The script-command window's end paths, with the test playing the location's put thread and
// reply reader: a command whose answer stops is ended by the window's clock, a command whose put
// fails ends with the reason, and the location's operational errors reach the window's status
// line; beside them the start of the file chooser.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "cs.h"
#include "jxapi.h"
#include "jxsc.h"
#include "jxscwin.h"
#include "location.h"
#include "lookup.h"
#include "pcfcmd.h"
#include "pcfdlg.h"
#include "pcfreply.h"
#include "putreq.h"
#include "accesshooks.h"
#include "shell.h"
#include "shelltest.h"
#include "winharness.h"

namespace {

int32_t PathsNow = 1000;
int32_t PathsClock() {
    return PathsNow;
}

std::string WindowText(HWND window) {
    std::string text(static_cast<size_t>(GetWindowTextLengthA(window)) + 1, '\0');
    GetWindowTextA(window, text.data(), static_cast<int>(text.size()));
    return text.c_str();
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A location QMZ1 with the script option whose put requests wait in a queue that the test
// reads, as its put thread would, and whose answers the test hands to the reply processing, as
// its reader would; the window's clock is the test's.
class ScriptPaths_ : public ::testing::Test {
  protected:
    void SetUp() override {
        savedClock_ = LocationClock;
        LocationClock = PathsClock;
        PathsNow = 1000;
        ShellUseErrorWindow();
        ShellResetLocations({"QMZ1"});
        location_ = ShellLocation("QMZ1");
        ASSERT_NE(location_, nullptr);
        location_->options |= LO_XRS;
        // Submit is the dialog's action: it is issued within the location's authorities.
        location_->authority = AUTHORITY_ALL;
        snprintf(location_->commandQueue, sizeof(location_->commandQueue), "%s",
                 "SYSTEM.COMMAND.INPUT");
        ASSERT_EQ(CSSemQueueInit(&location_->putRequests), 0);
        location_->putState = LT_RUNNING;
        dialog_ = ScriptWindowOpen(location_);
        ASSERT_NE(dialog_, nullptr);
        window_ = dialog_->window;
        status_ = GetDlgItem(window_, SCRIPT_ID_STATUS);
    }
    void TearDown() override {
        if (window_ && IsWindow(window_)) SendMessageA(window_, WM_CLOSE, 0, 0);
        for (LocationRequest r; Take(&r);)
            ;
        location_->putState = 0;
        CSSemQueueTerm(&location_->putRequests);
        ShellResetLocations({});
        LocationClock = savedClock_;
    }
    void Submit(const std::string& text) {
        SetWindowTextA(GetDlgItem(window_, SCRIPT_ID_COMBO), text.c_str());
        SendMessageA(window_, WM_COMMAND, SCRIPT_ID_SUBMIT, 0);
    }
    // The next queued put; its text in *data.
    bool Take(LocationRequest* r, std::string* data = nullptr) {
        void* block = nullptr;
        size_t length = 0;
        if (CSSemQueueTake(&location_->putRequests, 0, r, sizeof(*r), &block, &length) !=
            CS_SEMQUEUE_TAKEN)
            return false;
        if (data) *data = block ? std::string(static_cast<char*>(block), r->dataLength) : "";
        if (block) CSFreeMem(block);
        return true;
    }
    void Answer(const LocationRequest& r, const std::string& piece) {
        JXMD md = JXMD_DEFAULT;
        md.MsgType = JXMT_REPLY;
        memcpy(md.Format, JXFMT_COMMAND_1, 8);
        memcpy(md.MsgId, r.messageId, sizeof(md.MsgId));
        ProcessResponse(location_, &md, piece.data(), static_cast<int32_t>(piece.size()));
    }
    bool Waiting(const LocationRequest& r) {
        CSLock(CS_LOCK_REPLIES);
        bool found = FindPendingRequest(r.messageId) != nullptr;
        CSUnlock(CS_LOCK_REPLIES);
        return found;
    }
    void Tick() { SendMessageA(window_, WM_TIMER, 1, 0); }
    std::string PaneText() { return ShellDataPaneText(dialog_); }

    int32_t (*savedClock_)() = nullptr;
    Location* location_ = nullptr;
    DialogWords* dialog_ = nullptr;
    HWND window_ = nullptr, status_ = nullptr;
};

// The answer of a command stops before its end line: the window's clock ends it a timeout
// after its last piece, in the pane, the output file and the status line; the window's request
// goes, so what still comes is dropped, and the next command is answered as before.
TEST_F(ScriptPaths_, ACommandWhoseAnswerStopsEndsAfterTheTimeout) {
    std::string dir = ShellTempDir("scriptpaths");
    std::string saved = dir + "answer.txt";
    Submit("DISPLAY QLOCAL(PAY.IN) > " + saved);
    EXPECT_EQ(WindowText(status_), "Command Submitted");
    LocationRequest r;
    std::string data;
    ASSERT_TRUE(Take(&r, &data));
    EXPECT_EQ(data, "DISPLAY QLOCAL(PAY.IN)");
    EXPECT_TRUE(r.flags & PRQ_SCRIPT);

    PathsNow += 30;
    Answer(r, "VKRM401I +XX1 QUEUE(PAY.IN) TYPE(QLOCAL)");
    ASSERT_TRUE(winharness::PumpUntil([&] { return Has(PaneText(), "QUEUE(PAY.IN)"); }));
    // The timeout runs from the last piece, not from the put.
    PathsNow += SCRIPT_REPLY_TIMEOUT - 1;
    Tick();
    EXPECT_EQ(WindowText(status_), "Command Submitted");
    EXPECT_TRUE(Waiting(r));
    // The window's own timer looks at the clock.
    PathsNow += 1;
    ASSERT_TRUE(winharness::PumpUntil([&] { return Has(WindowText(status_), "No end"); }));
    char text[120];
    snprintf(text, sizeof(text), SCRIPT_TIMEOUT_TEXT, static_cast<long>(SCRIPT_REPLY_TIMEOUT));
    EXPECT_EQ(WindowText(status_), text);
    EXPECT_EQ(PaneText(), "DISPLAY QLOCAL(PAY.IN)\r\nVKRM401I +XX1 QUEUE(PAY.IN) "
                          "TYPE(QLOCAL)\r\n" +
                              std::string(text));
    EXPECT_FALSE(Waiting(r)) << "the request has gone";
    // The output file is closed and holds the command, its answer and how it ended.
    std::string file = ShellReadFile(saved);
    std::erase(file, '\r');
    EXPECT_EQ(file, "\nDISPLAY QLOCAL(PAY.IN)\nVKRM401I +XX1 QUEUE(PAY.IN) TYPE(QLOCAL)\n" +
                        std::string(text) + "\n");

    // The late end line reaches nothing; a ticking clock ends nothing more.
    Answer(r, "VKR9022I 'DISPLAY QLOCAL(PAY.IN)' COMMAND COMPLETED");
    winharness::PumpMessages();
    EXPECT_FALSE(Has(PaneText(), "COMPLETED"));
    PathsNow += 10 * SCRIPT_REPLY_TIMEOUT;
    Tick();

    // The next command gets a request of its own and its answer as always.
    Submit("DISPLAY QMGR");
    LocationRequest next;
    ASSERT_TRUE(Take(&next, &data));
    EXPECT_EQ(data, "DISPLAY QMGR");
    Answer(next, "VKR9022I 'DISPLAY QMGR' COMMAND COMPLETED");
    ASSERT_TRUE(
        winharness::PumpUntil([&] { return Has(PaneText(), "'DISPLAY QMGR' COMMAND COMPLETED"); }));
    PathsNow += 2 * SCRIPT_REPLY_TIMEOUT;
    Tick();
    EXPECT_EQ(WindowText(status_), "Command Submitted") << "an answered command never times out";
}

// Three commands out at once, answered in turn: the first gets nothing, the second answers,
// the third waits behind it. Only the first ends when its time is up; the third's time runs
// anew from the second's answer.
TEST_F(ScriptPaths_, CommandsWaitingBehindAnAnswerAreNotEndedWithTheOneBeforeIt) {
    Submit("DISPLAY QLOCAL(A);DISPLAY QLOCAL(B);DISPLAY QLOCAL(C)");
    LocationRequest a, b, c;
    ASSERT_TRUE(Take(&a));
    ASSERT_TRUE(Take(&b));
    ASSERT_TRUE(Take(&c));
    auto ends = [&] {
        std::string pane = PaneText();
        int n = 0;
        for (size_t at = 0; (at = pane.find("No end of the reply", at)) != std::string::npos; ++at)
            n++;
        return n;
    };
    PathsNow += SCRIPT_REPLY_TIMEOUT - 5;
    Answer(b, "VKRM401I +XX1 QUEUE(B)");
    ASSERT_TRUE(winharness::PumpUntil([&] { return Has(PaneText(), "QUEUE(B)"); }));
    PathsNow += 5;
    Tick();
    EXPECT_EQ(ends(), 1) << PaneText();
    Answer(b, "VKR9022I 'DISPLAY QLOCAL(B)' COMMAND COMPLETED");
    ASSERT_TRUE(winharness::PumpUntil([&] { return Has(PaneText(), "COMPLETED"); }));
    PathsNow += SCRIPT_REPLY_TIMEOUT - 1;
    Tick();
    EXPECT_EQ(ends(), 1) << "C's time runs from B's last answer";
    EXPECT_TRUE(Waiting(c));
    PathsNow += 1;
    Tick();
    EXPECT_EQ(ends(), 2);
    EXPECT_FALSE(Waiting(c)) << "nothing waits any more";
    // The pane tells it as it happened.
    std::string pane = PaneText();
    size_t at[] = {pane.find("DISPLAY QLOCAL(A)\r\n"),
                   pane.find("DISPLAY QLOCAL(B)\r\n"),
                   pane.find("QUEUE(B)"),
                   pane.find("No end of the reply"),
                   pane.find("VKR9022I"),
                   pane.find("DISPLAY QLOCAL(C)\r\n"),
                   pane.rfind("No end of the reply")};
    for (size_t i = 1; i < std::size(at); ++i)
        EXPECT_LT(at[i - 1], at[i]) << pane;
}

// A put that fails on the put thread answers the command with the program's own failure
// reply: the command ends with the reason in the pane and the status line, never with the
// reply's bytes taken for answer text, and nothing waits for it any more.
TEST_F(ScriptPaths_, APutThatFailsOnThePutThreadEndsTheCommandWithItsReason) {
    Submit("DEFINE QLOCAL(PAY.OUT)");
    LocationRequest r;
    ASSERT_TRUE(Take(&r));
    FailPendingRequest(location_, r.messageId, JXRC_PUT_INHIBITED);
    const std::string reason = GetReasonText(JXRC_PUT_INHIBITED);
    ASSERT_FALSE(reason.empty());
    ASSERT_TRUE(winharness::PumpUntil([&] { return WindowText(status_) == reason; }))
        << WindowText(status_);
    EXPECT_EQ(PaneText(), "DEFINE QLOCAL(PAY.OUT)\r\n" + reason);
    PathsNow += 2 * SCRIPT_REPLY_TIMEOUT;
    Tick();
    EXPECT_EQ(WindowText(status_), reason) << "the failed command is not left to time out";
}

// A put that cannot even be queued is refused at once: the status line says where it was to
// go and why, the location is marked, and the command leaves nothing waiting.
TEST_F(ScriptPaths_, APutThatCannotBeQueuedIsRefusedAtOnce) {
    snprintf(location_->viaName, sizeof(location_->viaName), "%s", "NOWHERE");
    Submit("DEFINE QLOCAL(PAY.OUT)");
    EXPECT_EQ(WindowText(status_),
              "Error putting to QMZ1/SYSTEM.COMMAND.INPUT RC(1) " + std::string(GetReasonText(1)));
    EXPECT_TRUE(location_->status & LS_CMD_FAILED);
    EXPECT_EQ(ShellTakeErrors(), std::vector<std::string>{"No definition of 'NOWHERE' connection"});
    LocationRequest r;
    EXPECT_FALSE(Take(&r));
    EXPECT_EQ(PaneText(), "");
    location_->viaName[0] = '\0';
    PathsNow += 2 * SCRIPT_REPLY_TIMEOUT;
    Tick();
    EXPECT_EQ(PaneText(), "") << "no entry was left to time out";
}

// The location's operational errors reach the window's own status line, whether or not object
// dialogs are there to show them; so does a status text posted to it from another thread.
TEST_F(ScriptPaths_, OperationalErrorsOfTheLocationReachTheStatusLine) {
    const char* text = "Error putting to queue 'QMZ1/SYSTEM.COMMAND.INPUT' RC(2051) Put inhibited.";
    auto* block =
        static_cast<OperationalErrorBlock*>(CSGetMem(sizeof(OperationalErrorBlock) + strlen(text)));
    ASSERT_NE(block, nullptr);
    block->location = location_;
    block->flags = OPERR_WINDOWS;
    memcpy(block->text, text, strlen(text) + 1);
    InterlockedIncrement(&location_->requestsElsewhere); // as PostOperationalError counts it
    ShowOperationalError(block);
    EXPECT_EQ(WindowText(status_), text);
    EXPECT_EQ(location_->requestsElsewhere, 0);

    auto* posted = static_cast<char*>(CSGetMem(20));
    ASSERT_NE(posted, nullptr);
    strcpy(posted, "from elsewhere");
    ASSERT_TRUE(PostMessageA(window_, UM_STATUS_TEXT, 0, reinterpret_cast<LPARAM>(posted)));
    ASSERT_TRUE(winharness::PumpUntil([&] { return WindowText(status_) == "from elsewhere"; }));
    EXPECT_FALSE(dialog_->flags & DIALOG_NO_OWN_WINDOW)
        << "the record is the window's own: its status texts come to the window";
}

// A '?' in the input name of a file command asks for the file in the open-file dialog: the
// chosen file is run; a cancelled dialog ends the command with nothing sent.
TEST_F(ScriptPaths_, AQuestionMarkChoosesTheCommandFileInTheDialog) {
    std::string dir = ShellTempDir("scriptchooser");
    std::string commands = dir + "chosen.jxs";
    ShellWriteFile(commands, "* chosen in the dialog\nDEFINE QLOCAL(CHOSEN)\n");
    constexpr int FILE_NAME_BOX = 0x47C; // the open-file dialog's file name combo box
    LocationRequest r;
    std::string data;
    {
        ShellBoxCloser cancel("Input JXSC file name", IDCANCEL);
        SetWindowTextA(status_, "");
        Submit("file(" + dir + "?)");
        EXPECT_EQ(cancel.Count(), 1);
        EXPECT_EQ(WindowText(status_), "") << "a cancel is no failure";
        EXPECT_FALSE(Take(&r));
    }
    {
        ShellBoxCloser choose("Input JXSC file name", IDOK, FILE_NAME_BOX, commands.c_str());
        Submit("file(" + dir + "?)");
        EXPECT_EQ(choose.Count(), 1);
    }
    ASSERT_TRUE(Take(&r, &data)) << WindowText(status_);
    EXPECT_EQ(data, "DEFINE QLOCAL(CHOSEN)");
    Answer(r, "VKR9022I 'DEFINE QLOCAL(CHOSEN)' COMMAND COMPLETED");
    ASSERT_TRUE(winharness::PumpUntil([&] { return Has(PaneText(), "COMPLETED"); }));
    // The echo names the file chosen.
    EXPECT_EQ(PaneText().rfind("file(" + commands + ")\r\nDEFINE QLOCAL(CHOSEN)", 0), 0u)
        << PaneText();

    // The output name chosen in the save dialog gets the command and its answer.
    std::string output = dir + "chosen.out";
    {
        ShellBoxCloser choose("Output JXSC file name", IDOK, FILE_NAME_BOX, output.c_str());
        Submit("file(" + commands + "," + dir + "?)");
        EXPECT_EQ(choose.Count(), 1);
    }
    ASSERT_TRUE(Take(&r, &data)) << WindowText(status_);
    Answer(r, "VKR9022I 'DEFINE QLOCAL(CHOSEN)' COMMAND COMPLETED");
    ASSERT_TRUE(winharness::PumpUntil([&] { return Has(ShellReadFile(output), "COMPLETED"); }));
    std::string file = ShellReadFile(output);
    std::erase(file, '\r');
    EXPECT_EQ(file, "\nfile(" + commands + ")\n\nDEFINE QLOCAL(CHOSEN)\n" +
                        "VKR9022I 'DEFINE QLOCAL(CHOSEN)' COMMAND COMPLETED\n");
}

// Where the file chooser starts for a name holding '?'.
TEST(ScriptChooser, StartsFromTheTextBeforeTheQuestionMark) {
    std::string longName = std::string(200, 'n') + ".jxs";
    struct Row {
        std::string name, directory, file;
    } rows[] = {
        {"?", "", ""},
        {"c:\\scripts\\?", "c:\\scripts", ""},
        {"c:\\scripts \\\\ ?", "c:\\scripts", ""},
        {"c:\\scripts\\daily.jxs?", "", "c:\\scripts\\daily.jxs"},
        {"daily.jxs ?x", "", "daily.jxs"},
        {longName + "?", "", longName.substr(0, SCRIPT_CHOOSER_NAME - 1)},
    };
    for (const Row& r : rows) {
        ScriptChooserStart start = ScriptChooseStart(r.name);
        EXPECT_EQ(start.directory, r.directory) << r.name;
        EXPECT_EQ(start.file, r.file) << r.name;
    }
}

} // namespace
