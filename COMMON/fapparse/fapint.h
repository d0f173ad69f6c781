// Private helpers of the message-structure formatter: the bounded line builder, the line
// hand-over to the callback, and the services of the lower layers it uses.
#pragma once

#include "fapparse.h"

#include <cstdarg>

// Diagnostic lines (line flag FAPL_HEADING).
extern const char FAPiFieldIncomplete[]; // "** Field Incomplete **"
extern const char FAPiLengthInvalid[];   // a structure length outside its data
extern const char FAPiOffsetInvalid[];   // an offset outside the data
extern const char FAPiNestingTooDeep[];  // structures nested deeper than FAP_MAX_NESTING

// A line being built in the line buffer; every write is cut at the buffer's end.
struct FAPiLine {
    char* text;
    int length;

    void Reset() {
        length = 0;
        text[0] = 0;
    }
    void Cut(int n);
    void Add(const char* s, int n);
    void AddText(const char* s);
    void AddFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void AddBlanks(int n);
    void PadTo(int column) { AddBlanks(column - length); }
    // The bytes as characters, '.' for every byte that is not printable (EBCDIC bytes are
    // translated first).
    void AddChars(const uint8_t* data, int n, bool ebcdic);
    // The bytes as hex pairs.
    void AddHex(const uint8_t* data, int n);
    int Room() const { return FAP_LINE_SIZE - 1 - length; }
};

// The line buffer of the line info as a line builder (the buffer must be present).
FAPiLine FAPiLineOf(FAPLineInfo* lineInfo);

// Holds the line info's line buffer for the length of one outermost call: it obtains the
// buffer when the line info has none and frees it again at the end of the scope.
class FAPiBufferScope {
  public:
    explicit FAPiBufferScope(FAPLineInfo* lineInfo);
    ~FAPiBufferScope();
    FAPiBufferScope(const FAPiBufferScope&) = delete;
    FAPiBufferScope& operator=(const FAPiBufferScope&) = delete;
    bool Ok() const { return lineInfo_->state.lineBuffer != nullptr; }

  private:
    FAPLineInfo* lineInfo_;
    bool owned_;
};

// The line width to build lines for: 80 for 0, at least 20, at most FAP_MAX_LINE_WIDTH.
int FAPiLineWidth(const FAPLineInfo* lineInfo);
inline int FAPiDetail(const FAPLineInfo* lineInfo) {
    return lineInfo->options & FAPO_LEVEL;
}

// Hands the line to the callback with the line flags and applies fold and unfold; a folded
// line reaches the callback without text. Returns the callback's result.
int FAPiEmit(FAPLineInfo* lineInfo, FAPLineCallback callback, void* user, const FAPiLine& line,
             uint32_t lineFlags);
// Builds and hands over a diagnostic line.
int FAPiEmitNote(FAPLineInfo* lineInfo, FAPLineCallback callback, void* user, const char* text);

// The offset of p from the top-level data (0 before it or without one).
int32_t FAPiOffsetOf(const FAPLineInfo* lineInfo, const uint8_t* p);

// Hex dump of data (the engine's and CSHexDump's common part); offsets count from base.
int FAPiHexDump(void* user, const uint8_t* base, const uint8_t* data, FAPLineInfo* lineInfo,
                FAPLineCallback callback, int32_t length);

// Value name lookup of a table (first row with the value and a description).
const FAPValueRow* FAPiFindRow(const FAPValueRow* table, int32_t value);

// Descriptors whose value tables live in the code-to-name lookups; FAPInitTables links the
// descriptors listed in FAPiTableLinks to them.
struct FAPiTableLink {
    FAPField* field;
    const FAPValueRow* const* table;
};
extern const FAPiTableLink FAPiTableLinks[]; // ended by a row with a null field
