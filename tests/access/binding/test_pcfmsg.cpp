// Command messages: the bytes the builder writes, round trips through the reader and the
// finder, and malformed messages, each read at the very end of readable memory.
#include "pcfmsg.h"

#include "cs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Little helpers that lay out expected structures: words and raw text.
struct Layout {
    // Words go in with the machine's own byte order, because w copies the int32_t as it lies in
    // memory. Both calls return the Layout itself, so a whole structure can be written as one
    // chain.
    Bytes bytes;
    Layout& w(int32_t v) {
        uint8_t b[4];
        memcpy(b, &v, 4);
        bytes.insert(bytes.end(), b, b + 4);
        return *this;
    }
    Layout& t(const std::string& s) {
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    // Fills with zeros up to the next multiple of 4, counted from the start of this Layout, and
    // adds nothing when the size already fits. A string structure holding "ABCDE" has 20 + 5 = 25
    // bytes and is padded to 28.
    Layout& pad() {
        while (bytes.size() % 4)
            bytes.push_back(0);
        return *this;
    }
};

// A message laid out by hand: the 36-byte header with the given count, then the structures.
Bytes Message(int32_t count, const Bytes& body, int32_t command = 13) {
    Layout l;
    // Nine words make the 36 bytes, with the count in the last one at offset 32. The first word is
    // 2 here, while the builder writes 1, so the reader tests also cover a header the builder did
    // not make.
    l.w(2).w(36).w(1).w(command).w(1).w(1).w(0).w(0).w(count);
    Bytes out = l.bytes;
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Copies bytes to the end of a readable page followed by an inaccessible one, so that any
// read past the message faults.
class GuardedCopy {
  public:
    explicit GuardedCopy(const Bytes& bytes) {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        page = info.dwPageSize;
        // Rounds the message up to whole pages and adds one page for the guard. With 4096-byte
        // pages, 36 bytes give 4096 + 4096 = 8192, and an empty message gives 4096, the guard page
        // alone.
        size_t span = (bytes.size() + page - 1) / page * page + page;
        base = static_cast<uint8_t*>(
            VirtualAlloc(nullptr, span, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        DWORD old;
        VirtualProtect(base + span - page, page, PAGE_NOACCESS, &old);
        // The last byte of the message lies directly before the guard page. For an empty message
        // this is the address of the guard page itself, so reading even one byte through it
        // faults.
        data = base + span - page - bytes.size();
        memcpy(data, bytes.data(), bytes.size());
        length = static_cast<int32_t>(bytes.size());
    }
    // MEM_RELEASE demands a size of 0 and the exact address VirtualAlloc returned, which is why
    // base is kept beside data.
    ~GuardedCopy() { VirtualFree(base, 0, MEM_RELEASE); }
    uint8_t* data;
    int32_t length;

  private:
    uint8_t* base;
    size_t page;
};

// What one PCFMsgNext answered.
struct Parm {
    // The value stays empty for a marker, for a null value and for a failed call. If the message
    // could not be opened, cc and reason hold that failure and the other numbers are 0.
    int32_t cc, reason, type, id, count, length;
    Bytes value;
};

// Collects the answers up to and including the first one with a nonzero cc, so a good message of n
// parameters gives n + 1 entries, the last carrying PCF_RC_NO_MORE_PARMS. The limit ends the loop
// should the reader keep answering without a failure. A message that cannot be opened gives one
// entry.
std::vector<Parm> ReadAll(const void* message, int32_t length, int limit = 100) {
    PCFMsgCursor cursor;
    int32_t cc, reason;
    PCFMsgOpen(&cursor, message, length, &cc, &reason);
    std::vector<Parm> out;
    if (cc) {
        out.push_back({cc, reason, 0, 0, 0, 0, {}});
        return out;
    }
    for (int i = 0; i < limit; i++) {
        Parm p = {};
        void* value = nullptr;
        PCFMsgNext(&cursor, &p.count, &p.length, &p.type, &p.id, &value, &p.cc, &p.reason);
        // The bytes are copied so that tests can compare them later without the message. With a
        // GuardedCopy message, a reported length that ran past the end would fault in this copy.
        if (p.cc == JXCC_OK && value && p.type != PCF_MARKER) {
            auto* v = static_cast<const uint8_t*>(value);
            p.value.assign(v, v + p.length);
        }
        // Stored before the check below, so that the closing refusal is part of the result.
        out.push_back(p);
        if (p.cc) break;
    }
    return out;
}

// Every test here is also a leak check: the number of live blocks after the test must equal the
// number before it. The buffer is freed first in TearDown, so a test that lets the cursor allocate
// should do so through this member.
class PCFMsgTest : public ::testing::Test {
  protected:
    void SetUp() override { before = CSGetMemStats(); }
    void TearDown() override {
        if (buffer) CSFreeMem(buffer);
        CSMemStatsRec after = CSGetMemStats();
        EXPECT_EQ(after.liveBlocks, before.liveBlocks);
    }
    // Size 0 with the growth flag 1 leaves the allocation to PCFMsgCreate. The cursor remembers
    // the address of the buffer member, since later growth updates it. Calling this again in one
    // test replaces the message, and the leak check then holds only if no earlier block is left
    // behind.
    void Create(int32_t command = 13) {
        int32_t cc, reason;
        PCFMsgCreate(&cursor, &buffer, 0, 1, command, &cc, &reason);
        ASSERT_EQ(cc, JXCC_OK);
    }
    // The outcome is kept in lastCc and lastReason so that a test can look at the returned address
    // first. That address points into the message, so it goes stale once a later addition moves
    // the block.
    void* Add(int32_t type, int32_t id, const void* value, int32_t length, int32_t each = 0) {
        int32_t cc, reason;
        void* at = PCFMsgAdd(&cursor, type, id, value, length, each, &cc, &reason);
        lastCc = cc;
        lastReason = reason;
        return at;
    }
    // Copies up to the position, not the size, so unused room behind the message does not enter a
    // comparison. The header is included, and with it the parameter count.
    Bytes Built() const {
        auto* p = static_cast<const uint8_t*>(buffer);
        return Bytes(p, p + cursor.position);
    }
    PCFMsgCursor cursor{};
    void* buffer = nullptr;
    int32_t lastCc = 0, lastReason = 0;
    CSMemStatsRec before{};
};

TEST_F(PCFMsgTest, CreateWritesTheHeader) {
    Create(1001);
    EXPECT_EQ(memcmp(cursor.eyeCatcher, "JXPP", 4), 0);
    EXPECT_EQ(cursor.size, 4096);
    EXPECT_EQ(cursor.position, 36);
    EXPECT_EQ(cursor.reserve, 0);
    EXPECT_EQ(Built(), Layout().w(1).w(36).w(1).w(1001).w(1).w(1).w(0).w(0).w(0).bytes);
}

TEST_F(PCFMsgTest, BuilderWritesTheseBytes) {
    const int32_t ints[] = {7, -1, 65536};
    const char names[] = "AAAABBBBCCCC";
    struct Row {
        const char* what;
        int32_t type, id;
        const void* value;
        // The length is in bytes for the whole value, and each is the length of one string in a
        // string list. The plain integer and the marker pass 0 for both.
        int32_t length, each;
        Bytes expected;
        int32_t valueOffset; // where the returned address points, from the structure
    };
    // Length -1 measures the text up to its NUL, and -2 counts the NUL too, so "ABC" is stored
    // with length 3 or 4. List counts are divided out: 9 bytes of integers give 9 / 4 = 2 entries,
    // and 6 bytes in strings of 3 give 2. The stored text length leaves out the padding, while the
    // structure length includes it. Type 1002 is written as 6, a null integer becomes 0, and a
    // marker is its type word alone.
    const Row rows[] = {
        {"integer", 3, 1, &ints[1], 0, 0, Layout().w(3).w(16).w(1).w(-1).bytes, 12},
        {"string to NUL", 4, 2016, "ABC", -1, 0,
         Layout().w(4).w(24).w(2016).w(0).w(3).t("ABC").pad().bytes, 20},
        {"string with NUL", 4, 2016, "ABC", -2, 0,
         Layout().w(4).w(24).w(2016).w(0).w(4).t(std::string("ABC\0", 4)).bytes, 20},
        {"five bytes", 4, 2016, "ABCDE", 5, 0,
         Layout().w(4).w(28).w(2016).w(0).w(5).t("ABCDE").pad().bytes, 20},
        {"empty string", 4, 3501, "", 0, 0, Layout().w(4).w(20).w(3501).w(0).w(0).bytes, 20},
        {"integer list", 5, 1002, ints, 12, 0,
         Layout().w(5).w(28).w(1002).w(3).w(7).w(-1).w(65536).bytes, 16},
        {"integer list, stray bytes dropped", 5, 1002, ints, 9, 0,
         Layout().w(5).w(24).w(1002).w(2).w(7).w(-1).bytes, 16},
        {"string list", 6, 2104, names, 12, 4,
         Layout().w(6).w(36).w(2104).w(0).w(3).w(4).t("AAAABBBBCCCC").bytes, 24},
        {"string list alternate code", 1002, 2104, names, 6, 3,
         Layout().w(6).w(32).w(2104).w(0).w(2).w(3).t("AAAABB").pad().bytes, 24},
        {"marker", 1000, 99, nullptr, 0, 0, Layout().w(1000).bytes, 0},
        {"byte field", 1001, 10001, "\x01\x02\x03", 3, 0,
         Layout().w(1001).w(24).w(10001).w(0).w(3).t("\x01\x02\x03").pad().bytes, 20},
        {"integer without value", 3, 5, nullptr, 0, 0, Layout().w(3).w(16).w(5).w(0).bytes, 12},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Each row starts from a fresh header, which is why the count is compared with 1 in every
        // round.
        Create();
        void* at = Add(r.type, r.id, r.value, r.length, r.each);
        ASSERT_EQ(lastCc, JXCC_OK) << lastReason;
        Bytes built = Built();
        Bytes body(built.begin() + 36, built.end());
        EXPECT_EQ(body, r.expected);
        // Compared with the buffer as it stands after the addition, because an addition may move
        // the block.
        EXPECT_EQ(static_cast<char*>(at), static_cast<char*>(buffer) + 36 + r.valueOffset);
        EXPECT_EQ(reinterpret_cast<PCFHeader*>(buffer)->ParameterCount, 1);
    }
}

TEST_F(PCFMsgTest, StringListOfThreeNames) {
    Create();
    std::string names = std::string(48, 'A') + std::string(48, 'B') + std::string(48, 'C');
    Add(PCF_STRING_LIST, 3011, names.data(), 144, 48);
    ASSERT_EQ(lastCc, JXCC_OK);
    auto parms = ReadAll(buffer, cursor.position);
    ASSERT_EQ(parms[0].cc, JXCC_OK);
    EXPECT_EQ(parms[0].count, 3);
    EXPECT_EQ(parms[0].length, 144);
    int32_t strucLength;
    // The structure starts at 36 and its length is the second word, hence offset 40. The 24 fixed
    // bytes and 3 * 48 = 144 bytes of names make 168.
    memcpy(&strucLength, static_cast<char*>(buffer) + 40, 4);
    EXPECT_EQ(strucLength, 168);
}

TEST_F(PCFMsgTest, RefusedAdditionsLeaveTheMessageIntact) {
    Create();
    // The four bytes taken from the cursor serve as an arbitrary value; what matters is that they
    // stay the same afterwards.
    Add(PCF_INTEGER, 1, &cursor, 0);
    Bytes good = Built();
    struct Row {
        const char* what;
        int32_t type;
        const void* value;
        int32_t length, each, reason;
    };
    // Of the negative lengths, -1 and -2 have a meaning for a string, so -3 is refused, and -1
    // needs a text to measure. A string list with strings of length 0 has no count, as the total
    // would be divided by 0.
    const Row rows[] = {
        {"byte string is read only", 9, "x", 1, 0, JXRCCF_CFH_TYPE_ERROR},
        {"unknown type", 7, "x", 1, 0, JXRCCF_CFH_TYPE_ERROR},
        {"length to NUL without a text", 4, nullptr, -1, 0, JXRCCF_STRING_LENGTH_ERROR},
        {"negative length", 4, "x", -3, 0, JXRCCF_STRING_LENGTH_ERROR},
        {"negative list", 5, "x", -4, 0, JXRCCF_LIST_COUNT_ERROR},
        {"string list of zero-length strings", 6, "x", 4, 0, JXRCCF_LIST_COUNT_ERROR},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(Add(r.type, 2, r.value, r.length, r.each), nullptr);
        EXPECT_EQ(lastCc, JXCC_FAILED);
        EXPECT_EQ(lastReason, r.reason);
        // Since the copy covers the header, this shows that neither the position nor the parameter
        // count moved.
        EXPECT_EQ(Built(), good);
    }
}

TEST_F(PCFMsgTest, FixedBufferAcceptsTheHeaderOnly) {
    alignas(4) char fixed[36];
    // A local slot is used instead of the buffer member, because TearDown would otherwise hand
    // stack memory to CSFreeMem.
    void* slot = fixed;
    int32_t cc, reason;
    PCFMsgCreate(&cursor, &slot, sizeof(fixed), 0, 2, &cc, &reason);
    EXPECT_EQ(cc, JXCC_OK);
    EXPECT_EQ(slot, static_cast<void*>(fixed));
    int32_t v = 1;
    // The header fills all 36 bytes, and an integer needs 16 more, 52 in total. With the growth
    // flag 0 the addition must fail and leave the count at 0.
    EXPECT_EQ(PCFMsgAdd(&cursor, PCF_INTEGER, 1, &v, 0, 0, &cc, &reason), nullptr);
    EXPECT_EQ(cc, JXCC_FAILED);
    EXPECT_EQ(reason, JXRC_STORAGE_NOT_AVAILABLE);
    EXPECT_EQ(reinterpret_cast<PCFHeader*>(fixed)->ParameterCount, 0);

    // Without a buffer a fixed cursor cannot start at all.
    void* none = nullptr;
    PCFMsgCreate(&cursor, &none, 0, 0, 2, &cc, &reason);
    EXPECT_EQ(reason, JXRC_STORAGE_NOT_AVAILABLE);
}

TEST_F(PCFMsgTest, GrowthAtLeastDoublesAndKeepsWhatWasBuilt) {
    Create();
    int32_t v = 42;
    Add(PCF_INTEGER, 1, &v, 0);
    void* old = buffer;
    int32_t cc, reason;
    // The new size is the larger of twice the old one and the old one plus the request. Here 4096
    // + 5000 = 9096 beats 8192; in the next call 2 * 9096 = 18192 beats 9106.
    PCFMsgGrow(&cursor, 5000, &cc, &reason);
    EXPECT_EQ(cc, JXCC_OK);
    EXPECT_EQ(cursor.size, 9096);
    EXPECT_NE(buffer, old) << "the owner's slot follows the new block";
    EXPECT_EQ(cursor.message, buffer);
    PCFMsgGrow(&cursor, 10, &cc, &reason);
    EXPECT_EQ(cursor.size, 18192);
    auto parms = ReadAll(buffer, cursor.position);
    ASSERT_EQ(parms[0].cc, JXCC_OK);
    EXPECT_EQ(parms[0].id, 1);

    // Adding more than fits grows on its own.
    std::string big(20000, 'x');
    // The message stands at 36 + 16 = 52 bytes, and this structure takes 20 + 20000 more. The
    // 20072 bytes exceed the size of 18192, so the addition has to grow the block.
    EXPECT_NE(Add(PCF_STRING, 2, big.data(), 20000), nullptr);
    EXPECT_GE(cursor.size, cursor.position);
    parms = ReadAll(buffer, cursor.position);
    ASSERT_EQ(parms[1].cc, JXCC_OK);
    EXPECT_EQ(parms[1].length, 20000);
}

TEST_F(PCFMsgTest, CreateReusesALargeEnoughBuffer) {
    Create();
    void* first = buffer;
    int32_t cc, reason;
    PCFMsgCreate(&cursor, &buffer, 4096, 1, 9, &cc, &reason);
    EXPECT_EQ(buffer, first);
    // Twenty bytes cannot hold the 36-byte header. The new address is not compared with the old
    // one, because an allocator may hand out the same address again.
    PCFMsgCreate(&cursor, &buffer, 20, 1, 9, &cc, &reason); // too small a size: a new block
    EXPECT_EQ(cc, JXCC_OK);
    EXPECT_EQ(cursor.size, 4096);
}

TEST_F(PCFMsgTest, EveryTypeRoundTripsAndReadsTwiceAlike) {
    Create();
    const int32_t ints[] = {1, 2, 3};
    int32_t v = -7;
    Add(PCF_INTEGER, 1001, &v, 0);
    Add(PCF_STRING, 2016, "QUEUE.ONE", -1);
    Add(PCF_INTEGER_LIST, 1002, ints, 12);
    Add(PCF_STRING_LIST, 2004, "AB", 2, 1);
    Add(PCF_MARKER, 0, nullptr, 0);
    // The length is given outright because the data begins with a zero byte, where a search for
    // the NUL would stop at once.
    Add(PCF_BYTE_FIELD, 10001, "\0\1\2\3\4\5", 6);
    Add(PCF_STRING_LIST_ALT, 2005, "xyzw", 4, 2);
    ASSERT_EQ(reinterpret_cast<PCFHeader*>(buffer)->ParameterCount, 7);

    // The second pass reads the same bytes with a new cursor and must give the same answers, which
    // it would not if reading changed the message.
    for (int pass = 0; pass < 2; pass++) {
        SCOPED_TRACE(pass);
        auto p = ReadAll(buffer, cursor.position);
        ASSERT_EQ(p.size(), 8u);
        EXPECT_EQ(p[0].type, 3);
        EXPECT_EQ(p[0].value, Layout().w(-7).bytes);
        EXPECT_EQ(p[1].type, 4);
        EXPECT_EQ(std::string(p[1].value.begin(), p[1].value.end()), "QUEUE.ONE");
        EXPECT_EQ(p[2].type, 5);
        EXPECT_EQ(p[2].count, 3);
        EXPECT_EQ(p[2].value, Layout().w(1).w(2).w(3).bytes);
        EXPECT_EQ(p[3].type, 6);
        EXPECT_EQ(p[3].count, 2);
        // For a string list the length is the total of all strings, here two of one byte each, and
        // not the length of one.
        EXPECT_EQ(p[3].length, 2);
        EXPECT_EQ(p[4].type, PCF_MARKER);
        EXPECT_EQ(p[5].type, 1001);
        EXPECT_EQ(p[5].value, Bytes({0, 1, 2, 3, 4, 5}));
        EXPECT_EQ(p[6].type, 6) << "the alternate code is written as a string list";
        EXPECT_EQ(p[6].count, 2);
        EXPECT_EQ(p[7].cc, JXCC_FAILED);
        EXPECT_EQ(p[7].reason, PCF_RC_NO_MORE_PARMS);
    }
    EXPECT_EQ(reinterpret_cast<PCFHeader*>(buffer)->ParameterCount, 7)
        << "reading leaves the message as it was";

    int32_t* lengthField = nullptr;
    int32_t length = 0;
    // The finder returns the address of the data and, if asked, the address of the length word
    // inside the message. Passing null for the latter is allowed, as the calls below do.
    auto* s = static_cast<char*>(PCFMsgFind(buffer, &lengthField, 2016, cursor.position, &length));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(length, 9);
    EXPECT_EQ(std::string(s, 9), "QUEUE.ONE");
    EXPECT_EQ(*lengthField, 9);
    EXPECT_NE(PCFMsgFind(buffer, nullptr, 1002, cursor.position, &length), nullptr);
    EXPECT_EQ(length, 12);
    EXPECT_NE(PCFMsgFind(buffer, nullptr, 2005, cursor.position, &length), nullptr);
    EXPECT_EQ(length, 4);
    EXPECT_NE(PCFMsgFind(buffer, nullptr, 10001, cursor.position, &length), nullptr);
    EXPECT_EQ(length, 6);
    EXPECT_EQ(PCFMsgFind(buffer, nullptr, 4242, cursor.position, &length), nullptr);
}

// A cursor can be filled in without PCFMsgOpen: eye catcher, message, size and a position of 36,
// just behind the header, with all else zero. The reader then has to learn from the header that
// there is one parameter, so the second call finds no more. The vector must outlive the cursor,
// which points into it.
TEST(PCFMsgReader, HandSetCursorTakesTheCountFromTheHeader) {
    Bytes m = Message(1, Layout().w(3).w(16).w(7).w(99).bytes);
    PCFMsgCursor cursor = {};
    memcpy(cursor.eyeCatcher, "JXPP", 4);
    cursor.message = reinterpret_cast<char*>(m.data());
    cursor.size = static_cast<int32_t>(m.size());
    cursor.position = 36;
    int32_t count, length, type, id, cc, reason;
    void* value;
    PCFMsgNext(&cursor, &count, &length, &type, &id, &value, &cc, &reason);
    EXPECT_EQ(cc, JXCC_OK);
    EXPECT_EQ(id, 7);
    PCFMsgNext(&cursor, &count, &length, &type, &id, &value, &cc, &reason);
    EXPECT_EQ(reason, PCF_RC_NO_MORE_PARMS);
}

// Type 9 has a fixed part of 16 bytes, 4 fewer than a string, with its length word at 12. Five
// data bytes give 21, padded to 24. The finder knows this layout and steps over it to the integer
// behind, while PCFMsgNext refuses the type.
TEST(PCFMsgReader, ByteStringsAreFoundButNotRead) {
    Bytes body =
        Layout().w(9).w(24).w(7006).w(5).t("\x10\x11\x12\x13\x14").pad().w(3).w(16).w(1).w(4).bytes;
    GuardedCopy m(Message(2, body));
    int32_t* lengthField = nullptr;
    int32_t length = 0;
    auto* v = static_cast<uint8_t*>(PCFMsgFind(m.data, &lengthField, 7006, m.length, &length));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(length, 5);
    EXPECT_EQ(v, m.data + 36 + 16) << "a byte string's data lies at 16";
    EXPECT_EQ(reinterpret_cast<uint8_t*>(lengthField), m.data + 36 + 12);
    EXPECT_EQ(v[0], 0x10);
    EXPECT_NE(PCFMsgFind(m.data, nullptr, 1, m.length, &length), nullptr) << "behind it";

    auto p = ReadAll(m.data, m.length);
    EXPECT_EQ(p[0].reason, JXRCCF_CFH_TYPE_ERROR);
}

// The middle structure has type 7 and a plausible length of 20, yet the finder does not skip it by
// that length. Parameter 1 in front is found, and parameter 3 behind it is not.
TEST(PCFMsgReader, FindStopsAtAStructureItCannotLayOut) {
    Bytes body = Layout()
                     .w(3)
                     .w(16)
                     .w(1)
                     .w(10)
                     .w(7)
                     .w(20)
                     .w(2)
                     .w(3)
                     .w(9) // an integer filter
                     .w(3)
                     .w(16)
                     .w(3)
                     .w(30)
                     .bytes;
    GuardedCopy m(Message(3, body));
    int32_t length;
    EXPECT_NE(PCFMsgFind(m.data, nullptr, 1, m.length, &length), nullptr);
    EXPECT_EQ(PCFMsgFind(m.data, nullptr, 3, m.length, &length), nullptr);
}

TEST(PCFMsgReader, MalformedMessagesAreRefusedWithAReason) {
    struct Row {
        const char* what;
        int32_t count;
        Bytes body;
        size_t goodBefore; // parameters read before the refusal
        int32_t reason;
    };
    // Each body breaks one rule. A string structure of 24 bytes has room for 24 - 20 = 4, so a
    // length of 5 is refused; an integer list of 20 bytes has room for one entry, not 2. The
    // product 0x10000 * 0x10000 is 2 to the power 32, which becomes 0 in 32 bits and would seem to
    // fit. In the last row 0x7FFFFFFC is a multiple of 4, but added to the position 52 it exceeds
    // a signed 32-bit number.
    const Row rows[] = {
        {"count larger than present", 2, Layout().w(3).w(16).w(1).w(1).bytes, 1,
         JXRCCF_CFH_PARM_COUNT_ERROR},
        {"zero structure length", 1, Layout().w(3).w(0).w(1).w(1).bytes, 0,
         JXRCCF_STRUC_LENGTH_ERROR},
        {"length below the fixed part", 1, Layout().w(4).w(16).w(1).w(0).bytes, 0,
         JXRCCF_STRUC_LENGTH_ERROR},
        {"length not a multiple of 4", 1, Layout().w(3).w(17).w(1).w(1).t("x").bytes, 0,
         JXRCCF_STRUC_LENGTH_ERROR},
        {"length past the message", 1, Layout().w(3).w(20).w(1).w(1).bytes, 0,
         JXRCCF_STRUC_LENGTH_ERROR},
        {"truncated fixed part", 1, Layout().w(5).w(16).bytes, 0, JXRCCF_STRUC_LENGTH_ERROR},
        {"lone type word", 1, Layout().w(4).bytes, 0, JXRCCF_STRUC_LENGTH_ERROR},
        {"string longer than its structure", 1, Layout().w(4).w(24).w(1).w(0).w(5).t("ABCD").bytes,
         0, JXRCCF_STRING_LENGTH_ERROR},
        {"negative string length", 1, Layout().w(4).w(24).w(1).w(0).w(-1).t("ABCD").bytes, 0,
         JXRCCF_STRING_LENGTH_ERROR},
        {"list count past its room", 1, Layout().w(5).w(20).w(1).w(2).w(1).bytes, 0,
         JXRCCF_LIST_COUNT_ERROR},
        {"negative list count", 1, Layout().w(5).w(16).w(1).w(-1).bytes, 0,
         JXRCCF_LIST_COUNT_ERROR},
        {"string list past its room", 1, Layout().w(6).w(28).w(1).w(0).w(2).w(4).t("ABCD").bytes, 0,
         JXRCCF_LIST_COUNT_ERROR},
        {"string list count times length overflows", 1,
         Layout().w(6).w(28).w(1).w(0).w(0x10000).w(0x10000).t("ABCD").bytes, 0,
         JXRCCF_LIST_COUNT_ERROR},
        {"negative parameter count", -1, Bytes(), 0, JXRCCF_CFH_PARM_COUNT_ERROR},
        {"second structure lies", 2, Layout().w(3).w(16).w(1).w(1).w(4).w(0x7FFFFFFC).bytes, 1,
         JXRCCF_STRUC_LENGTH_ERROR},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        GuardedCopy m(Message(r.count, r.body));
        auto p = ReadAll(m.data, m.length);
        // One entry more than the good ones, for the refusal. This must hold before the loop below
        // indexes the entries.
        ASSERT_EQ(p.size(), r.goodBefore + 1);
        for (size_t i = 0; i < r.goodBefore; i++)
            EXPECT_EQ(p[i].cc, JXCC_OK);
        EXPECT_EQ(p.back().cc, JXCC_FAILED);
        EXPECT_EQ(p.back().reason, r.reason);
        // The refusal repeats: the position did not move past the bad structure.
        auto again = ReadAll(m.data, m.length);
        EXPECT_EQ(again.back().reason, r.reason);
        // The finder walks the same bytes without reading past them.
        int32_t length;
        // No row uses this id, so no match ends the walk early. The result is not compared; a read
        // past the message would fault on the guard page.
        PCFMsgFind(m.data, nullptr, 424242, m.length, &length);
    }
}

TEST(PCFMsgReader, ShortMessagesAreRefused) {
    Bytes header = Message(0, Bytes());
    // The lengths are nothing at all, one word, and one byte less than a header.
    for (size_t n : {size_t(0), size_t(4), size_t(35)}) {
        GuardedCopy m(Bytes(header.begin(), header.begin() + n));
        auto p = ReadAll(n ? m.data : nullptr, m.length);
        EXPECT_EQ(p.back().reason, JXRCCF_CFH_LENGTH_ERROR) << n;
        int32_t length;
        // For length 0 the address is that of the guard page, so the finder must judge the length
        // before it touches the message.
        EXPECT_EQ(PCFMsgFind(m.data, nullptr, 1, m.length, &length), nullptr);
    }
    // A header with a count of 0 is a complete message: it opens, and the first read reports that
    // there are no more parameters.
    GuardedCopy empty(header);
    EXPECT_EQ(ReadAll(empty.data, empty.length).back().reason, PCF_RC_NO_MORE_PARMS);
}

// The message has 36 + 16 + 16 = 68 bytes and its header counts two parameters throughout. Given
// 52 bytes, the second structure lies wholly outside; given 64, it starts inside but lacks its
// last word. The length must win over the count in both cases.
TEST(PCFMsgReader, FindSearchesOnlyTheLengthGiven) {
    Bytes body = Layout().w(3).w(16).w(1).w(10).w(3).w(16).w(2).w(20).bytes;
    GuardedCopy m(Message(2, body));
    int32_t length;
    EXPECT_NE(PCFMsgFind(m.data, nullptr, 2, m.length, &length), nullptr);
    EXPECT_EQ(PCFMsgFind(m.data, nullptr, 2, m.length - 16, &length), nullptr);
    EXPECT_EQ(PCFMsgFind(m.data, nullptr, 2, m.length - 4, &length), nullptr)
        << "a structure cut by the length is not read";
}

} // namespace
