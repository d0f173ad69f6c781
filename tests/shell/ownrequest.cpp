// The tests' requests of the system's own commands and the text of their replies.
#include "ownrequest.h"

#include <cstring>

namespace {

// Nine 4-byte words, 9 * 4 = 36; the first parameter starts right after them.
constexpr int32_t HEADER = 36;

void Word(std::string* out, int32_t v) {
    out->append(reinterpret_cast<const char*>(&v), 4);
}

// Copies the bytes out, so p need not be aligned for an int32_t.
int32_t At(const char* p) {
    int32_t v;
    memcpy(&v, p, 4);
    return v;
}

} // namespace

std::string BuildOwnRequest(int32_t command, const std::vector<RequestParm>& parms) {
    std::string body;
    for (const RequestParm& p : parms) {
        if (p.type == 3) {
            Word(&body, 3);
            Word(&body, 16);
            Word(&body, p.id);
            Word(&body, p.value);
        } else if (p.type == 4) {
            // Rounds up to a whole number of words: 5 characters take 8 bytes, 8 stay 8, none take
            // 0.
            int32_t padded = static_cast<int32_t>((p.text.size() + 3) / 4 * 4);
            Word(&body, 4);
            // The size counts the five words before the text and its padding; the unpadded length
            // goes in the fifth word.
            Word(&body, 20 + padded);
            Word(&body, p.id);
            Word(&body, 0);
            Word(&body, static_cast<int32_t>(p.text.size()));
            body += p.text + std::string(static_cast<size_t>(padded) - p.text.size(), ' ');
        } else {
            // Any type other than 3 and 4 is written as a list.
            Word(&body, 5);
            Word(&body, 16 + 4 * static_cast<int32_t>(p.list.size()));
            Word(&body, p.id);
            Word(&body, static_cast<int32_t>(p.list.size()));
            for (int32_t v : p.list)
                Word(&body, v);
        }
    }
    std::string header;
    // The second word is the header's own length, the last the number of parameters that follow.
    for (int32_t v : {1, HEADER, 1, command, 1, 1, 0, 0, static_cast<int32_t>(parms.size())})
        Word(&header, v);
    return header + body;
}

std::string OwnReplyText(const void* reply, int32_t length) {
    if (length < HEADER) return "<short>";
    const char* p = static_cast<const char*>(reply);
    std::string out = std::to_string(At(p + 24)) + " " + std::to_string(At(p + 28));
    int32_t count = At(p + 32);
    p += HEADER;
    length -= HEADER;
    for (int32_t i = 0; i < count && length >= 12; i++) {
        int32_t type = At(p), size = At(p + 4), id = At(p + 8);
        // A size below 12 could leave p where it is or move it back; one above length would carry
        // it past the reply.
        if (size < 12 || size > length) break;
        out += " " + std::to_string(id) + "=";
        if (type == 3) {
            out += std::to_string(At(p + 12));
        } else if (type == 4 || type == 1001) {
            int32_t n = At(p + 16);
            // A count that is negative or exceeds the parameter's size gives an empty text.
            std::string s(p + 20, static_cast<size_t>(n < 0 || n > size - 20 ? 0 : n));
            while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
                s.pop_back();
            // The limit applies after trimming, but the number shown is the untrimmed count.
            out += s.size() > 80 ? "<" + std::to_string(n) + " bytes>" : "'" + s + "'";
        } else if (type == 5) {
            out += "[";
            // The size also bounds the list: with size 24, a count of 5 still prints two values.
            for (int32_t k = 0; k < At(p + 12) && 16 + 4 * k < size; k++)
                out += (k ? "," : "") + std::to_string(At(p + 16 + 4 * k));
            out += "]";
        } else {
            out += "?";
        }
        p += size;
        length -= size;
    }
    return out;
}

// Tests the sixth header word; a reply too short for a header is not the last.
bool OwnReplyLast(const void* reply, int32_t length) {
    return length >= HEADER && At(static_cast<const char*>(reply) + 20) == 1;
}
