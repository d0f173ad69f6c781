// The entry-point table: its slot order, which entries are required, the argument words of
// each, and calls through it with the library's calling convention.
#include "jxapi.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the function pointer table JXApiTable from three sides: slot order, required flags with
// argument word counts, and real calls through filled slots. The first two tests read kEntries,
// which JX_API_ENTRIES expands into, and compare it with lists written out by hand, so a change to
// the macro list shows up here. The last test puts four small JXENTRY functions into an otherwise
// empty table and reads cc, rc and the other outputs to see that the arguments arrived in place.
struct Entry {
    const char* name;
    int required;
    int words;
};
const Entry kEntries[] = {
#define JX_API_ENTRY_ROW(name, required, words) {#name, required, words},
    JX_API_ENTRIES(JX_API_ENTRY_ROW)
#undef JX_API_ENTRY_ROW
};

TEST(JxApiTable, SlotsInTheirFixedOrder) {
    const char* order[] = {"JXBACK",  "JXCLOSE", "JXCMIT",  "JXCONN",  "JXCONNX", "JXDISC",
                           "JXGET",   "JXINQ",   "JXOPEN",  "JXPUT",   "JXPUT1",  "JXSET",
                           "JXSUB",   "JXSUBRQ", "JXCB",    "JXCTL",   "JXCRTMH", "JXDLTMH",
                           "JXINQMP", "JXSETMP", "JXDLTMP", "JXBUFMH", "JXMHBUF", "JXSTAT"};
    // Has to stop the test on a mismatch, because the loop below indexes both arrays by the length
    // of order.
    ASSERT_EQ(std::size(kEntries), std::size(order));
    for (size_t i = 0; i < std::size(order); ++i)
        EXPECT_STREQ(kEntries[i].name, order[i]);
    EXPECT_EQ(offsetof(JXApiTable, JXBACK), 0u);
    EXPECT_EQ(offsetof(JXApiTable, JXSTAT), 23 * sizeof(void*));
}

TEST(JxApiTable, RequiredEntriesAndTheArgumentWordsOfTheOptionalOnes) {
    // The commas at both ends make the search match whole names. Without them JXPUT would be found
    // inside JXPUT1 even if it were missing from the list.
    const std::string required = ",JXBACK,JXCLOSE,JXCMIT,JXCONN,JXDISC,JXGET,JXINQ,JXOPEN,JXPUT,"
                                 "JXPUT1,JXSET,";
    struct Words {
        const char* name;
        // The count leaves out cc and rc. JXDLTMP has 5: one for the connection, two for the
        // 64-bit message handle and one for each of its two pointers.
        int words;
    } optional[] = {{"JXCONNX", 3}, {"JXSUB", 4},   {"JXSUBRQ", 4},  {"JXCB", 6},    {"JXCTL", 3},
                    {"JXCRTMH", 3}, {"JXDLTMH", 3}, {"JXINQMP", 10}, {"JXSETMP", 9}, {"JXDLTMP", 5},
                    {"JXBUFMH", 8}, {"JXMHBUF", 9}, {"JXSTAT", 3}};
    for (const Entry& e : kEntries) {
        bool listed = required.find("," + std::string(e.name) + ",") != std::string::npos;
        EXPECT_EQ(e.required != 0, listed) << e.name;
    }
    for (const Words& w : optional) {
        bool found = false;
        for (const Entry& e : kEntries)
            if (std::string(e.name) == w.name) {
                found = true;
                EXPECT_EQ(e.words, w.words) << w.name;
            }
        EXPECT_TRUE(found) << w.name;
    }
}

// Entry points that answer by their slot, so a call through the table shows which one ran
// and that the arguments arrived in place.
void JXENTRY TestBack(JXHCONN h, JXLONG* cc, JXLONG* rc) {
    *cc = h, *rc = 1;
}
void JXENTRY TestSubrq(JXHCONN h, JXHOBJ hsub, JXLONG action, JXSRO* sro, JXLONG* cc, JXLONG* rc) {
    *cc = h + hsub + action + (sro != nullptr ? 1 : 0);
    *rc = 14;
}
void JXENTRY TestDltmp(JXHCONN h, JXHMSG hmsg, JXDMPO*, JXCHARV*, JXLONG* cc, JXLONG* rc) {
    *cc = h;
    *rc = static_cast<JXLONG>(hmsg >> 32);
}
void JXENTRY TestInqmp(JXHCONN, JXHMSG hmsg, JXIMPO*, JXCHARV*, JXPD*, JXLONG* type,
                       JXLONG valueLength, void*, JXLONG* dataLength, JXLONG* cc, JXLONG* rc) {
    *type = JXTYPE_INT64;
    *dataLength = valueLength;
    *cc = static_cast<JXLONG>(hmsg & 0xFFFFFFFF);
    *rc = 19;
}

TEST(JxApiTable, CallsThroughTheTableReachTheirEntryWithEveryArgument) {
    JXApiTable table{};
    table.JXBACK = TestBack;
    table.JXSUBRQ = TestSubrq;
    table.JXDLTMP = TestDltmp;
    table.JXINQMP = TestInqmp;
    JXLONG cc = -1, rc = -1;
    table.JXBACK(7, &cc, &rc);
    EXPECT_EQ(cc, 7);
    EXPECT_EQ(rc, 1);
    JXSRO sro = JXSRO_DEFAULT;
    table.JXSUBRQ(1, 2, JXSR_ACTION_PUBLICATION, &sro, &cc, &rc);
    // 1 + 2 + 1 for the action + 1 for the non-null sro.
    EXPECT_EQ(cc, 5);
    EXPECT_EQ(rc, 14);
    // The 64-bit message handle takes two argument words.
    table.JXDLTMP(3, JXHMSG(0x12345678) << 32 | 9, nullptr, nullptr, &cc, &rc);
    EXPECT_EQ(cc, 3);
    EXPECT_EQ(rc, 0x12345678);
    JXLONG type = 0, dataLength = 0;
    table.JXINQMP(3, JXHMSG(0x00000001) << 32 | 0x2A, nullptr, nullptr, nullptr, &type, 64, nullptr,
                  &dataLength, &cc, &rc);
    EXPECT_EQ(type, JXTYPE_INT64);
    EXPECT_EQ(dataLength, 64);
    // The entry masks off the high half of the handle, so the 1 shifted up by 32 bits must not
    // show here.
    EXPECT_EQ(cc, 0x2A);
    EXPECT_EQ(rc, 19);
    EXPECT_EQ(table.JXGET, nullptr);
}

} // namespace
