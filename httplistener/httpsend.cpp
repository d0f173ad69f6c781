// Answers sent whole or not at all: the bytes of an answer are built in one buffer, and when
// the storage for them cannot be had a fixed head stands in, so that the client's later
// requests are never held up behind one that was lost.
#include "httpsend.h"

#include <new>

const char HttpNoStorageHead[] =
    "HTTP/1.1 500 Internal Server Error\r\nContent-Length:0\r\nCache-Control:no-cache\r\n\r\n";

void HttpSendAnswer(CcxClient* client, const std::function<std::string()>& build,
                    HttpSender send) {
    std::string bytes;
    try {
        bytes = build();
    } catch (const std::bad_alloc&) {
        // Nothing of this answer went out: the fixed head answers it in its place.
        if (send(client, HttpNoStorageHead, sizeof(HttpNoStorageHead) - 1) != 0)
            client->flags |= CCX_CLOSE_AFTER;
        return;
    }
    // Part of the answer may be out when the rest could not be kept: only closing is clean.
    if (!bytes.empty() && send(client, bytes.data(), bytes.size()) != 0)
        client->flags |= CCX_CLOSE_AFTER;
}
