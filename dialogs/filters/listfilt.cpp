// A list dialog's filter: the text of its filter field compiled into the dialog's program, the
// program run over every entry of a list update (the entry shown when it yields not 0), its
// colours and flags set on the entry, its alarms, sounds and boxes through the dialog's sink,
// and the filter history of the dialog kind.
#include <windows.h>

#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cs.h"
#include "csprofile.h"
#include "dlgcore.h"
#include "dlgsettings.h"
#include "filter.h"
#include "filtsink.h"
#include "listarea.h"
#include "listcols.h"
#include "listfilt.h"
#include "listupd.h"
#include "location.h"
#include "pcfdlg.h"

namespace {

// The filter state of one list dialog: program, context (user variables live as long as the
// dialog) and sink.
struct LFxDialogFilter {
    explicit LFxDialogFilter(DialogWords* dialog) : sink(dialog, dialog->sideA.location) {
        context.sink = &sink;
        FilterSetFileDirectory(&context);
    }
    std::unique_ptr<FilterProgram> program;
    FilterContext context;
    FilterDialogSink sink;
    bool stopped = false; // a name could not be bound: the rest of this update is not filtered
    // The text sort keys the filter gave entries in this pass (the entries point at them).
    std::deque<std::string> keys;
    // Displayed variables: for each name of the program that is one, its column's attribute
    // and the value the filter gives it for the entry being evaluated.
    std::vector<const AttributeDef*> displayColumns;
    std::vector<FilterUserVariable> displayValues;
    // The named filters the program was compiled from, those they include too.
    std::vector<std::string> included;
};

// The filters of the open dialogs. Owner: the GUI thread.
std::map<DialogWords*, std::unique_ptr<LFxDialogFilter>> LFxFilters;

LFxDialogFilter* LFxOf(DialogWords* dialog, bool create) {
    auto it = LFxFilters.find(dialog);
    if (it != LFxFilters.end()) return it->second.get();
    if (!create) return nullptr;
    auto made = std::make_unique<LFxDialogFilter>(dialog);
    LFxDialogFilter* f = made.get();
    LFxFilters.emplace(dialog, std::move(made));
    return f;
}

std::string LFxTrim(const char* text) {
    const char* b = text;
    while (*b == ' ' || *b == '\t')
        ++b;
    const char* e = b + std::strlen(b);
    while (e > b && (e[-1] == ' ' || e[-1] == '\t'))
        --e;
    return std::string(b, e);
}

// Remembers a text in the dialog kind's filter history: an equal one goes first, then the
// oldest until the history holds at most the profile's number, the newest last.
void LFxRemember(DialogWords* dialog, const std::string& text) {
    if (!dialog->settings) return;
    CSList* list = &dialog->settings->filters;
    for (CSListNode* n = list->first; n; n = n->next) {
        if (std::strcmp(static_cast<const char*>(CSListData(n)), text.c_str()) == 0) {
            CSListRemove(n);
            break;
        }
    }
    int most = Profile.hsf > 0 ? Profile.hsf : 10;
    while (list->first && list->count >= most)
        CSListRemove(list->first);
    CSListAppend(list, text.size() + 1, CS_LIST_COPY_DATA, const_cast<char*>(text.c_str()));
    PCFSetFilterValues(dialog);
}

// The columns that show displayed variables: one attribute per name and type, made on first
// use and kept for the program's life (column lists point at them). Owner: the GUI thread.
struct LFxVariableColumn {
    std::string label;
    AttributeDef attribute{};
};
std::map<std::pair<std::string, uint8_t>, std::unique_ptr<LFxVariableColumn>> LFxVariableColumns;

const AttributeDef* FilterVariableColumn(const FilterName& name) {
    auto key = std::make_pair(name.text, name.type);
    auto it = LFxVariableColumns.find(key);
    if (it != LFxVariableColumns.end()) return &it->second->attribute;
    auto column = std::make_unique<LFxVariableColumn>();
    column->label = name.text; // as written, with its prefix
    AttributeDef& a = column->attribute;
    a.label = a.keyword = a.columnTitle = column->label.c_str();
    a.parameterId = 0;
    a.fieldType = name.type == FILTER_STRING ? PCF_FT_STRUCT_17
                  : name.type == FILTER_REAL ? PCF_FT_STRUCT_18
                                             : PCF_FT_STRUCT_16;
    const AttributeDef* made = &column->attribute;
    LFxVariableColumns.emplace(key, std::move(column));
    return made;
}

// The column a name of the program stands for: a field's attribute, a displayed variable's
// own column; null for other names.
const AttributeDef* LFxNameColumn(const FilterName& name) {
    if (name.kind == FILTER_NAME_FIELD)
        return static_cast<const AttributeDef*>(name.field.attribute);
    if (name.kind == FILTER_NAME_VARIABLE && name.display) return FilterVariableColumn(name);
    return nullptr;
}

bool LFxSameColumn(const AttributeDef* a, const AttributeDef* b) {
    return a == b || (a && b && a->parameterId != 0 && a->parameterId == b->parameterId);
}

void LFxDropProgram(DialogWords* dialog, LFxDialogFilter* f) {
    if (f) {
        f->program.reset();
        f->displayColumns.clear();
        f->displayValues.clear();
        f->included.clear();
    }
    dialog->filterProgram = nullptr;
    if (dialog->filterText) CSFreeMem(dialog->filterText);
    dialog->filterText = nullptr;
}

// Shows a compilation error: in the status line with the named filters it passed through, and
// its range selected where it lies (the Filter Manager for a named filter, else the field).
// The location names the filter's "_qmname" and "_locname" give, of a side's location.
void LFxSetNames(FilterContext* c, const Location* l) {
    c->qmName = l ? std::string(l->qmName, strnlen(l->qmName, LOC_NAME)) : std::string();
    c->locationName =
        l ? std::string(l->locationName, strnlen(l->locationName, sizeof(l->locationName)))
          : std::string();
    for (std::string* s : {&c->qmName, &c->locationName})
        while (!s->empty() && s->back() == ' ')
            s->pop_back();
}

void LFxShowError(DialogWords* dialog, const FilterTokenizer& tokenizer) {
    std::string path = FilterSourcePath(&tokenizer);
    std::string text = path.empty() ? tokenizer.error : path + ":" + tokenizer.error;
    PCFSetStatus(dialog, text.c_str(), nullptr, 6);
    if (dialog->flags & DF_WEB) return; // hidden: nothing to point at for the operator
    size_t start = 0, end = 0;
    bool named = tokenizer.errorSource > 0;
    if (named && FilterErrorRange(&tokenizer, false, &start, &end)) {
        FilterManager(tokenizer.sources[size_t(tokenizer.errorSource)].name.c_str());
        FilterManagerSelect(start, end);
        return;
    }
    if (!dialog->filterWindow) return;
    SetFocus(dialog->filterWindow);
    if (FilterErrorRange(&tokenizer, true, &start, &end))
        SendMessageA(dialog->filterWindow, CB_SETEDITSEL, 0, MAKELPARAM(start, end));
}

} // namespace

void PCFSetFilterValues(DialogWords* dialog) {
    if (!dialog || !dialog->filterWindow || !dialog->settings) return;
    // The drop-down shows the history, newest first; the text being edited stays as typed.
    char typed[FILTER_JOINED_MAX + 1] = "";
    GetWindowTextA(dialog->filterWindow, typed, sizeof typed);
    SendMessageA(dialog->filterWindow, CB_RESETCONTENT, 0, 0);
    for (CSListNode* n = dialog->settings->filters.last; n; n = n->prev)
        SendMessageA(dialog->filterWindow, CB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(CSListData(n)));
    SetWindowTextA(dialog->filterWindow, typed);
}

// A list entry as the filter reads and marks it.
class PCFListFilterEntry : public FilterEntry {
  public:
    PCFListFilterEntry(ListArea* area, ListEntry* entry, DialogSide* side,
                       std::deque<std::string>* keys)
        : area_(area), entry_(entry), side_(side), keys_(keys) {}
    bool Cell(const FilterField& field, FilterCell* cell) override {
        ListFieldView v;
        int column = 0;
        if (!PCFEntryFieldById(area_, entry_, field.paramId, &v, &column)) return false;
        CellOf(v, cell);
        return true;
    }
    // One walk over the entry's fields: each field's marks cleared as ClearCellMarks clears
    // them, and each field the filter reads taken from the first column of its id, as Cell
    // takes it.
    bool Bind(const FilterField* const* fields, size_t n, FilterCell* const* cells,
              size_t* missing) override {
        constexpr size_t kFew = 64;
        if (n > kFew) {
            ClearCellMarks();
            return CellsOf(fields, n, cells, missing);
        }
        bool found[kFew] = {};
        size_t left = n;
        ListColumnCopy* columns = PCFAreaColumns(area_);
        uint8_t* p = PCFEntryFields(entry_);
        const uint8_t* end = reinterpret_cast<uint8_t*>(entry_) + entry_->length;
        for (int c = 0; c < area_->columns && columns[c].attribute; ++c) {
            ListFieldView v;
            if (!PCFReadListField(columns[c].attribute, p, end, &v)) break;
            p += v.size;
            int32_t id = columns[c].attribute->parameterId;
            for (size_t k = 0; left && k < n; ++k) {
                if (found[k] || fields[k]->paramId != id) continue;
                CellOf(v, cells[k]);
                found[k] = true;
                --left;
            }
            ClearMarks(v);
        }
        entry_->flags &=
            static_cast<uint16_t>(~(LE_TEXT_COLOUR | LE_BACK_COLOUR | LE_FLASH | LE_CELL_FLASH));
        for (size_t k = 0; k < n; ++k) {
            if (found[k]) continue;
            *cells[k] = FilterCell();
            *missing = k;
            return false;
        }
        return true;
    }
    std::string ObjectName() override {
        if (!entry_->namePosition) return {};
        const uint8_t* name = reinterpret_cast<uint8_t*>(entry_) + entry_->namePosition;
        uint16_t n;
        std::memcpy(&n, name + 2, 2);
        std::string s(reinterpret_cast<const char*>(name + 12), n);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
            s.pop_back();
        return s;
    }
    std::string QueueManagerName() override {
        Location* l = side_ ? side_->location : nullptr;
        return l ? LFxTrimmed(l->qmName, LOC_NAME) : std::string();
    }
    std::string LocationName() override {
        Location* l = side_ ? side_->location : nullptr;
        return l ? LFxTrimmed(l->locationName, sizeof(l->locationName)) : std::string();
    }
    void SetFlags(uint32_t flags) override { entry_->flags |= static_cast<uint16_t>(flags); }
    void ClearFlags(uint32_t flags) override { entry_->flags &= static_cast<uint16_t>(~flags); }
    void SetColour(bool background, uint32_t colour) override {
        if (background) {
            entry_->backColour = colour;
            entry_->flags |= LE_BACK_COLOUR;
        } else {
            entry_->textColour = colour;
            entry_->flags |= LE_TEXT_COLOUR;
        }
    }
    bool MarkCell(int32_t paramId, uint16_t state, uint32_t colour) override {
        ListFieldView v;
        int column = 0;
        if (!PCFEntryFieldById(area_, entry_, paramId, &v, &column) || !v.field) return false;
        PCFListClass c = PCFListFieldClass(v.fieldType);
        if (c == LFC_NONE) return false;
        uint16_t s = static_cast<uint16_t>(v.state | state);
        std::memcpy(v.field, &s, 2);
        // The cell's two colour words follow its state, or its state and length.
        int colours = c == LFC_INTEGER || c == LFC_REAL ? 2 : 4;
        if (state & FILTER_CELL_FG) std::memcpy(v.field + colours, &colour, 4);
        if (state & FILTER_CELL_BG) std::memcpy(v.field + colours + 4, &colour, 4);
        return true;
    }
    void ClearCellMarks() override {
        for (int c = 0; c < area_->columns; ++c) {
            ListFieldView v;
            if (!PCFEntryField(area_, entry_, c, &v)) continue;
            ClearMarks(v);
        }
        entry_->flags &=
            static_cast<uint16_t>(~(LE_TEXT_COLOUR | LE_BACK_COLOUR | LE_FLASH | LE_CELL_FLASH));
    }
    void SetSortKey(int key, int32_t number, const char* text, int length) override {
        uint32_t value = static_cast<uint32_t>(number);
        uint16_t n = 0;
        if (text) {
            // The entry points at the filter's own copy, kept until the next pass.
            keys_->emplace_back(text, static_cast<size_t>(length > 0 ? length : 0));
            value = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(keys_->back().c_str()));
            n = static_cast<uint16_t>(keys_->back().size());
        }
        if (key == 0) {
            entry_->key1 = value;
            entry_->key1Length = n;
        } else {
            entry_->key2 = value;
            entry_->key2Length = n;
        }
    }
    // The value the list shows for the object changes; a text is cut to the room the entry
    // has for it, the rest of the room filled with blanks.
    void AssignCell(const FilterField& field, int32_t number, const char* text,
                    int length) override {
        ListFieldView v;
        int column = 0;
        if (!PCFEntryFieldById(area_, entry_, field.paramId, &v, &column) || !v.field) return;
        StoreCell(v, number, 0, text, length);
    }
    // Stores a value into a cell of the entry, which then holds a value.
    static void StoreCell(const ListFieldView& v, int32_t number, double real, const char* text,
                          int length) {
        uint8_t* p = v.field;
        uint16_t state = static_cast<uint16_t>(v.state | LF_PRESENT);
        switch (PCFListFieldClass(v.fieldType)) {
        case LFC_INTEGER:
            std::memcpy(p + 10, &number, 4);
            break;
        case LFC_REAL:
            std::memcpy(p + 10, &real, 8);
            break;
        case LFC_TEXT: {
            int room = v.textLength;
            int n = text ? (length < room ? length : room) : 0;
            if (n > 0) std::memcpy(p + 12, text, static_cast<size_t>(n));
            std::memset(p + 12 + n, ' ', static_cast<size_t>(room - n));
            break;
        }
        case LFC_STRUCT17: {
            uint16_t n = static_cast<uint16_t>(text ? (length < 50 ? length : 50) : 0);
            std::memcpy(p + 2, &n, 2);
            if (n) std::memcpy(p + 12, text, n);
            break;
        }
        default:
            return;
        }
        std::memcpy(p, &state, 2);
    }
    // Clears a cell to no value.
    static void ClearCell(const ListFieldView& v) {
        uint16_t state = static_cast<uint16_t>(v.state & ~LF_PRESENT);
        std::memcpy(v.field, &state, 2);
    }

  private:
    static void CellOf(const ListFieldView& v, FilterCell* cell) {
        *cell = {};
        if (!(v.state & LF_PRESENT)) return;
        switch (PCFListFieldClass(v.fieldType)) {
        case LFC_INTEGER:
            cell->set = true;
            cell->number = v.value;
            break;
        case LFC_REAL:
            cell->set = true;
            cell->number = static_cast<int32_t>(v.real);
            break;
        case LFC_TEXT:
        case LFC_STRUCT17:
            cell->set = true;
            cell->text = v.text;
            cell->length = static_cast<uint16_t>(v.textLength);
            break;
        case LFC_INT_LIST:
            cell->set = v.listCount > 0;
            cell->number = v.listCount;
            break;
        case LFC_NONE:
            break;
        }
    }
    static void ClearMarks(const ListFieldView& v) {
        if (!v.field || PCFListFieldClass(v.fieldType) == LFC_NONE) return;
        uint16_t s = static_cast<uint16_t>(v.state & ~(LF_TEXT_COLOUR | LF_BACK_COLOUR | LF_FLASH));
        std::memcpy(v.field, &s, 2);
    }
    static std::string LFxTrimmed(const char* name, size_t room) {
        std::string s(name, strnlen(name, room));
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        return s;
    }
    ListArea* area_;
    ListEntry* entry_;
    DialogSide* side_;
    std::deque<std::string>* keys_;
};

namespace {

// Each displayed variable of the program is, for one entry, its own value: unset until the
// filter assigns it; the value then fills the variable's cell of the entry.
void LFxBindDisplayed(LFxDialogFilter* f) {
    const FilterProgram* p = f->program.get();
    if (f->displayColumns.size() != p->names.size()) {
        f->displayColumns.assign(p->names.size(), nullptr);
        for (size_t i = 0; i < p->names.size(); ++i)
            if (p->names[i].kind == FILTER_NAME_VARIABLE && p->names[i].display)
                f->displayColumns[i] = FilterVariableColumn(p->names[i]);
        f->displayValues.assign(p->names.size(), FilterUserVariable());
    }
    for (size_t i = 0; i < p->names.size(); ++i) {
        if (!f->displayColumns[i] || i >= f->context.bindings.size()) continue;
        f->displayValues[i] = FilterUserVariable();
        f->displayValues[i].type = p->names[i].type;
        f->context.bindings[i].variable = &f->displayValues[i];
    }
}

void LFxStoreDisplayed(LFxDialogFilter* f, ListArea* area, ListEntry* entry) {
    ListColumnCopy* columns = PCFAreaColumns(area);
    for (size_t i = 0; i < f->displayColumns.size(); ++i) {
        if (!f->displayColumns[i]) continue;
        for (int c = 0; c < area->columns; ++c) {
            if (columns[c].attribute != f->displayColumns[i]) continue;
            ListFieldView v;
            if (!PCFEntryField(area, entry, c, &v) || !v.field) break;
            const FilterUserVariable& value = f->displayValues[i];
            if (!value.set)
                PCFListFilterEntry::ClearCell(v);
            else
                PCFListFilterEntry::StoreCell(v, value.number, value.real, value.text,
                                              value.length);
            break;
        }
    }
}

} // namespace

void PCFFilterBeginScan(DialogWords* dialog, int32_t items) {
    LFxDialogFilter* f = dialog->filterProgram ? LFxOf(dialog, false) : nullptr;
    if (!f || !f->program) return;
    FilterResetContext(&f->context, f->program.get(), 0);
    f->context.items = items;
    f->stopped = false;
    f->keys.clear();
    f->sink.BeginScan();
}

bool PCFFilterRescan(DialogWords* dialog) {
    LFxDialogFilter* f = dialog->filterProgram ? LFxOf(dialog, false) : nullptr;
    if (!f || !f->program || !f->context.rescan || f->context.scan) return false;
    FilterContext& c = f->context;
    c.scan = 1;
    c.first = 1;
    c.last = 0;
    c.index = 0;
    f->stopped = false;
    f->keys.clear();
    return true;
}

bool PCFFilterShows(DialogWords* dialog, ListArea* area, ListEntry* entry, DialogSide* side,
                    int32_t index) {
    LFxDialogFilter* f = dialog->filterProgram ? LFxOf(dialog, false) : nullptr;
    if (!f || !f->program || f->stopped) return true;
    PCFListFilterEntry adapter(area, entry, side, &f->keys);
    FilterContext& c = f->context;
    c.entry = &adapter;
    c.index = index;
    c.last = index + 1 == c.items ? 1 : 0;
    LFxSetNames(&c, side ? side->location : nullptr);
    std::string error;
    if (FilterBindEntry(&c, &error)) {
        c.entry = nullptr;
        f->stopped = true;
        // Above the end-of-request text that follows the list, so that it is seen.
        PCFSetStatus(dialog, error.c_str(), nullptr, PCF_FILTER_ERROR_LEVEL);
        return true;
    }
    LFxBindDisplayed(f);
    int32_t result = 0;
    FilterEvaluate(f->program.get(), &c, &result);
    LFxStoreDisplayed(f, area, entry);
    c.entry = nullptr;
    return result != 0;
}

void PCFFilterEndScan(DialogWords* dialog) {
    LFxDialogFilter* f = dialog->filterProgram ? LFxOf(dialog, false) : nullptr;
    if (!f) return;
    // The output files are complete when the list is.
    CloseFilterFiles(&f->context);
    f->sink.EndScan();
}

int FilterClearDisplay(DialogWords* dialog) {
    int changed = 0;
    auto clear = [&](uint16_t* word) {
        if (!(*word & COL_DISPLAYED)) return;
        *word = static_cast<uint16_t>(*word & ~COL_DISPLAYED);
        changed = 1;
    };
    if (ListArea* area = dialog->sideA.currentArea) {
        ListColumnCopy* columns = PCFAreaColumns(area);
        for (int i = 0; i < area->columns && columns[i].attribute; ++i)
            clear(&columns[i].columnWord);
    }
    for (ListColumn* c = dialog->sideA.columns; c && c->attribute; ++c)
        clear(&c->columnWord);
    return changed;
}

int PCFCheckVars(DialogWords* dialog, int useCurrent) {
    LFxDialogFilter* f = dialog->filterProgram ? LFxOf(dialog, false) : nullptr;
    if (!f || !f->program) return 0;
    ListArea* area = useCurrent ? dialog->sideA.currentArea : nullptr;
    ListColumn* own = dialog->sideA.columns;
    int ownCount = 0;
    while (own && own[ownCount].attribute)
        ++ownCount;
    struct Wanted {
        const AttributeDef* attribute;
        bool display, field;
    };
    std::vector<Wanted> add;     // not in the dialog's own list
    std::vector<int> ownMarks;   // own columns to get the display mark
    bool areaLacksField = false; // the list shown has no values for a field the filter names
    for (const FilterName& name : f->program->names) {
        const AttributeDef* a = LFxNameColumn(name);
        if (!a) continue;
        bool field = name.kind == FILTER_NAME_FIELD;
        if (area) {
            ListColumnCopy* columns = PCFAreaColumns(area);
            bool found = false;
            for (int i = 0; i < area->columns && columns[i].attribute; ++i) {
                if (!LFxSameColumn(columns[i].attribute, a)) continue;
                found = true;
                if (name.display) columns[i].columnWord |= COL_DISPLAYED;
            }
            if (!found && field) areaLacksField = true;
        }
        int at = -1;
        for (int i = 0; i < ownCount && at < 0; ++i)
            if (LFxSameColumn(own[i].attribute, a)) at = i;
        if (at < 0) {
            bool listed = false;
            for (Wanted& w : add)
                if (LFxSameColumn(w.attribute, a)) listed = true;
            if (!listed) add.push_back({a, name.display, field});
        } else if (name.display && !(own[at].columnWord & COL_DISPLAYED)) {
            ownMarks.push_back(at);
        }
    }
    int fieldAdded = areaLacksField ? 1 : 0;
    if (add.empty() && ownMarks.empty()) return fieldAdded;
    // The dialog's own list becomes a private copy with the marks and the added columns.
    size_t room = static_cast<size_t>(ownCount) + add.size() + 1;
    auto* fresh = static_cast<ListColumn*>(CSGetMem(sizeof(ListColumn) * room));
    if (!fresh) {
        PCFSetStatus(dialog, "Out of memory", nullptr, 2);
        return fieldAdded;
    }
    for (int i = 0; i < ownCount; ++i)
        fresh[i] = own[i];
    for (int i : ownMarks)
        fresh[i].columnWord |= COL_DISPLAYED;
    size_t k = static_cast<size_t>(ownCount);
    for (const Wanted& w : add) {
        fresh[k++] = {const_cast<AttributeDef*>(w.attribute),
                      static_cast<uint16_t>(w.display ? COL_DISPLAYED : 0)};
        if (w.field) fieldAdded = 1;
    }
    fresh[k] = {nullptr, 0};
    // The reply threads read a side's columns while they store a list (under lock 5).
    CSLock(CS_LOCK_REPLIES);
    for (DialogSide* s = dialog->sides; s; s = s->next)
        if (s != &dialog->sideA && s->columns == own) s->columns = fresh;
    if (dialog->sideB.columns == own) dialog->sideB.columns = fresh;
    if (dialog->sideA.columnsOwned && own) CSFreeMem(own);
    dialog->sideA.columns = fresh;
    dialog->sideA.columnsOwned = 1;
    CSUnlock(CS_LOCK_REPLIES);
    return fieldAdded;
}

void PCFFreeDialogFilter(DialogWords* dialog) {
    auto it = LFxFilters.find(dialog);
    if (it == LFxFilters.end()) return;
    CloseFilterFiles(&it->second->context);
    LFxFilters.erase(it);
}

int PCFNewFilter(DialogWords* dialog, int update) {
    if (!dialog || !dialog->filterWindow) return 0;
    char typed[FILTER_JOINED_MAX + 1] = "";
    GetWindowTextA(dialog->filterWindow, typed, sizeof typed);
    std::string text = LFxTrim(typed);
    PCFListFilter = {PCFFilterBeginScan, PCFFilterShows, PCFFilterRescan, PCFFilterEndScan};
    LFxDialogFilter* f = LFxOf(dialog, true);
    bool same = dialog->filterText ? text == dialog->filterText : text.empty();
    int added = 0;
    bool sidesChanged = false;
    if (same) {
        // The columns may have changed since (a new list, or List Contents).
        added = PCFCheckVars(dialog, update);
    } else {
        FilterClearDisplay(dialog);
        LFxDropProgram(dialog, f);
        if (!text.empty()) {
            FilterTokenizer tokenizer;
            // A dialog opened for browsers runs filters from outside: they may not act.
            tokenizer.refuseActing = (dialog->flags & DF_WEB) != 0;
            FilterTreeLibrary library;
            const uint32_t* mask = dialog->sideA.location ? dialog->sideA.mask : AllLevelMask;
            FilterTemplateFields fields(dialog->templ, mask[0], mask[1]);
            if (FilterCompile(text, &library, &fields, true, &f->program, &tokenizer) != 0) {
                f->program.reset();
                LFxShowError(dialog, tokenizer);
                return 1;
            }
            for (const FilterSource& source : tokenizer.sources)
                if (!source.name.empty()) f->included.push_back(source.name);
            if (f->program && (f->program->flags & FILTER_PROGRAM_SELECTION)) {
                // qm, qmloc and set act once, when the filter is applied.
                int32_t result = 0;
                FilterResetContext(&f->context, f->program.get(), 1);
                LFxSetNames(&f->context, dialog->sideA.location);
                FilterEvaluate(f->program.get(), &f->context, &result);
                FilterResetContext(&f->context, f->program.get(), 0);
                // Queue managers chosen anew need their lists, not the one shown.
                sidesChanged = f->sink.TakeSideChanges() != 0;
            }
            dialog->filterText = static_cast<char*>(CSGetMem(text.size() + 1));
            if (!dialog->filterText) {
                f->program.reset();
                PCFSetStatus(dialog, "Out of memory", nullptr, 2);
                return 1;
            }
            std::memcpy(dialog->filterText, text.c_str(), text.size() + 1);
            dialog->filterProgram = f->program.get();
            LFxRemember(dialog, text);
            added = PCFCheckVars(dialog, 0);
        }
    }
    if (!update) return 0;
    // Fields the list has no values for, and queue managers chosen anew, need a new inquiry.
    if (added || sidesChanged || !dialog->sideA.currentArea) {
        if (dialog->window) SendMessageA(dialog->window, WM_COMMAND, 1, 0);
        return 0;
    }
    if (PCFCheckVars(dialog, 1)) {
        if (dialog->window) SendMessageA(dialog->window, WM_COMMAND, 1, 0);
        return 0;
    }
    PCFUpdateList(nullptr, nullptr, dialog, 0, 1, nullptr);
    return 0;
}

int PCFFilterChanged(DialogWords* dialog, const char* name) {
    if (!dialog || !dialog->filterText || !name) return 0;
    // Only a filter that includes the changed one, directly or through another, is compiled
    // again.
    LFxDialogFilter* f = LFxOf(dialog, false);
    if (!f) return 0;
    bool uses = false;
    for (const std::string& included : f->included)
        uses = uses || included == name;
    if (!uses) return 0;
    LFxDropProgram(dialog, f);
    return PCFNewFilter(dialog, 1);
}
