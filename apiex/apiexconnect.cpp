// The exerciser's connect (through a configured location's own settings, else the server
// library and then the client library), the queue manager's platform and name asked after it,
// and the name combo boxes: the configured queue managers and the objects cached for them, and
// the object dialog a name's double click opens.
#include "apiexint.h"

#include "cs.h"
#include "csprofile.h"
#include "dyndlg.h"
#include "jxbind.h"
#include "jxthread.h"
#include "location.h"
#include "netcache.h"
#include "pcfdlg.h"
#include "pcftab.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

JXApiTable ApiExServerApi;
JXApiTable ApiExClientApi;

namespace {

// The exerciser's own tables are loaded by the first connect that needs one (any worker).
CRITICAL_SECTION& AxcLoadLock() {
    static CRITICAL_SECTION* lock = CSCreateCriticalSection();
    return *lock;
}
bool AxcServerLoaded = false, AxcClientLoaded = false; // under AxcLoadLock

bool AxcLoad(const char* name, JXApiTable* table, bool* loaded) {
    EnterCriticalSection(&AxcLoadLock());
    // A failed load is tried again by the next connect.
    if (!*loaded) *loaded = LoadJXLibrary(name, table) == 0;
    bool ok = *loaded;
    LeaveCriticalSection(&AxcLoadLock());
    return ok;
}

// The location a connect uses, kept from being freed while the connect runs: found under the
// location tree lock, and held as a request of the location's until the connect is done.
Location* AxcHoldLocation(const char* qmName) {
    LocationTreeLock();
    Location* location = FindQueueManager(qmName);
    if (location && (location->viaName[0] || location->deletePending)) location = nullptr;
    if (location) InterlockedIncrement(&location->requestsElsewhere);
    LocationTreeUnlock();
    // A deletion that began meanwhile has the location: its deleting sees the hold or this
    // sees the deletion (both steps are ordered by the atomic increment).
    if (location && location->deletePending) {
        InterlockedDecrement(&location->requestsElsewhere);
        location = nullptr;
    }
    return location;
}

// The kept text of a name field without trailing blanks.
std::string AxcFieldText(ApiExState* state, int id) {
    char text[300];
    ApiExGetText(state, id, text, sizeof(text));
    std::string s = text;
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// The queue manager a name field's list is for: the queue manager field's text, else the name
// of the connection the connection field shows.
std::string AxcQmName(ApiExState* state, int qmField, int connectionField) {
    std::string qm = qmField ? AxcFieldText(state, qmField) : std::string();
    if (qm.empty() && connectionField)
        if (ApiExConnection* c = ApiExFindConnectionOf(state, connectionField)) qm = c->qmName;
    return qm;
}

// The name combo boxes of objects: the field, its object type (0: named in typeField), its
// queue manager field and its connection field.
struct AxcNameField {
    int field;
    int32_t objectType;
    int typeField;
    int qmField;
    int connectionField;
};
const AxcNameField AxcNameFields[] = {
    {1140, 0, 1139, 1141, 1040},
    {1140 + APIEX_OFFSET_OPEN, 0, 1139 + APIEX_OFFSET_OPEN, 1141 + APIEX_OFFSET_OPEN, 1038},
    {1197, JXOT_Q, 0, 1198, 1040},
    {1197 + APIEX_OFFSET_PUT, JXOT_Q, 0, 1198 + APIEX_OFFSET_PUT, 1039},
    {1197 + APIEX_OFFSET_GET, JXOT_Q, 0, 1198 + APIEX_OFFSET_GET, 1036},
    {1296, JXOT_TOPIC, 0, 0, 1041},
};
// The queue manager name combo boxes.
const int AxcQmFields[] = {AXC_CONN_QMNAME,           1141, 1141 + APIEX_OFFSET_OPEN, 1198,
                           1198 + APIEX_OFFSET_PUT, 1198 + APIEX_OFFSET_GET};

void AxcAddName(const char* qmName, void* context) {
    static_cast<std::vector<std::string>*>(context)->push_back(qmName);
}

void AxcFillQmNames(ApiExState* state, int field) {
    std::vector<std::string> names;
    ApiExForEachLocation(AxcAddName, &names);
    std::vector<const char*> texts;
    for (const std::string& n : names)
        texts.push_back(n.c_str());
    ApiExFillBox(state, field, texts.data(), static_cast<int>(texts.size()), -2);
}

void AxcNameDoubleClick(ApiExState* state, const AxcNameField& f) {
    int32_t type = f.objectType ? f.objectType : ApiExNamedType(state, f.typeField);
    if (f.field == 1140) type = JXOT_Q;
    std::string qm = AxcQmName(state, f.qmField, f.connectionField);
    std::string name = AxcFieldText(state, f.field);
    if (qm.empty() || name.empty()) {
        MessageBeep(MB_OK);
        return;
    }
    if (!ApiExOpenObject(name.c_str(), qm.c_str(), nullptr, type))
        ApiExSetText(state, AXC_MESSAGE, "Double Click: No location for this Queue manager in TARVO");
}

} // namespace

void ApiExConnect(const char* qmName, JXApiTable** api, JXLONG* cc, JXHCONN* hconn,
                  JXLONG* reason) {
    if (Location* location = AxcHoldLocation(qmName)) {
        char text[600];
        JXApiTable* used = nullptr;
        ConnectJX(text, sizeof(text), &used, location, hconn, cc, reason);
        if (used) *api = used;
        InterlockedDecrement(&location->requestsElsewhere);
        return;
    }
    bool loaded = false;
    if (AxcLoad("jxm", &ApiExServerApi, &AxcServerLoaded)) {
        loaded = true;
        *api = &ApiExServerApi;
        ApiExServerApi.JXCONN(qmName, hconn, cc, reason);
        if (*cc != JXCC_FAILED) return;
    }
    if (AxcLoad("jxic", &ApiExClientApi, &AxcClientLoaded)) {
        *api = &ApiExClientApi;
        ApiExClientApi.JXCONN(qmName, hconn, cc, reason);
        return;
    }
    if (!loaded) {
        // Neither library could be loaded: the table stays as it was.
        *cc = JXCC_FAILED;
        *reason = JXRC_HCONN_ERROR;
    }
}

void ApiExInquireQmgrName(JXHCONN hconn, char* qmName, JXLONG* platform, JXApiTable* api) {
    JXOD od = JXOD_DEFAULT;
    od.ObjectType = JXOT_Q_MGR;
    JXHOBJ hobj = -1;
    JXLONG cc = 0, reason = 0;
    api->JXOPEN(hconn, &od, JXOO_INQUIRE, &hobj, &cc, &reason);
    // Only an object that is open is inquired and closed.
    if (cc == JXCC_FAILED) return;
    bool wantName = qmName[0] == '\0' || qmName[0] == ' ';
    JXLONG selectors[2] = {JXIA_PLATFORM, JXCA_Q_MGR_NAME};
    JXLONG ints[1] = {0};
    char chars[JX_Q_MGR_NAME_LENGTH];
    memset(chars, ' ', sizeof(chars));
    api->JXINQ(hconn, hobj, wantName ? 2 : 1, selectors, 1, ints, sizeof(chars), chars, &cc,
               &reason);
    bool inquired = cc != JXCC_FAILED;
    *platform = inquired ? ints[0] : 0;
    api->JXCLOSE(hconn, &hobj, 0, &cc, &reason);
    if (!wantName || !inquired) return;
    size_t n = 0;
    while (n < sizeof(chars) && chars[n] != ' ' && chars[n] != '\0')
        n++;
    memcpy(qmName, chars, n);
    qmName[n] = '\0';
}

void ApiExForEachLocation(void (*callback)(const char* qmName, void* context), void* context) {
    std::vector<std::string> names;
    LocationTreeLock();
    for (CSTreeNode* n = CSTreeFirst(LocationTree); n; n = n->next)
        names.push_back(reinterpret_cast<Location*>(n)->qmName);
    LocationTreeUnlock();
    for (const std::string& name : names)
        callback(name.c_str(), context);
}

void ApiExFillNames(ApiExState* state, int qmField, int nameField, int32_t objectType,
                    int connectionField) {
    std::string qm = AxcQmName(state, qmField, connectionField);
    std::string kept = AxcFieldText(state, nameField);
    std::vector<std::string> names;
    if (!kept.empty()) names.push_back(kept);
    Location* location = objectType == JXOT_Q_MGR || qm.empty() ? nullptr
                                                                : FindQueueManager(qm.c_str());
    CSTreeNode* cache = nullptr;
    if (location) switch (objectType) {
        case JXOT_Q:
            cache = location->queueCache;
            break;
        case JXOT_NAMELIST:
            cache = location->namelistCache;
            break;
        case JXOT_PROCESS:
            cache = location->processCache;
            break;
        case JXOT_TOPIC:
            cache = location->topicCache;
            break;
        default:
            break;
        }
    // The caches are stored by the reply readers under the network lock.
    CSLock(CS_LOCK_NETWORK);
    for (CSTreeNode* n = CSTreeFirst(cache); n; n = n->next) {
        std::string name = reinterpret_cast<NetEntryHead*>(n)->name;
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        if (name != kept) names.push_back(name);
    }
    CSUnlock(CS_LOCK_NETWORK);
    std::vector<const char*> texts;
    for (const std::string& n : names)
        texts.push_back(n.c_str());
    ApiExFillBox(state, nameField, texts.data(), static_cast<int>(texts.size()),
                 kept.empty() ? -2 : 0);
}

bool ApiExNameCommand(ApiExState* state, int id, int code) {
    for (int qmField : AxcQmFields) {
        if (qmField != id) continue;
        if (code == CBN_DROPDOWN) AxcFillQmNames(state, id);
        if (code == CBN_DBLCLK && id == AXC_CONN_QMNAME) {
            std::string name = AxcFieldText(state, id);
            ApiExOpenObject(name.c_str(), name.c_str(), nullptr, JXOT_Q_MGR);
        }
        return true;
    }
    for (const AxcNameField& f : AxcNameFields) {
        if (f.field != id) continue;
        if (code == CBN_DROPDOWN) {
            int32_t type = f.objectType ? f.objectType : ApiExNamedType(state, f.typeField);
            ApiExFillNames(state, f.qmField, f.field, type, f.connectionField);
        }
        if (code == CBN_DBLCLK) AxcNameDoubleClick(state, f);
        return true;
    }
    return false;
}

bool (*ApiExDoubleClickBrowses)() = [] { return false; };

int ApiExOpenObject(const char* objectName, const char* qmName, Location* location,
                    int32_t objectType) {
    if (!location) location = FindQueueManager(qmName);
    if (!location) {
        PlayAlertSound(Profile.wsnd, false, false);
        return 0;
    }
    const char* title = nullptr;
    int32_t nameParameter = 0;
    switch (objectType) {
    case JXOT_Q:
        title = ApiExDoubleClickBrowses() ? "Message List" : "Queue";
        nameParameter = 2016;
        break;
    case JXOT_NAMELIST:
        title = "Namelist";
        nameParameter = 2010;
        break;
    case JXOT_PROCESS:
        title = "Process";
        nameParameter = 2012;
        break;
    case JXOT_Q_MGR:
        title = "Queue Manager";
        break;
    case JXOT_TOPIC:
        title = "Topic";
        nameParameter = 2092;
        break;
    default:
        return 0;
    }
    DialogTemplate* templ = PCFFindDefByTitle(title);
    if (!templ) return 0;
    FieldEntry* field = nullptr;
    if (nameParameter) {
        field = PCFFindFieldDef(location->levelMask[0], location->levelMask[1], templ->fields,
                                nameParameter);
        if (!field) return 0;
    }
    static DialogWords image;
    memset(&image, 0, sizeof(image));
    image.templ = templ;
    image.sideA.location = location;
    DialogWords* dialog = PCFCommandDialog(nullptr, nullptr, &image, nullptr);
    if (!dialog || dialog == &image) return 0;
    if (field) {
        char name[APIEX_NAME_ROOM];
        snprintf(name, sizeof(name), "%s", objectName);
        FieldHWNDData(field, static_cast<int>(strlen(name)), dialog, 0, dialog->record, 0, name,
                      0);
    }
    PostMessageA(dialog->window, WM_COMMAND, 1, 0);
    return 1;
}
