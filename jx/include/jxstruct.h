// The middleware's structures in their published byte layouts, with their default values.
// Every size and offset is checked below; offsets behind a pointer only for 4-byte pointers,
// the build whose structures cross a process boundary.
#ifndef JXSTRUCT_H
#define JXSTRUCT_H

#include <cstddef>
#include "jxconst.h"

// Lays out the structures as plain memory images, checks them at compile time, then builds a
// constant starting value for many of them. Packing to 4 keeps an 8-byte pointer or handle from
// adding padding, so members before the first pointer keep their offsets in every build. The
// assertions turn a moved or resized field into a compile error. In jxdefault, Head zeroes a
// structure and stamps its id and version, and the builders add the values that are not zero.
// Callers copy a _DEFAULT constant and change the copy; jxpcf.h also uses the JXBYTE-independent
// check macros defined here.
typedef uint8_t JXBYTE;

#pragma pack(push, 4)

// Needed before the definitions because JXCNO holds pointers to JXCD, JXSCO and JXCSP, and JXSCO
// one to JXAIR, all of which are defined further down. A pointer to an incomplete type is enough
// for the layout.
struct JXCD;
struct JXSCO;
struct JXCSP;
struct JXAIR;

// Variable-length string: by pointer, or by offset from the enclosing structure's start.
struct JXCHARV {
    // The only member whose size depends on the build: the structure takes 20 bytes with 4-byte
    // pointers and 24 with 8-byte ones. Each structure that embeds a JXCHARV therefore has
    // build-dependent offsets after it.
    void* VSPtr;
    JXLONG VSOffset;
    JXLONG VSBufSize;
    JXLONG VSLength;
    JXLONG VSCCSID;
};

// Message descriptor. Version 1 ends after ApplOriginData; a transmission header carries
// one of those (JXMD1), a message on a queue a version 2 one.
#define JXMD_V1_FIELDS                                                                             \
    char StrucId[4];                                                                               \
    JXLONG Version;                                                                                \
    JXLONG Report;                                                                                 \
    JXLONG MsgType;                                                                                \
    JXLONG Expiry;                                                                                 \
    JXLONG Feedback;                                                                               \
    JXLONG Encoding;                                                                               \
    JXLONG CodedCharSetId;                                                                         \
    char Format[8];                                                                                \
    JXLONG Priority;                                                                               \
    JXLONG Persistence;                                                                            \
    JXBYTE MsgId[24];                                                                              \
    JXBYTE CorrelId[24];                                                                           \
    JXLONG BackoutCount;                                                                           \
    char ReplyToQ[48];                                                                             \
    char ReplyToQMgr[48];                                                                          \
    char UserIdentifier[12];                                                                       \
    JXBYTE AccountingToken[32];                                                                    \
    char ApplIdentityData[32];                                                                     \
    JXLONG PutApplType;                                                                            \
    char PutApplName[28];                                                                          \
    char PutDate[8];                                                                               \
    char PutTime[8];                                                                               \
    char ApplOriginData[4];

// The 324-byte version 1 form as a type of its own, so that JXXQH can embed it without carrying
// the version 2 fields along.
struct JXMD1 {
    JXMD_V1_FIELDS
};

// Expands the same field macro as JXMD1, so the two agree byte for byte up to offset 324.
// Repeating the fields instead of inheriting them keeps this a standard-layout type, which the
// offsetof checks below rely on. A change to the macro moves both structures, and JXXQH with them.
struct JXMD {
    JXMD_V1_FIELDS
    JXBYTE GroupId[24];
    // The version 2 tail runs from 324 to 364: GroupId takes 24 bytes, so this field lands on 348,
    // followed by three more 4-byte numbers.
    JXLONG MsgSeqNumber;
    JXLONG Offset;
    JXLONG MsgFlags;
    JXLONG OriginalLength;
};

// Message descriptor extension ("JXHMDE  "): the version 2 fields of a version 1 descriptor.
struct JXMDE {
    // The fixed size is 72 bytes. From GroupId at offset 32 onwards the fields repeat the tail of
    // JXMD in the same order and with the same widths, 40 bytes in each, so the two tails
    // correspond field by field.
    char StrucId[4];
    JXLONG Version;
    JXLONG StrucLength;
    JXLONG Encoding;
    JXLONG CodedCharSetId;
    char Format[8];
    JXLONG Flags;
    JXBYTE GroupId[24];
    JXLONG MsgSeqNumber;
    JXLONG Offset;
    JXLONG MsgFlags;
    JXLONG OriginalLength;
};

// Object descriptor.
struct JXOD {
    // The version bands end at 168, 200, 336 and 400 bytes with 4-byte pointers. Only the first of
    // these holds in an 8-byte build, because the two record pointers sit in the version 2 band
    // and push everything after them.
    char StrucId[4];
    JXLONG Version;
    JXLONG ObjectType;
    char ObjectName[48];
    char ObjectQMgrName[48];
    char DynamicQName[48];
    char AlternateUserId[12];
    // Version 2
    JXLONG RecsPresent;
    JXLONG KnownDestCount;
    JXLONG UnknownDestCount;
    JXLONG InvalidDestCount;
    JXLONG ObjectRecOffset;
    JXLONG ResponseRecOffset;
    // The pointers follow the offsets, so this one starts at 192 in every build, while
    // ResponseRecPtr is at 196 only when this one has 4 bytes.
    void* ObjectRecPtr;
    void* ResponseRecPtr;
    // Version 3
    JXBYTE AlternateSecurityId[40];
    char ResolvedQName[48];
    char ResolvedQMgrName[48];
    // Version 4
    JXCHARV ObjectString;
    // The three strings are embedded by value, 20 bytes apart with 4-byte pointers: 336, 356 and
    // 376, which leaves ResolvedType at 396.
    JXCHARV SelectionString;
    JXCHARV ResObjectString;
    JXLONG ResolvedType;
};

// Get-message options. Signal1 is a number (an event handle), not a pointer, so the layout is
// the same in every build.
struct JXGMO {
    char StrucId[4];
    JXLONG Version;
    JXLONG Options;
    JXLONG WaitInterval;
    JXLONG Signal1;
    JXLONG Signal2;
    char ResolvedQName[48];
    // Version 2
    JXLONG MatchOptions;
    // Four one-byte fields fill offsets 76 to 79 exactly, so MsgToken starts at 80 without
    // padding. Removing or widening one of them shifts the rest of the structure.
    char GroupStatus;
    char SegmentStatus;
    char Segmentation;
    char Reserved1;
    // Version 3
    JXBYTE MsgToken[16];
    JXLONG ReturnedLength;
    // Version 4
    JXLONG Reserved2;
    // Offset 104 in every build. Reserved2 fills the four bytes before it, which makes the
    // position a multiple of 8 even without help from the packing.
    JXHMSG MsgHandle;
};

// Put-message options.
struct JXPMO {
    // The version bands end at 128, 152 and 176 bytes with 4-byte pointers. The two record
    // pointers make the last two figures larger in an 8-byte build, so only the first 128 bytes
    // are the same everywhere.
    char StrucId[4];
    JXLONG Version;
    JXLONG Options;
    JXLONG Timeout;
    JXHOBJ Context;
    JXLONG KnownDestCount;
    JXLONG UnknownDestCount;
    JXLONG InvalidDestCount;
    char ResolvedQName[48];
    char ResolvedQMgrName[48];
    // Version 2
    JXLONG RecsPresent;
    JXLONG PutMsgRecFields;
    JXLONG PutMsgRecOffset;
    JXLONG ResponseRecOffset;
    void* PutMsgRecPtr;
    void* ResponseRecPtr;
    // Version 3
    JXHMSG OriginalMsgHandle;
    JXHMSG NewMsgHandle;
    // Offset 168: the two message handles before it take 8 bytes each, from 152 and from 160.
    JXLONG Action;
    JXLONG PubLevel;
};

// Subscription descriptor.
struct JXSD {
    // There is one version only, 312 bytes with 4-byte pointers. Five embedded strings account for
    // 100 of these, so an 8-byte build is 20 bytes longer.
    char StrucId[4];
    JXLONG Version;
    JXLONG Options;
    char ObjectName[48];
    char AlternateUserId[12];
    JXBYTE AlternateSecurityId[40];
    JXLONG SubExpiry;
    // At offset 116, which is not a multiple of 8. Under natural alignment an 8-byte build would
    // insert four bytes here; the packing prevents that, and the check on this offset holds for
    // both pointer sizes.
    JXCHARV ObjectString;
    JXCHARV SubName;
    JXCHARV SubUserData;
    JXBYTE SubCorrelId[24];
    JXLONG PubPriority;
    JXBYTE PubAccountingToken[32];
    char PubApplIdentityData[32];
    JXCHARV SelectionString;
    JXLONG SubLevel;
    JXCHARV ResObjectString;
};

// Subscription request options.
struct JXSRO {
    char StrucId[4];
    JXLONG Version;
    JXLONG Options;
    JXLONG NumPubs;
};

// Connect options: version 2 carries a channel definition, 4 an SSL configuration, 5 security
// parameters.
struct JXCNO {
    // With 4-byte pointers the versions end at 12, 20, 148, 156 and 188 bytes. The first pointer
    // is already in the version 2 band, so beyond offset 20 no position is shared between builds
    // with different pointer sizes.
    char StrucId[4];
    JXLONG Version;
    JXLONG Options;
    // Version 2
    JXLONG ClientConnOffset;
    JXCD* ClientConnPtr;
    // Version 3
    JXBYTE ConnTag[128];
    // Version 4
    JXSCO* SSLConfigPtr;
    // Here the pointer comes before the offset, the reverse of the order used for the channel
    // definition and the security parameters in this same structure. Positional initialisers have
    // to follow the order of each pair.
    JXLONG SSLConfigOffset;
    // Version 5
    JXBYTE ConnectionId[24];
    JXLONG SecurityParmsOffset;
    JXCSP* SecurityParmsPtr;
};

// Channel definition. Each version adds the bytes between the previous version's length and
// its own; a band's fields come first, its reserved bytes last.
struct JXCD {
    // With 4-byte pointers the versions end at 984, 1312, 1480, 1540, 1552, 1648, 1744 and 1876
    // bytes. The first two hold in every build, since the first pointer comes at 1312.
    char StrucId[4];
    JXLONG Version;
    char ChannelName[20];
    char Desc[64];
    char QMgrName[48];
    JXLONG ChannelType;
    JXLONG TransportType;
    char ModeName[8];
    char TpName[64];
    JXLONG BatchSize;
    JXLONG DiscInterval;
    JXLONG ShortRetryCount;
    JXLONG ShortRetryInterval;
    JXLONG LongRetryCount;
    JXLONG LongRetryInterval;
    // The exit fields are 128 bytes wide and the user data fields below 32, the same numbers
    // ChannelDefinition stores in ExitNameLength and ExitDataLength. A change of width has to be
    // carried over there.
    char SecurityExit[128];
    char MsgExit[128];
    char SendExit[128];
    char ReceiveExit[128];
    JXLONG SeqNumberWrap;
    JXLONG MaxMsgLength;
    JXLONG PutAuthority;
    JXLONG DataConversion;
    char SecurityUserData[32];
    char MsgUserData[32];
    char SendUserData[32];
    char ReceiveUserData[32];
    char UserIdentifier[12];
    char Password[12];
    char MCAUserIdentifier[12];
    JXLONG MCAType;
    char RemoteUserIdentifier[12];
    char RemotePassword[12];
    JXLONG HeartbeatInterval;
    JXLONG BatchInterval;
    JXLONG NonPersistentMsgSpeed;
    JXLONG KeepAliveInterval;
    JXLONG SharingConversations;
    // Version 2
    char ConnectionName[264];
    char LocalAddress[48];
    JXLONG MsgExitsDefined;
    JXLONG SendExitsDefined;
    JXLONG ReceiveExitsDefined;
    JXLONG ClientChannelWeight;
    // Version 3
    void* MsgExitPtr;
    void* MsgUserDataPtr;
    void* SendExitPtr;
    void* SendUserDataPtr;
    void* ReceiveExitPtr;
    void* ReceiveUserDataPtr;
    JXLONG ExitNameLength;
    JXLONG ExitDataLength;
    char SSLCipherSpec[32];
    void* SSLPeerNamePtr;
    JXLONG SSLPeerNameLength;
    JXLONG SSLClientAuth;
    char CertificateLabel[64];
    JXLONG Affinity;
    JXLONG MaxInstances;
    JXLONG MaxInstancesPerClient;
    JXLONG DefReconnect;
    JXLONG PropertyControl;
    // At 1472 with 4-byte pointers. Seven pointers come before it, so with 8-byte pointers it
    // moves 28 bytes to 1500.
    JXLONG StrucLength;
    // Pads the version 3 band from 1476 to its end at 1480. A new field in a band has to be taken
    // out of that band's reserved bytes; otherwise the later bands move and their offset checks
    // fail.
    JXBYTE Reserved3[4];
    // Version 4
    JXLONG HdrCompList[2];
    JXLONG ConnectTimeout;
    // Fills 1492 to 1540, so that the version 4 band is 60 bytes long: two numbers in HdrCompList,
    // ConnectTimeout and these 48 bytes.
    JXBYTE Reserved4[48];
    // Version 5
    JXBYTE Reserved5[12];
    // Version 6
    JXLONG MsgCompList[16];
    // The version 6 band is 96 bytes: 64 for the sixteen numbers of MsgCompList and 32 here, from
    // 1552 to 1648.
    JXBYTE Reserved6[32];
    // Versions 7 and 8
    JXBYTE Reserved7[96];
    JXBYTE Reserved8[132];
};

// Security parameters: the user id and the password by pointer (or offset) and length.
struct JXCSP {
    // The structure holds only pointers, offsets and lengths, never the characters, so the memory
    // behind the user id and the password must outlive its use. With 4-byte pointers it has 44
    // bytes.
    char StrucId[4];
    JXLONG Version;
    JXLONG AuthenticationType;
    JXBYTE Reserved1[4];
    void* UserIdPtr;
    JXLONG UserIdOffset;
    JXLONG UserIdLength;
    // Together with Reserved1 this places the two pointers at 16 and 32 in a 4-byte build. Both
    // gaps are declared members, so they start as zeros like the other fields.
    JXBYTE Reserved2[4];
    void* PasswordPtr;
    JXLONG PasswordOffset;
    JXLONG PasswordLength;
};

// SSL configuration, with its authentication-information records.
struct JXSCO {
    // Two 256-byte fields put the record count at 520 and the pointer at 528, giving 532 bytes
    // with 4-byte pointers.
    char StrucId[4];
    JXLONG Version;
    char KeyRepository[256];
    char CryptoHardware[256];
    JXLONG AuthInfoRecCount;
    JXLONG AuthInfoRecOffset;
    JXAIR* AuthInfoRecPtr;
};

// Authentication-information record (CRL on LDAP).
struct JXAIR {
    char StrucId[4];
    JXLONG Version;
    JXLONG AuthInfoType;
    char AuthInfoConnName[264];
    // Offset 276 is not a multiple of 8, so here too the packing keeps an 8-byte build from
    // inserting padding before the pointer. The user name is kept outside the record, whereas
    // LDAPPassword is stored inside it.
    void* LDAPUserNamePtr;
    JXLONG LDAPUserNameOffset;
    JXLONG LDAPUserNameLength;
    char LDAPPassword[32];
};

// Dead-letter header ("JXDEAD  "), in front of the data of an undeliverable message.
struct JXDLH {
    // No pointers, so the 172 bytes are the same in every build. The structure has no length
    // field: the data behind it starts at the fixed length.
    char StrucId[4];
    JXLONG Version;
    JXLONG Reason;
    char DestQName[48];
    char DestQMgrName[48];
    JXLONG Encoding;
    JXLONG CodedCharSetId;
    char Format[8];
    JXLONG PutApplType;
    char PutApplName[28];
    char PutDate[8];
    char PutTime[8];
};

// Transmission header ("JXXMIT  "), in front of a message on a transmission queue.
struct JXXQH {
    char StrucId[4];
    JXLONG Version;
    char RemoteQName[48];
    char RemoteQMgrName[48];
    // A complete version 1 descriptor with its own id and version, embedded at offset 104. The
    // header therefore ends at 104 + 324 = 428.
    JXMD1 MsgDesc;
};

// Rules and formatting header ("JXHRF   "), followed by its name/value string.
struct JXRFH {
    // The fixed part is 32 bytes, and StrucLength has to grow with whatever variable data is
    // appended to it.
    char StrucId[4];
    JXLONG Version;
    JXLONG StrucLength;
    JXLONG Encoding;
    JXLONG CodedCharSetId;
    char Format[8];
    JXLONG Flags;
};

// Rules and formatting header version 2 ("JXHRF2  "), followed by length-prefixed folders.
struct JXRFH2 {
    // The first 32 bytes match JXRFH field for field, which lets FormatHeader fill either type;
    // NameValueCCSID extends the fixed part to 36.
    char StrucId[4];
    JXLONG Version;
    JXLONG StrucLength;
    JXLONG Encoding;
    JXLONG CodedCharSetId;
    char Format[8];
    JXLONG Flags;
    JXLONG NameValueCCSID;
};

// Trigger message ("JXTRIG  ").
struct JXTM {
    // A flat record of 684 bytes with no pointers and no length field, so it can be copied as it
    // stands between builds.
    char StrucId[4];
    JXLONG Version;
    char QName[48];
    char ProcessName[48];
    char TriggerData[64];
    JXLONG ApplType;
    char ApplId[256];
    char EnvData[128];
    char UserData[128];
};

// Distribution list header ("JXHDIST "), with its object and put-message records.
struct JXDH {
    // The fixed part is 48 bytes. Its records are located by offsets, not pointers, so the layout
    // does not depend on the build.
    char StrucId[4];
    JXLONG Version;
    JXLONG StrucLength;
    JXLONG Encoding;
    JXLONG CodedCharSetId;
    char Format[8];
    JXLONG Flags;
    JXLONG PutMsgRecFields;
    JXLONG RecsPresent;
    JXLONG ObjectRecOffset;
    JXLONG PutMsgRecOffset;
};

// One 96-byte record: two 48-byte names and no id or version, so consecutive records can be
// stepped through by size alone.
struct JXOR {
    char ObjectName[48];
    char ObjectQMgrName[48];
};

// A full record has 108 bytes: three 24-byte ids, Feedback at 72 and the accounting token at 76.
// Like JXOR it carries no id or version.
struct JXPMR {
    JXBYTE MsgId[24];
    JXBYTE CorrelId[24];
    JXBYTE GroupId[24];
    JXLONG Feedback;
    JXBYTE AccountingToken[32];
};

// SAP header ("JXHSAP  ").
struct JXSAPH {
    // The first 32 bytes have the same field order as JXRFH; the four character fields after them
    // bring the total to 84.
    char StrucId[4];
    JXLONG Version;
    JXLONG StrucLength;
    JXLONG Encoding;
    JXLONG CodedCharSetId;
    char Format[8];
    JXLONG Flags;
    char Client[4];
    char Language[4];
    char HostName[32];
    char UserId[12];
};

// Callback descriptor and the context a callback receives.
struct JXCBD {
    // The two pointers start at 16, so CallbackName is at 24 in a 4-byte build and at 32 in an
    // 8-byte one.
    char StrucId[4];
    JXLONG Version;
    JXLONG CallbackType;
    JXLONG Options;
    void* CallbackArea;
    void* CallbackFunction;
    char CallbackName[128];
    JXLONG MaxMsgLength;
};

struct JXCBC {
    // 48 bytes with 4-byte pointers and 56 with 8-byte ones, because both area pointers come
    // before CompCode.
    char StrucId[4];
    JXLONG Version;
    JXLONG CallType;
    JXHOBJ Hobj;
    void* CallbackArea;
    void* ConnectionArea;
    JXLONG CompCode;
    JXLONG Reason;
    JXLONG State;
    JXLONG DataLength;
    JXLONG BufferLength;
    JXLONG Flags;
};

// Status of the last asynchronous operation (JXSTAT).
struct JXSTS {
    // Six numbers put the first name at 32; four names of 48 bytes then end the structure at 224,
    // the same in every build.
    char StrucId[4];
    JXLONG Version;
    JXLONG CompCode;
    JXLONG Reason;
    JXLONG PutSuccessCount;
    JXLONG PutWarningCount;
    JXLONG PutFailureCount;
    JXLONG ObjectType;
    char ObjectName[48];
    char ObjectQMgrName[48];
    char ResolvedObjectName[48];
    char ResolvedQMgrName[48];
};

// Option blocks of the message-handle and message-property calls.
struct JXCMHO {
    char StrucId[4];
    JXLONG Version;
    JXLONG Options;
};

struct JXDMHO {
    char StrucId[4];
    JXLONG Version;
    JXLONG Options;
};

struct JXSMPO {
    char StrucId[4];
    JXLONG Version;
    JXLONG Options;
    JXLONG ValueEncoding;
    JXLONG ValueCCSID;
};

struct JXIMPO {
    char StrucId[4];
    JXLONG Version;
    JXLONG Options;
    JXLONG RequestedEncoding;
    JXLONG RequestedCCSID;
    JXLONG ReturnedEncoding;
    JXLONG ReturnedCCSID;
    // Fills offset 28 so that ReturnedName starts at 32 in every build. The string then ends at 52
    // with 4-byte pointers, which is where TypeString begins.
    JXLONG Reserved1;
    JXCHARV ReturnedName;
    char TypeString[8];
};

struct JXDMPO {
    char StrucId[4];
    JXLONG Version;
    JXLONG Options;
};

struct JXBMHO {
    char StrucId[4];
    JXLONG Version;
    JXLONG Options;
};

struct JXMHBO {
    char StrucId[4];
    JXLONG Version;
    JXLONG Options;
};

// Property descriptor.
struct JXPD {
    char StrucId[4];
    JXLONG Version;
    JXLONG Options;
    JXLONG Support;
    JXLONG Context;
    JXLONG CopyOptions;
};

#pragma pack(pop)

// ---- Layout checks --------------------------------------------------------------------------

// An offset that holds in every build, and one that holds where pointers have 4 bytes.
#define JX_OFFSET(S, F, off) static_assert(offsetof(S, F) == (off), #S "." #F " offset")
// In a build without 4-byte pointers the first operand is true and the assertion passes whatever
// the offset is. Such a build therefore says nothing about these positions; only a 4-byte build
// tests them.
#define JX_OFFSET32(S, F, off)                                                                     \
    static_assert(sizeof(void*) != 4 || offsetof(S, F) == (off), #S "." #F " offset")
// The text of the assertion is built from the structure's name, so a failing build names the type
// at once. The length constants stand for the published layout, which makes this the test to watch
// when a field is added.
#define JX_SIZE(S, n)   static_assert(sizeof(S) == (n), #S " size")
#define JX_SIZE32(S, n) static_assert(sizeof(void*) != 4 || sizeof(S) == (n), #S " size")

JX_SIZE32(JXCHARV, JXCHARV_STRUC_LENGTH);
JX_OFFSET(JXCHARV, VSPtr, 0);
JX_OFFSET32(JXCHARV, VSOffset, 4);
JX_OFFSET32(JXCHARV, VSBufSize, 8);
JX_OFFSET32(JXCHARV, VSLength, 12);
JX_OFFSET32(JXCHARV, VSCCSID, 16);

// Tests the shared fields for whichever type is passed, and the message names that type. The last
// check ends without a semicolon because the line that uses the macro supplies it.
#define JX_MD_V1_OFFSETS(S)                                                                        \
    JX_OFFSET(S, StrucId, 0);                                                                      \
    JX_OFFSET(S, Version, 4);                                                                      \
    JX_OFFSET(S, Report, 8);                                                                       \
    JX_OFFSET(S, MsgType, 12);                                                                     \
    JX_OFFSET(S, Expiry, 16);                                                                      \
    JX_OFFSET(S, Feedback, 20);                                                                    \
    JX_OFFSET(S, Encoding, 24);                                                                    \
    JX_OFFSET(S, CodedCharSetId, 28);                                                              \
    JX_OFFSET(S, Format, 32);                                                                      \
    JX_OFFSET(S, Priority, 40);                                                                    \
    JX_OFFSET(S, Persistence, 44);                                                                 \
    JX_OFFSET(S, MsgId, 48);                                                                       \
    JX_OFFSET(S, CorrelId, 72);                                                                    \
    JX_OFFSET(S, BackoutCount, 96);                                                                \
    JX_OFFSET(S, ReplyToQ, 100);                                                                   \
    JX_OFFSET(S, ReplyToQMgr, 148);                                                                \
    JX_OFFSET(S, UserIdentifier, 196);                                                             \
    JX_OFFSET(S, AccountingToken, 208);                                                            \
    JX_OFFSET(S, ApplIdentityData, 240);                                                           \
    JX_OFFSET(S, PutApplType, 272);                                                                \
    JX_OFFSET(S, PutApplName, 276);                                                                \
    JX_OFFSET(S, PutDate, 304);                                                                    \
    JX_OFFSET(S, PutTime, 312);                                                                    \
    JX_OFFSET(S, ApplOriginData, 320)

JX_SIZE(JXMD1, JXMD_LENGTH_1);
JX_MD_V1_OFFSETS(JXMD1);
JX_SIZE(JXMD, JXMD_LENGTH_2);
JX_MD_V1_OFFSETS(JXMD);
// Ties the end of version 1 to the start of the version 2 fields: if the shared macro grew by four
// bytes, this would fail along with the size checks.
JX_OFFSET(JXMD, GroupId, JXMD_LENGTH_1);
JX_OFFSET(JXMD, MsgSeqNumber, 348);
JX_OFFSET(JXMD, Offset, 352);
JX_OFFSET(JXMD, MsgFlags, 356);
JX_OFFSET(JXMD, OriginalLength, 360);

JX_SIZE(JXMDE, JXMDE_LENGTH_2);
JX_OFFSET(JXMDE, StrucLength, 8);
JX_OFFSET(JXMDE, Format, 20);
JX_OFFSET(JXMDE, Flags, 28);
JX_OFFSET(JXMDE, GroupId, 32);
JX_OFFSET(JXMDE, MsgSeqNumber, 56);
JX_OFFSET(JXMDE, OriginalLength, 68);

JX_SIZE32(JXOD, JXOD_LENGTH_4);
JX_OFFSET(JXOD, ObjectType, 8);
JX_OFFSET(JXOD, ObjectName, 12);
JX_OFFSET(JXOD, ObjectQMgrName, 60);
JX_OFFSET(JXOD, DynamicQName, 108);
JX_OFFSET(JXOD, AlternateUserId, 156);
JX_OFFSET(JXOD, RecsPresent, JXOD_LENGTH_1);
JX_OFFSET(JXOD, KnownDestCount, 172);
JX_OFFSET(JXOD, UnknownDestCount, 176);
JX_OFFSET(JXOD, InvalidDestCount, 180);
JX_OFFSET(JXOD, ObjectRecOffset, 184);
JX_OFFSET(JXOD, ResponseRecOffset, 188);
JX_OFFSET(JXOD, ObjectRecPtr, 192);
JX_OFFSET32(JXOD, ResponseRecPtr, 196);
// The first field after the two record pointers, 192 + 2 * 4 = 200. From here on the offsets are
// tested only for 4-byte pointers.
JX_OFFSET32(JXOD, AlternateSecurityId, JXOD_LENGTH_2);
JX_OFFSET32(JXOD, ResolvedQName, 240);
JX_OFFSET32(JXOD, ResolvedQMgrName, 288);
JX_OFFSET32(JXOD, ObjectString, JXOD_LENGTH_3);
JX_OFFSET32(JXOD, SelectionString, 356);
JX_OFFSET32(JXOD, ResObjectString, 376);
JX_OFFSET32(JXOD, ResolvedType, 396);

JX_SIZE(JXGMO, JXGMO_LENGTH_4);
JX_OFFSET(JXGMO, Options, 8);
JX_OFFSET(JXGMO, WaitInterval, 12);
JX_OFFSET(JXGMO, Signal1, 16);
JX_OFFSET(JXGMO, Signal2, 20);
JX_OFFSET(JXGMO, ResolvedQName, 24);
JX_OFFSET(JXGMO, MatchOptions, JXGMO_LENGTH_1);
JX_OFFSET(JXGMO, GroupStatus, 76);
JX_OFFSET(JXGMO, SegmentStatus, 77);
JX_OFFSET(JXGMO, Segmentation, 78);
JX_OFFSET(JXGMO, Reserved1, 79);
JX_OFFSET(JXGMO, MsgToken, JXGMO_LENGTH_2);
JX_OFFSET(JXGMO, ReturnedLength, 96);
JX_OFFSET(JXGMO, Reserved2, JXGMO_LENGTH_3);
JX_OFFSET(JXGMO, MsgHandle, 104);

JX_SIZE32(JXPMO, JXPMO_LENGTH_3);
JX_OFFSET(JXPMO, Options, 8);
JX_OFFSET(JXPMO, Timeout, 12);
JX_OFFSET(JXPMO, Context, 16);
JX_OFFSET(JXPMO, KnownDestCount, 20);
JX_OFFSET(JXPMO, UnknownDestCount, 24);
JX_OFFSET(JXPMO, InvalidDestCount, 28);
JX_OFFSET(JXPMO, ResolvedQName, 32);
JX_OFFSET(JXPMO, ResolvedQMgrName, 80);
JX_OFFSET(JXPMO, RecsPresent, JXPMO_LENGTH_1);
JX_OFFSET(JXPMO, PutMsgRecFields, 132);
JX_OFFSET(JXPMO, PutMsgRecOffset, 136);
JX_OFFSET(JXPMO, ResponseRecOffset, 140);
JX_OFFSET(JXPMO, PutMsgRecPtr, 144);
JX_OFFSET32(JXPMO, ResponseRecPtr, 148);
JX_OFFSET32(JXPMO, OriginalMsgHandle, JXPMO_LENGTH_2);
JX_OFFSET32(JXPMO, NewMsgHandle, 160);
JX_OFFSET32(JXPMO, Action, 168);
JX_OFFSET32(JXPMO, PubLevel, 172);

JX_SIZE32(JXSD, JXSD_LENGTH_1);
JX_OFFSET(JXSD, Options, 8);
JX_OFFSET(JXSD, ObjectName, 12);
JX_OFFSET(JXSD, AlternateUserId, 60);
JX_OFFSET(JXSD, AlternateSecurityId, 72);
JX_OFFSET(JXSD, SubExpiry, 112);
JX_OFFSET(JXSD, ObjectString, 116);
JX_OFFSET32(JXSD, SubName, 136);
JX_OFFSET32(JXSD, SubUserData, 156);
JX_OFFSET32(JXSD, SubCorrelId, 176);
JX_OFFSET32(JXSD, PubPriority, 200);
JX_OFFSET32(JXSD, PubAccountingToken, 204);
JX_OFFSET32(JXSD, PubApplIdentityData, 236);
JX_OFFSET32(JXSD, SelectionString, 268);
JX_OFFSET32(JXSD, SubLevel, 288);
JX_OFFSET32(JXSD, ResObjectString, 292);

JX_SIZE(JXSRO, JXSRO_LENGTH_1);
JX_OFFSET(JXSRO, Options, 8);
JX_OFFSET(JXSRO, NumPubs, 12);

JX_SIZE32(JXCNO, JXCNO_LENGTH_5);
JX_OFFSET(JXCNO, Options, 8);
JX_OFFSET(JXCNO, ClientConnOffset, JXCNO_LENGTH_1);
JX_OFFSET(JXCNO, ClientConnPtr, 16);
JX_OFFSET32(JXCNO, ConnTag, JXCNO_LENGTH_2);
JX_OFFSET32(JXCNO, SSLConfigPtr, JXCNO_LENGTH_3);
JX_OFFSET32(JXCNO, SSLConfigOffset, 152);
JX_OFFSET32(JXCNO, ConnectionId, JXCNO_LENGTH_4);
JX_OFFSET32(JXCNO, SecurityParmsOffset, 180);
JX_OFFSET32(JXCNO, SecurityParmsPtr, 184);

JX_SIZE32(JXCD, JXCD_LENGTH_8);
JX_OFFSET(JXCD, ChannelName, 8);
JX_OFFSET(JXCD, Desc, 28);
JX_OFFSET(JXCD, QMgrName, 92);
JX_OFFSET(JXCD, ChannelType, 140);
JX_OFFSET(JXCD, TransportType, 144);
JX_OFFSET(JXCD, ModeName, 148);
JX_OFFSET(JXCD, TpName, 156);
JX_OFFSET(JXCD, BatchSize, 220);
JX_OFFSET(JXCD, LongRetryInterval, 240);
JX_OFFSET(JXCD, SecurityExit, 244);
JX_OFFSET(JXCD, MsgExit, 372);
JX_OFFSET(JXCD, SendExit, 500);
JX_OFFSET(JXCD, ReceiveExit, 628);
JX_OFFSET(JXCD, SeqNumberWrap, 756);
JX_OFFSET(JXCD, MaxMsgLength, 760);
JX_OFFSET(JXCD, PutAuthority, 764);
JX_OFFSET(JXCD, DataConversion, 768);
JX_OFFSET(JXCD, SecurityUserData, 772);
JX_OFFSET(JXCD, ReceiveUserData, 868);
JX_OFFSET(JXCD, UserIdentifier, 900);
JX_OFFSET(JXCD, Password, 912);
JX_OFFSET(JXCD, MCAUserIdentifier, 924);
JX_OFFSET(JXCD, MCAType, 936);
JX_OFFSET(JXCD, RemoteUserIdentifier, 940);
JX_OFFSET(JXCD, RemotePassword, 952);
JX_OFFSET(JXCD, HeartbeatInterval, 964);
JX_OFFSET(JXCD, BatchInterval, 968);
JX_OFFSET(JXCD, NonPersistentMsgSpeed, 972);
JX_OFFSET(JXCD, KeepAliveInterval, 976);
JX_OFFSET(JXCD, SharingConversations, 980);
JX_OFFSET(JXCD, ConnectionName, JXCD_LENGTH_1);
JX_OFFSET(JXCD, LocalAddress, 1248);
JX_OFFSET(JXCD, MsgExitsDefined, 1296);
JX_OFFSET(JXCD, SendExitsDefined, 1300);
JX_OFFSET(JXCD, ReceiveExitsDefined, 1304);
JX_OFFSET(JXCD, ClientChannelWeight, 1308);
// The last position in this structure that is tested in every build. The fields after it move by
// four bytes for each 8-byte pointer in front of them.
JX_OFFSET(JXCD, MsgExitPtr, JXCD_LENGTH_2);
JX_OFFSET32(JXCD, ExitNameLength, 1336);
JX_OFFSET32(JXCD, ExitDataLength, 1340);
JX_OFFSET32(JXCD, SSLCipherSpec, 1344);
JX_OFFSET32(JXCD, SSLPeerNamePtr, 1376);
JX_OFFSET32(JXCD, SSLPeerNameLength, 1380);
JX_OFFSET32(JXCD, SSLClientAuth, 1384);
JX_OFFSET32(JXCD, CertificateLabel, 1388);
JX_OFFSET32(JXCD, Affinity, 1452);
JX_OFFSET32(JXCD, MaxInstances, 1456);
JX_OFFSET32(JXCD, MaxInstancesPerClient, 1460);
JX_OFFSET32(JXCD, DefReconnect, 1464);
JX_OFFSET32(JXCD, PropertyControl, 1468);
JX_OFFSET32(JXCD, StrucLength, 1472);
// The checks from here on pin the start of each later band to the previous version's length, which
// also proves that the reserved bytes add up.
JX_OFFSET32(JXCD, HdrCompList, JXCD_LENGTH_3);
JX_OFFSET32(JXCD, ConnectTimeout, 1488);
JX_OFFSET32(JXCD, Reserved5, JXCD_LENGTH_4);
JX_OFFSET32(JXCD, MsgCompList, JXCD_LENGTH_5);
JX_OFFSET32(JXCD, Reserved7, JXCD_LENGTH_6);
JX_OFFSET32(JXCD, Reserved8, JXCD_LENGTH_7);

JX_SIZE32(JXCSP, JXCSP_LENGTH_1);
JX_OFFSET(JXCSP, AuthenticationType, 8);
JX_OFFSET(JXCSP, UserIdPtr, 16);
JX_OFFSET32(JXCSP, UserIdOffset, 20);
JX_OFFSET32(JXCSP, UserIdLength, 24);
JX_OFFSET32(JXCSP, PasswordPtr, 32);
JX_OFFSET32(JXCSP, PasswordOffset, 36);
JX_OFFSET32(JXCSP, PasswordLength, 40);

JX_SIZE32(JXSCO, JXSCO_LENGTH_1);
JX_OFFSET(JXSCO, KeyRepository, 8);
JX_OFFSET(JXSCO, CryptoHardware, 264);
JX_OFFSET(JXSCO, AuthInfoRecCount, 520);
JX_OFFSET(JXSCO, AuthInfoRecOffset, 524);
JX_OFFSET(JXSCO, AuthInfoRecPtr, 528);

JX_SIZE32(JXAIR, JXAIR_LENGTH_1);
JX_OFFSET(JXAIR, AuthInfoType, 8);
JX_OFFSET(JXAIR, AuthInfoConnName, 12);
JX_OFFSET(JXAIR, LDAPUserNamePtr, 276);
JX_OFFSET32(JXAIR, LDAPUserNameOffset, 280);
JX_OFFSET32(JXAIR, LDAPUserNameLength, 284);
JX_OFFSET32(JXAIR, LDAPPassword, 288);

JX_SIZE(JXDLH, JXDLH_LENGTH_1);
JX_OFFSET(JXDLH, Reason, 8);
JX_OFFSET(JXDLH, DestQName, 12);
JX_OFFSET(JXDLH, DestQMgrName, 60);
JX_OFFSET(JXDLH, Encoding, 108);
JX_OFFSET(JXDLH, CodedCharSetId, 112);
JX_OFFSET(JXDLH, Format, 116);
JX_OFFSET(JXDLH, PutApplType, 124);
JX_OFFSET(JXDLH, PutApplName, 128);
JX_OFFSET(JXDLH, PutDate, 156);
JX_OFFSET(JXDLH, PutTime, 164);

JX_SIZE(JXXQH, JXXQH_LENGTH_1);
JX_OFFSET(JXXQH, RemoteQName, 8);
JX_OFFSET(JXXQH, RemoteQMgrName, 56);
JX_OFFSET(JXXQH, MsgDesc, 104);

JX_SIZE(JXRFH, JXRFH_LENGTH_1);
JX_OFFSET(JXRFH, StrucLength, 8);
JX_OFFSET(JXRFH, Encoding, 12);
JX_OFFSET(JXRFH, CodedCharSetId, 16);
JX_OFFSET(JXRFH, Format, 20);
JX_OFFSET(JXRFH, Flags, 28);
JX_SIZE(JXRFH2, JXRFH2_LENGTH_2);
JX_OFFSET(JXRFH2, NameValueCCSID, 32);

JX_SIZE(JXTM, JXTM_LENGTH_1);
JX_OFFSET(JXTM, QName, 8);
JX_OFFSET(JXTM, ProcessName, 56);
JX_OFFSET(JXTM, TriggerData, 104);
JX_OFFSET(JXTM, ApplType, 168);
JX_OFFSET(JXTM, ApplId, 172);
JX_OFFSET(JXTM, EnvData, 428);
JX_OFFSET(JXTM, UserData, 556);

JX_SIZE(JXDH, JXDH_LENGTH_1);
JX_OFFSET(JXDH, PutMsgRecFields, 32);
JX_OFFSET(JXDH, PutMsgRecOffset, 44);
JX_SIZE(JXOR, JXOR_STRUC_LENGTH);
JX_SIZE(JXPMR, JXPMR_STRUC_LENGTH);
JX_OFFSET(JXPMR, Feedback, 72);
JX_SIZE(JXSAPH, JXSAPH_LENGTH_1);
JX_OFFSET(JXSAPH, Client, 32);
JX_OFFSET(JXSAPH, UserId, 72);

JX_SIZE32(JXCBD, JXCBD_LENGTH_1);
JX_OFFSET(JXCBD, CallbackArea, 16);
JX_OFFSET32(JXCBD, CallbackName, 24);
JX_OFFSET32(JXCBD, MaxMsgLength, 152);
JX_SIZE32(JXCBC, JXCBC_LENGTH_1);
JX_OFFSET32(JXCBC, CompCode, 24);
JX_SIZE(JXSTS, JXSTS_LENGTH_1);
JX_OFFSET(JXSTS, ObjectName, 32);
JX_OFFSET(JXSTS, ResolvedQMgrName, 176);

JX_SIZE(JXCMHO, JXCMHO_LENGTH_1);
JX_SIZE(JXDMHO, JXDMHO_LENGTH_1);
JX_SIZE(JXSMPO, JXSMPO_LENGTH_1);
JX_SIZE32(JXIMPO, JXIMPO_LENGTH_1);
JX_OFFSET(JXIMPO, ReturnedName, 32);
JX_OFFSET32(JXIMPO, TypeString, 52);
JX_SIZE(JXDMPO, JXDMPO_LENGTH_1);
JX_SIZE(JXBMHO, JXBMHO_LENGTH_1);
JX_SIZE(JXMHBO, JXMHBO_LENGTH_1);
JX_SIZE(JXPD, JXPD_LENGTH_1);

// ---- Default values ------------------------------------------------------------------------
// Each structure starts from its published initial value: JXMD md = JXMD_DEFAULT;

namespace jxdefault {

// Copies the first n characters of text, or blanks the field when text is null.
constexpr void Chars(char* field, const char* text, int n) {
    // Nothing stops at a terminator and none is written, so text must hold at least n characters
    // and field must have room for n. In the constexpr defaults an overrun of either is a compile
    // error, not a stray copy.
    for (int i = 0; i < n; ++i)
        field[i] = text == nullptr ? ' ' : text[i];
}

// Works for any structure with a 4-character StrucId and a Version. The braces zero all the fields
// first, so pointers start as null, byte arrays as zeros and character fields as zero bytes, not
// blanks; a builder only has to set what differs.
template <class S> constexpr S Head(const char* strucId, JXLONG version) {
    S s{};
    Chars(s.StrucId, strucId, 4);
    s.Version = version;
    return s;
}

// Serves both JXMD1 and JXMD, so it may touch only the fields they share. The reply queue, user
// and application names are left as zero bytes, and so are the message and correlation ids.
template <class S> constexpr S MessageDescriptor(JXLONG version) {
    S md = Head<S>(JXMD_STRUC_ID, version);
    md.MsgType = JXMT_DATAGRAM;
    md.Expiry = JXEI_UNLIMITED;
    md.Encoding = JXENC_NATIVE;
    md.CodedCharSetId = JXCCSI_Q_MGR;
    Chars(md.Format, JXFMT_NONE, 8);
    md.Priority = JXPRI_PRIORITY_AS_Q_DEF;
    md.Persistence = JXPER_PERSISTENCE_AS_Q_DEF;
    return md;
}

// Adds the version 2 values that JXMD1 has no room for. They are set even when version is 1, so a
// caller who later raises Version to 2 finds them already in place.
constexpr JXMD MessageDescriptor2(JXLONG version) {
    JXMD md = MessageDescriptor<JXMD>(version);
    md.MsgSeqNumber = 1;
    md.OriginalLength = -1;
    return md;
}

// Uses the same sequence number and original length as MessageDescriptor2; keep the two in step.
// CodedCharSetId is left at 0.
constexpr JXMDE Extension() {
    JXMDE mde = Head<JXMDE>(JXMDE_STRUC_ID, JXMDE_VERSION_2);
    mde.StrucLength = JXMDE_LENGTH_2;
    mde.Encoding = JXENC_NATIVE;
    Chars(mde.Format, JXFMT_NONE, 8);
    mde.MsgSeqNumber = 1;
    mde.OriginalLength = -1;
    return mde;
}

constexpr JXOD ObjectDescriptor() {
    JXOD od = Head<JXOD>(JXOD_STRUC_ID, JXOD_VERSION_1);
    od.ObjectType = JXOT_Q;
    // Copies the four characters without the terminator. The other 44 bytes of the field are
    // already zero from Head, so the name still ends properly.
    Chars(od.DynamicQName, "JX.*", 4);
    return od;
}

constexpr JXGMO GetOptions() {
    JXGMO gmo = Head<JXGMO>(JXGMO_STRUC_ID, JXGMO_VERSION_1);
    gmo.Options = JXGMO_NO_WAIT;
    // Belongs to version 2, although the structure is stamped version 1. The later fields are
    // filled in advance, so raising Version on a copy gives these values and not zeros.
    gmo.MatchOptions = JXMO_MSG_ID | JXMO_CORREL_ID;
    gmo.GroupStatus = static_cast<char>(JXGS_NOT_IN_GROUP);
    gmo.SegmentStatus = static_cast<char>(JXSS_NOT_A_SEGMENT);
    gmo.Segmentation = static_cast<char>(JXSEG_INHIBITED);
    gmo.Reserved1 = ' ';
    gmo.ReturnedLength = -1;
    gmo.MsgHandle = JXHM_NONE;
    return gmo;
}

// WaitInterval has no counterpart here: Timeout starts at -1, not 0. Context, the record fields
// and both message handles keep the zeros from Head, while PubLevel, a version 3 field, is filled
// in advance.
constexpr JXPMO PutOptions() {
    JXPMO pmo = Head<JXPMO>(JXPMO_STRUC_ID, JXPMO_VERSION_1);
    pmo.Options = JXPMO_NONE;
    pmo.Timeout = -1;
    pmo.PubLevel = 9;
    return pmo;
}

// The five strings start with null pointers and zero lengths, and the object name as zero bytes.
// Options stays 0, so the caller has to choose them.
constexpr JXSD SubscriptionDescriptor() {
    JXSD sd = Head<JXSD>(JXSD_STRUC_ID, JXSD_VERSION_1);
    sd.SubExpiry = JXEI_UNLIMITED;
    sd.PubPriority = JXPRI_PRIORITY_AS_Q_DEF;
    sd.SubLevel = 1;
    return sd;
}

// Unlike the descriptors above, this one blanks its character fields, StrucId aside, so an unused
// name is a run of spaces and a test for a zero first byte will not find it. The exit pointers
// stay null and the counts of defined exits 0.
constexpr JXCD ChannelDefinition() {
    JXCD cd = Head<JXCD>(JXCD_STRUC_ID, JXCD_VERSION_1);
    Chars(cd.ChannelName, nullptr, 20);
    Chars(cd.Desc, nullptr, 64);
    Chars(cd.QMgrName, nullptr, 48);
    cd.ChannelType = JXCHT_CLNTCONN;
    cd.TransportType = JXXPT_TCP;
    Chars(cd.ModeName, nullptr, 8);
    Chars(cd.TpName, nullptr, 64);
    Chars(cd.SecurityExit, nullptr, 128);
    Chars(cd.MsgExit, nullptr, 128);
    Chars(cd.SendExit, nullptr, 128);
    Chars(cd.ReceiveExit, nullptr, 128);
    cd.MaxMsgLength = JXQMDEF_MAX_MSG_LENGTH;
    Chars(cd.SecurityUserData, nullptr, 32);
    Chars(cd.MsgUserData, nullptr, 32);
    Chars(cd.SendUserData, nullptr, 32);
    Chars(cd.ReceiveUserData, nullptr, 32);
    Chars(cd.UserIdentifier, nullptr, 12);
    Chars(cd.Password, nullptr, 12);
    Chars(cd.MCAUserIdentifier, nullptr, 12);
    Chars(cd.RemoteUserIdentifier, nullptr, 12);
    Chars(cd.RemotePassword, nullptr, 12);
    cd.HeartbeatInterval = 300;
    cd.SharingConversations = 10;
    Chars(cd.ConnectionName, nullptr, 264);
    Chars(cd.LocalAddress, nullptr, 48);
    // These two repeat the widths of the exit and user data fields, 128 and 32.
    cd.ExitNameLength = 128;
    cd.ExitDataLength = 32;
    Chars(cd.SSLCipherSpec, nullptr, 32);
    Chars(cd.CertificateLabel, nullptr, 64);
    // Matches the version 1 stamp, 984 bytes. Raising Version on a copy does not change this
    // field, so the two have to be set together.
    cd.StrucLength = JXCD_LENGTH_1;
    return cd;
}

// Blanks the names, the date and the time. Reason, CodedCharSetId and PutApplType remain 0 and are
// left to whoever writes the header.
constexpr JXDLH DeadLetterHeader() {
    JXDLH dlh = Head<JXDLH>(JXDLH_STRUC_ID, JXDLH_VERSION_1);
    Chars(dlh.DestQName, nullptr, 48);
    Chars(dlh.DestQMgrName, nullptr, 48);
    dlh.Encoding = JXENC_NATIVE;
    Chars(dlh.Format, JXFMT_NONE, 8);
    Chars(dlh.PutApplName, nullptr, 28);
    Chars(dlh.PutDate, nullptr, 8);
    Chars(dlh.PutTime, nullptr, 8);
    return dlh;
}

constexpr JXXQH TransmissionHeader() {
    JXXQH xqh = Head<JXXQH>(JXXQH_STRUC_ID, JXXQH_VERSION_1);
    Chars(xqh.RemoteQName, nullptr, 48);
    Chars(xqh.RemoteQMgrName, nullptr, 48);
    // Replaces the zeroed member with a full version 1 default, so the embedded descriptor has its
    // own id and is valid without further setup by the caller.
    xqh.MsgDesc = MessageDescriptor<JXMD1>(JXMD_VERSION_1);
    return xqh;
}

// Both header versions carry the same id, so a reader has to tell them apart by Version. The
// length passed in covers the fixed part alone, 32 or 36 bytes; data appended later must be added
// to StrucLength.
template <class S> constexpr S FormatHeader(JXLONG version, JXLONG length) {
    S h = Head<S>(JXRFH_STRUC_ID, version);
    h.StrucLength = length;
    h.Encoding = JXENC_NATIVE;
    Chars(h.Format, JXFMT_NONE, 8);
    return h;
}

constexpr JXRFH2 FormatHeader2() {
    JXRFH2 h = FormatHeader<JXRFH2>(JXRFH2_VERSION_2, JXRFH2_LENGTH_2);
    h.NameValueCCSID = 1208;
    return h;
}

// Blanks the character fields after the id, so values shorter than their field must be padded with
// spaces to stay consistent with the defaults.
constexpr JXTM TriggerMessage() {
    JXTM tm = Head<JXTM>(JXTM_STRUC_ID, JXTM_VERSION_1);
    Chars(tm.QName, nullptr, 48);
    Chars(tm.ProcessName, nullptr, 48);
    Chars(tm.TriggerData, nullptr, 64);
    Chars(tm.ApplId, nullptr, 256);
    Chars(tm.EnvData, nullptr, 128);
    Chars(tm.UserData, nullptr, 128);
    return tm;
}

// StrucLength starts as the 48 bytes of the fixed part, with no records and zero offsets. Adding
// records means setting the count, the offsets and the length together.
constexpr JXDH DistributionHeader() {
    JXDH dh = Head<JXDH>(JXDH_STRUC_ID, JXDH_VERSION_1);
    dh.StrucLength = JXDH_LENGTH_1;
    dh.Encoding = JXENC_NATIVE;
    Chars(dh.Format, JXFMT_NONE, 8);
    return dh;
}

// The length is the complete 84 bytes, since the structure ends with its fixed fields, and the
// four text fields are blank.
constexpr JXSAPH SapHeader() {
    JXSAPH h = Head<JXSAPH>(JXSAPH_STRUC_ID, JXSAPH_VERSION_1);
    h.StrucLength = JXSAPH_LENGTH_1;
    h.Encoding = JXENC_NATIVE;
    Chars(h.Format, JXFMT_NONE, 8);
    Chars(h.Client, nullptr, 4);
    Chars(h.Language, nullptr, 4);
    Chars(h.HostName, nullptr, 32);
    Chars(h.UserId, nullptr, 12);
    return h;
}

// Both pointers start as null and CallbackName as zero bytes, so the caller must supply the
// callback. MaxMsgLength starts at -1, not 0, which would otherwise be Head's value.
constexpr JXCBD CallbackDescriptor() {
    JXCBD cbd = Head<JXCBD>(JXCBD_STRUC_ID, JXCBD_VERSION_1);
    cbd.CallbackType = JXCBT_MESSAGE_CONSUMER;
    cbd.Options = JXCBDO_NONE;
    cbd.MaxMsgLength = -1;
    return cbd;
}

// AuthInfoConnName and LDAPPassword stay zero bytes here, in contrast to the blank fields of the
// channel definition.
constexpr JXAIR AuthInfoRecord() {
    JXAIR air = Head<JXAIR>(JXAIR_STRUC_ID, JXAIR_VERSION_1);
    air.AuthInfoType = JXAIT_CRL_LDAP;
    return air;
}

} // namespace jxdefault

// A full 364-byte JXMD stamped version 1. It differs from the next constant in Version alone.
// Being inline, each constant is one object shared by all sources that include the header.
inline constexpr JXMD JXMD_DEFAULT = jxdefault::MessageDescriptor2(JXMD_VERSION_1);
inline constexpr JXMD JXMD_DEFAULT_V2 = jxdefault::MessageDescriptor2(JXMD_VERSION_2);
inline constexpr JXMD1 JXMD1_DEFAULT = jxdefault::MessageDescriptor<JXMD1>(JXMD_VERSION_1);
inline constexpr JXMDE JXMDE_DEFAULT = jxdefault::Extension();
inline constexpr JXOD JXOD_DEFAULT = jxdefault::ObjectDescriptor();
inline constexpr JXGMO JXGMO_DEFAULT = jxdefault::GetOptions();
inline constexpr JXPMO JXPMO_DEFAULT = jxdefault::PutOptions();
inline constexpr JXSD JXSD_DEFAULT = jxdefault::SubscriptionDescriptor();
// For this type and the others built by Head directly, everything but the id and the version is
// zero.
inline constexpr JXSRO JXSRO_DEFAULT = jxdefault::Head<JXSRO>(JXSRO_STRUC_ID, JXSRO_VERSION_1);
inline constexpr JXCNO JXCNO_DEFAULT = jxdefault::Head<JXCNO>(JXCNO_STRUC_ID, JXCNO_VERSION_1);
inline constexpr JXCD JXCD_DEFAULT = jxdefault::ChannelDefinition();
inline constexpr JXCSP JXCSP_DEFAULT = jxdefault::Head<JXCSP>(JXCSP_STRUC_ID, JXCSP_VERSION_1);
inline constexpr JXSCO JXSCO_DEFAULT = jxdefault::Head<JXSCO>(JXSCO_STRUC_ID, JXSCO_VERSION_1);
inline constexpr JXAIR JXAIR_DEFAULT = jxdefault::AuthInfoRecord();
inline constexpr JXDLH JXDLH_DEFAULT = jxdefault::DeadLetterHeader();
inline constexpr JXXQH JXXQH_DEFAULT = jxdefault::TransmissionHeader();
// The type argument must agree with the version and length passed, since FormatHeader does not
// compare them.
inline constexpr JXRFH JXRFH_DEFAULT =
    jxdefault::FormatHeader<JXRFH>(JXRFH_VERSION_1, JXRFH_LENGTH_1);
inline constexpr JXRFH2 JXRFH2_DEFAULT = jxdefault::FormatHeader2();
inline constexpr JXTM JXTM_DEFAULT = jxdefault::TriggerMessage();
inline constexpr JXDH JXDH_DEFAULT = jxdefault::DistributionHeader();
inline constexpr JXSAPH JXSAPH_DEFAULT = jxdefault::SapHeader();
inline constexpr JXCBD JXCBD_DEFAULT = jxdefault::CallbackDescriptor();
inline constexpr JXCBC JXCBC_DEFAULT = jxdefault::Head<JXCBC>(JXCBC_STRUC_ID, JXCBC_VERSION_1);
inline constexpr JXSTS JXSTS_DEFAULT = jxdefault::Head<JXSTS>(JXSTS_STRUC_ID, JXSTS_VERSION_1);
inline constexpr JXCMHO JXCMHO_DEFAULT = jxdefault::Head<JXCMHO>(JXCMHO_STRUC_ID, JXCMHO_VERSION_1);
inline constexpr JXDMHO JXDMHO_DEFAULT = jxdefault::Head<JXDMHO>(JXDMHO_STRUC_ID, JXDMHO_VERSION_1);
inline constexpr JXSMPO JXSMPO_DEFAULT = jxdefault::Head<JXSMPO>(JXSMPO_STRUC_ID, JXSMPO_VERSION_1);
// ReturnedName starts with a null pointer and a zero buffer size, so a caller who wants the name
// back has to provide a buffer first.
inline constexpr JXIMPO JXIMPO_DEFAULT = jxdefault::Head<JXIMPO>(JXIMPO_STRUC_ID, JXIMPO_VERSION_1);
inline constexpr JXDMPO JXDMPO_DEFAULT = jxdefault::Head<JXDMPO>(JXDMPO_STRUC_ID, JXDMPO_VERSION_1);
inline constexpr JXBMHO JXBMHO_DEFAULT = jxdefault::Head<JXBMHO>(JXBMHO_STRUC_ID, JXBMHO_VERSION_1);
inline constexpr JXMHBO JXMHBO_DEFAULT = jxdefault::Head<JXMHBO>(JXMHBO_STRUC_ID, JXMHBO_VERSION_1);
inline constexpr JXPD JXPD_DEFAULT = jxdefault::Head<JXPD>(JXPD_STRUC_ID, JXPD_VERSION_1);

#endif
