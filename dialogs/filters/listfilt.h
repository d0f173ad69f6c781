// A list dialog's filter applied to its list updates (listfilt.cpp). GUI thread only.
#pragma once

#include <cstdint>

struct DialogWords;
struct DialogSide;
struct ListArea;
struct ListEntry;

// A list update's pass over the entries starts: the scan words reset, "_items" set, boxes the
// filter raises held until the pass ends.
void PCFFilterBeginScan(DialogWords* dialog, int32_t items);
// Whether the dialog's filter shows the entry (true when the dialog has none); the filter's
// colours and flags are set on the entry.
bool PCFFilterShows(DialogWords* dialog, ListArea* area, ListEntry* entry, DialogSide* side,
                    int32_t index);
// A pass has ended: true when the filter set "_rescan" in the first pass; the second pass then
// begins ("_scan" 1, "_first" 1).
bool PCFFilterRescan(DialogWords* dialog);
// The update has ended: the filter's output files are closed, the boxes held shown.
void PCFFilterEndScan(DialogWords* dialog);
// The columns of the dialog's list cover the names of its filter: a field the list lacks is
// added (hidden unless the filter marks it "#"), a displayed variable gets a column of its
// own, and columns marked "#" are displayed. With useCurrent the current list's columns are
// marked too. 1 when the list needs a new inquiry for the values of a field.
int PCFCheckVars(DialogWords* dialog, int useCurrent);
// The display marks a filter set are cleared; 1 when there were any.
int FilterClearDisplay(DialogWords* dialog);

// The level of a filter's own error texts in the status line: kept in the history, and not
// replaced by the end-of-request text that follows a list.
constexpr uint32_t PCF_FILTER_ERROR_LEVEL = 0x81;
// The filter field's drop-down is filled with the dialog kind's filter history, newest first;
// the text in the field stays.
void PCFSetFilterValues(DialogWords* dialog);
// A named filter changed: a dialog whose filter includes it compiles and applies it again.
int PCFFilterChanged(DialogWords* dialog, const char* name);
// The dialog ends: its filter state goes, output files closed.
void PCFFreeDialogFilter(DialogWords* dialog);
