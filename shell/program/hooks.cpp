// The shell's wiring of the parts below it: each part publishes a table of what it must reach
// above itself, with harmless defaults, and the shell fills the tables here once, on the GUI
// thread, before the first window or thread exists. One function per part.
#include "shell.h"

#include "accesshooks.h"
#include "apiex.h"
#include "authority.h"
#include "autoexport.h"
#include "cfgfile.h"
#include "colours.h"
#include "dlghooks.h"
#include "event.h"
#include "httpserve.h"
#include "locview.h"
#include "lookup.h"
#include "msgtools.h"
#include "netanal.h"
#include "nethooks.h"
#include "networker.h"
#include "pcfdlg.h"
#include "prefs.h"
#include "prf.h"
#include "printdlg.h"
#include "savedefs.h"
#include "truno.h"

namespace {

// Connects lower parts of the program to functions of the shell and of its sibling parts by
// storing function pointers in global hook tables. ShellInstallHooks is the only way in and runs
// the file-local installers one after another; some fill tables here, others call an installer
// that the part itself provides. Later calls go from a part through its table to the function
// named here, so the parts need not call the shell by name. The tables are written without a lock,
// so the installation has to be finished before another thread can read them.
void InstallAccessHooks() {
    AccessShell = {
        .operationalError = PostOperationalError,
        .debugMessage = DebugShowMessage,
        .readConfigFile = ReadConfigFile,
        .freeDialogSettings = FreeDlgSettings,
        .dialogCommand = DialogCommand,
        .viewAddLocation = ViewAddLocation,
        .viewUpdateLocation = ViewLocationChanged,
        .viewBeginUpdate = ViewBeginUpdate,
        .viewEndUpdate = ViewEndUpdate,
        .listRemoveLocation = ListRemoveLocation,
        .treeRemoveLocation = TreeRemoveLocation,
    };
    // The braces build a complete new table, so an entry left out here does not keep an earlier
    // value. Designated entries must follow the order in which the table declares its members, or
    // the code does not compile.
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

void InstallDialogHooks() {
    // The modelessFirst entry is a function because the head of ModelessList changes as dialogs
    // open and close; a pointer stored here would stay at the value it had during installation.
    DialogShell = {
        .doAction = DoAction,
        .locationMenu = LocationMenu,
        .menuItemLine = MenuItemLine,
        .showPopupMenu = ShowPopupMenu,
        .isMenuAllowed = IsMenuAllowed,
        .openerWindow = OpenerWindow,
        .modelessAdd = ModelessAdd,
        .modelessRemove = ModelessRemove,
        .modelessFirst = [] { return ModelessList; },
        .resourceBitmap = ResourceBitmap,
        .showPrintDialog = ShowPrintDialog,
        .colourContainerPane = ColourContainerPane,
        .defLock = DlgDefLock,
        .defUnlock = DlgDefUnlock,
        .defTypeFind = DlgTypeFind,
        .defSetOpen = DlgDefSetOpen,
        .defActiveState = DlgDefActiveState,
        .defSaveWindow = DlgDefSaveWindow,
        .mergeColumnFlags = MergeColumnFlags,
        .listAppendText = CfgListAppendText,
    };
    DialogTools = {
        .exportDialog = ExportDialog,
        .exportFillTypes = ExportFillTypes,
        .exportGetType = ExportGetType,
        .exportSetExtension = ExportSetExtension,
    };
}

void InstallNetworkHooks() {
    NetShell = {
        .formatCmdLevel = FormatCmdLevel,
        .queueIconIndex = QueueIconIndex,
        .channelIconIndex = ChannelIconIndex,
        .namelistIconIndex = NamelistIconIndex,
        .locationIconClass = LocationIconClass,
        .showPreferences = ShowPreferences,
        .openFilledDialog = OpenFilledDialog,
        .startHttpListener = HttpListenerStart,
    };
}

void InstallApiExHooks() {
    ApiExDoubleClickBrowses = DoubleClickBrowses;
}

void InstallHttpHooks() {
    // DebugAddLine can be called from any thread: off the GUI thread it posts the line to the main
    // window, and without a debug window it returns at once.
    HttpDebugLine = DebugAddLine;
}

} // namespace

void ShellInstallHooks() {
    InstallAccessHooks();
    InstallFapHooks();
    InstallDialogHooks();
    InstallNetworkHooks();
    InstallApiExHooks();
    InstallHttpHooks();
}
