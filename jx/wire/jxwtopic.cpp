// Wildcard topic patterns: the pattern is cut at its "any run" wildcards into a head, a tail and
// the runs between them. The head must begin the topic and the tail end it; each run in between
// is taken at its first occurrence after the one before, which never loses a match (a later
// occurrence leaves less room for the runs that follow). Runs are found by a bit-parallel scan,
// so no topic is read more than once per run and nothing recurses.
#include "jxwtopic.h"

namespace {

// Only a placeholder: Compile goes by the anyRun flags and cuts the pattern here, so this value
// never reaches a compiled run.
constexpr int JXWTP_ANY_RUN = -3; // a symbol of a pattern being compiled

// Position 70 is bit 6 of word 1.
bool JXWTestBit(const std::vector<uint64_t>& bits, size_t at) {
    return (bits[at / 64] >> (at % 64)) & 1u;
}

void JXWSetBit(std::vector<uint64_t>& bits, size_t at) {
    bits[at / 64] |= uint64_t(1) << (at % 64);
}

} // namespace

// Turns the pattern into symbols, with a parallel flag for each "any run" wildcard, and leaves the
// cutting to Compile. From there on both syntaxes are matched by the same code.
JXWTopicPattern::JXWTopicPattern(std::string_view pattern, JXWTopicSyntax syntax)
    : syntax_(syntax) {
    std::vector<int> symbols;
    std::vector<bool> anyRun;
    auto add = [&](int symbol, bool run) {
        symbols.push_back(symbol);
        anyRun.push_back(run);
    };
    if (syntax == JXWTS_CHARS) {
        for (char c : pattern) {
            if (c == '*')
                add(JXWTP_ANY_RUN, true);
            else
                add(c == '?' ? JXWTP_ONE : int(static_cast<unsigned char>(c)), false);
        }
    } else {
        size_t start = 0;
        for (;;) {
            size_t at = pattern.find('/', start);
            std::string_view level = pattern.substr(start, at == pattern.npos ? at : at - start);
            if (level == "#") {
                add(JXWTP_ANY_RUN, true);
            } else if (level == "+") {
                add(JXWTP_ONE, false);
            } else {
                // Each distinct level gets the next number, and a repeated one keeps its first:
                // "a/+/a" becomes 0, JXWTP_ONE, 0. An empty level, as before the slash in "/a", is
                // a literal like the others.
                auto [it, fresh] = levels_.emplace(std::string(level), int(levels_.size()));
                (void)fresh;
                add(it->second, false);
            }
            if (at == pattern.npos) break;
            start = at + 1;
        }
    }
    Compile(symbols, anyRun);
}

// Cuts the symbols into pieces at the wildcards: "ab*cd*ef" gives head "ab", one middle run "cd"
// and tail "ef". A pattern that begins or ends with a wildcard has an empty head or tail, which
// matches anywhere.
void JXWTopicPattern::Compile(const std::vector<int>& symbols, const std::vector<bool>& anyRun) {
    std::vector<std::vector<int>> pieces(1);
    for (size_t i = 0; i < symbols.size(); ++i) {
        if (anyRun[i]) {
            anyRun_ = true;
            // Wildcards side by side are one: an empty piece between them is dropped.
            if (!pieces.back().empty() || pieces.size() == 1) pieces.emplace_back();
        } else {
            pieces.back().push_back(symbols[i]);
        }
    }
    head_ = pieces.front();
    // Without a wildcard the head is the whole pattern, and Matches compares it with the topic at
    // full length.
    if (!anyRun_) return;
    tail_ = pieces.size() > 1 ? pieces.back() : std::vector<int>();
    for (size_t p = 1; p + 1 < pieces.size(); ++p) {
        if (pieces[p].empty()) continue;
        Run run;
        run.symbols = pieces[p];
        size_t k = run.symbols.size();
        run.words = (k + 63) / 64;
        run.one.assign(run.words, 0);
        for (size_t i = 0; i < k; ++i) {
            if (run.symbols[i] == JXWTP_ONE)
                JXWSetBit(run.one, i);
            else
                run.entries[run.symbols[i]].positions.push_back(uint32_t(i));
        }
        // A run of 100 symbols has 2 words, so a literal found there three times or more gets a
        // dense row, and one found once or twice keeps its list.
        for (auto& [symbol, entry] : run.entries) {
            if (entry.positions.size() <= run.words) continue;
            std::vector<uint64_t> row(run.words, 0);
            for (uint32_t at : entry.positions)
                JXWSetBit(row, at);
            // An offset is kept, not a pointer, because rows may move as it grows.
            entry.row = long(run.rows.size());
            run.rows.insert(run.rows.end(), row.begin(), row.end());
            entry.positions.clear();
        }
        middle_.push_back(std::move(run));
    }
}

// Cuts the topic exactly as the constructor cuts the pattern, so that the symbols line up one to
// one.
void JXWTopicPattern::Symbols(std::string_view topic, std::vector<int>* out) const {
    out->clear();
    if (syntax_ == JXWTS_CHARS) {
        for (char c : topic)
            out->push_back(int(static_cast<unsigned char>(c)));
        return;
    }
    size_t start = 0;
    for (;;) {
        size_t at = topic.find('/', start);
        std::string_view level = topic.substr(start, at == topic.npos ? at : at - start);
        auto it = levels_.find(std::string(level));
        // A level the pattern does not name can be matched only by "+" or "#".
        out->push_back(it == levels_.end() ? JXWTP_NONE : it->second);
        if (at == topic.npos) break;
        start = at + 1;
    }
}

// The caller must make sure that at + want.size() does not pass the end of text; nothing is
// checked here.
bool JXWTopicPattern::MatchesAt(const std::vector<int>& want, const std::vector<int>& text,
                                size_t at, uint64_t* steps) {
    if (steps) *steps += want.size();
    for (size_t i = 0; i < want.size(); ++i)
        if (want[i] != JXWTP_ONE && want[i] != text[at + i]) return false;
    return true;
}

// For the run "cd" in "xcd", the state is 0 after x, bit 0 after c and bit 1 after d. Bit k - 1 is
// then set, and the result is 3, one past the d.
size_t JXWTopicPattern::Find(const Run& run, const std::vector<int>& text, size_t from,
                             size_t limit, uint64_t* steps) {
    size_t k = run.symbols.size();
    // Returning 0 for "not found" is unambiguous: Compile drops empty runs, so a real end is at
    // least 1.
    if (limit < from || limit - from < k) return 0;
    std::vector<uint64_t> state(run.words, 0), shifted(run.words, 0);
    uint64_t work = 0;
    size_t found = 0;
    for (size_t i = from; i < limit && !found; ++i) {
        // shifted = state << 1 | 1: every partial match grows by this symbol, and one begins.
        uint64_t carry = 1;
        for (size_t w = 0; w < run.words; ++w) {
            shifted[w] = state[w] << 1 | carry;
            carry = state[w] >> 63;
        }
        // A partial match survives this symbol where the pattern has a one-symbol wildcard; the
        // entry below adds the positions where the symbol is the literal itself.
        for (size_t w = 0; w < run.words; ++w)
            state[w] = shifted[w] & run.one[w];
        work += run.words;
        auto e = run.entries.find(text[i]);
        if (e != run.entries.end()) {
            if (e->second.row >= 0) {
                const uint64_t* row = run.rows.data() + e->second.row;
                for (size_t w = 0; w < run.words; ++w)
                    state[w] |= shifted[w] & row[w];
                work += run.words;
            } else {
                for (uint32_t at : e->second.positions)
                    if (JXWTestBit(shifted, at)) JXWSetBit(state, at);
                work += e->second.positions.size();
            }
        }
        if (JXWTestBit(state, k - 1)) found = i + 1;
    }
    if (steps) *steps += work;
    return found;
}

// Checks the fixed ends first and then places the middle runs from left to right, each search
// starting where the last run ended.
bool JXWTopicPattern::Matches(std::string_view topic, uint64_t* steps) const {
    std::vector<int> text;
    Symbols(topic, &text);
    if (steps) *steps += text.size();
    size_t n = text.size();
    // A default-constructed pattern has an empty head and matches nothing, as even an empty topic
    // counts as one level.
    if (!anyRun_) return n == head_.size() && MatchesAt(head_, text, 0, steps);
    // Head and tail must not overlap: "ab*ba" does not match "aba", since 2 + 2 is more than 3. A
    // wildcard may stand for nothing, so "a/#" also matches "a".
    if (head_.size() + tail_.size() > n) return false;
    if (!MatchesAt(head_, text, 0, steps) || !MatchesAt(tail_, text, n - tail_.size(), steps))
        return false;
    // The middle runs must lie between head and tail. For "ab*cd*ef" on "abxcdyef" that is from 2
    // up to 6, and "cd" ends at 5.
    size_t at = head_.size(), limit = n - tail_.size();
    for (const Run& run : middle_) {
        at = Find(run, text, at, limit, steps);
        if (at == 0) return false;
    }
    return true;
}
