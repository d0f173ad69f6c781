// Values, objects and calls of the command server; objects made from the default templates,
// and objects written as reply parameters.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <set>

#include "jxadm.h"

// Each of these factories sets the type and the one field that goes with it, and leaves the other
// fields at their defaults. The comparison below relies on that.
JXAdmValue JXAdmValue::Int(JXLONG v) {
    JXAdmValue r;
    r.type = JXCFT_INTEGER;
    r.i = v;
    return r;
}

JXAdmValue JXAdmValue::Str(const std::string& v) {
    JXAdmValue r;
    r.type = JXCFT_STRING;
    r.s = v;
    return r;
}

JXAdmValue JXAdmValue::Bytes(const std::string& v) {
    JXAdmValue r;
    r.type = JXCFT_BYTE_STRING;
    // Byte strings share the field s with text, so the type must be checked before s is read.
    r.s = v;
    return r;
}

JXAdmValue JXAdmValue::IntList(const std::vector<JXLONG>& v) {
    JXAdmValue r;
    r.type = JXCFT_INTEGER_LIST;
    r.il = v;
    return r;
}

JXAdmValue JXAdmValue::StrList(const std::vector<std::string>& v) {
    JXAdmValue r;
    r.type = JXCFT_STRING_LIST;
    r.sl = v;
    return r;
}

bool JXAdmValue::operator==(const JXAdmValue& o) const {
    // Fields the type does not use are compared too, so something left over in one of them would
    // make two otherwise equal values differ.
    return type == o.type && i == o.i && s == o.s && il == o.il && sl == o.sl;
}

JXLONG JXAdmObject::Int(JXLONG id, JXLONG fallback) const {
    auto it = attrs.find(id);
    // An attribute of another type is treated like a missing one, so a caller cannot tell the two
    // apart from the fallback.
    return it == attrs.end() || it->second.type != JXCFT_INTEGER ? fallback : it->second.i;
}

std::string JXAdmObject::Str(JXLONG id) const {
    auto it = attrs.find(id);
    return it == attrs.end() || it->second.type != JXCFT_STRING ? std::string()
                                                                : JXWText(it->second.s);
}

const JXWPcfParm* JXAdmCall::Parm(JXLONG id) const {
    auto it = parms.find(id);
    // The pointer leads into the call's own parms and holds only as long as that entry stays
    // there.
    return it == parms.end() ? nullptr : &it->second;
}

JXLONG JXAdmCall::IntOr(JXLONG id, JXLONG fallback) const {
    const JXWPcfParm* p = Parm(id);
    return p && p->type == JXCFT_INTEGER ? p->value : fallback;
}

std::string JXAdmCall::StrOr(JXLONG id, const std::string& fallback) const {
    const JXWPcfParm* p = Parm(id);
    return p && p->type == JXCFT_STRING ? JXWText(p->text) : fallback;
}

bool JXAdmCall::Matches(const std::string& candidate) const {
    std::string have = JXWText(candidate);
    if (!generic) return have == name;
    // With the name "ABC*" n is 3, so "ABC" and "ABCD" match and "AB" does not. A generic name
    // must hold at least its '*', or n would wrap round to a huge number.
    size_t n = name.size() - 1; // without the '*'
    return have.compare(0, n, name, 0, n) == 0 && have.size() >= n;
}

void JXAdmStore::ListInParts(int kind, const std::string& prefix, const std::vector<JXLONG>*,
                             const std::function<void(std::vector<JXAdmObject>&)>& part) {
    // This version collects all objects first and hands them over as one part, even when the list
    // is empty. The list of wanted attributes is not used.
    std::vector<JXAdmObject> all;
    List(kind, prefix, &all);
    part(all);
}

JXLONG JXAdmStore::Escape(const std::string& text, std::vector<std::string>* out) {
    (void)text;
    out->push_back("Script commands are not served here.");
    return JXRCCF_CFH_COMMAND_ERROR;
}

void JXAdmStore::Now(std::string* date, std::string* time) {
    JXAdmFormatNow(date, time);
}

void JXAdmFormatNow(std::string* date, std::string* time) {
    // Every put and get notes its queue's last times: the texts are made once a second.
    thread_local std::time_t madeAt = -1;
    // The texts and the second they belong to are kept per thread, so no lock is needed. The start
    // value of -1 makes a thread's first call build them.
    thread_local char d[16], t[16];
    std::time_t now = std::time(nullptr);
    // Testing for a different second, not a later one, also rebuilds the texts when the clock is
    // set back.
    if (now != madeAt) {
        std::tm local{};
#ifdef _WIN32
        // The two platform calls take the same arguments in opposite order. Both fill the caller's
        // tm, where plain localtime would use a buffer shared between threads.
        localtime_s(&local, &now);
#else
        localtime_r(&now, &local);
#endif
        std::strftime(d, sizeof d, "%Y-%m-%d", &local);
        std::strftime(t, sizeof t, "%H.%M.%S", &local);
        madeAt = now;
    }
    *date = d;
    *time = t;
}

JXCFH JXAdmReplyHeader(JXLONG command) {
    JXCFH h = JXCFH_DEFAULT;
    h.Type = JXCFT_RESPONSE;
    h.Command = command;
    return h;
}

namespace {

// Splits "a,b,c" into its elements; "" is no element.
std::vector<std::string> JXAdmSplit(const std::string& text) {
    return text.empty() ? std::vector<std::string>() : JXWSplit(text, ',');
}

// The order each kind's attributes are answered in: the key, the type, then the rows of its
// field table; and the same sorted, to look an attribute up in. Computed once.
struct JXAdmOrders {
    // The arrays are indexed by kind, and sorted[k][i] stands at orders[k][places[k][i]]. For an
    // answer order of 30, 10, 20 the sorted ids are 10, 20, 30 and the places 1, 2, 0.
    std::array<std::vector<JXLONG>, JXTAB_K_COUNT> orders, sorted;
    std::array<std::vector<uint32_t>, JXTAB_K_COUNT> places; // of each sorted one in orders
};

const JXAdmOrders& JXAdmAnswerOrders() {
    static JXAdmOrders all;
    static std::once_flag once;
    // Threads that arrive while the tables are being filled wait here. Afterwards the tables are
    // only read, so callers may use the returned reference without a lock.
    std::call_once(once, [] {
        std::array<std::vector<JXLONG>, JXTAB_K_COUNT>& orders = all.orders;
        for (int k = 0; k < JXTAB_K_COUNT; ++k) {
            const JXTabKindDef* def = JXTabFindKind(k);
            std::vector<JXLONG>& order = orders[size_t(k)];
            std::set<JXLONG> seen;
            auto add = [&](JXLONG id) {
                // Id 0 means the kind has no such parameter and is dropped. The set drops repeats,
                // so the key and type keep their places at the front when the field table names
                // them again.
                if (id && seen.insert(id).second) order.push_back(id);
            };
            add(def->keyParm);
            add(def->typeParm);
            size_t n = 0;
            const JXTabField* f = JXTabKindFields(k, &n);
            for (size_t i = 0; i < n; ++i)
                if (!(JXTabAttrFlags(f[i].id) & JXTAB_AF_IGNORED)) add(f[i].id);
            std::vector<uint32_t> byId(order.size());
            for (size_t i = 0; i < byId.size(); ++i)
                byId[i] = uint32_t(i);
            // Positions are sorted by the id they point at, not the ids themselves, so one sort
            // yields both the sorted ids and their places.
            std::sort(byId.begin(), byId.end(),
                      [&](uint32_t a, uint32_t b) { return order[a] < order[b]; });
            for (uint32_t place : byId) {
                all.sorted[size_t(k)].push_back(order[place]);
                all.places[size_t(k)].push_back(place);
            }
        }
    });
    return all;
}

void JXAdmWriteValue(JXWPcfWriter* w, JXLONG id, const JXAdmValue& v) {
    size_t length = size_t(JXTabAttrLength(id));
    bool secret = JXTabAttrFlags(id) & JXTAB_AF_SECRET;
    switch (v.type) {
    case JXCFT_INTEGER:
        w->AddInt(id, v.i);
        break;
    case JXCFT_STRING: {
        // Text is padded with blanks to the catalogue length but never cut: "abc" with length 5
        // gets two blanks. A secret text is replaced by an empty one before padding, so the
        // parameter is present but its content is not shown.
        std::string text = secret ? std::string() : v.s;
        if (text.size() < length) text.resize(length, ' ');
        w->AddString(id, text);
        break;
    }
    case JXCFT_BYTE_STRING:
        w->AddBytes(id, v.s.data(), v.s.size());
        break;
    case JXCFT_INTEGER_LIST:
        w->AddIntList(id, v.il);
        break;
    case JXCFT_STRING_LIST:
        w->AddStringList(id, v.sl, length);
        break;
    default:
        break;
    }
}

} // namespace

// Only obj.attrs is written. The object's name appears in the reply only if the attributes also
// hold it under the key parameter.
void JXAdmWriteObject(JXWPcfWriter* w, int kind, const JXAdmObject& obj,
                      const std::vector<JXLONG>* wanted) {
    const JXTabKindDef* def = JXTabFindKind(kind);
    const JXAdmOrders& orders = JXAdmAnswerOrders();
    const std::vector<JXLONG>& sorted = orders.sorted[size_t(kind)];
    const std::vector<uint32_t>& places = orders.places[size_t(kind)];
    auto take = [&](JXLONG id) {
        // The key and the type pass whatever was asked for, so a reply to a narrow inquiry still
        // tells which object it is about. A null list means everything is wanted.
        if (!wanted || id == def->keyParm || id == def->typeParm) return true;
        return std::find(wanted->begin(), wanted->end(), id) != wanted->end();
    };
    // One walk over the object's attributes: those of the kind's field table go by their place
    // in the answer order; the others (as status records may carry) follow in their own order.
    using Entry = std::pair<const JXLONG, JXAdmValue>;
    // These lists keep their memory between calls on the same thread. They hold pointers into
    // obj.attrs, which are good only during this call, so they must be cleared before use.
    thread_local std::vector<std::pair<uint32_t, const Entry*>> known;
    thread_local std::vector<const Entry*> beyond;
    known.clear();
    beyond.clear();
    for (const Entry& e : obj.attrs) {
        auto at = std::lower_bound(sorted.begin(), sorted.end(), e.first);
        // The search gives the first id that is not smaller, so equality must still be tested. In
        // the order 30, 10, 20 the id 20 is found at index 1, whose place is 2.
        if (at != sorted.end() && *at == e.first)
            known.emplace_back(places[size_t(at - sorted.begin())], &e);
        else
            beyond.push_back(&e);
    }
    std::sort(known.begin(), known.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [place, e] : known)
        if (take(e->first)) JXAdmWriteValue(w, e->first, e->second);
    for (const Entry* e : beyond) {
        // Ignored rows of the field table were not put into the answer order, so they end up in
        // this list and have to be dropped here.
        if ((JXTabAttrFlags(e->first) & JXTAB_AF_IGNORED) || !take(e->first)) continue;
        JXAdmWriteValue(w, e->first, e->second);
    }
}

void JXAdmTemplateObject(const JXTabDefTemplate* templ, JXAdmObject* out) {
    // The target may be in use already, so old attributes are removed first. The name stays empty
    // and is left for the caller to set.
    out->name.clear();
    out->attrs.clear();
    JXTabVisitDefaults(templ, [out](const JXTabDefault& d) {
        // The PCF type of the attribute decides which part of the default is read: the number for
        // integers, the text for the rest. For an integer list the text "1,2" becomes the values 1
        // and 2.
        switch (JXTabAttrPcfType(d.id)) {
        case JXCFT_INTEGER:
            out->attrs[d.id] = JXAdmValue::Int(d.value);
            break;
        case JXCFT_STRING_LIST:
            out->attrs[d.id] = JXAdmValue::StrList(JXAdmSplit(d.text));
            break;
        case JXCFT_INTEGER_LIST: {
            std::vector<JXLONG> values;
            for (const std::string& e : JXAdmSplit(d.text))
                values.push_back(JXLONG(std::strtol(e.c_str(), nullptr, 10)));
            out->attrs[d.id] = JXAdmValue::IntList(values);
            break;
        }
        case JXCFT_BYTE_STRING:
            out->attrs[d.id] = JXAdmValue::Bytes(d.text);
            break;
        default:
            out->attrs[d.id] = JXAdmValue::Str(d.text);
            break;
        }
    });
}

bool JXAdmBaseObject(JXAdmStore& store, int kind, JXLONG type, JXAdmObject* out) {
    const JXTabKindDef* def = JXTabFindKind(kind);
    for (const JXTabDefObject* o = JXTabDefObjects; o->name; ++o) {
        const JXTabDefTemplate* t = JXTabFindDefTemplate(o->templ);
        if (!t || t->kind != kind) continue;
        // A default object can set the type parameter itself, and that value then goes before the
        // type of its template.
        JXLONG objType = o->id && o->id == def->typeParm ? o->value : t->typeValue;
        // For a kind without a type parameter the requested type plays no part here, and the first
        // default object of the kind is taken.
        if (def->typeParm && objType != type) continue;
        if (store.Find(kind, o->name, out)) return true;
        break; // the default object was deleted: its template stands in
    }
    // This is reached when no default object fits or the fitting one is not in the store. The
    // result is false only when there is no template for the kind and type either.
    const JXTabDefTemplate* t = JXTabFindDefTemplateFor(kind, type);
    if (!t) return false;
    JXAdmTemplateObject(t, out);
    return true;
}

bool JXAdmDefinable(int kind) {
    return JXTabFindCommandFor(kind, JXTAB_A_CREATE) || JXTabFindCommandFor(kind, JXTAB_A_SET) ||
           JXTabFindCommandFor(kind, JXTAB_A_CHANGE);
}

JXLONG JXAdmObjectType(int kind) {
    switch (kind) {
    case JXTAB_K_QUEUE:
        return JXOT_Q;
    case JXTAB_K_NAMELIST:
        return JXOT_NAMELIST;
    case JXTAB_K_PROCESS:
        return JXOT_PROCESS;
    case JXTAB_K_STGCLASS:
        return JXOT_STORAGE_CLASS;
    case JXTAB_K_QMGR:
        return JXOT_Q_MGR;
    case JXTAB_K_CHANNEL:
        return JXOT_CHANNEL;
    case JXTAB_K_AUTHINFO:
        return JXOT_AUTH_INFO;
    case JXTAB_K_TOPIC:
        return JXOT_TOPIC;
    case JXTAB_K_COMMINFO:
        return JXOT_COMM_INFO;
    case JXTAB_K_CFSTRUCT:
        return JXOT_CF_STRUC;
    case JXTAB_K_LISTENER:
        return JXOT_LISTENER;
    case JXTAB_K_SERVICE:
        return JXOT_SERVICE;
    default:
        // Kinds with no object type give 0, which JXAdmConfigEvent writes as it is.
        return 0;
    }
}

std::string JXAdmRecordKey(int kind, const JXAdmObject& obj) {
    std::string key = JXWText(obj.name);
    // The separator keeps the parts of the key apart. Without it the name "A" with type 12 and the
    // name "A1" with type 2 would both give "A12".
    const char sep = '\x1f';
    if (kind == JXTAB_K_CHLAUTH) {
        JXLONG type = obj.Int(1352);
        key += sep + std::to_string(type);
        // Mapping records are told apart by what they map.
        static const std::pair<JXLONG, JXLONG> by[] = {{3, 3545}, {4, 3506}, {5, 3567}, {6, 2017}};
        // A record N of type 3 gets the key N, 3 and the text of attribute 3545, with separators
        // between them. For a type that is not in the table the key ends after the type.
        for (const auto& [t, id] : by)
            if (t == type) key += sep + obj.Str(id);
    } else if (kind == JXTAB_K_AUTHREC) {
        key += sep + std::to_string(obj.Int(1016)) + sep + obj.Str(3068) + sep +
               std::to_string(obj.Int(1118));
    }
    return key;
}
