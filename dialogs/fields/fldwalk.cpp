// The visible field lines of a dialog: which fields show, how many lines each takes (a list
// field one per element and one empty line for a new element, unless it is read-only), and
// the walk from one line to another that the fields pane, the printing of detail dialogs, the
// export and the web pages go by.
#include <cstring>
#include <vector>

#include "csprofile.h"
#include "dlgcore.h"
#include "fields.h"
#include "pcfrec.h"
#include "pcftab.h"

namespace {

// One visible line of the dialog. What marked means depends on the command given to FldwLines:
// with a command, that the field is required; with 0, that its state has PCF_ST_DIFFERS.
struct FldwLine {
    PCFFieldLine line;
    bool marked;
};

bool FldwIsList(int type) {
    return type == PCF_FT_NAME_LIST || type == PCF_FT_STRING_LIST || type == PCF_FT_ENUM_LIST ||
           type == PCF_FT_BIT_SET;
}

// Name and string lists are read as PCFNameList, enum lists and bit sets as PCFIntList, so a new
// list type must be added to the right branch. hasBlock tells a list without a block from one with
// no elements, as both give 0.
int FldwBlockCount(ObjectRecord* record, FieldEntry* f, bool* hasBlock) {
    void* block = record ? PCFFieldBlock(record, f) : nullptr;
    *hasBlock = block != nullptr;
    if (!block) return 0;
    int type = f->attribute->fieldType;
    if (type == PCF_FT_NAME_LIST || type == PCF_FT_STRING_LIST)
        return static_cast<PCFNameList*>(block)->count;
    return static_cast<PCFIntList*>(block)->count;
}

// Whether the entry's first usage row for the command makes it required.
bool FldwRequired(FieldEntry* f, int32_t command) {
    // The rows end at command 0, and the first row for the command decides.
    for (AttributeUsage* u = f->attribute->usage; u && u->command; ++u)
        if (u->command == command) return (u->usage & PCF_US_REQUIRED) != 0;
    return false;
}

// The visible lines in order.
void FldwLines(const PCFFieldWalk& w, int32_t command, std::vector<FldwLine>* out) {
    out->clear();
    if (!w.templ || !w.templ->fields) return;
    for (FieldEntry* f = w.templ->fields; f->attribute; ++f) {
        bool readOnly = false;
        // Shows sets readOnly only when it returns true, so the value is used only past this test.
        if (!PCFFieldWalkCandidate(w, f) || !PCFFieldWalkShows(w, f, &readOnly)) continue;
        int type = f->attribute->fieldType;
        bool differs = (PCFFieldState(w.record, f) & PCF_ST_DIFFERS) != 0;
        bool marked = command ? FldwRequired(f, command) : differs;
        int lines = 1;
        bool hasBlock = false;
        int count = FldwIsList(type) ? FldwBlockCount(w.record, f, &hasBlock) : 0;
        // With 3 elements an editable list takes 4 lines and a read-only one 3. An empty read-only
        // list still takes 1, so the field stays visible.
        if (hasBlock) lines = readOnly ? (count > 0 ? count : 1) : count + 1;
        for (int e = 0; e < lines; ++e) {
            int kind = 0;
            // Kind 3 goes to the last line of a list, 1 to those before it and 0 to fields that
            // aren't lists. A read-only list of 3 gets 1, 1, 3, so there the last element itself
            // carries the 3.
            if (FldwIsList(type)) kind = e == lines - 1 ? 3 : 1;
            out->push_back({{f, hasBlock ? e : 0, kind, readOnly}, marked});
        }
    }
}

bool FldwQualifies(const FldwLine& l, uint32_t mode) {
    if ((mode & FLW_SKIP_READ_ONLY) && l.line.readOnly && !(AppOptions.po2 & PO2_SELECT_READ_ONLY))
        return false;
    if ((mode & FLW_MARKED_ONLY) && !l.marked) return false;
    return true;
}

} // namespace

PCFFieldWalk PCFWalkOf(DialogWords* d) {
    PCFFieldWalk w{};
    // A walk without a template has no lines, so AccessField then returns 1.
    if (!d) return w;
    w.templ = d->templ;
    w.mask[0] = d->sideA.mask[0];
    w.mask[1] = d->sideA.mask[1];
    w.state = d->state;
    w.record = d->record;
    w.diffsOnly = d->templ && !d->templ->listLayout && (d->options & 0x200000);
    return w;
}

int PCFFieldLineCount(const PCFFieldWalk& walk) {
    std::vector<FldwLine> lines;
    FldwLines(walk, 0, &lines);
    return static_cast<int>(lines.size());
}

bool PCFFieldWalkCandidate(const PCFFieldWalk& w, FieldEntry* f) {
    int type = f->attribute->fieldType;
    if (type == PCF_FT_CONSTANT || type == PCF_FT_CONSTANT_LIST || type == PCF_FT_MESSAGE)
        return false;
    if (f->flags & (PCF_FE_HIDDEN | PCF_FE_NO_STORAGE_HIDDEN | PCF_FE_QMGR_COLUMN)) return false;
    return PCFRowApplies(f->validMask, f->excludedMask, w.mask[0], w.mask[1]);
}

bool PCFFieldWalkShows(const PCFFieldWalk& w, FieldEntry* f, bool* readOnly) {
    // A local copy goes to PCFFieldApplies, so a change it makes to the flags counts for the
    // read-only test but leaves the table entry alone.
    uint32_t flags = f->flags;
    if (!PCFFieldApplies(w.state, w.mask[0], w.mask[1], w.templ, nullptr, nullptr, w.record, f,
                         nullptr, &flags))
        return false;
    if (w.diffsOnly && !(PCFFieldState(w.record, f) & PCF_ST_DIFFERS)) return false;
    *readOnly = (flags & PCF_FE_READ_ONLY) != 0;
    return true;
}

// Returns 0 when a line is found and 1 otherwise, leaving target and line untouched on failure.
int AccessField(const PCFFieldWalk& walk, int startLine, int* target, PCFFieldLine* line,
                uint32_t mode, int32_t command) {
    std::vector<FldwLine> lines;
    FldwLines(walk, (mode & FLW_MARKED_ONLY) ? command : 0, &lines);
    int n = static_cast<int>(lines.size());
    if (!n || !target) return 1;
    int at = *target;
    if (at >= n) at = n - 1;
    if (at < 0) at = 0;
    bool forward = startLine < 0 || startLine <= at;
    // In this mode the target itself must qualify, or the call fails instead of moving on to a
    // neighbour.
    if ((mode & FLW_STOP_READ_ONLY) && !FldwQualifies(lines[static_cast<size_t>(at)], mode))
        return 1;
    for (int i = at; i >= 0 && i < n; i += forward ? 1 : -1) {
        if (!FldwQualifies(lines[static_cast<size_t>(i)], mode)) continue;
        *target = i;
        if (line) *line = lines[static_cast<size_t>(i)].line;
        return 0;
    }
    return 1;
}
