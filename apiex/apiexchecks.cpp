// The option words of the exerciser's pages and their advisory checks: for each value table
// its rules in order (the first that fits names the forbidden combination), and what a word
// does to the fields around it. The checks never stop a call.
#include "apiexcore.h"

#include "jxconst.h"

#include <bit>

namespace {

// A rule fits a word when the word has any of `any`, and any of `also` (0: no such need), and
// none of `lacking` (0: no such need), on the list named (0: any list of the table); a MULTI
// rule fits when the word has more than one of `any`.
enum AxkKind : uint8_t { AXK_PLAIN, AXK_MULTI };
// `table` picks the value table and `listId` a single page's list, as in ApiExOptionFields. An
// AXK_MULTI rule reads just `any`, so `also` and `lacking` stay 0 there. `message` is the text
// ApiExCheckMessage hands out, null only in the end row.
struct AxkRule {
    int table;
    AxkKind kind;
    uint32_t any, also, lacking;
    int listId;
    const char* message;
};

// As `any` this is met by every word but 0, so a rule using it rests on its `lacking` mask alone:
// "at least one of these is required".
constexpr uint32_t AxkEvery = 0xFFFFFFFFu;

// Open options
constexpr uint32_t AxkInputs = JXOO_INPUT_AS_Q_DEF | JXOO_INPUT_SHARED | JXOO_INPUT_EXCLUSIVE;
// Includes the input options, so JXOO_INPUT_SHARED alone already satisfies the "choose at least
// one" rule.
constexpr uint32_t AxkAccess = AxkInputs | JXOO_BROWSE | JXOO_OUTPUT | JXOO_INQUIRE | JXOO_SET;
// Get-message options
constexpr uint32_t AxkGetSync = JXGMO_SYNCPOINT | JXGMO_SYNCPOINT_IF_PERSISTENT;
// Shared by several get rules: these options exclude one another, JXGMO_MSG_UNDER_CURSOR and the
// syncpoint options, while JXGMO_LOCK needs one of them.
constexpr uint32_t AxkBrowse = JXGMO_BROWSE_FIRST | JXGMO_BROWSE_NEXT | JXGMO_BROWSE_MSG_UNDER_CURSOR;
// Put-message options
constexpr uint32_t AxkContexts = JXPMO_DEFAULT_CONTEXT | JXPMO_PASS_IDENTITY_CONTEXT |
                                 JXPMO_PASS_ALL_CONTEXT | JXPMO_SET_IDENTITY_CONTEXT |
                                 JXPMO_SET_ALL_CONTEXT | JXPMO_NO_CONTEXT;

// Row order decides which message appears when several rules fit. JXGMO_BROWSE_FIRST with
// JXGMO_BROWSE_NEXT fits both the second and the third get rule; were these swapped, the message
// would blame JXGMO_MSG_UNDER_CURSOR although it is not set. The JXGMO_UNLOCK row near the end
// uses a complement mask, so any bit besides the two it names makes it fit. The row with table 0
// must stay last, as it stops the scan in ApiExCheckMessage.
constexpr AxkRule AxkRules[] = {
    {APIVAL_OPEN_OPTIONS, AXK_PLAIN, AxkEvery, 0, AxkAccess, 0,
     "JXOPEN: Choose at least one of JXOO_BROWSE, JXOO_INPUT_*, JXOO_INQUIRE, JXOO_OUTPUT, "
     "JXOO_SET"},
    {APIVAL_OPEN_OPTIONS, AXK_MULTI, AxkInputs, 0, 0, 0,
     "JXOPEN: Choose only one of the JXOO_INPUT_* options"},
    {APIVAL_OPEN_OPTIONS, AXK_PLAIN, JXOO_BIND_ON_OPEN, JXOO_BIND_NOT_FIXED, 0, 0,
     "JXOPEN: Choose only one of the JXOO_BIND_* options"},
    {APIVAL_OPEN_OPTIONS, AXK_PLAIN, JXOO_SAVE_ALL_CONTEXT, 0, AxkInputs, 0,
     "JXOPEN: JXOO_SAVE_ALL_CONTEXT requires one of the JXOO_INPUT_* options"},
    {APIVAL_OPEN_OPTIONS, AXK_PLAIN, JXOO_SET_IDENTITY_CONTEXT | JXOO_SET_ALL_CONTEXT, 0,
     JXOO_OUTPUT, 0, "JXOPEN: JXOO_SET_*_CONTEXT requires JXOO_OUTPUT"},
    {APIVAL_OPEN_OPTIONS, AXK_PLAIN, JXOO_PASS_IDENTITY_CONTEXT | JXOO_PASS_ALL_CONTEXT, 0,
     JXOO_OUTPUT, 0, "JXOPEN: JXOO_PASS_*_CONTEXT requires JXOO_OUTPUT"},
    {APIVAL_OPEN_OPTIONS, AXK_PLAIN, JXOO_CO_OP, 0, JXOO_BROWSE, 0,
     "JXOPEN: JXOO_COOP requires JXOO_BROWSE"},
    {APIVAL_OPEN_OPTIONS, AXK_PLAIN, JXOO_READ_AHEAD, JXOO_NO_READ_AHEAD, 0, 0,
     "JXOPEN: Choose only one of the JXOO_*_READ_AHEAD* options"},

    {APIVAL_GET_OPTIONS, AXK_MULTI,
     JXGMO_SYNCPOINT | JXGMO_NO_SYNCPOINT | JXGMO_SYNCPOINT_IF_PERSISTENT, 0, 0, 0,
     "JXGET: Choose only one of the JXGMO_*SYNCPOINT options"},
    {APIVAL_GET_OPTIONS, AXK_MULTI, AxkBrowse, 0, 0, 0,
     "JXGET: Choose only one of the JXGMO_BROWSE_* options"},
    {APIVAL_GET_OPTIONS, AXK_MULTI, AxkBrowse | JXGMO_MSG_UNDER_CURSOR, 0, 0, 0,
     "JXGET: JXGMO_MSG_UNDER_CURSOR not allowed with JXGMO_BROWSE_* options"},
    {APIVAL_GET_OPTIONS, AXK_PLAIN, AxkGetSync, AxkBrowse, 0, 0,
     "JXGET: Neither JXGMO_SYNCPOINT* option allowed with JXGMO_BROWSE_* options"},
    {APIVAL_GET_OPTIONS, AXK_PLAIN, JXGMO_SYNCPOINT, JXGMO_LOCK | JXGMO_UNLOCK, 0, 0,
     "JXGET: JXGMO_SYNCPOINT not allowed with JXGMO_*LOCK options"},
    {APIVAL_GET_OPTIONS, AXK_PLAIN, JXGMO_SYNCPOINT_IF_PERSISTENT, JXGMO_COMPLETE_MSG, 0, 0,
     "JXGET: JXGMO_SYNCPOINT_IF_PERSISTENT not allowed with JXGMO_COMPLETE_MSG"},
    {APIVAL_GET_OPTIONS, AXK_PLAIN, JXGMO_SYNCPOINT_IF_PERSISTENT, JXGMO_UNLOCK, 0, 0,
     "JXGET: JXGMO_SYNCPOINT_IF_PERSISTENT not allowed with JXGMO_UNLOCK"},
    {APIVAL_GET_OPTIONS, AXK_PLAIN, JXGMO_MARK_SKIP_BACKOUT, 0, JXGMO_SYNCPOINT, 0,
     "JXGET: JXGMO_MARK_SKIP_BACKOUT requires JXGMO_SYNCPOINT"},
    {APIVAL_GET_OPTIONS, AXK_PLAIN, JXGMO_WAIT, JXGMO_SET_SIGNAL, 0, 0,
     "JXGET: JXGMO_WAIT not allowed with JXGMO_SET_SIGNAL"},
    {APIVAL_GET_OPTIONS, AXK_PLAIN, JXGMO_LOCK, 0, AxkBrowse, 0,
     "JXGET: JXGMO_LOCK requires one of the JXGMO_BROWSE_* options"},
    {APIVAL_GET_OPTIONS, AXK_PLAIN, JXGMO_UNLOCK,
     ~static_cast<uint32_t>(JXGMO_UNLOCK | JXGMO_NO_SYNCPOINT), 0, 0,
     "JXGET: JXGMO_UNLOCK can only be combined with JXGMO_NO_SYNCPOINT, JXGMO_NO_WAIT"},

    {APIVAL_PUT_OPTIONS, AXK_PLAIN, JXPMO_SYNCPOINT, JXPMO_NO_SYNCPOINT, 0, 0,
     "JXPUT: Choose only one of the JXPMO_*SYNCPOINT options"},
    {APIVAL_PUT_OPTIONS, AXK_MULTI, AxkContexts, 0, 0, 0,
     "JXPUT: Choose only one of the JXPMO_*_CONTEXT options"},
    {APIVAL_PUT_OPTIONS, AXK_PLAIN, JXPMO_ASYNC_RESPONSE, JXPMO_SYNC_RESPONSE, 0, 0,
     "JXPUT: Choose only one of the JXPMO_*RESPONSE* options"},
    {APIVAL_PUT_OPTIONS, AXK_PLAIN, JXPMO_ALTERNATE_USER_AUTHORITY, 0, 0, 2583,
     "JXPUT: JXPMO_ALTERNATE_USER_AUTHORITY only allowed on JXPUT1"},
    {APIVAL_PUT_OPTIONS, AXK_PLAIN, JXPMO_LOGICAL_ORDER, 0, 0, 1245,
     "JXPUT1: JXPMO_LOGICAL_ORDER only allowed on JXPUT"},

    {APIVAL_CLOSE_OPTIONS, AXK_PLAIN, JXCO_KEEP_SUB, JXCO_REMOVE_SUB, 0, 0,
     "JXCLOSE: Choose only one of the JXOO_*_SUB options"},
    {APIVAL_CLOSE_OPTIONS, AXK_PLAIN, JXCO_DELETE, JXCO_DELETE_PURGE, 0, 0,
     "JXCLOSE: Choose only one of the JXOO_DELETE* options"},

    {APIVAL_SUB_OPTIONS, AXK_PLAIN, AxkEvery, 0, JXSO_ALTER | JXSO_CREATE | JXSO_RESUME, 0,
     "JXSUB: Choose at least one of JXSO_ALTER, JXSO_RESUME, JXSO_CREATE"},
    {APIVAL_SUB_OPTIONS, AXK_PLAIN, JXSO_GROUP_SUB, JXSO_MANAGED, 0, 0,
     "JXSUB: JXSO_GROUP_SUB not allowed with JXSO_MANAGED"},
    {APIVAL_SUB_OPTIONS, AXK_PLAIN, JXSO_GROUP_SUB, 0, JXSO_SET_CORREL_ID, 0,
     "JXSUB: JXSO_GROUP_SUB requires JXSO_SET_CORREL_ID"},
    {APIVAL_SUB_OPTIONS, AXK_PLAIN, JXSO_ANY_USERID, JXSO_FIXED_USERID, 0, 0,
     "JXSUB: Choose only one of the JXSO_*_USERID options"},
    {APIVAL_SUB_OPTIONS, AXK_PLAIN, JXSO_NEW_PUBLICATIONS_ONLY, JXSO_PUBLICATIONS_ON_REQUEST, 0,
     0, "JXSUB: JXSO_NEW_PUBLICATIONS_ONLY not allowed with JXSO_PUBLICATIONS_ON_REQUEST"},
    {APIVAL_SUB_OPTIONS, AXK_PLAIN, JXSO_NEW_PUBLICATIONS_ONLY, 0, JXSO_CREATE, 0,
     "JXSUB: JXSO_NEW_PUBLICATIONS_ONLY requires JXSO_CREATE"},
    {APIVAL_SUB_OPTIONS, AXK_PLAIN, JXSO_WILDCARD_CHAR, JXSO_WILDCARD_TOPIC, 0, 0,
     "JXSUB: Choose only one of the JXSO_WILDCARD_* options"},
    {0, AXK_PLAIN, 0, 0, 0, 0, nullptr},
};

// constexpr so that the assertion below can count rows while compiling; ApiExTableChecked calls it
// at run time too.
constexpr int AxkCount(int table) {
    int n = 0;
    for (const AxkRule& r : AxkRules)
        if (r.table == table) n++;
    return n;
}
// Adding, dropping or moving a rule to another table stops the build until the count here is
// changed with it. The order of the rows is not covered.
static_assert(AxkCount(APIVAL_OPEN_OPTIONS) == 8 && AxkCount(APIVAL_GET_OPTIONS) == 11 &&
                  AxkCount(APIVAL_PUT_OPTIONS) == 5 && AxkCount(APIVAL_CLOSE_OPTIONS) == 2 &&
                  AxkCount(APIVAL_SUB_OPTIONS) == 7,
              "the rules of each checked table");

bool AxkFits(const AxkRule& r, uint32_t word, int listId) {
    // The two put pages share one table, and this keeps their rules apart: JXPMO_LOGICAL_ORDER
    // draws a message on list 1245 but not on list 2583.
    if (r.listId && r.listId != listId) return false;
    if (r.kind == AXK_MULTI) return !ApiExAtMostOneOption(word, r.any);
    // The `!r.also` test is needed because `word & 0` is always 0: without it no rule with an
    // empty `also` could ever fit.
    return (word & r.any) && (!r.also || (word & r.also)) && (!r.lacking || !(word & r.lacking));
}

} // namespace

// Ids are final, with the page offset already added: 2583 is 1245 + APIEX_OFFSET_PUT (1338), and
// 3860 is 1184 + APIEX_OFFSET_GET (2676). A table may serve several lists, so a table alone does
// not identify a row. The lookups below stop at the row whose listId is 0.
const ApiExOptionField ApiExOptionFields[] = {
    {1129, 1130, APIVAL_OPEN_OPTIONS},   {1110, 1111, APIVAL_CLOSE_OPTIONS},
    {1174, 1173, APIVAL_CALLBACK_OPTIONS}, {3895, 3894, APIVAL_GET_OPTIONS},
    {2583, 2582, APIVAL_PUT_OPTIONS},    {1245, 1244, APIVAL_PUT_OPTIONS},
    {3901, 3900, APIVAL_MATCH_OPTIONS},  {3860, 3861, APIVAL_REPORT_OPTIONS},
    {2522, 2523, APIVAL_REPORT_OPTIONS}, {1184, 1185, APIVAL_REPORT_OPTIONS},
    {1295, 1294, APIVAL_SUB_OPTIONS},    {1335, 1334, APIVAL_SUBRQ_OPTIONS},
    {0, 0, 0},
};
static_assert(sizeof(ApiExOptionFields) / sizeof(ApiExOptionFields[0]) == 13,
              "twelve option words and the end row");

// Fields 1282 and 1283 use the opposite `whenSet` to 1284 and 1285, so JXSO_MANAGED swaps one pair
// for the other. For a word of 0, ApiExEffectHolds is true just for the first pair. The put rows
// name their list because both put pages share a table; with 0 there, one page's word would act on
// the other page's context list.
const ApiExEffect ApiExEffects[] = {
    {APIVAL_GET_OPTIONS, 0, 3865, AXE_EDITABLE, JXGMO_CONVERT, true, 0},
    {APIVAL_GET_OPTIONS, 0, 3866, AXE_EDITABLE, JXGMO_CONVERT, true, 0},
    {APIVAL_PUT_OPTIONS, 1245, 1246, AXE_CONTEXT,
     JXPMO_PASS_IDENTITY_CONTEXT | JXPMO_PASS_ALL_CONTEXT, true, 1040},
    {APIVAL_PUT_OPTIONS, 2583, 2584, AXE_CONTEXT,
     JXPMO_PASS_IDENTITY_CONTEXT | JXPMO_PASS_ALL_CONTEXT, true, 1039},
    {APIVAL_SUB_OPTIONS, 0, 1282, AXE_SHOWN, JXSO_MANAGED, false, 0},
    {APIVAL_SUB_OPTIONS, 0, 1283, AXE_SHOWN, JXSO_MANAGED, false, 0},
    {APIVAL_SUB_OPTIONS, 0, 1284, AXE_SHOWN, JXSO_MANAGED, true, 0},
    {APIVAL_SUB_OPTIONS, 0, 1285, AXE_SHOWN, JXSO_MANAGED, true, 0},
    {APIVAL_SUB_OPTIONS, 0, 1312, AXE_EDITABLE, JXSO_SET_CORREL_ID, true, 0},
    {APIVAL_SUB_OPTIONS, 0, 1297, AXE_EDITABLE, JXSO_ALTERNATE_USER_AUTHORITY, true, 0},
    {APIVAL_SUB_OPTIONS, 0, 1298, AXE_EDITABLE, JXSO_ALTERNATE_USER_AUTHORITY, true, 0},
    {APIVAL_SUB_OPTIONS, 0, 1314, AXE_EDITABLE, JXSO_SET_IDENTITY_CONTEXT, true, 0},
    {APIVAL_SUB_OPTIONS, 0, 1315, AXE_EDITABLE, JXSO_SET_IDENTITY_CONTEXT, true, 0},
    {0, 0, 0, AXE_EDITABLE, 0, false, 0},
};

int ApiExOptionListId(int listId) {
    for (const ApiExOptionField* f = ApiExOptionFields; f->listId; ++f)
        if (f->listId == listId) return f->hexId;
    return 0;
}

// Lists 1245 and 2583 both give APIVAL_PUT_OPTIONS, so a caller going on to ApiExCheckMessage must
// still pass the list id.
int ApiExOptionValueTable(int listId) {
    for (const ApiExOptionField* f = ApiExOptionFields; f->listId; ++f)
        if (f->listId == listId) return f->table;
    return 0;
}

// The result points into the static table and is not to be freed. Hexadecimal ids are unique
// there, so the first match is the only one.
const ApiExOptionField* ApiExOptionOfHex(int hexId) {
    for (const ApiExOptionField* f = ApiExOptionFields; f->listId; ++f)
        if (f->hexId == hexId) return f;
    return nullptr;
}

// Counts the bits of the word inside the mask: with mask 0x70, word 0x10 passes, 0x30 has two and
// fails, and 0x80 passes with none. It assumes one bit per option, since a value of two bits would
// count as two choices.
bool ApiExAtMostOneOption(uint32_t word, uint32_t mask) {
    return std::popcount(word & mask) <= 1;
}

// Derived from the rules themselves, so a table becomes checked with its first row in AxkRules.
bool ApiExTableChecked(int table) {
    return AxkCount(table) > 0;
}

// The message is a string literal, valid for the whole run and not to be freed.
const char* ApiExCheckMessage(int table, uint32_t word, int listId) {
    // Every rule needs at least one set bit, so an empty open word gets no "Choose at least one"
    // message.
    if (word == 0) return nullptr;
    for (const AxkRule* r = AxkRules; r->table; ++r)
        if (r->table == table && AxkFits(*r, word, listId)) return r->message;
    return nullptr;
}

// The results match the bits AXA_QUEUE, AXA_TOPIC and AXA_OTHER, so they can be tested directly
// against an object's access word; the two sets must change together.
uint32_t ApiExTypeFilter(int32_t objectType) {
    switch (objectType) {
    case JXOT_Q:
        return 1;
    case JXOT_TOPIC:
        return 2;
    case JXOT_NAMELIST:
    case JXOT_PROCESS:
    case JXOT_Q_MGR:
        return 4;
    default:
        // As a mask, 0 shares a bit with no object, but ApiExAnyObject is declared to take 0 as
        // "any object", so the two uses must not be mixed up.
        return 0;
    }
}
