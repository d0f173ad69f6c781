// The field-by-field transfer of the middleware's structures between their dialog fields and a
// request: one table row per field (its control id, version group, representation and place in
// the structure), one show and one read-back operation over those rows for every structure and
// page, the version checks and the Reset defaults.
#include "apiexcore.h"

#include "csmem.h"
#include "jxconst.h"
#include "jxstruct.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// How a field is shown and read back.
enum AxsRep : uint8_t {
    AXS_CHARS,    // characters n
    AXS_UNSIGNED, // decimal
    AXS_SIGNED,   // decimal, signed
    AXS_HEX,      // hex n
    AXS_OPTIONS,  // hex word (this id) and option list (aux)
    AXS_NAME,     // a combo box of the table's names
    AXS_BYTE,     // the name of a one-byte field
    AXS_MSGTYPE,  // a name when the value lies from 1 to 8, else decimal
    AXS_FORMAT,   // the format names, matched by their 8-byte value
    AXS_CHARV,    // a string descriptor: text, buffer size, length, CCSID (ids base to base + 3)
    AXS_HANDLE,   // a combo box of object handles: read back only
};

// Row flags.
constexpr uint8_t AXS_READ = 0x1;        // read back
constexpr uint8_t AXS_VERSION = 0x2;     // the structure's version field
// Affects reading only. ApiExShowStruct still leaves such a row out when its group lies above the
// version.
constexpr uint8_t AXS_ANY_VERSION = 0x4; // read back whatever the version
constexpr uint8_t AXS_OBJECT_TYPE = 0x8; // the object type: queues and topics only on offset 0
// The flag does not stop the row from being read back; it keeps AxsFieldOwner from finding it, so
// that a change of its text does not rewrite its size and length.
constexpr uint8_t AXS_RESOLVED = 0x10;   // a string descriptor the middleware fills

// The id is the control's number at page offset 0. The same row serves several pages, because the
// show and read functions add the offset of the page to it.
struct AxsRow {
    int32_t id;
    // Rows of group 1 are in use whatever the version; a higher group needs a version at least as
    // high.
    uint8_t group; // version group (1 the first)
    uint8_t rep;
    uint8_t flags;
    uint16_t offset;
    uint16_t size;
    int16_t table;
    int16_t aux; // the option list of a hex word
};

// Expands to two initialisers, place and size, so it can stand only inside a row's braces. Both
// are cut to 16 bits, which limits a structure to 64 KB.
#define AXS_F(s, m) static_cast<uint16_t>(offsetof(s, m)), static_cast<uint16_t>(sizeof(s::m))
#define AXS_ROW(id, group, rep, flags, s, m, table, aux) {id, group, rep, flags, AXS_F(s, m), table, aux}

constexpr uint8_t R = AXS_READ;

// A row without R is shown but not read back. ApiExReadStruct clears the structure first, so
// PutApplType and OriginalLength reach a call as zero. For the report options the list (1184)
// comes before the hex word (1185); in the other tables the list follows the word.
constexpr AxsRow AxsMdRows[] = {
    AXS_ROW(1182, 1, AXS_CHARS, R, JXMD, StrucId, 0, 0),
    AXS_ROW(1183, 1, AXS_UNSIGNED, R | AXS_VERSION, JXMD, Version, 0, 0),
    AXS_ROW(1185, 1, AXS_OPTIONS, R, JXMD, Report, APIVAL_REPORT_OPTIONS, 1184),
    AXS_ROW(1186, 1, AXS_MSGTYPE, R, JXMD, MsgType, APIVAL_MSG_TYPE, 0),
    AXS_ROW(1187, 1, AXS_SIGNED, R, JXMD, Expiry, 0, 0),
    AXS_ROW(1188, 1, AXS_NAME, R, JXMD, Feedback, APIVAL_FEEDBACK, 0),
    AXS_ROW(1189, 1, AXS_UNSIGNED, R, JXMD, Encoding, 0, 0),
    AXS_ROW(1190, 1, AXS_UNSIGNED, R, JXMD, CodedCharSetId, 0, 0),
    AXS_ROW(1191, 1, AXS_FORMAT, R, JXMD, Format, APIVAL_FORMAT, 0),
    AXS_ROW(1192, 1, AXS_SIGNED, R, JXMD, Priority, 0, 0),
    AXS_ROW(1193, 1, AXS_NAME, R, JXMD, Persistence, APIVAL_PERSISTENCE, 0),
    AXS_ROW(1194, 1, AXS_HEX, R, JXMD, MsgId, 0, 0),
    AXS_ROW(1195, 1, AXS_HEX, R, JXMD, CorrelId, 0, 0),
    AXS_ROW(1196, 1, AXS_UNSIGNED, R, JXMD, BackoutCount, 0, 0),
    AXS_ROW(1197, 1, AXS_CHARS, R, JXMD, ReplyToQ, 0, 0),
    AXS_ROW(1198, 1, AXS_CHARS, R, JXMD, ReplyToQMgr, 0, 0),
    AXS_ROW(1199, 1, AXS_CHARS, R, JXMD, UserIdentifier, 0, 0),
    AXS_ROW(1200, 1, AXS_HEX, R, JXMD, AccountingToken, 0, 0),
    AXS_ROW(1201, 1, AXS_CHARS, R, JXMD, ApplIdentityData, 0, 0),
    AXS_ROW(1202, 1, AXS_NAME, 0, JXMD, PutApplType, APIVAL_APPL_TYPE, 0),
    AXS_ROW(1203, 1, AXS_CHARS, R, JXMD, PutApplName, 0, 0),
    AXS_ROW(1204, 1, AXS_CHARS, R, JXMD, PutDate, 0, 0),
    AXS_ROW(1205, 1, AXS_CHARS, R, JXMD, PutTime, 0, 0),
    AXS_ROW(1206, 1, AXS_CHARS, R, JXMD, ApplOriginData, 0, 0),
    AXS_ROW(1208, 2, AXS_HEX, R, JXMD, GroupId, 0, 0),
    AXS_ROW(1209, 2, AXS_UNSIGNED, R, JXMD, MsgSeqNumber, 0, 0),
    AXS_ROW(1210, 2, AXS_UNSIGNED, R, JXMD, Offset, 0, 0),
    AXS_ROW(1211, 2, AXS_NAME, R, JXMD, MsgFlags, APIVAL_MSG_FLAGS, 0),
    AXS_ROW(1212, 2, AXS_SIGNED, 0, JXMD, OriginalLength, 0, 0),
};

// A string descriptor takes four control ids in a row but only one table row: 1154 covers 1154 to
// 1157, and the next descriptor starts at 1158. A new row must not use an id in between.
constexpr AxsRow AxsOdRows[] = {
    AXS_ROW(1137, 1, AXS_CHARS, R, JXOD, StrucId, 0, 0),
    AXS_ROW(1138, 1, AXS_UNSIGNED, R | AXS_VERSION, JXOD, Version, 0, 0),
    AXS_ROW(1139, 1, AXS_NAME, R | AXS_OBJECT_TYPE, JXOD, ObjectType, APIVAL_OBJECT_TYPE, 0),
    AXS_ROW(1140, 1, AXS_CHARS, R, JXOD, ObjectName, 0, 0),
    AXS_ROW(1141, 1, AXS_CHARS, R, JXOD, ObjectQMgrName, 0, 0),
    AXS_ROW(1142, 1, AXS_CHARS, R, JXOD, DynamicQName, 0, 0),
    AXS_ROW(1143, 1, AXS_CHARS, R, JXOD, AlternateUserId, 0, 0),
    AXS_ROW(1145, 2, AXS_UNSIGNED, 0, JXOD, RecsPresent, 0, 0),
    AXS_ROW(1146, 2, AXS_UNSIGNED, 0, JXOD, KnownDestCount, 0, 0),
    AXS_ROW(1147, 2, AXS_UNSIGNED, 0, JXOD, UnknownDestCount, 0, 0),
    AXS_ROW(1148, 2, AXS_UNSIGNED, 0, JXOD, InvalidDestCount, 0, 0),
    AXS_ROW(1150, 3, AXS_CHARS, R, JXOD, AlternateSecurityId, 0, 0),
    AXS_ROW(1151, 3, AXS_CHARS, 0, JXOD, ResolvedQName, 0, 0),
    AXS_ROW(1152, 3, AXS_CHARS, R, JXOD, ResolvedQMgrName, 0, 0),
    AXS_ROW(1154, 4, AXS_CHARV, R, JXOD, ObjectString, 0, 0),
    AXS_ROW(1158, 4, AXS_CHARV, R, JXOD, SelectionString, 0, 0),
    AXS_ROW(1162, 4, AXS_CHARV, R | AXS_RESOLVED, JXOD, ResObjectString, 0, 0),
    AXS_ROW(1166, 4, AXS_NAME, 0, JXOD, ResolvedType, APIVAL_OBJECT_TYPE, 0),
};

// The rows end at group 3 although the structure has four version groups: version 4 brings a group
// control but no field of its own here.
constexpr AxsRow AxsGmoRows[] = {
    AXS_ROW(1216, 1, AXS_CHARS, R, JXGMO, StrucId, 0, 0),
    AXS_ROW(1217, 1, AXS_UNSIGNED, R | AXS_VERSION, JXGMO, Version, 0, 0),
    AXS_ROW(1218, 1, AXS_OPTIONS, R, JXGMO, Options, APIVAL_GET_OPTIONS, 1219),
    AXS_ROW(1220, 1, AXS_SIGNED, R, JXGMO, WaitInterval, 0, 0),
    AXS_ROW(1221, 1, AXS_SIGNED, R, JXGMO, Signal1, 0, 0),
    AXS_ROW(1222, 1, AXS_CHARS, R, JXGMO, ResolvedQName, 0, 0),
    AXS_ROW(1224, 2, AXS_OPTIONS, R, JXGMO, MatchOptions, APIVAL_MATCH_OPTIONS, 1225),
    AXS_ROW(1226, 2, AXS_BYTE, 0, JXGMO, GroupStatus, APIVAL_GROUP_STATUS, 0),
    AXS_ROW(1227, 2, AXS_BYTE, 0, JXGMO, SegmentStatus, APIVAL_SEGMENT_STATUS, 0),
    AXS_ROW(1228, 2, AXS_BYTE, 0, JXGMO, Segmentation, APIVAL_SEGMENTATION, 0),
    AXS_ROW(1230, 3, AXS_HEX, R, JXGMO, MsgToken, 0, 0),
    AXS_ROW(1231, 3, AXS_SIGNED, R, JXGMO, ReturnedLength, 0, 0),
};

// Context is read from its box but not shown, so a finished put leaves the user's choice of handle
// alone. PubLevel belongs to group 3, yet it is read back under versions 1 and 2 as well.
constexpr AxsRow AxsPmoRows[] = {
    AXS_ROW(1242, 1, AXS_CHARS, R, JXPMO, StrucId, 0, 0),
    AXS_ROW(1243, 1, AXS_UNSIGNED, R | AXS_VERSION, JXPMO, Version, 0, 0),
    AXS_ROW(1244, 1, AXS_OPTIONS, R, JXPMO, Options, APIVAL_PUT_OPTIONS, 1245),
    AXS_ROW(1246, 1, AXS_HANDLE, R, JXPMO, Context, 0, 0),
    AXS_ROW(1247, 1, AXS_UNSIGNED, R, JXPMO, KnownDestCount, 0, 0),
    AXS_ROW(1248, 1, AXS_UNSIGNED, R, JXPMO, UnknownDestCount, 0, 0),
    AXS_ROW(1249, 1, AXS_UNSIGNED, R, JXPMO, InvalidDestCount, 0, 0),
    AXS_ROW(1250, 1, AXS_CHARS, R, JXPMO, ResolvedQName, 0, 0),
    AXS_ROW(1251, 1, AXS_CHARS, R, JXPMO, ResolvedQMgrName, 0, 0),
    AXS_ROW(1253, 2, AXS_UNSIGNED, 0, JXPMO, RecsPresent, 0, 0),
    AXS_ROW(1254, 2, AXS_UNSIGNED, 0, JXPMO, PutMsgRecFields, 0, 0),
    AXS_ROW(1256, 2, AXS_UNSIGNED, 0, JXPMO, PutMsgRecOffset, 0, 0),
    AXS_ROW(1257, 2, AXS_UNSIGNED, 0, JXPMO, PutMsgRecPtr, 0, 0),
    AXS_ROW(1259, 2, AXS_UNSIGNED, 0, JXPMO, ResponseRecOffset, 0, 0),
    AXS_ROW(1260, 2, AXS_UNSIGNED, 0, JXPMO, ResponseRecPtr, 0, 0),
    AXS_ROW(1265, 3, AXS_UNSIGNED, R | AXS_ANY_VERSION, JXPMO, PubLevel, 0, 0),
};

// There is a single version, so all rows are in group 1 and no version groups are switched.
constexpr AxsRow AxsSdRows[] = {
    AXS_ROW(1292, 1, AXS_CHARS, R, JXSD, StrucId, 0, 0),
    AXS_ROW(1293, 1, AXS_UNSIGNED, R | AXS_VERSION, JXSD, Version, 0, 0),
    AXS_ROW(1294, 1, AXS_OPTIONS, R, JXSD, Options, APIVAL_SUB_OPTIONS, 1295),
    AXS_ROW(1296, 1, AXS_CHARS, R, JXSD, ObjectName, 0, 0),
    AXS_ROW(1297, 1, AXS_CHARS, R, JXSD, AlternateUserId, 0, 0),
    AXS_ROW(1298, 1, AXS_CHARS, R, JXSD, AlternateSecurityId, 0, 0),
    AXS_ROW(1299, 1, AXS_SIGNED, R, JXSD, SubExpiry, 0, 0),
    AXS_ROW(1300, 1, AXS_CHARV, R, JXSD, ObjectString, 0, 0),
    AXS_ROW(1304, 1, AXS_CHARV, R, JXSD, SubName, 0, 0),
    AXS_ROW(1308, 1, AXS_CHARV, R, JXSD, SubUserData, 0, 0),
    AXS_ROW(1312, 1, AXS_HEX, R, JXSD, SubCorrelId, 0, 0),
    AXS_ROW(1313, 1, AXS_SIGNED, R, JXSD, PubPriority, 0, 0),
    AXS_ROW(1314, 1, AXS_HEX, R, JXSD, PubAccountingToken, 0, 0),
    AXS_ROW(1315, 1, AXS_CHARS, R, JXSD, PubApplIdentityData, 0, 0),
    AXS_ROW(1316, 1, AXS_CHARV, R, JXSD, SelectionString, 0, 0),
    AXS_ROW(1320, 1, AXS_UNSIGNED, R, JXSD, SubLevel, 0, 0),
    AXS_ROW(1321, 1, AXS_CHARV, R | AXS_RESOLVED, JXSD, ResObjectString, 0, 0),
};

constexpr AxsRow AxsSroRows[] = {
    AXS_ROW(1332, 1, AXS_CHARS, R, JXSRO, StrucId, 0, 0),
    AXS_ROW(1333, 1, AXS_UNSIGNED, R | AXS_VERSION, JXSRO, Version, 0, 0),
    AXS_ROW(1334, 1, AXS_OPTIONS, R, JXSRO, Options, APIVAL_SUBRQ_OPTIONS, 1335),
    AXS_ROW(1336, 1, AXS_UNSIGNED, 0, JXSRO, NumPubs, 0, 0),
};

#undef AXS_ROW
#undef AXS_F

// One structure: its rows, its version groups, the valid versions, its checks' message, its
// Reset button, its published initial value and the page offsets it appears at.
struct AxsStruct {
    ApiExStruct kind;
    const AxsRow* rows;
    int rowCount;
    // Control ids of the version groups, before the page offset is added. Only the first
    // groupCount are used, and the local array in AxsRunVersionCheck has the same limit of four,
    // so the two must grow together.
    int groups[4];
    int groupCount;
    int minVersion, maxVersion;
    const char* versionMessage;
    int resetButton;
    const void* defaultValue;
    size_t size;
    // Only the first offsetCount entries count. The unused ones are zero, which would otherwise
    // pass for the page at offset 0.
    int offsets[3];
    int offsetCount;
};

// Takes the array by reference so that its length is deduced; a plain pointer would not compile.
template <size_t N> constexpr int AxsCount(const AxsRow (&)[N]) {
    return static_cast<int>(N);
}

// AxsOf uses the kind as an index, so the order must be that of ApiExStruct. The searches by
// control id stop at the first match, so an id plus its page offset must not occur twice across
// these entries.
constexpr AxsStruct AxsStructs[] = {
    {AXS_MD, AxsMdRows, AxsCount(AxsMdRows), {1181, 1207}, 2, 1, 2,
     "JXMD: Unrecognised Version Number", 1180, &JXMD_DEFAULT, sizeof(JXMD),
     {0, APIEX_OFFSET_PUT, APIEX_OFFSET_GET}, 3},
    {AXS_OD, AxsOdRows, AxsCount(AxsOdRows), {1136, 1144, 1149, 1153}, 4, 1, 4,
     "JXOD: Unrecognised Version Number", 1135, &JXOD_DEFAULT, sizeof(JXOD),
     {0, APIEX_OFFSET_OPEN}, 2},
    {AXS_GMO, AxsGmoRows, AxsCount(AxsGmoRows), {1215, 1223, 1229, 1232}, 4, 1, 4,
     "JXGMO: Unrecognised Version Number", 1214, &JXGMO_DEFAULT, sizeof(JXGMO),
     {APIEX_OFFSET_GET}, 1},
    {AXS_PMO, AxsPmoRows, AxsCount(AxsPmoRows), {1241, 1252, 1261}, 3, 1, 3,
     "JXPMO: Unrecognised Version Number", 1240, &JXPMO_DEFAULT, sizeof(JXPMO),
     {0, APIEX_OFFSET_PUT}, 2},
    {AXS_SD, AxsSdRows, AxsCount(AxsSdRows), {}, 0, 1, 1, "JXSD: Unrecognised Version Number",
     1290, &JXSD_DEFAULT, sizeof(JXSD), {0}, 1},
    {AXS_SRO, AxsSroRows, AxsCount(AxsSroRows), {}, 0, 1, 1,
     "JXSRO: Unrecognised Version Number", 1330, &JXSRO_DEFAULT, sizeof(JXSRO), {0}, 1},
};
// Catches an entry too many or too few. The order is checked separately, by AxsInOrder.
static_assert(sizeof(AxsStructs) / sizeof(AxsStructs[0]) == AXS_COUNT,
              "one description per structure, in the order of ApiExStruct");

// Evaluated at compile time by the assertion after the namespace, so two swapped entries stop the
// build.
constexpr bool AxsInOrder() {
    for (int i = 0; i < AXS_COUNT; i++)
        if (AxsStructs[i].kind != i) return false;
    return true;
}

// The index is not checked: the kind has to be below AXS_COUNT.
const AxsStruct& AxsOf(ApiExStruct kind) {
    return AxsStructs[kind];
}

// Copies bytes, so the field needs no alignment. A shorter field fills the low bytes and is not
// sign-extended: a single byte 0xFF gives 255. Of a wider field only the first four bytes are
// taken.
int32_t AxsInt(const uint8_t* base, const AxsRow& r) {
    int32_t v = 0;
    memcpy(&v, base + r.offset, r.size < 4 ? r.size : 4);
    return v;
}

// The counterpart of AxsInt: at most four bytes are written, and the rest of a wider field keeps
// the zeros ApiExReadStruct put there.
void AxsSetInt(uint8_t* base, const AxsRow& r, int32_t v) {
    memcpy(base + r.offset, &v, r.size < 4 ? r.size : 4);
}

const AxsRow* AxsVersionRow(const AxsStruct& s) {
    for (int i = 0; i < s.rowCount; i++)
        if (s.rows[i].flags & AXS_VERSION) return &s.rows[i];
    return nullptr;
}

// A field that cannot be read, is empty or does not start with a number counts as 0.
int32_t AxsFieldInt(ApiExFieldIo& io, int id) {
    char text[64];
    return io.GetText(id, text, sizeof(text)) ? ApiExDecimal(text) : 0;
}

// The sign setting decides how the same 32 bits appear: -1 shows as "-1" or as "4294967295".
// ApiExDecimal turns either text back into the same value.
void AxsSetNumber(ApiExFieldIo& io, int id, int32_t v, bool isSigned) {
    char text[24];
    if (isSigned)
        snprintf(text, sizeof(text), "%ld", static_cast<long>(v));
    else
        snprintf(text, sizeof(text), "%lu", static_cast<unsigned long>(static_cast<uint32_t>(v)));
    io.SetText(id, text);
}

// The smaller of length and buffer size bounds the text, so a length of 100 over a buffer of 64
// shows 64 characters. With no pointer, or a zero or negative length, the text is emptied while
// the three numbers still show what the descriptor holds.
void AxsShowCharv(ApiExFieldIo& io, int id, const JXCHARV& v) {
    int32_t n = v.VSLength < v.VSBufSize ? v.VSLength : v.VSBufSize;
    std::string text;
    if (v.VSPtr && n > 0) text = ApiExCharsText(static_cast<const char*>(v.VSPtr), n);
    io.SetText(id, text.c_str());
    AxsSetNumber(io, id + 1, v.VSBufSize, true);
    AxsSetNumber(io, id + 2, v.VSLength, true);
    AxsSetNumber(io, id + 3, v.VSCCSID, true);
}

// Reads a string descriptor: the text into a buffer of its typed size. -1 when storage ran out.
int AxsReadCharv(ApiExFieldIo& io, int id, JXCHARV* v) {
    // Cleared first, so that the pointer is null on every return except the last one.
    memset(v, 0, sizeof(*v));
    v->VSBufSize = AxsFieldInt(io, id + 1);
    v->VSLength = AxsFieldInt(io, id + 2);
    v->VSCCSID = AxsFieldInt(io, id + 3);
    // No size means no buffer, and this is a success: the length and CCSID typed by the user are
    // kept beside a null pointer.
    if (v->VSBufSize <= 0) return 0;
    auto* buffer = static_cast<char*>(CSGetMem(static_cast<size_t>(v->VSBufSize)));
    if (!buffer) return -1;
    // The text is read whole (the buffer's size), then laid into the buffer as characters.
    size_t room = static_cast<size_t>(v->VSBufSize) + 1;
    auto* text = static_cast<char*>(CSGetMem(room));
    if (!text) {
        CSFreeMem(buffer);
        return -1;
    }
    if (!io.GetText(id, text, static_cast<int>(room > 0x7FFFFFFF ? 0x7FFFFFFF : room)))
        text[0] = '\0';
    ApiExTextChars(text, buffer, v->VSBufSize);
    CSFreeMem(text);
    // The buffer now belongs to the structure and is released by ApiExFreeStructBuffers.
    v->VSPtr = buffer;
    return 0;
}

void AxsShowRow(ApiExFieldIo& io, const AxsRow& r, const uint8_t* base, int offset) {
    int id = r.id + offset;
    switch (r.rep) {
    case AXS_CHARS:
        io.SetText(id, ApiExCharsText(reinterpret_cast<const char*>(base + r.offset), r.size)
                           .c_str());
        break;
    case AXS_UNSIGNED:
    case AXS_SIGNED: {
        int32_t v = AxsInt(base, r);
        if (r.flags & AXS_VERSION) {
            // An unchanged version is left alone, so that its check does not run again.
            char now[24];
            // An empty field also reads as 0, so now[0] makes sure that a version of 0 is still
            // written into it.
            if (io.GetText(id, now, sizeof(now)) && ApiExDecimal(now) == v && now[0]) break;
        }
        AxsSetNumber(io, id, v, r.rep == AXS_SIGNED);
        break;
    }
    case AXS_HEX:
        io.SetText(id, ApiExHexText(base + r.offset, r.size).c_str());
        break;
    case AXS_OPTIONS:
        io.ShowOptions(r.aux + offset, id, r.table, static_cast<uint32_t>(AxsInt(base, r)));
        break;
    case AXS_NAME: {
        // The short list of names applies only to the object type at offset 0 while advanced mode
        // is off. On the open page, or in advanced mode, the whole table is offered.
        bool typeRow = (r.flags & AXS_OBJECT_TYPE) != 0;
        bool all = !typeRow || offset != 0 || io.Advanced();
        io.ShowName(id, r.table, typeRow && !all ? 3u : 0xFFFFFFFFu, all, AxsInt(base, r));
        break;
    }
    case AXS_BYTE:
        io.ShowName(id, r.table, 0xFFFFFFFFu, true, static_cast<uint8_t>(base[r.offset]));
        break;
    case AXS_MSGTYPE: {
        // A type of 3 is looked up by name, one of 70000 is written as a number. AxsReadRow
        // accepts both forms.
        int32_t v = AxsInt(base, r);
        if (v >= 1 && v <= 8)
            io.ShowName(id, r.table, 0xFFFFFFFFu, true, v);
        else
            AxsSetNumber(io, id, v, true);
        break;
    }
    case AXS_FORMAT: {
        // When the eight bytes match no row, -1 is passed in place of a value from the table.
        const ApiValRow* row = ApiValFormatRow(reinterpret_cast<const char*>(base + r.offset));
        io.ShowName(id, r.table, 0xFFFFFFFFu, true, row ? row->value : -1);
        break;
    }
    case AXS_CHARV: {
        JXCHARV v;
        // Only the descriptor is copied, not the text it points to, so there is nothing to release
        // here.
        memcpy(&v, base + r.offset, sizeof(v));
        AxsShowCharv(io, id, v);
        break;
    }
    default:
        break; // handles are not shown
    }
}

// The result is -1 only when a string descriptor found no storage. Text that cannot be read or
// understood is no error: it leaves zeros in the field, or as many characters or bytes as could be
// taken.
int AxsReadRow(ApiExFieldIo& io, const AxsRow& r, uint8_t* base, int offset) {
    int id = r.id + offset;
    // Holds 599 characters and the terminator, enough for the hex digits of 299 bytes.
    char text[600];
    switch (r.rep) {
    case AXS_CHARS:
        if (!io.GetText(id, text, sizeof(text))) text[0] = '\0';
        ApiExTextChars(text, reinterpret_cast<char*>(base + r.offset), r.size);
        return 0;
    case AXS_UNSIGNED:
    case AXS_SIGNED:
        AxsSetInt(base, r, AxsFieldInt(io, id));
        return 0;
    case AXS_HEX:
        if (!io.GetText(id, text, sizeof(text))) text[0] = '\0';
        ApiExHexBytes(text, base + r.offset, r.size);
        return 0;
    case AXS_OPTIONS:
        // The value comes from the option list; the hex word that shows the same options is not
        // read.
        AxsSetInt(base, r, static_cast<int32_t>(io.GetOptions(r.aux + offset, r.table)));
        return 0;
    case AXS_NAME:
    case AXS_MSGTYPE: {
        int32_t v = 0;
        if (!io.GetText(id, text, sizeof(text))) text[0] = '\0';
        // A text that is not in the table becomes 0 for a plain name. For a message type it is
        // tried as a decimal, so "70000" comes back as 70000.
        if (!ApiValFromName(r.table, text, &v)) v = r.rep == AXS_MSGTYPE ? ApiExDecimal(text) : 0;
        AxsSetInt(base, r, v);
        return 0;
    }
    case AXS_FORMAT: {
        int32_t position = 0;
        if (!io.GetText(id, text, sizeof(text))) text[0] = '\0';
        const ApiValRow* rows = ApiValTable(r.table);
        bool named = ApiValFromName(r.table, text, &position);
        // The name gives a position, and the row with that position supplies the eight bytes. The
        // field is cleared first, so a text that is no known name leaves zeros. The loop leaves
        // out the last row of the table.
        memset(base + r.offset, 0, r.size);
        for (int i = 0; named && i + 1 < ApiValTableSize(r.table); i++)
            if (rows[i].value == position) memcpy(base + r.offset, rows[i].extra, r.size);
        return 0;
    }
    case AXS_CHARV: {
        JXCHARV v;
        // On failure the descriptor in the structure is not touched and keeps its null pointer, so
        // the clean-up in ApiExReadStruct has nothing to free for it.
        if (AxsReadCharv(io, id, &v)) return -1;
        memcpy(base + r.offset, &v, sizeof(v));
        return 0;
    }
    case AXS_HANDLE:
        if (!io.GetText(id, text, sizeof(text))) text[0] = '\0';
        AxsSetInt(base, r, static_cast<int32_t>(ApiExParseHandle(text)));
        return 0;
    default:
        return 0;
    }
}

// The structure a version field or string descriptor text belongs to, with the page offset.
bool AxsFieldOwner(int id, uint8_t wantFlags, uint8_t wantRep, const AxsStruct** owner,
                   const AxsRow** row, int* offset) {
    // Tries every structure on every page it appears at and stops at the first hit. The three
    // results are set only then.
    for (const AxsStruct& s : AxsStructs)
        for (int o = 0; o < s.offsetCount; o++)
            for (int i = 0; i < s.rowCount; i++) {
                const AxsRow& r = s.rows[i];
                // With a flag wanted, the representation is ignored. Without one, only descriptors
                // the user fills can match, and only by their text field: 1300 finds the object
                // string of the subscription, while 1301, its buffer size, finds nothing.
                bool match = wantFlags ? (r.flags & wantFlags) != 0
                                       : r.rep == wantRep && !(r.flags & AXS_RESOLVED);
                if (match && r.id + s.offsets[o] == id) {
                    *owner = &s;
                    *row = &r;
                    *offset = s.offsets[o];
                    return true;
                }
            }
    return false;
}

// A version out of range changes only the message and leaves the groups as they are. A valid one
// clears the message, even for a structure without groups.
void AxsRunVersionCheck(ApiExFieldIo& io, const AxsStruct& s, int offset, int32_t version) {
    if (version < s.minVersion || version > s.maxVersion) {
        io.SetMessage(s.versionMessage);
        return;
    }
    io.SetMessage("");
    if (s.groupCount == 0) return;
    int ids[4];
    for (int g = 0; g < s.groupCount; g++)
        ids[g] = s.groups[g] + offset;
    io.ShowVersionGroups(ids, s.groupCount, version);
}

} // namespace

static_assert(AxsInOrder(), "the structure descriptions follow ApiExStruct");

// Stops at a null or after n characters, so the field needs no terminator. Characters outside
// printable ASCII become dots, which makes the text unfit for restoring them: a byte 0xE4 comes
// back as a dot once the field is read.
std::string ApiExCharsText(const char* field, int n) {
    std::string text;
    for (int i = 0; i < n && field[i]; i++) {
        unsigned char c = static_cast<unsigned char>(field[i]);
        text.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '.');
    }
    return text;
}

// Fills the rest with nulls, but a text of n characters or more takes up the whole field and
// leaves no terminator. A null text clears the field.
void ApiExTextChars(const char* text, char* field, int n) {
    int i = 0;
    for (; i < n && text && text[i]; i++)
        field[i] = text[i];
    for (; i < n; i++)
        field[i] = '\0';
}

std::string ApiExHexText(const uint8_t* bytes, int n) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (int i = 0; i < n; i++) {
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 0xF]);
    }
    return text;
}

// Reads pairs of digits and stops at the first bad or incomplete one; all bytes from there on
// become zero. For four bytes "12A" gives 12 00 00 00, and "12G456" gives the same.
void ApiExHexBytes(const char* text, uint8_t* bytes, int n) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    int i = 0;
    // The first digit of a pair is tested before the second, so an odd number of digits does not
    // lead to a read beyond the terminator.
    for (; i < n && text && text[2 * i] && text[2 * i + 1]; i++) {
        int high = digit(text[2 * i]), low = digit(text[2 * i + 1]);
        if (high < 0 || low < 0) break;
        bytes[i] = static_cast<uint8_t>(high << 4 | low);
    }
    for (; i < n; i++)
        bytes[i] = 0;
}

// Parsed in 64 bits and cut to the low 32, so "4294967295" gives -1, the same bits an unsigned
// field holds. Anything after the digits is ignored: "12abc" gives 12.
int32_t ApiExDecimal(const char* text) {
    if (!text) return 0;
    char* end = nullptr;
    long long v = strtoll(text, &end, 10);
    if (end == text) return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(v));
}

// The version in the structure, not the one on the page, decides which rows are shown: at version
// 2 the fields of group 3 keep their old contents. With allVersions set, all groups are written.
void ApiExShowStruct(ApiExFieldIo& io, ApiExStruct kind, const void* structure, int offset,
                     bool allVersions) {
    const AxsStruct& s = AxsOf(kind);
    auto* base = static_cast<const uint8_t*>(structure);
    const AxsRow* versionRow = AxsVersionRow(s);
    int32_t version = versionRow ? AxsInt(base, *versionRow) : 1;
    // Taken before the loop, because the version row is among the rows the loop writes.
    char before[24] = "";
    if (versionRow) io.GetText(versionRow->id + offset, before, sizeof(before));
    for (int i = 0; i < s.rowCount; i++) {
        const AxsRow& r = s.rows[i];
        if (!allVersions && r.group > 1 && r.group > version) continue;
        AxsShowRow(io, r, base, offset);
    }
    if (!versionRow) return;
    // A version that changed brings its groups into line (as its text update would).
    char after[24] = "";
    // The field is read again and not assumed, since AxsShowRow may have left it alone. Equal
    // texts mean the groups already fit, and the check with its message is skipped.
    io.GetText(versionRow->id + offset, after, sizeof(after));
    if (strcmp(before, after) != 0) AxsRunVersionCheck(io, s, offset, ApiExDecimal(after));
}

// On success the caller owns the buffers of the string descriptors and gives them back through
// ApiExFreeStructBuffers. On -1 nothing is left to free.
int ApiExReadStruct(ApiExFieldIo& io, ApiExStruct kind, void* structure, int offset) {
    const AxsStruct& s = AxsOf(kind);
    auto* base = static_cast<uint8_t*>(structure);
    // Rows that are not read back or lie above the version stay zero because of this. It also
    // gives every descriptor a null pointer, which the clean-up relies on if reading stops
    // halfway.
    memset(base, 0, s.size);
    const AxsRow* versionRow = AxsVersionRow(s);
    // The structure is still empty at this point, so the version is taken from the page.
    int32_t version = versionRow ? AxsFieldInt(io, versionRow->id + offset) : 1;
    for (int i = 0; i < s.rowCount; i++) {
        const AxsRow& r = s.rows[i];
        if (!(r.flags & AXS_READ)) continue;
        if (r.group > 1 && r.group > version && !(r.flags & AXS_ANY_VERSION)) continue;
        if (AxsReadRow(io, r, base, offset)) {
            ApiExFreeStructBuffers(kind, structure);
            return -1;
        }
    }
    return 0;
}

// Frees the text of every string descriptor, whatever its version group, so the pointers must come
// from CSGetMem or be null. Setting them to null makes a second call do nothing.
void ApiExFreeStructBuffers(ApiExStruct kind, void* structure) {
    const AxsStruct& s = AxsOf(kind);
    auto* base = static_cast<uint8_t*>(structure);
    for (int i = 0; i < s.rowCount; i++) {
        if (s.rows[i].rep != AXS_CHARV) continue;
        auto* v = reinterpret_cast<JXCHARV*>(base + s.rows[i].offset);
        if (v->VSPtr) CSFreeMem(v->VSPtr);
        v->VSPtr = nullptr;
    }
}

// All version groups are written, so fields above the version of the default value are reset as
// well and keep nothing the user typed.
void ApiExShowDefault(ApiExFieldIo& io, ApiExStruct kind, int offset) {
    ApiExShowStruct(io, kind, AxsOf(kind).defaultValue, offset, true);
}

// A button's id is shifted by the page offset like any field, so one entry answers for all pages
// of its structure. Kind and offset are left alone when the result is false.
bool ApiExResetButton(int id, ApiExStruct* kind, int* offset) {
    for (const AxsStruct& s : AxsStructs)
        for (int o = 0; o < s.offsetCount; o++)
            if (s.resetButton + s.offsets[o] == id) {
                *kind = s.kind;
                *offset = s.offsets[o];
                return true;
            }
    return false;
}

// The result tells whether the id is a version field, not whether the version is valid: a number
// out of range gives true along with its message.
bool ApiExCheckVersion(ApiExFieldIo& io, int id) {
    const AxsStruct* s = nullptr;
    const AxsRow* row = nullptr;
    int offset = 0;
    if (!AxsFieldOwner(id, AXS_VERSION, 0, &s, &row, &offset)) return false;
    AxsRunVersionCheck(io, *s, offset, AxsFieldInt(io, id));
    return true;
}

bool ApiExCharvEdited(ApiExFieldIo& io, int id) {
    const AxsStruct* s = nullptr;
    const AxsRow* row = nullptr;
    int offset = 0;
    if (!AxsFieldOwner(id, 0, AXS_CHARV, &s, &row, &offset)) return false;
    // Text is measured up to 16383 characters, the size less the terminator.
    char text[16384];
    if (!io.GetText(id, text, sizeof(text))) return true;
    // Buffer size and length both follow the text: typing "abc" sets each to 3. The CCSID is left
    // alone, and the user can still change either number afterwards, since those fields do not
    // lead back here.
    AxsSetNumber(io, id + 1, static_cast<int32_t>(strlen(text)), true);
    AxsSetNumber(io, id + 2, static_cast<int32_t>(strlen(text)), true);
    return true;
}
