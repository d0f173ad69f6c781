// Saved dialog definitions: named object list dialogs of one kind for one queue manager, with
// their filter, object name, placement, refresh and export settings, held in one numbered tree
// for the whole program, stored as "PDG:" sections of the profile, recorded for every open
// dialog at shutdown, opened again at start-up and served to other copies through the
// system's own requests 1020 to 1025.
#pragma once

#include <windows.h>
#include <cstdint>
#include <cstdio>

#include "cstree.h"
#include "dlgdefs.h"

struct ConfigToken;
struct DialogWords;
struct DialogTemplate;
struct PCFMsgCursor;
struct ReplyRouting;

const DlgTypeRow* DlgTypeFind(int32_t type);
// The row of the template (by its title), or null.
const DlgTypeRow* DlgTypeOfTemplate(const DialogTemplate* templ);
// The name attribute of the type; 0 when it has none or the type is not in the table.
int32_t DlgTypeData(int32_t type);

// ---------------------------------------------------------------------------------------------
// The tree. Changed only on the GUI thread, each change under DlgDefLock; the GUI thread reads
// it without the lock, any other thread only while it holds the lock.

extern CSTreeNode* DialogDefinitions;
void DlgDefLock();
void DlgDefUnlock();

// A definition with no state set: both object types and every placement DLGDEF_NOT_SET.
void DlgDefInit(DialogDefinition* definition);
// Gives the filled definition the next number and adds a copy; *added (when given) receives
// it. 0, or 4018 when storage runs out.
int DlgDefAdd(const DialogDefinition* definition, DialogDefinition** added);
DialogDefinition* DlgDefFind(int32_t number);
// Deletes the definition (its open dialog forgets it). GUI thread.
void DlgDefDelete(DialogDefinition* definition);
// Every definition goes, and numbering starts again at 1 (program end, tests).
void DlgDefFreeAll();
// Whether a definition holds the saved state to apply: the running state when it has one.
const DialogState* DlgDefActiveState(const DialogDefinition* definition);

// The change mask of the request commands: one bit per field.
enum DlgDefMaskBits : uint32_t {
    DDM_NUMBER = 0x1,
    DDM_QMNAME = 0x2,
    DDM_TYPE = 0x4,
    DDM_FILTER = 0x8,
    DDM_RESTORE = 0x10,
    DDM_X = 0x20,
    DDM_Y = 0x40,
    DDM_CX = 0x80,
    DDM_CY = 0x100,
    DDM_INITIAL_REFRESH = 0x200,
    DDM_AUTO_START = 0x400,
    DDM_OPEN = 0x800,
    DDM_REFRESH = 0x1000,
    DDM_OBJECT = 0x2000,
    DDM_NAME = 0x4000,
    DDM_BUTTONS = 0x8000,
    DDM_FIELDS = 0x10000,
    DDM_FILTER_LINE = 0x20000,
    DDM_QUEUE_TYPE = 0x40000,
    DDM_CHANNEL_TYPE = 0x80000,
    DDM_X2 = 0x100000,
    DDM_Y2 = 0x200000,
    DDM_CX2 = 0x400000,
    DDM_CY2 = 0x800000,
    DDM_EXPORT_AUTO = 0x1000000,
    DDM_EXPORT_TYPE = 0x2000000,
    DDM_EXPORT_FILE = 0x4000000,
    DDM_EXPORT_APPEND = 0x8000000,
    DDM_EXPORT_DIFFERENCES = 0x10000000,
    DDM_TITLE_LINE = 0x20000000,
};
// Copies the fields the mask selects (every one but the number) from source to target.
void DlgDefCopyFields(DialogDefinition* target, const DialogDefinition* source, uint32_t mask);

// ---------------------------------------------------------------------------------------------
// The profile's "PDG:" sections (called by the profile reader and writer).

int ReadPredefinedDialog(FILE* in, ConfigToken* token);
void WritePredefinedDialogs(FILE* out);

// ---------------------------------------------------------------------------------------------
// Open dialogs (GUI thread).

// Records the open dialog's state as the running state of its definition, creating one with
// the name when it has none; with copy the running state also becomes the definition's own.
// Returns the definition, or null when the dialog is not recorded.
DialogDefinition* DlgDefSaveWindow(const char* name, DialogWords* dialog, int copy);
// Drops the automatic definitions and, unless "Restore running dialogs across restarts" is
// off, records every open dialog again under DLGDEF_AUTOMATIC.
void DlgDefSaveAll();
// Posts UM_DIALOG_START for every definition to open at start: auto-start ones while enabled,
// those recorded running while restoring is on, and those whose name holds nameText (when
// given and not empty).
void StartAutoDialogs(int openAutoStart, const char* nameText);
// The definition of that number becomes the dialog's (its open dialog), or the dialog closes
// and its definition forgets it (dialog null: definition's dialog cleared).
void DlgDefSetOpen(DialogDefinition* definition, DialogWords* dialog);

// ---------------------------------------------------------------------------------------------
// The request commands 1020 to 1025, on a location's reply reader thread. Inquiries are
// answered from the tree under the lock; every change is handed to the GUI thread, which
// applies it and tells the reader the outcome, so that the reply says what was done.

int DialogCommand(ReplyRouting* routing, PCFMsgCursor* request, int32_t command);
// The main window's side: applies every change handed over (UM_DLGDEF_CHANGES).
void DlgDefTakeChanges();
// The message a reader posts to MainWindow (no parameters: the changes wait in a queue).
constexpr UINT UM_DLGDEF_CHANGES = 11371;
// How long a reader waits for the GUI thread to take a change before it gives up on it (the
// change is then withdrawn and the requester told). Tests may shorten it.
extern DWORD DlgDefHandOverMs;
// Where the replies go (SendReply; tests record them).
extern int (*DlgDefSendReply)(ReplyRouting* routing, PCFMsgCursor* reply, int last);
