// The object dialogs as the command engine and the shell see them: the dialog tables, object
// records, commands built from them and the replies stored into them (the dialog record
// itself is dlgrecord.h's). Declarations only; the object dialogs define everything here.
#pragma once

#include <windows.h>
#include <cstddef>
#include <cstdint>

#include "dlgrecord.h"

// Every open object dialog, newest first; changed on the GUI thread under lock 5.
extern DialogWords* OpenDialogList;
// What the location records tell the open dialogs (dlgnotify.cpp): the message posted to each
// (to those whose side A is the location, when one is given), a repaint of each with its
// panes (both walks under lock 5, from any thread), and the close of each dialog that shows
// the location (GUI thread). PCFFirstDialog is the head of OpenDialogList.
void PCFPostDialogs(UINT message, Location* sideALocation);
void PCFInvalidateDialogs();
void PCFCloseDialogsOf(Location* location);
DialogWords* PCFFirstDialog();
// Fill the command engine's tables of the dialogs' calls (accesshooks.h): every one
// (dlgnotify.cpp), or those of the tables' lookups and the records' texts alone (pcftab.cpp).
void PCFInstallAccessHooks();
void PCFInstallAccessTables();
// The dialogs whose filter raised an alarm (state bit 0x80). GUI thread.
extern int32_t AlarmDialogCount;

// The two template arrays, searched in this order; each ends with a null.
extern DialogTemplate* TemplateTableA[];
extern DialogTemplate* TemplateTableB[];

// Table lookups.
DialogTemplate* PCFFindDefByCommand(int32_t command, int listsOnly);
DialogTemplate* PCFFindDefByKey(int32_t listKey);
DialogTemplate* PCFFindDefByTitle(const char* title);
FieldEntry* PCFFindFieldDef(uint32_t maskLow, uint32_t maskHigh, FieldEntry* fieldTable,
                            int32_t parameterId);
ValueEntry* PCFFindValueEntry(ValueEntry* valueTable, int32_t value);
// The text of an entry's value of the parameter, without trailing blanks, into out (size
// bytes); null when the entry has no such text value.
const char* PCFFindFieldText(ListArea* area, int32_t parameterId, ListEntry* entry, char* out,
                             size_t size);
// The number of columns of a column list (up to its zero row); 0 for none.
int PCFColumnCount(const ListColumn* columns);
int PCFMatchFieldName(DialogTemplate* templ, uint32_t maskLow, uint32_t maskHigh, int useDetail,
                      int includeNotApplicable, const char* name, const char* value,
                      int abbreviations, FieldEntry** fieldOut, AttributeDef** attributeOut,
                      ValueEntry** valueOut);
// The keywords of an integer-list parameter's values joined by ',' (at most size bytes).
char* PCFValueListKeywords(const void* integerListParm, AttributeDef* attribute, char* buffer,
                           size_t size);
void* PCFNextParm(void* parameter);

// Records and commands.
void PCFInitDataSizes(DialogTemplate** templates);
void PCFInitAllDataSizes();
void PCFInitData(DialogTemplate* templ, ObjectRecord* record, DialogWords* dialog, int generic,
                 int keep, int keepKeys);
void PCFFreeData(DialogTemplate* templ, ObjectRecord* record, int freeRecord);
int FieldHWNDData(FieldEntry* field, int textLength, DialogWords* dialog, int remember,
                  ObjectRecord* record, int followOn, const char* text, int add);
// The display text of a field in the buffer (PCF_FIELD_TEXT_ROOM bytes, longer texts cut;
// PCFFieldTextEx of pcfrec.h takes a buffer of any size); empty when the field is not set.
const char* PCFFieldText(FieldEntry* field, ObjectRecord* record, int element, char* buffer);
const char* PCFGetFieldText(int32_t parameterId, DialogWords* dialog, char* buffer);
int PCFBuildCommand(void* message, Location* location, void* requestOptions, uint32_t dialogState,
                    uint32_t dialogOptions, DialogTemplate* templ, ListColumn* columns,
                    DialogAction* action, ObjectRecord* record, int32_t* elementCursor,
                    int32_t* length, char* errorText, char* objectName);
// The size of the message buffer PCFBuildCommand writes into for a template: its command size
// estimate, or 4096 bytes when it has none. A command that would not fit is refused.
int32_t PCFCommandCapacity(const DialogTemplate* templ);
int PCFBuildSelectionCommand(DialogAction* action, DialogWords* dialog, void* message,
                             int32_t* cursor, Location** location, DialogTemplate* templ,
                             int32_t* length, char* name, void* request);
// One command for the whole selection into *message (allocated here); *length its bytes.
int PCFBuildSelectionListCommand(DialogWords* dialog, DialogTemplate* templ, DialogAction* action,
                                 void** message, int32_t* length);
int NextSelectedItem(HWND list, int cursor);
void CheckValidLists(DialogWords* dialog);
int PCFNewFilter(DialogWords* dialog, int flags);
void PCFStoreReplyInt(DialogWords* dialog, int32_t value);

// Replies.
// PCF_REPLY_MALFORMED, the result for a reply whose structures do not fit its message, is
// dlgrecord.h's.
int PCFAddToListArea(DialogWords* dialog, DialogSide* side, const void* messageId,
                     const void* reply, int32_t length);
void PCFListComplete(DialogWords* dialog, DialogSide* side);
// Stores a detail reply of length bytes. For a dialog with a window of its own the reply is
// checked, copied and posted to the window (UM_PCF_STORE_REPLY); otherwise it is stored at
// once. 0, or non-zero when the reply is malformed (nothing is stored) or storage ran out.
int PCFDialogReply(DialogWords* dialog, ObjectRecord* record, Location* location,
                   DialogTemplate* templ, const void* reply, int32_t length);
// The window side of UM_PCF_STORE_REPLY: stores the posted reply and frees the block.
void PCFStorePostedReply(DialogWords* dialog, LPARAM block);
// Takes every posted message of the object dialogs still queued for a window that is going
// (UM_PCF_UPDATE_LIST, UM_PCF_SET_TITLE, UM_PCF_SET_STATUS, UM_PCF_SET_TIMES,
// UM_PCF_STORE_REPLY) and frees the blocks they carry.
void PCFDrainPostedMessages(HWND window);
// Rebuilds a list dialog's list from its sides' list areas (GUI thread). mode 0x1 measures for
// printing with printDc, 0x2 returns the first visible line to the top; measure recomputes the
// column widths. The new area (of side) becomes the window's.
int PCFUpdateList(HDC printDc, ListArea* newArea, DialogWords* dialog, uint32_t mode, int measure,
                  DialogSide* side);
// Turns the measured widths of side A's list into the drawn ones (reset the operator's widths,
// print mode, refresh the scroll bars, redraw at once).
void PCFCalculateListSizes(DialogWords* dialog, int reset, int print, int refresh, int redraw);
// The height of one line of a dialog's list on the screen, once its list has been sized.
int PCFListItemHeight(const DialogWords* dialog);
// Sorts on the title column under x (a title click), or on the column of that index.
void PCFSortList(DialogWords* dialog, int x);
void PCFSortColumn(DialogWords* dialog, int columnIndex);
// Frees every list area of the dialog's sides (the dialog is going; lock 5 held by the caller
// when reply threads may still reach the pending areas).
void PCFFreeListAreas(DialogWords* dialog);
void PCFObjectChanged(Location* location, DialogAction* action, const char* objectName,
                      DialogWords* dialog);
void PCFMarkDialogsStale(int32_t command, Location* location);
// Sets the status of the open lists whose actions issue the command: those of the location and
// those of no location (which name their queue managers in their fields). Any thread.
void PCFSetListsStatus(int32_t command, Location* location, const char* text, uint32_t level);
void PCFSetDialogTitle(DialogWords* dialog, const char* extra);
void PCFSetStatus(DialogWords* dialog, const char* text, Location* location, uint32_t level);
void PCFShowStatus(DialogWords* dialog, const char* text, Location* location, uint32_t level);

// Dialogs and windows.
DialogWords* PCFCommandDialog(HWND existingWindow, HWND ownerWindow, DialogWords* image,
                              const uint32_t* mask);
// Whether the dialog's refresh (action 1) would build a command from what it holds now, so that
// an opener can issue it at once without the dialog reporting a value it still lacks.
bool PCFRefreshWouldBuild(DialogWords* dialog);
// Whether a dialog made by PCFCommandDialog with a window of its own refreshed as it opened
// (its kind always does, or it was asked to, or its "Initial Refresh" is on): the refresh was
// posted, and runs with the values an opener puts in meanwhile.
bool PCFRefreshesWhenOpened(const DialogWords* dialog);
void PCFListDialog(DialogWords* dialog, DialogAction* action);
void PCFDialogDialog(DialogAction* action, DialogWords* dialog);
void ShowListDialog(void* request);
// The right click in an object dialog (ShowPopupMenu's case of one): on its queue manager list,
// the location popup for the queue manager of the selected line, whose commands then work on
// that location; anywhere else the dialog's own menu. 0 when the window is no object dialog.
int PCFShowDialogPopup(HWND window, POINT screenPoint, HWND clicked);
// The list contents window without a dialog: the default columns of a list kind.
void ShowDefaultListDialog(DialogTemplate* templ);
void PCFPositionButtons(DialogWords* dialog, int relabel);
void PCFSetMenu(DialogWords* dialog);
// A choice of the dialog's message or compare options (its menu id): the dialog's options
// word changes, and with it the defaults of the dialogs opened next, its buttons, check marks
// and menu. The options word has this one owner. GUI thread.
void PCFSetOption(DialogWords* dialog, int id);
void PCFSetWindowsColours(DialogWords* dialog);
// placements: two rectangles {x, y, cx, cy}, the second used while several monitors exist.
void StoreWindowPos(int32_t* placements, int32_t x, int32_t y);
void StoreWindowSize(int32_t* placements, int32_t cx, int32_t cy);

// Whether an action may be issued for the location: its command is within the location's
// authorities and the authorities file has not removed its id. Every command path asks it.
int PCFActionAllowed(Location* location, DialogAction* action);

// Keyboard, timer and defaults.
HWND PCFTabField(HWND dialogWindow, int forward, int positionFlag);
int PCFIssueDefaultAction(HWND dialogWindow, DialogSide* side);
int PCFIssueAction(int key);
void PCFTimerTick();
// The clock of the dialogs' tick (PCFTickClock) is dlgrecord.h's.
int PCFInquireDefaults(Location* location, int restart);
void AddRecentValue(const char* text, int listNumber);
