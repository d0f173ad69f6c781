// The message tool windows' rules without a window: put and publish, the load/unload fields,
// the talk transcript's bound.
#include "msgcore.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "jxstruct.h"
#include "textutil.h"

namespace {

bool MsgxDigit(char c) {
    return c >= '0' && c <= '9';
}

bool MsgxBlank(char c) {
    return c == ' ' || c == '\t';
}

// The text between its leading and trailing blanks: [*begin, *end).
void MsgxTrim(const char* text, const char** begin, const char** end) {
    // A null text is read as an empty one. A null, empty or all-blank text therefore ends with
    // *begin equal to *end, which the field readers below take as "nothing typed".
    const char* b = text ? text : "";
    while (MsgxBlank(*b))
        ++b;
    const char* e = b + strlen(b);
    while (e > b && MsgxBlank(e[-1]))
        --e;
    *begin = b;
    *end = e;
}

// Reads the digits at *p as far as they go: 1 with the value, 0 when there are none, -1 when
// the number is beyond 2147483647. The cursor moves past the digits.
int MsgxIndex(const char** p, const char* end, int32_t* value) {
    // With no digit here *value is left as it was, so callers set it to 0 first and read an absent
    // number as 0.
    if (*p >= end || !MsgxDigit(**p)) return 0;
    int64_t v = 0;
    bool over = false;
    for (; *p < end && MsgxDigit(**p); ++*p) {
        v = v * 10 + (**p - '0');
        if (v > INT32_MAX) {
            over = true;
            // Holding v at the maximum keeps the next multiplication far inside 64 bits however
            // many digits follow. The loop runs on so that the cursor still ends up behind the
            // whole number.
            v = INT32_MAX;
        }
    }
    *value = static_cast<int32_t>(v);
    return over ? -1 : 1;
}

int MsgxHexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Put and publish

int32_t MsgMaxLength(int32_t qmMaxMsgLength) {
    return qmMaxMsgLength > 0 ? qmMaxMsgLength : MSG_DEFAULT_MAX_LENGTH;
}

int64_t MsgFieldNumber(const char* text) {
    const char* p = text ? text : "";
    while (MsgxBlank(*p))
        ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    int64_t v = 0;
    for (; MsgxDigit(*p); ++p) {
        int d = *p - '0';
        // This asks whether v * 10 + d would still fit before computing it, because signed
        // overflow is undefined. Once it would not, the value stays at INT64_MAX and the remaining
        // digits are skipped; a minus sign then gives -INT64_MAX.
        if (v > (INT64_MAX - d) / 10) {
            v = INT64_MAX;
            while (MsgxDigit(*p))
                ++p;
            break;
        }
        v = v * 10 + d;
    }
    return negative ? -v : v;
}

int MsgLengthRule(int64_t typed, int32_t limit, int32_t* length) {
    // Zero, negative and non-numeric fields all arrive here, since MsgFieldNumber gives 0 for a
    // text without a number. MsgBodyLength later reads the -1 as "use the text's own length".
    if (typed < 1) {
        *length = -1;
        return 0;
    }
    if (typed > limit) return 1;
    *length = static_cast<int32_t>(typed);
    return 0;
}

int32_t MsgCountRule(int64_t typed) {
    if (typed < 1) return 1;
    return typed > INT32_MAX ? INT32_MAX : static_cast<int32_t>(typed);
}

size_t MsgBodyLength(size_t textLength, int32_t length) {
    return length < 0 ? textLength : static_cast<size_t>(length);
}

size_t MsgPublishNameValue(char* out, size_t room, const char* topic, bool anonymous, bool local) {
    // Neighbouring parts each bring their own blank, which makes the double blanks in the result.
    // Topic "a" without options gives 11 + 1 + 9 + 11 + 1 + 1 = 34 bytes. Each option asked for
    // repeats the JXPSRegOpts keyword.
    const char* parts[] = {"JXPSCommand", " ", " Publish ", " JXPSTopic ", topic ? topic : "",
                           " ",
                           anonymous ? " JXPSRegOpts " : "", anonymous ? "Anon" : "",
                           anonymous ? " " : "",
                           local ? " JXPSRegOpts " : "", local ? "Local" : "", local ? " " : ""};
    size_t n = 0;
    for (const char* part : parts) {
        size_t k = strlen(part);
        // A part that does not fit is left out but still counted, so a null out with room 0
        // measures the string without writing.
        if (out && n + k <= room) memcpy(out + n, part, k);
        n += k;
    }
    return n;
}

size_t MsgBuildPublication(char* out, size_t room, const char* topic, bool anonymous, bool local,
                           const char* body, size_t bodyLength) {
    // The string is measured first because its length decides both StrucLength and where the body
    // starts. With a 34-byte string and a 10-byte body, StrucLength is 66, the body starts at
    // offset 66 and the total is 77.
    size_t nameValue = MsgPublishNameValue(nullptr, 0, topic, anonymous, local);
    size_t total = MSG_RFH_LENGTH + nameValue + bodyLength + 1;
    // Both checks come before the first write, so out is untouched when 0 is returned. The second
    // keeps the header's length within the 32-bit range before it is cast.
    if (total > room || MSG_RFH_LENGTH + nameValue > INT32_MAX) return 0;
    JXRFH header = JXRFH_DEFAULT;
    header.StrucLength = static_cast<JXLONG>(MSG_RFH_LENGTH + nameValue);
    header.Encoding = 546;
    header.CodedCharSetId = 437;
    memcpy(header.Format, "JXSTR   ", sizeof(header.Format));
    header.Flags = 0;
    static_assert(sizeof(JXRFH) == MSG_RFH_LENGTH, "the version 1 header is 32 bytes");
    memcpy(out, &header, sizeof(header));
    MsgPublishNameValue(out + MSG_RFH_LENGTH, nameValue, topic, anonymous, local);
    if (bodyLength) memcpy(out + MSG_RFH_LENGTH + nameValue, body, bodyLength);
    out[total - 1] = '\0';
    return total;
}

void MsgSplitFileName(const char* text, char* directory, size_t directorySize, char* file,
                      size_t fileSize) {
    const char* t = text ? text : "";
    // Both results start empty, so each early return below leaves two valid strings and sets only
    // the one it has.
    snprintf(directory, directorySize, "%s", "");
    snprintf(file, fileSize, "%s", "");
    if (!strchr(t, '.')) {
        snprintf(directory, directorySize, "%s", t);
        return;
    }
    const char* cut = strrchr(t, '\\');
    // Only a text without a backslash gets here: "C:a.txt" becomes directory "C:" and file
    // "a.txt".
    if (!cut) cut = strchr(t, ':');
    if (!cut) {
        snprintf(file, fileSize, "%s", t);
        return;
    }
    // A split at a backslash keeps it with the directory only when it is the root's.
    size_t n = static_cast<size_t>(cut - t);
    // Here n grows by one to keep the separator. "C:\a.txt" gives "C:\" and "\a.txt" gives "\",
    // while "C:\dir\a.txt" gives "C:\dir" without its last backslash.
    if (*cut == ':' || n == 0 || (n == 2 && t[1] == ':')) n++;
    snprintf(directory, directorySize, "%.*s", static_cast<int>(n), t);
    snprintf(file, fileSize, "%s", cut + 1);
}

// ---------------------------------------------------------------------------------------------
// Load/unload

bool TrunoParseRange(const char* text, int32_t* first, int32_t* last) {
    *first = *last = 0;
    const char* p;
    const char* end;
    MsgxTrim(text, &p, &end);
    int32_t from = 0, to = 0;
    int got = MsgxIndex(&p, end, &from);
    if (got < 0) return false;
    // A lone number is a range of one message. An empty text also ends here with both indexes 0,
    // which means all messages.
    if (p == end) {
        to = from;
    } else if (*p == '#') {
        ++p;
        int32_t count = 0;
        if (MsgxIndex(&p, end, &count) != 1 || count == 0 || p != end) return false;
        if (from) {
            // The first message counts too, hence the - 1: "5#3" covers 5 to 7. The sum is made in
            // 64 bits so that it can be compared with the 32-bit maximum.
            int64_t sum = static_cast<int64_t>(from) + count - 1;
            if (sum > INT32_MAX) return false;
            to = static_cast<int32_t>(sum);
        } else {
            to = count;
        }
    } else if (end - p >= 2 && p[0] == '.' && p[1] == '.') {
        p += 2;
        // A missing number is accepted on this side, leaving to at 0: "5.." has no upper end.
        if (MsgxIndex(&p, end, &to) < 0 || p != end) return false;
    } else {
        return false;
    }
    // Zero means "not set", so only two real indexes are compared; otherwise "5.." would be turned
    // into "..5".
    if (from && to && to < from) {
        int32_t swap = from;
        from = to;
        to = swap;
    }
    *first = from;
    *last = to;
    return true;
}

void TrunoRangeText(int32_t* first, int32_t last, char* text, size_t size) {
    if (*first && last && *first == last)
        snprintf(text, size, "Processing message index %d only.", static_cast<int>(*first));
    else if (*first && last)
        snprintf(text, size, "Processing message indexes %d to %d.", static_cast<int>(*first),
                 static_cast<int>(last));
    else if (*first)
        snprintf(text, size, "Processing message indexes %d onwards.", static_cast<int>(*first));
    else if (last) {
        *first = 1;
        snprintf(text, size, "Processing up to message index %d.", static_cast<int>(last));
    } else
        snprintf(text, size, "Processing all messages.");
}

int TrunoHexSearch(const char* text, char* bytes, size_t room, int32_t* length) {
    const char* p;
    const char* end;
    MsgxTrim(text, &p, &end);
    size_t digits = static_cast<size_t>(end - p);
    // The room is checked before any byte is stored. An empty text passes and gives a length of 0.
    if (digits % 2 || digits / 2 > room) return 1;
    for (size_t i = 0; i < digits; i += 2) {
        int high = MsgxHexValue(p[i]), low = MsgxHexValue(p[i + 1]);
        // Bytes before the bad digit are already stored at this point, but *length is not set, so
        // bytes counts only after a 0 result.
        if (high < 0 || low < 0) return 1;
        bytes[i / 2] = static_cast<char>(high * 16 + low);
    }
    *length = static_cast<int32_t>(digits / 2);
    return 0;
}

bool TrunoParseCcsid(const char* text, int32_t* ccsid) {
    const char* p;
    const char* end;
    MsgxTrim(text, &p, &end);
    int32_t value = 0;
    // The result must be exactly 1: 0 is an empty field and -1 a number that is too large.
    // Anything left behind the digits refuses the text too.
    if (MsgxIndex(&p, end, &value) != 1 || p != end) return false;
    *ccsid = value;
    return true;
}

int32_t TrunoAgeField(const char* text, char* normalised, size_t size) {
    const char* p;
    const char* end;
    MsgxTrim(text, &p, &end);
    // With no age, normalised is left untouched, and so it is after a -1.
    if (p == end) return 0;
    char trimmed[128];
    snprintf(trimmed, sizeof(trimmed), "%.*s", static_cast<int>(end - p), p);
    int32_t seconds = UtilParseAge(trimmed);
    if (seconds < 1) return -1;
    UtilFormatDuration(normalised, size, seconds, 0);
    return seconds;
}

bool TrunoBrowseFirst(bool move, bool purge, bool search, int32_t first, bool age) {
    return move && !purge && (search || first > 0 || age);
}

bool TrunoPurgeDropsFiltered(bool move, bool purge, bool search, int32_t first, bool age) {
    // A first index of 1 leaves no message out, so the test here is > 1, where TrunoBrowseFirst
    // already acts on > 0.
    return move && purge && (search || first > 1 || age);
}

// ---------------------------------------------------------------------------------------------
// Talk

size_t MsgTranscriptCut(const char* text, size_t length, size_t adding, size_t limit) {
    if (length + adding <= limit) return 0;
    if (adding >= limit) return length;
    // The cut must take at least need characters, so the search starts at the last of them. With
    // 60 characters, 50 to add and a limit of 100, need is 10; a line end at index 9 gives a cut
    // of 10, a later one cuts more.
    size_t need = length + adding - limit;
    for (size_t i = need > 0 ? need - 1 : 0; i < length; ++i)
        if (text[i] == '\n') return i + 1;
    return length;
}
