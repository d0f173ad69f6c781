// What the preferences window computes without a window: the rows of its check lists, their
// exclusive groups, the sound times, the clamps of its numbers and the time zone in hours;
// and the two small services other parts call beside it.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "authority.h"
#include "csunits.h"
#include "prefs.h"
#include "prf.h"

// Items of a check list are numbered by counting the table's rows with non-empty text, up to the
// row with null text that must end every table. PrefKeepGroups uses the same numbering for its
// arrays, while the other functions turn rows, texts and numbers into stored values without
// touching a window.
int PrefItemCount(const PrefOptionRow* table) {
    int count = 0;
    for (const PrefOptionRow* r = table; r->text; r++)
        if (r->text[0]) count++;
    return count;
}

// Empty rows are passed over without using up a number: with the texts "A", "" and "B", item 1 is
// "B". A number past the end, or a negative one, gives null.
const PrefOptionRow* PrefItemRow(const PrefOptionRow* table, int item) {
    for (const PrefOptionRow* r = table; r->text; r++) {
        if (!r->text[0]) continue;
        if (item-- == 0) return r;
    }
    return nullptr;
}

// An inverted row shows as checked while its bit is clear: bit 4 in word 0 gives true.
bool PrefRowChecked(const PrefOptionRow* row, uint32_t word) {
    return ((word & row->bit) != 0) != (row->inverted != 0);
}

// The reverse of PrefRowChecked; the other bits of the value are kept.
void PrefRowStore(const PrefOptionRow* row, bool checked, uint32_t* value) {
    if (checked != (row->inverted != 0))
        *value |= row->bit;
    else
        *value &= ~row->bit;
}

// A group is the rows sharing both word and group; rows lacking either are free. If item 0 was
// checked and item 2 of its group is now checked too, the first pass drops item 0 and 1 is
// returned.
int PrefKeepGroups(const PrefOptionRow* table, bool* selected, const bool* previous) {
    int count = PrefItemCount(table);
    int dropped = 0;
    // A box just checked wins its group.
    for (int i = 0; i < count; i++) {
        const PrefOptionRow* row = PrefItemRow(table, i);
        if (!row->word || !row->group || !selected[i] || previous[i]) continue;
        for (int j = 0; j < count; j++) {
            const PrefOptionRow* other = PrefItemRow(table, j);
            if (j == i || other->word != row->word || other->group != row->group) continue;
            if (selected[j]) {
                selected[j] = false;
                dropped++;
            }
        }
    }
    // Any group still holding several (set from outside, or two at once) keeps the first.
    for (int i = 0; i < count; i++) {
        const PrefOptionRow* row = PrefItemRow(table, i);
        if (!row->word || !row->group || !selected[i]) continue;
        for (int j = i + 1; j < count; j++) {
            const PrefOptionRow* other = PrefItemRow(table, j);
            if (other->word == row->word && other->group == row->group && selected[j]) {
                selected[j] = false;
                dropped++;
            }
        }
    }
    return dropped;
}

// Missing parts count as zero and trailing zeros are cut: "05::2" becomes "5:0:2", "5:0:0" becomes
// "5", and all zeros become an empty text.
void PrefNormaliseSoundTimes(char* text, size_t size, CSSoundTimes* times) {
    const char* at = text;
    int values[3] = {0, 0, 0};
    for (int i = 0; i < 3 && at; i++) {
        values[i] = atoi(at);
        at = strchr(at, ':');
        if (at) at++;
    }
    times->alarmRepeat = values[0];
    times->alarmDuration = values[1];
    times->soundRepeat = values[2];
    if (values[2])
        snprintf(text, size, "%d:%d:%d", values[0], values[1], values[2]);
    else if (values[1])
        snprintf(text, size, "%d:%d", values[0], values[1]);
    else if (values[0])
        snprintf(text, size, "%d", values[0]);
    else if (size)
        text[0] = 0;
}

void PrefParseSoundTimes() {
    PrefNormaliseSoundTimes(Profile.st, sizeof(Profile.st), &SoundTimes);
}

// A value below the least becomes the substitute, not the least: 3 with 5 and 10 gives 10.
int32_t PrefClamp(int32_t value, int32_t least, int32_t instead) {
    return value < least ? instead : value;
}

bool PrefTimeZoneMinutes(const char* text, int32_t* minutes) {
    double hours = 0;
    if (sscanf(text, "%lf", &hours) != 1 || !std::isfinite(hours)) return false;
    // Limited before the conversion, so the minutes stay within 59940 either way; "5.5" gives 330,
    // and fractions of a minute are cut off.
    if (hours < -999) hours = -999;
    if (hours > 999) hours = 999;
    *minutes = static_cast<int32_t>(hours * 60);
    return true;
}

int ResetLocationErrors(Location* location) {
    SetLocationStatus(location, 0, LS_CMD_FAILED | LS_NO_REPLY | LS_CONN_FAILED, 0);
    return 0;
}

int ActionDisabled(int32_t command) {
    // Only the low 16 bits, read as signed, are compared: 66120 is looked up as 584.
    int32_t id = static_cast<int16_t>(command);
    for (int i = 0; i < DisabledCommandCount(); i++)
        if (DisabledCommand(i) == id) return 1;
    return 0;
}
