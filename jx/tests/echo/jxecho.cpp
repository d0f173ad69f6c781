// jxecho: a native TCP echo server for the round-trip benchmark, the far end a Win32 client under
// Wine talks to, as it talks to a native jxqmd. It listens on 127.0.0.1 at a port of the
// system's choosing, prints "JXECHO READY <port>", serves one connection (every byte sent back
// as it arrives, TCP_NODELAY as the queue manager's sockets) and ends when that connection
// closes, or when none comes within a minute.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

int main() {
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        std::perror("jxecho: cannot listen");
        return 1;
    }
    std::printf("JXECHO READY %d\n", ntohs(address.sin_port));
    std::fflush(stdout);
    pollfd waiting{listener, POLLIN, 0};
    if (poll(&waiting, 1, 60000) != 1) {
        std::fprintf(stderr, "jxecho: no connection within a minute\n");
        return 1;
    }
    int s = accept(listener, nullptr, nullptr);
    close(listener);
    if (s < 0) {
        std::perror("jxecho: accept");
        return 1;
    }
    int one = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    char buffer[65536];
    for (;;) {
        ssize_t n = recv(s, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        for (ssize_t sent = 0; sent < n;) {
            ssize_t k = send(s, buffer + sent, size_t(n - sent), MSG_NOSIGNAL);
            if (k <= 0) return 1;
            sent += k;
        }
    }
    close(s);
    return 0;
}
