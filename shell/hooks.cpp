// The shell's wiring of the parts below it: each part publishes a table of what it must reach
// above itself, with harmless defaults, and the shell fills the tables here once, on the GUI
// thread, before the first window or thread exists. One function per part.
#include "shell.h"

#include "accesshooks.h"
#include "autoexport.h"
#include "cfgfile.h"
#include "event.h"
#include "lookup.h"
#include "msgtools.h"
#include "netanal.h"
#include "networker.h"
#include "pcfdlg.h"
#include "savedefs.h"
#include "truno.h"

namespace {

void InstallAccessHooks() {
    AccessShell = {
        .operationalError = PostOperationalError,
        .debugMessage = DebugShowMessage,
        .readConfigFile = ReadConfigFile,
        .freeDialogSettings = FreeDlgSettings,
        .dialogCommand = DialogCommand,
        .viewAddLocation = ViewAddLocation,
        .viewUpdateLocation = ViewUpdateLocation,
        .viewBeginUpdate = ViewBeginUpdate,
        .viewEndUpdate = ViewEndUpdate,
        .listRemoveLocation = ListRemoveLocation,
        .treeRemoveLocation = TreeRemoveLocation,
    };
    AccessNetwork = {
        .consoleAdd = ConsoleAdd,
        .eventCommand = EventCommand,
        .consoleCommand = ConsoleCommand,
        .freeEventQueues = EventFreeQueues,
        .freeClusterTree = NetFreeClusterTree,
        .tryHoldLocations = NetTryHoldLocations,
        .releaseLocations = NetReleaseLocations,
        .eventReadersRunning = EventReadersRunning,
        .stopEventReaders = EventStopReaders,
        .requestNetworkAnalysis = RequestNetworkAnalysis,
        .requestChannelAnalysis = RequestChannelAnalysis,
        .queueAnalyserRequest = AnalyserQueuePut,
        .networkWindowOpen = NetworkWindowOpen,
        .networkWindow = NetworkMainWindow,
    };
    PCFInstallAccessHooks();
    AccessTools = {
        .autoExport = ListAutoExport,
        .autoExportNextTime = AutoExportSetNextTime,
        .trunoCheck = TrunoCheckParms,
        .trunoRun = TrunoRun,
        .showPutDialog = ShowPutDialog,
        .showPublishDialog = ShowPublishDialog,
        .showSyncDialog = ShowSyncDialog,
        .showQueueLoadDialog = ShowQueueLoadDialog,
    };
}

void InstallFapHooks() {
    LookupInstallFapHooks();
}

void InstallDialogHooks() {}

void InstallNetworkHooks() {}

} // namespace

void ShellInstallHooks() {
    InstallAccessHooks();
    InstallFapHooks();
    InstallDialogHooks();
    InstallNetworkHooks();
}
