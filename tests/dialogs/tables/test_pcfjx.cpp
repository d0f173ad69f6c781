// The golden commands built from object records, sent to a stand-in queue manager started by
// the test (refusing every parameter it would ignore) through the stand-in's own server
// library: a queue created, changed, copied, listed with its selection and columns, and
// deleted; channels created and deleted from the queue manager's and from the client table.
// Every reply must say the command was carried out.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dlggolden.h"
#include "dlgtest.h"
#include "jxtwin.h"
#include "jxwtext.h"

namespace {

const char* const kQm = "QMDLG";

class StandInCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        PCFInitAllDataSizes();
        ASSERT_TRUE(jxm_.Load("jxm.dll"));
        ASSERT_TRUE(qm_.Start(kQm, "--default --strict-params")) << qm_.Error();
        SetEnvironmentVariableA("JX_DATA_DIR", qm_.UnixDir().c_str());
        SetEnvironmentVariableA("JX_SERVER", nullptr);
        JXLONG cc = 0, rc = 0;
        char qm[48] = {0};
        std::strncpy(qm, kQm, sizeof(qm) - 1);
        jxm_.api.JXCONN(qm, &hconn_, &cc, &rc);
        ASSERT_EQ(rc, 0) << "connect";
        JXOD od = JXOD_DEFAULT;
        JXWPad(od.ObjectName, sizeof od.ObjectName, "SYSTEM.DEFAULT.MODEL.QUEUE");
        JXWPad(od.DynamicQName, sizeof od.DynamicQName, "REPLY.DLG.*");
        jxm_.api.JXOPEN(hconn_, &od, JXOO_INPUT_EXCLUSIVE, &replyQueue_, &cc, &rc);
        ASSERT_EQ(rc, 0) << "reply queue";
        replyName_.assign(od.ObjectName, sizeof od.ObjectName);
    }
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
    std::vector<Reply> Send(const DlgMessage& m) {
        std::vector<Reply> replies;
        EXPECT_EQ(m.rc, 0) << m.error;
        if (m.rc) return replies;
        JXOD od = JXOD_DEFAULT;
        JXWPad(od.ObjectName, sizeof od.ObjectName, "SYSTEM.ADMIN.COMMAND.QUEUE");
        JXMD md = JXMD_DEFAULT;
        std::memcpy(md.Format, "JXADMIN ", 8);
        md.MsgType = JXMT_REQUEST;
        std::memcpy(md.ReplyToQ, replyName_.data(), sizeof md.ReplyToQ);
        JXPMO pmo = JXPMO_DEFAULT;
        pmo.Options = JXPMO_NO_SYNCPOINT;
        JXLONG cc = 0, rc = 0;
        jxm_.api.JXPUT1(hconn_, &od, &md, &pmo, static_cast<JXLONG>(m.bytes.size()), m.bytes.data(),
                        &cc, &rc);
        EXPECT_EQ(rc, 0) << "put";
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
    std::string replyName_;
    DlgLocation nt_{DlgStandIn};
};

TEST_F(StandInCommands, GoldenCommandsAreCarriedOut) {
    std::vector<DlgGoldenCase> cases = DlgGoldenCases();
    for (const DlgGoldenCase& c : cases) {
        SCOPED_TRACE(c.name);
        DlgMessage m = DlgBuildGolden(c);
        ASSERT_EQ(DlgHex(m.bytes), DlgHex(c.golden.Done())) << "the golden bytes are sent";
        std::vector<Reply> replies = Accepted(m, c.name);
        if (std::strcmp(c.name, "list the queues") == 0) {
            std::vector<std::string> names;
            for (const Reply& reply : replies)
                for (const DlgParm& p : reply.parms)
                    if (p.id == 2016)
                        names.push_back(p.text.substr(0, p.text.find_last_not_of(' ') + 1));
            EXPECT_EQ(names, (std::vector<std::string>{"DLG.ORDERS", "DLG.ORDERS.COPY"}));
        }
        if (std::strcmp(c.name, "change a queue") == 0) {
            // The queue as its detail dialog asks for it: the change took.
            DialogTemplate* queue = DlgTemplate("A0");
            DlgRecord detail(queue);
            detail.Set(2016, "DLG.ORDERS");
            std::vector<Reply> one = Accepted(
                DlgBuild(queue, DlgAction(queue, 1), detail.record, &nt_.location), "inquire");
            ASSERT_EQ(one.size(), 1u);
            bool depth = false, get = false;
            for (const DlgParm& p : one[0].parms) {
                if (p.id == 15) depth = p.value == 30000;
                if (p.id == 9) get = p.value == 1;
            }
            EXPECT_TRUE(depth && get) << "the change took";
        }
    }
    // Every queue and channel made is gone again.
    DialogTemplate* list = DlgTemplate("A1");
    DlgRecord none(list);
    none.Set(2016, "DLG.*");
    std::vector<Reply> after = Send(DlgBuild(list, DlgAction(list, 1), none.record, &nt_.location));
    ASSERT_FALSE(after.empty());
    EXPECT_NE(after.back().header.Reason, 0) << "nothing left to list";
}

} // namespace
