// The middleware's constants: every value given for them is pinned here by its own number, and
// the list they come from is checked for the properties the tables made from it rely on.
#include "jxapi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Holds the constants list as an array of rows and checks it in two ways. The JxConstants tests
// compare named constants with numbers written out by hand through PIN and ExpectPins, and look
// rows up through FirstRow and Family to check names, texts and order. The JxConstantList tests
// walk the whole array for rules that hold across rows: unique names, single-bit options, limited
// repeats of reason values and agreement with JXConstFamilyTable. List order is part of what is
// tested, because a lookup by value returns the first matching row. A new row can therefore need a
// change to a count, an order table or a bound here as well as a new pin.
const JXConstRow kRows[] = {
#define JXC JXC_AS_ROW
#include "jxconst.def"
#undef JXC
};

// Both numbers are widened to long long, so 32-bit style codes, negative markers such as -1 and
// the 64-bit message handle constant fit in one table type.
struct Pin {
    const char* name;
    long long actual;
    long long expected;
};
// The # operator takes the argument as spelled, before macro expansion, so a failure prints the
// constant's own name beside the wrong number.
#define PIN(name, expected)                                                                        \
    { #name, (name), (expected) }

// Uses EXPECT rather than ASSERT, so one wrong constant does not hide the others in the same
// table.
void ExpectPins(const std::vector<Pin>& pins) {
    for (const Pin& p : pins)
        EXPECT_EQ(p.actual, p.expected) << p.name;
}

// The rows form the outer loop, so list order decides between several matches and the order of the
// families argument has no effect. For 2120 this gives JXRC_CONVERTED_MSG_TOO_BIG, not
// JXRC_TRUNCATED, which has the same value. The result points into kRows and stays valid for the
// whole run. It is null when no row matches, so callers assert on it before reading fields of a
// row that may be absent.
const JXConstRow* FirstRow(std::initializer_list<JXConstFamily> families, long long value) {
    for (const JXConstRow& r : kRows)
        for (JXConstFamily f : families)
            if (r.family == f && r.value == value) return &r;
    return nullptr;
}

// Keeps the rows in list order, which the order tests compare index by index. The pointers refer
// to kRows and are not owned by the vector. A family without rows gives an empty vector, so
// callers that index the result first assert its size.
std::vector<const JXConstRow*> Family(JXConstFamily family) {
    std::vector<const JXConstRow*> rows;
    for (const JXConstRow& r : kRows)
        if (r.family == family) rows.push_back(&r);
    return rows;
}

// Two values are pinned under two names each: 2120 for JXRC_CONVERTED_MSG_TOO_BIG and
// JXRC_TRUNCATED, and 2192 for JXRC_PAGESET_FULL and JXRC_STORAGE_MEDIUM_FULL. These are the two
// repeats that the test on reason values lets through, so a third shared value would fail there
// even if it were pinned correctly here.
TEST(JxConstants, CompletionCodesAndApiReasons) {
    ExpectPins({
        PIN(JXCC_OK, 0),
        PIN(JXCC_WARNING, 1),
        PIN(JXCC_FAILED, 2),
        PIN(JXRC_NONE, 0),
        PIN(JXRC_APPL_FIRST, 900),
        PIN(JXRC_APPL_LAST, 999),
        PIN(JXRC_ALIAS_BASE_Q_TYPE_ERROR, 2001),
        PIN(JXRC_ENVIRONMENT_ERROR, 2012),
        PIN(JXRC_GET_INHIBITED, 2016),
        PIN(JXRC_HCONN_ERROR, 2018),
        PIN(JXRC_HOBJ_ERROR, 2019),
        PIN(JXRC_SYNCPOINT_LIMIT_REACHED, 2024),
        PIN(JXRC_MD_ERROR, 2026),
        PIN(JXRC_NO_MSG_AVAILABLE, 2033),
        PIN(JXRC_NOT_AUTHORIZED, 2035),
        PIN(JXRC_OBJECT_IN_USE, 2042),
        PIN(JXRC_OPTIONS_ERROR, 2046),
        PIN(JXRC_PUT_INHIBITED, 2051),
        PIN(JXRC_Q_DELETED, 2052),
        PIN(JXRC_Q_FULL, 2053),
        PIN(JXRC_Q_TYPE_ERROR, 2057),
        PIN(JXRC_STORAGE_NOT_AVAILABLE, 2071),
        PIN(JXRC_TRUNCATED_MSG_ACCEPTED, 2079),
        PIN(JXRC_TRUNCATED_MSG_FAILED, 2080),
        PIN(JXRC_UNKNOWN_ALIAS_BASE_Q, 2082),
        PIN(JXRC_UNKNOWN_OBJECT_NAME, 2085),
        PIN(JXRC_UNKNOWN_REMOTE_Q_MGR, 2087),
        PIN(JXRC_XMIT_Q_TYPE_ERROR, 2091),
        PIN(JXRC_XMIT_Q_USAGE_ERROR, 2092),
        PIN(JXRC_CONTEXT_NOT_AVAILABLE, 2098),
        PIN(JXRC_FORMAT_ERROR, 2110),
        PIN(JXRC_NOT_CONVERTED, 2119),
        PIN(JXRC_CONVERTED_MSG_TOO_BIG, 2120),
        PIN(JXRC_TRUNCATED, 2120),
        PIN(JXRC_BRIDGE_STARTED, 2125),
        PIN(JXRC_BRIDGE_STOPPED, 2126),
        PIN(JXRC_CNO_ERROR, 2139),
        PIN(JXRC_Q_MGR_QUIESCING, 2161),
        PIN(JXRC_Q_MGR_STOPPING, 2162),
        PIN(JXRC_REMOTE_Q_NAME_ERROR, 2184),
        PIN(JXRC_PAGESET_FULL, 2192),
        PIN(JXRC_STORAGE_MEDIUM_FULL, 2192),
        PIN(JXRC_UNKNOWN_XMIT_Q, 2196),
        PIN(JXRC_UNKNOWN_DEF_XMIT_Q, 2197),
        PIN(JXRC_DEF_XMIT_Q_TYPE_ERROR, 2198),
        PIN(JXRC_DEF_XMIT_Q_USAGE_ERROR, 2199),
        PIN(JXRC_FILE_SYSTEM_ERROR, 2208),
        PIN(JXRC_CONNECTION_NOT_AUTHORIZED, 2217),
        PIN(JXRC_CALL_IN_PROGRESS, 2219),
        PIN(JXRC_Q_MGR_ACTIVE, 2222),
        PIN(JXRC_Q_MGR_NOT_ACTIVE, 2223),
        PIN(JXRC_Q_DEPTH_HIGH, 2224),
        PIN(JXRC_Q_DEPTH_LOW, 2225),
        PIN(JXRC_Q_SERVICE_INTERVAL_HIGH, 2226),
        PIN(JXRC_Q_SERVICE_INTERVAL_OK, 2227),
        PIN(JXRC_CHANNEL_AUTO_DEF_OK, 2233),
        PIN(JXRC_CHANNEL_AUTO_DEF_ERROR, 2234),
        PIN(JXRC_CHANNEL_STOPPED_BY_USER, 2279),
        PIN(JXRC_CHANNEL_STARTED, 2282),
        PIN(JXRC_CHANNEL_STOPPED, 2283),
        PIN(JXRC_CHANNEL_CONV_ERROR, 2284),
        PIN(JXRC_CHANNEL_ACTIVATED, 2295),
        PIN(JXRC_CHANNEL_NOT_ACTIVATED, 2296),
        PIN(JXRC_FUNCTION_NOT_SUPPORTED, 2298),
        PIN(JXRC_WRONG_BAG_TYPE, 2326),
        PIN(JXRC_CONFIG_CREATE_OBJECT, 2367),
        PIN(JXRC_CONFIG_CHANGE_OBJECT, 2368),
        PIN(JXRC_CONFIG_DELETE_OBJECT, 2369),
        PIN(JXRC_CONFIG_REFRESH_OBJECT, 2370),
        PIN(JXRC_CHANNEL_SSL_ERROR, 2371),
        PIN(JXRC_REPOSITORY_NOT_AVAILABLE, 33844),
        // Codes the program itself gives a meaning.
        PIN(JXRC_EVENT_NOT_DEFINED, 2029),
        PIN(JXRC_DEFINITION_EXISTS, 2100),
        PIN(JXRC_FILE_WRITE_ERROR, 2102),
        PIN(JXRC_INTERNAL_ERROR, 2195),
        PIN(JXRCCF_STORAGE_EXHAUSTED, 4018),
    });
}

// These numbers start at 3001 and share one lookup with the JXRC_ reasons, as the text test below
// searches both families together. A code added here must therefore not reuse the number of a
// JXRC_ reason.
TEST(JxConstants, CommandFormatReasons) {
    ExpectPins({
        PIN(JXRCCF_CFH_TYPE_ERROR, 3001),
        PIN(JXRCCF_CFH_COMMAND_ERROR, 3007),
        PIN(JXRCCF_COMMAND_FAILED, 3008),
        PIN(JXRCCF_CFIN_PARM_ID_ERROR, 3014),
        PIN(JXRCCF_CFST_PARM_ID_ERROR, 3015),
        PIN(JXRCCF_NONE_FOUND, 3200),
        PIN(JXRCCF_ATTR_VALUE_ERROR, 4005),
        PIN(JXRCCF_CFH_LENGTH_ERROR, 3300),
        PIN(JXRCCF_NAME_PATTERN_ERROR, 3308),
        PIN(JXRCCF_UNKNOWN_STREAM, 3350),
        PIN(JXRCCF_NOT_AUTHORIZED, 3357),
        PIN(JXRCCF_OBJECT_EXISTS, 4100),
        PIN(JXRCCF_OBJECT_WRONG_TYPE, 4101),
        PIN(JXRCCF_OBJECT_OPEN, 4102),
        PIN(JXRCCF_Q_NOT_EMPTY, 4103),
        PIN(JXRCCF_CHANNEL_NO_PARTNER, 4106),
        PIN(JXRCCF_CHANNEL_IN_DOUBT, 4107),
        PIN(JXRCCF_CLUSTER_UNKNOWN, 4110),
    });
}

// The position in the table is the number: the first name is 2600, the third 2602 and the last of
// the 62 is 2661. A new reason has to go at the end of the table and of the list, since inserting
// one in the middle would renumber those after it. The upper bound in the test on reason values
// must then move too.
TEST(JxConstants, OwnReasonsFollowInTheirFixedOrderFrom2600) {
    const char* order[] = {"BUFFER_ERROR",
                           "BUFFER_LENGTH_ERROR",
                           "CONNECTION_BROKEN",
                           "DATA_LENGTH_ERROR",
                           "DYNAMIC_Q_NAME_ERROR",
                           "HANDLE_NOT_AVAILABLE",
                           "CHAR_ATTR_LENGTH_ERROR",
                           "INT_ATTR_COUNT_ERROR",
                           "SELECTOR_COUNT_ERROR",
                           "SELECTOR_ERROR",
                           "SELECTOR_NOT_FOR_TYPE",
                           "NOT_OPEN_FOR_BROWSE",
                           "NOT_OPEN_FOR_INPUT",
                           "NOT_OPEN_FOR_INQUIRE",
                           "NOT_OPEN_FOR_OUTPUT",
                           "NOT_OPEN_FOR_SET",
                           "OBJECT_TYPE_ERROR",
                           "OD_ERROR",
                           "GMO_ERROR",
                           "PMO_ERROR",
                           "SD_ERROR",
                           "SRO_ERROR",
                           "CD_ERROR",
                           "CSP_ERROR",
                           "CHARV_ERROR",
                           "OPTION_NOT_VALID_FOR_TYPE",
                           "MSG_TOO_BIG_FOR_Q",
                           "MSG_TOO_BIG_FOR_Q_MGR",
                           "PERSISTENCE_ERROR",
                           "PRIORITY_ERROR",
                           "PRIORITY_EXCEEDS_MAXIMUM",
                           "EXPIRY_ERROR",
                           "WAIT_INTERVAL_ERROR",
                           "Q_MGR_NAME_ERROR",
                           "Q_MGR_NOT_AVAILABLE",
                           "Q_NOT_EMPTY",
                           "OBJECT_ALREADY_EXISTS",
                           "CONTEXT_HANDLE_ERROR",
                           "CONTEXT_OPEN_ERROR",
                           "MISSING_REPLY_TO_Q",
                           "NO_MSG_LOCKED",
                           "PROTOCOL_ERROR",
                           "UNEXPECTED_ERROR",
                           "RESOURCE_PROBLEM",
                           "CHANNEL_NOT_AVAILABLE",
                           "HOST_NOT_AVAILABLE",
                           "SUBSCRIPTION_IN_USE",
                           "NO_SUBSCRIPTION",
                           "TOPIC_STRING_ERROR",
                           "DURABILITY_NOT_ALLOWED",
                           "PUBLICATIONS_INHIBITED",
                           "SUBSCRIPTIONS_INHIBITED",
                           "NO_RETAINED_MSG",
                           "HMSG_ERROR",
                           "PROPERTY_NAME_ERROR",
                           "PROPERTY_NOT_AVAILABLE",
                           "PROPERTY_TYPE_ERROR",
                           "CBD_ERROR",
                           "CALLBACK_ERROR",
                           "OPERATION_ERROR",
                           "STS_ERROR",
                           "PARTICIPANT_NOT_AVAILABLE"};
    int n = 0;
    for (const char* name : order) {
        // Looks the row up by number and compares the name afterwards, so two swapped reasons fail
        // at both of their places.
        const JXConstRow* row = FirstRow({JXFAM_RC}, 2600 + n);
        // Ends the test at the first gap, because the next statement reads the row's name.
        ASSERT_NE(row, nullptr) << name;
        EXPECT_EQ(std::string(row->name), std::string("JXRC_") + name);
        ++n;
    }
    // After the loop n is 62, so this requires 2662 to be free. Without it a reason appended to
    // the list but not to the table would go unnoticed here.
    EXPECT_EQ(FirstRow({JXFAM_RC}, 2600 + n), nullptr);
    // The loop checks the rows, while these three check the constants generated under the same
    // names. They sit at offsets 0, 2 and 60 from 2600.
    EXPECT_EQ(JXRC_BUFFER_ERROR, 2600);
    EXPECT_EQ(JXRC_CONNECTION_BROKEN, 2602);
    EXPECT_EQ(JXRC_STS_ERROR, 2660);
}

TEST(JxConstants, ReasonTextsAndFirstRowWins) {
    struct Case {
        long long code;
        const char* name;
        // A null pointer means the text is not compared, as for 2192. An empty string is a real
        // expectation: 900 and 999 must have rows whose text is empty.
        const char* text;
    } cases[] = {
        {0, "JXRC_NONE", "OK"},
        {900, "JXRC_APPL_FIRST", ""},
        {999, "JXRC_APPL_LAST", ""},
        {2001, "JXRC_ALIAS_BASE_Q_TYPE_ERROR", "Alias queue type error."},
        {2026, "JXRC_MD_ERROR", "JXMD error."},
        {2033, "JXRC_NO_MSG_AVAILABLE", "No message available."},
        {2035, "JXRC_NOT_AUTHORIZED", "Not authorized."},
        {2053, "JXRC_Q_FULL", "Queue full."},
        {2071, "JXRC_STORAGE_NOT_AVAILABLE", "Storage not available."},
        {2079, "JXRC_TRUNCATED_MSG_ACCEPTED", "Truncated message accepted."},
        {2080, "JXRC_TRUNCATED_MSG_FAILED", "Truncated message failed."},
        {2085, "JXRC_UNKNOWN_OBJECT_NAME", "Unknown object name."},
        {2110, "JXRC_FORMAT_ERROR", "Format error."},
        {2119, "JXRC_NOT_CONVERTED", "Not converted."},
        {2120, "JXRC_CONVERTED_MSG_TOO_BIG", "Converted message to big."},
        {2192, "JXRC_PAGESET_FULL", nullptr},
        {2295, "JXRC_CHANNEL_ACTIVATED", "Channel Acticated."},
        {2326, "JXRC_WRONG_BAG_TYPE", "Wrong bag type"},
        {JXRC_CONNECTION_BROKEN, "JXRC_CONNECTION_BROKEN", "Connection broken."},
        {JXRC_Q_MGR_NOT_AVAILABLE, "JXRC_Q_MGR_NOT_AVAILABLE", "QMgr not available."},
        {4005, "JXRCCF_ATTR_VALUE_ERROR", "Attr value error."},
        {33844, "JXRC_REPOSITORY_NOT_AVAILABLE", "Repository not available."},
    };
    for (const Case& c : cases) {
        // Three families are searched at once, as a lookup by bare reason code would need. The
        // cases cover codes from 0 up to 33844, and for a code with two names the case lists the
        // one that comes first in the list.
        const JXConstRow* row = FirstRow({JXFAM_RC, JXFAM_RCU, JXFAM_RCCF}, c.code);
        ASSERT_NE(row, nullptr) << c.code;
        EXPECT_STREQ(row->name, c.name) << c.code;
        if (c.text != nullptr) {
            // The comparison is character for character, so punctuation counts: the text for 2326
            // has no full stop while that for 2053 has one.
            EXPECT_STREQ(row->text, c.text) << c.code;
        }
    }
    // The row listed without a symbolic name is a family of its own.
    EXPECT_EQ(Family(JXFAM_RCU).size(), 1u);
}

// The numbering has gaps, for example between 268 and 271 and between 276 and 291, so a code
// cannot be worked out from its neighbour's position in the list.
TEST(JxConstants, FeedbackCodesOfTheCatalogue) {
    ExpectPins({
        PIN(JXFB_NONE, 0),
        PIN(JXFB_QUIT, 256),
        PIN(JXFB_EXPIRATION, 258),
        PIN(JXFB_COA, 259),
        PIN(JXFB_COD, 260),
        PIN(JXFB_CHANNEL_COMPLETED, 262),
        PIN(JXFB_CHANNEL_FAIL_RETRY, 263),
        PIN(JXFB_CHANNEL_FAIL, 264),
        PIN(JXFB_APPL_CANNOT_BE_STARTED, 265),
        PIN(JXFB_TM_ERROR, 266),
        PIN(JXFB_APPL_TYPE_ERROR, 267),
        PIN(JXFB_STOPPED_BY_MSG_EXIT, 268),
        PIN(JXFB_XMIT_Q_MSG_ERROR, 271),
        PIN(JXFB_PAN, 275),
        PIN(JXFB_NAN, 276),
        PIN(JXFB_DATA_LENGTH_ZERO, 291),
        PIN(JXFB_DATA_LENGTH_NEGATIVE, 292),
        PIN(JXFB_DATA_LENGTH_TOO_BIG, 293),
        PIN(JXFB_BUFFER_OVERFLOW, 294),
        PIN(JXFB_LENGTH_OFF_BY_ONE, 295),
        PIN(JXFB_IIH_ERROR, 296),
        PIN(JXFB_NOT_AUTHORIZED_FOR_HDX, 298),
        PIN(JXFB_HDX_ERROR, 300),
    });
    // The pins above cover 23 feedback codes. This count covers the rest of the family only as far
    // as a row being added or lost, not a changed value, and it has to be raised together with a
    // new row.
    EXPECT_EQ(Family(JXFAM_FB).size(), 45u);
}

// Several names here stand for 0, such as JXOO_BIND_AS_Q_DEF, JXGMO_NO_WAIT and JXCO_IMMEDIATE.
// They add nothing to a combined option word, so they cannot be detected with a bitwise AND; the
// code has to test that the opposite bit is absent. JXWI_UNLIMITED is -1 and is a whole value, not
// a flag.
TEST(JxConstants, OpenCloseGetAndMatchOptions) {
    ExpectPins({
        PIN(JXOO_INPUT_AS_Q_DEF, 1),
        PIN(JXOO_INPUT_SHARED, 2),
        PIN(JXOO_INPUT_EXCLUSIVE, 4),
        PIN(JXOO_BROWSE, 8),
        PIN(JXOO_OUTPUT, 16),
        PIN(JXOO_INQUIRE, 32),
        PIN(JXOO_SET, 64),
        PIN(JXOO_SAVE_ALL_CONTEXT, 128),
        PIN(JXOO_PASS_IDENTITY_CONTEXT, 256),
        PIN(JXOO_PASS_ALL_CONTEXT, 512),
        PIN(JXOO_SET_IDENTITY_CONTEXT, 1024),
        PIN(JXOO_SET_ALL_CONTEXT, 2048),
        PIN(JXOO_ALTERNATE_USER_AUTHORITY, 4096),
        PIN(JXOO_FAIL_IF_QUIESCING, 8192),
        PIN(JXOO_BIND_ON_OPEN, 16384),
        PIN(JXOO_BIND_NOT_FIXED, 32768),
        PIN(JXOO_BIND_AS_Q_DEF, 0),
        PIN(JXOO_RESOLVE_NAMES, 65536),
        PIN(JXOO_CO_OP, 131072),
        PIN(JXOO_RESOLVE_LOCAL_Q, 262144),
        PIN(JXOO_NO_READ_AHEAD, 524288),
        PIN(JXOO_READ_AHEAD, 1048576),
        PIN(JXOO_NO_MULTICAST, 2097152),
        PIN(JXCO_NONE, 0),
        PIN(JXCO_DELETE, 1),
        PIN(JXCO_DELETE_PURGE, 2),
        PIN(JXCO_KEEP_SUB, 4),
        PIN(JXCO_REMOVE_SUB, 8),
        PIN(JXCO_QUIESCE, 32),
        PIN(JXCO_IMMEDIATE, 0),
        PIN(JXGMO_WAIT, 0x1),
        PIN(JXGMO_NO_WAIT, 0),
        PIN(JXGMO_SYNCPOINT, 0x2),
        PIN(JXGMO_NO_SYNCPOINT, 0x4),
        PIN(JXGMO_SET_SIGNAL, 0x8),
        PIN(JXGMO_BROWSE_FIRST, 0x10),
        PIN(JXGMO_BROWSE_NEXT, 0x20),
        PIN(JXGMO_ACCEPT_TRUNCATED_MSG, 0x40),
        PIN(JXGMO_MARK_SKIP_BACKOUT, 0x80),
        PIN(JXGMO_MSG_UNDER_CURSOR, 0x100),
        PIN(JXGMO_LOCK, 0x200),
        PIN(JXGMO_UNLOCK, 0x400),
        PIN(JXGMO_BROWSE_MSG_UNDER_CURSOR, 0x800),
        PIN(JXGMO_SYNCPOINT_IF_PERSISTENT, 0x1000),
        PIN(JXGMO_FAIL_IF_QUIESCING, 0x2000),
        PIN(JXGMO_CONVERT, 0x4000),
        PIN(JXGMO_LOGICAL_ORDER, 0x8000),
        PIN(JXGMO_COMPLETE_MSG, 0x10000),
        PIN(JXGMO_ALL_MSGS_AVAILABLE, 0x20000),
        PIN(JXGMO_PROPERTIES_FORCE_JXRFH2, 0x2000000),
        PIN(JXWI_UNLIMITED, -1),
        PIN(JXMO_NONE, 0),
        PIN(JXMO_MSG_ID, 1),
        PIN(JXMO_CORREL_ID, 2),
        PIN(JXMO_GROUP_ID, 4),
        PIN(JXMO_MSG_SEQ_NUMBER, 8),
        PIN(JXMO_OFFSET, 0x10),
        PIN(JXMO_MSG_TOKEN, 0x20),
    });
    // The combinations the Parts spell out as numbers.
    EXPECT_EQ(JXGMO_NO_SYNCPOINT | JXGMO_CONVERT, 0x4004);
    // The options are distinct bits, so OR gives the same result as adding: 0x1 + 0x4 + 0x2000 +
    // 0x4000 = 0x6005.
    EXPECT_EQ(JXGMO_WAIT | JXGMO_NO_SYNCPOINT | JXGMO_FAIL_IF_QUIESCING | JXGMO_CONVERT, 0x6005);
    EXPECT_EQ(JXOO_BROWSE | JXOO_READ_AHEAD, 0x100008);
    // 0x2 + 0x20 + 0x2000 + 0x40 = 0x2062. The next check is the same set without
    // JXOO_INPUT_SHARED, which takes off 0x2 and leaves 0x2060.
    EXPECT_EQ(JXOO_INPUT_SHARED | JXOO_INQUIRE | JXOO_FAIL_IF_QUIESCING | JXOO_SET, 0x2062);
    EXPECT_EQ(JXOO_INQUIRE | JXOO_SET | JXOO_FAIL_IF_QUIESCING, 0x2060);
}

// From 256 to 8192 the context, alternate user and quiescing bits of JXPMO_ equal those of JXOO_,
// but the two sets are not interchangeable: 128 is JXPMO_NEW_CORREL_ID here and
// JXOO_SAVE_ALL_CONTEXT there. An encoding is the sum of an integer, a decimal and a float part:
// JXENC_NORMAL is 1 + 16 + 256 = 273, JXENC_REVERSED is 2 + 32 + 512 = 546 and JXENC_S390 is 1 +
// 16 + 768 = 785. JXENC_NATIVE equals JXENC_REVERSED, as integers on Windows are stored low byte
// first.
TEST(JxConstants, PutReportAndDescriptorValues) {
    ExpectPins({
        PIN(JXPMO_NONE, 0),
        PIN(JXPMO_SYNCPOINT, 2),
        PIN(JXPMO_NO_SYNCPOINT, 4),
        PIN(JXPMO_DEFAULT_CONTEXT, 32),
        PIN(JXPMO_NEW_MSG_ID, 64),
        PIN(JXPMO_NEW_CORREL_ID, 128),
        PIN(JXPMO_PASS_IDENTITY_CONTEXT, 256),
        PIN(JXPMO_PASS_ALL_CONTEXT, 512),
        PIN(JXPMO_SET_IDENTITY_CONTEXT, 1024),
        PIN(JXPMO_SET_ALL_CONTEXT, 2048),
        PIN(JXPMO_ALTERNATE_USER_AUTHORITY, 4096),
        PIN(JXPMO_FAIL_IF_QUIESCING, 8192),
        PIN(JXPMO_NO_CONTEXT, 16384),
        PIN(JXPMO_LOGICAL_ORDER, 32768),
        PIN(JXPMO_ASYNC_RESPONSE, 65536),
        PIN(JXPMO_SYNC_RESPONSE, 131072),
        PIN(JXPMO_RESOLVE_LOCAL_Q, 262144),
        PIN(JXPMO_RETAIN, 2097152),
        PIN(JXPMO_MD_FOR_OUTPUT_ONLY, 8388608),
        PIN(JXPMO_SCOPE_QMGR, 67108864),
        PIN(JXPMO_SUPPRESS_REPLYTO, 134217728),
        PIN(JXRO_PASS_CORREL_ID, 0x40),
        PIN(JXRO_PASS_MSG_ID, 0x80),
        PIN(JXRO_NONE, 0),
        PIN(JXRO_NEW_MSG_ID, 0),
        PIN(JXRO_COPY_MSG_ID_TO_CORREL_ID, 0),
        PIN(JXRO_DEAD_LETTER_Q, 0),
        PIN(JXMT_REQUEST, 1),
        PIN(JXMT_REPLY, 2),
        PIN(JXMT_REPORT, 4),
        PIN(JXMT_DATAGRAM, 8),
        PIN(JXPER_NOT_PERSISTENT, 0),
        PIN(JXPER_PERSISTENT, 1),
        PIN(JXPER_PERSISTENCE_AS_Q_DEF, 2),
        PIN(JXPRI_PRIORITY_AS_Q_DEF, -1),
        PIN(JXPRI_LOW, 0),
        PIN(JXPRI_MEDIUM, 4),
        PIN(JXPRI_HIGH, 9),
        PIN(JXPRI_MAX, 9),
        PIN(JXEI_UNLIMITED, -1),
        PIN(JXMF_SEGMENTATION_INHIBITED, 0),
        PIN(JXMF_NONE, 0),
        PIN(JXMF_SEGMENTATION_ALLOWED, 1),
        PIN(JXMF_SEGMENT, 2),
        PIN(JXMF_LAST_SEGMENT, 4),
        PIN(JXMF_MSG_IN_GROUP, 8),
        PIN(JXMF_LAST_MSG_IN_GROUP, 16),
        PIN(JXENC_AS_PUBLISHED, -1),
        PIN(JXENC_NORMAL, 273),
        PIN(JXENC_REVERSED, 546),
        PIN(JXENC_NATIVE, 546),
        PIN(JXENC_S390, 785),
        PIN(JXENC_TNS, 1041),
        PIN(JXENC_INTEGER_NORMAL, 1),
        PIN(JXENC_INTEGER_REVERSED, 2),
        PIN(JXENC_DECIMAL_NORMAL, 16),
        PIN(JXENC_DECIMAL_REVERSED, 32),
        PIN(JXENC_FLOAT_IEEE_NORMAL, 256),
        PIN(JXENC_FLOAT_IEEE_REVERSED, 512),
        PIN(JXENC_FLOAT_S390, 768),
        PIN(JXENC_FLOAT_TNS, 1024),
        PIN(JXCCSI_Q_MGR, 0),
        PIN(JXCCSI_AS_PUBLISHED, -4),
    });
    // 0x80 | 0x40 = 0xC0. Several other JXRO_ names, such as JXRO_NEW_MSG_ID and
    // JXRO_COPY_MSG_ID_TO_CORREL_ID, are 0, so they mean that these bits are absent.
    EXPECT_EQ(JXRO_PASS_MSG_ID | JXRO_PASS_CORREL_ID, 0xC0);
    // Only the low two bits of an encoding say the integer order.
    EXPECT_EQ(JXENC_NORMAL & JXENC_INTEGER_MASK, JXENC_INTEGER_NORMAL);
    // In hexadecimal the parts can be read off digit by digit: 546 is 0x222, so the integer digit
    // is 2.
    EXPECT_EQ(JXENC_REVERSED & JXENC_INTEGER_MASK, JXENC_INTEGER_REVERSED);
    // 785 is 0x311 and 1041 is 0x411. Both end in 1 like 0x111 for JXENC_NORMAL, so the integer
    // order is the same although the float parts differ. Comparing whole encodings would wrongly
    // treat the three as different integer orders.
    EXPECT_EQ(JXENC_S390 & JXENC_INTEGER_MASK, JXENC_INTEGER_NORMAL);
    EXPECT_EQ(JXENC_TNS & JXENC_INTEGER_MASK, JXENC_INTEGER_NORMAL);
}

// A format name is eight characters, padded with blanks on the right, and the blanks are part of
// the value: JXFMT_NONE is eight blanks, not an empty string. JXFMT_RF_HEADER and
// JXFMT_RF_HEADER_1 have the same text, so a search by text cannot tell them apart and their order
// in the list matters.
TEST(JxConstants, FormatNamesInTheirListOrder) {
    const char* formats[][2] = {{"JXFMT_NONE", "        "},
                                {"JXFMT_ADMIN", "JXADMIN "},
                                {"JXFMT_CHANNEL_COMPLETED", "JXCHCOM "},
                                {"JXFMT_TRX", "JXTRX   "},
                                {"JXFMT_COMMAND_1", "JXCMD1  "},
                                {"JXFMT_COMMAND_2", "JXCMD2  "},
                                {"JXFMT_DEAD_LETTER_HEADER", "JXDEAD  "},
                                {"JXFMT_DIST_HEADER", "JXHDIST "},
                                {"JXFMT_EMBEDDED_PCF", "JXHEPCF "},
                                {"JXFMT_EVENT", "JXEVENT "},
                                {"JXFMT_HDX", "JXHDX   "},
                                {"JXFMT_HDX_VAR_STRING", "JXHDXVS "},
                                {"JXFMT_MD_EXTENSION", "JXHMDE  "},
                                {"JXFMT_PCF", "JXPCF   "},
                                {"JXFMT_REF_MSG_HEADER", "JXHREF  "},
                                {"JXFMT_RF_HEADER", "JXHRF   "},
                                {"JXFMT_RF_HEADER_1", "JXHRF   "},
                                {"JXFMT_RF_HEADER_2", "JXHRF2  "},
                                {"JXFMT_STRING", "JXSTR   "},
                                {"JXFMT_TRIGGER", "JXTRIG  "},
                                {"JXFMT_WORK_INFO_HEADER", "JXHWIH  "},
                                {"JXFMT_XMIT_Q_HEADER", "JXXMIT  "}};
    std::vector<const JXConstRow*> rows = Family(JXFAM_FMT);
    ASSERT_EQ(rows.size(), std::size(formats));
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_STREQ(rows[i]->name, formats[i][0]);
        EXPECT_STREQ(rows[i]->text, formats[i][1]);
        // For this family the text carries the constant and the number is just the row's position
        // counted from 1, so the 22 rows run from 1 to 22. Inserting a row in the middle means
        // renumbering the ones that follow.
        EXPECT_EQ(rows[i]->value, static_cast<long long>(i + 1)) << rows[i]->name;
    }
    // Compares the eight bytes of the field and does not rely on a terminator. This looks at the
    // generated constant, whereas the loop above looks at the row.
    EXPECT_EQ(std::memcmp(JXFMT_ADMIN, "JXADMIN ", 8), 0);
    // JXFMT_SAP_HEADER is not among the 22 rows compared above, so its text is checked here on its
    // own.
    EXPECT_EQ(std::memcmp(JXFMT_SAP_HEADER, "JXHSAP  ", 8), 0);
}

// Object types and the narrower type codes are numbered separately and cannot be converted by a
// fixed offset. JXOT_SENDER_CHANNEL less JXCHT_SENDER is 1006, but JXOT_REQUESTER_CHANNEL less
// JXCHT_REQUESTER is 1009 - 4 = 1005, because receiver and requester are in a different order in
// the two sets. JXPL_XRS and JXPL_VRX share 1. JXQMDEF_PLATFORM is the same number as
// JXPL_WINDOWS_NT, and the default message limit 4194304 is 4 * 1024 * 1024.
TEST(JxConstants, ObjectTypesPlatformsAndLevels) {
    ExpectPins({
        PIN(JXOT_Q, 1),
        PIN(JXOT_NAMELIST, 2),
        PIN(JXOT_PROCESS, 3),
        PIN(JXOT_STORAGE_CLASS, 4),
        PIN(JXOT_Q_MGR, 5),
        PIN(JXOT_CHANNEL, 6),
        PIN(JXOT_AUTH_INFO, 7),
        PIN(JXOT_TOPIC, 8),
        PIN(JXOT_COMM_INFO, 9),
        PIN(JXOT_CF_STRUC, 10),
        PIN(JXOT_LISTENER, 11),
        PIN(JXOT_SERVICE, 12),
        PIN(JXOT_ALIAS_Q, 1002),
        PIN(JXOT_MODEL_Q, 1003),
        PIN(JXOT_LOCAL_Q, 1004),
        PIN(JXOT_REMOTE_Q, 1005),
        PIN(JXOT_SENDER_CHANNEL, 1007),
        PIN(JXOT_SERVER_CHANNEL, 1008),
        PIN(JXOT_REQUESTER_CHANNEL, 1009),
        PIN(JXOT_RECEIVER_CHANNEL, 1010),
        PIN(JXOT_CURRENT_CHANNEL, 1011),
        PIN(JXOT_SAVED_CHANNEL, 1012),
        PIN(JXOT_SVRCONN_CHANNEL, 1013),
        PIN(JXOT_CLNTCONN_CHANNEL, 1014),
        PIN(JXOT_SHORT_CHANNEL, 1015),
        PIN(JXPL_XRS, 1),
        PIN(JXPL_VRX, 1),
        PIN(JXPL_VR3, 2),
        PIN(JXPL_UNIX, 3),
        PIN(JXPL_VR500, 4),
        PIN(JXPL_WINDOWS, 5),
        PIN(JXPL_WINDOWS_NT, 11),
        PIN(JXPL_VMS, 12),
        PIN(JXPL_NSK, 13),
        PIN(JXQMDEF_PLATFORM, 11),
        PIN(JXQMDEF_COMMAND_LEVEL, 710),
        PIN(JXQMDEF_CCSID, 437),
        PIN(JXQMDEF_PORT, 17400),
        PIN(JXQMDEF_MAX_MSG_LENGTH, 4194304),
        PIN(JXCHT_SENDER, 1),
        PIN(JXCHT_SERVER, 2),
        PIN(JXCHT_RECEIVER, 3),
        PIN(JXCHT_REQUESTER, 4),
        PIN(JXCHT_ALL, 5),
        PIN(JXCHT_CLNTCONN, 6),
        PIN(JXCHT_SVRCONN, 7),
        PIN(JXCHT_CLUSRCVR, 8),
        PIN(JXCHT_CLUSSDR, 9),
        PIN(JXXPT_LU62, 1),
        PIN(JXXPT_TCP, 2),
        PIN(JXXPT_NETBIOS, 3),
        PIN(JXXPT_SPX, 4),
        PIN(JXQT_LOCAL, 1),
        PIN(JXQT_MODEL, 2),
        PIN(JXQT_ALIAS, 3),
        PIN(JXQT_REMOTE, 6),
        PIN(JXQT_CLUSTER, 7),
        PIN(JXQA_GET_ALLOWED, 0),
        PIN(JXQA_GET_INHIBITED, 1),
        PIN(JXQA_PUT_ALLOWED, 0),
        PIN(JXQA_PUT_INHIBITED, 1),
    });
}

// Order is pinned as well as value because several types share a number: 2 belongs to JXAT_XRS,
// JXAT_VR280 and JXAT_VRX, 6 to JXAT_ELQ and JXAT_UNIX, 11 to JXAT_WINDOWS_NT and JXAT_DEFAULT,
// and 13 to JXAT_GUARDIAN and JXAT_NSK. Sorting the list or moving a row can change the name that
// a lookup by value gives, even though no number has changed.
TEST(JxConstants, ApplicationTypesInTableOrder) {
    const std::pair<const char*, long long> types[] = {
        {"JXAT_ELQ", 6},           {"JXAT_BATCH", 32},
        {"JXAT_BROKER", 26},       {"JXAT_CHANNEL_INITIATOR", 30},
        {"JXAT_TRX", 1},           {"JXAT_TRX_BRIDGE", 21},
        {"JXAT_TRX_KVE", 10},      {"JXAT_DOS", 5},
        {"JXAT_DQM", 29},          {"JXAT_GUARDIAN", 13},
        {"JXAT_HDX", 3},           {"JXAT_HDX_BRIDGE", 19},
        {"JXAT_JAVA", 28},         {"JXAT_XRS", 2},
        {"JXAT_PELMAR_AGENT", 22}, {"JXAT_NO_CONTEXT", 0},
        {"JXAT_NSK", 13},          {"JXAT_VR3", 4},
        {"JXAT_VR280", 2},         {"JXAT_VR500", 8},
        {"JXAT_QMGR", 7},          {"JXAT_QLT_BATCH", 33},
        {"JXAT_HCW", 34},          {"JXAT_UNIX", 6},
        {"JXAT_UNKNOWN", -1},      {"JXAT_USER", 25},
        {"JXAT_VMS", 12},          {"JXAT_VOS", 14},
        {"JXAT_WINDOWS", 9},       {"JXAT_WINDOWS_NT", 11},
        {"JXAT_PZK", 31},          {"JXAT_DRN", 20},
        {"JXAT_VRX", 2},           {"JXAT_DEFAULT", 11}};
    std::vector<const JXConstRow*> rows = Family(JXFAM_AT);
    ASSERT_EQ(rows.size(), std::size(types));
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_STREQ(rows[i]->name, types[i].first);
        EXPECT_EQ(rows[i]->value, types[i].second) << types[i].first;
    }
    // By value the first row wins: 2 is XRS, 11 Windows NT.
    EXPECT_STREQ(FirstRow({JXFAM_AT}, 2)->name, "JXAT_XRS");
    // JXAT_DEFAULT is the last row of the family. Moving it ahead of JXAT_WINDOWS_NT would make a
    // lookup of 11 answer with the default's name instead.
    EXPECT_STREQ(FirstRow({JXFAM_AT}, 11)->name, "JXAT_WINDOWS_NT");
}

// The qualifiers are numbered without gaps from 1 to 23 in list order, so a row inserted in the
// middle would shift the later ones away from their expected numbers. The channel error ids are
// sparse, so for them the test checks the count, the range, both ends and a few samples.
TEST(JxConstants, ReasonQualifiersAndChannelErrorIds) {
    const char* qualifiers[] = {
        "CONN_NOT_AUTHORIZED",      "OPEN_NOT_AUTHORIZED",     "CLOSE_NOT_AUTHORIZED",
        "CMD_NOT_AUTHORIZED",       "Q_MGR_STOPPING",          "Q_MGR_QUIESCING",
        "CHANNEL_STOPPED_OK",       "CHANNEL_STOPPED_ERROR",   "CHANNEL_STOPPED_RETRY",
        "CHANNEL_STOPPED_DISABLED", "BRIDGE_STOPPED_OK",       "BRIDGE_STOPPED_ERROR",
        "SSL_HANDSHAKE_ERROR",      "SSL_CIPHER_SPEC_ERROR",   "SSL_CLIENT_AUTH_ERROR",
        "SSL_PEER_NAME_ERROR",      "SUB_NOT_AUTHORIZED",      "SUB_DEST_NOT_AUTHORIZED",
        "SSL_UNKNOWN_REVOCATION",   "SYS_CONN_NOT_AUTHORIZED", "CHANNEL_BLOCKED_ADDRESS",
        "CHANNEL_BLOCKED_USERID",   "CHANNEL_BLOCKED_NOACCESS"};
    std::vector<const JXConstRow*> rq = Family(JXFAM_RQ);
    ASSERT_EQ(rq.size(), std::size(qualifiers));
    for (size_t i = 0; i < rq.size(); ++i) {
        EXPECT_EQ(rq[i]->name, std::string("JXRQ_") + qualifiers[i]);
        EXPECT_EQ(rq[i]->value, static_cast<long long>(i + 1));
    }

    std::vector<const JXConstRow*> che = Family(JXFAM_CHE);
    // The size is asserted before front and back are used further down, which must not be called
    // on an empty vector.
    ASSERT_EQ(che.size(), 394u);
    for (const JXConstRow* r : che)
        EXPECT_EQ(r->value & 0xF000, 0x9000) << r->name;
    // The samples show that a text does not identify an id: 0x9226 and 0x9239 both read "Bad
    // Listener Parm Format". Lookups therefore have to go from the number to the text and not the
    // other way.
    const std::pair<long long, const char*> named[] = {
        {0x9001, "Normal Channel End"},       {0x9999, "Abnormal Channel End"},
        {0x9202, "Host Not Available"},       {0x9226, "Bad Listener Parm Format"},
        {0x9239, "Bad Listener Parm Format"}, {0x9498, "Invalid Jxcd"},
        {0x9599, "Jxopen Failed Auth"},       {0x9912, "Wait Channel Fail"}};
    for (const auto& [value, text] : named) {
        const JXConstRow* r = FirstRow({JXFAM_CHE}, value);
        ASSERT_NE(r, nullptr) << value;
        EXPECT_STREQ(r->text, text);
    }
    EXPECT_EQ(che.front()->value, 0x9001);
    // The last row is not the highest id, since 0x9999 is in the family too. The rows are thus not
    // in ascending order throughout, and a binary search over them would be wrong.
    EXPECT_EQ(che.back()->value, 0x9912);
}

// Zero has different meanings among the handles. JXHC_DEF_HCONN is 0 and so is JXHM_NONE, while
// the unusable connection and object handles are -1, so a test for zero does not detect an
// unusable connection. JXSO_NON_DURABLE is 0 as well and shows only as the absence of the 0x8 bit
// of JXSO_DURABLE. JXSO_FAIL_IF_QUIESCING and JXSRO_FAIL_IF_QUIESCING use 0x2000, the same bit as
// in the open, get and put options.
TEST(JxConstants, ConnectSubscribeAndCallbackValues) {
    ExpectPins({
        PIN(JXCNO_STANDARD_BINDING, 0),
        PIN(JXCNO_FASTPATH_BINDING, 1),
        PIN(JXCNO_HANDLE_SHARE_NONE, 32),
        PIN(JXCNO_HANDLE_SHARE_BLOCK, 64),
        PIN(JXCNO_HANDLE_SHARE_NO_BLOCK, 128),
        PIN(JXCNO_SHARED_BINDING, 256),
        PIN(JXCNO_ISOLATED_BINDING, 512),
        PIN(JXCNO_RECONNECT, 0x1000000),
        PIN(JXCNO_RECONNECT_Q_MGR, 0x4000000),
        PIN(JXCSP_AUTH_USER_ID_AND_PWD, 1),
        PIN(JXAIT_CRL_LDAP, 1),
        PIN(JXSO_ALTER, 1),
        PIN(JXSO_CREATE, 2),
        PIN(JXSO_RESUME, 4),
        PIN(JXSO_GROUP_SUB, 0x10),
        PIN(JXSO_MANAGED, 0x20),
        PIN(JXSO_SET_IDENTITY_CONTEXT, 0x40),
        PIN(JXSO_FIXED_USERID, 0x100),
        PIN(JXSO_ANY_USERID, 0x200),
        PIN(JXSO_PUBLICATIONS_ON_REQUEST, 0x800),
        PIN(JXSO_NEW_PUBLICATIONS_ONLY, 0x1000),
        PIN(JXSO_ALTERNATE_USER_AUTHORITY, 0x40000),
        PIN(JXSO_WILDCARD_CHAR, 0x100000),
        PIN(JXSO_WILDCARD_TOPIC, 0x200000),
        PIN(JXSO_SET_CORREL_ID, 0x400000),
        PIN(JXSO_NONE, 0),
        PIN(JXSO_NON_DURABLE, 0),
        PIN(JXSO_DURABLE, 0x8),
        PIN(JXSO_NO_MULTICAST, 0x80),
        PIN(JXSO_FAIL_IF_QUIESCING, 0x2000),
        PIN(JXSO_SCOPE_QMGR, 0x4000000),
        PIN(JXSO_NO_READ_AHEAD, 0x8000000),
        PIN(JXSO_READ_AHEAD, 0x10000000),
        PIN(JXSR_ACTION_PUBLICATION, 1),
        PIN(JXSRO_NONE, 0),
        PIN(JXSRO_FAIL_IF_QUIESCING, 0x2000),
        PIN(JXCBT_MESSAGE_CONSUMER, 1),
        PIN(JXCBT_EVENT_HANDLER, 2),
        PIN(JXOP_REGISTER, 0x100),
        PIN(JXOP_DEREGISTER, 0x200),
        PIN(JXOP_START, 1),
        PIN(JXOP_STOP, 4),
        PIN(JXOP_SUSPEND, 0x10000),
        PIN(JXOP_RESUME, 0x20000),
        PIN(JXSTAT_TYPE_ASYNC_ERROR, 1),
        PIN(JXTYPE_BOOLEAN, 4),
        PIN(JXTYPE_BYTE_STRING, 8),
        PIN(JXTYPE_INT32, 32),
        PIN(JXTYPE_INT64, 64),
        PIN(JXTYPE_STRING, 1024),
        PIN(JXHC_UNUSABLE_HCONN, -1),
        PIN(JXHO_UNUSABLE_HOBJ, -1),
        PIN(JXHC_DEF_HCONN, 0),
        PIN(JXHM_NONE, 0),
    });
}

// The command numbers have no pattern to compute from. For a queue, change, create and delete are
// 8, 11 and 12, while for a subscription create is 177 and change 178. The storage class commands
// lie at 1100 to 1103, beyond the block of 1000 to 1027 that is checked by text below.
TEST(JxConstants, CommandFormatTypesAndCommands) {
    ExpectPins({
        PIN(JXCFT_COMMAND, 1),
        PIN(JXCFT_RESPONSE, 2),
        PIN(JXCFT_INTEGER, 3),
        PIN(JXCFT_STRING, 4),
        PIN(JXCFT_INTEGER_LIST, 5),
        PIN(JXCFT_STRING_LIST, 6),
        PIN(JXCFT_INTEGER_FILTER, 7),
        PIN(JXCFT_BYTE_STRING, 9),
        PIN(JXCFC_LAST, 1),
        PIN(JXCFC_NOT_LAST, 0),
        PIN(JXCFH_STRUC_LENGTH, 36),
        PIN(JXCFH_VERSION_1, 1),
        PIN(JXCMD_CHANGE_Q_MGR, 1),
        PIN(JXCMD_INQUIRE_Q_MGR, 2),
        PIN(JXCMD_CHANGE_PROCESS, 3),
        PIN(JXCMD_CREATE_PROCESS, 5),
        PIN(JXCMD_DELETE_PROCESS, 6),
        PIN(JXCMD_INQUIRE_PROCESS, 7),
        PIN(JXCMD_CHANGE_Q, 8),
        PIN(JXCMD_CLEAR_Q, 9),
        PIN(JXCMD_CREATE_Q, 11),
        PIN(JXCMD_DELETE_Q, 12),
        PIN(JXCMD_INQUIRE_Q, 13),
        PIN(JXCMD_RESET_Q_STATS, 17),
        PIN(JXCMD_CHANGE_CHANNEL, 21),
        PIN(JXCMD_CREATE_CHANNEL, 23),
        PIN(JXCMD_DELETE_CHANNEL, 24),
        PIN(JXCMD_INQUIRE_CHANNEL, 25),
        PIN(JXCMD_PING_CHANNEL, 26),
        PIN(JXCMD_RESET_CHANNEL, 27),
        PIN(JXCMD_START_CHANNEL, 28),
        PIN(JXCMD_STOP_CHANNEL, 29),
        PIN(JXCMD_START_CHANNEL_LISTENER, 31),
        PIN(JXCMD_CHANGE_NAMELIST, 32),
        PIN(JXCMD_CREATE_NAMELIST, 34),
        PIN(JXCMD_DELETE_NAMELIST, 35),
        PIN(JXCMD_INQUIRE_NAMELIST, 36),
        PIN(JXCMD_ESCAPE, 38),
        PIN(JXCMD_RESOLVE_CHANNEL, 39),
        PIN(JXCMD_INQUIRE_Q_STATUS, 41),
        PIN(JXCMD_INQUIRE_CHANNEL_STATUS, 42),
        PIN(JXCMD_DEREGISTER_PUBLISHER, 61),
        PIN(JXCMD_DEREGISTER_SUBSCRIBER, 62),
        PIN(JXCMD_PUBLISH, 63),
        PIN(JXCMD_REGISTER_PUBLISHER, 64),
        PIN(JXCMD_REGISTER_SUBSCRIBER, 65),
        PIN(JXCMD_REQUEST_UPDATE, 66),
        PIN(JXCMD_ACTIVITY_MSG, 69),
        PIN(JXCMD_INQUIRE_CLUSTER_Q_MGR, 70),
        PIN(JXCMD_RESUME_Q_MGR_CLUSTER, 71),
        PIN(JXCMD_SUSPEND_Q_MGR_CLUSTER, 72),
        PIN(JXCMD_REFRESH_CLUSTER, 73),
        PIN(JXCMD_RESET_CLUSTER, 74),
        PIN(JXCMD_CHANGE_AUTH_INFO, 79),
        PIN(JXCMD_CREATE_AUTH_INFO, 81),
        PIN(JXCMD_DELETE_AUTH_INFO, 82),
        PIN(JXCMD_INQUIRE_AUTH_INFO, 83),
        PIN(JXCMD_INQUIRE_CONNECTION, 85),
        PIN(JXCMD_STOP_CONNECTION, 86),
        PIN(JXCMD_INQUIRE_AUTH_RECS, 87),
        PIN(JXCMD_DELETE_AUTH_REC, 89),
        PIN(JXCMD_SET_AUTH_REC, 90),
        PIN(JXCMD_CHANGE_LISTENER, 93),
        PIN(JXCMD_CREATE_LISTENER, 95),
        PIN(JXCMD_DELETE_LISTENER, 96),
        PIN(JXCMD_INQUIRE_LISTENER, 97),
        PIN(JXCMD_INQUIRE_LISTENER_STATUS, 98),
        PIN(JXCMD_CHANGE_CF_STRUC, 101),
        PIN(JXCMD_CREATE_CF_STRUC, 108),
        PIN(JXCMD_DELETE_CF_STRUC, 112),
        PIN(JXCMD_INQUIRE_CF_STRUC, 115),
        PIN(JXCMD_STOP_CHANNEL_LISTENER, 142),
        PIN(JXCMD_CHANGE_SERVICE, 149),
        PIN(JXCMD_CREATE_SERVICE, 151),
        PIN(JXCMD_DELETE_SERVICE, 152),
        PIN(JXCMD_INQUIRE_SERVICE, 153),
        PIN(JXCMD_INQUIRE_SERVICE_STATUS, 154),
        PIN(JXCMD_START_SERVICE, 155),
        PIN(JXCMD_STOP_SERVICE, 156),
        PIN(JXCMD_CHANGE_TOPIC, 170),
        PIN(JXCMD_CREATE_TOPIC, 172),
        PIN(JXCMD_DELETE_TOPIC, 173),
        PIN(JXCMD_INQUIRE_TOPIC, 174),
        PIN(JXCMD_INQUIRE_SUBSCRIPTION, 176),
        PIN(JXCMD_CREATE_SUBSCRIPTION, 177),
        PIN(JXCMD_CHANGE_SUBSCRIPTION, 178),
        PIN(JXCMD_DELETE_SUBSCRIPTION, 179),
        PIN(JXCMD_INQUIRE_SUB_STATUS, 182),
        PIN(JXCMD_INQUIRE_TOPIC_STATUS, 183),
        PIN(JXCMD_CREATE_COMM_INFO, 190),
        PIN(JXCMD_INQUIRE_COMM_INFO, 191),
        PIN(JXCMD_CHANGE_COMM_INFO, 192),
        PIN(JXCMD_DELETE_COMM_INFO, 194),
        PIN(JXCMD_SET_CHLAUTH_REC, 203),
        PIN(JXCMD_INQUIRE_CHLAUTH_RECS, 204),
        PIN(JXCMD_INQUIRE_STGCLASS, 1100),
        PIN(JXCMD_CHANGE_STGCLASS, 1101),
        PIN(JXCMD_DELETE_STGCLASS, 1102),
        PIN(JXCMD_CREATE_STGCLASS, 1103),
    });
    // These 28 codes have no pins. What is required is that each has a row, so that a gap in the
    // block fails, and that its text starts with the common prefix.
    for (long long code = 1000; code <= 1027; ++code) {
        const JXConstRow* r = FirstRow({JXFAM_CMD}, code);
        ASSERT_NE(r, nullptr) << code;
        // rfind with start position 0 can only match at the very beginning, which makes it a
        // prefix test. The remainder of the text is not compared.
        EXPECT_EQ(std::string(r->text).rfind("(Internal) Cluster: ", 0), 0u) << code;
    }
    // The texts use short forms, "Q" for a queue and "QMgr" for a queue manager, which these
    // samples hold fixed. They are looked up by number, so a text moved to a neighbouring command
    // fails too.
    EXPECT_STREQ(FirstRow({JXFAM_CMD}, 8)->text, "Change Q");
    EXPECT_STREQ(FirstRow({JXFAM_CMD}, 1)->text, "Change QMgr");
    EXPECT_STREQ(FirstRow({JXFAM_CMD}, 9)->text, "Clear Q");
    EXPECT_STREQ(FirstRow({JXFAM_CMD}, 70)->text, "Inquire Cluster QMgr");
    EXPECT_STREQ(FirstRow({JXFAM_CMD}, 63)->text, "Publish");
    EXPECT_STREQ(FirstRow({JXFAM_CMD}, 69)->text, "Activity Message");
}

// JXIA_FIRST to JXIA_LAST spans 1 to 2000 and JXCA_FIRST to JXCA_LAST 2001 to 4000. The other
// integer and character ids pinned here fall in the same two ranges, for example 1511 for
// JXIACH_CHANNEL_TYPE and 3501 for JXCACH_CHANNEL_NAME. JXIACF_OBJECT_SEPARATOR at 301162 is an
// exception, so an upper limit of 2000 does not hold for integer ids. The byte string ids lie
// apart, at 7006 and 7016. JXIACF_ERROR_ID and JXIACF_ERROR_IDENTIFIER are two names for 1013.
TEST(JxConstants, ParameterIdsAndSelectors) {
    ExpectPins({
        PIN(JXIA_APPL_TYPE, 1),
        PIN(JXIA_CURRENT_Q_DEPTH, 3),
        PIN(JXIA_DEF_PERSISTENCE, 5),
        PIN(JXIA_INHIBIT_GET, 9),
        PIN(JXIA_INHIBIT_PUT, 10),
        PIN(JXIA_MAX_Q_DEPTH, 15),
        PIN(JXIA_OPEN_INPUT_COUNT, 17),
        PIN(JXIA_Q_TYPE, 20),
        PIN(JXIA_COMMAND_LEVEL, 31),
        PIN(JXIA_PLATFORM, 32),
        PIN(JXIA_MAX_UNCOMMITTED_MSGS, 33),
        PIN(JXIA_ACCOUNTING_CONN_OVERRIDE, 136),
        PIN(JXIA_FIRST, 1),
        PIN(JXIA_LAST, 2000),
        PIN(JXCA_FIRST, 2001),
        PIN(JXCA_LAST, 4000),
        PIN(JXCA_APPL_ID, 2001),
        PIN(JXCA_DEAD_LETTER_Q_NAME, 2006),
        PIN(JXCA_NAMELIST_NAME, 2010),
        PIN(JXCA_PROCESS_NAME, 2012),
        PIN(JXCA_Q_MGR_NAME, 2015),
        PIN(JXCA_Q_NAME, 2016),
        PIN(JXCA_REMOTE_Q_MGR_NAME, 2017),
        PIN(JXCA_NAMES, 2020),
        PIN(JXCA_STORAGE_CLASS, 2022),
        PIN(JXCA_CLUSTER_Q_MGR_NAME, 2031),
        PIN(JXCA_CF_STRUC_NAME, 2039),
        PIN(JXCA_AUTH_INFO_NAME, 2045),
        PIN(JXCA_LDAP_USER_NAME, 2047),
        PIN(JXCA_LDAP_PASSWORD, 2048),
        PIN(JXCA_SSL_KEY_REPOSITORY, 2049),
        PIN(JXCA_AUTH_INFO_CONN_NAME, 2053),
        PIN(JXCA_SERVICE_NAME, 2077),
        PIN(JXCA_TOPIC_STRING, 2094),
        PIN(JXIACF_EVENT_APPL_TYPE, 1010),
        PIN(JXIACF_EVENT_ORIGIN, 1011),
        PIN(JXIACF_PARAMETER_ID, 1012),
        PIN(JXIACF_ERROR_ID, 1013),
        PIN(JXIACF_ERROR_IDENTIFIER, 1013),
        PIN(JXIACF_SELECTOR, 1014),
        PIN(JXIACF_OBJECT_TYPE, 1016),
        PIN(JXIACF_ESCAPE_TYPE, 1017),
        PIN(JXIACF_ERROR_OFFSET, 1018),
        PIN(JXIACF_REASON_QUALIFIER, 1020),
        PIN(JXIACF_COMMAND, 1021),
        PIN(JXIACF_CONV_REASON_CODE, 1072),
        PIN(JXIACF_REGISTRATION_OPTIONS, 1081),
        PIN(JXIACF_PUBLICATION_OPTIONS, 1082),
        PIN(JXIACF_CLUSTER_INFO, 1083),
        PIN(JXIACF_ACTION, 1086),
        PIN(JXIACF_BROKER_COUNT, 1088),
        PIN(JXIACF_APPL_COUNT, 1089),
        PIN(JXIACF_ANONYMOUS_COUNT, 1090),
        PIN(JXIACF_REG_REG_OPTIONS, 1091),
        PIN(JXIACF_Q_STATUS_TYPE, 1103),
        PIN(JXIACF_CONN_INFO_TYPE, 1110),
        PIN(JXIACF_ENTITY_TYPE, 1118),
        PIN(JXIACF_REASON_CODE, 1254),
        PIN(JXIACF_DURABLE_SUBSCRIPTION, 1274),
        PIN(JXIACF_SUB_TYPE, 1289),
        PIN(JXIACF_TOPIC_STATUS_TYPE, 1302),
        PIN(JXIACF_OBJECT_SEPARATOR, 301162),
        PIN(JXIACF_ALL, 1009),
        PIN(JXIACF_Q_MGR_ATTRS, 1001),
        PIN(JXIACF_Q_ATTRS, 1002),
        PIN(JXCACF_ESCAPE_TEXT, 3014),
        PIN(JXCACF_STREAM_NAME, 3030),
        PIN(JXCACF_TOPIC, 3031),
        PIN(JXCACF_PUBLISH_TIMESTAMP, 3034),
        PIN(JXCACF_SUPPORTED_STREAM_NAME, 3036),
        PIN(JXCACF_REG_TIME, 3038),
        PIN(JXCACF_REG_USER_ID, 3039),
        PIN(JXCACF_REG_Q_MGR_NAME, 3042),
        PIN(JXCACF_REG_Q_NAME, 3043),
        PIN(JXCACF_REG_CORREL_ID, 3044),
        PIN(JXCACF_OBJECT_NAME, 3046),
        PIN(JXCACF_SUBSCRIPTION_NAME, 3052),
        PIN(JXCACF_REG_SUB_NAME, 3053),
        PIN(JXCACF_SUBSCRIPTION_IDENTITY, 3054),
        PIN(JXCACF_SUBSCRIPTION_USER_DATA, 3056),
        PIN(JXCACF_REG_SUB_USER_DATA, 3057),
        PIN(JXCACF_PRINCIPAL_ENTITY_NAMES, 3065),
        PIN(JXCACF_GROUP_ENTITY_NAMES, 3066),
        PIN(JXCACF_ENTITY_NAME, 3068),
        PIN(JXCACF_SUB_NAME, 3152),
        PIN(JXCACF_FROM_OBJECT_NAME, 3301),
        PIN(JXCACF_TO_OBJECT_NAME, 3302),
        PIN(JXIACH_CHANNEL_TYPE, 1511),
        PIN(JXIACH_CHANNEL_TABLE, 1526),
        PIN(JXIACH_HDR_COMPRESSION, 1575),
        PIN(JXIACH_MSG_COMPRESSION, 1576),
        PIN(JXCACH_CHANNEL_NAME, 3501),
        PIN(JXCACH_XMIT_Q_NAME, 3505),
        PIN(JXCACH_CONNECTION_NAME, 3506),
        PIN(JXCACH_MSG_EXIT_NAME, 3509),
        PIN(JXCACH_SEND_EXIT_NAME, 3510),
        PIN(JXCACH_RCV_EXIT_NAME, 3511),
        PIN(JXCACH_MSG_EXIT_USER_DATA, 3514),
        PIN(JXCACH_SEND_EXIT_USER_DATA, 3515),
        PIN(JXCACH_RCV_EXIT_USER_DATA, 3516),
        PIN(JXCACH_SSL_CIPHER_SPEC, 3544),
        PIN(JXCACH_SSL_SHORT_PEER_NAME, 3547),
        PIN(JXCACH_LISTENER_NAME, 3554),
        PIN(JXBACF_CONNECTION_ID, 7006),
        PIN(JXBACF_SUB_ID, 7016),
    });
    struct Text {
        long long id;
        const char* text;
    } texts[] = {{2016, "Q Name"},       {1012, "Parameter ID"},
                 {1013, "Error Id"},     {1014, "Selector"},
                 {1, "Appl Type"},       {20, "Q Type"},
                 {1021, "Command"},      {1020, "Reason Qualifier"},
                 {1254, "Reason Code"},  {1072, "Conversion Reason"},
                 {1511, "Channel Type"}, {3, "Current Q Depth"},
                 {2015, "QMgr Name"},    {2001, "Appl Id"}};
    // The six families are searched as one number space. The byte string ids are left out, and
    // none of the sample ids belongs to them.
    const std::initializer_list<JXConstFamily> ids = {JXFAM_IA,   JXFAM_CA,   JXFAM_IACF,
                                                      JXFAM_CACF, JXFAM_IACH, JXFAM_CACH};
    for (const Text& t : texts) {
        // FirstRow does not fit here, because a number can belong to more than one row and one of
        // them may have no text. Id 1 is both JXIA_APPL_TYPE and JXIA_FIRST, and 2001 is both
        // JXCA_APPL_ID and JXCA_FIRST. The loop skips rows with an empty text and keeps the first
        // of the others. It reads text[0], so a row without a text must hold an empty string and
        // not a null pointer.
        const JXConstRow* found = nullptr;
        for (const JXConstRow& r : kRows)
            for (JXConstFamily f : ids)
                if (!found && r.family == f && r.value == t.id && r.text[0] != '\0') found = &r;
        // Fails both when the id has no row and when its rows have no text, and stops before the
        // pointer is read.
        ASSERT_NE(found, nullptr) << t.id;
        EXPECT_STREQ(found->text, t.text) << t.id;
    }
}

// These constants are strings that must match the names of existing objects exactly, capitals and
// dots included, so the generated constants themselves are compared and not just their rows.
TEST(JxConstants, SystemObjectNames) {
    EXPECT_STREQ(JXSN_ADMIN_COMMAND_QUEUE, "SYSTEM.ADMIN.COMMAND.QUEUE");
    EXPECT_STREQ(JXSN_COMMAND_INPUT, "SYSTEM.COMMAND.INPUT");
    EXPECT_STREQ(JXSN_BROKER_CONTROL_QUEUE, "SYSTEM.BROKER.CONTROL.QUEUE");
    EXPECT_STREQ(JXSN_BROKER_ADMIN_STREAM, "SYSTEM.BROKER.ADMIN.STREAM");
    EXPECT_STREQ(JXSN_BROKER_DEFAULT_STREAM, "SYSTEM.BROKER.DEFAULT.STREAM");
    EXPECT_STREQ(JXSN_DEFAULT_MODEL_QUEUE, "SYSTEM.DEFAULT.MODEL.QUEUE");
    EXPECT_STREQ(JXSN_MONITOR_QUEUE, "TARVO");
    int defaults = 0;
    for (const JXConstRow* r : Family(JXFAM_SYSN)) {
        std::string name = r->text;
        // 48 is the queue name length pinned as JX_Q_NAME_LENGTH. A longer name would not fit a
        // field of that size.
        EXPECT_LE(name.size(), 48u) << r->name;
        // Both prefixes are needed and no name is counted twice: after "SYSTEM.DEF" the one goes
        // on with "AULT." and the other with a dot, so a name can match at most one of them.
        if (name.rfind("SYSTEM.DEFAULT.", 0) == 0 || name.rfind("SYSTEM.DEF.", 0) == 0) ++defaults;
    }
    // A default object added to or dropped from the list changes this number, and so does a name
    // whose prefix is altered by mistake.
    EXPECT_EQ(defaults, 22);
}

// What the tables made from the list rely on.
TEST(JxConstantList, NamesAreUniqueAndEveryOptionIsOneDistinctBit) {
    std::set<std::string> names;
    for (const JXConstRow& r : kRows) {
        // insert reports false in second when the name is already in the set. The names are
        // compared across families, since each becomes a constant in the same scope.
        EXPECT_TRUE(names.insert(r.name).second) << r.name;
    }

    // Report options are not in this list because some of them are combinations by design; they
    // are checked separately below. Families of plain values, such as message types, are left out
    // as well.
    for (JXConstFamily family : {JXFAM_OO, JXFAM_CO, JXFAM_GMO, JXFAM_PMO, JXFAM_SO, JXFAM_MO,
                                 JXFAM_MF, JXFAM_CNO, JXFAM_SRO, JXFAM_OP, JXFAM_CBDO}) {
        // A fresh map for each family, because the same bit may be used again in another one:
        // 0x2000 is the quiescing option in several of them.
        std::map<long long, std::string> bits;
        for (const JXConstRow* r : Family(family)) {
            // Zero names such as JXSO_NONE and JXSO_NON_DURABLE may repeat within a family, so
            // they take no part in the check for repeated bits.
            if (r->value == 0) continue;
            // Subtracting 1 clears the lowest set bit and sets those below it, so the AND is zero
            // just for a single bit: 0x40 & 0x3F is 0, while 6 & 5 leaves 4.
            EXPECT_EQ(r->value & (r->value - 1), 0) << r->name << " is not a single bit";
            // emplace leaves an existing entry alone and returns an iterator to it, so on a repeat
            // the message can name the earlier row along with the later one.
            auto [it, fresh] = bits.emplace(r->value, r->name);
            EXPECT_TRUE(fresh) << r->name << " repeats " << it->second;
        }
    }
    // Report options: a WITH_DATA option holds its plain one, a WITH_FULL_DATA both.
    EXPECT_EQ(JXRO_COA_WITH_DATA & JXRO_COA, JXRO_COA);
    // A AND B equal to B means that B's bits are all contained in A. Code that asks whether a
    // report was requested can therefore test the plain option and also catch the forms with data.
    EXPECT_EQ(JXRO_COD_WITH_FULL_DATA & JXRO_COD_WITH_DATA, JXRO_COD_WITH_DATA);
    EXPECT_EQ(JXRO_EXPIRATION_WITH_FULL_DATA & JXRO_EXPIRATION_WITH_DATA,
              JXRO_EXPIRATION_WITH_DATA);
    EXPECT_EQ(JXRO_EXCEPTION_WITH_DATA & JXRO_EXCEPTION, JXRO_EXCEPTION);
    // The bit for passing the message id must lie outside the four full-data masks. Otherwise
    // asking for a report with full data would switch it on as a side effect.
    EXPECT_EQ(JXRO_PASS_MSG_ID & (JXRO_COA_WITH_FULL_DATA | JXRO_COD_WITH_FULL_DATA |
                                  JXRO_EXPIRATION_WITH_FULL_DATA | JXRO_EXCEPTION_WITH_FULL_DATA),
              0);
}

TEST(JxConstantList, ReasonValuesOnlyRepeatWhereAnotherNameIsPublished) {
    // The three reason families are counted together, since a lookup by code searches them
    // together.
    std::map<long long, int> seen;
    for (const JXConstRow& r : kRows)
        if (r.family == JXFAM_RC || r.family == JXFAM_RCCF || r.family == JXFAM_RCU)
            ++seen[r.value];
    for (const auto& [value, count] : seen) {
        // The condition is evaluated before the choice, so 2120 and 2192 must occur exactly twice
        // and each other value once. Dropping one of the two names fails just as an unplanned
        // repeat does.
        EXPECT_EQ(count, value == 2120 || value == 2192 ? 2 : 1) << value;
    }
    // The stand-in's own bands stay clear of every published reason.
    for (const JXConstRow& r : kRows) {
        // The bound applies to JXFAM_RC alone. The command format reasons start at 3001 and would
        // break it, and so would 33844, which means that the row for that code must belong to a
        // different family.
        if (r.family != JXFAM_RC || r.value < 2600) continue;
        // 2661 is the last number of the table of own reasons, 2600 + 61. It has to grow with that
        // table.
        EXPECT_LE(r.value, 2661) << r.name;
    }
}

TEST(JxConstantList, EveryFamilyHasRowsAndTheKindItsConstantsAreMadeOf) {
    // Indexed by the family number, so that number has to lie between 0 and JXFAM_COUNT - 1 for
    // each row.
    std::vector<int> count(JXFAM_COUNT);
    for (const JXConstRow& r : kRows)
        ++count[r.family];
    for (int f = 0; f < JXFAM_COUNT; ++f) {
        // The table is read by using the family as an index, as the prefix check below does. An
        // entry in the wrong slot would give a family the prefix and kind of another one, so
        // position and stored family must agree.
        EXPECT_EQ(JXConstFamilyTable[f].family, f);
        // Compares two truth values, so it fails in both directions: for one of the four string
        // families marked as numeric, and for another family marked as string.
        EXPECT_EQ(JXConstFamilyTable[f].kind == JXKIND_STR,
                  f == JXFAM_FMT || f == JXFAM_FMTX || f == JXFAM_SID || f == JXFAM_SYSN);
    }
    // Every name starts with its family's prefix.
    for (const JXConstRow& r : kRows) {
        const char* prefix = JXConstFamilyTable[r.family].prefix;
        // Compares the prefix length only, so the row's name may go on after it. The check catches
        // a row that was entered under the wrong family when the prefixes differ.
        EXPECT_EQ(std::strncmp(r.name, prefix, std::strlen(prefix)), 0) << r.name;
    }
    for (int f = 0; f < JXFAM_COUNT; ++f)
        EXPECT_GT(count[f], 0) << "family " << f;
    // Checked while compiling. decltype of a plain name gives its declared type with const, so the
    // constants must be typed objects: a macro standing for 0 would give int and be rejected. Both
    // the pointer and the characters of a format name are const.
    static_assert(std::is_same_v<decltype(JXFMT_ADMIN), const char* const>);
    static_assert(std::is_same_v<decltype(JXRC_NONE), const JXLONG>);
    static_assert(std::is_same_v<decltype(JXHM_NONE), const JXHMSG>);
}

} // namespace

namespace {

TEST(JxConstants, SelectorsOfferedByTheExerciser) {
    // The offered rows: 173 integer selectors in 1..246 and 82 character ones in 2001..2122,
    // each a number of its own (the range markers share theirs with the first selector).
    size_t integers = 0, characters = 0;
    // One set serves both families, so an integer selector and a character selector may not share
    // a number either.
    std::set<long long> seen;
    for (const JXConstRow& r : kRows) {
        std::string name = r.name;
        // The four range markers are skipped because they would break the checks below. JXIA_LAST
        // is 2000 and JXCA_LAST 4000, both outside the tested ranges, and the two FIRST markers
        // repeat the numbers 1 and 2001.
        if (name == "JXIA_LAST" || name == "JXCA_LAST" || name == "JXIA_FIRST" ||
            name == "JXCA_FIRST")
            continue;
        if (r.family == JXFAM_IA) {
            // The range has gaps, with 172 selectors counted among 246 numbers, so a number inside
            // it need not be a known selector.
            EXPECT_TRUE(r.value >= 1 && r.value <= 246) << r.name;
            ++integers;
        } else if (r.family == JXFAM_CA) {
            EXPECT_TRUE(r.value >= 2001 && r.value <= 2122) << r.name;
            ++characters;
        } else {
            continue;
        }
        EXPECT_TRUE(seen.insert(r.value).second) << r.name << " repeats " << r.value;
    }
    EXPECT_EQ(integers, 172u); // JXIA_FIRST is the 173rd
    // JXCA_FIRST was skipped above and makes up the 82nd row, in the same way as for the integer
    // selectors.
    EXPECT_EQ(characters, 81u);
    // Selectors take the number of the catalogue parameter with the same meaning.
    ExpectPins({
        PIN(JXIA_CODED_CHAR_SET_ID, 2),
        PIN(JXIA_DEF_INPUT_OPEN_OPTION, 4),
        PIN(JXIA_DEF_PRIORITY, 6),
        PIN(JXIA_DEFINITION_TYPE, 7),
        PIN(JXIA_HARDEN_GET_BACKOUT, 8),
        PIN(JXIA_MAX_HANDLES, 11),
        PIN(JXIA_USAGE, 12),
        PIN(JXIA_MAX_MSG_LENGTH, 13),
        PIN(JXIA_MAX_PRIORITY, 14),
        PIN(JXIA_MSG_DELIVERY_SEQUENCE, 16),
        PIN(JXIA_OPEN_OUTPUT_COUNT, 18),
        PIN(JXIA_SHAREABILITY, 23),
        PIN(JXIA_TRIGGER_CONTROL, 24),
        PIN(JXIA_TRIGGER_MSG_PRIORITY, 26),
        PIN(JXIA_TRIGGER_TYPE, 28),
        PIN(JXIA_TRIGGER_DEPTH, 29),
        PIN(JXIA_SYNCPOINT, 30),
        PIN(JXIA_CLUSTER_Q_TYPE, 59),
        PIN(JXIA_PUBSUB_MODE, 187),
        PIN(JXIA_BASE_TYPE, 193),
        PIN(JXCA_BASE_Q_NAME, 2002),
        PIN(JXCA_COMMAND_INPUT_Q_NAME, 2003),
        PIN(JXCA_CREATION_DATE, 2004),
        PIN(JXCA_CREATION_TIME, 2005),
        PIN(JXCA_INITIATION_Q_NAME, 2008),
        PIN(JXCA_REMOTE_Q_NAME, 2018),
        PIN(JXCA_TRIGGER_DATA, 2023),
        PIN(JXCA_XMIT_Q_NAME, 2024),
        PIN(JXCA_DEF_XMIT_Q_NAME, 2025),
        PIN(JXCA_ALTERATION_DATE, 2027),
        PIN(JXCA_ALTERATION_TIME, 2028),
        PIN(JXCA_CLUSTER_NAME, 2029),
        PIN(JXCA_Q_MGR_IDENTIFIER, 2032),
        PIN(JXCA_PARENT, 2102),
    });
}

// A number here has a meaning only together with its attribute: -3 is both JXMON_Q_MGR and
// JXCLWL_USEQ_AS_Q_MGR, and 0 occurs in many of the sets. Some sets skip a number, such as JXIT_
// from 2 to 4 and JXQSGD_ from 3 to 5, so the values must not be renumbered or generated by
// counting. The three JXADOPT_ values 2, 4 and 16 are single bits. JXXPT_DECNET and JXXPT_UDP
// continue after the transports 1 to 4 pinned with the object types.
TEST(JxConstants, AttributeValuesOfTheCatalogue) {
    ExpectPins({
        PIN(JXQDT_PREDEFINED, 1),
        PIN(JXQDT_PERMANENT_DYNAMIC, 2),
        PIN(JXQDT_TEMPORARY_DYNAMIC, 3),
        PIN(JXQDT_SHARED_DYNAMIC, 4),
        PIN(JXMDS_PRIORITY, 0),
        PIN(JXMDS_FIFO, 1),
        PIN(JXUS_NORMAL, 0),
        PIN(JXUS_TRANSMISSION, 1),
        PIN(JXTT_NONE, 0),
        PIN(JXTT_FIRST, 1),
        PIN(JXTT_EVERY, 2),
        PIN(JXTT_DEPTH, 3),
        PIN(JXTC_OFF, 0),
        PIN(JXTC_ON, 1),
        PIN(JXBND_BIND_ON_OPEN, 0),
        PIN(JXBND_BIND_NOT_FIXED, 1),
        PIN(JXIT_NONE, 0),
        PIN(JXIT_MSG_ID, 1),
        PIN(JXIT_CORREL_ID, 2),
        PIN(JXIT_MSG_TOKEN, 4),
        PIN(JXIT_GROUP_ID, 5),
        PIN(JXNPM_CLASS_NORMAL, 0),
        PIN(JXNPM_CLASS_HIGH, 10),
        PIN(JXQSGD_Q_MGR, 0),
        PIN(JXQSGD_COPY, 1),
        PIN(JXQSGD_SHARED, 2),
        PIN(JXQSGD_GROUP, 3),
        PIN(JXQSGD_PRIVATE, 5),
        PIN(JXQSGD_ALL, 6),
        PIN(JXMON_Q_MGR, -3),
        PIN(JXMON_LOW, 17),
        PIN(JXMON_MEDIUM, 33),
        PIN(JXMON_HIGH, 65),
        PIN(JXCLWL_USEQ_AS_Q_MGR, -3),
        PIN(JXCLWL_USEQ_LOCAL, 0),
        PIN(JXCLWL_USEQ_ANY, 1),
        PIN(JXSCO_Q_MGR, 1),
        PIN(JXSCO_CELL, 2),
        PIN(JXQA_SHAREABLE, 1),
        PIN(JXQA_NOT_SHAREABLE, 0),
        PIN(JXNT_Q, 1),
        PIN(JXNT_CLUSTER, 2),
        PIN(JXNT_AUTH_INFO, 4),
        PIN(JXADOPT_CHECK_Q_MGR_NAME, 2),
        PIN(JXADOPT_CHECK_NET_ADDR, 4),
        PIN(JXADOPT_TYPE_CLUSRCVR, 16),
        PIN(JXSVC_CONTROL_Q_MGR, 0),
        PIN(JXSVC_CONTROL_Q_MGR_START, 1),
        PIN(JXSVC_CONTROL_MANUAL, 2),
        PIN(JXIGQPA_ALTERNATE_OR_IGQ, 4),
        PIN(JXRCVTIME_EQUAL, 2),
        PIN(JXRECORDING_MSG, 2),
        PIN(JXRECORDING_Q, 1),
        PIN(JXPSM_ENABLED, 2),
        PIN(JXPROP_FORCE_JXRFH2, 3),
        PIN(JXREADA_BACKLOG, 4),
        PIN(JXCHS_INACTIVE, 0),
        PIN(JXCHS_RUNNING, 3),
        PIN(JXCHS_RETRYING, 5),
        PIN(JXCHS_STOPPED, 6),
        PIN(JXCHS_INITIALIZING, 13),
        PIN(JXXPT_DECNET, 5),
        PIN(JXXPT_UDP, 6),
        PIN(JXEVR_DISABLED, 0),
        PIN(JXEVR_ENABLED, 1),
        PIN(JXEVR_EXCEPTION, 2),
        PIN(JXEVR_NO_DISPLAY, 3),
        PIN(JXAIT_OCSP, 2),
        PIN(JXSVC_STATUS_STOPPED, 0),
        PIN(JXSVC_STATUS_RUNNING, 2),
    });
}

// These ids fill places between ids pinned earlier. JXIACF_Q_HANDLE and JXIACF_Q_STATUS, 1104 and
// 1105, follow JXIACF_Q_STATUS_TYPE at 1103, and JXCACF_EVENT_USER_ID at 3045 lies between
// JXCACF_REG_CORREL_ID and JXCACF_OBJECT_NAME. Neighbours often have similar names, so a slip by
// one would select a different parameter and not an invalid one.
TEST(JxConstants, ParameterIdsTheStandInNamesBesideTheSelectors) {
    ExpectPins({
        PIN(JXIA_DURABLE_SUB, 175),
        PIN(JXIA_INHIBIT_PUB, 181),
        PIN(JXIA_INHIBIT_SUB, 182),
        PIN(JXIA_WILDCARD_OPERATION, 216),
        PIN(JXCA_TOPIC_NAME, 2092),
        PIN(JXCA_COMM_INFO_NAME, 2110),
        PIN(JXCA_MODEL_DURABLE_Q, 2096),
        PIN(JXCA_MODEL_NON_DURABLE_Q, 2097),
        PIN(JXIACF_OPEN_TYPE, 1023),
        PIN(JXIACF_Q_MGR_DEFINITION_TYPE, 1084),
        PIN(JXIACF_SUSPEND, 1087),
        PIN(JXIACF_REFRESH_REPOSITORY, 1095),
        PIN(JXIACF_REMOVE_QUEUES, 1096),
        PIN(JXIACF_Q_HANDLE, 1104),
        PIN(JXIACF_Q_STATUS, 1105),
        PIN(JXIACF_CONN_INFO_CONN, 1111),
        PIN(JXIACF_CONN_INFO_HANDLE, 1112),
        PIN(JXIACF_CONN_INFO_ALL, 1113),
        PIN(JXIACF_AUTHORIZATION_LIST, 1115),
        PIN(JXIACF_AUTH_ADD_AUTHS, 1116),
        PIN(JXIACF_AUTH_REMOVE_AUTHS, 1117),
        PIN(JXIACF_AUTH_OPTIONS, 1228),
        PIN(JXIACF_DESTINATION_CLASS, 1273),
        PIN(JXIACF_TOPIC_STATUS, 1295),
        PIN(JXIACF_TOPIC_SUB, 1296),
        PIN(JXIACF_TOPIC_PUB, 1297),
        PIN(JXIACF_CHLAUTH_TYPE, 1352),
        PIN(JXIACF_CHLAUTH_MATCH, 1637),
        PIN(JXIACF_FORCE, 1005),
        PIN(JXIACF_REPLACE, 1006),
        PIN(JXIACF_MODE, 1008),
        PIN(JXCACF_OBJECT_Q_MGR_NAME, 3023),
        PIN(JXCACF_USER_IDENTIFIER, 3025),
        PIN(JXCACF_BRIDGE_NAME, 3029),
        PIN(JXCACF_AUTH_PROFILE_NAME, 3067),
        PIN(JXCACF_DESTINATION_Q_MGR, 3153),
        PIN(JXCACF_DESTINATION, 3154),
        PIN(JXCACF_SUB_SELECTOR, 3160),
        PIN(JXCACF_EVENT_USER_ID, 3045),
        PIN(JXCACF_EVENT_Q_MGR, 3047),
        PIN(JXIACH_XMIT_PROTOCOL_TYPE, 1501),
        PIN(JXIACH_BATCH_SIZE, 1502),
        PIN(JXIACH_DISC_INTERVAL, 1503),
        PIN(JXIACH_MSG_SEQUENCE_NUMBER, 1514),
        PIN(JXIACH_IN_DOUBT, 1516),
        PIN(JXIACH_PORT, 1522),
        PIN(JXIACH_CHANNEL_INSTANCE_TYPE, 1523),
        PIN(JXIACH_CHANNEL_STATUS, 1527),
        PIN(JXIACH_INDOUBT_STATUS, 1528),
        PIN(JXIACH_LISTENER_CONTROL, 1601),
        PIN(JXCACH_DESC, 3502),
        PIN(JXBACF_EVENT_ACCOUNTING_TOKEN, 7001),
        PIN(JXBACF_GENERIC_CONNECTION_ID, 7007),
    });
}

// The lengths differ by field and are not round multiples of each other: a date takes 12
// characters and a time 8, and a user id 12 against 28 for an application name. Code that copies
// into these fields has to use the constant for that very field.
TEST(JxConstants, FieldLengths) {
    ExpectPins({
        PIN(JX_Q_NAME_LENGTH, 48),
        PIN(JX_Q_MGR_NAME_LENGTH, 48),
        PIN(JX_CHANNEL_NAME_LENGTH, 20),
        PIN(JX_OBJECT_DESC_LENGTH, 64),
        PIN(JX_APPL_ID_LENGTH, 256),
        PIN(JX_ENV_DATA_LENGTH, 128),
        PIN(JX_USER_DATA_LENGTH, 128),
        PIN(JX_TRIGGER_DATA_LENGTH, 64),
        PIN(JX_CONN_NAME_LENGTH, 264),
        PIN(JX_DATE_LENGTH, 12),
        PIN(JX_TIME_LENGTH, 8),
        PIN(JX_TOPIC_STR_LENGTH, 10240),
        PIN(JX_USER_ID_LENGTH, 12),
        PIN(JX_APPL_NAME_LENGTH, 28),
        PIN(JX_MSG_ID_LENGTH, 24),
        PIN(JX_ACCOUNTING_TOKEN_LENGTH, 32),
    });
    // The fields of the descriptor are as long as the lengths say.
    EXPECT_EQ(sizeof(JXMD::ReplyToQ), size_t(JX_Q_NAME_LENGTH));
    // sizeof on a member needs no object and is settled while compiling. The field is exactly as
    // long as the constant, with no extra byte for a terminator, so a 12-character user id fills
    // it and reading it as a C string would run into the next field. The cast to size_t keeps the
    // comparison between unsigned numbers.
    EXPECT_EQ(sizeof(JXMD::UserIdentifier), size_t(JX_USER_ID_LENGTH));
    EXPECT_EQ(sizeof(JXMD::PutApplName), size_t(JX_APPL_NAME_LENGTH));
    // The channel definition is checked in the same way as the message descriptor. If a length
    // constant were changed without its field, a copy of that many bytes would write past the
    // field or leave its tail unset.
    EXPECT_EQ(sizeof(JXCD::ConnectionName), size_t(JX_CONN_NAME_LENGTH));
    EXPECT_EQ(sizeof(JXCD::ChannelName), size_t(JX_CHANNEL_NAME_LENGTH));
    EXPECT_EQ(sizeof(JXTM::ApplId), size_t(JX_APPL_ID_LENGTH));
}

} // namespace
