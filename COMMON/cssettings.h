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
