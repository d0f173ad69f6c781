// The command set as tables: the kinds of object, which command acts on which kind with which
// parameters, the script verbs, the limits of attributes and the attribute sets new objects
// start from. The rows are in commandset.def, attrinfo.def and defaults.def.
#ifndef JXTABCMD_H
#define JXTABCMD_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "jxtab.h"

// The kinds of object (JXTAB_K_QMGR, JXTAB_K_QUEUE, ...), in commandset.def order.
enum JXTabKind : int {
#define JXTAB_KIND(kind, templ, detail, key, type, attrs, keyword) JXTAB_K_##kind,
#include "commandset.def"
    JXTAB_K_COUNT
};

enum JXTabAction : int {
    JXTAB_A_INQUIRE,
    JXTAB_A_NAMES,
    JXTAB_A_CREATE,
    JXTAB_A_CHANGE,
    JXTAB_A_COPY,
    JXTAB_A_DELETE,
    JXTAB_A_CLEAR,
    JXTAB_A_SET,
    JXTAB_A_START,
    JXTAB_A_STOP,
    JXTAB_A_PING,
    JXTAB_A_RESET,
    JXTAB_A_RESOLVE,
    JXTAB_A_REFRESH,
    JXTAB_A_SUSPEND,
    JXTAB_A_RESUME,
    JXTAB_A_ESCAPE,
};

// Command flags.
enum : uint32_t {
    JXTAB_CF_ATTRS = 0x1,   // the kind's attributes may be given
    JXTAB_CF_GENERIC = 0x2, // the key may be a generic name
    JXTAB_CF_EVENT = 0x4,   // success raises a configuration event
    JXTAB_CF_SCRIPT = 0x8,  // only reached through script commands
    JXTAB_CF_XRS = 0x10,    // only on platform 1
};

// Parameter usage: presence, then role.
enum : uint32_t {
    JXTAB_U_REQ = 0x1,
    JXTAB_U_OPT = 0x2,
    JXTAB_U_KEY = 0x10,
    JXTAB_U_ALTKEY = 0x20,
    JXTAB_U_TYPE = 0x40,
    JXTAB_U_SELECT = 0x80,
    JXTAB_U_ATTRLIST = 0x100,
    JXTAB_U_FROM = 0x200,
    JXTAB_U_OPTION = 0x400,
    JXTAB_U_IGNORED = 0x800,
};

// Attribute flags of attrinfo.def.
enum : uint32_t {
    JXTAB_AF_RO = 0x1,
    JXTAB_AF_SECRET = 0x2,
    JXTAB_AF_IGNORED = 0x4,
};

struct JXTabKindDef {
    int kind;
    const char* name;
    const char* templ;
    int detail;
    JXLONG keyParm;
    JXLONG typeParm;     // 0: none
    JXLONG attrListParm; // 0: none
    const char* keyword;
};

struct JXTabCommand {
    JXLONG code;
    int kind;
    int action;
    uint32_t flags;
};

struct JXTabParm {
    JXLONG code;
    JXLONG id;
    uint32_t usage;
};

struct JXTabScript {
    const char* verb;
    const char* objectKeyword;
    JXLONG code;
    JXLONG impliedId; // 0: none
    JXLONG impliedValue;
};

struct JXTabAttrInfo {
    JXLONG id;
    JXLONG min;
    JXLONG max; // strings: the length
    uint32_t flags;
    JXLONG pcfType; // 0: from the catalogue
};

// A template of default attributes (QMGR, QLOCAL, SDR, ...).
struct JXTabDefTemplate {
    const char* name;
    int kind;
    JXLONG typeValue;
    const char* base; // "NONE": none
};

struct JXTabDefault {
    const char* templ;
    JXLONG id;
    JXLONG value;
    const char* text;
};

struct JXTabDefObject {
    const char* name;
    const char* templ;
    JXLONG id; // one attribute set apart from the template; 0: none
    JXLONG value;
};

extern const JXTabKindDef JXTabKinds[];
extern const JXTabCommand JXTabCommands[];
extern const JXTabParm JXTabParms[];
extern const JXTabScript JXTabScripts[];
extern const JXTabAttrInfo JXTabAttrInfos[];
extern const JXTabDefTemplate JXTabDefTemplates[];
extern const JXTabDefault JXTabDefaults[];
extern const JXTabDefObject JXTabDefObjects[];
extern const size_t JXTabCommandCount, JXTabParmCount, JXTabScriptCount, JXTabAttrInfoCount,
    JXTabDefTemplateCount, JXTabDefaultCount, JXTabDefObjectCount;

// The kind of that number, or null.
const JXTabKindDef* JXTabFindKind(int kind);
// The kind whose script object keyword is word (ignoring case), or null.
const JXTabKindDef* JXTabFindKindByKeyword(const char* word);
// The command of that code, or null.
const JXTabCommand* JXTabFindCommand(JXLONG code);
// The command acting on kind with action, or null.
const JXTabCommand* JXTabFindCommandFor(int kind, int action);
// The parameter rows of a command, which stand together; *count receives their number.
const JXTabParm* JXTabCommandParms(JXLONG code, size_t* count);
// The parameter row of a command for that id, or null.
const JXTabParm* JXTabFindParm(JXLONG code, JXLONG id);
// The script row of a verb and object keyword (ignoring case), or null.
const JXTabScript* JXTabFindScript(const char* verb, const char* objectKeyword);

// The fields of a kind's template: the kind's attributes and the parameters its dialogs show.
const JXTabField* JXTabKindFields(int kind, size_t* count);
// True when id is an attribute of the kind (a field of its template not marked IGNORED).
bool JXTabKindHasAttr(int kind, JXLONG id);
// The catalogue definition an attribute of the kind uses, or null.
const JXTabAttr* JXTabKindAttr(int kind, JXLONG id);

// The attrinfo.def row of an id, or null.
const JXTabAttrInfo* JXTabFindAttrInfo(JXLONG id);
// The command-format type an attribute is held and answered as (0 when never sent).
JXLONG JXTabAttrPcfType(JXLONG id);
// The length of a string attribute (48 unless attrinfo.def says otherwise).
JXLONG JXTabAttrLength(JXLONG id);
// The flags of an attribute (JXTAB_AF_...).
uint32_t JXTabAttrFlags(JXLONG id);
// True when an integer value fits the attribute: its attrinfo.def range where it has one, else
// its value tables for enumerations.
bool JXTabIntAllowed(JXLONG id, JXLONG value);

// The template of that name, or null.
const JXTabDefTemplate* JXTabFindDefTemplate(const char* name);
// The template of a kind with that type value (0 for kinds without types), or null.
const JXTabDefTemplate* JXTabFindDefTemplateFor(int kind, JXLONG typeValue);
// Calls visit(row) for every attribute of a template: its base's rows first, then its own, so
// that a later row for the same id overrides an earlier one.
template <typename Visit> void JXTabVisitDefaults(const JXTabDefTemplate* t, Visit visit) {
    if (!t) return;
    if (t->base) JXTabVisitDefaults(JXTabFindDefTemplate(t->base), visit);
    for (const JXTabDefault* d = JXTabDefaults; d->templ; ++d)
        if (std::strcmp(d->templ, t->name) == 0) visit(*d);
}
// The default object of that name, or null.
const JXTabDefObject* JXTabFindDefObject(const char* name);

#endif
