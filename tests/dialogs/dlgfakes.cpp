// The data of the dialog tables' neighbours that these tests set themselves: the union of the
// locations' platform/level masks (the location code's, which would bring the whole command
// engine with it).
#include "dlgfakes.h"

#include "lookup.h"
#include "pcfdlg.h"

uint32_t AllLevelMask[2] = {0, 0};

namespace {

// The command engine reaches the dialog tables, and the formatter the lookups, as in the
// program: in force for the whole test program.
const bool TablesInstalled = (PCFInstallAccessTables(), LookupInstallFapHooks(), true);

} // namespace
