// The command set, attribute limits and default attribute sets compiled from their .def files,
// and the lookups over them.
#include "jxtabcmd.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

// Short names for the flag words of the .def rows, for the span of the tables below.
#define ATTRS   JXTAB_CF_ATTRS
#define GENERIC JXTAB_CF_GENERIC
#define EVENT   JXTAB_CF_EVENT
#define SCRIPT  JXTAB_CF_SCRIPT
#define XRS     JXTAB_CF_XRS
#define RO      JXTAB_AF_RO
#define SECRET  JXTAB_AF_SECRET
#define IGNORED JXTAB_AF_IGNORED
#define STRING  JXCFT_STRING

// The enum JXTabKind expands the same rows in the same order, so a kind's number is also its index
// here, and JXTabFindKind relies on that. The closing row has a null name, which ends the scan by
// keyword.
constexpr JXTabKindDef JXTabKinds[] = {
#define JXTAB_KIND(kind, templ, detail, key, type, attrs, keyword)                                 \
    {JXTAB_K_##kind, #kind, #templ, detail, key, type, attrs, keyword},
#include "commandset.def"
    {JXTAB_K_COUNT, nullptr, nullptr, 0, 0, 0, 0, nullptr},
};
// The extra one is the closing row. This checks the number of rows, not their order.
static_assert(sizeof JXTabKinds / sizeof JXTabKinds[0] == JXTAB_K_COUNT + 1,
              "one kind row per kind");

// The row with code 0 ends the scans, so a command cannot itself have code 0. The table is visible
// to other sources because the header declares it extern first; constexpr alone would keep it
// local to this one.
constexpr JXTabCommand JXTabCommands[] = {
#define JXTAB_CMD(code, kind, action, flags) {code, JXTAB_K_##kind, JXTAB_A_##action, flags},
#include "commandset.def"
    {0, 0, 0, 0},
};
// The closing row is not counted, here and in the counts below.
constexpr size_t JXTabCommandCount = sizeof JXTabCommands / sizeof JXTabCommands[0] - 1;

// Presence and role share one word: REQ with KEY gives 0x1 | 0x10 = 0x11. Rows of one command must
// stand together, since JXTabCommandParms stops at the first row of another code.
constexpr JXTabParm JXTabParms[] = {
#define JXTAB_PARM(code, id, presence, role) {code, id, JXTAB_U_##presence | JXTAB_U_##role},
#include "commandset.def"
    {0, 0, 0},
};
constexpr size_t JXTabParmCount = sizeof JXTabParms / sizeof JXTabParms[0] - 1;

constexpr JXTabScript JXTabScripts[] = {
#define JXTAB_SCRIPT(verb, keyword, code, id, value) {verb, keyword, code, id, value},
#include "commandset.def"
    {nullptr, nullptr, 0, 0, 0},
};
constexpr size_t JXTabScriptCount = sizeof JXTabScripts / sizeof JXTabScripts[0] - 1;

// A row whose min and max are both 0 sets no range, which is how JXTabIntAllowed reads it.
constexpr JXTabAttrInfo JXTabAttrInfos[] = {
#define JXTAB_INFO(id, min, max, flags, type) {id, min, max, flags, type},
#include "attrinfo.def"
#undef JXTAB_INFO
    {0, 0, 0, 0, 0},
};
constexpr size_t JXTabAttrInfoCount = sizeof JXTabAttrInfos / sizeof JXTabAttrInfos[0] - 1;

// The base is turned into text, so a template without one holds "NONE" and not null.
// JXTabVisitDefaults then looks that name up and stops when no template has it.
constexpr JXTabDefTemplate JXTabDefTemplates[] = {
#define JXTAB_DEFTEMPLATE(name, kind, value, base) {#name, JXTAB_K_##kind, value, #base},
#include "defaults.def"
    {nullptr, 0, 0, nullptr},
};
constexpr size_t JXTabDefTemplateCount = sizeof JXTabDefTemplates / sizeof JXTabDefTemplates[0] - 1;

// Rows belong to a template by name. Their order counts: JXTabVisitDefaults hands them over as
// they stand, and a later row for an id overrides an earlier one.
constexpr JXTabDefault JXTabDefaults[] = {
#define JXTAB_DEFAULT(templ, id, value, text) {#templ, id, value, text},
#include "defaults.def"
    {nullptr, 0, 0, nullptr},
};
constexpr size_t JXTabDefaultCount = sizeof JXTabDefaults / sizeof JXTabDefaults[0] - 1;

constexpr JXTabDefObject JXTabDefObjects[] = {
#define JXTAB_DEFOBJECT(name, templ, id, value) {name, #templ, id, value},
#include "defaults.def"
    {nullptr, nullptr, 0, 0},
};
constexpr size_t JXTabDefObjectCount = sizeof JXTabDefObjects / sizeof JXTabDefObjects[0] - 1;

#undef STRING
#undef IGNORED
#undef SECRET
#undef RO
#undef XRS
#undef SCRIPT
#undef EVENT
#undef GENERIC
#undef ATTRS

const JXTabKindDef* JXTabFindKind(int kind) {
    // The upper bound also keeps the closing row from being handed out as a kind.
    return kind >= 0 && kind < JXTAB_K_COUNT ? &JXTabKinds[kind] : nullptr;
}

const JXTabKindDef* JXTabFindKindByKeyword(const char* word) {
    // An empty word is refused here and kinds with an empty keyword are passed over below, so the
    // two can't match each other.
    if (!word || !*word) return nullptr;
    for (const JXTabKindDef* k = JXTabKinds; k->name; ++k)
        if (k->keyword[0] && JXTabSameText(k->keyword, word)) return k;
    return nullptr;
}

const JXTabCommand* JXTabFindCommand(JXLONG code) {
    for (const JXTabCommand* c = JXTabCommands; c->code; ++c)
        if (c->code == code) return c;
    return nullptr;
}

const JXTabCommand* JXTabFindCommandFor(int kind, int action) {
    // The first row wins where several commands share a kind and an action.
    for (const JXTabCommand* c = JXTabCommands; c->code; ++c)
        if (c->kind == kind && c->action == action) return c;
    return nullptr;
}

const JXTabParm* JXTabCommandParms(JXLONG code, size_t* count) {
    *count = 0;
    const JXTabParm* first = nullptr;
    // With rows of codes 11, 11, 13, asking for 11 returns the first row and a count of 2, and the
    // scan ends at 13. Asking for 12 runs to the end and leaves null and 0.
    for (const JXTabParm* p = JXTabParms; p->code; ++p) {
        if (p->code != code) {
            if (first) break;
            continue;
        }
        if (!first) first = p;
        ++*count;
    }
    return first;
}

const JXTabParm* JXTabFindParm(JXLONG code, JXLONG id) {
    size_t n = 0;
    const JXTabParm* p = JXTabCommandParms(code, &n);
    // For an unknown command p is null, but n is then 0 and the loop doesn't touch it.
    for (size_t i = 0; i < n; ++i)
        if (p[i].id == id) return &p[i];
    return nullptr;
}

const JXTabScript* JXTabFindScript(const char* verb, const char* objectKeyword) {
    if (!verb || !objectKeyword) return nullptr;
    for (const JXTabScript* s = JXTabScripts; s->verb; ++s)
        if (JXTabSameText(s->verb, verb) && JXTabSameText(s->objectKeyword, objectKeyword))
            return s;
    return nullptr;
}

const JXTabField* JXTabKindFields(int kind, size_t* count) {
    *count = 0;
    const JXTabKindDef* k = JXTabFindKind(kind);
    if (!k) return nullptr;
    return JXTabFields(JXTabFieldTable(k->templ, k->detail), count);
}

const JXTabAttr* JXTabKindAttr(int kind, JXLONG id) {
    // The flag is tested before the template is searched, so an IGNORED id gives null even when
    // the template has a field for it.
    if (JXTabAttrFlags(id) & JXTAB_AF_IGNORED) return nullptr;
    size_t n = 0;
    const JXTabField* f = JXTabKindFields(kind, &n);
    for (size_t i = 0; i < n; ++i)
        if (f[i].id == id) return f[i].attr;
    return nullptr;
}

bool JXTabKindHasAttr(int kind, JXLONG id) {
    return JXTabKindAttr(kind, id) != nullptr;
}

const JXTabAttrInfo* JXTabFindAttrInfo(JXLONG id) {
    // Asked for every cell a list shows: a slot for every id from the lowest row's to the
    // highest's (some ten thousand), holding the first row of its id; made once.
    struct ById {
        int64_t low = 0;
        std::vector<const JXTabAttrInfo*> rows;
    };
    // A function-local static is initialised once even when several threads arrive together, and
    // the table is not changed afterwards, so lookups need no lock.
    static const ById byId = [] {
        ById t;
        int64_t high = -1;
        for (const JXTabAttrInfo* a = JXTabAttrInfos; a->id; ++a) {
            // At the start high is -1 and low 0, which marks "no row yet" and makes the first row
            // set low. With ids 2016 then 20, low goes to 2016 and then 20; without that test it
            // would stay 0 for positive ids.
            if (high < t.low || a->id < t.low) t.low = a->id;
            if (a->id > high) high = a->id;
        }
        // With no rows high stays below low, the vector stays empty and lookups find nothing.
        if (high >= t.low) t.rows.assign(static_cast<size_t>(high - t.low + 1), nullptr);
        for (const JXTabAttrInfo* a = JXTabAttrInfos; a->id; ++a) {
            const JXTabAttrInfo*& slot = t.rows[static_cast<size_t>(a->id - t.low)];
            if (!slot) slot = a;
        }
        return t;
    }();
    // The subtraction is done in 64 bits so that it can't overflow for extreme ids. With low at
    // 20, id 12 gives -8 and is turned away; an id in a gap finds a null slot.
    int64_t at = static_cast<int64_t>(id) - byId.low;
    return at >= 0 && at < static_cast<int64_t>(byId.rows.size()) ? byId.rows[static_cast<size_t>(at)]
                                                                 : nullptr;
}

JXLONG JXTabAttrPcfType(JXLONG id) {
    const JXTabAttrInfo* info = JXTabFindAttrInfo(id);
    // A type given in the row wins over the catalogue; 0 there means the catalogue decides.
    if (info && info->pcfType) return info->pcfType;
    const JXTabAttr* a = JXTabFindAttr(id);
    return a ? JXTabPcfType(a->type) : 0;
}

JXLONG JXTabAttrLength(JXLONG id) {
    const JXTabAttrInfo* info = JXTabFindAttrInfo(id);
    // For an integer attribute max is the top of its range, so the result means a length for
    // strings alone.
    return info && info->max > 0 ? info->max : JX_Q_NAME_LENGTH;
}

uint32_t JXTabAttrFlags(JXLONG id) {
    const JXTabAttrInfo* info = JXTabFindAttrInfo(id);
    return info ? info->flags : 0;
}

bool JXTabIntAllowed(JXLONG id, JXLONG value) {
    const JXTabAttrInfo* info = JXTabFindAttrInfo(id);
    // One nonzero bound is enough to make a range: 0 to 1 is checked here, 0 to 0 falls through to
    // the value tables. The range of an IGNORED row is not applied.
    if (info && (info->min != 0 || info->max != 0) && !(info->flags & JXTAB_AF_IGNORED))
        return value >= info->min && value <= info->max;
    size_t n = 0;
    const JXTabAttr* defs = JXTabFindAttr(id, &n);
    // An id can have several definitions. One that isn't an enumeration or bit set is enough to
    // let the value through, and so is having no definition.
    bool enumerated = n > 0;
    for (size_t i = 0; i < n; ++i) {
        int t = defs[i].type;
        if (t != JXTAB_FT_ENUM && t != JXTAB_FT_ENUM_13 && t != JXTAB_FT_ENUM_14 &&
            t != JXTAB_FT_BIT_SET && t != JXTAB_FT_ENUM_LIST)
            enumerated = false;
    }
    // Room for one table is enough, because the call only has to tell none from some. An
    // enumeration without value tables accepts the value.
    int tables[1];
    return !enumerated || JXTabValueTables(id, tables, 1) == 0 || JXTabValueAllowed(id, value);
}

const JXTabDefTemplate* JXTabFindDefTemplate(const char* name) {
    if (!name) return nullptr;
    // Template names are compared with case, unlike script verbs and keywords.
    for (const JXTabDefTemplate* t = JXTabDefTemplates; t->name; ++t)
        if (std::strcmp(t->name, name) == 0) return t;
    return nullptr;
}

const JXTabDefTemplate* JXTabFindDefTemplateFor(int kind, JXLONG typeValue) {
    for (const JXTabDefTemplate* t = JXTabDefTemplates; t->name; ++t)
        if (t->kind == kind && t->typeValue == typeValue) return t;
    return nullptr;
}

const JXTabDefObject* JXTabFindDefObject(const char* name) {
    if (!name) return nullptr;
    for (const JXTabDefObject* o = JXTabDefObjects; o->name; ++o)
        if (std::strcmp(o->name, name) == 0) return o;
    return nullptr;
}
