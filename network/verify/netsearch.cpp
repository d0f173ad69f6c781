// The network window's search: qualifiers in angle brackets choose the object categories and
// the field kinds searched, the other words become wildcard patterns; the status line says what
// is searched. Pure logic over texts; the compiled search is a tracked block.
#include "netint.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "csmem.h"

namespace {

// The qualifier words, tried in this order; a group is the words that select the same code.
struct NetsQualifier {
    // Compared without regard to case, but shown as spelled here in the status line and the error
    // text.
    const char* word;
    uint8_t category; // 0: a field kind
    // Zero for a category word. Exactly one of the two codes is set, which is how the parser tells
    // them apart.
    uint8_t kind;
};
// Words with the same code must stay next to each other: the error text finds its groups by
// comparing neighbours. The first word of a group is the one shown in the status line.
constexpr NetsQualifier NetsQualifiers[] = {
    {"Channel", NSC_CHANNEL, 0},       {"c", NSC_CHANNEL, 0},
    {"chl", NSC_CHANNEL, 0},           {"Queue", NSC_QUEUE, 0},
    {"q", NSC_QUEUE, 0},               {"Process", NSC_PROCESS, 0},
    {"prc", NSC_PROCESS, 0},           {"Qmgr", NSC_QMGR, 0},
    {"m", NSC_QMGR, 0},                {"Namelist", NSC_NAMELIST, 0},
    {"nl", NSC_NAMELIST, 0},           {"Cluster", NSC_CLUSTER, 0},
    {"cl", NSC_CLUSTER, 0},            {"Topic", NSC_TOPIC, 0},
    {"t", NSC_TOPIC, 0},               {"Description", 0, NSK_DESCRIPTION},
    {"desc", 0, NSK_DESCRIPTION},      {"ds", 0, NSK_DESCRIPTION},
    {"Name", 0, NSK_NAME},             {"nm", 0, NSK_NAME},
    {"Application", 0, NSK_APPLICATION}, {"App", 0, NSK_APPLICATION},
    {"TopicStr", 0, NSK_TOPICSTR},     {"ts", 0, NSK_TOPICSTR},
    {"Reference", 0, NSK_REFERENCE},   {"ref", 0, NSK_REFERENCE},
};
constexpr int NETS_QUALIFIERS = sizeof(NetsQualifiers) / sizeof(NetsQualifiers[0]);
static_assert(NETS_QUALIFIERS == 26, "every qualifier word of the search");

bool NetsSameCode(const NetsQualifier& a, const NetsQualifier& b) {
    return a.category == b.category && a.kind == b.kind;
}

// The first word of the qualifier's group.
const char* NetsFirstWord(uint8_t category, uint8_t kind) {
    for (const NetsQualifier& q : NetsQualifiers)
        if (q.category == category && q.kind == kind) return q.word;
    return "";
}

// "Unrecognised Qualifier: " and the valid words by group: the first word, the others in
// brackets.
std::string NetsQualifierError() {
    std::string text = "Unrecognised Qualifier: ";
    for (int i = 0; i < NETS_QUALIFIERS; ++i) {
        // Not the first word of its group, so the inner loop has already written it in the
        // brackets.
        if (i > 0 && NetsSameCode(NetsQualifiers[i - 1], NetsQualifiers[i])) continue;
        if (i > 0) text += ",";
        text += NetsQualifiers[i].word;
        int j = i + 1;
        // A group of several words comes out as "Channel[c,chl]"; a single word would get no
        // brackets.
        if (j < NETS_QUALIFIERS && NetsSameCode(NetsQualifiers[j], NetsQualifiers[i])) {
            text += "[";
            for (; j < NETS_QUALIFIERS && NetsSameCode(NetsQualifiers[j], NetsQualifiers[i]); ++j) {
                if (j > i + 1) text += ",";
                text += NetsQualifiers[j].word;
            }
            text += "]";
        }
    }
    return text;
}

// Zero stands for the end of the text, so a last qualifier without its '>' still ends properly.
bool NetsEndsQualifier(char c) {
    return c == ',' || c == ' ' || c == '>' || c == 0;
}

// Keeps the codes in the order typed and each one once: "<q,queue>" gives a single category.
bool NetsAdd(uint8_t* codes, int32_t* count, uint8_t code) {
    for (int i = 0; i < *count; ++i)
        if (codes[i] == code) return true;
    if (*count >= NET_SEARCH_CODES) return true; // every code fits: the table has fewer
    codes[(*count)++] = code;
    return true;
}

// What the parse found: the categories, the kinds and the words (with their quoted flag).
struct NetsParsed {
    uint8_t categories[NET_SEARCH_CODES] = {};
    int32_t categoryCount = 0;
    uint8_t kinds[NET_SEARCH_CODES] = {};
    int32_t kindCount = 0;
    std::vector<std::pair<std::string, bool>> words;
};

// Reads the qualifiers between '<' and '>' (or the end) and blanks them out of the text.
bool NetsParseQualifiers(std::string* text, NetsParsed* parsed) {
    size_t at = 0;
    while ((at = text->find('<', at)) != std::string::npos) {
        // Without a '>' the qualifiers run to the end of the text, so in "<q abc" the word "abc"
        // is read as a qualifier and refused.
        size_t end = text->find('>', at + 1);
        size_t stop = end == std::string::npos ? text->size() : end;
        size_t p = at + 1;
        while (p < stop) {
            char c = (*text)[p];
            if (c == ' ' || c == ',') {
                ++p;
                continue;
            }
            bool matched = false;
            for (const NetsQualifier& q : NetsQualifiers) {
                size_t n = strlen(q.word);
                if (p + n > text->size()) continue;
                if (_strnicmp(text->c_str() + p, q.word, n) != 0) continue;
                char after = p + n < text->size() ? (*text)[p + n] : 0;
                // A table word that is only the start of the typed one doesn't count. For "<chl>"
                // the entry "c" fits the first letter but is followed by 'h', so the loop goes on
                // to "chl".
                if (!NetsEndsQualifier(after)) continue;
                if (q.category)
                    NetsAdd(parsed->categories, &parsed->categoryCount, q.category);
                else
                    NetsAdd(parsed->kinds, &parsed->kindCount, q.kind);
                p += n;
                matched = true;
                break;
            }
            // One unknown word fails the whole text; the codes gathered so far are dropped by the
            // caller.
            if (!matched) return false;
        }
        size_t last = end == std::string::npos ? text->size() : end + 1;
        // Blanked rather than erased, so the words on both sides stay apart: "ab<q>cd" gives "ab"
        // and "cd", not "abcd".
        for (size_t i = at; i < last; ++i)
            (*text)[i] = ' ';
        at = last;
    }
    return true;
}

// The words: blanks or commas between them; a word in double quotes is taken as it stands.
void NetsParseWords(const std::string& text, NetsParsed* parsed) {
    size_t p = 0;
    while (p < text.size()) {
        char c = text[p];
        if (c == ' ' || c == ',') {
            ++p;
            continue;
        }
        // A quote counts only at the start of a word; further in, it is an ordinary character and
        // blanks still split the word.
        if (c == '"') {
            // With no closing quote the word takes the rest of the text, blanks and commas
            // included.
            size_t close = text.find('"', p + 1);
            size_t end = close == std::string::npos ? text.size() : close;
            std::string word = text.substr(p + 1, end - p - 1);
            if (!word.empty()) parsed->words.push_back({word, true});
            p = close == std::string::npos ? text.size() : close + 1;
            continue;
        }
        size_t end = p;
        while (end < text.size() && text[end] != ' ' && text[end] != ',')
            ++end;
        parsed->words.push_back({text.substr(p, end - p), false});
        p = end;
    }
}

// A word as its pattern: cut to 255 characters, runs of '*' as one, with the wildcard search a
// '*' before and (unless it ends in one) after a word not in quotes.
std::string NetsPattern(const std::string& word, bool quoted, bool wildcard) {
    std::string raw = word;
    // "ab" becomes "*ab*". "*ab" becomes "**ab*" for a moment, and the loop below reduces it to
    // "*ab*".
    if (wildcard && !quoted) {
        raw = "*" + raw;
        if (raw.back() != '*') raw += "*";
    }
    std::string pattern;
    for (char c : raw) {
        if (c == '*' && !pattern.empty() && pattern.back() == '*') continue;
        pattern += c;
    }
    // The length must fit the single byte that precedes each pattern in the compiled search.
    // Cutting after the runs are reduced keeps repeated stars from using up the room.
    if (pattern.size() > NET_PATTERN_MAX) pattern.resize(NET_PATTERN_MAX);
    return pattern;
}

void NetsAppendStatus(std::string* text, const uint8_t* codes, int count, bool categories) {
    for (int i = 0; i < count; ++i) {
        if (i > 0) *text += ",";
        *text += categories ? NetsFirstWord(codes[i], 0) : NetsFirstWord(0, codes[i]);
    }
}

void NetsCopyText(const std::string& text, char* out, size_t size) {
    if (!out || size == 0) return;
    snprintf(out, size, "%s", text.c_str());
}

} // namespace

// On success the caller owns the block, which is released with CSFreeMem. NSR_OK with a null
// search means the search is off, and VerifySearchSelects then selects everything. Text that holds
// only qualifiers ends this way too.
int VerifySearchCompile(const char* text, bool wildcard, bool caseSensitive, NetSearch** search,
                        char* status, size_t statusSize) {
    *search = nullptr;
    NetsCopyText("", status, statusSize);
    std::string work(text ? text : "");
    if (work.size() > NET_SEARCH_TEXT) work.resize(NET_SEARCH_TEXT);
    NetsParsed parsed;
    if (!NetsParseQualifiers(&work, &parsed)) {
        NetsCopyText(NetsQualifierError(), status, statusSize);
        return NSR_QUALIFIER;
    }
    NetsParseWords(work, &parsed);
    if (parsed.words.empty()) return NSR_OK; // no word: the search is off
    std::vector<std::string> patterns;
    // One byte for the zero that ends the list, then a length byte and the characters of each
    // pattern: "*ab*" and "*c*" need 1 + 5 + 4 = 10.
    size_t bytes = 1;
    for (const auto& w : parsed.words) {
        std::string p = NetsPattern(w.first, w.second, wildcard);
        // A zero length byte marks the end of the list, so an empty pattern would hide those after
        // it.
        if (p.empty()) continue;
        patterns.push_back(p);
        bytes += 1 + p.size();
    }
    if (patterns.empty()) return NSR_OK;
    auto* s = static_cast<NetSearch*>(CSGetMem(sizeof(NetSearch) + bytes));
    if (!s) {
        NetsCopyText("Can't allocate storage", status, statusSize);
        return NSR_NO_STORAGE;
    }
    memset(s, 0, sizeof(NetSearch));
    s->categoryCount = parsed.categoryCount;
    memcpy(s->categories, parsed.categories, sizeof(s->categories));
    s->kindCount = parsed.kindCount;
    memcpy(s->kinds, parsed.kinds, sizeof(s->kinds));
    s->patternCount = static_cast<int32_t>(patterns.size());
    uint8_t* at = s->patterns;
    // Case sensitivity changes only this heading; the matching follows the matcher handed to
    // VerifySearchMatch.
    std::string line = caseSensitive ? "Search (c):" : "Search :";
    for (size_t i = 0; i < patterns.size(); ++i) {
        *at++ = static_cast<uint8_t>(patterns[i].size());
        memcpy(at, patterns[i].data(), patterns[i].size());
        at += patterns[i].size();
        if (i > 0) line += ",";
        line += patterns[i];
    }
    *at = 0;
    // With the wildcard search, "<q,desc> ab" reads "Search :*ab*    Objects: Queue    Field:
    // Description".
    if (s->categoryCount) {
        line += "    Objects: ";
        NetsAppendStatus(&line, s->categories, s->categoryCount, true);
    }
    if (s->kindCount) {
        line += "    Field: ";
        NetsAppendStatus(&line, s->kinds, s->kindCount, false);
    }
    NetsCopyText(line, status, statusSize);
    *search = s;
    return NSR_OK;
}

// True when one pattern fits the text; the patterns are alternatives. A negative length means
// zero-terminated text. Unlike in VerifySearchSelects, a null search matches nothing here.
bool VerifySearchMatch(const NetSearch* search, NetMatcher matcher, int kind, const char* text,
                       int length) {
    if (!search || !text) return false;
    // Without field kinds in the search, texts of every kind are tried.
    if (search->kindCount) {
        bool named = false;
        for (int i = 0; i < search->kindCount; ++i)
            named = named || search->kinds[i] == kind;
        if (!named) return false;
    }
    if (length < 0) length = static_cast<int>(strlen(text));
    // Empty text never matches, not even the pattern "*".
    if (length == 0) return false;
    const uint8_t* at = search->patterns;
    while (*at) {
        int n = *at;
        if (matcher(text, length, reinterpret_cast<const char*>(at + 1), n)) return true;
        // Steps over the length byte and the characters to the next length byte, or to the closing
        // zero.
        at += 1 + n;
    }
    return false;
}

// An object is selected when its category is among those asked for, or none was named, and at
// least one of its names matches. With a search on, an object without names is not selected.
bool VerifySearchSelects(const NetSearch* search, NetMatcher matcher, int category,
                         const NetSearchName* names, int count) {
    if (!search) return true;
    if (search->categoryCount) {
        bool named = false;
        for (int i = 0; i < search->categoryCount; ++i)
            named = named || search->categories[i] == category;
        if (!named) return false;
    }
    for (int i = 0; i < count; ++i)
        if (VerifySearchMatch(search, matcher, names[i].kind, names[i].text, names[i].length))
            return true;
    return false;
}
