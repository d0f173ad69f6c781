// The answer of a mainframe queue manager to a converted script command, piece by piece: object
// details become reply records through the conversion template's keywords, counts and codes
// are kept in the request's conversion state, end messages end the command, and every other
// message is held as the text reported when the command ends.
#include "jxsc.h"

#include "accesshooks.h"
#include "cs.h"
#include "jxconst.h"
#include "pcfcmd.h"
#include "dlgrecord.h"
#include "pcfmsg.h"
#include "pcftables.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// The least room of the value and keyword buffers (a longer text gets room for all of it).
constexpr int32_t SCP_VALUE_ROOM = 2000;

bool ScpStarts(const char* text, int32_t length, const char* prefix) {
    size_t n = std::strlen(prefix);
    return length >= 0 && static_cast<size_t>(length) >= n && std::memcmp(text, prefix, n) == 0;
}

// The first occurrence of a word in the piece, or null.
const char* ScpFind(const char* text, int32_t length, const char* word) {
    size_t n = std::strlen(word);
    for (int32_t i = 0; length >= 0 && static_cast<size_t>(length - i) >= n; ++i)
        if (std::memcmp(text + i, word, n) == 0) return text + i;
    return nullptr;
}

// Decimal digits from p up to the first non-digit, within the piece.
int32_t ScpDecimal(const char* p, const char* end) {
    int64_t v = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p)
        if ((v = v * 10 + (*p - '0')) > INT32_MAX) return INT32_MAX;
    return static_cast<int32_t>(v);
}

int ScpHexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// A code written in eight hexadecimal digits (fewer when the piece ends or a non-digit
// follows).
int32_t ScpHex(const char* p, const char* end) {
    uint32_t v = 0;
    for (int i = 0; i < 8 && p < end && ScpHexDigit(*p) >= 0; ++i, ++p)
        v = v * 16 + static_cast<uint32_t>(ScpHexDigit(*p));
    return static_cast<int32_t>(v);
}

// Where the value behind a key such as "COUNT=" starts; false when the key is absent.
bool ScpKeyed(const char* text, int32_t length, const char* key, const char** value) {
    const char* at = ScpFind(text, length, key);
    if (!at) return false;
    *value = at + std::strlen(key);
    return true;
}

// Counts, return and reason codes of a VKRN205I message.
void ScpCounts(ScriptReplyState* state, const char* text, int32_t length) {
    const char* end = text + length;
    const char* v;
    if (ScpKeyed(text, length, "COUNT=", &v)) {
        while (v < end && *v == ' ')
            ++v;
        int64_t sum = int64_t(state->objectCount) + ScpDecimal(v, end);
        state->objectCount = sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum);
    }
    if (ScpKeyed(text, length, "RETURN=", &v)) state->returnNumber = ScpHex(v, end);
    if (ScpKeyed(text, length, "REASON=", &v)) state->reasonNumber = ScpHex(v, end);
}

// The queue manager named by "from" in a VKRN121I message (4 characters after "from ").
void ScpFrom(ScriptReplyState* state, const char* text, int32_t length) {
    std::memset(state->qmName, 0, sizeof(state->qmName));
    const char* at = ScpFind(text, length, "from");
    if (!at) {
        std::memcpy(state->qmName, "QM?", 3);
        return;
    }
    const char* start = at + 5;
    const char* end = text + length;
    int n = 0;
    for (; n < 4 && start + n < end && start[n]; ++n)
        state->qmName[n] = start[n];
    while (n > 0 && (state->qmName[n - 1] == ' ' || state->qmName[n - 1] == '\t' ||
                     state->qmName[n - 1] == '\n' || state->qmName[n - 1] == '\r'))
        state->qmName[--n] = '\0';
}

// The answers expected from a command sent to several queue managers ("sent to N").
void ScpSentTo(ScriptReplyState* state, const char* text, int32_t length) {
    const char* at = ScpFind(text, length, "sent to");
    if (!at || at + 8 > text + length) return;
    state->expectedEnds = ScpDecimal(at + 8, text + length);
}

// The value of an item of a keyword list: the value row whose keyword it is, or its number
// when the attribute has no value table. False when it names nothing.
bool ScpItemValue(AttributeDef* attr, const std::string& item, int32_t* value) {
    if (attr->values) {
        for (ValueEntry* v = attr->values; v->label[0]; ++v)
            if (v->keyword && !_stricmp(v->keyword, item.c_str())) {
                *value = v->value;
                return true;
            }
        return false;
    }
    char* stop = nullptr;
    long n = std::strtol(item.c_str(), &stop, 10);
    if (item.empty() || *stop) return false;
    *value = static_cast<int32_t>(n);
    return true;
}

// The items of a value list "A, B,C": each from its first non-blank to the next blank.
std::vector<std::string> ScpItems(const char* value) {
    std::vector<std::string> items;
    for (const char* p = value; *p;) {
        while (*p == ' ')
            ++p;
        const char* start = p;
        while (*p && *p != ' ' && *p != ',')
            ++p;
        if (p > start) items.emplace_back(start, static_cast<size_t>(p - start));
        while (*p && *p != ',')
            ++p;
        if (*p == ',') ++p;
    }
    return items;
}

// The record being built: a command-format reply whose header is written at the end.
struct ScpRecord {
    void* block = nullptr; // freed with the record unless handed out
    PCFMsgCursor cursor{};
    bool failed = false;
    ScpRecord() = default;
    ScpRecord(const ScpRecord&) = delete;
    ScpRecord& operator=(const ScpRecord&) = delete;
    ~ScpRecord() {
        if (block) CSFreeMem(block);
    }

    void Add(int32_t type, int32_t id, const void* value, int32_t length, int32_t each) {
        int32_t cc, reason;
        if (!failed && !PCFMsgAdd(&cursor, type, id, value, length, each, &cc, &reason))
            failed = true;
    }
    void AddBytes(int32_t id, const std::string& bytes) {
        int32_t room = 16 + ((static_cast<int32_t>(bytes.size()) + 3) & ~3);
        int32_t cc = 0, reason = 0;
        if (!failed && room > cursor.size - cursor.position)
            PCFMsgGrow(&cursor, room, &cc, &reason);
        if (failed || cc) {
            failed = true;
            return;
        }
        char* p = cursor.message + cursor.position;
        std::memset(p, 0, static_cast<size_t>(room));
        int32_t words[4] = {JXCFT_BYTE_STRING, room, id, static_cast<int32_t>(bytes.size())};
        std::memcpy(p, words, sizeof(words));
        std::memcpy(p + 16, bytes.data(), bytes.size());
        cursor.position += room;
        PCFHeader header;
        std::memcpy(&header, cursor.message, sizeof(header));
        header.ParameterCount++;
        std::memcpy(cursor.message, &header, sizeof(header));
    }
};

// Adds the parameter of one keyword group by the attribute's field type.
void ScpAddGroup(ScpRecord* r, AttributeDef* attr, ValueEntry* row, const char* value,
                 const char** cursor, const char* end, bool listAhead) {
    int32_t id = attr->parameterId;
    switch (attr->fieldType) {
    case PCF_FT_INTEGER:
    case PCF_FT_ENUM:
    case PCF_FT_NAMED_INTEGER:
    case PCF_FT_ENUM_13:
    case PCF_FT_ENUM_14:
    case PCF_FT_LARGE_INTEGER: {
        int32_t v = 0;
        if (row) {
            v = row->value;
        } else {
            char* stop = nullptr;
            long n = std::strtol(value, &stop, 10);
            if (stop == value || *stop) return; // a value that is no number is dropped
            v = static_cast<int32_t>(n);
        }
        r->Add(PCF_INTEGER, id, &v, 4, 0);
        return;
    }
    case PCF_FT_STRING:
    case PCF_FT_NAME:
    case PCF_FT_HEX_BYTES:
    case PCF_FT_TEXT_BYTES:
    case PCF_FT_DATE_TIME:
        r->Add(PCF_STRING, id, value, static_cast<int32_t>(std::strlen(value)), 0);
        return;
    case PCF_FT_STRING_LIST: {
        if (!listAhead || *cursor >= end || **cursor != '(') return;
        // The items between '(' and ')', trimmed, empty ones dropped.
        const char* p = *cursor + 1;
        std::vector<std::string> items;
        size_t longest = 0;
        while (p < end && *p != ')') {
            const char* start = p;
            while (p < end && *p != ',' && *p != ')')
                ++p;
            const char* stop = p;
            while (start < stop && *start == ' ')
                ++start;
            while (stop > start && stop[-1] == ' ')
                --stop;
            if (stop > start) {
                items.emplace_back(start, static_cast<size_t>(stop - start));
                if (items.back().size() > longest) longest = items.back().size();
            }
            if (p < end && *p == ',') ++p;
        }
        *cursor = p < end ? p + 1 : end;
        if (items.empty()) return;
        std::string all;
        for (std::string& item : items) {
            item.resize(longest, ' ');
            all += item;
        }
        r->Add(PCF_STRING_LIST, id, all.data(), static_cast<int32_t>(all.size()),
               static_cast<int32_t>(longest));
        return;
    }
    case PCF_FT_ENUM_LIST:
    case PCF_FT_INTEGER_LIST: {
        std::vector<int32_t> values;
        for (const std::string& item : ScpItems(value)) {
            int32_t v;
            if (ScpItemValue(attr, item, &v)) values.push_back(v);
        }
        if (!values.empty())
            r->Add(PCF_INTEGER_LIST, id, values.data(), static_cast<int32_t>(values.size() * 4), 0);
        return;
    }
    case PCF_FT_BIT_SET: {
        int32_t bits = 0;
        for (const std::string& item : ScpItems(value)) {
            int32_t v;
            if (ScpItemValue(attr, item, &v)) bits |= v;
        }
        r->Add(PCF_INTEGER, id, &bits, 4, 0);
        return;
    }
    case PCF_FT_BYTES: {
        size_t n = std::strlen(value);
        if (n % 2) return; // half a byte names nothing
        std::string bytes;
        for (size_t i = 0; i < n; i += 2) {
            int hi = ScpHexDigit(value[i]), lo = ScpHexDigit(value[i + 1]);
            if (hi < 0 || lo < 0) return;
            bytes.push_back(static_cast<char>(hi * 16 + lo));
        }
        r->AddBytes(id, bytes);
        return;
    }
    default:
        return;
    }
}

// The field a word standing alone names by one of its value keywords (NOTRIGGER, SHARE ...):
// a field valid for the mask preferred, the detail table first.
AttributeDef* ScpBareValue(DialogTemplate* templ, const uint32_t mask[2], const char* word,
                           ValueEntry** rowOut) {
    AttributeDef* found = nullptr;
    FieldEntry* tables[] = {templ->detailFields, templ->fields};
    for (FieldEntry* table : tables)
        for (FieldEntry* e = table; e && e->attribute; ++e) {
            AttributeDef* a = e->attribute;
            if (!a->values || a->fieldType == PCF_FT_NAME_LIST) continue;
            for (ValueEntry* v = a->values; v->label[0]; ++v) {
                if (!v->keyword || v->keyword[0] == '!' || _stricmp(v->keyword, word) != 0)
                    continue;
                bool applies =
                    AccessDialogTables.rowApplies(e->validMask, e->excludedMask, mask[0],
                                                  mask[1]) &&
                    AccessDialogTables.rowApplies(a->validMask, a->excludedMask, mask[0], mask[1]);
                if (applies) {
                    *rowOut = v;
                    return a;
                }
                if (!found) {
                    found = a;
                    *rowOut = v;
                }
                break;
            }
        }
    return found;
}

// The field a keyword names, with the value row its value names: the detail table first, then
// the template's fields; a value that names no row of the keyword's field may be a number.
int ScpMatchKeyword(DialogTemplate* templ, const uint32_t mask[2], const char* keyword,
                    const char* value, AttributeDef** attr, ValueEntry** row) {
    for (const char* v : {value, static_cast<const char*>(nullptr)})
        for (int detail : {1, 0}) {
            if (!detail && !templ->detailFields) continue;
            FieldEntry* field = nullptr;
            if (AccessDialogTables.matchFieldName(templ, mask[0], mask[1], detail, 1, keyword, v, 0,
                                                  &field, attr, row) == 0)
                return 0;
        }
    return 1;
}

// Steps over a parenthesised list under the cursor that no list field takes.
void ScpSkipList(const char** cursor, const char* end) {
    const char* p = *cursor;
    if (p >= end || *p != '(') return;
    int depth = 0;
    for (; p < end; ++p) {
        if (*p == '(') ++depth;
        if (*p == ')' && --depth == 0) {
            ++p;
            break;
        }
    }
    *cursor = p;
}

// Adds "Command failed" with the codes when a command failed without saying why, and gives a
// failure a reason when the answer named none: the reason goes to the request's caller, who
// must not take the failure for a success.
void ScpReportCodes(ScriptReplyState* state) {
    bool failed = state->textPresent || state->returnNumber != 0;
    if (!state->textPresent && state->returnNumber != 0) {
        char text[96];
        int n =
            std::snprintf(text, sizeof(text), "Command failed RETURN=%08lX REASON=%08lX",
                          static_cast<unsigned long>(static_cast<uint32_t>(state->returnNumber)),
                          static_cast<unsigned long>(static_cast<uint32_t>(state->reasonNumber)));
        ScriptReplyAddText(state, text, n);
    }
    if (failed && state->reasonNumber == 0) state->reasonNumber = JXRCCF_COMMAND_FAILED;
}

// The texts held when storage for a longer one ran out.
const char ScpNoStorage[] = "Out of memory holding the reply text";

// Reads a value written as one quoted string, a doubled quote standing for one, and the ')'
// behind it. False, with nothing read, when the value is not so written.
bool ScpReadQuoted(char* value, int32_t valueRoom, const char** cursor, const char* end) {
    const char* q = *cursor;
    if (q >= end || *q != '\'') return false;
    int32_t v = 0;
    for (++q; q < end && *q; ++q) {
        if (*q == '\'') {
            if (q + 1 >= end || q[1] != '\'') break;
            ++q; // a doubled quote
        }
        if (v < valueRoom - 1) value[v++] = *q;
    }
    if (q >= end || *q != '\'') return false;
    for (++q; q < end && *q == ' ';)
        ++q;
    if (q >= end || *q != ')') return false;
    if (v == 0) value[v++] = ' ';
    value[v] = '\0';
    *cursor = q + 1;
    return true;
}

// Reads the value of a keyword group with the cursor on its '(': a quoted string, or the text
// up to the matching ')', nested parentheses counted; an empty value is one blank.
void ScpReadValue(char* value, int32_t valueRoom, const char** cursor, const char* end) {
    const char* p = *cursor;
    ++p;
    while (p < end && *p == ' ')
        ++p;
    // A value whose parentheses do not pair up comes quoted.
    *cursor = p;
    if (ScpReadQuoted(value, valueRoom, cursor, end)) return;
    int depth = 1, blanks = 0;
    int32_t v = 0;
    while (p < end && *p) {
        char c = *p;
        if (c == ')' && depth == 1) break;
        if (c == '(') ++depth;
        if (c == ')') --depth;
        if (v < valueRoom - 1) value[v++] = c;
        ++p;
        // Inside a nested parenthesis a run of five blanks ends the value.
        blanks = c == ' ' && depth >= 2 ? blanks + 1 : 0;
        if (blanks == 5) break;
    }
    bool closed = p < end && *p == ')';
    if (closed) ++p;
    while (v > 0 && value[v - 1] == ' ')
        --v;
    if (!closed && (p >= end || !*p))
        for (int d = 0; d < depth && v < valueRoom - 1; ++d)
            value[v++] = ')';
    if (v == 0) value[v++] = ' ';
    value[v] = '\0';
    *cursor = p;
}

} // namespace

void ScriptReplyAddText(ScriptReplyState* state, const char* text, int32_t length) {
    if (length < 0) return;
    if (ScpStarts(text, length, "VKRM090E")) return;
    if (state->textPresent && ScpStarts(text, length, "VKR")) {
        if (length <= 14) return;
        text += 14;
        length -= 14;
    }
    size_t held = state->text ? std::strlen(state->text) : 0;
    auto* block = static_cast<char*>(CSGetMem(held + static_cast<size_t>(length) + 1));
    if (!block) {
        // The command still ends as failed: a text it held, or this one, says so.
        state->textPresent = 1;
        if (!state->text &&
            (state->text = static_cast<char*>(CSGetMem(sizeof(ScpNoStorage)))) != nullptr)
            std::memcpy(state->text, ScpNoStorage, sizeof(ScpNoStorage));
        return;
    }
    if (held) std::memcpy(block, state->text, held);
    std::memcpy(block + held, text, static_cast<size_t>(length));
    block[held + static_cast<size_t>(length)] = '\0';
    if (state->text) CSFreeMem(state->text);
    state->text = block;
    state->textPresent = 1;
}

void ScriptReplyNextPair(char* value, int32_t valueRoom, char* keyword, int32_t keywordRoom,
                         const uint32_t mask[2], const char** cursor, const char* end,
                         bool* listAhead) {
    *listAhead = false;
    value[0] = keyword[0] = '\0';
    const char* p = *cursor;
    while (p < end && *p == ' ')
        ++p;
    if (p >= end || !*p) {
        *cursor = p;
        return;
    }
    int32_t k = 0;
    while (p < end && *p && *p != '(' && *p != ' ') {
        if (k < keywordRoom - 1) keyword[k++] = *p;
        ++p;
    }
    keyword[k] = '\0';
    static const char* const lists[] = {"NAMES", "TPIPE", nullptr};
    static const char* const exitLists[] = {"SENDEXIT", "SENDDATA", "MSGEXIT", "MSGDATA",
                                            "RCVEXIT",  "RCVDATA",  nullptr};
    bool list = false;
    for (const char* const* l = lists; *l && !list; ++l)
        list = std::strcmp(keyword, *l) == 0;
    for (const char* const* l = exitLists; (mask[0] & 1) && *l && !list; ++l)
        list = std::strcmp(keyword, *l) == 0;
    if (list && p < end && *p == '(') {
        std::snprintf(value, static_cast<size_t>(valueRoom), "Dummy");
        *listAhead = true;
        *cursor = p;
        return;
    }
    if (p >= end || *p != '(') {
        *cursor = p;
        return;
    }
    *cursor = p;
    ScpReadValue(value, valueRoom, cursor, end);
}

namespace {

int ScpToPCF(const uint32_t mask[2], ScriptReplyState* state, const char* text, int32_t length,
             void** record, int32_t* recordLength) {
    // Both buffers hold any word or value of the text.
    int32_t room = length + 1 > SCP_VALUE_ROOM ? length + 1 : SCP_VALUE_ROOM;
    std::vector<char> value(static_cast<size_t>(room)), keyword(static_cast<size_t>(room));
    ScpRecord r;
    r.block = CSGetMem(static_cast<size_t>(SCRIPT_RECORD_SIZE));
    if (!r.block) return 1;
    int32_t cc, reason;
    PCFMsgCreate(&r.cursor, &r.block, SCRIPT_RECORD_SIZE, 1, state->command, &cc, &reason);
    if (cc) return 1;
    const char* cursor = text;
    const char* end = text + length;
    while (cursor < end && *cursor && *cursor != ' ')
        ++cursor;
    for (;;) {
        bool listAhead = false;
        ScriptReplyNextPair(value.data(), room, keyword.data(), room, mask, &cursor, end,
                            &listAhead);
        if (!keyword[0] && !value[0]) break;
        if (!value[0]) { // a word alone names a value, not a field
            std::memcpy(value.data(), keyword.data(), std::strlen(keyword.data()) + 1);
            keyword[0] = '\0';
        }
        AttributeDef* attr = nullptr;
        ValueEntry* row = nullptr;
        int rc = 1;
        if (!keyword[0]) {
            attr = ScpBareValue(state->templ, mask, value.data(), &row);
            rc = attr ? 0 : 1;
        } else {
            rc = ScpMatchKeyword(state->templ, mask, keyword.data(), value.data(), &attr, &row);
        }
        if (rc || !attr) {
            if (listAhead) ScpSkipList(&cursor, end);
            continue;
        }
        if (listAhead && attr->fieldType != PCF_FT_STRING_LIST) {
            // A list keyword whose field here holds one value: the value as written.
            ScpReadValue(value.data(), room, &cursor, end);
            listAhead = false;
        }
        const char* before = cursor;
        ScpAddGroup(&r, attr, row, value.data(), &cursor, end, listAhead);
        if (listAhead && cursor == before) ScpSkipList(&cursor, end);
        if (r.failed) break;
    }
    if (r.failed) return 1;
    PCFHeader header;
    std::memcpy(&header, r.block, sizeof(header));
    header.Type = JXCFT_RESPONSE;
    header.Command = state->command;
    header.MsgSeqNumber = state->replyCount - 1;
    header.Control = JXCFC_NOT_LAST;
    header.CompCode = JXCC_OK;
    header.Reason = 0;
    std::memcpy(r.block, &header, sizeof(header));
    *record = r.block;
    r.block = nullptr;
    *recordLength = r.cursor.position;
    return 0;
}

} // namespace

int ScriptReplyToPCF(const uint32_t mask[2], ScriptReplyState* state, const char* text,
                     int32_t length, void** record, int32_t* recordLength) {
    try {
        return ScpToPCF(mask, state, text, length, record, recordLength);
    } catch (const std::bad_alloc&) {
        return 1; // no storage for the buffers or a list's items
    }
}

int ParseScriptReply(ScriptReplyState* state, const uint32_t mask[2], char** data, int32_t* length,
                     int* replaced) {
    *replaced = 0;
    if (!state || !data || !*data || *length < 0) return 0;
    char* text = *data;
    int32_t n = *length;
    state->replyCount++;
    text[n] = '\0';
    // A piece is read up to a NUL inside it, as the queue manager wrote it.
    n = static_cast<int32_t>(std::strlen(text));
    if (!ScpStarts(text, n, "VKR") || n < 8) {
        ScriptReplyAddText(state, text, n);
        return 0;
    }
    char id[9];
    std::memcpy(id, text, 8);
    id[8] = '\0';
    if (!std::strcmp(id, "VKR9022I") || !std::strcmp(id, "VKR9023I") ||
        !std::strcmp(id, "VKR9023E")) {
        if (state->expectedEnds > 0) state->expectedEnds--;
        if (state->expectedEnds == 0) {
            ScpReportCodes(state);
            state->done = 1;
        }
    } else if (!std::strcmp(id, "VKRN205I")) {
        ScpCounts(state, text, n);
    } else if (!std::strcmp(id, "VKRM130I") || !std::strcmp(id, "VKRM134I")) {
        // nothing to keep
    } else if (!std::strcmp(id, "VKRN137I") || !std::strcmp(id, "VKRN138I")) {
        ScpSentTo(state, text, n);
    } else if (!std::strcmp(id, "VKRN121I")) {
        ScpFrom(state, text, n);
    } else if (!std::strncmp(id, "VKRM4", 5)) {
        void* record = nullptr;
        int32_t recordLength = 0;
        const char* detail = n > 10 ? text + 10 : text + n;
        if (ScriptReplyToPCF(mask, state, detail, n > 10 ? n - 10 : 0, &record, &recordLength))
            return 1;
        *data = static_cast<char*>(record);
        *length = recordLength;
        *replaced = 1;
    } else {
        ScriptReplyAddText(state, text, n);
    }
    return 0;
}
