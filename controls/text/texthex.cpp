// Hexadecimal text in both directions and the lines of a hex dump.
#include "textutil.h"

#include "cscodepage.h"

#include <cctype>
#include <cstring>

namespace {

constexpr char UtilxHexDigits[] = "0123456789ABCDEF";

// The value of a hex digit in either case, or -1.
int UtilxHexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Writes exactly two characters and no terminator, so 0x3F becomes "3F".
inline void UtilxPutPair(char* target, unsigned char byte) {
    target[0] = UtilxHexDigits[byte >> 4];
    target[1] = UtilxHexDigits[byte & 0xF];
}

// Blanks between groups of four bytes: one before every fourth byte after the first.
inline size_t UtilxGroupBlanks(int bytesPerLine, int group) {
    // 16 bytes give 15 / 4 = 3 blanks, none trailing; any nonzero group turns them on.
    return group && bytesPerLine > 0 ? static_cast<size_t>(bytesPerLine - 1) / 4 : 0;
}

constexpr int UTILX_EBCDIC_LINE_MAX = 100; // longer lines show their bytes untranslated

} // namespace

// The target needs width + 1 bytes, or 2 * count + 1 when no width is given. The result counts the
// bytes encoded, not the characters.
int UtilHexEncode(int width, const void* data, char* target, int count) {
    if (count < 0) count = 0;
    if (width <= 0) width = 2 * count;
    memset(target, ' ', static_cast<size_t>(width));
    target[width] = '\0';
    // Only whole pairs are written: an odd width of 5 holds two bytes and leaves its last column
    // blank.
    int written = count < width / 2 ? count : width / 2;
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (int i = 0; i < written; i++)
        UtilxPutPair(target + 2 * i, bytes[i]);
    return written;
}

// The room is counted in hex digits, so a room of 8 fills 4 bytes. On a bad digit the result is 1,
// and bytes decoded before it stay in the target.
int UtilHexDecode(void* target, const char* text, int room) {
    auto* out = static_cast<unsigned char*>(target);
    while (*text && room >= 2) {
        int high = UtilxHexValue(text[0]);
        if (high < 0) return 1;
        // Text ending after the high digit fails here, because its terminator is not a hex digit.
        int low = UtilxHexValue(text[1]);
        if (low < 0) return 1;
        *out++ = static_cast<unsigned char>(high << 4 | low);
        text += 2;
        room -= 2;
    }
    // Short text is padded with zero bytes: "AB" with a room of 8 gives AB 00 00 00.
    if (room >= 2) memset(out, 0, static_cast<size_t>(room / 2));
    return 0;
}

void UtilWriteHex(int count, const void* data, FILE* stream) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    char pair[2];
    for (int i = 0; i < count; i++) {
        UtilxPutPair(pair, bytes[i]);
        fwrite(pair, 1, 2, stream);
    }
}

// The length leaves out the terminator: 16 bytes, a gap of 2 and grouping give 32 + 3 + 2 + 16 =
// 53.
size_t UtilHexLineLength(int bytesPerLine, int gap, int group) {
    if (bytesPerLine <= 0) return 0;
    size_t hexWidth = 2 * static_cast<size_t>(bytesPerLine) + UtilxGroupBlanks(bytesPerLine, group);
    if (gap <= 0) return hexWidth;
    return hexWidth + static_cast<size_t>(gap) + static_cast<size_t>(bytesPerLine);
}

int UtilFormatHexLine(char* target, size_t targetSize, const void* data, int count,
                      int bytesPerLine, int gap, int group, int ebcdic) {
    if (!target || targetSize == 0) return 1;
    if (count < 0) count = 0;
    if (bytesPerLine <= 0) bytesPerLine = count;
    if (count > bytesPerLine) count = bytesPerLine;
    size_t length = UtilHexLineLength(bytesPerLine, gap, group);
    // Equality fails too, as the terminator needs one more byte.
    if (length >= targetSize) {
        target[0] = '\0';
        return 1;
    }
    memset(target, ' ', length);
    target[length] = '\0';

    const auto* bytes = static_cast<const unsigned char*>(data);
    char* hex = target;
    for (int i = 0; i < count; i++) {
        // These blanks must agree with UtilxGroupBlanks, which places the text column further
        // down.
        if (group && i > 0 && i % 4 == 0) hex++;
        UtilxPutPair(hex, bytes[i]);
        hex += 2;
    }
    if (gap <= 0) return 0;

    const unsigned char* shown = bytes;
    char translated[UTILX_EBCDIC_LINE_MAX];
    // The strict comparison keeps the translation inside its buffer. Only the text column is
    // translated; the hex digits show the bytes as given.
    if (ebcdic && count < UTILX_EBCDIC_LINE_MAX) {
        CSEbcdicToAscii(translated, count, reinterpret_cast<const char*>(bytes));
        shown = reinterpret_cast<const unsigned char*>(translated);
    }
    size_t hexWidth = 2 * static_cast<size_t>(bytesPerLine) + UtilxGroupBlanks(bytesPerLine, group);
    // Based on the full line width, so a short last line still has its text under that of the
    // lines above.
    char* column = target + hexWidth + gap;
    for (int i = 0; i < count; i++)
        column[i] = shown[i] != 0 && isprint(shown[i]) ? static_cast<char>(shown[i]) : '.';
    return 0;
}
