// The event console: the program-wide list of outstanding events and alerts, ordered by class
// (priority), then date, time and console id, so that no two entries share a key. A clearing
// event removes the entries it clears; the list is kept within the profile's maximum by
// letting the lowest class and the oldest go first.
#include "eventint.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cs.h"
#include "csprofile.h"
#include "location.h"
#include "ownids.h"
#include "ownreq.h"
#include "textutil.h"

namespace {

constexpr int CNS_KEY = 24; // class, date (10), time (8), console id (4, high byte first), 0
constexpr int32_t CNS_DEFAULT_MAXIMUM = 1000;

struct ConsoleEntry {
    CSTreeNode header;
    uint8_t key[CNS_KEY];
    Location* group;
    int32_t reason;
    int32_t sequence;
    CSString name;
    int32_t textLength;
    // the text follows
};

// Owner of everything below: ConsoleLock (lock 7), the last lock any thread takes.
CSTreeNode* ConsoleTree = nullptr;
int32_t CnsCount = 0;
int32_t CnsSequence = 0;

void CnsLock() {
    CSLock(CS_LOCK_CONSOLE);
}
void CnsUnlock() {
    CSUnlock(CS_LOCK_CONSOLE);
}

void ConsoleEntryFree(CSTreeNode* node, void*) {
    auto* entry = reinterpret_cast<ConsoleEntry*>(node);
    CSStrRelease(entry->name);
    entry->name = nullptr;
    CnsCount--;
}

void CnsRemove(ConsoleEntry* entry) {
    CSTreeDelete(entry, &ConsoleTree, ConsoleEntryFree, CNS_KEY);
}

void CnsMakeKey(uint8_t* key, int32_t severityClass, const char* date, const char* time,
                int32_t sequence) {
    memset(key, 0, CNS_KEY);
    key[0] = static_cast<uint8_t>(severityClass);
    memcpy(key + 1, date, 10);
    memcpy(key + 11, time, 8);
    auto s = static_cast<uint32_t>(sequence);
    key[19] = static_cast<uint8_t>(s >> 24);
    key[20] = static_cast<uint8_t>(s >> 16);
    key[21] = static_cast<uint8_t>(s >> 8);
    key[22] = static_cast<uint8_t>(s);
}

// Whether the mode's rule removes an entry of that reason for a new one.
bool CnsRemoves(int mode, int32_t newReason, int32_t reason) {
    switch (mode) {
    case CONSOLE_CUMULATIVE:
        return ConsoleIsClearing(newReason) ? ConsoleClears(newReason, reason)
                                            : reason == newReason;
    case CONSOLE_REPLACE:
    case CONSOLE_REMOVE:
        return reason == newReason || ConsoleClears(newReason, reason);
    default:
        return false;
    }
}

int32_t CnsMaximum() {
    return Profile.maxcsl > 0 ? Profile.maxcsl : CNS_DEFAULT_MAXIMUM;
}

} // namespace

int ConsoleAdd(int nameLength, const char* name, int mode, Location* group, int32_t reason,
               int32_t severityClass, const char* dateTime, int textLength, const char* text) {
    CSString pooled = nullptr;
    if (name && nameLength != 0) {
        int n = nameLength < 0 ? static_cast<int>(strlen(name)) : nameLength;
        if (n > 0 && !(pooled = CSStrIntern(n, name))) pooled = CSStrIntern(n, name);
    }
    if (textLength < 0) textLength = text ? static_cast<int>(strlen(text)) : 0;
    if (!text) textLength = 0;
    bool store = mode == CONSOLE_HISTORY || mode == CONSOLE_REPLACE ||
                 (mode == CONSOLE_CUMULATIVE && !ConsoleIsClearing(reason));
    char date[11] = "", time[9] = "";
    if (!dateTime || UtilUtcToLocalDateTime(dateTime, dateTime + 8, date, time) != 0)
        UtilCurrentDateTime(date, time);
    int rc = 0;
    ConsoleEntry* stored = nullptr;
    CnsLock();
    if (store) {
        size_t size = sizeof(ConsoleEntry) + static_cast<size_t>(textLength);
        auto* image = static_cast<ConsoleEntry*>(CSGetMem(size));
        if (image) {
            memset(image, 0, sizeof(ConsoleEntry));
            int32_t sequence = ++CnsSequence;
            CnsMakeKey(image->key, severityClass, date, time, sequence);
            image->group = group;
            image->reason = reason;
            image->sequence = sequence;
            image->name = pooled;
            image->textLength = textLength;
            if (textLength) memcpy(image + 1, text, static_cast<size_t>(textLength));
            stored = reinterpret_cast<ConsoleEntry*>(
                CSTreeInsert(&ConsoleTree, CNS_KEY, CS_TREE_OWN, image, size));
            if (stored)
                CnsCount++;
            else
                CSFreeMem(image);
        }
        if (!stored) rc = JXRC_STORAGE_NOT_AVAILABLE;
    }
    if (stored || !store) {
        for (CSTreeNode* n = CSTreeFirst(ConsoleTree); n;) {
            auto* entry = reinterpret_cast<ConsoleEntry*>(n);
            n = n->next;
            if (entry == stored || entry->name != pooled || entry->group != group) continue;
            if (CnsRemoves(mode, reason, entry->reason)) CnsRemove(entry);
        }
    }
    int32_t maximum = CnsMaximum();
    while (CnsCount > maximum && ConsoleTree)
        CnsRemove(reinterpret_cast<ConsoleEntry*>(CSTreeFirst(ConsoleTree)));
    CnsUnlock();
    EventMarkStale(MYCMD_INQUIRE_CONSOLE, group);
    if (!stored) CSStrRelease(pooled);
    return rc;
}

void ConsoleForgetGroup(Location* location) {
    if (!location) return;
    CnsLock();
    for (CSTreeNode* n = CSTreeFirst(ConsoleTree); n;) {
        auto* entry = reinterpret_cast<ConsoleEntry*>(n);
        n = n->next;
        if (entry->group == location) CnsRemove(entry);
    }
    CnsUnlock();
}

void ConsoleClearAll() {
    CnsLock();
    CSTreeFree(&ConsoleTree, ConsoleEntryFree, nullptr);
    CnsSequence = 0;
    CnsUnlock();
}

int ConsoleEntryCount() {
    CnsLock();
    int n = CnsCount;
    CnsUnlock();
    return n;
}

// ---------------------------------------------------------------------------------------------
// The request commands 1018 (inquire) and 1019 (delete)

namespace {

// The attributes a 1018 reply may carry, in the order a reply gives them.
enum CnsAttr : uint32_t {
    CNA_QMNAME = 0x1,
    CNA_TYPE = 0x2,
    CNA_LOCATION = 0x4,
    CNA_TIME = 0x8,
    CNA_NAME = 0x10,
    CNA_DATE = 0x20,
    CNA_PRIORITY = 0x40,
    CNA_TEXT = 0x80, // the whole entry: only for one id without an attribute list
};
struct CnsAttrRow {
    int32_t id;
    uint32_t bit;
};
constexpr CnsAttrRow CnsAttrs[] = {
    {2015, CNA_QMNAME},  {10064, CNA_TYPE}, {10083, CNA_LOCATION}, {10087, CNA_TIME},
    {10090, CNA_NAME},   {10086, CNA_DATE}, {10085, CNA_PRIORITY}, {10033, 0},
    {0, 0},
};
static_assert(sizeof(CnsAttrs) / sizeof(CnsAttrs[0]) == 9, "eight attributes, and the end row");
constexpr uint32_t CNA_ALL = CNA_QMNAME | CNA_TYPE | CNA_LOCATION | CNA_TIME | CNA_NAME |
                             CNA_DATE | CNA_PRIORITY;

constexpr int32_t CNS_ID = 10033;
constexpr int32_t CNS_QMNAME = 2015;
constexpr int32_t CNS_TYPE = 10064;
constexpr int32_t CNS_LOCATION = 10083;
constexpr int32_t CNS_ATTRIBUTES = 10088;

struct CnsRequest {
    int32_t command = 0;
    bool idGiven = false;
    int32_t id = 0;
    int32_t type = 0;
    char qmPattern[LOC_NAME] = "";
    char locationPattern[50] = "";
    bool qmGiven = false, locationGiven = false;
    bool listGiven = false;
    uint32_t wanted = 0;
};

// A selected entry as copied under the lock: what its reply carries.
struct CnsCopy {
    int32_t id;
    int32_t reason;
    int32_t severityClass;
    char qmName[LOC_NAME];
    char locationName[50];
    char date[11];
    char time[9];
    std::string name;
    std::string text;
};

bool CnsAttrBit(int32_t id, uint32_t* bit) {
    for (const CnsAttrRow* row = CnsAttrs; row->id; ++row)
        if (row->id == id) {
            *bit = row->bit;
            return true;
        }
    return false;
}

// Reads the whole request; false after an error reply.
bool CnsRead(ReplyRouting* routing, PCFMsgCursor* cursor, CnsRequest* r) {
    PCFMsgParm parm;
    int32_t rc;
    while (PCFMsgNextParm(cursor, &parm, &rc)) {
        auto& [count, length, type, id, value] = parm;
        bool text = id == CNS_QMNAME || id == CNS_LOCATION;
        bool integer = id == CNS_ID || id == CNS_TYPE;
        if (!text && !integer && id != CNS_ATTRIBUTES) {
            EventAnswer(routing, r->command, JXRCCF_CFIN_PARM_ID_ERROR, JXIACF_SELECTOR, nullptr,
                        id);
            return false;
        }
        int32_t wantType = text ? PCF_STRING : integer ? PCF_INTEGER : PCF_INTEGER_LIST;
        if (type != wantType) {
            EventAnswer(routing, r->command, JXRCCF_PARM_TYPE_MISMATCH, JXIACF_ERROR_ID, nullptr,
                        id);
            return false;
        }
        int32_t v = 0;
        if (integer) memcpy(&v, value, 4);
        switch (id) {
        case CNS_ID:
            r->idGiven = true;
            r->id = v;
            break;
        case CNS_TYPE:
            r->type = v;
            break;
        case CNS_QMNAME:
            EventCopyText(r->qmPattern, sizeof(r->qmPattern), value, length);
            r->qmGiven = r->qmPattern[0] && strcmp(r->qmPattern, "*") != 0;
            break;
        case CNS_LOCATION:
            EventCopyText(r->locationPattern, sizeof(r->locationPattern), value, length);
            r->locationGiven = r->locationPattern[0] && strcmp(r->locationPattern, "*") != 0;
            break;
        default:
            r->listGiven = true;
            for (int32_t i = 0; i < count; i++) {
                int32_t wanted;
                memcpy(&wanted, static_cast<const char*>(value) + 4 * i, 4);
                uint32_t bit;
                if (!CnsAttrBit(wanted, &bit)) {
                    EventAnswer(routing, r->command, JXRCCF_ATTR_VALUE_ERROR, JXIACF_ERROR_ID,
                                nullptr, wanted);
                    return false;
                }
                r->wanted |= bit;
            }
            break;
        }
    }
    if (rc != PCF_RC_NO_MORE_PARMS) {
        EventAnswer(routing, r->command, rc, 0, nullptr);
        return false;
    }
    return true;
}

// What one walk of the console found, for the answers when nothing is selected.
struct CnsWalk {
    bool any = false;
    bool qmMatched = false;
    bool locationMatched = false;
};

// Selects the entries under the lock: copies them (1018) or deletes them (1019).
void CnsSelect(const CnsRequest& r, std::vector<CnsCopy>* copies, CnsWalk* walk) {
    bool deleting = r.command == MYCMD_DELETE_CONSOLE;
    CnsLock();
    for (CSTreeNode* n = CSTreeFirst(ConsoleTree); n;) {
        auto* entry = reinterpret_cast<ConsoleEntry*>(n);
        n = n->next;
        walk->any = true;
        // An entry without a group matches only absent or "*" patterns.
        const char* qm = entry->group ? entry->group->qmName : "";
        const char* location = entry->group ? entry->group->locationName : "";
        bool qmOk = !r.qmGiven || (entry->group && EventPatternMatches(r.qmPattern, qm));
        bool locationOk =
            !r.locationGiven || (entry->group && EventPatternMatches(r.locationPattern, location));
        walk->qmMatched |= qmOk;
        walk->locationMatched |= qmOk && locationOk;
        if (!qmOk || !locationOk) continue;
        if (r.idGiven && entry->sequence != r.id) continue;
        if (r.type && entry->reason != r.type) continue;
        CnsCopy copy;
        copy.id = entry->sequence;
        copy.reason = entry->reason;
        copy.severityClass = entry->key[0];
        snprintf(copy.qmName, sizeof(copy.qmName), "%s", qm);
        snprintf(copy.locationName, sizeof(copy.locationName), "%s", location);
        memcpy(copy.date, entry->key + 1, 10);
        copy.date[10] = '\0';
        memcpy(copy.time, entry->key + 11, 8);
        copy.time[8] = '\0';
        if (entry->name) copy.name.assign(entry->name, static_cast<size_t>(CSStrLength(entry->name)));
        if (r.wanted & CNA_TEXT)
            copy.text.assign(reinterpret_cast<const char*>(entry + 1),
                             static_cast<size_t>(entry->textLength));
        copies->push_back(std::move(copy));
        if (deleting) CnsRemove(entry);
    }
    CnsUnlock();
}

void CnsReplyEntry(ReplyRouting* routing, const CnsRequest& r, const CnsCopy& c, bool last) {
    EventReply reply(r.command);
    reply.Int(CNS_ID, c.id);
    if (r.wanted & CNA_QMNAME) reply.Text(CNS_QMNAME, c.qmName);
    if (r.wanted & CNA_TYPE) reply.Int(CNS_TYPE, c.reason);
    if (r.wanted & CNA_LOCATION) reply.Text(CNS_LOCATION, c.locationName);
    if (r.wanted & CNA_TIME) reply.Text(10087, c.time);
    if (r.wanted & CNA_NAME) reply.Text(10090, c.name.c_str());
    if (r.wanted & CNA_DATE) reply.Text(10086, c.date);
    if (r.wanted & CNA_PRIORITY) reply.Int(10085, c.severityClass);
    if (r.wanted & CNA_TEXT)
        reply.Bytes(10089, c.text.data(), static_cast<int32_t>(c.text.size()));
    if (reply.Send(routing, last) != 0)
        EventAnswer(routing, r.command, JXRC_STORAGE_NOT_AVAILABLE, 0, nullptr);
}

// The answer when nothing was selected.
void CnsNothing(ReplyRouting* routing, const CnsRequest& r, const CnsWalk& walk) {
    if (!walk.any)
        EventAnswer(routing, r.command, EVENT_RC_INFO, MYPCFA_ERROR_MESSAGE,
                    "No matching entry found.");
    else if (!walk.qmMatched)
        EventAnswer(routing, r.command, EVENT_RC_INFO, MYPCFA_ERROR_MESSAGE,
                    "No matching Queue Manager found.");
    else if (!walk.locationMatched)
        EventAnswer(routing, r.command, EVENT_RC_INFO, MYPCFA_ERROR_MESSAGE,
                    "No matching location found.");
    else
        EventAnswer(routing, r.command, EVENT_RC_NO_MATCH, MYPCFA_ERROR_MESSAGE,
                    "No matching console entry found");
}

} // namespace

int ConsoleCommand(ReplyRouting* routing, PCFMsgCursor* request, int32_t command) {
    if (CSTraceOn) CSTraceEntry("ConsoleCommand");
    CnsRequest r;
    r.command = command;
    if (!CnsRead(routing, request, &r)) {
        if (CSTraceOn) CSTraceExit("ConsoleCommand", 1);
        return 0;
    }
    if (!r.idGiven && (command == MYCMD_DELETE_CONSOLE || !r.listGiven)) {
        EventAnswer(routing, command, EVENT_RC_INFO, MYPCFA_ERROR_MESSAGE,
                    "Console Id not specified.");
        if (CSTraceOn) CSTraceExit("ConsoleCommand", 1);
        return 0;
    }
    // One entry asked for without an attribute list gets all of it.
    bool whole = command == MYCMD_INQUIRE_CONSOLE && !r.listGiven;
    if (whole) r.wanted = CNA_ALL | CNA_TEXT;
    std::vector<CnsCopy> copies;
    CnsWalk walk;
    CnsSelect(r, &copies, &walk);
    // The replies go out with the console's lock let go: reply processing takes lock 5.
    if (copies.empty()) {
        CnsNothing(routing, r, walk);
    } else if (command == MYCMD_DELETE_CONSOLE) {
        char text[80];
        snprintf(text, sizeof(text), "Console entry %d deleted", static_cast<int>(r.id));
        EventAnswer(routing, command, EVENT_RC_INFO, MYPCFA_INFO_MESSAGE, text);
        EventMarkStale(MYCMD_INQUIRE_CONSOLE, routing->location);
    } else {
        for (size_t i = 0; i < copies.size(); i++)
            CnsReplyEntry(routing, r, copies[i], whole && i + 1 == copies.size());
        if (!whole) EventAnswer(routing, command, 0, 0, nullptr);
    }
    if (CSTraceOn) CSTraceExit("ConsoleCommand", 0);
    return 0;
}
