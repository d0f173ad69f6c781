// The events a queue manager raises by itself: one row per trigger, with the event queue it
// goes to, its reason and the parameter that names its object.
#include <functional>

#include "jxsxstate.h"
#include "jxtqm.h"

namespace {

// The name and JXQT_LOCAL go in ahead of the caller's pairs, which follow in list order. An empty
// list therefore defines a queue with just those two parameters.
void DefineLocal(JxtQm& qm, const std::string& name, std::vector<std::pair<JXLONG, JXLONG>> ints) {
    JxtCmd(qm, 11, [&](JXWPcfWriter& w) {
        w.AddString(2016, name);
        w.AddInt(20, JXQT_LOCAL);
        for (auto [id, v] : ints)
            w.AddInt(id, v);
    });
}

// Takes integer parameters only, so the row that must also set a string on the queue manager
// builds command 1 itself.
void AlterQmgr(JxtQm& qm, std::vector<std::pair<JXLONG, JXLONG>> ints) {
    JxtCmd(qm, 1, [&](JXWPcfWriter& w) {
        for (auto [id, v] : ints)
            w.AddInt(id, v);
    });
}

// Opens and, on success, closes at once, so no handle outlives the call. The result is that of the
// Open. The callers here ignore it, because what they test is the event that the attempt leaves
// behind.
JXSResult OpenFor(JxtQm& qm, const std::string& name, JXLONG options,
                  const std::string& qmgr = "") {
    JXSOpenArgs od;
    od.objectName = name;
    od.objectQMgrName = qmgr;
    od.options = options;
    JXSOpenOut out;
    JXSResult r = qm.engine->Open(qm.conn, od, &out);
    if (!r.Failed()) {
        JXLONG h = out.hobj;
        qm.engine->Close(qm.conn, &h, JXCO_NONE);
    }
    return r;
}

// One trigger and the event expected from it. The test runs the cause, then reads the named queue
// until the reason turns up.
struct Row {
    const char* what;
    // Does both the setup and the trigger. It gets a new queue manager each time, so it can't
    // count on objects or switches from another row.
    std::function<void(JxtQm&)> cause;
    // Also decides which command number and completion code the test expects in the event header.
    const char* queue;
    JXLONG reason;
    JXLONG nameParm;
    // Null means the parameter holds an integer instead of a name; the test then compares its
    // value with 6.
    const char* name;
};

TEST(JxEvents, EachAutomaticTrigger) {
    std::vector<Row> rows = {
        {"get inhibited",
         [](JxtQm& qm) {
             AlterQmgr(qm, {{48, 1}});
             DefineLocal(qm, "Q.GET", {{9, 1}});
             // The row's 2016 appears twice below with two meanings: first the expected reason,
             // then the id of the parameter that holds the queue name.
             qm.Get("Q.GET", 0);
         },
         JXSN_QMGR_EVENT_QUEUE, 2016, 2016, "Q.GET"},
        {"put inhibited",
         [](JxtQm& qm) {
             AlterQmgr(qm, {{48, 1}});
             DefineLocal(qm, "Q.PUT", {{10, 1}});
             qm.PutText("Q.PUT", "x");
         },
         JXSN_QMGR_EVENT_QUEUE, 2051, 2016, "Q.PUT"},
        {"unknown object",
         [](JxtQm& qm) {
             // This switch has to be set before the open. The next test makes the same kind of
             // open without it and finds the event queue empty.
             AlterQmgr(qm, {{49, 1}});
             OpenFor(qm, "NO.SUCH.QUEUE", JXOO_OUTPUT);
         },
         JXSN_QMGR_EVENT_QUEUE, 2085, 2016, "NO.SUCH.QUEUE"},
        {"unknown alias base",
         [](JxtQm& qm) {
             AlterQmgr(qm, {{49, 1}});
             // Built by hand because DefineLocal always writes JXQT_LOCAL. The event must name the
             // alias that was opened, not the missing base.
             JxtCmd(qm, 11, [](JXWPcfWriter& w) {
                 w.AddString(2016, "A.MISSING");
                 w.AddInt(20, JXQT_ALIAS);
                 w.AddString(2002, "NOT.THERE");
             });
             OpenFor(qm, "A.MISSING", JXOO_OUTPUT);
         },
         JXSN_QMGR_EVENT_QUEUE, 2082, 2016, "A.MISSING"},
        {"alias base type",
         [](JxtQm& qm) {
             AlterQmgr(qm, {{49, 1}});
             JxtCmd(qm, 11, [](JXWPcfWriter& w) {
                 w.AddString(2016, "A.MODEL");
                 w.AddInt(20, JXQT_ALIAS);
                 w.AddString(2002, "SYSTEM.DEFAULT.MODEL.QUEUE");
             });
             OpenFor(qm, "A.MODEL", JXOO_OUTPUT);
         },
         JXSN_QMGR_EVENT_QUEUE, 2001, 2016, "A.MODEL"},
        {"queue type",
         [](JxtQm& qm) {
             AlterQmgr(qm, {{49, 1}});
             // The option matters: opening this same queue for output, in a later row, is expected
             // to give 2184 instead of 2057.
             OpenFor(qm, "SYSTEM.DEFAULT.REMOTE.QUEUE", JXOO_INPUT_SHARED);
         },
         JXSN_QMGR_EVENT_QUEUE, 2057, 2016, "SYSTEM.DEFAULT.REMOTE.QUEUE"},
        {"unknown remote queue manager",
         [](JxtQm& qm) {
             AlterQmgr(qm, {{50, 1}});
             // The fourth argument fills objectQMgrName, and that is the name the event must
             // carry, under 3023, rather than ANY.Q.
             OpenFor(qm, "ANY.Q", JXOO_OUTPUT, "NOWHERE");
         },
         JXSN_QMGR_EVENT_QUEUE, 2087, 3023, "NOWHERE"},
        {"unknown transmission queue",
         [](JxtQm& qm) {
             AlterQmgr(qm, {{50, 1}});
             JxtCmd(qm, 11, [](JXWPcfWriter& w) {
                 w.AddString(2016, "R.NOXMIT");
                 w.AddInt(20, JXQT_REMOTE);
                 w.AddString(2018, "APP.IN");
                 w.AddString(2017, "QM2");
                 w.AddString(2024, "NO.XMITQ");
             });
             OpenFor(qm, "R.NOXMIT", JXOO_OUTPUT);
         },
         JXSN_QMGR_EVENT_QUEUE, 2196, 2016, "R.NOXMIT"},
        {"transmission queue usage",
         [](JxtQm& qm) {
             AlterQmgr(qm, {{50, 1}});
             // Here the queue named by the remote definition does exist, which moves the expected
             // reason from 2196 to 2092.
             DefineLocal(qm, "NOT.XMIT", {});
             JxtCmd(qm, 11, [](JXWPcfWriter& w) {
                 w.AddString(2016, "R.BADXMIT");
                 w.AddInt(20, JXQT_REMOTE);
                 w.AddString(2018, "APP.IN");
                 w.AddString(2017, "QM2");
                 w.AddString(2024, "NOT.XMIT");
             });
             OpenFor(qm, "R.BADXMIT", JXOO_OUTPUT);
         },
         JXSN_QMGR_EVENT_QUEUE, 2092, 2016, "R.BADXMIT"},
        {"remote queue name",
         [](JxtQm& qm) {
             AlterQmgr(qm, {{50, 1}});
             OpenFor(qm, "SYSTEM.DEFAULT.REMOTE.QUEUE", JXOO_OUTPUT);
         },
         JXSN_QMGR_EVENT_QUEUE, 2184, 2016, "SYSTEM.DEFAULT.REMOTE.QUEUE"},
        {"unknown default transmission queue",
         [](JxtQm& qm) {
             JxtCmd(qm, 1, [](JXWPcfWriter& w) {
                 w.AddInt(50, 1);
                 w.AddString(2025, "NO.DEFAULT");
             });
             // The open has the same form as the one for NOWHERE, but with string 2025 set the
             // expected reason is 2197 instead of 2087, and the event names the queue.
             OpenFor(qm, "ANY.Q", JXOO_OUTPUT, "ELSEWHERE");
         },
         JXSN_QMGR_EVENT_QUEUE, 2197, 2016, "ANY.Q"},
        {"queue full",
         [](JxtQm& qm) {
             DefineLocal(qm, "Q.FULL", {{15, 1}});
             qm.PutText("Q.FULL", "1");
             qm.PutText("Q.FULL", "2");
         },
         JXSN_PERFM_EVENT_QUEUE, 2053, 2002, "Q.FULL"},
        {"queue depth high",
         [](JxtQm& qm) {
             DefineLocal(qm, "Q.HIGH", {{15, 4}, {40, 50}, {43, 1}});
             qm.PutText("Q.HIGH", "1");
             qm.PutText("Q.HIGH", "2");
         },
         JXSN_PERFM_EVENT_QUEUE, 2224, 2002, "Q.HIGH"},
        {"queue depth low",
         [](JxtQm& qm) {
             DefineLocal(qm, "Q.LOW", {{15, 4}, {40, 50}, {41, 25}, {44, 1}});
             qm.PutText("Q.LOW", "1");
             qm.PutText("Q.LOW", "2");
             // The puts take the depth to 2 and the two gets bring it back through 1 to 0, so this
             // row covers the way down.
             qm.Get("Q.LOW", 0);
             qm.Get("Q.LOW", 0);
         },
         JXSN_PERFM_EVENT_QUEUE, 2225, 2002, "Q.LOW"},
        {"service interval high",
         [](JxtQm& qm) {
             DefineLocal(qm, "Q.SLOW", {{46, 1}, {54, 100}});
             qm.PutText("Q.SLOW", "1");
             // No call raises this event directly; it comes with time. The reading loop below
             // gives up at the first failed get, so without this wait it could look before the
             // event exists.
             JxtEventually([&] { return qm.Depth(JXSN_PERFM_EVENT_QUEUE) > 0; });
         },
         JXSN_PERFM_EVENT_QUEUE, 2226, 2002, "Q.SLOW"},
        {"service interval ok",
         [](JxtQm& qm) {
             DefineLocal(qm, "Q.OK", {{46, 1}, {54, 300}});
             qm.PutText("Q.OK", "1");
             JxtEventually([&] { return qm.Depth(JXSN_PERFM_EVENT_QUEUE) > 0; });
             qm.Get(JXSN_PERFM_EVENT_QUEUE, 0); // the high event
             // A second message is needed because two gets follow: one that is late and one that
             // is in time.
             qm.PutText("Q.OK", "2");
             qm.Get("Q.OK", 0); // late: it starts the interval again
             qm.Get("Q.OK", 0); // within it: the interval is met
         },
         JXSN_PERFM_EVENT_QUEUE, 2227, 2002, "Q.OK"},
        {"object created", [](JxtQm& qm) { DefineLocal(qm, "Q.NEW", {}); }, JXSN_CONFIG_EVENT_QUEUE,
         2367, 2016, "Q.NEW"},
        {"object changed",
         [](JxtQm& qm) {
             JxtCmd(qm, 5, [](JXWPcfWriter& w) { w.AddString(2012, "P.ONE"); });
             // Takes one event off the queue after the create, ahead of the change. The reading
             // loop would also pass over a message with another reason.
             qm.Get(JXSN_CONFIG_EVENT_QUEUE, 0);
             JxtCmd(qm, 3, [](JXWPcfWriter& w) {
                 w.AddString(2012, "P.ONE");
                 w.AddString(2011, "changed");
             });
         },
         JXSN_CONFIG_EVENT_QUEUE, 2368, 2012, "P.ONE"},
        {"object deleted",
         [](JxtQm& qm) {
             JxtCmd(qm, 6, [](JXWPcfWriter& w) { w.AddString(2012, "SYSTEM.DEFAULT.PROCESS"); });
         },
         JXSN_CONFIG_EVENT_QUEUE, 2369, 2012, "SYSTEM.DEFAULT.PROCESS"},
        {"object refreshed",
         [](JxtQm& qm) { JxtCmd(qm, 16, [](JXWPcfWriter& w) { w.AddInt(1016, JXOT_NAMELIST); }); },
         JXSN_CONFIG_EVENT_QUEUE, 2370, 2010, "SYSTEM.DEFAULT.NAMELIST"},
        {"channel started",
         [](JxtQm& qm) {
             std::string text;
             JXLONG reason = 0;
             // An empty reader: the command gets its arguments but no input data. The text and
             // reason it returns are not checked, since the event is the proof.
             JXWReader none(nullptr, 0);
             qm.engine->AdminCommand("chstatus", {"SYSTEM.DEF.SENDER", "3"}, none, &text, &reason);
         },
         JXSN_CHANNEL_EVENT_QUEUE, 2282, 3501, "SYSTEM.DEF.SENDER"},
        {"channel stopped by user",
         [](JxtQm& qm) {
             std::string text;
             JXLONG reason = 0;
             JXWReader none(nullptr, 0);
             qm.engine->AdminCommand("chstatus", {"SYSTEM.DEF.SENDER", "6"}, none, &text, &reason);
         },
         JXSN_CHANNEL_EVENT_QUEUE, 2279, 3501, "SYSTEM.DEF.SENDER"},
        {"queue manager active",
         [](JxtQm& qm) {
             AlterQmgr(qm, {{52, 1}});
             // The queue manager was constructed before this row could set the switch, so the
             // start hook is called by hand once the switch is on.
             qm.engine->WithState([](JXSEngineState& s) { JXSXOnStarted(s); });
         },
         JXSN_QMGR_EVENT_QUEUE, 2222, 2015, "QMEV"},
        {"queue manager stopping",
         [](JxtQm& qm) {
             AlterQmgr(qm, {{52, 1}});
             qm.engine->WithState([](JXSEngineState& s) { JXSXOnStopping(s, true); });
         },
         JXSN_QMGR_EVENT_QUEUE, 2223, 1020, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A new queue manager for each row keeps switches, objects and leftover events apart. Its
        // name is the one the checks below look for.
        JxtQm qm("QMEV");
        // Start clean: the events of setting the test up are not the one looked for.
        row.cause(qm);
        JxtQm::Msg m;
        bool found = false;
        // Reads at most 20 messages and drops those with another reason. Since found is tested
        // before the next get, m still holds the matching message when the loop ends.
        for (int i = 0; i < 20 && !found; ++i) {
            m = qm.Get(row.queue, 0);
            if (m.r.Failed()) break;
            found = m.pcf.header.Reason == row.reason;
        }
        // A failed ASSERT leaves the whole test, so the rows after it do not run; the trace above
        // tells which row it was.
        ASSERT_TRUE(found) << "no event " << row.reason << " on " << row.queue;
        EXPECT_EQ(std::memcmp(m.md.Format, JXFMT_EVENT, 8), 0);
        EXPECT_EQ(JXWText(std::string(m.md.ReplyToQMgr, 48)), "QMEV");
        EXPECT_EQ(m.md.MsgType, JXMT_DATAGRAM);
        EXPECT_EQ(m.pcf.header.Type, JXCFT_EVENT);
        ASSERT_FALSE(m.pcf.parms.empty());
        // The queue manager's name is checked by position, as the first parameter, while the
        // object's name is looked up by id further down.
        EXPECT_EQ(m.pcf.parms[0].parameter, 2015);
        EXPECT_EQ(JXWText(m.pcf.parms[0].text), "QMEV");
        // The names are wrapped in std::string so that text is compared and not pointers. The row
        // for Q.FULL, for example, gives 45 and so expects JXCC_WARNING; the configuration queue
        // falls through to 43 and expects JXCC_OK.
        JXLONG command = std::string(row.queue) == JXSN_QMGR_EVENT_QUEUE      ? 44
                         : std::string(row.queue) == JXSN_PERFM_EVENT_QUEUE   ? 45
                         : std::string(row.queue) == JXSN_CHANNEL_EVENT_QUEUE ? 46
                                                                              : 43;
        EXPECT_EQ(m.pcf.header.Command, command);
        EXPECT_EQ(m.pcf.header.CompCode, command == 43 ? JXCC_OK : JXCC_WARNING);
        const JXWPcfParm* p = m.pcf.Find(row.nameParm);
        ASSERT_NE(p, nullptr) << "parameter " << row.nameParm;
        if (row.name)
            EXPECT_EQ(JXWText(p->text), row.name);
        else
            EXPECT_EQ(p->value, 6); // quiescing
    }
}

// The steps share one queue manager and depend on their order: the first needs the switches
// untouched, and the last changes the queue defined in the middle.
TEST(JxEvents, SwitchesOffMeanNoEventAndAFullQueueDropsIt) {
    JxtQm qm("QMEV");
    // Local events are off by default.
    OpenFor(qm, "NO.SUCH", JXOO_OUTPUT);
    EXPECT_EQ(qm.Depth(JXSN_QMGR_EVENT_QUEUE), 0);
    // A queue whose own switch is off raises no depth event even with the manager's on.
    DefineLocal(qm, "Q.QUIET", {{15, 2}, {42, 0}});
    // Three puts against a 15 of 2 go one past it, as in the queue full row, but with 42 at 0 the
    // performance queue must stay empty.
    qm.PutText("Q.QUIET", "1");
    qm.PutText("Q.QUIET", "2");
    qm.PutText("Q.QUIET", "3");
    EXPECT_EQ(qm.Depth(JXSN_PERFM_EVENT_QUEUE), 0);
    // Changes through JXSET are configuration events of origin 4.
    while (!qm.Get(JXSN_CONFIG_EVENT_QUEUE, 0).r.Failed()) {
    }
    // The loop above has emptied the queue, including what defining Q.QUIET left there, so the
    // next message read must come from this change.
    ASSERT_EQ(qm.InhibitGet("Q.QUIET", 1).reason, 0);
    JxtQm::Msg m = qm.Get(JXSN_CONFIG_EVENT_QUEUE, 0);
    ASSERT_EQ(m.r.reason, 0);
    EXPECT_EQ(m.pcf.header.Reason, 2368);
    ASSERT_NE(m.pcf.Find(1011), nullptr);
    EXPECT_EQ(m.pcf.Find(1011)->value, 4);
    EXPECT_EQ(m.pcf.Find(9)->value, 1); // the attributes after the change
}

TEST(JxEvents, InjectedEventsCarryTheirDefaultsOrWhatIsGiven) {
    JxtQm qm("QMEV");
    std::string text;
    JXLONG reason = 0;
    JXWReader none(nullptr, 0);
    // Only a reason and a queue name are given; the event must still arrive on the performance
    // queue.
    ASSERT_TRUE(qm.engine->AdminCommand("inject-event", {"2053", "--queue", "APP.IN"}, none, &text,
                                        &reason));
    EXPECT_EQ(reason, 0) << text;
    JxtQm::Msg m = qm.Get(JXSN_PERFM_EVENT_QUEUE, 0);
    ASSERT_EQ(m.r.reason, 0);
    EXPECT_EQ(m.pcf.header.Reason, 2053);
    EXPECT_EQ(JXWText(m.pcf.Find(2002)->text), "APP.IN");
    // Parameter 37 was not on the command line, so finding it shows that the defaults were filled
    // in.
    EXPECT_NE(m.pcf.Find(37), nullptr);

    ASSERT_TRUE(qm.engine->AdminCommand(
        "inject-event", {"2283", "--no-defaults", "--param", "3501=s:X.Y", "--param", "1020=i:9"},
        none, &text, &reason));
    m = qm.Get(JXSN_CHANNEL_EVENT_QUEUE, 0);
    ASSERT_EQ(m.r.reason, 0);
    // Without defaults there are the two given parameters, in the order given, and one ahead of
    // them. The s: form arrives as text and the i: form as a value.
    ASSERT_EQ(m.pcf.parms.size(), 3u);
    EXPECT_EQ(m.pcf.parms[1].text, "X.Y");
    EXPECT_EQ(m.pcf.parms[2].value, 9);

    // Cleared so that the check below sees the reason set by this call. The argument "bad" lacks
    // the id=type:value form used above.
    reason = 0;
    qm.engine->AdminCommand("inject-event", {"2053", "--param", "bad"}, none, &text, &reason);
    EXPECT_EQ(reason, JXRC_OPTIONS_ERROR);
}

} // namespace
