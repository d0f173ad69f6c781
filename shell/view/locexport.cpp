// The "Export" page of the location settings: schedule text, times and status.
#include "locexport.h"

#include "dyndlg.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "autoexport.h"
#include "csunits.h"
#include "location.h"

namespace {

// A name's position plus one is the day number in ExportSchedule, so the order is fixed: Sunday is
// 1 and Everyday is 8. The first two letters differ between all the names, and ParseExportSchedule
// matches on those alone.
constexpr const char* ExpxDays[] = {"Sunday",   "Monday", "Tuesday",  "Wednesday",
                                    "Thursday", "Friday", "Saturday", "Everyday"};
constexpr int32_t EXPX_DAYS = sizeof(ExpxDays) / sizeof(ExpxDays[0]);
static_assert(EXPX_DAYS == 8, "Sunday to Saturday, then every day");

constexpr int32_t EXPX_NOON = 720;

struct ExpxStatusRow {
    uint32_t kind;
    const char* text;
};
// The kinds are the same bits as in ExportKindRows, but here they are compared for equality, so a
// status with two of them set finds no row and reads "Processing...".
constexpr ExpxStatusRow ExpxRunning[] = {
    {1, "Processing: Queue Manager"},    {2, "Processing: Queues"},
    {4, "Processing: Channels"},         {8, "Processing: Processes"},
    {16, "Processing: Storage Classes"}, {32, "Processing: Namelists"},
    {64, "Processing: Auth Infos"},      {128, "Processing: Listeners"},
    {256, "Processing: Services"},       {512, "Processing: CF Structures"},
    {1024, "Processing: Topics"},        {2048, "Processing: Subscriptions"},
};
constexpr ExpxStatusRow ExpxEnded[] = {
    {0x400000, "Aborted: Timed Out"},   {0x800000, "Complete"},
    {0x1000000, "Aborted: Failed"},     {0x2000000, "Aborted: No storage"},
    {0x4000000, "Aborted: File error"},
};

// Field ids of the page.
enum : int {
    // These numbers must match the control ids in ExportPage in locsetwnd.cpp, since ExpxField
    // finds the fields by them.
    EXPX_AUTO = 310,
    EXPX_FILE = 262,
    EXPX_TYPE = 185,
    EXPX_FREQUENCY = 311,
    EXPX_DEFAULTS = 318,
    EXPX_SYSTEM = 319,
    EXPX_DIFFERENCES = 320,
    EXPX_NEXT = 341,
    EXPX_ATTEMPT = 316,
    EXPX_LAST = 312,
    EXPX_STATUS = 313,
    EXPX_KINDS = 314,
};

// A field of the page: in a dynamic dialog the pages' fields are not the window's own
// children, so they are found through the dialog; in any other window by control id.
HWND ExpxField(HWND dialog, int id) {
    if (DDInstance* inst = DDFindDialog(dialog)) return DDGetFieldWindow(inst, id);
    return GetDlgItem(dialog, id);
}

struct ExpxCheck {
    int id;
    uint32_t bit;
};
constexpr ExpxCheck ExpxChecks[] = {
    {EXPX_AUTO, LO_AUTO_EXPORT},
    {EXPX_DEFAULTS, LO_EXPORT_DEFAULTS},
    {EXPX_SYSTEM, LO_EXPORT_SYSTEM},
    {EXPX_DIFFERENCES, LO_EXPORT_DIFFERENCES},
};

} // namespace

ExportSchedule ParseExportSchedule(const char* text) {
    ExportSchedule s = {0, 0};
    while (*text == ' ')
        text++;
    // A leading digit rules out a day name, so the text is read as an interval and day stays 0,
    // which marks value as a length and not a time of day.
    if (isdigit(static_cast<unsigned char>(*text))) {
        s.value = CSParseUnits(text, CSUnitsMinutes);
        return s;
    }
    for (int32_t d = 0; d < EXPX_DAYS; ++d) {
        // A text shorter than two characters matches no day. Testing text[0] before text[1] keeps
        // the read inside the string.
        if (!text[0] || !text[1] ||
            tolower(static_cast<unsigned char>(text[0])) !=
                tolower(static_cast<unsigned char>(ExpxDays[d][0])) ||
            tolower(static_cast<unsigned char>(text[1])) !=
                tolower(static_cast<unsigned char>(ExpxDays[d][1])))
            continue;
        // For "tue 06:30" d is 2, so day becomes 3; the hours give 6 * 60 = 360 and the minutes
        // after the colon bring value to 390.
        s.day = d + 1;
        const char* at = text;
        while (*at && *at != ' ')
            at++;
        if (*at == ' ') at++;
        // Noted before the number is read, because afterwards a value of 0 could come from "mon
        // 00:00" as well as from a bare "mon".
        bool timeGiven = isdigit(static_cast<unsigned char>(*at)) != 0;
        s.value = static_cast<int32_t>(CSReadDecimal(&at)) * 60;
        while (*at && *at != ':')
            at++;
        if (*at == ':') {
            at++;
            s.value += static_cast<int32_t>(CSReadDecimal(&at));
        }
        // Only a day without a time means noon; a typed 00:00 is midnight.
        if (!timeGiven) s.value = EXPX_NOON;
        return s;
    }
    return s;
}

void FormatExportSchedule(ExportSchedule s, char* text, size_t size) {
    if (size == 0) return;
    text[0] = 0;
    if (s.day >= 1 && s.day <= EXPX_DAYS)
        snprintf(text, size, "%s %2.2d:%2.2d", ExpxDays[s.day - 1], s.value / 60, s.value % 60);
    else if (s.day == 0 && s.value != 0)
        CSFormatUnits(CSUnitsMinutes, text, size, s.value);
}

const char* ExportStatusText(uint32_t status) {
    // The top twelve bits hold the stage, and the meaning of the low bits depends on it: an object
    // kind while running, a count once complete.
    uint32_t high = status & 0xFFF00000u;
    if (high == 0x100000) return "Waiting....";
    if (high == 0x200000) {
        for (const ExpxStatusRow& r : ExpxRunning)
            if ((status & 0xFFF) == r.kind) return r.text;
        return "Processing...";
    }
    // Done, with the number of objects a comment stood in for in the low bits.
    uint32_t commented = status & 0xFFFFF;
    // 0x800003 has the stage 0x800000 and a count of 3, so it reads "Complete, 3 left out". With a
    // count of 0 the plain "Complete" comes from ExpxEnded below.
    if (high == 0x800000 && commented) {
        static char text[80]; // GUI thread
        // The field is narrow: the file's comments say why.
        snprintf(text, sizeof(text), "Complete, %u left out", static_cast<unsigned>(commented));
        return text;
    }
    for (const ExpxStatusRow& r : ExpxEnded)
        if (high == r.kind) return r.text;
    return "";
}

void FormatExportTime(int32_t time, char* text, size_t size) {
    if (size == 0) return;
    text[0] = 0;
    if (time == 0) return;
    time_t t = time;
    // ctime returns null for a time it cannot convert; the text then stays empty.
    const char* c = ctime(&t);
    if (c) snprintf(text, size, "%s", c);
}

void ShowExportSchedule(HWND dialog, Location* l) {
    char text[100];
    FormatExportSchedule({l->exportDay, l->exportTime}, text, sizeof(text));
    SetWindowTextA(ExpxField(dialog, EXPX_FREQUENCY), text);
}

void ShowExportProgress(HWND dialog, Location* l) {
    char text[64];
    FormatExportTime(l->exportLastAttempt, text, sizeof(text));
    SetWindowTextA(ExpxField(dialog, EXPX_ATTEMPT), text);
    // Without auto export there is no next run to announce, so a 0 is passed to empty the field.
    FormatExportTime((l->options & LO_AUTO_EXPORT) ? l->exportNextTime : 0, text, sizeof(text));
    SetWindowTextA(ExpxField(dialog, EXPX_NEXT), text);
    FormatExportTime(l->exportLastTime, text, sizeof(text));
    SetWindowTextA(ExpxField(dialog, EXPX_LAST), text);
    SetWindowTextA(ExpxField(dialog, EXPX_STATUS), ExportStatusText(l->exportState));
}

void ReadExportSettings(HWND dialog, Location* l) {
    GetWindowTextA(ExpxField(dialog, EXPX_FILE), l->exportFile, sizeof(l->exportFile));
    for (const ExpxCheck& c : ExpxChecks) {
        if (SendMessageA(ExpxField(dialog, c.id), BM_GETCHECK, 0, 0) == BST_CHECKED)
            l->options |= c.bit;
        else
            l->options &= ~c.bit;
    }
    int32_t type = l->exportType;
    // Read into a copy, so the location keeps its old type when the field holds none that is
    // recognised.
    if (ExportGetType(&type, ExpxField(dialog, EXPX_TYPE))) l->exportType = type;
    char text[100] = "";
    GetWindowTextA(ExpxField(dialog, EXPX_FREQUENCY), text, sizeof(text));
    ExportSchedule s = ParseExportSchedule(text);
    l->exportDay = s.day;
    l->exportTime = s.value;
    // Shows the operator how the text was understood: "mon" comes back as "Monday 12:00", and a
    // text that is no schedule leaves the field empty.
    ShowExportSchedule(dialog, l);
    // Needs the options, day and time stored above, and has to run before ShowExportProgress
    // prints exportNextTime.
    AutoExportSetNextTime(l);
    HWND kinds = ExpxField(dialog, EXPX_KINDS);
    int count = kinds ? static_cast<int>(SendMessageA(kinds, LB_GETCOUNT, 0, 0)) : 0;
    for (int i = 0; i < count; ++i) {
        auto* bit = reinterpret_cast<const uint32_t*>(SendMessageA(kinds, LB_GETITEMDATA, i, 0));
        if (!bit || reinterpret_cast<LRESULT>(bit) == LB_ERR) continue;
        // Only listed kinds are visited, so a kind the location's level does not offer keeps its
        // bit in exportKinds as it was.
        if (SendMessageA(kinds, LB_GETSEL, i, 0) > 0)
            l->exportKinds |= *bit;
        else
            l->exportKinds &= ~*bit;
    }
    ShowExportProgress(dialog, l);
}
