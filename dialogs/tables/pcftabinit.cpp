// Fills the dialog tables' attribute definitions, usage rows, field entries, generated
// condition lists and default column lists once, from the middleware's tables (the catalogue,
// the field tables, the command set, the attribute limits and the default objects) and the
// dialogs' own detail tables; and computes the record layout and command size of every
// template. Nothing here is typed twice: what a field is, which command takes it and how long
// it is come from the same rows the stand-in's command server reads.
#include "pcftabx.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <vector>

#include "cs.h"
#include "jxstruct.h"
#include "jxtab.h"
#include "jxtabcmd.h"
#include "pcfdlg.h"
#include "pcfmsg.h"

namespace {

// Stores of the rows made here; their sizes bound what the tables can ask for and are checked.
constexpr size_t PCFX_USAGE_ROOM = 8000;
constexpr size_t PCFX_CONDITION_ROOM = 2000;
constexpr size_t PCFX_COLUMN_ROOM = 1200;
constexpr int PCFX_DEFAULT_COLUMNS = 10;

// Definitions, field entries and list layouts keep plain pointers into these three arrays, so a
// row must not move once it is handed out. Fixed arrays give that where a growing vector would
// not. Each is filled front to back, one list after another, with a zero row closing each list.
AttributeUsage PCFxUsageStore[PCFX_USAGE_ROOM];
ConditionRow PCFxConditionStore[PCFX_CONDITION_ROOM];
ListColumn PCFxColumnStore[PCFX_COLUMN_ROOM];

std::once_flag PCFxTablesOnce;
std::atomic<bool> PCFxSizesDone{false};

bool PCFxTextEq(const char* a, const char* b) {
    return std::strcmp(a ? a : "", b ? b : "") == 0;
}

// No bit is valid and each bit of both words is excluded. PCFxColumnCandidate recognises a field
// masked this way by its first excluded word alone, so that word must stay all ones.
const PCFxMaskDef PCFxNoPlatform = {0, 0, 0xFFFFFFFF, 0xFFFFFFFF};

void PCFxSetMask(PCFMask valid, PCFMask excluded, const PCFxMaskDef& m) {
    valid[0] = m.validLow;
    valid[1] = m.validHigh;
    excluded[0] = m.excludedLow;
    excluded[1] = m.excludedHigh;
}

// The command-format structure type a field of this type is sent as (0: never sent).
int32_t PCFxSentPcfType(int type) {
    switch (type) {
    case PCF_FT_STRING_LIST:
        return JXCFT_STRING_LIST;
    case PCF_FT_NAME_LIST: // one command per element, each a string
    case PCF_FT_HEX_BYTES:
    case PCF_FT_TEXT_BYTES:
        return JXCFT_STRING;
    default:
        return JXTabPcfType(type);
    }
}

// ---------------------------------------------------------------------------------------------
// Attribute definitions

bool PCFxCombinationFits(const JXTabAttr& a, int32_t id, const char* label, int16_t type) {
    // Id and type must be equal, but an empty label in a detail row fits any label of that id and
    // type.
    return a.id == id && a.type == type && (!label[0] || std::strcmp(a.label, label) == 0);
}

template <typename Row> const Row* PCFxDetailOf(const Row* rows, size_t n, const JXTabAttr& a) {
    // The first fitting row wins, so a row with an empty label hides the labelled rows of the same
    // id and type that come after it. Put the specific rows first.
    for (size_t i = 0; i < n; ++i)
        if (PCFxCombinationFits(a, rows[i].id, rows[i].label, rows[i].type)) return &rows[i];
    return nullptr;
}

ValueEntry* PCFxValuesOf(const JXTabAttr& a) {
    // A choice made for this id, label and type comes before the command set's own table. Failing
    // that, the first table known for the id is taken, and null means the attribute has no named
    // values.
    for (size_t i = 0; i < PCFxValueChoiceCount; ++i)
        if (PCFxCombinationFits(a, PCFxValueChoices[i].id, PCFxValueChoices[i].label,
                                PCFxValueChoices[i].type))
            return PCFxValueTable(PCFxValueChoices[i].table);
    int tables[1];
    if (JXTabValueTables(a.id, tables, 1) >= 1) return PCFxValueTable(tables[0]);
    return nullptr;
}

// The limits of a combination: its row of attrdetail.def, else the command set's length or
// range, else the defaults of its type.
void PCFxLimitsOf(const JXTabAttr& a, int32_t* minimum, int32_t* maximum) {
    if (const PCFxLimits* l = PCFxDetailOf(PCFxLimitRows, PCFxLimitCount, a)) {
        *minimum = l->minimum;
        *maximum = l->maximum;
        return;
    }
    *minimum = 0;
    *maximum = 0;
    const JXTabAttrInfo* info = JXTabFindAttrInfo(a.id);
    switch (a.type) {
    case PCF_FT_INTEGER:
    case PCF_FT_NAMED_INTEGER:
    case PCF_FT_LARGE_INTEGER:
        // A range of 0 to 0 in the command set counts as no range, so such an integer gets 0 to
        // 999999999. A range of 0 to 5, or of -1 to 0, is taken as it stands because one end is
        // not zero.
        if (info && (info->min != 0 || info->max != 0)) {
            *minimum = info->min;
            *maximum = info->max;
        } else {
            *maximum = 999999999;
        }
        break;
    case PCF_FT_STRING:
    case PCF_FT_NAME:
    case PCF_FT_NAME_LIST:
    case PCF_FT_STRING_LIST:
    case PCF_FT_DATE_TIME:
    case PCF_FT_HEX_BYTES:
    case PCF_FT_TEXT_BYTES:
    case PCF_FT_BYTES:
        *maximum = JXTabAttrLength(a.id);
        break;
    default:
        break;
    }
}

// The usage rows of every parameter, each list ending in a null row, found by parameter id.
struct PCFxUsageIndex {
    int32_t id;
    AttributeUsage* rows;
};
std::vector<PCFxUsageIndex> PCFxUsageLists;

// The binary search depends on PCFxUsageLists being in ascending id order, which the sort in
// PCFxMakeUsage provides. Null means that no command takes the parameter, and PCFxActionsSend then
// answers false unless the dialog reads the field itself.
AttributeUsage* PCFxUsageFor(int32_t id) {
    auto it = std::lower_bound(PCFxUsageLists.begin(), PCFxUsageLists.end(), id,
                               [](const PCFxUsageIndex& u, int32_t key) { return u.id < key; });
    return it != PCFxUsageLists.end() && it->id == id ? it->rows : nullptr;
}

// Every (parameter, command, usage) the dialogs may send: the command set's parameter rows,
// each kind's attributes for the commands that take them, and usage.def.
void PCFxMakeUsage() {
    struct Triple {
        int32_t id, command;
        uint16_t usage;
    };
    std::vector<Triple> rows;
    // A pair of id and command is kept once, and a later call replaces its usage. The order of the
    // three sources below is therefore their priority, with the rows of PCFxUsages last so that
    // they can overrule the others.
    auto add = [&rows](int32_t id, int32_t command, uint16_t usage) {
        for (Triple& t : rows)
            if (t.id == id && t.command == command) {
                t.usage = usage;
                return;
            }
        rows.push_back({id, command, usage});
    };
    for (size_t i = 0; i < JXTabParmCount; ++i) {
        const JXTabParm& p = JXTabParms[i];
        if (p.usage & JXTAB_U_IGNORED) continue;
        add(p.id, p.code, (p.usage & JXTAB_U_REQ) ? PCF_US_REQUIRED : PCF_US_OPTIONAL);
    }
    for (size_t c = 0; c < JXTabCommandCount; ++c) {
        const JXTabCommand& cmd = JXTabCommands[c];
        if (!(cmd.flags & JXTAB_CF_ATTRS)) continue;
        const JXTabKindDef* kind = JXTabFindKind(cmd.kind);
        size_t n = 0;
        const JXTabField* fields = JXTabKindFields(cmd.kind, &n);
        for (size_t i = 0; i < n; ++i) {
            int32_t id = fields[i].id;
            uint32_t flags = JXTabAttrFlags(id);
            // A parameter row of the command itself is left alone here. Without that test, add
            // would turn a required parameter into an optional one. Read-only and ignored
            // attributes and the key of the kind are also passed over.
            if (!id || (flags & (JXTAB_AF_RO | JXTAB_AF_IGNORED)) || id == kind->keyParm ||
                JXTabFindParm(cmd.code, id))
                continue;
            add(id, cmd.code, PCF_US_OPTIONAL);
        }
    }
    for (size_t i = 0; i < PCFxUsageCount; ++i)
        add(PCFxUsages[i].id, PCFxUsages[i].command, PCFxUsages[i].usage);

    // Sorting by id puts all rows of one parameter side by side, as the grouping below needs.
    // Being stable, it leaves the commands of one parameter in the order they were added.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Triple& a, const Triple& b) { return a.id < b.id; });
    size_t next = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        // A new id closes the previous list and opens its own. Rows (5,A), (5,B), (9,A) are stored
        // as A, B, null, A, null, with the list of 5 starting at index 0 and that of 9 at index 3.
        if (i == 0 || rows[i].id != rows[i - 1].id) {
            if (i) PCFxUsageStore[next++] = {0, nullptr, 0};
            PCFxUsageLists.push_back({rows[i].id, &PCFxUsageStore[next]});
        }
        if (next + 2 > PCFX_USAGE_ROOM) {
            CSTRAP(static_cast<int>(next));
            break;
        }
        PCFxUsageStore[next++] = {rows[i].command, nullptr, rows[i].usage};
    }
    PCFxUsageStore[next] = {0, nullptr, 0};
}

void PCFxMakeAttribute(AttributeDef* d, const JXTabAttr& a) {
    std::memset(d, 0, sizeof(*d));
    d->label = a.label;
    // The catalogue writes a missing keyword as a dash, which becomes an empty string here.
    d->keyword = std::strcmp(a.keyword, "-") == 0 ? "" : a.keyword;
    d->parameterId = a.id;
    d->fieldType = static_cast<int16_t>(a.type);
    d->columnTitle = a.label;
    // The label stands as column title unless a title row has both this id and this exact label.
    // The loop does not stop at a match, so the last fitting row decides. Recent lists below are
    // matched by id alone.
    for (size_t i = 0; i < PCFxTitleCount; ++i)
        if (PCFxTitles[i].id == a.id && PCFxTextEq(PCFxTitles[i].label, a.label))
            d->columnTitle = PCFxTitles[i].title;
    for (size_t i = 0; i < PCFxRecentCount; ++i)
        if (PCFxRecents[i].id == a.id) d->recentList = PCFxRecents[i].list;
    if (const PCFxAttrMask* m = PCFxDetailOf(PCFxAttrMasks, PCFxAttrMaskCount, a))
        PCFxSetMask(d->validMask, d->excludedMask, m->mask);
    PCFxLimitsOf(a, &d->minimum, &d->maximum);
    d->values = PCFxValuesOf(a);
    // The pointer is looked up now and stored, so PCFxMakeUsage must have finished before any
    // definition is made.
    d->usage = PCFxUsageFor(a.id);
}

// The catalogue combination of an id with that label (any type when type is 0).
const JXTabAttr* PCFxCombination(int32_t id, const char* label, int16_t type) {
    size_t n = 0;
    const JXTabAttr* first = JXTabFindAttr(id, &n);
    for (size_t i = 0; i < n; ++i)
        if ((!label[0] || std::strcmp(first[i].label, label) == 0) &&
            (!type || first[i].type == type))
            return &first[i];
    return nullptr;
}

void PCFxMakeAttributes() {
    // The first PCFAttributeCount slots run parallel to JXTabAttrs and the variants follow in the
    // order of PCFxVariants. PCFxAttributeFor and PCFxVariantAttribute find a definition by that
    // position alone, so neither part may be reordered or compacted.
    for (size_t i = 0; i < PCFAttributeCount; ++i)
        PCFxMakeAttribute(&PCFAttributeStore[i], JXTabAttrs[i]);
    for (size_t v = 0; v < PCFxVariantCount; ++v) {
        const PCFxVariant& row = PCFxVariants[v];
        AttributeDef* d = &PCFAttributeStore[PCFAttributeCount + v];
        const JXTabAttr* base = PCFxCombination(row.id, row.label, 0);
        if (!base) {
            CSTRAP(row.number);
            // The slot is passed over, not reused, so that the variants after it keep the
            // positions PCFxVariantAttribute works out.
            continue;
        }
        PCFxMakeAttribute(d, *base);
        d->fieldType = row.type;
        if (row.table) d->values = PCFxValueTable(row.table);
        // The variant's mask replaces the base definition's even when it is all zero, whereas the
        // value table and the limits are replaced only when the row gives them.
        PCFxSetMask(d->validMask, d->excludedMask, row.mask);
        // The limits copied from the base were worked out for the base's type, not for row.type. A
        // variant whose new type needs others has to state them, and 0 with 0 keeps the base's.
        if (row.minimum || row.maximum) {
            d->minimum = row.minimum;
            d->maximum = row.maximum;
        }
    }
}

AttributeDef* PCFxAttributeFor(const JXTabAttr* a) {
    return a ? &PCFAttributeStore[static_cast<size_t>(a - JXTabAttrs)] : nullptr;
}

AttributeDef* PCFxVariantAttribute(int number) {
    for (size_t v = 0; v < PCFxVariantCount; ++v)
        if (PCFxVariants[v].number == number) return &PCFAttributeStore[PCFAttributeCount + v];
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Field entries

// What a field table's rows are read against: the template that uses it first, its command
// set kind, and the commands of its action table.
struct PCFxTableContext {
    const char* templ = nullptr;
    const JXTabKindDef* kind = nullptr;
    const DialogTemplate* dialog = nullptr;
};

PCFxTableContext PCFxContextOf(int table) {
    PCFxTableContext c;
    for (size_t i = 0; i < JXTabFieldUseCount; ++i) {
        if (JXTabFieldUses[i].table != table) continue;
        c.templ = JXTabFieldUses[i].templ;
        break;
    }
    if (!c.templ) return c;
    for (size_t i = 0; i < PCFAllTemplateCount; ++i)
        if (std::strcmp(PCFxTemplateNumber(PCFAllTemplates[i]), c.templ) == 0)
            c.dialog = PCFAllTemplates[i];
    if (c.dialog && c.dialog->actions) {
        // The command of the first action alone decides the kind. If the command set does not know
        // that command, kind stays null and the rules in PCFxMakeFieldTable for the key, the type
        // and the default objects are skipped.
        const JXTabCommand* main = JXTabFindCommand(c.dialog->actions[0].command);
        if (main) c.kind = JXTabFindKind(main->kind);
    }
    return c;
}

bool PCFxRowNamed(const PCFxFieldName& name, int table, const JXTabFieldRow& row, int occurrence) {
    // A detail row names a field by template, keyword and label. Occurrence 0 means each repeat of
    // that pair within the table, while 2 means just the second one.
    return PCFxTemplateFieldTable(name.templ, name.detail) == table &&
           std::strcmp(name.keyword, row.keyword) == 0 && std::strcmp(name.label, row.label) == 0 &&
           (name.occurrence == 0 || name.occurrence == occurrence);
}

// The definition a row takes by the rules (see fielddetail.def).
const JXTabAttr* PCFxRuleCombination(const JXTabField& f, int occurrence, bool first) {
    size_t n = 0;
    const JXTabAttr* defs = JXTabFindAttr(f.id, &n);
    std::vector<const JXTabAttr*> fits;
    for (size_t i = 0; i < n; ++i) {
        const JXTabAttr& a = defs[i];
        bool keyword = !f.row->keyword[0] || std::strcmp(a.keyword, f.row->keyword) == 0;
        bool label = !f.row->label[0] || std::strcmp(a.label, f.row->label) == 0;
        if (keyword && label) fits.push_back(&a);
    }
    // With fitting definitions NAME, STRING and NAME_LIST in that order, the table's first row
    // takes NAME and a first occurrence further down takes STRING. A third occurrence takes
    // NAME_LIST. A fourth has no definition of its own and falls through to STRING again.
    if (fits.empty()) return f.attr;
    if (occurrence > 1 && fits.size() >= static_cast<size_t>(occurrence))
        return fits[static_cast<size_t>(occurrence - 1)];
    if (first) {
        for (const JXTabAttr* a : fits)
            if (a->type == PCF_FT_NAME) return a;
    }
    for (const JXTabAttr* a : fits)
        if (a->type != PCF_FT_NAME && a->type != PCF_FT_NAME_LIST) return a;
    return fits.front();
}

// Fields the dialog reads itself when it acts, though no command carries them: the queue
// managers A and B of a compare dialog.
bool PCFxDialogReads(int32_t id) {
    return id == 10119 || id == 10120;
}

bool PCFxActionsSend(const DialogTemplate* templ, const AttributeDef* a) {
    if (PCFxDialogReads(a->parameterId)) return true;
    if (!templ || !a->usage) return false;
    for (const DialogAction* act = templ->actions; act->command || act->actionId; ++act) {
        // An action may have an id and no command. It sends nothing but does not end the table,
        // which ends where both are zero.
        if (!act->command) continue;
        for (const AttributeUsage* u = a->usage; u->command; ++u)
            if (u->command == act->command) return true;
    }
    return false;
}

bool PCFxWideEnum(const AttributeDef* a) {
    if (!a->values) return false;
    // The value table ends at an empty label. A label of exactly 20 characters does not yet count
    // as wide.
    for (const ValueEntry* v = a->values; v->label[0]; ++v)
        if (std::strlen(v->label) > 20) return true;
    return false;
}

// The queue types whose default objects hold an attribute, as a condition list on the queue
// type; cluster queues show it read-only. Null when every type or none holds it.
ConditionRow* PCFxQueueTypeConditions(int32_t id, size_t* next) {
    const int32_t types[] = {1, 2, 3, 6, 7};
    bool held[5] = {};
    int count = 0;
    for (int t = 0; t < 5; ++t) {
        JXTabVisitDefaults(JXTabFindDefTemplateFor(JXTAB_K_QUEUE, types[t]),
                           [&](const JXTabDefault& d) {
                               if (d.id == id) held[t] = true;
                           });
        if (held[t]) ++count;
    }
    if (count == 0) return nullptr;
    // The longest list takes six rows, five types and the null row, so seven is enough. When the
    // store is full the field gets no conditions and is shown for all queue types.
    if (*next + 7 > PCFX_CONDITION_ROOM) {
        CSTRAP(static_cast<int>(*next));
        return nullptr;
    }
    // An attribute held by types 1 and 7 gives {20, 1, 0}, {20, 7, PCF_FE_READ_ONLY} and the null
    // row, and moves next on by three. One that all five types hold also gets a list, since its
    // row for type 7 carries the read-only flag.
    ConditionRow* list = &PCFxConditionStore[*next];
    for (int t = 0; t < 5; ++t)
        if (held[t])
            PCFxConditionStore[(*next)++] = {20, types[t], types[t] == 7 ? PCF_FE_READ_ONLY : 0u};
    PCFxConditionStore[(*next)++] = {0, 0, 0};
    return list;
}

// True for an attribute of a definable kind that none of the kind's default attribute sets
// holds: the command set knows it, but no object has it to change.
bool PCFxHeldByNone(int kind, int32_t id) {
    if (!JXTabKindHasAttr(kind, id)) return false;
    bool templates = false, held = false;
    for (size_t i = 0; i < JXTabDefTemplateCount && !held; ++i) {
        const JXTabDefTemplate& t = JXTabDefTemplates[i];
        if (t.kind != kind) continue;
        templates = true;
        JXTabVisitDefaults(&t, [&](const JXTabDefault& d) {
            if (d.id == id) held = true;
        });
    }
    // A kind without any default attribute set answers false, because nothing can then be
    // concluded about what its objects hold.
    return templates && !held;
}

// The offset of a client channel definition's or authentication record's value in the
// structure the system keeps it in, -1 when it is not held there.
int32_t PCFxStructureOffset(const char* templ, int32_t id) {
    struct Place {
        int32_t id;
        int32_t offset;
    };
    static const Place channel[] = {{3501, offsetof(JXCD, ChannelName)},
                                    {3502, offsetof(JXCD, Desc)},
                                    {1511, offsetof(JXCD, ChannelType)},
                                    {1501, offsetof(JXCD, TransportType)},
                                    {3506, offsetof(JXCD, ConnectionName)},
                                    {3520, offsetof(JXCD, LocalAddress)},
                                    {3517, offsetof(JXCD, UserIdentifier)},
                                    {3518, offsetof(JXCD, Password)},
                                    {3503, offsetof(JXCD, ModeName)},
                                    {3504, offsetof(JXCD, TpName)},
                                    {1510, offsetof(JXCD, MaxMsgLength)},
                                    {1563, offsetof(JXCD, HeartbeatInterval)},
                                    {3508, offsetof(JXCD, SecurityExit)},
                                    {3513, offsetof(JXCD, SecurityUserData)},
                                    {3510, offsetof(JXCD, SendExit)},
                                    {3515, offsetof(JXCD, SendUserData)},
                                    {3511, offsetof(JXCD, ReceiveExit)},
                                    {3516, offsetof(JXCD, ReceiveUserData)},
                                    {3544, offsetof(JXCD, SSLCipherSpec)},
                                    {1615, offsetof(JXCD, SharingConversations)},
                                    {1620, offsetof(JXCD, ClientChannelWeight)},
                                    {1621, offsetof(JXCD, Affinity)},
                                    {0, 0}};
    static const Place authInfo[] = {{66, offsetof(JXAIR, AuthInfoType)},
                                     {2053, offsetof(JXAIR, AuthInfoConnName)},
                                     {2048, offsetof(JXAIR, LDAPPassword)},
                                     {0, 0}};
    const Place* places = nullptr;
    if (std::strcmp(templ, "B8") == 0) places = channel;
    if (std::strcmp(templ, "A47") == 0) places = authInfo;
    // Other templates keep no such structure and get 0, so 0 has a meaning as an offset only
    // together with the template. Within the two known templates a missing id gives -1.
    if (!places) return 0;
    for (const Place* p = places; p->id; ++p)
        if (p->id == id) return p->offset;
    return -1;
}

void PCFxMakeFieldTable(int table, size_t* conditionNext) {
    size_t n = 0;
    const JXTabField* rows = JXTabFields(table, &n);
    FieldEntry* entries = PCFxFieldTable(table);
    PCFxTableContext context = PCFxContextOf(table);
    bool queues = context.kind && context.kind->kind == JXTAB_K_QUEUE;
    for (size_t k = 0; k < n; ++k) {
        const JXTabField& f = rows[k];
        FieldEntry* e = &entries[k];
        std::memset(e, 0, sizeof(*e));
        // Counts the earlier rows with the same keyword and label, so the first is 1. Detail rows
        // and PCFxRuleCombination use this number to tell repeated rows apart.
        int occurrence = 1;
        for (size_t j = 0; j < k; ++j)
            if (std::strcmp(rows[j].row->keyword, f.row->keyword) == 0 &&
                std::strcmp(rows[j].row->label, f.row->label) == 0)
                ++occurrence;

        AttributeDef* a = nullptr;
        bool chosen = false;
        // Three sources are tried in turn: a variant, then a named catalogue combination, then the
        // general rules. A source is asked only while the ones before it gave nothing, so a
        // variant wins over a field use for the same row.
        for (size_t i = 0; i < PCFxFieldVariantCount && !a; ++i)
            if (PCFxRowNamed(PCFxFieldVariants[i].name, table, *f.row, occurrence))
                a = PCFxVariantAttribute(PCFxFieldVariants[i].number);
        for (size_t i = 0; i < PCFxFieldUseCount && !a; ++i)
            if (PCFxRowNamed(PCFxFieldUses[i].name, table, *f.row, occurrence))
                a = PCFxAttributeFor(
                    PCFxCombination(f.id, PCFxFieldUses[i].attrLabel, PCFxFieldUses[i].type));
        // Remembers that a detail row picked the definition on purpose. Such a row may repeat an
        // earlier definition without being masked out below.
        chosen = a != nullptr;
        if (!a) a = PCFxAttributeFor(PCFxRuleCombination(f, occurrence, k == 0));
        if (!a) {
            CSTRAP(table);
            continue;
        }
        e->attribute = a;
        e->structureOffset = context.templ ? PCFxStructureOffset(context.templ, f.id) : 0;

        // Forms no queue manager of a known platform takes: a second row of the same
        // definition, and a form whose command format the command set holds otherwise.
        bool repeated = false;
        for (size_t j = 0; j < k; ++j)
            if (entries[j].attribute == a) repeated = true;
        // Ids from 10000 up are not compared with the command set. A name list counts as a string,
        // because it is sent as one string per element, so its form is masked out where the
        // command set holds a string list and kept where it holds a string.
        int32_t held = a->parameterId < 10000 ? JXTabAttrPcfType(a->parameterId) : 0;
        int32_t sent = PCFxSentPcfType(a->fieldType);
        if ((repeated && !chosen) || (held && sent && held != sent))
            PCFxSetMask(e->validMask, e->excludedMask, PCFxNoPlatform);

        uint32_t flags = 0;
        // Two neighbouring rows with one id can be the single and the list form of the same value.
        // The single form is marked from the row after it and the list form from the row before
        // it, so such rows must stay adjacent in the field table.
        if (k + 1 < n && rows[k + 1].id == f.id &&
            (a->fieldType == PCF_FT_STRING || a->fieldType == PCF_FT_NAME)) {
            const JXTabAttr* next = PCFxRuleCombination(rows[k + 1], 1, false);
            if (next && next->type == PCF_FT_NAME_LIST) flags |= PCF_FE_SINGLE_ONLY;
        }
        if (a->fieldType == PCF_FT_NAME_LIST && k > 0 && rows[k - 1].id == f.id)
            flags |= PCF_FE_EXTENDED_ONLY;
        if (context.kind) {
            if (f.id == context.kind->keyParm && a->fieldType == PCF_FT_STRING)
                flags |= PCF_FE_NAMES_OBJECT;
            if (f.id == context.kind->typeParm) flags |= PCF_FE_DEPENDED_ON | PCF_FE_SEND_IF_SET;
        }
        if (JXTabAttrFlags(f.id) & JXTAB_AF_SECRET) flags |= PCF_FE_PASSWORD;
        if (f.id == 10044) flags |= PCF_FE_QMGR_COLUMN;
        if (f.id == 3039 || f.id == 3044) flags |= PCF_FE_REQUEST_OPTION;
        if (PCFxWideEnum(a)) flags |= PCF_FE_WIDE_ENUM;
        // A field that no action of the dialog can send is only shown. A table without a template
        // has no actions at all, so its fields become read-only apart from constants and the ids
        // in PCFxDialogReads.
        if (a->fieldType != PCF_FT_CONSTANT && a->fieldType != PCF_FT_CONSTANT_LIST &&
            !PCFxActionsSend(context.dialog, a))
            flags |= PCF_FE_READ_ONLY;
        // The key and the type get no generated conditions. The conditions test the queue type, so
        // the type field itself must not depend on them.
        if (queues && f.id != context.kind->keyParm && f.id != context.kind->typeParm)
            e->conditions = PCFxQueueTypeConditions(f.id, conditionNext);
        // An attribute of the kind that no object of the kind holds is taken by no command.
        if (context.kind && PCFxHeldByNone(context.kind->kind, f.id))
            PCFxSetMask(e->validMask, e->excludedMask, PCFxNoPlatform);

        // Detail rows are applied last and in order, so they overrule what was derived above.
        // Flags are only added, so a derived flag such as PCF_FE_READ_ONLY cannot be removed here.
        // Default value, conditions and mask are replaced, but an empty or zero one leaves the
        // earlier value, and a mask with any bit set can bring back a field that was masked out.
        for (size_t i = 0; i < PCFxFieldSetCount; ++i) {
            const PCFxFieldSet& s = PCFxFieldSets[i];
            if (!PCFxRowNamed(s.name, table, *f.row, occurrence)) continue;
            flags |= s.flags;
            if (s.defaultValue[0]) e->defaultValue = s.defaultValue;
            if (s.conditions) e->conditions = s.conditions;
            if (s.mask.validLow || s.mask.validHigh || s.mask.excludedLow || s.mask.excludedHigh)
                PCFxSetMask(e->validMask, e->excludedMask, s.mask);
        }
        e->flags = flags;
    }
    // Readers walk the entries until an attribute is null, so each table needs room for one entry
    // more than it has rows.
    entries[n] = FieldEntry{};
}

// ---------------------------------------------------------------------------------------------
// Default column lists: the first columns of the table a list reads its entries with.

bool PCFxColumnCandidate(const FieldEntry* e, const ListColumn* from, const ListColumn* to) {
    const AttributeDef* a = e->attribute;
    switch (a->fieldType) {
    case PCF_FT_NAME_LIST:
    case PCF_FT_MESSAGE:
    case PCF_FT_CONSTANT:
    case PCF_FT_CONSTANT_LIST:
    case PCF_FT_STRUCT_16:
    case PCF_FT_STRUCT_17:
    case PCF_FT_STRUCT_18:
        return false;
    default:
        break;
    }
    if (e->flags & (PCF_FE_HIDDEN | PCF_FE_NO_STORAGE | PCF_FE_NO_STORAGE_HIDDEN | PCF_FE_PASSWORD |
                    PCF_FE_EXTENDED_ONLY))
        return false;
    if (e->excludedMask[0] == 0xFFFFFFFF) return false;
    if (JXTabAttrFlags(a->parameterId) & JXTAB_AF_IGNORED) return false;
    // Compared by parameter id and not by definition, so two forms of one parameter give a single
    // column.
    for (const ListColumn* c = from; c < to; ++c)
        if (c->attribute->parameterId == a->parameterId) return false;
    return true;
}

void PCFxMakeColumns() {
    size_t next = 0;
    for (size_t i = 0; i < PCFAllTemplateCount; ++i) {
        DialogTemplate* t = PCFAllTemplates[i];
        ListLayout* layout = t->listLayout;
        if (!layout || !t->detailFields) continue;
        // Room is asked for the longest possible list before it is begun, ten columns and the null
        // row with one to spare, so the loop below needs no check of its own.
        if (next + PCFX_DEFAULT_COLUMNS + 2 > PCFX_COLUMN_ROOM) {
            CSTRAP(static_cast<int>(next));
            break;
        }
        ListColumn* list = &PCFxColumnStore[next];
        int count = 0;
        for (const FieldEntry* e = t->detailFields; e->attribute && count < PCFX_DEFAULT_COLUMNS;
             ++e) {
            // The queue manager column skips the candidate test and depends only on whether the
            // template covers several queue managers.
            if (e->flags & PCF_FE_QMGR_COLUMN) {
                if (!(t->flags & PCF_TF_SEVERAL_QMGRS)) continue;
            } else if (!PCFxColumnCandidate(e, list, list + count)) {
                continue;
            }
            uint16_t word = COL_CHOSEN;
            // Whichever column comes first becomes the mandatory key that the list is sorted by,
            // so the order of the detail fields decides it.
            if (count == 0) word |= COL_MANDATORY | COL_KEY | COL_SORT_UP;
            list[count++] = {e->attribute, word};
        }
        list[count] = {nullptr, 0};
        next += static_cast<size_t>(count) + 1;
        layout->replaced = 0;
        // Both pointers lead to the same rows, so a change made through one would show through the
        // other.
        layout->defaultColumns = list;
        layout->referenceColumns = list;
    }
}

// The order matters. Definitions store pointers to the usage lists, field entries need finished
// definitions with their values and usage, and columns are chosen by the flags and masks of the
// entries. The condition index runs on through all tables because they share one store, and table
// numbers start at 1.
void PCFxAssemble() {
    PCFxMakeUsage();
    PCFxMakeAttributes();
    size_t conditionNext = 0;
    for (int t = 1; t <= PCFFieldTableCount; ++t)
        PCFxMakeFieldTable(t, &conditionNext);
    PCFFieldStore[PCFFieldStoreSize - 1] = FieldEntry{};
    PCFxMakeColumns();
}

// The record and command bytes a field takes (pcfdlg.h, PCFInitDataSizes).
void PCFxFieldSizes(const FieldEntry* e, int32_t* record, int32_t* command) {
    *record = 0;
    *command = 0;
    // Such a field takes no room, so the next field gets the same record offset. Types without a
    // case in the switch behave alike.
    if (e->flags & (PCF_FE_NO_STORAGE_HIDDEN | PCF_FE_NO_STORAGE)) return;
    // For the string and byte types the size follows from the maximum. At 48 a string takes 51
    // record and 69 command bytes. At 24, hex bytes take 34 and 45, and a PCF_FT_BYTES field 58
    // and 68. Raising a limit therefore enlarges the record and the command of each template that
    // uses the field.
    int32_t length = e->attribute->maximum;
    switch (e->attribute->fieldType) {
    case PCF_FT_INTEGER:
    case PCF_FT_ENUM:
    case PCF_FT_NAMED_INTEGER:
    case PCF_FT_MESSAGE:
    case PCF_FT_CONSTANT:
    case PCF_FT_ENUM_13:
    case PCF_FT_ENUM_14:
    case PCF_FT_LARGE_INTEGER:
        *record = 6;
        *command = 16;
        break;
    case PCF_FT_CONSTANT_LIST:
        *command = 24;
        break;
    case PCF_FT_STRING:
    case PCF_FT_NAME:
    case PCF_FT_DATE_TIME:
        *record = length + 3;
        *command = length + 21;
        break;
    case PCF_FT_HEX_BYTES:
    case PCF_FT_TEXT_BYTES:
        *record = length + 10;
        *command = length + 21;
        break;
    case PCF_FT_BYTES:
        // The record holds up to twice the length; the command must take as many bytes.
        *record = 2 * length + 10;
        *command = 2 * length + 20;
        break;
    case PCF_FT_NAME_LIST:
    case PCF_FT_STRING_LIST:
        *record = 7;
        *command = 30 * length + 25;
        break;
    case PCF_FT_ENUM_LIST:
    case PCF_FT_INTEGER_LIST:
    case PCF_FT_BIT_SET:
        *record = 7;
        *command = 140;
        break;
    default:
        break;
    }
}

} // namespace

void PCFxEnsureTables() {
    // Every lookup passes here: once the tables are filled a plain load tells so.
    static std::atomic<bool> ready{false};
    if (ready.load(std::memory_order_acquire)) return;
    // Other threads wait here until the first one has filled the tables. Nothing that PCFxAssemble
    // calls may come back to this function, since ready is still false then and the nested
    // call_once would wait on itself.
    std::call_once(PCFxTablesOnce, PCFxAssemble);
    ready.store(true, std::memory_order_release);
}

void PCFInitDataSizes(DialogTemplate** templates) {
    PCFxEnsureTables();
    if (CSTraceOn) CSTraceEntry("PCFInitDataSizes");
    for (DialogTemplate** p = templates; p && *p; ++p) {
        DialogTemplate* t = *p;
        int32_t offset = 0, command = PCF_HEADER_LENGTH;
        bool keys = false;
        for (FieldEntry* e = t->fields; e && e->attribute; ++e) {
            // The offset is the sum of the record sizes before this entry. It is stored in the
            // entry, which templates may share, and comes out the same each time because it starts
            // at 0 and depends only on the entries themselves.
            e->recordOffset = offset;
            if (e->flags & PCF_FE_KEY) keys = true;
            int32_t record = 0, sent = 0;
            PCFxFieldSizes(e, &record, &sent);
            offset += record;
            command += sent;
        }
        command += 500;
        if (t->listLayout) {
            command += 420;
            offset += 420;
        }
        // The flag is only ever set here, never cleared, so repeating the calculation does no
        // harm.
        if (keys) t->flags |= PCF_TF_HAS_KEYS;
        t->recordSize = offset;
        t->commandSize = command;
    }
    if (CSTraceOn) CSTraceExit("PCFInitDataSizes", 0);
}

void PCFInitAllDataSizes() {
    // Reading true with acquire pairs with the release store below, so a thread that skips the
    // work also sees the finished sizes.
    if (PCFxSizesDone.load(std::memory_order_acquire)) return;
    static std::once_flag sizesOnce;
    // This flag is separate from PCFxTablesOnce because PCFInitDataSizes enters PCFxEnsureTables
    // from inside this call. With one shared flag it would wait on itself.
    std::call_once(sizesOnce, [] {
        PCFInitDataSizes(TemplateTableA);
        PCFInitDataSizes(TemplateTableB);
        PCFxSizesDone.store(true, std::memory_order_release);
    });
}
