// The filter tokenizer: tokens of the current text, named filters included by "$name" on a
// bounded stack of sources, and the error's place for highlighting.
#include <cstring>

#include "filtint.h"

namespace {

// Turns filter text into tokens, one for each successful call of FilterNextToken. FilterPushSource
// puts the outermost text on the stack; a "$name" pushes the named filter's text the same way, and
// at its end reading goes back to the text that included it, so the caller sees one unbroken
// stream. Each source keeps its own read position and the place of its last token. The first error
// stops the stream, and FilterSourcePath and FilterErrorRange work out from the sources where it
// lies.
constexpr int kFiltxHeader = 16;
// Charged for each open source on top of its name's length. The outermost text brings the total to
// 16 + 21 = 37, an include of "abc" to 61, and its end back to 37.
constexpr int kFiltxEntry = 21;
// Quotes and '$' are not among these, so they do not end a word: ab"c is read as one token.
constexpr char kFiltxOperators[] = "()!|&<>-+*/=,#?:;{}";

bool FiltxBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool FiltxOperator(char c) {
    // strchr also finds the terminating zero of the list, so a zero character has to be excluded
    // first.
    return c != 0 && strchr(kFiltxOperators, c) != nullptr;
}
bool FiltxDelimiter(char c) {
    return FiltxBlank(c) || FiltxOperator(c);
}
// Decides whether two operator characters are read as one token: ">==" gives ">=" and then "=".
bool FiltxTwoCharacter(char first, char second) {
    static const char* const pairs[] = {"<>", "!=", ">=", "<=", "==", ":=", "&&", "||"};
    for (const char* pair : pairs)
        if (pair[0] == first && pair[1] == second) return true;
    return false;
}

char FiltxEscape(char c) {
    switch (c) {
    case 'a':
        return '\a';
    case 'b':
        return '\b';
    case 'f':
        return '\f';
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    case 'v':
        return '\v';
    default:
        return c; // quotes, backslash and any other character stand for themselves
    }
}

// The source stays in the vector, just marked inactive, so the indexes kept in tokens, parents and
// errorSource remain valid, and PCFNewFilter can still list the included names after compiling.
// The amount given back must equal what FilterPushSource charged.
void FiltxPop(FilterTokenizer* t) {
    FilterSource& s = t->sources[t->current];
    s.active = false;
    t->bytesInUse -= kFiltxEntry + static_cast<int>(s.name.size());
    t->current = s.parent;
}

} // namespace

// Keeps the first error only, as later ones are often its consequences. The range belongs to the
// source the token came from, not to the outermost text.
void FilterSetError(FilterTokenizer* t, const FilterToken& at, const std::string& text) {
    if (!t->error.empty()) return;
    t->error = text;
    t->errorSource = at.source;
    t->errorStart = at.start;
    t->errorEnd = at.end;
}

int FilterPushSource(FilterTokenizer* t, const std::string& name, const std::string& text) {
    // No bytes in use means a fresh tokenizer, so this is where an old error is cleared.
    if (t->bytesInUse == 0) {
        t->bytesInUse = kFiltxHeader;
        t->error.clear();
        t->errorSource = -1;
    }
    int needed = kFiltxEntry + static_cast<int>(name.size());
    if (t->bytesInUse + needed > FILTER_TOKENIZER_AREA) {
        // There is no token here to give the error a place; FilterNextToken sets it again with the
        // range of the "$name".
        if (t->error.empty()) t->error = "Too many levels of nesing in filter expressions";
        return 4;
    }
    FilterSource s;
    s.parent = t->current;
    s.name = name;
    s.text = text;
    s.active = true;
    if (t->current >= 0) {
        const FilterSource& parent = t->sources[t->current];
        // At this moment the parent's last token is the "$name" itself, so its range records where
        // the include stands.
        s.includeStart = parent.tokenStart;
        s.includeEnd = parent.tokenEnd;
    }
    // This may move the whole vector, so references to a source taken before the call are no
    // longer valid.
    t->sources.push_back(std::move(s));
    t->current = static_cast<int>(t->sources.size()) - 1;
    t->bytesInUse += needed;
    return 0;
}

// Returns 0 with a token, and 1 at the end of the outermost text or on an error; a non-empty
// t->error tells the two apart.
int FilterNextToken(FilterToken* token, FilterTokenizer* t) {
    token->text[0] = 0;
    token->length = 0;
    token->quoted = token->op = false;
    if (!t->error.empty()) return 1;
    for (;;) {
        if (t->current < 0) return 1;
        FilterSource& s = t->sources[t->current];
        const std::string& text = s.text;
        // A reference, so moving p moves the source's own position, and a parent goes on where it
        // stopped after an include ends.
        size_t& p = s.position;
        while (p < text.size() && FiltxBlank(text[p]))
            p++;
        // Tested before the operators, otherwise a comment would be read as two '/' tokens. The
        // newline is left for the blank skipping above.
        if (p + 1 < text.size() && text[p] == '/' && text[p + 1] == '/') {
            while (p < text.size() && text[p] != '\n')
                p++;
            continue;
        }
        if (p >= text.size()) {
            if (s.parent < 0) {
                // The end of the outermost text: its last "token" is empty, at the end.
                s.tokenStart = s.tokenEnd = text.size();
                token->source = t->current;
                token->start = token->end = text.size();
                return 1;
            }
            FiltxPop(t);
            continue;
        }
        token->source = t->current;
        token->start = s.tokenStart = p;
        char c = text[p];
        if (c == '$') {
            size_t q = p + 1;
            while (q < text.size() && !FiltxDelimiter(text[q]))
                q++;
            std::string name = text.substr(p + 1, q - p - 1);
            // The position moves past the "$name" before the push; otherwise the parent would read
            // the same include again on return.
            p = q;
            token->end = s.tokenEnd = q;
            snprintf(token->text, sizeof(token->text), "%.*s", FILTER_TOKEN_MAX,
                     text.substr(token->start, q - token->start).c_str());
            // The outermost text has the empty name, so a bare "$" would otherwise read as
            // including itself.
            if (name.empty()) {
                FilterSetError(t, *token, "Expected filter name after '$'");
                return 1;
            }
            // Only the chain of open sources is searched, so a filter may be included twice in a
            // row, but not from within itself.
            for (int i = t->current; i >= 0; i = t->sources[i].parent) {
                if (t->sources[i].name == name) {
                    FilterSetError(t, *token,
                                   "Circular filter dependancy on filter '" + name + "'");
                    return 1;
                }
            }
            std::string included;
            if (!t->library || !t->library->Find(name, &included)) {
                FilterSetError(t, *token, "Global Filter '" + name + "' not found");
                return 1;
            }
            if (FilterPushSource(t, name, included)) {
                // FilterSetError keeps an existing error, so the one without a place must go
                // first.
                t->error.clear();
                FilterSetError(t, *token, "Too many levels of nesing in filter expressions");
                return 1;
            }
            // Starts over with the included text and fetches the source anew, since the push may
            // have moved the one s refers to.
            continue;
        }
        if (FiltxOperator(c)) {
            token->op = true;
            token->text[0] = c;
            token->length = 1;
            p++;
            if (p < text.size() && FiltxTwoCharacter(c, text[p])) {
                token->text[1] = text[p++];
                token->length = 2;
            }
            token->text[token->length] = 0;
            token->end = s.tokenEnd = p;
            return 0;
        }
        if (c == '"' || c == '\'') {
            // A string is read whole to its closing quote (or the end of the text), however
            // long, so its rest is never taken for program text; a string longer than a value
            // can hold is refused rather than cut.
            token->quoted = true;
            std::string content;
            size_t q = p + 1;
            while (q < text.size() && text[q] != c) {
                // A backslash that is the last character of the text has nothing to escape and is
                // kept as it is.
                if (text[q] == '\\' && q + 1 < text.size()) {
                    content += FiltxEscape(text[q + 1]);
                    q += 2;
                } else {
                    content += text[q++];
                }
            }
            p = q < text.size() ? q + 1 : q;
            token->end = s.tokenEnd = p;
            // The length is measured after escapes are resolved, so \n counts as one character.
            // This check also bounds the copy below.
            if (content.size() > static_cast<size_t>(FILTER_STRING_MAX)) {
                FilterSetError(t, *token, "String longer than 200 characters");
                return 1;
            }
            memcpy(token->text, content.data(), content.size());
            token->text[content.size()] = 0;
            token->length = static_cast<int>(content.size());
            return 0;
        }
        size_t q = p;
        // The first character is no delimiter here, so at least one is taken and reading always
        // advances. The limit keeps the copy within the token's text.
        while (q < text.size() && !FiltxDelimiter(text[q]) &&
               q - p < static_cast<size_t>(FILTER_TOKEN_MAX))
            q++;
        token->length = static_cast<int>(q - p);
        memcpy(token->text, text.data() + p, q - p);
        token->text[token->length] = 0;
        p = q;
        token->end = s.tokenEnd = q;
        return 0;
    }
}

// Built from the error's source outwards: an error in b, included by a, gives "a/b". The outermost
// text has no name and is left out; an error there gives an empty path.
std::string FilterSourcePath(const FilterTokenizer* t) {
    std::string path;
    for (int i = t->errorSource; i >= 0; i = t->sources[i].parent) {
        const std::string& name = t->sources[i].name;
        if (name.empty()) continue;
        path = path.empty() ? name : name + "/" + path;
    }
    return path;
}

// Returns 1 if the range can be selected. With outermost set it climbs the includes, each time
// taking the place of the "$name": for an error inside abc, the text "x & $abc" gives 4 to 8.
int FilterErrorRange(const FilterTokenizer* t, bool outermost, size_t* start, size_t* end) {
    int source = t->errorSource;
    if (source < 0 || source >= static_cast<int>(t->sources.size())) return 0;
    size_t from = t->errorStart, to = t->errorEnd;
    if (outermost) {
        while (t->sources[source].parent >= 0) {
            from = t->sources[source].includeStart;
            to = t->sources[source].includeEnd;
            source = t->sources[source].parent;
        }
    }
    *start = from;
    *end = to;
    return from <= to && to <= t->sources[source].text.size() ? 1 : 0;
}

// Returns the message to show, or null for a usable name. The tests for blanks and operators are
// the tokenizer's own, so a name that passes is read back whole after a '$'.
const char* FilterCheckName(const std::string& name) {
    if (name.empty()) return "Please enter a name for this filter";
    for (char c : name)
        if (FiltxBlank(c)) return "Sorry, filter names should not contain blank characters";
    // A "$name" reference ends at the first operator character, so a name holding one could
    // never be included (or would include another filter).
    for (char c : name)
        if (FiltxOperator(c) || c == '"' || c == '\'' || c == '$')
            return "Sorry, filter names should not contain operator characters, quotes or '$'";
    if (name.size() > 99) return "Sorry, filter names should be at most 99 characters";
    return nullptr;
}
