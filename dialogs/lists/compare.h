// The comparison of two queue managers' lists of one object kind: both sides' completed list
// areas merged by object name into one area, each entry marked as on A only, on B only, equal
// or differing, and every differing cell and column marked.
#pragma once

#include <cstdint>
#include <vector>

#include "listarea.h"

// The two columns the merged area adds: the compare status before side A's columns and the
// side column between the two sides' columns.
extern AttributeDef CompareStatusColumn;
extern AttributeDef CompareSideColumn;
constexpr int16_t PCF_FT_COMPARE_STATUS = 20;
constexpr int16_t PCF_FT_COMPARE_SIDE = 21;
constexpr uint16_t CMP_STATUS_COLUMN_WORD = 0x882;
constexpr uint16_t CMP_SIDE_COLUMN_WORD = 0x982;

// The compare status of a merged entry (its status field's value).
enum : int32_t {
    CMP_EQUAL = 10,
    CMP_DIFFERENT = 20,
    CMP_ONLY_B = 30,
    CMP_ONLY_A = 40,
};

// A cell whose value differs from the other side's.
constexpr uint16_t LF_DIFFERS_OTHER = 0x4;
// Column words: a column expected to differ (from the template's column list), a column of the
// merged area with a difference in some entry, a source column without a counterpart.
constexpr uint16_t COL_EXPECTED_TO_DIFFER = 0x200;
constexpr uint16_t COL_HAS_DIFFERENCE = 0x1000;
constexpr uint16_t COL_NO_COUNTERPART = 0x2000;
// The area flag of a merged area.
constexpr uint16_t LA_MERGED = 0x4;

// The entries of an area in ascending name order, equal names in their stored order. false
// when an entry of an area of several has no name field (the side then counts as empty).
bool PCFSortEntriesByName(ListArea* area, std::vector<ListEntry*>* sorted);
// Compares two names: bytes unsigned over the shorter length, then the shorter first.
int PCFCompareNames(const uint8_t* a, uint32_t aLength, const uint8_t* b, uint32_t bLength);
// Pairs two column lists by parameter id, setting or clearing COL_NO_COUNTERPART on each.
void PCFMatchColumns(ListColumnCopy* a, int nA, ListColumnCopy* b, int nB);
// Writes the empty fields of one side's n columns at out; the first name column (type 5) takes a
// copy of nameField when there is one. Returns the bytes written (out null: only counts).
int32_t PCFEmptySideFields(int n, const uint8_t* nameField, const ListColumnCopy* columns,
                           uint8_t* out);
// Merges two completed areas into a new one (CSGetMem); the source areas' column copies get
// their counterpart marks. Null when storage runs out or a merged entry would not fit its
// 16-bit length.
ListArea* PCFMergeCompareAreas(ListArea* a, ListArea* b);

// A compare dialog's side has completed its list (GUI thread): the area becomes the side's
// compare area (the side's earlier one is freed) and, once both sides hold one, the merged area
// becomes side A's list. The merge runs here, on the GUI thread, holding no reply lock.
void PCFCompareSideComplete(DialogWords* dialog, DialogSide* side, ListArea* area);
// Merges the two compare areas and shows the result as side A's list; nothing changes when
// storage runs out (the previous comparison stays shown).
void PCFCompareLists(DialogWords* dialog);
