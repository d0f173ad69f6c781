// Program-wide values that the lower layers read and the shell sets at start-up, so that
// every layer builds and is tested on its own with these defaults.
#pragma once

#include <windows.h>
#include <cstdint>

// The configuration directory, always ending in a backslash once set ("" before start-up:
// files then go to the current directory).
extern char CSConfigDir[MAX_PATH];

// Sets the configuration directory, appending a backslash when the text lacks one.
// Returns 0, or 1 when the text does not fit (the directory is left unchanged).
int CSSetConfigDir(const char* dir);

// The preference bits: the settings word, "po", "po2", "po3" and the toolbar word. The shell
// reads and writes them with the profile; until then every bit is off.
struct AppOptionWords {
    uint32_t settings;
    uint32_t po;
    uint32_t po2;
    uint32_t po3;
    uint32_t toolbar;
};
extern AppOptionWords AppOptions;

// The thread that owns every window; 0 until the shell records it.
extern DWORD GuiThreadId;

// The screen as the shell measured it (monitor count, work areas); window placement fits
// windows into these rectangles. A monitor count of 0 means not measured yet: placement then
// uses the desktop's work area.
struct CSScreenMetrics {
    int monitorCount;     // monitors in use (a debug command may force 1)
    int realMonitorCount; // monitors the system reports
    RECT primary;         // the primary (first) monitor
    RECT second;          // the second monitor, when there is one
    RECT virtualScreen;   // the whole virtual screen (the primary rectangle with one monitor)
    int layoutChanged;
    int countForced;
};
extern CSScreenMetrics ScreenMetrics;

// The limits on alert sounds, in seconds, from the sound-times preference; 0 switches a limit
// off (the default: every sound plays).
struct CSSoundTimes {
    int alarmRepeat;   // least time between two alarm sounds
    int alarmDuration; // an alarm stops sounding this long after it began
    int soundRepeat;   // least time between two other sounds
};
extern CSSoundTimes SoundTimes;

// The reference of a replay of loaded messages at their own pace: the put date (8 digits) and
// put time (8 digits) of the message that started it and the tick count when it was put. The
// load engine sets it; the put-time difference of the text utilities measures against it.
struct TrunoReplayRef {
    char putDate[8];
    char putTime[8];
    DWORD tickCount;
};
extern TrunoReplayRef TrunoReplayReference;

// The flash of object lists: a list that paints a flashing entry or value sets FlashPending and
// paints by BlinkPhase, which the main window's timer turns. GUI thread.
extern int32_t FlashPending;
extern int32_t BlinkPhase;

// ---------------------------------------------------------------------------------------------
// The program's windows and state, set by the shell; every part reads them.

// The main window (class "TARVO"), null until start-up creates it and again once it is gone.
// Written by the GUI thread only; any thread may read it to post to the main window.
extern HWND MainWindow;
// The program state word. Any thread may read it; writers change single bits atomically
// (the GUI thread, the configuration writer and the background worker).
extern volatile uint16_t ProgramState;
constexpr uint16_t PROGRAM_ENDING = 0x1;         // the program is shutting down
constexpr uint16_t PROGRAM_CONFIG_CHANGED = 0x2; // the configuration must be written
constexpr uint16_t PROGRAM_WORKER_RUNNING = 0x4; // the background worker runs
constexpr uint16_t PROGRAM_CONFIG_EXISTS = 0x8;  // the configuration file exists on disk
// The configuration file could not be read whole: it is not written over without consent.
constexpr uint16_t PROGRAM_CONFIG_DAMAGED = 0x10;
// The full name of TARVO.CFG (CONFIG_PATH_SIZE characters), null until start-up sets it. GUI
// thread.
extern char* ConfigPath;
constexpr int CONFIG_PATH_SIZE = 256;

// Switches of the command line (0 by default), set by the GUI thread while the command line
// is read and only read afterwards: -d (debug mode), -x with 'f' (fast-path binding, bit 0x1)
// and -r (the configuration is never written).
extern int32_t SwitchDebug;
extern int32_t SwitchFastPath;
extern int32_t SwitchReadOnly;

// The main window's status line (its EDIT child, id 11) and the program window activated
// last, or null. GUI thread.
extern HWND StatusLine;
extern HWND ActiveWindow;
// The data panes' font, made from the profile's data font. GUI thread.
extern HFONT DataFont;
// Seconds the -d title keeps a text a window put there before the timer writes it again.
// GUI thread.
extern int32_t DebugTitleHold;
// The first popup of "MAINMENU", the location's context menu. GUI thread.
extern HMENU LocationPopup;

// The debug window (null while closed; GUI thread) and its switches, which the debug window
// turns and any thread reads: command messages, web requests, and the network trace bits.
extern HWND DebugWindow;
extern volatile int DebugMessages;
extern volatile int DebugHttp;
extern volatile uint32_t NetTraceMask;

// Raised once per operator action that sends a command. GUI thread.
extern int32_t UserActionCount;
