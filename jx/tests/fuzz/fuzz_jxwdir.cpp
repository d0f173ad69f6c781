// The directory file as any process may have left it: parsed, formatted and parsed again, the
// second reading must give what the first one did.
#include "jxwdir.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<JXWDirEntry> first = JXWParseDirectory(text);
    std::vector<JXWDirEntry> again = JXWParseDirectory(JXWFormatDirectory(first));
    if (again.size() != first.size())
        std::abort();
    for (size_t i = 0; i < first.size(); ++i)
        if (again[i].qmName != first[i].qmName || again[i].port != first[i].port ||
            again[i].host != first[i].host)
            std::abort();
    std::string host;
    int port = 0;
    JXWParseConnName(text, &host, &port);
    JXWValidQmName(text);
    return 0;
}
