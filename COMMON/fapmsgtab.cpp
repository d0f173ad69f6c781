// Formatter tables: the message descriptor, the two start lists and the choice of the next
// header by format name. One row a line; offsets are filled by FAPInitTables.
#include "faptab.h"

// Describes as constant data how a message descriptor and a message body are laid out, for a
// formatter that walks the rows. A FAPFormat points to its rows, a row joins a field descriptor
// with an optional condition, and a field may lead to another FAPFormat. FAPDescriptorStart covers
// the descriptor; FAPMessageStart repeats FAPiHeaderChoice and then shows the remaining data. The
// header conditions all test this one field, which stands for the current format name and appears
// in no row list itself. FAPInitTables has to run first, since the row offsets are 0 until then.
const FAPField FAPiFormatNameField = {"Format       :", FAPT_FORMAT, 8, nullptr, {}};

// Message Descriptor (JXMD): version 1 has 324 bytes, version 2 has 364.
static const FAPField mdStrucId = {"StrucId      :", FAPT_STRING, 4, nullptr, {}};
static const FAPField mdVersion = {"Version      :", FAPT_INT, 4, nullptr, {}};
static const FAPField mdReport = {"Report       :", FAPT_FLAGS, 4, FAPiReportOptions, {}};
static const FAPField mdMsgType = {"Message Type :", FAPT_INT, 4, FAPiMsgTypes, {}};
static const FAPField mdExpiry = {"Expiry       :", FAPT_INT, 4, nullptr, {}};
// Neither static nor const, unlike its neighbours, and its value table is null here, so code in
// another source file can attach the table by name. FAPiMdPutApplType is set up the same way.
FAPField FAPiMdFeedback = {"Feedback     :", FAPT_INT, 4, nullptr, {}};
static const FAPField mdEncoding = {"JXEncoding   :", FAPT_HEXINT, 4, nullptr, {}};
static const FAPField mdCcsid = {"CCSID        :", FAPT_INT, 4, nullptr, {}};
static const FAPField mdFormat = {"Format       :", FAPT_FORMAT, 8, nullptr, {}};
static const FAPField mdPriority = {"Priority     :", FAPT_INT, 4, nullptr, {}};
static const FAPField mdPersistence = {"Persistence  :", FAPT_INT, 4, FAPiPersistence, {}};
static const FAPField mdMsgId = {"Message Id   :", FAPT_ID, 24, nullptr, {}};
static const FAPField mdCorrelId = {"Correl. Id   :", FAPT_ID, 24, nullptr, {}};
static const FAPField mdBackoutCount = {"Backout Cnt. :", FAPT_INT, 4, nullptr, {}};
static const FAPField mdReplyToQ = {"ReplyToQ     :", FAPT_STRING, 48, nullptr, {}};
static const FAPField mdReplyToQMgr = {"ReplyToQMgr  :", FAPT_STRING, 48, nullptr, {}};
static const FAPField mdUserId = {"UserId       :", FAPT_STRING, 12, nullptr, {}};
static const FAPField mdAccountingToken = {"AccountingTkn:", FAPT_BYTES, 32, nullptr, {}};
static const FAPField mdApplIdentity = {"ApplIdentity :", FAPT_STRING, 32, nullptr, {}};
FAPField FAPiMdPutApplType = {"PutApplType  :", FAPT_INT, 4, nullptr, {}};
static const FAPField mdPutApplName = {"PutApplName  :", FAPT_STRING, 28, nullptr, {}};
static const FAPField mdPutDate = {"Put Date     :", FAPT_PUT_DATE, 8, nullptr, {}};
static const FAPField mdPutTime = {"Put Time     :", FAPT_PUT_TIME, 8, nullptr, {}};
static const FAPField mdApplOrigin = {"ApplOriginDat:", FAPT_STRING, 4, nullptr, {}};
static const FAPField mdGroupId = {"Group Id     :", FAPT_BYTES, 24, nullptr, {}};
static const FAPField mdMsgSeqNumber = {"Msg Seq No.  :", FAPT_INT, 4, nullptr, {}};
static const FAPField mdOffset = {"Offset       :", FAPT_INT, 4, nullptr, {}};
static const FAPField mdMsgFlags = {"MsgFlags     :", FAPT_FLAGS, 4, FAPiMsgFlags, {}};
static const FAPField mdOriginalLength = {"Original Len.:", FAPT_INT, 4, nullptr, {}};

// Bounds of 2 and 1000 on the Version field, with no text to compare. The five descriptor fields
// from Group Id on depend on it, so a version 1 descriptor ends before them.
static const FAPCondition mdIsV2[] = {{&mdVersion, 2, 1000, nullptr}, {}};

// Row order is the byte layout, so a row can't be moved for display reasons. The sizes up to
// ApplOriginDat add up to 324, and the five conditional rows add 24 + 4 + 4 + 4 + 4 = 40, giving
// 364. The last column combines a level from 1 to 3 with FAPR_ marks, and the row with a null
// field ends the list. The array is not const because the offsets are written into it.
static FAPFieldRow mdRows[] = {
    {0, &mdStrucId, nullptr, 3},
    {0, &mdVersion, nullptr, 2 | FAPR_VERSION},
    {0, &mdReport, nullptr, 1},
    {0, &mdMsgType, nullptr, 1},
    {0, &mdExpiry, nullptr, 2},
    {0, &FAPiMdFeedback, nullptr, 2},
    {0, &mdEncoding, nullptr, 2 | FAPR_ENCODING},
    {0, &mdCcsid, nullptr, 2 | FAPR_CCSID},
    {0, &mdFormat, nullptr, 1},
    {0, &mdPriority, nullptr, 1},
    {0, &mdPersistence, nullptr, 1},
    {0, &mdMsgId, nullptr, 1},
    {0, &mdCorrelId, nullptr, 2},
    {0, &mdBackoutCount, nullptr, 3},
    {0, &mdReplyToQ, nullptr, 1},
    {0, &mdReplyToQMgr, nullptr, 1},
    {0, &mdUserId, nullptr, 2},
    {0, &mdAccountingToken, nullptr, 3},
    {0, &mdApplIdentity, nullptr, 3},
    {0, &FAPiMdPutApplType, nullptr, 3},
    {0, &mdPutApplName, nullptr, 3},
    {0, &mdPutDate, nullptr, 3},
    {0, &mdPutTime, nullptr, 3},
    {0, &mdApplOrigin, nullptr, 3},
    {0, &mdGroupId, mdIsV2, 2},
    {0, &mdMsgSeqNumber, mdIsV2, 2},
    {0, &mdOffset, mdIsV2, 2},
    {0, &mdMsgFlags, mdIsV2, 2},
    {0, &mdOriginalLength, mdIsV2, 3},
    {0, nullptr, nullptr, 0},
};

const FAPFormat FAPDescriptorStart = {"Message Descriptor (JXMD)", 0, mdRows, nullptr};

// Text to the end of the message.
static const FAPField textLines = {"Message Text :", FAPT_TEXT, -1, nullptr, {}};
static FAPFieldRow textRows[] = {
    {0, &textLines, nullptr, 0},
    {0, nullptr, nullptr, 0},
};
static const FAPFormat textFormat = {"!Text", 0, textRows, nullptr};

// The header that follows, chosen by the current format name (each name also in EBCDIC).
static char ebcdicCmd1[8], ebcdicCmd2[8], ebcdicStr[8];

// Pairs each blank-padded name with the buffer for its EBCDIC form. The buffers hold exactly 8
// characters with no room for a NUL, so they must be compared by length and not as C strings.
const FAPiEbcdicName FAPiEbcdicNames[] = {
    {"JXCMD1  ", ebcdicCmd1},
    {"JXCMD2  ", ebcdicCmd2},
    {"JXSTR   ", ebcdicStr},
    {nullptr, nullptr},
};

static const FAPCondition isCmd1[] = {{&FAPiFormatNameField, 0, 0, "JXCMD1  "}, {}};
// Holds the address of the buffer, not its contents, so a name filled in later is seen here
// without touching the condition.
static const FAPCondition isCmd1E[] = {{&FAPiFormatNameField, 0, 0, ebcdicCmd1}, {}};
static const FAPCondition isCmd2[] = {{&FAPiFormatNameField, 0, 0, "JXCMD2  "}, {}};
static const FAPCondition isCmd2E[] = {{&FAPiFormatNameField, 0, 0, ebcdicCmd2}, {}};
static const FAPCondition isStr[] = {{&FAPiFormatNameField, 0, 0, "JXSTR   "}, {}};
static const FAPCondition isStrE[] = {{&FAPiFormatNameField, 0, 0, ebcdicStr}, {}};

static const FAPField chooseText = {"", FAPT_STRUCT, 0, &textFormat, {}};

// All three names lead to plain text, each through one row per character set. No row is
// unconditional, so any other format name selects nothing and its bytes are left to the Message
// Data row.
static FAPFieldRow headerRows[] = {
    {0, &chooseText, isCmd1, 0},
    {0, &chooseText, isCmd1E, 0},
    {0, &chooseText, isCmd2, 0},
    {0, &chooseText, isCmd2E, 0},
    {0, &chooseText, isStr, 0},
    {0, &chooseText, isStrE, 0},
    {0, nullptr, nullptr, 0},
};

const FAPFormat FAPiHeaderChoice = {"!Header", 0, headerRows, nullptr};

// A whole message body: its headers one after the other, then what is left.
static const FAPField messageHeaders = {"", FAPT_REPEAT, 0, &FAPiHeaderChoice, {}};
static const FAPField messageData = {"Message Data :", FAPT_DATA, -1, nullptr, {}};
// The headers must come first: Message Data has size -1 and takes whatever is left, so nothing
// could follow it.
static FAPFieldRow messageRows[] = {
    {0, &messageHeaders, nullptr, 0},
    {0, &messageData, nullptr, 0},
    {0, nullptr, nullptr, 0},
};

const FAPFormat FAPMessageStart = {"!Message", 0, messageRows, nullptr};

const FAPFormat* const FAPStructureTable[] = {
    &FAPDescriptorStart,
    &textFormat,
    &FAPiHeaderChoice,
    &FAPMessageStart,
    nullptr,
};
