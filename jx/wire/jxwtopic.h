// Topic strings and the wildcard patterns that subscriptions match them with, for the queue
// manager's publish/subscribe and its queued broker. A match takes time linear in the topic
// (times one machine word per 64 symbols of the longest run between two "any run" wildcards),
// with no recursion, whatever the pattern holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The longest topic string, subscription pattern or publication topic the queue manager takes.
constexpr size_t JXW_MAX_TOPIC = 10240;

enum JXWTopicSyntax : int {
    JXWTS_LEVELS = 0, // '/'-separated levels: a level "#" is any number of levels, "+" one level
    JXWTS_CHARS = 1,  // characters: '*' is any run of characters, '?' one character
};

class JXWTopicPattern {
  public:
    JXWTopicPattern() = default;
    JXWTopicPattern(std::string_view pattern, JXWTopicSyntax syntax);

    // True when topic matches the whole pattern. steps, when given, is increased by the work
    // done (symbols compared and mask words combined), so that a test can bound it.
    bool Matches(std::string_view topic, uint64_t* steps = nullptr) const;

  private:
    // A symbol of the pattern: a literal (a character, or the number of a distinct level) or
    // JXWTP_ONE, any one symbol. JXWTP_NONE is a symbol of a topic that no literal names.
    static constexpr int JXWTP_ONE = -1;
    static constexpr int JXWTP_NONE = -2;

    // A run of symbols between two "any run" wildcards, found in a topic by a bit-parallel scan
    // (bit i of the state: the first i+1 symbols match the topic ending here).
    struct Run {
        std::vector<int> symbols;
        size_t words = 0;          // 64-bit words of a state
        std::vector<uint64_t> one; // the positions of JXWTP_ONE
        // Per literal: its positions, as a dense mask (rows) when it occurs more often than
        // there are words, else as a list, so that a step costs O(words) either way.
        struct Entry {
            long row = -1; // offset into rows, or -1 for the list
            std::vector<uint32_t> positions;
        };
        std::unordered_map<int, Entry> entries;
        std::vector<uint64_t> rows;
    };

    void Compile(const std::vector<int>& symbols, const std::vector<bool>& anyRun);
    void Symbols(std::string_view topic, std::vector<int>* out) const;
    static bool MatchesAt(const std::vector<int>& want, const std::vector<int>& text, size_t at,
                          uint64_t* steps);
    // The end (one past) of the first occurrence of run in text[from, limit), or 0.
    static size_t Find(const Run& run, const std::vector<int>& text, size_t from, size_t limit,
                       uint64_t* steps);

    JXWTopicSyntax syntax_ = JXWTS_LEVELS;
    std::unordered_map<std::string, int> levels_; // JXWTS_LEVELS: literal level -> symbol
    bool anyRun_ = false;                         // at least one "any run" wildcard
    std::vector<int> head_, tail_;                // before the first and after the last one
    std::vector<Run> middle_;                     // the runs between them, in order
};
