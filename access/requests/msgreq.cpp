// The message requests: the message list and message windows of other copies (and of this
// one) never read a queue themselves; they ask the copy that reads the queue manager's reply
// queue, which serves them here with its own connection and handle cache.
#include "msgreq.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "cs.h"
#include "cscodepage.h"
#include "cssettings.h"
#include "location.h"
#include "lookup.h"
#include "ownids.h"
#include "ownreq.h"
#include "pcfmsg.h"
#include "csprofile.h"
#include "qaccess.h"
#include "textutil.h"

namespace {

// The mask of a request that sends no attribute list, and the mask of a detail reply: with it each
// row of DescriptorFields is added, as far as the descriptor's version holds the field.
constexpr uint32_t ALL_ATTRIBUTES = 0xFFFFFFFFu;
// The three values that come from the browse and not from the descriptor use the gap that
// DescriptorFields leaves between 0x400000 and 0x4000000. A bit used in both places would make one
// attribute switch on the other; 0x40000000 and 0x80000000 are still free.
constexpr uint32_t BIT_POSITION = 0x800000;
constexpr uint32_t BIT_MESSAGE = 0x1000000;
constexpr uint32_t BIT_LENGTH = 0x2000000;
constexpr int32_t DATA_SHOWN = 100; // bytes of data in a list entry or detail
// First buffer size of a searching browse, which needs the whole message to look for the string. A
// longer message makes MRxBrowse enlarge the buffer through MRxGrow.
constexpr int32_t SEARCH_BUFFER = 30720;
// Most bytes a requester may have read whole in one reply.
constexpr int32_t MAX_WHOLE_MESSAGE = 100 * 1024 * 1024;
// Both header lengths end with the last field MRxForwardByHeader takes out: 104 + 324 = 428 for
// the transmission header, which closes with a version-1 descriptor, and 164 + 8 = 172 for the
// dead-letter header.
constexpr int32_t XMIT_HEADER_LENGTH = 428;
constexpr int32_t DEAD_HEADER_LENGTH = 172;
constexpr int32_t MD1_LENGTH = 324;

// Qualifier bits.
enum MessageQualifier : int32_t {
    // A bit of its own, not the sum of the next two: the position selects the message and its id
    // must then agree. For a copy, move or delete, MQ_POSITION | MQ_ID (0x6) selects by position
    // without comparing ids.
    MQ_POSITION_AND_ID = 0x1,
    MQ_POSITION = 0x2,
    MQ_ID = 0x4,
    // Takes precedence over the position and id bits in a copy, move or delete.
    MQ_ALL = 0x8,
    // Target names given as "*" are read from the header in front of the data, and the message is
    // put without that header.
    MQ_BY_HEADER = 0x10,
    // Commits in batches instead of once at the end, so batches committed before a failure stay
    // done.
    MQ_BATCHES = 0x20,
    MQ_NO_CONVERT = 0x40,
    // Wins over MQ_PASS_CONTEXT when both are set, because MRxCopyMoveDelete tests it first.
    MQ_SET_CONTEXT = 0x100,
    MQ_PASS_CONTEXT = 0x200,
    MQ_NO_PROPERTIES = 0x1000,
    // A searching browse shows the data from its first byte; without this bit it shows it from the
    // match on.
    MQ_DATA_FROM_START = 0x2000,
};

const char* const MRxAllocText = "Failure allocating message area";

// The descriptor fields in the order they are added: bit, parameter id, kind (0 integer,
// 1 string, 2 byte field), offset and length in a version-2 descriptor.
struct DescriptorField {
    uint32_t bit;
    int32_t id;
    int kind;
    size_t offset;
    int32_t length;
};
// Offset and length come from the structure member itself, so a row can't disagree with the layout
// of JXMD; only the bit, id and kind are typed by hand.
#define MRX_FIELD(bit, id, kind, member)                                                           \
    { bit, id, kind, offsetof(JXMD, member), static_cast<int32_t>(sizeof(JXMD::member)) }
// The order of the rows is the order of the parameters in a reply. MsgId and CorrelId have two
// rows each, with different ids and bits but the same bytes, so a reply with all attributes
// carries them twice.
const DescriptorField DescriptorFields[] = {
    MRX_FIELD(0x1, 10010, 0, Report),
    MRX_FIELD(0x2, 10011, 0, MsgType),
    MRX_FIELD(0x4, 10012, 0, Expiry),
    MRX_FIELD(0x8, 10013, 0, Feedback),
    MRX_FIELD(0x10, 10014, 0, Encoding),
    MRX_FIELD(0x20, 10015, 0, CodedCharSetId),
    MRX_FIELD(0x40, 10016, 1, Format),
    MRX_FIELD(0x80, 10017, 0, Priority),
    MRX_FIELD(0x100, 10018, 0, Persistence),
    MRX_FIELD(0x200, 10019, 2, MsgId),
    MRX_FIELD(0x4000000, 10059, 2, MsgId),
    MRX_FIELD(0x400, 10020, 2, CorrelId),
    MRX_FIELD(0x8000000, 10060, 2, CorrelId),
    MRX_FIELD(0x800, 10021, 0, BackoutCount),
    MRX_FIELD(0x1000, 10022, 1, ReplyToQ),
    MRX_FIELD(0x2000, 10023, 1, ReplyToQMgr),
    MRX_FIELD(0x4000, 10024, 1, UserIdentifier),
    MRX_FIELD(0x8000, 10025, 0, PutApplType),
    MRX_FIELD(0x10000, 10026, 1, PutApplName),
    MRX_FIELD(0x20000, 10027, 1, PutDate),
    MRX_FIELD(0x40000, 10028, 1, PutTime),
    MRX_FIELD(0x80000, 10029, 2, GroupId),
    MRX_FIELD(0x200000, 10031, 0, Offset),
    MRX_FIELD(0x100000, 10030, 0, MsgSeqNumber),
    MRX_FIELD(0x400000, 10032, 0, MsgFlags),
    MRX_FIELD(0x10000000, 10062, 1, ApplOriginData),
    MRX_FIELD(0x20000000, 10063, 1, ApplIdentityData),
};
#undef MRX_FIELD
static_assert(sizeof(DescriptorFields) / sizeof(DescriptorFields[0]) == 27,
              "every descriptor field of the list has its row");
static_assert(sizeof(JXMD) == 364 && sizeof(JXMD1) == MD1_LENGTH,
              "descriptors of version 2 and 1 as they travel");

// What one request asked for.
struct MessageRequest {
    int32_t command;
    char queue[49];
    bool hasQueue;
    uint32_t attributes;
    // The range, search, selector, positions and ids pointers refer to the parameter values the
    // cursor handed out; no copy is made. The request message must therefore stay in storage until
    // ServeMessageRequest has returned.
    const char* range;
    int32_t rangeLength;
    const char* search;
    int32_t searchLength;
    const char* selector; // the message selection string given to the open, or null
    int32_t selectorLength;
    int32_t qualifier;
    // Tells an absent qualifier from one of 0: MRxGetWhole falls back to reading by position when
    // none was sent.
    bool hasQualifier;
    int32_t position;
    bool hasPosition;
    const int32_t* positions;
    // A single position is kept as a list of one, so the scan of a copy, move or delete has one
    // form to handle.
    int32_t positionCount;
    const unsigned char* ids; // 24 bytes each
    int32_t idCount;
    bool hasIds;
    char targetQueue[49];
    bool hasTargetQueue;
    char targetQm[49];
    bool hasTargetQm;
    // Bytes of data wanted by MRxGetWhole; 1000 when the request gives no value, and a value below
    // 1 reads no data.
    int32_t maxSize;
    int32_t convertCcsid;
};

// The parameters each command accepts, and the type each must have.
struct AcceptedParameter {
    int32_t id;
    int32_t type;      // PCF_ type; PCF_STRING also accepts a byte field
    uint32_t commands; // bit (command - 1000)
};
// Turns a command number into its bit in the masks below: 1001 gives 1 << 1 = 0x2 and 1010 gives 1
// << 10 = 0x400. READERS is thus 0x2 | 0x4 | 0x10 = 0x16 and CHANGERS 0x80 | 0x100 | 0x200 =
// 0x380.
constexpr uint32_t C(int32_t command) {
    return 1u << (command - 1000);
}
constexpr uint32_t READERS = C(1001) | C(1002) | C(1004);
constexpr uint32_t CHANGERS = C(1007) | C(1008) | C(1009);
// An id may have several rows, one for each type it can come in. A new parameter needs a row here
// as well as a case in MRxReadRequest: without the row it is refused, without the case it is
// accepted and ignored.
const AcceptedParameter AcceptedParameters[] = {
    {2016, PCF_STRING, READERS | CHANGERS | C(1010)},
    {MYPCFA_MSG_ATTRS, PCF_INTEGER_LIST, C(1002)},
    // A copy, move or delete names its selection in lists; one of one message (a message
    // dialog's own) may come as a single value.
    {MYPCFA_MSGID, PCF_STRING, C(1001) | C(1004) | CHANGERS},
    {MYPCFA_MSGID, PCF_STRING_LIST, CHANGERS},
    {MYPCFA_POSITION, PCF_INTEGER, C(1001) | C(1004) | CHANGERS},
    {MYPCFA_POSITION, PCF_INTEGER_LIST, CHANGERS},
    {MYPCFA_TARGET_Q, PCF_STRING, C(1007) | C(1008)},
    {MYPCFA_TARGET_QM, PCF_STRING, C(1007) | C(1008)},
    {MYPCFA_MSG_RANGE, PCF_STRING, C(1002)},
    {MYPCFA_DIALOG_QUALIFIER, PCF_INTEGER, READERS | CHANGERS},
    {MYPCFA_MAX_MSG_SIZE, PCF_INTEGER, C(1004)},
    {MYPCFA_CONVERT_CCSID, PCF_INTEGER, READERS},
    {10118, PCF_STRING, C(1002)},
    {MYPCFA_MSG_SELECTOR, PCF_STRING, READERS | CHANGERS},
};

// Makes a C string of a name field that may be padded and unterminated: at most 48 bytes are
// copied, then trailing blanks and NULs are cut. A field of blanks becomes the empty string, which
// the callers treat as no name given. The target must hold 49 bytes.
void MRxName(char* out, const char* value, int32_t length) {
    int32_t n = length < 48 ? length : 48;
    memcpy(out, value, static_cast<size_t>(n));
    out[n] = '\0';
    while (n > 0 && (out[n - 1] == ' ' || out[n - 1] == '\0'))
        out[--n] = '\0';
}

// Reads the request's parameters; 0, or 1 when an error reply has been sent.
int MRxReadRequest(ReplyRouting* routing, PCFMsgCursor* cursor, MessageRequest* r) {
    // The command is needed for the checks below, so it is kept across the clearing of the
    // structure.
    int32_t command = r->command;
    memset(r, 0, sizeof(*r));
    r->command = command;
    r->attributes = ALL_ATTRIBUTES;
    r->maxSize = 1000;
    PCFMsgParm parm;
    int32_t rc;
    while (PCFMsgNextParm(cursor, &parm, &rc)) {
        auto& [count, length, type, id, value] = parm;
        if (type == PCF_MARKER) continue;
        int32_t wanted = 0;
        bool known = false;
        // The search doesn't stop at the first row with the id, since a later row may accept the
        // same id with another type. Known but with no fitting type gives the type error; not
        // known for this command gives the id error.
        for (const AcceptedParameter& a : AcceptedParameters) {
            if (a.id != id || !(a.commands & C(r->command))) continue;
            known = true;
            // Types are brought to the form used in the table first: a byte field counts as a
            // string, and the alternative string list as a string list.
            int32_t t = type == PCF_BYTE_FIELD ? PCF_STRING : type;
            if (t == PCF_STRING_LIST_ALT) t = PCF_STRING_LIST;
            if (t == a.type) wanted = a.type;
        }
        if (!known) {
            SendErrorReply(routing, r->command, JXRCCF_CFIN_PARM_ID_ERROR, 0, 0, JXIACF_SELECTOR,
                           id, nullptr);
            return 1;
        }
        if (!wanted) {
            if (CSTraceOn)
                CSTrace(1, "Parameter %d of type %d not taken by request %d\n",
                        static_cast<int>(id), static_cast<int>(type), static_cast<int>(r->command));
            SendErrorReply(routing, r->command, JXRCCF_PARM_TYPE_MISMATCH, 0, 0, JXIACF_SELECTOR,
                           id, nullptr);
            return 1;
        }
        const auto* bytes = static_cast<const char*>(value);
        int32_t integer = 0;
        // Read only when the value has been accepted as an integer; for the other types integer
        // stays 0 and must not be used.
        if (wanted == PCF_INTEGER) memcpy(&integer, value, 4);
        switch (id) {
        case 2016:
            MRxName(r->queue, bytes, length);
            r->hasQueue = r->queue[0] != '\0';
            break;
        case MYPCFA_MSG_ATTRS: {
            // A list replaces the default of all attributes, so the bits are collected from zero.
            // An empty list leaves a mask of 0, and the entries of the listing then carry no
            // values.
            r->attributes = 0;
            for (int32_t i = 0; i < count; i++) {
                int32_t attribute;
                memcpy(&attribute, bytes + 4 * i, 4);
                uint32_t bit = DescriptorBitOf(attribute);
                if (!bit) {
                    SendErrorReply(routing, r->command, JXRCCF_ATTR_VALUE_ERROR, 0, 0,
                                   JXIACF_ERROR_ID, attribute, nullptr);
                    return 1;
                }
                r->attributes |= bit;
            }
            break;
        }
        case MYPCFA_MSGID:
            if (wanted == PCF_STRING_LIST) {
                // The length covers the whole list, so three ids come as 72 bytes and 72 / 3 = 24.
                // The count is tested first to keep an empty list from dividing by zero.
                if (count > 0 && length / count != 24) {
                    SendErrorReply(routing, r->command, JXRCCF_STRING_LENGTH_ERROR, 0, 0,
                                   JXIACF_SELECTOR, id, nullptr);
                    return 1;
                }
                r->ids = reinterpret_cast<const unsigned char*>(bytes);
                r->idCount = count;
            } else {
                // A detail takes its message by position alone; an empty id of a copy, move
                // or delete names none.
                if (r->command == MYCMD_MESSAGE_DETAIL) break;
                if (length == 0 && r->command != MYCMD_GET_MESSAGE) break;
                if (length != 24) {
                    SendErrorReply(routing, r->command, JXRCCF_STRING_LENGTH_ERROR, 0, 0,
                                   JXIACF_SELECTOR, id, nullptr);
                    return 1;
                }
                r->ids = reinterpret_cast<const unsigned char*>(bytes);
                r->idCount = 1;
            }
            r->hasIds = true;
            break;
        case MYPCFA_POSITION:
            if (wanted == PCF_INTEGER) { // a single position is a list of one
                r->position = integer;
                r->hasPosition = true;
                r->positions = reinterpret_cast<const int32_t*>(bytes);
                r->positionCount = 1;
            } else {
                r->positions = reinterpret_cast<const int32_t*>(bytes);
                r->positionCount = count;
                r->hasPosition = true;
            }
            break;
        case MYPCFA_TARGET_Q:
            MRxName(r->targetQueue, bytes, length);
            r->hasTargetQueue = r->targetQueue[0] != '\0';
            break;
        case MYPCFA_TARGET_QM:
            MRxName(r->targetQm, bytes, length);
            r->hasTargetQm = r->targetQm[0] != '\0';
            break;
        case MYPCFA_MSG_RANGE:
            r->range = bytes;
            r->rangeLength = length;
            break;
        case MYPCFA_DIALOG_QUALIFIER:
            r->qualifier = integer;
            r->hasQualifier = true;
            break;
        case MYPCFA_MAX_MSG_SIZE:
            r->maxSize = integer;
            break;
        case MYPCFA_CONVERT_CCSID:
            r->convertCcsid = integer;
            break;
        case 10118:
            // Only trailing NULs are cut here, unlike the selection string below: a trailing blank
            // may be part of what is searched for.
            r->search = bytes;
            r->searchLength = length;
            while (r->searchLength > 0 && r->search[r->searchLength - 1] == '\0')
                r->searchLength--;
            break;
        case MYPCFA_MSG_SELECTOR:
            // A selection string padded with blanks or NULs selects as the text does.
            r->selector = bytes;
            r->selectorLength = length;
            while (r->selectorLength > 0 && (r->selector[r->selectorLength - 1] == '\0' ||
                                             r->selector[r->selectorLength - 1] == ' '))
                r->selectorLength--;
            if (r->selectorLength == 0) r->selector = nullptr;
            break;
        default:
            break;
        }
    }
    // The loop also ends on a parameter that can't be read. Any reason but the normal end of the
    // list goes back to the requester, so a partly read request is not carried out.
    if (rc != PCF_RC_NO_MORE_PARMS) {
        SendErrorReply(routing, r->command, rc, 0, 0, 0, 0, nullptr);
        return 1;
    }
    // Checked after the loop because the parameters may come in any order. A name of blanks counts
    // as missing, since MRxName has reduced it to the empty string.
    if (!r->hasQueue) {
        SendErrorReply(routing, r->command, JXRCCF_CFST_PARM_ID_ERROR, 0, 0, JXIACF_PARAMETER_ID,
                       2016, nullptr);
        return 1;
    }
    return 0;
}

// Names the queue manager that queues are opened on: the target one when the location has it, else
// the location's own. MRxCloseQueue has to close under the same name to find the handles.
const char* MRxQueueManager(const Location* location) {
    return location->targetQmName[0] ? location->targetQmName : location->qmName;
}

// Opens a queue through the location's get-side cache, with the request's selection string
// when it has one (a request without one, or none given: the queue's every message). 0 or the
// reason.
JXLONG MRxOpen(ReplyRouting* routing, const char* queue, JXLONG options, JXHOBJ* hobj,
               const MessageRequest* r = nullptr) {
    const char* selector = r ? r->selector : nullptr;
    int32_t selectorLength = selector ? r->selectorLength : 0;
    OpenHandleEntry* entry = nullptr;
    JXLONG cc, reason;
    OpenObjectCached(routing->hconn, routing->api, routing->cache,
                     SelectionMatchFlags(routing->location, selector != nullptr),
                     MRxQueueManager(routing->location), nullptr, options, 0, selector,
                     selectorLength, queue, hobj, &entry, nullptr, &cc, &reason);
    // A completion with a warning still counts as open; only a failed one returns its reason. The
    // handle belongs to the cache, which is why the callers don't close it.
    return cc == JXCC_FAILED ? reason : 0;
}

// Conversion is on unless the request turns it off. Properties are asked for only where the
// location's level mask has the bit for it, and not when the request refuses them.
JXLONG MRxReadOptions(const Location* location, int32_t qualifier) {
    JXLONG options = 0;
    if (!(qualifier & MQ_NO_CONVERT)) options |= JXGMO_CONVERT;
    if (!(qualifier & MQ_NO_PROPERTIES) && (location->levelMask[0] & 0x8000000))
        options |= JXGMO_PROPERTIES_FORCE_JXRFH2;
    return options;
}

JXLONG MRxBrowseOpenOptions(const Location* location) {
    // Either the location's own option or the program-wide setting is enough to turn read-ahead
    // off.
    bool noReadAhead =
        (location->options & LO_NO_READ_AHEAD) || (AppOptions.po3 & PO3_NO_READ_AHEAD);
    return JXOO_BROWSE | (noReadAhead ? JXOO_NO_READ_AHEAD : JXOO_READ_AHEAD);
}

// One get with a fresh version-2 descriptor; a queue manager that does not know version 2
// is asked again with version 1. The message and correlation ids are the given ones (null:
// any message).
JXLONG MRxGet(ReplyRouting* routing, JXHOBJ hobj, JXMD* md, JXLONG options, int32_t ccsid,
              const unsigned char* msgId, int32_t size, void* buffer, JXLONG* dataLength) {
    JXLONG cc, reason;
    // Starts with version 2 and goes down to 1 only when the descriptor itself was rejected. The
    // descriptor is rebuilt for each attempt, so nothing left by the first call or by an earlier
    // message takes part in the second.
    for (int version = JXMD_VERSION_2; version >= JXMD_VERSION_1; version--) {
        *md = JXMD_DEFAULT_V2;
        md->Version = version;
        md->Encoding = JXENC_NATIVE;
        md->CodedCharSetId = ccsid;
        if (msgId) memcpy(md->MsgId, msgId, 24);
        JXGMO gmo = JXGMO_DEFAULT;
        gmo.Options = options;
        // Matching by message id needs the version-2 get options, because MatchOptions is looked
        // at from that version on.
        if (msgId) {
            gmo.Version = JXGMO_VERSION_2;
            gmo.MatchOptions = JXMO_MSG_ID;
        }
        routing->api->JXGET(routing->hconn, hobj, md, &gmo, size, buffer, dataLength, &cc, &reason);
        if (reason != JXRC_MD_ERROR) break;
    }
    return reason;
}

// The reasons with which a message has been delivered although something about it is worth a
// warning, such as cut or unconverted data. JXRC_TRUNCATED_MSG_FAILED isn't among them: callers
// that don't accept truncation enlarge their buffer and ask again.
bool MRxTakenAsRead(JXLONG reason) {
    return reason == JXRC_NONE || reason == JXRC_TRUNCATED_MSG_ACCEPTED ||
           reason == JXRC_FORMAT_ERROR || reason == JXRC_NOT_CONVERTED ||
           reason == JXRC_CONVERTED_MSG_TOO_BIG;
}

// A growable reply of the given first size; false (with the error reply sent) when storage
// ran out.
bool MRxStartReply(ReplyRouting* routing, int32_t command, int32_t size, void** slot,
                   PCFMsgCursor* reply) {
    *slot = CSGetMem(static_cast<size_t>(size));
    // Starting from a failed completion lets one branch handle both cases, no storage and a reply
    // that could not be created.
    int32_t cc = JXCC_FAILED, rc = 0;
    // The cursor is given the address of the slot, not just the storage, with 1 for a growable
    // reply. The callers therefore free what the slot holds at the end and keep no other pointer
    // to the storage.
    if (*slot) PCFMsgCreate(reply, slot, size, 1, command, &cc, &rc);
    if (cc != JXCC_OK) {
        if (*slot) CSFreeMem(*slot);
        *slot = nullptr;
        SendErrorReply(routing, command, JXRC_STORAGE_NOT_AVAILABLE, 0, 0, 0, 0, nullptr);
        return false;
    }
    return true;
}

void MRxAddInt(PCFMsgCursor* reply, int32_t id, int32_t value) {
    int32_t cc, rc;
    PCFMsgAdd(reply, PCF_INTEGER, id, &value, 4, 0, &cc, &rc);
}
void MRxAddBytes(PCFMsgCursor* reply, int32_t id, const void* value, int32_t length) {
    int32_t cc, rc;
    PCFMsgAdd(reply, PCF_BYTE_FIELD, id, value, length, 0, &cc, &rc);
}
// The length may be PCF_LEN_TO_NUL for a C string; the text fields of a descriptor pass their
// fixed length, as they need not end in a NUL.
void MRxAddString(PCFMsgCursor* reply, int32_t id, const char* value, int32_t length) {
    int32_t cc, rc;
    PCFMsgAdd(reply, PCF_STRING, id, value, length, 0, &cc, &rc);
}

// Grows a data buffer to at least length bytes (plus 4096, on a 4096-byte step); false when
// storage ran out.
bool MRxGrow(char** buffer, int32_t* size, JXLONG length) {
    // The limit is tested before the rounding, which also keeps the sum below within 32 bits.
    if (length < 0 || length > MAX_WHOLE_MESSAGE) return false;
    // The result is larger than length and a multiple of 4096: 100 gives 4196, rounded down to
    // 4096; 4096 gives 8192; 40000 gives 44096, rounded down to 40960.
    int32_t wanted = static_cast<int32_t>((length + 4096) & ~0xFFF);
    if (wanted <= *size) return true;
    // The old contents are not carried over, so a caller has to read the message again after
    // growing. The old buffer is released only once the new one exists; on failure the caller
    // still owns the old one and frees it.
    auto* grown = static_cast<char*>(CSGetMem(static_cast<size_t>(wanted)));
    if (!grown) return false;
    if (*buffer) CSFreeMem(*buffer);
    *buffer = grown;
    *size = wanted;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Browse, detail and get

// Where the last browse on a reading connection stopped. A listing comes in pages, each page a
// request; the next page of the same listing goes on from the browse cursor there instead of
// browsing again from the first message, while the queue shows no change (the same depth, the
// same message under the cursor). One entry per handle cache (each belongs to one location's
// reading thread); the list under MRxBrowseEndsMutex.
struct MRxBrowseEnd {
    OpenHandleCache** cache;
    JXHOBJ hobj;
    // Also holds the conversion character set and the selection string; whatever changes which
    // messages are listed, or how they are read, has to be part of it.
    std::string key; // queue, search string and get options of the listing
    // Counts listed messages, which in a search are the matching ones only.
    int32_t nextN;   // the next page's first listed number
    // Counts all messages the browse has passed, matching or not, so the positions reported on the
    // next page stay right.
    int32_t nextP;   // and the physical index after the cursor
    JXLONG depth;
    // Id of the message the cursor was left on, compared before a later page goes on from there.
    unsigned char lastId[24];
};
std::mutex MRxBrowseEndsMutex;
std::vector<MRxBrowseEnd> MRxBrowseEnds;

// Takes the cache's entry out of the list (each browse leaves a new one or none).
bool MRxTakeBrowseEnd(OpenHandleCache** cache, MRxBrowseEnd* out) {
    // The entry is removed even if the caller then finds that it doesn't fit. A browse that fails
    // halfway thus leaves no stale entry behind, and the list holds no more than one entry for a
    // cache.
    std::lock_guard<std::mutex> hold(MRxBrowseEndsMutex);
    for (auto it = MRxBrowseEnds.begin(); it != MRxBrowseEnds.end(); ++it)
        if (it->cache == cache) {
            *out = *it;
            MRxBrowseEnds.erase(it);
            return true;
        }
    return false;
}

// Relies on the caller having taken the old entry out first; a second entry for the same cache
// would hide behind the older one.
void MRxLeaveBrowseEnd(const MRxBrowseEnd& end) {
    std::lock_guard<std::mutex> hold(MRxBrowseEndsMutex);
    MRxBrowseEnds.push_back(end);
}

// The queue's current depth, or -1 when it cannot be inquired.
JXLONG MRxDepth(ReplyRouting* routing, const char* queue) {
    // Opened without the request's selection string, so the figure is the depth of the whole queue
    // and not the number of selected messages.
    JXHOBJ hobj;
    if (MRxOpen(routing, queue, JXOO_INQUIRE, &hobj)) return -1;
    JXLONG selector = JXIA_CURRENT_Q_DEPTH, depth = -1, cc, reason;
    routing->api->JXINQ(routing->hconn, hobj, 1, &selector, 1, &depth, 0, nullptr, &cc, &reason);
    return cc == JXCC_FAILED ? -1 : depth;
}

// Lists the messages numbered from to to, both included. n numbers the listed messages and p the
// physical ones: without a search they run together, while in a search p moves on for messages
// that don't match and n stands still. Messages before from are read but not added.
void MRxBrowse(ReplyRouting* routing, MessageRequest* r) {
    int32_t from, to;
    ParseMessageRange(r->range, r->rangeLength, &from, &to);
    bool searching = r->searchLength > 0;
    // Without a search the first 100 bytes are all that is shown, so a small buffer with
    // truncation accepted will do. A search can't accept truncation, as the string may stand
    // anywhere in the message.
    int32_t bufferSize = searching ? SEARCH_BUFFER : DATA_SHOWN;
    char* buffer = static_cast<char*>(CSGetMem(static_cast<size_t>(bufferSize)));
    if (!buffer) {
        SendErrorReply(routing, r->command, JXRC_STORAGE_NOT_AVAILABLE, 0, 0, MYPCFA_ERROR_MESSAGE,
                       0, MRxAllocText);
        return;
    }
    JXLONG options =
        (searching ? JXGMO_BROWSE_FIRST : JXGMO_BROWSE_FIRST | JXGMO_ACCEPT_TRUNCATED_MSG) |
        MRxReadOptions(routing->location, r->qualifier);
    JXHOBJ hobj;
    if (JXLONG reason =
            MRxOpen(routing, r->queue, MRxBrowseOpenOptions(routing->location), &hobj, r)) {
        CSFreeMem(buffer);
        SendErrorReply(routing, r->command, reason, 0, 0, 0, 0, nullptr);
        return;
    }
    // Estimates 400 bytes for an entry: the default range 0 to 99 starts with 40000 bytes, and
    // from 164 entries on the cap of 65536 applies. The reply can grow, so this only saves
    // enlargements.
    int64_t first = static_cast<int64_t>(to - from + 1) * 400;
    if (first > 65536) first = 65536;
    void* slot = nullptr;
    PCFMsgCursor reply;
    if (!MRxStartReply(routing, r->command, static_cast<int32_t>(first), &slot, &reply)) {
        CSFreeMem(buffer);
        return;
    }
    // The next page of an unchanged listing goes on from where the last one stopped.
    std::string key = std::string(r->queue) + '\0' + std::to_string(options) + '\0' +
                      std::to_string(r->convertCcsid) + '\0' +
                      std::string(r->search ? r->search : "", static_cast<size_t>(r->searchLength)) +
                      '\0' +
                      std::string(r->selector ? r->selector : "",
                                  static_cast<size_t>(r->selectorLength));
    // Taken before the browse, so a message that arrives while the page is read makes the depth
    // differ at the next page, which then starts from the first message again.
    JXLONG depth = MRxDepth(routing, r->queue);
    MRxBrowseEnd end;
    int32_t n = 0, p = 0;
    // Taking the entry stands first so that it is removed whatever the other conditions give.
    // After a page of 0 to 99 nextN is 100, and a request for 100 to 199 on the same handle, key
    // and depth passes.
    if (MRxTakeBrowseEnd(routing->cache, &end) && from > 0 && end.nextN == from &&
        end.hobj == hobj && end.key == key && depth >= 0 && end.depth == depth) {
        JXMD md;
        JXLONG length = 0;
        char none[1];
        JXLONG reason =
            MRxGet(routing, hobj, &md, JXGMO_BROWSE_MSG_UNDER_CURSOR | JXGMO_ACCEPT_TRUNCATED_MSG,
                   r->convertCcsid, nullptr, 0, none, &length);
        // The handle comes from the cache and another request may have moved its cursor, so the
        // message now under it is compared with the one the last page ended on. If they differ, n
        // and p stay 0 and the browse starts over.
        if (MRxTakenAsRead(reason) && memcmp(md.MsgId, end.lastId, 24) == 0) {
            n = from;
            p = end.nextP;
            // The cursor stands on a message already listed, so the first read has to go to the
            // one after it.
            options = (options & ~JXGMO_BROWSE_FIRST) | JXGMO_BROWSE_NEXT;
        }
    }
    unsigned char lastId[24] = {};
    for (; n <= to; p++) {
        JXMD md;
        JXLONG length = 0;
        JXLONG reason = MRxGet(routing, hobj, &md, options, r->convertCcsid, nullptr, bufferSize,
                               buffer, &length);
        // Happens only in a search, the one case without JXGMO_ACCEPT_TRUNCATED_MSG. length then
        // holds the full message length: 40000 against the first 30720 bytes leads to a buffer of
        // 40960.
        if (reason == JXRC_TRUNCATED_MSG_FAILED) {
            if (!MRxGrow(&buffer, &bufferSize, length)) {
                SendErrorReply(routing, r->command, JXRC_STORAGE_NOT_AVAILABLE, 0, 0,
                               MYPCFA_ERROR_MESSAGE, 0, MRxAllocText);
                CSFreeMem(slot);
                CSFreeMem(buffer);
                return;
            }
            p--; // the same message again, into the larger buffer
            continue;
        }
        // Comes after the truncation branch on purpose: a first message that didn't fit has to be
        // asked for again with JXGMO_BROWSE_FIRST.
        options = (options & ~JXGMO_BROWSE_FIRST) | JXGMO_BROWSE_NEXT;
        if (reason == JXRC_NO_MSG_AVAILABLE) break;
        if (!MRxTakenAsRead(reason)) {
            SendErrorReply(routing, r->command, reason, 0, 0, 0, 0, nullptr);
            CSFreeMem(slot);
            CSFreeMem(buffer);
            return;
        }
        memcpy(lastId, md.MsgId, sizeof(lastId));
        // length is the length of the whole message and may exceed the buffer; held is what the
        // buffer really contains and bounds both the search and the data shown.
        int32_t held = length < bufferSize ? static_cast<int32_t>(length) : bufferSize;
        const char* shown = buffer;
        if (searching) {
            const char* match =
                static_cast<const char*>(UtilMemFind(r->searchLength, buffer, held, r->search));
            // The loop's p++ still runs, so the message is counted in the positions but not in the
            // listing.
            if (!match) continue;
            if (!(r->qualifier & MQ_DATA_FROM_START)) {
                held -= static_cast<int32_t>(match - buffer);
                shown = match;
            }
        }
        if (n >= from) {
            int32_t cc, rc;
            // A marker separates two entries and none precedes the first; the comparison is with
            // from because numbering doesn't start at 0 on later pages.
            if (n > from) PCFMsgAdd(&reply, PCF_MARKER, 0, nullptr, 0, 0, &cc, &rc);
            if (r->attributes & BIT_POSITION) MRxAddInt(&reply, MYPCFA_POSITION, p);
            if (r->attributes & BIT_LENGTH) MRxAddInt(&reply, MYPCFA_MSGLEN, length);
            if (r->attributes & BIT_MESSAGE)
                MRxAddBytes(&reply, MYPCFA_MESSAGE, shown, held < DATA_SHOWN ? held : DATA_SHOWN);
            AddDescriptorParameters(&md, r->attributes, &reply);
        }
        n++;
    }
    // A page that was filled leaves the cursor on its last message; the end of the queue
    // leaves nothing to go on from.
    if (n > to && depth >= 0) {
        end = {routing->cache, hobj, key, n, p, depth, {}};
        memcpy(end.lastId, lastId, sizeof(lastId));
        MRxLeaveBrowseEnd(end);
    }
    // An empty queue or a range beyond its end is no error: the reply goes out without entries.
    SendReply(routing, &reply, 1);
    CSFreeMem(slot);
    CSFreeMem(buffer);
}

// Browses to the message at a position (the ones before it without data). 0 with the message
// in buffer, or the reason.
JXLONG MRxBrowseTo(ReplyRouting* routing, JXHOBJ hobj, const MessageRequest* r, int32_t position,
                   JXMD* md, int32_t size, char* buffer, JXLONG* length) {
    JXLONG options = JXGMO_BROWSE_FIRST | JXGMO_ACCEPT_TRUNCATED_MSG |
                     MRxReadOptions(routing->location, r->qualifier);
    for (int32_t p = 0;; p++) {
        // Position 3 takes four gets: three with size 0, just to move the cursor, and a fourth
        // with the real buffer. The cost grows with the position, since the browse starts at the
        // first message.
        bool at = p == position;
        JXLONG reason = MRxGet(routing, hobj, md, options, r->convertCcsid, nullptr, at ? size : 0,
                               buffer, length);
        // Running off the end comes back as JXRC_NO_MSG_AVAILABLE, which the callers pass to the
        // requester as the answer for a position that doesn't exist.
        if (!MRxTakenAsRead(reason)) return reason;
        if (at) return 0;
        options = (options & ~JXGMO_BROWSE_FIRST) | JXGMO_BROWSE_NEXT;
    }
}

void MRxDetail(ReplyRouting* routing, MessageRequest* r) {
    JXHOBJ hobj;
    if (JXLONG reason =
            MRxOpen(routing, r->queue, MRxBrowseOpenOptions(routing->location), &hobj, r)) {
        SendErrorReply(routing, r->command, reason, 0, 0, 0, 0, nullptr);
        return;
    }
    void* slot = nullptr;
    PCFMsgCursor reply;
    if (!MRxStartReply(routing, r->command, 10000, &slot, &reply)) return;
    char buffer[DATA_SHOWN];
    JXMD md;
    JXLONG length = 0;
    if (r->position < 0) r->position = 0;
    if (JXLONG reason =
            MRxBrowseTo(routing, hobj, r, r->position, &md, DATA_SHOWN, buffer, &length)) {
        CSFreeMem(slot);
        SendErrorReply(routing, r->command, reason, 0, 0, 0, 0, nullptr);
        return;
    }
    MRxAddString(&reply, 2016, r->queue, PCF_LEN_TO_NUL);
    MRxAddInt(&reply, MYPCFA_POSITION, r->position);
    MRxAddInt(&reply, MYPCFA_MSGLEN, length);
    MRxAddBytes(&reply, MYPCFA_MSGID, md.MsgId, 24);
    // The message length may be far beyond the 100 bytes read, so the smaller of the two is the
    // number of bytes that can be sent.
    MRxAddBytes(&reply, MYPCFA_MESSAGE, buffer, length < DATA_SHOWN ? length : DATA_SHOWN);
    AddDescriptorParameters(&md, ALL_ATTRIBUTES, &reply);
    SendReply(routing, &reply, 1);
    CSFreeMem(slot);
}

// Replies with one message's data, its length and its whole descriptor, found by position or by
// id. The message is browsed, so it stays on the queue.
void MRxGetWhole(ReplyRouting* routing, MessageRequest* r) {
    // A requester's maximum is kept within what one reply can carry; below 1 it asks for the
    // descriptor and length alone.
    if (r->maxSize > MAX_WHOLE_MESSAGE) {
        SendErrorReply(routing, r->command, JXRCCF_ATTR_VALUE_ERROR, 0, 0, JXIACF_ERROR_ID,
                       MYPCFA_MAX_MSG_SIZE, nullptr);
        return;
    }
    int32_t qualifier = r->hasQualifier ? r->qualifier : MQ_POSITION;
    // Reading by id alone needs the id bit without a position bit. With both, the message is found
    // by its position and the id only confirms it.
    bool byId = (qualifier & MQ_ID) && !(qualifier & (MQ_POSITION | MQ_POSITION_AND_ID));
    if (byId && !r->hasIds) {
        SendErrorReply(routing, r->command, JXRCCF_CFST_PARM_ID_ERROR, 0, 0, JXIACF_PARAMETER_ID,
                       MYPCFA_MSGID, nullptr);
        return;
    }
    JXHOBJ hobj;
    if (JXLONG reason = MRxOpen(routing, r->queue, JXOO_BROWSE, &hobj, r)) {
        SendErrorReply(routing, r->command, reason, 0, 0, 0, 0, nullptr);
        return;
    }
    int32_t dataSize = r->maxSize > 0 ? r->maxSize : 0;
    char none[1];
    // With no data wanted the buffer is the one byte on the stack, which gives the get a valid
    // address. That is why the buffer is freed below only if dataSize isn't 0.
    char* buffer = dataSize ? static_cast<char*>(CSGetMem(static_cast<size_t>(dataSize))) : none;
    void* slot = nullptr;
    PCFMsgCursor reply;
    if (!buffer) {
        SendErrorReply(routing, r->command, JXRC_STORAGE_NOT_AVAILABLE, 0, 0, 0, 0, nullptr);
        return;
    }
    if (!MRxStartReply(routing, r->command, dataSize + 2000, &slot, &reply)) {
        if (dataSize) CSFreeMem(buffer);
        return;
    }
    JXMD md;
    JXLONG length = 0, reason;
    int32_t index = 0;
    if (byId) {
        reason = MRxGet(routing, hobj, &md,
                        JXGMO_BROWSE_FIRST | JXGMO_ACCEPT_TRUNCATED_MSG |
                            MRxReadOptions(routing->location, qualifier),
                        r->convertCcsid, r->ids, dataSize, buffer, &length);
        // The warnings count as success, so the test further down needs to know just 0 or a
        // reason. MRxBrowseTo does the same for the other branch.
        if (MRxTakenAsRead(reason)) reason = 0;
    } else {
        index = r->position < 0 ? 0 : r->position;
        reason = MRxBrowseTo(routing, hobj, r, index, &md, dataSize, buffer, &length);
        // If another message has moved up to this position, the requester is told that the message
        // is not available instead of being given the wrong one.
        if (!reason && (qualifier & (MQ_POSITION_AND_ID | MQ_ID)) && r->hasIds &&
            memcmp(md.MsgId, r->ids, 24) != 0)
            reason = JXRC_NO_MSG_AVAILABLE;
    }
    if (reason) {
        SendErrorReply(routing, r->command, reason, 0, 0, 0, 0, nullptr);
    } else {
        int32_t held = length < dataSize ? static_cast<int32_t>(length) : dataSize;
        MRxAddString(&reply, 2016, r->queue, PCF_LEN_TO_NUL);
        // A read by id doesn't know the physical position, so index is still 0 there.
        MRxAddInt(&reply, MYPCFA_POSITION, index);
        MRxAddInt(&reply, MYPCFA_MSGLEN, length);
        MRxAddInt(&reply, MYPCFA_MAX_MSG_SIZE, r->maxSize);
        MRxAddBytes(&reply, MYPCFA_FULLMESSAGE, buffer, held);
        MRxAddBytes(&reply, MYPCFA_MSGID, md.MsgId, 24);
        // All 364 bytes go out whichever version the get used; the receiver has to look at the
        // Version field to know how many of them count.
        MRxAddBytes(&reply, MYPCFA_MSGDESCRIPTOR, &md, static_cast<int32_t>(sizeof(md)));
        SendReply(routing, &reply, 1);
    }
    CSFreeMem(slot);
    if (dataSize) CSFreeMem(buffer);
}

// ---------------------------------------------------------------------------------------------
// Copy, move and delete

// The working record of one copy, move or delete.
struct CopyMoveContext {
    int32_t command;
    bool dataRead; // the scan read this message's data already
    int32_t qualifier;
    // "*" in a target name stands for a name to be found later, from the message's header or from
    // the source, so the two names are kept as given for the whole request.
    char targetQm[49];
    char targetQueue[49];
    char sourceQueue[49];
    JXHOBJ source;
    JXLONG sourceOptions;
    JXLONG targetOptions;
    JXLONG putOptions;
    // Messages completed so far. It also picks the next id in a selection by id and decides when a
    // batch is full, so it must be raised only after the message has been dealt with.
    int32_t done;
    JXMD md;
    // The scan reads with size 0, but the get reports the full length here, and ForwardMessages
    // sizes its buffer by it.
    JXLONG dataLength;
    int32_t bufferSize;
    char* buffer;
};

void MRxErrorText(ReplyRouting* routing, int32_t command, int32_t reason, const char* format,
                  int32_t number) {
    // The format has to contain exactly one %d; a text longer than 199 characters is cut.
    char text[200];
    snprintf(text, sizeof(text), format, static_cast<int>(number));
    SendErrorReply(routing, command, reason, 0, 0, MYPCFA_ERROR_MESSAGE, 0, text);
}

// Takes the target from a transmission or dead-letter header in front of the data, and
// leaves the data without it. 0, or the reason after an error reply.
int32_t MRxForwardByHeader(ReplyRouting* routing, CopyMoveContext* c, char* targetQm,
                           char* targetQueue) {
    bool xmit = memcmp(c->md.Format, JXFMT_XMIT_Q_HEADER, 8) == 0;
    bool dead = memcmp(c->md.Format, JXFMT_DEAD_LETTER_HEADER, 8) == 0;
    if (!xmit && !dead) return 0;
    int32_t headerLength = xmit ? XMIT_HEADER_LENGTH : DEAD_HEADER_LENGTH;
    // Checked before any field is taken, because the offsets below reach to the last byte of the
    // header.
    if (c->dataLength < headerLength) {
        MRxErrorText(routing, c->command, JXRCCF_ATTR_VALUE_ERROR, "Message(%d) : header too short",
                     c->done);
        return JXRCCF_ATTR_VALUE_ERROR;
    }
    // Both answers come from the descriptor that describes the header, and must be worked out
    // before c->md is overwritten with the one that describes the data behind it.
    bool swap = (c->md.Encoding & 0x1) != 0;
    bool ebcdic = CSIsEbcdicCcsid(c->md.CodedCharSetId);
    char* h = c->buffer;
    char name[49];
    // Replaces a name only if it is "*"; one given by the requester stays. With the target queue
    // manager given and the queue as "*", just the queue comes from the header.
    auto takeName = [&](char* target, int32_t offset) {
        if (strcmp(target, "*") != 0) return;
        char raw[48];
        memcpy(raw, h + offset, 48);
        if (ebcdic) CSEbcdicToAscii(raw, 48, raw);
        DescriptorName(name, raw);
        snprintf(target, 49, "%s", name);
    };
    if (xmit) {
        takeName(targetQm, 56);
        takeName(targetQueue, 8);
        // The default descriptor fills the part that a version-1 descriptor of 324 bytes doesn't
        // reach.
        JXMD carried = JXMD_DEFAULT_V2;
        memcpy(&carried, h + 104, MD1_LENGTH);
        if (swap || ebcdic) ConvertMessageHeader(&carried, swap, ebcdic);
        // Marks that only the version-1 part came with the message, so the put doesn't use the
        // fields behind it.
        carried.Version = JXMD_VERSION_1;
        c->md = carried;
    } else {
        takeName(targetQm, 60);
        takeName(targetQueue, 12);
        // Three integers from separate places in the header are gathered so that one call can swap
        // them. They and the texts below replace the fields that described the header, and the
        // data is then described as it was before the header was put in front.
        JXLONG ints[3];
        memcpy(&ints[0], h + 108, 4);
        memcpy(&ints[1], h + 112, 4);
        memcpy(&ints[2], h + 124, 4);
        if (swap) CSSwapLongs(ints, 3);
        c->md.Encoding = ints[0];
        c->md.CodedCharSetId = ints[1];
        c->md.PutApplType = ints[2];
        memcpy(c->md.Format, h + 116, 8);
        memcpy(c->md.PutApplName, h + 128, 28);
        memcpy(c->md.PutDate, h + 156, 8);
        memcpy(c->md.PutTime, h + 164, 8);
        if (ebcdic) {
            CSEbcdicToAscii(c->md.Format, 8, c->md.Format);
            CSEbcdicToAscii(c->md.PutApplName, 28, c->md.PutApplName);
            CSEbcdicToAscii(c->md.PutDate, 8, c->md.PutDate);
            CSEbcdicToAscii(c->md.PutTime, 8, c->md.PutTime);
        }
    }
    // The two ranges overlap whenever the data is longer than the header, which memmove allows and
    // memcpy does not. A message of 1000 bytes with a transmission header leaves 572.
    memmove(c->buffer, c->buffer + headerLength, static_cast<size_t>(c->dataLength - headerLength));
    c->dataLength -= headerLength;
    return 0;
}

// Takes the message under the browse cursor and, for a copy or a move, puts it to its
// target. 0, or the reason after the error reply has been sent.
int32_t ForwardMessages(ReplyRouting* routing, CopyMoveContext* c) {
    JXLONG options;
    // A copy leaves the source message in place. A move and a delete take it within the unit of
    // work, so it comes back if the request is backed out. A delete accepts truncation because it
    // asks for no data.
    switch (c->command) {
    case MYCMD_COPY_MESSAGES:
        options = JXGMO_BROWSE_MSG_UNDER_CURSOR;
        break;
    case MYCMD_MOVE_MESSAGES:
        options = JXGMO_MSG_UNDER_CURSOR | JXGMO_SYNCPOINT;
        break;
    case MYCMD_DELETE_MESSAGES:
        options = JXGMO_MSG_UNDER_CURSOR | JXGMO_SYNCPOINT | JXGMO_ACCEPT_TRUNCATED_MSG;
        break;
    default:
        SendErrorReply(routing, c->command, JXRCCF_CFH_COMMAND_ERROR, 0, 0, 0, 0, nullptr);
        return JXRCCF_CFH_COMMAND_ERROR;
    }
    bool deleting = c->command == MYCMD_DELETE_MESSAGES;
    // dataLength comes from the scan, so the first get normally has room. The buffer is kept for
    // the following messages and grows only when a longer one turns up.
    if (!deleting && !MRxGrow(&c->buffer, &c->bufferSize, c->dataLength)) {
        SendErrorReply(routing, c->command, JXRC_STORAGE_NOT_AVAILABLE, 0, 0, MYPCFA_ERROR_MESSAGE,
                       0, MRxAllocText);
        return JXRC_STORAGE_NOT_AVAILABLE;
    }
    if (!c->dataRead || deleting) {
        for (;;) {
            // JXGMO_CONVERT isn't among the options, so the data is forwarded in its own encoding
            // and character set, as the descriptor describes it.
            JXLONG reason = MRxGet(routing, c->source, &c->md, options, JXCCSI_Q_MGR, nullptr,
                                   deleting ? 0 : c->bufferSize, c->buffer, &c->dataLength);
            if (reason == JXRC_TRUNCATED_MSG_FAILED && !deleting) {
                if (!MRxGrow(&c->buffer, &c->bufferSize, c->dataLength)) {
                    SendErrorReply(routing, c->command, JXRC_STORAGE_NOT_AVAILABLE, 0, 0,
                                   MYPCFA_ERROR_MESSAGE, 0, MRxAllocText);
                    return JXRC_STORAGE_NOT_AVAILABLE;
                }
                continue;
            }
            // JXRC_FORMAT_ERROR and JXRC_NOT_CONVERTED, which MRxTakenAsRead lets pass, end the
            // request here as errors.
            if (reason == JXRC_NONE || reason == JXRC_TRUNCATED_MSG_ACCEPTED ||
                reason == JXRC_CONVERTED_MSG_TOO_BIG)
                break;
            if (reason == JXRC_NO_MSG_AVAILABLE) {
                SendErrorReply(routing, c->command, JXRCCF_ATTR_VALUE_ERROR, 0, 0,
                               MYPCFA_ERROR_MESSAGE, 0, "Message gone missing between LOCK");
                return JXRCCF_ATTR_VALUE_ERROR;
            }
            SendErrorReply(routing, c->command, reason, 0, 0, 0, 0, nullptr);
            return reason;
        }
    }
    if (deleting) return 0;

    // Works on copies of the names, since MRxForwardByHeader may replace them: a "*" in the
    // request has to be looked up again for the next message.
    char qm[49], queue[49];
    snprintf(qm, sizeof(qm), "%s", c->targetQm);
    snprintf(queue, sizeof(queue), "%s", c->targetQueue);
    if (c->qualifier & MQ_BY_HEADER)
        if (int32_t failed = MRxForwardByHeader(routing, c, qm, queue)) return failed;
    if (strcmp(queue, "*") == 0 && strcmp(qm, "*") == 0) {
        MRxErrorText(routing, c->command, JXRCCF_CFH_COMMAND_ERROR,
                     "Message(%d) : No header and no defined target queue", c->done);
        return JXRCCF_CFH_COMMAND_ERROR;
    }
    // One "*" that is left has a natural answer: the queue defaults to the source queue, the queue
    // manager to the location's. With both left, the message would go back where it came from,
    // which the test above refuses.
    if (strcmp(queue, "*") == 0) snprintf(queue, sizeof(queue), "%s", c->sourceQueue);
    if (strcmp(qm, "*") == 0) snprintf(qm, sizeof(qm), "%s", MRxQueueManager(routing->location));

    char text[400];
    JXHOBJ target;
    OpenHandleEntry* entry = nullptr;
    JXLONG cc, reason;
    // Asking the cache for each message costs little when the target stays the same, and is needed
    // because with MQ_BY_HEADER each message can have a target of its own.
    OpenObjectCached(routing->hconn, routing->api, routing->cache, OHC_EXACT_OPTIONS, qm, nullptr,
                     c->targetOptions, 0, nullptr, 0, queue, &target, &entry, nullptr, &cc,
                     &reason);
    if (cc == JXCC_FAILED) {
        snprintf(text, sizeof(text), "Message(%d) : Error opening queue '%s/%s' RC(%ld) %s",
                 static_cast<int>(c->done), qm, queue, static_cast<long>(reason),
                 GetReasonText(reason));
        SendErrorReply(routing, c->command, reason, 0, 0, MYPCFA_ERROR_MESSAGE, 0, text);
        return reason;
    }
    // The copy is put with the descriptor as it was read (of the version the get used): its
    // group and segment fields go with it.
    JXPMO pmo = JXPMO_DEFAULT;
    pmo.Options = c->putOptions;
    // Passing context takes it from the source handle, which for that purpose was opened with
    // JXOO_SAVE_ALL_CONTEXT.
    pmo.Context = c->source;
    routing->api->JXPUT(routing->hconn, target, &c->md, &pmo, c->dataLength, c->buffer, &cc,
                        &reason);
    if (cc == JXCC_FAILED) {
        snprintf(text, sizeof(text), "Message(%d) : Error putting to queue '%s/%s' RC(%ld) %s",
                 static_cast<int>(c->done), qm, queue, static_cast<long>(reason),
                 GetReasonText(reason));
        SendErrorReply(routing, c->command, reason, 0, 0, MYPCFA_ERROR_MESSAGE, 0, text);
        return reason;
    }
    return 0;
}

// The scan of a copy, move or delete once the request is checked; every way out backs out
// what is not committed.
void MRxCopyMoveDelete(ReplyRouting* routing, MessageRequest* r) {
    // Walks the source queue once, picks the selected messages and hands each to ForwardMessages,
    // except that deleting everything is done by the scan itself. Gets and puts run in one unit of
    // work, or in several with MQ_BATCHES, and the requester gets one reply: the first error or
    // the outcome.
    int32_t command = r->command;
    int32_t q = r->qualifier;
    bool all = (q & MQ_ALL) != 0;
    bool byPosition = !all && (q & (MQ_POSITION_AND_ID | MQ_POSITION));
    bool byId = !all && !byPosition && (q & MQ_ID);
    int32_t count = byPosition ? r->positionCount : r->idCount;
    // Position and id are compared in pairs, so the shorter list sets the number: five positions
    // with three ids give 3.
    if ((q & MQ_POSITION_AND_ID) && r->idCount < r->positionCount) count = r->idCount;

    int32_t batch = 0;
    if (q & MQ_BATCHES) {
        // The queue manager's limit is used up to 1000. A limit of 10000 gives batches of 1000, or
        // 500 for a move; a limit of 1 gives a move 1 / 2 = 0, which is refused below.
        batch = routing->location->maxUncommitted;
        if (batch > 1000) batch = 1000;
        // A moved message counts twice against the limit, once for its get and once for its put.
        if (command == MYCMD_MOVE_MESSAGES) batch /= 2;
        if (batch < 1) {
            SendErrorReply(routing, command, JXRCCF_ATTR_VALUE_ERROR, 0, 0, MYPCFA_ERROR_MESSAGE, 0,
                           "Messages can not be committed in batches: the queue manager's "
                           "limit of uncommitted messages allows no batch");
            return;
        }
    }
    CopyMoveContext c = {};
    c.command = command;
    c.qualifier = q;
    snprintf(c.targetQm, sizeof(c.targetQm), "%s", r->targetQm);
    snprintf(c.targetQueue, sizeof(c.targetQueue), "%s", r->targetQueue);
    snprintf(c.sourceQueue, sizeof(c.sourceQueue), "%s", r->queue);
    // Browsing and taking go through one handle, because a get of the message under the cursor
    // works on the cursor of the same handle.
    c.sourceOptions = JXOO_INPUT_SHARED | JXOO_BROWSE;
    c.targetOptions = JXOO_OUTPUT;
    c.putOptions = JXPMO_SYNCPOINT;
    if (q & MQ_SET_CONTEXT) {
        c.targetOptions |= JXOO_SET_ALL_CONTEXT;
        c.putOptions |= JXPMO_SET_ALL_CONTEXT;
    } else if (q & MQ_PASS_CONTEXT) {
        c.sourceOptions |= JXOO_SAVE_ALL_CONTEXT;
        c.targetOptions |= JXOO_PASS_ALL_CONTEXT;
        c.putOptions |= JXPMO_PASS_ALL_CONTEXT;
    }
    if (JXLONG reason = MRxOpen(routing, r->queue, c.sourceOptions, &c.source, r)) {
        SendErrorReply(routing, command, reason, 0, 0, 0, 0, nullptr);
        return;
    }
    JXApiTable* api = routing->api;
    JXLONG cc, reason;
    // Deleting everything needs no browse: the scan takes each message destructively, with size 0
    // and truncation accepted, until none is left.
    bool deleteAll = command == MYCMD_DELETE_MESSAGES && all;
    bool xrs = (routing->location->options & LO_XRS) != 0;
    // The browse locks the message it stops on, so no other reader can take it before
    // ForwardMessages does. Locations with LO_XRS are browsed without the lock.
    JXLONG scan = deleteAll ? JXGMO_SYNCPOINT | JXGMO_ACCEPT_TRUNCATED_MSG
                            : JXGMO_BROWSE_FIRST | JXGMO_ACCEPT_TRUNCATED_MSG | JXGMO_NO_SYNCPOINT |
                                  (xrs ? 0 : JXGMO_LOCK);
    bool failed = false;
    int32_t k = 0; // the next entry of the position list
    // p counts the messages the browse has passed. Messages moved or deleted on the way don't
    // shift it, so positions mean places in the queue as the scan finds it: with positions 0 and
    // 4, messages 1 to 3 are read and skipped.
    for (int32_t p = 0; all || c.done < count; p++) {
        // The browse goes forward from the cursor for each id, so the ids have to come in the
        // order in which their messages stand on the queue.
        const unsigned char* match = byId ? r->ids + 24 * c.done : nullptr;
        JXLONG length = 0;
        reason = MRxGet(routing, c.source, &c.md, scan, JXCCSI_Q_MGR, match, 0, c.buffer, &length);
        if (!deleteAll) scan = (scan & ~JXGMO_BROWSE_FIRST) | JXGMO_BROWSE_NEXT;
        // The end of the queue: what was done is committed and counted (positions beyond the
        // end select nothing); only a message selected by id must still be there.
        if (reason == JXRC_NO_MSG_AVAILABLE) {
            if (byId) {
                MRxErrorText(routing, command, JXRCCF_ATTR_VALUE_ERROR, "Message %d is missing",
                             c.done + 1);
                failed = true;
            }
            break;
        }
        if (!MRxTakenAsRead(reason)) {
            SendErrorReply(routing, command, reason, 0, 0, 0, 0, nullptr);
            failed = true;
            break;
        }
        c.dataLength = length;
        c.dataRead = false;
        if (deleteAll) {
            c.done++;
        } else {
            if (byPosition) {
                // Needs the positions in ascending order: an entry below p is passed over for
                // good, which also drops a duplicate. Such entries are not counted in the outcome.
                while (k < r->positionCount && r->positions[k] < p)
                    k++;
                // Not a selected message. The loop goes on to the next without reaching the batch
                // commit, so a full batch isn't committed twice.
                if (k >= r->positionCount || r->positions[k] != p) continue;
                // Guards against messages that came or went since the requester made its list:
                // another message at this position stops the request before it is touched.
                if ((q & MQ_POSITION_AND_ID) && memcmp(c.md.MsgId, r->ids + 24 * k, 24) != 0) {
                    MRxErrorText(routing, command, JXRCCF_ATTR_VALUE_ERROR,
                                 "Selected message number %d has changed it's position",
                                 c.done + 1);
                    failed = true;
                    break;
                }
                k++;
            } else if (byId && memcmp(c.md.MsgId, match, 24) != 0) {
                MRxErrorText(routing, command, JXRCCF_ATTR_VALUE_ERROR,
                             "Message %d no longer on queue", c.done + 1);
                failed = true;
                break;
            }
            if (ForwardMessages(routing, &c) != 0) {
                failed = true;
                break;
            }
            c.done++;
        }
        // With a batch of 500 this commits after messages 500, 1000 and so on; what remains is
        // left to the commit after the loop. With batch 0 that later commit covers the whole
        // request.
        if (batch && c.done % batch == 0) {
            api->JXCMIT(routing->hconn, &cc, &reason);
            if (cc == JXCC_FAILED) {
                // A batch that is not committed is not counted as done.
                SendErrorReply(routing, command, reason, 0, 0, 0, 0, nullptr);
                failed = true;
                break;
            }
        }
    }
    // Also reached when nothing was selected; the outcome then says 0 messages.
    if (!failed) {
        api->JXCMIT(routing->hconn, &cc, &reason);
        if (cc == JXCC_FAILED) {
            SendErrorReply(routing, command, reason, 0, 0, 0, 0, nullptr);
        } else {
            char text[60];
            FormatOutcome(text, sizeof(text), c.done, command);
            // The outcome keeps the form copies have always exchanged: completion code 2 with
            // reason 4005 and the text as information.
            SendErrorReply(routing, command, JXRCCF_ATTR_VALUE_ERROR, 0, 0, MYPCFA_INFO_MESSAGE, 0,
                           text);
        }
    }
    // The message the scan locked last stays locked, hidden from every other reader, until
    // this handle browses on or closes; the handle stays open in the cache, so the lock ends
    // here on every way out.
    if (scan & JXGMO_LOCK) {
        JXMD md;
        JXLONG length = 0;
        char none[1];
        MRxGet(routing, c.source, &md, JXGMO_UNLOCK, JXCCSI_Q_MGR, nullptr, 0, none, &length);
    }
    // After a successful commit there is nothing left to undo. After a failure this puts back the
    // messages taken since the last commit and drops their puts.
    api->JXBACK(routing->hconn, &cc, &reason);
    if (c.buffer) CSFreeMem(c.buffer);
}

// The checks of a copy, move or delete, in their order; true when the request may go on.
bool MRxCheckChange(ReplyRouting* routing, const MessageRequest* r) {
    int32_t command = r->command;
    // A delete needs no target. For a copy or move both names must be present, though either may
    // be "*".
    bool copyOrMove = command != MYCMD_DELETE_MESSAGES;
    if (copyOrMove && !r->hasTargetQueue) {
        SendErrorReply(routing, command, JXRCCF_CFST_PARM_ID_ERROR, 0, 0, JXIACF_PARAMETER_ID,
                       MYPCFA_TARGET_Q, nullptr);
        return false;
    }
    if (copyOrMove && !r->hasTargetQm) {
        SendErrorReply(routing, command, JXRCCF_CFST_PARM_ID_ERROR, 0, 0, JXIACF_PARAMETER_ID,
                       MYPCFA_TARGET_QM, nullptr);
        return false;
    }
    int32_t q = r->qualifier;
    if (!(q & (MQ_POSITION_AND_ID | MQ_POSITION | MQ_ID | MQ_ALL))) {
        SendErrorReply(routing, command, JXRCCF_CFIN_PARM_ID_ERROR, 0, 0, JXIACF_PARAMETER_ID,
                       MYPCFA_DIALOG_QUALIFIER, nullptr);
        return false;
    }
    bool all = (q & MQ_ALL) != 0;
    // MQ_ALL needs no list at all, while MQ_POSITION_AND_ID needs both lists, because the scan
    // compares them in pairs.
    bool needIds = !all && (q & (MQ_POSITION_AND_ID | MQ_ID));
    bool needPositions = !all && (q & (MQ_POSITION_AND_ID | MQ_POSITION));
    if ((needIds && !r->hasIds) || (needPositions && !r->hasPosition)) {
        SendErrorReply(routing, command, JXRCCF_ATTR_VALUE_ERROR, 0, 0, MYPCFA_ERROR_MESSAGE, 0,
                       "A message selection is requried for this operation");
        return false;
    }
    return true;
}

void MRxCloseQueue(ReplyRouting* routing, MessageRequest* r) {
    Location* location = routing->location;
    JXLONG cc, reason;
    CloseObjectCached(routing->cache, routing->hconn, routing->api, location->qmName, r->queue, &cc,
                      &reason);
    // The handlers open on the target queue manager when the location names one.
    if (location->targetQmName[0])
        CloseObjectCached(routing->cache, routing->hconn, routing->api, location->targetQmName,
                          r->queue, &cc, &reason);
    // The reply is a bare header that says the request was carried out. It is built in storage on
    // the stack, so it is created with 0 where the growable replies pass 1, and isn't freed.
    char header[PCF_HEADER_LENGTH];
    void* slot = header;
    PCFMsgCursor reply;
    int32_t c2, rc;
    PCFMsgCreate(&reply, &slot, PCF_HEADER_LENGTH, 0, r->command, &c2, &rc);
    SendReply(routing, &reply, 1);
}

} // namespace

// Converts a descriptor in place, working by offsets up to byte 324, the end of the version-1
// part. Text and integers lie in separate ranges, so the two passes are independent and either may
// be left out.
void ConvertMessageHeader(JXMD* md, bool swap, bool ebcdic) {
    char* m = reinterpret_cast<char*>(md);
    if (ebcdic) {
        // The text ranges leave out bytes 48 to 95 and 208 to 239. The first of these hold the
        // message and correlation ids, binary values that a character conversion would destroy.
        CSEbcdicToAscii(m, 4, m);
        CSEbcdicToAscii(m + 32, 8, m + 32);
        CSEbcdicToAscii(m + 100, 108, m + 100);
        CSEbcdicToAscii(m + 240, 32, m + 240);
        CSEbcdicToAscii(m + 276, 48, m + 276);
    }
    if (swap) {
        // The counts are in integers of four bytes: seven from offset 4 end at 32, where the text
        // of Format starts, and two from 40 end at 48, where the message id starts.
        CSSwapLongs(m + 4, 7);
        CSSwapLongs(m + 40, 2);
        CSSwapLongs(m + 96, 1);
        CSSwapLongs(m + 272, 1);
    }
}

int SelectionMatchFlags(const Location* location, bool selection) {
    // With a selection string, a distributed queue manager of level 709 or lower is given a
    // handle opened afresh for each request, never one kept from an earlier request.
    if (selection && !(location->options & LO_XRS) && location->cmdLevel <= 709)
        return OHC_EXACT_OPTIONS | OHC_REOPEN;
    return OHC_EXACT_OPTIONS;
}

uint32_t DescriptorBitOf(int32_t parameterId) {
    for (const DescriptorField& f : DescriptorFields)
        if (f.id == parameterId) return f.bit;
    // These three have no row in the table because they aren't part of the descriptor. An unknown
    // id gives 0, which MRxReadRequest answers with an error.
    if (parameterId == MYPCFA_POSITION) return BIT_POSITION;
    if (parameterId == MYPCFA_MESSAGE) return BIT_MESSAGE;
    if (parameterId == MYPCFA_MSGLEN) return BIT_LENGTH;
    return 0;
}

void AddDescriptorParameters(const JXMD* md, uint32_t bits, PCFMsgCursor* reply) {
    const auto* base = reinterpret_cast<const char*>(md);
    for (const DescriptorField& f : DescriptorFields) {
        if (!(bits & f.bit)) continue;
        // A version-1 descriptor ends after 324 bytes, so fields beyond it, such as GroupId and
        // MsgFlags, are left out of the reply and not sent with meaningless values.
        if (md->Version < JXMD_VERSION_2 && f.offset >= sizeof(JXMD1)) continue;
        const char* value = base + f.offset;
        if (f.kind == 0) {
            int32_t v;
            memcpy(&v, value, 4);
            MRxAddInt(reply, f.id, v);
        } else if (f.kind == 1) {
            MRxAddString(reply, f.id, value, f.length);
        } else {
            MRxAddBytes(reply, f.id, value, f.length);
        }
    }
}

void ParseMessageRange(const char* text, int32_t length, int32_t* from, int32_t* to) {
    *from = 0;
    *to = 99;
    // No text means the first hundred messages, 0 to 99, as set above.
    if (!text || length <= 0) return;
    char range[16];
    // The text need not end in a NUL, so up to 15 bytes are copied and terminated before the
    // string functions see it.
    int32_t n = length < 15 ? length : 15;
    memcpy(range, text, static_cast<size_t>(n));
    range[n] = '\0';
    const char* comma = strchr(range, ',');
    // A single number is the upper end: "50" means 0 to 50. With a comma both ends are given, so
    // "100,149" means 100 to 149.
    long a = 0, b;
    if (comma) {
        a = strtol(range, nullptr, 10);
        b = strtol(comma + 1, nullptr, 10);
    } else {
        b = strtol(range, nullptr, 10);
    }
    if (a < 0) a = 0;
    if (b < 0) b = 0;
    // Ends in the wrong order are exchanged, so "200,100" gives 100 to 200. MRxBrowse relies on
    // from not being above to.
    if (b < a) {
        long t = a;
        a = b;
        b = t;
    }
    // Both ends 0 counts as no range, which also covers text without digits; the first message
    // alone can't be asked for with "0,0".
    if (a == 0 && b == 0) b = 99;
    // Caps a page at 10000 messages: "0,20000" becomes 0 to 9999.
    if (b - a > 9999) b = a + 9999;
    *from = static_cast<int32_t>(a);
    *to = static_cast<int32_t>(b);
}

// Gives texts such as "1 message moved" or "0 messages deleted"; a command that is neither copy
// nor move is worded as a delete.
void FormatOutcome(char* text, size_t size, int32_t count, int32_t command) {
    const char* verb = command == MYCMD_COPY_MESSAGES   ? "copied"
                       : command == MYCMD_MOVE_MESSAGES ? "moved"
                                                        : "deleted";
    snprintf(text, size, "%d message%s %s", static_cast<int>(count), count == 1 ? "" : "s", verb);
}

void ServeMessageRequest(ReplyRouting* routing, PCFMsgCursor* request, int32_t command) {
    MessageRequest r;
    // Has to be set before the call, since the command decides which parameters MRxReadRequest
    // accepts.
    r.command = command;
    // A non-zero result means that the error reply has already gone out, so returning without
    // another reply is right.
    if (MRxReadRequest(routing, request, &r)) return;
    r.command = command;
    switch (command) {
    case MYCMD_BROWSE_MESSAGES:
        MRxBrowse(routing, &r);
        break;
    case MYCMD_MESSAGE_DETAIL:
        MRxDetail(routing, &r);
        break;
    case MYCMD_GET_MESSAGE:
        MRxGetWhole(routing, &r);
        break;
    case MYCMD_COPY_MESSAGES:
    case MYCMD_MOVE_MESSAGES:
    case MYCMD_DELETE_MESSAGES:
        if (MRxCheckChange(routing, &r)) MRxCopyMoveDelete(routing, &r);
        break;
    case MYCMD_CLOSE_QUEUE:
        MRxCloseQueue(routing, &r);
        break;
    default:
        SendErrorReply(routing, command, JXRCCF_CFH_COMMAND_ERROR, 0, 0, 0, 0, nullptr);
        break;
    }
}
