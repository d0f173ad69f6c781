// The follow-up dialogs of an action: a new dialog of the action's kind filled from the
// selected list entries (PCFListDialog) or from the dialog's own values (PCFDialogDialog), and
// one list entry's values copied into a dialog (PCFRecordToDialog), as the synchronise dialog
// also does.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "compare.h"
#include "cs.h"
#include "csprofile.h"
#include "cstrace.h"
#include "dlgcore.h"
#include "dlgwin.h"
#include "fields.h"
#include "listarea.h"
#include "location.h"
#include "pcfrec.h"
#include "pcftab.h"
#include "selcmd.h"
#include "winutil.h"

namespace {

// Field entry flags of the follow-up dialogs: a field taken from the first selected entry, from
// each further one, from every one; one never copied into a follow-up dialog.
constexpr uint32_t SELx_FROM_FIRST = 0x20;
constexpr uint32_t SELx_FROM_FURTHER = 0x40;
constexpr uint32_t SELx_FROM_EVERY = 0x8000;
constexpr uint32_t SELx_NOT_COPIED = 0x800000;
// Dialog states while a follow-up dialog is filled for several objects.
constexpr uint32_t SELx_SEVERAL_OBJECTS = 0x10000;
constexpr uint32_t SELx_BEING_FILLED = 0x40000;
// Template flags and action flags named here.
constexpr uint32_t SELx_NEW_ONLY_MODE = 0x1; // the action's mode: a new object, nothing copied

// The target field a column's parameter fills, with the equivalences between kinds.
FieldEntry* SELxTargetField(DialogWords* target, int32_t parameterId, int32_t entityType) {
    DialogTemplate* templ = target->templ;
    const uint32_t* mask = target->sideA.mask;
    auto find = [&](int32_t id) -> FieldEntry* {
        FieldEntry* f = PCFFindFieldDef(mask[0], mask[1], templ->fields, id);
        if (!f || !f->attribute) return nullptr;
        if (!PCFRowApplies(f->validMask, f->excludedMask, mask[0], mask[1]) ||
            !PCFRowApplies(f->attribute->validMask, f->attribute->excludedMask, mask[0], mask[1]))
            return nullptr;
        return f;
    };
    if (FieldEntry* f = find(parameterId)) return f;
    switch (parameterId) {
    case 2017: // a remote queue manager name fills a queue manager name
        return find(2015);
    case 10044: // the several-queue-manager name fills the command scope
        return find(10039);
    case 3068: // an entity name fills the principal or group names of authority records
        if (templ->title && std::strcmp(templ->title, "Modify Authority Records") == 0) {
            if (entityType == 1) return find(3065);
            if (entityType == 2) return find(3066);
        }
        return nullptr;
    default:
        return nullptr;
    }
}

// The value text of a list field by the column's field type.
std::string SELxValueText(const AttributeDef* a, const ListFieldView& view) {
    char number[16];
    switch (a->fieldType) {
    case 1:
    case 15:
    case 16:
    case 24:
        snprintf(number, sizeof(number), "%ld", static_cast<long>(view.value));
        return number;
    case 2:
    case 3:
    case 13:
    case 14: {
        ValueEntry* row = a->values ? PCFFindValueEntry(a->values, view.value) : nullptr;
        if (row && row->label) return row->label;
        snprintf(number, sizeof(number), "%ld", static_cast<long>(view.value));
        return number;
    }
    case 4:
    case 5:
    case 6:
    case 8:
    case 23:
    case 25:
        return std::string(view.text ? view.text : "", static_cast<size_t>(view.textLength));
    case 22: {
        std::string out;
        for (int32_t i = 0; i < view.listCount; ++i) {
            int32_t v;
            std::memcpy(&v, reinterpret_cast<const uint8_t*>(view.list) + 4 * i, 4);
            snprintf(number, sizeof(number), "%ld", static_cast<long>(v));
            if (i) out += ',';
            out += number;
        }
        return out;
    }
    default:
        return std::string();
    }
}

// Stores one text into a field of the dialog: element 0 replaces, add appends a list element.
void SELxStore(DialogWords* target, FieldEntry* field, const std::string& text, int add,
               int markReceived) {
    FieldHWNDData(field, static_cast<int>(text.size()), target, 0, nullptr, 0, text.c_str(), add);
    if (markReceived && target->record) {
        uint16_t state = PCFFieldState(target->record, field);
        state = static_cast<uint16_t>((state | PCF_ST_RECEIVED) &
                                      ~(PCF_ST_CHANGED | PCF_ST_NAME_CHANGED));
        PCFSetFieldState(target->record, field, state);
    }
}

// A new dialog of the template for the location, opened with the source dialog as owner.
DialogWords* SELxOpen(DialogWords* source, DialogTemplate* templ, Location* location,
                      uint32_t state) {
    static DialogWords image;
    std::memset(&image, 0, sizeof(image));
    image.templ = templ;
    image.sideA.location = location;
    uint32_t kindBits = templ->listLayout ? 0xC00000u : 0x300000u;
    image.options = (source->options & ~kindBits) | (DefaultDialogOptions & kindBits);
    image.state = state;
    DialogWords* opened = PCFCommandDialog(nullptr, source->window, &image, nullptr);
    return opened == &image ? nullptr : opened;
}

// A follow-up dialog refreshes once as it opens: one whose opening refresh is on its way (its
// kind's "Initial Refresh") asks with the values it has been given meanwhile.
void SELxRefreshOpened(DialogWords* opened) {
    if (!PCFRefreshesWhenOpened(opened)) PostMessageA(opened->window, WM_COMMAND, 1, 0);
}

bool SELxHasNameList(DialogTemplate* templ) {
    for (FieldEntry* f = templ->fields; f && f->attribute; ++f)
        if (f->attribute->fieldType == PCF_FT_NAME_LIST) return true;
    return false;
}

// Copies the source record's values into the target fields with the same parameter ids.
void SELxCopyRecord(DialogWords* source, DialogWords* target, bool listsByElement,
                    bool* copiedList) {
    if (!source->record || !source->templ) return;
    for (FieldEntry* t = target->templ->fields; t && t->attribute; ++t) {
        if (!PCFFieldHasStorage(t)) continue;
        FieldEntry* s = PCFFindFieldDef(0, 0, source->templ->fields, t->attribute->parameterId);
        if (!s && t->attribute->parameterId != 3068) continue;
        if (!s) s = PCFFindFieldDef(0, 0, source->templ->fields, 3065);
        if (!s || !s->attribute || !PCFFieldIsSet(source->record, s)) continue;
        if (s->attribute->fieldType == PCF_FT_CONSTANT || (s->flags & SELx_NOT_COPIED)) continue;
        int type = t->attribute->fieldType;
        if (!listsByElement && type == PCF_FT_NAME_LIST) continue;
        if (listsByElement && (type == PCF_FT_NAME_LIST || type == PCF_FT_STRING_LIST)) {
            auto* block = static_cast<PCFNameList*>(PCFFieldBlock(source->record, s));
            int32_t width = s->attribute->maximum > 0 ? s->attribute->maximum : 1;
            for (int i = 0; block && i < block->count; ++i) {
                std::string item(block->elements + size_t(i) * size_t(width),
                                 static_cast<size_t>(width));
                while (!item.empty() && item.back() == ' ')
                    item.pop_back();
                SELxStore(target, t, item, i > 0, 0);
                *copiedList = true;
            }
            continue;
        }
        std::vector<char> buffer(PCFFieldTextRoom(s) + 1);
        const char* text = PCFFieldTextEx(s, source->record, 0, buffer.data(), buffer.size());
        if (text && text[0]) SELxStore(target, t, text, 0, 0);
    }
}

} // namespace

void PCFRecordToDialog(ListArea* area, DialogWords* dialog, int restrict, int first,
                       ListEntry* entry, int fromSideB, int markChanged, int differingOnly) {
    if (!area || !dialog || !entry || !dialog->templ) return;
    int32_t entityType = 0;
    ListFieldView typeView;
    if (PCFSelectionEntryField(nullptr, area, entry, 1118, false, &typeView))
        entityType = typeView.value;
    ListColumnCopy* columns = PCFAreaColumns(area);
    uint8_t* p = PCFEntryFields(entry);
    const uint8_t* end = reinterpret_cast<uint8_t*>(entry) + entry->length;
    bool inside = !fromSideB;
    for (int c = 0; c < area->columns && columns[c].attribute; ++c) {
        const AttributeDef* a = columns[c].attribute;
        ListFieldView view;
        if (!PCFReadListField(a, p, end, &view)) return;
        p += view.size;
        if (a->fieldType == PCF_FT_COMPARE_SIDE) {
            if (inside) return; // the end of the side's half
            inside = true;
            continue;
        }
        if (!inside || a->fieldType == PCF_FT_COMPARE_STATUS) continue;
        if (!(view.state & LF_PRESENT)) continue;
        if (differingOnly && !(view.state & LF_DIFFERS_OTHER)) continue;
        FieldEntry* field = SELxTargetField(dialog, a->parameterId, entityType);
        if (!field) continue;
        if (restrict && !(field->flags & (first ? SELx_FROM_FIRST : SELx_FROM_FURTHER)) &&
            !(field->flags & SELx_FROM_EVERY))
            continue;
        if (a->fieldType == PCF_FT_STRING_LIST) {
            // Each item, split at the item separator.
            std::string all(view.text ? view.text : "", static_cast<size_t>(view.textLength));
            size_t at = 0;
            for (int k = 0;; ++k) {
                size_t next = all.find(LIST_ITEM_SEPARATOR, at);
                SELxStore(dialog, field,
                          all.substr(at, next == std::string::npos ? next : next - at), k > 0,
                          markChanged);
                if (next == std::string::npos) break;
                at = next + 1;
            }
            continue;
        }
        if (a->fieldType == PCF_FT_ENUM_LIST) {
            for (int32_t k = 0; k < view.listCount; ++k) {
                int32_t v;
                std::memcpy(&v, reinterpret_cast<const uint8_t*>(view.list) + 4 * k, 4);
                ValueEntry* row = a->values ? PCFFindValueEntry(a->values, v) : nullptr;
                char number[16];
                snprintf(number, sizeof(number), "%ld", static_cast<long>(v));
                SELxStore(dialog, field, row && row->label ? row->label : number, k > 0,
                          markChanged);
            }
            continue;
        }
        std::string text = SELxValueText(a, view);
        // A name list collects one element per selected entry.
        int add = field->attribute->fieldType == PCF_FT_NAME_LIST && !first;
        SELxStore(dialog, field, text, add, markChanged);
    }
}

void PCFListDialog(DialogWords* dialog, DialogAction* action) {
    if (CSTraceOn) CSTrace(0, "PCFListDialog\n");
    if (!dialog || !action) return;
    std::vector<int> items;
    PCFSelectionItems(dialog->listWindow, &items);
    std::vector<ListEntry*> entries;
    for (int item : items)
        if (ListEntry* e = PCFSelectionEntry(dialog->listWindow, item)) entries.push_back(e);
    if (entries.empty()) return;
    bool compare = dialog->templ && (dialog->templ->flags & PCF_TF_COMPARE);
    bool sideB = (action->flags & PCF_AF_SIDE_B) != 0;
    Location* location = compare ? (sideB ? dialog->sideB.location : dialog->sideA.location)
                                 : (entries[0]->side ? entries[0]->side->location : nullptr);
    DialogTemplate* target =
        PCFFindDefByCommand(action->command, (action->flags & PCF_AF_LIST_OF_COMMAND) ? 1 : 0);
    if (!target) return;
    uint32_t state = 0;
    if (entries.size() > 1) {
        if (SELxHasNameList(target))
            state |= SELx_SEVERAL_OBJECTS | SELx_BEING_FILLED;
        else
            entries.resize(1);
    }
    DialogWords* opened = SELxOpen(dialog, target, location, state);
    if (!opened) return;
    if (!(target->flags & PCF_TF_NO_OPENER_VALUES) && dialog->record && dialog->templ) {
        for (FieldEntry* t = target->fields; t && t->attribute; ++t) {
            if (t->attribute->fieldType == PCF_FT_NAME_LIST || !PCFFieldHasStorage(t)) continue;
            FieldEntry* s = PCFFindFieldDef(0, 0, dialog->templ->fields, t->attribute->parameterId);
            if (!s || !s->attribute || s->attribute->fieldType == PCF_FT_CONSTANT ||
                (s->flags & SELx_NOT_COPIED) || !PCFFieldIsSet(dialog->record, s))
                continue;
            std::vector<char> buffer(PCFFieldTextRoom(s) + 1);
            const char* text = PCFFieldTextEx(s, dialog->record, 0, buffer.data(), buffer.size());
            if (text && text[0]) SELxStore(opened, t, text, 0, 0);
        }
    }
    bool several = entries.size() > 1;
    for (size_t i = 0; i < entries.size(); ++i) {
        ListArea* area = compare ? dialog->sideA.currentArea
                                 : (entries[i]->side ? entries[i]->side->currentArea : nullptr);
        PCFRecordToDialog(area, opened, several, i == 0, entries[i], sideB, 0, 0);
    }
    opened->state &= ~SELx_BEING_FILLED;
    PCFDependChanged(opened);
    PCFRefreshFieldsView(opened);
    if (action->flags & PCF_AF_REFRESH_NEW) {
        if (CSTraceOn) CSTrace(0, "AT_AUTOREFRESH\n");
        SELxRefreshOpened(opened);
    }
}

void PCFDialogDialog(DialogAction* action, DialogWords* dialog) {
    if (!dialog || !action) return;
    // An action that opens an object from a list opens the selected object: its values come
    // from the selected entry, as the list's own values name no one object.
    if (PCFIsListDialog(dialog) && !(action->mode & SELx_NEW_ONLY_MODE) && dialog->listWindow &&
        SendMessageA(dialog->listWindow, LB_GETSELCOUNT, 0, 0) > 0) {
        PCFListDialog(dialog, action);
        return;
    }
    DialogTemplate* target =
        PCFFindDefByCommand(action->command, (action->flags & PCF_AF_LIST_OF_COMMAND) ? 1 : 0);
    if (!target) return;
    uint32_t state =
        (dialog->state & SELx_SEVERAL_OBJECTS) ? SELx_SEVERAL_OBJECTS | SELx_BEING_FILLED : 0;
    DialogWords* opened = SELxOpen(dialog, target, dialog->sideA.location, state);
    if (!opened) return;
    bool copiedList = false;
    if (!(action->mode & SELx_NEW_ONLY_MODE)) SELxCopyRecord(dialog, opened, true, &copiedList);
    opened->state &= ~SELx_BEING_FILLED;
    if (copiedList) PCFDependChanged(opened);
    ActivateField(-1, 0, opened, 0);
    PCFRefreshFieldsView(opened);
    if (action->flags & PCF_AF_REFRESH_NEW) {
        if (CSTraceOn) CSTrace(0, "AT_AUTOREFRESH\n");
        SELxRefreshOpened(opened);
    }
}

namespace {

// The object kinds of name fields (their recent-values list) that lead to a dialog.
struct SELxKindRow {
    int16_t kind;
    const char* title;
};
constexpr SELxKindRow SELxKinds[] = {
    {1, "Queue"},         {19, "Queue"},        {20, "Queue"},        {2, "Process"},
    {3, "Channel"},       {4, "Namelist"},      {5, "Storage Class"}, {7, "Queue Manager"},
    {9, "Listener"},      {12, "Topic Status"}, {14, "CF Structure"}, {15, "Topic"},
    {16, "Subscription"}, {17, "Subscription"}, {18, "Connection"},
};
// The object types of an object name (authority records) and the name's parameter in the
// dialog of that type.
struct SELxObjectTypeRow {
    int32_t objectType;
    const char* title;
    int32_t nameParameter;
};
constexpr SELxObjectTypeRow SELxObjectTypes[] = {
    {1, "Queue", 2016},
    {2, "Namelist", 2010},
    {3, "Process", 2012},
    {8, "Topic", 2092},
};
constexpr int32_t SELx_NAMES = 2020;
constexpr int32_t SELx_NAMELIST_TYPE = 72;
constexpr int32_t SELx_OBJECT_NAME = 3046;
constexpr int32_t SELx_OBJECT_TYPE = 1016;
constexpr int32_t SELx_QMGR_NAME = 2015;
constexpr int32_t SELx_QMGR_NAME_B = 10120;
constexpr int32_t SELx_CONNECTION_NAME = 3506;
constexpr size_t SELx_MAINFRAME_CONNECTION_PREFIX = 32;

// The first field of the template that applies to the mask and whose attribute has the
// parameter id, or (kind not 0) the object kind.
FieldEntry* SELxFieldByKind(DialogTemplate* templ, const uint32_t mask[2], int32_t parameterId,
                            int16_t kind) {
    for (FieldEntry* f = templ->fields; f && f->attribute; ++f) {
        if (!PCFRowApplies(f->validMask, f->excludedMask, mask[0], mask[1]) ||
            !PCFRowApplies(f->attribute->validMask, f->attribute->excludedMask, mask[0], mask[1]))
            continue;
        if ((parameterId && f->attribute->parameterId == parameterId) ||
            (kind && f->attribute->recentList == kind))
            return f;
    }
    return nullptr;
}

// The value text of a field's element into the buffer (empty when not set).
std::string SELxFieldValue(DialogWords* d, FieldEntry* field, int element) {
    if (!d->record || !PCFFieldIsSet(d->record, field)) return std::string();
    std::vector<char> buffer(PCFFieldTextRoom(field) + 1);
    const char* text = PCFFieldTextEx(field, d->record, element, buffer.data(), buffer.size());
    std::string out = text ? text : "";
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

} // namespace

bool PCFFindClickTarget(DialogWords* source, FieldEntry* field, bool browse, PCFClickTarget* out) {
    *out = PCFClickTarget{};
    if (!source || !source->templ || !field || !field->attribute) return false;
    const AttributeDef* a = field->attribute;
    const uint32_t* mask = source->sideA.mask;
    const char* title = nullptr;
    int32_t targetParameter = a->parameterId;
    int16_t targetKind = a->recentList;
    if (a->parameterId == SELx_NAMES) {
        // The names of a namelist are queues unless the namelist says they are
        // authentication information objects.
        FieldEntry* type =
            PCFFindFieldDef(mask[0], mask[1], source->templ->fields, SELx_NAMELIST_TYPE);
        int32_t namelistType = type && source->record && PCFFieldIsSet(source->record, type)
                                   ? PCFFieldInt(source->record, type)
                                   : 1;
        // The names are of no kind of their own: the queue's or the object's name takes them.
        targetParameter = 0;
        targetKind = 0;
        if (namelistType == 1) {
            title = "Queue";
            targetKind = 1;
        } else if (namelistType == 4) {
            title = "Auth Info";
        }
    } else if (a->parameterId == SELx_OBJECT_NAME) {
        int32_t objectType =
            PCFGetFieldInt(SELx_OBJECT_TYPE, source->templ, mask[0], mask[1], source->record);
        for (const SELxObjectTypeRow& row : SELxObjectTypes)
            if (row.objectType == objectType) {
                title = row.title;
                targetParameter = row.nameParameter;
                targetKind = 0;
            }
    }
    if (!title) {
        for (const SELxKindRow& row : SELxKinds)
            if (row.kind == a->recentList) title = row.title;
        if (!title) return false;
        if (a->recentList == 1 || a->recentList == 19 || a->recentList == 20) {
            if (browse) title = "Message List";
            targetParameter = 0; // the queue's own name, not a field naming another queue
            targetKind = 1;
        } else if (a->recentList == 3 && std::strcmp(source->templ->title, "Connection") == 0) {
            title = "Channel Status";
        }
        out->byQueueManagerName = a->recentList == 7;
    }
    DialogTemplate* templ = PCFFindDefByTitle(title);
    if (!templ) return false;
    FieldEntry* target = SELxFieldByKind(templ, mask, targetParameter, targetKind);
    if (!target && !targetParameter && !targetKind) target = PCFFindNameField(templ->fields);
    if (!target) return false;
    out->templ = templ;
    out->field = target;
    return true;
}

void PCFClickDialog(int line, DialogWords* dialog) {
    if (!dialog || !dialog->templ || !dialog->record) return;
    // The text being typed counts: a refused one opens nothing.
    if (dialog->activeFieldEntry &&
        FieldHWNDData(nullptr, -1, dialog, 0, nullptr, 0, nullptr, 0) != 0)
        return;
    FieldEntry* field = nullptr;
    int element = 0;
    if (line < 0) {
        field = dialog->activeFieldEntry;
        element = dialog->activeFieldIndex;
    } else {
        PCFFieldWalk walk = PCFWalkOf(dialog);
        int target = line;
        PCFFieldLine found{};
        if (AccessField(walk, -1, &target, &found, 0, 0) == 0 && target == line) {
            field = found.entry;
            element = found.element;
        }
    }
    if (!field || !field->attribute) return;
    std::string text = SELxFieldValue(dialog, field, element);
    if (text.empty() || text.find('*') != std::string::npos) return; // never a generic name
    bool browse = (AppOptions.po & PO_DOUBLE_CLICK_BROWSE) != 0;
    if (GetKeyState(VK_MENU) < 0) browse = !browse;
    PCFClickTarget target;
    if (!PCFFindClickTarget(dialog, field, browse, &target)) return;
    Location* location = field->attribute->parameterId == SELx_QMGR_NAME_B ? dialog->sideB.location
                                                                           : dialog->sideA.location;
    if (!location) {
        std::string qm;
        if (FieldEntry* f = PCFFindFieldDef(0, 0, dialog->templ->fields, SELx_QMGR_NAME))
            qm = SELxFieldValue(dialog, f, 0);
        location = qm.empty() ? nullptr : FindQueueManager(qm.c_str());
    }
    if (target.byQueueManagerName) {
        location = FindQueueManager(text.c_str());
        if (!location) {
            PlayAlertSound(Profile.wsnd, false, false);
            return;
        }
    }
    if (!location) return;
    if (std::strcmp(target.templ->title, "Connection") == 0 && (location->options & LO_XRS)) {
        // A mainframe connection id carries its queue manager's 32 characters first.
        if (text.size() <= SELx_MAINFRAME_CONNECTION_PREFIX) return;
        text.erase(0, SELx_MAINFRAME_CONNECTION_PREFIX);
    }
    DialogWords* opened = SELxOpen(dialog, target.templ, location, 0);
    if (!opened) return;
    SELxStore(opened, target.field, text, 0, 0);
    if (std::strcmp(target.templ->title, "Channel Status") == 0) {
        FieldEntry* from = PCFFindFieldDef(0, 0, dialog->templ->fields, SELx_CONNECTION_NAME);
        FieldEntry* to = PCFFindFieldDef(0, 0, target.templ->fields, SELx_CONNECTION_NAME);
        std::string name = from ? SELxFieldValue(dialog, from, 0) : std::string();
        if (to && !name.empty()) SELxStore(opened, to, name, 0, 0);
    }
    PCFRefreshFieldsView(opened);
    SELxRefreshOpened(opened);
}
