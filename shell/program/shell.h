// The program itself: start-up in three stages, the main window with its status line, menus,
// accelerators and one-second timer, the actions with their authority test, the modeless
// windows, operational errors from any thread, and the ordered shutdown.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <cstdint>
#include <cstdio>

#include "accesshooks.h"
#include "authority.h"
#include "csmem.h"
#include "csmessages.h"
#include "csprofile.h"
#include "cssettings.h"
#include "dlghooks.h"
#include "jxcd.h"
#include "jxthread.h"
#include "locinfo.h"
#include "location.h"

struct DialogWords;

// ---------------------------------------------------------------------------------------------
// Program-wide values (GUI thread unless stated)

// The window a new window without a stored place opens beside: ActiveWindow, else the main
// window.
HWND OpenerWindow();
// A 16 x 16 picture of the program's (a bitmap resource) at x, y, its top-left colour letting
// what is below show through; false when there is no such picture.
bool DrawResourcePicture(HDC dc, int x, int y, int id);
// The box of a check list item at x, y (16 x 16), with the tick in it when ticked.
void DrawTickBox(HDC dc, int x, int y, bool ticked);
// MainWindow, ProgramState with its bits, ConfigPath, StatusLine, ActiveWindow, DataFont,
// DebugTitleHold, LocationPopup and the debug window's values are cssettings.h's.
extern int LoopEnded;       // 1 once the message loop has ended
extern int32_t StartTime;   // seconds since 1970 at entry
extern HMENU MainMenu;      // "TARVOMenu"
extern HACCEL MainAccelerators;
extern int32_t TimerTicks; // starts at 7
extern int32_t LocationAlarmCount;
// The object dialog flag of a record that serves a window other than an object dialog (the
// script-command window): its status texts go to that window as UM_ERROR_TEXT, or posted as
// UM_STATUS_TEXT from other threads.
constexpr uint32_t DIALOG_NO_OWN_WINDOW = 0x2;

constexpr UINT_PTR MAIN_TIMER = 5;
// The location view's: the notices one take left wait for it (after input and painting).
constexpr UINT_PTR VIEW_NOTICE_TIMER = 6;

// The window messages are csmessages.h's. The room of UM_GET_MENU_ITEM's buffer:
constexpr size_t MENU_ITEM_ROOM = 400;

// ---------------------------------------------------------------------------------------------
// Start-up, the loop and shutdown (startup.cpp)

// The whole program: WinMain's body.
int TarvoMain(HINSTANCE instance, int argc, char** argv);
// Fills the tables through which the parts below the shell reach the shell and one another
// (hooks.cpp). TarvoMain calls it first, before any window or thread exists; a test that runs
// program code calls it before its first test.
void ShellInstallHooks();
// Stage 2 and stage 3 of start-up, run by the main window.
void StartupStage2();
void StartupStage3();
// One message as the message loop takes it: the modeless windows' dialog keys, the main
// window's accelerators (for the main window and its children; for any window only those of
// the network window's panes), the dialog keys of the window activated last when it is not
// the main window, then the dispatch.
void HandleLoopMessage(MSG* msg);
// Loads "TARVOACCEL" as MainAccelerators, with the part of it that any window may use.
void LoadMainAccelerators(HINSTANCE instance);
// The close request (WM_CLOSE, Exit): may decline.
void MainClose();
// Recomputes the screen rectangles.
void ScreenLayout();
void ForceMonitorCount(int count);
// Moves every open object dialog to the place remembered for it on the monitors in use: the
// place of the saved definition it was opened from, else the one of its kind.
void ReplaceOpenDialogs();
// Option -X. Returns 0, or 1 when the export failed (reported).
int ExportLocations();
// One line of the export: three quoted fields, embedded quotes doubled.
void ExportLocationLine(Location* location, FILE* out, char separator);
// The Help command.
void ShowHelp();
// How Help opens the document (the shell's own call; tests put a recorder in its place).
extern HINSTANCE(WINAPI* HelpShellExecute)(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, INT);
// Option -M ("qm,command"): opens the queue manager's script-command window with the command
// in its entry field; a malformed value, an unknown queue manager or a window that does not
// open is reported as a parameter error.
void RunScriptCommandOption(const char* value);
// Stage 1 removes the debug items the switches do not ask for; stage 3 the commands the
// authorities file removes, with the popups and separators left without items.
void PruneDebugMenus(HMENU menu);
void PruneDisabledCommands(HMENU menu);
// The bitmap of a resource id 501 to 552, or null.
HBITMAP ResourceBitmap(int id);

// How long the program waits at most, after the loop, for every location's threads to end
// before it frees them (a forced quit may leave them running).
constexpr DWORD LOCATION_END_WAIT_MS = 10000;
// Asks every location to disconnect and pumps until every thread ended or the time is up;
// true when none still runs.
bool WaitForLocationThreads(DWORD limitMs);

// ---------------------------------------------------------------------------------------------
// The main window (mainwnd.cpp)

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void ShowStatusText(int force);
// One timer tick (exposed for the tests, which drive it on their own clock).
void MainTimerTick();
// The -d title: the active window, the requests waiting for replies, the storage counters and
// the scheduled export wake-up time (0: "None").
void DebugTitleText(char* text, size_t size, HWND active, int pending, const CSMemStatsRec& mem,
                    int32_t exportWakeUp);
// The text the status line shows for these counts: while locations are still connecting (and
// none is in error), which ones.
void StatusLineText(char* text, size_t size, int ending, int connected, const char* names,
                    int total, int errors, int monitoring, int connecting = 0,
                    const char* connectingNames = nullptr);

// ---------------------------------------------------------------------------------------------
// Actions, modeless windows and operational errors (actions.cpp)

// The item kinds of the view and of object records handed over.
enum ViewItemKind : uint16_t {
    ITEM_LOCATION = 1,
    ITEM_QUEUE = 2,
    ITEM_CHANNEL = 3,
    ITEM_PROCESS = 4,
    ITEM_NAMELIST = 5,
    ITEM_TOPIC = 6,
};

struct ActionRow {
    int32_t command;
    const AuthorityMask* required; // null: nothing required
    const char* templateTitle;
};
// The row of the command, or null.
const ActionRow* FindActionRow(int32_t command);
int ActionRowCount();

// What DoAction would do for a command on a location, for the menus and the tests: 0 allowed;
// else the refusal: 1 disabled by "nomenu_", 2 the authority test failed, 3 the location's
// commands are disabled (the warning sound), 4 no location where one is needed.
enum ActionRefusal {
    ACTION_ALLOWED,
    ACTION_MENU_REMOVED,
    ACTION_NOT_AUTHORISED,
    ACTION_NO_COMMANDS,
    ACTION_NO_LOCATION
};
int ActionCheck(int32_t command, Location* location);
// The authority a location-level command needs (keyword masks of the menus), or null.
const AuthorityMask* ActionLocationAuthority(int32_t command);

// Runs a command on an item (a view item, or null) or a location.
DialogWords* DoAction(void* item, Location* location, int32_t command);
bool DoubleClickBrowses();
// Opens a new dialog of a command for a location with fields given by parameter id as if typed,
// and refreshes it; null when the authorities refuse the command or the dialog does not open.
DialogWords* OpenFilledDialog(Location* location, int32_t command, const DialogFieldValue* fields,
                              int count);
HWND FindActionWindow(DialogWords** dialog, int32_t command, Location* location);

extern ModelessEntry* ModelessList; // GUI thread
ModelessEntry* ModelessAdd(HWND window, int dialogKeys, Location* location, Location* owner2);
void ModelessRemove(HWND window);

// The location settings window (locsetwnd.cpp): the settings of a location, or with a null
// location an "Add Location" window, empty or filled from source. GUI thread.
LRESULT CALLBACK RtabProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
HWND OpenLocationSettings(Location* location, Location* source);

// A location's client channel definition (locclient.cpp). A new record of the "Client Channel
// Definition" template for a client connection over TCP/IP, with the channel name and the
// connection name when given; null when storage runs out.
ObjectRecord* NewClientChannel(const char* channel, const char* connection);
// A record of its own with the source's values (null for no source, or without storage).
ObjectRecord* CopyClientChannel(ObjectRecord* source);
// Frees the record (its secrets wiped) and clears the pointer.
void FreeClientChannel(ObjectRecord** record);
// Opens the object dialog of the location's client channel definition (a new record for a
// client connection over TCP/IP when it has none), or gives the open one the focus.
void OpenClientChannelDialog(Location* location);
// The dialog's close callback: a record left without a channel name is dropped, and the
// location's settings window shows the change.
void CfgClient(DialogWords* request);
// Closes the location's open client channel dialog, at once.
void CloseClientChannelDialog(Location* location);
// The open dialog of a working location belongs to the location made from it.
void MoveClientChannelDialog(Location* from, Location* to);

struct OperationalErrorBlock {
    Location* location;
    int32_t flags;
    char text[1];
};
void PostOperationalError(const char* text, Location* location, int flags);
void ShowOperationalError(OperationalErrorBlock* block);
// UM_PEER_NOTICE of the main window (ownreq.h): acts on the notice and frees its block.
void PeerNoticeTaken(WPARAM kind, LPARAM block);
// Tells the operator plainly that a feature is not part of this build.
void ShowNotAvailable(const char* feature);

// ---------------------------------------------------------------------------------------------
// Menus and the command usage table (menus.cpp)

struct LocationMenuUsage {
    uint16_t kinds;
    uint32_t valid[2];
    uint32_t excluded[2];
    const AuthorityMask* required;
    int32_t commandFlag;
    int32_t listFlag;
    int32_t command;
    int32_t bitmap;
    const char* text;
    int32_t lastUse;
    int32_t averageInterval;
    int32_t rank;
    int32_t eligible;
    int32_t shown;
};
constexpr int USAGE_ROWS = 60;
extern LocationMenuUsage UsageTable[USAGE_ROWS];

// Records one use at the time now (the clock of the tests; 0 takes the system's).
void UsageRecord(int32_t command, int32_t now = 0);
// The table in the profile: UsageWrite writes its "MNU:" groups; UsageRestore gives the row
// with the command id its last use and average interval (1 when no row has the id).
void UsageWrite(FILE* out);
int UsageRestore(int32_t commandId, int32_t lastUse, int32_t averageInterval);
int LocationMenu(void* item, HWND owner, int mode, HMENU menu, int useGivenItem);
void MainMenuInit();
void BuildWindowMenu(HMENU menu);
void FillDefaultListsMenu(HMENU menu);
void ActivateWindowItem(int32_t command, HWND window);
void ShowPopupMenu(POINT screenPoint, HWND clicked);
int PruneMenu(HMENU menu);
void DeleteTopMenu(int position);
// UM_GET_MENU_ITEM of the main window.
LRESULT MenuItemText(WPARAM place, char* buffer);
// The item at the position of the menu as one line for a reader outside the program, the
// same for every menu the program reads back:
// "depth<TAB>id<TAB>marks<TAB>bitmap<TAB>items<TAB>text" with the depth given, the item's id
// (-1 for a popup), the marks S separator, P popup, G grey, C checked, B a bitmap, the
// resource id of its bitmap (501 to 552) or 0, the items of its popup or -1. Answers the
// line's length (cut to room - 1), or -1 without such an item.
int MenuItemLine(HMENU menu, int position, int depth, char* buffer, size_t room);
// True when a row applies to a location's platform/level mask.
bool UsageMaskAccepts(const LocationMenuUsage* row, const uint32_t mask[2]);
extern int WindowMenuPosition;
extern int ViewMenuPosition;

// ---------------------------------------------------------------------------------------------
// The location view (locview.cpp)

extern HWND LocationView; // the view window, child 10 of the main window, or null
// The location records' changes to the view (AccessShell's view members); each may be called
// on any thread.
int ViewAddLocation(Location* location);
int ViewUpdateLocation(Location* location);
// The access layer's word that a location changed, from any thread (its view hook): the entry
// is redrawn with the next take of the view's notices, with what else changed meanwhile.
int ViewLocationChanged(Location* location);
int ViewBeginUpdate();
int ViewEndUpdate();
int TreeRemoveLocation(Location* location);
int ListRemoveLocation(Location* location);
HWND CreateLocationView(HWND parent);
void FillLocationView();
// The selected view item: a location (also for its folders), the view's record of an object
// (tag word 2 to 6, see ItemLocation), or null.
void* ViewSelectedItem();
// The item of a TVN_ITEMEXPANDING notification, or with null the selected one, as above.
void* ViewFindSelected(const NMTREEVIEWA* expanding);
// Applies every queued notice at once (the view takes them on its timer, a slice at a time).
void ViewTakeNotices();
// The view's timer (VIEW_NOTICE_TIMER on MainWindow): the next part of the notices that waited.
void ViewNoticeTimer();
// The GUI thread's nesting of view update batches.
int ViewBatchNesting();
// The location an item belongs to (a location item is its own).
Location* ItemLocation(void* item);
// The name of the object an item shows, or null for a location item.
const char* ItemObjectName(void* item);
void ViewSwitch(int command);
// A tree item of the view expands: a location's objects are asked for the first time it does,
// when "Refresh objects definitions when first displayed" is on.
void ViewItemExpanding(void* item);
// The view operations other threads send to the main window.
bool IsViewMessage(UINT message);
LRESULT ViewMessage(UINT message, LPARAM lParam);
LRESULT ViewDrawItem(const DRAWITEMSTRUCT* draw);

// ---------------------------------------------------------------------------------------------
// The debug window and the about box (debugwnd.cpp)

void ShowDebugWindow();
// Dumps one command message into the debug window (sent 1 for a put, 0 for a message read).
void DebugShowMessage(Location* location, int sent, const JXMD* md, const void* data,
                      int32_t length);
void DebugAddLine(const char* text);
void DebugStatusLine(int c);
// The GUI side of UM_DEBUG_LINES (frees the block).
void DebugTakeLines(char* block);
constexpr const char* TARVO_VERSION = "1.0";
void ShowAboutDialog(HWND owner);
