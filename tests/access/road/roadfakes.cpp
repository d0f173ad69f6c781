// Recording stand-ins for the neighbours of the road of a request.
#include "roadfakes.h"

#include "cs.h"
#include "broker.h"
#include "ownreq.h"
#include "ownids.h"
#include "pcfmsg.h"
#include "pcfreply.h"
#include "qload.h"
#include "accesshooks.h"

#include <cstring>
#include <mutex>

// Replaces the program's neighbours with functions that note their call through FakeRecord and
// answer from the switches in this object, which a test sets beforehand. Most are reached through
// hook tables that RoadFakesInstall fills during static initialization, while others are linked in
// under the names the program calls. Beside them stand helpers that build reply messages, collect
// callbacks and wait for a file written by a child process. Callbacks and error texts have a mutex
// each, as they may arrive on other threads. RoadFakeReset returns the switches and both lists to
// their starting state between tests.
RoadFakeSwitches RoadFakes;

// Both action tables close with a row of zeros and null pointers, so new actions go in front of
// it.
DialogAction TestQmgrActions[] = {
    {{0, 0},
     {0, 0},
     2,
     1,
     "DISPLAY",
     "&Refresh",
     0x10000,
     0,
     nullptr,
     nullptr,
     "Queue manager %s refreshed"},
    {{0, 0}, {0, 0}, 0, 0, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr},
};
DialogTemplate TestQmgrTemplate = {
    {0, 0}, {0, 0}, "Queue Manager", TestQmgrActions, nullptr, 0, 0, nullptr, nullptr, 0, 512,
    0x81,   0,      "QMGR",          "qmgr"};
ListLayout TestQueueLayout = {0, 0, nullptr, nullptr};
DialogAction TestQueueActions[] = {
    {{0, 0}, {0, 0}, 13, 1, "DISPLAY", "&Refresh", 0x20010000, 0, nullptr, nullptr, "%s listed"},
    {{0, 0}, {0, 0}, 9, 520, "DELETE", "&Delete", 0x40, 0, nullptr, "delete", "Queue %s deleted"},
    {{0, 0}, {0, 0}, 0, 730, nullptr, "&Put", 0x8000000, 0, nullptr, nullptr, nullptr},
    {{0, 0}, {0, 0}, 0, 0, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr},
};
DialogTemplate TestQueueTemplate = {
    {0, 0},  {0, 0}, "Queue List", TestQueueActions, nullptr, 1002,    588,     &TestQueueLayout,
    nullptr, 0,      512,          0x8080,           0,       "QUEUE", "queues"};

namespace {
// Guards CallbackLog, which is reached only through the three functions below.
std::mutex CallbackMutex;
std::vector<CallbackRecord> CallbackLog;
} // namespace

// The copy is made before the lock is released, so a test can walk it while further callbacks are
// being added.
std::vector<CallbackRecord> Callbacks() {
    std::lock_guard<std::mutex> hold(CallbackMutex);
    return CallbackLog;
}

void ClearCallbacks() {
    std::lock_guard<std::mutex> hold(CallbackMutex);
    CallbackLog.clear();
}

// Copies the reply and the text, so that a record stays valid after the caller's buffers are gone.
// The reply is kept by length and may contain zero bytes; without a reply the length is ignored,
// otherwise it must not be negative. The done value is the one at the moment of the call, not the
// final one.
void RecordingCallback(PendingRequest* request, int32_t command, const void* reply, int32_t length,
                       int error, const char* text) {
    std::lock_guard<std::mutex> hold(CallbackMutex);
    CallbackLog.push_back(
        {request->number, command,
         reply ? std::string(static_cast<const char*>(reply), static_cast<size_t>(length))
               : std::string(),
         error, text ? text : "", request->done});
}
int PendingCount() {
    // The count is taken into a local under the lock that guards the pending requests, so the lock
    // is free again before the caller sees the number.
    CSLock(CS_LOCK_REPLIES);
    int n = PendingRequests.count;
    CSUnlock(CS_LOCK_REPLIES);
    return n;
}

// Makes a message-only window, which is never shown and gets no broadcasts. Its messages are
// handled on the thread that creates it, so that thread has to run the message loop. Registering a
// class name a second time fails and leaves the first procedure in force, so a different procedure
// needs a class name of its own.
HWND RoadMessageWindow(const char* className, WNDPROC proc) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = className;
    RegisterClassA(&wc);
    return CreateWindowA(className, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                         GetModuleHandleA(nullptr), nullptr);
}

// The non-empty texts given to PostOperationalError, in order. They are added under ErrorMutex,
// which is private to this file, so a test should read the list once no thread can still be
// posting.
std::vector<std::string> OperationalErrors;

namespace {

std::mutex ErrorMutex;

void Record(const char* name, const Location* location, const std::string& detail = "") {
    FakeRecord(name, location, detail);
}

// Takes exactly n bytes, zeros included, which lets binary structures be joined as strings.
std::string Bytes(const void* p, size_t n) {
    return std::string(static_cast<const char*>(p), n);
}

} // namespace

// ClearCallbacks has released its own mutex before ErrorMutex is taken, so the two are never held
// together. The calls noted by FakeRecord and the contents of RoadAnalyserQueue are not touched
// here.
void RoadFakeReset() {
    RoadFakes = RoadFakeSwitches();
    ClearCallbacks();
    std::lock_guard<std::mutex> hold(ErrorMutex);
    OperationalErrors.clear();
}

std::string RoadReply(int32_t command, int32_t control, int32_t reason,
                      const std::string& parameters, int32_t count) {
    PCFHeader h = MakeCommandHeader(JXCFT_RESPONSE, command, control, reason);
    // The count comes from the caller and is not checked against the parameters. A reply made of
    // one RoadIntParm and one RoadStringParm, for example, needs a count of 2.
    h.ParameterCount = count;
    return Bytes(&h, sizeof(h)) + parameters;
}

std::string RoadIntParm(int32_t id, int32_t value) {
    // 16 is the length of the whole structure: four 32-bit fields, namely type, length, id and
    // value.
    JXCFIN p = {JXCFT_INTEGER, 16, id, value};
    return Bytes(&p, sizeof(p));
}

std::string RoadStringParm(int32_t id, const std::string& value) {
    // Rounds the text up to a multiple of four, while the string length field keeps the true size.
    // For "TEST.Q", 6 + 3 = 9 is masked to 8, so the structure length is 28, the string length 6,
    // and two blanks follow the text. An empty value gives 20 and no blanks.
    int32_t padded = static_cast<int32_t>((value.size() + 3) & ~size_t(3));
    JXCFST p = {JXCFT_STRING, 20 + padded, id, 0, static_cast<JXLONG>(value.size())};
    return Bytes(&p, sizeof(p)) + value + std::string(padded - value.size(), ' ');
}

// ---------------------------------------------------------------------------------------------
// The shell

namespace {

void PostOperationalError(const char* text, Location* location, int flags) {
    // Noted before ErrorMutex is taken, so that the lock is not held during FakeRecord. A call
    // with an empty text shows up here but adds nothing to OperationalErrors. The text must not be
    // null.
    Record("PostOperationalError", location, std::string(text) + "," + std::to_string(flags));
    std::lock_guard<std::mutex> hold(ErrorMutex);
    if (text[0]) OperationalErrors.push_back(text);
}
void DebugShowMessage(Location* location, int sent, const JXMD*, const void*, int32_t length) {
    Record("DebugShowMessage", location, std::to_string(sent) + "," + std::to_string(length));
}
int ReadConfigFile(int mustExist) {
    Record("ReadConfigFile", nullptr, std::to_string(mustExist));
    return 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The request processor, reduced to its routing (unless a test links the real one,
// LOCFAKES_REAL_REQUESTS): peer messages are recorded, the system's own stop command stops
// the reader, other requests are recorded, replies go to ProcessResponse.

#ifndef LOCFAKES_REAL_REQUESTS
int AnalyseCommand(Location* location, int* stop, JXHCONN, JXMD* md, void* data, int32_t length) {
    // Tested before the message type, so a message with a blank format counts as a peer message
    // whether it is a request, a datagram or a reply. The format is a fixed field of 8 characters
    // without a terminator, hence memcmp.
    if (memcmp(md->Format, "        ", 8) == 0) {
        Record("HandlePeerMessage", location, std::to_string(length));
        return 0;
    }
    if (md->MsgType == JXMT_REQUEST || md->MsgType == JXMT_DATAGRAM) {
        PCFHeader h;
        // A message shorter than a header cannot carry the stop command, so its data is not read
        // and it is recorded as an ordinary command. The header is copied out because the buffer
        // need not be aligned for it.
        if (length >= PCF_HEADER_LENGTH) {
            memcpy(&h, data, sizeof(h));
            // The stop is passed back through the caller's flag, and the early return keeps the
            // command from being recorded as ProcessCommand as well.
            if (h.Command == MYCMD_STOP_READER) {
                *stop = 1;
                Record("StopReader", location);
                return 0;
            }
        }
        Record("ProcessCommand", location, std::to_string(length));
        return 0;
    }
    // Replies go on to ProcessResponse without a record of their own here. Any other message type
    // is dropped, and the answer is still 0.
    if (md->MsgType == JXMT_REPLY) ProcessResponse(location, md, data, length);
    return 0;
}
#endif

// ---------------------------------------------------------------------------------------------
// Script commands, the broker, client channels, load jobs

void IssueJXSC(DialogWords*, DialogAction*) {
    Record("IssueJXSC", nullptr);
}
#ifndef LOCFAKES_REAL_BROKER
// This group is left out when a test defines LOCFAKES_REAL_BROKER, since the real functions would
// otherwise be defined twice. Setting done completes the request at its first reply.
void BrokerProcessReply(PendingRequest* request, const void*, const JXMD*, Location* location) {
    Record("BrokerProcessReply", location);
    request->done = 1;
}
// The location is read from the routing, so the routing must not be null here or in
// BrokerAdaptCommand.
void BrokerInquire(PCFMsgCursor*, int32_t command, ReplyRouting* routing) {
    Record("BrokerInquire", routing->location, std::to_string(command));
}
void BrokerAdaptCommand(const void*, int32_t length, ReplyRouting* routing) {
    Record("BrokerAdaptCommand", routing->location, std::to_string(length));
}
void BrokerReaderEnding(Location* location) {
    Record("BrokerReaderEnding", location);
}
void BrokerLocationConnected(Location* location) {
    Record("BrokerLocationConnected", location);
}
void BrokerFreeLocation(Location* location) {
    Record("BrokerFreeLocation", location);
}
#endif
#ifndef LOCFAKES_REAL_INFO
int ConvertDataJXCD(JXSCO** ssl, Location* location, JXCD* definition) {
    Record("ConvertDataJXCD", location);
    *ssl = nullptr;
    // The name is 12 characters and 8 blanks, which makes 20 without a terminating zero, as the
    // blank-padded field expects. The other fields of the definition keep what the caller put
    // there.
    memcpy(definition->ChannelName, "TEST.SVRCONN        ", 20);
    return 0;
}
#endif
namespace {

// Result and text are set separately, so a test that scripts a failure has to supply both. The
// text, with its terminating zero, must fit into the job's errorText; the same holds for TrunoRun.
JXLONG TrunoCheckParms(TrunoParms* job) {
    Record("TrunoCheckParms", nullptr);
    strcpy(job->errorText, RoadFakes.trunoCheckText.c_str());
    return RoadFakes.trunoCheckResult;
}
JXLONG TrunoRun(TrunoParms* job) {
    // What was open for the run: the queues' handles and the files.
    std::string open = std::string(job->inputHobj != -1 ? "Q" : "-") +
                       (job->outputHobj != -1 ? "Q" : "-") + (job->input ? "F" : "-") +
                       (job->output ? "F" : "-");
    // Four characters, in the order input queue, output queue, input file, output file, with "-"
    // for what is not open. A handle of -1 means no queue and a null pointer no file, so a run
    // from a queue to a file is recorded as "Q--F".
    Record("TrunoRun", nullptr, open);
    strcpy(job->errorText, RoadFakes.trunoText.c_str());
    job->messagesWritten = RoadFakes.trunoMessages;
    job->bytesWritten = RoadFakes.trunoBytes;
    return RoadFakes.trunoResult;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The background worker: its queue, which these tests make and take from themselves

SemQueue RoadAnalyserQueue = {};

namespace {

int32_t QueueAnalyserRequest(int32_t size, const void* record, void* data) {
    // Without a semaphore the queue has not been made, and the request is refused with a reason of
    // its own. Once the queue exists, any nonzero result of CSSemQueuePut becomes the storage
    // reason and 0 means the record was queued.
    if (!RoadAnalyserQueue.semaphore) return JXRC_Q_MGR_NOT_AVAILABLE;
    return CSSemQueuePut(&RoadAnalyserQueue, size, record, data) ? JXRC_STORAGE_NOT_AVAILABLE : 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The object dialogs

namespace {

int FieldHWNDData(FieldEntry*, int, DialogWords*, int, ObjectRecord*, int, const char*, int) {
    return RoadFakes.fieldDataResult;
}
// Builds no command: the message pointer and its length are left alone and only the cursor is
// changed. The list variant below does clear its message and length, so its caller finds nothing
// to send.
int PCFBuildSelectionCommand(DialogAction*, DialogWords*, void*, int32_t* cursor, Location**,
                             DialogTemplate*, int32_t*, char*, void*) {
    *cursor = -2;
    return 0;
}
int PCFBuildSelectionListCommand(DialogWords*, DialogTemplate*, DialogAction*, void** message,
                                 int32_t* length) {
    *message = nullptr;
    *length = 0;
    return 0;
}
int NextSelectedItem(HWND, int cursor) {
    // Plays a list with at most one selected row. Starting from -1 it gives 0 when selectedQueue
    // is set, and the next call with 0 gives -1 and ends the walk; with selectedQueue empty the
    // first call already gives -1.
    return cursor < 0 && !RoadFakes.selectedQueue.empty() ? 0 : -1;
}
void CheckValidLists(DialogWords*) {
    Record("CheckValidLists", nullptr);
}
int PCFNewFilter(DialogWords*, int) {
    return 0;
}
int PCFAddToListArea(DialogWords*, DialogSide*, const void*, const void* reply, int32_t length) {
    PCFHeader h;
    // The reply must hold at least a whole header, as its length is recorded but not checked.
    // Control and reason are recorded with it, so a test can tell the replies of one list apart.
    memcpy(&h, reply, sizeof(h));
    Record("PCFAddToListArea", nullptr,
           std::to_string(length) + "," + std::to_string(h.Control) + "," +
               std::to_string(h.Reason));
    return RoadFakes.addToListAreaResult;
}
void PCFListComplete(DialogWords*, DialogSide*) {
    Record("PCFListComplete", nullptr);
}
int PCFDialogReply(DialogWords*, ObjectRecord*, Location* location, DialogTemplate*, const void*,
                   int32_t) {
    Record("PCFDialogReply", location);
    return RoadFakes.dialogReplyResult;
}
void PCFObjectChanged(Location* location, DialogAction*, const char* objectName, DialogWords*) {
    Record("PCFObjectChanged", location, objectName);
}
void PCFSetDialogTitle(DialogWords*, const char* extra) {
    Record("PCFSetDialogTitle", nullptr, extra);
}
void PCFSetStatus(DialogWords* dialog, const char* text, Location* location, uint32_t level) {
    // A status without a dialog is recorded as LocationStatus, so that a test can tell it from one
    // meant for a dialog.
    Record(dialog ? "PCFSetStatus" : "LocationStatus", location,
           std::string(text) + "," + std::to_string(level));
}
void PCFShowStatus(DialogWords*, const char* text, Location* location, uint32_t level) {
    Record("PCFShowStatus", location, std::string(text) + "," + std::to_string(level));
}
void PCFListDialog(DialogWords*, DialogAction*) {
    Record("PCFListDialog", nullptr);
}
void PCFDialogDialog(DialogAction*, DialogWords*) {
    Record("PCFDialogDialog", nullptr);
}
// The options' owner: the choice is recorded and the word changes as the menu choice of the
// message selection changes it.
void PCFSetOption(DialogWords* dialog, int id) {
    Record("PCFSetOption", nullptr, std::to_string(id));
    const uint32_t selection[] = {0x2, 0x4, 0x1, 0x8}; // 601 to 604
    // Clears the low four bits and sets the one for the choice, leaving the higher options as they
    // are. With options 0x12 and id 603, 0x12 becomes 0x10 and then 0x11. Ids outside 601 to 604
    // are only recorded.
    if (id >= 601 && id <= 604) dialog->options = (dialog->options & ~0xFu) | selection[id - 601];
}
const char* PCFFindFieldText(ListArea*, int32_t parameterId, ListEntry* entry, char* out,
                             size_t size) {
    // Only the queue name can be asked for, and any non-null entry gets the same answer, which
    // fits the single row of NextSelectedItem. The name is cut to the caller's buffer if it is too
    // long.
    if (!entry || parameterId != JXCA_Q_NAME) return nullptr;
    snprintf(out, size, "%s", RoadFakes.selectedQueue.c_str());
    return out;
}
int PCFInquireDefaults(Location* location, int restart) {
    Record("PCFInquireDefaults", location, std::to_string(restart));
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The message tools and the export

HWND ShowPutDialog(Location* location, const char* queueName) {
    Record("ShowPutDialog", location, queueName);
    return nullptr;
}
HWND ShowPublishDialog(Location* location, const char*, const char*) {
    Record("ShowPublishDialog", location);
    return nullptr;
}
HWND ShowQueueLoadDialog(Location* location, const char* queueName) {
    Record("ShowQueueLoadDialog", location, queueName);
    return nullptr;
}
HWND ShowSyncDialog(DialogWords*) {
    Record("ShowSyncDialog", nullptr);
    return nullptr;
}
void ListAutoExport(DialogWords*) {
    Record("ListAutoExport", nullptr);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Files the stand-in "strjxcsv" writes

namespace {
// A missing file and an empty one both give "", which RoadWaitForFile takes as not there yet.
// Lines longer than the buffer arrive in pieces and are joined again unchanged.
std::string RoadReadAll(const std::string& path) {
    FILE* f = fopen(path.c_str(), "r");
    if (!f) return "";
    std::string all;
    char line[300];
    while (fgets(line, sizeof(line), f))
        all += line;
    fclose(f);
    return all;
}
} // namespace

std::string RoadWaitForFile(const std::string& path, DWORD ms) {
    // Keeps the closing backslash, so "C:\t\out.log" gives "C:\t\". A path without a backslash
    // gives an empty directory, which cannot be watched, and the file is then read without
    // waiting.
    std::string dir = path.substr(0, path.find_last_of('\\') + 1);
    // The watch begins before the first read, so a file that appears between the two still wakes
    // the wait.
    HANDLE change = FindFirstChangeNotificationA(
        dir.c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE);
    DWORD start = GetTickCount();
    std::string text = RoadReadAll(path);
    while (text.empty() && change != INVALID_HANDLE_VALUE) {
        DWORD spent = GetTickCount() - start;
        if (spent >= ms || WaitForSingleObject(change, ms - spent) != WAIT_OBJECT_0) break;
        // Watched again before the file is read, so that no change after the read goes unseen.
        FindNextChangeNotification(change);
        text = RoadReadAll(path);
    }
    if (change != INVALID_HANDLE_VALUE) FindCloseChangeNotification(change);
    // One last read catches a file that arrived just as the time ran out, and serves as a second
    // try when the directory could not be watched.
    return text.empty() ? RoadReadAll(path) : text;
}

// Remove an old log before calling, because RoadWaitForFile returns at once with whatever text it
// finds. The program is quoted since its path may contain spaces, while the marker is passed as
// written, so a blank in it splits it into two arguments. An empty result means nothing was
// written in time, which differs from "(not started)".
std::string RoadMarkerRun(const std::string& program, const std::string& log, const char* marker) {
    std::string line = "\"" + program + "\" " + marker;
    char* message = nullptr;
    if (CSRunCommand(line.c_str(), &message) != 1) {
        if (message) CSFreeMem(message);
        return "(not started)";
    }
    return RoadWaitForFile(log);
}

// Runs before main through the constant at the end, so linking this file is enough to put the
// fakes in force. It only stores addresses. The hook tables must not get their own values from a
// dynamic initializer that could run later, as that would overwrite these. A new hook needs its
// line here, or it keeps whatever value it had.
void RoadFakesInstall() {
    AccessShell.operationalError = PostOperationalError;
    AccessShell.debugMessage = DebugShowMessage;
    AccessShell.readConfigFile = ReadConfigFile;
    AccessNetwork.queueAnalyserRequest = QueueAnalyserRequest;
    AccessDialogCommands.buildSelectionCommand = PCFBuildSelectionCommand;
    AccessDialogCommands.buildSelectionListCommand = PCFBuildSelectionListCommand;
    AccessDialogCommands.nextSelectedItem = NextSelectedItem;
    AccessDialogCommands.findFieldText = PCFFindFieldText;
    AccessDialogCommands.fieldHwndData = FieldHWNDData;
    AccessDialogCommands.checkValidLists = CheckValidLists;
    AccessDialogCommands.newFilter = PCFNewFilter;
    AccessDialogCommands.setOption = PCFSetOption;
    AccessDialogCommands.listDialog = PCFListDialog;
    AccessDialogCommands.dialogDialog = PCFDialogDialog;
    AccessDialogCommands.inquireDefaults = PCFInquireDefaults;
    AccessDialogReplies.setStatus = PCFSetStatus;
    AccessDialogReplies.showStatus = PCFShowStatus;
    AccessDialogReplies.setTitle = PCFSetDialogTitle;
    AccessDialogReplies.dialogReply = PCFDialogReply;
    AccessDialogReplies.addToListArea = PCFAddToListArea;
    AccessDialogReplies.listComplete = PCFListComplete;
    AccessDialogReplies.objectChanged = PCFObjectChanged;
    AccessTools.autoExport = ListAutoExport;
    AccessTools.trunoCheck = TrunoCheckParms;
    AccessTools.trunoRun = TrunoRun;
    AccessTools.showPutDialog = ShowPutDialog;
    AccessTools.showPublishDialog = ShowPublishDialog;
    AccessTools.showSyncDialog = ShowSyncDialog;
    AccessTools.showQueueLoadDialog = ShowQueueLoadDialog;
}

namespace {

// The fakes are in force for the whole test program, as the neighbours they stand for are.
const bool RoadFakesInstalled = (RoadFakesInstall(), true);

} // namespace
