// Placeholder of the script-command window and of the broker until those parts are built: no
// script command is issued from a window and no broker request is ever made.
#include <windows.h>

#include "pcfcmd.h"
#include "roaddeps.h"

void IssueJXSC(DialogWords*, DialogAction*) {}
void BrokerProcessReply(PendingRequest* request, const void*, const JXMD*, Location*) {
    request->done = 1;
}
void BrokerPurgeRequests() {}
