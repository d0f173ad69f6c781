// What an object dialog's filter does outside its list entry, on Windows: the dialog's status
// line, the alarm and its count, beeps and alert sounds, programs started, the "Operation
// Error" box, the event console, and in selection mode the dialog's sides and record.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dlgtitle.h"
#include "filtlang.h"

struct DialogWords;
struct Location;

// The effects the sink has on the system, one operation each, so that tests can put recorders
// in their place. Set once at start (tests change it before any filter runs); read by the GUI
// thread, and for the console by the event readers too.
struct FilterSinkOps {
    void (*beep)();                       // MessageBeep(MB_ICONEXCLAMATION)
    void (*playSound)(const char* sound); // the alert sound, within its minimum interval
    // Starts a program from its command line, no command interpreter between; 0 when it
    // started, else the system's error code with its reason.
    DWORD (*startProgram)(const char* commandLine, std::string* reason);
    void (*errorBox)(const char* text); // the "Operation Error" box with the warning icon
    void (*status)(DialogWords* dialog, const char* text, Location* location, uint32_t level);
    int (*console)(const std::string& objectName, int mode, Location* group, int32_t type,
                   int32_t priority);
};
extern FilterSinkOps FilterSystemOps;

constexpr uint32_t FILTER_STATUS_LEVEL = 129; // the level of a filter's status text
constexpr uint32_t DIALOG_SIDE_SELECTED = 0x1;

// The command line of an argument vector as the C runtime splits it again: an argument with a
// blank, a tab or a double quote (or an empty one) is quoted, a quote inside it and the
// backslashes before a quote or the closing quote are escaped.
std::string FilterCommandLine(const std::vector<std::string>& argv);

// The sink of one object dialog's filter. Without a dialog (an event filter, on a reader
// thread) only the console is reached: the status line, the alarm, sounds, programs and boxes
// belong to the GUI thread's dialogs.
class FilterDialogSink : public FilterSink {
  public:
    explicit FilterDialogSink(DialogWords* dialog, Location* location = nullptr)
        : dialog_(dialog), location_(location) {}
    void Alarm() override;
    void Beep() override;
    void Sound(const std::string& sound) override;
    int RunProgram(const std::vector<std::string>& argv) override;
    void OperationError(const std::string& text) override;
    void Status(const std::string& text, int severity) override;
    void ConsoleAdd(const std::string& objectName, int mode, int32_t priority, int32_t type,
                    const std::string* typeText) override;
    void SelectSides(const std::vector<std::string>* patterns, bool byLocation) override;
    void PresetField(int32_t paramId, const std::string& text) override;

    // A list scan: errors that would show a box wait until it ends, so that no modal loop
    // runs while the list is being rebuilt; each text is shown once.
    void BeginScan() { scanning_ = true; }
    void EndScan();
    // Sides whose selection changed (qm, qmloc) since the count was last taken.
    int TakeSideChanges() {
        int n = sideChanges_;
        sideChanges_ = 0;
        return n;
    }

  private:
    void ShowError(const std::string& text);
    DialogWords* dialog_;
    Location* location_;
    bool scanning_ = false;
    bool showing_ = false; // an error box is up: more errors wait behind it
    int sideChanges_ = 0;
    std::string lastReason_; // why the last program did not start
    std::vector<std::string> pendingErrors_;
};
