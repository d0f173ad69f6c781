// The engine's semantics in process: order, expiry, matching, truncation, browse and locks,
// units of work, context, dynamic queues, exclusive input, inhibits, inquiry and resolution.
#include <atomic>
#include <memory>

#include "jxtengine.h"
#include "jxwpcf.h"
#include "jxwtext.h"
#include "jxwtopic.h"

namespace {

// These tests call the engine in process through the inherited fixture, with engine_ as the engine
// under test and conn_ as the connection the helpers use unless another is passed. A typical test
// defines its queues, opens handles whose options decide what they may do, puts and gets through
// them, and compares reason codes, message text and descriptor fields. Tests about visibility,
// locks or sharing add a second connection. Where the platform, a limit or a configuration switch
// matters, StartEngine comes before the definitions and opens that depend on it.
class Engine : public JxtEngine {};

// Hands out a fresh descriptor by value, because a put writes the ids it generates back into the
// one it is given. Using one descriptor for two puts would carry the first message's id into the
// second.
JXMD Md(JXLONG priority = JXPRI_PRIORITY_AS_Q_DEF) {
    JXMD md = JXMD_DEFAULT_V2;
    md.Priority = priority;
    return md;
}

// Runs the same six puts against both queues, so the delivery sequence attribute is the only thing
// that can explain the different order.
TEST_F(Engine, PriorityThenFifoAndFifoQueuesIgnorePriority) {
    Define("Q.PRI");
    // The value 1 makes this queue ignore priority. Q.PRI is left at its default, which must
    // therefore be priority order.
    Define("Q.FIFO", JXQT_LOCAL, {Int(JXIA_MSG_DELIVERY_SEQUENCE, 1)});
    for (const char* q : {"Q.PRI", "Q.FIFO"}) {
        JXLONG h = OpenOk(q, JXOO_OUTPUT | JXOO_INPUT_SHARED);
        const struct {
            const char* text;
            JXLONG priority;
        } puts[] = {{"a0", 0}, {"b5", 5}, {"c9", 9}, {"d5", 5}, {"e0", 0}, {"f9", 9}};
        for (const auto& p : puts) {
            JXMD md = Md(p.priority);
            ASSERT_EQ(Put(h, p.text, JXPMO_NO_SYNCPOINT, &md).reason, 0);
        }
        // On Q.PRI the two nines come first, c9 before f9 since it was put first, then b5 and d5,
        // then a0 and e0. On Q.FIFO the order is simply that of the puts.
        std::vector<std::string> expected =
            std::string(q) == "Q.PRI"
                ? std::vector<std::string>{"c9", "f9", "b5", "d5", "a0", "e0"}
                : std::vector<std::string>{"a0", "b5", "c9", "d5", "e0", "f9"};
        EXPECT_EQ(Drain(h), expected) << q;
    }
}

// A message takes its place in the queue when it becomes visible and not when it was put, so a
// long unit of work cannot slip messages in ahead of ones already on offer.
TEST_F(Engine, OrderFollowsVisibilitySoCommittedPutsComeAfterEarlierVisibleOnes) {
    Define("Q.VIS");
    JXSConn* other = Connect();
    JXLONG mine = OpenOk("Q.VIS", JXOO_OUTPUT | JXOO_INPUT_SHARED);
    JXLONG theirs = OpenOk("Q.VIS", JXOO_OUTPUT, other);
    // This put has to come before the other connection's, otherwise put order and visibility order
    // would agree and the test would prove nothing.
    ASSERT_EQ(Put(mine, "uncommitted-first", JXPMO_SYNCPOINT).reason, 0);
    ASSERT_EQ(Put(theirs, "visible", JXPMO_NO_SYNCPOINT, nullptr, other).reason, 0);
    // Syncpoint puts are invisible to everyone, the putter included, until the commit.
    EXPECT_EQ(Inq1(OpenOk("Q.VIS", JXOO_INQUIRE), JXIA_CURRENT_Q_DEPTH), 2);
    // The depth of 2 above counts the uncommitted put, yet only one message can be got. A depth
    // above zero is therefore no promise that a get succeeds.
    Got g = Get(mine);
    EXPECT_EQ(g.text, "visible");
    EXPECT_EQ(Get(mine).r.reason, JXRC_NO_MSG_AVAILABLE);
    // Only now does the first put join the queue, which is why it is still there to drain after
    // "visible" has gone.
    ASSERT_EQ(engine_->Commit(conn_).reason, 0);
    EXPECT_EQ(Drain(mine), std::vector<std::string>{"uncommitted-first"});
}

// Backs out twice, so the three messages end with different counts: m1 was in one unit of work
// that was undone, m2 in two, and m3 in none.
TEST_F(Engine, BackoutRestoresOrderAndRaisesTheBackoutCount) {
    Define("Q.BACK");
    JXLONG h = OpenOk("Q.BACK", JXOO_OUTPUT | JXOO_INPUT_SHARED);
    for (const char* t : {"m1", "m2", "m3"})
        Put(h, t);
    EXPECT_EQ(Get(h, JXGMO_SYNCPOINT).text, "m1");
    EXPECT_EQ(Get(h, JXGMO_SYNCPOINT).text, "m2");
    // Puts and gets share one unit of work, so the backout must both return m1 and m2 and discard
    // this message. The final empty get confirms the second half.
    ASSERT_EQ(Put(h, "dropped", JXPMO_SYNCPOINT).reason, 0);
    ASSERT_EQ(engine_->Backout(conn_).reason, 0);
    // This get is outside syncpoint, so m1 leaves for good and the second backout cannot bring it
    // back.
    Got first = Get(h);
    EXPECT_EQ(first.text, "m1");
    EXPECT_EQ(first.md.BackoutCount, 1);
    // Taking m2 under syncpoint again lets the next backout raise its count from 1 to 2.
    Got second = Get(h, JXGMO_SYNCPOINT);
    EXPECT_EQ(second.text, "m2");
    ASSERT_EQ(engine_->Backout(conn_).reason, 0);
    EXPECT_EQ(Get(h).md.BackoutCount, 2);
    Got third = Get(h);
    EXPECT_EQ(third.text, "m3");
    EXPECT_EQ(third.md.BackoutCount, 0);
    EXPECT_EQ(Get(h).r.reason, JXRC_NO_MSG_AVAILABLE);
}

// The second connection holds one get and one put uncommitted when it ends. The get is undone,
// which counts as a backout, and the put vanishes.
TEST_F(Engine, DisconnectBacksOutTheUnitOfWork) {
    Define("Q.DISC");
    JXSConn* other = Connect();
    JXLONG h = OpenOk("Q.DISC", JXOO_OUTPUT | JXOO_INPUT_SHARED);
    JXLONG o = OpenOk("Q.DISC", JXOO_INPUT_SHARED | JXOO_OUTPUT, other);
    Put(h, "kept");
    EXPECT_EQ(Get(o, JXGMO_SYNCPOINT, 100, nullptr, other).text, "kept");
    Put(o, "never", JXPMO_SYNCPOINT, nullptr, other);
    // No commit comes before this, since the disconnect itself must settle the open unit of work.
    // The handle h belongs to conn_ and stays usable for the checks.
    Disconnect(other);
    Got g = Get(h);
    EXPECT_EQ(g.text, "kept");
    EXPECT_EQ(g.md.BackoutCount, 1);
    EXPECT_EQ(Get(h).r.reason, JXRC_NO_MSG_AVAILABLE);
}

// The limit applies to one open unit of work. With a limit of 3, three puts fill it and the fourth
// is refused, but the unit stays open and can still be committed.
TEST_F(Engine, UncommittedLimitGives2024) {
    // The second argument is the number of uncommitted messages the engine will accept.
    StartEngine(JXPL_WINDOWS_NT, 3);
    Define("Q.LIM");
    JXLONG h = OpenOk("Q.LIM", JXOO_OUTPUT | JXOO_INPUT_SHARED);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(Put(h, "x", JXPMO_SYNCPOINT).reason, 0);
    EXPECT_EQ(Put(h, "x", JXPMO_SYNCPOINT).reason, JXRC_SYNCPOINT_LIMIT_REACHED);
    // Outside syncpoint nothing is counted.
    EXPECT_EQ(Put(h, "y", JXPMO_NO_SYNCPOINT).reason, 0);
    // Committing empties the count, so the same put that was refused a moment ago now succeeds.
    ASSERT_EQ(engine_->Commit(conn_).reason, 0);
    EXPECT_EQ(Put(h, "x", JXPMO_SYNCPOINT).reason, 0);
}

// On this platform a put or get that names neither syncpoint option joins the unit of work. The
// put shows it by staying hidden until the commit, the get by coming back after the backout.
TEST_F(Engine, PlatformOneDefaultsToSyncpoint) {
    StartEngine(JXPL_XRS);
    Define("Q1");
    JXLONG h = OpenOk("Q1", JXOO_OUTPUT | JXOO_INPUT_SHARED);
    ASSERT_EQ(Put(h, "x", JXPMO_NONE).reason, 0);
    EXPECT_EQ(Get(h).r.reason, JXRC_NO_MSG_AVAILABLE);
    engine_->Commit(conn_);
    // Passing JXGMO_NONE is the point here: the backout that follows can only return the message
    // if this get was under syncpoint by default.
    EXPECT_EQ(Get(h, JXGMO_NONE).text, "x");
    engine_->Backout(conn_);
    // A count of 1 proves that the message was returned by a backout and is not simply still
    // waiting on the queue.
    EXPECT_EQ(Get(h).md.BackoutCount, 1);
}

// Expiry is set in tenths of a second while the clock runs in milliseconds. What is left is
// rounded up, so a live message never shows an expiry of 0.
TEST_F(Engine, ExpiryHidesMessagesAndReportsWhatIsLeft) {
    // The engine's expiry clock is the test's: time moves only when the test moves it.
    auto clock = std::make_shared<std::atomic<int64_t>>(int64_t(1700000000000));
    // The callback holds the clock through a shared pointer, so the clock lives as long as any
    // copy of the callback, even after the test body's own pointer has gone.
    StartEngine(JXPL_WINDOWS_NT, 0,
                [clock](JXSConfig& c) { c.expiryClock = [clock] { return clock->load(); }; });
    Define("Q.EXP");
    JXLONG h = OpenOk("Q.EXP", JXOO_OUTPUT | JXOO_INPUT_SHARED | JXOO_BROWSE);
    JXMD shortLived = Md();
    shortLived.Expiry = 1; // a tenth of a second
    JXMD longLived = Md();
    longLived.Expiry = 600;
    Put(h, "short", JXPMO_NO_SYNCPOINT, &shortLived);
    Put(h, "long", JXPMO_NO_SYNCPOINT, &longLived);
    *clock += 99;
    // Browsing leaves both messages on the queue, so they can be looked at again once the clock
    // has moved. At 99 ms the short one has 1 ms left, which is reported as 1 tenth.
    Got g = Get(h, JXGMO_BROWSE_FIRST);
    EXPECT_EQ(g.text, "short") << "not yet expired";
    EXPECT_EQ(g.md.Expiry, 1);
    *clock += 151;
    // The clock now stands 250 ms after the puts. The short message ended at 100 ms and is
    // skipped, while the long one has 59,750 ms left, or 597.5 tenths, reported as 598.
    g = Get(h, JXGMO_BROWSE_FIRST);
    EXPECT_EQ(g.text, "long");
    EXPECT_EQ(g.md.Expiry, 598) << "59.75 seconds left, rounded up to tenths";
    // A destructive get must skip the expired message just as the browse did.
    EXPECT_EQ(Drain(h), std::vector<std::string>{"long"});
    JXMD bad = Md();
    // Zero is refused as firmly as a negative value, so it cannot be used to mean "no expiry".
    for (JXLONG expiry : {0, -2}) {
        bad.Expiry = expiry;
        EXPECT_EQ(Put(h, "x", JXPMO_NO_SYNCPOINT, &bad).reason, JXRC_EXPIRY_ERROR);
    }
}

// A selection id of zeros places no condition on the message, while a nonzero one must match. A
// get with a default descriptor therefore takes whatever comes next.
TEST_F(Engine, MatchingByIdsWithZeroMatchingAnything) {
    Define("Q.MATCH");
    JXLONG h = OpenOk("Q.MATCH", JXOO_OUTPUT | JXOO_INPUT_SHARED | JXOO_BROWSE);
    JXMD a = Md(), b = Md(), c = Md();
    // Only the first bytes are filled and the rest keep the zeros of the default descriptor. A
    // search for this id has to be built the same way to match it.
    std::memcpy(a.MsgId, "ID-A", 4);
    std::memcpy(b.CorrelId, "CORR-B", 6);
    Put(h, "a", JXPMO_NO_SYNCPOINT, &a);
    Put(h, "b", JXPMO_NO_SYNCPOINT, &b);
    Put(h, "c", JXPMO_NO_SYNCPOINT, &c);
    // A caller's MsgId is kept; a zero one is generated.
    EXPECT_EQ(std::memcmp(a.MsgId, "ID-A", 4), 0);
    // The put has written the generated id back into c, and the search by MsgId below depends on
    // that.
    EXPECT_EQ(std::memcmp(c.MsgId, "JXID", 4), 0);
    JXMD want = Md();
    std::memcpy(want.CorrelId, "CORR-B", 6);
    // The MsgId in this descriptor is still zero, so only the CorrelId selects. A browse is used
    // so that b stays on the queue for the last check.
    EXPECT_EQ(Get(h, JXGMO_BROWSE_FIRST, 100, &want).text, "b");
    want = Md();
    std::memcpy(want.MsgId, c.MsgId, 24);
    EXPECT_EQ(Get(h, JXGMO_NO_SYNCPOINT, 100, &want).text, "c");
    want = Md();
    std::memcpy(want.MsgId, "NOSUCH", 6);
    // An id that no message has gives no message at all; the get does not fall back to the next
    // one.
    EXPECT_EQ(Get(h, JXGMO_NO_SYNCPOINT, 100, &want).r.reason, JXRC_NO_MSG_AVAILABLE);
    // Taking c from behind the other two has left a and b in their original order.
    EXPECT_EQ(Drain(h), (std::vector<std::string>{"a", "b"}));
}

TEST_F(Engine, MessagesSharingAnIdComeInDeliveryOrder) {
    // All the replies to one request share their ids; matching takes them in delivery order,
    // priority first, and each one only once.
    Define("Q.SHARED");
    JXLONG h = OpenOk("Q.SHARED", JXOO_OUTPUT | JXOO_INPUT_SHARED);
    const char* texts[] = {"r1", "r2", "urgent", "r3", "other"};
    for (const char* t : texts) {
        JXMD md = Md();
        // Both literals are exactly 10 characters, matching the length copied. Changing either
        // text means keeping them equal in length or adjusting the count.
        std::memcpy(md.CorrelId, std::string(t) == "other" ? "CORR-OTHER" : "CORR-SAME!", 10);
        // The third message put gets the highest priority, so delivery order differs from put
        // order within the matching set.
        if (std::string(t) == "urgent") md.Priority = 9;
        Put(h, t, JXPMO_NO_SYNCPOINT, &md);
    }
    std::vector<std::string> got;
    // Asks for the same id until nothing matches. Four messages come back and the fifth get fails,
    // although "other" is still on the queue.
    for (;;) {
        JXMD want = Md();
        std::memcpy(want.CorrelId, "CORR-SAME!", 10);
        Got g = Get(h, JXGMO_NO_SYNCPOINT, 100, &want);
        if (g.r.Failed()) break;
        got.push_back(g.text);
    }
    EXPECT_EQ(got, (std::vector<std::string>{"urgent", "r1", "r2", "r3"}));
    EXPECT_EQ(Drain(h), std::vector<std::string>{"other"});
}

// Follows two messages of 10 and 4 bytes through buffers that are too small, first browsing and
// then getting. The reported length is that of the whole message, so a caller knows how large a
// buffer to retry with.
TEST_F(Engine, TruncationRules) {
    Define("Q.TR");
    JXLONG h = OpenOk("Q.TR", JXOO_OUTPUT | JXOO_INPUT_SHARED | JXOO_BROWSE);
    Put(h, "0123456789");
    Put(h, "next");
    // Browse: 2080 leaves the cursor where it was, so the retry sees the same message.
    Got t = Get(h, JXGMO_BROWSE_NEXT, 4);
    EXPECT_EQ(t.r.reason, JXRC_TRUNCATED_MSG_FAILED);
    EXPECT_EQ(t.r.cc, JXCC_FAILED);
    EXPECT_EQ(t.length, 10);
    EXPECT_EQ(Get(h, JXGMO_BROWSE_NEXT, 100).text, "0123456789");
    // Destructive: 2080 keeps the message; accepting truncation takes it with a warning.
    Got d = Get(h, JXGMO_NO_SYNCPOINT, 2);
    EXPECT_EQ(d.r.reason, JXRC_TRUNCATED_MSG_FAILED);
    // The same 10-byte message is still first, because the refused get above left it in place.
    // This time it is removed, and the 8 bytes that did not fit are lost with it.
    Got a = Get(h, JXGMO_NO_SYNCPOINT | JXGMO_ACCEPT_TRUNCATED_MSG, 2);
    EXPECT_EQ(a.r.cc, JXCC_WARNING);
    EXPECT_EQ(a.r.reason, JXRC_TRUNCATED_MSG_ACCEPTED);
    EXPECT_EQ(a.text, "01");
    EXPECT_EQ(a.length, 10);
    // A zero-length buffer is fine.
    Got z = Get(h, JXGMO_NO_SYNCPOINT | JXGMO_ACCEPT_TRUNCATED_MSG, 0);
    EXPECT_EQ(z.r.reason, JXRC_TRUNCATED_MSG_ACCEPTED);
    // No byte of "next" was delivered, yet the length is its full 4 bytes.
    EXPECT_EQ(z.length, 4);
    // Both accepted truncations removed their messages, the zero-length one included.
    EXPECT_EQ(Get(h).r.reason, JXRC_NO_MSG_AVAILABLE);
}

// The browse cursor belongs to a handle, and a lock is taken on the message the cursor rests on.
// The second connection shows what that lock hides from others.
TEST_F(Engine, BrowseCursorLocksAndMessagesUnderTheCursor) {
    Define("Q.BRW");
    JXSConn* other = Connect();
    JXLONG h = OpenOk("Q.BRW", JXOO_OUTPUT | JXOO_INPUT_SHARED | JXOO_BROWSE);
    JXLONG o = OpenOk("Q.BRW", JXOO_INPUT_SHARED, other);
    Put(h, "one");
    Put(h, "two");
    Put(h, "three");
    // On a fresh handle BROWSE_NEXT starts at the first message.
    EXPECT_EQ(Get(h, JXGMO_BROWSE_NEXT).text, "one");
    EXPECT_EQ(Get(h, JXGMO_BROWSE_NEXT | JXGMO_LOCK).text, "two");
    // The lock does not hide the message from the handle that holds it, and reading under the
    // cursor does not move the cursor.
    EXPECT_EQ(Get(h, JXGMO_BROWSE_MSG_UNDER_CURSOR).text, "two");
    // The locked message is hidden from every other handle.
    EXPECT_EQ(Drain(o, other), (std::vector<std::string>{"one", "three"}));
    // A destructive get under the cursor takes it; a second one finds it gone.
    EXPECT_EQ(Get(h, JXGMO_MSG_UNDER_CURSOR).text, "two");
    // The cursor does not slide on to a neighbouring message when its own has been taken, so
    // neither a get nor a browse under it finds anything.
    EXPECT_EQ(Get(h, JXGMO_MSG_UNDER_CURSOR).r.reason, JXRC_NO_MSG_AVAILABLE);
    EXPECT_EQ(Get(h, JXGMO_BROWSE_MSG_UNDER_CURSOR).r.reason, JXRC_NO_MSG_AVAILABLE);
    // Taking the message also ended its lock, so there is nothing left to unlock.
    EXPECT_EQ(Get(h, JXGMO_UNLOCK).r.reason, JXRC_NO_MSG_LOCKED);
    // Unlock makes a locked message visible again.
    Put(h, "four");
    // Here "four" is the only message left: the other connection drained "one" and "three", and
    // "two" was taken under the cursor.
    EXPECT_EQ(Get(h, JXGMO_BROWSE_FIRST | JXGMO_LOCK).text, "four");
    EXPECT_EQ(Get(o, JXGMO_NO_SYNCPOINT, 100, nullptr, other).r.reason, JXRC_NO_MSG_AVAILABLE);
    EXPECT_EQ(Get(h, JXGMO_UNLOCK).r.reason, 0);
    EXPECT_EQ(Get(o, JXGMO_NO_SYNCPOINT, 100, nullptr, other).text, "four");
}

// What a call may do is settled by the options the handle was opened with. Each kind of refusal
// has its own reason code, and a handle that was never opened gets yet another.
TEST_F(Engine, BrowseWithoutBrowseAccessAndGetWithoutInput) {
    Define("Q.ACC");
    JXLONG out = OpenOk("Q.ACC", JXOO_OUTPUT);
    Put(out, "m");
    EXPECT_EQ(Get(out, JXGMO_BROWSE_FIRST).r.reason, JXRC_NOT_OPEN_FOR_BROWSE);
    EXPECT_EQ(Get(out).r.reason, JXRC_NOT_OPEN_FOR_INPUT);
    JXLONG in = OpenOk("Q.ACC", JXOO_INPUT_SHARED);
    EXPECT_EQ(Put(in, "x").reason, JXRC_NOT_OPEN_FOR_OUTPUT);
    EXPECT_EQ(Get(12345).r.reason, JXRC_HOBJ_ERROR);
}

// One attempt to put on Q.DST with a given pair of open and put options. The name doubles as the
// message text and as the label shown on failure.
struct ContextRow {
    const char* name;
    JXLONG openOptions;
    JXLONG putOptions;
    bool useSaved; // pass the context of a handle that saved one
    JXLONG reason;
};

// Context travels from a message got through a saving handle to a later put that names that
// handle. The put also needs the matching context option on its own open, and the table covers
// both halves.
TEST_F(Engine, ContextOptionsTable) {
    Define("Q.SRC");
    Define("Q.DST");
    JXLONG src = OpenOk("Q.SRC", JXOO_OUTPUT);
    JXMD setAll = Md();
    // The field is 28 bytes wide and padded with blanks, so the literal must be at least that long
    // for the copy.
    std::memcpy(setAll.PutApplName, "KELVARIN                    ", 28);
    JXLONG setter = OpenOk("Q.SRC", JXOO_OUTPUT | JXOO_SET_ALL_CONTEXT);
    std::memcpy(setAll.UserIdentifier, "origuser    ", 12);
    std::memcpy(setAll.PutDate, "19991231", 8);
    std::memcpy(setAll.PutTime, "23595900", 8);
    setAll.PutApplType = JXAT_WINDOWS;
    ASSERT_EQ(Put(setter, "ctx", JXPMO_SET_ALL_CONTEXT, &setAll).reason, 0);
    Put(src, "plain");
    // These three handles differ on purpose: saver will hold a context, noSave was not opened to
    // save one, and fresh could save one but gets no message.
    JXLONG saver = OpenOk("Q.SRC", JXOO_INPUT_SHARED | JXOO_SAVE_ALL_CONTEXT);
    JXLONG noSave = OpenOk("Q.SRC", JXOO_INPUT_SHARED);
    JXLONG fresh = OpenOk("Q.SRC", JXOO_INPUT_SHARED | JXOO_SAVE_ALL_CONTEXT);
    // Getting "ctx" is what stores its context on saver, so it has to happen before the table
    // runs.
    EXPECT_EQ(Get(saver).text, "ctx");

    const ContextRow rows[] = {
        {"default", JXOO_OUTPUT, JXPMO_NO_SYNCPOINT, false, 0},
        {"pass all", JXOO_OUTPUT | JXOO_PASS_ALL_CONTEXT, JXPMO_PASS_ALL_CONTEXT, true, 0},
        {"pass identity", JXOO_OUTPUT | JXOO_PASS_IDENTITY_CONTEXT, JXPMO_PASS_IDENTITY_CONTEXT,
         true, 0},
        {"pass all without the open option", JXOO_OUTPUT | JXOO_PASS_IDENTITY_CONTEXT,
         JXPMO_PASS_ALL_CONTEXT, true, JXRC_CONTEXT_OPEN_ERROR},
        {"set identity without the open option", JXOO_OUTPUT, JXPMO_SET_IDENTITY_CONTEXT, false,
         JXRC_CONTEXT_OPEN_ERROR},
        {"pass with nothing saved", JXOO_OUTPUT | JXOO_PASS_ALL_CONTEXT, JXPMO_PASS_ALL_CONTEXT,
         false, JXRC_CONTEXT_NOT_AVAILABLE},
    };
    // A new destination handle is opened for each row, because the context rights under test come
    // from the open.
    for (const ContextRow& row : rows) {
        JXLONG dst = OpenOk("Q.DST", row.openOptions);
        JXMD md = Md();
        JXLONG context = row.useSaved ? saver : fresh;
        EXPECT_EQ(Put(dst, row.name, row.putOptions, &md, nullptr, context).reason, row.reason)
            << row.name;
    }
    // A handle that was not opened to save context is a handle error, unlike the last table row,
    // where the handle was right but had nothing saved yet.
    JXLONG dst = OpenOk("Q.DST", JXOO_OUTPUT | JXOO_PASS_ALL_CONTEXT);
    EXPECT_EQ(Put(dst, "bad handle", JXPMO_PASS_ALL_CONTEXT, nullptr, nullptr, noSave).reason,
              JXRC_CONTEXT_HANDLE_ERROR);

    // The gets rely on the table's order: its first three rows are the ones that succeed, so the
    // messages arrive as default, pass all and pass identity.
    JXLONG in = OpenOk("Q.DST", JXOO_INPUT_SHARED);
    Got def = Get(in);
    // With no context option the message carries the user "tester" and nothing from the saved
    // context.
    EXPECT_EQ(std::string(def.md.UserIdentifier, 12), "tester      ");
    Got all = Get(in);
    EXPECT_EQ(std::string(all.md.UserIdentifier, 12), "origuser    ");
    EXPECT_EQ(std::string(all.md.PutDate, 8), "19991231");
    EXPECT_EQ(std::string(all.md.PutApplName, 8), "KELVARIN");
    EXPECT_EQ(all.md.PutApplType, JXAT_WINDOWS);
    Got ident = Get(in);
    EXPECT_EQ(std::string(ident.md.UserIdentifier, 12), "origuser    ");
    // Passing identity alone carries the user across but not the put date, which the engine sets
    // afresh.
    EXPECT_NE(std::string(ident.md.PutDate, 8), "19991231");
}

TEST_F(Engine, PutDateAndTimeAreUniversalTime) {
    Define("Q.DATE");
    JXLONG h = OpenOk("Q.DATE", JXOO_OUTPUT | JXOO_INPUT_SHARED);
    std::time_t before = std::time(nullptr);
    Put(h, "d");
    Got g = Get(h);
    std::tm utc{};
    // Conversion to UTC is what gives the test its force: in any zone with an offset, local time
    // in the descriptor would show up as a different hour.
    gmtime_r(&before, &utc);
    char expect[64];
    // The year in std::tm counts from 1900 and the month from 0, so 99 and 11 stand for 1999 and
    // 12.
    std::snprintf(expect, sizeof expect, "%04d%02d%02d", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday);
    // Descriptor fields have a fixed width and no terminating null, so the length must be given.
    std::string date(g.md.PutDate, 8), time(g.md.PutTime, 8);
    EXPECT_EQ(date, expect);
    EXPECT_EQ(std::stoi(time.substr(0, 2)), utc.tm_hour);
    EXPECT_EQ(std::string(g.md.PutApplName, 10), "enginetest");
}

// Opening a model queue creates a new queue, and the dynamic name decides what it is called. The
// queues made here are temporary: they end with the handle that created them or with its
// connection.
TEST_F(Engine, DynamicQueueNamingAndDeletion) {
    JXSOpenOut out;
    JXLONG h = 0;
    ASSERT_EQ(Open(JXSN_DEFAULT_MODEL_QUEUE, JXOO_INPUT_EXCLUSIVE, &h, nullptr, &out, "TARVO.JOE.*")
                  .reason,
              0);
    EXPECT_EQ(out.objectName.substr(0, 10), "TARVO.JOE.");
    // The 10 characters before the asterisk are followed by 16 generated ones, giving 26.
    EXPECT_EQ(out.objectName.size(), 26u);
    // A long prefix is cut so that the generated part always fits.
    JXSOpenOut longOut;
    JXLONG h2 = 0;
    ASSERT_EQ(Open(JXSN_DEFAULT_MODEL_QUEUE, JXOO_INPUT_SHARED, &h2, nullptr, &longOut,
                   std::string(40, 'P') + "*")
                  .reason,
              0);
    // The 48 characters are the full width of a queue name. With a generated part of 16, only 32
    // of the 40 letters P are kept.
    EXPECT_EQ(longOut.objectName.size(), 48u);
    // Names without '*' are used as given; a second one exists already.
    JXSOpenOut exact;
    JXLONG h3 = 0, h4 = 0;
    EXPECT_EQ(
        Open(JXSN_DEFAULT_MODEL_QUEUE, JXOO_INPUT_SHARED, &h3, nullptr, &exact, "MY.REPLY").reason,
        0);
    EXPECT_EQ(exact.objectName, "MY.REPLY");
    EXPECT_EQ(
        Open(JXSN_DEFAULT_MODEL_QUEUE, JXOO_INPUT_SHARED, &h4, nullptr, nullptr, "MY.REPLY").reason,
        JXRC_OBJECT_ALREADY_EXISTS);
    EXPECT_EQ(Open(JXSN_DEFAULT_MODEL_QUEUE, JXOO_INPUT_SHARED, &h4, nullptr, nullptr, "BAD NAME*")
                  .reason,
              JXRC_DYNAMIC_Q_NAME_ERROR);
    // With no dynamic name given, the engine makes up a whole name of its own, beginning with
    // "JX.".
    JXSOpenOut blank;
    EXPECT_EQ(Open(JXSN_DEFAULT_MODEL_QUEUE, JXOO_INPUT_SHARED, &h4, nullptr, &blank).reason, 0);
    EXPECT_EQ(blank.objectName.substr(0, 3), "JX.");

    // Another connection opens the temporary queue by name; when the creating handle closes
    // the queue goes, and the other handle answers 2052.
    JXSConn* other = Connect();
    JXLONG put = OpenOk(out.objectName, JXOO_OUTPUT, other);
    ASSERT_EQ(Put(put, "reply", JXPMO_NO_SYNCPOINT, nullptr, other).reason, 0);
    EXPECT_EQ(Get(h).text, "reply");
    ASSERT_EQ(engine_->Close(conn_, &h, JXCO_NONE).reason, 0);
    // Close overwrites the caller's handle, so it cannot be used again by accident.
    EXPECT_EQ(h, JXHO_UNUSABLE_HOBJ);
    EXPECT_EQ(Put(put, "late", JXPMO_NO_SYNCPOINT, nullptr, other).reason, JXRC_Q_DELETED);
    // A depth of -1 means that no such queue exists, as opposed to 0 for an empty one.
    EXPECT_EQ(engine_->Depth(out.objectName), -1);
    // Disconnect deletes the connection's other temporary queues.
    Disconnect(conn_);
    // Replaces the ended connection, so the fixture is not left holding a dead one. Depth needs no
    // connection and would work either way.
    conn_ = Connect();
    EXPECT_EQ(engine_->Depth("MY.REPLY"), -1);
}

// Unlike a temporary queue, this one and its message survive the close of the creating handle. It
// goes only when a close asks for deletion.
TEST_F(Engine, PermanentDynamicQueuesAreDeletedOnlyWhenAsked) {
    // Definition type 2 on the model is what makes the queues created from it permanent.
    Define("PERM.MODEL", JXQT_MODEL, {Int(JXIA_DEFINITION_TYPE, 2)});
    JXSOpenOut out;
    JXLONG h = 0;
    ASSERT_EQ(
        Open("PERM.MODEL", JXOO_OUTPUT | JXOO_INPUT_SHARED, &h, nullptr, &out, "PERM.*").reason, 0);
    Put(h, "stays");
    // Close overwrites the handle it is given, so a copy is passed.
    JXLONG h2 = h;
    ASSERT_EQ(engine_->Close(conn_, &h2, JXCO_NONE).reason, 0);
    EXPECT_EQ(engine_->Depth(out.objectName), 1);
    h = OpenOk(out.objectName, JXOO_INPUT_SHARED);
    // A refused delete leaves the handle open, which is why the next line can use it again, this
    // time purging the message as well.
    EXPECT_EQ(engine_->Close(conn_, &h, JXCO_DELETE).reason, JXRC_Q_NOT_EMPTY);
    EXPECT_EQ(engine_->Close(conn_, &h, JXCO_DELETE_PURGE).reason, 0);
    EXPECT_EQ(engine_->Depth(out.objectName), -1);
    // TARVO was not created from a model, so closing it with a delete option is refused whatever
    // it holds.
    JXLONG plain = OpenOk("TARVO", JXOO_INPUT_SHARED);
    EXPECT_EQ(engine_->Close(conn_, &plain, JXCO_DELETE).reason, JXRC_OPTION_NOT_VALID_FOR_TYPE);
}

// Exclusive input shuts out only other input. Output, browse, inquire and set may open beside it,
// and the conflict also works the other way round.
TEST_F(Engine, ExclusiveInputAndWhatMayOpenBesideIt) {
    Define("Q.EXCL");
    JXSConn* other = Connect();
    JXLONG holder = OpenOk("Q.EXCL", JXOO_INPUT_EXCLUSIVE | JXOO_SET | JXOO_FAIL_IF_QUIESCING);
    const struct {
        JXLONG options;
        JXLONG reason;
    } rows[] = {
        {JXOO_INPUT_SHARED, JXRC_OBJECT_IN_USE},
        {JXOO_INPUT_EXCLUSIVE, JXRC_OBJECT_IN_USE},
        {JXOO_INPUT_AS_Q_DEF, JXRC_OBJECT_IN_USE},
        {JXOO_OUTPUT, 0},
        {JXOO_BROWSE, 0},
        {JXOO_INQUIRE, 0},
        {JXOO_SET, 0},
    };
    // The handles opened here are never closed, which does no harm to the steps below because none
    // of them is open for input.
    for (const auto& row : rows) {
        JXLONG h = 0;
        EXPECT_EQ(Open("Q.EXCL", row.options, &h, other).reason, row.reason) << row.options;
    }
    // Releasing the exclusive handle must come first, or the shared open below would be refused
    // like the first table row.
    engine_->Close(conn_, &holder, JXCO_NONE);
    JXLONG shared = OpenOk("Q.EXCL", JXOO_INPUT_SHARED, other);
    JXLONG h = 0;
    // One shared reader on another connection is enough to refuse an exclusive open.
    EXPECT_EQ(Open("Q.EXCL", JXOO_INPUT_EXCLUSIVE, &h).reason, JXRC_OBJECT_IN_USE);
    (void)shared;
}

// The inhibits are set from a second connection and take hold at once on a handle that was opened
// earlier.
TEST_F(Engine, InhibitsGiven2016And2051AndShowOnInquiry) {
    Define("Q.INH");
    JXSConn* other = Connect();
    JXLONG reader = OpenOk("Q.INH", JXOO_INPUT_EXCLUSIVE | JXOO_OUTPUT);
    JXLONG setter = OpenOk("Q.INH", JXOO_SET | JXOO_INQUIRE, other);
    Put(reader, "m");
    ASSERT_EQ(engine_->Set(other, setter, {JXIA_INHIBIT_GET}, {JXQA_GET_INHIBITED}, "").reason, 0);
    EXPECT_EQ(Inq1(setter, JXIA_INHIBIT_GET, other), 1);
    EXPECT_EQ(Get(reader).r.reason, JXRC_GET_INHIBITED);
    // Gets are still inhibited here, but the handle's own rights are checked first, so the answer
    // is the lack of browse access.
    EXPECT_EQ(Get(reader, JXGMO_BROWSE_FIRST).r.reason, JXRC_NOT_OPEN_FOR_BROWSE);
    // Values pair with selectors by position: gets are allowed again with 0 and puts are inhibited
    // with 1, in a single call.
    ASSERT_EQ(engine_->Set(other, setter, {JXIA_INHIBIT_GET, JXIA_INHIBIT_PUT}, {0, 1}, "").reason,
              0);
    EXPECT_EQ(Put(reader, "x").reason, JXRC_PUT_INHIBITED);
    // Inhibiting puts does not touch messages already on the queue or stop anyone from getting
    // them.
    EXPECT_EQ(Get(reader).text, "m");
    // What JXSET may change, and what it may not.
    EXPECT_EQ(engine_->Set(other, setter, {JXIA_MAX_Q_DEPTH}, {1}, "").reason, JXRC_SELECTOR_ERROR);
    // A value out of range gives the same reason as an attribute that cannot be set at all.
    EXPECT_EQ(engine_->Set(other, setter, {JXIA_INHIBIT_GET}, {7}, "").reason, JXRC_SELECTOR_ERROR);
    // This handle was opened for input and output but not for set, so even a valid change is
    // refused.
    EXPECT_EQ(engine_->Set(conn_, reader, {JXIA_INHIBIT_GET}, {0}, "").reason,
              JXRC_NOT_OPEN_FOR_SET);
}

// One inquiry may mix integer and character selectors. The answers are split into two results,
// each in the order its selectors were given.
TEST_F(Engine, InquireQueueAndQueueManager) {
    JXLONG qm = OpenQm();
    std::vector<JXLONG> ints;
    std::string chars;
    // The two integer selectors fill the 2 integer slots, and the two names fill 48 characters
    // each, hence 96. The dead letter queue name therefore starts at offset 48.
    ASSERT_EQ(engine_
                  ->Inq(conn_, qm,
                        {JXIA_PLATFORM, JXCA_Q_MGR_NAME, JXIA_MAX_UNCOMMITTED_MSGS,
                         JXCA_DEAD_LETTER_Q_NAME},
                        2, 96, &ints, &chars)
                  .reason,
              0);
    EXPECT_EQ(ints, (std::vector<JXLONG>{JXPL_WINDOWS_NT, JXQMDEF_MAX_UNCOMMITTED_MSGS}));
    EXPECT_EQ(chars.substr(0, 4), "QMT ");
    EXPECT_EQ(chars.substr(48, 27), "SYSTEM.JX.DEAD.LETTER.QUEUE");
    EXPECT_EQ(chars.size(), 96u);
    // Room for the results is checked exactly: one integer selector with no integer slot is
    // refused, and so is a 48-character name with room for 47.
    EXPECT_EQ(engine_->Inq(conn_, qm, {JXIA_PLATFORM}, 0, 0, &ints, &chars).reason,
              JXRC_INT_ATTR_COUNT_ERROR);
    EXPECT_EQ(engine_->Inq(conn_, qm, {JXCA_Q_MGR_NAME}, 0, 47, &ints, &chars).reason,
              JXRC_CHAR_ATTR_LENGTH_ERROR);
    // A number that is no selector and a real selector that does not apply to a queue manager are
    // told apart by their reasons.
    EXPECT_EQ(engine_->Inq(conn_, qm, {4500}, 1, 0, &ints, &chars).reason, JXRC_SELECTOR_ERROR);
    EXPECT_EQ(engine_->Inq(conn_, qm, {JXIA_CURRENT_Q_DEPTH}, 1, 0, &ints, &chars).reason,
              JXRC_SELECTOR_NOT_FOR_TYPE);
    JXSOpenArgs other;
    other.objectType = JXOT_Q_MGR;
    other.objectName = "OTHERQM";
    other.options = JXOO_INQUIRE;
    JXSOpenOut out;
    EXPECT_EQ(engine_->Open(conn_, other, &out).reason, JXRC_UNKNOWN_OBJECT_NAME);

    JXLONG cmdq = OpenOk(JXSN_ADMIN_COMMAND_QUEUE, JXOO_INQUIRE);
    EXPECT_EQ(Inq1(cmdq, JXIA_OPEN_INPUT_COUNT), 0); // the command server is off here
    JXLONG in = OpenOk(JXSN_ADMIN_COMMAND_QUEUE, JXOO_INPUT_SHARED | JXOO_OUTPUT);
    // One handle opened for both input and output adds one to each count, while the handle used
    // for inquiring adds to neither.
    EXPECT_EQ(Inq1(cmdq, JXIA_OPEN_INPUT_COUNT), 1);
    EXPECT_EQ(Inq1(cmdq, JXIA_OPEN_OUTPUT_COUNT), 1);
    EXPECT_EQ(Inq1(cmdq, JXIA_Q_TYPE), JXQT_LOCAL);
    Put(in, "x");
    EXPECT_EQ(Inq1(cmdq, JXIA_CURRENT_Q_DEPTH), 1);
    JXLONG noInq = OpenOk("TARVO", JXOO_OUTPUT);
    EXPECT_EQ(engine_->Inq(conn_, noInq, {JXIA_Q_TYPE}, 1, 0, &ints, &chars).reason,
              JXRC_NOT_OPEN_FOR_INQUIRE);
}

// The queue takes 2 messages of at most 5 bytes. The order of the puts matters, because the later
// ones depend on how full the queue already is.
TEST_F(Engine, PutChecksAndLimits) {
    Define("Q.SMALL", JXQT_LOCAL, {Int(JXIA_MAX_Q_DEPTH, 2), Int(JXIA_MAX_MSG_LENGTH, 5)});
    JXLONG h = OpenOk("Q.SMALL", JXOO_OUTPUT | JXOO_INPUT_SHARED);
    EXPECT_EQ(Put(h, "123456").reason, JXRC_MSG_TOO_BIG_FOR_Q);
    // This message breaks the queue's limit as well as the queue manager's, and the queue
    // manager's is the one reported.
    EXPECT_EQ(Put(h, std::string(JXQMDEF_MAX_MSG_LENGTH + 1, 'x')).reason,
              JXRC_MSG_TOO_BIG_FOR_Q_MGR);
    JXMD md = Md(12);
    // Too high a priority is only a warning: the message is stored, with priority 9 instead of 12,
    // and takes the first of the two places.
    JXSResult warn = Put(h, "p12", JXPMO_NO_SYNCPOINT, &md);
    EXPECT_EQ(warn.cc, JXCC_WARNING);
    EXPECT_EQ(warn.reason, JXRC_PRIORITY_EXCEEDS_MAXIMUM);
    EXPECT_EQ(Put(h, "x").reason, 0);
    EXPECT_EQ(Put(h, "x").reason, JXRC_Q_FULL);
    // This get returns "p12" because its priority puts it first, and it frees one place for the
    // last put of the test.
    EXPECT_EQ(Get(h).md.Priority, 9);
    md = Md(-2);
    EXPECT_EQ(Put(h, "x", JXPMO_NO_SYNCPOINT, &md).reason, JXRC_PRIORITY_ERROR);
    md = Md();
    md.Persistence = 3;
    EXPECT_EQ(Put(h, "x", JXPMO_NO_SYNCPOINT, &md).reason, JXRC_PERSISTENCE_ERROR);
    EXPECT_EQ(Put(h, "x", JXPMO_SYNCPOINT | JXPMO_NO_SYNCPOINT).reason, JXRC_OPTIONS_ERROR);
    // NEW_CORREL_ID makes an id and returns it.
    md = Md();
    // The message goes into the place freed by the get above. It still fits because the refused
    // puts in between stored nothing.
    EXPECT_EQ(Put(h, "c", JXPMO_NEW_MSG_ID | JXPMO_NEW_CORREL_ID | JXPMO_NO_SYNCPOINT, &md).reason,
              0);
    EXPECT_EQ(std::memcmp(md.CorrelId, "JXID", 4), 0);
}

// An open may fail because its options clash or are unknown, because the name does not exist, or
// because the options do not suit the object type. The context options are tied to access: setting
// needs output and saving needs input.
TEST_F(Engine, OpenOptionAndTypeErrors) {
    const struct {
        JXLONG type;
        const char* name;
        JXLONG options;
        JXLONG reason;
    } rows[] = {
        {JXOT_Q, "TARVO", 0, JXRC_OPTIONS_ERROR},
        {JXOT_Q, "TARVO", JXOO_INPUT_SHARED | JXOO_INPUT_EXCLUSIVE, JXRC_OPTIONS_ERROR},
        {JXOT_Q, "TARVO", JXOO_INPUT_SHARED | JXOO_SET_ALL_CONTEXT, JXRC_OPTIONS_ERROR},
        {JXOT_Q, "TARVO", JXOO_OUTPUT | JXOO_SAVE_ALL_CONTEXT, JXRC_OPTIONS_ERROR},
        {JXOT_Q, "TARVO", JXOO_OUTPUT | 0x40000000, JXRC_OPTIONS_ERROR},
        {JXOT_Q, "TARVO", JXOO_OUTPUT | JXOO_READ_AHEAD | JXOO_NO_READ_AHEAD, JXRC_OPTIONS_ERROR},
        {JXOT_Q, "NO.SUCH.QUEUE", JXOO_OUTPUT, JXRC_UNKNOWN_OBJECT_NAME},
        {JXOT_Q_MGR, "", JXOO_OUTPUT, JXRC_OPTION_NOT_VALID_FOR_TYPE},
        {JXOT_Q_MGR, "QMT", JXOO_INQUIRE, 0},
        {JXOT_PROCESS, JXSN_DEFAULT_PROCESS, JXOO_INQUIRE, 0},
        {JXOT_PROCESS, JXSN_DEFAULT_PROCESS, JXOO_SET, JXRC_OPTION_NOT_VALID_FOR_TYPE},
        {JXOT_NAMELIST, "NO.SUCH.NL", JXOO_INQUIRE, JXRC_UNKNOWN_OBJECT_NAME},
        {JXOT_CHANNEL, JXSN_DEF_SVRCONN, JXOO_INQUIRE, JXRC_OBJECT_TYPE_ERROR},
        {JXOT_TOPIC, "", JXOO_INPUT_SHARED, JXRC_OPTION_NOT_VALID_FOR_TYPE},
    };
    // The engine is called directly here because the rows need an object type as well as a name
    // and options.
    for (const auto& row : rows) {
        JXSOpenArgs a;
        a.objectType = row.type;
        a.objectName = row.name;
        a.options = row.options;
        JXSOpenOut out;
        EXPECT_EQ(engine_->Open(conn_, a, &out).reason, row.reason)
            << row.type << " " << row.name << " " << row.options;
    }
}

// Opens queues through aliases, remote definitions and queue manager names. Definitions that lead
// nowhere can be created without complaint; the fault appears only at open, with a reason naming
// the step that failed.
TEST_F(Engine, ResolutionErrorsTable) {
    // Usage 1 marks this as a transmission queue. NOT.XQ is left without it so that a definition
    // can point at an ordinary local queue.
    Define("XQ", JXQT_LOCAL, {Int(JXIA_USAGE, 1)});
    Define("NOT.XQ");
    Define("A.GOOD", JXQT_ALIAS, {Str(JXCA_BASE_Q_NAME, "TARVO")});
    Define("A.MISSING", JXQT_ALIAS, {Str(JXCA_BASE_Q_NAME, "NO.SUCH")});
    Define("A.ALIAS", JXQT_ALIAS, {Str(JXCA_BASE_Q_NAME, "A.GOOD")});
    Define("R.GOOD", JXQT_REMOTE,
           {Str(JXCA_REMOTE_Q_NAME, "APP.IN"), Str(JXCA_REMOTE_Q_MGR_NAME, "QM2"),
            Str(JXCA_XMIT_Q_NAME, "XQ")});
    // Having no remote queue name, this definition serves only as an alias for a queue manager.
    // Opening it as a queue fails, but "ANY.Q" at "R.QMALIAS" resolves through it to XQ.
    Define("R.QMALIAS", JXQT_REMOTE,
           {Str(JXCA_REMOTE_Q_MGR_NAME, "QM2"), Str(JXCA_XMIT_Q_NAME, "XQ")});
    Define("R.NOXQ", JXQT_REMOTE,
           {Str(JXCA_REMOTE_Q_NAME, "APP.IN"), Str(JXCA_REMOTE_Q_MGR_NAME, "QM2"),
            Str(JXCA_XMIT_Q_NAME, "NO.SUCH.XQ")});
    Define("R.NORMALXQ", JXQT_REMOTE,
           {Str(JXCA_REMOTE_Q_NAME, "APP.IN"), Str(JXCA_REMOTE_Q_MGR_NAME, "QM2"),
            Str(JXCA_XMIT_Q_NAME, "NOT.XQ")});
    Define("R.ALIASXQ", JXQT_REMOTE,
           {Str(JXCA_REMOTE_Q_NAME, "APP.IN"), Str(JXCA_REMOTE_Q_MGR_NAME, "QM2"),
            Str(JXCA_XMIT_Q_NAME, "A.GOOD")});
    const struct {
        const char* name;
        const char* qmgr;
        JXLONG options;
        JXLONG reason;
    } rows[] = {
        {"A.GOOD", "", JXOO_OUTPUT | JXOO_INPUT_SHARED, 0},
        {"A.MISSING", "", JXOO_OUTPUT, JXRC_UNKNOWN_ALIAS_BASE_Q},
        {"A.ALIAS", "", JXOO_OUTPUT, JXRC_ALIAS_BASE_Q_TYPE_ERROR},
        {"R.GOOD", "", JXOO_OUTPUT, 0},
        {"R.GOOD", "", JXOO_INPUT_SHARED, JXRC_Q_TYPE_ERROR},
        {"R.QMALIAS", "", JXOO_OUTPUT, JXRC_REMOTE_Q_NAME_ERROR},
        {"R.NOXQ", "", JXOO_OUTPUT, JXRC_UNKNOWN_XMIT_Q},
        {"R.NORMALXQ", "", JXOO_OUTPUT, JXRC_XMIT_Q_USAGE_ERROR},
        {"R.ALIASXQ", "", JXOO_OUTPUT, JXRC_XMIT_Q_TYPE_ERROR},
        {"ANY.Q", "XQ", JXOO_OUTPUT, 0},
        {"ANY.Q", "R.QMALIAS", JXOO_OUTPUT, 0},
        {"ANY.Q", "NOWHERE", JXOO_OUTPUT, JXRC_UNKNOWN_REMOTE_Q_MGR},
        {"ANY.Q", "NOWHERE", JXOO_INPUT_SHARED, JXRC_Q_TYPE_ERROR},
        {"TARVO", "QMT", JXOO_OUTPUT, 0},
    };
    // For "ANY.Q" the queue itself is defined nowhere here: once another queue manager is named,
    // only the route to it is checked. Input is refused before the route is looked at, so
    // "NOWHERE" gives two different reasons.
    for (const auto& row : rows) {
        JXLONG h = 0;
        EXPECT_EQ(Open(row.name, row.options, &h, nullptr, nullptr, "", row.qmgr).reason,
                  row.reason)
            << row.name << "@" << row.qmgr;
    }
}

// The default transmission queue is the last resort when nothing else gives a route. The three
// rows name a queue that does not exist, one that is an alias, and a local one that is not a
// transmission queue.
TEST_F(Engine, DefaultTransmissionQueueErrors) {
    JXLONG h = 0;
    Define("DEF.LOCAL");
    Define("DEF.ALIAS", JXQT_ALIAS, {Str(JXCA_BASE_Q_NAME, "TARVO")});
    // The queue manager's default transmission queue is changed through its definition.
    const struct {
        const char* defxmitq;
        JXLONG reason;
    } rows[] = {{"NO.SUCH", JXRC_UNKNOWN_DEF_XMIT_Q},
                {"DEF.ALIAS", JXRC_DEF_XMIT_Q_TYPE_ERROR},
                {"DEF.LOCAL", JXRC_DEF_XMIT_Q_USAGE_ERROR}};
    for (const auto& row : rows) {
        // The attribute is accepted even when it names no usable queue, and each pass replaces the
        // value set by the one before.
        ASSERT_EQ(engine_->SetQmgrAttribute(Str(JXCA_DEF_XMIT_Q_NAME, row.defxmitq)).reason, 0);
        // Nothing called FARAWAY is defined, so the open has to turn to the default transmission
        // queue.
        EXPECT_EQ(Open("ANY", JXOO_OUTPUT, &h, nullptr, nullptr, "", "FARAWAY").reason, row.reason)
            << row.defxmitq;
    }
}

TEST_F(Engine, RemotePutWrapsTheMessageOnTheTransmissionQueue) {
    Define("XQ", JXQT_LOCAL, {Int(JXIA_USAGE, 1)});
    Define("R.GOOD", JXQT_REMOTE,
           {Str(JXCA_REMOTE_Q_NAME, "APP.IN"), Str(JXCA_REMOTE_Q_MGR_NAME, "QM2"),
            Str(JXCA_XMIT_Q_NAME, "XQ")});
    JXLONG h = OpenOk("R.GOOD", JXOO_OUTPUT);
    JXMD md = Md();
    JXSPutOut out;
    ASSERT_EQ(Put(h, "payload", JXPMO_NO_SYNCPOINT, &md, nullptr, 0, &out).reason, 0);
    // The names returned are the destination's, not those of the transmission queue where the
    // message is actually stored.
    EXPECT_EQ(out.resolvedQName, "APP.IN");
    EXPECT_EQ(out.resolvedQMgrName, "QM2");
    JXLONG x = OpenOk("XQ", JXOO_INPUT_SHARED);
    // The buffer must hold the transmission header as well as the payload, so it is made much
    // larger than the 7 bytes put.
    Got g = Get(x, JXGMO_NO_SYNCPOINT, 2000);
    ASSERT_EQ(g.r.reason, 0);
    EXPECT_EQ(std::string(g.md.Format, 8), JXFMT_XMIT_Q_HEADER);
    ASSERT_EQ(g.text.size(), sizeof(JXXQH) + 7);
    JXXQH xqh;
    // Copying into a real structure avoids reading the header through a pointer into character
    // data that may not be aligned for it.
    std::memcpy(&xqh, g.text.data(), sizeof xqh);
    EXPECT_EQ(std::string(xqh.StrucId, 4), "XQH ");
    EXPECT_EQ(std::string(xqh.RemoteQName, 6), "APP.IN");
    EXPECT_EQ(std::string(xqh.RemoteQMgrName, 3), "QM2");
    // The id returned to the putter is found in the descriptor inside the header, which is the one
    // that belongs to the original message.
    EXPECT_EQ(std::memcmp(xqh.MsgDesc.MsgId, md.MsgId, 24), 0);
    EXPECT_EQ(g.text.substr(sizeof xqh), "payload");
}

// One publication reaches two kinds of subscription: a managed one, whose destination handle the
// engine supplies, and one that delivers to a queue the caller has opened.
TEST_F(Engine, PublishToManagedAndProvidedSubscriptions) {
    Define("SUB.DEST");
    JXSSubArgs managed;
    managed.options = JXSO_CREATE | JXSO_MANAGED;
    managed.objectString = "app/news";
    JXSSubOut mout;
    ASSERT_EQ(engine_->Sub(conn_, managed, &mout).reason, 0);
    EXPECT_NE(mout.hobj, JXHO_UNUSABLE_HOBJ);
    JXSSubArgs provided;
    provided.options = JXSO_CREATE | JXSO_DURABLE | JXSO_WILDCARD_TOPIC;
    provided.subName = "ALLAPP";
    // With topic wildcards the # covers the levels below "app", so "app/news" matches.
    provided.objectString = "app/#";
    provided.hobj = OpenOk("SUB.DEST", JXOO_OUTPUT);
    JXSSubOut pout;
    ASSERT_EQ(engine_->Sub(conn_, provided, &pout).reason, 0);
    // A second CREATE of the same name while it is in use is refused.
    EXPECT_EQ(engine_->Sub(conn_, provided, &pout).reason, JXRC_SUBSCRIPTION_IN_USE);

    JXSOpenArgs topic;
    topic.objectType = JXOT_TOPIC;
    topic.objectString = "app/news";
    topic.options = JXOO_OUTPUT;
    JXSOpenOut tout;
    ASSERT_EQ(engine_->Open(conn_, topic, &tout).reason, 0);
    // Retaining the message is what lets the subscription made later receive a publication older
    // than itself.
    ASSERT_EQ(Put(tout.hobj, "headline", JXPMO_NO_SYNCPOINT | JXPMO_RETAIN).reason, 0);
    EXPECT_EQ(Get(mout.hobj).text, "headline");
    JXLONG dest = OpenOk("SUB.DEST", JXOO_INPUT_SHARED);
    Got g = Get(dest);
    EXPECT_EQ(g.text, "headline");
    // Deliveries carry the subscription's own correlation id, so a reader of a shared queue can
    // tell which subscription a message came from.
    EXPECT_EQ(std::memcmp(g.md.CorrelId, pout.subCorrelId, 24), 0);
    // A new subscription receives the retained publication at once.
    JXSSubArgs late = managed;
    JXSSubOut lout;
    ASSERT_EQ(engine_->Sub(conn_, late, &lout).reason, 0);
    EXPECT_EQ(Get(lout.hobj).text, "headline");
    JXLONG numPubs = 0;
    // The retained message was already taken by the get above, so this asks for it again and is
    // told that 1 publication was sent.
    EXPECT_EQ(engine_->SubRq(conn_, lout.hsub, JXSR_ACTION_PUBLICATION, 0, &numPubs).reason, 0);
    EXPECT_EQ(numPubs, 1);
    // RESUME of an unknown name.
    JXSSubArgs resume;
    resume.options = JXSO_RESUME;
    resume.subName = "NOSUCH";
    // Resuming never creates a subscription, so an unknown name is an error.
    EXPECT_EQ(engine_->Sub(conn_, resume, &lout).reason, JXRC_NO_SUBSCRIPTION);
}

// Topic strings are bounded, and a pattern that takes a matcher trying every split exponential
// time is answered at once (the topic below, against 17 "any run" wildcards).
TEST_F(Engine, HostileSubscriptionPatternsAndLongTopics) {
    // Makes a managed subscription and returns only the reason; the caller adds the wildcard style
    // through the options.
    auto subscribe = [&](const std::string& pattern, JXLONG options, JXSSubOut* out) {
        JXSSubArgs a;
        a.options = JXSO_CREATE | JXSO_MANAGED | options;
        a.objectString = pattern;
        return engine_->Sub(conn_, a, out).reason;
    };
    JXSSubOut out;
    EXPECT_EQ(subscribe(std::string(JXW_MAX_TOPIC + 1, '*'), JXSO_WILDCARD_CHAR, &out),
              JXRC_TOPIC_STRING_ERROR);
    std::string hostile;
    for (int i = 0; i < 17; ++i)
        hostile += "*a";
    JXSSubOut none, every, levels;
    // Against 34 letters a, this pattern can place its 17 a's in about 2.3 billion ways, and all
    // of them fail for want of a final b. The one below is the same without the b, so it does
    // match.
    ASSERT_EQ(subscribe(hostile + "*b", JXSO_WILDCARD_CHAR, &none), 0);
    ASSERT_EQ(subscribe(hostile, JXSO_WILDCARD_CHAR, &every), 0);
    std::string manyLevels;
    for (int i = 0; i < 2500; ++i)
        manyLevels += "#/";
    // The same trap built from levels: 2500 multi-level wildcards and then a level b that the
    // topic does not have.
    ASSERT_EQ(subscribe(manyLevels + "b", JXSO_WILDCARD_TOPIC, &levels), 0);

    JXSOpenArgs topic;
    topic.objectType = JXOT_TOPIC;
    topic.options = JXOO_OUTPUT;
    JXSOpenOut tout;
    topic.objectString = std::string(JXW_MAX_TOPIC + 1, 'a');
    EXPECT_EQ(engine_->Open(conn_, topic, &tout).reason, JXRC_TOPIC_STRING_ERROR);
    // 34 is twice the number of wildcards, which gives a matcher that tries every split the most
    // choices.
    topic.objectString = std::string(34, 'a');
    ASSERT_EQ(engine_->Open(conn_, topic, &tout).reason, 0);
    ASSERT_EQ(Put(tout.hobj, "published").reason, 0);
    // The get with a result and the two without show that the patterns are really evaluated and
    // not just given up on.
    EXPECT_EQ(Get(every.hobj).text, "published");
    EXPECT_EQ(Get(none.hobj).r.reason, JXRC_NO_MSG_AVAILABLE);
    EXPECT_EQ(Get(levels.hobj).r.reason, JXRC_NO_MSG_AVAILABLE);
}

// A converting get changes the data to the encoding and character set asked for in its descriptor.
// If it cannot, it still delivers the message unchanged, with a warning.
TEST_F(Engine, ConversionOnGet) {
    StartEngine(JXPL_WINDOWS_NT, 0, [](JXSConfig& c) { c.convertFailFormat = "BADFMT"; });
    Define("Q.CONV");
    JXLONG h = OpenOk("Q.CONV", JXOO_OUTPUT | JXOO_INPUT_SHARED);
    // A command message written in the other byte order.
    JXCFH header = JXCFH_DEFAULT;
    header.Command = JXCMD_INQUIRE_Q;
    JXWPcfWriter w(header);
    w.AddInt(JXIA_Q_TYPE, JXQT_LOCAL);
    w.AddString(JXCA_Q_NAME, "APP.IN");
    w.AddIntList(1002, {20, 2016});
    std::vector<uint8_t> native = w.Bytes();
    std::vector<uint8_t> foreign = native;
    // The swap works in place, so it is done on a copy and the native bytes are kept for
    // comparison.
    ASSERT_EQ(JXWPcfSwap(foreign.data(), foreign.size(), true), 0);
    // Guards the test itself: if both forms were equal, the get could pass without converting
    // anything.
    ASSERT_NE(foreign, native);
    JXMD md = Md();
    std::memcpy(md.Format, JXFMT_ADMIN, 8);
    md.Encoding = JXENC_NORMAL;
    Put(h, std::string(foreign.begin(), foreign.end()), JXPMO_NO_SYNCPOINT, &md);
    JXMD want = Md();
    // On the way in this is the encoding wanted; the descriptor that comes back shows the encoding
    // the data is really in.
    want.Encoding = JXENC_NATIVE;
    Got g = Get(h, JXGMO_NO_SYNCPOINT | JXGMO_CONVERT, 1000, &want);
    EXPECT_EQ(g.r.reason, 0);
    EXPECT_EQ(std::vector<uint8_t>(g.text.begin(), g.text.end()), native);
    EXPECT_EQ(g.md.Encoding, JXENC_NATIVE);

    const struct {
        const char* name;
        const char* format;
        JXLONG ccsid;
        std::string data;
        JXLONG cc;
        JXLONG reason;
    } rows[] = {
        {"text between character sets that agree", "JXSTR   ", 819, "plain text", JXCC_OK, 0},
        {"text they do not agree on", "JXSTR   ", 819, "caf\xE9", JXCC_WARNING, JXRC_NOT_CONVERTED},
        {"text in an unknown character set", "JXSTR   ", 500, "abc", JXCC_WARNING,
         JXRC_NOT_CONVERTED},
        {"a format nobody converts", "        ", 819, "x", JXCC_WARNING, JXRC_FORMAT_ERROR},
        {"the format the switch names", "BADFMT  ", 819, "x", JXCC_WARNING, JXRC_FORMAT_ERROR},
        {"nothing to convert", "        ", 437, "x", JXCC_OK, 0},
    };
    // Every row asks for character set 437. The last row's data is in it already, so even a format
    // without a converter passes without a warning.
    for (const auto& row : rows) {
        JXMD put = Md();
        std::memcpy(put.Format, row.format, 8);
        put.CodedCharSetId = row.ccsid;
        Put(h, row.data, JXPMO_NO_SYNCPOINT, &put);
        JXMD wantText = Md();
        wantText.CodedCharSetId = 437;
        Got t = Get(h, JXGMO_NO_SYNCPOINT | JXGMO_CONVERT, 1000, &wantText);
        EXPECT_EQ(t.r.cc, row.cc) << row.name;
        EXPECT_EQ(t.r.reason, row.reason) << row.name;
        // A warning still takes the message and returns it as it was.
        EXPECT_EQ(t.text, row.data) << row.name;
        // The descriptor must describe the bytes returned: 437 after success, but the sender's own
        // value, such as 819, when the data was left alone.
        EXPECT_EQ(t.md.CodedCharSetId, row.cc == JXCC_OK ? 437 : row.ccsid) << row.name;
    }
    EXPECT_EQ(Get(h).r.reason, JXRC_NO_MSG_AVAILABLE);
}

// Puts on a triggered queue place trigger messages on the initiation queue, and the three types
// differ only in how many. Three puts give 1 for the first type and 3 for the second; with the
// depth type and a depth of 3, the third of four puts gives 1 and the fourth adds none.
TEST_F(Engine, TriggerMessagesFirstEveryAndDepth) {
    Define("APP.INITQ");
    JXLONG initq = OpenOk("APP.INITQ", JXOO_INPUT_SHARED | JXOO_INQUIRE);
    const struct {
        JXLONG type;
        int puts;
        JXLONG triggers;
    } rows[] = {{1, 3, 1}, {2, 3, 3}, {3, 4, 1}};
    int n = 0;
    for (const auto& row : rows) {
        // A new queue for each row keeps messages and trigger state from one type out of the next.
        std::string name = "APP.TRIG" + std::to_string(++n);
        Define(name, JXQT_LOCAL,
               {Int(JXIA_TRIGGER_CONTROL, 1), Int(JXIA_TRIGGER_TYPE, row.type),
                Int(JXIA_TRIGGER_DEPTH, 3), Str(JXCA_INITIATION_Q_NAME, "APP.INITQ"),
                Str(JXCA_PROCESS_NAME, JXSN_DEFAULT_PROCESS), Str(JXCA_TRIGGER_DATA, "go")});
        JXLONG h = OpenOk(name, JXOO_OUTPUT | JXOO_INQUIRE);
        for (int i = 0; i < row.puts; ++i)
            Put(h, "m");
        // The count is taken before any trigger message is read, since the gets below lower it.
        EXPECT_EQ(Inq1(initq, JXIA_CURRENT_Q_DEPTH), row.triggers) << name;
        Got g = Get(initq, JXGMO_NO_SYNCPOINT, 1000);
        ASSERT_EQ(g.r.reason, 0);
        EXPECT_EQ(std::string(g.md.Format, 8), JXFMT_TRIGGER);
        ASSERT_EQ(g.text.size(), sizeof(JXTM));
        JXTM tm;
        std::memcpy(&tm, g.text.data(), sizeof tm);
        EXPECT_EQ(std::string(tm.StrucId, 4), "TM  ");
        EXPECT_EQ(JXWText(tm.QName, 48), name);
        EXPECT_EQ(JXWText(tm.ProcessName, 48), JXSN_DEFAULT_PROCESS);
        EXPECT_EQ(JXWText(tm.TriggerData, 64), "go");
        // Empties the shared initiation queue so that the next row counts from zero. After the
        // second type, two trigger messages are still waiting here.
        while (!Get(initq).r.Failed()) {
        }
        // A depth trigger fires once and then switches triggering off.
        if (row.type == 3) {
            EXPECT_EQ(Inq1(h, JXIA_TRIGGER_CONTROL), 0);
        }
    }
}

// With the switch on, the engine treats both read-ahead options as unknown, while the same open
// without them works. That lets a caller's retry without the options be exercised.
TEST_F(Engine, ReadAheadCanBeRefusedForTheFallbackTests) {
    StartEngine(JXPL_WINDOWS_NT, 0, [](JXSConfig& c) { c.rejectReadAhead = true; });
    JXLONG h = 0;
    EXPECT_EQ(Open("TARVO", JXOO_OUTPUT | JXOO_READ_AHEAD, &h).reason, JXRC_OPTIONS_ERROR);
    EXPECT_EQ(Open("TARVO", JXOO_OUTPUT | JXOO_NO_READ_AHEAD, &h).reason, JXRC_OPTIONS_ERROR);
    EXPECT_EQ(Open("TARVO", JXOO_OUTPUT, &h).reason, 0);
}

} // namespace
