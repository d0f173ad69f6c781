// The standard message boxes (field errors, system errors, confirmations), alert sounds with
// their rate limits, and the pending-item table the main window works through.
#include "winutil.h"

#include "csmem.h"
#include "cstrace.h"

#include <mmsystem.h>
#include <cstdio>
#include <cstring>
#include <ctime>

// Keeps two pieces of shared state and builds the texts for the message boxes. AddPendingItem
// hands a slot back only when its item is the sole one in the table; items stored behind others
// are reached through TakePendingItem, which releases the finished slot and returns the next, both
// under CS_LOCK_PENDING. PlayAlertSound asks AlertSoundAllowed, which compares the current time
// with the recorded ones and updates them only when it agrees. The error and confirmation boxes
// leave their wording to functions that fill a caller's buffer and show nothing themselves.
PendingItemTableRec PendingItemTable = {};
AlertSoundStateRec AlertSoundState = {};

namespace {

constexpr int WUxMandatoryField = 124;
constexpr size_t WUxLastErrorSize = 500;

// Appends texts to a fixed buffer, always terminated; remembers whether anything was cut.
struct WUxText {
    // The buffer must already be terminated, because adding nothing writes nothing. used never
    // passes size - 1.
    char* out;
    size_t size;
    size_t used;
    bool cut;

    void Add(const char* s, size_t n) {
        if (used + 1 >= size) {
            cut = cut || n > 0;
            return;
        }
        size_t room = size - 1 - used;
        if (n > room) {
            n = room;
            cut = true;
        }
        memcpy(out + used, s, n);
        used += n;
        out[used] = '\0';
    }
    void Add(const char* s) { Add(s, strlen(s)); }
    void Finish() {
        // After a cut the text fills the buffer, so the dots and their NUL replace its last four
        // bytes: with size 10, "Are you sure" ends as "Are yo...". Buffers of four bytes or fewer
        // get no dots.
        if (cut && size > 4) memcpy(out + size - 4, "...", 4);
    }
};

// The action with the object name in place of its first "%s"; "%%" shows as '%', and any other
// '%' stays as it is: the action is never used as a format.
void WUxAddAction(WUxText* t, const char* action, const char* name) {
    bool named = false;
    for (const char* p = action; *p;) {
        const char* mark = strchr(p, '%');
        if (!mark) {
            t->Add(p);
            return;
        }
        t->Add(p, static_cast<size_t>(mark - p));
        // With the name X, "delete %s at 50%%" gives "delete X at 50%". A second "%s" falls
        // through to the last branch and appears as typed.
        if (mark[1] == 's' && !named) {
            t->Add(name);
            named = true;
            p = mark + 2;
        } else if (mark[1] == '%') {
            t->Add("%", 1);
            p = mark + 2;
        } else {
            t->Add("%", 1);
            // Moves on by one character only, so a '%' at the very end leaves p on the NUL and
            // ends the loop.
            p = mark + 1;
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Pending items

PendingItem* AddPendingItem(uint32_t a, uint32_t b, uint32_t c, int* status) {
    // Stays in force when a is 0 or no slot is free. A null result alone does not tell that from
    // an item stored behind others; the status does.
    if (status) *status = PENDING_REFUSED;
    if (a == 0) return nullptr; // a marks a used slot, so 0 could never be handed back
    PendingItem* result = nullptr;
    CSLock(CS_LOCK_PENDING);
    for (PendingItem& slot : PendingItemTable.slots) {
        if (slot.a != 0) continue;
        slot = {a, b, c};
        PendingItemTable.count++;
        if (status) *status = PENDING_STORED;
        if (PendingItemTable.count == 1) result = &slot;
        break;
    }
    CSUnlock(CS_LOCK_PENDING);
    return result;
}

// Pass null to get an item without finishing one. The slot returned stays marked as used until it
// comes back as done, so AddPendingItem cannot overwrite it meanwhile.
PendingItem* TakePendingItem(PendingItem* done) {
    PendingItem* next = nullptr;
    CSLock(CS_LOCK_PENDING);
    PendingItem* first = PendingItemTable.slots;
    // A pointer from outside the table, or a slot already released, changes nothing, so the count
    // drops once per item.
    if (done >= first && done < first + PENDING_ITEM_SLOTS && done->a != 0) {
        done->a = 0;
        if (PendingItemTable.count > 0) PendingItemTable.count--;
    }
    if (PendingItemTable.count > 0) {
        // Takes the lowest used slot, not the oldest item: one stored in a freed slot 0 comes
        // before an earlier one in slot 2.
        for (PendingItem& slot : PendingItemTable.slots) {
            if (slot.a != 0) {
                next = &slot;
                break;
            }
        }
    }
    CSUnlock(CS_LOCK_PENDING);
    return next;
}

// ---------------------------------------------------------------------------------------------
// Sounds

bool AlertSoundAllowed(AlertSoundStateRec* state, const CSSoundTimes* times, bool alarm,
                       int64_t now) {
    if (alarm) {
        // A limit of 0 is switched off. With a repeat of 30 and the last alarm at 100, 129 is
        // refused and 130 allowed; a refusal does not move the times.
        if (times->alarmRepeat && now - state->lastAlarm < times->alarmRepeat) return false;
        // Counted from the first alarm allowed, not the latest. Once it has run out, alarms stay
        // silent until alarmStart is 0 again.
        if (times->alarmDuration && state->alarmStart &&
            now - state->alarmStart >= times->alarmDuration)
            return false;
        state->lastAlarm = now;
        if (!state->alarmStart) state->alarmStart = now;
        // An alarm also holds back ordinary sounds, but an ordinary sound does not delay an alarm,
        // as it leaves lastAlarm alone.
        state->lastSound = now;
        return true;
    }
    if (times->soundRepeat && now - state->lastSound < times->soundRepeat) return false;
    state->lastSound = now;
    return true;
}

void PlayAlertSound(const char* sound, bool alarm, bool unconditional) {
    // Tested before the limits, so a silent setting does not use up the interval of a later sound.
    if (!sound || strcmp(sound, "none") == 0) return;
    // Unconditional sounds neither ask the limits nor record their time.
    if (!unconditional && !AlertSoundAllowed(&AlertSoundState, &SoundTimes, alarm,
                                             static_cast<int64_t>(time(nullptr))))
        return;
    if (CSTraceOn) CSTrace(1, "PlayAlertSound %s%s\n", sound, alarm ? " (alarm)" : "");
    // A leading '<' marks a system sound alias, and anything else is a file name. Both play in the
    // background, and a sound that cannot be found stays silent instead of giving the default one.
    if (strcmp(sound, "beep") == 0)
        MessageBeep(MB_ICONEXCLAMATION);
    else if (sound[0] == '<')
        PlaySoundA(sound + 1, nullptr, SND_ALIAS | SND_ASYNC | SND_NODEFAULT);
    else
        PlaySoundA(sound, nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT);
}

// ---------------------------------------------------------------------------------------------
// Message boxes

void FieldError(const char* text, HWND control) {
    MessageBoxA(control ? GetParent(control) : nullptr, text ? text : "", "Field error",
                MB_OK | MB_ICONWARNING);
    // Set after the box has closed, since the box takes the focus while it is open.
    if (control) SetFocus(control);
}

// The buffer must hold CHECK_FIELD_BUFFER bytes. Returns 1 with the text, its leading blanks kept,
// or 0 after telling the user and moving the focus to the field.
int CheckMandatoryField(char* buffer, HWND dialog) {
    buffer[0] = '\0';
    GetDlgItemTextA(dialog, WUxMandatoryField, buffer, static_cast<int>(CHECK_FIELD_BUFFER));
    // A line end typed at the end (CR LF in an edit control) goes with the blanks after it.
    size_t n = strlen(buffer);
    // A field of blanks alone shrinks to nothing and counts as empty.
    while (n && strchr(" \t\r\n", buffer[n - 1]))
        n--;
    buffer[n] = '\0';
    if (n) return 1;
    MessageBoxA(dialog, "Field is mandatory", "Parameter error", MB_OK | MB_ICONWARNING);
    SetFocus(GetDlgItem(dialog, WUxMandatoryField));
    return 0;
}

void ResetEditField(int controlId, HWND dialog) {
    // A limit of 0 lifts any earlier one to the edit control's maximum.
    SendDlgItemMessageA(dialog, controlId, EM_SETLIMITTEXT, 0, 0);
    SetDlgItemTextA(dialog, controlId, "");
}

void FormatLastErrorText(DWORD code, char* text, size_t size) {
    if (!size) return;
    // The decimal form is signed: code 5 gives "Last error = 5 (X'5') ", while X'80070005' shows
    // as -2147024891.
    int n = snprintf(text, size, "Last error = %ld (X'%lX') ", static_cast<long>(code),
                     static_cast<unsigned long>(code));
    // The number already fills the buffer, leaving no room for the system's text.
    if (n < 0 || static_cast<size_t>(n) >= size) return;
    CSSystemErrorText(code, text + n, size - static_cast<size_t>(n));
}

void ShowLastError(const char* title) {
    // Read before anything else, as later calls may overwrite it.
    DWORD code = GetLastError();
    char text[WUxLastErrorSize];
    FormatLastErrorText(code, text, sizeof(text));
    MessageBoxA(GetActiveWindow(), text, title ? title : "", MB_OK | MB_ICONWARNING);
}

void ConfirmActionText(const char* objectName, const char* action, char* text, size_t size) {
    if (!size) return;
    text[0] = '\0';
    if (!action) action = "";
    WUxText t = {text, size, 0, false};
    if (objectName && objectName[0]) {
        t.Add("Are you sure you want to ");
        // An action with a '%' places the name itself, so no quotes are added. Otherwise "delete"
        // with the name X gives "Are you sure you want to delete 'X' ?".
        if (strchr(action, '%')) {
            WUxAddAction(&t, action, objectName);
            t.Add(" ? ");
        } else {
            t.Add(action);
            t.Add(" '");
            t.Add(objectName);
            t.Add("' ?");
        }
    } else if (action[0] == '!') {
        // Without an object name, a leading '!' marks a complete question, shown without the '!'
        // and with nothing around it.
        t.Add(action + 1);
    } else {
        t.Add("Are you sure you want to ");
        t.Add(action);
        t.Add(" ?");
    }
    t.Finish();
}

// nameChanged affects only the title. Anything but Yes gives 0, including a box that could not be
// shown.
int ConfirmAction(const char* objectName, bool nameChanged, const char* action) {
    char text[CONFIRM_TEXT_SIZE];
    ConfirmActionText(objectName, action, text, sizeof(text));
    const char* title = nameChanged ? "Object name has changed" : "Confirmation";
    // No is the default: a habitual Enter never confirms a deletion or a change.
    return MessageBoxA(GetActiveWindow(), text, title, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) ==
           IDYES;
}
