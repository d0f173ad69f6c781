// The decisions of the list contents window: what its two boxes offer, the column list built
// from the chosen attributes, and where an applied list goes (the dialog that asked, every open
// dialog of the kind with the stored list, or the kind's default list). GUI thread; the
// dialogs' column lists change under lock 5, which the reply threads hold while they read them.
#include "listcont.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "dlghooks.h"
#include "dlgsettings.h"
#include "cs.h"
#include "cstree.h"
#include "dlgwin.h"
#include "location.h"
#include "pcftab.h"
#include "csprofile.h"
#include "winutil.h"

namespace {

FieldEntry* LcxDetailFields(const DialogTemplate* templ) {
    return templ->detailFields ? templ->detailFields : templ->fields;
}

bool LcxAttributeApplies(const AttributeDef* a, const uint32_t mask[2]) {
    return PCFRowApplies(a->validMask, a->excludedMask, mask[0], mask[1]);
}

// The live default list of the block's kind: the built-in list for the program-wide form (whose
// current list is the kind's default list itself), else the kind's default list.
ListColumn* LcxDefaults(const ListDialogBlock* block) {
    ListLayout* layout = block->templ ? block->templ->listLayout : nullptr;
    if (!layout) return nullptr;
    if (!block->dialogWindow) return layout->referenceColumns;
    return layout->defaultColumns;
}

// The settings of the kind for a location (null: program-wide), without making them.
DialogSettings* LcxFindSettings(DialogTemplate* templ, Location* location) {
    CSTreeNode* tree = location ? location->dialogSettings : GlobalDialogSettings;
    char key[DLG_TITLE_SIZE] = {};
    size_t n = strlen(templ->title);
    if (n + 1 > DLG_TITLE_SIZE) return nullptr;
    memcpy(key, templ->title, n);
    return reinterpret_cast<DialogSettings*>(CSTreeFind(tree, key, DLG_TITLE_SIZE));
}

// Every side of a dialog takes side A's list (a side's own list goes). A list request under
// way was storing its replies for the list that went: it is dropped (its later replies find
// nothing), and true says that the list must ask again.
bool LcxSidesFollow(DialogWords* d) {
    DialogSide* sides[] = {&d->sideA, &d->sideB};
    std::vector<DialogSide*> all(sides, sides + 2);
    for (DialogSide* s = d->sides; s; s = s->next)
        if (s != &d->sideA && s != &d->sideB) all.push_back(s);
    bool dropped = false;
    for (DialogSide* s : all) {
        if (s != &d->sideA && s->columns != d->sideA.columns) {
            if (s->columnsOwned && s->columns) CSFreeMem(s->columns);
            s->columns = d->sideA.columns;
            s->columnsOwned = 0;
        }
        if (!s->pendingArea && !(s->sideFlags & SIDE_LIST_REQUEST)) continue;
        PCFPurgeRequests(d, s);
        if (s->pendingArea) CSFreeMem(s->pendingArea);
        s->pendingArea = nullptr;
        s->sideFlags &= ~SIDE_LIST_REQUEST;
        dropped = true;
    }
    return dropped;
}

void LcxTellChanged(DialogWords* d, bool ask) {
    if (d->window) PostMessageA(d->window, UM_NEW_LIST, 1, 0);
    if (d->window && ask) PostMessageA(d->window, WM_COMMAND, 1, 0);
    if (d->listDialog && IsWindow(d->listDialog)) PostMessageA(d->listDialog, UM_NEW_LIST, 0, 0);
}

// Sets a dialog's side A list (freeing the one it owned) and makes the other sides follow.
void LcxTake(DialogWords* d, ListColumn* columns, bool owned) {
    if (d->sideA.columnsOwned && d->sideA.columns && d->sideA.columns != columns)
        CSFreeMem(d->sideA.columns);
    d->sideA.columns = columns;
    d->sideA.columnsOwned = owned ? 1 : 0;
    bool dropped = LcxSidesFollow(d);
    LcxTellChanged(d, dropped);
}

// Dialogs of the kind that use a list about to be freed (a kind's default list that another
// takes the place of) take its replacement.
void LcxRetarget(DialogTemplate* templ, const ListColumn* gone, ListColumn* replacement) {
    if (!gone) return;
    for (DialogWords* d = OpenDialogList; d; d = d->next)
        if (d->templ == templ && !d->sideA.columnsOwned && d->sideA.columns == gone)
            LcxTake(d, replacement, false);
}

// Steps 2 and 7 of the apply: a dialog's own list goes (the default list stands in until the
// new one is taken), then the new list is applied.
void LcxApplyNew(ListDialogBlock* block, ListColumn* list) {
    CSLock(CS_LOCK_REPLIES);
    if (block->current && block->owned && *block->owned && block->dialogWindow) {
        // The dialog's own list goes; the default list stands in until the new one is taken.
        ListColumn* gone = *block->current;
        *block->current = block->defaults;
        *block->owned = 0;
        DialogWords* own = PCFDialogOf(block->dialogWindow);
        // (A request it drops is asked again when the new list is taken.)
        if (own && LcxSidesFollow(own)) PostMessageA(own->window, WM_COMMAND, 1, 0);
        if (gone != list) CSFreeMem(gone);
    }
    block->newList = list;
    ListDlgApplyTo(block);
    CSUnlock(CS_LOCK_REPLIES);
}

} // namespace

ListDialogBlock ListDlgBlockOf(DialogWords* d, int command) {
    ListDialogBlock b = {};
    b.windowSlot = &d->listDialog;
    b.dialogWindow = d->window;
    b.templ = d->templ;
    b.current = &d->sideA.columns;
    b.defaults = d->templ->listLayout ? d->templ->listLayout->defaultColumns : nullptr;
    b.mask[0] = d->sideA.mask[0];
    b.mask[1] = d->sideA.mask[1];
    b.owned = &d->sideA.columnsOwned;
    b.command = command;
    return b;
}

void ColumnItemText(const AttributeDef* a, char* text, size_t size) {
    if (!size) return;
    const char* label = a && a->label ? a->label : "";
    if (a && a->columnTitle && a->columnTitle[0])
        snprintf(text, size, "%s (%s)", label, a->columnTitle);
    else
        snprintf(text, size, "%s", label);
}

void ListDlgContents(const ListDialogBlock* block, std::vector<AttributeDef*>* chosen,
                     std::vector<AttributeDef*>* remaining) {
    chosen->clear();
    remaining->clear();
    if (!block || !block->templ) return;
    const ListColumn* current = block->current ? *block->current : nullptr;
    int32_t previous = 0;
    for (int i = 0; current && current[i].attribute; ++i) {
        AttributeDef* a = current[i].attribute;
        if (!(current[i].columnWord & COL_CHOSEN) || !LcxAttributeApplies(a, block->mask)) continue;
        if (!chosen->empty() && a->parameterId == previous) continue;
        chosen->push_back(a);
        previous = a->parameterId;
    }
    previous = 0;
    for (FieldEntry* f = LcxDetailFields(block->templ); f && f->attribute; ++f) {
        AttributeDef* a = f->attribute;
        int32_t id = a->parameterId;
        bool repeat = f != LcxDetailFields(block->templ) && id == previous;
        previous = id;
        if (a->fieldType == PCF_FT_NAME_LIST || a->fieldType == PCF_FT_CONSTANT ||
            a->fieldType == PCF_FT_CONSTANT_LIST)
            continue;
        if (f->flags & (PCF_FE_HIDDEN | PCF_FE_NOT_PRINTED | PCF_FE_NO_STORAGE_HIDDEN)) continue;
        if (!PCFRowApplies(f->validMask, f->excludedMask, block->mask[0], block->mask[1]) ||
            !LcxAttributeApplies(a, block->mask) || repeat)
            continue;
        bool listed = false;
        for (int i = 0; current && current[i].attribute && !listed; ++i)
            listed =
                (current[i].columnWord & COL_CHOSEN) && current[i].attribute->parameterId == id;
        if (!listed) remaining->push_back(a);
    }
}

bool ListDlgSameColumns(const ListColumn* a, const ListColumn* b) {
    if (a == b) return true;
    if (!a || !b) return false;
    int i = 0;
    for (; a[i].attribute && b[i].attribute; ++i)
        if (a[i].attribute != b[i].attribute || a[i].columnWord != b[i].columnWord) return false;
    return !a[i].attribute && !b[i].attribute;
}

ListColumn* ListDlgCopyColumns(const ListColumn* columns) {
    int n = PCFColumnCount(columns);
    auto* copy = static_cast<ListColumn*>(CSGetMem(sizeof(ListColumn) * size_t(n + 1)));
    if (!copy) return nullptr;
    if (n) memcpy(copy, columns, sizeof(ListColumn) * size_t(n));
    copy[n] = {nullptr, 0};
    return copy;
}

ListColumn* ListDlgBuildColumns(DialogTemplate* templ, const ListColumn* defaults,
                                const std::vector<AttributeDef*>& chosen, int firstSelected,
                                bool* failed) {
    *failed = false;
    FieldEntry* detail = LcxDetailFields(templ);
    // Room for every field of every chosen parameter and every default column.
    size_t room = static_cast<size_t>(PCFColumnCount(defaults)) + 1;
    for (AttributeDef* a : chosen)
        for (FieldEntry* f = detail; f && f->attribute; ++f)
            if (f->attribute->parameterId == a->parameterId) room++;
    auto* list = static_cast<ListColumn*>(CSGetMem(sizeof(ListColumn) * room));
    if (!list) {
        *failed = true;
        return nullptr;
    }
    size_t n = 0;
    for (size_t i = 0; i < chosen.size(); ++i) {
        uint16_t word =
            static_cast<int>(i) == firstSelected ? LISTDLG_CHOSEN_SORTED : LISTDLG_CHOSEN;
        for (FieldEntry* f = detail; f && f->attribute; ++f)
            if (f->attribute->parameterId == chosen[i]->parameterId &&
                f->attribute->fieldType != PCF_FT_NAME_LIST)
                list[n++] = {f->attribute, word};
    }
    list[n] = {nullptr, 0};
    if (firstSelected < 0) DialogShell.mergeColumnFlags(defaults, list);
    for (int d = 0; defaults && defaults[d].attribute; ++d) {
        uint16_t carried = defaults[d].columnWord & LISTDLG_CARRIED;
        bool found = false;
        for (size_t i = 0; i < n; ++i) {
            if (list[i].attribute != defaults[d].attribute) continue;
            list[i].columnWord |= carried;
            found = true;
        }
        if (!found && (defaults[d].columnWord & COL_MANDATORY)) {
            list[n++] = {defaults[d].attribute, carried};
            list[n] = {nullptr, 0};
        }
    }
    if (ListDlgSameColumns(list, defaults)) {
        CSFreeMem(list);
        return nullptr;
    }
    return list;
}

void ListDlgApplyToLocation(Location* location, ListDialogBlock* block) {
    DialogTemplate* templ = block->templ;
    DialogWords* own = block->dialogWindow ? PCFDialogOf(block->dialogWindow) : nullptr;
    bool all = block->command == LISTDLG_APPLY_ALL;
    DialogSettings* s = own ? own->settings : LcxFindSettings(templ, location);
    if (all && s) {
        if (own) {
            if (s->columns && s->columns != block->newList) CSFreeMem(s->columns);
            s->columns = block->newList;
            block->newList = nullptr; // the settings own it now
        } else if (s->columns) {
            CSFreeMem(s->columns);
            s->columns = nullptr;
        }
    }
    ListColumn* defaults = templ->listLayout ? templ->listLayout->defaultColumns : nullptr;
    for (DialogWords* d = OpenDialogList; d; d = d->next) {
        if (d->templ != templ || (d->settings != s && d != own)) continue;
        if (!own && s == nullptr && d->sideA.location != location) continue;
        ListColumn* stored = s && s->columns ? s->columns : defaults;
        if (!all) {
            if (d != own) continue;
            if (block->newList) {
                LcxTake(d, block->newList, true);
                block->newList = nullptr; // the dialog owns it now
            } else {
                LcxTake(d, stored, false);
            }
        } else {
            LcxTake(d, stored, false);
        }
    }
}

void ListDlgApplyTo(ListDialogBlock* block) {
    DialogTemplate* templ = block->templ;
    ListLayout* layout = templ->listLayout;
    CSLock(CS_LOCK_REPLIES);
    if (!block->dialogWindow && layout) {
        // The program-wide form: the new list is the kind's default list.
        ListColumn* old = layout->defaultColumns;
        ListColumn* now = block->newList ? block->newList : layout->referenceColumns;
        layout->defaultColumns = now;
        layout->replaced = block->newList ? 1 : 0;
        block->newList = nullptr;
        LcxRetarget(templ, old, now);
        if (old != now && old != layout->referenceColumns) CSFreeMem(old);
    }
    if (block->dialogWindow) {
        DialogWords* own = PCFDialogOf(block->dialogWindow);
        if (own && !(templ->flags & PCF_TF_SYSTEM))
            ListDlgApplyToLocation(own->sideA.location, block);
        else if (own)
            ListDlgApplyToLocation(nullptr, block);
    } else {
        if (!(templ->flags & PCF_TF_SYSTEM))
            for (CSTreeNode* n = CSTreeFirst(LocationTree); n; n = n->next)
                ListDlgApplyToLocation(reinterpret_cast<Location*>(n), block);
        ListDlgApplyToLocation(nullptr, block);
    }
    // A list no dialog or setting took is not kept.
    if (block->newList) CSFreeMem(block->newList);
    block->newList = nullptr;
    CSUnlock(CS_LOCK_REPLIES);
}

bool ListDlgApply(ListDialogBlock* block, const std::vector<AttributeDef*>& chosen,
                  int firstSelected) {
    if (!block || !block->templ || !block->templ->listLayout) return false;
    if (block->command == LISTDLG_APPLY_ALL && !block->dialogWindow &&
        (AppOptions.settings & SET_CONFIRMS)) {
        char action[200];
        snprintf(action, sizeof(action), "change all %s dialogs for all locations",
                 block->templ->title);
        if (ConfirmAction(nullptr, false, action) != 1) return false;
    }
    block->defaults = LcxDefaults(block);
    bool failed = false;
    ListColumn* list =
        ListDlgBuildColumns(block->templ, block->defaults, chosen, firstSelected, &failed);
    if (failed) return false;
    LcxApplyNew(block, list);
    return true;
}

void ListDlgApplyList(DialogWords* dialog, ListColumn* list) {
    if (!dialog || !dialog->templ || !dialog->templ->listLayout || !dialog->window) {
        if (list) CSFreeMem(list);
        return;
    }
    ListDialogBlock block = ListDlgBlockOf(dialog, LISTDLG_APPLY);
    if (list && ListDlgSameColumns(list, block.defaults)) {
        CSFreeMem(list);
        list = nullptr;
    }
    LcxApplyNew(&block, list);
}

void ListDlgReset(ListDialogBlock* block) {
    if (!block || !block->templ || !block->templ->listLayout || !block->current) return;
    ListLayout* layout = block->templ->listLayout;
    CSLock(CS_LOCK_REPLIES);
    if (!block->dialogWindow) {
        ListColumn* old = layout->defaultColumns;
        layout->defaultColumns = layout->referenceColumns;
        layout->replaced = 0;
        LcxRetarget(block->templ, old, layout->referenceColumns);
        if (old != layout->referenceColumns) CSFreeMem(old);
    } else if (DialogWords* own = PCFDialogOf(block->dialogWindow)) {
        // The dialog shows the default list at once, so that what it lists and what the boxes
        // say stay the same.
        LcxTake(own, layout->defaultColumns, false);
    }
    block->defaults = LcxDefaults(block);
    CSUnlock(CS_LOCK_REPLIES);
}
