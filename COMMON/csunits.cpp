// The unit tables and the unit formatter and parser.
#include "csunits.h"

#include <cctype>
#include <cstdio>

// Turns an integer amount into unit words and back, driven by tables that run from the largest
// unit down to the base unit. CSFormatUnits divides the amount row by row and passes each part to
// CSxAppendPart; CSParseUnits takes its numbers from CSReadDecimal and matches a unit by its first
// letter. Both loops end at the row of size 0, so a table without one would be read past its end.
const CSUnitRow CSUnitsMinutes[] = {
    {10080, "Week", nullptr, nullptr}, {1440, "Day", nullptr, nullptr},
    {60, "Hour", nullptr, nullptr},    {1, "Minute", nullptr, nullptr},
    {0, nullptr, nullptr, nullptr},
};

const CSUnitRow CSUnitsSeconds[] = {
    {604800, "Week", "Week", nullptr}, {86400, "Day", "Day", nullptr},
    {3600, "Hour", "Hr", nullptr},     {60, "Minute", "Min", nullptr},
    {1, "Second", "Sec", nullptr},     {0, nullptr, nullptr, nullptr},
};

const CSUnitRow CSUnitsMilliseconds[] = {
    {1000, "Second", "Sec", nullptr},
    {1, "ms", "ms", "ms"},
    {0, nullptr, nullptr, nullptr},
};

namespace {

// Appends one formatted part; false when it does not fit.
bool CSxAppendPart(char* text, size_t size, size_t* used, int32_t n, const char* word,
                   const char* suffix) {
    int written =
        snprintf(text + *used, size - *used, "%d %s%s ", static_cast<int>(n), word, suffix);
    // snprintf returns the length it wanted to write, so a result equal to the room left already
    // means that the text was cut to fit the terminator.
    if (written < 0 || static_cast<size_t>(written) >= size - *used) return false;
    *used += static_cast<size_t>(written);
    return true;
}

} // namespace

int64_t CSReadDecimal(const char** cursor) {
    const char* p = *cursor;
    int64_t number = 0;
    while (isdigit(static_cast<unsigned char>(*p))) {
        // The test precedes the multiplication, so the largest result is 2147483647 * 10 + 9, well
        // inside int64_t; later digits are passed over without being added.
        if (number <= INT32_MAX) number = number * 10 + (*p - '0');
        p++;
    }
    *cursor = p;
    return number;
}

int CSFormatUnits(const CSUnitRow* table, char* text, size_t size, int32_t amount) {
    if (!text || size == 0) return 1;
    text[0] = '\0';
    size_t used = 0;
    for (const CSUnitRow* row = table; row && row->size != 0; row++) {
        // The row of size 1 is used even for 0, so an amount of 0 minutes gives "0 Minute " and
        // not an empty text.
        if (amount < row->size && row->size != 1) continue;
        int32_t n = amount / row->size;
        bool fits;
        if (row->display && n > 1 && row->plural)
            fits = CSxAppendPart(text, size, &used, n, row->plural, "");
        else
            fits = CSxAppendPart(text, size, &used, n, row->display ? row->display : row->name,
                                 n > 1 ? "s" : "");
        if (!fits) {
            text[0] = '\0';
            return 1;
        }
        amount -= n * row->size;
        // Ends 86400 seconds at "1 Day "; without it the row of size 1 would add "0 Sec ".
        if (amount == 0) break;
    }
    return 0;
}

int32_t CSParseUnits(const char* text, const CSUnitRow* table) {
    if (!text) return 0;
    int64_t total = 0;
    const char* p = text;
    while (*p) {
        while (*p && !isdigit(static_cast<unsigned char>(*p)))
            p++;
        int64_t number = CSReadDecimal(&p);
        while (*p == ' ')
            p++;
        if (!*p) {
            total += number;
            break;
        }
        int c = tolower(static_cast<unsigned char>(*p));
        for (const CSUnitRow* row = table; row && row->size != 0; row++) {
            if (row->name && tolower(static_cast<unsigned char>(row->name[0])) == c) {
                total += number * row->size;
                break;
            }
        }
        // Clamping after each part keeps the 64-bit sum bounded however many parts the text has.
        if (total > INT32_MAX) total = INT32_MAX;
        if (total < INT32_MIN) total = INT32_MIN;
    }
    if (total > INT32_MAX) return INT32_MAX;
    if (total < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(total);
}
