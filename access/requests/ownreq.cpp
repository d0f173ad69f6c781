// The request processor: every message a reply reader reads enters here. Peer messages go to
// their handler, replies to reply processing, and the system's own requests are checked (the
// length, the header, the sender) and served, each answered with a reply or an error reply
// that goes back to the requester's reply-to queue, or straight to reply processing when the
// request came from this copy.
#include "ownreq.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "accesshooks.h"
#include "broker.h"
#include "cs.h"
#include "jxthread.h"
#include "location.h"
#include "lookup.h"
#include "msgreq.h"
#include "ownids.h"
#include "pcfmsg.h"
#include "pcfreply.h"
#include "csprofile.h"
#include "putreq.h"
#include "qaccess.h"
#include "roadpriv.h"

namespace {

constexpr int32_t ERROR_REPLY_SIZE = 200;

// The user this copy runs as (GetUserIdName's name, cut to a descriptor's 12 characters):
// read by the first reader that needs it, or set by tests; both under OrxOwnUserMutex.
std::mutex OrxOwnUserMutex;
char OrxOwnUser[13] = "";
bool OrxOwnUserSet = false;

// Cuts NULs, blanks, line feeds and tabs from the end of a 48-character name in place.
void OrxTrimName(char* name, size_t size) {
    for (size_t i = size; i > 0; i--) {
        char c = name[i - 1];
        if (c != '\0' && c != ' ' && c != '\n' && c != '\t') break;
        name[i - 1] = '\0';
    }
}

// A descriptor name field as a terminated text.
void OrxField(char* out, const char* field, size_t size) {
    memcpy(out, field, size);
    out[size] = '\0';
    OrxTrimName(out, size);
}

} // namespace

void DescriptorName(char* out, const char* field) {
    OrxField(out, field, 48);
}

namespace {

bool OrxSameUser(const char* a, const char* b) {
    size_t n = strlen(a);
    if (n != strlen(b) || n == 0) return false;
    for (size_t i = 0; i < n; i++)
        if (toupper(static_cast<unsigned char>(a[i])) != toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The 36-byte reply of a command that is not served: completion code 2 and the reason.
void OrxHeaderOnlyReply(ReplyRouting* routing, int32_t command, int32_t reason) {
    SendErrorReply(routing, command, reason, 0, 0, 0, 0, nullptr);
}

bool OrxFromThisCopy(const ReplyRouting* routing) {
    const Location* location = routing->location;
    if (!location) return true;
    char qm[49], queue[49];
    OrxField(qm, routing->request->ReplyToQMgr, 48);
    OrxField(queue, routing->request->ReplyToQ, 48);
    return strcmp(qm, location->qmName) == 0 && strcmp(queue, location->openReplyQueue) == 0;
}

// Refuses a request of an untrusted sender: an error reply and an event console entry.
void OrxRefuse(ReplyRouting* routing, int32_t command) {
    char text[160];
    char what[40];
    snprintf(what, sizeof(what), "request %d", static_cast<int>(command));
    FormatRefusal(text, sizeof(text), routing->request, what);
    if (CSTraceOn) CSTrace(1, "%s\n", text);
    Location* location = routing->location;
    AccessNetwork.consoleAdd(location ? -1 : 0, location ? location->qmName : nullptr, 0, nullptr,
                             JXRC_NOT_AUTHORIZED, 10, nullptr, -1, text);
    SendErrorReply(routing, command, JXRC_NOT_AUTHORIZED, 0, 0, MYPCFA_ERROR_MESSAGE, 0, text);
}

} // namespace

namespace {

void OrxSetOwnUser(const char* userId) {
    snprintf(OrxOwnUser, sizeof(OrxOwnUser), "%s", userId ? userId : "");
    OrxTrimName(OrxOwnUser, strlen(OrxOwnUser));
    OrxOwnUserSet = true;
}

} // namespace

void SetOwnUserId(const char* userId) {
    std::lock_guard<std::mutex> hold(OrxOwnUserMutex);
    OrxSetOwnUser(userId);
}

const char* OwnUserId() {
    std::lock_guard<std::mutex> hold(OrxOwnUserMutex);
    if (!OrxOwnUserSet) OrxSetOwnUser(GetUserIdName());
    return OrxOwnUser;
}

bool SenderTrusted(const JXMD* md) {
    char user[13];
    OrxField(user, md->UserIdentifier, 12);
    if (!user[0]) return false;
    // The user this copy runs as is always trusted: its own requests (the reader's stop among
    // them) come under that name.
    if (OrxSameUser(OwnUserId(), user)) return true;
    char name[64];
    for (const char* list = Profile.trust; *list;) {
        size_t n = strcspn(list, " ,;\t");
        if (n > 0) {
            snprintf(name, sizeof(name), "%.*s", static_cast<int>(n < 63 ? n : 63), list);
            // A descriptor carries 12 characters of a longer name.
            if (strlen(name) > 12) name[12] = '\0';
            if (OrxSameUser(name, user)) return true;
        }
        list += n;
        if (*list) list++;
    }
    return false;
}

void FormatRefusal(char* text, size_t size, const JXMD* md, const char* what) {
    char user[13], qm[49], queue[49];
    OrxField(user, md->UserIdentifier, 12);
    OrxField(qm, md->ReplyToQMgr, 48);
    OrxField(queue, md->ReplyToQ, 48);
    snprintf(text, size, "Refused %s from user '%s' (%s/%s): not a trusted user", what, user, qm,
             queue);
}

int SendReply(ReplyRouting* routing, PCFMsgCursor* reply, int last) {
    const JXMD* request = routing->request;
    if (request->MsgType != JXMT_REQUEST) return 0;
    auto* header = reinterpret_cast<PCFHeader*>(reply->message);
    header->Type = JXCFT_RESPONSE;
    header->Control = last ? JXCFC_LAST : JXCFC_NOT_LAST;
    int32_t length = reply->position;

    JXMD md = JXMD_DEFAULT;
    md.Report = JXRO_NONE;
    md.MsgType = JXMT_REPLY;
    md.Expiry = JXEI_UNLIMITED;
    md.Feedback = JXFB_NONE;
    md.Encoding = JXENC_NATIVE;
    md.CodedCharSetId = JXCCSI_Q_MGR;
    memcpy(md.Format, JXFMT_ADMIN, 8);
    md.Priority = JXPRI_PRIORITY_AS_Q_DEF;
    md.Persistence = JXPER_PERSISTENCE_AS_Q_DEF;
    memcpy(md.MsgId, request->MsgId, sizeof(md.MsgId));
    memset(md.CorrelId, 0, sizeof(md.CorrelId));
    memset(md.ReplyToQ, ' ', sizeof(md.ReplyToQ));
    memset(md.ReplyToQMgr, ' ', sizeof(md.ReplyToQMgr));

    Location* location = routing->location;
    if (!location || OrxFromThisCopy(routing)) {
        ProcessResponse(location, &md, reply->message, length);
        return 0;
    }
    char qm[49], queue[49];
    OrxField(qm, request->ReplyToQMgr, 48);
    OrxField(queue, request->ReplyToQ, 48);
    JXHOBJ hobj = -1;
    OpenHandleEntry* entry = nullptr;
    JXLONG cc, reason;
    OpenObjectCached(routing->hconn, routing->api, routing->cache, OHC_EXACT_OPTIONS, qm, nullptr,
                     JXOO_OUTPUT, 0, nullptr, 0, queue, &hobj, &entry, nullptr, &cc, &reason);
    char text[400];
    if (cc == JXCC_FAILED) {
        RoadxQueueError(text, sizeof(text), "Error opening queue", qm, queue, reason);
        AccessShell.operationalError(text, location, OPERR_LOCATION);
        return 0;
    }
    JXPMO pmo = JXPMO_DEFAULT;
    pmo.Options = JXPMO_NO_SYNCPOINT;
    pmo.Timeout = -1;
    routing->api->JXPUT(routing->hconn, hobj, &md, &pmo, length, reply->message, &cc, &reason);
    if (cc == JXCC_FAILED) {
        RoadxQueueError(text, sizeof(text), "Error putting to queue", qm, queue, reason);
        AccessShell.operationalError(text, location, OPERR_LOCATION);
        return 0;
    }
    if (DebugWindow && DebugMessages)
        AccessShell.debugMessage(location, 1, &md, reply->message, length);
    return 0;
}

int FormatErrorReply(PCFMsgCursor* reply, char* buffer, int32_t size, int32_t command,
                     int32_t reason, int32_t id1, int32_t value1, int32_t id2, int32_t value2,
                     const char* text) {
    void* slot = buffer;
    int32_t cc, rc;
    PCFMsgCreate(reply, &slot, size, 0, command, &cc, &rc);
    if (cc == JXCC_FAILED) return 1;
    auto* header = reinterpret_cast<PCFHeader*>(buffer);
    header->MsgSeqNumber = 1;
    header->CompCode = JXCC_FAILED;
    header->Reason = reason;
    if (id1 != 0) PCFMsgAdd(reply, PCF_INTEGER, id1, &value1, 4, 0, &cc, &rc);
    if (id2 == JXIACF_PARAMETER_ID || id2 == JXIACF_ERROR_ID || id2 == JXIACF_SELECTOR) {
        PCFMsgAdd(reply, PCF_INTEGER, id2, &value2, 4, 0, &cc, &rc);
    } else if ((id2 == MYPCFA_ERROR_MESSAGE || id2 == MYPCFA_INFO_MESSAGE) && text) {
        // The text with its terminating NUL, cut so that it fits: a requester rather sees
        // the start of the text than none of it.
        int32_t room = size - reply->position - 20 - 4;
        int32_t length = static_cast<int32_t>(strlen(text)) + 1;
        if (room > 0) {
            if (length > room) length = room;
            std::string cut(text, static_cast<size_t>(length - 1));
            PCFMsgAdd(reply, PCF_STRING, id2, cut.c_str(), length, 0, &cc, &rc);
        }
    }
    return 0;
}

int SendErrorReply(ReplyRouting* routing, int32_t command, int32_t reason, int32_t id1,
                   int32_t value1, int32_t id2, int32_t value2, const char* text) {
    char buffer[ERROR_REPLY_SIZE];
    PCFMsgCursor reply;
    if (FormatErrorReply(&reply, buffer, ERROR_REPLY_SIZE, command, reason, id1, value1, id2,
                         value2, text) != 0)
        return 0;
    return SendReply(routing, &reply, 1);
}

int ProcessCommand(ReplyRouting* routing, int* stop, const void* data, int32_t length) {
    if (length < PCF_HEADER_LENGTH || !data) return 0;
    PCFHeader header;
    memcpy(&header, data, sizeof(header));
    if (CSTraceOn) CSTrace(1, "Command(%d)\n", static_cast<int>(header.Command));
    // A header that is not a command's: its parameters are not read, and the requester
    // learns why.
    if (header.Type != JXCFT_COMMAND || header.StrucLength != PCF_HEADER_LENGTH ||
        header.ParameterCount < 0) {
        OrxHeaderOnlyReply(routing, header.Command, JXRCCF_CFH_TYPE_ERROR);
        return 0;
    }
    // A broker publication is taken only when its correlation id names one of this copy's
    // inquiries, whose registration the broker answers; the broker is not a trusted user.
    if (header.Command == JXCMD_PUBLISH) {
        if (routing->location) BrokerAdaptCommand(data, length, routing);
        return 0;
    }
    // Requests from the background worker are this copy's own; any other needs a trusted
    // sender, whatever it asks.
    if (routing->location && !SenderTrusted(routing->request)) {
        OrxRefuse(routing, header.Command);
        return 0;
    }
    PCFMsgCursor cursor;
    int32_t cc, rc;
    PCFMsgOpen(&cursor, data, length, &cc, &rc);
    if (cc == JXCC_FAILED) {
        OrxHeaderOnlyReply(routing, header.Command, rc);
        return 0;
    }
    switch (header.Command) {
    case MYCMD_STOP_READER:
        *stop = 1;
        return 0;
    case MYCMD_MESSAGE_DETAIL:
    case MYCMD_BROWSE_MESSAGES:
    case MYCMD_GET_MESSAGE:
    case MYCMD_COPY_MESSAGES:
    case MYCMD_MOVE_MESSAGES:
    case MYCMD_DELETE_MESSAGES:
    case MYCMD_CLOSE_QUEUE:
        // The message requests work on a location's queues and connection; the background
        // worker has neither.
        if (!routing->location) {
            OrxHeaderOnlyReply(routing, header.Command, JXRCCF_CFH_COMMAND_ERROR);
            return 0;
        }
        ServeMessageRequest(routing, &cursor, header.Command);
        return 0;
    case MYCMD_CREATE_EVENT:
    case MYCMD_CHANGE_EVENT:
    case MYCMD_DELETE_EVENT:
    case MYCMD_START_EVENT:
    case MYCMD_STOP_EVENT:
    case MYCMD_RESET_EVENT:
    case MYCMD_INQUIRE_EVENT:
        AccessNetwork.eventCommand(routing, &cursor, header.Command, LocationClock());
        return 0;
    case MYCMD_INQUIRE_CONSOLE:
    case MYCMD_DELETE_CONSOLE:
        AccessNetwork.consoleCommand(routing, &cursor, header.Command);
        return 0;
    case MYCMD_INQUIRE_DIALOG:
    case MYCMD_DELETE_DIALOG:
    case MYCMD_CHANGE_DIALOG:
    case MYCMD_SHOW_DIALOG:
    case MYCMD_START_DIALOG:
    case MYCMD_CREATE_DIALOG:
        AccessShell.dialogCommand(routing, &cursor, header.Command);
        return 0;
    case MYCMD_INQUIRE_SUBSCRIBERS:
    case MYCMD_INQUIRE_PUBLISHERS:
        BrokerInquire(&cursor, header.Command, routing);
        return 0;
    default:
        // Not served by this copy (1005, 1006 and every other code).
        OrxHeaderOnlyReply(routing, header.Command, JXRCCF_CFH_COMMAND_ERROR);
        return 0;
    }
}

int AnalyseCommand(Location* location, int* stop, JXHCONN hconn, JXMD* md, void* data,
                   int32_t length) {
    OrxTrimName(md->ReplyToQMgr, sizeof(md->ReplyToQMgr));
    OrxTrimName(md->ReplyToQ, sizeof(md->ReplyToQ));
    if (DebugWindow && DebugMessages) AccessShell.debugMessage(location, 0, md, data, length);
    ReplyRouting routing = {location, hconn, location ? LocationApi(location->getState) : nullptr,
                            location ? &location->getHandles : nullptr, md};
    if (memcmp(md->Format, JXFMT_NONE, 8) == 0) {
        HandlePeerMessage(&routing, md, data, length);
        return 0;
    }
    if (md->MsgType == JXMT_REQUEST || md->MsgType == JXMT_DATAGRAM) {
        ProcessCommand(&routing, stop, data, length);
        return 0;
    }
    if (md->MsgType != JXMT_REPLY) return 0;
    const char* bytes = static_cast<const char*>(data);
    bool script =
        memcmp(md->Format, JXFMT_COMMAND_1, 8) == 0 || memcmp(md->Format, JXFMT_COMMAND_2, 8) == 0;
    if (!script || length <= 8 || bytes[8] != '*') {
        ProcessResponse(location, md, data, length);
        return 0;
    }
    // A mainframe reply holding several pieces, each up to the next NUL.
    int32_t start = 0;
    for (int32_t i = 0; i <= length; i++) {
        if (i == length || bytes[i] == '\0') {
            if (i > start || i < length) ProcessResponse(location, md, bytes + start, i - start);
            start = i + 1;
        }
    }
    return 0;
}

int SendLoopMessage(Location* location) {
    InterlockedAnd(&location->status, ~static_cast<LONG>(LS_CHECK_NOW));
    auto* block = static_cast<unsigned char*>(CSGetMem(20));
    if (!block) {
        AccessShell.operationalError("Can't allocate MONMSG bytes\n", location, OPERR_LOCATION);
        return 0;
    }
    MonitorMessage message;
    message.kind = (location->options & LO_LOOP) ? 'r' : 'm';
    message.sendTime = static_cast<uint32_t>(LocationClock());
    message.interval = location->monitorInterval;
    message.lastResponse = location->lastResponse;
    PackMonitorMessage(message, block);
    static const unsigned char noId[24] = {};
    int result = QueuePutRequest(nullptr, nullptr, location, PRQ_OWN_QUEUES | PRQ_MONITOR, noId,
                                 block, MONITOR_MESSAGE_LENGTH);
    if (result != 0) {
        CSFreeMem(block);
        return result;
    }
    if (location->lastError) {
        CSFreeMem(location->lastError);
        location->lastError = nullptr;
    }
    location->lastSend = static_cast<int32_t>(message.sendTime);
    return 0;
}
