// The line builders behind the formatter: the bounded line, the hand-over to the callback,
// hex dumps with their layout, text lines, string values, value names and flag lines.
#include "fapint.h"
#include "cscodepage.h"
#include "csmem.h"

#include <cstdio>
#include <cstring>

// Turns raw bytes, text, flag words and coded values into display lines that go to a callback one
// at a time. An entry point opens a FAPiBufferScope so that a line buffer exists, builds a line in
// that buffer through FAPiLine, records column, width and offset details in lineInfo, then calls
// FAPiEmit. Since the lines share the one buffer, a line's text holds only until the next one is
// started. The callback's result steers the rest: FAP_STOP ends the loops, while fold and unfold
// results change the options that later lines are built under.
const char FAPiFieldIncomplete[] = "** Field Incomplete **";
const char FAPiLengthInvalid[] = "** Structure Length Invalid **";
const char FAPiOffsetInvalid[] = "** Offset Outside Data **";
const char FAPiNestingTooDeep[] = "** Nesting Too Deep **";

namespace {

constexpr int FAPI_MAX_BYTES_PER_LINE = 1024; // hex dump lines stay well inside the buffer
constexpr int FAPI_MAX_GAP = 64;
// Sign, eight digits and a blank make 10 columns. The layout arithmetic relies on this, so it must
// change together with the format strings in FAPiHexDump and FAPTextLines.
constexpr int FAPI_OFFSET_WIDTH = 10; // "+%8.8X "

bool FAPiPrintable(uint8_t c) {
    return c >= 0x20 && c < 0x7F;
}

int FAPiClamp(int v, int low, int high) {
    return v < low ? low : (v > high ? high : v);
}

} // namespace

// Can only shorten: a negative n, or one at or past the current length, leaves the line as it is.
void FAPiLine::Cut(int n) {
    if (n < length && n >= 0) {
        length = n;
        text[length] = 0;
    }
}

// Text that does not fit is cut off rather than refused, and the terminator is rewritten after
// each append so that the buffer stays a valid C string.
void FAPiLine::Add(const char* s, int n) {
    if (n > Room()) n = Room();
    if (n <= 0) return;
    memcpy(text + length, s, n);
    length += n;
    text[length] = 0;
}

void FAPiLine::AddText(const char* s) {
    Add(s, (int)strlen(s));
}

void FAPiLine::AddFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = vsnprintf(text + length, Room() + 1, format, args);
    va_end(args);
    // vsnprintf returns the length it wanted, not what it stored, so the advance is capped at the
    // room. With 5 columns left and 9 wanted, length grows by 5.
    if (n > 0) length += n > Room() ? Room() : n;
    text[length] = 0;
}

void FAPiLine::AddBlanks(int n) {
    if (n > Room()) n = Room();
    if (n <= 0) return;
    memset(text + length, ' ', n);
    length += n;
    text[length] = 0;
}

// In the ASCII branch bytes outside 0x20 to 0x7E become dots, so 0x41 0x0A shows as "A." and each
// byte keeps exactly one column.
void FAPiLine::AddChars(const uint8_t* data, int n, bool ebcdic) {
    if (n > Room()) n = Room();
    if (n <= 0) return;
    char* out = text + length;
    if (ebcdic) {
        CSEbcdicToAscii(out, n, (const char*)(data));
    } else {
        for (int i = 0; i < n; i++)
            out[i] = FAPiPrintable(data[i]) ? (char)data[i] : '.';
    }
    length += n;
    text[length] = 0;
}

void FAPiLine::AddHex(const uint8_t* data, int n) {
    // Each byte takes two digits, so the limit is half the room: 7 free columns hold 3 whole bytes
    // and no half byte is written.
    if (n > Room() / 2) n = Room() / 2;
    if (n <= 0) return;
    FapLookups.hexEncode(0, data, text + length, n);
    length += 2 * n;
    text[length] = 0;
}

// Starts an empty line over the shared buffer, which discards whatever text was there.
// FAPStringValue avoids it for its first line for that reason.
FAPiLine FAPiLineOf(FAPLineInfo* lineInfo) {
    FAPiLine line{lineInfo->state.lineBuffer, 0};
    line.Reset();
    return line;
}

FAPiBufferScope::FAPiBufferScope(FAPLineInfo* lineInfo) : lineInfo_(lineInfo), owned_(false) {
    // Scopes may nest: an inner one finds the buffer already present and leaves it alone, and only
    // the scope that allocated it frees it.
    if (!lineInfo_->state.lineBuffer) {
        lineInfo_->state.lineBuffer = (char*)CSGetMem(FAP_LINE_SIZE);
        owned_ = lineInfo_->state.lineBuffer != nullptr;
        // FAPStringValue reads text already in the buffer, so a fresh one has to start as an empty
        // string.
        if (owned_) lineInfo_->state.lineBuffer[0] = 0;
    }
}

FAPiBufferScope::~FAPiBufferScope() {
    if (owned_) {
        CSFreeMem(lineInfo_->state.lineBuffer);
        lineInfo_->state.lineBuffer = nullptr;
    }
}

// Zero means the default of 80; other widths are forced into range, so 10 becomes 20.
int FAPiLineWidth(const FAPLineInfo* lineInfo) {
    int width = lineInfo->lineWidth;
    if (width == 0) return 80;
    return FAPiClamp(width, 20, FAP_MAX_LINE_WIDTH);
}

int FAPiEmit(FAPLineInfo* lineInfo, FAPLineCallback callback, void* user, const FAPiLine& line,
             uint32_t lineFlags) {
    // Only the open mark survives from the previous line; the other flags are replaced by those of
    // this line.
    lineInfo->lineFlags = (lineInfo->lineFlags & FAPL_OPEN) | lineFlags;
    if (!callback) return FAP_GO_ON;
    // While folded the callback is still called for each line, but with empty text, which gives it
    // the chance to answer FAP_UNFOLD.
    int result = (lineInfo->options & FAPO_FOLDED)
                     ? callback(user, lineInfo, "", 0)
                     : callback(user, lineInfo, line.text, line.length);
    // The new state applies from the next line on; the line just delivered is not sent again.
    if (result == FAP_UNFOLD) {
        lineInfo->options &= ~FAPO_FOLDED;
        lineInfo->lineFlags |= FAPL_OPEN;
    } else if (result == FAP_FOLD) {
        lineInfo->options |= FAPO_FOLDED;
        lineInfo->lineFlags &= ~FAPL_OPEN;
    }
    return result;
}

// Opens no buffer scope of its own, so the caller must already have a line buffer in place. The
// whole note counts as the value, with no data bytes behind it.
int FAPiEmitNote(FAPLineInfo* lineInfo, FAPLineCallback callback, void* user, const char* text) {
    FAPiLine line = FAPiLineOf(lineInfo);
    line.AddText(text);
    lineInfo->valueColumn = 0;
    lineInfo->valueWidth = line.length;
    lineInfo->dataLength = 0;
    return FAPiEmit(lineInfo, callback, user, line, FAPL_HEADING);
}

// Compares addresses as integers, since the pointer may not belong to the same block. A missing
// start, or a pointer before it, gives 0.
int32_t FAPiOffsetOf(const FAPLineInfo* lineInfo, const uint8_t* p) {
    uintptr_t start = (uintptr_t)lineInfo->dataStart;
    uintptr_t at = (uintptr_t)p;
    return (start && at >= start) ? (int32_t)(at - start) : 0;
}

// Works out how many bytes fit on a line and stores the result in lineInfo. Width 80 with offsets,
// characters and the default gap, ungrouped, leaves 80 - 10 - 2 = 68 columns; at 12 per group that
// is 5 groups, so 20 bytes and 8 spare columns.
int CSHexDumpLayout(FAPLineInfo* lineInfo) {
    lineInfo->lineWidth = FAPiLineWidth(lineInfo);
    // A count that is already set wins, whether it came from the caller or an earlier call.
    // Changing the width or options later has no effect on it until it is set back to 0.
    if (lineInfo->bytesPerLine != 0) return lineInfo->bytesPerLine;
    uint32_t options = lineInfo->options;
    int available = lineInfo->lineWidth - ((options & FAPO_OFFSETS) ? FAPI_OFFSET_WIDTH : 0);
    // A group is 4 bytes, hence 8 hex digits, plus a separating blank when grouped. The character
    // column adds 4 more below.
    int perGroup = (options & FAPO_GROUP) ? 9 : 8;
    bool chars = !(options & FAPO_NO_CHARS);
    if (chars) {
        if (lineInfo->charGap == 0) lineInfo->charGap = 2;
        available -= lineInfo->charGap;
        perGroup += 4;
    }
    int groups = available / perGroup;
    // A very narrow line still gets one group, so the count is at least 4 bytes even if that
    // overruns the width.
    if (groups < 1) groups = 1;
    lineInfo->bytesPerLine = groups * 4;
    if (!chars) {
        lineInfo->charGap = 0;
        lineInfo->spareColumns = 0;
    } else {
        int spare = available - groups * perGroup;
        // The spare columns do not drop below the gap: with a gap of 2, a remainder of 0 is stored
        // as 2.
        lineInfo->spareColumns = spare < lineInfo->charGap ? lineInfo->charGap : spare;
    }
    return lineInfo->bytesPerLine;
}

// Offsets are counted from base, so a dump of an inner part can show its place in the whole. The
// caller must have a line buffer in place; CSHexDump arranges that for outside callers.
int FAPiHexDump(void* user, const uint8_t* base, const uint8_t* data, FAPLineInfo* lineInfo,
                FAPLineCallback callback, int32_t length) {
    int bytesPerLine = FAPiClamp(CSHexDumpLayout(lineInfo), 1, FAPI_MAX_BYTES_PER_LINE);
    uint32_t options = lineInfo->options;
    int gap = (options & FAPO_NO_CHARS) ? 0 : FAPiClamp(lineInfo->charGap, 0, FAPI_MAX_GAP);
    bool offsets = (options & FAPO_OFFSETS) != 0;
    int result = FAP_GO_ON;
    for (int32_t done = 0; done < length; done += bytesPerLine) {
        int run = length - done < bytesPerLine ? length - done : bytesPerLine;
        int32_t offset = (int32_t)(data - base) + done;
        FAPiLine line = FAPiLineOf(lineInfo);
        // Read from lineInfo each time rather than from the saved options, because the callback
        // may have folded or unfolded on the previous line. When folded, the formatting work is
        // skipped.
        if (!(lineInfo->options & FAPO_FOLDED)) {
            if (offsets) line.AddFormat("+%8.8X ", (unsigned)offset);
            // The formatter writes straight into the buffer behind the offset, so the line's
            // length has to be brought up to date from the terminator afterwards.
            FapLookups.formatHexLine(line.text + line.length, line.Room() + 1, data + done, run,
                                     bytesPerLine, gap, (options & FAPO_GROUP) != 0,
                                     (options & FAPO_HEX_EBCDIC) != 0);
            line.length += (int)strlen(line.text + line.length);
        }
        lineInfo->valueColumn = offsets ? FAPI_OFFSET_WIDTH : 0;
        lineInfo->lineOffset = offset;
        lineInfo->dataLength = run;
        lineInfo->valueWidth = 2 * run;
        lineInfo->fullWidth = 2 * bytesPerLine;
        result = FAPiEmit(lineInfo, callback, user, line, 0);
        if (result == FAP_STOP) break;
    }
    return result;
}

int CSHexDump(void* user, const uint8_t* data, FAPLineInfo* lineInfo, FAPLineCallback callback,
              int32_t length) {
    // A negative length means "use the length of the last buffer", accepted only if data is that
    // same buffer; otherwise the result is 99.
    if (length < 0) {
        const FAPBuffer* last = lineInfo->lastBuffer;
        if (!last || last->data != data) return 99;
        length = last->length;
    }
    if (length <= 0 || !data) return 0;
    FAPiBufferScope scope(lineInfo);
    if (!scope.Ok()) return 0;
    static const FAPField hexField = {"HEX", FAPT_BYTES, -1, nullptr, {}};
    // The callback sees a plain bytes field during the dump, and the caller's field is put back
    // afterwards, also when the dump was stopped.
    const FAPField* before = lineInfo->field;
    lineInfo->field = &hexField;
    int result = FAPiHexDump(user, data, data, lineInfo, callback, length);
    lineInfo->field = before;
    return result;
}

int FAPTextLines(int minWidth, FAPLineInfo* lineInfo, FAPLineCallback callback, void* user,
                 const uint8_t* base, int indent, int32_t length, const uint8_t* text) {
    if (length <= 0 || !text) return 0;
    FAPiBufferScope scope(lineInfo);
    if (!scope.Ok()) return 0;
    bool offsets = (lineInfo->options & FAPO_OFFSETS) != 0;
    bool breakAtEnds = !(lineInfo->extraOptions & FAPX_TEXT_NO_BREAK);
    indent = FAPiClamp(indent, 0, FAP_MAX_LINE_WIDTH);
    // Two columns are kept free besides the 10 of the offset. Width 80 and indent 4 with offsets
    // give 80 - 4 - 12 = 64 characters per line.
    int chunk = FAPiLineWidth(lineInfo) - indent - (offsets ? 12 : 2);
    if (chunk < minWidth) chunk = minWidth;
    // minWidth may have pushed the chunk past the line width, so it is bounded again by what the
    // buffer holds after offset and indent.
    chunk = FAPiClamp(chunk, 1, FAP_LINE_SIZE - 1 - FAPI_OFFSET_WIDTH - indent);
    int result = FAP_GO_ON;
    int32_t pos = 0;
    while (pos < length) {
        int n = 0;
        while (n < chunk && pos + n < length) {
            uint8_t c = text[pos + n];
            if (breakAtEnds && (c == '\n' || c == '\r')) break;
            n++;
        }
        FAPiLine line = FAPiLineOf(lineInfo);
        if (offsets) line.AddFormat("+%8.8X ", (unsigned)(text + pos - base));
        line.AddBlanks(indent);
        lineInfo->valueColumn = (uint16_t)line.length;
        line.AddChars(text + pos, n, false);
        lineInfo->lineOffset = (int32_t)(text + pos - base);
        lineInfo->dataLength = n;
        lineInfo->valueWidth = n;
        result = FAPiEmit(lineInfo, callback, user, line, 0);
        if (result == FAP_STOP) break;
        pos += n;
        // Swallows the whole run of line ends, so "ab\n\ncd" gives two lines with no blank one
        // between. It also keeps the loop moving when a line end at the very start gave n = 0.
        while (pos < length && (text[pos] == '\n' || text[pos] == '\r'))
            pos++;
    }
    return result;
}

// The table ends at a row without a name. A matching row with no text is passed over, so a later
// row with the same value can still be found.
const FAPValueRow* FAPiFindRow(const FAPValueRow* table, int32_t value) {
    for (const FAPValueRow* row = table; row && row->name; row++) {
        if (row->value == value && row->text && row->text[0]) return row;
    }
    return nullptr;
}

void FAPValueName(const FAPField* descriptor, int32_t value, char* line, size_t room,
                  const FAPLineInfo* lineInfo) {
    if (!descriptor || !line || room == 0) return;
    // Appends to what the line already holds. Limiting the scan to room - 1 keeps room - used at 1
    // or more, so snprintf can always terminate.
    size_t used = strnlen(line, room - 1);
    const FAPValueRow* row = FAPiFindRow((const FAPValueRow*)descriptor->pointer, value);
    if (!row) {
        snprintf(line + used, room - used, " (Unrecognised)");
    } else if (lineInfo->options & FAPO_CONST_NAMES) {
        snprintf(line + used, room - used, " %s (%s)", row->name, row->text);
    } else {
        snprintf(line + used, room - used, " (%s)", row->text);
    }
}

// Writes one line per table row whose bits are all set, then one for the bits left over. A null
// table or a value of 0 produces no lines.
int FAPFlagLines(void* user, const FAPField* descriptor, FAPLineInfo* lineInfo,
                 FAPLineCallback callback, uint32_t value, int valueColumn) {
    const FAPValueRow* table = descriptor ? (const FAPValueRow*)descriptor->pointer : nullptr;
    if (!table) return FAP_GO_ON;
    FAPiBufferScope scope(lineInfo);
    if (!scope.Ok()) return FAP_GO_ON;
    const char* bitsFormat = descriptor->type == FAPT_FLAGS8 ? "%2.2X" : "%8.8X";
    valueColumn = FAPiClamp(valueColumn, 0, FAP_MAX_LINE_WIDTH);
    int result = FAP_GO_ON;
    uint32_t left = value;
    for (const FAPValueRow* row = table; row->name; row++) {
        uint32_t bits = (uint32_t)row->value;
        // Tested against the bits still left, so row order matters: for value 7 and rows 3, 1, 4,
        // the lines are 3 and 4, and row 1 is skipped because row 3 has claimed its bit. Wider
        // masks must precede their parts.
        if (bits == 0 || (bits & left) != bits) continue;
        const char* text = (row->text && row->text[0]) ? row->text : row->name;
        FAPiLine line = FAPiLineOf(lineInfo);
        line.AddBlanks(valueColumn);
        line.AddFormat(bitsFormat, bits);
        if (lineInfo->options & FAPO_CONST_NAMES) {
            line.AddFormat(" %s (%s)", row->name, text);
        } else {
            line.AddFormat(" %s", text);
        }
        lineInfo->valueColumn = (uint16_t)valueColumn;
        result = FAPiEmit(lineInfo, callback, user, line, 0);
        if (result == FAP_STOP) return result;
        left &= ~bits;
    }
    if (left != 0) {
        FAPiLine line = FAPiLineOf(lineInfo);
        line.AddBlanks(valueColumn);
        line.AddFormat(bitsFormat, left);
        line.AddText(" ** Unrecognised **");
        lineInfo->valueColumn = (uint16_t)valueColumn;
        result = FAPiEmit(lineInfo, callback, user, line, 0);
    }
    return result;
}

// When the lookup knows no name the line stays untouched, unlike FAPValueName, which marks the
// value as unrecognised.
void FAPParamValueName(int32_t parameterId, int32_t value, char* line, size_t room) {
    const char* name = FapLookups.valueName(parameterId, value);
    if (!name || !line || room == 0) return;
    size_t used = strnlen(line, room - 1);
    snprintf(line + used, room - used, " %s", name);
}

// Shows a string in quotes, continued over as many lines as needed. The caller may leave a label
// in the line buffer beforehand, and the first line is built behind it.
int FAPStringValue(int32_t length, FAPLineInfo* lineInfo, const FAPContext* context,
                   FAPLineCallback callback, void* user, int valueColumn,
                   const FAPField* descriptor, const uint8_t* text) {
    if (length < 0 || (length > 0 && !text)) return FAP_GO_ON;
    FAPiBufferScope scope(lineInfo);
    if (!scope.Ok()) return FAP_GO_ON;
    bool ebcdic = context ? context->ebcdic != 0 : lineInfo->state.ebcdic != 0;
    int width = FAPiLineWidth(lineInfo);
    valueColumn = FAPiClamp(valueColumn, 0, FAP_MAX_LINE_WIDTH);
    // The two columns are for the quotes. Width 80 and column 30 leave 48 characters, so a string
    // of 100 is split into 48, 48 and 4.
    int chunk = width - valueColumn - 2;
    if (chunk < 1) chunk = 1;
    int result = FAP_GO_ON;
    int32_t pos = 0;
    bool first = true;
    // The body runs at least once, so an empty string still shows as a pair of quotes.
    do {
        int n = length - pos < chunk ? length - pos : chunk;
        FAPiLine line{lineInfo->state.lineBuffer, 0};
        if (first) {
            // Keeps the label already in the buffer, up to the value column; a longer one is
            // overwritten from there on. FAPiLineOf would have erased it.
            line.length = (int)strnlen(line.text, valueColumn);
            line.PadTo(valueColumn);
            line.Cut(valueColumn);
        } else {
            line.Reset();
            line.AddBlanks(valueColumn);
        }
        line.Add("'", 1);
        line.AddChars(text + pos, n, ebcdic);
        line.Add("'", 1);
        // A one-character code field names its value; the pointer of a counted string
        // (type 11) names its length field instead, and of a format name nothing.
        if (first && length == 1 && descriptor && descriptor->type == FAPT_STRING &&
            descriptor->pointer) {
            char c = (char)text[0];
            // The table is searched with the converted character, so its row values are compared
            // with ASCII codes even when the data is EBCDIC.
            if (ebcdic) CSEbcdicToAscii(&c, 1, (const char*)(text));
            FAPValueName(descriptor, (uint8_t)c, line.text, FAP_LINE_SIZE, lineInfo);
            line.length = (int)strlen(line.text);
        }
        // One past the opening quote, where the characters themselves begin.
        lineInfo->valueColumn = (uint16_t)(valueColumn + 1);
        lineInfo->valueWidth = chunk;
        lineInfo->lineOffset = FAPiOffsetOf(lineInfo, text + pos);
        lineInfo->dataLength = n;
        result = FAPiEmit(lineInfo, callback, user, line, 0);
        if (result == FAP_STOP) break;
        pos += n;
        first = false;
    } while (pos < length);
    return result;
}
