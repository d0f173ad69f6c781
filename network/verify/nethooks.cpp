// The table through which the network window reaches the shell, with its defaults: until the
// shell installs the real calls no level is written, every object shows the first picture,
// and nothing is opened or started.
#include "nethooks.h"

namespace {

constexpr NetShellHooks SHELL_DEFAULTS = {
    .formatCmdLevel = [](auto, char* buffer, size_t size, auto) {
        if (size) buffer[0] = 0;
    },
    .queueIconIndex = [](auto...) { return 0; },
    .channelIconIndex = [](auto...) { return 0; },
    .namelistIconIndex = [](auto...) { return 0; },
    .locationIconClass = [](auto...) -> uint16_t { return 0; },
    .showPreferences = [](auto...) -> HWND { return nullptr; },
    .openFilledDialog = [](auto...) -> DialogWords* { return nullptr; },
    .startHttpListener = [](auto...) {},
};

} // namespace

NetShellHooks NetShell = SHELL_DEFAULTS;

NetShellHooks NetShellHooksDefaults() {
    return SHELL_DEFAULTS;
}
