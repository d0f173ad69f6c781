// The command server of a running queue manager: commands put to its command queue and the
// replies on the reply queue, with the ids the requester finds them by; what it does to the
// queue manager's objects and run-time state.
#include <algorithm>
#include <functional>
#include <map>
#include <tuple>

#include "jxadm.h"
#include "jxtabcmd.h"
#include "jxtqm.h"
#include "jxwpcf.h"
#include "jxwsock.h"

namespace {

std::string StrOf(const JxtQm::Msg& m, JXLONG id) {
    const JXWPcfParm* p = m.pcf.Find(id);
    return p ? JXWText(p->text) : "<none>";
}

JXLONG IntOf(const JxtQm::Msg& m, JXLONG id) {
    const JXWPcfParm* p = m.pcf.Find(id);
    return p ? p->value : -999;
}

// An object is answered with its key and type first, then the attributes of its kind's field
// table in the table's order (whatever order the object holds them in), then those beyond the
// table in the order of their ids; an attribute list keeps the key and type and drops the rest
// it does not name.
TEST(JxCmdServer, AnObjectIsAnsweredKeyTypeThenItsTablesOrderThenTheRest) {
    const int kind = JXTAB_K_QUEUE;
    const JXTabKindDef* def = JXTabFindKind(kind);
    ASSERT_NE(def, nullptr);
    size_t n = 0;
    const JXTabField* fields = JXTabKindFields(kind, &n);
    std::vector<JXLONG> table; // integer attributes of the table, in its order
    for (size_t i = 0; i < n; ++i) {
        JXLONG id = fields[i].id;
        if (id && id != def->keyParm && id != def->typeParm &&
            JXTabAttrPcfType(id) == JXCFT_INTEGER && !(JXTabAttrFlags(id) & JXTAB_AF_IGNORED) &&
            std::find(table.begin(), table.end(), id) == table.end())
            table.push_back(id);
    }
    ASSERT_GE(table.size(), 6u);
    // The six with the largest ids, in the table's order: not the order of their ids.
    std::vector<JXLONG> largest = table;
    std::sort(largest.rbegin(), largest.rend());
    largest.resize(6);
    std::vector<JXLONG> chosen;
    for (JXLONG id : table)
        if (std::find(largest.begin(), largest.end(), id) != largest.end()) chosen.push_back(id);
    ASSERT_FALSE(std::is_sorted(chosen.begin(), chosen.end()))
        << "the table's order is not the ids'";
    std::vector<JXLONG> beyond;
    for (JXLONG id : {1501, 1502, 1503, 1504, 1505, 1506, 1507, 1508, 1509, 1510})
        if (std::find(table.begin(), table.end(), id) == table.end() &&
            JXTabAttrPcfType(id) == JXCFT_INTEGER && !(JXTabAttrFlags(id) & JXTAB_AF_IGNORED) &&
            beyond.size() < 2)
            beyond.push_back(id);
    ASSERT_EQ(beyond.size(), 2u);
    JXAdmObject object;
    object.name = "ORDER.Q";
    object.attrs[def->keyParm] = JXAdmValue::Str("ORDER.Q");
    object.attrs[def->typeParm] = JXAdmValue::Int(JXQT_LOCAL);
    for (JXLONG id : chosen)
        object.attrs[id] = JXAdmValue::Int(id % 97);
    for (JXLONG id : beyond)
        object.attrs[id] = JXAdmValue::Int(5);
    auto written = [&](const std::vector<JXLONG>* wanted) {
        JXWPcfWriter w(JXAdmReplyHeader(JXCMD_INQUIRE_Q));
        JXAdmWriteObject(&w, kind, object, wanted);
        JXWPcfMessage m;
        const std::vector<uint8_t>& bytes = w.Bytes();
        size_t fault = 0;
        EXPECT_EQ(JXWPcfParse(bytes.data(), bytes.size(), &m, &fault), 0);
        std::vector<JXLONG> ids;
        for (const JXWPcfParm& p : m.parms)
            ids.push_back(p.parameter);
        return ids;
    };
    std::vector<JXLONG> all = {def->keyParm, def->typeParm};
    all.insert(all.end(), chosen.begin(), chosen.end());
    std::vector<JXLONG> rest = beyond;
    std::sort(rest.begin(), rest.end());
    all.insert(all.end(), rest.begin(), rest.end());
    EXPECT_EQ(written(nullptr), all);
    std::vector<JXLONG> asked = {beyond[1], chosen[4], chosen[1]};
    std::vector<JXLONG> some = {def->keyParm, def->typeParm, chosen[1], chosen[4], beyond[1]};
    EXPECT_EQ(written(&asked), some);
}

TEST(JxCmdServer, RepliesCarryTheRequestsIdsOnePerObjectTheLastMarked) {
    JxtQm qm("QM1");
    auto replies =
        qm.Command(JxtPcf(13, [](JXWPcfWriter& w) { w.AddString(2016, "SYSTEM.DEFAULT.*"); }));
    ASSERT_EQ(replies.size(), 4u);
    std::vector<uint8_t> requestId = qm.lastMsgId;
    for (size_t i = 0; i < replies.size(); ++i) {
        const JxtQm::Msg& m = replies[i];
        EXPECT_EQ(std::memcmp(m.md.MsgId, requestId.data(), 24), 0);
        EXPECT_EQ(std::memcmp(m.md.CorrelId, requestId.data(), 24), 0); // 0x80 alone
        EXPECT_EQ(std::memcmp(m.md.Format, JXFMT_ADMIN, 8), 0);
        EXPECT_EQ(m.md.MsgType, JXMT_REPLY);
        EXPECT_EQ(m.md.CodedCharSetId, 437);
        EXPECT_EQ(m.pcf.header.Command, 13);
        EXPECT_EQ(m.pcf.header.MsgSeqNumber, JXLONG(i + 1));
        EXPECT_EQ(m.pcf.header.Control, i + 1 == replies.size() ? 1 : 0);
    }
    // With the correlation id passed too, the reply carries the request's own.
    auto both = qm.Command(JxtPcf(2), "", "REPLY.Q", JXRO_PASS_MSG_ID | JXRO_PASS_CORREL_ID);
    ASSERT_EQ(both.size(), 1u);
    EXPECT_EQ(std::memcmp(both[0].md.CorrelId, "CORRELATION-ID-OF-TEST!!", 24), 0);
    EXPECT_EQ(StrOf(both[0], 2015), "QM1");
}

// A list of many objects is answered in name order, numbered, the last marked, each reply what
// its object answers when asked for alone (with an attribute list: the key, the type and those
// listed of it, in that order); generic names that end inside the list and a selector keep to
// that.
TEST(JxCmdServer, AListOfManyObjectsAnswersEachAsAskedAloneInNameOrder) {
    JxtQm qm("QM1");
    const int queues = 300;
    char name[32];
    for (int i = 0; i < queues; ++i) {
        std::snprintf(name, sizeof name, "LIST.Q.%03d", i);
        ASSERT_EQ(qm.engine->DefineQueue(name, JXQT_LOCAL, {{JXIA_MAX_Q_DEPTH, true, 1000 + i, ""}})
                      .reason,
                  0);
    }
    ASSERT_EQ(qm.PutText("LIST.Q.150", "m").reason, 0); // a depth as it is now
    const JXTabKindDef* kind = JXTabFindKind(JXTAB_K_QUEUE);
    const std::vector<JXLONG> listed = {JXIA_CURRENT_Q_DEPTH, JXIA_MAX_Q_DEPTH};
    struct Row {
        const char* asked;
        bool listed; // only the current and maximum depth asked for
        bool local;  // selected by type: local queues
        int first, count;
    } rows[] = {{"LIST.Q.*", false, false, 0, queues},
                {"LIST.Q.1*", false, false, 100, 100},
                {"LIST.Q.*", true, false, 0, queues},
                {"LIST.Q.29*", true, false, 290, 10},
                {"LIST.Q.2*", true, true, 200, 100}};
    auto inquiry = [&](const std::string& asked, bool list, bool local) {
        return qm.Command(JxtPcf(JXCMD_INQUIRE_Q, [&](JXWPcfWriter& w) {
            w.AddString(JXCA_Q_NAME, asked);
            if (local) w.AddInt(kind->typeParm, JXQT_LOCAL);
            if (list) w.AddIntList(kind->attrListParm, listed);
        }));
    };
    // Each parameter as (id, value, text).
    using Parms = std::vector<std::tuple<JXLONG, JXLONG, std::string>>;
    auto parms = [](const JxtQm::Msg& m, const std::vector<JXLONG>* only) {
        Parms out;
        for (const JXWPcfParm& p : m.pcf.parms)
            if (!only || std::find(only->begin(), only->end(), p.parameter) != only->end())
                out.emplace_back(p.parameter, p.value, p.text);
        return out;
    };
    std::vector<JXLONG> shown = listed;
    shown.insert(shown.end(), {kind->keyParm, kind->typeParm});
    std::map<std::string, JxtQm::Msg> alone;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.asked) + (row.listed ? " listed" : "") +
                     (row.local ? " local" : ""));
        auto replies = inquiry(row.asked, row.listed, row.local);
        ASSERT_EQ(replies.size(), size_t(row.count));
        for (int i = 0; i < row.count; ++i) {
            const JxtQm::Msg& m = replies[size_t(i)];
            std::snprintf(name, sizeof name, "LIST.Q.%03d", row.first + i);
            ASSERT_EQ(StrOf(m, JXCA_Q_NAME), name);
            EXPECT_EQ(m.pcf.header.MsgSeqNumber, i + 1);
            EXPECT_EQ(m.pcf.header.Control, i + 1 == row.count ? JXCFC_LAST : JXCFC_NOT_LAST);
            EXPECT_EQ(IntOf(m, JXIA_MAX_Q_DEPTH), 1000 + row.first + i);
            EXPECT_EQ(IntOf(m, JXIA_CURRENT_Q_DEPTH), row.first + i == 150 ? 1 : 0);
            if (!alone.count(name)) {
                auto one = inquiry(name, false, false);
                ASSERT_EQ(one.size(), 1u);
                alone[name] = one[0];
            }
            const JxtQm::Msg& single = alone[name];
            ASSERT_GT(single.pcf.parms.size(), shown.size());
            EXPECT_EQ(parms(m, nullptr), parms(single, row.listed ? &shown : nullptr)) << name;
        }
    }
}

TEST(JxCmdServer, EveryDefaultObjectAnswersTheDefaultsCycle) {
    JxtQm qm("QM1");
    struct Row {
        JXLONG command, nameParm;
        const char* generic;
        size_t least;
    } rows[] = {
        {13, 2016, "SYSTEM.DEFAULT.*", 4},        {25, 3501, "SYSTEM.DEF.*", 8},
        {7, 2012, "SYSTEM.DEFAULT.*", 1},         {36, 2010, "SYSTEM.DEFAULT.*", 1},
        {83, 2045, "SYSTEM.DEFAULT.*", 1},        {97, 3554, "SYSTEM.DEFAULT.LISTENER.*", 4},
        {153, 2077, "SYSTEM.DEFAULT.SERVICE", 1}, {174, 2092, "SYSTEM.DEFAULT.TOPIC", 1},
        {176, 3152, "SYSTEM.DEFAULT.SUB", 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.generic);
        auto replies = qm.Command(JxtPcf(
            row.command, [&row](JXWPcfWriter& w) { w.AddString(row.nameParm, row.generic); }));
        ASSERT_GE(replies.size(), row.least);
        for (const JxtQm::Msg& m : replies)
            EXPECT_EQ(m.pcf.header.CompCode, JXCC_OK);
        EXPECT_EQ(replies.back().pcf.header.Control, 1);
    }
}

TEST(JxCmdServer, DatagramsAreCarriedOutAndOtherFormatsDeadLettered) {
    JxtQm qm("QM1");
    JXMD md = JXMD_DEFAULT_V2;
    md.MsgType = JXMT_DATAGRAM;
    std::memcpy(md.Format, JXFMT_ADMIN, 8);
    ASSERT_EQ(qm.Put(JXSN_ADMIN_COMMAND_QUEUE, "", md,
                     JxtPcf(11,
                            [](JXWPcfWriter& w) {
                                w.AddString(2016, "MADE.BY.DATAGRAM");
                                w.AddInt(20, JXQT_LOCAL);
                            }))
                  .reason,
              0);
    EXPECT_TRUE(JxtEventually([&] { return qm.Depth("MADE.BY.DATAGRAM") == 0; }));

    // A request in another format, and a request without a reply-to queue.
    JXMD text = JXMD_DEFAULT_V2;
    text.MsgType = JXMT_REQUEST;
    std::memcpy(text.Format, JXFMT_STRING, 8);
    std::memcpy(text.ReplyToQ, "REPLY.Q", 7);
    qm.Put(JXSN_ADMIN_COMMAND_QUEUE, "", text, {'x'});
    JXMD noReply = JXMD_DEFAULT_V2;
    noReply.MsgType = JXMT_REQUEST;
    std::memcpy(noReply.Format, JXFMT_ADMIN, 8);
    qm.Put(JXSN_ADMIN_COMMAND_QUEUE, "", noReply, JxtPcf(2));
    for (JXLONG reason : {JXLONG(JXRC_FORMAT_ERROR), JXLONG(JXRC_MISSING_REPLY_TO_Q)}) {
        JxtQm::Msg dead = qm.Get(JXSN_DEAD_LETTER_QUEUE);
        ASSERT_EQ(dead.r.reason, 0);
        EXPECT_EQ(std::memcmp(dead.md.Format, JXFMT_DEAD_LETTER_HEADER, 8), 0);
        ASSERT_GE(dead.data.size(), sizeof(JXDLH));
        JXDLH dlh;
        std::memcpy(&dlh, dead.data.data(), sizeof dlh);
        EXPECT_EQ(dlh.Reason, reason);
        EXPECT_EQ(JXWText(std::string(dlh.DestQName, 48)), JXSN_ADMIN_COMMAND_QUEUE);
    }
}

// A reply that does not fit its reply queue goes to the dead-letter queue with a header that
// says why and where it was going; without a dead-letter queue it is lost and counted.
TEST(JxCmdServer, RepliesAFullReplyQueueRefusesAreDeadLetteredOrCounted) {
    JxtQm qm("QM1");
    JxtCmd(qm, 11, [](JXWPcfWriter& w) {
        w.AddString(2016, "SMALL.REPLY");
        w.AddInt(20, JXQT_LOCAL);
        w.AddInt(15, 3);
    });
    for (int i = 1; i <= 8; ++i)
        JxtCmd(qm, 11, [i](JXWPcfWriter& w) {
            w.AddString(2016, "LIST.Q" + std::to_string(i));
            w.AddInt(20, JXQT_LOCAL);
        });
    // The replies of one list, put while nobody reads the reply queue.
    auto ask = [&qm] {
        JXMD md = JXMD_DEFAULT_V2;
        md.MsgType = JXMT_REQUEST;
        md.Report = JXRO_PASS_MSG_ID;
        std::memcpy(md.Format, JXFMT_ADMIN, 8);
        JXWPad(md.ReplyToQ, sizeof md.ReplyToQ, "SMALL.REPLY");
        JXWPad(md.ReplyToQMgr, sizeof md.ReplyToQMgr, "QM1");
        ASSERT_EQ(qm.Put(JXSN_ADMIN_COMMAND_QUEUE, "", md,
                         JxtPcf(13, [](JXWPcfWriter& w) { w.AddString(2016, "LIST.*"); }))
                      .reason,
                  0);
    };
    ASSERT_NO_FATAL_FAILURE(ask());
    ASSERT_TRUE(JxtEventually([&] { return qm.Depth(JXSN_DEAD_LETTER_QUEUE) == 5; }))
        << qm.Depth(JXSN_DEAD_LETTER_QUEUE);
    EXPECT_EQ(qm.Depth("SMALL.REPLY"), 3);
    for (JXLONG number = 4; number <= 8; ++number) {
        JxtQm::Msg dead = qm.Get(JXSN_DEAD_LETTER_QUEUE);
        ASSERT_EQ(dead.r.reason, 0);
        EXPECT_EQ(std::memcmp(dead.md.Format, JXFMT_DEAD_LETTER_HEADER, 8), 0);
        EXPECT_EQ(dead.md.MsgType, JXMT_REPLY);
        ASSERT_GE(dead.data.size(), sizeof(JXDLH) + sizeof(JXCFH));
        JXDLH dlh;
        std::memcpy(&dlh, dead.data.data(), sizeof dlh);
        EXPECT_EQ(dlh.Reason, JXRC_Q_FULL);
        EXPECT_EQ(JXWText(std::string(dlh.DestQName, 48)), "SMALL.REPLY");
        EXPECT_EQ(JXWText(std::string(dlh.DestQMgrName, 48)), "QM1");
        EXPECT_EQ(std::memcmp(dlh.Format, JXFMT_ADMIN, 8), 0);
        JXCFH reply;
        std::memcpy(&reply, dead.data.data() + sizeof dlh, sizeof reply);
        EXPECT_EQ(reply.MsgSeqNumber, number);
        EXPECT_EQ(reply.Control, number == 8 ? JXCFC_LAST : JXCFC_NOT_LAST);
    }
    EXPECT_NE(qm.engine->Dump().find("replies dead-lettered 5 lost 0\n"), std::string::npos);

    // Without a dead-letter queue the replies that do not fit are gone, and counted.
    JxtCmd(qm, 9, [](JXWPcfWriter& w) { w.AddString(2016, "SMALL.REPLY"); });
    JxtCmd(qm, 1, [](JXWPcfWriter& w) { w.AddString(2006, ""); });
    ASSERT_NO_FATAL_FAILURE(ask());
    ASSERT_TRUE(JxtEventually([&] {
        return qm.engine->Dump().find("replies dead-lettered 5 lost 5\n") != std::string::npos;
    })) << qm.engine->Dump();
    EXPECT_EQ(qm.Depth("SMALL.REPLY"), 3);
    EXPECT_EQ(qm.Depth(JXSN_DEAD_LETTER_QUEUE), 0);
}

// In the refuse mode every request gets one error reply of the reason, and the normal mode
// answers again; a mode without its reason is not taken.
TEST(JxCmdServer, TheRefuseModeAnswersEveryRequestWithItsReason) {
    JxtQm qm("QM1");
    std::string error;
    for (const char* bad : {"refuse:", "refuse:x", "refuse:0", "refuse:-2035"})
        EXPECT_NE(qm.engine->SetCommandServerMode(bad, &error), 0) << bad;
    ASSERT_EQ(qm.engine->SetCommandServerMode("refuse:2035", &error), 0) << error;
    for (JXLONG command : {2, 13, 25}) {
        auto replies = qm.Command(JxtPcf(command));
        ASSERT_EQ(replies.size(), 1u) << command;
        EXPECT_EQ(replies[0].pcf.header.Command, command);
        EXPECT_EQ(replies[0].pcf.header.CompCode, JXCC_FAILED);
        EXPECT_EQ(replies[0].pcf.header.Reason, JXRC_NOT_AUTHORIZED);
        EXPECT_EQ(replies[0].pcf.header.Control, JXCFC_LAST);
    }
    EXPECT_NE(qm.engine->Dump().find("(refuse)"), std::string::npos) << qm.engine->Dump();
    ASSERT_EQ(qm.engine->SetCommandServerMode("normal", &error), 0) << error;
    auto answered = qm.Command(JxtPcf(2));
    ASSERT_EQ(answered.size(), 1u);
    EXPECT_EQ(answered[0].pcf.header.CompCode, JXCC_OK);
}

TEST(JxCmdServer, ObjectsLiveInTheQueueManager) {
    JxtQm qm("QM1");
    auto create = qm.Command(JxtPcf(11, [](JXWPcfWriter& w) {
        w.AddString(2016, "APP.IN");
        w.AddInt(20, JXQT_LOCAL);
        w.AddInt(15, 3);
    }));
    ASSERT_EQ(create.size(), 1u);
    EXPECT_EQ(create[0].pcf.header.CompCode, JXCC_OK);
    EXPECT_EQ(qm.Depth("APP.IN"), 0);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(qm.PutText("APP.IN", "m").reason, 0);

    auto status = qm.Command(JxtPcf(41, [](JXWPcfWriter& w) { w.AddString(2016, "APP.IN"); }));
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(IntOf(status[0], 3), 3);
    auto stats = qm.Command(JxtPcf(17, [](JXWPcfWriter& w) { w.AddString(2016, "APP.*"); }));
    ASSERT_EQ(stats.size(), 1u);
    EXPECT_EQ(IntOf(stats[0], 37), 3);
    EXPECT_EQ(IntOf(stats[0], 36), 3);
    EXPECT_EQ(qm.PutText("APP.IN", "m").reason, JXRC_Q_FULL); // MAXDEPTH took effect

    auto refused = qm.Command(JxtPcf(12, [](JXWPcfWriter& w) {
        w.AddString(2016, "APP.IN");
        w.AddInt(20, JXQT_LOCAL);
    }));
    EXPECT_EQ(refused[0].pcf.header.Reason, JXRCCF_Q_NOT_EMPTY);
    auto cleared = qm.Command(JxtPcf(9, [](JXWPcfWriter& w) { w.AddString(2016, "APP.IN"); }));
    EXPECT_EQ(cleared[0].pcf.header.CompCode, JXCC_OK);
    EXPECT_EQ(qm.Depth("APP.IN"), 0);
    auto deleted = qm.Command(JxtPcf(12, [](JXWPcfWriter& w) {
        w.AddString(2016, "APP.IN");
        w.AddInt(20, JXQT_LOCAL);
    }));
    EXPECT_EQ(deleted[0].pcf.header.CompCode, JXCC_OK);
    EXPECT_EQ(qm.Depth("APP.IN"), -1);

    // Authority and channel authentication records are kept by the queue manager too.
    qm.Command(JxtPcf(90, [](JXWPcfWriter& w) {
        w.AddString(3067, "APP.*");
        w.AddInt(1016, JXOT_Q);
        w.AddStringList(3066, {"operators"});
        w.AddIntList(1116, {8, 11});
    }));
    auto recs = qm.Command(JxtPcf(87, [](JXWPcfWriter& w) { w.AddString(3067, "*"); }));
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(StrOf(recs[0], 3068), "operators");
}

TEST(JxCmdServer, EscapeRunsScriptCommands) {
    JxtQm qm("QM1");
    auto r = qm.Command(JxtPcf(38, [](JXWPcfWriter& w) {
        w.AddInt(1017, 1);
        w.AddString(3014, "DISPLAY QLOCAL(SYSTEM.DEFAULT.LOCAL.QUEUE) MAXDEPTH");
    }));
    ASSERT_GE(r.size(), 3u);
    std::string all;
    for (const JxtQm::Msg& m : r) {
        ASSERT_GE(m.data.size(), 72u);
        JXLONG n;
        std::memcpy(&n, m.data.data() + 68, 4);
        all += std::string(reinterpret_cast<const char*>(m.data.data() + 72), size_t(n)) + "\n";
    }
    EXPECT_NE(all.find("QUEUE(SYSTEM.DEFAULT.LOCAL.QUEUE)"), std::string::npos) << all;
    EXPECT_NE(all.find("MAXDEPTH(5000)"), std::string::npos) << all;
    EXPECT_NE(all.find("VKR9022I"), std::string::npos) << all;
}

TEST(JxCmdServer, ListenersListenAndServicesKeepTheirStatus) {
    JxtQm qm("QM1");
    qm.Command(JxtPcf(95, [](JXWPcfWriter& w) {
        w.AddString(3554, "APP.LSTR");
        w.AddInt(1501, JXXPT_TCP);
    }));
    auto start = qm.Command(JxtPcf(31, [](JXWPcfWriter& w) { w.AddString(3554, "APP.LSTR"); }));
    ASSERT_EQ(start[0].pcf.header.CompCode, JXCC_OK);
    auto status = qm.Command(JxtPcf(98, [](JXWPcfWriter& w) { w.AddString(3554, "*"); }));
    ASSERT_EQ(status.size(), 1u);
    JXLONG port = IntOf(status[0], 1522);
    EXPECT_GT(port, 0);
    EXPECT_EQ(IntOf(status[0], 1599), JXSVC_STATUS_RUNNING);
    JXWSock sock = JXW_NO_SOCK;
    EXPECT_EQ(JXWConnect("127.0.0.1", int(port), 2000, &sock), JXWS_OK);
    JXWClose(sock);
    auto stop = qm.Command(JxtPcf(142, [](JXWPcfWriter& w) { w.AddString(3554, "APP.LSTR"); }));
    EXPECT_EQ(stop[0].pcf.header.CompCode, JXCC_OK);
    EXPECT_EQ(qm.Command(JxtPcf(98, [](JXWPcfWriter& w) { w.AddString(3554, "*"); }))[0]
                  .pcf.header.Reason,
              JXRCCF_NONE_FOUND);

    qm.Command(JxtPcf(155, [](JXWPcfWriter& w) { w.AddString(2077, "SYSTEM.DEFAULT.SERVICE"); }));
    auto svc = qm.Command(JxtPcf(154, [](JXWPcfWriter& w) { w.AddString(2077, "*"); }));
    ASSERT_EQ(svc.size(), 1u);
    EXPECT_EQ(IntOf(svc[0], 1260), JXSVC_STATUS_RUNNING);
}

// A get-inhibited command queue is waited on: its reader tries again after its interval,
// neither spinning on the refusals nor giving up, and serves the queue once it is allowed.
// Every refused get raises one inhibit event, so the event queue's depth counts the tries.
TEST(JxCmdServer, AGetInhibitedCommandQueueIsWaitedOnAndServedOnceAllowed) {
    struct Row {
        const char* what;
        JXLONG platform;
        const char* queue;
        std::function<bool(JxtQm&)> answers;
    } rows[] = {
        {"command server", JXPL_WINDOWS_NT, JXSN_ADMIN_COMMAND_QUEUE,
         [](JxtQm& qm) {
             auto replies = qm.Command(JxtPcf(2));
             return replies.size() == 1 && replies[0].pcf.header.CompCode == JXCC_OK;
         }},
        {"script server", JXPL_XRS, JXSN_COMMAND_INPUT,
         [](JxtQm& qm) {
             std::string text = "DISPLAY QMGR";
             if (qm.Put(JXSN_COMMAND_INPUT, "", qm.ScriptMd(),
                        std::vector<uint8_t>(text.begin(), text.end()))
                     .Failed())
                 return false;
             return !qm.Get("SCRIPT.REPLY", 5000).r.Failed();
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        JxtQm qm("QMI", row.platform);
        JxtCmd(qm, 1, [](JXWPcfWriter& w) { w.AddInt(48, 1); }); // inhibit events on
        ASSERT_EQ(qm.InhibitGet(row.queue, 1).reason, 0);
        if (!JxtEventually([&] { return qm.Depth(JXSN_QMGR_EVENT_QUEUE) >= 3; })) {
            ADD_FAILURE() << "tries seen: " << qm.Depth(JXSN_QMGR_EVENT_QUEUE);
            continue;
        }
        // Three tries seen; a reader that waits between them has made no more by now.
        EXPECT_LE(qm.Depth(JXSN_QMGR_EVENT_QUEUE), 4);
        JxtQm::Msg event = qm.Get(JXSN_QMGR_EVENT_QUEUE, 0);
        EXPECT_EQ(event.pcf.header.Reason, JXRC_GET_INHIBITED);
        EXPECT_EQ(StrOf(event, 2016), row.queue);

        ASSERT_EQ(qm.InhibitGet(row.queue, 0).reason, 0);
        EXPECT_TRUE(row.answers(qm));
    }
}

} // namespace
