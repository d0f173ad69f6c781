// The saved settings of the dialog kinds ("DLG:" with "LST:" and "FLT:") and the replaced
// default column lists of the profile ("GDG:").
#include "cfgfile.h"

#include <cstdlib>
#include <cstring>

#include "csmem.h"
#include "pcfdlg.h"
#include "pcftables.h"
#include "prf.h"

namespace {

int CfgxColumnCount(const ListColumn* columns) {
    int n = 0;
    if (columns)
        while (columns[n].attribute)
            n++;
    return n;
}

bool CfgxHasColumn(const ListColumn* columns, int count, int32_t parameterId) {
    for (int i = 0; i < count; i++)
        if (columns[i].attribute->parameterId == parameterId) return true;
    return false;
}

int CfgxFieldCount(const FieldEntry* fields) {
    int n = 0;
    if (fields)
        while (fields[n].attribute)
            n++;
    return n;
}

// The field table the columns of a kind's lists are found in.
FieldEntry* CfgxColumnFields(DialogTemplate* templ) {
    return templ->detailFields ? templ->detailFields : templ->fields;
}

// Appends the mandatory columns of the default list that the list lacks, while room remains.
int CfgxAddMandatory(const ListColumn* defaults, ListColumn* columns, int count, int room) {
    if (!defaults) return count;
    for (int i = 0; defaults[i].attribute && count < room; i++) {
        if (!(defaults[i].columnWord & COL_MANDATORY)) continue;
        if (CfgxHasColumn(columns, count, defaults[i].attribute->parameterId)) continue;
        columns[count].attribute = defaults[i].attribute;
        columns[count].columnWord = COL_MANDATORY;
        count++;
    }
    return count;
}

int CfgxMandatoryCount(const ListColumn* defaults) {
    int n = 0;
    if (defaults)
        for (int i = 0; defaults[i].attribute; i++)
            if (defaults[i].columnWord & COL_MANDATORY) n++;
    return n;
}

// Reads the count of a "LST:" list, bounded by what the kind can show. *count is the count
// the file gave (pairs to read), the result the columns there is room for; -1 when the count
// is missing (the token then holds what came instead).
int CfgxListCount(ConfigToken* token, FILE* in, int limit, int* count) {
    ReadToken(token, in, 0);
    long n = -1;
    if (!CfgTokenNumber(token, &n) || n < 0) {
        CfgProblem("the column count is missing or not a number");
        return -1;
    }
    if (n > limit) {
        CfgProblem("%ld columns are more than the %d the dialog kind has", n, limit);
        *count = static_cast<int>(n > 100000 ? 100000 : n);
        return limit;
    }
    *count = static_cast<int>(n);
    return static_cast<int>(n);
}

// Reads one (id, column word) pair; false when the list ends early (token left for the caller).
bool CfgxReadPair(ConfigToken* token, FILE* in, int32_t* id, uint16_t* word) {
    int32_t values[2];
    for (int32_t& v : values) {
        ReadToken(token, in, 0);
        long n = 0;
        if (!CfgTokenNumber(token, &n)) {
            CfgProblem("the column list ends before its count");
            return false;
        }
        v = static_cast<int32_t>(n);
    }
    *id = values[0];
    *word = static_cast<uint16_t>(values[1]);
    return true;
}

// The two kinds of column list: the saved list of a dialog kind ("DLG:"), whose columns are
// looked up for a platform/level mask and where a repeat of the column before is dropped;
// and a replaced default list ("GDG:"), which takes every field entry with an id (not name
// lists) and drops any id already in it.
struct CfgxColumnRules {
    bool defaultList;
    uint32_t maskLow;
    uint32_t maskHigh;
    const ListColumn* defaults; // the mandatory columns and sort marks come from here
};

// Reads the count and pairs of a "LST:" list into a new array (null when the count was
// missing or storage ran out); the token holds the next token afterwards.
ListColumn* CfgxReadColumns(FILE* in, ConfigToken* token, DialogTemplate* templ,
                            const CfgxColumnRules& rules) {
    FieldEntry* fields = CfgxColumnFields(templ);
    int pairs = 0;
    int limit = CfgxFieldCount(fields);
    int room = CfgxListCount(token, in, limit, &pairs);
    if (room < 0) return nullptr;
    if (rules.defaultList) {
        for (int i = 1; fields && i < limit; i++)
            if (fields[i].attribute->parameterId == fields[i - 1].attribute->parameterId) room++;
        room += 5;
    }
    room += CfgxMandatoryCount(rules.defaults);
    ListColumn* columns = static_cast<ListColumn*>(CSGetMem((room + 1) * sizeof(ListColumn)));
    if (!columns) CfgProblem("no storage for a column list");
    int count = 0;
    int32_t previous = 0;
    bool complete = true;
    for (int i = 0; i < pairs; i++) {
        int32_t id;
        uint16_t word;
        if (!CfgxReadPair(token, in, &id, &word)) {
            complete = false;
            break;
        }
        bool repeat = rules.defaultList
                          ? (i > 0 && id == previous) || CfgxHasColumn(columns, count, id)
                          : count > 0 && id == previous;
        if (rules.defaultList) previous = id;
        if (!columns || repeat) continue;
        FieldEntry* field = PCFFindFieldDef(rules.maskLow, rules.maskHigh, fields, id);
        for (; field && field->attribute && field->attribute->parameterId == id; field++) {
            if (count >= room) break;
            if (rules.defaultList && field->attribute->fieldType == 6) continue;
            columns[count].attribute = field->attribute;
            columns[count].columnWord = word;
            count++;
            if (rules.defaultList) continue;
            previous = id; // a saved list takes the one entry found for the mask
            break;
        }
    }
    if (complete) ReadToken(token, in, 0);
    if (!columns) return nullptr;
    count = CfgxAddMandatory(rules.defaults, columns, count, room);
    columns[count] = {nullptr, 0};
    MergeColumnFlags(rules.defaults, columns);
    return columns;
}

// Passes over the tokens up to the next section tag and any "LST:" or "FLT:" after it, which
// belong to a section that was not taken.
void CfgxSkipSection(FILE* in, ConfigToken* token) {
    do {
        ReadToken(token, in, 0);
        while (token->length > 0 && !CfgIsTag(token))
            ReadToken(token, in, 0);
    } while (CfgIsTagOf(token, "LST:") || CfgIsTagOf(token, "FLT:"));
}

// The flag words of a "DLG:" section, in the order they are written.
struct CfgxDlgFlag {
    const char* word;
    bool exportWord; // the export flags, else the display flags
    uint32_t bit;
};
constexpr CfgxDlgFlag CfgxDlgFlags[] = {
    {"buttons", false, DLGS_BUTTONS},
    {"fields", false, DLGS_FIELDS},
    {"filter", false, DLGS_FILTER},
    {"initrefresh", false, DLGS_INITIAL_REFRESH},
    {"tfull", false, 0x2000000},
    {"tshort", false, 0x4000000},
    {"tjxsc", false, 0x8000000},
    {"tl", true, DLGS_TOOLBAR},
    {"autoexp", true, 0x4},
    {"autoexpapp", true, 0x8},
    {"autoexpchng", true, 0x10},
    {"nosys", true, 0x40},
    {nullptr, false, 0},
};

enum CfgxDlgKey {
    DK_X,
    DK_Y,
    DK_CX,
    DK_CY,
    DK_X2,
    DK_Y2,
    DK_CX2,
    DK_CY2,
    DK_REFRESH,
    DK_EXPTYPE,
    DK_EXPFILE,
    DK_FILTER,
    DK_COUNT
};
constexpr const char* CfgxDlgKeys[] = {"x",           "y",         "cx",   "cy",      "x2",
                                       "y2",          "cx2",       "cy2",  "refresh", "autoexptype",
                                       "autoexpfile", "dftfilter", nullptr};
static_assert(sizeof(CfgxDlgKeys) / sizeof(CfgxDlgKeys[0]) == DK_COUNT + 1, "one word a key");

// Reads one key of a "DLG:" section; CFG_PENDING when the token holds the next token.
int CfgxReadDlgKey(int key, DialogSettings* s, FILE* in, ConfigToken* t) {
    // The single-monitor keys set the multi-monitor placement too.
    int32_t* single[] = {&s->x, &s->y, &s->cx, &s->cy};
    int32_t* multi[] = {&s->x2, &s->y2, &s->cx2, &s->cy2};
    switch (key) {
    case DK_X:
    case DK_Y:
    case DK_CX:
    case DK_CY: {
        int rc = ReadIntValue(t, in, single[key]);
        *multi[key] = *single[key];
        if (key == DK_X) s->displayFlags |= DLGS_POSITION_SAVED;
        if (key == DK_CX) s->displayFlags |= DLGS_SIZE_SAVED;
        return rc;
    }
    case DK_X2:
    case DK_Y2:
    case DK_CX2:
    case DK_CY2:
        return ReadIntValue(t, in, multi[key - DK_X2]);
    case DK_REFRESH:
        return ReadIntValue(t, in, &s->refreshInterval);
    case DK_EXPTYPE:
        return ReadIntValue(t, in, &s->autoExportType);
    case DK_EXPFILE:
        return ReadStringValue(s->autoExportFile, sizeof(s->autoExportFile), in, t);
    case DK_FILTER: {
        if (int pending = CfgReadValueToken(t, in)) return pending;
        if (t->length == 0 && !(t->quoted & CFG_QUOTED)) return 0;
        char* copy = static_cast<char*>(CSGetMem(t->length + 1));
        if (!copy) {
            CfgProblem("no storage for the default filter");
            return 0;
        }
        memcpy(copy, t->text, t->length + 1);
        if (s->defaultFilter) CSFreeMem(s->defaultFilter);
        s->defaultFilter = copy;
        return 0;
    }
    }
    return 0;
}

void CfgxFitDialog(DialogSettings* s) {
    bool position = (s->displayFlags & DLGS_POSITION_SAVED) != 0;
    bool size = (s->displayFlags & DLGS_SIZE_SAVED) != 0;
    if (!position && !size) return;
    bool several = ScreenMetrics.monitorCount > 1;
    int32_t* r[4] = {several ? &s->x2 : &s->x, several ? &s->y2 : &s->y, several ? &s->cx2 : &s->cx,
                     several ? &s->cy2 : &s->cy};
    WindowBox box = {*r[0], *r[1], *r[2], *r[3]};
    ClampToMonitor(&box, position, size);
    *r[0] = box.x;
    *r[1] = box.y;
    *r[2] = box.cx;
    *r[3] = box.cy;
}

void CfgxFreeSettings(CSTreeNode* node, void*) {
    DialogSettings* s = reinterpret_cast<DialogSettings*>(node);
    if (s->defaultFilter) CSFreeMem(s->defaultFilter);
    if (s->columns) CSFreeMem(s->columns);
    CSListFree(&s->filters);
    s->defaultFilter = nullptr;
    s->columns = nullptr;
}

void CfgxWriteColumns(FILE* out, const ListColumn* columns) {
    int n = CfgxColumnCount(columns);
    fprintf(out, "LST: %d ", n);
    for (int i = 0; i < n; i++)
        fprintf(out, "%ld %ld ", static_cast<long>(columns[i].attribute->parameterId),
                static_cast<long>(columns[i].columnWord));
    putc('\n', out);
}

void CfgxWriteDlgWalk(CSTreeNode* node, void* out) {
    WriteDlgSection(reinterpret_cast<DialogSettings*>(node), static_cast<FILE*>(out));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// "DLG:"

DialogSettings* GetDlgSettings(CSTreeNode** tree, const char* title, bool listKind) {
    if (!title || strlen(title) + 1 > DLG_TITLE_SIZE) return nullptr;
    char key[DLG_TITLE_SIZE] = {};
    memcpy(key, title, strlen(title));
    if (CSTreeNode* found = CSTreeFind(*tree, key, DLG_TITLE_SIZE))
        return reinterpret_cast<DialogSettings*>(found);
    DialogSettings s;
    memset(&s, 0, sizeof(s));
    memcpy(s.title, key, sizeof(key));
    s.displayFlags = DLGS_FIELDS | DLGS_BUTTONS | (listKind ? DLGS_FILTER : 0u);
    s.exportFlags = DLGS_TOOLBAR;
    return reinterpret_cast<DialogSettings*>(CSTreeInsert(tree, DLG_TITLE_SIZE, 0, &s, sizeof(s)));
}

int ReadDlgSection(FILE* in, CSTreeNode** tree, uint32_t maskLow, uint32_t maskHigh,
                   ConfigToken* token) {
    DialogSettings s;
    memset(&s, 0, sizeof(s));
    ReadToken(token, in, 0);
    DialogTemplate* templ = nullptr;
    if ((token->quoted & CFG_QUOTED) && token->length < DLG_TITLE_SIZE) {
        // Up to a NUL byte only: the settings are found by the whole 30-byte title field.
        memcpy(s.title, token->text, strnlen(token->text, static_cast<size_t>(token->length)));
        templ = PCFFindDefByTitle(s.title);
    }
    if (!templ) {
        CfgProblem("'%.40s' names no dialog kind; its settings were passed over", token->text);
        if (CfgIsTag(token)) return 0;
        CfgxSkipSection(in, token);
        return 0;
    }
    bool pending = false;
    while (CfgNextInSection(token, in, &pending)) {
        if (token->quoted) continue;
        int key = 0;
        while (CfgxDlgKeys[key] && strcmp(CfgxDlgKeys[key], token->text) != 0)
            key++;
        if (CfgxDlgKeys[key]) {
            CfgSetKey(CfgxDlgKeys[key]);
            pending = CfgxReadDlgKey(key, &s, in, token) == CFG_PENDING;
            CfgSetKey(nullptr);
            continue;
        }
        for (const CfgxDlgFlag* f = CfgxDlgFlags; f->word; f++) {
            if (strcmp(f->word, token->text) != 0) continue;
            (f->exportWord ? s.exportFlags : s.displayFlags) |= f->bit;
            break;
        }
    }
    if (templ->flags & TPL_NO_REFRESH) {
        s.displayFlags &= ~(DLGS_INITIAL_REFRESH | DLGS_REFRESH_STYLE);
        s.refreshInterval = 0;
    }
    CfgxFitDialog(&s);
    CSTreeNode* node = CSTreeInsert(tree, DLG_TITLE_SIZE, 0, &s, sizeof(s));
    if (!node) {
        // A second section for the same kind, or no storage: its sub-sections go with it.
        CfgProblem("a second section for '%s' was passed over", s.title);
        if (s.defaultFilter) CSFreeMem(s.defaultFilter);
        if (CfgIsTagOf(token, "LST:") || CfgIsTagOf(token, "FLT:")) {
            while (CfgIsTagOf(token, "LST:") || CfgIsTagOf(token, "FLT:")) {
                ReadToken(token, in, 0);
                while (token->length > 0 && !CfgIsTag(token))
                    ReadToken(token, in, 0);
            }
        }
        return 0;
    }
    DialogSettings* saved = reinterpret_cast<DialogSettings*>(node);
    if (CfgIsTagOf(token, "LST:")) {
        // Against the built-in list, whatever "GDG:" section came before: the writer puts
        // "DLG:" first, so the columns must not depend on the order the sections stand in.
        const ListLayout* layout = templ->listLayout;
        const ListColumn* defaults = !layout                    ? nullptr
                                     : layout->referenceColumns ? layout->referenceColumns
                                                                : layout->defaultColumns;
        ListColumn* columns =
            CfgxReadColumns(in, token, templ, {false, maskLow, maskHigh, defaults});
        if (columns) saved->columns = columns;
    }
    if (CfgIsTagOf(token, "FLT:")) CfgReadTextList(in, token, &saved->filters);
    return 0;
}

void WriteDlgSection(DialogSettings* s, FILE* out) {
    fprintf(out, "\nDLG:\"%s\"\n", s->title);
    if ((AppOptions.settings & SET_SAVE_POSITIONS) && (s->displayFlags & DLGS_POSITION_SAVED))
        fprintf(out, "x=%ld y=%ld x2=%ld y2=%ld ", (long)s->x, (long)s->y, (long)s->x2,
                (long)s->y2);
    if ((AppOptions.settings & SET_SAVE_SIZES) && (s->displayFlags & DLGS_SIZE_SAVED))
        fprintf(out, "cx=%ld cy=%ld cx2=%ld cy2=%ld ", (long)s->cx, (long)s->cy, (long)s->cx2,
                (long)s->cy2);
    putc('\n', out);
    bool line = false;
    if (s->refreshInterval) {
        fprintf(out, "refresh=%ld ", static_cast<long>(s->refreshInterval));
        line = true;
    }
    for (const CfgxDlgFlag* f = CfgxDlgFlags; f->word; f++) {
        if (!((f->exportWord ? s->exportFlags : s->displayFlags) & f->bit)) continue;
        fprintf(out, "%s ", f->word);
        line = true;
    }
    if (s->autoExportType) {
        fprintf(out, "autoexptype=%ld ", static_cast<long>(s->autoExportType));
        line = true;
    }
    if (line) putc('\n', out);
    if (s->autoExportFile[0]) {
        fputs(" autoexpfile=", out);
        WriteQuotedString(sizeof(s->autoExportFile), s->autoExportFile, out);
        putc('\n', out);
    }
    if (s->defaultFilter) {
        fputs("dftfilter=", out);
        WriteQuotedString(-1, s->defaultFilter, out);
        putc('\n', out);
    }
    if (s->columns) CfgxWriteColumns(out, s->columns);
    if (s->filters.count) {
        fputs("\nFLT:\n", out);
        CfgWriteTextList(out, &s->filters);
    }
}

void WriteDlgSections(CSTreeNode* tree, FILE* out) {
    CSTreeWalk(tree, CfgxWriteDlgWalk, out);
}

void FreeDlgSettings(CSTreeNode** tree) {
    CSTreeFree(tree, CfgxFreeSettings, nullptr);
}

void MergeColumnFlags(const ListColumn* defaults, ListColumn* saved) {
    if (!defaults || !saved) return;
    for (int i = 0; saved[i].attribute; i++)
        if (saved[i].columnWord & COL_SORT_MARKS) return;
    for (int d = 0; defaults[d].attribute; d++) {
        uint16_t marks = defaults[d].columnWord & COL_SORT_MARKS;
        if (!marks) continue;
        for (int i = 0; saved[i].attribute; i++)
            if (saved[i].attribute == defaults[d].attribute) saved[i].columnWord |= marks;
    }
}

// ---------------------------------------------------------------------------------------------
// "GDG:"

int ReadDefaultListSection(FILE* in, ConfigToken* token) {
    ReadToken(token, in, 0);
    DialogTemplate* templ = nullptr;
    if (token->length > 0 && (token->quoted & CFG_QUOTED)) templ = PCFFindDefByTitle(token->text);
    if (!templ || !templ->listLayout) {
        // Only this section is passed over, so that the sections after it are kept.
        CfgProblem("'%.40s' names no list dialog kind; its default columns were passed over",
                   token->text);
        if (!CfgIsTag(token))
            CfgxSkipSection(in, token);
        else if (CfgIsTagOf(token, "LST:"))
            CfgxSkipSection(in, token);
        return 0;
    }
    ReadToken(token, in, 0);
    if (!CfgIsTagOf(token, "LST:")) return 0;
    ListLayout* layout = templ->listLayout;
    ListColumn* columns = CfgxReadColumns(in, token, templ, {true, 0, 0, layout->referenceColumns});
    if (!columns) return 0;
    if (layout->replaced && layout->defaultColumns != layout->referenceColumns)
        CSFreeMem(layout->defaultColumns);
    layout->defaultColumns = columns;
    layout->replaced = 1;
    return 0;
}

void WriteDefaultListSections(FILE* out) {
    DialogTemplate** arrays[] = {TemplateTableA, TemplateTableB};
    for (DialogTemplate** array : arrays) {
        for (int i = 0; array[i]; i++) {
            ListLayout* layout = array[i]->listLayout;
            if (!layout || layout->defaultColumns == layout->referenceColumns) continue;
            fprintf(out, "\nGDG:\"%s\"\n", array[i]->title);
            CfgxWriteColumns(out, layout->defaultColumns);
        }
    }
}

void FreeDefaultLists() {
    DialogTemplate** arrays[] = {TemplateTableA, TemplateTableB};
    for (DialogTemplate** array : arrays) {
        for (int i = 0; array[i]; i++) {
            ListLayout* layout = array[i]->listLayout;
            if (!layout || !layout->replaced) continue;
            if (layout->defaultColumns != layout->referenceColumns)
                CSFreeMem(layout->defaultColumns);
            layout->defaultColumns = layout->referenceColumns;
            layout->replaced = 0;
        }
    }
}
