// Placeholder of the broker until that part is built: no broker request is ever made.
#include <windows.h>

#include "pcfcmd.h"
#include "roaddeps.h"

void BrokerProcessReply(PendingRequest* request, const void*, const JXMD*, Location*) {
    request->done = 1;
}
void BrokerPurgeRequests() {}
