// The fixture of the tests that run location threads against the recording fake: the fake is
// bound as both libraries (through a forwarding library), a message-only window stands in for
// the main window and answers the threads' messages as the shell does, and every location's
// threads are ended before the next test.
#pragma once

#include "fakejx.h"
#include "roadfakes.h"
#include "roadstandin.h"

#include "jxthread.h"
#include "location.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// The put threads' waits for requests on a clock of the test's own. A wait of at most the
// limit takes no time while the budget lasts: it moves the clock on by its length, runs
// onTime with the new time and answers a timeout (a request already waiting is taken at once,
// as a real wait would). Any other wait is a real one. Every wait is recorded.
struct VirtualWaits {
    static void Install(DWORD limit, int budget);
    static void Remove(); // back to the real waits
    static std::vector<DWORD> Waits();
    static DWORD Now();
    static void AddBudget(int waits);
    static void OnTime(std::function<void(DWORD now)> callback);
};

// The environment of the test executables that run against the stand-in queue manager: it
// binds the stand-in's libraries as the location code does, from their own directory, before
// the first test.
class RoadStandInEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { RoadUseStandInLibraries(); }
};

class RoadTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Adds a location with a model reply queue; options are LO_ bits.
    Location* Add(const char* qmName, uint32_t options = 0);
    // Pumps the main window's messages until done() or ms have passed; done()'s last answer.
    bool Pump(const std::function<bool()>& done, DWORD ms = 30000);

  public:
    // Waits until done() without taking the main window's messages, at most ms.
    static bool WaitUntil(const std::function<bool()>& done, DWORD ms = 30000);

  protected:
    // Asks every location's threads to end and waits until they have.
    void EndAll();
    // A handle on a location thread taken while it runs (null when it has gone), and whether
    // it has ended: a thread that has set its state word to 0 still runs its last lines, and a
    // process that exits meanwhile can die under Wine after its tests passed.
    static HANDLE HoldThread(DWORD threadId);
    bool Ended(HANDLE thread, DWORD ms = 30000);
    // Connects a location's put thread and reply reader (unless single-thread) and waits.
    bool Connect(Location* location);

    // The thread messages the main window received, in order.
    std::vector<UINT> received;
    // What the main window does with UM_USERID_PROMPT (nothing by default).
    std::function<void(Location*)> onUseridPrompt;
    // Called as the main window takes each thread message, before it answers it.
    std::function<void(UINT, Location*)> onThreadMessage;

    FakeQmgr& fake = FakeQmgr::Get();

  private:
    static LRESULT CALLBACK MainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void OnThreadMessage(UINT message, Location* location);
    HWND main_ = nullptr;
    static RoadTest* current_;
};
