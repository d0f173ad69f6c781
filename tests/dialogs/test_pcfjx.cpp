// Commands built from object records, sent to a stand-in queue manager started by the test
// (refusing every parameter it would ignore) through the stand-in's own server library, and
// answered: a queue created, changed, copied and deleted; channels created and deleted from
// the queue manager's and from the client table; a queue list inquired with its selection
// and columns. Every reply must say the command was carried out.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dlgtest.h"
#include "jxtwin.h"
#include "jxwtext.h"

namespace {

// Drives a queue manager over its admin queue and checks what comes back. The fixture loads the
// client library, starts the queue manager, connects and opens a dynamic reply queue whose name is
// kept for later requests. A test fills a record for a dialog template, and DlgBuild turns it and
// an action into a message. Send puts that message and gathers replies until one has control 1;
// Accepted adds the checks for success. The connection, reply queue and its name are shared by the
// steps of a test, and the steps depend on each other, since objects must be created before they
// are changed, listed or deleted.
const char* const kQm = "QMDLG";

class StandInCommands : public ::testing::Test {
  protected:
    // The steps build on each other: the queue manager must run before the connect, and the
    // connect must succeed before the reply queue is opened. A failed ASSERT leaves the later
    // handles at their unusable values, which TearDown relies on.
    void SetUp() override {
        PCFInitAllDataSizes();
        ASSERT_TRUE(jxm_.Load("jxm.dll"));
        ASSERT_TRUE(qm_.Start(kQm, "--default --strict-params")) << qm_.Error();
        SetEnvironmentVariableA("JX_DATA_DIR", qm_.UnixDir().c_str());
        // A null value removes the variable from this process, so a setting inherited from the
        // developer's shell can't reach the test.
        SetEnvironmentVariableA("JX_SERVER", nullptr);
        JXLONG cc = 0, rc = 0;
        char qm[48] = {0};
        // At most 47 characters are copied into the zeroed 48 bytes, so a terminator always
        // remains.
        std::strncpy(qm, kQm, sizeof(qm) - 1);
        jxm_.api.JXCONN(qm, &hconn_, &cc, &rc);
        ASSERT_EQ(rc, 0) << "connect";
        JXOD od = JXOD_DEFAULT;
        JXWPad(od.ObjectName, sizeof od.ObjectName, "SYSTEM.DEFAULT.MODEL.QUEUE");
        JXWPad(od.DynamicQName, sizeof od.DynamicQName, "REPLY.DLG.*");
        jxm_.api.JXOPEN(hconn_, &od, JXOO_INPUT_EXCLUSIVE, &replyQueue_, &cc, &rc);
        ASSERT_EQ(rc, 0) << "reply queue";
        // Read after the open, because od then holds the name of the queue created from the model,
        // not the model's. The explicit length keeps the full field width, which Send needs when
        // it copies sizeof ReplyToQ bytes out of this string.
        replyName_.assign(od.ObjectName, sizeof od.ObjectName);
    }
    // GoogleTest runs this even when SetUp stopped at a fatal failure, hence the handle checks.
    // The order is the reverse of SetUp: queue, connection, queue manager.
    void TearDown() override {
        JXLONG cc, rc;
        if (replyQueue_ != JXHO_UNUSABLE_HOBJ) jxm_.api.JXCLOSE(hconn_, &replyQueue_, 0, &cc, &rc);
        if (hconn_ != JXHC_UNUSABLE_HCONN) jxm_.api.JXDISC(&hconn_, &cc, &rc);
        qm_.Stop();
    }

    // The replies to one command: header and parameters of each, the last one with control 1.
    struct Reply {
        JXCFH header;
        std::vector<DlgParm> parms;
    };
    // Uses EXPECT rather than ASSERT because a function that returns a value can't contain a fatal
    // assertion. On a failed get it returns the replies gathered so far, with the failure already
    // recorded.
    std::vector<Reply> Send(const DlgMessage& m) {
        std::vector<Reply> replies;
        EXPECT_EQ(m.rc, 0) << m.error;
        if (m.rc) return replies;
        JXOD od = JXOD_DEFAULT;
        JXWPad(od.ObjectName, sizeof od.ObjectName, "SYSTEM.ADMIN.COMMAND.QUEUE");
        JXMD md = JXMD_DEFAULT;
        // The format is exactly eight characters, blank included, and is copied without a
        // terminator.
        std::memcpy(md.Format, "JXADMIN ", 8);
        md.MsgType = JXMT_REQUEST;
        std::memcpy(md.ReplyToQ, replyName_.data(), sizeof md.ReplyToQ);
        JXPMO pmo = JXPMO_DEFAULT;
        pmo.Options = JXPMO_NO_SYNCPOINT;
        JXLONG cc = 0, rc = 0;
        jxm_.api.JXPUT1(hconn_, &od, &md, &pmo, static_cast<JXLONG>(m.bytes.size()), m.bytes.data(),
                        &cc, &rc);
        EXPECT_EQ(rc, 0) << "put";
        // The bound keeps a missing control 1 from looping forever. Descriptor and options are
        // made anew on each pass, so nothing written by one get carries over into the next.
        for (int i = 0; i < 10000; ++i) {
            std::vector<uint8_t> buffer(65536);
            JXMD rmd = JXMD_DEFAULT;
            JXGMO gmo = JXGMO_DEFAULT;
            gmo.Options = JXGMO_WAIT | JXGMO_NO_SYNCPOINT;
            gmo.WaitInterval = 10000;
            JXLONG length = 0;
            jxm_.api.JXGET(hconn_, replyQueue_, &rmd, &gmo, static_cast<JXLONG>(buffer.size()),
                           buffer.data(), &length, &cc, &rc);
            if (rc) {
                ADD_FAILURE() << "no reply: reason " << rc;
                break;
            }
            // Cut to the received length, so that DlgParms doesn't read the unused zero bytes as
            // parameters.
            buffer.resize(static_cast<size_t>(length));
            Reply r;
            std::memcpy(&r.header, buffer.data(), sizeof r.header);
            r.parms = DlgParms(buffer);
            replies.push_back(r);
            if (r.header.Control == 1) break;
        }
        return replies;
    }
    // Sends the command and expects every reply to say it was carried out.
    std::vector<Reply> Accepted(const DlgMessage& m, const char* what) {
        std::vector<Reply> replies = Send(m);
        // Without this check an empty result would pass, as the loop below would have nothing to
        // test.
        EXPECT_FALSE(replies.empty()) << what;
        for (const Reply& r : replies) {
            EXPECT_EQ(r.header.Type, 2) << what;
            EXPECT_EQ(r.header.Command, m.command) << what;
            EXPECT_EQ(r.header.CompCode, 0) << what;
            EXPECT_EQ(r.header.Reason, 0) << what;
        }
        return replies;
    }

    JxtLibrary jxm_;
    JxtWinQmgr qm_;
    JXHCONN hconn_ = JXHC_UNUSABLE_HCONN;
    JXHOBJ replyQueue_ = JXHO_UNUSABLE_HOBJ;
    // Full-width name of the reply queue, padding included.
    std::string replyName_;
    DlgLocation nt_{DlgStandIn};
};

TEST_F(StandInCommands, AQueueIsCreatedChangedCopiedListedAndDeleted) {
    DialogTemplate* queue = DlgTemplate("A0");
    DlgRecord r(queue);
    r.Set(2016, "DLG.ORDERS");
    r.Set(20, "Local");
    r.Set(2013, "Orders in");
    r.Set(15, "20000");
    r.Set(10, "Inhibited");
    r.Set(24, "On");
    r.Set(28, "Depth");
    r.Set(29, "7");
    Accepted(DlgBuild(queue, DlgAction(queue, 552), r.record, &nt_.location), "create");

    DlgRecord change(queue);
    // Name and type identify the existing queue and go in through Receive; the new values go in
    // through Set.
    change.Receive(2016, "DLG.ORDERS");
    change.Receive(20, "Local");
    change.Set(15, "30000");
    change.Set(9, "Inhibited");
    Accepted(DlgBuild(queue, DlgAction(queue, 551), change.record, &nt_.location), "change");

    DlgRecord copy(queue);
    // Copied from the record used for the create, not from the change, so 15 is still 20000 here.
    // The new name must be set after the copy, which would otherwise bring back DLG.ORDERS.
    PCFCopyData(queue, copy.record, r.record);
    copy.Set(2016, "DLG.ORDERS.COPY");
    Accepted(DlgBuild(queue, DlgAction(queue, 552), copy.record, &nt_.location), "copy");

    // The queue list: generic name, type selection, cluster information and the columns.
    DialogTemplate* list = DlgTemplate("A1");
    DlgRecord selection(list);
    selection.Set(2016, "DLG.*");
    selection.Set(20, "Local");
    std::vector<Reply> replies = Accepted(DlgBuild(list, DlgAction(list, 1), selection.record,
                                                   &nt_.location, list->listLayout->defaultColumns),
                                          "list");
    std::vector<std::string> names;
    // Trailing blanks are cut: for DLG.ORDERS plus padding the last non-blank is at index 9, so 10
    // characters stay. An all-blank text gives npos + 1, which is 0, and so an empty name.
    for (const Reply& reply : replies)
        for (const DlgParm& p : reply.parms)
            if (p.id == 2016) names.push_back(p.text.substr(0, p.text.find_last_not_of(' ') + 1));
    // The comparison covers order and count too, so a duplicate or an extra queue fails.
    EXPECT_EQ(names, (std::vector<std::string>{"DLG.ORDERS", "DLG.ORDERS.COPY"}));
    // The queue as its detail dialog asks for it: the change took.
    DlgRecord detail(queue);
    detail.Set(2016, "DLG.ORDERS");
    std::vector<Reply> one =
        Accepted(DlgBuild(queue, DlgAction(queue, 1), detail.record, &nt_.location), "inquire");
    ASSERT_EQ(one.size(), 1u);
    // Both start false, so a parameter absent from the reply fails just like a wrong value.
    // "Inhibited" comes back as the number 1.
    bool depth = false, get = false;
    for (const DlgParm& p : one[0].parms) {
        if (p.id == 15) depth = p.value == 30000;
        if (p.id == 9) get = p.value == 1;
    }
    EXPECT_TRUE(depth && get) << "the change took";

    for (const char* name : {"DLG.ORDERS", "DLG.ORDERS.COPY"}) {
        DlgRecord gone(queue);
        gone.Receive(2016, name);
        gone.Receive(20, "Local");
        Accepted(DlgBuild(queue, DlgAction(queue, 520), gone.record, &nt_.location), "delete");
    }
    DlgRecord none(list);
    none.Set(2016, "DLG.*");
    // Send instead of Accepted, since a non-zero reason is the expected outcome once both queues
    // are gone. The check for empty must come before back().
    std::vector<Reply> after = Send(DlgBuild(list, DlgAction(list, 1), none.record, &nt_.location));
    ASSERT_FALSE(after.empty());
    EXPECT_NE(after.back().header.Reason, 0) << "nothing left to list";
}

TEST_F(StandInCommands, ChannelsAreDeletedFromTheirTables) {
    DialogTemplate* channel = DlgTemplate("A2");
    // Only the first pair spells out its type; that fixes the element type of the list, and the
    // second is converted to it.
    for (const auto& [name, type] : {std::pair<const char*, const char*>{"DLG.TO.QM2", "Sender"},
                                     {"DLG.CLIENT", "Client Connection"}}) {
        SCOPED_TRACE(name);
        DlgRecord r(channel);
        r.Set(3501, name);
        r.Set(1511, type);
        r.Set(1501, "TCP/IP");
        r.Set(3506, "localhost(1414)");
        r.Set(3502, "made by a dialog");
        // Set for the sender only; the client connection is created without it.
        if (std::strcmp(type, "Sender") == 0) r.Set(3505, "SYSTEM.DEFAULT.LOCAL.QUEUE");
        Accepted(DlgBuild(channel, DlgAction(channel, 552), r.record, &nt_.location), "create");
        DlgRecord gone(channel);
        gone.Receive(3501, name);
        gone.Receive(1511, type);
        DlgMessage m = DlgBuild(channel, DlgAction(channel, 520), gone.record, &nt_.location);
        // Fatal, because the next line dereferences the result. The message is kept in a variable
        // so that 1526 can be checked before sending: 1 for the sender, 2 for the client
        // connection.
        ASSERT_NE(m.Find(1526), nullptr);
        EXPECT_EQ(m.Find(1526)->value, std::strcmp(type, "Sender") == 0 ? 1 : 2);
        Accepted(m, "delete");
    }
}

} // namespace
