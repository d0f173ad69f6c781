// What the tests and benchmarks that run locations against the stand-in queue manager share:
// its libraries bound from their build directory, a clock a test steps by hand, and for the
// benchmarks a message pump and a main window that answers the location threads as the shell
// does.
#pragma once

#include <windows.h>
#include <cstdint>

#include "jxapi.h"

struct Location;
class JxtWinQmgr;

// Binds the stand-in's own libraries as the location code does, from their own directory.
void RoadUseStandInLibraries();

// A clock for LocationClock that moves only when the test sets RoadTestNow, and the system's.
extern int32_t RoadTestNow;
int32_t RoadSteppedClock();
int32_t RoadSystemClock();

// Starts a test's stand-in queue manager with its default objects and points the libraries at
// its data, bound locally (no client connection); false when it did not start.
bool RoadStartStandIn(JxtWinQmgr* qm, const char* name);
// Starts a benchmark's stand-in queue manager with its default objects and points the
// libraries and their data at it; false, with a line printed, when it did not start.
bool RoadBenchStartQmgr(JxtWinQmgr* qm, const char* name);
// Dispatches the thread's messages until done(location) or ms have passed.
void RoadBenchPump(DWORD ms, const Location* location, bool (*done)(const Location*));
// Adds the location, starts its threads and pumps until both are connected (10 s at most); null,
// with a line printed, when it did not connect.
Location* RoadBenchConnect(Location* l);
// The main window procedure of the benchmarks: starts and ends the location threads.
LRESULT CALLBACK RoadBenchMainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// A plain connection to the command server through "jxm.dll", without the program's layers:
// the command queue open for output and a dynamic reply queue from the model for input.
struct RoadPlainConnection {
    JXHCONN hconn = -1;
    JXHOBJ out = -1;
    JXHOBJ in = -1;
    char replyQueue[48]; // the reply queue's name, blank-padded
};
// Connects and opens both queues; false when any step failed.
bool RoadPlainOpen(RoadPlainConnection* c, const char* qmName, const char* replyModel);
void RoadPlainClose(RoadPlainConnection* c);
// Puts a command message as a request whose replies go to the connection's reply queue.
bool RoadPlainPut(RoadPlainConnection* c, const void* message, int32_t length);
