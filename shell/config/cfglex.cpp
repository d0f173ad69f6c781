// The configuration lexer: tokens, typed values and the problem list of a reading session.
#include "cfglex.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "csmem.h"

int CfgLineNumber = 1;

namespace {

// The problem session (GUI thread: every configuration file is read there).
// The section and key are copied: a reader names them from buffers of its own, which may be
// gone or hold the next token by the time a problem is noted.
constexpr size_t CFGX_NAME_SIZE = 64;
// A section tag is at most this long, its colon included.
constexpr int CFGX_TAG_MAX = 4;
struct CfgxSpan {
    int first, last; // the lines a quoted string began and ended on
};
struct CfgxProblems {
    char fileName[MAX_PATH];
    char section[CFGX_NAME_SIZE]; // empty: none
    char key[CFGX_NAME_SIZE];
    int count;
    int notices; // of the count: what was read whole and is only told (CfgNotice)
    char texts[CFG_PROBLEMS_KEPT][CFG_PROBLEM_TEXT];
    bool held;      // ended by CfgProblemsHold: the next session of the file goes on with it
    bool runOnTold; // a quoted value running into a section was reported (once: every later
                    // quote then pairs wrongly, and each would say the same)
    // The sections the text holds and those not read (CfgCheckSections), and the line after
    // which the first one not read stands.
    int sections, sectionsLost, lostAfter;
    // What the lexer met in this pass: the lines that began a section tag, and the quoted
    // strings that ran over several lines.
    std::vector<int> tagLines;
    std::vector<CfgxSpan> spans;
};
CfgxProblems CfgxSession;

void CfgxNoteV(int line, const char* format, va_list args) {
    int i = CfgxSession.count++;
    if (i >= CFG_PROBLEMS_KEPT) return;
    char* text = CfgxSession.texts[i];
    int n = snprintf(text, CFG_PROBLEM_TEXT, "line %d", line);
    if (CfgxSession.section[0] && n < CFG_PROBLEM_TEXT)
        n += snprintf(text + n, CFG_PROBLEM_TEXT - n, ", %s", CfgxSession.section);
    if (CfgxSession.key[0] && n < CFG_PROBLEM_TEXT)
        n += snprintf(text + n, CFG_PROBLEM_TEXT - n, ", key '%s'", CfgxSession.key);
    if (n < CFG_PROBLEM_TEXT) n += snprintf(text + n, CFG_PROBLEM_TEXT - n, ": ");
    if (n < CFG_PROBLEM_TEXT) vsnprintf(text + n, CFG_PROBLEM_TEXT - n, format, args);
}

// A problem noted at a line of its own (where what went wrong began).
__attribute__((format(printf, 2, 3))) void CfgxNoteAt(int line, const char* format, ...) {
    va_list args;
    va_start(args, format);
    CfgxNoteV(line, format, args);
    va_end(args);
}

// The characters that end a word (besides ':', which ends it and belongs to it).
bool CfgxEndsWord(int c) {
    return c == EOF || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ';' || c == '#' ||
           c == '"' || c == '=' || c == '(' || c == ')' || c == '[' || c == ']' || c == ',';
}

// Follows the characters of a line from its start and tells when they begin a section tag:
// blanks, then two or three word characters and a colon (every tag of these files has two at
// least, so that a line of a quoted value that begins with a drive, "C:\...", is none).
struct CfgxTagStart {
    bool open = true; // still at the line's start or inside its first word
    int length = 0;
    char tag[CFGX_TAG_MAX + 1] = "";
    // Takes the line's next character; true when it completes a tag.
    bool Take(int c) {
        if (!open) return false;
        if (length == 0 && (c == ' ' || c == '\t')) return false;
        if (c == ':' && length >= 2) {
            tag[length] = ':';
            tag[length + 1] = '\0';
            open = false;
            return true;
        }
        if (CfgxEndsWord(c) || c == ':' || length == CFGX_TAG_MAX - 1) {
            open = false;
            return false;
        }
        tag[length++] = static_cast<char>(c);
        return false;
    }
};

int CfgxGet(FILE* in) {
    int c = getc(in);
    if (c == '\n') CfgLineNumber++;
    return c;
}

bool CfgxIsPunct(int c) {
    return c == '=' || c == '(' || c == ')' || c == '[' || c == ']' || c == ',';
}

// Notes that a quoted string began on one line and ended on another (or at the end of input).
void CfgxNoteSpan(int startLine) {
    if (CfgLineNumber > startLine) CfgxSession.spans.push_back({startLine, CfgLineNumber});
}

// A quoted value may run over several lines, but one that runs on into a line that begins a
// section has most likely lost its closing quote: said once, at the line where it began.
void CfgxRunOn(int startLine, const CfgxTagStart& line) {
    if (CfgxSession.runOnTold) return;
    CfgxSession.runOnTold = true;
    CfgxNoteAt(startLine,
               "a quoted value begun here runs on into the section '%s' of line %d; its closing "
               "quote may be missing",
               line.tag, CfgLineNumber);
}

// Reads a quoted string after its opening quote. Returns the length stored.
int CfgxReadString(ConfigToken* token, FILE* in, int skip) {
    int n = 0;
    int total = 0;
    int startLine = CfgLineNumber;
    bool closed = false;
    CfgxTagStart line;
    line.open = false; // the string's own line began before it
    for (;;) {
        int c = CfgxGet(in);
        if (c == '"') {
            closed = true;
            break;
        }
        // Every character as the file holds it, the tilde of an escape included.
        auto follow = [&](int raw) {
            // Skip mode passes over parts read properly elsewhere or dropped: no problems.
            if (line.Take(raw) && !skip) CfgxRunOn(startLine, line);
            if (raw == '\n') line = CfgxTagStart();
        };
        follow(c);
        if (c == '~') {
            c = CfgxGet(in); // the next character is literal, a quote included
            follow(c);
        }
        if (c == EOF) break;
        total++;
        if (!skip && n < CFG_TOKEN_MAX) token->text[n++] = static_cast<char>(c);
    }
    CfgxNoteSpan(startLine);
    if (!closed && !skip)
        CfgxNoteAt(startLine, "a quoted string begun on line %d has no closing quote", startLine);
    if (skip) {
        // In skip mode a string that the input ends inside reads as the end of input.
        if (!closed) return 0;
        token->text[0] = '!';
        token->text[1] = '\0';
        return 1;
    }
    token->text[n] = '\0';
    if (total > n) {
        token->quoted |= CFG_CUT;
        CfgProblem("a quoted string of %d characters was cut to %d", total, n);
    }
    return n;
}

int CfgxReadWord(ConfigToken* token, FILE* in, int first, int skip) {
    int n = 0;
    token->text[n++] = static_cast<char>(first);
    if (first != ':') {
        for (;;) {
            if (n == CFG_TOKEN_MAX) {
                token->quoted |= CFG_CUT;
                if (!skip) CfgProblem("a word longer than %d characters was split", CFG_TOKEN_MAX);
                break;
            }
            int c = CfgxGet(in);
            if (c == EOF || c == ' ' || c == '\t' || c == '\r' || c == '\n') break;
            if (c == ';' || c == '#' || c == '"' || CfgxIsPunct(c)) {
                ungetc(c, in);
                break;
            }
            token->text[n++] = static_cast<char>(c);
            if (c == ':') break;
        }
    }
    token->text[n] = '\0';
    return n;
}

// Reads the value token of a key: one token, or the one after an unquoted "=".
int CfgxValue(ConfigToken* token, FILE* in) {
    ReadToken(token, in, 0);
    if (CfgIsPunct(token, '=')) ReadToken(token, in, 0);
    return token->length;
}

// Parses a decimal integer with optional sign; 0 when there are no digits. Notes values that
// are not wholly a number or do not fit in 32 bits.
int32_t CfgxDecimal(const ConfigToken* token) {
    const char* p = token->text;
    char* end = nullptr;
    errno = 0;
    long long v = strtoll(p, &end, 10);
    if (end == p) {
        CfgProblem("'%.40s' is not a number", p);
        return 0;
    }
    if (*end != '\0') CfgProblem("'%.40s' is not a number; %lld was taken", p, v);
    if (errno == ERANGE || v > INT32_MAX || v < INT32_MIN) {
        CfgProblem("'%.40s' is out of range", p);
        v = v < 0 ? INT32_MIN : INT32_MAX;
    }
    return static_cast<int32_t>(v);
}

bool CfgxLooksNumeric(const ConfigToken* token) {
    if (token->quoted) return token->length > 0;
    const char* p = token->text;
    if (*p == '+' || *p == '-') p++;
    return isdigit(static_cast<unsigned char>(*p)) != 0;
}

// A section tag where a value was expected: the value is missing.
int CfgxMissing(const ConfigToken* token) {
    if (!CfgIsTag(token)) return 0;
    CfgProblem("the value is missing before '%s'", token->text);
    return CFG_PENDING;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Tokens

int ReadToken(ConfigToken* token, FILE* in, int skipStrings) {
    token->quoted = 0;
    token->text[0] = '\0';
    token->length = 0;
    bool comment = false;
    for (;;) {
        int c = CfgxGet(in);
        if (c == EOF) return 0;
        if (c == '\r' || c == '\n') {
            comment = false;
            continue;
        }
        if (comment || c == ' ' || c == '\t') continue;
        if (c == ';' || c == '#') {
            comment = true;
            continue;
        }
        if (c == '"') {
            token->quoted = CFG_QUOTED;
            token->length = CfgxReadString(token, in, skipStrings);
        } else if (CfgxIsPunct(c)) {
            token->text[0] = static_cast<char>(c);
            token->text[1] = '\0';
            token->length = 1;
        } else {
            int line = CfgLineNumber; // a word never runs over a line end
            token->length = CfgxReadWord(token, in, c, skipStrings);
            if (CfgIsTag(token)) CfgxSession.tagLines.push_back(line);
        }
        return token->length;
    }
}

bool CfgIsPunct(const ConfigToken* token, char c) {
    return !token->quoted && token->length == 1 && token->text[0] == c;
}

bool CfgIsTag(const ConfigToken* token) {
    return !token->quoted && token->length >= 2 && token->text[token->length - 1] == ':';
}

bool CfgIsTagOf(const ConfigToken* token, const char* tag) {
    return !token->quoted && strcmp(token->text, tag) == 0;
}

bool CfgIsWord(const ConfigToken* token, const char* word) {
    return !token->quoted && strcmp(token->text, word) == 0;
}

void CfgSkipToTag(ConfigToken* token, FILE* in) {
    while ((token->length > 0 || (token->quoted & CFG_QUOTED)) && !CfgIsTag(token))
        ReadToken(token, in, 0);
}

bool CfgNextInSection(ConfigToken* token, FILE* in, bool* pending) {
    if (!*pending) ReadToken(token, in, 0);
    *pending = false;
    if (token->length == 0 && !(token->quoted & CFG_QUOTED)) return false;
    return !CfgIsTag(token);
}

bool CfgTokenNumber(const ConfigToken* token, long* value) {
    if (token->quoted || token->length == 0) return false;
    char* end = nullptr;
    errno = 0;
    long v = strtol(token->text, &end, 10);
    if (end == token->text || *end != '\0' || errno == ERANGE) return false;
    *value = v;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Typed readers

int CfgReadValueToken(ConfigToken* token, FILE* in) {
    CfgxValue(token, in);
    return CfgxMissing(token);
}

void CfgCopyCut(char* target, int capacity, const char* text, int length, const char* what) {
    int n = length < capacity - 1 ? length : capacity - 1;
    if (n < 0) n = 0;
    memcpy(target, text, n);
    target[n] = '\0';
    if (length > n) CfgProblem("the %s of %d characters was cut to %d", what, length, n);
}

int ReadIntValue(ConfigToken* token, FILE* in, int32_t* target) {
    if (CfgxValue(token, in) == 0) return 0;
    if (int pending = CfgxMissing(token)) return pending;
    *target = CfgxDecimal(token);
    return 0;
}

int ReadShortValue(ConfigToken* token, FILE* in, int16_t* target) {
    int32_t value = *target;
    int rc = ReadIntValue(token, in, &value);
    *target = static_cast<int16_t>(value);
    return rc;
}

int ReadHexValue(ConfigToken* token, FILE* in, uint32_t* target) {
    if (CfgxValue(token, in) == 0) return 0;
    if (int pending = CfgxMissing(token)) return pending;
    const char* p = token->text;
    char* end = nullptr;
    errno = 0;
    unsigned long long v = strtoull(p, &end, 16);
    if (end == p || *end != '\0' || *p == '-') CfgProblem("'%.40s' is not a hexadecimal number", p);
    if (errno == ERANGE || v > UINT32_MAX) {
        CfgProblem("'%.40s' is out of range", p);
        v = UINT32_MAX;
    }
    *target = static_cast<uint32_t>(v);
    return 0;
}

int ReadRectValue(ConfigToken* token, FILE* in, int32_t* x, int32_t* y, int32_t* cx, int32_t* cy) {
    int32_t* targets[4] = {x, y, cx, cy};
    ReadToken(token, in, 0);
    bool first = true;
    for (int i = 0; i < 4; i++) {
        if (!first || CfgIsPunct(token, '=')) ReadToken(token, in, 0);
        first = false;
        if (token->length == 0) return 0;
        if (!CfgxLooksNumeric(token)) {
            CfgProblem("only %d of the four numbers are given", i);
            return CFG_PENDING;
        }
        *targets[i] = CfgxDecimal(token);
    }
    return 0;
}

int ReadStringValue(char* target, int capacity, FILE* in, ConfigToken* token) {
    if (CfgxValue(token, in) == 0) {
        if (capacity > 0) target[0] = '\0';
        return 0;
    }
    if (int pending = CfgxMissing(token)) return pending;
    CfgCopyCut(target, capacity, token->text, token->length, "value");
    return 0;
}

int ReadNewString(FILE* in, ConfigToken* token, char** target) {
    if (CfgxValue(token, in) == 0) return 0;
    if (int pending = CfgxMissing(token)) return pending;
    char* copy = static_cast<char*>(CSGetMem(token->length + 1));
    if (copy)
        memcpy(copy, token->text, token->length + 1);
    else
        CfgProblem("no storage for a value of %d characters", token->length);
    if (*target) CSFreeMem(*target);
    *target = copy;
    return 0;
}

int ReadPooledString(ConfigToken* token, FILE* in, CSString* target) {
    if (int pending = CfgReadValueToken(token, in)) return pending;
    CSString old = *target;
    *target = CSStrIntern(token->length, token->text);
    CSStrRelease(old);
    return 0;
}

int ReadFontValue(ConfigToken* token, FILE* in, FontSpec* target) {
    if (CfgxValue(token, in) == 0) return 0;
    if (int pending = CfgxMissing(token)) return pending;
    char* text = token->text;
    char* slash1 = strchr(text, '/');
    char* slash2 = slash1 ? strchr(slash1 + 1, '/') : nullptr;
    int faceLength = slash1 ? static_cast<int>(slash1 - text) : token->length;
    CfgCopyCut(target->faceName, sizeof(target->faceName), text, faceLength, "font face");
    if (slash1) {
        const char* style = slash1 + 1;
        int styleLength =
            slash2 ? static_cast<int>(slash2 - style) : static_cast<int>(strlen(style));
        CfgCopyCut(target->style, sizeof(target->style), style, styleLength, "font style");
    }
    if (slash2) {
        if (strchr(slash2 + 1, 'u')) target->underline = 1;
        if (strchr(slash2 + 1, 's')) target->strikeout = 1;
    }
    return 0;
}

int ReadLongString(FILE* in, char** text, int* capacity, int freeReplaced) {
    int c;
    do {
        c = CfgxGet(in);
    } while (c == ' ' || c == '\t' || c == '\r' || c == '\n');
    // Only the block that was taken here, or one the caller lets go, is ever freed.
    char* block = *text;
    bool owned = block && freeReplaced;
    int size = block ? *capacity : 0;
    if (c != '"') {
        if (c != EOF) ungetc(c, in);
        if (owned) CSFreeMem(block);
        *text = nullptr;
        return -1;
    }
    if (!block) {
        size = 100;
        block = static_cast<char*>(CSGetMem(size));
        owned = true;
        if (!block) {
            *text = nullptr;
            return -1;
        }
    }
    int n = 0;
    int startLine = CfgLineNumber;
    for (;;) {
        c = CfgxGet(in);
        if (c == '"') break;
        if (c == '~') c = CfgxGet(in);
        if (c == EOF) {
            CfgxNoteAt(startLine, "a quoted string begun on line %d has no closing quote",
                       startLine);
            break;
        }
        if (n >= size - 10) {
            // Doubling keeps a long text from being copied once per hundred characters.
            int grown = size < INT_MAX / 2 ? size * 2 : INT_MAX;
            char* bigger = grown > size ? static_cast<char*>(CSGetMem(grown)) : nullptr;
            if (!bigger) {
                if (owned) CSFreeMem(block);
                *text = nullptr;
                CfgProblem("no storage for a quoted string of %d characters", n);
                return -1;
            }
            memcpy(bigger, block, n);
            if (owned) CSFreeMem(block);
            block = bigger;
            size = grown;
            owned = true;
        }
        block[n++] = static_cast<char>(c);
    }
    CfgxNoteSpan(startLine);
    block[n] = '\0';
    *text = block;
    *capacity = size;
    return n;
}

// ---------------------------------------------------------------------------------------------
// Writers

void WriteQuotedString(int length, const char* text, FILE* out) {
    size_t n = 0;
    if (text) {
        if (length < 0) {
            n = strlen(text);
            while (n > 0 && text[n - 1] == ' ')
                n--;
        } else {
            while (n < static_cast<size_t>(length) && text[n])
                n++;
        }
    }
    putc('"', out);
    for (size_t i = 0; i < n; i++) {
        if (text[i] == '"' || text[i] == '~') putc('~', out);
        putc(text[i], out);
    }
    putc('"', out);
}

bool CfgIsWordText(int length, const char* text) {
    if (length <= 0) return false;
    for (int i = 0; i < length; i++)
        if (!text[i] || strchr(" \t;#\"=()[],:~", text[i]) ||
            static_cast<unsigned char>(text[i]) <= ' ')
            return false;
    return true;
}

void WriteWordOrQuoted(int length, const char* text, FILE* out) {
    if (CfgIsWordText(length, text))
        fwrite(text, 1, static_cast<size_t>(length), out);
    else
        WriteQuotedString(length, text, out);
}

void WriteStringKey(int length, const char* text, FILE* out, const char* prefix) {
    if (!text || !text[0] || length == 0 || strcmp(text, " ") == 0) return;
    fputs(prefix, out);
    // Every character, trailing blanks included (a length of -1 would drop them).
    WriteQuotedString(length < 0 ? static_cast<int>(strlen(text)) : length, text, out);
    putc('\n', out);
}

void CfgFontText(const FontSpec* font, char* text) {
    size_t n = strnlen(font->faceName, sizeof(font->faceName));
    memcpy(text, font->faceName, n);
    bool effects = font->underline || font->strikeout;
    size_t styleLength = strnlen(font->style, sizeof(font->style));
    if (styleLength || effects) {
        text[n++] = '/';
        memcpy(text + n, font->style, styleLength);
        n += styleLength;
    }
    if (effects) {
        text[n++] = '/';
        if (font->underline) text[n++] = 'u';
        if (font->strikeout) text[n++] = 's';
    }
    text[n] = '\0';
}

void WriteFontKey(FILE* out, const FontSpec* font, const char* prefix) {
    if (!font->faceName[0]) return;
    char text[CFG_FONT_TEXT];
    CfgFontText(font, text);
    fputs(prefix, out);
    // Every character: a face or style that ends in blanks reads back as it was.
    WriteQuotedString(static_cast<int>(strlen(text)), text, out);
    putc('\n', out);
}

// ---------------------------------------------------------------------------------------------
// Problems

void CfgProblemsBegin(const char* fileName) {
    const char* name = fileName ? fileName : "";
    bool goOn = CfgxSession.held && strcmp(CfgxSession.fileName, name) == 0;
    if (!goOn) {
        CfgxSession.count = 0;
        CfgxSession.notices = 0;
        CfgxSession.runOnTold = false;
        CfgxSession.sections = CfgxSession.sectionsLost = CfgxSession.lostAfter = 0;
    }
    CfgxSession.held = false;
    CfgxSession.tagLines.clear();
    CfgxSession.spans.clear();
    CfgxSession.section[0] = '\0';
    CfgxSession.key[0] = '\0';
    CfgCopyCut(CfgxSession.fileName, sizeof(CfgxSession.fileName), name,
               static_cast<int>(strlen(name)), "file name");
    CfgLineNumber = 1;
}

void CfgSetSection(const char* section) {
    snprintf(CfgxSession.section, sizeof(CfgxSession.section), "%s", section ? section : "");
    CfgxSession.key[0] = '\0';
}

void CfgSetKey(const char* key) {
    snprintf(CfgxSession.key, sizeof(CfgxSession.key), "%s", key ? key : "");
}

void CfgProblem(const char* format, ...) {
    va_list args;
    va_start(args, format);
    CfgxNoteV(CfgLineNumber, format, args);
    va_end(args);
}

void CfgNotice(const char* format, ...) {
    va_list args;
    va_start(args, format);
    CfgxNoteV(CfgLineNumber, format, args);
    va_end(args);
    CfgxSession.notices++;
}

int CfgProblemCount() {
    return CfgxSession.count;
}

const char* CfgProblemText(int i) {
    if (i < 0 || i >= CfgxSession.count || i >= CFG_PROBLEMS_KEPT) return nullptr;
    return CfgxSession.texts[i];
}

void CfgCheckSections(FILE* in, int fromLine) {
    if (!in || fseek(in, 0, SEEK_SET) != 0) return;
    std::vector<int>& read = CfgxSession.tagLines;
    std::sort(read.begin(), read.end());
    int line = 1, sections = 0, lost = 0, firstLost = 0;
    CfgxTagStart start;
    for (int c = getc(in);; c = getc(in)) {
        if (line >= fromLine && start.Take(c)) {
            sections++;
            if (!std::binary_search(read.begin(), read.end(), line)) {
                if (!lost) firstLost = line;
                lost++;
            }
        }
        if (c == EOF) break;
        if (c == '\n') {
            line++;
            start = CfgxTagStart();
        }
    }
    CfgxSession.sections += sections;
    CfgxSession.sectionsLost += lost;
    if (!lost || CfgxSession.lostAfter) return;
    // Where the loss began: the quoted string that swallowed the first section not read, or
    // else the last section read before it.
    int after = fromLine - 1;
    for (const CfgxSpan& span : CfgxSession.spans)
        if (span.first < firstLost && span.last >= firstLost) {
            after = span.first;
            break;
        }
    if (after == fromLine - 1)
        for (int l : read)
            if (l < firstLost && l > after) after = l;
    CfgxSession.lostAfter = after;
}

int CfgSectionsLost() {
    return CfgxSession.sectionsLost;
}

bool CfgProblemsFound() {
    return CfgxSession.count > CfgxSession.notices || CfgxSession.sectionsLost > 0;
}

void CfgLostSectionsText(char* text, size_t size) {
    if (!size) return;
    text[0] = '\0';
    const CfgxProblems& s = CfgxSession;
    if (!s.sectionsLost) return;
    if (s.lostAfter > 0)
        snprintf(text, size, "%d of %d sections after line %d were not read", s.sectionsLost,
                 s.sections, s.lostAfter);
    else
        snprintf(text, size, "%d of %d sections were not read", s.sectionsLost, s.sections);
}

void CfgProblemsHold() {
    CfgxSession.held = true;
    CfgxSession.section[0] = '\0';
    CfgxSession.key[0] = '\0';
}

int CfgProblemsEnd(HWND owner) {
    int count = CfgxSession.count;
    int found = count + (CfgxSession.sectionsLost > 0 ? 1 : 0);
    CfgxSession.held = false;
    CfgxSession.section[0] = '\0';
    CfgxSession.key[0] = '\0';
    if (found == 0) return 0;
    constexpr int size = MAX_PATH + 100 + CFG_PROBLEMS_KEPT * (CFG_PROBLEM_TEXT + 2) + 160;
    char* text = static_cast<char*>(CSGetMem(size));
    if (!text) return found;
    int n =
        snprintf(text, size, "Problems reading file '%s' (what was read before each is kept):\n",
                 CfgxSession.fileName);
    int kept = count < CFG_PROBLEMS_KEPT ? count : CFG_PROBLEMS_KEPT;
    for (int i = 0; i < kept && n < size; i++)
        n += snprintf(text + n, size - n, "\n%s", CfgxSession.texts[i]);
    if (count > kept && n < size)
        n += snprintf(text + n, size - n, "\n... and %d more", count - kept);
    char lost[120];
    CfgLostSectionsText(lost, sizeof(lost));
    if (lost[0] && n < size) snprintf(text + n, size - n, count ? "\n\n%s." : "\n%s.", lost);
    MessageBoxA(owner, text, "Operation Error", MB_OK | MB_ICONWARNING);
    CSFreeMem(text);
    return found;
}

void CfgReadSectionText(FILE* in, ConfigToken* token, std::string* text) {
    text->clear();
    for (;;) {
        ReadToken(token, in, 0);
        if (token->length == 0 && !(token->quoted & CFG_QUOTED)) break;
        if (CfgIsTag(token)) break;
        // A word of NUL bytes alone holds nothing a writer could write.
        bool quoted = (token->quoted & CFG_QUOTED) != 0;
        if (!quoted && !token->text[0]) continue;
        if (!text->empty()) *text += ' ';
        if (!quoted) {
            *text += token->text;
            continue;
        }
        *text += '"';
        for (const char* c = token->text; *c; c++) {
            if (*c == '"' || *c == '~') *text += '~';
            *text += *c;
        }
        *text += '"';
    }
}
