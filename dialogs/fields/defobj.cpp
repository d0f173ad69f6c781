// The defaults cycle of a location: one inquiry per applicable object kind, one kind after the
// other; the replies whose names are exactly the kind's default names are kept on the
// location. A kind that fails (an error reply, a reply that cannot be stored) is left empty
// and the cycle goes on with the next one. Replies of an older cycle are passed over before
// anything is stored.
#include "defobj.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "cs.h"
#include "cstrace.h"
#include "location.h"
#include "pcfcmd.h"
#include "pcfrec.h"
#include "pcftab.h"

namespace {

int32_t DefxNow() {
    return static_cast<int32_t>(time(nullptr));
}

int DefxIssue(DialogTemplate* templ, ObjectRecord* record, Location* location,
              uint32_t generation) {
    if (!templ->actions) return 1;
    return PCFDoCommand(nullptr, 1, templ->actions[0].actionId, templ, record, nullptr, location, 1,
                        generation, PCFDefaultsReply);
}

DialogTemplate* DefxDetail(const DefaultObjectsEntry* row) {
    PCFInitAllDataSizes();
    return PCFFindDefByTitle(row->detailTitle);
}

void DefxEmpty(CSList* list) {
    for (CSListNode* n = list->first; n; n = n->next) {
        auto* node = static_cast<DefaultObjectNode*>(CSListData(n));
        PCFFreeData(node->templ, PCFDefaultNodeRecord(node), 0);
    }
    CSListFree(list);
}

// The records' blocks of every kind's kept default objects, when the location goes.
void DefxFreeLocation(Location* location) {
    CSLock(CS_LOCK_REPLIES);
    for (CSList& list : location->defaultObjects)
        DefxEmpty(&list);
    CSUnlock(CS_LOCK_REPLIES);
}

void DefxFail(Location* location, uint32_t state) {
    location->defaultsState = state;
    location->defaultsGeneration = 0;
}

int DefxRowIndex(const DialogTemplate* templ) {
    const DefaultObjectsEntry* row = FindDefaultObjectsEntry(templ);
    return row ? static_cast<int>(row - DefaultObjectsTable) : -1;
}

// The text of a record's field of a parameter (empty when it has none).
void DefxFieldText(DialogTemplate* templ, ObjectRecord* record, int32_t parameter, char* buffer,
                   size_t size) {
    buffer[0] = '\0';
    FieldEntry* f = PCFFindFieldDef(0, 0, templ->fields, parameter);
    if (!f) return;
    const char* t = PCFFieldTextEx(f, record, 0, buffer, size);
    if (t && t != buffer) snprintf(buffer, size, "%s", t);
}

// Keeps the reply's object when its name is one of the row's default names.
void DefxKeep(Location* location, int index, DialogTemplate* templ, ObjectRecord* record) {
    const DefaultObjectsEntry* row = &DefaultObjectsTable[index];
    char name[PCF_FIELD_TEXT_ROOM];
    DefxFieldText(templ, record, row->nameParameter, name, sizeof(name));
    if (!InDefaultNameList(row, static_cast<int>(strlen(name)), name)) return;
    size_t size = sizeof(DefaultObjectNode) + static_cast<size_t>(templ->recordSize);
    auto* node = static_cast<DefaultObjectNode*>(CSGetMem(size));
    if (!node) return;
    memset(node, 0, size);
    node->templ = templ;
    node->typeValue =
        row->typeParameter ? PCFGetFieldInt(row->typeParameter, templ, 0, 0, record) : 0;
    PCFCopyData(templ, PCFDefaultNodeRecord(node), record);
    if (CSListAppend(&location->defaultObjects[index], size, CS_LIST_COPY_DATA, node)) {
        location->defaultsCount++;
    } else {
        PCFFreeData(templ, PCFDefaultNodeRecord(node), 0);
    }
    CSFreeMem(node); // the list holds a copy; the blocks moved with it
}

} // namespace

int (*PCFDefaultsIssue)(DialogTemplate*, ObjectRecord*, Location*, uint32_t) = DefxIssue;
int32_t (*PCFDefaultsClock)() = DefxNow;

int PCFInquireDefaults(Location* location, int restart) {
    if (!location) return 0;
    PCFInitAllDataSizes();
    LocationFreeDefaults = DefxFreeLocation;
    CSLock(CS_LOCK_REPLIES);
    if ((location->defaultsState & DEFAULTS_COMPLETE) && !restart) {
        CSUnlock(CS_LOCK_REPLIES);
        return 1;
    }
    if (location->defaultsGeneration == 0)
        location->defaultsGeneration = static_cast<uint32_t>(PCFDefaultsClock());
    location->defaultsGeneration++;
    if (location->defaultsGeneration == 0) location->defaultsGeneration = 1;
    location->defaultsState = DEFAULTS_RUNNING;
    location->defaultsRow = 0;
    location->defaultsCount = 0;
    location->defaultsFailed = 0;
    if (CSTraceOn)
        CSTrace(1, "PCFInquireDefaults %.48s generation %lu", location->qmName,
                static_cast<unsigned long>(location->defaultsGeneration));
    CSUnlock(CS_LOCK_REPLIES);
    PCFInquireNextDefaults(location);
    return 0;
}

// The next inquiry is prepared under lock 5 and issued after this call's own hold of the lock
// ends: on the GUI thread nothing waits on the put side while holding it (on a reply thread
// the reply processing holds it around the whole call anyway).
void PCFInquireNextDefaults(Location* location) {
    DialogTemplate* issue = nullptr;
    uint32_t generation = 0;
    CSLock(CS_LOCK_REPLIES);
    for (;;) {
        int index = location->defaultsRow;
        if (index < 0 || index >= PCF_DEFAULT_ROWS) {
            location->defaultsState = DEFAULTS_COMPLETE;
            break;
        }
        const DefaultObjectsEntry* row = &DefaultObjectsTable[index];
        location->defaultsRow = index + 1;
        if (!PCFDefaultsRowApplies(row, location->levelMask)) continue;
        location->defaultsKind = index;
        DefxEmpty(&location->defaultObjects[index]);
        DialogTemplate* templ = DefxDetail(row);
        if (!templ || templ->recordSize <= 0) {
            location->defaultsFailed |= 1u << index;
            continue;
        }
        if (location->defaultsRecord && location->defaultsRecordSize < templ->recordSize) {
            CSFreeMem(location->defaultsRecord);
            location->defaultsRecord = nullptr;
        }
        if (!location->defaultsRecord) {
            location->defaultsRecord =
                static_cast<ObjectRecord*>(CSGetMem(static_cast<size_t>(templ->recordSize)));
            if (!location->defaultsRecord) {
                DefxFail(location, DEFAULTS_NO_STORAGE);
                break;
            }
            location->defaultsRecordSize = templ->recordSize;
        }
        // The scratch record may still hold the blocks of the last kind's template.
        memset(location->defaultsRecord, 0, static_cast<size_t>(location->defaultsRecordSize));
        PCFInitData(templ, location->defaultsRecord, nullptr, 0, 0, 0);
        FieldEntry* name = PCFFindFieldDef(0, 0, templ->fields, row->nameParameter);
        char error[PCF_FIELD_TEXT_ROOM];
        if (name) PCFStoreFieldText(name, location->defaultsRecord, row->genericName, 0, 0, error);
        location->defaultsStart = location->defaultsTime = PCFDefaultsClock();
        generation = location->defaultsGeneration;
        issue = templ;
        break;
    }
    CSUnlock(CS_LOCK_REPLIES);
    if (!issue) return;
    // The record is read before the request is queued: no reply of it can touch it before.
    if (PCFDefaultsIssue(issue, location->defaultsRecord, location, generation) == 0) return;
    // Not queued: the cycle stops until it is started again (unless another began meanwhile).
    CSLock(CS_LOCK_REPLIES);
    if (location->defaultsGeneration == generation) {
        PCFFreeData(issue, location->defaultsRecord, 0);
        DefxFail(location, DEFAULTS_FAILED);
    }
    CSUnlock(CS_LOCK_REPLIES);
}

void PCFDefaultsReply(PendingRequest* request, int32_t, const void* reply, int32_t length,
                      int error, const char*) {
    if (!request || !request->location) return;
    Location* location = request->location;
    int index = DefxRowIndex(request->templ);
    if (index < 0) return;
    CSLock(CS_LOCK_REPLIES);
    // Only the replies of the running cycle count; an older one's end must not move it on.
    bool current = (location->defaultsState & DEFAULTS_RUNNING) &&
                   request->context == location->defaultsGeneration &&
                   location->defaultsKind == index;
    if (current) {
        location->defaultsTime = PCFDefaultsClock();
        DialogTemplate* templ = request->templ;
        if (error || !reply || length <= 0) {
            if (error) location->defaultsFailed |= 1u << index;
        } else if (location->defaultsRecord && templ->recordSize <= location->defaultsRecordSize) {
            ObjectRecord* record = location->defaultsRecord;
            PCFFreeData(templ, record, 0);
            memset(record, 0, static_cast<size_t>(templ->recordSize));
            if (PCFDialogReply(nullptr, record, location, templ, reply, length) != 0)
                location->defaultsFailed |= 1u << index;
            else
                DefxKeep(location, index, templ, record);
            PCFFreeData(templ, record, 0);
        }
        // The kind is finished with its last reply (or its end without one): the next one.
        if (request->done) PCFInquireNextDefaults(location);
    }
    CSUnlock(CS_LOCK_REPLIES);
}
