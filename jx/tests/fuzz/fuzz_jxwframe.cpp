// Frames as a peer may send them: the assembler fed the bytes in pieces of any size must hand
// out the frames it hands out when fed them whole, and each frame's reader must keep every
// field inside the frame. The frames of read ahead that read must point into their frame and
// read back the same once written again. The first byte picks the piece sizes and the
// assembler's limit.
#include "jxwahead.h"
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

// A message sent ahead, what a client took, the window a get grants and the place a reply
// names: each, once read, stays inside the frame and reads back the same when written again.
void JXFCheckAhead(const JXWReader& r, const uint8_t* begin, const uint8_t* end) {
    JXWAheadMessage m;
    if (JXWReadAhead(r, &m) == JXW_OK) {
        if (m.data < begin || m.data > end || m.length > size_t(end - m.data)) std::abort();
        JXWBuilder b;
        JXWBuildAhead(b, m);
        const std::vector<uint8_t>& again = b.Finish();
        JXWReader ar(again.data(), again.size());
        JXWAheadMessage n;
        if (JXWReadAhead(ar, &n) != JXW_OK || n.hobj != m.hobj || n.mark.epoch != m.mark.epoch ||
            n.mark.seq != m.mark.seq || n.cc != m.cc || n.reason != m.reason ||
            n.recoded != m.recoded || n.length != m.length ||
            std::memcmp(n.data, m.data, m.length) != 0 || n.resolvedQName != m.resolvedQName ||
            std::memcmp(&n.md, &m.md, sizeof m.md) != 0)
            std::abort();
    }
    int32_t hobj = 0;
    JXWAheadMark mark;
    if (JXWReadTaken(r, &hobj, &mark) == JXW_OK) {
        if (mark.epoch == 0 || mark.seq == 0) std::abort();
        JXWBuilder b;
        JXWBuildTaken(b, hobj, mark);
        const std::vector<uint8_t>& again = b.Finish();
        JXWReader tr(again.data(), again.size());
        int32_t h2 = 0;
        JXWAheadMark m2;
        if (JXWReadTaken(tr, &h2, &m2) != JXW_OK || h2 != hobj || m2.epoch != mark.epoch ||
            m2.seq != mark.seq)
            std::abort();
    }
    JXWAheadGrant grant;
    if (JXWReadAheadGrant(r, &grant) == JXW_OK &&
        (grant.window < 0 || grant.window > JXW_AHEAD_MAX_WINDOW ||
         (grant.window > 0 && (grant.bytes < 1 || grant.bytes > JXW_AHEAD_MAX_BYTES))))
        std::abort();
    if (JXWReadAheadMark(r, &mark) == JXW_OK && mark.epoch == 0) std::abort();
}

void JXFCheckReader(const std::vector<uint8_t>& frame) {
    JXWReader r(frame.data(), frame.size());
    if (r.Status() != JXW_OK) return;
    JXFCheckAhead(r, frame.data(), frame.data() + frame.size());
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
