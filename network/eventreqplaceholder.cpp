// Placeholder of the event monitor's requests until that part is built: a request for event
// definitions or for the console, from this copy's dialogs or from another copy, is answered
// plainly that the event monitor is not available.
#include "event.h"
#include "ownids.h"
#include "ownreq.h"

namespace {
int EvrNotAvailable(ReplyRouting* routing, int32_t command) {
    return SendErrorReply(routing, command, JXRCCF_COMMAND_FAILED, 0, 0, MYPCFA_ERROR_MESSAGE, 0,
                          "The event monitor is not available in this version of TARVO.");
}
} // namespace

int EventCommand(ReplyRouting* routing, PCFMsgCursor*, int32_t command, int32_t) {
    return EvrNotAvailable(routing, command);
}

int ConsoleCommand(ReplyRouting* routing, PCFMsgCursor*, int32_t command) {
    return EvrNotAvailable(routing, command);
}
