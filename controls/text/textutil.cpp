// Text comparison and search, wildcard matching, printable copies and field trimming.
#include "textutil.h"

#include <cctype>
#include <cstring>

namespace {

inline unsigned char UtilxUpper(char c) {
    return static_cast<unsigned char>(toupper(static_cast<unsigned char>(c)));
}

template <bool NoCase> inline bool UtilxSame(char a, char b) {
    if constexpr (NoCase)
        return UtilxUpper(a) == UtilxUpper(b);
    else
        return a == b;
}

// Matches the whole counted text against the counted pattern. The pattern is walked once per
// attempt from the latest '*', so the work is bounded by text length x pattern length: no
// pattern, however many '*' it holds, can make it backtrack exponentially.
template <bool NoCase> int UtilxGlob(const char* text, int n, const char* pattern, int m) {
    int i = 0;
    int j = 0;
    int starAt = -1;  // pattern position of the latest '*'
    int starText = 0; // text position that '*' was last tried to end at
    while (i < n) {
        if (j < m && pattern[j] == '*') {
            starAt = j++;
            starText = i;
        } else if (j < m && (pattern[j] == '?' || UtilxSame<NoCase>(pattern[j], text[i]))) {
            i++;
            j++;
        } else if (starAt >= 0) {
            j = starAt + 1;
            i = ++starText;
        } else {
            return 0;
        }
    }
    while (j < m && pattern[j] == '*')
        j++;
    return j == m ? 1 : 0;
}

} // namespace

int UtilCompareCounted(const char* text, int length, const char* name) {
    if (length < 0) length = 0;
    for (int i = 0; i < length; i++) {
        auto t = static_cast<unsigned char>(text[i]);
        auto c = static_cast<unsigned char>(name[i]);
        // A name that ends inside the counted text is the smaller, even against a NUL byte.
        if (c == '\0') return 1;
        if (t != c) return t < c ? -1 : 1;
    }
    return name[length] == '\0' ? 0 : 1;
}

const char* UtilFindNoCase(const char* text, const char* pattern) {
    if (!text || !*text) return nullptr;
    if (!pattern || !*pattern) return text;
    for (const char* start = text; *start; start++) {
        const char* t = start;
        const char* p = pattern;
        while (*t && *p && UtilxUpper(*t) == UtilxUpper(*p)) {
            t++;
            p++;
        }
        if (!*p) return start;
        if (!*t) return nullptr;
    }
    return nullptr;
}

const void* UtilMemFind(int needleLength, const void* buffer, int bufferLength,
                        const void* needle) {
    if (needleLength <= 0 || bufferLength < needleLength || !buffer || !needle) return nullptr;
    const auto* b = static_cast<const unsigned char*>(buffer);
    const auto* first = static_cast<const unsigned char*>(needle);
    int lastStart = bufferLength - needleLength;
    for (int i = 0; i <= lastStart; i++) {
        const void* hit = memchr(b + i, *first, static_cast<size_t>(lastStart - i + 1));
        if (!hit) return nullptr;
        i = static_cast<int>(static_cast<const unsigned char*>(hit) - b);
        if (memcmp(b + i, first, static_cast<size_t>(needleLength)) == 0) return b + i;
    }
    return nullptr;
}

int UtilMatchWild(const char* text, int textLength, const char* pattern, int patternLength) {
    if (textLength < 0) textLength = 0;
    if (patternLength < 0) patternLength = 0;
    return UtilxGlob<false>(text, textLength, pattern, patternLength);
}

int UtilMatchWildNoCase(const char* text, int textLength, const char* pattern, int patternLength) {
    if (textLength < 0) textLength = 0;
    if (patternLength < 0) patternLength = 0;
    // A run of two or more '*' at the end of the pattern is only tried against a text that
    // still has a character left: match the rest with one '*' against all but the last
    // character, and give up at once when no character is left.
    int stars = 0;
    while (stars < patternLength && pattern[patternLength - 1 - stars] == '*')
        stars++;
    if (stars >= 2) {
        if (textLength == 0) return 0;
        return UtilxGlob<true>(text, textLength - 1, pattern, patternLength - stars + 1);
    }
    return UtilxGlob<true>(text, textLength, pattern, patternLength);
}

int UtilPrintableCopy(int count, const char* source, char* target) {
    int printable = 0;
    for (int i = 0; i < count; i++) {
        auto c = static_cast<unsigned char>(source[i]);
        if (c != 0 && isprint(c)) {
            target[i] = static_cast<char>(c);
            printable++;
        } else {
            target[i] = '.';
        }
    }
    return printable;
}

int UtilSignificantLength(int length, const char* field) {
    while (length > 0 && field[length - 1] == '\0')
        length--;
    return length > 0 ? length : 0;
}

int UtilTrimTrailing(int length, char* field) {
    while (length > 0) {
        char c = field[length - 1];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\0') break;
        field[--length] = '\0';
    }
    return length > 0 ? length : 0;
}

int UtilTrimBlanksBackslash(char* text, int length) {
    while (length > 0) {
        char c = text[length - 1];
        if (c != ' ' && c != '\\' && c != '\0') break;
        text[--length] = '\0';
    }
    return length > 0 ? length : 0;
}

char* UtilTrimBlanks(char* text) {
    size_t length = strlen(text);
    while (length > 0 && text[length - 1] == ' ')
        text[--length] = '\0';
    while (*text == ' ')
        text++;
    return text;
}
