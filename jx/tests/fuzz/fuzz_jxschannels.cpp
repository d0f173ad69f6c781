// channels.seq as a crash or a hand may have left it: read, written and read again, it must
// say the same; no line of it can make another channel's numbers.
#include "jxsxchannel.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    JXSXChannels first;
    JXSXParseSequences(text, &first);
    JXSXChannels again;
    JXSXParseSequences(JXSXFormatSequences(first), &again);
    if (again.sequence != first.sequence || again.committed != first.committed ||
        again.doubts.size() != first.doubts.size())
        std::abort();
    for (const auto& [name, d] : first.doubts) {
        const JXSXChannels::Doubt& e = again.doubts[name];
        if (e.seq != d.seq || e.msgIds != d.msgIds) std::abort();
    }
    return 0;
}
