// The network definition file TARVO.DFN: what the program learnt about the objects of every
// location's queue manager (queues, channels, processes, namelists, topics and a few queue
// manager attributes), kept between runs so that the view and the analysis have them before
// the first refresh. GUI thread, while no location thread changes the caches.
#pragma once

#include <cstdio>

constexpr const char* NETDEF_FILE = "TARVO.DFN";
constexpr const char* NETDEF_BACKUP = "TARVO.DFB";
constexpr const char* NETDEF_TEMPORARY = "TARVO.DFN_tmp";

// Reads the configuration directory's TARVO.DFN into the locations' caches (nothing when it
// does not exist). Sections of locations that do not exist are passed over. Returns 0.
int ReadNetworkDefinitions();
// The same from an open stream (tests).
void ReadNetworkDefinitionsFrom(FILE* in);
// While "Save object definitions" is on and the program is not read-only: writes the caches
// to a temporary file, checks it, keeps the previous TARVO.DFN as TARVO.DFB and puts the new
// one in its place. A TARVO.DFN that was not read whole is replaced only when the operator
// agrees, and is then kept as read (TARVO.DFD, CfgAskToReplaceDamaged) with TARVO.DFB left as
// it was. A failure is reported on the status line and leaves TARVO.DFN as it was.
// Returns 0 (also when the operator declined), or 1 after a failure.
int WriteNetworkDefinitions();
// The layout of every location with objects (tests).
void WriteNetworkDefinitionsTo(FILE* out);
