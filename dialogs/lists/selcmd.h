// The selection of a list dialog as its commands and follow-up dialogs read it: the selected
// items, their entries and the entries' values by parameter id.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "listarea.h"

// The selected item indexes of a list window, in list order.
bool PCFSelectionItems(HWND list, std::vector<int>* items);
// The entry an item shows, or null.
ListEntry* PCFSelectionEntry(HWND list, int item);
// The field of an entry with the parameter id; in a compare dialog's merged entry the one of
// side B's half when sideB, else side A's. false when there is none.
bool PCFSelectionEntryField(DialogWords* dialog, ListArea* area, ListEntry* entry,
                            int32_t parameterId, bool sideB, ListFieldView* view);
// Decodes hexadecimal text (pairs of digits, up to the first that is not one) into at most room
// bytes; returns the bytes written.
int32_t PCFDecodeHex(const char* text, int32_t length, uint8_t* out, int32_t room);

// Copies one list entry's values into a dialog's fields: restrict takes only the fields marked
// for the first (first) or further entries; fromSideB reads side B's half of a merged entry;
// markChanged leaves the fields as if received; differingOnly takes only cells that differ
// from the other side.
void PCFRecordToDialog(ListArea* area, DialogWords* dialog, int restrict, int first,
                       ListEntry* entry, int fromSideB, int markChanged, int differingOnly);

// Where a double click on a field that names another object leads: the template of the
// object's dialog and the field there that takes the name. browse opens a queue's messages in
// place of the queue (the preference, inverted by the Alt key). The location is that of the
// dialog opened: the source's, or for a queue manager the one its name finds. False when the
// field names nothing that has a dialog.
struct PCFClickTarget {
    DialogTemplate* templ;
    FieldEntry* field;
    bool byQueueManagerName; // the location is the queue manager the text names
};
bool PCFFindClickTarget(DialogWords* source, FieldEntry* field, bool browse, PCFClickTarget* out);
// Opens the dialog of the object that the field at the fields pane's line (-1: the active
// field) names, with the dialog's window as owner, and refreshes it.
void PCFClickDialog(int line, DialogWords* dialog);
