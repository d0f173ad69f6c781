// Detail replies into object records (dlgreply.h). A reply is checked whole before any of it
// is stored; a value is stored only into a field whose type can hold it; every copy is bounded
// by the field's room.
#include "dlgreply.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "accesshooks.h"
#include "cs.h"
#include "csprofile.h"
#include "cstrace.h"
#include "defobj.h"
#include "listarea.h"
#include "location.h"
#include "ownids.h"
#include "pcfmsg.h"
#include "pcfrec.h"
#include "pcftab.h"
#include "textutil.h"

namespace {

// Stores the replies of a queue manager into the fields of an object record. PCFDialogReply checks
// a reply and either posts a copy to the dialog's window, where PCFStorePostedReply takes it up,
// or fills the record directly. Both ways lead to PCFStoreDetailReply, which opens a walk over the
// reply, picks the object by its keys or rebuilds the field table, and lets PCFStoreReplyParms
// give each parameter to the storing function for its type. Those functions mark the field as
// received and raise recount when the number of lines or dependent fields may change. A posted
// block belongs to the window's handler, which frees it.
constexpr int16_t DRxIntListMinimum = 10;
// The limit leaves space for the spare elements DRxIntList adds: 32760 + 5 = 32765 still fits a
// signed 16-bit word.
constexpr int32_t DRxMaxElements = 32760;  // capacity and count words are 16-bit
constexpr uint32_t DLG_TRUNCATED = 0x1;    // flags: the message shown was cut
constexpr uint32_t DLG_NO_WINDOW = 0x2;    // flags: the record serves a tool window
constexpr uint32_t DLG_AUTO_EXECUTE = 0x1; // state
constexpr UINT DRxExecuteCommand = 564;
constexpr int OPERR_ROUTE_LOCATION = 6; // kept as the location's last error, told its windows

// A reply posted to a dialog window.
struct PCFPostedReply {
    // The pointers are carried as they are, not what they point to; templ also serves to recognise
    // a dialog that has moved on to another template.
    DialogTemplate* templ;
    ObjectRecord* record; // null: the dialog's own record when it is stored
    Location* location;
    int32_t length;
    // The reply's bytes start here and run on for length bytes, so the block is allocated by the
    // offset of this member plus the length.
    uint8_t data[1];
};

void DRxError(const PCFReplyTarget& target, const char* text) {
    AccessShell.operationalError(text, target.location, OPERR_ROUTE_LOCATION);
}

void DRxSetBits(const PCFReplyTarget& target, const FieldEntry* field, uint16_t bits) {
    // The bits are added to the state the field already has; nothing is cleared.
    PCFSetFieldState(target.record, field,
                     static_cast<uint16_t>(PCFFieldState(target.record, field) | bits));
}

// The integer-list block of a field with room for count elements (replaced when too small).
PCFIntList* DRxIntList(const PCFReplyTarget& target, const FieldEntry* field, int32_t count,
                       bool replaceAtCapacity) {
    auto* list = static_cast<PCFIntList*>(PCFFieldBlock(target.record, field));
    // A list reply asks for more slack than a bit set. With a capacity of 10, nine elements of a
    // bit set keep the block, while nine of a list reply need more than 10 and get a new block of
    // 14.
    bool fits = list && (replaceAtCapacity ? list->capacity > count + 1 : list->capacity >= count);
    if (fits) return list;
    // Five spare elements, but at least ten in all: 3 elements give 10, and 20 give 25.
    int32_t capacity = count + 5 > DRxIntListMinimum ? count + 5 : DRxIntListMinimum;
    auto* bigger =
        static_cast<PCFIntList*>(CSGetMem(static_cast<size_t>(PCF_INT_LIST_HEAD + 4 * capacity)));
    // The old block is released only once the new one exists, so a failure leaves the field with
    // its previous list. The old elements are not carried over, since the callers write the whole
    // list anew.
    if (!bigger) {
        DRxError(target, "No storage for PCFINTLHDR");
        return nullptr;
    }
    bigger->capacity = static_cast<int16_t>(capacity);
    bigger->count = 0;
    if (list) CSFreeMem(list);
    PCFSetFieldBlock(target.record, field, bigger);
    return bigger;
}

bool DRxNoValue(const AttributeDef* attribute, int32_t value) {
    if (!attribute->values) return false;
    // A row of the value table whose keyword starts with '!' marks a number that means no value.
    // An attribute without a table has no such numbers.
    ValueEntry* row = PCFFindValueEntry(attribute->values, value);
    return row && row->keyword && row->keyword[0] == '!';
}

int DRxStoreInt(const PCFReplyTarget& target, const FieldEntry* field, const PCFReplyParm& parm,
                int* recount) {
    const AttributeDef* a = field->attribute;
    int32_t value = PCFReplyInt(parm);
    if (a->fieldType == PCF_FT_BIT_SET) {
        // An element is added only when it takes at least one bit out of left, so a 32-bit value
        // gives at most 32 elements.
        int32_t elements[33];
        int count = 0;
        uint32_t left = static_cast<uint32_t>(value);
        // The value is split into its table rows in table order. With rows for 1 and 2, the value
        // 7 becomes the elements 1, 2 and 4, the last being the rest without a row. The table ends
        // at an empty label, and the loop also ends once no bit is left.
        for (const ValueEntry* v = a->values; v && v->label[0] && left; ++v) {
            if (!(static_cast<uint32_t>(v->value) & left)) continue;
            elements[count++] = v->value;
            // All bits of the row are taken out, so a later row that shares only these bits is not
            // added as well.
            left &= ~static_cast<uint32_t>(v->value);
        }
        // Bits without a row are kept together as one element, so that the list still adds up to
        // the value received.
        if (left) elements[count++] = static_cast<int32_t>(left);
        PCFIntList* list = DRxIntList(target, field, count, false);
        if (!list) return PCF_STORE_NO_STORAGE;
        std::memcpy(list->elements, elements, sizeof(int32_t) * static_cast<size_t>(count));
        list->count = static_cast<int16_t>(count);
        *recount = 1;
    } else {
        // The old value has to be compared before it is overwritten below; a recount is asked for
        // only when a field that others depend on really changes.
        if ((field->flags & PCF_FE_DEPENDED_ON) && PCFFieldInt(target.record, field) != value)
            *recount = 1;
        PCFSetFieldInt(target.record, field, value);
    }
    DRxSetBits(target, field, PCF_ST_RECEIVED | PCF_ST_VALUE);
    return 0;
}

// A string: trailing blanks cut; an empty one is not stored.
int DRxStoreString(const PCFReplyTarget& target, const FieldEntry* field, const PCFReplyParm& parm,
                   char** putDate, char** putTime) {
    const AttributeDef* a = field->attribute;
    int32_t n = PCFReplyTrimmedLength(parm.value, parm.valueLength);
    // A blank string returns success but leaves the field's value and its received mark as they
    // were.
    if (n == 0) return 0;
    if (a->fieldType == PCF_FT_STRING_LIST) {
        auto** block = reinterpret_cast<PCFNameList**>(PCFFieldBytes(target.record, field));
        // A single string can arrive for a field that holds a list, so it is stored through the
        // list's own block.
        if (PCFStoreSingleString(block, parm.structure, a)) {
            DRxError(target, "No storage for PCFINTLHDR");
            return PCF_STORE_NO_STORAGE;
        }
    } else {
        int32_t room = a->maximum > 0 ? a->maximum : 0;
        char* stored = reinterpret_cast<char*>(PCFFieldBytes(target.record, field));
        if (n > room) n = room;
        // One byte more than the maximum is cleared, which keeps the text terminated even when it
        // fills the field. With a maximum of 48, a value of 60 characters is cut to 48 and byte 48
        // stays NUL.
        std::memset(stored, 0, static_cast<size_t>(room) + 1);
        std::memcpy(stored, parm.value, static_cast<size_t>(n));
        // Only the places of the two texts are noted here. Date and time must be shifted together,
        // since a shift of the hour can change the day, so PCFStoreReplyParms does it once both
        // are known.
        if (a->fieldType == PCF_FT_DATE_TIME && n == 8 && (AppOptions.po2 & PO2_LOCAL_TIMES)) {
            if (a->parameterId == MYPCFA_PUTDATE) *putDate = stored;
            if (a->parameterId == MYPCFA_PUTTIME) *putTime = stored;
        }
    }
    DRxSetBits(target, field, PCF_ST_RECEIVED | PCF_ST_VALUE);
    return 0;
}

int DRxStoreIntList(const PCFReplyTarget& target, const FieldEntry* field, const PCFReplyParm& parm,
                    int* recount) {
    const AttributeDef* a = field->attribute;
    int32_t count = parm.count > DRxMaxElements ? DRxMaxElements : parm.count;
    PCFIntList* list = DRxIntList(target, field, count, true);
    if (!list) return PCF_STORE_NO_STORAGE;
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i) {
        int32_t v;
        // The number is copied out bytewise because the reply's data need not be aligned for an
        // int32_t.
        std::memcpy(&v, parm.value + 4 * i, sizeof(v));
        if (DRxNoValue(a, v)) continue;
        // Numbers that mean no value leave no gap: if the second of three is one, the list holds
        // the first and third with a count of 2.
        list->elements[kept++] = v;
    }
    list->count = static_cast<int16_t>(kept);
    *recount = 1;
    DRxSetBits(target, field, PCF_ST_RECEIVED | PCF_ST_VALUE);
    return 0;
}

int DRxStoreStringList(const PCFReplyTarget& target, const FieldEntry* field,
                       const PCFReplyParm& parm, int* recount) {
    // The structure is handed on as a string list whose length covers its strings exactly
    // (a queue manager that sends wrong lengths had them recomputed by the walk).
    int64_t length = (24 + int64_t(parm.count) * parm.each + 3) & ~int64_t(3);
    // The length is rounded up to a multiple of four: three strings of 10 bytes give 24 + 30 = 54,
    // rounded to 56. It is worked out in 64 bits so that count times width cannot overflow on the
    // way.
    auto* copy = static_cast<uint8_t*>(CSGetMem(static_cast<size_t>(length)));
    if (!copy) {
        DRxError(target, "No storage for PCFINTLHDR");
        return PCF_STORE_NO_STORAGE;
    }
    std::memcpy(copy, parm.structure, 24);
    std::memcpy(copy + 24, parm.value, static_cast<size_t>(parm.count) * size_t(parm.each));
    // Type and length replace the first eight bytes of the copied head; the rest of the head stays
    // as the reply had it.
    int32_t type = 6, l = static_cast<int32_t>(length);
    std::memcpy(copy, &type, 4);
    std::memcpy(copy + 4, &l, 4);
    auto** block = reinterpret_cast<PCFNameList**>(PCFFieldBytes(target.record, field));
    int rc = PCFGrowList(field->attribute, block, copy);
    // The copy is only needed for the call and is released before its result is looked at, so the
    // failure path has nothing left to free.
    CSFreeMem(copy);
    if (rc) {
        DRxError(target, "No storage for PCFINTLHDR");
        return PCF_STORE_NO_STORAGE;
    }
    *recount = 1;
    DRxSetBits(target, field, PCF_ST_RECEIVED | PCF_ST_VALUE);
    return 0;
}

int DRxStoreMessage(const PCFReplyTarget& target, const FieldEntry* field, const uint8_t* bytes,
                    int32_t n) {
    auto* block = static_cast<PCFMessageBlock*>(PCFFieldBlock(target.record, field));
    // A block that is large enough is used again and only its length changes, so size may stay
    // well above the current message. When no new block can be had, the field keeps its earlier
    // message.
    if (!block || block->size - PCF_MESSAGE_HEAD < n) {
        auto* bigger = static_cast<PCFMessageBlock*>(
            CSGetMem(static_cast<size_t>(PCF_MESSAGE_HEAD) + static_cast<size_t>(n) + 1));
        if (!bigger) {
            DRxError(target, "No storage for PHEX");
            return PCF_STORE_NO_STORAGE;
        }
        bigger->size = PCF_MESSAGE_HEAD + n + 1;
        if (block) CSFreeMem(block);
        PCFSetFieldBlock(target.record, field, bigger);
        block = bigger;
    }
    block->length = n;
    std::memcpy(block->data, bytes, static_cast<size_t>(n));
    DRxSetBits(target, field, PCF_ST_RECEIVED | PCF_ST_VALUE);
    return 0;
}

int DRxStoreBytes(const PCFReplyTarget& target, const FieldEntry* field, const PCFReplyParm& parm) {
    int16_t type = field->attribute->fieldType;
    int32_t n = parm.valueLength;
    // Type 9 values are shortened to their significant length; those of type 1001 keep the length
    // they came with.
    if (parm.type == 9) n = UtilSignificantLength(n, reinterpret_cast<const char*>(parm.value));
    // Message fields leave before the room check because their block grows with the message, while
    // the byte fields below have a fixed room.
    if (type == PCF_FT_MESSAGE) return DRxStoreMessage(target, field, parm.value, n);
    bool takes = type == PCF_FT_HEX_BYTES || type == PCF_FT_TEXT_BYTES ||
                 (parm.type == 9 && type == PCF_FT_BYTES);
    if (!takes) {
        DRxError(target, "Unknown HEX type");
        // This code ends the walk in PCFStoreReplyParms, so the parameters after this one are not
        // stored, unlike a type that DRxFits refuses, which is merely passed over.
        return PCF_STORE_NOT_BYTES;
    }
    int32_t room = PCFFieldByteRoom(field);
    if (n > room) n = room;
    uint8_t* value = PCFFieldBytes(target.record, field);
    // A byte field keeps its length at offset 4 and its data from offset 8. The whole room is
    // cleared first, so a shorter value leaves nothing of a longer one behind it, and the length
    // stored is the one after the cut to the room.
    std::memset(value + 8, 0, static_cast<size_t>(room));
    std::memcpy(value + 4, &n, sizeof(n));
    std::memcpy(value + 8, parm.value, static_cast<size_t>(n));
    DRxSetBits(target, field, PCF_ST_RECEIVED | PCF_ST_VALUE);
    return 0;
}

// Whether the parameter's type can be held by the field's type.
bool DRxFits(int32_t parmType, int16_t fieldType) {
    switch (parmType) {
    case 3:
        // A bit set takes both a single integer, which DRxStoreInt splits into elements, and an
        // integer list, which is stored as it comes.
        return PCFIsIntegerType(fieldType) || fieldType == PCF_FT_BIT_SET;
    case 4:
        return fieldType == PCF_FT_STRING || fieldType == PCF_FT_NAME ||
               fieldType == PCF_FT_STRING_LIST || fieldType == PCF_FT_DATE_TIME;
    case 5:
        return fieldType == PCF_FT_ENUM_LIST || fieldType == PCF_FT_INTEGER_LIST ||
               fieldType == PCF_FT_BIT_SET;
    case 6:
        return fieldType == PCF_FT_NAME_LIST || fieldType == PCF_FT_STRING_LIST;
    case 9:
    case 1001:
        return true; // a field that cannot hold bytes is reported as such
    default:
        return false;
    }
}

// The values of the object at the walk for the key comparison: the first parameter with the id
// inside the object, or null.
bool DRxFindInObject(PCFReplyWalk walk, int32_t id, PCFReplyParm* found) {
    // The walk is a copy, so the search does not move the caller's, and each key can be looked for
    // from the start of the object.
    PCFReplyParm parm;
    while (PCFReplyNext(&walk, &parm) > 0) {
        // The search must not run into the next object, or a key of that one would be compared for
        // this one.
        if (PCFReplyEndsObject(parm)) return false;
        if (parm.id == id) {
            *found = parm;
            return true;
        }
    }
    return false;
}

// Skips the walk past the end of the object it stands in: false when no object follows.
bool DRxSkipObject(PCFReplyWalk* walk) {
    PCFReplyParm parm;
    // The walk is left on the first parameter of the next object, which is where the next
    // comparison has to begin.
    while (PCFReplyNext(walk, &parm) > 0)
        if (PCFReplyEndsObject(parm)) return walk->remaining > 0;
    return false;
}

bool DRxKeyEquals(const PCFReplyTarget& target, const FieldEntry* field, const PCFReplyParm& parm) {
    const AttributeDef* a = field->attribute;
    // Only a proven difference rejects an object. A parameter of another type than expected, or a
    // field type not handled here, counts as equal.
    switch (a->fieldType) {
    case PCF_FT_INTEGER:
        return parm.type != 3 || PCFReplyInt(parm) == PCFFieldInt(target.record, field);
    case PCF_FT_STRING:
    case PCF_FT_NAME:
        return parm.type != 4 ||
               PCFReplyStringEquals(
                   a, parm, reinterpret_cast<const char*>(PCFFieldBytes(target.record, field)));
    case PCF_FT_BYTES: {
        if (parm.type != 9) return true;
        int32_t n = PCFFieldByteLength(target.record, field);
        // Byte keys must agree in length as well, and the length test comes first so that the
        // comparison stays within the received value.
        return parm.valueLength == n &&
               std::memcmp(parm.value, PCFFieldByteData(target.record, field),
                           static_cast<size_t>(n)) == 0;
    }
    default:
        return true;
    }
}

// The parameter types a reply's fields are read from; any other ends the search for the
// embedded message and the adoption of its fields.
bool DRxAdoptable(int32_t type) {
    return type == 3 || type == 4 || type == 5 || type == 6 || type == 9 || type == 1001;
}

// The message a console entry's reply carries in the string parameter whose id is the
// template's attribute-list parameter: true with the walk over it opened.
bool DRxEmbeddedMessage(DialogTemplate* templ, const void* reply, int32_t length, bool four,
                        PCFReplyWalk* embedded) {
    PCFReplyWalk walk;
    // A walk of its own is opened over the reply, so the one PCFStoreDetailReply will store from
    // stays at its start.
    if (PCFReplyOpen(&walk, reply, length, four)) return false;
    PCFReplyParm parm;
    // The first non-empty string with the right id decides: if it does not open as a message, no
    // later one is tried.
    while (PCFReplyNext(&walk, &parm) > 0 && DRxAdoptable(parm.type))
        if (parm.type == 4 && parm.id == templ->attributeListParameter && parm.valueLength > 0)
            return PCFReplyOpen(embedded, parm.value, parm.valueLength, four) == 0;
    return false;
}

bool DRxHasRow(const std::vector<FieldEntry>& rows, int32_t id) {
    for (const FieldEntry& f : rows)
        if (f.attribute && f.attribute->parameterId == id) return true;
    return false;
}

} // namespace

bool PCFReplyStringEquals(const AttributeDef* attribute, const PCFReplyParm& parm,
                          const char* text) {
    // The comparison covers the attribute's maximum or the received length, whichever is smaller,
    // and what either side has beyond that is not looked at. Without an attribute the received
    // length counts alone.
    int32_t length = attribute && attribute->maximum > 0 ? attribute->maximum : parm.valueLength;
    if (length > parm.valueLength) length = parm.valueLength;
    const char* value = reinterpret_cast<const char*>(parm.value);
    int32_t i = 0;
    for (; i < length && text[i]; ++i)
        if (text[i] != value[i]) return false;
    // Once text has ended, the rest of the value may only be padding. "QA" equals a received "QA
    // ", but not "QAB ".
    for (; i < length; ++i)
        if (value[i] != ' ' && value[i] != '\0') return false;
    return true;
}

int PCFStoreReplyParms(const PCFReplyTarget& target, PCFReplyWalk* walk, int* recount) {
    char* putDate = nullptr;
    char* putTime = nullptr;
    PCFReplyParm parm;
    int rc = 0;
    // The walk ends at the first storing error, whose code is returned; fields stored before it
    // keep their new values.
    while (!rc && PCFReplyNext(walk, &parm) > 0) {
        // Only one object is stored. Parameters behind its end belong to the next object and would
        // overwrite this one's.
        if (PCFReplyEndsObject(parm)) break;
        FieldEntry* field =
            PCFFindFieldDef(target.mask[0], target.mask[1], target.templ->fields, parm.id);
        // A parameter the template has no field for under the target's mask is normal and is
        // passed over without a trace line.
        if (!field || !PCFFieldHasStorage(field)) continue;
        int16_t type = field->attribute->fieldType;
        if (!DRxFits(parm.type, type)) {
            if (CSTraceOn)
                CSTrace(1, "Reply parameter %ld of type %ld passed over for a field of type %d",
                        static_cast<long>(parm.id), static_cast<long>(parm.type), type);
            continue;
        }
        switch (parm.type) {
        case 3:
            rc = DRxStoreInt(target, field, parm, recount);
            break;
        case 4:
            rc = DRxStoreString(target, field, parm, &putDate, &putTime);
            break;
        case 5:
            rc = DRxStoreIntList(target, field, parm, recount);
            break;
        case 6:
            rc = DRxStoreStringList(target, field, parm, recount);
            break;
        default:
            rc = DRxStoreBytes(target, field, parm);
            break;
        }
    }
    // Either text may come first in the reply, so the shift waits for the end of the walk. If only
    // one of them was stored, it stays as received.
    if (putDate && putTime) PCFLocalPutTime(putDate, putTime);
    return rc;
}

bool PCFSelectReplyObject(const PCFReplyTarget& target, PCFReplyWalk* walk) {
    DialogWords* dialog = target.dialog;
    for (;;) {
        bool equal = true;
        for (FieldEntry* e = target.templ->fields; e && e->attribute && equal; ++e) {
            // Only keys that have a value in the record narrow the choice, so with none set the
            // first object is taken.
            if (!(e->flags & PCF_FE_KEY) || !PCFFieldIsSet(target.record, e)) continue;
            // A key field with conditions is left out of the comparison while it does not apply in
            // the dialog's present state.
            if (e->conditions && !PCFFieldApplies(dialog ? dialog->state : 0, target.mask[0],
                                                  target.mask[1], target.templ, nullptr, nullptr,
                                                  target.record, e, nullptr, nullptr))
                continue;
            PCFReplyParm parm;
            // An object that does not carry the key is not rejected for it.
            if (!DRxFindInObject(*walk, e->attribute->parameterId, &parm)) continue;
            if (!DRxKeyEquals(target, e, parm)) {
                equal = false;
                if (dialog) dialog->replyDifferingKey = e->attribute->parameterId;
            }
        }
        if (equal) {
            if (dialog) dialog->replyMatched = 1;
            // The walk still stands at the start of the matching object, because the keys were
            // looked up on copies of it. The caller can store from it directly.
            return true;
        }
        if (!DRxSkipObject(walk)) {
            // Nothing is left to read, so storing from this walk after a failed search would store
            // nothing.
            walk->remaining = 0;
            if (dialog) dialog->replyMatched = 0;
            return false;
        }
    }
}

int PCFAdoptReplyFields(DialogWords* dialog, const void* reply, int32_t length,
                        PCFReplyWalk* embedded, bool* found) {
    *found = false;
    DialogTemplate* templ = dialog ? dialog->templ : nullptr;
    // A dialog without private rows or without a record has nothing to rebuild; this is a success
    // with no message found.
    if (!templ || !dialog->privateFieldRows || !dialog->record) return 0;
    bool four = dialog->sideA.location && dialog->sideA.location->platform == 4;
    *found = DRxEmbeddedMessage(templ, reply, length, four, embedded);
    // The base rows, and for each parameter of the embedded message that no row has yet the
    // row of the kind's detail table with that parameter.
    std::vector<FieldEntry> rows(templ->fields, templ->fields + dialog->privateFieldCount);
    if (*found) {
        PCFReplyWalk walk = *embedded;
        PCFReplyParm parm;
        while (PCFReplyNext(&walk, &parm) > 0 && DRxAdoptable(parm.type)) {
            // The base rows win over the detail table. Rows added in this loop are seen as well,
            // so a parameter that occurs twice gets one row.
            if (DRxHasRow(rows, parm.id)) continue;
            FieldEntry* f = PCFFindFieldDef(dialog->sideA.mask[0], dialog->sideA.mask[1],
                                            templ->detailFields, parm.id);
            if (f) rows.push_back(*f);
        }
    }
    // The empty row ends the table; the loops over a template's fields stop at a row without an
    // attribute.
    rows.push_back(FieldEntry{});
    // The new table is allocated before anything old is freed, so running out of storage here
    // leaves both template and record as they were.
    auto* table = static_cast<FieldEntry*>(CSGetMem(sizeof(FieldEntry) * rows.size()));
    if (!table) {
        DRxError({dialog, dialog->record, templ, dialog->sideA.location, {0, 0}},
                 "No storage for PCFINTLHDR");
        return PCF_STORE_NO_STORAGE;
    }
    std::memcpy(table, rows.data(), sizeof(FieldEntry) * rows.size());
    // What the record's fields own goes under the old table; the record is laid out anew.
    PCFFreeData(templ, dialog->record, 0);
    // The old size is kept because PCFInitDataSizes works out recordSize for the new table, and
    // the comparison shows whether the present record can still hold the fields.
    int32_t before = templ->recordSize;
    CSFreeMem(templ->fields);
    templ->fields = table;
    DialogTemplate* one[] = {templ, nullptr};
    PCFInitDataSizes(one);
    if (templ->recordSize > before) {
        auto* bigger = static_cast<ObjectRecord*>(CSGetMem(static_cast<size_t>(templ->recordSize)));
        if (!bigger) {
            // Back to the base rows, which the old record holds.
            templ->fields[dialog->privateFieldCount] = FieldEntry{};
            PCFInitDataSizes(one);
            *found = false;
        } else {
            CSFreeMem(dialog->record);
            // The dialog's record may be another one from here on, so a caller must read
            // dialog->record again instead of using the pointer it had.
            dialog->record = bigger;
        }
    }
    PCFInitData(templ, dialog->record, dialog, 0, 0, 0);
    // The active entry pointed into the table that was freed above.
    dialog->activeFieldEntry = nullptr;
    dialog->activeFieldIndex = 0;
    return 0;
}

bool PCFStoreDetailReply(const PCFReplyTarget& target, const void* reply, int32_t length,
                         int* recount, int* result) {
    *recount = 0;
    *result = 0;
    PCFReplyWalk walk;
    if (PCFReplyOpen(&walk, reply, length, target.location && target.location->platform == 4)) {
        *result = walk.error;
        // False means that nothing was stored and the dialog needs no update. True means the
        // values were gone through, with result telling whether a store failed on the way.
        return false;
    }
    DialogTemplate* templ = target.templ;
    DialogWords* dialog = target.dialog;
    // The table is only rebuilt for the dialog's own record, because the new layout is applied to
    // that record alone.
    if ((templ->flags & PCF_TF_PRIVATE_FIELDS) && dialog && dialog->privateFieldRows &&
        target.record == dialog->record) {
        // The fields follow the reply: those of the message it carries are added to the base
        // rows, and the values of that message are stored after the reply's own.
        PCFReplyWalk embedded{};
        bool carried = false;
        *result = PCFAdoptReplyFields(dialog, reply, length, &embedded, &carried);
        if (*result) return false;
        PCFReplyTarget adopted = target;
        // The target that was passed in may still name the record that has just been freed.
        adopted.record = dialog->record;
        *recount = 1;
        *result = PCFStoreReplyParms(adopted, &walk, recount);
        // The embedded message comes second, so its value stays when both carry the same
        // parameter.
        if (!*result && carried) *result = PCFStoreReplyParms(adopted, &embedded, recount);
        return true;
    }
    if ((templ->flags & PCF_TF_HAS_KEYS) && !(AppOptions.po & PO_NO_SUBKEY_CHECK)) {
        if (walk.remaining == 0) return false;
        // The keys are compared while the record still holds the values it came with, before
        // PCFInitData runs on it. When no object matches, the record is left untouched.
        if (!PCFSelectReplyObject(target, &walk)) return false;
        PCFInitData(templ, target.record, target.dialog, 0, 1, 0);
    }
    *result = PCFStoreReplyParms(target, &walk, recount);
    if (dialog && templ->keyword && std::strcmp(templ->keyword, "MSGDETAIL") == 0) {
        int32_t maximum = PCFGetFieldInt(MYPCFA_MAX_MSG_SIZE, templ, target.mask[0], target.mask[1],
                                         target.record);
        int32_t actual =
            PCFGetFieldInt(MYPCFA_MSGLEN, templ, target.mask[0], target.mask[1], target.record);
        // The sizes are compared after the store, so they are those of this reply where it carried
        // them: a maximum of 1000 against a length of 4096 gives the warning. The flag is cleared
        // otherwise, or it would outlast the message it was set for.
        if (maximum < actual) {
            PCFSetStatus(dialog, "Warning - Message Truncated", target.location, 2);
            dialog->flags |= DLG_TRUNCATED;
        } else {
            dialog->flags &= ~DLG_TRUNCATED;
        }
    }
    return true;
}

int PCFDialogReply(DialogWords* dialog, ObjectRecord* record, Location* location,
                   DialogTemplate* templ, const void* reply, int32_t length) {
    if (!templ || !record) return 0;
    // The whole reply is checked before the first value is stored, so a malformed one is turned
    // away with the record unchanged.
    int rc = PCFReplyCheck(reply, length, location && location->platform == 4);
    if (rc) return rc;
    if (dialog && dialog->window && !(dialog->flags & DLG_NO_WINDOW)) {
        // The window reads its record on the GUI thread: the reply is stored there.
        auto* block = static_cast<PCFPostedReply*>(
            CSGetMem(offsetof(PCFPostedReply, data) + static_cast<size_t>(length)));
        if (!block) return PCF_STORE_NO_STORAGE;
        block->templ = templ;
        // Null stands for the dialog's own record, which the handler looks up when it runs; an
        // earlier posted reply may have replaced that record by then.
        block->record = record == dialog->record ? nullptr : record;
        block->location = location;
        block->length = length;
        // The reply is copied because the window takes up the message later, when the caller's
        // buffer need not exist any more.
        std::memcpy(block->data, reply, static_cast<size_t>(length));
        if (!PostMessageA(dialog->window, UM_PCF_STORE_REPLY, 0, reinterpret_cast<LPARAM>(block))) {
            // A block that could not be posted has no handler to free it, so it is released here.
            CSFreeMem(block);
            return PCF_STORE_NO_STORAGE;
        }
        // At this point 0 means that the reply was handed over, not that it has been stored.
        return 0;
    }
    // No window reads the record: it is filled here, under the dialog's mask or else the
    // location's.
    PCFReplyTarget t{dialog, record, templ, location, {0, 0}};
    // Without a dialog the location supplies the mask; with neither it stays zero.
    if (dialog)
        std::memcpy(t.mask, dialog->sideA.mask, sizeof(t.mask));
    else if (location)
        std::memcpy(t.mask, location->levelMask, sizeof(t.mask));
    int recount = 0, result = 0;
    PCFStoreDetailReply(t, reply, length, &recount, &result);
    return 0;
}

void PCFStorePostedReply(DialogWords* dialog, LPARAM lParam) {
    auto* block = reinterpret_cast<PCFPostedReply*>(lParam);
    if (!block) return;
    // A dialog that has changed its template since the reply was asked for ignores it.
    if (dialog && block->templ == dialog->templ && (block->record || dialog->record)) {
        bool own = !block->record;
        ObjectRecord* record = own ? dialog->record : block->record;
        PCFReplyTarget t{dialog,
                         record,
                         block->templ,
                         block->location,
                         {dialog->sideA.mask[0], dialog->sideA.mask[1]}};
        int recount = 0, result = 0;
        if (PCFStoreDetailReply(t, block->data, block->length, &recount, &result)) {
            // Only the dialog's own record is marked, so this is left out for a reply that named
            // another one.
            if (own && (dialog->options & 0x300000)) PCFMarkDefaultDiffs(&dialog->sideA, dialog);
            if (dialog->window)
                PostMessageA(dialog->window, UM_PCF_UPDATE_DIALOG, static_cast<WPARAM>(recount), 0);
            // The update is posted before the command, and a window takes its posted messages in
            // order, so the dialog shows the new values when the command runs.
            if (dialog->state & DLG_AUTO_EXECUTE) {
                if (CSTraceOn) CSTrace(1, "DS_AUTO_EXECUTE");
                if (dialog->window) PostMessageA(dialog->window, WM_COMMAND, DRxExecuteCommand, 0);
            }
        }
    }
    // Stored or not, the block ends here; the poster gave it up when the message was sent.
    CSFreeMem(block);
}
