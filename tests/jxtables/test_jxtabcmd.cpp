// The command set, the attribute limits and the default attribute sets: lookups, and that they
// agree with the catalogue, the templates and the constants.
#include "jxtabcmd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// The macro is defined as the row form while the constants are included, which fills the array
// from the shared list. The unnamed namespace keeps this array private to the file, so another
// test file can define one of the same name.
const JXConstRow kConsts[] = {
#define JXC JXC_AS_ROW
#include "jxconst.def"
#undef JXC
};

// Searches several families at once and is satisfied by the first that holds the value. The
// parameter is a long long, so it can take any constant without narrowing.
bool NamedConstant(std::initializer_list<JXConstFamily> families, long long value) {
    for (const JXConstRow& r : kConsts)
        for (JXConstFamily f : families)
            if (r.family == f && r.value == value) return true;
    return false;
}

// A parameter is known if the catalogue defines it or if one of the five families for commands,
// channels and byte strings names it. An id that is named elsewhere, for instance in JXFAM_IA, and
// is absent from the catalogue is not accepted.
bool ParameterKnown(JXLONG id) {
    return JXTabFindAttr(id) ||
           NamedConstant({JXFAM_IACF, JXFAM_CACF, JXFAM_IACH, JXFAM_CACH, JXFAM_BACF}, id);
}

// The attributes of a template with its base's, later rows winning.
std::map<JXLONG, const JXTabDefault*> TemplateRows(const JXTabDefTemplate* t) {
    std::map<JXLONG, const JXTabDefault*> rows;
    // Assigning through the id replaces an earlier entry, so the order of the visit decides which
    // row remains. The map stores addresses of the visited rows and therefore relies on those rows
    // outliving the visit.
    JXTabVisitDefaults(t, [&rows](const JXTabDefault& d) { rows[d.id] = &d; });
    return rows;
}

// Commands are found in two ways: by code, and by the pair of kind and action. Both must give null
// where nothing exists, as for deleting a queue manager. Parameters are found per command, so 3501
// is no parameter of command 13 even though it is an attribute elsewhere.
TEST(JxTabCommands, FindCommandsAndTheirParameters) {
    const JXTabCommand* inq = JXTabFindCommand(13);
    ASSERT_NE(inq, nullptr);
    EXPECT_EQ(inq->kind, JXTAB_K_QUEUE);
    EXPECT_EQ(inq->action, JXTAB_A_INQUIRE);
    EXPECT_TRUE(inq->flags & JXTAB_CF_GENERIC);
    const JXTabParm* name = JXTabFindParm(13, 2016);
    ASSERT_NE(name, nullptr);
    // Usage is compared as a whole, so an additional bit fails too. The flags of the command are
    // tested with a mask instead and may contain others.
    EXPECT_EQ(name->usage, JXTAB_U_REQ | JXTAB_U_KEY);
    EXPECT_EQ(JXTabFindParm(13, 20)->usage, JXTAB_U_OPT | JXTAB_U_SELECT);
    EXPECT_EQ(JXTabFindParm(13, 3501), nullptr);

    EXPECT_EQ(JXTabFindCommandFor(JXTAB_K_CHANNEL, JXTAB_A_START)->code, 28);
    EXPECT_EQ(JXTabFindCommandFor(JXTAB_K_QSTATUS, JXTAB_A_INQUIRE)->code, 41);
    EXPECT_EQ(JXTabFindCommandFor(JXTAB_K_QMGR, JXTAB_A_DELETE), nullptr);
    EXPECT_TRUE(JXTabFindCommand(1100)->flags & JXTAB_CF_SCRIPT);
    EXPECT_EQ(JXTabFindCommand(1001), nullptr); // the program's own commands are not served
    EXPECT_EQ(JXTabFindCommand(65), nullptr);   // nor the broker's on the command queue
    EXPECT_EQ(JXTabFindParm(38, 3014)->usage, JXTAB_U_REQ | JXTAB_U_OPTION);
}

TEST(JxTabCommands, EveryCommandIsNamedOnceInTheConstants) {
    std::set<JXLONG> codes;
    for (size_t i = 0; i < JXTabCommandCount; ++i) {
        const JXTabCommand& c = JXTabCommands[i];
        // Looking up a code returns one command, so a second row with the same code would be out
        // of reach.
        EXPECT_TRUE(codes.insert(c.code).second) << c.code;
        // A command code may come from either of two families of constants.
        EXPECT_TRUE(NamedConstant({JXFAM_CMD, JXFAM_CMDS}, c.code)) << c.code;
        EXPECT_NE(JXTabFindKind(c.kind), nullptr) << c.code;
    }
    // The parameter rows of a command stand together and belong to a command.
    std::set<JXLONG> closed;
    for (size_t i = 0; i < JXTabParmCount; ++i) {
        JXLONG code = JXTabParms[i].code;
        EXPECT_NE(JXTabFindCommand(code), nullptr) << code;
        // When the code changes, the previous block of rows is finished and its code is put into
        // closed. In the sequence 13, 13, 28, 13 the third row closes 13, and the fourth finds 13
        // among the closed codes and fails. A new parameter therefore has to be added inside its
        // command's block.
        if (i && JXTabParms[i - 1].code != code) {
            EXPECT_TRUE(closed.insert(JXTabParms[i - 1].code).second);
            EXPECT_FALSE(closed.count(code)) << "rows of " << code << " are split";
        }
    }
}

// The usage bits of a parameter tie it to its command's kind. Whatever is marked as key, type or
// attribute list must be the one the kind definition names for that role, so a change to a kind
// has to be carried through to the parameter rows.
TEST(JxTabCommands, ParametersExistAndKeysAreAttributesOfTheKind) {
    for (size_t i = 0; i < JXTabParmCount; ++i) {
        const JXTabParm& p = JXTabParms[i];
        EXPECT_TRUE(ParameterKnown(p.id)) << p.code << " " << p.id;
        // Every row must say whether the parameter is required or optional. The other bits add a
        // role and don't replace this.
        EXPECT_NE(p.usage & (JXTAB_U_REQ | JXTAB_U_OPT), 0u) << p.code << " " << p.id;
        const JXTabCommand* c = JXTabFindCommand(p.code);
        // A row without a command is already reported by the test before this one. Skipping it
        // here avoids reading the kind through a null pointer.
        if (!c) continue;
        const JXTabKindDef* k = JXTabFindKind(c->kind);
        // Keys, types and selectors of a kind's commands are fields of its template, and a
        // command's key is the kind's key (a copy's new name aside).
        if (p.usage & (JXTAB_U_KEY | JXTAB_U_ALTKEY | JXTAB_U_TYPE)) {
            // A copy has a second key, the new name in 3302, which is a parameter of the command
            // but no field of the kind's template. The exemption applies to the copy action alone.
            if (!(p.id == 3302 && c->action == JXTAB_A_COPY)) {
                size_t n = 0;
                const JXTabField* f = JXTabKindFields(c->kind, &n);
                bool found = false;
                for (size_t j = 0; j < n; ++j)
                    found = found || f[j].id == p.id;
                EXPECT_TRUE(found) << p.code << " " << p.id;
            }
        }
        if (p.usage & JXTAB_U_KEY) {
            EXPECT_TRUE(p.id == k->keyParm || p.id == 3302) << p.code << " " << p.id;
        }
        if (p.usage & JXTAB_U_TYPE) {
            EXPECT_EQ(p.id, k->typeParm) << p.code;
        }
        if (p.usage & JXTAB_U_ATTRLIST) {
            EXPECT_EQ(p.id, k->attrListParm) << p.code;
        }
    }
    // Commands that change objects of a kind with types require the type where they create.
    for (size_t i = 0; i < JXTabCommandCount; ++i) {
        const JXTabCommand& c = JXTabCommands[i];
        const JXTabKindDef* k = JXTabFindKind(c.kind);
        // A typeParm of zero means that the kind has no types, so there is nothing to require.
        // Listeners are excepted: their create command need not mark the type as required.
        if (c.action == JXTAB_A_CREATE && k->typeParm && c.kind != JXTAB_K_LISTENER) {
            const JXTabParm* t = JXTabFindParm(c.code, k->typeParm);
            ASSERT_NE(t, nullptr) << c.code;
            EXPECT_TRUE(t->usage & JXTAB_U_REQ) << c.code;
        }
    }
}

TEST(JxTabCommands, KindsMatchTheirTemplates) {
    // Kinds are numbered from 0 to JXTAB_K_COUNT - 1 without gaps, and the definition found for a
    // number must carry that same number. A kind added to the enumeration needs a definition, or
    // this loop stops at it.
    for (int kind = 0; kind < JXTAB_K_COUNT; ++kind) {
        const JXTabKindDef* k = JXTabFindKind(kind);
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->kind, kind);
        const JXTabTemplate* t = JXTabFindTemplate(k->templ);
        ASSERT_NE(t, nullptr) << k->name;
        size_t n = 0;
        JXTabKindFields(kind, &n);
        // The script kind is exempt from having fields and a key attribute. For the other kinds
        // the key has to be one of the template's attributes.
        if (kind != JXTAB_K_SCRIPT) {
            EXPECT_GT(n, 0u) << k->name;
            EXPECT_NE(JXTabKindAttr(kind, k->keyParm), nullptr) << k->name;
        }
        // The inquiry of the kind is the main command of its template, and the attribute list
        // it takes is the one some template of that command sends.
        const JXTabCommand* inq = JXTabFindCommandFor(kind, JXTAB_A_INQUIRE);
        // Kinds without an inquiry command have no main command to agree with and are passed over.
        if (inq) {
            EXPECT_EQ(inq->code, t->mainCommand) << k->name;
        }
        if (inq && k->attrListParm) {
            // Several templates can share one main command, so the attribute list may be sent by a
            // different template than the kind's own. One match among all templates is enough.
            bool sent = false;
            for (size_t i = 0; i < JXTabTemplateCount; ++i)
                sent = sent || (JXTabTemplates[i].mainCommand == inq->code &&
                                JXTabTemplates[i].attrListParm == k->attrListParm);
            EXPECT_TRUE(sent) << k->name;
        }
    }
    // The lookup ignores case, and an empty keyword finds no kind.
    EXPECT_EQ(JXTabFindKindByKeyword("chstatus")->kind, JXTAB_K_CHSTATUS);
    EXPECT_EQ(JXTabFindKindByKeyword(""), nullptr);
    // The ignored ids are no attributes; the secret ones are.
    EXPECT_FALSE(JXTabKindHasAttr(JXTAB_K_QUEUE, 63));
    // Being a field of the template is not enough to count as an attribute, since ignored ids are
    // filtered out. A secret id such as 3518 remains an attribute and is marked by a flag, while
    // 3501 is refused because it is none for queues.
    EXPECT_FALSE(JXTabKindHasAttr(JXTAB_K_QUEUE, 10039));
    EXPECT_TRUE(JXTabKindHasAttr(JXTAB_K_CHANNEL, 3518));
    EXPECT_TRUE(JXTabAttrFlags(3518) & JXTAB_AF_SECRET);
    EXPECT_FALSE(JXTabKindHasAttr(JXTAB_K_QUEUE, 3501));
}

// A verb and an object word together select a command and may imply a parameter. "display QLocal"
// leads to command 13 with parameter 20 set to JXQT_LOCAL, so one command serves the different
// queue words. Case is ignored, and a pair that doesn't exist, such as DEFINE with QMGR, gives
// null.
TEST(JxTabCommands, ScriptVerbsNameCommands) {
    const JXTabScript* s = JXTabFindScript("display", "QLocal");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->code, 13);
    EXPECT_EQ(s->impliedId, 20);
    EXPECT_EQ(s->impliedValue, JXQT_LOCAL);
    EXPECT_EQ(JXTabFindScript("DEFINE", "STGCLASS")->code, 1103);
    EXPECT_EQ(JXTabFindScript("DEFINE", "QMGR"), nullptr);
    std::set<std::string> seen;
    for (size_t i = 0; i < JXTabScriptCount; ++i) {
        const JXTabScript& r = JXTabScripts[i];
        EXPECT_TRUE(seen.insert(std::string(r.verb) + " " + r.objectKeyword).second)
            << r.verb << " " << r.objectKeyword;
        const JXTabCommand* c = JXTabFindCommand(r.code);
        ASSERT_NE(c, nullptr) << r.verb << " " << r.objectKeyword;
        // An impliedId of zero means that nothing is implied. Otherwise the command must accept
        // the parameter and the value must be permitted for it, or the script would expand into an
        // invalid command.
        if (r.impliedId) {
            const JXTabParm* p = JXTabFindParm(r.code, r.impliedId);
            ASSERT_NE(p, nullptr) << r.verb << " " << r.objectKeyword;
            EXPECT_TRUE(JXTabIntAllowed(r.impliedId, r.impliedValue)) << r.objectKeyword;
        }
    }
}

TEST(JxTabAttrInfo, LimitsLengthsAndTypes) {
    struct Length {
        JXLONG id;
        JXLONG length;
    } lengths[] = {{3501, 20},    {2013, 64}, {2016, 48}, {3506, 264},
                   {2094, 10240}, {2027, 12}, {2028, 8},  {2001, 256}};
    for (const Length& l : lengths)
        EXPECT_EQ(JXTabAttrLength(l.id), l.length) << l.id;

    EXPECT_EQ(JXTabAttrPcfType(3509), JXCFT_STRING); // a single exit, not a list
    EXPECT_EQ(JXTabAttrPcfType(2020), JXCFT_STRING_LIST);
    EXPECT_EQ(JXTabAttrPcfType(7006), JXCFT_BYTE_STRING);
    EXPECT_EQ(JXTabAttrPcfType(1575), JXCFT_INTEGER_LIST);

    // The values sit on both sides of a limit. Parameter 15 accepts 1 to 999999999 and refuses 0
    // and 1000000000, and 6 stops at 9. Negative numbers can be valid special values: 1566 accepts
    // -1 but not -2. Parameter 20 is checked against its list of values and refuses 5.
    struct Value {
        JXLONG id;
        JXLONG value;
        bool allowed;
    } values[] = {
        {15, 0, false},   {15, 1, true},     {15, 999999999, true}, {15, 1000000000, false},
        {6, 9, true},     {6, 10, false},    {20, 5, false},        {1563, 300, true},
        {1566, -1, true}, {1566, -2, false}, {2, -4, true}, // CCSID: integer with names
    };
    for (const Value& v : values)
        EXPECT_EQ(JXTabIntAllowed(v.id, v.value), v.allowed) << v.id << " " << v.value;

    // Each attribute may have one row of limits and must exist in the catalogue. A minimum above
    // the maximum would leave no permitted value.
    std::set<JXLONG> ids;
    for (size_t i = 0; i < JXTabAttrInfoCount; ++i) {
        EXPECT_TRUE(ids.insert(JXTabAttrInfos[i].id).second) << JXTabAttrInfos[i].id;
        EXPECT_NE(JXTabFindAttr(JXTabAttrInfos[i].id), nullptr) << JXTabAttrInfos[i].id;
        EXPECT_LE(JXTabAttrInfos[i].min, JXTabAttrInfos[i].max) << JXTabAttrInfos[i].id;
    }
}

TEST(JxTabDefaults, TemplatesHoldValidAttributesOfTheirKind) {
    for (size_t i = 0; i < JXTabDefTemplateCount; ++i) {
        const JXTabDefTemplate* t = &JXTabDefTemplates[i];
        const JXTabKindDef* k = JXTabFindKind(t->kind);
        ASSERT_NE(k, nullptr) << t->name;
        // The word NONE marks a template without a base. Any other name must be found and must
        // belong to the same kind, because the base's rows are merged in and would otherwise bring
        // attributes of another kind.
        if (std::strcmp(t->base, "NONE") != 0) {
            const JXTabDefTemplate* b = JXTabFindDefTemplate(t->base);
            ASSERT_NE(b, nullptr) << t->name;
            EXPECT_EQ(b->kind, t->kind) << t->name;
        }
        auto rows = TemplateRows(t);
        // The check uses the merged rows, so the key may come from the base. It is an assertion,
        // as is the one for the type below: reading a missing id with [] would insert a null
        // pointer, which the next line would follow.
        ASSERT_TRUE(rows.count(k->keyParm)) << t->name;
        if (k->typeParm && t->typeValue) {
            ASSERT_TRUE(rows.count(k->typeParm)) << t->name;
            EXPECT_EQ(rows[k->typeParm]->value, t->typeValue) << t->name;
        }
        for (const auto& [id, row] : rows) {
            EXPECT_TRUE(JXTabKindHasAttr(t->kind, id)) << t->name << " " << id;
            JXLONG pcf = JXTabAttrPcfType(id);
            // An integer attribute keeps its default in value and must leave text empty. A string
            // keeps it in text, which may not be longer than the attribute allows. For the other
            // formats just the membership in the kind is checked.
            if (pcf == JXCFT_INTEGER) {
                EXPECT_TRUE(JXTabIntAllowed(id, row->value)) << t->name << " " << id;
                EXPECT_STREQ(row->text, "") << t->name << " " << id;
            } else if (pcf == JXCFT_STRING) {
                EXPECT_LE(JXLONG(std::strlen(row->text)), JXTabAttrLength(id)) << t->name << id;
            }
        }
    }
}

TEST(JxTabDefaults, EverySettableAttributeHasADefault) {
    for (int kind = 0; kind < JXTAB_K_COUNT; ++kind) {
        // Kinds that can't be created need no defaults.
        if (!JXTabFindCommandFor(kind, JXTAB_A_CREATE)) continue;
        // The ids are collected over all templates of the kind, because an attribute may apply to
        // one type and be absent from the others. It is enough that one template holds it.
        std::set<JXLONG> held;
        for (size_t i = 0; i < JXTabDefTemplateCount; ++i)
            if (JXTabDefTemplates[i].kind == kind)
                for (const auto& [id, row] : TemplateRows(&JXTabDefTemplates[i]))
                    held.insert(id);
        size_t n = 0;
        const JXTabField* f = JXTabKindFields(kind, &n);
        for (size_t i = 0; i < n; ++i) {
            JXLONG id = f[i].id;
            // Ids from 10000 upwards, and those the kind ignores, are not expected to have a
            // default.
            if (id >= 10000 || !JXTabKindHasAttr(kind, id)) continue;
            EXPECT_TRUE(held.count(id)) << JXTabFindKind(kind)->name << " " << id;
        }
    }
}

// Each name leads to an object, the object to a template and the template to a kind. A typeParm of
// zero marks the kinds for which no type is compared, such as processes and topics.
TEST(JxTabDefaults, TheDefaultObjectsOfEveryQueueManager) {
    struct Case {
        const char* name;
        int kind;
        JXLONG typeParm;
        JXLONG typeValue;
    } cases[] = {
        {"SYSTEM.DEFAULT.LOCAL.QUEUE", JXTAB_K_QUEUE, 20, 1},
        {"SYSTEM.DEFAULT.MODEL.QUEUE", JXTAB_K_QUEUE, 20, 2},
        {"SYSTEM.DEFAULT.ALIAS.QUEUE", JXTAB_K_QUEUE, 20, 3},
        {"SYSTEM.DEFAULT.REMOTE.QUEUE", JXTAB_K_QUEUE, 20, 6},
        {"SYSTEM.DEF.SENDER", JXTAB_K_CHANNEL, 1511, 1},
        {"SYSTEM.DEF.SERVER", JXTAB_K_CHANNEL, 1511, 2},
        {"SYSTEM.DEF.RECEIVER", JXTAB_K_CHANNEL, 1511, 3},
        {"SYSTEM.DEF.REQUESTER", JXTAB_K_CHANNEL, 1511, 4},
        {"SYSTEM.DEF.CLNTCONN", JXTAB_K_CHANNEL, 1511, 6},
        {"SYSTEM.DEF.SVRCONN", JXTAB_K_CHANNEL, 1511, 7},
        {"SYSTEM.DEF.CLUSRCVR", JXTAB_K_CHANNEL, 1511, 8},
        {"SYSTEM.DEF.CLUSSDR", JXTAB_K_CHANNEL, 1511, 9},
        {"SYSTEM.DEFAULT.PROCESS", JXTAB_K_PROCESS, 0, 0},
        {"SYSTEM.DEFAULT.NAMELIST", JXTAB_K_NAMELIST, 0, 0},
        {"SYSTEM.DEFAULT.AUTHINFO.CRLLDAP", JXTAB_K_AUTHINFO, 66, 1},
        {"SYSTEM.DEFAULT.LISTENER.TCP", JXTAB_K_LISTENER, 1501, 2},
        {"SYSTEM.DEFAULT.LISTENER.LU62", JXTAB_K_LISTENER, 1501, 1},
        {"SYSTEM.DEFAULT.LISTENER.NETBIOS", JXTAB_K_LISTENER, 1501, 3},
        {"SYSTEM.DEFAULT.LISTENER.SPX", JXTAB_K_LISTENER, 1501, 4},
        {"SYSTEM.DEFAULT.SERVICE", JXTAB_K_SERVICE, 0, 0},
        {"SYSTEM.DEFAULT.TOPIC", JXTAB_K_TOPIC, 0, 0},
        {"SYSTEM.DEFAULT.SUB", JXTAB_K_SUB, 0, 0},
    };
    for (const Case& c : cases) {
        const JXTabDefObject* o = JXTabFindDefObject(c.name);
        ASSERT_NE(o, nullptr) << c.name;
        const JXTabDefTemplate* t = JXTabFindDefTemplate(o->templ);
        ASSERT_NE(t, nullptr) << c.name;
        EXPECT_EQ(t->kind, c.kind) << c.name;
        if (!c.typeParm) continue;
        // An object may carry one attribute value of its own, and if that is the type, it takes
        // precedence over the template. Otherwise the type comes from the template's merged rows.
        JXLONG value = o->id == c.typeParm ? o->value : TemplateRows(t)[c.typeParm]->value;
        EXPECT_EQ(value, c.typeValue) << c.name;
    }
    // Since each of the 22 names was found, an equal count shows that there is no further default
    // object that this list leaves out. Adding an object requires adding a case.
    EXPECT_EQ(JXTabDefObjectCount, sizeof cases / sizeof cases[0]);
    // The std::string makes this a comparison of text instead of addresses. Queue type 4 doesn't
    // exist, so no template may be returned for it.
    EXPECT_EQ(JXTabFindDefTemplateFor(JXTAB_K_QUEUE, 3)->name, std::string("QALIAS"));
    EXPECT_EQ(JXTabFindDefTemplateFor(JXTAB_K_QUEUE, 4), nullptr);
}

} // namespace
