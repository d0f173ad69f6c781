// Helpers for window tests: a visible host window to put controls in, message pumping, and
// message sequences recorded as they arrive and compared with expected tables.
#pragma once

#include <windows.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace winharness {

// Processes every message waiting for this thread's windows.
void PumpMessages();
// Pumps messages for about ms milliseconds, or until done() answers true. The default bound
// only ends a wait for something that never comes: on a loaded machine (one Wine server for
// every test running) a posted message or another thread's step can take seconds.
bool PumpUntil(const std::function<bool()>& done, DWORD ms = 30000);
// A message-only window of a class of its own (registered on the first call) with that
// procedure, standing in for a window of the program such as its main window.
HWND MessageWindow(const char* className, WNDPROC proc);
// A top-level window (not shown unless the style says so) of a class of its own with that
// procedure, at the screen's origin with that size.
HWND ClassWindow(const char* className, WNDPROC proc, DWORD style, int cx, int cy,
                 const char* title = "");

// ---------------------------------------------------------------------------------------
// Message sequences

// One message as a window received it. The tag tells the recording windows apart (the host
// records with tag 0, a spy with the tag it was given).
struct Message {
    int tag;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// What to compare of an expected row; a row without WParam or LParam matches any value.
enum ExpectFlags : unsigned {
    WParam = 0x1,   // wParam must be equal
    LParam = 0x2,   // lParam must be equal
    Optional = 0x4, // may be missing
    AnyTag = 0x8,   // from any recording window
};

// A row of an expected sequence; a table ends with a row whose message is 0.
struct Expect {
    UINT message;
    unsigned flags;
    WPARAM wParam;
    LPARAM lParam;
    int tag;
};

// The messages recorded, in arrival order. Messages that only say where the pointer is or
// that arrive at any time (hit tests, cursor shapes, timers, icons, idle notes, paints) are not
// recorded unless the log is told to keep them.
class MessageLog {
  public:
    void add(int tag, UINT message, WPARAM wParam, LPARAM lParam);
    void clear() { messages_.clear(); }
    const std::vector<Message>& messages() const { return messages_; }
    // Records every message from now on, the noisy ones included.
    void keepAll(bool all) { all_ = all; }
    // Records only messages the test accepts (null: the default filter).
    std::function<bool(UINT)> accept;
    // The recorded messages with this code.
    std::vector<Message> only(UINT message) const;
    size_t count(UINT message) const { return only(message).size(); }

  private:
    std::vector<Message> messages_;
    bool all_ = false;
};

// Whether the log holds the expected rows in this order and nothing else (Optional rows may be
// missing); the failure message shows both sequences.
testing::AssertionResult SameSequence(const MessageLog& log, const Expect* expected);
// The same over a part of the log: only messages whose codes appear in the table.
testing::AssertionResult SameSequenceOf(const MessageLog& log, const Expect* expected);
// A message code's name for failure texts ("WM_COMMAND", or the number).
std::string MessageName(UINT message);

// Records what one window receives into a log, by subclassing it until the spy goes.
class MessageSpy {
  public:
    MessageSpy(HWND window, MessageLog& log, int tag);
    ~MessageSpy();
    MessageSpy(const MessageSpy&) = delete;
    MessageSpy& operator=(const MessageSpy&) = delete;

  private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    HWND window_;
    MessageLog& log_;
    int tag_;
    WNDPROC previous_;
};

// ---------------------------------------------------------------------------------------
// The host window

// A top-level window that hosts the controls under test. It records every message it
// receives in its log (tag 0), and the notifications (WM_COMMAND and WM_NOTIFY) its children
// send in a list of their own.
class HostWindow {
  public:
    HostWindow(int width = 640, int height = 480);
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    HWND hwnd() const { return hwnd_; }

    struct Notification {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        UINT code; // WM_NOTIFY code, or HIWORD(wParam) for WM_COMMAND
    };
    const std::vector<Notification>& notifications() const { return notifications_; }
    void clearNotifications() { notifications_.clear(); }

    MessageLog& log() { return log_; }

    // Messages the host does not handle itself go to this hook first when set.
    std::function<bool(UINT, WPARAM, LPARAM, LRESULT*)> hook;

  private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    HWND hwnd_ = nullptr;
    std::vector<Notification> notifications_;
    MessageLog log_;
};

} // namespace winharness
