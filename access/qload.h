// Load/unload jobs on a location's put thread: the job's queues and files are opened around
// the copy loop of the message tools, and its outcome goes to the window that asked for it.
#pragma once

#include <windows.h>

struct TrunoParms;
struct LocationRequest;

// Runs a load/unload job with the put thread's API table and connection (already in the
// job): checks it, opens its source and target queues (object descriptor version 1, no queue
// manager name) and its files (binary), runs TrunoRun, reports the outcome to the request's
// reply window and closes what is open. An output file that exists is replaced only with
// TRUNO_OVERWRITE: the thread never asks anyone (the load/unload dialog asks the operator
// before it queues the job). Returns 0, 2098 (context with a browsed source), 2208 (a file
// that cannot be opened, or exists), the reason of a failed open, or TrunoRun's result.
int LoadQueueMessages(TrunoParms* job, LocationRequest* request);

// Sends a CSGetMem copy of the text to the window as UM_STATUS_TEXT and waits until it has
// been handled; the receiver frees the copy. Nothing is sent to a window that no longer
// exists, or without storage.
void SendWindowText(const char* text, HWND window);
