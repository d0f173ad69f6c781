// Put requests: queueing a request to the put thread that serves its location, and running it
// there: target queue, format, expiry, reply-to and the puts themselves.
#include "putreq.h"

#include "accesshooks.h"
#include "locinfo.h"
#include "cs.h"
#include "jxthread.h"
#include "location.h"
#include "lookup.h"
#include "pcfcmd.h"
#include "dlgrecord.h"
#include "qaccess.h"
#include "roadpriv.h"

#include <cstdio>
#include <cstring>

namespace {

// Copies at most size - 1 characters and zeroes the rest, so the field always ends in a null; a
// null name leaves it empty. The precision also bounds how far name is read.
void PRQxCopyName(char* field, const char* name, size_t size) {
    memset(field, 0, size);
    if (name) snprintf(field, size, "%.*s", static_cast<int>(size - 1), name);
}

// A non-empty targetQmName takes precedence over qmName, both for opening the target queue and for
// the reply-to queue manager.
const char* PRQxTargetQm(const Location* location) {
    return location->targetQmName[0] ? location->targetQmName : location->qmName;
}

// The target queue of a command or of the system's own message.
const char* PRQxTargetQueue(Location* thread, Location* request, uint32_t flags) {
    // For the thread's own location this hands back thread->openReplyQueue itself, not a copy.
    // PRQxPutCommand compares the pointer to recognise that case, so a copy with the same text
    // would break its return value.
    if (flags & PRQ_OWN_QUEUES) {
        if (request == thread) return thread->openReplyQueue;
        return (flags & PRQ_MONITOR) ? request->monitorQueue : request->serverQueue;
    }
    return (flags & PRQ_BROKER) ? request->brokerQueue : request->commandQueue;
}

// A broker command's format is taken only when no other format flag is set.
bool PRQxBrokerFormat(uint32_t flags) {
    // These are the flags PRQxFormat tests before PRQ_BROKER, so the result is true exactly when
    // that function reaches JXFMT_PCF. The two must be changed together.
    const uint32_t others =
        PRQ_RF_HEADER | PRQ_SCRIPT | PRQ_USER_MESSAGES | PRQ_MONITOR | PRQ_BLANK_FORMAT;
    return !(flags & others) && (flags & PRQ_BROKER);
}

// The first matching flag wins, so the order of the tests is the precedence. Callers copy 8 bytes
// from the result, so each format constant has to be at least that long.
const char* PRQxFormat(uint32_t flags) {
    if (flags & PRQ_RF_HEADER) return JXFMT_RF_HEADER;
    if (flags & (PRQ_SCRIPT | PRQ_USER_MESSAGES)) return JXFMT_STRING;
    if (flags & (PRQ_MONITOR | PRQ_BLANK_FORMAT)) return JXFMT_NONE;
    if (flags & PRQ_BROKER) return JXFMT_PCF;
    return JXFMT_ADMIN;
}

// The expiry in tenths of a second, each rule in turn overriding the ones before it.
JXLONG PRQxExpiry(uint32_t flags, const Location* request) {
    JXLONG expiry = JXEI_UNLIMITED;
    // The profile value is in seconds: 30 becomes 300 tenths. Zero leaves the expiry unlimited.
    if ((flags & PRQ_COMMAND_EXPIRY) && Profile.cmdexp) expiry = Profile.cmdexp * 10;
    // Takes back the profile's expiry for broker commands; the 15-second and monitor rules below
    // can still set one.
    if (PRQxBrokerFormat(flags)) expiry = JXEI_UNLIMITED;
    if (flags & PRQ_EXPIRY_15S) expiry = 150;
    if (flags & PRQ_MONITOR) {
        bool noReply = (request->status & LS_NO_REPLY) != 0;
        // The second interval of the pair is used as it stands when it is not zero; otherwise the
        // first one plus 15 seconds. With monitorInterval 60 and monitorInterval2 0 the message
        // lives 75 seconds, giving an expiry of 750.
        int32_t seconds =
            noReply ? (request->failInterval2 ? request->failInterval2 : request->failInterval + 15)
                    : (request->monitorInterval2 ? request->monitorInterval2
                                                 : request->monitorInterval + 15);
        expiry = seconds * 10;
    }
    return expiry;
}

// Answers a command that could not be opened or put as failed, so that its dialog does not
// wait for replies that never come.
void PRQxCommandFailed(Location* thread, Location* request, const LocationRequest* r,
                       const char* text, int32_t reason) {
    AccessShell.operationalError(text, request, OPERR_LOCATION);
    // The status stays set until a later command for this location is put successfully, at the end
    // of PRQxPutCommand.
    SetLocationStatus(request, LS_CMD_FAILED, 0, 0);
    // A lost connection is the thread location's: its put thread connects again.
    if (RoadxConnectionLost(reason)) SetLocationStatus(thread, LS_CONN_FAILED, 0, 0);
    // The pending request is found by the message id the command was to be put with, so
    // r->messageId must be the one it was registered under.
    FailPendingRequest(request, r->messageId, reason);
}

// Puts r->count copies of one message and reports the outcome as text to r->replyWindow. It
// returns 0 even after a failure, since that text is the only report. The queue is opened for this
// request alone and closed at the end; data stays with the caller, ProcessPutRequest.
int PRQxPutUserMessages(Location* thread, LocationRequest* r, void* data) {
    JXApiTable* api = LocationApi(thread->putState);
    JXHOBJ hobj = -1;
    JXLONG cc, reason;
    char text[400];
    reason = OpenObjectDirect(thread->putHconn, api, JXOT_Q, r->qmName, r->queueName, JXOO_OUTPUT,
                              &hobj);
    if (reason) {
        RoadxQueueError(text, sizeof(text), "Error opening queue", r->qmName, r->queueName, reason);
        RoadxReplyText(r->replyWindow, text);
        return 0;
    }
    JXMD md = JXMD_DEFAULT;
    md.Persistence = r->persistent ? JXPER_PERSISTENT : JXPER_NOT_PERSISTENT;
    md.Expiry = PRQxExpiry(r->flags, r->location ? r->location : thread);
    memcpy(md.Format, PRQxFormat(r->flags), 8);
    PadObjectField(md.ReplyToQ, thread->openReplyQueue, false);
    PadObjectField(md.ReplyToQMgr, PRQxTargetQm(thread), true);
    JXPMO pmo = JXPMO_DEFAULT;
    pmo.Options = r->syncpoint ? JXPMO_SYNCPOINT : JXPMO_NO_SYNCPOINT;
    if (r->asyncPut) pmo.Options |= JXPMO_ASYNC_RESPONSE;
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    int32_t put = 0;
    bool failed = false;
    for (int32_t left = r->count; left > 0; left--) {
        // Set again before each put because md is passed to the call by address and may come back
        // changed; every copy thus goes out with the request's id.
        memcpy(md.MsgId, r->messageId, sizeof(md.MsgId));
        api->JXPUT(thread->putHconn, hobj, &md, &pmo, r->dataLength, data, &cc, &reason);
        if (cc == JXCC_FAILED) {
            // The text is built before the commit below, which overwrites cc and reason; otherwise
            // the reason of the failed put would be lost.
            RoadxQueueError(text, sizeof(text), "Error putting to queue", r->qmName, r->queueName,
                            reason);
            // Those put before it are kept: committed under syncpoint (none when that fails).
            if (r->syncpoint) {
                api->JXCMIT(thread->putHconn, &cc, &reason);
                if (cc == JXCC_FAILED) {
                    api->JXBACK(thread->putHconn, &cc, &reason);
                    put = 0;
                }
            }
            // put counts only the successes so far: when the fourth of 10 fails, the text ends "3
            // of 10 messages put.", or "0 of 10" if the commit failed too.
            if (r->count > 1) {
                size_t used = strlen(text);
                snprintf(text + used, sizeof(text) - used, " %d of %d messages put.",
                         static_cast<int>(put), static_cast<int>(r->count));
            }
            RoadxReplyText(r->replyWindow, text);
            failed = true;
            break;
        }
        put++;
        if (DebugWindow && DebugMessages)
            AccessShell.debugMessage(r->location, 1, &md, data, r->dataLength);
    }
    // Taken before the commit, so the reported time and rate cover the puts and not the JXCMIT.
    QueryPerformanceCounter(&end);
    // After a failed put the error has been reported and the unit of work already ended inside the
    // loop, so neither the commit nor the result text may follow.
    if (!failed) {
        bool reported = false;
        if (r->syncpoint) {
            api->JXCMIT(thread->putHconn, &cc, &reason);
            if (cc == JXCC_FAILED) {
                snprintf(text, sizeof(text), "JXCMIT failed RC(%ld) %s", static_cast<long>(reason),
                         GetReasonText(reason));
                RoadxReplyText(r->replyWindow, text);
                reported = true;
            }
        }
        if (!reported) {
            double ms = frequency.QuadPart
                            ? 1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) /
                                  static_cast<double>(frequency.QuadPart)
                            : 0.0;
            FormatPutResult(text, sizeof(text), put, ms);
            RoadxReplyText(r->replyWindow, text);
        }
    }
    CloseObjectDirect(thread->putHconn, api, hobj);
    return 0;
}

// Puts a command for the request's location over the thread's connection. Failures are reported
// through PRQxCommandFailed and the return value is still 0, except when the target was the
// thread's own reply queue: then the reason is returned to the caller.
int PRQxPutCommand(Location* thread, LocationRequest* r, void* data) {
    Location* request = r->location ? r->location : thread;
    JXApiTable* api = LocationApi(thread->putState);
    const char* qm = PRQxTargetQm(request);
    const char* queue = PRQxTargetQueue(thread, request, r->flags);
    // Compares addresses, not names: true only when PRQxTargetQueue returned the thread's own
    // field.
    bool ownReplyQueue = queue == thread->openReplyQueue;
    JXLONG options = JXOO_OUTPUT;
    if (r->flags & PRQ_SET_IDENTITY) options |= JXOO_SET_IDENTITY_CONTEXT;
    JXHOBJ hobj = -1;
    JXLONG cc, reason;
    char text[400];
    // The handle is kept in thread->putHandles for later commands, so no path below closes it,
    // unlike in PRQxPutUserMessages.
    OpenObjectCached(thread->putHconn, api, &thread->putHandles, 0, qm, nullptr, options, 0,
                     nullptr, 0, queue, &hobj, nullptr, nullptr, &cc, &reason);
    if (cc == JXCC_FAILED) {
        RoadxQueueError(text, sizeof(text), "Error opening queue", qm, queue, reason);
        PRQxCommandFailed(thread, request, r, text, reason);
        return ownReplyQueue ? reason : 0;
    }
    JXMD md = JXMD_DEFAULT;
    md.MsgType = JXMT_REQUEST;
    // Asks for the reply to carry the command's message id, which is what ties it to the waiting
    // request.
    md.Report = JXRO_PASS_MSG_ID;
    md.Persistence = JXPER_PERSISTENCE_AS_Q_DEF;
    md.Encoding = JXENC_NATIVE;
    md.Expiry = PRQxExpiry(r->flags, request);
    memcpy(md.Format, PRQxFormat(r->flags), 8);
    JXPMO pmo = JXPMO_DEFAULT;
    pmo.Options = JXPMO_FAIL_IF_QUIESCING | JXPMO_NO_SYNCPOINT;
    // The identity option is needed twice, on the open above and on the put here; the user id in
    // md is the request's own only with both.
    if (r->flags & PRQ_SET_IDENTITY) {
        pmo.Options |= JXPMO_SET_IDENTITY_CONTEXT;
        memcpy(md.UserIdentifier, r->userId, sizeof(md.UserIdentifier));
    }
    if (r->flags & PRQ_CORREL_ID) memcpy(md.CorrelId, r->correlId, sizeof(md.CorrelId));
    // A monitor message of a looping location names that location's own monitor queue for the
    // reply; all others are answered on the reply queue this thread has open.
    if ((r->flags & PRQ_MONITOR) && (request->options & LO_LOOP)) {
        PadObjectField(md.ReplyToQ, request->monitorQueue, false);
        PadObjectField(md.ReplyToQMgr, PRQxTargetQm(request), true);
    } else {
        PadObjectField(md.ReplyToQ, thread->openReplyQueue, false);
        PadObjectField(md.ReplyToQMgr, PRQxTargetQm(thread), true);
    }
    for (int32_t left = r->count; left > 0; left--) {
        memcpy(md.MsgId, r->messageId, sizeof(md.MsgId));
        api->JXPUT(thread->putHconn, hobj, &md, &pmo, r->dataLength, data, &cc, &reason);
        if (cc == JXCC_FAILED) {
            RoadxQueueError(text, sizeof(text), "Error putting to queue", qm, queue, reason);
            PRQxCommandFailed(thread, request, r, text, reason);
            return ownReplyQueue ? reason : 0;
        }
        if (DebugWindow && DebugMessages)
            AccessShell.debugMessage(request, 1, &md, data, r->dataLength);
        if (thread->options & LO_SINGLE_THREAD) thread->pollCounter = 5;
        // Without an identity of its own the message gets its user id from the put, which leaves
        // it in md, so it is remembered here. With PRQ_SET_IDENTITY md would only hold the id the
        // request supplied.
        if (!(r->flags & PRQ_SET_IDENTITY)) {
            memcpy(thread->lastPutUserId, md.UserIdentifier, sizeof(md.UserIdentifier));
            // The descriptor field has a fixed length and no terminator, so lastPutUserId needs
            // one byte more than it.
            thread->lastPutUserId[sizeof(md.UserIdentifier)] = '\0';
        }
    }
    SetLocationStatus(request, 0, LS_CMD_FAILED, 0);
    return 0;
}

} // namespace

// Times from 1000 ms up are shown in seconds: 250 messages in 1250 ms give "250 messages put in
// 1.25s (200 msg/sec)". A time of zero, as when no counter frequency is available, gets a fixed
// rate instead of a division by zero.
void FormatPutResult(char* text, size_t size, int32_t count, double milliseconds) {
    double rate = milliseconds > 0 ? 1000.0 / milliseconds * count : 9999999.0;
    bool seconds = milliseconds >= 1000;
    snprintf(text, size, "%d message%sput in %.2f%s (%.0f msg/sec)", static_cast<int>(count),
             count > 1 ? "s " : " ", seconds ? milliseconds / 1000 : milliseconds,
             seconds ? "s" : "ms", rate);
}

// Builds a LocationRequest and hands it to the thread of the location itself, or of the one it is
// reached through (viaName). Returns 1 when viaName has no usable definition, otherwise the result
// of the queueing call.
int QueuePutRequest(const PutRequestOptions* options, const PutRequestParms* parms,
                    Location* location, uint32_t flags, const void* messageId, void* data,
                    int32_t length) {
    LocationRequest r;
    memset(&r, 0, sizeof(r));
    Location* target = location;
    bool via = location && location->viaName[0];
    if (via) {
        // The location reached through is looked up, and used, under the location tree lock:
        // this may run on any thread, and the GUI thread may delete it meanwhile.
        LocationTreeLock();
        target = FindQueueManager(location->viaName);
        // A location that names itself as the one it is reached through counts as having no
        // definition.
        bool known = target && target != location;
        // Read while the lock is held; after the unlock only the two booleans are used, because
        // target may already be gone.
        bool running = known && (target->putState & LT_RUNNING);
        LocationTreeUnlock();
        if (!known) {
            char text[120];
            snprintf(text, sizeof(text), "No definition of '%s' connection", location->viaName);
            AccessShell.operationalError(text, location, OPERR_LOCATION);
            return 1;
        }
        if (running) {
            // The first request for a location reached through another asks for its
            // information and default objects.
            if (!(location->status & LS_INFO_ASKED)) {
                // Marked before asking, so that a request queued in the course of the refresh does
                // not ask again. The same order is kept for the defaults below.
                RoadxSetStatus(location, LS_INFO_ASKED, 0);
                RefreshLocationInfo(location, 1, 1);
            }
            if (!(location->status & LS_DEFAULTS_ASKED) && !(location->options & LO_NO_DEFAULTS)) {
                RoadxSetStatus(location, LS_DEFAULTS_ASKED, 0);
                AccessDialogCommands.inquireDefaults(location, 0);
            }
        }
    }
    r.type = (flags & PRQ_TYPE_FROM_PARMS) && parms ? parms->type : LRQ_PUT;
    r.flags = flags;
    if (messageId) memcpy(r.messageId, messageId, sizeof(r.messageId));
    r.count = 1;
    // Only user messages take a count, persistence and syncpoint from parms; a command keeps the
    // count of 1 set above.
    if ((flags & PRQ_USER_MESSAGES) && parms) {
        PRQxCopyName(r.queueName, parms->queueName, sizeof(r.queueName));
        PRQxCopyName(r.qmName, parms->qmName, sizeof(r.qmName));
        r.replyWindow = parms->replyWindow;
        r.count = parms->count;
        r.persistent = parms->persistent;
        r.syncpoint = parms->syncpoint;
        r.asyncPut = parms->asyncPut;
    } else if (parms) {
        r.replyWindow = parms->replyWindow;
    }
    r.dataLength = length;
    // The caller may ask for a correlation id or identity in options alone: the flag is added to
    // r.flags, which is what PRQxPutCommand tests.
    if (options && (options->flags & PRQ_CORREL_ID)) {
        memcpy(r.correlId, options->correlId, sizeof(r.correlId));
        r.flags |= PRQ_CORREL_ID;
    }
    if (options && (options->flags & PRQ_SET_IDENTITY)) {
        memcpy(r.userId, options->userId, sizeof(r.userId));
        r.flags |= PRQ_SET_IDENTITY;
    }
    r.location = location;
    // Reached only without a location, since an unknown viaName has already returned.
    if (!target) {
        return AccessNetwork.queueAnalyserRequest(sizeof(r), &r, data);
    }
    if (!via) return RoadxQueueToThread(target, &r, data);
    LocationTreeLock();
    target = FindQueueManager(location->viaName); // found again: it may have gone meanwhile
    // Queued before the lock is released, so the target cannot be deleted between being found and
    // being used.
    int rc = target && target != location ? RoadxQueueToThread(target, &r, data)
                                          : JXRC_Q_MGR_NOT_AVAILABLE;
    LocationTreeUnlock();
    return rc;
}

// Runs a queued request on the put thread and frees data whatever the outcome, so the two put
// functions must not free it.
int ProcessPutRequest(Location* threadLocation, LocationRequest* request, void* data) {
    int rc = (request->flags & PRQ_USER_MESSAGES)
                 ? PRQxPutUserMessages(threadLocation, request, data)
                 : PRQxPutCommand(threadLocation, request, data);
    if (data) CSFreeMem(data);
    return rc;
}

// Ends a request whose thread could not connect, in place of ProcessPutRequest, and likewise frees
// data. Loads and user messages get an error text in their window; a command has its pending
// request failed so that nothing waits for a reply. Other types are dropped without a report.
void FailPutRequest(Location* threadLocation, LocationRequest* request, void* data,
                    int32_t reason) {
    Location* location = request->location ? request->location : threadLocation;
    if (request->type == LRQ_LOAD || (request->flags & PRQ_USER_MESSAGES)) {
        char text[300];
        snprintf(text, sizeof(text), "Error connecting to '%s' RC(%ld) %s", threadLocation->qmName,
                 static_cast<long>(reason), GetReasonText(reason));
        RoadxReplyText(request->replyWindow, text);
    } else if (request->type == LRQ_PUT) {
        FailPendingRequest(location, request->messageId, reason);
    }
    if (data) CSFreeMem(data);
}
