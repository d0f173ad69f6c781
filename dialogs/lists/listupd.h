// The list update: which entries of a dialog's list areas are shown, the display text and the
// sort key of every cell, the collated key each shown entry is listed by, and the rebuild of
// the list box that keeps the operator's selection, caret and first visible line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "listarea.h"
#include "pcfdlg.h"

// The character table the keys are collated through: digits before the six characters from
// '[' to '`', those before letters, each lower-case letter just before its upper-case one.
extern const std::array<uint8_t, 256> SortCollation;

// Key texts are cut to this many characters.
constexpr size_t PCF_KEY_LIMIT = 249;

// Whether an attribute holds a password, whose value shows as its mask and never as its text
// (an operator may add its column).
bool PCFAttributeSecret(const AttributeDef* attribute);
// The display text of a cell: false when the cell has none (no value, or a type shown without
// text). measured is false for a value the columns are not sized by. secret is what
// PCFAttributeSecret gives for the attribute, -1 to have it looked up (a caller going over
// many cells of one column looks it up once).
bool PCFCellText(const DialogWords* dialog, const AttributeDef* attribute,
                 const ListFieldView& field, std::string* text, bool* measured, int secret = -1);
// The sort key text of a cell (the key of an absent value sorts first); second receives the
// second key of the types that have one.
void PCFCellKey(const AttributeDef* attribute, const ListFieldView& field, std::string* key,
                std::string* second, int secret = -1);
// The text the list box orders entries by: the first key, a blank and the second key when
// there is one, collated, ended by a byte below every collated character, each byte inverted
// for descending order.
void PCFCollateKey(const std::string& first, const std::string* second, bool descending,
                   std::string* out);
// The same appended to out.
void PCFAppendCollatedKey(const std::string& first, const std::string* second, bool descending,
                          std::string* out);
// The labels of an attribute's value-table rows sharing bits with the value, ',' between
// them, bits no row names as "0x%X". Returns the text's length.
int FormatFlagNames(int32_t value, const AttributeDef* attribute, char* out, size_t size);

// The list dialogs' filter as the list update runs it (listfilt.h). Set by the filter field
// when it first applies a filter, so that what links the list update alone filters nothing.
// Owner: the GUI thread.
struct PCFListFilterHooks {
    void (*beginScan)(DialogWords* dialog, int32_t items);
    bool (*shows)(DialogWords* dialog, ListArea* area, ListEntry* entry, DialogSide* side,
                  int32_t index);
    // A pass has ended: true when the filter asked for a second pass, which then begins.
    bool (*rescan)(DialogWords* dialog);
    void (*endScan)(DialogWords* dialog);
};
extern PCFListFilterHooks PCFListFilter;

// Whether an entry is shown by the dialog's compare options and "Hide System Objects" (the
// filter is applied apart).
bool PCFEntryShownByOptions(const DialogWords* dialog, ListArea* area, ListEntry* entry);
// True when the two entries have name fields of the same length and bytes.
bool PCFSameEntryName(ListEntry* a, ListEntry* b);
// True when the two entries show the same object: the same name, or for entries without a
// name field (messages) the same fields.
bool PCFSameEntry(ListEntry* a, ListEntry* b);

// Character widths of a font, for measuring cells without a call per cell.
struct PCFTextMeasure {
    int widths[256];
    int Width(const char* text, size_t n) const;
};

// One shown entry of a list update, in list order.
struct PCFListRow {
    uint32_t key; // where the row's key starts in the keys of its PCFListRows
    ListEntry* entry;
    bool select;
    bool caret;
    // A digest of what the row shows: its entry's flags and colours and the bytes of its
    // displayed cells (their texts follow from those in the rows' context).
    uint64_t content;
    uint32_t ordinal; // the entry's place among the entries listed (over all sides)
    // The cells (bit c for column c) whose field or entry differs from the entry with the same
    // ordinal in the last update with a memo; every bit when that is not known.
    uint64_t changedCells;
};

// The rows of a list update and their keys, each ended by a NUL, in one buffer (a key holds
// no NUL of its own), so that a refresh makes no text per row.
struct PCFListRows {
    std::vector<PCFListRow> rows;
    std::string keys;
    // What the rows' texts and widths depend on besides the entries' bytes (the columns, the
    // options, the fonts' widths), as a digest: rows of two updates with other contexts may
    // show other texts for the same content.
    uint64_t context = 0;
    const char* Key(size_t i) const { return keys.data() + rows[i].key; }
    size_t size() const { return rows.size(); }
};

// What a shown entry gave in a list update: its key, digest and cells' widths, with the bytes
// of the entry it was made from (flags, colours and fields).
struct PCFRowMemoEntry {
    uint32_t raw = 0; // where the entry's bytes start in PCFRowMemo::raw
    uint32_t key = 0; // where its collated key starts in PCFRowMemo::keys (without the NUL)
    uint16_t rawSize = 0;
    uint16_t keyLength = 0;
    bool made = false;
    uint64_t content = 0;
};
// What one cell gave: its part in the column widths (what it grows them to, and whether it
// shows content).
struct PCFCellMemo {
    uint16_t chars, screen, print;
    uint8_t measured; // the cell is sized by
    uint8_t shows;    // the cell counts as content once its column has a width
};

// The shown entries of the last list update by their ordinal, so that the next one formats and
// measures only the entries whose bytes changed, and of those only the cells that changed. It holds
// while the columns, the fonts' widths and the options the texts depend on stay the same (context).
struct PCFRowMemo {
    uint64_t context = 0;
    int columns = 0;
    std::vector<PCFRowMemoEntry> entries;
    std::vector<PCFCellMemo> cells; // entry ordinal x columns
    std::string raw, keys;
    // The storage the next update fills, swapped with the above when it is done.
    std::vector<PCFRowMemoEntry> nextEntries;
    std::vector<PCFCellMemo> nextCells;
    std::string nextRaw, nextKeys;
};

// One pass over the dialog's sides: the shown entries with their keys, selection and caret
// marks, the counts kept in the dialog, and with a measure the column and heading widths of
// the layout area (screen, and print when print is given). selectedChains holds for each side
// the entries selected before (linked in ascending index); caretIndex is the caret entry's
// index or -1. The rows come back in list order. With a memo, an entry whose bytes are those
// of the same entry of the last update takes its key, digest and widths from there, and a cell
// whose field is as it was takes its digest and widths; the memo is then brought to this
// update.
void PCFBuildListRows(DialogWords* dialog, const PCFTextMeasure* screen,
                      const PCFTextMeasure* print, int caretIndex, PCFListRows* rows,
                      PCFRowMemo* memo = nullptr);

// The sort keys an entry carries of its own (set by its filter): false when it has none.
bool PCFEntryOwnKeys(const ListEntry* entry, std::string* first, std::string* second,
                     bool* haveSecond, bool* descending);

// Frees what the list update keeps between calls for the dialog.
void PCFFreeListCache(DialogWords* dialog);
