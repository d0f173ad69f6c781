// Placeholder of the request processor until that part is built, reduced to its routing: the
// system's own stop command ends the reader, replies go to reply processing, other requests and
// peer messages are dropped.
#include <cstring>

#include "location.h"
#include "ownids.h"
#include "pcfmsg.h"
#include "pcfreply.h"
#include "roaddeps.h"

int AnalyseCommand(Location* location, int* stop, JXHCONN, JXMD* md, void* data, int32_t length) {
    if (memcmp(md->Format, "        ", 8) == 0) return 0;
    if (md->MsgType == JXMT_REQUEST || md->MsgType == JXMT_DATAGRAM) {
        PCFHeader h;
        if (length >= PCF_HEADER_LENGTH) {
            memcpy(&h, data, sizeof(h));
            if (h.Command == MYCMD_STOP_READER) *stop = 1;
        }
        return 0;
    }
    if (md->MsgType == JXMT_REPLY) ProcessResponse(location, md, data, length);
    return 0;
}

// No monitor message is sent, so none is waited for: the location is never marked as not
// responding for want of the request processor.
int SendLoopMessage(Location* location) {
    InterlockedAnd(&location->status, ~static_cast<LONG>(LS_CHECK_NOW));
    return 0;
}
