// Object records: field access, initialisation, release and copy, and the blocks of list
// fields filled from reply parameters and written into command parameters.
#include "pcfrec.h"

#include <cstring>

#include "cs.h"
#include "csprofile.h"
#include "pcfmsg.h"
#include "pcftab.h"
#include "pcftabx.h"

namespace {

constexpr int16_t PCFX_NEW_LIST_CAPACITY = 5;
// One below the 16-bit maximum, because PCFGrowList allocates a spare element: 32766 strings give
// a capacity of 32767, which still fits.
constexpr int32_t PCFX_MAX_ELEMENTS = 32766; // the capacity and count words are 16-bit

// The length of one element of a name list: the attribute's length, at least 1.
int32_t PCFxElementLength(const AttributeDef* a) {
    return a && a->maximum > 0 ? a->maximum : 1;
}

// The volatile writes keep the compiler from dropping the wipe of memory that is freed right
// afterwards.
void PCFxWipe(void* p, size_t n) {
    volatile uint8_t* b = static_cast<volatile uint8_t*>(p);
    while (n--)
        *b++ = 0;
}

// These types keep a pointer in the record; the others keep the value itself, whose bytes must not
// be read as a pointer. A type added here also needs a block head that PCFxBlockSize understands.
bool PCFxHasBlock(int type) {
    switch (type) {
    case PCF_FT_NAME_LIST:
    case PCF_FT_STRING_LIST:
    case PCF_FT_MESSAGE:
    case PCF_FT_ENUM_LIST:
    case PCF_FT_INTEGER_LIST:
    case PCF_FT_BIT_SET:
        return true;
    default:
        return false;
    }
}

// The bytes of a block to duplicate: name lists and messages carry their size, integer lists
// their capacity. 0 for a block that does not describe itself sensibly.
size_t PCFxBlockSize(int type, const void* block) {
    // The two kinds of block start differently: integer lists with a 16-bit capacity, name lists
    // and messages with their whole size in 32 bits. A capacity of 10 gives 40 bytes plus the
    // head.
    if (type == PCF_FT_ENUM_LIST || type == PCF_FT_INTEGER_LIST || type == PCF_FT_BIT_SET) {
        int16_t capacity;
        std::memcpy(&capacity, block, sizeof(capacity));
        return capacity >= 0 ? static_cast<size_t>(4 * capacity + PCF_INT_LIST_HEAD) : 0;
    }
    int32_t size;
    std::memcpy(&size, block, sizeof(size));
    return size >= PCF_NAME_LIST_HEAD ? static_cast<size_t>(size) : 0;
}

// Words are copied out because a parameter need not be aligned in its buffer. Index 4 reads bytes
// 16 to 19.
int32_t PCFxReadWord(const void* p, int32_t index) {
    int32_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(p) + 4 * index, sizeof(v));
    return v;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Field access

void PCFSetFieldInt(ObjectRecord* record, const FieldEntry* field, int32_t value) {
    // Only the value is written. The state word is the caller's to set, as PCFStoreReplyInt does,
    // or the change goes unnoticed.
    if (record && PCFFieldHasStorage(field))
        std::memcpy(PCFFieldBytes(record, field), &value, sizeof(value));
}

// Gives null for a field without storage or of a type without a block, so callers can ask for any
// field. The pointer follows the 2-byte state word, hence the copy instead of a direct read.
void* PCFFieldBlock(const ObjectRecord* record, const FieldEntry* field) {
    void* p = nullptr;
    if (record && PCFFieldHasStorage(field) && PCFxHasBlock(field->attribute->fieldType))
        std::memcpy(&p, reinterpret_cast<const uint8_t*>(record) + field->recordOffset + 2,
                    sizeof(p));
    return p;
}

// Neither frees the block stored before nor copies the new one; the record simply owns the new
// pointer from now on.
void PCFSetFieldBlock(ObjectRecord* record, const FieldEntry* field, void* block) {
    if (record && PCFFieldHasStorage(field) && PCFxHasBlock(field->attribute->fieldType))
        std::memcpy(PCFFieldBytes(record, field), &block, sizeof(block));
}

// The stored length is held between 0 and the field's room, so a bad length word cannot lead a
// reader past the field.
int32_t PCFFieldByteLength(const ObjectRecord* record, const FieldEntry* field) {
    int32_t n = 0;
    if (record && PCFFieldHasStorage(field))
        std::memcpy(&n, reinterpret_cast<const uint8_t*>(record) + field->recordOffset + 6,
                    sizeof(n));
    int32_t room = PCFFieldByteRoom(field);
    return n < 0 ? 0 : (n > room ? room : n);
}

// A byte field holds its state at 0, its length at 6 and its data from 10 on. Nothing is checked
// here, so the record must exist and the field must have storage.
uint8_t* PCFFieldByteData(ObjectRecord* record, const FieldEntry* field) {
    return reinterpret_cast<uint8_t*>(record) + field->recordOffset + 10;
}

// PCF_FT_BYTES has twice the attribute's length: a maximum of 24 gives 48 bytes of room.
int32_t PCFFieldByteRoom(const FieldEntry* field) {
    int32_t length = field->attribute->maximum > 0 ? field->attribute->maximum : 0;
    return field->attribute->fieldType == PCF_FT_BYTES ? 2 * length : length;
}

// ---------------------------------------------------------------------------------------------
// Initialisation, release and copy

ObjectRecord* PCFNewRecord(DialogTemplate* templ, DialogWords* dialog, int generic) {
    // The caller owns the record and releases it with PCFFreeData and freeRecord set, which also
    // frees the blocks it has gained.
    PCFInitAllDataSizes();
    if (!templ) return nullptr;
    size_t size = templ->recordSize > 0 ? static_cast<size_t>(templ->recordSize) : 1;
    auto* record = static_cast<ObjectRecord*>(CSGetMem(size));
    if (!record) return nullptr;
    PCFInitData(templ, record, dialog, generic, 0, 0);
    return record;
}

// Without keep the record is cleared and, unless generic is set, given its defaults. Otherwise
// each field is reset by its type, while key fields and those flagged PCF_FE_KEEP_ON_RESET hold
// their values.
void PCFInitData(DialogTemplate* templ, ObjectRecord* record, DialogWords* dialog, int generic,
                 int keep, int keepKeys) {
    PCFInitAllDataSizes();
    if (!templ || !record) return;
    // This also wipes the block pointers, so a record in use must first go through PCFFreeData or
    // its blocks are lost.
    if (!keep) std::memset(record, 0, static_cast<size_t>(templ->recordSize));
    for (FieldEntry* e = templ->fields; e && e->attribute; ++e) {
        if (!PCFFieldHasStorage(e)) continue;
        if (!keep && !generic) {
            // Defaults are stored only when a dialog is given; without one the record stays all
            // zero.
            if (!e->defaultValue || !dialog) continue;
            char text[32];
            const char* value = e->defaultValue;
            // For these two ids the table's default only says that there is one; the value itself
            // comes from the profile.
            if (e->attribute->parameterId == 10052) {
                snprintf(text, sizeof(text), "%d", static_cast<int>(Profile.maxm));
                value = text;
            } else if (e->attribute->parameterId == 10047) {
                value = Profile.disr;
            }
            char error[256];
            PCFStoreFieldText(e, record, value, 0, 0, error);
            continue;
        }
        uint16_t state = PCFFieldState(record, e);
        // A key field keeps its value. Only its changed bit is cleared, and with keepKeys not even
        // that.
        if (e->flags & PCF_FE_KEY) {
            if (!keepKeys)
                PCFSetFieldState(record, e, static_cast<uint16_t>(state & ~PCF_ST_CHANGED));
            continue;
        }
        if (e->flags & PCF_FE_KEEP_ON_RESET) continue;
        uint8_t* value = PCFFieldBytes(record, e);
        int32_t length = e->attribute->maximum > 0 ? e->attribute->maximum : 0;
        if (PCFIsIntegerType(e->attribute->fieldType)) {
            PCFSetFieldState(record, e, 0);
            PCFSetFieldInt(record, e, 0);
            continue;
        }
        switch (e->attribute->fieldType) {
        case PCF_FT_STRING:
        case PCF_FT_DATE_TIME:
            PCFSetFieldState(record, e, 0);
            // The extra byte is the terminating zero.
            PCFxWipe(value, static_cast<size_t>(length) + 1);
            break;
        case PCF_FT_NAME:
            PCFSetFieldState(record, e, 0);
            PCFxWipe(value, static_cast<size_t>(length) + 1);
            // The generic name is marked as changed and set, so that it counts as a value to be
            // sent.
            if (generic) {
                value[0] = '*';
                PCFSetFieldState(record, e, PCF_ST_CHANGED | PCF_ST_VALUE);
            }
            break;
        case PCF_FT_STRING_LIST:
            PCFSetFieldState(record, e, 0);
            // The block stays allocated for the next reply; a count of 0 is enough to empty it.
            if (auto* list = static_cast<PCFNameList*>(PCFFieldBlock(record, e))) list->count = 0;
            break;
        case PCF_FT_HEX_BYTES:
        case PCF_FT_TEXT_BYTES:
        case PCF_FT_BYTES: {
            PCFSetFieldState(record, e, 0);
            // The length is 4 bytes into the value and the data 8, matching offsets 6 and 10 from
            // the field's start. Both are cleared, so no old bytes remain behind a shorter value.
            int32_t zero = 0;
            std::memcpy(value + 4, &zero, sizeof(zero));
            PCFxWipe(value + 8, static_cast<size_t>(PCFFieldByteRoom(e)));
            break;
        }
        case PCF_FT_MESSAGE:
            if (auto* m = static_cast<PCFMessageBlock*>(PCFFieldBlock(record, e))) m->length = 0;
            break;
        case PCF_FT_ENUM_LIST:
        case PCF_FT_INTEGER_LIST:
        case PCF_FT_BIT_SET:
            PCFSetFieldState(record, e, 0);
            if (auto* list = static_cast<PCFIntList*>(PCFFieldBlock(record, e))) list->count = 0;
            break;
        default:
            break;
        }
    }
}

// With freeRecord 0 only the blocks go and the record can be used again. Without a template the
// blocks cannot be found, and at most the record itself is freed.
void PCFFreeData(DialogTemplate* templ, ObjectRecord* record, int freeRecord) {
    if (!record) return;
    if (templ) {
        for (FieldEntry* e = templ->fields; e && e->attribute; ++e) {
            if (!PCFFieldHasStorage(e)) continue;
            // Secret text is wiped while the memory still belongs to the record.
            if (PCFFieldIsSecret(e) && freeRecord)
                PCFxWipe(PCFFieldBytes(record, e), static_cast<size_t>(e->attribute->maximum) + 1);
            void* block = PCFFieldBlock(record, e);
            if (!block) continue;
            CSFreeMem(block);
            // The pointer is cleared so that a second call does not free the block again.
            PCFSetFieldBlock(record, e, nullptr);
        }
    }
    if (freeRecord) CSFreeMem(record);
}

// Makes a deep copy, states included. The target must be an initialised record, since the blocks
// it points to are freed first.
void PCFCopyData(DialogTemplate* templ, ObjectRecord* target, ObjectRecord* source) {
    if (!templ || !target || !source || target == source) return;
    PCFFreeData(templ, target, 0);
    // This copies the source's block pointers too. The loop below must replace every one of them,
    // or both records would free the same block.
    std::memcpy(target, source, static_cast<size_t>(templ->recordSize));
    for (FieldEntry* e = templ->fields; e && e->attribute; ++e) {
        void* block = PCFFieldBlock(source, e);
        if (!block) continue;
        size_t size = PCFxBlockSize(e->attribute->fieldType, block);
        // If the block has no sensible size or memory runs out, the target's field gets null and
        // never the source's pointer.
        void* copy = size ? CSGetMem(size) : nullptr;
        if (copy) std::memcpy(copy, block, size);
        PCFSetFieldBlock(target, e, copy);
    }
}

// ---------------------------------------------------------------------------------------------
// Reading fields

int32_t PCFGetFieldInt(int32_t parameterId, DialogTemplate* templ, uint32_t maskLow,
                       uint32_t maskHigh, ObjectRecord* record) {
    // A result of 0 can mean a missing field as well as a stored 0.
    if (!templ || !record) return 0;
    FieldEntry* field = PCFFindFieldDef(maskLow, maskHigh, templ->fields, parameterId);
    return field ? PCFFieldInt(record, field) : 0;
}

void* PCFFieldValuePtr(int32_t parameterId, DialogTemplate* templ, uint32_t maskLow,
                       uint32_t maskHigh, ObjectRecord* record) {
    if (!templ || !record) return nullptr;
    FieldEntry* field = PCFFindFieldDef(maskLow, maskHigh, templ->fields, parameterId);
    // The pointer leads into the record itself, so it is good only as long as the record is.
    return field && PCFFieldHasStorage(field) ? PCFFieldBytes(record, field) : nullptr;
}

const char* PCFObjectName(DialogWords* dialog) {
    if (!dialog || !dialog->templ || !dialog->record) return nullptr;
    for (FieldEntry* e = dialog->templ->fields; e && e->attribute; ++e) {
        if (e->attribute->fieldType != PCF_FT_NAME) continue;
        // Only the first name field counts: when it is not set the search ends, even if another
        // name field follows.
        if (!PCFFieldIsSet(dialog->record, e)) return nullptr;
        return reinterpret_cast<const char*>(PCFFieldBytes(dialog->record, e));
    }
    return nullptr;
}

void PCFStoreReplyInt(DialogWords* dialog, int32_t value) {
    if (!dialog || !dialog->templ || !dialog->record) return;
    FieldEntry* field = PCFFindFieldDef(0, 0, dialog->templ->fields, 10095);
    if (!field || (field->attribute->fieldType != PCF_FT_INTEGER &&
                   field->attribute->fieldType != PCF_FT_ENUM))
        return;
    // Value and changed bit are set together, as PCFSetFieldInt leaves the state alone; the pane
    // is then redrawn to show the number.
    PCFSetFieldInt(dialog->record, field, value);
    PCFSetFieldState(dialog->record, field,
                     static_cast<uint16_t>(PCFFieldState(dialog->record, field) | PCF_ST_CHANGED));
    if (dialog->fieldsPane) InvalidateRect(dialog->fieldsPane, nullptr, TRUE);
}

const char* PCFGetFieldText(int32_t parameterId, DialogWords* dialog, char* buffer) {
    if (!dialog || !dialog->templ) return nullptr;
    FieldEntry* field = PCFFindFieldDef(0, 0, dialog->templ->fields, parameterId);
    return field ? PCFFieldText(field, dialog->record, 0, buffer) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// List blocks and parameters

int PCFGrowList(const AttributeDef* attribute, PCFNameList** block, const void* parameter) {
    // Fills the block from a string list parameter, returning 0 on success and 1 on refusal. The
    // block may be freed and replaced, so a caller that got it from PCFFieldBlock must store the
    // new pointer back, after a failure too.
    if (!block || !parameter) return 1;
    int32_t type = PCFxReadWord(parameter, 0), length = PCFxReadWord(parameter, 1);
    if (type != PCF_STRING_LIST || length < 24) return 1;
    int32_t count = PCFxReadWord(parameter, 4), width = PCFxReadWord(parameter, 5);
    // The sum is made in 64 bits, so a large count times width cannot wrap round and pass the
    // test. A refusal here leaves the old block untouched.
    if (count < 0 || width < 0 || count > PCFX_MAX_ELEMENTS ||
        24 + static_cast<int64_t>(count) * width > length)
        return 1;
    int32_t l = PCFxElementLength(attribute);
    int64_t need = static_cast<int64_t>(count) * l + PCF_NAME_LIST_HEAD;
    PCFNameList* list = *block;
    if (!list || list->size < need || list->size < PCF_NAME_LIST_HEAD) {
        // The old contents are replaced in any case, so they are not carried over. The caller's
        // pointer is cleared at once and does not dangle if the allocation fails.
        if (list) CSFreeMem(list);
        *block = nullptr;
        // One spare element is added: three strings with an element length of 48 take 4 * 48 = 192
        // bytes plus the head.
        int64_t size = static_cast<int64_t>(count + 1) * l + PCF_NAME_LIST_HEAD;
        if (size > 0x7FFFFFFF) return 1;
        list = static_cast<PCFNameList*>(CSGetMem(static_cast<size_t>(size)));
        if (!list) return 1;
        list->size = static_cast<int32_t>(size);
        list->capacity = static_cast<int16_t>(count + 1);
        *block = list;
    } else {
        // A block that is large enough is reused, and its capacity is worked out again from its
        // size and this attribute's element length.
        int32_t capacity = (list->size - PCF_NAME_LIST_HEAD) / l;
        list->capacity =
            static_cast<int16_t>(capacity > PCFX_MAX_ELEMENTS ? PCFX_MAX_ELEMENTS : capacity);
    }
    // Blanks everywhere first, so that a string shorter than the element is already padded: 20
    // bytes copied into 48 leave 28 blanks.
    std::memset(list->elements, ' ', static_cast<size_t>(list->capacity) * static_cast<size_t>(l));
    list->count = 0;
    const char* strings = static_cast<const char*>(parameter) + 24;
    int32_t copy = width < l ? width : l;
    for (int32_t i = 0; i < count; ++i) {
        const char* s = strings + static_cast<size_t>(i) * static_cast<size_t>(width);
        bool blank = true;
        for (int32_t j = 0; j < width && blank; ++j)
            blank = s[j] == ' ' || s[j] == '\0';
        // Blank strings are dropped and the rest move up, so the count can be lower than the
        // parameter's.
        if (blank) continue;
        char* target = list->elements + static_cast<size_t>(list->count) * static_cast<size_t>(l);
        std::memcpy(target, s, static_cast<size_t>(copy));
        // Zeros inside the copied part become blanks too, since elements are padded with blanks
        // and not ended by a zero.
        for (int32_t j = 0; j < copy; ++j)
            if (target[j] == '\0') target[j] = ' ';
        ++list->count;
    }
    return 0;
}

int PCFStoreSingleString(PCFNameList** block, const void* parameter,
                         const AttributeDef* attribute) {
    // Stores one string parameter as a list of at most one element. Returns 1 for a malformed
    // parameter or when memory runs out.
    if (!block || !parameter) return 1;
    int32_t type = PCFxReadWord(parameter, 0), length = PCFxReadWord(parameter, 1);
    if (type != PCF_STRING || length < 20) return 1;
    int32_t n = PCFxReadWord(parameter, 4);
    if (n < 0 || 20 + static_cast<int64_t>(n) > length) return 1;
    int32_t l = PCFxElementLength(attribute);
    PCFNameList* list = *block;
    // A block that exists is reused without a size check, so it must have been made for the same
    // element length.
    if (!list) {
        int32_t size = PCFX_NEW_LIST_CAPACITY * l + PCF_NAME_LIST_HEAD;
        list = static_cast<PCFNameList*>(CSGetMem(static_cast<size_t>(size)));
        if (!list) return 1;
        list->size = size;
        list->capacity = PCFX_NEW_LIST_CAPACITY;
        std::memset(list->elements, ' ', static_cast<size_t>(PCFX_NEW_LIST_CAPACITY * l));
        *block = list;
    }
    const char* text = static_cast<const char*>(parameter) + 20;
    std::memset(list->elements, ' ', static_cast<size_t>(l));
    int32_t copy = n < l ? n : l;
    bool blank = true;
    for (int32_t j = 0; j < copy; ++j) {
        list->elements[j] = text[j] ? text[j] : ' ';
        if (text[j] != ' ' && text[j] != '\0') blank = false;
    }
    // A blank string gives an empty list and not a list with one blank name.
    list->count = blank ? 0 : 1;
    return 0;
}

int32_t PCFStringListParm(const AttributeDef* attribute, const PCFNameList* block, void* target,
                          int32_t parameterId, int32_t room) {
    // Writes the block as a string list parameter and returns the bytes used, or 0 with nothing
    // written when the room is too small.
    int32_t l = PCFxElementLength(attribute);
    int32_t count = block ? block->count : 0;
    const char* strings = block ? block->elements : nullptr;
    // An empty list is sent as a single string of one blank, so the parameter still holds an
    // element.
    if (count <= 0) {
        count = 1;
        l = 1;
        strings = " ";
    }
    // The length is rounded up to a multiple of 4, so the next parameter starts aligned: 3 strings
    // of 5 need 24 + 15 = 39 bytes and take 40. The memset below clears the filler.
    int64_t length = (24 + static_cast<int64_t>(count) * l + 3) & ~int64_t(3);
    if (length > room) return 0;
    auto* out = static_cast<uint8_t*>(target);
    int32_t head[6] = {PCF_STRING_LIST, static_cast<int32_t>(length), parameterId, 0, count, l};
    std::memcpy(out, head, sizeof(head));
    size_t bytes = static_cast<size_t>(count) * static_cast<size_t>(l);
    std::memcpy(out + 24, strings, bytes);
    std::memset(out + 24 + bytes, 0, static_cast<size_t>(length) - 24 - bytes);
    return static_cast<int32_t>(length);
}

// Takes the "none" value out of an integer list parameter in place, matching what PCFxWriteField
// leaves out when sending. Attributes without such a value keep the parameter unchanged.
void PCFDropNoneValue(const AttributeDef* attribute, void* parameter) {
    if (!attribute || !attribute->values || !parameter) return;
    const ValueEntry* none = nullptr;
    for (const ValueEntry* v = attribute->values; v->label[0] && !none; ++v)
        if (v->keyword && v->keyword[0] == '!') none = v;
    if (!none) return;
    int32_t length = PCFxReadWord(parameter, 1), count = PCFxReadWord(parameter, 3);
    // The count must fit into the parameter's own length before any value is touched.
    if (PCFxReadWord(parameter, 0) != PCF_INTEGER_LIST || count < 0 ||
        16 + 4 * static_cast<int64_t>(count) > length)
        return;
    auto* values = static_cast<uint8_t*>(parameter) + 16;
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i) {
        int32_t v;
        std::memcpy(&v, values + 4 * i, sizeof(v));
        if (v == none->value) continue;
        // The values kept move forward over the gaps: none, 4, none, 9 becomes 4, 9 with a count
        // of 2.
        std::memcpy(values + 4 * kept++, &v, sizeof(v));
    }
    // Only the count shrinks. The length word stays, so PCFNextParm still finds the parameter that
    // follows.
    std::memcpy(static_cast<uint8_t*>(parameter) + 12, &kept, sizeof(kept));
}
