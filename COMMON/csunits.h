// Amounts written in units such as weeks, days and hours: the unit tables the program uses,
// and the formatter and parser over them.
#pragma once

#include <cstddef>
#include <cstdint>

// One row of a unit table: size in the table's base unit, unit name, and optional display
// and plural display words. Rows run from the largest unit down; a row of size 0 ends the
// table.
struct CSUnitRow {
    int32_t size;
    const char* name;
    const char* display;
    const char* plural;
};

extern const CSUnitRow CSUnitsMinutes[];      // base unit: the minute
extern const CSUnitRow CSUnitsSeconds[];      // base unit: the second
extern const CSUnitRow CSUnitsMilliseconds[]; // base unit: the millisecond

// Reads the decimal digits at *cursor and moves it past them; 0 when there is none. The value
// stops growing once it passes the 32-bit range, so any number of digits is safe.
int64_t CSReadDecimal(const char** cursor);

// Writes the amount as units ("1 Day 1 Hr 1 Min 1 Sec ", "2 Days "); every part ends with a
// blank and units with a count of 0 are left out. Writes at most size bytes, terminator
// included: returns 0, or 1 (with an empty text when size > 0) when the text does not fit.
int CSFormatUnits(const CSUnitRow* table, char* text, size_t size, int32_t amount);

// Reads an amount written in units ("2 days 3 hours", "1 w", "90"): only the first letter of
// a unit word counts; a number before an unknown word is dropped and a bare number is taken
// in the base unit. Returns the amount in the base unit (0 for an empty text), held within
// the 32-bit range.
int32_t CSParseUnits(const char* text, const CSUnitRow* table);
