// The location settings window's rules that do not need a window.
#include "locsettings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "location.h"

namespace {

constexpr int32_t MIN_INTERVAL = 15;
constexpr int32_t DEFAULT_FAIL_INTERVAL = 1800;

// One part of the monitoring text: the number at its start and the one after a '('.
void ReadMonitorPart(const char* begin, const char* end, int32_t* value, int32_t* expiry) {
    char part[64];
    // The part is copied because it may end at a comma, not at a terminator, and a search for '('
    // in the full text could find the one of the next part. What exceeds 63 characters is cut.
    size_t n = static_cast<size_t>(end - begin);
    if (n >= sizeof(part)) n = sizeof(part) - 1;
    memcpy(part, begin, n);
    part[n] = 0;
    *value = static_cast<int32_t>(strtol(part, nullptr, 10));
    const char* open = strchr(part, '(');
    *expiry = open ? static_cast<int32_t>(strtol(open + 1, nullptr, 10)) : 0;
}

size_t AppendMonitorPart(char* text, size_t size, size_t at, int32_t value, int32_t expiry) {
    // snprintf returns the length it would have needed, so after a cut text the position can lie
    // beyond the buffer. This test keeps size - at from wrapping round to a huge value.
    if (at >= size) return at;
    int n = expiry ? snprintf(text + at, size - at, "%d (%d)", value, expiry)
                   : snprintf(text + at, size - at, "%d", value);
    return n < 0 ? at : at + static_cast<size_t>(n);
}

bool Differs(const char* a, const char* b) {
    // A null name and an empty one count as equal, so neither replaces the other as a change.
    return strcmp(a ? a : "", b ? b : "") != 0;
}

} // namespace

MonitorValues ParseMonitorText(const char* text) {
    MonitorValues values = {0, 0, 0, 0};
    if (!text) text = "";
    const char* comma = strchr(text, ',');
    const char* end = comma ? comma : text + strlen(text);
    ReadMonitorPart(text, end, &values.interval, &values.interval2);
    if (comma)
        ReadMonitorPart(comma + 1, comma + 1 + strlen(comma + 1), &values.fail, &values.fail2);
    // The limits come after both parts are read, so a missing part, read as 0, gets its default
    // too: "10" gives 15 and 1800, and "60 (90),5" gives 60, 90 and 1800. The expiries are not
    // limited.
    if (values.interval < MIN_INTERVAL) values.interval = MIN_INTERVAL;
    if (values.fail < MIN_INTERVAL) values.fail = DEFAULT_FAIL_INTERVAL;
    return values;
}

void FormatMonitorText(const MonitorValues& values, char* text, size_t size) {
    if (!size) return;
    text[0] = 0;
    size_t at = AppendMonitorPart(text, size, 0, values.interval, values.interval2);
    // Room is needed for the comma and the terminator after it; at may already be past the end
    // when the first part was cut.
    if (at + 1 < size) {
        text[at++] = ',';
        text[at] = 0;
    }
    AppendMonitorPart(text, size, at, values.fail, values.fail2);
}

void LocationStateText(uint16_t putState, uint16_t getState, uint32_t status, char* text,
                       size_t size) {
    static const struct {
        uint32_t bit;
        const char* text;
    } statusTexts[] = {
        {LS_UNCONFIRMED, ",State Unknown"}, {LS_CONN_FAILED, ",QM Unavailable"},
        {LS_PEER_MONITORS, ",Slave"},       {LS_PEER_SEEN, ",Monitored"},
        {LS_NO_REPLY, ",No response"},      {LS_CMD_FAILED, ",Can't send"},
        {LS_RESTART, ",Restarting"},
    };
    if (!size) return;
    // The seven status texts together take 79 characters and the longest state with its two marks
    // 14, so the unchecked strcat calls stay well within 256. Check this sum again when adding a
    // row.
    char out[256] = "";
    if (putState & LT_CONNECTED)
        strcat(out, "[");
    else if (putState & LT_RUNNING)
        strcat(out, "(");
    else if (putState & LT_START_ASKED)
        strcat(out, "/");
    // The word describes both threads together while the marks around it belong to one each, put
    // on the left and get on the right. Put connected and get merely running gives "[Connected)".
    uint16_t both = static_cast<uint16_t>(putState | getState);
    if (putState & LT_RETRYING)
        strcat(out, "Retrying");
    else if (both) {
        if (both & LT_START_ASKED)
            strcat(out, "Initialising");
        else if (both & LT_CONNECTED)
            strcat(out, "Connected");
        else
            strcat(out, "Connecting");
    }
    if (getState & LT_CONNECTED)
        strcat(out, "]");
    else if (getState & LT_RUNNING)
        strcat(out, ")");
    else if (getState & LT_START_ASKED)
        strcat(out, "/");
    for (const auto& row : statusTexts)
        if (status & row.bit) strcat(out, row.text);
    // With no thread state the first status text would start the line with its comma, so that
    // becomes a blank.
    if (out[0] == ',') out[0] = ' ';
    snprintf(text, size, "%s", out);
}

const char* ReplyQueueProblem(const char* viaName, const char* replyQueue) {
    bool via = viaName && viaName[0];
    bool reply = replyQueue && replyQueue[0];
    if (via && reply)
        return "Since you're going to this location via a different Queue Manager you do not "
               "need a reply queue";
    if (!via && !reply)
        return "Since you're connecting directly to this Queue Manager you need to specify a "
               "reply queue";
    return nullptr;
}

bool SettingsNeedRestart(const LocationQueueNames& before, uint32_t optionsBefore,
                         const LocationQueueNames& after, uint32_t optionsAfter) {
    // The exclusive or leaves the bits that differ, so switching either option on or off restarts,
    // and other options do not count.
    if ((optionsBefore ^ optionsAfter) & (LO_CLIENT | LO_SINGLE_THREAD)) return true;
    return Differs(before.qmName, after.qmName) ||
           Differs(before.monitorQueue, after.monitorQueue) ||
           Differs(before.replyQueue, after.replyQueue) ||
           Differs(before.replyPrefix, after.replyPrefix) ||
           Differs(before.viaName, after.viaName) ||
           Differs(before.commandQueue, after.commandQueue) ||
           Differs(before.serverQueue, after.serverQueue);
}

// ReadSettings writes exactly the bits listed here from their boxes, and FillFields shows them, so
// a new option needs a row here and a field with the same id in the dialog tables.
const SettingsCheckBox SettingsOptionBoxes[] = {
    {119, LO_ALARM, false},
    {120, LO_XRS, false},
    {373, LO_LOGICAL_NAME, false},
    {324, LO_USERID_PROMPT, false},
    {283, LO_UPPER_OBJECTS, false},
    {284, LO_UPPER_EXITS, false},
    {285, LO_UPPER_NAMELISTS, false},
    {263, LO_LOG_CONSOLE, false},
    {109, LO_LOOP, false},
    {229, LO_HTTP, false},
    {367, LO_HTTP_DEFAULT, false},
    {148, LO_CLIENT, false},
    {136, LO_NO_COMMANDS, false},
    {375, LO_NO_AUTO_UPDATE, false},
    {151, LO_AUTO_CONNECT, false},
    {161, LO_SINGLE_THREAD, false},
    {321, LO_NO_DEFAULTS, true},
    {370, LO_DOWNLOAD_OBJECTS, false},
    {376, LO_NO_READ_AHEAD, false},
};
// Counted here because the header declares the array without its size, so its users cannot apply
// sizeof to it.
const size_t SettingsOptionBoxCount = sizeof(SettingsOptionBoxes) / sizeof(SettingsOptionBoxes[0]);

// The list items point at the bit of their row. It must stay the first member, since
// ReadExportSettings reads the pointer as a bit and DrawExportKind reads it as the whole row.
const ExportKindRow ExportKindRows[] = {
    {0x1, "Queue Manager", 0, 0},
    {0x2, "Queues", 0, 0},
    {0x4, "Channels", 0, 0},
    {0x8, "Processes", 0, 0},
    {0x10, "Storage Class", 0x20000, 0},
    {0x200, "CF Structure", 0x20000, 0},
    {0x20, "Namelists", 0x40, 0},
    {0x40, "Authinfos", 0x100000, 0},
    {0x80, "Listeners", 0x800000, 0x20000},
    {0x100, "Services", 0x800000, 0x20000},
    {0x400, "Topics", 0x8000000, 0},
    {0x800, "Subscriptions", 0x8000000, 0},
};
static_assert(sizeof(ExportKindRows) / sizeof(ExportKindRows[0]) == EXPORT_KIND_COUNT,
              "one row per export object kind");

bool ExportKindApplies(const ExportKindRow& row, uint32_t levelLow, uint32_t levelHigh) {
    if (LocationLevelUnknown(levelLow, levelHigh)) return true;
    // A mask of 0 demands nothing. Listeners need 0x800000 and refuse 0x20000, so 0x800000 offers
    // them and 0x820000 does not. The high word matters only for the unknown level above.
    return (row.levelMask & levelLow) == row.levelMask && !(row.excluded & levelLow);
}
