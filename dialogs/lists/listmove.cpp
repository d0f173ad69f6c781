// Column order changes in the list areas (listcols.h): a column dragged to another place moves
// in every side's area, each entry's values and the per-column arrays with it; a column list
// changed by the operator rebuilds the areas for the new columns, taking each value over by its
// parameter and marking the values not received yet.
#include <cstdio>
#include <cstring>
#include <vector>

#include "cs.h"
#include "cstrace.h"
#include "listcols.h"
#include "listupd.h"

namespace {

// Reorders or replaces the columns of list areas, whose entries hold fields of varying size packed
// in column order. LMxSpans walks an entry by the area's current column list to find each field's
// offset and size, and the bytes are then written out in the new order. A move keeps every entry's
// total size, so it works inside the existing area, while a rebuild may change sizes and fills a
// newly allocated one. PCFRebuildSideAreas leaves the rebuilt areas as the sides' newArea, and
// PCFUpdateList makes them current. PCFMoveColumns changes the current areas directly and hands
// the new order back to its caller.
struct LMxSpan {
    uint32_t offset; // from the entry start
    int32_t size;
};

// The fields of an entry in column order; false when they do not fit the entry.
bool LMxSpans(ListArea* area, ListEntry* entry, std::vector<LMxSpan>* spans) {
    // On failure the vector can hold the spans read so far, so callers must go by the return value
    // and not by its size.
    spans->clear();
    ListColumnCopy* columns = PCFAreaColumns(area);
    uint8_t* start = reinterpret_cast<uint8_t*>(entry);
    uint8_t* p = PCFEntryFields(entry);
    const uint8_t* end = start + entry->length;
    for (int i = 0; i < area->columns; ++i) {
        ListFieldView v;
        if (!columns[i].attribute || !PCFReadListField(columns[i].attribute, p, end, &v))
            return false;
        spans->push_back({static_cast<uint32_t>(p - start), v.size});
        p += v.size;
    }
    return true;
}

// Moves item from to place to in an array of count items of size bytes.
void LMxMoveItem(void* array, size_t size, int from, int to) {
    if (from == to) return;
    auto* base = static_cast<uint8_t*>(array);
    // The item is set aside first because the shift below overwrites its place. With from 1 and to
    // 3, A B C D shifts to A C D D and B then goes into place 3, giving A C D B.
    std::vector<uint8_t> item(base + size * size_t(from), base + size * size_t(from + 1));
    if (from < to)
        std::memmove(base + size * size_t(from), base + size * size_t(from + 1),
                     size * size_t(to - from));
    else
        std::memmove(base + size * size_t(to + 1), base + size * size_t(to),
                     size * size_t(from - to));
    std::memcpy(base + size * size_t(to), item.data(), size);
}

// Matches by the definition's address. The -1 for an absent column can go straight to
// PCFMoveColumn, which refuses negative places, so a side without the column stays as it is.
int LMxColumnOf(ListArea* area, const AttributeDef* attribute) {
    ListColumnCopy* columns = PCFAreaColumns(area);
    for (int i = 0; i < area->columns; ++i)
        if (columns[i].attribute == attribute) return i;
    return -1;
}

// Matches by parameter number, so a value is still found when the new list refers to the parameter
// through another definition object. The first match wins.
int LMxColumnById(ListArea* area, int32_t parameterId) {
    ListColumnCopy* columns = PCFAreaColumns(area);
    for (int i = 0; i < area->columns; ++i)
        if (columns[i].attribute && columns[i].attribute->parameterId == parameterId) return i;
    return -1;
}

// The sides of a dialog that can hold areas: its chain, and side B of a compare dialog.
std::vector<DialogSide*> LMxSides(DialogWords* dialog) {
    std::vector<DialogSide*> sides;
    for (DialogSide* s = dialog->sides ? dialog->sides : &dialog->sideA; s; s = s->next)
        sides.push_back(s);
    bool hasB = false;
    for (DialogSide* s : sides)
        hasB = hasB || s == &dialog->sideB;
    // Side B is added only when the chain has not given it already. Listed twice, its column would
    // move twice: A dragged from 0 onto D in A B C D E gives B C A D E, and a second pass would
    // swap A and D.
    if (!hasB && dialog->sideB.location) sides.push_back(&dialog->sideB);
    return sides;
}

} // namespace

int PCFMoveDestination(int source, int target) {
    if (target == source + 1) return target; // onto the right-hand neighbour: the two swap
    // Taking the column out shifts those to its right down by one, so the result is the place just
    // before the target. Source 0 and target 3 give 2, turning A B C D into B C A D; source 3 and
    // target 1 give 1.
    return target > source ? target - 1 : target;
}

bool PCFMoveColumn(int target, DialogSide* side, int source) {
    ListArea* area = side ? side->currentArea : nullptr;
    if (!area || source < 0 || target < 0 || source >= area->columns || target >= area->columns ||
        source == target)
        return false;
    int to = PCFMoveDestination(source, target);
    if (to == source) return false;
    int n = area->columns;
    // Each entry's values first, while the column list still names the old order.
    std::vector<LMxSpan> spans;
    std::vector<uint8_t> moved;
    for (ListEntry* e = PCFAreaFirstEntry(area); e; e = PCFAreaNextEntry(area, e)) {
        if (!LMxSpans(area, e, &spans)) continue;
        std::vector<int> order(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            order[size_t(i)] = i;
        // The order comes from the same routine that moves the per-column arrays below, so fields
        // and columns cannot disagree. With four columns, source 0 and destination 2, it becomes
        // 1, 2, 0, 3.
        LMxMoveItem(order.data(), sizeof(int), source, to);
        uint8_t* start = reinterpret_cast<uint8_t*>(e);
        uint32_t first = spans.empty() ? sizeof(ListEntry) : spans[0].offset;
        moved.clear();
        uint32_t name = 0;
        for (int k : order) {
            const LMxSpan& s = spans[size_t(k)];
            // namePosition is an offset from the entry start, so it must follow its field. The
            // bytes gathered so far give the new offset: with fields of 4 and 10 bytes swapped, a
            // name in the second moves from first + 4 to first.
            if (e->namePosition == s.offset) name = first + static_cast<uint32_t>(moved.size());
            moved.insert(moved.end(), start + s.offset, start + s.offset + s.size);
        }
        // The same fields go back in another order, so their total size, the entry's length and
        // the start of the next entry do not change.
        std::memcpy(start + first, moved.data(), moved.size());
        if (e->namePosition) e->namePosition = name;
    }
    LMxMoveItem(PCFAreaSizes(area), sizeof(ListColumnSize), source, to);
    LMxMoveItem(PCFAreaWidths(area), sizeof(ListColumnWidth), source, to);
    LMxMoveItem(PCFAreaHeadings(area), sizeof(ListHeadingWidth), source, to);
    // Only the places below the column count take part, so an ending entry after the last column
    // stays where it is.
    LMxMoveItem(PCFAreaColumns(area), sizeof(ListColumnCopy), source, to);
    return true;
}

// The order counts as well as the set of columns. Of the column word only COL_CHOSEN is compared,
// so a difference in sorting or width marks alone does not call for a rebuild.
bool PCFSameColumns(ListArea* area, const ListColumn* list) {
    int n = PCFColumnCount(list);
    if (!area || area->columns != n) return false;
    ListColumnCopy* columns = PCFAreaColumns(area);
    for (int i = 0; i < n; ++i)
        if (columns[i].attribute != list[i].attribute ||
            ((columns[i].columnWord ^ list[i].columnWord) & COL_CHOSEN))
            return false;
    return true;
}

// Null means either that nothing needs changing or that no memory was had; in both cases the old
// area remains usable. The old area is not freed here, and a returned area belongs to the caller.
ListArea* PCFRebuildArea(ListArea* area, const ListColumn* list, bool* missing) {
    *missing = false;
    if (!area || !list || PCFSameColumns(area, list)) return nullptr;
    int n = PCFColumnCount(list);
    // The room the entries need with the new columns: each takes its old value of the same
    // parameter, or an empty one.
    std::vector<int> from(static_cast<size_t>(n));
    uint32_t need = PCFAreaHeadSize(n);
    std::vector<LMxSpan> spans;
    for (int c = 0; c < n; ++c)
        from[size_t(c)] = LMxColumnById(area, list[c].attribute->parameterId);
    for (ListEntry* e = PCFAreaFirstEntry(area); e; e = PCFAreaNextEntry(area, e)) {
        // The filling pass below chooses between old value and empty field by the same test. The
        // two must stay alike, or the entries written could outgrow the room counted here.
        bool fits = LMxSpans(area, e, &spans);
        need += sizeof(ListEntry);
        for (int c = 0; c < n; ++c) {
            int k = from[size_t(c)];
            need += static_cast<uint32_t>(fits && k >= 0 ? spans[size_t(k)].size
                                                         : PCFListFieldEmptySize(PCFListFieldClass(
                                                               list[c].attribute->fieldType)));
        }
    }
    uint32_t size = need + 1046u;
    // The new area is never smaller than the old one, even when columns were removed.
    if (size < area->allocated) size = area->allocated;
    auto* fresh = static_cast<ListArea*>(CSGetMem(size));
    if (!fresh) return nullptr;
    // Only the head is cleared, which leaves the measures of newly added columns at zero. The
    // entries are written field by field further down.
    std::memset(fresh, 0, PCFAreaHeadSize(n));
    fresh->allocated = size;
    fresh->key = area->key;
    fresh->flags = area->flags;
    fresh->columns = static_cast<int16_t>(n);
    ListColumnCopy* columns = PCFAreaColumns(fresh);
    for (int c = 0; c < n; ++c) {
        columns[c] = {list[c].attribute, list[c].columnWord};
        int k = from[size_t(c)];
        if (k < 0) continue;
        // The measures of a kept column come with it.
        PCFAreaSizes(fresh)[c] = PCFAreaSizes(area)[k];
        PCFAreaWidths(fresh)[c] = PCFAreaWidths(area)[k];
        PCFAreaHeadings(fresh)[c] = PCFAreaHeadings(area)[k];
        // The operator's width mark comes from the old column because its width was copied just
        // above; the mark and the measure have to travel together.
        columns[c].columnWord = static_cast<uint16_t>(
            list[c].columnWord | (PCFAreaColumns(area)[k].columnWord & COL_OPERATOR_WIDTH));
    }
    columns[n] = {nullptr, 0};
    uint8_t* at = PCFAreaBase(fresh) + PCFAreaHeadSize(n);
    uint16_t count = 0;
    for (ListEntry* e = PCFAreaFirstEntry(area); e; e = PCFAreaNextEntry(area, e)) {
        bool fits = LMxSpans(area, e, &spans);
        auto* head = reinterpret_cast<ListEntry*>(at);
        std::memcpy(head, e, sizeof(ListEntry));
        // The old link points to an entry of the old area, which is freed later, so it must not be
        // carried over.
        head->link = nullptr;
        // Stays zero unless the field it pointed to is among the columns kept.
        head->namePosition = 0;
        uint8_t* p = at + sizeof(ListEntry);
        const uint8_t* old = reinterpret_cast<uint8_t*>(e);
        for (int c = 0; c < n; ++c) {
            int k = from[size_t(c)];
            if (fits && k >= 0) {
                const LMxSpan& s = spans[size_t(k)];
                if (e->namePosition && e->namePosition == s.offset)
                    head->namePosition = static_cast<uint32_t>(p - at);
                std::memcpy(p, old + s.offset, static_cast<size_t>(s.size));
                p += s.size;
            } else {
                uint8_t* field = p;
                SkipRecordField(list[c].attribute, &p);
                // The state is written only when the call moved p past a field; otherwise those
                // two bytes would not belong to this column.
                if (p != field) {
                    uint16_t state = LF_NOT_RECEIVED;
                    std::memcpy(field, &state, 2);
                }
                *missing = true;
            }
        }
        head->length = static_cast<uint16_t>(p - at);
        at = p;
        count++;
    }
    fresh->count = count;
    fresh->used = static_cast<uint32_t>(at - PCFAreaBase(fresh));
    return fresh;
}

void PCFRebuildSideAreas(DialogWords* dialog, int refresh) {
    if (!dialog) return;
    bool changed = false, missing = false;
    for (DialogSide* side : LMxSides(dialog)) {
        // Side A's column list must already be the new one, as the other sides are made to share
        // it. A list of their own is freed first, and columnsOwned is cleared so that the shared
        // list is not later freed through them.
        if (side != &dialog->sideA) {
            if (side->columnsOwned && side->columns && side->columns != dialog->sideA.columns)
                CSFreeMem(side->columns);
            side->columns = dialog->sideA.columns;
            side->columnsOwned = 0;
        }
        if (!side->currentArea) continue;
        bool lacking = false;
        ListArea* fresh = PCFRebuildArea(side->currentArea, side->columns, &lacking);
        if (!fresh) continue;
        // A waiting area not yet shown gives way to the rebuilt one. The test against currentArea
        // keeps the area in use from being freed.
        if (side->newArea && side->newArea != side->currentArea) CSFreeMem(side->newArea);
        side->newArea = fresh;
        changed = true;
        missing = missing || lacking;
    }
    // Called once after all sides have their new areas, so the list is brought up to date in one
    // pass. No area is passed, as they already wait in newArea.
    if (changed) PCFUpdateList(nullptr, nullptr, dialog, 0, 1, nullptr);
    // Posted, not sent, so the dialog handles the command only after this call has returned to the
    // message loop.
    if (missing && refresh && dialog->window) PostMessageA(dialog->window, WM_COMMAND, 1, 0);
}

bool PCFMoveColumns(DialogWords* dialog, int source, int target, ListColumn** order) {
    *order = nullptr;
    ListArea* shown = dialog ? dialog->sideA.currentArea : nullptr;
    if (!shown || source < 0 || target < 0 || source >= shown->columns || target >= shown->columns)
        return false;
    // Both definitions are read before the loop, since moving side A's columns changes what stands
    // at source and target. They also find the columns in sides that have them at other places.
    const AttributeDef* moving = PCFAreaColumns(shown)[source].attribute;
    const AttributeDef* onto = PCFAreaColumns(shown)[target].attribute;
    bool moved = false;
    for (DialogSide* side : LMxSides(dialog)) {
        ListArea* area = side->currentArea;
        if (!area) continue;
        // The move stands before the "or" so that it runs for each side; the other way round, the
        // first success would skip the rest.
        moved = PCFMoveColumn(LMxColumnOf(area, onto), side, LMxColumnOf(area, moving)) || moved;
    }
    if (!moved) return false;
    // The new order, for the caller to apply as the dialog's column list.
    int n = shown->columns;
    auto* list = static_cast<ListColumn*>(CSGetMem(sizeof(ListColumn) * size_t(n + 1)));
    // The areas have already changed, so the result is still true; the caller must expect *order
    // to be null in this case.
    if (!list) return true;
    ListColumnCopy* columns = PCFAreaColumns(shown);
    // The marks that describe the current display are left out of the copied words; the rest, such
    // as sorting, are kept.
    for (int i = 0; i < n; ++i)
        list[i] = {columns[i].attribute,
                   static_cast<uint16_t>(columns[i].columnWord &
                                         ~(COL_SHOWN | COL_SHORT_TITLE | COL_DIFFERENT))};
    list[n] = {nullptr, 0};
    if (CSTraceOn) DumpValueList(list, "PCFMoveColumns");
    *order = list;
    return true;
}

void DumpValueList(const ListColumn* list, const char* name) {
    if (!CSTraceOn) return;
    CSTrace(0, "%s %p\n", name, static_cast<const void*>(list));
    // A null list prints just the heading line, and a null attribute ends the list. Labels are
    // padded or cut to 20 characters.
    for (int i = 0; list && list[i].attribute; ++i)
        CSTrace(0, "  %-20.20s %04X\n", list[i].attribute->label ? list[i].attribute->label : "",
                static_cast<unsigned>(list[i].columnWord));
}

const char* PCFTitleTipText(const AttributeDef* attribute, char* buffer, size_t size) {
    if (attribute)
        snprintf(buffer, size, "%s (%s)", attribute->label ? attribute->label : "",
                 attribute->keyword ? attribute->keyword : "");
    else
        snprintf(buffer, size, " ");
    return buffer;
}

// The width follows the pointer's distance from where the button went down. Width 80 pressed at
// 200 gives 110 at 230; at 100 it would be -20 and is held at 1.
int PCFTitleResizeWidth(int pressWidth, int pressX, int x) {
    int width = pressWidth + x - pressX;
    return width < 1 ? 1 : width;
}
