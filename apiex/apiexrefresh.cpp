// The exerciser's pages kept in line with its handle tables and Advanced Mode: the refresh of
// every field after each result, the pages shown only when they can be used, and the window's
// reactions to edits and selections that are not a call.
#include "apiexint.h"

#include "cs.h"
#include "dyndlg.h"

#include <cstdio>
#include <cstring>

namespace {

// The message descriptor of the JXGET page is mostly output: disabled and read-only fields.
const int AxfGetDisabled[] = {1186, 1188, 1191, 1193, 1197, 1198, 1202, 1211};
const int AxfGetReadOnly[] = {1187, 1192, 1196, 1199, 1200, 1201, 1203, 1204, 1205,
                              1206, 1208, 1209, 1210, 1212};
// The fields Advanced Mode makes editable: the structure identifiers and the option words.
const int AxfAdvancedFields[] = {1182, 1182 + APIEX_OFFSET_PUT, 1182 + APIEX_OFFSET_GET,
                                 1137, 1137 + APIEX_OFFSET_OPEN, 1216 + APIEX_OFFSET_GET,
                                 1242, 1242 + APIEX_OFFSET_PUT, 1130, 1111, 3894, 2582, 1244,
                                 3900, 3861, 2523, 1185, 1294, 1334};
// The message type fields of the pages that put, and their feedback fields two ids on.
const int AxfMessageTypes[] = {1186, 1186 + APIEX_OFFSET_PUT};

enum AxfKind { AXF_OTHER, AXF_BUTTON, AXF_EDIT, AXF_LIST, AXF_COMBO };

AxfKind AxfKindOf(HWND control) {
    char name[16] = "";
    if (!control || !GetClassNameA(control, name, sizeof(name))) return AXF_OTHER;
    if (!_stricmp(name, "Button")) return AXF_BUTTON;
    if (!_stricmp(name, "Edit")) return AXF_EDIT;
    if (!_stricmp(name, "ListBox")) return AXF_LIST;
    if (!_stricmp(name, "ComboBox")) return AXF_COMBO;
    return AXF_OTHER;
}

const ApiExPage* AxfSelectedPage(ApiExState* state) {
    DDFieldDef* row = DDGetSelectedTab(state->dialog);
    return row ? ApiExPageOfTable(row->sub) : nullptr;
}

// Whether a page can be used with the handle tables as they are.
bool AxfPageUsable(const ApiExState* state, ApiExVerb verb) {
    const ApiExConnection* c = state->connections;
    switch (verb) {
    case APIEX_CONN:
        return true;
    case APIEX_DISC:
    case APIEX_OPEN:
    case APIEX_PUT1:
    case APIEX_SUB:
        return ApiExAnyConnection(c);
    case APIEX_CMIT:
    case APIEX_BACK:
        return ApiExAnyUnitOfWork(c);
    case APIEX_CLOSE:
        return ApiExAnyObject(c, 0);
    case APIEX_GET:
        return ApiExAnyObject(c, AXA_INPUT);
    case APIEX_PUT:
        return ApiExAnyObject(c, AXA_OUTPUT);
    case APIEX_INQ:
        return ApiExAnyObject(c, AXA_INQUIRE);
    case APIEX_SUBRQ:
        return ApiExAnyObject(c, AXA_SUBSCRIPTION);
    default:
        return false;
    }
}

void AxfShowPages(ApiExState* state, bool advanced) {
    for (int i = 0; i < APIEX_PAGES; i++) {
        const ApiExPage& page = ApiExPageTable[i];
        bool shown = advanced || AxfPageUsable(state, page.verb);
        if (shown == state->pageShown[i]) continue;
        if (DDShowTab(state->dialog, page.page, shown) == 0) state->pageShown[i] = shown;
    }
}

// The feedback field is for report messages only.
void AxfFeedbackFollowsType(ApiExState* state, int typeField) {
    char text[64];
    ApiExGetText(state, typeField, text, sizeof(text));
    int32_t type = 0;
    if (!ApiValFromName(APIVAL_MSG_TYPE, text, &type)) type = ApiExDecimal(text);
    ApiExEnable(state, typeField + 2, type == JXMT_REPORT);
}

void AxfShowDefaults(ApiExState* state) {
    ApiExFieldIo& io = ApiExIo(state);
    ApiExShowDefault(io, AXS_GMO, APIEX_OFFSET_GET);
    ApiExShowDefault(io, AXS_MD, APIEX_OFFSET_GET);
    for (int id : AxfGetDisabled)
        ApiExEnable(state, id + APIEX_OFFSET_GET, false);
    for (int id : AxfGetReadOnly)
        ApiExSetEditable(state, id + APIEX_OFFSET_GET, false);
    ApiExShowDefault(io, AXS_MD, APIEX_OFFSET_PUT);
    ApiExShowDefault(io, AXS_MD, 0);
    ApiExShowDefault(io, AXS_OD, APIEX_OFFSET_OPEN);
    ApiExShowDefault(io, AXS_OD, 0);
    ApiExShowDefault(io, AXS_PMO, APIEX_OFFSET_PUT);
    ApiExShowDefault(io, AXS_PMO, 0);
    ApiExShowDefault(io, AXS_SD, 0);
    ApiExShowDefault(io, AXS_SRO, 0);
    for (int id : AxfMessageTypes)
        AxfFeedbackFollowsType(state, id);
}

// The selector list's counts follow its selection.
void AxfSelectorsChanged(ApiExState* state) {
    int count = 0;
    ApiValSelectorRow* rows = ApiValGetSelectors(state, &count);
    int ints = 0, length = 0;
    for (int i = 0; i < count; i++) {
        if (rows[i].selector > 0 && rows[i].selector < 2000) ints++;
        if (rows[i].selector > 2000 && rows[i].selector < 4000) length += rows[i].length;
    }
    if (rows) CSFreeMem(rows);
    ApiExSetUnsigned(state, AXC_INQ_COUNT, static_cast<uint32_t>(count));
    ApiExSetUnsigned(state, AXC_INQ_INT_COUNT, static_cast<uint32_t>(ints));
    ApiExSetUnsigned(state, AXC_INQ_CHAR_LENGTH, static_cast<uint32_t>(length));
}

// The buffer length of a put follows the text typed into its buffer.
void AxfBufferTyped(ApiExState* state, int bufferId, int lengthId) {
    HWND w = ApiExField(state, bufferId);
    if (w) ApiExSetUnsigned(state, lengthId, static_cast<uint32_t>(GetWindowTextLengthA(w)));
}

bool AxfTextUpdate(ApiExState* state, int id) {
    if (id == AXC_PUT_BUFFER) {
        AxfBufferTyped(state, AXC_PUT_BUFFER, AXC_PUT_LENGTH);
        return true;
    }
    if (id == AXC_PUT1_BUFFER) {
        AxfBufferTyped(state, AXC_PUT1_BUFFER, AXC_PUT1_LENGTH);
        return true;
    }
    if (ApiExOptionWordEdited(state, id)) return true;
    ApiExFieldIo& io = ApiExIo(state);
    return ApiExCheckVersion(io, id) || ApiExCharvEdited(io, id);
}

// The option lists of the words a call's structures hand back, each showing its word again;
// the list of the page at hand runs its advisory checks.
void AxfShowResultWords(ApiExState* state, const ApiExPage* selected, int32_t verb) {
    bool subSelected = selected && selected->verb == APIEX_SUB;
    for (int list : {3895, 1295, 1335, 3901, 3860, 2522, 1184})
        ApiExShowOptions(state, list, 0xFFFFFFFFu, true,
                         list != 1295 || (subSelected && verb != APIEX_SUB));
}

} // namespace

void ApiExRefreshFields(ApiExState* state, bool setDefaults, int32_t verb) {
    if (!state->dialog) return;
    bool advanced = ApiExAdvanced(state);
    if (HWND name = ApiExField(state, AXC_CONN_QMNAME)) SendMessageA(name, CB_LIMITTEXT, 48, 0);
    const ApiExPage* selected = AxfSelectedPage(state);
    if (setDefaults) AxfShowDefaults(state);
    for (int id : AxfAdvancedFields)
        ApiExSetEditable(state, id, advanced);
    ApiExSetEditable(state, 1196, false);
    ApiExSetEditable(state, 1196 + APIEX_OFFSET_PUT, false);
    if (verb != APIEX_OPEN) ApiExFilterOptions(state, AXC_OPEN_OPTIONS_LIST);
    if (verb != APIEX_PUT1) ApiExFilterOptions(state, 1245);
    if (verb != APIEX_PUT) ApiExFilterOptions(state, 2583);
    if (verb != APIEX_GET) ApiExFilterOptions(state, 3895);
    if (verb != APIEX_CLOSE) ApiExFilterOptions(state, AXC_CLOSE_OPTIONS_LIST);
    ApiExFilterOptions(state, AXC_INQ_SELECTORS);
    AxfShowResultWords(state, selected, verb);
    char action[64];
    ApiExGetText(state, AXC_SUBRQ_ACTION, action, sizeof(action));
    int32_t value = JXSR_ACTION_PUBLICATION;
    ApiValFromName(APIVAL_SUBRQ_ACTION, action, &value);
    ApiValFillCombo(APIVAL_SUBRQ_ACTION, AXC_SUBRQ_ACTION, state, 0xFFFFFFFFu, value, true);
    ApiExFillConnections(state, verb == APIEX_CONN, verb == APIEX_DISC);
    AxfShowPages(state, advanced);
    ApiExIssueFollowsPage(state); // a page that went may have taken the selection along
}

void ApiExRefreshAfterTransfer(ApiExState* state, int32_t verb) {
    if (!state->dialog) return;
    // The call changed no handle and no unit of work: the object and connection lists, the
    // filters that follow them and Advanced Mode's fields are as the last refresh left them.
    // What it did rewrite are its own structures, whose option words the lists show.
    ApiExFillBox(state, AXC_INQ_INTS, nullptr, 0, -1);
    ApiExFillBox(state, AXC_INQ_CHARS, nullptr, 0, -1);
    AxfShowResultWords(state, AxfSelectedPage(state), verb);
}

void ApiExCommand(ApiExState* state, int id, int code, HWND control) {
    AxfKind kind = AxfKindOf(control);
    ApiExStruct structure;
    int offset = 0;
    if (kind == AXF_BUTTON && code == BN_CLICKED) {
        if (id == AXC_ADVANCED) {
            ApiExRefreshFields(state, false, APIEX_NONE);
        } else if (id == AXC_HEX_BUFFER) {
            if (state->bufferWindow) {
                ApiExCountLines(&state->view, state->bufferWindow,
                                ApiExChecked(state, AXC_HEX_BUFFER));
                InvalidateRect(state->bufferWindow, nullptr, TRUE);
            }
        } else if (ApiExResetButton(id, &structure, &offset)) {
            ApiExShowDefault(ApiExIo(state), structure, offset);
        }
        return;
    }
    if (kind == AXF_EDIT && code == EN_UPDATE) {
        AxfTextUpdate(state, id);
        return;
    }
    if (kind == AXF_LIST && code == LBN_SELCHANGE) {
        if (id == AXC_INQ_SELECTORS) AxfSelectorsChanged(state);
        if (ApiExOptionListId(id)) ApiExOptionsChanged(state, id, true);
    }
    if (kind == AXF_COMBO && (code == CBN_DROPDOWN || code == CBN_DBLCLK))
        ApiExNameCommand(state, id, code);
    // A new selection, or a combo box's edit, may change what other fields offer.
    bool selection = (kind == AXF_LIST || kind == AXF_COMBO) && code == 1;
    if (selection || (kind == AXF_COMBO && code == CBN_EDITUPDATE))
        PostMessageA(state->window, UM_APIEX_RECHECK, MAKEWPARAM(id, code),
                     reinterpret_cast<LPARAM>(control));
}

void ApiExRecheck(ApiExState* state, int id) {
    switch (id) {
    case 1033:
        ApiExFillObjects(state, 1033, AXC_CLOSE_OBJECT, -1, 0xFFFFFFFFu);
        break;
    case 1036:
        ApiExFillObjects(state, 1036, AXC_GET_OBJECT, -1, AXA_INPUT);
        break;
    case 1037:
        ApiExFillObjects(state, 1037, AXC_INQ_OBJECT, -1, AXA_INQUIRE);
        break;
    case 1039:
        ApiExFillObjects(state, 1039, AXC_PUT_OBJECT, -1, AXA_OUTPUT);
        break;
    case 1041:
        ApiExFillObjects(state, 1041, AXC_SUB_OBJECT, -1, AXA_QUEUE);
        break;
    case 1042:
        ApiExFillObjects(state, 1042, AXC_SUBRQ_HANDLE, -1, AXA_SUBSCRIPTION);
        break;
    case AXC_CLOSE_OBJECT:
        ApiExFilterOptions(state, AXC_CLOSE_OPTIONS_LIST);
        break;
    case AXC_GET_OBJECT:
        ApiExShowOptions(state, 3895, 0xFFFFFFFFu, true, true);
        break;
    case AXC_PUT_OBJECT:
        ApiExFilterOptions(state, 2583);
        break;
    case AXC_INQ_OBJECT:
        ApiExFilterOptions(state, AXC_INQ_SELECTORS);
        break;
    case 1139:
        ApiExFilterOptions(state, 1245);
        break;
    case 1139 + APIEX_OFFSET_OPEN:
        ApiExFilterOptions(state, AXC_OPEN_OPTIONS_LIST);
        break;
    default:
        for (int type : AxfMessageTypes)
            if (id == type) AxfFeedbackFollowsType(state, type);
        break;
    }
}
