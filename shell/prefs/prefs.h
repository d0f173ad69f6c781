// The preferences window: the option bits shown as check lists, the numeric, text and choice
// settings on its pages, and the small services beside it (the sound times, the time-zone
// line, resetting a location's errors, the commands the authorities file disabled).
#pragma once

#include <windows.h>
#include <cstdint>

#include "cssettings.h"
#include "location.h"

// The option word a check-list row edits: the live word of AppOptions and the selection it
// tracks while the window is open (the exclusive groups are kept from it).
struct PrefWordRef {
    uint32_t* live;
    uint32_t tracking;
};

// One row of a check list. A row without a word is a heading; an empty text opens each table
// and a null text ends it.
struct PrefOptionRow {
    PrefWordRef* word;
    uint32_t bit;
    uint32_t group;    // 0: independent; rows of one list with the same mask: at most one on
    uint32_t inverted; // non-zero: checked while the bit is clear
    const char* text;
};
static_assert(sizeof(void*) != 4 || sizeof(PrefOptionRow) == 20, "five 32-bit fields");

// The tracked words, one per option word.
extern PrefWordRef PrefSettingsWord, PrefPoWord, PrefPo2Word, PrefPo3Word, PrefToolbarWord;

// The eight check lists in fill order, with their control ids.
struct PrefOptionList {
    int id;
    const char* page;
    const PrefOptionRow* rows;
};
constexpr int PREF_OPTION_LISTS = 8;
extern const PrefOptionList PrefOptionLists[PREF_OPTION_LISTS];

// The rows of a table that become items (the opening row and the end left out), in order.
int PrefItemCount(const PrefOptionRow* table);
const PrefOptionRow* PrefItemRow(const PrefOptionRow* table, int item);
// Whether a row's box is checked for the word's value.
bool PrefRowChecked(const PrefOptionRow* row, uint32_t word);
// Sets or clears a row's bit in value as its box is checked.
void PrefRowStore(const PrefOptionRow* row, bool checked, uint32_t* value);
// Keeps the exclusive groups of one list: selected holds the items' selection, previous their
// selection before the change. An item of a group that became selected deselects the others
// of its group; a group left with several items selected keeps the first. Returns the number
// of items deselected.
int PrefKeepGroups(const PrefOptionRow* table, bool* selected, const bool* previous);

// The sound times: reads "a:b:c", sets the three limits and rewrites the text in its shortest
// form ("%d:%d:%d", "%d:%d", "%d" or empty). PrefParseSoundTimes does it for Profile.st and
// SoundTimes.
void PrefNormaliseSoundTimes(char* text, size_t size, CSSoundTimes* times);
void PrefParseSoundTimes();

// The conversions of the numeric fields: below the least value a field takes the value the
// window gives it instead.
int32_t PrefClamp(int32_t value, int32_t least, int32_t instead);
// The "Time Zone" text in hours as minutes, limited to -999 to 999 hours; false (minutes
// untouched) when the text is not a number.
bool PrefTimeZoneMinutes(const char* text, int32_t* minutes);

// Opens the preferences window or gives the open one the focus; the window, or null.
HWND ShowPreferences();
extern HWND PreferencesWindow; // GUI thread
LRESULT CALLBACK PrefDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK SoundEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PrefShowTimeZone();

// Clears a location's command, reply and connection failures; 0.
int ResetLocationErrors(Location* location);
// 1 when the authorities file disabled the command (taken as a signed 16-bit id), else 0.
int ActionDisabled(int32_t command);
