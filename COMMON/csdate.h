// Calendar helpers for message put dates and times: month lengths and the shift of a put
// date and time by a number of minutes; and the clock's seconds.
#pragma once

#include <cstdint>

// True when the first n characters of text are decimal digits.
bool CSAllDigits(const char* text, int n);
// The value of the first n characters of text, which must be decimal digits.
int CSDigitsValue(const char* text, int n);

// The length of February in the given year (29 in Gregorian leap years, else 28).
int CSDaysInFeb(int year);

// The length of a month (1 to 12) of the given year, or 0 for a month outside 1 to 12.
int CSDaysInMonth(int year, int month);

// Shifts a put time ("HHMMSSTH") and put date ("YYYYMMDD"), in place, by a signed number of
// minutes; seconds and hundredths stay. Neither field needs a terminator: exactly the first
// 4 characters of the time and 8 of the date are rewritten. The date is used only when the
// shift carries into whole days and it is given as 8 digits.
// Returns 0 (also when there is nothing to do: no time or a shift of 0), or 1 when the time
// is not 8 digits, the date to be shifted names no real day (month 1 to 12, day within the
// month) or the result would leave years 0 to 9999: both fields are then left unchanged.
int CSAdjustDateTime(char* putTime, char* putDate, int minutes);

// The seconds since 1970 in universal time, as time() counts them, read from the system clock
// alone. The runtime's time() looks the time zone up on every call (under Wine a round of
// system calls), and reply processing reads the clock for every reply.
int64_t CSTimeNow();
