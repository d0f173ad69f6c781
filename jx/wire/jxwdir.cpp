// Reading and writing the directory file's lines, and the name rules shared by every party.
#include "jxwdir.h"
#include "jxwtext.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

// A plain decimal of at most the digits an int holds, with no sign, blank or radix prefix, and
// no value past INT_MAX: a number that would wrap is not a number of this file.
bool JXWParseInt(const std::string& text, int* value) {
    // Ten digits is the length of INT_MAX, and a value of ten digits cannot overflow the long long
    // below. "9999999999" gets through the loop and is refused by the INT_MAX test. Leading zeros
    // count as digits.
    if (text.empty() || text.size() > 10) return false;
    long long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v > INT_MAX) return false;
    *value = int(v);
    return true;
}

std::string JXWTrim(const std::string& text) {
    size_t a = text.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return std::string();
    size_t b = text.find_last_not_of(" \t\r\n");
    return text.substr(a, b - a + 1);
}

} // namespace

// Entries keep the order of the file, and a name listed twice gives two entries.
std::vector<JXWDirEntry> JXWParseDirectory(const std::string& text) {
    std::vector<JXWDirEntry> entries;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // Left in place, the '\r' would end up in the last column and make a six-column line fail
        // on its command level.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> cols = JXWSplit(line, '\t');
        // Six columns are required. The seventh, the flags, may be missing, and further ones are
        // ignored.
        if (cols.size() < 6) continue;
        JXWDirEntry e;
        e.qmName = cols[0];
        e.host = cols[1];
        // The numbers are parsed before the port range is tested, as || goes from left to right. A
        // pid, platform or level of 0 is accepted.
        if (!JXWValidQmName(e.qmName) || e.host.empty() || !JXWParseInt(cols[2], &e.port) ||
            !JXWParseInt(cols[3], &e.pid) || !JXWParseInt(cols[4], &e.platform) ||
            !JXWParseInt(cols[5], &e.cmdLevel) || e.port <= 0 || e.port > 65535)
            continue;
        if (cols.size() > 6) e.flags = cols[6];
        entries.push_back(e);
    }
    return entries;
}

std::vector<JXWDirEntry> JXWReadDirectory(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    // An unreadable file looks the same to the caller as an empty one.
    if (!f) return {};
    std::string text;
    char buffer[4096];
    size_t n;
    // The size is tested after each read, so reading stops at the first chunk that finds 1 MiB
    // already collected, and that chunk is dropped.
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && text.size() < (1u << 20))
        text.append(buffer, n);
    std::fclose(f);
    return JXWParseDirectory(text);
}

// Nothing is escaped, so host and flags must hold no tab or line break. The flags column is
// written even when empty.
std::string JXWFormatDirectory(const std::vector<JXWDirEntry>& entries) {
    std::string out;
    for (const JXWDirEntry& e : entries) {
        out += e.qmName + "\t" + e.host + "\t" + std::to_string(e.port) + "\t" +
               std::to_string(e.pid) + "\t" + std::to_string(e.platform) + "\t" +
               std::to_string(e.cmdLevel) + "\t" + e.flags + "\n";
    }
    return out;
}

bool JXWNameChar(char c) {
    // Explicit ranges keep the answer independent of the locale, which isalnum would not.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '/' || c == '%';
}

bool JXWValidName(const std::string& name, size_t maxLength) {
    if (name.empty() || name.size() > maxLength) return false;
    for (char c : name)
        if (!JXWNameChar(c)) return false;
    return true;
}

bool JXWValidQmName(const std::string& name) {
    return JXWValidName(name, JXW_QM_NAME_MAX);
}

// '%' is escaped although it is a name character; otherwise JXWUnescapeName could take a literal
// "%41" for "A". "A B%" becomes "A%20B%25".
std::string JXWEscapeName(const std::string& name) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (char c : name) {
        if (JXWNameChar(c) && c != '%') {
            out += c;
        } else {
            // A char may be negative, and shifting it directly would give an index outside digits.
            unsigned char b = static_cast<unsigned char>(c);
            out += '%';
            out += digits[b >> 4];
            out += digits[b & 15];
        }
    }
    return out;
}

std::string JXWUnescapeName(const std::string& word) {
    auto hex = [](char c) {
        return c >= '0' && c <= '9'   ? c - '0'
               : c >= 'A' && c <= 'F' ? c - 'A' + 10
               : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                      : -1;
    };
    std::string out;
    for (size_t i = 0; i < word.size(); ++i) {
        // Both digits must lie inside the word, so "%4" at its end stays as it is.
        if (word[i] == '%' && i + 2 < word.size() && hex(word[i + 1]) >= 0 &&
            hex(word[i + 2]) >= 0) {
            // "%2F" gives 2 * 16 + 15 = 47, which is '/'. The result is not decoded again: "%2541"
            // becomes "%41".
            out += char(hex(word[i + 1]) * 16 + hex(word[i + 2]));
            i += 2;
        } else {
            out += word[i];
        }
    }
    return out;
}

// Escaping '%' as well keeps different names apart on disk: "A/B" becomes "A%2FB", while a name
// "A%2FB" becomes "A%252FB".
std::string JXWDiskName(const std::string& name) {
    std::string out;
    for (char c : name) {
        if (c == '/')
            out += "%2F";
        else if (c == '%')
            out += "%25";
        else
            out += c;
    }
    return out;
}

// host and port are set only on success.
bool JXWParseConnName(const std::string& text, std::string* host, int* port) {
    std::string t = JXWTrim(text);
    if (t.empty()) return false;
    size_t open = t.find('(');
    if (open == std::string::npos) {
        if (t.find_first_of(") \t") != std::string::npos) return false;
        *host = t;
        *port = JXW_DEFAULT_PORT;
        return true;
    }
    // The bracket must close at the very end, and a host must come before it.
    if (t.back() != ')' || open == 0) return false;
    std::string h = JXWTrim(t.substr(0, open));
    // Takes what lies between the brackets: for "qmhost(17401)" open is 6 and the size 13, so 5
    // characters from position 7. Blanks around the number are dropped.
    std::string p = JXWTrim(t.substr(open + 1, t.size() - open - 2));
    int value = 0;
    if (h.empty() || !JXWParseInt(p, &value) || value <= 0 || value > 65535) return false;
    *host = h;
    *port = value;
    return true;
}
