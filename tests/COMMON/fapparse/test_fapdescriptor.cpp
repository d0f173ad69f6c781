// The formatter's engine on the message descriptor: byte order, versions, detail levels,
// options, incomplete data and the callback's answers.
#include "fapcollect.h"
#include "fapfixtures.h"
#include "csmem.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// With info the caller's line info is used, so its other settings take effect and its state can be
// looked at afterwards; only its options are overwritten. Without it a fresh one is made for the
// call.
std::string Describe(const std::vector<uint8_t>& md, uint32_t options, FapCollector* c = nullptr,
                     FAPLineInfo* info = nullptr, int* result = nullptr) {
    FAPLineInfo li = FapLineInfo(options);
    FAPLineInfo& use = info ? *info : li;
    if (info) use.options = options;
    return FapFormat(&FAPDescriptorStart, md, use, c, result);
}

// Both descriptors are formatted with the same options and hold the same encoding value, so only
// the stored bytes can tell the formatter which order the integers have.
TEST(FapDescriptor, VersionReadsTheSameInBothByteOrders) {
    std::vector<uint8_t> little = FapDescriptor(2, 2);
    std::vector<uint8_t> big = FapDescriptor(2, 1);
    FapCollector a, b;
    Describe(little, 3 | FAPO_START_ENC_REVERSED, &a);
    Describe(big, 3 | FAPO_START_ENC_REVERSED, &b);
    // Checked before the result is used as an index, because Find gives -1 for a missing line.
    ASSERT_GE(a.Find("Version      :"), 0);
    EXPECT_EQ(a.lines[a.Find("Version      :")].text, "Version      :2");
    EXPECT_EQ(b.lines[b.Find("Version      :")].text, "Version      :2");
    EXPECT_EQ(a.lines[a.Find("Expiry       :")].text, "Expiry       :-1");
    EXPECT_EQ(b.lines[b.Find("Expiry       :")].text, "Expiry       :-1");
    EXPECT_EQ(b.lines[b.Find("Priority     :")].text, "Priority     :4");

    FapCollector off;
    FAPLineInfo li = FapLineInfo(3 | FAPO_START_ENC_REVERSED);
    // With the detection switched off the big-endian descriptor is misread: version 2 is stored as
    // 00 00 00 02, which read from the least significant byte gives 0x02000000.
    li.extraOptions = FAPX_NO_BYTE_ORDER;
    FapFormat(&FAPDescriptorStart, big, li, &off);
    EXPECT_EQ(off.lines[off.Find("Version      :")].text,
              "Version      :" + std::to_string(0x02000000));
}

TEST(FapDescriptor, VersionOneEndsAfterApplOriginDataAndVersionTwoHasItsFiveFields) {
    for (int version : {1, 2}) {
        std::vector<uint8_t> md = FapDescriptor(version, 2);
        // The ten extra bytes must stay unread: the pointer stops at 324 or 364 and length keeps
        // 10. The heading still counts them, so it says 334 or 374 bytes.
        md.resize(md.size() + 10, 'x'); // what follows the descriptor is left alone
        FAPLineInfo li = FapLineInfo(3);
        FapCollector c;
        int32_t length = (int32_t)md.size();
        const uint8_t* p = md.data();
        FAPFormatData(&FAPDescriptorStart, nullptr, FapCollector::Callback, &c, &li, &length, &p);
        int32_t size = version == 1 ? 324 : 364;
        EXPECT_EQ(p - md.data(), size);
        EXPECT_EQ(length, 10);
        EXPECT_EQ(c.lines[0].text,
                  "[  " + std::to_string(size + 10) + " bytes] Message Descriptor (JXMD)");
        EXPECT_EQ(c.lines[0].flags, (uint32_t)FAPL_HEADING);
        EXPECT_EQ(c.Find("Group Id     :") >= 0, version == 2);
        EXPECT_EQ(c.Find("Original Len.:") >= 0, version == 2);
        EXPECT_EQ(c.lines.back().text, version == 1 ? "ApplOriginDat:'    '" : "Original Len.:-1");
    }
}

// The level only filters what is shown. Length must reach 0 at each level, since whatever follows
// the descriptor is found by the bytes consumed. StrucId needs level 3, the correlation id level 2
// and the format level 1.
TEST(FapDescriptor, DetailLevelsChooseTheLinesButEveryFieldIsConsumed) {
    std::vector<uint8_t> md = FapDescriptor(2, 2);
    size_t counts[4];
    for (int level = 0; level <= 3; level++) {
        FapCollector c;
        FAPLineInfo li = FapLineInfo((uint32_t)level);
        int32_t length = (int32_t)md.size();
        const uint8_t* p = md.data();
        FAPFormatData(&FAPDescriptorStart, nullptr, FapCollector::Callback, &c, &li, &length, &p);
        EXPECT_EQ(length, 0);
        counts[level] = c.lines.size();
        EXPECT_EQ(c.Find("StrucId      :") >= 0, level >= 3);
        EXPECT_EQ(c.Find("Correl. Id   :") >= 0, level >= 2);
        EXPECT_EQ(c.Find("Format       :") >= 0, level >= 1);
    }
    EXPECT_EQ(counts[0], 0u); // no field shows, so neither does the heading
    EXPECT_LT(counts[1], counts[2]);
    EXPECT_LT(counts[2], counts[3]);
}

// The state left in li is what a following body is formatted with. The descriptor is stored with
// the most significant byte first and carries CCSID 500, an EBCDIC code page, so both must show in
// the state. The line buffer pointer must be null again after the call.
TEST(FapDescriptor, TheDescriptorSetsTheStateForTheBodyThatFollows) {
    std::vector<uint8_t> md = FapDescriptor(2, 1, 273, 500, "JXSTR   ");
    FAPLineInfo li = FapLineInfo(1);
    FapFormat(&FAPDescriptorStart, md, li);
    EXPECT_EQ(li.state.encoding, 1);
    EXPECT_EQ(li.state.ebcdic, 1);
    EXPECT_EQ(std::string(li.state.formatName, 8), "JXSTR   ");
    EXPECT_EQ(li.state.lineBuffer, nullptr);
}

TEST(FapDescriptor, IdentifiersShowHexThenTheirCharacters) {
    std::vector<uint8_t> md = FapDescriptor(1, 2);
    // Twenty-three letters and one unprintable byte fill the 24 bytes of the message id at offset
    // 48. The unprintable byte must come out as a dot in the character line.
    memcpy(md.data() + 48, "ABCDEFGHIJKLMNOPQRSTUVW\x01", 24);
    for (uint32_t labelOffsets : {0u, (uint32_t)FAPO_LABEL_OFFSETS}) {
        FapCollector c;
        Describe(md, 1 | labelOffsets, &c);
        int at = c.Find("Message Id");
        ASSERT_GE(at, 0);
        // The offset in the label is hexadecimal: 48 is shown as +030. The character line is
        // indented by the label's width, so it starts below the first hex digit in both forms.
        std::string label = labelOffsets ? "Message Id    {+030}:" : "Message Id   :";
        EXPECT_EQ(c.lines[at].text, label + "4142434445464748494A4B4C4D4E4F505152535455565701");
        EXPECT_EQ(c.lines[at + 1].text,
                  std::string(label.size(), ' ') + "'ABCDEFGHIJKLMNOPQRSTUVW.'");
        EXPECT_EQ(c.lines[at].lineOffset, 48);
        EXPECT_EQ(c.lines[at].dataLength, 24);
    }
}

// The hex shows the bytes as stored, so version 1 reads 01000000 in front of its value. StrucId
// has no hex even with the option on.
TEST(FapDescriptor, ShortFieldsShowTheirBytesWithFieldHex) {
    std::vector<uint8_t> md = FapDescriptor(1, 2);
    FapCollector c;
    Describe(md, 3 | FAPO_FIELD_HEX, &c);
    EXPECT_EQ(c.lines[c.Find("Version")].text, "Version      :01000000        :1");
    EXPECT_EQ(c.lines[c.Find("StrucId")].text, "StrucId      :'MD  '");
    EXPECT_EQ(c.lines[c.Find("Format")].text, "Format       :2020202020202020:'        '");
}

TEST(FapDescriptor, DataEndingInsideAFieldShowsItsLabelAndFieldIncomplete) {
    std::vector<uint8_t> md = FapDescriptor(2, 2);
    // Thirty bytes end inside the four-byte CCSID, which starts at 28. Its label comes without a
    // value, the note gives offset 28, and the two bytes left over remain in length.
    md.resize(30);
    FapCollector c;
    FAPLineInfo li = FapLineInfo(1);
    int32_t length = 30;
    const uint8_t* p = md.data();
    FAPFormatData(&FAPDescriptorStart, nullptr, FapCollector::Callback, &c, &li, &length, &p);
    ASSERT_GE(c.lines.size(), 2u);
    EXPECT_EQ(c.lines[c.lines.size() - 2].text, "CCSID        :");
    EXPECT_EQ(c.lines.back().text, "** Field Incomplete **");
    EXPECT_EQ(c.lines.back().flags, (uint32_t)FAPL_HEADING);
    EXPECT_EQ(c.lines.back().lineOffset, 28);
    EXPECT_EQ(length, 2); // the incomplete field is not consumed
}

// The descriptor here is whole: the option alone brings the line, not the amount of data.
TEST(FapDescriptor, TruncatedOptionAddsTheLastLine) {
    FapCollector c;
    Describe(FapDescriptor(1, 2), 1 | FAPO_TRUNCATED, &c);
    EXPECT_EQ(c.lines.back().text, "<Message Truncated>");
    EXPECT_EQ(c.lines.back().flags, (uint32_t)FAPL_HEADING);
}

// A stop must also suppress the line that FAPO_TRUNCATED would add at the end, so exactly one line
// arrives. The equal number of live blocks shows that the early return gives back what the call
// allocated.
TEST(FapDescriptor, StopOnTheFirstLineEndsTheCall) {
    FapCollector c;
    c.answer = [](size_t, const std::string&) { return FAP_STOP; };
    int result = 0;
    CSMemStatsRec before = CSGetMemStats();
    Describe(FapDescriptor(2, 2), 3 | FAPO_TRUNCATED, &c, nullptr, &result);
    EXPECT_EQ(result, FAP_STOP);
    EXPECT_EQ(c.lines.size(), 1u);
    EXPECT_EQ(CSGetMemStats().liveBlocks, before.liveBlocks);
}

TEST(FapDescriptor, FoldingSkipsTheTextButNotTheLines) {
    FapCollector c;
    c.answer = [](size_t index, const std::string&) {
        return index == 0 ? FAP_FOLD : (index == 5 ? FAP_UNFOLD : FAP_GO_ON);
    };
    FAPLineInfo li = FapLineInfo(1);
    Describe(FapDescriptor(1, 2), 1, &c, &li);
    FapCollector plain;
    Describe(FapDescriptor(1, 2), 1, &plain);
    ASSERT_EQ(c.lines.size(), plain.lines.size());
    for (size_t i = 1; i <= 5; i++)
        EXPECT_EQ(c.lines[i].text, "") << i;
    for (size_t i = 6; i < c.lines.size(); i++)
        EXPECT_EQ(c.lines[i].text, plain.lines[i].text);
}

TEST(FapDescriptor, NegativeLengthTakesTheLastBufferElseNothing) {
    std::vector<uint8_t> md = FapDescriptor(1, 2);
    FAPBuffer last = {(int32_t)md.size(), md.data()};
    FAPLineInfo li = FapLineInfo(1);
    li.lastBuffer = &last;
    FapCollector c;
    // Length -1 stands for the size of li.lastBuffer, so the whole descriptor is formatted and
    // length ends at 0.
    int32_t length = -1;
    const uint8_t* p = md.data();
    FAPFormatData(&FAPDescriptorStart, nullptr, FapCollector::Callback, &c, &li, &length, &p);
    EXPECT_EQ(length, 0);
    EXPECT_GT(c.lines.size(), 5u);
    c.lines.clear();
    // Another negative length formats nothing and leaves the pointer alone, with li used again as
    // the first call left it.
    length = -5;
    p = md.data();
    FAPFormatData(&FAPDescriptorStart, nullptr, FapCollector::Callback, &c, &li, &length, &p);
    EXPECT_TRUE(c.lines.empty());
    EXPECT_EQ(p, md.data());
}

} // namespace
