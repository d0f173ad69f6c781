// Container records: building lines of packed fields, inserting them in key order, carrying
// state from one list to the next, finding lines, freeing lists, and the shared colour slots.
#include "cnt.h"
#include "cntint.h"

#include "cs.h"

#include <cstring>

// Builds lines in memory and keeps them in lists. A line is one block: a CntLine, its packed
// fields and a closing end byte; CntInitRecord starts it and the CntAdd functions append to it,
// possibly moving it, so callers go on with the line returned in out. Inserting copies that block
// into a chain and marks the header as changed, which leaves the template free for the next line.
// CntCarryState takes expansion and selection over to a new list before the old one is freed. The
// shared slots here tie text colours to variables, and fields store their one-based index.
CntColourSlot CntSharedColours[CNT_SHARED_SLOTS];

namespace {

// Makes room for an entry of n bytes: the same block, a larger one (the old block freed), or
// null when there is no storage. *tooBig is set when the line would pass its 16-bit size.
CntLine* CntxRoomFor(CntLine* line, uint32_t n, bool* tooBig) {
    *tooBig = false;
    // Added in 32 bits, since the sum of two sizes can pass what the 16-bit size fields hold.
    uint32_t need = static_cast<uint32_t>(line->used) + n;
    if (need > CNT_LINE_LIMIT) {
        *tooBig = true;
        return nullptr;
    }
    if (line->allocated >= need) return line;
    // The extra 1000 bytes let later appends use the same block. A line of 980 bytes that needs 60
    // more moves to a block of 2040.
    uint32_t size = need + 1000;
    if (size > CNT_LINE_LIMIT) size = CNT_LINE_LIMIT;
    auto* grown = static_cast<CntLine*>(CSGetMem(size));
    if (!grown) return nullptr;
    memcpy(grown, line, line->used);
    // Must follow the copy, which brings the old block's size along.
    grown->allocated = static_cast<uint16_t>(size);
    // From here on the old pointer and pointers to its fields are dead. The line handed in must
    // therefore be a block that CSFreeMem can take.
    CSFreeMem(line);
    return grown;
}

// Appends one zero-filled entry of n bytes with its common prefix; the caller fills the rest.
// Returns 0 with *out the line and *entry the new entry, or 1002.
int CntxAppend(CntLine* line, CntLine** out, uint8_t type, int fieldFlags, uint32_t n,
               CntField** entry) {
    bool tooBig = false;
    CntLine* target = CntxRoomFor(line, n, &tooBig);
    if (!target) {
        *out = tooBig ? line : nullptr;
        return CNT_NO_STORAGE;
    }
    // The new entry starts on the old end byte. With used 41 and n 12 it covers offsets 40 to 51,
    // the new end byte is at 52 and used becomes 53, so the block still ends in exactly one end
    // byte.
    auto* field = reinterpret_cast<CntField*>(reinterpret_cast<char*>(target) + target->used - 1);
    memset(field, 0, n + 1); // the entry and the new end byte
    field->type = type;
    field->flags = static_cast<uint8_t>(fieldFlags);
    field->length = static_cast<uint16_t>(n);
    target->used = static_cast<uint16_t>(target->used + n);
    // CntLayoutChain aligns a chain when one of its lines has CNT_LINE_COLUMNS without
    // CNT_LINE_NO_COLUMNS, so adding a column field settles both flags.
    if (field->flags & CNT_FIELD_COLUMN) {
        target->flags |= CNT_LINE_COLUMNS;
        target->flags &= ~CNT_LINE_NO_COLUMNS;
    }
    *entry = field;
    *out = target;
    return CNT_OK;
}

// The text length an append stores, or -1 for a length it cannot take.
int64_t CntxTextLength(const char* text, int length) {
    // A length of -1 takes the text up to its terminator, and -2 does the same with a blank in
    // front: "abc" gives 3 and 4. A length of 0 or more is used as given, so that text needs no
    // terminator.
    if (length == -1) return static_cast<int64_t>(strlen(text));
    if (length == -2) return static_cast<int64_t>(strlen(text)) + 1;
    if (length < 0) return -1;
    return length;
}

int CntxAddText(CntLine* line, CntLine** out, int fieldFlags, uint32_t value,
                CntCellCallback callback, const char* text, int length, const COLORREF* colour,
                CntField** entry) {
    int64_t textLength = CntxTextLength(text, length);
    // Checked in 64 bits before the cast below, so an overlong text cannot turn into a small entry
    // size.
    if (textLength < 0 || textLength > CNT_LINE_LIMIT) {
        *out = line;
        return CNT_NO_STORAGE;
    }
    CntField* field = nullptr;
    int rc = CntxAppend(line, out, CNT_FIELD_TEXT, fieldFlags,
                        CNT_TEXT_ENTRY + static_cast<uint32_t>(textLength), &field);
    if (rc) return rc;
    field->value = value;
    field->callback = callback;
    field->colourIndex = static_cast<uint8_t>(CntColourIndex(colour));
    char* dest = CntFieldText(field);
    if (length == -2) {
        dest[0] = ' ';
        // The stored length includes the blank, so one character less is copied from the source.
        memcpy(dest + 1, text, static_cast<size_t>(textLength - 1));
    } else {
        memcpy(dest, text, static_cast<size_t>(textLength));
    }
    if (entry) *entry = field;
    return CNT_OK;
}

int CntxAddCell(CntLine* line, CntLine** out, uint8_t type, int fieldFlags, uint32_t value,
                uint32_t value2, CntCellCallback callback) {
    CntField* field = nullptr;
    int rc = CntxAppend(line, out, type, fieldFlags, CNT_CELL_ENTRY, &field);
    if (rc) return rc;
    field->value = value;
    field->value2 = value2;
    field->callback = callback;
    return CNT_OK;
}

// Where a new line goes in a chain: after the returned line, or at the head when null.
CntLine* CntxKeyedPosition(CntLine* first, const CntLine* line) {
    CntField* key = CntKeyField(const_cast<CntLine*>(line));
    bool noCase = (line->flags & CNT_LINE_KEY_NOCASE) != 0;
    CntLine* passed = nullptr;
    // The keyed lines form an ordered run at the front of the chain, and the search ends at the
    // first line without a key. Equal keys are passed over, so a new B in A, B, B, D goes after
    // the second B and equal lines keep their order of insertion.
    for (CntLine* at = first; at && (at->flags & CNT_LINE_KEYED); at = at->next) {
        if (CntxCompareKeys(key, CntKeyField(at), noCase) < 0) break;
        passed = at;
    }
    return passed;
}

// keepAfter: the caller has found the place of a keyed line (after the last line, in order).
int CntxInsert(const CntLine* line, CntLine* after, CntHeader* header, CntLine** chain,
               CntLine** out, bool keepAfter = false) {
    if (!line) return CNT_NO_STORAGE;
    // The copy is exactly as large as its content, so the template can be reused and changed
    // without touching the list.
    auto* copy = static_cast<CntLine*>(CSGetMem(line->used));
    if (!copy) return CNT_NO_STORAGE;
    memcpy(copy, line, line->used);
    copy->allocated = copy->used;
    // For a keyed line the key decides the place and the caller's after is ignored, unless the
    // caller has already checked the order.
    if ((copy->flags & CNT_LINE_KEYED) && !keepAfter) after = CntxKeyedPosition(*chain, copy);
    if (after) {
        copy->next = after->next;
        after->next = copy;
    } else {
        copy->next = *chain;
        *chain = copy;
    }
    // The mark stays until CntLayout has run over the list again.
    if (header) header->flags |= CNT_HEADER_CHANGED;
    if (out) *out = copy;
    return CNT_OK;
}

// True when the address lies in the line's block or in its subtree.
bool CntxHolds(CntLine* line, const char* address) {
    for (; line; line = line->next) {
        const char* start = reinterpret_cast<const char*>(line);
        if (address >= start && address < start + line->used) return true;
        if (CntxHolds(line->child, address)) return true;
    }
    return false;
}

} // namespace

// Bytes are compared unsigned, so those from 0x80 up sort after ASCII. Without case, a to z are
// folded to capitals and nothing else is, which puts the underscore after all the letters. If one
// text is the start of the other, the shorter comes first: AB before ABC.
int CntxCompareKeys(CntField* a, CntField* b, bool noCase) {
    int lengthA = CntTextLength(a);
    int lengthB = CntTextLength(b);
    const auto* textA = reinterpret_cast<const unsigned char*>(CntFieldText(a));
    const auto* textB = reinterpret_cast<const unsigned char*>(CntFieldText(b));
    int common = lengthA < lengthB ? lengthA : lengthB;
    for (int i = 0; i < common; i++) {
        unsigned ca = textA[i];
        unsigned cb = textB[i];
        if (noCase) {
            if (ca >= 'a' && ca <= 'z') ca -= 'a' - 'A';
            if (cb >= 'a' && cb <= 'z') cb -= 'a' - 'A';
        }
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return lengthA == lengthB ? 0 : (lengthA < lengthB ? -1 : 1);
}

// ---------------------------------------------------------------------------------------------
// Building lines

int CntInitRecord(CntLine* line, uint16_t lineFlags, uint32_t userValue) {
    // Clears the structure and the byte after it, which is the end byte of a line without fields.
    // The caller's block must be at least CNT_TEMPLATE_SIZE bytes, as that is the size recorded
    // here and appends fill it without asking for storage.
    memset(line, 0, sizeof(CntLine) + 1);
    line->allocated = CNT_TEMPLATE_SIZE;
    line->used = sizeof(CntLine) + 1;
    line->flags = lineFlags;
    line->userValue = userValue;
    return CNT_OK;
}

int CntAddTextField(CntLine* line, CntLine** out, int fieldFlags, uint32_t value,
                    CntCellCallback callback, const char* text, int length,
                    const COLORREF* colour) {
    *out = line;
    // A null line or text adds nothing and still returns CNT_OK, with out set to the line passed
    // in.
    if (!line || !text) return CNT_OK;
    return CntxAddText(line, out, fieldFlags, value, callback, text, length, colour, nullptr);
}

int CntAddKeyField(CntLine* line, CntLine** out, int fieldFlags, uint32_t value,
                   CntCellCallback callback, const char* text, int length, const COLORREF* colour) {
    *out = line;
    if (!line || !text) return CNT_OK;
    // A line has one key at most; the second attempt leaves the line as it is.
    if (line->flags & CNT_LINE_KEYED) return CNT_HAS_KEY;
    CntField* field = nullptr;
    int rc = CntxAddText(line, out, fieldFlags, value, callback, text, length, colour, &field);
    if (rc) return rc;
    CntLine* target = *out;
    // The key is kept as an offset, not a pointer, so it stays valid when the line grows into
    // another block or is copied into a list. It is taken from the returned line, since the append
    // may have moved it.
    target->keyOffset =
        static_cast<uint16_t>(reinterpret_cast<char*>(field) - reinterpret_cast<char*>(target));
    target->flags |= CNT_LINE_KEYED;
    return CNT_OK;
}

int CntAddKeyFieldNoCase(CntLine* line, CntLine** out, int fieldFlags, uint32_t value,
                         CntCellCallback callback, const char* text, int length,
                         const COLORREF* colour) {
    bool hadKey = line && (line->flags & CNT_LINE_KEYED);
    int rc = CntAddKeyField(line, out, fieldFlags, value, callback, text, length, colour);
    // The flag is set only when this call added the key; a null text also returns CNT_OK but
    // leaves no key behind.
    if (rc == CNT_OK && !hadKey && *out && text) (*out)->flags |= CNT_LINE_KEY_NOCASE;
    return rc;
}

int CntAddButtonField(CntLine* line, CntLine** out, int fieldFlags, uint32_t value, uint32_t value2,
                      CntCellCallback callback) {
    *out = line;
    if (!line) return CNT_OK;
    return CntxAddCell(line, out, CNT_FIELD_BUTTON, fieldFlags, value, value2, callback);
}

int CntAddExpandField(CntLine* line, CntLine** out) {
    *out = line;
    if (!line) return CNT_OK;
    // One expand box per line, as the box stands for the line's single expanded flag, which
    // CntExpandCellProc flips.
    if (line->flags & CNT_LINE_EXPANDABLE) return CNT_HAS_EXPAND;
    int rc = CntxAddCell(line, out, CNT_FIELD_BUTTON,
                         CNT_FIELD_EXPAND | CNT_FIELD_PRESSABLE | CNT_FIELD_FOCUSABLE, 0, 0,
                         CntExpandCellProc);
    // CntLayoutChain looks at a line's children only when this flag is set, so children under a
    // line without it are not displayed.
    if (rc == CNT_OK) (*out)->flags |= CNT_LINE_EXPANDABLE;
    return rc;
}

int CntAddDrawnField(CntLine* line, CntLine** out, uint32_t value, CntCellCallback callback) {
    *out = line;
    if (!line) return CNT_OK;
    // Flat, so CntxDrawCell draws no edge and leaves the look to the callback.
    return CntxAddCell(line, out, CNT_FIELD_DRAWN, CNT_FIELD_FLAT, value, 0, callback);
}

int CntAddDataField(CntLine* line, CntLine** out, uint32_t value) {
    *out = line;
    if (!line) return CNT_OK;
    CntField* field = nullptr;
    // Data entries take no width and are not painted; they carry a value for CntGetRecordData.
    int rc = CntxAppend(line, out, CNT_FIELD_DATA, 0, CNT_DATA_ENTRY, &field);
    if (rc == CNT_OK) field->value = value;
    return rc;
}

// ---------------------------------------------------------------------------------------------
// Lists

int CntInsertRecord(const CntLine* line, CntLine* after, CntHeader* header, CntLine** out) {
    if (!header) return CNT_NO_STORAGE;
    return CntxInsert(line, after, header, &header->first, out);
}

int CntInsertChildRecord(const CntLine* line, CntLine* after, CntHeader* header, CntLine* parent,
                         CntLine** out) {
    // The header may be null here; the line is then inserted without marking a list as changed.
    if (!parent) return CNT_NO_STORAGE;
    return CntxInsert(line, after, header, &parent->child, out);
}

int CntAppendRecord(const CntLine* line, CntHeader* header, CntLine* parent, CntLine* last,
                    CntLine** out) {
    CntLine** chain = parent ? &parent->child : header ? &header->first : nullptr;
    if (!chain || !line) return CNT_NO_STORAGE;
    // Without a last line the new one goes to the head of the chain, so null belongs to an empty
    // chain.
    if (!(line->flags & CNT_LINE_KEYED) || !last) return CntxInsert(line, last, header, chain, out, true);
    // Comparing with the last line alone spares the walk through the chain when lines arrive in
    // order. After M, a P is linked directly, while a C is sent to the search in
    // CntxKeyedPosition.
    bool inOrder = !(last->flags & CNT_LINE_KEYED) ||
                   CntxCompareKeys(CntKeyField(last), CntKeyField(const_cast<CntLine*>(line)),
                                   (line->flags & CNT_LINE_KEY_NOCASE) != 0) <= 0;
    return CntxInsert(line, last, header, chain, out, inOrder);
}

// Walks both chains side by side like a merge, so keyed lines must be in key order in both. For
// old A, C and new A, B, C the A lines match, B is skipped as new, and the C lines match. Both
// lists must still exist, so this runs before the old one is freed.
void CntCarryState(CntControl* control, CntLine* oldLine, CntLine* newLine) {
    while (oldLine && newLine) {
        bool match;
        if ((oldLine->flags & CNT_LINE_KEYED) && (newLine->flags & CNT_LINE_KEYED)) {
            int order = CntxCompareKeys(CntKeyField(oldLine), CntKeyField(newLine),
                                        (newLine->flags & CNT_LINE_KEY_NOCASE) != 0);
            if (order < 0) {
                oldLine = oldLine->next;
                continue;
            }
            if (order > 0) {
                newLine = newLine->next;
                continue;
            }
            match = true;
        } else {
            // Without keys on both sides lines are paired by position and count as the same when
            // their blocks are equally long. Both chains move on either way.
            match = oldLine->used == newLine->used;
        }
        if (match) {
            // The flag is added and not copied, so a new line that was built expanded stays so.
            newLine->flags |= oldLine->flags & CNT_LINE_EXPANDED;
            if (control && oldLine == control->selectedLine) {
                control->selectedLine = newLine;
                control->selectionCarried = 1;
            }
            // Children are compared only below matching parents.
            if (oldLine->child && newLine->child)
                CntCarryState(control, oldLine->child, newLine->child);
        }
        oldLine = oldLine->next;
        newLine = newLine->next;
    }
}

// Returns the line of this very chain whose block or subtree holds the address, so an address deep
// in the tree gives its ancestor here. Addresses of lines and of their fields both work.
CntLine* CntFindLine(CntLine* chain, const void* address) {
    const char* at = static_cast<const char*>(address);
    for (CntLine* line = chain; line; line = line->next) {
        const char* start = reinterpret_cast<const char*>(line);
        if ((at >= start && at < start + line->used) || CntxHolds(line->child, at)) return line;
    }
    return nullptr;
}

namespace {

bool CntxLineData(CntLine* line, uint32_t* value) {
    for (CntField* f = CntFirstField(line); f->type != CNT_FIELD_END; f = CntNextField(f))
        if (f->type == CNT_FIELD_DATA) {
            *value = f->value;
            return true;
        }
    return false;
}

// The data of the line that holds the address: its own first data entry, else that of the
// nearest line above it with one. -1 when the chain does not hold the address, 0 when no line
// on the way has data, 1 with *value.
int CntxDataAt(CntLine* chain, const char* at, uint32_t* value) {
    for (CntLine* line = chain; line; line = line->next) {
        const char* start = reinterpret_cast<const char*>(line);
        bool own = at >= start && at < start + line->used;
        int below = own ? 0 : CntxDataAt(line->child, at, value);
        // -1 sends the search on to the next sibling, while 0 means the address was found below
        // but without data, and then this line's own data is tried.
        if (below < 0) continue;
        if (below > 0) return 1;
        return CntxLineData(line, value) ? 1 : 0;
    }
    return -1;
}

} // namespace

// A child line that carries data of its own reports it (a right click on a queue under its
// queue manager names the queue); lines without data report their parent's, as the top-level
// line's data stands for its whole subtree.
uint32_t CntGetRecordData(CntControl* control, const void* address) {
    // 0 stands for no answer, so a data value of 0 cannot be told apart from it.
    if (!control || !control->header || !address) return 0;
    uint32_t value = 0;
    return CntxDataAt(control->header->first, static_cast<const char*>(address), &value) > 0 ? value
                                                                                             : 0;
}

// Siblings are freed in a loop and children by recursion, so the call depth follows the depth of
// the tree and not its length. The next pointer is read first, as it lies in the block being
// freed.
void CntFreeRecords(CntLine* first) {
    while (first) {
        CntLine* next = first->next;
        CntFreeRecords(first->child);
        CSFreeMem(first);
        first = next;
    }
}

int CntFreeRecordList(CntHeader* header) {
    if (!header) return CNT_OK;
    // The header holds the pointer to the first line, so it is freed last.
    CntFreeRecords(header->first);
    CSFreeMem(header);
    return CNT_OK;
}

// ---------------------------------------------------------------------------------------------
// Colour slots

void CntRefreshSlot(CntColourSlot* slot) {
    if (!slot->variable) return;
    COLORREF now = *slot->variable;
    // The objects are rebuilt when the variable's value has changed or one of them is missing,
    // which covers the first call on a fresh slot and an earlier failed creation.
    if (slot->brush && slot->pen && now == slot->seen) return;
    // GDI does not delete a pen that is selected in a device context, so painting code has to put
    // the old pen back before a refresh.
    if (slot->brush) DeleteObject(slot->brush);
    if (slot->pen) DeleteObject(slot->pen);
    slot->seen = now;
    slot->brush = CreateSolidBrush(now);
    slot->pen = CreatePen(PS_SOLID, 1, now);
}

// Slots are found by the variable's address, not its colour: two variables with the same colour
// take two slots. The address is kept and read again on refresh, so the variable must live on
// after the call.
int CntColourIndex(const COLORREF* colour) {
    if (!colour) return 0;
    for (int i = 0; i < CNT_SHARED_SLOTS; i++) {
        CntColourSlot& slot = CntSharedColours[i];
        if (slot.variable == colour) return i + 1;
        // Slots fill from the front, so the first empty one shows that the variable has none yet.
        if (!slot.variable) {
            slot.variable = colour;
            CntRefreshSlot(&slot);
            return i + 1;
        }
    }
    // With all the slots taken the text gets index 0, which CntxTextSlot turns into the
    // container's text colour.
    return 0;
}
