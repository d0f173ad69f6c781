// The application profile: the "AP:" keys of TARVO.CFG, the application sections after them,
// the preference bits of the option words with their defaults, and the time-zone offset.
#pragma once

#include <windows.h>
#include <cstdint>
#include <cstdio>

#include "cfglex.h"
#include "cslist.h"
#include "csprofile.h"
#include "cssettings.h"
#include "location.h"

// ---------------------------------------------------------------------------------------------
// Reading and writing

// Sets the defaults and reads the profile of TARVO.CFG over them (only the "AP:" keys with
// keysOnly), then finishes (locale, TARVO.AUT, time zone, placements on the screen). Returns 0.
int ReadProfile(int keysOnly);
// Writes the profile; the caller checks the stream for errors.
void WriteProfile(FILE* out);
// Positions the stream after the first line that begins "AP:": 0, or 1 at end of file.
int FindProfileSection(FILE* in);
// Frees what the profile holds in its own storage (the band texts and the lists).
void FreeProfile();

// The sections after the keys.
int ReadPrintSection(FILE* in, PrintBand* band, ConfigToken* token);
void WritePrintSection(char letter, FILE* out, const PrintBand* band);
int ReadFilterSection(FILE* in, ConfigToken* token);
void WriteFilterSection(FILE* out);
int ReadUsageSection(ConfigToken* token, FILE* in);
// Completes the colour table after the colour keys: highest is the highest index read (-1:
// none).
void MergeColourDefaults(struct ColourEntry* table, int highest);
// Sets Profile.tz (with the system setting preference) and Profile.currentTz; returns tz.
int32_t GetTimeZoneOffset();
// The recent-value list of a section tag ("OBQ:" is list 1), or 0 when the tag names none.
int RecentValueList(const char* tag);
// The section tag of recent-value list n (1 to 22).
const char* RecentValueTag(int list);
// Appends a text to a list of texts (entries: the text after the list header, with a 16-bit
// length including the terminator); false when storage ran out.
bool CfgListAppendText(CSList* list, const char* text, int length);
// Appends every token up to the next section tag to a list of texts.
void CfgReadTextList(FILE* in, ConfigToken* token, CSList* list);
// Writes every text of a list quoted on a line of its own, trailing blanks dropped.
void CfgWriteTextList(FILE* out, const CSList* list);
