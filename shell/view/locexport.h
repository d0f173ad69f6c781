// The "Export" page of the location settings: the schedule text read into the location's day
// and time (or interval), written back, and the export's times and status as the page shows
// them.
#pragma once

#include <windows.h>
#include <cstddef>
#include <cstdint>

struct Location;

// Day 0: an interval of value minutes; 1 to 7 Sunday to Saturday and 8 every day: value minutes
// after midnight.
struct ExportSchedule {
    int32_t day;
    int32_t value;
};

// Reads a frequency: an interval in units ("1 Day 2 Hours") when it begins with a digit, else a
// day name (its first two letters, any case) with an optional time ("mon 06:30"). A day without
// a time is at 12:00; a time of 00:00 stays at midnight. Anything else is no schedule.
ExportSchedule ParseExportSchedule(const char* text);
// "Monday 06:30", the interval in units, or "" for no schedule.
void FormatExportSchedule(ExportSchedule schedule, char* text, size_t size);
// The status field's text for the export status word ("" when it says nothing); the text of a
// done export that left objects out is the function's own until its next call (GUI thread).
const char* ExportStatusText(uint32_t status);
// A time as the 24-character date with its line end, or "" for 0.
void FormatExportTime(int32_t time, char* text, size_t size);

// The page's fields by control id in the window: apply them to the location, show the schedule,
// show the times and status.
void ReadExportSettings(HWND dialog, Location* location);
void ShowExportSchedule(HWND dialog, Location* location);
void ShowExportProgress(HWND dialog, Location* location);
