// The location settings window driven through its controls: adding a location, refused
// fields that change nothing, and the changes that restart a location.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cfgfile.h"
#include "httpserve.h"
#include "cmdline.h"
#include "csmem.h"
#include "dyndlg.h"
#include "expjob.h"
#include "jxthread.h"
#include "location.h"
#include "netanal.h"
#include "pcfdlg.h"
#include "pcfrec.h"
#include "prf.h"
#include "shell.h"
#include "shelltest.h"
#include "winharness.h"

namespace {

// Handles what is queued now and returns without waiting for more. Messages sent with SendMessage
// are handled inside that call; this is for what they posted. For something that may come later,
// wait on a condition with PumpUntil instead.
void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// A handle on an open window, through which the tests fill fields and press buttons by control id.
// It owns nothing: dropping one leaves the window open, and copies refer to the same window.
struct Settings {
    HWND window;
    DDInstance* inst;
    void Set(int id, const char* text) const { DDSetText(inst, id, text); }
    // Sets the mark on the box. Tests that need what a click sets off follow it with Press.
    void Check(int id, bool on) const { DDSetCheck(inst, id, on); }
    // The text starts empty, so a field that yields nothing reads as "". Texts longer than 299
    // characters do not fit.
    std::string Text(int id) const {
        char text[300] = "";
        DDGetText(inst, id, text, sizeof(text));
        return text;
    }
    // Sends the click's notification straight to the window, which has handled it when this
    // returns. It does not turn a check box over, so Check has to set the mark first.
    void Press(int id) const { SendMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    // Passes the control's own window along, as a real notification from a combo box does.
    void Notify(int id, int code) const {
        SendMessageA(window, WM_COMMAND, MAKEWPARAM(id, code),
                     reinterpret_cast<LPARAM>(DDGetFieldWindow(inst, id)));
    }
    // Can still be asked after the window is destroyed, since only the handle is looked up.
    bool Open() const { return IsWindow(window) != 0; }
    // The items of a combo box, in their order.
    std::vector<std::string> Items(int id) const {
        HWND combo = DDGetFieldWindow(inst, id);
        std::vector<std::string> items;
        int count = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            // CB_GETLBTEXT is given no length, so each item and its terminator must fit in these
            // 200 bytes.
            char text[200] = "";
            SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
            items.push_back(text);
        }
        return items;
    }
    void Close() const {
        SendMessageA(window, WM_CLOSE, 0, 0);
        Pump();
    }
};

// With a location this opens its settings; with null it opens the add window, empty or filled from
// the source. A failed expectation is recorded but does not stop the test, so the result is
// returned even then.
Settings Open(Location* location, Location* source = nullptr) {
    HWND window = OpenLocationSettings(location, source);
    EXPECT_NE(window, nullptr) << GetLastError();
    Settings s = {window, DDFindDialog(window)};
    EXPECT_NE(s.inst, nullptr);
    Pump();
    return s;
}

// Adds a copy of the source for another queue manager through the Add Location window.
Location* AddCopy(Location* source, const char* qmName) {
    // The lookup uses the monitor queue "TARVO", so the source must have that one for its copy to
    // be found. The result is null when the window refused the addition.
    Settings s = Open(nullptr, source);
    s.Set(105, qmName);
    s.Press(1);
    Pump();
    return FindLocation(qmName, "TARVO");
}

// Gives each test one location, QM1, ready to be changed, and closes afterwards the settings
// windows still open. A test may therefore end with a location's window open, and several do.
class SettingsWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        ShellUseErrorWindow();
        Prepare({"QM1"});
    }
    // Locations that may be changed, reached directly, with their intervals set.
    void Prepare(const std::vector<std::string>& qmNames) {
        // Starts from a fresh set of locations, so a test that calls this again fetches its
        // Location pointers afterwards. The assertion in the loop leaves only this function, not
        // the test that called it.
        ShellResetLocations(qmNames);
        for (const std::string& qm : qmNames) {
            Location* l = ShellLocation(qm.c_str());
            ASSERT_NE(l, nullptr);
            // All bits of both authority words are set, so that no change is held back for want of
            // authority.
            l->authority = {0xFFFFFFFFu, 0xFFFFFFFFu};
            snprintf(l->replyQueue, sizeof(l->replyQueue), "SYSTEM.DEFAULT.MODEL.QUEUE");
            snprintf(l->commandQueue, sizeof(l->commandQueue), "SYSTEM.ADMIN.COMMAND.QUEUE");
            snprintf(l->locationName, sizeof(l->locationName), "First");
            // The refusal test compares with these values: 60 and 30 must still be there after a
            // refused Apply.
            l->monitorInterval = 60;
            l->failInterval = 600;
            l->retryInterval = 30;
            l->discInterval = 300;
        }
    }
    // The debug switch is global and would change the windows of later tests. Windows are found
    // through the locations in the tree, so an add window, whose working copy is not in it, has to
    // be closed by its own test.
    void TearDown() override {
        SwitchDebug = 0;
        for (CSTreeNode* n = CSTreeFirst(LocationTree); n; n = n->next) {
            // The tree node stands at the start of the location, which makes the cast possible.
            Location* l = reinterpret_cast<Location*>(n);
            if (l->settingsWindow) SendMessageA(l->settingsWindow, WM_CLOSE, 0, 0);
        }
        Pump();
    }
};

// The monitor text goes through the same rules as on its own: 10 is raised to 15, 90 is kept and 5
// becomes the default 1800. Object download is never touched here, so its bit comes from the
// defaults of a new location.
TEST_F(SettingsWindow, AddThroughTheFields) {
    Settings s = Open(nullptr);
    EXPECT_EQ(s.Text(107), "TARVO");
    EXPECT_EQ(s.Text(110), "60,1800");
    s.Set(101, "Second");
    s.Set(105, "QM2");
    s.Set(110, "10 (90),5");
    s.Check(119, true);
    s.Press(1);
    Pump();
    Location* added = FindLocation("QM2", "TARVO");
    ASSERT_NE(added, nullptr);
    EXPECT_STREQ(added->locationName, "Second");
    EXPECT_EQ(added->monitorInterval, 15);
    EXPECT_EQ(added->monitorInterval2, 90);
    EXPECT_EQ(added->failInterval, 1800);
    EXPECT_TRUE(added->options & LO_ALARM);
    EXPECT_TRUE(added->options & LO_DOWNLOAD_OBJECTS);
    // Adding closes the window, unlike Apply, and the new location must not keep the handle of the
    // closed window.
    EXPECT_FALSE(s.Open());
    EXPECT_EQ(added->settingsWindow, nullptr);
}

// Queue manager and monitor queue together identify a location. The copy brings the monitor queue
// with it, so typing QM1 makes it equal to its source.
TEST_F(SettingsWindow, ADuplicateIsRefusedAndTheWindowStays) {
    // The closer is made before the press, because a message box keeps the press from returning
    // until it is closed.
    ShellBoxCloser closer("Operation Error");
    Settings s = Open(nullptr, ShellLocation("QM1"));
    EXPECT_EQ(s.Text(105), ""); // the queue manager name is not copied
    EXPECT_EQ(s.Text(101), "First");
    s.Set(105, "QM1");
    s.Press(1);
    Pump();
    EXPECT_EQ(closer.Count(), 1);
    EXPECT_TRUE(s.Open());
    // An add window is not reached by TearDown, so it is closed here.
    SendMessageA(s.window, WM_CLOSE, 0, 0);
}

// Each row spoils one field while three others hold valid changes. Apply must therefore check all
// fields before it stores the first one; otherwise the template, the options or the restart bit
// would show a half-made change.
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
        {"debug: no command level", 325, "", "Please enter a value for 'Command Level'"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The command level is asked for only while debugging, and the switch must be set before
        // the window opens.
        SwitchDebug = row.id == 325;
        Location* l = ShellLocation("QM1");
        uint32_t options = l->options;
        Settings s = Open(l);
        s.Set(141, "changed template");
        s.Check(148, true); // "Client", which would restart the connection
        s.Check(119, true);
        s.Set(row.id, row.value);
        ShellBoxCloser closer("Field error");
        s.Press(131);
        Pump();
        // A missing value is reported in the window's message field, a broken reply queue rule in
        // a box.
        if (row.message)
            EXPECT_EQ(s.Text(115), row.message);
        else
            EXPECT_EQ(closer.Count(), 1);
        // A partial Apply would have added the client and alarm bits.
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

// Queue names and the client and single thread options belong to the connection and reset the
// location; the alarm and the intervals are taken over without that.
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
        // A row that restarted has changed the location, so the next one begins with a fresh one.
        Prepare({"QM1"});
        Location* l = ShellLocation("QM1");
        // These values are the opposite of what a reset leaves: it clears the response count and
        // the asked bit and sets the unconfirmed bit. Each of the three checks below thus tells a
        // reset from a plain Apply.
        l->responseCount = 3;
        l->responseTotal = 30;
        SetLocationStatus(l, LS_INFO_ASKED, LS_UNCONFIRMED, 0);
        Settings s = Open(l);
        row.change(s);
        s.Press(131);
        Pump();
        EXPECT_EQ(l->responseCount == 0, row.restarts);
        EXPECT_EQ((l->status & LS_UNCONFIRMED) != 0, row.restarts);
        EXPECT_EQ((l->status & LS_INFO_ASKED) == 0, row.restarts);
        EXPECT_TRUE(s.Open());
        SendMessageA(s.window, WM_CLOSE, 0, 0);
        Pump();
    }
}

// Switching the box off puts the usual command queue back, not the "TYPED" that stood there before
// it was switched on.
TEST_F(SettingsWindow, XrsSetsTheCommandQueueAndTheStateShows) {
    Location* l = ShellLocation("QM1");
    SetLocationStatus(l, LS_UNCONFIRMED, 0, 0);
    Settings s = Open(l);
    EXPECT_EQ(s.Text(103), " State Unknown");
    s.Set(104, "TYPED");
    s.Check(120, true);
    s.Press(120);
    EXPECT_EQ(s.Text(104), "SYSTEM.COMMAND.INPUT");
    s.Check(120, false);
    s.Press(120);
    EXPECT_EQ(s.Text(104), "SYSTEM.ADMIN.COMMAND.QUEUE");
}

// A position in the list is not the number of the kind's bit: "Services" stands at index 5 but is
// stored as 0x100. The list holds only the kinds this level offers, so the window has to translate
// between the two in both directions.
TEST_F(SettingsWindow, ExportPageOffersTheLevelsKindsAndApplies) {
    Location* l = ShellLocation("QM1");
    l->levelMask[0] = 0x800000;
    l->exportKinds = 0x2;
    Settings s = Open(l);
    HWND list = DDGetFieldWindow(s.inst, 314);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 6); // four kinds, listeners, services
    EXPECT_EQ(SendMessageA(list, LB_GETSEL, 1, 0), 1);   // "Queues"
    SendMessageA(list, LB_SETSEL, TRUE, 0);              // "Queue Manager"
    SendMessageA(list, LB_SETSEL, TRUE, 5);              // "Services"
    // Stored as day 2 and 6 * 60 + 30 = 390 minutes, then written back to the field in full.
    s.Set(311, "mon 06:30");
    s.Press(131);
    Pump();
    EXPECT_EQ(l->exportKinds, 0x1u | 0x2u | 0x100u);
    EXPECT_EQ(l->exportDay, 2);
    EXPECT_EQ(l->exportTime, 390);
    EXPECT_EQ(s.Text(311), "Monday 06:30");
}

// A message-only window standing in for the network window: it counts what it is told.
struct NetworkWindowStandIn {
    static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
        if (m == UM_NETNAMES_CHANGED) ++told;
        return DefWindowProcA(w, m, wp, lp);
    }
    NetworkWindowStandIn() {
        WNDCLASSA c = {};
        c.lpfnWndProc = Proc;
        c.hInstance = GetModuleHandleA(nullptr);
        c.lpszClassName = "SettingsNetworkStandIn";
        RegisterClassA(&c);
        record.mainWindow = CreateWindowA(c.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                          c.hInstance, nullptr);
        // The program is given the address of a member, so the object must stay in place for as
        // long as it is the current network window.
        CurrentVerifyWindow = &record;
        told = 0;
    }
    ~NetworkWindowStandIn() {
        // The program's pointer is cleared first, so that it never leads to a destroyed window.
        CurrentVerifyWindow = nullptr;
        DestroyWindow(record.mainWindow);
    }
    VerifyWindowRecord record = {};
    static inline int told = 0;
};

// Each list is gathered from all locations in their order, without empty names and with repeated
// ones left out: Europe, Asia, Europe and an empty group give two items.
TEST_F(SettingsWindow, TheNameListsOfferEveryLocationsNamesOnce) {
    Prepare({"QM1", "QM2", "QM3", "QM4"});
    const struct {
        const char* qm;
        const char* group;
        const char* network;
    } names[] = {{"QM1", "Europe", "NET.A"},
                 {"QM2", "Asia", ""},
                 {"QM3", "Europe", "NET.B"},
                 {"QM4", "", "NET.A"}};
    for (const auto& n : names) {
        Location* l = ShellLocation(n.qm);
        snprintf(l->groupName, sizeof(l->groupName), "%s", n.group);
        SetNetworkNames(n.network, l);
    }
    Settings s = Open(ShellLocation("QM3"));
    // The drop is expected to put the location's stored group back in place of the typed text.
    s.Set(166, "typed");
    s.Notify(166, CBN_DROPDOWN);
    EXPECT_EQ(s.Text(166), "Europe");
    EXPECT_EQ(s.Items(166), (std::vector<std::string>{"Europe", "Asia"}));
    s.Notify(228, CBN_DROPDOWN);
    EXPECT_EQ(s.Text(228), "NET.B");
    EXPECT_EQ(s.Items(228), (std::vector<std::string>{"NET.A", "NET.B"}));
    // Without clearing the list first, this drop would show four items.
    s.Notify(166, CBN_DROPDOWN); // a second drop starts afresh
    EXPECT_EQ(s.Items(166).size(), 2u);
}

// The network window is told once when the names differ from the stored ones, and not at all when
// Apply stores the same text again.
TEST_F(SettingsWindow, ChangedNetworkNamesAreToldToTheNetworkWindow) {
    struct Row {
        const char* what;
        const char* names;
        int told;
    } rows[] = {
        {"changed", "NET.NEW", 1},
        {"kept", "NET.OLD", 0},
        {"cleared", "", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Location* l = ShellLocation("QM1");
        SetNetworkNames("NET.OLD", l);
        NetworkWindowStandIn network;
        Settings s = Open(l);
        s.Set(228, row.names);
        s.Press(131);
        Pump();
        EXPECT_EQ(NetworkWindowStandIn::told, row.told);
        // Cleared names may be left as a null pointer or as an empty text; both pass.
        EXPECT_STREQ(l->networkNames ? l->networkNames : "", row.names);
        s.Close();
    }
}

// At most one location is the HTTP default. Giving it to the second must clear the option of the
// first as well as move the pointer.
TEST_F(SettingsWindow, HttpDefaultStaysOnOneLocation) {
    Prepare({"QM1", "QM2"});
    Location* first = ShellLocation("QM1");
    Location* second = ShellLocation("QM2");
    // The bit and the pointer are set together, since the program's state is the two in agreement.
    first->options |= LO_HTTP_DEFAULT;
    SetHttpDefaultLocation(first);
    Settings s = Open(second);
    s.Check(367, true);
    s.Press(131);
    Pump();
    EXPECT_TRUE(second->options & LO_HTTP_DEFAULT);
    EXPECT_FALSE(first->options & LO_HTTP_DEFAULT);
    EXPECT_EQ(HttpDefaultLocation, second);
    s.Close();

    // A copy never takes the default with it.
    Location* added = AddCopy(second, "QM9");
    ASSERT_NE(added, nullptr);
    EXPECT_FALSE(added->options & LO_HTTP_DEFAULT);
    EXPECT_EQ(HttpDefaultLocation, second);
}

// A program that starts is reported in an information box, while an empty template or one that
// cannot be started gives an error box. The button uses the text in the field, which need not have
// been applied.
TEST_F(SettingsWindow, TestButtonsRunTheTemplateAndSayWhatCameOfIt) {
    struct Row {
        const char* what;
        int button;
        int field;
        const char* commandTemplate;
        const char* title;
    } rows[] = {
        {"ok template starts", 143, 141, "cmd /c exit %m", "Information"},
        {"fail template starts", 144, 142, "cmd /c exit", "Information"},
        {"no such program", 143, 141, "no-such-program-of-tarvo.exe", "Operation Error"},
        {"empty template", 144, 142, "", "Operation Error"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Settings s = Open(ShellLocation("QM1"));
        s.Set(row.field, row.commandTemplate);
        // Both closers wait during the press, so a box of the wrong kind is closed and counted
        // instead of holding up the test.
        ShellBoxCloser information("Information");
        ShellBoxCloser failed("Operation Error");
        s.Press(row.button);
        // The comparison gives 1 or 0: exactly one box of the expected kind and none of the other.
        EXPECT_EQ(information.Count(), strcmp(row.title, "Information") == 0);
        EXPECT_EQ(failed.Count(), strcmp(row.title, "Operation Error") == 0);
        EXPECT_STREQ(ShellLocation("QM1")->cmdOkTemplate, ""); // a test is not an Apply
        s.Close();
    }
}

// Only what follows the last dot of the file name is replaced: "defs.old.txt" keeps its ".old".
// The dot in the folder "exports.v1" is no extension, so that name stays as it is.
TEST_F(SettingsWindow, ExportTypeGivesTheFileItsExtensionAndExportNowReadsThePage) {
    struct Row {
        const char* file;
        const char* type;
        const char* after;
    } rows[] = {
        {"C:\\exports\\defs.txt", "CSV", "C:\\exports\\defs.csv"},
        {"defs.csv", "XML", "defs.xml"},
        {"defs.old.txt", "JXSC", "defs.old.jxs"},
        {"C:\\exports.v1\\defs", "Text", "C:\\exports.v1\\defs"}, // no extension of its own
    };
    Location* l = ShellLocation("QM1");
    Settings s = Open(l);
    HWND combo = DDGetFieldWindow(s.inst, 185);
    ASSERT_EQ(s.Items(185), (std::vector<std::string>{"Text", "JXSC", "CSV", "XML"}));
    EXPECT_EQ(s.Text(185), "Text"); // the location's type
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        s.Set(262, row.file);
        // Selecting by message sends the parent no notification, so the change is announced
        // separately below.
        SendMessageA(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                     reinterpret_cast<LPARAM>(row.type));
        s.Notify(185, CBN_SELCHANGE);
        EXPECT_EQ(s.Text(262), row.after);
    }
    SendMessageA(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("CSV"));
    s.Set(311, "Everyday 00:00");
    s.Press(315);
    // The export is queued at once with the page's settings (the main window runs it).
    EXPECT_EQ(l->exportState, static_cast<uint32_t>(EXPORT_QUEUED));
    EXPECT_EQ(AutoExportJobCount(), 1);
    // The queued job is dropped here, as no main window runs it in this test.
    AutoExportReset();
    // The type is its position in the list counted from 0, so "CSV" is 2.
    EXPECT_EQ(l->exportType, 2);
    EXPECT_EQ(l->exportDay, 8);
    EXPECT_EQ(l->exportTime, 0); // midnight stays midnight
    EXPECT_EQ(s.Text(311), "Everyday 00:00");
}

// Gives the text that the dialog's definition makes of a parameter, so a coded value reads as
// words, such as "Client Connection" for 1511. It is empty when the definition, the field or the
// record is missing, which makes a comparison with a name fail rather than crash.
std::string ChannelField(ObjectRecord* record, int32_t parameter) {
    DialogTemplate* templ = PCFFindDefByTitle("Client Channel Definition");
    FieldEntry* field = templ ? PCFFindFieldDef(0xFFFFFFFF, 0, templ->fields, parameter) : nullptr;
    char text[PCF_FIELD_TEXT_ROOM] = "";
    return field && record ? PCFFieldText(field, record, 0, text) : "";
}

// The channel record is held by pointer. A copy that shared it would lose it, or release it a
// second time, when either location goes, so adding a copy must duplicate the record.
TEST_F(SettingsWindow, ACopiedLocationOwnsItsOwnClientChannel) {
    Location* source = ShellLocation("QM1");
    source->clientChannel = NewClientChannel("TO.QM1", "localhost(1414)");
    ASSERT_NE(source->clientChannel, nullptr);
    EXPECT_EQ(ChannelField(source->clientChannel, 1511), "Client Connection");
    EXPECT_EQ(ChannelField(source->clientChannel, 1501), "TCP/IP");

    Location* copy = AddCopy(source, "QM2");
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->clientChannel, nullptr);
    EXPECT_NE(copy->clientChannel, source->clientChannel);
    EXPECT_EQ(ChannelField(copy->clientChannel, 3501), "TO.QM1");
    // Each goes with its own location: the other's stays whole.
    int keep = 0;
    // After this the copy must not be used; only the source's record is read from here on.
    DeleteLocation(copy, &keep);
    EXPECT_EQ(ChannelField(source->clientChannel, 3501), "TO.QM1");
    EXPECT_EQ(ChannelField(source->clientChannel, 3506), "localhost(1414)");

    // A copy window closed without adding takes its record with it, not the source's.
    Settings unused = Open(nullptr, source);
    unused.Close();
    EXPECT_EQ(ChannelField(source->clientChannel, 3501), "TO.QM1");
}

// A channel definition is kept only if it has a name, and the button's text tells whether there is
// one. The first half goes through the dialog, the second calls the function behind its close
// directly.
TEST_F(SettingsWindow, TheClientChannelDialogLeavesOnlyANamedDefinition) {
    Location* l = ShellLocation("QM1");
    l->options |= LO_CLIENT;
    Settings s = Open(l);
    EXPECT_EQ(s.Text(149), "Configure");
    EXPECT_TRUE(IsWindowEnabled(DDGetFieldWindow(s.inst, 149)));
    // Configure opens the client channel dialog on a new record; closed without a channel
    // name, the empty record is not left behind.
    s.Press(149);
    ASSERT_NE(l->clientDialog, nullptr);
    ASSERT_NE(l->clientChannel, nullptr);
    // Kept apart, because the location's pointer to the dialog becomes null once it has closed.
    HWND dialogWindow = l->clientDialog->window;
    ASSERT_TRUE(IsWindow(dialogWindow));
    s.Press(149); // a second press only brings the open dialog to the front
    EXPECT_EQ(l->clientDialog->window, dialogWindow);
    SendMessageA(dialogWindow, WM_CLOSE, 0, 0);
    // The location may let go of the dialog later than the close message returns, so this waits
    // for the pointer and not just for an empty queue.
    ASSERT_TRUE(winharness::PumpUntil([&] { return l->clientDialog == nullptr; }));
    EXPECT_EQ(l->clientChannel, nullptr);

    // What the dialog's close leaves: a named definition stays and shows.
    DialogWords request = {};
    request.sideA.location = l;
    l->clientChannel = NewClientChannel("TO.QM1", nullptr);
    CfgClient(&request);
    Pump();
    EXPECT_NE(l->clientChannel, nullptr);
    EXPECT_EQ(s.Text(149), "Configured");
    // The named record is released before its pointer is overwritten, or it would be lost.
    FreeClientChannel(&l->clientChannel);
    l->clientChannel = NewClientChannel(nullptr, nullptr);
    CfgClient(&request);
    Pump();
    EXPECT_EQ(l->clientChannel, nullptr);
    EXPECT_EQ(s.Text(149), "Configure");
}

// The password goes as soon as the box is pressed, without an Apply. The second press meets a null
// pointer and must leave it so.
TEST_F(SettingsWindow, UseridForgetsTheStoredPassword) {
    Location* l = ShellLocation("QM1");
    l->password = static_cast<char*>(CSGetMem(16));
    snprintf(l->password, 16, "secret");
    Settings s = Open(l);
    s.Check(324, true);
    s.Press(324);
    EXPECT_EQ(l->password, nullptr);
    s.Press(324); // nothing left to forget
    EXPECT_EQ(l->password, nullptr);
}

// Shown once its page, "Options", is in front.
bool Shown(const Settings& s, int id) {
    // Selecting a tab by message sends no change notification, so the page has to be switched by a
    // call of its own. A field on a page that is not in front counts as invisible, whatever its
    // own state.
    HWND tab = DDGetFieldWindow(s.inst, 100);
    TabCtrl_SetCurSel(tab, 1);
    DDSelectTabPage(tab, s.inst);
    HWND field = DDGetFieldWindow(s.inst, id);
    return field && IsWindowVisible(field);
}

// The window looks at the switch when it opens, so the test opens one window before setting it and
// another after. While debugging, the state text also carries the thread words and the title shows
// the status word in hexadecimal.
TEST_F(SettingsWindow, TheDebugSwitchShowsTheCommandLevelAndTheStatusWord) {
    Location* l = ShellLocation("QM1");
    l->cmdLevel = 600;
    {
        Settings s = Open(l);
        EXPECT_FALSE(Shown(s, 325));
        EXPECT_EQ(s.Text(103).find("GET("), std::string::npos);
        s.Close();
    }
    SwitchDebug = 1;
    SetLocationStatus(l, LS_UNCONFIRMED, 0, 0);
    Settings s = Open(l);
    EXPECT_TRUE(Shown(s, 325));
    EXPECT_EQ(s.Text(325), "600");
    EXPECT_EQ(s.Text(103), " State Unknown GET(0,0) STATE(00000000)");
    char title[64] = "";
    GetWindowTextA(s.window, title, sizeof(title));
    char expected[64];
    // Built from the location's current status, since other bits than the one set here may be on.
    snprintf(expected, sizeof(expected), "Status(%lX)", static_cast<unsigned long>(l->status));
    EXPECT_STREQ(title, expected);
    s.Set(325, "710");
    s.Press(131);
    Pump();
    EXPECT_EQ(l->cmdLevel, 710);
}

// The size is stored as soon as the window is resized, not at its close, and separately for the
// settings and the add window. The odd 40 and 30 make it differ from the size the window opened
// with.
TEST_F(SettingsWindow, TheWindowOpensAtThePointerWithTheSizeKeptForItsKind) {
    Location* l = ShellLocation("QM1");
    Settings s = Open(l);
    RECT r;
    GetWindowRect(s.window, &r);
    int cx = r.right - r.left + 40, cy = r.bottom - r.top + 30;
    SetWindowPos(s.window, nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(Profile.placements[PRF_DLGLOC].cx, cx);
    EXPECT_EQ(Profile.placements[PRF_DLGLOC].cy, cy);
    s.Close();
    // The position is checked against the pointer, so the test cannot go on if it could not be
    // moved.
    ASSERT_TRUE(SetCursorPos(640, 500));
    Settings again = Open(l);
    GetWindowRect(again.window, &r);
    EXPECT_EQ(r.right - r.left, cx);
    EXPECT_EQ(r.bottom - r.top, cy);
    // Centred on the pointer (it fits the screen there).
    EXPECT_NEAR((r.left + r.right) / 2, 640, 1);
    EXPECT_NEAR((r.top + r.bottom) / 2, 500, 1);
    // The add window keeps a size of its own.
    EXPECT_NE(Profile.placements[PRF_DLGADD].cx, cx);
}

// Compares handles only, so it can be asked about a window that is already destroyed.
bool InModelessList(HWND window) {
    for (ModelessEntry* e = ModelessList; e; e = e->next)
        if (e->window == window) return true;
    return false;
}

// Neither window gets a close message from the test, so the clean-up has to hang on the
// destruction itself, not on the close.
TEST_F(SettingsWindow, WindowsDestroyedFromOutsideLetGoOfWhatTheyHeld) {
    Location* l = ShellLocation("QM1");
    l->clientChannel = NewClientChannel("TO.QM1", nullptr);
    // Counted after the source's record is made and before the window opens: coming back to this
    // number means that the working copy and its own channel record were both released.
    int32_t blocks = CSGetMemStats().liveBlocks;
    Settings copy = Open(nullptr, l);
    ASSERT_TRUE(InModelessList(copy.window));
    DestroyWindow(copy.window); // its working copy, with its own record, goes with it
    Pump();
    EXPECT_FALSE(InModelessList(copy.window));
    EXPECT_EQ(CSGetMemStats().liveBlocks, blocks);
    Settings settings = Open(l);
    EXPECT_EQ(ChannelField(l->clientChannel, 3501), "TO.QM1");
    int keep = 0;
    // The location is gone after this, so only the window handle is looked at.
    DeleteLocation(l, &keep); // a deleted location's window goes with it
    Pump();
    EXPECT_FALSE(settings.Open());
    EXPECT_FALSE(InModelessList(settings.window));
}

// The disable box takes effect when pressed, without Apply, but only for a location that exists.
TEST_F(SettingsWindow, DisableMonitoringActsAtOnceAndMonitorAsksForACheck) {
    Location* l = ShellLocation("QM1");
    Settings add = Open(nullptr);
    add.Check(116, true);
    add.Press(116); // the working copy is no location yet: nothing happens at once
    // The add window must not reach any existing location either.
    EXPECT_FALSE(l->status & LS_DISABLED);
    add.Close();

    Settings s = Open(l);
    s.Check(116, true);
    s.Press(116);
    EXPECT_TRUE(l->status & LS_DISABLED);
    s.Check(116, false);
    s.Press(116);
    EXPECT_FALSE(l->status & LS_DISABLED);
    // "Monitor" applies and checks the location at once (the check takes the clock's time);
    // "Apply" leaves the check to its round.
    int32_t (*clock)() = LocationClock;
    LocationClock = [] { return int32_t(424242); };
    // Zero is the mark for no check: Apply must leave it, and Monitor must replace it with 424242.
    CheckTime = 0;
    s.Press(131);
    EXPECT_EQ(CheckTime, 0);
    s.Press(114);
    EXPECT_EQ(CheckTime, 424242);
    LocationClock = clock;
    EXPECT_TRUE(s.Open());
}

} // namespace
