// The dialog tables: their integrity against the counts of the catalogue and against the
// middleware's tables they are made from, the queue template row by row, the lookups, the
// applicability of rows by mask and of fields by condition, script keyword matching and command
// authorities.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <tuple>

#include "dlgfakes.h"
#include "dlgtest.h"
#include "jxtab.h"
#include "jxtabcmd.h"

namespace {

// Checks the dialog tables, and the functions that read them, against fixed counts and against the
// JXTab tables. The tests reach a template through DlgTemplate, then its rows through DlgField by
// parameter id or DlgAction by action id; those that depend on entered values fill a DlgRecord
// first. Table walks rely on end markers: a null template pointer, a null attribute, an empty
// value label, or an action row with neither command nor action id. Level masks are passed as a
// low and a high word, and the same lookup is repeated with different masks to show which rows
// drop out. Two globals are written on the way, AllLevelMask and Profile.defaultAuthority, because
// calls without a location read them.
class DialogTables : public ::testing::Test {
  protected:
    // Runs before each test on a new fixture object, so a test run alone or in another order still
    // finds the tables prepared. The call therefore has to bear being repeated in one process.
    void SetUp() override { PCFInitAllDataSizes(); }
};

// ---------------------------------------------------------------------------------------------
// Integrity

TEST_F(DialogTables, HoldTheCatalogueCounts) {
    size_t count = 0, combinations = 0;
    AttributeDef* attrs = PCFAttributes(&count, &combinations);
    std::set<std::tuple<int32_t, std::string, std::string, int>> distinct;
    // Stops at combinations, not count, because the variants behind that point are not part of the
    // catalogue's number. Equal tuples collapse in the set, so 650 is the number of different
    // combinations of id, keyword, label and field type; a duplicated entry would not raise it.
    for (size_t i = 0; i < combinations; ++i)
        distinct.insert(
            {attrs[i].parameterId, attrs[i].keyword, attrs[i].label, attrs[i].fieldType});
    EXPECT_EQ(distinct.size(), 650u) << "attribute combinations";
    EXPECT_GT(count, combinations) << "the variants follow the combinations";

    EXPECT_EQ(PCFValueTables(), 186);
    size_t rows = 0;
    // Table numbers start at 1. A table ends at its first empty label, and a null table adds no
    // rows, so the total of 781 would fall short.
    for (int t = 1; t <= PCFValueTables(); ++t)
        for (ValueEntry* v = PCFValueTableRows(t); v && v->label[0]; ++v)
            ++rows;
    EXPECT_EQ(rows, 781u) << "value rows";

    EXPECT_EQ(PCFActionTables(), 73);
    size_t actions = 0;
    // Several templates may share an action table, so the numbers go into a set. The rows are then
    // counted once per table, through the first template found to use it, not once per template.
    std::set<int> used;
    DialogTemplate** arrays[] = {TemplateTableA, TemplateTableB};
    for (DialogTemplate** array : arrays)
        for (DialogTemplate** t = array; *t; ++t)
            used.insert(PCFActionTableOf(*t));
    for (int t = 1; t <= PCFActionTables(); ++t) {
        DialogTemplate* user = nullptr;
        for (DialogTemplate** array : arrays)
            for (DialogTemplate** p = array; *p && !user; ++p)
                if (PCFActionTableOf(*p) == t) user = *p;
        // Has to be an ASSERT, since the loop below reads the actions through this pointer.
        ASSERT_NE(user, nullptr) << "action table " << t << " is used";
        // Both members must be zero to end the table. Command 0 alone is an ordinary row, as
        // separators show: they carry an action id but no command.
        for (DialogAction* a = user->actions; a->command || a->actionId; ++a)
            ++actions;
    }
    EXPECT_EQ(actions, 590u) << "action rows";
    // The loop has already found a user for each of the numbers 1 to 73. Exactly 73 members
    // therefore also means that no template reports a number outside that range, which would make
    // it 74.
    EXPECT_EQ(used.size(), 73u) << "every action table is used";

    EXPECT_EQ(PCFFieldTables(), 85);
    int templatesA = 0, templatesB = 0;
    // Both arrays end with a null pointer, so a missing terminator would run past the array here.
    // The two counts make 82 templates in all.
    for (DialogTemplate** t = TemplateTableA; *t; ++t)
        ++templatesA;
    for (DialogTemplate** t = TemplateTableB; *t; ++t)
        ++templatesB;
    EXPECT_EQ(templatesA, 67);
    EXPECT_EQ(templatesB, 15);
}

TEST_F(DialogTables, EveryTemplateHasItsRowZeroAndItsCatalogueValues) {
    // The JXTab row supplies the expected values and its number, such as "A0", finds the template
    // built from it. A failed ASSERT leaves the whole test, so the templates after it are not
    // looked at in that run.
    for (size_t i = 0; i < JXTabTemplateCount; ++i) {
        const JXTabTemplate& jt = JXTabTemplates[i];
        DialogTemplate* t = DlgTemplate(jt.number);
        ASSERT_NE(t, nullptr) << jt.number;
        // Adds the template's number to each failure message in the rest of this pass; the checks
        // below do not name it themselves.
        SCOPED_TRACE(jt.number);
        const DialogAction& row0 = t->actions[0];
        // A row with neither value would be the end marker, which means an empty action table.
        EXPECT_TRUE(row0.command || row0.actionId) << "row 0 exists";
        EXPECT_FALSE(row0.flags & PCF_AF_SEPARATOR);
        EXPECT_EQ(row0.command, jt.mainCommand) << "row 0 holds the main command";
        EXPECT_STREQ(t->title, jt.title);
        EXPECT_STREQ(t->keyword, jt.keyword);
        // The template may hold a null pointer where the JXTab row has an empty string. Null is
        // turned into an empty string first, because constructing a std::string from null is
        // undefined.
        EXPECT_EQ(t->webName ? std::string(t->webName) : "", jt.webName);
        EXPECT_EQ(t->listLayout != nullptr, jt.list != 0) << "a layout exactly for lists";
        EXPECT_EQ(t->attributeListParameter, jt.attrListParm);
        EXPECT_EQ(t->listKey, jt.listKey);
        // PCF_TF_HAS_KEYS has no counterpart in the JXTab flags, so it is masked out before
        // comparing. The record layout test looks at that bit for two templates.
        EXPECT_EQ(t->flags & ~PCF_TF_HAS_KEYS, jt.flags);
        EXPECT_EQ(t->releaseCommand, jt.releaseCommand);
        EXPECT_EQ(t->validMask[0], jt.validLow);
        EXPECT_EQ(t->validMask[1], jt.validHigh);
        EXPECT_EQ(t->excludedMask[0], jt.excludedLow);
        EXPECT_EQ(t->excludedMask[1], jt.excludedHigh);
        // The lower bound is 536 bytes: the fixed 36 and 500 that also appear in the sums of the
        // record layout test. What the fields add comes on top.
        EXPECT_GT(t->commandSize, 36 + 500 - 1);
        if (jt.list) {
            // These two are ASSERTs because the following lines read the first default column; a
            // list without a layout or columns would crash the test instead of failing it.
            ASSERT_NE(t->detailFields, nullptr) << "a list reads its entries with a table";
            ASSERT_NE(t->listLayout->defaultColumns, nullptr);
            EXPECT_NE(t->listLayout->defaultColumns[0].attribute, nullptr);
            // The first default column must be a key column.
            EXPECT_TRUE(t->listLayout->defaultColumns[0].columnWord & COL_KEY);
        }
        // Every action table ends, separators carry no command, sub-menus close.
        int open = 0;
        // Walks to the end marker and keeps the sub-menu depth in open: a start row adds one, an
        // end row takes one away, and the sum has to be back at 0 after the last row.
        for (const DialogAction* a = t->actions; a->command || a->actionId; ++a) {
            if (a->flags & PCF_AF_SEPARATOR) {
                EXPECT_EQ(a->command, 0);
                EXPECT_EQ(a->actionId, PCF_ACTION_SEPARATOR_ID);
            }
            if (a->flags & PCF_AF_SUBMENU) ++open;
            if (a->flags & PCF_AF_SUBMENU_END) --open;
            // These four commands lie below 1000 but are not looked up in the command set, so they
            // are taken out by number. A new broker action needs its command added here and in the
            // usage row test.
            bool broker =
                a->command == 61 || a->command == 62 || a->command == 64 || a->command == 65;
            // Command 0 sends nothing and the numbers from 1000 up are not looked up here, so
            // neither is expected in the command set.
            if (a->command && a->command < 1000 && !broker) {
                EXPECT_NE(JXTabFindCommand(a->command), nullptr)
                    << a->label << " " << a->command << " is a command of the command set";
            }
        }
        EXPECT_EQ(open, 0) << "every sub-menu closes";
    }
}

TEST_F(DialogTables, FieldTablesAreTheMiddlewaresFieldTables) {
    for (int t = 1; t <= PCFFieldTables(); ++t) {
        size_t n = 0;
        const JXTabField* rows = JXTabFields(t, &n);
        FieldEntry* entries = PCFFieldTableRows(t);
        for (size_t i = 0; i < n; ++i) {
            // A null attribute is the end marker. A table that is too short stops here, before the
            // next line would read through the null pointer.
            ASSERT_NE(entries[i].attribute, nullptr) << "table " << t << " row " << i;
            EXPECT_EQ(entries[i].attribute->parameterId, rows[i].id)
                << "table " << t << " row " << i << " " << rows[i].row->keyword;
            // Some JXTab rows may carry an empty label; then there is nothing to compare with and
            // only the parameter id counts.
            if (rows[i].row->label[0]) {
                EXPECT_STREQ(entries[i].attribute->label, rows[i].row->label);
            }
        }
        // With the loop above this fixes the length from both sides: n rows match and row n is
        // already the end, so an additional row fails.
        EXPECT_EQ(entries[n].attribute, nullptr) << "table " << t << " ends after its rows";
    }
    // The empty tables: the script-command window and the second queue manager.
    EXPECT_EQ(DlgTemplate("A46")->fields[0].attribute, nullptr);
    EXPECT_EQ(DlgTemplate("B0")->fields[0].attribute, nullptr);
}

TEST_F(DialogTables, ValueTablesAreTheMiddlewaresValueTables) {
    // Walks the uses of value tables, not the tables, so a table used by several parameters is
    // compared once for each use.
    for (size_t i = 0; i < JXTabValueUseCount; ++i) {
        const JXTabValueUse& use = JXTabValueUses[i];
        size_t n = 0;
        const JXTabValue* rows = JXTabValueRows(use.table, &n);
        ValueEntry* v = PCFValueTableRows(use.table);
        ASSERT_NE(v, nullptr) << use.table;
        // The rows for this id come from JXTabEventTypes, so they are compared with that list. The
        // continue skips the ordinary comparison with JXTabValueRows.
        if (use.id == 10064) {
            for (size_t k = 0; k < JXTabEventTypeCount; ++k)
                EXPECT_EQ(v[k].value, JXTabEventTypes[k].value);
            continue;
        }
        for (size_t k = 0; k < n; ++k) {
            EXPECT_EQ(v[k].value, rows[k].value) << use.table;
            EXPECT_STREQ(v[k].label, rows[k].label);
        }
        // Row n must be the empty label that ends the table, otherwise the template's table has
        // more rows than its source.
        EXPECT_EQ(v[n].label[0], '\0');
    }
}

// ---------------------------------------------------------------------------------------------
// The queue template, row by row

TEST_F(DialogTables, TheQueueTemplatesActionsAndFields) {
    DialogTemplate* queue = DlgTemplate("A0");
    DialogAction* update = DlgAction(queue, 551);
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(update->command, 8);
    EXPECT_STREQ(update->verb, "ALTER");
    // Only the low 16 bits are compared; flags above them may be set without failing this line.
    EXPECT_EQ(update->flags & 0xFFFF, 0x1u);
    EXPECT_EQ(update->mode, 0x2u);
    EXPECT_STREQ(update->confirmText, "change queue");
    EXPECT_STREQ(update->successText, "Queue %s changed");
    ASSERT_NE(update->conditions, nullptr);
    // A set, because neither the order nor a repeat of the rows matters. All rows test parameter
    // 20 and so form one group in which a single match is enough: the update is offered for types
    // 1, 2, 3 and 6, but not for a cluster queue, value 7.
    std::set<int32_t> updatable;
    for (ConditionRow* c = update->conditions; c->parameterId; ++c) {
        EXPECT_EQ(c->parameterId, 20);
        updatable.insert(c->value);
    }
    EXPECT_EQ(updatable, (std::set<int32_t>{1, 2, 3, 6}));
    DialogAction* create = DlgAction(queue, 552);
    EXPECT_EQ(create->command, 11);
    EXPECT_STREQ(create->verb, "DEFINE");
    // The mask 0x2FFFFF keeps bits 0 to 19 and bit 21, so bit 20 and everything above bit 21 are
    // left out. Of the bits kept, only 0x200000 and 0x1 may be set.
    EXPECT_EQ(create->flags & 0x2FFFFF, 0x200001u);
    EXPECT_EQ(create->mode, 0x4u);
    EXPECT_STREQ(create->successText, "Queue %s created");
    DialogAction* clear = DlgAction(queue, 553);
    EXPECT_EQ(clear->command, 9);
    EXPECT_TRUE(clear->flags & PCF_AF_CONFIRM);
    // The row applies only where the location's low mask word holds 0x800, or where the mask is
    // not known yet.
    EXPECT_EQ(clear->validMask[0], 0x800u);
    EXPECT_STREQ(clear->confirmText, "clear queue");

    FieldEntry* name = &queue->fields[0];
    // The low byte differs between the first two fields, 0x40 here and 0x20 for the name list
    // below. The field condition test shows the effect: mode 0 takes the single name and mode
    // 0x10000 the list.
    EXPECT_EQ(name->flags & 0xFF, 0x40u);
    EXPECT_STREQ(name->attribute->label, "Queue Name");
    EXPECT_STREQ(name->attribute->keyword, "QUEUE");
    EXPECT_STREQ(name->attribute->columnTitle, "Name");
    EXPECT_EQ(name->attribute->parameterId, 2016);
    EXPECT_EQ(name->attribute->fieldType, PCF_FT_NAME);
    EXPECT_EQ(name->attribute->maximum, 48);
    EXPECT_EQ(name->attribute->recentList, 1);
    std::set<int32_t> required;
    int32_t emptyEnds = 0;
    // The usage list ends at command 0 and has a row per command with bits for how the parameter
    // is used. emptyEnds keeps the last command with the empty-ends bit, and would stay 0 if no
    // row had it.
    for (AttributeUsage* u = name->attribute->usage; u->command; ++u) {
        if (u->usage & PCF_US_REQUIRED) required.insert(u->command);
        if (u->usage & PCF_US_EMPTY_ENDS) emptyEnds = u->command;
    }
    // Checks that these commands are included; further commands that require the name do not fail
    // it.
    for (int32_t c : {13, 8, 11, 9, 12, 17, 41, 1001, 1002, 1004, 1007, 1008, 1009})
        EXPECT_TRUE(required.count(c)) << c;
    EXPECT_EQ(emptyEnds, 1010);
    FieldEntry* names = &queue->fields[1];
    EXPECT_EQ(names->attribute->fieldType, PCF_FT_NAME_LIST);
    EXPECT_EQ(names->flags & 0xFF, 0x20u);

    FieldEntry* type = DlgField(queue, 20);
    EXPECT_EQ(type->flags, 0x9u);
    // Two alternatives separated by a slash. The keyword matching test finds this field by either
    // "TYPE" or "QTYPE".
    EXPECT_STREQ(type->attribute->keyword, "TYPE/QTYPE");
    // Returns the usage bits of the first row for the command, or 0 if the attribute has no usage
    // list or no such row. The callers compare the whole value, so an additional bit would fail
    // too.
    auto usage = [](const AttributeDef* a, int32_t command) -> int {
        for (const AttributeUsage* u = a->usage; u && u->command; ++u)
            if (u->command == command) return u->usage;
        return 0;
    };
    EXPECT_EQ(usage(type->attribute, 13), PCF_US_OPTIONAL);
    for (int32_t c : {8, 11, 12})
        EXPECT_EQ(usage(type->attribute, c), PCF_US_REQUIRED) << c;
    ValueEntry* cluster = PCFFindValueEntry(type->attribute->values, 7);
    ASSERT_NE(cluster, nullptr);
    EXPECT_STREQ(cluster->keyword, "QCLUSTER");
    // The same bit guards the cluster information field below, so on a mask without 0x80 neither
    // the cluster type nor that field is offered.
    EXPECT_EQ(cluster->validMask[0], 0x80u);

    FieldEntry* info = DlgField(queue, 1083);
    EXPECT_EQ(info->attribute->fieldType, PCF_FT_CONSTANT);
    EXPECT_EQ(info->attribute->minimum, 0);
    EXPECT_EQ(info->attribute->validMask[0], 0x80u);
    EXPECT_EQ(usage(info->attribute, 13), PCF_US_REQUIRED);

    FieldEntry* depth = DlgField(queue, 15);
    EXPECT_STREQ(depth->attribute->keyword, "MAXDEPTH");
    EXPECT_STREQ(depth->attribute->columnTitle, "Max Dep");
    EXPECT_EQ(depth->attribute->minimum, 1);
    EXPECT_EQ(depth->attribute->maximum, 999999999);

    FieldEntry* compression = DlgField(DlgTemplate("A2"), 1575);
    ValueEntry* last = compression->attribute->values;
    // Looks one row ahead, so last stops on the final real row and not on the empty end row. This
    // needs a table with at least one row.
    while (last[1].label[0])
        ++last;
    EXPECT_EQ(last->value, -1);
    EXPECT_STREQ(last->label, "Invalid");
    EXPECT_STREQ(last->keyword, "!");
}

TEST_F(DialogTables, RecordLayoutAndCommandSizeFollowTheFieldTypes) {
    // Command Level: platform (enumeration) and command level (integer), 6 bytes each.
    DialogTemplate* level = DlgTemplate("A16");
    EXPECT_EQ(level->fields[0].recordOffset, 0);
    EXPECT_EQ(level->fields[1].recordOffset, 6);
    EXPECT_EQ(level->recordSize, 12);
    // The fixed 36 and 500 bytes plus 16 for each of the two integer fields give 568. An integer
    // thus takes 6 bytes in the record but 16 in the command.
    EXPECT_EQ(level->commandSize, 36 + 16 + 16 + 500);
    // A list carries a tail of 420 bytes in its record and its command size: the process
    // list's name (48 + 3), command scope (48 + 3) and disposition (6).
    DialogTemplate* processes = DlgTemplate("A10");
    // The sum is 528 bytes.
    EXPECT_EQ(processes->recordSize, 51 + 51 + 6 + 420);
    // Each 48-character name takes 69 bytes in the command against 51 in the record, and the
    // disposition 16 against 6. With the fixed parts and the list's tail this makes 1110.
    EXPECT_EQ(processes->commandSize, 36 + 69 + 69 + 16 + 500 + 420);
    // Offsets follow each other without gaps.
    for (DialogTemplate** t = TemplateTableA; *t; ++t) {
        // Starts below zero so that a first field at offset 0 passes. What is checked is that
        // offsets do not go down from one field to the next and that the last one does not lie
        // beyond the record.
        int32_t previous = -1;
        for (FieldEntry* e = (*t)->fields; e->attribute; ++e) {
            EXPECT_GE(e->recordOffset, previous) << (*t)->title;
            previous = e->recordOffset;
        }
        EXPECT_LE(previous, (*t)->recordSize);
    }
    EXPECT_TRUE(DlgTemplate("A7")->flags & PCF_TF_HAS_KEYS) << "channel status instances";
    EXPECT_FALSE(DlgTemplate("A0")->flags & PCF_TF_HAS_KEYS);
}

TEST_F(DialogTables, NoValueRowsAreNeverOffered) {
    int seen = 0;
    for (int t = 1; t <= PCFValueTables(); ++t) {
        for (ValueEntry* v = PCFValueTableRows(t); v && v->label[0]; ++v) {
            // A keyword starting with an exclamation mark is the sign of a row that exists only
            // for its value.
            if (v->keyword[0] != '!') continue;
            ++seen;
            ValueEntry* table = PCFValueTableRows(t);
            // Neither the label nor the keyword may find the row. The keyword is tried with the
            // unknown mask, which accepts every row, so it cannot be the level mask that hides it.
            EXPECT_EQ(PCFFindValueByText(table, 0, 0, v->label), nullptr) << v->label;
            EXPECT_EQ(PCFFindValueByText(table, PCF_MASK_UNKNOWN_LOW, 0, "!"), nullptr);
        }
    }
    // Without this the loop would also pass if no table had such a row.
    EXPECT_GE(seen, 2) << "header and message compression";
    // Chosen by the operator, shown and sent: never.
    DlgRecord r(DlgTemplate("A2"));
    char error[256];
    FieldEntry* header = DlgField(r.templ, 1575);
    // Storing returns 1 for a refused text and 0 for an accepted one. "System" is stored next so
    // that the field has a block whose element can be overwritten.
    EXPECT_EQ(PCFStoreFieldText(header, r.record, "Invalid", 0, 1, error), 1);
    ASSERT_EQ(PCFStoreFieldText(header, r.record, "System", 0, 1, error), 0) << error;
    auto* list = static_cast<PCFIntList*>(PCFFieldBlock(r.record, header));
    ASSERT_NE(list, nullptr);
    // Written straight into the block, since PCFStoreFieldText has just refused the same value as
    // text. The two checks that follow expect empty text for display and for the command.
    list->elements[0] = -1; // as a reply may hold it
    char text[PCF_FIELD_TEXT_ROOM];
    EXPECT_STREQ(PCFFieldText(header, r.record, 0, text), "");
    char command[600];
    EXPECT_STREQ(PCFFieldCmdText(command, header, 0, r.record, 0, 0), "");
    // The -1 comes first, so a wrong result would show either its label or a stray separator
    // before "System", the label of 8.
    int32_t values[] = {-1, 8};
    char labels[100];
    EXPECT_STREQ(PCFValueListText(values, 2, header->attribute, labels, sizeof(labels)), "System");
}

TEST_F(DialogTables, PasswordFieldsAreMarkedWhereverTheyStand) {
    int marked = 0;
    for (int t = 1; t <= PCFFieldTables(); ++t)
        for (FieldEntry* e = PCFFieldTableRows(t); e->attribute; ++e) {
            bool secret = JXTabAttrFlags(e->attribute->parameterId) & JXTAB_AF_SECRET;
            // Compares in both directions: a secret parameter without the password flag fails, and
            // so does a flag on a parameter that is not secret. The flag sits on the field entry,
            // so it has to be right in each table that holds the parameter.
            EXPECT_EQ((e->flags & PCF_FE_PASSWORD) != 0, secret) << e->attribute->label;
            marked += secret;
        }
    // Keeps the loop from passing when the secret marks are missing on both sides, because false
    // would then equal false throughout.
    EXPECT_GE(marked, 6) << "channels, cluster queue managers, auth info, the client channel";
    DialogTemplate* client = DlgTemplate("B8");
    EXPECT_TRUE(DlgField(client, 3518)->flags & FE_PASSWORD);
    EXPECT_TRUE(DlgField(client, 2048)->flags & FE_PASSWORD);
    EXPECT_EQ(DlgField(client, 3501)->structureOffset, 8) << "the channel name's place";
    EXPECT_EQ(DlgField(client, 2047)->structureOffset, -1) << "not held in the structure";
    // The same parameter has offset 8 in the client channel template, so the offset belongs to the
    // field entry and not to the parameter.
    EXPECT_EQ(DlgField(DlgTemplate("A2"), 3501)->structureOffset, 0);
}

// ---------------------------------------------------------------------------------------------
// Every parameter a template can send is one the command set takes for that command

TEST_F(DialogTables, EveryUsageRowIsACommandSetParameterOrAnAttributeOfTheKind) {
    size_t count = 0;
    // The second output is not wanted, so null is passed. Walking up to count takes in the
    // variants as well as the combinations.
    AttributeDef* attrs = PCFAttributes(&count, nullptr);
    std::set<int32_t> ownCommands;
    for (size_t i = 0; i < count; ++i) {
        for (AttributeUsage* u = attrs[i].usage; u && u->command; ++u) {
            const JXTabCommand* cmd = JXTabFindCommand(u->command);
            // A command unknown to the command set cannot have its parameters checked. It is
            // collected here and must turn out to be one of the permitted numbers after the loop.
            if (!cmd) {
                ownCommands.insert(u->command);
                continue;
            }
            int32_t id = attrs[i].parameterId;
            bool parm = JXTabFindParm(u->command, id) != nullptr;
            // A command that takes attributes accepts those its object kind has, except read-only
            // ones. A usage row that would send a read-only attribute is therefore an error unless
            // the parameter is also listed for the command itself.
            bool attribute = (cmd->flags & JXTAB_CF_ATTRS) && JXTabKindHasAttr(cmd->kind, id) &&
                             !(JXTabAttrFlags(id) & JXTAB_AF_RO);
            // Sent under another name: a channel's type as its table, an authority record's
            // entity in the principal or group list.
            bool renamed = (u->command == 24 && id == 1511 && JXTabFindParm(24, 1526)) ||
                           (u->command == 89 && id == 3068 && JXTabFindParm(89, 3065) &&
                            JXTabFindParm(89, 3066));
            EXPECT_TRUE(parm || attribute || renamed) << u->command << " takes no " << id;
        }
    }
    // The commands the command server does not serve are the system's own and the broker's.
    for (int32_t c : ownCommands)
        EXPECT_TRUE(c >= 1001 || c == 61 || c == 62 || c == 64 || c == 65) << c;
}

// ---------------------------------------------------------------------------------------------
// Lookups

TEST_F(DialogTables, TemplatesAreFoundByTitleNameKeyTypeAndCommand) {
    EXPECT_EQ(PCFFindDefByTitle("Queue List"), DlgTemplate("A1"));
    EXPECT_EQ(PCFFindDefByTitle("queue list"), nullptr) << "case counts";
    // The title occurs in both arrays and the one in TemplateTableA wins.
    EXPECT_EQ(PCFFindDefByTitle("Queue Manager"), DlgTemplate("A11")) << "A before B";
    EXPECT_EQ(PCFFindDefByTitle("Client Channel Definition"), DlgTemplate("B8"));
    EXPECT_EQ(PCFFindDefByKey(589), DlgTemplate("A3"));
    EXPECT_EQ(PCFFindDefByKey(681), DlgTemplate("B10"));
    // Key 0 finds nothing, so a template whose listKey is 0 cannot be reached this way.
    EXPECT_EQ(PCFFindDefByKey(0), nullptr);
    EXPECT_EQ(PCFFindDefByType(25), DlgTemplate("A2"));
    // The same number is found by command further down, as B10. The lookup by type stays within
    // TemplateTableA, while the lookup by command covers both arrays.
    EXPECT_EQ(PCFFindDefByType(1017), nullptr) << "never B";
    // The second argument chooses between the two templates of one command: 0 gives the single
    // object A2 and 1 the list A3.
    EXPECT_EQ(PCFFindDefByCommand(25, 0), DlgTemplate("A2"));
    EXPECT_EQ(PCFFindDefByCommand(25, 1), DlgTemplate("A3"));
    EXPECT_EQ(PCFFindDefByCommand(23, 0), nullptr) << "the client channel definition";
    EXPECT_EQ(PCFFindDefByCommand(83, 0), DlgTemplate("A31")) << "not A47";
    EXPECT_EQ(PCFFindDefByCommand(1017, 1), DlgTemplate("B10"));

    // By web name, for the location's mask.
    DlgLocation nt(DlgStandIn), script(DlgPlatforms[5]);
    // Web names match without regard to case, unlike titles. The next two lines ask for one name
    // on two locations, and only the one whose mask fits the template finds it.
    EXPECT_EQ(PCFFindDefByName(&nt.location, TemplateTableA, "QUEUES"), DlgTemplate("A1"));
    EXPECT_EQ(PCFFindDefByName(&nt.location, TemplateTableA, "stgclasses"), nullptr);
    EXPECT_EQ(PCFFindDefByName(&script.location, TemplateTableA, "stgclasses"), DlgTemplate("A13"));
    EXPECT_EQ(PCFFindDefByName(&nt.location, TemplateTableA, "Start/Stop Channel"), nullptr);
    // Without a location the union of all masks decides: not known yet accepts every row, a
    // zero mask none with a valid mask.
    AllLevelMask[0] = PCF_MASK_UNKNOWN_LOW;
    AllLevelMask[1] = 0;
    EXPECT_EQ(PCFFindDefByName(nullptr, TemplateTableA, "cfstructs"), DlgTemplate("A15"));
    AllLevelMask[0] = 0;
    EXPECT_EQ(PCFFindDefByName(nullptr, TemplateTableA, "cfstructs"), nullptr);
    // Still found with a zero mask, which shows that this template has no valid mask, unlike
    // "cfstructs" just above.
    EXPECT_EQ(PCFFindDefByName(nullptr, TemplateTableA, "queues"), DlgTemplate("A1"));
}

TEST_F(DialogTables, RowsApplyByTheirMasks) {
    // Each case gives a row's valid and excluded masks, the location's mask as low and high word,
    // and the answers expected from PCFRowApplies and PCFFieldRowApplies. The two answers differ
    // in a single case: a row with a valid mask on a zero mask.
    const struct {
        uint32_t valid[2], excluded[2], mask[2];
        bool applies, appliesToFieldLookups;
    } rows[] = {
        {{0, 0}, {0, 0}, {0x1234, 0}, true, true},                         // no masks
        {{0x80, 0}, {0, 0}, {0xFFFFFFFF, 0}, true, true},                  // not known yet
        {{0x80, 0}, {0, 0}, {0x81, 0}, true, true},                        // all valid bits
        {{0x80, 0}, {0, 0}, {0x01, 0}, false, false},                      // a valid bit missing
        {{0x80, 0}, {0, 0}, {0, 0}, false, true},                          // zero mask
        {{0, 0}, {0x20000, 0}, {0, 0}, true, true},                        // excluded, zero mask
        {{0, 0}, {0x20000, 0}, {0x40000, 0}, true, true},                  // no excluded bit held
        {{0, 0}, {0x20000, 0}, {0x20001, 0}, false, false},                // an excluded bit held
        {{0, 0x1}, {0x20000, 0}, {0x10, 0x1}, true, true},                 // the high word
        {{0, 0x1}, {0, 0}, {0xFFFF, 0}, false, false},                     // high bit missing
        {{0, 0}, {0xFFFFFFFF, 0xFFFFFFFF}, {0xFCDDCEFF, 1}, false, false}, // no platform
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << r.valid[0] << "/" << r.valid[1] << " " << r.excluded[0]
                     << " on " << r.mask[0] << "/" << r.mask[1]);
        // All valid bits have to be present and no excluded bit may be. Valid 0x80 on 0x81 leaves
        // 0x80 and applies; on 0x01 it leaves 0 and does not. Excluded 0x20000 on 0x20001 leaves a
        // bit and rejects the row.
        EXPECT_EQ(PCFRowApplies(r.valid, r.excluded, r.mask[0], r.mask[1]), r.applies);
        EXPECT_EQ(PCFFieldRowApplies(r.valid, r.excluded, r.mask[0], r.mask[1]),
                  r.appliesToFieldLookups);
    }
    // The field lookups take every row for a zero mask; the platform picks the user id form.
    DialogTemplate* channel = DlgTemplate("A2");
    // The channel template holds parameter 3527 more than once, with different lengths, so the
    // mask decides which entry comes back: the one of 12 characters here, the one of 64 below.
    FieldEntry* shortId = PCFFindFieldDef(DlgPlatforms[1].low, 0, channel->fields, 3527);
    FieldEntry* longId = PCFFindFieldDef(DlgStandIn.low, DlgStandIn.high, channel->fields, 3527);
    ASSERT_NE(shortId, nullptr);
    ASSERT_NE(longId, nullptr);
    EXPECT_EQ(shortId->attribute->maximum, 12);
    EXPECT_EQ(longId->attribute->maximum, 64);
    // A zero mask rejects neither entry, and the short form is the one returned.
    EXPECT_EQ(PCFFindFieldDef(0, 0, channel->fields, 3527), shortId);
    // Searching by attribute leads back to the very entry it was taken from, even though another
    // entry has the same parameter id.
    EXPECT_EQ(
        PCFFindFieldDefByAttr(longId->attribute, DlgStandIn.low, DlgStandIn.high, channel->fields),
        longId);
    EXPECT_EQ(PCFFindFieldDef(0, 0, channel->fields, 13), nullptr) << "queue's length";
    EXPECT_EQ(PCFFindNameField(channel->fields), &channel->fields[0]);
    EXPECT_EQ(PCFFindNameField(DlgTemplate("A33")->fields)->attribute->parameterId, 2110)
        << "a name held as a string names the object by its flag";
}

TEST_F(DialogTables, ValueRowsAreFoundByValueAndByText) {
    ValueEntry* types = DlgField(DlgTemplate("A0"), 20)->attribute->values;
    EXPECT_STREQ(PCFFindValueEntry(types, 6)->label, "Remote");
    EXPECT_EQ(PCFFindValueEntry(types, 4), nullptr);
    EXPECT_EQ(PCFFindValueEntry(nullptr, 1), nullptr);
    // Text is compared with the keyword and with the label, ignoring case: "qalias" is a keyword,
    // "model" on the next line a label.
    EXPECT_STREQ(PCFFindValueByText(types, 0, 0, "qalias")->label, "Alias");
    EXPECT_STREQ(PCFFindValueByText(types, 0, 0, "model")->keyword, "QMODEL");
    // The prompt placeholder is accepted as a value and gives the row "Local" here.
    EXPECT_STREQ(PCFFindValueByText(types, 0, 0, "<Prompt>")->label, "Local");
    // The cluster row needs bit 0x80. Mask 0x1 lacks it; 0x81 on the next line has it.
    EXPECT_EQ(PCFFindValueByText(types, 0x1, 0, "Cluster"), nullptr) << "without clusters";
    EXPECT_NE(PCFFindValueByText(types, 0x81, 0, "Cluster"), nullptr);
    // Only whole words match here. PCFMatchFieldName takes the same abbreviation as a value when
    // its abbreviation argument is 1, as the script keyword test shows.
    EXPECT_EQ(PCFFindValueByText(types, 0, 0, "QREM"), nullptr) << "no abbreviations";
    EXPECT_EQ(PCFFindValueByText(nullptr, 0, 0, "Local"), nullptr);
}

TEST_F(DialogTables, ScriptKeywordsNameFieldsAndValues) {
    DialogTemplate* queue = DlgTemplate("A0");
    FieldEntry* field = nullptr;
    AttributeDef* attribute = nullptr;
    ValueEntry* value = nullptr;
    // Exact, case counts; every '/' alternative.
    EXPECT_EQ(PCFMatchFieldName(queue, DlgStandIn.low, DlgStandIn.high, 0, 0, "QTYPE", nullptr, 0,
                                &field, &attribute, nullptr),
              0);
    // The calls return 0 for a match, 1 for none and 2 for an ambiguous abbreviation. Each of the
    // three outputs may be null when the caller does not need it.
    EXPECT_EQ(attribute->parameterId, 20);
    EXPECT_EQ(PCFMatchFieldName(queue, DlgStandIn.low, DlgStandIn.high, 0, 0, "TYPE", "QALIAS", 0,
                                &field, &attribute, &value),
              0);
    EXPECT_EQ(value->value, 3);
    EXPECT_EQ(PCFMatchFieldName(queue, DlgStandIn.low, DlgStandIn.high, 0, 0, "qtype", nullptr, 0,
                                &field, nullptr, nullptr),
              1);
    EXPECT_EQ(field, nullptr) << "outputs are cleared";
    // A value text that names no row of the field does not take it.
    EXPECT_EQ(PCFMatchFieldName(queue, DlgStandIn.low, DlgStandIn.high, 0, 0, "QTYPE", "XYZ", 0,
                                &field, nullptr, &value),
              1);
    // Abbreviations: unique, ambiguous, and the repeated keyword of one parameter.
    EXPECT_EQ(PCFMatchFieldName(queue, DlgStandIn.low, DlgStandIn.high, 0, 0, "maxd", nullptr, 1,
                                &field, &attribute, nullptr),
              0);
    // With abbreviations allowed, case no longer counts: "maxd" fits only MAXDEPTH, parameter 15,
    // while "MAX" fits keywords of several parameters and gives 2.
    EXPECT_EQ(attribute->parameterId, 15);
    EXPECT_EQ(PCFMatchFieldName(queue, DlgStandIn.low, DlgStandIn.high, 0, 0, "MAX", nullptr, 1,
                                &field, nullptr, nullptr),
              2);
    EXPECT_EQ(PCFMatchFieldName(queue, DlgStandIn.low, DlgStandIn.high, 0, 0, "npmc", nullptr, 1,
                                &field, &attribute, nullptr),
              0)
        << "the second NP Message Class row is the same parameter";
    EXPECT_EQ(PCFMatchFieldName(queue, DlgStandIn.low, DlgStandIn.high, 0, 0, "TYPE", "qrem", 1,
                                &field, nullptr, &value),
              0);
    // The value text may be shortened too: "qrem" stands for the remote queue type, value 6.
    EXPECT_EQ(value->value, 6);
    // Name lists are passed over; the list's entries are read with the detail table.
    EXPECT_EQ(field == &queue->fields[1], false);
    DialogTemplate* queues = DlgTemplate("A1");
    // The 1 after the two mask words selects the detail table, where the list keeps the fields of
    // its entries. With 0 the template's own fields are searched and CURDEPTH is not among them.
    EXPECT_EQ(
        PCFMatchFieldName(queues, 0, 0, 1, 0, "CURDEPTH", nullptr, 0, &field, nullptr, nullptr), 0);
    EXPECT_EQ(
        PCFMatchFieldName(queues, 0, 0, 0, 0, "CURDEPTH", nullptr, 0, &field, nullptr, nullptr), 1);
    // Entries that do not apply count only when asked for; an applicable match wins.
    DlgLocation vr3(DlgPlatforms[3]); // no clusters
    EXPECT_EQ(PCFMatchFieldName(queue, vr3.location.levelMask[0], 0, 0, 0, "CLUSINFO", nullptr, 0,
                                &field, nullptr, nullptr),
              1);
    // Differs from the call above only in the argument that lets entries which do not apply count
    // as a match.
    EXPECT_EQ(PCFMatchFieldName(queue, vr3.location.levelMask[0], 0, 0, 1, "CLUSINFO", nullptr, 0,
                                &field, nullptr, nullptr),
              0);
    // By name: the keyword, else the label or column title.
    EXPECT_EQ(PCFFindFieldByName(queue, "Max Dep", &field), 0);
    EXPECT_EQ(field->attribute->parameterId, 15);
    // Labels are compared without regard to case, unlike an exact script keyword.
    EXPECT_EQ(PCFFindFieldByName(queue, "shareability", &field), 0);
    EXPECT_EQ(field->attribute->parameterId, 23);
    EXPECT_EQ(PCFFindFieldByName(queue, "NOSUCHFIELD", &field), 1);
}

// ---------------------------------------------------------------------------------------------
// Fields now: modes, masks and conditions

TEST_F(DialogTables, FieldsApplyByModeMaskAndConditions) {
    DialogTemplate* queue = DlgTemplate("A0");
    DlgRecord r(queue);
    const uint32_t lo = DlgStandIn.low, hi = DlgStandIn.high;
    FieldEntry* single = &queue->fields[0];
    FieldEntry* list = &queue->fields[1];
    // The first argument is a mode word. With 0 the single name applies and the list does not;
    // with 0x10000 it is the other way round, so exactly one of the two is in use in each of these
    // modes.
    EXPECT_TRUE(
        PCFFieldApplies(0, lo, hi, queue, nullptr, nullptr, r.record, single, nullptr, nullptr));
    EXPECT_FALSE(
        PCFFieldApplies(0, lo, hi, queue, nullptr, nullptr, r.record, list, nullptr, nullptr));
    EXPECT_FALSE(PCFFieldApplies(0x10000, lo, hi, queue, nullptr, nullptr, r.record, single,
                                 nullptr, nullptr));
    EXPECT_TRUE(PCFFieldApplies(0x10000, lo, hi, queue, nullptr, nullptr, r.record, list, nullptr,
                                nullptr));
    // Conditions on a field that is not set fail; by queue type; cluster queues read-only.
    FieldEntry* base = DlgField(queue, 2002);
    FieldEntry* description = DlgField(queue, 2013);
    EXPECT_FALSE(
        PCFFieldApplies(0, lo, hi, queue, nullptr, nullptr, r.record, base, nullptr, nullptr));
    // The record keeps the last value set, so each check below sees the type set just before it.
    // The order of these lines matters: the same base field applies for "Alias" and no longer for
    // "Local".
    r.Set(20, "Alias");
    EXPECT_TRUE(
        PCFFieldApplies(0, lo, hi, queue, nullptr, nullptr, r.record, base, nullptr, nullptr));
    r.Set(20, "Local");
    EXPECT_FALSE(
        PCFFieldApplies(0, lo, hi, queue, nullptr, nullptr, r.record, base, nullptr, nullptr));
    r.Set(20, "Cluster");
    // A copy is passed, so the read-only bit ends up in the local variable and the shared table
    // entry keeps its own flags. The field still applies; only its flags change for a cluster
    // queue.
    uint32_t flags = description->flags;
    EXPECT_TRUE(PCFFieldApplies(0, lo, hi, queue, nullptr, nullptr, r.record, description, nullptr,
                                &flags));
    EXPECT_TRUE(flags & PCF_FE_READ_ONLY);
    // The attribute's mask: cluster information only where there are clusters.
    FieldEntry* info = DlgField(queue, 1083);
    EXPECT_FALSE(PCFFieldApplies(0, DlgPlatforms[3].low, 0, queue, nullptr, nullptr, r.record, info,
                                 nullptr, nullptr));
    // The unknown mask accepts the attribute's mask, so the field is offered until the platform is
    // known.
    EXPECT_TRUE(PCFFieldApplies(0, PCF_MASK_UNKNOWN_LOW, 0, queue, nullptr, nullptr, r.record, info,
                                nullptr, nullptr));
}

// The compare dialogs read their queue managers A and B from their own fields, which no
// command carries: the operator types into them, and the names are offered again.
TEST_F(DialogTables, TheCompareDialogsTakeTheirQueueManagersAsInput) {
    for (const char* title : {"Compare Queue List", "Compare Channel List", "Compare Process List",
                              "Compare Auth Info List"}) {
        DialogTemplate* compare = PCFFindDefByTitle(title);
        ASSERT_NE(compare, nullptr) << title;
        for (int32_t id : {10119, 10120}) {
            // The zero mask accepts every row, so the field is found whatever platform it is meant
            // for.
            FieldEntry* f = PCFFindFieldDef(0, 0, compare->fields, id);
            ASSERT_NE(f, nullptr) << title << " " << id;
            // Read-only would keep the operator from entering the name. No command fills the field
            // either, so it would stay empty.
            EXPECT_FALSE(f->flags & PCF_FE_READ_ONLY) << title << " " << id;
            EXPECT_EQ(f->attribute->recentList, 7) << title << " " << id << ": queue managers";
        }
    }
}

TEST_F(DialogTables, ConditionListsGroupAndCombine) {
    // Conditions on the queue record's type (20), usage (12) and trigger type (28).
    DialogTemplate* queue = DlgTemplate("A0");
    // A case lists condition rows as parameter id, value and flags, without the end row, and the
    // result expected from PCFFieldApplies.
    struct Case {
        const char* name;
        std::vector<ConditionRow> rows;
        int expect;
    };
    DlgRecord r(queue);
    r.Set(20, "Local");
    r.Set(12, "XmitQ");
    // The record holds type 1 and usage 1, with 28 not set. Rows in a run for one parameter form a
    // group that holds on any equal value: types 3 and 1 hold, 3 and 6 do not. "groups are ANDed"
    // fails because usage is 1 and not 0, while an OR group on type 1 returns 1 before usage is
    // looked at. In the value test, the row for type 9 would fail if it were reached.
    const Case cases[] = {
        {"one group holds", {{20, 3, 0}, {20, 1, 0}}, 1},
        {"one group fails", {{20, 3, 0}, {20, 6, 0}}, 0},
        {"groups are ANDed", {{20, 1, 0}, {12, 0, 0}}, 0},
        {"both groups hold", {{20, 1, 0}, {12, 1, 0}}, 1},
        {"an OR group decides at once", {{20, 1, PCF_CF_OR_GROUP}, {12, 0, 0}}, 1},
        {"a failing OR group falls through", {{20, 2, PCF_CF_OR_GROUP}, {12, 1, 0}}, 1},
        {"an unset field fails even in an OR group", {{28, 1, PCF_CF_OR_GROUP}, {20, 1, 0}}, 0},
        {"a value test ends with the value bit", {{12, 0, PCF_CF_VALUE_PRESENT}, {20, 9, 0}}, 1},
        {"a parameter the template lacks fails", {{3501, 1, 0}}, 0},
    };
    for (const Case& c : cases) {
        std::vector<ConditionRow> rows = c.rows;
        // Parameter 0 ends a condition list; without this row the function would read past the
        // vector.
        rows.push_back({0, 0, 0});
        // The field is null and the conditions are passed on their own, so no field's masks or own
        // conditions influence the result.
        EXPECT_EQ(PCFFieldApplies(0, DlgStandIn.low, DlgStandIn.high, queue, nullptr, nullptr,
                                  r.record, nullptr, rows.data(), nullptr),
                  c.expect)
            << c.name;
    }
    // A bit set holds when an element holds all the row's bits; the row's flags are added.
    DialogTemplate* sub = DlgTemplate("A57");
    DlgRecord s(sub);
    s.Set(1081, "Local");
    // "Local" sets an element that holds bit 4 but not bit 2, so this row holds and its flag 0x2
    // is added to the 0 in flags. The row asking for 2 fails.
    ConditionRow local[] = {{1081, 4, 0x2}, {0, 0, 0}};
    ConditionRow anonymous[] = {{1081, 2, 0}, {0, 0, 0}};
    uint32_t flags = 0;
    EXPECT_EQ(PCFFieldApplies(0, 0, 0, sub, nullptr, nullptr, s.record, nullptr, local, &flags), 1);
    EXPECT_EQ(flags, 0x2u);
    EXPECT_EQ(
        PCFFieldApplies(0, 0, 0, sub, nullptr, nullptr, s.record, nullptr, anonymous, nullptr), 0);
    // On queue managers that take script commands put authority follows the channel type.
    DialogTemplate* channel = DlgTemplate("A2");
    DlgRecord ch(channel);
    // The same record and field are asked about on two platforms. The first accepts a sender; the
    // one that takes script commands refuses it, and accepts the field only after the type becomes
    // "Receiver".
    ch.Set(1511, "Sender");
    FieldEntry* putAuthority = DlgField(channel, 1508);
    EXPECT_TRUE(PCFFieldApplies(0, DlgStandIn.low, DlgStandIn.high, channel, nullptr, nullptr,
                                ch.record, putAuthority, nullptr, nullptr));
    EXPECT_FALSE(PCFFieldApplies(0, DlgPlatforms[5].low, DlgPlatforms[5].high, channel, nullptr,
                                 nullptr, ch.record, putAuthority, nullptr, nullptr));
    ch.Set(1511, "Receiver");
    EXPECT_TRUE(PCFFieldApplies(0, DlgPlatforms[5].low, DlgPlatforms[5].high, channel, nullptr,
                                nullptr, ch.record, putAuthority, nullptr, nullptr));
}

// ---------------------------------------------------------------------------------------------
// Command authorities

TEST_F(DialogTables, CommandsNeedTheirAuthority) {
    DlgLocation l(DlgStandIn);
    DialogTemplate* queue = DlgTemplate("A0");
    DialogAction* refresh = DlgAction(queue, 1);
    DialogAction* update = DlgAction(queue, 551);
    DialogAction* cancel = DlgAction(queue, 2);
    DialogAction* topics = DlgAction(DlgTemplate("A63"), 1);
    DialogAction* console = DlgAction(DlgTemplate("B12"), 1);
    // An authority is a pair of words, and these rights lie in the second. Bit 0x10 covers the
    // display command; changing a queue also needs 0x20, so 0x10 refuses the update and 0x30
    // allows it.
    l.location.authority = {0, 0x10}; // "queue_display"
    EXPECT_TRUE(PCFCommandAuthorised(&l.location, refresh));
    EXPECT_FALSE(PCFCommandAuthorised(&l.location, update));
    EXPECT_TRUE(PCFCommandAuthorised(&l.location, cancel)) << "command 0";
    EXPECT_TRUE(PCFCommandAuthorised(&l.location, console)) << "the console's commands";
    EXPECT_FALSE(PCFCommandAuthorised(&l.location, topics));
    l.location.authority = {0, 0x30}; // "queue_change"
    EXPECT_TRUE(PCFCommandAuthorised(&l.location, update));
    // The low byte of the second word is 0x11, which has the 0x10 for displaying queues but not
    // the 0x20 for changing them. The topic command is now allowed, but the queue update still is
    // not.
    l.location.authority = {0x1111101, 0x11011811}; // "all_display"
    EXPECT_TRUE(PCFCommandAuthorised(&l.location, topics));
    EXPECT_FALSE(PCFCommandAuthorised(&l.location, update));
    l.location.authority = {0xFFFFFFFF, 0xFFFFFFFF};
    // Works on a copy, so the command number can be changed without touching the shared action
    // table.
    DialogAction unknown = *refresh;
    unknown.command = 9999;
    EXPECT_TRUE(PCFCommandAuthorised(&l.location, &unknown)) << "everything";
    // A single cleared bit is enough to refuse a command that has no entry in the authority table;
    // only the full pair of words lets it through.
    l.location.authority = {0xFFFFFFFE, 0xFFFFFFFF};
    EXPECT_FALSE(PCFCommandAuthorised(&l.location, &unknown)) << "a command of no table";
    // Without a location the default authorities apply.
    const AuthorityMask savedDefault = Profile.defaultAuthority;
    Profile.defaultAuthority = {0, 0x10};
    EXPECT_TRUE(PCFCommandAuthorised(nullptr, refresh));
    EXPECT_FALSE(PCFCommandAuthorised(nullptr, update));
    Profile.defaultAuthority = savedDefault;
    // Every command an action sends has an authority.
    DialogTemplate** arrays[] = {TemplateTableA, TemplateTableB};
    for (DialogTemplate** array : arrays)
        for (DialogTemplate** t = array; *t; ++t)
            for (DialogAction* a = (*t)->actions; a->command || a->actionId; ++a) {
                // Left unset on purpose: only the return value is tested, and it tells whether the
                // command has an entry.
                uint32_t first, second;
                // Command 0 and the commands 1018 to 1025 need no entry. For these the lookup
                // below is not called at all, since the condition is already true. A new action
                // whose command has neither an entry nor a place in this list fails here.
                bool free = a->command == 0 || a->command == 1018 || a->command == 1019 ||
                            (a->command >= 1020 && a->command <= 1025);
                EXPECT_TRUE(free || PCFCommandAuthority(a->command, &first, &second)) << a->command;
            }
}

} // namespace
