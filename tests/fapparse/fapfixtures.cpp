// Message fixtures for the formatter tests.
#include "fapfixtures.h"

#include <cstring>

namespace {

// Encoding 2 writes the least significant byte first, any other value the most significant first:
// 1 becomes 01 00 00 00 or 00 00 00 01. The shifts work on the unsigned copy, so -1 gives four FF
// bytes.
void PutInt(std::vector<uint8_t>& d, size_t at, int32_t v, int encoding) {
    uint32_t u = (uint32_t)v;
    for (int i = 0; i < 4; i++) {
        int shift = encoding == 2 ? 8 * i : 8 * (3 - i);
        d[at + i] = (uint8_t)(u >> shift);
    }
}

// Fills the field with blanks, then lays the text over them without a closing NUL. Longer text is
// cut at size, and "" leaves the field blank.
void PutText(std::vector<uint8_t>& d, size_t at, size_t size, const char* text) {
    memset(d.data() + at, ' ', size);
    memcpy(d.data() + at, text, strnlen(text, size));
}

} // namespace

std::vector<uint8_t> FapDescriptor(int version, int encoding, int32_t encodingField, int32_t ccsid,
                                   const char* format) {
    std::vector<uint8_t> d(version >= 2 ? 364 : 324, 0);
    PutText(d, 0, 4, "MD");
    PutInt(d, 4, version, encoding);
    PutInt(d, 12, 8, encoding);
    PutInt(d, 16, -1, encoding);
    PutInt(d, 24, encodingField, encoding);
    PutInt(d, 28, ccsid, encoding);
    PutText(d, 32, 8, format);
    PutInt(d, 40, 4, encoding);
    PutText(d, 100, 48, "");
    PutText(d, 148, 48, "");
    PutText(d, 196, 12, "user");
    PutText(d, 240, 32, "");
    PutInt(d, 272, 11, encoding);
    PutText(d, 276, 28, "test");
    PutText(d, 304, 8, "20240115");
    PutText(d, 312, 8, "12345678");
    PutText(d, 320, 4, "");
    if (version >= 2) {
        // Only the longer block has room here: the field at 360 ends exactly at its 364 bytes.
        PutInt(d, 348, 1, encoding);
        PutInt(d, 360, -1, encoding);
    }
    return d;
}
