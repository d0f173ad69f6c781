// One field's text into an object record, whatever it comes from: the fields pane's shared
// editor, a default value, a value chosen from a list, or a value another part of the program
// gives (the command line, saved definitions, the web pages, the location menu). The parsing
// by field type is PCFStoreFieldText's (pcfstore.cpp), which refuses a text longer than the
// field holds; here are the editor, the recent values, the extended-list form of a single
// field, the release of a renamed object and the status line. GUI thread.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cs.h"
#include "csprofile.h"
#include "cstrace.h"
#include "dlghooks.h"
#include "dlgwin.h"
#include "fields.h"
#include "pcfcmd.h"
#include "pcfrec.h"
#include "pcftab.h"

namespace {

constexpr uint32_t FLDI_STATUS_LEVEL = 4;

// The count of a list field's block (types 6, 7, 19, 22, 24), -1 for other fields.
int FldiListCount(ObjectRecord* record, FieldEntry* field) {
    switch (field->attribute->fieldType) {
    case PCF_FT_NAME_LIST:
    case PCF_FT_STRING_LIST: {
        auto* b = static_cast<PCFNameList*>(PCFFieldBlock(record, field));
        return b ? b->count : 0;
    }
    case PCF_FT_ENUM_LIST:
    case PCF_FT_INTEGER_LIST:
    case PCF_FT_BIT_SET: {
        auto* b = static_cast<PCFIntList*>(PCFFieldBlock(record, field));
        return b ? b->count : 0;
    }
    default:
        return -1;
    }
}

bool FldiIsText(int type) {
    return type == PCF_FT_STRING || type == PCF_FT_NAME || type == PCF_FT_DATE_TIME;
}

// The editor's text, whole, cut at its first unprintable character when the preference asks
// (the cut text is written back).
std::string FldiEditorText(DialogWords* dialog) {
    std::string text;
    if (!dialog || !dialog->activeField) return text;
    int n = GetWindowTextLengthA(dialog->activeField);
    if (n <= 0) return text;
    text.resize(static_cast<size_t>(n) + 1);
    n = GetWindowTextA(dialog->activeField, text.data(), n + 1);
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    if (!(AppOptions.po2 & PO2_CHECK_PRINTABLE)) return text;
    for (size_t i = 0; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) < 0x20 || text[i] == 0x7F) {
            text.resize(i);
            SetWindowTextA(dialog->activeField, text.c_str());
            break;
        }
    }
    return text;
}

// The text the field shows now, whole (the room a field of its length needs).
std::string FldiStoredText(FieldEntry* field, ObjectRecord* record, int element) {
    std::vector<char> room(PCFFieldTextRoom(field));
    const char* shown = PCFFieldTextEx(field, record, element, room.data(), room.size());
    return shown ? shown : "";
}

// Shows the text in the active editor: a combo box is emptied first and its text selected, an
// entry field gets its caret at the start.
void FldiShowInEditor(DialogWords* dialog, const char* text) {
    HWND editor = dialog->activeField;
    if (!editor) return;
    char cls[16] = "";
    GetClassNameA(editor, cls, sizeof(cls));
    bool combo = _stricmp(cls, "COMBOBOX") == 0;
    if (combo) SendMessageA(editor, CB_RESETCONTENT, 0, 0);
    SetWindowTextA(editor, text);
    if (combo)
        SendMessageA(editor, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
    else
        SendMessageA(editor, EM_SETSEL, 0, 0);
}

// A bit set emptied on its active line: its one line is the active one, and its editor shows
// what the field shows for no bits (the value table's row for 0).
void FldiBitSetEmptied(DialogWords* dialog, FieldEntry* field) {
    dialog->activeFieldIndex = 0;
    const ValueEntry* none = PCFFindValueEntry(field->attribute->values, 0);
    if (none && none->label && dialog->activeField) FldiShowInEditor(dialog, none->label);
}

bool FldiRemembers(const char* v) {
    return v[0] && v[0] != '*' && strcmp(v, "<Prompt>") != 0;
}

// The release command of the template, for the object the record names now.
void FldiRelease(DialogWords* dialog, ObjectRecord* record, FieldEntry* field) {
    DialogTemplate* templ = dialog->templ;
    if (!templ->releaseCommand || record != dialog->record) return;
    const char* old = reinterpret_cast<const char*>(PCFFieldBytes(record, field));
    char name[PCF_FIELD_TEXT_ROOM];
    snprintf(name, sizeof(name), "%.*s", static_cast<int>(field->attribute->maximum), old);
    size_t n = strlen(name);
    while (n && name[n - 1] == ' ')
        name[--n] = '\0';
    if (!n || strcmp(name, "*") == 0) return;
    for (DialogAction* a = templ->actions; a && (a->command || a->actionId); ++a)
        if (a->command == templ->releaseCommand) {
            PCFDoCommand(dialog, 1, a->actionId, nullptr, nullptr, nullptr, nullptr, 1, 0, nullptr);
            return;
        }
}

} // namespace

void AddRecentValue(const char* text, int listNumber) {
    if (!text || listNumber < 1 || listNumber > RECENT_VALUE_LISTS) return;
    CSList* list = &Profile.recentValues[listNumber - 1];
    for (CSListNode* n = list->first; n; n = n->next) {
        if (strcmp(static_cast<const char*>(CSListData(n)), text) == 0) {
            CSListRemove(n);
            break;
        }
    }
    int32_t max = Profile.hso;
    while (list->count > 0 && list->count >= max)
        CSListRemove(list->first);
    if (max > 0) DialogShell.listAppendText(list, text, static_cast<int>(strlen(text)));
    // Transmission and initiation queues are queue names too.
    if (listNumber == 19 || listNumber == 20) AddRecentValue(text, 1);
}

int FieldHWNDData(FieldEntry* field, int textLength, DialogWords* dialog, int remember,
                  ObjectRecord* record, int followOn, const char* text, int add) {
    if (!field && dialog) field = dialog->activeFieldEntry;
    if (!field || !field->attribute) return 0;
    if (!record && dialog) record = followOn ? dialog->nextRecord : dialog->record;
    if (!record) return 0;
    DialogTemplate* templ = dialog ? dialog->templ : nullptr;
    // The text whole: the editor's as it stands (a long value is never cut here), or the
    // caller's, the first textLength characters of it when a length is given.
    bool fromEditor = !text;
    std::string given;
    if (fromEditor)
        given = FldiEditorText(dialog);
    else if (textLength != -1)
        given.assign(text, strnlen(text, textLength > 0 ? static_cast<size_t>(textLength) : 0));
    else
        given = text;
    const char* v = given.c_str();
    bool active = dialog && dialog->activeFieldEntry &&
                  dialog->activeFieldEntry->attribute->parameterId == field->attribute->parameterId;
    // A text given for the active field shows in its editor (not while an opener fills the
    // elements of a list after its first).
    if (!fromEditor && active && !((dialog->state & DS_FILLING) && dialog->activeFieldIndex != 0))
        FldiShowInEditor(dialog, v);
    // The value as it is kept: no leading blanks unless the field keeps them, no trailing ones.
    const char* trimmed = v;
    if (!(field->flags & PCF_FE_KEEP_BLANKS))
        while (*trimmed == ' ')
            ++trimmed;
    size_t keep = strlen(trimmed);
    while (keep && trimmed[keep - 1] == ' ')
        --keep;
    std::string value(trimmed, keep);
    if (remember && field->attribute->recentList && keep && FldiRemembers(value.c_str()))
        AddRecentValue(value.c_str(), field->attribute->recentList);

    int element = active ? dialog->activeFieldIndex : 0;
    int type = field->attribute->fieldType;
    bool recount = false;
    char error[PCF_FIELD_TEXT_ROOM] = "";
    int rc = 0;
    if (FldiIsText(type) && keep && value.back() == '+' && (field->flags & PCF_FE_SINGLE_ONLY) &&
        dialog && field[1].attribute) {
        // "name+" widens a single field to the list that follows it in the table.
        value.pop_back();
        dialog->state |= DS_EXTENDED_LIST;
        field = field + 1;
        dialog->activeFieldEntry = field;
        dialog->activeFieldIndex = 0;
        rc = PCFStoreFieldText(field, record, value.c_str(), 0, add, error);
        recount = true;
    } else {
        if (type == PCF_FT_NAME && dialog && templ) {
            bool differs = FldiStoredText(field, record, 0) != value;
            if (differs && keep <= static_cast<size_t>(field->attribute->maximum)) {
                FldiRelease(dialog, record, field);
                dialog->flags |= DF_NAME_CHANGED;
            }
        }
        // The editor's text is stored only where the operator changed it: a line left as it
        // shows (an empty line of a field never given a value among them, a long value read
        // whole) changes nothing.
        if (!(fromEditor && FldiStoredText(field, record, element) == value)) {
            int before = FldiListCount(record, field);
            rc = PCFStoreFieldText(field, record, v, element, add, error);
            int after = FldiListCount(record, field);
            recount = before != after;
            if (type == PCF_FT_BIT_SET && before > 0 && after == 0 && active)
                FldiBitSetEmptied(dialog, field);
        }
    }
    if (dialog) {
        if (((field->flags & PCF_FE_DEPENDED_ON) || recount) && !(dialog->state & DS_FILLING))
            PCFDependChanged(dialog);
        if (!(dialog->flags & DF_NO_WINDOW) && dialog->window)
            PCFSetStatus(dialog, error, nullptr, error[0] ? FLDI_STATUS_LEVEL : 0);
    }
    if (CSTraceOn && rc) CSTrace(1, "FieldHWNDData refused: %s", error);
    return error[0] ? 1 : 0;
}
