// The choices of an object dialog's menus that change how it works rather than what it shows:
// the message and compare options of the options word with their check marks, the double
// click on a list entry, "&Prev" and "&Next" of a message's detail, "Make Filter Default" and
// "Reset Column Widths". GUI thread.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "dlgsettings.h"
#include "cs.h"
#include "dlgwin.h"
#include "fields.h"
#include "listarea.h"
#include "listupd.h"
#include "pcfrec.h"
#include "pcftab.h"
#include "csprofile.h"

namespace {

// A queue can be browsed when it is local or an alias.
ConditionRow BrowsableQueueTypes[] = {{20, 1, 0}, {20, 7, 0}, {0, 0, 0}};

// The parameter ids by which PCFStepMessage finds the position field and the message id field in
// the template's field table.
constexpr int32_t DLGO_POSITION = 10033;
constexpr int32_t DLGO_MESSAGE_ID = 10019;

// The fields pane and the list are windows of their own, and the call on the dialog does not ask
// for its children, so each is invalidated separately.
void DlgoRepaint(DialogWords* d) {
    RedrawWindow(d->window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
    if (d->fieldsWindow) InvalidateRect(d->fieldsWindow, nullptr, TRUE);
    if (d->listWindow)
        RedrawWindow(d->listWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

} // namespace

// The search starts from -1, before item 0, so the topmost selected line is found. The item data
// of a line is its ListEntry pointer; no list, no selection or LB_ERR all give null.
ListEntry* PCFFirstSelectedEntry(DialogWords* d) {
    if (!d || !d->listWindow) return nullptr;
    int item = NextSelectedItem(d->listWindow, -1);
    if (item < 0) return nullptr;
    LRESULT data = SendMessageA(d->listWindow, LB_GETITEMDATA, static_cast<WPARAM>(item), 0);
    return data == LB_ERR ? nullptr : reinterpret_cast<ListEntry*>(data);
}

// Gives 1 only for a list dialog whose first selected entry passes the BrowsableQueueTypes
// conditions; other selected entries are not looked at.
int PCFCheckBrowsable(DialogWords* d) {
    if (!d || !PCFIsListDialog(d)) return 0;
    ListEntry* entry = PCFFirstSelectedEntry(d);
    if (!entry) return 0;
    // An entry without a side of its own is taken as one of side A, whose masks and list area then
    // decide.
    DialogSide* side = entry->side ? entry->side : &d->sideA;
    ListArea* area = side->currentArea;
    // The conditions are tested on one source of values: the entry when the side has a list area,
    // otherwise the dialog's record.
    return PCFFieldApplies(d->state, side->mask[0], side->mask[1], d->templ, area,
                           area ? entry : nullptr, area ? nullptr : d->record, nullptr,
                           BrowsableQueueTypes, nullptr) != 0;
}

void PCFSetOption(DialogWords* d, int id) {
    if (!d) return;
    bool list = PCFIsListDialog(d);
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    uint32_t group = 0;
    // Kept so that the costlier steps below run only when a bit really changed; choosing an option
    // already in force only refreshes marks, menu and window.
    uint32_t before = d->options;
    d->options = PCFOptionChange(d->options, id, ctrl, list, &group);
    // Only the bits of the chosen group reach the defaults, so other differences between this
    // dialog and the defaults stay. With group 0x6, defaults 0x9 and options 0x2, the defaults
    // become 0xB.
    DefaultDialogOptions = (DefaultDialogOptions & ~group) | (d->options & group);
    if ((before ^ d->options) & DO_APPLY_ALL) PCFPositionButtons(d, 1);
    // Every option item is marked afresh, not just the chosen one, since one choice may alter the
    // marks of others.
    if (d->menu)
        for (int i = 0; i < PCFOptionMenuIdCount; ++i) {
            int item = PCFOptionMenuIds[i];
            CheckMenuItem(d->menu, static_cast<UINT>(item),
                          MF_BYCOMMAND |
                              (PCFOptionChecked(d->options, item, list) ? MF_CHECKED : 0));
        }
    PCFSetMenu(d);
    if ((id == 735 || id == 736) && before != d->options) PCFDefaultOptionsChanged(d);
    // These choices affect the list's contents, so the list is rebuilt with its columns measured
    // again; 736 both counts as a default change above and rebuilds a list.
    bool relist = (id >= 707 && id <= 712) || (id == 736 && list);
    if (relist && list && before != d->options) {
        PCFUpdateList(nullptr, nullptr, d, 0, 1, nullptr);
        PCFRefreshListView(d);
    }
    DlgoRepaint(d);
}

void PCFListDoubleClick(DialogWords* d) {
    bool alt = GetKeyState(VK_MENU) < 0;
    bool browse = (AppOptions.po & PO_DOUBLE_CLICK_BROWSE) != 0;
    bool switching = (AppOptions.po & PO_DOUBLE_CLICK_PREDEFINED) != 0;
    int command = PCFDoubleClickCommand(d->templ ? d->templ->title : nullptr, browse,
                                        PCFCheckBrowsable(d) != 0, switching, alt);
    // The command is posted, so it runs after the double click has been handled; the lParam names
    // control 1 as its sender.
    PostMessageA(d->window, WM_COMMAND, static_cast<WPARAM>(command),
                 reinterpret_cast<LPARAM>(GetDlgItem(d->window, 1)));
}

void PCFStepMessage(DialogWords* d, bool previous) {
    if (!d || !d->record || !d->templ) return;
    FieldEntry* position =
        PCFFindFieldDef(d->sideA.mask[0], d->sideA.mask[1], d->templ->fields, DLGO_POSITION);
    if (!position) return;
    char text[PCF_FIELD_TEXT_ROOM];
    const char* shown = PCFFieldText(position, d->record, 0, text);
    // An empty position counts as 0.
    int32_t now = shown && shown[0] ? static_cast<int32_t>(strtol(shown, nullptr, 10)) : 0;
    int32_t next = PCFStepPosition(now, previous);
    // A negative result means there is no earlier position; the record is left as it was and
    // nothing is requested.
    if (next < 0) {
        PCFSetStatus(d, "Already at position 0", nullptr, 6);
        return;
    }
    char number[16], error[256] = "";
    snprintf(number, sizeof(number), "%ld", static_cast<long>(next));
    // A non-zero result is a refusal with its reason in error, and returning here keeps the
    // refresh from being issued with the old position.
    if (PCFStoreFieldText(position, d->record, number, 0, 0, error)) {
        PCFSetStatus(d, error, nullptr, 4);
        return;
    }
    // The id of the message shown until now is emptied, so the record no longer pairs it with the
    // new position. A template without that field is accepted.
    if (FieldEntry* id =
            PCFFindFieldDef(d->sideA.mask[0], d->sideA.mask[1], d->templ->fields, DLGO_MESSAGE_ID))
        PCFStoreFieldText(id, d->record, "", 0, 0, error);
    // Command 1 is the dialog's refresh. It must come after both stores, since the command is
    // built from the record.
    PostMessageA(d->window, WM_COMMAND, 1, 0);
    PCFRefreshFieldsView(d);
    if (d->fieldsWindow) InvalidateRect(d->fieldsWindow, nullptr, TRUE);
}

void PCFMakeFilterDefault(DialogWords* d) {
    DialogSettings* s = d ? d->settings : nullptr;
    if (!s || !d->filterWindow) return;
    char text[301] = "";
    GetWindowTextA(d->filterWindow, text, sizeof(text));
    const char* first = text;
    while (*first == ' ' || *first == '\t')
        first++;
    size_t n = strlen(first);
    // Testing n first stops the loop at an all-blank text, before first[n - 1] would reach in
    // front of it. "  a b " is kept as "a b".
    while (n && (first[n - 1] == ' ' || first[n - 1] == '\t'))
        n--;
    // The old text is freed and the pointer cleared before allocating, so a blank filter or a
    // failed allocation leaves no default instead of a freed pointer.
    if (s->defaultFilter) CSFreeMem(s->defaultFilter);
    s->defaultFilter = nullptr;
    if (n) {
        s->defaultFilter = static_cast<char*>(CSGetMem(n + 1));
        if (s->defaultFilter) {
            memcpy(s->defaultFilter, first, n);
            s->defaultFilter[n] = '\0';
        }
    }
    PCFSettingsChanged();
}
