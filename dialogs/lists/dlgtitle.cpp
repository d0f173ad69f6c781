// Dialog titles and status lines (dlgtitle.h), and the stale marks of open lists.
#include "dlgtitle.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "accesshooks.h"
#include "cs.h"
#include "csmessages.h"
#include "csprofile.h"
#include "cssettings.h"
#include "dlgcore.h"
#include "location.h"
#include "pcftables.h"
#include "textutil.h"
#include "winutil.h"

namespace {

uint32_t DTxTicks() {
    return GetTickCount();
}

bool DTxOnGuiThread() {
    return GetCurrentThreadId() == GuiThreadId;
}

// A heap copy of a text, null for an empty text or when storage runs out.
char* DTxCopy(const char* text) {
    if (!text || !text[0]) return nullptr;
    size_t n = strlen(text);
    auto* copy = static_cast<char*>(CSGetMem(n + 1));
    if (copy) memcpy(copy, text, n + 1);
    return copy;
}

// The copy changes owner when the post succeeds: the handler of the message must free it, as
// PCFPostedTitle and PCFPostedStatus do. Without a window, or when the post fails, no handler will
// ever see it, so it is freed here. A null copy is posted as it is.
void DTxPost(HWND window, UINT message, WPARAM wParam, char* copy) {
    if (!window || !PostMessageA(window, message, wParam, reinterpret_cast<LPARAM>(copy)))
        if (copy) CSFreeMem(copy);
}

bool DTxWaiting(const DialogSide& side) {
    return side.awaiting || (side.sideFlags & SIDE_LIST_REQUEST);
}

// Appends to a bounded text.
void DTxAdd(char* out, size_t size, size_t* at, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void DTxAdd(char* out, size_t size, size_t* at, const char* format, ...) {
    if (*at >= size) return;
    va_list args;
    va_start(args, format);
    int n = vsnprintf(out + *at, size - *at, format, args);
    va_end(args);
    // vsnprintf returns the length the text would have had, so the position is held at size - 1
    // once a text is cut. With size 10, position 7 and n 5 the sum 12 becomes 9; later calls then
    // have one byte left, which takes only the terminator.
    if (n > 0) *at = *at + static_cast<size_t>(n) < size ? *at + static_cast<size_t>(n) : size - 1;
}

// Sound, history, temporary mark and web handler are dealt with before the level test near the
// end, so they take effect even when a stronger text keeps its place in the status line. Must run
// on the GUI thread; shown is never null.
void DTxSetStatusOnGui(DialogWords* dialog, const char* shown, uint32_t level) {
    if ((level & PCF_SL_ALERT) && !(dialog->flags & DF_WEB)) {
        uint32_t now = PCFStatusClock();
        // lastAlertTime 0 means no alert has sounded yet, which is why a clock reading of 0 is
        // stored as 1. The unsigned difference stays right when the tick count wraps: from
        // 0xFFFFFFF0 to 0x10 is 0x20 ticks.
        if (dialog->lastAlertTime == 0 || now - dialog->lastAlertTime >= PCF_ALERT_SPACING) {
            dialog->lastAlertTime = now ? now : 1;
            PlayAlertSound(Profile.wsnd, false, false);
        }
    }
    HWND status = dialog->statusWindow;
    if ((level & PCF_SL_HISTORY) && shown[0] && status) {
        char first[PCF_STATUS_TEXT_LIMIT + 1] = "";
        LRESULT count = SendMessageA(status, CB_GETCOUNT, 0, 0);
        // CB_GETLBTEXT takes no buffer size, so the length is asked first. An entry longer than
        // the buffer is not fetched; first then stays empty and the new text counts as different.
        if (count > 0 && SendMessageA(status, CB_GETLBTEXTLEN, 0, 0) <= PCF_STATUS_TEXT_LIMIT)
            SendMessageA(status, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(first));
        // The newest entry is at index 0, and a text equal to it is not entered again. An older
        // equal entry does not prevent a new one. In a full history the entry at the last allowed
        // index goes first, so the insertion brings the count back to PCF_STATUS_HISTORY and not
        // above it.
        if (count <= 0 || strcmp(first, shown) != 0) {
            if (count >= PCF_STATUS_HISTORY)
                SendMessageA(status, CB_DELETESTRING, PCF_STATUS_HISTORY - 1, 0);
            SendMessageA(status, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(shown));
        }
    }
    dialog->state &= ~DS_TEMP_STATUS;
    if (level & PCF_SL_TEMPORARY) {
        dialog->state |= DS_TEMP_STATUS;
        dialog->statusTime = static_cast<int32_t>(time(nullptr));
    }
    if ((dialog->flags & DF_WEB) && (level & (PCF_SL_ALERT | PCF_SL_STRONG | PCF_SL_WEB)) &&
        shown[0] && PCFWebStatusHandler)
        PCFWebStatusHandler(dialog, shown);
    if (!PCFStatusReplaces(dialog->statusLevel, level, shown[0] == '\0')) return;
    // The level is kept only together with a text that is really shown, since PCFStatusReplaces
    // weighs the next text against it.
    dialog->statusLevel = level;
    if (status) SetWindowTextA(status, shown);
}

// Works once per hiding: the flag is cleared with the first showing, so later calls leave the
// window as the user has it.
void DTxShowHidden(DialogWords* dialog) {
    if (!(dialog->state & DS_HIDDEN_UNTIL_STATUS)) return;
    dialog->state &= ~DS_HIDDEN_UNTIL_STATUS;
    if (dialog->window) ShowWindow(dialog->window, SW_SHOW);
}

// Routes a status in three ways: without a dialog to the location's last error, for a record
// without a window to the window it lives in, and otherwise to the dialog's own status line. The
// last two go directly on the GUI thread and as a posted heap copy from any other.
void DTxStatus(DialogWords* dialog, const char* text, Location* location, uint32_t level,
               bool showFirst) {
    if (!text) text = "";
    if (!dialog) {
        // Kept as the location's last text and shown in the main window, on the GUI thread.
        if (text[0] && location) {
            char cut[PCF_LOCATION_STATUS_LIMIT + 1];
            snprintf(cut, sizeof(cut), "%s", text);
            AccessShell.operationalError(cut, location, OPERR_LAST_ERROR);
        }
        return;
    }
    // A record without a window of its own passes its texts to the window it lives in, which
    // keeps its own status line: an empty text (a finished request's) has nothing to tell it.
    if ((dialog->flags & DF_NO_WINDOW) && !text[0]) return;
    char shown[PCF_STATUS_TEXT_LIMIT + 1];
    PCFFormatStatusText(dialog, text, location, shown, sizeof(shown));
    if (dialog->flags & DF_NO_WINDOW) {
        // SendMessageA returns only after the text has been handled, so the local buffer will do;
        // a posted text outlives this call and needs a heap copy.
        if (DTxOnGuiThread()) {
            if (dialog->window)
                SendMessageA(dialog->window, UM_ERROR_TEXT, 0, reinterpret_cast<LPARAM>(shown));
        } else {
            DTxPost(dialog->window, UM_STATUS_TEXT, 0, DTxCopy(shown));
        }
        return;
    }
    // A level posted from another thread may carry the wish to show the dialog first.
    if (level & PCF_STATUS_SHOW) {
        showFirst = true;
        // The show bit is a request and not part of the level; left in, it would be stored in
        // statusLevel.
        level &= ~static_cast<uint32_t>(PCF_STATUS_SHOW);
    }
    if (!DTxOnGuiThread()) {
        // Level and show request share the wParam, and PCFPostedStatus takes them apart again. An
        // empty text travels as a null pointer and becomes an empty text there.
        WPARAM w = level | (showFirst ? PCF_STATUS_SHOW : 0);
        DTxPost(dialog->window, UM_PCF_SET_STATUS, w, DTxCopy(shown));
        return;
    }
    if (showFirst) DTxShowHidden(dialog);
    DTxSetStatusOnGui(dialog, shown, level);
}

bool DTxIssues(const DialogTemplate* templ, int32_t command) {
    // The table ends at the entry with neither a command nor an action id; an entry with only one
    // of them does not end it. A template without a table issues nothing.
    for (const DialogAction* a = templ->actions; a && (a->command || a->actionId); ++a)
        if (a->command == command) return true;
    return false;
}

} // namespace

// The count of object lists showing an alarm (pcfdlg.h): raised by their filters, lowered by
// the list update and when a dialog goes; the main window sounds and flashes by it. GUI thread.
// (The blink flag and phase are the settings' word, cssettings.h.)
int32_t AlarmDialogCount = 0;

// The state bit ties each dialog to one count, so a second call for the same alarm changes nothing
// and the count does not fall twice.
void PCFClearDialogAlarm(DialogWords* dialog) {
    if (!dialog || !(dialog->state & DIALOG_STATE_ALARM)) return;
    dialog->state &= ~DIALOG_STATE_ALARM;
    if (AlarmDialogCount > 0) AlarmDialogCount--;
}

uint32_t (*PCFStatusClock)() = DTxTicks;
// While this is null, or the dialog has no definition, the debug title cannot report DLGINFO as
// the source of the columns.
const ListColumn* (*PCFDefinitionColumns)(const DialogDefinition* definition) = nullptr;
void (*PCFWebStatusHandler)(DialogWords* dialog, const char* text) = nullptr;
void (*PCFWebRefreshedHandler)(DialogWords* dialog) = nullptr;
void (*PCFWebClosedHandler)(DialogWords* dialog) = nullptr;

// Builds the title from left to right, cutting it at size, which must be at least 1. Locations QM1
// and QM2, the template title Queues and instance 2 give "QM1-QM2/Queues:2"; while side A waits it
// reads "QM1(waiting)-QM2/Queues:2". A first instance carries no number.
void PCFFormatDialogTitle(const DialogWords* dialog, const char* extra, bool debug, char* title,
                          size_t size) {
    size_t at = 0;
    title[0] = '\0';
    const Location* a = dialog->sideA.location;
    const Location* b = dialog->sideB.location;
    if (dialog->flags & DF_WEB) DTxAdd(title, size, &at, "HTTP:");
    if (a) {
        DTxAdd(title, size, &at, "%s", a->qmName);
        if (dialog->flags & DF_SEVERAL_QMGRS) DTxAdd(title, size, &at, "[Multi QMgr]");
        if (DTxWaiting(dialog->sideA)) DTxAdd(title, size, &at, "(waiting)");
    }
    if (b) {
        DTxAdd(title, size, &at, "-%s", b->qmName);
        if (DTxWaiting(dialog->sideB)) DTxAdd(title, size, &at, "(waiting)");
    }
    if (a || b) DTxAdd(title, size, &at, "/");
    const DialogTemplate* templ = dialog->templ;
    if (templ && templ->title) DTxAdd(title, size, &at, "%s", templ->title);
    if (dialog->instance > 1) DTxAdd(title, size, &at, ":%d", static_cast<int>(dialog->instance));
    if (dialog->refreshInterval) {
        char duration[64];
        UtilFormatDuration(duration, sizeof(duration), dialog->refreshInterval, 1);
        DTxAdd(title, size, &at, " (auto %s) ", duration);
    }
    if (extra && extra[0]) DTxAdd(title, size, &at, "%s", extra);
    if (debug) {
        DTxAdd(title, size, &at, " CmdLevel(%X) ",
               static_cast<unsigned>(dialog->sideA.mask[0] & 0xFFFF));
        if (templ && templ->listLayout) {
            const ListColumn* columns = dialog->sideA.columns;
            const ListColumn* saved = dialog->definition && PCFDefinitionColumns
                                          ? PCFDefinitionColumns(dialog->definition)
                                          : nullptr;
            // The source of the columns is told by comparing pointers, not contents: a copy equal
            // to the default columns still counts as LOCAL. The definition's columns are tested
            // before the template's.
            const char* which = !columns                                       ? "NULL"
                                : saved && columns == saved                    ? "DLGINFO"
                                : columns == templ->listLayout->defaultColumns ? "GLOBAL"
                                                                               : "LOCAL";
            DTxAdd(title, size, &at, "PCFLIST(%s)", which);
        }
        DTxAdd(title, size, &at, " UserList(%s)", dialog->sideA.columnsOwned ? "Yes" : "No");
    }
}

void PCFFormatStatusText(const DialogWords* dialog, const char* text, const Location* location,
                         char* shown, size_t size) {
    // An empty text gets no prefix, because DTxSetStatusOnGui recognises a cleared status by its
    // empty first character. The dialog must not be null; DTxStatus has dealt with that case
    // before it calls.
    bool prefixed = location && text[0] &&
                    ((dialog->flags & DF_SEVERAL_QMGRS) ||
                     (dialog->templ && (dialog->templ->flags & PCF_TF_COMPARE)));
    if (prefixed)
        snprintf(shown, size, "%s:%.200s", location->qmName, text);
    else
        snprintf(shown, size, "%.*s", PCF_STATUS_TEXT_LIMIT, text);
}

// A strong text withstands empty and weak texts, while a strong2 text withstands only weak2 ones
// and can be cleared by an empty text. A text with neither weak bit replaces both, and its level
// then becomes the one to beat.
bool PCFStatusReplaces(uint32_t shownLevel, uint32_t level, bool empty) {
    if ((shownLevel & PCF_SL_STRONG) && (empty || (level & PCF_SL_WEAK))) return false;
    if ((shownLevel & PCF_SL_STRONG2) && (level & PCF_SL_WEAK2)) return false;
    return true;
}

void PCFSetDialogTitle(DialogWords* dialog, const char* extra) {
    if (!dialog || (dialog->flags & DF_NO_WINDOW)) return;
    if (!DTxOnGuiThread()) {
        // Only the extra part is posted. PCFPostedTitle calls this function again on the GUI
        // thread, where the rest of the title is built from the dialog's fields as they are by
        // then.
        DTxPost(dialog->window, UM_PCF_SET_TITLE, 0, DTxCopy(extra));
        return;
    }
    char title[600];
    PCFFormatDialogTitle(dialog, extra, SwitchDebug != 0, title, sizeof(title));
    if (dialog->window) SetWindowTextA(dialog->window, title);
}

void PCFSetStatus(DialogWords* dialog, const char* text, Location* location, uint32_t level) {
    DTxStatus(dialog, text, location, level, false);
}

void PCFShowStatus(DialogWords* dialog, const char* text, Location* location, uint32_t level) {
    DTxStatus(dialog, text, location, level, true);
}

// Receiving end of UM_PCF_SET_TITLE: the text is a heap copy owned here, and it is freed even when
// the dialog is null.
void PCFPostedTitle(DialogWords* dialog, LPARAM text) {
    char* copy = reinterpret_cast<char*>(text);
    if (dialog) PCFSetDialogTitle(dialog, copy ? copy : "");
    if (copy) CSFreeMem(copy);
}

// Receiving end of UM_PCF_SET_STATUS. The text was formatted before it was posted, so it goes
// straight to DTxSetStatusOnGui; a way through PCFSetStatus would put the location's name in front
// a second time.
void PCFPostedStatus(DialogWords* dialog, WPARAM level, LPARAM text) {
    char* copy = reinterpret_cast<char*>(text);
    if (dialog && !(dialog->flags & DF_NO_WINDOW)) {
        if (level & PCF_STATUS_SHOW) DTxShowHidden(dialog);
        DTxSetStatusOnGui(dialog, copy ? copy : "",
                          static_cast<uint32_t>(level & ~PCF_STATUS_SHOW));
    }
    if (copy) CSFreeMem(copy);
}

namespace {

// Calls each for every open list of the location (none: the lists of no location) whose actions
// issue the command.
template <typename Each> void DTxEachList(int32_t command, Location* location, Each each) {
    // Off the GUI thread, each runs with the lock held and must not wait for the GUI thread, which
    // may itself need the lock to free a dialog. PCFSetStatus keeps to this, as it only posts from
    // there.
    bool gui = DTxOnGuiThread();
    // Dialogs are freed under lock 5: another thread walks the list only under it.
    if (!gui) CSLock(CS_LOCK_REPLIES);
    for (DialogWords* d = OpenDialogList; d; d = d->next) {
        // Only side A's location counts, so a list that has the location on side B alone is passed
        // over.
        if (d->sideA.location != location || !d->templ || !d->templ->listLayout) continue;
        if (!DTxIssues(d->templ, command)) continue;
        each(d);
    }
    if (!gui) CSUnlock(CS_LOCK_REPLIES);
}

} // namespace

void PCFMarkDialogsStale(int32_t command, Location* location) {
    DTxEachList(command, location, [](DialogWords* d) {
        // Callers may be on any thread, so the bit is set in one atomic step that leaves the other
        // state bits as they are.
        InterlockedOr(reinterpret_cast<volatile LONG*>(&d->state), static_cast<LONG>(DS_STALE));
    });
}

void PCFSetListsStatus(int32_t command, Location* location, const char* text, uint32_t level) {
    // The location goes along with the text so that a list over several queue managers can name
    // the one it came from.
    auto set = [&](DialogWords* d) { PCFSetStatus(d, text, location, level); };
    DTxEachList(command, location, set);
    // Lists of no location are told as well. With a null location the first pass has already
    // reached them, and a second would set the status twice.
    if (location) DTxEachList(command, nullptr, set);
}
