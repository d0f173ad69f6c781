// The default objects' table, the lookups of kept default objects and the comparison of a
// record with the default object of its kind (the differs-from-default marks).
#include "defobj.h"

#include <cstdio>
#include <cstring>

#include "cs.h"
#include "listarea.h"
#include "location.h"
#include "pcfrec.h"
#include "pcftab.h"

// Decides which fields of a record, or cells of a list, differ from the default object of their
// kind, and marks them. PCFMarkDefaultDiffs takes either a whole list or a single record; both
// ways find their row in the table and ask FindLocationObject for the object kept on the location,
// then compare by field type. The kept objects come from the location's defaults cycle and are
// looked up only once it is complete. They belong to the location's lists, so a comparison holds
// CS_LOCK_REPLIES from the lookup until the last mark is set.
const DefaultObjectsEntry DefaultObjectsTable[PCF_DEFAULT_ROWS] = {
    {0, 0, "Queue", "Queue List", "SYSTEM.DEFAULT.*", 2016, 20,
     ",SYSTEM.DEFAULT.REMOTE.QUEUE,SYSTEM.DEFAULT.MODEL.QUEUE,SYSTEM.DEFAULT.ALIAS.QUEUE,"
     "SYSTEM.DEFAULT.LOCAL.QUEUE,"},
    {0, 0, "Channel", "Channel List", "SYSTEM.DEF.*", 3501, 1511,
     ",SYSTEM.DEF.CLNTCONN,SYSTEM.DEF.SVRCONN,SYSTEM.DEF.SENDER,SYSTEM.DEF.SERVER,"
     "SYSTEM.DEF.RECEIVER,SYSTEM.DEF.REQUESTER,SYSTEM.DEF.CLUSSDR,SYSTEM.DEF.CLUSRCVR,"},
    {0, 0, "Process", "Process List", "SYSTEM.DEFAULT.*", 2012, 0, ",SYSTEM.DEFAULT.PROCESS,"},
    {0x40, 0, "Namelist", "Namelist list", "SYSTEM.DEFAULT.*", 2010, 0,
     ",SYSTEM.DEFAULT.NAMELIST,"},
    {0x80000, 0, "Auth Info", "Auth Info List", "SYSTEM.DEFAULT.*", 2045, 0,
     ",SYSTEM.DEFAULT.AUTHINFO.CRLLDAP,"},
    {0, 0x20000, "Listener", "Listener List", "SYSTEM.DEFAULT.LISTENER.*", 3554, 1501,
     ",SYSTEM.DEFAULT.LISTENER.LU62,SYSTEM.DEFAULT.LISTENER.TCP,SYSTEM.DEFAULT.LISTENER.NETBIOS,"
     "SYSTEM.DEFAULT.LISTENER.SPX,"},
    {0, 0x20000, "Service", "Service List", "SYSTEM.DEFAULT.SERVICE", 2077, 0,
     ",SYSTEM.DEFAULT.SERVICE,"},
    {0x8000000, 0, "Topic", "Topic List", "SYSTEM.DEFAULT.TOPIC", 2092, 0,
     ",SYSTEM.DEFAULT.TOPIC,"},
    {0x8000000, 0, "Subscription", "Subscription List", "SYSTEM.DEFAULT.SUB", 3152, 0,
     ",SYSTEM.DEFAULT.SUB,"},
};
// A row's position is also its index in location->defaultObjects and its bit in defaultsFailed, so
// table and lists must have the same length and order.
static_assert(PCF_DEFAULT_ROWS == LOC_DEFAULT_KINDS, "one list of default objects per row");

namespace {

// Equal values of two fields of the same attribute.
bool DefcSame(const FieldEntry* f, ObjectRecord* a, const FieldEntry* g, ObjectRecord* b) {
    // The two fields may come from different templates; the type and the maximum are taken from
    // the first, and the caller has already checked that the types agree.
    const AttributeDef* attr = f->attribute;
    bool setA = PCFFieldIsSet(a, f), setB = PCFFieldIsSet(b, g);
    // Not symmetric: a field unset in the record counts as the same whatever the default holds,
    // while one set in the record against an unset default counts as different.
    if (!setA || !setB) return setA == setB || !setA;
    int32_t l = attr->maximum > 0 ? attr->maximum : 0;
    if (PCFIsIntegerType(attr->fieldType)) return PCFFieldInt(a, f) == PCFFieldInt(b, g);
    switch (attr->fieldType) {
    case PCF_FT_STRING:
    case PCF_FT_NAME:
    case PCF_FT_DATE_TIME:
        // The comparison ends at the terminator or after maximum + 1 characters. Trailing blanks
        // count here, unlike in DefcSameText.
        return strncmp(reinterpret_cast<char*>(PCFFieldBytes(a, f)),
                       reinterpret_cast<char*>(PCFFieldBytes(b, g)),
                       static_cast<size_t>(l) + 1) == 0;
    case PCF_FT_NAME_LIST:
    case PCF_FT_STRING_LIST: {
        auto* x = static_cast<PCFNameList*>(PCFFieldBlock(a, f));
        auto* y = static_cast<PCFNameList*>(PCFFieldBlock(b, g));
        int cx = x ? x->count : 0, cy = y ? y->count : 0;
        if (cx != cy) return false;
        // The elements lie side by side, each of the attribute's maximum length, so 3 names of 48
        // are compared as 144 bytes. A missing block counts as an empty list, and its pointer is
        // not touched.
        return cx == 0 || memcmp(x->elements, y->elements,
                                 static_cast<size_t>(cx) * static_cast<size_t>(l)) == 0;
    }
    case PCF_FT_HEX_BYTES:
    case PCF_FT_TEXT_BYTES:
    case PCF_FT_BYTES: {
        int32_t n = PCFFieldByteLength(a, f);
        // The length must lie between 0 and the field's room before any byte is read; a length
        // outside that counts as different.
        return n == PCFFieldByteLength(b, g) && n >= 0 && n <= PCFFieldByteRoom(f) &&
               memcmp(PCFFieldByteData(a, f), PCFFieldByteData(b, g), static_cast<size_t>(n)) == 0;
    }
    case PCF_FT_ENUM_LIST:
    case PCF_FT_INTEGER_LIST:
    case PCF_FT_BIT_SET: {
        auto* x = static_cast<PCFIntList*>(PCFFieldBlock(a, f));
        auto* y = static_cast<PCFIntList*>(PCFFieldBlock(b, g));
        int cx = x ? x->count : 0, cy = y ? y->count : 0;
        // The order of the elements matters: 1, 2 and 2, 1 are different.
        return cx == cy &&
               (cx == 0 || memcmp(x->elements, y->elements, 4 * static_cast<size_t>(cx)) == 0);
    }
    // A type with no comparison above counts as equal, so its field does not get marked.
    default:
        return true;
    }
}

void DefcSetDiffers(ObjectRecord* record, const FieldEntry* f, bool differs) {
    // The state is read, changed in one bit and written back, so its other bits survive. Clearing
    // matters as much as setting, since the record may carry a mark from an earlier comparison.
    uint16_t s = PCFFieldState(record, f);
    s = static_cast<uint16_t>(differs ? (s | PCF_ST_DIFFERS) : (s & ~PCF_ST_DIFFERS));
    PCFSetFieldState(record, f, s);
}

} // namespace

// Either title of a kind finds its row, by exact spelling and case. The pointer leads into
// DefaultObjectsTable itself, and the defaults cycle subtracts the table's start from it to get
// the row's index.
const DefaultObjectsEntry* FindDefaultObjectsEntry(const DialogTemplate* templ) {
    if (!templ || !templ->title) return nullptr;
    for (const DefaultObjectsEntry& row : DefaultObjectsTable)
        if (strcmp(templ->title, row.detailTitle) == 0 || strcmp(templ->title, row.listTitle) == 0)
            return &row;
    return nullptr;
}

// A kind that failed on its own does not make this false: it sets only its bit in defaultsFailed,
// while DEFAULTS_FAILED stands for a cycle that stopped.
bool PCFDefaultsKnown(const Location* location) {
    return location && (location->defaultsState & DEFAULTS_COMPLETE) &&
           !(location->defaultsState & DEFAULTS_FAILED);
}

// Takes a name padded with blanks or nulls to a fixed length: SYSTEM.DEFAULT.LOCAL.QUEUE in a
// field of 48 is cut to 26 characters before the search.
int InDefaultNameList(const DefaultObjectsEntry* row, int length, const char* name) {
    if (!row || !name) return 0;
    while (length > 0 && (name[length - 1] == ' ' || name[length - 1] == '\0'))
        length--;
    // A name with a comma in it could match across two neighbouring entries, so it is refused, as
    // is an empty one.
    if (length <= 0 || memchr(name, ',', static_cast<size_t>(length))) return 0;
    // Each name in the row must have a comma on both sides, the first and last included. After the
    // final comma the search meets the end of the string and stops.
    for (const char* at = row->defaultNames; (at = strchr(at, ',')) != nullptr; ++at) {
        // The closing comma makes it a whole-name match: SYSTEM.DEF.SVR fits the start of
        // SYSTEM.DEF.SVRCONN but is followed by C, so it is not found.
        if (strncmp(at + 1, name, static_cast<size_t>(length)) == 0 && at[1 + length] == ',')
            return 1;
    }
    return 0;
}

bool PCFDefaultsRowApplies(const DefaultObjectsEntry* row, const uint32_t mask[2]) {
    // While the level is unknown every row applies, so each kind is asked for.
    if (mask[0] == PCF_MASK_UNKNOWN_LOW && mask[1] == PCF_MASK_UNKNOWN_HIGH) return true;
    if (row->validMask == 0 && row->excludedMask == 0) return true;
    if (row->validMask == 0 && mask[0] == 0 && mask[1] == 0) return true;
    // All bits of validMask must be present and none of excludedMask. With a low word of 0x20040
    // the Namelist row applies, as 0x40 is there, while the Listener row is ruled out by 0x20000.
    return (row->validMask == 0 || (row->validMask & mask[0]) == row->validMask) &&
           (row->excludedMask & mask[0]) == 0;
}

// Returns a record that lies inside the location's list node, not a copy. A new defaults cycle
// empties these lists under CS_LOCK_REPLIES, so the caller must hold that lock for as long as it
// uses the result.
ObjectRecord* FindLocationObject(int32_t nameParameter, Location* location, int32_t typeValue,
                                 DialogTemplate** templ) {
    if (!location || !(location->defaultsState & DEFAULTS_COMPLETE) ||
        (location->defaultsState & DEFAULTS_FAILED))
        return nullptr;
    for (int i = 0; i < PCF_DEFAULT_ROWS; ++i) {
        const DefaultObjectsEntry* row = &DefaultObjectsTable[i];
        if (row->nameParameter != nameParameter) continue;
        for (CSListNode* n = location->defaultObjects[i].first; n; n = n->next) {
            auto* node = static_cast<DefaultObjectNode*>(CSListData(n));
            // Only kinds with a type parameter compare the type, as a queue does; for the others
            // the first kept object is the answer.
            if (row->typeParameter && node->typeValue != typeValue) continue;
            // Written only when an object is found, so callers set their pointer to null
            // beforehand.
            if (templ) *templ = node->templ;
            return PCFDefaultNodeRecord(node);
        }
    }
    return nullptr;
}

// Returns 1 when a default object was found to compare with. The marks are written in either case:
// without one, each stored field has its mark cleared. isDefault and isSystem then stay 0 too,
// whatever the record's name.
int PCFCompareWithDefault(DialogTemplate* templ, Location* location, ObjectRecord* record,
                          int* isDefault, int* isSystem) {
    if (isDefault) *isDefault = 0;
    if (isSystem) *isSystem = 0;
    if (!templ || !record || !templ->fields) return 0;
    FieldEntry* nameField = PCFFindNameField(templ->fields);
    const DefaultObjectsEntry* row = nullptr;
    // The row is found by the parameter of the template's name field, not by its title, so a
    // template with another title still gets its defaults.
    for (const DefaultObjectsEntry& r : DefaultObjectsTable)
        if (nameField && nameField->attribute &&
            r.nameParameter == nameField->attribute->parameterId)
            row = &r;
    CSLock(CS_LOCK_REPLIES);
    DialogTemplate* refTempl = nullptr;
    ObjectRecord* ref = nullptr;
    if (row) {
        int32_t type =
            row->typeParameter ? PCFGetFieldInt(row->typeParameter, templ, 0, 0, record) : 0;
        ref = FindLocationObject(row->nameParameter, location, type, &refTempl);
    }
    for (FieldEntry* f = templ->fields; f->attribute; ++f) {
        if (!PCFFieldHasStorage(f)) continue;
        bool differs = false;
        if (ref) {
            int32_t id = f->attribute->parameterId;
            // The name and the type tell which object this is, so they are marked without a
            // comparison as soon as a default is found.
            if (f == nameField || (row->typeParameter && id == row->typeParameter)) {
                differs = true;
            } else {
                // Fields are matched by parameter, as the default may have been kept with another
                // template. One that is missing there, or has another type, is not marked.
                FieldEntry* g = PCFFindFieldDef(0, 0, refTempl->fields, id);
                differs = g && g->attribute->fieldType == f->attribute->fieldType &&
                          !DefcSame(f, record, g, ref);
            }
        }
        DefcSetDiffers(record, f, differs);
    }
    CSUnlock(CS_LOCK_REPLIES);
    // The default's record is no longer read after the unlock; ref only tells here that one was
    // found.
    if (ref && nameField) {
        char name[PCF_FIELD_TEXT_ROOM];
        const char* t = PCFFieldTextEx(nameField, record, 0, name, sizeof(name));
        if (!t) t = "";
        if (isSystem) *isSystem = strncmp(t, "SYSTEM.", 7) == 0;
        if (isDefault) *isDefault = InDefaultNameList(row, static_cast<int>(strlen(t)), t);
    }
    return ref ? 1 : 0;
}

namespace {

// A text of a list item against a record's text field: equal up to trailing blanks.
bool DefcSameText(const char* a, int32_t la, const char* b, int32_t lb) {
    // Both lengths are given, so neither text needs a terminator: "ABC" followed by two blanks,
    // length 5, and "ABC", length 3, both come down to 3 and are equal.
    while (la > 0 && (a[la - 1] == ' ' || a[la - 1] == '\0'))
        la--;
    while (lb > 0 && (b[lb - 1] == ' ' || b[lb - 1] == '\0'))
        lb--;
    return la == lb && (la == 0 || memcmp(a, b, static_cast<size_t>(la)) == 0);
}

// Whether a list item differs from the reference record's field of its parameter.
bool DefcItemDiffers(const AttributeDef* a, const ListFieldView& v, FieldEntry* g,
                     ObjectRecord* ref) {
    // With the default's field unset there is no value to compare, so any item that is present
    // differs.
    if (!PCFFieldIsSet(ref, g)) return (v.state & LF_PRESENT) != 0;
    if (PCFIsIntegerType(a->fieldType) || a->fieldType == 20 || a->fieldType == 21)
        return v.value != PCFFieldInt(ref, g);
    switch (a->fieldType) {
    case PCF_FT_BIT_SET: {
        // The list item holds its bits in one integer while the record keeps them as a list, so
        // the list is combined first: elements 1 and 4 become 5.
        int32_t bits = 0;
        if (auto* l = static_cast<PCFIntList*>(PCFFieldBlock(ref, g)))
            for (int i = 0; i < l->count; ++i)
                bits |= l->elements[i];
        return v.value != bits;
    }
    case PCF_FT_STRING:
    case PCF_FT_NAME:
    case PCF_FT_DATE_TIME: {
        const char* t = reinterpret_cast<const char*>(PCFFieldBytes(ref, g));
        int32_t room = g->attribute->maximum > 0 ? g->attribute->maximum : 0;
        // The record's text may fill its whole field without a terminator, so the search for its
        // end stops at the maximum.
        return !DefcSameText(v.text, v.textLength, t, static_cast<int32_t>(strnlen(t, room)));
    }
    case PCF_FT_HEX_BYTES:
    case PCF_FT_TEXT_BYTES:
    case PCF_FT_BYTES: {
        int32_t n = PCFFieldByteLength(ref, g);
        return n != v.textLength ||
               (n > 0 && memcmp(v.text, PCFFieldByteData(ref, g), static_cast<size_t>(n)) != 0);
    }
    case PCF_FT_STRING_LIST: {
        // The item holds the elements separated by 0x05.
        auto* l = static_cast<PCFNameList*>(PCFFieldBlock(ref, g));
        int32_t width = g->attribute->maximum > 0 ? g->attribute->maximum : 1;
        int count = l ? l->count : 0, i = 0;
        const char* p = v.text;
        const char* end = v.text + (v.textLength > 0 ? v.textLength : 0);
        // Takes one element per pass and compares it with the default's element at the same place,
        // so order matters. A separator at the very end adds no empty element, because p is then
        // already at end.
        while (p < end) {
            const char* sep = static_cast<const char*>(
                memchr(p, LIST_ITEM_SEPARATOR, static_cast<size_t>(end - p)));
            const char* stop = sep ? sep : end;
            // More elements in the item than in the default; this also keeps the access below
            // inside the default's list.
            if (i >= count) return true;
            if (!DefcSameText(p, static_cast<int32_t>(stop - p),
                              l->elements + static_cast<size_t>(i) * static_cast<size_t>(width),
                              width))
                return true;
            ++i;
            p = sep ? sep + 1 : end;
        }
        // Every element matched, but the default may still have more of them.
        return i != count;
    }
    case PCF_FT_ENUM_LIST:
    case PCF_FT_INTEGER_LIST: {
        auto* l = static_cast<PCFIntList*>(PCFFieldBlock(ref, g));
        int count = l ? l->count : 0;
        // Checked before the loop, so that both lists are known to hold count elements.
        if (count != v.listCount) return true;
        for (int i = 0; i < count; ++i) {
            int32_t x;
            // Copied byte by byte, since a value inside a list entry need not be aligned for an
            // integer.
            memcpy(&x, v.list + i, sizeof(x));
            if (x != l->elements[i]) return true;
        }
        return false;
    }
    default:
        return false;
    }
}

// v.field points to the stored cell, whose first two bytes are its state. The mark therefore lands
// in the area's entry itself, though the view is passed as const, and the other state bits are
// kept.
void DefcSetCell(const ListFieldView& v, bool differs) {
    uint16_t state;
    memcpy(&state, v.field, sizeof(state));
    state = static_cast<uint16_t>(differs ? (state | LF_DIFFERS_DEFAULT)
                                          : (state & ~LF_DIFFERS_DEFAULT));
    memcpy(v.field, &state, sizeof(state));
}

// Every cell of the side's list against the default object of its entry's type.
void DefcMarkList(DialogSide* side, DialogWords* dialog) {
    ListArea* area = side->currentArea;
    const DefaultObjectsEntry* row = FindDefaultObjectsEntry(dialog->templ);
    if (!area || !row || area->columns <= 0) return;
    const ListColumnCopy* columns = PCFAreaColumns(area);
    // Held over the whole walk, because each entry's default record belongs to a list that a reply
    // could empty or refill.
    CSLock(CS_LOCK_REPLIES);
    for (ListEntry* e = PCFAreaFirstEntry(area); e; e = PCFAreaNextEntry(area, e)) {
        int32_t type = 0;
        ListFieldView tv;
        // Each entry is compared with the default of its own type, so a list of mixed channels
        // uses several. An entry without the type field searches with type 0.
        if (row->typeParameter && PCFEntryFieldById(area, e, row->typeParameter, &tv, nullptr))
            type = tv.value;
        DialogTemplate* refTempl = nullptr;
        ObjectRecord* ref = FindLocationObject(row->nameParameter, side->location, type, &refTempl);
        for (int c = 0; c < area->columns && columns[c].attribute; ++c) {
            ListFieldView v;
            if (!PCFEntryField(area, e, c, &v)) continue;
            const AttributeDef* a = columns[c].attribute;
            // Stays set for the name and type columns, which are marked without a comparison, as
            // in PCFCompareWithDefault.
            bool differs = true;
            if (ref && a->parameterId != row->nameParameter &&
                a->parameterId != row->typeParameter) {
                FieldEntry* g = PCFFindFieldDef(0, 0, refTempl->fields, a->parameterId);
                bool list = a->fieldType == PCF_FT_STRING_LIST ||
                            a->fieldType == PCF_FT_ENUM_LIST || a->fieldType == PCF_FT_INTEGER_LIST;
                if (!g && list) {
                    // Nothing to compare a list column with: the list is left unmarked.
                    CSUnlock(CS_LOCK_REPLIES);
                    return;
                }
                // A column that the default's template lacks is not marked.
                differs = g && DefcItemDiffers(a, v, g, ref);
            }
            DefcSetCell(v, differs);
        }
    }
    CSUnlock(CS_LOCK_REPLIES);
}

} // namespace

// The template decides the way: one with a list layout has its cells marked, any other has the
// fields of the dialog's record marked, if it has one.
void PCFMarkDefaultDiffs(DialogSide* side, DialogWords* dialog) {
    if (!side || !dialog || !dialog->templ) return;
    if (dialog->templ->listLayout) {
        DefcMarkList(side, dialog);
        return;
    }
    if (dialog->record)
        PCFCompareWithDefault(dialog->templ, side->location, dialog->record, nullptr, nullptr);
}
