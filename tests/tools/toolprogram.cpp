// Helpers of the message tool windows' program tests.
#include "toolprogram.h"

#include <commctrl.h>

#include <cstring>

#include "shelltest.h"
#include "winharness.h"

// True means that a connection was made. It is judged by hconn leaving its initial -1 and not by
// cc, so a library that does not load gives false as well.
bool StandIn::Connect(const char* qm) {
    JXLONG cc, rc;
    char name[48] = {};
    // Copies at most 47 characters into the zeroed array, so a longer name is cut and the
    // terminator stays.
    strncpy(name, qm, sizeof(name) - 1);
    if (lib.Load("jxm.dll")) lib.api.JXCONN(name, &hconn, &cc, &rc);
    return hconn != -1;
}

StandIn::~StandIn() {
    JXLONG cc, rc;
    // Without a connection there is nothing to disconnect, and lib.api may never have been loaded.
    if (hconn != -1) lib.api.JXDISC(&hconn, &cc, &rc);
}

// Makes a connection of its own for each call. A failed one is recorded as a test failure and
// gives an empty list, so a caller that expects no messages still sees the test fail.
std::vector<QueuedMessage> BrowseQueue(const char* qm, const char* queue) {
    std::vector<QueuedMessage> all;
    StandIn c;
    if (!c.Connect(qm)) {
        ADD_FAILURE() << "no connection to " << qm;
        return all;
    }
    JXLONG cc, rc;
    JXHOBJ in = OpenStandInQueue(c.lib, c.hconn, queue, JXOO_BROWSE);
    JXLONG options = JXGMO_BROWSE_FIRST | JXGMO_NO_SYNCPOINT;
    // The handle does not change inside the loop. It only keeps the loop from starting on a queue
    // that did not open; a failed get ends it.
    for (; in != -1;) {
        std::vector<char> buffer(5 * 1024 * 1024);
        QueuedMessage m;
        // The descriptor and the get options start from their defaults for each message, so
        // nothing the previous get wrote is carried into the next.
        m.md = JXMD_DEFAULT;
        JXGMO gmo = JXGMO_DEFAULT;
        gmo.Options = options;
        JXLONG length = 0;
        c.lib.api.JXGET(c.hconn, in, &m.md, &gmo, static_cast<JXLONG>(buffer.size()),
                        buffer.data(), &length, &cc, &rc);
        if (cc == JXCC_FAILED) break;
        // Assigned by length, since the data may hold zero bytes.
        m.data.assign(buffer.data(), static_cast<size_t>(length));
        all.push_back(m);
        // Only the first get may ask for the first message; repeating that option would read the
        // same one without end.
        options = JXGMO_BROWSE_NEXT | JXGMO_NO_SYNCPOINT;
    }
    if (in != -1) c.lib.api.JXCLOSE(c.hconn, &in, 0, &cc, &rc);
    return all;
}

std::vector<std::string> QueueData(const char* qm, const char* queue) {
    std::vector<std::string> data;
    for (const QueuedMessage& m : BrowseQueue(qm, queue))
        data.push_back(m.data);
    return data;
}

// The assertions here only leave this function. A caller that must not go on without its messages
// wraps the call in ASSERT_NO_FATAL_FAILURE.
void PutQueue(const char* qm, const char* queue, const std::vector<std::string>& data,
              const char* format) {
    StandIn c;
    ASSERT_TRUE(c.Connect(qm));
    JXHOBJ out = OpenStandInQueue(c.lib, c.hconn, queue, JXOO_OUTPUT);
    ASSERT_NE(out, -1) << queue;
    JXLONG cc, rc;
    for (const std::string& d : data) {
        JXMD md = JXMD_DEFAULT;
        // Copies exactly eight bytes with no terminator, so a shorter format must be padded with
        // blanks, as the default "JXSTR   " is.
        memcpy(md.Format, format, 8);
        JXPMO pmo = JXPMO_DEFAULT;
        // Outside a unit of work each message is on the queue at once, and no commit is needed.
        pmo.Options = JXPMO_NO_SYNCPOINT;
        c.lib.api.JXPUT(c.hconn, out, &md, &pmo, static_cast<JXLONG>(d.size()),
                        const_cast<char*>(d.data()), &cc, &rc);
        ASSERT_NE(cc, JXCC_FAILED) << rc;
    }
    c.lib.api.JXCLOSE(c.hconn, &out, 0, &cc, &rc);
}

namespace {
struct TitleSearch {
    DWORD pid;
    const std::string* title;
    HWND found;
};
BOOL CALLBACK MatchTitle(HWND window, LPARAM lParam) {
    auto* s = reinterpret_cast<TitleSearch*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    // TRUE goes on to the next window. The process is compared first, so the text of other
    // programs' windows is never asked for.
    if (pid != s->pid || !IsWindowVisible(window) || Text(window) != *s->title) return TRUE;
    s->found = window;
    return FALSE;
}
} // namespace

HWND FindTitled(DWORD pid, const std::string& title) {
    TitleSearch s = {pid, &title, nullptr};
    EnumWindows(MatchTitle, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

HWND WaitTitled(DWORD pid, const std::string& title, DWORD ms) {
    HWND found = nullptr;
    // The condition stores the handle it finds, so the window returned is the one that ended the
    // wait. After a timeout it is null and the test runs on, so callers check it.
    EXPECT_TRUE(winharness::PumpUntil([&] { return (found = FindTitled(pid, title)) != nullptr; },
                                      ms))
        << "no window '" << title << "'";
    return found;
}

void SetField(HWND window, int id, const std::string& text) {
    HWND field = FindControl(window, id);
    ASSERT_NE(field, nullptr) << id;
    SendMessageA(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// BM_SETCHECK changes the mark without a click, so the window gets no BN_CLICKED from it.
void SetCheck(HWND window, int id, bool on) {
    HWND field = FindControl(window, id);
    ASSERT_NE(field, nullptr) << id;
    SendMessageA(field, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

// The index counts from 0. CB_SETCURSEL sends the window no CBN_SELCHANGE.
void SelectChoice(HWND window, int id, int index) {
    HWND field = FindControl(window, id);
    ASSERT_NE(field, nullptr) << id;
    SendMessageA(field, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// TCM_SETCURSEL sends no TCN_SELCHANGE, so code that shows a page on that notification does not
// run. A test that needs the page shown clicks the tab instead.
void SelectTab(HWND window, int id, int index) {
    HWND field = FindControl(window, id);
    ASSERT_NE(field, nullptr) << id;
    SendMessageA(field, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// Returns before the window acts. A button that opens a modal box needs this, as a sent click
// would not return until the box was answered.
void Press(HWND window, int id) {
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(FindControl(window, id)));
}

void PressNow(HWND window, int id) {
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(FindControl(window, id)));
}

std::string FieldText(HWND window, int id) {
    HWND field = FindControl(window, id);
    // The marker makes a missing control show up in a comparison, where an empty string could pass
    // for an empty field.
    return field ? Text(field) : "<no field>";
}

bool FieldEnabled(HWND window, int id) {
    HWND field = FindControl(window, id);
    return field && IsWindowEnabled(field);
}

::testing::AssertionResult ReachesItsButton(HWND window, int field, int button) {
    HWND f = FindControl(window, field), b = FindControl(window, button);
    if (!f || !b) return ::testing::AssertionFailure() << "no field " << field << " or button";
    RECT fr, br;
    GetWindowRect(f, &fr);
    GetWindowRect(b, &br);
    // Both rectangles are in screen coordinates. A field ending at 200 and a button starting at
    // 206 give 6, which passes; 215 gives 15, which fails, and an overlap is negative and fails
    // too.
    int gap = br.left - fr.right;
    if (gap >= 0 && gap <= 12) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "field " << field << " ends " << gap << " pixels before its button";
}

::testing::AssertionResult ShowsPicture(HWND window, int id, const std::string& name) {
    HWND button = FindControl(window, id);
    if (!button) return ::testing::AssertionFailure() << "no control " << id;
    if (Text(button) != name)
        return ::testing::AssertionFailure() << "named '" << Text(button) << "'";
    if (!(GetWindowLongA(button, GWL_STYLE) & BS_ICON))
        return ::testing::AssertionFailure() << "a text button";
    if (!SendMessageA(button, BM_GETIMAGE, IMAGE_ICON, 0))
        return ::testing::AssertionFailure() << "no picture given";
    return ::testing::AssertionSuccess();
}

namespace {
struct TooltipCount {
    HWND owner;
    int tools;
};
BOOL CALLBACK CountOwnedTooltip(HWND w, LPARAM lp) {
    auto* c = reinterpret_cast<TooltipCount*>(lp);
    char cls[64] = "";
    GetClassNameA(w, cls, sizeof(cls));
    if (_stricmp(cls, TOOLTIPS_CLASSA) == 0 && GetWindow(w, GW_OWNER) == c->owner)
        c->tools += static_cast<int>(SendMessageA(w, TTM_GETTOOLCOUNT, 0, 0));
    // Goes on after a match, because a window may own several tooltips and their tools are summed.
    return TRUE;
}
} // namespace

int OwnedTooltipTools(HWND window) {
    TooltipCount count = {window, 0};
    // Tooltips are owned popups and not children, so they are looked for among the top-level
    // windows of the thread that made the window.
    EnumThreadWindows(GetWindowThreadProcessId(window, nullptr), CountOwnedTooltip,
                      reinterpret_cast<LPARAM>(&count));
    return count.tools;
}

bool StatusReads(HWND window, const std::string& text, DWORD ms) {
    return winharness::PumpUntil([&] { return FieldText(window, TOOL_STATUS) == text; }, ms);
}

bool StatusBegins(HWND window, const std::string& text, DWORD ms) {
    return winharness::PumpUntil(
        [&] { return FieldText(window, TOOL_STATUS).rfind(text, 0) == 0; }, ms);
}

std::string BoxText(HWND box) {
    // 0xFFFF is the id of a message box's text control, -1 in sixteen bits.
    HWND text = FindControl(box, 0xFFFF);
    return text ? Text(text) : "";
}

// Posts the command that the button of that id (IDYES, IDNO) would send. The box may still be open
// on return, so a caller that needs it gone waits for that.
void AnswerBox(HWND box, int answer) {
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), 0);
}

void ToolProgram::StartConnected(const std::string& config, const std::string& location,
                                 const std::string& more) {
    location_ = location;
    // The configuration is written before the program is started on the directory.
    ShellWriteFile(dir_ + "TARVO.CFG", config);
    ASSERT_NO_FATAL_FAILURE(StartOnDir(tarvo_, &main_, more));
    HWND view = GetDlgItem(main_, 10);
    ASSERT_NE(view, nullptr);
    tree_ = std::make_unique<RemoteTree>(tarvo_.pi.dwProcessId, view);
    ASSERT_TRUE(tree_->Ok());
    ASSERT_TRUE(
        winharness::PumpUntil([&] { return tree_->Find({location_}).image == 1; }, TOOL_BUDGET_MS))
        << location_ << " did not connect";
}

// An empty item means the location itself. The window is found by title alone, so one already open
// under that title is returned at once.
HWND ToolProgram::OpenTool(int command, const std::string& title,
                           const std::vector<std::string>& item) {
    EXPECT_TRUE(tree_->Select(item.empty() ? std::vector<std::string>{location_} : item));
    PostMessageA(main_, WM_COMMAND, static_cast<WPARAM>(command), 0);
    return WaitTitled(tarvo_.pi.dwProcessId, title);
}

void ToolProgram::Script(const std::vector<std::string>& lines) {
    std::string answer;
    ASSERT_TRUE(qm_.Admin("script", lines, &answer)) << answer;
}

void ToolProgram::CloseProgram() {
    PostMessageA(main_, WM_CLOSE, 0, 0);
    // The close is only posted, so the test waits here for the process to end.
    ASSERT_TRUE(tarvo_.Ended(CONNECT_BUDGET_MS));
}
