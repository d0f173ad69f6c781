// The fields of an object dialog: text typed or given into a field (FieldHWNDData, pcfdlg.h),
// the fields pane that shows the fields as lines and edits them in one shared editor, the walk
// of the visible field lines, the keyboard moves between fields and controls, and the actions
// a key issues. GUI thread, except where a function says otherwise.
#pragma once

#include <windows.h>
#include <cstdint>
#include <vector>

#include "pcfdlg.h"
#include "pcftables.h"

// Child ids of the fields pane's shared editors.
enum : int {
    PCF_ID_ENTRY = 20,
    PCF_ID_COMBO = 21,
    PCF_ID_NAME_COMBO = 27,
};
// Bits of DialogWords::state and flags the fields read and write.
enum : uint32_t {
    DS_EXTENDED_LIST = 0x10000, // state: a single-value field was widened to its list form
    DS_FILLING = 0x40000,       // state: an opener fills the dialog; no recount per field
    DF_FILLING_COMBO = 0x20,    // flags: a combo box's list is being filled
    DF_NAME_CHANGED = 0x2000,   // flags: the operator changed the object's name
};
// The text of field line wParam into the buffer lParam (PCF_FIELD_LINE_ROOM bytes): its label,
// value and marks separated by tabs (marks: 'A' the active line, 'D' differs from the default
// object, 'R' read-only, 'E' the last typed value was refused). wParam -1 gives "lines first
// visible active rowheight labelcolumn widestlabel" (the room the labels are drawn in and what
// the longest label of the lines needs, in pixels). Answers the length, or -1 when there is no such
// line. Lets a reader outside the program see what the pane paints.
constexpr UINT UM_PCF_GET_FIELD_LINE = 11362;
constexpr int PCF_FIELD_LINE_ROOM = 1024;

// One visible field line found by the walk.
struct PCFFieldLine {
    FieldEntry* entry;
    int element;  // the list element of the line (0 for single-line fields)
    int listKind; // 0 single-line field, 1 an element line of a list field, 3 its last step
    bool readOnly;
};
// Modes of the walk.
enum : uint32_t {
    FLW_SKIP_READ_ONLY = 0x1, // read-only lines do not qualify (unless the preference allows)
    FLW_STOP_READ_ONLY = 0x2, // a read-only line at the target ends the walk with 1
    FLW_MARKED_ONLY = 0x4,    // only fields that differ from the default object (or, with a
                              // command, whose usage of it is required)
};
// What the walk needs of a dialog.
struct PCFFieldWalk {
    DialogTemplate* templ;
    uint32_t mask[2];
    uint32_t state;
    ObjectRecord* record;
    bool diffsOnly; // a detail dialog showing only the differences from the default object
};
PCFFieldWalk PCFWalkOf(DialogWords* dialog);
// The number of visible field lines.
int PCFFieldLineCount(const PCFFieldWalk& walk);
// Walks from the start line (-1 from the first) towards the target line and gives the first
// qualifying line there in *target and *line: forwards when the start is not after the
// target, else backwards, passing lines that do not qualify. 0 when found, non-zero when no
// line qualifies (or, with FLW_STOP_READ_ONLY, the target line is read-only).
int AccessField(const PCFFieldWalk& walk, int startLine, int* target, PCFFieldLine* line,
                uint32_t mode, int32_t command);
// The walk's lines are those of the fields, in template order, for which both hold: the
// field can show at all, whatever the record holds (its type, its flags and the mask), and it
// shows now, with the record (its conditions, and the differences when only those show;
// *readOnly tells whether its lines are read-only). For those who visit every field once and
// decide the first alone, as the export does.
bool PCFFieldWalkCandidate(const PCFFieldWalk& walk, FieldEntry* field);
bool PCFFieldWalkShows(const PCFFieldWalk& walk, FieldEntry* field, bool* readOnly);

// The fields pane ("PCFFields").
LRESULT CALLBACK PCFFieldProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Makes the field at the line active (storing the old active field's text first); exact for a
// mouse click. 0 when it did, 1 when the old field's value was refused or nothing qualified.
int ActivateField(int line, int exact, DialogWords* dialog, int focus);
void PCFCountFields(DialogWords* dialog);
void PCFDependChanged(DialogWords* dialog);
void PosField(DialogWords* dialog);
void PCFFillCombo(DialogWords* dialog);
bool PCFNameComboWanted(int listNumber, DialogWords* dialog);
DialogWords* PCFDialogOfWindow(HWND window);
// After a reply: the lines recounted and repainted, the active editor showing the record.
void PCFRefreshFields(DialogWords* dialog, int recount);
// After the options 735 or 736 changed (highlight or show only the differences from the
// default object): every side marked again, the fields counted again and repainted.
void PCFDefaultOptionsChanged(DialogWords* dialog);

// Keyboard moves and actions.
HWND TabWindowByPosition(HWND parent, int forward, int positionFlag);
void PCFFocusFirstField(HWND dialogWindow);
// Issues or schedules the default action of every open list dialog of the location whose main
// command and name field match (reply thread, lock 5 held, or GUI thread).
void PCFRefreshObjectDialogs(Location* location, int delay, int32_t command, int32_t nameParameter,
                             const char* objectName);
// Posted to a dialog window by PCFRefreshObjectDialogs: wParam the delay in seconds, lParam
// the side's place in the dialog's chain of sides; PCFScheduleDefaultAction takes it.
constexpr UINT UM_PCF_SCHEDULE_DEFAULT = 11363;
void PCFScheduleDefaultAction(DialogWords* dialog, int delay, int sideIndex);
// The clock of the follow-up refreshes, seconds since 1970 (tests put their own in its place).
extern int32_t (*PCFActionClock)();
