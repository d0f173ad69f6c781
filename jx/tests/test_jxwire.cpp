// The frame codec against a table of well-formed and malformed frames, each with the outcome
// the server acts on: parsed, an error reply (the connection stays), or a closed connection.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

#include "jxwahead.h"
#include "jxwire.h"
#include "jxwproto.h"

namespace {

// Builds frames by hand or with JXWBuilder and checks what the receiving side makes of them. Bytes
// pass first through JXWAssembler, which cuts whole frames out of a stream, and then through
// JXWReader, whose status has to be JXW_OK before its fields are used. Faults the assembler finds
// count as CLOSED, faults the reader finds as ERROR_REPLY. For read ahead, a valid frame is taken
// apart into fields, edited and built again, so that a row can break a single thing. The last test
// sends randomly damaged frames down the same path.
enum Outcome { PARSED, ERROR_REPLY, CLOSED, INCOMPLETE };

// What the server does with these bytes arriving on a connection.
Outcome Classify(const std::vector<uint8_t>& bytes) {
    JXWAssembler a;
    a.Feed(bytes.data(), bytes.size());
    std::vector<uint8_t> frame;
    int rc = a.Next(&frame);
    // This has to come before the general test below, because JXW_NEED_MORE is also different from
    // JXW_OK and a short read would otherwise count as CLOSED.
    if (rc == JXW_NEED_MORE) return INCOMPLETE;
    if (rc != JXW_OK) return CLOSED;
    JXWReader r(frame.data(), frame.size());
    return r.Status() == JXW_OK ? PARSED : ERROR_REPLY;
}

// Lays out the 16 header bytes: magic at 0, length at 4, the number 7 at 8, the operation at 12
// and two zero bytes at the end. The length counts the header itself, so a frame without fields
// says 16. It is written as given, whatever the real size, which lets a row declare a wrong one.
std::vector<uint8_t> Header(uint32_t length, uint16_t op = 1, const char* magic = "JXW1") {
    std::vector<uint8_t> b(16, 0);
    std::memcpy(b.data(), magic, 4);
    JXWPutU32(b.data() + 4, length);
    JXWPutU32(b.data() + 8, 7);
    JXWPutU16(b.data() + 12, op);
    return b;
}

// The declared length goes into the field header while actual decides how many bytes follow, so
// the two can disagree. The frame length always matches the bytes present: WithField(1, 100, 8)
// makes a frame of 16 + 8 + 8 = 32 bytes. The assembler therefore hands it out whole, and only the
// reader can object to the field.
std::vector<uint8_t> WithField(uint16_t tag, uint32_t declared, size_t actual, uint16_t zero = 0) {
    std::vector<uint8_t> f(8 + actual, 0xAB);
    JXWPutU16(f.data(), tag);
    JXWPutU16(f.data() + 2, zero);
    JXWPutU32(f.data() + 4, declared);
    std::vector<uint8_t> b = Header(uint32_t(16 + f.size()));
    b.insert(b.end(), f.begin(), f.end());
    return b;
}

// One field of each kind the builder writes here. The string of 3 bytes and the block of 5 are not
// multiples of four, so padding is exercised too.
std::vector<uint8_t> GoodFrame() {
    JXWBuilder b(5, 42);
    b.AddI32(1, -7);
    b.AddString(2, "QM1");
    b.AddBytes(3, "\x01\x02\x03\x04\x05", 5);
    b.AddI64(4, -1234567890123LL);
    return b.Finish();
}

struct Row {
    const char* name;
    std::vector<uint8_t> bytes;
    Outcome outcome;
};

TEST(JxWireFrame, TableOfFrames) {
    std::vector<uint8_t> good = GoodFrame();
    // The header still declares the full length, so the assembler waits for the 3 bytes cut off
    // instead of refusing the frame.
    std::vector<uint8_t> truncated(good.begin(), good.end() - 3);
    std::vector<uint8_t> badMagic = good;
    badMagic[3] = '2';
    // Two wrong bytes are enough to close the connection, before a whole header has arrived. A
    // field of 5 bytes needs 8 bytes of room: with 5 present it is refused, with 8 it parses. The
    // huge length guards against wrapping: 16 + 8 + 0xFFFFFFF0 in 32 bits comes to 8, which would
    // look as if it fitted.
    const Row rows[] = {
        {"well formed", good, PARSED},
        {"header only", Header(16), PARSED},
        {"zero length", Header(0), CLOSED},
        {"length below the header", Header(15), CLOSED},
        {"length above the maximum", Header(JXW_MAX_FRAME + 1), CLOSED},
        {"bad magic", badMagic, CLOSED},
        {"bad magic, first bytes only", {'X', 'X'}, CLOSED},
        {"short read of a good frame", truncated, INCOMPLETE},
        {"field header cut short",
         [] {
             // The frame is complete at its declared 20 bytes, but the 4 bytes after the header
             // cannot hold a field header of 8.
             std::vector<uint8_t> b = Header(20);
             b.resize(20, 0);
             return b;
         }(),
         ERROR_REPLY},
        {"field past the end", WithField(1, 100, 8), ERROR_REPLY},
        {"field padding missing", WithField(1, 5, 5), ERROR_REPLY},
        {"field padding present", WithField(1, 5, 8), PARSED},
        {"reserved half-word set", WithField(1, 4, 4, 1), ERROR_REPLY},
        {"field of length 0", WithField(9, 0, 0), PARSED},
        {"huge field length", WithField(1, 0xFFFFFFF0u, 8), ERROR_REPLY},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Classify(row.bytes), row.outcome) << row.name;
}

TEST(JxWireFrame, FieldsRoundTripWithTheirSizesChecked) {
    std::vector<uint8_t> good = GoodFrame();
    JXWReader r(good.data(), good.size());
    ASSERT_EQ(r.Status(), JXW_OK);
    EXPECT_EQ(r.Header().op, 5);
    EXPECT_EQ(r.Header().requestId, 42u);
    int32_t i = 0;
    int64_t l = 0;
    std::string s;
    EXPECT_EQ(r.GetI32(1, &i), JXW_OK);
    EXPECT_EQ(i, -7);
    EXPECT_EQ(r.GetI64(4, &l), JXW_OK);
    EXPECT_EQ(l, -1234567890123LL);
    EXPECT_EQ(r.GetString(2, &s, 48), JXW_OK);
    EXPECT_EQ(s, "QM1");
    // A wrong size or a missing field is an error, never a partial read.
    EXPECT_EQ(r.GetI32(2, &i), JXW_BAD_SIZE);
    // "QM1" has 3 bytes and the limit is 2. The string is refused, not cut to fit.
    EXPECT_EQ(r.GetString(2, &s, 2), JXW_BAD_SIZE);
    EXPECT_EQ(r.GetI32(99, &i), JXW_MISSING);
    // Only the absence of the field brings in the default 5, and that counts as success.
    EXPECT_EQ(r.GetI32Or(99, 5, &i), JXW_OK);
    EXPECT_EQ(i, 5);
    uint8_t fixed[5];
    EXPECT_EQ(r.GetFixed(3, fixed, 5), JXW_OK);
    // The size has to match exactly, so asking for 4 of the 5 bytes fails too.
    EXPECT_EQ(r.GetFixed(3, fixed, 4), JXW_BAD_SIZE);
    // A length that disagrees with the buffer is refused.
    JXWReader shorter(good.data(), good.size() - 4);
    EXPECT_NE(shorter.Status(), JXW_OK);
}

TEST(JxWireFrame, AssemblerHandsOutFramesHoweverTheReadsAreSplit) {
    std::vector<uint8_t> stream;
    for (int i = 0; i < 5; ++i) {
        JXWBuilder b(uint16_t(i + 1), uint32_t(i));
        // The strings have 0, 37, 74, 111 and 148 bytes, so the frames differ in size and the
        // first carries an empty field.
        b.AddString(1, std::string(size_t(i * 37), 'x'));
        const std::vector<uint8_t>& f = b.Finish();
        stream.insert(stream.end(), f.begin(), f.end());
    }
    std::mt19937 rng(3);
    for (int round = 0; round < 50; ++round) {
        JXWAssembler a;
        std::vector<uint8_t> frame;
        int seen = 0;
        size_t at = 0;
        while (at < stream.size()) {
            // Each read brings 1 to 40 bytes, fewer than the longer frames have, so those are
            // spread over several reads and the cuts fall in different places each round.
            size_t n = std::min<size_t>(stream.size() - at, 1 + rng() % 40);
            a.Feed(stream.data() + at, n);
            at += n;
            // One read can finish a frame and bring the start of the next, so frames are taken
            // until Next has no whole one left.
            while (a.Next(&frame) == JXW_OK) {
                JXWReader r(frame.data(), frame.size());
                ASSERT_EQ(r.Status(), JXW_OK);
                // The operations were numbered 1 to 5 in stream order, so a lost, repeated or
                // reordered frame shows here.
                EXPECT_EQ(r.Header().op, seen + 1);
                ++seen;
            }
        }
        EXPECT_EQ(seen, 5);
        // Every byte fed belonged to a whole frame, so nothing may be left waiting.
        EXPECT_FALSE(a.Partial());
    }
}

// The frames of read ahead as fields in order, so that a row can take one out, change it or add
// one before they are made a frame.
struct AheadField {
    uint16_t tag;
    std::vector<uint8_t> bytes;
};
using AheadFields = std::vector<AheadField>;

// Writes through the codec's own JXWPutU32, so the byte order is the one a reader expects. A
// negative value keeps its bit pattern: -1 becomes 0xFFFFFFFF.
std::vector<uint8_t> I32Bytes(int32_t v) {
    std::vector<uint8_t> b(4);
    JXWPutU32(b.data(), uint32_t(v));
    return b;
}

// The low half goes first: 0x100000002 is written as the word 2 followed by the word 1.
std::vector<uint8_t> I64Bytes(int64_t v) {
    std::vector<uint8_t> b(8);
    JXWPutU32(b.data(), uint32_t(uint64_t(v)));
    JXWPutU32(b.data() + 4, uint32_t(uint64_t(v) >> 32));
    return b;
}

// The fields an AHEAD frame of the sample message has, as JXWBuildAhead writes them.
AheadFields SampleAheadFields(const JXWAheadMessage& m) {
    JXWBuilder b;
    JXWBuildAhead(b, m);
    const std::vector<uint8_t>& frame = b.Finish();
    JXWReader r(frame.data(), frame.size());
    AheadFields fields;
    // The reader's fields point into the frame, which does not outlive this function, so their
    // bytes are copied.
    for (const JXWField& f : r.Fields())
        fields.push_back({f.tag, std::vector<uint8_t>(f.data, f.data + f.length)});
    return fields;
}

// Adds the fields as raw bytes in the order given, without checking them against their tags, so a
// field of a wrong size still gives a frame with consistent lengths. An empty list gives a frame
// with only a header.
std::vector<uint8_t> FrameOf(uint16_t op, const AheadFields& fields) {
    JXWBuilder b(op, 0);
    for (const AheadField& f : fields)
        b.AddBytes(f.tag, f.bytes.data(), f.bytes.size());
    return b.Finish();
}

// Replaces the bytes of every field with this tag and may change their size. A tag that is not
// there changes nothing.
void SetField(AheadFields* fields, uint16_t tag, std::vector<uint8_t> bytes) {
    for (AheadField& f : *fields)
        if (f.tag == tag) f.bytes = bytes;
}

void DropField(AheadFields* fields, uint16_t tag) {
    // The decrement after an erase makes the loop look again at the same index, where the next
    // field has moved. At index 0 the unsigned value wraps around and the loop's increment brings
    // it back to 0.
    for (size_t i = 0; i < fields->size(); ++i)
        if ((*fields)[i].tag == tag) fields->erase(fields->begin() + long(i--));
}

// The message only points at the caller's data, so that vector has to outlive it and stay
// unchanged until the frame is built.
JXWAheadMessage SampleAhead(const std::vector<uint8_t>& data) {
    JXWAheadMessage m;
    m.hobj = 77;
    // The number needs more than 32 bits: if its upper half were lost, it would come back as 2.
    m.mark = JXWAheadMark{3, 0x100000002LL};
    m.cc = 1;
    m.reason = 2110;
    m.md.Priority = 7;
    // The text is exactly 24 bytes long, so the identifier is filled without a terminator. The
    // token below is filled the same way with 16.
    std::memcpy(m.md.MsgId, "ahead-message-id-0000001", 24);
    m.recoded = true;
    m.encoding = 273;
    m.ccsid = 500;
    m.data = data.data();
    m.length = uint32_t(data.size());
    m.resolvedQName = "TARVO.REPLY.0001";
    std::memcpy(m.msgToken, "token-0123456789", 16);
    std::memcpy(m.groupStatus, "GSX", 3);
    return m;
}

// A message sent ahead is read back as it was written; a field missing, of the wrong size or
// out of its bounds refuses the frame before any field is used.
TEST(JxWireAhead, AheadFramesRoundTripAndMalformedOnesAreRefused) {
    // The zero in the middle would cut the data at 4 bytes if it were handled as a C string. The 7
    // bytes also need padding, which must not be counted in the length read back.
    std::vector<uint8_t> data = {'d', 'a', 't', 'a', 0, 1, 2};
    JXWAheadMessage m = SampleAhead(data);
    JXWBuilder b;
    JXWBuildAhead(b, m);
    std::vector<uint8_t> frame = b.Finish();
    JXWReader r(frame.data(), frame.size());
    JXWAheadMessage got;
    ASSERT_EQ(JXWReadAhead(r, &got), JXW_OK);
    EXPECT_EQ(got.hobj, 77);
    EXPECT_EQ(got.mark.epoch, 3u);
    EXPECT_EQ(got.mark.seq, 0x100000002ull);
    EXPECT_EQ(got.cc, 1);
    EXPECT_EQ(got.reason, 2110);
    EXPECT_EQ(std::memcmp(&got.md, &m.md, sizeof m.md), 0);
    EXPECT_TRUE(got.recoded);
    EXPECT_EQ(got.encoding, 273);
    EXPECT_EQ(got.ccsid, 500);
    EXPECT_EQ(std::vector<uint8_t>(got.data, got.data + got.length), data);
    // The data read back is a view into the frame and not a copy, so the frame has to live as long
    // as the message is used.
    EXPECT_GE(got.data, frame.data());
    EXPECT_LE(got.data + got.length, frame.data() + frame.size());
    EXPECT_EQ(got.resolvedQName, "TARVO.REPLY.0001");
    EXPECT_EQ(std::memcmp(got.msgToken, "token-0123456789", 16), 0);
    EXPECT_EQ(std::memcmp(got.groupStatus, "GSX", 3), 0);

    struct Row {
        const char* name;
        std::function<void(AheadFields*)> edit;
        uint16_t op;
    };
    // Each row spoils one thing in a frame that is otherwise valid. The number of 4 bytes holds 5,
    // a value that would be accepted, so only its width can refuse it. The data length of 6
    // disagrees with the 7 bytes the sample carries. The first row leaves the fields alone and
    // changes only the operation.
    const Row rows[] = {
        {"another operation", [](AheadFields*) {}, JXWOP_GET},
        {"no handle", [](AheadFields* f) { DropField(f, JXWT_HOBJ); }, JXWOP_AHEAD},
        {"no stream", [](AheadFields* f) { DropField(f, JXWT_AHEAD_EPOCH); }, JXWOP_AHEAD},
        {"no number", [](AheadFields* f) { DropField(f, JXWT_AHEAD_SEQ); }, JXWOP_AHEAD},
        {"no descriptor", [](AheadFields* f) { DropField(f, JXWT_MD); }, JXWOP_AHEAD},
        {"no data", [](AheadFields* f) { DropField(f, JXWT_DATA); }, JXWOP_AHEAD},
        {"no data length", [](AheadFields* f) { DropField(f, JXWT_DATALEN); }, JXWOP_AHEAD},
        {"descriptor cut short",
         [](AheadFields* f) { SetField(f, JXWT_MD, std::vector<uint8_t>(363, 0)); }, JXWOP_AHEAD},
        {"stream 0", [](AheadFields* f) { SetField(f, JXWT_AHEAD_EPOCH, I32Bytes(0)); },
         JXWOP_AHEAD},
        {"number 0", [](AheadFields* f) { SetField(f, JXWT_AHEAD_SEQ, I64Bytes(0)); },
         JXWOP_AHEAD},
        {"number below 0", [](AheadFields* f) { SetField(f, JXWT_AHEAD_SEQ, I64Bytes(-5)); },
         JXWOP_AHEAD},
        {"number of 4 bytes", [](AheadFields* f) { SetField(f, JXWT_AHEAD_SEQ, I32Bytes(5)); },
         JXWOP_AHEAD},
        {"a failure", [](AheadFields* f) { SetField(f, JXWT_CC, I32Bytes(2)); }, JXWOP_AHEAD},
        {"a reason below 0", [](AheadFields* f) { SetField(f, JXWT_REASON, I32Bytes(-1)); },
         JXWOP_AHEAD},
        {"data longer than it says",
         [](AheadFields* f) { SetField(f, JXWT_DATALEN, I32Bytes(6)); }, JXWOP_AHEAD},
        {"data length below 0", [](AheadFields* f) { SetField(f, JXWT_DATALEN, I32Bytes(-1)); },
         JXWOP_AHEAD},
        {"coding cut short",
         [](AheadFields* f) { SetField(f, JXWT_AHEAD_CODING, std::vector<uint8_t>(4, 0)); },
         JXWOP_AHEAD},
        {"queue name of 49",
         [](AheadFields* f) { SetField(f, JXWT_RES_Q, std::vector<uint8_t>(49, 'Q')); },
         JXWOP_AHEAD},
        {"token cut short",
         [](AheadFields* f) { SetField(f, JXWT_MSG_TOKEN, std::vector<uint8_t>(15, 0)); },
         JXWOP_AHEAD},
    };
    for (const Row& row : rows) {
        // The fields are made anew for each row because the edit changes them in place.
        AheadFields fields = SampleAheadFields(m);
        row.edit(&fields);
        std::vector<uint8_t> bad = FrameOf(row.op, fields);
        JXWReader br(bad.data(), bad.size());
        JXWAheadMessage out;
        // A value no row writes, so any store into the message's handle before the refusal would
        // show.
        out.hobj = -9;
        EXPECT_NE(JXWReadAhead(br, &out), JXW_OK) << row.name;
        EXPECT_EQ(out.hobj, -9) << row.name << ": nothing is written out of a refused frame";
    }
}

// What the client handed out, the window a get grants and the place a reply names.
TEST(JxWireAhead, TakenGrantAndMarkAreReadWithinTheirBounds) {
    JXWBuilder b;
    JXWBuildTaken(b, 12, JXWAheadMark{4, 99});
    std::vector<uint8_t> taken = b.Finish();
    JXWReader tr(taken.data(), taken.size());
    int32_t hobj = 0;
    JXWAheadMark mark;
    ASSERT_EQ(JXWReadTaken(tr, &hobj, &mark), JXW_OK);
    EXPECT_EQ(hobj, 12);
    EXPECT_EQ(mark.epoch, 4u);
    EXPECT_EQ(mark.seq, 99u);

    struct MarkRow {
        const char* name;
        uint16_t op;
        AheadFields fields;
        bool ok;
    };
    // A taken mark needs the handle, the stream and a number of at least 1. Number 0 is refused
    // here, while the mark in a get's reply further down may carry it.
    const MarkRow takenRows[] = {
        {"well formed", JXWOP_TAKEN,
         {{JXWT_HOBJ, I32Bytes(1)}, {JXWT_AHEAD_EPOCH, I32Bytes(1)}, {JXWT_AHEAD_SEQ, I64Bytes(1)}},
         true},
        {"another operation", JXWOP_CLOSE,
         {{JXWT_HOBJ, I32Bytes(1)}, {JXWT_AHEAD_EPOCH, I32Bytes(1)}, {JXWT_AHEAD_SEQ, I64Bytes(1)}},
         false},
        {"nothing taken", JXWOP_TAKEN,
         {{JXWT_HOBJ, I32Bytes(1)}, {JXWT_AHEAD_EPOCH, I32Bytes(1)}, {JXWT_AHEAD_SEQ, I64Bytes(0)}},
         false},
        {"no stream", JXWOP_TAKEN, {{JXWT_HOBJ, I32Bytes(1)}, {JXWT_AHEAD_SEQ, I64Bytes(1)}}, false},
        {"no handle", JXWOP_TAKEN,
         {{JXWT_AHEAD_EPOCH, I32Bytes(1)}, {JXWT_AHEAD_SEQ, I64Bytes(1)}}, false},
    };
    for (const MarkRow& row : takenRows) {
        std::vector<uint8_t> f = FrameOf(row.op, row.fields);
        JXWReader r(f.data(), f.size());
        // Only the result is compared, so it does not matter that hobj and mark are shared between
        // the rows.
        EXPECT_EQ(JXWReadTaken(r, &hobj, &mark) == JXW_OK, row.ok) << row.name;
    }

    struct GrantRow {
        const char* name;
        AheadFields fields;
        int status;
        int32_t window;
    };
    // Window and bytes come together or not at all. With neither, the read succeeds and the window
    // is 0, the same as an explicit 0. A window runs from 0 to JXW_AHEAD_MAX_WINDOW and a window
    // of 5 needs at least 1 byte, at most JXW_AHEAD_MAX_BYTES; the rows sit on these limits and
    // one step beyond.
    const GrantRow grantRows[] = {
        {"none asked", {}, JXW_OK, 0},
        {"a window", {{JXWT_AHEAD_WINDOW, I32Bytes(64)}, {JXWT_AHEAD_BYTES, I32Bytes(1 << 20)}},
         JXW_OK, 64},
        {"window 0", {{JXWT_AHEAD_WINDOW, I32Bytes(0)}, {JXWT_AHEAD_BYTES, I32Bytes(1)}}, JXW_OK, 0},
        {"the largest", {{JXWT_AHEAD_WINDOW, I32Bytes(JXW_AHEAD_MAX_WINDOW)},
                          {JXWT_AHEAD_BYTES, I32Bytes(JXW_AHEAD_MAX_BYTES)}}, JXW_OK,
         JXW_AHEAD_MAX_WINDOW},
        {"a window without bytes", {{JXWT_AHEAD_WINDOW, I32Bytes(64)}}, JXW_BAD_SIZE, 0},
        {"bytes without a window", {{JXWT_AHEAD_BYTES, I32Bytes(64)}}, JXW_BAD_SIZE, 0},
        {"window below 0", {{JXWT_AHEAD_WINDOW, I32Bytes(-1)}, {JXWT_AHEAD_BYTES, I32Bytes(9)}},
         JXW_BAD_SIZE, 0},
        {"window too large",
         {{JXWT_AHEAD_WINDOW, I32Bytes(JXW_AHEAD_MAX_WINDOW + 1)}, {JXWT_AHEAD_BYTES, I32Bytes(9)}},
         JXW_BAD_SIZE, 0},
        {"no bytes", {{JXWT_AHEAD_WINDOW, I32Bytes(5)}, {JXWT_AHEAD_BYTES, I32Bytes(0)}},
         JXW_BAD_SIZE, 0},
        {"too many bytes",
         {{JXWT_AHEAD_WINDOW, I32Bytes(5)}, {JXWT_AHEAD_BYTES, I32Bytes(JXW_AHEAD_MAX_BYTES + 1)}},
         JXW_BAD_SIZE, 0},
        {"a window of 8 bytes",
         {{JXWT_AHEAD_WINDOW, I64Bytes(5)}, {JXWT_AHEAD_BYTES, I32Bytes(9)}}, JXW_BAD_SIZE, 0},
    };
    for (const GrantRow& row : grantRows) {
        std::vector<uint8_t> f = FrameOf(JXWOP_GET, row.fields);
        JXWReader r(f.data(), f.size());
        JXWAheadGrant grant;
        // No row expects -3, so it shows both that a refusal leaves the window alone and that a
        // grant with no fields really sets it to 0.
        grant.window = -3;
        EXPECT_EQ(JXWReadAheadGrant(r, &grant), row.status) << row.name;
        if (row.status == JXW_OK) {
            EXPECT_EQ(grant.window, row.window) << row.name;
        } else {
            EXPECT_EQ(grant.window, -3) << row.name << ": nothing is written out of a refusal";
        }
    }

    // The place a get's reply names: absent when no stream runs.
    std::vector<uint8_t> none = FrameOf(JXWOP_GET | JXW_REPLY, {{JXWT_CC, I32Bytes(0)}});
    JXWReader nr(none.data(), none.size());
    // An absent mark has a result of its own, so a caller can tell a reply without a stream from
    // one whose mark is malformed.
    EXPECT_EQ(JXWReadAheadMark(nr, &mark), JXW_MISSING);
    std::vector<uint8_t> zero = FrameOf(
        JXWOP_GET | JXW_REPLY, {{JXWT_AHEAD_EPOCH, I32Bytes(0)}, {JXWT_AHEAD_SEQ, I64Bytes(0)}});
    JXWReader zr(zero.data(), zero.size());
    EXPECT_EQ(JXWReadAheadMark(zr, &mark), JXW_BAD_SIZE);
    // Stream 2 with number 0 is accepted, while stream 0 above is not: the stream has to be real,
    // but it may not have sent a message yet.
    std::vector<uint8_t> sent = FrameOf(
        JXWOP_GET | JXW_REPLY, {{JXWT_AHEAD_EPOCH, I32Bytes(2)}, {JXWT_AHEAD_SEQ, I64Bytes(0)}});
    JXWReader sr(sent.data(), sent.size());
    ASSERT_EQ(JXWReadAheadMark(sr, &mark), JXW_OK) << "a stream that has sent nothing yet";
    EXPECT_EQ(mark.epoch, 2u);
    EXPECT_EQ(mark.seq, 0u);
}

// Random mutations of valid frames must never crash or read out of bounds (the sanitizer build
// runs this), and whatever parses must still be consistent with its own lengths.
TEST(JxWireFrame, MutatedFramesAreHandledSafely) {
    std::vector<uint8_t> aheadData(40, 'a');
    JXWBuilder ahead;
    JXWBuildAhead(ahead, SampleAhead(aheadData));
    // Four valid frames to start from: mixed fields, a bare header, a padded field and a read
    // ahead message, which gives JXWReadAhead something close to valid to work on.
    std::vector<std::vector<uint8_t>> seeds = {GoodFrame(), Header(16), WithField(1, 5, 8),
                                               ahead.Finish()};
    std::mt19937 rng(11);
    // The variable sets the number of rounds, 20000 without it. The generator has a fixed seed, so
    // a longer run repeats the shorter one's rounds and then goes on.
    const char* env = std::getenv("JX_FUZZ_ITERATIONS");
    long iterations = env ? std::atol(env) : 20000;
    for (long i = 0; i < iterations; ++i) {
        // Works on a copy, so damage does not build up in the seeds from one round to the next.
        std::vector<uint8_t> b = seeds[size_t(rng()) % seeds.size()];
        int edits = 1 + int(rng() % 4);
        for (int e = 0; e < edits; ++e) {
            switch (rng() % 4) {
            case 0:
                b[rng() % b.size()] = uint8_t(rng());
                break;
            case 1:
                // The new size is between 0 and 7 bytes more than the old one, so this both cuts
                // and extends. Bytes added by one resize share a single value.
                b.resize(rng() % (b.size() + 8), uint8_t(rng()));
                break;
            case 2:
                // Overwrites one whole word at a multiple of 4, where the magic and the length
                // fields lie. With 10 bytes there are two such words, at 0 and 4, so the write
                // ends by byte 8 and stays inside the buffer.
                if (b.size() >= 8)
                    JXWPutU32(b.data() + 4 * (rng() % (b.size() / 4)), uint32_t(rng()));
                break;
            case 3:
                b.insert(b.begin() + long(rng() % (b.size() + 1)), uint8_t(rng()));
                break;
            }
            // A resize can leave nothing, and the next edit may take a remainder by the size, so
            // at least one byte is kept.
            if (b.empty()) b.push_back(0);
        }
        JXWAssembler a;
        a.Feed(b.data(), b.size());
        std::vector<uint8_t> frame;
        // Frames that are refused or still incomplete end the round here. Only what the assembler
        // and then the reader accept is held to the bounds below.
        if (a.Next(&frame) != JXW_OK) continue;
        JXWReader r(frame.data(), frame.size());
        if (r.Status() != JXW_OK) continue;
        for (const JXWField& f : r.Fields()) {
            // Each field, from its first byte to its declared end, has to lie within the frame, or
            // code that trusts its length would read outside it.
            ASSERT_GE(f.data, frame.data());
            ASSERT_LE(f.data + f.length, frame.data() + frame.size());
        }
        JXWAheadMessage m;
        // Most accepted frames are not read ahead messages and fail here, which is fine. When one
        // does read, its data pointer is checked as well, since it points into the same frame.
        if (JXWReadAhead(r, &m) == JXW_OK) {
            ASSERT_GE(m.data, frame.data());
            ASSERT_LE(m.data + m.length, frame.data() + frame.size());
        }
    }
}

} // namespace
