// Formatter tables: the message descriptor, the message headers of the published interface,
// the two start lists and the choice of the next header by format name. One row a line;
// offsets are filled by FAPInitTables, sizes come from the interface's structures.
#include "faptab.h"
#include "jxstruct.h"

// clang-format off
const FAPField FAPiFormatNameField = {"Format       :", FAPT_FORMAT, 8, nullptr, {}};

// Message Descriptor (JXMD): version 1 has 324 bytes, version 2 has 364.
static const FAPField mdStrucId = {"StrucId      :", FAPT_STRING, 4, nullptr, {}};
// The condition mdIsV2 refers to this very object, and the Version row of mdRows lists it too.
// Keep both on the same descriptor if the fields are ever split or renamed.
static const FAPField mdVersion = {"Version      :", FAPT_INT, 4, nullptr, {}};
// The type and the table belong together: a FAPT_FLAGS field takes its names from FAPiFlags, where
// several bits can be set at once, while a FAPT_INT field with names takes them from FAPiValues,
// where one value has one name.
static const FAPField mdReport = {"Report       :", FAPT_FLAGS, 4, FAPiFlags<JXFAM_RO>.data(), {}};
static const FAPField mdMsgType = {"Message Type :", FAPT_INT, 4, FAPiValues<JXFAM_MT>.data(), {}};
static const FAPField mdExpiry = {"Expiry       :", FAPT_INT, 4, nullptr, {}};
// The table is known at this point, so the descriptor can be static and const. FAPiDlhReason
// further down can't be, because its table is attached later through FAPiTableLinks.
static const FAPField mdFeedback = {"Feedback     :", FAPT_INT, 4, FAPiValues<JXFAM_FB>.data(), {}};
static const FAPField mdEncoding = {"JXEncoding   :", FAPT_HEXINT, 4, nullptr, {}};
static const FAPField mdCcsid = {"CCSID        :", FAPT_INT, 4, nullptr, {}};
// Shared with the extension, dead letter, distribution list, rules and formatting and SAP headers
// below, so a change of label or size here changes the Format line of all of them.
static const FAPField mdFormat = {"Format       :", FAPT_FORMAT, 8, nullptr, {}};
static const FAPField mdPriority = {"Priority     :", FAPT_INT, 4, nullptr, {}};
static const FAPField mdPersistence = {"Persistence  :", FAPT_INT, 4, FAPiValues<JXFAM_PER>.data(), {}};
static const FAPField mdMsgId = {"Message Id   :", FAPT_ID, 24, nullptr, {}};
static const FAPField mdCorrelId = {"Correl. Id   :", FAPT_ID, 24, nullptr, {}};
static const FAPField mdBackoutCount = {"Backout Cnt. :", FAPT_INT, 4, nullptr, {}};
static const FAPField mdReplyToQ = {"ReplyToQ     :", FAPT_STRING, 48, nullptr, {}};
static const FAPField mdReplyToQMgr = {"ReplyToQMgr  :", FAPT_STRING, 48, nullptr, {}};
static const FAPField mdUserId = {"UserId       :", FAPT_STRING, 12, nullptr, {}};
static const FAPField mdAccountingToken = {"AccountingTkn:", FAPT_BYTES, 32, nullptr, {}};
static const FAPField mdApplIdentity = {"ApplIdentity :", FAPT_STRING, 32, nullptr, {}};
static const FAPField mdPutApplType = {"PutApplType  :", FAPT_INT, 4, FAPiValues<JXFAM_AT>.data(), {}};
static const FAPField mdPutApplName = {"PutApplName  :", FAPT_STRING, 28, nullptr, {}};
static const FAPField mdPutDate = {"Put Date     :", FAPT_PUT_DATE, 8, nullptr, {}};
static const FAPField mdPutTime = {"Put Time     :", FAPT_PUT_TIME, 8, nullptr, {}};
static const FAPField mdApplOrigin = {"ApplOriginDat:", FAPT_STRING, 4, nullptr, {}};
// This field and the four after it are used twice: in mdRows under the version condition, and in
// mdeRows without a condition, because an extension header has them whatever its version.
static const FAPField mdGroupId = {"Group Id     :", FAPT_BYTES, 24, nullptr, {}};
static const FAPField mdMsgSeqNumber = {"Msg Seq No.  :", FAPT_INT, 4, nullptr, {}};
static const FAPField mdOffset = {"Offset       :", FAPT_INT, 4, nullptr, {}};
static const FAPField mdMsgFlags = {"MsgFlags     :", FAPT_FLAGS, 4, FAPiFlags<JXFAM_MF>.data(), {}};
static const FAPField mdOriginalLength = {"Original Len.:", FAPT_INT, 4, nullptr, {}};

// The two numbers are the bounds for the Version value, and the null text means that a number is
// tested and not a name. The empty entry ends the condition list.
static const FAPCondition mdIsV2[] = {{&mdVersion, 2, 1000, nullptr}, {}};

// The order of the rows is the byte order of the structure, so fields can't be regrouped for
// display. The sizes up to ApplOriginDat sum to 324, which is where Group Id begins; the five rows
// with mdIsV2 add 24 + 4 * 4 = 40 and make the 364 bytes of version 2. The first column stays 0
// here and the array is not const, because the offsets are written at start-up.
static FAPFieldRow mdRows[] = {
    {0, &mdStrucId, nullptr, 3},
    {0, &mdVersion, nullptr, 2 | FAPR_VERSION},
    {0, &mdReport, nullptr, 1},
    {0, &mdMsgType, nullptr, 1},
    {0, &mdExpiry, nullptr, 2},
    {0, &mdFeedback, nullptr, 2},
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
    {0, &mdPutApplType, nullptr, 3},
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

// Has two uses: it is a start list of its own for a bare descriptor, and xqhMsgDesc nests it
// inside a transmission header. A row added to mdRows therefore shows up in both places.
const FAPFormat FAPDescriptorStart = {"Message Descriptor (JXMD)", 0, mdRows, nullptr};

// Fields that several headers share.
static const FAPField hdrStrucId = {"StrucId      :", FAPT_STRING, 4, nullptr, {}};
// Kept apart from mdVersion on purpose of the nesting: a transmission header has its own version
// and also carries a descriptor with another one, and mdIsV2 must look at the descriptor's.
static const FAPField hdrVersion = {"Version      :", FAPT_INT, 4, nullptr, {}};
// The descriptor alone doesn't make this the length of the structure; the FAPR_STRUC_LENGTH mark
// in the row does. The level is in the row as well, which is why the same field has level 3 in
// mdeRows and level 2 in rfhRows.
static const FAPField hdrStrucLength = {"StrucLength  :", FAPT_INT, 4, nullptr, {}};
static const FAPField hdrEncoding = {"Encoding     :", FAPT_HEXINT, 4, nullptr, {}};
static const FAPField hdrCcsid = {"CCSID        :", FAPT_INT, 4, nullptr, {}};
// The table is null because several headers share this field, so no header's flag names can be
// attached to it. A header that needs named flags must have a descriptor of its own, as
// dhPutMsgRecFields is.
static const FAPField hdrFlags = {"Flags        :", FAPT_FLAGS, 4, nullptr, {}};
static const FAPField hdrPutApplType = {"PutApplType  :", FAPT_INT, 4, FAPiValues<JXFAM_AT>.data(), {}};
static const FAPField hdrPutApplName = {"PutApplName  :", FAPT_STRING, 28, nullptr, {}};

// Message Descriptor Extension (JXMDE)
static FAPFieldRow mdeRows[] = {
    {0, &hdrStrucId, nullptr, 3},
    {0, &hdrVersion, nullptr, 2 | FAPR_VERSION},
    {0, &hdrStrucLength, nullptr, 3 | FAPR_STRUC_LENGTH},
    {0, &hdrEncoding, nullptr, 2 | FAPR_ENCODING},
    {0, &hdrCcsid, nullptr, 2 | FAPR_CCSID},
    {0, &mdFormat, nullptr, 1},
    {0, &hdrFlags, nullptr, 2},
    {0, &mdGroupId, nullptr, 2},
    {0, &mdMsgSeqNumber, nullptr, 2},
    {0, &mdOffset, nullptr, 2},
    {0, &mdMsgFlags, nullptr, 2},
    {0, &mdOriginalLength, nullptr, 3},
    {0, nullptr, nullptr, 0},
};
// The rows add up to 72 bytes: 32 for the part up to Flags (five fields of 4, the format name of
// 8, the flags of 4) and 40 for the same five fields that version 2 adds to the descriptor.
static const FAPFormat mdeFormat = {"Message Descriptor Extension (JXMDE)", 0, mdeRows, nullptr};

// Dead Letter Queue Header (JXDLH)
FAPField FAPiDlhReason = {"Reason       :", FAPT_INT, FAPM(JXDLH, Reason), nullptr, {}};
// The size comes from the structure member through FAPM, whereas the descriptor fields and the
// shared header fields above carry literal sizes. A change in the interface reaches this line by
// itself, but those have to be edited by hand.
static const FAPField dlhDestQName = {"DestQName    :", FAPT_STRING, FAPM(JXDLH, DestQName), nullptr, {}};
static const FAPField dlhDestQMgrName = {"DestQMgrName :", FAPT_STRING, FAPM(JXDLH, DestQMgrName), nullptr, {}};
static const FAPField dlhPutDate = {"Put Date     :", FAPT_PUT_DATE, FAPM(JXDLH, PutDate), nullptr, {}};
static const FAPField dlhPutTime = {"Put Time     :", FAPT_PUT_TIME, FAPM(JXDLH, PutTime), nullptr, {}};
// There is no StrucLength row, so the extent of this header follows from its rows alone, and a
// missing or wrongly sized row would shift everything that comes after it. The FAPR_ marks single
// out the version, encoding and CCSID rows from ordinary integers.
static FAPFieldRow dlhRows[] = {
    {0, &hdrStrucId, nullptr, 3},
    {0, &hdrVersion, nullptr, 2 | FAPR_VERSION},
    {0, &FAPiDlhReason, nullptr, 1},
    {0, &dlhDestQName, nullptr, 1},
    {0, &dlhDestQMgrName, nullptr, 1},
    {0, &hdrEncoding, nullptr, 2 | FAPR_ENCODING},
    {0, &hdrCcsid, nullptr, 2 | FAPR_CCSID},
    {0, &mdFormat, nullptr, 1},
    {0, &hdrPutApplType, nullptr, 2},
    {0, &hdrPutApplName, nullptr, 2},
    {0, &dlhPutDate, nullptr, 2},
    {0, &dlhPutTime, nullptr, 2},
    {0, nullptr, nullptr, 0},
};
static const FAPFormat dlhFormat = {"Dead Letter Queue Header (JXDLH)", 0, dlhRows, nullptr};

// Transmission Header (XQH), holding the descriptor of the message it carries
static const FAPField xqhRemoteQName = {"RemoteQName  :", FAPT_STRING, FAPM(JXXQH, RemoteQName), nullptr, {}};
// The label is shortened so that every label keeps 13 characters and a colon, which lines the
// values up in one column.
static const FAPField xqhRemoteQMgrName = {"RemoteQMgrNam:", FAPT_STRING, FAPM(JXXQH, RemoteQMgrName), nullptr, {}};
// For FAPT_STRUCT the fourth member is the format of the nested structure and not a table of value
// names. The label is blank because the nested rows bring their own.
static const FAPField xqhMsgDesc = {"             :", FAPT_STRUCT, FAPM(JXXQH, MsgDesc), &FAPDescriptorStart, {}};
// Has no encoding, CCSID or format row of its own; these come from the rows of the nested
// descriptor, which is the last field. Its row has level 0, unlike the ordinary fields around it.
static FAPFieldRow xqhRows[] = {
    {0, &hdrStrucId, nullptr, 3},
    {0, &hdrVersion, nullptr, 2 | FAPR_VERSION},
    {0, &xqhRemoteQName, nullptr, 1},
    {0, &xqhRemoteQMgrName, nullptr, 1},
    {0, &xqhMsgDesc, nullptr, 0},
    {0, nullptr, nullptr, 0},
};
static const FAPFormat xqhFormat = {"Transmission Header (XQH)", 0, xqhRows, nullptr};

// Object Record (JXOR) and Put Message Record (JXPMR) of a distribution list; the fields of
// a put message record are those its header's PutMsgRecFields names.
static const FAPField orObjectName = {"ObjectName   :", FAPT_STRING, FAPM(JXOR, ObjectName), nullptr, {}};
static const FAPField orObjectQMgrName = {"ObjectQMgrNam:", FAPT_STRING, FAPM(JXOR, ObjectQMgrName), nullptr, {}};
// No identifier, version or length stands in a record, so nothing in its bytes shows what it is.
// It is reached only through the offset in the distribution list header, which also supplies the
// number of records.
static FAPFieldRow orRows[] = {
    {0, &orObjectName, nullptr, 1},
    {0, &orObjectQMgrName, nullptr, 1},
    {0, nullptr, nullptr, 0},
};
static const FAPFormat orFormat = {"Object Record (JXOR)", 0, orRows, nullptr};

// Defined ahead of the record fields because their conditions take its address. The value belongs
// to the enclosing distribution list header, not to the record, so it has to be read before the
// first put message record is formatted.
static const FAPField dhPutMsgRecFields = {"PutMsgRecFlds:", FAPT_FLAGS, FAPM(JXDH, PutMsgRecFields), FAPiFlags<JXFAM_PF>.data(), {}};
static const FAPField dhRecsPresent = {"RecsPresent  :", FAPT_INT, FAPM(JXDH, RecsPresent), nullptr, {}};
static const FAPField pmrMsgId = {"Message Id   :", FAPT_ID, FAPM(JXPMR, MsgId), nullptr, {}};
static const FAPField pmrCorrelId = {"Correl. Id   :", FAPT_ID, FAPM(JXPMR, CorrelId), nullptr, {}};
static const FAPField pmrGroupId = {"Group Id     :", FAPT_BYTES, FAPM(JXPMR, GroupId), nullptr, {}};
static const FAPField pmrFeedback = {"Feedback     :", FAPT_INT, FAPM(JXPMR, Feedback), FAPiValues<JXFAM_FB>.data(), {}};
static const FAPField pmrAccountingToken = {"AccountingTkn:", FAPT_BYTES, FAPM(JXPMR, AccountingToken), nullptr, {}};
// Unlike mdIsV2, which gives a range, this pairs one flag with 0: the record has a message id when
// JXPF_MSG_ID is among the header's flags. The four conditions below work alike, each with its own
// flag.
static const FAPCondition pmrHasMsgId[] = {{&dhPutMsgRecFields, JXPF_MSG_ID, 0, nullptr}, {}};
static const FAPCondition pmrHasCorrelId[] = {{&dhPutMsgRecFields, JXPF_CORREL_ID, 0, nullptr}, {}};
static const FAPCondition pmrHasGroupId[] = {{&dhPutMsgRecFields, JXPF_GROUP_ID, 0, nullptr}, {}};
static const FAPCondition pmrHasFeedback[] = {{&dhPutMsgRecFields, JXPF_FEEDBACK, 0, nullptr}, {}};
static const FAPCondition pmrHasAccountingToken[] = {{&dhPutMsgRecFields, JXPF_ACCOUNTING_TOKEN, 0, nullptr}, {}};
// Every row is conditional, so the shape of a record varies from message to message. With only
// JXPF_MSG_ID and JXPF_FEEDBACK set, a record consists of Message Id and Feedback; with no flag
// set it has no fields at all. The order of the rows still has to match the order of the fields in
// the data.
static FAPFieldRow pmrRows[] = {
    {0, &pmrMsgId, pmrHasMsgId, 1},
    {0, &pmrCorrelId, pmrHasCorrelId, 1},
    {0, &pmrGroupId, pmrHasGroupId, 2},
    {0, &pmrFeedback, pmrHasFeedback, 1},
    {0, &pmrAccountingToken, pmrHasAccountingToken, 3},
    {0, nullptr, nullptr, 0},
};
static const FAPFormat pmrFormat = {"Put Message Record (JXPMR)", 0, pmrRows, nullptr};

// Distribution List Header (JXDH); its length covers the records it points to.
static const FAPField dhObjectRecOffset = {"ObjectRecOfs :", FAPT_OFFSET, FAPM(JXDH, ObjectRecOffset), &orFormat, {}};
// For FAPT_OFFSET the fourth member is the format of the records found at that offset, here the
// one whose fields depend on PutMsgRecFlds.
static const FAPField dhPutMsgRecOffset = {"PutMsgRecOfs :", FAPT_OFFSET, FAPM(JXDH, PutMsgRecOffset), &pmrFormat, {}};
// Takes no bytes and prints no label: its size is 0 and its fourth member points to the field that
// holds the number of records. It serves both offsets, since object records and put message
// records come in equal number.
static const FAPField dhRecordCount = {"", FAPT_OFFSET_COUNT, 0, &dhRecsPresent, {}};
// Each offset row is followed directly by dhRecordCount, which tells how many records lie there;
// the pair should be moved or copied only together. RecsPresent and PutMsgRecFlds stand before
// both offsets because the records depend on their values. With RecsPresent at 3, each offset
// stands for three records.
static FAPFieldRow dhRows[] = {
    {0, &hdrStrucId, nullptr, 3},
    {0, &hdrVersion, nullptr, 2 | FAPR_VERSION},
    {0, &hdrStrucLength, nullptr, 3 | FAPR_STRUC_LENGTH},
    {0, &hdrEncoding, nullptr, 2 | FAPR_ENCODING},
    {0, &hdrCcsid, nullptr, 2 | FAPR_CCSID},
    {0, &mdFormat, nullptr, 1},
    {0, &hdrFlags, nullptr, 2},
    {0, &dhPutMsgRecFields, nullptr, 2},
    {0, &dhRecsPresent, nullptr, 1},
    {0, &dhObjectRecOffset, nullptr, 2},
    {0, &dhRecordCount, nullptr, 0},
    {0, &dhPutMsgRecOffset, nullptr, 2},
    {0, &dhRecordCount, nullptr, 0},
    {0, nullptr, nullptr, 0},
};
static const FAPFormat dhFormat = {"Distribution List Header (JXDH)", 0, dhRows, nullptr};

// Rules and Formatting (JXRFH): a name/value string to the end of its length
static const FAPField rfhNameValue = {"NameValueStr :", FAPT_STRING, -1, nullptr, {}};
// The name/value string must stay the last row. Its size of -1 means all bytes up to the end given
// by StrucLength, so a row after it would have none left; the row marked FAPR_STRUC_LENGTH has to
// come before it for the same reason.
static FAPFieldRow rfhRows[] = {
    {0, &hdrStrucId, nullptr, 3},
    {0, &hdrVersion, nullptr, 2 | FAPR_VERSION},
    {0, &hdrStrucLength, nullptr, 2 | FAPR_STRUC_LENGTH},
    {0, &hdrEncoding, nullptr, 2 | FAPR_ENCODING},
    {0, &hdrCcsid, nullptr, 2 | FAPR_CCSID},
    {0, &mdFormat, nullptr, 1},
    {0, &hdrFlags, nullptr, 2},
    {0, &rfhNameValue, nullptr, 1},
    {0, nullptr, nullptr, 0},
};
static const FAPFormat rfhFormat = {"Rules and Formatting (JXRFH)", 0, rfhRows, nullptr};

// Rules and Formatting (JXRFH2): length-prefixed XML folders to the end of its length
static const FAPField rfh2NameValueCcsid = {"NameValCCSID :", FAPT_INT, FAPM(JXRFH2, NameValueCCSID), nullptr, {}};
// Open-ended like rfhNameValue, but with a type of its own, because the bytes are a series of
// folders with a length before each and not one string.
static const FAPField rfh2Folders = {"NameValueData:", FAPT_XML_FOLDERS, -1, nullptr, {}};
// The NameValCCSID row has no FAPR_CCSID mark although it holds a CCSID. Only the row of hdrCcsid
// is marked, so the two character sets of this header are not mixed up.
static FAPFieldRow rfh2Rows[] = {
    {0, &hdrStrucId, nullptr, 3},
    {0, &hdrVersion, nullptr, 2 | FAPR_VERSION},
    {0, &hdrStrucLength, nullptr, 2 | FAPR_STRUC_LENGTH},
    {0, &hdrEncoding, nullptr, 2 | FAPR_ENCODING},
    {0, &hdrCcsid, nullptr, 2 | FAPR_CCSID},
    {0, &mdFormat, nullptr, 1},
    {0, &hdrFlags, nullptr, 2},
    {0, &rfh2NameValueCcsid, nullptr, 2},
    {0, &rfh2Folders, nullptr, 1},
    {0, nullptr, nullptr, 0},
};
static const FAPFormat rfh2Format = {"Rules and Formatting (JXRFH2)", 0, rfh2Rows, nullptr};

// Trigger Message (JXTM)
static const FAPField tmQName = {"QName        :", FAPT_STRING, FAPM(JXTM, QName), nullptr, {}};
static const FAPField tmProcessName = {"ProcessName  :", FAPT_STRING, FAPM(JXTM, ProcessName), nullptr, {}};
static const FAPField tmTriggerData = {"TriggerData  :", FAPT_STRING, FAPM(JXTM, TriggerData), nullptr, {}};
// Uses the same value family as the PutApplType fields, so an application type has the same name
// in a trigger message as in a descriptor.
static const FAPField tmApplType = {"ApplType     :", FAPT_INT, FAPM(JXTM, ApplType), FAPiValues<JXFAM_AT>.data(), {}};
static const FAPField tmApplId = {"ApplId       :", FAPT_STRING, FAPM(JXTM, ApplId), nullptr, {}};
static const FAPField tmEnvData = {"EnvData      :", FAPT_STRING, FAPM(JXTM, EnvData), nullptr, {}};
static const FAPField tmUserData = {"UserData     :", FAPT_STRING, FAPM(JXTM, UserData), nullptr, {}};
// A trigger message has no length, encoding, CCSID or format row. It therefore names no format for
// a further header, and its size follows from the member sizes alone.
static FAPFieldRow tmRows[] = {
    {0, &hdrStrucId, nullptr, 3},
    {0, &hdrVersion, nullptr, 2 | FAPR_VERSION},
    {0, &tmQName, nullptr, 1},
    {0, &tmProcessName, nullptr, 1},
    {0, &tmTriggerData, nullptr, 2},
    {0, &tmApplType, nullptr, 1},
    {0, &tmApplId, nullptr, 1},
    {0, &tmEnvData, nullptr, 2},
    {0, &tmUserData, nullptr, 2},
    {0, nullptr, nullptr, 0},
};
static const FAPFormat tmFormat = {"Trigger Message (JXTM)", 0, tmRows, nullptr};

// SAP Header (SAPH)
static const FAPField saphClient = {"Client       :", FAPT_STRING, FAPM(JXSAPH, Client), nullptr, {}};
static const FAPField saphLanguage = {"Language     :", FAPT_STRING, FAPM(JXSAPH, Language), nullptr, {}};
static const FAPField saphHostName = {"HostName     :", FAPT_STRING, FAPM(JXSAPH, HostName), nullptr, {}};
static const FAPField saphUserId = {"UserId       :", FAPT_STRING, FAPM(JXSAPH, UserId), nullptr, {}};
// The first seven rows, from StrucId to Flags, repeat the sequence in mdeRows, dhRows, rfhRows and
// rfh2Rows; only the level of StrucLength differs between them. Fields of this header alone begin
// after Flags.
static FAPFieldRow saphRows[] = {
    {0, &hdrStrucId, nullptr, 3},
    {0, &hdrVersion, nullptr, 2 | FAPR_VERSION},
    {0, &hdrStrucLength, nullptr, 3 | FAPR_STRUC_LENGTH},
    {0, &hdrEncoding, nullptr, 2 | FAPR_ENCODING},
    {0, &hdrCcsid, nullptr, 2 | FAPR_CCSID},
    {0, &mdFormat, nullptr, 1},
    {0, &hdrFlags, nullptr, 2},
    {0, &saphClient, nullptr, 1},
    {0, &saphLanguage, nullptr, 1},
    {0, &saphHostName, nullptr, 1},
    {0, &saphUserId, nullptr, 1},
    {0, nullptr, nullptr, 0},
};
static const FAPFormat saphFormat = {"SAP Header (SAPH)", 0, saphRows, nullptr};

// Text to the end of the message.
static const FAPField textLines = {"Message Text :", FAPT_TEXT, -1, nullptr, {}};
// The one row has level 0 and an open size, so the text takes all bytes that remain and no other
// field can follow it.
static FAPFieldRow textRows[] = {
    {0, &textLines, nullptr, 0},
    {0, nullptr, nullptr, 0},
};
static const FAPFormat textFormat = {"!Text", 0, textRows, nullptr};

// The header that follows, chosen by the current format name (each name also in EBCDIC).
static char ebcdicDead[8], ebcdicXmit[8], ebcdicMde[8], ebcdicDist[8], ebcdicRfh2[8], ebcdicAdmin[8], ebcdicEvent[8], ebcdicPcf[8], ebcdicCmd1[8], ebcdicCmd2[8], ebcdicStr[8], ebcdicTrig[8], ebcdicRfh[8], ebcdicSap[8];

// To add a format, give it a buffer above, a row here, a plain and an EBCDIC condition, a choose_
// field if its structure is new, and two rows in headerRows. Without the row here its EBCDIC
// condition would point to a buffer that this table doesn't list. The pair of null pointers ends
// the table.
const FAPiEbcdicName FAPiEbcdicNames[] = {
    {JXFMT_DEAD_LETTER_HEADER, ebcdicDead},
    {JXFMT_XMIT_Q_HEADER, ebcdicXmit},
    {JXFMT_MD_EXTENSION, ebcdicMde},
    {JXFMT_DIST_HEADER, ebcdicDist},
    {JXFMT_RF_HEADER_2, ebcdicRfh2},
    {JXFMT_ADMIN, ebcdicAdmin},
    {JXFMT_EVENT, ebcdicEvent},
    {JXFMT_PCF, ebcdicPcf},
    {JXFMT_COMMAND_1, ebcdicCmd1},
    {JXFMT_COMMAND_2, ebcdicCmd2},
    {JXFMT_STRING, ebcdicStr},
    {JXFMT_TRIGGER, ebcdicTrig},
    {JXFMT_RF_HEADER, ebcdicRfh},
    {JXFMT_SAP_HEADER, ebcdicSap},
    {nullptr, nullptr},
};

// With a text present the two numbers stay 0, and the test is on the name. All these conditions
// refer to FAPiFormatNameField and not to the Format field of a certain header, so the same list
// serves whichever structure named the format last.
static const FAPCondition isDead[] = {{&FAPiFormatNameField, 0, 0, JXFMT_DEAD_LETTER_HEADER}, {}};
// Points to the buffer itself, so the condition sees the name as soon as the buffer is filled.
// Until then the buffer holds eight zero bytes and not a name. It has no room for a terminator, so
// the comparison must go by length.
static const FAPCondition isDeadE[] = {{&FAPiFormatNameField, 0, 0, ebcdicDead}, {}};
static const FAPCondition isXmit[] = {{&FAPiFormatNameField, 0, 0, JXFMT_XMIT_Q_HEADER}, {}};
static const FAPCondition isXmitE[] = {{&FAPiFormatNameField, 0, 0, ebcdicXmit}, {}};
static const FAPCondition isMde[] = {{&FAPiFormatNameField, 0, 0, JXFMT_MD_EXTENSION}, {}};
static const FAPCondition isMdeE[] = {{&FAPiFormatNameField, 0, 0, ebcdicMde}, {}};
static const FAPCondition isDist[] = {{&FAPiFormatNameField, 0, 0, JXFMT_DIST_HEADER}, {}};
static const FAPCondition isDistE[] = {{&FAPiFormatNameField, 0, 0, ebcdicDist}, {}};
static const FAPCondition isRfh2[] = {{&FAPiFormatNameField, 0, 0, JXFMT_RF_HEADER_2}, {}};
static const FAPCondition isRfh2E[] = {{&FAPiFormatNameField, 0, 0, ebcdicRfh2}, {}};
static const FAPCondition isAdmin[] = {{&FAPiFormatNameField, 0, 0, JXFMT_ADMIN}, {}};
static const FAPCondition isAdminE[] = {{&FAPiFormatNameField, 0, 0, ebcdicAdmin}, {}};
static const FAPCondition isEvent[] = {{&FAPiFormatNameField, 0, 0, JXFMT_EVENT}, {}};
static const FAPCondition isEventE[] = {{&FAPiFormatNameField, 0, 0, ebcdicEvent}, {}};
static const FAPCondition isPcf[] = {{&FAPiFormatNameField, 0, 0, JXFMT_PCF}, {}};
static const FAPCondition isPcfE[] = {{&FAPiFormatNameField, 0, 0, ebcdicPcf}, {}};
static const FAPCondition isCmd1[] = {{&FAPiFormatNameField, 0, 0, JXFMT_COMMAND_1}, {}};
static const FAPCondition isCmd1E[] = {{&FAPiFormatNameField, 0, 0, ebcdicCmd1}, {}};
static const FAPCondition isCmd2[] = {{&FAPiFormatNameField, 0, 0, JXFMT_COMMAND_2}, {}};
static const FAPCondition isCmd2E[] = {{&FAPiFormatNameField, 0, 0, ebcdicCmd2}, {}};
static const FAPCondition isStr[] = {{&FAPiFormatNameField, 0, 0, JXFMT_STRING}, {}};
static const FAPCondition isStrE[] = {{&FAPiFormatNameField, 0, 0, ebcdicStr}, {}};
static const FAPCondition isTrig[] = {{&FAPiFormatNameField, 0, 0, JXFMT_TRIGGER}, {}};
static const FAPCondition isTrigE[] = {{&FAPiFormatNameField, 0, 0, ebcdicTrig}, {}};
static const FAPCondition isRfh[] = {{&FAPiFormatNameField, 0, 0, JXFMT_RF_HEADER}, {}};
static const FAPCondition isRfhE[] = {{&FAPiFormatNameField, 0, 0, ebcdicRfh}, {}};
static const FAPCondition isSap[] = {{&FAPiFormatNameField, 0, 0, JXFMT_SAP_HEADER}, {}};
static const FAPCondition isSapE[] = {{&FAPiFormatNameField, 0, 0, ebcdicSap}, {}};

// The choose_ fields only lead from a row to a structure. They have no label and size 0, since the
// structure's own rows account for the bytes.
static const FAPField choose_dlhFormat = {"", FAPT_STRUCT, 0, &dlhFormat, {}};
static const FAPField choose_xqhFormat = {"", FAPT_STRUCT, 0, &xqhFormat, {}};
static const FAPField choose_mdeFormat = {"", FAPT_STRUCT, 0, &mdeFormat, {}};
static const FAPField choose_dhFormat = {"", FAPT_STRUCT, 0, &dhFormat, {}};
static const FAPField choose_rfh2Format = {"", FAPT_STRUCT, 0, &rfh2Format, {}};
// One field serves three format names: admin, event and PCF messages share this structure, just as
// the two command formats and the string format share choose_textFormat.
static const FAPField choose_FAPiPcfMessage = {"", FAPT_STRUCT, 0, &FAPiPcfMessage, {}};
static const FAPField choose_textFormat = {"", FAPT_STRUCT, 0, &textFormat, {}};
static const FAPField choose_tmFormat = {"", FAPT_STRUCT, 0, &tmFormat, {}};
static const FAPField choose_rfhFormat = {"", FAPT_STRUCT, 0, &rfhFormat, {}};
static const FAPField choose_saphFormat = {"", FAPT_STRUCT, 0, &saphFormat, {}};

// The rows are alternatives for one position in the data, not fields that follow each other. Each
// format has two, one per character set, because the name in a message may be in either. The
// conditions must therefore be kept in pairs: a format with only its first row would not be
// recognised in an EBCDIC message.
static FAPFieldRow headerRows[] = {
    {0, &choose_dlhFormat, isDead, 0},
    {0, &choose_dlhFormat, isDeadE, 0},
    {0, &choose_xqhFormat, isXmit, 0},
    {0, &choose_xqhFormat, isXmitE, 0},
    {0, &choose_mdeFormat, isMde, 0},
    {0, &choose_mdeFormat, isMdeE, 0},
    {0, &choose_dhFormat, isDist, 0},
    {0, &choose_dhFormat, isDistE, 0},
    {0, &choose_rfh2Format, isRfh2, 0},
    {0, &choose_rfh2Format, isRfh2E, 0},
    {0, &choose_FAPiPcfMessage, isAdmin, 0},
    {0, &choose_FAPiPcfMessage, isAdminE, 0},
    {0, &choose_FAPiPcfMessage, isEvent, 0},
    {0, &choose_FAPiPcfMessage, isEventE, 0},
    {0, &choose_FAPiPcfMessage, isPcf, 0},
    {0, &choose_FAPiPcfMessage, isPcfE, 0},
    {0, &choose_textFormat, isCmd1, 0},
    {0, &choose_textFormat, isCmd1E, 0},
    {0, &choose_textFormat, isCmd2, 0},
    {0, &choose_textFormat, isCmd2E, 0},
    {0, &choose_textFormat, isStr, 0},
    {0, &choose_textFormat, isStrE, 0},
    {0, &choose_tmFormat, isTrig, 0},
    {0, &choose_tmFormat, isTrigE, 0},
    {0, &choose_rfhFormat, isRfh, 0},
    {0, &choose_rfhFormat, isRfhE, 0},
    {0, &choose_saphFormat, isSap, 0},
    {0, &choose_saphFormat, isSapE, 0},
    {0, nullptr, nullptr, 0},
};

// No row is without a condition, so a format name outside the list selects no structure. That is
// how a run of headers ends and user-defined formats end up as plain message data.
const FAPFormat FAPiHeaderChoice = {"!Header", 0, headerRows, nullptr};

// A whole message body: its headers one after the other, then what is left.
static const FAPField messageHeaders = {"", FAPT_REPEAT, 0, &FAPiHeaderChoice, {}};
static const FAPField messageData = {"Message Data :", FAPT_DATA, -1, nullptr, {}};
// The order matters: the repeated headers come first, and Message Data then takes the rest with
// its size of -1. For a dead letter header whose Format names a string, the first round picks
// dlhFormat and the next one textFormat, which takes the remaining bytes.
static FAPFieldRow messageRows[] = {
    {0, &messageHeaders, nullptr, 0},
    {0, &messageData, nullptr, 0},
    {0, nullptr, nullptr, 0},
};

// Covers the body only. The descriptor is not part of these rows and has its own start in
// FAPDescriptorStart, so the format name for the first header has to be known before this list is
// used.
const FAPFormat FAPMessageStart = {"!Message", 0, messageRows, nullptr};

// The descriptors whose value tables are the code-to-name lookups' tables.
const FAPiTableLink FAPiTableLinks[] = {
    {&FAPiDlhReason, &FapLookups.reasons},
    {&FAPiPcfReason, &FapLookups.reasons},
    {&FAPiPcfParameter, &FapLookups.parameters},
    {nullptr, nullptr},
};

// The start lists; FAPInitTables prepares every structure they reach.
const FAPFormat* const FAPStructureTable[] = {&FAPMessageStart, &FAPDescriptorStart, nullptr};
// clang-format on
