// The Windows side of a filter's effects: what the built-in functions do to the dialog, the
// status line, the speaker, the event console and other programs.
#include "filtsink.h"

#include <cstdlib>
#include <cstring>

#include "accesshooks.h"
#include "cs.h"
#include "dlgcore.h"
#include "evtypes.h"
#include "location.h"
#include "pcfrec.h"
#include "qmlist.h"
#include "textutil.h"
#include "winutil.h"

namespace {

// Carries out what a running filter asks for beyond the entry it evaluates. Without a dialog the
// sink's effects do nothing, except for console entries. Sounds, programs, boxes, status texts and
// console entries go through the table FilterSystemOps, while the alarm, the sides and the record
// are changed directly. Two sequences carry state between calls: RunProgram leaves the reason of a
// failed start for the next OperationError, and errors raised between BeginScan and EndScan are
// held back until the scan is over.
void FiltsBeep() {
    MessageBeep(MB_ICONEXCLAMATION);
}

void FiltsPlaySound(const char* sound) {
    PlayAlertSound(sound, false, false);
}

// Returns 0 once the process exists; it neither waits for the program nor looks at its exit code.
DWORD FiltsStartProgram(const char* commandLine, std::string* reason) {
    std::string line = commandLine; // the process may write into its command line
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &process)) {
        // Closing the handles does not end the program; it keeps a start from leaving two handles
        // open in this process.
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return 0;
    }
    DWORD code = GetLastError();
    char text[300];
    FormatLastErrorText(code, text, sizeof(text));
    *reason = text;
    // RunProgram takes 0 for a successful start, so a failure without an error code must still
    // yield something else.
    return code ? code : 1;
}

void FiltsErrorBox(const char* text) {
    // With no owner window the box leaves the dialog enabled, so filters can run again while it is
    // up; showing_ in the sink covers that case.
    MessageBoxA(nullptr, text, "Operation Error", MB_OK | MB_ICONWARNING);
}

int FiltsConsole(const std::string& objectName, int mode, Location* group, int32_t type,
                 int32_t priority) {
    return AccessNetwork.consoleAdd(static_cast<int>(objectName.size()), objectName.c_str(), mode,
                                    group, type, priority, nullptr, 0, nullptr);
}

// A name may fill its room without a terminator, and blanks at its end do not count: "QM1  " with
// a room of 5 gives 3, an all-blank name 0.
size_t FiltsNameLength(const char* name, size_t room) {
    size_t n = strnlen(name, room);
    while (n && name[n - 1] == ' ')
        n--;
    return n;
}

bool FiltsParseInt(const std::string& text, int32_t* value) {
    if (text.empty()) return false;
    char* end = nullptr;
    long v = strtol(text.c_str(), &end, 10);
    // Anything left after the digits refuses the text, so "12x" does not pass as 12.
    if (*end != 0) return false;
    *value = static_cast<int32_t>(v);
    return true;
}

// A value-table field's value from a number or one of its rows' labels or keywords.
bool FiltsTableValue(const AttributeDef* attribute, const std::string& text, int32_t* value) {
    if (!attribute->values) return false;
    int32_t number = 0;
    if (FiltsParseInt(text, &number)) {
        // A text that reads as a number must be one of the table's values; it is not tried as a
        // label afterwards.
        if (!PCFFindValueEntry(attribute->values, number)) return false;
        *value = number;
        return true;
    }
    for (const ValueEntry* row = attribute->values; row->label && row->label[0]; row++) {
        // A row whose keyword starts with '!' cannot be chosen by its label either.
        if (row->keyword && row->keyword[0] == '!') continue;
        if (_stricmp(row->label, text.c_str()) == 0 ||
            (row->keyword && _stricmp(row->keyword, text.c_str()) == 0)) {
            *value = row->value;
            return true;
        }
    }
    return false;
}

} // namespace

static_assert(DIALOG_SIDE_SELECTED == SIDE_TICKED, "a side selected by a filter is ticked");

// Filled by position, so the order must follow the members of FilterSinkOps.
FilterSinkOps FilterSystemOps = {FiltsBeep,     FiltsPlaySound, FiltsStartProgram,
                                 FiltsErrorBox, PCFSetStatus,   FiltsConsole};

std::string FilterCommandLine(const std::vector<std::string>& argv) {
    std::string line;
    for (const std::string& arg : argv) {
        if (!line.empty()) line += ' ';
        if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) {
            line += arg;
            continue;
        }
        line += '"';
        // Backslashes are held back until the next character shows whether they must be doubled.
        // For x\"y the count is 1 at the quote, so 2 * 1 + 1 = 3 backslashes go before it; before
        // an ordinary character they are written as they came.
        size_t backslashes = 0;
        for (char c : arg) {
            if (c == '\\') {
                backslashes++;
                continue;
            }
            // Backslashes count only before a quote: there each is doubled, and the quote
            // escaped.
            line.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
            backslashes = 0;
            line += c;
        }
        line.append(2 * backslashes, '\\');
        line += '"';
    }
    return line;
}

void FilterDialogSink::Alarm() {
    // The state bit makes the count one of dialogs, not of alarms: a filter that raises the alarm
    // for fifty entries adds 1 as long as the bit stays set.
    if (!dialog_ || (dialog_->state & DIALOG_STATE_ALARM)) return;
    dialog_->state |= DIALOG_STATE_ALARM;
    AlarmDialogCount++;
    if (CSTraceOn)
        CSTrace(1, "FilterAlarm %p count %d\n", static_cast<void*>(dialog_), AlarmDialogCount);
}

void FilterDialogSink::Beep() {
    if (dialog_) FilterSystemOps.beep();
}

void FilterDialogSink::Sound(const std::string& sound) {
    if (dialog_) FilterSystemOps.playSound(sound.c_str());
}

int FilterDialogSink::RunProgram(const std::vector<std::string>& argv) {
    if (!dialog_) return 1;
    // A reason left from an earlier start must not be attached to an error that follows this one.
    lastReason_.clear();
    return FilterSystemOps.startProgram(FilterCommandLine(argv).c_str(), &lastReason_) ? 1 : 0;
}

void FilterDialogSink::OperationError(const std::string& text) {
    if (!dialog_) return;
    std::string shown = lastReason_.empty() ? text : text + "\n" + lastReason_;
    lastReason_.clear();
    // During a scan or behind an open box the text waits instead. Equal texts already waiting are
    // dropped, so a program that fails the same way for each entry of a list gives one box.
    if (scanning_ || showing_) {
        for (const std::string& waiting : pendingErrors_)
            if (waiting == shown) return;
        pendingErrors_.push_back(shown);
        return;
    }
    ShowError(shown);
}

// The box runs a message loop of its own: what goes wrong meanwhile waits and is shown after
// it, never in a box over the box.
void FilterDialogSink::ShowError(const std::string& text) {
    showing_ = true;
    FilterSystemOps.errorBox(text.c_str());
    // A scan that began while a box was up stops the loop; what still waits is then shown by
    // EndScan.
    while (!scanning_ && !pendingErrors_.empty()) {
        // Copied and removed before the box opens, because errors raised during it are appended to
        // the same vector.
        std::string next = pendingErrors_.front();
        pendingErrors_.erase(pendingErrors_.begin());
        FilterSystemOps.errorBox(next.c_str());
    }
    showing_ = false;
}

void FilterDialogSink::EndScan() {
    scanning_ = false;
    // With a box still up, the loop in ShowError goes on to the waiting errors once that box is
    // closed.
    if (showing_ || pendingErrors_.empty()) return;
    std::string first = pendingErrors_.front();
    pendingErrors_.erase(pendingErrors_.begin());
    ShowError(first);
}

void FilterDialogSink::Status(const std::string& text, int severity) {
    if (!dialog_) return;
    Location* location = location_ ? location_ : dialog_->sideA.location;
    FilterSystemOps.status(dialog_, text.c_str(), location, static_cast<uint32_t>(severity));
}

// Works without a dialog too, where the group is the sink's own location or null. A type text,
// when given, replaces the type number passed in.
void FilterDialogSink::ConsoleAdd(const std::string& objectName, int mode, int32_t priority,
                                  int32_t type, const std::string* typeText) {
    // A type text that can no longer be given a number adds nothing, as with no storage.
    if (typeText && (type = EventTypeNumber(typeText->c_str())) == 0) return;
    Location* group = location_ ? location_ : dialog_ ? dialog_->sideA.location : nullptr;
    FilterSystemOps.console(objectName, mode, group, type, priority);
}

// Without patterns just the first side stays selected. With patterns a side is selected when one
// of them matches its name, so an empty list, or a side without a location, means not selected.
void FilterDialogSink::SelectSides(const std::vector<std::string>* patterns, bool byLocation) {
    if (!dialog_) return;
    DialogSide* first = dialog_->sides ? dialog_->sides : &dialog_->sideA;
    bool changed = false;
    for (DialogSide* side = first; side; side = side->next) {
        bool want = !patterns && side == first;
        if (patterns && side->location) {
            const char* name = byLocation ? side->location->locationName : side->location->qmName;
            size_t room = byLocation ? sizeof(side->location->locationName) : LOC_NAME;
            int length = static_cast<int>(FiltsNameLength(name, room));
            for (const std::string& p : *patterns)
                if (UtilMatchWild(name, length, p.c_str(), static_cast<int>(p.size()))) {
                    want = true;
                    break;
                }
        }
        // Flipping is right only because sides already in the wanted state are skipped here; it
        // also keeps them out of the change count.
        if (want == ((side->sideFlags & DIALOG_SIDE_SELECTED) != 0)) continue;
        side->sideFlags ^= DIALOG_SIDE_SELECTED;
        // PCFNewFilter takes this count after applying a selection filter and starts a new inquiry
        // if it is not 0.
        sideChanges_++;
        changed = true;
    }
    // As after a click on a side's tick: the sides chosen take the dialog's columns, and its
    // title and buttons follow the number of queue managers it shows.
    if (changed) PCFQmSelectionChanged(dialog_);
    if (dialog_->window)
        RedrawWindow(dialog_->window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

// Sets one field of the dialog's record as if it had been given. A text that does not suit the
// field's type returns early, before the state bits are set or the window is told.
void FilterDialogSink::PresetField(int32_t paramId, const std::string& text) {
    if (!dialog_ || !dialog_->templ || !dialog_->record) return;
    FieldEntry* field = PCFFindFieldDef(dialog_->sideA.mask[0], dialog_->sideA.mask[1],
                                        dialog_->templ->fields, paramId);
    if (!field || !field->attribute || !PCFFieldHasStorage(field)) return;
    ObjectRecord* record = dialog_->record;
    uint16_t state = PCFFieldState(record, field);
    constexpr uint16_t given = PCF_ST_CHANGED | PCF_ST_VALUE;
    if (text.empty()) {
        // An empty text withdraws the field by clearing both bits; the stored value itself is not
        // touched here.
        PCFSetFieldState(record, field, static_cast<uint16_t>(state & ~given));
    } else {
        int32_t value = 0;
        switch (field->attribute->fieldType) {
        case PCF_FT_INTEGER:
            if (!FiltsParseInt(text, &value)) return;
            PCFSetFieldInt(record, field, value);
            break;
        case PCF_FT_ENUM:
        case PCF_FT_NAMED_INTEGER:
            if (!FiltsTableValue(field->attribute, text, &value)) return;
            PCFSetFieldInt(record, field, value);
            break;
        case PCF_FT_STRING:
        case PCF_FT_NAME: {
            // One byte more than the field's room leaves space for the terminator. The comparison
            // below uses c_str(), since the string's own size is that of the whole buffer.
            std::string stored(PCFFieldTextRoom(field) + 1, '\0');
            PCFFieldTextEx(field, record, 0, stored.data(), stored.size());
            // The same text given again is no change, so the field is not marked as changed for
            // it.
            if ((state & PCF_ST_VALUE) && text == stored.c_str()) return;
            char error[256];
            if (PCFStoreFieldText(field, record, text.c_str(), 0, 0, error) != 0) return;
            // Read again after the store, so that the bits are added to the state it left and not
            // to the one from before.
            state = PCFFieldState(record, field);
            break;
        }
        default:
            return;
        }
        PCFSetFieldState(record, field, static_cast<uint16_t>(state | given));
    }
    if (dialog_->fieldsPane) InvalidateRect(dialog_->fieldsPane, nullptr, TRUE);
    // The fields pane is filled from the record again once the filter has been applied.
    if (dialog_->window) PostMessageA(dialog_->window, UM_PCF_UPDATE_DIALOG, 0, 0);
}
