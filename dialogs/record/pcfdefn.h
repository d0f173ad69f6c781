// Object dialogs opened from saved dialog definitions, and the private template copy of a
// dialog whose template asks for one. GUI thread.
#pragma once

#include <windows.h>

#include "pcfdlg.h"

// The image's definition gives its template and, where its kind needs one, its location (a
// "<Prompt>" queue manager is asked for). 0, or 1 when it gives none (said on the status line,
// or the prompt was cancelled).
int ResolveDialogDefinition(DialogWords* image, HWND owner);
// The new dialog becomes its definition's open dialog (unless its queue manager was prompted
// for, or the definition has one), and the dialog leaves it when it goes.
void PCFDefinitionOpened(DialogWords* dialog);
void PCFDefinitionClosed(DialogWords* dialog);
// While the kind's settings load: the definition's placement (before the settings'), then its
// refresh, export and pane choices (over the settings').
void PCFDefinitionPlacement(DialogWords* dialog);
void PCFDefinitionSettings(DialogWords* dialog);
// When the window is first set up: the filter and object name of a list dialog, and after the
// first layout the minimised or maximised state.
void PCFDefinitionFields(DialogWords* dialog);
void PCFDefinitionShowState(DialogWords* dialog);
// A dialog made from a saved definition was moved or sized: while it shows normally, its window
// rectangle goes into the definition's state in force (under the monitor rule), unless the
// preference not to reflect changes into definitions is set; the lists of saved definitions are
// then stale. GUI thread.
void PCFStorePlacement(DialogWords* dialog);
// A template with the private-fields flag becomes a copy of its own, with its field table
// (0, or 1 when storage ran out); the copy goes with the dialog. The table is a block of its
// own (CSGetMem), so that a reply can replace it (PCFAdoptReplyFields).
int PCFMakePrivateTemplate(DialogWords* dialog);
void PCFFreePrivateTemplate(DialogWords* dialog);
