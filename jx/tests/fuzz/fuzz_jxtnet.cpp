// Network descriptions (.jxnet) as a user may write them: read, and each script line with its
// ports and host substituted, whatever the text holds.
#include "jxtnet.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    JXTNet net;
    std::string error;
    if (!JXTParseNet(text, &net, &error)) {
        if (error.empty()) std::abort(); // a refusal says why
        return 0;
    }
    auto portOf = [&net](const std::string& qm) {
        const JXTNetQm* q = net.Find(qm);
        return q ? 1000 + q->port % 1000 : -1;
    };
    for (const JXTNetQm& qm : net.qms)
        for (const std::string& line : qm.commands) {
            std::string out;
            if (!JXTNetSubstitute(line, "localhost", portOf, &out, &error) && error.empty())
                std::abort();
        }
    for (const JXTNetStart& st : net.starts)
        if (!net.Find(st.qm)) std::abort(); // start lines name queue managers of the network
    return 0;
}
