// The mainframe script server of a platform-1 queue manager: script commands put to
// SYSTEM.COMMAND.INPUT, answered piece by piece (or packed in one message) to the reply queue
// with the request's ids.
#include <cstdlib>
#include <cstring>

#include "jxtqm.h"
#include "jxwtext.h"

namespace {

// Puts one script command and collects the answer messages until the end piece (9022I/9023E)
// or a quiet queue.
std::vector<JxtQm::Msg> Script(JxtQm& qm, const std::string& text,
                               const char* format = JXFMT_STRING, JXLONG type = JXMT_REQUEST,
                               int firstWaitMs = 5000) {
    JXMD md = qm.ScriptMd(type, format);
    md.Report = JXRO_PASS_MSG_ID;
    EXPECT_EQ(
        qm.Put(JXSN_COMMAND_INPUT, "", md, std::vector<uint8_t>(text.begin(), text.end())).reason,
        0);
    std::vector<JxtQm::Msg> out;
    for (;;) {
        JxtQm::Msg m = qm.Get("SCRIPT.REPLY", out.empty() ? firstWaitMs : 1000);
        if (m.r.Failed()) break;
        out.push_back(m);
        std::string t = m.Text();
        if (t.rfind("VKR9022I", 0) == 0 || t.rfind("VKR9023E", 0) == 0 ||
            t.find("VKR9022I") != std::string::npos || t.find("VKR9023E") != std::string::npos)
            break;
    }
    return out;
}

TEST(JxScriptServer, EachPieceIsOneMessageWithTheRequestsId) {
    JxtQm qm("QMZ1", JXPL_XRS);
    qm.EnsureQueue("PAY.IN");
    std::vector<JxtQm::Msg> r = Script(qm, "DISPLAY QLOCAL(PAY.IN) MAXDEPTH");
    ASSERT_EQ(r.size(), 4u);
    const char* expected[] = {"VKRN121I +QMZ1 Command responses from QMZ1",
                              "VKRM401I +QMZ1 QUEUE(PAY.IN) QTYPE(QLOCAL) MAXDEPTH(5000)",
                              "VKRN205I +QMZ1 COUNT=1, RETURN=00000000, REASON=00000000",
                              "VKR9022I +QMZ1 'DISPLAY QLOCAL(PAY.IN) MAXDEPTH' COMMAND COMPLETED"};
    for (size_t i = 0; i < r.size(); ++i) {
        EXPECT_EQ(r[i].Text(), expected[i]);
        EXPECT_EQ(std::memcmp(r[i].md.Format, JXFMT_COMMAND_1, 8), 0);
        EXPECT_EQ(r[i].md.MsgType, JXMT_REPLY);
        EXPECT_EQ(std::memcmp(r[i].md.MsgId, qm.lastMsgId.data(), 24), 0);
        EXPECT_EQ(std::memcmp(r[i].md.CorrelId, qm.lastMsgId.data(), 24), 0);
    }
}

TEST(JxScriptServer, FailuresAndDefinitionsChangeTheQueueManager) {
    JxtQm qm("QMZ1", JXPL_XRS);
    std::vector<JxtQm::Msg> def = Script(qm, "DEFINE QLOCAL(PAY.OUT) DESCR('Pay out') MAXDEPTH(7)");
    ASSERT_EQ(def.size(), 2u);
    EXPECT_EQ(def[1].Text(), "VKR9022I +QMZ1 'DEFINE QLOCAL(PAY.OUT) DESCR('Pay out') MAXDEPTH(7)' "
                             "COMMAND COMPLETED");
    EXPECT_EQ(qm.Depth("PAY.OUT"), 0);

    std::vector<JxtQm::Msg> missing = Script(qm, "DISPLAY QLOCAL(NO.SUCH)");
    ASSERT_GE(missing.size(), 3u);
    EXPECT_EQ(missing[1].Text().substr(0, 5), "VKRM2");
    EXPECT_EQ(missing.back().Text(), "VKR9023E +QMZ1 'DISPLAY' COMMAND FAILED");
    EXPECT_NE(missing[missing.size() - 2].Text().find("RETURN=0000000C, REASON=00000825"),
              std::string::npos)
        << missing[missing.size() - 2].Text();

    // Another format is refused in the same shape.
    std::vector<JxtQm::Msg> wrong = Script(qm, "DISPLAY QMGR", JXFMT_ADMIN);
    ASSERT_EQ(wrong.size(), 3u);
    EXPECT_EQ(wrong[1].Text(), "VKRM290E +QMZ1 MESSAGE FORMAT NOT JXSTR");

    // A datagram is carried out and not answered.
    EXPECT_TRUE(Script(qm, "DEFINE QLOCAL(QUIET.Q)", JXFMT_STRING, JXMT_DATAGRAM, 0).empty());
    EXPECT_TRUE(JxtEventually([&] { return qm.Depth("QUIET.Q") == 0; }));
    EXPECT_TRUE(qm.Get("SCRIPT.REPLY", 300).r.Failed());
}

TEST(JxScriptServer, PackedRepliesAndScopesForSeveralQueueManagers) {
    JxtQm qm("QMZ1", JXPL_XRS, "normal", 0, [](JXSConfig& c) {
        c.scriptPack = true;
        c.scriptScope = 2;
    });
    std::vector<JxtQm::Msg> r = Script(qm, "DISPLAY STGCLASS(DEFAULT) CMDSCOPE(*)");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(std::memcmp(r[0].md.Format, JXFMT_COMMAND_2, 8), 0);
    std::vector<std::string> pieces;
    std::string packed = r[0].Text();
    ASSERT_FALSE(packed.empty());
    EXPECT_EQ(packed.back(), '\0');
    for (const std::string& p : JXWSplit(packed.substr(0, packed.size() - 1), '\0'))
        pieces.push_back(p);
    ASSERT_GE(pieces.size(), 9u);
    EXPECT_EQ(pieces[0], "VKRN137I*+QMZ1 Command sent to 2");
    int ends = 0, counts = 0;
    for (const std::string& p : pieces) {
        ends += p.rfind("VKR9022I", 0) == 0;
        counts += p == "VKRN205I +QMZ1 COUNT=1, RETURN=00000000, REASON=00000000";
    }
    EXPECT_EQ(ends, 2);
    EXPECT_EQ(counts, 2);
}

// The script commands the script server has taken, from the queue manager's own account.
long ScriptCommandsTaken(JxtQm& qm) {
    std::string dump = qm.engine->Dump();
    const char* key = "script server taken ";
    size_t at = dump.find(key);
    return at == std::string::npos ? -1 : std::atol(dump.c_str() + at + std::strlen(key));
}

// Silent, the script server takes commands and neither runs nor answers them; once it answers
// again, a command is answered as before.
TEST(JxScriptServer, SilentTakesCommandsAndNeverAnswers) {
    JxtQm qm("QMZ1", JXPL_XRS);
    std::string error;
    ASSERT_EQ(qm.engine->SetCommandServerMode("silent", &error), 0) << error;
    JXMD md = qm.ScriptMd();
    // Each command waits until the server has taken it and learnt the mode it serves it in:
    // only then may the mode change under it. The server takes the second only once it is
    // done with the first, so by then the first has been served.
    long taken = 0;
    for (std::string command : {"DEFINE QLOCAL(QUIET.ONE)", "DEFINE QLOCAL(QUIET.TWO)"}) {
        ASSERT_EQ(
            qm.Put(JXSN_COMMAND_INPUT, "", md, std::vector<uint8_t>(command.begin(), command.end()))
                .reason,
            0);
        ++taken;
        ASSERT_TRUE(JxtEventually([&] { return ScriptCommandsTaken(qm) == taken; }))
            << command << "\n"
            << qm.engine->Dump();
        EXPECT_EQ(qm.Depth(JXSN_COMMAND_INPUT), 0) << command;
    }
    EXPECT_EQ(qm.Depth("SCRIPT.REPLY"), 0);
    EXPECT_LT(qm.Depth("QUIET.ONE"), 0) << "a silent command never runs";
    ASSERT_EQ(qm.engine->SetCommandServerMode("normal", &error), 0) << error;
    std::vector<JxtQm::Msg> r = Script(qm, "DEFINE QLOCAL(LOUD.ONE)");
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r.back().Text().rfind("VKR9022I", 0), 0u) << r.back().Text();
    EXPECT_GE(qm.Depth("LOUD.ONE"), 0);
}

// DISPLAY CONN(*) lists every application connection, as a connection list needs.
TEST(JxScriptServer, EveryConnectionIsListed) {
    JxtQm qm("QMZ1", JXPL_XRS);
    std::vector<JxtQm::Msg> r = Script(qm, "DISPLAY CONN(*) APPLTAG");
    ASSERT_GE(r.size(), 3u);
    std::string all;
    for (const JxtQm::Msg& m : r)
        all += m.Text() + "\n";
    EXPECT_NE(all.find("APPLTAG(admintest)"), std::string::npos) << all;
    EXPECT_NE(all.find("COUNT=1, RETURN=00000000"), std::string::npos) << all;
    EXPECT_NE(r.back().Text().find("COMMAND COMPLETED"), std::string::npos) << all;
}

} // namespace

namespace {

// The whole answer of a script command, one piece a line.
std::string ScriptText(JxtQm& qm, const std::string& text) {
    std::string all;
    for (const JxtQm::Msg& m : Script(qm, text))
        all += m.Text() + "\n";
    return all;
}

JXLONG OpenQueue(JxtQm& qm, const std::string& name, JXLONG options) {
    JXSOpenArgs od;
    od.objectName = name;
    od.options = options;
    JXSOpenOut o;
    EXPECT_EQ(qm.engine->Open(qm.conn, od, &o).reason, 0) << name;
    return o.hobj;
}

// A display answers the depth and open counts the queue has now, not those it was defined
// with; neither an alter nor a copy of a busy queue makes them stick.
TEST(JxScriptServer, ADisplayAnswersTheQueuesLiveDepthAndOpenCounts) {
    JxtQm qm("QMZ1", JXPL_XRS);
    qm.EnsureQueue("PAY.IN");
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(qm.PutText("PAY.IN", "pay " + std::to_string(i)).reason, 0);
    JXLONG in = OpenQueue(qm, "PAY.IN", JXOO_INPUT_SHARED);
    JXLONG out1 = OpenQueue(qm, "PAY.IN", JXOO_OUTPUT);
    JXLONG out2 = OpenQueue(qm, "PAY.IN", JXOO_OUTPUT | JXOO_INQUIRE);

    std::string shown = ScriptText(qm, "DISPLAY QLOCAL(PAY.IN) CURDEPTH IPPROCS OPPROCS");
    EXPECT_NE(shown.find("CURDEPTH(3)"), std::string::npos) << shown;
    EXPECT_NE(shown.find("IPPROCS(1)"), std::string::npos) << shown;
    EXPECT_NE(shown.find("OPPROCS(2)"), std::string::npos) << shown;
    std::string all = ScriptText(qm, "DIS QL(PAY.*) ALL");
    EXPECT_NE(all.find("CURDEPTH(3)"), std::string::npos) << all;
    std::string status = ScriptText(qm, "DISPLAY QSTATUS(PAY.IN) CURDEPTH IPPROCS OPPROCS");
    EXPECT_NE(status.find("CURDEPTH(3)"), std::string::npos) << status;
    EXPECT_NE(status.find("OPPROCS(2)"), std::string::npos) << status;

    // The same values through the command format's inquiry.
    std::vector<JxtQm::Msg> r = qm.Command(JxtPcf(JXCMD_INQUIRE_Q, [](JXWPcfWriter& w) {
        w.AddString(2016, "PAY.IN");
        w.AddIntList(JXIACF_Q_ATTRS, {3, 17, 18});
    }));
    ASSERT_EQ(r.size(), 1u);
    ASSERT_NE(r[0].pcf.Find(3), nullptr);
    EXPECT_EQ(r[0].pcf.Find(3)->value, 3);
    EXPECT_EQ(r[0].pcf.Find(17)->value, 1);
    EXPECT_EQ(r[0].pcf.Find(18)->value, 2);

    std::string altered = ScriptText(qm, "ALTER QLOCAL(PAY.IN) DESCR('busy')");
    EXPECT_NE(altered.find("COMMAND COMPLETED"), std::string::npos) << altered;
    JxtCmd(qm, JXCMD_COPY_Q, [](JXWPcfWriter& w) {
        w.AddString(3301, "PAY.IN");
        w.AddString(3302, "PAY.COPY");
        w.AddInt(20, JXQT_LOCAL);
    });
    std::string copy = ScriptText(qm, "DISPLAY QLOCAL(PAY.COPY) CURDEPTH IPPROCS OPPROCS");
    EXPECT_NE(copy.find("IPPROCS(0) OPPROCS(0) CURDEPTH(0)"), std::string::npos) << copy;

    for (JXLONG h : {in, out1, out2})
        EXPECT_EQ(qm.engine->Close(qm.conn, &h, JXCO_NONE).reason, 0);
    for (int i = 0; i < 3; ++i)
        ASSERT_FALSE(qm.Get("PAY.IN", 0).r.Failed());
    std::string idle = ScriptText(qm, "DISPLAY QLOCAL(PAY.IN) CURDEPTH IPPROCS OPPROCS");
    EXPECT_NE(idle.find("IPPROCS(0) OPPROCS(0) CURDEPTH(0)"), std::string::npos) << idle;
}

} // namespace
