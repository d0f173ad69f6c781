// The test store.
#include "jxatstore.h"

// Seeds the store with the queue manager, keyed by its plain name, and then with one object per
// entry of the default table, which ends at a null name.
JXATStore::JXATStore(const std::string& qm, JXLONG platform) : qm_(qm), platform_(platform) {
    JXAdmObject qmgr;
    JXAdmTemplateObject(JXTabFindDefTemplate("QMGR"), &qmgr);
    qmgr.name = qm;
    qmgr.attrs[2015] = JXAdmValue::Str(qm);
    qmgr.attrs[32] = JXAdmValue::Int(platform);
    objects[JXTAB_K_QMGR][qm] = qmgr;
    for (const JXTabDefObject* o = JXTabDefObjects; o->name; ++o) {
        const JXTabDefTemplate* t = JXTabFindDefTemplate(o->templ);
        JXAdmObject obj;
        JXAdmTemplateObject(t, &obj);
        obj.name = o->name;
        obj.attrs[JXTabFindKind(t->kind)->keyParm] = JXAdmValue::Str(o->name);
        // An id of 0 leaves the template's attributes as they are.
        if (o->id) obj.attrs[o->id] = JXAdmValue::Int(o->value);
        // The key is computed from the object, so this comes after its name and attributes are
        // set.
        objects[t->kind][JXAdmRecordKey(t->kind, obj)] = obj;
    }
}

// An object already stored under the same key is replaced; templ is not checked against kind.
void JXATStore::Add(int kind, const char* templ, const std::string& name) {
    JXAdmObject obj;
    JXAdmTemplateObject(JXTabFindDefTemplate(templ), &obj);
    obj.name = name;
    obj.attrs[JXTabFindKind(kind)->keyParm] = JXAdmValue::Str(name);
    objects[kind][JXAdmRecordKey(kind, obj)] = obj;
}

// Appends to *out without clearing it; an empty prefix matches every object of the kind.
void JXATStore::List(int kind, const std::string& prefix, std::vector<JXAdmObject>* out) {
    for (const auto& [key, obj] : objects[kind])
        if (obj.name.compare(0, prefix.size(), prefix) == 0) out->push_back(obj);
}

// Compares names, not record keys, so it scans; *out stays untouched when nothing matches.
bool JXATStore::Find(int kind, const std::string& name, JXAdmObject* out) {
    for (const auto& [key, obj] : objects[kind])
        if (obj.name == name) {
            *out = obj;
            return true;
        }
    return false;
}

JXLONG JXATStore::Put(int kind, const JXAdmObject& obj, bool created) {
    (void)created;
    objects[kind][JXAdmRecordKey(kind, obj)] = obj;
    return 0;
}

// Refusals are looked up by name alone, whatever the kind. With FORCE 1, JXRCCF_Q_NOT_EMPTY falls
// through to the erase, while another reason is still returned.
JXLONG JXATStore::Delete(int kind, const JXAdmObject& obj, const JXAdmCall& call) {
    auto refused = deleteReasons.find(obj.name);
    if (refused != deleteReasons.end()) {
        // A queue that is not empty may still go with FORCE.
        if (!(refused->second == JXRCCF_Q_NOT_EMPTY && call.IntOr(JXIACF_FORCE, 0) == 1))
            return refused->second;
    }
    objects[kind].erase(JXAdmRecordKey(kind, obj));
    return 0;
}

// Logs the call, then replaces *out with the rows preset for the kind, not filtered by the name
// asked for.
JXLONG JXATStore::Status(int kind, const JXAdmCall& call, std::vector<JXAdmObject>* out) {
    operations.push_back({call.cmd->code, call.name, call.parms});
    *out = status[kind];
    return 0;
}

JXLONG JXATStore::Act(const JXAdmCall& call, const JXAdmObject* obj,
                      std::vector<JXAdmObject>* out) {
    // Logged before the preset reason is returned, so failing calls are recorded too; without an
    // object the name comes from the call.
    operations.push_back({call.cmd->code, obj ? obj->name : call.name, call.parms});
    *out = actRows;
    return actReason;
}

void JXATStore::ConfigEvent(JXLONG reason, int kind, const JXAdmObject& obj,
                            const JXAdmOrigin& origin) {
    (void)origin;
    events.push_back({reason, kind, obj.name});
}

JXLONG JXATStore::Escape(const std::string& text, std::vector<std::string>* out) {
    // The command text takes the place of the object name in the log.
    operations.push_back({38, text, {}});
    *out = escapeLines;
    return 0;
}

// A fixed clock keeps results that carry a date or time repeatable.
void JXATStore::Now(std::string* date, std::string* time) {
    *date = "2024-05-06";
    *time = "07.08.09";
}
