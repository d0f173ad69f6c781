// Put dates and times, calendar time in the platform's time zone, durations and ages.
// Local time always comes from the system's time-zone rules (not from the C runtime, whose
// zone can differ from the system's).
#include "textutil.h"

#include "csdate.h"
#include "cssettings.h"
#include "csunits.h"

#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// Calendar fields without a zone: whether they mean universal or local time depends on the
// function handling them.
struct UtilxMoment {
    int year, month, day, hour, minute, second;
};

// The month is tested before the day, so CSDaysInMonth is only asked about months 1 to 12. A leap
// second, 60, is refused.
bool UtilxValid(const UtilxMoment& m) {
    return m.month >= 1 && m.month <= 12 && m.day >= 1 && m.day <= CSDaysInMonth(m.year, m.month) &&
           m.hour >= 0 && m.hour <= 23 && m.minute >= 0 && m.minute <= 59 && m.second >= 0 &&
           m.second <= 59;
}

// Days from 1 January 1970 to the given day of the proleptic Gregorian calendar.
int64_t UtilxDaysFromCivil(int year, int month, int day) {
    // Years are counted from March, which puts the leap day at the very end; January and February
    // therefore belong to the year before.
    int64_t y = year - (month <= 2 ? 1 : 0);
    // Taking off 399 first makes the division round down for negative years, so the year within
    // the era stays between 0 and 399.
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t mp = (month + 9) % 12;
    // The fraction yields the days before the month, counted from March: April has mp 1, and 155 /
    // 5 = 31.
    int64_t doy = (153 * mp + 2) / 5 + day - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days. For 1 January 1970 the era is 4 and the day within it
    // 135080, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

// Seconds since 1970 of the moment read as universal time.
int64_t UtilxCivilSeconds(const UtilxMoment& m) {
    return UtilxDaysFromCivil(m.year, m.month, m.day) * 86400 + m.hour * 3600 + m.minute * 60 +
           m.second;
}

SYSTEMTIME UtilxToSystemTime(const UtilxMoment& m) {
    // The weekday and the milliseconds stay 0 through this initialisation.
    SYSTEMTIME st = {};
    st.wYear = static_cast<WORD>(m.year);
    st.wMonth = static_cast<WORD>(m.month);
    st.wDay = static_cast<WORD>(m.day);
    st.wHour = static_cast<WORD>(m.hour);
    st.wMinute = static_cast<WORD>(m.minute);
    st.wSecond = static_cast<WORD>(m.second);
    return st;
}

UtilxMoment UtilxFromSystemTime(const SYSTEMTIME& st) {
    return {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
}

// A put date "YYYYMMDD" and the first six digits of a put time "HHMMSS..".
bool UtilxReadPut(const char* date, const char* time, UtilxMoment* m) {
    // The digits are checked before they are converted. Hundredths in the time are neither checked
    // nor used here.
    if (!date || !time || !CSAllDigits(date, 8) || !CSAllDigits(time, 6)) return false;
    *m = {CSDigitsValue(date, 4), CSDigitsValue(date + 4, 2), CSDigitsValue(date + 6, 2),
          CSDigitsValue(time, 2), CSDigitsValue(time + 2, 2), CSDigitsValue(time + 4, 2)};
    return UtilxValid(*m);
}

// The platform's conversions need years from 1601 on.
bool UtilxUtcToLocal(const UtilxMoment& utc, UtilxMoment* local) {
    if (utc.year < 1601) return false;
    SYSTEMTIME u = UtilxToSystemTime(utc);
    SYSTEMTIME l;
    // The null zone selects the system's active time zone. On failure the caller's local moment is
    // left as it was.
    if (!SystemTimeToTzSpecificLocalTime(nullptr, &u, &l)) return false;
    *local = UtilxFromSystemTime(l);
    return true;
}

// Writes the date and time fields (each only when given) without terminators: the display form
// "YYYY-MM-DD" and "HH.MM.SS", or the put form "YYYYMMDD" and "HHMMSS00".
void UtilxWriteFields(const UtilxMoment& m, bool putForm, char* dateOut, char* timeOut) {
    char text[32];
    if (dateOut) {
        int n = snprintf(text, sizeof(text), putForm ? "%4.4d%2.2d%2.2d" : "%4.4d-%2.2d-%2.2d",
                         m.year, m.month, m.day);
        // Copies 10 characters for a display date and 8 for a put date; the caller's field must
        // hold that many and gets no terminator.
        memcpy(dateOut, text, static_cast<size_t>(n));
    }
    if (timeOut) {
        int n = snprintf(text, sizeof(text), putForm ? "%2.2d%2.2d%2.2d00" : "%2.2d.%2.2d.%2.2d",
                         m.hour, m.minute, m.second);
        memcpy(timeOut, text, static_cast<size_t>(n));
    }
}

// The current universal and local time; false when the local time cannot be had.
bool UtilxNow(SYSTEMTIME* utc, UtilxMoment* local) {
    // Filled in before the conversion can fail, because callers use the universal time even after
    // a false result.
    GetSystemTime(utc);
    return UtilxUtcToLocal(UtilxFromSystemTime(*utc), local);
}

struct UtilxDurationUnit {
    int32_t seconds;
    const char* name;
    char shortName;
};
// Must run from the largest unit to the smallest, since UtilFormatDuration takes each unit out of
// what the larger ones left, and must end with the one-second row, which it treats as the last. A
// year is 365 days.
constexpr UtilxDurationUnit UtilxDurationUnits[] = {
    {31536000, "year", 'y'}, {604800, "week", 'w'}, {86400, "day", 'd'},
    {3600, "hour", 'h'},     {60, "minute", 'm'},   {1, "second", 's'},
};

} // namespace

// Returns 1 for an unreadable or unconvertible moment, without touching the outputs; either output
// may be null.
int UtilUtcToLocalDateTime(const char* date, const char* time, char* dateOut, char* timeOut) {
    UtilxMoment utc;
    UtilxMoment local;
    if (!UtilxReadPut(date, time, &utc) || !UtilxUtcToLocal(utc, &local)) return 1;
    UtilxWriteFields(local, false, dateOut, timeOut);
    return 0;
}

// Takes local time in the display layout and returns universal seconds since 1970, or -1 on
// failure. The separators are skipped by position, so their characters do not matter.
int64_t UtilDateTimeToTime(const char* date, const char* time, int dateLength, int timeLength) {
    // A part that is null or too short keeps these defaults: a time alone falls on 1 January 1970,
    // a date alone on midnight.
    UtilxMoment m = {1970, 1, 1, 0, 0, 0};
    if (date && dateLength >= 10) {
        if (!CSAllDigits(date, 4) || !CSAllDigits(date + 5, 2) || !CSAllDigits(date + 8, 2))
            return -1;
        m.year = CSDigitsValue(date, 4);
        m.month = CSDigitsValue(date + 5, 2);
        m.day = CSDigitsValue(date + 8, 2);
    }
    if (time && timeLength >= 8) {
        if (!CSAllDigits(time, 2) || !CSAllDigits(time + 3, 2) || !CSAllDigits(time + 6, 2))
            return -1;
        m.hour = CSDigitsValue(time, 2);
        m.minute = CSDigitsValue(time + 3, 2);
        m.second = CSDigitsValue(time + 6, 2);
    }
    if (!UtilxValid(m) || m.year < 1601) return -1;
    SYSTEMTIME local = UtilxToSystemTime(m);
    SYSTEMTIME utc;
    if (!TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc)) return -1;
    return UtilxCivilSeconds(UtilxFromSystemTime(utc));
}

int64_t UtilPutDateTimeToTime(const char* date, const char* time) {
    UtilxMoment m;
    if (!UtilxReadPut(date, time, &m)) return -1;
    TIME_ZONE_INFORMATION zone;
    // The bias is what must be added to local time to reach universal time, in minutes. Only the
    // standard offset is used, never the daylight one, so the shift does not depend on the season
    // of the date; without zone data it is 0.
    int64_t biasMinutes = 0;
    if (GetTimeZoneInformation(&zone) != TIME_ZONE_ID_INVALID)
        biasMinutes = zone.Bias + zone.StandardBias;
    return UtilxCivilSeconds(m) + biasMinutes * 60;
}

// The given moment minus the replay reference, negative when it is earlier. A result of 0 can also
// mean that a field was missing or unreadable.
int64_t UtilPutTimeDiffMs(const char* date, const char* time) {
    const char* refDate = TrunoReplayReference.putDate;
    const char* refTime = TrunoReplayReference.putTime;
    if (!date || !time || !CSAllDigits(time, 8) || !CSAllDigits(refTime, 8)) return 0;
    // May be negative; the final sum evens it out. From 10:00:00.95 to 10:00:01.05 is 1 second and
    // -90 hundredths: 1000 - 900 = 100 ms.
    int64_t hundredths = CSDigitsValue(time + 6, 2) - CSDigitsValue(refTime + 6, 2);
    int64_t seconds;
    // On equal dates the clock fields are enough, and neither the date digits nor the time zone
    // are looked at.
    if (memcmp(date, refDate, 8) == 0) {
        seconds = (CSDigitsValue(time, 2) - CSDigitsValue(refTime, 2)) * 3600 +
                  (CSDigitsValue(time + 2, 2) - CSDigitsValue(refTime + 2, 2)) * 60 +
                  (CSDigitsValue(time + 4, 2) - CSDigitsValue(refTime + 4, 2));
    } else {
        int64_t given = UtilPutDateTimeToTime(date, time);
        int64_t reference = UtilPutDateTimeToTime(refDate, refTime);
        if (given == -1 || reference == -1) return 0;
        // Both values carry the same standard offset, which cancels out while the system's zone
        // setting stays unchanged.
        seconds = given - reference;
    }
    return seconds * 1000 + hundredths * 10;
}

int64_t UtilCurrentDateTime(char* dateOut, char* timeOut) {
    SYSTEMTIME utc;
    UtilxMoment local;
    if (UtilxNow(&utc, &local)) {
        UtilxWriteFields(local, false, dateOut, timeOut);
    } else {
        // The placeholders have the widths of the display form, so the caller's fields are filled
        // either way. The returned seconds do not depend on the local conversion.
        if (dateOut) memcpy(dateOut, "0000-00-00", 10);
        if (timeOut) memcpy(timeOut, "00.00.00", 8);
    }
    return UtilxCivilSeconds(UtilxFromSystemTime(utc));
}

// The time comes first here, the reverse of UtilCurrentDateTime. If the local time cannot be had,
// universal time is written instead.
void UtilCurrentPutDateTime(char* timeOut, char* dateOut) {
    SYSTEMTIME utc;
    UtilxMoment local;
    if (!UtilxNow(&utc, &local)) local = UtilxFromSystemTime(utc);
    UtilxWriteFields(local, true, dateOut, timeOut);
}

// ---------------------------------------------------------------------------------------------
// Durations and ages

int UtilFormatDuration(char* target, size_t size, int32_t seconds, int shortForm) {
    // 90061 seconds become "1 day 1 hour 1 minute 1 second", or "1d 1h 1m 1s" in the short form.
    if (!target || size == 0) return 1;
    target[0] = '\0';
    size_t used = 0;
    int64_t left = seconds;
    for (const UtilxDurationUnit& unit : UtilxDurationUnits) {
        int64_t n = left / unit.seconds;
        left -= n * unit.seconds;
        bool last = unit.seconds == 1;
        // Units with a count of zero are left out, except the seconds when nothing has been
        // written yet, so that 0 gives "0 seconds" and not an empty text.
        if (n == 0 && !(last && used == 0)) continue;
        const char* blank = used ? " " : "";
        int written;
        if (shortForm)
            written = snprintf(target + used, size - used, "%s%d%c", blank, static_cast<int>(n),
                               unit.shortName);
        else
            written = snprintf(target + used, size - used, "%s%d %s%s", blank, static_cast<int>(n),
                               unit.name, n == 1 ? "" : "s");
        // snprintf returns the length it needed, so a value equal to the space left already means
        // a cut text. The target is then emptied rather than left with part of a duration.
        if (written < 0 || static_cast<size_t>(written) >= size - used) {
            target[0] = '\0';
            return 1;
        }
        used += static_cast<size_t>(written);
    }
    return 0;
}

// UtilFindUnit takes the first row that fits an abbreviation. The initials all differ, so one
// letter is enough; the null name ends the search and must stay last.
const UtilAgeUnit UtilAgeUnits[] = {
    {"seconds", 1},    {"minutes", 60},     {"hours", 3600}, {"days", 86400},
    {"weeks", 604800}, {"years", 31536000}, {nullptr, 0},
};

const UtilAgeUnit* UtilFindUnit(const char** cursor) {
    // The word ends at a blank, a digit or the end of the text, which lets "1h30m" be read without
    // blanks. The cursor moves past the word even when no unit matches.
    const char* start = *cursor;
    const char* end = start;
    while (*end && *end != ' ' && !isdigit(static_cast<unsigned char>(*end)))
        end++;
    *cursor = end;
    size_t length = static_cast<size_t>(end - start);
    for (const UtilAgeUnit* row = UtilAgeUnits; row->name; row++)
        if (strlen(row->name) >= length && _strnicmp(row->name, start, length) == 0) return row;
    return nullptr;
}

// Adds up pairs of number and unit: "1d 12h" gives 86400 + 43200 = 129600. Null or blank text
// gives 0; a number without a unit, or an unknown unit, gives -1.
int32_t UtilParseAge(const char* text) {
    if (!text) return 0;
    int64_t total = 0;
    const char* p = text;
    for (;;) {
        while (*p == ' ')
            p++;
        if (!*p) break;
        int64_t number = CSReadDecimal(&p);
        while (*p == ' ')
            p++;
        if (!*p) return -1;
        const UtilAgeUnit* unit = UtilFindUnit(&p);
        if (!unit) return -1;
        total += number * unit->seconds;
        // Capped after each pair, so a large age stays at the maximum and the final cast does not
        // wrap it.
        if (total > INT32_MAX) total = INT32_MAX;
    }
    return static_cast<int32_t>(total);
}
