// Peer messages between copies that watch each other's queue managers: monitor messages and
// their answers, the notice that a partner stops monitoring, the request to save the
// configuration, and talk text. They arrive on a location's reply queue with a blank format;
// the sender is named by the message's reply-to queue manager and queue.
#include "ownreq.h"

#include <cstdio>
#include <cstring>

#include "accesshooks.h"
#include "cs.h"
#include "jxthread.h"
#include "location.h"
#include "qaccess.h"
#include "roadpriv.h"
#include "talkline.h"

namespace {

// Bounds of a monitoring interval taken from a message for a location added by it.
constexpr int32_t PEER_MIN_INTERVAL = 10;
constexpr int32_t PEER_MAX_INTERVAL = 86400;
// The window message that carries talk text to the main window (the shell's).
constexpr UINT UM_TALK_TEXT = 11233;

// The notice of an untrusted peer message: the event console, and the trace.
void PmxRefused(Location* reading, const JXMD* md, char kind) {
    char what[40], text[200];
    snprintf(what, sizeof(what), "peer message '%c'", kind);
    FormatRefusal(text, sizeof(text), md, what);
    if (CSTraceOn) CSTrace(1, "%s\n", text);
    AccessNetwork.consoleAdd(-1, reading->qmName, 0, nullptr, JXRC_NOT_AUTHORIZED, 10, nullptr, -1,
                             text);
}

// Asks the GUI thread to add the location of a peer not known yet: reached through the
// reading location, named "qm(queue)".
void PmxPostNewLocation(Location* reading, const char* qm, const char* queue, int32_t interval) {
    auto* tmpl = static_cast<Location*>(CSGetMem(sizeof(Location)));
    if (!tmpl) return;
    memset(tmpl, 0, sizeof(Location));
    snprintf(tmpl->qmName, sizeof(tmpl->qmName), "%s", qm);
    snprintf(tmpl->monitorQueue, sizeof(tmpl->monitorQueue), "%s", queue);
    snprintf(tmpl->viaName, sizeof(tmpl->viaName), "%s", reading->qmName);
    snprintf(tmpl->locationName, sizeof(tmpl->locationName), "%.24s(%.23s)", qm, queue);
    if (interval < PEER_MIN_INTERVAL) interval = PEER_MIN_INTERVAL;
    if (interval > PEER_MAX_INTERVAL) interval = PEER_MAX_INTERVAL;
    tmpl->monitorInterval = interval;
    if (!MainWindow || !PostMessageA(MainWindow, UM_PEER_NOTICE, PEER_NOTICE_ADD_LOCATION,
                                     reinterpret_cast<LPARAM>(tmpl)))
        CSFreeMem(tmpl);
}

// A talk line for the main window: the sending location and the line's text, bounded by the
// data and terminated here.
void PostTalkText(int32_t length, Location* location, const unsigned char* data) {
    auto* block = static_cast<TalkReceivedBlock*>(CSGetMem(sizeof(TalkReceivedBlock)));
    if (!block) return;
    block->location = location;
    int32_t n = TalkLineRead(data, length, block->text);
    block->length = static_cast<uint16_t>(n > 0 ? n : 0);
    if (!MainWindow || !PostMessageA(MainWindow, UM_TALK_TEXT, 0, reinterpret_cast<LPARAM>(block)))
        CSFreeMem(block);
}

void HandlePeerReply(Location* location, const unsigned char* data) {
    if (data[0] == 't') {
        RoadxSetStatus(location, 0, LS_PEER_MONITORS | LS_PEER_SEEN);
        return;
    }
    MonitorMessage message = UnpackMonitorMessage(data);
    int32_t now = LocationClock();
    location->lastReceive = now;
    uint16_t v =
        static_cast<uint16_t>(static_cast<uint16_t>(now) - static_cast<uint16_t>(message.sendTime));
    location->responseTotal += v;
    location->lastResponse = v;
    location->responseCount++;
    RoadxSetStatus(location, 0, LS_NO_REPLY | LS_UNCONFIRMED);
    if (CSTraceOn)
        CSTrace(1, "Monitor answer from %s/%s after %u s\n", location->qmName,
                location->monitorQueue, static_cast<unsigned>(v));
}

} // namespace

void PackMonitorMessage(const MonitorMessage& message, unsigned char out[MONITOR_MESSAGE_LENGTH]) {
    out[0] = static_cast<unsigned char>(message.kind);
    memcpy(out + 1, &message.sendTime, 4);
    memcpy(out + 5, &message.interval, 4);
    memcpy(out + 9, &message.lastResponse, 2);
}

MonitorMessage UnpackMonitorMessage(const unsigned char in[MONITOR_MESSAGE_LENGTH]) {
    MonitorMessage message;
    message.kind = static_cast<char>(in[0]);
    memcpy(&message.sendTime, in + 1, 4);
    memcpy(&message.interval, in + 5, 4);
    memcpy(&message.lastResponse, in + 9, 2);
    return message;
}

int PutPeerMessage(ReplyRouting* routing, const char* senderQm, const char* senderQueue,
                   const unsigned char message[MONITOR_MESSAGE_LENGTH]) {
    Location* reading = routing->location;
    JXApiTable* api = routing->api;
    char text[400];
    if (reading->peerHobj != -1 &&
        (strcmp(reading->peerQmName, senderQm) != 0 || strcmp(reading->peerQueue, senderQueue))) {
        CloseObjectDirect(routing->hconn, api, reading->peerHobj);
        reading->peerHobj = -1;
    }
    if (reading->peerHobj == -1) {
        JXHOBJ hobj = -1;
        int reason = OpenObjectDirect(routing->hconn, api, JXOT_Q, senderQm, senderQueue,
                                      JXOO_OUTPUT, &hobj);
        if (reason) {
            RoadxQueueError(text, sizeof(text), "Error opening queue", senderQm, senderQueue,
                            reason);
            AccessShell.operationalError(text, reading, OPERR_LOCATION);
            return reason;
        }
        reading->peerHobj = hobj;
        snprintf(reading->peerQmName, sizeof(reading->peerQmName), "%s", senderQm);
        snprintf(reading->peerQueue, sizeof(reading->peerQueue), "%s", senderQueue);
    }
    unsigned char answer[MONITOR_MESSAGE_LENGTH];
    memcpy(answer, message, sizeof(answer));
    answer[0] = 'r';
    JXMD md = JXMD_DEFAULT;
    md.MsgType = JXMT_DATAGRAM;
    md.Persistence = JXPER_NOT_PERSISTENT;
    md.Expiry = JXEI_UNLIMITED;
    md.Encoding = JXENC_NATIVE;
    md.CodedCharSetId = JXCCSI_Q_MGR;
    memcpy(md.Format, JXFMT_NONE, 8);
    md.Priority = JXPRI_PRIORITY_AS_Q_DEF;
    PadObjectField(md.ReplyToQ, reading->openReplyQueue, false);
    PadObjectField(md.ReplyToQMgr, reading->qmName, false);
    JXPMO pmo = JXPMO_DEFAULT;
    pmo.Options = JXPMO_NO_SYNCPOINT;
    JXLONG cc, reason;
    api->JXPUT(routing->hconn, reading->peerHobj, &md, &pmo, MONITOR_MESSAGE_LENGTH, answer, &cc,
               &reason);
    if (cc == JXCC_FAILED) {
        CloseObjectDirect(routing->hconn, api, reading->peerHobj);
        reading->peerHobj = -1;
        RoadxQueueError(text, sizeof(text), "Error putting to queue", senderQm, senderQueue,
                        reason);
        AccessShell.operationalError(text, reading, OPERR_LOCATION);
        return reason;
    }
    return 0;
}

void HandlePeerMessage(ReplyRouting* routing, const JXMD* md, const void* data, int32_t length) {
    Location* reading = routing->location;
    if (!reading || !data || length < 1) return;
    const auto* bytes = static_cast<const unsigned char*>(data);
    char kind = static_cast<char>(bytes[0]);
    bool timed = kind == 'm' || kind == 'r';
    if (timed && length < MONITOR_MESSAGE_LENGTH) return;
    if (kind != 'm' && kind != 'r' && kind != 't' && kind != 's' && kind != TALK_LINE_MARK) return;
    char qm[49], queue[49];
    DescriptorName(qm, md->ReplyToQMgr);
    DescriptorName(queue, md->ReplyToQ);
    // Stopping, saving, talking and adding a location are done only for a trusted sender.
    bool trusted = SenderTrusted(md);

    LocationTreeLock();
    Location* sender = nullptr;
    if (strcmp(qm, reading->qmName) == 0 &&
        (strcmp(queue, reading->openReplyQueue) == 0 || strcmp(queue, reading->monitorQueue) == 0))
        sender = reading;
    else if (qm[0] && queue[0])
        sender = FindLocation(qm, queue);
    if (!sender) {
        // A talk line names a location of this copy's own, or none: it never adds one.
        if (!qm[0] || !queue[0] || !trusted || kind == TALK_LINE_MARK) {
            LocationTreeUnlock();
            if (qm[0] && queue[0]) PmxRefused(reading, md, kind);
            return;
        }
        int32_t interval = 0;
        if (timed) interval = UnpackMonitorMessage(bytes).interval;
        PmxPostNewLocation(reading, qm, queue, interval);
        LocationTreeUnlock();
        // The new location's own monitoring starts once the GUI thread has added it; the
        // message is answered now.
        if (kind == 'm') PutPeerMessage(routing, qm, queue, bytes);
        return;
    }
    RoadxSetStatus(sender, 0, LS_NO_REPLY | LS_UNCONFIRMED);
    // The answer to a partner's monitor message is an open and a put, made without the tree:
    // the GUI thread may be waiting for it. The partner is found again afterwards, as it may
    // have been deleted meanwhile.
    bool answer = false;
    switch (kind) {
    case TALK_LINE_MARK:
        if (trusted)
            PostTalkText(length, sender, bytes);
        else
            PmxRefused(reading, md, kind);
        break;
    case 'm': {
        MonitorMessage message = UnpackMonitorMessage(bytes);
        // Of two copies that monitor each other at the same rate, the one whose own reply
        // queue sorts after its partner's leaves the monitoring to the partner.
        if (!(sender->status & LS_PEER_MONITORS) && sender != reading &&
            sender->monitorInterval >= message.interval) {
            int qmOrder = strcmp(qm, reading->qmName);
            if (qmOrder < 0 || (qmOrder == 0 && strcmp(queue, reading->openReplyQueue) < 0))
                RoadxSetStatus(sender, LS_PEER_MONITORS, 0);
        }
        int32_t now = LocationClock();
        uint16_t v = message.lastResponse;
        sender->responseCount++;
        sender->responseTotal += v;
        sender->lastResponse = v;
        sender->lastSend = now - v;
        sender->lastReceive = now;
        if (sender != reading)
            answer = true;
        else
            RoadxSetStatus(sender, LS_PEER_SEEN, LS_NO_REPLY);
        break;
    }
    case 'r':
        HandlePeerReply(sender, bytes);
        break;
    case 't':
        if (trusted)
            HandlePeerReply(sender, bytes);
        else
            PmxRefused(reading, md, kind);
        break;
    case 's':
        if (!trusted)
            PmxRefused(reading, md, kind);
        else if (MainWindow)
            PostMessageA(MainWindow, UM_PEER_NOTICE, PEER_NOTICE_SAVE, 0);
        break;
    default:
        break;
    }
    LocationTreeUnlock();
    if (!answer || PutPeerMessage(routing, qm, queue, bytes) != 0) return;
    if (CSTraceOn) CSTrace(1, "Monitor message from %s/%s answered\n", qm, queue);
    LocationTreeLock();
    if (Location* partner = FindLocation(qm, queue))
        RoadxSetStatus(partner, LS_PEER_SEEN, LS_NO_REPLY);
    LocationTreeUnlock();
}
