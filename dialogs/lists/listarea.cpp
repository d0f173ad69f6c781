// List areas: the replies of a list request stored, one entry per object, into the pending area
// of the dialog side that asked, on the reply thread under lock 5; the finished area handed to
// the dialog window. A reply is checked whole before any of it is stored.
#include "listarea.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "cs.h"
#include "cscodepage.h"
#include "csprofile.h"
#include "cstrace.h"
#include "dlgcore.h"
#include "listupd.h"
#include "location.h"
#include "ownids.h"
#include "pcfcmd.h"
#include "pcfmsg.h"
#include "pcfrec.h"
#include "pcftab.h"
#include "replyparm.h"
#include "textutil.h"

namespace {

constexpr uint32_t LAxFirstSize = 4096;
constexpr uint32_t LAxUnit = 1024;

void LAxPut16(uint8_t* p, uint16_t v) {
    std::memcpy(p, &v, 2);
}
void LAxPut32(uint8_t* p, int32_t v) {
    std::memcpy(p, &v, 4);
}

uint32_t LAxRoundUp(uint32_t n) {
    return (n + LAxUnit - 1) / LAxUnit * LAxUnit;
}

bool LAxAttributeApplies(const AttributeDef* attribute, const uint32_t mask[2]) {
    if (mask[0] == PCF_MASK_UNKNOWN_LOW && mask[1] == PCF_MASK_UNKNOWN_HIGH) return true;
    return PCFRowApplies(attribute->validMask, attribute->excludedMask, mask[0], mask[1]);
}

// The text a field would take for a parameter, as the storing below writes it, in bytes of
// text (before the cap); -1 when the parameter does not fit the column's class.
int32_t LAxTextCap(const AttributeDef* attribute, bool hex) {
    int32_t cap = LIST_TEXT_LIMIT;
    if (attribute->maximum > 0) {
        int64_t m = hex ? int64_t(attribute->maximum) * 2 : attribute->maximum;
        if (m < cap) cap = static_cast<int32_t>(m);
    }
    return cap;
}

// What the storing takes of one object: for each column the object's parameter of the
// column's id (the first one), or null.
struct LAxObject {
    const PCFReplyParm** found;
    bool more; // another object follows in the message
};

// The writer of one entry: positions relative to the area, which may move while growing.
struct LAxWriter {
    DialogSide* side;
    uint32_t start; // the entry's position
    uint32_t at;    // the next byte to write
};

bool LAxEnsure(DialogSide* side, uint32_t need) {
    ListArea* area = side->pendingArea;
    if (area->allocated >= need) return true;
    uint32_t grown = area->allocated * 2 > need ? area->allocated * 2 : need;
    grown = LAxRoundUp(grown);
    auto* bigger = static_cast<ListArea*>(CSGetMem(grown));
    if (!bigger) return false;
    std::memcpy(bigger, area, area->used);
    bigger->allocated = grown;
    CSFreeMem(area);
    side->pendingArea = bigger;
    return true;
}

// Fills the area's column part for the side's columns: the sort marks of the list on show
// carry over to the new one, so that a refresh keeps its order.
void LAxInitColumns(DialogSide* side, int n) {
    ListArea* area = side->pendingArea;
    area->used = PCFAreaHeadSize(n);
    area->count = 0;
    area->columns = static_cast<int16_t>(n);
    area->flags = 0;
    area->key = side->requestSequence;
    std::memset(PCFAreaBase(area) + 16, 0, 30u * n);
    ListColumnCopy* copy = PCFAreaColumns(area);
    for (int i = 0; i < n; ++i)
        copy[i] = {side->columns[i].attribute, side->columns[i].columnWord};
    copy[n] = {nullptr, 0};
    ListArea* shown = side->currentArea;
    if (!shown || shown->columns <= 0) return;
    ListColumnCopy* old = PCFAreaColumns(shown);
    const AttributeDef* sorted = nullptr;
    const AttributeDef* second = nullptr;
    uint16_t sortBits = 0;
    for (int i = 0; old[i].attribute && i < shown->columns; ++i) {
        if (!sorted && (old[i].columnWord & 0xC)) {
            sorted = old[i].attribute;
            sortBits = old[i].columnWord & 0xC;
        }
        if (!second && (old[i].columnWord & 0x40)) second = old[i].attribute;
    }
    if (!sorted) return;
    for (int i = 0; i < n; ++i) {
        copy[i].columnWord &= static_cast<uint16_t>(~0x4C);
        if (copy[i].attribute == sorted) copy[i].columnWord |= sortBits;
        if (second && copy[i].attribute == second) copy[i].columnWord |= 0x40;
    }
}

// Tells the column of a parameter id as the parameters are read: the columns' ids sit in a
// small open hash table built once a reply.
class LAxColumnFinder {
  public:
    LAxColumnFinder(const ListColumn* columns, int n) : n_(n) {
        size_t size = 16;
        while (size < size_t(2 * n))
            size *= 2;
        mask_ = size - 1;
        // A reply of one object is the common case: no storage is taken for the usual widths.
        if (size > kInline) heap_.resize(size);
        slots_ = size > kInline ? heap_.data() : inline_;
        if (size_t(n) > kInline) sameHeap_.resize(size_t(n));
        sameAs_ = size_t(n) > kInline ? sameHeap_.data() : sameInline_;
        std::memset(slots_, 0xFF, size * sizeof(Entry)); // every column -1: free
        for (int i = 0; i < n; ++i) {
            sameAs_[i] = -1;
            int32_t id = columns[i].attribute->parameterId;
            size_t at = Slot(id);
            while (slots_[at].column >= 0 && slots_[at].id != id)
                at = (at + 1) & mask_;
            if (slots_[at].column >= 0)
                sameAs_[i] = slots_[at].column; // a second column of the same id
            else
                slots_[at] = {id, i};
        }
    }
    // The first column with the id, or -1.
    int ColumnOf(int32_t id) const {
        for (size_t at = Slot(id); slots_[at].column >= 0; at = (at + 1) & mask_)
            if (slots_[at].id == id) return slots_[at].column;
        return -1;
    }
    // The column whose parameter a column shares (the same id), or -1.
    int SameAs(int column) const { return sameAs_[column]; }
    int Columns() const { return n_; }
    LAxColumnFinder(const LAxColumnFinder&) = delete;
    LAxColumnFinder& operator=(const LAxColumnFinder&) = delete;

  private:
    struct Entry {
        int32_t id;
        int column; // -1: a free slot
    };
    static constexpr size_t kInline = 128;
    size_t Slot(int32_t id) const { return (static_cast<uint32_t>(id) * 2654435761u) & mask_; }
    int n_;
    size_t mask_;
    Entry inline_[kInline];
    std::vector<Entry> heap_;
    Entry* slots_;
    int sameInline_[kInline];
    std::vector<int> sameHeap_;
    int* sameAs_;
};

int32_t LAxGet32(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// One step of the walk for the two structures that make up nearly every reply, integers and
// strings, with the same checks as PCFReplyNext and the same result: 1 with *parm filled, 0
// when the count is used up, -1 with walk->error set. Any other structure takes the full step.
inline __attribute__((always_inline)) int LAxNext(PCFReplyWalk* walk, PCFReplyParm* parm) {
    if (walk->error) return -1;
    if (walk->remaining <= 0) return 0;
    const uint8_t* p = walk->message + walk->position;
    int32_t room = walk->length - walk->position;
    if (room >= 20) {
        int32_t type = LAxGet32(p);
        int32_t length = LAxGet32(p + 4);
        bool aligned = length % 4 == 0 && length <= room;
        if (type == PCF_INTEGER && length >= 16 && aligned) {
            *parm = {PCF_INTEGER, LAxGet32(p + 8), 1, 4, 0, p + 12, p};
            walk->position += length;
            walk->remaining--;
            return 1;
        }
        int32_t n = LAxGet32(p + 16);
        if (type == PCF_STRING && length >= 20 && aligned && n >= 0 && n <= length - 20) {
            *parm = {PCF_STRING, LAxGet32(p + 8), 1, n, 0, p + 20, p};
            walk->position += length;
            walk->remaining--;
            return 1;
        }
    }
    return PCFReplyNext(walk, parm);
}

// Reads the next object, keeping of its parameters those of the columns (in kept, room for
// one a column): 0, or the walk's error for a malformed structure or a type no reader knows.
int LAxReadObject(PCFReplyWalk* walk, const LAxColumnFinder& finder, PCFReplyParm* kept,
                  const PCFReplyParm** found, LAxObject* object) {
    int n = finder.Columns();
    for (int i = 0; i < n; ++i)
        found[i] = nullptr;
    object->found = found;
    object->more = false;
    PCFReplyParm parm;
    int rc;
    while ((rc = LAxNext(walk, &parm)) > 0) {
        if (PCFReplyEndsObject(parm)) {
            object->more = walk->remaining > 0;
            break;
        }
        int column = finder.ColumnOf(parm.id);
        if (column >= 0 && !found[column]) {
            kept[column] = parm;
            found[column] = &kept[column];
        }
    }
    if (rc < 0) return walk->error;
    for (int i = 0; i < n; ++i)
        if (finder.SameAs(i) >= 0) found[i] = found[finder.SameAs(i)];
    return 0;
}

// The text of a string-list value: items cut at their first blank and at the attribute's
// length, separated by the separator byte, ended with '+' beyond the list value limit. Writes
// at most room bytes; the length written, and *separated when separators were written.
int32_t LAxItemLimit(const PCFReplyParm& parm, const AttributeDef* attribute) {
    int32_t width = parm.each;
    int32_t limit =
        attribute->maximum > 0 && attribute->maximum < width ? attribute->maximum : width;
    return limit < LIST_TEXT_LIMIT ? limit : LIST_TEXT_LIMIT;
}
// The most a list text can take: the limit, one item, a separator and the '+'.
int32_t LAxListRoom(const PCFReplyParm& parm, const AttributeDef* attribute) {
    return LIST_VALUE_LIMIT + 3 + LAxItemLimit(parm, attribute);
}

int32_t LAxListText(const PCFReplyParm& parm, const AttributeDef* attribute, char* out,
                    int32_t room, bool* separated) {
    int32_t n = 0;
    *separated = false;
    int32_t width = parm.each;
    int32_t limit = LAxItemLimit(parm, attribute);
    for (int32_t i = 0; i < parm.count; ++i) {
        if (n > LIST_VALUE_LIMIT) {
            if (n < room) out[n++] = '+';
            break;
        }
        const char* item = reinterpret_cast<const char*>(parm.value) + int64_t(i) * width;
        int32_t k = 0;
        while (k < limit && item[k] != ' ' && item[k] != '\0')
            ++k;
        if (i > 0) {
            if (n >= room) break;
            out[n++] = LIST_ITEM_SEPARATOR;
            *separated = true;
        }
        if (k > room - n) k = room - n;
        std::memcpy(out + n, item, static_cast<size_t>(k));
        n += k;
    }
    return n;
}

// The bytes of a private byte parameter shown as text: trailing blanks and NULs cut, bytes
// that are not printable shown as '.'.
int32_t LAxPrintable(const uint8_t* bytes, int32_t length, char* out) {
    int32_t n = PCFReplyTrimmedLength(bytes, length);
    for (int32_t i = 0; i < n; ++i)
        out[i] = bytes[i] >= 0x20 && bytes[i] < 0x7F ? bytes[i] : '.';
    return n;
}

// "Predict Hexadecimal characters": the bytes read as EBCDIC replace the plain text when that
// gives more readable characters than the plain text has.
constexpr int32_t LAX_PREDICT_LIMIT = 150;
void LAxPredictEbcdic(const uint8_t* bytes, int32_t n, char* text) {
    int32_t plain = 0;
    for (int32_t i = 0; i < n; ++i)
        if (bytes[i] >= 0x20 && bytes[i] < 0x7F) plain++;
    char translated[LAX_PREDICT_LIMIT];
    int32_t readable = CSEbcdicToAscii(translated, n, reinterpret_cast<const char*>(bytes));
    if (readable > plain) std::memcpy(text, translated, static_cast<size_t>(n));
}

void LAxHex(const uint8_t* bytes, int32_t k, char* out) {
    static const char digits[] = "0123456789ABCDEF";
    for (int32_t i = 0; i < k; ++i) {
        out[2 * i] = digits[bytes[i] >> 4];
        out[2 * i + 1] = digits[bytes[i] & 0xF];
    }
}

// The bytes a field needs at most for a parameter (before the entry's own cap).
int32_t LAxFieldNeed(const AttributeDef* attribute, const PCFReplyParm* parm) {
    PCFListClass c = PCFListFieldClass(attribute->fieldType);
    if (c != LFC_TEXT && c != LFC_INT_LIST) return PCFListFieldEmptySize(c);
    if (!parm) return 12;
    if (c == LFC_INT_LIST) return 12 + 4 * (parm->type == 5 ? parm->count : 0);
    int32_t text;
    switch (parm->type) {
    case 6:
        return 12 + LAxListRoom(*parm, attribute) + 1;
    case 9:
    case 1001:
        text = 2 * parm->valueLength;
        break;
    default:
        text = parm->valueLength;
        break;
    }
    int32_t cap = LAxTextCap(attribute, parm->type == 9 || parm->type == 1001);
    return 12 + (text < cap ? text : cap) + 1; // the hex encoder may write one byte more
}

struct LAxPutStamp {
    uint32_t date = 0, time = 0; // field positions of an 8-character put date and time
};

// Writes one field for the column at w->at; the entry's name position and put stamp are noted.
void LAxWriteField(DialogWords* dialog, DialogSide* side, LAxWriter* w,
                   const AttributeDef* attribute, const PCFReplyParm* found, const char* qmName,
                   bool fromScript, ListEntry* entryHead, LAxPutStamp* stamp) {
    PCFListClass c = PCFListFieldClass(attribute->fieldType);
    uint8_t* p = PCFAreaBase(side->pendingArea) + w->at;
    uint8_t* start = p;
    const uint32_t* mask = dialog->sideA.mask;
    bool compare = dialog->templ && (dialog->templ->flags & PCF_TF_COMPARE);
    const PCFReplyParm* parm = nullptr;
    int32_t textCap = LAxTextCap(attribute, false);
    if (attribute->parameterId == MYPCFA_MULTI_QNAME && !compare) {
        if (c == LFC_TEXT) {
            int32_t n = static_cast<int32_t>(strnlen(qmName, LOC_NAME));
            while (n > 0 && qmName[n - 1] == ' ')
                --n;
            LAxPut16(p, fromScript ? 0x81 : LF_PRESENT);
            LAxPut16(p + 2, static_cast<uint16_t>(n));
            std::memset(p + 4, 0, 8);
            std::memcpy(p + 12, qmName, static_cast<size_t>(n));
            w->at += 12 + n;
            return;
        }
    } else if (LAxAttributeApplies(attribute, mask)) {
        parm = found;
    }
    // A parameter whose type does not fit the column's class leaves the field empty.
    bool fits = false;
    if (parm) {
        switch (parm->type) {
        case 3:
            fits = c == LFC_INTEGER;
            break;
        case 5:
            fits = c == LFC_INT_LIST;
            break;
        case 4:
        case 6:
        case 9:
        case 1001:
            fits = c == LFC_TEXT;
            break;
        default:
            break;
        }
    }
    if (!fits) {
        SkipRecordField(attribute, &p);
        w->at += static_cast<uint32_t>(p - start);
        return;
    }
    std::memset(p, 0, 12);
    LAxPut16(p, LF_PRESENT);
    if (parm->type == 3) {
        LAxPut32(p + 10, PCFReplyInt(*parm));
        w->at += 14;
        return;
    }
    if (parm->type == 5) {
        int32_t n = 0;
        for (int32_t i = 0; i < parm->count; ++i) {
            int32_t v;
            std::memcpy(&v, parm->value + 4 * i, 4);
            if (attribute->values) {
                ValueEntry* row = PCFFindValueEntry(attribute->values, v);
                if (row && row->keyword && row->keyword[0] == '!') continue;
            }
            LAxPut32(p + 12 + 4 * n, v);
            ++n;
        }
        LAxPut16(p + 2, static_cast<uint16_t>(n));
        w->at += 12 + 4 * n;
        return;
    }
    char* text = reinterpret_cast<char*>(p + 12);
    int32_t n = 0;
    switch (parm->type) {
    case 4: {
        n = PCFReplyTrimmedLength(parm->value, parm->valueLength);
        if (n > textCap) n = textCap;
        CSCopyBytes(text, parm->value, static_cast<size_t>(n));
        if (attribute->fieldType == PCF_FT_NAME && entryHead->namePosition == 0)
            entryHead->namePosition = w->at - w->start;
        if (attribute->fieldType == PCF_FT_DATE_TIME && n == 8) {
            if (attribute->parameterId == MYPCFA_PUTDATE) stamp->date = w->at;
            if (attribute->parameterId == MYPCFA_PUTTIME) stamp->time = w->at;
        }
        break;
    }
    case 6: {
        bool separated = false;
        n = LAxListText(*parm, attribute, text, LAxListRoom(*parm, attribute), &separated);
        if (separated) LAxPut16(p, LF_PRESENT | LF_SEPARATED);
        break;
    }
    case 9: {
        int32_t k =
            UtilSignificantLength(parm->valueLength, reinterpret_cast<const char*>(parm->value));
        int32_t cap = LAxTextCap(attribute, true) / 2;
        if (k > cap) k = cap;
        LAxHex(parm->value, k, text);
        n = 2 * k;
        break;
    }
    case 1001:
        if (attribute->fieldType == PCF_FT_TEXT_BYTES) {
            int32_t k = parm->valueLength < textCap ? parm->valueLength : textCap;
            n = LAxPrintable(parm->value, k, text);
            if ((AppOptions.settings & SET_PREDICT_HEX) && n > 0 && n <= LAX_PREDICT_LIMIT)
                LAxPredictEbcdic(parm->value, n, text);
        } else {
            int32_t k = parm->valueLength;
            int32_t cap = LAxTextCap(attribute, true) / 2;
            if (k > cap) k = cap;
            LAxHex(parm->value, k, text);
            n = 2 * k;
        }
        break;
    default:
        break;
    }
    LAxPut16(p + 2, static_cast<uint16_t>(n));
    w->at += 12 + n;
}

// The room one object needs in the area, for the columns it will fill.
uint32_t LAxObjectNeed(DialogSide* side, const PCFReplyParm* const* found, int n) {
    uint32_t need = sizeof(ListEntry);
    for (int i = 0; i < n; ++i) {
        const AttributeDef* a = side->columns[i].attribute;
        if (a->parameterId == MYPCFA_MULTI_QNAME)
            need += 12 + LOC_NAME;
        else
            need += static_cast<uint32_t>(LAxFieldNeed(a, found[i]));
    }
    return need;
}

// The queue manager that answered: the name a script conversion carries (a mainframe queue
// manager of a group), else the side's location's.
const char* LAxAnsweringQm(DialogSide* side, const void* messageId, bool* fromScript) {
    *fromScript = false;
    if (messageId) {
        PendingRequest* request = FindPendingRequest(messageId);
        if (request && request->scriptState && request->scriptState->qmName[0]) {
            *fromScript = true;
            return request->scriptState->qmName;
        }
    }
    return side->location ? side->location->qmName : "";
}

// Stores one object as the next entry. 0, or 1 when storage ran out.
int LAxStoreObject(DialogWords* dialog, DialogSide* side, const LAxObject& object, int n,
                   const char* qmName, bool fromScript) {
    ListArea* area = side->pendingArea;
    if (area->count >= LIST_ENTRY_LIMIT) {
        area->flags |= LA_TRUNCATED;
        return 0;
    }
    const PCFReplyParm* const* found = object.found;
    uint32_t need = LAxObjectNeed(side, found, n);
    if (!LAxEnsure(side, side->pendingArea->used + need)) return 1;
    area = side->pendingArea;
    LAxWriter w{side, area->used, area->used + static_cast<uint32_t>(sizeof(ListEntry))};
    ListEntry head = {};
    head.index = area->count;
    head.side = side;
    LAxPutStamp stamp;
    for (int i = 0; i < n; ++i) {
        const AttributeDef* a = side->columns[i].attribute;
        // An entry's length is 16 bits: a field that would pass it stays empty.
        uint32_t before = w.at;
        LAxWriteField(dialog, side, &w, a, found[i], qmName, fromScript, &head, &stamp);
        if (w.at - w.start > 0xFFFF - 64u * (n - i)) {
            w.at = before;
            uint8_t* p = PCFAreaBase(side->pendingArea) + w.at;
            SkipRecordField(a, &p);
            w.at = static_cast<uint32_t>(p - PCFAreaBase(side->pendingArea));
        }
    }
    area = side->pendingArea;
    head.length = static_cast<uint16_t>(w.at - w.start);
    std::memcpy(PCFAreaBase(area) + w.start, &head, sizeof(head));
    if (stamp.date && stamp.time && (AppOptions.po2 & PO2_LOCAL_TIMES))
        PCFLocalPutTime(reinterpret_cast<char*>(PCFAreaBase(area) + stamp.date + 12),
                        reinterpret_cast<char*>(PCFAreaBase(area) + stamp.time + 12));
    area->used = w.at;
    area->count++;
    return 0;
}

void LAxPostStatus(DialogWords* dialog, DialogSide* side, const char* text) {
    PCFSetStatus(dialog, text, side->location, 5);
}

} // namespace

int PCFColumnCount(const ListColumn* columns) {
    int n = 0;
    while (columns && columns[n].attribute)
        ++n;
    return n;
}

const char* PCFFindFieldText(ListArea* area, int32_t parameterId, ListEntry* entry, char* out,
                             size_t size) {
    ListFieldView view;
    if (!size || !PCFEntryFieldById(area, entry, parameterId, &view, nullptr) || !view.text ||
        !(view.state & LF_PRESENT))
        return nullptr;
    size_t n = static_cast<size_t>(view.textLength > 0 ? view.textLength : 0);
    if (n >= size) n = size - 1;
    while (n > 0 && view.text[n - 1] == ' ')
        --n;
    memcpy(out, view.text, n);
    out[n] = '\0';
    return out;
}

void PCFReleaseSideArea(DialogSide* side, ListArea* area) {
    if (!area) return;
    ListArea* before = __atomic_exchange_n(&side->spareArea, area, __ATOMIC_ACQ_REL);
    if (before) CSFreeMem(before);
}

void PCFFreeSideAreas(DialogSide* side) {
    if (ListArea* spare = __atomic_exchange_n(&side->spareArea, nullptr, __ATOMIC_ACQ_REL))
        CSFreeMem(spare);
    ListArea** areas[] = {&side->pendingArea, &side->compareArea, &side->newArea, &side->oldArea,
                          &side->currentArea};
    for (ListArea** a : areas) {
        if (*a) {
            // The same area may stand in two slots for a moment (new and current).
            for (ListArea** b : areas)
                if (b != a && *b == *a) *b = nullptr;
            CSFreeMem(*a);
            *a = nullptr;
        }
    }
    side->selectedEntries = nullptr;
}

void PCFFreeListAreas(DialogWords* dialog) {
    if (!dialog) return;
    PCFFreeListCache(dialog);
    PCFFreeSideAreas(&dialog->sideA);
    PCFFreeSideAreas(&dialog->sideB);
    for (DialogSide* s = dialog->sides; s; s = s->next)
        if (s != &dialog->sideA && s != &dialog->sideB) PCFFreeSideAreas(s);
}

bool PCFLocalPutTime(char* date, char* time) {
    return CSAdjustDateTime(time, date, Profile.currentTz) == 0;
}

void PCFTraceListArea(ListArea* area, const char* label) {
    if (!CSTraceOn) return;
    if (!area) {
        CSTrace(1, "Listarea '%s' @ %p", label, static_cast<void*>(area));
        return;
    }
    CSTrace(1, "Listarea '%s' [%lu,%lu] bytes @ %p (%d x %d)", label,
            static_cast<unsigned long>(area->used), static_cast<unsigned long>(area->allocated),
            static_cast<void*>(area), area->columns, area->count);
    ListColumnCopy* columns = PCFAreaColumns(area);
    for (int i = 0; i < area->columns && columns[i].attribute; ++i)
        CSTrace(1, "  %-20.20s %4.4X",
                columns[i].attribute->label ? columns[i].attribute->label : "",
                columns[i].columnWord);
}

int PCFAddToListArea(DialogWords* dialog, DialogSide* side, const void* messageId,
                     const void* reply, int32_t length) {
    if (!dialog || !side) return 0;
    int n = PCFColumnCount(side->columns);
    bool platformFour = side->location && side->location->platform == 4;
    // A reply shorter than its header cannot be read at all.
    if (reply && length < PCF_HEADER_LENGTH) return PCF_REPLY_MALFORMED;
    // A reply that carries an error reason completes the list with what was stored.
    if (reply) {
        PCFHeader header;
        std::memcpy(&header, reply, sizeof(header));
        if (header.Reason != 0) reply = nullptr;
    }
    uint32_t need = static_cast<uint32_t>(length > 0 ? length : 0) + 1046u + 36u * n;
    if (!side->pendingArea) {
        uint32_t size = static_cast<uint32_t>(side->nextAreaSize) > need
                            ? static_cast<uint32_t>(side->nextAreaSize)
                            : need;
        if (side->nextAreaSize == 0 && size <= LAxFirstSize) size = LAxFirstSize;
        size = LAxRoundUp(size);
        // The area the list let go of last is taken again when it is large enough (and not far
        // too large): its storage is in use already, where a fresh block is faulted in page by
        // page.
        auto* area = __atomic_exchange_n(&side->spareArea, nullptr, __ATOMIC_ACQ_REL);
        if (area && area->allocated >= size && area->allocated / 4 <= size) {
            size = area->allocated;
        } else {
            if (area) CSFreeMem(area);
            area = static_cast<ListArea*>(CSGetMem(size));
        }
        if (!area) return 1;
        std::memset(area, 0, need < size ? need : size);
        area->allocated = size;
        side->pendingArea = area;
    }
    if (!LAxEnsure(side, PCFAreaHeadSize(n))) return 1;
    ListArea* area = side->pendingArea;
    if (area->used == 0 || area->key != side->requestSequence || area->columns != n) {
        LAxInitColumns(side, n);
        side->entriesKept = 0;
    }
    bool last = true;
    if (reply) {
        PCFHeader header;
        std::memcpy(&header, reply, sizeof(header));
        last = header.Control == JXCFC_LAST;
        bool fromScript = false;
        const char* qmName = LAxAnsweringQm(side, messageId, &fromScript);
        PCFReplyWalk walk;
        if (PCFReplyOpen(&walk, reply, length, platformFour)) return walk.error;
        // Only the parameters of the columns are kept while an object is read.
        PCFReplyParm smallKept[32];
        const PCFReplyParm* smallFound[32];
        std::vector<PCFReplyParm> largeKept(n > 32 ? size_t(n) : 0);
        std::vector<const PCFReplyParm*> largeFound(n > 32 ? size_t(n) : 0);
        PCFReplyParm* kept = n > 32 ? largeKept.data() : smallKept;
        const PCFReplyParm** found = n > 32 ? largeFound.data() : smallFound;
        // The reply is stored as it is read; a structure found malformed on the way takes back
        // every entry of this reply, so that a reply is stored whole or not at all.
        uint32_t usedBefore = side->pendingArea->used;
        uint16_t countBefore = side->pendingArea->count;
        uint16_t flagsBefore = side->pendingArea->flags;
        bool truncatedBefore = flagsBefore & LA_TRUNCATED;
        LAxColumnFinder finder(side->columns, n);
        int rc = 0;
        while (walk.remaining > 0 && !rc) {
            LAxObject object;
            rc = LAxReadObject(&walk, finder, kept, found, &object);
            if (rc) {
                side->pendingArea->used = usedBefore;
                side->pendingArea->count = countBefore;
                side->pendingArea->flags = flagsBefore;
                break;
            }
            rc = LAxStoreObject(dialog, side, object, n, qmName, fromScript);
            if (!object.more) break;
        }
        side->entriesKept =
            (side->pendingArea->flags & LA_TRUNCATED) ? side->pendingArea->count : 0;
        if (!truncatedBefore && (side->pendingArea->flags & LA_TRUNCATED)) {
            char text[100];
            snprintf(text, sizeof(text), "The list holds the first %ld objects only.",
                     static_cast<long>(LIST_ENTRY_LIMIT));
            LAxPostStatus(dialog, side, text);
        }
        if (rc) return rc;
    }
    if (last) PCFListComplete(dialog, side);
    return 0;
}

void PCFListComplete(DialogWords* dialog, DialogSide* side) {
    if (!dialog || !side) return;
    ListArea* area = side->pendingArea;
    side->pendingArea = nullptr;
    if (area) side->nextAreaSize = static_cast<int32_t>(area->used + 1024);
    ListArea* shown = area;
    if (area && dialog->templ && (dialog->templ->flags & PCF_TF_COMPARE) && !dialog->window) {
        // Without a window nothing is compared: the area is only kept. A window takes it as
        // the side's compare area and merges the two sides there, outside reply processing.
        if (side->compareArea) CSFreeMem(side->compareArea);
        side->compareArea = area;
        side->awaiting = 0;
        shown = nullptr;
    }
    // The side's flags belong to the GUI thread, which changes them while replies arrive: the
    // end of the request is marked there, with the posted area (or none). Only a dialog
    // without a window to take it is marked here.
    if (dialog->window &&
        PostMessageA(dialog->window, UM_PCF_UPDATE_LIST, reinterpret_cast<WPARAM>(side),
                     reinterpret_cast<LPARAM>(shown)))
        return;
    __atomic_fetch_and(&side->sideFlags, ~static_cast<uint32_t>(SIDE_LIST_REQUEST),
                       __ATOMIC_RELAXED);
    if (shown) CSFreeMem(shown);
}
