// The system default objects of a location: one inquiry per object kind after the location
// connects, each default object's record kept on the location, and the comparison of an
// object's fields with the default object of its kind (the differs-from-default marks).
#pragma once

#include <cstdint>

#include "pcfdlg.h"
#include "pcftables.h"

// One object kind whose default objects are kept.
struct DefaultObjectsEntry {
    uint32_t validMask;    // low word of a platform/level mask; 0 for every location
    uint32_t excludedMask; // likewise: a location with any of these bits has none
    const char* detailTitle;
    const char* listTitle;
    const char* genericName; // what is inquired
    int32_t nameParameter;
    int32_t typeParameter;    // 0 for kinds without a type
    const char* defaultNames; // ",NAME,NAME," : the names kept
};
constexpr int PCF_DEFAULT_ROWS = 9;
extern const DefaultObjectsEntry DefaultObjectsTable[PCF_DEFAULT_ROWS];

// States of a location's defaults cycle (Location::defaultsState).
enum : uint32_t {
    DEFAULTS_RUNNING = 0x1,
    DEFAULTS_COMPLETE = 0x2,
    DEFAULTS_FAILED = 0x4,
    DEFAULTS_NO_STORAGE = 0xC,
};

// The row whose detail or list template is templ; null when none.
const DefaultObjectsEntry* FindDefaultObjectsEntry(const DialogTemplate* templ);
// Whether the location's default objects were inquired, every kind, without a failure.
bool PCFDefaultsKnown(const Location* location);
// 1 when the name (length bytes, trailing blanks not counted) is one of the row's default
// names exactly; an empty name never is.
int InDefaultNameList(const DefaultObjectsEntry* row, int length, const char* name);
// Whether the row's kind exists on a location with this platform/level mask.
bool PCFDefaultsRowApplies(const DefaultObjectsEntry* row, const uint32_t mask[2]);

// A kept default object (the data of a node of Location::defaultObjects): its type value and
// its template; the record follows.
struct DefaultObjectNode {
    int32_t typeValue;
    DialogTemplate* templ;
};
inline ObjectRecord* PCFDefaultNodeRecord(DefaultObjectNode* node) {
    return reinterpret_cast<ObjectRecord*>(node + 1);
}

// Sends the next applicable kind's inquiry, or ends the cycle (the caller holds lock 5 or runs
// the cycle's start on the GUI thread).
void PCFInquireNextDefaults(Location* location);
// The reply handler of the inquiries (on the reply thread, lock 5 held).
void PCFDefaultsReply(PendingRequest* request, int32_t command, const void* reply, int32_t length,
                      int error, const char* text);
// The kept default object of the kind with that name parameter whose type value matches, once
// the location's cycle is complete; null otherwise. The caller holds lock 5 while it reads it.
ObjectRecord* FindLocationObject(int32_t nameParameter, Location* location, int32_t typeValue,
                                 DialogTemplate** templ);

// Marks each field of the record with PCF_ST_DIFFERS where it differs from the location's
// default object of its kind (the name field and the kind's type field always). Non-zero
// when a default object was found; isDefault and isSystem (either may be null) tell whether
// the record's name is one of the kind's default names and whether it begins "SYSTEM.".
int PCFCompareWithDefault(DialogTemplate* templ, Location* location, ObjectRecord* record,
                          int* isDefault, int* isSystem);
// A detail dialog's record against the default object of its side's location.
void PCFMarkDefaultDiffs(DialogSide* side, DialogWords* dialog);

// How an inquiry of the cycle is sent: the template's refresh action for the location, with
// the record, the generation as the request's context and PCFDefaultsReply as the handler.
// 0 when it was queued. Tests put their own in its place.
extern int (*PCFDefaultsIssue)(DialogTemplate* templ, ObjectRecord* record, Location* location,
                               uint32_t generation);
// The clock of the cycle, seconds since 1970 (tests put their own in its place).
extern int32_t (*PCFDefaultsClock)();
