// Object dialog creation: the opener's image of a DialogWords completed into a new record, its
// window classes, its hidden owner and dialog window, its first refresh; and the record taken
// apart again when the window goes. GUI thread.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "cs.h"
#include "csmessages.h"
#include "csprofile.h"
#include "cstrace.h"
#include "defobj.h"
#include "dlgtitle.h"
#include "dlgwin.h"
#include "fields.h"
#include "listfilt.h"
#include "listupd.h"
#include "location.h"
#include "locinfo.h"
#include "pcfcmd.h"
#include "pcfdefn.h"
#include "pcfrec.h"
#include "pcftab.h"
#include "putreq.h"
#include "qmlist.h"
#include "winutil.h"

// Builds an object dialog from an opener's filled-in DialogWords and later takes it apart.
// PCFCommandDialog drives the opening: it registers the window classes, copies the image into a
// heap record linked into OpenDialogList, gives it a template, options and an object record, then
// creates the windows and posts the first messages to them. A step that fails after the copy goes
// through one cleanup path ending in FreeDialogWords, which therefore has to cope with a
// half-built record. The list and the pending requests are changed under CS_LOCK_REPLIES.
DialogWords* OpenDialogList = nullptr; // changed on the GUI thread under lock 5
bool DialogClassIconPending = false;   // GUI thread
uint32_t DefaultDialogOptions = 0x40 | 0x1000 | 0x2000 | 0x1 | 0x100; // GUI thread

namespace {

// Set only once all five classes are registered, so a failed attempt is tried again at the next
// opening.
bool DlgcClassesDone = false;
HICON DlgcIcon = nullptr;

// A class that already exists counts as success; otherwise a retry after a partial failure would
// stop at the classes the first attempt had registered. Each window gets extra room for one
// pointer.
bool DlgcRegister(const char* name, WNDPROC proc, UINT style, HICON icon) {
    WNDCLASSA wc = {};
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = sizeof(void*);
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hIcon = icon;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // Windows takes a system colour as a class brush only in the form index plus one.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = name;
    return RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

bool DlgcRegisterClasses() {
    if (DlgcClassesDone) return true;
    DlgcIcon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(3));
    if (!DlgcIcon) DlgcIcon = LoadIcon(nullptr, IDI_APPLICATION);
    HICON standard = LoadIcon(nullptr, IDI_APPLICATION);
    if (!DlgcRegister(PCF_FIELDS_CLASS, PCFFieldProc, CS_DBLCLKS, DlgcIcon) ||
        !DlgcRegister(PCF_DIALOG_CLASS, PCFDialogWndProc, 0, DlgcIcon) ||
        !DlgcRegister(PCF_HIDDEN_CLASS, DefWindowProcA, 0, nullptr) ||
        !DlgcRegister(PCF_LISTPANE_CLASS, PCFListPaneProc, 0, standard) ||
        !DlgcRegister(PCF_FIELDSPANE_CLASS, PCFFieldsPaneProc, 0, standard))
        return false;
    DlgcClassesDone = true;
    return true;
}

// The location's queue manager inquiry, once per location, so that its platform and level are
// known; the location information refresh asks it and records that it did.
int DlgcLevelQuery(DialogWords* dialog) {
    Location* location = dialog->sideA.location;
    if (!location || (dialog->templ->flags & PCF_TF_NO_LEVEL_NEEDED)) return 0;
    uint32_t info = __atomic_load_n(&location->infoState, __ATOMIC_SEQ_CST);
    // Either bit is enough to skip the inquiry.
    if (info & (0x10000 | 0x1)) return 0;
    if (CSTraceOn) CSTrace(0, "Command Level Query\n");
    RefreshLocationInfo(location, 0x1, 0);
    return 0;
}

// A caller's mask replaces only side A's; side B, when it has a location, takes its mask from that
// location in both cases.
void DlgcSideMask(DialogWords* dialog, const uint32_t* mask) {
    if (mask) {
        dialog->sideA.mask[0] = mask[0];
        dialog->sideA.mask[1] = mask[1];
    } else {
        PCFLocationMask(dialog->sideA.location, dialog->sideA.mask);
    }
    if (dialog->sideB.location) PCFLocationMask(dialog->sideB.location, dialog->sideB.mask);
}

// Makes the record's own object record (or takes the caller's). False when storage ran out.
bool DlgcRecord(DialogWords* dialog) {
    // With DS_EDITS_CALLER the image's record belongs to the caller. It moves to callerRecord and
    // the dialog works on a copy made below, which FreeDialogWords writes back unless the dialog
    // was cancelled.
    if (dialog->state & DS_EDITS_CALLER) {
        dialog->callerRecord = dialog->record;
        dialog->record = nullptr;
    } else if (dialog->record) {
        // A record handed over by an opener (the execute command's next dialog) becomes this
        // dialog's own: it is copied, and the opener keeps and frees its block.
        ObjectRecord* given = dialog->record;
        dialog->record = PCFNewRecord(dialog->templ, dialog, 0);
        if (!dialog->record) return false;
        PCFCopyData(dialog->templ, dialog->record, given);
        return true;
    }
    // Tested after the caller's record has been moved aside, so such a dialog keeps callerRecord
    // but has no record of its own, and nothing is written back at the end.
    if (dialog->state & DS_NO_RECORD) return true;
    dialog->record = PCFNewRecord(dialog->templ, dialog, 0);
    if (!dialog->record) return false;
    if (dialog->callerRecord) PCFCopyData(dialog->templ, dialog->record, dialog->callerRecord);
    return true;
}

void DlgcMetrics(DialogWords* dialog) {
    dialog->borderWidth = static_cast<int16_t>(GetSystemMetrics(SM_CXBORDER));
    dialog->borderHeight = static_cast<int16_t>(GetSystemMetrics(SM_CYBORDER));
    dialog->vScrollWidth = static_cast<int16_t>(GetSystemMetrics(SM_CXVSCROLL));
    dialog->hScrollHeight = static_cast<int16_t>(GetSystemMetrics(SM_CYHSCROLL));
}

// The windows of a new dialog; false after a message box.
bool DlgcCreateWindows(DialogWords* dialog) {
    HWND owner = nullptr;
    // Windows gives an owned window no taskbar button, so without SET_TASKBAR a hidden tool window
    // is made to own the dialog. With the setting the dialog has no owner and gets its own button.
    if (!(AppOptions.settings & SET_TASKBAR)) {
        owner = CreateWindowExA(WS_EX_TOOLWINDOW, PCF_HIDDEN_CLASS, "Dummy Window", 0, 0, 0, 0, 0,
                                nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        if (!owner) {
            ShowLastError("CreateWindow(HIDDEN) failed");
            return false;
        }
    }
    // Stored before the dialog window is created, so that the caller's cleanup can destroy the
    // owner if that creation fails.
    dialog->ownerWindow = owner;
    if (owner)
        dialog->state &= ~DS_NO_HIDDEN_OWNER;
    else
        dialog->state |= DS_NO_HIDDEN_OWNER;
    // The record travels as the creation parameter, since dialog->window is not set until this
    // call returns. The window starts with no size and without WS_VISIBLE.
    HWND window = CreateWindowExA(0, PCF_DIALOG_CLASS, "Command", WS_OVERLAPPEDWINDOW, 0, 0, 0, 0,
                                  owner, nullptr, GetModuleHandleA(nullptr), dialog);
    if (!window) {
        ShowLastError("CreateWindow(COMMAND) failed");
        return false;
    }
    dialog->window = window;
    SetWindowLongA(window, GWL_STYLE, GetWindowLongA(window, GWL_STYLE) | WS_CLIPCHILDREN);
    // The class icon can be changed only through an existing window of the class, so a pending
    // change waits for the next dialog made here.
    if (DialogClassIconPending) {
        SetClassLongPtrA(window, GCLP_HICON, reinterpret_cast<LONG_PTR>(DlgcIcon));
        DialogClassIconPending = false;
    }
    if (PCFCreateDialogFields(dialog)) return false;
    PCFSetDialogTitle(dialog, "");
    // Posted, not sent, so it is handled after this function has returned to the message loop, and
    // ahead of the refresh command posted below.
    PostMessageA(window, UM_INITDLG, 0, 0);
    // Must come before the test below, which reads these two state bits.
    if (dialog->templ->flags & PCF_TF_NO_REFRESH)
        dialog->state &= ~(DS_REFRESH_OPENED | DS_INITIAL_REFRESH);
    if (PCFRefreshesWhenOpened(dialog)) {
        if (CSTraceOn) CSTrace(0, "DS_AUTO_REFRESH\n");
        PostMessageA(window, WM_COMMAND, 1, 0);
    }
    return true;
}

} // namespace

bool PCFRefreshesWhenOpened(const DialogWords* dialog) {
    return (dialog->templ->flags & PCF_TF_INITIAL_REFRESH) ||
           (dialog->state & (DS_REFRESH_OPENED | DS_INITIAL_REFRESH));
}

// A trial run of the command builder for action 1: the length, error text and field name are
// thrown away and only success counts. A missing dialog, template or action answers false.
bool PCFRefreshWouldBuild(DialogWords* dialog) {
    DialogAction* refresh = dialog && dialog->templ ? PCFFindAction(dialog->templ, 1) : nullptr;
    if (!refresh) return false;
    PutRequestOptions options{};
    char error[PCF_FIELD_TEXT_ROOM] = "", name[PCF_FIELD_TEXT_ROOM] = "";
    int32_t length = 0, cursor = -1;
    return PCFBuildCommand(nullptr, dialog->sideA.location, &options, dialog->state,
                           dialog->options, dialog->templ, dialog->sideA.columns, refresh,
                           dialog->record, &cursor, &length, error, name) == 0;
}

// Compares addresses and never looks inside the given pointer, so it can be asked about a dialog
// that may already be freed.
bool PCFDialogIsOpen(const DialogWords* dialog) {
    for (DialogWords* d = OpenDialogList; d; d = d->next)
        if (d == dialog) return true;
    return false;
}

bool PCFIsListDialog(const DialogWords* dialog) {
    return dialog && dialog->templ && dialog->templ->listLayout;
}

DialogWords* GetDialogWords(DialogWords* image, int existingWindow) {
    auto* dialog = static_cast<DialogWords*>(CSGetMem(sizeof(DialogWords)));
    if (!dialog) return nullptr;
    *dialog = *image;
    if (existingWindow) dialog->flags |= DF_NO_WINDOW;
    // The embedded sides belong to the copy: the chain starts at its own side A.
    dialog->sideA.next = nullptr;
    // The copied pointer would still lead to the chain of the opener's image.
    dialog->sides = &dialog->sideA;
    CSLock(CS_LOCK_REPLIES);
    dialog->next = OpenDialogList;
    OpenDialogList = dialog;
    CSUnlock(CS_LOCK_REPLIES);
    if (dialog->ownerSlot) *dialog->ownerSlot = dialog;
    PCFDefinitionOpened(dialog);
    return dialog;
}

// A null side drops the requests of all the dialog's sides. The totals are added to what dropped
// already holds, so the caller sets its starting values. Superseded requests are freed but not
// counted: two others with 3 and 4 replies read and highest sequences 3 and 7 add 7 to read and
// raise highest to at least 7.
void PCFPurgeRequests(DialogWords* dialog, DialogSide* side, PCFDroppedReplies* dropped) {
    CSLock(CS_LOCK_REPLIES);
    for (CSListNode* n = PendingRequests.first; n;) {
        // Read first, because the node is gone once its request is freed.
        CSListNode* next = n->next;
        auto* request = reinterpret_cast<PendingRequest*>(n);
        if (request->dialog == dialog && (!side || request->side == side)) {
            if (dropped && !request->supersededBy) {
                dropped->read += request->repliesRead;
                if (request->highestSequence > dropped->highest)
                    dropped->highest = request->highestSequence;
            }
            FreePendingRequest(request);
        }
        n = next;
    }
    CSUnlock(CS_LOCK_REPLIES);
}

void FreeDialogWords(DialogWords* dialog) {
    if (!dialog) return;
    if (CSTraceOn) CSTraceEntry("FreeDialogWords");
    if ((dialog->flags & DF_WEB) && PCFWebClosedHandler) PCFWebClosedHandler(dialog);
    PCFPurgeRequests(dialog, nullptr);
    PCFClearDialogAlarm(dialog);
    CSLock(CS_LOCK_REPLIES);
    // Walking the links rather than the nodes lets the first dialog be removed like any other.
    for (DialogWords** p = &OpenDialogList; *p; p = &(*p)->next) {
        if (*p == dialog) {
            *p = dialog->next;
            break;
        }
    }
    CSUnlock(CS_LOCK_REPLIES);
    // Dialogs that edit this one's record (or the values it kept for the dialog opened in its
    // place) or report into its slot are detached from it, so that nothing writes into the
    // freed block when they close later.
    for (DialogWords* d = OpenDialogList; d; d = d->next) {
        if (d->callerRecord &&
            (d->callerRecord == dialog->record || d->callerRecord == dialog->nextRecord)) {
            d->callerRecord = nullptr;
            // Without this bit the later close skips its copy back.
            d->state &= ~DS_EDITS_CALLER;
        }
        auto* slot = reinterpret_cast<uint8_t*>(d->ownerSlot);
        auto* from = reinterpret_cast<uint8_t*>(dialog);
        // Catches a slot anywhere inside the dying block: for a block of 400 bytes at 1000, slots
        // from 1000 to 1399 match and 1400 does not.
        if (slot >= from && slot < from + sizeof(DialogWords)) d->ownerSlot = nullptr;
    }
    // Done before the close handler, which thus finds the edited values in the caller's record,
    // and before the dialog's own record is freed.
    if (dialog->callerRecord && (dialog->state & DS_EDITS_CALLER) &&
        !(dialog->state & DS_CANCELLED) && dialog->record)
        PCFCopyData(dialog->templ, dialog->callerRecord, dialog->record);
    // The handler still has the records, filter and columns, but the dialog has left the list, so
    // PCFDialogIsOpen already answers false for it.
    if (dialog->closeHandler) dialog->closeHandler(dialog);
    if (dialog->record) PCFFreeData(dialog->templ, dialog->record, 1);
    // This record was laid out by nextTemplate, not by the dialog's current template.
    if (dialog->nextRecord) PCFFreeData(dialog->nextTemplate, dialog->nextRecord, 1);
    PCFFreeDialogFilter(dialog);
    if (dialog->filterText) CSFreeMem(dialog->filterText);
    if (dialog->sideA.columnsOwned && dialog->sideA.columns) CSFreeMem(dialog->sideA.columns);
    if (dialog->sideB.columnsOwned && dialog->sideB.columns) CSFreeMem(dialog->sideB.columns);
    if (dialog->splitLayout) CSFreeMem(dialog->splitLayout);
    if (dialog->captionTexts) CSFreeMem(dialog->captionTexts);
    // Only after the record is freed, since PCFFreeData is given dialog->templ.
    PCFFreePrivateTemplate(dialog);
    PCFDefinitionClosed(dialog);
    if (dialog->ownerSlot) *dialog->ownerSlot = nullptr;
    CSFreeMem(dialog);
    if (CSTraceOn) CSTraceExit("FreeDialogWords", 0);
}

// Answers the new dialog, or null on failure. On success the image is overwritten with the
// finished record; the pointers in it are then the dialog's own and must not be used after
// FreeDialogWords.
DialogWords* PCFCommandDialog(HWND existingWindow, HWND ownerWindow, DialogWords* image,
                              const uint32_t* mask) {
    if (!image) return nullptr;
    HCURSOR before = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    auto done = [&](DialogWords* result) {
        SetCursor(before ? before : LoadCursor(nullptr, IDC_ARROW));
        return result;
    };
    if (!DlgcRegisterClasses()) return done(nullptr);
    PCFInitAllDataSizes();
    if (image->definition && ResolveDialogDefinition(image, ownerWindow)) return done(nullptr);
    if (!image->templ) return done(nullptr);
    DialogWords* dialog = GetDialogWords(image, existingWindow != nullptr);
    if (!dialog) return done(nullptr);
    auto fail = [&]() {
        // The sides the queue manager list added go with the record; the list's records are
        // taken from it while its window still stands.
        PCFFreeQmSides(dialog);
        if (dialog->window) DestroyWindow(dialog->window);
        // An owner that came with an existing window is the caller's and is left standing.
        if (dialog->ownerWindow && !existingWindow) DestroyWindow(dialog->ownerWindow);
        FreeDialogWords(dialog);
        return done(nullptr);
    };
    // Comes before the options and the record, which are both worked out from dialog->templ.
    if (PCFMakePrivateTemplate(dialog)) return fail();
    dialog->options = PCFInitialOptions(dialog->options, DefaultDialogOptions, dialog->templ->flags,
                                        FindDefaultObjectsEntry(dialog->templ) != nullptr);
    if (!DlgcRecord(dialog)) return fail();
    if (DlgcLevelQuery(dialog)) return fail();
    DlgcSideMask(dialog, mask);
    dialog->openTime = dialog->lastUseTime = static_cast<int32_t>(time(nullptr));
    DlgcMetrics(dialog);
    PCFGetDialogProfile(dialog);
    // A caller's window is adopted as it is: no fields, title or first refresh are set up for it
    // here.
    if (existingWindow) {
        dialog->window = existingWindow;
        dialog->ownerWindow = ownerWindow;
    } else if (!DlgcCreateWindows(dialog)) {
        return fail();
    }
    *image = *dialog;
    return done(dialog);
}
