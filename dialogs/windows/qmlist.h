// The queue manager list pane of a dialog that lists one object kind from several queue
// managers (a template with PCF_TF_SEVERAL_QMGRS): the dialog's chain of sides and the container
// that shows it. GUI thread.
#pragma once

#include <windows.h>

#include "pcfdlg.h"

struct CntField;
struct CntControl;

// Rebuilds the chain of sides from the locations: one side per location whose level the
// template supports (or is not known yet), in name order; sides of locations that went leave
// the chain, their requests dropped and their entries taken from the list.
void PCFFillQmSides(DialogWords* dialog);
// Follows a change of the ticks: the several-queue-managers flag (entries carry their queue
// manager's name) and option ("&Refresh All").
void PCFQmSelectionChanged(DialogWords* dialog);
// Refills the container: one line per side whose location is its queue manager's primary one.
void PCFFillQmList(DialogWords* dialog);
// The cells of a line: the tick, and the status picture (a click refreshes that side alone).
int PCFQmCheckCell(HWND list, UINT code, CntField* field, CntControl* control);
int PCFQmStatusCell(HWND list, UINT code, CntField* field, CntControl* control);

// The window side: the container made as a pane of the dialog (true also when the template has
// none; false after a message box), the width it prefers (20 column units), its first showing
// or collapsing by the preference "Show QM list initially", the "Show Queue Manager List" (780)
// and "Reset Queue Manager List" (789) commands, the width the operator gave it (kept in
// QmListPaneWidth for the next showing), whether a side still stands in the chain, and the
// sides freed as the dialog closes.
bool PCFCreateQmList(DialogWords* dialog);
int PCFQmListPreferredWidth(const DialogWords* dialog);
void PCFQmListInitial(DialogWords* dialog);
void PCFQmListCommand(DialogWords* dialog, int id);
void PCFQmListResized(DialogWords* dialog, HWND pane, int width);
// The pane's minimum width for one showing or layout (0: none again).
void PCFQmListMinimumWidth(DialogWords* dialog, int width);
// The width the pane last had while shown, or 0 (GUI thread).
extern int32_t QmListPaneWidth;
bool PCFQmSideListed(const DialogWords* dialog, const DialogSide* side);
// The ticks and status pictures drawn again: a side's list was asked for or has ended.
void PCFQmListRepaint(DialogWords* dialog);
void PCFFreeQmSides(DialogWords* dialog);
