// The system's own requests against the stand-in queue manager: a location of this process
// reads its reply queue with its real reader and request processor, and the test plays the
// other copy, putting request bytes to that reply queue and reading the reply bytes from a
// queue of its own. Golden conversations over a table of cases (truncated and malformed
// requests among them), the trusted senders, the message requests with real queue
// semantics, and the peer monitor messages.
#include "roadtest.h"
#include "roadstandin.h"

#include "broker.h"
#include "brokerpub.h"
#include "cs.h"
#include "cscodepage.h"
#include "jxbind.h"
#include "jxtwin.h"
#include "location.h"
#include "msgreq.h"
#include "ownids.h"
#include "ownreq.h"
#include "pcfcmd.h"
#include "pcfmsg.h"
#include "csprofile.h"
#include "qaccess.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// The event monitoring's request handlers, recorded: the processor routes to them.
int EventCommand(ReplyRouting* routing, PCFMsgCursor*, int32_t command, int32_t) {
    FakeRecord("EventCommand", routing->location, std::to_string(command));
    return 0;
}
int ConsoleCommand(ReplyRouting* routing, PCFMsgCursor*, int32_t command) {
    FakeRecord("ConsoleCommand", routing->location, std::to_string(command));
    return 0;
}
// The saved dialogs' request handler, recorded; it answers so that the requester is not kept
// waiting.
int DialogCommand(ReplyRouting* routing, PCFMsgCursor*, int32_t command) {
    FakeRecord("DialogCommand", routing->location, std::to_string(command));
    SendErrorReply(routing, command, JXRCCF_COMMAND_FAILED, 0, 0, 0, 0, nullptr);
    return 0;
}

// The handlers are in force for the whole test program.
const bool HandlersInstalled =
    (AccessNetwork.eventCommand = EventCommand, AccessNetwork.consoleCommand = ConsoleCommand,
     AccessShell.dialogCommand = DialogCommand, true);

const char* const kQm = "QMREQ";

const ::testing::Environment* const StandIn =
    ::testing::AddGlobalTestEnvironment(new RoadStandInEnvironment);

// A command message built parameter by parameter.
class Request {
  public:
    explicit Request(int32_t command) {
        int32_t cc, rc;
        PCFMsgCreate(&cursor_, &slot_, 0, 1, command, &cc, &rc);
    }
    ~Request() {
        if (slot_) CSFreeMem(slot_);
    }
    Request& Int(int32_t id, int32_t v) { return Add(PCF_INTEGER, id, &v, 4, 0); }
    Request& Str(int32_t id, const std::string& s) {
        return Add(PCF_STRING, id, s.data(), static_cast<int32_t>(s.size()), 0);
    }
    // The program's own byte parameter (a message id as a message dialog sends it).
    Request& Raw(int32_t id, const std::string& s) {
        return Add(PCF_BYTE_FIELD, id, s.data(), static_cast<int32_t>(s.size()), 0);
    }
    Request& Ints(int32_t id, const std::vector<int32_t>& v) {
        return Add(PCF_INTEGER_LIST, id, v.data(), static_cast<int32_t>(4 * v.size()), 0);
    }
    Request& Ids(int32_t id, const std::vector<std::string>& ids) {
        std::string all;
        for (const std::string& i : ids)
            all += i;
        return Add(PCF_STRING_LIST, id, all.data(), static_cast<int32_t>(all.size()), 24);
    }
    std::string Bytes() const { return std::string(cursor_.message, cursor_.position); }

  private:
    Request& Add(int32_t type, int32_t id, const void* v, int32_t length, int32_t each) {
        int32_t cc, rc;
        PCFMsgAdd(&cursor_, type, id, v, length, each, &cc, &rc);
        return *this;
    }
    void* slot_ = nullptr;
    PCFMsgCursor cursor_{};
};

// A reply in words: the header's command, outcome and last flag, then every parameter.
std::string Describe(const std::string& reply) {
    if (reply.size() < 36) return "short(" + std::to_string(reply.size()) + ")";
    PCFHeader h;
    memcpy(&h, reply.data(), sizeof(h));
    char text[200];
    snprintf(text, sizeof(text), "%d type=%d cc=%d rc=%d%s", static_cast<int>(h.Command),
             static_cast<int>(h.Type), static_cast<int>(h.CompCode), static_cast<int>(h.Reason),
             h.Control == JXCFC_LAST ? " last" : "");
    std::string out = text;
    PCFMsgCursor c;
    int32_t cc, rc;
    PCFMsgOpen(&c, reply.data(), static_cast<int32_t>(reply.size()), &cc, &rc);
    for (;;) {
        int32_t count, length, type, id;
        void* value;
        PCFMsgNext(&c, &count, &length, &type, &id, &value, &cc, &rc);
        if (rc == PCF_RC_NO_MORE_PARMS) break;
        if (cc == JXCC_FAILED) return out + " malformed";
        if (type == PCF_MARKER) {
            out += " |";
            continue;
        }
        out += " " + std::to_string(id) + "=";
        if (type == PCF_INTEGER) {
            int32_t v;
            memcpy(&v, value, 4);
            out += std::to_string(v);
        } else if (type == PCF_STRING) {
            std::string s(static_cast<const char*>(value), static_cast<size_t>(length));
            while (!s.empty() && (s.back() == '\0' || s.back() == ' '))
                s.pop_back();
            out += "'" + s + "'";
        } else {
            out += "<" + std::to_string(length) + ">";
        }
    }
    return out;
}

class RequestsTest : public RoadTest {
  protected:
    void SetUp() override {
        RoadTest::SetUp();
        ASSERT_TRUE(RoadStartStandIn(&qm, kQm)) << qm.Error();
        Profile.trust[0] = '\0';
        std::string answer;
        ASSERT_TRUE(
            qm.Admin("script", {"DEFINE QLOCAL(REQ.SOURCE)", "DEFINE QLOCAL(REQ.TARGET)"}, &answer))
            << answer;
        location = Add(kQm);
        ASSERT_TRUE(Connect(location));
        JXLONG cc, rc;
        ServerApi.JXCONN(kQm, &hconn, &cc, &rc);
        ASSERT_NE(cc, JXCC_FAILED);
        // This copy's own user is the one the queue manager gives the test's connection.
        SetOwnUserId(location->lastPutUserId[0] ? location->lastPutUserId : GetUserIdName());
        JXOD od = JXOD_DEFAULT;
        PadObjectField(od.ObjectName, "SYSTEM.DEFAULT.MODEL.QUEUE");
        PadObjectField(od.DynamicQName, "OTHER.*");
        ServerApi.JXOPEN(hconn, &od, JXOO_INPUT_EXCLUSIVE, &replies, &cc, &rc);
        ASSERT_NE(cc, JXCC_FAILED);
        memcpy(replyQueue, od.ObjectName, 48);
        toCopy = Open(location->openReplyQueue, JXOO_OUTPUT | JXOO_SET_IDENTITY_CONTEXT);
    }
    void TearDown() override {
        JXLONG cc, rc;
        if (hconn != -1) ServerApi.JXDISC(&hconn, &cc, &rc);
        RoadTest::TearDown();
        Profile.trust[0] = '\0';
        qm.Stop();
    }
    JXHOBJ Open(const char* name, JXLONG options) {
        JXOD od = JXOD_DEFAULT;
        PadObjectField(od.ObjectName, name);
        JXHOBJ h = -1;
        JXLONG cc, rc;
        ServerApi.JXOPEN(hconn, &od, options, &h, &cc, &rc);
        EXPECT_NE(cc, JXCC_FAILED) << name << " " << rc;
        return h;
    }
    // Puts a request as another copy would: message type, user id (empty: the connection's),
    // a message id of its own, the test's queue as the reply-to queue.
    void Send(const std::string& bytes, JXLONG type = JXMT_REQUEST, const char* user = nullptr,
              const char* format = JXFMT_ADMIN) {
        JXMD md = JXMD_DEFAULT;
        md.MsgType = type;
        memcpy(md.Format, format, 8);
        memcpy(md.ReplyToQ, replyQueue, 48);
        PadObjectField(md.ReplyToQMgr, kQm);
        char id[25];
        snprintf(id, sizeof(id), "REQUEST%017d", ++sent);
        memcpy(md.MsgId, id, 24);
        JXPMO pmo = JXPMO_DEFAULT;
        pmo.Options = JXPMO_NO_SYNCPOINT;
        if (user) {
            pmo.Options |= JXPMO_SET_IDENTITY_CONTEXT;
            memset(md.UserIdentifier, ' ', 12);
            memcpy(md.UserIdentifier, user, strlen(user));
        }
        JXLONG cc, rc;
        ServerApi.JXPUT(hconn, toCopy, &md, &pmo, static_cast<JXLONG>(bytes.size()),
                        const_cast<char*>(bytes.data()), &cc, &rc);
        ASSERT_NE(cc, JXCC_FAILED) << rc;
    }
    // The next reply, waited for on the queue (empty after 20 s); its message id in *id.
    std::string Reply(std::string* id = nullptr) {
        std::vector<char> buffer(1 << 20);
        JXMD md = JXMD_DEFAULT;
        JXGMO gmo = JXGMO_DEFAULT;
        gmo.Options = JXGMO_WAIT | JXGMO_NO_SYNCPOINT;
        gmo.WaitInterval = 20000;
        JXLONG length = 0, cc, rc;
        ServerApi.JXGET(hconn, replies, &md, &gmo, static_cast<JXLONG>(buffer.size()),
                        buffer.data(), &length, &cc, &rc);
        if (cc == JXCC_FAILED) return "";
        if (id) *id = std::string(reinterpret_cast<char*>(md.MsgId), 24);
        return std::string(buffer.data(), static_cast<size_t>(length));
    }
    // The reply to a request, as words; a request that is not answered gives "none" (the
    // request after it is answered first).
    std::string Converse(const std::string& bytes, JXLONG type = JXMT_REQUEST,
                         const char* user = nullptr) {
        Send(bytes, type, user);
        int mine = sent;
        Send(Request(1005).Bytes());
        std::string id;
        std::string reply = Reply(&id);
        char expected[25];
        snprintf(expected, sizeof(expected), "REQUEST%017d", mine);
        if (id != expected) return "none";
        std::string after = Reply();
        EXPECT_EQ(Describe(after), "1005 type=2 cc=2 rc=3007 last");
        return Describe(reply);
    }
    void PutMessages(const char* queue, int n) {
        JXHOBJ h = Open(queue, JXOO_OUTPUT);
        for (int i = 0; i < n; i++) {
            JXMD md = JXMD_DEFAULT;
            memcpy(md.Format, JXFMT_STRING, 8);
            std::string data = "message number " + std::to_string(i);
            JXPMO pmo = JXPMO_DEFAULT;
            pmo.Options = JXPMO_NO_SYNCPOINT;
            JXLONG cc, rc;
            ServerApi.JXPUT(hconn, h, &md, &pmo, static_cast<JXLONG>(data.size()), data.data(), &cc,
                            &rc);
        }
        JXLONG cc, rc;
        ServerApi.JXCLOSE(hconn, &h, 0, &cc, &rc);
    }
    void PutOne(const char* queue, JXMD md, const std::string& data) {
        JXHOBJ h = Open(queue, JXOO_OUTPUT);
        JXPMO pmo = JXPMO_DEFAULT;
        pmo.Options = JXPMO_NO_SYNCPOINT;
        JXLONG cc, rc;
        ServerApi.JXPUT(hconn, h, &md, &pmo, static_cast<JXLONG>(data.size()),
                        const_cast<char*>(data.data()), &cc, &rc);
        EXPECT_NE(cc, JXCC_FAILED) << rc;
        ServerApi.JXCLOSE(hconn, &h, 0, &cc, &rc);
    }
    // The first message of a queue, read away: its data, and its descriptor in *md.
    std::string TakeOne(const char* queue, JXMD* md) {
        JXHOBJ h = Open(queue, JXOO_INPUT_SHARED);
        std::vector<char> buffer(4096);
        *md = JXMD_DEFAULT_V2;
        JXGMO gmo = JXGMO_DEFAULT;
        gmo.Options = JXGMO_NO_SYNCPOINT;
        JXLONG length = 0, cc, rc;
        ServerApi.JXGET(hconn, h, md, &gmo, static_cast<JXLONG>(buffer.size()), buffer.data(),
                        &length, &cc, &rc);
        ServerApi.JXCLOSE(hconn, &h, 0, &cc, &rc);
        return rc == JXRC_NONE ? std::string(buffer.data(), static_cast<size_t>(length))
                               : "<" + std::to_string(rc) + ">";
    }
    JXLONG Depth(const char* queue) {
        JXHOBJ h = Open(queue, JXOO_INQUIRE);
        JXLONG selector = JXIA_CURRENT_Q_DEPTH, depth = -1, cc, rc;
        ServerApi.JXINQ(hconn, h, 1, &selector, 1, &depth, 0, nullptr, &cc, &rc);
        ServerApi.JXCLOSE(hconn, &h, 0, &cc, &rc);
        return depth;
    }
    // The message ids of a queue in order.
    std::vector<std::string> Ids(const char* queue) {
        std::vector<std::string> ids;
        JXHOBJ h = Open(queue, JXOO_BROWSE);
        JXLONG options = JXGMO_BROWSE_FIRST | JXGMO_ACCEPT_TRUNCATED_MSG;
        for (;;) {
            JXMD md = JXMD_DEFAULT;
            JXGMO gmo = JXGMO_DEFAULT;
            gmo.Options = options;
            JXLONG length, cc, rc;
            char b[1];
            ServerApi.JXGET(hconn, h, &md, &gmo, 0, b, &length, &cc, &rc);
            if (rc != JXRC_NONE && rc != JXRC_TRUNCATED_MSG_ACCEPTED) break;
            ids.emplace_back(reinterpret_cast<char*>(md.MsgId), 24);
            options = JXGMO_BROWSE_NEXT | JXGMO_ACCEPT_TRUNCATED_MSG;
        }
        JXLONG cc, rc;
        ServerApi.JXCLOSE(hconn, &h, 0, &cc, &rc);
        return ids;
    }

    JxtWinQmgr qm;
    Location* location = nullptr;
    JXHCONN hconn = -1;
    JXHOBJ replies = -1;
    JXHOBJ toCopy = -1;
    char replyQueue[48];
    int sent = 0;
};

// A copy or move of every message of a queue to where its header names.
std::string ByHeader(int32_t command, const char* queue) {
    return Request(command)
        .Str(2016, queue)
        .Str(MYPCFA_TARGET_Q, "*")
        .Str(MYPCFA_TARGET_QM, "*")
        .Int(MYPCFA_DIALOG_QUALIFIER, 0x8 | 0x10)
        .Bytes();
}

struct Conversation {
    const char* name;
    std::function<std::string()> request;
    const char* reply; // in words (Describe), or "none"
};

std::string Truncated(const std::string& bytes, size_t n) {
    return bytes.substr(0, n);
}
std::string WithHeaderWord(std::string bytes, size_t offset, int32_t value) {
    memcpy(&bytes[offset], &value, 4);
    return bytes;
}

TEST_F(RequestsTest, GoldenConversationsOfRequestsAndTheirReplies) {
    const std::string queue = "REQ.SOURCE";
    const Conversation table[] = {
        {"a command not served", [] { return Request(1006).Bytes(); },
         "1006 type=2 cc=2 rc=3007 last"},
        {"an unknown command", [] { return Request(4711).Bytes(); },
         "4711 type=2 cc=2 rc=3007 last"},
        {"a saved dialog request goes to the saved dialogs", [] { return Request(1024).Bytes(); },
         "1024 type=2 cc=2 rc=3008 last"},
        {"shorter than a header", [] { return Truncated(Request(1002).Bytes(), 20); }, "none"},
        {"empty", [] { return std::string(); }, "none"},
        {"a header that is not a command's",
         [] { return WithHeaderWord(Request(1002).Bytes(), 0, JXCFT_RESPONSE); },
         "1002 type=2 cc=2 rc=3001 last"},
        {"a header of a wrong length", [] { return WithHeaderWord(Request(1002).Bytes(), 4, 40); },
         "1002 type=2 cc=2 rc=3001 last"},
        {"a parameter cut short",
         [&] { return Truncated(Request(1002).Str(2016, queue).Bytes(), 44); },
         "1002 type=2 cc=2 rc=3304 last"},
        {"more parameters counted than sent",
         [&] { return WithHeaderWord(Request(1002).Str(2016, queue).Bytes(), 32, 2); },
         "1002 type=2 cc=2 rc=3302 last"},
        {"no queue name", [] { return Request(1002).Bytes(); },
         "1002 type=2 cc=2 rc=3015 last 1012=2016"},
        {"a parameter not accepted",
         [&] { return Request(1002).Str(2016, queue).Int(9999, 1).Bytes(); },
         "1002 type=2 cc=2 rc=3014 last 1014=9999"},
        {"a queue name of the wrong type", [] { return Request(1002).Int(2016, 7).Bytes(); },
         "1002 type=2 cc=2 rc=3307 last 1014=2016"},
        {"an attribute without a bit",
         [&] {
             return Request(1002).Str(2016, queue).Ints(MYPCFA_MSG_ATTRS, {10034, 10000}).Bytes();
         },
         "1002 type=2 cc=2 rc=4005 last 1013=10000"},
        {"a move without a target queue",
         [&] { return Request(1008).Str(2016, queue).Int(MYPCFA_DIALOG_QUALIFIER, 8).Bytes(); },
         "1008 type=2 cc=2 rc=3015 last 1012=10045"},
        {"a copy without a target queue manager",
         [&] {
             return Request(1007)
                 .Str(2016, queue)
                 .Str(MYPCFA_TARGET_Q, "X")
                 .Int(MYPCFA_DIALOG_QUALIFIER, 8)
                 .Bytes();
         },
         "1007 type=2 cc=2 rc=3015 last 1012=10046"},
        {"a delete without a selection bit",
         [&] { return Request(1009).Str(2016, queue).Int(MYPCFA_DIALOG_QUALIFIER, 0x20).Bytes(); },
         "1009 type=2 cc=2 rc=3014 last 1012=10051"},
        {"a selection by position without positions",
         [&] { return Request(1009).Str(2016, queue).Int(MYPCFA_DIALOG_QUALIFIER, 2).Bytes(); },
         "1009 type=2 cc=2 rc=4005 last 10050='A message selection is requried for this "
         "operation'"},
        {"a message id of the wrong length",
         [&] { return Request(1004).Str(2016, queue).Str(MYPCFA_MSGID, "short").Bytes(); },
         "1004 type=2 cc=2 rc=3305 last 1014=10019"},
        {"a queue that does not exist",
         [] { return Request(1002).Str(2016, "NO.SUCH.QUEUE").Bytes(); },
         "1002 type=2 cc=2 rc=2085 last"},
        {"a browse of an empty queue", [&] { return Request(1002).Str(2016, queue).Bytes(); },
         "1002 type=2 cc=0 rc=0 last"},
        {"a detail beyond the queue's end",
         [&] { return Request(1001).Str(2016, queue).Int(MYPCFA_POSITION, 3).Bytes(); },
         "1001 type=2 cc=2 rc=2033 last"},
        {"the deletion of every message of an empty queue",
         [&] { return Request(1009).Str(2016, queue).Int(MYPCFA_DIALOG_QUALIFIER, 8).Bytes(); },
         "1009 type=2 cc=2 rc=4005 last 10084='0 messages deleted'"},
        {"a close of a queue", [&] { return Request(1010).Str(2016, queue).Bytes(); },
         "1010 type=2 cc=0 rc=0 last"},
        {"a browse with a message selector",
         [&] {
             return Request(1002).Str(2016, queue).Str(MYPCFA_MSG_SELECTOR, "Priority > 4").Bytes();
         },
         "1002 type=2 cc=0 rc=0 last"},
        {"a detail with a message selector",
         [&] {
             return Request(1001)
                 .Str(2016, queue)
                 .Int(MYPCFA_POSITION, 0)
                 .Str(MYPCFA_MSG_SELECTOR, "Priority > 4")
                 .Bytes();
         },
         "1001 type=2 cc=2 rc=2033 last"},
        {"a deletion with a message selector",
         [&] {
             return Request(1009)
                 .Str(2016, queue)
                 .Int(MYPCFA_DIALOG_QUALIFIER, 8)
                 .Str(MYPCFA_MSG_SELECTOR, "Priority > 4")
                 .Bytes();
         },
         "1009 type=2 cc=2 rc=4005 last 10084='0 messages deleted'"},
        {"a selector given to a close",
         [&] { return Request(1010).Str(2016, queue).Str(MYPCFA_MSG_SELECTOR, "x").Bytes(); },
         "1010 type=2 cc=2 rc=3014 last 1014=10131"},
    };
    for (const Conversation& row : table) {
        EXPECT_EQ(Converse(row.request()), row.reply) << row.name;
    }
    // A datagram is served and never answered.
    EXPECT_EQ(Converse(Request(1006).Bytes(), JXMT_DATAGRAM), "none");
    // The event and console requests go to the event monitoring.
    Converse(Request(MYCMD_INQUIRE_EVENT).Bytes());
    Converse(Request(MYCMD_INQUIRE_CONSOLE).Bytes());
    EXPECT_EQ(FakeCount("EventCommand(QMREQ,1017)"), 1);
    EXPECT_EQ(FakeCount("ConsoleCommand(QMREQ,1018)"), 1);
    EXPECT_EQ(FakeCount("DialogCommand(QMREQ,1024)"), 1);
}

TEST_F(RequestsTest, ARequestOfAnUntrustedUserIsRefusedAndChangesNothing) {
    PutMessages("REQ.SOURCE", 2);
    std::string del = Request(1009).Str(2016, "REQ.SOURCE").Int(MYPCFA_DIALOG_QUALIFIER, 8).Bytes();
    std::string refused = Converse(del, JXMT_REQUEST, "mallory");
    EXPECT_EQ(refused.rfind("1009 type=2 cc=2 rc=2035 last 10050='Refused request 1009 from "
                            "user 'mallory'",
                            0),
              0u)
        << refused;
    EXPECT_EQ(Depth("REQ.SOURCE"), 2);
    EXPECT_GE(FakeCount("ConsoleAdd"), 1);
    // Named in the trusted list, the same user is served.
    snprintf(Profile.trust, sizeof(Profile.trust), "alice, MALLORY");
    EXPECT_EQ(Converse(del, JXMT_REQUEST, "mallory"),
              "1009 type=2 cc=2 rc=4005 last 10084='2 messages deleted'");
    EXPECT_EQ(Depth("REQ.SOURCE"), 0);
    // A list without the user refuses it again; this copy's own user is trusted whatever the
    // list says.
    snprintf(Profile.trust, sizeof(Profile.trust), "alice");
    std::string again = Converse(Request(1006).Bytes(), JXMT_REQUEST, "Mallory");
    EXPECT_EQ(again.rfind("1006 type=2 cc=2 rc=2035 last", 0), 0u) << again;
    EXPECT_EQ(Converse(Request(1006).Bytes()), "1006 type=2 cc=2 rc=3007 last");
}

TEST_F(RequestsTest, ABrowseListsItsRangeWithMarkersAndTheFieldsAskedFor) {
    PutMessages("REQ.SOURCE", 5);
    EXPECT_EQ(Converse(Request(1002)
                           .Str(2016, "REQ.SOURCE")
                           .Str(MYPCFA_MSG_RANGE, "3,1")
                           .Ints(MYPCFA_MSG_ATTRS, {10033, 10035, 10034, 10016})
                           .Bytes()),
              "1002 type=2 cc=0 rc=0 last 10033=1 10035=16 10034=<16> 10016='JXSTR' | 10033=2 "
              "10035=16 10034=<16> 10016='JXSTR' | 10033=3 10035=16 10034=<16> 10016='JXSTR'");
    // A search lists only the matches, numbered by their place in the queue.
    EXPECT_EQ(Converse(Request(1002)
                           .Str(2016, "REQ.SOURCE")
                           .Str(10118, "number 4")
                           .Ints(MYPCFA_MSG_ATTRS, {10033})
                           .Bytes()),
              "1002 type=2 cc=0 rc=0 last 10033=4");
}

// A listing in pages: each page names the messages by their place in the queue, also when the
// queue changed between two pages.
TEST_F(RequestsTest, APagedBrowseNamesEachMessageByItsPlace) {
    PutMessages("REQ.SOURCE", 30);
    auto page = [&](const char* range) {
        return Converse(Request(1002)
                            .Str(2016, "REQ.SOURCE")
                            .Str(MYPCFA_MSG_RANGE, range)
                            .Ints(MYPCFA_MSG_ATTRS, {10033, 10034})
                            .Bytes());
    };
    auto places = [](int from, int to, int firstNumber) {
        std::string words = "1002 type=2 cc=0 rc=0 last";
        for (int p = from; p <= to; p++) {
            std::string data = "message number " + std::to_string(firstNumber + p - from);
            words += (p > from ? " | 10033=" : " 10033=") + std::to_string(p) + " 10034=<" +
                     std::to_string(data.size()) + ">";
        }
        return words;
    };
    EXPECT_EQ(page("0,9"), places(0, 9, 0));
    EXPECT_EQ(page("10,19"), places(10, 19, 10));
    // The first message goes: the next page starts one message later in the queue.
    JXMD md;
    EXPECT_EQ(TakeOne("REQ.SOURCE", &md), "message number 0");
    std::string third = page("20,29");
    EXPECT_EQ(third, places(20, 28, 21));
    // Detail of a page's message: its data.
    EXPECT_NE(Converse(Request(1001).Str(2016, "REQ.SOURCE").Int(MYPCFA_POSITION, 20).Bytes())
                  .find("10035=17"),
              std::string::npos);
    // The same page again, and a page of a listing that goes on unchanged.
    EXPECT_EQ(page("20,29"), third);
    EXPECT_EQ(page("0,4"), places(0, 4, 1));
    EXPECT_EQ(page("5,9"), places(5, 9, 6));
}

TEST_F(RequestsTest, MessagesAreCopiedMovedAndDeletedByPositionAndById) {
    PutMessages("REQ.SOURCE", 5);
    std::vector<std::string> ids = Ids("REQ.SOURCE");
    ASSERT_EQ(ids.size(), 5u);
    EXPECT_EQ(Converse(Request(1007)
                           .Str(2016, "REQ.SOURCE")
                           .Str(MYPCFA_TARGET_Q, "REQ.TARGET")
                           .Str(MYPCFA_TARGET_QM, "*")
                           .Int(MYPCFA_DIALOG_QUALIFIER, 0x1)
                           .Ints(MYPCFA_POSITION, {1, 3})
                           .Ids(MYPCFA_MSGID, {ids[1], ids[3]})
                           .Bytes()),
              "1007 type=2 cc=2 rc=4005 last 10084='2 messages copied'");
    EXPECT_EQ(Depth("REQ.SOURCE"), 5);
    EXPECT_EQ(Depth("REQ.TARGET"), 2);
    // No message stays locked (and hidden from every other reader) after the request.
    EXPECT_EQ(Ids("REQ.SOURCE"), ids);

    // A move in batches: the outcome counts every message moved.
    location->maxUncommitted = 4;
    EXPECT_EQ(Converse(Request(1008)
                           .Str(2016, "REQ.SOURCE")
                           .Str(MYPCFA_TARGET_Q, "REQ.TARGET")
                           .Str(MYPCFA_TARGET_QM, kQm)
                           .Int(MYPCFA_DIALOG_QUALIFIER, 0x4 | 0x20)
                           .Ids(MYPCFA_MSGID, {ids[0], ids[2], ids[4]})
                           .Bytes()),
              "1008 type=2 cc=2 rc=4005 last 10084='3 messages moved'");
    EXPECT_EQ(Depth("REQ.SOURCE"), 2);
    EXPECT_EQ(Depth("REQ.TARGET"), 5);
    EXPECT_EQ(Ids("REQ.SOURCE"), (std::vector<std::string>{ids[1], ids[3]}));

    // A message that left meanwhile: the request ends with its number, and nothing of it
    // stays done.
    EXPECT_EQ(Converse(Request(1009)
                           .Str(2016, "REQ.SOURCE")
                           .Int(MYPCFA_DIALOG_QUALIFIER, 0x4)
                           .Ids(MYPCFA_MSGID, {ids[1], ids[0]})
                           .Bytes()),
              "1009 type=2 cc=2 rc=4005 last 10050='Message 2 is missing'");
    EXPECT_EQ(Depth("REQ.SOURCE"), 2);

    // A position whose message changed is refused.
    EXPECT_EQ(Converse(Request(1009)
                           .Str(2016, "REQ.SOURCE")
                           .Int(MYPCFA_DIALOG_QUALIFIER, 0x1)
                           .Ints(MYPCFA_POSITION, {0})
                           .Ids(MYPCFA_MSGID, {ids[3]})
                           .Bytes()),
              "1009 type=2 cc=2 rc=4005 last 10050='Selected message number 1 has changed it's "
              "position'");

    // Positions beyond the end of the queue select nothing: what was selected is done.
    EXPECT_EQ(Converse(Request(1009)
                           .Str(2016, "REQ.SOURCE")
                           .Int(MYPCFA_DIALOG_QUALIFIER, 0x2)
                           .Ints(MYPCFA_POSITION, {1, 7})
                           .Bytes()),
              "1009 type=2 cc=2 rc=4005 last 10084='1 message deleted'");
    EXPECT_EQ(Ids("REQ.SOURCE"), (std::vector<std::string>{ids[1]}));
    PutMessages("REQ.SOURCE", 1);

    // Batches of a move that come out at 0 are refused with a message, nothing moved.
    location->maxUncommitted = 1;
    std::string refused = Converse(Request(1008)
                                       .Str(2016, "REQ.SOURCE")
                                       .Str(MYPCFA_TARGET_Q, "REQ.TARGET")
                                       .Str(MYPCFA_TARGET_QM, "*")
                                       .Int(MYPCFA_DIALOG_QUALIFIER, 0x8 | 0x20)
                                       .Bytes());
    EXPECT_EQ(
        refused.rfind("1008 type=2 cc=2 rc=4005 last 10050='Messages can not be committed", 0), 0u)
        << refused;
    EXPECT_EQ(Depth("REQ.SOURCE"), 2);

    // A selection of one message may come as single values; with all messages an empty id
    // and a position are passed over.
    EXPECT_EQ(Converse(Request(1007)
                           .Str(2016, "REQ.SOURCE")
                           .Str(MYPCFA_TARGET_Q, "REQ.TARGET")
                           .Str(MYPCFA_TARGET_QM, "*")
                           .Raw(MYPCFA_MSGID, ids[1])
                           .Int(MYPCFA_POSITION, 0)
                           .Int(MYPCFA_DIALOG_QUALIFIER, 0x1)
                           .Bytes()),
              "1007 type=2 cc=2 rc=4005 last 10084='1 message copied'");
    // One message named by a single position and id, as a message's own dialog names it.
    std::vector<std::string> left = Ids("REQ.SOURCE");
    ASSERT_EQ(left.size(), 2u);
    ASSERT_EQ(left[0], ids[1]);
    left.erase(left.begin());
    EXPECT_EQ(Converse(Request(1009)
                           .Str(2016, "REQ.SOURCE")
                           .Int(MYPCFA_DIALOG_QUALIFIER, 0x1)
                           .Int(MYPCFA_POSITION, 0)
                           .Str(MYPCFA_MSGID, ids[1])
                           .Bytes()),
              "1009 type=2 cc=2 rc=4005 last 10084='1 message deleted'");
    EXPECT_EQ(Ids("REQ.SOURCE"), left);
    EXPECT_EQ(Converse(Request(1009)
                           .Str(2016, "REQ.SOURCE")
                           .Raw(MYPCFA_MSGID, "")
                           .Int(MYPCFA_POSITION, 0)
                           .Int(MYPCFA_DIALOG_QUALIFIER, 0x8)
                           .Bytes()),
              "1009 type=2 cc=2 rc=4005 last 10084='1 message deleted'");
    EXPECT_EQ(Depth("REQ.TARGET"), 6);
}

// A copy or a move puts the message with the descriptor it was read with: a message of a group,
// a segment of a larger one, arrives with its group id, sequence number, offset, flags and
// original length, compared field by field on the target queue.
TEST_F(RequestsTest, ACopiedOrMovedMessageKeepsItsGroupAndSegmentFields) {
    const struct {
        const char* what;
        int32_t command, qualifier;
        JXLONG depthLeft; // on the source queue afterwards
    } cases[] = {
        {"a move by position", 1008, 0x2, 0},
        {"a move by position with the context passed", 1008, 0x2 | 0x200, 0},
        {"a copy of all with all context set", 1007, 0x8 | 0x100, 1},
        {"a move of all in batches", 1008, 0x8 | 0x20, 0},
    };
    location->maxUncommitted = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        JXMD put = JXMD_DEFAULT_V2;
        memcpy(put.Format, JXFMT_STRING, 8);
        memcpy(put.GroupId, "GROUP-OF-THREE-MESSAGES!", 24);
        put.MsgSeqNumber = 2;
        put.Offset = 4096;
        put.MsgFlags = JXMF_MSG_IN_GROUP | JXMF_SEGMENT;
        put.OriginalLength = 12288;
        PutOne("REQ.SOURCE", put, "the middle segment");
        EXPECT_EQ(Converse(Request(c.command)
                               .Str(2016, "REQ.SOURCE")
                               .Str(MYPCFA_TARGET_Q, "REQ.TARGET")
                               .Str(MYPCFA_TARGET_QM, "*")
                               .Int(MYPCFA_DIALOG_QUALIFIER, c.qualifier)
                               .Ints(MYPCFA_POSITION, {0})
                               .Bytes()),
                  std::string(c.command == 1008 ? "1008" : "1007") +
                      " type=2 cc=2 rc=4005 last 10084='1 message " +
                      (c.command == 1008 ? "moved'" : "copied'"));
        EXPECT_EQ(Depth("REQ.SOURCE"), c.depthLeft);
        JXMD got;
        EXPECT_EQ(TakeOne("REQ.TARGET", &got), "the middle segment");
        EXPECT_EQ(std::string(reinterpret_cast<char*>(got.GroupId), 24),
                  "GROUP-OF-THREE-MESSAGES!");
        EXPECT_EQ(got.MsgSeqNumber, 2);
        EXPECT_EQ(got.Offset, 4096);
        EXPECT_EQ(got.MsgFlags, JXMF_MSG_IN_GROUP | JXMF_SEGMENT);
        EXPECT_EQ(got.OriginalLength, 12288);
        // The version 1 fields go with them.
        EXPECT_EQ(std::string(got.Format, 8), std::string(JXFMT_STRING, 8));
        while (Depth("REQ.SOURCE") > 0) TakeOne("REQ.SOURCE", &got);
    }
}

// A descriptor as a big-endian EBCDIC machine writes it: the inverse of ConvertMessageHeader.
JXMD1 ForeignDescriptor(JXMD md) {
    char* m = reinterpret_cast<char*>(&md);
    CSSwapLongs(m + 4, 7);
    CSSwapLongs(m + 40, 2);
    CSSwapLongs(m + 96, 1);
    CSSwapLongs(m + 272, 1);
    for (auto [at, n] : {std::pair{0, 4}, {32, 8}, {100, 108}, {240, 32}, {276, 48}})
        CSAsciiToEbcdic(m + at, n, m + at);
    JXMD1 v1;
    memcpy(&v1, &md, sizeof(v1));
    return v1;
}

TEST_F(RequestsTest, MessagesAreForwardedByTheirTransmissionAndDeadLetterHeaders) {
    std::string answer;
    ASSERT_TRUE(qm.Admin("script", {"DEFINE QLOCAL(REQ.FWD)", "DEFINE QLOCAL(REQ.DLQ)"}, &answer))
        << answer;
    // A message on its way from a big-endian EBCDIC queue manager: header and carried
    // descriptor in that machine's form.
    JXMD carried = JXMD_DEFAULT;
    memcpy(carried.Format, JXFMT_STRING, 8);
    carried.MsgType = JXMT_DATAGRAM;
    carried.Priority = 7;
    carried.Persistence = JXPER_NOT_PERSISTENT;
    carried.CodedCharSetId = 819;
    memcpy(carried.MsgId, "CARRIED-MESSAGE-ID-00001", 24);
    JXXQH xqh = JXXQH_DEFAULT;
    PadObjectField(xqh.RemoteQName, "REQ.FWD");
    PadObjectField(xqh.RemoteQMgrName, kQm);
    CSAsciiToEbcdic(xqh.RemoteQName, 48, xqh.RemoteQName);
    CSAsciiToEbcdic(xqh.RemoteQMgrName, 48, xqh.RemoteQMgrName);
    xqh.MsgDesc = ForeignDescriptor(carried);
    static_assert(sizeof(JXXQH) == 428, "the transmission header as it travels");
    JXMD outer = JXMD_DEFAULT;
    memcpy(outer.Format, JXFMT_XMIT_Q_HEADER, 8);
    outer.Encoding = JXENC_NORMAL;
    outer.CodedCharSetId = 500;
    PutOne("REQ.SOURCE", outer,
           std::string(reinterpret_cast<char*>(&xqh), sizeof(xqh)) + "carried data");
    EXPECT_EQ(Converse(ByHeader(1007, "REQ.SOURCE")),
              "1007 type=2 cc=2 rc=4005 last 10084='1 message copied'");
    JXMD md;
    EXPECT_EQ(TakeOne("REQ.FWD", &md), "carried data");
    EXPECT_EQ(std::string(md.Format, 8), std::string(JXFMT_STRING, 8));
    EXPECT_EQ(md.Priority, 7);
    EXPECT_EQ(md.Persistence, JXPER_NOT_PERSISTENT);
    EXPECT_EQ(md.MsgType, JXMT_DATAGRAM);
    EXPECT_EQ(md.CodedCharSetId, 819);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(md.MsgId), 24), "CARRIED-MESSAGE-ID-00001");
    EXPECT_EQ(Depth("REQ.SOURCE"), 1) << "a copy leaves the source";

    // A dead-letter message: its header names where it was going and what the data is.
    JXDLH dlh = JXDLH_DEFAULT;
    PadObjectField(dlh.DestQName, "REQ.TARGET");
    PadObjectField(dlh.DestQMgrName, kQm);
    dlh.Encoding = JXENC_NATIVE;
    dlh.CodedCharSetId = 437;
    memcpy(dlh.Format, JXFMT_STRING, 8);
    static_assert(sizeof(JXDLH) == 172, "the dead-letter header as it travels");
    JXMD dead = JXMD_DEFAULT;
    memcpy(dead.Format, JXFMT_DEAD_LETTER_HEADER, 8);
    PutOne("REQ.DLQ", dead, std::string(reinterpret_cast<char*>(&dlh), sizeof(dlh)) + "dead data");
    EXPECT_EQ(Converse(ByHeader(1008, "REQ.DLQ")),
              "1008 type=2 cc=2 rc=4005 last 10084='1 message moved'");
    EXPECT_EQ(Depth("REQ.DLQ"), 0);
    EXPECT_EQ(TakeOne("REQ.TARGET", &md), "dead data");
    EXPECT_EQ(std::string(md.Format, 8), std::string(JXFMT_STRING, 8));
    EXPECT_EQ(md.CodedCharSetId, 437);
}

TEST(MessageRequestCores, AForeignDescriptorBecomesThisMachinesForm) {
    // Texts as a queue manager writes them, blank-padded (the translation shows a NUL as '.').
    JXMD native = JXMD_DEFAULT;
    char* m = reinterpret_cast<char*>(&native);
    for (auto [at, n] : {std::pair{100, 108}, {240, 32}, {276, 48}})
        memset(m + at, ' ', static_cast<size_t>(n));
    memcpy(native.Format, JXFMT_STRING, 8);
    native.Priority = 3;
    native.BackoutCount = 2;
    native.PutApplType = 11;
    PadObjectField(native.ReplyToQ, "REPLY.Q");
    memcpy(native.PutApplName, "FAR APPLICATION             ", 28);
    memset(native.AccountingToken, 0x4B, sizeof(native.AccountingToken));
    JXMD1 foreign = ForeignDescriptor(native);
    JXMD converted = JXMD_DEFAULT_V2;
    memcpy(&converted, &foreign, sizeof(foreign));
    ConvertMessageHeader(&converted, true, true);
    size_t differs = 0;
    while (differs < sizeof(JXMD1) && reinterpret_cast<const char*>(&converted)[differs] ==
                                          reinterpret_cast<const char*>(&native)[differs])
        differs++;
    EXPECT_EQ(differs, sizeof(JXMD1)) << "the first byte that is not back";
    // Only the swap, or only the translation.
    memcpy(&converted, &native, sizeof(JXMD1));
    CSSwapLongs(reinterpret_cast<char*>(&converted) + 40, 2);
    CSSwapLongs(reinterpret_cast<char*>(&converted) + 4, 7);
    CSSwapLongs(reinterpret_cast<char*>(&converted) + 96, 1);
    CSSwapLongs(reinterpret_cast<char*>(&converted) + 272, 1);
    ConvertMessageHeader(&converted, true, false);
    EXPECT_EQ(converted.Priority, 3);
    EXPECT_EQ(converted.PutApplType, 11);
    EXPECT_EQ(std::string(converted.PutApplName, 3), "FAR");
}

TEST_F(RequestsTest, AForwardThatFailsSaysWhyWithinItsReply) {
    // A header shorter than its format needs is refused, not read beyond the message.
    JXHOBJ h = Open("REQ.SOURCE", JXOO_OUTPUT);
    JXMD md = JXMD_DEFAULT;
    memcpy(md.Format, JXFMT_XMIT_Q_HEADER, 8);
    JXPMO pmo = JXPMO_DEFAULT;
    pmo.Options = JXPMO_NO_SYNCPOINT;
    JXLONG cc, rc;
    char shortHeader[50] = "XQH ";
    ServerApi.JXPUT(hconn, h, &md, &pmo, sizeof(shortHeader), shortHeader, &cc, &rc);
    ServerApi.JXCLOSE(hconn, &h, 0, &cc, &rc);
    EXPECT_EQ(Converse(ByHeader(1008, "REQ.SOURCE")),
              "1008 type=2 cc=2 rc=4005 last 10050='Message(0) : header too short'");
    EXPECT_EQ(Depth("REQ.SOURCE"), 1);

    // An error text longer than the reply's room is cut to fit, not left out.
    const std::string longQm(48, 'M'), longQueue(48, 'Q');
    std::string reply = Converse(Request(1007)
                                     .Str(2016, "REQ.SOURCE")
                                     .Str(MYPCFA_TARGET_Q, longQueue)
                                     .Str(MYPCFA_TARGET_QM, longQm)
                                     .Int(MYPCFA_DIALOG_QUALIFIER, 0x8)
                                     .Bytes());
    const std::string start = "10050='Message(0) : Error opening queue '" + longQm + "/";
    ASSERT_NE(reply.find(start), std::string::npos) << reply;
    EXPECT_EQ(reply.find("Unknown"), std::string::npos) << "the end of the text is cut";
}

TEST_F(RequestsTest, AWholeMessageComesBackWithItsDescriptor) {
    PutMessages("REQ.SOURCE", 3);
    std::vector<std::string> ids = Ids("REQ.SOURCE");
    EXPECT_EQ(Converse(Request(1004)
                           .Str(2016, "REQ.SOURCE")
                           .Int(MYPCFA_POSITION, 2)
                           .Int(MYPCFA_MAX_MSG_SIZE, 10)
                           .Bytes()),
              "1004 type=2 cc=0 rc=0 last 2016='REQ.SOURCE' 10033=2 10035=16 10052=10 10037=<10> "
              "10019=<24> 10036=<364>");
    // By position with an id that the message there does not have.
    EXPECT_EQ(Converse(Request(1004)
                           .Str(2016, "REQ.SOURCE")
                           .Int(MYPCFA_POSITION, 2)
                           .Int(MYPCFA_DIALOG_QUALIFIER, 0x1)
                           .Str(MYPCFA_MSGID, ids[0])
                           .Bytes()),
              "1004 type=2 cc=2 rc=2033 last");
    // A maximum of 0 asks for the descriptor and the length alone.
    EXPECT_EQ(Converse(Request(1004)
                           .Str(2016, "REQ.SOURCE")
                           .Int(MYPCFA_POSITION, 1)
                           .Int(MYPCFA_MAX_MSG_SIZE, 0)
                           .Bytes()),
              "1004 type=2 cc=0 rc=0 last 2016='REQ.SOURCE' 10033=1 10035=16 10052=0 10037=<0> "
              "10019=<24> 10036=<364>");
    // A maximum beyond what one reply can carry.
    EXPECT_EQ(
        Converse(
            Request(1004).Str(2016, "REQ.SOURCE").Int(MYPCFA_MAX_MSG_SIZE, 0x7FFFFFFF).Bytes()),
        "1004 type=2 cc=2 rc=4005 last 1013=10052");
}

// The opens and puts of the server library made while the calling thread held the location
// tree: none may be (the GUI thread waits for that lock, and they wait for the network).
std::atomic<int> CallsUnderTree{0};
JXOPEN_FN TreeWatchedOpen = nullptr;
JXPUT_FN TreeWatchedPut = nullptr;
void JXENTRY WatchedOpen(JXHCONN hconn, JXOD* od, JXLONG options, JXHOBJ* hobj, JXLONG* cc,
                         JXLONG* rc) {
    if (LocationTreeHeld()) CallsUnderTree++;
    TreeWatchedOpen(hconn, od, options, hobj, cc, rc);
}
void JXENTRY WatchedPut(JXHCONN hconn, JXHOBJ hobj, JXMD* md, JXPMO* pmo, JXLONG length,
                        const void* data, JXLONG* cc, JXLONG* rc) {
    if (LocationTreeHeld()) CallsUnderTree++;
    TreeWatchedPut(hconn, hobj, md, pmo, length, data, cc, rc);
}
// While it lives, the server library's opens and puts are watched.
struct TreeWatch {
    TreeWatch() {
        CallsUnderTree = 0;
        TreeWatchedOpen = ServerApi.JXOPEN;
        TreeWatchedPut = ServerApi.JXPUT;
        ServerApi.JXOPEN = WatchedOpen;
        ServerApi.JXPUT = WatchedPut;
    }
    ~TreeWatch() {
        ServerApi.JXOPEN = TreeWatchedOpen;
        ServerApi.JXPUT = TreeWatchedPut;
    }
};

TEST_F(RequestsTest, AMonitorMessageIsAnsweredAndAnAnswerCountsTheRoundTrip) {
    // A partner copy known to this one: the test's queue is its reply queue.
    char partnerQueue[49];
    memcpy(partnerQueue, replyQueue, 48);
    partnerQueue[48] = '\0';
    for (int i = 47; i >= 0 && partnerQueue[i] == ' '; i--)
        partnerQueue[i] = '\0';
    Location l = MakeLocation(kQm, partnerQueue);
    snprintf(l.viaName, sizeof(l.viaName), "%s", kQm);
    l.monitorInterval = 60;
    Location* partner = AddLocation(&l);
    ASSERT_NE(partner, nullptr);
    InterlockedOr(&partner->status, LS_NO_REPLY);

    unsigned char m[MONITOR_MESSAGE_LENGTH];
    PackMonitorMessage({'m', 123456u, 60, 3}, m);
    std::string answer;
    {
        TreeWatch watch;
        Send(std::string(reinterpret_cast<char*>(m), sizeof(m)), JXMT_DATAGRAM, nullptr,
             JXFMT_NONE);
        answer = Reply();
        EXPECT_TRUE(WaitUntil([&] { return (partner->status & LS_PEER_SEEN) != 0; }));
        EXPECT_EQ(CallsUnderTree, 0) << "the answer was opened and put holding the tree";
    }
    ASSERT_EQ(answer.size(), 11u);
    MonitorMessage r = UnpackMonitorMessage(reinterpret_cast<const unsigned char*>(answer.data()));
    EXPECT_EQ(r.kind, 'r');
    EXPECT_EQ(r.sendTime, 123456u);
    EXPECT_EQ(r.interval, 60);
    EXPECT_EQ(r.lastResponse, 3);
    EXPECT_TRUE(WaitUntil([&] { return (partner->status & LS_PEER_SEEN) != 0; }));
    EXPECT_FALSE(partner->status & LS_NO_REPLY);
    EXPECT_EQ(partner->lastResponse, 3);

    // Short peer messages are dropped, and a stop from an untrusted user changes nothing.
    Send("m", JXMT_DATAGRAM, nullptr, JXFMT_NONE);
    Send("t", JXMT_DATAGRAM, "mallory", JXFMT_NONE);
    // An answer three seconds after its monitor message.
    int32_t now = LocationClock();
    PackMonitorMessage({'r', static_cast<uint32_t>(now - 3), 60, 0}, m);
    Send(std::string(reinterpret_cast<char*>(m), sizeof(m)), JXMT_DATAGRAM, nullptr, JXFMT_NONE);
    EXPECT_TRUE(WaitUntil([&] { return partner->responseCount == 2; }));
    EXPECT_GE(partner->lastResponse, 3);
    EXPECT_LE(partner->lastResponse, 4);
    EXPECT_TRUE(partner->status & LS_PEER_SEEN) << "the untrusted stop was ignored";
    // A trusted stop clears the partner's monitoring flags.
    Send("t", JXMT_DATAGRAM, nullptr, JXFMT_NONE);
    EXPECT_TRUE(WaitUntil([&] { return !(partner->status & LS_PEER_SEEN); }));
}

// The broker inquiries as another copy makes them, against the stand-in's queued broker.
class BrokerRequestsTest : public RequestsTest {
  protected:
    void SetUp() override {
        RequestsTest::SetUp();
        // As the configuration gives every location.
        if (location)
            snprintf(location->brokerQueue, sizeof(location->brokerQueue),
                     "SYSTEM.BROKER.CONTROL.QUEUE");
    }
    // Registers an application's subscriber with the broker, its reply read from the test's
    // queue.
    void RegisterApplication(const char* topic, const char* queue, const char* name) {
        JXMD md = JXMD_DEFAULT;
        md.MsgType = JXMT_REQUEST;
        memcpy(md.Format, JXFMT_PCF, 8);
        memcpy(md.ReplyToQ, replyQueue, 48);
        PadObjectField(md.ReplyToQMgr, kQm);
        std::string bytes = Request(JXCMD_REGISTER_SUBSCRIBER)
                                .Str(JXCACF_TOPIC, topic)
                                .Str(JXCACF_SUBSCRIPTION_NAME, name)
                                .Str(JXCA_Q_NAME, queue)
                                .Bytes();
        JXHOBJ control = Open("SYSTEM.BROKER.CONTROL.QUEUE", JXOO_OUTPUT);
        JXPMO pmo = JXPMO_DEFAULT;
        pmo.Options = JXPMO_NO_SYNCPOINT;
        JXLONG cc, rc;
        ServerApi.JXPUT(hconn, control, &md, &pmo, static_cast<JXLONG>(bytes.size()), bytes.data(),
                        &cc, &rc);
        ASSERT_NE(cc, JXCC_FAILED) << rc;
        ServerApi.JXCLOSE(hconn, &control, 0, &cc, &rc);
        ASSERT_EQ(Describe(Reply()), "65 type=2 cc=0 rc=0 last");
    }
    // A single inquiry of the default stream put to a broker queue that nobody reads: its
    // registration and update request wait there.
    void InquireOfADeafBroker() {
        snprintf(location->brokerQueue, sizeof(location->brokerQueue), "REQ.TARGET");
        Send(Request(MYCMD_INQUIRE_SUBSCRIBERS)
                 .Str(JXCACF_STREAM_NAME, "SYSTEM.BROKER.DEFAULT.STREAM")
                 .Str(JXCACF_TOPIC, "*")
                 .Bytes());
        ASSERT_TRUE(WaitUntil([&] { return Depth("REQ.TARGET") == 2; })) << "register, update";
    }
    // The next n messages of a queue, their descriptors beside them.
    std::vector<std::pair<JXMD, std::string>> Take(const char* queue, int n) {
        std::vector<std::pair<JXMD, std::string>> taken;
        JXHOBJ h = Open(queue, JXOO_INPUT_SHARED);
        for (int i = 0; i < n; i++) {
            std::vector<char> buffer(4096);
            JXMD md = JXMD_DEFAULT;
            JXGMO gmo = JXGMO_DEFAULT;
            gmo.Options = JXGMO_NO_SYNCPOINT;
            JXLONG length = 0, cc, rc;
            ServerApi.JXGET(hconn, h, &md, &gmo, 4096, buffer.data(), &length, &cc, &rc);
            EXPECT_NE(cc, JXCC_FAILED) << queue << " " << rc;
            if (cc == JXCC_FAILED) break;
            taken.emplace_back(md, std::string(buffer.data(), static_cast<size_t>(length)));
        }
        JXLONG cc, rc;
        ServerApi.JXCLOSE(hconn, &h, 0, &cc, &rc);
        return taken;
    }
    // The location's put thread and reader end.
    void Disconnect() {
        EndPutThread(location);
        ASSERT_TRUE(Pump([&] { return !location->putState && !location->getState; }, 10000));
    }
    // The registrations the broker holds on the location's reply queue.
    int HeldOfTheCopy() {
        std::string dump;
        EXPECT_TRUE(qm.Admin("dump", {}, &dump));
        std::string mine = std::string("/") + location->openReplyQueue + " ";
        int n = 0;
        for (size_t at = 0; (at = dump.find(mine, at)) != std::string::npos; at += mine.size())
            n++;
        return n;
    }
};

TEST_F(BrokerRequestsTest, InquiriesAnswerFromTheBrokerAndLeaveNoRegistration) {
    ASSERT_NO_FATAL_FAILURE(RegisterApplication("app/news", "REQ.SOURCE", "SALES"));
    ASSERT_NO_FATAL_FAILURE(RegisterApplication("app/sport", "REQ.TARGET", "HR"));
    // A list inquiry over every stream: a reply for each registration of the application,
    // none of the copy's own, then the final reply.
    Send(Request(MYCMD_INQUIRE_SUBSCRIBERS)
             .Str(JXCACF_TOPIC, "*")
             .Ints(BROKER_SUBSCRIBER_ATTRS, {JXCACF_STREAM_NAME, JXCACF_TOPIC, JXCA_Q_NAME})
             .Bytes());
    std::vector<std::string> replies;
    std::string final;
    while ((final = Describe(Reply())).find(" last") == std::string::npos)
        replies.push_back(final);
    EXPECT_EQ(final, "1026 type=2 cc=0 rc=0 last");
    ASSERT_EQ(replies.size(), 2u) << ::testing::PrintToString(replies);
    std::sort(replies.begin(), replies.end());
    EXPECT_NE(replies[0].find("3031='app/news'"), std::string::npos) << replies[0];
    EXPECT_NE(replies[0].find("2016='REQ.SOURCE' 1081=0"), std::string::npos) << replies[0];
    EXPECT_NE(replies[0].find("3052='SALES'"), std::string::npos) << replies[0];
    EXPECT_NE(replies[1].find("2016='REQ.TARGET'"), std::string::npos) << replies[1];
    for (const std::string& r : replies)
        EXPECT_EQ(r.rfind("1026 type=2 cc=0 rc=0", 0), 0u) << r;
    EXPECT_TRUE(WaitUntil([&] { return HeldOfTheCopy() == 0; }));

    // A single inquiry of one stream with a queue filter: its one reply is the last.
    Send(Request(MYCMD_INQUIRE_SUBSCRIBERS)
             .Str(JXCACF_STREAM_NAME, "SYSTEM.BROKER.DEFAULT.STREAM")
             .Str(JXCACF_TOPIC, "*")
             .Str(JXCA_Q_NAME, "REQ.TARGET")
             .Bytes());
    std::string single = Describe(Reply());
    EXPECT_EQ(single.rfind("1026 type=2 cc=0 rc=0 last", 0), 0u) << single;
    EXPECT_NE(single.find("3052='HR'"), std::string::npos) << single;
    EXPECT_TRUE(WaitUntil([&] { return HeldOfTheCopy() == 0; }));

    // A topic without registrations: its line with the counts alone.
    Send(Request(MYCMD_INQUIRE_PUBLISHERS)
             .Str(JXCACF_STREAM_NAME, "SYSTEM.BROKER.DEFAULT.STREAM")
             .Str(JXCACF_TOPIC, "no/such/topic")
             .Bytes());
    std::string empty = Describe(Reply());
    EXPECT_EQ(empty.rfind("1027 type=2 cc=0 rc=0 last 3031='no/such/topic'", 0), 0u) << empty;
    EXPECT_EQ(empty.find("2015="), std::string::npos) << empty;
    EXPECT_TRUE(WaitUntil([&] { return HeldOfTheCopy() == 0; }));

    // Refusals and an inquiry that finds nothing: each one error reply of the inquiry's own
    // command, and nothing left registered.
    const struct {
        const char* name;
        std::string request;
        const char* reply;
    } errors[] = {
        {"no topic", Request(MYCMD_INQUIRE_PUBLISHERS).Bytes(),
         "1027 type=2 cc=2 rc=3015 last 1012=3031"},
        {"an attribute not listed",
         Request(MYCMD_INQUIRE_SUBSCRIBERS).Str(JXCACF_TOPIC, "*").Ints(10003, {9999}).Bytes(),
         "1026 type=2 cc=2 rc=4005 last 1013=9999"},
        {"a parameter not listed",
         Request(MYCMD_INQUIRE_SUBSCRIBERS).Str(JXCACF_TOPIC, "*").Int(9999, 1).Bytes(),
         "1026 type=2 cc=2 rc=3014 last 1014=9999"},
        {"no stream matches the pattern",
         Request(MYCMD_INQUIRE_PUBLISHERS)
             .Str(JXCACF_STREAM_NAME, "NO.SUCH.*")
             .Str(JXCACF_TOPIC, "*")
             .Bytes(),
         "1027 type=2 cc=2 rc=3200 last 10050='None Found'"},
        {"a topic without registrations, with a queue filter",
         Request(MYCMD_INQUIRE_PUBLISHERS)
             .Str(JXCACF_STREAM_NAME, "SYSTEM.BROKER.DEFAULT.STREAM")
             .Str(JXCACF_TOPIC, "no/such/topic")
             .Str(JXCA_Q_NAME, "REQ.SOURCE")
             .Bytes(),
         "1027 type=2 cc=2 rc=3200 last 10050='None Found'"},
        {"a stream the broker does not have",
         Request(MYCMD_INQUIRE_PUBLISHERS)
             .Str(JXCACF_STREAM_NAME, "NO.SUCH.STREAM")
             .Str(JXCACF_TOPIC, "*")
             .Bytes(),
         "1027 type=2 cc=2 rc=3350 last 10050=''"},
    };
    for (const auto& e : errors) {
        Send(e.request);
        EXPECT_EQ(Describe(Reply()), e.reply) << e.name;
        EXPECT_TRUE(WaitUntil([&] { return HeldOfTheCopy() == 0; })) << e.name;
    }
    EXPECT_EQ(BrokerInquiryCount(), 0);
}

// Inquiries of one copy at the same time (a list refreshed again before its answer came, or
// requests of two copies through this one): each registers with the broker while the other's
// registrations stand, and neither lists a registration of the copy's.
TEST_F(BrokerRequestsTest, InquiriesAtOnceListNoRegistrationOfTheCopy) {
    ASSERT_NO_FATAL_FAILURE(RegisterApplication("app/news", "REQ.SOURCE", "SALES"));
    for (int i = 0; i < 2; i++)
        Send(Request(MYCMD_INQUIRE_SUBSCRIBERS)
                 .Str(JXCACF_TOPIC, "*")
                 .Ints(BROKER_SUBSCRIBER_ATTRS, {JXCACF_STREAM_NAME, JXCACF_TOPIC, JXCA_Q_NAME})
                 .Bytes());
    // The replies of each inquiry, by the message id of its request.
    std::vector<std::pair<std::string, std::vector<std::string>>> inquiries;
    for (int ended = 0; ended < 2;) {
        std::string id;
        std::string reply = Reply(&id);
        ASSERT_FALSE(reply.empty()) << ended << " inquiries ended";
        auto of = std::find_if(inquiries.begin(), inquiries.end(),
                               [&](const auto& inquiry) { return inquiry.first == id; });
        if (of == inquiries.end()) of = inquiries.insert(inquiries.end(), {id, {}});
        std::string described = Describe(reply);
        if (described.find(" last") != std::string::npos)
            ended++;
        else
            of->second.push_back(described);
    }
    ASSERT_EQ(inquiries.size(), 2u);
    const std::string copys = std::string("2016='") + location->openReplyQueue + "'";
    for (const auto& inquiry : inquiries) {
        ASSERT_EQ(inquiry.second.size(), 1u) << ::testing::PrintToString(inquiry.second);
        EXPECT_NE(inquiry.second[0].find("2016='REQ.SOURCE'"), std::string::npos)
            << inquiry.second[0];
        EXPECT_EQ(inquiry.second[0].find(copys), std::string::npos) << inquiry.second[0];
    }
    EXPECT_TRUE(WaitUntil([&] { return HeldOfTheCopy() == 0; }));
    EXPECT_EQ(BrokerInquiryCount(), 0);
}

int32_t BrokerTestNow = 0;
int32_t BrokerTestClock() {
    return BrokerTestNow;
}

// A broker that never answers (the location's broker queue is a queue nobody reads): the
// purge ends the inquiry once it is older than its age, and deregisters what it registered.
TEST_F(BrokerRequestsTest, ThePurgeEndsAnUnansweredInquiryAndDeregisters) {
    struct ClockGuard {
        int32_t (*saved)() = LocationClock;
        ~ClockGuard() { LocationClock = saved; }
    } guard;
    BrokerTestNow = LocationClock();
    LocationClock = BrokerTestClock;
    ASSERT_NO_FATAL_FAILURE(InquireOfADeafBroker());
    EXPECT_EQ(BrokerInquiryCount(), 1);
    BrokerTestNow += BROKER_INQUIRY_AGE;
    BrokerPurgeRequests();
    EXPECT_EQ(BrokerInquiryCount(), 1) << "not older than its age yet";
    BrokerTestNow += 1;
    BrokerPurgeRequests();
    EXPECT_EQ(BrokerInquiryCount(), 0);
    EXPECT_TRUE(WaitUntil([&] { return Depth("REQ.TARGET") == 3; })) << "the deregistration";
    // The three commands in order, all on the registration's correlation id.
    std::vector<std::pair<JXMD, std::string>> taken = Take("REQ.TARGET", 3);
    ASSERT_EQ(taken.size(), 3u);
    std::vector<int32_t> commands;
    for (const auto& [md, bytes] : taken) {
        PCFHeader header;
        memcpy(&header, bytes.data(), sizeof(header));
        commands.push_back(header.Command);
    }
    EXPECT_EQ(commands, (std::vector<int32_t>{JXCMD_REGISTER_SUBSCRIBER, JXCMD_REQUEST_UPDATE,
                                              JXCMD_DEREGISTER_SUBSCRIBER}));
    EXPECT_EQ(memcmp(taken[1].first.CorrelId, taken[0].first.CorrelId, 24), 0);
    EXPECT_EQ(memcmp(taken[2].first.CorrelId, taken[0].first.CorrelId, 24), 0);
    EXPECT_NE(std::string(reinterpret_cast<char*>(taken[0].first.CorrelId), 24),
              std::string(24, '\0'));
}

// A location freed while an inquiry waits for its broker: the inquiry goes with the
// location's requests, and nothing of it stays kept.
TEST_F(BrokerRequestsTest, FreeingTheLocationsRequestsEndsItsInquiries) {
    ASSERT_NO_FATAL_FAILURE(InquireOfADeafBroker());
    ASSERT_EQ(BrokerInquiryCount(), 1);
    CSLock(CS_LOCK_REPLIES);
    FreeLocationRequests(location);
    CSUnlock(CS_LOCK_REPLIES);
    EXPECT_EQ(BrokerInquiryCount(), 0);
    EXPECT_EQ(BrokerKeptCount(location), 0);
}

// A location disconnected while an inquiry waits for its broker: the inquiry ends with its
// reader, its deregistration goes out and stays kept until the broker answers it; on the next
// connection it goes again, naming the reply queue of the registration (not the new one) and
// asking for the answer on the new one; the broker's answer ends it.
TEST_F(BrokerRequestsTest, ADisconnectionEndsTheInquiryAndItsDeregistrationGoesUntilAnswered) {
    ASSERT_NO_FATAL_FAILURE(InquireOfADeafBroker());
    std::string registered = location->openReplyQueue;
    ASSERT_NO_FATAL_FAILURE(Disconnect());
    EXPECT_EQ(BrokerInquiryCount(), 0) << "ended with its reader";
    EXPECT_EQ(BrokerKeptCount(location), 1);
    EXPECT_TRUE(WaitUntil([&] { return Depth("REQ.TARGET") == 3; })) << "sent on the way out";

    ASSERT_TRUE(Connect(location));
    EXPECT_NE(registered, location->openReplyQueue);
    EXPECT_TRUE(WaitUntil([&] { return Depth("REQ.TARGET") == 4; })) << "sent again";
    std::vector<std::pair<JXMD, std::string>> taken = Take("REQ.TARGET", 4);
    ASSERT_EQ(taken.size(), 4u);
    for (int i : {2, 3}) {
        std::string command = Describe(taken[i].second);
        EXPECT_EQ(command.rfind("62 type=1", 0), 0u) << command;
        EXPECT_NE(command.find("2016='" + registered + "'"), std::string::npos) << command;
        EXPECT_EQ(memcmp(taken[i].first.CorrelId, taken[0].first.CorrelId, 24), 0);
    }
    std::string replyTo(taken[3].first.ReplyToQ, 48);
    replyTo.erase(replyTo.find_last_not_of(' ') + 1);
    EXPECT_EQ(replyTo, location->openReplyQueue);
    EXPECT_EQ(BrokerKeptCount(location), 1);

    // The broker's answer, as it would put it: the deregistration is done with.
    JXMD md = JXMD_DEFAULT;
    md.MsgType = JXMT_REPLY;
    memcpy(md.Format, JXFMT_PCF, 8);
    memcpy(md.MsgId, taken[3].first.MsgId, 24);
    memcpy(md.CorrelId, taken[3].first.CorrelId, 24);
    PCFHeader answer =
        MakeCommandHeader(JXCFT_RESPONSE, JXCMD_DEREGISTER_SUBSCRIBER, JXCFC_LAST, 0);
    JXHOBJ h = Open(location->openReplyQueue, JXOO_OUTPUT);
    JXPMO pmo = JXPMO_DEFAULT;
    pmo.Options = JXPMO_NO_SYNCPOINT;
    JXLONG cc, rc;
    ServerApi.JXPUT(hconn, h, &md, &pmo, PCF_HEADER_LENGTH, &answer, &cc, &rc);
    ASSERT_NE(cc, JXCC_FAILED) << rc;
    ServerApi.JXCLOSE(hconn, &h, 0, &cc, &rc);
    EXPECT_TRUE(WaitUntil([&] { return BrokerKeptCount(location) == 0; }));
}

TEST(MessageRequestCores, RangesOutcomesAndAttributeBits) {
    struct Row {
        const char* text;
        int32_t from, to;
    } rows[] = {{"5", 0, 5},          {"20,10", 10, 20}, {"-3,4", 0, 4}, {"0,0", 0, 99},
                {"0,20000", 0, 9999}, {nullptr, 0, 99},  {"7,7", 7, 7},  {"12,", 0, 12}};
    for (const Row& row : rows) {
        int32_t from, to;
        ParseMessageRange(row.text, row.text ? static_cast<int32_t>(strlen(row.text)) : 0, &from,
                          &to);
        EXPECT_EQ(from, row.from) << (row.text ? row.text : "none");
        EXPECT_EQ(to, row.to) << (row.text ? row.text : "none");
    }
    char text[60];
    FormatOutcome(text, sizeof(text), 1, MYCMD_COPY_MESSAGES);
    EXPECT_STREQ(text, "1 message copied");
    FormatOutcome(text, sizeof(text), 3, MYCMD_MOVE_MESSAGES);
    EXPECT_STREQ(text, "3 messages moved");
    EXPECT_EQ(DescriptorBitOf(10063), 0x20000000u);
    EXPECT_EQ(DescriptorBitOf(10034), 0x1000000u);
    EXPECT_EQ(DescriptorBitOf(10000), 0u);
}

// A selection string opens the queue afresh on a distributed queue manager up to level 709;
// otherwise, and always without one, a cached handle with the same options serves.
TEST(MessageRequestCores, ASelectionOpensAfreshOnOlderDistributedQueueManagers) {
    const struct {
        int32_t level;
        uint32_t options;
        bool selection;
        int flags;
    } rows[] = {
        {709, 0, true, OHC_EXACT_OPTIONS | OHC_REOPEN},
        {600, 0, true, OHC_EXACT_OPTIONS | OHC_REOPEN},
        {710, 0, true, OHC_EXACT_OPTIONS},
        {709, LO_XRS, true, OHC_EXACT_OPTIONS},
        {709, 0, false, OHC_EXACT_OPTIONS},
    };
    for (const auto& row : rows) {
        Location l = {};
        l.cmdLevel = row.level;
        l.options = row.options;
        EXPECT_EQ(SelectionMatchFlags(&l, row.selection), row.flags)
            << row.level << " " << row.options << " " << row.selection;
    }
}

} // namespace
