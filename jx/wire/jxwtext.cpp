// Fixed-width fields, splitting and hex digits.
#include "jxwtext.h"

#include "jxconst.h"

#include <cstring>

// The field gets no terminating NUL: "ABC" in a field of 8 is followed by five blanks, and a text
// of 8 or more fills it.
void JXWPad(char* out, size_t n, const std::string& text) {
    size_t k = text.size() < n ? text.size() : n;
    std::memcpy(out, text.data(), k);
    std::memset(out + k, ' ', n - k);
}

// The NUL is looked for first and blanks are trimmed back from there, so bytes behind a NUL never
// count. Leading blanks stay, and an all-blank field gives an empty string. The field needs no
// NUL.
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
        // "a,,b" gives "a", "" and "b", and a separator at the end gives a last empty part.
        parts.push_back(text.substr(start, at == std::string::npos ? at : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return parts;
}

std::string JXWHex(const void* data, size_t n) {
    static const char digits[] = "0123456789ABCDEF";
    // The bytes are read as unsigned, since a negative char would index outside digits.
    const unsigned char* b = static_cast<const unsigned char*>(data);
    std::string out;
    out.reserve(2 * n);
    for (size_t i = 0; i < n; ++i) {
        out += digits[b[i] >> 4];
        out += digits[b[i] & 15];
    }
    return out;
}

// bytes is written only on success, so a bad string leaves it unchanged. An empty string is valid
// and gives no bytes.
bool JXWUnhex(const std::string& hex, std::string* bytes) {
    auto nibble = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    if (hex.size() % 2) return false;
    std::string out;
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out += char(hi * 16 + lo);
    }
    *bytes = out;
    return true;
}

// The rows are searched in the order of jxconst.def, so when two names of a family share a value
// the first one wins.
std::string JXWConstName(int family, long long value) {
    static const JXConstRow rows[] = {
#define JXC JXC_AS_ROW
#include "jxconst.def"
#undef JXC
    };
    if (family >= 0 && family < JXFAM_COUNT) {
        std::string prefix = JXConstFamilyTable[family].prefix;
        for (const JXConstRow& row : rows)
            if (row.family == family && row.value == value) {
                std::string name = row.name;
                // A name that does not begin with the family's prefix is returned whole.
                return name.rfind(prefix, 0) == 0 ? name.substr(prefix.size()) : name;
            }
    }
    return std::to_string(value);
}
