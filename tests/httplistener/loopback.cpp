// Loopback sockets of the web listener's tests.
#include "loopback.h"

#include <gtest/gtest.h>

// Picks an unused port and returns only its number: the socket is closed first, so nothing
// reserves the port until the caller binds it. LoopbackConnect does not start Winsock itself, so
// it relies on this or another call having done so.
uint16_t LoopbackFreePort() {
    static bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    EXPECT_TRUE(started);
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = inet_addr("127.0.0.1");
    bind(s, reinterpret_cast<sockaddr*>(&at), sizeof(at));
    int size = sizeof(at);
    // The bind left sin_port at 0, so the number the system chose has to be read back.
    getsockname(s, reinterpret_cast<sockaddr*>(&at), &size);
    closesocket(s);
    return ntohs(at.sin_port);
}

SOCKET LoopbackConnect(uint16_t port, const char* from) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    if (from) {
        sockaddr_in own{};
        own.sin_family = AF_INET;
        own.sin_addr.s_addr = inet_addr(from);
        // Port 0 here fixes only the source address; the system still picks the local port.
        if (bind(s, reinterpret_cast<sockaddr*>(&own), sizeof(own))) {
            closesocket(s);
            return INVALID_SOCKET;
        }
    }
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = inet_addr("127.0.0.1");
    if (connect(s, reinterpret_cast<sockaddr*>(&at), sizeof(at))) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    DWORD timeout = 20000;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout));
    BOOL on = TRUE;
    // Without Nagle's delay, small sends go out at once.
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof(on));
    return s;
}
