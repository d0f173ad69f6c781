// Text, wildcard, hexadecimal, put date and time, and duration utilities used throughout the
// program. Counted texts need no terminator; lengths are byte counts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// ---------------------------------------------------------------------------------------------
// Text

// 0 exactly when the first length bytes of text equal name and name is length characters
// long; otherwise the sign of the first difference, or 1 when name is longer.
int UtilCompareCounted(const char* text, int length, const char* name);

// The first position of pattern in text, letters compared without case; an empty pattern
// matches at the start of a non-empty text; an empty (or null) text gives null.
const char* UtilFindNoCase(const char* text, const char* pattern);

// The first position at which the needle's bytes lie wholly inside the buffer, or null.
const void* UtilMemFind(int needleLength, const void* buffer, int bufferLength, const void* needle);

// 1 when the counted text matches the counted pattern, else 0: '*' matches any run, also an
// empty one, '?' exactly one character, every other character itself (exactly here, without
// case in the NoCase form). In the NoCase form a pattern ending in two or more '*' needs at
// least one character left for them ("abc**" does not match "abc").
int UtilMatchWild(const char* text, int textLength, const char* pattern, int patternLength);
int UtilMatchWildNoCase(const char* text, int textLength, const char* pattern, int patternLength);

// Copies count bytes, '.' for every NUL or unprintable byte; returns the printable bytes
// copied. Writes no terminator.
int UtilPrintableCopy(int count, const char* source, char* target);

// The length of a byte field without its trailing NUL bytes.
int UtilSignificantLength(int length, const char* field);

// Turns the trailing blanks, tabs, line feeds and NULs of a field into NULs; returns the
// length left.
int UtilTrimTrailing(int length, char* field);

// Turns trailing blanks, backslashes and NULs into NULs; returns the length left.
int UtilTrimBlanksBackslash(char* text, int length);

// Removes trailing blanks in place; returns the first character that is not a blank.
char* UtilTrimBlanks(char* text);

// ---------------------------------------------------------------------------------------------
// Hexadecimal (written in upper case, read in either case)

// Fills target with width blanks (width 0: 2 x count) and a NUL at width, then writes the
// bytes as hex pairs from the start. Returns count; a width below 2 x count takes only the
// pairs that fit and returns how many bytes it wrote.
int UtilHexEncode(int width, const void* data, char* target, int count);

// Converts pairs of hex digits into bytes while the text has characters and room (counted in
// hex digits, two a byte) is left for a pair, then zero-fills the remaining room / 2 bytes
// and returns 0. A character that is not a hex digit (also the NUL ending an odd-length text)
// stops it at once and returns 1, without the zero-fill; the bytes before it stay.
int UtilHexDecode(void* target, const char* text, int room);

// Writes the bytes as hex pairs to an open stream.
void UtilWriteHex(int count, const void* data, FILE* stream);

// The length (terminator not counted) of a line from UtilFormatHexLine for these settings.
size_t UtilHexLineLength(int bytesPerLine, int gap, int group);

// Formats one line of a hex dump: count bytes (at most bytesPerLine; 0 means count) as hex
// pairs, with a blank before every fourth byte after the first when group is set, padded to
// the full line's width; with gap > 0 then gap blanks and a character column (the byte when
// printable, else '.'; translated from EBCDIC first when ebcdic is set and the line holds
// fewer than 100 bytes). Returns 0, or 1 (and writes nothing beyond an empty text) when the
// line would not fit in targetSize bytes.
int UtilFormatHexLine(char* target, size_t targetSize, const void* data, int count,
                      int bytesPerLine, int gap, int group, int ebcdic);

// ---------------------------------------------------------------------------------------------
// Put dates and times ("YYYYMMDD", "HHMMSSTH") and calendar time, with the platform's
// time-zone rules. Outputs are fixed-width fields without terminators.

// Converts a universal put date and the first 6 digits of a put time to local time and writes
// the date as "YYYY-MM-DD" (10 characters) and the time as "HH.MM.SS" (8 characters), each
// only when its output is given. Returns 0, or 1 when the date or time is missing or names
// no real moment: the outputs are then left unchanged.
int UtilUtcToLocalDateTime(const char* date, const char* time, char* dateOut, char* timeOut);

// Calendar time (seconds since 1970) of a date "YYYY?MM?DD" (used when dateLength >= 10, else
// 1 January 1970) and a time "HH?MM?SS" (used when timeLength >= 8, else midnight), read as
// local time with the daylight-saving state the platform finds. -1 when a used part is not
// digits or names no real moment.
int64_t UtilDateTimeToTime(const char* date, const char* time, int dateLength, int timeLength);

// Calendar time of a put date and time read as local standard time (hundredths ignored); -1
// when either is missing, not digits or names no real moment.
int64_t UtilPutDateTimeToTime(const char* date, const char* time);

// Milliseconds from the replay reference put date and time (TrunoReplayReference) to the
// given put date and time, negative when the given one is earlier; 0 when either is missing
// or not valid.
int64_t UtilPutTimeDiffMs(const char* date, const char* time);

// The current local date as "YYYY-MM-DD" and time as "HH.MM.SS" (each output optional;
// "0000-00-00" and "00.00.00" when the local time cannot be had). Returns the current
// calendar time.
int64_t UtilCurrentDateTime(char* dateOut, char* timeOut);

// The current local date as "YYYYMMDD" and time as "HHMMSS00" (the put date and time form).
void UtilCurrentPutDateTime(char* timeOut, char* dateOut);

// ---------------------------------------------------------------------------------------------
// Durations and ages

// Writes a duration in years (365 days), weeks, days, hours, minutes and seconds, units with
// a count of 0 left out: "1 day 1 hour 1 minute 1 second", short "1d 1h 1m 1s"; "0 seconds"
// ("0s") for 0. Returns 0, or 1 (with an empty text when size > 0) when it does not fit.
int UtilFormatDuration(char* target, size_t size, int32_t seconds, int shortForm);

// One row of the age unit table.
struct UtilAgeUnit {
    const char* name;
    int32_t seconds;
};
// seconds, minutes, hours, days, weeks, years; ended by a row with a null name.
extern const UtilAgeUnit UtilAgeUnits[];

// Reads an age such as "2 days 3 hours" or "2d3h" into seconds (0 for an empty text, held
// within the 32-bit range); -1 for a number without a unit word or a word naming no unit.
int32_t UtilParseAge(const char* text);

// Reads the unit word at *cursor (up to a blank, digit or the end) and moves the cursor past
// it; returns the first unit whose name begins with the word, without case (an empty word
// gives the first row), or null.
const UtilAgeUnit* UtilFindUnit(const char** cursor);
