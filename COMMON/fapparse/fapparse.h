// The message-structure formatter: turns message descriptors, headers, command-format messages
// and message bodies into readable lines, driven by static tables of the middleware's structures.
#pragma once

#include "cslookup.h"

#include <cstddef>
#include <cstdint>

// What the formatter names values by and writes hex with: the code-to-name lookups' reason and
// parameter tables and value names, and the hex-text helpers. Until they are installed values
// go unnamed and hex texts stay empty. Owner: the GUI thread; the shell fills the table
// (LookupInstallFapHooks) before the first window or thread exists, and before the formatter
// first runs (its tables take the two rows then); every thread only reads it afterwards.
struct FapLookupHooks {
    const LookupRow* reasons;
    const LookupRow* parameters;
    // The symbolic name of a value of the parameter, or null.
    const char* (*valueName)(int32_t parameterId, int32_t value);
    // The hex-text helpers' UtilHexEncode (count bytes as hex pairs into target, blank-filled
    // to width) and UtilFormatHexLine (one line of a hex dump: 0, or 1 when it does not fit).
    int (*hexEncode)(int width, const void* data, char* target, int count);
    int (*formatHexLine)(char* target, size_t targetSize, const void* data, int count,
                         int bytesPerLine, int gap, int group, int ebcdic);
};
extern FapLookupHooks FapLookups;
FapLookupHooks FapLookupHooksDefaults();

// Field types of FAPField.
enum FAPFieldType : int16_t {
    FAPT_BYTES = 1,         // bytes of the given size, as hex pairs
    FAPT_INT = 2,           // 32-bit integer, "%d" and its value name
    FAPT_INT8 = 3,          // 8-bit integer
    FAPT_FLAGS8 = 4,        // 8-bit flags
    FAPT_STRING = 5,        // characters
    FAPT_HEXINT = 6,        // 32-bit integer, "0x'%X'" and its value name
    FAPT_INT16 = 7,         // 16-bit integer
    FAPT_STRUCT = 8,        // sub-structure list, formatted in place
    FAPT_FLAGS = 9,         // 32-bit flags, one line per flag
    FAPT_ARRAY = 10,        // array header: the next row repeated; pointer names the count field
    FAPT_VSTRING = 11,      // characters; length from the field the pointer names, plus the size
    FAPT_VBYTES = 12,       // bytes; length from the field the pointer names, plus the size
    FAPT_OFFSET = 13,       // 32-bit offset from the structure's start of the pointer's structures
    FAPT_OFFSET_COUNT = 15, // count of the offset row before it; pointer names the count field
    FAPT_FORMAT = 17,       // 8-character format name of what follows
    FAPT_REPEAT = 19,       // structure list formatted while data remains and each round consumes
    FAPT_TEXT = 20,         // text lines
    FAPT_PARAM_INT = 21,    // 32-bit integer "%d [0x'%X']"; named by parameter id with 0x4000
    FAPT_DATA = 22,         // message data as hex dump (or XML)
    FAPT_XML_FOLDERS = 23,  // XML folders, each with a 4-byte length first
    FAPT_XML = 24,          // XML document
    FAPT_INT64 = 25,        // 64-bit integer
    FAPT_PUT_DATE = 27,     // put date, 8 characters
    FAPT_PUT_TIME = 28,     // put time, 8 characters
    FAPT_UINT16 = 31,       // 16-bit integer
    FAPT_ID = 90            // 24-byte identifier: hex, then its characters
};

// One row of a value table: the rows of the code-to-name lookups; a null name ends a table.
using FAPValueRow = LookupRow;

struct FAPFormat;
struct FAPCondition;
struct FAPState;

#pragma pack(push, 2)
// The descriptor of one field. The meaning of pointer depends on the type: a value table
// (const FAPValueRow*), a structure list (const FAPFormat*), or the descriptor of the field
// that gives a length or a count (const FAPField*).
struct FAPField {
    const char* label; // 14 characters ending in ':'
    int16_t type;      // FAPFieldType
    int32_t size;      // bytes; -1 the rest of the data (or of the structure)
    const void* pointer;
    uint8_t reserved[6];
};
#pragma pack(pop)

// Row flags of FAPFieldRow (the low byte is the minimum detail level of the field's line).
enum : uint32_t {
    FAPR_LEVEL = 0xFF,
    FAPR_MIN_SIZE = 0x100,      // only when at least the field's size remains
    FAPR_ENCODING = 0x200,      // holds the integer encoding of what follows
    FAPR_APPLY_HERE = 0x400,    // the encoding or CCSID applies to the rest of this structure too
    FAPR_CCSID = 0x800,         // holds the CCSID of what follows
    FAPR_END_IF_FALSE = 0x1000, // a false condition ends the whole structure
    FAPR_STRUC_LENGTH = 0x2000, // holds the structure's own length
    FAPR_PARAM_VALUE = 0x4000,  // value named by the parameter id read before it
    FAPR_VERSION = 0x80000000u  // version field that shows the byte order
};

// One field of a structure; a row with a null field ends the structure's rows.
struct FAPFieldRow {
    int32_t offset; // from the structure's start; FAPInitTables fills it (-1: not fixed)
    const FAPField* field;
    const FAPCondition* conditions; // all must hold; null: always
    uint32_t flags;
};

// One test of a condition list; a row with a null field ends the list. A flag field holds
// when value AND low is not 0, another field when low <= value <= high; the format name
// holds when it equals name (or, without a name, the 8 bytes of low and high).
struct FAPCondition {
    const FAPField* field;
    int32_t low;
    int32_t high;
    const char* name; // 8 characters, or null
};

// A structure: title ("!..." or "" prints no heading), minimum detail level (low byte),
// its rows, and the next structure of the same list.
struct FAPFormat {
    const char* title;
    uint32_t level;
    FAPFieldRow* rows;
    const FAPFormat* next;
};

// One structure being formatted, chained to the enclosing one; conditions and lengths read
// already-known fields through this chain.
struct FAPContext {
    FAPContext* enclosing;
    const FAPFormat* format;
    const uint8_t* start;  // the structure's first byte
    int32_t encoding;      // 2: least significant byte first
    int32_t ebcdic;        // non-zero: the structure's characters are EBCDIC
    int32_t available;     // bytes of data from start
    int32_t length;        // the structure's own length once read, else -1
    int32_t depth;         // nesting depth (0 at the top level)
    int32_t hidden;        // non-zero: the structure's lines are not shown
    const FAPState* state; // the formatter state of the call (current format name)
};

// Option bits of FAPLineInfo.options.
enum : uint32_t {
    FAPO_LEVEL = 0xFF,                    // detail level
    FAPO_HEX_EBCDIC = 0x20,               // hex dump characters are EBCDIC
    FAPO_DEBUG_DUMP = 0x200,              // passed by the debug window; not read here
    FAPO_FOLDED = 0x2000,                 // lines are not formatted
    FAPO_FIELD_HEX = 0x4000,              // short fields also show their bytes in hex
    FAPO_OFFSETS = 0x8000,                // hex and text lines begin with the offset
    FAPO_GROUP = 0x10000,                 // hex dumps group bytes by four
    FAPO_BYTE_CHARS = 0x20000,            // short byte strings get a character line
    FAPO_BYTE_EBCDIC = 0x40000,           // that line may use the EBCDIC reading
    FAPO_XML = 0x80000,                   // data beginning with '<' is shown as XML
    FAPO_PROPERTY_NAMES = 0x100000,       // properties header XML shows property names
    FAPO_TRUNCATED = 0x200000,            // the data is known to be truncated
    FAPO_ADJUST_TIME = 0x400000,          // put date and time shifted by the minutes offset
    FAPO_NO_CHARS = 0x800000,             // hex dumps have no character column
    FAPO_CONST_NAMES = 0x2000000,         // value names show the constant name too
    FAPO_LABEL_OFFSETS = 0x4000000,       // labels show the running offset
    FAPO_START_ENC_REVERSED = 0x08000000, // start with integer encoding 2
    FAPO_START_ENC_NORMAL = 0x10000000,   // start with integer encoding 1
    FAPO_START_ASCII = 0x20000000,
    FAPO_START_EBCDIC = 0x40000000
};

// Extra option bits of FAPLineInfo.extraOptions.
enum : uint32_t {
    FAPX_NO_BYTE_ORDER = 1, // no byte-order detection on version fields
    FAPX_TEXT_NO_BREAK = 2  // text lines do not break at line ends
};

// Line flags passed to the callback.
enum : uint32_t {
    FAPL_HEADING = 1, // a heading or diagnostic line
    FAPL_OPEN = 0x10  // the section is open (lines are being formatted)
};

// Results of a line callback.
enum : int { FAP_GO_ON = 0, FAP_UNFOLD = 10, FAP_FOLD = 11, FAP_STOP = 12 };

constexpr int FAP_LINE_SIZE = 16384;     // the line buffer
constexpr int FAP_MAX_LINE_WIDTH = 4096; // wider line widths are cut to this
constexpr int FAP_MAX_NESTING = 24;      // structures nested deeper are not formatted

// A data record that lets a caller pass a length of -1 to mean this record's length.
struct FAPBuffer {
    int32_t length;
    const uint8_t* data;
};

// What the formatter keeps between calls that share one line info: the caller sets the
// encoding, EBCDIC mode and format name from a descriptor before formatting the body after it.
struct FAPState {
    int32_t encoding;      // 2: least significant byte first; else most significant first
    int32_t ebcdic;        // non-zero: characters of the data are EBCDIC
    char formatName[8];    // from the last format field read
    int32_t offset;        // of the current field from the start of the top-level data
    int32_t minutesOffset; // shift of put dates and times with FAPO_ADJUST_TIME
    int32_t parameterId;   // the last parameter id read
    char* lineBuffer;      // FAP_LINE_SIZE bytes while a call runs, else null
};

// The caller's output context, passed with every line to the callback. Zero-initialise it
// and set the options (and optionally the layout); the formatter fills the rest.
struct FAPLineInfo {
    uint32_t options;
    uint32_t extraOptions;
    int32_t layoutGiven;  // non-zero: the caller set the hex layout
    int32_t lineWidth;    // default 80, at least 20
    int32_t charGap;      // blanks between hex and characters
    int32_t bytesPerLine; // of hex dumps
    int32_t spareColumns;
    const FAPBuffer* lastBuffer;
    uint32_t lineFlags;       // FAPL_ bits of the current line
    const uint8_t* dataStart; // the top-level data
    int32_t fieldOffset;      // of the current line's field from dataStart
    int32_t lineOffset;       // of the current line's bytes from dataStart
    int32_t dataLength;       // bytes the current line shows
    uint16_t valueColumn;     // where the value text starts
    int32_t valueWidth;       // width of the value text
    int32_t fullWidth;        // full hex width of a dump line
    const FAPField* field;    // the current line's field (the pseudo-field "HEX" in hex dumps)
    FAPState state;
};

// Receives each line; returns FAP_GO_ON, FAP_UNFOLD, FAP_FOLD or FAP_STOP.
typedef int (*FAPLineCallback)(void* user, FAPLineInfo* lineInfo, const char* text, int length);

// The start lists: a whole message body after its descriptor, and the descriptor alone.
extern const FAPFormat FAPMessageStart;
extern const FAPFormat FAPDescriptorStart;
// The structure lists of the tables that FAPInitTables prepares with every structure they
// reach, ended by a null entry.
extern const FAPFormat* const FAPStructureTable[];

// Formats length bytes at data with the structures of list; both are advanced past what was
// consumed. Returns the last callback result (FAP_STOP when the callback stopped the output).
int FAPFormatData(const FAPFormat* list, FAPContext* enclosing, FAPLineCallback callback,
                  void* user, FAPLineInfo* lineInfo, int32_t* length, const uint8_t** data);

// Prepares the tables once (row offsets); FAPFormatData calls it.
void FAPInitTables();

// The integer of a field (0 with a message on standard output for a type without an integer).
int32_t FAPGetValue(const uint8_t* data, int32_t encoding, const FAPField* descriptor);

// 1 when every condition holds in the context, else 0.
int FAPConditionTrue(const FAPCondition* conditions, const FAPContext* context);

// Reads the field through the context chain (innermost first): 0 and the value, or 1 when the
// field is not known or not within the data.
int FAPFieldValue(const FAPContext* context, const FAPField* descriptor, int32_t* value);

// Output routines behind the formatter.

// Computes the hex layout once (while bytes per line is 0); returns the bytes per line.
int CSHexDumpLayout(FAPLineInfo* lineInfo);

// Dumps length bytes (a negative length takes the line info's last buffer, which must hold
// the same data, else 99). Returns the last callback result, 0 for no data.
int CSHexDump(void* user, const uint8_t* data, FAPLineInfo* lineInfo, FAPLineCallback callback,
              int32_t length);

// Text as lines of at least minWidth characters, indented, with offsets from base.
int FAPTextLines(int minWidth, FAPLineInfo* lineInfo, FAPLineCallback callback, void* user,
                 const uint8_t* base, int indent, int32_t length, const uint8_t* text);

// XML as the nesting of its tags; in folder mode each folder is preceded by its 4-byte length.
int FAPXmlDocument(const FAPContext* context, FAPLineCallback callback, void* user,
                   const uint8_t* base, FAPLineInfo* lineInfo, int folderMode, int32_t length,
                   const uint8_t* data);

// A string value in quotes, after the first valueColumn characters of the line buffer.
int FAPStringValue(int32_t length, FAPLineInfo* lineInfo, const FAPContext* context,
                   FAPLineCallback callback, void* user, int valueColumn,
                   const FAPField* descriptor, const uint8_t* text);

// Appends the name of the value from the descriptor's value table to line (room bytes).
void FAPValueName(const FAPField* descriptor, int32_t value, char* line, size_t room,
                  const FAPLineInfo* lineInfo);

// One line per flag of value that the descriptor's value table names, at valueColumn.
int FAPFlagLines(void* user, const FAPField* descriptor, FAPLineInfo* lineInfo,
                 FAPLineCallback callback, uint32_t value, int valueColumn);

// Appends a blank and the name of a parameter's value to line (room bytes), when it has one.
void FAPParamValueName(int32_t parameterId, int32_t value, char* line, size_t room);
