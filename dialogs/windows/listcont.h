// The list contents window ("Change List Contents"): the operator chooses which attributes a
// list dialog shows and in which order. The window's decisions (what the two boxes hold, the
// column list built from them, which dialogs and stored settings take it) are functions of
// their own here, so that they are tested without the window. GUI thread.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "pcfdlg.h"
#include "pcftables.h"

// The commands of the window.
enum : int {
    LISTDLG_CONTENTS = 128,   // list box "List Contents"
    LISTDLG_REMAINING = 129,  // list box "Remaining fields" (sorted)
    LISTDLG_MOVE_RIGHT = 130, // ">>"
    LISTDLG_APPLY = 131,
    LISTDLG_MOVE_LEFT = 132, // "<<"
    LISTDLG_APPLY_ALL = 152,
    LISTDLG_RESET = 118,
    LISTDLG_ALL_RIGHT = 212, // "All >>"
    LISTDLG_ALL_LEFT = 213,  // "<< All"
};

// Sent to a list dialog when its column list changed elsewhere, and to the list contents window
// of that dialog, which then fills its boxes again.
constexpr UINT UM_NEW_LIST = 11375;

// What the opener hands over; ShowListDialog keeps a copy while the window lives.
struct ListDialogBlock {
    HWND* windowSlot;      // the opener's variable holding the open window
    HWND dialogWindow;     // the list dialog, or null for the program-wide form
    int32_t reserved;      // left 0
    DialogTemplate* templ; // the kind
    ListColumn** current;  // the current column list (side A's, or the kind's default list)
    ListColumn* defaults;  // the template's default column list
    ListColumn* newList;   // built by Apply: null when it equals the default list
    uint32_t mask[2];      // decides which attributes are offered
    int32_t* owned;        // whether the current list is owned
    int32_t command;       // LISTDLG_APPLY or LISTDLG_APPLY_ALL
};

// The block of a list dialog's own list contents window: side A's columns, the kind's default
// list, side A's mask.
ListDialogBlock ListDlgBlockOf(DialogWords* dialog, int command);

// The column word of a chosen column, and of the first selected one (which becomes the sort
// column).
constexpr uint16_t LISTDLG_CHOSEN = COL_CHOSEN;
constexpr uint16_t LISTDLG_CHOSEN_SORTED = COL_CHOSEN | COL_SORT_UP;
// The bits of a default column that a built list carries over.
constexpr uint16_t LISTDLG_CARRIED = 0x10 | 0x80 | 0x200 | 0x400;

// The text of a box item: "label (short title)", or the label alone (at most size - 1
// characters).
void ColumnItemText(const AttributeDef* attribute, char* text, size_t size);

// The attributes of the two boxes for a block: the chosen columns of the current list that
// apply to the mask, in order, and the other attributes the kind's detail fields offer (sorting
// is the box's).
void ListDlgContents(const ListDialogBlock* block, std::vector<AttributeDef*>* chosen,
                     std::vector<AttributeDef*>* remaining);

// The column list built from the chosen attributes, in order (firstSelected: the index of the
// first selected one, or -1): every detail field of each attribute's parameter, the sort marks
// of the default list when nothing is selected, the carried bits and the always-carried columns
// of the default list. Null when it equals the default list (or storage ran out: *failed set).
ListColumn* ListDlgBuildColumns(DialogTemplate* templ, const ListColumn* defaults,
                                const std::vector<AttributeDef*>& chosen, int firstSelected,
                                bool* failed);

// True when the two lists name the same attributes with the same words in the same order.
bool ListDlgSameColumns(const ListColumn* a, const ListColumn* b);
// A copy of a column list in storage of its own (null when storage runs out).
ListColumn* ListDlgCopyColumns(const ListColumn* columns);

// Applies a new list (block->newList, already built; block->command says Apply or Apply All):
// the program-wide form makes it the kind's default list; with a dialog its settings, without
// one every location's settings and the program-wide ones; and every open dialog they serve.
// Lock 5 is taken while the dialogs' lists change: reply threads read them.
void ListDlgApplyTo(ListDialogBlock* block);
void ListDlgApplyToLocation(Location* location, ListDialogBlock* block);

// The whole apply step of the window for the chosen attributes: asks first for the
// program-wide Apply All (when confirmations are on), frees an owned current list, builds the
// new list and applies it. False when the operator declined or storage ran out.
bool ListDlgApply(ListDialogBlock* block, const std::vector<AttributeDef*>& chosen,
                  int firstSelected);

// The apply step for a column list made elsewhere (the titles dragged into a new order): the
// list (its storage handed over) becomes the dialog's own as "Apply" makes it, or none when
// it equals the default list.
void ListDlgApplyList(DialogWords* dialog, ListColumn* list);

// Reset: the current list (freed when owned) becomes the default list again; a dialog shows it.
void ListDlgReset(ListDialogBlock* block);

// Rebuilds every side's list area for side A's columns (values of columns that were there are
// kept; a column new to the list is marked as not received). With refresh, a refresh is posted
// when a value is missing. GUI thread.
void PCFRebuildSideAreas(DialogWords* dialog, int refresh);
// One area rebuilt for a column list: null when nothing is to change (the same columns) or
// storage ran out; *missing set when a new column has no value yet.
ListArea* PCFRebuildArea(ListArea* area, const ListColumn* columns, bool* missing);
