// The two-queue-manager comparison: both sides' list areas sorted by object name (an index
// sort, O(n log n)), merged into one area with a status column, side A's columns, a side column
// and side B's columns, and every differing cell marked. The merge reads only the two
// completed areas, which the dialog's window owns; it runs on the GUI thread and holds none of
// the reply locks.
#include "compare.h"

#include <algorithm>
#include <cstring>

#include "cs.h"
#include "cstrace.h"

// Merged areas store pointers to these two definitions, so they must outlive every such area; as
// globals they do.
AttributeDef CompareStatusColumn = {
    {0, 0}, {0, 0}, "", nullptr, 0, "", "", 0, PCF_FT_COMPARE_STATUS, 0, 0, nullptr};
AttributeDef CompareSideColumn = {{0, 0}, {0, 0}, "", nullptr, 0, "", "", 0, PCF_FT_COMPARE_SIDE, 0,
                                  0,      nullptr};

namespace {

constexpr uint32_t CMPx_FIELD_SIZE = 14; // the status and side fields (integer class)

uint16_t CMPxGet16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

void CMPxPut16(uint8_t* p, uint16_t v) {
    std::memcpy(p, &v, 2);
}

// One sorted entry: its name bytes and length.
struct CMPxNamed {
    ListEntry* entry;
    const uint8_t* name;
    uint32_t length;
};

// The entry's name field, or null when it has none within the entry.
const uint8_t* CMPxNameField(ListEntry* entry) {
    // Both the 12-byte head and the text must lie within the entry: a name at position 60 with 48
    // characters needs a length of at least 120.
    if (!entry->namePosition || entry->namePosition + 12u > entry->length) return nullptr;
    const uint8_t* field = reinterpret_cast<const uint8_t*>(entry) + entry->namePosition;
    if (entry->namePosition + 12u + CMPxGet16(field + 2) > entry->length) return nullptr;
    return field;
}

// A null attribute ends the columns early, so the count may be below area->columns.
int CMPxColumnCount(ListArea* area) {
    int n = 0;
    ListColumnCopy* c = PCFAreaColumns(area);
    while (n < area->columns && c[n].attribute)
        ++n;
    return n;
}

// The step of one merged entry: the A entry, the B entry, or both.
struct CMPxStep {
    ListEntry* a;
    ListEntry* b;
};

// Same layout as the integer class in PCFReadListField: state word first, value at offset 10. The
// field must be marked present, or readers such as the filter take it as unset.
void CMPxWriteIntField(uint8_t* p, int32_t value) {
    std::memset(p, 0, CMPx_FIELD_SIZE);
    CMPxPut16(p, LF_PRESENT);
    std::memcpy(p + 10, &value, 4);
}

// States are not compared, only class and content: an absent integer stored as zeros equals a
// present 0, and an absent text equals an empty one.
bool CMPxFieldsEqual(const ListFieldView& a, const ListFieldView& b) {
    PCFListClass c = PCFListFieldClass(a.fieldType);
    if (PCFListFieldClass(b.fieldType) != c) return false;
    switch (c) {
    case LFC_TEXT:
    case LFC_STRUCT17: // its name text, not the bytes of its head
        return a.textLength == b.textLength &&
               std::memcmp(a.text, b.text, static_cast<size_t>(a.textLength)) == 0;
    case LFC_INT_LIST:
        return a.listCount == b.listCount &&
               std::memcmp(a.list, b.list, 4 * static_cast<size_t>(a.listCount)) == 0;
    case LFC_REAL:
        return a.real == b.real;
    case LFC_INTEGER:
        return a.value == b.value;
    default:
        return true; // a field without storage holds nothing to compare
    }
}

void CMPxTraceDifference(const AttributeDef* attribute, const ListFieldView& a,
                         const ListFieldView& b) {
    const char* label = attribute->label ? attribute->label : "";
    switch (PCFListFieldClass(attribute->fieldType)) {
    case LFC_TEXT:
    case LFC_STRUCT17:
        CSTrace(1, "  Different Field %s: '%.*s' vs '%.*s'\n", label, a.textLength, a.text,
                b.textLength, b.text);
        break;
    case LFC_REAL:
        CSTrace(1, "  Different Field %s: '%f' vs '%f'\n", label, a.real, b.real);
        break;
    case LFC_INT_LIST:
        // Lists are traced by their element counts, so two lists of equal length that differ in
        // content show the same number twice.
        CSTrace(1, "  Different Field %s: '%d' vs '%d'\n", label, static_cast<int>(a.listCount),
                static_cast<int>(b.listCount));
        break;
    default:
        CSTrace(1, "  Different Field %s: '%d' vs '%d'\n", label, static_cast<int>(a.value),
                static_cast<int>(b.value));
        break;
    }
}

// Clears the mark as well as setting it, since the fields are copies that may carry one from
// before; the other state bits are kept.
void CMPxMark(uint8_t* field, bool differs) {
    uint16_t state = CMPxGet16(field);
    state = differs ? (state | LF_DIFFERS_OTHER) : (state & ~LF_DIFFERS_OTHER);
    CMPxPut16(field, state);
}

// Compares the two halves of a merged pair column by column; marks the differing cells and
// the merged area's columns. True when the pair differs.
bool CMPxComparePair(ListColumnCopy* merged, ListColumnCopy* colsA, int nA, ListColumnCopy* colsB,
                     int nB, uint8_t* fieldsA, uint8_t* endA, uint8_t* fieldsB, uint8_t* endB) {
    // Relies on PCFMatchColumns having marked the columns without a counterpart: those advance one
    // side alone, the others advance both. An unreadable field ends the walk with the differences
    // found so far.
    bool differs = false;
    int i = 0, j = 0;
    uint8_t* pA = fieldsA;
    uint8_t* pB = fieldsB;
    ListFieldView va, vb;
    while (i < nA || j < nB) {
        bool aDone = i >= nA, bDone = j >= nB;
        if (!bDone && (aDone || (colsB[j].columnWord & COL_NO_COUNTERPART))) {
            if (!PCFReadListField(colsB[j].attribute, pB, endB, &vb)) break;
            // Set before COL_EXPECTED_TO_DIFFER is looked at, so here that flag governs the
            // marking alone.
            differs = true;
            if (CSTraceOn)
                CSTrace(1, "  No A equiv of %s\n",
                        colsB[j].attribute->label ? colsB[j].attribute->label : "");
            if (!(colsB[j].columnWord & COL_EXPECTED_TO_DIFFER)) {
                // A field of size 0 has no state word; marking it would change the field that
                // follows.
                if (vb.size) CMPxMark(pB, true);
                // In the merged area column 0 is the status, 1 to nA are A's, 1 + nA is the side
                // column and B's start at 2 + nA: with nA = 5, B's first column is number 7.
                merged[2 + nA + j].columnWord |= COL_HAS_DIFFERENCE;
            }
            pB += vb.size;
            ++j;
            continue;
        }
        if (!aDone && (bDone || (colsA[i].columnWord & COL_NO_COUNTERPART))) {
            if (!PCFReadListField(colsA[i].attribute, pA, endA, &va)) break;
            differs = true;
            if (CSTraceOn)
                CSTrace(1, "  No B equiv of %s\n",
                        colsA[i].attribute->label ? colsA[i].attribute->label : "");
            if (!(colsA[i].columnWord & COL_EXPECTED_TO_DIFFER)) {
                if (va.size) CMPxMark(pA, true);
                merged[1 + i].columnWord |= COL_HAS_DIFFERENCE;
            }
            pA += va.size;
            ++i;
            continue;
        }
        if (!PCFReadListField(colsA[i].attribute, pA, endA, &va) ||
            !PCFReadListField(colsB[j].attribute, pB, endB, &vb))
            break;
        bool equal = CMPxFieldsEqual(va, vb);
        // For a matched pair A's column word decides whether a difference counts. An expected one
        // leaves both cells unmarked and the pair equal in this column.
        bool counts = !equal && !(colsA[i].columnWord & COL_EXPECTED_TO_DIFFER);
        if (va.size) CMPxMark(pA, counts);
        if (vb.size) CMPxMark(pB, counts);
        if (counts) {
            if (CSTraceOn) CMPxTraceDifference(colsA[i].attribute, va, vb);
            merged[1 + i].columnWord |= COL_HAS_DIFFERENCE;
            merged[2 + nA + j].columnWord |= COL_HAS_DIFFERENCE;
            differs = true;
        }
        pA += va.size;
        pB += vb.size;
        ++i;
        ++j;
    }
    return differs;
}

// The index of the column with the parameter id in list at or after from, or -1.
int CMPxFindId(const ListColumnCopy* list, int from, int n, int32_t id) {
    for (int k = from; k < n; ++k)
        if (list[k].attribute->parameterId == id) return k;
    return -1;
}

} // namespace

// Compares as unsigned bytes, and on a common prefix the shorter name comes first: "AB" before
// "ABC". With a length of 0 memcmp is skipped, so a null pointer is allowed for an entry without a
// name.
int PCFCompareNames(const uint8_t* a, uint32_t aLength, const uint8_t* b, uint32_t bLength) {
    uint32_t n = aLength < bLength ? aLength : bLength;
    int c = n ? std::memcmp(a, b, n) : 0;
    if (c) return c < 0 ? -1 : 1;
    return aLength < bLength ? -1 : (aLength > bLength ? 1 : 0);
}

// Sorts pointers and leaves the entries in place, so the result is valid only while the area
// exists. A null or empty area succeeds with an empty result.
bool PCFSortEntriesByName(ListArea* area, std::vector<ListEntry*>* sorted) {
    sorted->clear();
    if (!area || !area->count) return true;
    std::vector<CMPxNamed> named;
    named.reserve(area->count);
    for (ListEntry* e = PCFAreaFirstEntry(area); e; e = PCFAreaNextEntry(area, e)) {
        const uint8_t* field = CMPxNameField(e);
        // Without a name there is no order, which matters from two entries on; a single unnamed
        // entry is accepted.
        if (!field && area->count > 1) return false;
        named.push_back({e, field ? field + 12 : nullptr, field ? CMPxGet16(field + 2) : 0u});
    }
    // Stable, so entries of equal name keep their list order and the merge pairs them in that
    // order.
    std::stable_sort(named.begin(), named.end(), [](const CMPxNamed& x, const CMPxNamed& y) {
        return PCFCompareNames(x.name, x.length, y.name, y.length) < 0;
    });
    sorted->reserve(named.size());
    for (const CMPxNamed& n : named)
        sorted->push_back(n.entry);
    return true;
}

// Walks both column lists in order and sets or clears COL_NO_COUNTERPART on every column, so marks
// of an earlier comparison do not survive. Ids 1, 2, 3 against 1, 3: at 2 and 3 the 2 is not found
// later in B, but 3 is found later in A, so 2 is marked alone and 3 pairs with 3.
void PCFMatchColumns(ListColumnCopy* a, int nA, ListColumnCopy* b, int nB) {
    int i = 0, j = 0;
    auto mark = [](ListColumnCopy& c, bool none) {
        c.columnWord =
            none ? (c.columnWord | COL_NO_COUNTERPART) : (c.columnWord & ~COL_NO_COUNTERPART);
    };
    while (i < nA && j < nB) {
        if (a[i].attribute->parameterId != b[j].attribute->parameterId) {
            int laterB = CMPxFindId(b, j + 1, nB, a[i].attribute->parameterId);
            // B is searched first, and skipped columns are not revisited: with ids 1, 2 against 2,
            // 1, B's 2 is skipped, 1 pairs with 1, and A's 2 is left without a counterpart.
            int laterA = laterB < 0 ? CMPxFindId(a, i + 1, nA, b[j].attribute->parameterId) : -1;
            if (laterB >= 0) {
                while (j < laterB)
                    mark(b[j++], true);
            } else if (laterA >= 0) {
                while (i < laterA)
                    mark(a[i++], true);
            } else {
                mark(a[i++], true);
                mark(b[j++], true);
                continue;
            }
        }
        // Reached with equal ids, either at once or after the skipping above.
        mark(a[i++], false);
        mark(b[j++], false);
    }
    while (i < nA)
        mark(a[i++], true);
    while (j < nB)
        mark(b[j++], true);
}

// Writes the half of a side that lacks the object: empty fields, except that the first name column
// gets a copy of the other side's name. With out null it only returns the size; the merge measures
// this way first and writes later, so both calls need the same columns and name.
int32_t PCFEmptySideFields(int n, const uint8_t* nameField, const ListColumnCopy* columns,
                           uint8_t* out) {
    int32_t size = 0;
    bool named = false;
    for (int c = 0; c < n; ++c) {
        const AttributeDef* a = columns[c].attribute;
        if (!named && nameField && a->fieldType == PCF_FT_NAME) {
            named = true;
            int32_t s = 12 + CMPxGet16(nameField + 2);
            if (out) std::memcpy(out + size, nameField, static_cast<size_t>(s));
            size += s;
            continue;
        }
        int32_t s = PCFListFieldEmptySize(PCFListFieldClass(a->fieldType));
        if (out) std::memset(out + size, 0, static_cast<size_t>(s));
        size += s;
    }
    return size;
}

// Measures every merged entry first, then allocates once and writes. The entries of both areas are
// only read, but their column words get new counterpart marks. Returns null when an entry or the
// whole would be too large, or memory is short.
ListArea* PCFMergeCompareAreas(ListArea* areaA, ListArea* areaB) {
    int nA = CMPxColumnCount(areaA), nB = CMPxColumnCount(areaB);
    ListColumnCopy* colsA = PCFAreaColumns(areaA);
    ListColumnCopy* colsB = PCFAreaColumns(areaB);
    std::vector<ListEntry*> sortedA, sortedB;
    // A side whose entries cannot be ordered shows as empty: the other side's objects are all
    // one-sided.
    if (!PCFSortEntriesByName(areaA, &sortedA)) sortedA.clear();
    if (!PCFSortEntriesByName(areaB, &sortedB)) sortedB.clear();
    PCFMatchColumns(colsA, nA, colsB, nB);

    // The merge steps, and the exact size of what they write.
    int n = nA + nB + 2;
    uint32_t head = PCFAreaHeadSize(n);
    uint64_t total = head;
    std::vector<CMPxStep> steps;
    steps.reserve(sortedA.size() + sortedB.size());
    size_t i = 0, j = 0;
    bool truncated = false;
    while (i < sortedA.size() || j < sortedB.size()) {
        // Entries beyond the limit are left out, and LA_TRUNCATED records it.
        if (steps.size() >= static_cast<size_t>(LIST_ENTRY_LIMIT)) {
            truncated = true;
            break;
        }
        CMPxStep step = {nullptr, nullptr};
        if (i >= sortedA.size()) {
            step.b = sortedB[j++];
        } else if (j >= sortedB.size()) {
            step.a = sortedA[i++];
        } else {
            const uint8_t* na = CMPxNameField(sortedA[i]);
            const uint8_t* nb = CMPxNameField(sortedB[j]);
            int c = PCFCompareNames(na ? na + 12 : nullptr, na ? CMPxGet16(na + 2) : 0,
                                    nb ? nb + 12 : nullptr, nb ? CMPxGet16(nb + 2) : 0);
            // Equal names take both entries in one step, otherwise the smaller goes alone. A, C
            // against B, C gives A alone, B alone, then C as a pair. With X twice in A and once in
            // B, the first X is paired and the second is one-sided.
            if (c <= 0) step.a = sortedA[i++];
            if (c >= 0) step.b = sortedB[j++];
        }
        uint64_t size = sizeof(ListEntry) + 2 * CMPx_FIELD_SIZE;
        // Source lengths include their entry header, which the merged entry has only once, so it
        // is taken off each half.
        size += step.a ? step.a->length - sizeof(ListEntry)
                       : PCFEmptySideFields(nA, CMPxNameField(step.b), colsA, nullptr);
        size += step.b ? step.b->length - sizeof(ListEntry)
                       : PCFEmptySideFields(nB, CMPxNameField(step.a), colsB, nullptr);
        // An entry's length is a 16-bit word.
        if (size > 0xFFFF) return nullptr;
        total += size;
        steps.push_back(step);
    }
    if (total > 0x7FFFFFC0u) return nullptr;
    // Rounded up to a multiple of 64: 1000 becomes 1024. The limit above keeps the rounded size
    // within a signed 32-bit number.
    uint32_t allocated = static_cast<uint32_t>((total + 63) & ~uint64_t(63));
    auto* area = static_cast<ListArea*>(CSGetMem(allocated));
    if (!area) return nullptr;
    // Clearing the head is enough, count included; the entries are written in full below.
    std::memset(area, 0, head);
    area->allocated = allocated;
    area->columns = static_cast<int16_t>(n);
    area->flags = LA_MERGED | (truncated ? LA_TRUNCATED : 0);
    ListColumnCopy* merged = PCFAreaColumns(area);
    merged[0] = {&CompareStatusColumn, CMP_STATUS_COLUMN_WORD};
    // Difference marks of an earlier comparison are stripped, so CMPxComparePair sets them for
    // this one alone; the counterpart marks just made are carried over.
    for (int c = 0; c < nA; ++c)
        merged[1 + c] = {colsA[c].attribute,
                         static_cast<uint16_t>(colsA[c].columnWord & ~COL_HAS_DIFFERENCE)};
    merged[1 + nA] = {&CompareSideColumn, CMP_SIDE_COLUMN_WORD};
    for (int c = 0; c < nB; ++c)
        merged[2 + nA + c] = {colsB[c].attribute,
                              static_cast<uint16_t>(colsB[c].columnWord & ~COL_HAS_DIFFERENCE)};
    // The null attribute ends the columns for walks such as CMPxColumnCount and PCFEntryFieldById.
    merged[n] = {nullptr, 0};

    uint8_t* out = PCFAreaBase(area) + head;
    for (const CMPxStep& step : steps) {
        auto* entry = reinterpret_cast<ListEntry*>(out);
        // For a pair, the header with its colours and flags comes from A's entry.
        ListEntry* source = step.a ? step.a : step.b;
        std::memcpy(entry, source, sizeof(ListEntry));
        entry->flags &= ~(LE_ONLY_A | LE_ONLY_B | LE_DIFFERS);
        entry->link = nullptr;
        uint8_t* p = out + sizeof(ListEntry);
        uint8_t* status = p;
        p += CMPx_FIELD_SIZE;
        uint8_t* fieldsA = p;
        if (step.a) {
            uint32_t s = step.a->length - sizeof(ListEntry);
            std::memcpy(p, PCFEntryFields(step.a), s);
            p += s;
        } else {
            p += PCFEmptySideFields(nA, CMPxNameField(step.b), colsA, p);
        }
        // Taken before the side field is written, so that reading A's half cannot run into it.
        uint8_t* endA = p;
        CMPxWriteIntField(p, 0);
        p += CMPx_FIELD_SIZE;
        uint8_t* fieldsB = p;
        if (step.b) {
            uint32_t s = step.b->length - sizeof(ListEntry);
            std::memcpy(p, PCFEntryFields(step.b), s);
            p += s;
        } else {
            p += PCFEmptySideFields(nB, CMPxNameField(step.a), colsB, p);
        }
        if (source->namePosition) {
            // The name moves by what is written ahead of it: 14 bytes of status for A's, and for
            // B's the status, A's half and the side field. Position 100 becomes 114 in A's half,
            // or 100 + 28 + 200 = 328 in B's after an A half of 200 bytes.
            entry->namePosition = step.a ? source->namePosition + CMPx_FIELD_SIZE
                                         : source->namePosition + 2 * CMPx_FIELD_SIZE +
                                               static_cast<uint32_t>(endA - fieldsA);
        }
        int32_t result;
        if (step.a && step.b) {
            if (CSTraceOn) {
                const uint8_t* name = CMPxNameField(step.a);
                CSTrace(1, "Compare %.*s\n", name ? CMPxGet16(name + 2) : 0,
                        name ? reinterpret_cast<const char*>(name + 12) : "");
            }
            // Compares the copies in the merged entry, so the cell marks never reach the source
            // areas.
            bool differs = CMPxComparePair(merged, colsA, nA, colsB, nB, fieldsA, endA, fieldsB, p);
            result = differs ? CMP_DIFFERENT : CMP_EQUAL;
            if (differs) entry->flags |= LE_DIFFERS;
        } else if (step.a) {
            result = CMP_ONLY_A;
            entry->flags |= LE_ONLY_A;
        } else {
            result = CMP_ONLY_B;
            entry->flags |= LE_ONLY_B;
        }
        // Written last because the result is known only after the comparison; its room was kept at
        // the front.
        CMPxWriteIntField(status, result);
        // Fits the 16-bit word, since the measuring pass refused any entry above 0xFFFF.
        entry->length = static_cast<uint16_t>(p - out);
        out = p;
        area->count++;
    }
    area->used = static_cast<uint32_t>(out - PCFAreaBase(area));
    return area;
}

void PCFCompareLists(DialogWords* dialog) {
    if (CSTraceOn) CSTraceEntry("PCFCompareLists");
    ListArea* a = dialog->sideA.compareArea;
    ListArea* b = dialog->sideB.compareArea;
    // A null result, from a missing side or a failed merge, leaves the displayed list as it is.
    ListArea* merged = a && b ? PCFMergeCompareAreas(a, b) : nullptr;
    if (merged) {
        PCFTraceListArea(merged, "Compared");
        PCFUpdateList(nullptr, merged, dialog, 0, 1, &dialog->sideA);
    }
    if (CSTraceOn) CSTraceExit("PCFCompareLists", merged ? 0 : 1);
}

// Takes over the area: the side keeps it until a newer one replaces and frees it. The check for
// the same pointer prevents freeing an area that is handed in again.
void PCFCompareSideComplete(DialogWords* dialog, DialogSide* side, ListArea* area) {
    if (side->compareArea && side->compareArea != area) CSFreeMem(side->compareArea);
    side->compareArea = area;
    side->awaiting = 0;
    // Both areas stay after a comparison, so when one side alone is refreshed it is compared at
    // once with the other side's latest area.
    if (dialog->sideA.compareArea && dialog->sideB.compareArea) PCFCompareLists(dialog);
}
