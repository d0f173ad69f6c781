// The tables through which the queue manager access reaches the parts above it, with their
// defaults: until the shell installs the real calls nothing happens, a request is refused as
// by a part that is not there, and nothing holds the locations.
#include "accesshooks.h"

#include "csdate.h"

#include "dlgrecord.h"

namespace {

// A window procedure is not a lambda's calling convention: the one default that needs a name.
LRESULT CALLBACK NoDialogWndProc(HWND, UINT, WPARAM, LPARAM) {
    // Answers 0 to every message without passing it to DefWindowProc. A 0 for WM_NCCREATE makes
    // CreateWindowEx fail, so no window comes into being with this procedure.
    return 0;
}

// The captureless generic lambdas take their parameters from the member's pointer type, but the
// return type must match exactly, hence the explicit ones further down. A member left out of such
// a list becomes a null pointer, so a new hook needs its default here, in declaration order.
// readConfigFile's 0 reads as success.
constexpr AccessShellHooks SHELL_DEFAULTS = {
    .operationalError = [](auto...) {},
    .debugMessage = [](auto...) {},
    .readConfigFile = [](auto...) { return 0; },
    .freeDialogSettings = [](auto...) {},
    .dialogCommand = [](auto...) { return 0; },
    .viewAddLocation = [](auto...) { return 0; },
    .viewUpdateLocation = [](auto...) { return 0; },
    .viewBeginUpdate = [](auto...) { return 0; },
    .viewEndUpdate = [](auto...) { return 0; },
    .listRemoveLocation = [](auto...) { return 0; },
    .treeRemoveLocation = [](auto...) { return 0; },
};

// tryHoldLocations grants the hold, since no worker walks the caches; a refusal would keep callers
// from changing the tree. stopEventReaders says false because none ran. queueAnalyserRequest
// returns a reason, so the caller learns that its record was not queued.
constexpr AccessNetworkHooks NETWORK_DEFAULTS = {
    .consoleAdd = [](auto...) { return 0; },
    .eventCommand = [](auto...) { return 0; },
    .consoleCommand = [](auto...) { return 0; },
    .freeEventQueues = [](auto...) {},
    .freeClusterTree = [](auto...) {},
    .tryHoldLocations = [](auto...) { return true; },
    .releaseLocations = [](auto...) {},
    .eventReadersRunning = [](auto...) { return false; },
    .stopEventReaders = [](auto...) { return false; },
    .requestNetworkAnalysis = [](auto...) { return 0; },
    .requestChannelAnalysis = [](auto...) { return 0; },
    .queueAnalyserRequest = [](auto...) -> int32_t { return JXRC_Q_MGR_NOT_AVAILABLE; },
    .networkWindowOpen = [](auto...) { return false; },
    .networkWindow = [](auto...) -> HWND { return nullptr; },
};

// matchFieldName leaves its out parameters unwritten, so its 0 is all a caller may go by.
// fieldText returns a literal and does not touch the caller's buffer: use the returned pointer,
// not the buffer. getFieldText can return null, unlike fieldText.
constexpr AccessDialogTableHooks DIALOG_TABLE_DEFAULTS = {
    .findDefByTitle = [](auto...) -> DialogTemplate* { return nullptr; },
    .findDefByCommand = [](auto...) -> DialogTemplate* { return nullptr; },
    .findFieldDef = [](auto...) -> FieldEntry* { return nullptr; },
    .findValueEntry = [](auto...) -> ValueEntry* { return nullptr; },
    .matchFieldName = [](auto...) { return 0; },
    .rowApplies = [](auto...) { return false; },
    .valueListKeywords = [](auto...) -> char* { return nullptr; },
    .fieldText = [](auto...) -> const char* { return ""; },
    .getFieldText = [](auto...) -> const char* { return nullptr; },
    .freeData = [](auto...) {},
    .initAllDataSizes = [](auto...) {},
};

// nextSelectedItem returns -1 because 0 could be the index of a row. The build functions return 0
// without writing the message, length or error text.
constexpr AccessDialogCommandHooks DIALOG_COMMAND_DEFAULTS = {
    .buildCommand = [](auto...) { return 0; },
    .buildSelectionCommand = [](auto...) { return 0; },
    .buildSelectionListCommand = [](auto...) { return 0; },
    .nextSelectedItem = [](auto...) { return -1; },
    .findFieldText = [](auto...) -> const char* { return nullptr; },
    .fieldHwndData = [](auto...) { return 0; },
    .checkValidLists = [](auto...) {},
    .newFilter = [](auto...) { return 0; },
    .setOption = [](auto...) {},
    .actionAllowed = [](auto...) { return 0; },
    .listDialog = [](auto...) {},
    .dialogDialog = [](auto...) {},
    .inquireDefaults = [](auto...) { return 0; },
};

// Replies and status texts are dropped here: nothing is stored in the dialog or its record.
constexpr AccessDialogReplyHooks DIALOG_REPLY_DEFAULTS = {
    .setStatus = [](auto...) {},
    .showStatus = [](auto...) {},
    .setTitle = [](auto...) {},
    .dialogReply = [](auto...) { return 0; },
    .addToListArea = [](auto...) { return 0; },
    .listComplete = [](auto...) {},
    .storeReplyInt = [](auto...) {},
    .objectChanged = [](auto...) {},
};

// A null from firstDialog means that no dialog is open, so a walk over the dialogs ends before it
// starts.
constexpr AccessDialogWindowHooks DIALOG_WINDOW_DEFAULTS = {
    .postDialogs = [](auto...) {},
    .invalidateDialogs = [](auto...) {},
    .closeDialogsOf = [](auto...) {},
    .firstDialog = [](auto...) -> DialogWords* { return nullptr; },
    .dialogOf = [](auto...) -> DialogWords* { return nullptr; },
    .dataBlockOf = [](auto...) -> PCFDataBlock* { return nullptr; },
    .dataRefresh = [](auto...) {},
    .dataScrollTo = [](auto...) {},
    .commandDialog = [](auto...) -> DialogWords* { return nullptr; },
    .dialogWndProc = NoDialogWndProc,
};

// The check and the run refuse with the same reason, so a job fails alike whichever is called
// first. A null window handle means that no tool window was opened.
constexpr AccessToolHooks TOOL_DEFAULTS = {
    .autoExport = [](auto...) {},
    .autoExportNextTime = [](auto...) {},
    .trunoCheck = [](auto...) -> JXLONG { return JXRC_Q_MGR_NOT_AVAILABLE; },
    .trunoRun = [](auto...) -> JXLONG { return JXRC_Q_MGR_NOT_AVAILABLE; },
    .showPutDialog = [](auto...) -> HWND { return nullptr; },
    .showPublishDialog = [](auto...) -> HWND { return nullptr; },
    .showSyncDialog = [](auto...) -> HWND { return nullptr; },
    .showQueueLoadDialog = [](auto...) -> HWND { return nullptr; },
};

} // namespace

// These are writable copies, filled from compile-time constants, so they hold callable functions
// even before other static objects are constructed. Installing hooks changes the copy and leaves
// the constant as it was. There is no lock, so changes must be over before other threads read
// them.
AccessShellHooks AccessShell = SHELL_DEFAULTS;
AccessNetworkHooks AccessNetwork = NETWORK_DEFAULTS;
AccessDialogTableHooks AccessDialogTables = DIALOG_TABLE_DEFAULTS;
AccessDialogCommandHooks AccessDialogCommands = DIALOG_COMMAND_DEFAULTS;
AccessDialogReplyHooks AccessDialogReplies = DIALOG_REPLY_DEFAULTS;
AccessDialogWindowHooks AccessDialogWindows = DIALOG_WINDOW_DEFAULTS;
AccessToolHooks AccessTools = TOOL_DEFAULTS;

// A replaceable pointer like the hooks, but outside their tables, so the functions below do not
// restore it. The default reads the time anew on each call and narrows it to 32 bits.
int32_t (*PCFTickClock)() = [] { return static_cast<int32_t>(CSTimeNow()); };

// Returns the constant by value, not the current AccessShell, so it gives the defaults whatever
// has been installed since.
AccessShellHooks AccessShellHooksDefaults() {
    return SHELL_DEFAULTS;
}

AccessNetworkHooks AccessNetworkHooksDefaults() {
    return NETWORK_DEFAULTS;
}

AccessDialogTableHooks AccessDialogTableHooksDefaults() {
    return DIALOG_TABLE_DEFAULTS;
}

AccessDialogCommandHooks AccessDialogCommandHooksDefaults() {
    return DIALOG_COMMAND_DEFAULTS;
}

AccessDialogReplyHooks AccessDialogReplyHooksDefaults() {
    return DIALOG_REPLY_DEFAULTS;
}

AccessDialogWindowHooks AccessDialogWindowHooksDefaults() {
    return DIALOG_WINDOW_DEFAULTS;
}

// Assigning the whole result to AccessTools also removes other fakes installed there; to put one
// hook back, copy just that member, as in AccessTools.trunoRun =
// AccessToolHooksDefaults().trunoRun.
AccessToolHooks AccessToolHooksDefaults() {
    return TOOL_DEFAULTS;
}
