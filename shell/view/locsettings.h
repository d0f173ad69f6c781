// The location settings window's rules that do not need a window: the monitoring text, the
// connection state text, the reply queue rule, the restart decision, the check boxes and the
// export object kinds a location offers.
#pragma once

#include <cstddef>
#include <cstdint>

// The four monitoring values: the interval and the expiry of its monitor messages, the
// interval after a failure and its expiry (seconds; an expiry of 0 is none).
struct MonitorValues {
    int32_t interval;
    int32_t interval2;
    int32_t fail;
    int32_t fail2;
};

// Reads "60 (90),600": the interval with its expiry in parentheses, a comma, the failure
// interval likewise. An interval below 15 becomes 15, a failure interval below 15 becomes 1800.
MonitorValues ParseMonitorText(const char* text);
// The text ParseMonitorText reads back to the same values.
void FormatMonitorText(const MonitorValues& values, char* text, size_t size);

// The connection state as the settings window shows it, from the put and get threads' state
// bits and the location's status bits ("[Connected],Monitored", " State Unknown").
void LocationStateText(uint16_t putState, uint16_t getState, uint32_t status, char* text,
                       size_t size);

// The reply queue rule: a location reached through another queue manager has no reply queue
// of its own, a direct one needs one. The message refusing the pair, or null.
const char* ReplyQueueProblem(const char* viaName, const char* replyQueue);

// The queue names whose change restarts a location's connection.
struct LocationQueueNames {
    const char* qmName;
    const char* monitorQueue;
    const char* replyQueue;
    const char* replyPrefix;
    const char* viaName;
    const char* commandQueue;
    const char* serverQueue;
};
// Whether going from the old names and options to the new ones restarts the connection: a
// changed queue name (exact comparison), "Client" or "Single Thread".
bool SettingsNeedRestart(const LocationQueueNames& before, uint32_t optionsBefore,
                         const LocationQueueNames& after, uint32_t optionsAfter);

// One check box of the window and the option bit it stands for; inverted: checked means the
// bit is clear.
struct SettingsCheckBox {
    int id;
    uint32_t bit;
    bool inverted;
};
// The option check boxes in the order Apply reads them ("Disable Monitoring", a status bit,
// and the export and publish/subscribe boxes are apart).
extern const SettingsCheckBox SettingsOptionBoxes[];
extern const size_t SettingsOptionBoxCount;

// One export object kind of the "Objects" list: its bit in the export kind mask, its name, the
// level bits it needs and those that exclude it.
struct ExportKindRow {
    uint32_t bit;
    const char* name;
    uint32_t levelMask;
    uint32_t excluded;
};
extern const ExportKindRow ExportKindRows[];
constexpr size_t EXPORT_KIND_COUNT = 12;
// Whether a kind applies to a location of the level mask (low and high words).
bool ExportKindApplies(const ExportKindRow& row, uint32_t levelLow, uint32_t levelHigh);
