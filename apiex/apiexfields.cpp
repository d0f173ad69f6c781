// The exerciser's access to its dialog's fields: texts, numbers and handles by control id, the
// editability and visibility of fields, the value tables on list and combo boxes, and the
// structure transfer's view of the fields. Each change is made only when it changes something,
// since a refresh after every call passes over every field of the window.
#include "apiexint.h"

#include "cs.h"
#include "dyndlg.h"
#include "lookup.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {


bool AxfIsCombo(HWND w) {
    char name[16] = "";
    GetClassNameA(w, name, sizeof(name));
    return _stricmp(name, "ComboBox") == 0;
}

std::string AxfItemText(HWND w, bool combo, int i) {
    LRESULT n = SendMessageA(w, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
    if (n < 0) return std::string();
    std::string text(static_cast<size_t>(n) + 1, '\0');
    SendMessageA(w, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(i),
                 reinterpret_cast<LPARAM>(&text[0]));
    text.resize(strlen(text.c_str()));
    return text;
}

// The dialog's fields as the structure transfer sees them.
class AxfDialogIo : public ApiExFieldIo {
  public:
    void Bind(ApiExState* state) { state_ = state; }
    bool GetText(int id, char* buffer, int size) override {
        HWND w = ApiExField(state_, id);
        if (!w || size <= 0) return false;
        buffer[0] = '\0';
        GetWindowTextA(w, buffer, size);
        return true;
    }
    void SetText(int id, const char* text) override { ApiExSetText(state_, id, text); }
    void ShowName(int id, int table, uint32_t filter, bool offerAll, int32_t value) override {
        ApiValFillCombo(table, id, state_, filter, value, offerAll);
    }
    void ShowOptions(int listId, int hexId, int table, uint32_t word) override {
        ApiExWriteOptionWord(state_, hexId, word);
        ApiValSelectList(listId, state_, word, table);
    }
    uint32_t GetOptions(int listId, int table) override {
        return ApiValGetMask(state_, listId, table);
    }
    void ShowVersionGroups(const int* ids, int groups, int count) override {
        for (int g = 0; g < groups; g++)
            ApiExShowField(state_, ids[g], g < count);
    }
    void SetMessage(const char* text) override { ApiExSetText(state_, AXC_MESSAGE, text); }
    bool Advanced() override { return ApiExAdvanced(state_); }

  private:
    ApiExState* state_ = nullptr;
};

} // namespace

void ApiExIndexFields(ApiExState* state) {
    ApiExForgetFields(state);
    DDInstance* inst = state->dialog;
    if (!inst) return;
    int highest = 0;
    for (int i = 1; i <= inst->fieldCount; i++)
        if (DDRecord(inst, i)->def && DDRecord(inst, i)->def->id > highest)
            highest = DDRecord(inst, i)->def->id;
    size_t size = static_cast<size_t>(highest + 1) * sizeof(DDField*);
    auto* index = static_cast<DDField**>(CSGetMem(size));
    if (!index) return; // the fields are then looked up one by one
    memset(index, 0, size);
    // The first record of an id in record order, as the dialog engine finds it.
    for (int i = inst->fieldCount; i >= 1; i--) {
        DDField* r = DDRecord(inst, i);
        if (r->def && r->def->id > 0) index[r->def->id] = r;
    }
    state->fieldIndex = index;
    state->fieldIndexSize = highest + 1;
}

void ApiExForgetFields(ApiExState* state) {
    if (state->fieldIndex) CSFreeMem(state->fieldIndex);
    state->fieldIndex = nullptr;
    state->fieldIndexSize = 0;
}

DDField* ApiExRecord(ApiExState* state, int id) {
    DDInstance* inst = state->dialog;
    if (!inst || id <= 0) return nullptr;
    if (state->fieldIndex) return id < state->fieldIndexSize ? state->fieldIndex[id] : nullptr;
    for (int i = 1; i <= inst->fieldCount; i++) {
        DDField* r = DDRecord(inst, i);
        if (r->def && r->def->id == id) return r;
    }
    return nullptr;
}

HWND ApiExField(ApiExState* state, int id) {
    DDField* r = ApiExRecord(state, id);
    return r ? r->hwnd : nullptr;
}

bool ApiExChecked(ApiExState* state, int id) {
    HWND w = ApiExField(state, id);
    return w && SendMessageA(w, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

int ApiExGetText(ApiExState* state, int id, char* buffer, int size) {
    if (size > 0) buffer[0] = '\0';
    HWND w = ApiExField(state, id);
    return w && size > 0 ? GetWindowTextA(w, buffer, size) : 0;
}

int32_t ApiExNamedType(ApiExState* state, int typeField) {
    char text[64];
    ApiExGetText(state, typeField, text, sizeof(text));
    int32_t type = 0;
    ApiValFromName(APIVAL_OBJECT_TYPE, text, &type);
    return type;
}

void ApiExSetText(ApiExState* state, int id, const char* text) {
    HWND w = ApiExField(state, id);
    if (!w) return;
    if (!text) text = "";
    // An unchanged text is not set again: no repaint, and no update of the field's reactions.
    char now[1024];
    int n = GetWindowTextA(w, now, sizeof(now));
    if (n < static_cast<int>(sizeof(now)) - 1 && strcmp(now, text) == 0) return;
    SetWindowTextA(w, text);
}

void ApiExSetHex32(ApiExState* state, int id, uint32_t value) {
    char text[16];
    snprintf(text, sizeof(text), "0x%8.8X", static_cast<unsigned>(value));
    ApiExSetText(state, id, text);
}

void ApiExShowReason(ApiExState* state, int32_t reason, int id) {
    char text[300];
    snprintf(text, sizeof(text), "(%ld) %s", static_cast<long>(reason), GetReasonText(reason));
    ApiExSetText(state, id, text);
}

void ApiExSetUnsigned(ApiExState* state, int id, uint32_t value) {
    char text[16];
    snprintf(text, sizeof(text), "%lu", static_cast<unsigned long>(value));
    ApiExSetText(state, id, text);
}

uint32_t ApiExGetHandle(ApiExState* state, int id) {
    char text[128];
    ApiExGetText(state, id, text, sizeof(text));
    return ApiExParseHandle(text);
}

void ApiExWriteOptionWord(ApiExState* state, int hexId, uint32_t word) {
    char text[16];
    snprintf(text, sizeof(text), "0x%8.8X", static_cast<unsigned>(word));
    // The update this write causes is the program's own: it is known by its text, so that an
    // update that never comes leaves no flag to swallow the operator's next edit.
    state->writtenHexId = hexId;
    snprintf(state->writtenHexText, sizeof(state->writtenHexText), "%s", text);
    ApiExSetText(state, hexId, text);
}

bool ApiExAdvanced(ApiExState* state) {
    return ApiExChecked(state, AXC_ADVANCED);
}

void ApiExSetEditable(ApiExState* state, int id, bool editable) {
    HWND w = ApiExField(state, id);
    if (!w) return;
    bool readOnly = (GetWindowLongA(w, GWL_STYLE) & ES_READONLY) != 0;
    if (readOnly != editable) return;
    SendMessageA(w, EM_SETREADONLY, editable ? FALSE : TRUE, 0);
    ApiExRecolourField(state, id);
}

void ApiExEnable(ApiExState* state, int id, bool enabled) {
    HWND w = ApiExField(state, id);
    if (w && (IsWindowEnabled(w) != FALSE) != enabled) EnableWindow(w, enabled);
}

void ApiExShowField(ApiExState* state, int id, bool shown) {
    DDField* r = ApiExRecord(state, id);
    if (!r) return;
    bool hidden = (r->type & DDF_HIDDEN) != 0;
    if (hidden != shown) return;
    DDShowFields(state->dialog, 1, &id, shown, false);
}

ApiExFieldIo& ApiExIo(ApiExState* state) {
    // One view, bound to the window at hand: the GUI thread runs one operation after another.
    static AxfDialogIo io;
    io.Bind(state);
    return io;
}

namespace {

uint32_t AxfDigest(const char* const* texts, int count) {
    uint32_t h = 2166136261u; // FNV-1a over the texts and their ends
    for (int i = 0; i < count; i++) {
        for (const char* c = texts[i]; *c; ++c)
            h = (h ^ static_cast<uint8_t>(*c)) * 16777619u;
        h = (h ^ 0xFFu) * 16777619u;
    }
    return h;
}

ApiExBoxFill* AxfFill(ApiExState* state, int id) {
    ApiExBoxFill* free = nullptr;
    for (ApiExBoxFill& f : state->boxes) {
        if (f.id == id) return &f;
        if (!f.id && !free) free = &f;
    }
    if (free) *free = {id, 0, -1, false, 0, 0, false};
    return free;
}

void AxfSelectCombo(HWND w, int select) {
    if (SendMessageA(w, CB_GETCURSEL, 0, 0) != select || select < 0)
        SendMessageA(w, CB_SETCURSEL, static_cast<WPARAM>(select), 0);
}

} // namespace

void ApiExFillBox(ApiExState* state, int id, const char* const* texts, int count, int select) {
    HWND w = ApiExField(state, id);
    if (!w) return;
    bool combo = AxfIsCombo(w);
    // Only this function fills the boxes: what it filled a box with last says what it holds.
    uint32_t digest = AxfDigest(texts, count);
    ApiExBoxFill* fill = AxfFill(state, id);
    bool same = fill && fill->digest == digest && fill->count == count;
    char kept[300] = "";
    if (combo && select == -2) GetWindowTextA(w, kept, sizeof(kept));
    if (!same) {
        SendMessageA(w, WM_SETREDRAW, FALSE, 0);
        SendMessageA(w, combo ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0);
        for (int i = 0; i < count; i++)
            SendMessageA(w, combo ? CB_ADDSTRING : LB_ADDSTRING, 0,
                         reinterpret_cast<LPARAM>(texts[i]));
        SendMessageA(w, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(w, nullptr, TRUE);
        if (fill) *fill = {id, digest, count, false, 0, 0, false};
    }
    if (combo) {
        if (select == -2) {
            if (!same) SetWindowTextA(w, kept);
        } else {
            AxfSelectCombo(w, select);
        }
        return;
    }
    LONG style = GetWindowLongA(w, GWL_STYLE);
    if (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) return; // the caller selects
    if (SendMessageA(w, LB_GETCURSEL, 0, 0) != select)
        SendMessageA(w, LB_SETCURSEL, static_cast<WPARAM>(select), 0);
}

// ----- the value tables on list and combo boxes


void ApiValFillList(int table, ApiExState* state, int listId, uint32_t filter, bool offerAll) {
    HWND w = ApiExField(state, listId);
    if (!w) return;
    ApiValOffer offer = ApiValOffered(table, filter, offerAll);
    ApiExFillBox(state, listId, offer.names.data(), static_cast<int>(offer.names.size()), -1);
}

namespace {

// The values of a list's entries for what it holds now, read from the entries' names once a
// fill; null when the list has more entries than are kept (the caller reads each name).
const ApiExListValues* AxfListValues(ApiExState* state, HWND w, int listId, int table, int count) {
    ApiExBoxFill* fill = AxfFill(state, listId);
    if (!fill || fill->count != count || count > APIEX_LIST_VALUES) return nullptr;
    ApiExListValues* slot = nullptr;
    for (ApiExListValues& v : state->listValues) {
        if (v.listId == listId) {
            slot = &v;
            break;
        }
        if (!v.listId && !slot) slot = &v;
    }
    if (!slot) return nullptr;
    if (slot->listId == listId && slot->table == table && slot->digest == fill->digest &&
        slot->count == count)
        return slot;
    slot->listId = listId;
    slot->table = table;
    slot->digest = fill->digest;
    slot->count = count;
    for (int i = 0; i < count; i++) {
        slot->values[i] = 0;
        slot->known[i] = ApiValFromName(table, AxfItemText(w, false, i).c_str(),
                                        &slot->values[i]) != 0;
    }
    return slot;
}

bool AxfEntryValue(const ApiExListValues* values, HWND w, int table, int i, int32_t* value) {
    if (values && i >= 0 && i < values->count) {
        *value = values->values[i];
        return values->known[i];
    }
    return ApiValFromName(table, AxfItemText(w, false, i).c_str(), value) != 0;
}

} // namespace

void ApiValSelectList(int listId, ApiExState* state, uint32_t word, int table) {
    HWND w = ApiExField(state, listId);
    if (!w) return;
    int count = static_cast<int>(SendMessageA(w, LB_GETCOUNT, 0, 0));
    const ApiExListValues* values = AxfListValues(state, w, listId, table, count);
    // With the entries' values at hand, the selection is read once and only the entries that
    // differ are set (a result shows the same words call after call).
    bool now[APIEX_LIST_VALUES] = {};
    bool read = values != nullptr;
    if (read) {
        int items[APIEX_LIST_VALUES];
        int n = static_cast<int>(SendMessageA(w, LB_GETSELITEMS, APIEX_LIST_VALUES,
                                              reinterpret_cast<LPARAM>(items)));
        read = n >= 0; // not a list of several selections: each entry is asked
        for (int k = 0; k < n; k++)
            if (items[k] >= 0 && items[k] < count) now[items[k]] = true;
    }
    for (int i = 0; i < count; i++) {
        int32_t value = 0;
        bool known = AxfEntryValue(values, w, table, i, &value);
        uint32_t v = static_cast<uint32_t>(value);
        bool select = known && v != 0 && (word & v) == v;
        bool selected =
            read ? now[i] : SendMessageA(w, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0;
        if (select != selected) SendMessageA(w, LB_SETSEL, select ? TRUE : FALSE, i);
    }
}

uint32_t ApiValGetMask(ApiExState* state, int listId, int table) {
    HWND w = ApiExField(state, listId);
    if (!w) return 0;
    int items[32];
    int n = static_cast<int>(SendMessageA(w, LB_GETSELITEMS, 32, reinterpret_cast<LPARAM>(items)));
    int count = static_cast<int>(SendMessageA(w, LB_GETCOUNT, 0, 0));
    const ApiExListValues* values = AxfListValues(state, w, listId, table, count);
    uint32_t word = 0;
    for (int i = 0; i < n; i++) {
        int32_t value = 0;
        if (AxfEntryValue(values, w, table, items[i], &value)) word |= static_cast<uint32_t>(value);
    }
    return word;
}

void ApiValFillCombo(int table, int comboId, ApiExState* state, uint32_t filter, int32_t value,
                     bool offerAll) {
    HWND w = ApiExField(state, comboId);
    if (!w) return;
    // A combo box that holds this offer already only selects (a result shows its names each
    // call).
    ApiExBoxFill* fill = AxfFill(state, comboId);
    if (fill && fill->offered && fill->table == table && fill->filter == filter &&
        fill->offerAll == offerAll) {
        AxfSelectCombo(w, ApiValOfferedIndex(table, filter, offerAll, value));
        return;
    }
    ApiValOffer offer = ApiValOffered(table, filter, offerAll);
    ApiExFillBox(state, comboId, offer.names.data(), static_cast<int>(offer.names.size()),
                     ApiValComboIndex(offer, value));
    if (fill && fill->id == comboId) {
        fill->offered = true;
        fill->table = table;
        fill->filter = filter;
        fill->offerAll = offerAll;
    }
}

void ApiValFillSelectors(int32_t objectType, ApiExState* state, bool offerAll) {
    HWND w = ApiExField(state, AXC_INQ_SELECTORS);
    if (!w) return;
    bool unknown = false;
    std::vector<const char*> names = ApiValOfferedSelectors(objectType, offerAll, &unknown);
    if (unknown) CSTRAP(objectType);
    ApiExFillBox(state, AXC_INQ_SELECTORS, names.data(), static_cast<int>(names.size()), -1);
}

ApiValSelectorRow* ApiValGetSelectors(ApiExState* state, int* count) {
    *count = 0;
    HWND w = ApiExField(state, AXC_INQ_SELECTORS);
    if (!w) return nullptr;
    int n = static_cast<int>(SendMessageA(w, LB_GETSELCOUNT, 0, 0));
    if (n <= 0) return nullptr;
    std::vector<int> items(static_cast<size_t>(n));
    n = static_cast<int>(SendMessageA(w, LB_GETSELITEMS, static_cast<WPARAM>(n),
                                      reinterpret_cast<LPARAM>(items.data())));
    auto* rows = static_cast<ApiValSelectorRow*>(
        CSGetMem(static_cast<size_t>(n > 0 ? n : 1) * sizeof(ApiValSelectorRow)));
    if (!rows) return nullptr;
    int taken = 0;
    for (int i = 0; i < n; i++)
        if (const ApiValSelectorRow* row =
                ApiValSelectorByName(AxfItemText(w, false, items[static_cast<size_t>(i)]).c_str()))
            rows[taken++] = *row;
    if (!taken) {
        CSFreeMem(rows);
        return nullptr;
    }
    *count = taken;
    return rows;
}
