// Socket helpers over Winsock (Windows) or BSD sockets (everywhere else).
#include "jxwsock.h"

#include <chrono>
#include <cstring>
#include <mutex>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
using JXWSockLen = int;
#else
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
using JXWSockLen = socklen_t;
#endif

namespace {

#ifdef _WIN32
using JXWRawSock = SOCKET;
JXWRawSock JXWRaw(JXWSock s) {
    return JXWRawSock(s);
}
bool JXWIsInvalid(JXWRawSock s) {
    return s == INVALID_SOCKET;
}
int JXWPoll(WSAPOLLFD* fds, ULONG n, int timeoutMs) {
    return WSAPoll(fds, n, timeoutMs);
}
using JXWPollFd = WSAPOLLFD;
// Reads the thread's last socket error, so it must be called straight after the failing call,
// before another socket call can replace that error.
bool JXWWouldBlock() {
    int e = WSAGetLastError();
    return e == WSAEWOULDBLOCK || e == WSAEINPROGRESS;
}
void JXWSetBlocking(JXWRawSock s, bool blocking) {
    u_long nb = blocking ? 0 : 1;
    ioctlsocket(s, FIONBIO, &nb);
}
#else
using JXWRawSock = int;
JXWRawSock JXWRaw(JXWSock s) {
    return JXWRawSock(s);
}
bool JXWIsInvalid(JXWRawSock s) {
    return s < 0;
}
// A signal that interrupts poll is not reported as a failure; the wait starts again.
int JXWPoll(pollfd* fds, nfds_t n, int timeoutMs) {
    for (;;) {
        int r = poll(fds, n, timeoutMs);
        if (r >= 0 || errno != EINTR) return r;
    }
}
using JXWPollFd = pollfd;
// EINPROGRESS is what a non-blocking connect gives while the connection is still being made.
bool JXWWouldBlock() {
    return errno == EINPROGRESS || errno == EWOULDBLOCK;
}
void JXWSetBlocking(JXWRawSock s, bool blocking) {
    // The present flags are read first so that only O_NONBLOCK changes and the others stay as they
    // are.
    int flags = fcntl(s, F_GETFL, 0);
    fcntl(s, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK);
}
#endif

// Waits for one socket to become readable (or writable); 1 ready, 0 timeout, -1 error.
int JXWWait(JXWRawSock s, bool forWrite, int timeoutMs) {
    JXWPollFd fd{};
    fd.fd = s;
    fd.events = forWrite ? POLLOUT : POLLIN;
    // Poll also reports an error or a hang-up, though neither is asked for in events. A result of
    // 1 therefore means that the next call will not block, not that it will succeed; callers learn
    // that from the call itself or from SO_ERROR.
    int r = JXWPoll(&fd, 1, timeoutMs);
    if (r < 0) return -1;
    if (r == 0) return 0;
    return 1;
}

bool JXWResolve(const std::string& host, int port, sockaddr_in* addr) {
    std::memset(addr, 0, sizeof *addr);
    addr->sin_family = AF_INET;
    addr->sin_port = htons(uint16_t(port));
    std::string h = host.empty() || host == "localhost" ? "127.0.0.1" : host;
    if (inet_pton(AF_INET, h.c_str(), &addr->sin_addr) == 1) return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(h.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
    // The hints ask for AF_INET only, so the result can be read as a sockaddr_in.
    addr->sin_addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return true;
}

} // namespace

void JXWSockStartup() {
#ifdef _WIN32
    static std::once_flag once;
    // Threads may connect and listen at the same time; call_once makes the later ones wait until
    // the first has finished the startup.
    std::call_once(once, [] {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    });
#endif
}

// The connect is made on a non-blocking socket so that timeoutMs, not the system's own limit,
// bounds it. A bad port or a host that does not resolve also gives JXWS_REFUSED. sock is written
// only on success; on failure the socket is closed here.
int JXWConnect(const std::string& host, int port, int timeoutMs, JXWSock* sock) {
    JXWSockStartup();
    sockaddr_in addr;
    if (port <= 0 || port > 65535 || !JXWResolve(host, port, &addr)) return JXWS_REFUSED;
    JXWRawSock s = socket(AF_INET, SOCK_STREAM, 0);
    if (JXWIsInvalid(s)) return JXWS_ERROR;
    JXWSetBlocking(s, false);
    int r = connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    if (r != 0 && !JXWWouldBlock()) {
        JXWClose(JXWSock(s));
        return JXWS_REFUSED;
    }
    if (r != 0) {
        if (JXWWait(s, true, timeoutMs) != 1) {
            JXWClose(JXWSock(s));
            return JXWS_TIMEOUT;
        }
        // Becoming writable says only that the attempt has ended. SO_ERROR tells how: 0 for a
        // connection, else the reason it failed.
        int err = 0;
        JXWSockLen len = sizeof err;
        getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len);
        if (err != 0) {
            JXWClose(JXWSock(s));
            return JXWS_REFUSED;
        }
    }
    // The callers need a blocking socket: JXWSendAll, for one, treats a send that would block as
    // an error.
    JXWSetBlocking(s, true);
    // Without TCP_NODELAY a small frame could be held back until earlier data is acknowledged,
    // which would slow each request and reply.
    int one = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
    *sock = JXWSock(s);
    return JXWS_OK;
}

int JXWListen(const std::string& host, int port, JXWSock* sock, int* boundPort) {
    JXWSockStartup();
    sockaddr_in addr;
    if (port < 0 || port > 65535 || !JXWResolve(host, port, &addr)) return JXWS_ERROR;
    JXWRawSock s = socket(AF_INET, SOCK_STREAM, 0);
    if (JXWIsInvalid(s)) return JXWS_ERROR;
#ifndef _WIN32
    // On BSD sockets this lets a restarted server bind its port while old connections linger in
    // TIME_WAIT. On Windows the same option would let another socket share a port in use, so it is
    // not set there.
    int one = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // A program started by this process must not inherit the listener, or it would keep the port
    // taken after this process ends.
    fcntl(s, F_SETFD, FD_CLOEXEC);
#endif
    if (bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(s, 128) != 0) {
        JXWClose(JXWSock(s));
        return JXWS_ERROR;
    }
    // For port 0 the system has picked the port, so it is asked for the real number.
    sockaddr_in bound{};
    JXWSockLen len = sizeof bound;
    getsockname(s, reinterpret_cast<sockaddr*>(&bound), &len);
    *boundPort = ntohs(bound.sin_port);
    *sock = JXWSock(s);
    return JXWS_OK;
}

// The wait comes first because accept itself has no time limit. peerAddress may be null when the
// caller does not need the address.
int JXWAccept(JXWSock listener, int timeoutMs, JXWSock* sock, std::string* peerAddress) {
    int w = JXWWait(JXWRaw(listener), false, timeoutMs);
    if (w == 0) return JXWS_TIMEOUT;
    if (w < 0) return JXWS_ERROR;
    sockaddr_in peer{};
    JXWSockLen len = sizeof peer;
    JXWRawSock s = accept(JXWRaw(listener), reinterpret_cast<sockaddr*>(&peer), &len);
    if (JXWIsInvalid(s)) return JXWS_ERROR;
#ifndef _WIN32
    // The close-on-exec flag belongs to one descriptor and does not pass from the listener to the
    // accepted socket.
    fcntl(s, F_SETFD, FD_CLOEXEC);
#endif
    int one = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
    if (peerAddress) {
        char text[64] = {0};
        inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
        *peerAddress = text;
    }
    *sock = JXWSock(s);
    return JXWS_OK;
}

// JXW_NO_SOCK is ignored, so a socket that was never opened can be passed. The caller's copy keeps
// the old number, which the system may give to a new socket, so it must not be used again.
void JXWClose(JXWSock sock) {
    if (sock == JXW_NO_SOCK) return;
#ifdef _WIN32
    closesocket(JXWRaw(sock));
#else
    close(JXWRaw(sock));
#endif
}

// The descriptor stays open, so its number cannot be reused while another thread is still in a
// call on it; JXWClose must still follow.
void JXWShutdown(JXWSock sock) {
    if (sock == JXW_NO_SOCK) return;
#ifdef _WIN32
    shutdown(JXWRaw(sock), SD_BOTH);
#else
    shutdown(JXWRaw(sock), SHUT_RDWR);
#endif
}

// A send may take only part of the data, so the loop goes on from where it stopped. After
// JXWS_ERROR some bytes may already be out and the peer may hold half a frame, so the connection
// cannot be used for another one.
int JXWSendAll(JXWSock sock, const void* data, size_t length) {
    const char* p = static_cast<const char*>(data);
    while (length > 0) {
        // Winsock takes the length as an int, so a longer buffer goes in pieces of at most 1 GiB.
        int chunk = length > (1u << 30) ? (1 << 30) : int(length);
#ifdef _WIN32
        int n = send(JXWRaw(sock), p, chunk, 0);
#else
        // MSG_NOSIGNAL turns a send to a closed peer into an error return; otherwise SIGPIPE would
        // by default end the process.
        ssize_t n = send(JXWRaw(sock), p, size_t(chunk), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
#endif
        if (n <= 0) return JXWS_ERROR;
        p += n;
        length -= size_t(n);
    }
    return JXWS_OK;
}

bool JXWPeerGone(JXWSock sock) {
    JXWPollFd fd{};
    fd.fd = JXWRaw(sock);
    fd.events = POLLIN;
    int r = JXWPoll(&fd, 1, 0);
    if (r < 0) return true;
    if (r == 0) return false;
    // A hang-up alone does not decide, because unread data may still be waiting; the peek below
    // settles it.
    if (fd.revents & (POLLERR | POLLNVAL)) return true;
    char byte;
#ifdef _WIN32
    int n = recv(JXWRaw(sock), &byte, 1, MSG_PEEK);
#else
    // MSG_PEEK leaves the byte in place for the next JXWReadFrame. A result of 0 is the peer's
    // close, and no data or an interruption counts as alive.
    ssize_t n = recv(JXWRaw(sock), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return false;
#endif
    return n <= 0;
}

// Looks at the socket only. A frame that an earlier JXWReadFrame already received into its
// assembler does not show here.
int JXWAwaitData(JXWSock sock, int timeoutMs) {
    int w = JXWWait(JXWRaw(sock), false, timeoutMs);
    return w > 0 ? JXWS_OK : w == 0 ? JXWS_TIMEOUT : JXWS_ERROR;
}

// Each round first asks the assembler for a frame and receives only if it has none complete, so
// frames that arrived together are returned by later calls without touching the socket. The same
// assembler must therefore serve a connection for its whole life.
int JXWReadFrame(JXWSock sock, JXWAssembler* assembler, std::vector<uint8_t>* frame,
                 int firstByteMs, int restMs, const JXWFrameRoom* room) {
    using Clock = std::chrono::steady_clock;
    Clock::time_point partialSince = Clock::now();
    // If an earlier call left a frame half read, restMs applies at once, counted from this call.
    bool partial = assembler->Partial();
    bool granted = false;
    uint8_t buffer[65536];
    for (;;) {
        int status = assembler->Next(frame);
        if (status == JXW_OK) return JXWS_OK;
        if (status != JXW_NEED_MORE) return JXWS_PROTOCOL;
        // The frame has begun, so the limit changes from firstByteMs to restMs.
        if (!partial && assembler->Partial()) {
            partial = true;
            partialSince = Clock::now();
        }
        uint32_t pending = assembler->PendingLength();
        // Room is asked for once per call. The callback may block for long, so the clock restarts
        // after it and the peer is not charged for that time.
        if (room && *room && !granted && pending > JXW_SMALL_FRAME) {
            if (!(*room)(pending)) return JXWS_NO_ROOM;
            granted = true;
            partialSince = Clock::now();
        }
        if (pending) assembler->MakeRoom();
        // Never past a large frame's end, so that its buffer, sized for it, does not grow. The
        // rest of a small one comes with whatever follows it: each receive is costly here.
        size_t want = pending > JXW_SMALL_FRAME ? assembler->Missing() : 0;
        // With 200000 bytes missing this asks for 65536, with 10000 missing for exactly 10000, and
        // for a small frame for the whole buffer.
        int chunk = want && want < sizeof buffer ? int(want) : int(sizeof buffer);
        int timeout = firstByteMs;
        if (partial) {
            auto spent =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - partialSince);
            // With restMs 5000 and 1200 ms spent, 3800 remain. A restMs of 0 or less times out at
            // once; unlike firstByteMs it has no value for waiting for ever.
            timeout = restMs - int(spent.count());
            if (timeout <= 0) return JXWS_TIMEOUT;
        }
#ifdef _WIN32
        // Each socket call is costly here, so a wait with a limit is one blocking receive
        // bounded by the socket's receive timeout (0 there means none) instead of a wait and
        // then a receive. The timeout is set only when it changes. An immediate check, and a
        // socket left non-blocking, take the wait first.
        int n = SOCKET_ERROR;
        bool waited = false;
        if (timeout != 0) {
            long ms = timeout < 0 ? 0 : timeout;
            bool set = assembler->ReceiveTimeout() == ms;
            if (!set) {
                DWORD value = DWORD(ms);
                set = setsockopt(JXWRaw(sock), SOL_SOCKET, SO_RCVTIMEO,
                                 reinterpret_cast<const char*>(&value), sizeof value) == 0;
                // After a failure -1 is stored, which equals no wanted value, so the next round
                // tries to set the timeout again.
                assembler->SetReceiveTimeout(set ? ms : -1);
            }
            if (set) {
                n = recv(JXWRaw(sock), reinterpret_cast<char*>(buffer), chunk, 0);
                if (n == SOCKET_ERROR && WSAGetLastError() == WSAETIMEDOUT) return JXWS_TIMEOUT;
                // A would-block error means the socket is non-blocking, so the wait below still
                // has to be done.
                waited = n != SOCKET_ERROR || !JXWWouldBlock();
            }
        }
        if (!waited) {
            int w = JXWWait(JXWRaw(sock), false, timeout);
            if (w == 0) return JXWS_TIMEOUT;
            if (w < 0) return JXWS_ERROR;
            n = recv(JXWRaw(sock), reinterpret_cast<char*>(buffer), chunk, 0);
        }
#else
        int w = JXWWait(JXWRaw(sock), false, timeout);
        if (w == 0) return JXWS_TIMEOUT;
        if (w < 0) return JXWS_ERROR;
        ssize_t n = recv(JXWRaw(sock), buffer, size_t(chunk), 0);
        if (n < 0 && errno == EINTR) continue;
#endif
        // A close in the middle of a frame gives JXWS_CLOSED too.
        if (n == 0) return JXWS_CLOSED;
        if (n < 0) return JXWS_ERROR;
        assembler->Feed(buffer, size_t(n));
    }
}
