// The formatter's engine: walks structure tables over message data, one line per field.
// Every length, offset and count read from the data is checked against the data first.
#include "faptab.h"
#include "cscodepage.h"
#include "csdate.h"
#include "cstrace.h"

#include <cstdio>
#include <cstring>

namespace {

// Until the lookups are installed: no names, blank hex pairs and hex lines that do not fit.
constexpr FapLookupHooks LOOKUP_DEFAULTS = {
    .reasons = nullptr,
    .parameters = nullptr,
    .valueName = [](auto...) -> const char* { return nullptr; },
    .hexEncode =
        [](int width, const void*, char* target, int count) {
            // A positive width wins over the count: width 0 with 4 bytes gives 8 blanks, width 16
            // gives 16 whatever the count. The target needs one byte more than that for the
            // terminator.
            int blanks = width > 0 ? width : 2 * count;
            memset(target, ' ', static_cast<size_t>(blanks));
            target[blanks] = 0;
            return 0;
        },
    .formatHexLine =
        [](char* target, size_t targetSize, auto...) {
            if (targetSize) target[0] = 0;
            return 1;
        },
};

} // namespace

// Built from a constant, so the hooks can be called before anything has been installed. ShowField
// also compares field pointers with its parameters member to recognise parameter ids.
FapLookupHooks FapLookups = LOOKUP_DEFAULTS;

// Returned by value, so a caller can change the copy without touching FapLookups.
FapLookupHooks FapLookupHooksDefaults() {
    return LOOKUP_DEFAULTS;
}

namespace {

// Sixteen columns hold the hex of eight bytes, the largest size Label accepts for this column; the
// two limits belong together.
constexpr int FAPI_LABEL_HEX_WIDTH = 16;       // hex column of short fields (FAPO_FIELD_HEX)
constexpr int32_t FAPI_OPEN_OPTIONS_ID = 1022; // a parameter whose value is a flag word

// One formatting call: where lines go, and whether the output has ended.
struct FAPiRun {
    FAPLineCallback callback;
    void* user;
    FAPLineInfo* li;
    // FAPFormatData returns this, so results other than FAP_STOP reach the caller too, though only
    // the latest one.
    int last;   // the last callback result
    // Once set it stays set for the run; the loops over rows, lists and offset targets test it to
    // unwind.
    bool ended; // stopped by the callback or by an internal error
};

// One structure being formatted.
struct FAPiStruc {
    FAPContext ctx;
    // Counted from ctx.start. FormatRow moves it only after a field has been shown, so during
    // ShowField it still points at that field.
    int32_t pos;      // bytes of the structure consumed so far
    // Used for the structure's end only while ctx.length is unknown (-1).
    int32_t farthest; // end of the farthest sub-structure reached through offsets
    bool headed;
    const FAPFieldRow* rows;
    // Lets ShowDateTime and ShowAtOffset look at the neighbouring rows. Looking one row ahead is
    // possible because the table ends with a row whose field is null.
    int rowIndex;
};

// FAPI_END finishes only the current structure and its caller goes on with the data after it;
// FAPI_STOP comes with run.ended set, so all enclosing levels finish as well.
enum FAPiStep { FAPI_NEXT, FAPI_END, FAPI_STOP };

void FormatList(FAPiRun& run, const FAPFormat* list, FAPContext* enclosing, int32_t* length,
                const uint8_t** data);

// Like Note and Took, returns false only when the run has ended, so callers can hand the result
// straight up.
bool Out(FAPiRun& run, const FAPiLine& line, uint32_t flags) {
    run.last = FAPiEmit(run.li, run.callback, run.user, line, flags);
    if (run.last == FAP_STOP) run.ended = true;
    return !run.ended;
}

bool Note(FAPiRun& run, const FAPiStruc& s, const char* text) {
    // A hidden structure keeps quiet about bad data but still counts as going on, because its
    // bytes must be consumed all the same.
    if (s.ctx.hidden) return true;
    run.li->field = nullptr;
    run.li->lineOffset = FAPiOffsetOf(run.li, s.ctx.start + s.pos);
    run.last = FAPiEmitNote(run.li, run.callback, run.user, text);
    if (run.last == FAP_STOP) run.ended = true;
    return !run.ended;
}

// Takes the result of an output routine into the run.
bool Took(FAPiRun& run, int result) {
    run.last = result;
    if (result == FAP_STOP) run.ended = true;
    return !run.ended;
}

// Measured against the data that is there, not against the structure's own length field; FormatRow
// applies that length separately to open-ended fields.
int32_t Remaining(const FAPiStruc& s) {
    return s.ctx.available - s.pos;
}

// Whether a short field shows its bytes in hex with FAPO_FIELD_HEX: not strings, byte
// strings, date and time, nor rows without bytes of their own.
bool ShowsFieldHex(int16_t type) {
    switch (type) {
    case FAPT_BYTES:
    case FAPT_STRING:
    case FAPT_VSTRING:
    case FAPT_VBYTES:
    case 18:
    case FAPT_DATA:
    case FAPT_PUT_DATE:
    case FAPT_PUT_TIME:
    case FAPT_STRUCT:
    case FAPT_ARRAY:
    case FAPT_OFFSET_COUNT:
    case FAPT_REPEAT:
    case FAPT_TEXT:
    case FAPT_XML_FOLDERS:
    case FAPT_XML:
        return false;
    default:
        return true;
    }
}

// Bytes of the integer FAPGetValue reads for a type, 0 for a type without one.
int IntegerSize(int16_t type) {
    // Strings count as four bytes, so FAPFieldValue can hand the first four characters to a
    // condition as a number. A string may be shorter than that, which is why ShowField compares
    // the size before reading. 64-bit integers give 0 here and go through Read64.
    switch (type) {
    case FAPT_INT:
    case FAPT_STRING:
    case FAPT_HEXINT:
    case FAPT_FLAGS:
    case FAPT_OFFSET:
    case FAPT_PARAM_INT:
        return 4;
    case FAPT_INT8:
    case FAPT_FLAGS8:
        return 1;
    case FAPT_INT16:
    case FAPT_UINT16:
        return 2;
    default:
        return 0;
    }
}

bool Heading(FAPiRun& run, FAPiStruc& s) {
    if (s.headed) return true;
    // Set before the tests below, so the decision is taken once, at the first visible field, even
    // when it is to print no heading.
    s.headed = true;
    const FAPFormat* format = s.ctx.format;
    const char* title = format->title;
    int detail = FAPiDetail(run.li);
    int level = format->level & 0xFF;
    if (s.ctx.hidden || !title || !title[0] || title[0] == '!') return true;
    // Headings of nested structures need detail 2 or more; the outermost structure's depends only
    // on its own level.
    if (s.ctx.enclosing && detail < 2) return true;
    if (level != 0 && level > detail) return true;
    FAPiLine line = FAPiLineOf(run.li);
    // This is all the data from the structure's start, including what belongs to later structures:
    // with 364 bytes left the line starts with "[  364 bytes]".
    int32_t remaining = s.ctx.available;
    if (remaining > 0) {
        line.AddFormat("[%5d bytes] %s", (int)remaining, title);
    } else {
        line.AddText(title);
    }
    FAPLineInfo* li = run.li;
    li->field = nullptr;
    li->fieldOffset = li->lineOffset = FAPiOffsetOf(li, s.ctx.start);
    li->dataLength = 0;
    li->valueColumn = 0;
    li->valueWidth = line.length;
    return Out(run, line, FAPL_HEADING);
}

// The label of a field (with its array index and running offset) and, for short fields with
// FAPO_FIELD_HEX, its bytes in hex; the value column is where the line ends.
void Label(FAPiRun& run, const FAPField* f, int index, const uint8_t* at, int32_t size,
           FAPiLine& line) {
    uint32_t options = run.li->options;
    if (index >= 0) {
        line.AddFormat("[%3d] %s", index, f->label);
    } else {
        line.AddText(f->label);
    }
    // The closing colon is taken off and put back behind the offset: "Count:" at offset 20 becomes
    // "Count {+014}:". FormatRow and FormatArray must have set state.offset before.
    if ((options & FAPO_LABEL_OFFSETS) && line.length > 0 && line.text[line.length - 1] == ':') {
        line.Cut(line.length - 1);
        line.AddFormat(" {+%3.3X}:", (unsigned)run.li->state.offset);
    }
    // Callers pass size 0 when there are no bytes to show, as for array headers and incomplete
    // fields. A 4-byte field gives 8 digits and 8 blanks before the colon, so values line up with
    // those of 8-byte fields.
    if ((options & FAPO_FIELD_HEX) && size > 0 && size <= 8 && ShowsFieldHex(f->type)) {
        int column = line.length + FAPI_LABEL_HEX_WIDTH;
        line.AddHex(at, size);
        line.PadTo(column);
        line.Add(":", 1);
    }
}

void SetLineInfo(FAPiRun& run, const FAPField* f, const uint8_t* at, int32_t size,
                 const FAPiLine& line) {
    // Must follow Label, because the line's length at this moment is taken as the column where the
    // value starts.
    FAPLineInfo* li = run.li;
    li->field = f;
    li->fieldOffset = li->lineOffset = FAPiOffsetOf(li, at);
    li->dataLength = size;
    li->valueColumn = (uint16_t)line.length;
    li->valueWidth = 0;
}

bool Incomplete(FAPiRun& run, FAPiStruc& s, const FAPField* f, int index, const uint8_t* at) {
    // True means the run may go on, which the callers turn into FAPI_END: the rows after a missing
    // field have no known position, so the structure finishes here.
    if (s.ctx.hidden) return true;
    if (!Heading(run, s)) return false;
    FAPiLine line = FAPiLineOf(run.li);
    Label(run, f, index, at, 0, line);
    SetLineInfo(run, f, at, 0, line);
    if (!Out(run, line, 0)) return false;
    return Note(run, s, FAPiFieldIncomplete);
}

// Bytes as hex pairs, wrapped at the line width; with FAPO_BYTE_CHARS a short field first gets
// a line of its characters above their hex pairs.
bool ShowBytes(FAPiRun& run, FAPiLine& line, const uint8_t* at, int32_t size) {
    FAPLineInfo* li = run.li;
    char label[64];
    // The label is saved because line is started afresh for each output line below. At most 63
    // characters are kept, and the same column indents the continuation lines.
    int column = line.length < (int)sizeof label ? line.length : (int)sizeof label - 1;
    memcpy(label, line.text, column);
    bool chars = (li->options & FAPO_BYTE_CHARS) && size < 50;
    bool ebcdic = false;
    // The characters are judged from the data, not from the structure's character set: letters,
    // digits and blanks are counted as stored and as translated. Bytes C1 C2 C3 count 0 as stored
    // and 3 translated (ABC), so they are shown as EBCDIC; a tie stays untranslated.
    if (chars && (li->options & FAPO_BYTE_EBCDIC)) {
        auto readable = [](uint8_t c) {
            return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c == ' ';
        };
        int plain = 0, translated = 0;
        for (int32_t i = 0; i < size; i++) {
            char c;
            CSEbcdicToAscii(&c, 1, (const char*)(at + i));
            plain += readable(at[i]);
            translated += readable((uint8_t)c);
        }
        ebcdic = translated > plain;
    }
    // Two digits per byte: width 79 with the value at column 35 leaves room for 22 bytes. The
    // minimum of one keeps the loop advancing when the label fills the line.
    int perLine = (FAPiLineWidth(li) - column) / 2;
    if (perLine < 1) perLine = 1;
    int32_t done = 0;
    // Runs at least once, so an empty field still gets its label line.
    do {
        int n = size - done < perLine ? size - done : perLine;
        bool labelled = done == 0;
        li->lineOffset = FAPiOffsetOf(li, at + done);
        li->dataLength = n;
        li->valueColumn = (uint16_t)column;
        li->valueWidth = 2 * n;
        if (chars) {
            line = FAPiLineOf(li);
            if (labelled) {
                line.Add(label, column);
            } else {
                line.AddBlanks(column);
            }
            for (int i = 0; i < n; i++) {
                char c = (char)at[done + i];
                if (ebcdic) CSEbcdicToAscii(&c, 1, (const char*)(at + done + i));
                // The character and a blank take two columns, the same as a hex pair, so each
                // character stands above its own byte. Anything outside printable ASCII becomes a
                // blank.
                char pair[2] = {(uint8_t)c >= 0x20 && (uint8_t)c < 0x7F ? c : ' ', ' '};
                line.Add(pair, 2);
            }
            if (!Out(run, line, 0)) return false;
            // The label is now on the character line, so the hex line below it is indented with
            // blanks instead.
            labelled = false;
        }
        line = FAPiLineOf(li);
        if (labelled) {
            line.Add(label, column);
        } else {
            line.AddBlanks(column);
        }
        line.AddHex(at + done, n);
        if (!Out(run, line, 0)) return false;
        done += n;
    } while (done < size);
    return true;
}

// The put date or time, shifted with its neighbour by the minutes offset when asked.
bool ShowDateTime(FAPiRun& run, FAPiStruc& s, FAPiLine& line, const FAPField* f,
                  const uint8_t* at) {
    char date[9] = {}, time[9] = {};
    bool isDate = f->type == FAPT_PUT_DATE;
    const uint8_t* dateAt = isDate ? at : nullptr;
    const uint8_t* timeAt = isDate ? nullptr : at;
    // A shift can cross midnight, so each of the two fields needs the other one to come out right.
    // The rows must be neighbours, and 16 bytes must remain: 8 of date and 8 of time. s.pos still
    // points at this field here.
    if (run.li->options & FAPO_ADJUST_TIME) {
        const FAPFieldRow* next = &s.rows[s.rowIndex + 1];
        if (isDate && next->field && next->field->type == FAPT_PUT_TIME && Remaining(s) >= 16) {
            timeAt = at + 8;
        } else if (!isDate && s.rowIndex > 0 &&
                   s.rows[s.rowIndex - 1].field->type == FAPT_PUT_DATE && s.pos >= 8) {
            dateAt = at - 8;
        }
    }
    auto copy = [&](char* target, const uint8_t* source) {
        if (!source) return;
        if (s.ctx.ebcdic) {
            CSEbcdicToAscii(target, 8, (const char*)(source));
        } else {
            memcpy(target, source, 8);
        }
    };
    // Works on copies in ASCII, so the message data stays as it is and the second field starts
    // again from the unshifted bytes.
    copy(date, dateAt);
    copy(time, timeAt);
    // Without its neighbour a date or time is shown as stored, since the adjustment needs both.
    if ((run.li->options & FAPO_ADJUST_TIME) && dateAt && timeAt) {
        CSAdjustDateTime(time, date, run.li->state.minutesOffset);
    }
    line.Add("'", 1);
    line.AddChars((const uint8_t*)(isDate ? date : time), 8, false);
    line.Add("'", 1);
    return Out(run, line, 0);
}

// The 24-byte identifier: hex, then its characters in quotes below the value.
bool ShowId(FAPiRun& run, FAPiStruc& s, FAPiLine& line, const uint8_t* at, int32_t size) {
    int column = line.length;
    line.AddHex(at, size);
    if (!Out(run, line, 0)) return false;
    FAPiLine chars = FAPiLineOf(run.li);
    chars.AddBlanks(column);
    chars.Add("'", 1);
    chars.AddChars(at, size, s.ctx.ebcdic != 0);
    chars.Add("'", 1);
    // One past the label column, so the value starts after the opening quote.
    run.li->valueColumn = (uint16_t)(column + 1);
    return Out(run, chars, 0);
}

void SetFormatName(FAPiRun& run, const FAPiStruc& s, const uint8_t* at) {
    char name[8];
    memcpy(name, at, 8);
    if (s.ctx.ebcdic) {
        // The translation is used only when all eight characters came through; otherwise the name
        // is kept as stored. It goes into the shared state, where format conditions of this and
        // later structures find it.
        char translated[8];
        if (CSEbcdicToAscii(translated, 8, (const char*)at) == 8) memcpy(name, translated, 8);
    }
    memcpy(run.li->state.formatName, name, 8);
}

bool Sub(FAPiRun& run, FAPiStruc& s, const FAPFormat* list, bool visible, bool repeat) {
    int32_t remaining = Remaining(s);
    const uint8_t* at = s.ctx.start + s.pos;
    int32_t hidden = s.ctx.hidden;
    // Nested structures inherit this through their enclosing context. They are still walked when
    // hidden, because their bytes must be consumed and their encoding, character set and format
    // name may apply to what follows.
    if (!visible) s.ctx.hidden = 1;
    do {
        int32_t before = remaining;
        FormatList(run, list, &s.ctx, &remaining, &at);
        s.pos += before - remaining;
        // A pass that consumes nothing would repeat forever on the same bytes, so it ends the
        // loop.
        if (run.ended || remaining == before) break;
    } while (repeat && remaining > 0);
    s.ctx.hidden = hidden;
    return !run.ended;
}

// The structures an offset field points to, formatted at that offset from the structure's
// start, as often as the count row after it says.
bool ShowAtOffset(FAPiRun& run, FAPiStruc& s, const FAPField* f, int32_t offset, bool visible) {
    // Zero means there is no such structure, so it gives no note, unlike an offset outside the
    // data.
    if (offset == 0) return true;
    if (offset < 0 || offset >= s.ctx.available) return Note(run, s, FAPiOffsetInvalid);
    int32_t count = 1;
    const FAPFieldRow* next = &s.rows[s.rowIndex + 1];
    // The count row's pointer names the field that holds the count. Without such a row one
    // structure is shown; with a count that cannot be read, none.
    if (next->field && next->field->type == FAPT_OFFSET_COUNT &&
        FAPFieldValue(&s.ctx, (const FAPField*)next->field->pointer, &count) != 0) {
        count = 0;
    }
    const uint8_t* at = s.ctx.start + offset;
    int32_t remaining = s.ctx.available - offset;
    int32_t hidden = s.ctx.hidden;
    if (!visible) s.ctx.hidden = 1;
    for (int32_t i = 0; i < count && remaining > 0 && !run.ended; i++) {
        int32_t before = remaining;
        FormatList(run, (const FAPFormat*)f->pointer, &s.ctx, &remaining, &at);
        if (remaining == before) break;
    }
    s.ctx.hidden = hidden;
    // The row position s.pos stays where it was, since the rows go on after the offset field. Only
    // the farthest end is kept, for FormatStructure to step over the data reached this way.
    int32_t reached = (int32_t)(at - s.ctx.start);
    if (reached > s.farthest) s.farthest = reached;
    return !run.ended;
}

// A command-format integer: named by the parameter id read before it, or one line per flag
// for the parameter whose value is a flag word.
bool ShowParamInt(FAPiRun& run, FAPiLine& line, const FAPFieldRow* row, int32_t value, int column) {
    bool byParameter = (row->flags & FAPR_PARAM_VALUE) != 0;
    int32_t parameterId = run.li->state.parameterId;
    // The parameter id is whatever the last parameter field left in the state, so the id has to
    // come before its value in the table.
    if (byParameter && parameterId == FAPI_OPEN_OPTIONS_ID) {
        line.AddFormat("%8.8X", (unsigned)value);
        if (!Out(run, line, 0)) return false;
        return Took(
            run, FAPFlagLines(run.user, row->field, run.li, run.callback, (uint32_t)value, column));
    }
    line.AddFormat("%d [0x'%X']", (int)value, (unsigned)value);
    if (byParameter) {
        FAPParamValueName(parameterId, value, line.text, FAP_LINE_SIZE);
        // The name lookup works directly on the text buffer, so the line's length has to be
        // measured again.
        line.length = (int)strlen(line.text);
    }
    return Out(run, line, 0);
}

// A 64-bit integer as the middleware stores it: two 32-bit halves, the low one first, each
// byte-swapped unless the encoding is 2.
int64_t Read64(const uint8_t* at, int32_t encoding) {
    // With encoding 1 on a little-endian host, bytes 00 00 00 05 00 00 00 00 give halves 5 and 0,
    // so the value is 5.
    uint32_t half[2];
    memcpy(half, at, 8);
    if (encoding != 2) {
        half[0] = __builtin_bswap32(half[0]);
        half[1] = __builtin_bswap32(half[1]);
    }
    return (int64_t)((uint64_t)half[1] << 32 | half[0]);
}

// Shows one occurrence of a field whose size is known to fit.
FAPiStep ShowField(FAPiRun& run, FAPiStruc& s, const FAPFieldRow* row, int index, const uint8_t* at,
                   int32_t size, bool visible) {
    const FAPField* f = row->field;
    FAPLineInfo* li = run.li;
    // Zero stands for a field without an integer or with too few bytes for one, such as a
    // two-character string.
    int32_t value = IntegerSize(f->type) > 0 && size >= IntegerSize(f->type)
                        ? FAPGetValue(at, s.ctx.encoding, f)
                        : 0;
    // A version this large shows that the byte order was guessed wrongly: 2 read the wrong way
    // round is 0x02000000. The encoding is flipped for the rest of this structure only and the
    // version read again; the state for other structures is left alone.
    if ((row->flags & FAPR_VERSION) && (uint32_t)value > 0xFFFFFF &&
        !(li->extraOptions & FAPX_NO_BYTE_ORDER)) {
        s.ctx.encoding = s.ctx.encoding == 2 ? 1 : 2;
        value = FAPGetValue(at, s.ctx.encoding, f);
    }
    // This and the parameter id are recorded before the visibility test, because later conditions
    // and values depend on them even when the field itself is not shown.
    if (f->type == FAPT_FORMAT && size >= 8) SetFormatName(run, s, at);
    // A parameter field is recognised by its name table. The null test matters while no table is
    // installed, when every field without a table would otherwise match.
    if (f->type == FAPT_INT && f->pointer && f->pointer == FapLookups.parameters) {
        li->state.parameterId = value;
    }
    if (!visible) return FAPI_NEXT;
    if (f->type == FAPT_STRUCT || f->type == FAPT_REPEAT || f->type == FAPT_XML_FOLDERS) {
        return Heading(run, s) ? FAPI_NEXT : FAPI_STOP;
    }
    if (!Heading(run, s)) return FAPI_STOP;
    FAPiLine line = FAPiLineOf(li);
    Label(run, f, index, at, size, line);
    SetLineInfo(run, f, at, size, line);
    int column = line.length;
    bool ok = true;
    switch (f->type) {
    case FAPT_BYTES:
    case FAPT_VBYTES:
        ok = ShowBytes(run, line, at, size);
        break;
    case FAPT_INT:
    case FAPT_INT8:
    case FAPT_INT16:
    case FAPT_UINT16:
    case FAPT_OFFSET:
        line.AddFormat("%d", (int)value);
        // An offset field's pointer leads to structures, not to a table of value names, so it must
        // not go to the lookup.
        if (f->pointer && f->type != FAPT_OFFSET) {
            FAPValueName(f, value, line.text, FAP_LINE_SIZE, li);
            line.length = (int)strlen(line.text);
        }
        ok = Out(run, line, 0);
        break;
    case FAPT_HEXINT:
        line.AddFormat("0x'%X'", (unsigned)value);
        if (f->pointer) {
            FAPValueName(f, value, line.text, FAP_LINE_SIZE, li);
            line.length = (int)strlen(line.text);
        }
        ok = Out(run, line, 0);
        break;
    case FAPT_FLAGS:
    case FAPT_FLAGS8:
        line.AddFormat(f->type == FAPT_FLAGS ? "%8.8X" : "%2.2X", (unsigned)value);
        ok = Out(run, line, 0) &&
             Took(run, FAPFlagLines(run.user, f, li, run.callback, (uint32_t)value, column));
        break;
    case FAPT_STRING:
    case FAPT_VSTRING:
    case FAPT_FORMAT:
        ok = Took(run, FAPStringValue(size, li, &s.ctx, run.callback, run.user, column, f, at));
        break;
    case FAPT_PARAM_INT:
        ok = ShowParamInt(run, line, row, value, column);
        break;
    case FAPT_INT64: {
        int64_t v = Read64(at, s.ctx.encoding);
        line.AddFormat("%lld [0x'%llX']", (long long)v, (unsigned long long)v);
        ok = Out(run, line, 0);
        break;
    }
    case FAPT_PUT_DATE:
    case FAPT_PUT_TIME:
        ok = ShowDateTime(run, s, line, f, at);
        break;
    case FAPT_ID:
        ok = ShowId(run, s, line, at, size);
        break;
    case FAPT_TEXT:
    case FAPT_DATA:
    case FAPT_XML: {
        bool xml = f->type == FAPT_XML;
        if (f->type == FAPT_DATA && (li->options & FAPO_XML)) {
            // The first byte that is not a blank, among the first ten, decides: "  <a>" is shown
            // as XML, ten blanks as a hex dump.
            for (int i = 0; i < size && i < 10; i++) {
                if (at[i] == ' ') continue;
                xml = at[i] == '<';
                break;
            }
        }
        // Empty data gets no line, not even its label.
        if (size == 0) break;
        if (f->label && f->label[0]) ok = Out(run, line, 0);
        if (!ok) break;
        if (xml) {
            ok = Took(run, FAPXmlDocument(&s.ctx, run.callback, run.user, li->dataStart, li, 0,
                                          size, at));
        } else if (f->type == FAPT_TEXT) {
            ok =
                Took(run, FAPTextLines(20, li, run.callback, run.user, li->dataStart, 0, size, at));
        } else {
            // Static because the line info keeps a pointer to it after this call returns.
            static const FAPField hexField = {"HEX", FAPT_BYTES, -1, nullptr, {}};
            li->field = &hexField;
            ok = Took(run, FAPiHexDump(run.user, li->dataStart, at, li, run.callback, size));
        }
        break;
    }
    default: {
        line.Reset();
        line.AddFormat("** INTERNAL ERROR ** Unknown field type %d", f->type);
        Out(run, line, FAPL_HEADING);
        // Set whatever the callback answered: a type that is not known here is an error in the
        // tables, and the size and meaning of what follows cannot be relied on.
        run.ended = true;
        return FAPI_STOP;
    }
    }
    return ok ? FAPI_NEXT : FAPI_STOP;
}

// Applies the row flags of a consumed field.
bool AfterField(FAPiRun& run, FAPiStruc& s, const FAPFieldRow* row, const uint8_t* at) {
    uint32_t flags = row->flags;
    // Fields without these flags leave early, as they may be of a type FAPGetValue cannot read.
    if (!(flags & (FAPR_ENCODING | FAPR_CCSID | FAPR_STRUC_LENGTH))) return true;
    int32_t value = FAPGetValue(at, s.ctx.encoding, row->field);
    FAPState& state = run.li->state;
    if (flags & FAPR_ENCODING) {
        // Only the two low bits are kept, so 546 gives 2 and 273 gives 1. Structures that start
        // later take the value from the state; the rest of this one changes only with
        // FAPR_APPLY_HERE.
        state.encoding = value & 3;
        if (flags & FAPR_APPLY_HERE) s.ctx.encoding = state.encoding;
    }
    if (flags & FAPR_CCSID) {
        state.ebcdic = CSIsEbcdicCcsid(value) ? 1 : 0;
        if (flags & FAPR_APPLY_HERE) s.ctx.ebcdic = state.ebcdic;
    }
    if (flags & FAPR_STRUC_LENGTH) {
        // s.pos already includes the length field itself. With 12 bytes consumed and 100
        // available, 36 is accepted, 200 is cut to 100 and 8 is dropped as unknown; the last two
        // also give a note.
        if (value < s.pos || value > s.ctx.available) {
            s.ctx.length = value > s.ctx.available ? s.ctx.available : -1;
            return Note(run, s, FAPiLengthInvalid);
        }
        s.ctx.length = value;
    }
    return true;
}

// Formats one occurrence of a row (index >= 0 inside an array).
FAPiStep FormatRow(FAPiRun& run, FAPiStruc& s, const FAPFieldRow* row, int index) {
    const FAPField* f = row->field;
    FAPLineInfo* li = run.li;
    // Visibility affects only the output; the field is still measured, consumed and applied to the
    // state.
    bool visible = !s.ctx.hidden && (int)(row->flags & FAPR_LEVEL) <= FAPiDetail(li);
    const uint8_t* at = s.ctx.start + s.pos;
    int32_t remaining = Remaining(s);
    li->state.offset = FAPiOffsetOf(li, at);
    switch (f->type) {
    case FAPT_OFFSET_COUNT:
        return FAPI_NEXT;
    case FAPT_STRUCT:
    case FAPT_REPEAT:
        if (visible && !Heading(run, s)) return FAPI_STOP;
        return Sub(run, s, (const FAPFormat*)f->pointer, visible, f->type == FAPT_REPEAT)
                   ? FAPI_NEXT
                   : FAPI_STOP;
    default:
        break;
    }
    // 64 bits wide, so that adding the field's size to a length read from the data cannot
    // overflow.
    int64_t size = f->size;
    if (f->type == FAPT_VSTRING || f->type == FAPT_VBYTES) {
        int32_t length = 0;
        // The pointer names the field holding the length, and the row's own size is added to it:
        // length 20 with size -8 gives 12 bytes. An unreadable length or a negative sum ends the
        // structure as incomplete.
        if (FAPFieldValue(&s.ctx, (const FAPField*)f->pointer, &length) != 0) {
            size = -2;
        } else {
            size = (int64_t)length + f->size;
        }
        if (size < 0) return Incomplete(run, s, f, index, at) ? FAPI_END : FAPI_STOP;
    } else if (size < 0 || f->type == FAPT_XML) {
        // An open-ended field takes all that is left, or stops at the structure's length if that
        // is known: length 100 at position 36 gives 64 bytes, even with 500 remaining. XML ignores
        // the structure's length.
        size = remaining;
        if (f->type != FAPT_XML && s.ctx.length >= 0 && s.ctx.length - s.pos < size) {
            size = s.ctx.length - s.pos < 0 ? 0 : s.ctx.length - s.pos;
        }
    }
    if (size > remaining) {
        // Lists are walked to their end even when the data has run out, so a structure that finds
        // no bytes at all finishes without a line.
        if (s.pos == 0 && remaining == 0) return FAPI_END; // nothing of the structure is there
        return Incomplete(run, s, f, index, at) ? FAPI_END : FAPI_STOP;
    }
    FAPiStep step = ShowField(run, s, row, index, at, (int32_t)size, visible);
    if (step != FAPI_NEXT) return step;
    if (f->type == FAPT_XML_FOLDERS && visible) {
        if (!Took(run, FAPXmlDocument(&s.ctx, run.callback, run.user, li->dataStart, li, 1,
                                      (int32_t)size, at))) {
            return FAPI_STOP;
        }
    }
    // Moved before the row flags are applied, because AfterField compares a structure length with
    // the bytes consumed including this field.
    s.pos += (int32_t)size;
    if (f->type == FAPT_OFFSET) {
        int32_t offset = FAPGetValue(at, s.ctx.encoding, f);
        if (!ShowAtOffset(run, s, f, offset, visible)) return FAPI_STOP;
    }
    return AfterField(run, s, row, at) ? FAPI_NEXT : FAPI_STOP;
}

// The count of an array header's elements (0 when its count field is not known).
int32_t ArrayCount(const FAPiStruc& s, const FAPField* f) {
    int32_t count = 0;
    // A negative count is treated like an unknown one, so the array is simply empty.
    if (FAPFieldValue(&s.ctx, (const FAPField*)f->pointer, &count) != 0 || count < 0) count = 0;
    return count;
}

FAPiStep FormatArray(FAPiRun& run, FAPiStruc& s, const FAPFieldRow* header) {
    // The row after the header describes every element; FormatStructure skips it afterwards.
    const FAPFieldRow* element = header + 1;
    int32_t count = ArrayCount(s, header->field);
    bool visible = !s.ctx.hidden && (int)(header->flags & FAPR_LEVEL) <= FAPiDetail(run.li);
    if (count != 0 && visible) {
        if (!Heading(run, s)) return FAPI_STOP;
        FAPiLine line = FAPiLineOf(run.li);
        const uint8_t* at = s.ctx.start + s.pos;
        run.li->state.offset = FAPiOffsetOf(run.li, at);
        Label(run, header->field, -1, at, 0, line);
        SetLineInfo(run, header->field, at, 0, line);
        if (!Out(run, line, 0)) return FAPI_STOP;
    }
    for (int32_t i = 0; i < count; i++) {
        int32_t before = s.pos;
        // Tested again for each element, since an element read before may have changed the state
        // the condition looks at.
        if (element->conditions && !FAPConditionTrue(element->conditions, &s.ctx)) break;
        // The count promised more elements than the data holds, so the first missing one is
        // reported with its index.
        if (Remaining(s) == 0) {
            return Incomplete(run, s, element->field, i, s.ctx.start + s.pos) ? FAPI_END
                                                                              : FAPI_STOP;
        }
        FAPiStep step = FormatRow(run, s, element, i);
        if (step != FAPI_NEXT) return step;
        // An element that takes no bytes would otherwise be repeated as often as a count from the
        // data says.
        if (s.pos == before) break;
    }
    return FAPI_NEXT;
}

void FormatStructure(FAPiRun& run, const FAPFormat* format, FAPContext* enclosing, int32_t* length,
                     const uint8_t** data) {
    FAPLineInfo* li = run.li;
    FAPiStruc s = {};
    s.ctx.enclosing = enclosing;
    s.ctx.format = format;
    s.ctx.start = *data;
    // Encoding and character set are copied at the start, so what an earlier structure announced
    // about its successor takes effect here, and later changes to the state do not disturb this
    // structure.
    s.ctx.encoding = li->state.encoding;
    s.ctx.ebcdic = li->state.ebcdic;
    s.ctx.available = *length;
    s.ctx.length = -1;
    s.ctx.depth = enclosing ? enclosing->depth + 1 : 0;
    s.ctx.state = &li->state;
    int level = format->level & 0xFF;
    // Hidden is inherited from the enclosing structure or follows from the format's level; the
    // rows are walked either way.
    s.ctx.hidden = (enclosing && enclosing->hidden) || (level != 0 && level > FAPiDetail(li));
    s.rows = format->rows;
    // Structures may lead to themselves through nested rows or offsets, so the depth is limited.
    // Nothing is consumed here, which the repeating callers take as their sign to stop.
    if (s.ctx.depth > FAP_MAX_NESTING) {
        Note(run, s, FAPiNestingTooDeep);
        return;
    }
    for (int i = 0; s.rows && s.rows[i].field && !run.ended; i++) {
        const FAPFieldRow* row = &s.rows[i];
        s.rowIndex = i;
        FAPiStep step;
        if (row->field->type == FAPT_ARRAY) {
            step = FormatArray(run, s, row);
            // Steps over the element row, but not over the end of the table.
            if (s.rows[i + 1].field) i++;
        } else {
            if (row->conditions && !FAPConditionTrue(row->conditions, &s.ctx)) {
                // A false condition normally skips just its own row; with this flag it ends the
                // structure.
                if (row->flags & FAPR_END_IF_FALSE) break;
                continue;
            }
            // Such a field is optional: if it does not fit in the remaining data it is left out
            // without being called incomplete.
            if ((row->flags & FAPR_MIN_SIZE) && Remaining(s) < row->field->size) continue;
            step = FormatRow(run, s, row, -1);
        }
        if (step != FAPI_NEXT) break;
    }
    int32_t end = s.pos;
    // A known length wins, so bytes the rows do not describe are skipped: 36 consumed with length
    // 40 ends at 40. Without one, the data reached through offsets counts. The next structure
    // starts at this end, which never lies beyond the data.
    if (s.ctx.length >= 0) {
        if (s.ctx.length > end) end = s.ctx.length;
    } else if (s.farthest > end) {
        end = s.farthest;
    }
    if (end > s.ctx.available) end = s.ctx.available;
    *data += end;
    *length -= end;
}

void FormatList(FAPiRun& run, const FAPFormat* list, FAPContext* enclosing, int32_t* length,
                const uint8_t** data) {
    // Each structure moves data and length forward, so the next one in the chain starts where this
    // one ended.
    for (const FAPFormat* format = list; format && !run.ended; format = format->next) {
        FormatStructure(run, format, enclosing, length, data);
    }
}

} // namespace

int32_t FAPGetValue(const uint8_t* data, int32_t encoding, const FAPField* descriptor) {
    // No bounds are checked here: the caller must know that the type's bytes are present. Encoding
    // 2 is taken in host order, others are swapped, so on a little-endian host 00 00 00 0C with
    // encoding 1 gives 12. The copies allow for unaligned data.
    switch (IntegerSize(descriptor->type)) {
    case 4: {
        uint32_t v;
        memcpy(&v, data, 4);
        if (encoding != 2) v = __builtin_bswap32(v);
        return (int32_t)v;
    }
    case 2: {
        uint16_t v;
        memcpy(&v, data, 2);
        if (encoding != 2) v = __builtin_bswap16(v);
        return v;
    }
    case 1:
        return data[0];
    default:
        printf("** INTERNAL ERROR ** GetValue of %s.\n", descriptor->label);
        return 0;
    }
}

int FAPFieldValue(const FAPContext* context, const FAPField* descriptor, int32_t* value) {
    int size = descriptor ? IntegerSize(descriptor->type) : 0;
    if (size == 0) return 1;
    // Fields are identified by the address of their descriptor, looked for in this structure first
    // and then outwards. The value comes straight from the data at the prepared offset, so the
    // walk need not have reached the field. On failure the value is left untouched.
    for (const FAPContext* c = context; c; c = c->enclosing) {
        for (const FAPFieldRow* row = c->format->rows; row && row->field; row++) {
            if (row->field != descriptor) continue;
            // Offset -1 marks a field behind something of variable size. The size is subtracted
            // from the available bytes rather than added to the offset, so the comparison cannot
            // overflow.
            if (row->offset < 0 || row->offset > c->available - size) return 1;
            *value = FAPGetValue(c->start + row->offset, c->encoding, descriptor);
            return 0;
        }
    }
    return 1;
}

namespace {

bool FormatNameMatches(const FAPCondition* condition, const char* current) {
    if (condition->name) return memcmp(current, condition->name, 8) == 0;
    uint8_t stored[8], swapped[8];
    memcpy(stored, &condition->low, 4);
    memcpy(stored + 4, &condition->high, 4);
    // Without a name, low and high hold the eight characters as two integers. Reversing each group
    // of four takes bytes 3 2 1 0 7 6 5 4, so a constant written in either byte order matches.
    for (int i = 0; i < 8; i++)
        swapped[i] = stored[(i & ~3) + 3 - (i & 3)];
    return memcmp(current, stored, 8) == 0 || memcmp(current, swapped, 8) == 0;
}

} // namespace

int FAPConditionTrue(const FAPCondition* conditions, const FAPContext* context) {
    // All conditions must hold and an empty list is true. One whose field cannot be read counts as
    // false.
    for (const FAPCondition* c = conditions; c && c->field; c++) {
        if (c->field->type == FAPT_FORMAT) {
            const char* current = context->state ? context->state->formatName : "        ";
            if (!FormatNameMatches(c, current)) return 0;
            continue;
        }
        int32_t value;
        if (FAPFieldValue(context, c->field, &value) != 0) return 0;
        if (c->field->type == FAPT_FLAGS || c->field->type == FAPT_FLAGS8) {
            // For flag words low is a mask, and one common bit is enough; for other fields low and
            // high are an inclusive range.
            if ((value & c->low) == 0) return 0;
        } else if (value < c->low || value > c->high) {
            return 0;
        }
    }
    return 1;
}

namespace {

constexpr int FAPI_MAX_STRUCTURES = 256;

void PrepareRows(FAPFieldRow* rows) {
    int32_t offset = 0;
    bool known = true;
    bool repeats = false;
    for (FAPFieldRow* row = rows; row && row->field; row++) {
        // Stored before the row's own size is looked at, so the first variable field still has a
        // known offset: sizes 4, 4, -1, 4 give offsets 0, 4, 8, -1. Conditional rows are counted
        // as if present.
        row->offset = known ? offset : -1;
        const FAPField* f = row->field;
        switch (f->type) {
        case FAPT_ARRAY:
            repeats = true;
            // Skips the reset at the end of the loop, so the next row is seen as the array's
            // element. That row keeps the offset of its first occurrence, while the rows behind it
            // become unknown.
            continue;
        case FAPT_STRUCT:
        case FAPT_REPEAT:
        case FAPT_VSTRING:
        case FAPT_VBYTES:
        case FAPT_TEXT:
        case FAPT_DATA:
        case FAPT_XML_FOLDERS:
        case FAPT_XML:
            known = false;
            break;
        case FAPT_OFFSET_COUNT:
            break;
        default:
            if (f->size < 0) known = false;
            offset += f->size;
            break;
        }
        if (repeats) known = false;
        repeats = false;
    }
}

// Prepares the structures of a list and every structure their rows lead to, once each.
void PrepareList(const FAPFormat* list, const FAPFormat** done, int& count) {
    for (const FAPFormat* format = list; format; format = format->next) {
        for (int i = 0; i < count; i++) {
            // Returning rather than going on is enough, because the rest of this chain was taken
            // up when the structure was first met. It also ends the recursion for structures that
            // lead to themselves.
            if (done[i] == format) return;
        }
        if (count == FAPI_MAX_STRUCTURES) {
            CSTRAP(count);
            return;
        }
        done[count++] = format;
        PrepareRows(format->rows);
        for (const FAPFieldRow* row = format->rows; row && row->field; row++) {
            int16_t type = row->field->type;
            // Only for these types is the pointer followed as a list of structures; elsewhere it
            // may be a length field or a table of names.
            if (type == FAPT_STRUCT || type == FAPT_REPEAT || type == FAPT_OFFSET) {
                PrepareList((const FAPFormat*)row->field->pointer, done, count);
            }
        }
    }
}

bool FAPiPrepareTables() {
    // Comes first, because PrepareList below follows the pointers of the fields. The table address
    // is copied as it stands at this moment.
    for (const FAPiTableLink* link = FAPiTableLinks; link->field; link++) {
        link->field->pointer = *link->table;
    }
    for (const FAPiEbcdicName* name = FAPiEbcdicNames; name->ascii; name++) {
        CSAsciiToEbcdic(name->ebcdic, 8, name->ascii);
    }
    // Shared by all entries of the table, so a structure used by several of them is prepared once.
    static const FAPFormat* done[FAPI_MAX_STRUCTURES];
    int count = 0;
    for (const FAPFormat* const* entry = FAPStructureTable; *entry; entry++) {
        PrepareList(*entry, done, count);
    }
    return true;
}

} // namespace

void FAPInitTables() {
    // The static local runs the preparation once, even when several threads arrive together; this
    // matters because it writes into tables that all calls share.
    static const bool prepared = FAPiPrepareTables();
    (void)prepared;
}

int FAPFormatData(const FAPFormat* list, FAPContext* enclosing, FAPLineCallback callback,
                  void* user, FAPLineInfo* lineInfo, int32_t* length, const uint8_t** data) {
    FAPInitTables();
    if (!list || !lineInfo || !length || !data) return FAP_GO_ON;
    FAPiBufferScope scope(lineInfo);
    if (!scope.Ok()) return FAP_GO_ON;
    FAPLineInfo* li = lineInfo;
    if (!li->layoutGiven) CSHexDumpLayout(li);
    // Only an outermost call sets the base from which offsets are counted; a call made inside
    // another structure keeps the existing one.
    if (!enclosing) {
        li->state.offset = 0;
        li->dataStart = *data;
    }
    // A reference, so clearing the start options below changes the caller's line info. They take
    // effect for one call, and the next one goes on with the state the data left behind. If both
    // of a pair are set, the second one tested wins.
    uint32_t& options = li->options;
    if (options & FAPO_START_ENC_REVERSED) li->state.encoding = 2;
    if (options & FAPO_START_ENC_NORMAL) li->state.encoding = 1;
    if (options & FAPO_START_ASCII) li->state.ebcdic = 0;
    if (options & FAPO_START_EBCDIC) li->state.ebcdic = 1;
    options &=
        ~(FAPO_START_ENC_REVERSED | FAPO_START_ENC_NORMAL | FAPO_START_ASCII | FAPO_START_EBCDIC);
    // Length -1 asks for the length of the last buffer, and only if that is the same data.
    // Otherwise it stays negative and nothing is formatted.
    if (*length == -1 && li->lastBuffer && li->lastBuffer->data == *data) {
        *length = li->lastBuffer->length;
    }
    FAPiRun run = {callback, user, li, FAP_GO_ON, false};
    if (*length > 0 && *data) FormatList(run, list, enclosing, length, data);
    // Said once, after the outermost structures, and not when the callback has already stopped the
    // output.
    if (!enclosing && (options & FAPO_TRUNCATED) && !run.ended) {
        FAPiLine line = FAPiLineOf(li);
        line.AddText("<Message Truncated>");
        li->field = nullptr;
        li->dataLength = 0;
        Out(run, line, FAPL_HEADING);
    }
    return run.last;
}
