// The frame codec against a table of well-formed and malformed frames, each with the outcome
// the server acts on: parsed, an error reply (the connection stays), or a closed connection.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "jxwire.h"

namespace {

enum Outcome { PARSED, ERROR_REPLY, CLOSED, INCOMPLETE };

// What the server does with these bytes arriving on a connection.
Outcome Classify(const std::vector<uint8_t>& bytes) {
    JXWAssembler a;
    a.Feed(bytes.data(), bytes.size());
    std::vector<uint8_t> frame;
    int rc = a.Next(&frame);
    if (rc == JXW_NEED_MORE) return INCOMPLETE;
    if (rc != JXW_OK) return CLOSED;
    JXWReader r(frame.data(), frame.size());
    return r.Status() == JXW_OK ? PARSED : ERROR_REPLY;
}

std::vector<uint8_t> Header(uint32_t length, uint16_t op = 1, const char* magic = "JXW1") {
    std::vector<uint8_t> b(16, 0);
    std::memcpy(b.data(), magic, 4);
    JXWPutU32(b.data() + 4, length);
    JXWPutU32(b.data() + 8, 7);
    JXWPutU16(b.data() + 12, op);
    return b;
}

std::vector<uint8_t> WithField(uint16_t tag, uint32_t declared, size_t actual, uint16_t zero = 0) {
    std::vector<uint8_t> f(8 + actual, 0xAB);
    JXWPutU16(f.data(), tag);
    JXWPutU16(f.data() + 2, zero);
    JXWPutU32(f.data() + 4, declared);
    std::vector<uint8_t> b = Header(uint32_t(16 + f.size()));
    b.insert(b.end(), f.begin(), f.end());
    return b;
}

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
    std::vector<uint8_t> truncated(good.begin(), good.end() - 3);
    std::vector<uint8_t> badMagic = good;
    badMagic[3] = '2';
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
    EXPECT_EQ(r.GetString(2, &s, 2), JXW_BAD_SIZE);
    EXPECT_EQ(r.GetI32(99, &i), JXW_MISSING);
    EXPECT_EQ(r.GetI32Or(99, 5, &i), JXW_OK);
    EXPECT_EQ(i, 5);
    uint8_t fixed[5];
    EXPECT_EQ(r.GetFixed(3, fixed, 5), JXW_OK);
    EXPECT_EQ(r.GetFixed(3, fixed, 4), JXW_BAD_SIZE);
    // A length that disagrees with the buffer is refused.
    JXWReader shorter(good.data(), good.size() - 4);
    EXPECT_NE(shorter.Status(), JXW_OK);
}

TEST(JxWireFrame, AssemblerHandsOutFramesHoweverTheReadsAreSplit) {
    std::vector<uint8_t> stream;
    for (int i = 0; i < 5; ++i) {
        JXWBuilder b(uint16_t(i + 1), uint32_t(i));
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
            size_t n = std::min<size_t>(stream.size() - at, 1 + rng() % 40);
            a.Feed(stream.data() + at, n);
            at += n;
            while (a.Next(&frame) == JXW_OK) {
                JXWReader r(frame.data(), frame.size());
                ASSERT_EQ(r.Status(), JXW_OK);
                EXPECT_EQ(r.Header().op, seen + 1);
                ++seen;
            }
        }
        EXPECT_EQ(seen, 5);
        EXPECT_FALSE(a.Partial());
    }
}

// Random mutations of valid frames must never crash or read out of bounds (the sanitizer build
// runs this), and whatever parses must still be consistent with its own lengths.
TEST(JxWireFrame, MutatedFramesAreHandledSafely) {
    std::vector<std::vector<uint8_t>> seeds = {GoodFrame(), Header(16), WithField(1, 5, 8)};
    std::mt19937 rng(11);
    const char* env = std::getenv("JX_FUZZ_ITERATIONS");
    long iterations = env ? std::atol(env) : 20000;
    for (long i = 0; i < iterations; ++i) {
        std::vector<uint8_t> b = seeds[size_t(rng()) % seeds.size()];
        int edits = 1 + int(rng() % 4);
        for (int e = 0; e < edits; ++e) {
            switch (rng() % 4) {
            case 0:
                b[rng() % b.size()] = uint8_t(rng());
                break;
            case 1:
                b.resize(rng() % (b.size() + 8), uint8_t(rng()));
                break;
            case 2:
                if (b.size() >= 8)
                    JXWPutU32(b.data() + 4 * (rng() % (b.size() / 4)), uint32_t(rng()));
                break;
            case 3:
                b.insert(b.begin() + long(rng() % (b.size() + 1)), uint8_t(rng()));
                break;
            }
            if (b.empty()) b.push_back(0);
        }
        JXWAssembler a;
        a.Feed(b.data(), b.size());
        std::vector<uint8_t> frame;
        if (a.Next(&frame) != JXW_OK) continue;
        JXWReader r(frame.data(), frame.size());
        if (r.Status() != JXW_OK) continue;
        for (const JXWField& f : r.Fields()) {
            ASSERT_GE(f.data, frame.data());
            ASSERT_LE(f.data + f.length, frame.data() + frame.size());
        }
    }
}

} // namespace
