// The exerciser's handle tables: the connections a window made and the objects and
// subscriptions open on each, what each result does to them, and how the handle lists describe
// them.
#include "apiexcore.h"

#include "jxconst.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A handle of -1 is what marks a slot as free. The other fields are reset too, so that a reused
// slot carries nothing over from its last object.
void AxhFreeObject(ApiExObject* o) {
    o->handle = -1;
    o->access = 0;
    o->objectType = 0;
    o->name[0] = '\0';
}

// Freeing a connection also frees every object slot under it, so no object outlives its connection
// in the tables.
void AxhFreeSlot(ApiExConnection* c) {
    c->handle = -1;
    c->qmName[0] = '\0';
    c->platform = 0;
    c->unitOfWork = 0;
    c->newest = 0;
    for (ApiExObject& o : c->objects)
        AxhFreeObject(&o);
}

// Does not reserve the slot: it stays free until the caller stores a handle in it, so a second
// search before that returns the same one. The index is left untouched when all slots are taken.
ApiExObject* AxhFreeObjectSlot(ApiExConnection* c, int* index) {
    for (int i = 0; i < APIEX_OBJECTS; i++)
        if (c->objects[i].handle == -1) {
            *index = i;
            return &c->objects[i];
        }
    return nullptr;
}

// A name as the tables keep it: at most 48 characters, trailing blanks, tabs, line feeds and
// NULs removed.
void AxhCopyName(char* out, const char* name, size_t n) {
    // The length stops at the first NUL or at n, so an unterminated fixed-width name is never read
    // past its end. The output needs n + 1 bytes. "APP.Q" followed by 43 blanks is kept as
    // "APP.Q"; a name of blanks alone becomes empty.
    size_t len = 0;
    while (len < n && name[len])
        len++;
    while (len > 0 &&
           (name[len - 1] == ' ' || name[len - 1] == '\t' || name[len - 1] == '\n'))
        len--;
    memcpy(out, name, len);
    out[len] = '\0';
}

std::string AxhHex(uint32_t value) {
    char text[16];
    snprintf(text, sizeof(text), "0x%8.8X", static_cast<unsigned>(value));
    return text;
}

} // namespace

// Must run before the tables are used: in zeroed memory each slot would hold handle 0, which
// counts as taken because only -1 means free.
void ApiExInitConnections(ApiExConnection* connections) {
    for (int i = 0; i < APIEX_CONNECTIONS; i++)
        AxhFreeSlot(&connections[i]);
}

ApiExConnection* ApiExFindConnection(ApiExConnection* connections, JXHCONN hconn) {
    // Without this test, looking for -1 would match the first free slot and hand it out as a
    // connection.
    if (hconn == -1) return nullptr;
    for (int i = 0; i < APIEX_CONNECTIONS; i++)
        if (connections[i].handle == hconn) return &connections[i];
    return nullptr;
}

ApiExObject* ApiExFindObjectIn(ApiExConnection* connection, JXHOBJ hobj) {
    if (!connection || hobj == -1) return nullptr;
    for (ApiExObject& o : connection->objects)
        if (o.handle == hobj) return &o;
    return nullptr;
}

// Returns the slot used, or -1 when the table is full. The search comes before the newest marks
// are cleared, so a full table keeps its old mark. Otherwise exactly one slot is left marked,
// which ApiExConnectionEntries relies on to select it after a connect.
int ApiExRecordConnection(ApiExConnection* connections, JXHCONN hconn, const char* qmName,
                          int32_t platform) {
    int slot = -1;
    for (int i = 0; i < APIEX_CONNECTIONS && slot < 0; i++)
        if (connections[i].handle == -1) slot = i;
    if (slot < 0) return -1;
    for (int i = 0; i < APIEX_CONNECTIONS; i++)
        connections[i].newest = 0;
    ApiExConnection& c = connections[slot];
    AxhFreeSlot(&c);
    c.handle = hconn;
    AxhCopyName(c.qmName, qmName ? qmName : "", 48);
    c.platform = platform;
    c.newest = 1;
    return slot;
}

// A handle the call rejects as invalid is as useless as one just disconnected, so both outcomes
// free the slot. Other failures keep it, with its objects.
bool ApiExDiscFreesSlot(JXLONG cc, JXLONG reason) {
    return cc == JXCC_OK || reason == JXRC_HCONN_ERROR;
}

void ApiExFreeConnection(ApiExConnection* connections, JXHCONN hconn) {
    if (ApiExConnection* c = ApiExFindConnection(connections, hconn)) AxhFreeSlot(c);
}

// Condenses the open options into the access bits that the handle lists filter on and describe.
// The options are tested as unsigned bits, and any one of the input or browse options is enough
// for AXA_INPUT. A queue opened for output and inquire gets AXA_QUEUE, AXA_OUTPUT and AXA_INQUIRE.
uint32_t ApiExOpenAccess(int32_t objectType, JXLONG options, bool nameChanged) {
    uint32_t access = objectType == JXOT_Q ? AXA_QUEUE : objectType == JXOT_TOPIC ? AXA_TOPIC
                                                                                 : AXA_OTHER;
    uint32_t o = static_cast<uint32_t>(options);
    if (o & JXOO_OUTPUT) access |= AXA_OUTPUT;
    if (o & (JXOO_INPUT_AS_Q_DEF | JXOO_INPUT_SHARED | JXOO_INPUT_EXCLUSIVE | JXOO_BROWSE))
        access |= AXA_INPUT;
    if (o & JXOO_INQUIRE) access |= AXA_INQUIRE;
    if (o & JXOO_SET) access |= AXA_SET;
    if (o & JXOO_SAVE_ALL_CONTEXT) access |= AXA_SAVED_CONTEXT;
    if (o & JXOO_SET_IDENTITY_CONTEXT) access |= AXA_SET_IDENTITY;
    if (o & JXOO_SET_ALL_CONTEXT) access |= AXA_SET_ALL;
    if (objectType == JXOT_Q && nameChanged) access |= AXA_DYNAMIC;
    return access;
}

// Returns the object's index within its connection, or -1 when the connection is unknown or has no
// free slot.
int ApiExRecordObject(ApiExConnection* connections, JXHCONN hconn, JXHOBJ hobj, int32_t objectType,
                      const char* name, JXLONG options, const char* nameIssued) {
    ApiExConnection* c = ApiExFindConnection(connections, hconn);
    int index = -1;
    ApiExObject* o = c ? AxhFreeObjectSlot(c, &index) : nullptr;
    if (!o) return -1;
    char after[APIEX_NAME_ROOM], before[APIEX_NAME_ROOM];
    // Both names are trimmed alike before they are compared, so a difference in padding alone does
    // not count as a changed name. A null issued name is compared as an empty one.
    AxhCopyName(after, name, 48);
    AxhCopyName(before, nameIssued ? nameIssued : "", 48);
    o->handle = hobj;
    o->objectType = objectType;
    memcpy(o->name, after, sizeof(o->name));
    o->access = ApiExOpenAccess(objectType, options, strcmp(after, before) != 0);
    return index;
}

int ApiExRecordSubscription(ApiExConnection* connections, JXHCONN hconn, JXHOBJ hobj,
                            JXHOBJ hsub, JXLONG options) {
    ApiExConnection* c = ApiExFindConnection(connections, hconn);
    if (!c) return -1;
    int index = -1;
    if (static_cast<uint32_t>(options) & JXSO_MANAGED) {
        // With a managed subscription the queue handle is recorded as well. Its slot has to be
        // filled before the next search, or the subscription would be given the same slot. The
        // index returned is the subscription's, as the second search overwrites the queue's.
        if (ApiExObject* q = AxhFreeObjectSlot(c, &index)) {
            q->handle = hobj;
            q->objectType = JXOT_Q;
            q->access = AXA_QUEUE | AXA_INPUT | AXA_INQUIRE;
            snprintf(q->name, sizeof(q->name), "Managed Subscription Queue");
        }
    }
    ApiExObject* s = AxhFreeObjectSlot(c, &index);
    if (!s) return -1;
    s->handle = hsub;
    s->objectType = JXOT_TOPIC;
    // The type is shared with opened topics; this bit alone makes ApiExDescribeObject show a
    // subscription.
    s->access = AXA_SUBSCRIPTION;
    s->name[0] = '\0';
    return index;
}

void ApiExForgetObject(ApiExConnection* connections, JXHCONN hconn, JXHOBJ hobj) {
    ApiExConnection* c = ApiExFindConnection(connections, hconn);
    if (!c || hobj == -1) return;
    // The loop goes on after a match, so every slot holding this handle is cleared.
    for (ApiExObject& o : c->objects)
        if (o.handle == hobj) AxhFreeObject(&o);
}

// An explicit option decides; with neither one given, the platform does. Options of 0 count as
// inside syncpoint on JXPL_VRX and outside it elsewhere.
bool ApiExPutInSyncpoint(JXLONG pmoOptions, int32_t platform) {
    uint32_t o = static_cast<uint32_t>(pmoOptions);
    return (o & JXPMO_SYNCPOINT) || (!(o & JXPMO_NO_SYNCPOINT) && platform == JXPL_VRX);
}

bool ApiExGetInSyncpoint(JXLONG gmoOptions, JXLONG persistence, int32_t platform) {
    uint32_t o = static_cast<uint32_t>(gmoOptions);
    return (o & JXGMO_SYNCPOINT) ||
           ((o & JXGMO_SYNCPOINT_IF_PERSISTENT) && persistence == JXPER_PERSISTENT) ||
           (!(o & JXGMO_NO_SYNCPOINT) && platform == JXPL_VRX);
}

// Only raises the mark, so work outside syncpoint leaves earlier uncommitted work noted. In these
// tables the mark goes back to 0 when the slot is freed.
void ApiExNoteWork(ApiExConnection* connection, bool inSyncpoint) {
    if (connection && inSyncpoint) connection->unitOfWork = 1;
}

std::string ApiExDescribeObject(const ApiExObject& o) {
    std::string text = AxhHex(static_cast<uint32_t>(o.handle)) + " (";
    switch (o.objectType) {
    case JXOT_Q: {
        text += "Queue: ";
        text += o.name;
        static const struct {
            uint32_t bit;
            const char* word;
        } words[] = {{AXA_OUTPUT, " Put"},
                     {AXA_INPUT, " Get"},
                     {AXA_INQUIRE, " Inq"},
                     {AXA_SET, " Set"},
                     {AXA_SAVED_CONTEXT, " Saved-Ctx"}};
        // The words follow the table's order, whatever the order of the bits. Handle 2 on queue A,
        // open for output and inquire, reads "0x00000002 (Queue: A Put Inq)".
        for (const auto& w : words)
            if (o.access & w.bit) text += w.word;
        break;
    }
    case JXOT_NAMELIST:
        text += "Namelist: ";
        text += o.name;
        break;
    case JXOT_PROCESS:
        text += "Process: ";
        text += o.name;
        break;
    case JXOT_Q_MGR:
        text += "Queue Manager";
        break;
    case JXOT_TOPIC:
        text += (o.access & AXA_SUBSCRIPTION) ? "Subscription" : "Topic";
        break;
    default:
        break;
    }
    return text + ")";
}

std::string ApiExDescribeConnection(const ApiExConnection& c) {
    return AxhHex(static_cast<uint32_t>(c.handle)) + " (" +
           (c.qmName[0] ? c.qmName : "Default Queue Manager") + ")";
}

bool ApiExAnyConnection(const ApiExConnection* connections) {
    for (int i = 0; i < APIEX_CONNECTIONS; i++)
        if (connections[i].handle != -1) return true;
    return false;
}

bool ApiExAnyUnitOfWork(const ApiExConnection* connections) {
    // Free slots are passed over, so only live connections count.
    for (int i = 0; i < APIEX_CONNECTIONS; i++)
        if (connections[i].handle != -1 && connections[i].unitOfWork) return true;
    return false;
}

// An access of 0 asks for an open object of any kind; otherwise one shared bit is enough.
bool ApiExAnyObject(const ApiExConnection* connections, uint32_t access) {
    for (int i = 0; i < APIEX_CONNECTIONS; i++) {
        if (connections[i].handle == -1) continue;
        for (const ApiExObject& o : connections[i].objects)
            if (o.handle != -1 && (access == 0 || (o.access & access))) return true;
    }
    return false;
}

// Texts and handles are parallel: entry i of one belongs to entry i of the other, so both must be
// changed together. The selection follows the new connection after a connect, is left at its
// default after a disconnect, and otherwise follows the remembered handle.
ApiExHandleEntries ApiExConnectionEntries(const ApiExConnection* connections, bool advanced,
                                          bool afterConnect, bool afterDisconnect,
                                          uint32_t remembered) {
    ApiExHandleEntries e;
    int newest = -1;
    for (int i = 0; i < APIEX_CONNECTIONS; i++) {
        const ApiExConnection& c = connections[i];
        if (c.handle == -1) continue;
        // Taken before the entry is added, this is its position in the list and not its slot. With
        // slots 0 and 2 in use and slot 2 the newest, it is 1.
        if (c.newest) newest = static_cast<int>(e.texts.size());
        e.texts.push_back(ApiExDescribeConnection(c));
        e.handles.push_back(static_cast<uint32_t>(c.handle));
    }
    if (advanced) {
        e.texts.push_back(AxhHex(0xFFFFFFFFu) + " (JXHC_UNUSABLE_HCONN)");
        e.handles.push_back(0xFFFFFFFFu);
    }
    if (afterDisconnect) return e;
    if (afterConnect) {
        e.select = newest;
        return e;
    }
    for (size_t i = 0; i < e.handles.size(); i++)
        if (e.handles[i] == remembered) {
            e.select = static_cast<int>(i);
            return e;
        }
    // A remembered 0 is what an empty field parses to, so it adds no entry, though a listed
    // connection whose handle is 0 has already been matched above.
    if (remembered != 0) {
        // A handle typed that no slot holds stays the field's choice, at the top.
        e.texts.insert(e.texts.begin(), AxhHex(remembered));
        e.handles.insert(e.handles.begin(), remembered);
        e.select = 0;
    }
    return e;
}

ApiExHandleEntries ApiExObjectEntries(const ApiExConnection& c, uint32_t filter, bool advanced,
                                      uint32_t select, uint32_t remembered) {
    ApiExHandleEntries e;
    for (const ApiExObject& o : c.objects) {
        if (o.handle == -1) continue;
        // Without advanced mode, an object is listed only if it shares at least one access bit
        // with the filter.
        if (!advanced && !(o.access & filter)) continue;
        e.texts.push_back(ApiExDescribeObject(o));
        e.handles.push_back(static_cast<uint32_t>(o.handle));
    }
    // Noted before the unusable handle is added, since that entry is always there. With no real
    // object listed, nothing is selected, even if the remembered handle is the unusable one.
    bool any = !e.texts.empty();
    e.texts.push_back("0xFFFFFFFF (JXHO_UNUSABLE_HOBJ)");
    e.handles.push_back(0xFFFFFFFFu);
    if (!any) return e;
    // The given handle is -1 when there is none to select; the remembered one may be the
    // unusable handle the operator chose.
    for (size_t i = 0; select != 0xFFFFFFFFu && i < e.handles.size(); i++)
        if (e.handles[i] == select) {
            e.select = static_cast<int>(i);
            return e;
        }
    // Reached when there was no handle to select or it is not in the list, for instance because
    // the filter left it out.
    for (size_t i = 0; i < e.handles.size(); i++)
        if (e.handles[i] == remembered) {
            e.select = static_cast<int>(i);
            return e;
        }
    return e;
}

uint32_t ApiExParseHandle(const char* text) {
    if (!text) return 0;
    // Base 0 takes the number's form from its prefix: "0x1F" and "31" both give 31, while "010" is
    // octal and gives 8. Parsing stops at the first character that does not fit, so a whole list
    // entry such as "0x00000002 (Queue: A Put)" gives 2. Text without a leading number gives 0.
    return static_cast<uint32_t>(strtoul(text, nullptr, 0));
}
