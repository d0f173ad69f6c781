// The structure transfer over plain field texts: each structure shown and read back at each of
// its pages' offsets, the representations' edge cases, the version checks and the defaults.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "apiexcore.h"
#include "csmem.h"
#include "jxstruct.h"

namespace {

// The fields as texts: a name combo box holds the chosen name (or the table's first), an option
// list the word of its selection, the version groups how many are shown.
class MapIo : public ApiExFieldIo {
  public:
    // An id with no stored text reads as an empty string, and a text that does not fit is cut to
    // size - 1 characters plus the terminator. The result is true in both cases, so no test here
    // exercises a failing field read.
    bool GetText(int id, char* buffer, int size) override {
        auto it = texts.find(id);
        std::string t = it == texts.end() ? "" : it->second;
        snprintf(buffer, static_cast<size_t>(size), "%s", t.c_str());
        return true;
    }
    void SetText(int id, const char* text) override { texts[id] = text; }
    // The index from ApiValComboIndex is used without a bounds check, so it has to be valid for
    // the names in the offer even when the value is not among them.
    void ShowName(int id, int table, uint32_t filter, bool offerAll, int32_t value) override {
        ApiValOffer offer = ApiValOffered(table, filter, offerAll);
        texts[id] = offer.names[static_cast<size_t>(ApiValComboIndex(offer, value))];
    }
    // The word is kept twice: as eight-digit hex text for the expectations, so 0xC0 becomes
    // 0x000000C0, and as a number for GetOptions.
    void ShowOptions(int listId, int hexId, int, uint32_t word) override {
        char hex[16];
        snprintf(hex, sizeof(hex), "0x%8.8X", static_cast<unsigned>(word));
        texts[hexId] = hex;
        options[listId] = word;
    }
    // Reads the stored word and not the hex text, so a test that changes only the text does not
    // change what is read back. A list never shown gives 0.
    uint32_t GetOptions(int listId, int) override { return options[listId]; }
    // Hidden groups are recorded as false instead of being left out, so an empty map means that
    // this was never called.
    void ShowVersionGroups(const int* ids, int groups, int count) override {
        for (int g = 0; g < groups; g++)
            shownGroups[ids[g]] = g < count;
    }
    void SetMessage(const char* text) override { message = text; }
    bool Advanced() override { return advanced; }

    std::map<int, std::string> texts;
    std::map<int, uint32_t> options;
    std::map<int, bool> shownGroups;
    // Starts as a text no check produces, which lets a test tell a message cleared to "" from one
    // never set.
    std::string message = "(none)";
    bool advanced = false;
};

// Structure fields have a fixed width and need not end in a zero byte, so all n bytes are
// compared, embedded and trailing zeros included.
std::string Chars(const char* field, size_t n) {
    return std::string(field, n);
}

TEST(ApiExStruct, AMessageDescriptorGoesThereAndBackOnEveryPage) {
    for (int offset : {0, APIEX_OFFSET_PUT, APIEX_OFFSET_GET}) {
        SCOPED_TRACE(offset);
        MapIo io;
        JXMD md = JXMD_DEFAULT_V2;
        md.Report = 0xC0;
        md.MsgType = JXMT_REPORT;
        md.Feedback = 258;
        md.CodedCharSetId = 500;
        memcpy(md.Format, "JXSTR   ", 8);
        md.Priority = 7;
        md.Persistence = JXPER_PERSISTENT;
        // Gives 24 different bytes, since the largest, 23 * 11 = 253, still fits one byte. The
        // first three are 0, 11 and 22, hence the text 000B16 below.
        for (int i = 0; i < 24; i++)
            md.MsgId[i] = static_cast<JXBYTE>(i * 11);
        memcpy(md.ReplyToQ, "REPLY.Q", 7);
        // Seven bytes with an unprintable one in the middle, which the field has to show as a dot.
        memcpy(md.PutApplName, "an\x01tool", 7);
        md.MsgSeqNumber = 3;
        md.MsgFlags = 8;
        md.OriginalLength = 99;
        ApiExShowStruct(io, AXS_MD, &md, offset, false);
        EXPECT_EQ(io.texts[1182 + offset], "MD  ");
        EXPECT_EQ(io.texts[1183 + offset], "2");
        EXPECT_EQ(io.texts[1185 + offset], "0x000000C0");
        EXPECT_EQ(io.texts[1186 + offset], "JXMT_REPORT");
        // Nothing above assigns -1, so this value comes from the version 2 default.
        EXPECT_EQ(io.texts[1187 + offset], "-1");
        EXPECT_EQ(io.texts[1190 + offset], "500");
        EXPECT_EQ(io.texts[1191 + offset], "JXFMT_STRING");
        EXPECT_EQ(io.texts[1193 + offset], "JXPER_PERSISTENT");
        EXPECT_EQ(io.texts[1194 + offset].substr(0, 6), "000B16");
        EXPECT_EQ(io.texts[1197 + offset], "REPLY.Q");
        EXPECT_EQ(io.texts[1203 + offset], "an.tool");
        EXPECT_EQ(io.texts[1211 + offset], "JXMF_MSG_IN_GROUP");
        EXPECT_EQ(io.texts[1212 + offset], "99");
        EXPECT_TRUE(io.shownGroups[1207 + offset]);

        // Declared without an initialiser, so the zeros expected below for fields that are not
        // read back have to be written by ApiExReadStruct.
        JXMD back;
        ASSERT_EQ(ApiExReadStruct(io, AXS_MD, &back, offset), 0);
        EXPECT_EQ(back.Version, 2);
        EXPECT_EQ(back.Report, 0xC0);
        EXPECT_EQ(back.MsgType, JXMT_REPORT);
        EXPECT_EQ(back.CodedCharSetId, 500);
        EXPECT_EQ(Chars(back.Format, 8), "JXSTR   ");
        EXPECT_EQ(back.Persistence, JXPER_PERSISTENT);
        EXPECT_EQ(memcmp(back.MsgId, md.MsgId, 24), 0);
        // The explicit length keeps the zero byte in the expected string; built from the literal
        // alone, it would end after seven characters.
        EXPECT_EQ(Chars(back.ReplyToQ, 8), std::string("REPLY.Q\0", 8));
        EXPECT_EQ(back.MsgSeqNumber, 3);
        EXPECT_EQ(back.MsgFlags, 8);
        // Not read back: the put application type and the original length.
        EXPECT_EQ(back.PutApplType, 0);
        EXPECT_EQ(back.OriginalLength, 0);
    }
}

TEST(ApiExStruct, EachRepresentationReadsBackAsTyped) {
    MapIo io;
    ApiExShowDefault(io, AXS_MD, APIEX_OFFSET_PUT);
    ApiExShowDefault(io, AXS_OD, APIEX_OFFSET_OPEN);
    const int md = APIEX_OFFSET_PUT, od = APIEX_OFFSET_OPEN;
    // A name of 50 characters is sent as its first 48.
    io.texts[1140 + od] = std::string(48, 'Q') + "XY";
    // A format no row names sends eight zero bytes; an empty identifier 24 zero bytes.
    io.texts[1191 + md] = "MYFORMAT";
    io.texts[1194 + md] = "";
    io.texts[1195 + md] = "ab";
    // A message type the table lacks shows the table's first name; outside 1 to 8 a number.
    JXMD three = JXMD_DEFAULT;
    // 3 lies inside the range 1 to 8 but has no name, so it takes the first-name path and not the
    // number path.
    three.MsgType = 3;
    ApiExShowStruct(io, AXS_MD, &three, md, false);
    EXPECT_EQ(io.texts[1186 + md], "JXMT_REQUEST");
    // Showing the descriptor wrote the format and identifier fields again, so the odd texts are
    // typed once more before the read.
    io.texts[1191 + md] = "MYFORMAT";
    io.texts[1194 + md] = "";
    io.texts[1195 + md] = "ab";
    JXOD backOd;
    ASSERT_EQ(ApiExReadStruct(io, AXS_OD, &backOd, od), 0);
    EXPECT_EQ(Chars(backOd.ObjectName, 48), std::string(48, 'Q'));
    // Reading an object descriptor can attach allocated buffers to it, so each successful read is
    // paired with this call.
    ApiExFreeStructBuffers(AXS_OD, &backOd);
    JXMD backMd;
    ASSERT_EQ(ApiExReadStruct(io, AXS_MD, &backMd, md), 0);
    // The unnamed 3 does not survive the round trip: it was shown as JXMT_REQUEST, and that name
    // reads back as 1.
    EXPECT_EQ(backMd.MsgType, 1);
    EXPECT_EQ(Chars(backMd.Format, 8), std::string(8, '\0'));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(backMd.MsgId), 24), std::string(24, '\0'));
    // Two hex digits make one byte, so "ab" fills only the first byte and the rest of the
    // identifier is zero.
    EXPECT_EQ(backMd.CorrelId[0], 0xAB);
    EXPECT_EQ(backMd.CorrelId[1], 0);
    JXMD twelve = JXMD_DEFAULT;
    twelve.MsgType = 12;
    ApiExShowStruct(io, AXS_MD, &twelve, md, false);
    EXPECT_EQ(io.texts[1186 + md], "12");
    ASSERT_EQ(ApiExReadStruct(io, AXS_MD, &backMd, md), 0);
    EXPECT_EQ(backMd.MsgType, 12);
    // Names are matched without regard to case.
    io.texts[1186 + md] = "jxmt_reply";
    ASSERT_EQ(ApiExReadStruct(io, AXS_MD, &backMd, md), 0);
    EXPECT_EQ(backMd.MsgType, 2);
    // A decimal field that holds no number gives 0.
    io.texts[1192 + md] = "high";
    ASSERT_EQ(ApiExReadStruct(io, AXS_MD, &backMd, md), 0);
    EXPECT_EQ(backMd.Priority, 0);
}

TEST(ApiExStruct, OnlyTheVersionsGroupsAreReadBack) {
    MapIo io;
    ApiExShowDefault(io, AXS_MD, APIEX_OFFSET_PUT);
    EXPECT_EQ(io.texts[1183 + APIEX_OFFSET_PUT], "1");
    // Both texts belong to the version 2 group. They stay in place for both reads, so the version
    // text alone decides whether they count.
    io.texts[1208 + APIEX_OFFSET_PUT] = "FF";
    io.texts[1209 + APIEX_OFFSET_PUT] = "5";
    JXMD md;
    ASSERT_EQ(ApiExReadStruct(io, AXS_MD, &md, APIEX_OFFSET_PUT), 0);
    EXPECT_EQ(md.Version, 1);
    EXPECT_EQ(md.GroupId[0], 0);
    EXPECT_EQ(md.MsgSeqNumber, 0);
    io.texts[1183 + APIEX_OFFSET_PUT] = "2";
    ASSERT_EQ(ApiExReadStruct(io, AXS_MD, &md, APIEX_OFFSET_PUT), 0);
    EXPECT_EQ(md.GroupId[0], 0xFF);
    EXPECT_EQ(md.MsgSeqNumber, 5);
    // The publication level is read back whatever the version.
    ApiExShowDefault(io, AXS_PMO, 0);
    io.texts[1265] = "4";
    JXPMO pmo;
    ASSERT_EQ(ApiExReadStruct(io, AXS_PMO, &pmo, 0), 0);
    EXPECT_EQ(pmo.Version, 1);
    EXPECT_EQ(pmo.PubLevel, 4);
    // A shown structure of version 1 leaves the later groups' fields as they were.
    MapIo shown;
    // A marker text: any write to this version 2 field would replace it.
    shown.texts[1208] = "kept";
    JXMD v1 = JXMD_DEFAULT;
    ApiExShowStruct(shown, AXS_MD, &v1, 0, false);
    EXPECT_EQ(shown.texts[1208], "kept");
}

TEST(ApiExStruct, StringDescriptorsCarryBuffersOfTheirTypedSize) {
    MapIo io;
    ApiExShowDefault(io, AXS_SD, 0);
    io.texts[1304] = "abc";
    // An edit of the string sets both the buffer size and the length to the number of characters
    // typed, here 3.
    EXPECT_TRUE(ApiExCharvEdited(io, 1304));
    EXPECT_EQ(io.texts[1305], "3");
    EXPECT_EQ(io.texts[1306], "3");
    // The resolved string is the middleware's to write: typing does not size it.
    EXPECT_FALSE(ApiExCharvEdited(io, 1321));
    // Taken before the first read, so that the buffers of both structures fall inside the
    // comparison at the end.
    CSMemStatsRec before = CSGetMemStats();
    JXSD sd;
    ASSERT_EQ(ApiExReadStruct(io, AXS_SD, &sd, 0), 0);
    ASSERT_NE(sd.SubName.VSPtr, nullptr);
    // The size is exactly 3 with no terminator counted, so the string is built with an explicit
    // length.
    EXPECT_EQ(std::string(static_cast<char*>(sd.SubName.VSPtr), 3), "abc");
    EXPECT_EQ(sd.SubName.VSBufSize, 3);
    EXPECT_EQ(sd.SubName.VSLength, 3);
    EXPECT_EQ(sd.SubName.VSOffset, 0);
    // A string field left empty gives a null pointer and not an empty buffer.
    EXPECT_EQ(sd.ObjectString.VSPtr, nullptr);
    // A size larger than the text pads with zero bytes; a length typed apart is sent as typed.
    io.texts[1305] = "6";
    io.texts[1306] = "9";
    JXSD padded;
    ASSERT_EQ(ApiExReadStruct(io, AXS_SD, &padded, 0), 0);
    EXPECT_EQ(std::string(static_cast<char*>(padded.SubName.VSPtr), 6), std::string("abc\0\0\0", 6));
    EXPECT_EQ(padded.SubName.VSLength, 9);
    // Shown: the first min(length, size) bytes.
    padded.SubName.VSLength = 2;
    ApiExShowStruct(io, AXS_SD, &padded, 0, false);
    EXPECT_EQ(io.texts[1304], "ab");
    // Each read allocated its own buffer, so both structures have to be released for the live
    // block count to return to its start.
    ApiExFreeStructBuffers(AXS_SD, &sd);
    ApiExFreeStructBuffers(AXS_SD, &padded);
    EXPECT_EQ(CSGetMemStats().liveBlocks, before.liveBlocks);
}

TEST(ApiExStruct, VersionChecksShowTheGroupsOrSayTheVersionIsWrong) {
    struct Case {
        int field;
        const char* version;
        const char* message;
        std::vector<std::pair<int, bool>> groups;
    };
    // Each row types a version into one version field. A valid version shows that many groups: 3
    // in field 5152 shows the first three and hides the fourth, 5167. A text without a number,
    // such as "x", is refused like a version out of range.
    const Case cases[] = {
        {2521, "3", "JXMD: Unrecognised Version Number", {}},
        {2521, "2", "", {{2519, true}, {2545, true}}},
        {2521, "1", "", {{2519, true}, {2545, false}}},
        {1183, "0", "JXMD: Unrecognised Version Number", {}},
        {5152, "3", "", {{5150, true}, {5158, true}, {5163, true}, {5167, false}}},
        {5152, "5", "JXOD: Unrecognised Version Number", {}},
        {2581, "4", "JXPMO: Unrecognised Version Number", {}},
        {3893, "4", "", {{3891, true}, {3905, true}, {3908, true}}},
        {1293, "2", "JXSD: Unrecognised Version Number", {}},
        {1293, "1", "", {}},
        {1333, "x", "JXSRO: Unrecognised Version Number", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.field << " " << c.version);
        MapIo io;
        io.texts[c.field] = c.version;
        ASSERT_TRUE(ApiExCheckVersion(io, c.field));
        EXPECT_EQ(io.message, c.message);
        // A refused version must leave the groups as they were, so ShowVersionGroups may not have
        // been called at all.
        if (c.message[0]) {
            EXPECT_TRUE(io.shownGroups.empty());
        }
        for (auto [group, shown] : c.groups)
            EXPECT_EQ(io.shownGroups[group], shown) << group;
    }
    MapIo io;
    // 1182 holds the structure identifier and is no version field, so the call reports that it did
    // not handle it.
    EXPECT_FALSE(ApiExCheckVersion(io, 1182));
}

TEST(ApiExStruct, AResetShowsVersionOneWithEveryGroupFilled) {
    MapIo io;
    // Stale text in a version 4 field. The reset has to clear it although it shows version 1,
    // unlike ApiExShowStruct, which leaves later groups alone.
    io.texts[1154 + APIEX_OFFSET_OPEN] = "left over";
    ApiExStruct kind;
    int offset = 0;
    ASSERT_TRUE(ApiExResetButton(5149, &kind, &offset));
    EXPECT_EQ(kind, AXS_OD);
    EXPECT_EQ(offset, APIEX_OFFSET_OPEN);
    ApiExShowDefault(io, kind, offset);
    EXPECT_EQ(io.texts[5151], "OD  ");
    EXPECT_EQ(io.texts[5152], "1");
    EXPECT_EQ(io.texts[5153], "JXOT_Q");
    EXPECT_EQ(io.texts[1142 + offset], "JX.*");
    EXPECT_EQ(io.texts[1150 + offset], "");  // version 3
    EXPECT_EQ(io.texts[1154 + offset], "");  // version 4
    EXPECT_EQ(io.texts[1155 + offset], "0");
    EXPECT_EQ(io.shownGroups[5150], true);
    // The version 4 group is filled by the reset yet hidden, so raising the version later reveals
    // defaults and not old input.
    EXPECT_EQ(io.shownGroups[5167], false);
    // The Reset buttons of every structure and page.
    const std::pair<int, ApiExStruct> buttons[] = {
        {1180, AXS_MD},  {2518, AXS_MD},  {3856, AXS_MD}, {1135, AXS_OD},
        {5149, AXS_OD},  {1240, AXS_PMO}, {2578, AXS_PMO}, {3890, AXS_GMO},
        {1290, AXS_SD},  {1330, AXS_SRO}};
    // The same structure appears under several ids, one for each page that carries it; 1135 and
    // 5149 both give AXS_OD.
    for (auto [id, want] : buttons) {
        ASSERT_TRUE(ApiExResetButton(id, &kind, &offset)) << id;
        EXPECT_EQ(kind, want) << id;
    }
    EXPECT_FALSE(ApiExResetButton(1181, &kind, &offset));
}

TEST(ApiExStruct, ThePutOfOneMessageOffersQueuesAndTopicsOnly) {
    MapIo io;
    JXOD od = JXOD_DEFAULT;
    od.ObjectType = JXOT_NAMELIST;
    ApiExShowStruct(io, AXS_OD, &od, 0, false);
    EXPECT_EQ(io.texts[1139], "JXOT_Q"); // not offered there: the first entry
    ApiExShowStruct(io, AXS_OD, &od, APIEX_OFFSET_OPEN, false);
    EXPECT_EQ(io.texts[1139 + APIEX_OFFSET_OPEN], "JXOT_NAMELIST");
    // Advanced mode lifts the restriction on the same page, with the same structure and offset as
    // the first call.
    io.advanced = true;
    ApiExShowStruct(io, AXS_OD, &od, 0, false);
    EXPECT_EQ(io.texts[1139], "JXOT_NAMELIST");
}

TEST(ApiExStruct, TheRepresentationsConvertAsTheirFieldsShowThem) {
    // The text ends at the first zero byte even though the given size reaches past it.
    EXPECT_EQ(ApiExCharsText("AB\0CD", 5), "AB");
    EXPECT_EQ(ApiExCharsText("A\tB\x80", 4), "A.B.");
    char field[6];
    // Six characters fill the field completely, so no terminator is written and the rest is
    // dropped.
    ApiExTextChars("abcdefgh", field, 6);
    EXPECT_EQ(std::string(field, 6), "abcdef");
    // The field still holds "abcdef" here, so the zeros show that the unused tail is overwritten.
    ApiExTextChars("ab", field, 6);
    EXPECT_EQ(std::string(field, 6), std::string("ab\0\0\0\0", 6));
    const uint8_t bytes[] = {0x0A, 0xBC, 0xFF};
    EXPECT_EQ(ApiExHexText(bytes, 3), "0ABCFF");
    uint8_t back[4];
    // Digits of either case are accepted, and the fourth byte, for which there are no digits,
    // becomes zero.
    ApiExHexBytes("0abcFf", back, 4);
    EXPECT_EQ(back[1], 0xBC);
    EXPECT_EQ(back[2], 0xFF);
    EXPECT_EQ(back[3], 0);
    // The byte made of non-hex characters becomes 0, replacing the 0xBC left there by the call
    // before.
    ApiExHexBytes("0Azz11", back, 3);
    EXPECT_EQ(back[0], 0x0A);
    EXPECT_EQ(back[1], 0);
    EXPECT_EQ(ApiExDecimal("-12"), -12);
    // 4294967295 is 2^32 - 1, which wraps to -1 as a signed 32-bit number.
    EXPECT_EQ(ApiExDecimal("4294967295"), -1);
    EXPECT_EQ(ApiExDecimal("none"), 0);
}

} // namespace
