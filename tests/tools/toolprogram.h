// Helpers of the tests that drive TARVO.exe's message tool windows: the program started on a
// configuration against stand-in queue managers, a tool window opened from the location view's
// menu command and found by its title, its fields set and its buttons pressed through its own
// messages, its status line read; and the stand-in's queues read and filled with the test's own
// connection.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "jxtwin.h"
#include "programtest.h"

constexpr DWORD TOOL_BUDGET_MS = 60000;
constexpr int TOOL_STATUS = 103;

// The test's own connection to a stand-in queue manager, as another program of it has one.
struct StandIn {
    JxtLibrary lib;
    JXHCONN hconn = -1;
    bool Connect(const char* qm);
    ~StandIn();
};

// One message of a queue: its descriptor and data.
struct QueuedMessage {
    JXMD md;
    std::string data;
};
// Every message of the queue in order (browsed), on the queue manager.
std::vector<QueuedMessage> BrowseQueue(const char* qm, const char* queue);
std::vector<std::string> QueueData(const char* qm, const char* queue);
// Puts messages with these data (and format) to the queue.
void PutQueue(const char* qm, const char* queue, const std::vector<std::string>& data,
              const char* format = "JXSTR   ");

// A visible top-level window of the process whose title is exactly this one, or null.
HWND FindTitled(DWORD pid, const std::string& title);
// Waits until there is one (a test failure after ms when there is none).
HWND WaitTitled(DWORD pid, const std::string& title, DWORD ms = TOOL_BUDGET_MS);

// A tool window's controls by id.
void SetField(HWND window, int id, const std::string& text);
void SetCheck(HWND window, int id, bool on);
void SelectChoice(HWND window, int id, int index);
void SelectTab(HWND window, int id, int index);
// A button pressed: its click posted to the window.
void Press(HWND window, int id);
// The same, sent: the window has acted on it when this returns.
void PressNow(HWND window, int id);
std::string FieldText(HWND window, int id);
bool FieldEnabled(HWND window, int id);
// Waits until the window's status line reads the text (true), at most ms.
bool StatusReads(HWND window, const std::string& text, DWORD ms = TOOL_BUDGET_MS);
// Waits until it begins with the text.
bool StatusBegins(HWND window, const std::string& text, DWORD ms = TOOL_BUDGET_MS);

// Whether the button shows a picture (an icon) and keeps its name as its text.
::testing::AssertionResult ShowsPicture(HWND window, int id, const std::string& name);
// Whether the field reaches along its row to the button after it (a few pixels apart).
::testing::AssertionResult ReachesItsButton(HWND window, int field, int button);
// The tools of the tooltips the window owns (the controls that tell their name when pointed at).
int OwnedTooltipTools(HWND window);


// A message box of the process with this title: its text and its answer.
std::string BoxText(HWND box);
void AnswerBox(HWND box, int answer);

// TARVO started on a configuration of the test's own against QM1 (the fixture's).
class ToolProgram : public ProgramFixture {
  protected:
    // Writes the configuration, starts the program (with more arguments) and waits until the
    // view shows the location connected.
    void StartConnected(const std::string& config, const std::string& location,
                        const std::string& more = "");
    // The location's menu command on its view item; waits for the window of that title.
    HWND OpenTool(int command, const std::string& title, const std::vector<std::string>& item = {});
    void Script(const std::vector<std::string>& lines);
    void CloseProgram();
    Program tarvo_;
    HWND main_ = nullptr;
    std::unique_ptr<RemoteTree> tree_;
    std::string location_;
};
