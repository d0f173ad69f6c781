// The command line: the option scanner, its two passes (switches and the configuration
// directory before any file is read; the extra location once the configuration is loaded)
// and the usage dialog.
#pragma once

#include <windows.h>
#include <cstdint>

#include "cssettings.h"
#include "location.h"

// The switches (0 by default; -d, -r and -x are cssettings.h's). Set by the GUI thread in the
// passes, read-only afterwards.
extern int32_t SwitchDebugMenus;   // -D or -d
extern int32_t SwitchMonitorMenus; // -S
extern int32_t SwitchExtensions;   // -extensions
extern int32_t SwitchTrace;        // -T
extern int32_t SwitchNoAutoStart;  // -n
extern int32_t SwitchExport;       // -X
extern char SwitchExportFile[MAX_PATH];
extern const char* SwitchScriptCommand; // -M: the argument as given, or null
extern char SwitchDialogName[100];      // -p: empty when not given

// The argument vector the passes scan (set by WinMain).
void CmdLineSetArguments(int argc, char** argv);
// The next option letter, '?' for an unknown letter or a missing argument, -1 at the end;
// *argument receives the option's argument (or null).
int GetOption(const char** argument);

// Pass 0 or 1. -f (pass 0 only) replaces configDir (of configDirSize bytes) with its value.
// Returns 1 when the whole line was valid; otherwise the usage dialog has been shown, the
// quit message is queued and the result is 0.
int ParseCommandLine(int pass, char* configDir = nullptr, size_t configDirSize = 0);
// The modal usage dialog, then the quit message.
void ShowUsage();
// The modal usage dialog alone (the default of CmdLineUsage).
void ShowUsageDialog();

// How the passes report: the usage dialog and the parameter boxes. Tests put recorders in
// their place; by default they are the real windows.
extern void (*CmdLineUsage)();
extern void (*CmdLineMessage)(const char* text);
// The location the last pass 1 added, or null.
extern Location* CmdLineLocation;

// The boxes with the program icon on button 131 (usage, about): the icon when the box opens;
// that button, OK, Cancel or the close box ends it. TRUE when the message was handled.
INT_PTR IconBoxMessage(HWND window, UINT message, WPARAM wParam);

// The configuration directory and path from the directory text (after the environment and
// -f): the directory always ends with a backslash; a last component ending in ".CFG" (any
// case) names the file itself. Returns 1 when either does not fit.
int SplitConfigPath(const char* text, char* dir, size_t dirSize, char* path, size_t pathSize);
