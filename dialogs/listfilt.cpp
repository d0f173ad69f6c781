// A list dialog's filter: the text of its filter field compiled into the dialog's program, the
// program run over every entry of a list update (the entry shown when it yields not 0), its
// colours and flags set on the entry, its alarms, sounds and boxes through the dialog's sink,
// and the filter history of the dialog kind.
#include <windows.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "cfgfile.h"
#include "cs.h"
#include "filter.h"
#include "filtsink.h"
#include "listarea.h"
#include "listfilt.h"
#include "listupd.h"
#include "location.h"
#include "pcfdlg.h"
#include "prf.h"

namespace {

// The filter state of one list dialog: program, context (user variables live as long as the
// dialog) and sink.
struct LFxDialogFilter {
    // The context points at the sink in the same object, so the object must stay where it was
    // built; the map therefore holds it through a unique_ptr.
    explicit LFxDialogFilter(DialogWords* dialog) : sink(dialog, dialog->sideA.location) {
        context.sink = &sink;
        FilterSetFileDirectory(&context);
    }
    std::unique_ptr<FilterProgram> program;
    FilterContext context;
    FilterDialogSink sink;
    bool stopped = false; // a name could not be bound: the rest of this update is not filtered
};

// The filters of the open dialogs. Owner: the GUI thread.
std::map<DialogWords*, std::unique_ptr<LFxDialogFilter>> LFxFilters;

// The map keeps ownership; the pointer returned is valid until PCFFreeDialogFilter erases the
// entry. Without create, a dialog that has no state yet yields null.
LFxDialogFilter* LFxOf(DialogWords* dialog, bool create) {
    auto it = LFxFilters.find(dialog);
    if (it != LFxFilters.end()) return it->second.get();
    if (!create) return nullptr;
    auto made = std::make_unique<LFxDialogFilter>(dialog);
    LFxDialogFilter* f = made.get();
    LFxFilters.emplace(dialog, std::move(made));
    return f;
}

// Strips blanks and tabs at both ends and keeps those inside; a text of blanks alone becomes
// empty, which PCFNewFilter takes as no filter.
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
            // The loop must end here, since the node it would step from is gone. One removal is
            // enough, because each addition removes its equal first.
            CSListRemove(n);
            break;
        }
    }
    // A number of 0 or less in the profile means 10. The loop stops one below the limit to leave
    // room for the new text: with a limit of 3 and 3 texts held, the oldest goes, 2 remain and the
    // append makes 3 again.
    int most = Profile.hsf > 0 ? Profile.hsf : 10;
    while (list->first && list->count >= most)
        CSListRemove(list->first);
    CSListAppend(list, text.size() + 1, CS_LIST_COPY_DATA, const_cast<char*>(text.c_str()));
    if (!dialog->filterWindow) return;
    // The filter field's drop-down shows the history, newest first; the text stays as typed.
    char typed[FILTER_JOINED_MAX + 1] = "";
    // CB_RESETCONTENT empties the edit field as well as the list, so the typed text is saved first
    // and put back at the end.
    GetWindowTextA(dialog->filterWindow, typed, sizeof typed);
    SendMessageA(dialog->filterWindow, CB_RESETCONTENT, 0, 0);
    for (CSListNode* n = list->last; n; n = n->prev)
        SendMessageA(dialog->filterWindow, CB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(CSListData(n)));
    SetWindowTextA(dialog->filterWindow, typed);
}

// The dialog's filterProgram is a borrowed pointer to the program f owns, so both are cleared
// together. The context stays, and with it the user variables. With the text gone too,
// PCFNewFilter compiles whatever non-empty text it finds next.
void LFxDropProgram(DialogWords* dialog, LFxDialogFilter* f) {
    if (f) f->program.reset();
    dialog->filterProgram = nullptr;
    if (dialog->filterText) CSFreeMem(dialog->filterText);
    dialog->filterText = nullptr;
}

// Shows a compilation error: in the status line with the named filters it passed through, and
// its range selected where it lies (the Filter Manager for a named filter, else the field).
void LFxShowError(DialogWords* dialog, const FilterTokenizer& tokenizer) {
    std::string path = FilterSourcePath(&tokenizer);
    std::string text = path.empty() ? tokenizer.error : path + ":" + tokenizer.error;
    PCFSetStatus(dialog, text.c_str(), nullptr, 6);
    size_t start = 0, end = 0;
    bool named = tokenizer.errorSource > 0;
    // When no range is found in the named filter, control falls through to the dialog's own field.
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

// A list entry as the filter reads and marks it.
class PCFListFilterEntry : public FilterEntry {
  public:
    // Holds borrowed pointers and reads and writes the entry in place; PCFFilterShows builds one
    // on its stack for each entry.
    PCFListFilterEntry(ListArea* area, ListEntry* entry, DialogSide* side)
        : area_(area), entry_(entry), side_(side) {}
    // False means the entry has no readable column for the field. A column that exists but holds
    // no value gives true with the cell left unset, so the two cases stay apart.
    bool Cell(const FilterField& field, FilterCell* cell) override {
        ListFieldView v;
        int column = 0;
        if (!PCFEntryFieldById(area_, entry_, field.paramId, &v, &column)) return false;
        *cell = {};
        if (!(v.state & LF_PRESENT)) return true;
        switch (PCFListFieldClass(v.fieldType)) {
        case LFC_INTEGER:
            cell->set = true;
            cell->number = v.value;
            break;
        case LFC_REAL:
            cell->set = true;
            // The fraction is cut off towards zero: 2.9 is seen as 2 and -2.9 as -2.
            cell->number = static_cast<int32_t>(v.real);
            break;
        case LFC_TEXT:
        case LFC_STRUCT17:
            cell->set = true;
            // The text points into the entry and has no terminator of its own, so it must be used
            // with the length and while the entry exists.
            cell->text = v.text;
            cell->length = static_cast<uint16_t>(v.textLength);
            break;
        case LFC_INT_LIST:
            // A list is seen as its number of elements; an empty one counts as not set.
            cell->set = v.listCount > 0;
            cell->number = v.listCount;
            break;
        case LFC_NONE:
            break;
        }
        return true;
    }
    // The position counts from the start of the entry, and 0 means no name. Trailing blanks and
    // null bytes are padding and are removed.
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
        return l ? LFxTrimmed(l->qmName) : std::string();
    }
    // The entry's flags are a 16-bit word, so the upper half of the argument is dropped.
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
    bool MarkCell(int32_t paramId, uint16_t state, uint32_t) override {
        ListFieldView v;
        int column = 0;
        if (!PCFEntryFieldById(area_, entry_, paramId, &v, &column) || !v.field) return false;
        // The new bits are added to the state read, which keeps LF_PRESENT and earlier marks;
        // PCFFilterShows clears the old colour and flash marks before each run.
        uint16_t s = static_cast<uint16_t>(v.state | state);
        std::memcpy(v.field, &s, 2);
        return true;
    }
    // Takes off the colour and flash bits alone, from cells and entry. LF_PRESENT and the
    // comparison's LF_DIFFERS_OTHER survive, so a merged list keeps its difference marks when it
    // is filtered.
    void ClearCellMarks() override {
        for (int c = 0; c < area_->columns; ++c) {
            ListFieldView v;
            if (!PCFEntryField(area_, entry_, c, &v) || !v.field) continue;
            // Such a field takes no bytes, so its position is already that of the next field and a
            // write would land there.
            if (PCFListFieldClass(v.fieldType) == LFC_NONE) continue;
            uint16_t s =
                static_cast<uint16_t>(v.state & ~(LF_TEXT_COLOUR | LF_BACK_COLOUR | LF_FLASH));
            std::memcpy(v.field, &s, 2);
        }
        entry_->flags &=
            static_cast<uint16_t>(~(LE_TEXT_COLOUR | LE_BACK_COLOUR | LE_FLASH | LE_CELL_FLASH));
    }
    // Sort keys and cell assignments have no effect on a list dialog's entries: both methods are
    // empty.
    void SetSortKey(int, int32_t, const char*, int) override {}
    void AssignCell(const FilterField&, int32_t, const char*, int) override {}

  private:
    static std::string LFxTrimmed(const char* name) {
        std::string s(name, strnlen(name, LOC_NAME));
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        return s;
    }
    ListArea* area_;
    ListEntry* entry_;
    DialogSide* side_;
};

// Call it before the first PCFFilterShows of a pass, with the number of entries the pass will
// offer; that number decides which entry counts as last.
void PCFFilterBeginScan(DialogWords* dialog, int32_t items) {
    LFxDialogFilter* f = dialog->filterProgram ? LFxOf(dialog, false) : nullptr;
    if (!f || !f->program) return;
    FilterResetContext(&f->context, f->program.get(), 0);
    f->context.items = items;
    // A name that could not be bound in one update is tried again in the next.
    f->stopped = false;
    f->sink.BeginScan();
}

// The answer is true whenever no filter can decide: no program, or a pass stopped by a binding
// error. So after such an error the rest of the list is shown rather than hidden.
bool PCFFilterShows(DialogWords* dialog, ListArea* area, ListEntry* entry, DialogSide* side,
                    int32_t index) {
    LFxDialogFilter* f = dialog->filterProgram ? LFxOf(dialog, false) : nullptr;
    if (!f || !f->program || f->stopped) return true;
    PCFListFilterEntry adapter(area, entry, side);
    FilterContext& c = f->context;
    c.entry = &adapter;
    c.index = index;
    // With 5 items the entry of index 4 is the last, as 4 + 1 == 5.
    c.last = index + 1 == c.items ? 1 : 0;
    Location* l = side ? side->location : nullptr;
    // The name may fill all LOC_NAME bytes without a terminator, hence strnlen. Trailing blanks
    // stay here, unlike in QueueManagerName.
    c.qmName = l ? std::string(l->qmName, strnlen(l->qmName, LOC_NAME)) : std::string();
    // Marks from an earlier run would otherwise stay on an entry that the filter no longer
    // colours.
    adapter.ClearCellMarks();
    std::string error;
    if (FilterBindEntry(&c, &error)) {
        c.entry = nullptr;
        f->stopped = true;
        PCFSetStatus(dialog, error.c_str(), nullptr, 2);
        return true;
    }
    // Starting from 0 hides the entry unless the evaluation stores another value.
    int32_t result = 0;
    FilterEvaluate(f->program.get(), &c, &result);
    // Later entries of the pass must not count as the first.
    c.first = 0;
    // The adapter lives on this stack frame, so the context must not keep its address after the
    // return.
    c.entry = nullptr;
    return result != 0;
}

void PCFFilterEndScan(DialogWords* dialog) {
    LFxDialogFilter* f = dialog->filterProgram ? LFxOf(dialog, false) : nullptr;
    // Runs for a stopped pass too, so boxes raised before the binding error are still shown.
    if (f) f->sink.EndScan();
}

void PCFFreeDialogFilter(DialogWords* dialog) {
    auto it = LFxFilters.find(dialog);
    if (it == LFxFilters.end()) return;
    // The files hang on the context, so they are closed before the erase destroys it.
    CloseFilterFiles(&it->second->context);
    LFxFilters.erase(it);
}

// Returns 0 when the field's text is in force, or when there is no dialog or filter field, and 1
// when compiling or storing it failed. After a failure the dialog has no filter: the old program
// is dropped before the new text is compiled.
int PCFNewFilter(DialogWords* dialog, int update) {
    if (!dialog || !dialog->filterWindow) return 0;
    char typed[FILTER_JOINED_MAX + 1] = "";
    GetWindowTextA(dialog->filterWindow, typed, sizeof typed);
    std::string text = LFxTrim(typed);
    PCFListFilter = {PCFFilterBeginScan, PCFFilterShows, PCFFilterEndScan};
    LFxDialogFilter* f = LFxOf(dialog, true);
    // A missing filterText counts as the empty text. After a failed compilation it is missing, so
    // entering the same faulty text again compiles it again and repeats the error.
    bool same = dialog->filterText ? text == dialog->filterText : text.empty();
    if (!same) {
        LFxDropProgram(dialog, f);
        if (!text.empty()) {
            FilterTokenizer tokenizer;
            FilterTreeLibrary library;
            const uint32_t* mask = dialog->sideA.location ? dialog->sideA.mask : AllLevelMask;
            FilterTemplateFields fields(dialog->templ, mask[0], mask[1]);
            if (FilterCompile(text, &library, &fields, true, &f->program, &tokenizer) != 0) {
                f->program.reset();
                LFxShowError(dialog, tokenizer);
                return 1;
            }
            if (f->program && (f->program->flags & 1)) {
                // qm, qmloc and set act once, when the filter is applied.
                int32_t result = 0;
                // This run has no entry and its result is discarded. The second reset returns the
                // context to the mode that PCFFilterBeginScan also uses.
                FilterResetContext(&f->context, f->program.get(), 1);
                FilterEvaluate(f->program.get(), &f->context, &result);
                FilterResetContext(&f->context, f->program.get(), 0);
            }
            dialog->filterText = static_cast<char*>(CSGetMem(text.size() + 1));
            if (!dialog->filterText) {
                f->program.reset();
                PCFSetStatus(dialog, "Out of memory", nullptr, 2);
                return 1;
            }
            // The text is stored after a successful compilation only, so a later call that finds
            // it equal can keep the running program. LFxDropProgram frees it.
            std::memcpy(dialog->filterText, text.c_str(), text.size() + 1);
            dialog->filterProgram = f->program.get();
            LFxRemember(dialog, text);
        }
    }
    // Beyond this point an unchanged text is applied again too, so the call also serves to
    // refilter the list.
    if (!update) return 0;
    // Without a list there is nothing to filter yet, so the dialog window is sent command 1
    // instead.
    if (!dialog->sideA.currentArea) {
        if (dialog->window) SendMessageA(dialog->window, WM_COMMAND, 1, 0);
        return 0;
    }
    PCFUpdateList(nullptr, nullptr, dialog, 0, 1, nullptr);
    return 0;
}

int PCFFilterChanged(DialogWords* dialog, const char* name) {
    if (!dialog || !dialog->filterText || !name) return 0;
    // Only a filter that includes the changed one is compiled again.
    std::string include = std::string("$") + name;
    // A plain substring search: a change of "ab" also matches "$abc", which costs a needless
    // compilation but misses no use in the same case.
    const char* at = std::strstr(dialog->filterText, include.c_str());
    if (!at) return 0;
    LFxDialogFilter* f = LFxOf(dialog, true);
    // The field's text is usually unchanged, and PCFNewFilter would then keep the old program with
    // the old named filter inside; dropping it forces the compilation. What gets compiled is the
    // text now in the field.
    LFxDropProgram(dialog, f);
    return PCFNewFilter(dialog, 1);
}
