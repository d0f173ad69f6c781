// Command-format messages as any application may put them: a message the reader accepts is
// written again and must read back the same; swapping its byte order twice gives it back.
#include "jxwpcf.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Compares two parsed messages parameter by parameter, in order, so the same parameters in another
// order count as different. Of the header only Command is compared, and of a string list only the
// number of strings. A parameter's ccsid is not looked at.
bool JXFSame(const JXWPcfMessage& a, const JXWPcfMessage& b) {
    if (a.header.Command != b.header.Command || a.parms.size() != b.parms.size()) return false;
    for (size_t i = 0; i < a.parms.size(); ++i) {
        const JXWPcfParm& x = a.parms[i];
        const JXWPcfParm& y = b.parms[i];
        if (x.type != y.type || x.parameter != y.parameter || x.value != y.value ||
            x.text != y.text || x.values != y.values || x.strings.size() != y.strings.size())
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    JXWPcfMessage msg;
    size_t at = 0;
    if (JXWPcfParse(data, size, &msg, &at) == 0) {
        // The writer starts from the parsed header, and each parameter is added through the call
        // for its own type, so the second parse tests the writer as well as the reader.
        JXWPcfWriter w(msg.header);
        for (const JXWPcfParm& p : msg.parms) {
            switch (p.type) {
            case JXCFT_INTEGER:
                w.AddInt(p.parameter, p.value);
                break;
            case JXCFT_STRING:
                w.AddString(p.parameter, p.text, p.ccsid);
                break;
            case JXCFT_INTEGER_LIST:
                w.AddIntList(p.parameter, p.values);
                break;
            case JXCFT_STRING_LIST:
                w.AddStringList(p.parameter, p.strings, 0, p.ccsid);
                break;
            case JXCFT_BYTE_STRING:
                w.AddBytes(p.parameter, p.text.data(), p.text.size());
                break;
            default:
                std::abort(); // the reader hands out only these
            }
        }
        std::vector<uint8_t> again = w.Bytes();
        JXWPcfMessage back;
        if (JXWPcfParse(again.data(), again.size(), &back, &at) != 0 || !JXFSame(msg, back))
            std::abort();
    } else if (at > size) {
        // A refused message must still leave the offset within the input: for 10 bytes, 10 passes
        // and 11 aborts.
        std::abort();
    }
    // The swap works in place, so it gets a copy and the input stays intact for the comparison.
    // When the first swap refuses the bytes, the copy is not examined.
    std::vector<uint8_t> copy(data, data + size);
    if (JXWPcfSwap(copy.data(), copy.size(), false) == 0) {
        if (JXWPcfSwap(copy.data(), copy.size(), true) != 0) std::abort();
        if (copy != std::vector<uint8_t>(data, data + size)) std::abort();
    }
    return 0;
}
