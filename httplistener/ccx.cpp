// The TCP server: a listener thread and client threads on Windows Sockets event objects.
#include "ccx.h"

#include <ws2tcpip.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr DWORD CCX_TICK_MS = 1000; // how often client threads look at their idle clients
// How often a listener looks for a connection it was not told of. Under Wine the notice of a
// connection is sometimes lost while other clients keep the process's sockets busy, and the
// connection waited for this look.
constexpr DWORD CCX_LISTEN_TICK_MS = 100;
constexpr size_t CCX_RECV_SIZE = 32768;

std::atomic<CcxClock> CcxxClock{nullptr};
std::atomic<CcxAcceptCall> CcxxAccept{nullptr};
std::atomic<CcxRecvCall> CcxxRecv{nullptr};

SOCKET CcxxAcceptOne(SOCKET s, sockaddr* address, int* length) {
    CcxAcceptCall call = CcxxAccept;
    return call ? call(s, address, length) : accept(s, address, length);
}

int CcxxRecvSome(SOCKET s, char* buffer, int length) {
    CcxRecvCall call = CcxxRecv;
    return call ? call(s, buffer, length, 0) : recv(s, buffer, length, 0);
}

// The work area a thread hands to the callback: zeroed at its start, the owner's data last.
struct CcxWork {
    unsigned char words[16];
    unsigned char ownerData[48];
};

void CcxxInitWork(CcxServer* server, CcxWork* work) {
    memset(work, 0, sizeof(*work));
    memcpy(work->ownerData, server->ownerData, sizeof(work->ownerData));
}

int CcxxReport(CcxServer* server, CcxWork* work, CcxClient* client, int event) {
    return server->callback ? server->callback(work, server, client, event) : 0;
}

int CcxxFail(CcxServer* server, int rc, const char* call, int systemRc) {
    server->lastRc = rc;
    server->systemRc = systemRc;
    snprintf(server->failedCall, sizeof(server->failedCall), "%s", call);
    return rc;
}

void CcxxCloseListenSocket(CcxServer* server) {
    if (server->listenSocket != INVALID_SOCKET) closesocket(server->listenSocket);
    server->listenSocket = INVALID_SOCKET;
    if (server->acceptEvent != WSA_INVALID_EVENT) WSACloseEvent(server->acceptEvent);
    server->acceptEvent = WSA_INVALID_EVENT;
}

int CcxxListen(CcxServer* server) {
    if (!server->port) server->port = 8080;
    if (!server->perThread) server->perThread = 60;
    if (server->perThread > CCX_MAX_PER_THREAD) server->perThread = CCX_MAX_PER_THREAD;
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return CcxxFail(server, CCX_TCP_FAILED, "socket", WSAGetLastError());
    // Exclusive: no other program may bind the same port and take the connections.
    BOOL on = TRUE;
    setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof(on));
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(server->port);
    at.sin_addr.s_addr = inet_addr(server->address.empty() ? "127.0.0.1" : server->address.c_str());
    int rc = 0;
    const char* call = nullptr;
    u_long nonBlocking = 1;
    if (at.sin_addr.s_addr == INADDR_NONE && server->address != "255.255.255.255") {
        call = "bind";
        rc = WSAEADDRNOTAVAIL;
    } else if (bind(s, reinterpret_cast<sockaddr*>(&at), sizeof(at))) {
        call = "bind";
    } else if (ioctlsocket(s, FIONBIO, &nonBlocking)) {
        call = "ioctlsocket";
    } else if (listen(s, SOMAXCONN)) { // a burst of connections waits, not retried by the peers
        call = "listen";
    }
    if (call) {
        if (!rc) rc = WSAGetLastError();
        closesocket(s);
        return CcxxFail(server, CCX_TCP_FAILED, call, rc);
    }
    server->listenSocket = s;
    server->acceptEvent = WSACreateEvent();
    if (server->acceptEvent == WSA_INVALID_EVENT ||
        WSAEventSelect(s, server->acceptEvent, FD_ACCEPT)) {
        int err = WSAGetLastError();
        CcxxCloseListenSocket(server);
        return CcxxFail(server, CCX_TCP_FAILED, "ccxCreateEvent", err);
    }
    server->portInUse = server->port;
    return 0;
}

// Frees a client's buffers and the client; its socket and event are closed already.
void CcxxFreeClient(CcxClient* client) {
    delete client;
}

DWORD WINAPI CcxxClientThread(void* parameter);

// Counts a client out of the server's counts (server mutex).
void CcxxUncount(CcxServer* server, const CcxClient* client) {
    server->currentClients--;
    auto it = server->perAddress.find(client->address);
    if (it != server->perAddress.end() && --it->second <= 0) server->perAddress.erase(it);
}

// Places an accepted socket on a client thread.
void CcxxAddClient(CcxServer* server, CcxWork* work, SOCKET s, const sockaddr_in& peer) {
    u_long nonBlocking = 1;
    BOOL noDelay = TRUE;
    if (ioctlsocket(s, FIONBIO, &nonBlocking)) {
        CcxxFail(server, CCX_TCP_FAILED, "ioctlsocket", WSAGetLastError());
        CcxxReport(server, work, nullptr, CCX_ERROR);
        closesocket(s);
        return;
    }
    if (setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay),
                   sizeof(noDelay))) {
        CcxxFail(server, CCX_TCP_FAILED, "setsockopt(TCP_NODELAY)", WSAGetLastError());
        CcxxReport(server, work, nullptr, CCX_ERROR);
        closesocket(s);
        return;
    }
    auto* client = new (std::nothrow) CcxClient;
    if (!client) {
        CcxxFail(server, CCX_NO_STORAGE, "", 0);
        closesocket(s);
        return;
    }
    client->socket = s;
    client->server = server;
    client->lastActivity = ccxNow();
    if (peer.sin_family == AF_INET)
        snprintf(client->address, sizeof(client->address), "%s", inet_ntoa(peer.sin_addr));
    sockaddr_in local{};
    int localSize = sizeof(local);
    if (!getsockname(s, reinterpret_cast<sockaddr*>(&local), &localSize) && local.sin_family == AF_INET)
        snprintf(client->localAddress, sizeof(client->localAddress), "%s", inet_ntoa(local.sin_addr));

    std::lock_guard<std::recursive_mutex> hold(server->mutex);
    // Beyond the limit, or beyond its address's share, a connection is closed at once: one
    // address cannot take every place.
    int& ofAddress = server->perAddress[client->address];
    if (server->currentClients >= server->maxClients || ofAddress >= server->maxPerAddress) {
        if (!ofAddress) server->perAddress.erase(client->address);
        closesocket(s);
        CcxxFreeClient(client);
        return;
    }
    ofAddress++;
    client->id = server->nextClientId++;
    int now = ++server->currentClients;
    if (now > server->peakClients) server->peakClients = now;
    auto refuse = [&] {
        closesocket(s);
        CcxxUncount(server, client);
        CcxxFreeClient(client);
    };
    if (CcxxReport(server, work, client, CCX_ACCEPTED)) {
        refuse();
        return;
    }
    CcxThreadBlock* block = server->blocks;
    while (block && (block->count >= block->capacity || block->ending)) block = block->next;
    bool fresh = false;
    if (!block) {
        block = new (std::nothrow) CcxThreadBlock;
        if (!block || (block->own = WSACreateEvent()) == WSA_INVALID_EVENT) {
            delete block;
            CcxxFail(server, CCX_RESOURCE, "", 0);
            refuse();
            return;
        }
        block->server = server;
        block->capacity = server->perThread;
        block->events[0] = block->own;
        fresh = true;
    }
    client->event = WSACreateEvent();
    if (client->event == WSA_INVALID_EVENT ||
        WSAEventSelect(s, client->event, FD_READ | FD_WRITE | FD_CLOSE)) {
        if (client->event != WSA_INVALID_EVENT) WSACloseEvent(client->event);
        CcxxFail(server, CCX_RESOURCE, "", 0);
        refuse();
        if (fresh) {
            WSACloseEvent(block->own);
            delete block;
        }
        return;
    }
    block->count++;
    client->block = block;
    client->slot = block->count;
    block->clients[client->slot] = client;
    block->events[client->slot] = client->event;
    if (fresh) {
        DWORD id = 0;
        block->thread = CreateThread(nullptr, 64 * 1024, CcxxClientThread, block, 0, &id);
        if (!block->thread) {
            CcxxFail(server, CCX_RESOURCE, "CreateThread", static_cast<int>(GetLastError()));
            WSACloseEvent(client->event);
            refuse();
            WSACloseEvent(block->own);
            delete block;
            return;
        }
        block->next = server->blocks;
        server->blocks = block;
    } else {
        WSASetEvent(block->own);
    }
}

// Takes the mutex when the listener needs it (all its work but the wait is under it).
void CcxxAcceptAll(CcxServer* server, CcxWork* work) {
    for (;;) {
        sockaddr_in peer{};
        int size = sizeof(peer);
        SOCKET s = CcxxAcceptOne(server->listenSocket, reinterpret_cast<sockaddr*>(&peer), &size);
        if (s == INVALID_SOCKET) {
            // A client that gave up, a spurious wake or a shortage of handles affects that one
            // connection only: the listener goes on, and says why when it was not the end.
            int err = WSAGetLastError();
            if (err != WSAEWOULDBLOCK) {
                CcxxFail(server, CCX_TCP_FAILED, "accept", err);
                CcxxReport(server, work, nullptr, CCX_ERROR);
            }
            return;
        }
        CcxxAddClient(server, work, s, peer);
    }
}

DWORD WINAPI CcxxListenThread(void* parameter) {
    auto* server = static_cast<CcxServer*>(parameter);
    CcxWork work;
    CcxxInitWork(server, &work);
    for (;;) {
        std::unique_lock<std::recursive_mutex> hold(server->mutex);
        uint32_t f = server->flags;
        if (f & CCX_END_ASKED) break;
        if (f & (CCX_STOP_ASKED | CCX_RELISTEN_ASKED)) {
            bool wasListening = (f & CCX_LISTENS) != 0;
            CcxxCloseListenSocket(server);
            server->flags &= ~(CCX_STOP_ASKED | CCX_LISTENS);
            if (f & CCX_RELISTEN_ASKED) {
                server->flags &= ~CCX_RELISTEN_ASKED;
                server->flags |= CCX_LISTEN_ASKED;
            }
            if (wasListening) {
                hold.unlock();
                CcxxReport(server, &work, nullptr, CCX_STOPPED);
                continue;
            }
        }
        if (server->flags & CCX_LISTEN_ASKED) {
            server->flags &= ~CCX_LISTEN_ASKED;
            if (CcxxListen(server)) {
                server->flags |= CCX_ERROR_SEEN;
                hold.unlock();
                CcxxReport(server, &work, nullptr, CCX_ERROR);
                continue;
            }
            server->flags |= CCX_LISTENS;
            hold.unlock();
            CcxxReport(server, &work, nullptr, CCX_LISTENING);
            continue;
        }
        WSAEVENT events[2] = {server->controlEvent, server->acceptEvent};
        DWORD count = (server->flags & CCX_LISTENS) ? 2 : 1;
        hold.unlock();
        // While listening the wait ends every tenth of a second too: a connection whose notice
        // was lost (an accept that failed for lack of resources is not noticed again) is taken
        // then.
        DWORD got = WSAWaitForMultipleEvents(count, events, FALSE,
                                             count == 2 ? CCX_LISTEN_TICK_MS : WSA_INFINITE, FALSE);
        hold.lock();
        if (got == WSA_WAIT_EVENT_0) {
            WSAResetEvent(server->controlEvent);
        } else if (got == WSA_WAIT_EVENT_0 + 1 ||
                   (got == WSA_WAIT_TIMEOUT && (server->flags & CCX_LISTENS))) {
            WSAResetEvent(server->acceptEvent);
            CcxxAcceptAll(server, &work);
        }
    }
    // End: every client thread ends and closes its clients, then the listener goes.
    {
        std::lock_guard<std::recursive_mutex> hold(server->mutex);
        server->flags |= CCX_END_ASKED;
        CcxxCloseListenSocket(server);
        for (CcxThreadBlock* b = server->blocks; b; b = b->next)
            WSASetEvent(b->own);
    }
    for (;;) {
        {
            std::lock_guard<std::recursive_mutex> hold(server->mutex);
            if (!server->blocks) break;
        }
        Sleep(20);
    }
    std::lock_guard<std::recursive_mutex> hold(server->mutex);
    if (server->controlEvent != WSA_INVALID_EVENT) WSACloseEvent(server->controlEvent);
    server->controlEvent = WSA_INVALID_EVENT;
    server->flags = 0;
    CcxxReport(server, &work, nullptr, CCX_ENDED);
    return 0;
}

// Hands the client's input to its owner. The incomplete time starts again when the owner took
// some of it, and input held back for want of room is let in again once there is room: a
// look at the socket has the system tell of waiting data anew.
void CcxxOwnerData(CcxClient* client, CcxWork* work) {
    CcxServer* server = client->server;
    size_t before = client->received.size();
    CcxxReport(server, work, client, CCX_DATA);
    size_t after = client->received.size();
    if (!after)
        client->incompleteSince = 0;
    else if (after < before || !client->incompleteSince)
        client->incompleteSince = ccxNow();
    if (client->inputHeld && after < server->inputLimit && client->socket != INVALID_SOCKET) {
        client->inputHeld = false;
        char peek;
        recv(client->socket, &peek, 1, MSG_PEEK);
    }
}

int CcxxReceive(CcxClient* client, CcxWork* work) {
    CcxServer* server = client->server;
    char buffer[4096];
    std::string got;
    // No more than its room: the rest stays with the system, which stops the peer.
    size_t room = client->received.size() < server->inputLimit
                      ? server->inputLimit - client->received.size()
                      : 0;
    if (!room) {
        client->inputHeld = true;
        return 0;
    }
    for (;;) {
        size_t want = std::min(sizeof(buffer), room - got.size());
        int n = CcxxRecvSome(client->socket, buffer, static_cast<int>(want));
        if (n > 0) {
            got.append(buffer, static_cast<size_t>(n));
            if (got.size() >= CCX_RECV_SIZE) break;
            if (got.size() >= room) {
                client->inputHeld = true;
                break;
            }
            continue;
        }
        if (n == 0) {
            if (got.empty()) return CCX_PEER_CLOSED;
            break;
        }
        int err = WSAGetLastError();
        if (err == WSAEINTR) continue;
        if (err == WSAEWOULDBLOCK) break; // nothing (more) to read now
        if (got.empty()) return err;
        break;
    }
    if (got.empty()) return 0;
    client->received += got;
    client->lastActivity = ccxNow();
    client->spoke = true;
    CcxxOwnerData(client, work);
    return 0;
}

// Whether the client has outlived its idle or incomplete time.
// A client added after now was read is younger than now: it has not waited at all.
bool CcxxTimedOut(const CcxClient* client, uint64_t now) {
    const CcxServer* server = client->server;
    uint64_t incomplete = client->incompleteSince, last = client->lastActivity;
    if (incomplete && now > incomplete && now - incomplete >= server->incompleteMs) return true;
    // One that never spoke holds its place only briefly: its last activity is its start.
    uint32_t bound = client->spoke ? server->idleMs : server->firstByteMs;
    return now > last && now - last >= bound;
}

DWORD WINAPI CcxxClientThread(void* parameter) {
    auto* block = static_cast<CcxThreadBlock*>(parameter);
    CcxServer* server = block->server;
    CcxWork work;
    CcxxInitWork(server, &work);
    {
        std::lock_guard<std::recursive_mutex> hold(server->mutex);
        server->threads++;
    }
    CcxxReport(server, &work, nullptr, CCX_THREAD_START);
    // The wait names the clients from the one after the last served, round: it tells the first
    // of them with an event, so clients that always have something to do never keep those
    // after them waiting.
    int first = 1;
    while (!block->ending) {
        WSAEVENT events[CCX_MAX_PER_THREAD + 1];
        int count;
        {
            std::lock_guard<std::recursive_mutex> hold(server->mutex);
            count = block->count;
            if (first > count) first = 1;
            events[0] = block->events[0];
            int tail = count - first + 1;
            memcpy(events + 1, block->events + first, sizeof(WSAEVENT) * tail);
            memcpy(events + 1 + tail, block->events + 1, sizeof(WSAEVENT) * (first - 1));
        }
        DWORD got = WSAWaitForMultipleEvents(count + 1, events, FALSE, CCX_TICK_MS, FALSE);
        if (got == WSA_WAIT_FAILED) {
            CcxxFail(server, CCX_TCP_FAILED, "Wait Multiple", WSAGetLastError());
            CcxxReport(server, &work, nullptr, CCX_ERROR);
            break;
        }
        if (server->flags & CCX_END_ASKED) break;
        if (got == WSA_WAIT_EVENT_0) {
            WSAResetEvent(block->own);
            for (int i = 1;; i++) {
                CcxClient* client = nullptr;
                {
                    std::lock_guard<std::recursive_mutex> hold(server->mutex);
                    if (i > block->count) break;
                    client = block->clients[i];
                }
                if (client->flags.fetch_and(~CCX_KICKED) & CCX_KICKED) {
                    CcxxOwnerData(client, &work);
                    if (client->flags & CCX_CLOSE_AFTER) ccxCloseClient(client, &work);
                }
            }
            continue;
        }
        if (got != WSA_WAIT_TIMEOUT) {
            CcxClient* client = nullptr;
            int at = static_cast<int>(got - WSA_WAIT_EVENT_0) - 1; // in the wait's order
            int slot = (first - 1 + at) % count + 1;
            first = slot + 1;
            {
                std::lock_guard<std::recursive_mutex> hold(server->mutex);
                if (slot <= block->count) client = block->clients[slot];
            }
            if (client) {
                WSANETWORKEVENTS ne{};
                bool close = WSAEnumNetworkEvents(client->socket, client->event, &ne) != 0;
                if (!close && (ne.lNetworkEvents & FD_READ) &&
                    CcxxReceive(client, &work) != 0)
                    close = true;
                if (!close && (ne.lNetworkEvents & FD_WRITE) && ccxFlush(client) == 0 &&
                    !ccxQueued(client) && (client->flags.fetch_and(~CCX_WANTS_ROOM) & CCX_WANTS_ROOM))
                    CcxxOwnerData(client, &work); // its output has gone: it is served on
                if (ne.lNetworkEvents & FD_CLOSE) {
                    // What the peer sent before it closed is still read and answered.
                    CcxxReceive(client, &work);
                    close = true;
                }
                if (close || (client->flags & CCX_CLOSE_AFTER)) ccxCloseClient(client, &work);
            }
        }
        // Those whose owner waits for a time are served then; the idle, the incomplete and the
        // silent are closed; all on their own thread.
        uint64_t now = ccxNow();
        for (int i = 1;;) {
            CcxClient* client = nullptr;
            {
                std::lock_guard<std::recursive_mutex> hold(server->mutex);
                if (i > block->count) break;
                client = block->clients[i];
            }
            if (client->resumeAt && now >= client->resumeAt) {
                client->resumeAt = 0;
                CcxxOwnerData(client, &work);
            }
            if ((client->flags & CCX_CLOSE_AFTER) || CcxxTimedOut(client, now))
                ccxCloseClient(client, &work); // the last slot moved into this one
            else
                i++;
        }
    }
    for (;;) {
        CcxClient* client = nullptr;
        {
            std::lock_guard<std::recursive_mutex> hold(server->mutex);
            if (block->count) client = block->clients[block->count];
        }
        if (!client) break;
        ccxCloseClient(client, &work);
    }
    std::lock_guard<std::recursive_mutex> hold(server->mutex);
    WSACloseEvent(block->own);
    CloseHandle(block->thread);
    for (CcxThreadBlock** at = &server->blocks; *at; at = &(*at)->next)
        if (*at == block) {
            *at = block->next;
            break;
        }
    delete block;
    server->threads--;
    CcxxReport(server, &work, nullptr, CCX_THREAD_END);
    return 0;
}

} // namespace

void ccxSetSocketCalls(CcxAcceptCall accept, CcxRecvCall recv) {
    CcxxAccept = accept;
    CcxxRecv = recv;
}

void ccxSetClock(CcxClock clock) {
    CcxxClock = clock;
}

uint64_t ccxNow() {
    CcxClock clock = CcxxClock;
    return clock ? clock() : GetTickCount64();
}

int ccxStart(CcxServer* server) {
    static std::once_flag once;
    std::call_once(once, [] {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    });
    std::lock_guard<std::recursive_mutex> hold(server->mutex);
    if (server->flags & CCX_STARTED) return CcxxFail(server, CCX_ALREADY_DEFINED, "", 0);
    server->lastRc = 0;
    server->controlEvent = WSACreateEvent();
    if (server->controlEvent == WSA_INVALID_EVENT)
        return CcxxFail(server, CCX_TCP_FAILED, "ccxCreateEvent", WSAGetLastError());
    if (!server->perThread) server->perThread = 60;
    if (server->perThread > CCX_MAX_PER_THREAD) server->perThread = CCX_MAX_PER_THREAD;
    // Running from here on: an end asked before the thread's first step is still seen.
    server->flags = CCX_STARTED | CCX_THREAD_RUNS;
    server->listenerThread =
        CreateThread(nullptr, 64 * 1024, CcxxListenThread, server, 0, &server->listenerThreadId);
    if (!server->listenerThread) {
        WSACloseEvent(server->controlEvent);
        server->controlEvent = WSA_INVALID_EVENT;
        server->flags = 0;
        return CcxxFail(server, CCX_SYSTEM_FAILED, "CreateThread", static_cast<int>(GetLastError()));
    }
    return 0;
}

int ccxActivate(CcxServer* server) {
    {
        std::lock_guard<std::recursive_mutex> hold(server->mutex);
        if (!(server->flags & CCX_STARTED)) return 0;
        server->flags &= ~CCX_ERROR_SEEN;
        server->lastRc = 0;
        uint16_t wanted = server->port ? server->port : 8080;
        if (!(server->flags & CCX_LISTENS))
            server->flags |= CCX_LISTEN_ASKED;
        else if (server->portInUse != wanted)
            server->flags |= CCX_RELISTEN_ASKED;
        else
            return 0;
        WSASetEvent(server->controlEvent);
    }
    // The listener answers quickly; a few seconds bound the wait for its first word.
    for (int i = 0; i < 250; i++) {
        uint32_t f = server->flags;
        if ((f & CCX_ERROR_SEEN) ||
            ((f & CCX_LISTENS) && !(f & (CCX_LISTEN_ASKED | CCX_RELISTEN_ASKED))))
            break;
        Sleep(20);
    }
    return server->lastRc;
}

void ccxStopListening(CcxServer* server) {
    std::lock_guard<std::recursive_mutex> hold(server->mutex);
    if ((server->flags & CCX_THREAD_RUNS) && (server->flags & CCX_LISTENS)) {
        server->flags |= CCX_STOP_ASKED;
        WSASetEvent(server->controlEvent);
    }
}

void ccxEnd(CcxServer* server) {
    std::lock_guard<std::recursive_mutex> hold(server->mutex);
    if (server->flags & CCX_THREAD_RUNS) {
        server->flags |= CCX_END_ASKED;
        WSASetEvent(server->controlEvent);
    }
}

bool ccxWaitEnded(CcxServer* server, DWORD ms) {
    HANDLE thread = server->listenerThread;
    if (!thread) return true;
    if (WaitForSingleObject(thread, ms) != WAIT_OBJECT_0) return false;
    CloseHandle(thread);
    server->listenerThread = nullptr;
    return true;
}

int ccxSend(CcxClient* client, const char* bytes, size_t length) {
    CcxThreadBlock* block = client->block;
    std::lock_guard<std::mutex> hold(block->sendMutex);
    size_t done = 0;
    if (client->sendQueue.empty()) {
        while (done < length) {
            int n = send(client->socket, bytes + done, static_cast<int>(length - done), 0);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
    }
    if (done < length) {
        try {
            CcxSendBuffer rest;
            rest.data.assign(bytes + done, length - done);
            client->sendQueue.push_back(std::move(rest));
        } catch (const std::bad_alloc&) {
            return CCX_NO_STORAGE; // what was not sent is lost: the owner closes the client
        }
        client->queued += length - done;
    }
    return 0;
}

size_t ccxQueued(CcxClient* client) {
    std::lock_guard<std::mutex> hold(client->block->sendMutex);
    return client->queued;
}

void ccxWaitForRoom(CcxClient* client) {
    client->flags |= CCX_WANTS_ROOM;
}

void ccxResumeAt(CcxClient* client, uint64_t when) {
    client->resumeAt = when ? when : 1;
}

void ccxKick(CcxClient* client) {
    client->flags |= CCX_KICKED;
    WSASetEvent(client->block->own);
}

int ccxFlush(CcxClient* client) {
    CcxThreadBlock* block = client->block;
    std::lock_guard<std::mutex> hold(block->sendMutex);
    while (!client->sendQueue.empty()) {
        CcxSendBuffer& head = client->sendQueue.front();
        while (head.sent < head.data.size()) {
            int n = send(client->socket, head.data.data() + head.sent,
                         static_cast<int>(head.data.size() - head.sent), 0);
            if (n <= 0) {
                int err = WSAGetLastError();
                return err == WSAEWOULDBLOCK ? 0 : err;
            }
            head.sent += static_cast<size_t>(n);
            client->queued -= static_cast<size_t>(n);
        }
        client->sendQueue.pop_front();
    }
    return 0;
}

int ccxCloseClient(CcxClient* client, void* work) {
    if (client->closed) return 0;
    client->closed = true;
    CcxServer* server = client->server;
    {
        // Counted out before the owner hears, so it sees the new count.
        std::lock_guard<std::recursive_mutex> hold(server->mutex);
        CcxxUncount(server, client);
    }
    CcxxReport(server, static_cast<CcxWork*>(work), client, CCX_CLOSING);
    {
        std::lock_guard<std::mutex> hold(client->block->sendMutex);
        closesocket(client->socket);
        client->socket = INVALID_SOCKET;
        client->sendQueue.clear();
        client->queued = 0;
    }
    std::lock_guard<std::recursive_mutex> hold(server->mutex);
    CcxThreadBlock* block = client->block;
    int last = block->count;
    if (client->slot != last) {
        CcxClient* moved = block->clients[last];
        block->clients[client->slot] = moved;
        block->events[client->slot] = moved->event;
        moved->slot = client->slot;
    }
    block->clients[last] = nullptr;
    block->events[last] = nullptr;
    block->count--;
    WSACloseEvent(client->event);
    if (!block->count && block != server->blocks) block->ending = true;
    CcxxFreeClient(client);
    return 0;
}

void ccxErrorText(int code, const CcxServer* server, char* text, size_t size) {
    switch (code) {
    case 0: snprintf(text, size, "%s", ""); break;
    case CCX_ALREADY_DEFINED: snprintf(text, size, "Already defined"); break;
    case CCX_ALREADY_RUNNING: snprintf(text, size, "Already running"); break;
    case CCX_RESOURCE: snprintf(text, size, "Resource error"); break;
    case CCX_NO_STORAGE: snprintf(text, size, "No storage"); break;
    case CCX_TCP_FAILED:
        snprintf(text, size, "TCP/IP function '%s' failed RC(%d)", server->failedCall, server->systemRc);
        break;
    case CCX_SYSTEM_FAILED:
        snprintf(text, size, "System function '%s' failed RC(%d)", server->failedCall, server->systemRc);
        break;
    default: snprintf(text, size, "ccx RC(%d)", code); break;
    }
}
