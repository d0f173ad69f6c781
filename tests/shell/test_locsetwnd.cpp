// The location settings window driven through its controls: adding a location, refused
// fields that change nothing, and the changes that restart a location.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "dyndlg.h"
#include "location.h"
#include "shell.h"
#include "shelltest.h"

namespace {

// Handles what is already queued for this thread, including messages posted by the handlers it
// runs, and returns once the queue is empty. It never waits, so work posted later by another
// thread is not covered.
void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Drives one window by control ids. It does not own the window: a test or TearDown closes it, and
// after that only Open may be called, since it needs nothing but the handle.
struct Settings {
    HWND window;
    DDInstance* inst;
    void Set(int id, const char* text) const { DDSetText(inst, id, text); }
    void Check(int id, bool on) const { DDSetCheck(inst, id, on); }
    std::string Text(int id) const {
        char text[300] = "";
        DDGetText(inst, id, text, sizeof(text));
        return text;
    }
    // Sent, not posted, so the window's handler has finished on return; what that handler posts
    // still needs Pump.
    void Press(int id) const { SendMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    bool Open() const { return IsWindow(window) != 0; }
};

// A null location opens the window for adding one, with source supplying the starting values. The
// checks are EXPECT because ASSERT cannot be used in a function that returns a value, so a failed
// open still yields a Settings.
Settings Open(Location* location, Location* source = nullptr) {
    HWND window = OpenLocationSettings(location, source);
    EXPECT_NE(window, nullptr) << GetLastError();
    Settings s = {window, DDFindDialog(window)};
    EXPECT_NE(s.inst, nullptr);
    Pump();
    return s;
}

class SettingsWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        ShellUseErrorWindow();
        ShellResetLocations({"QM1"});
        Location* l = ShellLocation("QM1");
        ASSERT_NE(l, nullptr);
        l->authority = {0xFFFFFFFFu, 0xFFFFFFFFu};
        // Every field that Apply insists on starts out filled, so a test that empties one is
        // refused for that one alone.
        snprintf(l->replyQueue, sizeof(l->replyQueue), "SYSTEM.DEFAULT.MODEL.QUEUE");
        snprintf(l->commandQueue, sizeof(l->commandQueue), "SYSTEM.ADMIN.COMMAND.QUEUE");
        snprintf(l->locationName, sizeof(l->locationName), "First");
        l->monitorInterval = 60;
        l->failInterval = 600;
        l->retryInterval = 30;
        l->discInterval = 300;
    }
    // Closes windows that a failed assertion left open, so they do not reach into the next test.
    void TearDown() override {
        for (CSTreeNode* n = CSTreeFirst(LocationTree); n; n = n->next) {
            Location* l = reinterpret_cast<Location*>(n);
            if (l->settingsWindow) SendMessageA(l->settingsWindow, WM_CLOSE, 0, 0);
        }
        Pump();
    }
};

TEST_F(SettingsWindow, AddThroughTheFields) {
    Settings s = Open(nullptr);
    EXPECT_EQ(s.Text(107), "TARVO");
    EXPECT_EQ(s.Text(110), "60,1800");
    s.Set(101, "Second");
    s.Set(105, "QM2");
    // The 10 is raised to 15, the 90 in parentheses is taken as it stands, and the 5 ends as 1800,
    // the value the window opened with.
    s.Set(110, "10 (90),5");
    s.Check(119, true);
    // Control 1 stores and closes; 131, pressed in later tests, applies and leaves the window
    // open.
    s.Press(1);
    Pump();
    Location* added = FindLocation("QM2", "TARVO");
    ASSERT_NE(added, nullptr);
    EXPECT_STREQ(added->locationName, "Second");
    EXPECT_EQ(added->monitorInterval, 15);
    EXPECT_EQ(added->monitorInterval2, 90);
    EXPECT_EQ(added->failInterval, 1800);
    EXPECT_TRUE(added->options & LO_ALARM);
    // No step above ticks this option, so it comes from the defaults of a new location.
    EXPECT_TRUE(added->options & LO_DOWNLOAD_OBJECTS);
    EXPECT_FALSE(s.Open());
    EXPECT_EQ(added->settingsWindow, nullptr);
}

TEST_F(SettingsWindow, ADuplicateIsRefusedAndTheWindowStays) {
    // Must exist before the press: a sent click does not return while a modal box is waiting for
    // an answer.
    ShellBoxCloser closer("Operation Error");
    Settings s = Open(nullptr, ShellLocation("QM1"));
    EXPECT_EQ(s.Text(105), ""); // the queue manager name is not copied
    EXPECT_EQ(s.Text(101), "First");
    s.Set(105, "QM1");
    s.Press(1);
    Pump();
    EXPECT_EQ(closer.Count(), 1);
    EXPECT_TRUE(s.Open());
    // TearDown reaches windows only through locations in the tree, and the refused one never got
    // there.
    SendMessageA(s.window, WM_CLOSE, 0, 0);
}

TEST_F(SettingsWindow, ARefusedFieldChangesNothing) {
    struct Row {
        const char* what;
        int id;
        const char* value;
        const char* message; // in the message field, or null for a field error box
    } rows[] = {
        {"no location name", 101, "", "Please enter a value for 'Location'"},
        {"no queue manager", 105, "", "Please enter a value for 'Queue Manager'"},
        {"no monitor queue", 107, "", "Please enter a value for 'Monitor Queue'"},
        {"no command queue", 104, "", "Please enter a value for 'Command Queue'"},
        {"no monitor interval", 110, "", "Please enter a value for 'Monitor Interval'"},
        {"no retry interval", 145, "", "Please enter a value for 'Retry Interval'"},
        {"no disconnect interval", 146, "", "Please enter a value for 'Disconnect Interval'"},
        {"direct without reply queue", 150, "", nullptr},
        {"via with a reply queue", 147, "HUB", nullptr},
    };
    // The location is not reset between rows, so a value that slipped through would also show in
    // the rows after it.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Location* l = ShellLocation("QM1");
        uint32_t options = l->options;
        Settings s = Open(l);
        // These edits are valid by themselves. They would show up below if the window stored
        // fields one by one before checking them all.
        s.Set(141, "changed template");
        s.Check(148, true); // "Client", which would restart the connection
        s.Check(119, true);
        // Most rows empty a field that SetUp filled; 147 instead adds HUB while the reply queue is
        // still set.
        s.Set(row.id, row.value);
        ShellBoxCloser closer("Field error");
        s.Press(131);
        Pump();
        if (row.message)
            EXPECT_EQ(s.Text(115), row.message);
        else
            EXPECT_EQ(closer.Count(), 1);
        EXPECT_EQ(l->options, options);
        EXPECT_STREQ(l->cmdOkTemplate, "");
        EXPECT_EQ(l->monitorInterval, 60);
        EXPECT_EQ(l->retryInterval, 30);
        EXPECT_STREQ(l->locationName, "First");
        EXPECT_FALSE(l->status & LS_RESTART);
        SendMessageA(s.window, WM_CLOSE, 0, 0);
        Pump();
    }
}

TEST_F(SettingsWindow, QueueNameChangesResetTheLocationOthersDoNot) {
    struct Row {
        const char* what;
        std::function<void(const Settings&)> change;
        bool restarts;
    } rows[] = {
        {"alarm only", [](const Settings& s) { s.Check(119, true); }, false},
        {"monitor interval", [](const Settings& s) { s.Set(110, "120,600"); }, false},
        {"reply prefix", [](const Settings& s) { s.Set(265, "TARVO.R"); }, true},
        {"server queue", [](const Settings& s) { s.Set(160, "SERVER"); }, true},
        {"single thread", [](const Settings& s) { s.Check(161, true); }, true},
        {"client", [](const Settings& s) { s.Check(148, true); }, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ShellResetLocations({"QM1"});
        // Accepted changes do stick here, so each row rebuilds the location and must fetch its
        // pointer again afterwards.
        SetUp();
        Location* l = ShellLocation("QM1");
        // Count, total and status start as the opposite of what a reset leaves, so both outcomes
        // can be told apart.
        l->responseCount = 3;
        l->responseTotal = 30;
        SetLocationStatus(l, LS_INFO_ASKED, LS_UNCONFIRMED, 0);
        Settings s = Open(l);
        row.change(s);
        s.Press(131);
        Pump();
        // Compared both ways: "alarm only" must keep the count at 3, while "client" must bring it
        // to 0.
        EXPECT_EQ(l->responseCount == 0, row.restarts);
        EXPECT_EQ((l->status & LS_UNCONFIRMED) != 0, row.restarts);
        EXPECT_EQ((l->status & LS_INFO_ASKED) == 0, row.restarts);
        EXPECT_TRUE(s.Open());
        SendMessageA(s.window, WM_CLOSE, 0, 0);
        Pump();
    }
}

TEST_F(SettingsWindow, XrsSetsTheCommandQueueAndTheStateShows) {
    Location* l = ShellLocation("QM1");
    SetLocationStatus(l, LS_UNCONFIRMED, 0, 0);
    Settings s = Open(l);
    EXPECT_EQ(s.Text(103), " State Unknown");
    s.Set(104, "TYPED");
    s.Check(120, true);
    // The click message does not toggle the box itself, so Check sets the state first and the
    // handler then reads it.
    s.Press(120);
    EXPECT_EQ(s.Text(104), "SYSTEM.COMMAND.INPUT");
    s.Check(120, false);
    s.Press(120);
    // Unticking does not bring back TYPED; the typed name is lost once the box has been used.
    EXPECT_EQ(s.Text(104), "SYSTEM.ADMIN.COMMAND.QUEUE");
}

TEST_F(SettingsWindow, ExportPageOffersTheLevelsKindsAndApplies) {
    Location* l = ShellLocation("QM1");
    l->levelMask[0] = 0x800000;
    l->exportKinds = 0x2;
    Settings s = Open(l);
    HWND list = DDGetFieldWindow(s.inst, 314);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 6); // four kinds, listeners, services
    EXPECT_EQ(SendMessageA(list, LB_GETSEL, 1, 0), 1);   // "Queues"
    // In a multiple-selection list this adds to the selection, so "Queues" stays selected.
    SendMessageA(list, LB_SETSEL, TRUE, 0);              // "Queue Manager"
    SendMessageA(list, LB_SETSEL, TRUE, 5);              // "Services"
    s.Set(311, "mon 06:30");
    s.Press(131);
    Pump();
    // The bits do not simply follow the list position: items 0 and 1 give 0x1 and 0x2, but item 5
    // gives 0x100.
    EXPECT_EQ(l->exportKinds, 0x1u | 0x2u | 0x100u);
    EXPECT_EQ(l->exportDay, 2);
    // Minutes since midnight: 6 * 60 + 30 = 390.
    EXPECT_EQ(l->exportTime, 390);
    // Applying also rewrites the field in its full form, so the short "mon" comes back as
    // "Monday".
    EXPECT_EQ(s.Text(311), "Monday 06:30");
}

} // namespace
