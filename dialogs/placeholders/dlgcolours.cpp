// Placeholder of the object dialogs' colouring until the dialog windows are built: no object
// dialog is ever open, so there are no panes to give brushes to.
#include "pcfdlg.h"

void PCFSetWindowsColours(DialogWords*) {}
