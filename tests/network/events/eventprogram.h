// The fixture of TARVO.exe's event monitoring tests: a demo-like QM1 whose APP.IN raises Queue
// High and Queue Low performance events, a configuration whose location reads the performance
// event queue, and the event dialogs opened from the main window and read back.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "programtest.h"

constexpr DWORD EVENT_BUDGET_MS = 60000;
constexpr int EVENT_STATUS_ID = 17;

class EventProgram : public ProgramFixture {
  protected:
    void SetUp() override;
    void Script(const std::vector<std::string>& lines);
    // The configuration: QM1 connecting at start, its performance event queue marked "auto"
    // with the given "EV:" sections (and a default).
    std::string Config(const std::string& events, const std::string& profile = "") const;
    // Starts the program on the configuration and waits until its location is connected.
    void StartConnected(Program& tarvo, HWND* main, const std::string& config);
    // Starts the program so, and opens its Event List with the location selected: the list, or
    // null when either failed.
    HWND StartWithEventList(Program& tarvo, HWND* main, const std::string& config);
    // Opens a dialog from the main window with the location selected (or none).
    HWND OpenFromMain(Program& tarvo, HWND main, int command, const std::string& kind,
                      bool withLocation = true);
    // Refreshes a list dialog and waits until its lines satisfy the condition (the lines last
    // read in *lines); false when they never did.
    bool RefreshUntil(HWND dialog, std::vector<std::string>* lines,
                      const std::function<bool(const std::vector<std::string>&)>& condition,
                      DWORD ms = EVENT_BUDGET_MS);
    std::string Status(HWND dialog);
    // Puts n messages to a queue of QM1, or gets n off it.
    void PutMessages(const std::string& queue, int n);
    void GetMessages(const std::string& queue, int n);
    long Depth(const std::string& queue);
    int Uncommitted();
    std::string QuoteForConfig(const std::string& text) const;

    std::string argWriter_; // the program the event commands start, as Windows names it
    std::unique_ptr<RemoteTree> tree_;
    // QM1's location in the main window's tree (under its group, when it has one).
    std::vector<std::string> location_ = {"Demo QM1"};
    DWORD pid_ = 0;
};

// Types a field's text as the operator does, what it held taken out first.
void TypeField(HWND fields, const std::string& label, const std::string& text);
// Presses a dialog's action (answering its confirmation with Yes) and waits until its status
// line says what is expected; the status it showed last.
std::string PressAction(DWORD pid, HWND dialog, int action, bool confirm,
                        const std::string& expected);
void ExpectAction(DWORD pid, HWND dialog, int action, bool confirm, const std::string& expected);
// Selects the one list line that holds the cells.
bool SelectLine(HWND dialog, const std::vector<std::string>& lines,
                const std::vector<std::string>& cells);

// Whether any line holds every one of the cells (in any column).
bool AnyLineHas(const std::vector<std::string>& lines, const std::vector<std::string>& cells);
std::string Joined(const std::vector<std::string>& lines);
