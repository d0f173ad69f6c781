// Message fixtures for the formatter tests, built with the middleware's published structures.
#include "fapfixtures.h"

#include <cstring>

namespace {

// The offsets of the descriptor's integers (to store them in the other byte order).
const size_t kDescriptorIntegers[] = {4,  8,  12,  16,  20,  24,  28, 40,
                                      44, 96, 272, 348, 352, 356, 360};

// Reverses four bytes in place: 02 00 00 00 becomes 00 00 00 02.
void Swap(uint8_t* p) {
    std::swap(p[0], p[3]);
    std::swap(p[1], p[2]);
}

} // namespace

// Blanks first, then at most size characters of text, so a longer text is cut and no terminator is
// written. An empty text leaves the whole field blank.
void FapSetChars(char* field, size_t size, const char* text) {
    memset(field, ' ', size);
    memcpy(field, text, strnlen(text, size));
}

void FapAppend(std::vector<uint8_t>& message, const std::vector<uint8_t>& more) {
    message.insert(message.end(), more.begin(), more.end());
}

void FapAppend(std::vector<uint8_t>& message, const std::string& text) {
    message.insert(message.end(), text.begin(), text.end());
}

// Fills the structure in the machine's byte order, cuts it to the version's length and only then
// turns the integers round. The encoding argument is stored as a plain value: byteOrder does not
// change it, so a test can give a descriptor whose encoding field and real byte order differ.
std::vector<uint8_t> FapDescriptor(int version, int byteOrder, JXLONG encoding, JXLONG ccsid,
                                   const char* format) {
    JXMD md = version >= 2 ? JXMD_DEFAULT_V2 : JXMD_DEFAULT;
    md.Encoding = encoding;
    md.CodedCharSetId = ccsid;
    // Eight bytes are copied whatever the text holds, so format must be blank-padded to eight
    // characters, as the JXFMT_ constants are.
    memcpy(md.Format, format, 8);
    md.Priority = 4;
    FapSetChars(md.ReplyToQ, sizeof md.ReplyToQ, "REPLY.Q");
    FapSetChars(md.ReplyToQMgr, sizeof md.ReplyToQMgr, "QM1");
    FapSetChars(md.UserIdentifier, sizeof md.UserIdentifier, "user");
    FapSetChars(md.ApplIdentityData, sizeof md.ApplIdentityData, "");
    md.PutApplType = JXAT_WINDOWS_NT;
    FapSetChars(md.PutApplName, sizeof md.PutApplName, "test");
    memcpy(md.PutDate, "20240115", 8);
    memcpy(md.PutTime, "12345678", 8);
    FapSetChars(md.ApplOriginData, sizeof md.ApplOriginData, "");
    std::vector<uint8_t> bytes = FapBytesOf(md);
    // The structure has room for the version 2 fields, so version 1 drops them from the end: 324
    // bytes stay instead of 364.
    bytes.resize(version >= 2 ? JXMD_LENGTH_2 : JXMD_LENGTH_1);
    if (byteOrder != 2) {
        for (size_t at : kDescriptorIntegers) {
            // Offsets past a version 1 descriptor are passed over: with 324 bytes the integer at
            // 272 is swapped, those at 348 to 360 do not exist.
            if (at < bytes.size()) Swap(bytes.data() + at);
        }
    }
    return bytes;
}

FapPcf::FapPcf(JXLONG type, JXLONG command) : header_(JXCFH_DEFAULT) {
    header_.Type = type;
    header_.Command = command;
}

FapPcf& FapPcf::Result(JXLONG compCode, JXLONG reason, JXLONG control) {
    header_.CompCode = compCode;
    header_.Reason = reason;
    header_.Control = control;
    return *this;
}

// The structure length covers the fixed part, the data and the padding. A string parameter with 20
// fixed bytes and the text "QM1" has 23 bytes, so 24 is stored and one zero byte is added. The
// length is written into the caller's structure before that is copied, so it must stand at offset
// 4 in each parameter type.
void FapPcf::Add(void* fixed, size_t size, const void* more, size_t moreSize) {
    JXLONG length = JXCFRoundUp((JXLONG)(size + moreSize));
    memcpy(static_cast<uint8_t*>(fixed) + 4, &length, 4); // every parameter's StrucLength
    const uint8_t* f = static_cast<const uint8_t*>(fixed);
    parameters_.insert(parameters_.end(), f, f + size);
    const uint8_t* m = static_cast<const uint8_t*>(more);
    // Parameters without variable data pass a null pointer, which must not take part in pointer
    // arithmetic or the copy.
    if (moreSize) parameters_.insert(parameters_.end(), m, m + moreSize);
    parameters_.insert(parameters_.end(), length - (size + moreSize), 0);
    header_.ParameterCount++;
}

FapPcf& FapPcf::Int(JXLONG id, JXLONG value) {
    JXCFIN p = JXCFIN_DEFAULT;
    p.Parameter = id;
    p.Value = value;
    Add(&p, sizeof p, nullptr, 0);
    return *this;
}

FapPcf& FapPcf::String(JXLONG id, const std::string& text, JXLONG ccsid) {
    JXCFST p = JXCFST_DEFAULT;
    p.Parameter = id;
    p.CodedCharSetId = ccsid;
    // The length of the text alone, without the padding that Add counts into the structure length.
    // The other variable-length parameters keep the same difference.
    p.StringLength = (JXLONG)text.size();
    Add(&p, sizeof p, text.data(), text.size());
    return *this;
}

FapPcf& FapPcf::IntList(JXLONG id, const std::vector<JXLONG>& values) {
    return List(JXCFIL_DEFAULT, id, values);
}

// Each text takes exactly length characters, padded with blanks or cut. {"A", "BC"} with length 4
// gives "A   BC  " and a count of 2.
FapPcf& FapPcf::StringList(JXLONG id, const std::vector<std::string>& texts, int length) {
    JXCFSL p = JXCFSL_DEFAULT;
    p.Parameter = id;
    p.Count = (JXLONG)texts.size();
    p.StringLength = length;
    std::string all;
    for (const std::string& t : texts)
        all += (t + std::string(length, ' ')).substr(0, length);
    Add(&p, sizeof p, all.data(), all.size());
    return *this;
}

FapPcf& FapPcf::ByteString(JXLONG id, const std::vector<uint8_t>& bytes) {
    JXCFBS p = JXCFBS_DEFAULT;
    p.Parameter = id;
    p.StringLength = (JXLONG)bytes.size();
    Add(&p, sizeof p, bytes.data(), bytes.size());
    return *this;
}

FapPcf& FapPcf::IntFilter(JXLONG id, JXLONG op, JXLONG value) {
    JXCFIF p = JXCFIF_DEFAULT;
    p.Parameter = id;
    p.Operator = op;
    p.FilterValue = value;
    Add(&p, sizeof p, nullptr, 0);
    return *this;
}

FapPcf& FapPcf::StringFilter(JXLONG id, JXLONG op, const std::string& text) {
    JXCFSF p = JXCFSF_DEFAULT;
    p.Parameter = id;
    p.Operator = op;
    p.FilterValueLength = (JXLONG)text.size();
    Add(&p, sizeof p, text.data(), text.size());
    return *this;
}

// Call it before the count parameters that belong to the group, and add exactly that many
// afterwards. Add counts the group as one, count is taken off, and the members bring it back as
// they are added: for a group of two, 1 - 2 + 1 + 1 leaves 1. Until the members are there the
// header's count is too low. Nested groups work the same way.
FapPcf& FapPcf::Group(JXLONG id, JXLONG count) {
    JXCFGR p = JXCFGR_DEFAULT;
    p.Parameter = id;
    p.ParameterCount = count;
    Add(&p, sizeof p, nullptr, 0);
    header_.ParameterCount -= count; // the group's parameters count towards the group
    return *this;
}

FapPcf& FapPcf::Int64(JXLONG id, int64_t value) {
    JXCFIN64 p = JXCFIN64_DEFAULT;
    p.Parameter = id;
    p.Value = value;
    Add(&p, sizeof p, nullptr, 0);
    return *this;
}

FapPcf& FapPcf::Int64List(JXLONG id, const std::vector<int64_t>& values) {
    return List(JXCFIL64_DEFAULT, id, values);
}

// Builds a new buffer from the header and parameters as they stand, so the count is right only
// once the members of each group have been added.
std::vector<uint8_t> FapPcf::Message() const {
    std::vector<uint8_t> bytes = FapBytesOf(header_);
    FapAppend(bytes, parameters_);
    return bytes;
}

// The integer and the string right after Group are its two members, so twelve parameters are added
// but the header counts ten. 5000000000 does not fit in 32 bits and -2 needs its sign kept, which
// tests the 64-bit types in earnest.
std::vector<uint8_t> FapCommandMessage() {
    FapPcf pcf(JXCFT_COMMAND, JXCMD_INQUIRE_Q);
    pcf.String(JXCA_Q_NAME, "APP.*")
        .Int(JXIA_Q_TYPE, JXQT_LOCAL)
        .IntList(JXIACF_Q_ATTRS, {JXIA_CURRENT_Q_DEPTH, JXIA_Q_TYPE})
        .StringList(JXCA_NAMES, {"A", "BC"}, 4)
        .ByteString(JXBACF_CONNECTION_ID, {0x01, 0x02, 0x03, 0x41, 0x42})
        .IntFilter(JXIA_CURRENT_Q_DEPTH, JXCFOP_GREATER, 10)
        .StringFilter(JXCA_Q_NAME, JXCFOP_LIKE, "APP.IN*")
        .Group(JXCA_NAMES, 2)
        .Int(1022, JXOO_INPUT_SHARED | JXOO_OUTPUT)
        .String(JXCA_Q_MGR_NAME, "QM1")
        .Int64(JXIA_MAX_Q_DEPTH, 5000000000LL)
        .Int64List(JXIA_MAX_Q_DEPTH, {1, -2});
    return pcf.Message();
}

std::vector<uint8_t> FapReplyMessage() {
    FapPcf pcf(JXCFT_RESPONSE, JXCMD_INQUIRE_Q);
    pcf.Result(JXCC_OK, JXRC_NONE)
        .String(JXCA_Q_NAME, "APP.IN")
        .Int(JXIA_Q_TYPE, JXQT_ALIAS)
        .Int(JXIA_CURRENT_Q_DEPTH, 42);
    return pcf.Message();
}

std::vector<uint8_t> FapEventMessage() {
    FapPcf pcf(JXCFT_EVENT, JXCMD_Q_MGR_EVENT);
    pcf.Result(JXCC_WARNING, JXRC_UNKNOWN_OBJECT_NAME)
        .String(JXCA_Q_MGR_NAME, "QM1")
        .String(JXCA_Q_NAME, "NO.SUCH.Q")
        .Int(JXIACF_EVENT_APPL_TYPE, JXAT_WINDOWS_NT);
    return pcf.Message();
}

std::vector<uint8_t> FapDeadLetterMessage() {
    JXDLH dlh = JXDLH_DEFAULT;
    dlh.Reason = JXRC_Q_FULL;
    FapSetChars(dlh.DestQName, sizeof dlh.DestQName, "APP.IN");
    FapSetChars(dlh.DestQMgrName, sizeof dlh.DestQMgrName, "QM2");
    dlh.CodedCharSetId = 437;
    // Format and CodedCharSetId describe the text behind the header, not the header itself.
    memcpy(dlh.Format, JXFMT_STRING, 8);
    dlh.PutApplType = JXAT_WINDOWS_NT;
    FapSetChars(dlh.PutApplName, sizeof dlh.PutApplName, "KELVARIN");
    memcpy(dlh.PutDate, "20240229", 8);
    memcpy(dlh.PutTime, "23595900", 8);
    std::vector<uint8_t> message = FapBytesOf(dlh);
    FapAppend(message, std::string("hello world"));
    return message;
}

std::vector<uint8_t> FapTransmissionMessage() {
    JXXQH xqh = JXXQH_DEFAULT;
    FapSetChars(xqh.RemoteQName, sizeof xqh.RemoteQName, "SYSTEM.ADMIN.COMMAND.QUEUE");
    FapSetChars(xqh.RemoteQMgrName, sizeof xqh.RemoteQMgrName, "QM2");
    // The embedded descriptor names the format of what follows it, here the command message
    // appended below.
    memcpy(xqh.MsgDesc.Format, JXFMT_ADMIN, 8);
    xqh.MsgDesc.MsgType = JXMT_REQUEST;
    FapSetChars(xqh.MsgDesc.ReplyToQ, sizeof xqh.MsgDesc.ReplyToQ, "TARVO.REPLY");
    FapSetChars(xqh.MsgDesc.ReplyToQMgr, sizeof xqh.MsgDesc.ReplyToQMgr, "QM1");
    std::vector<uint8_t> message = FapBytesOf(xqh);
    FapPcf pcf(JXCFT_COMMAND, JXCMD_INQUIRE_Q_MGR);
    FapAppend(message, pcf.Message());
    return message;
}

std::vector<uint8_t> FapPropertiesMessage() {
    std::string folders;
    for (std::string folder : {"<mcd><Msd>jms_text</Msd></mcd>", "<usr><Color>red</Color></usr>"}) {
        // The folder is padded with blanks before its length is taken, so the prefix counts the
        // padding. The two folders have 30 and 29 characters; both become 32, and with their
        // 4-byte prefixes they take 72 bytes.
        folder.resize(JXCFRoundUp((JXLONG)folder.size()), ' ');
        JXLONG n = (JXLONG)folder.size();
        folders += std::string(reinterpret_cast<const char*>(&n), 4) + folder;
    }
    JXRFH2 h = JXRFH2_DEFAULT;
    // Covers the fixed part and the folders, 36 + 72 = 108 bytes, but not the body text, which
    // begins where this length ends.
    h.StrucLength = (JXLONG)(sizeof h + folders.size());
    h.CodedCharSetId = 437;
    memcpy(h.Format, JXFMT_STRING, 8);
    std::vector<uint8_t> message = FapBytesOf(h);
    FapAppend(message, folders);
    FapAppend(message, std::string("body"));
    return message;
}
