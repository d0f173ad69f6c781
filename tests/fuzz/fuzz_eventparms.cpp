// An event message as any program can put it on an event queue: its object name found for
// every reason that names one, and its parameters walked in every style, never reading beyond
// the message, each walk stopping at the first structure it cannot pass.
#include "eventint.h"
#include "eventnames.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    // A copy of exactly the input's length: the sanitizer sees a read past it.
    std::vector<uint8_t> message(data, data + size);
    const void* m = message.empty() ? nullptr : message.data();
    auto length = static_cast<int32_t>(size);
    FuzzEventNames names;
    for (const EventNameRow* row = EventNameRows;; ++row) {
        char name[EVENT_NAME_ROOM];
        size_t n = EventObjectName(m, length, row->reason, name);
        if (n >= EVENT_NAME_ROOM || strlen(name) != n) abort();
        if (!row->reason) break;
    }
    int32_t ids[] = {0, 2016, 2002, 1511, 99999};
    for (uint32_t style = 0; style < 16; style++)
        for (int32_t id : ids) {
            std::string out;
            int32_t left = EventFormatParms(&out, m, length, style, id, names);
            if (left < 0 || (length > 36 && left > length - 36)) abort();
            // Every structure writes a bounded text of the bytes it takes.
            if (out.size() > 8 * size + 64) abort();
        }
    return 0;
}
