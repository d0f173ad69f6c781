// The tables through which the object dialogs reach the parts above them, with their defaults:
// until the shell installs the real calls no action runs, no menu or picture is shown, every
// command is allowed, nothing is saved and nothing is exported.
#include "dlghooks.h"

namespace {

constexpr DialogShellHooks SHELL_DEFAULTS = {
    .doAction = [](auto...) -> DialogWords* { return nullptr; },
    .locationMenu = [](auto...) { return 0; },
    .menuItemLine = [](auto...) { return -1; },
    .showPopupMenu = [](auto...) {},
    .isMenuAllowed = [](auto...) { return true; },
    .openerWindow = [](auto...) -> HWND { return nullptr; },
    .modelessAdd = [](auto...) -> ModelessEntry* { return nullptr; },
    .modelessRemove = [](auto...) {},
    .modelessFirst = [](auto...) -> ModelessEntry* { return nullptr; },
    .resourceBitmap = [](auto...) -> HBITMAP { return nullptr; },
    .showPrintDialog = [](auto...) { return 1; },
    .colourContainerPane = [](auto...) {},
    .defLock = [](auto...) {},
    .defUnlock = [](auto...) {},
    .defTypeFind = [](auto...) -> const DlgTypeRow* { return nullptr; },
    .defSetOpen = [](auto...) {},
    .defActiveState = [](auto...) -> const DialogState* { return nullptr; },
    .defSaveWindow = [](auto...) -> DialogDefinition* { return nullptr; },
    .mergeColumnFlags = [](auto...) {},
    .listAppendText = [](auto...) { return false; },
};

constexpr DialogToolHooks TOOL_DEFAULTS = {
    .exportDialog = [](auto...) {},
    .exportFillTypes = [](auto...) {},
    .exportGetType = [](auto...) { return false; },
    .exportSetExtension = [](auto...) {},
};

} // namespace

DialogShellHooks DialogShell = SHELL_DEFAULTS;
DialogToolHooks DialogTools = TOOL_DEFAULTS;

DialogShellHooks DialogShellHooksDefaults() {
    return SHELL_DEFAULTS;
}

DialogToolHooks DialogToolHooksDefaults() {
    return TOOL_DEFAULTS;
}
