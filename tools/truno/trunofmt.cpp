// The TRUNO file format: the attribute table, the run's buffers and the writer. The writer
// gathers its lines in the engine's own output buffer and hands the file whole blocks, so a
// failed write surfaces at once and leaves no bytes waiting in a stream buffer.
#include "trunofmt.h"

#include "cs.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <io.h>

// The offset and length of a row come from the JXMD member itself, so a row can't disagree with
// the struct, and #field keeps the member's name as text for the error messages in
// TrunoxWriteAttributes. Both numbers are narrowed to 16 bits.
#define TRUNO_ROW(code, kind, field, minVersion, form)                                             \
    {                                                                                              \
        code, kind, static_cast<uint16_t>(offsetof(JXMD, field)),                                  \
            static_cast<uint16_t>(sizeof(JXMD::field)), minVersion, #field, form                   \
    }

// The order of the rows is the order of the A lines in the file. The last entry's kind of 0 ends
// the walk, so no real row may have that kind. ApplIdentityData and ApplOriginData each have two
// rows, one per form, and the writer uses the hex one. The StrucId row has an empty code and so
// gets no line.
const TrunoAttrRow TrunoAttrTable[TRUNO_ATTR_ROWS + 1] = {
    TRUNO_ROW("VER", TRUNO_INTEGER, Version, 2, TRUNO_ONE_FORM),
    TRUNO_ROW("RPT", TRUNO_INTEGER, Report, 0, TRUNO_ONE_FORM),
    TRUNO_ROW("MST", TRUNO_INTEGER, MsgType, 0, TRUNO_ONE_FORM),
    TRUNO_ROW("EXP", TRUNO_INTEGER, Expiry, 0, TRUNO_ONE_FORM),
    TRUNO_ROW("FDB", TRUNO_INTEGER, Feedback, 0, TRUNO_ONE_FORM),
    TRUNO_ROW("ENC", TRUNO_INTEGER, Encoding, 0, TRUNO_ONE_FORM),
    TRUNO_ROW("CCS", TRUNO_INTEGER, CodedCharSetId, 0, TRUNO_ONE_FORM),
    TRUNO_ROW("FMT", TRUNO_STRING, Format, 0, TRUNO_ONE_FORM),
    TRUNO_ROW("PRI", TRUNO_INTEGER, Priority, 0, TRUNO_ONE_FORM),
    TRUNO_ROW("PER", TRUNO_INTEGER, Persistence, 0, TRUNO_ONE_FORM),
    TRUNO_ROW("MSI", TRUNO_HEX, MsgId, 0, TRUNO_ONE_FORM),
    TRUNO_ROW("COI", TRUNO_HEX, CorrelId, 0, TRUNO_ONE_FORM),
    TRUNO_ROW("BOC", TRUNO_INTEGER, BackoutCount, 0, TRUNO_ONE_FORM),
    TRUNO_ROW("RTQ", TRUNO_STRING, ReplyToQ, 0, TRUNO_ONE_FORM),
    TRUNO_ROW("RTM", TRUNO_STRING, ReplyToQMgr, 0, TRUNO_ONE_FORM),
    TRUNO_ROW("USR", TRUNO_STRING, UserIdentifier, 0, TRUNO_ONE_FORM),
    TRUNO_ROW("ACC", TRUNO_HEX, AccountingToken, 0, TRUNO_ONE_FORM),
    TRUNO_ROW("AID", TRUNO_STRING, ApplIdentityData, 0, TRUNO_TEXT_FORM),
    TRUNO_ROW("ELQ", TRUNO_HEX, ApplIdentityData, 0, TRUNO_HEX_FORM),
    TRUNO_ROW("PAT", TRUNO_INTEGER, PutApplType, 0, TRUNO_ONE_FORM),
    TRUNO_ROW("PAN", TRUNO_STRING, PutApplName, 0, TRUNO_ONE_FORM),
    TRUNO_ROW("PTD", TRUNO_STRING, PutDate, 0, TRUNO_ONE_FORM),
    TRUNO_ROW("PTT", TRUNO_STRING, PutTime, 0, TRUNO_ONE_FORM),
    TRUNO_ROW("AOD", TRUNO_STRING, ApplOriginData, 0, TRUNO_TEXT_FORM),
    TRUNO_ROW("AOX", TRUNO_HEX, ApplOriginData, 0, TRUNO_HEX_FORM),
    TRUNO_ROW("", TRUNO_STRING, StrucId, 0, TRUNO_ONE_FORM),
    TRUNO_ROW("GRP", TRUNO_HEX, GroupId, 2, TRUNO_ONE_FORM),
    TRUNO_ROW("MSQ", TRUNO_INTEGER, MsgSeqNumber, 2, TRUNO_ONE_FORM),
    TRUNO_ROW("OFF", TRUNO_INTEGER, Offset, 2, TRUNO_ONE_FORM),
    TRUNO_ROW("MSF", TRUNO_INTEGER, MsgFlags, 2, TRUNO_ONE_FORM),
    TRUNO_ROW("ORL", TRUNO_INTEGER, OriginalLength, 2, TRUNO_ONE_FORM),
    {"", static_cast<TrunoAttrKind>(0), 0, 0, 0, nullptr, TRUNO_ONE_FORM},
};
#undef TRUNO_ROW

// Attributes are read straight out of the struct's bytes by offset, so a change of packing or
// member size has to stop the build. OriginalLength at 360 plus its 4 bytes gives 364, which
// leaves no padding at the end.
static_assert(sizeof(JXMD) == 364, "the file's descriptor is the version 2 layout");
static_assert(offsetof(JXMD, ApplOriginData) == 320 && offsetof(JXMD, OriginalLength) == 360,
              "descriptor offsets");

namespace {

// Members not set here stay zero from md{}. TrunoStringTrouble relies on this: an all-zero string
// field may be written only if its default is all zeros too, which holds for ReplyToQ but not for
// Format with its blanks. The characters are set in loops because memcpy can't be used in a
// constant expression.
constexpr JXMD TrunoxDefaultMd() {
    JXMD md{};
    const char* id = "MD  ";
    for (int i = 0; i < 4; ++i)
        md.StrucId[i] = id[i];
    md.Version = 2;
    md.MsgType = 8;
    md.Expiry = -1;
    md.Encoding = 546;
    for (char& c : md.Format)
        c = ' ';
    md.Priority = -1;
    md.Persistence = 2;
    md.MsgSeqNumber = 1;
    md.OriginalLength = -1;
    return md;
}

// The smallest size the output buffer gets when it is first allocated. Only a line longer than
// this makes it larger.
constexpr JXLONG TRUNO_OUTPUT_BLOCK = 256 * 1024;
// Bytes per data line beyond this are taken as this: a line stays well inside 32 bits.
constexpr JXLONG TRUNO_MAX_LINE_WIDTH = 1 << 20;
// The largest message buffer a run asks for.
constexpr int64_t TRUNO_MAX_BUFFER = 0x40000000;

const char TrunoxHexDigits[] = "0123456789ABCDEF";

// The bytes of the Ascii format's text runs: letters, digits and " '()+,-./:=?".
bool TrunoxIsText(unsigned char c) {
    // strchr also finds the terminating zero of its string, so without the test for 0 a zero byte
    // would count as text.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           (c != 0 && strchr(" '()+,-./:=?", c) != nullptr);
}

// Needs n of at least 0 and a positive unit. For 5000 and 4096 it computes 9095 / 4096 = 2 and
// returns 8192.
int64_t TrunoxRoundUp(int64_t n, int64_t unit) {
    return (n + unit - 1) / unit * unit;
}

// Grows a block to hold wanted bytes, rounded up to a multiple of unit, keeping its first
// keep bytes. 0, or 2071 with "Unable to allocate %d bytes <what> storage".
JXLONG TrunoxGrow(TrunoParms* p, char** block, JXLONG* size, JXLONG keep, int64_t wanted,
                  int64_t unit, const char* what) {
    // A request for nothing still counts as one byte, so the first call allocates a block of one
    // unit instead of leaving the pointer null.
    int64_t want = TrunoxRoundUp(wanted < 1 ? 1 : wanted, unit);
    if (want <= *size) return 0;
    // A size above the limit takes the same path as a failed allocation, which also keeps the
    // later cast to JXLONG in range. The old block is released only after the new one exists, so
    // on failure the caller's block, size and contents are unchanged.
    char* data =
        want > TRUNO_MAX_BUFFER ? nullptr : static_cast<char*>(CSGetMem(static_cast<size_t>(want)));
    if (!data) {
        snprintf(p->errorText, sizeof(p->errorText), "Unable to allocate %lld bytes %s storage",
                 static_cast<long long>(want), what);
        return TRUNO_NO_STORAGE;
    }
    if (*block) {
        // keep must not exceed the size of the old block. Pointers into that block are stale after
        // this, which is why the callers work out dataStart and lineEnd again.
        if (keep > 0) memcpy(data, *block, static_cast<size_t>(keep));
        CSFreeMem(*block);
    }
    *block = data;
    *size = static_cast<JXLONG>(want);
    return 0;
}

// Room for n more bytes in the output buffer: what it holds goes to the file first when n
// does not fit, and the buffer grows for a line longer than it. Null on a failure, with the
// text set in *rc.
char* TrunoxReserve(TrunoParms* p, JXLONG n, JXLONG* rc) {
    TrunoFileBuffer& b = p->outputBuffer;
    // position marks where the current message starts in the buffer. Once a flush is tried, part
    // of that message may be in the file, and moving used back can no longer undo it. The mark is
    // therefore dropped before the flush, whether or not the flush succeeds.
    if (b.used + n > b.size && b.used > 0) b.position = -1;
    if (b.used + n > b.size && b.used > 0 && TrunoFlushOutput(p, false) != 0) {
        *rc = TRUNO_WRITE_ERROR;
        snprintf(p->errorText, sizeof(p->errorText), "Can not write to file '%s'", p->outputFile);
        return nullptr;
    }
    // The buffer is empty whenever this is true, because anything it held was flushed just above.
    // That is why nothing is kept when it grows. The very first line also comes through here, with
    // a size of 0.
    if (n > b.size) {
        *rc = TrunoxGrow(p, &b.data, &b.size, 0, n > TRUNO_OUTPUT_BLOCK ? n : TRUNO_OUTPUT_BLOCK,
                         4096, "line");
        if (*rc) return nullptr;
    }
    // used is not advanced here; TrunoxLine does that once the line is made. The pointer holds
    // only until the next reservation, which may flush or replace the block.
    return b.data + b.used;
}

// Writes two digits per byte, high half first, and no terminating zero: 0xA7 becomes "A7". The
// bytes must be unsigned, or the shift could give a negative index.
char* TrunoxPutHex(char* out, const unsigned char* data, JXLONG count) {
    for (JXLONG i = 0; i < count; ++i) {
        *out++ = TrunoxHexDigits[data[i] >> 4];
        *out++ = TrunoxHexDigits[data[i] & 0xF];
    }
    return out;
}

char* TrunoxPutText(char* out, const char* text) {
    size_t n = strlen(text);
    memcpy(out, text, n);
    return out + n;
}

// Digits are made from the lowest up and then copied out in reverse. The do loop runs at least
// once, so 0 is written as "0".
char* TrunoxPutInt(char* out, int64_t value) {
    char digits[24];
    int n = 0;
    // Negating the smallest int64_t directly would overflow, so 1 is added before the negation and
    // again after it as unsigned. For -25 that is 24 + 1 = 25.
    uint64_t v = value < 0 ? static_cast<uint64_t>(-(value + 1)) + 1 : static_cast<uint64_t>(value);
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    if (value < 0) *out++ = '-';
    while (n)
        *out++ = digits[--n];
    return out;
}

// Writes one line of n bytes made by fill (which returns the end of what it wrote).
template <class Fill> JXLONG TrunoxLine(TrunoParms* p, JXLONG n, Fill fill) {
    JXLONG rc = 0;
    char* out = TrunoxReserve(p, n, &rc);
    if (!out) return rc;
    char* end = fill(out);
    // n is only an upper bound that fill must not exceed; what counts is the end it returns. An
    // integer line reserves 32 bytes, but "A PRI 0" with its line end advances used by 8.
    p->outputBuffer.used += static_cast<JXLONG>(end - out);
    return 0;
}

// The length of a string field up to its first zero byte.
JXLONG TrunoxStringLength(const char* field, JXLONG length) {
    const void* zero = memchr(field, 0, static_cast<size_t>(length));
    return zero ? static_cast<JXLONG>(static_cast<const char*>(zero) - field) : length;
}

// Writes one A line per row that applies. An error return can leave the lines of earlier rows in
// the buffer, and TrunoWriteMessage takes them back out.
JXLONG TrunoxWriteAttributes(TrunoParms* p) {
    const char* md = reinterpret_cast<const char*>(&p->md);
    // Any other version would leave out rows the reader then takes from the default (a
    // negative one every row, so that the message ran into the one before it).
    if (p->md.Version < TRUNO_FIRST_VERSION || p->md.Version > TRUNO_LAST_VERSION) {
        snprintf(p->errorText, sizeof(p->errorText),
                 "Can not write message %ld to file '%s': its Version %ld is not %ld or %ld",
                 static_cast<long>(p->writtenIndex), p->outputFile,
                 static_cast<long>(p->md.Version), static_cast<long>(TRUNO_FIRST_VERSION),
                 static_cast<long>(TRUNO_LAST_VERSION));
        return TRUNO_WRITE_ERROR;
    }
    for (const TrunoAttrRow* row = TrunoAttrTable; row->kind; ++row) {
        // A field with two forms is written in hex only, since hex can carry zero bytes and line
        // ends that a text line can't.
        if (!row->code[0] || row->minVersion > p->md.Version || row->form == TRUNO_TEXT_FORM)
            continue;
        const char* field = md + row->offset;
        JXLONG rc = 0;
        switch (row->kind) {
        case TRUNO_INTEGER: {
            JXLONG value;
            // Copying the four bytes avoids reading the field through a cast pointer, which
            // alignment and aliasing rules could forbid.
            memcpy(&value, field, 4);
            rc = TrunoxLine(p, 32, [&](char* out) {
                out = TrunoxPutText(out, "A ");
                out = TrunoxPutText(out, row->code);
                *out++ = ' ';
                out = TrunoxPutInt(out, value);
                *out++ = '\n';
                return out;
            });
            break;
        }
        case TRUNO_STRING: {
            // Once the check below has passed, n is either the whole field or 0. With 0 the line
            // is just the code and a blank, and stands for the default value.
            JXLONG n = TrunoxStringLength(field, row->length);
            // The file could not give such a field back (a line end would end its line, the
            // reader fills with blanks what follows a zero byte; these fields have no hex
            // row): the message is not written at all, never written changed.
            TrunoTextTrouble trouble = TrunoStringTrouble(row, p->md);
            if (trouble != TRUNO_TEXT_OK) {
                snprintf(p->errorText, sizeof(p->errorText),
                         "Can not write message %ld to file '%s': its %s holds %s",
                         static_cast<long>(p->writtenIndex), p->outputFile, row->name,
                         trouble == TRUNO_TEXT_LINE_END ? "a line end" : "zero bytes");
                return TRUNO_WRITE_ERROR;
            }
            rc = TrunoxLine(p, n + 8, [&](char* out) {
                out = TrunoxPutText(out, "A ");
                out = TrunoxPutText(out, row->code);
                *out++ = ' ';
                memcpy(out, field, static_cast<size_t>(n));
                out += n;
                *out++ = '\n';
                return out;
            });
            break;
        }
        case TRUNO_HEX:
            // The digits take two bytes for each byte of the field, and "A ", the three-letter
            // code, the blank and the line end take 7 more. No check like the one for strings is
            // needed, because any byte value can be written as hex.
            rc = TrunoxLine(p, 2 * row->length + 8, [&](char* out) {
                out = TrunoxPutText(out, "A ");
                out = TrunoxPutText(out, row->code);
                *out++ = ' ';
                out = TrunoxPutHex(out, reinterpret_cast<const unsigned char*>(field), row->length);
                *out++ = '\n';
                return out;
            });
            break;
        default:
            break;
        }
        if (rc) return rc;
    }
    return 0;
}

// X lines of the bytes, n to a line; with a column, each followed by the printable bytes.
JXLONG TrunoxWriteHexLines(TrunoParms* p, const unsigned char* data, JXLONG length, JXLONG n,
                           bool column) {
    // The loop body runs before the test, so empty data still gives one X line without digits.
    JXLONG done = 0;
    do {
        JXLONG k = length - done < n ? length - done : n;
        // The longest line is one with the column: 2 * n + k + 7 bytes, where k is at most n. The
        // reservation covers that with a byte to spare.
        JXLONG rc = TrunoxLine(p, 2 * n + n + 8, [&](char* out) {
            *out++ = 'X';
            *out++ = ' ';
            out = TrunoxPutHex(out, data + done, k);
            if (column) {
                // Each missing byte is made up for by two blanks, so the '<' stands in the same
                // column on short lines. With n 25, a full line has 50 digits and 2 blanks, and a
                // last line of 10 bytes has 20 digits and 32 blanks: 52 both times.
                JXLONG blanks = 2 * (n + 1 - k);
                memset(out, ' ', static_cast<size_t>(blanks));
                out += blanks;
                *out++ = '<';
                for (JXLONG i = 0; i < k; ++i) {
                    // Control bytes such as a line end would break the line apart, so everything
                    // outside printable ASCII is shown as a dot. The hex digits still hold the
                    // real value.
                    unsigned char c = data[done + i];
                    *out++ = (c >= 0x20 && c <= 0x7E) ? static_cast<char>(c) : '.';
                }
                *out++ = '>';
            }
            *out++ = '\n';
            return out;
        });
        if (rc) return rc;
        done += k;
    } while (done < length);
    return 0;
}

JXLONG TrunoxWriteAscii(TrunoParms* p, const unsigned char* data, JXLONG length, JXLONG n) {
    // This makes text lines as wide as hex lines. With n 25, "S " and two quotes around 48
    // characters take 52 bytes, as do "X " and 50 digits. TrunoLineWidth gives at least 10, so
    // perLine is positive and the loop over a text run moves on.
    JXLONG perLine = 2 * n - 2;
    JXLONG i = 0;
    // Data that is empty or starts with a byte outside the text set gets an empty S line first.
    // The data part in this format therefore begins with an S line whatever the message holds.
    if (length == 0 || !TrunoxIsText(data[0])) {
        JXLONG rc = TrunoxLine(p, 3, [](char* out) {
            out = TrunoxPutText(out, "S \n");
            return out;
        });
        if (rc) return rc;
    }
    while (i < length) {
        // Each pass takes the longest run of bytes of one kind. The bytes 41 42 00 01 43 give S
        // "AB", then X 0001, then S "C". The byte at start matches its own kind, so a run has at
        // least one byte and the outer loop advances.
        JXLONG start = i;
        bool text = TrunoxIsText(data[i]);
        while (i < length && TrunoxIsText(data[i]) == text)
            ++i;
        if (!text) {
            JXLONG rc = TrunoxWriteHexLines(p, data + start, i - start, n, false);
            if (rc) return rc;
            continue;
        }
        for (JXLONG at = start; at < i; at += perLine) {
            // A run longer than perLine is spread over several S lines: with n 25, 100 bytes of
            // text give lines of 48, 48 and 4. Twice k is reserved below because each byte could
            // need a tilde before it.
            JXLONG k = i - at < perLine ? i - at : perLine;
            // Text runs hold neither quotes nor tildes; the escape is there for every byte
            // all the same, so the line stays right whatever the set holds.
            JXLONG rc = TrunoxLine(p, 2 * k + 6, [&](char* out) {
                *out++ = 'S';
                *out++ = ' ';
                *out++ = '"';
                for (JXLONG j = 0; j < k; ++j) {
                    char c = static_cast<char>(data[at + j]);
                    if (c == '"' || c == '~') *out++ = '~';
                    *out++ = c;
                }
                *out++ = '"';
                *out++ = '\n';
                return out;
            });
            if (rc) return rc;
        }
    }
    return 0;
}

JXLONG TrunoxWriteMessage(TrunoParms* p) {
    JXLONG n = TrunoLineWidth(p->bytesPerLine);
    JXLONG rc = 0;
    // The point to go back to if this message fails. It has to be set before the first line is
    // made, and TrunoxReserve turns it into -1 when a flush makes going back impossible.
    p->outputBuffer.position = p->outputBuffer.used;
    if (p->options & TRUNO_INDEX_OUTPUT) {
        rc = TrunoxLine(p, 24, [&](char* out) {
            out = TrunoxPutText(out, "* Index ");
            out = TrunoxPutInt(out, p->writtenIndex);
            *out++ = '\n';
            return out;
        });
        if (rc) return rc;
    }
    rc = TrunoxWriteAttributes(p);
    if (rc) return rc;
    const auto* data = reinterpret_cast<const unsigned char*>(p->dataStart);
    // The Ascii format wins over the column option, which has an effect only on plain hex output.
    if (p->options & TRUNO_ASCII)
        rc = TrunoxWriteAscii(p, data, p->dataLength, n);
    else
        rc = TrunoxWriteHexLines(p, data, p->dataLength, n, (p->options & TRUNO_ASCII_COLUMN) != 0);
    if (rc) return rc;
    // An empty line closes the message and separates it from the next one.
    return TrunoxLine(p, 1, [](char* out) {
        *out++ = '\n';
        return out;
    });
}

} // namespace

// The function is constexpr, so this value is in place before any code runs, including the
// constructors of other global objects.
const JXMD TrunoDefaultMd = TrunoxDefaultMd();

TrunoTextTrouble TrunoStringTrouble(const TrunoAttrRow* row, const JXMD& md) {
    const char* field = reinterpret_cast<const char*>(&md) + row->offset;
    JXLONG length = row->length;
    JXLONG n = TrunoxStringLength(field, length);
    // A nonzero byte after the first zero byte means the zero is inside the value, as in "AB", 0,
    // "C". Writing only the part before it would lose the rest.
    for (JXLONG i = n; i < length; ++i)
        if (field[i] != 0) return TRUNO_TEXT_ZERO_BYTES;
    // Nothing written reads back as the default.
    const char* fallback = reinterpret_cast<const char*>(&TrunoDefaultMd) + row->offset;
    if (n == 0) return memcmp(field, fallback, length) == 0 ? TRUNO_TEXT_OK : TRUNO_TEXT_ZERO_BYTES;
    // Here the field is text followed by zeros to its end. Read back, it would have blanks in
    // their place and so differ from the original.
    if (n < length) return TRUNO_TEXT_ZERO_BYTES;
    // A line feed is refused anywhere, a carriage return only as the last byte, where it would
    // stand right before the line feed that ends the A line and look like part of the line end. n
    // is the full field length here, so field[n - 1] exists.
    if (memchr(field, '\n', static_cast<size_t>(n)) || field[n - 1] == '\r')
        return TRUNO_TEXT_LINE_END;
    return TRUNO_TEXT_OK;
}

// Turns the setting into a usable number of bytes per line: 0 or less gives the default of 25, 1
// to 9 become 10, and larger values are capped. The lower bound keeps the text width in
// TrunoxWriteAscii positive.
JXLONG TrunoLineWidth(JXLONG setting) {
    if (setting <= 0) return 25;
    if (setting < 10) return 10;
    return setting > TRUNO_MAX_LINE_WIDTH ? TRUNO_MAX_LINE_WIDTH : setting;
}

JXLONG TrunoGrowMessageBuffer(TrunoParms* p, int64_t wanted) {
    // The first dataLength bytes of the buffer are kept, so the message must begin at the start of
    // the buffer when this is called. dataStart is set back to that start on every call, even if
    // nothing grew or the allocation failed.
    JXLONG rc = TrunoxGrow(p, &p->buffer, &p->bufferSize, p->dataLength, wanted, 4096, "message");
    p->dataStart = p->buffer;
    return rc;
}

JXLONG TrunoGrowLineBuffer(TrunoParms* p, int64_t wanted) {
    JXLONG rc =
        TrunoxGrow(p, &p->lineBuffer, &p->lineBufferSize, p->lineLength, wanted, 1024, "line");
    // The block may have moved, so lineEnd is worked out again from lineLength. It stays null if
    // there is still no block after a failed first allocation.
    p->lineEnd = p->lineBuffer ? p->lineBuffer + p->lineLength : nullptr;
    return rc;
}

void TrunoFreeBuffers(TrunoParms* p) {
    // Bytes still waiting in the output buffer are dropped, not written, so TrunoFlushOutput has
    // to come first if they matter. Pointers and sizes are cleared together, so a second call
    // finds nothing to free and TrunoxGrow can start again from an empty state.
    for (char** block : {&p->buffer, &p->lineBuffer, &p->inputBuffer.data, &p->outputBuffer.data})
        if (*block) {
            CSFreeMem(*block);
            *block = nullptr;
        }
    p->dataStart = nullptr;
    p->lineEnd = nullptr;
    p->bufferSize = 0;
    p->lineBufferSize = 0;
    p->lineLength = 0;
    p->inputBuffer = {};
    p->outputBuffer = {};
}

// ---------------------------------------------------------------------------------------------
// Writing

JXLONG TrunoWriteHeader(TrunoParms* p) {
    // The names are fixed here so that the header's date doesn't change with the locale.
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    SYSTEMTIME t;
    GetLocalTime(&t);
    char header[200];
    // Windows counts months from 1, so January gives (1 + 11) % 12 = 0 and December 23 % 12 = 11.
    // The remainders also keep both indexes inside their arrays.
    int n = snprintf(header, sizeof(header),
                     "* TRUNO Version:%s Created:%s %s %2d %02d:%02d:%02d %04d\n", "1.9",
                     days[t.wDayOfWeek % 7], months[(t.wMonth + 11) % 12], t.wDay, t.wHour,
                     t.wMinute, t.wSecond, t.wYear);
    // The name is cut at 48 characters, so this line takes at most 59 bytes. n then stays well
    // below the 200 of the array; that matters because snprintf returns the length it wanted, not
    // the length it stored.
    if (p->inputQueue[0])
        n += snprintf(header + n, sizeof(header) - static_cast<size_t>(n), "* Queue = %.48s\n",
                      p->inputQueue);
    n += snprintf(header + n, sizeof(header) - static_cast<size_t>(n), "\n");
    // The header only goes into the output buffer here, so a bad file may not show until a later
    // flush.
    return TrunoxLine(p, n, [&](char* out) {
        memcpy(out, header, static_cast<size_t>(n));
        return out + n;
    });
}

JXLONG TrunoWriteMessage(TrunoParms* p) {
    // If position is -1 on failure, the start of the message may already be in the file. Only
    // TrunoTruncateOutput, with an offset taken before the message, can remove it then.
    JXLONG rc = TrunoxWriteMessage(p);
    // A message that failed while all of it was still in the buffer leaves nothing behind.
    if (rc && p->outputBuffer.position >= 0) p->outputBuffer.used = p->outputBuffer.position;
    return rc;
}

// Returns 0 or an errno value. Without sync the bytes are handed to the system; with it, _commit
// also waits until they are written to the disk.
int TrunoFlushOutput(TrunoParms* p, bool sync) {
    TrunoFileBuffer& b = p->outputBuffer;
    if (!p->output) return EBADF;
    // Cleared so that an old error isn't reported as this one's. Where the library sets no errno,
    // EIO is returned, so a failure can't come back as 0.
    errno = 0;
    if (b.used > 0) {
        size_t n = fwrite(b.data, 1, static_cast<size_t>(b.used), p->output);
        bool complete = n == static_cast<size_t>(b.used);
        // The buffer counts as empty even after a short write. Keeping the bytes would make the
        // next flush write again what had already reached the file.
        b.used = 0;
        if (!complete) return errno ? errno : EIO;
    }
    // The error flag of a stream stays set, so after one failure later flushes fail as well until
    // TrunoTruncateOutput clears it.
    if (fflush(p->output) != 0 || ferror(p->output)) return errno ? errno : EIO;
    if (sync && _commit(_fileno(p->output)) != 0) return errno ? errno : EIO;
    return 0;
}

int64_t TrunoOutputOffset(TrunoParms* p) {
    if (!p->output) return -1;
    // This is the position of the file descriptor, which doesn't include bytes still in the output
    // buffer. With 1000 bytes flushed and 200 waiting it gives 1000, so flush first to get the end
    // of the last message.
    return _telli64(_fileno(p->output));
}

void TrunoTruncateOutput(TrunoParms* p, int64_t length) {
    if (!p->output || length < 0) return;
    // Everything unwritten goes, including whole messages that were still in the buffer, not just
    // the one that failed.
    p->outputBuffer.used = 0;
    clearerr(p->output);
    // Whatever the stream itself still holds is pushed out before the cut, so it can't turn up in
    // the file after it.
    fflush(p->output);
    int fd = _fileno(p->output);
    // The stream moves to the new end only if the cut worked, so that the next write continues
    // right there. On failure nothing is reported and the position is left alone.
    if (_chsize_s(fd, length) == 0) _fseeki64(p->output, length, SEEK_SET);
}
