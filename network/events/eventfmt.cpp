// An event's object name, parameters and log line as text. Event messages come from any
// program that can put to an event queue: every structure is checked (its fixed part, a length
// that is a multiple of 4 and within the message, string lengths and counts within the
// structure) before anything in it is read, and a bad one ends the walk.
#include "eventint.h"

#include <cstdio>
#include <cstring>

#include "pcfmsg.h"

namespace {

constexpr int32_t EVF_OBJECT_TYPE = 1016;
constexpr int32_t EVF_UNKNOWN_NAME_PARMS[] = {2016, 2002, 2012};

// The first parameter of the id in the message, checked: its structure and where it is; null
// when the walk meets none (or a structure it cannot pass) first.
const char* EvfFindParm(const void* message, int32_t length, int32_t id, PCFParmInfo* info) {
    if (!message || length <= PCF_HEADER_LENGTH) return nullptr;
    const char* base = static_cast<const char*>(message);
    for (int64_t position = PCF_HEADER_LENGTH; position < length;) {
        const char* p = base + position;
        if (PCFMsgCheckParm(p, length - position, info)) return nullptr;
        if (info->type != PCF_MARKER && info->parameterId == id) return p;
        position += info->strucLength;
    }
    return nullptr;
}

// The string parameter's value, cut at its first blank (or NUL), into name; its length, or -1
// when the message has no string of that id.
int EvfStringParm(const void* message, int32_t length, int32_t id, char* name) {
    PCFParmInfo info;
    const char* p = EvfFindParm(message, length, id, &info);
    if (!p || info.type != PCF_STRING) return -1;
    const char* value = p + info.valueOffset;
    size_t n = 0;
    while (n < static_cast<size_t>(info.valueLength) && n < EVENT_NAME_ROOM - 1 &&
           value[n] != ' ' && value[n] != '\0')
        n++;
    memcpy(name, value, n);
    name[n] = '\0';
    return static_cast<int>(n);
}

const EventNameRow* EvfNameRow(int32_t reason) {
    for (const EventNameRow* row = EventNameRows; row->reason; ++row)
        if (row->reason == reason) return row;
    return nullptr;
}

void EvfAppendInt(std::string* out, int32_t v) {
    char text[16];
    snprintf(text, sizeof(text), "%d", static_cast<int>(v));
    *out += text;
}

// A text without its trailing blanks and NULs, quoted in keyword style.
void EvfAppendText(std::string* out, const char* text, int32_t n, bool quoted) {
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\0'))
        n--;
    if (quoted) *out += '\'';
    out->append(text, static_cast<size_t>(n));
    if (quoted) *out += '\'';
}

void EvfAppendHex(std::string* out, const unsigned char* bytes, int32_t n) {
    static const char digits[] = "0123456789ABCDEF";
    for (int32_t i = 0; i < n; i++) {
        *out += digits[bytes[i] >> 4];
        *out += digits[bytes[i] & 0xF];
    }
}

int32_t EvfWord(const char* p) {
    int32_t v;
    memcpy(&v, p, 4);
    return v;
}

// The value of one checked parameter.
void EvfAppendValue(std::string* out, const char* p, const PCFParmInfo& info, bool keyword,
                    const EventParmNames& names) {
    const char* value = p + info.valueOffset;
    switch (info.type) {
    case PCF_INTEGER: {
        int32_t v = EvfWord(value);
        const char* name = names.ValueName(info.parameterId, v);
        if (name)
            *out += name;
        else
            EvfAppendInt(out, v);
        break;
    }
    case PCF_STRING:
        EvfAppendText(out, value, info.valueLength, keyword);
        break;
    case PCF_INTEGER_LIST:
        for (int32_t i = 0; i < info.count; i++) {
            if (i) *out += ',';
            EvfAppendInt(out, EvfWord(value + 4 * i));
        }
        break;
    case PCF_STRING_LIST: {
        // Items of no length hold nothing to write, however many a message claims.
        int32_t each = info.count ? info.valueLength / info.count : 0;
        int32_t items = each > 0 ? info.count : 0;
        for (int32_t i = 0; i < items; i++) {
            if (i) *out += ',';
            EvfAppendText(out, value + static_cast<size_t>(i) * each, each, keyword);
        }
        break;
    }
    case PCF_BYTE_STRING:
        EvfAppendHex(out, reinterpret_cast<const unsigned char*>(value), info.valueLength);
        break;
    }
}

bool EvfWritable(int32_t type) {
    return type == PCF_INTEGER || type == PCF_STRING || type == PCF_INTEGER_LIST ||
           type == PCF_STRING_LIST || type == PCF_BYTE_STRING;
}

// The items of a parameter list "%( ... )" from p (after the parenthesis): the parameters the
// first item names, in the style the escapes ask for. Returns the character after the closing
// parenthesis, or null when there is none (the line ends there).
const char* EvfParameterList(std::string* out, const char* p, const void* message, int32_t length,
                             const EventParmNames& names) {
    enum { NOTHING, ONE, EVERY, UNKNOWN } chosen = NOTHING;
    bool item = false;
    int32_t id = 0;
    uint32_t style = 0;
    for (;;) {
        char c = *p;
        if (!c) return nullptr;
        if (c == ')') {
            p++;
            break;
        }
        if (c == '\\' && p[1]) {
            if (p[1] == 'm') style |= EVP_KEYWORD;
            if (p[1] == 't') style |= EVP_LABEL;
            if (p[1] == 'n') style |= item ? EVP_LINE_AFTER : EVP_LINE_BEFORE;
            p += 2;
            continue;
        }
        if (c >= '0' && c <= '9') {
            int64_t n = 0;
            for (; *p >= '0' && *p <= '9'; p++)
                if (n <= INT32_MAX) n = n * 10 + (*p - '0');
            if (!item) {
                id = n <= INT32_MAX ? static_cast<int32_t>(n) : -1;
                chosen = id == 0 ? EVERY : ONE;
            }
            item = true;
            continue;
        }
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            char word[EVENT_NAME_LETTERS + 1];
            int n = 0;
            for (; (*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z'); p++)
                if (n < EVENT_NAME_LETTERS) word[n++] = *p;
            word[n] = '\0';
            if (!item) {
                id = names.IdOf(word);
                chosen = id ? ONE : UNKNOWN;
            }
            item = true;
            continue;
        }
        if (c == '*' && !item) {
            chosen = EVERY;
            item = true;
        }
        p++;
    }
    if (style & EVP_KEYWORD) style &= ~static_cast<uint32_t>(EVP_LABEL);
    if (chosen == ONE || chosen == EVERY)
        EventFormatParms(out, message, length, style, chosen == EVERY ? 0 : id, names);
    return p;
}

} // namespace

size_t EventObjectName(const void* message, int32_t length, int32_t reason, char* name) {
    name[0] = '\0';
    const EventNameRow* row = EvfNameRow(reason);
    if (!row) return 0;
    int n = -1;
    switch (row->rule) {
    case EVN_PARAMETER:
        n = EvfStringParm(message, length, row->parameter, name);
        break;
    case EVN_UNKNOWN_NAME:
        for (int32_t id : EVF_UNKNOWN_NAME_PARMS)
            if ((n = EvfStringParm(message, length, id, name)) >= 0) break;
        break;
    case EVN_BY_OBJECT: {
        PCFParmInfo info;
        const char* type = EvfFindParm(message, length, EVF_OBJECT_TYPE, &info);
        if (!type || info.type != PCF_INTEGER) break;
        int32_t parameter = EventObjectTypeParameter(EvfWord(type + info.valueOffset));
        if (parameter) n = EvfStringParm(message, length, parameter, name);
        break;
    }
    case EVN_NONE:
        break;
    }
    if (n < 0) {
        name[0] = '\0';
        return 0;
    }
    return static_cast<size_t>(n);
}

int32_t EventFormatParms(std::string* out, const void* message, int32_t length, uint32_t style,
                         int32_t id, const EventParmNames& names) {
    if (!message || length <= PCF_HEADER_LENGTH) return 0;
    const char* base = static_cast<const char*>(message);
    int64_t position = PCF_HEADER_LENGTH;
    bool keyword = (style & EVP_KEYWORD) != 0;
    bool label = !keyword && (style & EVP_LABEL);
    while (position < length) {
        const char* p = base + position;
        PCFParmInfo info;
        if (PCFMsgCheckParm(p, length - position, &info)) break;
        if (info.type == PCF_MARKER) {
            position += 4;
            continue;
        }
        if (!EvfWritable(info.type)) break;
        position += info.strucLength;
        if (id && info.parameterId != id) continue;
        if (style & EVP_LINE_BEFORE) *out += '\n';
        if (keyword || label) {
            const char* name =
                keyword ? names.Keyword(info.parameterId) : names.Label(info.parameterId);
            // A keyword of alternatives ("TYPE/CHLTYPE") is written as its first.
            size_t n = name ? strcspn(name, "/") : 0;
            if (n && strcmp(name, "-") != 0)
                out->append(name, n);
            else
                EvfAppendInt(out, info.parameterId);
            *out += keyword ? '(' : ':';
        }
        EvfAppendValue(out, p, info, keyword, names);
        if (keyword) *out += ')';
        if (style & EVP_LINE_AFTER) *out += '\n';
        *out += ' ';
    }
    return static_cast<int32_t>(length - position);
}

void EventExpandLogLine(std::string* out, const char* logTemplate, const EventValues& values,
                        const void* message, int32_t length, const EventParmNames& names) {
    for (const char* p = logTemplate; *p; p++) {
        if (*p != '%') {
            *out += *p;
            continue;
        }
        p++;
        if (!*p) {
            *out += '%'; // a percent sign at the end, and the line ends
            return;
        }
        int width = 0;
        for (; *p >= '0' && *p <= '9'; p++)
            if (width <= EVENT_WIDTH_MAX) width = width * 10 + (*p - '0');
        if (width > EVENT_WIDTH_MAX) width = EVENT_WIDTH_MAX;
        size_t start = out->size();
        const char* ordinary = nullptr; // a character after the item, as plain text
        bool end = false;
        switch (*p) {
        case '%':
            *out += '%';
            break;
        case 'L':
            *out += values.locationName;
            break;
        case 'M':
            *out += values.qmName;
            break;
        case 'R':
            *out += values.reasonText;
            break;
        case 'l':
            *out += values.sourceLocation;
            break;
        case 'm':
            *out += values.sourceQm;
            break;
        case 'o':
            *out += values.objectName;
            break;
        case 'r':
            EvfAppendInt(out, values.reason);
            break;
        case 'd':
            *out += values.date;
            break;
        case 't':
            *out += values.time;
            break;
        case '(': {
            const char* after = EvfParameterList(out, p + 1, message, length, names);
            if (!after) return; // no closing parenthesis: the line ends there
            p = after - 1;
            break;
        }
        case '\0':
            *out += '%';
            end = true;
            break;
        default:
            *out += '%';
            ordinary = p;
            break;
        }
        while (out->size() - start < static_cast<size_t>(width))
            *out += ' ';
        if (end) return;
        if (ordinary) *out += *ordinary;
    }
}
