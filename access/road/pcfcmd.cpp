// Command dispatch: one action of an object dialog (or an inquiry without a dialog) found in
// the template's action table, dispatched by its flags, built, converted to script text for
// mainframe queue managers, recorded in PendingRequests and queued to the put thread.
#include "pcfcmd.h"

#include "accesshooks.h"
#include "broker.h"
#include "jxsc.h"
#include "jxscwin.h"
#include "cs.h"
#include "location.h"
#include "lookup.h"
#include "ownids.h"
#include "dlgrecord.h"
#include "pcfmsg.h"
#include "pcftables.h"
#include "csprofile.h"
#include "putreq.h"
#include "roadpriv.h"
#include "winutil.h"

#include <cstdio>
#include <cstring>

CSList PendingRequests = {nullptr, nullptr, 0};

namespace {

// Numbers of requests, never reused (under lock 5).
uint32_t PCFxLastNumber = 0;

// Action flags read here.
enum PCFxActionFlags : uint32_t {
    AF_SELECTION = 0x2,
    AF_LIST_DIALOG = 0x4,
    AF_DETAIL_DIALOG = 0x10,
    AF_CONFIRM = 0x40,
    AF_NOT_STORED = 0x100,
    AF_ONE_COMMAND = 0x400,
    AF_LOCAL = 0x800,
    AF_END_DIALOG = 0x1000,
    AF_CHANGES_OBJECTS = 0x2000,
    AF_SCRIPT_WINDOW = 0x8000,
    AF_SELECTION_LIST = 0x40000,
    AF_SIDE_B = 0x1000000,
    AF_MESSAGE_TOOL = 0x8000000,
    AF_CONFIRM_MESSAGES = 0x10000000,
    AF_OWN_QUEUES = 0x40000000,
    AF_BROKER = 0x80000000,
};
// Bits of a dialog's mode word (DialogWords::flags).
constexpr uint32_t DLG_SILENT_BUILD = 0x40;
constexpr uint32_t DLG_OBJECTS_CHANGED = 0x100000;
constexpr uint32_t DLG_NO_VALIDATION = 0x200000;
constexpr uint32_t DLG_OBJECT_UNCONFIRMED = 0x2000; // of the export word
// The menu choice "Check Both" of the message selection options.
constexpr int PCFX_CHECK_BOTH = 603;
// Status levels.
constexpr uint32_t STATUS_WARN = 4;
constexpr uint32_t STATUS_ERROR = 5;
constexpr uint32_t STATUS_SEVERE = 6;

// The queue a command is put to, as the put thread chooses it.
const char* PCFxTargetQueue(const Location* location, uint32_t putFlags) {
    if (putFlags & PRQ_BROKER) return location->brokerQueue;
    if (putFlags & PRQ_OWN_QUEUES)
        return location->viaName[0] ? location->serverQueue : location->openReplyQueue;
    return location->commandQueue;
}

// Asks the operator once per call; false when the answer was No.
bool PCFxConfirm(DialogWords* dialog, DialogAction* action, const char* objectName) {
    bool ask = ((action->flags & AF_CONFIRM) && (AppOptions.settings & SET_CONFIRMS)) ||
               ((action->flags & AF_CONFIRM_MESSAGES) && (AppOptions.po & PO_CONFIRM_MESSAGE_OPS));
    if (ask) return ConfirmAction(objectName, false, action->confirmText) == 1;
    if ((AppOptions.po3 & PO3_CONFIRM_OBJECT_CHANGE) && dialog &&
        (dialog->exportFlags & DLG_OBJECT_UNCONFIRMED) && (action->mode & 0x2)) {
        if (ConfirmAction(objectName, true, action->confirmText) != 1) return false;
        dialog->exportFlags &= ~DLG_OBJECT_UNCONFIRMED;
    }
    return true;
}

// The state of one call of PCFDoCommand across the commands its action produces.
struct PCFxCall {
    DialogWords* dialog;
    DialogTemplate* templ;
    DialogAction* action;
    ObjectRecord* record;
    DialogSide* side;
    Location* location;
    int quiet;
    uint32_t context;
    PendingCallback callback;
    bool asked;     // the confirmation was asked
    bool refused;   // ... and answered with No
    bool listAsked; // a command whose replies fill the side's list was sent
};

// Whether the call's command of that code is a refresh of its side's list that takes the place
// of the side's earlier ones still under way: the first such command of the call (all the
// commands of one action make up its answer).
bool PCFxTakesListsPlace(const PCFxCall* call, int32_t command) {
    return !call->listAsked && call->dialog && call->side && !call->callback &&
           PCFRepliesFillList(call->templ, command);
}

// Marks the side's list requests still under way as having their place taken by the request
// of that number (replaced: true), or takes the mark back from those it marked (lock 5 taken).
void PCFxSupersede(const PCFxCall* call, uint32_t number, bool replaced) {
    CSLock(CS_LOCK_REPLIES);
    for (CSListNode* n = PendingRequests.first; n; n = n->next) {
        auto* request = reinterpret_cast<PendingRequest*>(n);
        if (!replaced) {
            if (request->supersededBy == number) request->supersededBy = 0;
        } else if (request->number != number && !request->supersededBy &&
                   request->dialog == call->dialog && request->side == call->side &&
                   !request->callback && PCFRepliesFillList(request->templ, request->command)) {
            request->supersededBy = number;
        }
    }
    CSUnlock(CS_LOCK_REPLIES);
}

// Records, numbers and queues one built command. The message belongs to the put thread once
// this returns 0; otherwise it is still the caller's. 0, or 1 after a failure.
int PCFxSend(PCFxCall* call, void** message, int32_t length, PutRequestOptions* options,
             char* objectName) {
    Location* location = call->location;
    uint32_t putFlags = PRQ_COMMAND_EXPIRY;
    if ((call->templ->flags & TPL_OWN_COMMANDS) || (call->action->flags & AF_OWN_QUEUES))
        putFlags |= PRQ_OWN_QUEUES;
    if (call->action->flags & AF_BROKER) putFlags |= PRQ_BROKER;
    PCFHeader header;
    memcpy(&header, *message, sizeof(header));
    // The broker's identities are inquired by this copy's own request processor, which holds
    // the conversation with the broker.
    if (header.Command == MYCMD_INQUIRE_SUBSCRIBERS || header.Command == MYCMD_INQUIRE_PUBLISHERS)
        putFlags |= PRQ_OWN_QUEUES;

    ScriptReplyState* script = nullptr;
    bool own = header.Command >= 1000 && header.Command < 1028;
    if (location && (location->options & LO_XRS) && !own) {
        script = static_cast<ScriptReplyState*>(CSGetMem(sizeof(ScriptReplyState)));
        int rc = 1;
        if (script) {
            memset(script, 0, sizeof(*script));
            script->templ = AccessDialogTables.findDefByCommand(call->action->command, 0);
            if (!script->templ) script->templ = call->templ;
            script->command = call->action->command;
            rc = PCFBuildScriptCommand(script, location->levelMask, call->templ, message, &length);
        }
        if (rc) {
            if (script) CSFreeMem(script);
            char text[160];
            AccessDialogReplies.setStatus(
                call->dialog, ScriptConversionText(rc, text, sizeof(text)), location, STATUS_ERROR);
            return 1;
        }
        putFlags |= PRQ_SCRIPT;
    }

    PendingRequest fields;
    memset(&fields, 0, sizeof(fields));
    fields.broker = (call->action->flags & AF_BROKER) ? 1 : 0;
    fields.command = header.Command;
    fields.side = call->side;
    fields.location = location;
    fields.templ = call->templ;
    fields.dialog = call->dialog;
    fields.action = call->action;
    snprintf(fields.text, sizeof(fields.text), "%s", objectName);
    fields.context = call->context;
    fields.callback = call->callback;
    fields.scriptState = script;
    if (script) script->lastReplyTime = LocationClock();
    PendingRequest* request = AddPendingRequest(fields);
    if (!request) {
        if (script) CSFreeMem(script);
        AccessDialogReplies.setStatus(call->dialog, "Out of memory", location, STATUS_SEVERE);
        return 1;
    }
    // A refresh of a list takes the place of the side's earlier ones: their replies are passed
    // over, so that the list shows the answer of the latest, never two merged. They are marked
    // before the side's counter moves, so that none of their replies is stored as this one's.
    bool replaces = PCFxTakesListsPlace(call, header.Command);
    if (replaces) PCFxSupersede(call, request->number, true);
    CommandMessageId id = PendingMessageId(request);
    if (call->dialog && call->side) id.sequence = ++call->side->requestSequence;
    uint8_t idBytes[MSGID_LENGTH];
    WriteMessageId(idBytes, id);

    int rc = QueuePutRequest(options, nullptr, location, putFlags, idBytes, *message, length);
    if (rc) {
        char text[300];
        // A command that names no location goes to the background worker, not to a queue.
        if (location)
            snprintf(text, sizeof(text), "Error putting to %.48s/%.48s RC(%ld) %s",
                     location->qmName, PCFxTargetQueue(location, putFlags),
                     static_cast<long>(rc), GetReasonText(rc));
        else
            snprintf(text, sizeof(text), "Error passing the command to the background worker "
                     "RC(%ld) %s", static_cast<long>(rc), GetReasonText(rc));
        AccessDialogReplies.showStatus(call->dialog, text, location, STATUS_ERROR);
        if (location) RoadxSetStatus(location, LS_CMD_FAILED, 0);
        // Nothing is outstanding for the side: the request never left.
        if (call->dialog && call->side) {
            __atomic_store_n(&call->side->answeredSequence, call->side->requestSequence,
                             __ATOMIC_RELEASE);
            call->side->sideFlags &= ~0x4u;
        }
        // The refreshes under way stay the answer.
        if (replaces) PCFxSupersede(call, request->number, false);
        CSLock(CS_LOCK_REPLIES);
        FreePendingRequest(request);
        CSUnlock(CS_LOCK_REPLIES);
        return 1;
    }
    if (replaces) call->listAsked = true;
    *message = nullptr; // the put thread's now
    if (!call->quiet && call->dialog) {
        if (call->action->actionId == 702) call->dialog->compareWaiting[0] = 1;
        if (call->action->actionId == 703) call->dialog->compareWaiting[1] = 1;
        AccessDialogReplies.setTitle(call->dialog, " waiting...");
        AccessDialogReplies.setStatus(call->dialog, "Request sent...", location, 0);
    }
    if (location) RoadxSetStatus(location, 0, LS_CMD_FAILED);
    return 0;
}

// Builds the action's command from the record into message (null: the record is only
// applied); a failure's text goes to the status line unless the dialog builds silently.
// 0, else 1.
int PCFxBuildRecord(PCFxCall* call, void* message, PutRequestOptions* options, int32_t* count,
                    int32_t* length, char* objectName) {
    DialogWords* dialog = call->dialog;
    char errorText[PENDING_TEXT] = "";
    if (!AccessDialogCommands.buildCommand(
            message, call->location, options, dialog ? dialog->state : 0,
            dialog ? dialog->options : 0, call->templ, call->side ? call->side->columns : nullptr,
            call->action, call->record, count, length, errorText, objectName))
        return 0;
    if (!(dialog && (dialog->flags & DLG_SILENT_BUILD)))
        AccessDialogReplies.setStatus(dialog, errorText, call->location, STATUS_WARN);
    return 1;
}

// "Apply to all Messages" (bit 0x8 of the dialog's options) holds for one command only: the
// dialog falls back to "Check Both", and so do the dialogs opened after it, through the choice
// of the options' owner (buttons, check marks and menu follow it there).
void PCFxApplyAllEnds(DialogWords* dialog) {
    if (dialog && (dialog->options & DO_APPLY_ALL))
        AccessDialogCommands.setOption(dialog, PCFX_CHECK_BOTH);
}

// Builds the next command of the action into *message (allocated here when null). Returns 0
// with *count as the builder left it (-2 nothing to send, below 0 the last one), else 1.
int PCFxBuild(PCFxCall* call, void** message, int32_t* count, int32_t* length,
              PutRequestOptions* options, char* objectName) {
    DialogAction* action = call->action;
    DialogWords* dialog = call->dialog;
    if (action->flags & AF_SELECTION) {
        DialogTemplate* commandTempl = AccessDialogTables.findDefByCommand(action->command, 0);
        if (!commandTempl) commandTempl = call->templ;
        int rc;
        if (action->flags & AF_SELECTION_LIST) {
            rc = AccessDialogCommands.buildSelectionListCommand(dialog, commandTempl, action,
                                                                message, length);
            *count = *message ? -1 : -2;
            if (!rc) PCFxApplyAllEnds(dialog);
        } else {
            int32_t size = commandTempl->commandSize > PCF_HEADER_LENGTH ? commandTempl->commandSize
                                                                         : PCF_INITIAL_SIZE;
            if (!*message) *message = CSGetMem(static_cast<size_t>(size));
            rc = *message
                     ? AccessDialogCommands.buildSelectionCommand(action, dialog, *message, count,
                                                                  &call->location, commandTempl,
                                                                  length, objectName, options)
                     : 1;
        }
        if (rc) {
            AccessDialogReplies.setStatus(dialog, "Unexpected Error, possibly storage",
                                          call->location, STATUS_ERROR);
            return 1;
        }
        return 0;
    }
    if (call->templ->listLayout && dialog && dialog->filterWindow &&
        GetWindowTextLengthA(dialog->filterWindow) > 0 && AccessDialogCommands.newFilter(dialog, 0))
        return 1;
    if (!*message) {
        int32_t size = call->templ->commandSize > PCF_HEADER_LENGTH ? call->templ->commandSize
                                                                    : PCF_INITIAL_SIZE;
        *message = CSGetMem(static_cast<size_t>(size));
        if (!*message) {
            char text[80];
            snprintf(text, sizeof(text), "PCFDoCommand:Error allocating %ld bytes",
                     static_cast<long>(size));
            AccessDialogReplies.setStatus(dialog, text, call->location, STATUS_SEVERE);
            return 1;
        }
    }
    if (call->action->actionId == 1 && call->side) {
        call->side->sideFlags |= 0x4;
        call->side->refreshHeardTime = PCFTickClock();
        call->side->silenceReported = 0;
        if (dialog && dialog->listPane) InvalidateRect(dialog->listPane, nullptr, TRUE);
    }
    if (PCFxBuildRecord(call, *message, options, count, length, objectName)) return 1;
    PCFxApplyAllEnds(dialog);
    return 0;
}

// A local action applies the record without sending anything.
int PCFxLocalAction(PCFxCall* call) {
    int32_t count = 0, length = 0;
    char objectName[PENDING_TEXT] = "";
    PutRequestOptions options;
    memset(&options, 0, sizeof(options));
    DialogWords* dialog = call->dialog;
    if (PCFxBuildRecord(call, nullptr, &options, &count, &length, objectName)) return 1;
    call->asked = true;
    call->refused = !PCFxConfirm(dialog, call->action, objectName);
    if (call->refused) return 0; // nothing applied, and the dialog stays open
    Location* location = call->location;
    if (call->action->command == 1005 && location && location->clientChannel) {
        ObjectRecord* channel = location->clientChannel;
        DialogTemplate* channelTempl =
            AccessDialogTables.findDefByTitle("Client Channel Definition");
        if (channelTempl)
            AccessDialogTables.freeData(channelTempl, channel, 1);
        else
            CSFreeMem(channel);
        location->clientChannel = nullptr;
        if (dialog && dialog->callerRecord == channel) dialog->callerRecord = nullptr;
    }
    return 0;
}

// The commands of the action, one after another.
int PCFxRunCommands(PCFxCall* call) {
    DialogAction* action = call->action;
    DialogWords* dialog = call->dialog;
    int result = 0;
    // Every path to a command comes here with the side's location: the authorities are tested
    // for it, whatever key, timer or other dialog asked.
    if (!AccessDialogCommands.actionAllowed(call->location, action)) {
        char text[160];
        snprintf(text, sizeof(text), "This command is not authorised for queue manager %.48s",
                 call->location ? call->location->qmName : "");
        AccessDialogReplies.setStatus(dialog, text, call->location, STATUS_WARN);
        return 1;
    }
    void* message = nullptr;
    // The builders' element cursor: -1 before the first command; a builder that has no further
    // command leaves it below 0.
    int32_t count = -1;
    for (;;) {
        if ((action->flags & AF_CHANGES_OBJECTS) && dialog) dialog->flags |= DLG_OBJECTS_CHANGED;
        if (action->flags & AF_SCRIPT_WINDOW) {
            IssueJXSC(dialog, action);
            break;
        }
        if (action->flags & AF_DETAIL_DIALOG) {
            AccessDialogCommands.dialogDialog(action, dialog);
            break;
        }
        if (action->flags & AF_LIST_DIALOG) {
            AccessDialogCommands.listDialog(dialog, action);
            break;
        }
        if (action->flags & AF_MESSAGE_TOOL) {
            PCFMessageTool(dialog, action);
            break;
        }
        if (action->flags & AF_LOCAL) {
            result = PCFxLocalAction(call);
            break;
        }
        if (action->actionId == 713 && !(action->flags & AF_SELECTION)) {
            AccessTools.showSyncDialog(dialog);
            break;
        }
        int32_t length = 0;
        char objectName[PENDING_TEXT] = "";
        PutRequestOptions options;
        memset(&options, 0, sizeof(options));
        if (PCFxBuild(call, &message, &count, &length, &options, objectName)) {
            result = 1;
            break;
        }
        if (count != -2 && message) {
            if (!call->asked) {
                call->asked = true;
                call->refused = !PCFxConfirm(dialog, action, objectName);
            }
            if (call->refused) break;
            if (PCFxSend(call, &message, length, &options, objectName)) {
                result = 1;
                break;
            }
        }
        if (count < 0 || (action->flags & AF_ONE_COMMAND)) break;
    }
    if (message) CSFreeMem(message);
    if ((action->flags & AF_END_DIALOG) && dialog && dialog->window && !call->refused)
        PostMessageA(dialog->window, WM_CLOSE, 0, 0);
    return result;
}

// Resolves the side of a compare dialog's action; false (with the status text) when the
// side has no queue manager.
bool PCFxCompareSide(PCFxCall* call) {
    DialogWords* dialog = call->dialog;
    bool sideB = (call->action->flags & AF_SIDE_B) != 0;
    call->side = sideB ? &dialog->sideB : &dialog->sideA;
    if (!call->side->location) {
        AccessDialogReplies.setStatus(dialog,
                                      sideB ? "Please enter a value for Queue Manager B"
                                            : "Please enter a value for Queue Manager A",
                                      nullptr, STATUS_WARN);
        return false;
    }
    call->location = call->side->location;
    return true;
}

} // namespace

bool PCFStoresReply(const DialogTemplate* templ, int32_t command) {
    return templ && templ->actions && templ->actions[0].command == command &&
           !(templ->actions[0].flags & AF_NOT_STORED);
}

bool PCFRepliesFillList(const DialogTemplate* templ, int32_t command) {
    return templ && templ->listLayout && PCFStoresReply(templ, command);
}

DialogAction* PCFFindAction(DialogTemplate* templ, int32_t actionCode) {
    if (!templ || !templ->actions) return nullptr;
    for (DialogAction* a = templ->actions; a->command || a->actionId; a++)
        if (a->actionId == actionCode) return a;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Pending requests and their message ids

PCFHeader MakeCommandHeader(int32_t type, int32_t command, int32_t control, int32_t reason) {
    PCFHeader header;
    memset(&header, 0, sizeof(header));
    header.Type = type;
    header.StrucLength = PCF_HEADER_LENGTH;
    header.Version = JXCFH_VERSION_1;
    header.Command = command;
    header.MsgSeqNumber = 1;
    header.Control = control;
    header.CompCode = reason ? JXCC_FAILED : JXCC_OK;
    header.Reason = reason;
    return header;
}

CommandMessageId ReadMessageId(const void* bytes) {
    CommandMessageId id;
    memcpy(&id, bytes, sizeof(id));
    return id;
}

void WriteMessageId(void* bytes, const CommandMessageId& id) {
    memcpy(bytes, &id, sizeof(id));
}

CommandMessageId PendingMessageId(const PendingRequest* request) {
    CommandMessageId id;
    id.kind = request->dialog ? 1 : 2;
    id.sequence = request->dialog && request->side ? request->side->requestSequence : 1;
    id.request = request->number;
    id.timeStamp = static_cast<uint32_t>(request->timeStamp);
    id.script = request->scriptState ? request->number : 0;
    id.context = request->context;
    id.zero = 0;
    return id;
}

PendingRequest* AddPendingRequest(const PendingRequest& fields) {
    auto* request = static_cast<PendingRequest*>(CSGetMem(sizeof(PendingRequest)));
    if (!request) return nullptr;
    *request = fields;
    request->done = 0;
    request->repliesRead = request->highestSequence = 0;
    if (!request->timeStamp) request->timeStamp = LocationClock();
    CSLock(CS_LOCK_REPLIES);
    if (++PCFxLastNumber == 0) ++PCFxLastNumber; // 0 names no request
    request->number = PCFxLastNumber;
    CSListAppend(&PendingRequests, sizeof(PendingRequest), CS_LIST_OWN, request);
    CSUnlock(CS_LOCK_REPLIES);
    return request;
}

PendingRequest* FindPendingRequest(const void* messageId) {
    CommandMessageId id = ReadMessageId(messageId);
    if (id.request == 0) return nullptr;
    for (CSListNode* n = PendingRequests.first; n; n = n->next) {
        auto* request = reinterpret_cast<PendingRequest*>(n);
        if (request->number != id.request) continue;
        // The number alone is never reused; the time stamp must agree as well.
        return static_cast<uint32_t>(request->timeStamp) == id.timeStamp ? request : nullptr;
    }
    return nullptr;
}

void FreePendingRequest(PendingRequest* request) {
    if (request->scriptState) {
        if (request->scriptState->text) CSFreeMem(request->scriptState->text);
        CSFreeMem(request->scriptState);
    }
    CSListRemove(&request->header);
}

void FreeLocationRequests(Location* location) {
    // The broker's requests carry its inquiries and kept deregistrations: it frees them.
    BrokerFreeLocation(location);
    for (CSListNode* n = PendingRequests.first; n;) {
        CSListNode* next = n->next;
        auto* request = reinterpret_cast<PendingRequest*>(n);
        if (request->location == location) FreePendingRequest(request);
        n = next;
    }
}

// ---------------------------------------------------------------------------------------------
// Dispatch

int PCFDoCommand(DialogWords* dialog, int skipValidation, int32_t actionCode, DialogTemplate* templ,
                 ObjectRecord* record, DialogSide* side, Location* location, int quiet,
                 uint32_t context, PendingCallback callback) {
    if (CSTraceOn) CSTraceEntry("PCFDoCommand");
    AccessDialogTables.initAllDataSizes();
    if (actionCode == 782) actionCode = 566;
    if (dialog) {
        templ = dialog->templ;
        record = dialog->record;
    }
    DialogAction* action = PCFFindAction(templ, actionCode);
    if (!action) {
        if (CSTraceOn) CSTraceExit("PCFDoCommand", 0);
        return 0;
    }
    int result = 0;
    if (dialog && !(dialog->flags & DLG_NO_VALIDATION) && !skipValidation &&
        AccessDialogCommands.fieldHwndData(nullptr, 0, dialog, 0, dialog->record, 0, nullptr, 1)) {
        if (CSTraceOn) CSTraceExit("PCFDoCommand", 1);
        return 1;
    }
    PCFxCall call = {dialog, templ,   action,   record, side,  location,
                     quiet,  context, callback, false,  false, false};
    if (dialog && (templ->flags & TPL_COMPARE)) {
        if (!PCFCheckCompareSides(dialog)) {
            result = 1;
        } else if (actionCode == 1) {
            result = PCFDoCommand(dialog, 1, 702, nullptr, nullptr, nullptr, nullptr, quiet,
                                  context, callback);
            if (!result)
                result = PCFDoCommand(dialog, 1, 703, nullptr, nullptr, nullptr, nullptr, quiet,
                                      context, callback);
        } else if (!PCFxCompareSide(&call)) {
            result = 1;
        } else {
            result = PCFxRunCommands(&call);
        }
    } else {
        if (dialog) {
            if (!call.side) call.side = &dialog->sideA;
            if (!call.location) call.location = call.side->location;
            AccessDialogReplies.setStatus(dialog, "", call.location, 0);
        }
        result = PCFxRunCommands(&call);
    }
    if (CSTraceOn) CSTraceExit("PCFDoCommand", static_cast<uint32_t>(result));
    return result;
}

int PCFDoCommandAll(DialogWords* dialog, int32_t action) {
    int result = 0;
    for (DialogSide* side = dialog->sides; side; side = side->next) {
        if (!(side->sideFlags & 0x1)) continue;
        int rc =
            PCFDoCommand(dialog, 0, action, nullptr, nullptr, side, side->location, 0, 0, nullptr);
        if (rc) result = rc;
    }
    return result;
}

int PCFCheckCompareSides(DialogWords* dialog) {
    struct SideField {
        int32_t parameterId;
        DialogSide* side;
        const char* missing;
        const char* unknown;
    } fields[] = {
        {10119, &dialog->sideA, "Please enter a value for Queue Manager A",
         "Unrecognised value for Queue Manager A"},
        {10120, &dialog->sideB, "Please enter a value for Queue Manager B",
         "Unrecognised value for Queue Manager B"},
    };
    Location* found[2] = {nullptr, nullptr};
    for (int i = 0; i < 2; i++) {
        char buffer[PENDING_TEXT] = "";
        const char* text = AccessDialogTables.getFieldText(fields[i].parameterId, dialog, buffer);
        if (!text) text = "";
        while (*text == ' ')
            text++;
        if (!*text) {
            AccessDialogReplies.setStatus(dialog, fields[i].missing, nullptr, STATUS_WARN);
            return 0;
        }
        Location* current = fields[i].side->location;
        found[i] = current && strcmp(current->qmName, text) == 0 ? current : FindQueueManager(text);
        if (!found[i]) {
            AccessDialogReplies.setStatus(dialog, fields[i].unknown, nullptr, STATUS_WARN);
            return 0;
        }
    }
    bool changed = false;
    for (int i = 0; i < 2; i++) {
        if (fields[i].side->location != found[i]) {
            fields[i].side->location = found[i];
            changed = true;
        }
    }
    if (changed) AccessDialogCommands.checkValidLists(dialog);
    return 1;
}

// The callers' buffers hold PENDING_TEXT bytes; a field's text is cut to PCF_FIELD_TEXT_ROOM.
static_assert(PENDING_TEXT >= PCF_FIELD_TEXT_ROOM, "a field's text fits the pending texts");

char* PCFCopyFieldValue(ObjectRecord* record, int32_t parameterId, char* buffer,
                        DialogTemplate* templ) {
    if (!templ) return nullptr;
    FieldEntry* field = AccessDialogTables.findFieldDef(0, 0, templ->fields, parameterId);
    if (!field) return nullptr;
    const char* text = AccessDialogTables.fieldText(field, record, 0, buffer);
    if (!text || !text[0]) return nullptr;
    if (text != buffer) snprintf(buffer, PCF_FIELD_TEXT_ROOM, "%s", text);
    return buffer;
}

int PCFMessageTool(DialogWords* dialog, DialogAction* action) {
    char queue[PENDING_TEXT] = "", topic[PENDING_TEXT] = "", stream[PENDING_TEXT] = "";
    bool fromList = dialog->listWindow && !(dialog->templ && dialog->templ->title &&
                                            strcmp(dialog->templ->title, "Message List") == 0);
    // With nothing selected the window opens without an object, as from the main window's
    // menu: a command always answers.
    int item = fromList ? AccessDialogCommands.nextSelectedItem(dialog->listWindow, -1) : -1;
    LRESULT data = item >= 0 ? SendMessageA(dialog->listWindow, LB_GETITEMDATA,
                                            static_cast<WPARAM>(item), 0)
                             : LB_ERR;
    if (fromList && data != LB_ERR && data) {
        auto* entry = reinterpret_cast<ListEntry*>(data);
        struct {
            int32_t parameterId;
            char* out;
        } wanted[] = {{JXCA_Q_NAME, queue}, {JXCACF_TOPIC, topic}, {JXCACF_STREAM_NAME, stream}};
        for (auto& w : wanted)
            AccessDialogCommands.findFieldText(dialog->sideA.currentArea, w.parameterId, entry,
                                               w.out, PENDING_TEXT);
    } else if (!fromList) {
        PCFCopyFieldValue(dialog->record, JXCA_Q_NAME, queue, dialog->templ);
        PCFCopyFieldValue(dialog->record, JXCACF_TOPIC, topic, dialog->templ);
        PCFCopyFieldValue(dialog->record, JXCACF_STREAM_NAME, stream, dialog->templ);
    }
    Location* location = dialog->sideA.location;
    switch (action->actionId) {
    case 641:
        AccessTools.showPutDialog(location, queue);
        return 0;
    case 731:
        AccessTools.showQueueLoadDialog(location, queue);
        return 0;
    case 747:
        AccessTools.showPublishDialog(location, stream, topic);
        return 0;
    default:
        return -2;
    }
}
