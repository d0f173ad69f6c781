// Helpers of the tests that run TARVO.exe itself: the started process, its windows found by
// class or title, texts read across the process boundary, and the view's tree read back
// through its own messages with a buffer in the program's address space.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "jxtwin.h"
#include "ownrequest.h"
#include "shelltest.h"
#include "winharness.h"

constexpr DWORD START_BUDGET_MS = 60000; // Wine's first start of a program is slow
constexpr DWORD CONNECT_BUDGET_MS = 30000;

struct Program {
    PROCESS_INFORMATION pi{};
    bool Start(const std::string& arguments);
    bool Ended(DWORD ms) { return WaitForSingleObject(pi.hProcess, ms) == WAIT_OBJECT_0; }
    DWORD ExitCode();
    ~Program();
};

// The visible top-level window of the process with that class and title (null: any), or null.
HWND FindProcessWindow(DWORD pid, const char* className, const char* title);
// A control of another process's window by its id, searched among every descendant.
HWND FindControl(HWND window, int id);
// A pixel of another process's window (client coordinates) as the display shows it.
COLORREF PixelOf(HWND window, int x, int y);
// The rows of a window whose pixel one column into its client area shows the colour.
std::vector<int> RowsOfColour(HWND window, COLORREF colour);
// A window's text, read with WM_GETTEXT.
std::string Text(HWND window);
// The program's visible object dialog of a kind: its title reads "QM/kind", then the end, a
// blank or an instance number; null when there is none.
HWND FindDialog(DWORD pid, const std::string& kind);
// Whether a window is such a dialog of that program and kind.
bool IsProgramDialog(HWND window, DWORD pid, const std::string& kind);
// Every such dialog.
std::vector<HWND> ProgramDialogs(DWORD pid, const std::string& kind);
// The descriptor of one of the system's own requests, answered to that queue and queue manager.
JXMD RequestDescriptor(const char* replyQueue, const char* replyQm);
// A queue of the stand-in opened by the test's own connection with the library; -1 when it
// could not be.
JXHOBJ OpenStandInQueue(const JxtLibrary& lib, JXHCONN hconn, const char* name, JXLONG options);
// One item of a menu as the program reads it back (the main window's menu bar, a dialog's
// menu or popup all answer the same line).
struct MenuItem {
    int depth = 0;
    int id = 0;     // -1 for a popup
    int bitmap = 0; // the resource id of its bitmap, 0 without
    int items = -1; // of its popup; -1 without one
    std::string marks, text;
    bool Is(char mark) const { return marks.find(mark) != std::string::npos; }
};
// The item of a line "depth<TAB>id<TAB>marks<TAB>bitmap<TAB>items<TAB>text"; false when the
// line is not one.
bool ParseMenuLine(const std::string& line, MenuItem* item);
// The program's top-level windows, class, title and whether visible a line (for the failure
// messages).
std::string ProcessWindows(DWORD pid);
// The cells of a list line as RemoteLines gives it (separated by tabs).
std::vector<std::string> Cells(const std::string& line);
// The lines of a dialog's list (or of its fields or data pane) as the program paints them,
// through its own message with a buffer in the program's memory.
class RemoteLines {
  public:
    static constexpr UINT GET_LINE = 11361; // wParam the line, -1 the titles
    static constexpr size_t LINE_ROOM = 1024;
    // message: the window's message that reads a line (a dialog list's by default).
    RemoteLines(DWORD pid, HWND dialog, UINT message = GET_LINE)
        : dialog_(dialog), message_(message) {
        process_ =
            OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
        if (process_)
            remote_ = VirtualAllocEx(process_, nullptr, LINE_ROOM, MEM_COMMIT, PAGE_READWRITE);
    }
    ~RemoteLines() {
        if (remote_) VirtualFreeEx(process_, remote_, 0, MEM_RELEASE);
        if (process_) CloseHandle(process_);
    }
    bool Line(int index, std::string* out) {
        DWORD_PTR n = 0;
        if (!remote_ ||
            !SendMessageTimeoutA(dialog_, message_, static_cast<WPARAM>(index),
                                 reinterpret_cast<LPARAM>(remote_), SMTO_ABORTIFHUNG, 5000, &n) ||
            static_cast<LONG_PTR>(n) < 0)
            return false;
        char buffer[LINE_ROOM] = {};
        SIZE_T done = 0;
        if (!ReadProcessMemory(process_, remote_, buffer, LINE_ROOM - 1, &done)) return false;
        *out = buffer;
        return true;
    }
    // The lines as one state of the window showed them. Each line is a message of its own, so
    // a refill the window takes between two of them would give the first lines of the old list
    // and the rest of the new one: the lines are read again until two reads in a row agree
    // (a window that keeps changing gives its last read after a few).
    std::vector<std::string> Lines() {
        std::vector<std::string> last = ReadLines();
        for (int reads = 1; reads < 8; ++reads) {
            std::vector<std::string> again = ReadLines();
            if (again == last) break;
            last = std::move(again);
        }
        return last;
    }

  private:
    std::vector<std::string> ReadLines() {
        std::vector<std::string> lines;
        std::string line;
        for (int i = 0; Line(i, &line); ++i)
            lines.push_back(line);
        return lines;
    }
    HWND dialog_;
    UINT message_;
    HANDLE process_ = nullptr;
    void* remote_ = nullptr;
};

// Refreshes a list dialog of the program (its default action) until its lines satisfy the
// condition, the lines last read in *lines; false when they never did within ms.
bool RefreshListUntil(DWORD pid, HWND dialog, std::vector<std::string>* lines,
                      const std::function<bool(const std::vector<std::string>&)>& condition,
                      DWORD ms);

// A dialog's fields pane, read through its own message and typed into as the operator does.
constexpr UINT GET_FIELD_LINE = 11362; // a line: label, value and marks; -1 the geometry
// One line of a dialog's fields pane as it paints it: the label (empty on the further lines of
// a list field), the value, and its marks ('A' active, 'D' differs from the default object,
// 'R' read-only, 'E' the last typed value was refused).
struct FieldLine {
    std::string label, value, marks;
};
std::vector<FieldLine> Fields(HWND fields);
std::string FieldValue(HWND fields, const std::string& label);
// The pane's line count, first visible line, active line and row height; the room its labels
// are drawn in and the width the longest label of its lines needs.
struct FieldsGeometry {
    int lines = 0, first = 0, active = -1, row = 0;
    int labelColumn = 0, widestLabel = 0;
};
FieldsGeometry Geometry(HWND fields);
// The line of the field with that label, or -1.
int FieldLineOf(HWND fields, const std::string& label);
// Clicks the field's line (scrolled into view first) and waits up to ms for it to be active;
// a test failure when it does not become so.
void ActivateField(HWND fields, const std::string& label, DWORD ms);
// The shared editor over the active line, or null.
HWND FieldEditor(HWND fields);
// Types the text into the active line's editor.
void TypeIntoField(HWND fields, const std::string& text);

// The keyboard as the operator uses it (SendInput): the keys reach the window that has the
// focus, through the program's own message loop.
// Brings the window's top-level window to the front and waits up to ms until the program's
// keyboard focus is on the window (or a child of it); false when it never was.
bool FocusForKeys(HWND window, DWORD ms);
// The window that has the keyboard focus in the thread of that window, or null.
HWND ProgramFocus(HWND window);
// Presses one key with the modifiers held (VK_CONTROL, VK_SHIFT, VK_MENU), then lets all go.
void PressKey(WORD key, std::initializer_list<WORD> modifiers = {});
// Types the text key by key, with Shift where a character needs it.
void TypeKeys(const std::string& text);
// The mouse as the operator moves it: to a point of the screen, then each of the button events
// (MOUSEEVENTF_LEFTDOWN, ...) there, in one input.
void MouseAt(POINT screen, std::initializer_list<DWORD> buttons = {});

// This test plays another copy of the program: it puts the system's own requests to a queue the
// copy under test reads (its reply queue) and reads the replies from a queue of its own.
class OwnRequester {
  public:
    // Connects to the queue manager and opens the two queues; false when it could not.
    bool Open(const char* qm, const char* requestQueue, const char* answerQueue);
    ~OwnRequester();
    // The user id the requests carry (given with the identity context); empty: the user the
    // connection is made as.
    void SetUser(const std::string& user) { user_ = user; }
    // Puts the request and returns its replies up to the last (OwnReplyText each, joined by
    // " / "), or what came and "<no reply RC>" when none came within waitMs.
    std::string Ask(int32_t command, const std::vector<RequestParm>& parms,
                    DWORD waitMs = 30000);

  private:
    JxtLibrary lib_;
    JXHCONN hconn_ = -1;
    JXHOBJ out_ = -1, in_ = -1;
    std::string qm_, answerQueue_, user_;
};

// The label of a template's field of a parameter, from the program's own tables.
std::string FieldLabel(const char* templateTitle, int32_t parameter);
// An EnumChildWindows callback that finds a list dialog's filter field (22) and filter button
// (23) among its descendants: lParam an array of two HWNDs, the field and the button.
BOOL CALLBACK FindFilterControls(HWND w, LPARAM found);
// Puts the text into a filter field and presses the filter button beside it.
void ApplyFilter(HWND field, HWND button, const std::string& text);

// The names of the objects of a kind the stand-in holds, from its script DISPLAY of the kind
// ("QUEUE", "NAMELIST").
std::set<std::string> HeldObjects(JxtWinQmgr& qm, const std::string& kind);
// The connections the program holds on the stand-in.
int TarvoConnections(JxtWinQmgr& qm);
// The stand-in's own tool run on the queue manager's directory to its end: done when the call
// returns, or the reason it failed.
::testing::AssertionResult RunQmCtl(JxtWinQmgr& qm, const std::string& arguments);
// A message put on QM1's queue with the stand-in's own tool (messages put one after another
// stand on the queue in turn).
void PutMessage(JxtWinQmgr& qm, const std::string& queue, const std::string& text);

// One item of the view's tree as the program holds it.
struct RemoteItem {
    std::string text;
    int image = -1;
    bool expanded = false; // its children are shown
    std::vector<RemoteItem> children;
    // The child with that text, or null.
    const RemoteItem* Child(const std::string& text) const;
    std::vector<std::string> ChildTexts() const;
};

// Reads the tree view of another process: every item with TVM_GETNEXTITEM and TVM_GETITEMA,
// the item record and its text in memory given to the program with VirtualAllocEx.
class RemoteTree {
  public:
    RemoteTree(DWORD pid, HWND tree);
    ~RemoteTree();
    bool Ok() const { return remote_ != nullptr; }
    std::vector<RemoteItem> Read();
    // The item at a path of texts from the root, or an empty item with image -1.
    RemoteItem Find(const std::vector<std::string>& path);
    // Selects the item at the path; false when there is none.
    bool Select(const std::vector<std::string>& path);
    // The text of the selected item, or "".
    std::string SelectedText();
    // Points of an item's parts in the tree's client area, found with the tree's own hit test
    // along the middle of the item's row: its expand button, its label, and a point right of
    // the label. False when the item is not shown, or has no button.
    struct Parts {
        POINT button, label, right;
    };
    bool ItemParts(const std::vector<std::string>& path, Parts* out);

  private:
    // The tree's hit test at a client point: its TVHT_ flags, and the item hit in *item.
    UINT HitTest(POINT at, void** item);
    void* Handle(const std::vector<std::string>& path);
    bool Item(void* handle, RemoteItem* out);
    void Walk(void* first, std::vector<RemoteItem>* out, int depth);
    HANDLE process_ = nullptr;
    HWND tree_;
    void* remote_ = nullptr;
};

// A listener that accepts connections and never answers: a client location connecting to it
// stays connecting, as one whose queue manager's host takes the connection and says nothing.
class SilentListener {
  public:
    SilentListener();
    ~SilentListener();
    int Port() const { return port_; }
    void Close();

  private:
    uintptr_t listener_;
    int port_ = 0;
};

// A stand-in queue manager QM1 and a scratch configuration directory for TARVO.
class ProgramFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(qm_.Start(qmName_, "", platform_)) << qm_.Error();
        dir_ = ShellTempDir("program");
        SetEnvironmentVariableA("JX_DATA_DIR", qm_.WinDir().c_str());
        std::string dlls = JxtWinPath(JXT_DLL_DIR);
        SetEnvironmentVariableA("JXM_DLL_PATH", dlls.c_str());
        SetEnvironmentVariableA("JXIC_DLL_PATH", dlls.c_str());
        SetEnvironmentVariableA("TARVOCFG", nullptr);
        for (const char* f : {"TARVO.CFG", "TARVO.BAK", "TARVO.CFN", "TARVO.AUT"})
            DeleteFileA((dir_ + f).c_str());
    }
    void TearDown() override { qm_.Stop(); }
    // Starts TARVO with the arguments and waits for its main window.
    static void StartWith(Program& tarvo, HWND* main, const std::string& arguments) {
        ASSERT_TRUE(tarvo.Start(arguments));
        ASSERT_TRUE(winharness::PumpUntil(
            [&] {
                return (*main = FindProcessWindow(tarvo.pi.dwProcessId, "TARVO", nullptr)) !=
                       nullptr;
            },
            START_BUDGET_MS));
    }
    // The argument that names a directory (given with its trailing separator) as TARVO's own.
    static std::string DirArgument(const std::string& dir) {
        return "-f \"" + dir.substr(0, dir.size() - 1) + "\"";
    }
    // Starts TARVO on the test's directory and waits for its main window.
    void StartOnDir(Program& tarvo, HWND* main, const std::string& more = "") {
        StartWith(tarvo, main, DirArgument(dir_) + more);
    }
    // The directory of a second copy of TARVO beside the test's; neither holds a configuration
    // or a trace yet.
    std::string SecondCopyDir() {
        std::string dir = ShellTempDir("program-b");
        for (const char* f : {"TARVO.CFG", "TARVO.BAK", "TARVO.CFN", "rt58.trc"}) {
            DeleteFileA((dir_ + f).c_str());
            DeleteFileA((dir + f).c_str());
        }
        return dir;
    }
    JxtWinQmgr qm_;
    std::string dir_;
    // The stand-in queue manager a test starts: set before SetUp runs.
    const char* qmName_ = "QM1";
    int platform_ = 11;
};
