// What the command engine asks of the object dialogs on every command: whether the action may
// be issued for the location (the clock by which a side's refresh is timed, PCFTickClock, is
// the dialog record's).
#include "dlghooks.h"
#include "pcfdlg.h"
#include "pcftab.h"

int PCFActionAllowed(Location* location, DialogAction* action) {
    if (!action) return 0;
    if (!DialogShell.isMenuAllowed(action->actionId)) return 0;
    return PCFCommandAuthorised(location, action);
}
