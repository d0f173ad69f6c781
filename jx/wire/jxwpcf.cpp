// Command-format reader and writer.
#include "jxwpcf.h"

#include <cstring>

namespace {

// Parses, builds and byte-swaps command-format messages. Parsing copies and checks the header,
// then reads as many structures as it counts, each one's checked length giving the start of the
// next. The writer appends zero-padded structures behind a header and stores their count only when
// the bytes are fetched, so that call comes after the last add. Swapping works on a copy, has the
// parser accept the native-order form, and only then overwrites the caller's bytes. Integers are
// moved with memcpy because a structure may start at an unaligned address.
JXLONG JXWPcfLong(const uint8_t* p) {
    JXLONG v;
    std::memcpy(&v, p, 4);
    return v;
}

// Rounds up to a multiple of 4: 5 becomes 8, while 8 stays 8.
size_t JXWPcfRound(size_t n) {
    return (n + 3) & ~size_t(3);
}

// Reads the structure at p (room bytes to the end of the message); fills parm and the length
// the structure takes. 0 or the reason.
JXLONG JXWPcfStructure(const uint8_t* p, size_t room, JXWPcfParm* parm, size_t* taken) {
    // Type and length take 8 bytes, and both must be present before either is read.
    if (room < 8) return JXRCCF_STRUC_LENGTH_ERROR;
    JXLONG type = JXWPcfLong(p);
    JXLONG length = JXWPcfLong(p + 4);
    size_t fixed = 0;
    switch (type) {
    case JXCFT_INTEGER:
        fixed = JXCFIN_STRUC_LENGTH;
        break;
    case JXCFT_STRING:
        fixed = JXCFST_STRUC_LENGTH;
        break;
    case JXCFT_INTEGER_LIST:
        fixed = JXCFIL_STRUC_LENGTH;
        break;
    case JXCFT_STRING_LIST:
        fixed = JXCFSL_STRUC_LENGTH;
        break;
    case JXCFT_BYTE_STRING:
        fixed = JXCFBS_STRUC_LENGTH;
        break;
    default:
        return JXRCCF_STRUC_TYPE_ERROR;
    }
    // The comparison with the fixed size comes first, so a negative length is refused before the
    // cast to size_t could turn it into a huge one. Passing also guarantees that every fixed field
    // read below lies inside the structure and that the caller moves forward.
    if (length < JXLONG(fixed) || length % 4 != 0 || size_t(length) > room)
        return JXRCCF_STRUC_LENGTH_ERROR;
    size_t len = size_t(length);
    // Bytes after the fixed part, padding included. The counts and string lengths below are held
    // to this, not to the rest of the message.
    size_t body = len - fixed;
    parm->type = type;
    parm->parameter = JXWPcfLong(p + 8);
    switch (type) {
    case JXCFT_INTEGER:
        parm->value = JXWPcfLong(p + 12);
        break;
    case JXCFT_STRING: {
        parm->ccsid = JXWPcfLong(p + 12);
        JXLONG n = JXWPcfLong(p + 16);
        if (n < 0 || size_t(n) > body) return JXRCCF_STRING_LENGTH_ERROR;
        parm->text.assign(reinterpret_cast<const char*>(p + fixed), size_t(n));
        break;
    }
    case JXCFT_INTEGER_LIST: {
        JXLONG n = JXWPcfLong(p + 12);
        // Dividing the body avoids overflow from multiplying an unchecked count: a 12-byte body
        // allows at most 3 values.
        if (n < 0 || size_t(n) > body / 4) return JXRCCF_LIST_COUNT_ERROR;
        for (JXLONG i = 0; i < n; ++i)
            parm->values.push_back(JXWPcfLong(p + fixed + 4 * size_t(i)));
        break;
    }
    case JXCFT_STRING_LIST: {
        parm->ccsid = JXWPcfLong(p + 12);
        JXLONG n = JXWPcfLong(p + 16);
        JXLONG each = JXWPcfLong(p + 20);
        // An empty list may still state the width its elements would have.
        if (each < 0 || (n != 0 && size_t(each) > body)) return JXRCCF_STRING_LENGTH_ERROR;
        // With a 12-byte body and elements of 5, at most 2 fit and 2 bytes are padding. Elements
        // of length zero use no body, so the body cannot bound their number; the fixed cap keeps a
        // tiny message from asking for billions of strings.
        if (n < 0 || (each == 0 ? size_t(n) > 65536 : size_t(n) > body / size_t(each)))
            return JXRCCF_LIST_COUNT_ERROR;
        for (JXLONG i = 0; i < n; ++i)
            parm->strings.emplace_back(reinterpret_cast<const char*>(p + fixed + size_t(i * each)),
                                       size_t(each));
        break;
    }
    case JXCFT_BYTE_STRING: {
        JXLONG n = JXWPcfLong(p + 12);
        if (n < 0 || size_t(n) > body) return JXRCCF_STRING_LENGTH_ERROR;
        // Byte strings share the text member with character strings; the type tells them apart,
        // and ccsid keeps its default.
        parm->text.assign(reinterpret_cast<const char*>(p + fixed), size_t(n));
        break;
    }
    }
    *taken = len;
    return 0;
}

} // namespace

// Returns the first match when a parameter is repeated. The pointer refers into parms and is good
// only until that vector changes.
const JXWPcfParm* JXWPcfMessage::Find(JXLONG parameter) const {
    for (const JXWPcfParm& p : parms)
        if (p.parameter == parameter) return &p;
    return nullptr;
}

JXLONG JXWPcfParse(const void* data, size_t size, JXWPcfMessage* out, size_t* faultOffset) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    *faultOffset = 0;
    // Clearing first keeps a reused message object from showing parameters of an earlier parse.
    out->parms.clear();
    if (!p || size < sizeof(JXCFH)) return JXRCCF_CFH_LENGTH_ERROR;
    std::memcpy(&out->header, p, sizeof(JXCFH));
    const JXCFH& h = out->header;
    if (h.StrucLength != JXCFH_STRUC_LENGTH) return JXRCCF_CFH_LENGTH_ERROR;
    if (h.Version != JXCFH_VERSION_1) return JXRCCF_CFH_VERSION_ERROR;
    if (h.Type < JXCFT_COMMAND || h.Type > JXCFT_STATISTICS) return JXRCCF_CFH_TYPE_ERROR;
    if (h.ParameterCount < 0) return JXRCCF_CFH_PARM_COUNT_ERROR;
    size_t at = sizeof(JXCFH);
    for (JXLONG i = 0; i < h.ParameterCount; ++i) {
        // The header promises more structures than the bytes hold. The offset cannot pass size,
        // since each structure was held to the room left, so the subtraction below does not wrap.
        if (at >= size) {
            *faultOffset = at;
            return JXRCCF_CFH_PARM_COUNT_ERROR;
        }
        JXWPcfParm parm;
        size_t taken = 0;
        JXLONG rc = JXWPcfStructure(p + at, size - at, &parm, &taken);
        if (rc) {
            *faultOffset = at;
            out->parms.clear();
            return rc;
        }
        out->parms.push_back(std::move(parm));
        at += taken;
    }
    return 0;
}

JXWPcfWriter::JXWPcfWriter(const JXCFH& header) {
    out_.resize(sizeof(JXCFH));
    std::memcpy(out_.data(), &header, sizeof header);
}

// Zero filling supplies the padding that the add methods leave unwritten. The returned pointer is
// valid only until the next append, which may move the buffer. Each call counts as one parameter.
uint8_t* JXWPcfWriter::Append(size_t length) {
    size_t at = out_.size();
    out_.resize(at + length, 0);
    ++count_;
    return out_.data() + at;
}

void JXWPcfWriter::PutLong(size_t at, JXLONG value) {
    std::memcpy(out_.data() + at, &value, 4);
}

void JXWPcfWriter::AddInt(JXLONG parameter, JXLONG value) {
    JXCFIN s = JXCFIN_DEFAULT;
    s.Parameter = parameter;
    s.Value = value;
    std::memcpy(Append(sizeof s), &s, sizeof s);
}

// StringLength keeps the true size while StrucLength includes padding: "ABCDE" gives 5 and the
// fixed part plus 8, with three zero bytes at the end.
void JXWPcfWriter::AddString(JXLONG parameter, const std::string& text, JXLONG ccsid) {
    JXCFST s = JXCFST_DEFAULT;
    s.StrucLength = JXLONG(sizeof s + JXWPcfRound(text.size()));
    s.Parameter = parameter;
    s.CodedCharSetId = ccsid;
    s.StringLength = JXLONG(text.size());
    uint8_t* p = Append(size_t(s.StrucLength));
    std::memcpy(p, &s, sizeof s);
    std::memcpy(p + sizeof s, text.data(), text.size());
}

void JXWPcfWriter::AddIntList(JXLONG parameter, const std::vector<JXLONG>& values) {
    JXCFIL s = JXCFIL_DEFAULT;
    s.StrucLength = JXLONG(sizeof s + 4 * values.size());
    s.Parameter = parameter;
    s.Count = JXLONG(values.size());
    uint8_t* p = Append(size_t(s.StrucLength));
    std::memcpy(p, &s, sizeof s);
    // An empty vector may return a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (!values.empty()) std::memcpy(p + sizeof s, values.data(), 4 * values.size());
}

// Elements lie back to back at one common width, and only the list as a whole is rounded. "AB" and
// "WXYZ5" with width 0 give width 5: "AB" gets three blanks, the elements take 10 bytes, and two
// zero bytes bring that to 12.
void JXWPcfWriter::AddStringList(JXLONG parameter, const std::vector<std::string>& strings,
                                 size_t width, JXLONG ccsid) {
    for (const std::string& e : strings)
        if (e.size() > width) width = e.size();
    JXCFSL s = JXCFSL_DEFAULT;
    s.StrucLength = JXLONG(sizeof s + JXWPcfRound(width * strings.size()));
    s.Parameter = parameter;
    s.CodedCharSetId = ccsid;
    s.Count = JXLONG(strings.size());
    s.StringLength = JXLONG(width);
    uint8_t* p = Append(size_t(s.StrucLength));
    std::memcpy(p, &s, sizeof s);
    for (size_t i = 0; i < strings.size(); ++i) {
        uint8_t* e = p + sizeof s + i * width;
        std::memset(e, ' ', width);
        std::memcpy(e, strings[i].data(), strings[i].size());
    }
}

void JXWPcfWriter::AddBytes(JXLONG parameter, const void* data, size_t length) {
    JXCFBS s = JXCFBS_DEFAULT;
    s.StrucLength = JXLONG(sizeof s + JXWPcfRound(length));
    s.Parameter = parameter;
    s.StringLength = JXLONG(length);
    uint8_t* p = Append(size_t(s.StrucLength));
    std::memcpy(p, &s, sizeof s);
    // The guard lets a caller pass null with length 0.
    if (length) std::memcpy(p + sizeof s, data, length);
}

// Overwrites whatever count the constructor's header carried. Calling it again after further adds
// is fine, but the reference is to the writer's own buffer, which those adds change.
const std::vector<uint8_t>& JXWPcfWriter::Bytes() {
    PutLong(offsetof(JXCFH, ParameterCount), count_);
    return out_;
}

namespace {

// Reverses the four bytes: 0x11223344 becomes 0x44332211.
uint32_t JXWSwap32(uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

// Reads the integer at p as the message has it.
JXLONG JXWPcfSource(const uint8_t* p, bool sourceNative) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return JXLONG(sourceNative ? v : JXWSwap32(v));
}

void JXWPcfFlip(uint8_t* p, size_t words) {
    for (size_t i = 0; i < words; ++i) {
        uint32_t v;
        std::memcpy(&v, p + 4 * i, 4);
        v = JXWSwap32(v);
        std::memcpy(p + 4 * i, &v, 4);
    }
}

} // namespace

namespace {

// Copies src to dst with every integer word reversed, reading types, lengths and counts in
// the source's order. 0 or the reason of the first structure that does not fit.
JXLONG JXWPcfFlipAll(const uint8_t* src, uint8_t* dst, size_t size, bool sourceNative) {
    // Copying everything first carries text, byte strings and padding over unchanged; only integer
    // words are then reversed in dst. Lengths and counts are read from src, whose order stays
    // known.
    std::memcpy(dst, src, size);
    JXWPcfFlip(dst, sizeof(JXCFH) / 4);
    JXLONG count = JXWPcfSource(src + offsetof(JXCFH, ParameterCount), sourceNative);
    size_t at = sizeof(JXCFH);
    for (JXLONG i = 0; i < count; ++i) {
        if (size - at < 8) return JXRCCF_CFH_PARM_COUNT_ERROR;
        JXLONG type = JXWPcfSource(src + at, sourceNative);
        JXLONG length = JXWPcfSource(src + at + 4, sourceNative);
        // Number of integer words in the fixed part. Unknown types fall under 4 as well and are
        // left for the parse in JXWPcfSwap to refuse.
        size_t words = type == JXCFT_STRING ? 5 : type == JXCFT_STRING_LIST ? 6 : 4;
        if (length < JXLONG(4 * words) || length % 4 || size_t(length) > size - at)
            return JXRCCF_STRUC_LENGTH_ERROR;
        JXWPcfFlip(dst + at, words);
        if (type == JXCFT_INTEGER_LIST) {
            JXLONG n = JXWPcfSource(src + at + 12, sourceNative);
            // The list starts after 16 fixed bytes, so a length of 28 allows at most 3 values.
            // Without this check the flip could run past the copy.
            if (n < 0 || size_t(n) > (size_t(length) - 16) / 4) return JXRCCF_LIST_COUNT_ERROR;
            JXWPcfFlip(dst + at + 16, size_t(n));
        }
        at += size_t(length);
    }
    return 0;
}

} // namespace

JXLONG JXWPcfSwap(void* data, size_t size, bool sourceNative) {
    uint8_t* p = static_cast<uint8_t*>(data);
    if (!p || size < sizeof(JXCFH)) return JXRCCF_CFH_LENGTH_ERROR;
    std::vector<uint8_t> flipped(size);
    JXLONG rc = JXWPcfFlipAll(p, flipped.data(), size, sourceNative);
    if (rc) return rc;
    // The whole message must read correctly in its native form before anything changes.
    JXWPcfMessage parsed;
    size_t fault = 0;
    // Whichever copy is in native order is parsed: the input when it is native now, otherwise the
    // flipped one. This also catches what the flip does not test, such as the header version or a
    // negative parameter count.
    rc = JXWPcfParse(sourceNative ? p : flipped.data(), size, &parsed, &fault);
    if (rc) return rc;
    std::memcpy(p, flipped.data(), size);
    return 0;
}
