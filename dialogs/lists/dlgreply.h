// Detail replies stored into an object record: the parameters of the object the record's keys
// name, each by its field's type. A dialog with a window of its own is given its replies on
// the GUI thread; records without a window are filled where the reply is read.
#pragma once

#include <cstdint>

#include "pcfdlg.h"
#include "replyparm.h"

// Results of PCFStoreReplyParms beside 0 and PCF_REPLY_MALFORMED.
constexpr int PCF_STORE_NO_STORAGE = 1;
constexpr int PCF_STORE_NOT_BYTES = 3; // a byte value for a field that cannot hold bytes

// Where a detail reply is stored: the record of a dialog (or of a scratch dialog for a
// window-less caller), the template and mask that lay it out, and the location errors go to.
struct PCFReplyTarget {
    DialogWords* dialog;
    ObjectRecord* record;
    DialogTemplate* templ;
    Location* location;
    uint32_t mask[2];
};

// Stores the parameters from the walk's position on until the count is used up or an object
// ends; *recount is set when the fields pane must count its fields again. 0, PCF_STORE_NO_STORAGE
// or PCF_STORE_NOT_BYTES (the values stored so far stay).
int PCFStoreReplyParms(const PCFReplyTarget& target, PCFReplyWalk* walk, int* recount);
// Moves the walk to the first object whose key fields equal the record's: true when one does,
// false when none is left (the walk's count is then 0). The dialog records the match and the
// last key that differed.
bool PCFSelectReplyObject(const PCFReplyTarget& target, PCFReplyWalk* walk);
// True when the text equals the string parameter's value over the attribute's length, where
// the text may end early only if the rest of the value is blanks.
bool PCFReplyStringEquals(const AttributeDef* attribute, const PCFReplyParm& parm,
                          const char* text);
// A dialog of a template with private fields (a console entry) takes its fields from the reply:
// its base rows, and the rows of the kind's detail table for the parameters of the message the
// reply carries in the string whose id is the template's attribute-list parameter (without
// one, the base rows alone). The record is laid out and initialised anew and the active field
// cleared; *found tells whether a message was carried, *embedded then walks it. 0, or
// PCF_STORE_NO_STORAGE (nothing changed). The thread that owns the record.
int PCFAdoptReplyFields(DialogWords* dialog, const void* reply, int32_t length,
                        PCFReplyWalk* embedded, bool* found);
// Stores a checked reply into the target as PCFDialogReply does, without posting anything:
// returns what is to be told (the recount flag in *recount; false when the reply was ignored).
bool PCFStoreDetailReply(const PCFReplyTarget& target, const void* reply, int32_t length,
                         int* recount, int* result);
