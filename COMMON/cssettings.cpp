// Defaults of the program-wide values.
#include "cssettings.h"

#include <cstring>

// Holds the program-wide globals at their start-up values, mostly zero, null or empty, with
// DebugMessages and DebugHttp starting at 1. CSSetConfigDir is the one function that changes any
// of them here.
char CSConfigDir[MAX_PATH] = "";
AppOptionWords AppOptions = {};
DWORD GuiThreadId = 0;
TrunoReplayRef TrunoReplayReference = {};
CSScreenMetrics ScreenMetrics = {};
CSSoundTimes SoundTimes = {};

int CSSetConfigDir(const char* dir) {
    size_t len = dir ? strlen(dir) : 0;
    bool addSlash = len == 0 || dir[len - 1] != '\\';
    // Counts the added backslash and the NUL before anything is written: 258 characters without a
    // backslash just fill the 260 bytes, 259 are refused.
    if (len + (addSlash ? 1 : 0) + 1 > sizeof(CSConfigDir)) return 1;
    if (len) memcpy(CSConfigDir, dir, len);
    if (addSlash) CSConfigDir[len++] = '\\';
    CSConfigDir[len] = '\0';
    return 0;
}

int32_t FlashPending = 0;
int32_t BlinkPhase = 0;

HWND MainWindow = nullptr;
volatile uint16_t ProgramState = 0;
char* ConfigPath = nullptr;
int32_t SwitchDebug = 0;
int32_t SwitchFastPath = 0;
int32_t SwitchReadOnly = 0;
HWND StatusLine = nullptr;
HWND ActiveWindow = nullptr;
HFONT DataFont = nullptr;
int32_t DebugTitleHold = 0;
HMENU LocationPopup = nullptr;
HWND DebugWindow = nullptr;
volatile int DebugMessages = 1;
volatile int DebugHttp = 1;
volatile uint32_t NetTraceMask = 0;
int32_t UserActionCount = 0;
