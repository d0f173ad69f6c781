// The framed request/reply protocol spoken between the JX libraries, the queue manager server
// and its tools: frame header, field list builder and bounds-checked reader, stream assembler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A frame is a 16-byte header followed by fields {tag u16, 0 u16, length u32, bytes padded to 4}.
// Every integer on the wire is little-endian.
constexpr uint32_t JXW_HEADER_SIZE = 16;
constexpr uint32_t JXW_FIELD_HEADER = 8;
constexpr uint32_t JXW_MAX_FRAME = 128u * 1024u * 1024u;
// A frame no longer than this is read within what every connection may hold by itself: a peer
// that has not been admitted is held to it, and a longer frame needs room granted first.
constexpr uint32_t JXW_SMALL_FRAME = 64u * 1024u;
constexpr char JXW_MAGIC[4] = {'J', 'X', 'W', '1'};
constexpr uint16_t JXW_REPLY = 0x8000; // set in the operation of every reply
constexpr uint32_t JXW_VERSION = 1;    // protocol version carried by HELLO

struct JXWHeader {
    uint32_t length = 0;    // the whole frame, header included
    uint32_t requestId = 0; // copied into the reply
    uint16_t op = 0;
    uint16_t flags = 0;
};

// Outcome of reading a frame or a field.
enum JXWStatus : int {
    JXW_OK = 0,
    JXW_NEED_MORE = 1,  // the frame is not complete yet
    JXW_BAD_MAGIC = 2,  // the header does not start "JXW1"
    JXW_BAD_LENGTH = 3, // a frame length below 16 or above the maximum
    JXW_BAD_FIELD = 4,  // a field header or its bytes run past the end of the body
    JXW_MISSING = 5,    // a required field is absent
    JXW_BAD_SIZE = 6,   // a field has the wrong size for its type
};

uint32_t JXWGetU32(const uint8_t* p);
uint16_t JXWGetU16(const uint8_t* p);
void JXWPutU32(uint8_t* p, uint32_t v);
void JXWPutU16(uint8_t* p, uint16_t v);

// Checks the 16 header bytes at p; JXW_OK fills header.
int JXWParseHeader(const uint8_t* p, JXWHeader* header);

// Builds one frame. Fields are appended in order; Finish writes the header.
class JXWBuilder {
  public:
    explicit JXWBuilder(uint16_t op = 0, uint32_t requestId = 0);
    void Reset(uint16_t op, uint32_t requestId);
    void AddBytes(uint16_t tag, const void* data, size_t length);
    void AddI32(uint16_t tag, int32_t value);
    void AddI64(uint16_t tag, int64_t value);
    void AddString(uint16_t tag, std::string_view text) { AddBytes(tag, text.data(), text.size()); }
    // Reserves room for a field of length bytes and returns where its bytes go.
    uint8_t* AddSpace(uint16_t tag, size_t length);
    // Completes the header and returns the frame; the builder can be reused after Reset.
    const std::vector<uint8_t>& Finish();
    // The fields alone, without the header (for records stored in files).
    std::vector<uint8_t> Body() const;
    size_t Size() const { return buffer_.size(); }

  private:
    std::vector<uint8_t> buffer_;
    uint16_t op_;
    uint32_t requestId_;
};

struct JXWField {
    uint16_t tag = 0;
    uint32_t length = 0;
    const uint8_t* data = nullptr;
};

// Reads the fields of one complete frame. Construction checks the header and walks every field
// once, so a malformed body is known before any field is used (Status() != JXW_OK).
class JXWReader {
  public:
    JXWReader(const uint8_t* frame, size_t size);
    // A bare field list, without a frame header (records stored in files use this form).
    static JXWReader Body(const uint8_t* body, size_t size);
    int Status() const { return status_; }
    const JXWHeader& Header() const { return header_; }
    const std::vector<JXWField>& Fields() const { return fields_; }

    // The first field with this tag, or null.
    const JXWField* Find(uint16_t tag) const;
    // Required fields: JXW_MISSING when absent, JXW_BAD_SIZE when the length is wrong.
    int GetI32(uint16_t tag, int32_t* value) const;
    int GetI64(uint16_t tag, int64_t* value) const;
    int GetString(uint16_t tag, std::string* value, size_t maxLength) const;
    // Exactly length bytes.
    int GetFixed(uint16_t tag, void* out, size_t length) const;
    // Optional fields: the default when absent; a field of the wrong size is still an error.
    int GetI32Or(uint16_t tag, int32_t fallback, int32_t* value) const;
    int GetStringOr(uint16_t tag, std::string_view fallback, std::string* value,
                    size_t maxLength) const;

  private:
    JXWReader() = default;
    void ParseFields(const uint8_t* p, size_t size);

    JXWHeader header_;
    std::vector<JXWField> fields_;
    int status_ = JXW_OK;
};

// Collects bytes from a stream and hands out complete frames, however the reads were split.
class JXWAssembler {
  public:
    // Frames longer than maxFrame (at most JXW_MAX_FRAME) are refused as soon as their header
    // is in: a peer that has not introduced itself is held to a small frame.
    void SetMaxFrame(uint32_t maxFrame) { maxFrame_ = maxFrame; }
    // Appends received bytes.
    void Feed(const uint8_t* data, size_t size);
    // JXW_OK moves the next complete frame into frame; JXW_NEED_MORE when none is complete;
    // JXW_BAD_MAGIC or JXW_BAD_LENGTH when the stream is broken (the connection must close).
    int Next(std::vector<uint8_t>* frame);
    // True while part of a frame has arrived and the rest has not.
    bool Partial() const { return buffer_.size() > start_; }
    // The length of the frame whose header is in and whose rest is not, else 0.
    uint32_t PendingLength() const;
    // Sizes the buffer for that frame whole (once whoever reads it has the room for it).
    void MakeRoom();
    // How many bytes of that frame are still to come (0 while no header is in): reading no
    // more than that keeps the buffer, sized by MakeRoom, from growing again.
    size_t Missing() const;
    // The receive timeout last set on the socket this assembler reads (an assembler reads one
    // socket), or -1 when none was set through it.
    long ReceiveTimeout() const { return receiveTimeout_; }
    void SetReceiveTimeout(long ms) { receiveTimeout_ = ms; }

  private:
    std::vector<uint8_t> buffer_;
    size_t start_ = 0; // first byte not yet handed out
    uint32_t maxFrame_ = JXW_MAX_FRAME;
    long receiveTimeout_ = -1;
};
