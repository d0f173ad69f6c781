// Malformed message data: lying lengths, counts and offsets, nesting deeper than allowed.
// Each buffer lies against a page that cannot be read (behind it, and in a second run in
// front of it), so a read past the data ends the test; the output must say where it stopped.
#include "fapcollect.h"
#include "fapfixtures.h"
#include "csmem.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// Data with an unreadable page right behind it (or right in front of it).
class GuardedData {
  public:
    // Whole pages for the data plus one guard page at each end. For 56 bytes that is three pages:
    // with the guard behind, the data starts at 8192 - 56 = 8136 and ends right at the last page;
    // otherwise it starts at 4096. One placement cannot catch both directions, because the rest of
    // the data page stays readable. Empty data gets only the two guard pages, and its pointer must
    // not be read.
    GuardedData(const std::vector<uint8_t>& data, bool guardBehind) {
        size_t pages = (data.size() + 4095) / 4096 + 2;
        base_ =
            (uint8_t*)VirtualAlloc(nullptr, pages * 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        // VirtualProtect fails without a place for the old protection, even though nobody needs it
        // here.
        DWORD old;
        VirtualProtect(base_, 4096, PAGE_NOACCESS, &old);
        VirtualProtect(base_ + (pages - 1) * 4096, 4096, PAGE_NOACCESS, &old);
        data_ = guardBehind ? base_ + (pages - 1) * 4096 - data.size() : base_ + 4096;
        if (!data.empty()) memcpy(data_, data.data(), data.size());
    }
    // A release needs the address VirtualAlloc returned and a size of 0, which is why base_ is
    // kept beside data_.
    ~GuardedData() { VirtualFree(base_, 0, MEM_RELEASE); }
    const uint8_t* Data() const { return data_; }

  private:
    uint8_t* base_;
    uint8_t* data_;
};

// One row of the table. Tests that only need FormatBody fill in the name and format and leave
// build empty, since FormatBody never calls it.
struct Malformed {
    const char* name;
    const char* format; // the format name the body follows
    std::function<std::vector<uint8_t>()> build;
    const char* note; // the diagnostic line that says where the output stopped
    // -1 means that the offset is not compared.
    int noteOffset;   // the offset the line info gives for it
};

// Gives direct access to an integer in the machine's byte order, so a case can break one field of
// a well-formed message. The pointer is good only until the vector is resized.
JXLONG* IntAt(std::vector<uint8_t>& d, size_t at) {
    return reinterpret_cast<JXLONG*>(d.data() + at);
}

// The header takes 36 bytes, so the first parameter starts at 36; the cases write their offsets as
// 36 plus the place within that parameter.
std::vector<uint8_t> Pcf(std::function<void(FapPcf&)> add) {
    FapPcf pcf(JXCFT_RESPONSE, JXCMD_INQUIRE_Q);
    add(pcf);
    return pcf.Message();
}

// A distribution list header with one object record and one put-message record (message id).
std::vector<uint8_t> Distribution() {
    JXDH dh = JXDH_DEFAULT;
    dh.PutMsgRecFields = JXPF_MSG_ID;
    dh.RecsPresent = 1;
    dh.ObjectRecOffset = JXDH_LENGTH_1;
    dh.PutMsgRecOffset = JXDH_LENGTH_1 + sizeof(JXOR);
    // Covers the header, the object record and the 24-byte message id, so the text appended last
    // lies outside the structure.
    dh.StrucLength = JXDH_LENGTH_1 + sizeof(JXOR) + 24;
    memcpy(dh.Format, JXFMT_STRING, 8);
    std::vector<uint8_t> d = FapBytesOf(dh);
    JXOR record;
    FapSetChars(record.ObjectName, 48, "Q1");
    FapSetChars(record.ObjectQMgrName, 48, "QM2");
    FapAppend(d, FapBytesOf(record));
    FapAppend(d, std::string(24, 'M'));
    FapAppend(d, std::string("text"));
    return d;
}

// Each group announces one member, the next group, and the innermost holds the integer. At 16
// bytes a group, a depth of 40 gives 36 + 640 + 16 = 692 bytes.
std::vector<uint8_t> NestedGroups(int depth) {
    FapPcf pcf(JXCFT_RESPONSE, JXCMD_INQUIRE_Q);
    for (int i = 0; i < depth; i++)
        pcf.Group(JXCA_NAMES, 1);
    pcf.Int(JXIA_Q_TYPE, 1);
    std::vector<uint8_t> d = pcf.Message();
    *IntAt(d, 32) = 1;
    return d;
}

// The structure length is stored as given, true or not. For the folder "<usr/>" the true one is 36
// + 4 + 6 = 46, which the folder cases pass so that only the folder's own length is wrong.
std::vector<uint8_t> Rfh2(const std::string& folders, JXLONG strucLength) {
    JXRFH2 h = JXRFH2_DEFAULT;
    h.StrucLength = strucLength;
    std::vector<uint8_t> d = FapBytesOf(h);
    FapAppend(d, folders);
    return d;
}

// The prefix n is independent of the text's real size, so a folder can claim 600 or -4 bytes.
std::string LengthPrefixed(JXLONG n, const std::string& text) {
    return std::string(reinterpret_cast<const char*>(&n), 4) + text;
}

const Malformed kCases[] = {
    {"string length negative", JXFMT_ADMIN,
     [] {
         // The string's length field lies 16 bytes into the parameter and its text 20 bytes in, so
         // the note must come at 56, where the text would begin.
         std::vector<uint8_t> d = Pcf([](FapPcf& p) { p.String(JXCA_Q_NAME, "APP"); });
         *IntAt(d, 36 + 16) = -5;
         return d;
     },
     "** Field Incomplete **", 36 + 20},
    {"string length -1 is not the rest", JXFMT_ADMIN,
     [] {
         // A length of -1 has a meaning of its own in a call to the formatter; found inside the
         // data it must be refused like other negative lengths.
         std::vector<uint8_t> d = Pcf([](FapPcf& p) { p.String(JXCA_Q_NAME, "APP"); });
         *IntAt(d, 36 + 16) = -1;
         return d;
     },
     "** Field Incomplete **", 36 + 20},
    {"string length huge", JXFMT_ADMIN,
     [] {
         // Added to the text's offset 56, this length goes past the largest 32-bit signed integer,
         // so a bounds check by plain addition would wrap.
         std::vector<uint8_t> d = Pcf([](FapPcf& p) { p.String(JXCA_Q_NAME, "APP"); });
         *IntAt(d, 36 + 16) = 0x7FFFFFF0;
         return d;
     },
     "** Field Incomplete **", 36 + 20},
    {"byte string length past the end", JXFMT_ADMIN,
     [] {
         // The four bytes start at 52 and end with the buffer at 56, so a length of 5 is wrong by
         // a single byte.
         std::vector<uint8_t> d = Pcf([](FapPcf& p) {
             p.ByteString(JXBACF_CONNECTION_ID, {1, 2, 3, 4});
         });
         *IntAt(d, 36 + 12) = 5;
         return d;
     },
     "** Field Incomplete **", 36 + 16},
    {"integer list count huge", JXFMT_ADMIN,
     [] {
         // At four bytes each the claimed values need 4000000000 bytes, more than a signed 32-bit
         // size holds. The two real values are passed first, so the note comes at 36 + 16 + 8.
         std::vector<uint8_t> d = Pcf([](FapPcf& p) { p.IntList(JXIACF_Q_ATTRS, {3, 20}); });
         *IntAt(d, 36 + 12) = 1000000000;
         return d;
     },
     "** Field Incomplete **", 36 + 24},
    {"string list count past the end", JXFMT_ADMIN,
     [] {
         // Two strings of two characters follow the 24 fixed bytes; the third one claimed would
         // start at 36 + 28, the end of the data.
         std::vector<uint8_t> d = Pcf([](FapPcf& p) { p.StringList(JXCA_NAMES, {"AB", "CD"}, 2); });
         *IntAt(d, 36 + 16) = 3;
         return d;
     },
     "** Field Incomplete **", 36 + 28},
    {"parameter length past the end", JXFMT_ADMIN,
     [] {
         std::vector<uint8_t> d = Pcf([](FapPcf& p) { p.Int(JXIA_Q_TYPE, 1); });
         *IntAt(d, 36 + 4) = 1 << 30;
         return d;
     },
     "** Structure Length Invalid **", 36 + 8},
    {"parameter length behind its start", JXFMT_ADMIN,
     [] {
         // A length of 4 ends before the 8 bytes already read, so following it would lead
         // backwards into the same parameter.
         std::vector<uint8_t> d = Pcf([](FapPcf& p) { p.Int(JXIA_Q_TYPE, 1).Int(JXIA_Q_TYPE, 2); });
         *IntAt(d, 36 + 4) = 4;
         return d;
     },
     "** Structure Length Invalid **", 36 + 8},
    {"header length negative", JXFMT_ADMIN,
     [] {
         std::vector<uint8_t> d = Pcf([](FapPcf& p) { p.Int(JXIA_Q_TYPE, 1); });
         *IntAt(d, 4) = -36;
         return d;
     },
     "** Structure Length Invalid **", 8},
    {"header cut inside a field", JXFMT_ADMIN,
     [] {
         std::vector<uint8_t> d = Pcf([](FapPcf& p) { p.Int(JXIA_Q_TYPE, 1); });
         d.resize(30);
         return d;
     },
     "** Field Incomplete **", 28},
    {"groups nested deeper than allowed", JXFMT_ADMIN, [] { return NestedGroups(40); },
     "** Nesting Too Deep **", -1},
    {"group count huge", JXFMT_ADMIN,
     [] {
         // The group really has one member. The formatter shows it, then runs out of data at 36 +
         // 32 looking for the next.
         std::vector<uint8_t> d =
             Pcf([](FapPcf& p) { p.Group(JXCA_NAMES, 1).Int(JXIA_Q_TYPE, 1); });
         *IntAt(d, 36 + 12) = 0x7FFFFFFF;
         return d;
     },
     "** Field Incomplete **", 36 + 32},
    {"record offset past the end", JXFMT_DIST_HEADER,
     [] {
         // The offset equals the size of the data, the first value that is out of range. The
         // note's offset is the one right behind the field, 40 + 4.
         std::vector<uint8_t> d = Distribution();
         *IntAt(d, 40) = (JXLONG)d.size();
         return d;
     },
     "** Offset Outside Data **", 44},
    {"record offset negative", JXFMT_DIST_HEADER,
     [] {
         std::vector<uint8_t> d = Distribution();
         *IntAt(d, 44) = -48;
         return d;
     },
     "** Offset Outside Data **", 48},
    {"record count huge", JXFMT_DIST_HEADER,
     [] {
         std::vector<uint8_t> d = Distribution();
         *IntAt(d, 36) = 100000;
         return d;
     },
     "** Field Incomplete **", -1},
    {"distribution header length past the end", JXFMT_DIST_HEADER,
     [] {
         std::vector<uint8_t> d = Distribution();
         *IntAt(d, 8) = 1 << 20;
         return d;
     },
     "** Structure Length Invalid **", 12},
    {"properties header length behind its start", JXFMT_RF_HEADER_2,
     [] { return Rfh2(LengthPrefixed(6, "<usr/>"), 10); }, "** Structure Length Invalid **", 12},
    {"properties folder length past the end", JXFMT_RF_HEADER_2,
     [] { return Rfh2(LengthPrefixed(600, "<usr/>"), 46); }, "** Field Incomplete **", -1},
    {"properties folder length negative", JXFMT_RF_HEADER_2,
     [] { return Rfh2(LengthPrefixed(-4, "<usr/>"), 46); }, "** Field Incomplete **", -1},
    {"rules header length past the end", JXFMT_RF_HEADER,
     [] {
         JXRFH h = JXRFH_DEFAULT;
         h.StrucLength = 1000;
         std::vector<uint8_t> d = FapBytesOf(h);
         FapAppend(d, std::string("a=b"));
         return d;
     },
     "** Structure Length Invalid **", 12},
    {"dead-letter header cut in a name", JXFMT_DEAD_LETTER_HEADER,
     [] {
         // The queue name starts at 12 and is 48 bytes long, of which 18 remain.
         std::vector<uint8_t> d = FapBytesOf(JXDLH_DEFAULT);
         d.resize(30);
         return d;
     },
     "** Field Incomplete **", 12},
    {"transmission header with its descriptor cut", JXFMT_XMIT_Q_HEADER,
     [] {
         // The embedded descriptor starts at 104. Its message id, 24 bytes from offset 48, has
         // only two bytes left.
         std::vector<uint8_t> d = FapBytesOf(JXXQH_DEFAULT);
         d.resize(104 + 50);
         return d;
     },
     "** Field Incomplete **", 104 + 48},
};

// Sets the format name in the state, as a descriptor in front of the body would have done. However
// broken the body is, the call must use up all the data: length ends at 0 and the pointer at the
// end.
std::string FormatBody(const Malformed& c, const uint8_t* data, int32_t size, FapCollector& lines) {
    FAPLineInfo li = FapLineInfo(3 | FAPO_START_ENC_REVERSED);
    memcpy(li.state.formatName, c.format, 8);
    int32_t length = size;
    const uint8_t* p = data;
    FAPFormatData(&FAPMessageStart, nullptr, FapCollector::Callback, &lines, &li, &length, &p);
    EXPECT_EQ(length, 0) << c.name;
    EXPECT_EQ(p, data + size) << c.name;
    return lines.Text();
}

TEST(FapMalformed, EachBufferFormatsWithinItsDataAndSaysWhereItStopped) {
    for (const Malformed& c : kCases) {
        std::vector<uint8_t> bytes = c.build();
        for (bool behind : {true, false}) {
            GuardedData guarded(bytes, behind);
            FapCollector lines;
            std::string text = FormatBody(c, guarded.Data(), (int32_t)bytes.size(), lines);
            int note = lines.Find(c.note);
            // Stops the test here, since the note's index is used right below.
            ASSERT_GE(note, 0) << c.name << "\n" << text;
            EXPECT_EQ(lines.lines[note].flags, (uint32_t)FAPL_HEADING) << c.name;
            if (c.noteOffset >= 0) {
                EXPECT_EQ(lines.lines[note].lineOffset, c.noteOffset) << c.name << "\n" << text;
            }
            // Checks the ranges of all lines, not only the note's: a viewer that marks the bytes
            // of a line relies on them lying within the data.
            for (const FapLine& line : lines.lines) {
                EXPECT_LE(line.lineOffset + line.dataLength, (int32_t)bytes.size())
                    << c.name << ": " << line.text;
                EXPECT_GE(line.lineOffset, 0) << c.name;
            }
        }
    }
}

TEST(FapMalformed, NestingWithinTheLimitIsFormatted) {
    std::vector<uint8_t> d = NestedGroups(8);
    FapCollector lines;
    Malformed c = {"groups", JXFMT_ADMIN, nullptr, "", 0};
    FormatBody(c, d.data(), (int32_t)d.size(), lines);
    EXPECT_LT(lines.Find("** Nesting Too Deep **"), 0);
    EXPECT_GE(lines.Find("Value        :1 [0x'1']"), 0);
}

// Cuts the message at each length from 0 to the whole size, so the end falls inside each field and
// between any two once. The guard page goes behind because only the end moves.
TEST(FapMalformed, EveryLengthCutOfACommandMessageStaysWithinTheData) {
    std::vector<uint8_t> whole = Pcf([](FapPcf& p) {
        p.String(JXCA_Q_NAME, "APP.IN")
            .IntList(JXIACF_Q_ATTRS, {3, 20})
            .StringList(JXCA_NAMES, {"A"}, 4)
            .Group(JXCA_NAMES, 1)
            .ByteString(JXBACF_CONNECTION_ID, {1, 2})
            .Int64(JXIA_MAX_Q_DEPTH, 7);
    });
    Malformed c = {"cut", JXFMT_ADMIN, nullptr, "", 0};
    for (size_t n = 0; n <= whole.size(); n++) {
        std::vector<uint8_t> part(whole.begin(), whole.begin() + n);
        GuardedData guarded(part, true);
        FapCollector lines;
        FormatBody(c, guarded.Data(), (int32_t)n, lines);
        for (const FapLine& line : lines.lines) {
            EXPECT_LE(line.lineOffset + line.dataLength, (int32_t)n) << n << ": " << line.text;
        }
    }
}

// Lives on the test's stack and is shared with the thread. The thread sets lines before it signals
// done, so the test may read lines after the wait.
struct ThreadRun {
    std::vector<uint8_t> data;
    HANDLE done;
    size_t lines;
};

DWORD WINAPI FormatOnThread(void* parameter) {
    ThreadRun* run = static_cast<ThreadRun*>(parameter);
    FapCollector lines;
    Malformed c = {"thread", JXFMT_ADMIN, nullptr, "", 0};
    FormatBody(c, run->data.data(), (int32_t)run->data.size(), lines);
    run->lines = lines.lines.size();
    SetEvent(run->done);
    return 0;
}

// Groups 200 deep are formatted on a thread from CSCreateThread, whose stack need not be that of
// the main thread. The other tests show that 8 levels are accepted and 40 are not.
TEST(FapMalformed, DeepNestingFormatsOnAThreadOfTheProgramsOwn) {
    ThreadRun run = {NestedGroups(200), CreateEventA(nullptr, TRUE, FALSE, nullptr), 0};
    DWORD id = 0;
    ASSERT_TRUE(CSCreateThread(FormatOnThread, &run, &id));
    // The thread is opened by its id to wait for its end, because done is signalled while it is
    // still running. The handle is null when the thread has already gone.
    HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, id);
    EXPECT_EQ(WaitForSingleObject(run.done, 20000), WAIT_OBJECT_0);
    EXPECT_GT(run.lines, 200u);
    // Waited for to its end, so the process never exits while the thread is still leaving.
    if (thread) {
        WaitForSingleObject(thread, 20000);
        CloseHandle(thread);
    }
    CloseHandle(run.done);
}

} // namespace
