// A peer of a queue manager that speaks frames by hand: a connection from a loopback address
// of its choosing (127.0.0.N, so that one test can be several peers), its introduction, frames
// whose header announces more than follows, and what the queue manager answered.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "jxwire.h"
#include "jxwproto.h"
#include "jxwsock.h"

// Connects to 127.0.0.1:port from the address from; JXW_NO_SOCK when that fails.
inline JXWSock JxtConnectFrom(int port, const char* from = "127.0.0.1") {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return JXW_NO_SOCK;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        close(s);
        return JXW_NO_SOCK;
    }
    return JXWSock(s);
}

// What came back: the reply's operation and reason, or op -1 when nothing came within the
// time (or the connection closed first).
struct JxtAnswer {
    int op = -1;
    int reason = -1;
    std::string text;
};

inline JxtAnswer JxtAnswerOf(JXWSock sock, int ms = 10000) {
    JXWAssembler assembler;
    std::vector<uint8_t> reply;
    JxtAnswer a;
    if (JXWReadFrame(sock, &assembler, &reply, ms, ms) != JXWS_OK) return a;
    JXWReader r(reply.data(), reply.size());
    a.op = r.Header().op;
    int32_t reason = -1;
    r.GetI32Or(JXWT_REASON, 0, &reason);
    a.reason = reason;
    r.GetStringOr(JXWT_TEXT, "", &a.text, 4096);
    return a;
}

// Whether the queue manager closes the connection within ms (having sent nothing more).
inline bool JxtClosedBy(JXWSock sock, int ms = 10000) {
    JXWAssembler assembler;
    std::vector<uint8_t> frame;
    return JXWReadFrame(sock, &assembler, &frame, ms, ms) == JXWS_CLOSED;
}

inline bool JxtSend(JXWSock sock, JXWBuilder& b) {
    const std::vector<uint8_t>& frame = b.Finish();
    return JXWSendAll(sock, frame.data(), frame.size()) == JXWS_OK;
}

// Sends the peer's introduction as a tool, with the admin token when one is given.
inline bool JxtSendHello(JXWSock sock, const std::vector<uint8_t>* token = nullptr) {
    JXWBuilder b(JXWOP_HELLO, 1);
    b.AddI32(JXWT_VERSION, int32_t(JXW_VERSION));
    b.AddI32(JXWT_BINDING, JXWB_TOOL);
    b.AddString(JXWT_APPL_NAME, "jxtpeer");
    if (token) b.AddBytes(JXWT_ADMIN_TOKEN, token->data(), token->size());
    return JxtSend(sock, b);
}

// Introduces the peer as a tool, with the admin token when one is given; the reason answered.
inline int JxtHello(JXWSock sock, const std::vector<uint8_t>* token = nullptr) {
    if (!JxtSendHello(sock, token)) return -1;
    JxtAnswer a = JxtAnswerOf(sock);
    return a.op == (JXWOP_HELLO | JXW_REPLY) ? a.reason : -1;
}

// Connects as a client does (HELLO, then CONN without credentials); the reason answered.
inline int JxtConnect(JXWSock sock) {
    if (JxtHello(sock) != 0) return -1;
    JXWBuilder b(JXWOP_CONN, 2);
    if (!JxtSend(sock, b)) return -1;
    JxtAnswer a = JxtAnswerOf(sock);
    return a.op == (JXWOP_CONN | JXW_REPLY) ? a.reason : -1;
}

// The header of a frame of length bytes (a status inquiry, which any connection may send)
// whose body is one data field taking the rest.
inline std::vector<uint8_t> JxtBigFrameHead(uint32_t length) {
    std::vector<uint8_t> head(JXW_HEADER_SIZE + JXW_FIELD_HEADER, 0);
    std::copy(JXW_MAGIC, JXW_MAGIC + 4, head.begin());
    JXWPutU32(head.data() + 4, length);
    JXWPutU32(head.data() + 8, 9);
    JXWPutU16(head.data() + 12, JXWOP_STAT);
    JXWPutU16(head.data() + 16, JXWT_DATA);
    JXWPutU32(head.data() + 20, length - uint32_t(head.size()));
    return head;
}

// Sends bytes of a frame's body (zeros), in pieces; false when the queue manager stopped
// taking them (it closed the connection).
inline bool JxtSendBody(JXWSock sock, size_t bytes) {
    static const std::vector<uint8_t> piece(1 << 20, 0);
    while (bytes > 0) {
        size_t n = bytes < piece.size() ? bytes : piece.size();
        if (JXWSendAll(sock, piece.data(), n) != JXWS_OK) return false;
        bytes -= n;
    }
    return true;
}
