// A log line template (up to the input's first NUL) expanded for an event message (the rest of
// the input): widths, codes and parameter lists of any shape, the event's parameters of any
// shape; the line stays within what its template and message can make.
#include "eventint.h"
#include "eventnames.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    const uint8_t* nul = static_cast<const uint8_t*>(memchr(data, 0, size));
    size_t templateLength = nul ? static_cast<size_t>(nul - data) : size;
    if (templateLength > 200) templateLength = 200; // a definition holds at most 200
    std::string logTemplate(reinterpret_cast<const char*>(data), templateLength);
    size_t rest = nul ? static_cast<size_t>(nul - data) + 1 : size;
    std::vector<uint8_t> message(data + rest, data + size);
    EventValues values;
    values.locationName = "Demo QM1";
    values.qmName = "QM1";
    values.reasonText = "Queue depth high.";
    values.sourceLocation = "Other";
    values.sourceQm = "QM2";
    values.objectName = "APP.IN";
    values.reason = 2224;
    memcpy(values.date, "2024-01-15", 11);
    memcpy(values.time, "08.05.10", 9);
    FuzzEventNames names;
    std::string line;
    EventExpandLogLine(&line, logTemplate.c_str(), values,
                       message.empty() ? nullptr : message.data(),
                       static_cast<int32_t>(message.size()), names);
    // Each item of the template at most its width (capped at 1000) or its value.
    size_t bound = (templateLength + 1) * (EVENT_WIDTH_MAX + 8 * message.size() + 64);
    if (line.size() > bound) abort();
    return 0;
}
