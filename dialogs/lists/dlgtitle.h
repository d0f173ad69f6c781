// The title and the status line of object dialogs: both may be set from any thread; off the
// GUI thread a heap copy of the text is posted to the dialog window, which hands it back here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pcfdlg.h"

// Status levels (bits of the level argument of PCFSetStatus).
enum : uint32_t {
    PCF_SL_HISTORY = 0x1,   // also into the status history
    PCF_SL_TEMPORARY = 0x2, // cleared by the tick after a while
    PCF_SL_ALERT = 0x4,     // the warning sound plays
    PCF_SL_WEAK = 0x10,     // does not replace a shown PCF_SL_STRONG text
    PCF_SL_STRONG = 0x20,   // stays against empty and PCF_SL_WEAK texts
    PCF_SL_WEAK2 = 0x40,    // does not replace a shown PCF_SL_STRONG2 text
    PCF_SL_STRONG2 = 0x80,  // stays against PCF_SL_WEAK2 texts
    PCF_SL_WEB = 0x100,     // a web dialog answers its clients with it
};
// The wParam bit of UM_PCF_SET_STATUS that asks for a hidden dialog to be shown first.
constexpr WPARAM PCF_STATUS_SHOW = 0x80000000u;

// Entries the status history keeps; texts the status line holds.
constexpr int PCF_STATUS_HISTORY = 30;
constexpr int PCF_STATUS_TEXT_LIMIT = 749;
constexpr int PCF_LOCATION_STATUS_LIMIT = 249;
// The least time between two alert sounds of the status lines, in milliseconds.
constexpr uint32_t PCF_ALERT_SPACING = 2000;

// The column list a saved dialog definition keeps, or null; set by the saved definitions (the
// debug title then tells the definition's list from the others). GUI thread.
extern const ListColumn* (*PCFDefinitionColumns)(const DialogDefinition* definition);

// The dialog's filter alarm (state bit 0x80) ends: the program's alarm count goes down with it.
constexpr uint32_t DIALOG_STATE_ALARM = 0x80;
void PCFClearDialogAlarm(DialogWords* dialog);

// The title of a dialog with the extra text (" waiting..." while a command is out).
void PCFFormatDialogTitle(const DialogWords* dialog, const char* extra, bool debug, char* title,
                          size_t size);
// The status text as shown: the queue manager's name before it where the dialog shows several.
void PCFFormatStatusText(const DialogWords* dialog, const char* text, const Location* location,
                         char* shown, size_t size);
// Whether a text of a level replaces the shown text of the shown level.
bool PCFStatusReplaces(uint32_t shownLevel, uint32_t level, bool empty);

// The window side of UM_PCF_SET_TITLE and UM_PCF_SET_STATUS: the posted text is applied and
// freed.
void PCFPostedTitle(DialogWords* dialog, LPARAM text);
void PCFPostedStatus(DialogWords* dialog, WPARAM level, LPARAM text);

// The clock of the alert spacing (milliseconds); tests set their own.
extern uint32_t (*PCFStatusClock)();
// The web listener's hand-over of a status text (set by the listener when it runs; null
// without one).
extern void (*PCFWebStatusHandler)(DialogWords* dialog, const char* text);
// The same for a web dialog whose list was refreshed, and one that is being freed.
extern void (*PCFWebRefreshedHandler)(DialogWords* dialog);
extern void (*PCFWebClosedHandler)(DialogWords* dialog);
