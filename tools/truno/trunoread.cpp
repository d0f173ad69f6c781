// The TRUNO file readers: lines from the engine's own block buffer of the input file, hex
// pairs, the TRUNO form (attribute lines, then X, S and T data lines) and the browse
// listing form (a descriptor section of names and values, then a hex dump). Every read is
// bounded by the line's length and the field's size; every error quotes the line number.
#include "trunofmt.h"

#include "cs.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

constexpr JXLONG TRUNO_INPUT_BLOCK = 256 * 1024;

int TrunoxHexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

JXLONG TrunoxBadFile(TrunoParms* p, const char* format) {
    snprintf(p->errorText, sizeof(p->errorText), format, static_cast<int>(p->lineNumber),
             p->inputFile);
    return TRUNO_BAD_FILE;
}

// Refills the input block: what is left of it moves to the front, then the file fills the
// rest. 0, or 2208 when the file cannot be read.
JXLONG TrunoxFillInput(TrunoParms* p) {
    TrunoFileBuffer& b = p->inputBuffer;
    if (!b.data) {
        b.data = static_cast<char*>(CSGetMem(TRUNO_INPUT_BLOCK));
        if (!b.data) {
            snprintf(p->errorText, sizeof(p->errorText),
                     "Unable to allocate %ld bytes line storage",
                     static_cast<long>(TRUNO_INPUT_BLOCK));
            return TRUNO_NO_STORAGE;
        }
        b.size = TRUNO_INPUT_BLOCK;
        b.used = b.position = 0;
    }
    if (b.position > 0) {
        memmove(b.data, b.data + b.position, static_cast<size_t>(b.used - b.position));
        b.used -= b.position;
        b.position = 0;
    }
    if (b.atEnd || !p->input) {
        b.atEnd = 1;
        return 0;
    }
    size_t n = fread(b.data + b.used, 1, static_cast<size_t>(b.size - b.used), p->input);
    b.used += static_cast<JXLONG>(n);
    if (n == 0) {
        if (ferror(p->input)) {
            snprintf(p->errorText, sizeof(p->errorText), "Error reading file '%s' after line %d",
                     p->inputFile, static_cast<int>(p->lineNumber));
            return TRUNO_BAD_FILE;
        }
        b.atEnd = 1;
    }
    return 0;
}

// Appends n bytes to the line being read; the line buffer doubles (in steps of 1024) when
// they do not fit.
JXLONG TrunoxAppendLine(TrunoParms* p, const char* bytes, JXLONG n) {
    if (p->lineLength + n + 1 > p->lineBufferSize) {
        int64_t size = 2 * static_cast<int64_t>(p->lineBufferSize);
        while (size < p->lineLength + n + 1)
            size *= 2;
        JXLONG rc = TrunoGrowLineBuffer(p, size < 1024 ? 1024 : size);
        if (rc) return rc;
    }
    memcpy(p->lineBuffer + p->lineLength, bytes, static_cast<size_t>(n));
    p->lineLength += n;
    return 0;
}

// One line as it stands in the file, line feed included; *eof when the file has no more.
JXLONG TrunoxPhysicalLine(TrunoParms* p, int* eof) {
    TrunoFileBuffer& b = p->inputBuffer;
    p->lineLength = 0;
    *eof = 0;
    if (!p->lineBuffer) {
        JXLONG rc = TrunoGrowLineBuffer(p, 1024);
        if (rc) return rc;
    }
    for (;;) {
        if (b.position >= b.used) {
            if (b.data && b.atEnd) break;
            JXLONG rc = TrunoxFillInput(p);
            if (rc) return rc;
            if (b.position >= b.used) break;
        }
        const char* from = b.data + b.position;
        JXLONG left = b.used - b.position;
        const void* lf = memchr(from, '\n', static_cast<size_t>(left));
        JXLONG n = lf ? static_cast<JXLONG>(static_cast<const char*>(lf) - from) + 1 : left;
        JXLONG rc = TrunoxAppendLine(p, from, n);
        if (rc) return rc;
        b.position += n;
        if (lf) break;
    }
    if (p->lineLength == 0) *eof = 1;
    p->lineBuffer[p->lineLength] = '\0';
    p->lineEnd = p->lineBuffer + p->lineLength;
    return 0;
}

bool TrunoxStarts(const TrunoParms* p, const char* prefix) {
    size_t n = strlen(prefix);
    return static_cast<size_t>(p->lineLength) >= n && memcmp(p->lineBuffer, prefix, n) == 0;
}

// Grows the message buffer before a data line is taken: when the data and the line together
// reach its size, to four times that.
JXLONG TrunoxRoomForLine(TrunoParms* p) {
    int64_t sum = static_cast<int64_t>(p->dataLength) + p->lineLength;
    if (sum < p->bufferSize) return 0;
    return TrunoGrowMessageBuffer(p, 4 * sum);
}

// Reads a decimal integer: leading blanks, an optional sign, digits (none gives 0). 0, or
// 2208 when the number does not fit in 32 bits.
JXLONG TrunoxReadInteger(TrunoParms* p, const char* text, const char* end, JXLONG* value) {
    while (text < end && *text == ' ')
        ++text;
    bool negative = false;
    if (text < end && (*text == '-' || *text == '+')) negative = *text++ == '-';
    int64_t v = 0;
    for (; text < end && *text >= '0' && *text <= '9'; ++text) {
        v = v * 10 + (*text - '0');
        if (v > 0x80000000LL)
            return TrunoxBadFile(p, "Integer value out of range on line %d of file '%s'");
    }
    if (negative) v = -v;
    if (v > 0x7FFFFFFFLL)
        return TrunoxBadFile(p, "Integer value out of range on line %d of file '%s'");
    *value = static_cast<JXLONG>(v);
    return 0;
}

// Stores a value of a table row into the descriptor: integer, string (blank-filled) or hex
// (at most the field's length and half the value's characters; the other bytes stay). What
// the writer could not write back is refused: a version it does not know, a string field it
// writes as text that a line end or a zero byte would change, a descriptor of another kind.
JXLONG TrunoxStoreValue(TrunoParms* p, const TrunoAttrRow* row, const char* value, JXLONG length) {
    char* field = reinterpret_cast<char*>(&p->md) + row->offset;
    switch (row->kind) {
    case TRUNO_INTEGER: {
        JXLONG v = 0;
        JXLONG rc = TrunoxReadInteger(p, value, value + length, &v);
        if (rc) return rc;
        if (row->offset == offsetof(JXMD, Version) &&
            (v < TRUNO_FIRST_VERSION || v > TRUNO_LAST_VERSION)) {
            snprintf(p->errorText, sizeof(p->errorText),
                     "Version %ld is not %ld or %ld on line %d of file '%s'", static_cast<long>(v),
                     static_cast<long>(TRUNO_FIRST_VERSION), static_cast<long>(TRUNO_LAST_VERSION),
                     static_cast<int>(p->lineNumber), p->inputFile);
            return TRUNO_BAD_FILE;
        }
        memcpy(field, &v, 4);
        return 0;
    }
    case TRUNO_STRING: {
        JXLONG n = length < row->length ? length : row->length;
        memcpy(field, value, static_cast<size_t>(n));
        memset(field + n, ' ', static_cast<size_t>(row->length - n));
        if (row->offset == offsetof(JXMD, StrucId) &&
            memcmp(field, TrunoDefaultMd.StrucId, sizeof(TrunoDefaultMd.StrucId)) != 0) {
            snprintf(p->errorText, sizeof(p->errorText),
                     "Unrecognised StrucId '%.4s' on line %d of file '%s'", field,
                     static_cast<int>(p->lineNumber), p->inputFile);
            return TRUNO_BAD_FILE;
        }
        // The text rows of the fields that have a hex row are written as hex: any byte goes.
        TrunoTextTrouble trouble =
            row->form == TRUNO_ONE_FORM ? TrunoStringTrouble(row, p->md) : TRUNO_TEXT_OK;
        if (trouble == TRUNO_TEXT_ZERO_BYTES)
            return TrunoxBadFile(p, "Zero byte in attribute value on line %d of file '%s'");
        if (trouble == TRUNO_TEXT_LINE_END)
            return TrunoxBadFile(p, "Line end in attribute value on line %d of file '%s'");
        return 0;
    }
    case TRUNO_HEX: {
        // The value is copied so that the hex ends where the value does.
        char text[2 * 32 + 1];
        JXLONG limit = length / 2 < row->length ? length / 2 : row->length;
        memcpy(text, value, static_cast<size_t>(2 * limit));
        text[2 * limit] = '\0';
        return TrunoReadHex(text, p, field, &limit, 0);
    }
    default:
        snprintf(p->errorText, sizeof(p->errorText),
                 "Internal Eror:Unrecognised attribute type %d on line %d of file '%s'",
                 static_cast<int>(row->kind), static_cast<int>(p->lineNumber), p->inputFile);
        return TRUNO_INTERNAL_ERROR;
    }
}

// An S line's value appended to the data: quoted (with '~' escaping '"' and '~') or the text
// up to its last non-blank character.
JXLONG TrunoxReadStringLine(TrunoParms* p) {
    const char* at = p->lineBuffer + 1;
    const char* end = p->lineEnd;
    char* out = p->buffer + p->dataLength;
    while (at < end && *at == ' ')
        ++at;
    if (at < end && *at == '"') {
        for (++at;; ++at) {
            if (at >= end)
                return TrunoxBadFile(p, "Invalid string line - no terminating \" symbol on line %d "
                                        "of file '%s'");
            if (*at == '"') break;
            if (*at == '~') {
                if (++at >= end)
                    return TrunoxBadFile(p, "Invalid string line - no terminating \" symbol on "
                                            "line %d of file '%s'");
                if (*at != '"' && *at != '~')
                    return TrunoxBadFile(p, "Unexpected escape sequence on line %d of file '%s'");
            }
            *out++ = *at;
        }
    } else {
        const char* last = end;
        while (last > at && last[-1] == ' ')
            --last;
        memcpy(out, at, static_cast<size_t>(last - at));
        out += last - at;
    }
    p->dataLength = static_cast<JXLONG>(out - p->buffer);
    return 0;
}

JXLONG TrunoxReadDataLine(TrunoParms* p) {
    JXLONG rc = TrunoxRoomForLine(p);
    if (rc) return rc;
    const char* line = p->lineBuffer;
    switch (line[0]) {
    case 'X': {
        const char* at = line + 1;
        while (*at == ' ')
            ++at;
        JXLONG count = -1;
        rc = TrunoReadHex(at, p, p->buffer + p->dataLength, &count, 0);
        if (rc) return rc;
        p->dataLength += count;
        return 0;
    }
    case 'S':
        return TrunoxReadStringLine(p);
    default: { // 'T': the text after the letter and its blank, and a line feed
        JXLONG n = p->lineLength > 2 ? p->lineLength - 2 : 0;
        memcpy(p->buffer + p->dataLength, line + 2, static_cast<size_t>(n));
        p->dataLength += n;
        p->buffer[p->dataLength++] = '\n';
        return 0;
    }
    }
}

bool TrunoxIsDataLine(const TrunoParms* p) {
    char c = p->lineLength > 0 ? p->lineBuffer[0] : '\0';
    return c == 'X' || c == 'S' || c == 'T';
}

const TrunoAttrRow* TrunoxFindCode(const char* code) {
    for (const TrunoAttrRow* row = TrunoAttrTable; row->kind; ++row)
        if (row->code[0] && memcmp(row->code, code, 3) == 0) return row;
    return nullptr;
}

const TrunoAttrRow* TrunoxFindName(const char* name) {
    for (const TrunoAttrRow* row = TrunoAttrTable; row->kind; ++row)
        if (strcmp(row->name, name) == 0) return row;
    return nullptr;
}

void TrunoxStartMessage(TrunoParms* p) {
    p->md = TrunoDefaultMd;
    p->dataLength = 0;
    p->dataStart = p->buffer;
}

// ---------------------------------------------------------------------------------------------
// The listing form's tokens

enum TrunoxTokenKind { TRUNOX_TOKEN, TRUNOX_SECTION_END, TRUNOX_FILE_END };

bool TrunoxSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ':';
}

// The next name or value of a descriptor section, which may be on a later line; a line
// beginning "****" ends the section.
JXLONG TrunoxNextToken(TrunoParms* p, const char** token, JXLONG* length, TrunoxTokenKind* kind) {
    for (;;) {
        if (p->tokenPosition < 0) {
            int end = 0;
            JXLONG rc = TrunoReadLine(p, 1, &end, 0);
            if (rc) return rc;
            if (end) {
                p->linePending = 1;
                *kind = TRUNOX_FILE_END;
                return 0;
            }
            if (TrunoxStarts(p, "****")) {
                *kind = TRUNOX_SECTION_END;
                return 0;
            }
            p->tokenPosition = 0;
        }
        const char* line = p->lineBuffer;
        JXLONG i = p->tokenPosition;
        while (i < p->lineLength && TrunoxSeparator(line[i]))
            ++i;
        if (i >= p->lineLength || line[i] == '*') {
            p->tokenPosition = -1;
            continue;
        }
        JXLONG j = i;
        if (line[i] == '\'') {
            const void* close =
                memchr(line + i + 1, '\'', static_cast<size_t>(p->lineLength - i - 1));
            if (!close)
                return TrunoxBadFile(p, "Invalid quoted value - no terminating ' symbol on line %d "
                                        "of file '%s'");
            j = static_cast<JXLONG>(static_cast<const char*>(close) - line);
            *token = line + i + 1;
            *length = j - i - 1;
            p->tokenPosition = j + 1;
        } else {
            while (j < p->lineLength && !TrunoxSeparator(line[j]))
                ++j;
            *token = line + i;
            *length = j - i;
            p->tokenPosition = j;
        }
        *kind = TRUNOX_TOKEN;
        return 0;
    }
}

// The name/value pairs of one descriptor section, up to its "****" line.
JXLONG TrunoxReadSection(TrunoParms* p) {
    p->tokenPosition = -1;
    for (;;) {
        const char* token = nullptr;
        JXLONG length = 0;
        TrunoxTokenKind kind;
        JXLONG rc = TrunoxNextToken(p, &token, &length, &kind);
        if (rc) return rc;
        if (kind != TRUNOX_TOKEN) return 0;
        char name[64];
        JXLONG n = length < 63 ? length : 63;
        memcpy(name, token, static_cast<size_t>(n));
        name[n] = '\0';
        const TrunoAttrRow* row = TrunoxFindName(name);
        if (!row) {
            snprintf(p->errorText, sizeof(p->errorText),
                     "Unrecognised attribute '%s' on line %d of file '%s'", name,
                     static_cast<int>(p->lineNumber), p->inputFile);
            return TRUNO_BAD_FILE;
        }
        rc = TrunoxNextToken(p, &token, &length, &kind);
        if (rc) return rc;
        if (kind == TRUNOX_FILE_END)
            return TrunoxBadFile(p, "Unexpected end of file on line %d of file '%s'");
        if (kind == TRUNOX_SECTION_END)
            return TrunoxBadFile(p, "Unexpected end of section on line %d of file '%s'");
        if (row->kind == TRUNO_HEX) {
            if (length < 3 || token[0] != 'X' || token[1] != '\'' || token[length - 1] != '\'')
                return TrunoxBadFile(p, "Badly formed hex string on line %d of file '%s'");
            token += 2;
            length -= 3;
        }
        rc = TrunoxStoreValue(p, row, token, length);
        if (rc) return rc;
    }
}

bool TrunoxGroupFieldsDefault(const JXMD& md) {
    return memcmp(md.GroupId, TrunoDefaultMd.GroupId, sizeof(md.GroupId)) == 0 &&
           md.MsgSeqNumber == TrunoDefaultMd.MsgSeqNumber && md.Offset == TrunoDefaultMd.Offset &&
           md.MsgFlags == TrunoDefaultMd.MsgFlags &&
           md.OriginalLength == TrunoDefaultMd.OriginalLength;
}

} // namespace

JXLONG TrunoReadLine(TrunoParms* p, int fresh, int* end, int raw) {
    if (!fresh && p->linePending) {
        p->linePending = 0;
        *end = p->lineAtEof;
        return 0;
    }
    p->linePending = 0;
    p->blankBefore = 0;
    for (;;) {
        int eof = 0;
        JXLONG rc = TrunoxPhysicalLine(p, &eof);
        if (rc) return rc;
        p->lineAtEof = eof;
        *end = eof;
        if (eof) return 0;
        ++p->lineNumber;
        p->linePartial = p->lineBuffer[p->lineLength - 1] != '\n';
        if (raw) return 0;
        if (p->lineLength > 0 && p->lineBuffer[p->lineLength - 1] == '\n') --p->lineLength;
        if (p->lineLength > 0 && p->lineBuffer[p->lineLength - 1] == '\r') --p->lineLength;
        p->lineBuffer[p->lineLength] = '\0';
        p->lineEnd = p->lineBuffer + p->lineLength;
        if (p->lineLength == 0) {
            p->blankBefore = 1;
            continue;
        }
        if (p->lineBuffer[0] == '*' && !(p->options & TRUNO_LISTING_INPUT)) continue;
        return 0;
    }
}

JXLONG TrunoReadHex(const char* text, TrunoParms* p, char* target, JXLONG* count, int skipBlanks) {
    JXLONG limit = *count;
    JXLONG n = 0;
    for (;;) {
        if (limit >= 0 && n >= limit) break;
        if (skipBlanks)
            while (*text == ' ')
                ++text;
        int high = TrunoxHexValue(text[0]);
        if (high < 0) break;
        int low = TrunoxHexValue(text[1]);
        if (low < 0) {
            *count = n;
            return TrunoxBadFile(p, "Badly formed HEX string on line %d of file '%s'");
        }
        target[n++] = static_cast<char>(high << 4 | low);
        text += 2;
    }
    *count = n;
    return 0;
}

JXLONG TrunoStartInput(TrunoParms* p, int* end) {
    *end = 0;
    for (;;) {
        int eof = 0;
        JXLONG rc = TrunoReadLine(p, 1, &eof, 1);
        if (rc) return rc;
        if (eof) {
            *end = 1;
            return 0;
        }
        if (strspn(p->lineBuffer, " \t\r\n") < static_cast<size_t>(p->lineLength)) break;
    }
    if (TrunoxStarts(p, "VKBRWS00")) {
        p->options |= TRUNO_LISTING_INPUT;
    } else if (TrunoxStarts(p, "* TRUNO")) {
        p->options &= ~TRUNO_LISTING_INPUT;
    } else {
        snprintf(p->errorText, sizeof(p->errorText), "File '%s' does not appear to be a TRUNO file",
                 p->inputFile);
        return TRUNO_BAD_FILE;
    }
    int eof = 0;
    JXLONG rc = TrunoReadLine(p, 1, &eof, 0);
    if (rc) return rc;
    p->linePending = 1;
    return 0;
}

namespace {

// One message, from its first line; *eof when the file ended before the empty line that ends
// a message as the writer writes it (the message is then cut short).
JXLONG TrunoxReadBlock(TrunoParms* p, int* eof) {
    if (p->lineBuffer[0] != 'A')
        return TrunoxBadFile(p, "Expected message attribute at line %d of file '%s'");
    JXLONG rc = 0;
    while (!*eof && p->lineBuffer[0] == 'A') {
        if (p->lineLength < 5)
            return TrunoxBadFile(p, "Invalid attribute line on line %d of file '%s'");
        const TrunoAttrRow* row = TrunoxFindCode(p->lineBuffer + 2);
        if (!row) return TrunoxBadFile(p, "Unrecognised attribute on line %d of file '%s'");
        if (p->lineLength > 6) {
            rc = TrunoxStoreValue(p, row, p->lineBuffer + 6, p->lineLength - 6);
            if (rc) return rc;
        }
        rc = TrunoReadLine(p, 1, eof, 0);
        if (rc) return rc;
    }
    if (*eof) return 0;
    if (!TrunoxIsDataLine(p)) return TrunoxBadFile(p, "Expected message at line %d of file '%s'");
    while (!*eof && TrunoxIsDataLine(p)) {
        rc = TrunoxReadDataLine(p);
        if (rc) return rc;
        rc = TrunoReadLine(p, 1, eof, 0);
        if (rc) return rc;
    }
    if (*eof && p->blankBefore) *eof = 0;
    return 0;
}

} // namespace

JXLONG TrunoReadMessage(TrunoParms* p, int* end) {
    *end = 0;
    TrunoxStartMessage(p);
    int eof = 0;
    JXLONG rc = TrunoReadLine(p, 0, &eof, 0);
    if (rc) return rc;
    if (eof) {
        p->linePending = 1;
        *end = 1;
        return 0;
    }
    JXLONG first = p->lineNumber;
    rc = TrunoxReadBlock(p, &eof);
    // The file ends inside the message (a fault in the last line, which has no line feed, is
    // the cut too): it is not taken, and the end of the file is told with its line.
    bool cut = (rc == 0 && eof) || (rc == TRUNO_BAD_FILE && p->linePartial);
    if (!cut) {
        if (!rc) p->linePending = 1;
        return rc;
    }
    p->errorText[0] = '\0';
    p->dataLength = 0;
    p->cutLine = first;
    p->lineAtEof = 1;
    p->linePending = 1;
    *end = 1;
    return 0;
}

JXLONG TrunoReadListingMessage(TrunoParms* p, int* end) {
    *end = 0;
    TrunoxStartMessage(p);
    int eof = 0;
    JXLONG rc = TrunoReadLine(p, 0, &eof, 0);
    for (;;) {
        if (rc) return rc;
        if (eof) {
            p->linePending = 1;
            *end = 1;
            return 0;
        }
        if (TrunoxStarts(p, "****Message descriptor****")) break;
        rc = TrunoReadLine(p, 1, &eof, 0);
    }
    rc = TrunoxReadSection(p);
    if (rc) return rc;
    if (TrunoxGroupFieldsDefault(p->md)) p->md.Version = 1;
    // The hex dump, up to the heading of the next message.
    for (;;) {
        rc = TrunoReadLine(p, 1, &eof, 0);
        if (rc) return rc;
        if (eof || TrunoxStarts(p, " JX")) break;
        const void* colon = memchr(p->lineBuffer, ':', static_cast<size_t>(p->lineLength));
        if (!colon) continue;
        rc = TrunoxRoomForLine(p);
        if (rc) return rc;
        JXLONG count = -1;
        rc = TrunoReadHex(static_cast<const char*>(colon) + 1, p, p->buffer + p->dataLength, &count,
                          1);
        if (rc) return rc;
        p->dataLength += count;
    }
    p->linePending = 1;
    return 0;
}
