// The conversation of an inquiry of the broker's subscribers or publishers: the inquiry's
// record, the broker commands it puts on the reader's connection, the replies and
// publications that come back, and its end (the final reply, "None Found", a refusal or the
// purge), which always deregisters what the inquiry left registered.
#include "broker.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "accesshooks.h"
#include "brokerpub.h"
#include "cs.h"
#include "jxthread.h"
#include "location.h"
#include "ownids.h"
#include "ownreq.h"
#include "pcfcmd.h"
#include "pcfmsg.h"
#include "putreq.h"
#include "qaccess.h"
#include "roadpriv.h"
#include "textutil.h"

namespace {

constexpr int32_t BROKER_TEXT = 256;
constexpr int32_t BROKER_COMMAND_SIZE = 1000;
constexpr int32_t BROKER_COMMAND_EXPIRY = 3000; // tenths of a second
constexpr int32_t BROKER_OWN_OPTIONS = 0x4A1;   // correlation id as identity, on request only,
                                                // with the stream name, not persistent
constexpr int32_t BROKER_DEREGISTER_OPTIONS = JXREGO_CORREL_ID_AS_IDENTITY;
constexpr uint16_t BROKER_MESSAGE_KIND = 2;

// One stream of an inquiry: its correlation id (the identity of every registration the
// inquiry makes on it) and what stands registered there now.
struct BrokerStreamEntry {
    char name[48]; // padded with blanks, compared over all 48
    int32_t correlKnown;
    uint8_t correlId[24];
    char correlHex[49];
    int32_t supportRegistered;  // on the stream-support metatopic
    int32_t identityRegistered; // on the identity metatopic
    uint16_t updateSequence;    // the message id sequence of the identity's update request
};

} // namespace

struct BrokerInquiry {
    // The reply route: the reader's connection and binding, and the request's descriptor.
    JXHCONN hconn;
    JXApiTable* api;
    OpenHandleCache** cache;
    JXMD requestMd;
    PendingRequest* request; // none until the first broker command is put
    Location* location;
    // The reply queue the registrations name (the reader's, opened when it started): a
    // deregistration sent after a reconnection names the queue of the registration, not the
    // location's new one.
    char replyQueue[49];
    int32_t kind; // 1026 or 1027, whatever the broker's messages carry
    int32_t streamPhase;
    int32_t outstanding;
    int32_t repliesSent;
    uint32_t present;
    int32_t listRequest;
    uint32_t attributes;
    int32_t startTime;
    char queueFilter[49];
    char qmFilter[49];
    char stream[49];
    char topic[BROKER_TEXT];
    char subName[BROKER_TEXT];
    char subIdentity[BROKER_TEXT];
    uint16_t sequence;
    int32_t streamCount;
    int32_t streamCapacity;
    BrokerStreamEntry* streams;
};

namespace {

// Inquiries alive (under lock 5).
int32_t BrokerxLive = 0;

ReplyRouting BrokerxRouting(BrokerInquiry* inquiry) {
    return {inquiry->location, inquiry->hconn, inquiry->api, inquiry->cache, &inquiry->requestMd};
}

// Sends a reply built by the inquiry (length bytes, header first) to its requester.
void BrokerxReply(BrokerInquiry* inquiry, void* message, int32_t length, bool last) {
    PCFMsgCursor cursor;
    memset(&cursor, 0, sizeof(cursor));
    memcpy(cursor.eyeCatcher, "JXPP", 4);
    cursor.message = static_cast<char*>(message);
    cursor.position = cursor.size = length;
    ReplyRouting back = BrokerxRouting(inquiry);
    SendReply(&back, &cursor, last ? 1 : 0);
}

void BrokerxError(BrokerInquiry* inquiry, int32_t reason, const char* text) {
    ReplyRouting routing = BrokerxRouting(inquiry);
    SendErrorReply(&routing, inquiry->kind, reason, 0, 0, text ? MYPCFA_ERROR_MESSAGE : 0, 0, text);
}

void BrokerxPadded(char out[48], const char* name) {
    memset(out, ' ', 48);
    size_t n = strlen(name);
    memcpy(out, name, n < 48 ? n : 48);
}

// A registration's identity (its correlation id) as the broker's publications name it: 48
// upper-case hexadecimal digits.
void BrokerxHex(char out[49], const uint8_t id[24]) {
    for (int i = 0; i < 24; i++)
        snprintf(out + 2 * i, 3, "%02X", id[i]);
}

void BrokerxUnpadded(char out[49], const char name[48]) {
    memcpy(out, name, 48);
    out[48] = '\0';
    for (int i = 47; i >= 0 && (out[i] == ' ' || out[i] == '\0'); i--)
        out[i] = '\0';
}

BrokerStreamEntry* BrokerFindStream(BrokerInquiry* inquiry, const char* stream) {
    char padded[48];
    BrokerxPadded(padded, stream);
    for (int32_t i = 0; i < inquiry->streamCount; i++)
        if (memcmp(inquiry->streams[i].name, padded, 48) == 0) return &inquiry->streams[i];
    if (inquiry->streamCount == inquiry->streamCapacity) {
        int32_t capacity = 2 * inquiry->streamCapacity + 5;
        auto* grown =
            static_cast<BrokerStreamEntry*>(CSGetMem(sizeof(BrokerStreamEntry) * capacity));
        if (!grown) return nullptr;
        memset(grown, 0, sizeof(BrokerStreamEntry) * capacity);
        if (inquiry->streams) {
            memcpy(grown, inquiry->streams, sizeof(BrokerStreamEntry) * inquiry->streamCount);
            CSFreeMem(inquiry->streams);
        }
        inquiry->streams = grown;
        inquiry->streamCapacity = capacity;
    }
    BrokerStreamEntry* entry = &inquiry->streams[inquiry->streamCount++];
    memcpy(entry->name, padded, 48);
    return entry;
}

// The entry of an inquiry whose correlation id is the descriptor's, or none.
BrokerStreamEntry* BrokerxEntryOf(BrokerInquiry* inquiry, const JXMD* md) {
    for (int32_t i = 0; i < inquiry->streamCount; i++) {
        BrokerStreamEntry* entry = &inquiry->streams[i];
        if (entry->correlKnown && memcmp(entry->correlId, md->CorrelId, 24) == 0) return entry;
    }
    return nullptr;
}

// The broker request and stream whose correlation id the descriptor carries (lock 5 held).
PendingRequest* BrokerFindRequest(const JXMD* md, BrokerStreamEntry** entry) {
    for (CSListNode* n = PendingRequests.first; n; n = n->next) {
        auto* request = reinterpret_cast<PendingRequest*>(n);
        if (!request->broker || !request->inquiry) continue;
        if ((*entry = BrokerxEntryOf(request->inquiry, md)) != nullptr) return request;
    }
    return nullptr;
}

// Puts one broker command on the inquiry's connection. 0 or the reason (already answered to
// the requester with an error reply).
int32_t BrokerPutCommand(BrokerInquiry* inquiry, BrokerStreamEntry* entry, PCFMsgCursor* command,
                         uint16_t* sequence) {
    Location* location = inquiry->location;
    JXHOBJ hobj = -1;
    OpenHandleEntry* cached = nullptr;
    JXLONG cc, reason;
    OpenObjectCached(inquiry->hconn, inquiry->api, inquiry->cache, OHC_EXACT_OPTIONS,
                     location->qmName, nullptr, JXOO_OUTPUT, 0, nullptr, 0, location->brokerQueue,
                     &hobj, &cached, nullptr, &cc, &reason);
    char text[400];
    if (cc == JXCC_FAILED) {
        RoadxQueueError(text, sizeof(text), "Error opening queue", location->qmName,
                        location->brokerQueue, reason);
        BrokerxError(inquiry, reason, text);
        return reason;
    }
    if (!inquiry->request) {
        PendingRequest fields;
        memset(&fields, 0, sizeof(fields));
        fields.broker = 1;
        fields.timeStamp = inquiry->startTime;
        fields.location = location;
        fields.command = inquiry->kind;
        fields.inquiry = inquiry;
        inquiry->request = AddPendingRequest(fields);
        if (!inquiry->request) {
            BrokerxError(inquiry, JXRC_STORAGE_NOT_AVAILABLE, "No Storage");
            return JXRC_STORAGE_NOT_AVAILABLE;
        }
    }
    JXMD md = JXMD_DEFAULT;
    memcpy(md.Format, JXFMT_PCF, 8);
    md.MsgType = JXMT_REQUEST;
    md.Report = JXRO_PASS_MSG_ID | JXRO_PASS_CORREL_ID;
    md.Expiry = BROKER_COMMAND_EXPIRY;
    md.Persistence = JXPER_NOT_PERSISTENT;
    md.Encoding = JXENC_NATIVE;
    md.CodedCharSetId = JXCCSI_Q_MGR;
    md.Priority = JXPRI_PRIORITY_AS_Q_DEF;
    CommandMessageId id = {};
    id.kind = BROKER_MESSAGE_KIND;
    id.sequence = ++inquiry->sequence;
    id.request = inquiry->request->number;
    id.timeStamp = static_cast<uint32_t>(inquiry->request->timeStamp);
    WriteMessageId(md.MsgId, id);
    if (sequence) *sequence = id.sequence;
    PadObjectField(md.ReplyToQ, inquiry->replyQueue, false);
    PadObjectField(md.ReplyToQMgr, location->qmName, true);
    JXPMO pmo = JXPMO_DEFAULT;
    pmo.Options = JXPMO_NO_SYNCPOINT;
    if (entry->correlKnown)
        memcpy(md.CorrelId, entry->correlId, 24);
    else
        pmo.Options |= JXPMO_NEW_CORREL_ID;
    pmo.Timeout = -1;
    if (DebugWindow && DebugMessages)
        AccessShell.debugMessage(location, 1, &md, command->message, command->position);
    inquiry->api->JXPUT(inquiry->hconn, hobj, &md, &pmo, command->position, command->message, &cc,
                        &reason);
    if (cc == JXCC_FAILED) {
        RoadxQueueError(text, sizeof(text), "Error putting to queue", location->qmName,
                        location->brokerQueue, reason);
        BrokerxError(inquiry, reason, text);
        return reason;
    }
    if (!entry->correlKnown) {
        memcpy(entry->correlId, md.CorrelId, 24);
        BrokerxHex(entry->correlHex, entry->correlId);
        entry->correlKnown = 1;
    }
    inquiry->outstanding++;
    return 0;
}

// Builds one of the three commands: 65 register (with the own options and subscription
// name), 66 request update, 62 deregister. Into block (BROKER_COMMAND_SIZE bytes, growable).
bool BrokerxBuild(PCFMsgCursor* command, void** block, int32_t code, const char* metatopic,
                  const char* stream, const BrokerInquiry* inquiry) {
    int32_t cc, rc;
    PCFMsgCreate(command, block, 0, 1, code, &cc, &rc);
    if (cc == JXCC_FAILED) return false;
    int32_t options =
        code == JXCMD_REGISTER_SUBSCRIBER ? BROKER_OWN_OPTIONS : BROKER_DEREGISTER_OPTIONS;
    bool ok = PCFMsgAdd(command, PCF_STRING, JXCACF_TOPIC, metatopic, PCF_LEN_TO_NUL, 0, &cc, &rc);
    ok = ok &&
         PCFMsgAdd(command, PCF_INTEGER, JXIACF_REGISTRATION_OPTIONS, &options, 4, 0, &cc, &rc);
    ok = ok &&
         PCFMsgAdd(command, PCF_STRING, JXCACF_STREAM_NAME, stream, PCF_LEN_TO_NUL, 0, &cc, &rc);
    if (code != JXCMD_REQUEST_UPDATE)
        ok = ok && PCFMsgAdd(command, PCF_STRING, JXCACF_SUBSCRIPTION_NAME, BROKER_OWN_SUBSCRIPTION,
                             PCF_LEN_TO_NUL, 0, &cc, &rc);
    ok = ok && PCFMsgAdd(command, PCF_STRING, JXCA_Q_MGR_NAME, inquiry->location->qmName,
                         PCF_LEN_TO_NUL, 0, &cc, &rc);
    ok = ok && PCFMsgAdd(command, PCF_STRING, JXCA_Q_NAME, inquiry->replyQueue, PCF_LEN_TO_NUL, 0,
                         &cc, &rc);
    return ok;
}

// Builds and puts one command on the inquiry's connection. 0 or a reason.
int32_t BrokerxCommand(BrokerInquiry* inquiry, BrokerStreamEntry* entry, int32_t code,
                       const char* metatopic, uint16_t* sequence) {
    char stream[49];
    BrokerxUnpadded(stream, entry->name);
    void* block = nullptr;
    PCFMsgCursor command;
    int32_t reason = JXRC_STORAGE_NOT_AVAILABLE;
    if (BrokerxBuild(&command, &block, code, metatopic, stream, inquiry))
        reason = BrokerPutCommand(inquiry, entry, &command, sequence);
    else
        BrokerxError(inquiry, reason, "No Storage");
    if (block) CSFreeMem(block);
    return reason;
}

bool BrokerxIdentityTopic(BrokerInquiry* inquiry, char* out, size_t size) {
    bool all = (inquiry->location->options & LO_ALL_IDENTITIES) != 0;
    return BrokerMetatopic(out, size, inquiry->kind, inquiry->location->qmName, all,
                           inquiry->topic);
}

int32_t BrokerIdentitySubscribe(BrokerInquiry* inquiry, const char* stream, bool registering,
                                bool wildcards);

int32_t BrokerAskStreamSupport(BrokerInquiry* inquiry) {
    inquiry->streamPhase = 1;
    BrokerStreamEntry* entry = BrokerFindStream(inquiry, JXSN_BROKER_ADMIN_STREAM);
    if (!entry) {
        BrokerxError(inquiry, JXRC_STORAGE_NOT_AVAILABLE, "No Storage");
        return JXRC_STORAGE_NOT_AVAILABLE;
    }
    char metatopic[BROKER_TEXT];
    BrokerMetatopic(metatopic, sizeof(metatopic), 0, inquiry->location->qmName, false, "");
    int32_t rc = BrokerxCommand(inquiry, entry, JXCMD_REGISTER_SUBSCRIBER, metatopic, nullptr);
    if (rc) return rc;
    entry->supportRegistered = 1;
    return BrokerxCommand(inquiry, entry, JXCMD_REQUEST_UPDATE, metatopic, nullptr);
}

int32_t BrokerIdentitySubscribe(BrokerInquiry* inquiry, const char* stream, bool registering,
                                bool wildcards) {
    if (wildcards && strpbrk(stream, "*?")) return BrokerAskStreamSupport(inquiry);
    BrokerStreamEntry* entry = BrokerFindStream(inquiry, stream);
    if (!entry) {
        BrokerxError(inquiry, JXRC_STORAGE_NOT_AVAILABLE, "No Storage");
        return JXRC_STORAGE_NOT_AVAILABLE;
    }
    char metatopic[BROKER_TEXT];
    if (!BrokerxIdentityTopic(inquiry, metatopic, sizeof(metatopic))) return 0;
    if (!registering) {
        if (!entry->identityRegistered) return 0;
        entry->identityRegistered = 0;
        return BrokerxCommand(inquiry, entry, JXCMD_DEREGISTER_SUBSCRIBER, metatopic, nullptr);
    }
    if (entry->identityRegistered) return 0; // a stream the list names twice
    int32_t rc = BrokerxCommand(inquiry, entry, JXCMD_REGISTER_SUBSCRIBER, metatopic, nullptr);
    if (rc) return rc;
    entry->identityRegistered = 1;
    return BrokerxCommand(inquiry, entry, JXCMD_REQUEST_UPDATE, metatopic, &entry->updateSequence);
}

// A deregistration the broker has still to take. A queued broker keeps a registration
// whatever becomes of the queue it names, so a deregistration is kept with its location until
// the broker has answered it: one that cannot be put now (the location is not connected, or
// the put failed) goes out again when the location connects. All under lock 5.
struct BrokerKept {
    BrokerKept* next;
    Location* location;
    uint8_t correlId[24];    // the registration's identity
    PendingRequest* request; // of the put on its way, or null
    int32_t length;
    void* message; // the command (CSGetMem)
};
BrokerKept* BrokerxKept = nullptr;

// The reasons below this are the queue manager's own: the program's answer to a put that
// never reached the broker. The broker answers with 0 or a command reason.
constexpr int32_t BROKER_FIRST_COMMAND_REASON = 3000;

// The location's put thread runs, is connected and still takes requests.
bool BrokerxMayPut(const Location* location) {
    uint16_t state = location->putState;
    return (state & LT_RUNNING) && (state & LT_CONNECTED) && !(state & LT_ENDING) &&
           !(location->status & LS_CONN_FAILED);
}

// Sends a kept deregistration through the location's put thread, when it may take it. A put
// still on its way is forgotten: the broker answers the one sent last, and a second
// deregistration of one registration is answered "not registered".
void BrokerxSendKept(BrokerKept* kept) {
    Location* location = kept->location;
    if (kept->request) {
        FreePendingRequest(kept->request);
        kept->request = nullptr;
    }
    if (!BrokerxMayPut(location)) return;
    void* copy = CSGetMem(static_cast<size_t>(kept->length));
    if (!copy) return;
    memcpy(copy, kept->message, static_cast<size_t>(kept->length));
    PendingRequest fields;
    memset(&fields, 0, sizeof(fields));
    fields.broker = 1;
    fields.location = location;
    fields.command = JXCMD_DEREGISTER_SUBSCRIBER;
    PendingRequest* request = AddPendingRequest(fields);
    if (!request) {
        CSFreeMem(copy);
        return;
    }
    uint8_t id[MSGID_LENGTH];
    WriteMessageId(id, PendingMessageId(request));
    PutRequestOptions options = {};
    options.flags = PRQ_CORREL_ID;
    memcpy(options.correlId, kept->correlId, 24);
    // The copy becomes the put thread's once queued.
    if (QueuePutRequest(&options, nullptr, location, PRQ_BROKER, id, copy, kept->length) != 0) {
        CSFreeMem(copy);
        FreePendingRequest(request);
        return;
    }
    kept->request = request;
}

void BrokerxDropKept(BrokerKept** link) {
    BrokerKept* kept = *link;
    *link = kept->next;
    if (kept->request) FreePendingRequest(kept->request);
    CSFreeMem(kept->message);
    CSFreeMem(kept);
}

// Keeps the deregistration of one of the inquiry's registrations and sends it.
void BrokerxKeep(BrokerInquiry* inquiry, const BrokerStreamEntry* entry, const char* metatopic) {
    char stream[49];
    BrokerxUnpadded(stream, entry->name);
    void* block = nullptr;
    PCFMsgCursor command;
    auto* kept = static_cast<BrokerKept*>(CSGetMem(sizeof(BrokerKept)));
    if (!kept ||
        !BrokerxBuild(&command, &block, JXCMD_DEREGISTER_SUBSCRIBER, metatopic, stream, inquiry)) {
        if (block) CSFreeMem(block);
        if (kept) CSFreeMem(kept);
        return;
    }
    memset(kept, 0, sizeof(*kept));
    kept->location = inquiry->location;
    memcpy(kept->correlId, entry->correlId, 24);
    kept->message = block;
    kept->length = command.position;
    kept->next = BrokerxKept;
    BrokerxKept = kept;
    BrokerxSendKept(kept);
}

// The broker's answer to a kept deregistration (or the program's, when its put failed).
void BrokerxKeptAnswered(PendingRequest* request, const PCFHeader& header) {
    for (BrokerKept** link = &BrokerxKept; *link; link = &(*link)->next) {
        if ((*link)->request != request) continue;
        if (header.Reason != 0 && header.Reason < BROKER_FIRST_COMMAND_REASON) {
            // Never reached the broker: kept for the next connection.
            FreePendingRequest(request);
            (*link)->request = nullptr;
        } else {
            BrokerxDropKept(link);
        }
        return;
    }
}

// Deregisters what the inquiry still has registered. The deregistrations go through the
// location's put thread: the inquiry's reader may be busy, or the caller is not that reader.
void BrokerxDeregisterAll(BrokerInquiry* inquiry) {
    Location* location = inquiry->location;
    for (int32_t i = 0; i < inquiry->streamCount; i++) {
        BrokerStreamEntry* entry = &inquiry->streams[i];
        char metatopic[BROKER_TEXT];
        if (entry->supportRegistered) {
            BrokerMetatopic(metatopic, BROKER_TEXT, 0, location->qmName, false, "");
            BrokerxKeep(inquiry, entry, metatopic);
        }
        if (entry->identityRegistered && BrokerxIdentityTopic(inquiry, metatopic, BROKER_TEXT))
            BrokerxKeep(inquiry, entry, metatopic);
        entry->supportRegistered = entry->identityRegistered = 0;
    }
}

// The identities of every registration of this copy's that may stand on a broker (lock 5
// held): those of its inquiries, which one reader may hold several of at once (a list
// refreshed again before its answer came, or requests of other copies), and those whose
// deregistration is still on its way. An inquiry lists none of them.
std::vector<std::string> BrokerxOwnIdentities() {
    std::vector<std::string> own;
    for (CSListNode* n = PendingRequests.first; n; n = n->next) {
        auto* request = reinterpret_cast<PendingRequest*>(n);
        if (!request->broker || !request->inquiry) continue;
        for (int32_t i = 0; i < request->inquiry->streamCount; i++) {
            const BrokerStreamEntry& entry = request->inquiry->streams[i];
            if (entry.correlKnown) own.emplace_back(entry.correlHex, 48);
        }
    }
    for (const BrokerKept* kept = BrokerxKept; kept; kept = kept->next) {
        char hex[49];
        BrokerxHex(hex, kept->correlId);
        own.emplace_back(hex, 48);
    }
    return own;
}

// Ends an inquiry: what it left registered is deregistered, then it and its request are freed
// (lock 5 held).
void BrokerFreeRequest(BrokerInquiry* inquiry) {
    BrokerxDeregisterAll(inquiry);
    if (inquiry->request) {
        inquiry->request->inquiry = nullptr;
        FreePendingRequest(inquiry->request);
    }
    if (inquiry->streams) CSFreeMem(inquiry->streams);
    CSFreeMem(inquiry);
    BrokerxLive--;
}

// Ends every inquiry of the location (lock 5 held). The walk reads the next node first: the
// node freed is the inquiry's own request, and the requests of the deregistrations are
// appended behind.
void BrokerxEndInquiries(Location* location) {
    for (CSListNode* n = PendingRequests.first; n;) {
        CSListNode* next = n->next;
        auto* request = reinterpret_cast<PendingRequest*>(n);
        if (request->broker && request->inquiry && request->inquiry->location == location)
            BrokerFreeRequest(request->inquiry);
        n = next;
    }
}

// Reads the inquiry's parameters. 0, or the reason of the error reply already sent.
int32_t BrokerxReadParameters(BrokerInquiry* inquiry, PCFMsgCursor* request) {
    ReplyRouting routing = BrokerxRouting(inquiry);
    PCFMsgParm parm;
    int32_t rc;
    while (PCFMsgNextParm(request, &parm, &rc)) {
        auto& [count, length, type, id, value] = parm;
        struct {
            int32_t id;
            char* field;
            size_t size;
            uint32_t bit;
        } texts[] = {
            {JXCACF_STREAM_NAME, inquiry->stream, sizeof(inquiry->stream), BROKER_HAS_STREAM},
            {JXCACF_TOPIC, inquiry->topic, sizeof(inquiry->topic), BROKER_HAS_TOPIC},
            {JXCACF_SUBSCRIPTION_NAME, inquiry->subName, sizeof(inquiry->subName),
             BROKER_HAS_SUB_NAME},
            {JXCACF_SUBSCRIPTION_IDENTITY, inquiry->subIdentity, sizeof(inquiry->subIdentity),
             BROKER_HAS_SUB_IDENTITY},
            {JXCA_Q_NAME, inquiry->queueFilter, sizeof(inquiry->queueFilter), BROKER_HAS_QUEUE},
            {JXCA_Q_MGR_NAME, inquiry->qmFilter, sizeof(inquiry->qmFilter), BROKER_HAS_QMGR},
        };
        bool known = false;
        for (auto& t : texts) {
            if (t.id != id || type != PCF_STRING) continue;
            // A text longer than its field is cut to it; trailing blanks go.
            size_t n =
                static_cast<size_t>(length) < t.size - 1 ? static_cast<size_t>(length) : t.size - 1;
            memcpy(t.field, value, n);
            t.field[n] = '\0';
            while (n > 0 && (t.field[n - 1] == ' ' || t.field[n - 1] == '\0'))
                t.field[--n] = '\0';
            inquiry->present |= t.bit;
            known = true;
        }
        if (known) continue;
        if ((id == BROKER_PUBLISHER_ATTRS || id == BROKER_SUBSCRIBER_ATTRS) &&
            type == PCF_INTEGER_LIST) {
            inquiry->listRequest = 1;
            inquiry->attributes = 0;
            for (int32_t i = 0; i < count; i++) {
                int32_t attribute;
                memcpy(&attribute, static_cast<const char*>(value) + 4 * i, 4);
                uint32_t bit = BrokerAttributeBit(attribute);
                if (!bit) {
                    SendErrorReply(&routing, inquiry->kind, JXRCCF_ATTR_VALUE_ERROR, 0, 0,
                                   JXIACF_ERROR_ID, attribute, nullptr);
                    return JXRCCF_ATTR_VALUE_ERROR;
                }
                inquiry->attributes |= bit;
            }
            continue;
        }
        SendErrorReply(&routing, inquiry->kind, JXRCCF_CFIN_PARM_ID_ERROR, 0, 0, JXIACF_SELECTOR,
                       id, nullptr);
        return JXRCCF_CFIN_PARM_ID_ERROR;
    }
    if (rc != PCF_RC_NO_MORE_PARMS) {
        SendErrorReply(&routing, inquiry->kind, rc, 0, 0, 0, 0, nullptr);
        return rc;
    }
    if (!(inquiry->present & BROKER_HAS_STREAM) || !inquiry->stream[0]) {
        SendErrorReply(&routing, inquiry->kind, JXRCCF_CFST_PARM_ID_ERROR, 0, 0,
                       JXIACF_PARAMETER_ID, JXCACF_STREAM_NAME, nullptr);
        return JXRCCF_CFST_PARM_ID_ERROR;
    }
    if (!(inquiry->present & BROKER_HAS_TOPIC) || !inquiry->topic[0]) {
        SendErrorReply(&routing, inquiry->kind, JXRCCF_CFST_PARM_ID_ERROR, 0, 0,
                       JXIACF_PARAMETER_ID, JXCACF_TOPIC, nullptr);
        return JXRCCF_CFST_PARM_ID_ERROR;
    }
    return 0;
}

// The stream list has come: the stream-support registration goes, and every listed stream
// that matches the inquiry's pattern is asked for its identities.
int32_t BrokerStreamSupport(BrokerInquiry* inquiry, BrokerStreamEntry* entry, const void* data,
                            int32_t length) {
    inquiry->streamPhase = 0;
    char metatopic[BROKER_TEXT];
    BrokerMetatopic(metatopic, sizeof(metatopic), 0, inquiry->location->qmName, false, "");
    if (entry->supportRegistered) {
        entry->supportRegistered = 0;
        if (int32_t rc =
                BrokerxCommand(inquiry, entry, JXCMD_DEREGISTER_SUBSCRIBER, metatopic, nullptr))
            return rc;
    }
    std::vector<std::string> streams;
    BrokerSupportedStreams(data, length, inquiry->stream, &streams);
    for (const std::string& stream : streams)
        if (int32_t rc = BrokerIdentitySubscribe(inquiry, stream.c_str(), true, false)) return rc;
    return 0;
}

} // namespace

void BrokerInquire(PCFMsgCursor* request, int32_t command, ReplyRouting* routing) {
    if ((command != MYCMD_INQUIRE_SUBSCRIBERS && command != MYCMD_INQUIRE_PUBLISHERS) ||
        !routing->location) {
        SendErrorReply(routing, command, JXRCCF_CFH_COMMAND_ERROR, 0, 0, 0, 0, nullptr);
        return;
    }
    auto* inquiry = static_cast<BrokerInquiry*>(CSGetMem(sizeof(BrokerInquiry)));
    if (!inquiry) {
        SendErrorReply(routing, command, JXRC_STORAGE_NOT_AVAILABLE, 0, 0, MYPCFA_ERROR_MESSAGE, 0,
                       "No Storage");
        return;
    }
    memset(inquiry, 0, sizeof(*inquiry));
    if (CSTraceOn) CSTrace(1, "BrokerInquire(%d)\n", static_cast<int>(command));
    inquiry->hconn = routing->hconn;
    inquiry->api = routing->api;
    inquiry->cache = routing->cache;
    inquiry->requestMd = *routing->request;
    inquiry->location = routing->location;
    snprintf(inquiry->replyQueue, sizeof(inquiry->replyQueue), "%s",
             routing->location->openReplyQueue);
    inquiry->kind = command;
    inquiry->startTime = LocationClock();
    strcpy(inquiry->stream, "*");
    inquiry->present = BROKER_HAS_STREAM;
    CSLock(CS_LOCK_REPLIES);
    BrokerxLive++;
    if (BrokerxReadParameters(inquiry, request) ||
        BrokerIdentitySubscribe(inquiry, inquiry->stream, true, true)) {
        // Refused or failed: the requester has had its error reply.
        BrokerFreeRequest(inquiry);
    } else if (inquiry->outstanding == 0) {
        BrokerxError(inquiry, JXRCCF_NONE_FOUND, "None Found");
        BrokerFreeRequest(inquiry);
    }
    CSUnlock(CS_LOCK_REPLIES);
}

void BrokerAdaptCommand(const void* publication, int32_t length, ReplyRouting* routing) {
    CSLock(CS_LOCK_REPLIES);
    BrokerStreamEntry* entry = nullptr;
    PendingRequest* request = BrokerFindRequest(routing->request, &entry);
    BrokerInquiry* inquiry = request ? request->inquiry : nullptr;
    if (CSTraceOn)
        CSTrace(1, "BrokerAdaptCommand(%d) %s\n", static_cast<int>(length),
                inquiry ? "inquiry" : "none");
    if (inquiry && inquiry->streamPhase && entry->supportRegistered) {
        if (BrokerStreamSupport(inquiry, entry, publication, length)) BrokerFreeRequest(inquiry);
    } else if (inquiry && (inquiry->listRequest || inquiry->repliesSent == 0)) {
        BrokerFilter filter;
        filter.kind = inquiry->kind;
        filter.prefixLength = BrokerTopicPrefixLength(
            inquiry->kind, (inquiry->location->options & LO_ALL_IDENTITIES) != 0);
        filter.queue = inquiry->queueFilter;
        filter.qmgr = inquiry->qmFilter;
        filter.subName = (inquiry->present & BROKER_HAS_SUB_NAME) ? inquiry->subName : nullptr;
        filter.subIdentity =
            (inquiry->present & BROKER_HAS_SUB_IDENTITY) ? inquiry->subIdentity : nullptr;
        std::vector<std::string> own = BrokerxOwnIdentities();
        filter.own = &own;
        std::vector<char> reply;
        if (BrokerAdaptPublication(&filter, publication, length, &reply) == BROKER_FORWARD) {
            inquiry->repliesSent++;
            BrokerxReply(inquiry, reply.data(), static_cast<int32_t>(reply.size()),
                         !inquiry->listRequest);
        }
    }
    CSUnlock(CS_LOCK_REPLIES);
}

void BrokerProcessReply(PendingRequest* request, const void* reply, const JXMD* md,
                        Location* location) {
    (void)location; // the inquiry knows its location
    CSLock(CS_LOCK_REPLIES);
    BrokerInquiry* inquiry = request->inquiry;
    PCFHeader header;
    if (!reply) {
        CSUnlock(CS_LOCK_REPLIES);
        return;
    }
    memcpy(&header, reply, sizeof(header)); // the caller checked the header's length
    if (!inquiry) {
        BrokerxKeptAnswered(request, header);
        CSUnlock(CS_LOCK_REPLIES);
        return;
    }
    BrokerStreamEntry* entry = BrokerxEntryOf(inquiry, md);
    if (!entry) {
        CSUnlock(CS_LOCK_REPLIES);
        return;
    }
    if (CSTraceOn)
        CSTrace(1, "BrokerProcessReply(%d) reason %d outstanding %d\n",
                static_cast<int>(header.Command), static_cast<int>(header.Reason),
                static_cast<int>(inquiry->outstanding));
    bool last = header.Control == JXCFC_LAST;
    if (header.Command == JXCMD_DEREGISTER_SUBSCRIBER || header.Command == JXCMD_REQUEST_UPDATE ||
        header.Command == JXCMD_REGISTER_SUBSCRIBER) {
        if (last) inquiry->outstanding--;
    }
    bool failed = false;
    if (header.Command == JXCMD_REGISTER_SUBSCRIBER && header.Reason != 0) {
        // Refused: the requester learns the broker's reason, and whatever else stands goes.
        BrokerxError(inquiry, header.Reason, "");
        failed = true;
    } else if (header.Command == JXCMD_REQUEST_UPDATE && last &&
               ReadMessageId(md->MsgId).sequence == entry->updateSequence) {
        // The identities of this stream have been published before this reply.
        char stream[49];
        BrokerxUnpadded(stream, entry->name);
        failed = BrokerIdentitySubscribe(inquiry, stream, false, false) != 0;
    }
    if (failed) {
        BrokerFreeRequest(inquiry);
        CSUnlock(CS_LOCK_REPLIES);
        return;
    }
    if (inquiry->outstanding <= 0) {
        if (inquiry->repliesSent == 0) {
            BrokerxError(inquiry, JXRCCF_NONE_FOUND, "None Found");
        } else if (inquiry->listRequest) {
            PCFHeader final = MakeCommandHeader(JXCFT_RESPONSE, inquiry->kind, JXCFC_LAST);
            BrokerxReply(inquiry, &final, PCF_HEADER_LENGTH, true);
        }
        BrokerFreeRequest(inquiry);
    }
    CSUnlock(CS_LOCK_REPLIES);
}

void BrokerPurgeRequests() {
    CSLock(CS_LOCK_REPLIES);
    int32_t now = 0;
    bool timed = false;
    for (CSListNode* n = PendingRequests.first; n;) {
        CSListNode* next = n->next;
        auto* request = reinterpret_cast<PendingRequest*>(n);
        if (request->broker && request->inquiry) {
            if (!timed) {
                now = LocationClock();
                timed = true;
            }
            if (now - request->timeStamp > BROKER_INQUIRY_AGE) {
                // The next node may be freed with this one only if it is the same request.
                BrokerFreeRequest(request->inquiry);
            }
        }
        n = next;
    }
    // A deregistration that could not be queued when its location was connected goes again.
    for (BrokerKept* kept = BrokerxKept; kept; kept = kept->next)
        if (!kept->request) BrokerxSendKept(kept);
    CSUnlock(CS_LOCK_REPLIES);
}

void BrokerReaderEnding(Location* location) {
    CSLock(CS_LOCK_REPLIES);
    BrokerxEndInquiries(location);
    CSUnlock(CS_LOCK_REPLIES);
}

void BrokerLocationConnected(Location* location) {
    CSLock(CS_LOCK_REPLIES);
    for (BrokerKept* kept = BrokerxKept; kept; kept = kept->next)
        if (kept->location == location) BrokerxSendKept(kept);
    CSUnlock(CS_LOCK_REPLIES);
}

void BrokerFreeLocation(Location* location) {
    CSLock(CS_LOCK_REPLIES);
    BrokerxEndInquiries(location);
    // Nothing can go out through the location any more.
    for (BrokerKept** link = &BrokerxKept; *link;) {
        if ((*link)->location == location)
            BrokerxDropKept(link);
        else
            link = &(*link)->next;
    }
    CSUnlock(CS_LOCK_REPLIES);
}

int32_t BrokerKeptCount(const Location* location) {
    CSLock(CS_LOCK_REPLIES);
    int32_t n = 0;
    for (const BrokerKept* kept = BrokerxKept; kept; kept = kept->next)
        n += kept->location == location;
    CSUnlock(CS_LOCK_REPLIES);
    return n;
}

int32_t BrokerInquiryCount() {
    CSLock(CS_LOCK_REPLIES);
    int32_t live = BrokerxLive;
    CSUnlock(CS_LOCK_REPLIES);
    return live;
}
