// Saved dialog definitions: the numbered tree, the dialog type table, the "PDG:" sections of
// the profile, the recording of open dialogs at shutdown and the opening of definitions at
// start-up.
#include "savedefs.h"

#include <cstring>
#include <mutex>

#include "cfglex.h"
#include "cs.h"
#include "cstrace.h"
#include "dlgcore.h"
#include "location.h"
#include "pcfdlg.h"
#include "pcftables.h"
#include "prf.h"
#include "shell.h"

// Each node is a whole DialogDefinition that the code casts to and from CSTreeNode, so a
// definition has to begin with the node's members. Entries come in through DlgDefAdd, whether read
// from the profile, created by a request or recorded from a window, and are found by the key that
// DdefKey makes from the number. The GUI thread can walk without the lock, being the only one that
// changes the tree.
CSTreeNode* DialogDefinitions = nullptr; // GUI thread changes it under DlgDefLock

namespace {

// Guards DialogDefinitions and DdefNextNumber. Held only for walks and single changes: its
// holder takes no other lock and never waits for the GUI thread.
std::mutex DdefMutex;
// The next number to give. It grows only after a successful insert and does not fall on a delete,
// so a number names one definition until DlgDefFreeAll starts again at 1. Numbers are not written
// to the profile.
int32_t DdefNextNumber = 1;

// The lookups stop at the null title, so the row with type 0 is never returned and type 0 counts
// as unknown. DlgTypeOfTemplate compares these titles with those of the dialog templates, so a
// title changed on one side only stops its windows from being recorded. A zero nameAttribute means
// that DlgDefSaveWindow records no object name.
constexpr DlgTypeRow DdefTypes[] = {
    {1, "Queue List", 2016, 20},
    {2, "Channel List", 3501, 1511},
    {3, "Process List", 2012, 0},
    {4, "Channel Status List", 3501, 0},
    {5, "Cluster Queue Manager List", 2031, 0},
    {6, "Namelist list", 2010, 0},
    {7, "Auth Info List", 2045, 0},
    {8, "Predefined Dialog List", 0, 0},
    {9, "Message List", 2016, 0},
    {10, "Event List", 0, 0},
    {11, "Console", 0, 0},
    {12, "Queue Usage", 2016, 0},
    {13, "Queue Statistics", 2016, 0},
    {14, "Connection", 0, 0},
    {15, "Listener List", 3554, 0},
    {16, "Listener Status List", 3554, 0},
    {17, "Service List", 2077, 0},
    {18, "Service Status List", 2077, 0},
    {19, "Storage Class List", 2022, 0},
    {20, "CF Structure List", 2039, 0},
    {21, "Topic List", 2092, 0},
    {22, "Subscription List", 3152, 0},
    {0, nullptr, 0, 0},
};
static_assert(sizeof(DdefTypes) / sizeof(DdefTypes[0]) == DLGDEF_TYPES + 1,
              "one row a dialog type and the end row");

// High byte first, so that comparing the keys byte by byte gives the order of the numbers: 258
// becomes 0, 0, 1, 2 and comes after 255, which is 0, 0, 0, 255.
void DdefKey(DialogDefinition* d) {
    auto n = static_cast<uint32_t>(d->number);
    d->key[0] = static_cast<uint8_t>(n >> 24);
    d->key[1] = static_cast<uint8_t>(n >> 16);
    d->key[2] = static_cast<uint8_t>(n >> 8);
    d->key[3] = static_cast<uint8_t>(n);
}

// After the zero fill, placement and object type are set to DLGDEF_NOT_SET, as 0 would be a real
// screen position.
void DdefInitState(DialogState* s) {
    memset(s, 0, sizeof(*s));
    s->objectType = DLGDEF_NOT_SET;
    for (int32_t& p : s->place)
        p = DLGDEF_NOT_SET;
}

// The definitions are part of the configuration: it is written again at the end.
void DdefChanged() {
    __atomic_fetch_or(&ProgramState, PROGRAM_CONFIG_CHANGED, __ATOMIC_SEQ_CST);
}

// Every open dialog made from the definition forgets it (a definition started twice has two).
void DdefForget(const DialogDefinition* definition) {
    for (DialogWords* d = OpenDialogList; d; d = d->next)
        if (d->definition == definition) d->definition = nullptr;
}

void DdefCopyText(char* target, size_t size, const char* text) {
    snprintf(target, size, "%s", text ? text : "");
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The type table

const DlgTypeRow* DlgTypeFind(int32_t type) {
    for (const DlgTypeRow* row = DdefTypes; row->templateTitle; ++row)
        if (row->type == type) return row;
    return nullptr;
}

const DlgTypeRow* DlgTypeOfTemplate(const DialogTemplate* templ) {
    if (!templ || !templ->title) return nullptr;
    for (const DlgTypeRow* row = DdefTypes; row->templateTitle; ++row)
        if (strcmp(row->templateTitle, templ->title) == 0) return row;
    return nullptr;
}

int32_t DlgTypeData(int32_t type) {
    const DlgTypeRow* row = DlgTypeFind(type);
    return row ? row->nameAttribute : 0;
}

// ---------------------------------------------------------------------------------------------
// The tree

void DlgDefLock() {
    DdefMutex.lock();
}

void DlgDefUnlock() {
    DdefMutex.unlock();
}

void DlgDefInit(DialogDefinition* definition) {
    memset(definition, 0, sizeof(*definition));
    DdefInitState(&definition->state);
    DdefInitState(&definition->running);
}

// Stores a copy of the definition under a new number; the number and open pointer passed in are
// ignored. The pointer returned in added belongs to the tree and lasts until the definition is
// deleted. On failure the number is not used up, added is left untouched and a nonzero code comes
// back.
int DlgDefAdd(const DialogDefinition* definition, DialogDefinition** added) {
    DialogDefinition copy = *definition;
    copy.open = nullptr;
    std::lock_guard<std::mutex> hold(DdefMutex);
    copy.number = DdefNextNumber;
    DdefKey(&copy);
    auto* node = reinterpret_cast<DialogDefinition*>(
        CSTreeInsert(&DialogDefinitions, 4, 0, &copy, sizeof(copy)));
    if (!node) return 4018;
    DdefNextNumber++;
    DdefChanged();
    if (added) *added = node;
    return 0;
}

// Only number and key of the probe are filled, as the search is given the key alone. No lock is
// taken, so another thread than the GUI thread would have to hold DlgDefLock.
DialogDefinition* DlgDefFind(int32_t number) {
    DialogDefinition probe;
    probe.number = number;
    DdefKey(&probe);
    return reinterpret_cast<DialogDefinition*>(CSTreeFind(DialogDefinitions, probe.key, 4));
}

void DlgDefDelete(DialogDefinition* definition) {
    if (!definition) return;
    // The open dialogs let go of the definition before it is freed, or they would keep a pointer
    // to freed storage. This walk is over OpenDialogList, which DdefMutex does not guard, so it
    // stays outside the lock.
    DdefForget(definition);
    DialogDefinition probe;
    probe.number = definition->number;
    DdefKey(&probe);
    std::lock_guard<std::mutex> hold(DdefMutex);
    CSTreeDelete(&probe, &DialogDefinitions, nullptr, 4);
    DdefChanged();
}

void DlgDefFreeAll() {
    for (CSTreeNode* n = CSTreeFirst(DialogDefinitions); n; n = n->next)
        DdefForget(reinterpret_cast<DialogDefinition*>(n));
    std::lock_guard<std::mutex> hold(DdefMutex);
    CSTreeFree(&DialogDefinitions, nullptr, nullptr);
    DdefNextNumber = 1;
}

const DialogState* DlgDefActiveState(const DialogDefinition* definition) {
    return definition->saved ? &definition->running : &definition->state;
}

void DlgDefSetOpen(DialogDefinition* definition, DialogWords* dialog) {
    if (!definition) return;
    // The lock is needed because an inquiry on a reader thread reads open to tell whether the
    // dialog is open.
    std::lock_guard<std::mutex> hold(DdefMutex);
    definition->open = dialog;
}

// The caller holds DlgDefLock, since the function does not take it. Only fields with their mask
// bit are copied, and from the two states only state is written: number, open, saved and running
// stay as they are, so a window's recorded state survives a change.
void DlgDefCopyFields(DialogDefinition* target, const DialogDefinition* source, uint32_t mask) {
    DdefChanged();
    DialogState* t = &target->state;
    const DialogState* s = &source->state;
    if (mask & DDM_QMNAME) DdefCopyText(target->qmName, sizeof(target->qmName), source->qmName);
    if (mask & DDM_TYPE) target->type = source->type;
    if (mask & DDM_FILTER) DdefCopyText(t->filter, sizeof(t->filter), s->filter);
    if (mask & DDM_RESTORE) t->restore = s->restore;
    const uint32_t places[8] = {DDM_X, DDM_Y, DDM_CX, DDM_CY, DDM_X2, DDM_Y2, DDM_CX2, DDM_CY2};
    for (int i = 0; i < 8; i++)
        if (mask & places[i]) t->place[i] = s->place[i];
    if (mask & DDM_INITIAL_REFRESH) t->initialRefresh = s->initialRefresh;
    if (mask & DDM_AUTO_START) target->autoStart = source->autoStart;
    if (mask & DDM_REFRESH) t->refreshInterval = s->refreshInterval;
    if (mask & DDM_OBJECT) DdefCopyText(t->objectName, sizeof(t->objectName), s->objectName);
    if (mask & DDM_NAME) DdefCopyText(target->name, sizeof(target->name), source->name);
    if (mask & DDM_BUTTONS) t->buttons = s->buttons;
    if (mask & DDM_FIELDS) t->fields = s->fields;
    if (mask & DDM_FILTER_LINE) t->filterLine = s->filterLine;
    if (mask & DDM_TITLE_LINE) t->titleLine = s->titleLine;
    if (mask & (DDM_QUEUE_TYPE | DDM_CHANNEL_TYPE)) t->objectType = s->objectType;
    const struct {
        uint32_t mask;
        int32_t bit;
    } exportBits[] = {{DDM_EXPORT_AUTO, DLGDEF_EXPORT_AUTO},
                      {DDM_EXPORT_APPEND, DLGDEF_EXPORT_APPEND},
                      {DDM_EXPORT_DIFFERENCES, DLGDEF_EXPORT_DIFFERENCES}};
    // Moves single bits, as the source word means something only for the bits the request gave. A
    // request that sets just the append bit leaves the other two in the target unchanged, and one
    // that gives it as 0 clears it.
    for (const auto& b : exportBits)
        if (mask & b.mask) t->exportWord = (t->exportWord & ~b.bit) | (s->exportWord & b.bit);
    if (mask & DDM_EXPORT_TYPE) t->exportType = s->exportType;
    if (mask & DDM_EXPORT_FILE) DdefCopyText(t->exportFile, sizeof(t->exportFile), s->exportFile);
}

// ---------------------------------------------------------------------------------------------
// "PDG:" sections

namespace {

// Order matters twice: each value is the index of its word in DdefStateKeys, and PK_X to PK_CY2
// run like the place array. The static_assert compares only the number of entries, so swapping two
// words would go unnoticed and put values into the wrong fields.
enum DdefKeyId {
    PK_X,
    PK_Y,
    PK_CX,
    PK_CY,
    PK_X2,
    PK_Y2,
    PK_CX2,
    PK_CY2,
    PK_REST,
    PK_REFRESH,
    PK_DS2,
    PK_EXPTYPE,
    PK_EXPFILE,
    PK_INITREFRESH,
    PK_BUTTONS,
    PK_FIELDS,
    PK_FILTER,
    PK_TL,
    PK_FIL,
    PK_OBJ,
    PK_TYP,
    PK_COUNT
};
constexpr const char* DdefStateKeys[] = {
    "x",      "y",       "cx",  "cy",          "x2",          "y2",          "cx2",     "cy2",
    "rest",   "refresh", "ds2", "autoexptype", "autoexpfile", "initrefresh", "buttons", "fields",
    "filter", "tl",      "fil", "obj",         "typ",         nullptr};
static_assert(sizeof(DdefStateKeys) / sizeof(DdefStateKeys[0]) == PK_COUNT + 1,
              "one word a state key");

// Reads one state key; CFG_PENDING when the token holds the next token.
int DdefReadStateKey(int key, DialogState* s, FILE* in, ConfigToken* t) {
    switch (key) {
    case PK_X:
    case PK_Y:
    case PK_CX:
    case PK_CY: {
        // A single-monitor key sets the several-monitor one too; a later "x2" replaces it.
        int rc = ReadIntValue(t, in, &s->place[key - PK_X]);
        // For cx, key - PK_X is 2, so place[2] is copied to place[6].
        s->place[key - PK_X + 4] = s->place[key - PK_X];
        return rc;
    }
    case PK_X2:
    case PK_Y2:
    case PK_CX2:
    case PK_CY2:
        return ReadIntValue(t, in, &s->place[key - PK_X2 + 4]);
    case PK_REST:
        return ReadIntValue(t, in, &s->restore);
    case PK_REFRESH:
        return ReadIntValue(t, in, &s->refreshInterval);
    case PK_DS2:
        return ReadIntValue(t, in, &s->exportWord);
    case PK_EXPTYPE:
        return ReadIntValue(t, in, &s->exportType);
    case PK_EXPFILE:
        return ReadStringValue(s->exportFile, sizeof(s->exportFile), in, t);
    // Switch words have no value: their presence means 1. A missing word leaves the 0 from
    // DlgDefInit, which is why DdefWriteState can leave out a switch that is off.
    case PK_INITREFRESH:
        s->initialRefresh = 1;
        return 0;
    case PK_BUTTONS:
        s->buttons = 1;
        return 0;
    case PK_FIELDS:
        s->fields = 1;
        return 0;
    case PK_FILTER:
        s->filterLine = 1;
        return 0;
    case PK_TL:
        s->titleLine = 1;
        return 0;
    // Easily mixed up with "filter" above: "fil" holds the filter text, "filter" switches
    // filterLine on.
    case PK_FIL:
        return ReadStringValue(s->filter, sizeof(s->filter), in, t);
    case PK_OBJ:
        return ReadStringValue(s->objectName, sizeof(s->objectName), in, t);
    case PK_TYP:
        return ReadIntValue(t, in, &s->objectType);
    }
    return 0;
}

int DdefFindKey(const char* word) {
    for (int k = 0; DdefStateKeys[k]; k++)
        if (strcmp(DdefStateKeys[k], word) == 0) return k;
    return -1;
}

// One state's keys, each with the prefix ("" or "s_").
void DdefWriteState(FILE* out, const DialogState* s, const char* p) {
    if (s->initialRefresh) fprintf(out, "%sinitrefresh ", p);
    if (s->buttons) fprintf(out, "%sbuttons ", p);
    if (s->fields) fprintf(out, "%sfields ", p);
    if (s->filterLine) fprintf(out, "%sfilter ", p);
    if (s->titleLine) fprintf(out, "%stl ", p);
    if (s->refreshInterval) fprintf(out, "%srefresh=%d ", p, static_cast<int>(s->refreshInterval));
    if (s->exportWord) fprintf(out, "%sds2=%d ", p, static_cast<int>(s->exportWord));
    if (s->exportType) fprintf(out, "%sautoexptype=%d ", p, static_cast<int>(s->exportType));
    fprintf(out, "%srest=%d\n", p, static_cast<int>(s->restore));
    // The longest prefix, " s_autoexpfile=", takes 15 characters and the NUL, so 24 is enough. A
    // longer key word has to be checked against it, as snprintf would cut it without a message.
    char prefix[24];
    snprintf(prefix, sizeof(prefix), " %sautoexpfile=", p);
    WriteStringKey(DLGDEF_FILE - 1, s->exportFile, out, prefix);
    snprintf(prefix, sizeof(prefix), "  %sfil=", p);
    WriteStringKey(DLGDEF_FILTER - 1, s->filter, out, prefix);
    snprintf(prefix, sizeof(prefix), "  %sobj=", p);
    WriteStringKey(DLGDEF_NAME - 1, s->objectName, out, prefix);
    if (s->objectType != 0 && s->objectType != DLGDEF_NOT_SET)
        fprintf(out, "  %styp=%d\n", p, static_cast<int>(s->objectType));
    const int32_t* r = s->place;
    // This line has to come before the x2 line: when read back, x, y, cx and cy also overwrite the
    // second set, and only the later keys put its own values back.
    fprintf(out, "  %sx=%d %sy=%d %scx=%d %scy=%d\n", p, static_cast<int>(r[0]), p,
            static_cast<int>(r[1]), p, static_cast<int>(r[2]), p, static_cast<int>(r[3]));
    fprintf(out, "  %sx2=%d %sy2=%d %scx2=%d %scy2=%d\n", p, static_cast<int>(r[4]), p,
            static_cast<int>(r[5]), p, static_cast<int>(r[6]), p, static_cast<int>(r[7]));
}

} // namespace

int ReadPredefinedDialog(FILE* in, ConfigToken* t) {
    DialogDefinition d;
    DlgDefInit(&d);
    bool pending = false;
    // pending tells CfgNextInSection that the token already holds the next word because a value
    // reader went one token too far; without it that word would be lost.
    while (CfgNextInSection(t, in, &pending)) {
        if (t->quoted) continue;
        const char* word = t->text;
        if (strcmp(word, "type") == 0) {
            CfgSetKey("type");
            pending = ReadIntValue(t, in, &d.type) == CFG_PENDING;
        } else if (strcmp(word, "qm") == 0) {
            CfgSetKey("qm");
            pending = ReadStringValue(d.qmName, sizeof(d.qmName), in, t) == CFG_PENDING;
        } else if (strcmp(word, "desc") == 0) {
            CfgSetKey("desc");
            pending = ReadStringValue(d.name, sizeof(d.name), in, t) == CFG_PENDING;
        } else if (strcmp(word, "auto") == 0) {
            d.autoStart = 1;
        } else if (strcmp(word, "sav") == 0) {
            d.saved = 1;
        } else {
            // The prefix "s_" leads to the running state: "s_cx2=300" is looked up as "cx2", key
            // 6, and sets running.place[6]. The same word without the prefix sets state.
            bool running = strncmp(word, "s_", 2) == 0;
            int key = DdefFindKey(running ? word + 2 : word);
            if (key < 0) continue; // other words are passed over
            CfgSetKey(DdefStateKeys[key]);
            pending = DdefReadStateKey(key, running ? &d.running : &d.state, in, t) == CFG_PENDING;
        }
        CfgSetKey(nullptr);
    }
    if (!DlgTypeFind(d.type)) {
        CfgProblem("a saved dialog of type %d names no dialog kind and was passed over",
                   static_cast<int>(d.type));
        return 0;
    }
    if (DlgDefAdd(&d, nullptr) != 0) CfgProblem("no storage for a saved dialog definition");
    return 0;
}

void WritePredefinedDialogs(FILE* out) {
    for (CSTreeNode* n = CSTreeFirst(DialogDefinitions); n; n = n->next) {
        auto* d = reinterpret_cast<const DialogDefinition*>(n);
        fprintf(out, "\nPDG: \n  type=%d ", static_cast<int>(d->type));
        if (d->autoStart) fputs("auto ", out);
        putc('\n', out);
        WriteStringKey(DLGDEF_NAME - 1, d->qmName, out, "  qm=");
        WriteStringKey(DLGDEF_NAME - 1, d->name, out, "  desc=");
        // For an automatic definition only the recorded window counts, so its state is not
        // written; on reading it keeps the initial values.
        if (strcmp(d->name, DLGDEF_AUTOMATIC) != 0) {
            fputs("  ", out);
            DdefWriteState(out, &d->state, "");
        }
        if (d->saved) {
            fputs("  sav ", out);
            DdefWriteState(out, &d->running, "s_");
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Open dialogs

DialogDefinition* DlgDefSaveWindow(const char* name, DialogWords* dialog, int copy) {
    DialogDefinition* definition = dialog->definition;
    const DlgTypeRow* row = DlgTypeOfTemplate(dialog->templ);
    // A web dialog belongs to its browsers: kept, it would come back as an empty window of the
    // operator's at the next start.
    if ((dialog->options & DO_SEVERAL_QMGRS) || (dialog->flags & DF_WEB) || !row) return definition;
    DialogDefinition fresh;
    DialogState s;
    if (!definition) {
        DlgDefInit(&fresh);
        fresh.type = row->type;
        DdefCopyText(fresh.name, sizeof(fresh.name), name);
        if (dialog->sideA.location)
            DdefCopyText(fresh.qmName, sizeof(fresh.qmName), dialog->sideA.location->qmName);
        s = fresh.running;
    } else {
        // What the window does not give (the placement of the other monitor arrangement) is
        // kept from the state in force.
        s = *DlgDefActiveState(definition);
    }
    WINDOWPLACEMENT wp = {};
    wp.length = sizeof(wp);
    // rcNormalPosition is the restored rectangle even while the window is minimized or maximized,
    // so place keeps the normal size and restore holds the condition: 1 minimized, 2 maximized, 0
    // neither. Without a window or on failure the values from before stay.
    if (dialog->window && GetWindowPlacement(dialog->window, &wp)) {
        s.restore = IsIconic(dialog->window) ? 1 : IsZoomed(dialog->window) ? 2 : 0;
        const RECT& r = wp.rcNormalPosition;
        StoreWindowPos(s.place, r.left, r.top);
        StoreWindowSize(s.place, r.right - r.left, r.bottom - r.top);
    }
    s.initialRefresh = (dialog->state & DS_INITIAL_REFRESH) ? 1 : 0;
    s.refreshInterval = dialog->refreshInterval;
    if (dialog->filterWindow) {
        char text[DLGDEF_FILTER] = "";
        GetWindowTextA(dialog->filterWindow, text, sizeof(text));
        DdefCopyText(s.filter, sizeof(s.filter), text);
    }
    // Cleared first so that an object name from an earlier recording does not survive when the
    // dialog now has no record or no such field.
    s.objectName[0] = '\0';
    if (row->nameAttribute && dialog->record && dialog->templ->fields) {
        FieldEntry* field =
            PCFFindFieldDef(0xFFFFFFFF, 0xFFFFFFFF, dialog->templ->fields, row->nameAttribute);
        char text[PCF_FIELD_TEXT_ROOM] = "";
        if (field)
            DdefCopyText(s.objectName, sizeof(s.objectName),
                         PCFFieldText(field, dialog->record, 0, text));
    }
    s.buttons = (dialog->state & DS_SHOW_BUTTONS) ? 1 : 0;
    s.fields = (dialog->state & DS_SHOW_FIELDS) ? 1 : 0;
    s.filterLine = (dialog->state & DS_SHOW_FILTER) ? 1 : 0;
    s.titleLine = (dialog->flags & DF_SHOW_TOOLBAR) ? 1 : 0;
    s.exportType = dialog->exportType;
    DdefCopyText(s.exportFile, sizeof(s.exportFile), dialog->exportFile);
    s.exportWord =
        static_cast<int32_t>(dialog->exportFlags & (DLGDEF_EXPORT_AUTO | DLGDEF_EXPORT_APPEND |
                                                    DLGDEF_EXPORT_DIFFERENCES));
    if (!definition) {
        fresh.saved = 1;
        fresh.running = s;
        // With copy 0 only the running state is recorded and the defined state stays; with copy
        // set the window's present look becomes the defined state too.
        if (copy) fresh.state = s;
        if (DlgDefAdd(&fresh, &definition) != 0) return nullptr;
        // The new definition is this dialog's own.
        dialog->definition = definition;
        DlgDefSetOpen(definition, dialog);
    } else {
        // The lock covers both states together, so an inquiry does not see a half-copied one; it
        // is let go before PCFMarkDialogsStale is called.
        std::lock_guard<std::mutex> hold(DdefMutex);
        definition->saved = 1;
        definition->running = s;
        if (copy) definition->state = s;
        DdefChanged();
    }
    PCFMarkDialogsStale(1020, nullptr);
    return definition;
}

void DlgDefSaveAll() {
    for (CSTreeNode *n = CSTreeFirst(DialogDefinitions), *next; n; n = next) {
        // Fetched before the delete, which frees n.
        next = n->next;
        auto* d = reinterpret_cast<DialogDefinition*>(n);
        // Automatic definitions from before are removed first, so that only dialogs open now are
        // recorded again. The delete also clears the definition pointer of their dialogs, so
        // DlgDefSaveWindow below makes new ones for them. This happens even if
        // PO_NO_RESTORE_RUNNING then ends the function, leaving none behind.
        if (strcmp(d->name, DLGDEF_AUTOMATIC) == 0) DlgDefDelete(d);
    }
    if (AppOptions.po & PO_NO_RESTORE_RUNNING) return;
    for (DialogWords* d = OpenDialogList; d; d = d->next)
        if (!(d->flags & DF_NO_WINDOW) && !(d->state & DS_CLOSING))
            DlgDefSaveWindow(DLGDEF_AUTOMATIC, d, 0);
}

void StartAutoDialogs(int openAutoStart, const char* nameText) {
    bool restore = !(AppOptions.po & PO_NO_RESTORE_RUNNING);
    // An empty text has to be excluded, as strstr finds it in any name and each definition would
    // be started.
    bool byName = nameText && nameText[0];
    for (CSTreeNode* n = CSTreeFirst(DialogDefinitions); n; n = n->next) {
        auto* d = reinterpret_cast<DialogDefinition*>(n);
        // Any one of three reasons is enough, and a definition with several is still started once.
        // The name is matched by part and by case: "Queue" finds "My Queue List" but "queue" does
        // not.
        if ((d->autoStart && openAutoStart) || (d->saved && restore) ||
            (byName && strstr(d->name, nameText))) {
            if (CSTraceOn) CSTrace(0, "Starting saved dialog %d '%s'\n", d->number, d->name);
            PostMessageA(MainWindow, UM_DIALOG_START, 0, d->number);
        }
    }
}
