// The small services beside reply processing: a dialog's refresh-time texts, the operator's
// command templates run for a location or object, and the script-command history.
#include "pcfreply.h"

#include "accesshooks.h"
#include "cs.h"
#include "cssettings.h"
#include "location.h"
#include "dlgrecord.h"
#include "pcftables.h"
#include "csprofile.h"

#include <commctrl.h>
#include <cstdio>
#include <cstring>

namespace {

// The current local time as the 24-character text "Www Mmm dd hh:mm:ss yyyy" (the day
// blank-padded).
void PCFxTimeText(char text[25]) {
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Seconds since 1970 to the platform's local time (its time zone and summer time).
    ULARGE_INTEGER ticks;
    ticks.QuadPart =
        (static_cast<uint64_t>(static_cast<uint32_t>(LocationClock())) + 11644473600ull) *
        10000000ull;
    FILETIME universal = {ticks.LowPart, ticks.HighPart};
    SYSTEMTIME utc, local;
    if (!FileTimeToSystemTime(&universal, &utc) ||
        !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
        memset(&local, 0, sizeof(local));
    snprintf(text, 25, "%s %s %2d %02d:%02d:%02d %04d", days[local.wDayOfWeek % 7],
             months[(local.wMonth + 11) % 12], local.wDay, local.wHour, local.wMinute,
             local.wSecond, local.wYear % 10000);
}

// Appends n characters when they fit; false (nothing appended) when they do not.
bool PCFxAppend(char* out, size_t size, size_t* used, const char* text, size_t n) {
    if (*used + n >= size) return false;
    memcpy(out + *used, text, n);
    *used += n;
    out[*used] = '\0';
    return true;
}

// A value a command may take inside double quotes: no quote to end them early, no control
// character to end the line.
bool PCFxQuotable(const char* value) {
    for (const char* p = value; *p; p++)
        if (*p == '"' || static_cast<unsigned char>(*p) < 0x20) return false;
    return true;
}

// The object name of a dialog: its record's first field of the name type.
void PCFxObjectName(DialogWords* dialog, char* name, size_t size) {
    name[0] = '\0';
    if (!dialog || !dialog->templ || !dialog->templ->fields || !dialog->record) return;
    for (FieldEntry* f = dialog->templ->fields; f->attribute; f++) {
        if (f->attribute->fieldType != 5) continue;
        char buffer[512] = "";
        const char* text = AccessDialogTables.fieldText(f, dialog->record, 0, buffer);
        if (text) snprintf(name, size, "%s", text);
        size_t n = strlen(name);
        while (n > 0 && name[n - 1] == ' ')
            name[--n] = '\0';
        return;
    }
}

char* PCFxMessage(const char* format, const char* value) {
    auto* message = static_cast<char*>(CSGetMem(CS_COMMAND_MESSAGE_SIZE));
    if (message) snprintf(message, CS_COMMAND_MESSAGE_SIZE, format, value);
    return message;
}

} // namespace

// The codes of a time-format template: where each takes its characters in the time text.
struct PCFxTimeCode {
    char code;
    int offset;
    int length;
};
const PCFxTimeCode PCFxTimeCodes[] = {
    {'D', 0, 3},  {'m', 4, 3},  {'d', 8, 2},  {'H', 11, 2}, {'M', 14, 2},
    {'S', 17, 2}, {'t', 11, 8}, {'y', 20, 4}, {0, 0, 0},
};

void FormatTimeText(char* out, size_t size, const char* timeTemplate, const char* timeText) {
    if (!size) return;
    out[0] = '\0';
    size_t used = 0;
    for (const char* p = timeTemplate; *p; p++) {
        const char* part = p;
        size_t n = 1;
        if (*p == '%') {
            if (!*++p) return;
            n = *p == '%' ? 1 : 0; // "%%" gives one '%', an unknown code nothing
            for (const PCFxTimeCode* c = PCFxTimeCodes; c->code; c++)
                if (c->code == *p) {
                    part = timeText + c->offset;
                    n = static_cast<size_t>(c->length);
                }
        }
        if (n && !PCFxAppend(out, size, &used, part, n)) return; // cut to fit
    }
}

void PCFStampRefreshTimes(DialogWords* dialog) {
    using Texts = decltype(dialog->refreshTimes);
    Texts texts;
    char now[25];
    PCFxTimeText(now);
    const char* templates[3] = {Profile.tf1, Profile.tf2, Profile.tf3};
    for (int i = 0; i < 3; i++)
        FormatTimeText(texts[i], sizeof(texts[i]), templates[i], now);
    // The title bar reads the texts while it paints: a window's dialog has them written by
    // the GUI thread only, so no paint sees one half-written.
    if (dialog->window && GetCurrentThreadId() != GuiThreadId) {
        auto* block = static_cast<Texts*>(CSGetMem(sizeof(Texts)));
        if (!block) return;
        memcpy(block, texts, sizeof(Texts));
        if (!PostMessageA(dialog->window, UM_PCF_SET_TIMES, 0, reinterpret_cast<LPARAM>(block)))
            CSFreeMem(block);
        return;
    }
    dialog->exportFlags &= ~0x2000u;
    memcpy(dialog->refreshTimes, texts, sizeof(Texts));
}

void PCFPostedRefreshTimes(DialogWords* dialog, LPARAM block) {
    if (!block) return;
    if (dialog) {
        dialog->exportFlags &= ~0x2000u;
        memcpy(dialog->refreshTimes, reinterpret_cast<const void*>(block),
               sizeof(dialog->refreshTimes));
    }
    CSFreeMem(reinterpret_cast<void*>(block));
}

int FormatObjectTemplate(char** result, DialogWords* dialog, Location* location, int objectFlag,
                         const char* commandTemplate) {
    *result = nullptr;
    if (dialog) location = dialog->sideA.location;
    char object[256] = "";
    if (objectFlag) PCFxObjectName(dialog, object, sizeof(object));
    char command[OBJECT_TEMPLATE_TEXT];
    command[0] = '\0';
    size_t used = 0;
    bool overflow = false;
    for (const char* p = commandTemplate; *p && !overflow; p++) {
        if (*p != '%' || !p[1]) {
            overflow = !PCFxAppend(command, sizeof(command), &used, p, 1);
            continue;
        }
        p++;
        const char* value = nullptr;
        if (*p == 'l') value = location ? location->locationName : "";
        if (*p == 'm') value = location ? location->qmName : "";
        if (*p == 'o') value = object;
        if (!value) {
            overflow = !PCFxAppend(command, sizeof(command), &used, p, 1);
            continue;
        }
        int rc = AppendCommandValue(command, sizeof(command), &used, value,
                                    used > 0 && command[used - 1] == '"' && p[1] == '"');
        if (rc == COMMAND_VALUE_REFUSED) {
            *result = PCFxMessage("Value not usable in a command: %.60s", value);
            return 0;
        }
        overflow = rc == COMMAND_TOO_LONG;
    }
    if (overflow) {
        // A command cut short would be another command: it is not started.
        *result = PCFxMessage("Command too long: %.60s", commandTemplate);
        return 0;
    }
    return CSRunCommand(command, result);
}

int AppendCommandValue(char* command, size_t size, size_t* used, const char* value,
                       bool quotedByTemplate) {
    if (!PCFxQuotable(value)) return COMMAND_VALUE_REFUSED;
    size_t n = strlen(value);
    size_t quotes = quotedByTemplate ? 0 : 2;
    if (*used + n + quotes >= size) return COMMAND_TOO_LONG;
    if (!quotedByTemplate) PCFxAppend(command, size, used, "\"", 1);
    PCFxAppend(command, size, used, value, n);
    if (!quotedByTemplate) PCFxAppend(command, size, used, "\"", 1);
    return COMMAND_VALUE_OK;
}

void FillCommandHistory(HWND comboBox, Location* location) {
    char text[1024];
    GetWindowTextA(comboBox, text, sizeof(text));
    SendMessageA(comboBox, CB_RESETCONTENT, 0, 0);
    SetWindowTextA(comboBox, text);
    bool alt = GetKeyState(VK_MENU) < 0;
    bool global = (AppOptions.po2 & PO2_GLOBAL_JXSC_HISTORY) ? !alt : alt;
    CSList* history = global || !location ? &Profile.scriptHistory : &location->scriptHistory;
    for (CSListNode* n = history->first; n; n = n->next)
        SendMessageA(comboBox, CB_INSERTSTRING, 0,
                     reinterpret_cast<LPARAM>(static_cast<char*>(CSListData(n))));
}
