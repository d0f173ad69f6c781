// The catalogue tables: lookups by id, keyword and text, the resolution of every field row to
// one attribute, and agreement with the constants of jxconst.def.
#include "jxtab.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The constants file is a list of JXC entries. Defining JXC as the row form before the include
// turns that list into array initializers, and the #undef afterwards frees the name for another
// expansion. A constant added to the file thus enters these tests without a change here.
const JXConstRow kConsts[] = {
#define JXC JXC_AS_ROW
#include "jxconst.def"
#undef JXC
};

// Reports whether a number is the value of a constant in one of the nine families that name
// parameters. Other families are passed over, because the same number may stand for something
// unrelated there, such as an enumeration value. The breaks leave the switch, and the scan goes on
// with the next row.
bool NamedParameter(JXLONG id) {
    for (const JXConstRow& r : kConsts) {
        switch (r.family) {
        case JXFAM_IA:
        case JXFAM_CA:
        case JXFAM_IAX:
        case JXFAM_CAX:
        case JXFAM_IACF:
        case JXFAM_CACF:
        case JXFAM_IACH:
        case JXFAM_CACH:
        case JXFAM_BACF:
            if (r.value == id) return true;
            break;
        default:
            break;
        }
    }
    return false;
}

// The first row naming text in any of the attribute's value tables.
const JXTabValue* ValueByText(JXLONG id, const char* text) {
    // An attribute can have more than one value table. The loop is bounded both by the returned
    // count and by the four slots, so a larger count would not read past the array.
    int tables[4];
    int n = JXTabValueTables(id, tables, 4);
    for (int t = 0; t < n && t < 4; ++t)
        if (const JXTabValue* v = JXTabFindValueByText(tables[t], text)) return v;
    // Reached when no table holds the text, and also when the attribute has no value table.
    return nullptr;
}

// One id may have several definitions, which stand side by side. The lookup returns the first and,
// when asked, how many there are, while the lookup by label picks a particular one. Parameter 2016
// shows this: six rows in total, of which "Queue Names" is the one typed as a name list.
TEST(JxTabCatalogue, FindsDefinitionsById) {
    const JXTabAttr* qtype = JXTabFindAttr(20);
    ASSERT_NE(qtype, nullptr);
    EXPECT_STREQ(qtype->keyword, "TYPE/QTYPE");
    EXPECT_STREQ(qtype->label, "Queue Type");
    EXPECT_EQ(qtype->type, JXTAB_FT_ENUM);

    size_t n = 0;
    const JXTabAttr* queue = JXTabFindAttr(2016, &n);
    ASSERT_NE(queue, nullptr);
    EXPECT_EQ(n, 6u); // QSTATS, QSTATUS, the event queue, and three forms of the queue name
    const JXTabAttr* names = JXTabFindAttrByLabel(2016, "Queue Names");
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->type, JXTAB_FT_NAME_LIST);

    // Misses are tried in a gap between ids, at zero and at the largest 32-bit integer, and each
    // must give null instead of a neighbouring row.
    EXPECT_EQ(JXTabFindAttr(19), nullptr); // no such parameter
    EXPECT_EQ(JXTabFindAttr(0), nullptr);
    EXPECT_EQ(JXTabFindAttr(2147483647), nullptr);
    // An id near the upper end of the catalogue must still be found, so the search has to reach
    // that far.
    const JXTabAttr* highest = JXTabFindAttr(10131);
    ASSERT_NE(highest, nullptr);
    EXPECT_STREQ(highest->keyword, "SELECTOR");
}

// Equal neighbouring ids are permitted, since an id can be defined more than once, but a smaller
// id after a larger one is not. What must be unique is the combination of id, keyword, label and
// type. A new row therefore has to be inserted at its place in the order, not appended.
TEST(JxTabCatalogue, IsOrderedAndEachCombinationStandsOnce) {
    std::set<std::tuple<JXLONG, std::string, std::string, int>> seen;
    for (size_t i = 0; i < JXTabAttrCount; ++i) {
        const JXTabAttr& a = JXTabAttrs[i];
        // Row 0 has no predecessor to compare with.
        if (i) {
            EXPECT_LE(JXTabAttrs[i - 1].id, a.id) << "row " << i;
        }
        // insert reports false in second when the tuple is already present, which exposes a
        // duplicate. Keyword and label are stored as std::string so that the text is compared and
        // not the address.
        EXPECT_TRUE(seen.insert({a.id, a.keyword, a.label, a.type}).second) << a.id << a.label;
        EXPECT_NE(a.keyword[0], '\0') << a.id;
    }
}

// Ids from 10000 upwards are exempt from being named by a parameter constant. SELECTOR with id
// 10131 is one of them.
TEST(JxTabCatalogue, EveryMiddlewareParameterIsNamedInTheConstants) {
    for (size_t i = 0; i < JXTabAttrCount; ++i)
        if (JXTabAttrs[i].id < 10000) {
            EXPECT_TRUE(NamedParameter(JXTabAttrs[i].id)) << JXTabAttrs[i].id;
        }
}

// A slash separates alternatives, and a word has to equal one of them completely. QTYPE and type
// match TYPE/QTYPE, but the shortened QTYP, the overlong MAXDEPTHS and the whole text with its
// slash do not. An empty word matches nothing.
TEST(JxTabCatalogue, KeywordsMatchAnyAlternativeIgnoringCase) {
    struct Case {
        const char* keyword;
        const char* word;
        bool matches;
    } cases[] = {
        {"TYPE/QTYPE", "QTYPE", true},
        {"TYPE/QTYPE", "type", true},
        {"TYPE/QTYPE", "QTYP", false},
        {"TYPE/QTYPE", "TYPE/QTYPE", false},
        {"CHSTATUS/CHANNEL/CHANNAME", "Channel", true},
        {"MAXDEPTH", "MAXDEPTHS", false},
        {"-", "", false},
        {"DESCR", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JXTabKeywordMatches(c.keyword, c.word), c.matches) << c.keyword << " " << c.word;

    char out[16];
    // Of the two alternatives TRIGCTL and TRIGGER the second is the one written out. The next call
    // passes a size of 4, which leaves room for three characters and the terminator, and SUB fills
    // it exactly.
    JXTabWrittenKeyword("TRIGCTL/TRIGGER", out, sizeof out);
    EXPECT_STREQ(out, "TRIGGER");
    JXTabWrittenKeyword("SBSTATUS/SUB/SUBNAME", out, 4);
    EXPECT_STREQ(out, "SUB");
}

// Several field types share one command format: integers, enumerations, bit sets and single
// constants travel as an integer, names and times as a string. A name list also maps to a plain
// string and not to a string list. Zero marks field types that have no parameter form, such as
// messages.
TEST(JxTabCatalogue, FieldTypesGiveTheCommandFormat) {
    struct Case {
        int fieldType;
        JXLONG pcf;
    } cases[] = {
        {JXTAB_FT_INTEGER, JXCFT_INTEGER},
        {JXTAB_FT_ENUM, JXCFT_INTEGER},
        {JXTAB_FT_BIT_SET, JXCFT_INTEGER},
        {JXTAB_FT_CONSTANT, JXCFT_INTEGER},
        {JXTAB_FT_NAME, JXCFT_STRING},
        {JXTAB_FT_DATE_TIME, JXCFT_STRING},
        {JXTAB_FT_NAME_LIST, JXCFT_STRING},
        {JXTAB_FT_STRING_LIST, JXCFT_STRING_LIST},
        {JXTAB_FT_ENUM_LIST, JXCFT_INTEGER_LIST},
        {JXTAB_FT_CONSTANT_LIST, JXCFT_INTEGER_LIST},
        {JXTAB_FT_BYTES, JXCFT_BYTE_STRING},
        {JXTAB_FT_MESSAGE, 0},
        {JXTAB_FT_STRUCT_16, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JXTabPcfType(c.fieldType), c.pcf) << c.fieldType;
}

TEST(JxTabTemplates, HoldTheCatalogueOfDialogs) {
    // One row is pinned column by column, so a column inserted or swapped in the template table
    // shows up here. The rows below do the same for columns that this one doesn't cover, such as
    // the masks and the release command.
    const JXTabTemplate* queues = JXTabFindTemplate("A1");
    ASSERT_NE(queues, nullptr);
    EXPECT_STREQ(queues->title, "Queue List");
    EXPECT_EQ(queues->list, 1);
    EXPECT_EQ(queues->mainCommand, 13);
    EXPECT_EQ(queues->attrListParm, 1002);
    EXPECT_EQ(queues->listKey, 588);
    EXPECT_EQ(queues->flags, 0x8080u);

    const JXTabTemplate* comm = JXTabFindTemplate("A33");
    ASSERT_NE(comm, nullptr);
    EXPECT_EQ(comm->validHigh, 0x1u);
    EXPECT_EQ(comm->excludedLow, 0x20000u);
    const JXTabTemplate* msg = JXTabFindTemplate("A42");
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(msg->releaseCommand, 1010);
    EXPECT_STREQ(JXTabFindTemplate("B14")->title, "Predefined Dialog List");
    EXPECT_EQ(JXTabFindTemplate("A67"), nullptr);

    // Every template is named by exactly one row, and uses at most one own field table.
    std::set<std::string> numbers;
    // A lookup by number returns a single row, so a second row with the same number could not be
    // told apart from the first.
    for (size_t i = 0; i < JXTabTemplateCount; ++i)
        EXPECT_TRUE(numbers.insert(JXTabTemplates[i].number).second) << JXTabTemplates[i].number;
    // Each assignment of a field table has to refer to an existing template. A mistyped template
    // number would otherwise leave its fields unreachable.
    for (size_t i = 0; i < JXTabFieldUseCount; ++i)
        EXPECT_NE(JXTabFindTemplate(JXTabFieldUses[i].templ), nullptr) << JXTabFieldUses[i].templ;
}

// Field tables are numbered from 1 to JXTabFieldTableCount, and 0 stands for having no table. The
// numbers just outside this range are checked at the end and must give null.
TEST(JxTabFields, EveryRowNamesOneAttribute) {
    for (int t = 1; t <= JXTabFieldTableCount; ++t) {
        size_t n = 0;
        const JXTabField* f = JXTabFields(t, &n);
        for (size_t i = 0; i < n; ++i) {
            // An id of zero means that the row's keyword could not be resolved to an attribute.
            EXPECT_NE(f[i].id, 0) << "table " << t << " row " << i << " " << f[i].row->keyword;
            // This is an assertion because the following lines read through the pointer.
            ASSERT_NE(f[i].attr, nullptr) << "table " << t << " row " << i;
            EXPECT_EQ(f[i].attr->id, f[i].id);
            // A row with a label must lead to the definition carrying exactly that label. Without
            // one there is nothing to compare, and the id alone decides.
            if (f[i].row->label[0]) {
                EXPECT_STREQ(f[i].attr->label, f[i].row->label);
            }
        }
    }
    size_t n = 0;
    EXPECT_EQ(JXTabFields(0, &n), nullptr);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(JXTabFields(JXTabFieldTableCount + 1, &n), nullptr);
}

// A keyword alone doesn't identify an attribute: DESCR is 2013 in template A0, 3502 in A2 and 2014
// in A11. The template, the detail flag, the label and the position among equal rows settle it.
// CONN with "Connection Id" appears twice in A21, first as 7006 and then as 7007.
TEST(JxTabFields, KeywordsSharedByAttributesAreBoundPerTable) {
    struct Case {
        const char* templ;
        int detail;
        const char* keyword;
        const char* label;
        // Counted from 1 among the rows of the table that have the same keyword and the same
        // label.
        int occurrence;
        JXLONG id;
    } cases[] = {
        {"A0", 0, "DESCR", "", 1, 2013},
        {"A2", 0, "DESCR", "", 1, 3502},
        {"A11", 0, "DESCR", "", 1, 2014},
        {"A23", 0, "DESCR", "", 1, 3555},
        {"A1", 1, "XMITQ", "", 1, 2024},
        {"A3", 1, "XMITQ", "", 1, 3505},
        {"A52", 1, "MAXMSGL", "", 1, 1510},
        {"A33", 0, "QUEUE", "", 1, 2110},
        {"A21", 0, "CONN", "Connection Id", 1, 7006},
        {"A21", 0, "CONN", "Connection Id", 2, 7007},
        {"B11", 1, "DESCR", "Description", 1, 2014},
        {"B11", 1, "DESCR", "Description", 5, 2046},
        {"B11", 1, "XMITQ", "Transmission Queue", 2, 3505},
        {"A27", 0, "CONTROL", "", 1, 139},
        {"A23", 0, "CONTROL", "", 1, 1601},
        {"A29", 0, "SERVTYPE", "Service Status", 1, 1260},
        {"A41", 1, "EXPIRY", "", 1, 10012},
        {"A59", 0, "EXPIRY", "", 1, 1244},
        {"A4", 0, "MODE", "Quiesce", 1, 1008},
    };
    for (const Case& c : cases) {
        int table = JXTabFieldTable(c.templ, c.detail);
        ASSERT_NE(table, 0) << c.templ;
        size_t n = 0;
        const JXTabField* f = JXTabFields(table, &n);
        // Because && stops at the first false operand, the counter goes up only for rows whose
        // keyword and label both match. For DESCR in B11 with occurrence 5, four matching rows
        // raise it to 4 without a hit, and the fifth supplies 2046.
        int seen = 0;
        // Zero doubles as "not found yet": it keeps the loop going, and if no row qualifies it
        // reaches the comparison and fails there.
        JXLONG id = 0;
        for (size_t i = 0; i < n && !id; ++i)
            if (std::strcmp(f[i].row->keyword, c.keyword) == 0 &&
                std::strcmp(f[i].row->label, c.label) == 0 && ++seen == c.occurrence)
                id = f[i].id;
        EXPECT_EQ(id, c.id) << c.templ << " " << c.keyword << " " << c.occurrence;
    }
}

// A binding states which id a keyword gets in one table. It is checked from both sides: some row
// of that table must really have received the id, so a leftover binding fails, and the id must
// have a definition with the same keyword, so a binding can't point to a foreign attribute.
TEST(JxTabFields, EveryBindingIsUsedAndNamesAnAttributeOfItsKeyword) {
    for (size_t b = 0; b < JXTabBindingCount; ++b) {
        const JXTabBinding& bind = JXTabBindings[b];
        int table = JXTabFieldTable(bind.templ, bind.detail);
        ASSERT_NE(table, 0) << bind.templ << " " << bind.keyword;
        size_t n = 0;
        const JXTabField* f = JXTabFields(table, &n);
        bool used = false;
        for (size_t i = 0; i < n; ++i)
            used = used || (std::strcmp(f[i].row->keyword, bind.keyword) == 0 &&
                            std::strcmp(f[i].row->label, bind.label) == 0 && f[i].id == bind.id);
        EXPECT_TRUE(used) << bind.templ << " " << bind.keyword << " " << bind.id;
        size_t defs = 0;
        const JXTabAttr* a = JXTabFindAttr(bind.id, &defs);
        bool keyed = false;
        // The id may have several definitions, and one of them with this keyword is enough. The
        // full keyword text is compared, including any slashes, not a single alternative.
        for (size_t i = 0; i < defs; ++i)
            keyed = keyed || std::strcmp(a[i].keyword, bind.keyword) == 0;
        EXPECT_TRUE(keyed) << bind.keyword << " " << bind.id;
    }
}

TEST(JxTabValues, ShowAndReadValues) {
    int tables[4];
    // Parameter 20 has exactly one value table, so its number is in the first slot. The value 7 is
    // found there, while 4 is a gap in the queue types and gives null.
    ASSERT_EQ(JXTabValueTables(20, tables, 4), 1);
    const JXTabValue* cluster = JXTabFindValue(tables[0], 7);
    ASSERT_NE(cluster, nullptr);
    EXPECT_STREQ(cluster->label, "Cluster");
    EXPECT_STREQ(cluster->keyword, "QCLUSTER");
    EXPECT_EQ(JXTabFindValue(tables[0], 4), nullptr);

    ASSERT_EQ(JXTabValueTables(1511, tables, 4), 1);
    // A value can be given by its keyword or by its label, in either case of letters: "svrconn"
    // and "Server Connection" both give 7. The checks below show that part of a word, here SERVE,
    // and an empty text find nothing.
    struct Text {
        const char* text;
        JXLONG value;
    } texts[] = {{"svrconn", 7}, {"Server Connection", 7}, {"SDR", 1}, {"Cluster Sender", 9}};
    for (const Text& t : texts) {
        const JXTabValue* v = JXTabFindValueByText(tables[0], t.text);
        ASSERT_NE(v, nullptr) << t.text;
        EXPECT_EQ(v->value, t.value) << t.text;
    }
    EXPECT_EQ(JXTabFindValueByText(tables[0], "SERVE"), nullptr);
    EXPECT_EQ(JXTabFindValueByText(tables[0], ""), nullptr);

    // The first row holding a value names it: 6 is "Unix" before "ELQ" among the appl types.
    ASSERT_GE(JXTabValueTables(1, tables, 4), 1);
    EXPECT_STREQ(JXTabFindValue(tables[0], 6)->label, "Unix");

    // The row that stands for no value is never read from its keyword nor allowed.
    ASSERT_EQ(JXTabValueTables(1575, tables, 4), 1);
    EXPECT_EQ(JXTabFindValueByText(tables[0], "!"), nullptr);
    EXPECT_FALSE(JXTabValueAllowed(1575, -1));
    EXPECT_TRUE(JXTabValueAllowed(1575, 8));
}

// An enumeration accepts just the values listed, so 4 is refused as a queue type and 5 as a
// channel type. A bit set accepts combinations: 0x4A1 is 0x400 + 0x80 + 0x20 + 0x1. A bit outside
// the table, such as 0x40000000, is refused. An attribute without a table accepts whatever number
// it is given.
TEST(JxTabValues, EnumerationsAndBitSetsAreChecked) {
    struct Case {
        JXLONG id;
        JXLONG value;
        bool allowed;
    } cases[] = {
        {20, 1, true},
        {20, 4, false},
        {1511, 5, false},
        {1527, 13, true},
        {1527, 9, false},
        {1022, 0x30, true},
        {1022, 0x00800000, false},
        {1081, 0x4A1, true},
        {1081, 0x40000000, false},
        {2016, 12345, true}, // a string: no table
    };
    for (const Case& c : cases)
        EXPECT_EQ(JXTabValueAllowed(c.id, c.value), c.allowed) << c.id;
}

// Authorities and entity types are kept in separate tables. GROUP is 2 as an entity type and must
// be unknown as an authority. If both shared one table, the word would be read as a number that
// means something else in an authority list.
TEST(JxTabValues, AuthorityKeywordsDoNotShadowEntityTypes) {
    int tables[4];
    ASSERT_EQ(JXTabValueTables(1116, tables, 4), 1);
    EXPECT_EQ(JXTabFindValueByText(tables[0], "NONE")->value, 0);
    EXPECT_EQ(JXTabFindValueByText(tables[0], "ALTUSR")->value, 1);
    EXPECT_EQ(JXTabFindValueByText(tables[0], "GROUP"), nullptr);
    ASSERT_EQ(JXTabValueTables(1118, tables, 4), 1);
    EXPECT_EQ(JXTabFindValueByText(tables[0], "GROUP")->value, 2);
}

TEST(JxTabValues, AgreeWithTheConstants) {
    // Every value of these attributes' tables is a constant of the family.
    struct Case {
        JXLONG id;
        // The check runs from table to constants: a row whose value is missing from the family
        // fails, but a constant that has no row does not.
        JXConstFamily family;
    } cases[] = {
        {20, JXFAM_QT},     {1511, JXFAM_CHT},  {1501, JXFAM_XPT}, {1527, JXFAM_CHS},
        {32, JXFAM_PL},     {1016, JXFAM_OT},   {7, JXFAM_QDT},    {16, JXFAM_MDS},
        {24, JXFAM_TC},     {28, JXFAM_TT},     {12, JXFAM_US},    {72, JXFAM_NT},
        {187, JXFAM_PSM},   {1599, JXFAM_SVCS}, {66, JXFAM_AIT},   {99, JXFAM_EVR},
        {1081, JXFAM_REGO},
    };
    for (const Case& c : cases) {
        int tables[4];
        int nt = JXTabValueTables(c.id, tables, 4);
        ASSERT_GT(nt, 0) << c.id;
        for (int t = 0; t < nt && t < 4; ++t) {
            size_t n = 0;
            const JXTabValue* rows = JXTabValueRows(tables[t], &n);
            for (size_t i = 0; i < n; ++i) {
                // Separator lines are rows of the table too, recognised by the three dashes at the
                // start of their label. Their value is no constant, so they are left out.
                if (std::strncmp(rows[i].label, "---", 3) == 0) continue; // a separator line
                bool found = false;
                for (const JXConstRow& r : kConsts)
                    found = found || (r.family == c.family && r.value == rows[i].value);
                EXPECT_TRUE(found) << c.id << " " << rows[i].label << " " << rows[i].value;
            }
        }
    }
    // And the names agree where the keyword is the constant's suffix.
    struct Named {
        JXLONG id;
        const char* keyword;
        JXLONG value;
    } named[] = {
        {1511, "CLUSRCVR", JXCHT_CLUSRCVR},
        {1511, "SVRCONN", JXCHT_SVRCONN},
        {20, "QREMOTE", JXQT_REMOTE},
        {1527, "RETRYING", JXCHS_RETRYING},
        {1501, "TCP", JXXPT_TCP},
        {32, "WINDOWSNT", JXPL_WINDOWS_NT},
        {7, "TEMPDYN", JXQDT_TEMPORARY_DYNAMIC},
        {1081, "CorrelAsId", JXREGO_CORREL_ID_AS_IDENTITY},
        {1081, "PubOnReqOnly", JXREGO_PUBLISH_ON_REQUEST_ONLY},
        {1081, "InclStreamName", JXREGO_INCLUDE_STREAM_NAME},
        {1081, "NonPers", JXREGO_NON_PERSISTENT},
    };
    for (const Named& n : named) {
        const JXTabValue* v = ValueByText(n.id, n.keyword);
        ASSERT_NE(v, nullptr) << n.keyword;
        EXPECT_EQ(v->value, n.value) << n.keyword;
    }
}

// Event types are looked up by reason code. A code that belongs to no event, here 2002, gives
// null. Since a lookup returns one row, the loop at the end requires each value to occur once.
TEST(JxTabEventTypes, NameEveryEventReason) {
    const JXTabEventType* full = JXTabFindEventType(JXRC_Q_FULL);
    ASSERT_NE(full, nullptr);
    EXPECT_STREQ(full->label, "Queue Full");
    EXPECT_EQ(full->kind, 1);
    EXPECT_EQ(JXTabFindEventType(2282)->kind, 3);
    EXPECT_STREQ(JXTabFindEventType(2222)->keyword, "QMGRA");
    EXPECT_EQ(JXTabFindEventType(2002), nullptr);
    std::set<JXLONG> values;
    for (size_t i = 0; i < JXTabEventTypeCount; ++i)
        EXPECT_TRUE(values.insert(JXTabEventTypes[i].value).second) << JXTabEventTypes[i].value;
}

} // namespace
