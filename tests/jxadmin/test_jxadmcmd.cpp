// Golden conversations with the distributed command server: requests built byte for byte as
// TARVO builds them, and the replies they must get (one per object, numbered, the last marked,
// the command echoed; errors as one reply with the reason and the error parameters).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "jxadm.h"
#include "jxatstore.h"

namespace {

// A command built the way TARVO's builder writes one: string and byte structures of length
// (n + 23) rounded down to a multiple of 4, pad bytes that carry no meaning.
class Req {
  public:
    // Writes the 36-byte command header as nine 4-byte integers. The command code is the fourth,
    // at offset 12, and the parameter count is the last, at offset 32. The count starts at 0 and
    // is raised by each parameter added later; some tests patch these offsets directly.
    explicit Req(JXLONG command) {
        for (JXLONG v : {JXLONG(1), JXLONG(36), JXLONG(1), command, JXLONG(1), JXLONG(1), JXLONG(0),
                         JXLONG(0), JXLONG(0)})
            Long(v);
    }
    // An integer parameter has a fixed length of 16: type, length, id and value. Returning the
    // request itself lets calls be chained, so the order of the calls is the order of the
    // parameters in the message.
    Req& Int(JXLONG id, JXLONG value) {
        Long(3), Long(16), Long(id), Long(value);
        return Count();
    }
    Req& Str(JXLONG id, const std::string& text) {
        // The fixed part of a string structure is 20 bytes, so this is 20 + n rounded up to a
        // multiple of 4. One character gives 24 & ~3 = 24, five give 28, and an empty string gives
        // 20 with no room for text.
        JXLONG length = (JXLONG(text.size()) + 23) & ~3;
        // The fourth field is left at 0, and the fifth is the true text length, without the pad. A
        // reader has to take the text by this field and not by the structure length.
        Long(4), Long(length), Long(id), Long(0), Long(JXLONG(text.size()));
        Raw(text, size_t(length) - 20);
        return Count();
    }
    Req& Bytes(JXLONG id, const std::string& data) {
        // The formula is the one used for strings, but the fixed part here is 16 bytes, so the
        // structure comes out 4 bytes longer than needed. 24 bytes of data give 47 & ~3 = 44 where
        // 40 would do, and no data at all still gives 20, with 4 bytes of pad.
        JXLONG length = (JXLONG(data.size()) + 23) & ~3;
        Long(9), Long(length), Long(id), Long(JXLONG(data.size()));
        Raw(data, size_t(length) - 16);
        return Count();
    }
    Req& IntList(JXLONG id, const std::vector<JXLONG>& values) {
        // A list of integers has a 16-byte fixed part and then 4 bytes for each value, so it needs
        // no pad. Two values give a length of 24.
        Long(5), Long(16 + 4 * JXLONG(values.size())), Long(id), Long(JXLONG(values.size()));
        for (JXLONG v : values)
            Long(v);
        return Count();
    }
    Req& StrList(JXLONG id, const std::vector<std::string>& items, size_t width) {
        // Every item takes the same width, so the length follows from the count: one item of 48
        // gives 24 + 48 = 72. The sum is rounded up to a multiple of 4 for widths that do not
        // divide evenly.
        JXLONG length = JXLONG((24 + items.size() * width + 3) & ~size_t(3));
        Long(6), Long(length), Long(id), Long(0), Long(JXLONG(items.size())), Long(JXLONG(width));
        std::string all;
        // The item is copied on purpose, because resize changes it. Shorter items are filled with
        // blanks to the width, and longer ones would be cut to it.
        for (std::string e : items) {
            e.resize(width, ' ');
            all += e;
        }
        Raw(all, size_t(length) - 24);
        return Count();
    }
    const std::vector<uint8_t>& Data() const { return data_; }
    // Writable access to the finished bytes lets a test damage one field of an otherwise
    // well-formed request.
    std::vector<uint8_t>& Data() { return data_; }

  private:
    // The integer goes in with the byte order of the machine that runs the test, and Reply values
    // are read back in the same way.
    void Long(JXLONG v) {
        uint8_t b[4];
        std::memcpy(b, &v, 4);
        data_.insert(data_.end(), b, b + 4);
    }
    void Raw(const std::string& text, size_t room) {
        data_.insert(data_.end(), text.begin(), text.end());
        // The pad is 0xEE rather than zero, so a reader that takes pad bytes for text, or relies
        // on a terminating zero, gives a visibly wrong answer. The room must be at least the size
        // of the text, as the text is not cut.
        for (size_t i = text.size(); i < room; ++i)
            data_.push_back(0xEE);
    }
    // Reads the count at offset 32, adds one and writes it back, so that the header matches the
    // parameters after every call. It goes through memcpy because the bytes carry no alignment
    // promise.
    Req& Count() {
        JXLONG n;
        std::memcpy(&n, data_.data() + 32, 4);
        ++n;
        std::memcpy(data_.data() + 32, &n, 4);
        return *this;
    }
    std::vector<uint8_t> data_;
};

// Keeps a reply both as raw bytes, for checks of exact offsets, and parsed, for checks by
// parameter id.
struct Reply {
    std::vector<uint8_t> bytes;
    JXWPcfMessage msg;
    const JXCFH& H() const { return msg.header; }
    JXLONG Int(JXLONG id) const {
        const JXWPcfParm* p = msg.Find(id);
        // A missing parameter gives -999, a value no test here expects, so the comparison fails
        // with a readable number instead of following a null pointer.
        return p ? p->value : -999;
    }
    std::string Str(JXLONG id) const {
        const JXWPcfParm* p = msg.Find(id);
        // The text is compared without its blank padding. Tests that care about the padded length
        // go to msg.Find(id)->text instead.
        return p ? JXWText(p->text) : "<none>";
    }
};

class JxAdmCmd : public ::testing::Test {
  protected:
    // Runs one request through a server made for this call alone. Whatever must last from one
    // command to the next therefore has to live in the store, and a change to options between two
    // calls takes effect on the next.
    std::vector<Reply> Send(const Req& req) {
        JXAdmServer server(store, options);
        JXAdmReplies out;
        server.Handle(req.Data().data(), req.Data().size(), origin, &out);
        std::vector<Reply> replies;
        for (const auto& bytes : out.messages) {
            Reply r;
            r.bytes = bytes;
            size_t at = 0;
            // Each reply must itself parse as a valid message. A failure here is recorded but does
            // not stop the loop, so the reply still counts towards the size of the set.
            EXPECT_EQ(JXWPcfParse(bytes.data(), bytes.size(), &r.msg, &at), 0);
            replies.push_back(std::move(r));
        }
        return replies;
    }
    // The replies of a set are numbered, answer the command, and only the last is marked.
    void ExpectSet(const std::vector<Reply>& replies, JXLONG command) {
        // An empty set would pass the loop below without a single check, so it is refused first.
        // An ASSERT ends only this helper; the calling test goes on.
        ASSERT_FALSE(replies.empty());
        for (size_t i = 0; i < replies.size(); ++i) {
            EXPECT_EQ(replies[i].H().Type, JXCFT_RESPONSE);
            EXPECT_EQ(replies[i].H().Command, command);
            // Numbering starts at 1. In a set of three the numbers are 1, 2, 3 and the control
            // fields 0, 0, 1; a single reply has number 1 and control 1.
            EXPECT_EQ(replies[i].H().MsgSeqNumber, JXLONG(i + 1));
            EXPECT_EQ(replies[i].H().Control, i + 1 == replies.size() ? 1 : 0) << i;
            EXPECT_EQ(replies[i].H().ParameterCount, JXLONG(replies[i].msg.parms.size()));
        }
    }
    // One reply, failed with the reason (and, for 3008, the error id and parameter).
    void ExpectFault(const std::vector<Reply>& replies, JXLONG command, JXLONG reason,
                     JXLONG errorId = 0, JXLONG parm = 0) {
        // A failure is one reply even for a generic name, and this also guards the uses of
        // replies[0] below.
        ASSERT_EQ(replies.size(), 1u);
        ExpectSet(replies, command);
        EXPECT_EQ(replies[0].H().CompCode, JXCC_FAILED);
        EXPECT_EQ(replies[0].H().Reason, reason);
        // Zero means that the caller makes no claim about the error id, so a fault expected
        // without one does not prove that the parameter is absent. The parameter id below works
        // the same way.
        if (errorId) {
            EXPECT_EQ(replies[0].Int(JXIACF_ERROR_ID), errorId);
        }
        if (parm) {
            EXPECT_EQ(replies[0].Int(JXIACF_PARAMETER_ID), parm);
        }
    }
    // Success without data is also one reply, the header alone being enough to say so. Use it for
    // commands that change or act, not for inquiries that may answer several objects.
    void ExpectDone(const std::vector<Reply>& replies, JXLONG command) {
        ASSERT_EQ(replies.size(), 1u);
        ExpectSet(replies, command);
        EXPECT_EQ(replies[0].H().CompCode, JXCC_OK);
        EXPECT_EQ(replies[0].H().Reason, 0);
    }

    // The store, options and origin are made anew for each test, so objects created or deleted in
    // one test are not seen by the next.
    JXATStore store;
    JXAdmOptions options;
    JXAdmOrigin origin{"tester", "test", 11, 3};
};

TEST_F(JxAdmCmd, GenericInquiryAnswersOneReplyPerObjectInNameOrder) {
    // Parameter 1002 lists the attributes wanted, here 15 and 2013. The four default queues must
    // come back sorted by name: alias, local, model, remote.
    auto replies = Send(Req(13).Str(2016, "SYSTEM.DEFAULT.*").IntList(1002, {15, 2013}));
    ASSERT_EQ(replies.size(), 4u);
    ExpectSet(replies, 13);
    const char* names[] = {"SYSTEM.DEFAULT.ALIAS.QUEUE", "SYSTEM.DEFAULT.LOCAL.QUEUE",
                           "SYSTEM.DEFAULT.MODEL.QUEUE", "SYSTEM.DEFAULT.REMOTE.QUEUE"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(replies[i].Str(2016), names[i]);
        // The key and type come first, then only the attributes asked for.
        ASSERT_GE(replies[i].msg.parms.size(), 2u);
        EXPECT_EQ(replies[i].msg.parms[0].parameter, 2016);
        EXPECT_EQ(replies[i].msg.parms[1].parameter, 20);
        // This checks that nothing unasked for is sent, not that everything asked for is there. An
        // alias queue has no attribute 15, and its reply simply leaves it out.
        for (const JXWPcfParm& p : replies[i].msg.parms)
            EXPECT_TRUE(p.parameter == 2016 || p.parameter == 20 || p.parameter == 15 ||
                        p.parameter == 2013)
                << p.parameter;
    }
    EXPECT_EQ(replies[1].Int(15), 5000);         // a local queue has a depth limit
    EXPECT_EQ(replies[0].msg.Find(15), nullptr); // an alias has none
    // Strings are blank-padded to their length.
    EXPECT_EQ(replies[1].msg.Find(2013)->text.size(), 64u);
    // The padded length is that of the field, 48 for a queue name and 64 for the description,
    // whatever the length of the text in it.
    EXPECT_EQ(replies[1].msg.Find(2016)->text.size(), 48u);
}

TEST_F(JxAdmCmd, NothingFoundIsAnErrorNeverAnEmptySuccess) {
    // An exact name that does not exist and a pattern that matches nothing fail with different
    // reasons. The star at the end decides which one is given.
    ExpectFault(Send(Req(13).Str(2016, "NO.SUCH.QUEUE")), 13, JXRC_UNKNOWN_OBJECT_NAME);
    ExpectFault(Send(Req(13).Str(2016, "NOPE*")), 13, JXRCCF_NONE_FOUND);
    // The pattern fits no channel and a type is given too; the reason is still that of an empty
    // generic inquiry.
    ExpectFault(Send(Req(25).Str(3501, "X*").Int(1511, JXCHT_CLUSSDR)), 25, JXRCCF_NONE_FOUND);
    // A blank name is all of them.
    auto all = Send(Req(7).Str(2012, " "));
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].Str(2012), "SYSTEM.DEFAULT.PROCESS");
}

TEST_F(JxAdmCmd, CommandsThatAreNotServedGet3007) {
    // The codes are refused as a whole, with the reason in the header and not as a parameter
    // fault. The reply still echoes the refused code, as ExpectSet checks through ExpectFault.
    for (JXLONG code :
         {JXLONG(9999), JXLONG(1001), JXLONG(1027), JXLONG(65), JXLONG(61), JXLONG(1100)})
        ExpectFault(Send(Req(code).Str(2016, "X")), code, JXRCCF_CFH_COMMAND_ERROR);
}

TEST_F(JxAdmCmd, ParameterFaultsNameTheParameter) {
    // Each case is a request with one thing wrong, and the error id and parameter its reply must
    // carry. The command code is not kept here, since the loop reads it from the request.
    struct Case {
        const char* what;
        Req req;
        JXLONG errorId;
        JXLONG parm;
    };
    // The chained calls return a reference to the temporary request, so std::move is needed to
    // move it into the case instead of copying it. A missing required parameter is reported with
    // the string code even when it is an integer, as with 20. The lengths are one over the limit:
    // 65 for a description of 64, and 49 for a name of 48.
    std::vector<Case> cases = {
        {"required key missing", std::move(Req(13).Int(20, 1)), JXRCCF_CFST_PARM_ID_ERROR, 2016},
        {"required type missing", std::move(Req(11).Str(2016, "Q")), JXRCCF_CFST_PARM_ID_ERROR, 20},
        {"id of no schema", std::move(Req(13).Str(2016, "*").Int(4567, 1)),
         JXRCCF_CFIN_PARM_ID_ERROR, 4567},
        {"channel attribute for a queue",
         std::move(Req(11).Str(2016, "Q").Int(20, 1).Int(1502, 50)), JXRCCF_CFIN_PARM_ID_ERROR,
         1502},
        {"wrong type", std::move(Req(13).Int(2016, 7)), JXRCCF_PARM_TYPE_MISMATCH, 2016},
        {"value outside its range", std::move(Req(11).Str(2016, "Q").Int(20, 1).Int(15, 0)),
         JXRCCF_ATTR_VALUE_ERROR, 15},
        {"value outside its table", std::move(Req(11).Str(2016, "Q").Int(20, 1).Int(16, 7)),
         JXRCCF_ATTR_VALUE_ERROR, 16},
        {"string too long",
         std::move(Req(11).Str(2016, "Q").Int(20, 1).Str(2013, std::string(65, 'D'))),
         JXRCCF_ATTR_VALUE_ERROR, 2013},
        {"name too long", std::move(Req(13).Str(2016, std::string(49, 'Q'))),
         JXRCCF_ATTR_VALUE_ERROR, 2016},
        {"star inside a name", std::move(Req(13).Str(2016, "A*B")), JXRCCF_NAME_PATTERN_ERROR,
         2016},
        {"generic name where one object is meant", std::move(Req(12).Str(2016, "A*").Int(20, 1)),
         JXRCCF_NAME_PATTERN_ERROR, 2016},
        {"cluster queues are not made", std::move(Req(11).Str(2016, "Q").Int(20, 7)),
         JXRCCF_ATTR_VALUE_ERROR, 20},
        {"a blank in a channel name", std::move(Req(23).Str(3501, "TO QM2").Int(1511, 3)),
         JXRCCF_ATTR_VALUE_ERROR, 3501},
        {"a character outside the name set", std::move(Req(11).Str(2016, "APP-IN").Int(20, 1)),
         JXRCCF_ATTR_VALUE_ERROR, 2016},
        {"a copy to a name with a blank",
         std::move(Req(10).Str(3301, "SYSTEM.DEFAULT.LOCAL.QUEUE").Str(3302, "A B")),
         JXRCCF_ATTR_VALUE_ERROR, 3302},
    };
    for (Case& c : cases) {
        // Names the case in any failure message, as all cases share the same check below.
        SCOPED_TRACE(c.what);
        JXLONG code;
        // Offset 12 is the command field of the header. Reading it here keeps the expected echo in
        // step with the request.
        std::memcpy(&code, c.req.Data().data() + 12, 4);
        // The reason in the header is the general one for a failed command; what went wrong is
        // told by the error id and the parameter in the reply.
        ExpectFault(Send(c.req), code, JXRCCF_COMMAND_FAILED, c.errorId, c.parm);
    }
}

TEST_F(JxAdmCmd, StructuralFaultsGiveTheirCodeAndOffset) {
    // A string structure whose length runs past the message.
    Req past(13);
    past.Str(2016, "Q");
    JXLONG huge = 4000;
    // The first parameter begins right after the 36-byte header and its length is the second
    // field, hence 36 + 4. The whole message is 60 bytes, so a length of 4000 runs far past its
    // end.
    std::memcpy(past.Data().data() + 36 + 4, &huge, 4);
    auto r = Send(past);
    ExpectFault(r, 13, JXRCCF_COMMAND_FAILED, JXRCCF_STRUC_LENGTH_ERROR);
    // The offset points to the start of the faulty structure, not to the length field at 40.
    EXPECT_EQ(r[0].Int(JXIACF_ERROR_OFFSET), 36);

    // More parameters counted than present.
    Req counted(13);
    counted.Str(2016, "Q");
    JXLONG three = 3;
    // The header now promises three parameters while one follows, so the reader reaches the end of
    // the message too early.
    std::memcpy(counted.Data().data() + 32, &three, 4);
    ExpectFault(Send(counted), 13, JXRCCF_COMMAND_FAILED, JXRCCF_CFH_PARM_COUNT_ERROR);

    // An unknown structure type, and a string longer than its structure.
    Req type(13);
    type.Str(2016, "Q");
    JXLONG seven = 77;
    // Offset 36 is the type field of the first structure. The value 77 is none of the types the
    // builder writes.
    std::memcpy(type.Data().data() + 36, &seven, 4);
    ExpectFault(Send(type), 13, JXRCCF_COMMAND_FAILED, JXRCCF_STRUC_TYPE_ERROR);
    Req longer(13);
    longer.Str(2016, "QUEUE");
    JXLONG forty = 40;
    // The string length is the fifth field, 16 bytes into the structure. The structure for QUEUE
    // is 28 bytes, which leaves 8 for text, so a length of 40 would read beyond it even though the
    // structure itself fits the message.
    std::memcpy(longer.Data().data() + 36 + 16, &forty, 4);
    ExpectFault(Send(longer), 13, JXRCCF_COMMAND_FAILED, JXRCCF_STRING_LENGTH_ERROR);

    // Not a command, and a header too short to hold one.
    Req response(13);
    JXLONG two = 2;
    // The first field of the header is its type, and 2 in place of 1 means this is not a command.
    // This fault is the reason in the header itself, not an error id under a general failure.
    std::memcpy(response.Data().data(), &two, 4);
    ExpectFault(Send(response), 13, JXRCCF_CFH_TYPE_ERROR);
    Req shortHeader(13);
    // Twenty bytes are too few for a header but still hold the command code at offset 12, which is
    // why the reply can echo 13.
    shortHeader.Data().resize(20);
    ExpectFault(Send(shortHeader), 13, JXRCCF_COMMAND_FAILED, JXRCCF_CFH_LENGTH_ERROR);
}

TEST_F(JxAdmCmd, OverlongStructuresWithArbitraryPadAreRead) {
    // TARVO's byte strings are 4 bytes longer than they need, its pad bytes are not zero.
    store.status[JXTAB_K_CONN] = {};
    JXAdmObject conn;
    conn.name = std::string(24, 'C');
    // The same 24 bytes serve as the record's name and as attribute 7006, which is what the reply
    // gives back.
    conn.attrs[7006] = JXAdmValue::Bytes(conn.name);
    conn.attrs[1024] = JXAdmValue::Int(42);
    store.status[JXTAB_K_CONN].push_back(conn);
    // The 24-byte id travels in a structure of 44 bytes with 4 pad bytes at its end. If these were
    // taken as part of the id, the record would not match.
    auto r = Send(Req(85).Bytes(7006, std::string(24, 'C')).Int(1110, 1111));
    ASSERT_EQ(r.size(), 1u);
    ExpectSet(r, 85);
    EXPECT_EQ(r[0].Int(1024), 42);
    EXPECT_EQ(r[0].msg.Find(7006)->text, std::string(24, 'C'));
    // A connection id or a generic one of no bytes is every connection; a prefix that fits none
    // is none.
    EXPECT_EQ(Send(Req(85).Bytes(7006, "")).size(), 1u);
    EXPECT_EQ(Send(Req(85).Bytes(7007, "")).size(), 1u);
    ExpectFault(Send(Req(85).Bytes(7007, "XY")), 85, JXRCCF_NONE_FOUND);
}

// The text of the command goes to the store as it is, and each line of the output comes back as a
// reply of its own.
TEST_F(JxAdmCmd, EscapeAnswersEachLineWithTheTextAtOffset72) {
    store.escapeLines = {"VKRN121I +QM1 Command responses from QM1", "LINE TWO"};
    auto r = Send(Req(38).Int(1017, 1).Str(3014, "DISPLAY QLOCAL(APP.IN)"));
    ASSERT_EQ(r.size(), 2u);
    ExpectSet(r, 38);
    for (size_t i = 0; i < 2; ++i) {
        const std::vector<uint8_t>& b = r[i].bytes;
        JXLONG id1, id2, length;
        // The offsets follow from the layout: a 36-byte header, a 16-byte integer structure from
        // 36 with its id at 44, then a string structure from 52 with its id at 60, its length at
        // 68 and its text at 72. The order of the two parameters is therefore fixed.
        std::memcpy(&id1, b.data() + 44, 4);
        std::memcpy(&id2, b.data() + 60, 4);
        std::memcpy(&length, b.data() + 68, 4);
        EXPECT_EQ(id1, 1017);
        EXPECT_EQ(id2, 3014);
        // This must stop the test when it fails, because the length read from the message is used
        // below to build a string from raw memory.
        ASSERT_EQ(size_t(length), store.escapeLines[i].size());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + 72), size_t(length)),
                  store.escapeLines[i]);
    }
    // One command is one operation, however many lines it answers, and the operation carries the
    // command text as its name.
    ASSERT_EQ(store.operations.size(), 1u);
    EXPECT_EQ(store.operations[0].name, "DISPLAY QLOCAL(APP.IN)");
    ExpectFault(Send(Req(38).Int(1017, 2).Str(3014, "X")), 38, JXRCCF_COMMAND_FAILED,
                JXRCCF_ATTR_VALUE_ERROR, 1017);
}

TEST_F(JxAdmCmd, CreateChangeCopyDeleteAQueue) {
    // The steps of this test build on each other: the queue made here is replaced, changed, copied
    // and deleted further down, and the list of events at the end depends on their order.
    ExpectDone(Send(Req(11).Str(2016, "APP.IN").Int(20, 1).Int(15, 80).Str(2013, "input")), 11);
    auto r = Send(Req(13).Str(2016, "APP.IN"));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].Int(20), 1);
    EXPECT_EQ(r[0].Int(15), 80);
    EXPECT_EQ(r[0].Int(13), 4194304); // taken from the default local queue
    EXPECT_EQ(r[0].Str(2013), "input");
    // The expected date and time are fixed text, so the stamp put on a new object has to come from
    // a clock that stands still during tests.
    EXPECT_EQ(r[0].Str(2004), "2024-05-06");
    EXPECT_EQ(r[0].Str(2005), "07.08.09");

    // Creating an existing name fails unless parameter 1006 is 1, which asks for a replacement.
    // Even then the type may not change: a local queue is not replaced by one of type 3.
    ExpectFault(Send(Req(11).Str(2016, "APP.IN").Int(20, 1)), 11, JXRCCF_OBJECT_EXISTS);
    ExpectDone(Send(Req(11).Str(2016, "APP.IN").Int(20, 1).Int(1006, 1)), 11);
    ExpectFault(Send(Req(11).Str(2016, "APP.IN").Int(20, 3).Int(1006, 1)), 11,
                JXRCCF_OBJECT_WRONG_TYPE);
    ExpectFault(Send(Req(8).Str(2016, "APP.IN").Int(20, 3)), 8, JXRCCF_OBJECT_WRONG_TYPE);
    // Sets attribute 9, which the inquiry below must show and which the copy must later inherit.
    ExpectDone(Send(Req(8).Str(2016, "APP.IN").Int(20, 1).Int(9, 1)), 8);
    EXPECT_EQ(Send(Req(13).Str(2016, "APP.IN"))[0].Int(9), 1);
    ExpectFault(Send(Req(8).Str(2016, "NOT.THERE").Int(20, 1)), 8, JXRC_UNKNOWN_OBJECT_NAME);

    // The copy starts from the source object and then takes the attributes given with the command.
    // Attribute 15 becomes 7 in place of the source's value, while attribute 9 keeps the 1 set
    // above.
    ExpectDone(Send(Req(10).Str(3301, "APP.IN").Str(3302, "APP.COPY").Int(15, 7)), 10);
    auto copy = Send(Req(13).Str(2016, "APP.COPY"));
    ASSERT_EQ(copy.size(), 1u);
    EXPECT_EQ(copy[0].Int(15), 7);
    EXPECT_EQ(copy[0].Int(9), 1);

    // Cleared or deleted by name alone: the type, when given, must be the queue's.
    ExpectFault(Send(Req(9).Str(2016, "APP.COPY").Int(20, 3)), 9, JXRCCF_OBJECT_WRONG_TYPE);
    // Clearing leaves the queue in place, so it can be done twice, and the delete after it still
    // finds the object.
    ExpectDone(Send(Req(9).Str(2016, "APP.COPY")), 9);
    ExpectDone(Send(Req(9).Str(2016, "APP.COPY").Int(20, 1)), 9);
    ExpectDone(Send(Req(12).Str(2016, "APP.COPY")), 12);
    ExpectFault(Send(Req(13).Str(2016, "APP.COPY")), 13, JXRC_UNKNOWN_OBJECT_NAME);

    // Makes the store refuse a plain delete of this queue. The entry stays set to the end of the
    // test, so the delete that succeeds below does so because it carries parameter 1005 with value
    // 1.
    store.deleteReasons["APP.IN"] = JXRCCF_Q_NOT_EMPTY;
    ExpectFault(Send(Req(12).Str(2016, "APP.IN").Int(20, 1)), 12, JXRCCF_Q_NOT_EMPTY);
    // The wrong type is reported although the store would refuse this delete as well, so the type
    // is checked before the store's answer counts.
    ExpectFault(Send(Req(12).Str(2016, "APP.IN").Int(20, 6)), 12, JXRCCF_OBJECT_WRONG_TYPE);
    ExpectDone(Send(Req(12).Str(2016, "APP.IN").Int(20, 1).Int(1005, 1)), 12);
    ExpectFault(Send(Req(13).Str(2016, "APP.IN")), 13, JXRC_UNKNOWN_OBJECT_NAME);

    // Each change raised its configuration event.
    std::vector<JXLONG> reasons;
    for (const auto& e : store.events)
        reasons.push_back(e.reason);
    // In order: create, replace, change, copy, delete of the copy, delete of the original. A
    // replacement counts as a change and a copy as a creation. Refused commands and the two clears
    // raise nothing.
    EXPECT_EQ(reasons, (std::vector<JXLONG>{2367, 2368, 2368, 2367, 2369, 2369}));
    EXPECT_EQ(store.events.back().name, "APP.IN");
}

TEST_F(JxAdmCmd, TypeSelectorsNarrowTheInquiry) {
    // Adds a cluster queue beside the four default queues, so that the counts below show when it
    // is left out.
    store.Add(JXTAB_K_QUEUE, "QCLUSTER", "CLUS.Q");
    auto aliases = Send(Req(13).Str(2016, "*").Int(20, JXQT_ALIAS));
    ASSERT_EQ(aliases.size(), 1u);
    EXPECT_EQ(aliases[0].Str(2016), "SYSTEM.DEFAULT.ALIAS.QUEUE");
    // Cluster queues only when the cluster information or their type is asked for.
    EXPECT_EQ(Send(Req(13).Str(2016, "*")).size(), 4u);
    // The mere presence of parameter 1083 brings the cluster queue in, even with the value 0, so
    // the count goes from 4 to 5.
    EXPECT_EQ(Send(Req(13).Str(2016, "*").Int(1083, 0)).size(), 5u);
    auto clusters = Send(Req(13).Str(2016, "*").Int(20, JXQT_CLUSTER));
    ASSERT_EQ(clusters.size(), 1u);
    EXPECT_EQ(clusters[0].Str(2016), "CLUS.Q");
    // 5 is every channel type.
    EXPECT_EQ(Send(Req(25).Str(3501, "*").Int(1511, JXCHT_ALL)).size(), 8u);
    auto senders = Send(Req(25).Str(3501, "*").Int(1511, JXCHT_SENDER));
    ASSERT_EQ(senders.size(), 1u);
    EXPECT_EQ(senders[0].Str(3501), "SYSTEM.DEF.SENDER");
}

TEST_F(JxAdmCmd, EveryDefaultObjectAnswersTheDefaultsCycle) {
    // The nine inquiries of the defaults cycle, each with the names it keeps.
    struct Row {
        // The id in nameParm is used twice: to send the name or pattern, and to read the object's
        // name from each reply.
        JXLONG command;
        JXLONG nameParm;
        const char* generic;
        std::vector<const char*> names;
    } rows[] = {
        {13,
         2016,
         "SYSTEM.DEFAULT.*",
         {"SYSTEM.DEFAULT.REMOTE.QUEUE", "SYSTEM.DEFAULT.MODEL.QUEUE", "SYSTEM.DEFAULT.ALIAS.QUEUE",
          "SYSTEM.DEFAULT.LOCAL.QUEUE"}},
        {25,
         3501,
         "SYSTEM.DEF.*",
         {"SYSTEM.DEF.CLNTCONN", "SYSTEM.DEF.SVRCONN", "SYSTEM.DEF.SENDER", "SYSTEM.DEF.SERVER",
          "SYSTEM.DEF.RECEIVER", "SYSTEM.DEF.REQUESTER", "SYSTEM.DEF.CLUSSDR",
          "SYSTEM.DEF.CLUSRCVR"}},
        {7, 2012, "SYSTEM.DEFAULT.*", {"SYSTEM.DEFAULT.PROCESS"}},
        {36, 2010, "SYSTEM.DEFAULT.*", {"SYSTEM.DEFAULT.NAMELIST"}},
        {83, 2045, "SYSTEM.DEFAULT.*", {"SYSTEM.DEFAULT.AUTHINFO.CRLLDAP"}},
        {97,
         3554,
         "SYSTEM.DEFAULT.LISTENER.*",
         {"SYSTEM.DEFAULT.LISTENER.LU62", "SYSTEM.DEFAULT.LISTENER.TCP",
          "SYSTEM.DEFAULT.LISTENER.NETBIOS", "SYSTEM.DEFAULT.LISTENER.SPX"}},
        {153, 2077, "SYSTEM.DEFAULT.SERVICE", {"SYSTEM.DEFAULT.SERVICE"}},
        {174, 2092, "SYSTEM.DEFAULT.TOPIC", {"SYSTEM.DEFAULT.TOPIC"}},
        {176, 3152, "SYSTEM.DEFAULT.SUB", {"SYSTEM.DEFAULT.SUB"}},
    };
    // The names are looked up in the replies without regard to order, and further objects would
    // not fail the test. What matters is that each listed default is found and that no reply is a
    // failure.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.generic);
        auto replies = Send(Req(row.command).Str(row.nameParm, row.generic));
        ExpectSet(replies, row.command);
        std::vector<std::string> got;
        for (const Reply& r : replies) {
            EXPECT_EQ(r.H().CompCode, JXCC_OK);
            got.push_back(r.Str(row.nameParm));
        }
        for (const char* name : row.names)
            EXPECT_NE(std::find(got.begin(), got.end(), name), got.end()) << name;
    }
}

TEST_F(JxAdmCmd, ChannelsByTableAndSecretsAnsweredBlank) {
    // Gives attribute 3518 a value that the inquiry must not give back.
    ExpectDone(Send(Req(23)
                        .Str(3501, "TO.QM2")
                        .Int(1511, JXCHT_SENDER)
                        .Str(3506, "host(1)")
                        .Str(3505, "QM2")
                        .Str(3518, "secret")),
               23);
    auto r = Send(Req(25).Str(3501, "TO.QM2"));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].Str(3506), "host(1)");
    // The answer is twelve blanks, so neither the six characters stored nor their number shows. It
    // is read through Find because Str compares text without its padding and could not tell the
    // length.
    EXPECT_EQ(r[0].msg.Find(3518)->text, std::string(12, ' '));
    // Attribute 1502 was not given when the channel was made, so its value is a default.
    EXPECT_EQ(r[0].Int(1502), 50);
    // A delete names the table: 2 holds only client definitions.
    ExpectFault(Send(Req(24).Str(3501, "TO.QM2").Int(1526, 2)), 24, JXRC_UNKNOWN_OBJECT_NAME);
    ExpectDone(Send(Req(24).Str(3501, "TO.QM2").Int(1526, 1)), 24);
    // The default client definition is reached through table 2, which shows that the earlier
    // failure came from the choice of table and not from the command.
    ExpectDone(Send(Req(24).Str(3501, "SYSTEM.DEF.CLNTCONN").Int(1526, 2)), 24);
}

TEST_F(JxAdmCmd, NamesCommandsAnswerOneList) {
    // Unlike the inquiry for attributes, this command packs all matches into one reply, with the
    // names as a string list and the types as an integer list beside it.
    auto r = Send(Req(18).Str(2016, "SYSTEM.DEFAULT.*"));
    ASSERT_EQ(r.size(), 1u);
    ExpectSet(r, 18);
    const JXWPcfParm* names = r[0].msg.Find(2016);
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->type, JXCFT_STRING_LIST);
    EXPECT_EQ(names->strings.size(), 4u);
    const JXWPcfParm* types = r[0].msg.Find(20);
    ASSERT_NE(types, nullptr);
    // The types stand in the order of the names they belong to: alias 3, local 1, model 2, remote
    // 6. A caller pairs the two lists by position, so both must be built in the same order.
    EXPECT_EQ(types->values, (std::vector<JXLONG>{3, 1, 2, 6}));
}

TEST_F(JxAdmCmd, ChannelAuthenticationRecordsAddReplaceRemove) {
    // Parameter 1352 is the type of the record and 1086 the action to take: 5 adds, 6 replaces and
    // 7 removes.
    ExpectDone(Send(Req(203)
                        .Str(3501, "DEMO.SVRCONN")
                        .Int(1352, 2)
                        .Int(1086, 5)
                        .StrList(3566, {"10.9.9.9"}, 48)),
               203);
    // The record is identified by channel and type together, so a second one of type 2 is refused
    // even though no address list is given.
    ExpectFault(Send(Req(203).Str(3501, "DEMO.SVRCONN").Int(1352, 2).Int(1086, 5)), 203,
                JXRCCF_OBJECT_EXISTS);
    // Same channel but type 1, so this is a different record and does not touch the first. A
    // replace also works where there is nothing to replace yet.
    ExpectDone(Send(Req(203)
                        .Str(3501, "DEMO.SVRCONN")
                        .Int(1352, 1)
                        .Int(1086, 6)
                        .StrList(3568, {"nobody"}, 64)),
               203);
    auto r = Send(Req(204).Str(3501, "*"));
    ASSERT_EQ(r.size(), 2u);
    // The type narrows the inquiry to one of the two records that share the channel name.
    auto blocks = Send(Req(204).Str(3501, "DEMO.*").Int(1352, 2));
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].msg.Find(3566)->strings.size(), 1u);
    // Removing needs no list, since channel and type are enough to find the record. The same
    // command a second time finds nothing, and the record of type 1 is still there at the end.
    ExpectDone(Send(Req(203).Str(3501, "DEMO.SVRCONN").Int(1352, 2).Int(1086, 7)), 203);
    ExpectFault(Send(Req(203).Str(3501, "DEMO.SVRCONN").Int(1352, 2).Int(1086, 7)), 203,
                JXRC_UNKNOWN_OBJECT_NAME);
    EXPECT_EQ(Send(Req(204).Str(3501, "*")).size(), 1u);
}

TEST_F(JxAdmCmd, AuthorityRecordsPerEntity) {
    // Grants 8, 10 and 11 to one entity. The next command must add to this record and not start a
    // second one.
    ExpectDone(Send(Req(90)
                        .Str(3067, "APP.*")
                        .Int(1016, JXOT_Q)
                        .StrList(3066, {"operators"}, 12)
                        .IntList(1116, {8, 10, 11})),
               90);
    // Parameter 1116 lists what to add and 1117 what to take away. Starting from 8, 10, 11, adding
    // 9 and removing 11 leaves 8, 9, 10, which the inquiry gives in ascending order.
    ExpectDone(Send(Req(90)
                        .Str(3067, "APP.*")
                        .Int(1016, JXOT_Q)
                        .StrList(3066, {"operators"}, 12)
                        .IntList(1116, {9})
                        .IntList(1117, {11})),
               90);
    auto r = Send(Req(87).Str(3067, "APP.*").Int(1016, JXOT_Q));
    ASSERT_EQ(r.size(), 1u);
    // Entities go in as a list under 3066 but come back one per reply as a single string under
    // 3068.
    EXPECT_EQ(r[0].Str(3068), "operators");
    EXPECT_EQ(r[0].Int(1118), 2);
    EXPECT_EQ(r[0].msg.Find(1115)->values, (std::vector<JXLONG>{8, 9, 10}));
    // A change without any entity has nobody to apply to. The fault names 3065, although the
    // commands in this test use the list 3066.
    ExpectFault(Send(Req(90).Str(3067, "APP.*").Int(1016, JXOT_Q)), 90, JXRCCF_COMMAND_FAILED,
                JXRCCF_CFST_PARM_ID_ERROR, 3065);
    ExpectDone(Send(Req(89).Str(3067, "APP.*").Int(1016, JXOT_Q).StrList(3066, {"operators"}, 12)),
               89);
    ExpectFault(Send(Req(87).Str(3067, "APP.*")), 87, JXRCCF_NONE_FOUND);
}

TEST_F(JxAdmCmd, StatusRecordsComeFromTheStoreAndAreMatchedByName) {
    // Makes a status record whose name is also its attribute 3501. Two records may share a name,
    // because one channel can run several instances.
    auto record = [](const char* name, const char* conname, JXLONG status) {
        JXAdmObject o;
        o.name = name;
        o.attrs[3501] = JXAdmValue::Str(name);
        o.attrs[1511] = JXAdmValue::Int(JXCHT_SVRCONN);
        o.attrs[3506] = JXAdmValue::Str(conname);
        o.attrs[1527] = JXAdmValue::Int(status);
        return o;
    };
    // The records are kept in a vector and not by name, so both instances of the first channel
    // survive.
    store.status[JXTAB_K_CHSTATUS] = {record("DEMO.SVRCONN", "127.0.0.1(40001)", 3),
                                      record("DEMO.SVRCONN", "127.0.0.1(40002)", 3),
                                      record("QM1.TO.QM2", "localhost(17402)", 5)};
    auto r = Send(Req(42).Str(3501, "DEMO.*").Int(1523, 1011));
    ASSERT_EQ(r.size(), 2u); // one reply per instance
    ExpectSet(r, 42);
    EXPECT_EQ(r[1].Str(3506), "127.0.0.1(40002)");
    // A status inquiry is also recorded as an operation, with its parameters, so a test can see
    // that the instance type 1523 reached the store.
    ASSERT_EQ(store.operations.size(), 1u);
    EXPECT_EQ(store.operations[0].parms.count(1523), 1u);
    // The star matches every channel name, and the pattern on 3506 then leaves the one record
    // whose value begins with localhost.
    auto one = Send(Req(42).Str(3501, "*").Str(3506, "localhost*"));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].Int(1527), 5);
    ExpectFault(Send(Req(42).Str(3501, "NONE.SUCH")), 42, JXRC_UNKNOWN_OBJECT_NAME);
}

TEST_F(JxAdmCmd, OperationsActOnObjectsThatExist) {
    // An operation looks up its object first, so the channel has to be there. The unknown name
    // below is refused before the store is asked to act and leaves no record.
    store.Add(JXTAB_K_CHANNEL, "SDR", "QM1.TO.QM2");
    ExpectDone(Send(Req(28).Str(3501, "QM1.TO.QM2")), 28);
    ExpectFault(Send(Req(28).Str(3501, "NO.SUCH")), 28, JXRC_UNKNOWN_OBJECT_NAME);
    // The reason set here becomes the result of the next operation, which is still recorded
    // although it fails. It must go back to 0 before a later command can succeed.
    store.actReason = JXRCCF_CHANNEL_NO_PARTNER;
    ExpectFault(Send(Req(26).Str(3501, "QM1.TO.QM2")), 26, JXRCCF_CHANNEL_NO_PARTNER);
    store.actReason = 0;
    ExpectDone(Send(Req(29).Str(3501, "QM1.TO.QM2").Int(1008, 1).Int(1527, 6)), 29);
    // The three are 28, 26 and 29, the failed 26 included. That is why index 2 is the stop with
    // its parameter 1527.
    ASSERT_EQ(store.operations.size(), 3u);
    EXPECT_EQ(store.operations[0].code, 28);
    EXPECT_EQ(store.operations[2].parms.at(1527).value, 6);
    // The value 5 is outside what parameter 1008 allows, so it is refused as a parameter fault
    // like those tested above.
    ExpectFault(Send(Req(29).Str(3501, "QM1.TO.QM2").Int(1008, 5)), 29, JXRCCF_COMMAND_FAILED,
                JXRCCF_ATTR_VALUE_ERROR, 1008);

    // Resetting statistics answers one row per queue, as the store gives them.
    JXAdmObject stats;
    stats.name = "APP.IN";
    stats.attrs[2016] = JXAdmValue::Str("APP.IN");
    stats.attrs[37] = JXAdmValue::Int(12);
    // The rows stay set until they are cleared. With none, an operation that ought to answer rows
    // is an error and not an empty success.
    store.actRows = {stats};
    auto r = Send(Req(17).Str(2016, "APP.*"));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].Int(37), 12);
    store.actRows.clear();
    ExpectFault(Send(Req(17).Str(2016, "APP.*")), 17, JXRCCF_NONE_FOUND);
}

TEST_F(JxAdmCmd, QueueManagerInquiryAndChange) {
    // The single entry 1009 asks for all attributes. A list of real ids, as used further down,
    // limits the reply to these, which is why 31 is missing there.
    auto r = Send(Req(2).IntList(1001, {1009}));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].Str(2015), "QM1");
    EXPECT_EQ(r[0].Int(32), JXPL_WINDOWS_NT);
    EXPECT_EQ(r[0].Int(31), 710);
    EXPECT_EQ(r[0].Int(33), 10000);
    EXPECT_EQ(r[0].Str(2003), "SYSTEM.ADMIN.COMMAND.QUEUE");
    ExpectDone(Send(Req(1).Int(47, 1).Str(2014, "demo")), 1);
    auto after = Send(Req(2).IntList(1001, {47, 2014}));
    EXPECT_EQ(after[0].Int(47), 1);
    EXPECT_EQ(after[0].Str(2014), "demo");
    EXPECT_EQ(after[0].msg.Find(31), nullptr);
    // Read-only attributes are not changed by a command.
    ExpectDone(Send(Req(1).Int(32, 3)), 1);
    EXPECT_EQ(Send(Req(2))[0].Int(32), JXPL_WINDOWS_NT);
    // A refresh raises an event for every object.
    size_t before = store.events.size();
    ExpectDone(Send(Req(16).Int(1016, JXOT_PROCESS)), 16);
    ASSERT_EQ(store.events.size(), before + 1);
    EXPECT_EQ(store.events.back().reason, 2370);
}

TEST_F(JxAdmCmd, IgnoredIdsUnlessParametersAreStrict) {
    Req req(13);
    // Holds one wanted name and four parameters that do not belong to the choice of objects. By
    // default the inquiry goes through in spite of them.
    req.Str(2016, "SYSTEM.DEFAULT.LOCAL.QUEUE")
        .Int(63, 0)
        .Str(10039, " ")
        .Int(1083, 0)
        .Str(2013, "a change on an inquiry");
    EXPECT_EQ(Send(req).size(), 1u);
    // Send makes a new server for each call, so the option holds from the next request on. The
    // same bytes now fail, and the first unexpected id, 63, is the one named.
    options.strictParams = true;
    auto r = Send(req);
    ExpectFault(r, 13, JXRCCF_COMMAND_FAILED, JXRCCF_CFIN_PARM_ID_ERROR, 63);
}

TEST_F(JxAdmCmd, PlatformOneObjectsOnlyOnPlatformOne) {
    // The fixture's store has another platform, and the command is refused for that reason even
    // though a star matches any name.
    ExpectFault(Send(Req(115).Str(2039, "*")), 115, JXRCCF_NOT_SUPPORTED_ON_PLATFORM);
    JXATStore xrs("QMZ1", JXPL_XRS);
    xrs.Add(JXTAB_K_CFSTRUCT, "CFSTRUCT", "APPLSTR1");
    // This server works on a store of its own, so the request cannot go through Send, which is
    // tied to the fixture's store and options.
    JXAdmServer server(xrs);
    Req req(115);
    req.Str(2039, "*");
    JXAdmReplies out;
    server.Handle(req.Data().data(), req.Data().size(), origin, &out);
    ASSERT_EQ(out.messages.size(), 1u);
    JXWPcfMessage m;
    size_t at = 0;
    ASSERT_EQ(JXWPcfParse(out.messages[0].data(), out.messages[0].size(), &m, &at), 0);
    EXPECT_EQ(m.header.CompCode, JXCC_OK);
    EXPECT_EQ(JXWText(m.Find(2039)->text), "APPLSTR1");
}

TEST_F(JxAdmCmd, SubscriptionsByNameOrId) {
    // The reference points into the store's map, so the id set here is part of the object that the
    // commands below find.
    JXAdmObject& sub = store.objects[JXTAB_K_SUB]["SYSTEM.DEFAULT.SUB"];
    sub.attrs[7016] = JXAdmValue::Bytes(std::string(24, '\x07'));
    auto r = Send(Req(176).Bytes(7016, std::string(24, '\x07')));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].Str(3152), "SYSTEM.DEFAULT.SUB");
    // An id that fits no subscription gives the reason of an empty search, not the one for an
    // unknown name.
    ExpectFault(Send(Req(176).Bytes(7016, std::string(24, '\x08'))), 176, JXRCCF_NONE_FOUND);
    // The change finds its object by id alone, and the inquiry by name afterwards shows that it
    // reached the same object.
    ExpectDone(Send(Req(178).Bytes(7016, std::string(24, '\x07')).Str(3159, "data")), 178);
    EXPECT_EQ(Send(Req(176).Str(3152, "SYSTEM.DEFAULT.SUB"))[0].Str(3159), "data");
    // With neither name nor id the fault names the missing name, 3152.
    ExpectFault(Send(Req(179)), 179, JXRCCF_COMMAND_FAILED, JXRCCF_CFST_PARM_ID_ERROR, 3152);
}

} // namespace
