// Fixed-width fields and splitting.
#include "jxwtext.h"

#include <cstring>

void JXWPad(char* out, size_t n, const std::string& text) {
    size_t k = text.size() < n ? text.size() : n;
    std::memcpy(out, text.data(), k);
    std::memset(out + k, ' ', n - k);
}

std::string JXWText(const char* p, size_t n) {
    size_t end = 0;
    while (end < n && p[end] != '\0')
        ++end;
    while (end > 0 && (p[end - 1] == ' ' || p[end - 1] == '\t'))
        --end;
    return std::string(p, end);
}

std::string JXWText(const std::string& text) {
    return JXWText(text.data(), text.size());
}

std::vector<std::string> JXWSplit(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? at : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return parts;
}
