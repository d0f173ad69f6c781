// The talk line on the wire, built and read back.
#include "talkline.h"

#include <cstring>

// A null text counts as empty and gives 2; "abc" gives 5. At 399 characters or more, out is filled
// to its last byte.
int32_t TalkLineBuild(const char* text, char out[TALK_LINE_SIZE]) {
    size_t n = text ? strnlen(text, TALK_TEXT_LIMIT) : 0;
    out[0] = TALK_LINE_MARK;
    if (n) memcpy(out + 1, text, n);
    out[n + 1] = '\0';
    return static_cast<int32_t>(n + 2);
}

int32_t TalkLineRead(const void* data, int32_t length, char out[TALK_TEXT_LIMIT + 1]) {
    out[0] = '\0';
    const auto* bytes = static_cast<const char*>(data);
    if (!bytes || length < 1 || bytes[0] != TALK_LINE_MARK) return -1;
    // A lone quote leaves no room, so strnlen reads nothing and the result is 0, an empty line
    // rather than -1.
    size_t room = static_cast<size_t>(length) - 1;
    if (room > TALK_TEXT_LIMIT) room = TALK_TEXT_LIMIT;
    size_t n = strnlen(bytes + 1, room);
    memcpy(out, bytes + 1, n);
    out[n] = '\0';
    return static_cast<int32_t>(n);
}
