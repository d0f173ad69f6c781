// The data of the dialog tables' neighbours that these tests set themselves: the union of the
// locations' platform/level masks (the location code's, which would bring the whole command
// engine with it). And the dialog tables' own lookups in the command engine's table, as the
// program has them: the script conversion and the reply parsing these tests run read the
// tables through it. Filled while the test program starts (the table is constant-initialised).
#include "dlgfakes.h"

#include "pcftab.h"

uint32_t AllLevelMask[2] = {0, 0};

namespace {

const bool AccessTablesInstalled = (PCFInstallAccessTables(), true);

} // namespace
