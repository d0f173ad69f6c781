// Object dialogs opened from saved dialog definitions: the definition's template and location,
// its placement, panes, refresh and export settings, its filter and object name, the link
// between a definition and its open dialog; and the private copy of a template whose fields a
// dialog may change. GUI thread.
#include "pcfdefn.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "cs.h"
#include "csprofile.h"
#include "dlgcore.h"
#include "dlgdefs.h"
#include "dlghooks.h"
#include "dlgwin.h"
#include "location.h"
#include "pcfrec.h"
#include "pcftab.h"
#include "qaccess.h"

namespace {

// Both arguments are passed to each format, so a message with one value still needs a second %s,
// given an empty text. Text beyond 199 characters is cut, and without a status line nothing is
// shown.
void PdfnStatus(const char* format, const char* a, const char* b) {
    char text[200];
    snprintf(text, sizeof(text), format, a, b);
    if (StatusLine) SetWindowTextA(StatusLine, text);
}

// DLGDEF_NOT_SET marks a value the definition does not hold; callers then leave the dialog's own
// value alone.
bool PdfnSet(int32_t v) {
    return v != DLGDEF_NOT_SET;
}

} // namespace

// Works in two steps, first the template from the type's row, then the location. A failure in the
// second step returns 1 with image->templ already set, so the image must not be used after a 1.
int ResolveDialogDefinition(DialogWords* image, HWND owner) {
    DialogDefinition* d = image->definition;
    const DlgTypeRow* row = d ? DialogShell.defTypeFind(d->type) : nullptr;
    DialogTemplate* templ = row ? PCFFindDefByTitle(row->templateTitle) : nullptr;
    if (!templ) {
        if (d) PdfnStatus("The saved dialog '%s' names no dialog kind%s.", d->name, "");
        return 1;
    }
    image->templ = templ;
    // These kinds need no queue manager, so side A's location is left as the caller had it.
    if (d->type == DLGDEF_TYPE_LIST || d->type == DLGDEF_TYPE_EVENTS ||
        d->type == DLGDEF_TYPE_CONSOLE)
        return 0;
    char name[LOC_NAME] = "";
    // The marker may stand anywhere in the name. DS_PROMPTED later keeps PCFDefinitionOpened from
    // tying the definition to a dialog whose queue manager was only chosen for this opening.
    if (strstr(d->qmName, "<Prompt>")) {
        if (!ChooseQueueManager(owner, name)) return 1;
        image->state |= DS_PROMPTED;
    } else {
        snprintf(name, sizeof(name), "%s", d->qmName);
    }
    image->sideA.location = FindQueueManager(name);
    if (!image->sideA.location) {
        PdfnStatus("The saved dialog '%s': queue manager '%s' is not known.", d->name, name);
        return 1;
    }
    return 0;
}

// The first dialog opened from a definition holds the link; a second one opened meanwhile leaves
// it unchanged.
void PCFDefinitionOpened(DialogWords* dialog) {
    DialogDefinition* d = dialog->definition;
    if (!d || d->open || (dialog->state & DS_PROMPTED)) return;
    DialogShell.defSetOpen(d, dialog);
    PCFMarkDialogsStale(1020, nullptr);
}

void PCFDefinitionClosed(DialogWords* dialog) {
    DialogDefinition* d = dialog->definition;
    // Only the dialog that holds the link may clear it, so closing a second dialog of the same
    // definition does not unlink the first.
    if (!d || d->open != dialog) return;
    DialogShell.defSetOpen(d, nullptr);
    PCFMarkDialogsStale(1020, nullptr);
}

void PCFDefinitionPlacement(DialogWords* dialog) {
    if (!dialog->definition) return;
    const DialogState* s = DialogShell.defActiveState(dialog->definition);
    int at = PCFPlacementIndex(PCFMonitors);
    // The placement holds two rectangles, at 0 and at 4, and the monitor setup picks the one
    // tested here. When it qualifies, the values of both are copied, so the dialog also has those
    // for the other setup.
    const int32_t* r = s->place + at;
    if (PdfnSet(r[0]) && PdfnSet(r[1])) {
        for (int i : {0, 4}) {
            dialog->placement[i] = s->place[i];
            dialog->placement[i + 1] = s->place[i + 1];
        }
        dialog->state |= DS_HAS_POSITION;
    }
    // Position and size are judged separately: a rectangle of 10, 20, 0, 0 gives DS_HAS_POSITION
    // but not DS_HAS_SIZE, because a size must be above zero.
    if (PdfnSet(r[2]) && PdfnSet(r[3]) && r[2] > 0 && r[3] > 0) {
        for (int i : {2, 6}) {
            dialog->placement[i] = s->place[i];
            dialog->placement[i + 1] = s->place[i + 1];
        }
        dialog->state |= DS_HAS_SIZE;
    }
}

void PCFDefinitionSettings(DialogWords* dialog) {
    if (!dialog->definition) return;
    const DialogState* s = DialogShell.defActiveState(dialog->definition);
    dialog->refreshInterval = s->refreshInterval;
    dialog->exportType = s->exportType;
    snprintf(dialog->exportFile, sizeof(dialog->exportFile), "%s", s->exportFile);
    const struct {
        int32_t on;
        uint32_t bit;
    } states[] = {{s->initialRefresh, DS_INITIAL_REFRESH},
                  {s->buttons, DS_SHOW_BUTTONS},
                  {s->fields, DS_SHOW_FIELDS},
                  {s->filterLine, DS_SHOW_FILTER}};
    // Each bit is set or cleared, never just added, so that a choice switched off in the
    // definition overrides one the kind's settings switched on.
    for (const auto& b : states)
        dialog->state = b.on ? (dialog->state | b.bit) : (dialog->state & ~b.bit);
    dialog->flags = s->titleLine ? (dialog->flags | DF_SHOW_TOOLBAR)
                                 : (dialog->flags & ~static_cast<uint32_t>(DF_SHOW_TOOLBAR));
    const uint32_t exportBits =
        DLGDEF_EXPORT_AUTO | DLGDEF_EXPORT_APPEND | DLGDEF_EXPORT_DIFFERENCES;
    // Only the three export bits come from the definition; other bits of exportFlags keep what the
    // settings gave.
    dialog->exportFlags =
        (dialog->exportFlags & ~exportBits) | (static_cast<uint32_t>(s->exportWord) & exportBits);
    // This must stay last: a template that does not refresh overrides the refresh choices just
    // copied from the definition.
    if (dialog->templ->flags & PCF_TF_NO_REFRESH) {
        dialog->state &= ~(DS_INITIAL_REFRESH | DS_REFRESH_OPENED);
        dialog->refreshInterval = 0;
    }
}

void PCFDefinitionFields(DialogWords* dialog) {
    DialogDefinition* d = dialog->definition;
    if (!d) return;
    const DialogState* s = DialogShell.defActiveState(d);
    if (PCFIsListDialog(dialog)) {
        if (dialog->filterWindow) SetWindowTextA(dialog->filterWindow, s->filter);
        const DlgTypeRow* row = DialogShell.defTypeFind(d->type);
        FieldEntry* fields = dialog->templ->fields;
        if (s->objectName[0] && row && row->nameAttribute && fields && dialog->record) {
            // The masks are all ones instead of a side's own, so the lookup is not narrowed to
            // what one location supports.
            FieldEntry* f = PCFFindFieldDef(0xFFFFFFFF, 0xFFFFFFFF, fields, row->nameAttribute);
            if (f)
                FieldHWNDData(f, static_cast<int>(strlen(s->objectName)), dialog, 0, dialog->record,
                              0, s->objectName, 0);
        }
        // The definition saves the type as a number, but FieldHWNDData takes text, so the number
        // is turned into its label first. Zero, an unset type or a value without a label leaves
        // the field alone.
        if (row && row->typeAttribute && s->objectType != 0 && PdfnSet(s->objectType) && fields &&
            dialog->record) {
            FieldEntry* f = PCFFindFieldDef(0xFFFFFFFF, 0xFFFFFFFF, fields, row->typeAttribute);
            ValueEntry* v = f && f->attribute
                                ? PCFFindValueEntry(f->attribute->values, s->objectType)
                                : nullptr;
            if (v && v->label)
                FieldHWNDData(f, static_cast<int>(strlen(v->label)), dialog, 0, dialog->record, 0,
                              v->label, 0);
        }
    }
}

void PCFDefinitionShowState(DialogWords* dialog) {
    DialogDefinition* d = dialog->definition;
    if (!d || !dialog->window) return;
    // Read before saved is cleared below, because saved decides whether the running state or the
    // definition's own state is in force.
    int32_t restore = DialogShell.defActiveState(d)->restore;
    // The state saved for a named definition is applied once; its own state holds after.
    if (strcmp(d->name, DLGDEF_AUTOMATIC) != 0) {
        DialogShell.defLock();
        d->saved = 0;
        DialogShell.defUnlock();
    }
    if (restore == 2) ShowWindow(dialog->window, SW_MAXIMIZE);
    if (restore == 1) ShowWindow(dialog->window, SW_MINIMIZE);
}

// Returns 0 also when no copy is needed. On success dialog->templ points to the copy, so pointers
// taken earlier from the shared field table do not refer to the dialog's fields.
int PCFMakePrivateTemplate(DialogWords* dialog) {
    DialogTemplate* shared = dialog->templ;
    if (!shared || !(shared->flags & PCF_TF_PRIVATE_FIELDS)) return 0;
    int rows = 0;
    while (shared->fields && shared->fields[rows].attribute)
        rows++;
    auto* copy = static_cast<DialogTemplate*>(CSGetMem(sizeof(DialogTemplate)));
    // One more row than there are fields, for the closing entry with a null attribute. Twelve
    // fields give 13 rows, a privateFieldCount of 12 and a privateFieldRows of 13.
    auto* fields =
        static_cast<FieldEntry*>(CSGetMem(sizeof(FieldEntry) * static_cast<size_t>(rows + 1)));
    // If either block is missing the other is freed, and the dialog keeps the shared template.
    if (!copy || !fields) {
        if (copy) CSFreeMem(copy);
        if (fields) CSFreeMem(fields);
        return 1;
    }
    *copy = *shared;
    // The rows are copied as they are, so their attribute pointers still lead to the shared
    // definitions. A template without fields gets a table holding only the closing entry.
    if (shared->fields)
        memcpy(fields, shared->fields, sizeof(FieldEntry) * static_cast<size_t>(rows + 1));
    else
        memset(fields, 0, sizeof(FieldEntry));
    copy->fields = fields;
    dialog->templ = copy;
    dialog->privateFieldCount = static_cast<int16_t>(rows);
    dialog->privateFieldRows = static_cast<int16_t>(rows + 1);
    return 0;
}

void PCFFreePrivateTemplate(DialogWords* dialog) {
    // A non-zero privateFieldRows is the sign that the dialog owns its template; it is at least 1
    // even for a copy without fields. Without this test a shared template would be freed.
    if (!dialog->privateFieldRows || !dialog->templ) return;
    if (dialog->templ->fields) CSFreeMem(dialog->templ->fields);
    CSFreeMem(dialog->templ);
    dialog->templ = nullptr;
    // Clearing the counts along with the pointer makes a second call harmless.
    dialog->privateFieldCount = dialog->privateFieldRows = 0;
}

void PCFStorePlacement(DialogWords* dialog) {
    if (!dialog || !dialog->definition || !dialog->window) return;
    if (AppOptions.po & PO_NO_REFLECT_DEFINITION) return;
    WINDOWPLACEMENT shown = {};
    // GetWindowPlacement requires the length to be filled in beforehand.
    shown.length = sizeof(shown);
    if (!GetWindowPlacement(dialog->window, &shown) || shown.showCmd != SW_SHOWNORMAL) return;
    // The rectangle of a minimised or maximised window would overwrite the normal one, so such
    // windows are not stored.
    if (IsIconic(dialog->window) || IsZoomed(dialog->window)) return;
    RECT r;
    GetWindowRect(dialog->window, &r);
    DialogDefinition* definition = dialog->definition;
    DialogShell.defLock();
    // The choice of state and the writes share one lock, so saved cannot change between them for
    // others that take it.
    DialogState* state = definition->saved ? &definition->running : &definition->state;
    StoreWindowPos(state->place, r.left, r.top);
    StoreWindowSize(state->place, r.right - r.left, r.bottom - r.top);
    DialogShell.defUnlock();
    // The lists are marked stale after the lock is released, once the new placement is complete.
    PCFMarkDialogsStale(1020, nullptr);
}
