// What the queue manager access reaches of the parts above it: the shell (operational errors,
// the debug window, the configuration reader, the location view, saved-definition requests),
// the network verification with the event monitoring, the object dialogs (their tables, the
// commands and replies of their records, their windows) and the message tools. Each is a table
// of functions with harmless defaults (nothing happens, or the answer of a part that is not
// there), so that the access libraries link and are tested on their own.
// Owner: the GUI thread. The shell fills every table (ShellInstallHooks) before the first
// window or thread exists; afterwards every thread only reads them. Tests install their fakes
// before their first test, and a test that changes a member puts it back (the defaults are
// AccessShellHooksDefaults() and so on).
#pragma once

#include <windows.h>
#include <cstdint>

#include "dlgrecord.h" // the dialog records and the types of the tables they are built from
#include "jxapi.h"

struct ReplyRouting;
struct TrunoParms;
struct PCFDataBlock;

// ---------------------------------------------------------------------------------------------
// The shell

// Routing of an operational error: a message box, the location's last error, its windows.
enum OperationalErrorRouting : int {
    OPERR_BOX = 0x1,
    OPERR_LAST_ERROR = 0x2,
    OPERR_WINDOWS = 0x4,
    OPERR_LOCATION = OPERR_LAST_ERROR | OPERR_WINDOWS,
};

struct AccessShellHooks {
    // Hands an operational error's text to the GUI thread, routed by flags; any thread.
    void (*operationalError)(const char* text, Location* location, int flags);
    // Dumps one command message into the debug window (sent 1 for a put, 0 for a message
    // read); callers test DebugWindow and DebugMessages first.
    void (*debugMessage)(Location* location, int sent, const JXMD* md, const void* data,
                         int32_t length);
    // Reads TARVO.CFG again (a configuration request on the put thread): 0, or non-zero when
    // it could not be read.
    int (*readConfigFile)(int mustExist);
    // Frees a location's DialogSettings tree with every record's filter texts and columns.
    void (*freeDialogSettings)(CSTreeNode** tree);
    // A saved-definition request of another copy of the program (the request processor).
    int (*dialogCommand)(ReplyRouting* routing, PCFMsgCursor* request, int32_t command);
    // The location view; each may be called on any thread. A location's update is shown with
    // the view's next batch.
    int (*viewAddLocation)(Location* location);
    int (*viewUpdateLocation)(Location* location);
    int (*viewBeginUpdate)();
    int (*viewEndUpdate)();
    int (*listRemoveLocation)(Location* location);
    int (*treeRemoveLocation)(Location* location);
};
extern AccessShellHooks AccessShell;
AccessShellHooks AccessShellHooksDefaults();

// ---------------------------------------------------------------------------------------------
// The network verification and the event monitoring

// Event console modes of consoleAdd (ConsoleAdd of the event monitoring).
enum ConsoleMode : int {
    CONSOLE_CUMULATIVE = 0,
    CONSOLE_HISTORY = 1,
    CONSOLE_REPLACE = 2,
    CONSOLE_REMOVE = 3,
};

struct AccessNetworkHooks {
    // Adds an event console entry. nameLength -1 counts the name; dateTime is the 16
    // characters of a put date and put time in UTC, or null for now; textLength -1 counts the
    // text. Returns 0, or 2071.
    int (*consoleAdd)(int nameLength, const char* name, int mode, Location* group, int32_t reason,
                      int32_t severityClass, const char* dateTime, int textLength,
                      const char* text);
    // Event and console requests of another copy of the program (the request processor).
    int (*eventCommand)(ReplyRouting* routing, PCFMsgCursor* request, int32_t command, int32_t now);
    int (*consoleCommand)(ReplyRouting* routing, PCFMsgCursor* request, int32_t command);
    // A location is freed: its event queues and its cluster tree go with it.
    void (*freeEventQueues)(Location* location);
    void (*freeClusterTree)(CSTreeNode** tree);
    // The background worker's hold on the locations while an analysis walks their caches:
    // true when the caller may change the tree now (then release it).
    bool (*tryHoldLocations)();
    void (*releaseLocations)();
    // Whether any of the location's event readers runs; and stopping them, true when any ran.
    bool (*eventReadersRunning)(Location* location);
    bool (*stopEventReaders)(Location* location);
    // A new analysis of the network or of one location's channels, while the network window
    // is open.
    int (*requestNetworkAnalysis)(int immediate, int force);
    int (*requestChannelAnalysis)(Location* location);
    // Queues a request record of size bytes (data its message) for the background worker, for
    // a location without a put thread of its own: 0, or the reason it was not queued.
    int32_t (*queueAnalyserRequest)(int32_t size, const void* record, void* data);
    // Whether the network window is open, and its main window (null while it is not open, or
    // not made yet).
    bool (*networkWindowOpen)();
    HWND (*networkWindow)();
};
extern AccessNetworkHooks AccessNetwork;
AccessNetworkHooks AccessNetworkHooksDefaults();

// ---------------------------------------------------------------------------------------------
// The object dialogs: the records of their static tables (pcftables.h) and the dialog record
// (dlgrecord.h) are this area's; the functions on them are the dialogs' own.

// The table lookups.
struct AccessDialogTableHooks {
    DialogTemplate* (*findDefByTitle)(const char* title);
    DialogTemplate* (*findDefByCommand)(int32_t command, int listsOnly);
    FieldEntry* (*findFieldDef)(uint32_t maskLow, uint32_t maskHigh, FieldEntry* fieldTable,
                                int32_t parameterId);
    ValueEntry* (*findValueEntry)(ValueEntry* valueTable, int32_t value);
    int (*matchFieldName)(DialogTemplate* templ, uint32_t maskLow, uint32_t maskHigh, int useDetail,
                          int includeNotApplicable, const char* name, const char* value,
                          int abbreviations, FieldEntry** fieldOut, AttributeDef** attributeOut,
                          ValueEntry** valueOut);
    bool (*rowApplies)(const uint32_t valid[2], const uint32_t excluded[2], uint32_t maskLow,
                       uint32_t maskHigh);
    char* (*valueListKeywords)(const void* integerListParm, AttributeDef* attribute, char* buffer,
                               size_t size);
    // The display text of a field (a buffer of PCF_FIELD_TEXT_ROOM bytes).
    const char* (*fieldText)(FieldEntry* field, ObjectRecord* record, int element, char* buffer);
    const char* (*getFieldText)(int32_t parameterId, DialogWords* dialog, char* buffer);
    void (*freeData)(DialogTemplate* templ, ObjectRecord* record, int freeRecord);
    void (*initAllDataSizes)();
};
extern AccessDialogTableHooks AccessDialogTables;
AccessDialogTableHooks AccessDialogTableHooksDefaults();

// Building a dialog's commands and acting on its choices.
struct AccessDialogCommandHooks {
    int (*buildCommand)(void* message, Location* location, void* requestOptions,
                        uint32_t dialogState, uint32_t dialogOptions, DialogTemplate* templ,
                        ListColumn* columns, DialogAction* action, ObjectRecord* record,
                        int32_t* elementCursor, int32_t* length, char* errorText, char* objectName);
    int (*buildSelectionCommand)(DialogAction* action, DialogWords* dialog, void* message,
                                 int32_t* cursor, Location** location, DialogTemplate* templ,
                                 int32_t* length, char* name, void* request);
    int (*buildSelectionListCommand)(DialogWords* dialog, DialogTemplate* templ,
                                     DialogAction* action, void** message, int32_t* length);
    int (*nextSelectedItem)(HWND list, int cursor);
    const char* (*findFieldText)(ListArea* area, int32_t parameterId, ListEntry* entry, char* out,
                                 size_t size);
    int (*fieldHwndData)(FieldEntry* field, int textLength, DialogWords* dialog, int remember,
                         ObjectRecord* record, int followOn, const char* text, int add);
    void (*checkValidLists)(DialogWords* dialog);
    int (*newFilter)(DialogWords* dialog, int flags);
    void (*setOption)(DialogWords* dialog, int id);
    int (*actionAllowed)(Location* location, DialogAction* action);
    void (*listDialog)(DialogWords* dialog, DialogAction* action);
    void (*dialogDialog)(DialogAction* action, DialogWords* dialog);
    int (*inquireDefaults)(Location* location, int restart);
};
extern AccessDialogCommandHooks AccessDialogCommands;
AccessDialogCommandHooks AccessDialogCommandHooksDefaults();

// Replies stored into a dialog and its status line and title.
struct AccessDialogReplyHooks {
    void (*setStatus)(DialogWords* dialog, const char* text, Location* location, uint32_t level);
    void (*showStatus)(DialogWords* dialog, const char* text, Location* location, uint32_t level);
    void (*setTitle)(DialogWords* dialog, const char* extra);
    int (*dialogReply)(DialogWords* dialog, ObjectRecord* record, Location* location,
                       DialogTemplate* templ, const void* reply, int32_t length);
    int (*addToListArea)(DialogWords* dialog, DialogSide* side, const void* messageId,
                         const void* reply, int32_t length);
    void (*listComplete)(DialogWords* dialog, DialogSide* side);
    void (*storeReplyInt)(DialogWords* dialog, int32_t value);
    void (*objectChanged)(Location* location, DialogAction* action, const char* objectName,
                          DialogWords* dialog);
};
extern AccessDialogReplyHooks AccessDialogReplies;
AccessDialogReplyHooks AccessDialogReplyHooksDefaults();

// The open dialogs as the location code and the script-command window reach them.
struct AccessDialogWindowHooks {
    // Posts the message to every open dialog (only those whose side A is the location, when
    // one is given).
    void (*postDialogs)(UINT message, Location* sideALocation);
    // Marks every open dialog with its panes for repainting.
    void (*invalidateDialogs)();
    // Closes every dialog that shows the location (GUI thread).
    void (*closeDialogsOf)(Location* location);
    // The script-command window: the open dialogs, a window's dialog, its data pane, and the
    // dialog window it is made from.
    DialogWords* (*firstDialog)();
    DialogWords* (*dialogOf)(HWND window);
    PCFDataBlock* (*dataBlockOf)(DialogWords* dialog);
    void (*dataRefresh)(DialogWords* dialog);
    void (*dataScrollTo)(DialogWords* dialog, int top);
    DialogWords* (*commandDialog)(HWND existingWindow, HWND ownerWindow, DialogWords* image,
                                  const uint32_t* mask);
    WNDPROC dialogWndProc;
};
extern AccessDialogWindowHooks AccessDialogWindows;
AccessDialogWindowHooks AccessDialogWindowHooksDefaults();

// ---------------------------------------------------------------------------------------------
// The message tools and the export

struct AccessToolHooks {
    // A list dialog's automatic export after its list completed, and the next time of a
    // location's scheduled export.
    void (*autoExport)(DialogWords* dialog);
    void (*autoExportNextTime)(Location* location);
    // The load/unload engine on a job block the put thread opened (qload.h).
    JXLONG (*trunoCheck)(TrunoParms* parms);
    JXLONG (*trunoRun)(TrunoParms* parms);
    // The message tool windows an object dialog's actions open.
    HWND (*showPutDialog)(Location* location, const char* queueName);
    HWND (*showPublishDialog)(Location* location, const char* stream, const char* topic);
    HWND (*showSyncDialog)(DialogWords* compareDialog);
    HWND (*showQueueLoadDialog)(Location* location, const char* queueName);
};
extern AccessToolHooks AccessTools;
AccessToolHooks AccessToolHooksDefaults();
