// The TRUNO load/unload engine as the command engine and the load/unload dialog see it: the
// parameter block of one run, its defaults and the run itself. The message and definition
// tools define everything here.
#pragma once

#include <windows.h>
#include <cstdint>
#include <cstdio>

#include "cssettings.h"
#include "jxapi.h"
#include "qload.h"

// The job block (TrunoParms) with its options, search groups and file buffers is qload.h's:
// the put thread opens the job's queues and files.

// Zero-fills the block, then sets the connection and both object handles to -1, 25 bytes per
// line, the context "set all context", a commit interval of 200 and a message buffer
// request of 1.
void TrunoInitParms(TrunoParms* parms);

// The checks of a job that need nothing opened: context passing without an input queue, display
// options without an output file, a move that would remove messages it never writes. They
// judge by the names in the block as well as by its handles and files, so a caller runs them
// before it opens anything; 0, or a reason with its text in errorText. TrunoRun runs them too.
JXLONG TrunoCheckParms(TrunoParms* parms);

// Runs the block's request from the opened source to the opened target; 0, or a reason with
// its text in errorText. The caller has set the API table and the connection, opened the
// named queues (handles in the block) and files (input for reading, output for writing, both
// binary). TrunoRun finishes the output file itself: it is flushed, checked and closed (and
// output set to null) before the last commit, so that no message leaves its queue before its
// copy is safe; after a failure that backs moved messages out, the file is cut back to what
// the last commit covered. The caller closes what is still open. The counters hold what was
// written (after a back-out, what the last commit covered).
JXLONG TrunoRun(TrunoParms* parms);

// The replay reference of a run at the messages' own pace, TrunoReplayReference, is kept
// with the program-wide values (cssettings.h).
