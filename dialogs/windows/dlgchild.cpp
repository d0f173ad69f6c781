// The child windows of an object dialog made from its template: the pop-up menu of options and
// actions, the action buttons, the status line, the panes, list and filter field of a list
// dialog, and the fields window; the buttons placed and relabelled, and the actions enabled by
// the selection and the record. GUI thread.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bagsplit.h"
#include "cs.h"
#include "cstrace.h"
#include "defobj.h"
#include "datapane.h"
#include "dlghooks.h"
#include "dlgwin.h"
#include "qmlist.h"
#include "listarea.h"
#include "listctl.h"
#include "location.h"
#include "pcfcmd.h"
#include "pcfrec.h"
#include "pcfreply.h"
#include "pcftab.h"
#include "csprofile.h"
#include "tbctl.h"
#include "winutil.h"

namespace {

// Sent with CB_LIMITTEXT to the filter, status and command combo boxes, so it bounds what the
// operator can type into them, in characters.
constexpr int DLGH_TEXT_LIMIT = 300;

// Separator rows are ruled out by their id before the masks are read, so a caller gets true only
// for a row that can have a button or a command. The masks tested are those of side A, whatever
// entry is selected in a list.
bool DlghActionApplies(DialogWords* dialog, DialogAction* a) {
    return a->actionId != PCF_ACTION_SEPARATOR_ID &&
           PCFRowApplies(a->validMask, a->excludedMask, dialog->sideA.mask[0],
                         dialog->sideA.mask[1]);
}

// Makes a child at position 0,0 with no size; the layout functions place it later. Callers add
// WS_VISIBLE themselves where the child may show at once. For a child window the menu argument of
// CreateWindowExA carries the control id, which GetDlgItem later finds it by. The dialog travels
// as the creation parameter. On failure the error has already been shown, so a caller has only to
// return.
HWND DlghChild(DialogWords* dialog, HWND parent, const char* cls, const char* text, DWORD style,
               int id, const char* failure) {
    HWND w = CreateWindowExA(0, cls, text, WS_CHILD | style, 0, 0, 0, 0, parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                             GetModuleHandleA(nullptr), dialog);
    // Shown before any other system call is made, since a later call could overwrite the last
    // error that explains the failure.
    if (!w) ShowLastError(failure);
    return w;
}

// The options menu rows from row on, into menu, up to the end of its sub-menu. Returns the row
// after the sub-menu's end. A separator goes in only between two items of one menu; an empty
// sub-menu is dropped.
int DlghOptionsMenu(DialogWords* dialog, HMENU menu, int row, bool* any) {
    bool list = PCFIsListDialog(dialog);
    uint32_t tf = dialog->templ->flags;
    const char* title = dialog->templ->title;
    bool separatorDue = false;
    *any = false;
    while (row < PCF_OPTIONS_ROWS) {
        // The row number moves on before the row is examined, so a return at the end row already
        // hands back the row after it, and the caller one level up carries on from there.
        const PCFOptionsRow& r = PCFOptionsMenuRows[row++];
        bool applies = PCFOptionsRowApplies(r.flags, tf, list,
                                            FindDefaultObjectsEntry(dialog->templ), title);
        if (r.flags & OMR_END) {
            if (applies || !(r.flags & (OMR_COMPARE | OMR_LIST))) return row;
            return row;
        }
        // The separator is noted, not added: it is written just before the next item that really
        // appears. Taking the value of any means none leads the menu, several in a row count as
        // one, and one with nothing after it is never written.
        if (r.flags & OMR_SEPARATOR) {
            separatorDue = *any;
            continue;
        }
        if (r.flags & OMR_SUBMENU) {
            // The sub-menu is filled even when its own row does not apply, because the recursive
            // call is what carries row past the sub-menu's rows. Skipping the call would put those
            // rows into this menu instead.
            HMENU sub = CreatePopupMenu();
            bool subAny = false;
            row = DlghOptionsMenu(dialog, sub, row, &subAny);
            if (!applies || !subAny) {
                // This sub-menu was never appended, so nothing else would free it. Once
                // AppendMenuA has attached a sub-menu, it is destroyed together with its parent
                // menu.
                DestroyMenu(sub);
                continue;
            }
            if (separatorDue) AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
            separatorDue = false;
            AppendMenuA(menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(sub), r.label);
            *any = true;
            continue;
        }
        // A row is dropped here before a due separator is written, so the separator waits for the
        // next item that passes.
        if (!applies || !DialogShell.isMenuAllowed(r.id)) continue;
        if (separatorDue) AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        separatorDue = false;
        AppendMenuA(menu, MF_STRING, static_cast<UINT_PTR>(r.id), r.label);
        *any = true;
    }
    return row;
}

// Where the template's actions go in the menu: the menu being filled (the top one, or a
// sub-menu while one is open), and whether a separator is due before its next item.
struct DlghMenuFill {
    HMENU top;
    HMENU sub = nullptr;       // the open sub-menu, appended to the top when it closes
    char subLabel[200] = "";   // its name
    bool subSeparator = false; // a separator goes before it in the top menu
    bool separatorDue = false; // in the menu being filled
    HMENU Target() const { return sub ? sub : top; }
    // A separator only between two items of one menu: never first, never doubled.
    void Separator() { separatorDue = GetMenuItemCount(Target()) > 0; }
    // Writes the separator that is due, then the item, to whichever menu is being filled. Items
    // should be added through here, since a direct append would leave separatorDue set and put the
    // line in the wrong place.
    void Item(UINT id, const char* text) {
        if (separatorDue) AppendMenuA(Target(), MF_SEPARATOR, 0, nullptr);
        separatorDue = false;
        AppendMenuA(Target(), MF_STRING, id, text);
    }
    // Sub-menus are one level deep: opening one closes the one before. The separator due in the
    // top menu is kept in subSeparator, because separatorDue now starts afresh for the sub-menu's
    // own items.
    void Open(const char* label) {
        Close();
        sub = CreatePopupMenu();
        // The name is copied because it is needed only at Close, when the label buffer of the row
        // that opened the sub-menu is gone. Names over 199 characters are cut.
        snprintf(subLabel, sizeof(subLabel), "%s", label);
        subSeparator = separatorDue;
        separatorDue = false;
    }
    // An empty sub-menu is dropped.
    void Close() {
        // Called with nothing open too, from Open and after the last row, so that case does
        // nothing.
        if (!sub) return;
        HMENU done = sub;
        sub = nullptr;
        // A separator still due inside the sub-menu is dropped, so that it neither ends the
        // sub-menu nor leaks into the top menu.
        separatorDue = false;
        if (GetMenuItemCount(done) <= 0) {
            DestroyMenu(done);
            return;
        }
        if (subSeparator && GetMenuItemCount(top) > 0) AppendMenuA(top, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(top, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(done), subLabel);
    }
};

// One row of the template's actions: its button, and its item in the menu being filled. False
// when its button could not be made.
bool DlghActionRow(DialogWords* dialog, DialogAction* a, DlghMenuFill* fill, bool* defaultMade) {
    char label[200];
    const char* text = PCFActionLabel(a, dialog, label, sizeof(label));
    // Rows with the separator id make no button and no item; they only steer the fill. The
    // sub-menu flag is tested first, so a row carrying both flags opens a sub-menu.
    if (a->actionId == PCF_ACTION_SEPARATOR_ID) {
        if (a->flags & PCF_AF_SUBMENU)
            fill->Open(text);
        else if (a->flags & PCF_AF_SEPARATOR)
            fill->Separator();
        return true;
    }
    // An action not allowed at this location is left out without counting as a failure, so the
    // remaining rows are still made.
    if (!PCFActionAllowed(dialog->sideA.location, a)) return true;
    if (a->flags & PCF_AF_BUTTON) {
        DWORD style = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
        // A dialog gets one default button. The first allowed row with the flag takes it and sets
        // defaultMade, which lives in DlghActions across the rows; a later row with the flag
        // becomes an ordinary push button.
        if ((a->flags & PCF_AF_DEFAULT) && !*defaultMade) {
            style = WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON;
            *defaultMade = true;
        }
        if (!DlghChild(dialog, dialog->window, "BUTTON", text, style, a->actionId,
                       "WinCreateWindow failed: BUTTON"))
            return false;
    }
    if (a->flags & PCF_AF_BUTTON_ONLY) return true;
    fill->Item(a->actionId, text);
    if (a->flags & PCF_AF_SEPARATOR) fill->Separator();
    return true;
}

// The buttons and menu items of the template's actions, after the options rows: a row with
// flag 0x80 asks for a separator before the next item, one with 0x80000 opens a sub-menu named
// by its label that takes the rows after it up to the one with 0x100000.
bool DlghActions(DialogWords* dialog, HMENU menu) {
    DlghMenuFill fill{menu};
    // The options rows are already in the menu. If they left any item, a separator is now due
    // before the first action; in an empty menu none is.
    fill.Separator();
    bool defaultMade = false;
    // The table ends at a row with neither a command nor an id. The same end test is used wherever
    // the actions are walked, and a template without actions passes it at once.
    for (DialogAction* a = dialog->templ->actions; a && (a->command || a->actionId); ++a) {
        // The masks are tested directly and not through DlghActionApplies, which refuses separator
        // rows; here those rows must get through, as they open sub-menus and ask for separators.
        if (PCFRowApplies(a->validMask, a->excludedMask, dialog->sideA.mask[0],
                          dialog->sideA.mask[1]) &&
            !DlghActionRow(dialog, a, &fill, &defaultMade))
            return false;
        // Tested even for a row that was skipped above. Otherwise a sub-menu whose last row does
        // not apply would stay open and swallow the items that follow it.
        if (a->flags & PCF_AF_SUBMENU_END) fill.Close();
    }
    // Appends a sub-menu that no row has ended; without this its items would be missing from the
    // menu and its handle would be lost.
    fill.Close();
    return true;
}

// Makes the panes before the controls inside them, since the list needs the list pane as parent
// and the filter's button and box need the fields pane. It stops at the first failure and leaves
// what was made in the dialog's fields; those windows are descendants of the dialog window and are
// destroyed with it.
bool DlghListWindows(DialogWords* dialog) {
    dialog->fieldsPane = DlghChild(dialog, dialog->window, PCF_FIELDSPANE_CLASS, "", WS_VISIBLE,
                                   PCF_ID_FIELDS_PANE, "WinCreateWindow failed: Field Pane");
    if (!dialog->fieldsPane) return false;
    dialog->listPane = DlghChild(dialog, dialog->window, PCF_LISTPANE_CLASS, "", WS_VISIBLE,
                                 PCF_ID_LIST_PANE, "WinCreateWindow failed: List Pane");
    if (!dialog->listPane) return false;
    // The split list's class has to be registered before the window below can be created from it.
    RegisterListControls(GetModuleHandleA(nullptr));
    dialog->listWindow = DlghChild(dialog, dialog->listPane, MYSPLITLIST_CLASS, "",
                                   WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | LBS_SORT |
                                       LBS_EXTENDEDSEL | LBS_OWNERDRAWFIXED | LBS_NOTIFY,
                                   PCF_ID_LIST, "WinCreateWindow failed: LISTBOX");
    if (!dialog->listWindow) return false;
    SendMessageA(dialog->listWindow, UM_LB_SIZENOTIFY, 0, 1);
    // The control counts its two lists and titles from 1, the arrays from 0: i = 0 asks for number
    // 1 and i = 1 for number 2. Each title is subclassed as soon as its handle is known.
    for (int i = 0; i < 2; ++i) {
        dialog->listChildren[i] = reinterpret_cast<HWND>(
            SendMessageA(dialog->listWindow, UM_LB_GETLIST, static_cast<WPARAM>(i + 1), 0));
        dialog->titleChildren[i] = reinterpret_cast<HWND>(
            SendMessageA(dialog->listWindow, UM_LB_GETTITLE, static_cast<WPARAM>(i + 1), 0));
        PCFSubclassTitle(dialog, dialog->titleChildren[i]);
    }
    SetWindowLongPtrA(dialog->listWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(dialog));
    if (!PCFCreateQmList(dialog)) return false;
    // The filter's button and box are made without WS_VISIBLE. PCFLayoutFieldsPane shows or hides
    // them according to DS_SHOW_FILTER.
    dialog->filterButton =
        DlghChild(dialog, dialog->fieldsPane, "BUTTON", "*", WS_TABSTOP | BS_PUSHBUTTON,
                  PCF_ID_FILTER_BUTTON, "WinCreateWindow failed: Filter BUTTON");
    if (!dialog->filterButton) return false;
    dialog->filterWindow = DlghChild(dialog, dialog->fieldsPane, "COMBOBOX", "",
                                     WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL,
                                     PCF_ID_FILTER, "WinCreateWindow failed: Filter");
    if (!dialog->filterWindow) return false;
    SendMessageA(dialog->filterWindow, CB_LIMITTEXT, DLGH_TEXT_LIMIT, 0);
    return true;
}

// The toolbar: a button for each shown option row and for the dialog's action 1, with the
// program's pictures. A click reaches the dialog as the option's or action's command.
struct DlghToolRow {
    int32_t id;
    int picture;
    const char* tip; // null: the dialog's label of the action (Refresh, Submit, Stop...)
    bool check;      // shows the option's state
};
// The order here is the order of the buttons, as DlghToolbar numbers their sort keys while it goes
// through the rows. Each id is also the menu command, so a row shows up only where the options
// menu has that item.
constexpr DlghToolRow DlghToolRows[] = {
    {1, 514, nullptr, false},
    {501, 513, "Show Buttons", true},
    {502, 520, "Show Fields", true},
    {503, 527, "Show Filter", true},
    {684, 538, "Split List", true},
    {762, 539, "Reset Column Widths", false},
    {754, 513, "Show Toolbar", true},
    {780, 516, "Show Queue Manager List", true},
    {789, 530, "Reset Queue Manager List", false},
};
// Action 1 alone takes its tip from the template's action table; every option row has its own.
constexpr bool DlghToolTipsGiven() {
    // DlghToolbar looks up an action only for id 1 and asks for a label when the tip is null. A
    // row with another id and no tip would therefore pass a null action on; this check turns such
    // a row into a compile error.
    for (const DlghToolRow& r : DlghToolRows)
        if ((r.id == 1) != (r.tip == nullptr)) return false;
    return true;
}
static_assert(DlghToolTipsGiven(), "each option row of the toolbar has its tip");
// The pictures of the template's actions that have a toolbar button (the rest take 520).
const DlghToolRow DlghActionPictures[] = {
    {562, 517, nullptr, false},
    {563, 528, nullptr, false},
    {609, 537, nullptr, false},
    {640, 527, nullptr, false},
};
constexpr uint32_t DLGH_ACTION_TOOLBAR = 0x4000; // the action's flag: a toolbar button
constexpr int DLGH_PRINT_PICTURE = 511;
// The nine rows of DlghToolRows are added without a bounds check, which holds while that table is
// no longer than this. At least 23 places remain for template actions, and any beyond them get no
// toolbar button.
constexpr int DLGH_TOOL_MAX = 32;
constexpr int DLGH_TOOLBAR_HEIGHT = 26;
constexpr int DLGH_TIP_SIZE = 80;

// An action's tip: its label in the dialog without the mnemonic marks.
const char* DlghActionTip(DialogWords* dialog, DialogAction* a, char (&tip)[DLGH_TIP_SIZE]) {
    // Copies the label without its ampersands, so "&Refresh" becomes "Refresh"; a doubled
    // ampersand disappears altogether. The copy stops at 79 characters, leaving room for the
    // terminator. The result points into the caller's buffer and lives as long as that.
    char label[200];
    size_t k = 0;
    for (const char* c = PCFActionLabel(a, dialog, label, sizeof(label)); *c && k + 1 < sizeof(tip);
         ++c)
        if (*c != '&') tip[k++] = *c;
    tip[k] = '\0';
    return tip;
}

// Runs after the menu and the action buttons are made, because it asks them what to offer: an
// option needs its menu item, and action 1 needs its push button. The option rows come first, then
// the template's actions that carry the toolbar flag. Returns false only when the window could not
// be made.
bool DlghToolbar(DialogWords* dialog) {
    TBButton buttons[DLGH_TOOL_MAX] = {};
    char tips[DLGH_TOOL_MAX][DLGH_TIP_SIZE]; // the toolbar copies them
    int n = 0;
    bool list = PCFIsListDialog(dialog);
    for (const DlghToolRow& r : DlghToolRows) {
        DialogAction* action = r.id == 1 ? PCFFindAction(dialog->templ, 1) : nullptr;
        // GetMenuState answers with all bits set when the menu has no such item, which is how
        // DlghOptionsMenu leaves an option that does not apply.
        if (r.id != 1 &&
            GetMenuState(dialog->menu, static_cast<UINT>(r.id), MF_BYCOMMAND) == 0xFFFFFFFFu)
            continue; // the option is not in this dialog's menu
        if (r.id == 1 && (!action || !GetDlgItem(dialog->window, 1))) continue;
        if ((r.id == 684 || r.id == 762 || r.id == 503) && !list) continue;
        TBButton& b = buttons[n];
        // Each button has its own slot in tips, since the buttons keep pointers and these must
        // stay good until TBCtlCreate has run.
        b.tooltip = r.tip ? r.tip : DlghActionTip(dialog, action, tips[n]);
        b.commandId = static_cast<uint32_t>(r.id);
        b.flags = r.check ? static_cast<uint32_t>(TBB_CHECK) : 0u;
        b.sortKey = n;
        b.bitmap = DialogShell.resourceBitmap(r.picture);
        n++;
    }
    for (DialogAction* a = dialog->templ->actions; a && (a->command || a->actionId); ++a) {
        // Action 1 is passed over because the first loop has dealt with it. A full array only
        // skips the action, it is no error.
        if (n >= DLGH_TOOL_MAX || !(a->flags & DLGH_ACTION_TOOLBAR) || a->actionId == 1 ||
            !DlghActionApplies(dialog, a) || !PCFActionAllowed(dialog->sideA.location, a))
            continue;
        int picture = 520;
        for (const DlghToolRow& p : DlghActionPictures)
            if (p.id == a->actionId) picture = p.picture;
        TBButton& b = buttons[n];
        b.tooltip = DlghActionTip(dialog, a, tips[n]);
        b.commandId = static_cast<uint32_t>(a->actionId);
        b.flags = 0;
        b.sortKey = n;
        b.bitmap = DialogShell.resourceBitmap(picture);
        n++;
    }
    // With nothing to offer there is no toolbar, and that is a success: toolbarWindow is left
    // alone and the layout code tests it before use.
    if (!n) return true;
    dialog->toolbarWindow = TBCtlCreate(dialog->window, AppOptions.toolbar, n, buttons);
    if (!dialog->toolbarWindow) {
        ShowLastError("WinCreateWindow failed: Toolbar");
        return false;
    }
    // TBCtlCreate is given no control id, so the id is set on the finished window.
    SetWindowLongPtrA(dialog->toolbarWindow, GWLP_ID, PCF_ID_TOOLBAR);
    // The width is provisional, as the layout stretches the toolbar to the client width. The
    // height matters: GetDialogSize and PCFPositionDialogFields read it back from the window to
    // reserve the toolbar's band.
    SetWindowPos(dialog->toolbarWindow, nullptr, 0, 0, 100, DLGH_TOOLBAR_HEIGHT,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

// Puts the panes on a grid given as left, top, right and bottom cell edges. With a queue manager
// list, that list spans 0,0 to 1,2, the fields pane 1,0 to 2,1 and the list pane 1,1 to 2,2;
// without it the other two use column 0. The Bag calls return nonzero on failure. The pane windows
// must exist already.
bool DlghSplitLayout(DialogWords* dialog) {
    auto* layout = static_cast<BagSplitLayout*>(CSGetMem(sizeof(BagSplitLayout)));
    if (!layout) return false;
    memset(layout, 0, sizeof(*layout));
    // Stored before it is initialised, so that the block stays reachable from the dialog when a
    // later step fails.
    dialog->splitLayout = layout;
    RECT r;
    GetClientRect(dialog->window, &r);
    if (BagInitialise(layout, dialog->window, 0, 0)) {
        ShowLastError("BagInitialise failed");
        return false;
    }
    layout->notifyMessage = UM_SPLIT_NOTIFY;
    // With a queue manager list, that list takes the left column over the whole height.
    int left = 0;
    if (dialog->qmListWindow) {
        BagPaneLimits qm = {};
        qm.preferredWidth = PCFQmListPreferredWidth(dialog);
        if (BagAdd(&qm, layout, dialog->qmListWindow, 0, 0, 1, 2)) {
            ShowLastError("BagAdd(hQmList)");
            return false;
        }
        left = 1;
    }
    BagPaneLimits fields = {};
    // A starting share only. PCFPositionDialogFields later sets the pane's limits from the height
    // its fields and filter need.
    fields.heightPercent = 20;
    BagPaneLimits list = {};
    if (BagAdd(&fields, layout, dialog->fieldsPane, left, 0, left + 1, 1) ||
        BagAdd(&list, layout, dialog->listPane, left, 1, left + 1, 2)) {
        ShowLastError("BagAdd(hFields)");
        return false;
    }
    if (BagValidate(layout)) {
        ShowLastError("BagValidate");
        return false;
    }
    return true;
}

} // namespace

// The dialog may be null, in which case the label is chosen as if no option bit were set. Use the
// returned pointer and not the buffer, as the callers here do.
const char* PCFActionLabel(DialogAction* action, DialogWords* dialog, char* buffer, size_t size) {
    return PCFActionLabelText(action->label, action->flags, dialog ? dialog->options : 0, buffer,
                              size);
}

// Returns 0 when everything was made and 1 at the first failure. The single-pass loop lets each
// step leave by break, so the exit trace is written either way. The order matters: options before
// actions in the menu, both before the toolbar, and the panes before the fields window and the
// split layout. A failure undoes nothing here.
int PCFCreateDialogFields(DialogWords* dialog) {
    if (CSTraceOn) CSTraceEntry("PCFCreateDialogFields");
    int rc = 1;
    do {
        dialog->menu = CreatePopupMenu();
        bool any = false;
        DlghOptionsMenu(dialog, dialog->menu, 0, &any);
        // With menu icons, "Print..." shows the print picture, as in the main window's menu.
        if (AppOptions.po & PO_MENU_ICONS) {
            HBITMAP print = DialogShell.resourceBitmap(DLGH_PRINT_PICTURE);
            SetMenuItemBitmaps(dialog->menu, 655, MF_BYCOMMAND, print, print);
        }
        bool list = PCFIsListDialog(dialog);
        if (list && !DlghListWindows(dialog)) break;
        if (!DlghActions(dialog, dialog->menu)) break;
        dialog->statusWindow = DlghChild(dialog, dialog->window, "COMBOBOX", "",
                                         WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL,
                                         PCF_ID_STATUS, "WinCreateWindow failed: Status");
        if (!dialog->statusWindow) break;
        if (!DlghToolbar(dialog)) break;
        SendMessageA(dialog->statusWindow, CB_LIMITTEXT, DLGH_TEXT_LIMIT, 0);
        if (dialog->state & DS_COMMAND_LINE) {
            dialog->commandWindow =
                DlghChild(dialog, dialog->window, "COMBOBOX", "",
                          WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL,
                          PCF_ID_COMMAND, "WinCreateWindow failed: Status");
            if (!dialog->commandWindow) break;
            SendMessageA(dialog->commandWindow, CB_LIMITTEXT, DLGH_TEXT_LIMIT, 0);
            FillCommandHistory(dialog->commandWindow, dialog->sideA.location);
        }
        if (!(dialog->state & DS_NO_RECORD)) {
            // In a list dialog the fields window sits in the fields pane and is sized by
            // PCFLayoutFieldsPane. In other dialogs it is a direct child, placed by
            // PCFPositionDialogFields.
            HWND parent = list ? dialog->fieldsPane : dialog->window;
            dialog->fieldsWindow = DlghChild(dialog, parent, PCF_FIELDS_CLASS, "",
                                             WS_VISIBLE | WS_CLIPCHILDREN | WS_VSCROLL,
                                             PCF_ID_FIELDS, "WinCreateWindow failed: Field window");
            if (!dialog->fieldsWindow) break;
        }
        if (!list && (dialog->templ->flags & PCF_TF_DATA_PANE) && !dialog->dataWindow &&
            !PCFCreateDataPane(dialog, dialog->window))
            break;
        // Last, because the grid takes the handles of panes that must all exist by now, the queue
        // manager list among them.
        if (list && !DlghSplitLayout(dialog)) break;
        rc = 0;
    } while (false);
    if (CSTraceOn) CSTraceExit("PCFCreateDialogFields", static_cast<uint32_t>(rc));
    return rc;
}

// A pop-up menu belongs to no window, so it has to be destroyed by hand, which takes its attached
// sub-menus along. The child windows go with the dialog window. Clearing the handle makes a second
// call harmless.
void PCFDestroyDialogFields(DialogWords* dialog) {
    if (dialog->menu) DestroyMenu(dialog->menu);
    dialog->menu = nullptr;
}

// Brings the menu and the toolbar into line with the dialog's state bits; call it after changing
// one of them. A label names what a click will do, so shown buttons read "Hide Buttons". Items are
// found by command id, and one missing from this dialog's menu is simply not changed. Without a
// menu the toolbar is not touched either.
void PCFSetMenuTexts(DialogWords* dialog) {
    HMENU m = dialog->menu;
    if (!m) return;
    ModifyMenuA(m, 501, MF_BYCOMMAND | MF_STRING, 501,
                (dialog->state & DS_SHOW_BUTTONS) ? "Hide Buttons" : "Show Buttons");
    ModifyMenuA(m, 502, MF_BYCOMMAND | MF_STRING, 502,
                (dialog->state & DS_SHOW_FIELDS) ? "Hide Fields" : "Show Fields");
    ModifyMenuA(m, 503, MF_BYCOMMAND | MF_STRING, 503,
                (dialog->state & DS_SHOW_FILTER) ? "Hide Filter" : "Show Filter");
    ModifyMenuA(m, 754, MF_BYCOMMAND | MF_STRING, 754,
                (dialog->flags & DF_SHOW_TOOLBAR) ? "Hide Toolbar" : "Show Toolbar");
    CheckMenuItem(m, 515, MF_BYCOMMAND | ((dialog->state & DS_INITIAL_REFRESH) ? MF_CHECKED : 0));
    CheckMenuItem(m, 748, MF_BYCOMMAND | ((dialog->exportFlags & DX_HIDE_SYSTEM) ? MF_CHECKED : 0));
    if (HWND tb = dialog->toolbarWindow) {
        TBCtlSetCheck(501, tb, (dialog->state & DS_SHOW_BUTTONS) != 0);
        TBCtlSetCheck(502, tb, (dialog->state & DS_SHOW_FIELDS) != 0);
        TBCtlSetCheck(503, tb, (dialog->state & DS_SHOW_FILTER) != 0);
        TBCtlSetCheck(684, tb, (dialog->state & DS_SPLIT_LIST) != 0);
        TBCtlSetCheck(754, tb, (dialog->flags & DF_SHOW_TOOLBAR) != 0);
        TBCtlSetCheck(780, tb, (dialog->flags & DF_QM_LIST_SHOWN) != 0);
    }
    CheckMenuItem(m, 780, MF_BYCOMMAND | ((dialog->flags & DF_QM_LIST_SHOWN) ? MF_CHECKED : 0));
    CheckMenuItem(m, 684, MF_BYCOMMAND | ((dialog->state & DS_SPLIT_LIST) ? MF_CHECKED : 0));
    static const struct {
        UINT id;
        uint32_t style;
    } styles[] = {{610, 0x1000000}, {611, 0x2000000}, {612, 0x4000000}, {613, 0x8000000}};
    // The whole masked value is compared with each style, so at most one of the four items is
    // checked, as in a radio group.
    for (const auto& s : styles)
        CheckMenuItem(m, s.id,
                      MF_BYCOMMAND |
                          ((dialog->state & DS_TITLE_STYLES) == s.style ? MF_CHECKED : 0));
}

// Measures the buttons that apply, then spreads them over the client width just below the status
// line. It relies on statusBottom, which PCFPositionDialogFields sets before calling, and on the
// font metrics. A nonzero relabel also renews the texts of buttons and menu items.
void PCFPositionButtons(DialogWords* dialog, int relabel) {
    if (!dialog || !dialog->window) return;
    WindowBox boxes[64];
    HWND windows[64];
    int least[64];
    int count = 0;
    char label[200];
    HDC dc = GetDC(dialog->window);
    HGDIOBJ old = SelectObject(dc, DialogFont ? DialogFont : GetStockObject(DEFAULT_GUI_FONT));
    bool shown = (dialog->state & DS_SHOW_BUTTONS) != 0;
    for (DialogAction* a = dialog->templ->actions; a && (a->command || a->actionId); ++a) {
        if (!(a->flags & PCF_AF_BUTTON) || !DlghActionApplies(dialog, a)) continue;
        HWND button = GetDlgItem(dialog->window, a->actionId);
        if (!button) continue;
        const char* text = PCFActionLabel(a, dialog, label, sizeof(label));
        // Done before the test for hidden buttons, so the labels are right when the buttons are
        // shown again and the menu is right meanwhile.
        if (relabel) {
            SetWindowTextA(button, text);
            if (dialog->menu && !(a->flags & PCF_AF_BUTTON_ONLY))
                ModifyMenuA(dialog->menu, a->actionId, MF_BYCOMMAND | MF_STRING, a->actionId, text);
        }
        if (!shown) {
            ShowWindow(button, SW_HIDE);
            continue;
        }
        // The arrays hold 64 buttons. Further ones are still relabelled or hidden above, but not
        // placed.
        if (count >= 64) continue;
        // The wanted width is the text plus two column units, and six units at least. With a unit
        // of 12 and a text of 30 that is 54, raised to 72. If the drawn text is 28 wide, the least
        // width below is 28 + 12 = 40.
        int width = GetTextWidth(-1, text, dc) + 2 * dialog->columnUnit;
        if (width < 6 * dialog->columnUnit) width = 6 * dialog->columnUnit;
        // The label as drawn (its mnemonic mark is not), and room for the frame, the focus mark
        // and a greyed label's shadow around it.
        RECT drawn = {0, 0, 50000, 50000};
        DrawTextA(dc, text, -1, &drawn, DT_CALCRECT | DT_SINGLELINE);
        least[count] = std::min(width, static_cast<int>(drawn.right) + dialog->columnUnit);
        boxes[count] = {0, dialog->statusBottom, width, dialog->charHeight * 3 / 2};
        windows[count++] = button;
    }
    SelectObject(dc, old);
    ReleaseDC(dialog->window, dc);
    if (!count) return;
    RECT client;
    GetClientRect(dialog->window, &client);
    // The widths are settled first, with the least widths at hand, because DistributeButtons works
    // from the widths in the boxes.
    NarrowButtonsToLabels(client.right, count, boxes, least);
    DistributeButtons(client.right, count, boxes);
    for (int i = 0; i < count; ++i)
        SetWindowPos(windows[i], nullptr, boxes[i].x, boxes[i].y, boxes[i].cx, boxes[i].cy,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

// Enables or greys the buttons and menu items for the present selection or record. Run it again
// when either changes. Actions whose masks do not apply are left as they are.
void PCFSetMenu(DialogWords* dialog) {
    if (!dialog || !dialog->templ) return;
    if (CSTraceOn) CSTraceEntry("PCFSetMenu");
    bool list = PCFIsListDialog(dialog);
    int selected = 0;
    if (list && dialog->listWindow)
        selected = static_cast<int>(SendMessageA(dialog->listWindow, LB_GETSELCOUNT, 0, 0));
    // The list box answers -1 on an error; that is treated as nothing selected.
    if (selected < 0) selected = 0;
    int count = list && dialog->listWindow
                    ? static_cast<int>(SendMessageA(dialog->listWindow, LB_GETCOUNT, 0, 0))
                    : 0;
    // The first selected entry gives the side, and through it the location and mask, that the
    // conditions are read with.
    ListEntry* first = selected > 0 ? PCFFirstSelectedEntry(dialog) : nullptr;
    DialogSide* side = first && first->side ? first->side : &dialog->sideA;
    ListArea* area = first ? side->currentArea : nullptr;
    if (dialog->menu) {
        // Greyed only for a list without entries; a dialog that is no list keeps both items
        // enabled.
        UINT printable = (!list || count > 0) ? MF_ENABLED : MF_GRAYED;
        EnableMenuItem(dialog->menu, 655, MF_BYCOMMAND | printable);
        EnableMenuItem(dialog->menu, 657, MF_BYCOMMAND | printable);
    }
    for (DialogAction* a = dialog->templ->actions; a && (a->command || a->actionId); ++a) {
        if (!DlghActionApplies(dialog, a)) continue;
        bool enabled = true;
        if (a->actionId == 1 || a->actionId == 2 || (a->flags & PCF_AF_ALWAYS_ENABLED)) {
            enabled = true;
        } else if (list) {
            // With nothing selected, only 597 to 599 can be enabled, and only under option bit
            // 0x8. With several entries selected, an action with flag 0x200 is off. Otherwise its
            // conditions, if it has any, are read from the first selected entry alone, not from
            // the others.
            if (selected == 0)
                enabled = (a->actionId >= 597 && a->actionId <= 599 && (dialog->options & 0x8));
            else if (selected > 1 && (a->flags & 0x200))
                enabled = false;
            else if (a->conditions)
                enabled = area && PCFFieldApplies(dialog->state, side->mask[0], side->mask[1],
                                                  dialog->templ, area, first, nullptr, nullptr,
                                                  a->conditions, nullptr) != 0;
        } else if (a->conditions) {
            // Outside a list there is no entry or area, so the conditions are read from the
            // dialog's record and side A.
            enabled = PCFFieldApplies(dialog->state, dialog->sideA.mask[0], dialog->sideA.mask[1],
                                      dialog->templ, nullptr, nullptr, dialog->record, nullptr,
                                      a->conditions, nullptr) != 0;
        }
        // Comes after the whole chain so that it overrules every case above, an always enabled
        // action included.
        if (a->actionId == 597 && (dialog->options & 0x200)) enabled = false;
        if (a->flags & PCF_AF_BUTTON) {
            HWND button = GetDlgItem(dialog->window, a->actionId);
            if (button) EnableWindow(button, enabled);
        }
        if (dialog->menu && !(a->flags & PCF_AF_BUTTON_ONLY))
            EnableMenuItem(dialog->menu, a->actionId,
                           MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
    }
    // The differences from the default objects can be shown once the location has read them.
    if (dialog->menu && FindDefaultObjectsEntry(dialog->templ)) {
        const Location* l = side->location;
        // Both bits count: a read that completed but failed leaves these options greyed.
        bool read =
            l && (l->defaultsState & DEFAULTS_COMPLETE) && !(l->defaultsState & DEFAULTS_FAILED);
        for (const PCFOptionsRow& r : PCFOptionsMenuRows)
            if (r.flags & OMR_DEFAULTS)
                EnableMenuItem(dialog->menu, static_cast<UINT>(r.id),
                               MF_BYCOMMAND | (read ? MF_ENABLED : MF_GRAYED));
    }
    if (CSTraceOn) CSTraceExit("PCFSetMenu", 0);
}
