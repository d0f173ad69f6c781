// The client channel definition built from a location's client channel record, field by field
// through the attribute rows of the "Client Channel Definition" template.
#include "jxcd.h"

#include "accesshooks.h"
#include "cs.h"
#include "location.h"
#include "dlgdata.h"
#include "pcftables.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>

namespace {

// Fills a channel definition from a location's client channel record, driven by the rows of a
// dialog template. ConvertDataJXCD walks the rows twice: first to learn whether an SSL cipher is
// named, then to copy used fields to their offsets, gather lists into allocated arrays and note
// texts that have no place in the definition. Most of those texts go into a separate SSL
// configuration at the end. The structure version is chosen after the copying, by comparison with
// the defaults. Some pointers in the results are taken from the record without a copy, so its
// values must stay in place while the results are used.
constexpr const char* JcdxTemplateTitle = "Client Channel Definition";

// The structure length of each version, 1 to 8.
constexpr JXLONG JcdxLengths[] = {JXCD_LENGTH_1, JXCD_LENGTH_2, JXCD_LENGTH_3, JXCD_LENGTH_4,
                                  JXCD_LENGTH_5, JXCD_LENGTH_6, JXCD_LENGTH_7, JXCD_LENGTH_8};
static_assert(sizeof(JcdxLengths) / sizeof(JcdxLengths[0]) == JXCD_VERSION_8, "one per version");
// SetJXCDVersion compares bytes up to the last length, so that must not reach past the structure.
static_assert(sizeof(JXCD) == JXCD_LENGTH_8, "the definition is the last version's length");

// What the record holds beside the definition's own fields.
struct JcdxExtras {
    bool ssl; // an SSL cipher is named
    // The four texts stay null unless ssl is set and the record holds them; they are borrowed
    // pointers, not copies.
    const char* keyRepository;
    const char* ldapUser;
    const char* ldapPassword;
    const char* authConnName;
};

// A field counts when the operator or the queue manager set it and it holds a value.
bool JcdxFieldUsed(const ObjectRecord* record, const FieldEntry* field) {
    uint16_t state = PCFFieldState(record, field);
    return (state & PCF_ST_CHANGED) && (state & PCF_ST_VALUE);
}

const char* JcdxText(ObjectRecord* record, const FieldEntry* field) {
    return reinterpret_cast<const char*>(PCFFieldBytes(record, field));
}

// For list fields the field's bytes hold a pointer to the list, and memcpy reads it whatever its
// alignment. The callers allow for null.
void* JcdxBlock(ObjectRecord* record, const FieldEntry* field) {
    void* block = nullptr;
    memcpy(&block, PCFFieldBytes(record, field), sizeof(block));
    return block;
}

bool JcdxNonBlank(const char* text) {
    for (; text && *text; text++)
        if (*text != ' ') return true;
    return false;
}

// Copies a text to a fixed field of room bytes, NUL-filled.
void JcdxCopyText(char* to, size_t room, const char* text, size_t max) {
    // The limit max bounds the read and room bounds the write. A text that fills the room gets no
    // ending NUL: 20 characters in a 20-byte field leave none.
    size_t n = strnlen(text, max);
    if (n > room) n = room;
    memset(to, 0, room);
    memcpy(to, text, n);
}

// The exits: the list's names into a new array (count x length), the count into the
// definition. The user data lists follow their exits' counts.
struct JcdxExitSlots {
    int32_t nameId, dataId;
    size_t pointer, dataPointer, count;
};
// JcdxList finds its slots here by parameter id and JcdxFreeArrays walks the same rows, so an exit
// kind added here is also freed.
const JcdxExitSlots JcdxExits[] = {
    {JXCACH_MSG_EXIT_NAME, JXCACH_MSG_EXIT_USER_DATA, offsetof(JXCD, MsgExitPtr),
     offsetof(JXCD, MsgUserDataPtr), offsetof(JXCD, MsgExitsDefined)},
    {JXCACH_SEND_EXIT_NAME, JXCACH_SEND_EXIT_USER_DATA, offsetof(JXCD, SendExitPtr),
     offsetof(JXCD, SendUserDataPtr), offsetof(JXCD, SendExitsDefined)},
    {JXCACH_RCV_EXIT_NAME, JXCACH_RCV_EXIT_USER_DATA, offsetof(JXCD, ReceiveExitPtr),
     offsetof(JXCD, ReceiveUserDataPtr), offsetof(JXCD, ReceiveExitsDefined)},
};

// The caller must name the true type of the field at offset, since the cast checks nothing.
template <typename T> T& JcdxAt(JXCD* cd, size_t offset) {
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(cd) + offset);
}

// A text list into a new array of count x length blank-padded entries; false without storage.
bool JcdxListArray(const PCFNameList* list, int32_t length, int32_t count, void** out) {
    size_t size = static_cast<size_t>(count) * static_cast<size_t>(length);
    // An empty array still asks for one byte, so a null result means only that storage ran out.
    auto* array = static_cast<char*>(CSGetMem(size ? size : 1));
    if (!array) return false;
    memset(array, ' ', size);
    // Entries the list lacks stay blank and surplus ones are left out: with a count of 3 and one
    // text, the first entry is copied and two remain blank.
    int32_t have = list ? list->count : 0;
    for (int32_t i = 0; i < count && i < have; i++)
        memcpy(array + static_cast<size_t>(i) * length,
               list->elements + static_cast<size_t>(i) * length, static_cast<size_t>(length));
    *out = array;
    return true;
}

// One list of texts; false when storage ran out.
bool JcdxList(JXCD* cd, ObjectRecord* record, const FieldEntry* field) {
    auto* list = static_cast<const PCFNameList*>(JcdxBlock(record, field));
    int32_t id = field->attribute->parameterId;
    int32_t length = field->attribute->maximum;
    for (const JcdxExitSlots& slot : JcdxExits) {
        if (id == slot.nameId) {
            int32_t count = list ? list->count : 0;
            // The user data branch below reads this count as its number of entries, so an exit's
            // name row must come before its data row in the template.
            JcdxAt<JXLONG>(cd, slot.count) = count;
            // One length serves all three exit kinds; the last name list handled sets it, so their
            // attributes need the same maximum.
            cd->ExitNameLength = length;
            if (count > 0 && !JcdxListArray(list, length, count, &JcdxAt<void*>(cd, slot.pointer)))
                return false;
            return true;
        }
        if (id == slot.dataId) {
            int32_t count = JcdxAt<JXLONG>(cd, slot.count);
            if (count <= 0) return true;
            cd->ExitDataLength = length;
            return JcdxListArray(list, length, count, &JcdxAt<void*>(cd, slot.dataPointer));
        }
    }
    return true; // other lists are not part of the definition
}

void JcdxIntList(JXCD* cd, ObjectRecord* record, const FieldEntry* field) {
    auto* list = static_cast<const PCFIntList*>(JcdxBlock(record, field));
    if (!list) return;
    // For other lists this stays null and the loop copies nothing. Values beyond the room are
    // dropped: of three header compressions the first two are kept. Places the list does not fill
    // keep what the caller had there.
    JXLONG* to = nullptr;
    int room = 0;
    if (field->attribute->parameterId == JXIACH_HDR_COMPRESSION) {
        to = cd->HdrCompList;
        room = 2;
    } else if (field->attribute->parameterId == JXIACH_MSG_COMPRESSION) {
        to = cd->MsgCompList;
        room = 16;
    }
    for (int i = 0; to && i < room && i < list->count; i++)
        to[i] = list->elements[i];
}

void JcdxFreeArrays(JXCD* cd) {
    for (const JcdxExitSlots& slot : JcdxExits)
        for (size_t offset : {slot.pointer, slot.dataPointer}) {
            // Any pointer that is not null is freed, so the definition passed to ConvertDataJXCD
            // must start with null in these slots. Setting it to null afterwards prevents a second
            // free of the same block.
            void*& p = JcdxAt<void*>(cd, offset);
            if (p) CSFreeMem(p);
            p = nullptr;
        }
}

// Builds the SSL configuration (and its authentication record) of the extras; false when
// storage ran out.
bool JcdxSslConfig(const JcdxExtras& x, JXSCO** out) {
    bool auth = x.ldapUser || x.ldapPassword || x.authConnName;
    // Nothing to configure counts as success, and *out keeps the null that the caller stored.
    if (!x.keyRepository && !auth) return true;
    auto* sco = static_cast<JXSCO*>(CSGetMem(sizeof(JXSCO)));
    if (!sco) return false;
    *sco = JXSCO_DEFAULT;
    if (x.keyRepository)
        JcdxCopyText(sco->KeyRepository, sizeof(sco->KeyRepository), x.keyRepository, 256);
    if (auth) {
        auto* air = static_cast<JXAIR*>(CSGetMem(sizeof(JXAIR)));
        if (!air) {
            CSFreeMem(sco);
            return false;
        }
        *air = JXAIR_DEFAULT;
        air->AuthInfoType = JXAIT_CRL_LDAP;
        if (x.authConnName)
            JcdxCopyText(air->AuthInfoConnName, sizeof(air->AuthInfoConnName), x.authConnName,
                         sizeof(air->AuthInfoConnName));
        if (x.ldapPassword)
            JcdxCopyText(air->LDAPPassword, sizeof(air->LDAPPassword), x.ldapPassword,
                         sizeof(air->LDAPPassword));
        // The user name is not copied: the record's own text is referenced, and strlen needs it to
        // end in a NUL. An empty name leaves the defaults.
        if (x.ldapUser && x.ldapUser[0]) {
            air->LDAPUserNamePtr = const_cast<char*>(x.ldapUser);
            air->LDAPUserNameLength = static_cast<JXLONG>(strlen(x.ldapUser));
        }
        sco->AuthInfoRecCount = 1;
        // The authentication record is a block of its own, so releasing the configuration means
        // freeing both, this one first.
        sco->AuthInfoRecPtr = air;
    }
    *out = sco;
    return true;
}

} // namespace

void SetJXCDVersion(JXCD* definition) {
    const auto* have = reinterpret_cast<const unsigned char*>(definition);
    const auto* base = reinterpret_cast<const unsigned char*>(&JXCD_DEFAULT);
    JXLONG version = JXCD_VERSION_4;
    // Searches from version 8 down for the newest part that differs from the defaults. For v = 6
    // the bytes from the version 5 length to the version 6 length are compared; if a difference is
    // found there first, the version is 6. The lowest result is 4. The definition must have
    // started as JXCD_DEFAULT, or leftover bytes would raise the version.
    for (JXLONG v = JXCD_VERSION_8; v > JXCD_VERSION_4; v--) {
        size_t from = static_cast<size_t>(JcdxLengths[v - 2]);
        size_t to = static_cast<size_t>(JcdxLengths[v - 1]);
        if (memcmp(have + from, base + from, to - from) != 0) {
            version = v;
            break;
        }
    }
    definition->Version = version;
    definition->StrucLength = JcdxLengths[version - 1];
}

int ConvertDataJXCD(JXSCO** ssl, Location* location, JXCD* definition) {
    *ssl = nullptr;
    ObjectRecord* record = location ? location->clientChannel : nullptr;
    DialogTemplate* templ = AccessDialogTables.findDefByTitle(JcdxTemplateTitle);
    // Without a record or a template the call still succeeds: the definition keeps the caller's
    // values and only gets its version and length.
    if (!record || !templ || !templ->fields) {
        SetJXCDVersion(definition);
        return 0;
    }
    // SSL counts when an SSL cipher is named anywhere in the record, whatever the
    // order of the fields.
    JcdxExtras extras = {};
    for (const FieldEntry* f = templ->fields; f->attribute; f++)
        if (f->attribute->parameterId == JXCACH_SSL_CIPHER_SPEC && JcdxFieldUsed(record, f) &&
            JcdxNonBlank(JcdxText(record, f)))
            extras.ssl = true;

    for (const FieldEntry* f = templ->fields; f->attribute; f++) {
        if (!PCFFieldHasStorage(f) || !JcdxFieldUsed(record, f)) continue;
        const AttributeDef* a = f->attribute;
        int32_t id = a->parameterId;
        size_t length = a->maximum > 0 ? static_cast<size_t>(a->maximum) : 0;
        int type = a->fieldType;
        // Offset 0, or one past the definition, marks a field kept elsewhere, handled by parameter
        // id below.
        bool inStructure =
            f->structureOffset > 0 && static_cast<size_t>(f->structureOffset) < sizeof(JXCD);
        if (type == PCF_FT_STRING_LIST || type == PCF_FT_NAME_LIST) {
            if (!JcdxList(definition, record, f)) {
                JcdxFreeArrays(definition);
                return JXRC_STORAGE_NOT_AVAILABLE;
            }
            continue;
        }
        if (type == PCF_FT_ENUM_LIST || type == PCF_FT_INTEGER_LIST) {
            JcdxIntList(definition, record, f);
            continue;
        }
        if (type == PCF_FT_HEX_BYTES || type == PCF_FT_TEXT_BYTES) continue;
        bool text = type == PCF_FT_STRING || type == PCF_FT_NAME || type == PCF_FT_DATE_TIME;
        if (!text && !PCFIsIntegerType(type) && type != PCF_FT_BIT_SET) {
            CSTRAP(type);
            continue;
        }
        if (!inStructure) {
            // Outside the structure only texts matter, and only with a cipher named. This is why
            // the first pass must be finished before this one starts.
            if (!text || !extras.ssl) continue;
            const char* value = JcdxText(record, f);
            switch (id) {
            case JXCA_SSL_KEY_REPOSITORY:
                extras.keyRepository = value;
                break;
            case JXCA_LDAP_USER_NAME:
                extras.ldapUser = value;
                break;
            case JXCA_LDAP_PASSWORD:
                extras.ldapPassword = value;
                break;
            case JXCA_AUTH_INFO_CONN_NAME:
                extras.authConnName = value;
                break;
            case JXCACH_SSL_SHORT_PEER_NAME:
                // Points at the record's text without a copy. The length is capped at the
                // attribute's maximum, so this text needs no ending NUL.
                definition->SSLPeerNamePtr = const_cast<char*>(value);
                definition->SSLPeerNameLength = static_cast<JXLONG>(strnlen(value, length));
                break;
            default:
                break;
            }
            continue;
        }
        char* at = reinterpret_cast<char*>(definition) + f->structureOffset;
        if (text) {
            // The room of the definition's field: the attribute's length, within the structure.
            size_t room = length;
            // The offset is below sizeof(JXCD), so the subtraction cannot wrap. An attribute of
            // 100 bytes that starts 40 bytes before the end gets 40.
            if (room > sizeof(JXCD) - static_cast<size_t>(f->structureOffset))
                room = sizeof(JXCD) - static_cast<size_t>(f->structureOffset);
            JcdxCopyText(at, room, JcdxText(record, f), length);
        } else {
            int32_t value = 0;
            // A bit set is stored as an integer list whose first element holds the value; a
            // missing or empty list gives 0.
            if (type == PCF_FT_BIT_SET) {
                auto* list = static_cast<const PCFIntList*>(JcdxBlock(record, f));
                if (list && list->count > 0) value = list->elements[0];
            } else {
                value = PCFFieldInt(record, f);
            }
            // Four bytes are written whatever the integer type, so each such row's offset must
            // lead to a four-byte field.
            memcpy(at, &value, sizeof(value));
        }
    }
    // Has to follow the loop, since the exit arrays, the peer name and the copied fields all take
    // part in the comparison.
    SetJXCDVersion(definition);
    if (!JcdxSslConfig(extras, ssl)) {
        // On this path *ssl is still null, because JcdxSslConfig sets it only on success; the exit
        // arrays are all that is left to free.
        JcdxFreeArrays(definition);
        return JXRC_STORAGE_NOT_AVAILABLE;
    }
    return 0;
}
