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
    CommandLineBuilder line(command, sizeof(command));
    for (const char* p = commandTemplate; *p; p++) {
        if (*p != '%' || !p[1]) {
            line.Text(*p);
            continue;
        }
        p++;
        const char* value = nullptr;
        if (*p == 'l') value = location ? location->locationName : "";
        if (*p == 'm') value = location ? location->qmName : "";
        if (*p == 'o') value = object;
        if (!value) {
            line.Text(*p);
            continue;
        }
        if (line.Value(value) == COMMAND_VALUE_REFUSED) {
            *result = PCFxMessage("Value not usable in a command: %.60s", value);
            return 0;
        }
    }
    if (line.Finish() != COMMAND_VALUE_OK) {
        // A command cut short would be another command: it is not started.
        *result = PCFxMessage("Command too long: %.60s", commandTemplate);
        return 0;
    }
    return CSRunCommand(command, result);
}

CommandLineBuilder::CommandLineBuilder(char* out, size_t size) : out_(out), size_(size) {
    if (size_)
        out_[0] = '\0';
    else
        overflow_ = true;
}

void CommandLineBuilder::Put(char c, size_t count) {
    for (size_t i = 0; i < count && !overflow_; i++) {
        if (used_ + 1 >= size_) {
            overflow_ = true;
            return;
        }
        out_[used_++] = c;
        out_[used_] = '\0';
    }
}

// Writes the backslashes waiting for what follows them: before a quote those that stand for
// themselves are doubled (a run of 2n before a quote reads as n), elsewhere all stand as they
// are.
void CommandLineBuilder::Backslashes(size_t literal, size_t own) {
    Put('\\', literal + own);
    literal_ = own_ = 0;
}

void CommandLineBuilder::Text(char c) {
    if (c == '\\') {
        own_++;
        return;
    }
    if (c == '"') {
        // An even run of the template's own backslashes leaves its quote a quote.
        bool toggles = own_ % 2 == 0;
        Backslashes(2 * literal_, own_);
        Put('"');
        if (toggles) quoted_ = !quoted_;
        return;
    }
    Backslashes(literal_, own_);
    Put(c);
}

CommandValueResult CommandLineBuilder::Value(const char* value) {
    for (const char* p = value; *p; p++)
        if (static_cast<unsigned char>(*p) < 0x20) return COMMAND_VALUE_REFUSED;
    if (strchr(value, '"') && RunsInterpreter()) return COMMAND_VALUE_REFUSED;
    // The template's backslashes just before the value are its text, not escapes.
    literal_ += own_;
    own_ = 0;
    bool ownQuotes = !quoted_;
    if (ownQuotes) {
        Backslashes(2 * literal_, 0);
        Put('"');
    }
    for (const char* p = value; *p; p++) {
        if (*p == '\\') {
            literal_++;
        } else if (*p == '"') {
            Backslashes(2 * literal_ + 1, 0);
            Put('"');
        } else {
            Backslashes(literal_, 0);
            Put(*p);
        }
    }
    // Inside the template's quotes what follows decides how the last backslashes are written.
    if (ownQuotes) {
        Backslashes(2 * literal_, 0);
        Put('"');
    }
    return overflow_ ? COMMAND_TOO_LONG : COMMAND_VALUE_OK;
}

CommandValueResult CommandLineBuilder::Finish() {
    Backslashes(literal_, own_);
    return overflow_ ? COMMAND_TOO_LONG : COMMAND_VALUE_OK;
}

// Whether the line's program (its first word, quoted or not) is the command interpreter.
bool CommandLineBuilder::RunsInterpreter() const {
    const char* p = out_;
    while (*p == ' ' || *p == '\t')
        p++;
    const char* end;
    if (*p == '"') {
        p++;
        end = strchr(p, '"');
        if (!end) end = out_ + used_;
    } else {
        end = p + strcspn(p, " \t");
    }
    const char* base = p;
    for (const char* q = p; q < end; q++)
        if (*q == '\\' || *q == '/' || *q == ':') base = q + 1;
    size_t n = static_cast<size_t>(end - base);
    return (n == 3 && _strnicmp(base, "cmd", 3) == 0) ||
           (n == 7 && _strnicmp(base, "cmd.exe", 7) == 0);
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
