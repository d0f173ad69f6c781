// The exerciser's value tables: the rows and masks given for them pinned, their lookups, what
// their lists offer under the filters, and the attribute selectors.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "jxapivals.h"

namespace {

// Reads the tables by number and compares them with literal expectations: first the raw rows, then
// the lookups by name and by value, then the lists offered under a filter, and last the selector
// rows. Two helpers serve several of the tests: Offered goes through the filtering, while Row
// walks the raw rows and so gives access to their masks. A table's size counts one closing row
// besides its real ones, so loops over real rows stop one short of it. The tests share no
// variables, and each stands on its own.
std::vector<std::string> Offered(int table, uint32_t filter, bool all = false) {
    std::vector<std::string> out;
    // Copying each name into a std::string makes the later comparisons go by text; vectors of
    // const char* would compare addresses.
    for (const char* n : ApiValOffered(table, filter, all).names)
        out.push_back(n);
    return out;
}

// Walks the table in order and returns the first row whose name matches exactly, case included.
// The closing row is left out by the loop's bound, so asking for it by name gives null just as an
// unknown name does; callers that can't rule that out must check before they dereference.
const ApiValRow* Row(int table, const char* name) {
    const ApiValRow* rows = ApiValTable(table);
    for (int i = 0; i + 1 < ApiValTableSize(table); i++)
        if (!strcmp(rows[i].name, name)) return &rows[i];
    return nullptr;
}

TEST(ApiVals, TheGivenRowsStandInTheirTablesInTheirOrder) {
    struct Given {
        int table;
        std::vector<std::pair<const char*, int32_t>> rows;
    };
    const Given given[] = {
        {9, {{"JXMT_REQUEST", 1}, {"JXMT_REPLY", 2}, {"JXMT_DATAGRAM", 8}, {"JXMT_REPORT", 4}}},
        {10, {{"JXPER_NOT_PERSISTENT", 0}, {"JXPER_PERSISTENT", 1},
              {"JXPER_PERSISTENCE_AS_Q_DEF", 2}}},
        {21, {{"JXMF_SEGMENTATION_INHIBITED", 0}, {"JXMF_NONE", 0}, {"JXMF_SEGMENTATION_ALLOWED", 1},
              {"JXMF_SEGMENT", 2}, {"JXMF_LAST_SEGMENT", 4}, {"JXMF_MSG_IN_GROUP", 8},
              {"JXMF_LAST_MSG_IN_GROUP", 16}}},
        {23, {{"JXOT_Q", 1}, {"JXOT_TOPIC", 8}, {"JXOT_NAMELIST", 2}, {"JXOT_PROCESS", 3},
              {"JXOT_Q_MGR", 5}}},
        {48, {{"JXSR_ACTION_PUBLICATION", 1}}},
    };
    // The extra one is the closing row: table 9 lists four rows here and must report a size of 5.
    // This has to be an ASSERT, because the loop below indexes the table by the number of expected
    // rows.
    for (const Given& g : given) {
        SCOPED_TRACE(g.table);
        ASSERT_EQ(ApiValTableSize(g.table), static_cast<int>(g.rows.size()) + 1);
        const ApiValRow* rows = ApiValTable(g.table);
        for (size_t i = 0; i < g.rows.size(); i++) {
            EXPECT_STREQ(rows[i].name, g.rows[i].first);
            EXPECT_EQ(rows[i].value, g.rows[i].second);
            EXPECT_STREQ(rows[i].extra, "");
        }
    }
    // The object types' masks are their kinds.
    const uint32_t kinds[] = {1, 2, 4, 4, 4};
    // These are single bits, so one filter can name several kinds: queue is 1, topic is 2, and the
    // other three share 4, which means no filter can tell those three apart.
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(ApiValTable(23)[i].mask, kinds[i]) << i;
    // The counts of the tables with many rows.
    const std::pair<int, int> counts[] = {{26, 22}, {27, 20}, {31, 7},  {34, 21}, {35, 7},
                                          {36, 3},  {37, 3},  {38, 2},  {46, 22}, {47, 2},
                                          {49, 22}, {8, 0},   {28, 0}};
    // Tables 8 and 28 have no real rows and still report a size of 1, for the closing row alone.
    for (auto [table, rows] : counts)
        EXPECT_EQ(ApiValTableSize(table), rows + 1) << table;
}

TEST(ApiVals, TheFormatTableHoldsTheFormatsAtTheirPositions) {
    const char* formats[] = {"        ", "JXADMIN ", "JXCHCOM ", "JXTRX   ", "JXCMD1  ", "JXCMD2  ",
                             "JXDEAD  ", "JXHDIST ", "JXHEPCF ", "JXEVENT ", "JXHDX   ", "JXHDXVS ",
                             "JXHMDE  ", "JXPCF   ", "JXHREF  ", "JXHRF   ", "JXHRF   ", "JXHRF2  ",
                             "JXSTR   ", "JXTRIG  ", "JXHWIH  ", "JXXMIT  "};
    const ApiValRow* rows = ApiValTable(APIVAL_FORMAT);
    for (int i = 0; i < 22; i++) {
        // A format's value is its position counted from 1, so JXFMT_STRING at index 18 has the
        // value 19. Inserting a row in the middle would renumber the rows after it.
        EXPECT_EQ(rows[i].value, i + 1);
        // Formats are blank-padded to eight characters, and exactly eight are read here, so each
        // row's extra text must be at least that long. JXHRF stands in the list twice: two rows of
        // different value share one format text.
        EXPECT_EQ(std::string(rows[i].extra, 8), formats[i]) << rows[i].name;
    }
    EXPECT_STREQ(rows[0].name, "JXFMT_NONE");
    EXPECT_STREQ(rows[18].name, "JXFMT_STRING");
    ASSERT_NE(ApiValFormatRow("JXSTR   "), nullptr);
    EXPECT_STREQ(ApiValFormatRow("JXSTR   ")->name, "JXFMT_STRING");
    // A format that the table doesn't list gives null, not a default row, so callers have to test
    // the result.
    EXPECT_EQ(ApiValFormatRow("MYOWN   "), nullptr);
}

TEST(ApiVals, TheLastRowIsNeverOfferedOrMatched) {
    // The get and put options are closed by their families' "none" rows.
    EXPECT_STREQ(ApiValTable(27)[ApiValTableSize(27) - 1].name, "JXGMO_NONE");
    EXPECT_STREQ(ApiValTable(30)[ApiValTableSize(30) - 1].name, "JXPMO_NONE");
    // Row stops before the closing row, so this null shows that the name isn't also held by an
    // earlier row.
    EXPECT_EQ(Row(27, "JXGMO_NONE"), nullptr);
    for (std::string n : Offered(27, 0, true))
        EXPECT_NE(n, "JXGMO_NONE");
    // Any other table number is an empty one: a list from it holds one empty entry.
    for (int table : {0, 92, -1, 1000}) {
        // Size 1 means just the closing row. Zero, negative and too large numbers are all answered
        // this way, so a caller needs no range check of its own before it asks for a table.
        EXPECT_EQ(ApiValTableSize(table), 1) << table;
        std::vector<std::string> offered = Offered(table, 0xFFFFFFFFu, true);
        ASSERT_EQ(offered.size(), 1u);
        EXPECT_EQ(offered[0], "");
    }
}

TEST(ApiVals, NamesAndValuesAreLookedUpInBothDirections) {
    // No row of table 9 has the value 3. The answer is an empty string and not null, so it can be
    // shown or compared directly.
    EXPECT_STREQ(ApiValName(9, 3), "");
    EXPECT_STREQ(ApiValName(9, 4), "JXMT_REPORT");
    EXPECT_STREQ(ApiValName(21, 0), "JXMF_SEGMENTATION_INHIBITED"); // the first of a value
    int32_t v = 77;
    // The match ignores case, and the return value is the found flag; the number itself comes back
    // through the pointer.
    EXPECT_EQ(ApiValFromName(9, "jxmt_reply", &v), 1);
    EXPECT_EQ(v, 2);
    EXPECT_EQ(ApiValFromName(9, "JXMT_NOTHING", &v), 0);
    // A failed lookup leaves the output untouched: v still holds the 2 from the lookup before, so
    // a caller may preset a default.
    EXPECT_EQ(v, 2);
    EXPECT_EQ(ApiValFromName(9, "", &v), 0);
}

TEST(ApiVals, FiltersOfferTheRowsTheirMasksAllow) {
    struct Case {
        int table;
        uint32_t filter;
        std::vector<std::string> offered;
    };
    // A row is offered when its mask shares at least one bit with the filter, not when it covers
    // the whole filter: filter 3 offers both the queue row (mask 1) and the topic row (mask 2). In
    // table 31, going from 0x11 to 0x131 adds bits 0x20 and 0x100, and that alone brings in the
    // two delete options. Table 35 shows that a filter matching nothing still leaves one entry in
    // the list.
    const Case cases[] = {
        // A queue opened for output only.
        {31, 0x11, {"JXCO_NONE"}},
        // A queue created from a model, and a subscription.
        {31, 0x131, {"JXCO_NONE", "JXCO_DELETE", "JXCO_DELETE_PURGE"}},
        {31, 0x8, {"JXCO_NONE", "JXCO_KEEP_SUB", "JXCO_REMOVE_SUB"}},
        // The open options of a namelist.
        {26, 4, {"JXOO_INQUIRE", "JXOO_ALTERNATE_USER_AUTHORITY", "JXOO_FAIL_IF_QUIESCING"}},
        // The object types a put of one message offers.
        {23, 3, {"JXOT_Q", "JXOT_TOPIC"}},
        // Tables whose rows carry no mask offer nothing under a filter.
        {35, 0xFFFFFFFFu, {"JXMO_NONE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        EXPECT_EQ(Offered(c.table, c.filter), c.offered);
    }
    // The put options by object: topics only, and the context settings only where settable.
    const std::pair<const char*, uint32_t> putMasks[] = {
        {"JXPMO_SYNCPOINT", 0xFFFFFFFFu},  {"JXPMO_RETAIN", 2},
        {"JXPMO_SCOPE_QMGR", 2},           {"JXPMO_SUPPRESS_REPLYTO", 2},
        {"JXPMO_NOT_OWN_SUBS", 2},         {"JXPMO_SET_IDENTITY_CONTEXT", 0x1000},
        {"JXPMO_SET_ALL_CONTEXT", 0x2000}, {"JXPMO_ALTERNATE_USER_AUTHORITY", 0x800}};
    for (auto [name, mask] : putMasks) {
        ASSERT_NE(Row(30, name), nullptr) << name;
        EXPECT_EQ(Row(30, name)->mask, mask) << name;
    }
    // JXOO_INQUIRE has mask 5, which is 1 and 4, so it passes both a queue's filter and the
    // namelist filter 4 used above. JXOO_BROWSE (1) and JXOO_OUTPUT (3) have no bit in common with
    // 4 and drop out. A mask of all ones passes any filter but zero.
    const std::pair<const char*, uint32_t> openMasks[] = {
        {"JXOO_ALTERNATE_USER_AUTHORITY", 0xFFFFFFFFu}, {"JXOO_BROWSE", 1},
        {"JXOO_OUTPUT", 3}, {"JXOO_SET_ALL_CONTEXT", 3}, {"JXOO_INQUIRE", 5}};
    for (auto [name, mask] : openMasks)
        EXPECT_EQ(Row(26, name)->mask, mask) << name;
    EXPECT_EQ(Row(26, "JXOO_NO_MULTICAST"), nullptr);
    for (int i = 0; i + 1 < ApiValTableSize(5); i++)
        EXPECT_EQ(ApiValTable(5)[i].mask, 8u) << ApiValTable(5)[i].name;
}

TEST(ApiVals, ACombosEntryIsTheLastRowOfItsValue) {
    ApiValOffer flags = ApiValOffered(21, 0xFFFFFFFFu, true);
    // Value 0 belongs to two rows of table 21. The combo index picks the later one, JXMF_NONE,
    // where ApiValName gives the earlier one, so the two functions can't stand in for each other
    // when values repeat.
    EXPECT_STREQ(flags.names[ApiValComboIndex(flags, 0)], "JXMF_NONE");
    ApiValOffer types = ApiValOffered(9, 0xFFFFFFFFu, true);
    EXPECT_STREQ(types.names[ApiValComboIndex(types, 3)], "JXMT_REQUEST"); // none: the first
    EXPECT_STREQ(types.names[ApiValComboIndex(types, 4)], "JXMT_REPORT");
}

// The entry found without building the offer is the entry of the offer, for every table, the
// filters the pages use and every value a row has (and one none has).
TEST(ApiVals, TheEntryOfAValueIsFoundWithoutBuildingTheOffer) {
    int tables = 0;
    for (int table = 0; table < 64; table++) {
        int size = ApiValTableSize(table);
        if (size <= 0) continue;
        tables++;
        for (uint32_t filter : {0xFFFFFFFFu, 0u, 1u, 3u, 0x3800u})
            for (bool all : {false, true}) {
                ApiValOffer offer = ApiValOffered(table, filter, all);
                // The values are taken from the whole table, closing row included, whatever the
                // filter lets through. Many therefore have no entry in the offer, and both
                // functions must then fall back to the same index.
                std::vector<int32_t> values = {-1, 0x7FFFFFFF};
                for (int i = 0; i < size; i++)
                    values.push_back(ApiValTable(table)[i].value);
                for (int32_t v : values)
                    ASSERT_EQ(ApiValOfferedIndex(table, filter, all, v), ApiValComboIndex(offer, v))
                        << "table " << table << " filter " << filter << " all " << all
                        << " value " << v;
            }
    }
    // Guards against a loop that passes because it skipped the tables and compared nothing.
    EXPECT_GT(tables, 20);
}

TEST(ApiVals, TheGivenSelectorRowsArePinned) {
    struct Given {
        int32_t selector;
        const char* name;
        const char* label;
        int32_t length, objectMask, valueTable;
    };
    // Length is 0 for integer selectors and the width in characters for text ones. The value table
    // names the table that holds an integer's possible values: JXIA_DEF_PERSISTENCE points to 10,
    // the persistence rows pinned above, while a plain number such as the queue depth has 0.
    const Given given[] = {
        {1, "JXIA_APPL_TYPE", "Appl Type", 0, 8, 50},
        {3, "JXIA_CURRENT_Q_DEPTH", "Current Q Depth", 0, 1, 0},
        {5, "JXIA_DEF_PERSISTENCE", "Def Persistence", 0, 1, 10},
        {9, "JXIA_INHIBIT_GET", "Inhibit Get", 0, 1, 57},
        {20, "JXIA_Q_TYPE", "Q Type", 0, 1, 66},
        {32, "JXIA_PLATFORM", "Platform", 0, 2, 40},
        {136, "JXIA_ACCOUNTING_CONN_OVERRIDE", "Accounting Conn Override", 0, 2, 65},
        {2001, "JXCA_APPL_ID", "Appl Id", 256, 8, 0},
        {2015, "JXCA_Q_MGR_NAME", "QMgr Name", 48, 2, 0},
        {2016, "JXCA_Q_NAME", "Q Name", 48, 1, 0},
    };
    for (const Given& g : given) {
        const ApiValSelectorRow* row = ApiValSelectorByName(g.name);
        ASSERT_NE(row, nullptr) << g.name;
        EXPECT_EQ(row->selector, g.selector) << g.name;
        EXPECT_STREQ(row->label, g.label);
        EXPECT_EQ(row->length, g.length) << g.name;
        EXPECT_EQ(row->objectMask, g.objectMask) << g.name;
        EXPECT_EQ(row->valueTable, g.valueTable) << g.name;
        // Looks the same row up by number; a missing row turns into -1, so the test reports a
        // mismatch instead of dereferencing null.
        EXPECT_EQ(ApiValSelector(g.selector) ? ApiValSelector(g.selector)->selector : -1,
                  g.selector);
    }
    int ints = 0, chars = 0;
    for (int i = 0; i < ApiValSelectorCount(); i++) {
        const ApiValSelectorRow* row = ApiValSelectorAt(i);
        if (!ApiValSelectorOfferable(*row)) continue;
        (row->selector < 2000 ? ints : chars)++;
        // Only text selectors, numbered above 2000, may have a length; a row on the wrong side of
        // that boundary fails here by name.
        EXPECT_EQ(row->length > 0, row->selector > 2000) << row->name;
    }
    EXPECT_EQ(ints, 173);
    EXPECT_EQ(chars, 82);
}

TEST(ApiVals, TheSelectorsOfferedFollowTheObjectType) {
    // The lambda below captures this flag by reference and hands it to each call, so a check of it
    // must come after the call it is about and before one that could change it.
    bool unknown = false;
    auto offered = [&](int32_t type, bool all) {
        std::vector<std::string> out;
        for (const char* n : ApiValOfferedSelectors(type, all, &unknown))
            out.push_back(n);
        return out;
    };
    auto has = [](const std::vector<std::string>& v, const char* n) {
        for (const std::string& e : v)
            if (e == n) return true;
        return false;
    };
    std::vector<std::string> process = offered(3, false);
    EXPECT_TRUE(has(process, "JXIA_APPL_TYPE"));
    EXPECT_TRUE(has(process, "JXCA_APPL_ID"));
    // An object type isn't itself a mask: type 3, a process, selects the rows with mask 8, and the
    // queue depth, with mask 1, stays out.
    EXPECT_FALSE(has(process, "JXIA_CURRENT_Q_DEPTH"));
    std::vector<std::string> queue = offered(1, false);
    EXPECT_TRUE(has(queue, "JXIA_CURRENT_Q_DEPTH"));
    EXPECT_TRUE(has(queue, "JXCA_Q_NAME"));
    EXPECT_FALSE(has(queue, "JXCA_Q_MGR_NAME"));
    EXPECT_FALSE(unknown);
    // No object or a topic: every selector that belongs to some object.
    EXPECT_GE(offered(0, false).size(), queue.size());
    EXPECT_EQ(offered(8, false).size(), offered(0, false).size());
    // With all set, the object type no longer filters: 255 is the 173 integer and 82 text
    // selectors counted in the test above, so adding a selector changes both tests.
    EXPECT_EQ(offered(1, true).size(), 255u);
    // A type the table knows nothing of offers nothing but in Advanced Mode.
    EXPECT_TRUE(offered(6, false).empty());
    EXPECT_TRUE(unknown);
    EXPECT_EQ(offered(6, true).size(), 255u);
}

} // namespace
