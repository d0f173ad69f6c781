// The command-format reader against a table of well-formed and malformed messages, each with
// the reason it must give; and writer output read back.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "jxwpcf.h"

namespace {

// Builds messages from raw 32-bit words, parses them and compares the reason given, then does the
// same with what the writer makes. Message puts the words after a header exactly as given, so a
// table row can hold lengths and counts that contradict its bytes, and WithHeader spoils one
// header field. The later tests start from JXWPcfWriter output, which is read back, swapped to the
// other byte order and back, or overwritten at random. Words are copied in the host's byte order,
// and the checks on single bytes expect the least significant byte first.
std::vector<uint8_t> Message(const std::vector<std::vector<JXLONG>>& structures, JXLONG count) {
    JXCFH h = JXCFH_DEFAULT;
    h.Command = JXCMD_INQUIRE_Q;
    h.ParameterCount = count;
    std::vector<uint8_t> out(sizeof h);
    std::memcpy(out.data(), &h, sizeof h);
    for (const std::vector<JXLONG>& s : structures) {
        size_t at = out.size();
        out.resize(at + 4 * s.size());
        std::memcpy(out.data() + at, s.data(), 4 * s.size());
    }
    return out;
}

// Works on its own copy, so one good message can serve several rows. The field is a byte offset
// into the header: 0 is the type, 4 the length, 8 the version and 32 the parameter count.
std::vector<uint8_t> WithHeader(std::vector<uint8_t> m, size_t field, JXLONG value) {
    std::memcpy(m.data() + field, &value, 4);
    return m;
}

struct Row {
    const char* name;
    std::vector<uint8_t> bytes;
    // Zero where the message must parse.
    JXLONG reason;
};

TEST(JxWirePcf, TableOfMessages) {
    const JXLONG S = JXCFT_STRING, I = JXCFT_INTEGER, IL = JXCFT_INTEGER_LIST,
                 SL = JXCFT_STRING_LIST, B = JXCFT_BYTE_STRING;
    // The integer structure is four words, 16 bytes. The string structure is 24: a fixed part of
    // 20 and 4 bytes of text, which read "****" in either byte order.
    std::vector<uint8_t> good = Message({{I, 16, 20, 1}, {S, 24, 2016, 0, 4, 0x2A2A2A2A}}, 2);
    const Row rows[] = {
        {"well formed", good, 0},
        {"header only", Message({}, 0), 0},
        {"shorter than a header", std::vector<uint8_t>(20, 0), JXRCCF_CFH_LENGTH_ERROR},
        {"header length 40", WithHeader(good, 4, 40), JXRCCF_CFH_LENGTH_ERROR},
        {"header version 2", WithHeader(good, 8, 2), JXRCCF_CFH_VERSION_ERROR},
        {"header type 0", WithHeader(good, 0, 0), JXRCCF_CFH_TYPE_ERROR},
        {"more parameters counted than present", WithHeader(good, 32, 3),
         JXRCCF_CFH_PARM_COUNT_ERROR},
        {"negative parameter count", WithHeader(good, 32, -1), JXRCCF_CFH_PARM_COUNT_ERROR},
        {"unknown structure type", Message({{77, 16, 1, 1}}, 1), JXRCCF_STRUC_TYPE_ERROR},
        {"structure length 0", Message({{I, 0, 1, 1}}, 1), JXRCCF_STRUC_LENGTH_ERROR},
        {"structure shorter than its fixed part", Message({{S, 16, 1, 0, 0}}, 1),
         JXRCCF_STRUC_LENGTH_ERROR},
        {"structure length not a multiple of 4", Message({{I, 18, 1, 1, 0}}, 1),
         JXRCCF_STRUC_LENGTH_ERROR},
        {"structure past the end", Message({{I, 64, 1, 1}}, 1), JXRCCF_STRUC_LENGTH_ERROR},
        {"structure header cut short",
         [] {
             // The count promises one structure, but only 4 bytes follow the header, too few for
             // both a type and a length.
             std::vector<uint8_t> m = Message({}, 1);
             m.resize(m.size() + 4, 0);
             return m;
         }(),
         JXRCCF_STRUC_LENGTH_ERROR},
        {"string longer than its structure", Message({{S, 20, 2016, 0, 8}}, 1),
         JXRCCF_STRING_LENGTH_ERROR},
        {"negative string length", Message({{S, 24, 2016, 0, -1, 0}}, 1),
         JXRCCF_STRING_LENGTH_ERROR},
        {"integer list count past the room", Message({{IL, 20, 1002, 5, 9}}, 1),
         JXRCCF_LIST_COUNT_ERROR},
        {"integer list negative count", Message({{IL, 16, 1002, -2}}, 1), JXRCCF_LIST_COUNT_ERROR},
        {"string list count past the room", Message({{SL, 28, 2020, 0, 3, 4, 0}}, 1),
         JXRCCF_LIST_COUNT_ERROR},
        {"string list entry wider than the room", Message({{SL, 28, 2020, 0, 1, 8, 0}}, 1),
         JXRCCF_STRING_LENGTH_ERROR},
        {"byte string past its structure", Message({{B, 16, 7006, 4}}, 1),
         JXRCCF_STRING_LENGTH_ERROR},
        // A structure longer than it needs is accepted (TARVO's byte strings are).
        {"over-long structure", Message({{B, 24, 7006, 2, 0x0101, 0}}, 1), 0},
    };
    for (const Row& row : rows) {
        JXWPcfMessage m;
        size_t at = 0;
        EXPECT_EQ(JXWPcfParse(row.bytes.data(), row.bytes.size(), &m, &at), row.reason) << row.name;
    }
    JXWPcfMessage m;
    size_t at = 0;
    ASSERT_EQ(JXWPcfParse(good.data(), good.size(), &m, &at), 0);
    // Stops the test here if a parameter is missing, because the results of Find are dereferenced
    // below.
    ASSERT_EQ(m.parms.size(), 2u);
    EXPECT_EQ(m.Find(20)->value, 1);
    EXPECT_EQ(m.Find(2016)->text, "****");
}

TEST(JxWirePcf, WriterOutputReadsBack) {
    JXCFH h = JXCFH_DEFAULT;
    h.Type = JXCFT_RESPONSE;
    h.Command = JXCMD_INQUIRE_Q;
    JXWPcfWriter w(h);
    w.AddInt(20, 1);
    w.AddString(2016, "APP.IN");
    w.AddIntList(1002, {1, 2, 3});
    w.AddStringList(2020, {"A", "BBB"});
    w.AddBytes(7006, "\x00\x01\x02", 3);
    const std::vector<uint8_t>& bytes = w.Bytes();
    // The texts take 6, 6 and 3 bytes, so the total comes out even only if the writer pads.
    EXPECT_EQ(bytes.size() % 4, 0u);
    JXWPcfMessage m;
    size_t at = 0;
    ASSERT_EQ(JXWPcfParse(bytes.data(), bytes.size(), &m, &at), 0);
    EXPECT_EQ(m.header.ParameterCount, 5);
    EXPECT_EQ(m.Find(2016)->text, "APP.IN");
    EXPECT_EQ(m.Find(1002)->values, (std::vector<JXLONG>{1, 2, 3}));
    // Entries of a string list share one width: "A" comes back with two blanks to match "BBB".
    EXPECT_EQ(m.Find(2020)->strings, (std::vector<std::string>{"A  ", "BBB"}));
    EXPECT_EQ(m.Find(7006)->text, std::string("\x00\x01\x02", 3));
    // A string parameter is 20 bytes plus its text rounded up: "APP.IN" takes 28.
    EXPECT_EQ(JXLONG(bytes[36 + 16 + 4]) | JXLONG(bytes[36 + 16 + 5]) << 8, 28);
}

TEST(JxWirePcf, ByteOrderSwapRoundTripsAndRefusesBrokenMessages) {
    JXCFH h = JXCFH_DEFAULT;
    JXWPcfWriter w(h);
    w.AddInt(20, 1);
    w.AddString(2016, "Q");
    w.AddIntList(1002, {4, 5});
    w.AddStringList(2020, {"AB"});
    w.AddBytes(7006, "\x01\x02", 2);
    std::vector<uint8_t> native = w.Bytes();
    std::vector<uint8_t> b = native;
    // True turns the host's order into the other one; false brings it back.
    ASSERT_EQ(JXWPcfSwap(b.data(), b.size(), true), 0);
    EXPECT_EQ(b[3], 1); // the header's type, now most significant byte first
    EXPECT_EQ(b[0], 0);
    ASSERT_EQ(JXWPcfSwap(b.data(), b.size(), false), 0);
    EXPECT_EQ(b, native);
    // A message that does not parse is left alone.
    std::vector<uint8_t> broken = native;
    // Cuts into the last structure while its length still counts the lost bytes. The structures
    // before it are sound, so a swap that changed bytes as it went would show in the comparison
    // below.
    broken.resize(broken.size() - 8);
    std::vector<uint8_t> before = broken;
    EXPECT_NE(JXWPcfSwap(broken.data(), broken.size(), true), 0);
    EXPECT_EQ(broken, before);
}

TEST(JxWirePcf, MutatedMessagesAreHandledSafely) {
    JXCFH h = JXCFH_DEFAULT;
    JXWPcfWriter w(h);
    w.AddInt(20, 1);
    w.AddString(2016, "Q");
    w.AddStringList(2020, {"AB", "C"});
    w.AddIntList(1002, {4, 5});
    std::vector<uint8_t> seed = w.Bytes();
    // A fixed seed gives the same mutations on each run, so a failure can be repeated.
    std::mt19937 rng(5);
    for (int i = 0; i < 20000; ++i) {
        std::vector<uint8_t> b = seed;
        int edits = 1 + int(rng() % 3);
        for (int e = 0; e < edits; ++e) {
            size_t word = rng() % (b.size() / 4);
            // About a third of the values are arbitrary; the rest lie in 0 to 63, close to real
            // lengths and counts, so that they get past the first checks.
            JXLONG v = JXLONG(rng() % 3 == 0 ? rng() : rng() % 64);
            std::memcpy(b.data() + 4 * word, &v, 4);
        }
        if (rng() % 4 == 0) b.resize(rng() % b.size());
        JXWPcfMessage m;
        size_t at = 0;
        // The reason is not checked, since an edit may leave the message well formed.
        JXWPcfParse(b.data(), b.size(), &m, &at);
        EXPECT_LE(at, b.size());
        JXWPcfSwap(b.data(), b.size(), i % 2 == 0);
    }
}

} // namespace
