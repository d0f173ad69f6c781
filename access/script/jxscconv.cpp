// The conversion of a command message to script text for a mainframe queue manager, driven by
// the dialog tables that built it: the action row gives the verb, each attribute its keyword,
// each value row its value keyword. The handful of rules the tables cannot say are here.
#include "jxsc.h"

#include "accesshooks.h"
#include "cs.h"
#include "jxconst.h"
#include "ownids.h"
#include "pcfcmd.h"
#include "dlgrecord.h"
#include "pcfmsg.h"
#include "pcftables.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace {

// Commands that take the first alternative of a keyword written "FIRST/SECOND".
const int32_t ScxFirstAlternative[] = {
    JXCMD_INQUIRE_Q,
    JXCMD_INQUIRE_CHANNEL,
    JXCMD_INQUIRE_CHANNEL_STATUS,
    JXCMD_CHANGE_TOPIC,
    JXCMD_CREATE_TOPIC,
    JXCMD_DELETE_TOPIC,
    JXCMD_INQUIRE_TOPIC,
    JXCMD_INQUIRE_SUB_STATUS,
    JXCMD_INQUIRE_TOPIC_STATUS,
    0,
};
static_assert(sizeof(ScxFirstAlternative) / sizeof(ScxFirstAlternative[0]) == 10,
              "nine commands and the end row");

// Selectors that a command's script form does not name (the object's key, its type, ...);
// a row whose command is 0 ends the table, and the QSG disposition is never named.
struct ScxLeftOut {
    int32_t command;
    int32_t selectors[4]; // 0 ends a row's list early
};
const ScxLeftOut ScxLeftOutSelectors[] = {
    {JXCMD_INQUIRE_PROCESS, {JXCA_PROCESS_NAME}},
    {JXCMD_INQUIRE_Q, {JXCA_Q_NAME, JXIA_BASE_TYPE}},
    {JXCMD_INQUIRE_CHANNEL, {JXCACH_CHANNEL_NAME}},
    {JXCMD_INQUIRE_NAMELIST, {JXCA_NAMELIST_NAME}},
    {JXCMD_INQUIRE_Q_STATUS, {JXCA_Q_NAME, JXIACF_Q_STATUS_TYPE}},
    {JXCMD_INQUIRE_CHANNEL_STATUS,
     {JXCACH_CHANNEL_NAME, JXCACH_XMIT_Q_NAME, JXCACH_CONNECTION_NAME}},
    {JXCMD_INQUIRE_CLUSTER_Q_MGR, {JXCA_CLUSTER_Q_MGR_NAME, JXCACH_CHANNEL_NAME}},
    {JXCMD_INQUIRE_AUTH_INFO, {JXCA_AUTH_INFO_NAME}},
    {JXCMD_INQUIRE_CONNECTION,
     {JXBACF_CONNECTION_ID, JXIACF_CONN_INFO_TYPE, 222, JXCACH_CHANNEL_NAME}},
    {JXCMD_INQUIRE_CF_STRUC, {JXCA_CF_STRUC_NAME}},
    {JXCMD_INQUIRE_TOPIC, {2092, 208}},
    {JXCMD_INQUIRE_SUBSCRIPTION,
     {JXCACF_SUB_NAME, JXBACF_SUB_ID, JXIACF_SUB_TYPE, JXIACF_DURABLE_SUBSCRIPTION}},
    {JXCMD_INQUIRE_SUB_STATUS,
     {JXCACF_SUB_NAME, JXBACF_SUB_ID, JXIACF_SUB_TYPE, JXIACF_DURABLE_SUBSCRIPTION}},
    {JXCMD_INQUIRE_TOPIC_STATUS, {JXIACF_TOPIC_STATUS_TYPE, JXCA_TOPIC_STRING}},
    {1100, {JXCA_STORAGE_CLASS}}, // the storage-class display
    {0, {0}},
};
static_assert(sizeof(ScxLeftOutSelectors) / sizeof(ScxLeftOutSelectors[0]) == 16,
              "fifteen commands and the end row");

// The queue commands whose queue type names the object keyword (QLOCAL, QALIAS ...).
bool ScxTypeNamesObject(int32_t command) {
    return command == JXCMD_CHANGE_Q || command == JXCMD_CLEAR_Q || command == JXCMD_CREATE_Q ||
           command == JXCMD_DELETE_Q;
}

bool ScxTakesFirstAlternative(int32_t command) {
    for (const int32_t* c = ScxFirstAlternative; *c; ++c)
        if (*c == command) return true;
    return false;
}

bool ScxSelectorLeftOut(int32_t command, int32_t selector, const uint32_t mask[2]) {
    if (selector == JXIA_QSG_DISP) return true;
    if (mask[0] == 0x100 && mask[1] == 0 && command == JXCMD_INQUIRE_Q && selector == JXIA_Q_TYPE)
        return true;
    for (const ScxLeftOut* row = ScxLeftOutSelectors; row->command; ++row) {
        if (row->command != command) continue;
        for (int32_t s : row->selectors)
            if (s == selector) return true;
    }
    return false;
}

// The alternative of a keyword "A/B/C": 0 the first, 1 the second (the whole keyword when it
// has no '/').
std::string ScxAlternative(const char* keyword, int which) {
    if (!keyword) return std::string();
    const char* slash = std::strchr(keyword, '/');
    if (!slash) return keyword;
    if (which == 0) return std::string(keyword, static_cast<size_t>(slash - keyword));
    const char* start = slash + 1;
    const char* next = std::strchr(start, '/');
    return next ? std::string(start, static_cast<size_t>(next - start)) : std::string(start);
}

// A keyword as the tables hold it: "-" and an empty text name no keyword.
bool ScxNoKeyword(const std::string& keyword) {
    return keyword.empty() || keyword == "-";
}

// A quoted string of the script syntax: every quote inside doubled, so that no value ends its
// own string.
void ScxAppendQuoted(std::string* text, const char* value, size_t length) {
    text->push_back('\'');
    for (size_t i = 0; i < length; ++i) {
        if (value[i] == '\'') text->push_back('\'');
        text->push_back(value[i]);
    }
    text->push_back('\'');
}

// Replaces the first occurrence of old in the text (nothing when it does not occur).
void ScxReplaceText(std::string* text, const char* old, const char* replacement) {
    size_t at = text->find(old);
    if (at != std::string::npos) text->replace(at, std::strlen(old), replacement);
}

// One parameter structure of the message, its fixed words read and its bounds checked.
struct ScxParm {
    int32_t type;
    int32_t length;
    int32_t id;
    const uint8_t* base;
};

int32_t ScxWord(const uint8_t* p, int32_t offset) {
    int32_t w;
    std::memcpy(&w, p + offset, sizeof(w));
    return w;
}

// The string of a string or byte-string structure whose length word is at lengthAt, within
// the structure; false when it does not fit.
bool ScxStringOf(const ScxParm& p, int32_t lengthAt, int32_t dataAt, const char** data,
                 int32_t* length) {
    if (p.length < dataAt) return false;
    int32_t n = ScxWord(p.base, lengthAt);
    if (n < 0 || n > p.length - dataAt) return false;
    *data = reinterpret_cast<const char*>(p.base + dataAt);
    *length = n;
    return true;
}

// A value must not hold a NUL: the queue manager reads the text up to one and would carry out
// what stands before it.
bool ScxTextAllowed(const char* data, int32_t length) {
    return std::memchr(data, '\0', static_cast<size_t>(length)) == nullptr;
}

struct ScxConversion {
    ScriptReplyState* state;
    const uint32_t* mask;
    DialogTemplate* templ;  // the conversion template
    int32_t selectorListId; // the dialog template's attribute-selector list, or 0
    int32_t command;
    std::string text;
    bool selectorWritten = false;
};

// Writes an attribute-selector list: the keywords of the selected attributes, each followed
// by a blank. 0, else a result code.
int ScxSelectors(ScxConversion* c, const ScxParm& p) {
    if (p.length < 16) return SCRIPT_RC_FAILED;
    int32_t count = ScxWord(p.base, 12);
    if (count < 0 || count > (p.length - 16) / 4) return SCRIPT_RC_FAILED;
    for (int32_t i = 0; i < count; ++i) {
        int32_t selector = ScxWord(p.base, 16 + 4 * i);
        if (ScxSelectorLeftOut(c->command, selector, c->mask)) continue;
        FieldEntry* field =
            AccessDialogTables.findFieldDef(c->mask[0], c->mask[1], c->templ->fields, selector);
        if (!field) continue;
        std::string keyword = ScxAlternative(field->attribute->keyword, 1);
        if (ScxNoKeyword(keyword)) continue;
        c->text += keyword;
        c->text.push_back(' ');
        if (p.id == c->selectorListId) c->selectorWritten = true;
    }
    return 0;
}

// Writes the value of one parameter; *owed is cleared when no ')' is owed after all, *skip
// set when the parameter is left out with its keyword. 0, else a result code.
int ScxValue(ScxConversion* c, const ScxParm& p, FieldEntry* field, bool* owed, bool* skip) {
    AttributeDef* attr = field ? field->attribute : nullptr;
    std::string& text = c->text;
    switch (p.type) {
    case JXCFT_INTEGER: {
        if (p.length < 16) return SCRIPT_RC_FAILED;
        int32_t value = ScxWord(p.base, 12);
        if (!attr) {
            text += std::to_string(value);
            return 0;
        }
        if (attr->fieldType == PCF_FT_CONSTANT) return 0;
        if (c->command == JXCMD_CLEAR_Q && p.id == JXIA_QSG_DISP && value != 2) {
            *skip = true;
            return 0;
        }
        ValueEntry* row = nullptr;
        int t = attr->fieldType;
        if (t == PCF_FT_ENUM || t == PCF_FT_NAMED_INTEGER || t == PCF_FT_ENUM_13 ||
            t == PCF_FT_ENUM_14)
            row = AccessDialogTables.findValueEntry(attr->values, value);
        if (row && p.id == JXIA_Q_TYPE && ScxTypeNamesObject(c->command)) {
            ScxReplaceText(&text, "QUEUE", row->keyword);
            ScxReplaceText(&text, "QTYPE(", "");
            *owed = false;
            return 0;
        }
        if (row && row->keyword && row->keyword[0] && row->keyword[0] != '!' &&
            std::strcmp(row->keyword, "-") != 0)
            text += row->keyword;
        else
            text += std::to_string(value);
        return 0;
    }
    case JXCFT_STRING: {
        const char* data;
        int32_t n;
        if (!ScxStringOf(p, 16, 20, &data, &n) || !ScxTextAllowed(data, n)) return SCRIPT_RC_FAILED;
        bool bare = (p.id == MYPCFA_CMDSCOPE && n > 0 && data[0] == '*') ||
                    (field && (field->flags & PCF_FE_ALWAYS_TO_SCRIPT) && n == 1 && data[0] == ' ');
        if (bare)
            text.append(data, static_cast<size_t>(n));
        else
            ScxAppendQuoted(&text, data, static_cast<size_t>(n));
        return 0;
    }
    case JXCFT_INTEGER_LIST:
        if (attr &&
            (attr->fieldType == PCF_FT_ENUM_LIST || attr->fieldType == PCF_FT_INTEGER_LIST)) {
            if (p.length < 16) return SCRIPT_RC_FAILED;
            int32_t count = ScxWord(p.base, 12);
            if (count < 0 || count > (p.length - 16) / 4) return SCRIPT_RC_FAILED;
            // Each value's keyword is shorter than the room one value name may take.
            std::string room(static_cast<size_t>(count) * 130 + 1, '\0');
            AccessDialogTables.valueListKeywords(p.base, attr, room.data(), room.size());
            text += room.c_str();
            return 0;
        }
        return ScxSelectors(c, p);
    case JXCFT_STRING_LIST: {
        if (p.length < 24) return SCRIPT_RC_FAILED;
        int32_t count = ScxWord(p.base, 16), each = ScxWord(p.base, 20);
        if (count < 0 || each < 0 || (count > 0 && each > (p.length - 24) / count))
            return SCRIPT_RC_FAILED;
        if (count == 0) text += "' '";
        for (int32_t i = 0; i < count; ++i) {
            const char* item = reinterpret_cast<const char*>(p.base + 24 + i * each);
            int32_t n = each;
            while (n > 0 && item[n - 1] == ' ')
                --n;
            if (!ScxTextAllowed(item, n)) return SCRIPT_RC_FAILED;
            if (i) text.push_back(',');
            if (n == 0)
                text += "' '";
            else
                ScxAppendQuoted(&text, item, static_cast<size_t>(n));
        }
        return 0;
    }
    case JXCFT_BYTE_STRING: {
        const char* data;
        int32_t n;
        if (!ScxStringOf(p, 12, 16, &data, &n)) return SCRIPT_RC_FAILED;
        if (n == 0) text.push_back('*');
        for (int32_t i = 0; i < n; ++i) {
            char hex[3];
            std::snprintf(hex, sizeof(hex), "%02X", static_cast<unsigned char>(data[i]));
            text += hex;
        }
        return 0;
    }
    default:
        return SCRIPT_RC_FAILED;
    }
}

// Writes one parameter with its keyword. 0, else a result code.
int ScxParameter(ScxConversion* c, const ScxParm& p) {
    FieldEntry* field =
        AccessDialogTables.findFieldDef(c->mask[0], c->mask[1], c->templ->fields, p.id);
    if (!field) {
        if (p.id == c->selectorListId && p.id != 0) {
            bool owed = false, skip = false;
            if (p.type != JXCFT_INTEGER_LIST) return 0;
            return ScxValue(c, p, nullptr, &owed, &skip);
        }
        if (p.id == JXIACH_CHANNEL_TABLE && p.type == JXCFT_INTEGER && p.length >= 16 &&
            ScxWord(p.base, 12) == 2)
            c->text += "CHLTABLE(CLNTTBL) ";
        return 0;
    }
    AttributeDef* attr = field->attribute;
    std::string keyword;
    if (c->command == JXCMD_CLEAR_Q && p.id == JXCA_Q_NAME)
        keyword = "QLOCAL";
    else
        keyword = ScxAlternative(attr->keyword, ScxTakesFirstAlternative(c->command) ? 0 : 1);
    if (field->flags & PCF_FE_NO_KEYWORD) keyword.clear();
    if (ScxNoKeyword(keyword)) keyword.clear();
    size_t start = c->text.size();
    bool owed = false;
    if (!keyword.empty()) {
        c->text += keyword;
        if (attr->fieldType != PCF_FT_CONSTANT) {
            c->text.push_back('(');
            owed = true;
        }
    }
    bool skip = false;
    if (int rc = ScxValue(c, p, field, &owed, &skip)) return rc;
    if (skip) {
        c->text.resize(start);
        return 0;
    }
    if (owed) c->text.push_back(')');
    c->text.push_back(' ');
    return 0;
}

} // namespace

namespace {

int ScxBuild(ScriptReplyState* state, const uint32_t mask[2], DialogTemplate* dialogTempl,
             void** message, int32_t* length) {
    if (!state || !state->templ || !message || !*message || !length || *length < PCF_HEADER_LENGTH)
        return SCRIPT_RC_FAILED;
    const auto* bytes = static_cast<const uint8_t*>(*message);
    PCFHeader header;
    std::memcpy(&header, bytes, sizeof(header));
    ScxConversion c;
    c.state = state;
    c.mask = mask;
    c.templ = state->templ;
    c.selectorListId = dialogTempl ? dialogTempl->attributeListParameter : 0;
    c.command = header.Command;
    DialogAction* action = nullptr;
    for (DialogAction* a = c.templ->actions; a && (a->command || a->actionId); ++a)
        if (a->command == header.Command) {
            action = a;
            break;
        }
    if (!action || !action->verb || !action->verb[0]) return SCRIPT_RC_FAILED;
    c.text = action->verb;
    c.text.push_back(' ');

    int32_t at = PCF_HEADER_LENGTH;
    int32_t count = header.ParameterCount;
    for (int32_t i = 0; i < count; ++i) {
        if (*length - at < 12) return SCRIPT_RC_FAILED;
        ScxParm p{ScxWord(bytes + at, 0), ScxWord(bytes + at, 4), ScxWord(bytes + at, 8),
                  bytes + at};
        if (p.length < 12 || p.length > *length - at) return SCRIPT_RC_FAILED;
        if (int rc = ScxParameter(&c, p)) return rc;
        if (c.text.size() > static_cast<size_t>(SCRIPT_COMMAND_LIMIT)) return SCRIPT_RC_TOO_LONG;
        at += p.length;
    }
    if (c.text.compare(0, 7, "DISPLAY") == 0 && !c.selectorWritten) c.text += "ALL";
    if (c.text.size() > static_cast<size_t>(SCRIPT_COMMAND_LIMIT)) return SCRIPT_RC_TOO_LONG;

    auto* block = static_cast<char*>(CSGetMem(c.text.size()));
    if (!block) return SCRIPT_RC_FAILED;
    std::memcpy(block, c.text.data(), c.text.size());
    CSFreeMem(*message);
    *message = block;
    *length = static_cast<int32_t>(c.text.size());
    return 0;
}

} // namespace

int PCFBuildScriptCommand(ScriptReplyState* state, const uint32_t mask[2],
                          DialogTemplate* dialogTempl, void** message, int32_t* length) {
    try {
        return ScxBuild(state, mask, dialogTempl, message, length);
    } catch (const std::bad_alloc&) {
        return SCRIPT_RC_FAILED; // no storage for the text: the message is still the caller's
    }
}
