// Wildcard topic patterns: what matches, and the work a match takes, hostile patterns included.
#include <gtest/gtest.h>

#include <string>

#include "jxwtopic.h"

namespace {

std::string Repeat(const std::string& part, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i)
        out += part;
    return out;
}

struct Row {
    std::string pattern;
    JXWTopicSyntax syntax;
    std::string topic;
    bool matches;
};

TEST(JxWireTopic, PatternsMatchWholeTopicsByLevelsOrByCharacters) {
    const Row rows[] = {
        {"app/news", JXWTS_LEVELS, "app/news", true},
        {"app/news", JXWTS_LEVELS, "app/news/x", false},
        {"app/+", JXWTS_LEVELS, "app/news", true},
        {"app/+", JXWTS_LEVELS, "app", false},
        {"app/+", JXWTS_LEVELS, "app/a/b", false},
        {"app/#", JXWTS_LEVELS, "app", true},
        {"app/#", JXWTS_LEVELS, "app/a/b/c", true},
        {"#", JXWTS_LEVELS, "", true},
        {"#/x", JXWTS_LEVELS, "a/b/x", true},
        {"#/x", JXWTS_LEVELS, "a/x/b", false},
        {"a/#/b/#/c", JXWTS_LEVELS, "a/b/c", true},
        {"a/#/b/#/c", JXWTS_LEVELS, "a/x/b/y/z/c", true},
        {"a/#/b/#/c", JXWTS_LEVELS, "a/x/c/b", false},
        {"+/+", JXWTS_LEVELS, "a/b", true},
        {"+/+", JXWTS_LEVELS, "a", false},
        {"a*", JXWTS_LEVELS, "a*", true}, // no character wildcards among levels
        {"a*", JXWTS_LEVELS, "ab", false},
        {"ap*/ne?s", JXWTS_CHARS, "app/news", true},
        {"*", JXWTS_CHARS, "", true},
        {"*", JXWTS_CHARS, "any/thing", true},
        {"?", JXWTS_CHARS, "", false},
        {"a*b*c", JXWTS_CHARS, "abc", true},
        {"a*b*c", JXWTS_CHARS, "axxbyyc", true},
        {"a*b*c", JXWTS_CHARS, "acb", false},
        {"*ab*ab*", JXWTS_CHARS, "xabyab", true},
        {"*ab*ab*", JXWTS_CHARS, "xaby", false},
        {"*a?c*", JXWTS_CHARS, "zzabcz", true},
        {"**x**", JXWTS_CHARS, "x", true},
        {"x", JXWTS_CHARS, "X", false},
        {"", JXWTS_CHARS, "", true},
        {"", JXWTS_CHARS, "a", false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(JXWTopicPattern(r.pattern, r.syntax).Matches(r.topic), r.matches)
            << r.pattern << " against " << r.topic;
}

// Each hostile pattern is answered, by a loop and not by recursion, with work linear in the
// topic and the pattern: a bound on the steps taken, not on a clock.
TEST(JxWireTopic, HostilePatternsAreAnsweredInLinearWork) {
    const std::string as = Repeat("a", 10000);
    const std::string levels = Repeat("a/", 5000) + "a";
    const Row rows[] = {
        // Exponential for a matcher that tries every split at each wildcard.
        {Repeat("*a", 17) + "*b", JXWTS_CHARS, Repeat("a", 34), false},
        {Repeat("*a", 5000) + "*b", JXWTS_CHARS, as, false},
        {Repeat("*?", 5000), JXWTS_CHARS, as, true},
        {Repeat("*", 300000), JXWTS_CHARS, as, true},
        {Repeat("*", 300000) + "b", JXWTS_CHARS, as, false},
        {"*" + Repeat("a", 60) + "b*", JXWTS_CHARS, as, false},
        {"*" + Repeat("a?", 30) + "b*", JXWTS_CHARS, as, false},
        {Repeat("#/a/", 2500) + "b", JXWTS_LEVELS, levels, false},
        {Repeat("#/", 5000) + "#", JXWTS_LEVELS, levels, true},
        {Repeat("+/#/", 2500) + "b", JXWTS_LEVELS, levels, false},
        {"#/" + Repeat("a/", 60) + "b/#", JXWTS_LEVELS, levels, false},
    };
    for (const Row& r : rows) {
        uint64_t steps = 0;
        EXPECT_EQ(JXWTopicPattern(r.pattern, r.syntax).Matches(r.topic, &steps), r.matches)
            << r.pattern.substr(0, 40);
        EXPECT_LE(steps, 4 * (r.topic.size() + r.pattern.size())) << r.pattern.substr(0, 40);
    }
}

// A run of many symbols between two wildcards costs one machine word per 64 of them at each
// symbol of the topic, never the run's length times the topic's.
TEST(JxWireTopic, LongRunsBetweenWildcardsCostAWordPer64Symbols) {
    const std::string as = Repeat("a", 10000);
    for (const std::string& run : {Repeat("a", 4000) + "b", Repeat("a?", 2000) + "b"}) {
        uint64_t steps = 0;
        EXPECT_FALSE(JXWTopicPattern("*" + run + "*", JXWTS_CHARS).Matches(as, &steps));
        uint64_t words = (run.size() + 63) / 64;
        EXPECT_LE(steps, 4 * as.size() * words + run.size());
        EXPECT_TRUE(JXWTopicPattern("*" + run + "*", JXWTS_CHARS).Matches(as + run + "z"));
    }
}

} // namespace
