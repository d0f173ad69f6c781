// Detail replies into object records: the object whose keys match, values stored by their
// fields' types and only where the type fits, and malformed replies refused. A dialog with a
// window is given the reply on its own thread: nothing is stored before the window takes it.
#include <gtest/gtest.h>

#include <cstring>

#include "cs.h"
#include "csprofile.h"
#include "cssettings.h"
#include "dlgreply.h"
#include "listtest.h"
#include "pcfrec.h"

namespace {

enum : int32_t {
    CHANNEL = 3501,
    CONN = 3506,
    MSGS = 1534,
    STATE = 1527,
    OPTIONS = 7010,
    NAMES = 2020,
    VALUES = 7011,
    BYTES = 7012,
    COUNT = 7013
};

AttributeDef Attr(int32_t id, int16_t type, int32_t maximum, ValueEntry* values = nullptr) {
    AttributeDef a{};
    a.label = "field";
    a.keyword = "FIELD";
    a.parameterId = id;
    a.fieldType = type;
    a.maximum = maximum;
    a.values = values;
    return a;
}

// A channel status kind of its own: two keys (the channel name and the connection name), an
// integer, a bit set, a string list, an integer list with a value standing for none, a byte
// string and an integer others depend on.
class DetailReplies : public ::testing::Test {
  protected:
    ValueEntry bits[3] = {{{0, 0}, {0, 0}, 0x1, "One", "ONE", 0},
                          {{0, 0}, {0, 0}, 0x4, "Four", "FOUR", 0},
                          {{0, 0}, {0, 0}, 0, "", "", 0}};
    ValueEntry none[3] = {{{0, 0}, {0, 0}, -1, "None", "!", 0},
                          {{0, 0}, {0, 0}, 3, "Three", "THREE", 0},
                          {{0, 0}, {0, 0}, 0, "", "", 0}};
    AttributeDef channel = Attr(CHANNEL, 5, 20), conn = Attr(CONN, 4, 48), msgs = Attr(MSGS, 1, 0),
                 state = Attr(STATE, 1, 0), options = Attr(OPTIONS, 24, 0, bits),
                 names = Attr(NAMES, 7, 20), values = Attr(VALUES, 22, 0, none),
                 bytes = Attr(BYTES, 8, 8), count = Attr(COUNT, 1, 0);
    FieldEntry fields[10] = {};
    DialogTemplate templ{};
    DialogTemplate* templates[2] = {&templ, nullptr};
    ObjectRecord* record = nullptr;
    uint32_t savedPo = 0;

    void SetUp() override {
        AttributeDef* attrs[] = {&channel, &conn,   &msgs,  &state, &options,
                                 &names,   &values, &bytes, &count};
        for (int i = 0; i < 9; ++i)
            fields[i].attribute = attrs[i];
        fields[0].flags = fields[1].flags = PCF_FE_KEY;
        fields[8].flags = PCF_FE_DEPENDED_ON;
        templ.title = "Channel Status";
        templ.fields = fields;
        PCFInitDataSizes(templates);
        record = PCFNewRecord(&templ, nullptr, 0);
        ASSERT_NE(record, nullptr);
        savedPo = AppOptions.po;
    }
    void TearDown() override {
        PCFFreeData(&templ, record, 1);
        AppOptions.po = savedPo;
    }
    PCFReplyTarget Target(DialogWords* dialog = nullptr) {
        return {dialog, record, &templ, nullptr, {0, 0}};
    }
    void Key(FieldEntry* f, const char* text) {
        char error[256];
        ASSERT_EQ(PCFStoreFieldText(f, record, text, 0, 0, error), 0) << error;
    }
    int Store(const std::vector<uint8_t>& m, int* recount = nullptr) {
        int r = 0, result = 0;
        PCFStoreDetailReply(Target(), m.data(), static_cast<int32_t>(m.size()),
                            recount ? recount : &r, &result);
        return result;
    }
    std::string Text(FieldEntry* f) {
        return PCFFieldIsSet(record, f) ? reinterpret_cast<char*>(PCFFieldBytes(record, f)) : "";
    }
};

ReplyBuilder& Instance(ReplyBuilder& r, const char* conn, int32_t msgs) {
    return r.String(CHANNEL, "TO.QM2", 20).String(CONN, conn, 48).Int(MSGS, msgs);
}

TEST_F(DetailReplies, TheInstanceWhoseKeysMatchIsStored) {
    Key(&fields[0], "TO.QM2");
    Key(&fields[1], "host2(1414)");
    ReplyBuilder r;
    Instance(r, "host1(1414)", 10).EndObject();
    Instance(r, "host2(1414)", 20).EndObject();
    Instance(r, "host3(1414)", 30);
    std::vector<uint8_t> m = r.Message();
    EXPECT_EQ(Store(m), 0);
    EXPECT_EQ(PCFFieldInt(record, &fields[2]), 20);
    EXPECT_EQ(Text(&fields[1]), "host2(1414)");
    // Without the check the first instance is taken, and storing ends at its end.
    AppOptions.po |= PO_NO_SUBKEY_CHECK;
    EXPECT_EQ(Store(m), 0);
    EXPECT_EQ(PCFFieldInt(record, &fields[2]), 10);
    EXPECT_EQ(Text(&fields[1]), "host1(1414)");
}

TEST_F(DetailReplies, AReplyWhoseObjectsAllDifferLeavesTheRecordAsItWas) {
    Key(&fields[0], "TO.QM2");
    Key(&fields[1], "elsewhere");
    ReplyBuilder r;
    Instance(r, "host1(1414)", 10).EndObject();
    Instance(r, "host3(1414)", 30);
    int recount = 0, result = 0;
    DialogWords dialog{};
    std::vector<uint8_t> m = r.Message();
    EXPECT_FALSE(
        PCFStoreDetailReply(Target(&dialog), m.data(), int32_t(m.size()), &recount, &result));
    EXPECT_FALSE(PCFFieldIsSet(record, &fields[2]));
    EXPECT_EQ(dialog.replyDifferingKey, CONN);
    EXPECT_EQ(dialog.replyMatched, 0);
}

TEST_F(DetailReplies, ValuesAreStoredByTheirFieldsTypes) {
    AppOptions.po |= PO_NO_SUBKEY_CHECK;
    int recount = 0;
    std::vector<uint8_t> m = ReplyBuilder()
                                 .Int(OPTIONS, 0x9) // 0x1 and the leftover 0x8
                                 .StringList(NAMES, {"CL.A", "CL.B"}, 20)
                                 .IntList(VALUES, {-1})
                                 .Bytes(BYTES, {1, 2, 3, 0, 0})
                                 .String(CONN, "   ") // empty: not stored
                                 .Message();
    EXPECT_EQ(Store(m, &recount), 0);
    EXPECT_EQ(recount, 1);
    auto* bitList = static_cast<PCFIntList*>(PCFFieldBlock(record, &fields[4]));
    ASSERT_NE(bitList, nullptr);
    ASSERT_EQ(bitList->count, 2);
    EXPECT_EQ(bitList->elements[0], 0x1);
    EXPECT_EQ(bitList->elements[1], 0x8);
    auto* nameList = static_cast<PCFNameList*>(PCFFieldBlock(record, &fields[5]));
    ASSERT_NE(nameList, nullptr);
    EXPECT_EQ(nameList->count, 2);
    auto* valueList = static_cast<PCFIntList*>(PCFFieldBlock(record, &fields[6]));
    ASSERT_NE(valueList, nullptr);
    EXPECT_EQ(valueList->count, 0) << "only the value standing for none";
    EXPECT_EQ(PCFFieldByteLength(record, &fields[7]), 3) << "trailing NULs are not kept";
    EXPECT_FALSE(PCFFieldIsSet(record, &fields[1]));
    EXPECT_EQ(PCFFieldState(record, &fields[7]) & (PCF_ST_RECEIVED | PCF_ST_VALUE),
              PCF_ST_RECEIVED | PCF_ST_VALUE);
    // 0x5 with rows 0x1 and 0x4 gives those two.
    EXPECT_EQ(Store(ReplyBuilder().Int(OPTIONS, 0x5).Message()), 0);
    EXPECT_EQ(bitList->count, 2);
    EXPECT_EQ(bitList->elements[1], 0x4);
}

TEST_F(DetailReplies, AValueIsStoredOnlyWhereItsTypeFitsAndWithinTheFieldsRoom) {
    AppOptions.po |= PO_NO_SUBKEY_CHECK;
    std::vector<uint8_t> m = ReplyBuilder()
                                 .String(MSGS, std::string(5000, '9')) // a text for an integer
                                 .Int(CONN, 77)                        // an integer for a text
                                 .IntList(CHANNEL, {1, 2})             // a list for a name
                                 .String(CHANNEL, std::string(300, 'N'))
                                 .Bytes(BYTES, std::vector<uint8_t>(4000, 0xEE))
                                 .Message();
    EXPECT_EQ(Store(m), 0);
    EXPECT_FALSE(PCFFieldIsSet(record, &fields[2]));
    EXPECT_FALSE(PCFFieldIsSet(record, &fields[1]));
    EXPECT_EQ(Text(&fields[0]), std::string(20, 'N')) << "cut to the field's length";
    EXPECT_EQ(PCFFieldByteLength(record, &fields[7]), 8);
    // A changed value of a field others depend on asks for the fields to be counted again.
    int recount = 0;
    EXPECT_EQ(Store(ReplyBuilder().Int(COUNT, 4).Message(), &recount), 0);
    EXPECT_EQ(recount, 1);
    recount = 0;
    EXPECT_EQ(Store(ReplyBuilder().Int(COUNT, 4).Message(), &recount), 0);
    EXPECT_EQ(recount, 0);
}

TEST_F(DetailReplies, AMalformedReplyIsRefusedBeforeAnythingIsStored) {
    std::vector<uint8_t> m = ReplyBuilder().Int(MSGS, 5).Int(STATE, 3).Message(true, 0, 3);
    EXPECT_EQ(PCFDialogReply(nullptr, record, nullptr, &templ, m.data(), int32_t(m.size())),
              PCF_REPLY_MALFORMED);
    EXPECT_FALSE(PCFFieldIsSet(record, &fields[2]));
    std::vector<uint8_t> good = ReplyBuilder().Int(MSGS, 5).Message();
    AppOptions.po |= PO_NO_SUBKEY_CHECK;
    EXPECT_EQ(PCFDialogReply(nullptr, record, nullptr, &templ, good.data(), int32_t(good.size())),
              0);
    EXPECT_EQ(PCFFieldInt(record, &fields[2]), 5);
}

// A dialog with a window: the reply waits in the window's queue, and is stored when the
// window hands it over (as its procedure does on the GUI thread).
TEST_F(DetailReplies, ADialogWithAWindowIsGivenTheReplyOnItsOwnThread) {
    AppOptions.po |= PO_NO_SUBKEY_CHECK;
    TestColumns unused;
    TestListDialog host(unused.columns);
    DialogWords& dialog = host.dialog;
    dialog.templ = &templ;
    dialog.record = record;
    std::vector<uint8_t> m = ReplyBuilder().Int(MSGS, 42).Message();
    ASSERT_EQ(PCFDialogReply(&dialog, record, nullptr, &templ, m.data(), int32_t(m.size())), 0);
    EXPECT_FALSE(PCFFieldIsSet(record, &fields[2])) << "not stored on the reader's thread";
    MSG posted;
    ASSERT_TRUE(
        PeekMessageA(&posted, host.window, UM_PCF_STORE_REPLY, UM_PCF_STORE_REPLY, PM_REMOVE));
    PCFStorePostedReply(&dialog, posted.lParam);
    EXPECT_EQ(PCFFieldInt(record, &fields[2]), 42);
    MSG update;
    EXPECT_TRUE(
        PeekMessageA(&update, host.window, UM_PCF_UPDATE_DIALOG, UM_PCF_UPDATE_DIALOG, PM_REMOVE));
    dialog.record = nullptr;
    dialog.templ = &host.templ;
}

} // namespace
