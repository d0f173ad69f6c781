// Objects: typed attribute sets copied from the default templates of jx/tables, the system
// objects of jxssysobj.def, lookup by kind and name, and the attribute lengths of inquiry.
#include <ctime>

#include "jxsstate.h"
#include "jxsxstate.h"
#include "jxwdir.h"

namespace {

// Turns attribute templates into the live objects of the queue manager and files them by kind and
// name. A template fills a model object, the model is copied under a new name and stamped with
// dates, and insertion gives a local queue its message store before the object goes to the
// journal. The queue manager's start creates the system objects this way; later definitions copy a
// live default queue instead. The engine methods hold the state's lock throughout, while the
// helpers take none themselves.
enum JXSTemplate : int {
    JXST_QMGR,
    JXST_LOCALQ,
    JXST_MODELQ,
    JXST_ALIASQ,
    JXST_REMOTEQ,
    JXST_PROCESS,
    JXST_NAMELIST,
    JXST_CHANNEL,
    JXST_LISTENER,
    JXST_SERVICE,
    JXST_TOPIC,
    JXST_SUB,
    JXST_AUTHINFO,
    JXST_COMMINFO,
    JXST_STGCLASS,
    JXST_CFSTRUCT,
    JXST_COUNT
};

// The templates of jx/tables/defaults.def each template of the system objects stands for.
const char* const JXSTemplateNames[JXST_COUNT] = {
    "QMGR",     "QLOCAL",  "QMODEL", "QALIAS", "QREMOTE",  "PROCESS",  "NAMELIST", "CHANNEL",
    "LISTENER", "SERVICE", "TOPIC",  "SUB",    "AUTHINFO", "COMMINFO", "STGCLASS", "CFSTRUCT"};

// Filters rows by platform: JXSP_XRS rows are used when the configured platform is JXPL_XRS,
// JXSP_NOTXRS rows when it is anything else.
enum JXSPlatforms : int { JXSP_ALL, JXSP_XRS, JXSP_NOTXRS };

// One row creates an object, sets one attribute of it, or both. An object needing several
// attributes has several rows with the same name.
struct JXSSystemRow {
    JXSKind kind;
    int templ;
    const char* name;
    int platforms;
    // 0 when the row sets no attribute; value and text are then ignored.
    JXLONG id;
    JXLONG value;
    const char* text;
};

// The last row's null name ends the loop in JXSCreateSystemObjects, so it must stay last.
const JXSSystemRow JXSSystemRows[] = {
#define JXSSYS(kind, t, name, plat, id, value, text)                                               \
    {JXSK_##kind, JXST_##t, name, JXSP_##plat, id, value, text},
#include "jxssysobj.def"
#undef JXSSYS
    {JXSK_COUNT, JXST_COUNT, nullptr, 0, 0, 0, nullptr},
};

// Overwrites attributes the template also has and leaves the others. templ indexes
// JXSTemplateNames, so that array must keep the order of the enum, and JXST_COUNT is out of range.
void JXSApplyTemplate(JXSObject& obj, int templ) {
    JXAdmObject model;
    JXAdmTemplateObject(JXTabFindDefTemplate(JXSTemplateNames[templ]), &model);
    for (const auto& [id, v] : model.attrs)
        obj.attrs[id] = JXSXAttrOf(v);
}

// The key attribute holding an object's name.
JXLONG JXSNameAttr(JXSKind kind) {
    // Records of channel authentication and authority are named by their record key, which
    // no attribute holds.
    static const JXLONG ids[JXSK_COUNT] = {2015, 2016, 3501, 2012, 2010, 2092, 3152, 3554,
                                           2077, 2045, 2110, 2022, 2039, 0,    0};
    // The ids follow the order of JXSKind, so a kind added there needs its entry at the same place
    // here. A 0 makes JXSCreateFromTemplate store no name attribute.
    return ids[kind];
}

// Text too long for a buffer is cut and still terminated: the 16-byte buffers of the callers hold
// at most 15 characters.
void JXSFormatNow(char* date, size_t dateSize, char* time, size_t timeSize) {
    std::string d, t;
    JXAdmFormatNow(&d, &t);
    std::snprintf(date, dateSize, "%s", d.c_str());
    std::snprintf(time, timeSize, "%s", t.c_str());
}

} // namespace

// An attribute of string kind gives the fallback just as a missing one does.
JXLONG JXSObject::Int(JXLONG id, JXLONG fallback) const {
    auto it = attrs.find(id);
    return it == attrs.end() || it->second.kind != JXS_ATTR_INT ? fallback : it->second.i;
}

// Empty for a missing attribute and for an integer one, so a caller cannot tell these from an
// empty string.
std::string JXSObject::Str(JXLONG id) const {
    auto it = attrs.find(id);
    if (it == attrs.end() || it->second.kind != JXS_ATTR_STR) return std::string();
    return JXWText(it->second.s);
}

// Creates the attribute when absent. The kind decides which member is read, so a string set
// earlier is no longer returned by Str.
void JXSObject::SetInt(JXLONG id, JXLONG value) {
    JXSAttr& a = attrs[id];
    a.kind = JXS_ATTR_INT;
    a.i = value;
}

void JXSObject::SetStr(JXLONG id, const std::string& value) {
    JXSAttr& a = attrs[id];
    a.kind = JXS_ATTR_STR;
    a.s = value;
}

JXSObjectPtr JXSFindObject(JXSEngineState& s, JXSKind kind, const std::string& name) {
    auto it = s.objects[kind].find(name);
    return it == s.objects[kind].end() ? nullptr : it->second;
}

JXSObjectPtr JXSQmgrObject(JXSEngineState& s) {
    return JXSFindObject(s, JXSK_QMGR, s.config.qmName);
}

// The fallback covers both a queue manager object that does not exist yet and one without the
// attribute.
JXLONG JXSQmInt(JXSEngineState& s, JXLONG id, JXLONG fallback) {
    JXSObjectPtr qm = JXSQmgrObject(s);
    return qm ? qm->Int(id, fallback) : fallback;
}

bool JXSIsLocalQueue(const JXSObject& obj) {
    return obj.kind == JXSK_QUEUE && obj.Int(JXIA_Q_TYPE) == JXQT_LOCAL;
}

void JXSStampAltered(JXSObject& obj) {
    char date[16], time[16];
    JXSFormatNow(date, sizeof date, time, sizeof time);
    obj.SetStr(JXCA_ALTERATION_DATE, date);
    obj.SetStr(JXCA_ALTERATION_TIME, time);
}

// The attributes are copied, so later changes to the new object leave the model as it was. The
// result is not yet findable: the caller still has to insert and journal it.
JXSObjectPtr JXSCreateFromTemplate(JXSEngineState&, JXSKind kind, const std::string& name,
                                   const JXSObject& model) {
    auto obj = std::make_shared<JXSObject>();
    obj->kind = kind;
    obj->name = name;
    obj->attrs = model.attrs;
    if (JXSNameAttr(kind)) obj->SetStr(JXSNameAttr(kind), name);
    char date[16], time[16];
    JXSFormatNow(date, sizeof date, time, sizeof time);
    // Set after the copy, so that the model's own dates do not carry over.
    obj->SetStr(JXCA_CREATION_DATE, date);
    obj->SetStr(JXCA_CREATION_TIME, time);
    obj->SetStr(JXCA_ALTERATION_DATE, date);
    obj->SetStr(JXCA_ALTERATION_TIME, time);
    return obj;
}

// Type, definition type and the temporary flag must be set before this call, since the queue is
// built from them here. An object that already has a queue keeps it, messages included.
void JXSInsertObject(JXSEngineState& s, const JXSObjectPtr& obj) {
    if (obj->kind == JXSK_QUEUE && JXSIsLocalQueue(*obj) && !obj->queue) {
        obj->queue = std::make_shared<JXSQueue>();
        obj->queue->name = obj->name;
        obj->queue->object = obj;
        obj->queue->temporary = obj->temporary;
        // A missing definition type counts as 1, so only an explicit 2 makes the queue permanent
        // dynamic.
        JXLONG defType = obj->Int(JXIA_DEFINITION_TYPE, 1);
        obj->queue->permanentDynamic = defType == 2;
    }
    s.objects[obj->kind][obj->name] = obj;
}

void JXSRemoveObject(JXSEngineState& s, const JXSObjectPtr& obj) {
    s.objects[obj->kind].erase(obj->name);
}

// Does not check for use or messages; DeleteQueue does that first. A temporary queue writes no
// journal records here.
void JXSDeleteQueue(JXSEngineState& s, const JXSObjectPtr& obj) {
    if (obj->queue) {
        JXSQueue& q = *obj->queue;
        if (!q.temporary) JXSJournalClear(s, q.name);
        JXSQueueClear(s, q);
        // Marked before the wake-up, so that a woken waiter finds the queue deleted.
        q.deleted = true;
        q.cv.notify_all();
    }
    if (!obj->temporary) JXSJournalObjectDelete(s, *obj);
    JXSRemoveObject(s, obj);
}

// Can run on every start: missing objects are created, existing ones keep their attributes, apart
// from the queue manager settings taken from the configuration. made collects what has to be
// journaled.
void JXSCreateSystemObjects(JXSEngineState& s) {
    const JXSConfig& c = s.config;
    std::vector<JXSObjectPtr> made;
    JXSObjectPtr qm = JXSQmgrObject(s);
    if (!qm) {
        JXSObject qmTemplate;
        JXSApplyTemplate(qmTemplate, JXST_QMGR);
        qm = JXSCreateFromTemplate(s, JXSK_QMGR, c.qmName, qmTemplate);
        char qmid[64];
        // For example, QM1 created at time 1700000000 becomes QM1_6553F100. It is made only with
        // the object, so later starts that find the object keep it.
        std::snprintf(qmid, sizeof qmid, "%s_%08X", c.qmName.c_str(), unsigned(std::time(nullptr)));
        qm->SetStr(JXCA_Q_MGR_IDENTIFIER, qmid);
        JXSInsertObject(s, qm);
        made.push_back(qm);
    }
    // The command line decides the platform and level of every start.
    if (qm->Int(JXIA_PLATFORM) != c.platform || qm->Int(JXIA_COMMAND_LEVEL) != c.cmdLevel) {
        qm->SetInt(JXIA_PLATFORM, c.platform);
        qm->SetInt(JXIA_COMMAND_LEVEL, c.cmdLevel);
        if (made.empty()) made.push_back(qm);
    }
    if (c.platform == JXPL_XRS && qm->Str(JXCA_COMMAND_INPUT_Q_NAME) != JXSN_COMMAND_INPUT) {
        qm->SetStr(JXCA_COMMAND_INPUT_Q_NAME, JXSN_COMMAND_INPUT);
        // qm can only be the last entry so far, so comparing with back() keeps it from being
        // journaled twice.
        if (made.empty() || made.back() != qm) made.push_back(qm);
    }
    if (c.maxUncommitted > 0 && qm->Int(JXIA_MAX_UNCOMMITTED_MSGS) != c.maxUncommitted) {
        qm->SetInt(JXIA_MAX_UNCOMMITTED_MSGS, c.maxUncommitted);
        if (made.empty() || made.back() != qm) made.push_back(qm);
    }

    // Tells objects made in this run from older ones: a second row for a name in this set still
    // applies its attribute, while a row for an older object is skipped.
    std::set<std::string> created;
    for (const JXSSystemRow* r = JXSSystemRows; r->name; ++r) {
        if (r->platforms == JXSP_XRS && c.platform != JXPL_XRS) continue;
        if (r->platforms == JXSP_NOTXRS && c.platform == JXPL_XRS) continue;
        JXSObjectPtr obj = JXSFindObject(s, r->kind, r->name);
        if (!obj) {
            JXSObject model;
            JXSApplyTemplate(model, r->templ);
            obj = JXSCreateFromTemplate(s, r->kind, r->name, model);
            created.insert(r->name);
            made.push_back(obj);
        } else if (!created.count(r->name)) {
            continue; // an existing object keeps what it has
        }
        if (r->id != 0) {
            JXSAttr a;
            // Non-empty text wins over value: text "ABC" stores a string, text "" with value 3
            // stores the integer 3. A row therefore cannot set an empty string.
            bool text = r->text[0] != '\0';
            a.kind = text ? JXS_ATTR_STR : JXS_ATTR_INT;
            a.i = r->value;
            a.s = r->text;
            obj->attrs[r->id] = a;
        }
        // Inserted after the first row's attribute is set, so the queue built there sees it; later
        // rows change the attributes only.
        if (!JXSFindObject(s, r->kind, r->name)) JXSInsertObject(s, obj);
    }
    if (!c.bare && !JXSFindObject(s, JXSK_QUEUE, JXSN_MONITOR_QUEUE)) {
        JXSObject model;
        JXSApplyTemplate(model, JXST_LOCALQ);
        JXSObjectPtr mon = JXSCreateFromTemplate(s, JXSK_QUEUE, JXSN_MONITOR_QUEUE, model);
        JXSInsertObject(s, mon);
        made.push_back(mon);
    }
    // Journaled last, so that each record holds the attributes of all the object's rows.
    for (const JXSObjectPtr& obj : made)
        JXSJournalObject(s, *obj);
}

size_t JXSCharAttrLength(JXLONG id) {
    switch (id) {
    case JXCA_APPL_ID:
        return JX_APPL_ID_LENGTH;
    case JXCA_ENV_DATA:
        return JX_ENV_DATA_LENGTH;
    case JXCA_USER_DATA:
        return JX_USER_DATA_LENGTH;
    case JXCA_TRIGGER_DATA:
        return JX_TRIGGER_DATA_LENGTH;
    case 2009:
    case 2011:
    case 2013:
    case 2014:
    case 2046:
    case 2052:
    case 2078:
    case 2093:
    case 2111:
    case 3502:
    case 3555:
    case 10055: // descriptions
        return JX_OBJECT_DESC_LENGTH;
    case JXCA_CREATION_DATE:
    case JXCA_ALTERATION_DATE:
        return JX_DATE_LENGTH;
    case JXCA_CREATION_TIME:
    case JXCA_ALTERATION_TIME:
        return JX_TIME_LENGTH;
    case JXCA_AUTH_INFO_CONN_NAME:
    case 3506: // a channel's connection name
        return JX_CONN_NAME_LENGTH;
    case JXCA_SSL_KEY_REPOSITORY:
        return JX_SSL_KEY_REPOSITORY_LENGTH;
    case JXCA_TOPIC_STRING:
        return JX_TOPIC_STR_LENGTH;
    case 3501: // channel names
        return JX_CHANNEL_NAME_LENGTH;
    default:
        // Also the answer for an id nobody knows, so this is no test of whether a selector exists.
        return JX_OBJECT_NAME_LENGTH;
    }
}

// A selector is known when the interface names it (as an integer or character attribute) or an
// object of this queue manager has it; a known one an object lacks is "not for this type".
bool JXSKnownSelector(JXLONG id) {
    static const JXConstRow rows[] = {
#define JXC JXC_AS_ROW
#include "jxconst.def"
#undef JXC
    };
    for (const JXConstRow& row : rows)
        if ((row.family == JXFAM_IA || row.family == JXFAM_CA) && row.value == id &&
            row.text[0] != '\0')
            return true;
    // Attributes found only in the templates count as known too.
    for (const JXTabDefault* d = JXTabDefaults; d->templ; ++d)
        if (d->id == id) return true;
    return false;
}

// Copies the live default queue of the type, so changes made to that default reach queues defined
// afterwards.
JXSResult JXSEngine::DefineQueue(const std::string& name, JXLONG qtype,
                                 const std::vector<JXSAttrValue>& attrs, bool replace) {
    JXSEngineState& s = *s_;
    JXSLock lock(s.mu);
    if (!JXWValidQmName(name)) return JXSFail(JXRC_UNKNOWN_OBJECT_NAME);
    const char* like = qtype == JXQT_LOCAL    ? JXSN_DEFAULT_LOCAL_QUEUE
                       : qtype == JXQT_MODEL  ? JXSN_DEFAULT_MODEL_QUEUE
                       : qtype == JXQT_ALIAS  ? JXSN_DEFAULT_ALIAS_QUEUE
                       : qtype == JXQT_REMOTE ? JXSN_DEFAULT_REMOTE_QUEUE
                                              : nullptr;
    if (!like) return JXSFail(JXRC_OBJECT_TYPE_ERROR);
    JXSObjectPtr existing = JXSFindObject(s, JXSK_QUEUE, name);
    // Replacing never changes a queue's type: a local queue cannot be redefined as an alias, even
    // with replace.
    if (existing && (!replace || existing->Int(JXIA_Q_TYPE) != qtype))
        return JXSFail(JXRC_OBJECT_ALREADY_EXISTS);
    JXSObjectPtr model = JXSFindObject(s, JXSK_QUEUE, like);
    if (!model) return JXSFail(JXRC_UNKNOWN_OBJECT_NAME);
    // On a replace, attributes not given keep their present values and the queue keeps its
    // messages.
    JXSObjectPtr obj = existing ? existing : JXSCreateFromTemplate(s, JXSK_QUEUE, name, *model);
    if (!existing)
        obj->SetInt(JXIA_DEFINITION_TYPE,
                    qtype == JXQT_MODEL ? model->Int(JXIA_DEFINITION_TYPE, 3) : 1);
    // Applied after the defaults, so the caller's values win, and before insertion, which reads
    // them.
    for (const JXSAttrValue& a : attrs) {
        if (a.isInt)
            obj->SetInt(a.id, a.i);
        else
            obj->SetStr(a.id, a.s);
    }
    if (existing)
        JXSStampAltered(*obj);
    else
        JXSInsertObject(s, obj);
    JXSJournalObject(s, *obj);
    if (obj->queue) obj->queue->cv.notify_all();
    return JXSResult{};
}

JXSResult JXSEngine::DeleteQueue(const std::string& name, bool purge) {
    JXSEngineState& s = *s_;
    JXSLock lock(s.mu);
    JXSObjectPtr obj = JXSFindObject(s, JXSK_QUEUE, name);
    if (!obj) return JXSFail(JXRC_UNKNOWN_OBJECT_NAME);
    if (obj->queue) {
        const JXSQueue& q = *obj->queue;
        // Open handles and pending gets or puts block the deletion even with purge, which lifts
        // only the depth check below.
        if (q.openInput + q.openOutput > 0 || q.pendingGets + q.pendingPuts > 0)
            return JXSFail(JXRC_OBJECT_IN_USE);
        if (!purge && q.Depth() > 0) return JXSFail(JXRC_Q_NOT_EMPTY);
    }
    JXSDeleteQueue(s, obj);
    return JXSResult{};
}

JXSResult JXSEngine::SetQmgrAttribute(const JXSAttrValue& a) {
    JXSEngineState& s = *s_;
    JXSLock lock(s.mu);
    JXSObjectPtr qm = JXSQmgrObject(s);
    // Only attributes the queue manager object already has can be set; new ones are refused.
    if (!qm || !qm->Has(a.id)) return JXSFail(JXRC_SELECTOR_ERROR);
    if (a.isInt)
        qm->SetInt(a.id, a.i);
    else
        qm->SetStr(a.id, a.s);
    JXSStampAltered(*qm);
    JXSJournalObject(s, *qm);
    return JXSResult{};
}
