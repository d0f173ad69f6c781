// What the location records call of the parts around them: the location threads, command
// templates, pending requests, information refresh and monitor messages of the command engine,
// the object caches, and the shell's main window, view and profile. Declared here until those parts
// publish their own headers; each is defined by the part that owns it.
#pragma once

#include <windows.h>
#include <cstdint>

#include "accesshooks.h"
#include "csmessages.h"
#include "cssettings.h"
#include "location.h"
#include "csprofile.h"
#include "jxthread.h"
#include "pcfcmd.h"
#include "pcfreply.h"
#include "locinfo.h"
#include "netcache.h"

struct DialogWords;
struct CSTreeNode;

// The shell's main window, the program state (cssettings.h) and the window messages the
// location code sends (csmessages.h).

// The profile values the location code reads (objo, objr, objrty, autod, chsrate, chstype,
// defaultAuthority) and the preference bits it tests (PO_ALTER_MAIN_ICON).
// Settings-word bit of the preference "monitor".
constexpr uint32_t SETTINGS_MONITOR = 0x1;

// The location view is reached through AccessShell (accesshooks.h); ViewOptions (bit 0x1:
// the tree view, else the list box) is kept with the profile.

// The location threads, command templates and pending requests (their own headers), the
// information refresh and monitor messages.
// The information refresh (RefreshLocationInfo) and the object caches (Net*Delete) have
// their own headers, locinfo.h and netcache.h.
// Queues the location's monitor message; clears LS_CHECK_NOW and sets lastSend.
int SendLoopMessage(Location* location);
