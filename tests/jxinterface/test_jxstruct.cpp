// The structures' byte layouts, pinned by their own numbers, and their default values.
#include "jxapi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// One measurement: the text shown on a mismatch, the value the compiler computed and the literal
// it must equal. Offsets and sizes have the same form, so one list can mix both and describe a
// whole structure from its size down to its last field.
struct Place {
    const char* field;
    size_t actual;
    size_t expected;
};
// The stringized names join into one literal, so AT(JXMD, Version, 4) yields "JXMD.Version", its
// offsetof and 4. The label is a string literal with static storage, which is why Place can keep a
// bare pointer to it.
#define AT(S, F, off)                                                                              \
    { #S "." #F, offsetof(S, F), (off) }
// The size row catches what offsets can't: padding after the last field, or a field appended
// behind it, leaves the listed offsets unchanged but alters sizeof.
#define SIZE(S, n)                                                                                 \
    { #S, sizeof(S), (n) }

// A mismatch doesn't stop the loop, so one run reports the rows that moved. When a field grows,
// those behind it shift as well, and the first failing row of a structure points to the place of
// the change.
void ExpectPlaces(const std::vector<Place>& places) {
    for (const Place& p : places)
        EXPECT_EQ(p.actual, p.expected) << p.field;
}

// Offsets behind a pointer member depend on the pointer's size and alignment. The expected numbers
// for such structures assume 4-byte pointers, so the tests consult this flag before comparing
// them.
constexpr bool kPointers32 = sizeof(void*) == 4;

// The version 1 descriptor has to be an exact prefix of the version 2 one. ApplOriginData is at
// 320 in both, JXMD1 ends at 324, and that is where GroupId starts in JXMD. From there 24 bytes of
// GroupId and four 4-byte integers give 324 + 24 + 16 = 364. The byte comparisons of the default
// values further down depend on this shared prefix.
TEST(JxLayout, MessageDescriptorVersions1And2) {
    ExpectPlaces({
        SIZE(JXMD1, 324),
        SIZE(JXMD, 364),
        AT(JXMD, StrucId, 0),
        AT(JXMD, Version, 4),
        AT(JXMD, Report, 8),
        AT(JXMD, MsgType, 12),
        AT(JXMD, Expiry, 16),
        AT(JXMD, Feedback, 20),
        AT(JXMD, Encoding, 24),
        AT(JXMD, CodedCharSetId, 28),
        AT(JXMD, Format, 32),
        AT(JXMD, Priority, 40),
        AT(JXMD, Persistence, 44),
        AT(JXMD, MsgId, 48),
        AT(JXMD, CorrelId, 72),
        AT(JXMD, BackoutCount, 96),
        AT(JXMD, ReplyToQ, 100),
        AT(JXMD, ReplyToQMgr, 148),
        AT(JXMD, UserIdentifier, 196),
        AT(JXMD, AccountingToken, 208),
        AT(JXMD, ApplIdentityData, 240),
        AT(JXMD, PutApplType, 272),
        AT(JXMD, PutApplName, 276),
        AT(JXMD, PutDate, 304),
        AT(JXMD, PutTime, 312),
        AT(JXMD, ApplOriginData, 320),
        AT(JXMD, GroupId, 324),
        AT(JXMD, MsgSeqNumber, 348),
        AT(JXMD, Offset, 352),
        AT(JXMD, MsgFlags, 356),
        AT(JXMD, OriginalLength, 360),
        AT(JXMD1, ApplOriginData, 320),
    });
}

// JXXQH carries a whole message descriptor at its end: MsgDesc starts at 104 and 104 + 324 = 428,
// so the embedded one is the short JXMD1 and not the 364-byte JXMD. Swapping the two would change
// the header's length and move the message data behind it. JXMDE and JXTM are pinned by size
// alone.
TEST(JxLayout, HeadersInFrontOfMessageData) {
    ExpectPlaces({
        SIZE(JXDLH, 172),
        AT(JXDLH, StrucId, 0),
        AT(JXDLH, Version, 4),
        AT(JXDLH, Reason, 8),
        AT(JXDLH, DestQName, 12),
        AT(JXDLH, DestQMgrName, 60),
        AT(JXDLH, Encoding, 108),
        AT(JXDLH, CodedCharSetId, 112),
        AT(JXDLH, Format, 116),
        AT(JXDLH, PutApplType, 124),
        AT(JXDLH, PutApplName, 128),
        AT(JXDLH, PutDate, 156),
        AT(JXDLH, PutTime, 164),
        SIZE(JXXQH, 428),
        AT(JXXQH, StrucId, 0),
        AT(JXXQH, Version, 4),
        AT(JXXQH, RemoteQName, 8),
        AT(JXXQH, RemoteQMgrName, 56),
        AT(JXXQH, MsgDesc, 104),
        SIZE(JXRFH, 32),
        AT(JXRFH, StrucId, 0),
        AT(JXRFH, Version, 4),
        AT(JXRFH, StrucLength, 8),
        AT(JXRFH, Encoding, 12),
        AT(JXRFH, CodedCharSetId, 16),
        AT(JXRFH, Format, 20),
        AT(JXRFH, Flags, 28),
        SIZE(JXMDE, 72),
        SIZE(JXTM, 684),
    });
}

// The header is nine 4-byte integers, the last at 32, hence 36 bytes. The string and list
// structures end right after their last count or length field, for example JXCFST at 16 + 4 = 20
// and JXCFSL at 20 + 4 = 24. Their sizeof is therefore the fixed part alone, and the characters or
// integers that follow have to be added to it.
TEST(JxLayout, CommandFormatHeaderAndParameters) {
    ExpectPlaces({
        SIZE(JXCFH, 36),
        AT(JXCFH, Type, 0),
        AT(JXCFH, StrucLength, 4),
        AT(JXCFH, Version, 8),
        AT(JXCFH, Command, 12),
        AT(JXCFH, MsgSeqNumber, 16),
        AT(JXCFH, Control, 20),
        AT(JXCFH, CompCode, 24),
        AT(JXCFH, Reason, 28),
        AT(JXCFH, ParameterCount, 32),
        SIZE(JXCFIN, 16),
        AT(JXCFIN, Parameter, 8),
        AT(JXCFIN, Value, 12),
        SIZE(JXCFST, 20),
        AT(JXCFST, CodedCharSetId, 12),
        AT(JXCFST, StringLength, 16),
        SIZE(JXCFIL, 16),
        AT(JXCFIL, Count, 12),
        SIZE(JXCFSL, 24),
        AT(JXCFSL, CodedCharSetId, 12),
        AT(JXCFSL, Count, 16),
        AT(JXCFSL, StringLength, 20),
        SIZE(JXCFBS, 16),
        AT(JXCFBS, StringLength, 12),
    });
    // Lengths as the builder computes them: "ABC" takes 24 bytes, 5 characters 28, and three
    // 48-character names in a list 168.
    EXPECT_EQ(JXCFRoundUp(JXCFST_STRUC_LENGTH + 3), 24);
    // A string that ends exactly on a multiple of 4 gets no padding: 20 + 4 is already 24.
    // Rounding that added a full unit here would give 28 and put the next parameter in the wrong
    // place.
    EXPECT_EQ(JXCFRoundUp(JXCFST_STRUC_LENGTH + 4), 24);
    // One character past the boundary costs three bytes of padding: 20 + 5 = 25 becomes 28.
    EXPECT_EQ(JXCFRoundUp(JXCFST_STRUC_LENGTH + 5), 28);
    // The fixed part of 24 plus 3 * 48 = 144 gives 168, which is divisible by 4, so the rounding
    // must leave it alone.
    EXPECT_EQ(JXCFRoundUp(JXCFSL_STRUC_LENGTH + 3 * 48), 168);
    // No rounding is applied to an integer list, because 4-byte elements keep the length a
    // multiple of 4: 16 + 12 = 28.
    EXPECT_EQ(JXCFIL_STRUC_LENGTH + 4 * 3, 28);
}

// A later version only appends, so the length of one version is the offset at which the next
// begins: 984 is ConnectionName, 1312 is MsgExitPtr, 1480 is HdrCompList and 1552 is MsgCompList.
// Inserting a field inside an existing band would break both the length constants and these
// offsets.
TEST(JxLayout, ChannelDefinitionVersionBands) {
    // The length of each version, and the first field each version adds.
    const int lengths[] = {984, 1312, 1480, 1540, 1552, 1648, 1744, 1876};
    // Index 0 stands for version 1, which is why the failure message prints v + 1.
    const int given[] = {JXCD_LENGTH_1, JXCD_LENGTH_2, JXCD_LENGTH_3, JXCD_LENGTH_4,
                         JXCD_LENGTH_5, JXCD_LENGTH_6, JXCD_LENGTH_7, JXCD_LENGTH_8};
    for (int v = 0; v < 8; ++v)
        EXPECT_EQ(given[v], lengths[v]) << "version " << v + 1;
    // These offsets are compared for either pointer width. The first pointer in the lists,
    // MsgExitPtr, comes at 1312, directly behind the 4 bytes of ClientChannelWeight at 1308.
    ExpectPlaces({
        AT(JXCD, StrucId, 0),
        AT(JXCD, Version, 4),
        AT(JXCD, ChannelName, 8),
        AT(JXCD, Desc, 28),
        AT(JXCD, QMgrName, 92),
        AT(JXCD, ChannelType, 140),
        AT(JXCD, TransportType, 144),
        AT(JXCD, ModeName, 148),
        AT(JXCD, TpName, 156),
        AT(JXCD, SecurityExit, 244),
        AT(JXCD, MsgExit, 372),
        AT(JXCD, SendExit, 500),
        AT(JXCD, ReceiveExit, 628),
        AT(JXCD, MaxMsgLength, 760),
        AT(JXCD, UserIdentifier, 900),
        AT(JXCD, Password, 912),
        AT(JXCD, HeartbeatInterval, 964),
        AT(JXCD, SharingConversations, 980),
        AT(JXCD, ConnectionName, 984),
        AT(JXCD, LocalAddress, 1248),
        AT(JXCD, MsgExitsDefined, 1296),
        AT(JXCD, ClientChannelWeight, 1308),
    });
    // From MsgExitPtr on, the offsets hold for 4-byte pointers, so a build with wider ones leaves
    // out this block while the checks above still count. Here the full size must equal the version
    // 8 length, 1876.
    if (kPointers32) {
        ExpectPlaces({
            SIZE(JXCD, 1876),
            AT(JXCD, MsgExitPtr, 1312),
            AT(JXCD, ExitNameLength, 1336),
            AT(JXCD, ExitDataLength, 1340),
            AT(JXCD, SSLCipherSpec, 1344),
            AT(JXCD, SSLPeerNamePtr, 1376),
            AT(JXCD, SSLPeerNameLength, 1380),
            AT(JXCD, CertificateLabel, 1388),
            AT(JXCD, PropertyControl, 1468),
            AT(JXCD, HdrCompList, 1480),
            AT(JXCD, ConnectTimeout, 1488),
            AT(JXCD, MsgCompList, 1552),
        });
    }
}

// JXCHARV takes 20 bytes, and the structures that embed it can be checked by that step. In JXOD
// the three strings start at 336, 356 and 376, so ResolvedType follows at 396 and the size is 400.
// In JXSD the last one starts at 292 and ends the structure at 312. A change to JXCHARV therefore
// moves fields in both.
TEST(JxLayout, ApiStructuresOfThe32BitBuild) {
    // GTEST_SKIP returns from the test body, so nothing below is compared, and the result is shown
    // as skipped instead of passed.
    if (!kPointers32) GTEST_SKIP() << "pointer-bearing structures are laid out for 32 bits";
    ExpectPlaces({
        SIZE(JXCHARV, 20),
        AT(JXCHARV, VSPtr, 0),
        AT(JXCHARV, VSOffset, 4),
        AT(JXCHARV, VSBufSize, 8),
        AT(JXCHARV, VSLength, 12),
        AT(JXCHARV, VSCCSID, 16),
        SIZE(JXOD, 400),
        AT(JXOD, ObjectType, 8),
        AT(JXOD, ObjectName, 12),
        AT(JXOD, ObjectQMgrName, 60),
        AT(JXOD, DynamicQName, 108),
        AT(JXOD, AlternateUserId, 156),
        AT(JXOD, RecsPresent, 168),
        AT(JXOD, ObjectRecPtr, 192),
        AT(JXOD, AlternateSecurityId, 200),
        AT(JXOD, ResolvedQName, 240),
        AT(JXOD, ResolvedQMgrName, 288),
        AT(JXOD, ObjectString, 336),
        AT(JXOD, SelectionString, 356),
        AT(JXOD, ResObjectString, 376),
        AT(JXOD, ResolvedType, 396),
        SIZE(JXGMO, 112),
        AT(JXGMO, Options, 8),
        AT(JXGMO, WaitInterval, 12),
        AT(JXGMO, ResolvedQName, 24),
        AT(JXGMO, MatchOptions, 72),
        AT(JXGMO, GroupStatus, 76),
        AT(JXGMO, MsgToken, 80),
        AT(JXGMO, ReturnedLength, 96),
        AT(JXGMO, MsgHandle, 104),
        SIZE(JXPMO, 176),
        AT(JXPMO, Options, 8),
        AT(JXPMO, Timeout, 12),
        AT(JXPMO, Context, 16),
        AT(JXPMO, ResolvedQName, 32),
        AT(JXPMO, ResolvedQMgrName, 80),
        AT(JXPMO, RecsPresent, 128),
        AT(JXPMO, PutMsgRecPtr, 144),
        AT(JXPMO, OriginalMsgHandle, 152),
        AT(JXPMO, NewMsgHandle, 160),
        AT(JXPMO, Action, 168),
        AT(JXPMO, PubLevel, 172),
        SIZE(JXSD, 312),
        AT(JXSD, Options, 8),
        AT(JXSD, ObjectName, 12),
        AT(JXSD, AlternateUserId, 60),
        AT(JXSD, AlternateSecurityId, 72),
        AT(JXSD, SubExpiry, 112),
        AT(JXSD, ObjectString, 116),
        AT(JXSD, SubName, 136),
        AT(JXSD, SubUserData, 156),
        AT(JXSD, SubCorrelId, 176),
        AT(JXSD, PubPriority, 200),
        AT(JXSD, PubAccountingToken, 204),
        AT(JXSD, PubApplIdentityData, 236),
        AT(JXSD, SelectionString, 268),
        AT(JXSD, SubLevel, 288),
        AT(JXSD, ResObjectString, 292),
        SIZE(JXSRO, 16),
        AT(JXSRO, NumPubs, 12),
        SIZE(JXCNO, 188),
        AT(JXCNO, Options, 8),
        AT(JXCNO, ClientConnOffset, 12),
        AT(JXCNO, ClientConnPtr, 16),
        AT(JXCNO, ConnTag, 20),
        AT(JXCNO, SSLConfigPtr, 148),
        AT(JXCNO, SSLConfigOffset, 152),
        AT(JXCNO, ConnectionId, 156),
        AT(JXCNO, SecurityParmsOffset, 180),
        AT(JXCNO, SecurityParmsPtr, 184),
        SIZE(JXCSP, 44),
        AT(JXCSP, AuthenticationType, 8),
        AT(JXCSP, UserIdPtr, 16),
        AT(JXCSP, UserIdLength, 24),
        AT(JXCSP, PasswordPtr, 32),
        AT(JXCSP, PasswordLength, 40),
        SIZE(JXSCO, 532),
        AT(JXSCO, KeyRepository, 8),
        AT(JXSCO, CryptoHardware, 264),
        AT(JXSCO, AuthInfoRecCount, 520),
        AT(JXSCO, AuthInfoRecPtr, 528),
        SIZE(JXAIR, 320),
        AT(JXAIR, AuthInfoType, 8),
        AT(JXAIR, AuthInfoConnName, 12),
        AT(JXAIR, LDAPUserNamePtr, 276),
        AT(JXAIR, LDAPUserNameLength, 284),
        AT(JXAIR, LDAPPassword, 288),
        SIZE(JXApiTable, 96),
    });
}

// Every field of the default descriptor, as a program puts it from scratch.
TEST(JxDefaults, MessageDescriptorStartsAsADatagramWithQueueDefaults) {
    // The loop runs over addresses, not copies, because the address is what tells the two defaults
    // apart when the expected version is chosen. Apart from Version, both must hold identical
    // bytes.
    for (const JXMD* md : {&JXMD_DEFAULT, &JXMD_DEFAULT_V2}) {
        JXMD expect;
        // The comparison at the end is bytewise, so the whole object is cleared first, including
        // fields that are not assigned below. Those are thereby expected to be zero.
        std::memset(&expect, 0, sizeof expect);
        // StrucId is four characters without a terminator, so exactly four bytes are copied and
        // the literal's trailing zero stays out of Version.
        std::memcpy(expect.StrucId, "MD  ", 4);
        expect.Version = md == &JXMD_DEFAULT ? 1 : 2;
        expect.MsgType = 8;
        expect.Expiry = -1;
        expect.Encoding = 546;
        // Format is filled with blanks, whereas the other character fields, such as ReplyToQ and
        // PutApplName, remain zero bytes.
        std::memset(expect.Format, ' ', 8);
        expect.Priority = -1;
        expect.Persistence = 2;
        // MsgSeqNumber and OriginalLength lie beyond the 324 bytes of version 1, yet they are
        // expected in both defaults, because the comparison spans the full JXMD either way.
        expect.MsgSeqNumber = 1;
        expect.OriginalLength = -1;
        // All 364 bytes are covered, so a new default in any field must be repeated in the
        // expectation above. A failure names the version but not the field that differs.
        EXPECT_EQ(std::memcmp(md, &expect, sizeof expect), 0) << "version " << expect.Version;
    }
    // Comparing sizeof(JXMD1) bytes checks that the short default equals the front part of the
    // long one. The descriptor embedded in the transmission header is then held to the same bytes.
    EXPECT_EQ(std::memcmp(&JXMD1_DEFAULT, &JXMD_DEFAULT, sizeof(JXMD1)), 0);
    EXPECT_EQ(std::memcmp(&JXXQH_DEFAULT.MsgDesc, &JXMD1_DEFAULT, sizeof(JXMD1)), 0);
}

TEST(JxDefaults, ChannelDefinitionIsTheClientDefinitionOfAConnect) {
    const JXCD& cd = JXCD_DEFAULT;
    EXPECT_EQ(std::memcmp(cd.StrucId, "CD  ", 4), 0);
    // The version is 1 although ConnectionName, ExitNameLength and ExitDataLength, which lie
    // beyond the 984 bytes of that version, already hold their defaults. Code that raises Version
    // finds them filled in.
    EXPECT_EQ(cd.Version, 1);
    EXPECT_EQ(cd.ChannelType, JXCHT_CLNTCONN);
    EXPECT_EQ(cd.TransportType, JXXPT_TCP);
    EXPECT_EQ(cd.MaxMsgLength, 4194304);
    EXPECT_EQ(cd.HeartbeatInterval, 300);
    EXPECT_EQ(cd.ExitNameLength, 128);
    EXPECT_EQ(cd.ExitDataLength, 32);
    EXPECT_EQ(cd.SharingConversations, 10);
    // The string is built with an explicit length because the field is blank-padded and has no
    // terminator. All 264 bytes must be blanks, and a single zero byte among them fails the
    // comparison.
    EXPECT_EQ(std::string(cd.ConnectionName, 264), std::string(264, ' '));
    EXPECT_EQ(std::string(cd.ChannelName, 20), std::string(20, ' '));
    EXPECT_EQ(cd.SSLPeerNamePtr, nullptr);
    EXPECT_EQ(cd.MsgExitsDefined, 0);
    for (JXLONG c : cd.MsgCompList)
        EXPECT_EQ(c, 0);
    // The bands of versions 5 to 8 hold nothing but zero bytes, so a definition whose later
    // bands differ from these has changed something there.
    const JXBYTE* bytes = reinterpret_cast<const JXBYTE*>(&cd);
    // The length constants describe the 32-bit layout, so the byte walk is limited to it. It runs
    // from 1540, the end of version 4, up to but not including 1876.
    if (kPointers32) {
        for (int i = JXCD_LENGTH_4; i < JXCD_LENGTH_8; ++i)
            EXPECT_EQ(bytes[i], 0) << i;
    }
}

TEST(JxDefaults, OptionStructuresCarryTheirIdsAndFirstVersion) {
    // The structures are unrelated types, so they are held as untyped pointers. What they share is
    // the front: four characters of id at offset 0 and a 4-byte version at offset 4. The id alone
    // doesn't identify a structure: JXRFH and JXRFH2 both start with "RFH " and differ by version
    // 1 and 2.
    struct Head {
        const void* s;
        const char* id;
        JXLONG version;
    } heads[] = {
        {&JXOD_DEFAULT, "OD  ", 1},   {&JXGMO_DEFAULT, "GMO ", 1},  {&JXPMO_DEFAULT, "PMO ", 1},
        {&JXSD_DEFAULT, "SD  ", 1},   {&JXSRO_DEFAULT, "SRO ", 1},  {&JXCNO_DEFAULT, "CNO ", 1},
        {&JXCSP_DEFAULT, "CSP ", 1},  {&JXSCO_DEFAULT, "SCO ", 1},  {&JXAIR_DEFAULT, "AIR ", 1},
        {&JXDLH_DEFAULT, "DLH ", 1},  {&JXXQH_DEFAULT, "XQH ", 1},  {&JXRFH_DEFAULT, "RFH ", 1},
        {&JXRFH2_DEFAULT, "RFH ", 2}, {&JXMDE_DEFAULT, "MDE ", 2},  {&JXTM_DEFAULT, "TM  ", 1},
        {&JXDH_DEFAULT, "DH  ", 1},   {&JXSAPH_DEFAULT, "SAPH", 1}, {&JXCBD_DEFAULT, "CBD ", 1},
        {&JXCBC_DEFAULT, "CBC ", 1},  {&JXSTS_DEFAULT, "STS ", 1},  {&JXCMHO_DEFAULT, "CMHO", 1},
        {&JXDMHO_DEFAULT, "DMHO", 1}, {&JXSMPO_DEFAULT, "SMPO", 1}, {&JXIMPO_DEFAULT, "IMPO", 1},
        {&JXDMPO_DEFAULT, "DMPO", 1}, {&JXBMHO_DEFAULT, "BMHO", 1}, {&JXMHBO_DEFAULT, "MHBO", 1},
        {&JXPD_DEFAULT, "PD  ", 1},   {&JXMD_DEFAULT, "MD  ", 1},   {&JXCD_DEFAULT, "CD  ", 1},
    };
    for (const Head& h : heads) {
        EXPECT_EQ(std::memcmp(h.s, h.id, 4), 0) << h.id;
        JXLONG version;
        // The version is copied out bytewise, because the real type behind the untyped pointer is
        // not known here and reading it through another structure's type would not be valid.
        std::memcpy(&version, static_cast<const char*>(h.s) + 4, 4);
        EXPECT_EQ(version, h.version) << h.id;
    }
    EXPECT_EQ(JXOD_DEFAULT.ObjectType, JXOT_Q);
    EXPECT_EQ(JXGMO_DEFAULT.Options, JXGMO_NO_WAIT);
    // The comparison is for equality with both bits combined, so a missing bit and an additional
    // one fail alike.
    EXPECT_EQ(JXGMO_DEFAULT.MatchOptions, JXMO_MSG_ID | JXMO_CORREL_ID);
    EXPECT_EQ(JXGMO_DEFAULT.MsgHandle, JXHM_NONE);
    EXPECT_EQ(JXPMO_DEFAULT.Options, JXPMO_NONE);
    EXPECT_EQ(JXSD_DEFAULT.SubExpiry, JXEI_UNLIMITED);
    EXPECT_EQ(JXSD_DEFAULT.ObjectString.VSPtr, nullptr);
    EXPECT_EQ(JXAIR_DEFAULT.AuthInfoType, JXAIT_CRL_LDAP);
    // The stored length must equal the size of JXRFH pinned in the layout test, 32, which means
    // the default describes a header with nothing appended.
    EXPECT_EQ(JXRFH_DEFAULT.StrucLength, 32);
    EXPECT_EQ(JXDLH_DEFAULT.Encoding, JXENC_NATIVE);
    EXPECT_EQ(std::memcmp(JXDLH_DEFAULT.Format, "        ", 8), 0);
}

TEST(JxDefaults, CommandHeaderAndParametersAsTheBuilderWritesThem) {
    // The default lengths agree with the sizes in the layout test, 36 for the header and 16 for
    // JXCFIN.
    const JXCFH& h = JXCFH_DEFAULT;
    EXPECT_EQ(h.Type, 1);
    EXPECT_EQ(h.StrucLength, 36);
    EXPECT_EQ(h.Version, 1);
    EXPECT_EQ(h.MsgSeqNumber, 1);
    EXPECT_EQ(h.Control, 1);
    EXPECT_EQ(h.CompCode, 0);
    EXPECT_EQ(h.Reason, 0);
    EXPECT_EQ(h.ParameterCount, 0);
    // The type number is what tells the parameter structures apart, so it has to differ between
    // them. The numbers are not consecutive in this list: the byte string is 9 and JXCFIF is 7.
    EXPECT_EQ(JXCFIN_DEFAULT.Type, 3);
    EXPECT_EQ(JXCFIN_DEFAULT.StrucLength, 16);
    EXPECT_EQ(JXCFST_DEFAULT.Type, 4);
    EXPECT_EQ(JXCFIL_DEFAULT.Type, 5);
    EXPECT_EQ(JXCFSL_DEFAULT.Type, 6);
    EXPECT_EQ(JXCFBS_DEFAULT.Type, 9);
    EXPECT_EQ(JXCFIF_DEFAULT.Type, 7);
}

} // namespace
