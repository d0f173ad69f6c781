// The advisory checks of the option words: for each table every rule in its order (the first
// that fits names its message, a word of 0 fits none), and what a word does to the fields
// around it.
#include <gtest/gtest.h>

#include <string>

#include "apiexcore.h"

namespace {

// Checks the option-word functions by running tables of rows through them; the tests create no
// window and open no connection. Each row of Cases passes its table, word and list id to
// ApiExCheckMessage, and the answer must be exactly the row's text, or null where the row has
// none. The later tests pin the bit count under a mask, the pairing of option lists with their hex
// fields and tables, the effects on neighbouring fields and the object type filter. They share
// only constant data, so they can run in any order.
struct CheckCase {
    int table;
    uint32_t word;
    // Matters where two lists share a table: in table 30 the word 0x1000 is refused for list 2583
    // but accepted for 1245.
    int listId;
    const char* message; // null: no rule fits
};

// Also expected for 0x6 | 0x100, where a later rule fits too, so that row pins the order of the
// rules.
const char* const OnlyOneInput = "JXOPEN: Choose only one of the JXOO_INPUT_* options";

// Words are spelled as ORs of option bits, so that a row shows which options clash. Neighbouring
// rows often differ by the bit that settles a rule: 0x10 | 0x80 lacks an input option and is
// refused, 0x2 | 0x80 has one and passes. Some rows fit two rules and fix their order: close word
// 0xF breaks both the _SUB and the DELETE rule and must name _SUB. Reordering the rules therefore
// fails here even when each rule is still right.
const CheckCase Cases[] = {
    // Open options.
    {26, 0, 1129, nullptr},
    {26, 0x2000, 1129, "JXOPEN: Choose at least one of JXOO_BROWSE, JXOO_INPUT_*, JXOO_INQUIRE, "
                       "JXOO_OUTPUT, JXOO_SET"},
    {26, 0x6, 1129, OnlyOneInput},
    {26, 0x3, 1129, OnlyOneInput},
    {26, 0x8 | 0x4000 | 0x8000, 1129, "JXOPEN: Choose only one of the JXOO_BIND_* options"},
    {26, 0x10 | 0x80, 1129, "JXOPEN: JXOO_SAVE_ALL_CONTEXT requires one of the JXOO_INPUT_* options"},
    {26, 0x2 | 0x80, 1129, nullptr},
    {26, 0x20 | 0x400, 1129, "JXOPEN: JXOO_SET_*_CONTEXT requires JXOO_OUTPUT"},
    {26, 0x20 | 0x800, 1129, "JXOPEN: JXOO_SET_*_CONTEXT requires JXOO_OUTPUT"},
    {26, 0x20 | 0x200, 1129, "JXOPEN: JXOO_PASS_*_CONTEXT requires JXOO_OUTPUT"},
    {26, 0x10 | 0x400 | 0x200, 1129, nullptr},
    {26, 0x2 | 0x20000, 1129, "JXOPEN: JXOO_COOP requires JXOO_BROWSE"},
    {26, 0x8 | 0x20000, 1129, nullptr},
    {26, 0x2 | 0x100000 | 0x80000, 1129, "JXOPEN: Choose only one of the JXOO_*_READ_AHEAD* options"},
    // The first fitting rule wins: two input options and a pass context without output.
    {26, 0x6 | 0x100, 1129, OnlyOneInput},
    {26, 0x12, 1129, nullptr},

    // Get-message options.
    {27, 0, 3895, nullptr},
    {27, 0x2 | 0x4, 3895, "JXGET: Choose only one of the JXGMO_*SYNCPOINT options"},
    {27, 0x4 | 0x1000, 3895, "JXGET: Choose only one of the JXGMO_*SYNCPOINT options"},
    {27, 0x10 | 0x20, 3895, "JXGET: Choose only one of the JXGMO_BROWSE_* options"},
    {27, 0x10 | 0x100, 3895, "JXGET: JXGMO_MSG_UNDER_CURSOR not allowed with JXGMO_BROWSE_* options"},
    {27, 0x10 | 0x2, 3895,
     "JXGET: Neither JXGMO_SYNCPOINT* option allowed with JXGMO_BROWSE_* options"},
    {27, 0x800 | 0x1000, 3895,
     "JXGET: Neither JXGMO_SYNCPOINT* option allowed with JXGMO_BROWSE_* options"},
    {27, 0x2 | 0x200, 3895, "JXGET: JXGMO_SYNCPOINT not allowed with JXGMO_*LOCK options"},
    {27, 0x1000 | 0x10000, 3895,
     "JXGET: JXGMO_SYNCPOINT_IF_PERSISTENT not allowed with JXGMO_COMPLETE_MSG"},
    {27, 0x1000 | 0x400, 3895, "JXGET: JXGMO_SYNCPOINT_IF_PERSISTENT not allowed with JXGMO_UNLOCK"},
    {27, 0x80, 3895, "JXGET: JXGMO_MARK_SKIP_BACKOUT requires JXGMO_SYNCPOINT"},
    {27, 0x80 | 0x2, 3895, nullptr},
    {27, 0x1 | 0x8, 3895, "JXGET: JXGMO_WAIT not allowed with JXGMO_SET_SIGNAL"},
    {27, 0x200, 3895, "JXGET: JXGMO_LOCK requires one of the JXGMO_BROWSE_* options"},
    {27, 0x200 | 0x10, 3895, nullptr},
    {27, 0x400 | 0x1, 3895,
     "JXGET: JXGMO_UNLOCK can only be combined with JXGMO_NO_SYNCPOINT, JXGMO_NO_WAIT"},
    {27, 0x400 | 0x4, 3895, nullptr},
    {27, 0x1 | 0x4000, 3895, nullptr},

    // Put-message options, on either page.
    {30, 0x2 | 0x4, 2583, "JXPUT: Choose only one of the JXPMO_*SYNCPOINT options"},
    {30, 0x20 | 0x4000, 1245, "JXPUT: Choose only one of the JXPMO_*_CONTEXT options"},
    {30, 0x100 | 0x400, 2583, "JXPUT: Choose only one of the JXPMO_*_CONTEXT options"},
    {30, 0x10000 | 0x20000, 2583, "JXPUT: Choose only one of the JXPMO_*RESPONSE* options"},
    {30, 0x1000, 2583, "JXPUT: JXPMO_ALTERNATE_USER_AUTHORITY only allowed on JXPUT1"},
    {30, 0x1000, 1245, nullptr},
    {30, 0x8000, 1245, "JXPUT1: JXPMO_LOGICAL_ORDER only allowed on JXPUT"},
    {30, 0x8000, 2583, nullptr},
    {30, 0x2 | 0x20, 2583, nullptr},

    // Close options.
    {31, 0x4 | 0x8, 1110, "JXCLOSE: Choose only one of the JXOO_*_SUB options"},
    {31, 0x1 | 0x2, 1110, "JXCLOSE: Choose only one of the JXOO_DELETE* options"},
    {31, 0x1 | 0x2 | 0x4 | 0x8, 1110, "JXCLOSE: Choose only one of the JXOO_*_SUB options"},
    {31, 0x2, 1110, nullptr},

    // Subscription options.
    {46, 0x20, 1295, "JXSUB: Choose at least one of JXSO_ALTER, JXSO_RESUME, JXSO_CREATE"},
    {46, 0x2 | 0x10 | 0x20, 1295, "JXSUB: JXSO_GROUP_SUB not allowed with JXSO_MANAGED"},
    {46, 0x2 | 0x10, 1295, "JXSUB: JXSO_GROUP_SUB requires JXSO_SET_CORREL_ID"},
    {46, 0x2 | 0x10 | 0x400000, 1295, nullptr},
    {46, 0x2 | 0x100 | 0x200, 1295, "JXSUB: Choose only one of the JXSO_*_USERID options"},
    {46, 0x2 | 0x1000 | 0x800, 1295,
     "JXSUB: JXSO_NEW_PUBLICATIONS_ONLY not allowed with JXSO_PUBLICATIONS_ON_REQUEST"},
    {46, 0x4 | 0x1000, 1295, "JXSUB: JXSO_NEW_PUBLICATIONS_ONLY requires JXSO_CREATE"},
    {46, 0x2 | 0x100000 | 0x200000, 1295, "JXSUB: Choose only one of the JXSO_WILDCARD_* options"},
    {46, 0x2 | 0x20, 1295, nullptr},

    // Tables without checks.
    {34, 0xFFFFFFFFu, 1184, nullptr},
    {35, 0xFFFFFFFFu, 3901, nullptr},
    {47, 0xFFFFFFFFu, 1335, nullptr},
};

TEST(ApiExChecks, TheFirstFittingRuleNamesTheForbiddenCombination) {
    for (const CheckCase& c : Cases) {
        // The table number is streamed before std::hex because the manipulator stays in force: a
        // row reads "27 0x1004", with the table in decimal.
        SCOPED_TRACE(testing::Message() << c.table << " 0x" << std::hex << c.word);
        const char* got = ApiExCheckMessage(c.table, c.word, c.listId);
        // Null rows are compared apart, so that a failure prints the message that should not have
        // come.
        if (c.message)
            EXPECT_STREQ(got, c.message);
        else
            EXPECT_EQ(got, nullptr) << got;
    }
    // These are the five tables with at least one message in Cases.
    for (int table : {26, 27, 30, 31, 46})
        EXPECT_TRUE(ApiExTableChecked(table)) << table;
    // Tables 34, 35 and 47 also have a Cases row with all 32 bits set that must give null; 44 is
    // tested only here.
    for (int table : {34, 35, 44, 47})
        EXPECT_FALSE(ApiExTableChecked(table)) << table;
}

// Bits outside the mask don't count: 0x12 under 0x7 leaves 0x2, one option, while 0x6 keeps two
// and fails. No option at all passes, so a rule that demands one needs its own test.
TEST(ApiExChecks, AtMostOneOptionCountsTheBitsOfTheMask) {
    EXPECT_TRUE(ApiExAtMostOneOption(0, 0x7));
    EXPECT_TRUE(ApiExAtMostOneOption(0x2, 0x7));
    EXPECT_TRUE(ApiExAtMostOneOption(0x2 | 0x10, 0x7));
    EXPECT_FALSE(ApiExAtMostOneOption(0x6, 0x7));
}

TEST(ApiExChecks, TheOptionFieldsPairEachListWithItsWordAndTable) {
    // Columns are list id, hex field id and table. The hex field is not at a fixed distance (1129
    // has 1130, but 1174 has 1173), and tables 30 and 34 serve several lists, so a list can't be
    // worked out from its table alone.
    const int rows[][3] = {{1129, 1130, 26}, {1110, 1111, 31}, {1174, 1173, 44}, {3895, 3894, 27},
                           {2583, 2582, 30}, {1245, 1244, 30}, {3901, 3900, 35}, {3860, 3861, 34},
                           {2522, 2523, 34}, {1184, 1185, 34}, {1295, 1294, 46}, {1335, 1334, 47}};
    for (const auto& r : rows) {
        EXPECT_EQ(ApiExOptionListId(r[0]), r[1]);
        EXPECT_EQ(ApiExOptionValueTable(r[0]), r[2]);
        // Asserted because the next line dereferences the result.
        ASSERT_NE(ApiExOptionOfHex(r[1]), nullptr);
        EXPECT_EQ(ApiExOptionOfHex(r[1])->listId, r[0]);
    }
    // List 1268 holds the inquiry's selectors, not options; both lookups answer 0 for a list
    // without an option word.
    EXPECT_EQ(ApiExOptionListId(1268), 0);
    EXPECT_EQ(ApiExOptionValueTable(1268), 0);
}

// What a word makes of the fields, by table: the fields that hold the effect for the word.
TEST(ApiExChecks, AWordMakesItsFieldsEditableOrShown) {
    struct EffectCase {
        int table;
        int listId;
        uint32_t word;
        int field;
        ApiExEffectKind kind;
        bool holds;
    };
    // Rows for one field show both sides of its condition: subscription word 0x2 shows 1282, and
    // adding 0x20 hides it again.
    const EffectCase cases[] = {
        {27, 3895, 0, 3865, AXE_EDITABLE, false},
        {27, 3895, 0x4000, 3865, AXE_EDITABLE, true},
        {27, 3895, 0x4000 | 0x1, 3866, AXE_EDITABLE, true},
        {46, 1295, 0x2, 1282, AXE_SHOWN, true},
        {46, 1295, 0x2, 1284, AXE_SHOWN, false},
        {46, 1295, 0x2 | 0x20, 1282, AXE_SHOWN, false},
        {46, 1295, 0x2 | 0x20, 1285, AXE_SHOWN, true},
        {46, 1295, 0x400000, 1312, AXE_EDITABLE, true},
        {46, 1295, 0x2, 1312, AXE_EDITABLE, false},
        {46, 1295, 0x40000, 1298, AXE_EDITABLE, true},
        {46, 1295, 0x40, 1315, AXE_EDITABLE, true},
        {30, 2583, 0x200, 2584, AXE_CONTEXT, true},
        {30, 1245, 0x100, 1246, AXE_CONTEXT, true},
        {30, 1245, 0x20, 1246, AXE_CONTEXT, false},
    };
    for (const EffectCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.field << " 0x" << std::hex << c.word);
        const ApiExEffect* found = nullptr;
        // ApiExEffects ends at an entry whose table is 0. An entry with list id 0 applies to every
        // list of its table. The loop doesn't stop at a match, so when several entries fit, the
        // last one is tested.
        for (const ApiExEffect* e = ApiExEffects; e->table; ++e)
            if (e->table == c.table && e->fieldId == c.field && (!e->listId || e->listId == c.listId))
                found = e;
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->kind, c.kind);
        EXPECT_EQ(ApiExEffectHolds(*found, c.word), c.holds);
    }
}

// Types 2, 3 and 5 share filter 4, and types without a filter give 0. The values match the low
// bits of the access word that ApiExOpenAccess gives the same types, such as 0x12 for type 8
// opened for output.
TEST(ApiExChecks, AnObjectTypeFiltersByItsKind) {
    const std::pair<int32_t, uint32_t> rows[] = {{1, 1}, {8, 2}, {2, 4}, {3, 4}, {5, 4}, {6, 0}, {0, 0}};
    for (auto [type, filter] : rows)
        EXPECT_EQ(ApiExTypeFilter(type), filter) << type;
}

} // namespace
