// What the network window reaches of the shell above it: the location view's rules for a
// queue manager's command level and the view's pictures of objects, the preferences window,
// a dialog opened filled from a cell, and the web listener's automatic start (the listener
// sits above the network area). The location menu, actions and pictures go through the
// dialogs' table (dlghooks.h). A table of functions with harmless defaults (an empty text,
// the first picture, nothing opened or started), so that the network area links and is tested
// on its own.
// Owner: the GUI thread. The shell fills the table (ShellInstallHooks) before the first window
// or thread exists; afterwards every thread only reads it. Tests set members in SetUp and put
// the defaults back (NetShellHooksDefaults()) in TearDown.
#pragma once

#include <windows.h>
#include <cstddef>
#include <cstdint>

struct DialogFieldValue;
struct DialogWords;
struct Location;

struct NetShellHooks {
    // The command level as text: " - JX7.0.1" (dash form) or "(JX7.0.1)". size includes the
    // terminator.
    void (*formatCmdLevel)(const Location* location, char* buffer, size_t size, int dashForm);
    // The view's pictures of a queue, a channel and a namelist, and a location's icon class
    // (0 not connected, 1 connected, 2 in error).
    int (*queueIconIndex)(int32_t queueType, uint16_t flags, int32_t depthLevel);
    int (*channelIconIndex)(int32_t channelType, int32_t status);
    int (*namelistIconIndex)(int32_t nameCount);
    uint16_t (*locationIconClass)(const Location* location, uint32_t settings);
    // Opens the preferences window or focuses the open one.
    HWND (*showPreferences)();
    // Opens a dialog of a command for a location with fields filled as if typed, and
    // refreshes it; null when it is refused or does not open.
    DialogWords* (*openFilledDialog)(Location* location, int32_t command,
                                     const DialogFieldValue* fields, int count);
    // Starts the web listener (the background worker's automatic start: no preferences window).
    void (*startHttpListener)(HWND preferences);
};
extern NetShellHooks NetShell;
NetShellHooks NetShellHooksDefaults();
