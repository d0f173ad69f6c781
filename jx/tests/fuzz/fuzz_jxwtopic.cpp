// Topic patterns and topics as subscribers and publishers may give them: the matcher answers
// as a plain table-filling matcher does, in work bounded by the topic's and the pattern's
// length. The first byte picks the syntax and where the pattern ends.
#include "jxwtopic.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::string> JXFSplit(const std::string& text, bool levels) {
    std::vector<std::string> out;
    if (!levels) {
        for (char c : text)
            out.emplace_back(1, c);
        return out;
    }
    size_t start = 0;
    for (;;) {
        size_t at = text.find('/', start);
        out.push_back(text.substr(start, at == std::string::npos ? at : at - start));
        if (at == std::string::npos) return out;
        start = at + 1;
    }
}

// The reference: can pattern[i..] match topic[j..]? by a table, from the ends.
bool JXFReference(const std::string& pattern, const std::string& topic, bool levels) {
    std::vector<std::string> p = JXFSplit(pattern, levels), t = JXFSplit(topic, levels);
    const std::string any = levels ? "#" : "*", one = levels ? "+" : "?";
    std::vector<std::vector<char>> m(p.size() + 1, std::vector<char>(t.size() + 1, 0));
    m[p.size()][t.size()] = 1;
    for (size_t i = p.size(); i-- > 0;)
        for (size_t j = t.size() + 1; j-- > 0;) {
            if (p[i] == any)
                m[i][j] = m[i + 1][j] || (j < t.size() && m[i][j + 1]);
            else
                m[i][j] = j < t.size() && (p[i] == one || p[i] == t[j]) && m[i + 1][j + 1];
        }
    return m[0][0];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 600) return 0;
    bool levels = data[0] & 1;
    const char* body = reinterpret_cast<const char*>(data + 2);
    size_t length = size - 2, split = size_t(data[1]) % (length + 1);
    std::string pattern(body, split), topic(body + split, length - split);
    JXWTopicPattern compiled(pattern, levels ? JXWTS_LEVELS : JXWTS_CHARS);
    uint64_t steps = 0;
    bool got = compiled.Matches(topic, &steps);
    if (got != JXFReference(pattern, topic, levels)) std::abort();
    // At most one 64-bit word per 64 pattern symbols at each topic symbol, and a few more.
    uint64_t words = pattern.size() / 64 + 1;
    if (steps > 4 * (topic.size() + pattern.size() + 1) * words) std::abort();
    return 0;
}
