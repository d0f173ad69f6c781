// The benchmarks' reading of a command message: every parameter with the command engine's
// reader, their ids and value lengths summed so that nothing is optimised away.
#pragma once

#include <cstdint>

#include "pcfmsg.h"

// The sum, or -1 when the message does not read to its end.
inline long long BenchReadMessage(const void* message, int32_t length) {
    PCFMsgCursor cursor;
    int32_t cc, reason, count, valueLength, type, id;
    void* value;
    long long sum = 0;
    PCFMsgOpen(&cursor, message, length, &cc, &reason);
    while (cc == 0) {
        PCFMsgNext(&cursor, &count, &valueLength, &type, &id, &value, &cc, &reason);
        if (cc == 0) sum += id + valueLength;
    }
    return reason == PCF_RC_NO_MORE_PARMS ? sum : -1;
}
