// Recording stand-ins for what the road of a request calls around it: the object dialogs'
// services, the script conversion, the broker, the request processor (reduced to its routing),
// the shell's operational errors and debug window. Calls go to the location fakes' log.
#pragma once

#include "locfakes.h"
#include "pcfcmd.h"
#include "dlgrecord.h"
#include "pcftables.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

struct RoadFakeSwitches {
    int buildResult = 0;         // PCFBuildCommand fails (with "build failed") when not 0
    int commandsPerAction = 1;   // commands PCFBuildCommand builds for one action
    int addToListAreaResult = 0; // PCFAddToListArea's answer
    std::string selectedQueue;   // the queue of a list's one selected line; none when empty
    int dialogReplyResult = 0;   // PCFDialogReply's answer
    int confirmAnswer = 1;       // ConfirmAction's answer
    int scriptBuildResult = 0;   // PCFBuildScriptCommand's answer
    int fieldDataResult = 0;     // FieldHWNDData's answer
    int32_t refusedCommand = 0;  // a command PCFActionAllowed refuses (0: none)
    int32_t clock = 0;           // PCFTickClock's answer (0: the real time)
    // TrunoCheckParms's answer: its result and error text.
    int trunoCheckResult = 0;
    std::string trunoCheckText;
    // TrunoRun's answer: its result, error text and counters.
    int trunoResult = 0;
    std::string trunoText;
    int trunoMessages = 0;
    long long trunoBytes = 0;
    // ParseScriptReply: the test's conversion of a piece (the default marks the state done
    // and converts nothing).
    std::function<int(ScriptReplyState*, char**, int32_t*, int*)> parseScript;
    // Parameters PCFBuildCommand adds to the command of a code: their bytes and their count.
    std::map<int32_t, std::pair<std::string, int32_t>> parameters;
    // The texts of the compare fields 10119 and 10120.
    std::string compareA, compareB;
};
extern RoadFakeSwitches RoadFakes;

// Every operational error posted, as "text" (routing in FakeCalls).
extern std::vector<std::string> OperationalErrors;

void RoadFakeReset();
// Puts the fakes into the tables through which the road reaches its neighbours (done once as
// the test program starts; a test that changes a member puts it back).
void RoadFakesInstall();

// The same for the dialog tables' fakes (roadtablefakes.cpp, which a test linking the real
// tables leaves out).
void RoadTableFakesInstall();

// The background worker's queue as the fakes keep it: a request for no location is put here
// once a test has made the queue (CSSemQueueInit); without it the request is refused.
extern SemQueue RoadAnalyserQueue;

// The text of a file once one is there (the stand-in "strjxcsv" moves its file into place
// whole), waiting for a change in its directory at most ms; "" when none came.
std::string RoadWaitForFile(const std::string& path, DWORD ms = 30000);
// Starts the stand-in "strjxcsv" at program with one argument and waits for the file it
// writes. Started after a command that must not have run, it shows whether that one ran:
// the file then holds the marker alone.
std::string RoadMarkerRun(const std::string& program, const std::string& log,
                          const char* marker = "MARKER");

// A reply as a command server builds it: a response header with the command, control and
// reason, then the given bytes.
std::string RoadReply(int32_t command, int32_t control, int32_t reason = 0,
                      const std::string& parameters = "", int32_t count = 0);
// An integer or a string parameter of a reply.
std::string RoadIntParm(int32_t id, int32_t value);
std::string RoadStringParm(int32_t id, const std::string& value);

// Templates of the tests: the queue manager inquiry (command 2, action 1, a detail template)
// and the queue list (command 13, action 1, a list template; action 520 deletes with command
// 9 and asks for confirmation; action 730 is a message tool).
extern DialogAction TestQmgrActions[];
extern DialogTemplate TestQmgrTemplate;
extern DialogAction TestQueueActions[];
extern DialogTemplate TestQueueTemplate;

// What a request's callback received, one entry per call (calls come from reader threads).
struct CallbackRecord {
    uint32_t request; // the request's number
    int32_t command;
    std::string reply;
    int error;
    std::string text;
    int done; // the request's done flag at the call
};
std::vector<CallbackRecord> Callbacks();
void ClearCallbacks();
void RecordingCallback(PendingRequest* request, int32_t command, const void* reply, int32_t length,
                       int error, const char* text);
// The requests waiting for replies (read under lock 5).
int PendingCount();
// A message-only window of its own class with the procedure (the class registered the first
// time; a later registration fails harmlessly); null when it cannot be made.
HWND RoadMessageWindow(const char* className, WNDPROC proc);
