// Placeholder of the script commands of mainframe queue managers and of the broker until those
// parts are built: no command is converted (the caller reports the failure) and no broker
// request is ever made.
#include <windows.h>

#include "pcfcmd.h"
#include "roaddeps.h"

int PCFBuildScriptCommand(ScriptReplyState*, const uint32_t*, DialogTemplate*, void**, int32_t*) {
    return 1;
}
int ParseScriptReply(ScriptReplyState*, const uint32_t*, char**, int32_t*, int* replaced) {
    *replaced = 0;
    return 0;
}
void IssueJXSC(DialogWords*, DialogAction*) {}
void BrokerProcessReply(PendingRequest* request, const void*, const JXMD*, Location*) {
    request->done = 1;
}
void BrokerPurgeRequests() {}
