// Frames as a peer may send them: the assembler fed the bytes in pieces of any size must hand
// out the frames it hands out when fed them whole, and each frame's reader must keep every
// field inside the frame. The first byte picks the piece sizes and the assembler's limit.
#include "jxwire.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Every frame the bytes hold, up to the first broken one; the status it stopped with.
int JXFFrames(const uint8_t* data, size_t size, size_t piece, uint32_t limit,
              std::vector<std::vector<uint8_t>>* out) {
    JXWAssembler a;
    a.SetMaxFrame(limit);
    std::vector<uint8_t> frame;
    int status = JXW_NEED_MORE;
    for (size_t at = 0; at < size;) {
        size_t n = size - at < piece ? size - at : piece;
        a.Feed(data + at, n);
        at += n;
        while ((status = a.Next(&frame)) == JXW_OK)
            out->push_back(frame);
        if (status != JXW_NEED_MORE) return status;
    }
    return status;
}

void JXFCheckReader(const std::vector<uint8_t>& frame) {
    JXWReader r(frame.data(), frame.size());
    if (r.Status() != JXW_OK) return;
    const uint8_t* begin = frame.data();
    const uint8_t* end = begin + frame.size();
    for (const JXWField& f : r.Fields()) {
        if (f.data < begin + JXW_HEADER_SIZE || f.data > end || f.length > size_t(end - f.data))
            std::abort();
        std::string text;
        int32_t i32 = 0;
        int64_t i64 = 0;
        r.GetString(f.tag, &text, JXW_MAX_FRAME);
        r.GetI32(f.tag, &i32);
        r.GetI64(f.tag, &i64);
        if (text.size() != f.length && r.Find(f.tag) == &f) std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    size_t piece = size_t(data[0] % 17) + 1;
    uint32_t limit = data[0] & 0x80 ? 64 * 1024 : JXW_MAX_FRAME;
    ++data, --size;
    std::vector<std::vector<uint8_t>> whole, pieces;
    int a = JXFFrames(data, size, size ? size : 1, limit, &whole);
    int b = JXFFrames(data, size, piece, limit, &pieces);
    if (whole != pieces) std::abort();
    if ((a == JXW_OK || a == JXW_NEED_MORE) != (b == JXW_OK || b == JXW_NEED_MORE)) std::abort();
    for (const std::vector<uint8_t>& frame : whole) {
        if (frame.size() > limit) std::abort();
        JXFCheckReader(frame);
    }
    // The bytes as a bare field list (how records are stored), and as one frame.
    JXWReader body = JXWReader::Body(data, size);
    for (const JXWField& f : body.Fields())
        if (f.data < data || f.length > size_t(data + size - f.data)) std::abort();
    JXFCheckReader(std::vector<uint8_t>(data, data + size));
    return 0;
}
