// The TRUNO file format inside the message tools: the table of message descriptor fields
// both directions walk, the writer, the two readers (the TRUNO form and the browse listing
// form) and their line and hex helpers. Every function works on a run's TrunoParms: its
// files, message buffer, descriptor, line buffer, options and error text.
#pragma once

#include "truno.h"

#include <cstddef>
#include <cstdint>

// Result codes of the format (middleware-style reasons, each with its text in errorText).
enum TrunoResult : JXLONG {
    TRUNO_OK = 0,
    TRUNO_OPTIONS_ERROR = 2046,
    TRUNO_NO_STORAGE = 2071,
    TRUNO_CONTEXT_NEEDS_QUEUE = 2098,
    TRUNO_WRITE_ERROR = 2102,
    TRUNO_INTERNAL_ERROR = 2195,
    TRUNO_BAD_FILE = 2208,
};

enum TrunoAttrKind : uint8_t {
    TRUNO_INTEGER = 1, // a 32-bit signed field
    TRUNO_STRING = 2,  // a fixed-length character field
    TRUNO_HEX = 3,     // a fixed-length byte field
};

// The fields with a text row and a hex row: the text row is read only.
enum TrunoAttrForm : uint8_t {
    TRUNO_ONE_FORM = 0,
    TRUNO_TEXT_FORM = 1,
    TRUNO_HEX_FORM = 2,
};

// One row of the attribute table: the three-letter code ("" for the field the listing form
// alone names), kind, offset and length in the descriptor, the descriptor version the field
// needs, and the field's name in the listing form.
struct TrunoAttrRow {
    char code[4];
    TrunoAttrKind kind;
    uint16_t offset;
    uint16_t length;
    uint8_t minVersion;
    const char* name;
    TrunoAttrForm form;
};

constexpr int TRUNO_ATTR_ROWS = 31;
// The 31 rows in the order both directions walk them, then an all-zero row.
extern const TrunoAttrRow TrunoAttrTable[TRUNO_ATTR_ROWS + 1];

// The descriptor every message read starts from.
extern const JXMD TrunoDefaultMd;

// The descriptor versions a file holds: a version 1 descriptor is written without the rows of
// version 2, and no other version can be written so that it reads back.
constexpr JXLONG TRUNO_FIRST_VERSION = 1;
constexpr JXLONG TRUNO_LAST_VERSION = 2;

// Why the string field of a row cannot be written as an attribute line that reads back the
// same: the line's text is the field up to its first zero byte, and the reader fills the rest
// with blanks, takes a line without text as the default, and drops a carriage return that
// ends a line.
enum TrunoTextTrouble : uint8_t {
    TRUNO_TEXT_OK = 0,     // no zero byte, or zero bytes only where the default is so
    TRUNO_TEXT_LINE_END,   // a line feed, or a carriage return at the field's end
    TRUNO_TEXT_ZERO_BYTES, // zero bytes beside other bytes, or where the default is not zero
};
TrunoTextTrouble TrunoStringTrouble(const TrunoAttrRow* row, const JXMD& md);

// The bytes per data line a run uses for a setting: 25 for 0 or less, at least 10.
JXLONG TrunoLineWidth(JXLONG setting);

// Sizes rounded up to a multiple of 4096 and 1024, and the buffers grown to them (contents
// kept). Return 0, or 2071 with the text set.
JXLONG TrunoGrowMessageBuffer(TrunoParms* p, int64_t wanted);
JXLONG TrunoGrowLineBuffer(TrunoParms* p, int64_t wanted);
// Frees the message, line and file buffers of a run.
void TrunoFreeBuffers(TrunoParms* p);

// ---------------------------------------------------------------------------------------------
// Writing

// Writes the file header. 0, or 2102 with "Can not write to file '%s'".
JXLONG TrunoWriteHeader(TrunoParms* p);
// Writes the current message (p->md, p->dataStart, p->dataLength) as one message block in
// the run's output format. 0, or 2102 with the text set.
JXLONG TrunoWriteMessage(TrunoParms* p);
// Writes what the engine's output buffer holds to the file and flushes the stream; sync also
// makes the file's content durable. 0, or the system's error number (never 0) when a write,
// the flush or the sync failed.
int TrunoFlushOutput(TrunoParms* p, bool sync);
// The length of the output file as the file system holds it (-1 when unknown).
int64_t TrunoOutputOffset(TrunoParms* p);
// Cuts the output file back to a length, throwing away what the buffer still holds.
void TrunoTruncateOutput(TrunoParms* p, int64_t length);

// ---------------------------------------------------------------------------------------------
// Reading

// Reads the first line of the input file that holds more than blanks, tabs, carriage
// returns and line feeds, and decides the form: "VKBRWS00" sets TRUNO_LISTING_INPUT,
// "* TRUNO" the TRUNO form; then reads the first pending line. *end is set (result 0) when
// the file holds nothing but blanks. 0, or 2208 "File '%s' does not appear to be a TRUNO
// file", or 2071.
JXLONG TrunoStartInput(TrunoParms* p, int* end);
// The next message of a TRUNO file, or of a listing: descriptor, buffer (p->buffer) and
// data length; *end is set when the file holds no further message. 0, or 2208, 2071 or
// 2195 with the text set.
JXLONG TrunoReadMessage(TrunoParms* p, int* end);
JXLONG TrunoReadListingMessage(TrunoParms* p, int* end);
// The next line in the line buffer (its line feed and one carriage return before it
// removed). fresh 0 takes a line read earlier and not consumed (p->linePending) first; raw
// returns the line as read, line feed included, and skips nothing; otherwise empty lines are
// skipped, and lines beginning with '*' except in the listing form. *end is set at the end
// of the file (the line is then empty). 0, or 2071 when the line buffer cannot grow.
JXLONG TrunoReadLine(TrunoParms* p, int fresh, int* end, int raw);
// Turns pairs of hex digits into bytes at target: at most *count (no limit when negative),
// stopping quietly at a NUL or at a character that cannot begin a pair; with skipBlanks,
// blanks before each pair are skipped. *count receives the number of bytes made. 0, or
// 2208 "Badly formed HEX string on line %d of file '%s'" when a pair's second character is
// not a hex digit.
JXLONG TrunoReadHex(const char* text, TrunoParms* p, char* target, JXLONG* count, int skipBlanks);
