// The formatter on real messages built with the middleware's published structures: each
// message's lines against the text expected of it.
#include "fapcollect.h"
#include "fapfixtures.h"
#include "cscodepage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace {

// Formats a descriptor and then the body it describes, with one line info (as callers do).
std::string Message(const std::vector<uint8_t>& md, const std::vector<uint8_t>& body,
                    uint32_t options, std::string* descriptorText = nullptr) {
    // The one FAPLineInfo serves both calls because formatting the descriptor leaves the encoding,
    // character set and format name in li.state, and the body is read by them. A fresh line info
    // for the body would lose what the descriptor said.
    FAPLineInfo li = FapLineInfo(options | FAPO_START_ENC_REVERSED);
    std::string md_text = FapFormat(&FAPDescriptorStart, md, li);
    if (descriptorText) *descriptorText = md_text;
    // The body must come second: its layout is chosen from the state that the descriptor call has
    // just filled in.
    return FapFormat(&FAPMessageStart, body, li);
}

// A version 2 descriptor whose own integers and whose described data are both in native order,
// with code page 437. What varies is the format name, which decides how the body after it is read.
std::vector<uint8_t> DescriptorFor(const char* format) {
    return FapDescriptor(2, 2, JXENC_NATIVE, 437, format);
}

// The raw string opens directly after the parenthesis and closes after a newline, so it matches
// the formatter's text exactly, trailing line end included. The trailing blanks inside the quotes
// count too, as fields are shown at full width.
const char kDescriptorV1[] = R"([  324 bytes] Message Descriptor (JXMD)
StrucId      :'MD  '
Version      :1
Report       :00000000
Message Type :8 (Datagram)
Expiry       :-1
Feedback     :0 (None)
JXEncoding   :0x'222'
CCSID        :437
Format       :'        '
Priority     :4
Persistence  :2 (Persistence as queue def)
Message Id   :000000000000000000000000000000000000000000000000
              '........................'
Correl. Id   :000000000000000000000000000000000000000000000000
              '........................'
Backout Cnt. :0
ReplyToQ     :'REPLY.Q                                         '
ReplyToQMgr  :'QM1                                             '
UserId       :'user        '
AccountingTkn:0000000000000000000000000000000000000000000000000000000000000000
ApplIdentity :'                                '
PutApplType  :11 (Windows NT)
PutApplName  :'test                        '
Put Date     :'20240115'
Put Time     :'12345678'
ApplOriginDat:'    '
)";

// Version 2 adds five fields after ApplOriginDat: a 24-byte group id and four 4-byte integers, 40
// bytes in all, which takes the heading from 324 to 364.
const char kDescriptorV2[] = R"([  364 bytes] Message Descriptor (JXMD)
StrucId      :'MD  '
Version      :2
Report       :00000000
Message Type :8 (Datagram)
Expiry       :-1
Feedback     :0 (None)
JXEncoding   :0x'111'
CCSID        :500
Format       :'JXSTR   '
Priority     :4
Persistence  :2 (Persistence as queue def)
Message Id   :000000000000000000000000000000000000000000000000
              '........................'
Correl. Id   :000000000000000000000000000000000000000000000000
              '........................'
Backout Cnt. :0
ReplyToQ     :'REPLY.Q                                         '
ReplyToQMgr  :'QM1                                             '
UserId       :'user        '
AccountingTkn:0000000000000000000000000000000000000000000000000000000000000000
ApplIdentity :'                                '
PutApplType  :11 (Windows NT)
PutApplName  :'test                        '
Put Date     :'20240115'
Put Time     :'12345678'
ApplOriginDat:'    '
Group Id     :000000000000000000000000000000000000000000000000
Msg Seq No.  :1
Offset       :0
MsgFlags     :00000000
Original Len.:-1
)";

TEST(FapMessages, DescriptorsOfBothVersions) {
    FAPLineInfo li = FapLineInfo(3 | FAPO_START_ENC_REVERSED);
    // Level 3 shows the whole structure, including StrucId and the fields that level 2 leaves out.
    // The line info is built anew before the second descriptor so that nothing carried in its
    // state from this one can affect the result.
    EXPECT_EQ(FapFormat(&FAPDescriptorStart, FapDescriptor(1, 2), li), kDescriptorV1);
    // Stored most significant byte first: the version shows the byte order.
    li = FapLineInfo(3 | FAPO_START_ENC_REVERSED);
    EXPECT_EQ(
        FapFormat(&FAPDescriptorStart, FapDescriptor(2, 1, JXENC_NORMAL, 500, JXFMT_STRING), li),
        kDescriptorV2);
    // These two values are what a following body would be read with: JXENC_NORMAL leaves encoding
    // 1, and code page 500, an EBCDIC one, sets the ebcdic flag. Message() depends on this
    // hand-over.
    EXPECT_EQ(li.state.encoding, 1);
    EXPECT_EQ(li.state.ebcdic, 1);
}

// The number in each heading is the count of bytes left from that structure to the end of the
// message, not the structure's own size. So 324 less the 36-byte header gives 288, less the
// 28-byte string gives 260, and so on down to the last 32. ParameterCnt is 10 because the two
// parameters inside the group belong to the group's own count of 2. The value 00000012 is a set of
// flags, listed below it as 2 and 10.
const char kCommandLevel3[] = R"([  324 bytes] PCF Header (PCFH)
Type         :1 (Command)
StrucLength  :36
Version      :1
Command      :13 (Inquire Q)
MsgSeqNumber :1
Control      :1 (Last)
CompCode     :0 (OK)
Reason       :0 (OK)
ParameterCnt :10
[  288 bytes] String (PCFST)
Type         :4 (String)
StrucLength  :28
Parameter    :2016 (Q Name)
CCSID        :0
StringLength :5
String       :'APP.*'
[  260 bytes] Integer (PCFIN)
Type         :3 (Integer)
StrucLength  :16
Parameter    :20 (Q Type)
Value        :1 [0x'1'] JXQT_LOCAL
[  244 bytes] Integer List (PCFIL)
Type         :5 (Integer list)
StrucLength  :24
Parameter    :1002 (Q Attrs)
Count        :2
Values       :
[  0] Value        :3 [0x'3']
[  1] Value        :20 [0x'14']
[  220 bytes] String List (PCFSL)
Type         :6 (String list)
StrucLength  :32
Parameter    :2020 (Names)
CCSID        :0
Count        :2
StringLength :4
Strings      :
[  0] String       :'A   '
[  1] String       :'BC  '
[  188 bytes] Bytes (PCFBS)
Type         :9 (Byte string)
StrucLength  :24
Parameter    :7006 (Connection Id)
StringLength :5
Bytes        :0102034142
[  164 bytes] Integer Filter (PCFIF)
Type         :7 (Integer filter)
StrucLength  :20
Parameter    :3 (Current Q Depth)
Operator     :3 (Greater)
FilterValue  :10 [0x'A']
[  144 bytes] String Filter (PCFSF)
Type         :8 (String filter)
StrucLength  :32
Parameter    :2016 (Q Name)
Operator     :7 (Like)
CCSID        :0
FilterValLen :7
FilterValue  :'APP.IN*'
[  112 bytes] PCF Group (PCFGR)
Type         :20 (Group)
StrucLength  :16
Parameter    :2020 (Names)
ParameterCnt :2
Parameters   :
[   96 bytes] Integer (PCFIN)
Type         :3 (Integer)
StrucLength  :16
Parameter    :1022 (OpenOptions)
Value        :00000012
              00000002 Input shared
              00000010 Output
[   80 bytes] String (PCFST)
Type         :4 (String)
StrucLength  :24
Parameter    :2015 (QMgr Name)
CCSID        :0
StringLength :3
String       :'QM1'
[   56 bytes] Integer 64 (PCFIN)
Type         :23 (Integer64)
StrucLength  :24
Parameter    :15 (Max Q Depth)
Reserved     :0
Value        :5000000000 [0x'12A05F200']
[   32 bytes] Integer List (PCFIL64)
Type         :25 (Integer64 list)
StrucLength  :32
Parameter    :15 (Max Q Depth)
Count        :2
Values       :
[  0] Value        :1 [0x'1']
[  1] Value        :-2 [0x'FFFFFFFFFFFFFFFE']
)";

// The same message at level 1: headings, types, lengths, counts and CCSIDs are gone, while
// parameter names, operators and values stay. The group is reduced to its Parameter line, so its
// two members read like the parameters around them.
const char kCommandLevel1[] = R"(Command      :13 (Inquire Q)
CompCode     :0 (OK)
Reason       :0 (OK)
Parameter    :2016 (Q Name)
String       :'APP.*'
Parameter    :20 (Q Type)
Value        :1 [0x'1'] JXQT_LOCAL
Parameter    :1002 (Q Attrs)
Values       :
[  0] Value        :3 [0x'3']
[  1] Value        :20 [0x'14']
Parameter    :2020 (Names)
Strings      :
[  0] String       :'A   '
[  1] String       :'BC  '
Parameter    :7006 (Connection Id)
Bytes        :0102034142
Parameter    :3 (Current Q Depth)
Operator     :3 (Greater)
FilterValue  :10 [0x'A']
Parameter    :2016 (Q Name)
Operator     :7 (Like)
FilterValue  :'APP.IN*'
Parameter    :2020 (Names)
Parameter    :1022 (OpenOptions)
Value        :00000012
              00000002 Input shared
              00000010 Output
Parameter    :2015 (QMgr Name)
String       :'QM1'
Parameter    :15 (Max Q Depth)
Value        :5000000000 [0x'12A05F200']
Parameter    :15 (Max Q Depth)
Values       :
[  0] Value        :1 [0x'1']
[  1] Value        :-2 [0x'FFFFFFFFFFFFFFFE']
)";

// Level 2 lies between the two: headings stay, but StrucLength, Version, the parameters' Type and
// StringLength are dropped. The string takes 28 bytes, 20 fixed and 'APP.IN' padded from 6 to 8,
// hence 60 and then 32 in the headings.
const char kReplyLevel2[] = R"([   96 bytes] PCF Header (PCFH)
Type         :2 (Response)
Command      :13 (Inquire Q)
MsgSeqNumber :1
Control      :1 (Last)
CompCode     :0 (OK)
Reason       :0 (OK)
ParameterCnt :3
[   60 bytes] String (PCFST)
Parameter    :2016 (Q Name)
CCSID        :0
String       :'APP.IN'
[   32 bytes] Integer (PCFIN)
Parameter    :20 (Q Type)
Value        :3 [0x'3'] JXQT_ALIAS
[   16 bytes] Integer (PCFIN)
Parameter    :3 (Current Q Depth)
Value        :42 [0x'2A']
)";

// An event uses the same header structure as a command; Type 13 changes the heading to Event
// Header. The reason is shown with its text, and 'NO.SUCH.Q' is padded from 9 to 12 bytes, so its
// structure takes 32 bytes, from 48 left down to 16.
const char kEventLevel2[] = R"([  108 bytes] Event Header (PCFH)
Type         :13 (Event)
Command      :44 (QMgr Event)
MsgSeqNumber :1
Control      :1 (Last)
CompCode     :1 (Warning)
Reason       :2085 (Unknown object name.)
ParameterCnt :3
[   72 bytes] String (PCFST)
Parameter    :2015 (QMgr Name)
CCSID        :0
String       :'QM1'
[   48 bytes] String (PCFST)
Parameter    :2016 (Q Name)
CCSID        :0
String       :'NO.SUCH.Q'
[   16 bytes] Integer (PCFIN)
Parameter    :1010 (Event Appl Type)
Value        :11 [0x'B'] JXAT_WINDOWS_NT
)";

// 183 is the 172-byte header plus the 11 characters of the text. The header's Format field, JXSTR,
// describes what follows it, which is why the rest is shown as Message Text and not as hexadecimal
// data.
const char kDeadLetterLevel2[] = R"([  183 bytes] Dead Letter Queue Header (JXDLH)
Version      :1
Reason       :2053 (Queue full.)
DestQName    :'APP.IN                                          '
DestQMgrName :'QM2                                             '
Encoding     :0x'222'
CCSID        :437
Format       :'JXSTR   '
PutApplType  :11 (Windows NT)
PutApplName  :'KELVARIN                    '
Put Date     :'20240229'
Put Time     :'23595900'
Message Text :
hello world
)";

// Two names and two 4-byte fields make 104 bytes, so 360 are left at the embedded descriptor. That
// is version 1 and takes 324, leaving 36 for a command header without parameters. The dots in
// UserId stand for bytes that can't be shown as characters.
const char kTransmissionLevel2[] = R"([  464 bytes] Transmission Header (XQH)
Version      :1
RemoteQName  :'SYSTEM.ADMIN.COMMAND.QUEUE                      '
RemoteQMgrNam:'QM2                                             '
[  360 bytes] Message Descriptor (JXMD)
Version      :1
Report       :00000000
Message Type :1 (Request)
Expiry       :-1
Feedback     :0 (None)
JXEncoding   :0x'222'
CCSID        :0
Format       :'JXADMIN '
Priority     :-1
Persistence  :2 (Persistence as queue def)
Message Id   :000000000000000000000000000000000000000000000000
              '........................'
Correl. Id   :000000000000000000000000000000000000000000000000
              '........................'
ReplyToQ     :'TARVO.REPLY                                     '
ReplyToQMgr  :'QM1                                             '
UserId       :'............'
[   36 bytes] PCF Header (PCFH)
Type         :1 (Command)
Command      :2 (Inquire QMgr)
MsgSeqNumber :1
Control      :1 (Last)
CompCode     :0 (OK)
Reason       :0 (OK)
ParameterCnt :0
)";

// The fixed part is 36 bytes and each folder has a 4-byte length before its 32 bytes of XML, so
// StrucLength is 36 + 2 * 36 = 108. The 4 bytes of 'body' bring the heading to 112. The folders
// are shown indented, one tag or value to a line.
const char kPropertiesLevel3[] = R"([  112 bytes] Rules and Formatting (JXRFH2)
StrucId      :'RFH '
Version      :2
StrucLength  :108
Encoding     :0x'222'
CCSID        :437
Format       :'JXSTR   '
Flags        :00000000
NameValCCSID :1208
XML Length   :32
<mcd>
  <Msd>
    jms_text
  </Msd>
</mcd>
XML Length   :32
<usr>
  <Color>
    red
  </Color>
</usr>
Message Text :
body
)";

TEST(FapMessages, CommandWithEveryParameterType) {
    EXPECT_EQ(Message(DescriptorFor(JXFMT_ADMIN), FapCommandMessage(), 3), kCommandLevel3);
    // At level 1 the parameters show without their headings.
    EXPECT_EQ(Message(DescriptorFor(JXFMT_ADMIN), FapCommandMessage(), 1), kCommandLevel1);
}

TEST(FapMessages, ReplyAndEvent) {
    EXPECT_EQ(Message(DescriptorFor(JXFMT_ADMIN), FapReplyMessage(), 2), kReplyLevel2);
    EXPECT_EQ(Message(DescriptorFor(JXFMT_EVENT), FapEventMessage(), 2), kEventLevel2);
}

TEST(FapMessages, DeadLetterHeaderThenText) {
    EXPECT_EQ(Message(DescriptorFor(JXFMT_DEAD_LETTER_HEADER), FapDeadLetterMessage(), 2),
              kDeadLetterLevel2);
}

TEST(FapMessages, TransmissionHeaderThenItsDescriptorThenTheData) {
    EXPECT_EQ(Message(DescriptorFor(JXFMT_XMIT_Q_HEADER), FapTransmissionMessage(), 2),
              kTransmissionLevel2);
}

TEST(FapMessages, PropertiesHeaderWithFoldersThenText) {
    EXPECT_EQ(Message(DescriptorFor(JXFMT_RF_HEADER_2), FapPropertiesMessage(), 3),
              kPropertiesLevel3);
    // With FAPO_PROPERTY_NAMES the folder and tag names give way to readable labels, mcd becoming
    // Message Properties and Msd becoming Message Type; Color has the same name either way. The
    // search covers only the end of the text, since the header's own lines come before it.
    std::string named =
        Message(DescriptorFor(JXFMT_RF_HEADER_2), FapPropertiesMessage(), 2 | FAPO_PROPERTY_NAMES);
    EXPECT_NE(named.find("Message Properties:\n  Message Type:\n    jms_text\nUser Properties:\n"
                         "  Color:\n    red\nMessage Text :\nbody\n"),
              std::string::npos)
        << named;
}

// The lines of a body that follows a descriptor of the format.
FapCollector Lines(const char* format, const std::vector<uint8_t>& body, uint32_t options,
                   int32_t minutes = 0) {
    // This enters the formatter without a descriptor: the fields of li.state that a descriptor
    // would have set are filled in by hand, here the format name and the minutes offset.
    FapCollector c;
    FAPLineInfo li = FapLineInfo(options | FAPO_START_ENC_REVERSED);
    li.state.minutesOffset = minutes;
    // Exactly 8 bytes are copied and no terminator is needed, so a caller may pass a plain
    // char[8]; a shorter array or string would be read past its end.
    memcpy(li.state.formatName, format, 8);
    int32_t length = (int32_t)body.size();
    const uint8_t* p = body.data();
    // The formatter moves p forward and lowers length as it consumes the data. A length of 0
    // afterwards shows that no byte of the body was left unformatted.
    FAPFormatData(&FAPMessageStart, nullptr, FapCollector::Callback, &c, &li, &length, &p);
    EXPECT_EQ(length, 0);
    return c;
}

// The whole line must match, padding blanks included. Collected lines have no line end, so the
// expected text must not have one either.
bool Has(const FapCollector& c, const std::string& line) {
    for (const FapLine& l : c.lines) {
        if (l.text == line) return true;
    }
    return false;
}

// Each header's Format field names the next: the extension leads to the distribution header and
// that to the trigger message. The heading numbers follow from the sizes: 1052 less 72 is 980,
// less 296 is 684.
TEST(FapMessages, OtherHeadersFollowEachOther) {
    JXMDE mde = JXMDE_DEFAULT;
    memcpy(mde.Format, JXFMT_DIST_HEADER, 8);
    mde.MsgFlags = JXMF_MSG_IN_GROUP | JXMF_LAST_MSG_IN_GROUP;
    JXDH dh = JXDH_DEFAULT;
    // These flags decide which fields each put message record holds. With message id and feedback
    // alone, a record is 24 + 4 = 28 bytes.
    dh.PutMsgRecFields = JXPF_FEEDBACK | JXPF_MSG_ID;
    dh.RecsPresent = 2;
    dh.ObjectRecOffset = JXDH_LENGTH_1;
    dh.PutMsgRecOffset = JXDH_LENGTH_1 + 2 * sizeof(JXOR);
    // The offsets count from the start of this header: object records at 48, message records at 48
    // + 2 * 96 = 240, and the end at 240 + 2 * 28 = 296. The formatter finds the trigger message
    // by this length, so it must agree with the records appended below.
    dh.StrucLength = dh.PutMsgRecOffset + 2 * (24 + 4);
    memcpy(dh.Format, JXFMT_TRIGGER, 8);
    std::vector<uint8_t> body = FapBytesOf(mde);
    FapAppend(body, FapBytesOf(dh));
    for (const char* name : {"Q.ONE", "Q.TWO"}) {
        JXOR record;
        FapSetChars(record.ObjectName, 48, name);
        FapSetChars(record.ObjectQMgrName, 48, "QM2");
        FapAppend(body, FapBytesOf(record));
    }
    for (JXLONG feedback : {JXFB_COA, JXFB_COD}) {
        // The message id comes before the feedback in a record, whatever the order in which the
        // flags were combined above. The feedback is appended as the raw bytes of the native
        // integer.
        FapAppend(body, std::string(24, 'I'));
        FapAppend(body, std::vector<uint8_t>((uint8_t*)&feedback, (uint8_t*)&feedback + 4));
    }
    JXTM tm = JXTM_DEFAULT;
    FapSetChars(tm.QName, 48, "APP.TRIG");
    tm.ApplType = JXAT_WINDOWS_NT;
    FapAppend(body, FapBytesOf(tm));
    FapCollector c = Lines(JXFMT_MD_EXTENSION, body, 2);
    EXPECT_EQ(c.lines[0].text, "[ 1052 bytes] Message Descriptor Extension (JXMDE)");
    EXPECT_TRUE(Has(c, "MsgFlags     :00000018"));
    EXPECT_TRUE(Has(c, "              00000008 Message in group"));
    EXPECT_TRUE(Has(c, "              00000010 Last message in group"));
    EXPECT_TRUE(Has(c, "[  980 bytes] Distribution List Header (JXDH)"));
    EXPECT_TRUE(Has(c, "ObjectRecOfs :48"));
    EXPECT_TRUE(Has(c, "ObjectName   :'Q.TWO                                           '"));
    EXPECT_TRUE(Has(c, "Feedback     :259 (COA.)"));
    EXPECT_TRUE(Has(c, "Feedback     :260 (COD.)"));
    EXPECT_LT(c.Find("Correl. Id"), 0); // not among the record's fields
    EXPECT_TRUE(Has(c, "[  684 bytes] Trigger Message (JXTM)"));
    EXPECT_TRUE(Has(c, "QName        :'APP.TRIG                                        '"));
    EXPECT_TRUE(Has(c, "ApplType     :11 (Windows NT)"));
    // Had a length in the chain been wrong, bytes left over would have appeared under a data
    // heading.
    EXPECT_LT(c.Find("Message Data"), 0);
}

TEST(FapMessages, RulesAndSapHeaders) {
    JXRFH rfh = JXRFH_DEFAULT;
    std::string pairs = "name1 value1 name2 value2";
    // StrucLength has to cover the pairs as well, as they belong to the header and the next one
    // starts right after them. The 25 characters are not a multiple of four, so the SAP header is
    // also read from an unaligned position.
    rfh.StrucLength = (JXLONG)(sizeof rfh + pairs.size());
    memcpy(rfh.Format, JXFMT_SAP_HEADER, 8);
    JXSAPH sap = JXSAPH_DEFAULT;
    FapSetChars(sap.Client, 4, "800");
    FapSetChars(sap.HostName, 32, "host");
    // A blank format name ends the chain, so the last three bytes are shown as plain message data.
    // The SAP heading's 87 includes those three.
    memcpy(sap.Format, JXFMT_NONE, 8);
    std::vector<uint8_t> body = FapBytesOf(rfh);
    FapAppend(body, pairs);
    FapAppend(body, FapBytesOf(sap));
    FapAppend(body, std::string("ABC"));
    FapCollector c = Lines(JXFMT_RF_HEADER, body, 2);
    EXPECT_TRUE(Has(c, "NameValueStr :'name1 value1 name2 value2'"));
    EXPECT_TRUE(Has(c, "[   87 bytes] SAP Header (SAPH)"));
    EXPECT_TRUE(Has(c, "Client       :'800 '"));
    EXPECT_EQ(c.lines[c.lines.size() - 2].text, "Message Data :");
    // Only the first six characters are compared, because the hexadecimal part of a data line is
    // padded and may have the characters after it.
    EXPECT_EQ(c.lines.back().text.substr(0, 6), "414243");
}

TEST(FapMessages, EbcdicHeadersAreTranslatedAndTheirFormatNamesFollowed) {
    // After a descriptor naming an EBCDIC code page, a dead-letter header in EBCDIC.
    std::vector<uint8_t> md = FapDescriptor(2, 2, JXENC_NATIVE, 500, JXFMT_DEAD_LETTER_HEADER);
    JXDLH dlh = JXDLH_DEFAULT;
    char name[48];
    FapSetChars(name, 48, "APP.IN");
    // Only these two fields are checked, so only they are put into EBCDIC. The header's integers
    // stay in native order, which agrees with the JXENC_NATIVE in the descriptor.
    CSAsciiToEbcdic(dlh.DestQName, 48, name);
    CSAsciiToEbcdic(dlh.Format, 8, JXFMT_STRING);
    std::vector<uint8_t> body = FapBytesOf(dlh);
    char text[5];
    CSAsciiToEbcdic(text, 5, "HELLO");
    FapAppend(body, std::string(text, 5));
    FAPLineInfo li = FapLineInfo(2 | FAPO_START_ENC_REVERSED);
    // The returned text is not needed; the call is made for what it leaves in li: the format name
    // of the dead-letter header and the EBCDIC flag from code page 500.
    FapFormat(&FAPDescriptorStart, md, li);
    FapCollector c;
    int32_t length = (int32_t)body.size();
    const uint8_t* p = body.data();
    FAPFormatData(&FAPMessageStart, nullptr, FapCollector::Callback, &c, &li, &length, &p);
    EXPECT_TRUE(Has(c, "DestQName    :'APP.IN                                          '"));
    EXPECT_TRUE(Has(c, "Format       :'JXSTR   '"));
    // The text heading appears only if the EBCDIC format name in the header was translated before
    // it was looked up; otherwise the five characters would have come out under another heading.
    EXPECT_GE(c.Find("Message Text :"), 0);

    // A format name stored in EBCDIC while the data is read as ASCII: the EBCDIC twin row.
    char ebcdicName[8];
    CSAsciiToEbcdic(ebcdicName, 8, JXFMT_DEAD_LETTER_HEADER);
    FapCollector twin = Lines(ebcdicName, FapBytesOf(JXDLH_DEFAULT), 2);
    EXPECT_EQ(twin.lines[0].text, "[  172 bytes] Dead Letter Queue Header (JXDLH)");
}

TEST(FapMessages, PutDateAndTimeShiftedByTheMinutesOffset) {
    FapCollector c =
        Lines(JXFMT_DEAD_LETTER_HEADER, FapDeadLetterMessage(), 2 | FAPO_ADJUST_TIME, 60);
    // 23:59:59 on 29 February 2024 plus 60 minutes is 00:59:59 on 1 March, so the carry passes the
    // leap day into the next month. The last two digits are hundredths and stay 00.
    EXPECT_TRUE(Has(c, "Put Date     :'20240301'"));
    EXPECT_TRUE(Has(c, "Put Time     :'00595900'"));
    FapCollector back =
        Lines(JXFMT_DEAD_LETTER_HEADER, FapDeadLetterMessage(), 2 | FAPO_ADJUST_TIME, -1440);
    // Minus 1440 minutes is one whole day back: the date changes and the time doesn't.
    EXPECT_TRUE(Has(back, "Put Date     :'20240228'"));
    EXPECT_TRUE(Has(back, "Put Time     :'23595900'"));
    std::vector<uint8_t> bad = FapDeadLetterMessage();
    // Date and time are the last 16 bytes of the 172-byte header, so the date starts at 156. When
    // the date can't be read the time is left alone too, as a shift of one without the other would
    // show a wrong moment.
    memcpy(bad.data() + 156, "20241399", 8); // no such month: shown as it is
    FapCollector kept = Lines(JXFMT_DEAD_LETTER_HEADER, bad, 2 | FAPO_ADJUST_TIME, 60);
    EXPECT_TRUE(Has(kept, "Put Date     :'20241399'"));
    EXPECT_TRUE(Has(kept, "Put Time     :'23595900'"));
}

TEST(FapMessages, MessageDataAsXmlWhenAsked) {
    std::vector<uint8_t> body = FapBytes("  <a><b>x</b></a>");
    FapCollector xml = Lines(JXFMT_NONE, body, 2 | FAPO_XML);
    // The two leading blanks don't keep the data from being recognised as XML, and they don't
    // appear in the result.
    EXPECT_EQ(xml.Text(), "Message Data :\n<a>\n  <b>\n    x\n  </b>\n</a>\n");
    FapCollector hex = Lines(JXFMT_NONE, body, 2 | FAPO_NO_CHARS);
    // The 17 bytes give 34 hexadecimal digits, and 46 blanks fill the column to 80. FAPO_NO_CHARS
    // leaves out the characters that would follow.
    EXPECT_EQ(hex.Text(),
              "Message Data :\n20203C613E3C623E783C2F623E3C2F613E" + std::string(46, ' ') + "\n");
}

TEST(FapMessages, LabelOffsetsFieldHexAndByteCharacters) {
    std::vector<uint8_t> body = FapPcf(JXCFT_RESPONSE, JXCMD_INQUIRE_Q)
                                    .Int(JXIA_Q_TYPE, JXQT_LOCAL)
                                    .ByteString(JXBACF_CONNECTION_ID, {'A', 'B', 0x01, 'C'})
                                    .Message();
    FapCollector c =
        Lines(JXFMT_ADMIN, body, 2 | FAPO_LABEL_OFFSETS | FAPO_FIELD_HEX | FAPO_BYTE_CHARS);
    // Offsets count from the start of the message, in hexadecimal: the 36-byte header plus 8 for
    // Type and StrucLength is 44, or 2C. The field hex shows the bytes as stored, so 20 in native
    // order reads 14000000.
    EXPECT_TRUE(Has(c, "Parameter     {+02C}:14000000        :20 (Q Type)"));
    // The bytes start at 36 + 16 for the integer + 16 fixed = 68, or 44 in hexadecimal. Each
    // character takes two columns to stand above its two digits on the next line, and the
    // unprintable 01 becomes a blank.
    EXPECT_TRUE(Has(c, "Bytes         {+044}:A B   C "));
    EXPECT_TRUE(Has(c, "                     41420143"));
}

TEST(FapMessages, HeaderAndParametersRepeatAndAnUnknownParameterEndsThem) {
    std::vector<uint8_t> body = FapReplyMessage();
    FapAppend(body, FapReplyMessage());
    FapCollector twice = Lines(JXFMT_ADMIN, body, 2);
    int headings = 0;
    for (const FapLine& l : twice.lines)
        headings += l.text.find("PCF Header (PCFH)") != std::string::npos;
    // Once the first header's three parameters are done, the same format is tried again on what is
    // left, so a second header is found without any field announcing it.
    EXPECT_EQ(headings, 2);

    std::vector<uint8_t> odd = FapReplyMessage();
    // Type 99 is neither a header nor a known parameter, so its 16 bytes fall through to plain
    // data. They begin with 63000000, which is 99 in native order.
    JXCFIN unknown = {99, 16, 1, 2};
    FapAppend(odd, FapBytesOf(unknown));
    FapCollector rest = Lines(JXFMT_ADMIN, odd, 2 | FAPO_NO_CHARS);
    EXPECT_EQ(rest.lines[rest.lines.size() - 2].text, "Message Data :");
    EXPECT_EQ(rest.lines.back().text, "63000000100000000100000002000000" + std::string(48, ' '));
}

// Turns every 32-bit word of a body into the other byte order, but for the bytes from
// keepFrom to keepTo (a text), and formats it as its descriptor says.
std::string OtherByteOrder(std::vector<uint8_t> body, size_t keepFrom = 0, size_t keepTo = 0) {
    // The body is taken by value, so the caller's copy is unchanged. keepFrom and keepTo should be
    // multiples of four, as whole words are skipped or swapped; the default 0, 0 skips none.
    for (size_t at = 0; at + 4 <= body.size(); at += 4) {
        if (at >= keepFrom && at < keepTo) continue;
        std::swap(body[at], body[at + 3]);
        std::swap(body[at + 1], body[at + 2]);
    }
    // The descriptor itself is still stored in native order, and only its encoding field says
    // JXENC_NORMAL. This tests that the body follows that field and not the order in which the
    // descriptor was read.
    return Message(FapDescriptor(2, 2, JXENC_NORMAL, 437, JXFMT_ADMIN), body, 2);
}

TEST(FapMessages, CommandMessageInTheOtherByteOrderAsItsDescriptorSays) {
    // The string 'APP.IN' and its padding stay as they are.
    std::string text = OtherByteOrder(FapReplyMessage(), 56, 64);
    EXPECT_NE(text.find("Type         :2 (Response)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("String       :'APP.IN'\n"), std::string::npos);
    EXPECT_NE(text.find("Value        :42 [0x'2A']\n"), std::string::npos);
}

TEST(FapMessages, AOneCharacterStringParameterIsShownWithoutAValueName) {
    std::vector<uint8_t> body =
        FapPcf(JXCFT_RESPONSE, JXCMD_INQUIRE_Q).String(JXCA_Q_NAME, "A").Message();
    std::string text = Message(DescriptorFor(JXFMT_ADMIN), body, 2);
    // The line end directly after the closing quote is part of the search, so anything added after
    // the value would fail the test.
    EXPECT_NE(text.find("String       :'A'\n"), std::string::npos) << text;
}

TEST(FapMessages, SixtyFourBitIntegersInTheOtherByteOrderSwapEachHalfInPlace) {
    std::vector<uint8_t> body = FapPcf(JXCFT_RESPONSE, JXCMD_INQUIRE_Q)
                                    .Int64(JXIA_MAX_Q_DEPTH, 5000000000LL)
                                    .Int64List(JXIA_MAX_Q_DEPTH, {1, -2})
                                    .Message();
    // 5000000000 is 1 2A05F200 in hexadecimal, stored natively as the low half and then the high
    // half. OtherByteOrder reverses the bytes within each half but leaves the low half first, so
    // reading all eight bytes in reverse would give a different number.
    std::string text = OtherByteOrder(body);
    EXPECT_NE(text.find("Value        :5000000000 [0x'12A05F200']\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[  0] Value        :1 [0x'1']\n"), std::string::npos);
    EXPECT_NE(text.find("[  1] Value        :-2 [0x'FFFFFFFFFFFFFFFE']\n"), std::string::npos);
}

TEST(FapMessages, TwoThreadsFormatAtOnceWithTheirOwnLineInfo) {
    std::vector<uint8_t> md = DescriptorFor(JXFMT_ADMIN);
    std::vector<uint8_t> body = FapCommandMessage();
    // The expected text is made before any thread starts, so the comparison is with a result
    // formatted alone.
    const std::string expected = Message(md, body, 3);
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++) {
        // md, body and expected are shared but only read, and each Message() call has its own line
        // info. The index t is captured by value because the loop goes on changing it; it gives
        // each thread its own slot in mismatches, so no lock is needed.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; i++) {
                if (Message(md, body, 3) != expected) mismatches[t]++;
            }
        });
    }
    // The joins must come before the counts are read, and before the locals that the threads hold
    // by reference go out of scope.
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < 4; t++)
        EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

} // namespace
