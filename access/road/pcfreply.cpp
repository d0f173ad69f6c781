// Reply processing: a reply finds its PendingRequest by the number and time stamp in its
// message id (nothing is ever followed from the message itself), script replies of mainframe
// queue managers are converted with the request's own state, error replies become status
// texts, objects go to the dialog or the callback, and the request ends with its last reply.
#include "pcfreply.h"

#include "accesshooks.h"
#include "broker.h"
#include "jxsc.h"
#include "cs.h"
#include "location.h"
#include "lookup.h"
#include "ownids.h"
#include "pcfcmd.h"
#include "dlgrecord.h"
#include "pcfmsg.h"
#include "pcftables.h"
#include "csprofile.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

constexpr uint32_t STATUS_INFO = 1;
constexpr uint32_t STATUS_ERROR = 5;
constexpr uint32_t STATUS_DONE = 67;
constexpr uint32_t STATUS_SCRIPT_DONE = 83;
constexpr uint32_t AF_SCRIPT_WINDOW = 0x8000;
constexpr uint32_t AF_NOT_STORED = 0x100;
constexpr uint32_t AF_CONFIRM = 0x40;
constexpr uint32_t AF_CONFIRM_MESSAGES = 0x10000000;
constexpr uint32_t AF_STAMP_TIMES = 0x20000000;
constexpr uint32_t DLG_AUTO_EXPORT = 0x4; // of the export word

bool PRSxScriptFormat(const JXMD* md) {
    return memcmp(md->Format, JXFMT_COMMAND_1, 8) == 0 ||
           memcmp(md->Format, JXFMT_COMMAND_2, 8) == 0;
}

// The request's object description as it appears in reply texts: quoted, and the separator
// that follows it.
void PRSxQuote(const PendingRequest* request, char* quoted, size_t size, const char** separator) {
    if (request->text[0]) {
        snprintf(quoted, size, "'%.497s'", request->text);
        *separator = ":";
    } else {
        quoted[0] = '\0';
        *separator = "";
    }
}

void PRSxReasonForm(char* text, size_t size, const char* quoted, const char* separator,
                    int32_t reason) {
    const char* reasonText = GetReasonText(reason);
    if (reasonText[0])
        snprintf(text, size, "%s%s%s", quoted, separator, reasonText);
    else
        snprintf(text, size, "%s%sCommand Failed. Reason = X'%lX'", quoted, separator,
                 static_cast<unsigned long>(reason));
}

bool PRSxIsListTemplate(const DialogTemplate* templ) {
    return templ && templ->listLayout;
}

// The text of an error reply, from its reason and its error parameters; the status level in
// *level.
void PRSxErrorText(PendingRequest* request, const void* message, int32_t length,
                   const PCFHeader& header, char* text, size_t size, uint32_t* level) {
    char quoted[PENDING_TEXT + 4];
    const char* separator;
    PRSxQuote(request, quoted, sizeof(quoted), &separator);
    PRSxReasonForm(text, size, quoted, separator, header.Reason);
    *level = STATUS_ERROR;
    // The texts of the system's own requests are read whatever the reason: a copy, move or
    // delete tells its outcome with reason 4005 and the counts as information, and its
    // refusals say why in a text.
    bool commandFailed = header.Reason == JXRCCF_COMMAND_FAILED;
    const char* reasonText = GetReasonText(header.Reason);
    PCFMsgCursor cursor;
    int32_t cc, reason;
    PCFMsgOpen(&cursor, message, length, &cc, &reason);
    if (cc == JXCC_FAILED) return;
    for (;;) {
        int32_t count, valueLength, type, id;
        void* value;
        PCFMsgNext(&cursor, &count, &valueLength, &type, &id, &value, &cc, &reason);
        if (cc == JXCC_FAILED) break;
        int32_t number = 0;
        if (type == PCF_INTEGER && valueLength >= 4) memcpy(&number, value, 4);
        if (id == MYPCFA_ERROR_MESSAGE || id == MYPCFA_INFO_MESSAGE) {
            if (type != PCF_STRING && type != PCF_BYTE_FIELD) continue;
            int n = valueLength < static_cast<int32_t>(size) - 1 ? valueLength
                                                                 : static_cast<int32_t>(size) - 1;
            memcpy(text, value, static_cast<size_t>(n));
            text[n] = '\0';
            while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\0'))
                text[--n] = '\0';
            if (id == MYPCFA_INFO_MESSAGE) {
                *level = STATUS_INFO;
                if ((AppOptions.po3 & PO3_AUTO_UPDATE_BROWSE) && request->action &&
                    (request->action->flags & AF_CONFIRM_MESSAGES))
                    AccessDialogReplies.objectChanged(request->location, request->action,
                                                      request->text, request->dialog);
            }
            continue;
        }
        if (!commandFailed) continue;
        if (type != PCF_INTEGER) {
            PRSxReasonForm(text, size, quoted, separator, header.Reason);
            continue;
        }
        switch (id) {
        case JXIACF_ERROR_IDENTIFIER:
            snprintf(text, size, "%s%s%s Reason(%ld)", quoted, separator, reasonText,
                     static_cast<long>(number));
            break;
        case JXIACF_PARAMETER_ID:
        case JXIACF_SELECTOR: {
            const char* name = GetParameterText(number);
            if (name[0])
                snprintf(text, size, "%s%s%s Parameter %s.", quoted, separator, reasonText, name);
            else
                snprintf(text, size, "%s%s%s Parameter %d.", quoted, separator, reasonText,
                         static_cast<int>(number));
            break;
        }
        case JXIACF_ERROR_OFFSET:
            snprintf(text, size, "%s%s%s Offset %ld.", quoted, separator, reasonText,
                     static_cast<long>(number));
            break;
        case JXIA_CODED_CHAR_SET_ID:
            snprintf(text, size, "%s%s%s CCSID = %ld.", quoted, separator, reasonText,
                     static_cast<long>(number));
            break;
        case MYIA_PD_ID:
            if (request->dialog) AccessDialogReplies.storeReplyInt(request->dialog, number);
            break;
        default:
            PRSxReasonForm(text, size, quoted, separator, header.Reason);
            break;
        }
    }
}

// The text of a request's successful end.
void PRSxCompletionText(PendingRequest* request, char* text, size_t size) {
    DialogWords* dialog = request->dialog;
    text[0] = '\0';
    if (dialog && dialog->keyField && dialog->objectsReceived == 0) {
        const AttributeDef* key = dialog->keyField->attribute;
        snprintf(text, size, "No definitions found with a matching %s value.",
                 key && key->label ? key->label : "");
        return;
    }
    if (request->action && request->action->successText && request->action->successText[0]) {
        char quoted[PENDING_TEXT + 4];
        const char* separator;
        PRSxQuote(request, quoted, sizeof(quoted), &separator);
        // The success text is a format with one %s; anything else in it is shown as it stands.
        const char* format = request->action->successText;
        const char* at = strstr(format, "%s");
        if (at && !strchr(at + 2, '%') && !memchr(format, '%', static_cast<size_t>(at - format)))
            snprintf(text, size, "%.*s%s%s", static_cast<int>(at - format), format, quoted, at + 2);
        else
            snprintf(text, size, "%s", format);
    }
}

void PRSxSetStatus(PendingRequest* request, const char* text, uint32_t level) {
    if (request->dialog)
        AccessDialogReplies.showStatus(request->dialog, text, request->location, level);
    else
        AccessDialogReplies.setStatus(nullptr, text, request->location,
                                      level); // kept for the location
}

// Marks the request's side answered up to this request: the end of an older request leaves a
// newer one outstanding, and a late one never takes a newer mark back. The GUI thread reads
// the mark while replies arrive.
void PRSxMarkAnswered(const PendingRequest* request) {
    DialogSide* side = request->side;
    if (!side) return;
    uint16_t done = request->replySequence;
    uint16_t seen = __atomic_load_n(&side->answeredSequence, __ATOMIC_RELAXED);
    while (static_cast<int16_t>(static_cast<uint16_t>(done - seen)) > 0 &&
           !__atomic_compare_exchange_n(&side->answeredSequence, &seen, done, true,
                                        __ATOMIC_RELEASE, __ATOMIC_RELAXED)) {
    }
}

void PRSxPostDialog(PendingRequest* request, UINT message, LPARAM lParam) {
    if (request->dialog && request->dialog->window)
        PostMessageA(request->dialog->window, message, 0, lParam);
}

// What the end of a converted script command shows.
void PRSxScriptShown(PendingRequest* request, ScriptReplyState* state) {
    DialogWords* dialog = request->dialog;
    if (request->callback)
        request->callback(request, request->command, nullptr, 0, state->reasonNumber, state->text);
    else if (PRSxIsListTemplate(request->templ) && request->action &&
             !(request->action->flags & AF_NOT_STORED) && dialog)
        AccessDialogReplies.listComplete(dialog, request->side);
    if (state->textPresent) {
        PRSxSetStatus(request, state->text ? state->text : "Out of memory", STATUS_ERROR);
    } else if (state->reasonNumber) {
        PRSxSetStatus(request, "", 0);
    } else {
        char text[PENDING_TEXT];
        PRSxCompletionText(request, text, sizeof(text));
        PRSxSetStatus(request, text, STATUS_SCRIPT_DONE);
        if (dialog && request->action && (request->action->flags & AF_STAMP_TIMES)) {
            PCFStampRefreshTimes(dialog);
            if (dialog->exportFlags & DLG_AUTO_EXPORT) AccessTools.autoExport(dialog);
        }
    }
    if (dialog) AccessDialogReplies.setTitle(dialog, "");
}

// The end of a converted script command (that of a refresh whose place a later one took shows
// nothing, as its replies).
void PRSxScriptDone(PendingRequest* request, ScriptReplyState* state) {
    request->done = 1;
    if (!request->supersededBy) PRSxScriptShown(request, state);
    if (state->text) CSFreeMem(state->text);
    CSFreeMem(state);
    request->scriptState = nullptr;
}

// Converts one script reply piece. Returns the converted message (a block the caller frees)
// or null with *handled set when the reply is finished with.
void* PRSxConvertScript(PendingRequest* request, const void* reply, int32_t* length,
                        bool* handled) {
    *handled = true;
    ScriptReplyState* state = request->scriptState;
    if (!state || *length < 0) return nullptr; // no conversion belongs to the request
    auto* data = static_cast<char*>(CSGetMem(static_cast<size_t>(*length) + 1));
    int replaced = 0;
    int rc = 1;
    char* piece = data;
    if (data) {
        memcpy(data, reply, static_cast<size_t>(*length));
        data[*length] = '\0';
        uint32_t mask[2] = {0, 0};
        if (request->location) memcpy(mask, request->location->levelMask, sizeof(mask));
        state->lastReplyTime = LocationClock();
        rc = ParseScriptReply(state, mask, &piece, length, &replaced);
    }
    if (rc) {
        if (data) CSFreeMem(data);
        PRSxSetStatus(request, "Error converting JXSC Response.", STATUS_ERROR);
        if (request->dialog)
            PRSxPostDialog(request, UM_PCF_REPLY, request->command);
        else if (request->callback)
            request->callback(request, request->command, nullptr, 0, 1, nullptr);
        return nullptr;
    }
    if (replaced) CSFreeMem(data); // the piece's copy; the record replaces it
    if (state->done) PRSxScriptDone(request, state);
    if (!replaced) {
        CSFreeMem(data);
        return nullptr;
    }
    *handled = false;
    return piece;
}

// A reply of a list request whose place a later refresh of its side took: the list shows that
// one's answer, never the two merged, so this one is stored and shown nowhere; its end is only
// marked.
void PRSxPassOver(PendingRequest* request, const PCFHeader& header) {
    if (header.Control != JXCFC_LAST) return;
    request->done = 1;
    PRSxMarkAnswered(request);
}

void PRSxErrorReply(PendingRequest* request, const void* message, int32_t length,
                    const PCFHeader& header, const JXMD* md) {
    DialogWords* dialog = request->dialog;
    bool accepted = false;
    if (dialog && PCFRepliesFillList(request->templ, header.Command))
        accepted = AccessDialogReplies.addToListArea(dialog, request->side, md->MsgId, message,
                                                     length) != 0;
    char text[PENDING_TEXT] = "";
    uint32_t level = STATUS_ERROR;
    if (!accepted) PRSxErrorText(request, message, length, header, text, sizeof(text), &level);
    if (header.Control == JXCFC_LAST) {
        request->done = 1;
        if (dialog && request->side) {
            PRSxMarkAnswered(request);
            AccessDialogReplies.listComplete(dialog, request->side);
        }
    }
    if (dialog) AccessDialogReplies.setTitle(dialog, "");
    if (text[0]) PRSxSetStatus(request, text, level);
    // One call of the callback per reply; the request's done flag tells the end.
    if (request->callback) request->callback(request, header.Command, message, length, 1, text);
    if (dialog) PRSxPostDialog(request, UM_PCF_REPLY, header.Command);
}

void PRSxSuccessReply(PendingRequest* request, const void* message, int32_t length,
                      const PCFHeader& header, const JXMD* md) {
    DialogWords* dialog = request->dialog;
    bool last = header.Control == JXCFC_LAST;
    char text[PENDING_TEXT] = "";
    if (last) {
        PRSxCompletionText(request, text, sizeof(text));
        request->done = 1;
    }
    if (request->callback) {
        request->callback(request, header.Command, message, length, 0, last ? text : "");
    } else if (dialog && PCFStoresReply(request->templ, header.Command)) {
        char error[120];
        bool list = PRSxIsListTemplate(request->templ);
        int rc = list ? AccessDialogReplies.addToListArea(dialog, request->side, md->MsgId, message,
                                                          length)
                      : AccessDialogReplies.dialogReply(dialog, dialog->record, request->location,
                                                        request->templ, message, length);
        if (rc == PCF_REPLY_MALFORMED || rc >= 1000) {
            // A reply that cannot be read ends its request: what came before it stays shown,
            // and whatever the queue manager still sends for it is passed over.
            snprintf(error, sizeof(error),
                     "Malformed reply received (error %ld): the request has ended.",
                     static_cast<long>(rc));
            request->done = 1;
            if (list && request->side) {
                PRSxMarkAnswered(request);
                AccessDialogReplies.listComplete(dialog, request->side);
            }
            AccessDialogReplies.setTitle(dialog, "");
            PRSxSetStatus(request, error, STATUS_ERROR);
            return;
        }
        if (rc) {
            snprintf(error, sizeof(error),
                     list ? "Error %ld receiving list." : "Error %ld receiving data.",
                     static_cast<long>(rc));
            PRSxSetStatus(request, error, STATUS_ERROR);
        }
    }
    if (!last) return;
    DialogAction* action = request->action;
    if (!dialog) {
        PRSxSetStatus(request, text, 0);
        return;
    }
    // Replies numbered beyond those read never came (a reply queue that could not take them),
    // or the list holds the most entries a list holds and dropped the objects after them: the
    // list shows what it holds, says it is incomplete, and is neither stamped as refreshed nor
    // exported.
    bool list = PRSxIsListTemplate(request->templ) && request->side;
    bool cut = list && !request->scriptState && header.MsgSeqNumber > request->repliesRead;
    if (cut)
        snprintf(text, sizeof(text), PCF_INCOMPLETE_TEXT, static_cast<long>(request->repliesRead),
                 static_cast<long>(header.MsgSeqNumber));
    if (!cut && list && request->side->entriesKept > 0) {
        cut = true;
        snprintf(text, sizeof(text), PCF_INCOMPLETE_TEXT,
                 static_cast<long>(request->side->entriesKept),
                 static_cast<long>(request->repliesRead));
    }
    bool stamp = action && (action->flags & AF_STAMP_TIMES) && !cut;
    if (stamp) PCFStampRefreshTimes(dialog);
    PRSxMarkAnswered(request);
    AccessDialogReplies.setTitle(dialog, "");
    AccessDialogReplies.showStatus(dialog, text, request->location,
                                   cut ? STATUS_ERROR : STATUS_DONE);
    if (stamp && (dialog->exportFlags & DLG_AUTO_EXPORT)) AccessTools.autoExport(dialog);
    if ((AppOptions.po3 & PO3_AUTO_UPDATE_LISTS) && action &&
        ((action->flags & AF_CONFIRM) || (action->mode & 0xE)))
        AccessDialogReplies.objectChanged(request->location, action, request->text, dialog);
}

// Whether the message is a command-format response whose header can be read: replies that
// are too short or are not responses are skipped before anything is read from them.
bool PRSxResponseHeader(const void* message, int32_t length, PCFHeader* header) {
    if (!message || length < PCF_HEADER_LENGTH) return false;
    memcpy(header, message, sizeof(*header));
    return header->Type == JXCFT_RESPONSE && header->StrucLength == PCF_HEADER_LENGTH;
}

// The header a script-window reply of a mainframe queue manager gets: last when the text is
// one of the end messages.
PCFHeader PRSxScriptWindowHeader(const PendingRequest* request, const void* reply, int32_t length) {
    bool last = false;
    for (const char* end : {"VKR9023I", "VKR9022I", "VKR9023E"})
        if (length >= 8 && memcmp(reply, end, 8) == 0) last = true;
    PCFHeader header =
        MakeCommandHeader(JXCFT_RESPONSE, request->command, last ? JXCFC_LAST : JXCFC_NOT_LAST);
    header.MsgSeqNumber = request->replySequence;
    return header;
}

// Processes a reply; answered is false for the failure reply the program makes itself for a
// request that could not be put, which shows nothing about whether the queue manager answers.
int PRSxProcess(Location* location, const JXMD* md, const void* reply, int32_t length,
                bool answered) {
    if (!md || !reply || length < 0) return 0;
    bool scriptFormat = PRSxScriptFormat(md);
    // A mainframe queue manager may pack the pieces of its answer into one message, separated
    // by NULs, with '*' at offset 8: each piece is a reply of its own. (A piece holds no NUL,
    // so a message already cut into pieces is taken as it is.)
    const char* text = static_cast<const char*>(reply);
    if (scriptFormat && length > 8 && text[8] == '*' &&
        memchr(text, '\0', static_cast<size_t>(length))) {
        for (int32_t at = 0; at < length;) {
            const char* nul =
                static_cast<const char*>(memchr(text + at, '\0', static_cast<size_t>(length - at)));
            int32_t n = nul ? static_cast<int32_t>(nul - text) - at : length - at;
            if (n > 0) PRSxProcess(location, md, text + at, n, answered);
            at += n + 1;
        }
        return 0;
    }
    PCFHeader header;
    if (!scriptFormat && !PRSxResponseHeader(reply, length, &header)) return 0;
    // A change of the location's status updates its view, which waits for the GUI thread: it
    // is made after lock 5 is let go. (The dialog services and the location's status text post
    // to the GUI thread from other threads, so they run under the lock.)
    bool clearNoReply = false;
    // A caller that already holds the lock (the broker answering an inquiry of this copy)
    // leaves the mark to the next reply taken without it.
    bool nested = CSLockDepth(CS_LOCK_REPLIES) > 0;
    CSLock(CS_LOCK_REPLIES);
    PendingRequest* request = FindPendingRequest(md->MsgId);
    void* converted = nullptr;
    if (request) {
        if (request->broker) {
            // The broker frees its requests itself: this one may be gone afterwards.
            clearNoReply = answered;
            BrokerProcessReply(request, reply, md, location);
        } else {
            request->replySequence = ReadMessageId(md->MsgId).sequence;
            clearNoReply = answered;
            if (!scriptFormat) {
                request->repliesRead++;
                if (header.MsgSeqNumber > request->highestSequence)
                    request->highestSequence = header.MsgSeqNumber;
            }
            // The dialog's timer counts silence from the side's last reply.
            if (request->side)
                __atomic_fetch_add(&request->side->repliesHeard, 1u, __ATOMIC_RELAXED);
            bool scriptWindow = request->action && (request->action->flags & AF_SCRIPT_WINDOW);
            const void* message = reply;
            bool handled = false;
            if (scriptFormat && !scriptWindow) {
                converted = PRSxConvertScript(request, reply, &length, &handled);
                message = converted;
                if (converted && !PRSxResponseHeader(converted, length, &header)) handled = true;
            } else if (scriptFormat && scriptWindow && request->location &&
                       (request->location->options & LO_XRS)) {
                // The answer text of a script-command window. (The program's own failure
                // reply of a command that could not be put is in the command format, and is
                // taken as such below.)
                header = PRSxScriptWindowHeader(request, reply, length);
                request->done = 0;
            } else if (scriptFormat) {
                handled = true; // a script text nobody converts
            }
            if (!handled) {
                if (request->supersededBy)
                    PRSxPassOver(request, header);
                else if (header.Reason != 0)
                    PRSxErrorReply(request, message, length, header, md);
                else
                    PRSxSuccessReply(request, message, length, header, md);
            }
            if (request->done) PRSxPostDialog(request, UM_PCF_UPDATE_DIALOG, 0);
            if (request->done && !request->keep) FreePendingRequest(request);
        }
    }
    if (converted) CSFreeMem(converted);
    CSUnlock(CS_LOCK_REPLIES);
    // The queue manager answers: a monitor message lost before this (while it was down, say)
    // no longer counts as unanswered.
    if (clearNoReply && location) InterlockedExchange(&location->lastAnswer, LocationClock());
    // With lock 5 released: these may wait for the GUI thread.
    if (clearNoReply && location && !nested) SetLocationStatus(location, 0, LS_NO_REPLY, 0);
    return 0;
}

} // namespace

int ProcessResponse(Location* location, const JXMD* md, const void* reply, int32_t length) {
    return PRSxProcess(location, md, reply, length, true);
}

void ExpireScriptReplies(int32_t now) {
    CSLock(CS_LOCK_REPLIES);
    for (CSListNode* n = PendingRequests.first; n;) {
        CSListNode* next = n->next;
        auto* request = reinterpret_cast<PendingRequest*>(n);
        ScriptReplyState* state = request->scriptState;
        if (state && !state->done && now - state->lastReplyTime >= SCRIPT_REPLY_TIMEOUT) {
            // The answer never carried its end message: the command ends as failed.
            char text[120];
            int length = snprintf(text, sizeof(text), SCRIPT_TIMEOUT_TEXT,
                                  static_cast<long>(SCRIPT_REPLY_TIMEOUT));
            if (state->text) CSFreeMem(state->text);
            state->text = static_cast<char*>(CSGetMem(static_cast<size_t>(length) + 1));
            if (state->text) memcpy(state->text, text, static_cast<size_t>(length) + 1);
            state->textPresent = 1;
            // A caller told the command's reason must not take it for a success.
            if (!state->reasonNumber) state->reasonNumber = JXRC_NO_MSG_AVAILABLE;
            state->done = 1;
            PRSxScriptDone(request, state);
            PRSxPostDialog(request, UM_PCF_UPDATE_DIALOG, 0);
            if (!request->keep) FreePendingRequest(request);
        }
        n = next;
    }
    CSUnlock(CS_LOCK_REPLIES);
}

void FailPendingRequest(Location* location, const void* messageId, int32_t reason) {
    int32_t command = 0;
    CSLock(CS_LOCK_REPLIES);
    PendingRequest* request = FindPendingRequest(messageId);
    if (request) command = request->command;
    CSUnlock(CS_LOCK_REPLIES);
    if (!request) return;
    PCFHeader header = MakeCommandHeader(JXCFT_RESPONSE, command, JXCFC_LAST, reason);
    JXMD md = JXMD_DEFAULT;
    md.MsgType = JXMT_REPLY;
    memcpy(md.Format, JXFMT_ADMIN, 8);
    memcpy(md.MsgId, messageId, sizeof(md.MsgId));
    PRSxProcess(location, &md, &header, PCF_HEADER_LENGTH, false);
}
