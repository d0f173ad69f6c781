// TARVO.exe as an operator meets it on a first day, read back from its windows: new windows
// open whole (every field and button in sight, nothing to scroll to) beside the window they
// were opened from and inside the screen; the panes draw in a font as high as the window
// font; the label column of a detail dialog and the columns of a list hold their texts whole;
// the location tree opens its groups; the status line says what the program is doing; the
// preferences show the tab of every page and their options ticked or not in the same boxes.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "programtest.h"

namespace {

constexpr DWORD LOOKS_BUDGET_MS = 60000;
constexpr UINT UM_FONT_HEIGHT = 11378;  // to the main window: a window's font height
constexpr UINT GET_CELL_WIDTHS = 11377; // a list's line: "drawn:text" widths per column
constexpr int VIEW_ID = 10, STATUS_LINE_ID = 11, LIST_ID = 16, FIELDS_ID = 19, DATA_ID = 31;

const char* LooksProfile = "AP:\nver=702\nmonitor\nmainobjs\nobjr=1\n";
const char* LooksLocation = "QM:QM1 \"The local one\" 11 710\nrq=SYSTEM.DEFAULT.MODEL.QUEUE\n"
                            "grp=\"Demo\"\nauto\nobjd\n";
const std::string LooksConfig = std::string(LooksProfile) + LooksLocation;
const std::vector<std::string> Location = {"Demo", "The local one"};

// The rectangle of a control in its window's client coordinates.
RECT InClient(HWND window, HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

bool Inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

std::string Show(const RECT& r) {
    std::ostringstream out;
    out << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
    return out.str();
}

// A visible child of the window with that class, or null.
struct ClassSearch {
    const char* cls;
    HWND found;
};
BOOL CALLBACK MatchVisibleClass(HWND child, LPARAM p) {
    auto* s = reinterpret_cast<ClassSearch*>(p);
    char cls[64] = "";
    GetClassNameA(child, cls, sizeof(cls));
    if (_stricmp(cls, s->cls) != 0 || !IsWindowVisible(child)) return TRUE;
    s->found = child;
    return FALSE;
}
HWND VisibleChildOfClass(HWND window, const char* cls) {
    ClassSearch s = {cls, nullptr};
    EnumChildWindows(window, MatchVisibleClass, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

// A visible child of the window with that class and text, or null.
struct TextSearch {
    const char* cls;
    const std::string& text;
    HWND found;
};
BOOL CALLBACK MatchClassAndText(HWND child, LPARAM p) {
    auto* s = reinterpret_cast<TextSearch*>(p);
    char cls[64] = "";
    GetClassNameA(child, cls, sizeof(cls));
    if (_stricmp(cls, s->cls) != 0 || !IsWindowVisible(child) || Text(child) != s->text)
        return TRUE;
    s->found = child;
    return FALSE;
}
HWND VisibleChildWithText(HWND window, const char* cls, const std::string& text) {
    TextSearch s = {cls, text, nullptr};
    EnumChildWindows(window, MatchClassAndText, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

struct DialogSearch {
    DWORD pid;
    const std::string& kind;
    HWND other, found;
};
BOOL CALLBACK MatchOtherDialog(HWND w, LPARAM p) {
    auto* s = reinterpret_cast<DialogSearch*>(p);
    if (w == s->other || !IsWindowVisible(w) || !IsProgramDialog(w, s->pid, s->kind)) return TRUE;
    s->found = w;
    return FALSE;
}

// The visible check boxes and radio buttons of a window, and the other visible controls a
// check box must keep clear of (group box frames and containers hold controls, so they are not
// among them).
struct ChecksAndFields {
    std::vector<HWND> checks, fields;
};
BOOL CALLBACK CollectChecksAndFields(HWND child, LPARAM p) {
    auto* found = reinterpret_cast<ChecksAndFields*>(p);
    if (!IsWindowVisible(child)) return TRUE;
    char cls[64] = "";
    GetClassNameA(child, cls, sizeof(cls));
    LONG kind = GetWindowLongA(child, GWL_STYLE) & BS_TYPEMASK;
    bool button = _stricmp(cls, "Button") == 0;
    if (button && (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_RADIOBUTTON ||
                   kind == BS_AUTORADIOBUTTON || kind == BS_3STATE || kind == BS_AUTO3STATE))
        found->checks.push_back(child);
    if ((button && kind != BS_GROUPBOX) || _stricmp(cls, "Edit") == 0 ||
        _stricmp(cls, "ComboBox") == 0 || _stricmp(cls, "Static") == 0)
        found->fields.push_back(child);
    return TRUE;
}
ChecksAndFields ChecksOf(HWND window) {
    ChecksAndFields found;
    EnumChildWindows(window, CollectChecksAndFields, reinterpret_cast<LPARAM>(&found));
    return found;
}

// Where a check box draws: its box from the left edge, then a gap, then its text, ending before
// the window's right edge (so none of it is cut).
struct CheckDrawing {
    int boxLeft = -1, textLeft = -1, textRight = -1, width = 0;
};
CheckDrawing DrawingOf(HWND check) {
    std::vector<bool> ink = InkColumns(check);
    CheckDrawing d;
    d.width = static_cast<int>(ink.size());
    int x = 0;
    while (x < d.width && !ink[x]) ++x;
    if (x == d.width) return d;
    d.boxLeft = x;
    while (x < d.width && ink[x]) ++x;
    while (x < d.width && !ink[x]) ++x;
    if (x == d.width) return d;
    d.textLeft = x;
    for (int i = d.width - 1; i >= x; --i)
        if (ink[i]) {
            d.textRight = i;
            break;
        }
    return d;
}

// Clicks the tab of a page of another process's tab control (its place read through a block
// in that process); false when the place could not be read.
bool ClickTab(HWND tabs, int index) {
    DWORD pid = 0;
    GetWindowThreadProcessId(tabs, &pid);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ, FALSE, pid);
    if (!process) return false;
    void* remote = VirtualAllocEx(process, nullptr, sizeof(RECT), MEM_COMMIT, PAGE_READWRITE);
    RECT item = {};
    DWORD_PTR ok = 0;
    bool read = remote &&
                SendMessageTimeoutA(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(index),
                                    reinterpret_cast<LPARAM>(remote), SMTO_ABORTIFHUNG, 5000,
                                    &ok) &&
                ok && ReadProcessMemory(process, remote, &item, sizeof(item), nullptr);
    if (remote) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
    if (!read) return false;
    POINT at = {(item.left + item.right) / 2, (item.top + item.bottom) / 2};
    ClientToScreen(tabs, &at);
    SetForegroundWindow(GetAncestor(tabs, GA_ROOT));
    MouseAt(at, {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP});
    return true;
}

// Every check box of the window shows its box at its left and its text whole on its right
// (BS_LEFTTEXT absent), clear of every other field and a few pixels from a field before it;
// true when the window had any.
bool ExpectTextRightOfTheBoxes(HWND window, const std::string& what) {
    ChecksAndFields found = ChecksOf(window);
    for (HWND check : found.checks) {
        std::string text = Text(check);
        SCOPED_TRACE(what + ": \"" + text + "\"");
        EXPECT_FALSE(GetWindowLongA(check, GWL_STYLE) & BS_LEFTTEXT) << "its text on its left";
        CheckDrawing d;
        EXPECT_TRUE(winharness::PumpUntil(
            [&] { return (d = DrawingOf(check)).textRight >= 0; }, LOOKS_BUDGET_MS))
            << "no box and text drawn";
        EXPECT_LE(d.boxLeft, 2) << "the box does not start the field";
        EXPECT_GT(d.textLeft, d.boxLeft + 8) << "no text right of the box";
        EXPECT_LT(d.textRight, d.width - 1) << "its text is cut at the right";
        RECT r;
        GetWindowRect(check, &r);
        for (HWND other : found.fields) {
            RECT o, both;
            GetWindowRect(other, &o);
            if (other == check) continue;
            if (IntersectRect(&both, &r, &o))
                ADD_FAILURE() << Show(r) << " overlaps \"" << Text(other) << "\" " << Show(o);
            // A field before it on its row ends a few pixels before its box.
            bool row = o.top < r.bottom && r.top < o.bottom;
            if (row && o.right <= r.left + d.boxLeft && o.right > r.left - 20) {
                EXPECT_GE(r.left + d.boxLeft - o.right, 3)
                    << "its box touches \"" << Text(other) << "\" " << Show(o);
            }
        }
    }
    return !found.checks.empty();
}

class LooksProgram : public ProgramFixture {
  protected:
    void TearDown() override {
        if (main_ && !tarvo_.Ended(0)) {
            PostMessageA(main_, WM_CLOSE, 0, 0);
            EXPECT_TRUE(tarvo_.Ended(CONNECT_BUDGET_MS));
        }
        ProgramFixture::TearDown();
    }
    // Starts the program on the configuration, with the location connected.
    void Start(const std::string& config = LooksConfig, const std::string& more = "") {
        ShellWriteFile(dir_ + "TARVO.CFG", config);
        ASSERT_NO_FATAL_FAILURE(StartOnDir(tarvo_, &main_, more));
        tree_ = std::make_unique<RemoteTree>(tarvo_.pi.dwProcessId, GetDlgItem(main_, VIEW_ID));
        ASSERT_TRUE(tree_->Ok());
        ASSERT_TRUE(winharness::PumpUntil([&] { return tree_->Find(Location).image == 1; },
                                          LOOKS_BUDGET_MS));
    }
    // The program's visible window that a command of the main window opens.
    HWND OpenWindow(int command, const char* cls, const char* title = nullptr) {
        PostMessageA(main_, WM_COMMAND, static_cast<WPARAM>(command), 0);
        HWND w = nullptr;
        EXPECT_TRUE(winharness::PumpUntil(
            [&] { return (w = FindProcessWindow(tarvo_.pi.dwProcessId, cls, title)) != nullptr; },
            LOOKS_BUDGET_MS))
            << command;
        return w;
    }
    // An object dialog of the kind that the command opens for the item of the tree.
    HWND OpenDialog(const std::vector<std::string>& item, int command, const std::string& kind) {
        EXPECT_TRUE(tree_->Select(item));
        PostMessageA(main_, WM_COMMAND, static_cast<WPARAM>(command), 0);
        HWND w = nullptr;
        EXPECT_TRUE(winharness::PumpUntil(
            [&] { return (w = FindDialog(tarvo_.pi.dwProcessId, kind)) != nullptr; },
            LOOKS_BUDGET_MS))
            << kind;
        return w;
    }
    // A visible dialog of the kind other than the one given ("Queue" names the queue list too).
    HWND OtherDialog(const std::string& kind, HWND other) {
        DialogSearch s = {tarvo_.pi.dwProcessId, kind, other, nullptr};
        EnumWindows(MatchOtherDialog, reinterpret_cast<LPARAM>(&s));
        return s.found;
    }
    // The channel list of the location, asked to refresh, in the large window font an operator
    // may choose (null when the program did not start or the list did not open).
    HWND OpenChannelListInALargeFont() {
        Start(std::string(LooksProfile) + "font=\"Tahoma\" fontsize=-20\n" + LooksLocation);
        if (HasFatalFailure()) return nullptr;
        HWND list = OpenDialog(Location, 536, "Channel List");
        if (list) PostMessageA(list, WM_COMMAND, 1, 0);
        return list;
    }
    // The character height of the font a window of the program draws its text with.
    int FontHeight(HWND window) {
        DWORD_PTR height = 0;
        SendMessageTimeoutA(main_, UM_FONT_HEIGHT, reinterpret_cast<WPARAM>(window), 0,
                            SMTO_ABORTIFHUNG, 5000, &height);
        return static_cast<int>(height);
    }
    Program tarvo_;
    HWND main_ = nullptr;
    std::unique_ptr<RemoteTree> tree_;
};

// Windows with no place stored open at the size their fields need, each a step below and right
// of the window they were opened from, their captions clear of one another, inside the work
// area; the preferences window shows every page's tab without the strip's scroll arrows.
TEST_F(LooksProgram, NewWindowsOpenWholeBesideTheirOpenerInsideTheScreen) {
    ASSERT_NO_FATAL_FAILURE(Start());
    RECT work = {};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    int caption = GetSystemMetrics(SM_CYCAPTION);
    RECT main = {};
    GetWindowRect(main_, &main);
    EXPECT_TRUE(Inside(main, work)) << Show(main);
    struct Case {
        const char* what;
        int command;
        const char* cls; // null: the queue list, an object dialog
        std::vector<int> buttons;
        const char* shot;
        int painted; // the control the picture waits for (0: none)
    } const cases[] = {
        {"Add Location", 518, "DD_DLG_ADDDLG", {1, 2}, "add-location", 0},
        {"Filter Manager", 685, "DD_DLG_FILTERS", {1, 131, 260, 2}, "filter-manager", 0},
        {"Preferences", 546, "DD_DLG_PREFERENCE", {1, 131, 2}, "preferences-tabs", 343},
        {"Queue List", 534, nullptr, {1, 2}, nullptr, 0},
    };
    std::vector<std::pair<std::string, RECT>> shown = {{"main window", main}};
    for (const Case& c : cases) {
        HWND w =
            c.cls ? OpenWindow(c.command, c.cls) : OpenDialog(Location, c.command, "Queue List");
        ASSERT_NE(w, nullptr) << c.what;
        // Its layout is done once its buttons show.
        ASSERT_TRUE(winharness::PumpUntil(
            [&] { return IsWindowVisible(FindControl(w, c.buttons.front())) != FALSE; },
            LOOKS_BUDGET_MS))
            << c.what;
        RECT r;
        GetWindowRect(w, &r);
        EXPECT_TRUE(Inside(r, work)) << c.what << " " << Show(r) << " in " << Show(work);
        if (c.cls) {
            LONG style = GetWindowLongA(w, GWL_STYLE);
            EXPECT_FALSE(style & (WS_VSCROLL | WS_HSCROLL)) << c.what << ": nothing to scroll to";
        }
        RECT client;
        GetClientRect(w, &client);
        for (int id : c.buttons) {
            HWND b = FindControl(w, id);
            ASSERT_NE(b, nullptr) << c.what << " " << id;
            EXPECT_TRUE(IsWindowVisible(b)) << c.what << " " << id;
            EXPECT_TRUE(Inside(InClient(w, b), client))
                << c.what << " button " << id << " " << Show(InClient(w, b)) << " in "
                << Show(client);
        }
        // Below the window it was opened from (the main window, which it cascades from) and
        // with its caption clear of every window already open.
        EXPECT_GE(r.top, main.top + caption) << c.what;
        for (const auto& [name, o] : shown) {
            bool rows = r.top < o.top + caption && o.top < r.top + caption;
            bool across = r.left < o.right && o.left < r.right;
            EXPECT_FALSE(rows && across) << c.what << " " << Show(r) << " hides the caption of the "
                                         << name << " " << Show(o);
        }
        shown.push_back({c.what, r});
        if (c.shot)
            ShellShotWhen(
                w, c.shot,
                [&] {
                    HWND p = c.painted ? FindControl(w, c.painted) : nullptr;
                    return !p || ShowsMoreThanOneColour(p, {0, 0, 120, 40});
                },
                LOOKS_BUDGET_MS);
        if (c.command == 518) {
            // Each name's label stands on the line of its field, left of it.
            for (auto [label, id] : {std::pair{"Location", 101}, {"Queue Manager", 105}}) {
                HWND l = VisibleChildWithText(w, "Static", label);
                ASSERT_NE(l, nullptr) << label;
                RECT lr = InClient(w, l), fr = InClient(w, FindControl(w, id));
                EXPECT_TRUE(lr.top < fr.bottom && fr.top < lr.bottom && lr.right <= fr.left)
                    << label << " " << Show(lr) << " beside its field " << Show(fr);
            }
        }
        if (c.command == 546) {
            HWND tabs = VisibleChildOfClass(w, "SysTabControl32");
            ASSERT_NE(tabs, nullptr);
            EXPECT_EQ(VisibleChildOfClass(tabs, "msctls_updown32"), nullptr)
                << "a page's tab hides behind the strip's arrows";
        }
    }
}

// The data pane of a message, the replies of the script-command window, the Filter Manager's
// definition, the debug window and the fields of the Add Location window draw in a font at
// least as high as the window font.
TEST_F(LooksProgram, PanesDrawInAFontAsHighAsTheWindowFont) {
    std::string answer;
    ASSERT_TRUE(qm_.Admin("script", {"DEFINE QLOCAL(LOOKS.DATA)"}, &answer)) << answer;
    ASSERT_NO_FATAL_FAILURE(Start(LooksConfig, " -d"));
    int window = FontHeight(GetDlgItem(main_, VIEW_ID));
    ASSERT_GT(window, 8) << "the window font of the view";
    ASSERT_TRUE(winharness::PumpUntil(
        [&] {
            return tree_->Find({"Demo", "The local one", "Queues", "LOOKS.DATA"}).image >= 0;
        },
        LOOKS_BUDGET_MS));
    HWND message = OpenDialog({"Demo", "The local one", "Queues", "LOOKS.DATA"}, 567, "Message");
    ASSERT_NE(message, nullptr);
    HWND script = OpenDialog(Location, 585, "JXSC");
    ASSERT_NE(script, nullptr);
    HWND filters = OpenWindow(685, "DD_DLG_FILTERS");
    ASSERT_NE(filters, nullptr);
    HWND debug = OpenWindow(723, nullptr, "Debug");
    ASSERT_NE(debug, nullptr);
    HWND add = OpenWindow(518, "DD_DLG_ADDDLG");
    ASSERT_NE(add, nullptr);
    const struct {
        const char* what;
        HWND pane;
    } panes[] = {
        {"the message's data pane", FindControl(message, DATA_ID)},
        {"the replies of the script-command window", FindControl(script, DATA_ID)},
        {"the Filter Manager's definition", FindControl(filters, 259)},
        {"the debug window", FindControl(debug, 123)},
        {"the Add Location window's fields", FindControl(add, 101)},
    };
    for (const auto& p : panes) {
        ASSERT_NE(p.pane, nullptr) << p.what;
        EXPECT_GE(FontHeight(p.pane), window) << p.what;
    }
    ShellShot(debug, "debug-window");
}

// The new queue's dialog: once a queue type is chosen its fields change, and the label column
// is as wide as the longest label of the fields shown.
TEST_F(LooksProgram, TheLabelColumnHoldsTheLongestLabelOfTheFieldsShown) {
    ASSERT_NO_FATAL_FAILURE(Start());
    HWND list = OpenDialog(Location, 534, "Queue List");
    ASSERT_NE(list, nullptr);
    PostMessageA(list, WM_COMMAND, 746, reinterpret_cast<LPARAM>(GetDlgItem(list, 746)));
    HWND queue = nullptr;
    ASSERT_TRUE(winharness::PumpUntil(
        [&] { return (queue = OtherDialog("Queue", list)) != nullptr; }, LOOKS_BUDGET_MS));
    HWND fields = GetDlgItem(queue, FIELDS_ID);
    ASSERT_NE(fields, nullptr);
    std::string type = FieldLabel("Queue", 20), name = FieldLabel("Queue", 2016);
    ASSERT_FALSE(type.empty());
    for (const char* chosen : {"Local", "Remote", "Alias", "Model"}) {
        ASSERT_NO_FATAL_FAILURE(ActivateField(fields, type, LOOKS_BUDGET_MS));
        ASSERT_NO_FATAL_FAILURE(TypeIntoField(fields, chosen));
        // Left for the name, the type is taken and the fields of that type are shown.
        ASSERT_NO_FATAL_FAILURE(ActivateField(fields, name, LOOKS_BUDGET_MS));
        ASSERT_TRUE(winharness::PumpUntil([&] { return FieldValue(fields, type) == chosen; },
                                          LOOKS_BUDGET_MS))
            << FieldValue(fields, type);
        FieldsGeometry g = Geometry(fields);
        ASSERT_GT(g.widestLabel, 0) << chosen;
        EXPECT_GE(g.labelColumn, g.widestLabel) << chosen << ": the labels are cut";
        if (std::string(chosen) == "Local") ShellShot(queue, "queue-new");
    }
}

// Every cell of a channel list is as wide as its text, the longest channel names included, in
// the window font the operator chose (larger than a device context's own).
TEST_F(LooksProgram, TheColumnsOfAListHoldTheirTextsWhole) {
    HWND list = OpenChannelListInALargeFont();
    ASSERT_NE(list, nullptr);
    RemoteLines lines(tarvo_.pi.dwProcessId, list);
    RemoteLines cells(tarvo_.pi.dwProcessId, list, GET_CELL_WIDTHS);
    std::vector<std::string> shown;
    ASSERT_TRUE(winharness::PumpUntil(
        [&] {
            shown = lines.Lines();
            for (const std::string& l : shown)
                if (l.rfind("SYSTEM.DEF.CLUSRCVR\t", 0) == 0) return true;
            return false;
        },
        LOOKS_BUDGET_MS))
        << ::testing::PrintToString(shown);
    ShellShot(list, "channel-list");
    for (size_t row = 0; row < shown.size(); ++row) {
        std::string widths;
        ASSERT_TRUE(cells.Line(static_cast<int>(row), &widths)) << row;
        std::istringstream in(widths);
        std::string cell;
        for (int column = 0; std::getline(in, cell, '\t'); ++column) {
            int drawn = 0, text = 0;
            ASSERT_EQ(sscanf(cell.c_str(), "%d:%d", &drawn, &text), 2) << widths;
            // (A cell's text starts 2 pixels inside it; a column not shown is drawn 0 wide.)
            if (drawn > 0 && text > 0) {
                EXPECT_GE(drawn, text + 2) << shown[row] << " column " << column;
            }
        }
    }
}

// In a large window font the buttons of a list no longer fit at their own widths beside one
// another in a narrowed window: they give up the room beside their labels first, and every
// label stays whole.
struct ButtonsOf {
    std::vector<HWND> found;
};
std::string WithoutMnemonic(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != '&') out += c;
    return out;
}
BOOL CALLBACK CollectButton(HWND child, LPARAM p) {
    char cls[32] = "";
    GetClassNameA(child, cls, sizeof(cls));
    if (_stricmp(cls, "Button") == 0 && IsWindowVisible(child))
        reinterpret_cast<ButtonsOf*>(p)->found.push_back(child);
    return TRUE;
}

TEST_F(LooksProgram, TheButtonsOfAListHoldTheirLabelsInALargeFont) {
    HWND list = OpenChannelListInALargeFont();
    ASSERT_NE(list, nullptr);
    // Refreshed, the list shows every button of its kind.
    ButtonsOf buttons;
    ASSERT_TRUE(winharness::PumpUntil(
        [&] {
            buttons.found.clear();
            EnumChildWindows(list, CollectButton, reinterpret_cast<LPARAM>(&buttons));
            for (HWND b : buttons.found)
                if (WithoutMnemonic(Text(b)) == "Start/Stop...") return true;
            return false;
        },
        LOOKS_BUDGET_MS));
    // The operator makes the window narrower than the buttons' own widths together.
    RECT outer;
    GetWindowRect(list, &outer);
    SetWindowPos(list, nullptr, 0, 0, 900, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(winharness::PumpUntil(
        [&] {
            RECT client;
            GetClientRect(list, &client);
            for (HWND b : buttons.found)
                if (InClient(list, b).right > client.right) return false;
            return true;
        },
        LOOKS_BUDGET_MS));
    ShellShot(list, "channel-list-narrowed");
    // The same font as the program's, made here to measure the labels with.
    HFONT font = CreateFontA(-20, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH, "Tahoma");
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA tm = {};
    GetTextMetricsA(dc, &tm);
    for (HWND button : buttons.found) {
        std::string label = WithoutMnemonic(Text(button));
        if (label.empty()) continue;
        EXPECT_NEAR(FontHeight(button), tm.tmHeight, 3) << label << ": another font";
        SIZE size = {};
        GetTextExtentPoint32A(dc, label.c_str(), static_cast<int>(label.size()), &size);
        RECT client;
        GetClientRect(button, &client);
        // (The frame, the focus mark and a greyed label's shadow take a few pixels beside it.)
        EXPECT_GE(client.right, size.cx + 12) << "\"" << label << "\" is cut";
    }
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    DeleteObject(font);
}

// The check lists of the preferences draw a ticked option as the same box as an unticked one,
// with the tick inside: the box's frame is at the same place in both.
TEST_F(LooksProgram, ThePreferencesDrawTickedAndUntickedOptionsInOneBox) {
    ASSERT_NO_FATAL_FAILURE(Start());
    HWND prefs = OpenWindow(546, "DD_DLG_PREFERENCE");
    ASSERT_NE(prefs, nullptr);
    HWND general = FindControl(prefs, 343);
    ASSERT_NE(general, nullptr);
    ASSERT_TRUE(
        winharness::PumpUntil([&] { return IsWindowVisible(general) != FALSE; }, LOOKS_BUDGET_MS));
    int height = static_cast<int>(SendMessageA(general, LB_GETITEMHEIGHT, 0, 0));
    ASSERT_GE(height, 16);
    // The first options of "General" are boxes, some ticked by default, some not.
    std::vector<int> ticked, unticked;
    for (int i = 0; i < 6; ++i)
        (SendMessageA(general, LB_GETSEL, i, 0) > 0 ? ticked : unticked).push_back(i);
    ASSERT_FALSE(ticked.empty());
    ASSERT_FALSE(unticked.empty());
    // The picture stands 16 pixels from the item's left; the box's frame 2 pixels inside it.
    // (Points of the frame the tick does not cross.)
    auto frame = [&](int item) {
        int top = item * height + (height - 16) / 2;
        return std::vector<COLORREF>{PixelOf(general, 18, top + 2), PixelOf(general, 18, top + 4),
                                     PixelOf(general, 18, top + 11),
                                     PixelOf(general, 25, top + 13)};
    };
    std::vector<COLORREF> box = frame(unticked.front());
    ASSERT_EQ(box[0], RGB(0, 0, 0)) << "the frame of an unticked box";
    for (int i : ticked)
        EXPECT_EQ(frame(i), box) << "item " << i;
    ShellShot(prefs, "preferences-ticks");
}

// A Queue List opened with nothing stored shows every line of its fields pane, none to scroll
// to, over a list of at least fifteen lines below its titles.
TEST_F(LooksProgram, TheQueueListOpensWithEveryFieldOverAUsefulList) {
    ASSERT_NO_FATAL_FAILURE(Start());
    HWND list = OpenDialog(Location, 534, "Queue List");
    ASSERT_NE(list, nullptr);
    HWND fields = FindControl(list, FIELDS_ID), lines = FindControl(list, LIST_ID);
    ASSERT_NE(fields, nullptr);
    ASSERT_NE(lines, nullptr);
    ASSERT_TRUE(winharness::PumpUntil(
        [&] { return IsWindowVisible(fields) && IsWindowVisible(lines); }, LOOKS_BUDGET_MS));
    FieldsGeometry g = Geometry(fields);
    ASSERT_GT(g.lines, 3) << "the fields pane shows its lines";
    ASSERT_GT(g.row, 0);
    RECT f, l;
    GetClientRect(fields, &f);
    GetClientRect(lines, &l);
    EXPECT_GE(f.bottom, g.lines * g.row) << g.lines << " lines of " << g.row << " in " << f.bottom;
    EXPECT_EQ(g.first, 0);
    int line = static_cast<int>(SendMessageA(lines, LB_GETITEMHEIGHT, 0, 0));
    ASSERT_GT(line, 0);
    EXPECT_GE(l.bottom, 16 * line) << "the titles and 15 lines of " << line;
    RECT w;
    GetWindowRect(list, &w);
    RECT work = {};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_LE(w.bottom - w.top, (work.bottom - work.top) * 3 / 4);
}

// The check boxes of the location, message and load windows, on every page of their tab
// controls: the box at the left, its text whole on its right, nothing overlapping.
TEST_F(LooksProgram, CheckBoxesShowTheirTextWholeOnTheRightOfTheirBox) {
    ASSERT_NO_FATAL_FAILURE(Start());
    struct Case {
        const char* what;
        int command;
        const char* cls;
        const char* title;
        int tabs; // the tab control whose pages are walked (0: none)
    } const cases[] = {
        {"Add Location", 518, "DD_DLG_ADDDLG", nullptr, 100},
        {"Put", 641, nullptr, "JXPUT from 'QM1'", 0},
        {"Publish", 747, nullptr, "Publish from 'QM1'", 0},
        {"Load/Unload", 731, nullptr, "Queue Load/Unload from 'QM1'", 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(tree_->Select(Location));
        HWND w = OpenWindow(c.command, c.cls, c.title);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(winharness::PumpUntil(
            [&] { return IsWindowVisible(FindControl(w, IDCANCEL)) != FALSE; }, LOOKS_BUDGET_MS));
        HWND tabs = c.tabs ? FindControl(w, c.tabs) : nullptr;
        int pages = tabs ? static_cast<int>(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0)) : 1;
        bool any = false;
        for (int page = 0; page < pages; ++page) {
            if (page > 0) {
                // The next page, as the operator turns it: a click on its tab.
                ASSERT_TRUE(ClickTab(tabs, page));
                ASSERT_TRUE(winharness::PumpUntil(
                    [&] { return SendMessageA(tabs, TCM_GETCURSEL, 0, 0) == page; },
                    LOOKS_BUDGET_MS));
            }
            SetForegroundWindow(w);
            any |= ExpectTextRightOfTheBoxes(w, c.what + std::string(" page ") +
                                                     std::to_string(page));
            if (c.command == 518 && page == 1) ShellShot(w, "add-location-options");
        }
        EXPECT_TRUE(any) << "no check box found";
        PostMessageA(w, WM_CLOSE, 0, 0);
        ASSERT_TRUE(winharness::PumpUntil([&] { return !IsWindow(w); }, LOOKS_BUDGET_MS));
    }
}

// At start the location tree shows the profile's group open with its locations, and the
// status line says which locations are still connecting (without monitoring, which would soon
// count the silent one as not answering and say so first).
TEST_F(LooksProgram, TheTreeOpensItsGroupsAndTheStatusLineSaysWhoIsConnecting) {
    SilentListener silent;
    ASSERT_GT(silent.Port(), 0);
    SetEnvironmentVariableA("JX_CONNECT_TIMEOUT_MS", "600000");
    std::string config = std::string("AP:\nver=702\nmainobjs\nobjr=1\n") + LooksLocation +
                         "QM:QMSLOW \"The silent one\" 11 710\nrq=SYSTEM.DEFAULT.MODEL.QUEUE\n"
                         "grp=\"Demo\"\nauto client\nCLN:\n 3501=\"SYSTEM.DEF.SVRCONN\"\n"
                         " 3506=\"127.0.0.1(" +
                         std::to_string(silent.Port()) + ")\"\n";
    ASSERT_NO_FATAL_FAILURE(Start(config));
    SetEnvironmentVariableA("JX_CONNECT_TIMEOUT_MS", nullptr);
    EXPECT_TRUE(tree_->Find({"Demo"}).expanded) << "the group hides its locations";
    EXPECT_FALSE(tree_->Find(Location).expanded) << "a location opens when the operator asks";
    HWND status = GetDlgItem(main_, STATUS_LINE_ID);
    std::string text;
    EXPECT_TRUE(winharness::PumpUntil(
        [&] { return (text = Text(status)) == "Connecting (1) QMSLOW"; }, LOOKS_BUDGET_MS))
        << text;
    ShellShot(main_, "main-window");
    // Refused at last, it connects no more; without monitoring the line has nothing to say.
    silent.Close();
    EXPECT_TRUE(
        winharness::PumpUntil([&] { return (text = Text(status)).empty(); }, LOOKS_BUDGET_MS))
        << text;
}

} // namespace
