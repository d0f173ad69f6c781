// The fixture of TARVO.exe's event monitoring tests.
#include "eventprogram.h"

#include <sstream>

#include "eventtest.h"
#include "standin.h"
#include "winharness.h"

namespace {
// Bounds the wait in OpenFromMain for a dialog to appear; other waits use the longer
// EVENT_BUDGET_MS.
constexpr DWORD OPEN_BUDGET_MS = 30000;
} // namespace

// Compares whole cells, as Cells splits a line, so part of a cell's text is no match. All the
// cells must be found in the same line. An empty cell list matches the first line there is, while
// no lines at all give false.
bool AnyLineHas(const std::vector<std::string>& lines, const std::vector<std::string>& cells) {
    for (const std::string& line : lines) {
        std::vector<std::string> have = Cells(line);
        bool all = true;
        for (const std::string& c : cells) {
            bool found = false;
            for (const std::string& h : have)
                found |= h == c;
            all &= found;
        }
        if (all) return true;
    }
    return false;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& l : lines)
        all += l + "\n";
    return all;
}

void EventProgram::SetUp() {
    ProgramFixture::SetUp();
    argWriter_ = JxtWinPath(TARVO_ARGWRITER);
    // Performance events have to be enabled on the queue manager as well as on the queue. The
    // depth limits are percentages of MAXDEPTH: with room for 10 messages, 80 makes Queue High due
    // at 8 messages and 20 makes Queue Low due at 2, so changing MAXDEPTH moves both points.
    Script({"ALTER QMGR PERFMEV(ENABLED)",
            "DEFINE QLOCAL(APP.IN) MAXDEPTH(10) QDEPTHHI(80) QDEPTHLO(20) QDPHIEV(ENABLED) "
            "QDPLOEV(ENABLED) QDPMAXEV(ENABLED) REPLACE",
            "DEFINE QLOCAL(EVENTS.COPY) REPLACE", "DEFINE QLOCAL(TARVO.A.REPLY) REPLACE",
            "DEFINE QLOCAL(TEST.ANSWERS) REPLACE"});
}

void EventProgram::Script(const std::vector<std::string>& lines) {
    std::string answer;
    // A failed assertion leaves only this method. A caller with more steps to do has to look at
    // HasFatalFailure itself.
    ASSERT_TRUE(qm_.Admin("script", lines, &answer)) << answer;
}

std::string EventProgram::QuoteForConfig(const std::string& text) const {
    std::string out = "\"";
    for (char c : text) {
        // The tilde is the escape character, so it is escaped as well as the quote: a"b~c becomes
        // "a~"b~~c".
        if (c == '"' || c == '~') out += '~';
        out += c;
    }
    return out + "\"";
}

std::string EventProgram::Config(const std::string& events, const std::string& profile) const {
    // The profile text lands inside the AP section, before the QM line, and the events text
    // follows the default EV section. Both are inserted as given, so each must bring its own line
    // ends.
    return "AP:\nver=702\nmonitor confirms\n" + profile +
           "QM:QM1 \"Demo QM1\" 11 710\nrq=TARVO.A.REPLY\nauto\n"
           "EVQ:\"SYSTEM.ADMIN.PERFM.EVENT\" auto\n\nEV: 100005 0\n" +
           events;
}

void EventProgram::StartConnected(Program& tarvo, HWND* main, const std::string& config) {
    // The configuration has to be on disk before the program starts on that directory.
    ShellWriteFile(dir_ + "TARVO.CFG", config);
    ASSERT_NO_FATAL_FAILURE(StartOnDir(tarvo, main));
    pid_ = tarvo.pi.dwProcessId;
    tree_ = std::make_unique<RemoteTree>(pid_, GetDlgItem(*main, 10));
    ASSERT_TRUE(tree_->Ok());
    // Image 1 on the location's tree line is what counts as connected here. The line is looked up
    // by the path in location_, so a test whose configuration puts QM1 under a group must change
    // location_ before this call.
    ASSERT_TRUE(
        winharness::PumpUntil([&] { return tree_->Find(location_).image == 1; }, EVENT_BUDGET_MS));
}

HWND EventProgram::StartWithEventList(Program& tarvo, HWND* main, const std::string& config) {
    StartConnected(tarvo, main, config);
    // The assertions in StartConnected return only from that method, so the failure is checked
    // here before tree_ and the main window are used.
    return HasFatalFailure() ? nullptr : OpenFromMain(tarvo, *main, 679, "Event List");
}

HWND EventProgram::OpenFromMain(Program& tarvo, HWND main, int command, const std::string& kind,
                                bool withLocation) {
    if (withLocation) {
        // EXPECT is used in this method because the ASSERT macros return without a value, which a
        // method that returns a window can't do.
        EXPECT_TRUE(tree_->Select(location_));
    }
    // Posted, not sent, so the test doesn't wait inside the program's handler while a dialog is
    // open.
    PostMessageA(main, WM_COMMAND, static_cast<WPARAM>(command), 0);
    HWND dialog = nullptr;
    EXPECT_TRUE(winharness::PumpUntil(
        [&] {
            // A window of this kind may be a dialog or a TARVO_COMMAND window with the kind as its
            // title, so each round looks for both. After a timeout the result stays null.
            dialog = FindDialog(tarvo.pi.dwProcessId, kind);
            if (!dialog) dialog = FindProcessWindow(tarvo.pi.dwProcessId, "TARVO_COMMAND",
                                                    kind.c_str());
            return dialog != nullptr;
        },
        OPEN_BUDGET_MS))
        << kind << "\n"
        << ProcessWindows(tarvo.pi.dwProcessId);
    return dialog;
}

bool EventProgram::RefreshUntil(HWND dialog, std::vector<std::string>* lines,
                                const std::function<bool(const std::vector<std::string>&)>& condition,
                                DWORD ms) {
    // Needs pid_, which StartConnected sets.
    return RefreshListUntil(pid_, dialog, lines, condition, ms);
}

std::string EventProgram::Status(HWND dialog) {
    return Text(GetDlgItem(dialog, EVENT_STATUS_ID));
}

void EventProgram::PutMessages(const std::string& queue, int n) {
    ASSERT_TRUE(RunQmCtl(qm_, "put QM1 " + queue + " --text event-test --count " +
                                  std::to_string(n)));
}

void EventProgram::GetMessages(const std::string& queue, int n) {
    ASSERT_TRUE(RunQmCtl(qm_, "get QM1 " + queue + " --count " + std::to_string(n)));
}

long EventProgram::Depth(const std::string& queue) {
    return StandInDepth(qm_, queue);
}

int EventProgram::Uncommitted() {
    return StandInUncommitted(qm_);
}

void TypeField(HWND fields, const std::string& label, const std::string& text) {
    ASSERT_NO_FATAL_FAILURE(ActivateField(fields, label, EVENT_BUDGET_MS));
    HWND editor = FieldEditor(fields);
    ASSERT_TRUE(FocusForKeys(editor, EVENT_BUDGET_MS));
    if (!Text(editor).empty()) { // what the field held goes first, as the operator takes it out
        PressKey(VK_END);
        // Shift+Home from the end of the text selects all of it, so one Delete empties the field.
        PressKey(VK_HOME, {VK_SHIFT});
        PressKey(VK_DELETE);
        // Keys are handled in the other process some time after they are pressed; typing waits
        // until the old text is really gone, or the two could mix.
        ASSERT_TRUE(winharness::PumpUntil([&] { return Text(editor).empty(); }, EVENT_BUDGET_MS));
    }
    TypeKeys(text);
    ASSERT_TRUE(winharness::PumpUntil([&] { return Text(editor) == text; }, EVENT_BUDGET_MS))
        << label << ": " << Text(editor);
}

std::string PressAction(DWORD pid, HWND dialog, int action, bool confirm,
                        const std::string& expected) {
    PostMessageA(dialog, WM_COMMAND, static_cast<WPARAM>(action), 0);
    if (confirm) {
        HWND box = nullptr;
        EXPECT_TRUE(winharness::PumpUntil(
            [&] { return (box = FindProcessWindow(pid, "#32770", "Confirmation")) != nullptr; },
            EVENT_BUDGET_MS));
        // When no box came up, the failure is already recorded and the wait for the status still
        // runs, so the caller gets the last text shown.
        if (box) PostMessageA(box, WM_COMMAND, IDYES, 0);
    }
    std::string status;
    // The result of the wait is left unused: on a timeout the differing status is returned, and
    // ExpectAction shows it beside the expected one.
    winharness::PumpUntil(
        [&] { return (status = Text(GetDlgItem(dialog, EVENT_STATUS_ID))) == expected; },
        EVENT_BUDGET_MS);
    return status;
}

void ExpectAction(DWORD pid, HWND dialog, int action, bool confirm, const std::string& expected) {
    EXPECT_EQ(PressAction(pid, dialog, action, confirm, expected), expected) << "action " << action;
}

bool SelectLine(HWND dialog, const std::vector<std::string>& lines,
                const std::vector<std::string>& cells) {
    HWND list = GetDlgItem(GetDlgItem(dialog, 28), 16);
    // Clears the earlier selection first, since LB_SELITEMRANGE adds to what is selected in a
    // multiple-selection list. An empty list gives the range 0 to 0, and the loop below then finds
    // nothing.
    SendMessageA(list, LB_SELITEMRANGE, FALSE,
                 MAKELPARAM(0, static_cast<WORD>(lines.empty() ? 0 : lines.size() - 1)));
    for (size_t i = 0; i < lines.size(); i++)
        if (AnyLineHas({lines[i]}, cells)) {
            // The position in lines is used as the list box index, so lines must be what the list
            // shows now, in the same order, as RefreshUntil last read it.
            SendMessageA(list, LB_SELITEMRANGE, TRUE, MAKELPARAM(i, i));
            return SendMessageA(list, LB_GETSELCOUNT, 0, 0) == 1;
        }
    return false;
}
