// Frame codec of the JX wire protocol: every length is checked before it is used.
#include "jxwire.h"

#include <cstring>

namespace {

// Builds, checks and cuts apart the frames of the wire protocol: a header with magic, total
// length, request id, op and flags, then fields of tag, zero word, length and data. Data is padded
// to a multiple of four, 5 bytes taking 8, while the length field keeps the 5. JXWBuilder appends
// fields and completes the header in Finish. On the receiving side JXWAssembler collects bytes by
// Feed and hands out whole frames by Next, which JXWReader then checks and indexes without
// copying, so a frame must outlive its reader.
size_t JXWPadded(size_t n) {
    return (n + 3) & ~size_t(3);
}

} // namespace

uint32_t JXWGetU32(const uint8_t* p) {
    // Low byte first, whatever the byte order of the machine, and with no demand on alignment.
    // Each byte is widened before the shift, as p[3] << 24 in int could run into the sign bit.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t JXWGetU16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

void JXWPutU32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

void JXWPutU16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// p must hold at least JXW_HEADER_SIZE bytes; both callers check this first.
int JXWParseHeader(const uint8_t* p, JXWHeader* header) {
    if (std::memcmp(p, JXW_MAGIC, 4) != 0) return JXW_BAD_MAGIC;
    uint32_t length = JXWGetU32(p + 4);
    // The length counts the header itself, so a frame without fields has exactly JXW_HEADER_SIZE.
    if (length < JXW_HEADER_SIZE || length > JXW_MAX_FRAME) return JXW_BAD_LENGTH;
    header->length = length;
    header->requestId = JXWGetU32(p + 8);
    header->op = JXWGetU16(p + 12);
    header->flags = JXWGetU16(p + 14);
    return JXW_OK;
}

// ---------------------------------------------------------------------------------------------
JXWBuilder::JXWBuilder(uint16_t op, uint32_t requestId) {
    Reset(op, requestId);
}

void JXWBuilder::Reset(uint16_t op, uint32_t requestId) {
    op_ = op;
    requestId_ = requestId;
    // Leaves a zeroed header as a placeholder and drops earlier fields, so one builder can serve
    // many frames.
    buffer_.assign(JXW_HEADER_SIZE, 0);
}

// Appends a field and returns where its data goes. The pointer holds only until the next change of
// the buffer, which may move it.
uint8_t* JXWBuilder::AddSpace(uint16_t tag, size_t length) {
    size_t at = buffer_.size();
    // The zero fill also clears the padding, so no stray bytes are sent.
    buffer_.resize(at + JXW_FIELD_HEADER + JXWPadded(length), 0);
    uint8_t* p = buffer_.data() + at;
    JXWPutU16(p, tag);
    JXWPutU16(p + 2, 0);
    JXWPutU32(p + 4, uint32_t(length));
    return p + JXW_FIELD_HEADER;
}

void JXWBuilder::AddBytes(uint16_t tag, const void* data, size_t length) {
    uint8_t* p = AddSpace(tag, length);
    // With length 0, data may be null, which memcpy must not be given.
    if (length) std::memcpy(p, data, length);
}

void JXWBuilder::AddI32(uint16_t tag, int32_t value) {
    JXWPutU32(AddSpace(tag, 4), uint32_t(value));
}

void JXWBuilder::AddI64(uint16_t tag, int64_t value) {
    uint8_t* p = AddSpace(tag, 8);
    // The low half goes first, matching GetI64.
    JXWPutU32(p, uint32_t(uint64_t(value)));
    JXWPutU32(p + 4, uint32_t(uint64_t(value) >> 32));
}

// The total length is known only now, so the header is written last. The reference is to the
// builder's own buffer, which a later Add or Reset changes.
const std::vector<uint8_t>& JXWBuilder::Finish() {
    uint8_t* p = buffer_.data();
    std::memcpy(p, JXW_MAGIC, 4);
    JXWPutU32(p + 4, uint32_t(buffer_.size()));
    JXWPutU32(p + 8, requestId_);
    JXWPutU16(p + 12, op_);
    JXWPutU16(p + 14, 0);
    return buffer_;
}

// A copy of the fields without the header, in the form JXWReader::Body reads.
std::vector<uint8_t> JXWBuilder::Body() const {
    return std::vector<uint8_t>(buffer_.begin() + JXW_HEADER_SIZE, buffer_.end());
}

// ---------------------------------------------------------------------------------------------
JXWReader::JXWReader(const uint8_t* frame, size_t size) {
    // Must come before JXWParseHeader, which reads a full header without knowing the size.
    if (size < JXW_HEADER_SIZE) {
        status_ = JXW_BAD_LENGTH;
        return;
    }
    status_ = JXWParseHeader(frame, &header_);
    if (status_ != JXW_OK) return;
    // The input must be exactly one frame; bytes after it are an error too.
    if (header_.length != size) {
        status_ = JXW_BAD_LENGTH;
        return;
    }
    ParseFields(frame + JXW_HEADER_SIZE, size - JXW_HEADER_SIZE);
}

JXWReader JXWReader::Body(const uint8_t* body, size_t size) {
    JXWReader reader;
    // There is no header to read, so only the length is set, and it counts the body alone.
    reader.header_.length = uint32_t(size);
    reader.ParseFields(body, size);
    return reader;
}

void JXWReader::ParseFields(const uint8_t* p, size_t size) {
    size_t at = 0;
    while (at < size) {
        // Cannot wrap: at grows only by amounts checked against room, so it never passes size.
        size_t room = size - at;
        if (room < JXW_FIELD_HEADER) {
            status_ = JXW_BAD_FIELD;
            break;
        }
        JXWField field;
        field.tag = JXWGetU16(p + at);
        field.length = JXWGetU32(p + at + 4);
        // The raw length is tested before the padded one, because where size_t has 32 bits padding
        // 0xFFFFFFFF would wrap to 0. The second test demands the padding of the last field as
        // well: a length of 5 with only 5 bytes left is refused.
        if (JXWGetU16(p + at + 2) != 0 || field.length > room - JXW_FIELD_HEADER ||
            JXWPadded(field.length) > room - JXW_FIELD_HEADER) {
            status_ = JXW_BAD_FIELD;
            break;
        }
        field.data = p + at + JXW_FIELD_HEADER;
        fields_.push_back(field);
        at += JXW_FIELD_HEADER + JXWPadded(field.length);
    }
    // One bad field discards them all, so lookups never work on half a frame.
    if (status_ != JXW_OK) fields_.clear();
}

// When a tag occurs twice the first field wins.
const JXWField* JXWReader::Find(uint16_t tag) const {
    for (const JXWField& f : fields_)
        if (f.tag == tag) return &f;
    return nullptr;
}

int JXWReader::GetI32(uint16_t tag, int32_t* value) const {
    const JXWField* f = Find(tag);
    if (!f) return JXW_MISSING;
    // A field of another size is an error and is neither cut nor widened; value is left alone.
    if (f->length != 4) return JXW_BAD_SIZE;
    *value = int32_t(JXWGetU32(f->data));
    return JXW_OK;
}

int JXWReader::GetI64(uint16_t tag, int64_t* value) const {
    const JXWField* f = Find(tag);
    if (!f) return JXW_MISSING;
    if (f->length != 8) return JXW_BAD_SIZE;
    *value = int64_t(uint64_t(JXWGetU32(f->data)) | uint64_t(JXWGetU32(f->data + 4)) << 32);
    return JXW_OK;
}

int JXWReader::GetString(uint16_t tag, std::string* value, size_t maxLength) const {
    const JXWField* f = Find(tag);
    if (!f) return JXW_MISSING;
    if (f->length > maxLength) return JXW_BAD_SIZE;
    // Copies by length, so zero bytes inside the field stay in the string.
    value->assign(reinterpret_cast<const char*>(f->data), f->length);
    return JXW_OK;
}

int JXWReader::GetFixed(uint16_t tag, void* out, size_t length) const {
    const JXWField* f = Find(tag);
    if (!f) return JXW_MISSING;
    if (f->length != length) return JXW_BAD_SIZE;
    std::memcpy(out, f->data, length);
    return JXW_OK;
}

// The fallback covers only an absent field. One that is present with the wrong size is still an
// error.
int JXWReader::GetI32Or(uint16_t tag, int32_t fallback, int32_t* value) const {
    if (!Find(tag)) {
        *value = fallback;
        return JXW_OK;
    }
    return GetI32(tag, value);
}

int JXWReader::GetStringOr(uint16_t tag, std::string_view fallback, std::string* value,
                           size_t maxLength) const {
    if (!Find(tag)) {
        // The fallback is not measured against maxLength.
        value->assign(fallback);
        return JXW_OK;
    }
    return GetString(tag, value, maxLength);
}

// ---------------------------------------------------------------------------------------------
void JXWAssembler::Feed(const uint8_t* data, size_t size) {
    // Everything was handed out, so the buffer can restart without moving a byte.
    if (start_ > 0 && start_ == buffer_.size()) {
        buffer_.clear();
        start_ = 0;
    } else if (start_ > 65536 && start_ * 2 > buffer_.size()) {
        // Moves the rest to the front only when more than 64 KiB and more than half are used up,
        // so fewer bytes move than were consumed. With start_ at 70000, a buffer of 100000 moves
        // 30000 and one of 200000 stays.
        buffer_.erase(buffer_.begin(), buffer_.begin() + std::ptrdiff_t(start_));
        start_ = 0;
    }
    buffer_.insert(buffer_.end(), data, data + size);
}

// Hands out one frame per call, so call it until it returns something other than JXW_OK. An error
// consumes nothing, and the next call meets the same bytes.
int JXWAssembler::Next(std::vector<uint8_t>* frame) {
    size_t have = buffer_.size() - start_;
    if (have == 0) return JXW_NEED_MORE;
    if (have < JXW_HEADER_SIZE) {
        // A wrong magic, or a length too long, is known as soon as its bytes are in.
        size_t n = have < 4 ? have : 4;
        if (std::memcmp(buffer_.data() + start_, JXW_MAGIC, n) != 0) return JXW_BAD_MAGIC;
        if (have >= 8 && JXWGetU32(buffer_.data() + start_ + 4) > maxFrame_) return JXW_BAD_LENGTH;
        return JXW_NEED_MORE;
    }
    JXWHeader header;
    int status = JXWParseHeader(buffer_.data() + start_, &header);
    if (status != JXW_OK) return status;
    // This assembler's own limit, checked before waiting for the rest, so an oversized frame is
    // refused on its header alone.
    if (header.length > maxFrame_) return JXW_BAD_LENGTH;
    if (have < header.length) return JXW_NEED_MORE;
    if (start_ == 0 && buffer_.size() == header.length) {
        // The buffer is the frame: handed over, not copied. A large buffer taken back in
        // exchange is let go.
        frame->swap(buffer_);
        // After the swap buffer_ holds whatever the caller's vector contained, which must not be
        // taken for received bytes.
        buffer_.clear();
        // clear keeps the capacity; swapping with a temporary gives the memory back.
        if (buffer_.capacity() > JXW_SMALL_FRAME) std::vector<uint8_t>().swap(buffer_);
        return JXW_OK;
    }
    frame->assign(buffer_.begin() + std::ptrdiff_t(start_),
                  buffer_.begin() + std::ptrdiff_t(start_ + header.length));
    // Only the offset moves here. Feed or MakeRoom later removes the used bytes.
    start_ += header.length;
    return JXW_OK;
}

// 0 means that the header is incomplete or the frame is all there. The length is taken unchecked,
// so call Next first, which refuses one over the limit.
uint32_t JXWAssembler::PendingLength() const {
    size_t have = buffer_.size() - start_;
    if (have < JXW_HEADER_SIZE) return 0;
    uint32_t length = JXWGetU32(buffer_.data() + start_ + 4);
    return have < length ? length : 0;
}

void JXWAssembler::MakeRoom() {
    uint32_t length = PendingLength();
    // Room for the whole frame at once: a buffer grown by doubling would hold up to twice the
    // frame, and more while it moves.
    if (!length || buffer_.capacity() >= start_ + length) return;
    // Used bytes go first, so that length alone is enough to reserve and only the part of this
    // frame is copied.
    buffer_.erase(buffer_.begin(), buffer_.begin() + std::ptrdiff_t(start_));
    start_ = 0;
    buffer_.reserve(length);
}

size_t JXWAssembler::Missing() const {
    uint32_t length = PendingLength();
    // With start_ 100, a frame of 1000 and 700 bytes in the buffer, 100 + 1000 - 700 = 400 are
    // still to come.
    return length ? start_ + length - buffer_.size() : 0;
}
