// The schedule of the automatic exports, as pure rules over a given time: the file name
// template expanded, a location's next due time, the wake-up time it asks for, and whether a
// job is due for it now.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "expsched.h"

namespace {

// The local time's fields: "Mon Jan 02 15:04:05 2006".
struct ExpsClock {
    // Each size is the field's text plus its terminating null, so the day and month names have
    // room for three characters.
    char day[4], month[4], mday[3], hour[3], minute[3], second[3], year[5];
};

ExpsClock ExpsFields(int32_t now) {
    ExpsClock c{};
    time_t t = now;
    struct tm* at = localtime(&t);
    // The fields are still zeroed here, so when the time can't be converted the date and time
    // codes expand to nothing.
    if (!at) return c;
    // localtime returns a buffer it shares between calls, hence the copy.
    struct tm local = *at;
    strftime(c.day, sizeof(c.day), "%a", &local);
    strftime(c.month, sizeof(c.month), "%b", &local);
    strftime(c.mday, sizeof(c.mday), "%d", &local);
    strftime(c.hour, sizeof(c.hour), "%H", &local);
    strftime(c.minute, sizeof(c.minute), "%M", &local);
    strftime(c.second, sizeof(c.second), "%S", &local);
    strftime(c.year, sizeof(c.year), "%Y", &local);
    return c;
}

// A bounded text: what would not fit ends the expansion as too long.
struct ExpsName {
    char* out;
    size_t length = 0;
    bool tooLong = false;
    void Add(const char* text) {
        size_t n = strlen(text);
        // A text goes in whole or not at all: 259 characters fit, with the null in the last byte
        // of out, and a 260th sets tooLong.
        if (length + n > EXPORT_NAME_LIMIT) {
            tooLong = true;
            return;
        }
        memcpy(out + length, text, n);
        length += n;
        out[length] = '\0';
    }
};

} // namespace

// Walks the template once, appending through ExpsName. On false, out still holds the terminated
// part that fitted. The counter is not advanced here; ExportCountUp does that with the cycle
// returned.
bool ExportExpandFileName(const char* fileTemplate, int32_t now, const char* qmName,
                          const char* locationName, int32_t* counter, int32_t* cycle,
                          char out[EXPORT_NAME_LIMIT + 1]) {
    out[0] = '\0';
    *cycle = 0;
    ExpsName name{out};
    ExpsClock c = ExpsFields(now);
    for (const char* p = fileTemplate; *p && !name.tooLong; ++p) {
        if (*p != '%') {
            char one[2] = {*p, '\0'};
            name.Add(one);
            continue;
        }
        char code = *++p;
        if (!code) break; // a '%' at the end is dropped
        char text[32] = "";
        switch (code) {
        case '%':
            name.Add("%");
            break;
        case 'D':
            name.Add(c.day);
            break;
        case 'm':
            name.Add(c.month);
            break;
        case 'd':
            name.Add(c.mday);
            break;
        case 'H':
            name.Add(c.hour);
            break;
        case 'M':
            name.Add(c.minute);
            break;
        case 'S':
            name.Add(c.second);
            break;
        case 't':
            // Dots separate the parts because Windows file names cannot hold a colon.
            snprintf(text, sizeof(text), "%s.%s.%s", c.hour, c.minute, c.second);
            name.Add(text);
            break;
        case 'y':
            name.Add(c.year);
            break;
        case 'q':
            if (qmName) name.Add(qmName);
            break;
        case 'l':
            if (locationName) name.Add(locationName);
            break;
        case 'i': {
            int32_t n = 0;
            // Reads the digits after the code, leaving p on the last one: "%i12" gives 1, then 12.
            // The bound stops n at 999999999 at most, so it cannot overflow; further digits are
            // copied as ordinary text.
            while (p[1] >= '0' && p[1] <= '9' && n < 100000000)
                n = n * 10 + (*++p - '0');
            *cycle = n;
            if (*counter <= 0) *counter = 1;
            snprintf(text, sizeof(text), "%ld", static_cast<long>(*counter));
            name.Add(text);
            break;
        }
        default:
            break; // dropped with its '%'
        }
    }
    return !name.tooLong;
}

void ExportCountUp(int32_t* counter, int32_t cycle) {
    if (cycle <= 0) return;
    // With cycle 3 the counter runs 1, 2, 3, 1. One already above the cycle also returns to 1.
    if (++*counter > cycle) *counter = 1;
}

int32_t ExportNextDue(int32_t day, int32_t minutes, int32_t lastExport, int32_t now) {
    if (minutes == 0) return 0;
    int32_t next;
    if (day == 0) {
        next = lastExport ? lastExport + minutes * 60 : now;
    } else {
        // Counting from the last export lets a slot missed since then come out in the past, which
        // the last line turns into now.
        time_t base = lastExport ? lastExport : now;
        struct tm* at = localtime(&base);
        if (!at) return now;
        struct tm t = *at;
        int baseHour = t.tm_hour, baseMinute = t.tm_min;
        // tm_wday has Sunday as 0 and day has it as 1; adding 6 makes up the difference and avoids
        // a negative remainder. From Friday (5) to Wednesday (4): (4 - 5 + 6) % 7 = 5 days.
        int days = day == EXPORT_EVERY_DAY ? 0 : (day - t.tm_wday + 6) % 7;
        int hour = minutes / 60, minute = minutes % 60;
        // A slot in the base's own minute counts as passed, so an export that ran at 02:30 for
        // minutes 150 is next due a day or a week later, not again at once.
        if (days == 0 && (hour < baseHour || (hour == baseHour && baseMinute >= minute)))
            days = day == EXPORT_EVERY_DAY ? 1 : 7;
        // Days are added in local time: the hour stays across a change of daylight saving.
        t.tm_mday += days;
        t.tm_hour = hour;
        t.tm_min = minute;
        t.tm_sec = 0;
        // Makes mktime work out daylight saving for the new date; it also carries a day past the
        // month's end into the next month.
        t.tm_isdst = -1;
        time_t due = mktime(&t);
        next = due == static_cast<time_t>(-1) ? now : static_cast<int32_t>(due);
    }
    return next < now ? now : next;
}

int32_t ExportWakeCandidate(uint32_t lastStatus, int32_t nextDue, int32_t lastStart) {
    // The low bits can hold a count or an object type, so they are masked off before comparing
    // states.
    uint32_t state = lastStatus & EXPORT_STATE_BITS;
    if (state == 0 || state == EXPORT_DONE) return nextDue;
    if (state == EXPORT_QUEUED || state == EXPORT_RUNNING) return 0;
    return lastStart + EXPORT_RETRY_SECONDS;
}

bool ExportJobDue(uint32_t lastStatus, int32_t nextDue, int32_t lastStart, int32_t now) {
    if (!nextDue || nextDue > now) return false;
    uint32_t state = lastStatus & EXPORT_STATE_BITS;
    if (state == 0 || state == EXPORT_DONE) return true;
    if (state == EXPORT_QUEUED || state == EXPORT_RUNNING) return false;
    // The other states are failures, whose wait counts from the start of the attempt, not its end.
    return now - lastStart > EXPORT_RETRY_SECONDS;
}
