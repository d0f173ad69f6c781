// The code-to-name tables and their four lookups.
#include "lookup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// The count covers only the real rows; the row at rows[count] is the end row with a null name. The
// label is used in failure messages.
struct TableRef {
    const char* what;
    const LookupRow* rows;
    int count;
};

// Checks that loop over this list see only the tables named in it, so a new table has to be added
// here to be covered by them.
std::vector<TableRef> AllTables() {
    return {
        {"reasons", LookupReasons, LookupReasonCount},
        {"feedback", LookupFeedback, LookupFeedbackCount},
        {"parameters", LookupParameters, LookupParameterCount},
        {"commands", LookupCommands, LookupCommandCount},
        {"own commands", LookupOwnCommands, LookupOwnCommandCount},
        {"application types", LookupApplTypes, LookupApplTypeCount},
        {"queue types", LookupQueueTypes, LookupQueueTypeCount},
        {"reason qualifiers", LookupReasonQualifiers, LookupReasonQualifierCount},
        {"channel types", LookupChannelTypes, LookupChannelTypeCount},
        {"channel errors", LookupChannelErrors, LookupChannelErrorCount},
    };
}

std::string Str(const char* s) {
    return s ? s : "(null)";
}

// The length test has to come first: with a text shorter than the tail, the unsigned subtraction
// would wrap around to a huge position.
bool EndsWith(const std::string& text, const char* tail) {
    size_t n = strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

// Range markers (the first and last value of a band) carry no text.
bool IsRangeMarker(const char* name) {
    // Recognition goes by the ending of the name alone, so an ordinary row that ended in one of
    // these would be excused from having a text as well.
    std::string n = name;
    return EndsWith(n, "_FIRST") || EndsWith(n, "_LAST") || EndsWith(n, "_LAST_USED");
}

TEST(Lookup, EveryRowIsFoundByTheFirstRowWithItsValue) {
    // A row without a name in the middle of a table would hide every row after it.
    for (const TableRef& t : AllTables()) {
        ASSERT_GT(t.count, 0) << t.what;
        // Lookups take no count and stop at the null name, so this row must directly follow the
        // last counted one.
        EXPECT_EQ(t.rows[t.count].name, nullptr) << t.what << " has no end row";
        for (int i = 0; i < t.count; i++) {
            const LookupRow& row = t.rows[i];
            ASSERT_NE(row.name, nullptr) << t.what << " row " << i;
            // A row without a text holds an empty string, not null, so callers can print it
            // without a check.
            ASSERT_NE(row.text, nullptr) << t.what << " row " << i;
            // The earliest row with the same value is the one a search from the top reaches. For
            // the second row of 2120 the inner loop goes back to the first, and its name is
            // expected; for a value that occurs once, first stays i.
            int first = i;
            for (int j = 0; j < i; j++)
                if (t.rows[j].value == row.value) {
                    first = j;
                    break;
                }
            EXPECT_STREQ(FindValueName(t.rows, row.value), t.rows[first].name)
                << t.what << " value " << row.value;
        }
    }
}

// A code without a row gives an empty string rather than null, as 12345 and -1 show. The caller
// therefore cannot tell an unknown code from a range marker such as 900 by the text alone.
TEST(Lookup, ReasonTexts) {
    struct Case {
        int32_t code;
        const char* text;
    } cases[] = {
        {0, "OK"},
        {2033, "No message available."},
        {2120, "Converted message to big."}, // the first of its two rows
        {900, ""},                           // a range marker without text
        {999, ""},
        {12345, ""},
        {-1, ""},
        {2001, "Alias queue type error."},
        {2026, "JXMD error."},
        {2071, "Storage not available."},
        {2079, "Truncated message accepted."},
        {2080, "Truncated message failed."},
        {2085, "Unknown object name."},
        {2110, "Format error."},
        {2119, "Not converted."},
        {2035, "Not authorized."},
        {2053, "Queue full."},
        {2295, "Channel Acticated."},
        {2326, "Wrong bag type"},
        {4005, "Attr value error."},
        {33844, "Repository not available."},
        {10000, "No more parameters."},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(GetReasonText(c.code), c.text) << c.code;
}

TEST(Lookup, EveryReasonTheStandInCanGiveHasItsText) {
    struct Case {
        int32_t code;
        const char* text;
    } cases[] = {
        {2024, "Syncpoint limit reached."},
        {2602, "Connection broken."},
        {2634, "QMgr not available."},
        {2660, "JXSTS error."},
        {3300, "CFH length error."},
        {3357, "Not authorized."},
        {4100, "Object exists."},
        {4110, "Cluster unknown."},
        {3200, "None found."},
        {6119, "Unrecognised message format."},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(GetReasonText(c.code), c.text) << c.code;
    // Only the markers of a band go without a text.
    for (int i = 0; i < LookupReasonCount; i++) {
        // Without this exception the band limits, whose text is empty on purpose, would fail the
        // check meant for real reasons.
        if (IsRangeMarker(LookupReasons[i].name)) continue;
        EXPECT_STRNE(LookupReasons[i].text, "") << LookupReasons[i].name;
    }
}

// Three answers have to stay distinct: a name, an empty name for a row that is listed without one,
// and null when no row has the value or no table was given.
TEST(Lookup, ReasonNamesFirstRowAndTheNamelessRow) {
    EXPECT_STREQ(FindValueName(LookupReasons, 0), "JXRC_NONE");
    EXPECT_STREQ(FindValueName(LookupReasons, 2120), "JXRC_CONVERTED_MSG_TOO_BIG");
    EXPECT_STREQ(FindValueName(LookupReasons, 2192), "JXRC_PAGESET_FULL");
    EXPECT_STREQ(FindValueName(LookupReasons, 3007), "JXRCCF_CFH_COMMAND_ERROR");
    EXPECT_STREQ(FindValueName(LookupReasons, 3014), "JXRCCF_CFIN_PARM_ID_ERROR");
    EXPECT_STREQ(FindValueName(LookupReasons, 3015), "JXRCCF_CFST_PARM_ID_ERROR");
    EXPECT_STREQ(FindValueName(LookupReasons, 4005), "JXRCCF_ATTR_VALUE_ERROR");
    EXPECT_STREQ(FindValueName(LookupReasons, 10000), "MYRC_NO_MORE_PARAMETERS");
    // The row listed without a name answers the empty name, and the rows after it stay
    // reachable.
    EXPECT_STREQ(FindValueName(LookupReasons, 33844), "");
    // The position of the nameless row is needed to show that it is not the last one. Otherwise
    // the lookup below would prove nothing about rows that follow it.
    int nameless = -1;
    for (int i = 0; i < LookupReasonCount; i++)
        if (LookupReasons[i].value == 33844) nameless = i;
    ASSERT_GE(nameless, 0);
    ASSERT_LT(nameless + 1, LookupReasonCount);
    // Finding the very last row by its value shows that the search passes the empty name and ends
    // only at a null one.
    const LookupRow& after = LookupReasons[LookupReasonCount - 1];
    EXPECT_STREQ(FindValueName(LookupReasons, after.value), after.name);
    EXPECT_EQ(FindValueName(LookupReasons, 12345), nullptr);
    EXPECT_EQ(FindValueName(nullptr, 0), nullptr);
}

TEST(Lookup, SomeCodesAppearInSeveralRows) {
    // The table keeps every row the list gives; the first one answers.
    std::multiset<int32_t> values;
    for (int i = 0; i < LookupReasonCount; i++)
        values.insert(LookupReasons[i].value);
    EXPECT_EQ(values.count(2120), 2u);
    EXPECT_EQ(values.count(2192), 2u);
    EXPECT_STREQ(GetReasonText(2192), "Pageset full.");
    // Text and name must come from the same row. Parameter 1254 sends the value to the reason
    // table, where the first of the two rows for 2192 answers.
    EXPECT_STREQ(GetValueName(1254, 2192), "JXRC_PAGESET_FULL");
}

TEST(Lookup, FeedbackTableFollowsTheReasonTable) {
    EXPECT_EQ(LookupFeedback[0].value, 0);
    EXPECT_STREQ(LookupFeedback[0].name, "");
    EXPECT_STREQ(LookupFeedback[0].text, "");
    EXPECT_EQ(LookupFeedbackCount, 46);
    // Row 0 is left out because its name is empty and so lacks the prefix required of the rest.
    for (int i = 1; i < LookupFeedbackCount; i++) {
        EXPECT_EQ(strncmp(LookupFeedback[i].name, "JXFB_", 5), 0) << LookupFeedback[i].name;
        // Every feedback code also has its row among the reasons, so its text is found.
        if (IsRangeMarker(LookupFeedback[i].name)) continue;
        // Feedback codes are explained through GetReasonText, so a code added to the feedback
        // table also needs a row with a text among the reasons.
        EXPECT_STRNE(GetReasonText(LookupFeedback[i].value), "") << LookupFeedback[i].value;
    }
    // Code 0 is answered by the reason table's "OK", not by the feedback table's empty row.
    EXPECT_STREQ(GetReasonText(0), "OK");
}

// An empty text does not settle the answer: for 4000 the search goes on past the marker row to
// "User List". Among rows that do have a text the first one wins, as with 10088. An id without a
// row gives an empty string.
TEST(Lookup, ParameterTexts) {
    struct Case {
        int32_t id;
        const char* text;
    } cases[] = {
        {10088, "CSL Attrs"}, // the first of the two rows of 10088
        {10118, ""},          // used by the system, without a row
        {10106, ""},
        {4000, "User List"}, // an earlier range-marker row of 4000 has no text
        {2016, "Q Name"},
        {1012, "Parameter ID"},
        {1013, "Error Id"},
        {1014, "Selector"},
        {1, "Appl Type"},
        {20, "Q Type"},
        {1021, "Command"},
        {1020, "Reason Qualifier"},
        {1254, "Reason Code"},
        {1072, "Conversion Reason"},
        {1511, "Channel Type"},
        {2039, "CF Struct"},
        {10001, "Msg Attrs"},
        {10044, "QMgr Name"},
        {10080, "Event Last reset Date"},
        {10131, "Msg Selector"},
        {10105, "Dialog QMgr Name"},
        {-5, ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(GetParameterText(c.id), c.text) << c.id;
}

TEST(Lookup, OwnParameterIdsCloseTheTableInTheirOrder) {
    const int32_t order[] = {10001, 10010, 10011, 10036, 10037, 10039, 10041, 10042, 10044,
                             10045, 10046, 10047, 10131, 10048, 10049, 10050, 10051, 10052};
    int first = -1;
    for (int i = 0; i < LookupParameterCount; i++)
        if (LookupParameters[i].value == 10001) {
            first = i;
            break;
        }
    ASSERT_GE(first, 0);
    // The position is never set back, so each id has to stand after the one before it. Other rows
    // may lie in between: the inner loop skips them and fails only when it reaches the end of the
    // table.
    int at = first;
    for (int32_t id : order) {
        while (at < LookupParameterCount && LookupParameters[at].value != id)
            at++;
        ASSERT_LT(at, LookupParameterCount) << id << " out of order";
    }
    const LookupRow& last = LookupParameters[LookupParameterCount - 1];
    EXPECT_EQ(last.value, 10105);
    EXPECT_STREQ(last.name, "MYCA_PD_QMNAME");
    // Both rows of 10088 must be present and in this sequence, because the first one supplies the
    // parameter's text. Swapping them would change what GetParameterText(10088) returns.
    int csl = 0;
    for (int i = first; i < LookupParameterCount; i++)
        if (LookupParameters[i].value == 10088) {
            EXPECT_STREQ(LookupParameters[i].name,
                         csl == 0 ? "MYIACF_CSL_ATTRS" : "MYIA_EVENT_DISPLAY");
            csl++;
        }
    EXPECT_EQ(csl, 2);
}

TEST(Lookup, RangeMarkersHaveNoText) {
    int markers = 0;
    for (int i = 0; i < LookupParameterCount; i++) {
        if (!IsRangeMarker(LookupParameters[i].name)) continue;
        markers++;
        EXPECT_STREQ(LookupParameters[i].text, "") << LookupParameters[i].name;
    }
    // A lower bound keeps the test from passing with nothing checked, as it would if no name were
    // recognised as a marker.
    EXPECT_GE(markers, 5);
    EXPECT_STREQ(GetParameterText(1), "Appl Type"); // JXIA_FIRST shares 1 and comes first
}

// The parameter id chooses the table in which the value is looked up. 1 and 1010 both lead to the
// application types, 1072 and 1254 to the reasons. An id without a value table, such as 2016,
// gives null whatever the value is.
TEST(Lookup, ValueNamesByParameter) {
    // Parameter 1013 draws on two tables: 0x9001 is named as a channel error, while 2085 gets its
    // reason name. The top byte is dropped first, so 0x1009001 becomes 0x9001. A value found in
    // neither, such as 0x9000, gives null.
    struct Case {
        int32_t id;
        int32_t value;
        const char* name; // null: none
    } cases[] = {
        {20, 6, "JXQT_REMOTE"},
        {20, 1, "JXQT_LOCAL"},
        {20, 4, nullptr},
        {1, 2, "JXAT_XRS"}, // first of several names for 2
        {1, 11, "JXAT_WINDOWS_NT"},
        {1, 6, "JXAT_ELQ"},
        {1, 13, "JXAT_GUARDIAN"},
        {1, -1, "JXAT_UNKNOWN"},
        {1010, 9, "JXAT_WINDOWS"},
        {1013, 0x9001, "Normal Channel End"},
        {1013, 0x9621, "Ssl Bad Return From Gskit"},
        {1013, 0x9912, "Wait Channel Fail"},
        {1013, 0x1009001, "Normal Channel End"}, // only the low 24 bits count
        {1013, 0x9000, nullptr},
        {1013, 2085, "JXRC_UNKNOWN_OBJECT_NAME"},
        {1013, 33844, ""},
        {1020, 1, "JXRQ_CONN_NOT_AUTHORIZED"},
        {1020, 23, "JXRQ_CHANNEL_BLOCKED_NOACCESS"},
        {1020, 24, nullptr},
        {1021, 1, "JXCMD_CHANGE_Q_MGR"},
        {1021, 63, "JXCMD_PUBLISH"},
        {1072, 2119, "JXRC_NOT_CONVERTED"},
        {1254, 2053, "JXRC_Q_FULL"},
        {1511, 6, "JXCHT_CLNTCONN"},
        {1511, 9, "JXCHT_CLUSSDR"},
        {1511, 10, nullptr},
        {999, 1, nullptr},
        {2016, 1, nullptr},
    };
    // Comparing through Str lets an expected null be matched safely, and still separates it from
    // the empty name expected for 33844.
    for (const Case& c : cases)
        EXPECT_EQ(Str(GetValueName(c.id, c.value)), Str(c.name)) << c.id << " " << c.value;
}

TEST(Lookup, ValueTablesInTheirOrder) {
    const char* qualifiers[] = {
        "JXRQ_CONN_NOT_AUTHORIZED",      "JXRQ_OPEN_NOT_AUTHORIZED",
        "JXRQ_CLOSE_NOT_AUTHORIZED",     "JXRQ_CMD_NOT_AUTHORIZED",
        "JXRQ_Q_MGR_STOPPING",           "JXRQ_Q_MGR_QUIESCING",
        "JXRQ_CHANNEL_STOPPED_OK",       "JXRQ_CHANNEL_STOPPED_ERROR",
        "JXRQ_CHANNEL_STOPPED_RETRY",    "JXRQ_CHANNEL_STOPPED_DISABLED",
        "JXRQ_BRIDGE_STOPPED_OK",        "JXRQ_BRIDGE_STOPPED_ERROR",
        "JXRQ_SSL_HANDSHAKE_ERROR",      "JXRQ_SSL_CIPHER_SPEC_ERROR",
        "JXRQ_SSL_CLIENT_AUTH_ERROR",    "JXRQ_SSL_PEER_NAME_ERROR",
        "JXRQ_SUB_NOT_AUTHORIZED",       "JXRQ_SUB_DEST_NOT_AUTHORIZED",
        "JXRQ_SSL_UNKNOWN_REVOCATION",   "JXRQ_SYS_CONN_NOT_AUTHORIZED",
        "JXRQ_CHANNEL_BLOCKED_ADDRESS",  "JXRQ_CHANNEL_BLOCKED_USERID",
        "JXRQ_CHANNEL_BLOCKED_NOACCESS",
    };
    // Stopping on a wrong count keeps the loop from reading beyond either array.
    ASSERT_EQ(LookupReasonQualifierCount, 23);
    for (int i = 0; i < 23; i++) {
        // Qualifier values run from 1 to 23 without a gap, so the row index plus one is the value.
        EXPECT_EQ(LookupReasonQualifiers[i].value, i + 1);
        EXPECT_STREQ(LookupReasonQualifiers[i].name, qualifiers[i]);
    }
    // Queue types have a gap: 4 and 5 are not used, so the index cannot stand for the value here.
    const int32_t queueTypes[] = {1, 2, 3, 6, 7};
    ASSERT_EQ(LookupQueueTypeCount, 5);
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(LookupQueueTypes[i].value, queueTypes[i]);
    ASSERT_EQ(LookupChannelTypeCount, 9);
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(LookupChannelTypes[i].value, i + 1);
    ASSERT_EQ(LookupApplTypeCount, 34);
    // Row order carries meaning where several names share a value, because the first row answers.
    // Checking both ends and the count catches rows that were added, dropped or re-sorted there.
    EXPECT_STREQ(LookupApplTypes[0].name, "JXAT_ELQ");
    EXPECT_STREQ(LookupApplTypes[33].name, "JXAT_DEFAULT");
    ASSERT_EQ(LookupChannelErrorCount, 394);
    EXPECT_EQ(LookupChannelErrors[0].value, 0x9001);
    // The table is not sorted by value: 0x9999 stands at index 4 and the smaller 0x9912 at the
    // end. A binary search would miss rows, so lookups have to go through it from the start.
    EXPECT_EQ(LookupChannelErrors[4].value, 0x9999);
    EXPECT_EQ(LookupChannelErrors[393].value, 0x9912);
    // The value tables carry names only.
    for (const TableRef& t : AllTables()) {
        // Tables are told apart by the address of their first row. The five named here may carry
        // texts; the other five, for application types, queue types, qualifiers, channel types and
        // channel errors, must leave the text empty.
        if (t.rows == LookupReasons || t.rows == LookupParameters || t.rows == LookupCommands ||
            t.rows == LookupFeedback || t.rows == LookupOwnCommands)
            continue;
        for (int i = 0; i < t.count; i++)
            EXPECT_STREQ(t.rows[i].text, "") << t.what;
    }
}

// The second argument of GetCommandName chooses whether the own table is asked first. With 1, code
// 1001 is MYCMD_MESSAGE_DETAIL; with 0, the same number gets a JXCMD_ name. A caller must know
// which protocol a message belongs to before naming its command.
TEST(Lookup, OwnCommandsAreNamedOnlyInTheOwnProtocol) {
    for (int32_t code = 1001; code <= 1027; code++) {
        const char* own = GetCommandName(code, 1);
        ASSERT_NE(own, nullptr) << code;
        // These two codes have no row in the own table, so even the own protocol falls back to the
        // general command name.
        if (code == 1005 || code == 1006) {
            EXPECT_STREQ(own, Str(GetCommandName(code, 0)).c_str()) << code;
            EXPECT_EQ(FindValueName(LookupOwnCommands, code), nullptr);
        } else {
            EXPECT_EQ(strncmp(own, "MYCMD_", 6), 0) << code << " " << own;
        }
        // Outside the own protocol the code is the middleware's internal cluster command.
        const char* middleware = GetCommandName(code, 0);
        ASSERT_NE(middleware, nullptr) << code;
        EXPECT_EQ(strncmp(middleware, "JXCMD_", 6), 0) << code;
        // GetValueName has no way to be told about the own protocol, so for parameter 1021 it has
        // to agree with the answer given for 0.
        EXPECT_EQ(Str(GetValueName(1021, code)), Str(middleware)) << code;
    }
    EXPECT_STREQ(GetCommandName(1001, 1), "MYCMD_MESSAGE_DETAIL");
    EXPECT_STREQ(GetCommandName(1027, 1), "MYCMD_INQUIRE_PUBLISHERS");
    // Falling back also applies outside the shared range: 63 is found in the general table
    // although the own one was asked for. Only a code that neither table holds, such as -7, gives
    // null.
    EXPECT_STREQ(GetCommandName(63, 1), "JXCMD_PUBLISH");
    EXPECT_STREQ(GetCommandName(1, 0), "JXCMD_CHANGE_Q_MGR");
    EXPECT_EQ(GetCommandName(-7, 1), nullptr);
}

TEST(Lookup, CommandTexts) {
    struct Case {
        int32_t code;
        const char* text;
    } cases[] = {
        {8, "Change Q"}, {1, "Change QMgr"},       {9, "Clear Q"}, {70, "Inquire Cluster QMgr"},
        {63, "Publish"}, {69, "Activity Message"},
    };
    for (const Case& c : cases) {
        // Texts are read from the row itself, which FindValueName does not return. The loop ends
        // at the first match, the same row that a lookup by value would choose.
        const LookupRow* row = nullptr;
        for (int i = 0; i < LookupCommandCount && !row; i++)
            if (LookupCommands[i].value == c.code) row = &LookupCommands[i];
        ASSERT_NE(row, nullptr) << c.code;
        EXPECT_STREQ(row->text, c.text) << c.code;
    }
    for (int i = 0; i < LookupCommandCount; i++) {
        // The internal commands run from 1000 to 1027, starting one below the own codes that reuse
        // these numbers. Their text must begin with the 20 characters of the prefix, while the
        // rest is left open.
        if (LookupCommands[i].value < 1000 || LookupCommands[i].value > 1027) continue;
        EXPECT_EQ(strncmp(LookupCommands[i].text, "(Internal) Cluster: ", 20), 0)
            << LookupCommands[i].value;
    }
}

} // namespace
