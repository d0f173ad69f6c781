// The once-a-second tick of the object dialogs: temporary status texts cleared, automatic and
// stale refreshes posted (never while the dialog's last refresh is still unanswered), pending
// default actions issued, and a command server that does not answer reported. GUI thread.
#include <windows.h>

#include <cstdio>

#include "cs.h"
#include "dlgwin.h"
#include "pcfreply.h"

namespace {

void DlgtDefaultActions(DialogWords* d, int32_t now) {
    bool left = false;
    for (DialogSide* side = d->sides ? d->sides : &d->sideA; side; side = side->next) {
        if (!(side->sideFlags & SIDE_DEFAULT_ACTION)) continue;
        if (side->defaultActionTime + 1 > now) {
            left = true;
            continue;
        }
        side->sideFlags &= ~SIDE_DEFAULT_ACTION;
        side->defaultActionTime = now;
        PCFIssueDefaultAction(d->window, side);
    }
    if (!left) d->flags &= ~DF_DEFAULT_ACTIONS;
}

// The sides whose refresh has heard nothing too long: their requests are dropped (so that they
// do not pile up behind a silent server) and the silence is shown once; the next refresh asks
// again, and its answer ends the report. An answer that stopped before its last reply shows
// what came of it, as incomplete.
void DlgtSilentServer(DialogWords* d, int32_t now) {
    for (DialogSide* side = d->sides ? d->sides : &d->sideA; side; side = side->next) {
        if (!PCFSideAwaitsRefresh(side) || side->silenceReported ||
            now - side->refreshHeardTime < PCF_NO_RESPONSE_SECONDS)
            continue;
        side->silenceReported = 1;
        PCFDroppedReplies dropped = {0, 0};
        PCFPurgeRequests(d, side, &dropped);
        char text[80];
        if (dropped.read > 0 && PCFIsListDialog(d)) {
            // No reply reaches the side now: its pending area holds the whole of what came.
            // The list takes it, and the side stops waiting, when the posted update arrives:
            // the title, which says whether the side waits, follows it.
            CSLock(CS_LOCK_REPLIES);
            PCFListComplete(d, side);
            CSUnlock(CS_LOCK_REPLIES);
            snprintf(text, sizeof(text), PCF_CUT_SHORT_TEXT, static_cast<long>(dropped.read),
                     static_cast<long>(dropped.highest));
            PCFSetStatus(d, text, side->location, 5);
            PostMessageA(d->window, UM_PCF_SET_TITLE, 0, 0);
            continue;
        }
        side->sideFlags &= ~SIDE_LIST_REQUEST;
        snprintf(text, sizeof(text), "%s", PCF_NO_RESPONSE_TEXT);
        PCFSetStatus(d, text, side->location, 5);
        PCFSetDialogTitle(d, "");
    }
}

} // namespace

void PCFTimerTick() {
    int32_t now = PCFTickClock();
    for (DialogWords* d = OpenDialogList; d; d = d->next) {
        if (!d->window || (d->state & DS_CLOSING)) continue;
        uint32_t plan = PCFPlanTick(d, now);
        if (plan & TICK_CLEAR_STATUS) {
            PCFSetStatus(d, "", nullptr, 0);
            d->state &= ~DS_TEMP_STATUS;
        }
        if (plan & TICK_SILENT_SERVER) DlgtSilentServer(d, now);
        if (plan & (TICK_REFRESH | TICK_STALE_REFRESH)) {
            PostMessageA(d->window, WM_COMMAND, 1, 0);
            d->state &= ~DS_STALE;
        }
        if (plan & TICK_DEFAULT_ACTIONS) DlgtDefaultActions(d, now);
        if (plan & TICK_SHOW_NO_RESPONSE) {
            PCFSetStatus(d, PCF_NO_RESPONSE_TEXT, nullptr, 5);
            ShowWindow(d->window, SW_SHOW);
            d->state &= ~DS_HIDDEN_UNTIL_STATUS;
        }
    }
}
