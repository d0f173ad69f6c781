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
// The pass has ended: the boxes held during it are shown.
void PCFFilterEndScan(DialogWords* dialog);
// A named filter changed: a dialog whose filter includes it compiles and applies it again.
int PCFFilterChanged(DialogWords* dialog, const char* name);
// The dialog ends: its filter state goes, output files closed.
void PCFFreeDialogFilter(DialogWords* dialog);
