// Command building: golden messages built from records for the kinds and actions a dialog
// issues, the rules of required and optional fields, the name-list walk, the parameters sent
// under other names or as request options, and commands that would not fit their buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cs.h"
#include "dlggolden.h"
#include "dlgtest.h"
#include "pcfmsg.h"
#include "putreq.h"

namespace {

#define EXPECT_BYTES(message, golden) EXPECT_EQ(DlgHex((message).bytes), DlgHex((golden).Done()))

class CommandBuilding : public ::testing::Test {
  protected:
    void SetUp() override { PCFInitAllDataSizes(); }
    DlgLocation nt{DlgStandIn};
    DialogTemplate* queue = DlgTemplate("A0");
    DialogTemplate* channel = DlgTemplate("A2");
};

// ---------------------------------------------------------------------------------------------
// Golden messages

TEST_F(CommandBuilding, GoldenCommandsAreBuiltByteForByte) {
    for (const DlgGoldenCase& c : DlgGoldenCases()) {
        SCOPED_TRACE(c.name);
        DlgMessage m = DlgBuildGolden(c);
        ASSERT_EQ(m.rc, 0) << m.error;
        EXPECT_BYTES(m, c.golden);
    }
    // The first two parameters of the first, in hexadecimal: native byte order, a string's
    // length rounded up to four with zero bytes.
    DlgMessage m = DlgBuildGolden(DlgGoldenCases().front());
    EXPECT_EQ(m.objectName, "DLG.ORDERS");
    EXPECT_EQ(DlgHex({m.bytes.begin() + 36, m.bytes.begin() + 36 + 32 + 16}),
              "04000000 20000000 E0070000 00000000 0A000000 444C472E 4F524445 52530000 "
              "03000000 10000000 14000000 01000000 ");
}

TEST_F(CommandBuilding, ARenameSendsTheValuesReceived) {
    // Nothing but the name changed: the name and, from the name field on, every value
    // received from the queue manager that the command takes.
    DlgRecord renamed(queue);
    renamed.Receive(2016, "APP.ORDERS");
    renamed.Receive(20, "Local");
    renamed.Receive(2013, "Orders in");
    renamed.Receive(15, "5000");
    renamed.Receive(3, "17"); // the depth is not set by any command
    renamed.Set(2016, "APP.ORDERS2");
    DlgMessage m = DlgBuild(queue, DlgAction(queue, 551), renamed.record, &nt.location);
    ASSERT_EQ(m.rc, 0) << m.error;
    EXPECT_BYTES(
        m, DlgGolden(8).Str(2016, "APP.ORDERS2").Int(20, 1).Str(2013, "Orders in").Int(15, 5000));
}

TEST_F(CommandBuilding, AListWithoutClustersAndWithABlankName) {
    DialogTemplate* list = DlgTemplate("A1");
    DlgLocation vr3(DlgPlatforms[3]);
    DlgRecord blank(list);
    blank.Set(2016, "");
    DlgMessage m = DlgBuild(list, DlgAction(list, 1), blank.record, &vr3.location);
    ASSERT_EQ(m.rc, 0) << m.error;
    EXPECT_BYTES(m, DlgGolden(13).Str(2016, "*"));
    EXPECT_EQ(m.objectName, "*");
    // A server connection channel is deleted from the queue manager's table too.
    DlgRecord r(channel);
    r.Receive(3501, "SVRCONN.1");
    r.Receive(1511, "Server Connection");
    m = DlgBuild(channel, DlgAction(channel, 520), r.record, &nt.location);
    ASSERT_EQ(m.rc, 0) << m.error;
    EXPECT_BYTES(m, DlgGolden(24).Str(3501, "SVRCONN.1").Int(1526, 1));
}

TEST_F(CommandBuilding, ParametersFollowEachOther) {
    DlgRecord r(queue);
    r.Set(2016, "Q");
    r.Set(20, "Local");
    r.Set(2013, "odd");
    DlgMessage m = DlgBuild(queue, DlgAction(queue, 552), r.record, &nt.location);
    ASSERT_EQ(m.rc, 0);
    uint8_t* p = m.bytes.data() + 36;
    int n = 0;
    while (p < m.bytes.data() + m.bytes.size()) {
        uint8_t* next = static_cast<uint8_t*>(PCFNextParm(p));
        ASSERT_GT(next, p);
        p = next;
        ++n;
    }
    EXPECT_EQ(n, 3);
    int32_t marker = 1000;
    EXPECT_EQ(PCFNextParm(&marker), &marker) << "a type without a length stays";
}

// ---------------------------------------------------------------------------------------------
// Required, optional, request options

TEST_F(CommandBuilding, AMissingRequiredValueIsRefusedWithItsMessage) {
    DlgRecord r(queue);
    r.Set(2016, "APP.ORDERS");
    r.Set(2013, "typed, but no type");
    DlgMessage m = DlgBuild(queue, DlgAction(queue, 551), r.record, &nt.location);
    EXPECT_EQ(m.rc, 1);
    EXPECT_EQ(m.error, "Please enter a valid value for 'Queue Type'.");
    EXPECT_TRUE(m.bytes.empty());
    DlgRecord unnamed(queue);
    unnamed.Set(20, "Local");
    m = DlgBuild(queue, DlgAction(queue, 552), unnamed.record, &nt.location);
    EXPECT_EQ(m.rc, 1);
    EXPECT_EQ(m.error, "Please enter a valid value for 'Queue Name'.");
    // Validation alone (no buffer) refuses the same way and builds nothing.
    PutRequestOptions options{};
    char error[256] = "", name[64] = "";
    int32_t length = -1, cursor = -1;
    EXPECT_EQ(PCFBuildCommand(nullptr, &nt.location, &options, 0, 0, queue, nullptr,
                              DlgAction(queue, 552), unnamed.record, &cursor, &length, error, name),
              1);
    EXPECT_STREQ(error, "Please enter a valid value for 'Queue Name'.");
    EXPECT_EQ(length, 0);
    // A byte string is there when it has bytes, whatever its first byte.
    DialogTemplate* connection = DlgTemplate("A21");
    DlgRecord c(connection);
    c.Set(7006, "0041");
    m = DlgBuild(connection, DlgAction(connection, 556), c.record, &nt.location);
    ASSERT_EQ(m.rc, 0) << m.error;
    EXPECT_BYTES(m, DlgGolden(86).Bytes(7006, std::string("\0A", 2)));
    // Release of a browse cursor ends quietly without a queue name.
    DialogTemplate* browse = DlgTemplate("A41");
    DlgRecord b(browse);
    m = DlgBuild(browse, DlgAction(browse, 1010), b.record, &nt.location);
    EXPECT_EQ(m.rc, 1);
    EXPECT_EQ(m.error, "");
}

TEST_F(CommandBuilding, ANameListSendsOneCommandPerName) {
    DlgRecord r(queue);
    r.Receive(20, "Local");
    FieldEntry* names = DlgField(queue, 2016, 2);
    char error[256];
    for (const char* n : {"Q.ONE", "Q.TWO", "Q.THREE"})
        ASSERT_EQ(PCFStoreFieldText(names, r.record, n, 0, 1, error), 0);
    int32_t cursor = -1;
    std::vector<std::string> sent;
    for (int call = 0; call < 4; ++call) {
        DlgMessage m = DlgBuild(queue, DlgAction(queue, 520), r.record, &nt.location, nullptr,
                                0x10000, &cursor);
        ASSERT_EQ(m.rc, 0) << m.error;
        if (cursor == -2) {
            EXPECT_TRUE(m.bytes.empty());
            break;
        }
        ASSERT_NE(m.Find(2016), nullptr);
        sent.push_back(m.Find(2016)->text);
        EXPECT_EQ(m.objectName, sent.back());
        EXPECT_EQ(cursor, call);
    }
    EXPECT_EQ(sent, (std::vector<std::string>{"Q.ONE", "Q.TWO", "Q.THREE"}));
    EXPECT_EQ(cursor, -2) << "the fourth call ends the walk";
    DlgRecord empty(queue);
    empty.Receive(20, "Local");
    cursor = -1;
    DlgMessage m = DlgBuild(queue, DlgAction(queue, 520), empty.record, &nt.location, nullptr,
                            0x10000, &cursor);
    EXPECT_EQ(m.rc, 0);
    EXPECT_EQ(cursor, -2) << "an empty list sends nothing";
}

TEST_F(CommandBuilding, RequestOptionsTravelWithThePutNotInTheMessage) {
    DialogTemplate* subscriber = DlgTemplate("A57");
    DlgRecord r(subscriber);
    r.Set(3031, "Sport/Results");
    r.Set(3039, "OTHERUSER");
    r.Set(3044, "0102030405060708090A0B0C0D0E0F101112131415161718");
    r.Set(1081, "Local");
    r.Set(1081, "Anonymous", 1);
    DialogAction* reg = DlgAction(subscriber, 738);
    for (bool validate : {false, true}) {
        PutRequestOptions options{};
        std::vector<uint8_t> buffer(static_cast<size_t>(PCFCommandCapacity(subscriber)));
        char error[256] = "", name[64] = "";
        int32_t length = 0, cursor = -1;
        ASSERT_EQ(PCFBuildCommand(validate ? nullptr : buffer.data(), &nt.location, &options, 0, 0,
                                  subscriber, nullptr, reg, r.record, &cursor, &length, error,
                                  name),
                  0)
            << error;
        EXPECT_EQ(options.flags, static_cast<uint32_t>(PRQ_CORREL_ID | PRQ_SET_IDENTITY));
        EXPECT_EQ(std::string(options.userId, 12), "OTHERUSER   ");
        EXPECT_EQ(options.correlId[0], 1);
        EXPECT_EQ(options.correlId[23], 0x18);
        if (!validate) {
            std::vector<uint8_t> bytes(buffer.begin(), buffer.begin() + length);
            std::vector<DlgParm> parms = DlgParms(bytes);
            for (const DlgParm& p : parms) {
                EXPECT_NE(p.id, 3039);
                EXPECT_NE(p.id, 3044);
            }
        }
    }
}

TEST_F(CommandBuilding, ParametersSentUnderOtherNames) {
    // Registration options are masked for the deregistrations.
    DialogTemplate* subscriber = DlgTemplate("A57");
    DlgRecord s(subscriber);
    s.Set(3031, "T");
    FieldEntry* options = DlgField(subscriber, 1081);
    char error[256];
    for (const char* o : {"Local", "Anonymous", "Join Shared", "Full Response", "Locked"})
        ASSERT_EQ(PCFStoreFieldText(options, s.record, o, 0, 1, error), 0) << o;
    DlgMessage m = DlgBuild(subscriber, DlgAction(subscriber, 739), s.record, &nt.location);
    ASSERT_EQ(m.rc, 0) << m.error;
    EXPECT_EQ(m.Find(1081)->value, (4 | 2 | 131072 | 65536 | 2097152) & 0x190041);
    DialogTemplate* publisher = DlgTemplate("A55");
    DlgRecord p(publisher);
    p.Set(3031, "T");
    for (const char* o : {"Local", "Anonymous", "Correl Id Identity"})
        ASSERT_EQ(PCFStoreFieldText(DlgField(publisher, 1081), p.record, o, 0, 1, error), 0);
    m = DlgBuild(publisher, DlgAction(publisher, 739), p.record, &nt.location);
    ASSERT_EQ(m.rc, 0) << m.error;
    EXPECT_EQ(m.Find(1081)->value, (4 | 2 | 1) & 0x41);
    // The generic connection id goes as the connection id.
    DialogTemplate* connections = DlgTemplate("A22");
    DlgRecord c(connections);
    ASSERT_EQ(PCFStoreFieldText(DlgField(connections, 7007), c.record, "ABCD", 0, 0, error), 0);
    m = DlgBuild(connections, DlgAction(connections, 1), c.record, &nt.location);
    ASSERT_EQ(m.rc, 0) << m.error;
    ASSERT_NE(m.Find(7006), nullptr);
    EXPECT_EQ(m.Find(7006)->text, std::string("\xAB\xCD", 2));
    EXPECT_EQ(m.Find(7007), nullptr);
    // Channel authentication records: one command, the operation by the action.
    DialogTemplate* chlauth = DlgTemplate("A35");
    for (const auto& [id, operation] : {std::pair<uint16_t, int>{552, 5}, {551, 6}, {520, 7}}) {
        DlgRecord r(chlauth);
        r.Set(3501, "TO.*");
        r.Set(1352, "Block Address");
        m = DlgBuild(chlauth, DlgAction(chlauth, id), r.record, &nt.location);
        ASSERT_EQ(m.rc, 0) << m.error;
        EXPECT_EQ(m.command, 203);
        ASSERT_NE(m.Find(1086), nullptr) << id;
        EXPECT_EQ(m.Find(1086)->value, operation);
    }
}

// A bit set goes as the OR of all its elements: the element holding bit 31 (a negative number,
// the leftover a reply's integer can give) too.
TEST_F(CommandBuilding, ABitSetSendsEveryElementBitThirtyOneToo) {
    DialogTemplate* subscriber = DlgTemplate("A57");
    DlgRecord r(subscriber);
    r.Set(3031, "Sport/Results");
    r.Set(1081, "Local");
    FieldEntry* options = DlgField(subscriber, 1081);
    auto* list = static_cast<PCFIntList*>(PCFFieldBlock(r.record, options));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 1);
    ASSERT_GE(list->capacity, 2);
    list->elements[list->count++] = static_cast<int32_t>(0x80000000u);
    DlgMessage m = DlgBuild(subscriber, DlgAction(subscriber, 738), r.record, &nt.location);
    ASSERT_EQ(m.rc, 0) << m.error;
    ASSERT_NE(m.Find(1081), nullptr);
    EXPECT_EQ(static_cast<uint32_t>(m.Find(1081)->value), 0x80000000u | 4u);
}

TEST_F(CommandBuilding, AReceivedPasswordIsNeverSentBack) {
    DialogTemplate* authinfo = DlgTemplate("A31");
    DlgRecord r(authinfo);
    r.Receive(2045, "LDAP.ONE");
    r.Receive(66, "CRL LDAP");
    r.Receive(2053, "ldap.example.com");
    r.Receive(2048, "        "); // the queue manager answers passwords blank
    r.Set(2045, "LDAP.TWO");
    DlgMessage m = DlgBuild(authinfo, DlgAction(authinfo, 552), r.record, &nt.location);
    ASSERT_EQ(m.rc, 0) << m.error;
    EXPECT_NE(m.Find(2053), nullptr) << "the other values go with a new name";
    EXPECT_EQ(m.Find(2048), nullptr);
    r.Set(2048, "s3cret");
    m = DlgBuild(authinfo, DlgAction(authinfo, 552), r.record, &nt.location);
    ASSERT_NE(m.Find(2048), nullptr) << "one the operator typed goes";
    EXPECT_EQ(m.Find(2048)->text, "s3cret");
}

TEST_F(CommandBuilding, ACommandThatWouldNotFitItsBufferIsRefused) {
    // More names than the command size estimate allows for (30 per string list).
    DialogTemplate* namelist = DlgTemplate("A19");
    DlgRecord r(namelist);
    r.Set(2010, "MANY.NAMES");
    FieldEntry* names = DlgField(namelist, 2020);
    char error[256];
    for (int i = 0; i < 90; ++i) {
        std::string n = "QUEUE." + std::to_string(i) + std::string(30, 'X');
        ASSERT_EQ(PCFStoreFieldText(names, r.record, n.c_str(), 0, 1, error), 0) << error;
    }
    int32_t capacity = PCFCommandCapacity(namelist);
    std::vector<uint8_t> buffer(static_cast<size_t>(capacity) + 64, 0xEE);
    PutRequestOptions options{};
    char text[256] = "", name[64] = "";
    int32_t length = 0, cursor = -1;
    EXPECT_EQ(PCFBuildCommand(buffer.data(), &nt.location, &options, 0, 0, namelist, nullptr,
                              DlgAction(namelist, 552), r.record, &cursor, &length, text, name),
              1);
    EXPECT_STREQ(text, "The command for this Namelist is too long to be sent.");
    for (size_t i = static_cast<size_t>(capacity); i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], 0xEE) << "nothing written past the buffer";
    // Thirty names fit.
    DlgRecord fits(namelist);
    fits.Set(2010, "SOME.NAMES");
    for (int i = 0; i < 30; ++i)
        ASSERT_EQ(
            PCFStoreFieldText(names, fits.record, ("Q" + std::to_string(i)).c_str(), 0, 1, error),
            0);
    DlgMessage m = DlgBuild(namelist, DlgAction(namelist, 552), fits.record, &nt.location);
    ASSERT_EQ(m.rc, 0) << m.error;
    EXPECT_EQ(m.Find(2020)->strings.size(), 30u);
}

} // namespace

namespace {

// The message dialogs read with the dialog's "Convert" and "Properties" choices: their refresh
// carries the dialog's options word, which the request processor reads them from.
TEST(MessageReading, TheRefreshOfEachMessageDialogCarriesTheDialogsOptions) {
    PCFInitAllDataSizes();
    DlgLocation nt{DlgStandIn};
    const uint32_t options = 0x40 | 0x1000; // no conversion, no message properties
    for (const char* number : {"A40", "A41", "A42"}) {
        SCOPED_TRACE(number);
        DialogTemplate* templ = DlgTemplate(number);
        ASSERT_NE(templ, nullptr);
        DlgRecord r(templ);
        r.Set(2016, "APP.MESSAGES");
        DlgMessage m = DlgBuild(templ, DlgAction(templ, 1), r.record, &nt.location, nullptr, 0,
                                nullptr, options);
        ASSERT_EQ(m.rc, 0) << m.error;
        const DlgParm* qualifier = m.Find(10051);
        ASSERT_NE(qualifier, nullptr) << "command " << m.command;
        EXPECT_EQ(static_cast<uint32_t>(qualifier->value) & options, options);
    }
}

} // namespace
namespace {

// A copy, move or delete from a dialog that shows one message ("Message Detail", "Message")
// names that message: its position and id as read, and the dialog's message selection in the
// options word; a copy or move also its target. These are the parameters the message request
// processor takes for the three commands, and no others.
TEST(MessageReading, TheChangersOfADialogShowingOneMessageNameItsMessage) {
    PCFInitAllDataSizes();
    DlgLocation nt{DlgStandIn};
    const uint32_t options = 0x1; // check both position and message id
    const std::string id(48, 'A');
    struct Row {
        uint16_t action;
        std::vector<int32_t> sent;
    };
    const Row rows[] = {
        {597, {2016, 10045, 10046, 10033, 10019, 10051}},
        {598, {2016, 10045, 10046, 10033, 10019, 10051}},
        {599, {2016, 10033, 10019, 10051}},
    };
    for (const char* number : {"A40", "A42"}) {
        DialogTemplate* templ = DlgTemplate(number);
        ASSERT_NE(templ, nullptr);
        DlgRecord r(templ);
        r.Receive(2016, "DELETE.ONE");
        r.Receive(10033, "3");
        r.Receive(10019, id.c_str());
        r.Set(10045, "OTHER.Q");
        r.Set(10046, "*");
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(number) + " action " + std::to_string(row.action));
            DlgMessage m = DlgBuild(templ, DlgAction(templ, row.action), r.record, &nt.location,
                                    nullptr, 0, nullptr, options);
            ASSERT_EQ(m.rc, 0) << m.error;
            std::vector<int32_t> sent;
            for (const DlgParm& p : m.parms)
                sent.push_back(p.id);
            std::vector<int32_t> wanted = row.sent;
            std::sort(sent.begin(), sent.end());
            std::sort(wanted.begin(), wanted.end());
            EXPECT_EQ(sent, wanted);
            const DlgParm* position = m.Find(10033);
            ASSERT_NE(position, nullptr);
            EXPECT_EQ(position->type, 3);
            EXPECT_EQ(position->value, 3);
            const DlgParm* msgId = m.Find(10019);
            ASSERT_NE(msgId, nullptr);
            EXPECT_EQ(msgId->text, std::string(24, '\xAA'));
            const DlgParm* qualifier = m.Find(10051);
            ASSERT_NE(qualifier, nullptr);
            EXPECT_EQ(static_cast<uint32_t>(qualifier->value), options);
        }
        // Without a message read there is none to name: the build says so, nothing is sent.
        DlgRecord empty(templ);
        empty.Set(2016, "DELETE.ONE");
        DlgMessage m = DlgBuild(templ, DlgAction(templ, 599), empty.record, &nt.location, nullptr,
                                0, nullptr, options);
        EXPECT_EQ(m.rc, 1) << number;
        EXPECT_NE(m.error.find("Please enter a valid value for"), std::string::npos) << m.error;
    }
}

} // namespace
