// The shell's wiring of the lower parts, for every test and benchmark that runs program code:
// as the program does first thing in TarvoMain, the tables are filled before anything runs.
// The tables are constant-initialised, so filling them while the test program starts is safe.
#include "shell.h"

namespace {

const bool ProgramHooksInstalled = (ShellInstallHooks(), true);

} // namespace
