// The list areas of a dialog rebuilt for a changed column list: every entry keeps the values of
// the columns it had, in the new order; a column new to the list gets an empty value marked as
// not received until the next refresh brings it. GUI thread.
#include <cstring>
#include <vector>

#include "cs.h"
#include "cstrace.h"
#include "listarea.h"
#include "listcont.h"

namespace {

// Where each old column's field lies in an entry, by column index; false when it does not fit.
bool LcaFields(ListArea* area, ListEntry* entry, std::vector<ListFieldView>* fields) {
    // Every slot starts zeroed, so slots past a null attribute that ends the column list early
    // stay empty views.
    fields->assign(size_t(area->columns), ListFieldView{});
    ListColumnCopy* columns = PCFAreaColumns(area);
    uint8_t* p = PCFEntryFields(entry);
    // The bound is this entry's own length, so a field running past it fails the read instead of
    // reaching into the next entry.
    const uint8_t* end = reinterpret_cast<uint8_t*>(entry) + entry->length;
    for (int i = 0; i < area->columns && columns[i].attribute; ++i) {
        if (!PCFReadListField(columns[i].attribute, p, end, &(*fields)[size_t(i)])) return false;
        p += (*fields)[size_t(i)].size;
    }
    return true;
}

// The old column of each new one (by parameter id), or -1.
std::vector<int> LcaSources(ListArea* area, const ListColumn* columns, int n) {
    // Matching goes by id, not by attribute pointer, and the first old match wins. Old ids 5, 7, 9
    // and new ids 9, 5, 11 give 2, 0, -1.
    std::vector<int> from(size_t(n), -1);
    ListColumnCopy* old = PCFAreaColumns(area);
    for (int c = 0; c < n; ++c)
        for (int i = 0; i < area->columns && old[i].attribute; ++i)
            if (old[i].attribute->parameterId == columns[c].attribute->parameterId) {
                from[size_t(c)] = i;
                break;
            }
    return from;
}

// Order matters here, and so does the COL_CHOSEN bit; a difference in other bits of the column
// word alone causes no rebuild.
bool LcaSameColumns(ListArea* area, const ListColumn* columns, int n) {
    if (area->columns != n) return false;
    ListColumnCopy* old = PCFAreaColumns(area);
    for (int i = 0; i < n; ++i)
        if (old[i].attribute != columns[i].attribute ||
            (old[i].columnWord & COL_CHOSEN) != (columns[i].columnWord & COL_CHOSEN))
            return false;
    return true;
}

} // namespace

// Counts up to the entry with a null attribute; a null list counts as 0.
int ListDlgColumnCount(const ListColumn* columns) {
    int n = 0;
    while (columns && columns[n].attribute)
        n++;
    return n;
}

// Works in two passes: the first measures every entry, the second writes them into one new block.
// The old area is only read. A null result means either that the columns already match or that the
// rebuild could not be done; in both cases the caller keeps the old area.
ListArea* PCFRebuildArea(ListArea* area, const ListColumn* columns, bool* missing) {
    *missing = false;
    int n = ListDlgColumnCount(columns);
    if (!area || LcaSameColumns(area, columns, n)) return nullptr;
    std::vector<int> from = LcaSources(area, columns, n);
    // The size the entries take in their new form.
    std::vector<ListFieldView> fields;
    uint32_t need = PCFAreaHeadSize(n);
    for (ListEntry* e = PCFAreaFirstEntry(area); e; e = PCFAreaNextEntry(area, e)) {
        if (!LcaFields(area, e, &fields)) return nullptr;
        uint32_t length = sizeof(ListEntry);
        // A kept column costs its old bytes, a new one the empty size of its field class. The
        // second pass writes without bounds checks, so this sum must cover what it advances.
        for (int c = 0; c < n; ++c)
            length += from[size_t(c)] >= 0 ? uint32_t(fields[size_t(from[size_t(c)])].size)
                                           : uint32_t(PCFListFieldEmptySize(PCFListFieldClass(
                                                 columns[c].attribute->fieldType)));
        if (length > 0xFFFF) return nullptr; // an entry's length is 16 bits
        need += length;
    }
    // The block has a floor that grows with the columns and is never smaller than the old one.
    // With 10 columns the floor is 1406, so a need of 1000 gives 1406, or 4096 if the old area had
    // that much.
    uint32_t size = need > 36u * uint32_t(n) + 1046u ? need : 36u * uint32_t(n) + 1046u;
    if (size < area->allocated) size = area->allocated;
    auto* fresh = static_cast<ListArea*>(CSGetMem(size));
    if (!fresh) return nullptr;
    std::memset(fresh, 0, PCFAreaHeadSize(n));
    fresh->allocated = size;
    fresh->used = PCFAreaHeadSize(n);
    fresh->key = area->key;
    fresh->count = area->count;
    fresh->columns = static_cast<int16_t>(n);
    fresh->flags = area->flags;
    ListColumnCopy* copy = PCFAreaColumns(fresh);
    for (int c = 0; c < n; ++c)
        copy[c] = {columns[c].attribute, columns[c].columnWord};
    // The null attribute ends the list for loops that test it, such as those above.
    copy[n] = {nullptr, 0};
    // The measured sizes of the columns that were there come along.
    for (int c = 0; c < n; ++c) {
        int i = from[size_t(c)];
        if (i < 0) continue;
        PCFAreaSizes(fresh)[c] = PCFAreaSizes(area)[i];
        PCFAreaWidths(fresh)[c] = PCFAreaWidths(area)[i];
        PCFAreaHeadings(fresh)[c] = PCFAreaHeadings(area)[i];
    }
    uint8_t* out = PCFAreaBase(fresh) + fresh->used;
    for (ListEntry* e = PCFAreaFirstEntry(area); e; e = PCFAreaNextEntry(area, e)) {
        // The result can be ignored because the first pass already read these same entries
        // successfully.
        LcaFields(area, e, &fields);
        auto* ne = reinterpret_cast<ListEntry*>(out);
        std::memcpy(ne, e, sizeof(ListEntry));
        // The link and the name position belong to the old layout. The position is an offset from
        // the entry's start, set again below when the field it points at is copied; it stays 0 if
        // that column was dropped.
        ne->link = nullptr;
        ne->namePosition = 0;
        uint8_t* p = PCFEntryFields(ne);
        for (int c = 0; c < n; ++c) {
            int i = from[size_t(c)];
            if (i >= 0) {
                const ListFieldView& v = fields[size_t(i)];
                if (e->namePosition && v.field == reinterpret_cast<uint8_t*>(e) + e->namePosition)
                    ne->namePosition = static_cast<uint32_t>(p - out);
                std::memcpy(p, v.field, size_t(v.size));
                p += v.size;
                continue;
            }
            uint8_t* at = p;
            SkipRecordField(columns[c].attribute, &p);
            // A field that takes no bytes has no room for a state word and does not count as
            // missing.
            if (p != at) {
                uint16_t state = LF_NOT_RECEIVED;
                std::memcpy(at, &state, sizeof(state));
                *missing = true;
            }
        }
        ne->length = static_cast<uint16_t>(p - out);
        out = p;
    }
    fresh->used = static_cast<uint32_t>(out - PCFAreaBase(fresh));
    if (CSTraceOn) PCFTraceListArea(fresh, "PCFRebuildArea");
    return fresh;
}

// Brings each side onto the first side's column list, then rebuilds its area.
void PCFRebuildSideAreas(DialogWords* dialog, int refresh) {
    if (!dialog) return;
    bool missing = false;
    for (DialogSide* s = dialog->sides ? dialog->sides : &dialog->sideA; s; s = s->next) {
        if (s != &dialog->sideA && s->columns != dialog->sideA.columns) {
            // Only an owned list is freed. Clearing the flag afterwards marks the shared list as
            // borrowed, so a later pass does not free it through this side.
            if (s->columnsOwned && s->columns) CSFreeMem(s->columns);
            s->columns = dialog->sideA.columns;
            s->columnsOwned = 0;
        }
        if (!s->currentArea || !dialog->sideA.columns) continue;
        bool sideMissing = false;
        ListArea* fresh = PCFRebuildArea(s->currentArea, dialog->sideA.columns, &sideMissing);
        if (!fresh) continue;
        missing = missing || sideMissing;
        PCFUpdateList(nullptr, fresh, dialog, 0, 1, s);
    }
    // Posted once after the loop, however many sides lack values, and handled only after this
    // function has returned to the message loop.
    if (missing && refresh && dialog->window) PostMessageA(dialog->window, WM_COMMAND, 1, 0);
}
