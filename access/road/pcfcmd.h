// Command dispatch: an object dialog's action (or an inquiry without a dialog) built into a
// command, recorded as a PendingRequest in PendingRequests and queued to the location's put
// thread with its own 24-byte message id, by which every reply finds its request again.
#pragma once

#include <windows.h>
#include <cstdint>

#include "cslist.h"
#include "pcfmsg.h"

struct Location;
struct DialogWords;
struct DialogSide;
struct DialogTemplate;
struct DialogAction;
struct ObjectRecord;
struct PendingRequest;

// The state of a command converted to script text for a mainframe queue manager; it stays
// with its request and is never named by a reference in a message.
struct ScriptReplyState {
    DialogTemplate* templ; // the conversion template
    int32_t command;       // the action's command code
    int32_t replyCount;
    int32_t objectCount;
    int32_t returnNumber;
    int32_t reasonNumber;
    int32_t textPresent;
    char* text; // the held message texts (CSGetMem), or null
    int32_t done;
    int32_t expectedEnds;
    char qmName[6];
    int32_t lastReplyTime; // when the command was sent or its last piece came (LocationClock)
};

// Called once for each reply instead of storing it in a dialog: (request, command, the reply
// or null, its length, error flag, text). Success replies carry the completion text on the
// last one, error replies their status text; request->done is set on the call of the last
// reply. A converted script command ends with a call without reply whose error is its
// reason number.
using PendingCallback = void (*)(PendingRequest* request, int32_t command, const void* reply,
                                 int32_t length, int error, const char* text);

constexpr int PENDING_TEXT = 500;

struct PendingRequest {
    CSListNode header; // node of PendingRequests
    int32_t done;
    int32_t keep;
    int32_t broker;
    int32_t timeStamp; // seconds since 1970, also in the message id
    int32_t command;
    DialogSide* side;
    Location* location;
    DialogTemplate* templ;
    DialogWords* dialog;
    DialogAction* action;
    char text[PENDING_TEXT]; // the object description, used in reply texts
    uint16_t replySequence;
    uint32_t context;
    PendingCallback callback;
    uint32_t number;               // never reused; carried in the message id
    ScriptReplyState* scriptState; // the conversion state of a script command, or null
    struct BrokerInquiry* inquiry; // the broker conversation of a broker request, or null
    // A list request: the number of the later refresh of its side that took its place (its
    // replies are then passed over), or 0.
    uint32_t supersededBy;
    // The command-format replies read so far and the highest reply number among them: a last
    // reply numbered beyond those read tells an answer that came back short.
    int32_t repliesRead;
    int32_t highestSequence;
};

// Every request waiting for replies; every access is made under lock 5 (CS_LOCK_REPLIES).
extern CSList PendingRequests;

// The 24-byte message id of a command.
constexpr int MSGID_LENGTH = 24;
struct CommandMessageId {
    uint16_t kind;     // 1 with a dialog, 2 without
    uint16_t sequence; // the side's raised request counter, or 1
    uint32_t request;  // the request's number
    uint32_t timeStamp;
    uint32_t script; // the request's number when it carries a conversion state, else 0
    uint32_t context;
    uint32_t zero;
};
static_assert(sizeof(CommandMessageId) == MSGID_LENGTH, "the message id is 24 bytes");

// A header-only command message: type (JXCFT_COMMAND or JXCFT_RESPONSE), command, sequence
// 1, control, and, with a reason, completion code 2.
PCFHeader MakeCommandHeader(int32_t type, int32_t command, int32_t control, int32_t reason = 0);

// Reads a message id from 24 bytes (of a descriptor) and writes one.
CommandMessageId ReadMessageId(const void* bytes);
void WriteMessageId(void* bytes, const CommandMessageId& id);
// The message id of a listed request.
CommandMessageId PendingMessageId(const PendingRequest* request);

// Records a copy of the request's fields (lock 5 taken here) with a new number, and the time
// stamp now unless the fields carry one. Null when storage ran out.
PendingRequest* AddPendingRequest(const PendingRequest& fields);
// Finds the listed request a message id names, by its number and time stamp; the caller holds
// lock 5. Null when none.
PendingRequest* FindPendingRequest(const void* messageId);
// Unlinks and frees a request with its conversion state; the caller holds lock 5.
void FreePendingRequest(PendingRequest* request);
// Removes and frees every PendingRequest of the location; the caller holds lock 5.
void FreeLocationRequests(Location* location);
// Answers the request a message id names as failed with the reason, as an error reply would,
// when it is still listed (a request that could not be put). Takes lock 5.
void FailPendingRequest(Location* location, const void* messageId, int32_t reason);

// Whether replies of the command are the ones the template's first action inquires and stores
// (in its list area for a list template, in its record otherwise).
bool PCFStoresReply(const DialogTemplate* templ, int32_t command);
// Whether a dialog of the template keeps replies of the command in its list.
bool PCFRepliesFillList(const DialogTemplate* templ, int32_t command);

// The template's action with that id, or null.
DialogAction* PCFFindAction(DialogTemplate* templ, int32_t actionCode);
// Performs one action of a dialog, or an inquiry without one. Returns 0, or 1 when the action
// failed or was refused.
int PCFDoCommand(DialogWords* dialog, int skipValidation, int32_t action, DialogTemplate* templ,
                 ObjectRecord* record, DialogSide* side, Location* location, int quiet,
                 uint32_t context, PendingCallback callback);
int PCFDoCommandAll(DialogWords* dialog, int32_t action);
int PCFCheckCompareSides(DialogWords* dialog);
char* PCFCopyFieldValue(ObjectRecord* record, int32_t parameterId, char* buffer,
                        DialogTemplate* templ);
int PCFMessageTool(DialogWords* dialog, DialogAction* action);
