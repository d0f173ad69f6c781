// Month lengths and the put date and time shift.
#include "csdate.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr int CSxMonthLength[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Floor division: the quotient rounded towards minus infinity, so a negative sum of minutes
// borrows whole hours and a negative sum of hours whole days.
int64_t CSxFloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) q--;
    return q;
}

// Moves the date by a signed number of days, month by month. False when the year leaves
// 0 to 9999 (the 4-digit field could not hold it).
bool CSxShiftDays(int* year, int* month, int* day, int64_t days) {
    int64_t d = *day + days;
    int y = *year;
    int m = *month;
    while (d < 1) {
        if (--m < 1) {
            m = 12;
            if (--y < 0) return false;
        }
        d += CSDaysInMonth(y, m);
    }
    while (d > CSDaysInMonth(y, m)) {
        d -= CSDaysInMonth(y, m);
        if (++m > 12) {
            m = 1;
            if (++y > 9999) return false;
        }
    }
    *year = y;
    *month = m;
    *day = static_cast<int>(d);
    return true;
}

} // namespace

bool CSAllDigits(const char* text, int n) {
    for (int i = 0; i < n; i++)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

int CSDigitsValue(const char* text, int n) {
    int v = 0;
    for (int i = 0; i < n; i++)
        v = v * 10 + (text[i] - '0');
    return v;
}

int CSDaysInFeb(int year) {
    return (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) ? 29 : 28;
}

int CSDaysInMonth(int year, int month) {
    if (month < 1 || month > 12) return 0;
    return month == 2 ? CSDaysInFeb(year) : CSxMonthLength[month - 1];
}

int CSAdjustDateTime(char* putTime, char* putDate, int minutes) {
    if (!putTime || minutes == 0) return 0;
    if (!CSAllDigits(putTime, 8)) return 1;

    int64_t totalMinutes = CSDigitsValue(putTime + 2, 2) + static_cast<int64_t>(minutes);
    int64_t carryHours = CSxFloorDiv(totalMinutes, 60);
    int64_t newMinutes = totalMinutes - carryHours * 60;
    int64_t totalHours = CSDigitsValue(putTime, 2) + carryHours;
    int64_t days = CSxFloorDiv(totalHours, 24);
    int64_t newHours = totalHours - days * 24;

    char dateText[16] = {};
    bool writeDate = false;
    if (days != 0 && putDate && CSAllDigits(putDate, 8)) {
        int year = CSDigitsValue(putDate, 4);
        int month = CSDigitsValue(putDate + 4, 2);
        int day = CSDigitsValue(putDate + 6, 2);
        // The date comes from message data: only a real day is shifted.
        if (day < 1 || day > CSDaysInMonth(year, month)) return 1;
        if (!CSxShiftDays(&year, &month, &day, days)) return 1;
        snprintf(dateText, sizeof(dateText), "%4.4d%2.2d%2.2d", year, month, day);
        writeDate = true;
    }

    char timeText[8];
    snprintf(timeText, sizeof(timeText), "%2.2d%2.2d", static_cast<int>(newHours),
             static_cast<int>(newMinutes));
    memcpy(putTime, timeText, 4);
    if (writeDate) memcpy(putDate, dateText, 8);
    return 0;
}

int64_t CSTimeNow() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER ticks;
    ticks.LowPart = now.dwLowDateTime;
    ticks.HighPart = now.dwHighDateTime;
    // 100-nanosecond ticks since 1601 to seconds since 1970.
    return static_cast<int64_t>(ticks.QuadPart / 10000000ull) - 11644473600ll;
}
