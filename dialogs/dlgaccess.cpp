// What the command engine asks of the object dialogs on every command: whether the action may
// be issued for the location, and the clock by which a side's refresh is timed.
#include <ctime>

#include "authority.h"
#include "pcfdlg.h"
#include "pcftab.h"

int32_t (*PCFTickClock)() = [] { return static_cast<int32_t>(time(nullptr)); };

int PCFActionAllowed(Location* location, DialogAction* action) {
    if (!action) return 0;
    if (!IsMenuAllowed(action->actionId)) return 0;
    return PCFCommandAuthorised(location, action);
}
