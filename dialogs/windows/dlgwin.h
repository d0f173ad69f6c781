// The object dialog windows among themselves: creation and freeing of the record (dlgcreate),
// the window procedure (dlgproc), settings, placement and layout (dlglayout), the child windows,
// menus and buttons (dlgchild) and the plain fields and list painting (dlgview). GUI thread.
#pragma once

#include <windows.h>

#include "dlgcore.h"
#include "pcfdlg.h"

struct DialogSettings;

// Window classes.
constexpr const char* PCF_DIALOG_CLASS = "TARVO_COMMAND";
constexpr const char* PCF_HIDDEN_CLASS = "TARVO_HIDDEN";
constexpr const char* PCF_LISTPANE_CLASS = "TARVO_LISTPANE";
constexpr const char* PCF_FIELDSPANE_CLASS = "TARVO_FIELDSPANE";
constexpr const char* PCF_FIELDS_CLASS = "PCFFields";

// The child window ids (PCF_ID_*) are dlgrecord.h's.

LRESULT CALLBACK PCFDialogWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK PCFListPaneProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK PCFFieldsPaneProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The record of a dialog window, or null.
DialogWords* PCFDialogOf(HWND window);
// The options new dialogs take their defaults from (dlgcreate.cpp; GUI thread).
extern uint32_t DefaultDialogOptions;
// True when the record is still among the open dialogs.
bool PCFDialogIsOpen(const DialogWords* dialog);
bool PCFIsListDialog(const DialogWords* dialog);

// The options word new dialogs start from (GUI thread).
extern uint32_t DefaultDialogOptions;

// Record lifecycle.
DialogWords* GetDialogWords(DialogWords* image, int existingWindow);
void FreeDialogWords(DialogWords* dialog);
// What the requests dropped had read of their answers: the replies, and the highest reply
// number among them.
struct PCFDroppedReplies {
    int32_t read;
    int32_t highest;
};
// Removes every pending request of the dialog (of one side, or all with null) under lock 5, so
// that no reply reaches the record or its window afterwards; with dropped, adds up what they
// had read.
void PCFPurgeRequests(DialogWords* dialog, DialogSide* side, PCFDroppedReplies* dropped = nullptr);

// Settings, placement and layout.
DialogSettings* PCFGetDlgInfo(DialogTemplate* templ, Location* location);
void PCFGetDialogProfile(DialogWords* dialog);
void PCFSetFontMetrics(DialogWords* dialog);
void PCFCalculateMaxSizes(DialogWords* dialog);
void GetDialogSize(DialogWords* dialog);
void PCFPositionDialog(DialogWords* dialog);
void PCFPositionDialogFields(DialogWords* dialog);
void PCFLayoutFieldsPane(DialogWords* dialog);
void PCFLayoutListPane(DialogWords* dialog);
// The rectangle of the placement pair in use (4 words).
int32_t* PCFPlacementInUse(DialogWords* dialog);

// The kind's settings were changed: the configuration is written at the end.
void PCFSettingsChanged();

// The "Auto Refresh Rate" window of a dialog (dlgrefresh): focused when open, else made.
void ShowAutoRefreshDialog(DialogWords* dialog);
extern SIZE AutoRefreshWindowSize; // of the last one, for the next; GUI thread

// The title bands (dlgtitlewnd): their procedure put in place with a tooltip tool, and the
// painting of a band's cells.
void PCFSubclassTitle(DialogWords* dialog, HWND title);
void PCFPaintTitle(DialogWords* dialog, const DRAWITEMSTRUCT* item);

// The options and choices of the menus (dlgoption).
int PCFCheckBrowsable(DialogWords* dialog);
// The list's first selected entry (its side gives the location an action works on), or null.
ListEntry* PCFFirstSelectedEntry(DialogWords* dialog);
void PCFListDoubleClick(DialogWords* dialog);
void PCFStepMessage(DialogWords* dialog, bool previous);
void PCFMakeFilterDefault(DialogWords* dialog);
extern uint32_t DefaultDialogOptions; // GUI thread
// Set when the program's icon changed: the next dialog made gives the dialog class the icon.
extern bool DialogClassIconPending; // GUI thread

// Child windows, menus and buttons.
int PCFCreateDialogFields(DialogWords* dialog);
void PCFSetMenuTexts(DialogWords* dialog);
const char* PCFActionLabel(DialogAction* action, DialogWords* dialog, char* buffer, size_t size);
// The menu and toolbar of a dialog go with it.
void PCFDestroyDialogFields(DialogWords* dialog);

// The views of a dialog's data: the fields pane's lines from the record (fldpane), the list's
// lines from its list area.
void PCFRefreshFieldsView(DialogWords* dialog);
void PCFRefreshListView(DialogWords* dialog);
// The text of list line index (-1 the titles) into buffer; its length, or -1.
int PCFListLineText(DialogWords* dialog, int index, char* buffer, int size);
int PCFListCellWidths(DialogWords* dialog, int index, char* buffer, int size);
void PCFDrawListItem(DialogWords* dialog, const DRAWITEMSTRUCT* item);
