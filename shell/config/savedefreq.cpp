// The request commands 1020 to 1025 of the saved dialog definitions, served on a location's
// reply reader thread: each request is read whole and checked before anything is done; an
// inquiry is answered from the tree under its lock; a change is handed to the GUI thread (a
// queue and a message without parameters), which alone changes the tree, and the reader
// replies once the GUI thread has said what it did.
#include "savedefs.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cmdline.h"
#include "cssettings.h"
#include "cstrace.h"
#include "jxapi.h"
#include "ownids.h"
#include "ownreq.h"
#include "pcfdlg.h"
#include "pcfmsg.h"
#include "shell.h"
#include "textutil.h"

// Milliseconds that DdrHandOver gives the GUI thread to take a change off the queue, 10000 being
// ten seconds. It limits only the wait for the taking: once a change is taken, the reader waits
// without limit, because the change can no longer be withdrawn.
DWORD DlgDefHandOverMs = 10000;
// DdrError, DdrSendBytes and DdrSendEnd send through this pointer and do not call SendReply by
// name, so a replacement set here gets the refusals, the inquiry replies and the list ends alike.
int (*DlgDefSendReply)(ReplyRouting* routing, PCFMsgCursor* reply, int last) = SendReply;

namespace {

constexpr int32_t DDR_INFO = 100004;     // the outcome of a change, or a refusal, as a text
constexpr int32_t DDR_NO_MATCH = 100009; // no definition matched
constexpr int32_t DDR_REPLY_BLOCK = 2000;
constexpr int32_t DDR_ERROR_BLOCK = 200;
constexpr int DDR_WANTED_MAX = 64;

// One parameter of the requests: its id, whether it is a string, the mask bit it sets.
struct DdrParm {
    int32_t id;
    bool text;
    uint32_t bit;
};
// DdrRead uses the table twice: to check the type of a given parameter and to turn the ids of the
// wanted list into mask bits. The row with id 0 ends the search in DdrFind and has to stay last. A
// new row also needs its case in DdrStore, DdrInquiryReply and DlgDefCopyFields to have its full
// effect.
constexpr DdrParm DdrParms[] = {
    {MYIA_PD_ID, false, DDM_NUMBER},
    {MYCA_PD_QMNAME, true, DDM_QMNAME},
    {MYIA_PD_TYPE, false, DDM_TYPE},
    {MYCA_PD_FILTER, true, DDM_FILTER},
    {MYIA_PD_RESTORE, false, DDM_RESTORE},
    {MYIA_PD_X, false, DDM_X},
    {MYIA_PD_Y, false, DDM_Y},
    {MYIA_PD_CX, false, DDM_CX},
    {MYIA_PD_CY, false, DDM_CY},
    {MYIA_PD_INITIAL_REFRESH, false, DDM_INITIAL_REFRESH},
    {MYIA_PD_AUTO_START, false, DDM_AUTO_START},
    {10107, false, DDM_OPEN},
    {10108, false, DDM_REFRESH},
    {10110, true, DDM_OBJECT},
    {10109, true, DDM_NAME},
    {10115, false, DDM_BUTTONS},
    {10116, false, DDM_FIELDS},
    {10117, false, DDM_FILTER_LINE},
    {10130, false, DDM_TITLE_LINE},
    {20, false, DDM_QUEUE_TYPE},
    {1511, false, DDM_CHANNEL_TYPE},
    {10126, false, DDM_X2},
    {10127, false, DDM_Y2},
    {10128, false, DDM_CX2},
    {10129, false, DDM_CY2},
    {10121, false, DDM_EXPORT_AUTO},
    {10124, false, DDM_EXPORT_APPEND},
    {10125, false, DDM_EXPORT_DIFFERENCES},
    {10122, false, DDM_EXPORT_TYPE},
    {10123, true, DDM_EXPORT_FILE},
    {0, false, 0},
};
constexpr int32_t DDR_WANTED_LIST = 10106;

const DdrParm* DdrFind(int32_t id) {
    for (const DdrParm* p = DdrParms; p->id; ++p)
        if (p->id == id) return p;
    return nullptr;
}

// A request as read: the fields given, the mask of them, the attributes wanted in replies.
struct DdrRequest {
    int32_t command = 0;
    // A bit is set only for a field the request really gave, which lets DlgDefCopyFields leave the
    // others alone; the defaults that DdrRead puts into def set no bit.
    uint32_t mask = 0;
    DialogDefinition def;
    bool listGiven = false;
    uint32_t wanted = 0;
};

// The outcome the GUI thread reports for a change.
struct DdrOutcome {
    int matched = 0;
    int32_t number = 0;
    int32_t reason = 0; // a failure reason, or 0
};

// One change waiting for the GUI thread. The reader owns it; the queue holds it only while
// it waits (DdrMutex).
struct DdrChange {
    DdrRequest request;
    DdrOutcome outcome;
    int taken = 0;
    int done = 0;
};

std::mutex DdrMutex; // guards DdrQueue and the taken and done words of every change
std::condition_variable DdrDone;
std::deque<DdrChange*> DdrQueue;

// Copies a counted string, which need not end in NUL, without its trailing blanks and NULs. With a
// size of 5, the nine bytes "ABCDEFG  " shrink to 7 and are then cut to 4, giving "ABCD". A value
// of blanks only becomes the empty string, which DdrCheck treats like a missing queue manager
// name.
void DdrCopyText(char* target, size_t size, const void* value, int32_t length) {
    size_t n = static_cast<size_t>(length);
    const char* text = static_cast<const char*>(value);
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\0'))
        n--;
    if (n >= size) n = size - 1; // cut to the field, never beyond it
    memcpy(target, text, n);
    target[n] = '\0';
}

void DdrError(ReplyRouting* routing, int32_t command, int32_t reason, int32_t id1, int32_t value1,
              int32_t id2, int32_t value2, const char* text) {
    char buffer[DDR_ERROR_BLOCK];
    PCFMsgCursor reply;
    if (FormatErrorReply(&reply, buffer, DDR_ERROR_BLOCK, command, reason, id1, value1, id2, value2,
                         text) == 0)
        DlgDefSendReply(routing, &reply, 1);
}

// Stores one value of the request into the definition.
int32_t DdrStore(DdrRequest* r, const DdrParm* p, int32_t v, const void* value, int32_t length) {
    DialogDefinition* d = &r->def;
    DialogState* s = &d->state;
    switch (p->id) {
    case MYIA_PD_ID:
        d->number = v;
        break;
    case MYCA_PD_QMNAME:
        DdrCopyText(d->qmName, sizeof(d->qmName), value, length);
        break;
    case MYIA_PD_TYPE:
        if (!DlgTypeFind(v)) return JXRCCF_ATTR_VALUE_ERROR;
        d->type = v;
        break;
    case MYCA_PD_FILTER:
        DdrCopyText(s->filter, sizeof(s->filter), value, length);
        break;
    case MYIA_PD_RESTORE:
        if (v < 0 || v > 2) return JXRCCF_ATTR_VALUE_ERROR;
        s->restore = v;
        break;
    case MYIA_PD_X:
    case MYIA_PD_Y:
    case MYIA_PD_CX:
    case MYIA_PD_CY:
        // The index needs the four ids to be consecutive in the order x, y, cx, cy, giving 0 to 3.
        // The second set below fills 4 to 7, so 10128 goes to 4 + 10128 - 10126 = 6.
        s->place[p->id - MYIA_PD_X] = v;
        break;
    case 10126:
    case 10127:
    case 10128:
    case 10129:
        s->place[4 + p->id - 10126] = v;
        break;
    case MYIA_PD_INITIAL_REFRESH:
        s->initialRefresh = v;
        break;
    case MYIA_PD_AUTO_START:
        d->autoStart = v;
        break;
    case 10107: // answered, never set
        break;
    case 10108:
        if (v < 0) return JXRCCF_ATTR_VALUE_ERROR;
        s->refreshInterval = v;
        break;
    case 10110:
        DdrCopyText(s->objectName, sizeof(s->objectName), value, length);
        break;
    case 10109:
        DdrCopyText(d->name, sizeof(d->name), value, length);
        break;
    case 10115:
        s->buttons = v;
        break;
    case 10116:
        s->fields = v;
        break;
    case 10117:
        s->filterLine = v;
        break;
    case 10130:
        s->titleLine = v;
        break;
    case 20:
    case 1511:
        // Both ids share one field, so if a request gives both, the later one stays. A value of -1
        // becomes DLGDEF_NOT_SET, which the inquiry and the profile writer leave out.
        s->objectType = v == -1 ? DLGDEF_NOT_SET : v;
        break;
    case 10121:
    case 10124:
    case 10125: {
        int32_t bit = p->id == 10121   ? DLGDEF_EXPORT_AUTO
                      : p->id == 10124 ? DLGDEF_EXPORT_APPEND
                                       : DLGDEF_EXPORT_DIFFERENCES;
        // Each of the three ids governs one bit of exportWord: 1 sets it, 0 clears it, and the
        // other two keep what earlier parameters made of them. Other values are refused, not taken
        // as true.
        if (v != 0 && v != 1) return JXRCCF_ATTR_VALUE_ERROR;
        s->exportWord = v ? (s->exportWord | bit) : (s->exportWord & ~bit);
        break;
    }
    case 10122:
        s->exportType = v;
        break;
    case 10123:
        DdrCopyText(s->exportFile, sizeof(s->exportFile), value, length);
        break;
    }
    r->mask |= p->bit;
    return 0;
}

// Reads the whole request; false after an error reply.
bool DdrRead(ReplyRouting* routing, PCFMsgCursor* cursor, DdrRequest* r) {
    DlgDefInit(&r->def);
    DialogState* s = &r->def.state;
    // A created dialog has these four switched on unless the request says otherwise. A change is
    // not affected, since their mask bits stay clear until the request names them.
    s->buttons = s->fields = s->filterLine = s->titleLine = 1;
    PCFMsgParm parm;
    int32_t rc;
    while (PCFMsgNextParm(cursor, &parm, &rc)) {
        auto& [count, length, type, id, value] = parm;
        if (id == DDR_WANTED_LIST) {
            if (type != PCF_INTEGER_LIST) {
                DdrError(routing, r->command, JXRCCF_ATTR_VALUE_ERROR, 0, 0, JXIACF_ERROR_ID, id,
                         nullptr);
                return false;
            }
            r->listGiven = true;
            // Only the first 64 entries are looked at; later ones are neither used nor checked. An
            // empty list is valid and leaves wanted at 0.
            for (int32_t i = 0; i < count && i < DDR_WANTED_MAX; i++) {
                int32_t wanted;
                memcpy(&wanted, static_cast<const char*>(value) + 4 * i, 4);
                const DdrParm* p = DdrFind(wanted);
                if (!p) {
                    DdrError(routing, r->command, JXRCCF_ATTR_VALUE_ERROR, 0, 0, JXIACF_ERROR_ID,
                             wanted, nullptr);
                    return false;
                }
                r->wanted |= p->bit;
            }
            continue;
        }
        const DdrParm* p = DdrFind(id);
        if (!p) {
            DdrError(routing, r->command, JXRCCF_CFIN_PARM_ID_ERROR, 0, 0, JXIACF_SELECTOR, id,
                     nullptr);
            return false;
        }
        int32_t v = 0;
        if ((p->text && type != PCF_STRING) || (!p->text && type != PCF_INTEGER)) {
            DdrError(routing, r->command, JXRCCF_ATTR_VALUE_ERROR, 0, 0, JXIACF_ERROR_ID, id,
                     nullptr);
            return false;
        }
        if (!p->text) memcpy(&v, value, 4);
        // DdrStore gives 0 or a reason code. The first refusal ends the reading, and since nothing
        // has been applied yet, a request is carried out with all its parameters or not at all.
        if (int32_t reason = DdrStore(r, p, v, value, length)) {
            DdrError(routing, r->command, reason, 0, 0, JXIACF_ERROR_ID, id, nullptr);
            return false;
        }
    }
    // The loop ends in the same way at the regular end and at a reading error, so only the return
    // code tells them apart. A message that breaks off must not pass as a shorter request, which
    // would then be applied.
    if (rc != PCF_RC_NO_MORE_PARMS) {
        DdrError(routing, r->command, rc, 0, 0, 0, 0, nullptr);
        return false;
    }
    return true;
}

// The checks of a request before it is applied; false after an error reply.
bool DdrCheck(ReplyRouting* routing, const DdrRequest* r) {
    int32_t command = r->command;
    const DialogDefinition* d = &r->def;
    // Without a list of wanted attributes only one definition is answered, so a pattern that could
    // match several is refused. With a list, wildcards are allowed and DdrMatches resolves them.
    if (command == MYCMD_INQUIRE_DIALOG && !r->listGiven &&
        (strchr(d->qmName, '*') || strchr(d->qmName, '?'))) {
        DdrError(routing, command, DDR_INFO, 0, 0, MYPCFA_ERROR_MESSAGE, 0,
                 "Queue Manager can not contain wildcard.");
        return false;
    }
    int32_t missing = 0;
    if ((command == MYCMD_DELETE_DIALOG || command == MYCMD_CHANGE_DIALOG) &&
        !(r->mask & DDM_NUMBER))
        missing = MYIA_PD_ID;
    if (command == MYCMD_CREATE_DIALOG && !(r->mask & DDM_TYPE)) missing = MYIA_PD_TYPE;
    if (missing) {
        DdrError(routing, command, JXRCCF_CFIN_PARM_ID_ERROR, 0, 0, JXIACF_PARAMETER_ID, missing,
                 nullptr);
        return false;
    }
    if (command == MYCMD_CREATE_DIALOG && d->type != DLGDEF_TYPE_LIST &&
        d->type != DLGDEF_TYPE_EVENTS && d->type != DLGDEF_TYPE_CONSOLE &&
        (!(r->mask & DDM_QMNAME) || !d->qmName[0])) {
        DdrError(routing, command, JXRCCF_CFST_PARM_ID_ERROR, 0, 0, JXIACF_PARAMETER_ID,
                 MYCA_PD_QMNAME, nullptr);
        return false;
    }
    return true;
}

// Conditions that were given must all hold; those not given do not narrow the choice. Definitions
// named DLGDEF_AUTOMATIC match only while SwitchDebug is on, and the number counts only in a
// request without a wanted list. The caller holds the lock, as d lies in the tree.
bool DdrMatches(const DdrRequest* r, const DialogDefinition* d) {
    if (strcmp(d->name, DLGDEF_AUTOMATIC) == 0 && !SwitchDebug) return false;
    if (!r->listGiven && (r->mask & DDM_NUMBER) && d->number != r->def.number) return false;
    if ((r->mask & DDM_TYPE) && d->type != r->def.type) return false;
    if ((r->mask & DDM_QMNAME) &&
        !UtilMatchWild(d->qmName, static_cast<int>(strlen(d->qmName)), r->def.qmName,
                       static_cast<int>(strlen(r->def.qmName))))
        return false;
    return true;
}

void DdrAddInt(PCFMsgCursor* c, int32_t id, int32_t v) {
    int32_t cc, rc;
    PCFMsgAdd(c, PCF_INTEGER, id, &v, 4, 0, &cc, &rc);
}

void DdrAddText(PCFMsgCursor* c, int32_t id, const char* text) {
    int32_t cc, rc;
    PCFMsgAdd(c, PCF_STRING, id, text, PCF_LEN_WITH_NUL, 0, &cc, &rc);
}

// One inquiry reply for a definition, the wanted attributes after the three that name it.
std::string DdrInquiryReply(int32_t command, const DialogDefinition* d, uint32_t wanted) {
    // The reply is built in a block of its own and returned as a copy, so it can be sent after the
    // lock is gone. An empty string means that the message could not be started.
    std::vector<char> block(DDR_REPLY_BLOCK);
    void* slot = block.data();
    PCFMsgCursor c;
    int32_t cc, rc;
    PCFMsgCreate(&c, &slot, DDR_REPLY_BLOCK, 0, command, &cc, &rc);
    if (cc == JXCC_FAILED) return std::string();
    const DialogState* s = &d->state;
    DdrAddInt(&c, MYIA_PD_ID, d->number);
    DdrAddInt(&c, MYIA_PD_TYPE, d->type);
    DdrAddText(&c, MYCA_PD_QMNAME, d->qmName);
    if (wanted & DDM_NAME) DdrAddText(&c, 10109, d->name);
    if (wanted & DDM_OBJECT) DdrAddText(&c, 10110, s->objectName);
    if (wanted & DDM_FILTER) DdrAddText(&c, MYCA_PD_FILTER, s->filter);
    if ((wanted & DDM_REFRESH) && s->refreshInterval) DdrAddInt(&c, 10108, s->refreshInterval);
    if (wanted & DDM_EXPORT_AUTO) DdrAddInt(&c, 10121, (s->exportWord & DLGDEF_EXPORT_AUTO) != 0);
    if (wanted & DDM_EXPORT_APPEND)
        DdrAddInt(&c, 10124, (s->exportWord & DLGDEF_EXPORT_APPEND) != 0);
    if (wanted & DDM_EXPORT_DIFFERENCES)
        DdrAddInt(&c, 10125, (s->exportWord & DLGDEF_EXPORT_DIFFERENCES) != 0);
    if ((wanted & DDM_EXPORT_FILE) && s->exportFile[0]) DdrAddText(&c, 10123, s->exportFile);
    if (wanted & DDM_EXPORT_TYPE) DdrAddInt(&c, 10122, s->exportType);
    if (wanted & DDM_OPEN) DdrAddInt(&c, 10107, d->open != nullptr);
    if (wanted & DDM_RESTORE) DdrAddInt(&c, MYIA_PD_RESTORE, s->restore);
    // One field serves both kinds of object type, so the dialog type decides under which id it
    // goes out: type 1 gives id 20, type 2 gives id 1511. Other dialog types give neither, even if
    // the field is set.
    bool typeSet = s->objectType != DLGDEF_NOT_SET && s->objectType != 0;
    if (typeSet && d->type == 2 && (wanted & DDM_CHANNEL_TYPE)) DdrAddInt(&c, 1511, s->objectType);
    if (typeSet && d->type == 1 && (wanted & DDM_QUEUE_TYPE)) DdrAddInt(&c, 20, s->objectType);
    // Ids, mask bits and the place array run in step: index 5 is 10127, DDM_Y2 and place[5]. An
    // unset placement is left out, while 0 is a real coordinate and is sent.
    const int32_t placeIds[8] = {MYIA_PD_X, MYIA_PD_Y, MYIA_PD_CX, MYIA_PD_CY,
                                 10126,     10127,     10128,      10129};
    const uint32_t placeBits[8] = {DDM_X, DDM_Y, DDM_CX, DDM_CY, DDM_X2, DDM_Y2, DDM_CX2, DDM_CY2};
    for (int i = 0; i < 8; i++)
        if ((wanted & placeBits[i]) && s->place[i] != DLGDEF_NOT_SET)
            DdrAddInt(&c, placeIds[i], s->place[i]);
    if (wanted & DDM_INITIAL_REFRESH) DdrAddInt(&c, MYIA_PD_INITIAL_REFRESH, s->initialRefresh);
    if (wanted & DDM_AUTO_START) DdrAddInt(&c, MYIA_PD_AUTO_START, d->autoStart);
    if (wanted & DDM_BUTTONS) DdrAddInt(&c, 10115, s->buttons);
    if (wanted & DDM_TITLE_LINE) DdrAddInt(&c, 10130, s->titleLine);
    if (wanted & DDM_FIELDS) DdrAddInt(&c, 10116, s->fields);
    if (wanted & DDM_FILTER_LINE) DdrAddInt(&c, 10117, s->filterLine);
    return std::string(c.message, static_cast<size_t>(c.position));
}

void DdrSendBytes(ReplyRouting* routing, std::string bytes, int last) {
    PCFMsgCursor c = {};
    memcpy(c.eyeCatcher, "JXPP", 4);
    c.message = bytes.data();
    c.position = c.size = static_cast<int32_t>(bytes.size());
    DlgDefSendReply(routing, &c, last);
}

// An empty reply that ends a list of replies.
void DdrSendEnd(ReplyRouting* routing, int32_t command) {
    char buffer[PCF_HEADER_LENGTH];
    void* slot = buffer;
    PCFMsgCursor c;
    int32_t cc, rc;
    PCFMsgCreate(&c, &slot, sizeof(buffer), 0, command, &cc, &rc);
    if (cc != JXCC_FAILED) DlgDefSendReply(routing, &c, 1);
}

void DdrInquire(ReplyRouting* routing, const DdrRequest* r) {
    uint32_t wanted = r->listGiven ? r->wanted : 0xFFFFFFFF;
    std::vector<std::string> replies;
    DlgDefLock();
    for (CSTreeNode* n = CSTreeFirst(DialogDefinitions); n; n = n->next) {
        auto* d = reinterpret_cast<const DialogDefinition*>(n);
        if (!DdrMatches(r, d)) continue;
        replies.push_back(DdrInquiryReply(r->command, d, wanted));
        if (!r->listGiven) break;
    }
    DlgDefUnlock();
    // Sent once the lock is let go: a reply to this copy goes straight to reply processing.
    for (std::string& bytes : replies)
        if (bytes.empty()) {
            // The check runs over all replies before the first is sent, so a failure gives one
            // error reply and not a list that breaks off.
            DdrError(routing, r->command, JXRC_STORAGE_NOT_AVAILABLE, 0, 0, 0, 0, nullptr);
            return;
        }
    if (replies.empty()) {
        DdrError(routing, r->command, DDR_NO_MATCH, 0, 0, MYPCFA_ERROR_MESSAGE, 0,
                 "No matching dialog found");
        return;
    }
    if (!r->listGiven) {
        DdrSendBytes(routing, replies[0], 1);
        return;
    }
    for (std::string& bytes : replies)
        DdrSendBytes(routing, bytes, 0);
    DdrSendEnd(routing, r->command);
}

// Applies one change on the GUI thread.
DdrOutcome DdrApply(const DdrRequest* r) {
    DdrOutcome out;
    if (r->command == MYCMD_CREATE_DIALOG) {
        DialogDefinition* added = nullptr;
        if (DlgDefAdd(&r->def, &added) != 0) {
            out.reason = JXRC_STORAGE_NOT_AVAILABLE;
            return out;
        }
        out.matched = 1;
        out.number = added->number;
    } else {
        DialogDefinition* d = DlgDefFind(r->def.number);
        if (!d || (strcmp(d->name, DLGDEF_AUTOMATIC) == 0 && !SwitchDebug)) return out;
        out.matched = 1;
        // Has to be read before the delete below, after which d no longer points to a definition.
        out.number = d->number;
        switch (r->command) {
        case MYCMD_DELETE_DIALOG:
            DlgDefDelete(d);
            break;
        case MYCMD_CHANGE_DIALOG:
            DlgDefLock();
            DlgDefCopyFields(d, &r->def, r->mask);
            DlgDefUnlock();
            break;
        case MYCMD_SHOW_DIALOG:
            // The message carries the number, not the pointer, so a definition deleted before the
            // message is handled is not reached through a dead pointer.
            PostMessageA(MainWindow, UM_DIALOG_SHOW, 0, d->number);
            break;
        case MYCMD_START_DIALOG:
            PostMessageA(MainWindow, UM_DIALOG_START, 0, d->number);
            break;
        }
    }
    PCFMarkDialogsStale(1020, nullptr);
    return out;
}

// Hands the change to the GUI thread and waits for its outcome; false when the GUI thread did
// not take it in time (it is then withdrawn, nothing done).
bool DdrHandOver(DdrChange* change) {
    // On the GUI thread itself waiting would only run into the time limit, since the same thread
    // would have to empty the queue; it applies the change directly. So does a caller while no GUI
    // thread id is set.
    if (GuiThreadId == 0 || GetCurrentThreadId() == GuiThreadId) {
        change->outcome = DdrApply(&change->request);
        return true;
    }
    std::unique_lock<std::mutex> hold(DdrMutex);
    DdrQueue.push_back(change);
    if (!MainWindow || !PostMessageA(MainWindow, UM_DLGDEF_CHANGES, 0, 0)) {
        DdrQueue.pop_back();
        return false;
    }
    // Taking a change sends no notification, so the wait ends with the done signal or at the time
    // limit, when the condition is tried once more. If the change has been taken by then, the GUI
    // thread is using the caller's object and the reader has to stay until done is set.
    if (DdrDone.wait_for(hold, std::chrono::milliseconds(DlgDefHandOverMs),
                         [&] { return change->done || change->taken; })) {
        DdrDone.wait(hold, [&] { return change->done != 0; });
        return true;
    }
    // The change was not taken and the mutex is held again, so the GUI thread cannot get hold of
    // it during the removal. Its message stays posted and finds the queue empty or serves another
    // change.
    for (auto it = DdrQueue.begin(); it != DdrQueue.end(); ++it)
        if (*it == change) {
            DdrQueue.erase(it);
            break;
        }
    return false;
}

const char* DdrOutcomeText(int32_t command) {
    switch (command) {
    case MYCMD_DELETE_DIALOG:
        return "Dialog deleted";
    case MYCMD_CHANGE_DIALOG:
        return "Dialog changed";
    case MYCMD_START_DIALOG:
        return "Dialog started";
    case MYCMD_CREATE_DIALOG:
        return "Dialog created";
    default:
        return nullptr;
    }
}

} // namespace

// Empties the whole queue on each call, so one message may serve several changes and a later one
// may find nothing. DdrMutex is let go while DdrApply works, so readers can queue or withdraw
// other changes meanwhile.
void DlgDefTakeChanges() {
    for (;;) {
        DdrChange* change = nullptr;
        {
            std::lock_guard<std::mutex> hold(DdrMutex);
            if (DdrQueue.empty()) return;
            change = DdrQueue.front();
            DdrQueue.pop_front();
            change->taken = 1;
        }
        DdrOutcome outcome = DdrApply(&change->request);
        {
            std::lock_guard<std::mutex> hold(DdrMutex);
            // The outcome is stored before done and under the same lock, since the reader may read
            // it, and free the change, as soon as it sees done. After this block the change must
            // not be touched; DdrDone is global and wakes all waiting readers, each of which
            // checks its own change.
            change->outcome = outcome;
            change->done = 1;
        }
        DdrDone.notify_all();
    }
}

// Returns 0 on every path; the sender learns the outcome from the reply alone. The change is owned
// here, and DdrHandOver returns only when the GUI thread is finished with it or never took it, so
// it can be freed at the end.
int DialogCommand(ReplyRouting* routing, PCFMsgCursor* request, int32_t command) {
    auto change = std::make_unique<DdrChange>();
    DdrRequest* r = &change->request;
    r->command = command;
    if (command < MYCMD_INQUIRE_DIALOG || command > MYCMD_CREATE_DIALOG) {
        DdrError(routing, command, JXRCCF_CFH_COMMAND_ERROR, 0, 0, 0, 0, nullptr);
        return 0;
    }
    if (!DdrRead(routing, request, r) || !DdrCheck(routing, r)) return 0;
    if (CSTraceOn) CSTrace(1, "Saved dialog request %d\n", static_cast<int>(command));
    if (command == MYCMD_INQUIRE_DIALOG) {
        DdrInquire(routing, r);
        return 0;
    }
    if (!DdrHandOver(change.get())) {
        DdrError(routing, command, JXRCCF_COMMAND_FAILED, 0, 0, MYPCFA_ERROR_MESSAGE, 0,
                 "The saved dialogs could not be changed now; nothing was done.");
        return 0;
    }
    const DdrOutcome& out = change->outcome;
    if (out.reason) {
        DdrError(routing, command, out.reason, 0, 0, 0, 0, nullptr);
    } else if (!out.matched) {
        DdrError(routing, command, DDR_NO_MATCH, 0, 0, MYPCFA_ERROR_MESSAGE, 0,
                 "No matching dialog found");
    } else if (command == MYCMD_SHOW_DIALOG) {
        DdrSendEnd(routing, command);
    } else {
        DdrError(routing, command, DDR_INFO, command == MYCMD_CREATE_DIALOG ? MYIA_PD_ID : 0,
                 out.number, MYPCFA_INFO_MESSAGE, 0, DdrOutcomeText(command));
    }
    return 0;
}
