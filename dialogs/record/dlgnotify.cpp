// What the location records tell the open object dialogs: a message posted to each (or to
// those whose side A is one location), a repaint of every dialog, and the close of the dialogs
// that show a location that goes.
#include "pcfdlg.h"

#include "accesshooks.h"
#include "cs.h"
#include "datapane.h"
#include "dlgwin.h"

// The walk holds lock 5 so that a thread other than the GUI thread sees a consistent list.
void PCFPostDialogs(UINT message, Location* sideALocation) {
    CSLock(CS_LOCK_REPLIES);
    for (DialogWords* d = OpenDialogList; d; d = d->next) {
        if (sideALocation && d->sideA.location != sideALocation) continue;
        if (d->window) PostMessageA(d->window, message, 0, 0);
    }
    CSUnlock(CS_LOCK_REPLIES);
}

void PCFInvalidateDialogs() {
    const UINT how = RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN;
    CSLock(CS_LOCK_REPLIES);
    for (DialogWords* d = OpenDialogList; d; d = d->next)
        if (d->window) RedrawWindow(d->window, nullptr, nullptr, how);
    CSUnlock(CS_LOCK_REPLIES);
}

void PCFCloseDialogsOf(Location* location) {
    bool again = true;
    while (again) {
        again = false;
        for (DialogWords* d = OpenDialogList; d; d = d->next) {
            if (d->sideA.location == location || d->sideB.location == location) {
                // The dialog's own close sequence frees its record and unlinks it, so the
                // walk starts again afterwards.
                if (d->window && IsWindow(d->window)) {
                    SendMessageA(d->window, WM_CLOSE, 0, 0);
                    again = true;
                    break;
                }
            }
        }
    }
}

DialogWords* PCFFirstDialog() {
    return OpenDialogList;
}

// The command engine's, the location records' and the script-command window's calls of the
// dialogs (the shell calls this at start).
void PCFInstallAccessHooks() {
    PCFInstallAccessTables();
    AccessDialogCommands = {
        .buildCommand = PCFBuildCommand,
        .buildSelectionCommand = PCFBuildSelectionCommand,
        .buildSelectionListCommand = PCFBuildSelectionListCommand,
        .nextSelectedItem = NextSelectedItem,
        .findFieldText = PCFFindFieldText,
        .fieldHwndData = FieldHWNDData,
        .checkValidLists = CheckValidLists,
        .newFilter = PCFNewFilter,
        .setOption = PCFSetOption,
        .actionAllowed = PCFActionAllowed,
        .listDialog = PCFListDialog,
        .dialogDialog = PCFDialogDialog,
        .inquireDefaults = PCFInquireDefaults,
    };
    AccessDialogReplies = {
        .setStatus = PCFSetStatus,
        .showStatus = PCFShowStatus,
        .setTitle = PCFSetDialogTitle,
        .dialogReply = PCFDialogReply,
        .addToListArea = PCFAddToListArea,
        .listComplete = PCFListComplete,
        .storeReplyInt = PCFStoreReplyInt,
        .objectChanged = PCFObjectChanged,
    };
    AccessDialogWindows = {
        .postDialogs = PCFPostDialogs,
        .invalidateDialogs = PCFInvalidateDialogs,
        .closeDialogsOf = PCFCloseDialogsOf,
        .firstDialog = PCFFirstDialog,
        .dialogOf = PCFDialogOf,
        .dataBlockOf = PCFDataBlockOf,
        .dataRefresh = PCFDataRefresh,
        .dataScrollTo = PCFDataScrollTo,
        .commandDialog = PCFCommandDialog,
        .dialogWndProc = PCFDialogWndProc,
    };
}
