// The shell's wiring of the parts below it: each part publishes a table of what it must reach
// above itself, with harmless defaults, and the shell fills the tables here once, on the GUI
// thread, before the first window or thread exists. One function per part.
#include "shell.h"

namespace {

void InstallAccessHooks() {}

void InstallFapHooks() {}

void InstallDialogHooks() {}

void InstallNetworkHooks() {}

} // namespace

void ShellInstallHooks() {
    InstallAccessHooks();
    InstallFapHooks();
    InstallDialogHooks();
    InstallNetworkHooks();
}
