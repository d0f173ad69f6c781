// The option words on the exerciser's pages: each a list of option names with the word it makes
// in a hexadecimal field, the lists filtered by the object the call will use, the advisory
// checks run on every change of a selection, and what a word does to the fields around it.
#include "apiexint.h"

#include "cs.h"
#include "dyndlg.h"

#include <cstring>

namespace {

// The option list whose filter follows the object an object field names.
void AxoByObject(ApiExState* state, int listId, int connectionField, int objectField) {
    ApiExObject* object = ApiExFindObject(state, connectionField, objectField);
    bool all = ApiExAdvanced(state) || !object;
    ApiExShowOptions(state, listId, object ? object->access : 0xFFFFFFFFu, all, true);
}

// What the option list showed last; the filter is taken as the list's only by a fill.
ApiExOptionShown* AxoShown(ApiExState* state, int listId) {
    ApiExOptionShown* free = nullptr;
    for (ApiExOptionShown& s : state->optionsShown) {
        if (s.listId == listId) return &s;
        if (!s.listId && !free) free = &s;
    }
    if (free) *free = {listId, 0, false, 0xFFFFFFFFu};
    return free;
}

void AxoApplyEffects(ApiExState* state, int table, uint32_t word, int listId) {
    for (const ApiExEffect* e = ApiExEffects; e->table; ++e) {
        if (e->table != table || (e->listId && e->listId != listId)) continue;
        bool holds = ApiExEffectHolds(*e, word);
        switch (e->kind) {
        case AXE_EDITABLE:
            ApiExSetEditable(state, e->fieldId, holds);
            break;
        case AXE_SHOWN:
            ApiExShowField(state, e->fieldId, holds);
            break;
        case AXE_CONTEXT:
            if (holds)
                ApiExFillObjects(state, e->connectionField, e->fieldId, -1, AXA_SAVED_CONTEXT);
            break;
        }
    }
}

} // namespace

void ApiExShowWaiting(ApiExState* state) {
    bool waiting = (state->stateBits & APIEX_WAITING) != 0;
    ApiExSetText(state, AXC_MESSAGE, waiting ? "JXGET: Waiting..." : "");
}

void ApiExShowOptions(ApiExState* state, int listId, uint32_t filter, bool offerAll, bool check) {
    int hexId = ApiExOptionListId(listId);
    if (!hexId) {
        CSTRAP(listId);
        return;
    }
    int table = ApiExOptionValueTable(listId);
    uint32_t word = ApiExGetHandle(state, hexId);
    // A list that shows this word with these entries already is left as it is: an operator's
    // change of its selection writes a new word.
    ApiExOptionShown* shown = AxoShown(state, listId);
    if (!shown || shown->filter != filter || shown->offerAll != offerAll || shown->word != word) {
        ApiValFillList(table, state, listId, filter, offerAll);
        ApiValSelectList(listId, state, word, table);
        if (shown) {
            shown->filter = filter;
            shown->offerAll = offerAll;
        }
    }
    ApiExOptionsChanged(state, listId, check);
}

void ApiExOptionsChanged(ApiExState* state, int listId, bool check) {
    int hexId = ApiExOptionListId(listId);
    if (!hexId) return;
    int table = ApiExOptionValueTable(listId);
    uint32_t word = ApiValGetMask(state, listId, table);
    ApiExWriteOptionWord(state, hexId, word);
    if (ApiExOptionShown* shown = AxoShown(state, listId)) shown->word = word;
    if (!ApiExAdvanced(state) && check) ApiExCheckOptions(state, table, word, listId);
}

void ApiExCheckOptions(ApiExState* state, int table, uint32_t word, int listId) {
    if (!ApiExTableChecked(table)) return;
    if (const char* message = ApiExCheckMessage(table, word, listId))
        ApiExSetText(state, AXC_MESSAGE, message);
    else
        ApiExShowWaiting(state);
    AxoApplyEffects(state, table, word, listId);
}

void ApiExObjectTypeEditability(ApiExState* state, int offset) {
    bool advanced = ApiExAdvanced(state);
    int32_t type = ApiExNamedType(state, 1139 + offset);
    bool queue = advanced || type == JXOT_Q, topic = advanced || type == JXOT_TOPIC;
    ApiExSetEditable(state, 1142 + offset, queue);
    for (int id = 1154; id <= 1157; id++)
        ApiExSetEditable(state, id + offset, topic);
    ApiExSetEditable(state, 1163 + offset, topic);
    ApiExSetEditable(state, 1165 + offset, topic);
    // A put of one message selects nothing; an open selects from queues and topics.
    bool selection = offset == APIEX_OFFSET_OPEN ? queue || topic : advanced;
    for (int id = 1158; id <= 1161; id++)
        ApiExSetEditable(state, id + offset, selection);
}

void ApiExFilterOptions(ApiExState* state, int listId) {
    bool advanced = ApiExAdvanced(state);
    switch (listId) {
    case AXC_OPEN_OPTIONS_LIST:
        ApiExShowOptions(state, listId,
                         ApiExTypeFilter(ApiExNamedType(state, 1139 + APIEX_OFFSET_OPEN)), advanced,
                         true);
        ApiExObjectTypeEditability(state, APIEX_OFFSET_OPEN);
        break;
    case 1245:
        ApiExShowOptions(state, listId, ApiExTypeFilter(ApiExNamedType(state, 1139)) | 0x3800,
                         advanced, true);
        ApiExObjectTypeEditability(state, 0);
        break;
    case 2583:
        AxoByObject(state, listId, 1039, AXC_PUT_OBJECT);
        break;
    case 3895:
        ApiExShowOptions(state, listId, 0xFFFFFFFFu, true, true);
        break;
    case AXC_CLOSE_OPTIONS_LIST:
        AxoByObject(state, listId, 1033, AXC_CLOSE_OBJECT);
        break;
    case AXC_INQ_SELECTORS: {
        ApiExObject* object = ApiExFindObject(state, 1037, AXC_INQ_OBJECT);
        ApiValFillSelectors(object ? object->objectType : 0, state, advanced);
        ApiExFillBox(state, AXC_INQ_INTS, nullptr, 0, -1);
        ApiExFillBox(state, AXC_INQ_CHARS, nullptr, 0, -1);
        break;
    }
    default:
        CSTRAP(listId);
        break;
    }
}

bool ApiExOptionWordEdited(ApiExState* state, int hexId) {
    const ApiExOptionField* field = ApiExOptionOfHex(hexId);
    if (!field) return false;
    char text[64];
    ApiExGetText(state, hexId, text, sizeof(text));
    if (state->writtenHexId == hexId && strcmp(text, state->writtenHexText) == 0) {
        state->writtenHexId = 0; // the program's own write
        return true;
    }
    ApiValSelectList(field->listId, state, ApiExParseHandle(text), field->table);
    return true;
}

void ApiExPageSelected(ApiExState* state) {
    static const struct {
        ApiExVerb verb;
        int listId;
    } mainLists[] = {
        {APIEX_CLOSE, AXC_CLOSE_OPTIONS_LIST}, {APIEX_GET, 3895}, {APIEX_OPEN, AXC_OPEN_OPTIONS_LIST},
        {APIEX_PUT, 2583},                     {APIEX_PUT1, 1245}, {APIEX_SUB, 1295},
        {APIEX_SUBRQ, 1335},
    };
    const ApiExPage* page = ApiExPageOfTable(DDGetSelectedTab(state->dialog) ?
                                                 DDGetSelectedTab(state->dialog)->sub : nullptr);
    for (const auto& m : mainLists)
        if (page && page->verb == m.verb) {
            ApiExOptionsChanged(state, m.listId, true);
            return;
        }
    ApiExShowWaiting(state);
}
