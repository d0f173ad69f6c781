// The once-a-second tick of the object dialogs: temporary status texts cleared, automatic and
// stale refreshes posted (never while the dialog's last refresh is still unanswered), pending
// default actions issued, and a command server that does not answer reported. GUI thread.
#include <windows.h>

#include "dlgwin.h"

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

// The sides whose refresh went unanswered too long: their requests are dropped (so that they
// do not pile up behind a silent server) and the silence is shown once; the next refresh asks
// again, and its answer ends the report.
void DlgtSilentServer(DialogWords* d, int32_t now) {
    for (DialogSide* side = d->sides ? d->sides : &d->sideA; side; side = side->next) {
        if (!PCFSideAwaitsRefresh(side) || side->silenceReported ||
            now - side->refreshSentTime < PCF_NO_RESPONSE_SECONDS)
            continue;
        side->silenceReported = 1;
        PCFPurgeRequests(d, side);
        side->sideFlags &= ~SIDE_LIST_REQUEST;
        PCFSetStatus(d, PCF_NO_RESPONSE_TEXT, side->location, 5);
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
