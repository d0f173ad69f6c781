// Script commands: what TARVO writes and what an operator types is read into the right
// command, and the answer pieces read back, by a parser that reads them as TARVO does, into
// the objects the store holds.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "jxadmscript.h"
#include "jxatstore.h"

namespace {

// The pointer leads into the script that was passed in, so the script has to outlive it. Null
// means that the parser set no such parameter, which some tests check for.
const JXWPcfParm* Parm(const JXAdmScript& s, JXLONG id) {
    return s.msg.Find(id);
}

// A failed parse is reported with the text and the parser's own message, and the script is
// returned all the same, so the checks after it still run.
JXAdmScript Parse(const std::string& text) {
    JXAdmScript s;
    std::string error;
    EXPECT_EQ(JXAdmParseScript(text, &s, &error), 0) << text << ": " << error;
    return s;
}

TEST(JxAdmScript, ReadsTheCommandsTarvoWrites) {
    JXAdmScript d = Parse("DISPLAY QUEUE('PAY*') TYPE(QLOCAL) ALL");
    EXPECT_EQ(d.msg.header.Command, 13);
    EXPECT_EQ(Parm(d, 2016)->text, "PAY*");
    EXPECT_EQ(Parm(d, 20)->value, JXQT_LOCAL);
    // ALL adds no attribute list, which leaves the server to answer everything.
    EXPECT_EQ(Parm(d, 1002), nullptr);

    // Inside quotes a doubled quote stands for one, and a parenthesis does not end the value, so
    // the description becomes it's (x). NOTRIGGER sets attribute 24 to 0, without a value in
    // parentheses.
    JXAdmScript def = Parse("DEFINE QLOCAL('A.B')  DESCR('it''s (x)') MAXDEPTH(80) NOTRIGGER ");
    EXPECT_EQ(def.msg.header.Command, 11);
    EXPECT_EQ(Parm(def, 20)->value, JXQT_LOCAL);
    EXPECT_EQ(Parm(def, 2016)->text, "A.B");
    EXPECT_EQ(Parm(def, 2013)->text, "it's (x)");
    EXPECT_EQ(Parm(def, 15)->value, 80);
    EXPECT_EQ(Parm(def, 24)->value, 0);
    // The parser keeps the header's count in step, so the message can be handled like one that
    // came as bytes.
    EXPECT_EQ(def.msg.header.ParameterCount, JXLONG(def.msg.parms.size()));

    // Short forms and lower case are accepted. Keywords without a value after a display are the
    // attributes wanted, kept in the order they were written: 2013, then 15.
    JXAdmScript sel = Parse("dis ql(*) descr maxdepth");
    EXPECT_EQ(sel.msg.header.Command, 13);
    ASSERT_NE(Parm(sel, 1002), nullptr);
    EXPECT_EQ(Parm(sel, 1002)->values, (std::vector<JXLONG>{2013, 15}));

    EXPECT_EQ(Parse("CLEAR QLOCAL('q')").msg.header.Command, 9);
    JXAdmScript del = Parse("DELETE CHANNEL('C1') CHLTABLE(CLNTTBL)");
    EXPECT_EQ(del.msg.header.Command, 24);
    EXPECT_EQ(Parm(del, 1526)->value, 2);
    JXAdmScript stop = Parse("STOP CHANNEL(QM1.TO.QM2) MODE(FORCE) STATUS(STOPPED)");
    EXPECT_EQ(Parm(stop, 1008)->value, 0);
    EXPECT_EQ(Parm(stop, 1527)->value, JXCHS_STOPPED);
    JXAdmScript nl = Parse("DEFINE NAMELIST(N1) NAMES('A','B', 'C')");
    EXPECT_EQ(Parm(nl, 2020)->strings, (std::vector<std::string>{"A", "B", "C"}));
    // The star sets the scope field and not a parameter, because the scope decides how many sets
    // of answers are written and not what is looked up.
    JXAdmScript scope = Parse("DISPLAY CHSTATUS(*) CMDSCOPE(*) QSGDISP(QMGR)");
    EXPECT_EQ(scope.msg.header.Command, 42);
    EXPECT_EQ(scope.scope, 1);
    // The instance type has no keyword of its own: its values are written alone.
    JXAdmScript saved = Parse("DISPLAY CHSTATUS(C1) SAVED STATUS");
    ASSERT_NE(Parm(saved, 1523), nullptr);
    EXPECT_EQ(Parm(saved, 1523)->value, JXOT_SAVED_CHANNEL);
    // After the instance type has been taken out, STATUS alone is an attribute to show, so it
    // lands in the list 1524 as 1527.
    EXPECT_EQ(Parm(saved, 1524)->values, std::vector<JXLONG>{1527});
    EXPECT_EQ(Parse("REFRESH CLUSTER(DEMO) REPOS(YES)").msg.Find(2029)->text, "DEMO");
    EXPECT_EQ(Parse("DEFINE STGCLASS(SC1) PSID(3)").msg.header.Command, 1103);
}

// Text follows the script rules: written unquoted it is upper-cased, so that a name written in
// any case names the same object; quoted it stays as it is.
TEST(JxAdmScript, UnquotedNamesAreUpperCased) {
    JXAdmScript def = Parse("define qlocal(app.in) descr(Mixed) initq(app.initq) "
                            "process('app.Proc') trigdata('Mixed Case')");
    EXPECT_EQ(Parm(def, 2016)->text, "APP.IN");
    EXPECT_EQ(Parm(def, 2013)->text, "MIXED");
    EXPECT_EQ(Parm(def, 2023)->text, "Mixed Case");
    EXPECT_EQ(Parm(def, 2008)->text, "APP.INITQ");
    EXPECT_EQ(Parm(def, 2012)->text, "app.Proc");
    EXPECT_EQ(Parse("DEFINE QLOCAL('app.in')").msg.Find(2016)->text, "app.in");
    EXPECT_EQ(Parse("DISPLAY CHANNEL(to.qm2)").msg.Find(3501)->text, "TO.QM2");
    // Quoting is judged item by item: a and c are raised to upper case, while the quoted b stays
    // as it is.
    JXAdmScript nl = Parse("DEFINE NAMELIST(n1) NAMES(a, 'b', c)");
    EXPECT_EQ(Parm(nl, 2010)->text, "N1");
    EXPECT_EQ(Parm(nl, 2020)->strings, (std::vector<std::string>{"A", "b", "C"}));
}

TEST(JxAdmScript, RefusesWhatIsNotACommand) {
    // In order: no object, an unknown verb, an open quote, an open parenthesis, an unknown
    // keyword, a value that is no number, a missing value, a verb that does not suit the object,
    // and a name where none is taken.
    const char* bad[] = {"DISPLAY",
                         "FROB QLOCAL(X)",
                         "DISPLAY QLOCAL('X",
                         "DISPLAY QLOCAL(X",
                         "DEFINE QLOCAL(X) BOGUS(1)",
                         "DEFINE QLOCAL(X) MAXDEPTH(many)",
                         "DEFINE QLOCAL(X) MAXDEPTH",
                         "DEFINE QMGR",
                         "ALTER QMGR(QM1)"};
    for (const char* text : bad) {
        JXAdmScript s;
        std::string error;
        EXPECT_NE(JXAdmParseScript(text, &s, &error), 0) << text;
        // The code alone is not enough, as an operator has to be told what was wrong with the
        // text.
        EXPECT_FALSE(error.empty()) << text;
    }
}

// A reader of answer pieces as TARVO reads them: message ids, COUNT, the "from" name, the end
// messages, and the keyword groups of detail messages.
struct ReadBack {
    // Set by the last end message, so it stays false when an answer breaks off early.
    bool done = false;
    int count = 0;
    // The number of end messages still to come, taken from the "sent to" message. Zero means that
    // no such message was seen and the first end finishes the answer.
    int expectedEnds = 0;
    std::string from;
    std::string text;
    std::vector<std::map<std::string, std::string>> objects;

    // Sorts one piece by its message id, the first 8 characters. The order of the pieces matters,
    // because the "sent to" message has to set the number of ends before the ends arrive.
    void Piece(const std::string& p) {
        if (p.compare(0, 3, "VKR") != 0) {
            text += p;
            return;
        }
        std::string id = p.substr(0, 8);
        ASSERT_EQ(p[8], ' ') << p;
        if (id == "VKR9022I" || id == "VKR9023I" || id == "VKR9023E") {
            // With 3 sets announced the counter goes 2, 1, 0, and done becomes true on the third
            // end. Without an announcement it is already 0, so one end is enough.
            if (expectedEnds) --expectedEnds;
            if (!expectedEnds) done = true;
        } else if (id == "VKRN205I") {
            size_t c = p.find("COUNT=");
            // Counts are added up, so three sets that report one object each give 3.
            if (c != std::string::npos) count += std::atoi(p.c_str() + c + 6);
        } else if (id == "VKRN137I") {
            size_t s = p.find("sent to");
            // "sent to" is 7 characters long, so the number begins 8 after its start.
            if (s != std::string::npos) expectedEnds = std::atoi(p.c_str() + s + 8);
        } else if (id == "VKRN121I") {
            size_t f = p.find("from");
            // Takes exactly four characters after "from ", so a queue manager with a longer name
            // would be cut short here.
            from = f == std::string::npos ? "QM?" : p.substr(f + 5, 4);
        } else if (id.compare(0, 5, "VKRM4") == 0) {
            // Skips the id, the blank and the plus sign, so that the body starts with the queue
            // manager's name.
            Detail(p.substr(10));
        } else {
            // The first text is kept whole, with its id. From later ones the first 14 characters
            // are dropped: the id of 8, the blank, the plus sign and a name of 4.
            text += text.empty() ? p : p.substr(14);
        }
    }
    void Detail(const std::string& body) {
        std::map<std::string, std::string> groups;
        // Everything up to the first blank is the queue manager's name and is skipped.
        size_t i = body.find(' ');
        while (i != std::string::npos && i < body.size()) {
            while (i < body.size() && body[i] == ' ')
                ++i;
            if (i >= body.size()) break;
            std::string keyword;
            while (i < body.size() && body[i] != '(' && body[i] != ' ')
                keyword += body[i++];
            std::string value;
            if (i < body.size() && body[i] == '(') {
                // Counts the parentheses so that those inside a value do not end it:
                // DESCR(Payments (in)) gives Payments (in). Quotes have no meaning here, so a
                // value whose parentheses do not pair would be split wrongly.
                int depth = 1;
                ++i;
                while (i < body.size() && body[i] == ' ')
                    ++i;
                while (i < body.size()) {
                    if (body[i] == '(') ++depth;
                    if (body[i] == ')' && --depth == 0) break;
                    value += body[i++];
                }
                ++i;
                while (!value.empty() && value.back() == ' ')
                    value.pop_back();
                // A blank value is kept as one blank, which sets it apart from a flag written
                // without parentheses, whose value is empty.
                if (value.empty()) value = " ";
                groups[keyword] = value;
            } else {
                groups[keyword] = ""; // a word alone names a value
            }
        }
        objects.push_back(groups);
    }
};

class JxAdmScriptRun : public ::testing::Test {
  protected:
    // The server works on the fixture's store, which is declared before it and is therefore ready
    // by the time the server is built.
    JxAdmScriptRun() : server(store) {}
    // Runs one script command and reads its answer back. The pieces and the return code stay in
    // the fixture for checks on the exact text, until the next call replaces them.
    ReadBack Run(const std::string& text, int scope = 0) {
        JXAdmScriptStyle style;
        style.qmName = store.QmName();
        style.scopeCount = scope;
        pieces.clear();
        rc = JXAdmRunScript(server, text, JXAdmOrigin{}, style, &pieces);
        ReadBack r;
        for (const std::string& p : pieces)
            r.Piece(p);
        return r;
    }
    // The name has four characters, which the fixed positions in ReadBack depend on.
    JXATStore store{"QMZ1", JXPL_XRS};
    JXAdmServer server;
    std::vector<std::string> pieces;
    JXLONG rc = 0;
};

TEST_F(JxAdmScriptRun, ACommandOverTheLengthLimitIsRefusedUnread) {
    std::string within = "DEFINE QLOCAL(LIMIT.Q) DESCR('x')";
    // The blanks go in before the closing quote and parenthesis, so they belong to the quoted
    // description and the text reaches exactly the limit. Trailing blanks do not make the
    // description too long, since the command succeeds.
    within.insert(within.size() - 2, JXADM_SCRIPT_LIMIT - within.size(), ' ');
    ASSERT_EQ(within.size(), JXADM_SCRIPT_LIMIT);
    ReadBack r = Run(within);
    EXPECT_EQ(rc, 0) << r.text;
    std::string over = "DEFINE QLOCAL(OVER.Q) DESCR('x')";
    // The same command with one character more, which is enough for the whole text to be refused.
    over.insert(over.size() - 2, JXADM_SCRIPT_LIMIT + 1 - over.size(), ' ');
    r = Run(over);
    EXPECT_EQ(rc, JXRCCF_CFH_COMMAND_ERROR);
    EXPECT_TRUE(r.done);
    EXPECT_NE(r.text.find("COMMAND LONGER THAN 32762 CHARACTERS"), std::string::npos) << r.text;
    JXAdmObject q;
    EXPECT_FALSE(store.Find(JXTAB_K_QUEUE, "OVER.Q", &q)) << "nothing of it is carried out";
}

TEST_F(JxAdmScriptRun, ATextWhoseParenthesesDoNotPairUpIsWrittenQuoted) {
    // Paired parentheses are written as they are. A text with unpaired ones, or with a quote at
    // its start, is put in quotes with its inner quotes doubled, so that a reader can find its
    // end.
    struct {
        const char* descr; // as the DEFINE writes it
        const char* shown; // as the detail message writes it
    } cases[] = {
        {"'Payments (in)'", "DESCR(Payments (in))"},
        {"'x'') PURGE'", "DESCR('x'') PURGE')"},
        {"'(open'", "DESCR('(open')"},
        {"'''quoted'''", "DESCR('''quoted''')"},
        {"' '", "DESCR( )"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.descr);
        // REPLACE lets each case define the same queue again.
        Run(std::string("DEFINE QLOCAL(Q.TEXT) REPLACE DESCR(") + c.descr + ")");
        ASSERT_EQ(rc, 0);
        Run("DISPLAY QLOCAL(Q.TEXT) ALL");
        std::string all;
        for (const std::string& p : pieces)
            all += p + "\n";
        // The search is on the raw pieces, because ReadBack does not understand quotes.
        EXPECT_NE(all.find(c.shown), std::string::npos) << all;
    }
}

TEST_F(JxAdmScriptRun, ADisplayAnswersOneDetailPerObjectAndEnds) {
    ReadBack r = Run("DISPLAY QLOCAL(SYSTEM.DEFAULT.LOCAL.QUEUE) ALL");
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(r.done);
    EXPECT_EQ(r.from, "QMZ1");
    EXPECT_EQ(r.count, 1);
    EXPECT_TRUE(r.text.empty()) << r.text;
    ASSERT_EQ(r.objects.size(), 1u);
    auto& o = r.objects[0];
    EXPECT_EQ(o["QUEUE"], "SYSTEM.DEFAULT.LOCAL.QUEUE");
    EXPECT_EQ(o["QTYPE"], "QLOCAL");
    EXPECT_EQ(o["MAXDEPTH"], "5000");
    EXPECT_EQ(o["DESCR"], " ");          // an empty string is written "( )"
    EXPECT_EQ(o.count("NOTRIGGER"), 1u); // flags are written alone
    EXPECT_EQ(o.count("SHARE"), 1u);
    EXPECT_EQ(o["DEFPSIST"], "NO");
    // The fixed order is the responses-from line, the detail, the count and the end. The size is
    // checked first because the lines below index into the pieces.
    ASSERT_GE(pieces.size(), 4u);
    EXPECT_EQ(pieces[0], "VKRN121I +QMZ1 Command responses from QMZ1");
    EXPECT_EQ(pieces[0][8], ' '); // a piece on its own is never marked at offset 8
    EXPECT_EQ(pieces[2], "VKRN205I +QMZ1 COUNT=1, RETURN=00000000, REASON=00000000");
    EXPECT_EQ(pieces[3], "VKR9022I +QMZ1 'DISPLAY QLOCAL(SYSTEM.DEFAULT.LOCAL.QUEUE) ALL' "
                         "COMMAND COMPLETED");
}

TEST_F(JxAdmScriptRun, ChangesRoundTripThroughTheCommandServer) {
    ReadBack def = Run("DEFINE QLOCAL(PAY.IN) DESCR('Pay in') MAXDEPTH(80) TRIGGER");
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(def.done);
    EXPECT_EQ(pieces.size(), 2u); // responses-from and the end: no count for a define
    // A display without a list of attributes still shows the values set by the define.
    ReadBack r = Run("DIS QL(PAY*)");
    ASSERT_EQ(r.objects.size(), 1u);
    EXPECT_EQ(r.objects[0]["DESCR"], "Pay in");
    EXPECT_EQ(r.objects[0].count("TRIGGER"), 1u);
    EXPECT_EQ(r.objects[0]["MAXDEPTH"], "80");
    // A generic display that finds nothing is an empty answer, not a failure.
    ReadBack none = Run("DISPLAY QLOCAL(NONE.*)");
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(none.done);
    EXPECT_EQ(none.count, 0);
    EXPECT_TRUE(none.text.empty());
    // Storage classes exist only as script commands.
    Run("DEFINE STGCLASS(SC1) PSID(3) DESCR(first)");
    EXPECT_EQ(rc, 0);
    ReadBack sc = Run("DISPLAY STGCLASS(SC*)");
    ASSERT_EQ(sc.objects.size(), 1u);
    EXPECT_EQ(sc.objects[0]["PSID"], "3");
}

TEST_F(JxAdmScriptRun, FailuresNameTheObjectAndEndInError) {
    ReadBack r = Run("DISPLAY QLOCAL(NO.SUCH)");
    EXPECT_EQ(rc, JXRC_UNKNOWN_OBJECT_NAME);
    EXPECT_TRUE(r.done);
    EXPECT_EQ(r.count, 0);
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_EQ(pieces[1], "VKRM201E +QMZ1 QLOCAL(NO.SUCH) NOT FOUND");
    // The reason is written in hexadecimal: 00000825 is 2085. The count line is there even when
    // the display fails.
    EXPECT_EQ(pieces[2], "VKRN205I +QMZ1 COUNT=0, RETURN=0000000C, REASON=00000825");
    EXPECT_EQ(pieces[3], "VKR9023E +QMZ1 'DISPLAY' COMMAND FAILED");
    EXPECT_EQ(r.text, "VKRM201E +QMZ1 QLOCAL(NO.SUCH) NOT FOUND");

    Run("DEFINE QLOCAL(SYSTEM.DEFAULT.LOCAL.QUEUE)");
    EXPECT_EQ(rc, JXRCCF_OBJECT_EXISTS);
    EXPECT_EQ(pieces[1], "VKRM202E +QMZ1 QLOCAL(SYSTEM.DEFAULT.LOCAL.QUEUE) ALREADY EXISTS");
    // A depth of 0 is out of range, and the message has to name the keyword the operator typed and
    // not the number of the attribute.
    ReadBack bad = Run("DEFINE QLOCAL(X) MAXDEPTH(0)");
    EXPECT_EQ(rc, JXRCCF_COMMAND_FAILED);
    EXPECT_TRUE(bad.done);
    EXPECT_NE(pieces[1].find("MAXDEPTH"), std::string::npos) << pieces[1];
    // Text that cannot be parsed still gets an end message, so a reader waiting for the end is not
    // left hanging.
    ReadBack garbled = Run("NONSENSE HERE");
    EXPECT_TRUE(garbled.done);
    EXPECT_EQ(pieces[1].compare(0, 8, "VKRM290E"), 0);
}

TEST_F(JxAdmScriptRun, CommandScopeAnswersForEveryQueueManager) {
    // The scope count of 3 makes the answer come as three complete sets, each with its own count
    // and end. The reader is done only after the third.
    ReadBack r = Run("DISPLAY QLOCAL(SYSTEM.DEFAULT.LOCAL.QUEUE) CMDSCOPE(*)", 3);
    EXPECT_EQ(pieces[0], "VKRN137I +QMZ1 Command sent to 3");
    EXPECT_TRUE(r.done);
    EXPECT_EQ(r.count, 3);
    EXPECT_EQ(r.objects.size(), 3u);
    // Without the scope one set answers.
    EXPECT_EQ(Run("DISPLAY QLOCAL(SYSTEM.DEFAULT.LOCAL.QUEUE)", 3).count, 1);
}

} // namespace
